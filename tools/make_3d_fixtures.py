#!/usr/bin/env python3
"""Writes the 3D fixtures of tests/fixtures/media/: the smallest header-valid files of the
two 3D formats the library embeds.

minimal.u3d: one file header block of the U3D format (ECMA-363, 4th edition, 9.4.1):
    block type 0x00443355, data size, metadata size, then version 0.0, profile 0,
    declaration size (the header block itself: there are no declaration blocks), file size
    and character encoding 106 (UTF-8). Little-endian throughout.
minimal.prc: the file header of a PRC file without file structures (ISO 14739-1, the
    "PRC" signature, minimal version for read and authoring version, the file structure
    and application UUIDs, zero file structures, the model file offsets and zero
    uncompressed files).
not-prc.prc: the same bytes with the signature spoiled, for the signature check.

Run from anywhere: python3 tools/make_3d_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "media")


def u3d_header():
    data = struct.pack("<hhIIQI", 0, 0, 0, 0, 0, 106)
    size = 12 + len(data)
    data = struct.pack("<hhIIQI", 0, 0, 0, size, size, 106)
    return struct.pack("<III", 0x00443355, len(data), 0) + data


def prc_header():
    version = 8137
    uuid_file = struct.pack("<IIII", 0x56454C4C, 0x4F582020, 0x33443030, 0x00000001)
    uuid_app = struct.pack("<IIII", 0x56454C4C, 0x4F582020, 0x41505030, 0x00000001)
    head = b"PRC" + struct.pack("<II", version, version) + uuid_file + uuid_app
    head += struct.pack("<I", 0)  # file structures
    end = len(head) + 12
    head += struct.pack("<III", end, end, 0)  # model file start, end of file, uncompressed files
    return head


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "minimal.u3d": u3d_header(),
        "minimal.prc": prc_header(),
        "not-prc.prc": b"PRX" + prc_header()[3:],
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as fp:
            fp.write(data)


if __name__ == "__main__":
    main()
