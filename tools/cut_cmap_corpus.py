#!/usr/bin/env python3
"""Cuts the seed corpus of fuzz/fuzz_cmap.cpp from the CMap files of Debian's poppler-data
(BSD licence, /usr/share/poppler/cMap) and adds a few hostile inputs of our own.

    apt-get install poppler-data
    python3 tools/cut_cmap_corpus.py

Each seed is one mode byte (see the target) and CMap text: the file without its comment
header, its blocks cut to a few entries so that seeds stay small.
"""
import os
import re

SRC = "/usr/share/poppler/cMap"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "fuzz_cmap")


def cut(path, keep=6, blocks=8):
    text = open(path, encoding="latin-1").read()
    lines = [l for l in text.splitlines() if not l.startswith("%")]
    out, inblock, n, nblocks = [], False, 0, 0
    for line in lines:
        m = re.match(r"^\d+ (begin(cid|bf|notdef)(char|range))", line)
        if m:
            inblock, n = True, 0
            nblocks += 1
            if nblocks <= blocks:
                out.append(line)
            continue
        if inblock and line.startswith("end"):
            inblock = False
            if nblocks <= blocks:
                out.append(line)
            continue
        if inblock:
            n += 1
            if n > keep or nblocks > blocks:
                continue
        out.append(line)
    # Block counts no longer match the entries kept: the parser accepts early ends.
    return "\n".join(out) + "\n"


SEEDS = [
    ("sjis-code2cid", 0, "Adobe-Japan1/90ms-RKSJ-H"),
    ("hw-usecmap", 4, "Adobe-Japan1/UniJIS-UCS2-HW-H"),
    ("japan1-ucs2", 1, "Adobe-Japan1/Adobe-Japan1-UCS2"),
    ("gb1-ucs2-as-base", 5, "Adobe-GB1/Adobe-GB1-UCS2"),
    ("uhc-code2cid", 0, "Adobe-Korea1/KSCms-UHC-H"),
    ("cns-utf16", 0, "Adobe-CNS1/UniCNS-UTF16-H"),
    ("identity-v", 4, "Identity-V"),
    ("identity-h", 0, "Identity-H"),
]

HOSTILE = [
    ("self-usecmap", 4, "/FuzzBase usecmap endcmap\n"),
    ("notdefrange-4byte", 0, "1 beginnotdefrange <00000000> <ffffffff> 1 endnotdefrange\n"),
    ("cidrange-4byte", 0, "1 begincidrange <00000000> <ffffffff> 65000 endcidrange\n"),
    ("bfrange-full", 2, "3 beginbfrange <0000> <ffff> <4e00> <0000> <ffff> <d840dc00> <0000> <0010> [<0041> <fb01>] endbfrange\n"),
    ("tounicode-long", 2, "1 beginbfchar <01> <00410042004300440045004600470048004900500051> endbfchar\n"),
    ("unterminated", 0, "2 begincidchar <20> 1 (abc\n"),
    ("bad-order", 2, "1 beginbfrange <0009> <0008> <0041> endbfrange 1 beginbfchar <> <0041> endbfchar\n"),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, mode, rel in SEEDS:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes([mode]) + cut(os.path.join(SRC, rel)).encode("latin-1"))
    for name, mode, text in HOSTILE:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes([mode]) + text.encode("latin-1"))


if __name__ == "__main__":
    main()
