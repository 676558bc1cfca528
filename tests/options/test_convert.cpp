// The text converter: formats, byte order and marks, encodings and code pages, escape
// sequences, character references, page-text checks, glyph ids, fallbacks for bad UTF-8,
// memory ownership and failures.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "convert_test_util.h"
#include "options/pdc_codepage.h"

namespace
{

using vtest::Conversion;
using vtest::Converted;
using vtest::Hex;
using vtest::U16;
using vtest::U16BE;
using vtest::U16LE;
using vtest::U32;

// Each test describes a conversion as a Conversion, runs it through the base fixture's Run, and
// compares the outcome by ExpectText or ExpectError. This function fills in the input format,
// text, wanted format and flags; encodings, code page and convert record keep their defaults until
// a test sets them. The record is passed by pointer, so the tests change its mode between runs and
// read its error count afterwards. Later tests call pdc_convert_string directly, where ownership,
// raising or failing allocations matter.
Conversion C(int inutf, const std::string &in, int wanted, int flags = 0)
{
    Conversion c;
    c.inutf = inutf;
    c.in = in;
    c.wanted = wanted;
    c.flags = flags;
    return c;
}

class Convert : public vtest::ConvertTest
{
  protected:
    // The format is checked besides the text because the converter may deliver another one than
    // was wanted. Comparing hexadecimal text keeps zero bytes and marks readable in a failure.
    void ExpectText(const Conversion &c, int fmt, const std::string &text, const char *what)
    {
        Converted r = Run(c);
        // A failed ASSERT only leaves this helper; the test goes on with its next case.
        ASSERT_EQ(r.rc, 0) << what << ": " << r.msg;
        EXPECT_EQ(r.fmt, fmt) << what;
        EXPECT_EQ(Hex(r.text), Hex(text)) << what;
    }
    // The return code and the recorded number are separate, as some errors return -1 and others
    // return their own number.
    void ExpectError(const Conversion &c, int rc, int errnum, const char *msgstart,
                     const char *what)
    {
        Converted r = Run(c);
        EXPECT_EQ(r.rc, rc) << what;
        EXPECT_EQ(r.errnum, errnum) << what << ": " << r.msg;
        // Only the start of the message is compared, so a case may give a shortened text.
        EXPECT_EQ(r.msg.compare(0, strlen(msgstart), msgstart), 0) << what << ": " << r.msg;
    }
};

struct TextCase
{
    const char *what;
    Conversion c;
    // The format that must come back, which differs from the wanted one where the text doesn't fit
    // it.
    int fmt;
    std::string text;
};

TEST_F(Convert, FormatsAndByteOrderMarks)
{
    const std::string bom8 = "\xEF\xBB\xBF";
    // U16 and U32 write host order, U16BE and U16LE a fixed one. Some results follow from the
    // bytes: "ab" as auto without an encoding is a single 16-bit unit and so comes back as the
    // same two bytes. U+20AC fits no byte, so a wish for bytes leaves it UTF-16. In the
    // language-mark cases everything from one 0x1B to the next is removed, both included: ESC e n
    // ESC H i gives "Hi".
    const TextCase cases[] = {
        {"empty text", C(pdc_tf_utf8, "", pdc_tf_utf16), pdc_tf_utf16, ""},
        {"empty text gets only the mark", C(pdc_tf_utf8, "", pdc_tf_utf16, PDC_CONV_WITHBOM),
         pdc_tf_utf16, U16({0xFEFF})},
        {"empty UTF-8 with mark", C(pdc_tf_bytes, "", pdc_tf_utf8, PDC_CONV_WITHBOM), pdc_tf_utf8,
         bom8},
        {"auto UTF-8 keeps the converted mark", C(pdc_tf_auto, bom8 + "a", pdc_tf_utf16),
         pdc_tf_utf16, U16({0xFEFF, 'a'})},
        {"auto UTF-8 without mark", C(pdc_tf_auto, bom8 + "a", pdc_tf_utf16, PDC_CONV_NOBOM),
         pdc_tf_utf16, U16({'a'})},
        {"auto without encoding is one host unit", C(pdc_tf_auto, "ab", pdc_tf_utf16), pdc_tf_utf16,
         "ab"},
        {"auto UTF-16BE to host order",
         C(pdc_tf_auto, U16BE({0xFEFF, 0x20AC}), pdc_tf_utf16, PDC_CONV_NOBOM), pdc_tf_utf16,
         U16({0x20AC})},
        {"bytes2 of small units", C(pdc_tf_bytes2, U16({'A', 'B'}), pdc_tf_bytes), pdc_tf_bytes,
         "AB"},
        {"bytes2 with a large unit stays UTF-16", C(pdc_tf_bytes2, U16({0x141}), pdc_tf_utf16),
         pdc_tf_utf16, U16({0x141})},
        {"auto2 without encoding is UTF-16", C(pdc_tf_auto2, U16({'A'}), pdc_tf_utf8), pdc_tf_utf8,
         "A"},
        {"utf16le delivered unchanged", C(pdc_tf_utf16le, U16LE({0xFEFF, 'A'}), pdc_tf_utf16le),
         pdc_tf_utf16le, U16LE({0xFEFF, 'A'})},
        {"utf16le without its mark",
         C(pdc_tf_utf16le, U16LE({0xFEFF, 'A'}), pdc_tf_utf16le, PDC_CONV_NOBOM), pdc_tf_utf16le,
         U16LE({'A'})},
        {"utf16 with FE FF is big-endian", C(pdc_tf_utf16, U16BE({0xFEFF, 0x41}), pdc_tf_utf8),
         pdc_tf_utf8, bom8 + "A"},
        {"utf16 odd length with a final zero", C(pdc_tf_utf16, U16({'A'}) + '\0', pdc_tf_utf8),
         pdc_tf_utf8, "A"},
        {"withbom on utf16le", C(pdc_tf_utf8, "A", pdc_tf_utf16le, PDC_CONV_WITHBOM),
         pdc_tf_utf16le, U16LE({0xFEFF, 'A'})},
        {"withbom on utf16be", C(pdc_tf_utf8, "A", pdc_tf_utf16be, PDC_CONV_WITHBOM),
         pdc_tf_utf16be, U16BE({0xFEFF, 'A'})},
        {"withbom on host utf16", C(pdc_tf_utf8, "A", pdc_tf_utf16, PDC_CONV_WITHBOM), pdc_tf_utf16,
         U16({0xFEFF, 'A'})},
        {"a kept mark follows the output order",
         C(pdc_tf_utf16le, U16LE({0xFEFF, 'A'}), pdc_tf_utf16be), pdc_tf_utf16be,
         U16BE({0xFEFF, 'A'})},
        {"autobom keeps a mark and adds none",
         C(pdc_tf_utf16, U16({0xFEFF, 'A'}), pdc_tf_utf16, PDC_CONV_AUTOBOM | PDC_CONV_NOBOM),
         pdc_tf_utf16, U16({0xFEFF, 'A'})},
        {"autobom without mark", C(pdc_tf_utf8, "A", pdc_tf_utf16, PDC_CONV_AUTOBOM), pdc_tf_utf16,
         U16({'A'})},
        {"utf8 mark removed", C(pdc_tf_utf8, bom8 + "\xC3\xA9", pdc_tf_utf8, PDC_CONV_NOBOM),
         pdc_tf_utf8, "\xC3\xA9"},
        {"utf8 mark added", C(pdc_tf_utf8, "\xC3\xA9", pdc_tf_utf8, PDC_CONV_WITHBOM), pdc_tf_utf8,
         bom8 + "\xC3\xA9"},
        {"utf16 to bytes", C(pdc_tf_utf16, U16({0xE9}), pdc_tf_bytes), pdc_tf_bytes, "\xE9"},
        {"utf16 to bytes skips a mark", C(pdc_tf_utf16, U16({0xFEFF, 'x'}), pdc_tf_bytes),
         pdc_tf_bytes, "x"},
        {"utf16 with the euro stays utf16", C(pdc_tf_utf16, U16({0x20AC}), pdc_tf_bytes),
         pdc_tf_utf16, U16({0x20AC})},
        {"utf8 to bytes goes through utf16", C(pdc_tf_utf8, "caf\xC3\xA9", pdc_tf_bytes),
         pdc_tf_bytes, "caf\xE9"},
        {"utf32 wanted as bytes stays utf32", C(pdc_tf_utf32, U32({'A'}), pdc_tf_bytes),
         pdc_tf_utf32, U32({'A'})},
        {"utf32 in the other order is swapped",
         C(pdc_tf_utf32, std::string("\0\0\xFE\xFF\0\0\0\x41", 8), pdc_tf_utf8), pdc_tf_utf8,
         bom8 + "A"},
        {"utf32 to utf16 pair", C(pdc_tf_utf32, U32({0x1F600}), pdc_tf_utf16), pdc_tf_utf16,
         U16({0xD83D, 0xDE00})},
        {"utf16 pair to utf8", C(pdc_tf_utf16, U16({0xD83D, 0xDE00}), pdc_tf_utf8), pdc_tf_utf8,
         "\xF0\x9F\x98\x80"},
        {"utf8 to utf32", C(pdc_tf_utf8, "\xE2\x82\xAC", pdc_tf_utf32), pdc_tf_utf32,
         U32({0x20AC})},
        {"try7bit on ASCII UTF-8", C(pdc_tf_utf8, bom8 + "ab", pdc_tf_utf8, PDC_CONV_TRY7BIT),
         pdc_tf_bytes, "ab"},
        {"try7bit keeps real UTF-8", C(pdc_tf_utf8, "\xC3\xA9", pdc_tf_utf8, PDC_CONV_TRY7BIT),
         pdc_tf_utf8, "\xC3\xA9"},
        {"try8bit reduces UTF-16", C(pdc_tf_utf8, "\xC3\xA9", pdc_tf_utf16, PDC_CONV_TRY8BIT),
         pdc_tf_bytes, "\xE9"},
        {"skipescape drops language marks",
         C(pdc_tf_utf16, U16({0x1B, 'e', 'n', 0x1B, 'H', 'i'}), pdc_tf_utf16, PDC_CONV_SKIPESCAPE),
         pdc_tf_utf16, U16({'H', 'i'})},
        {"skipescape on big-endian text wanted big-endian",
         C(pdc_tf_utf16be, U16BE({0x1B, 'd', 'e', 0x1B, 'A'}), pdc_tf_utf16be, PDC_CONV_SKIPESCAPE),
         pdc_tf_utf16be, U16BE({'A'})},
    };
    for (const TextCase &t : cases)
        ExpectText(t.c, t.fmt, t.text, t.what);
}

// The byte cases decode to forbidden values: ED A0 80 is U+D800, ED A0 BD is U+D83D, F4 90 80 80
// is 0x110000, and C0 80 is U+0000 written in two bytes instead of one.
TEST_F(Convert, MalformedInputFails)
{
    // UTF-8 errors are recorded where the text is read: the converter returns -1
    struct
    {
        const char *what;
        Conversion c;
        int errnum;
        const char *msg;
    } cases[] = {
        {"bytes2 of odd length", C(pdc_tf_bytes2, "abc", pdc_tf_bytes), 1500,
         "Invalid UTF-16 string (odd byte count)"},
        {"utf16 of odd length", C(pdc_tf_utf16, "ab\x01", pdc_tf_utf8), 1500, "Invalid UTF-16"},
        {"utf32 of bad length", C(pdc_tf_utf32, "abcde", pdc_tf_utf8), 1503,
         "Invalid UTF-32 string (byte count not a multiple of four)"},
        {"cut UTF-8", C(pdc_tf_utf8, "a\xC3", pdc_tf_utf16), 1507, "Invalid UTF-8 sequence \\xC3"},
        {"bad UTF-8", C(pdc_tf_utf8, "\xC3\x28", pdc_tf_utf16), 1507,
         "Invalid UTF-8 sequence \\xC3\\x28"},
        {"bad UTF-8 wanted as UTF-8", C(pdc_tf_utf8, "ab\xC3\x28", pdc_tf_utf8), 1507,
         "Invalid UTF-8 sequence \\xC3\\x28"},
        // ill-formed UTF-8 is not accepted: encoded surrogates, beyond U+10FFFF, overlong
        {"encoded surrogate to UTF-16", C(pdc_tf_utf8, "\xED\xA0\x80", pdc_tf_utf16), 1507,
         "Invalid UTF-8 sequence \\xED\\xA0\\x80"},
        {"encoded surrogate to UTF-32", C(pdc_tf_utf8, "\xED\xA0\xBD", pdc_tf_utf32), 1507,
         "Invalid UTF-8"},
        {"encoded surrogate kept as UTF-8", C(pdc_tf_utf8, "x\xED\xA0\xBD", pdc_tf_utf8), 1507,
         "Invalid UTF-8"},
        {"beyond U+10FFFF", C(pdc_tf_utf8, "\xF4\x90\x80\x80", pdc_tf_utf16), 1507,
         "Invalid UTF-8"},
        {"overlong", C(pdc_tf_utf8, "\xC0\x80", pdc_tf_utf32), 1507, "Invalid UTF-8"},
        // ill-formed UTF-8 is not produced from broken UTF-16 or UTF-32
        {"lone high surrogate at the end", C(pdc_tf_utf16, U16({'a', 0xD83D}), pdc_tf_utf8), 1504,
         "Invalid UTF-16 string"},
        {"high surrogate before a letter", C(pdc_tf_utf16, U16({0xD83D, 'A'}), pdc_tf_utf8), 1504,
         "Invalid UTF-16 string"},
        {"lone low surrogate", C(pdc_tf_utf16, U16({0xDE00}), pdc_tf_utf32), 1504,
         "Invalid UTF-16 string"},
        {"surrogate value in UTF-32", C(pdc_tf_utf32, U32({0xD800}), pdc_tf_utf8), 1504,
         "Invalid UTF-32 string"},
        {"UTF-32 beyond Unicode to UTF-16", C(pdc_tf_utf32, U32({0x110000, 'a'}), pdc_tf_utf16),
         1504, "Invalid UTF-32 string"},
    };
    // Bad UTF-8 (1507) returns -1, while the other errors in this table return their own number,
    // so one column serves for both checks.
    for (const auto &t : cases)
        ExpectError(t.c, t.errnum == 1507 ? -1 : t.errnum, t.errnum, t.msg, t.what);

    // the only way past U+10FFFF into UTF-8 is the replacement character
    ExpectText(C(pdc_tf_utf32, U32({0x110000}), pdc_tf_utf8), pdc_tf_utf8, "\xEF\xBF\xBD",
               "UTF-32 beyond Unicode to UTF-8");
}

TEST_F(Convert, BadUtf8Fallbacks)
{
    // E9 announces a three-byte sequence but the text ends there, so this isn't valid UTF-8. As
    // iso8859-1 it reads as e with an acute accent.
    const std::string bad = "caf\xE9";
    // Inflating takes each byte as one unit of the same value, the valid ones as well as E9.
    ExpectText(C(pdc_tf_utf8, bad, pdc_tf_utf16, PDC_CONV_INFLATE), pdc_tf_utf16,
               U16({'c', 'a', 'f', 0xE9}), "inflated to units");
    ExpectText(C(pdc_tf_utf8, "\xC3\x28", pdc_tf_utf16, PDC_CONV_INFLATE), pdc_tf_utf16,
               U16({0xC3, 0x28}), "inflated bad sequence");
    ExpectText(C(pdc_tf_utf8, bad, pdc_tf_utf32, PDC_CONV_INFLATE), pdc_tf_utf32,
               U32({'c', 'a', 'f', 0xE9}), "inflated to UTF-32");
    // With UTF-8 wanted, the bytes are read as iso8859-1 and encoded again: E9 becomes C3 A9.
    ExpectText(C(pdc_tf_utf8, bad, pdc_tf_utf8, PDC_CONV_INFLATE), pdc_tf_utf8, "caf\xC3\xA9",
               "inflated UTF-8 is repaired as iso8859-1");
    // The delivered format changes to bytes here, so a caller has to look at it before reading the
    // text.
    ExpectText(C(pdc_tf_utf8, bad, pdc_tf_utf8, PDC_CONV_BYTESFALLBACK), pdc_tf_bytes, bad,
               "bytes fallback keeps the bytes");
    ExpectText(C(pdc_tf_utf8, bad, pdc_tf_utf16, PDC_CONV_BYTESFALLBACK), pdc_tf_utf16,
               U16({'c', 'a', 'f', 0xE9}), "bytes fallback to UTF-16");
    // no code page of the east-Asian ones is loaded; pdfdoc takes the text
    ExpectText(C(pdc_tf_utf8, "\x80", pdc_tf_utf16, PDC_CONV_TRYCODEPAGES), pdc_tf_utf16,
               U16({0x2022}), "pdfdoc matches");
    // 0x80 tells the encodings apart: pdfdoc has the bullet U+2022 there, where iso8859-1 would
    // give U+0080. In UTF-8 the bullet is E2 80 A2.
    ExpectText(C(pdc_tf_utf8, "\x80", pdc_tf_utf8, PDC_CONV_TRYCODEPAGES), pdc_tf_utf8,
               "\xE2\x80\xA2", "pdfdoc matches for UTF-8 output");
}

TEST_F(Convert, CodePagesAreTriedInOrder)
{
    // The page knows just "A" and one two-byte code, so any other lead byte, such as 82 below, has
    // no value.
    vtest::Lines lines{{"41 0041", "8140 3000"}};
    pdc_mb_encoding *mb =
        pdc_parse_mb_lines(pdc, "cp932", 932, "cp932.txt", vtest::Lines::Next, &lines);
    ASSERT_NE(mb, nullptr);
    // Only after this step can a conversion reach the page, either by its number or among the code
    // pages it tries.
    pdc_insert_encoding_vector(pdc, nullptr, mb);

    // 81 40 is no UTF-8 but a character of cp932, which comes first
    ExpectText(C(pdc_tf_utf8, "A\x81\x40", pdc_tf_utf16, PDC_CONV_TRYCODEPAGES), pdc_tf_utf16,
               U16({'A', 0x3000}), "cp932 first");
    // the bytes fallback looks at iso8859-1 only
    ExpectText(C(pdc_tf_utf8, "A\x81\x40", pdc_tf_utf16, PDC_CONV_BYTESFALLBACK), pdc_tf_utf16,
               U16({'A', 0x81, 0x40}), "iso8859-1 only");

    // bytes in the code page, with a sequence the code page lacks
    Conversion c = C(pdc_tf_bytes, "A\x81\x40", pdc_tf_utf16);
    // The number takes the place of an input encoding, which stays unset in this case.
    c.codepage = 932;
    ExpectText(c, pdc_tf_utf16, U16({'A', 0x3000}), "code-page bytes");
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    // 82 begins no code of this page. The record in error mode turns that into a failure of the
    // whole text.
    c.in = "A\x82";
    c.conv = &conv;
    ExpectError(c, -1, 1506, "Invalid text string according to the current codepage 'cp932'",
                "code-page bytes without a value");
}

TEST_F(Convert, EncodingsAndGlyphCheck)
{
    pdc_encoding_vector *winansi = Encoding("winansi");
    pdc_encoding_vector *macroman = Encoding("macroman");
    pdc_convert_record conv;

    Conversion c = C(pdc_tf_bytes, "A\x80", pdc_tf_utf16);
    c.inev = winansi;
    ExpectText(c, pdc_tf_utf16, U16({'A', 0x20AC}), "winansi to UTF-16");

    // The text passes through Unicode: winansi E9 is U+00E9, which macroman stores as 8E. ASCII
    // letters are the same in both.
    c.in = "caf\xE9";
    c.wanted = pdc_tf_bytes;
    c.outev = macroman;
    ExpectText(c, pdc_tf_bytes, "caf\x8E", "winansi to macroman");
    // The output encoding is removed again so that the following cases, which share c, aren't tied
    // to macroman.
    c.outev = nullptr;

    // 0x81 has no value in winansi
    struct
    {
        int mode;
        const char *what;
        std::string text;
        // Only the replacement is counted in this table; a dropped byte leaves the count at 0,
        // unlike a dropped character reference in the Charref tests.
        int errcount;
    } modes[] = {
        {PDC_GLYPHCHECK_NONE, "none keeps the empty value", U16({'a', 0, 'b'}), 0},
        {PDC_GLYPHCHECK_REPLACE, "replace", U16({'a', '?', 'b'}), 1},
        {PDC_GLYPHCHECK_DROP, "drop", U16({'a', 'b'}), 0},
    };
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the \x81 escape.
    c.in = "a\x81"
           "b";
    c.wanted = pdc_tf_utf16;
    c.conv = &conv;
    for (const auto &m : modes)
    {
        // Clearing in each round puts errcount back to 0 and also wipes mode and replacement,
        // which is why both are set again.
        pdc_clear_convert_record(&conv);
        conv.glyphcheck = m.mode;
        conv.replacechar = '?';
        ExpectText(c, pdc_tf_utf16, m.text, m.what);
        EXPECT_EQ(conv.errcount, m.errcount) << m.what;
    }
    pdc_clear_convert_record(&conv);
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    ExpectError(c, 1556, 1556, "Code x81 has no Unicode value in encoding 'winansi'", "error mode");

    // Cyrillic has no code in winansi
    c = C(pdc_tf_utf16, U16({'x', 0x410}), pdc_tf_bytes);
    // An output encoding makes this a reduction from Unicode to bytes. U+0410 has no code there,
    // so the glyph check now works in the opposite direction.
    c.outev = winansi;
    c.conv = &conv;
    ExpectError(c, 1554, 1554, "Unicode U+0410 not defined in encoding 'winansi'",
                "reduction in error mode");
    conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
    conv.replacechar = '?';
    ExpectText(c, pdc_tf_bytes, "x?", "reduction with replacement");
    conv.glyphcheck = PDC_GLYPHCHECK_DROP;
    ExpectText(c, pdc_tf_bytes, "x", "reduction dropping");
    // try8bit for Unicode output gives up instead
    c.wanted = pdc_tf_utf16;
    // The record is still in drop mode, yet nothing is dropped: if one character has no code, the
    // entire text stays UTF-16.
    c.flags = PDC_CONV_TRY8BIT;
    ExpectText(c, pdc_tf_utf16, U16({'x', 0x410}), "try8bit without code");
}

// A font whose code table has values for 'A' and 'B' only.
struct FontStub
{
    // 'S' yields a lone surrogate on purpose, and 0 stands for a code without a value.
    static int Code(void *, pdc_ushort code)
    {
        return code == 'A' ? 0x391 : code == 'B' ? 0x1F600 : code == 'S' ? 0xD800 : 0;
    }
    // Id 1 needs a surrogate pair, id 2 is a plain letter, and -1 marks any other id as invalid.
    static int Gid(void *, pdc_ushort gid) { return gid == 1 ? 0x1F600 : gid == 2 ? 'x' : -1; }
};

TEST_F(Convert, FontCallbacks)
{
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    conv.code2unicode = FontStub::Code;
    conv.glyphid2unicode = FontStub::Gid;
    conv.isbytes8 = 1;
    conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
    conv.replacechar = 0xFFFD;

    // Four bytes become five units: A gives one, B a pair, and S and z one replacement each.
    Conversion c = C(pdc_tf_bytes, "ABSz", pdc_tf_utf16);
    c.conv = &conv;
    // a surrogate from the font is no character
    ExpectText(c, pdc_tf_utf16, U16({0x391, 0xD83D, 0xDE00, 0xFFFD, 0xFFFD}), "code callback");
    // Both the surrogate from 'S' and the missing value of 'z' are counted, even though the font
    // did return something for 'S'.
    EXPECT_EQ(conv.errcount, 2);

    // every glyph id may widen to a pair: nothing is overwritten before it is read
    c = C(pdc_tf_utf16, U16({1, 2, 1, 1, 2, 7}), pdc_tf_utf16, PDC_CONV_GLYPHIDS);
    c.conv = &conv;
    // Six ids grow to nine units: three pairs, two letters and one replacement for id 7. Working
    // in place from the front would overwrite ids that are still to be read.
    ExpectText(c, pdc_tf_utf16,
               U16({0xD83D, 0xDE00, 'x', 0xD83D, 0xDE00, 0xD83D, 0xDE00, 'x', 0xFFFD}),
               "glyph ids");
    conv.glyphcheck = PDC_GLYPHCHECK_DROP;
    ExpectText(c, pdc_tf_utf16, U16({0xD83D, 0xDE00, 'x', 0xD83D, 0xDE00, 0xD83D, 0xDE00, 'x'}),
               "glyph ids dropped");
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    // The five ids before it are valid; the message has to name the 7 that stopped the conversion.
    ExpectError(c, 1564, 1564, "Invalid glyph ID 7", "bad glyph id");
}

TEST_F(Convert, EscapeSequences)
{
    const int esc = PDC_CONV_ESCAPESEQUENCE;
    // The doubled backslash makes the input four characters, a, backslash, t and b, of which the
    // middle two become one tab.
    ExpectText(C(pdc_tf_bytes, "a\\tb", pdc_tf_bytes, esc), pdc_tf_bytes, "a\tb", "bytes");
    // Hexadecimal 41 and octal 101 are both 65, the letter A.
    ExpectText(C(pdc_tf_utf8, "\\x41\\101", pdc_tf_utf8, esc), pdc_tf_utf8, "AA", "utf8");
    ExpectText(C(pdc_tf_utf16, U16({'\\', 'n', 0x20AC}), pdc_tf_utf16, esc), pdc_tf_utf16,
               U16({'\n', 0x20AC}), "host UTF-16");
    // The order counts here: the mark must set the byte order before a backslash can be found in
    // the units.
    ExpectText(
        C(pdc_tf_auto, U16BE({0xFEFF, '\\', 'x', '4', '1'}), pdc_tf_utf16, esc | PDC_CONV_NOBOM),
        pdc_tf_utf16, U16({'A'}), "auto UTF-16BE is read as units");
    ExpectText(C(pdc_tf_utf16le, U16LE({'\\', 't'}), pdc_tf_utf16le, esc), pdc_tf_utf16le,
               U16LE({'\t'}), "UTF-16LE wanted as such");
    // an escape may write the mark that decides the format of auto text
    Conversion c = C(pdc_tf_auto, "\\xEF\\xBB\\xBF\\xC3\\xA9", pdc_tf_utf16, esc);
    // Escapes are resolved first and give EF BB BF C3 A9, which is then recognized as UTF-8 by its
    // mark. Were winansi applied instead, five units would come out and not two.
    c.inev = Encoding("winansi");
    ExpectText(c, pdc_tf_utf16, U16({0xFEFF, 0xE9}), "escaped mark");

    // Octal 777 is 511, which fits no byte.
    ExpectError(C(pdc_tf_bytes, "a\\777", pdc_tf_bytes, esc), -1, 1574,
                "Illegal escape sequence '\\777'", "octal above 255");
}

TEST_F(Convert, CharacterReferences)
{
    const int ref = PDC_CONV_CHARREF;
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);

