#!/usr/bin/python3
"""Builds the constant Unicode, glyph-name and encoding tables of src/options/.

Reads licence-clean data from Debian packages and writes three C++ sources:
  src/options/pdc_glyphtab_data.cpp  glyph lists, ZapfDingbats, CFF strings, Courier set
  src/options/pdc_unitab_data.cpp    character tables, CJK forms, classes, HTML entities
  src/options/pdc_enc_data.cpp       the built-in 8-bit encodings

Packages read: aglfn, unicode-data, locales (glibc charmaps), python3-fonttools,
python3-pil, and Python's own codecs and html.entities.
Run from the repository root: tools/gen_unicode_tables.py
"""

import codecs
import gzip
import html.entities
import os
import sys

AGL_FILE = "/usr/share/aglfn/glyphlist.txt"
AGLFN_FILE = "/usr/share/aglfn/aglfn.txt"
ZADB_FILE = "/usr/share/aglfn/zapfdingbats.txt"
UNIDATA_FILE = "/usr/share/unicode/UnicodeData.txt"
CHARMAP_DIR = "/usr/share/i18n/charmaps"

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "options")

# ---- tables that are fixed by the library's own definition --------------------------------
# (source>target, hexadecimal) look-alike replacements
APPROXIMATE = """
0020>00A0 0027>2019 002D>2010 00A0>0020 00A1>0021 00AD>002D 00B5>03BC 00BF>003F 0110>00D0
0189>00D0 01C0>007C 01C3>0021 021A>0162 021B>0163 02B9>0027 02BA>0022 02BC>0027 02C4>005E
02C6>005E 02C8>0027 02C9>00AF 02CA>00B4 02CB>0060 02CD>005F 02DA>00B0 02DC>007E 0300>0060
0301>0027 0302>005E 0303>007E 0304>00AF 030A>00B0 030B>0022 030E>0022 0331>005F 0332>005F
037E>003B 0387>00B7 0394>2206 03A9>2126 03B2>00DF 03BC>00B5 0406>0049 04C0>0049 04D5>00E6
0589>003A 05C0>007C 05C3>003A 060C>002C 061B>003B 061F>003F 066A>0025 066D>002A 06D4>002E
2000>2002 2001>2003 2002>0020 2003>0020 2004>0020 2005>0020 2006>0020 2007>202F 2008>0020
2009>0020 200A>0020 2010>002D 2011>002D 2012>002D 2013>002D 2018>0027 2019>0027 201A>002C
201C>0022 201D>0022 2022>00B7 202F>00A0 2032>00B4 2033>0022 2035>0060 2039>003C 203A>003E
203C>0021 2044>002F 204E>002A 204F>003B 2052>0025 2070>00B0 20E5>005C 2126>03A9 212A>004B
212B>00C5 2160>0049 2205>00D8 2206>0394 220F>03A0 2211>03A3 2212>002D 2215>2044 2216>005C
2217>002A 2219>00B7 2223>007C 2236>003A 223C>007E 226A>00AB 226B>00BB 22C5>00B7 2300>2205
2303>005E 2329>003C 232A>003E 266F>0023 2731>002A 2758>007C 2762>0021 27E8>003C 27E9>003E
3000>0020 3001>002C 3002>002E 3003>0022 3008>003C 3009>003E 300A>27EA 300B>27EB 301A>27E6
301B>27E7 30FB>00B7 F6C1>015E F6C2>015F FFE8>007C
"""
# (source>target) ligatures and composite characters, in row order
LIGATURES = """
203C>0021 203C>0021 2047>003F 2047>003F 2048>003F 2048>0021 2049>0021 2049>003F F701>0E34
F702>0E35 F703>0E36 F704>0E37 F705>0E48 F706>0E49 F707>0E4A F708>0E4B F709>0E4C F70A>0E48
F70B>0E49 F70C>0E4A F70D>0E4B F70E>0E4C F710>0E31 F711>0E2C F712>0E47 F713>0E48 F714>0E49
F715>0E4A F716>0E4B F717>0E4C F718>0E38 F719>0E39 F71A>0E3A F8E5>23BA F8E6>23D0 F8E7>23AF
F8E8>00AE F8E9>00A9 F8EA>2122 F8EB>239B F8EC>239C F8ED>239D F8EE>23A1 F8EF>23A2 F8F0>23A3
F8F1>23A7 F8F2>23A8 F8F3>23A9 F8F4>23AA F8F5>23AE F8F6>239E F8F7>239F F8F8>23A0 F8F9>23A4
F8FA>23A5 F8FB>23A6 F8FC>23AB F8FD>23AC F8FE>23AD F8FF>0061 F8FF>0070 F8FF>0070 F8FF>006C
F8FF>0065 FB00>0066 FB00>0066 FB01>0066 FB01>0069 FB02>0066 FB02>006C FB03>0066 FB03>0066
FB03>0069 FB04>0066 FB04>0066 FB04>006C FB05>017F FB05>0074 FB06>0073 FB06>0074 FB13>0574
FB13>0576 FB14>0574 FB14>0565 FB15>0574 FB15>056B FB16>057E FB16>0576 FB17>0574 FB17>056D
"""
# (first:class) break classes of the textflow
CHARCLASSES = """
0000:0 0009:4 000A:-1 000E:0 0020:11 0021:1 0022:12 0023:8 0025:7 0026:0 0028:6 0029:1
002A:9 0030:5 003A:9 003F:1 0040:0 005B:6 005C:9 005D:1 005E:0 007B:6 007C:9 007D:1 007E:9
007F:0 0085:-1 0086:0 00A0:3 00A1:8 00A2:7 00A3:8 00A6:9 00A7:8 00A8:0 00A9:8 00AA:7 00AB:1
00AC:8 00AD:4 00AE:7 00AF:0 00B0:7 00B1:8 00B2:7 00B4:8 00B5:7 00B6:4 00B7:9 00B8:0 00B9:7
00BB:6 00BC:5 00BF:8 00C0:0 00D7:9 00D8:0 00F7:9 00F8:0 1100:10 1200:0 2000:4 2007:3 2008:4
200C:0 2010:4 2011:3 2012:4 2014:2 2015:0 2018:6 2019:0 201A:6 201B:1 201C:6 201D:1 201E:6
201F:1 2020:7 2022:0 2027:4 2028:-1 202A:0 202F:3 2030:7 2038:0 2039:6 203A:1 203B:7 203C:1
203D:0 2044:9 2045:6 2046:1 204A:0 207D:6 207E:1 207F:0 208D:6 208E:1 20A0:8 20A7:7 20A8:8
20D0:0 2103:7 2104:0 2109:7 210A:0 2116:8 2117:0 2329:6 232A:1 232B:0 23B4:6 23B5:1 23B6:0
275B:6 275C:1 275D:6 275E:1 2761:0 2762:1 2764:0 2768:6 2769:1 276A:6 276B:1 276C:6 276D:1
276E:6 276F:1 2770:6 2771:1 2772:6 2773:1 2774:6 2775:1 2776:0 27E6:6 27E7:1 27E8:6 27E9:1
27EA:6 27EB:1 27EC:0 2E80:10 3001:1 3003:10 3005:9 3006:10 3008:6 3009:1 300A:6 300B:1
300C:6 300D:1 300E:6 300F:1 3010:6 3011:1 3012:10 3014:6 3015:1 3016:6 3017:1 3018:6 3019:1
301A:6 301B:1 301C:9 301D:6 301E:1 3020:10 303B:9 303D:10 3041:9 3042:10 3043:9 3044:10
3045:9 3046:10 3047:9 3048:10 3049:9 304A:10 3063:9 3064:10 3083:9 3084:10 3085:9 3086:10
3087:9 3088:10 308E:9 308F:10 3095:9 3099:0 309B:9 309F:10 30A0:9 30A2:10 30A3:9 30A4:10
30A5:9 30A6:10 30A7:9 30A8:10 30A9:9 30AA:10 30C3:9 30C4:10 30E3:9 30E4:10 30E5:9 30E6:10
30E7:9 30E8:10 30EE:9 30EF:10 30F5:9 30F7:10 30FB:9 30FF:10 31F0:9 3200:10 4DC0:0 4E00:10
D800:0 FF01:1 FF02:10 FF04:8 FF05:7 FF06:10 FF08:6 FF09:1 FF0A:10 FF0C:1 FF0D:10 FF0E:1
FF0F:10 FF1A:9 FF1C:10 FF1F:1 FF20:10 FF3B:6 FF3C:10 FF3D:1 FF3E:10 FF5B:6 FF5C:10 FF5D:1
FF5E:10 FF5F:6 FF60:1 FF62:6 FF63:1 FF65:9 FF66:0 FF67:9 FF71:0 FFE0:7 FFE1:8 FFE2:10 FFE5:8
FFE8:0 FFFE:-1 FFFF:-2
"""
# (Private Use value>standard value) TeX math-extension glyphs
CTAN_TO_CMEX = """
10FF00>0028 10FF01>0029 10FF02>005B 10FF03>005D 10FF04>230A 10FF05>230B 10FF06>2308
10FF07>2309 10FF08>007B 10FF09>007D 10FF0A>2329 10FF0B>232A 10FF0C>2223 10FF0D>2225
10FF0E>002F 10FF0F>2216 10FF10>0028 10FF11>0029 10FF12>0028 10FF13>0029 10FF14>005B
10FF15>005D 10FF16>230A 10FF17>230B 10FF18>2308 10FF19>2309 10FF1A>007B 10FF1B>007D
10FF1C>2329 10FF1D>232A 10FF1E>002F 10FF1F>2216 10FF20>0028 10FF21>0029 10FF22>005B
10FF23>005D 10FF24>230A 10FF25>230B 10FF26>2308 10FF27>2309 10FF28>007B 10FF29>007D
10FF2A>2329 10FF2B>232A 10FF2C>002F 10FF2D>2216 10FF2E>002F 10FF2F>2216 10FF44>2329
10FF45>232A 10FF46>2294 10FF47>2294 10FF48>222E 10FF49>222E 10FF4A>2299 10FF4B>2299
10FF4C>2295 10FF4D>2295 10FF4E>2297 10FF4F>2297 10FF50>2211 10FF51>220F 10FF52>222B
10FF53>22C3 10FF54>22C2 10FF55>228E 10FF56>2227 10FF57>2228 10FF58>2211 10FF59>220F
10FF5A>222B 10FF5B>22C3 10FF5C>22C2 10FF5D>228E 10FF5E>2227 10FF5F>2228 10FF60>2210
10FF61>2210 10FF62>0302 10FF63>0302 10FF64>0302 10FF65>02DC 10FF66>02DC 10FF67>02DC
10FF68>005B 10FF69>005D 10FF6A>230A 10FF6B>230B 10FF6C>2308 10FF6D>2309 10FF6E>007B
10FF6F>007D 10FF70>221A 10FF71>221A 10FF72>221A 10FF73>221A 10FF74>221A 10FF75>221A
10FF76>221A 10FF77>21D1 10FF78>2191 10FF79>2193 10FF7A>FE37 10FF7B>FE37 10FF7C>FE38
10FF7D>FE38 10FF7E>21D1 10FF7F>21D3 10FFFB>20D7 10FFFC>0338
"""
# glyph names of the built-in Courier metrics, by glyph index
COURIER = """
.notdef space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft
parenright asterisk plus comma hyphen period slash zero one two three four five six seven
eight nine colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q
R S T U V W X Y Z bracketleft backslash bracketright asciicircum underscore quoteleft a b c
d e f g h i j k l m n o p q r s t u v w x y z braceleft bar braceright asciitilde exclamdown
cent sterling fraction yen florin section currency quotesingle quotedblleft guillemotleft
guilsinglleft guilsinglright fi fl endash dagger daggerdbl periodcentered paragraph bullet
quotesinglbase quotedblbase quotedblright guillemotright ellipsis perthousand questiondown
grave acute circumflex tilde macron breve dotaccent dieresis ring cedilla hungarumlaut
ogonek caron emdash AE ordfeminine Lslash Oslash OE ordmasculine ae dotlessi lslash oslash
oe germandbls onesuperior logicalnot mu trademark Eth onehalf plusminus Thorn onequarter
divide brokenbar degree thorn threequarters twosuperior registered minus eth multiply
threesuperior copyright Aacute Acircumflex Adieresis Agrave Aring Atilde Ccedilla Eacute
Ecircumflex Edieresis Egrave Iacute Icircumflex Idieresis Igrave Ntilde Oacute Ocircumflex
Odieresis Ograve Otilde Scaron Uacute Ucircumflex Udieresis Ugrave Yacute Ydieresis Zcaron
aacute acircumflex adieresis agrave aring atilde ccedilla eacute ecircumflex edieresis
egrave iacute icircumflex idieresis igrave ntilde oacute ocircumflex odieresis ograve otilde
scaron uacute ucircumflex udieresis ugrave yacute ydieresis zcaron zero.slash oneeighth
threeeighths fiveeighths seveneighths Eng Hbar IJ Ldot Tbar dcroat eng hbar ij ldot tbar
kgreenlandic napostrophe Delta Omega pi underscoredbl exclamdbl franc Euro estimated
partialdiff product summation uni2219 radical infinity integral approxequal notequal
lessequal greaterequal lozenge uni02C9 peseta quotereversed revlogicalnot f_i f_l a.superior
uni2560 n.superior uni2565 o.superior uni2534 uni2566 one.superior uni2555 uni255F
two.superior uni2514 uni2215 uni255E uni255B three.superior arrowup uni03A9 arrowdown
uni2502 Gamma Theta Phi uni2562 alpha uni255D uni256A uni2556 delta epsilon uni2553 sigma
uni2190 uni2558 tau arrowboth uni255C uni2563 uni251C uni2557 uni2554 arrowupdn arrowupdnbse
block uni256B uni2551 uni2564 uni2662 circle club diamond uni03D5 dkshade uni2500 uni255A
uni25C0 uni2304 uni00AD uni256C dnblock uni266C dotmath equivalence female uni2561 uni2552
uni03BC uni2524 uni2559 filledrect heart uni2192 uni2319 house uni2567 uni2568
uni0044_uni004D integralbt integraltp uni2569 intersection uni00A0 invbullet invcircle
uni250C uni2518 invsmileface uni2550 lfblock uni2510 ltshade uni25A0 uni252C male
musicalnote uni253C uni203E rtblock shade uni25B6 smileface spade sun triagdn triagup
uni2010 uni2113 upblock
"""
# the standard Latin character set
STD_LATIN = """
A AE Aacute Acircumflex Adieresis Agrave Alpha Aring Atilde B Beta C Ccedilla Chi D Delta E
Eacute Ecircumflex Edieresis Egrave Epsilon Eta Eth Euro F G Gamma H I Iacute Icircumflex
Idieresis Ifraktur Igrave Iota J K Kappa L Lambda Lslash M Mu N Ntilde Nu O OE Oacute
Ocircumflex Odieresis Ograve Omega Omicron Oslash Otilde P Phi Pi Psi Q R Rfraktur Rho S
Scaron Sigma T Tau Theta Thorn U Uacute Ucircumflex Udieresis Ugrave Upsilon Upsilon1 V W X
Xi Y Yacute Ydieresis Z Zcaron Zeta a aacute acircumflex acute adieresis ae agrave aleph
alpha ampersand angle angleleft angleright approxequal aring arrowboth arrowdblboth
arrowdbldown arrowdblleft arrowdblright arrowdblup arrowdown arrowhorizex arrowleft
arrowright arrowup arrowvertex asciicircum asciitilde asterisk asteriskmath at atilde b
backslash bar beta braceex braceleft braceleftbt braceleftmid bracelefttp braceright
bracerightbt bracerightmid bracerighttp bracketleft bracketleftbt bracketleftex
bracketlefttp bracketright bracketrightbt bracketrightex bracketrighttp breve brokenbar
bullet c caron carriagereturn ccedilla cedilla cent chi circlemultiply circleplus circumflex
club colon comma congruent copyright copyrightsans copyrightserif currency d dagger
daggerdbl degree delta diamond dieresis divide dollar dotaccent dotlessi dotmath e eacute
ecircumflex edieresis egrave eight element ellipsis emdash emptyset endash epsilon equal
equivalence eta eth exclam exclamdown existential f fi five fl florin four fraction g gamma
germandbls gradient grave greater greaterequal guillemotleft guillemotright guilsinglleft
guilsinglright h heart hungarumlaut hyphen i iacute icircumflex idieresis igrave infinity
integral integralbt integralex integraltp intersection iota j k kappa l lambda less
lessequal logicaland logicalnot logicalor lozenge lslash m macron minus minute mu multiply n
nine notelement notequal notsubset ntilde nu numbersign o oacute ocircumflex odieresis oe
ogonek ograve omega omega1 omicron one onehalf onequarter onesuperior ordfeminine
ordmasculine oslash otilde p paragraph parenleft parenleftbt parenleftex parenlefttp
parenright parenrightbt parenrightex parenrighttp partialdiff percent period periodcentered
perpendicular perthousand phi phi1 pi plus plusminus product propersubset propersuperset
proportional psi q question questiondown quotedbl quotedblbase quotedblleft quotedblright
quoteleft quoteright quotesinglbase quotesingle r radical radicalex reflexsubset
reflexsuperset registered registersans registerserif rho ring s scaron second section
semicolon seven sigma sigma1 similar six slash space spade sterling suchthat summation t tau
therefore theta theta1 thorn three threequarters threesuperior tilde trademark trademarksans
trademarkserif two twosuperior u uacute ucircumflex udieresis ugrave underscore union
universal upsilon v w weierstrass x xi y yacute ydieresis yen z zcaron zero zeta
"""
# base-list names with a second value
DOUBLE_MAPPING = """
"Delta" U+0394, "Omega" U+03A9, "Scedilla" U+F6C1, "Tcommaaccent" U+0162, "fraction" U+2215,
"hyphen" U+00AD, "macron" U+02C9, "mu" U+03BC, "periodcentered" U+2219, "scedilla" U+F6C2,
"space" U+00A0, "tcommaaccent" U+0163
"""
# names of characters that are no HTML 4.01 entity
EXTRA_CHARNAMES = """
"CR" U+000D, "CRLF" U+FFFF, "FF" U+000C, "HT" U+0009, "HY" U+002D, "LF" U+000A, "LRE"
U+202A, "LRM" U+200E, "LRO" U+202D, "LS" U+2028, "NBSP" U+00A0, "NEL" U+0085, "NNBSP"
U+202F, "PDF" U+202C, "PS" U+2029, "RLE" U+202B, "RLM" U+200F, "RLO" U+202E, "SHY" U+00AD,
"SP" U+0020, "VT" U+000B, "ZWJ" U+200D, "ZWNJ" U+200C, "formfeed" U+000C, "hortab" U+0009,
"hyphen" U+002D, "linefeed" U+000A, "linesep" U+2028, "newline" U+0085, "nnbsp" U+202F,
"parasep" U+2029, "return" U+000D, "space" U+0020, "verttab" U+000B
"""
# full-width signs and their compatibility decomposition
CJK_FULLWIDTH = [(0xFFE0, 0x00A2), (0xFFE1, 0x00A3), (0xFFE2, 0x00AC), (0xFFE3, 0x00AF),
                 (0xFFE4, 0x00A6), (0xFFE5, 0x00A5), (0xFFE6, 0x20A9)]

