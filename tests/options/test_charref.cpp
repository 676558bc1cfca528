// Unicode values named by texts, character references and the text-control classifier.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "convert_test_util.h"

namespace
{

// These tests drive the reference resolver, the single-value reader and the character classifiers
// through the fixture's pdc core. Tables of literal cases pass through the two helpers, which
// clear the recorded error first, so that an error number belongs to the call just made. A
// pdc_convert_record chooses what a failure yields (message, replacement or the mode itself) and
// counts failures; tests that reuse one clear it between modes, or the count would carry over.
class Charref : public vtest::CoreTest
{
  protected:
    // Snapshot of one call. The message is copied into a std::string because a later Resolve
    // resets and rewrites the error held by pdc.
    struct Resolved
    {
        int result;
        std::vector<int> units;
        int errnum;
        std::string msg;
    };

    // The reference with its delimiters, as bytes or as UTF-16 units.
    Resolved Resolve(const std::string &ref, int unitsize, pdc_convert_record *conv,
                     pdc_bool single = pdc_false)
    {
        std::string text = ref;
        if (unitsize == 2)
        {
            text.clear();
            // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes the unit
            // 0x00E9 and not 0xFFE9.
            for (unsigned char c : ref)
                text += vtest::U16({c});
        }
        pdc_reset_errnum(pdc);
        // The first unit starts nonzero so that the zero expected after a failure proves that the
        // resolver wrote it.
        pdc_utf16 out[PDC_CHARREF_MAXUNITS] = {0xAAAA};
        Resolved r;
        // The length counts units, not bytes: "&amp;" passes 5 for both unit sizes, although its
        // UTF-16 form takes 10 bytes.
        r.result = pdc_resolve_charref(pdc, text.data(), (int)ref.size(), unitsize, conv, out,
                                       single, pdc_false);
        // A result of -1 or 0 runs no iteration, so units stays empty for a failure that delivers
        // nothing.
        for (int k = 0; k < r.result; ++k)
            r.units.push_back(out[k]);
        if (r.result <= 0)
        {
            EXPECT_EQ(out[0], 0) << ref;
        }
        r.errnum = pdc_get_errnum(pdc);
        r.msg = pdc_get_errmsg(pdc);
        return r;
    }

