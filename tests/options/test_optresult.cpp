// Parse results: lookups by name, bounded copies, "lastopt" queries, hand-over of values
// and who frees what.
#include "optlist_test_util.h"

#include <string.h>

using vtest::OptlistTest;

namespace
{

// In a row the two integers after the flags bound the number of values; the two doubles bound the
// value itself or, for a string row, its length in bytes. The counts in LookupsByName are listed
// in the order of these rows, so a row moved or added here needs the same change there.
constexpr pdc_option_def kResult[] = {
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 5.0, nullptr, 0},
    {"names", pdc_stringlist, 0, 1, 4, 0.0, 64.0, nullptr, 0},
    {"width", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, 1e6, nullptr, 0},
    {"box", pdc_scalarlist, 0, 4, 4, -1e6, 1e6, nullptr, 0},
    {"count", pdc_integerlist, 0, 1, 1, 0.0, 100.0, nullptr, 0},
    {"shutdownstrategy", pdc_integerlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    {"path", pdc_polylinelist, 0, 1, 2, 0.0, 0.0, nullptr, 0},
    {"kept", pdc_stringlist, PDC_OPTF_KEEPTEXT, 1, 4, 0.0, 64.0, nullptr, 0},
    {"empty", pdc_scalarlist, 0, 0, 4, 0.0, 1.0, nullptr, 0},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(kResult));

using Results = OptlistTest;

TEST_F(Results, LookupsByName)
{
    pdc_option_result *r =
        Parse("path {{0 0 1 1}} count 7 name abc names {x y} box {1 2 3 4} width 2 kept {a b} "
              "empty {} filename f shutdownstrategy 1",
              kResult);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    // every option is found by halves over the sorted records
    const int counts[] = {1, 2, 1, 4, 1, 1, 1, 2, 0, 1};
    // k walks kResult and counts in step. "empty {}" was given yet yields 0, the same answer as
    // for an option that is absent, so a count of 0 does not tell the two apart.
    for (int k = 0; kResult[k].name != nullptr; ++k)
        EXPECT_EQ(pdc_get_optvalues(kResult[k].name, r, nullptr, nullptr), counts[k])
            << kResult[k].name;

    EXPECT_EQ(pdc_get_optvalues("Count", r, nullptr, nullptr), 0) << "names are exact";
    EXPECT_EQ(pdc_get_optvalues("count", nullptr, nullptr, nullptr), 0);
    // The address of r merely serves as a non-null start value, so that the clearing shows; it is
    // not dereferenced.
    int *sentinel = reinterpret_cast<int *>(&r);
    EXPECT_EQ(pdc_get_optvalues("bogus", r, nullptr, &sentinel), 0);
    EXPECT_EQ(sentinel, nullptr) << "the array pointer is cleared";

    int count = 0;
    EXPECT_EQ(pdc_get_optvalues("count", r, &count, nullptr), 1);
    EXPECT_EQ(count, 7);
    double box[4] = {};
    EXPECT_EQ(pdc_get_optvalues("box", r, box, nullptr), 4);
    EXPECT_EQ(box[3], 4.0);
    // The row allows 5 bytes, and the terminator makes 6, so the unsized copy has room.
    char name[6];
    EXPECT_EQ(pdc_get_optvalues("name", r, name, nullptr), 1);
    EXPECT_STREQ(name, "abc");
    char *names[4] = {};
    EXPECT_EQ(pdc_get_optvalues("names", r, names, nullptr), 2);
    // The fourth argument lends a pointer into the result, while the third copies values out. For
    // strings both lead to the same characters, which the result still owns until a save mode
    // hands them over.
    char **inresult = nullptr;
    pdc_get_optvalues("names", r, nullptr, &inresult);
    EXPECT_EQ(names[0], inresult[0]) << "string lists copy pointers, not strings";

    pdc_set_shutdownstrategy(pdc, r);
    EXPECT_EQ(pdc->shutdownstrategy, 1);
}

// A failed lookup must not leave "lastopt" queries answering for the option before.
TEST_F(Results, FailedLookupForgetsTheLastOption)
{
    pdc_option_result *r = Parse("width 50% names {a b}", kResult);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(pdc_get_optvalues("width", r, nullptr, nullptr), 1);
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 0));
    // "count" is a row of the table but was not given, so the lookup finds nothing and resets
    // lastind to -1, which the percent and save queries then take as no option.
    EXPECT_EQ(pdc_get_optvalues("count", r, nullptr, nullptr), 0);
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 0));
    EXPECT_EQ(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES), nullptr);
    EXPECT_EQ(pdc_save_lastopt(r, PDC_SAVE_STRINGCOPY), nullptr);
    EXPECT_EQ(r->lastind, -1);

    ASSERT_EQ(pdc_get_optvalues("width", r, nullptr, nullptr), 1);
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 300));
    EXPECT_FALSE(pdc_is_lastopt_percent(r, -1));
    EXPECT_FALSE(pdc_is_lastopt_relative(r, 0)) << "no bits without the flag";
}

