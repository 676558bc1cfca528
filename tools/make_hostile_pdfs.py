#!/usr/bin/env python3
"""Hostile inputs for the PDF reader: files whose cost must follow what they hold, not
what they claim.

    python3 tools/make_hostile_pdfs.py OUTDIR [SCALE]   the files at a size (default 1)
    python3 tools/make_hostile_pdfs.py --seeds          small ones into fuzz/corpus/fuzz_pdfread
    python3 tools/make_hostile_pdfs.py --fixtures       damaged page trees and contents into
                                                        tests/fixtures/pdfimport (and seeds of them)

  free-entries.pdf     a Flate cross-reference stream of 1 000 000 x SCALE free entries
  high-number.pdf      600 KB x SCALE of comments and one object numbered 33554427 (rebuilt)
  huge-size.pdf        a 700-byte file with trailer /Size 2000000000
  trailer-chain.pdf    16 000 x SCALE damaged sections chained by /Prev (rebuilt)
  many-extgstates.pdf  one page with 800 x SCALE opaque ExtGStates (a transparency check)
  many-fonts.pdf       one page that sets each of 2 000 x SCALE fonts
  content-bomb.pdf     a page whose contents inflate to 64 MB x SCALE of spaces, then set a font
  form-bomb.pdf        the same in a form XObject the page draws

The fixtures hold three sound pages that show "Sound page 1" to "Sound page 3" (or one page
that shows "Measured", or one tagged page for the /Kids arrays that never close), each file
damaged in one way that its name says.
"""
import os
import sys
import zlib

CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
PAGE = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"


def classic(objs, trailer=b""):
    out = bytearray(b"%PDF-1.4\n")
    offs = []
    for i, body in enumerate(objs, 1):
        offs.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f\r\n" % (len(objs) + 1)
    for o in offs:
        out += b"%010d 00000 n\r\n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R %s >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objs) + 1, trailer, xref)
    return bytes(out)


def free_entries(count):
    out = bytearray(b"%PDF-1.5\n")
    offs = []
    for i, body in enumerate([CATALOG, PAGES, PAGE], 1):
        offs.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    xs = len(out)
    offs.append(xs)
    data = bytearray(count * 5)
    for n, off in enumerate(offs, 1):
        data[n * 5] = 1
        data[n * 5 + 1:n * 5 + 5] = off.to_bytes(4, "big")
    z = zlib.compress(bytes(data), 9)
    out += (b"4 0 obj\n<< /Type /XRef /Size %d /W [1 4 0] /Root 1 0 R /Filter /FlateDecode "
            b"/Length %d >>\nstream\n" % (count, len(z))) + z + b"\nendstream\nendobj\n"
    out += b"startxref\n%d\n%%%%EOF\n" % xs
    return bytes(out)


def high_number(size):
    return (b"%PDF-1.4\n" + b"%" * size + b"\n33554427 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n"
            b"endobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n"
            + PAGE + b"\nendobj\ntrailer\n<< /Root 33554427 0 R >>\n")


def huge_size():
    doc = classic([CATALOG, PAGES, PAGE])
    return doc.replace(b"/Size 4", b"/Size 2000000000")


def trailer_chain(updates):
    out = bytearray(b"%PDF-1.4\n")
    for i, body in enumerate([CATALOG, PAGES, PAGE], 1):
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    prev = 0
    for i in range(updates):
        at = len(out)
        out += b"xref\n0 1\nbroken\ntrailer\n<< /Size 4 /Root 1 0 R"
        if i:
            out += b" /Prev %d" % prev
        out += b" >>\n"
        prev = at
    out += b"startxref\n%d\n%%%%EOF\n" % prev
    return bytes(out)


def page_doc(page_extra, objs, content):
    """Catalog 1, pages 2, the page 3 with its contents 4, then objs from 5."""
    if not content.startswith(b"<<"):
        content = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R %s >>" % page_extra
    return classic([CATALOG, PAGES, page, content] + objs)


def many_extgstates(count):
    gs = b" ".join(b"/G%d << /ca 1 /CA 1 /BM /Normal >>" % i for i in range(count))
    return page_doc(b"/Resources << /ExtGState << %s >> >>" % gs, [], b"0 0 m 1 1 l S")


