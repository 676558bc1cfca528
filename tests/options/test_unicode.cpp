// UTF element converters, UTF-8 checks and the character helpers.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "options_test_util.h"
#include "options/pdc_unicode.h"

namespace
{

// Outcome of one converter call. Output units are widened to 32 bits, so UTF-8, UTF-16 and UTF-32
// results are compared through one vector type.
struct Converted
{
    pdc_convers_result result;
    size_t consumed; // source units read
    std::vector<uint32_t> out;
};

// Runs one converter over the whole input with a target of exactly room units. S and T are named
// by the caller, since T appears in no parameter; F is deduced from the function passed.
template <typename S, typename T, typename F>
Converted Convert(F cvt, const std::vector<S> &in, size_t room)
{
    // One unit more than the converter is told about: the limit passed below is buf.data() + room,
    // so the buffer has an element even when room is 0.
    std::vector<T> buf(room + 1);
    const S *src = in.data();
    T *tgt = buf.data();
    Converted c;
    // The converter advances src and tgt through the pointers it is given. How far each has moved
    // is the only source for the consumed count and the output length.
    c.result = cvt(&src, in.data() + in.size(), &tgt, buf.data() + room);
    c.consumed = (size_t)(src - in.data());
    c.out.assign(buf.data(), tgt);
    return c;
}

using U8 = std::vector<pdc_utf8>;
using U16 = std::vector<pdc_utf16>;
using U32 = std::vector<pdc_utf32>;
using Out = std::vector<uint32_t>;

TEST(UtfConvert, Utf8ToUtf16)
{
    struct Case
    {
        const char *what;
        U8 in;
        pdc_convers_result result;
        // On failure this counts only the units before the offending sequence: 41 C0 80 stops with
        // 1 consumed, so the source pointer is left on C0.
        size_t consumed;
        Out out;
    } cases[] = {
        {"two-byte e acute", {0xC3, 0xA9}, pdc_conversionOK, 2, {0xE9}},
        {"supplementary as pair", {0xF0, 0x9F, 0x98, 0x80}, pdc_conversionOK, 4, {0xD83D, 0xDE00}},
        {"overlong NUL", {0x41, 0xC0, 0x80}, pdc_sourceIllegal, 1, {0x41}},
        {"overlong three bytes", {0xE0, 0x80, 0x80}, pdc_sourceIllegal, 0, {}},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, pdc_sourceIllegal, 0, {}},
        {"encoded high surrogate", {0xED, 0xA0, 0x80}, pdc_sourceIllegal, 0, {}},
        {"encoded low surrogate", {0xED, 0xBF, 0xBF}, pdc_sourceIllegal, 0, {}},
        {"last code point before surrogates", {0xED, 0x9F, 0xBF}, pdc_conversionOK, 3, {0xD7FF}},
        {"cut-off sequence", {0x61, 0xE2, 0x82}, pdc_sourceExhausted, 1, {0x61}},
        {"lone continuation byte", {0x80}, pdc_sourceIllegal, 0, {}},
    };
    for (const Case &c : cases)
    {
        // Eight units exceed the output of every row, so a full target cannot hide the result
        // being tested.
        Converted r = Convert<pdc_utf8, pdc_utf16>(pdc_cvt_utf8_to_utf16, c.in, 8);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.consumed, c.consumed) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

TEST(UtfConvert, Utf8ToUtf32RejectsSurrogatesAndOverlongForms)
{
    // ED A0 80 would decode to U+D800. The valid 0x41 in front is still delivered, and the source
    // stops right behind it.
    Converted r =
        Convert<pdc_utf8, pdc_utf32>(pdc_cvt_utf8_to_utf32, U8{0x41, 0xED, 0xA0, 0x80}, 8);
    EXPECT_EQ(r.result, pdc_sourceIllegal);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.out, Out({0x41}));

    // F4 8F BF BF is the highest code point: 0x100000 + 0xF000 + 0xFC0 + 0x3F = 0x10FFFF. The 0x7A
    // behind it shows that conversion goes on afterwards.
    r = Convert<pdc_utf8, pdc_utf32>(pdc_cvt_utf8_to_utf32, U8{0xF4, 0x8F, 0xBF, 0xBF, 0x7A}, 8);
    EXPECT_EQ(r.result, pdc_conversionOK);
    EXPECT_EQ(r.out, Out({0x10FFFF, 0x7A}));
}

