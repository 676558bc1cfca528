// Option values: counts, numbers and their marks, ranges, keywords, handles, Unicode
// values, strings and polylines, with each error's exact message.
#include "optlist_test_util.h"

#include <math.h>

#include "options/pdc_convert.h"

using vtest::OptlistTest;

namespace
{

// A keyword table ends with a null name. A keyword's value may coincide with a number the option
// accepts: "auto" gives -1, and so would a plain -1.
constexpr pdc_keyword_entry kFontsize[] = {{"auto", -1}, {"fill", -2}, {nullptr, 0}};
// The values are distinct single bits, so that the bitmask option "perms" can join several
// keywords into one integer.
constexpr pdc_keyword_entry kPerms[] = {{"print", 4}, {"modify", 8}, {"copy", 16}, {nullptr, 0}};
constexpr pdc_keyword_entry kAlign[] = {{"left", 1}, {"right", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry kChars[] = {{"bullet", 0x2022}, {nullptr, 0}};

// The rows differ in flags, counts and bounds so that a case below can hit one rule at a time.
// "words" takes at most one value and keeps its text unsplit; "pair" takes two and is split. A
// minimum of 0 makes an integer unsigned: "count -1" is refused as a bad number, while "shift -3"
// parses and then fails the range. "image" and "optimage" differ in the same way, with minimum 0
// and -1.
constexpr pdc_option_def kValues[] = {
    {"words", pdc_stringlist, 0, 1, 1, 0.0, 64.0, nullptr, 0},
    {"pair", pdc_stringlist, 0, 1, 2, 0.0, 64.0, nullptr, 0},
    {"id", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 2.0, 4.0, nullptr, 0},
    {"name", pdc_stringlist, PDC_OPTF_NAME, 1, 1, 0.0, 64.0, nullptr, 0},
    {"width", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, -1e6, 1e6, nullptr, 0},
    {"opacity", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, 1.0, nullptr,
     0},
    {"offset", pdc_doublelist, PDC_OPTF_RELATIVE | PDC_OPTF_PERCENT, 1, 300, -1e6, 1e6, nullptr, 0},
    {"plain", pdc_doublelist, 0, 1, 1, -1e6, 1e6, nullptr, 0},
    {"fontsize", pdc_scalarlist, PDC_OPTF_KEYWORDFIRST | PDC_OPTF_NONZERO, 1, 2, -1000.0, 1000.0,
     kFontsize, 0},
    {"perms", pdc_keywordlist, PDC_OPTF_BITMASK, 1, 3, 0.0, 0.0, kPerms, 0},
    {"align", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, kAlign, 0},
    {"exactalign", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, kAlign, 0},
    {"level", pdc_integerlist, PDC_OPTF_KEYWORDONLY, 1, 1, 0.0, 10.0, kAlign, 0},
    {"count", pdc_integerlist, 0, 1, 1, 0.0, 10.0, nullptr, 0},
    {"shift", pdc_integerlist, 0, 1, 1, -2.0, 10.0, nullptr, 0},
    {"scale", pdc_floatlist, PDC_OPTF_NONZERO, 1, 1, -10.0, 10.0, nullptr, 0},
    {"dash", pdc_scalarlist, PDC_OPTF_EVENCOUNT, 0, 4, 0.0, 100.0, nullptr, 0},
    {"odd", pdc_integerlist, PDC_OPTF_ODDCOUNT, 1, 5, 0.0, 100.0, nullptr, 0},
    {"image", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"optimage", pdc_imagehandle, 0, 1, 1, -1.0, 0.0, nullptr, 0},
    {"bookmark", pdc_bookmarkhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"char", pdc_unicharlist, 0, 1, 1, 0.0, 1114111.0, kChars, 0},
    {"latin", pdc_unicharlist, 0, 1, 1, 32.0, 255.0, nullptr, 0},
    {"marked", pdc_booleanlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, nullptr, 0},
    {"kept", pdc_scalarlist, PDC_OPTF_KEEPTEXT, 1, 4, 0.0, 100.0, nullptr, 0},
    {"reserved", pdc_novaluelist, 0, 1, 2, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(kValues));

class ValueError : public vtest::ErrorCaseTest
{
};

TEST_P(ValueError, Reports)
{
    // Error gives "number: message", or an empty string when the list parses, so the first case
    // with its empty text checks success.
    EXPECT_EQ(Error(GetParam().list, kValues), GetParam().error);
}

// The error numbers show how a value is tested. "150%" becomes 1.5 before it meets the maximum of
// 1.0, and the message turns that limit back into 100%; the plain "2" fails the same limit as 1418
// with maximum 1. "1e-7" counts as zero for a row that forbids zero. 2147483648 is one more than a
// 32-bit int holds, so it fails as a number and not as a handle.
INSTANTIATE_TEST_SUITE_P(
    Errors, ValueError,
    ::testing::Values(
        vtest::ErrorCase{"empty list allowed", "dash {}", ""},
        vtest::ErrorCase{"too few values", "odd {}", "1402: Option 'odd' has too few values (< 1)"},
        vtest::ErrorCase{"too many values", "pair {a b c}",
                         "1404: Option 'pair' has too many values (> 2)"},
        vtest::ErrorCase{"open group inside the value", "pair {a \\{b}",
                         "1402: Option 'pair' has too few values (< 1)"},
        vtest::ErrorCase{"even count", "dash {1 2 3}",
                         "1442: Option 'dash' has odd number of values"},
        vtest::ErrorCase{"odd count", "odd {1 2}", "1444: Option 'odd' has even number of values"},
        vtest::ErrorCase{"bad number", "plain 1x",
                         "1412: Option 'plain' has bad number value '1x'"},
        vtest::ErrorCase{"r without the relative flag", "plain 2r",
                         "1412: Option 'plain' has bad number value '2r'"},
        vtest::ErrorCase{"bad integer", "count 1.5",
                         "1412: Option 'count' has bad number value '1.5'"},
        vtest::ErrorCase{"unsigned integer", "count -1",
                         "1412: Option 'count' has bad number value '-1'"},
        vtest::ErrorCase{"too small", "shift -3",
                         "1416: Value -3 for option 'shift' is too small (minimum -2)"},
        vtest::ErrorCase{"too large", "count 11",
                         "1418: Value 11 for option 'count' is too large (maximum 10)"},
        vtest::ErrorCase{"percent too large", "opacity 150%",
                         "1419: Value 150% for option 'opacity' is too large (maximum 100%)"},
        vtest::ErrorCase{"percent too small", "opacity -5%",
                         "1417: Value -5% for option 'opacity' is too small (minimum 0%)"},
        vtest::ErrorCase{"range after percent", "opacity 2",
                         "1418: Value 2 for option 'opacity' is too large (maximum 1)"},
        vtest::ErrorCase{"zero", "scale 0", "1420: Option 'scale' has bad value 0"},
        vtest::ErrorCase{"near zero", "scale 1e-7", "1420: Option 'scale' has bad value 1e-7"},
        vtest::ErrorCase{"keyword only", "level 3",
                         "1410: Option 'level' has bad integer value '3'"},
        vtest::ErrorCase{"keyword only the first value", "fontsize {12 auto}",
                         "1412: Option 'fontsize' has bad number value 'auto'"},
        vtest::ErrorCase{"bad keyword", "align middle",
                         "1414: Option 'align' has bad keyword 'middle'"},
        vtest::ErrorCase{"case-sensitive keyword", "exactalign Left",
                         "1414: Option 'exactalign' has bad keyword 'Left'"},
        vtest::ErrorCase{"bad bitmask keyword", "perms {print copie}",
                         "1414: Option 'perms' has bad keyword 'copie'"},
        vtest::ErrorCase{"white space", "id {a b}",
                         "1426: Option 'id' has bad string value 'a b' (contains whitespaces)"},
        vtest::ErrorCase{"string too short", "id a",
                         "1422: String value 'a' for option 'id' is too short (minimum 2)"},
        vtest::ErrorCase{"string too long", "id abcde",
                         "1424: String value 'abcde' for option 'id' is too long (maximum 4)"},
        vtest::ErrorCase{"handle below minimum", "image -1",
                         "1412: Option 'image' has bad number value '-1'"},
        vtest::ErrorCase{"signed handle below minimum", "optimage -2",
                         "1434: Option 'optimage' has bad image handle -2"},
        vtest::ErrorCase{"handle too large", "optimage 2147483648",
                         "1412: Option 'optimage' has bad number value '2147483648'"},
        vtest::ErrorCase{"bad Unicode value", "char U+D800",
                         "1415: Option 'char' has bad Unicode value (U+D800)"},
        vtest::ErrorCase{"Unicode beyond the range", "char U+110000",
                         "1415: Option 'char' has bad Unicode value (U+110000)"},
        vtest::ErrorCase{"two characters", "char ab",
                         "1415: Option 'char' has bad Unicode value (ab)"},
        vtest::ErrorCase{"Unicode too small", "latin U+0010",
                         "1416: Value U+0010 for option 'latin' is too small (minimum 32)"},
        vtest::ErrorCase{"Unicode too large", "latin \xE2\x82\xAC",
                         "1418: Value \xE2\x82\xAC for option 'latin' is too large (maximum 255)"}),
    vtest::CaseIndex);

using Values_ = OptlistTest;

TEST_F(Values_, StringsWholeOrSplit)
{
    pdc_option_result *r = Parse("words {a b  c} pair {a {b c}}", kValues);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Str(r, "words"), "a b  c");
    EXPECT_EQ(Strs(r, "pair"), (std::vector<std::string>{"a", "b c"}));

    // Values that begin like UTF-16 are still C strings: their copies hold the bytes up to
    // the C terminator, and queries that measure them stay inside (sanitizer build).
    for (const char *list : {"words \xFE\xFF\x41", "words \xFF\xFEz", "pair {\xFE\xFF q}"})
    {
        r = Parse(list, kValues);
        ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
        char **s = nullptr;
        ASSERT_GE(pdc_get_optvalues(list[0] == 'w' ? "words" : "pair", r, nullptr, &s), 1);
        // Both prefixes, "words " and "pair {", are 6 characters long, so the expected bytes start
        // at 6. The "words" values have 3 bytes; the first value of "pair" ends at the blank after
        // 2.
        EXPECT_EQ(std::string(s[0]),
                  std::string(list + (list[0] == 'w' ? 6 : 6), list[0] == 'w' ? 3 : 2));
        char *copy = pdc_strdup(pdc, s[0]);
        pdc_free(pdc, copy);
        char **utf8 = nullptr;
        pdc_get_opt_utf8strings(list[0] == 'w' ? "words" : "pair", r, 0, &utf8);
    }
}

TEST_F(Values_, PercentAndRelativeMarks)
{
    // A percent value is stored divided by 100, so 50% becomes 0.5; an "r" is taken off and leaves
    // the number as it is. The marks are kept apart from the values.
    pdc_option_result *r = Parse("width 50% opacity 100% offset {1r 20% 3 4r}", kValues);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Values<double>(r, "width"), std::vector<double>{0.5});
    // The mark queries refer to the option looked up last, and Values makes that lookup, so they
    // have to follow the line for their own option.
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 0));
    EXPECT_FALSE(pdc_is_lastopt_relative(r, 0)) << "no relative bits without the flag";
    EXPECT_EQ(Values<double>(r, "opacity"), std::vector<double>{1.0});
    EXPECT_EQ(Values<double>(r, "offset"), (std::vector<double>{1, 0.2, 3, 4}));
    const int rel[] = {1, 0, 0, 1}, pct[] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pdc_is_lastopt_relative(r, i), rel[i]) << i;
        EXPECT_EQ(pdc_is_lastopt_percent(r, i), pct[i]) << i;
    }

    r = Parse("width 150%", kValues);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Values<double>(r, "width"), std::vector<double>{1.5}) << "no range without the flag";
}

