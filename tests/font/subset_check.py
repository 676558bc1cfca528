#!/usr/bin/python3
"""Reads a font program written by the subsetter with fontTools and prints what the tests
compare, one "key=value" per line.

    subset_check.py sfnt FILE [GID ...]   TrueType: tables, glyph count, loca entries, the
                                          checksum adjustment, contours of the given glyphs
    subset_check.py cff FILE              bare CFF table: keying, ROS, CIDCount, glyph count,
                                          charset, FDSelect, Font DICT matrices, every
                                          charstring decoded
"""
import io
import struct
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


def sfnt(path, gids):
    data = open(path, "rb").read()
    font = TTFont(path)
    print("tables=" + ",".join(sorted(t.strip() for t in font.keys() if t != "GlyphOrder")))
    print("numGlyphs=%d" % font["maxp"].numGlyphs)
    print("loca=%d" % len(font["loca"]))
    # the whole file with the adjustment in place sums to the magic number
    total = sum(struct.unpack(">%dI" % (len(data) // 4), data[: len(data) // 4 * 4])) & 0xFFFFFFFF
    print("checksum=%s" % ("ok" if total == 0xB1B0AFBA else "bad %08X" % total))
    bad = []
    for tag in font.reader.tables:
        entry = font.reader.tables[tag]
        padded = data[entry.offset : entry.offset + (entry.length + 3) // 4 * 4]
        padded += b"\0" * ((4 - len(padded) % 4) % 4)
        s = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        if tag != "head" and s != entry.checkSum:
            bad.append(tag)
    print("tablesums=" + ("ok" if not bad else ",".join(bad)))
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    for gid in gids:
        g = glyf[order[gid]]
        print("glyph%d=%d" % (gid, g.numberOfContours if hasattr(g, "numberOfContours") else 0))
    if "cmap" in font:
        print("cmapsubtables=%d" % len(font["cmap"].tables))


def cff(path):
    data = open(path, "rb").read()
    fs = CFFFontSet()
    fs.decompile(io.BytesIO(data), None)
    top = fs[fs.fontNames[0]]
    cid = hasattr(top, "ROS")
    print("name=%s" % fs.fontNames[0])
    print("cid=%d" % cid)
    if cid:
        print("ros=%s-%s-%d" % top.ROS)
        print("cidcount=%d" % top.CIDCount)
        print("fdcount=%d" % len(top.FDArray))
        print("fdselect=" + ",".join(str(x) for x in list(top.FDSelect)[:20]))
        print("fdselectformat=%d" % top.FDSelect.format)
        print("fdselectsum=%d" % sum(top.FDSelect))
        print("fdmatrices=" + ";".join(
            " ".join("%g" % v for v in fd.FontMatrix) if "FontMatrix" in fd.rawDict else "none"
            for fd in top.FDArray))
    print("glyphs=%d" % len(top.CharStrings))
    print("charset=" + ",".join(top.charset[:40]))
    print("encoding=%d" % ("Encoding" in top.rawDict))
    print("xuid=%d" % len(getattr(top, "XUID", [])))
    n = 0
    for name in top.charset:
        cs = top.CharStrings[name]
        cs.draw(BoundsPen(None))
        n += 1
    print("drawn=%d" % n)


if __name__ == "__main__":
    if sys.argv[1] == "sfnt":
        sfnt(sys.argv[2], [int(a) for a in sys.argv[3:]])
    else:
        cff(sys.argv[2])