    ExpectText(C(pdc_tf_bytes, "A&amp;B", pdc_tf_bytes, ref), pdc_tf_bytes, "A&B", "bytes");
    // 8364 is 0x20AC, a value no byte can hold, so this case asks for UTF-16.
    ExpectText(C(pdc_tf_bytes, "&#x41;&#8364;", pdc_tf_utf16, ref), pdc_tf_utf16,
               U16({'A', 0x20AC}), "numeric in bytes");
    // Each reference is longer than its result, which is what allows replacing in place:
    // "&#128512;" takes 9 bytes and its character 4.
    ExpectText(C(pdc_tf_utf8, "x&#x20AC;y&.Aacute;&#128512;", pdc_tf_utf8, ref), pdc_tf_utf8,
               "x\xE2\x82\xAC"
               "y\xC3\x81\xF0\x9F\x98\x80",
               "UTF-8 in place");
    ExpectText(C(pdc_tf_utf16, U16({'&', 'l', 't', ';', 0x20AC, '&', '#', '6', '5', ';'}),
                 pdc_tf_utf16, ref),
               pdc_tf_utf16, U16({'<', 0x20AC, 'A'}), "UTF-16 in place");
    // One reference may produce two units, so the output can't be counted as one unit per
    // reference.
    ExpectText(C(pdc_tf_utf8, "&.dalethatafpatah;", pdc_tf_utf16, ref), pdc_tf_utf16,
               U16({0x05D3, 0x05B2}), "glyph name with two values");

