#!/usr/bin/env python3
"""Hostile stream seeds for the reader's and the importer's fuzz corpora.

usage: make_stream_seeds.py [CORPUSDIR]

Writes into CORPUSDIR (default fuzz/corpus next to this script) small PDFs whose streams and
references the reader must not take at their word: a /Length too long, too short, zero, past
the end of the file, missing, negative, real, or a reference to nothing, to its own stream or
to a dictionary; data that end in part of the word endstream;
objects that hold only a reference, in chains and loops; a page tree claiming far more pages
than the file holds; a name value that lost its slash; and metadata that an encrypted file
keeps in clear text (qpdf --cleartext-metadata, RC4 and AES). Each seed is one mode byte (see
fuzz/fuzz_pdfread.cpp and fuzz/fuzz_pdfimport.cpp) and the file. Needs python3 and qpdf.
make_reader_corpus.sh runs it after rewriting the reader's corpus."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# fuzz_pdfread: repair mode + 3 * password index (none, "user", "owner", "wrong")
READ_FORCE, READ_AUTO, READ_NONE, READ_AUTO_USER = 0, 1, 2, 4
# fuzz_pdfimport: repair mode + 3 * linearize + 6 * optimize while linearizing
IMPORT_AUTO, IMPORT_LINEARIZE, IMPORT_LINEARIZE_OPTIMIZE = 1, 4, 10


def classic(objs, trailer="/Root 1 0 R"):
    """Objects 1..n, a cross-reference table and a trailer."""
    out = b"%PDF-1.6\n"
    offs = []
    for i, body in enumerate(objs):
        offs.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f\r\n" % (len(objs) + 1)
    for o in offs:
        out += b"%010d 00000 n\r\n" % o
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objs) + 1, trailer.encode(), xref)
    return out


CONTENT = b"BT /F1 24 Tf 20 100 Td (Seed) Tj ET"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def page_with_content(stream_dict, data=CONTENT, tail=b"\nendstream"):
    return classic([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        stream_dict + b"\nstream\n" + data + tail,
        FONT,
    ])


def chain(links, loop):
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        b"/Resources 5 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"\nendstream",
    ]
    first = 5
    for i in range(links):
        target = first if loop and i == links - 1 else first + i + 1
        objs.append(b"%d 0 R" % target)
    objs.append(b"<< /Font << /F1 %d 0 R >> >>" % (first + links + 1))
    objs.append(FONT)
    return classic(objs)


def metadata_source():
    xmp = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
           b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
           b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
           b'rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">'
           b'<dc:format>application/pdf</dc:format></rdf:Description></rdf:RDF>'
           b'</x:xmpmeta>\n<?xpacket end="w"?>')
    return classic([
        b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
        b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xmp) + xmp +
        b"\nendstream",
    ])


def seed(directory, name, mode, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(bytes([mode]) + data)


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "fuzz", "corpus")
    read = os.path.join(corpus, "fuzz_pdfread")
    imp = os.path.join(corpus, "fuzz_pdfimport")
    n = len(CONTENT)
    lengths = {
        "length-too-long": b"<< /Length %d >>" % (n + 60),
        "length-too-short": b"<< /Length 7 >>",
        "length-zero": b"<< /Length 0 >>",
        "length-past-eof": b"<< /Length 99999999 >>",
        "length-to-nothing": b"<< /Length 99 0 R >>",
        "length-missing": b"<< >>",
        "length-negative": b"<< /Length -%d >>" % n,
        "length-real": b"<< /Length %d.5 >>" % n,
        "length-to-itself": b"<< /Length 4 0 R >>",
        "length-to-dict": b"<< /Length 5 0 R >>",
    }
    for name, d in lengths.items():
        for mode, suffix in [(READ_NONE, "none"), (READ_AUTO, "auto")]:
            seed(read, "stream-%s-%s" % (name, suffix), mode, page_with_content(d))
        seed(imp, "stream-%s-%d" % (name, IMPORT_LINEARIZE), IMPORT_LINEARIZE,
             page_with_content(d))
    # data ending in part of the keyword, no /Length; also without the table, for the scan
    for part in [b"endstr", b"endstre", b"endstrea"]:
        f = page_with_content(b"<< >>", CONTENT + b" " + part, b"endstream")
        tag = part.decode()
        seed(read, "stream-data-ending-%s" % tag, READ_NONE, f)
        seed(read, "stream-data-ending-%s-rebuilt" % tag, READ_AUTO,
             f[:f.rindex(b"xref\n")] + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n")
    for links, loop, name in [(1, False, "chain-1"), (31, False, "chain-31"),
                              (40, False, "chain-40"), (2, True, "chain-loop"),
                              (1, True, "chain-self")]:
        f = chain(links, loop)
        seed(read, "ref-%s" % name, READ_NONE, f)
        for mode in (IMPORT_AUTO, IMPORT_LINEARIZE, IMPORT_LINEARIZE_OPTIMIZE):
            seed(imp, "ref-%s-%d" % (name, mode), mode, f)
    # a tree claiming far more pages than the file has objects
    claimed = classic([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
    ])
    for mode in (IMPORT_LINEARIZE, IMPORT_LINEARIZE_OPTIMIZE):
        seed(imp, "claimed-page-count-%d" % mode, mode, claimed)
    # an image dictionary whose /Subtype value lost its slash
    lost = classic([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        b"/Resources << /XObject << /Im1 5 0 R >> >> >>",
        b"<< /Length 26 >>\nstream\nq 9 0 0 9 0 0 cm /Im1 Do Q\nendstream",
        b"<< /Type /XObject /Subtype Image /Width 1 /Height 1 /BitsPerComponent 8 "
        b"/ColorSpace /DeviceGray /Length 1 >>\nstream\nx\nendstream",
    ])
    for mode in (IMPORT_AUTO, IMPORT_LINEARIZE, IMPORT_LINEARIZE_OPTIMIZE):
        seed(imp, "lost-slash-%d" % mode, mode, lost)
    seed(read, "lost-slash", READ_NONE, lost)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "meta.pdf")
        with open(src, "wb") as f:
            f.write(metadata_source())
        for name, args in [("rc4-128", ["128", "--use-aes=n"]), ("aes-128", ["128", "--use-aes=y"]),
                           ("aes-256", ["256"])]:
            enc = os.path.join(tmp, name + ".pdf")
            subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"] + args +
                           ["--cleartext-metadata", "--", src, enc], check=True)
            with open(enc, "rb") as f:
                seed(read, "cleartext-metadata-%s-user" % name, READ_AUTO_USER, f.read())


if __name__ == "__main__":
    main()