    // Returns the value of the whole text, or -1 with the reason left in pdc's error number, which
    // callers read afterwards.
    int Unicode(const char *text, pdc_convert_record *conv = nullptr,
                const pdc_keyword_entry *keys = nullptr, int flags = 0)
    {
        pdc_reset_errnum(pdc);
        return pdc_string2unicode(pdc, text, flags, conv, keys);
    }
};

TEST_F(Charref, ReferencesResolve)
{
    // Expected values are UTF-16 units. 128512 is 0x1F600; less 0x10000 leaves 0xF600, whose upper
    // bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00. A glyph name after "&." may also
    // stand for two separate characters, as the two Hebrew units show.
    struct
    {
        const char *ref;
        std::vector<int> units;
    } cases[] = {
        {"&amp;", {0x26}},
        {"&#65;", {0x41}},
        {"&#x41;", {0x41}},
        {"&#X41;", {0x41}},
        {"&#0x41;", {0x41}},
        {"&#128512;", {0xD83D, 0xDE00}},
        {"&euro;", {0x20AC}},
        {"&CRLF;", {0xFFFF}},
        {"&NBSP;", {0xA0}},
        {"&.Aacute;", {0xC1}},
        {"&.dalethatafpatah;", {0x05D3, 0x05B2}},
        {"&.uni20AC;", {0x20AC}},
    };
    for (const auto &c : cases)
    {
        for (int unitsize : {1, 2})
        {
            Resolved r = Resolve(c.ref, unitsize, nullptr);
            EXPECT_EQ(r.result, (int)c.units.size()) << c.ref << " " << r.msg;
            EXPECT_EQ(r.units, c.units) << c.ref << " unit size " << unitsize;
        }
    }
}

TEST_F(Charref, FailuresByGlyphCheckMode)
{
    // The message quotes at most 63 characters, so here it shows "&" and the 62 letters but loses
    // the ";".
    const std::string long_ref = "&" + std::string(62, 'a') + ";"; // 64 characters
    // Every row is run four times below: with error, replace and drop mode, and without a record.
    // A new row therefore needs a reference that fails in all of them.
    struct
    {
        const char *what;
        std::string ref;
        pdc_bool single;
        int errnum;
        std::string msg;
    } cases[] = {
        {"unknown name", "&bogus;", pdc_false, 1522,
         "Illegal HTML character entity '&bogus;' (illegal character name)"},
        {"names are case-sensitive", "&AMP;", pdc_false, 1522,
         "Illegal HTML character entity '&AMP;' (illegal character name)"},
        {"number without digits", "&#x;", pdc_false, 1521,
         "Illegal keyword or HTML character entity '&#x;' (illegal character code)"},
        {"surrogate code", "&#xDC00;", pdc_false, 1521,
         "Illegal keyword or HTML character entity '&#xDC00;' (illegal character code)"},
        {"beyond Unicode", "&#x110000;", pdc_false, 1505, "Invalid UTF-32 character U+110000"},
        {"unknown glyph name", "&.nosuchglyph;", pdc_false, 1524,
         "Illegal character reference '&.nosuchglyph;' (unknown glyph name)"},
        {"glyph name of a surrogate", "&.uniD800;", pdc_false, 1524,
         "Illegal character reference '&.uniD800;' (unknown glyph name)"},
        {"two values where one is asked", "&.dalethatafpatah;", pdc_true, 1525,
         "Illegal character reference '&.dalethatafpatah;' (more than one Unicode value)"},
        {"font code without a font", "&.#41;", pdc_false, 1526,
         "Illegal character reference '&.#41;' (illegal character code)"},
        {"too long", long_ref, pdc_false, 1520,
         "Illegal character reference '" + long_ref.substr(0, 63) + "' (too long)"},
    };
    pdc_convert_record conv;
    for (const auto &c : cases)
    {
        // error mode: the message, -1
        pdc_clear_convert_record(&conv);
        conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
        Resolved r = Resolve(c.ref, 1, &conv, c.single);
        EXPECT_EQ(r.result, -1) << c.what;
        EXPECT_EQ(r.errnum, c.errnum) << c.what;
        EXPECT_EQ(r.msg, c.msg) << c.what;

        // replace mode: the replacement character, counted, no error
        pdc_clear_convert_record(&conv);
        conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
        conv.replacechar = 0xFFFD;
        // Unit size 2 is used here so that the same failures are also reached from UTF-16 input.
        r = Resolve(c.ref, 2, &conv, c.single);
        EXPECT_EQ(r.result, 1) << c.what;
        EXPECT_EQ(r.units, std::vector<int>{0xFFFD}) << c.what;
        EXPECT_EQ(conv.errcount, 1) << c.what;
        EXPECT_EQ(r.errnum, 0) << c.what;

        // other modes: the mode comes back, counted
        pdc_clear_convert_record(&conv);
        conv.glyphcheck = PDC_GLYPHCHECK_DROP;
        r = Resolve(c.ref, 1, &conv, c.single);
        EXPECT_EQ(r.result, PDC_GLYPHCHECK_DROP) << c.what;
        EXPECT_EQ(conv.errcount, 1) << c.what;
        // Without a record there is no mode to return and nothing to count, and the result is 0.
        EXPECT_EQ(Resolve(c.ref, 1, nullptr, c.single).result, 0) << c.what;
    }

    // the raise flag raises under error mode
    pdc_clear_convert_record(&conv);
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    pdc_utf16 out[PDC_CHARREF_MAXUNITS];
    // The last argument is true here, unlike in Resolve, so the error is raised and the macro
    // hands back its number. The 7 is the length of "&bogus;".
    EXPECT_EQ(VTEST_ERRNUM(
                  pdc, pdc_resolve_charref(pdc, "&bogus;", 7, 1, &conv, out, pdc_false, pdc_true)),
              1522);
}

// A font with its own glyph names and codes.
struct Font
{
    // The context is the int that conv.context points to, raised once per lookup. Returning 0
    // means the font doesn't know the name, which sends the resolver on to the library's names.
    static int Glyph(void *ctx, const char *name)
    {
        ++*static_cast<int *>(ctx);
        return strcmp(name, "logo") == 0 ? 0xE000 : strcmp(name, "Aacute") == 0 ? 0xF001 : 0;
    }
    // Gives each kind of answer: a plain value, 0 for a code without a value, a value that needs a
    // surrogate pair, and -1 for an invalid code.
    static int Code(void *, pdc_ushort code)
    {
        return code == 0x41 ? 0x391 : code == 0x42 ? 0 : code == 0x43 ? 0x1F600 : -1;
    }
};

TEST_F(Charref, FontReferences)
{
    int calls = 0;
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    conv.context = &calls;
    conv.glyphname2unicode = Font::Glyph;
    conv.code2unicode = Font::Code;

    // the font's names come first, the library's glyph names after them
    EXPECT_EQ(Resolve("&.logo;", 1, &conv).units, std::vector<int>{0xE000});
    EXPECT_EQ(Resolve("&.Aacute;", 1, &conv).units, std::vector<int>{0xF001});
    EXPECT_EQ(Resolve("&.eacute;", 1, &conv).units, std::vector<int>{0xE9});
    // The count is 3 because the font is asked for "eacute" too, before the library supplies 0xE9.
    EXPECT_EQ(calls, 3);

    // The digits after "&.#" are hexadecimal: 41 is code 0x41, which the font maps to 0x391.
    EXPECT_EQ(Resolve("&.#41;", 1, &conv).units, std::vector<int>{0x391});
    EXPECT_EQ(Resolve("&.#43;", 2, &conv).units, (std::vector<int>{0xD83D, 0xDE00}));
    // a code the font reports as invalid, and one it has no value for
    conv.glyphcheck = PDC_GLYPHCHECK_NONE;
    Resolved r = Resolve("&.#44;", 1, &conv);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.errnum, 1526);
    // Code 0x42 has the value 0, which counts as a failure in errcount yet records no error, in
    // contrast to the -1 for 0x44.
    r = Resolve("&.#42;", 1, &conv);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.errnum, 0);
    EXPECT_EQ(conv.errcount, 2);
    // not hexadecimal, or more than a byte
    EXPECT_EQ(Resolve("&.#4G;", 1, &conv).errnum, 1526);
    EXPECT_EQ(Resolve("&.#141;", 1, &conv).errnum, 1526);
}

