#!/usr/bin/python3
"""Makes the JPEG fixtures of tests/image from Debian tools (ImageMagick, cjpeg from
libjpeg-turbo-progs, exiftool) and the free Adobe-RGB-compatible profile of icc-profiles-free.
Each file shows one property; exact edge cases are cut with the standard library.

    /usr/bin/python3 tools/make_jpeg_fixtures.py tests/fixtures/image
"""
import os
import struct
import subprocess
import sys

out = sys.argv[1]
tmp = os.path.join(out, "tmp.ppm")


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


# 32 x 16 colour bars, 72 dpi in JFIF, chroma not subsampled (decoders then agree)
run("/usr/bin/convert", "-size", "32x16", "xc:red", "xc:lime", "xc:blue", "+append",
    "-resize", "32x16!", "ppm:" + tmp)
run("cjpeg", "-quality", "90", "-sample", "1x1,1x1,1x1", "-outfile", os.path.join(out, "rgb-32x16.jpg"), tmp)
# 16 x 16 gray ramp, progressive
run("/usr/bin/convert", "-size", "16x16", "gradient:white-black", "-depth", "8", "pgm:" + tmp)
run("cjpeg", "-grayscale", "-progressive", "-outfile", os.path.join(out, "gray-progressive-16x16.jpg"), tmp)
# a progressive file whose first scan holds one component of three
scans = os.path.join(out, "scans.txt")
with open(scans, "w") as f:
    f.write("0: 0 0 0 0;\n1: 0 0 0 0;\n2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n")
run("/usr/bin/convert", "-size", "32x16", "gradient:red-blue", "ppm:" + tmp)
run("cjpeg", "-scans", scans, "-outfile", os.path.join(out, "progressive-noninterleaved-32x16.jpg"), tmp)
os.remove(scans)
# CMYK from ImageMagick: inverted samples under an Adobe segment
run("/usr/bin/convert", "-size", "16x16", "xc:cyan", "-colorspace", "CMYK",
    os.path.join(out, "cmyk-adobe-16x16.jpg"))

rgb = bytearray(open(os.path.join(out, "rgb-32x16.jpg"), "rb").read())
assert rgb[:2] == b"\xff\xd8" and rgb[6:10] == b"JFIF"
# 72 dots per inch in the JFIF segment
rgb[13:18] = b"\x01" + struct.pack(">HH", 72, 72)
rgb = bytes(rgb)
write("rgb-32x16.jpg", rgb)
# the JFIF segment is the first after SOI
jfif_len = struct.unpack(">H", rgb[4:6])[0]
body = rgb[4 + jfif_len:]

# Exif orientation 6 and 150 dpi, without a JFIF segment, no colour-space tag
tiff = bytearray(b"MM\0*" + struct.pack(">I", 8))
entries = [(0x0112, 3, 1, struct.pack(">HH", 6, 0)),
           (0x011A, 5, 1, None), (0x011B, 5, 1, None), (0x0128, 3, 1, struct.pack(">HH", 2, 0))]
rat_at = 8 + 2 + 12 * len(entries) + 4
ifd = struct.pack(">H", len(entries))
rats = b""
for tag, typ, cnt, val in entries:
    if val is None:
        val = struct.pack(">I", rat_at + len(rats))
        rats += struct.pack(">II", 150, 1)
    ifd += struct.pack(">HHI", tag, typ, cnt) + val
tiff += ifd + b"\0\0\0\0" + rats
write("exif-orient6-150dpi.jpg", b"\xff\xd8" + segment(0xE1, b"Exif\0\0" + bytes(tiff)) + body)
# the same with a JFIF segment of 300 dpi, which wins
write("jfif300-exif150.jpg", rgb[:2] + segment(0xE0, b"JFIF\0\x01\x01\x01" + struct.pack(">HH", 300, 300) + b"\0\0")
      + segment(0xE1, b"Exif\0\0" + bytes(tiff)) + body)