def many_fonts(count):
    fonts = b" ".join(b"/F%d 5 0 R" % i for i in range(count))
    content = b" ".join(b"/F%d 9 Tf" % i for i in range(count))
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"
    return page_doc(b"/Resources << /Font << %s >> >>" % fonts, [font], content)


def bomb_stream(megabytes, extra=b""):
    """A Flate stream of `megabytes` MB of spaces, then a font selection."""
    z = zlib.compressobj(9)
    chunk = b" " * (1 << 20)
    data = b"".join(z.compress(chunk) for _ in range(megabytes))
    data += z.compress(b"/F1 9 Tf") + z.flush()
    return (b"<< %s/Filter /FlateDecode /Length %d >>\nstream\n" % (extra, len(data)) + data +
            b"\nendstream")


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"


def content_bomb(megabytes):
    return page_doc(b"/Resources << /Font << /F1 5 0 R >> >>", [FONT], bomb_stream(megabytes))


def form_bomb(megabytes):
    form = bomb_stream(megabytes, b"/Type /XObject /Subtype /Form /BBox [0 0 9 9] "
                                  b"/Resources << /Font << /F1 5 0 R >> >> ")
    return page_doc(b"/Resources << /XObject << /X1 6 0 R >> >>", [FONT, form], b"/X1 Do")


def shifted_offset():
    """A classic file whose table places object 3 ten bytes early (rebuilt when read)."""
    doc = bytearray(classic([CATALOG, PAGES, PAGE]))
    at = doc.index(b"\nxref\n") + 6
    at = doc.index(b"\n", at) + 1 + 20 * 3
    doc[at:at + 10] = b"%010d" % (int(doc[at:at + 10]) - 10)
    return bytes(doc)


def broken_xref_stream():
    """The cross-reference stream of free_entries with an impossible width (rebuilt)."""
    return free_entries(16).replace(b"/W [1 4 0]", b"/W [1 9 0]")


SOUND_FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def text_stream(text):
    c = b"BT /F1 24 Tf 20 100 Td (%s) Tj ET" % text
    return b"<< /Length %d >>\nstream\n%s\nendstream" % (len(c), c)


BOX = b"/MediaBox [0 0 300 200]"
RESOURCES = b"/Resources << /Font << /F1 3 0 R >> >>"


def sound_tree(kids, count, extra=(), parents=(2, 2, 2), attrs=(BOX, BOX, BOX), root=b"",
               font=SOUND_FONT, resources=RESOURCES, page1=None):
    """Catalog 1, the root node 2 with `kids`, `count` (None: no /Count) and `root`, the font
    3, the pages 4 to 6 below `parents` with `attrs` and `resources`, their contents 7 to 9,
    then `extra` from 10; `page1` in place of the first page's entries."""
    count = b"/Count %s " % count if count is not None else b""
    root = root + b" " if root else b""
    objs = [CATALOG, b"<< /Type /Pages /Kids [%s] %s%s>>" % (kids, count, root), font]
    for i in range(3):
        body = (b"/Parent %d 0 R %s /Contents %d 0 R %s" % (parents[i], attrs[i], 7 + i, resources)
                if i > 0 or page1 is None else page1)
        objs.append(b"<< /Type /Page %s >>" % body)
    objs += [text_stream(b"Sound page %d" % (i + 1)) for i in range(3)]
    return classic(objs + list(extra))


def inner_node_tree(count):
    """Page 4 below the root, pages 5 and 6 below node 10, whose /Count is `count`."""
    return sound_tree(b"4 0 R 10 0 R", b"3", [b"<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] "
                                              b"/Count %s >>" % count], (2, 10, 10))


def unclosed_kids(tail):
    """A tagged source whose root node, the last object but the font, has a /Kids array that
    never closes: page 5, then `tail`, then the rest of the file."""
    c = b"/P << /MCID 0 >> BDC BT /F1 24 Tf 20 100 Td (Sound page 1) Tj ET EMC"
    return classic([
        b"<< /Type /Catalog /Pages 7 0 R /StructTreeRoot 2 0 R /MarkInfo << /Marked true >> >>",
        b"<< /Type /StructTreeRoot /K [3 0 R] /ParentTree 4 0 R >>",
        b"<< /Type /StructElem /S /P /P 2 0 R /Pg 5 0 R /K 0 >>",
        b"<< /Nums [0 [3 0 R]] >>",
        b"<< /Type /Page /Parent 7 0 R /MediaBox [0 0 300 200] /Contents 6 0 R "
        b"/Resources << /Font << /F1 8 0 R >> >> /StructParents 0 >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(c), c),
        b"<< /Type /Pages /Count 1 /Kids [5 0 R %s" % tail,
        SOUND_FONT])


