#!/usr/bin/python3
"""Makes the TIFF fixtures of tests/image: pictures drawn by ImageMagick and netpbm, written
in each compression and layout by libtiff's tiffcp and fax2tiff, tags changed with tiffset;
files no tool writes (modified Huffman, old-style LZW, PackBits no-op bytes, extra channels
with Photoshop names, size bombs) are cut with the standard library. Each file shows one
property.

    /usr/bin/python3 tools/make_tiff_fixtures.py tests/fixtures/image/tiff
"""
import os
import struct
import subprocess
import sys

out = sys.argv[1]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def p(name):
    return os.path.join(out, name)


def tiffcp(src, dst, *opts):
    run("tiffcp", *opts, p(src), p(dst))


def convert(*args):
    """ImageMagick; every argument naming a .tif file names a fixture."""
    run("/usr/bin/convert", *[p(a) if a.endswith(".tif") else a for a in args])


# ---- a small TIFF writer for what no tool writes -------------------------------------------

def write_tiff(name, width, height, bps, spp, photometric, compression, strips, rps,
               extra=None, order="<", counts=None):
    """Strips given as bytes; extra tags as {tag: (type, [values] or bytes)}."""
    tags = {
        256: (4, [width]), 257: (4, [height]), 258: (3, [bps] * spp), 259: (3, [compression]),
        262: (3, [photometric]), 277: (3, [spp]), 278: (4, [rps]), 284: (3, [1]),
    }
    tags.update(extra or {})
    data = bytearray(b"II*\0" if order == "<" else b"MM\0*")
    data += struct.pack(order + "I", 0)
    offsets = []
    for s in strips:
        offsets.append(len(data))
        data += s
        if len(data) % 2:
            data += b"\0"
    tags[273] = (4, offsets)
    tags[279] = (4, counts or [len(s) for s in strips])
    blobs = {}
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1}
    fmt = {1: "B", 2: "B", 3: "H", 4: "I", 7: "B"}
    for tag, (typ, vals) in sorted(tags.items()):
        if isinstance(vals, (bytes, bytearray)):
            raw = bytes(vals)
        elif typ == 5:
            raw = b"".join(struct.pack(order + "II", n, d) for n, d in vals)
        else:
            raw = b"".join(struct.pack(order + fmt[typ], v) for v in vals)
        if len(raw) > 4:
            blobs[tag] = len(data)
            data += raw
            if len(data) % 2:
                data += b"\0"
    ifd = len(data)
    data[4:8] = struct.pack(order + "I", ifd)
    data += struct.pack(order + "H", len(tags))
    for tag, (typ, vals) in sorted(tags.items()):
        if isinstance(vals, (bytes, bytearray)):
            raw, count = bytes(vals), len(vals)
        elif typ == 5:
            raw, count = b"".join(struct.pack(order + "II", n, d) for n, d in vals), len(vals)
        else:
            raw, count = b"".join(struct.pack(order + fmt[typ], v) for v in vals), len(vals)
        field = struct.pack(order + "I", blobs[tag]) if len(raw) > 4 else raw.ljust(4, b"\0")
        data += struct.pack(order + "HHI", tag, typ, count) + field
    data += struct.pack(order + "I", 0)
    with open(p(name), "wb") as f:
        f.write(data)


def old_lzw(raw):
    """Old-style LZW: codes least significant bit first, here one literal code a byte."""
    codes = [256] + list(raw) + [257]
    acc, n, outb = 0, 0, bytearray()
    for c in codes:
        acc |= c << n
        n += 9
        while n >= 8:
            outb.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        outb.append(acc & 0xFF)
    return bytes(outb)


