#!/usr/bin/python3
"""Builds the small CFF fixtures of the font-file tests with fontTools (Debian package
python3-fonttools): Private DICTs with width defaults and subroutines, an accented glyph in
the endchar form, a CID-keyed font with two Font DICTs, a CID-keyed font whose widths come from
the Font DICTs' own local subroutines, a CID-keyed font whose scale is in its Font DICT, and a
self-calling subroutine. Run from the repository root:
    /usr/bin/python3 tools/make_cff_fixtures.py
Outputs go to tests/fixtures/fontfile/ and are committed."""
import os

from fontTools.cffLib import (FDArrayIndex, FDSelect, FontDict, GlobalSubrsIndex, PrivateDict,
                              SubrsIndex)
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

OUT = os.path.join("tests", "fixtures", "fontfile")


def stable(font):
    font.recalcTimestamp = False
    font["head"].created = font["head"].modified = 3600 * 24 * 365 * 100


def build(name, programs, private, cmap):
    order = [g for g, _ in programs]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupCFF(name, {"FullName": name, "FamilyName": name, "Weight": "Heavy"},
                {g: T2CharString(program=p) for g, p in programs}, private)
    # 'hmtx' widths differ from the charstring widths on purpose
    fb.setupHorizontalMetrics({g: (999, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    stable(fb.font)
    # the charstrings are given as they are; bounds are not run through their subroutines
    fb.font.recalcBBoxes = False
    return fb.font


def make_cid_keyed(f, ros, order, privates, fdformat, gid2fd):
    # turns the name-keyed font f into a CID-keyed one: one Font DICT per entry of privates
    # (defaultWidthX, nominalWidthX, local subroutine programs) and the FDSelect gid2fd
    top = f["CFF "].cff.topDictIndex[0]
    top.ROS = ros
    top.CIDCount = len(order)
    fdarray = FDArrayIndex()
    for dw, nw, progs in privates:
        fd = FontDict()
        fd.setCFF2(False)
        priv = PrivateDict()
        priv.defaultWidthX = dw
        priv.nominalWidthX = nw
        subrs = SubrsIndex()
        for p in progs:
            subrs.append(T2CharString(program=p))
        priv.Subrs = subrs
        fd.Private = priv
        fdarray.append(fd)
    top.FDArray = fdarray
    select = FDSelect()
    select.format = fdformat
    select.gidArray = gid2fd
    top.FDSelect = select
    top.charset = order
    top.rawDict.pop("Private", None)
    if hasattr(top, "Private"):
        del top.Private


def cff_private():
    # widths: .notdef none (defaultWidthX 600), A 50 (nominalWidthX 500 + 50), B -20 by
    # hmoveto, D calls a local subroutine first (no width); Aacute is the endchar accent form
    # (base A, accent acute); E ends in a global subroutine that leaves the accent operands
    programs = [
        (".notdef", [100, 0, "rmoveto", "endchar"]),
        ("A", [50, 100, 0, "rmoveto", "endchar"]),
        ("B", [-20, 20, "hmoveto", "endchar"]),
        ("D", [-107, "callsubr", "endchar"]),
        ("E", [-107, "callgsubr", "endchar"]),
        ("Aacute", [0, 0, 65, 194, "endchar"]),
    ]
    f = build("CffPrivate", programs, {"defaultWidthX": 600, "nominalWidthX": 500},
              {0x41: "A", 0x42: "B", 0x44: "D", 0x45: "E", 0xC1: "Aacute"})
    cff = f["CFF "].cff
    top = cff.topDictIndex[0]
    subrs = SubrsIndex()
    subrs.append(T2CharString(program=[10, 20, "hstem", "return"]))
    top.Private.Subrs = subrs
    gsubrs = GlobalSubrsIndex()
    gsubrs.append(T2CharString(program=[0, 0, 65, 194, "return"]))
    cff.GlobalSubrs = gsubrs
    top.GlobalSubrs = gsubrs
    f.save(os.path.join(OUT, "cff-private.otf"))


def cid_two_fds():
    # CID-keyed, glyphs 0, 1, 2 in Font DICTs 0, 1, 1 (FDSelect format 0); the two Private
    # DICTs have defaultWidthX 1000 and 500 and a Local Subrs INDEX each
    programs = [
        (".notdef", [100, 0, "rmoveto", "endchar"]),
        ("cid00001", [100, 0, "rmoveto", "endchar"]),
        ("cid00002", [40, 100, 0, "rmoveto", "endchar"]),
    ]
    f = build("CidTwoFds", programs, {}, {0x41: "cid00001", 0x42: "cid00002"})
    make_cid_keyed(f, ("Adobe", "Japan1", 4), [".notdef", "cid00001", "cid00002"],
                   [(dw, 0, [[dw, "return"]]) for dw in (1000, 500)], 0, [0, 1, 1])
    f.save(os.path.join(OUT, "cid-two-fds.otf"))


def cid_fd_subrs():
    # CID-keyed, glyphs 0 to 4 in Font DICTs 0, 0, 1, 1, 0 (FDSelect format 3). Both Private
    # DICTs have defaultWidthX 600 and nominalWidthX 100, so that only the subroutines tell
    # the widths apart: glyphs 1 to 3 open with a call of a local subroutine whose first
    # operator carries the width, and subroutine 0 differs between the Font DICTs. Font
    # DICT 0 has a single subroutine, so glyph 3 (subroutine 1 of Font DICT 1) has a width
    # only when the search uses its own Font DICT's subroutines.
    programs = [
        (".notdef", [100, 0, "rmoveto", "endchar"]),
        ("cid00001", [-107, "callsubr", "endchar"]),
        ("cid00002", [-107, "callsubr", "endchar"]),
        ("cid00003", [-106, "callsubr", "endchar"]),
        ("cid00004", [30, 10, 0, "rmoveto", "endchar"]),
    ]
    order = [g for g, _ in programs]
    f = build("CidFdSubrs", programs, {}, {0x41 + i: g for i, g in enumerate(order[1:])})
    local = ([[50, 100, 0, "rmoveto", "return"]],
             [[250, 20, "hmoveto", "return"], [-60, 40, 30, "rmoveto", "return"]])
    make_cid_keyed(f, ("Adobe", "Identity", 0), order, [(600, 100, p) for p in local], 3,
                   [0, 0, 1, 1, 0])
    path = os.path.join(OUT, "cid-fd-subrs.otf")
    f.save(path)
    # 'hmtx' gets the widths that fontTools' own charstring interpreter finds, so that
    # FreeType (which reads 'hmtx') checks the reader's charstring widths
    from fontTools.pens.basePen import NullPen
    from fontTools.ttLib import TTFont
    g = TTFont(path)
    cs = g["CFF "].cff.topDictIndex[0].CharStrings
    widths = {}
    for name in order:
        c = cs[name]
        c.draw(NullPen())
        widths[name] = (int(c.width), 0)
    g["hmtx"].metrics = widths
    stable(g)
    g.recalcBBoxes = False
    g.save(path)


def cid_fd_matrix():
    # a CID-keyed font of 2048 units whose scale lives in its Font DICT: Top DICT FontMatrix
    # the identity, the Font DICT's 1/2048; glyph 1 is a box from 256 to 1792 both ways
    programs = [
        (".notdef", [0, "endchar"]),
        ("cid00001", [2048, 256, 256, "rmoveto", 1536, 0, "rlineto", 0, 1536, "rlineto",
                      -1536, 0, "rlineto", "endchar"]),
        ("cid00002", [0, "endchar"]),
    ]
    order = [g for g, _ in programs]
    fb = FontBuilder(2048, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x41: "cid00001", 0x42: "cid00002"})
    fb.setupCFF("CidFdMatrix", {"FullName": "CidFdMatrix", "FamilyName": "CidFdMatrix"},
                {g: T2CharString(program=p) for g, p in programs}, {})
    fb.setupHorizontalMetrics({".notdef": (2048, 0), "cid00001": (2048, 256), "cid00002": (2048, 0)})
    fb.setupHorizontalHeader(ascent=1800, descent=-248)
    fb.setupNameTable({"familyName": "CidFdMatrix", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    f = fb.font
    stable(f)
    f["head"].xMin, f["head"].yMin, f["head"].xMax, f["head"].yMax = 256, 256, 1792, 1792
    f.recalcBBoxes = False
    make_cid_keyed(f, ("Adobe", "Identity", 0), order, [(2048, 0, [])], 3, [0, 0, 0])
    top = f["CFF "].cff.topDictIndex[0]
    top.FontMatrix = [1, 0, 0, 1, 0, 0]
    top.FDArray[0].FontMatrix = [1 / 2048, 0, 0, 1 / 2048, 0, 0]
    top.FDArray[0].Private.rawDict.pop("Subrs", None)
    del top.FDArray[0].Private.Subrs
    f.save(os.path.join(OUT, "cid-fd-matrix.otf"))


def cff_recursive_subr():
    # a global subroutine that calls itself: every glyph opens with a call to it, so the
    # search for the width must stop at its depth cap
    programs = [
        (".notdef", [-107, "callgsubr", "endchar"]),
        ("A", [50, -107, "callgsubr", "endchar"]),
    ]
    f = build("CffRecursive", programs, {"defaultWidthX": 700, "nominalWidthX": 100},
              {0x41: "A"})
    cff = f["CFF "].cff
    gsubrs = GlobalSubrsIndex()
    gsubrs.append(T2CharString(program=[-107, "callgsubr", "return"]))
    cff.GlobalSubrs = gsubrs
    cff.topDictIndex[0].GlobalSubrs = gsubrs
    f.save(os.path.join(OUT, "cff-recursive-subr.otf"))


def fuzz_seeds():
    # the two fixtures, and NimbusSans (fonts-urw-base35) cut to three letters with its
    # subroutines kept, as seeds of fuzz/fuzz_truetype
    import shutil
    d = os.path.join("fuzz", "corpus", "fuzz_truetype")
    os.makedirs(d, exist_ok=True)
    for n in ("cff-private.otf", "cid-two-fds.otf", "cid-fd-subrs.otf", "cff-recursive-subr.otf"):
        shutil.copy(os.path.join(OUT, n), os.path.join(d, n))
    nimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
    if os.path.exists(nimbus):
        from fontTools import subset
        from fontTools.ttLib import TTFont
        opts = subset.Options()
        opts.layout_features = []
        opts.name_IDs = [1, 2, 6]
        opts.hinting = True
        opts.notdef_outline = True
        opts.drop_tables += ["GSUB", "GPOS", "GDEF", "FFTM"]
        f = TTFont(nimbus)
        sub = subset.Subsetter(opts)
        sub.populate(unicodes=[0x41, 0x28, 0xC1])
        sub.subset(f)
        stable(f)
        f.save(os.path.join(d, "nimbussans-three-letters.otf"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    cff_private()
    cid_two_fds()
    cid_fd_subrs()
    cid_fd_matrix()
    cff_recursive_subr()
    fuzz_seeds()
