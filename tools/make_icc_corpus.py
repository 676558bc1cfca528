#!/usr/bin/python3
"""Writes small ICC profiles into fuzz/corpus/fuzz_icc: one or more per tag type the
profile reader loads (desc, mluc, XYZ, sf32, uf32, ui08, ui16, ui32, ui64, dtim), the types
it only lists (text, curv, para, mft2), in version 2 and version 4 headers, with the edge
cases of each parser (missing sections, unterminated texts, shared and odd-sized records).
Every byte is made here from the layout of the published ICC.1 format; nothing is copied.

    /usr/bin/python3 tools/make_icc_corpus.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "fuzz_icc")


def s15(v):
    return struct.pack(">i", int(round(v * 65536)))


def u16f16(v):
    return struct.pack(">I", int(round(v * 65536)))


def xyz(x, y, z):
    return s15(x) + s15(y) + s15(z)


def tag(ttype, payload):
    return ttype.encode() + b"\0\0\0\0" + payload


def desc(ascii_text, unicode_text=None, script=None, terminate=True):
    a = ascii_text.encode() + (b"\0" if terminate else b"")
    body = struct.pack(">I", len(a)) + a
    if unicode_text is None:
        body += struct.pack(">II", 0, 0)
    else:
        u = unicode_text.encode("utf-16-be") + (b"\0\0" if terminate else b"")
        body += struct.pack(">II", 0x656E5553, len(u) // 2) + u
    if script is None:
        body += struct.pack(">HB", 0, 0) + bytes(67)
    else:
        s = script.encode() + (b"\0" if terminate else b"")
        body += struct.pack(">HB", 0, len(s)) + s.ljust(67, b"\0")
    return tag("desc", body)


def mluc(names, rsize=12, shared=False):
    """names: (language, country, text) rows; shared: every record points at one text."""
    count = len(names)
    head = struct.pack(">II", count, rsize)
    table_end = 16 + count * rsize
    records = b""
    texts = b""
    for i, (lang, country, text) in enumerate(names):
        data = text.encode("utf-16-be")
        off = table_end if shared else table_end + len(texts)
        rec = lang.encode() + country.encode() + struct.pack(">II", len(data), off)
        records += rec.ljust(rsize, b"\0")
        if not shared or i == 0:
            texts += data
    return tag("mluc", head + records + texts)


def text(t):
    return tag("text", t.encode() + b"\0")


def curv(points):
    return tag("curv", struct.pack(">I", len(points)) + b"".join(struct.pack(">H", p) for p in points))


def para(function, params):
    return tag("para", struct.pack(">HH", function, 0) + b"".join(s15(p) for p in params))


def dtim(y, mo, d, h, mi, s):
    return tag("dtim", struct.pack(">6H", y, mo, d, h, mi, s))


def array(ttype, fmt, values):
    return tag(ttype, b"".join(struct.pack(fmt, v) if not callable(fmt) else fmt(v) for v in values))


def profile(tags, version=(2, 0x10), cls="mntr", space="RGB ", pcs="XYZ "):
    """tags: (signature, bytes) rows, or (signature, index) to share an earlier row's data."""
    count = len(tags)
    offset = 128 + 4 + 12 * count
    table = b""
    data = b""
    placed = []
    for sig, body in tags:
        if isinstance(body, int):
            off, size = placed[body]
        else:
            while (offset + len(data)) % 4:
                data += b"\0"
            off, size = offset + len(data), len(body)
            data += body
        placed.append((off, size))
        table += sig.encode() + struct.pack(">II", off, size)
    size = 128 + 4 + len(table) + len(data)
    header = struct.pack(">I", size) + b"none"
    header += bytes([version[0], version[1], 0, 0])
    header += cls.encode() + space.encode() + pcs.encode()
    header += struct.pack(">6H", 2026, 1, 1, 0, 0, 0)
    header += b"acsp" + b"APPL" + struct.pack(">I", 0) + b"none" + b"none"
    header += bytes(8) + struct.pack(">I", 0) + xyz(0.9642, 1.0, 0.8249) + b"none"
    header += bytes(16) + bytes(28)
    assert len(header) == 128
    return header + struct.pack(">I", count) + table + data


