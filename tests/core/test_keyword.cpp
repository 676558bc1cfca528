/*
 * Checks keyword lookups against small constant tables: by word, by code, by unique prefix, as a
 * mask built from a list of words, and as a word with a number at its end. The tables are shared
 * by the tests, and three of them also go through the table check at compile time. Lookups that
 * need no core are plain tests. Those that record an error or allocate use the fixture's core,
 * whose recorded error stays from one call to the next within a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "../core/core_test_util.h"
#include "../core/core_test_util.h"
#include "core/pdc_core.h"
#include "core/pdc_keyword.h"

namespace
{

using KeywordTest = vtest::CoreTest;

// "center" and "middle" share code 3, so a reverse lookup has two candidates. "fontsize" stands
// ahead of "font", so matching by prefix would wrongly answer 4 for "font".
constexpr pdc_keyword_entry align_keylist[] = {{"left", 1},     {"right", 2},    {"center", 3},
                                               {"middle", 3},   {"fontsize", 4}, {"font", 5},
                                               {"\xE4rger", 6}, {"neg", -7},     {nullptr, 0}};
static_assert(pdc_keytable_ok(align_keylist));

// Reading past an array is an error in a constant expression, so this also proves that the check
// stops at the array's end.
constexpr pdc_keyword_entry unterminated[] = {{"a", 1}, {"b", 2}};
static_assert(!pdc_keytable_ok(unterminated));
// A row with this code would make a hit look like a miss.
constexpr pdc_keyword_entry reserved[] = {{"a", PDC_KEY_NOTFOUND}, {nullptr, 0}};
static_assert(!pdc_keytable_ok(reserved));

// The codes are single bits, since a mask joins them: 4 | 16 = 20.
constexpr pdc_keyword_entry perm_keylist[] = {{"print", 4}, {"copy", 16}, {nullptr, 0}};
constexpr pdc_keyword_entry fill_keylist[] = {{"fill", 1}, {"fit", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry row_keylist[] = {{"row", 1}, {"col", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry empty_keylist[] = {{nullptr, 0}};

TEST(Keyword, ExactAndCaseInsensitiveLookups)
{
    struct Case
    {
        const char *word;
        int exact, ci;
    } cases[] = {
        {"left", 1, 1},
        {"Left", PDC_KEY_NOTFOUND, 1},
        {"FONT", PDC_KEY_NOTFOUND, 5},
        {"font", 5, 5}, // whole words only: not "fontsize"
        {"fonts", PDC_KEY_NOTFOUND, PDC_KEY_NOTFOUND},
        {"fon", PDC_KEY_NOTFOUND, PDC_KEY_NOTFOUND},
        {"\xC4rger", PDC_KEY_NOTFOUND, PDC_KEY_NOTFOUND}, // bytes above 127 never fold
        {"NEG", PDC_KEY_NOTFOUND, -7},
        {"", PDC_KEY_NOTFOUND, PDC_KEY_NOTFOUND},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(pdc_get_keycode(c.word, align_keylist), c.exact) << c.word;
        EXPECT_EQ(pdc_get_keycode_ci(c.word, align_keylist), c.ci) << c.word;
    }
    EXPECT_EQ(pdc_get_keycode("x", empty_keylist), PDC_KEY_NOTFOUND);
    // This compares pointers, not texts: the result must be the word stored in row 2.
    EXPECT_EQ(pdc_find_keyword_ci("CENTER", align_keylist), align_keylist[2].word)
        << "the table's own word";
}

TEST(Keyword, ReverseAndPrefixLookups)
{
    EXPECT_STREQ(pdc_get_keyword(3, align_keylist), "center") << "the first of two aliases";
    EXPECT_EQ(pdc_get_keyword(99, align_keylist), nullptr);
    EXPECT_STREQ(pdc_get_keyword(-7, align_keylist), "neg");

    EXPECT_EQ(pdc_get_keycode_unique("fi", fill_keylist), PDC_KEY_NOTUNIQUE);
    EXPECT_EQ(pdc_get_keycode_unique("fil", fill_keylist), 1);
    EXPECT_EQ(pdc_get_keycode_unique("fit", fill_keylist), 2);
    EXPECT_EQ(pdc_get_keycode_unique("fx", fill_keylist), PDC_KEY_NOTFOUND);
    // The empty prefix fits both rows, so it is ambiguous.
    EXPECT_EQ(pdc_get_keycode_unique("", fill_keylist), PDC_KEY_NOTUNIQUE);
    // Starting one row later leaves just "copy" before the terminator.
    EXPECT_EQ(pdc_get_keycode_unique("", perm_keylist + 1), 16) << "one row: its code";

    EXPECT_STREQ(pdc_get_handletype(18), "font");
    EXPECT_STREQ(pdc_get_handletype(32), "Textflow");
    EXPECT_EQ(pdc_get_handletype(9), nullptr);
    EXPECT_EQ(pdc_get_keycode("polyline", pdc_generictypes), 8);
}

TEST_F(KeywordTest, KeyMasks)
{
    EXPECT_EQ(pdc_get_keymask(pdc, "permissions", "print copy", perm_keylist), 20);
    EXPECT_EQ(pdc_get_keymask(pdc, "permissions", " print\tCopy ", perm_keylist), 20);
    EXPECT_EQ(pdc_get_keymask(pdc, "permissions", "", perm_keylist), 0);
    EXPECT_EQ(pdc_get_keymask(pdc, "permissions", "   ", perm_keylist), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 0);

    // One bad word voids the whole result; the bit of "print" is not returned.
    EXPECT_EQ(pdc_get_keymask(pdc, "permissions", "print copie", perm_keylist), PDC_KEY_NOTFOUND);
    EXPECT_EQ(pdc_get_errnum(pdc), 1414) << "recorded, not raised";
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'permissions' has bad keyword 'copie'");

    // A long unknown word is cut for the message without splitting a character.
    std::string word(255, 'w');
    // The word is now 257 bytes long. A cut after 256 would keep half of the last character, so
    // the message ends after 255.
    word += "\xC3\xA4";
    EXPECT_EQ(pdc_get_keymask(pdc, "o", word.c_str(), perm_keylist), PDC_KEY_NOTFOUND);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Option 'o' has bad keyword '" + std::string(255, 'w') + "'");
}

TEST_F(KeywordTest, KeywordsWithNumbers)
{
    struct Case
    {
        const char *word;
        int flags;
        int code, num, errnum;
    } cases[] = {
        {"row3", 0, 1, 3, 0},
        {"ROW12", 0, 1, 12, 0},
        {"ROW12", PDC_INT_CASESENS, PDC_KEY_NOTFOUND, 12, 1414},
        {"col", 0, 2, 77, 0}, // found whole: the number is left alone
        {"cell", 0, PDC_KEY_NOTFOUND, -1, 1414},
        {"row3x", 0, PDC_KEY_NOTFOUND, -1, 1414}, // bad number: the copy stays whole
        {"row300", PDC_INT_CHAR | PDC_INT_UNSIGNED, PDC_KEY_NOTFOUND, -1, 1414},
        {"row200", PDC_INT_CHAR | PDC_INT_UNSIGNED, 1, 200, 0},
    };
    for (const Case &c : cases)
    {
        // Without this reset a row that expects 0 would still see the 1414 of an earlier row.
        pdc_set_errmsg(pdc, 0, nullptr, nullptr, nullptr, nullptr);
        // 77 marks a number that the call did not touch, as for "col".
        int num = 77;
        EXPECT_EQ(pdc_get_keycode_num(pdc, "rowspec", c.word, c.flags, row_keylist, &num), c.code)
            << c.word;
        EXPECT_EQ(num, c.num) << c.word;
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << c.word;
    }
    int num = 0;
    // The 5 is split off before the lookup, so the message names "cell" alone.
    pdc_get_keycode_num(pdc, "rowspec", "cell5", 0, row_keylist, &num);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'rowspec' has bad keyword 'cell'");
}

TEST_F(KeywordTest, CleanupStringList)
{
    char **list = static_cast<char **>(pdc_malloc(pdc, 3 * sizeof(char *), "test"));
    list[0] = pdc_strdup(pdc, "a");
    // A hole in the list must be skipped, not end the clean-up.
    list[1] = nullptr;
    list[2] = pdc_strdup(pdc, "c");
    pdc_cleanup_stringlist(pdc, list, 3);
    pdc_cleanup_stringlist(pdc, nullptr, 3);
    char **none = static_cast<char **>(pdc_malloc(pdc, sizeof(char *), "test"));
    // The single slot was never set, so a count of 0 must keep the call from reading it.
    pdc_cleanup_stringlist(pdc, none, 0);
}

} // namespace