// Copies into the caller's buffer never write beyond what the row promises.
TEST_F(Results, CopiesAreBounded)
{
    // The mark at the head of the list makes its strings UTF-8. "abcde" has 5 bytes and passes the
    // row's length limit; the mark is not counted against it.
    pdc_option_result *r = Parse("\xEF\xBB\xBF name abcde", kResult);
    ASSERT_NE(r, nullptr);
    char **s = nullptr;
    // the UTF-8 mark makes the string 3 bytes longer than the row's limit of 5
    ASSERT_EQ(pdc_get_opt_utf8strings("name", r, 0, &s), 1);
    EXPECT_STREQ(s[0], "\xEF\xBB\xBF"
                       "abcde");

    char buf[16];
    // The filler shows any write past the copy. The 3 bytes of the mark and "ab" fill bytes 0 to
    // 4, the terminator is byte 5, so the bytes from 6 on must still be 'X'.
    memset(buf, 'X', sizeof buf);
    EXPECT_EQ(pdc_get_optvalues("name", r, buf, nullptr), 1);
    EXPECT_STREQ(buf, "\xEF\xBB\xBF"
                      "ab")
        << "cut to 5 bytes, on a character boundary";
    for (size_t i = 6; i < sizeof buf; ++i)
        EXPECT_EQ(buf[i], 'X') << "byte " << i << " written";

    memset(buf, 'X', sizeof buf);
    // The size covers the terminator as well: 3 bytes leave 2 for text, the mark needs 3, so just
    // the terminator is written.
    EXPECT_EQ(pdc_get_optvalues_sized("name", r, buf, 3, nullptr), 1);
    EXPECT_STREQ(buf, "") << "the mark does not fit whole";
    EXPECT_EQ(buf[1], 'X');

    r = Parse("box {1 2 3 4}", kResult);
    ASSERT_NE(r, nullptr);
    double box[4] = {-1, -1, -1, -1};
    // 19 bytes hold two doubles of 8 bytes with 3 left over. The return value stays 4, the number
    // of values in the option, so it must not be taken as the number copied.
    EXPECT_EQ(pdc_get_optvalues_sized("box", r, box, 2 * sizeof(double) + 3, nullptr), 4);
    EXPECT_EQ(box[1], 2.0);
    EXPECT_EQ(box[2], -1.0) << "only whole values that fit";
    EXPECT_EQ(pdc_get_optvalues_sized("box", r, box, 0, nullptr), 4);
}

