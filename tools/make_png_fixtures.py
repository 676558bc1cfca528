#!/usr/bin/python3
"""Makes the PNG fixtures of tests/image: exact files written with the standard library
(every colour type and bit depth, tRNS, sBIT, pHYs, sRGB, iCCP with the free gray profile of
icc-profiles-free, bombs), and an interlaced copy made by ImageMagick.

    /usr/bin/python3 tools/make_png_fixtures.py tests/fixtures/image
"""
import os
import struct
import subprocess
import sys
import zlib

out = sys.argv[1]
W, H = 8, 4


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(name, depth, ctype, rows, extra=b"", plte=None, trns=None, idat=None, size=(W, H)):
    ihdr = struct.pack(">IIBBBBB", size[0], size[1], depth, ctype, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra
    if plte is not None:
        data += chunk(b"PLTE", plte)
    if trns is not None:
        data += chunk(b"tRNS", trns)
    if idat is None:
        idat = zlib.compress(b"".join(b"\0" + r for r in rows))
    data += chunk(b"IDAT", idat) + chunk(b"IEND", b"")
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def pack(values, depth):
    """One row of samples of `depth` bits, most significant first."""
    if depth >= 8:
        return b"".join(v.to_bytes(depth // 8, "big") for v in values)
    bits = "".join(format(v, "0%db" % depth) for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def gray_rows(depth):
    top = (1 << depth) - 1
    return [pack([(x * top // (W - 1) + y) % (top + 1) for x in range(W)], depth) for y in range(H)]


for d in (1, 2, 4, 8, 16):
    png("gray%d.png" % d, d, 0, gray_rows(d))


def rgb_px(x, y, top):
    return [x * top // (W - 1), y * top // (H - 1), (x + y) * top // (W + H - 2)]


for d in (8, 16):
    top = (1 << d) - 1
    png("rgb%d.png" % d, d, 2, [pack(sum((rgb_px(x, y, top) for x in range(W)), []), d) for y in range(H)])
    png("rgba%d.png" % d, d, 6, [pack(sum((rgb_px(x, y, top) + [x * top // (W - 1)] for x in range(W)), []), d)
                                 for y in range(H)])
    png("graya%d.png" % d, d, 4, [pack(sum(([y * top // (H - 1), x * top // (W - 1)] for x in range(W)), []), d)
                                  for y in range(H)])

palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255, 128, 128, 128, 0, 0, 0] * 2)
for d in (1, 2, 4, 8):
    n = min(1 << d, 16)
    png("palette%d.png" % d, d, 3, [pack([(x + y) % n for x in range(W)], d) for y in range(H)],
        plte=palette[:3 * n])
# tRNS: gray key 0, RGB key, one transparent palette entry, several partial ones
png("gray8-trns0.png", 8, 0, gray_rows(8), trns=struct.pack(">H", 0))
png("rgb8-trns.png", 8, 2, [pack(sum((rgb_px(x, y, 255) for x in range(W)), []), 8) for y in range(H)],
    trns=struct.pack(">HHH", 0, 0, 0))
png("rgb16-trns.png", 16, 2, [pack(sum((rgb_px(x, y, 65535) for x in range(W)), []), 16) for y in range(H)],
    trns=struct.pack(">HHH", 0x1234, 0x5678, 0x9abc))
png("palette2-trns1.png", 2, 3, [pack([(x + y) % 4 for x in range(W)], 2) for y in range(H)],
    plte=palette[:12], trns=bytes([255, 0]))
png("palette2-trns3.png", 2, 3, [pack([(x + y) % 4 for x in range(W)], 2) for y in range(H)],
    plte=palette[:12], trns=bytes([0, 128, 200]))
# sBIT of 4 bits on 8-bit gray: the samples stay as they are
png("gray8-sbit4.png", 8, 0, gray_rows(8), extra=chunk(b"sBIT", bytes([4])))
# pHYs: 2835 pixels per metre; an aspect ratio of 1 by 2
png("rgb8-phys2835.png", 8, 2, [pack(sum((rgb_px(x, y, 255) for x in range(W)), []), 8) for y in range(H)],
    extra=chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)))
png("gray8-ratio1x2.png", 8, 0, gray_rows(8), extra=chunk(b"pHYs", struct.pack(">IIB", 1, 2, 0)))
# sRGB, perceptual
png("rgb8-srgb.png", 8, 2, [pack(sum((rgb_px(x, y, 255) for x in range(W)), []), 8) for y in range(H)],
    extra=chunk(b"sRGB", b"\0"))
# iCCP with a gray profile on a gray image
gray_icc = open("/usr/share/color/icc/Gray.icc", "rb").read()
iccp = chunk(b"iCCP", b"Gray\0\0" + zlib.compress(gray_icc))
png("gray8-iccp.png", 8, 0, gray_rows(8), extra=iccp)
# bombs: 100000 x 100000 gray from a few bytes; a file cut inside its data
png("bomb-100000x100000.png", 8, 0, [], size=(100000, 100000),
    idat=zlib.compress(b"\0" * 100001 * 10))
# a 1-bit palette whose packed raster fits the limit, its byte-per-pixel mask would not
png("palette1-trns-40000x40000.png", 1, 3, [], size=(40000, 40000), plte=palette[:6],
    trns=bytes([0, 128]), idat=zlib.compress(b"\0" * 5001 * 10))
whole = open(os.path.join(out, "rgb8.png"), "rb").read()
with open(os.path.join(out, "rgb8-truncated.png"), "wb") as f:
    f.write(whole[:len(whole) - 30])
subprocess.run(["/usr/bin/convert", os.path.join(out, "rgba8.png"), "-interlace", "PNG",
                os.path.join(out, "rgba8-interlaced.png")], check=True)