# ---- reading the sources ---------------------------------------------------------------------


def read_semicolon_list(path, name_first=True):
    """Rows (name, [values]) of a glyph list file, in file order."""
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split(";")
            if name_first:
                name, vals = fields[0], fields[1]
            else:
                vals, name = fields[0], fields[1]
            rows.append((name, [int(v, 16) for v in vals.split()]))
    return rows


def read_unicode_data():
    data = {}
    with open(UNIDATA_FILE, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            data[int(fields[0], 16)] = fields
    return data


def read_charmap(name):
    """Byte -> Unicode of a single-byte glibc character map."""
    table = [0] * 256
    with gzip.open(os.path.join(CHARMAP_DIR, name + ".gz"), "rt", encoding="ascii") as f:
        inmap = False
        for line in f:
            if line.startswith("CHARMAP"):
                inmap = True
                continue
            if line.startswith("END CHARMAP"):
                break
            if not inmap or not line.startswith("<U"):
                continue
            ucs, code = line.split()[:2]
            if len(code) != 4 or not code.startswith("/x"):
                continue
            table[int(code[2:], 16)] = int(ucs[2:-1], 16)
    return table


def codec_table(name):
    """Byte -> Unicode of a Python single-byte codec; 0 where the codec has no character."""
    table = []
    for b in range(256):
        try:
            table.append(ord(bytes([b]).decode(name)))
        except UnicodeDecodeError:
            table.append(0)
    return table


def pairs(text, sep, base=16):
    out = []
    for item in text.split():
        a, b = item.split(sep)
        out.append((int(a, 16), int(b, base)))
    return out


def quoted_pairs(text):
    """Rows of the form "name" U+XXXX, separated by commas."""
    out = []
    for item in " ".join(text.split()).split(","):
        name, value = item.split()
        out.append((name.strip('"'), int(value[2:], 16)))
    return out


# ---- glyph lists -------------------------------------------------------------------------------


def find_char(unidata, charname):
    for cp, fields in unidata.items():
        if fields[1] == charname:
            return cp
    return None


def split_glyph_lists(agl, aglfn_names, unidata):
    """The base list (the names that went into the glyph list for new fonts before their
    later removal: its names, the afii and commaaccent names, the corporate-use names and the
    f ligatures) and the extension list (all other names)."""
    base = {}
    for name, vals in agl:
        if len(vals) != 1:
            continue
        v = vals[0]
        if (name in aglfn_names or name.startswith("afii") or name.endswith("commaaccent")
                or 0xF600 <= v <= 0xF8FF or name in ("ff", "fi", "fl", "ffi", "ffl")):
            base[name] = v
    # [GKLNRST]commaaccent: the letter with comma below where Unicode has one
    for name in list(base):
        if name.endswith("commaaccent") and len(name) == len("commaaccent") + 1:
            letter = name[0]
            case = "CAPITAL" if letter.isupper() else "SMALL"
            cp = find_char(unidata, "LATIN %s LETTER %s WITH COMMA BELOW" % (case, letter.upper()))
            if cp is not None:
                base[name] = cp
    ext = [(n, v) for n, v in agl if n not in base]
    return base, ext


def by_value(rows, prefer):
    """One name per value: the preferred name, else the first in byte order."""
    best = {}
    for name, v in sorted(rows, key=lambda r: r[0].encode()):
        if v not in best or (name in prefer and best[v] not in prefer):
            best[v] = name
    return sorted(best.items())


SUPPLEMENTARY = [
    (".notavail", [0xFFFD]), (".null", [0x0000]), ("0script", [0x2134]), ("2bar", [0x01BB]),
    ("AA", [0x00C5]), ("arrowhookleft", [0x21A9]), ("zwspace", [0x200B]),
    # f-ligatures named by their components
    ("ffb", [0x66, 0x66, 0x62]), ("ffh", [0x66, 0x66, 0x68]), ("ffk", [0x66, 0x66, 0x6B]),
    ("fft", [0x66, 0x66, 0x74]),
]


# ---- Adobe corporate-use characters ----------------------------------------------------------

CUS_SUFFIXES = ("small", "oldstyle", "superior", "inferior", "serif", "fitted")

# rows whose meaning the glyph name does not spell
CUS_FIXED = {
    0xF634: [0x0020, 0x0326], 0xF635: [0x0020, 0x0326], 0xF636: [0x03D6], 0xF637: [0x0068],
    0xF642: [0x0025], 0xF64D: [0x20A1], 0xF64E: [0x20AC], 0xF64F: [0x0192], 0xF650: [0x0023],
    0xF651: [0x00A3], 0xF652: [0x00A5], 0xF653: [0x0024], 0xF654: [0x00A2],
    0xF66D: [0x0103], 0xF6AC: [0x017C], 0xF6AD: [0x0130],
    0xF6BA: [0x002D], 0xF6BB: [0x2013], 0xF6BC: [0x2014], 0xF6BE: [0x006A],
    0xF6BF: [0x004C, 0x004C], 0xF6C0: [0x006C, 0x006C], 0xF6C3: [0x0020, 0x0326],
    0xF6C1: [0x0053, 0x0327], 0xF6C2: [0x0073, 0x0327],
    0xF6C4: [0x0433], 0xF6C5: [0x0431], 0xF6C6: [0x0434], 0xF6C7: [0x043F], 0xF6C8: [0x0442],
    0xF6CC: [0x0020, 0x0308, 0x0301], 0xF6D7: [0x0020, 0x0308, 0x0301],
    0xF6CD: [0x0020, 0x0308, 0x0300], 0xF6D8: [0x0020, 0x0308, 0x0300],
    0xF6D3: [0x0020, 0x030F], 0xF6D6: [0x0020, 0x030F],
    0xF6D1: [0x02D8], 0xF6D4: [0x02D8], 0xF6D2: [0x02C6], 0xF6D5: [0x02C6],
    0xF6D9: [0x00A9], 0xF6DA: [0x00AE], 0xF6DB: [0x2122], 0xF6DC: [0x0031],
    0xF6DD: [0x0052, 0x0070], 0xF6DE: [0x2014], 0xF7FF: [0x00FF],
}


def adobe_cus(agl_single):
    """Corporate-use value -> the characters its glyph name stands for without its style."""
    rows = {}
    for name, v in agl_single.items():
        if not 0xF634 <= v <= 0xF7FF:
            continue
        stem = name
        for suffix in CUS_SUFFIXES:
            if stem.endswith(suffix) and len(stem) > len(suffix):
                stem = stem[: -len(suffix)]
                break
        target = None
        for cand in (stem, stem[:1].lower() + stem[1:]):
            t = agl_single.get(cand)
            if t is not None and not 0xF600 <= t <= 0xF8FF:
                target = t
                break
        if target is not None:
            rows[v] = [target]
    rows.update(CUS_FIXED)
    return [(src, dst) for src in sorted(rows) for dst in rows[src]]


# ---- encodings ---------------------------------------------------------------------------------


def controls(table, ranges):
    for lo, hi in ranges:
        for b in range(lo, hi + 1):
            table[b] = b
    return table


def build_encodings(agl_lookup):
    cp1252 = codec_table("cp1252")
    encs = []

    encs.append(("winansi", 1, cp1252, "Python codec cp1252"))

    mac = codec_table("mac_roman")
    t = list(mac)
    t[0xDB] = 0x00A4
    for b in (0x7F, 0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5,
              0xC6, 0xD7, 0xF0):
        t[b] = 0
    encs.append(("macroman", 1, t, "Python codec mac_roman, as the PDF MacRomanEncoding"))

    t = list(mac)
    t[0xDB], t[0xBD], t[0xF0], t[0x7F] = 0x20AC, 0x2126, 0xF8FF, 0
    encs.append(("macroman_apple", 1, t, "Python codec mac_roman"))

    t = read_charmap("IBM1047")
    t[0x15], t[0x25] = 0x000A, 0x0085
    encs.append(("ebcdic", 1, t, "glibc charmap IBM1047, 0x15 LF and 0x25 NEL"))

    cp037 = codec_table("cp037")
    encs.append(("ebcdic_37", 1, cp037, "Python codec cp037"))

    t = [cp1252[v] if 0x80 <= v <= 0x9F else v for v in cp037]
    encs.append(("ebcdic_winansi", 1, t, "Python codecs cp037, then cp1252 for 0x80..0x9F"))

    from PIL.PdfParser import PDFDocEncoding

    t = [ord(PDFDocEncoding.get(b, chr(b))) for b in range(256)]
    controls(t, [(0x01, 0x17)])
    for b in (0x00, 0x7F, 0x9F, 0xAD):
        t[b] = 0
    encs.append(("pdfdoc", 1, t, "python3-pil PdfParser.PDFDocEncoding"))

    from fontTools.encodings.StandardEncoding import StandardEncoding

    t = [agl_lookup(n) if n != ".notdef" else 0 for n in StandardEncoding]
    controls(t, [(0x01, 0x1F), (0x7F, 0x9F)])
    encs.append(("stdenc", 1, t, "python3-fonttools StandardEncoding with glyph-list values"))

    # no licence-clean source holds MacExpertEncoding: only its control codes
    t = controls([0] * 256, [(0x01, 0x1F)])
    encs.append(("macexpert", 1, t, "control codes only (no licence-clean source)"))

    for n in (2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16):
        t = codec_table("iso8859_%d" % n)
        if n == 2:
            t[0xD0] = 0x00D0
        elif n == 6:
            for b in range(0x30, 0x3A):
                t[b] = 0x0660 + b - 0x30
        elif n == 7:
            t[0xA4] = t[0xA5] = t[0xAA] = 0
        elif n == 15:
            t[0xB7] = 0x2022
        encs.append(("iso8859-%d" % n, 1 if n == 15 else 0, t, "Python codec iso8859_%d" % n))

    for n in (1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258):
        t = codec_table("cp%d" % n)
        if n == 1253:
            t[0xAA] = 0x00AA
        encs.append(("cp%d" % n, 0, t, "Python codec cp%d" % n))
    return encs


# ---- output ------------------------------------------------------------------------------------

HEADER = ("// Generated by tools/gen_unicode_tables.py; do not edit. Rerun the generator to "
          "change.\n")


class Writer:
    def __init__(self, filename, include, sources):
        self.path = os.path.join(OUT_DIR, filename)
        self.parts = [HEADER, "// Sources: %s.\n" % sources, '#include "%s"\n\n' % include]

    def rows(self, ctype, cname, items, comment, fmt, per_line_width=96):
        self.parts.append("// %s\n" % comment)
        self.parts.append("const %s %s[] = {\n" % (ctype, cname))
        line = "   "
        for item in items:
            cell = " " + fmt(item) + ","
            if len(line) + len(cell) > per_line_width:
                self.parts.append(line + "\n")
                line = "   "
            line += cell
        if line.strip():
            self.parts.append(line + "\n")
        self.parts.append("};\n")
        self.parts.append("const int %s_rows = sizeof %s / sizeof %s[0];\n\n" % (cname, cname, cname))

    def raw(self, text):
        self.parts.append(text)

    def close(self):
        with open(self.path, "w", encoding="ascii") as f:
            f.write("".join(self.parts).rstrip("\n") + "\n")


def glyph_row(r):
    return '{0x%04X, "%s"}' % (r[0], r[1])


def map_row(r):
    return "{0x%04X, 0x%04X}" % r


def name_rows(entries):
    """(name, [values]) -> rows sorted by name, one row per value; values above U+FFFF as a
    surrogate pair."""
    rows = []
    for name, vals in sorted(entries, key=lambda e: e[0].encode()):
        for v in vals:
            if v > 0xFFFF:
                rows.append((0xD800 + ((v - 0x10000) >> 10), name))
                rows.append((0xDC00 + ((v - 0x10000) & 0x3FF), name))
            else:
                rows.append((v, name))
    return rows


def check(cond, what):
    if not cond:
        sys.exit("gen_unicode_tables: " + what)


def main():
    agl = read_semicolon_list(AGL_FILE)
    aglfn_names = {n for n, _ in read_semicolon_list(AGLFN_FILE, name_first=False)}
    zadb = read_semicolon_list(ZADB_FILE)
    unidata = read_unicode_data()

    base, ext = split_glyph_lists(agl, aglfn_names, unidata)
    agl_single = {n: v[0] for n, v in agl if len(v) == 1}
    agl_single.update(base)
    ext_names = {n for n, _ in ext}
    check(not ext_names & set(base), "base and extension lists overlap")

    def agl_lookup(name):
        if name in base:
            return base[name]
        check(name in agl_single, "glyph %s has no value" % name)
        return agl_single[name]

    # glyph tables
    w = Writer("pdc_glyphtab_data.cpp", "options/pdc_glyphname.h",
               "aglfn (glyphlist.txt, aglfn.txt, zapfdingbats.txt), unicode-data, "
               "python3-fonttools (CFF standard strings)")
    agl2uni = sorted([(".notdef", 0)] + list(base.items()), key=lambda r: r[0].encode())
    w.rows("pdc_glyph_tab", "tab_agl2uni", [(v, n) for n, v in agl2uni],
           "aglfn: base glyph names (glyph list for new fonts, afii, commaaccent and "
           "corporate-use names), by name", glyph_row)
    w.rows("pdc_glyph_tab", "tab_uni2agl", by_value(list(base.items()), aglfn_names),
           "aglfn: one base name per value, by value", glyph_row)
    w.rows("pdc_glyph_tab", "tab_diffagl2uni", name_rows(ext),
           "aglfn glyphlist.txt: names outside the base list, by name", glyph_row)
    ext_single = [(n, v[0]) for n, v in ext if len(v) == 1]
    w.rows("pdc_glyph_tab", "tab_uni2diffagl", by_value(ext_single, ()),
           "aglfn glyphlist.txt: one extension name per value, by value", glyph_row)

    zadb_rows = [("space", 0x0020)] + [(n, v[0]) for n, v in zadb]
    w.rows("pdc_glyph_tab", "tab_zadb2uni",
           [(v, n) for n, v in sorted(zadb_rows, key=lambda r: r[0].encode())],
           "aglfn zapfdingbats.txt: ZapfDingbats names, by name", glyph_row)
    zadb_by_value = {v: n for n, v in zadb_rows}
    # the parenthesis ornaments U+2768..U+2775 also under their Private Use values
    for u in range(0x2768, 0x2776):
        zadb_by_value[0xF8D7 + u - 0x2768] = zadb_by_value[u]
    w.rows("pdc_glyph_tab", "tab_uni2zadb", sorted(zadb_by_value.items()),
           "aglfn zapfdingbats.txt: ZapfDingbats names by value, ornaments also at "
           "U+F8D7..U+F8E4", glyph_row)

    all_agl = set(ext_names) | set(base)
    check(not any(n in all_agl for n, _ in SUPPLEMENTARY), "supplementary name in AGL")
    w.rows("pdc_glyph_tab", "tab_glyphname2unicode", name_rows(SUPPLEMENTARY),
           "supplementary glyph names of other fonts, by name", glyph_row)

    double = quoted_pairs(DOUBLE_MAPPING)
    w.rows("pdc_glyph_tab", "tab_double_mappping", [(v, n) for n, v in double],
           "base names with a second value, by name", glyph_row)

    from fontTools.cffLib import cffStandardStrings

    check(len(cffStandardStrings) == 391, "CFF standard strings")
    w.rows("pdc_glyph_tab", "pc_standard_glyph_table",
           sorted(((sid, n) for sid, n in enumerate(cffStandardStrings)),
                  key=lambda r: r[1].encode()),
           "python3-fonttools cffStandardStrings: CFF standard strings with their SID, by name",
           glyph_row)
    w.rows("char *const", "pc_standard_glyph_names", cffStandardStrings,
           "python3-fonttools cffStandardStrings: CFF standard strings in SID order",
           lambda n: '"%s"' % n)
    courier = COURIER.split()
    check(len(courier) == 381, "Courier names")
    w.rows("char *const", "pdc_Courier_glyphnames", courier,
           "glyph names of the Courier glyph set, by glyph index", lambda n: '"%s"' % n)
    latin = STD_LATIN.split()
    check(latin == sorted(latin, key=str.encode) and len(latin) == 373, "standard Latin set")
    w.rows("char *const", "pc_standard_latin_charset", latin,
           "the standard Latin character set, by name", lambda n: '"%s"' % n)
    cmex = pairs(CTAN_TO_CMEX, ">")
    w.rows("pdc_code_pair32", "tab_ctan_to_cmex", cmex,
           "TeX math-extension Private Use values to their standard character",
           lambda r: "{0x%06X, 0x%04X}" % r)
    w.close()

    # character tables
    w = Writer("pdc_unitab_data.cpp", "options/pdc_unicode.h",
               "unicode-data (UnicodeData.txt), aglfn glyphlist.txt, Python html.entities")
    w.rows("pdc_code_map", "pdc_approximate_unicodes", pairs(APPROXIMATE, ">"),
           "look-alike replacements", map_row)
    cus = adobe_cus(agl_single)
    w.rows("pdc_code_map", "tab_adobe_cus", cus,
           "aglfn glyphlist.txt: corporate-use values to the characters their names describe",
           map_row)
    w.rows("pdc_code_map", "tab_ligatures_etc", pairs(LIGATURES, ">"),
           "components of ligatures and composite characters", map_row)
    alt = [(v, 0x61 + v - 0xF761) for v in range(0xF761, 0xF77B)]
    alt += [(v, v - 0xF700) for v in range(0xF7E0, 0xF7FF) if v != 0xF7F7]
    w.rows("pdc_code_map", "tab_alternative_cus", alt,
           "small-capital corporate-use values to lower-case letters", map_row)
    w.rows("pdc_code_map", "pdc_cjk_unicodes_fullwidth", CJK_FULLWIDTH,
           "unicode-data: full-width signs to their compatibility decomposition", map_row)
    forms, vertical = [], []
    for c in list(range(0xFE30, 0xFE49)) + list(range(0xFE50, 0xFE6C)):
        decomp = unidata.get(c, [""] * 6)[5]
        if not decomp:
            continue
        tag, value = decomp.split()
        forms.append((c, int(value, 16)))
        if c <= 0xFE48 and tag == "<vertical>":
            vertical.append((int(value, 16), c))
    w.rows("pdc_code_map", "pdc_cjk_unicode_forms", forms,
           "unicode-data: vertical and small forms to their compatibility decomposition",
           map_row)
    w.rows("pdc_code_map", "pdc_cjk_vertical_forms", sorted(vertical),
           "unicode-data: characters to their vertical presentation form", map_row)
    w.rows("pdc_charclass_tab", "pdc_cctable", pairs(CHARCLASSES, ":", base=10),
           "break classes of the textflow by range start", lambda r: "{0x%04X, %d}" % r)
    names = list(html.entities.name2codepoint.items()) + quoted_pairs(EXTRA_CHARNAMES)
    check(len(names) == 286 and len({n for n, _ in names}) == 286, "character names")
    w.rows("pdc_glyph_tab", "pdc_html_charnames",
           [(v, n) for n, v in sorted(names, key=lambda r: r[0].encode())],
           "Python html.entities (HTML 4.01 entities) and names of control characters, by name",
           glyph_row)
    w.close()

    # encodings
    w = Writer("pdc_enc_data.cpp", "options/pdc_encoding.h",
               "Python codecs, glibc charmaps (locales), python3-pil, python3-fonttools, aglfn")
    encs = build_encodings(agl_lookup)
    w.raw("const pdc_core_encvector pdc_core_encodings[] = {\n")
    for name, stdlatin, table, source in encs:
        check(len(table) == 256 and max(table) <= 0xFFFF, "encoding " + name)
        w.raw("    // %s\n" % source)
        w.raw('    {"%s", %d, {\n' % (name, stdlatin))
        for i in range(0, 256, 12):
            w.raw("        " + " ".join("0x%04X," % v for v in table[i:i + 12]) + "\n")
        w.raw("    }},\n")
    w.raw("};\n")
    w.raw("const int pdc_enc_numbuiltin = sizeof pdc_core_encodings / sizeof "
          "pdc_core_encodings[0];\n")
    w.close()

    print("base %d, extension %d names; adobe cus %d rows; encodings %d"
          % (len(base), len(ext), len(cus), len(encs)))


if __name__ == "__main__":
    main()