def one_page(contents, streams):
    """A page of 300 x 200 with the font F1 (object 4) and `contents`; `streams` from 5."""
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents %s "
            b"/Resources << /Font << /F1 4 0 R >> >> >>" % contents)
    return classic([CATALOG, PAGES, page, SOUND_FONT] + list(streams))


def stated_length(length):
    c = b"BT /F1 24 Tf 20 100 Td (Measured) Tj ET"
    return one_page(b"5 0 R", [b"<< /Length %s >>\nstream\n%s\nendstream" % (length, c)])


def contents_array_bomb(streams):
    """A page that shows "Measured", then draws `streams` streams of a Flate stream inside a
    Flate stream: 3 KB each that inflate to 1 GB of zero bytes."""
    inner = zlib.compress(b"\0" * (1 << 30), 9)
    data = zlib.compress(inner, 9)
    bomb = (b"<< /Filter [/FlateDecode /FlateDecode] /Length %d >>\nstream\n" % len(data) +
            data + b"\nendstream")
    refs = b" ".join(b"%d 0 R" % (5 + i) for i in range(streams + 1))
    return one_page(b"[%s]" % refs, [text_stream(b"Measured")] + [bomb] * streams)


def fixtures():
    """The damaged page trees and contents of the import tests, by file name."""
    return {
        "kids-entry-integer.pdf": sound_tree(b"4 0 R 42 5 0 R 6 0 R", b"4"),
        "kids-entry-font.pdf": sound_tree(b"4 0 R 3 0 R 5 0 R 6 0 R", b"4"),
        "kids-entry-catalog.pdf": sound_tree(b"4 0 R 1 0 R 5 0 R 6 0 R", b"4"),
        "kids-entry-type-pagex.pdf": sound_tree(b"4 0 R 10 0 R 5 0 R 6 0 R", b"4", [
            b"<< /Type /Pagex /MediaBox [0 0 300 200] >>"]),
        "kids-entry-missing-object.pdf": sound_tree(b"4 0 R 99 0 R 5 0 R 6 0 R", b"4"),
        "count-zero.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"0"),
        "count-negative.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"-3"),
        "count-below-kids.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"1"),
        "count-beyond-objects.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"100000000000"),
        "count-missing.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", None),
        "count-zero-inner-node.pdf": inner_node_tree(b"0"),
        "length-exponent.pdf": stated_length(b"1e30"),
        # a damaged attribute fails the page that uses it, no other
        "page2-mediabox-damaged.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", attrs=(
            BOX, b"/MediaBox [0 0 /W 300]", BOX)),
        "page2-rotate-string.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", attrs=(
            BOX, BOX + b" /Rotate (90)", BOX)),
        "page2-mediabox-loop.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", attrs=(
            BOX, b"/MediaBox 10 0 R", BOX), extra=[b"10 0 R"]),
        "root-mediabox-short.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3",
                                              root=b"/MediaBox [0 0 300]"),
        "root-mediabox-string.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3",
                                               root=b"/MediaBox (box)"),
        # page 6 directly below the root after a node that lists the root again
        "kids-cycle-inside-node.pdf": sound_tree(b"4 0 R 10 0 R 6 0 R", b"3", [
            b"<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 2 0 R] /Count 2 >>"], (2, 10, 2)),
        # a node listed twice, and two nodes that list one page
        "kids-node-twice.pdf": sound_tree(b"10 0 R 10 0 R", b"4", [
            b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>"], (10, 10, 2)),
        "kids-page-in-two-nodes.pdf": sound_tree(b"10 0 R 11 0 R", b"3", [
            b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
            b"<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 1 >>"], (10, 10, 11)),
        # numbers a reader cannot take as 64-bit integers, in the font the pages use
        "font-numbers-exponent.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", font=(
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /DW 1e30 "
            b"/X [(a) 1e400 -1e30 123456789012345678901234567890 2147483647 -2.5e3] >>")),
        # resources and fonts that are no dictionary; contents that are the page itself
        "resources-integer.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", page1=(
            b"/Parent 2 0 R " + BOX + b" /Contents 7 0 R /Resources 7")),
        "resources-array-inherited.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", resources=b"",
                                                    root=b"/Resources [/PDF /Text]"),
        "resources-font-array.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", page1=(
            b"/Parent 2 0 R " + BOX + b" /Contents 7 0 R /Resources << /Font [3 0 R] >>")),
        "contents-page-itself.pdf": sound_tree(b"4 0 R 5 0 R 6 0 R", b"3", page1=(
            b"/Parent 2 0 R " + BOX + b" /Contents 4 0 R " + RESOURCES)),
        # a /Kids array that never closes before the end of the file (the tagged import
        # numbered the pages for ever)
        "kids-unclosed-into-xref.pdf": unclosed_kids(b"10 00847 00000 n"),
        "kids-unclosed-number.pdf": unclosed_kids(b"10"),
        "kids-unclosed.pdf": unclosed_kids(b""),
        "contents-array-bomb.pdf": contents_array_bomb(1),
    }