TEST(UtfConvert, TargetFullStopsAtTheCharacterThatDoesNotFit)
{
    // room for one unit: the pair of U+1F600 must not be split or dropped
    Converted r =
        Convert<pdc_utf8, pdc_utf16>(pdc_cvt_utf8_to_utf16, U8{0x61, 0xF0, 0x9F, 0x98, 0x80}, 1);
    EXPECT_EQ(r.result, pdc_targetExhausted);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.out, Out({0x61}));

    // 0x41 takes one byte and U+20AC three, four in all against a room of three. The two free
    // bytes stay unused, and the source stays on U+20AC so that a caller can resume there.
    r = Convert<pdc_utf16, pdc_utf8>(pdc_cvt_utf16_to_utf8, U16{0x41, 0x20AC}, 3);
    EXPECT_EQ(r.result, pdc_targetExhausted);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.out, Out({0x41}));

    // The same rule for a pair: one of the two units is still free after 0x41, but no high
    // surrogate is written alone.
    r = Convert<pdc_utf32, pdc_utf16>(pdc_cvt_utf32_to_utf16, U32{0x41, 0x1F600}, 2);
    EXPECT_EQ(r.result, pdc_targetExhausted);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.out, Out({0x41}));
}

TEST(UtfConvert, Utf16Sources)
{
    // Each row goes through both the UTF-8 and the UTF-32 converter, which must agree on the
    // result and on the units consumed; only the expected output differs.
    struct Case
    {
        const char *what;
        U16 in;
        pdc_convers_result result;
        size_t consumed;
        Out utf8;
        Out utf32;
    } cases[] = {
        {"pair", {0xD83D, 0xDE00}, pdc_conversionOK, 2, {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}},
        {"high before non-low", {0x41, 0xD83D, 0x41}, pdc_sourceIllegal, 1, {0x41}, {0x41}},
        {"lone low", {0xDE00}, pdc_sourceIllegal, 0, {}, {}},
        // a final lone high surrogate must not become ED A0 BD
        {"final lone high", {0x41, 0xD83D}, pdc_sourceIllegal, 1, {0x41}, {0x41}},
        {"three-byte form", {0x20AC}, pdc_conversionOK, 1, {0xE2, 0x82, 0xAC}, {0x20AC}},
    };
    for (const Case &c : cases)
    {
        Converted r8 = Convert<pdc_utf16, pdc_utf8>(pdc_cvt_utf16_to_utf8, c.in, 16);
        EXPECT_EQ(r8.result, c.result) << c.what;
        EXPECT_EQ(r8.consumed, c.consumed) << c.what;
        EXPECT_EQ(r8.out, c.utf8) << c.what;
        Converted r32 = Convert<pdc_utf16, pdc_utf32>(pdc_cvt_utf16_to_utf32, c.in, 16);
        EXPECT_EQ(r32.result, c.result) << c.what;
        EXPECT_EQ(r32.consumed, c.consumed) << c.what;
        EXPECT_EQ(r32.out, c.utf32) << c.what;
    }
}

TEST(UtfConvert, Utf32Sources)
{
    // values above U+10FFFF never become four-byte UTF-8: they are replaced
    Converted r =
        Convert<pdc_utf32, pdc_utf8>(pdc_cvt_utf32_to_utf8, U32{0x110000, 0x1FFFFF, 0x200000}, 16);
    // Replacement does not count as an error: each of the three values becomes EF BF BD, the UTF-8
    // form of U+FFFD, and the result stays OK.
    EXPECT_EQ(r.result, pdc_conversionOK);
    EXPECT_EQ(r.out, Out({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));

    // A surrogate is treated differently from a value that is too large: it is not replaced but
    // ends the conversion in front of it.
    r = Convert<pdc_utf32, pdc_utf8>(pdc_cvt_utf32_to_utf8, U32{0x41, 0xD800, 0x42}, 16);
    EXPECT_EQ(r.result, pdc_sourceIllegal);
    EXPECT_EQ(r.consumed, 1u);

    // to UTF-16 an out-of-range value is skipped and the rest still converted
    r = Convert<pdc_utf32, pdc_utf16>(pdc_cvt_utf32_to_utf16, U32{0x41, 0x110000, 0x10FFFF}, 16);
    // Here sourceIllegal comes with all three units consumed, so this result alone does not mean
    // that the conversion stopped early; the source pointer has to be looked at too.
    EXPECT_EQ(r.result, pdc_sourceIllegal);
    EXPECT_EQ(r.consumed, 3u);
    EXPECT_EQ(r.out, Out({0x41, 0xDBFF, 0xDFFF}));

    // Unlike the out-of-range value above, a surrogate stops the conversion to UTF-16, and 0x42 is
    // never reached.
    r = Convert<pdc_utf32, pdc_utf16>(pdc_cvt_utf32_to_utf16, U32{0x41, 0xDC00, 0x42}, 16);
    EXPECT_EQ(r.result, pdc_sourceIllegal);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.out, Out({0x41}));
}

