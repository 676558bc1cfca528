#!/usr/bin/env python3
"""Source PDFs for the reader's tests and its fuzz corpus.

usage: make_reader_fixtures.py OUTDIR

Writes small PDFs of every kind the reader opens into OUTDIR: files written here byte by byte
(every decoding filter and predictor, strings and names in every notation, junk before the
header, incremental updates with /Prev chains of classic tables and of cross-reference
streams, a hybrid file), their qpdf variants (object streams, QDF, linearized, every
encryption revision) and mutool variants; damage_pdf.py then damages some of them. Needs
python3, qpdf and mutool (Debian packages qpdf and mupdf-tools)."""
import base64
import os
import re
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---- encoders ----------------------------------------------------------------------------------

def lzw_encode(data, early=1):
    """LZW with 9- to 12-bit codes, a clear code first and EOD last. The decoder adds its
    table entry one code later than the encoder, so the encoder widens one entry later."""
    codes = []
    table = {bytes([i]): i for i in range(256)}
    nxt, width = 258, 9
    codes.append((256, width))
    w = b""
    for c in data:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        codes.append((table[w], width))
        if nxt < 4000:
            table[wc] = nxt
            nxt += 1
            if nxt == (1 << width) - early + 1 and width < 12:
                width += 1
        else:
            codes.append((256, width))
            table = {bytes([i]): i for i in range(256)}
            nxt, width = 258, 9
        w = bytes([c])
    if w:
        codes.append((table[w], width))
        if nxt == (1 << width) - early and width < 12:
            width += 1
    codes.append((257, width))
    acc, n, out = 0, 0, bytearray()
    for code, wd in codes:
        acc = (acc << wd) | code
        n += wd
        while n >= 8:
            out.append((acc >> (n - 8)) & 255)
            n -= 8
    if n:
        out.append((acc << (8 - n)) & 255)
    return bytes(out)


def rl_encode(data):
    out, i = bytearray(), 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 2:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        j = i
        while j < len(data) and j - i < 128 and not (j + 1 < len(data) and data[j] == data[j + 1]):
            j += 1
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out + b"\x80")


