#!/usr/bin/env python3
"""Makes the GIF, BMP and JPEG 2000 fixtures of the image tests.

GIF files come from giflib's gifbuild (text descriptions written here); BMP files from
ImageMagick (/usr/bin/convert: OS/2 and Windows 3 headers, palette depths, RLE8) and, for the
variants ImageMagick does not write (2 bits, 16 bits, bit fields, top-down rows, RLE4, RLE
deltas), by the small writer below; JPEG 2000 files from opj_compress (libopenjp2-tools),
with boxes edited here for the cases the tool cannot make. ImageMagick reads every BMP and
GIF back in the tests as the reference decoding.

Usage: tools/make_raster_fixtures.py [output directory]   (default tests/fixtures/image)
Needs: giflib-tools, imagemagick, netpbm, libopenjp2-tools.
"""
import os
import struct
import subprocess
import sys
import tempfile

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "image")
TMP = tempfile.mkdtemp()

W, H = 10, 5
PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (255, 255, 0),
           (0, 255, 255), (255, 0, 255), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0),
           (0, 128, 128), (128, 0, 128), (192, 192, 192), (64, 64, 64)]


def index(x, y, n):
    return (x + 2 * y) % n


def rgb(x, y):
    return ((x * 25) % 256, (y * 60) % 256, ((x + y) * 17) % 256)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def run(*cmd):
    subprocess.run(cmd, check=True)


# ---- GIF -------------------------------------------------------------------------------------

KEYS = "abcdefghijklmnop"


def gif_description(colors, images, aspect=0):
    lines = ["screen width %d" % W, "screen height %d" % H, "screen colors %d" % colors,
             "screen background 0", "pixel aspect byte %d" % aspect, "screen map"]
    for i in range(colors):
        r, g, b = PALETTE[i]
        lines.append("\trgb %03d %03d %03d is %s" % (r, g, b, KEYS[i]))
    lines.append("end")
    for n, (ncol, interlaced, transparent) in enumerate(images):
        if transparent is not None:
            lines += ["graphics control", "\tdisposal mode 0", "\tuser input flag off",
                      "\tdelay 0", "\ttransparent index %d" % transparent, "end"]
        lines += ["image # %d" % (n + 1), "image left 0", "image top 0"]
        if interlaced:
            lines.append("image interlaced")
        lines.append("image bits %d by %d" % (W, H))
        for y in range(H):
            lines.append("".join(KEYS[index(x, y, ncol) if n == 0 else (ncol - 1 - index(x, y, ncol))]
                                 for x in range(W)))
    return "\n".join(lines) + "\n"


def gif(name, description):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        subprocess.run(["gifbuild"], input=description.encode(), stdout=f, check=True)


def make_gifs():
    gif("gif4-10x5.gif", gif_description(4, [(4, False, None)]))
    gif("gif8-transparent5.gif", gif_description(8, [(8, False, 5)]))
    gif("gif8-interlaced.gif", gif_description(8, [(8, True, None)]))
    gif("gif4-pixelratio49.gif", gif_description(4, [(4, False, None)], aspect=49))
    # the extension before image 1 must not mask image 2
    gif("gif8-two-images.gif", gif_description(8, [(8, False, 5), (8, False, None)]))
    # many colours: codes grow to 12 bits and the table is cleared on the way
    run("/usr/bin/convert", "-size", "120x90", "-seed", "7", "plasma:fractal", "-colors", "256",
        os.path.join(OUT, "gif256-plasma-120x90.gif"))


# ---- BMP -------------------------------------------------------------------------------------


def bmp(bpp, rows, palette=None, compression=0, masks=None, topdown=False, core=False,
        ppm=(2835, 2835)):
    """A BMP file of already encoded pixel data `rows` (bytes, in file order)."""
    table = b""
    if palette is not None:
        for r, g, b in palette:
            table += bytes([b, g, r]) if core else bytes([b, g, r, 0])
    if core:
        info = struct.pack("<IhhHH", 12, W, -H if topdown else H, 1, bpp)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, W, -H if topdown else H, 1, bpp, compression,
                           len(rows), ppm[0], ppm[1], len(palette) if palette else 0, 0)
        if masks is not None:
            info += struct.pack("<III", *masks)
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + table + rows