    // without ";" or unresolvable: kept under mode 0, an error under mode -1
    struct
    {
        int inutf;
        std::string in;
    } texts[] = {
        {pdc_tf_bytes, "A&amp B"},
        {pdc_tf_utf8, "A&amp B"},
        {pdc_tf_utf16, U16({'A', '&', 'a', 'm', 'p', ' ', 'B'})},
    };
    for (const auto &t : texts)
    {
        // The UTF-8 text is plain ASCII, so it can be wanted as bytes and compared with the same
        // expected text as the bytes case.
        Conversion c = C(t.inutf, t.in, t.inutf == pdc_tf_utf16 ? pdc_tf_utf16 : pdc_tf_bytes, ref);
        c.conv = &conv;
        conv.glyphcheck = PDC_GLYPHCHECK_NONE;
        ExpectText(c, c.wanted, t.inutf == pdc_tf_utf16 ? t.in : "A&amp B", "kept");
        conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
        // A missing ";" returns its own number 1523, whereas a complete reference that can't be
        // resolved returns -1 below. The quoted text begins at the "&", without the A in front of
        // it.
        ExpectError(c, 1523, 1523, "Illegal character reference '&amp B' (delimiter ';' missing)",
                    "missing semicolon");
    }
    // Two references fail for different reasons, an unknown name and a surrogate code. Without a
    // check both stay letter by letter.
    Conversion c = C(pdc_tf_utf8, "a&bogus;b&#xD800;", pdc_tf_utf8, ref);
    c.conv = &conv;
    conv.glyphcheck = PDC_GLYPHCHECK_NONE;
    ExpectText(c, pdc_tf_utf8, "a&bogus;b&#xD800;", "unknown names stay");
    // The first failure ends the conversion, so the unknown name is reported and the surrogate
    // code behind it isn't reached.
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    ExpectError(c, -1, 1522, "Illegal HTML character entity '&bogus;' (illegal character name)",
                "unknown name");
    // a reference to a surrogate makes no lone surrogate
    c.in = "&#xD800;";
    ExpectError(c, -1, 1521, "Illegal keyword or HTML character entity '&#xD800;'",
                "surrogate reference");
    c.in = "&#x110000;";
    ExpectError(c, -1, 1505, "Invalid UTF-32 character U+110000", "beyond Unicode");
}

