#!/usr/bin/env python3
"""Writes src/fontfile/fnt_corefont_data.cpp: glyph widths, Unicode values, built-in codes and
kerning pairs of the 14 standard fonts, and the width arrays of the standard CJK fonts.

Sources (Debian packages):
  ruby-prawn   /usr/share/ruby-prawn/fonts/*.afm  Adobe Core 14 AFM files
  aglfn        /usr/share/aglfn/glyphlist.txt, zapfdingbats.txt  glyph names to Unicode
  poppler-data /usr/share/poppler/cMap  Adobe-*-UCS2 and Uni*-UCS2-H/-HW-H CMaps (BSD)
and the landed Courier glyph set pdc_Courier_glyphnames (src/options/pdc_glyphtab_data.cpp).

    apt-get install ruby-prawn aglfn poppler-data
    python3 tools/gen_core_metrics.py
"""
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
AFM_DIR = "/usr/share/ruby-prawn/fonts"
AGL = "/usr/share/aglfn/glyphlist.txt"
ZADB = "/usr/share/aglfn/zapfdingbats.txt"
CMAPS = "/usr/share/poppler/cMap"
OUT = os.path.join(ROOT, "src", "fontfile", "fnt_corefont_data.cpp")

FONTS = ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Helvetica",
         "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Symbol", "Times-Roman",
         "Times-Bold", "Times-Italic", "Times-BoldItalic", "ZapfDingbats"]

# The glyph set of the Helvetica and Times fonts after .notdef, in this order (the library's
# definition of that set).
HELVTIMES_RANGES = [
    (0x20, 0x7E), (0xA0, 0x107), (0x10C, 0x113), (0x116, 0x11B), (0x11E, 0x11F), (0x122, 0x123),
    (0x128, 0x12B), (0x12E, 0x131), (0x136, 0x13E), (0x141, 0x148), (0x14A, 0x14D), (0x150, 0x15B),
    (0x15E, 0x16B), (0x16E, 0x173), (0x178, 0x17E), (0x192, 0x192), (0x218, 0x21B), (0x2C6, 0x2C7),
    (0x2D8, 0x2D9), (0x2DB, 0x2DD), (0x2013, 0x2015), (0x2018, 0x201A), (0x201C, 0x201E),
    (0x2020, 0x2022), (0x2026, 0x2026), (0x2030, 0x2030), (0x2039, 0x203A), (0x20AC, 0x20AC),
    (0x2122, 0x2122), (0x2202, 0x2202), (0x2211, 0x2212), (0x221A, 0x221A), (0x2260, 0x2260),
    (0x2264, 0x2265), (0x25CA, 0x25CA), (0xF6C3, 0xF6C3), (0xFB01, 0xFB02),
]

# Standard CJK fonts in table order: name, collection, AFM whose Latin widths the font takes
# (sans-serif designs Helvetica, serif designs Times), whether the row starts at CID 0.
CJK = [
    ("HeiseiKakuGo-W5", "Japan1", "Helvetica"), ("HeiseiMin-W3", "Japan1", "Times-Roman"),
    ("HYGoThic-Medium", "Korea1", "Helvetica"), ("HYSMyeongJo-Medium", "Korea1", "Times-Roman"),
    ("MHei-Medium", "CNS1", "Helvetica"), ("MSung-Light", "CNS1", "Times-Roman"),
    ("STSong-Light", "GB1", "Times-Roman"), ("HYSMyeongJoStd-Medium-Acro", "Korea1", "Times-Roman"),
    ("KozMinPro-Regular-Acro", "Japan1", "Times-Roman"), ("MSungStd-Light-Acro", "CNS1", "Times-Roman"),
    ("STSongStd-Light-Acro", "GB1", "Times-Roman"), ("AdobeMingStd-Light-Acro", "CNS1", "Times-Roman"),
    ("AdobeMyungjoStd-Medium-Acro", "Korea1", "Times-Roman"),
    ("AdobeSongStd-Light-Acro", "GB1", "Times-Roman"), ("KozGoPro-Medium-Acro", "Japan1", "Helvetica"),
    ("KozGoPro-Medium", "Japan1", "Helvetica"), ("KozMinProVI-Regular", "Japan1", "Times-Roman"),
    ("AdobeMyungjoStd-Medium", "Korea1", "Times-Roman"), ("AdobeSongStd-Light", "GB1", "Times-Roman"),
    ("AdobeMingStd-Light", "CNS1", "Times-Roman"),
]
# Width entries that the library's definition gives: those that end a font's row (they
# replace every derived entry from their first CID on), those placed among the derived
# entries by their CID (replacing what they overlap), and the first line a row must have.
CJK_TAIL = {
    "HeiseiKakuGo-W5": ["231 632 500", "8718 8719 500"],
    "AdobeSongStd-Light": ["22353[462 462 500 500 500]", "29064 30283 550"],
}
CJK_AMONG = {"AdobeMingStd-Light-Acro": ["17601[639]"]}
CJK_FIRST_LINE = {"HeiseiKakuGo-W5": "1[278 278 355 556 556 889 667 191 333 333 389 584 278 333 278"}
# Characters that have no base letter in their decomposition: the letter they are built on,
# or the glyph they are drawn like.
DRAWN_AS = {0x2015: "emdash", 0x00AD: "hyphen", 0x0138: "k", 0x014A: "N", 0x014B: "n",
            0x0166: "T", 0x0167: "t"}