TEST_F(Results, Utf8Strings)
{
    pdc_option_result *r = Parse("names {a {}} name b", kResult);
    ASSERT_NE(r, nullptr);
    char **s = nullptr;
    ASSERT_EQ(pdc_get_opt_utf8strings("names", r, 0, &s), 2);
    EXPECT_STREQ(s[0], "a") << "not UTF-8: unchanged";
    EXPECT_EQ(pdc_get_opt_utf8string("bogus", r, 0), nullptr);

    pdc->utf8 = pdc_true;
    r = Parse("names {a {}} name b", kResult);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(pdc_get_opt_utf8strings("names", r, 0, &s), 2);
    EXPECT_STREQ(s[0], "\xEF\xBB\xBF"
                       "a");
    EXPECT_STREQ(s[1], "") << "an empty string gets no mark";

    // The save mode passes the string to the caller, so cleanup of the result leaves it alone. The
    // caller frees it once, even though two calls return the same pointer.
    char *first = pdc_get_opt_utf8string("name", r, PDC_SAVE_FIRSTSTRING);
    EXPECT_STREQ(first, "\xEF\xBB\xBF"
                        "b");
    // a string already handed over is the caller's: it is neither replaced nor freed
    char *again = pdc_get_opt_utf8string("name", r, 0);
    EXPECT_EQ(again, first);
    pdc_cleanup_optionlist(pdc, r);
    EXPECT_STREQ(first, "\xEF\xBB\xBF"
                        "b");
    pdc_free(pdc, first);
}

TEST_F(Results, HandOverModes)
{
    pdc_option_result *r =
        Parse("names {a b c} kept {x {y z}} path {{0 0 1 1} {2 2 3 3}} count 3", kResult);
    ASSERT_NE(r, nullptr);

    ASSERT_EQ(pdc_get_optvalues("names", r, nullptr, nullptr), 3);
    // A save acts on the option looked up last, so the lookup has to stand before it. STRINGCOPY
    // makes a block of its own, then FIRSTSTRING gives away the result's string; both need a free.
    char *copy = static_cast<char *>(pdc_save_lastopt(r, PDC_SAVE_STRINGCOPY));
    char *first = static_cast<char *>(pdc_save_lastopt(r, PDC_SAVE_FIRSTSTRING));
    EXPECT_STREQ(copy, "a");
    EXPECT_NE(copy, first);
    EXPECT_EQ(pdc_save_lastopt(r, 3), nullptr) << "unknown mode";

    ASSERT_EQ(pdc_get_optvalues("kept", r, nullptr, nullptr), 2);
    char *text = static_cast<char *>(pdc_save_lastopt(r, PDC_SAVE_VALUETEXT));
    EXPECT_STREQ(text, "x {y z}");

    ASSERT_EQ(pdc_get_optvalues("path", r, nullptr, nullptr), 2);
    // This mode hands over the array of paths together with the points of both paths, so
    // pdc_delete_polylines later needs the count 2 to free them.
    pdc_polyline *paths = static_cast<pdc_polyline *>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES2));
    ASSERT_NE(paths, nullptr);

    ASSERT_EQ(pdc_get_optvalues("count", r, nullptr, nullptr), 1);
    EXPECT_EQ(pdc_save_lastopt(r, PDC_SAVE_FIRSTSTRING), nullptr) << "not a string option";
    EXPECT_EQ(pdc_save_lastopt(r, PDC_SAVE_STRINGCOPY), nullptr);

    long live = env.live;
    pdc_cleanup_optionlist(pdc, r);
    EXPECT_LT(env.live, live) << "the result itself is gone";
    // what was handed over survives the result
    EXPECT_STREQ(first, "a");
    EXPECT_STREQ(text, "x {y z}");
    EXPECT_EQ(paths[1].np, 2);
    EXPECT_EQ(paths[1].p[1].x, 3.0);
    // Taken after the cleanup, so the difference below covers just the blocks handed over: 3
    // strings, 2 point arrays and 1 path array make 6.
    long owned = env.live;
    pdc_free(pdc, copy);
    pdc_free(pdc, first);
    pdc_free(pdc, text);
    pdc_delete_polylines(pdc, paths, 2);
    EXPECT_EQ(env.live, owned - 6) << "copy, first, text, two point arrays, the array";
    pdc_cleanup_optionlist(pdc, nullptr);
}