// A font whose codes are ASCII and that counts how often it is asked.
struct CountingFont
{
    // The counter is static because this test gives the record no context through which the
    // callback could reach one.
    static long calls;
    static int Code(void *, pdc_ushort code)
    {
        ++calls;
        // Returning the code itself leaves the text unchanged, so the test measures only how often
        // the font is asked.
        return code;
    }
};
long CountingFont::calls = 0;

TEST_F(Convert, LongRunsOfReferenceCharacters)
{
    const int ref = PDC_CONV_CHARREF;
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);

    // "&" is itself a reference character: a run of them is one long would-be reference
    const std::string amps(20000, '&');
    // Built from the iterators, the string widens each character to a 16-bit unit. The next line
    // views those units as bytes, two for each, in host order.
    std::u16string amps16(amps.begin(), amps.end());
    const std::string amps16bytes(reinterpret_cast<const char *>(amps16.data()), 2 * amps16.size());
    // As with any reference that is too long, the message quotes the first 63 characters only.
    const std::string too_long =
        "Illegal character reference '" + amps.substr(0, 63) + "' (too long)";
    // The same forms serve two loops below; the second takes only the formats from them and brings
    // its own text.
    struct
    {
        int inutf;
        std::string in;
        int wanted;
    } forms[] = {
        {pdc_tf_bytes, amps, pdc_tf_bytes},
        {pdc_tf_utf8, amps, pdc_tf_utf8},
        {pdc_tf_utf16, amps16bytes, pdc_tf_utf16},
    };
    for (const auto &f : forms)
    {
        Conversion c = C(f.inutf, f.in, f.wanted, ref);
        c.conv = &conv;
        conv.glyphcheck = PDC_GLYPHCHECK_NONE;
        ExpectText(c, f.wanted, f.in, "kept");
        conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
        // A reference that is too long returns its own number 1520 and not -1.
        ExpectError(c, 1520, 1520, too_long.c_str(), "too long");
    }

    // the look-ahead ends where no valid reference can: 63 characters with the delimiters
    struct
    {
        std::string in;
        int errnum;
        // Counted with delimiters, 61 letters make 63 characters, which reach the name lookup and
        // fail there as unknown (1522). With 62 letters it's 64 and too long (1520). The last row
        // stops at a space within the limit, so its fault is the missing ";" (1523).
        const char *what;
    } bounds[] = {
        {"&" + std::string(61, 'a') + ";", 1522, "longest reference is resolved"},
        {"&" + std::string(62, 'a') + ";", 1520, "one more is too long"},
        {"&" + std::string(200, 'a') + ";", 1520, "a longer one is too long"},
        {"&" + std::string(61, 'a') + " x", 1523, "short run without delimiter"},
    };
    for (const auto &b : bounds)
    {
        Conversion c = C(pdc_tf_utf8, b.in, pdc_tf_utf8, ref);
        c.conv = &conv;
        conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
        // Run is called directly because the return code differs between the rows: -1 for the
        // unknown name, the error number for the others.
        Converted r = Run(c);
        EXPECT_EQ(r.errnum, b.errnum) << b.what << ": " << r.msg;
    }

    // the "&"s of one run share its scan; a reference at the end of the run still resolves
    conv.glyphcheck = PDC_GLYPHCHECK_NONE;
    for (const auto &f : forms)
    {
        // The explicit length 14, seven units of two bytes, keeps the string from ending at its
        // first zero byte. \000 is written in full before 6 and 5, as an octal escape would
        // otherwise swallow the digit. Units have their low byte first.
        const std::string in = f.inutf == pdc_tf_utf16
                                   ? std::string("&\0&\0&\0#\0006\0005\0;\0", 14)
                                   : std::string("&&&#65;");
        // The first two "&" stay as text, since only the third one is directly followed by "#65;".
        const std::string want =
            f.inutf == pdc_tf_utf16 ? std::string("&\0&\0A\0", 6) : std::string("&&A");
        Conversion c = C(f.inutf, in, f.wanted, ref);
        c.conv = &conv;
        ExpectText(c, f.wanted, want, "run ending in a reference");
    }

    // bytes through a font's code table: each byte is looked at a bounded number of times
    pdc_convert_record font;
    pdc_clear_convert_record(&font);
    font.code2unicode = CountingFont::Code;
    font.isbytes8 = 1;
    Conversion c = C(pdc_tf_bytes, amps, pdc_tf_utf16, ref);
    c.conv = &font;
    // The counter is shared by all uses of the font in the process, so it has to start from 0
    // here.
    CountingFont::calls = 0;
    ExpectText(c, pdc_tf_utf16, amps16bytes, "font codes kept");
    // The bound grows with the length, 1.4 million calls for 20000 bytes. Scanning to the end from
    // every "&" would take about 200 million.
    EXPECT_LE(CountingFont::calls, 70L * (long)amps.size());
}