UNI_CMAP = {"Japan1": "UniJIS-UCS2-H", "GB1": "UniGB-UCS2-H", "CNS1": "UniCNS-UCS2-H", "Korea1": "UniKS-UCS2-H"}
HW_CMAP = {"Japan1": "UniJIS-UCS2-HW-H", "Korea1": "KSCms-UHC-HW-H"}

notes = []


def fail(msg):
    sys.exit("gen_core_metrics: " + msg)


def read_afm(name):
    glyphs, kern = [], []
    for line in open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1"):
        if line.startswith("C "):
            f = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
            glyphs.append((int(f["C"]), int(f["WX"]), f["N"].strip()))
        elif line.startswith("KPX "):
            _, a, b, v = line.split()
            kern.append((a, b, int(v)))
    return glyphs, kern


def read_agl():
    name2uv, uv2names = {}, {}
    for path in (AGL, ZADB):
        for line in open(path, encoding="latin-1"):
            if line.startswith("#") or ";" not in line:
                continue
            name, values = line.strip().split(";")
            v = values.split()
            if len(v) != 1:
                continue
            uv = int(v[0], 16)
            name2uv.setdefault(name, uv)
            uv2names.setdefault(uv, []).append(name)
    return name2uv, uv2names


def name_to_uv(name, name2uv):
    if name in name2uv:
        return name2uv[name]
    m = re.fullmatch(r"uni([0-9A-F]{4})", name)
    if m:
        return int(m.group(1), 16)
    return None


def courier_names():
    src = open(os.path.join(ROOT, "src", "options", "pdc_glyphtab_data.cpp")).read()
    m = re.search(r"pdc_Courier_glyphnames\[\] = \{(.*?)\};", src, re.S)
    names = re.findall(r'"([^"]*)"', m.group(1))
    if len(names) != 381:
        fail("Courier glyph set has %d names" % len(names))
    return names


def read_cid2uv(coll):
    """CID -> first Unicode unit of Adobe-<coll>-UCS2 (single-unit destinations)."""
    out = {}
    path = os.path.join(CMAPS, "Adobe-" + coll, "Adobe-" + coll + "-UCS2")
    block = ""
    for line in open(path, encoding="latin-1"):
        if "begin" in line:
            block = line
        m = re.match(r"^<([0-9a-fA-F]{4})>\s*<([0-9a-fA-F]{4})>\s*<([0-9a-fA-F]{4})>\s*$", line)
        if m and "bfrange" in block:
            a, b, u = (int(x, 16) for x in m.groups())
            for k in range(b - a + 1):
                out.setdefault(a + k, u + k)
            continue
        m = re.match(r"^<([0-9a-fA-F]{4})>\s*<([0-9a-fA-F]{4})>\s*$", line)
        if m and "bfchar" in block:
            out.setdefault(int(m.group(1), 16), int(m.group(2), 16))
    return out


def read_code2cid(folder, name):
    """Code -> CID of the cidchar/cidrange lines of a CMap file (two-byte codes)."""
    out = {}
    path = os.path.join(CMAPS, folder, name)
    for line in open(path, encoding="latin-1"):
        m = re.match(r"^<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)\s*$", line)
        if m:
            a, b, c = int(m.group(1), 16), int(m.group(2), 16), int(m.group(3))
            for k in range(b - a + 1):
                out[a + k] = c + k
            continue
        m = re.match(r"^<([0-9a-fA-F]+)>\s*(\d+)\s*$", line)
        if m:
            out[int(m.group(1), 16)] = int(m.group(2))
    return out