def png_predict(data, columns, bpp=1):
    """Rows with every PNG tag in turn."""
    rows = [data[i:i + columns] for i in range(0, len(data), columns)]
    prev = bytes(columns)
    out = bytearray()
    for r, row in enumerate(rows):
        row = row.ljust(columns, b"\0")
        tag = r % 5
        enc = bytearray()
        for x in range(columns):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if tag == 0:
                p = 0
            elif tag == 1:
                p = a
            elif tag == 2:
                p = b
            elif tag == 3:
                p = (a + b) // 2
            else:
                pp = a + b - c
                pa, pb, pc = abs(pp - a), abs(pp - b), abs(pp - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            enc.append((row[x] - p) & 255)
        out.append(tag)
        out += enc
        prev = row
    return bytes(out)


def tiff_predict8(data, columns, colors):
    rowlen = columns * colors
    out = bytearray()
    for i in range(0, len(data), rowlen):
        row = data[i:i + rowlen]
        for x in range(len(row)):
            out.append((row[x] - (row[x - colors] if x >= colors else 0)) & 255)
    return bytes(out)


def tiff_predict1(bits_rows):
    """Rows of 0/1 values, one component of one bit."""
    out = bytearray()
    for row in bits_rows:
        prev, enc = 0, []
        for v in row:
            enc.append(v ^ prev)
            prev = v
        enc += [0] * (-len(enc) % 8)
        for k in range(0, len(enc), 8):
            byte = 0
            for b in enc[k:k + 8]:
                byte = (byte << 1) | b
            out.append(byte)
    return bytes(out)


# ---- a small PDF writer ------------------------------------------------------------------------

class Pdf:
    def __init__(self, version="1.4", junk=b""):
        self.out = bytearray(junk)
        self.base = len(junk)
        self.out += b"%PDF-" + version.encode() + b"\n%\xe2\xe3\xcf\xd3\n"
        self.offsets = {}

    def obj(self, num, body, gen=0):
        self.offsets[num] = (len(self.out) - self.base, gen)
        self.out += b"%d %d obj\n" % (num, gen) + body + b"\nendobj\n"

    def stream(self, num, dict_body, data):
        self.obj(num, b"<< " + dict_body + b" /Length %d >>\nstream\n" % len(data) + data +
                 b"\nendstream")

    def classic_xref(self, trailer, nums=None, prev=None, free=()):
        pos = len(self.out) - self.base
        nums = sorted(nums if nums is not None else self.offsets)
        self.out += b"xref\n"
        if nums and nums[0] != 0:
            self.out += b"0 1\n0000000000 65535 f\r\n"
        # one subsection per run of numbers
        runs, start = [], None
        for n in nums:
            if start is None or n != runs[-1][1] + 1:
                runs.append([n, n])
            else:
                runs[-1][1] = n
            start = n
        for a, b in runs:
            self.out += b"%d %d\n" % (a, b - a + 1)
            for n in range(a, b + 1):
                if n in free:
                    self.out += b"0000000000 00001 f\r\n"
                elif n == 0:
                    self.out += b"0000000000 65535 f\r\n"
                else:
                    off, gen = self.offsets[n]
                    self.out += b"%010d %05d n\r\n" % (off, gen)
        if prev is not None:
            trailer += b" /Prev %d" % prev
        self.out += b"trailer\n<< " + trailer + b" >>\nstartxref\n%d\n%%%%EOF\n" % pos
        return pos

    def xref_stream(self, num, size, entries, extra=b"", prev=None, index=None, write_eof=True):
        """entries: list of (objnum, type, f2, f3); written with /W [1 4 2] and predictor 12."""
        rows = bytearray()
        for _, t, f2, f3 in entries:
            rows += struct.pack(">BIH", t, f2, f3)
        pred = png_predict_up(bytes(rows), 7)
        data = zlib.compress(pred)
        pos = len(self.out) - self.base
        idx = b""
        if index:
            idx = b" /Index [" + b" ".join(b"%d %d" % p for p in index) + b"]"
        pv = b" /Prev %d" % prev if prev is not None else b""
        self.offsets[num] = (pos, 0)
        self.out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2]%s%s /Filter /FlateDecode "
                     b"/DecodeParms << /Predictor 12 /Columns 7 >> %s /Length %d >>\nstream\n"
                     % (num, size, idx, pv, extra, len(data))) + data + b"\nendstream\nendobj\n"
        if write_eof:
            self.out += b"startxref\n%d\n%%%%EOF\n" % pos
        return pos

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.out)


def png_predict_up(data, columns):
    out, prev = bytearray(), bytes(columns)
    for i in range(0, len(data), columns):
        row = data[i:i + columns]
        out.append(2)
        out += bytes((row[x] - prev[x]) & 255 for x in range(columns))
        prev = row
    return bytes(out)