TEST_F(Values_, MarksBeyondTheLimit)
{
    // The 256 plain values take indexes 0 to 255, so the value added below has index 256, the
    // first with no room for a mark. The row allows 300 values, which keeps the count check out of
    // the way.
    std::string many = "offset {";
    for (int i = 0; i < 256; ++i)
        many += "1 ";
    std::string pct = many + "5%}", rel = many + "5r}", plain = many + "5}";
    EXPECT_EQ(Error(pct.c_str(), kValues),
              "1456: Option 'offset' contains too many percentage values (> 256)");
    EXPECT_EQ(Error(rel.c_str(), kValues),
              "1457: Option 'offset' contains too many relative values (> 256)");
    EXPECT_EQ(Error(plain.c_str(), kValues), "") << "unmarked values have no limit";
}

TEST_F(Values_, KeywordsAndNumbers)
{
    pdc_option_result *r =
        Parse("fontsize {auto 12} perms {print copy modify} align LEFT exactalign left "
              "scale 2.5 count 0x0A shift -2",
              kValues);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Values<double>(r, "fontsize"), (std::vector<double>{-1, 12}))
        << "a keyword skips the range and zero checks";
    // Three keywords give one value, 4 | 16 | 8 = 28, although the row allows up to three entries;
    // their order has no effect.
    EXPECT_EQ(Values<int>(r, "perms"), std::vector<int>{4 | 16 | 8});
    EXPECT_EQ(Values<int>(r, "align"), std::vector<int>{1});
    EXPECT_EQ(Values<int>(r, "exactalign"), std::vector<int>{1});
    EXPECT_EQ(Values<float>(r, "scale"), std::vector<float>{2.5f});
    // 0x0A is read as hexadecimal 10 and equals the row's maximum, as -2 equals the minimum of
    // "shift": both bounds are inclusive.
    EXPECT_EQ(Values<int>(r, "count"), std::vector<int>{10});
    EXPECT_EQ(Values<int>(r, "shift"), std::vector<int>{-2});
}