// Sends the scalar values through UTF-32, UTF-8, UTF-16 and back to UTF-32, each step taking the
// output of the one before.
TEST(UtfConvert, RoundTripOfEveryScalarValue)
{
    U32 all;
    for (pdc_utf32 u = 0; u <= 0x10FFFF; ++u)
    {
        // Surrogates are left out because the converters refuse them; one of them would end the
        // first step early.
        if (u < 0xD800 || u > 0xDFFF)
            all.push_back(u);
    }
    // The room is the worst case of each form: four bytes per value here, two UTF-16 units in the
    // next step and exactly one UTF-32 unit in the last.
    Converted r8 = Convert<pdc_utf32, pdc_utf8>(pdc_cvt_utf32_to_utf8, all, all.size() * 4);
    // ASSERT rather than EXPECT, because a partial output would make the following steps
    // meaningless.
    ASSERT_EQ(r8.result, pdc_conversionOK);
    U8 utf8(r8.out.begin(), r8.out.end());
    Converted r16 = Convert<pdc_utf8, pdc_utf16>(pdc_cvt_utf8_to_utf16, utf8, all.size() * 2);
    ASSERT_EQ(r16.result, pdc_conversionOK);
    U16 utf16(r16.out.begin(), r16.out.end());
    Converted r32 = Convert<pdc_utf16, pdc_utf32>(pdc_cvt_utf16_to_utf32, utf16, all.size());
    ASSERT_EQ(r32.result, pdc_conversionOK);
    // Compared as a bool, so a mismatch does not bring the two huge vectors into the failure
    // message.
    EXPECT_TRUE(r32.out == Out(all.begin(), all.end()));
}

// The allowed second byte depends on the lead byte, so the rows sit on both sides of its limits:
// E0 needs at least A0, and ED at most 9F. C1 BF is overlong, since its bits give only 0x7F.
TEST(UtfLegal, Sequences)
{
    struct Case
    {
        U8 seq;
        pdc_bool legal;
    } cases[] = {
        {{0x41}, 1},
        {{0x80}, 0},
        {{0xC1, 0xBF}, 0},
        {{0xC2, 0x80}, 1},
        {{0xE0, 0x9F, 0x80}, 0},
        {{0xE0, 0xA0, 0x80}, 1},
        {{0xED, 0x9F, 0xBF}, 1},
        {{0xED, 0xA0, 0x80}, 0},
        {{0xF0, 0x8F, 0x80, 0x80}, 0},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 1},
        {{0xF4, 0x90, 0x80, 0x80}, 0},
        {{0xF5, 0x80, 0x80, 0x80}, 0},
        {{0xC2, 0xC0}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_is_legal_utf8(c.seq.data(), (int)c.seq.size()), c.legal) << (int)c.seq[0];
    // The old five-byte pattern, whose bits would give 0x200000, is no legal sequence either.
    pdc_utf8 five[5] = {0xF8, 0x88, 0x80, 0x80, 0x80};
    EXPECT_FALSE(pdc_is_legal_utf8(five, 5));
}

using UnicodeCore = vtest::CoreTest;