def main():
    name2uv, uv2names = read_agl()
    afm = {f: read_afm(f) for f in FONTS}

    # Courier: the landed glyph set; names without a Unicode value get Private Use values.
    cnames = courier_names()
    cuni, pua = [0], 0xE000
    for n in cnames[1:]:
        uv = name_to_uv(n, name2uv)
        if uv is None:
            uv, pua = pua, pua + 1
            notes.append("Courier glyph %s has no Unicode value: U+%04X" % (n, uv))
        cuni.append(uv)
    cafm = {n for _, _, n in afm["Courier"][0]}
    lacking = [n for n in cnames[1:] if n not in cafm]
    notes.append("Courier: every glyph is 600 wide (fixed pitch), also the %d glyphs of the set "
                 "that the AFM files lack" % len(lacking))

    # Helvetica and Times: the glyph set above.
    huni = [0] + [u for a, b in HELVTIMES_RANGES for u in range(a, b + 1)]
    if len(huni) != 327:
        fail("Helvetica/Times set has %d glyphs" % len(huni))
    hwidths, hkern, hnames_per_font = {}, {}, {}
    for f in FONTS[4:8] + FONTS[9:13]:
        glyphs, kern = afm[f]
        wx = {n: w for _, w, n in glyphs}
        names, widths = [".notdef"], [0]
        for uv in huni[1:]:
            cands = uv2names.get(uv, []) + ["uni%04X" % uv]
            name = next((c for c in cands if c in wx), None)
            if name is None:
                base = unicodedata.decomposition(chr(uv)).split()
                base = [b for b in base if not b.startswith("<")]
                bname = None
                if base:
                    bu = int(base[0], 16)
                    bname = next((c for c in uv2names.get(bu, []) if c in wx), None)
                # Characters without a base letter, drawn like another glyph.
                if bname is None and uv in DRAWN_AS:
                    bname = DRAWN_AS[uv]
                if bname is None:
                    fail("%s: no width for U+%04X" % (f, uv))
                if f in ("Helvetica", "Times-Roman"):
                    notes.append("U+%04X is not in the AFM files: width of its base glyph '%s'" % (uv, bname))
                widths.append(wx[bname])
                names.append(None)
            else:
                widths.append(wx[name])
                names.append(name)
        gid = {n: i for i, n in enumerate(names) if n}
        pairs = sorted({(gid[a], gid[b], v) for a, b, v in kern if a in gid and b in gid})
        hwidths[f], hkern[f], hnames_per_font[f] = widths, pairs, names

    # Symbol and ZapfDingbats: the AFM glyphs in file order after .notdef.
    special = {}
    for f in ("Symbol", "ZapfDingbats"):
        glyphs, _ = afm[f]
        uni, widths, codes = [0], [0], [0]
        for c, w, n in glyphs:
            uv = name_to_uv(n, name2uv)
            if uv is None:
                fail("%s glyph %s has no Unicode value" % (f, n))
            uni.append(uv)
            widths.append(w)
            codes.append(c if c >= 0 else 0)
        special[f] = (uni, widths, codes)

    # CJK width arrays.
    cjk_rows = []
    lat = {f: {n: w for _, w, n in afm[f][0]} for f in ("Helvetica", "Times-Roman")}
    for name, coll, latin in CJK:
        cid2uv = read_cid2uv(coll)
        uni = read_code2cid("Adobe-" + coll, UNI_CMAP[coll])
        prop = {}
        for u in range(0x20, 0x7F):
            cid = uni.get(u)
            if cid is None:
                continue
            cands = uv2names.get(u, [])
            w = next((lat[latin][c] for c in cands if c in lat[latin]), None)
            if w is not None:
                prop[cid] = w
        half = set()
        if coll in HW_CMAP:
            folder = "Adobe-" + coll
            # Only the targets of the Latin codes: the rest of such a CMap is full width.
            half |= {c for code, c in read_code2cid(folder, HW_CMAP[coll]).items() if code <= 0xFF}
        half |= {c for c, u in cid2uv.items() if 0xFF61 <= u <= 0xFFDC}
        half -= set(prop)
        widths = dict(prop)
        for c in half:
            widths[c] = 500
        if name.endswith("-Acro"):
            widths[0] = 1000
        entries = given_entries(name, w_entries(widths, half))
        pieces = layout_w(entries)
        first = pieces[0].split("\n")[0]
        if name in CJK_FIRST_LINE and first != CJK_FIRST_LINE[name]:
            fail("%s: first line %s" % (name, first))
        if not first.startswith("0[1000" if name.endswith("-Acro") else "1["):
            fail("%s: row starts with %s" % (name, first))
        cjk_rows.append((name, pieces))
    notes.append("CJK width arrays are an approximation: the proportional Latin CIDs that the "
                 "Uni*-UCS2-H CMap gives U+0020..U+007E take the Helvetica (sans-serif designs) or "
                 "Times-Roman (serif designs) widths, the half-width CIDs (targets of the -HW-H CMaps "
                 "and CIDs of U+FF61..U+FFDC in Adobe-*-UCS2) take 500, all others the default 1000")

    notes.append("CJK width entries given by the library's definition (CJK_TAIL, CJK_AMONG) replace "
                 "the derived entries they cover: " + "; ".join(
                     "%s: %s" % (n, ", ".join(e)) for n, e in sorted({**CJK_TAIL, **CJK_AMONG}.items())))
    write(cnames, cuni, huni, hwidths, hkern, special, cjk_rows)
    return