TEST_F(Convert, PageTextChecks)
{
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
    conv.replacechar = 0xFFFD;
    // Unit by unit: 7 is a control and is replaced, 0 disappears, 9 and the letter stay, and D83D
    // DE00 is a valid pair. The second DE00 has no partner, FDD0 is a noncharacter, and D83F DFFE
    // is U+1FFFE, also a noncharacter.
    Conversion c =
        C(pdc_tf_utf16, U16({7, 0, 9, 'a', 0xD83D, 0xDE00, 0xDE00, 0xFDD0, 0xD83F, 0xDFFE}),
          pdc_tf_utf16, PDC_CONV_CHARCHECK);
    c.conv = &conv;
    // a broken pair gives one replacement character; U+0000 goes
    ExpectText(c, pdc_tf_utf16, U16({0xFFFD, 9, 'a', 0xD83D, 0xDE00, 0xFFFD, 0xFFFD, 0xFFFD}),
               "replace");
    // Four replacements are counted; the removed U+0000 isn't one of them.
    EXPECT_EQ(conv.errcount, 4);

    // The record is still in replace mode, and the check applies to the converted units, whatever
    // the input format was.
    c.in = "\x07\x09x";
    c.inutf = pdc_tf_bytes;
    ExpectText(c, pdc_tf_utf16, U16({0xFFFD, 9, 'x'}), "bytes are checked too");

    c.inutf = pdc_tf_utf16;
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    struct
    {
        std::string in;
        int errnum;
        const char *msg;
    } errors[] = {
        {U16({'a', 7}), 1509, "Illegal UTF-16 character U+0007"},
        {U16({'a', 0xDE00}), 1501, "Invalid UTF-16 surrogate pair <U+DE00,U+0000>"},
        {U16({0xDBFF, 0xDFFF}), 1505, "Invalid UTF-32 character U+10FFFF"},
    };
    for (const auto &e : errors)
    {
        c.in = e.in;
        ExpectError(c, -1, e.errnum, e.msg, e.msg);
    }
}

