#!/usr/bin/python3
"""Writes the logos of compare_svg_files.sh: SVG files whose images are PNG files embedded as
data URLs, nine 1024 x 800 pictures each, made with the standard library only.

    /usr/bin/python3 bench/svg_embedded_png.py OUTDIR

rgb.svg       nine RGB pictures (the PDF can take their data as they are)
rgba.svg      nine RGB pictures with an alpha channel (decoded: the alpha becomes a soft mask)
palette.svg   nine palette pictures and a gray one, each of a different depth
twice.svg     three pictures, each placed three times

VELLOX_BENCH_SCALE=N divides the pictures' sides by N (at least 8 pixels), for a quick run.
"""
import base64
import os
import random
import struct
import sys
import zlib

SCALE = max(1, int(os.environ.get("VELLOX_BENCH_SCALE", "1")))
W, H = max(8, 1024 // SCALE), max(8, 800 // SCALE)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(ctype, depth, rows, plte=None):
    ihdr = struct.pack(">IIBBBBB", W, H, depth, ctype, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in rows)
    z = zlib.compress(raw, 9)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if plte is not None:
        out += chunk(b"PLTE", plte)
    # writers split the data into chunks of a few kilobytes
    for i in range(0, len(z), 8192):
        out += chunk(b"IDAT", z[i:i + 8192])
    return out + chunk(b"IEND", b"")


def picture(seed, channels):
    """Rows of a picture: gradients and bands with some noise, as a rendered logo has."""
    rnd = random.Random(seed)
    base = bytearray()
    for x in range(W):
        for c in range(channels):
            base.append((x * (c + 1) * 255 // (W - 1) + seed * 37) & 255 if c < 3 else
                        (255 if (x // 64) % 4 else x & 255))
    base = bytes(base)
    noise = [bytes((rnd.random() < 0.004) * rnd.randrange(1, 8) for _ in range(W * channels)) for _ in range(31)]
    rows = []
    for y in range(H):
        shift = (y * 255 // (H - 1) + (y // 40) * 17) & 255
        table = bytes(((v + shift) & 255) if (i % 5) else v for i, v in enumerate(range(256)))
        row = base.translate(table)
        n = int.from_bytes(row, "big") ^ int.from_bytes(noise[(y * 7 + seed) % 31], "big")
        rows.append(n.to_bytes(len(row), "big"))
    return rows


def packed(seed, depth):
    rnd = random.Random(seed)
    per = 8 // depth
    top = (1 << depth) - 1
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(0, W, per):
            b = 0
            for k in range(per):
                v = ((x + k) // 32 + y // 25 + (rnd.random() < 0.02)) & top
                b = (b << depth) | v
            row.append(b)
        rows.append(bytes(row))
    return rows


def svg(name, images):
    """images: (png bytes, placements) pairs; each placement a tile of a 3 x 4 grid."""
    tw, th = 256, 200
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
             ' width="%d" height="%d" viewBox="0 0 %d %d">' % (3 * tw, 4 * th, 3 * tw, 4 * th),
             '<rect width="100%" height="100%" fill="#e8eef4"/>']
    tile = 0
    for data, count in images:
        uri = "data:image/png;base64," + base64.b64encode(data).decode("ascii")
        for _ in range(count):
            x, y = (tile % 3) * tw, (tile // 3) * th
            parts.append('<image x="%d" y="%d" width="%d" height="%d" xlink:href="%s"/>'
                         % (x + 4, y + 4, tw - 8, th - 8, uri))
            parts.append('<circle cx="%d" cy="%d" r="30" fill="#c33" fill-opacity="0.6"/>'
                         % (x + tw // 2, y + th // 2))
            tile += 1
    parts.append('<text x="10" y="%d" font-family="sans-serif" font-size="24">%s</text>'
                 % (4 * th - 12, name))
    parts.append("</svg>\n")
    with open(os.path.join(out, name), "w") as f:
        f.write("\n".join(parts))


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
svg("rgb.svg", [(png(2, 8, picture(s, 3)), 1) for s in range(9)])
svg("rgba.svg", [(png(6, 8, picture(s, 4)), 1) for s in range(9)])
pal = bytes(v for i in range(256) for v in ((i * 7) & 255, (i * 13) & 255, (255 - i) & 255))
svg("palette.svg", [(png(3, (1, 2, 4, 8)[s % 4], packed(s, (1, 2, 4, 8)[s % 4]),
                         pal[:3 << (1, 2, 4, 8)[s % 4]]), 1) for s in range(9)] +
    [(png(0, 8, picture(9, 1)), 1)])
svg("twice.svg", [(png(2, 8, picture(s + 20, 3)), 3) for s in range(3)])
