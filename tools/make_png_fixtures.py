#!/usr/bin/python3
"""Makes the PNG fixtures of tests/image: exact files written with the standard library
(every colour type and bit depth, tRNS, sBIT, pHYs, sRGB, iCCP with the free gray profile of
icc-profiles-free, bombs, every row filter, damaged data), and an interlaced copy made by
ImageMagick.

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


def png(name, depth, ctype, rows, extra=b"", plte=None, trns=None, idat=None, size=(W, H), pieces=1):
    ihdr = struct.pack(">IIBBBBB", size[0], size[1], depth, ctype, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra
    if plte is not None:
        data += chunk(b"PLTE", plte)
    if trns is not None:
        data += chunk(b"tRNS", trns)
    if idat is None:
        idat = zlib.compress(b"".join(b"\0" + r for r in rows))
    step = -(-len(idat) // pieces)
    for i in range(0, len(idat), step):
        data += chunk(b"IDAT", idat[i:i + step])
    data += chunk(b"IEND", b"")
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


def filtered(rows, bpp):
    """The rows with the five PNG filters in turn, row y taking filter y % 5."""
    out, prev = [], None
    for y, row in enumerate(rows):
        f, line = y % 5, bytearray()
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i] if prev is not None else 0
            c = prev[i - bpp] if prev is not None and i >= bpp else 0
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            paeth = a if pa <= pb and pa <= pc else b if pb <= pc else c
            line.append((v - (0, a, b, (a + b) // 2, paeth)[f]) & 255)
        out.append(bytes([f]) + bytes(line))
        prev = row
    return zlib.compress(b"".join(out))


# every filter, the data in three IDAT chunks: 8 x 5 pixels
H5 = 5
rgb5 = [pack(sum(([x * 255 // 7, y * 60, (x * y * 9) & 255] for x in range(W)), []), 8) for y in range(H5)]
png("rgb8-filters.png", 8, 2, [], size=(W, H5), idat=filtered(rgb5, 3), pieces=3)
rgba5 = [pack(sum(([x * 255 // 7, y * 60, (x * y * 9) & 255, 255 - x * 30] for x in range(W)), []), 8)
         for y in range(H5)]
png("rgba8-filters.png", 8, 6, [], size=(W, H5), idat=filtered(rgba5, 4), pieces=3)
rgba16 = [pack(sum(([x * 9000, y * 15000, (x * y * 2500) & 65535, 65535 - x * 8000] for x in range(W)), []), 16)
          for y in range(H5)]
png("rgba16-filters.png", 16, 6, [], size=(W, H5), idat=filtered(rgba16, 8))
graya5 = [pack(sum(([(x * 40 + y * 3) & 255, 255 - y * 50] for x in range(W)), []), 8) for y in range(H5)]
png("graya8-filters.png", 8, 4, [], size=(W, H5), idat=filtered(graya5, 2))
gray4 = [pack([(x + 2 * y) % 16 for x in range(W)], 4) for y in range(H5)]
png("gray4-filters.png", 4, 0, [], size=(W, H5), idat=filtered(gray4, 1))
# damaged data behind intact headers: a checksum, a stream that is no Deflate, rows missing,
# a filter byte of no filter
rgb4 = [pack(sum((rgb_px(x, y, 255) for x in range(W)), []), 8) for y in range(H)]
good = b"".join(b"\0" + r for r in rgb4)
png("rgb8-short.png", 8, 2, [], idat=zlib.compress(good[:len(good) // 2]))
png("rgb8-badfilter.png", 8, 2, [], idat=zlib.compress(b"\7" + good[1:]))
rgba4 = [pack(sum((rgb_px(x, y, 255) + [x * 30] for x in range(W)), []), 8) for y in range(H)]
png("rgba8-notdeflate.png", 8, 6, [], idat=b"\x78\x9c" + bytes(range(7, 250, 3)))
data = open(os.path.join(out, "rgb8.png"), "rb").read()
at = data.index(b"IDAT")
with open(os.path.join(out, "rgb8-badcrc.png"), "wb") as f:
    n = struct.unpack(">I", data[at - 4:at])[0]
    f.write(data[:at + 4 + n] + bytes([data[at + 4 + n] ^ 1]) + data[at + 5 + n:])
whole = open(os.path.join(out, "rgb8.png"), "rb").read()
with open(os.path.join(out, "rgb8-truncated.png"), "wb") as f:
    f.write(whole[:len(whole) - 30])
subprocess.run(["/usr/bin/convert", os.path.join(out, "rgba8.png"), "-interlace", "PNG",
                os.path.join(out, "rgba8-interlaced.png")], check=True)