TEST_F(Convert, InputIsNeverChanged)
{
    // The text contains a reference and a section between two 0x1B units, so resolving and
    // skipping both have something to shorten.
    const std::string in16 = U16({'&', 'a', 'm', 'p', ';', 0x1B, 'x', 0x1B, 'y'});
    std::vector<char> buf(in16.begin(), in16.end());
    const int flags[] = {PDC_CONV_CHARREF, PDC_CONV_SKIPESCAPE, PDC_CONV_CHARCHECK};
    for (int f : flags)
    {
        int fmt = pdc_tf_utf16;
        pdc_byte *out = nullptr;
        // Input and output have the same format here, the case where working directly in the
        // caller's buffer would be easiest to do by mistake.
        ASSERT_EQ(pdc_convert_string(pdc, pdc_tf_utf16, 0, nullptr, nullptr,
                                     reinterpret_cast<const pdc_byte *>(buf.data()),
                                     (int)buf.size(), &fmt, nullptr, &out, nullptr, f, pdc_false),
                  0);
        pdc_free(pdc, out);
        // The comparison covers the whole buffer, so a change behind the shortened result would
        // show as well.
        EXPECT_EQ(std::string(buf.begin(), buf.end()), in16) << f;
    }
    std::string in8 = "A&amp;B";
    int fmt = pdc_tf_utf8;
    pdc_byte *out = nullptr;
    ASSERT_EQ(pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr,
                                 reinterpret_cast<const pdc_byte *>(in8.data()), (int)in8.size(),
                                 &fmt, nullptr, &out, nullptr, PDC_CONV_CHARREF, pdc_false),
              0);
    pdc_free(pdc, out);
    EXPECT_EQ(in8, "A&amp;B");
    // an odd address of UTF-16 input is read safely
    std::string odd = "x" + U16({'h', 'i'});
    fmt = pdc_tf_utf8;
    ASSERT_EQ(pdc_convert_string(pdc, pdc_tf_utf16, 0, nullptr, nullptr,
                                 reinterpret_cast<const pdc_byte *>(odd.data()) + 1, 4, &fmt,
                                 nullptr, &out, nullptr, 0, pdc_false),
              0);
    // Reading the result as a C string relies on a zero after it. Its length isn't asked for, as
    // null is passed in that place.
    EXPECT_STREQ(reinterpret_cast<char *>(out), "hi");
    pdc_free(pdc, out);
}

