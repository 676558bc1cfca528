#!/usr/bin/python3
"""Writes the seed corpus of the font-subsetting fuzz target, fuzz/corpus/fuzz_subset/.

Every font is built here with fontTools (Debian's python3-fonttools) from outlines drawn by
this script, so the corpus carries no third-party font data:

  one-glyph.ttf        a TrueType font with .notdef and one glyph
  composite-chain.ttf  glyph n is a composite of glyph n-1 (50 links): the closure of the
                       used-glyph set must follow the whole chain, in linear time
  composite-loop.ttf   two composites that name each other, and one whose component id lies
                       outside the font
  fstype-0102.ttf      an odd embedding permission (restricted + no subsetting)
  short-loca.ttf       two glyphs of different sizes (fontTools writes 16-bit 'loca' entries
                       for all these small fonts; the tests subset real fonts with 32-bit ones)
  namekeyed.otf        a name-keyed CFF font with a Private DICT and local subroutines
  seac.otf             a CFF font whose A-acute uses the accented-character form of endchar
  cidkeyed.otf         a CID-keyed CFF font with two Font DICTs

and copies from fuzz/corpus/fuzz_truetype/ the small real fonts cut from Debian fonts (DejaVu
Sans and Nimbus Sans cut to three letters) and the CID-keyed and subroutine seeds (run
tools/make_tt_fixtures.py and tools/make_cff_fixtures.py first).

Run it from the repository root: /usr/bin/python3 tools/make_subset_corpus.py

The tests also call it for two fonts too large for the corpus, written to a given path:
  --many-glyphs PATH   a name-keyed CFF font of 33000 glyphs (a CID font made from it has a
                       CIDCount above 32767)
  --large-topdict PATH a name-keyed CFF font whose Top DICT exceeds 255 bytes (a long XUID)
  --cid-many PATH      a CID-keyed CFF font of 1500 glyphs with two Font DICTs
"""
import os
import shutil
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "fuzz_subset")