# Photoshop resources: 150 dpi (the file has no JFIF), a saved path "diamond" through the
# middles of the four edges, designated as the clipping path
def fixed(v):
    return struct.pack(">i", int(round(v * (1 << 24))))


def resource(rid, name, data):
    n = name if isinstance(name, bytes) else name.encode()
    field = bytes([len(n)]) + n + (b"\0" if len(n) % 2 == 0 else b"")
    return b"8BIM" + struct.pack(">h", rid) + field + struct.pack(">I", len(data)) + data + \
        (b"\0" if len(data) % 2 else b"")


knots = [(0.0, 0.5), (0.5, 1.0), (1.0, 0.5), (0.5, 0.0)]  # (vertical, horizontal)
path = struct.pack(">hh", 6, 0) + b"\0" * 22  # fill rule record
path += struct.pack(">hh", 0, len(knots)) + b"\0" * 22
for v, h in knots:
    path += struct.pack(">h", 1) + (fixed(v) + fixed(h)) * 3
res = resource(1005, "", struct.pack(">HHHHHHHH", 150, 0, 1, 1, 150, 0, 1, 1))
res += resource(2000, "diamond", path) + resource(2999, "", b"\x07diamond")
write("photoshop-path-32x16.jpg", b"\xff\xd8" + segment(0xED, b"Photoshop 3.0\0" + res) + body)

# a square path over the middle half, named "café" in Mac Roman (0x8E), as Photoshop stores
# names; not designated, so only a wanted name selects it
square = struct.pack(">hh", 6, 0) + b"\0" * 22
square += struct.pack(">hh", 0, 4) + b"\0" * 22
for v, h in [(0.25, 0.25), (0.25, 0.75), (0.75, 0.75), (0.75, 0.25)]:
    square += struct.pack(">h", 1) + (fixed(v) + fixed(h)) * 3
res = resource(2000, b"caf\x8e", square)
write("photoshop-macroman-32x16.jpg", b"\xff\xd8" + segment(0xED, b"Photoshop 3.0\0" + res) + body)

# an ICC profile in three APP2 chunks, the last one shorter, plus a comment and an APP5
icc = open("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "rb").read()
cuts = [icc[0:200], icc[200:400], icc[400:]]
chunks = b"".join(segment(0xE2, b"ICC_PROFILE\0" + bytes([i + 1, 3]) + c) for i, c in enumerate(cuts))
write("icc-3chunks-32x16.jpg", rgb[:4 + jfif_len] + chunks + segment(0xFE, b"a comment") +
      segment(0xE5, b"APP5 data") + body)
# junk before SOI: accepted within 768 bytes, not beyond
write("junk100-32x16.jpg", b"\x01" * 100 + rgb)
write("junk800-32x16.jpg", b"\x01" * 800 + rgb)


def patch_sof(data, marker=None, precision=None):
    d = bytearray(data)
    i = 2
    while True:
        m = d[i + 1]
        n = struct.unpack(">H", d[i + 2:i + 4])[0]
        if m in (0xC0, 0xC1, 0xC2):
            if marker is not None:
                d[i + 1] = marker
            if precision is not None:
                d[i + 4] = precision
            return bytes(d)
        i += 2 + n


write("sof3-32x16.jpg", patch_sof(rgb, marker=0xC3))
write("precision12-32x16.jpg", patch_sof(rgb, precision=12))
# a segment whose length field is 1: shorter than the field itself
write("seglen1.jpg", rgb[:2] + b"\xff\xe3\x00\x01" + rgb[2:])
# a frame header claiming three components in six bytes
write("sof-short.jpg", rgb[:2] + b"\xff\xc0\x00\x08\x08\x00\x10\x00\x20\x03" + rgb[2:])
# an XMP packet in APP1, written by exiftool
run("exiftool", "-q", "-o", os.path.join(out, "xmp-title-32x16.jpg"), "-XMP-dc:Title=Colour bars",
    os.path.join(out, "rgb-32x16.jpg"))
os.remove(tmp)
