#!/usr/bin/env python3
"""Makes the Type 1 test fixtures in tests/fixtures/type1/.

Fonts: the URW base 35 fonts of Debian's fonts-urw-base35 (AGPL with font exception), cut
to a few glyphs with t1utils (t1disasm, t1asm) and written as PFB and PFA programs with their
AFM metrics cut the same way. PFM files: no Debian package ships any, so they are written
here from the fields the reader uses. Damaged files are made from the good ones, one defect
each, named after it.

Run: tools/make_type1_fixtures.py [output directory]   (needs t1utils)
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

URW = "/usr/share/fonts/type1/urw-base35"

# font, glyphs kept (the first is .notdef), output base name
CUTS = [
    ("NimbusSans-Regular", [".notdef", "space", "A", "V", "H", "W", "d", "e", "l", "o", "r"], "NimbusSans-Cut"),
    ("StandardSymbolsPS", [".notdef", "space", "alpha", "beta", "gamma", "Omega"], "StandardSymbolsPS-Cut"),
    ("D050000L", [".notdef", "space", "a1", "a2", "a3", "a4"], "D050000L-Cut"),
]


def cut_program(raw, keep):
    """The disassembled program with only the CharStrings in `keep`."""
    lines = raw.split("\n")
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"(.*/CharStrings )(\d+)( dict.*)", line)
        if m:
            out.append(m.group(1) + str(len(keep)) + m.group(3))
            i += 1
            while i < len(lines) and lines[i] != "end":
                g = re.match(r"/(\S+) \{", lines[i])
                j = i + 1
                while not lines[j].strip().endswith("}ND"):
                    j += 1
                if g and g.group(1) in keep:
                    out.extend(lines[i:j + 1])
                i = j + 1
            continue
        out.append(line)
        i += 1
    return "\n".join(out)


def cut_afm(text, keep):
    out = []
    chars = [l for l in text.splitlines() if l.startswith("C ")]
    kept = [l for l in chars if re.search(r"; N (\S+) ;", l).group(1) in keep]
    pairs = [l for l in text.splitlines() if l.startswith("KPX ")
             and l.split()[1] in keep and l.split()[2] in keep]
    for l in text.splitlines():
        if l.startswith("C ") or l.startswith("KPX "):
            continue
        if l.startswith("StartCharMetrics"):
            out.append("StartCharMetrics %d" % len(kept))
            out.extend(kept)
            continue
        if l.startswith("StartKernPairs"):
            out.append("StartKernPairs %d" % len(pairs))
            out.extend(pairs)
            continue
        out.append(l)
    return "\n".join(out) + "\n"


def pfm(version=0x0100, charset=0, pitch=0x21, first=32, last=126, widths=None,
        kern=None, device=b"PostScript", psname=b"NimbusSans-Cut", face=b"Nimbus Sans",
        italic=0, slant=0, weight=400):
    """A PFM file; widths maps codes to widths (others 0), kern is a list of (c1, c2, v)."""
    hdr = bytearray(209)
    struct.pack_into("<H", hdr, 0, version)
    struct.pack_into("<H", hdr, 74, 718)          # dfAscent
    hdr[80] = italic
    struct.pack_into("<H", hdr, 83, weight)
    hdr[85] = charset
    hdr[90] = pitch
    struct.pack_into("<H", hdr, 93, 1000)         # dfMaxWidth
    hdr[95] = first
    hdr[96] = last
    struct.pack_into("<h", hdr, 161, 718)         # etmCapHeight
    struct.pack_into("<h", hdr, 163, 523)         # etmXHeight
    struct.pack_into("<h", hdr, 167, 207)         # etmLowerCaseDescent
    struct.pack_into("<h", hdr, 169, slant)
    struct.pack_into("<h", hdr, 179, 151)         # etmUnderlineOffset
    struct.pack_into("<h", hdr, 181, 50)          # etmUnderlineWidth
    hdr[199:209] = device
    body = bytearray()
    def place(data):
        off = len(hdr) + len(body)
        body.extend(data)
        return off
    face_off = place(face + b"\0")
    drv_off = place(psname + b"\0")
    ext_off = 0
    if pitch & 1:
        table = b"".join(struct.pack("<H", (widths or {}).get(c, 0)) for c in range(first, last + 1))
        ext_off = place(table)
    kern_off = 0
    if kern is not None:
        kern_off = place(struct.pack("<H", len(kern)) +
                         b"".join(struct.pack("<BBh", a, b, v) for a, b, v in kern))
    struct.pack_into("<I", hdr, 105, face_off)
    struct.pack_into("<I", hdr, 123, ext_off)
    struct.pack_into("<I", hdr, 131, kern_off)
    struct.pack_into("<I", hdr, 139, drv_off)
    struct.pack_into("<I", hdr, 2, len(hdr) + len(body))  # dfSize
    return bytes(hdr + body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "type1")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for font, keep, base in CUTS:
            raw = subprocess.run(["t1disasm", os.path.join(URW, font + ".t1")], check=True,
                                 capture_output=True, text=True, encoding="latin-1").stdout
            src = os.path.join(tmp, base + ".raw")
            with open(src, "w", encoding="latin-1") as f:
                f.write(cut_program(raw, keep))
            subprocess.run(["t1asm", "-b", src, os.path.join(out, base + ".pfb")], check=True)
            subprocess.run(["t1asm", "-a", src, os.path.join(out, base + ".pfa")], check=True)
            with open(os.path.join(URW, font + ".afm"), encoding="latin-1") as f:
                afm = cut_afm(f.read(), keep)
            with open(os.path.join(out, base + ".afm"), "w", encoding="latin-1") as f:
                f.write(afm)

    with open(os.path.join(out, "NimbusSans-Cut.pfb"), "rb") as f:
        pfb = f.read()
    with open(os.path.join(out, "NimbusSans-Cut.pfa"), "rb") as f:
        pfa = f.read()
    # the same program with CR LF line ends
    with open(os.path.join(out, "NimbusSans-Cut-crlf.pfa"), "wb") as f:
        f.write(pfa.replace(b"\n", b"\r\n"))
    # the binary segment claims 1 MB more than the file holds
    first_len = struct.unpack_from("<I", pfb, 2)[0]
    seg2 = 6 + first_len
    bad = bytearray(pfb)
    struct.pack_into("<I", bad, seg2 + 2, struct.unpack_from("<I", pfb, seg2 + 2)[0] + (1 << 20))
    with open(os.path.join(out, "segment-length-beyond-file.pfb"), "wb") as f:
        f.write(bad)
    # a segment without its 0x80 marker
    bad = bytearray(pfb)
    bad[seg2] = 0x7F
    with open(os.path.join(out, "segment-without-marker.pfb"), "wb") as f:
        f.write(bad)
    # hexadecimal data broken after decoding began
    eexec = pfa.index(b"currentfile eexec\n") + len(b"currentfile eexec\n")
    bad = bytearray(pfa)
    bad[eexec + 100] = ord("x")
    with open(os.path.join(out, "hex-broken-after-start.pfa"), "wb") as f:
        f.write(bad)

    # Widths of the cut font's glyphs by WinAnsi code, from its AFM.
    widths = {}
    with open(os.path.join(out, "NimbusSans-Cut.afm"), encoding="latin-1") as f:
        for l in f:
            m = re.match(r"C (\d+) ; WX (\d+) ;", l)
            if m and int(m.group(1)) > 0:
                widths[int(m.group(1))] = int(m.group(2))
    pfms = {
        "NimbusSans-Cut.pfm": pfm(widths=widths, kern=[(65, 86, -70), (86, 65, -70), (65, 66, 0)]),
        # a symbol font whose glyph names come from its program's own encoding
        "StandardSymbolsPS-Cut.pfm": pfm(charset=2, pitch=0x51, first=32, last=255,
                                         widths={c: 600 for c in range(32, 256)},
                                         psname=b"StandardSymbolsPS", face=b"Standard Symbols PS"),
        "version-0300.pfm": pfm(version=0x0300),
        # names are bytes, even when they begin like a UTF-16 text (found by fuzzing)
        "name-begins-like-utf16.pfm": pfm(psname=b"\xfe\xffX", face=b"\xfe\xff"),
        "charset-128.pfm": pfm(charset=128),
        "firstchar-above-lastchar.pfm": pfm(first=200, last=100, pitch=0x20),
        "decorative-family.pfm": pfm(pitch=0x52),
        "cyrillic-charset.pfm": pfm(charset=204, pitch=0x20),
        "fixed-pitch.pfm": pfm(pitch=0x30),
        "device-name-case.pfm": pfm(device=b"Postscript"),
        "italic-slant.pfm": pfm(italic=1, slant=-120, widths=widths),
        "width-table-beyond-file.pfm": pfm(widths=widths)[:-40],
        "kern-table-beyond-file.pfm": pfm(kern=[(65, 86, -70)] * 4)[:-6],
    }
    good = pfm()
    face = good.index(b"Nimbus Sans\0")
    pfms["names-beyond-file.pfm"] = good[:face] + b"Nimbus Sans"
    for name, data in pfms.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