WHITE = ("wtpt", tag("XYZ ", xyz(0.9642, 1.0, 0.8249)))
RGB_MATRIX = [
    ("rXYZ", tag("XYZ ", xyz(0.4361, 0.2225, 0.0139))),
    ("gXYZ", tag("XYZ ", xyz(0.3851, 0.7169, 0.0971))),
    ("bXYZ", tag("XYZ ", xyz(0.1431, 0.0606, 0.7141))),
]


def files():
    names = [("en", "US", "Corpus display"), ("de", "DE", "Korpus-Anzeige"), ("ja", "JP", "\u30b3\u30fc\u30d1\u30b9")]
    gamma = curv([0x0233])
    table = curv([0, 1000, 9000, 30000, 65535])
    yield "tags-v2-desc-text-curv.icc", profile(
        [("desc", desc("Corpus v2", "Corpus v2", "Corpus")), ("cprt", text("No copyright")), WHITE]
        + RGB_MATRIX + [("rTRC", gamma), ("gTRC", 6), ("bTRC", 6)])
    yield "tags-v2-desc-ascii-only.icc", profile(
        [("desc", desc("ASCII only")), ("cprt", text("none")), WHITE, ("kTRC", table)],
        cls="mntr", space="GRAY")
    yield "tags-v2-desc-unterminated.icc", profile(
        [("desc", desc("no end", "no end", "no end", terminate=False)), WHITE], space="GRAY")
    yield "tags-v2-desc-long-script.icc", profile(
        [("desc", desc("script", None, "s" * 66)), WHITE], space="GRAY")
    yield "tags-v4-mluc-para.icc", profile(
        [("desc", mluc(names)), ("cprt", mluc(names[:1])), WHITE] + RGB_MATRIX
        + [("rTRC", para(0, [2.2])), ("gTRC", para(3, [2.4, 0.9479, 0.0521, 0.0774, 0.0405])),
           ("bTRC", para(4, [2.4, 0.9479, 0.0521, 0.0774, 0.0405, 0.0, 0.0]))],
        version=(4, 0x30))
    yield "tags-v4-mluc-wide-records.icc", profile(
        [("desc", mluc(names, rsize=16)), WHITE], version=(4, 0x20), space="GRAY")
    yield "tags-v4-mluc-shared-text.icc", profile(
        [("desc", mluc(names, shared=True)), WHITE], version=(4, 0x20), space="GRAY")
    yield "tags-v4-mluc-one-empty.icc", profile(
        [("desc", mluc([("en", "US", "")])), WHITE], version=(4, 0x40), space="GRAY")
    yield "tags-v4-arrays.icc", profile(
        [("desc", mluc(names[:1])), WHITE,
         ("sf32", array("sf32", s15, [1.0, -0.5, 0.25, 1024.0])),
         ("uf32", array("uf32", u16f16, [1.0, 0.5, 65535.0])),
         ("ui08", array("ui08", ">B", [0, 1, 127, 255])),
         ("ui16", array("ui16", ">H", [0, 65535, 4660])),
         ("ui32", array("ui32", ">I", [0, 4294967295, 305419896])),
         ("ui64", array("ui64", ">Q", [0, 18446744073709551615, 81985529216486895])),
         ("XYZa", tag("XYZ ", xyz(0.1, 0.2, 0.3) + xyz(-1.0, 0.0, 2.0))),
         ("calt", dtim(2026, 12, 28, 4, 0, 0))],
        version=(4, 0x20), space="GRAY")
    yield "tags-v2-press-cmyk.icc", profile(
        [("desc", desc("Corpus press", "Corpus press")), ("cprt", text("none")), WHITE,
         ("A2B0", tag("mft2", bytes(44))), ("B2A0", 3), ("gamt", 3), ("A2B1", 3), ("B2A1", 3),
         ("A2B2", 3), ("B2A2", 3), ("calt", dtim(2001, 2, 3, 4, 5, 6))],
        cls="prtr", space="CMYK", pcs="Lab ")
    yield "tags-v4-wrong-types.icc", profile(
        [("desc", text("desc must not be text")), ("wtpt", curv([1])), ("calt", tag("dtim", bytes(4))),
         ("sf32", tag("ui08", b"\1\2"))],
        version=(4, 0x20), space="GRAY")


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in files():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