// A validator that knows the handles 0..4 of every type, and records its calls.
struct Validator
{
    int calls = 0;
    int lastvalue = -99;
    // Static, so that it fits a plain function pointer. The instance comes back through arg, which
    // must therefore point to a Validator.
    static int Check(void *arg, int value, int type)
    {
        Validator *v = static_cast<Validator *>(arg);
        ++v->calls;
        v->lastvalue = value;
        (void)type;
        // 0 accepts the handle, another value refuses it. The 1118 does not appear in the messages
        // expected below, which carry 1434.
        return (value >= 0 && value <= 4) ? 0 : 1118;
    }
};

TEST_F(Values_, HandlesShiftedAndValidated)
{
    Validator v;
    pdc->validator = Validator::Check;
    // The context holds just the address of v, so v must outlive the parses that use it; the test
    // reads calls and lastvalue directly from it.
    pdc->validator_arg = &v;
    // With this flag the caller counts handles from 1, and the parser subtracts 1 before it
    // validates and stores them: "image 1" is stored as 0. Bookmarks keep their number.
    pdc->hastobepos = pdc_true;

    pdc_option_result *r = Parse("image 1 bookmark 1", kValues);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Values<int>(r, "image"), std::vector<int>{0}) << "counted from 1";
    EXPECT_EQ(Values<int>(r, "bookmark"), std::vector<int>{1}) << "bookmarks are not shifted";
    EXPECT_EQ(pdc_get_client_handle(pdc, 0), 1);

    v.calls = 0;
    // 0 is shifted to -1, which the row's minimum of -1 admits. The validator is still asked, but
    // its refusal does not make the parse fail.
    r = Parse("optimage 0", kValues);
    ASSERT_NE(r, nullptr) << "-1 names no object: refused by the validator, allowed by minval";
    EXPECT_EQ(Values<int>(r, "optimage"), std::vector<int>{-1});
    EXPECT_EQ(v.calls, 1);
    EXPECT_EQ(v.lastvalue, -1);

    EXPECT_EQ(Error("image 6", kValues), "1434: Option 'image' has bad image handle 6");
    EXPECT_EQ(Error("image 0", kValues), "1434: Option 'image' has bad image handle 0");
    v.calls = 0;
    EXPECT_EQ(Error("image x", kValues), "1412: Option 'image' has bad number value 'x'");
    EXPECT_EQ(v.calls, 0) << "a bad number is not validated";

    pdc->hastobepos = pdc_false;
    EXPECT_EQ(Error("image 4", kValues), "");
    EXPECT_EQ(Error("image 5", kValues), "1434: Option 'image' has bad image handle 5");
    EXPECT_EQ(pdc_get_client_handle(pdc, 0), 0);
}

