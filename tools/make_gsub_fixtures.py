#!/usr/bin/python3
"""Builds the small OpenType fixtures of the glyph-substitution tests with fontTools (Debian
package python3-fonttools): 'GSUB' tables made lookup by lookup, so that every subtable has
the type and format the test names. Run from the repository root:
    /usr/bin/python3 tools/make_gsub_fixtures.py
Outputs go to tests/fixtures/gsub/ and are committed; the fuzz seeds of fuzz_gsub are cut from
them (fuzz/corpus/fuzz_gsub/)."""
import os
import struct
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables as ot
from fontTools.otlLib import builder as otl

OUT = os.path.join("tests", "fixtures", "gsub")
SEEDS = os.path.join("fuzz", "corpus", "fuzz_gsub")

# Glyph order shared by the fixtures; the tests name glyphs by these indices.
GLYPHS = [".notdef", "a", "b", "c", "f", "i", "l", "x", "y", "z", "q",
          "a.sc", "b.sc", "a.alt1", "a.alt2", "f_f", "f_i", "f_f_i", "l_l", "c.next", "d"]
CMAP = {ord(g): g for g in ["a", "b", "c", "f", "i", "l", "x", "y", "z", "q", "d"]}


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def base(name, glyphs=GLYPHS, cmap=CMAP):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({g: box() for g in glyphs})
    fb.setupHorizontalMetrics({g: (500, 50) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 3600 * 24 * 365 * 100
    return fb


def lookup(subtables, type_=None):
    lk = otl.buildLookup(subtables)
    if type_ is not None:
        lk.LookupType = type_
    return lk


def cov(glyphs):
    return otl.buildCoverage(glyphs, {g: i for i, g in enumerate(GLYPHS)})


def with_records(st, records):
    st.SubstLookupRecord = []
    for seq, idx in records:
        r = ot.SubstLookupRecord()
        r.SequenceIndex, r.LookupListIndex = seq, idx
        st.SubstLookupRecord.append(r)
    st.SubstCount = len(records)
    return st


def chain(backtrack, inp, lookahead, records):
    st = ot.ChainContextSubst()
    st.Format = 3
    st.BacktrackCoverage = [cov(c) for c in backtrack]
    st.InputCoverage = [cov(c) for c in inp]
    st.LookAheadCoverage = [cov(c) for c in lookahead]
    st.BacktrackGlyphCount = len(backtrack)
    st.InputGlyphCount = len(inp)
    st.LookAheadGlyphCount = len(lookahead)
    return with_records(st, records)


def context(inp, records):
    st = ot.ContextSubst()
    st.Format = 3
    st.Coverage = [cov(c) for c in inp]
    st.GlyphCount = len(inp)
    return with_records(st, records)


def extension(sub, type_):
    ext = ot.ExtensionSubst()
    ext.Format = 1
    ext.ExtensionLookupType = type_
    ext.ExtSubTable = sub
    return ext


def langsys(indices):
    ls = ot.LangSys()
    ls.LookupOrder = None
    ls.ReqFeatureIndex = 0xFFFF
    ls.FeatureIndex = list(indices)
    ls.FeatureCount = len(indices)
    return ls


def gsub_table(lookups, features, scripts):
    """features: [(tag, [lookup indices])]; scripts: [(tag, default indices or None,
    [(lang tag, indices)])] with feature-record indices."""
    g = ot.GSUB()
    g.Version = 0x00010000
    g.LookupList = ot.LookupList()
    g.LookupList.Lookup = lookups
    g.LookupList.LookupCount = len(lookups)
    g.FeatureList = ot.FeatureList()
    g.FeatureList.FeatureRecord = []
    for tag, idx in features:
        fr = ot.FeatureRecord()
        fr.FeatureTag = tag
        fr.Feature = ot.Feature()
        fr.Feature.FeatureParams = None
        fr.Feature.LookupListIndex = list(idx)
        fr.Feature.LookupCount = len(idx)
        g.FeatureList.FeatureRecord.append(fr)
    g.FeatureList.FeatureCount = len(features)
    g.ScriptList = ot.ScriptList()
    g.ScriptList.ScriptRecord = []
    for tag, default, langs in scripts:
        sr = ot.ScriptRecord()
        sr.ScriptTag = tag
        sr.Script = ot.Script()
        sr.Script.DefaultLangSys = langsys(default) if default is not None else None
        sr.Script.LangSysRecord = []
        for ltag, idx in langs:
            lr = ot.LangSysRecord()
            lr.LangSysTag = ltag
            lr.LangSys = langsys(idx)
            sr.Script.LangSysRecord.append(lr)
        sr.Script.LangSysCount = len(langs)
        g.ScriptList.ScriptRecord.append(sr)
    g.ScriptList.ScriptCount = len(scripts)
    t = newTable("GSUB")
    t.table = g
    return t


def save(fb, name):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name)
    fb.save(path)
    return path


def lookups_font():
    """One feature per lookup kind, all under DFLT, in this lookup order:
    0 smcp single format 2      a->a.sc b->b.sc d->a.sc
    1 sups single format 1      c->c.next (delta +16)
    2 salt alternate            a->a.alt1,a.alt2
    3 liga ligature             f f i->f_f_i, f f->f_f, f i->f_i
    4 dlig ligature             f f->f_f, f f i->f_f_i (shorter first)
    5 ccmp multiple             x->y z, q->(nothing)
    6 calt chained context 3    backtrack b (nearest), c; input a; lookahead z: lookup 0 at 0
    7 clig context 3            input x y: lookup 9 at 1
    8 ss01 extension            wraps a ligature l l->l_l
    9 (no feature) single       y->z
    10 ss02 chained context     input x: lookup 10 again (recursion without end)
    11-13 ss03 multiple         x->x x x x three times (growth without end)
    14 ss04 chained context     input a b: records lookup 9 at 0 (nothing to do), then 0 at 1
    15 ss05 single format 1     delta -1 would give 65535 for .notdef: refused
    16 ss06 ligature            a alone->a.alt2, b b->b.sc, q q->.notdef
    """
    G = GLYPHS
    lks = [
        lookup([otl.buildSingleSubstSubtable({"a": "a.sc", "b": "b.sc", "d": "a.sc"})]),
        lookup([otl.buildSingleSubstSubtable({"c": "c.next"})]),
        lookup([otl.buildAlternateSubstSubtable({"a": ["a.alt1", "a.alt2"]})]),
        lookup([otl.buildLigatureSubstSubtable({("f", "f", "i"): "f_f_i", ("f", "f"): "f_f",
                                                ("f", "i"): "f_i"})]),
        None,
        lookup([otl.buildMultipleSubstSubtable({"x": ["y", "z"], "q": []})]),
        lookup([chain([["b"], ["c"]], [["a"]], [["z"]], [(0, 0)])], 6),
        lookup([context([["x"], ["y"]], [(1, 9)])], 5),
        lookup([extension(otl.buildLigatureSubstSubtable({("l", "l"): "l_l"}), 4)], 7),
        lookup([otl.buildSingleSubstSubtable({"y": "z"})]),
        lookup([chain([], [["x"]], [], [(0, 10)])], 6),
        lookup([otl.buildMultipleSubstSubtable({"x": ["x", "x", "x", "x"]})]),
        lookup([otl.buildMultipleSubstSubtable({"x": ["x", "x", "x", "x"]})]),
        lookup([otl.buildMultipleSubstSubtable({"x": ["x", "x", "x", "x"]})]),
        lookup([chain([], [["a"], ["b"]], [], [(0, 9), (1, 0)])], 6),
        lookup([otl.buildSingleSubstSubtable({".notdef": "a"})]),
        lookup([otl.buildLigatureSubstSubtable({("a",): "a.alt2", ("b", "b"): "b.sc",
                                                ("q", "q"): ".notdef"})]),
    ]
    # dlig: the shorter ligature first; fontTools sorts ligatures longest first, so the set is
    # reordered by hand
    dl = otl.buildLigatureSubstSubtable({("f", "f"): "f_f", ("f", "f", "i"): "f_f_i"})
    dl.ligatures["f"].sort(key=lambda lig: len(lig.Component))
    lks[4] = lookup([dl])
    # single format 1 with delta +16 (c -> c.next) and delta -1 for .notdef
    lks[1].SubTable[0].Format = 1
    lks[15].SubTable[0].mapping = {".notdef": G[len(G) - 1]}
    feats = [("smcp", [0]), ("sups", [1]), ("salt", [2]), ("liga", [3]), ("dlig", [4]),
             ("ccmp", [5]), ("calt", [6]), ("clig", [7]), ("ss01", [8]), ("ss02", [10]),
             ("ss03", [11, 12, 13]), ("ss04", [14]), ("ss05", [15]),
             ("ss06", [16])]
    # the feature list is sorted by tag, as fonts keep it
    order = sorted(range(len(feats)), key=lambda i: feats[i][0])
    feats = [feats[i] for i in order]
    fb = base("GsubLookups")
    fb.font["GSUB"] = gsub_table(lks, feats, [("DFLT", list(range(len(feats))), [])])
    path = save(fb, "gsub-lookups.ttf")
    patch_single_delta(path)


def patch_single_delta(path):
    """fontTools writes the mapping .notdef -> d as a delta of +20; the table is patched so
    that lookup 15 says delta -1, which wraps .notdef to glyph 65535."""
    from fontTools.ttLib import TTFont
    f = TTFont(path)
    data = bytearray(open(path, "rb").read())
    tag_off = None
    num = struct.unpack(">H", data[4:6])[0]
    for i in range(num):
        e = 12 + 16 * i
        if data[e:e + 4] == b"GSUB":
            tag_off = struct.unpack(">I", data[e + 8:e + 12])[0]
    g = tag_off
    ll = g + struct.unpack(">H", data[g + 8:g + 10])[0]
    n = struct.unpack(">H", data[ll:ll + 2])[0]
    lk = ll + struct.unpack(">H", data[ll + 2 + 2 * 15:ll + 4 + 2 * 15])[0]
    sub = lk + struct.unpack(">H", data[lk + 6:lk + 8])[0]
    assert struct.unpack(">H", data[sub:sub + 2])[0] == 1 and n == 17
    data[sub + 4:sub + 6] = struct.pack(">h", -1)
    open(path, "wb").write(bytes(data))
    del f


def scripts_font():
    """Selection by script and language system. Feature records (sorted):
    0 liga->lookup 0 (f i->f_i)  1 smcp->lookup 1 (a->a.sc)  2 smcp->lookup 2 (b->b.sc)
    3 salt->lookup 3 (a->a.alt1)  4 liga -> lookup 0 again
    DFLT: default [0, 1]; latn: default [1], DEU [2], TUR [3] (misnamed Turkish),
    FRA [0, 4, 99] (index 99 is beyond the feature list); cyrl: no default, SRB [2]."""
    lks = [
        lookup([otl.buildLigatureSubstSubtable({("f", "i"): "f_i"})]),
        lookup([otl.buildSingleSubstSubtable({"a": "a.sc"})]),
        lookup([otl.buildSingleSubstSubtable({"b": "b.sc"})]),
        lookup([otl.buildSingleSubstSubtable({"a": "a.alt1"})]),
    ]
    feats = [("liga", [0]), ("smcp", [1]), ("smcp", [2]), ("salt", [3]), ("liga", [0])]
    scripts = [("DFLT", [0, 1], []),
               ("cyrl", None, [("SRB ", [2])]),
               ("latn", [1], [("DEU ", [2]), ("FRA ", [0, 4, 99]), ("TUR ", [3])])]
    fb = base("GsubScripts")
    fb.font["GSUB"] = gsub_table(lks, feats, scripts)
    save(fb, "gsub-scripts.ttf")


def unsupported_font():
    """Subtables the engine does not read: two of type 8 format 1 (one warning) and a context
    of format 1. Lookup 3 is a plain single substitution."""
    # distinct lookups, so that the compiler shares none of them
    lks = [
        lookup([otl.buildSingleSubstSubtable({"a": "b"})]),
        lookup([otl.buildSingleSubstSubtable({"a": "c"})]),
        lookup([otl.buildSingleSubstSubtable({"a": "d"})]),
        lookup([otl.buildSingleSubstSubtable({"b": "c"})]),
    ]
    feats = [("liga", [0, 1, 2, 3])]
    fb = base("GsubUnsupported")
    fb.font["GSUB"] = gsub_table(lks, feats, [("DFLT", [0], [])])
    path = save(fb, "gsub-unsupported-types.ttf")
    # rewrite the headers of lookups 0..2 in place: (type 8, format 1) twice, (5, 1), (6, 2)
    data = bytearray(open(path, "rb").read())
    num = struct.unpack(">H", data[4:6])[0]
    g = next(struct.unpack(">I", data[12 + 16 * i + 8:12 + 16 * i + 12])[0]
             for i in range(num) if data[12 + 16 * i:12 + 16 * i + 4] == b"GSUB")
    ll = g + struct.unpack(">H", data[g + 8:g + 10])[0]
    for i, (t, fmt) in enumerate([(8, 1), (8, 1), (5, 1)]):
        lk = ll + struct.unpack(">H", data[ll + 2 + 2 * i:ll + 4 + 2 * i])[0]
        data[lk:lk + 2] = struct.pack(">H", t)
        sub = lk + struct.unpack(">H", data[lk + 6:lk + 8])[0]
        data[sub:sub + 2] = struct.pack(">H", fmt)
    open(path, "wb").write(bytes(data))


def pua_ligature_font():
    """Ligature glyphs in the Private Use Area of the font's 'cmap': f_f_i (U+E000) takes its
    text from the components f, f, i; l_l (U+E001) from three f_f (U+E002), whose own texts
    the test records."""
    cmap = dict(CMAP)
    cmap[0xE000] = "f_f_i"
    cmap[0xE001] = "l_l"
    cmap[0xE002] = "f_f"
    lks = [lookup([otl.buildLigatureSubstSubtable({("f", "f", "i"): "f_f_i",
                                                   ("f_f", "f_f", "f_f"): "l_l"})])]
    fb = base("GsubPua", cmap=cmap)
    fb.font["GSUB"] = gsub_table(lks, [("liga", [0])], [("DFLT", [0], [])])
    save(fb, "gsub-ligature-in-pua.ttf")


def class_substitute_font():
    """A single substitution of '(' by a glyph without a character of its own (stylistic set
    ss01): the substitute stands for '(' and must break like it."""
    glyphs = [".notdef", "x", "y", "parenleft", "parenleft.ss01"]
    cmap = {ord("x"): "x", ord("y"): "y", ord("("): "parenleft"}
    fb = base("GsubClass", glyphs=glyphs, cmap=cmap)
    lks = [lookup([otl.buildSingleSubstSubtable({"parenleft": "parenleft.ss01"})])]
    fb.font["GSUB"] = gsub_table(lks, [("ss01", [0])], [("DFLT", [0], [])])
    save(fb, "gsub-substitute-without-character.ttf")


def seeds():
    """Fuzz seeds: each fixture's GSUB table behind a 4-byte header of the glyph count and the
    length of a glyph list, then the list."""
    os.makedirs(SEEDS, exist_ok=True)
    from fontTools.ttLib import TTFont
    for name in sorted(os.listdir(OUT)):
        data = open(os.path.join(OUT, name), "rb").read()
        f = TTFont(os.path.join(OUT, name))
        num = struct.unpack(">H", data[4:6])[0]
        for i in range(num):
            e = 12 + 16 * i
            if data[e:e + 4] == b"GSUB":
                off, length = struct.unpack(">II", data[e + 8:e + 16])
                table = data[off:off + length]
        glyphs = [4, 4, 5, 1, 2, 3, 1, 9, 7, 8, 6, 6, 10, 7]
        head = struct.pack(">HH", len(f.getGlyphOrder()), len(glyphs))
        body = b"".join(struct.pack(">H", g) for g in glyphs)
        open(os.path.join(SEEDS, name.replace(".ttf", ".bin")), "wb").write(head + body + table)


if __name__ == "__main__":
    lookups_font()
    scripts_font()
    unsupported_font()
    pua_ligature_font()
    class_substitute_font()
    seeds()