TEST_F(Charref, StringToUnicode)
{
    // A null name ends the list. The entry is lower case while the table asks for "BULLET", so
    // keywords match without regard to case unless PDC_UNICHAR_CASESENS is given.
    static const pdc_keyword_entry keys[] = {{"bullet", 0x2022}, {nullptr, 0}};
    // A lone character stands for itself, a digit string is a decimal number, and names come
    // without delimiters: "euro" works, "&euro;" fails. 1114112 is 0x110000, one past the last
    // code point.
    struct
    {
        const char *text;
        int value;
        int errnum;
    } cases[] = {
        {"U+20AC", 8364, 0},    {"u+20ac", 8364, 0},        {"8364", 8364, 0},
        {"x20AC", 8364, 0},     {"0x20AC", 8364, 0},        {"A", 65, 0},
        {"\xC3\xA9", 0xE9, 0},  {"\xE2\x82\xAC", 8364, 0},  {"\xF0\x9F\x98\x80", 0x1F600, 0},
        {"amp", 38, 0},         {"euro", 8364, 0},          {"&euro;", -1, 1522},
        {"#x41", 0x41, 0},      {".Aacute", 0xC1, 0},       {"BULLET", 0x2022, 0},
        {"U+D800", -1, 1512},   {"U+110000", -1, 1512},     {"1114112", -1, 1512},
        {"U+zz", -1, 1512},     {"bogus", -1, 1522},        {".dalethatafpatah", -1, 1525},
        {"\xC3\x28", -1, 1507}, {"\xED\xA0\x80", -1, 1507},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(Unicode(c.text, nullptr, keys), c.value) << c.text;
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << c.text << ": " << pdc_get_errmsg(pdc);
    }
    // This checks the message of the table's last row, so the ED A0 80 row, an encoded U+D800, has
    // to stay last.
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-8 sequence \\xED\\xA0\\x80 (\xED\xA0\x80) at "
                                      "byte index 0");
    // A value that parses but is illegal is quoted without its prefix; one that doesn't parse is
    // quoted whole.
    Unicode("U+D800");
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid Unicode value 'D800'");
    Unicode("U+zz");
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid Unicode value 'U+zz'");

    // case-sensitive keywords, the caller's record
    EXPECT_EQ(Unicode("BULLET", nullptr, keys, PDC_UNICHAR_CASESENS), -1);
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
    conv.replacechar = '?';
    EXPECT_EQ(Unicode("bogus", &conv), '?');

    // a single byte under the UTF-8 string format
    pdc->utf8 = pdc_true;
    // 0x7F is complete UTF-8 by itself, whereas 0x80 is a continuation byte without a lead. Once
    // the flag is off again, the same byte is simply the value 0x80.
    EXPECT_EQ(Unicode("\x7F"), 127);
    EXPECT_EQ(Unicode("\x80"), -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 1507);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-8 sequence \\x80 at byte index 0");
    pdc->utf8 = pdc_false;
    EXPECT_EQ(Unicode("\x80"), 0x80);
}