TEST_F(Values_, HandlesWithoutValidatorCheckRangeOnly)
{
    // No validator is set here. The row's maximum of 0.0 does not apply to handles, otherwise
    // 12345 would be refused.
    pdc_option_result *r = Parse("image 12345", kValues);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Values<int>(r, "image"), std::vector<int>{12345});
}

TEST_F(Values_, UnicodeValues)
{
    // A value can be a U+ number, a decimal or x-prefixed number, a keyword or a single character.
    // A lone digit is taken as a character: "5" gives 0x35, while "8364" is read as a decimal
    // number and gives 0x20AC.
    struct
    {
        const char *text;
        int value;
    } cases[] = {
        {"U+20AC", 0x20AC},
        {"u+20ac", 0x20AC},
        {"8364", 0x20AC},
        {"x20AC", 0x20AC},
        {"A", 'A'},
        {"5", '5'},
        {"\xE2\x82\xAC", 0x20AC},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"bullet", 0x2022},
        {"BULLET", 0x2022},
    };
    for (const auto &c : cases)
    {
        std::string list = std::string("char {") + c.text + "}";
        pdc_option_result *r = Parse(list.c_str(), kValues);
        ASSERT_NE(r, nullptr) << c.text << ": " << pdc_get_errmsg(pdc);
        EXPECT_EQ(Values<int>(r, "char"), std::vector<int>{c.value}) << c.text;
    }
    // In UTF-8 the byte 80 can just continue a character, so on its own it is malformed text.
    pdc->utf8 = pdc_true;
    EXPECT_EQ(Error("char \x80", kValues), "1415: Option 'char' has bad Unicode value (\x80)");
}