TEST_F(Convert, VerboseRaisesAndTemporaryResults)
{
    int fmt = pdc_tf_utf16;
    // A non-null start value shows that out is set to null even when the call leaves by raising an
    // error.
    pdc_byte *out = reinterpret_cast<pdc_byte *>(1);
    const pdc_byte bad[] = {0xC3, 0x28};
    // The last argument is true, so the 1507 that elsewhere returns -1 is raised and caught by the
    // macro.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr, bad, 2,
                                                   &fmt, nullptr, &out, nullptr, 0, pdc_true)),
              1507);
    EXPECT_EQ(out, nullptr);

    // a temporary result belongs to the call and goes with its cleanup
    pdc_malloc_tmp(pdc, 1, "warm-up", nullptr, nullptr); // the list itself stays
    pdc_tmlist_cleanup(pdc);
    // The count is taken after the warm-up and its cleanup, so the list that stays allocated is
    // part of both sides of the comparison.
    const long before = env.live;
    const pdc_byte text[] = "abc";
    fmt = pdc_tf_utf16;
    ASSERT_EQ(pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr, text, 3, &fmt, nullptr,
                                 &out, nullptr, PDC_CONV_TMPALLOC | PDC_CONV_CHARREF, pdc_false),
              0);
    // The result is still alive at this point, and out isn't freed by hand: the cleanup below does
    // that.
    EXPECT_GT(env.live, before);
    pdc_tmlist_cleanup(pdc);
    EXPECT_EQ(env.live, before);
}