TEST_F(UnicodeCore, CheckUtf8)
{
    struct Case
    {
        const char *what;
        std::string text;
        pdc_bool ok;
        pdc_bool multi;
        // The message quotes at most four bytes from the bad lead byte on, with dots only if more
        // text follows: C0 80 7A ends the text and has none, while ED A0 80 78 has yz behind it.
        // The index counts bytes from the start of the text.
        const char *msg;
    } cases[] = {
        {"ascii", "abc", 1, 0, nullptr},
        {"multibyte", "a\xC3\xA9", 1, 1, nullptr},
        {"overlong", "ab\xC0\x80z", 0, 0,
         "Invalid UTF-8 sequence \\xC0\\x80\\x7A (\xC0\x80z) at byte index 2"},
        {"encoded surrogate", "\xED\xA0\x80xyz", 0, 0,
         "Invalid UTF-8 sequence \\xED\\xA0\\x80\\x78... (\xED\xA0\x80x...) at byte index 0"},
        {"cut off", "x\xE2\x82", 0, 0,
         "Invalid UTF-8 sequence \\xE2\\x82 (\xE2\x82) at byte index 1"},
    };
    for (const Case &c : cases)
    {
        // The error number is cleared for each row, so that the 0 expected after a good text does
        // not depend on the rows before it.
        pdc_reset_errnum(pdc);
        // -1 is neither of the expected values, so a good row passes only if the call really sets
        // the flag.
        pdc_bool multi = -1;
        EXPECT_EQ(pdc_check_utf8(pdc, c.text.c_str(), 0, &multi), c.ok) << c.what;
        if (c.ok)
        {
            EXPECT_EQ(multi, c.multi) << c.what;
            EXPECT_EQ(pdc_get_errnum(pdc), 0) << c.what;
        }
        else
        {
            EXPECT_EQ(pdc_get_errnum(pdc), 1507) << c.what;
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg) << c.what;
        }
    }
}

TEST_F(UnicodeCore, Utf8ErrmsgAtTextEnd)
{
    const char *text = "abc";
    // Position and end are the same, so there are no bytes to quote: both lists in the message are
    // empty, but the error and its index are still recorded.
    pdc_set_utf8_errmsg(pdc, text, text + 3, text + 3);
    EXPECT_EQ(pdc_get_errnum(pdc), 1507);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-8 sequence  () at byte index 3");
}

TEST_F(UnicodeCore, Char16ToChar32)
{
    pdc_utf16 pair[] = {0xD83D, 0xDE00};
    int i = 0;
    EXPECT_EQ(pdc_char16_to_char32(pdc, pair, &i, 2, pdc_false), 0x1F600);
    // The index ends on the last unit used, not behind it, so a loop that increments it afterwards
    // moves to the next character. A single unit therefore leaves it unchanged.
    EXPECT_EQ(i, 1);

    pdc_utf16 plain[] = {0x41};
    i = 0;
    EXPECT_EQ(pdc_char16_to_char32(pdc, plain, &i, 1, pdc_false), 0x41);
    EXPECT_EQ(i, 0);

    // A low surrogate with nothing after it: the message shows U+0000 in the second place.
    pdc_utf16 lone[] = {0x41, 0xDE00};
    i = 1;
    EXPECT_EQ(pdc_char16_to_char32(pdc, lone, &i, 2, pdc_false), -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 1501);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-16 surrogate pair <U+DE00,U+0000>");

    pdc_utf16 broken[] = {0xD83D, 0x0041};
    i = 0;
    // With pdc_true as the last argument the error is raised instead of being returned as -1.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_char16_to_char32(pdc, broken, &i, 2, pdc_true)), 1501);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-16 surrogate pair <U+D83D,U+0041>");
}

TEST_F(UnicodeCore, Char32ToChar16)
{
    pdc_utf16 out[2] = {1, 1};
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x41, out, pdc_false), 1);
    EXPECT_EQ(out[0], 0x41);
    // 0x10FFFF - 0x10000 = 0xFFFFF, whose upper and lower ten bits are both 0x3FF, giving D800 +
    // 3FF and DC00 + 3FF.
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x10FFFF, out, pdc_false), 2);
    EXPECT_EQ(out[0], 0xDBFF);
    EXPECT_EQ(out[1], 0xDFFF);
    // Failure returns 0 units and also clears out[0], which still held DBFF from the call before.
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x110000, out, pdc_false), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 1505);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-32 character U+110000");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_char32_to_char16(pdc, -1, out, pdc_true)), 1505);
}

