#!/usr/bin/env python3
"""Hand-written pages with damaged or hostile Block definitions, for the Block tests and as
seeds of fuzz/fuzz_blocks.cpp.

    python3 tools/make_block_fixtures.py        (from the repository root)

writes tests/fixtures/blocks/*.pdf and, behind a mode byte, into fuzz/corpus/fuzz_blocks/. Each
file is one 300 x 300 page whose /PieceInfo/Vellox/Private holds the Block data named by
the file. The cross-reference table is computed as make_hostile_pdfs.py does; qpdf --check finds nothing wrong but
in the loops, the deep nesting and the key that is no name, where it warns. The files are
byte for byte the same on a rerun.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_hostile_pdfs import classic  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "blocks")
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "fuzz_blocks")

CONTENT = b"BT /F1 12 Tf 20 270 Td (Block page) Tj ET"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def text_block(name, rect=b"[50 50 250 100]", extra=b""):
    return (b"<< /Type /Block /Name /" + name + b" /Subtype /Text /Rect " + rect +
            b" /fontname (Helvetica) /fontsize 12 " + extra + b">>")


def document(blocks, version=b"10.0", extra_objs=(), private_extra=b""):
    """A page whose Blocks entry is `blocks` (object 6 holds it when it is a dict; the
    bytes are written as they are otherwise). `extra_objs` become objects 7, 8, ..."""
    priv = b"<< /BlockProducer (tools/make_block_fixtures.py) "
    if version is not None:
        priv += b"/Version " + version + b" "
    if blocks is not None:
        priv += b"/Blocks " + blocks + b" "
    priv += private_extra + b">>"
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> /LastModified (D:20260101000000Z) "
        b"/PieceInfo << /Vellox << /LastModified (D:20260101000000Z) /Private " + priv +
        b" >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"\nendstream",
        FONT,
    ]
    objs.extend(extra_objs)
    return classic(objs)


def blocks_dict(*entries):
    return b"<< " + b" ".join(entries) + b" >>"


def entry(name, body):
    return b"/" + name + b" " + body


GOOD = entry(b"b1", text_block(b"b1", extra=b"/defaulttext (Dear customer)"))


def fixtures():
    f = {}
    # the reference page the damaged ones differ from
    f["valid-text-block.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(GOOD)])
    # /Blocks of the wrong type
    f["blocks-is-array.pdf"] = document(b"[1 2 3]")
    f["blocks-is-integer.pdf"] = document(b"5")
    f["blocks-is-string.pdf"] = document(b"(b1)")
    # references that loop: /Blocks names itself, a Rect that names its neighbour and back
    f["blocks-reference-loop.pdf"] = document(b"7 0 R", extra_objs=[b"null", b"7 0 R"])
    f["rect-reference-loop.pdf"] = document(
        b"6 0 R", extra_objs=[blocks_dict(entry(b"b1", text_block(b"b1", rect=b"7 0 R"))),
                              b"8 0 R", b"7 0 R"])
    f["block-is-its-own-dict.pdf"] = document(b"6 0 R", extra_objs=[b"<< /b1 6 0 R >>"])
    # version: too new, not a number, missing, the highest accepted minor number
    f["version-11.pdf"] = document(b"6 0 R", version=b"11", extra_objs=[blocks_dict(GOOD)])
    f["version-is-string.pdf"] = document(b"6 0 R", version=b"(10)",
                                          extra_objs=[blocks_dict(GOOD)])
    f["version-missing.pdf"] = document(b"6 0 R", version=None, extra_objs=[blocks_dict(GOOD)])
    f["version-10-9.pdf"] = document(b"6 0 R", version=b"10.9", extra_objs=[blocks_dict(GOOD)])
    # huge texts: a font name and a default text beyond any option's 65535 bytes, and a
    # key of that size that nothing knows
    big = b"A" * 70000
    f["huge-strings.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(entry(
        b"b1", b"<< /Type /Block /Name /b1 /Subtype /Text /Rect [50 50 250 100] /fontsize 12 "
        b"/fontname (" + big + b") /defaulttext (" + big + b") /" + b"k" * 70000 + b" 1 >>"))])
    # a value nested far deeper than any Block needs, skipped as an unknown key
    f["deep-nested-value.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(entry(
        b"b1", text_block(b"b1", extra=b"/custom " + b"[" * 5000 + b"]" * 5000 +
                          b" /defaulttext (Dear customer)")))])
    # names that a path language would follow: "a/b" and "x[0]" are keys of their own, and
    # a nested /a/b and an array /x must not be reached through them
    f["names-with-path-characters.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        entry(b"a#2Fb", text_block(b"a#2Fb", extra=b"/defaulttext (literal slash)")),
        entry(b"a", b"<< /b " + text_block(b"b", extra=b"/defaulttext (nested)") + b" >>"),
        entry(b"x#5B0#5D", text_block(b"x#5B0#5D", extra=b"/defaulttext (literal bracket)")),
        entry(b"x", b"[" + text_block(b"x0", extra=b"/defaulttext (array element)") + b"]"),
        entry(b"Root", b"1 0 R"))])
    # texts pasted into option lists: a "}" must not end the value
    f["brace-in-font-name.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        entry(b"b1", b"<< /Type /Block /Name /b1 /Subtype /Text /Rect [50 50 250 100] "
              b"/fontsize 12 /fontname (Helvetica} fontsize={1000) /defaulttext (x) >>"),
        entry(b"i1", b"<< /Type /Block /Name /i1 /Subtype /Image /Rect [50 150 250 250] "
              b"/blendmode (Normal} opacityfill={0) /defaultimage (a}b.png) >>"))])
    # default files outside the search path
    f["default-files-outside.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        entry(b"abs", b"<< /Type /Block /Name /abs /Subtype /Image /Rect [0 0 100 100] "
              b"/defaultimage (/etc/passwd) >>"),
        entry(b"up", b"<< /Type /Block /Name /up /Subtype /Image /Rect [0 0 100 100] "
              b"/defaultimage (../blocks/secret.png) >>"),
        entry(b"pdfup", b"<< /Type /Block /Name /pdfup /Subtype /PDF /Rect [0 0 100 100] "
              b"/defaultpdf (../../x.pdf) >>"),
        entry(b"dev", b"<< /Type /Block /Name /dev /Subtype /Image /Rect [0 0 100 100] "
              b"/defaultimage (/dev/zero) >>"))])
    # PDF 2.0 UTF-8 text strings: a default text and a Block name with the mark
    f["utf8-bom-strings.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        entry(b"b1", text_block(b"b1", extra=b"/defaulttext <EFBBBF4772C3BCC39F6520C3A9>")),
        entry(b"#EF#BB#BFname", text_block(b"#EF#BB#BFname", extra=b"/defaulttext (bom name)")))])
    # a key that is not a name, and a dictionary that never ends
    f["key-not-a-name.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(entry(
        b"b1", b"<< /Type /Block /Name /b1 /Subtype /Text 5 6 /Rect [50 50 250 100] >>"))])
    # wrong kinds and values
    f["bad-values.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        entry(b"rect3", b"<< /Subtype /Text /Rect [0 0 100] >>"),
        entry(b"norect", b"<< /Subtype /Image >>"),
        entry(b"nokind", b"<< /Rect [0 0 10 10] >>"),
        entry(b"badkind", b"<< /Subtype /Movie /Rect [0 0 10 10] >>"),
        entry(b"badcolor", b"<< /Subtype /Image /Rect [0 0 10 10] /bordercolor [/DeviceRGB 1 0 0] >>"),
        entry(b"badstatus", b"<< /Subtype /Image /Rect [0 0 10 10] /Status /sleeping >>"),
        entry(b"zerosize", b"<< /Subtype /Text /Rect [0 0 10 10] /fontsize 0 >>"))])
    # values each callee refuses, read from the Block before anything is placed: one Block a
    # value, named after it; the two none colours are sound
    # PDF numbers have no exponent: 10^20 written out
    HUGE = b"[0 0 1" + b"0" * 20 + b" 1" + b"0" * 20 + b"]"

    def tb(name, extra, rect=b"[50 50 250 100]"):
        return entry(name, text_block(name, rect=rect, extra=b"/defaulttext (x) " + extra))

    def xb(name, kind, extra, rect=b"[50 150 250 250]"):
        return entry(name, b"<< /Type /Block /Name /" + name + b" /Subtype /" + kind +
                     b" /Rect " + rect + b" " + extra + b" >>")
    f["values-out-of-range.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        tb(b"fillnone", b"/fillcolor [/None]"),
        tb(b"strokenone", b"/strokecolor [/None] /textrendering 1"),
        tb(b"localebogus", b"/textflow true /locale (qq_QQ)"),
        tb(b"locale300", b"/textflow true /locale (" + b"a" * 300 + b")"),
        tb(b"linewidthneg", b"/bordercolor [/DeviceGray 0] /linewidth -5"),
        tb(b"linewidthhuge", b"/bordercolor [/DeviceGray 0] /linewidth 100000000000"),
        entry(b"fontsizehuge", b"<< /Type /Block /Name /fontsizehuge /Subtype /Text "
              b"/Rect [50 50 250 100] /fontname (Helvetica) /fontsize 100000000000 "
              b"/fitmethod /nofit /defaulttext (x) >>"),
        tb(b"recthuge", b"", rect=HUGE),
        # corners PDF numbers hold, a side they do not
        tb(b"rectwide", b"/backgroundcolor [/DeviceGray 0.5]",
           rect=b"[-2000000000 -2000000000 2000000000 2000000000]"),
        entry(b"fontsizestring", b"<< /Type /Block /Name /fontsizestring /Subtype /Text "
              b"/Rect [50 50 250 100] /fontname (Helvetica) /fontsize (big) /defaulttext (x) >>"),
        tb(b"textrendering99", b"/textrendering 99"),
        tb(b"dashneg", b"/dasharray [-1 -1]"),
        tb(b"opacity5", b"/opacityfill 5"),
        tb(b"blendbogus", b"/blendmode (Bogus)"),
        tb(b"shapingcore", b"/shaping true"),
        tb(b"rgbover", b"/fillcolor [/DeviceRGB [1 0 3]]"),
        tb(b"alignbeyond", b"/alignchar 1" + b"0" * 30),
        xb(b"scale0", b"Image", b"/scale 0"),
        xb(b"dpineg", b"Image", b"/dpi -5"),
        xb(b"imagerecthuge", b"Image", b"", rect=HUGE),
        xb(b"pdfrecthuge", b"PDF", b"", rect=HUGE),
        xb(b"graphicsrecthuge", b"Graphics", b"", rect=HUGE),
        xb(b"page0", b"PDF", b"/defaultpdf (one-page.pdf) /defaultpdfpage 0"),
        xb(b"pagemin", b"PDF", b"/defaultpdf (one-page.pdf) /defaultpdfpage -2147483648"),
        xb(b"page2", b"PDF", b"/defaultpdf (one-page.pdf) /defaultpdfpage 2"),
        # values only the placement would refuse: a size no text can have, spacing and
        # scaling whose text matrix cannot be applied, a scale no PDF number holds
        entry(b"fontsizetiny", b"<< /Type /Block /Name /fontsizetiny /Subtype /Text "
              b"/Rect [50 50 250 100] /fontname (Helvetica) /fontsize 0.000000001 "
              b"/defaulttext (x) >>"),
        entry(b"charspacinghuge", text_block(b"charspacinghuge", extra=b"/defaulttext (a sentence) "
                                             b"/charspacing 2000000000")),
        entry(b"horizscalinghuge", text_block(b"horizscalinghuge", extra=b"/defaulttext (a sentence) "
                                              b"/horizscaling 2000000000")),
        tb(b"shapingflow", b"/textflow true /shaping true"),
        xb(b"scalehuge", b"Image", b"/scale 300000000 /fitmethod /nofit"),
        # sound Blocks that the fill's options give bad values
        tb(b"line", b""),
        entry(b"sentence", text_block(b"sentence", extra=b"/defaulttext (a sentence)")),
        tb(b"flow", b"/textflow true"),
        xb(b"image", b"Image", b""))])
    # a spot colour the output document defines, named by a Block
    f["names-existing-spot-colour.pdf"] = document(b"6 0 R", extra_objs=[blocks_dict(
        entry(b"spot", text_block(b"spot", extra=b"/defaulttext (x) "
                                  b"/backgroundcolor [[/Separation /SpotB] 1]")))])
    doc = document(b"6 0 R", extra_objs=[blocks_dict(GOOD)])
    f["truncated-in-blocks.pdf"] = doc[:doc.rfind(b"/Dear")]
    return f


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)
    for i, (name, data) in enumerate(sorted(fixtures().items())):
        with open(os.path.join(OUT, name), "wb") as fh:
            fh.write(data)
        # the huge file is a fixture only; the fuzzer makes its own big strings. A seed starts
        # with the byte that picks the fills' option lists: spread over them.
        if len(data) < 50000:
            with open(os.path.join(SEEDS, name[:-4]), "wb") as fh:
                fh.write(bytes([(i * 37) % 256]) + data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
