/*
 * Runs the tokenizer over short byte strings and compares the tokens it yields: numbers, strings,
 * names, words, keywords and brackets. Scan drives a scanner to its end token and copies what the
 * getters report after each step, because the next step replaces the current token; Kinds reduces
 * that to the token kinds. The last test uses the scanner directly to check the end of the block
 * and failing allocations.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "core/pdc_keyword.h"
#include "core_test_util.h"

namespace
{

// The ids begin at 14, above the built-in kinds, which go up to 13 in the tests below. A keyword
// can therefore be returned as a token kind without clashing. The null entry ends the list and is
// not in the count of 4 given to the scanner.
constexpr pdc_keyword_entry cmap_keylist[] = {
    {"def", 14}, {"begincodespacerange", 15}, {"dup", 16}, {"readonly", 17}, {nullptr, 0}};

// A copy of the scanner's state after one token, still valid once the scanner is deleted. For
// strings and names ival holds the length in bytes.
struct Token
{
    int kind;
    int ival;
    double rval;
    std::string text;
    int pos;
};

struct ScanTest : vtest::CoreTest
{
    // The end token is stored too, so a finished scan ends with it. An error token does not stop
    // the loop; max limits the number of steps should the end never come.
    std::vector<Token> Scan(const std::string &data, int max = 50)
    {
        pdc_scanner *scn = pdc_scn_new(pdc, data.data(), data.size(), cmap_keylist, 4);
        std::vector<Token> tokens;
        for (int i = 0; i < max; ++i)
        {
            int kind = pdc_scn_next_token(scn);
            Token t{kind, pdc_scn_get_int(scn), pdc_scn_get_real(scn), "", pdc_scn_get_pos(scn)};
            // The text is fetched just for kinds that carry one, and copied by length because a
            // string token may contain zero bytes.
            if (kind == pdc_tok_string || kind == pdc_tok_name || kind == pdc_tok_word ||
                kind >= pdc_tok_keyword)
                t.text.assign(pdc_scn_get_string(scn), pdc_bs_length(scn->text));
            tokens.push_back(t);
            if (kind == pdc_tok_eof)
                break;
        }
        pdc_scn_delete(scn);
        return tokens;
    }
    std::vector<int> Kinds(const std::string &data)
    {
        std::vector<int> kinds;
        for (const Token &t : Scan(data))
            kinds.push_back(t.kind);
        return kinds;
    }
};

TEST_F(ScanTest, NumbersAndPositions)
{
    std::vector<Token> t = Scan("  %abcdefgh\n 12");
    ASSERT_EQ(t[0].kind, pdc_tok_integer);
    EXPECT_EQ(t[0].ival, 12);
    // Two blanks, nine bytes of comment, the newline and one more blank make 13 bytes, so the 1 is
    // byte 14.
    EXPECT_EQ(t[0].pos, 14) << "1-based position of the first byte";

    // A real token also fills the integer, with the whole part and without the sign: -3.25 gives
    // 3. In 8#17 the base stands before the #, so the value is 1 * 8 + 7 = 15. Saturation is
    // symmetric and stops at -2147483647, one above the smallest int.
    struct Case
    {
        const char *text;
        int kind;
        int ival;
        double rval;
    } cases[] = {
        {"-3.25", pdc_tok_real, 3, -3.25},
        {"-7", pdc_tok_integer, -7, -7.0},
        {"+4", pdc_tok_integer, 4, 4.0},
        {".5", pdc_tok_real, 0, 0.5},
        {"8#17", pdc_tok_integer, 15, 15},
        {"16#ff", pdc_tok_integer, 255, 255},
        {"16#FF", pdc_tok_integer, 255, 255},
        {"10#99", pdc_tok_integer, 99, 99},
        // Digit strings beyond 32 bits saturate the integer; the real value keeps them.
        {"99999999999999999999", pdc_tok_integer, 2147483647, 1e20},
        {"-4294967296", pdc_tok_integer, -2147483647, -4294967296.0},
        {"16#ffffffffff", pdc_tok_integer, 2147483647, 1099511627775.0},
        {"12345678901.5", pdc_tok_real, 2147483647, 12345678901.5},
    };
    for (const Case &c : cases)
    {
        std::vector<Token> r = Scan(c.text);
        EXPECT_EQ(r[0].kind, c.kind) << c.text;
        EXPECT_EQ(r[0].ival, c.ival) << c.text;
        EXPECT_DOUBLE_EQ(r[0].rval, c.rval) << c.text;
        EXPECT_EQ(r[1].kind, pdc_tok_eof) << c.text;
    }

    // "7." is the integer 7 and the point is consumed.
    t = Scan("7.]");
    EXPECT_EQ(t[0].kind, pdc_tok_integer);
    EXPECT_EQ(t[1].kind, pdc_tok_rbracket);
    // A bad base draws a warning, gives 0, and its digits form the next token.
    t = Scan("2#101");
    EXPECT_EQ(t[0].kind, pdc_tok_integer);
    EXPECT_EQ(t[0].ival, 0);
    EXPECT_EQ(t[1].ival, 101);
    // No exponents: 1e5 is 1, the word e and 5.
    EXPECT_EQ(Kinds("1e5"), (std::vector<int>{1, 12, 1, 11}));
    // A sign with nothing after it yields no token of its own, just the end.
    EXPECT_EQ(Kinds("-"), (std::vector<int>{11}));
    EXPECT_EQ(Kinds("-x"), (std::vector<int>{1, 12, 11})) << "bad digit: 0, then the word";
}

TEST_F(ScanTest, Strings)
{
    // Inner parentheses need no backslash as long as they balance. Escapes take octal digits: \051
    // is 41, the closing parenthesis, which does not end the string. In \0a the a is no octal
    // digit, so the result is a zero byte and an a. A backslash before an ordinary letter is
    // dropped.
    struct Case
    {
        std::string data;
        int kind;
        std::string text;
    } cases[] = {
        {"<48 65 6C>", pdc_tok_string, "Hel"},
        {"<486>", pdc_tok_eof, ""}, // unpaired: the end marker is taken as a low digit
        {"<>", pdc_tok_string, ""},
        {"<4", pdc_tok_error, ""},
        {"<48", pdc_tok_eof, "H"},
        {"(a(b)c)", pdc_tok_string, "a(b)c"},
        {"(x\\051y)", pdc_tok_string, "x)y"},
        {"(\\n\\t\\\\\\(\\q)", pdc_tok_string, "\n\t\\(q"},
        {"(\\0a)", pdc_tok_string, std::string("\0a", 2)},
        {"(\\101)", pdc_tok_string, "A"},
        {"(open", pdc_tok_error, ""},
        {"(", pdc_tok_error, ""},
        {"(\\", pdc_tok_error, ""},
    };
    for (const Case &c : cases)
    {
        std::vector<Token> t = Scan(c.data);
        EXPECT_EQ(t[0].kind, c.kind) << c.data;
        if (c.kind == pdc_tok_string)
        {
            EXPECT_EQ(t[0].text, c.text) << c.data;
            EXPECT_EQ(t[0].ival, (int)c.text.size()) << c.data;
        }
    }
}

TEST_F(ScanTest, NamesWordsAndBrackets)
{
    // The slash is not part of the name, and the bracket that ends it must come back as the next
    // token.
    std::vector<Token> t = Scan("/Name[");
    EXPECT_EQ(t[0].kind, pdc_tok_name);
    EXPECT_EQ(t[0].text, "Name");
    EXPECT_EQ(t[0].ival, 4);
    EXPECT_EQ(t[1].kind, pdc_tok_lbracket);

    // Keywords match as whole words: dup* is not dup with something left over.
    t = Scan("def xyz dup*");
    EXPECT_EQ(t[0].kind, 14);
    EXPECT_EQ(t[1].kind, pdc_tok_word);
    EXPECT_EQ(t[1].text, "xyz");
    EXPECT_EQ(t[2].kind, pdc_tok_word) << "the star belongs to the word";
    EXPECT_EQ(t[2].text, "dup*");

    // Kinds 5 to 10 are the six brackets. A single > that is not doubled gives the error kind 13,
    // and scanning goes on with the word x (12) and the end (11).
    EXPECT_EQ(Kinds("[ ] { } << >> >x"), (std::vector<int>{5, 6, 7, 8, 9, 10, 13, 12, 11}));
    EXPECT_EQ(Kinds(""), (std::vector<int>{11}));
    EXPECT_EQ(Kinds("  % only a comment"), (std::vector<int>{11}));
    EXPECT_EQ(Kinds("@"), (std::vector<int>{13, 11}));
}

TEST_F(ScanTest, TokensAtTheVeryEndAreNotLost)
{
    // No delimiter follows the last word, so the end of the data itself must complete the token
    // and still trigger the keyword lookup.
    std::vector<Token> t = Scan("begincodespacerange readonly");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, 15);
    EXPECT_EQ(t[1].kind, 17) << "a keyword that ends the data";
    EXPECT_EQ(t[2].kind, pdc_tok_eof);

    t = Scan("/Last");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].kind, pdc_tok_name);
    EXPECT_EQ(t[0].text, "Last");
    EXPECT_EQ(t[1].kind, pdc_tok_eof);

    t = Scan("tail");
    EXPECT_EQ(t[0].kind, pdc_tok_word);
    EXPECT_EQ(t[0].text, "tail");
    EXPECT_EQ(Kinds("/"), (std::vector<int>{4, 11})) << "an empty name";
}

TEST_F(ScanTest, ScannerReadsOnlyItsBlock)
{
    // The block is not terminated: nothing past its length may be read.
    const char data[] = {'1', '2', ' ', '/', 'a', 'b', 'c', 'X'};
    // The length 7 leaves out the X. Reading one byte too far would turn the name into abcX.
    pdc_scanner *scn = pdc_scn_new(pdc, data, 7, cmap_keylist, 4);
    EXPECT_EQ(pdc_scn_next_token(scn), pdc_tok_integer);
    EXPECT_EQ(pdc_scn_next_token(scn), pdc_tok_name);
    EXPECT_STREQ(pdc_scn_get_string(scn), "abc");
    EXPECT_EQ(pdc_scn_next_token(scn), pdc_tok_eof);
    EXPECT_EQ(pdc_scn_get_kind(scn), pdc_tok_eof);
    EXPECT_EQ(pdc_scn_getc(scn), -1);
    // Putting back the end marker must not move the position, or the next read would return the c
    // again.
    pdc_scn_ungetc(scn, -1);
    EXPECT_EQ(pdc_scn_getc(scn), -1);
    pdc_scn_delete(scn);

    // The value is the index of the failing allocation counted from env.calls: the first case hits
    // the next one, the second case the one after it.
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_scn_new(pdc, data, 7, cmap_keylist, 4)), 1000);
    env.fail_at = env.calls + 1;
    pdc->unpooled = 1; // the token text's record is the second allocation
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_scn_new(pdc, data, 7, cmap_keylist, 4)), 1000);
    env.fail_at = -1;
}

} // namespace
