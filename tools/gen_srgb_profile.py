#!/usr/bin/python3
"""Builds the library's built-in sRGB display profile (src/color/pdf_srgb_data.cpp).

Every number is computed here from the published definitions, not taken from any profile
file:
  - IEC 61966-2.1 (sRGB): primaries x,y R 0.64 0.33, G 0.30 0.60, B 0.15 0.06, white D65
    x,y 0.3127 0.3290, transfer V <= 0.04045: V / 12.92, else ((V + 0.055) / 1.055) ** 2.4,
    display luminance 80 cd/m2, reference ambient 64 lux, veiling glare 1 %;
  - ICC.1 (profile format, version 2.1): the D50 connection-space white X 0.9642,
    Y 1.0, Z 0.8249 and the Bradford cone matrix used to adapt the colourants to it.
The profile has 17 tags ('rTRC', 'gTRC' and 'bTRC' share one 1024-entry curve) and is
exactly 3,144 bytes; the copyright text is padded to reach that size.
    /usr/bin/python3 tools/gen_srgb_profile.py
"""

import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "color",
                   "pdf_srgb_data.cpp")
SIZE = 3144

D50 = (0.9642, 1.0, 0.8249)
BRADFORD = ((0.8951, 0.2664, -0.1614), (-0.7502, 1.7135, 0.0367), (0.0389, -0.0685, 1.0296))


def xy_to_XYZ(x, y):
    return (x / y, 1.0, (1.0 - x - y) / y)


def mat_vec(m, v):
    return tuple(sum(m[i][k] * v[k] for k in range(3)) for i in range(3))


def mat_mul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3))
                 for i in range(3))