def modified_huffman_checker(w, h):
    """Rows of 8-pixel squares, each row's codes padded to a byte (compression 2)."""
    white = {0: "00110101", 8: "10011"}
    black = {0: "0000110111", 8: "000101"}
    rows = bytearray()
    for y in range(h):
        bits = ""
        first_black = (y // 8) % 2 == 0
        runs = [0] if first_black else []
        runs += [8] * (w // 8)
        colour_white = True
        for r in runs:
            bits += (white if colour_white else black)[r]
            colour_white = not colour_white
        bits += "0" * (-len(bits) % 8)
        rows += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return bytes(rows)


def photoshop_names(names, kinds):
    """Photoshop resources: 1006 channel names, 1007 display information."""
    def res(rid, payload):
        b = b"8BIM" + struct.pack(">H", rid) + b"\0\0" + struct.pack(">I", len(payload)) + payload
        return b + (b"\0" if len(payload) % 2 else b"")
    pascal = b"".join(bytes([len(n)]) + n.encode() for n in names)
    info = b"".join(struct.pack(">hHHHHhBB", 0, 0, 0, 0, 0, 100, k, 0) for k in kinds)
    return res(1006, pascal) + res(1007, info)


# ---- pictures ----------------------------------------------------------------------------

# 16 x 8 colour picture, asymmetric so that flips show
convert("-size", "16x8", "gradient:red-blue", "(", "-size", "16x8", "gradient:yellow-black",
        "-rotate", "90", "-resize", "16x8!", ")", "-compose", "multiply", "-composite",
        "-depth", "8", "-type", "TrueColor", "-compress", "none", "-define", "tiff:rows-per-strip=8",
        "rgb8.tif")
for comp, name in [("lzw:2", "rgb8-lzw-predictor2.tif"), ("zip:2", "rgb8-deflate-predictor2.tif"),
                   ("packbits", "rgb8-packbits.tif"), ("lzw", "rgb8-lzw.tif")]:
    tiffcp("rgb8.tif", name, "-c", comp)
tiffcp("rgb8.tif", "rgb8-separate.tif", "-p", "separate")
# JPEG strips hold multiples of 16 rows
convert("rgb8.tif", "-resize", "16x32!", "-compress", "none", "rgb8-16x32.tif")
tiffcp("rgb8-16x32.tif", "rgb8-jpeg.tif", "-c", "jpeg", "-r", "32")
tiffcp("rgb8-16x32.tif", "rgb8-jpeg-2strips.tif", "-c", "jpeg", "-r", "16")
tiffcp("rgb8-16x32.tif", "rgb8-jpeg-separate.tif", "-c", "jpeg:r", "-p", "separate")
os.remove(p("rgb8-16x32.tif"))
tiffcp("rgb8.tif", "rgb8-photometric-logl.tif")
run("tiffset", "-s", "262", "32844", p("rgb8-photometric-logl.tif"))
tiffcp("rgb8.tif", "rgb8-compression-jpeg2000.tif")
run("tiffset", "-s", "259", "34712", p("rgb8-compression-jpeg2000.tif"))
# 16 x 30: 30 strips of one row and 10 of three
convert("-size", "16x30", "gradient:lime-navy", "-depth", "8", "-type", "TrueColor",
        "-compress", "none", "rgb8-16x30.tif")
tiffcp("rgb8-16x30.tif", "rgb8-lzw-30strips.tif", "-c", "lzw", "-r", "1")
tiffcp("rgb8-16x30.tif", "rgb8-lzw-10strips.tif", "-c", "lzw", "-r", "3")
tiffcp("rgb8-16x30.tif", "rgb8-lzw-2strips.tif", "-c", "lzw", "-r", "15")
convert("rgb8-16x30.tif", "-colorspace", "CMYK", "-compress", "lzw", "-define", "tiff:rows-per-strip=1",
        "cmyk8-lzw-30strips.tif")
convert("rgb8-16x30.tif", "-colors", "100", "-type", "Palette", "-compress", "lzw",
        "-define", "tiff:rows-per-strip=1", "palette8-lzw-30strips.tif")
os.remove(p("rgb8-16x30.tif"))
# 477 rows of noise in strips of 352: the last strip is 125 rows, a share of a full strip no
# number of six decimals gives exactly
convert("-seed", "7", "-size", "16x477", "xc:", "+noise", "Random", "-colorspace", "Gray",
        "-depth", "8", "-compress", "lzw", "-define", "tiff:rows-per-strip=352",
        "gray8-lzw-477rows-2strips.tif")
# tiles: 40 x 24 in tiles of 16 x 16, partial tiles at the right and bottom
convert("-size", "40x24", "gradient:orange-purple", "-depth", "8", "-type", "TrueColor",
        "-compress", "none", "rgb8-40x24.tif")
tiffcp("rgb8-40x24.tif", "rgb8-tiled.tif", "-t", "-w", "16", "-l", "16")
os.remove(p("rgb8-40x24.tif"))
# 16-bit
convert("rgb8.tif", "-depth", "16", "-endian", "LSB", "-compress", "none", "rgb16-le.tif")
convert("rgb8.tif", "-depth", "16", "-endian", "MSB", "-compress", "none", "rgb16-be.tif")
tiffcp("rgb16-le.tif", "rgb16-le-lzw.tif", "-c", "lzw")
# gray, bilevel
convert("-size", "16x8", "gradient:white-black", "-depth", "8", "-compress", "none",
        "-define", "tiff:photometric=min-is-black", "gray8.tif")
# the same samples read as white is zero
tiffcp("gray8.tif", "gray8-miniswhite.tif")
run("tiffset", "-s", "262", "0", p("gray8-miniswhite.tif"))
convert("-size", "16x8", "gradient:white-black", "-depth", "4", "-compress", "none", "gray4.tif")
convert("-size", "16x8", "gradient:white-black", "-depth", "16", "-endian", "LSB", "-compress", "lzw",
        "gray16-le-lzw.tif")
# 64 x 32 checkerboard of 8-pixel squares
pbm = b"P4\n64 32\n" + b"".join(bytes([0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0] if (y // 8) % 2 == 0 else
                                       [0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF]) for y in range(32))
with open(p("gray1.pbm"), "wb") as f:
    f.write(pbm)
run("sh", "-c", "pnmtotiff -none " + p("gray1.pbm") + " > " + p("gray1.tif"))
os.remove(p("gray1.pbm"))
tiffcp("gray1.tif", "gray1-g4.tif", "-c", "g4")
tiffcp("gray1.tif", "gray1-g3.tif", "-c", "g3:1d")
tiffcp("gray1.tif", "gray1-g3-2d.tif", "-c", "g3:2d")
tiffcp("gray1.tif", "gray1-g4-fillorder2.tif", "-c", "g4", "-f", "lsb2msb")
tiffcp("gray1.tif", "gray1-g4-miniswhite.tif", "-c", "g4")
run("tiffset", "-s", "262", "0", p("gray1-g4-miniswhite.tif"))
tiffcp("gray1.tif", "gray1-g4-30strips.tif", "-c", "g4", "-r", "1")
write_tiff("gray1-modified-huffman.tif", 64, 32, 1, 1, 0, 2, [modified_huffman_checker(64, 32)], 32)
# CMYK, Lab, palette, alpha
convert("rgb8.tif", "-colorspace", "CMYK", "-compress", "none", "cmyk8.tif")
tiffcp("cmyk8.tif", "cmyk8-inkset2.tif")
run("tiffset", "-s", "332", "2", p("cmyk8-inkset2.tif"))
convert("rgb8.tif", "-colorspace", "Lab", "-compress", "none", "lab8.tif")
tiffcp("lab8.tif", "lab8-lzw.tif", "-c", "lzw")
convert("rgb8.tif", "-colors", "4", "-type", "Palette", "-compress", "none", "palette2.tif")
convert("rgb8.tif", "-colors", "100", "-type", "Palette", "-compress", "none", "palette8.tif")
convert("rgb8.tif", "(", "-size", "16x8", "gradient:white-black", ")", "-alpha", "off",
        "-compose", "copy_opacity", "-composite", "-define", "tiff:alpha=unassociated",
        "-compress", "none", "rgba8.tif")
tiffcp("rgba8.tif", "rgba8-separate.tif", "-p", "separate")
convert("gray8.tif", "(", "-size", "16x8", "gradient:black-white", ")", "-alpha", "off",
        "-compose", "copy_opacity", "-composite", "-define", "tiff:alpha=unassociated",
        "-compress", "none", "graya8.tif")
tiffcp("rgba8.tif", "rgba8-tiled.tif", "-t", "-w", "16", "-l", "16")
tiffcp("rgba8.tif", "rgba8-tiled-separate.tif", "-t", "-w", "16", "-l", "16", "-p", "separate")
convert("-size", "16x8", "gradient:white-black", "(", "-size", "16x8", "gradient:black-white", "-rotate", "180", ")",
        "-alpha", "off", "-compose", "copy_opacity", "-composite", "-depth", "16",
        "-define", "tiff:alpha=unassociated", "-compress", "lzw", "graya16.tif")
# two pages
run("tiffcp", p("rgb8.tif"), p("gray8.tif"), p("two-pages.tif"))

# ---- files no tool writes --------------------------------------------------------------------
pixels = bytes(range(0, 256, 2))[:16 * 8]  # 16 x 8 gray ramp
write_tiff("gray8-old-style-lzw.tif", 16, 8, 8, 1, 1, 5, [old_lzw(pixels)], 8)
packbits = bytearray()
for r in range(8):
    row = pixels[16 * r:16 * r + 16]
    packbits += b"\x80" + bytes([15]) + row  # a no-op header, then a literal run
write_tiff("gray8-packbits-noop.tif", 16, 8, 8, 1, 1, 32773, [bytes(packbits)], 8)
# 2 x 1 RGB with three extra channels named A1, A2 (kind 2: spot colour) and A3
rgbx = bytes([10, 20, 30, 255, 7, 9, 40, 50, 60, 0, 8, 11])
write_tiff("rgb8-three-channels.tif", 2, 1, 8, 6, 2, 1, [bytes([10, 20, 30, 255, 7, 9, 40, 50, 60, 0, 8, 11])], 1,
           {338: (3, [2, 0, 0]), 34377: (7, photoshop_names(["A1", "A2", "A3"], [0, 2, 0]))})
write_tiff("rgba8-2x1.tif", 2, 1, 8, 4, 2, 1, [bytes([10, 20, 30, 255, 40, 50, 60, 0])], 1,
           {338: (3, [2])})
write_tiff("gray8-bits3.tif", 16, 8, 3, 1, 1, 1, [bytes(48)], 8)
write_tiff("gray16-70000x70000.tif", 70000, 70000, 16, 1, 1, 5, [b"\x80\x00"], 70000)
write_tiff("gray1-g4-20000x20200-2strips.tif", 20000, 20200, 1, 1, 0, 4, [b"\x00\x10\x01", b"\x00\x10\x01"], 10100)
# the byte count claims far more than the file holds
write_tiff("gray8-stripbytecount-past-end.tif", 16, 8, 8, 1, 1, 32773, [bytes([127]) + bytes(128)], 8,
           counts=[1000000])

# ---- tags that change how the picture is read ---------------------------------------------------
tiffcp("rgb8.tif", "rgb8-orientation3.tif")
run("tiffset", "-s", "274", "3", p("rgb8-orientation3.tif"))
tiffcp("rgb16-be.tif", "rgb16-be-orientation3.tif")
run("tiffset", "-s", "274", "3", p("rgb16-be-orientation3.tif"))
tiffcp("gray16-le-lzw.tif", "gray16-miniswhite-lzw.tif")
run("tiffset", "-s", "262", "0", p("gray16-miniswhite-lzw.tif"))
# one CIELab pixel (50, -1, 1)
write_tiff("lab8-1x1.tif", 1, 1, 8, 3, 8, 1, [bytes([0x32, 0xFF, 0x01])], 1)
convert("rgb8.tif", "-profile", "/usr/share/color/icc/sRGB.icc", "-compress", "none", "rgb8-icc.tif")
tiffcp("rgb8.tif", "rgb8-100dpcm.tif")
for tag, value in (("282", "100"), ("283", "100"), ("296", "3")):
    run("tiffset", "-s", tag, value, p("rgb8-100dpcm.tif"))
tiffcp("rgb8-100dpcm.tif", "rgb8-ratio-only.tif")
run("tiffset", "-s", "296", "1", p("rgb8-ratio-only.tif"))
xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
       b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""'
       b' xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">'
       b'Strips</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
write_tiff("gray8-xmp.tif", 16, 8, 8, 1, 1, 1, [pixels], 8, {700: (1, xmp)})
write_tiff("gray8-rowsperstrip0.tif", 16, 8, 8, 1, 1, 1, [pixels], 0)


# Photoshop resources: 150 dpi, a saved path "diamond" through the middles of the four edges,
# designated as the clipping path
def fixed(v):
    return struct.pack(">i", int(round(v * (1 << 24))))


def resource(rid, name, data):
    n = name.encode()
    field = bytes([len(n)]) + n + (b"\0" if len(n) % 2 == 0 else b"")
    return b"8BIM" + struct.pack(">h", rid) + field + struct.pack(">I", len(data)) + data + \
        (b"\0" if len(data) % 2 else b"")


knots = [(0.0, 0.5), (0.5, 1.0), (1.0, 0.5), (0.5, 0.0)]
path = struct.pack(">hh", 6, 0) + b"\0" * 22
path += struct.pack(">hh", 0, len(knots)) + b"\0" * 22
for v, h in knots:
    path += struct.pack(">h", 1) + (fixed(v) + fixed(h)) * 3
res = resource(1005, "", struct.pack(">HHHHHHHH", 150, 0, 1, 1, 150, 0, 1, 1))
res += resource(2000, "diamond", path) + resource(2999, "", b"\x07diamond")
write_tiff("gray8-photoshop-path.tif", 16, 8, 8, 1, 1, 1, [pixels], 8, {34377: (7, res)})
# JPEG tables that do not start with a start-of-image marker
with open(p("rgb8-jpeg.tif"), "rb") as f:
    data = bytearray(f.read())
at = data.find(b"\xff\xd8\xff\xdb")
data[at:at + 2] = b"\0\0"
with open(p("rgb8-jpeg-tables-without-soi.tif"), "wb") as f:
    f.write(data)
# Exif ColorSpace 1 (sRGB), on a colour and on a gray picture
for src, dst in (("rgb8.tif", "rgb8-exif-srgb.tif"), ("gray8.tif", "gray8-exif-srgb.tif")):
    tiffcp(src, dst)
    run("exiftool", "-q", "-overwrite_original", "-ExifIFD:ColorSpace#=1", p(dst))
# CIELab in 2-bit samples (the fuzzer's endless sign change)
write_tiff("lab2.tif", 4, 2, 2, 3, 8, 1, [bytes(6)], 2)
# four-colour JPEG data in one strip (the JPEG loader transcodes them)
tiffcp("cmyk8.tif", "cmyk8-jpeg.tif", "-c", "jpeg")
# a 2-bit palette in tiles
tiffcp("palette2.tif", "palette2-tiled.tif", "-t", "-w", "16", "-l", "16")
# Group 3 with fill bits before each EOL (T4Options bit 2)
tiffcp("gray1.tif", "gray1-g3-fillbits.tif", "-c", "g3:1d:fill")
# old-style JPEG: a whole JPEG file as the strip, named by JPEGInterchangeFormat
with open(os.path.join(os.path.dirname(os.path.abspath(out)), "rgb-32x16.jpg"), "rb") as f:
    jfif = f.read()
write_tiff("rgb8-old-style-jpeg.tif", 32, 16, 8, 3, 6, 6, [jfif], 16,
           {513: (4, [8]), 514: (4, [len(jfif)]), 530: (3, [1, 1])})
