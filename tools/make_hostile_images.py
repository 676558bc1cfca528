#!/usr/bin/python3
"""Makes the image fixtures of tests/image/test_hostile.cpp and test_fidelity.cpp, and copies
the hostile ones into the fuzz corpora (first byte 0: the default load options).

Pictures are drawn by ImageMagick and written by libtiff's tiffcp; what no tool writes
(premultiplied alpha, absurd resolutions, declared sizes the data cannot fill, a JBIG2 page
or JPEG 2000 code stream wider than a PDF integer) is cut with the standard library from
bytes written here or from the committed fixtures. Each file shows one property.

    /usr/bin/python3 tools/make_hostile_images.py
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "fixtures", "image", "hostile")
FUZZ = os.path.join(ROOT, "fuzz", "corpus")
TMP = tempfile.mkdtemp()


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def out(name):
    return os.path.join(OUT, name)


def save(name, data, fuzz=None):
    with open(out(name), "wb") as f:
        f.write(data)
    if fuzz:
        base = os.path.splitext(name)[0]
        with open(os.path.join(FUZZ, fuzz, base + "-m0"), "wb") as f:
            f.write(b"\0" + data)


def fixture(name):
    with open(os.path.join(ROOT, "tests", "fixtures", "image", name), "rb") as f:
        return bytearray(f.read())


# ---- TIFF: one directory, entries as (tag, type, values or bytes) --------------------------

def tiff(width, height, bps, spp, photometric, strips, rps, compression=1, entries=()):
    """Little-endian TIFF with the strips given as bytes; `entries` add or replace tags."""
    body = bytearray(b"II*\0\0\0\0\0")
    offsets = []
    for s in strips:
        offsets.append(len(body))
        body += s + (b"\0" if len(s) % 2 else b"")
    tags = {256: (4, [width]), 257: (4, [height]), 258: (3, [bps] * spp),
            259: (3, [compression]), 262: (3, [photometric]), 277: (3, [spp]),
            278: (4, [rps]), 284: (3, [1]), 273: (4, offsets), 279: (4, [len(s) for s in strips])}
    for tag, typ, vals in entries:
        tags[tag] = (typ, vals)
    packers = {1: "B", 3: "H", 4: "I", 7: "B"}
    values = {}
    for tag, (typ, vals) in tags.items():
        if typ == 5:
            raw = b"".join(struct.pack("<II", n, d) for n, d in vals)
        elif isinstance(vals, (bytes, bytearray)):
            raw = bytes(vals)
        else:
            raw = b"".join(struct.pack("<" + packers[typ], v) for v in vals)
        count = len(vals)
        if len(raw) > 4:
            at = len(body)
            body += raw + (b"\0" if len(raw) % 2 else b"")
            raw = struct.pack("<I", at)
        values[tag] = (typ, count, raw.ljust(4, b"\0"))
    body[4:8] = struct.pack("<I", len(body))
    body += struct.pack("<H", len(values))
    for tag in sorted(values):
        typ, count, raw = values[tag]
        body += struct.pack("<HHI", tag, typ, count) + raw
    return bytes(body + b"\0\0\0\0")


# ---- PNG chunks -----------------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + \
        struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colortype, rows, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colortype, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + \
        chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


os.makedirs(OUT, exist_ok=True)

# gray 200 at alpha 64 (and the same in 16 bits), opaque black, fully transparent: over
# white they are 241, 0 and 255
save("graya8-200-alpha64.png",
     png(8, 4, 8, 4, [bytes([200, 64] * 4 + [0, 255] * 2 + [9, 0] * 2)] * 4))
save("graya16-200-alpha64.png",
     png(8, 4, 16, 4, [struct.pack(">HH", 51400, 16448) * 4 + struct.pack(">HH", 0, 65535) * 2 +
                       struct.pack(">HH", 9, 0) * 2] * 4))
# pHYs without unit: a pixel 2147483647 times as high as wide
save("png-phys-ratio-1x2147483647.png",
     png(8, 4, 8, 0, [bytes(8)] * 4, chunk(b"pHYs", struct.pack(">IIB", 1, 2147483647, 0))),
     "fuzz_png")

# ResolutionUnit 1 (none) with resolutions 1 and 2^32 - 1
save("tiff-resunit1-1x4294967295.tif",
     tiff(8, 4, 8, 3, 2, [bytes(96)], 4,
          entries=[(282, 5, [(1, 1)]), (283, 5, [(4294967295, 1)]), (296, 3, [1])]),
     "fuzz_tiff")

# premultiplied (associated) alpha: RGB 200 at alpha 64 is stored as 50, opaque red,
# fully transparent; rows of 8 pixels
px = bytes([50, 50, 50, 64] * 4 + [255, 0, 0, 255] * 2 + [0, 0, 0, 0] * 2)
save("rgba8-associated-alpha.tif", tiff(8, 4, 8, 4, 2, [px * 4], 4, entries=[(338, 3, [1])]))
px16 = b"".join(struct.pack("<HHHH", 12900, 12900, 12900, 16448) for _ in range(4)) + \
    struct.pack("<HHHH", 65535, 0, 0, 65535) * 2 + bytes(16)
save("rgba16-associated-alpha.tif", tiff(8, 4, 16, 4, 2, [px16 * 4], 4, entries=[(338, 3, [1])]))

# JPEG data of RGB photometric: no Adobe marker and no JFIF segment say so
src = os.path.join(TMP, "bands.tif")
run("/usr/bin/convert", "-size", "32x16", "xc:yellow", "-fill", "blue", "-draw",
    "rectangle 0,8 31,15", "-depth", "8", "-type", "TrueColor", src)
run("tiffcp", "-c", "jpeg:r:90", "-r", "16", src, out("rgb8-jpeg-photometric-rgb.tif"))


# the Photoshop path "diamond" through the middles of the edges and its choice as clipping
# path, taken from the committed fixture without its 150 dpi resolution, on a black picture
# of 4 strips
def photoshop_resources(name, keep):
    tif = fixture(os.path.join("tiff", name))
    ifd = struct.unpack_from("<I", tif, 4)[0]
    for i in range(struct.unpack_from("<H", tif, ifd)[0]):
        tag, _, count, at = struct.unpack_from("<HHII", tif, ifd + 2 + 12 * i)
        if tag == 34377:
            blob = bytes(tif[at:at + count])
    kept, pos = b"", 0
    while pos < len(blob):
        rid, namelen = struct.unpack_from(">hB", blob, pos + 4)
        head = 6 + namelen + 1 + (namelen + 1) % 2
        size = struct.unpack_from(">I", blob, pos + head)[0]
        end = pos + head + 4 + size + size % 2
        if rid in keep:
            kept += blob[pos:end]
        pos = end
    return kept


res = photoshop_resources("gray8-photoshop-path.tif", (2000, 2999))
save("gray8-clippath-4strips.tif",
     tiff(64, 32, 8, 1, 1, [bytes(64 * 8)] * 4, 8, entries=[(34377, 7, res)]))
# the last strip shorter than the others
save("gray8-clippath-4strips-last6.tif",
     tiff(64, 30, 8, 1, 1, [bytes(64 * 8)] * 3 + [bytes(64 * 6)], 8, entries=[(34377, 7, res)]))

# GIF pixel aspect byte 113: pixels twice as wide as high
run("/usr/bin/convert", "-size", "64x48", "xc:black", os.path.join(TMP, "black.gif"))
with open(os.path.join(TMP, "black.gif"), "rb") as f:
    gif = bytearray(f.read())
gif[12] = 113
save("gif-ratio113-64x48.gif", bytes(gif))

# a JBIG2 page and a JPEG 2000 code stream 2^31 pixels wide
jb2 = fixture("jbig2-seq-64x32.jb2")
jb2[24:28] = struct.pack(">I", 1 << 31)
save("jbig2-width-2p31.jb2", bytes(jb2), "fuzz_jbig2")
j2k = fixture("jpx-rgb-10x5.j2k")
j2k[8:12] = struct.pack(">I", 1 << 31)
save("jpx-width-2p31.j2k", bytes(j2k), "fuzz_jpx")

# a baseline JPEG cut inside its entropy-coded data
jpg = fixture("rgb-32x16.jpg")
sos = jpg.find(b"\xff\xda")
save("rgb-32x16-cut.jpg", bytes(jpg[:(sos + len(jpg)) // 2]), "fuzz_jpeg")

# decode bombs: every buffer of a decode is counted, and the compressed data must be able
# to give the samples declared. 16384 x 16384 RGBA from 1024 Deflate strips that share one
# stream of a MiB of zeros: samples 768 MiB, mask 256 MiB, the strip read besides
zeros = zlib.compress(bytes(16 * 16384 * 4), 9)
shared = tiff(16384, 16384, 8, 4, 2, [zeros], 16, 8, [(338, 3, [2])])
ifd = struct.unpack_from("<I", shared, 4)[0]
entries = bytearray(shared)
for i in range(struct.unpack_from("<H", entries, ifd)[0]):
    tag, typ, count, value = struct.unpack_from("<HHII", entries, ifd + 2 + 12 * i)
    if tag in (273, 279):
        # 1024 entries: offsets all the one stream, counts all its length
        arr = struct.pack("<I", value) * 1024
        at = len(entries)
        entries += arr
        struct.pack_into("<HHII", entries, ifd + 2 + 12 * i, tag, 4, 1024, at)
save("tiff-rgba-deflate-16384x16384-shared-strips.tif", bytes(entries), "fuzz_tiff")
# sizes declared far beyond what a strip of a few bytes gives: 16-bit RGB Deflate (486 MB of
# samples), RGBA uncompressed (484 MB), YCbCr through libtiff's RGBA reader (576 MB)
save("tiff-rgb16-deflate-9000x9000-20-bytes.tif",
     tiff(9000, 9000, 16, 3, 2, [zlib.compress(bytes(64))[:20]], 9000, 8), "fuzz_tiff")
save("tiff-rgba8-11000x11000-8-bytes.tif",
     tiff(11000, 11000, 8, 4, 2, [bytes(8)], 11000, 1, [(338, 3, [2])]), "fuzz_tiff")
save("tiff-ycbcr-12000x12000-16-bytes.tif",
     tiff(12000, 12000, 8, 3, 6, [bytes(16)], 12000, 1, [(530, 3, [1, 1])]), "fuzz_tiff")
# PNG: 16384 x 16384 RGBA is a raster of 1 GiB with a mask of 256 MiB besides; 400 MB of
# gray from 11 bytes of IDAT data
save("png-rgba8-16384x16384-raster-and-mask.png", png(16384, 16384, 8, 6, [bytes(4)]),
     "fuzz_png")
save("png-gray8-20000x20000-tiny-idat.png", png(20000, 20000, 8, 0, [bytes(9)]), "fuzz_png")
# a 4 KB RLE8 BMP whose width gained 2^24 by one byte: 805 MB of pixels
rle = os.path.join(TMP, "rle8.bmp")
run("/usr/bin/convert", "-seed", "7", "-size", "64x48", "plasma:fractal", "-colors", "200",
    "-type", "Palette", "-compress", "RLE", "bmp3:" + rle)
with open(rle, "rb") as f:
    bmp = bytearray(f.read())
assert bmp[30] == 1 and bmp[21] == 0
bmp[21] = 1
save("bmp-rle8-width-plus-2p24.bmp", bytes(bmp), "fuzz_bmp")

shutil.rmtree(TMP)