def page_objects(pdf, content=b"BT /F1 12 Tf 72 720 Td (Hello) Tj ET"):
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.obj(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", content)
    pdf.obj(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")


# ---- the files ---------------------------------------------------------------------------------

def filters_pdf(path, junk=b""):
    """Every decoding filter, predictors, chains, and values in every notation."""
    pdf = Pdf("1.4", junk)
    page_objects(pdf)
    text = b"".join(b"line %04d of the filter test, %s\n" % (i, b"abc" * (i % 7))
                    for i in range(300))
    img = bytes((x * 7 + y * 13) & 255 for y in range(40) for x in range(30))
    n = 6
    pdf.stream(n, b"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 30 >>",
               zlib.compress(png_predict(img, 30)))
    n += 1
    pdf.stream(n, b"/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 10 /Colors 3 >>",
               zlib.compress(png_predict(img[:1200], 30, bpp=3)))
    n += 1
    pdf.stream(n, b"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 10 /Colors 3 >>",
               zlib.compress(tiff_predict8(img[:1200], 10, 3)))
    n += 1
    bits = [[(x * y + x) % 3 == 0 and 1 or 0 for x in range(21)] for y in range(9)]
    pdf.stream(n, b"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 21 "
                  b"/BitsPerComponent 1 >>", zlib.compress(tiff_predict1(bits)))
    n += 1
    pdf.stream(n, b"/Filter /LZWDecode", lzw_encode(text, 1))
    n += 1
    pdf.stream(n, b"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", lzw_encode(text, 0))
    n += 1
    pdf.stream(n, b"/Filter /ASCIIHexDecode", text[:200].hex().encode() + b">")
    n += 1
    pdf.stream(n, b"/Filter /ASCII85Decode", base64.a85encode(text[:500]) + b"~>")
    n += 1
    pdf.stream(n, b"/Filter /RunLengthDecode", rl_encode(b"aaaaaaaabcdefgh" * 20 + bytes(300)))
    n += 1
    pdf.stream(n, b"/Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 12 "
                  b"/Columns 30 >>]", base64.a85encode(zlib.compress(png_predict(img, 30))) + b"~>")
    n += 1
    pdf.stream(n, b"/Filter [/AHx /Fl]", zlib.compress(text).hex().encode() + b">")
    n += 1
    pdf.stream(n, b"/Filter [/FlateDecode /RunLengthDecode]",
               zlib.compress(rl_encode(b"xyz" * 50 + b"q" * 200)))
    n += 1
    pdf.stream(n, b"/Filter /JBIG2Decode", b"\x00\x01\x02\x03")
    n += 1
    pdf.obj(n, b"<< /Str (a\\(b\\)c \\053 \\n\\t\\\\ nested (paren) \\\n end) /Hex <41 4 >"
               b" /Name /A#42#20c /Real -.5 /Neg -3 /Big 123456789012 /Arr [1 2.25 "
               b"[true false null] << /K /V >>] /Empty () /EmptyHex <> /Ref 3 0 R "
               b"/Missing 99 0 R % a comment\n /After 1 >>")
    n += 1
    pdf.obj(n, b"[ (\xfe\xff\x00A\x00B) (caf\xe9) /N#23x ]")
    n += 1
    pdf.classic_xref(b"/Size %d /Root 1 0 R" % n)
    pdf.save(path)


def incremental_pdf(path):
    """A classic table, then an update that changes object 4, frees object 5 and adds 6."""
    pdf = Pdf("1.4")
    page_objects(pdf)
    first = pdf.classic_xref(b"/Size 6 /Root 1 0 R")
    pdf.stream(4, b"/Filter /FlateDecode", zlib.compress(b"BT /F1 20 Tf 72 700 Td (Updated) Tj ET"))
    pdf.obj(6, b"<< /Producer (second revision) >>")
    second = pdf.classic_xref(b"/Size 7 /Root 1 0 R /Info 6 0 R", nums=[4, 5, 6], prev=first,
                              free=(5,))
    pdf.obj(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>")
    pdf.classic_xref(b"/Size 7 /Root 1 0 R /Info 6 0 R", nums=[3], prev=second)
    pdf.save(path)


def xrefstream_chain_pdf(path):
    """Cross-reference streams with a /Prev chain and an object stream."""
    pdf = Pdf("1.5")
    page_objects(pdf)
    # object stream 7 holding objects 8 and 9
    body = [b"<< /Kind /Compressed /N 8 >>", b"[8 (in object stream) /X]"]
    offs, data = [], b""
    for b in body:
        offs.append(len(data))
        data += b + b"\n"
    head = b"8 %d 9 %d\n" % (offs[0], offs[1])
    pdf.stream(7, b"/Type /ObjStm /N 2 /First %d /Filter /FlateDecode" % len(head),
               zlib.compress(head + data))
    pdf.obj(6, b"<< /Note (plain object) >>")
    entries = [(0, 0, 0, 65535)] + [(n, 1, pdf.offsets[n][0], 0) for n in range(1, 8)] + \
              [(8, 2, 7, 0), (9, 2, 7, 1), (10, 1, 0, 0)]
    first = len(pdf.out) - pdf.base
    entries[-1] = (10, 1, first, 0)
    pdf.xref_stream(10, 11, entries, extra=b"/Root 1 0 R")
    # update: object 5 changes, object 11 is the new cross-reference stream
    pdf.obj(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
    pos = len(pdf.out) - pdf.base
    pdf.xref_stream(11, 12, [(5, 1, pdf.offsets[5][0], 0), (11, 1, pos, 0)],
                    extra=b"/Root 1 0 R", prev=first, index=[(5, 1), (11, 1)])
    pdf.save(path)


def hybrid_pdf(path):
    """A classic table whose trailer names a cross-reference stream (/XRefStm) for the objects
    of an object stream."""
    pdf = Pdf("1.5")
    page_objects(pdf)
    head = b"8 0\n"
    data = b"<< /Hidden (only in the stream) >>\n"
    pdf.stream(7, b"/Type /ObjStm /N 1 /First %d /Filter /FlateDecode" % len(head),
               zlib.compress(head + data))
    xs_pos = len(pdf.out) - pdf.base
    pdf.xref_stream(9, 10, [(8, 2, 7, 0), (9, 1, xs_pos, 0)], index=[(8, 2)], write_eof=False)
    pdf.obj(6, b"<< /Info (kept from the table) >>")
    pdf.classic_xref(b"/Size 10 /Root 1 0 R /XRefStm %d" % xs_pos, nums=[1, 2, 3, 4, 5, 6, 7])
    pdf.save(path)


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    filters_pdf(p("filters.pdf"))
    filters_pdf(p("junk-before-header.pdf"), junk=b"garbage before the header\n" * 4)
    incremental_pdf(p("incremental.pdf"))
    xrefstream_chain_pdf(p("xrefstream-prev.pdf"))
    hybrid_pdf(p("hybrid.pdf"))
    base = p("filters.pdf")
    run(["qpdf", "--object-streams=generate", base, p("qpdf-objstm.pdf")])
    run(["qpdf", "--qdf", base, p("qpdf-qdf.pdf")])
    run(["qpdf", "--linearize", base, p("qpdf-linearized.pdf")])
    run(["qpdf", "--object-streams=generate", "--linearize", p("incremental.pdf"),
         p("qpdf-objstm-linearized.pdf")])
    for name, args in [("rc4-40", ["40", "--"]), ("rc4-128", ["128", "--use-aes=n", "--"]),
                       ("aes-128", ["128", "--use-aes=y", "--"]), ("aes-256-r6", ["256", "--"]),
                       ("aes-256-r5", ["256", "--force-R5", "--"])]:
        # the IV is random: the AES file below needs a first stream whose cipher text does not
        # end in an end-of-line byte, which reading up to "endstream" could not tell from the
        # line end before the keyword
        for attempt in range(64):
            run(["qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"] + args +
                [base, p("enc-%s.pdf" % name)])
            if name != "aes-128":
                break
            data = open(p("enc-aes-128.pdf"), "rb").read()
            at = data.find(b"/Length ", data.find(b"stream") - 200)
            length = int(re.match(rb"/Length (\d+)", data[at:]).group(1))
            start = data.find(b"stream", at) + 6
            start += 2 if data[start:start + 2] == b"\r\n" else 1
            # by its /Length: qpdf writes no line end of its own after data that end in one
            if data[start + length - 1:start + length] not in (b"\r", b"\n"):
                break
    run(["qpdf", "--encrypt", "user", "owner", "256", "--", "--object-streams=generate",
         p("xrefstream-prev.pdf"), p("enc-aes-256-objstm.pdf")])
    # an AES stream whose /Length was set to 0: read up to endstream, not a broken cipher text
    data = bytearray(open(p("enc-aes-128.pdf"), "rb").read())
    at = data.find(b"/Length ", data.find(b"stream") - 200)
    end = at + 8
    while data[end:end + 1].isdigit():
        end += 1
    data[at:end] = b"/Length 0".ljust(end - at)
    open(p("aes-length-0.pdf"), "wb").write(data)
    run(["mutool", "clean", "-gg", "-z", base, p("mutool-clean.pdf")])
    run(["mutool", "clean", "-a", base, p("mutool-ascii.pdf")])
    damage = os.path.join(HERE, "damage_pdf.py")
    for src, mode in [("filters.pdf", "cut"), ("filters.pdf", "shift"),
                      ("filters.pdf", "startxref"), ("filters.pdf", "table"),
                      ("filters.pdf", "nostartxref"), ("incremental.pdf", "cut"),
                      ("qpdf-objstm.pdf", "table"),
                      ("hybrid.pdf", "table")]:
        run([sys.executable, damage, mode, p(src),
             p("damaged-%s-%s" % (mode, src))])


if __name__ == "__main__":
    main()