def w_span(entry):
    """The first and last CID of a /W entry."""
    if "[" in entry:
        head, body = entry.split("[")
        return int(head), int(head) + len(body[:-1].split()) - 1
    c1, c2, _ = entry.split()
    return int(c1), int(c2)


def given_entries(name, entries):
    """The derived entries of a font with the given ones of CJK_TAIL and CJK_AMONG in place."""
    for e in CJK_AMONG.get(name, []):
        a, b = w_span(e)
        kept = []
        for d in entries:
            lo, hi = w_span(d)
            if hi < a or lo > b:
                kept.append(d)
            elif lo < a or hi > b:
                fail("%s: %s overlaps %s" % (name, e, d))
        entries = sorted(kept + [e], key=lambda x: w_span(x)[0])
    tail = CJK_TAIL.get(name)
    if tail:
        start = w_span(tail[0])[0]
        for d in entries:
            lo, hi = w_span(d)
            if lo < start <= hi:
                fail("%s: %s overlaps %s" % (name, tail[0], d))
        entries = [d for d in entries if w_span(d)[1] < start] + tail
    return entries


def w_entries(widths, half):
    """/W entries: lists of consecutive proportional widths, runs of half-width CIDs as ranges."""
    entries, cids = [], sorted(widths)
    i = 0
    while i < len(cids):
        j = i
        while j + 1 < len(cids) and cids[j + 1] == cids[j] + 1 and cids[i] in half and cids[j + 1] in half:
            j += 1
        if cids[i] in half and j > i:
            entries.append("%d %d 500" % (cids[i], cids[j]))
            i = j + 1
            continue
        j = i
        while j + 1 < len(cids) and cids[j + 1] == cids[j] + 1 and cids[j + 1] not in half:
            j += 1
        entries.append("%d[%s]" % (cids[i], " ".join(str(widths[c]) for c in cids[i:j + 1])))
        i = j + 1
    return entries