def square(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def simple_glyph(size=400):
    pen = TTGlyphPen(None)
    square(pen, 50, 0, 50 + size, size)
    return pen.glyph()


def composite(base, dx=10):
    g = Glyph()
    g.numberOfContours = -1
    c = GlyphComponent()
    c.glyphName = base
    c.x, c.y = dx, 0
    c.flags = 0x0001 | 0x0002  # word arguments, arguments are offsets
    g.components = [c]
    return g


def truetype(name, order, glyphs, cmap, fstype=0, longloca=True):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (500, 50) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2(fsType=fstype, sTypoAscender=800, sTypoDescender=-200, usWinAscent=800,
                usWinDescent=200)
    fb.setupPost()
    fb.font["head"].indexToLocFormat = 1 if longloca else 0
    return fb


def fixed_dates(fb):
    """Fixed dates, so that a rerun writes the same bytes."""
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 3600 * 24 * 365 * 100
    return fb


def save_tt(fb, filename):
    path = os.path.join(OUT, filename)
    fixed_dates(fb).save(path)
    return path


def cff_font(name, order, charstrings, cmap, cid=False):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupCFF(name, {"FullName": name, "Notice": "Made for Vellox tests", "Weight": "Regular"},
                charstrings, {"BlueValues": [-10, 0, 500, 510]})
    fb.setupHorizontalMetrics({g: (500, 50) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    if cid:
        make_cid_keyed(fb.font["CFF "].cff, order)
    return fixed_dates(fb)


def make_cid_keyed(cff, order):
    """Turns the one font of a CFF table into a CID-keyed font with two Font DICTs."""
    from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict, PrivateDict

    top = cff.topDictIndex[0]
    fdarray = FDArrayIndex()
    fdarray.strings = None
    fdarray.GlobalSubrs = top.GlobalSubrs
    for i in range(2):
        fd = FontDict()
        fd.setCFF2(False)
        fd.Private = PrivateDict()
        fd.Private.BlueValues = [-10 - i, 0, 500, 510]
        fd.Private.defaultWidthX = 500
        fd.Private.nominalWidthX = 0
        fdarray.append(fd)
    top.FDArray = fdarray
    top.FDSelect = FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [0 if g < len(order) // 2 else 1 for g in range(len(order))]
    top.ROS = ("Adobe", "Identity", 0)
    top.CIDCount = len(order)
    top.rawDict.pop("Private", None)
    if hasattr(top, "Private"):
        del top.Private
    # the glyphs are named cidNNNNN already
    cs = top.CharStrings
    for i, name in enumerate(order):
        cs[name].private = fdarray[top.FDSelect.gidArray[i]].Private


def t2(drawer):
    pen = T2CharStringPen(500, None)
    drawer(pen)
    return pen.getCharString()


REAL_SEEDS = ["dejavu-three-letters.ttf", "nimbussans-three-letters.otf", "cid-two-fds.otf",
              "cff-recursive-subr.otf"]


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "..", "fuzz_truetype")
    for name in REAL_SEEDS:
        path = os.path.join(src, name)
        if os.path.exists(path):
            shutil.copyfile(path, os.path.join(OUT, name))
        else:
            print("%s missing: run make_tt_fixtures.py and make_cff_fixtures.py" % path,
                  file=sys.stderr)

    fb = truetype("OneGlyph", [".notdef", "A"], {".notdef": simple_glyph(), "A": simple_glyph(300)},
                  {0x41: "A"})
    save_tt(fb, "one-glyph.ttf")

    order = [".notdef"] + ["g%02d" % i for i in range(1, 51)]
    glyphs = {".notdef": simple_glyph(), "g01": simple_glyph(200)}
    for i in range(2, 51):
        glyphs["g%02d" % i] = composite("g%02d" % (i - 1))
    save_tt(truetype("Chain", order, glyphs, {0x41 + i: "g%02d" % (i + 1) for i in range(50)}),
            "composite-chain.ttf")

    # a loop and a component beyond the glyphs: built as composites of 'a', then patched
    order = [".notdef", "a", "b", "c", "d"]
    glyphs = {".notdef": simple_glyph(), "a": simple_glyph(200), "b": composite("a"),
              "c": composite("a"), "d": composite("a")}
    path = save_tt(truetype("Loop", order, glyphs, {0x61 + i: order[i + 1] for i in range(4)}),
                   "composite-loop.ttf")
    data = bytearray(open(path, "rb").read())
    n = int.from_bytes(data[4:6], "big")
    tabs = {bytes(data[12 + 16 * i : 16 + 16 * i]): int.from_bytes(data[20 + 16 * i : 24 + 16 * i], "big")
            for i in range(n)}
    loca, glyf, head = tabs[b"loca"], tabs[b"glyf"], tabs[b"head"]
    longloca = int.from_bytes(data[head + 50 : head + 52], "big") == 1
    for gid, target in ((2, 3), (3, 2), (4, 0x7FFF)):  # b -> c, c -> b, d -> outside
        if longloca:
            off = int.from_bytes(data[loca + 4 * gid : loca + 4 * gid + 4], "big")
        else:
            off = 2 * int.from_bytes(data[loca + 2 * gid : loca + 2 * gid + 2], "big")
        data[glyf + off + 12 : glyf + off + 14] = target.to_bytes(2, "big")
    open(path, "wb").write(bytes(data))

    fb = truetype("Restricted", [".notdef", "A"], {".notdef": simple_glyph(), "A": simple_glyph()},
                  {0x41: "A"}, fstype=0x0102)
    save_tt(fb, "fstype-0102.ttf")

    fb = truetype("ShortLoca", [".notdef", "A", "B"],
                  {".notdef": simple_glyph(), "A": simple_glyph(), "B": simple_glyph(100)},
                  {0x41: "A", 0x42: "B"}, longloca=False)
    save_tt(fb, "short-loca.ttf")

    order = [".notdef", "A", "B", "a", "b"]
    cs = {g: t2(lambda p, s=100 + 50 * i: square(p, 50, 0, s, s)) for i, g in enumerate(order)}
    cff_font("NameKeyed", order, cs, {0x41: "A", 0x42: "B", 0x61: "a", 0x62: "b"}).save(
        os.path.join(OUT, "namekeyed.otf"))

    order = [".notdef", "A", "acute", "B", "Aacute"]
    cs = {g: t2(lambda p: square(p, 50, 0, 400, 400)) for g in order[:-1]}
    # width, then adx ady bchar achar: 'A' (code 65) with 'acute' (code 194) on top
    cs["Aacute"] = T2CharString(program=[500, 0, 0, 65, 194, "endchar"])
    cff_font("Seac", order, cs, {0x41: "A", 0xB4: "acute", 0x42: "B", 0xC1: "Aacute"}).save(
        os.path.join(OUT, "seac.otf"))

    order = [".notdef"] + ["cid%05d" % i for i in range(1, 9)]
    cs = {g: t2(lambda p, s=100 + 30 * i: square(p, 50, 0, s, s)) for i, g in enumerate(order)}
    try:
        cff_font("CidKeyed", order, cs, {0x41 + i: order[i + 1] for i in range(8)}, cid=True).save(
            os.path.join(OUT, "cidkeyed.otf"))
    except Exception as exc:  # an older fontTools may not compile it
        print("cidkeyed.otf not written: %s" % exc, file=sys.stderr)


def many_glyphs(path):
    order = [".notdef"] + ["g%05d" % i for i in range(1, 33000)]
    box = t2(lambda p: square(p, 50, 0, 400, 400))
    cs = {g: box for g in order}
    cff_font("ManyGlyphs", order, cs, {0x41: "g00001", 0x42: order[-1]}).save(path)


def large_topdict(path):
    order = [".notdef", "A", "B"]
    cs = {g: t2(lambda p: square(p, 50, 0, 400, 400)) for g in order}
    fb = cff_font("LargeTopDict", order, cs, {0x41: "A", 0x42: "B"})
    fb.font["CFF "].cff.topDictIndex[0].XUID = [1000000 + i for i in range(60)]
    fb.save(path)


def cid_many(path):
    order = [".notdef"] + ["cid%05d" % i for i in range(1, 1500)]
    box = t2(lambda p: square(p, 50, 0, 400, 400))
    cs = {g: box for g in order}
    cff_font("CidMany", order, cs, {0x41: order[1], 0x42: order[-1]}, cid=True).save(path)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--cid-many":
        cid_many(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--many-glyphs":
        many_glyphs(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--large-topdict":
        large_topdict(sys.argv[2])
    else:
        main()