def pad(row):
    return row + b"\0" * ((4 - len(row) % 4) % 4)


def packed_rows(bpp, ncol, topdown=False):
    out = b""
    order = range(H) if topdown else range(H - 1, -1, -1)
    for y in order:
        bits = ""
        for x in range(W):
            bits += format(index(x, y, ncol), "0%db" % bpp)
        bits += "0" * ((8 - len(bits) % 8) % 8)
        out += pad(bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)))
    return out


def rgb_rows(bpp, encode, topdown=False):
    out = b""
    order = range(H) if topdown else range(H - 1, -1, -1)
    for y in order:
        out += pad(b"".join(encode(*rgb(x, y)) for x in range(W)))
    return out


def rle8_rows():
    """Runs, an absolute run and an in-row delta; bottom-up."""
    out = b""
    for y in range(H - 1, -1, -1):
        row = [index(x, y, 16) for x in range(W)]
        if y == 2:
            # four pixels, a delta over three (they stay index 0), then the rest absolute
            row[4:7] = [0, 0, 0]
            out += bytes([0, 4] + row[0:4]) + bytes([0, 2, 3, 0]) + bytes([0, 3] + row[7:10] + [0])
        else:
            out += bytes([2, row[0], 0, 8] + row[2:10])
        out += b"\0\0"
    return out + b"\0\1"


def rle4_rows():
    out = b""
    for y in range(H - 1, -1, -1):
        row = [index(x, y, 16) for x in range(W)]
        # a run of two alternating pixels, then an absolute run of eight (4 bytes, even)
        out += bytes([2, row[0] << 4 | row[1], 0, 8])
        out += bytes(row[i] << 4 | row[i + 1] for i in range(2, 10, 2))
        out += b"\0\0"
    return out + b"\0\1"