TEST_F(UnicodeCore, DeflateUnicode)
{
    // Preset to a value other than 0, so the check below proves that success resets it.
    pdc_uint32 bad = 7;
    pdc_utf16 ok16[] = {0x41, 0xFF};
    // The length is given in bytes, with the width of one unit as a separate argument.
    const char *r = pdc_deflate_unicode(pdc, ok16, sizeof ok16, 2, &bad);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "A\xFF");
    EXPECT_EQ(bad, 0u);

    pdc_utf16 wide16[] = {0x41, 0x100};
    EXPECT_EQ(pdc_deflate_unicode(pdc, wide16, sizeof wide16, 2, &bad), nullptr);
    EXPECT_EQ(bad, 0x100u);

    // This value is negative when read as a signed 32-bit number, so a signed comparison with 0xFF
    // would let it pass.
    pdc_utf32 wide32[] = {0x41, 0x80000000u};
    EXPECT_EQ(pdc_deflate_unicode(pdc, wide32, sizeof wide32, 4, &bad), nullptr);
    EXPECT_EQ(bad, 0x80000000u);
    pdc_tmlist_cleanup(pdc);
}

// The result lives in the core's ring of ten strings, not in the call's temporary memory:
// it outlives the end of the call and is overwritten only by the tenth store after it.
TEST_F(UnicodeCore, DeflateResultLivesInTheRing)
{
    pdc_uint32 bad = 0;
    pdc_utf16 first[] = {'o', 'n', 'e'};
    const char *r1 = pdc_deflate_unicode(pdc, first, sizeof first, 2, &bad);
    pdc_tmlist_cleanup(pdc);
    ASSERT_NE(r1, nullptr);
    EXPECT_STREQ(r1, "one");

    pdc_utf32 other[] = {'x', 'y'};
    // Together with the first result these nine fill the ten places of the ring.
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(pdc_deflate_unicode(pdc, other, sizeof other, 4, &bad), nullptr);
    EXPECT_STREQ(r1, "one") << "nine further results leave the first one alone";
    // A caller that needs a result beyond nine further stores has to copy it: the old pointer
    // stays usable but now shows the new text.
    const char *r11 = pdc_deflate_unicode(pdc, other, sizeof other, 4, &bad);
    EXPECT_EQ(r11, r1) << "the eleventh result takes the first one's place";
    EXPECT_STREQ(r1, "xy");
}

// Gives the number of UTF-8 bytes that make up the first so many units of the given format. The
// sample has characters of 1, 2, 1 and 1 bytes, so two units cover 3 bytes.
TEST_F(UnicodeCore, CalculateUtf8Length)
{
    const char *text = "a\xC3\xA9 b";
    size_t len = strlen(text);
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, text, len, 2, pdc_tf_utf16), 3);
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, text, len, 2, pdc_tf_utf32), 3);
    // the character at the cut is multi-byte: none of its bytes is counted
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, text, len, 1, pdc_tf_utf16), 1);
    // Asking for more units than the text has gives its whole length, 5 bytes.
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, text, len, 10, pdc_tf_utf16), (int)len);
    // a supplementary character takes two UTF-16 units but one UTF-32 value
    const char *emoji = "\xF0\x9F\x98\x80z";
    // The pair does not fit into one unit, so the character is left out entirely; as a single
    // UTF-32 value it counts with all four bytes.
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, emoji, 5, 1, pdc_tf_utf16), 0);
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, emoji, 5, 1, pdc_tf_utf32), 4);
    // Malformed text gives -1, whereas a format other than the UTF-16 and UTF-32 ones used above,
    // here pdc_tf_utf8, gives 0.
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, "\xED\xA0\x80", 3, 2, pdc_tf_utf16), -1);
    EXPECT_EQ(pdc_calculate_utf8_length(pdc, text, len, 2, pdc_tf_utf8), 0);
}

TEST(TextFormat, Names)
{
    EXPECT_STREQ(pdc_get_textformat(7), "utf16");
    EXPECT_STREQ(pdc_get_textformat(0), "undefined");
    // A code without a name gives a null pointer, not the text "undefined", which belongs to code
    // 0; callers must check before using the result as a string.
    EXPECT_EQ(pdc_get_textformat(6), nullptr);
    EXPECT_EQ(pdc_get_textformat_code(""), 7);
    EXPECT_EQ(pdc_get_textformat_code("utf16le"), 9);
    EXPECT_EQ(pdc_get_textformat_code("UTF16LE"), 9) << "keywords are looked up ignoring case";
    EXPECT_EQ(pdc_get_textformat_code("utf64"), -1);
    EXPECT_STREQ(pdc_get_utfformat(10), "32");
    EXPECT_EQ(pdc_get_utfformat(3), nullptr);
}

} // namespace