// A font that knows the glyph name "logo".
int FontGlyph(void *, const char *name)
{
    return strcmp(name, "logo") == 0 ? 0xE001 : -1;
}

TEST_F(Values_, UnicodeValuesUseTheCallersRecord)
{
    pdc_convert_record conv;
    // The record is an uninitialised local, so the clearing gives a defined state to the fields
    // that are not set below. It has to come before the assignments.
    pdc_clear_convert_record(&conv);
    conv.glyphname2unicode = FontGlyph;
    conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
    conv.replacechar = 0xFFFD;
    struct
    {
        const char *list;
        int value;
        const char *what;
    } cases[] = {
        {"char .logo", 0xE001, "font-specific glyph name"},
        {"char .nosuchglyph", 0xFFFD, "the record's replacement for an unknown name"},
        {"char U+20AC", 0x20AC, "plain values as before"},
    };
    for (const auto &c : cases)
    {
        // The leading dot marks a glyph name and is not passed on: ".logo" asks the callback for
        // "logo" and gets 0xE001. ".nosuchglyph" gets -1, so PDC_GLYPHCHECK_REPLACE puts in
        // replacechar, 0xFFFD.
        pdc_option_result *r = pdc_parse_optionlist_ext(pdc, c.list, kValues, &conv, pdc_false);
        ASSERT_NE(r, nullptr) << c.what << ": " << pdc_get_errmsg(pdc);
        EXPECT_EQ(Values<int>(r, "char"), std::vector<int>{c.value}) << c.what;
    }
    // without a record an unknown name is an error
    EXPECT_EQ(Error("char .logo", kValues), "1415: Option 'char' has bad Unicode value (.logo)");
}

TEST_F(Values_, MarkedKeptAndEmptyTypes)
{
    pdc_option_result *r = Parse("kept {1 2} reserved {a b}", kValues);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(pdc_has_marked_option(r));
    // A pdc_novaluelist option still counts its entries, but stores 0 for both of them instead of
    // their text.
    EXPECT_EQ(Values<int>(r, "reserved"), (std::vector<int>{0, 0}));
    // This lookup is needed because the Values call before it made "reserved" the last option, and
    // the save would refer to that one.
    ASSERT_EQ(pdc_get_optvalues("kept", r, nullptr, nullptr), 2);
    char *text = static_cast<char *>(pdc_save_lastopt(r, PDC_SAVE_VALUETEXT));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "1 2");
    pdc_free(pdc, text);

    r = Parse("marked false", kValues);
    ASSERT_NE(r, nullptr);
    // The mark comes from the option being given, not from its value: "false" sets it too.
    EXPECT_TRUE(pdc_has_marked_option(r));
}

TEST_F(Values_, Utf8MarkOfAString)
{
    pdc_option_result *r = Parse("words {\xEF\xBB\xBF\xC3\xA4} name \xEF\xBB\xBFn", kValues);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Str(r, "words"), "\xEF\xBB\xBF\xC3\xA4") << "the mark stays in the text";
    // This has to stand before the lookup of "name", which changes the option that the query
    // refers to.
    EXPECT_TRUE(pdc_is_lastopt_utf8(r));
    EXPECT_EQ(Str(r, "name"), "n") << "a name loses the mark";
}