TEST_F(Results, AllValuesOfStringsBelongToTheCaller)
{
    pdc_option_result *r = Parse("names {a b}", kResult);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(pdc_get_optvalues("names", r, nullptr, nullptr), 2);
    // This mode gives away the pointer array and its strings. The strings are freed first, because
    // their pointers are read from the array.
    char **all = static_cast<char **>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES));
    pdc_cleanup_optionlist(pdc, r);
    EXPECT_STREQ(all[1], "b");
    pdc_free(pdc, all[0]);
    pdc_free(pdc, all[1]);
    pdc_free(pdc, all);
}

TEST_F(Results, FileName)
{
    pdc_option_result *r = Parse("filename {\xEF\xBB\xBF/tmp/a b.pdf}", kResult);
    ASSERT_NE(r, nullptr);
    char *fn = pdc_get_opt_filename("filename", r, 0);
    EXPECT_STREQ(fn, "/tmp/a b.pdf");
    pdc_free(pdc, fn);
    // "name" was not given, which returns null; a file name that is given but empty raises error
    // 1100 instead, as the last case shows.
    EXPECT_EQ(pdc_get_opt_filename("name", r, 0), nullptr);

    // Without a mark the value is 8-bit text of the file-name handling (legacy: iso8859-1).
    r = Parse("filename {caf\xE9.pdf}", kResult);
    ASSERT_NE(r, nullptr);
    fn = pdc_get_opt_filename("filename", r, 0);
    EXPECT_STREQ(fn, "caf\xC3\xA9.pdf");
    pdc_free(pdc, fn);

    r = Parse("filename {}", kResult);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_opt_filename("filename", r, 0)), 1100);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Parameter 'filename' is empty");
}

TEST_F(Results, ResultLivesInTheCallsTemporaryMemory)
{
    long before = env.live;
    ASSERT_NE(Parse("names {a b} box {1 2 3 4}", kResult), nullptr);
    EXPECT_GT(env.live, before);
    pdc_tmlist_cleanup(pdc);
    EXPECT_LE(env.live, before + 1) << "only the temporary list itself may stay";
}

TEST_F(Results, PdfVersionTexts)
{
    struct
    {
        // The code is the version times 100 plus an extension level: 171 is 1.7 with level 1. 180
        // lies just past 1.7ext9 and is not read as 1.8.
        int code;
        const char *text;
    } cases[] = {{100, "1.0"},
                 {130, "1.3"},
                 {170, "1.7"},
                 {171, "1.7ext1"},
                 {179, "1.7ext9"},
                 {200, "2.0"},
                 {180, "Unknown PDF version"},
                 {0, "Unknown PDF version"},
                 {-1, "Unknown PDF version"}};
    for (const auto &c : cases)
        EXPECT_STREQ(pdc_get_pdfversion(c.code), c.text) << c.code;
}

} // namespace

// FE FF reads as a UTF-16 mark, yet the text has 3 bytes and a one-byte terminator. A copy that
// looked for a two-byte terminator could run past the block.
TEST_F(Results, KeptTextThatBeginsLikeUtf16)
{
    // The kept text is a C string: its copy ends inside its block (sanitizer build).
    pdc_option_result *r = Parse("kept {\xFE\xFF\x41}", kResult);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    ASSERT_EQ(pdc_get_optvalues("kept", r, nullptr, nullptr), 1);
    char *text = static_cast<char *>(pdc_save_lastopt(r, PDC_SAVE_VALUETEXT));
    EXPECT_STREQ(text, "\xFE\xFF\x41");
    char *copy = pdc_strdup(pdc, text);
    pdc_free(pdc, copy);
    pdc_free(pdc, text);
}