def layout_w(entries):
    """The entries of a /W array in lines of at most 15 widths, cut into four pieces."""
    lines = []
    for e in entries:
        if "[" in e:
            head, body = e.split("[")
            ws = body[:-1].split()
            chunk = [ws[k:k + 15] for k in range(0, len(ws), 15)]
            text = head + "[" + "\n".join(" ".join(c) for c in chunk) + "]"
            lines.extend(text.split("\n"))
        else:
            lines.append(e)
    n = len(lines)
    q = (n + 3) // 4
    cuts = [min(k * q, n) for k in range(5)]
    if cuts[3] >= n:
        # no piece left empty
        cuts = [k * n // 4 for k in range(5)]
    return ["\n".join(lines[cuts[k]:cuts[k + 1]]) for k in range(4)]


def afm_notice():
    """The copyright lines of the AFM files and the licence paragraph of the package."""
    lines = []
    for f in FONTS:
        for line in open(os.path.join(AFM_DIR, f + ".afm"), encoding="latin-1"):
            if line.startswith("Comment Copyright"):
                text = line[len("Comment "):].strip()
                if text not in lines:
                    lines.append(text)
    lic = []
    text = open("/usr/share/doc/ruby-prawn/copyright", encoding="utf-8").read().splitlines()
    for i, line in enumerate(text):
        if line == "License: Adobe-fonts" and i + 1 < len(text) and text[i + 1].startswith(" "):
            for more in text[i + 1:]:
                if not more.startswith(" "):
                    break
                lic.append(more.strip())
            break
    if not lic:
        fail("licence paragraph not found")
    return lines + lic


def c_array(ctype, name, values, per=12, fmt=str):
    out = ["%s %s[%d] = {" % (ctype, name, len(values))]
    for k in range(0, len(values), per):
        out.append("    " + ", ".join(fmt(v) for v in values[k:k + per]) + ",")
    out.append("};")
    return "\n".join(out)


def cstr(s):
    return '"' + s.replace("\n", '\\n"\n    "') + '"'


def ident(font):
    return font.replace("-", "_")


def write(cnames, cuni, huni, hwidths, hkern, special, cjk_rows):
    o = []
    o.append("// Generated by tools/gen_core_metrics.py; do not edit.")
    o.append("// Sources: Debian ruby-prawn (Adobe Core 14 AFM files), aglfn (glyph names), poppler-data")
    o.append("// (Adobe-*-UCS2 and Uni*-UCS2 CMaps, BSD licence), and the landed Courier glyph set.")
    o.append("//")
    o.append("// The AFM files carry this notice, which stays with the data taken from them:")
    for line in afm_notice():
        o.append("//   " + line)
    o.append("// Modifications: only the widths, glyph codes and kerning pairs are kept, as tables by")
    o.append("// glyph index of the library's glyph sets.")
    o.append("//")
    o.append("// Provenance notes:")
    for n in sorted(set(notes)):
        o.append("//   " + n)
    o.append("// clang-format off")
    o.append('#include "fontfile/fnt_corefont.h"')
    o.append("")
    o.append(c_array("static const pdc_ushort", "widths_Courier", [0] + [600] * 380, 16))
    o.append(c_array("static const int", "unicodes_Courier", cuni, 10, lambda v: "0x%04X" % v))
    o.append(c_array("static const int", "unicodes_HelvTimes", huni, 10, lambda v: "0x%04X" % v))
    # Fonts with equal tables (an oblique and its upright) share one array.
    wname, kname, seen_w, seen_k = {}, {}, {}, {}
    for f, w in hwidths.items():
        key = tuple(w)
        if key not in seen_w:
            seen_w[key] = "widths_" + ident(f)
            o.append(c_array("static const pdc_ushort", seen_w[key], w, 16))
        wname[f] = seen_w[key]
        key = tuple(hkern[f])
        if key not in seen_k:
            seen_k[key] = "kern_" + ident(f)
            o.append(c_array("static const fnt_kernpair", seen_k[key], hkern[f], 6,
                             lambda p: "{%d, %d, %d, 0}" % p))
        kname[f] = seen_k[key]
    for f, (u, w, c) in special.items():
        o.append(c_array("static const int", "unicodes_" + f, u, 10, lambda v: "0x%04X" % v))
        o.append(c_array("static const pdc_ushort", "widths_" + f, w, 16))
        o.append(c_array("static const pdc_byte", "codes_" + f, c, 16))
    o.append("")
    o.append("const fnt_corefont_glyphs fnt_corefont_glyphtab[14] = {")
    for f in FONTS:
        if f.startswith("Courier"):
            o.append("    {381, widths_Courier, unicodes_Courier, nullptr, nullptr, 0},")
        elif f in special:
            o.append("    {%d, widths_%s, unicodes_%s, codes_%s, nullptr, 0}," % (len(special[f][0]), f, f, f))
        else:
            o.append("    {327, %s, unicodes_HelvTimes, nullptr, %s, %d}," % (wname[f], kname[f], len(hkern[f])))
    o.append("};")
    o.append("")
    o.append("const fnt_cid_width_row fnt_cid_width_arrays[20] = {")
    for name, pieces in cjk_rows:
        o.append("    {\"%s\"," % name)
        o.append("     {" + ",\n      ".join(cstr(p) for p in pieces) + "}},")
    o.append("};")
    open(OUT, "w").write("\n".join(o) + "\n")


if __name__ == "__main__":
    main()