def make_bmps():
    pal = PALETTE
    write("bmp1-10x5.bmp", bmp(1, packed_rows(1, 2), pal[:2]))
    write("bmp2-10x5.bmp", bmp(2, packed_rows(2, 4), pal[:4]))
    # ImageMagick reads no 2-bit BMP: the picture the file holds, as the reference
    write("bmp2-10x5.ppm", b"P6\n%d %d\n255\n" % (W, H) + b"".join(
        bytes(pal[index(x, y, 4)]) for y in range(H) for x in range(W)))
    write("bmp4-10x5.bmp", bmp(4, packed_rows(4, 16), pal[:16]))
    write("bmp8-10x5.bmp", bmp(8, packed_rows(8, 16), pal[:16]))
    write("bmp8-os2-10x5.bmp", bmp(8, packed_rows(8, 16), pal + [(0, 0, 0)] * 240, core=True))
    write("bmp24-10x5.bmp", bmp(24, rgb_rows(24, lambda r, g, b: bytes([b, g, r]))))
    write("bmp24-topdown-10x5.bmp", bmp(24, rgb_rows(24, lambda r, g, b: bytes([b, g, r]), True),
                                        topdown=True))
    write("bmp16-555-10x5.bmp", bmp(16, rgb_rows(16, lambda r, g, b: struct.pack(
        "<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)))))
    write("bmp16-565-10x5.bmp", bmp(16, rgb_rows(16, lambda r, g, b: struct.pack(
        "<H", (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))), compression=3,
        masks=(0xF800, 0x07E0, 0x001F)))
    write("bmp32-10x5.bmp", bmp(32, rgb_rows(32, lambda r, g, b: bytes([b, g, r, 0]))))
    write("bmp32-fields-10x5.bmp", bmp(32, rgb_rows(32, lambda r, g, b: struct.pack(
        "<I", r << 24 | g << 16 | b << 8)), compression=3,
        masks=(0xFF000000, 0x00FF0000, 0x0000FF00)))
    write("bmp8-rle-delta-10x5.bmp", bmp(8, rle8_rows(), pal[:16], compression=1))
    write("bmp4-rle-10x5.bmp", bmp(4, rle4_rows(), pal[:16], compression=2))
    # ImageMagick's own: OS/2 (BMP2), Windows 3 (BMP3) and its RLE8, and BMP v5 (refused)
    src = os.path.join(TMP, "pic.ppm")
    with open(src, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H) + b"".join(bytes(rgb(x, y)) for y in range(H)
                                                           for x in range(W)))
    run("/usr/bin/convert", src, "bmp2:" + os.path.join(OUT, "im-bmp2-10x5.bmp"))
    run("/usr/bin/convert", src, "bmp3:" + os.path.join(OUT, "im-bmp3-10x5.bmp"))
    run("/usr/bin/convert", src, "-type", "palette", "-compress", "RLE",
        "bmp3:" + os.path.join(OUT, "im-rle8-10x5.bmp"))
    run("/usr/bin/convert", src, "bmp:" + os.path.join(OUT, "im-bmp5-10x5.bmp"))


# ---- JPEG 2000 -------------------------------------------------------------------------------


def boxes(data):
    """The boxes of a JP2 file as [type, content] pairs; jp2h holds a list of its own."""
    out, p = [], 0
    while p < len(data):
        n, t = struct.unpack(">I4s", data[p:p + 8])
        n = n or len(data) - p
        body = data[p + 8:p + n]
        out.append([t, boxes(body) if t == b"jp2h" else body])
        p += n
    return out


def unbox(items):
    out = b""
    for t, body in items:
        if isinstance(body, list):
            body = unbox(body)
        out += struct.pack(">I4s", 8 + len(body), t) + body
    return out


def edited(base, edit):
    items = boxes(base)
    edit(items)
    return unbox(items)


def jp2h(items):
    return next(b for t, b in items if t == b"jp2h")


def make_jpx():
    src = os.path.join(TMP, "pic.ppm")
    with open(src, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H) + b"".join(bytes(rgb(x, y)) for y in range(H)
                                                           for x in range(W)))
    rgba = os.path.join(TMP, "pic.pam")
    with open(rgba, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                % (W, H) + b"".join(bytes(rgb(x, y) + ((x * 25) % 256,)) for y in range(H)
                                    for x in range(W)))
    for inp, name in ((src, "jpx-rgb-10x5.jp2"), (src, "jpx-rgb-10x5.j2k"),
                      (rgba, "rgba.jp2")):
        run("opj_compress", "-i", inp, "-o", os.path.join(TMP, name), "-n", "2")
    # reference pixels, decoded by OpenJPEG
    run("opj_decompress", "-quiet", "-i", os.path.join(TMP, "jpx-rgb-10x5.jp2"), "-o",
        os.path.join(OUT, "jpx-rgb-10x5.ppm"))
    with open(os.path.join(TMP, "jpx-rgb-10x5.jp2"), "rb") as f:
        base = f.read()
    with open(os.path.join(TMP, "jpx-rgb-10x5.j2k"), "rb") as f:
        raw = f.read()
    with open(os.path.join(TMP, "rgba.jp2"), "rb") as f:
        rgba_jp2 = f.read()
    write("jpx-rgb-10x5.jp2", base)
    write("jpx-rgb-10x5.j2k", raw)
    # opj_compress writes no channel definitions: the fourth channel is declared opacity
    write("jpx-rgba-cdef-10x5.jp2", edited(rgba_jp2, lambda b: jp2h(b).append(
        [b"cdef", struct.pack(">H", 4) + b"".join(struct.pack(">HHH", *e) for e in
                                                  ((0, 0, 1), (1, 0, 2), (2, 0, 3), (3, 1, 0)))])))

    def brand(word):
        def edit(b):
            b[1][1] = word + b[1][1][4:]
        return edit

    def colr(enum):
        def edit(b):
            h = jp2h(b)
            h[1][1] = b"\1\0\0" + struct.pack(">I", enum)
        return edit

    def res(vn, vd, ve):
        def edit(b):
            jp2h(b).append([b"res ", unbox([[b"resc", struct.pack(">HHHHbb", vn, vd, vn, vd,
                                                                  ve, ve)]])])
        return edit

    def pclr(ne):
        def edit(b):
            jp2h(b).append([b"pclr", struct.pack(">HB", ne, 3) + b"\7\7\7" +
                            b"\0" * 3 * max(ne, 1)])
        return edit

    def ihdr_byte(at, value):
        def edit(b):
            h = jp2h(b)
            h[0][1] = h[0][1][:at] + bytes([value]) + h[0][1][at + 1:]
        return edit

    write("jpx-brand-jpx.jp2", edited(base, brand(b"jpx ")))
    write("jpx-brand-jpm.jp2", edited(base, brand(b"jpm ")))
    write("jpx-brand-mjp2.jp2", edited(base, brand(b"mjp2")))
    write("jpx-no-colr.jp2", edited(base, lambda b: jp2h(b).pop(1)))
    write("jpx-enumcs12.jp2", edited(base, colr(12)))
    write("jpx-enumcs19.jp2", edited(base, colr(19)))
    write("jpx-meth5.jp2", edited(base, lambda b: jp2h(b)[1].__setitem__(1, b"\5\0\0")))
    write("jpx-two-colr.jp2", edited(base, lambda b: jp2h(b).append([b"colr", b"\1\0\0\0\0\0\x10"])))
    write("jpx-pclr-ne0.jp2", edited(base, pclr(0)))
    write("jpx-pclr-ne1025.jp2", edited(base, pclr(1025)))
    write("jpx-resc-2835.jp2", edited(base, res(2835, 1, 0)))
    write("jpx-resc-28346-e-1.jp2", edited(base, res(28346, 1, -1)))
    write("jpx-resc-7-2-e4.jp2", edited(base, res(7, 2, 4)))
    write("jpx-resc-denominator-0.jp2", edited(base, res(2835, 0, 0)))
    write("jpx-bpc255.jp2", edited(base, ihdr_byte(10, 255)))
    write("jpx-depth4.jp2", edited(base, ihdr_byte(10, 3)))
    write("jpx-nc2.jp2", edited(base, ihdr_byte(9, 2)))
    # the compression type of ihdr must be 7
    write("jpx-c6.jp2", edited(base, ihdr_byte(11, 6)))
    # raw code stream with two components (Csiz at SIZ offset 38)
    write("jpx-csiz2.j2k", raw[:4 + 36] + b"\0\2" + raw[4 + 38:])
    # box lengths that would run backwards or loop: LBox 2, XLBox 8, XLBox above 4 GiB
    sig_ftyp = base[:32]
    write("bomb-jpx-lbox2.jp2", sig_ftyp + struct.pack(">I4s", 2, b"free") + b"\0" * 8)
    write("bomb-jpx-xlbox8.jp2", sig_ftyp + struct.pack(">I4sQ", 1, b"free", 8) + b"\0" * 8)
    write("jpx-xlbox-5gib.jp2", sig_ftyp + struct.pack(">I4sQ", 1, b"free", 5 << 30) + b"\0" * 8)
    # XMP in a uuid box
    xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>'
           b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
           b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
           b'<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">'
           b'<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Raster XMP title</rdf:li></rdf:Alt>'
           b'</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
    uuid = bytes.fromhex("BE7ACFCB97A942E89C71999491E3AFAC")
    write("jpx-xmp-10x5.jp2", edited(base, lambda b: b.insert(3, [b"uuid", uuid + xmp])))
    # a uuid box claiming more than the file holds
    write("bomb-jpx-uuid-long.jp2", base + struct.pack(">I4s", 0x7FFFFFF0, b"uuid") + b"\0" * 16)


# ---- JBIG2 -----------------------------------------------------------------------------------

JB2_ID = b"\x97JB2\r\n\x1a\n"


def segment(number, stype, page, data, refs=(), page4=False, length=None):
    """Header and data of one segment; refs in the short form (at most 4)."""
    width = 1 if number <= 256 else 2 if number <= 65536 else 4
    head = struct.pack(">IB", number, stype | (0x40 if page4 else 0)) + bytes([len(refs) << 5])
    for r in refs:
        head += r.to_bytes(width, "big")
    head += struct.pack(">I", page) if page4 else bytes([page])
    head += struct.pack(">I", len(data) if length is None else length)
    return head, data


def page_info(w, h, striping=0):
    return struct.pack(">IIIIBH", w, h, 0, 0, 0, striping)


def mmr_region(g4, w, h):
    return struct.pack(">IIIIB", w, h, 0, 0, 0) + b"\1" + g4


def jbig2_file(segments, pages=1, sequential=True):
    flags = (1 if sequential else 0) | (0 if pages else 2)
    out = JB2_ID + bytes([flags]) + (struct.pack(">I", pages) if pages else b"")
    if sequential:
        return out + b"".join(h + d for h, d in segments)
    return out + b"".join(h for h, d in segments) + b"".join(d for h, d in segments)


def make_jbig2():
    # the data of an MMR generic region are a Group 4 strip: that of the CCITT fixtures
    with open(os.path.join(OUT, "checker-64x32.g4"), "rb") as f:
        g4 = f.read()
    region = mmr_region(g4, 64, 32)
    one = [segment(1, 48, 1, page_info(64, 32)), segment(2, 38, 1, region),
           segment(3, 49, 1, b""), segment(4, 51, 0, b"")]
    write("jbig2-seq-64x32.jb2", jbig2_file(one))
    write("jbig2-ra-64x32.jb2", jbig2_file(one, sequential=False))
    # a sequential file may end without an end-of-file segment
    write("jbig2-seq-no-eof.jb2", jbig2_file(one[:3]))
    # a page association of four bytes, and a page information segment with 4 bytes more
    # than it reads
    write("jbig2-page4-64x32.jb2", jbig2_file(
        [segment(1, 48, 1, page_info(64, 32) + b"\0" * 4, page4=True),
         segment(2, 38, 1, region, page4=True), segment(3, 49, 1, b"")]))
    # a striped page: the height comes from the end row of its last stripe
    write("jbig2-striped-64x32.jb2", jbig2_file(
        [segment(1, 48, 1, page_info(64, 0xFFFFFFFF, 0x8000 | 32)), segment(2, 38, 1, region),
         segment(3, 50, 1, struct.pack(">I", 31)), segment(4, 49, 1, b"")]))
    # an immediate generic region of unknown length: MMR data end with 00 00 and a row count
    write("jbig2-unknown-length-64x32.jb2", jbig2_file(
        [segment(1, 48, 1, page_info(64, 32)),
         segment(2, 38, 1, region + b"\0\0" + struct.pack(">I", 32), length=0xFFFFFFFF),
         segment(3, 49, 1, b"")]))
    # segment number 0 after others
    write("jbig2-number0-late.jb2", jbig2_file(
        [segment(1, 48, 1, page_info(64, 32)), segment(0, 62, 1, b"\0" * 4),
         segment(2, 38, 1, region), segment(3, 49, 1, b"")]))
    # globals: a symbol dictionary both pages refer to, a table nobody refers to; the page
    # regions have dummy data (the structure is what the tests read)
    symbols = segment(1, 0, 0, b"\xAA" * 12)
    tables = segment(2, 53, 0, b"\xBB" * 6)
    two = [symbols, tables,
           segment(3, 48, 1, page_info(64, 32)), segment(4, 6, 1, b"\xCC" * 20, refs=(1,)),
           segment(5, 49, 1, b""),
           segment(6, 48, 2, page_info(32, 16)), segment(7, 6, 2, b"\xDD" * 20, refs=(1,)),
           segment(8, 49, 2, b""), segment(9, 51, 0, b"")]
    write("jbig2-globals-2pages.jb2", jbig2_file(two, pages=2))
    write("jbig2-globals-2pages-ra.jb2", jbig2_file(two, pages=2, sequential=False))
    # global segment 0 after segment 1, both referred to: a lookup that bisects the numbers
    # would miss 0
    write("jbig2-global0-late.jb2", jbig2_file(
        [symbols, segment(2, 48, 1, page_info(64, 32)), segment(0, 0, 0, b"\xEE" * 8),
         segment(3, 6, 1, b"\xCC" * 20, refs=(0, 1)), segment(4, 49, 1, b"")]))
    # refers to a segment that does not exist
    write("jbig2-missing-ref.jb2", jbig2_file(
        [segment(3, 48, 1, page_info(64, 32)), segment(4, 6, 1, b"\xCC" * 20, refs=(2,))]))
    # the file header says one page, yet there are segments of page 2
    write("jbig2-page2-of-1.jb2", jbig2_file(
        [segment(1, 48, 1, page_info(64, 32)), segment(2, 48, 2, page_info(64, 32))], pages=1))
    write("jbig2-amendment2.jb2", JB2_ID + b"\x05\0\0\0\1")
    # a long referred-to count of 2^29 - 1 in a file of 40 bytes
    write("bomb-jbig2-long-count.jb2", JB2_ID + b"\x01\0\0\0\1" +
          struct.pack(">IB", 1000, 6) + b"\xFF\xFF\xFF\xFF" + b"\0" * 16)


def make_bombs():
    """Small files whose headers claim what they do not hold."""
    # 65535 x 65535 pixels whose data are one clear code
    write("bomb-gif-65535x65535.gif", b"GIF89a\x01\x00\x01\x00\x00\x00\x00"
          b"\x2C\0\0\0\0\xFF\xFF\xFF\xFF\x00\x02\x01\x04\x00;")
    # 32767 x 32767 pixels (just below the raster bound) from 29 bytes
    write("bomb-gif-32767x32767.gif", b"GIF89a\x01\x00\x01\x00\x00\x00\x00"
          b"\x2C\0\0\0\0\xFF\x7F\xFF\x7F\x00\x02\x01\x04\x00;")
    # the first code after the clear code is 7, no literal of a 4-colour table
    with open(os.path.join(OUT, "gif4-10x5.gif"), "rb") as f:
        head = f.read()[:25]
    write("gif-lzw-first-code-7.gif", head + b"\x2C\0\0\0\0\x0A\0\x05\0\x00\x02\x01\x3C\x00;")
    with open(os.path.join(OUT, "bmp24-10x5.bmp"), "rb") as f:
        bmp24 = f.read()
    # 100000 rows of 32 bytes claimed by 60 bytes
    write("bomb-bmp-100000-rows.bmp", bmp24[:22] + struct.pack("<i", 100000) + bmp24[26:54] +
          b"\xFF" * 6)
    # 30000 x 30000 RLE8 pixels (900 MB) claimed by 40 bytes of escapes
    with open(os.path.join(OUT, "bmp8-rle-delta-10x5.bmp"), "rb") as f:
        rle = f.read()
    off = struct.unpack("<I", rle[10:14])[0]
    data = b"\0\2\0\xFF" * 9 + b"\0\1"
    write("bomb-bmp-rle-30000x30000.bmp", rle[:2] + struct.pack("<I", off + len(data)) +
          rle[6:18] + struct.pack("<ii", 30000, 30000) + rle[26:34] + struct.pack("<I", len(data)) +
          rle[38:off] + data)
    # one row of 4 GiB
    write("bomb-bmp-row-4gib.bmp", bmp24[:18] + struct.pack("<i", 0x40000000) + bmp24[22:])


CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")


def make_corpus():
    """Seeds of the fuzz targets: the first byte chooses the load options."""
    seeds = {"fuzz_gif": [n for n in os.listdir(OUT) if n.endswith(".gif")],
             "fuzz_bmp": [n for n in os.listdir(OUT) if n.endswith(".bmp")],
             "fuzz_jpx": [n for n in os.listdir(OUT) if n.endswith((".jp2", ".j2k"))],
             "fuzz_jbig2": [n for n in os.listdir(OUT) if n.endswith(".jb2")]}
    for target, names in seeds.items():
        d = os.path.join(CORPUS, target)
        os.makedirs(d, exist_ok=True)
        for n in sorted(names):
            with open(os.path.join(OUT, n), "rb") as f:
                data = f.read()
            modes = [0, 1] if not n.startswith("bomb") else [0]
            for m in modes:
                with open(os.path.join(d, "%s-m%d" % (os.path.splitext(n)[0], m)), "wb") as f:
                    f.write(bytes([m]) + data)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_gifs()
    make_bmps()
    make_jpx()
    make_jbig2()
    make_bombs()
    make_corpus()
