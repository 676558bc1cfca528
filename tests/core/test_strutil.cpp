/*
 * Covers the text helpers of the core: copies and joins, comparison and search, printable
 * renderings, list splitting, variable and escape substitution, byte order marks and byte
 * swapping. Most tests run a table of cases through one function and compare its text, count or
 * error number. The results differ in who owns them: some are freed with pdc_free, and others are
 * temporary memory that the core releases later. Many functions accept bytes and UTF-16 alike, so
 * expected lengths are in bytes unless a test says otherwise.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

// The UTF-8 byte order mark. The array ends with a zero byte like any string literal, so it can be
// turned into a std::string and appended.
const char BOM[] = "\xEF\xBB\xBF";

struct StrutilTest : vtest::CoreTest
{

    // Splits a text and returns the items as strings, freeing the list itself. The number reported
    // by the library goes to count with its sign, and the text is split a second time without a
    // list pointer to check that counting alone agrees.
    std::vector<std::string> Split(const char *text, const char *sep, int flags, int *count)
    {
        char **list = nullptr;
        *count = pdc_split_stringlist(pdc, text, sep, flags, &list);
        std::vector<std::string> items;
        // A negative count reports unbalanced groups, but its size is still the number of items in
        // the list: "{a" gives -1 and one item.
        int n = *count < 0 ? -*count : *count;
        for (int i = 0; i < n; ++i)
            items.push_back(list[i]);
        // Without items no list is allocated, and the cleanup below must cope with the null
        // pointer.
        if (n == 0)
        {
            EXPECT_EQ(list, nullptr);
        }
        pdc_cleanup_split_stringlist(pdc, list);
        EXPECT_EQ(pdc_split_stringlist(pdc, text, sep, flags, nullptr), *count)
            << "counting alone gives the same number";
        return items;
    }
};

// ---- copies -----------------------------------------------------------------------------------

TEST_F(StrutilTest, CopyFlagsAndByteOrderMarks)
{
    // With both PDC_CONV_WITHBOM and PDC_CONV_NOBOM the mark is turned round: "abc" gains one and
    // a marked "abc" loses it. PDC_CONV_ISASCII drops the mark from pure ASCII text, but leaves
    // the request for one in force when a byte such as C3 occurs.
    struct Case
    {
        std::string text;
        int flags;
        std::string copy;
    } cases[] = {
        {"abc", PDC_CONV_WITHBOM, std::string(BOM) + "abc"},
        {"abc", PDC_CONV_ISASCII | PDC_CONV_WITHBOM, "abc"}, // ASCII needs no mark
        {"\xC3\xA4", PDC_CONV_ISASCII | PDC_CONV_WITHBOM, std::string(BOM) + "\xC3\xA4"},
        {std::string(BOM) + "abc", PDC_CONV_NOBOM, "abc"},
        {std::string(BOM) + "abc", PDC_CONV_ISASCII, "abc"},
        {std::string(BOM) + "abc", PDC_CONV_WITHBOM, std::string(BOM) + "abc"}, // kept once
        {std::string(BOM) + "abc", PDC_CONV_WITHBOM | PDC_CONV_NOBOM, "abc"},
        {"abc", PDC_CONV_WITHBOM | PDC_CONV_NOBOM, std::string(BOM) + "abc"},
        {"abc", 0, "abc"},
    };
    for (const Case &c : cases)
    {
        char *copy = pdc_strdup_ext(pdc, c.text.c_str(), c.flags, nullptr);
        EXPECT_EQ(std::string(copy), c.copy) << c.text << " flags " << c.flags;
        // For "abc" the first zero is at index 3 and this looks at index 4. With two zeros a copy
        // is also terminated when it is read in 16-bit units.
        EXPECT_EQ(copy[c.copy.size() + 1], 0) << "two zero bytes end every copy";
        pdc_free(pdc, copy);
    }
    EXPECT_EQ(pdc_strdup(pdc, nullptr), nullptr);
    char *tmp = pdc_strdup_tmp(pdc, "temporary");
    EXPECT_STREQ(tmp, "temporary"); // freed with the call's temporary memory
    // Takes the first 3 of 6 bytes. The comparison covers 5 bytes, so both zeros are checked.
    char *two = pdc_strdup2(pdc, "abcdef", 3);
    EXPECT_EQ(memcmp(two, "abc\0\0", 5), 0);
    pdc_free(pdc, two);
}

TEST_F(StrutilTest, TemporaryJoins)
{
    // a part given with a length takes only its first bytes; empty parts add nothing
    struct
    {
        std::initializer_list<pdc_text_part> parts;
        const char *joined;
    } cases[] = {
        {{"ab", {"cdef", 2}, ""}, "abcd"},
        {{"", ""}, ""},
        {{{"name,Bold,Italic", 9}, ",Italic"}, "name,Bold,Italic"},
        {{"family", "-", "Bold", "Italic"}, "family-BoldItalic"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(pdc_join_tmp(pdc, c.parts, "test"), c.joined);
    // The joined text needs memory, so failing the next allocation must raise the error and not
    // return a partial string.
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_join_tmp(pdc, {"a", "b"}, "test")), 1000);
    env.fail_at = -1;
}

TEST_F(StrutilTest, Utf16CopiesEndWithAZeroUnit)
{
    const char text[] = "\xFE\xFF\x00\x41\x00\x42\x00\x00";
    // The mark at the start makes this UTF-16, and the length is the mark and two units, 6 bytes.
    // An ordinary strlen would stop at the zero byte inside the first letter.
    EXPECT_EQ(pdc_strlen(text), 6u);
    char *copy = pdc_strdup(pdc, text);
    // 8 bytes are compared to include the zero unit that ends the copy.
    EXPECT_EQ(memcmp(copy, text, 8), 0);
    pdc_free(pdc, copy);
}

TEST_F(StrutilTest, MessageCopiesAreCutOnCharacterBoundaries)
{
    // UTF-8: 255 bytes, then a two-byte character across the 256-byte limit.
    std::string utf8(255, 'a');
    utf8 += "\xC3\xA4zzz";
    char *c8 = pdc_strdup_ext(pdc, utf8.c_str(), PDC_CONV_MAXSTRLEN, nullptr);
    EXPECT_EQ(strlen(c8), 255u) << "the character is not split";
    pdc_free(pdc, c8);

    // UTF-16 big-endian: a surrogate pair straddles the limit.
    std::string be("\xFE\xFF", 2);
    // The mark and 126 units fill 254 bytes, which puts the surrogate pair exactly across the
    // limit of 256.
    for (int i = 0; i < 126; ++i)
        be += std::string("\x00\x41", 2);
    // The lengths are given because these strings contain zero bytes, at which construction from a
    // plain literal would stop.
    be += std::string("\xD8\x3D\xDE\x00", 4); // U+1F600 at bytes 254..257
    be += std::string("\x00\x42\x00\x00", 4);
    char *c16 = pdc_strdup_ext(pdc, be.c_str(), PDC_CONV_MAXSTRLEN, nullptr);
    EXPECT_EQ(pdc_wstrlen(c16), 254u) << "the pair goes whole";
    // The zero unit takes the place of the pair that was left out.
    EXPECT_EQ(c16[254], 0);
    EXPECT_EQ(c16[255], 0);
    pdc_free(pdc, c16);

    // UTF-16 little-endian of odd byte budget: whole units only, terminated.
    std::string le("\xFF\xFE", 2);
    for (int i = 0; i < 200; ++i)
        le += std::string("\x41\x00", 2);
    le += std::string("\x00\x00", 2);
    // An odd budget of 255 bytes is rounded down to 254, so that no unit is cut in half.
    EXPECT_EQ(pdc_strlen_cut(le.c_str(), 255), 254u);
    // The copy may use all 256 bytes here, because that is a whole number of units and no pair is
    // affected. It is temporary memory and so is not freed.
    char *cle = pdc_strdup_ext(pdc, le.c_str(), PDC_CONV_MAXSTRLEN | PDC_CONV_TMPALLOC, nullptr);
    EXPECT_EQ(pdc_wstrlen(cle), 256u);
}

// ---- comparison, search, trimming
// -----------------------------------------------------------------

TEST_F(StrutilTest, NullSafeComparisons)
{
    const char *same = "x";
    // Null is equal to null and sorts before the empty string. "ABC" against "abc" separates the
    // two functions: -1 with case and 0 without.
    struct Case
    {
        const char *a, *b;
        int strcmp_sign, stricmp_sign;
    } cases[] = {
        {nullptr, "", -1, -1}, {"", nullptr, 1, 1},      {nullptr, nullptr, 0, 0},
        {same, same, 0, 0},    {"ABC", "abd", -1, -1},   {"ABC", "abc", -1, 0},
        {"abc", "ab", 1, 1},   {"\xC4", "\xE4", -1, -1}, // only ASCII letters fold
    };
    // Reduces a result to -1, 0 or 1, since the tables give the sign alone.
    auto sign = [](int r) { return (r > 0) - (r < 0); };
    for (const Case &c : cases)
    {
        EXPECT_EQ(sign(pdc_strcmp(c.a, c.b)), c.strcmp_sign);
        EXPECT_EQ(sign(pdc_stricmp(c.a, c.b)), c.stricmp_sign);
    }
    EXPECT_EQ(pdc_strincmp("HELLO world", "hello there", 6), 0);
    // The first six characters agree apart from case; the seventh compares 'w' with 't' and
    // decides.
    EXPECT_GT(pdc_strincmp("HELLO world", "hello there", 7), 0);
    EXPECT_EQ(pdc_strincmp("ab", "AB", 10), 0) << "both end together";
    EXPECT_EQ(pdc_strincmp("a", "b", 0), 0);

    const char w1[] = "\xFE\xFF\x00\x41\x00\x00";
    const char w2[] = "\xFE\xFF\x00\x41\x00\x42\x00\x00";
    EXPECT_LT(pdc_wstrcmp(w1, w2, 1), 0) << "shorter first";
    EXPECT_EQ(pdc_wstrcmp(w2, w2 + 0, 0), 0);
}

TEST_F(StrutilTest, SearchTrimAndCase)
{
    const char *hay = "Content-Type: Text";
    // The match is reported as a pointer into the searched text, here at index 8, where "Type"
    // begins.
    EXPECT_EQ(pdc_stristr(hay, "TYPE"), hay + 8);
    EXPECT_EQ(pdc_stristr(hay, ""), hay);
    EXPECT_EQ(pdc_stristr(hay, "types"), nullptr);
    // The search ignores case but finds the first match, the 't' in "Content" at index 3, ahead of
    // the capital 'T'.
    EXPECT_EQ(pdc_stristr_char(hay, 't'), hay + 3);

    // The texts are held in arrays because these functions change them in place, which a string
    // literal does not allow.
    char buf[] = " \t\n x y \r\n";
    EXPECT_STREQ(pdc_str_trim(buf), "x y");
    char buf2[] = "keep \v";
    EXPECT_STREQ(pdc_str_rtrim(buf2), "keep");
    char mixed[] = "MiXeD\xC4";
    EXPECT_STREQ(pdc_strtolower(mixed), "mixed\xC4");
    pdc_strtoupper(mixed);
    EXPECT_STREQ(mixed, "MIXED\xC4");

    // The first byte is the length, so three characters are copied and the 'z' behind them must
    // not appear.
    unsigned char pascal[] = {3, 'a', 'b', 'c', 'z'};
    char out[8];
    EXPECT_EQ(pdc_pstr_to_cstr(pascal, out), 3);
    EXPECT_STREQ(out, "abc");
}

// ---- renderings ---------------------------------------------------------------------------------

TEST_F(StrutilTest, HexStrings)
{
    // A length of 0 means up to the terminating zero. The separator is put before each byte, the
    // first included.
    char *h = pdc_make_hexstring(pdc, "\x01\xAB", 0, ":", 0, nullptr);
    EXPECT_STREQ(h, ":01:ab");
    pdc_free(pdc, h);
    // The explicit length is needed for the zero byte in the middle, which appears as 00.
    EXPECT_STREQ(pdc_make_hexstring(pdc, "A\0B", 3, nullptr, PDC_CONV_TMPALLOC, "t"), "410042");
    EXPECT_STREQ(pdc_make_hexstring(pdc, "", 0, "-", PDC_CONV_TMPALLOC, "t"), "");
    EXPECT_EQ(pdc_make_hexstring(pdc, nullptr, 0, "-", 0, "t"), nullptr);
}

TEST_F(StrutilTest, PrintableRenderings)
{
    struct Case
    {
        std::string text;
        int len, limit, mode;
        const char *out;
    } cases[] = {
        {"say \"hi\"\\", 0, 0, strform_readable, "say \\\"hi\\\"\\\\"},
        {std::string("a\0b", 3), 3, 0, strform_readable, "a\\000b"},
        {std::string("a\0b", 3), 3, 0, strform_readable0, "a b"},
        {"\x01\xE4", 0, 0, strform_readable, "\\001\xE4"},
        {"\x85", 0, 0, strform_readable, "\\205"}, // 127..159 are not printable
        {"\xE4", 0, 0, strform_cpp, "\\u00E4"},
        {"AB", 0, 0, strform_hex, "\\x41\\x42"},
        {"AB", 0, 0, strform_octal, "\\101\\102"},
        {std::string("\x00\x41\x20\xAC", 4), 4, 0, strform_java, "\\u0041\\u20AC"},
        {"ABC", 3, 0, strform_java, "ABC"}, // odd length: readable
        {"abcdef", 0, 3, strform_readable, "abc..."},
        {"abcdef", 0, 2, strform_hex, "\\x61\\x62\\x2E\\x2E\\x2E"},
        {"", 0, 0, strform_hex, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(pdc_strprint(pdc, c.text.c_str(), c.len, c.limit, c.mode), c.out) << c.out;
    EXPECT_STREQ(pdc_strprint(pdc, nullptr, 0, 0, 0), "");
}

// ---- list splitting ----------------------------------------------------------------------------

TEST_F(StrutilTest, SplitGroupsAndEscapes)
{
    typedef std::vector<std::string> L;
    // Flag 1 groups items by braces and flag 2 by double quotes. An odd run of backslashes escapes
    // the brace after it, and an even run leaves it structural. Text directly after a group
    // belongs to the same item, so "{a b}c" is the single item "a bc". The empty group "{}" does
    // produce an item, whereas repeated separators do not.
    struct Case
    {
        const char *text;
        int flags;
        int count;
        L items;
    } cases[] = {
        {"a {b c} d", 1, 3, L{"a", "b c", "d"}},
        {"{a {b c}} d", 1, 2, L{"a {b c}", "d"}},
        {"x\\{y", 1, 1, L{"x{y"}},           // escaped brace is literal
        {"x\\\\\\{y", 1, 1, L{"x\\{y"}},     // three backslashes: one remains
        {"x\\\\{y}", 1, 1, L{"x\\\\y"}},     // two: the brace is structural
        {"{a \\{b}}", 1, -1, L{"a {b}"}},    // depth 1: undone; the last brace closes too far
        {"{{a \\{b}}", 1, 1, L{"{a \\{b}"}}, // depth 2: the backslash stays for later
        {"{a", 1, -1, L{"a"}},
        {"a {} b", 1, 3, L{"a", "", "b"}},
        {"{a b}c", 1, 1, L{"a bc"}},
        {"  one \t two  ", 0, 2, L{"one", "two"}},
        {"", 0, 0, L{}},
        {" \n\t ", 0, 0, L{}},
        {"a {b c}", 0, 3, L{"a", "{b", "c}"}}, // no grouping without the flag
        {"say \"a b\" c", 2, 3, L{"say", "a b", "c"}},
        {"\\\"q\\\"", 2, 1, L{"\"q\""}},
        {"  \xEF\xBB\xBF  a", 0, 1, L{"a"}}, // leading mark skipped
    };
    for (const Case &c : cases)
    {
        int count = 0;
        L items = Split(c.text, nullptr, c.flags, &count);
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(items, c.items) << c.text;
    }
    int count = 0;
    // Two dots in a row and a dot at the end add no empty items.
    EXPECT_EQ(Split("a.b..c.", ".", 0, &count), (L{"a", "b", "c"}));
    // A null text counts as an empty list, even without a place to put the result.
    EXPECT_EQ(pdc_split_stringlist(pdc, nullptr, nullptr, 0, nullptr), 0);
}

// Flag 4 puts a byte order mark before items that contain bytes above 127. The plain ASCII item
// and the empty group stay as they are.
TEST_F(StrutilTest, SplitMarksItemsWithHighBytes)
{
    int count = 0;
    std::vector<std::string> items =
        Split("plain \xC3\xA4t \xEF\xBB\xBF\xC3\xB6 {} x", nullptr, 1 | 4, &count);
    // An ASSERT is needed because the lines below index the items, which would be out of range if
    // the split came out short.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(items[0], "plain");
    EXPECT_EQ(items[1], std::string(BOM) + "\xC3\xA4t");
    EXPECT_EQ(items[2], std::string(BOM) + "\xC3\xB6") << "an existing mark is not doubled";
    EXPECT_EQ(items[3], "");
}

TEST_F(StrutilTest, SplitFailuresLeakNothing)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "item" + std::to_string(i) + " ";
    // Each round lets a later allocation fail. The first round that succeeds has passed the last
    // allocation of the split, so it frees its list and ends the loop.
    for (long n = 0; n < 4; ++n)
    {
        env.fail_at = env.calls + n;
        char **volatile list = nullptr;
        int err = VTEST_ERRNUM(pdc, {
            char **l = nullptr;
            pdc_split_stringlist(pdc, text.c_str(), nullptr, 0, &l);
            list = l;
        });
        // Switched off before the checks and the cleanup, so that the failure stays limited to the
        // split.
        env.fail_at = -1;
        if (err == 0)
        {
            pdc_cleanup_split_stringlist(pdc, list);
            break;
        }
        EXPECT_EQ(err, 1000);
    }
}

// ---- variable substitution
// -------------------------------------------------------------------------

TEST_F(StrutilTest, SubstituteVariables)
{
    const char *names[] = {"name", "n2", "greet"};
    const char *values[] = {"X", "&name&name", "hello &name"};
    // pos and len describe a reference that could not be resolved, or are -1 and 0 if there was
    // none. In "a&zz b" the unknown name starts at index 1 and covers "&zz", 3 bytes; it stays in
    // the output. A doubled & stands for one literal &.
    struct Case
    {
        const char *text;
        const char *out;
        int pos, len;
    } cases[] = {
        {"a&name b", "aX b", -1, 0},        {"a&&b", "a&b", -1, 0},
        {"a&zz b", "a&zz b", 1, 3},         {"&n2!", "XX!", -1, 0}, // values hold references
        {"<&greet>", "<hello X>", -1, 0},                           // delimiters end a name
        {"&&name &name", "&name X", -1, 0}, {"end&", "end&", 3, 1},
    };
    for (const Case &c : cases)
    {
        int err[2];
        // A name runs up to one of the characters given here or up to the next &. Values are
        // searched again: "&n2!" becomes "&name&name!" and then "XX!".
        char *r = pdc_substitute_variables(pdc, c.text, '&', " <>!", names, values, 3, err);
        EXPECT_STREQ(r, c.out) << c.text;
        EXPECT_EQ(err[0], c.pos) << c.text;
        EXPECT_EQ(err[1], c.len) << c.text;
        pdc_free(pdc, r);
    }
}

TEST_F(StrutilTest, SelfReferencingVariablesStop)
{
    // The third case has 21 names in a chain, where each value but the last names the next one
    // twice. That makes 2 to the power of 21, less 1, substitutions: 2,097,151. A check for cycles
    // or depth alone would not stop it, so the amount of work has to be limited as well.
    struct Case
    {
        std::vector<const char *> names, values;
    } cases[] =
        {
            {{"a"}, {"&a"}},               // directly
            {{"a", "b"}, {"x&b", "&a y"}}, // through another variable
            {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
              "l", "m", "n", "o", "p", "q", "r", "s", "t", "u"},
             {"&b&b", "&c&c", "&d&d", "&e&e", "&f&f", "&g&g", "&h&h", "&i&i",
              "&j&j", "&k&k", "&l&l", "&m&m", "&n&n", "&o&o", "&p&p", "&q&q",
              "&r&r", "&s&s", "&t&t", "&u&u", "leaf"}}, // no cycle, but two million substitutions
        };
    for (const Case &c : cases)
    {
        int err[2];
        EXPECT_EQ(
            VTEST_ERRNUM(pdc, pdc_substitute_variables(pdc, "start &a end", '&', " ",
                                                       const_cast<const char **>(c.names.data()),
                                                       const_cast<const char **>(c.values.data()),
                                                       (int)c.names.size(), err)),
            1578);
    }
    EXPECT_NE(strstr(pdc_get_errmsg(pdc), "cannot be substituted"), nullptr);

    // Legitimate nesting below the limit works.
    const char *names[] = {"a", "b", "c"};
    // The brackets are delimiters as well as text, so "&b" ends before "]" and the bracket is
    // kept. Three levels give "[[c]]".
    const char *values[] = {"[&b]", "[&c]", "c"};
    int err[2];
    char *r = pdc_substitute_variables(pdc, "&a", '&', "[]", names, values, 3, err);
    EXPECT_STREQ(r, "[[c]]");
    pdc_free(pdc, r);
}

// ---- escape sequences
// ------------------------------------------------------------------------------

TEST_F(StrutilTest, EscapeSequencesInByteText)
{
    // Octal escapes take three digits and hexadecimal ones two: \101 and \x41 are both 65, an 'A'.
    // \777 is 511 and does not fit a byte, so it is refused here. In the message the sequence is
    // quoted as far as the text reaches.
    struct Case
    {
        std::string in;
        int result;
        std::string out;
        int errnum;
        const char *msg;
    } cases[] = {
        {"a\\tb", 3, "a\tb", 0, nullptr},
        {"\\101\\x41\\\\", 3, "AA\\", 0, nullptr},
        {"\\e\\v\\a", 3, "\x1B\v\a", 0, nullptr},
        {"\\777", -1, "", 1574, "Illegal escape sequence '\\777'"},
        {"ab\\", -1, "", 1574, "Illegal escape sequence '\\'"},
        {"\\x4", -1, "", 1574, "Illegal escape sequence '\\x4'"},
        {"\\xZZ", -1, "", 1574, "Illegal escape sequence '\\xZZ'"},
        {"\\q12", -1, "", 1574, "Illegal escape sequence '\\q12'"},
        {"\\+12", -1, "", 1574, "Illegal escape sequence '\\+12'"}, // digits only
        {"\\0x1", -1, "", 1574, "Illegal escape sequence '\\0x1'"},
    };
    for (const Case &c : cases)
    {
        // The substitution works in place, so every case gets its own writable buffer with a
        // terminator.
        std::vector<char> buf(c.in.begin(), c.in.end());
        buf.push_back(0);
        // With the last argument 0 an error is recorded and not raised, so the number from the
        // previous case has to be cleared first.
        pdc_set_errmsg(pdc, 0, nullptr, nullptr, nullptr, nullptr);
        int r = pdc_subst_escape_sequences(pdc, buf.data(), (int)c.in.size(), 3, 0, 0, nullptr, 0);
        EXPECT_EQ(r, c.result) << c.in;
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << c.in;
        if (r >= 0)
        {
            EXPECT_EQ(std::string(buf.data(), (size_t)r), c.out) << c.in;
        }
        if (c.msg != nullptr)
        {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
        }
    }
    char raise[] = "x\\9";
    // The last argument is now 1, and the same kind of error is raised instead of being returned
    // as -1.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_subst_escape_sequences(pdc, raise, 3, 3, 0, 0, nullptr, 1)),
              1574);
}

TEST_F(StrutilTest, EscapeSequencesInUtf16Text)
{
    // Stores the units in host order as bytes and adds a zero unit.
    auto units = [](std::vector<uint16_t> u)
    {
        std::vector<char> b(u.size() * 2 + 2, 0);
        memcpy(b.data(), u.data(), u.size() * 2);
        return b;
    };
    std::vector<char> t = units({'a', '\\', 'n', 0x20AC, '\\', '7', '7', '7'});
    // The input length is in bytes: 8 units are 16. The result is in bytes too, 8 for the
    // remaining four units.
    int r = pdc_subst_escape_sequences(pdc, t.data(), 16, PDC_TF_UTF16, 0, 0, nullptr, 0);
    ASSERT_EQ(r, 8);
    // The fifth unit is there to check that the shortened text was terminated again.
    std::vector<uint16_t> got(5);
    memcpy(got.data(), t.data(), 10);
    EXPECT_EQ(got, (std::vector<uint16_t>{'a', '\n', 0x20AC, 511, 0})) << "octal up to 511";

    // The character after a backslash has to be at most U+00FF; this one has the low byte 01 and
    // must not be mistaken for it.
    std::vector<char> bad = units({'\\', 0x0101});
    EXPECT_EQ(pdc_subst_escape_sequences(pdc, bad.data(), 4, PDC_TF_UTF16, 0, 0, nullptr, 0), -1);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal UTF-16 escape sequence (character U+0101 > U+00FF)");

    // Units stored in the other byte order are read swapped and written in host order.
    std::vector<char> sw = units({0x5C00, 0x7400}); // "\t" swapped
    // Two swapped units go in as 4 bytes and a single tab comes out as 2. The buffer is read in
    // the other byte order but not written back in it.
    EXPECT_EQ(pdc_subst_escape_sequences(pdc, sw.data(), 4, PDC_TF_UTF16, PDC_CONV_SWAPPED, 0,
                                         nullptr, 0),
              2);
    uint16_t u;
    memcpy(&u, sw.data(), 2);
    EXPECT_EQ(u, '\t');
}

TEST_F(StrutilTest, EscapeSequenceStopUnit)
{
    char text[] = "ab\\x3Bcd;";
    int stop = -1;
    // The sequence \x3B stands for ';' and begins at index 2, which is returned. stop gets 5, the
    // index of its last character, so a caller can go on behind the whole sequence.
    EXPECT_EQ(pdc_subst_escape_sequences(pdc, text, 9, 3, 0, ';', &stop, 0), 2)
        << "the sequence counts as the unit it stands for";
    EXPECT_EQ(stop, 5);
    EXPECT_STREQ(text, "ab\\x3Bcd;") << "the text is not changed";
    // Without a match the full length is returned and stop is set to 0, which also overwrites the
    // 5 from before.
    EXPECT_EQ(pdc_subst_escape_sequences(pdc, text, 9, 3, 0, '!', &stop, 0), 9);
    EXPECT_EQ(stop, 0);
}

// ---- marks, swapping, widening, re-encoding
// -------------------------------------------------------

TEST_F(StrutilTest, CollectByteOrderMarks)
{
    std::string s = std::string(BOM) + "a" + BOM + "b" + BOM;
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back(0);
    // The mark at the start is kept and the two others are removed: 3 bytes of mark and 2 letters
    // make 5. The length 0 again means up to the zero byte.
    EXPECT_EQ(pdc_collect_utf8_boms(buf.data(), 0, 0), 5);
    EXPECT_EQ(std::string(buf.data()), std::string(BOM) + "ab");
    // With the last argument 1 the leading mark goes as well.
    EXPECT_EQ(pdc_collect_utf8_boms(buf.data(), 0, 1), 2);
    EXPECT_STREQ(buf.data(), "ab");
    EXPECT_EQ(pdc_collect_utf8_boms(buf.data(), 0, 0), 2) << "no mark, none added";
}

TEST_F(StrutilTest, SwapWidenAndUnits)
{
    char b2[] = "\x01\x02\x03\x04\x05";
    // A null target swaps in place; the four-byte call below writes to a separate buffer because
    // its source is a literal.
    pdc_swap_bytes2(b2, 5, nullptr);
    EXPECT_EQ(memcmp(b2, "\x02\x01\x04\x03\x05", 5), 0) << "the odd byte stays";
    char b4[4];
    pdc_swap_bytes4("\x01\x02\x03\x04", 4, b4);
    EXPECT_EQ(memcmp(b4, "\x04\x03\x02\x01", 4), 0);

    char w[8];
    // Each letter becomes one 16-bit unit, with its zero byte first in big-endian and last in
    // little-endian order.
    pdc_inflate_ascii("AB", 0, w, PDC_TF_UTF16BE);
    EXPECT_EQ(memcmp(w, "\0A\0B", 4), 0);
    pdc_inflate_ascii("AB", 2, w, PDC_TF_UTF16LE);
    EXPECT_EQ(memcmp(w, "A\0B\0", 4), 0);
    pdc_inflate_ascii("A", 1, w, PDC_TF_UTF16);
    uint16_t u16;
    // memcpy reads the unit without regard to the alignment of the char buffer.
    memcpy(&u16, w, 2);
    EXPECT_EQ(u16, 'A') << "host order";
    pdc_inflate_ascii("A", 1, w, PDC_TF_UTF32);
    uint32_t u32;
    memcpy(&u32, w, 4);
    EXPECT_EQ(u32, (uint32_t)'A');

    uint16_t units[] = {0x1234};
    EXPECT_EQ(pdc_get_text_unit(reinterpret_cast<char *>(units), 0, 2, 0), 0x1234);
    EXPECT_EQ(pdc_get_text_unit(reinterpret_cast<char *>(units), 0, 2, 1), 0x3412);
    // A single byte must be read as unsigned, otherwise FF would come back as -1 where char is
    // signed.
    EXPECT_EQ(pdc_get_text_unit("\xFF", 0, 1, 0), 255);
}

} // namespace