// Polylines: paths of numbers, closed, boxes, circles and Bezier anchors.
constexpr pdc_option_def kPaths[] = {
    {"line", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_RELATIVE, 1, 4, 0.0, 0.0, nullptr, 0},
    {"polygon", pdc_polylinelist, PDC_OPTF_CLOSED | PDC_OPTF_PERCENT, 1, 1, 0.0, 0.0, nullptr, 0},
    {"box", pdc_polylinelist, PDC_OPTF_BOX, 1, 1, 0.0, 0.0, nullptr, 0},
    {"circle", pdc_polylinelist, PDC_OPTF_CIRCLE, 1, 1, 0.0, 0.0, nullptr, 0},
    {"curve", pdc_polylinelist, PDC_OPTF_BEZIER, 1, 1, 0.0, 0.0, nullptr, 0},
    {"blob", pdc_polylinelist, PDC_OPTF_BEZIER | PDC_OPTF_CLOSED, 1, 1, 0.0, 0.0, nullptr, 0},
    {"area", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, 0.0, nullptr,
     0},
    {"edges", pdc_polylinelist, 0, 1, 1, 0.0, 0.0, kAlign, 0},
    PDC_OPT_TERMINATE,
};
// Both bounds are 0.0 in these rows, yet coordinates such as 10 pass in the tests below, so plain
// numbers in paths are not held to that range. "area" turns on the check for percentages.
static_assert(pdc_check_option_table(kPaths));

// Flattens one path into x, y pairs, so that tests can compare it with a plain list. The lookup
// also makes the option the last one for mark queries.
std::vector<double> Points(pdc_option_result *r, const char *name, int path = 0)
{
    pdc_polyline *pl = nullptr;
    // The return value is the number of paths, so an index at or past it has no entry to read. An
    // empty path gives the same empty vector, so a test that expects {} does not show which of the
    // two it met.
    if (pdc_get_optvalues(name, r, nullptr, &pl) <= path)
        return {};
    std::vector<double> out;
    for (int i = 0; i < pl[path].np; ++i)
    {
        out.push_back(pl[path].p[i].x);
        out.push_back(pl[path].p[i].y);
    }
    return out;
}

TEST_F(Values_, Polylines)
{
    pdc_option_result *r =
        Parse("line {{0 0 10 0} {1r 2 50% 4} {}} polygon {{0 0 10 0 10% 10}} box {{10 10 0 0}} "
              "circle {{0 0 5 0}} curve {{0 0 1 1 2 2}} blob {{0 0 1 1 2 2 3 3 4 4 5 5}} "
              "edges {{left 1 right 2}}",
              kPaths);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Points(r, "line", 0), (std::vector<double>{0, 0, 10, 0}));
    EXPECT_EQ(Points(r, "line", 1), (std::vector<double>{1, 2, 0.5, 4}));
    EXPECT_EQ(Points(r, "line", 2), std::vector<double>{}) << "an empty path";
    // marks count the numbers of all paths: the second path starts at 4
    pdc_get_optvalues("line", r, nullptr, nullptr);
    // The numbers of the first path have indexes 0 to 3; in the second "1r" is 4, "2" is 5 and
    // "50%" is 6. Index 2 is the unmarked 10 of the first path.
    EXPECT_TRUE(pdc_is_lastopt_relative(r, 4));
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 6));
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 2));

    EXPECT_EQ(Points(r, "polygon"), (std::vector<double>{0, 0, 10, 0, 0.1, 10, 0, 0}))
        << "closed: the first point repeats";
    // The x values 10 and 0 are swapped to 0 and 10, while y stays 10 and 0 as given.
    EXPECT_EQ(Points(r, "box"), (std::vector<double>{0, 10, 10, 0})) << "only x is ordered";
    EXPECT_EQ(Points(r, "circle"), (std::vector<double>{0, 0, 5, 0}));
    EXPECT_EQ(Points(r, "curve").size(), 6u);
    // Six points of two coordinates make 12 numbers; a repeated first point would make 14.
    EXPECT_EQ(Points(r, "blob").size(), 12u) << "closed Bezier lists get no extra point";
    EXPECT_EQ(Points(r, "edges"), (std::vector<double>{1, 1, 2, 2})) << "keywords as numbers";
}

