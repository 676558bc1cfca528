#!/usr/bin/python3
"""Builds fonts of the fallback-font and font-information tests with fontTools (Debian
package python3-fonttools): a TrueType font with 65535 glyphs, all empty but glyph 1, so
that no glyph id is left for a fallback font, and one with 100 variation selectors, whose
list is longer than 512 bytes, the first one's glyph also mapped from U+E000. Run from the repository root:
/usr/bin/python3 tools/make_fallback_fixtures.py
The output goes to tests/fixtures/font/ and is committed."""
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

OUT = os.path.join("tests", "fixtures", "font")


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def full_glyph_range():
    order = [".notdef"] + ["g%05d" % i for i in range(1, 65535)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x41: "g00001"})
    glyphs = {g: TTGlyphPen(None).glyph() for g in order}
    glyphs["g00001"] = box()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (500, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "FullGlyphRange", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost(keepGlyphNames=False)
    fb.font["head"].created = fb.font["head"].modified = 0
    fb.save(os.path.join(OUT, "full-glyph-range.ttf"))


def many_selectors():
    order = [".notdef", "ka"] + ["ka.v%02d" % i for i in range(100)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    uvs = [(0x82A6, 0xE0100 + i, "ka.v%02d" % i) for i in range(100)]
    # the first variant also stands for a private value
    fb.setupCharacterMap({0x82A6: "ka", 0xE000: "ka.v00"}, uvs=uvs)
    fb.setupGlyf({g: box() for g in order})
    fb.setupHorizontalMetrics({g: (500, 50) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "ManySelectors", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.font["head"].created = fb.font["head"].modified = 0
    fb.save(os.path.join(OUT, "many-selectors.ttf"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    full_glyph_range()
    many_selectors()
