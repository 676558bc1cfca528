#!/usr/bin/env python3
"""Generates src/pdfread/pdp_faxtab.inc, the lookup tables of the CCITT fax decoder.

Source: the code lists of ITU-T Recommendation T.4 (07/2003), Table 1 (terminating
codes), Table 2 (make-up codes), Table 3 (extended make-up codes, shared by both colours)
and Table 4 (two-dimensional mode codes), which ITU-T Recommendation T.6 (11/1988),
Table 1, uses unchanged. The code words are transcribed below in transmission order.

Each table is indexed by the next 7, 12 or 13 input bits with the first bit in bit 0;
every index whose low L bits spell a code word of length L holds that code's entry.
The script checks that the lists are prefix-free and cover their index space as expected.

Run: python3 tools/gen_fax_tables.py > src/pdfread/pdp_faxtab.inc
"""

WHITE_TERM = """
00110101 000111 0111 1000 1011 1100 1110 1111 10011 10100 00111 01000 001000 000011 110100
110101 101010 101011 0100111 0001100 0001000 0010111 0000011 0000100 0101000 0101011
0010011 0100100 0011000 00000010 00000011 00011010 00011011 00010010 00010011 00010100
00010101 00010110 00010111 00101000 00101001 00101010 00101011 00101100 00101101 00000100
00000101 00001010 00001011 01010010 01010011 01010100 01010101 00100100 00100101 01011000
01011001 01011010 01011011 01001010 01001011 00110010 00110011 00110100
""".split()

BLACK_TERM = """
0000110111 010 11 10 011 0011 0010 00011 000101 000100 0000100 0000101 0000111 00000100
00000111 000011000 0000010111 0000011000 0000001000 00001100111 00001101000 00001101100
00000110111 00000101000 00000010111 00000011000 000011001010 000011001011 000011001100
000011001101 000001101000 000001101001 000001101010 000001101011 000011010010 000011010011
000011010100 000011010101 000011010110 000011010111 000001101100 000001101101 000011011010
000011011011 000001010100 000001010101 000001010110 000001010111 000001100100 000001100101
000001010010 000001010011 000000100100 000000110111 000000111000 000000100111 000000101000
000001011000 000001011001 000000101011 000000101100 000001011010 000001100110 000001100111
""".split()

# make-up codes for 64, 128, ... 1728
WHITE_MAKEUP = """
11011 10010 010111 0110111 00110110 00110111 01100100 01100101 01101000 01100111 011001100
011001101 011010010 011010011 011010100 011010101 011010110 011010111 011011000 011011001
011011010 011011011 010011000 010011001 010011010 011000 010011011
""".split()

BLACK_MAKEUP = """
0000001111 000011001000 000011001001 000001011011 000000110011 000000110100 000000110101
0000001101100 0000001101101 0000001001010 0000001001011 0000001001100 0000001001101
0000001110010 0000001110011 0000001110100 0000001110101 0000001110110 0000001110111
0000001010010 0000001010011 0000001010100 0000001010101 0000001011010 0000001011011
0000001100100 0000001100101
""".split()

# extended make-up codes for 1792, 1856, ... 2560
EXT_MAKEUP = """
00000001000 00000001100 00000001101 000000010010 000000010011 000000010100 000000010101
000000010110 000000010111 000000011100 000000011101 000000011110 000000011111
""".split()

# states of the decoder
S_PASS, S_HORIZ, S_V0, S_VR, S_VL, S_EXT, S_TERMW, S_TERMB, S_MAKEUPW, S_MAKEUPB, \
    S_MAKEUP, S_EOL = range(1, 13)

MODES = [("0001", S_PASS, 0), ("001", S_HORIZ, 0), ("1", S_V0, 0),
         ("011", S_VR, 1), ("000011", S_VR, 2), ("0000011", S_VR, 3),
         ("010", S_VL, 1), ("000010", S_VL, 2), ("0000010", S_VL, 3),
         ("0000001", S_EXT, 0), ("0000000", S_EOL, 0)]


def check_prefix_free(codes, what):
    for i, (a, _, _) in enumerate(codes):
        for j, (b, _, _) in enumerate(codes):
            if i != j and b.startswith(a):
                raise SystemExit(f"{what}: {a} is a prefix of {b}")


def build(bits, codes, what):
    check_prefix_free(codes, what)
    table = [(0, 0, 0)] * (1 << bits)
    for code, state, param in codes:
        n = len(code)
        assert n <= bits, (what, code)
        low = sum(1 << i for i, c in enumerate(code) if c == "1")
        for high in range(1 << (bits - n)):
            table[low | (high << n)] = (state, n, param)
    return table


def colour_codes(term, makeup, sterm, smakeup):
    assert len(term) == 64 and len(makeup) == 27 and len(EXT_MAKEUP) == 13
    codes = [(c, sterm, i) for i, c in enumerate(term)]
    codes += [(c, smakeup, 64 * (i + 1)) for i, c in enumerate(makeup)]
    codes += [(c, S_MAKEUP, 1792 + 64 * i) for i, c in enumerate(EXT_MAKEUP)]
    codes.append(("0" * 11, S_EOL, 0))
    return codes


def emit(name, table):
    print(f"static const wex_faxtab {name}[{len(table)}] = {{")
    row = []
    for s, w, p in table:
        row.append(f"{{{s},{w},{p}}}")
        if len(row) == 8:
            print("    " + ",".join(row) + ",")
            row = []
    print("};")


def main():
    main_t = build(7, MODES, "MainTable")
    assert all(e[0] != 0 for e in main_t)
    white = build(12, colour_codes(WHITE_TERM, WHITE_MAKEUP, S_TERMW, S_MAKEUPW), "white")
    black = build(13, colour_codes(BLACK_TERM, BLACK_MAKEUP, S_TERMB, S_MAKEUPB), "black")
    print("// Generated by tools/gen_fax_tables.py from the code lists of ITU-T T.4")
    print("// Tables 1 to 4 (T.6 Table 1); do not edit.")
    emit("MainTable", main_t)
    emit("WhiteTable", white)
    emit("BlackTable", black)


main()