TEST_F(Values_, ClosedPathCopiesTheMarksOfItsFirstPoint)
{
    // Three points use indexes 0 to 5, so the added closing point has 6 for x and 7 for y, with
    // the marks of 0 and 1. Index 5 is the last number given, which had no percent sign.
    pdc_option_result *r = Parse("polygon {{10% 20% 1 1 2 2}}", kPaths);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    pdc_get_optvalues("polygon", r, nullptr, nullptr);
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 6));
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 7));
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 5));
}

TEST_F(Values_, PolylineErrors)
{
    struct
    {
        // The cases also fix which error wins. A closed path is refused for too few points before
        // its odd number of values is reported: "0 0 1" gives 1458 for "polygon" but 1442 for
        // "line". "blob" with two points likewise reports 1458, not the multiple of 3; three
        // points are a multiple of 3 but below its minimum of 6. A box of no width is refused
        // although its height is 10. In the last case the first path is good and the second fails.
        const char *list;
        const char *error;
    } cases[] = {
        {"line {{0 0 1}}", "1442: Option 'line' has odd number of values"},
        {"line {{0 0 x 1}}", "1412: Option 'line' has bad number value 'x'"},
        {"polygon {{0 0 10 0}}",
         "1458: Option 'polygon' has bad closed path '0 0 10 0' (too few points < 3)"},
        {"polygon {{0 0 1}}",
         "1458: Option 'polygon' has bad closed path '0 0 1' (too few points < 3)"},
        {"box {{0 0 1 1 2 2}}", "1452: Option 'box' has bad box '0 0 1 1 2 2' (!= 2 points)"},
        {"box {{0 0 0 10}}",
         "1453: Option 'box' has bad box 'llx=0, lly=0, urx=0, ury=10' (degenerated)"},
        {"circle {{0 0}}", "1460: Option 'circle' has bad circle '0 0' (!= 2 points)"},
        {"curve {{0 0 1 1}}", "1462: Option 'curve' has bad Bezier anchor point list '0 0 1 1' "
                              "(not multiple of 3 points)"},
        {"blob {{0 0 1 1 2 2}}",
         "1458: Option 'blob' has bad closed path '0 0 1 1 2 2' (too few points < 6)"},
        {"blob {{0 0 1 1}}",
         "1458: Option 'blob' has bad closed path '0 0 1 1' (too few points < 6)"},
        {"area {{0 0 150% 0}}", "1419: Value 150% for option 'area' is too large (maximum 100%)"},
        {"line {{0 0} {1 2 3}}", "1442: Option 'line' has odd number of values"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Error(c.list, kPaths), c.error) << c.list;
}

// Conversion failures leave nothing behind, also when memory runs out midway.
TEST_F(Values_, OutOfMemoryDuringConversion)
{
    // Memory can run out when some paths are already converted, for example at the second path of
    // "line" with the first in place. The list also covers a closing point, a box and keywords
    // used as coordinates.
    ExpectOnlyOutOfMemory("line {{0 0 10 0} {1r 2 50% 4}} polygon {{0 0 1 0 1 1}} "
                          "box {{10 10 0 0}} edges {{left 1 right 2}}",
                          kPaths);
}

} // namespace

namespace
{

constexpr pdc_option_def kSecrets[] = {
    {"masterpassword", pdc_stringlist, 0, 1, 1, 0.0, 8.0, nullptr, 0},
    {"count", pdc_integerlist, 0, 1, 1, 0.0, 10.0, nullptr, 0},
    PDC_OPT_TERMINATE};

using SecretValues = vtest::OptlistTest;

// A rejected password must not be echoed into the message (which the log also records).
TEST_F(SecretValues, BadPasswordValuesAreNotShown)
{
    // The two lists fail at different stages: the first has 20 characters against a limit of 8 and
    // fails as a value, the second fails on the form of the list itself. Both messages must hide
    // the text.
    const char *lists[] = {
        "masterpassword {s3cr3t-much-too-long}", // too long
        "masterpassword 6:{s3cr3t",              // length prefix without its brace
    };
    for (const char *list : lists)
    {
        std::string err = Error(list, kSecrets);
        // An empty message would satisfy the next check, as nothing can be found in it, so it is
        // ruled out first.
        ASSERT_FALSE(err.empty()) << list;
        EXPECT_EQ(err.find("s3cr3t"), std::string::npos) << err;
        EXPECT_NE(err.find("***"), std::string::npos) << err;
    }
    // Other options still show their value.
    EXPECT_NE(Error("count 99", kSecrets).find("99"), std::string::npos);
}

} // namespace