def files(scale):
    return {
        "free-entries.pdf": free_entries(1000000 * scale),
        "high-number.pdf": high_number(600000 * scale),
        "huge-size.pdf": huge_size(),
        "trailer-chain.pdf": trailer_chain(16000 * scale),
        "many-extgstates.pdf": many_extgstates(800 * scale),
        "many-fonts.pdf": many_fonts(2000 * scale),
        "content-bomb.pdf": content_bomb(64 * scale),
        "form-bomb.pdf": form_bomb(64 * scale),
    }


def main():
    if sys.argv[1:2] == ["--seeds"]:
        here = os.path.dirname(os.path.abspath(__file__))
        corpus = os.path.join(here, "..", "fuzz", "corpus", "fuzz_pdfread")
        seeds = {  # the first byte picks the repair mode: 0 force, 1 auto, 2 none
            "hostile-free-entries": b"\x02" + free_entries(200000),
            "hostile-high-number": b"\x01" + high_number(64),
            "hostile-huge-size": b"\x02" + huge_size(),
            "hostile-trailer-chain": b"\x01" + trailer_chain(200),
            "hostile-content-bomb": b"\x02" + content_bomb(2),
            "hostile-form-bomb": b"\x02" + form_bomb(2),
            "damaged-shifted-offset-auto": b"\x01" + shifted_offset(),
            "damaged-xrefstream-width-auto": b"\x01" + broken_xref_stream(),
        }
        for name, data in seeds.items():
            with open(os.path.join(corpus, name), "wb") as f:
                f.write(data)
        return
    if sys.argv[1:2] == ["--fixtures"]:
        here = os.path.dirname(os.path.abspath(__file__))
        outdir = os.path.join(here, "..", "tests", "fixtures", "pdfimport")
        os.makedirs(outdir, exist_ok=True)
        made = fixtures()
        for name, data in made.items():
            with open(os.path.join(outdir, name), "wb") as f:
                f.write(data)
        # seeds: the page walk of each file (repair mode auto), the whole read of the streams
        corpus = os.path.join(here, "..", "fuzz", "corpus")
        for name, data in made.items():
            stem = name[:-4]
            with open(os.path.join(corpus, "fuzz_pdfimport", stem + "-1"), "wb") as f:
                f.write(b"\x01" + data)
            if not stem.startswith(("kids-", "count-")):
                with open(os.path.join(corpus, "fuzz_pdfread", "damaged-" + stem + "-auto"),
                          "wb") as f:
                    f.write(b"\x01" + data)
        # the structure import opens and places the pages
        for stem in ("count-beyond-objects", "contents-array-bomb", "kids-unclosed-into-xref",
                     "kids-unclosed-number", "kids-unclosed", "kids-cycle-inside-node"):
            with open(os.path.join(corpus, "fuzz_tagimport", stem + "-0"), "wb") as f:
                f.write(b"\x00" + made[stem + ".pdf"])
        return
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    os.makedirs(outdir, exist_ok=True)
    for name, data in files(scale).items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