def inverse(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return ((( e * i - f * h) / det, -(b * i - c * h) / det, (b * f - c * e) / det),
            (-(d * i - f * g) / det, (a * i - c * g) / det, -(a * f - c * d) / det),
            (( d * h - e * g) / det, -(a * h - b * g) / det, (a * e - b * d) / det))


def colourants():
    white = xy_to_XYZ(0.3127, 0.3290)
    prims = [xy_to_XYZ(0.64, 0.33), xy_to_XYZ(0.30, 0.60), xy_to_XYZ(0.15, 0.06)]
    # scale the primaries so that they add up to the white
    p = tuple(tuple(prims[j][i] for j in range(3)) for i in range(3))
    s = mat_vec(inverse(p), white)
    rgb = [tuple(prims[j][i] * s[j] for i in range(3)) for j in range(3)]
    # Bradford adaptation from D65 to the D50 connection space
    src = mat_vec(BRADFORD, white)
    dst = mat_vec(BRADFORD, D50)
    scale = ((dst[0] / src[0], 0, 0), (0, dst[1] / src[1], 0), (0, 0, dst[2] / src[2]))
    adapt = mat_mul(inverse(BRADFORD), mat_mul(scale, BRADFORD))
    return white, [mat_vec(adapt, c) for c in rgb]


def s15(v):
    return struct.pack(">i", int(round(v * 65536)))


def xyz_tag(v):
    return b"XYZ " + bytes(4) + b"".join(s15(c) for c in v)


def desc_tag(text):
    a = text.encode("ascii") + b"\0"
    # no Unicode text, no ScriptCode text, the 67-byte ScriptCode field
    return b"desc" + bytes(4) + struct.pack(">I", len(a)) + a + bytes(8) + bytes(3) + bytes(67)


def curve_tag():
    vals = []
    for i in range(1024):
        v = i / 1023.0
        lin = v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
        vals.append(int(round(lin * 65535)))
    return b"curv" + bytes(4) + struct.pack(">I", 1024) + b"".join(struct.pack(">H", x) for x in vals)


def build():
    white, (r, g, b) = colourants()
    lum = 80.0
    ambient = 64.0  # lux; the luminance of a perfect diffuser under it is lux / pi
    illum = tuple(c * ambient / 3.141592653589793 for c in D50)
    surround = tuple(c * 0.2 for c in illum)
    view = (b"view" + bytes(4) + b"".join(s15(c) for c in illum) +
            b"".join(s15(c) for c in surround) + struct.pack(">I", 1))  # D50
    meas = (b"meas" + bytes(4) + struct.pack(">I", 1) + bytes(12) + struct.pack(">I", 0) +
            struct.pack(">I", int(round(0.01 * 65536))) + struct.pack(">I", 2))  # 1931 2 deg, D65
    tags = [
        ["cprt", None],
        ["desc", desc_tag("sRGB IEC61966-2.1")],
        ["wtpt", xyz_tag(white)],
        ["bkpt", xyz_tag((0, 0, 0))],
        ["rXYZ", xyz_tag(r)],
        ["gXYZ", xyz_tag(g)],
        ["bXYZ", xyz_tag(b)],
        ["dmnd", desc_tag("IEC http://www.iec.ch")],
        ["dmdd", desc_tag("IEC 61966-2.1 Default RGB colour space - sRGB")],
        ["vued", desc_tag("Reference Viewing Condition in IEC61966-2.1")],
        ["view", view],
        ["lumi", xyz_tag((white[0] * lum, lum, white[2] * lum))],
        ["meas", meas],
        ["tech", b"sig " + bytes(4) + b"CRT "],
        ["rTRC", curve_tag()],
        ["gTRC", "rTRC"],
        ["bTRC", "rTRC"],
    ]
    copyright_text = b"text" + bytes(4) + b"Public domain; from IEC 61966-2.1 numbers\0"

    def layout(cprt):
        tags[0][1] = cprt
        at = 128 + 4 + 12 * len(tags)
        body = b""
        placed = {}
        entries = []
        for sig, data in tags:
            if isinstance(data, str):
                entries.append((sig,) + placed[data])
                continue
            pad = (-at) % 4
            body += bytes(pad)
            at += pad
            placed[sig] = (at, len(data))
            entries.append((sig, at, len(data)))
            body += data
            at += len(data)
        return entries, body, at

    _, _, total = layout(copyright_text)
    assert total <= SIZE, total
    cprt = copyright_text + bytes(SIZE - total)
    entries, body, total = layout(cprt)
    assert total == SIZE, total

    header = bytearray(128)
    struct.pack_into(">I", header, 0, SIZE)
    header[8], header[9] = 0x02, 0x10  # version 2.1.0
    header[12:16] = b"mntr"
    header[16:20] = b"RGB "
    header[20:24] = b"XYZ "
    struct.pack_into(">6H", header, 24, 2026, 1, 1, 0, 0, 0)
    header[36:40] = b"acsp"
    header[68:80] = b"".join(s15(c) for c in D50)
    table = struct.pack(">I", len(entries)) + b"".join(
        sig.encode("ascii") + struct.pack(">II", off, ln) for sig, off, ln in entries)
    data = bytes(header) + table + body
    assert len(data) == SIZE
    return data


def main():
    data = build()
    pieces = [data[i:i + 304] for i in range(0, len(data), 304)]
    assert [len(x) for x in pieces] == [304] * 10 + [104]
    with open(OUT, "w") as f:
        f.write("// Generated by tools/gen_srgb_profile.py from the published IEC 61966-2.1 sRGB\n"
                "// numbers and the ICC.1 connection-space white. Do not edit.\n")
        f.write('#include "color/pdf_icc.h"\n\n')
        for n, piece in enumerate(pieces):
            f.write("static const unsigned char srgb_%d[%d] = {\n" % (n, len(piece)))
            for i in range(0, len(piece), 16):
                f.write("    " + ", ".join("0x%02x" % c for c in piece[i:i + 16]) + ",\n")
            f.write("};\n")
        f.write("\nconst unsigned char *const pdf_srgb_profile[] = {\n    ")
        f.write(", ".join("srgb_%d" % n for n in range(len(pieces))) + ", nullptr};\n")
        f.write("const size_t pdf_srgb_profile_len[] = {\n    ")
        f.write(", ".join(str(len(x)) for x in pieces) + ", 0};\n")


if __name__ == "__main__":
    main()
