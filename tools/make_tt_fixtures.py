#!/usr/bin/python3
"""Builds the small TrueType fixtures of the font-file tests with fontTools (Debian package
python3-fonttools). Each font shows one case the readers must handle; run from the
repository root:  /usr/bin/python3 tools/make_tt_fixtures.py
Outputs go to tests/fixtures/fontfile/ and are committed."""
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_2, cmap_format_4

OUT = os.path.join("tests", "fixtures", "fontfile")


def box(ymax):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, ymax))
    pen.lineTo((450, ymax))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def base(name, glyphs, cmap, upem=1000):
    fb = FontBuilder(upem, isTTF=True)
    order = [g for g, _ in glyphs]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({g: outline for g, outline in glyphs})
    fb.setupHorizontalMetrics({g: (500, 50) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    stable(fb.font)
    return fb


def stable(font):
    # fixed dates, so that running the script again gives the same bytes
    font.recalcTimestamp = False
    font["head"].created = font["head"].modified = 3600 * 24 * 365 * 100


def vertical_empty_last_glyph():
    # the last glyph has no outline: its loca entry equals the end of 'glyf'
    fb = base("VertEmpty", [(".notdef", box(600)), ("A", box(700)), ("B", empty())],
              {0x41: "A", 0x42: "B"})
    fb.setupVerticalMetrics({".notdef": (1000, 100), "A": (1000, 120), "B": (1000, 130)})
    fb.setupVerticalHeader(ascent=500, descent=-500)
    fb.save(os.path.join(OUT, "vertical-empty-last-glyph.ttf"))


def symbol_f020():
    # a Windows symbol 'cmap' (3,0) whose codes live at U+F020 and up
    fb = base("SymF020", [(".notdef", box(600)), ("space", empty()), ("A", box(700))],
              {0xF020: "space", 0xF041: "A"})
    cmap = fb.font["cmap"]
    for t in cmap.tables:
        if t.platformID == 3:
            t.platEncID = 0
    cmap.tables = [t for t in cmap.tables if t.platformID == 3]
    fb.save(os.path.join(OUT, "symbol-f020.ttf"))


def cmap_format2():
    # a double-byte (3,3) format-2 subtable and nothing else
    glyphs = [(".notdef", box(600)), ("one", box(700)), ("two", box(700))]
    fb = base("CmapTwo", glyphs, {0x41: "one"})
    sub = cmap_format_2(2)
    sub.platformID, sub.platEncID, sub.language = 3, 3, 0
    sub.cmap = {0x41: "one", 0xB0A1: "two"}
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = [sub]
    fb.font["cmap"] = table
    fb.save(os.path.join(OUT, "cmap-format2.ttf"))


def kerning():
    # 'kern': a vertical subtable first, then a horizontal format 0 one; 'GPOS' "kern": glyph
    # pairs (PairPos format 1) and class pairs (format 2) that overlap in W o
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
    names = [".notdef", "A", "V", "W", "T", "o"]
    fb = base("KernTest", [(n, box(700)) for n in names],
              {0x41: "A", 0x56: "V", 0x57: "W", 0x54: "T", 0x6F: "o"}, upem=2048)
    addOpenTypeFeaturesFromString(fb.font, """
        @L = [A W];
        @R = [o];
        feature kern {
            pos T o -80;
            pos W o -100;
            pos @L @R -60;
        } kern;
    """)
    kern = newTable("kern")
    kern.version = 0
    vert = KernTable_format_0()
    vert.version, vert.coverage, vert.format = 0, 0, 0
    vert.kernTable = {("A", "T"): -500}
    horiz = KernTable_format_0()
    horiz.version, horiz.coverage, horiz.format = 0, 1, 0
    horiz.kernTable = {("A", "V"): -150, ("V", "A"): -153}
    kern.kernTables = [vert, horiz]
    fb.font["kern"] = kern
    fb.save(os.path.join(OUT, "kern-gpos.ttf"))


def uvs():
    # a format 14 subtable with a default and a non-default variation sequence
    fb = base("UvsTest", [(".notdef", box(600)), ("ka", box(700)), ("ka.alt", box(700))],
              {0x82A6: "ka"})
    fb.setupCharacterMap({0x82A6: "ka"},
                         uvs=[(0x82A6, 0xE0100, None), (0x82A6, 0xE0101, "ka.alt")])
    fb.save(os.path.join(OUT, "uvs.ttf"))


def mac_format6():
    # only a Macintosh (1,0) format 6 subtable, codes 32 to 41
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_6
    glyphs = [(".notdef", box(600)), ("space", empty()), ("exclam", box(700))]
    fb = base("MacSix", glyphs, {0x20: "space"})
    sub = cmap_format_6(6)
    sub.platformID, sub.platEncID, sub.language = 1, 0, 0
    sub.cmap = {c: "space" for c in range(32, 42)}
    sub.cmap[33] = "exclam"
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = [sub]
    fb.font["cmap"] = table
    fb.save(os.path.join(OUT, "mac-format6.ttf"))


def names():
    # name records that test the preference order of the 'name' reader
    from fontTools.ttLib.tables._n_a_m_e import NameRecord
    fb = base("Unused", [(".notdef", box(600)), ("A", box(700))], {0x41: "A"})
    table = newTable("name")
    table.names = []

    def rec(string, nid, plat, enc, lang):
        r = NameRecord()
        r.nameID, r.platformID, r.platEncID, r.langID = nid, plat, enc, lang
        r.string = string
        table.names.append(r)

    rec("Maker", 0, 1, 0, 0)
    rec("MacFull", 4, 1, 0, 0)
    rec("WinFull", 4, 3, 1, 0x409)
    rec("First", 1, 3, 1, 0x409)
    rec("Second", 1, 3, 1, 0x409)
    rec("00", 2, 3, 1, 0x409)
    rec("Kursiv", 2, 3, 1, 0x407)
    rec("GermanPS", 6, 3, 1, 0x407)
    fb.font["name"] = table
    fb.save(os.path.join(OUT, "name-preferences.ttf"))


def glyphlet():
    # a 'SING' glyphlet whose em size (2048) replaces that of 'head' (1000)
    fb = base("Glyphlet", [(".notdef", box(600)), ("g1", box(700))], {0xE000: "g1"})
    sing = newTable("SING")
    sing.tableVersionMajor, sing.tableVersionMinor = 1, 1
    sing.glyphletVersion, sing.permissions, sing.mainGID = 1, 0, 1
    sing.unitsPerEm, sing.vertAdvance, sing.vertOrigin = 2048, 1000, 880
    sing.uniqueName = "GlyphletOne"
    sing.METAMD5 = str([0] * 16)
    sing.nameLength = 5
    sing.baseGlyphName = "kanji"
    fb.font["SING"] = sing
    fb.save(os.path.join(OUT, "glyphlet-sing.ttf"))


def class_kerning_bomb():
    # 600 glyphs in one class kerned against the same 600: 360000 pairs from a GPOS of a
    # few dozen bytes
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    names = [".notdef"] + ["g%03d" % i for i in range(1, 600)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x4E00 + i: n for i, n in enumerate(names[1:])})
    fb.setupGlyf({n: empty() for n in names})
    fb.setupHorizontalMetrics({n: (500, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "KernBomb", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=False)
    stable(fb.font)
    addOpenTypeFeaturesFromString(fb.font, """
        @ALL = [g001-g599];
        feature kern { pos @ALL @ALL -10; } kern;
    """)
    fb.save(os.path.join(OUT, "class-kerning-600x600.ttf"))


def cff_small():
    # an OpenType font with CFF outlines and a custom charset
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    names = [".notdef", "A", "Bcustom"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A", 0x42: "Bcustom"})
    charstrings = {}
    for n in names:
        pen = T2CharStringPen(500, None)
        pen.moveTo((50, 0))
        pen.lineTo((50, 700))
        pen.lineTo((450, 0))
        pen.closePath()
        charstrings[n] = pen.getCharString()
    fb.setupCFF("CffSmall-Regular", {"FullName": "CffSmall Regular", "FamilyName": "CffSmall"},
                charstrings, {})
    fb.setupHorizontalMetrics({n: (500, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "CffSmall", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    stable(fb.font)
    fb.save(os.path.join(OUT, "cff-small.otf"))


def cid_keyed():
    # the CFF font turned CID-keyed (Adobe-Identity-0): its glyphs are CIDs 0, 1 and 5
    from fontTools.ttLib import TTFont
    from fontTools.cffLib import FDArrayIndex, FontDict, FDSelect
    f = TTFont(os.path.join(OUT, "cff-small.otf"))
    old = f.getGlyphOrder()
    order = [".notdef", "cid00001", "cid00005"]
    top = f["CFF "].cff.topDictIndex[0]
    cs = top.CharStrings
    renamed = {n: cs.charStrings[o] for o, n in zip(old, order)}
    top.ROS = ("Adobe", "Identity", 0)
    top.CIDCount = 6
    fd = FontDict()
    fd.setCFF2(False)
    fd.Private = top.Private
    fdarray = FDArrayIndex()
    fdarray.append(fd)
    top.FDArray = fdarray
    select = FDSelect()
    select.format = 3
    select.gidArray = [0, 0, 0]
    top.FDSelect = select
    top.charset = order
    cs.charStrings = renamed
    f.setGlyphOrder(order)
    for t in f["cmap"].tables:
        t.cmap = {0x41: "cid00001", 0x42: "cid00005"}
    f["hmtx"].metrics = {n: (500, 50) for n in order}
    stable(f)
    f.save(os.path.join(OUT, "cid-keyed.otf"))


def cff_custom_encoding():
    # the CFF font with an Encoding of its own: codes 0x61 and 0x62 show A and Bcustom
    from fontTools.ttLib import TTFont
    f = TTFont(os.path.join(OUT, "cff-small.otf"))
    top = f["CFF "].cff.topDictIndex[0]
    enc = [".notdef"] * 256
    enc[0x61], enc[0x62] = "A", "Bcustom"
    top.Encoding = enc
    stable(f)
    f.save(os.path.join(OUT, "cff-custom-encoding.otf"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    cff_small()
    cid_keyed()
    cff_custom_encoding()
    class_kerning_bomb()
    glyphlet()
    kerning()
    uvs()
    mac_format6()
    names()
    vertical_empty_last_glyph()
    symbol_f020()
    cmap_format2()


def woff_and_collection():
    # the WOFF form of one fixture, and a collection of two, for the WOFF and collection
    # tests and as fuzz seeds
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.ttCollection import TTCollection
    f = TTFont(os.path.join(OUT, "symbol-f020.ttf"))
    stable(f)
    f.flavor = "woff"
    f.save(os.path.join(OUT, "symbol-f020.woff"))
    ttc = TTCollection()
    ttc.fonts = [TTFont(os.path.join(OUT, n)) for n in ("symbol-f020.ttf", "cmap-format2.ttf")]
    for f in ttc.fonts:
        stable(f)
    ttc.save(os.path.join(OUT, "two-members.ttc"))


def fuzz_seeds():
    import shutil
    seeds = {
        "fuzz_truetype": ["vertical-empty-last-glyph.ttf", "symbol-f020.ttf", "cmap-format2.ttf",
                          "kern-gpos.ttf", "uvs.ttf", "mac-format6.ttf", "name-preferences.ttf",
                          "glyphlet-sing.ttf", "cff-small.otf", "cid-keyed.otf",
                          "cff-custom-encoding.otf"],
        "fuzz_woff": ["symbol-f020.woff"],
        "fuzz_ttc": ["two-members.ttc"],
    }
    # DejaVu Sans (fonts-dejavu-core) cut to three letters, small enough for the fuzzer
    dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    if os.path.exists(dejavu):
        from fontTools import subset
        from fontTools.ttLib import TTFont
        opts = subset.Options()
        opts.layout_features = ["kern"]
        opts.name_IDs = [0, 1, 2, 4, 6]
        opts.hinting = False
        opts.drop_tables += ["FFTM"]
        f = TTFont(dejavu)
        sub = subset.Subsetter(opts)
        sub.populate(unicodes=[0x41, 0x56, 0xC5])
        sub.subset(f)
        stable(f)
        d = os.path.join("fuzz", "corpus", "fuzz_truetype")
        os.makedirs(d, exist_ok=True)
        f.save(os.path.join(d, "dejavu-three-letters.ttf"))
        f.flavor = "woff"
        f.save(os.path.join("fuzz", "corpus", "fuzz_woff", "dejavu-three-letters.woff"))
    for target, names in seeds.items():
        d = os.path.join("fuzz", "corpus", target)
        os.makedirs(d, exist_ok=True)
        for n in names:
            shutil.copy(os.path.join(OUT, n), os.path.join(d, n))


if __name__ == "__main__":
    woff_and_collection()
    fuzz_seeds()