TEST_F(Charref, CharacterClasses)
{
    // Rows sit on the edges of the ranges: 0x0008 and 0x000E lie just outside 0x0009 to 0x000D,
    // 0x2010 follows 0x200F, and 0x2030 follows 0x202F.
    struct
    {
        int uv;
        int result;
    } controls[] = {
        {0x000A, 7}, {0x0009, 7}, {0x000D, 7}, {0x0085, 7}, {0x00AD, 7}, {0x2029, 7},
        {0x00A0, 1}, {0x200C, 1}, {0x200F, 1}, {0x202A, 1}, {0x202F, 1}, {0x0020, 0},
        {0x0008, 0}, {0x000E, 0}, {0x2010, 0}, {0x2030, 0},
    };
    for (const auto &c : controls)
        EXPECT_EQ(pdc_is_textcontrol_char(c.uv, 7), c.result) << std::hex << c.uv;

    for (int u : {'#', '_', '&', '.', 'a', 'Z', '0', '9'})
        EXPECT_TRUE(pdc_is_charref_char(u)) << (char)u;
    // The casts give the list one element type, without which it wouldn't compile. 0x141 has the
    // low byte 0x41, so a test that cut the value to a byte would wrongly accept it as 'A'.
    for (int u : {(int)';', (int)'-', (int)' ', (int)'+', 0xE9, 0x141, 0})
        EXPECT_FALSE(pdc_is_charref_char(u)) << u;

    pdc_convert_record conv;
    // Nonzero filling makes the zeros below the work of pdc_clear_convert_record and not of
    // chance.
    memset(&conv, 0x5A, sizeof conv);
    pdc_clear_convert_record(&conv);
    EXPECT_EQ(conv.glyphcheck, 0);
    EXPECT_EQ(conv.code2unicode, nullptr);
    EXPECT_EQ(conv.errcount, 0);
}

TEST_F(Charref, HtmlNamesTable)
{
    EXPECT_EQ(pdc_html_charnames_rows, 286);
    // Strictly less than is required, so a duplicate name fails as well as a misplaced one. The
    // order is strcmp's, by byte value, with capitals before small letters.
    for (int k = 1; k < pdc_html_charnames_rows; ++k)
        EXPECT_LT(strcmp(pdc_html_charnames[k - 1].name, pdc_html_charnames[k].name), 0)
            << pdc_html_charnames[k].name;
}

} // namespace
