#!/usr/bin/env python3
"""Damages a PDF the way files are damaged in practice, for the reader's repair tests.

usage: damage_pdf.py MODE IN OUT

MODE: cut (the last third is lost), shift (bytes inserted in the middle move every later
object away from its stated offset), startxref (startxref points into the middle of the
file), table (the cross-reference table or stream at startxref is overwritten),
nostartxref (the startxref keyword is gone)."""
import sys


def main():
    mode, src, dst = sys.argv[1:4]
    data = bytearray(open(src, "rb").read())
    if mode == "cut":
        data = data[:len(data) * 2 // 3]
    elif mode == "shift":
        mid = data.find(b" obj", len(data) // 3)
        mid = data.rfind(b"\n", 0, mid) + 1
        data[mid:mid] = b"% inserted junk that shifts every later object\n" * 3
    elif mode == "startxref":
        at = data.rfind(b"startxref")
        end = data.find(b"%%EOF", at)
        data[at:end] = b"startxref\n%d\n" % (len(data) // 2)
    elif mode == "table":
        at = data.rfind(b"startxref")
        pos = int(data[at + 9:].split()[0])
        data[pos:pos + 40] = b"x" * 40
    elif mode == "nostartxref":
        at = data.rfind(b"startxref")
        data[at:at + 9] = b"         "
    else:
        sys.exit("unknown mode " + mode)
    open(dst, "wb").write(data)


if __name__ == "__main__":
    main()