// Every allocation of a conversion through several stages fails in turn: each run ends in
// success or out of memory, and nothing is left behind.
TEST_F(Convert, OutOfMemoryAtEveryStep)
{
    // Loaded before the loop, so its own allocations neither fail nor show up as a difference in
    // env.live.
    pdc_encoding_vector *winansi = Encoding("winansi");
    // Each part exercises one stage: the escape gives A, the reference gives &, and winansi turns
    // 80 into U+20AC and E9 into U+00E9.
    const std::string in = "\\x41&amp;\x80 caf\xE9";
    for (long n = 0;; ++n)
    {
        const long live = env.live;
        // Counting restarts in every round, so fail_at n hits the allocation with index n of this
        // conversion alone.
        env.calls = 0;
        env.fail_at = n;
        int fmt = pdc_tf_utf16be;
        pdc_byte *out = nullptr;
        int outlen = 0;
        int rc = VTEST_ERRNUM(pdc, pdc_convert_string(pdc, pdc_tf_bytes, 0, winansi, nullptr,
                                                      reinterpret_cast<const pdc_byte *>(in.data()),
                                                      (int)in.size(), &fmt, nullptr, &out, &outlen,
                                                      PDC_CONV_ESCAPESEQUENCE | PDC_CONV_CHARREF |
                                                          PDC_CONV_CHARCHECK | PDC_CONV_WITHBOM,
                                                      pdc_true));
        // Failures are switched off before anything else runs, so the checks and the cleanup can
        // allocate again.
        env.fail_at = -1;
        if (rc == 0)
        {
            // The length must be used, as big-endian text has zero bytes inside: the mark and nine
            // characters make 20 bytes.
            EXPECT_EQ(Hex(std::string((char *)out, (size_t)outlen)),
                      Hex(U16BE({0xFEFF, 'A', '&', 0x20AC, ' ', 'c', 'a', 'f', 0xE9})));
            pdc_free(pdc, out);
            EXPECT_EQ(env.live, live);
            // Success means that n has passed the last allocation, so all failing positions have
            // been covered.
            break;
        }
        EXPECT_EQ(rc, 1000) << n;
        // Temporary memory of the interrupted stages still hangs on the list and has to go before
        // live blocks are compared.
        pdc_tmlist_cleanup(pdc);
        EXPECT_EQ(env.live, live) << "leak after failing allocation " << n;
    }
}

} // namespace

namespace
{

// While an error the client caught is still being handled (as when PDF_delete cleans up
// after an exception), a failed allocation returns no memory instead of raising; the
// conversion still leaves through its try level, writing through no null pointer.
TEST_F(Convert, FailedAllocationWhileHandlingAnErrorUnwinds)
{
    // The error jumps back to this setjmp, which then returns nonzero, and the test goes on below
    // with the error caught but not finished.
    if (setjmp(pdc_jbuf(pdc, 1)) == 0)
        pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pdc_catch_extern(pdc));
    // The case depends on this state; without it a failed allocation would raise in the normal way
    // and prove nothing here.
    ASSERT_TRUE(pdc_in_error(pdc));
    const char text[] = "caf\xc3\xa9";
    // It is set only in the branch reached by the jump, and being volatile it's read correctly
    // after that.
    volatile bool unwound = false;
    env.fail_at = env.calls; // the next allocation fails
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_byte *out = nullptr;
        int outlen = 0, fmt = pdc_tf_utf16;
        // Raising isn't requested here, so a bad text would merely return a code. Lack of memory
        // must still leave by the try level.
        pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr,
                           reinterpret_cast<const pdc_byte *>(text), 5, &fmt, nullptr, &out,
                           &outlen, PDC_CONV_COPYINPUT, pdc_false);
        // Reached only when the call returns normally. After a jump the level is already left, and
        // calling this would close one too many.
        pdc_exit_try(pdc);
    }
    else
        unwound = true;
    pdc_catch_intern(pdc);
    // The base fixture still has to take the core down, so allocations must work again.
    env.fail_at = -1;
    EXPECT_TRUE(unwound);
}

} // namespace
