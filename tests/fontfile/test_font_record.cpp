// The font-file record: defaults, owned arrays, Unicode maps, PUA values, kerning pairs,
// weights and estimates.
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/core_test_util.h"
#include "fontfile/fnt_font.h"
#include "../support/fault_sweep.h"
#include "../support/pdf_check.h"
#include "fontfile/fnt_errtab.h"
#include "options/pdc_resource.h"
#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"

namespace
{

// Gives each test a core and an initialised font record. The record's memory comes from the core,
// so the core is set up first and taken down last.
struct FontTest : vtest::CoreTest
{
    fnt_font font;
    void SetUp() override
    {
        vtest::CoreTest::SetUp();
        fnt_register_errtab(pdc);
        fnt_init_font(pdc, &font);
    }
    void TearDown() override
    {
        // Has to run before the base class ends the core and looks for leaks. It also runs after
        // tests that cleaned the record themselves, so those leave it empty or initialise it
        // again.
        fnt_cleanup_font(&font);
        vtest::CoreTest::TearDown();
    }
    // A font of n glyphs with the direct and interval tables.
    void WithGlyphs(int n)
    {
        // Set before the allocation, which needs the count to size the tables indexed by glyph.
        font.numglyphs = n;
        fnt_alloc_arrays(&font, FNT_GID2UNICODE | FNT_UNICODE2GID | FNT_INTERVALS | FNT_GID2CODE |
                                    FNT_CODE2GID);
    }
};

TEST_F(FontTest, FreshRecordHasDefaultsAndCleansUpWithoutFreeing)
{
    EXPECT_EQ(font.flags, 0);
    EXPECT_EQ(font.enc, -9);
    EXPECT_EQ(font.outenc, -9);
    EXPECT_EQ(font.cmap, -1);
    // The first value that fnt_get_next_pua hands out.
    EXPECT_EQ(font.nextpua, 0xE000);
    EXPECT_EQ(font.m.type, 11);
    EXPECT_EQ(font.m.defWidth, 250);
    EXPECT_EQ(font.m.underlinePosition, -100);
    EXPECT_EQ(font.m.underlineThickness, 50);
    // Metrics left at -32767 count as not given; fnt_fill_font_metric replaces them with
    // estimates, as MissingMetricsAreEstimated shows.
    EXPECT_EQ(font.m.ascender, -32767);
    EXPECT_EQ(font.linegap, -32767);
    EXPECT_EQ(font.m.llx, -32767.0);
    EXPECT_STREQ(font.outlineformat, "");
    EXPECT_EQ(font.matrix[0], 1.0);
    EXPECT_EQ(font.matrix[1], 0.0);
    EXPECT_EQ(font.matrix[3], 1.0);
    EXPECT_EQ(font.gid2width, nullptr);
    EXPECT_EQ(font.kernpairs, nullptr);
    // A fresh record owns no memory, so the count has to be the same after the cleanup. TearDown
    // then cleans the record a second time, which must do no harm either.
    long before = env.live;
    fnt_cleanup_font(&font);
    EXPECT_EQ(env.live, before);
}

TEST_F(FontTest, StaticArraysAreNeverFreedOwnedOnesAre)
{
    static pdc_ushort widths[3] = {0, 500, 600};
    font.numglyphs = 3;
    font.gid2width = widths; // bit clear: shared data
    // FNT_GID2WIDTH is left out, so its bit stays clear and the cleanup takes gid2width for a
    // table the record does not own.
    fnt_alloc_arrays(&font, FNT_GID2UNICODE | FNT_GUNIS | FNT_KERNPAIRS);
    // The growing lists start with fixed capacities, here far above the three glyphs of the font.
    EXPECT_EQ(font.capgunis, 50);
    EXPECT_EQ(font.capkernpairs, 1000);
    EXPECT_EQ(font.flags, FNT_GID2UNICODE | FNT_GUNIS | FNT_KERNPAIRS);
    fnt_cleanup_font(&font); // leak check in TearDown; widths untouched
    EXPECT_EQ(widths[2], 600);
    // Gives TearDown an initialised record to clean.
    fnt_init_font(pdc, &font);
}

// Even with no glyphs the allocated tables are not null. Failed lookups differ by kind: a name
// gives -1, a Unicode value gives GID 0.
TEST_F(FontTest, ZeroGlyphFontGetsValidArrays)
{
    font.numglyphs = 0;
    fnt_alloc_arrays(&font, FNT_GID2WIDTH | FNT_GID2UNICODE | FNT_GLYPHNAMES);
    EXPECT_NE(font.gid2width, nullptr);
    EXPECT_EQ(fnt_glyphname2gid(&font, "A"), -1);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x41), 0);
}

TEST_F(FontTest, DirectTableKeepsFirstMapping)
{
    WithGlyphs(10);
    fnt_add_unicode_interval(&font, 0x41, 5, pdc_true);
    fnt_add_unicode_interval(&font, 0x41, 7, pdc_true);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x41), 5);
}

// Interval tables after fnt_check_unicode_intervals: {start, end, gid} rows in, lookups out.
struct IntervalCase
{
    const char *fault;
    // Rows from nrows on are zero-filled and are not added.
    int rows[3][3];
    int nrows;
    int u;
    // 0 stands for a code point without a glyph.
    int gid;
};

// Within an interval the GID grows with the code point: U+3007 in the row that starts at U+3005
// with GID 50 is 50 + 2 = 52.
TEST_F(FontTest, IntervalConflictsResolve)
{
    // With equal ends the second row takes U+3005 to U+3010 and the first is cut back to U+3004,
    // where 10 + 4 = 14 still holds. A second row that overlaps the first and runs further is
    // dropped whole, so U+3015, which it alone covered, gives 0. For equal spans GID 10 beats 20,
    // and U+3001 is 11.
    const IntervalCase cases[] = {
        {"merged appends", {{0x4E00, 0x4E00, 100}, {0x4E01, 0x4E01, 101}, {0x4E02, 0x4E02, 102}}, 3, 0x4E01, 101},
        {"same span, smaller GID wins", {{0x3000, 0x3010, 20}, {0x3000, 0x3010, 10}}, 2, 0x3001, 11},
        {"same end: first shortened", {{0x3000, 0x3010, 10}, {0x3005, 0x3010, 50}}, 2, 0x3007, 52},
        {"same end: first keeps its start", {{0x3000, 0x3010, 10}, {0x3005, 0x3010, 50}}, 2, 0x3004, 14},
        {"overlap past end discarded", {{0x3000, 0x3010, 10}, {0x3005, 0x3020, 50}}, 2, 0x3015, 0},
        {"unsorted input", {{0x5000, 0x5000, 3}, {0x2000, 0x2000, 4}}, 2, 0x2000, 4},
    };
    for (const IntervalCase &c : cases)
    {
        // A record for each case keeps the intervals of one from taking part in the next.
        fnt_font f;
        fnt_init_font(pdc, &f);
        f.numglyphs = 1000;
        // No direct table is allocated, so the lookups are answered from the intervals alone.
        fnt_alloc_arrays(&f, FNT_INTERVALS);
        for (int i = 0; i < c.nrows; ++i)
            EXPECT_EQ(fnt_add_unicode_group(&f, c.rows[i][0], c.rows[i][1], c.rows[i][2]), 1);
        EXPECT_EQ(fnt_unicode2gid(&f, c.u), 0) << c.fault << ": unchecked intervals are not seen";
        // This step puts the rows in order and resolves overlaps. Code that adds groups has to
        // call it before the first lookup.
        fnt_check_unicode_intervals(&f);
        EXPECT_EQ(fnt_unicode2gid(&f, c.u), c.gid) << c.fault;
        fnt_cleanup_font(&f);
    }
}

TEST_F(FontTest, GroupsAreClippedToGlyphsAndUnicode)
{
    WithGlyphs(100);
    EXPECT_EQ(fnt_add_unicode_group(&font, 0x5000, 0x4FFF, 1), 0) << "end below start";
    // A group running past the last glyph keeps only the glyphs the font has.
    EXPECT_EQ(fnt_add_unicode_group(&font, 0x6000, 0xFFFFFFFFu, 90), 1);
    // Start glyph past the end: nothing.
    EXPECT_EQ(fnt_add_unicode_group(&font, 0x7000, 0x7010, 100), 1);
    // A group reaching beyond U+10FFFF stops there.
    EXPECT_EQ(fnt_add_unicode_group(&font, 0x10FFF0, 0xFFFFFFF0u, 1), 1);
    // The direct part and the interval part of one group.
    EXPECT_EQ(fnt_add_unicode_group(&font, 0x4FE, 0x501, 50), 1);
    // The groups above returned 1 even where clipping left nothing, as with start glyph 100; 0 was
    // the answer to the reversed range.
    fnt_check_unicode_intervals(&font);
    // Glyphs 90 to 99 cover ten code points, U+6000 to U+6009, so U+600A is the first without a
    // glyph. The requested end of 0xFFFFFFFF must not overflow the clipping.
    EXPECT_EQ(fnt_unicode2gid(&font, 0x6009), 99);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x600A), 0);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x7000), 0);
    // U+10FFFF lies 15 past the group's start, so its glyph is 1 + 15 = 16.
    EXPECT_EQ(fnt_unicode2gid(&font, 0x10FFFF), 16);
    // The group from U+04FE to U+0501 is split between the two tables, and the GIDs run on across
    // the split: 51 for its second code point, 53 for its fourth.
    EXPECT_EQ(fnt_unicode2gid(&font, 0x4FF), 51);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x501), 53);
    EXPECT_LE(font.maxunicode, 0x10FFFF);
    // Single mappings of glyphs the font lacks are dropped too.
    fnt_add_unicode_interval(&font, 0x42, 100, pdc_false);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x42), 0);
}

TEST_F(FontTest, LookupNeverReturnsGlyphPastTheEnd)
{
    WithGlyphs(10);
    // Fills the table directly, going round the add functions, which drop glyphs the font lacks.
    // The lookup itself therefore has to compare with numglyphs.
    font.unicode2gid[0x41] = 500; // a table some reader filled on its own
    EXPECT_EQ(fnt_unicode2gid(&font, 0x41), 0);
}

TEST_F(FontTest, GlyphUnicodesKeepFirstSequenceInGidOrder)
{
    font.numglyphs = 10;
    fnt_alloc_arrays(&font, FNT_GUNIS);
    const pdc_ushort ffi[] = {'f', 'f', 'i'}, fl[] = {'f', 'l'}, other[] = {'x'};
    // GID 7 is added before 3, and both are found later. The third call is ignored because glyph 7
    // has a sequence by then.
    fnt_add_glyph_unicodes(&font, 7, ffi, 3);
    fnt_add_glyph_unicodes(&font, 3, fl, 2);
    fnt_add_glyph_unicodes(&font, 7, other, 1);
    pdc_ushort buf[8];
    ASSERT_EQ(fnt_get_glyph_unicodes(&font, 7, buf), 3);
    EXPECT_EQ(buf[2], 'i');
    ASSERT_EQ(fnt_get_glyph_unicodes(&font, 3, buf), 2);
    EXPECT_EQ(buf[1], 'l');
    EXPECT_EQ(fnt_get_glyph_unicodes(&font, 5, buf), 0);
    fnt_trim_glyph_unicodes(&font);
    // The capacity goes from its starting value of 50 down to the units in use, 3 + 2 = 5, as each
    // unit takes one entry.
    EXPECT_EQ(font.capgunis, 5);
}

TEST_F(FontTest, NumNonPuaCountsOnlyNewNonPuaSlots)
{
    WithGlyphs(4);
    // U+E123 lies in the Private Use Area and is not counted.
    fnt_set_code_unicode(&font, 1, 0xE123);
    EXPECT_EQ(font.numnonpuaunis, 0);
    fnt_set_code_unicode(&font, 2, 0x41);
    // Replaces the value in slot 2. Counting this again would push the number above the count of
    // slots that hold a non-PUA value.
    fnt_set_code_unicode(&font, 2, 0x42);
    EXPECT_EQ(font.numnonpuaunis, 1);
}

TEST_F(FontTest, PuaAllocatorSkipsTakenAndMappedValuesAndEnds)
{
    WithGlyphs(10);
    EXPECT_EQ(fnt_get_next_pua(&font), 0xE000);
    // Marks U+E001 as taken without handing it out, so the allocator steps over it.
    fnt_set_pua_used(&font, 0xE001);
    EXPECT_EQ(fnt_get_next_pua(&font), 0xE002);
    // Moving the counter by hand reaches the end of a block without thousands of calls. After
    // U+F5FF the allocator goes on at U+F0000.
    font.nextpua = 0xF5FF;
    EXPECT_EQ(fnt_get_next_pua(&font), 0xF5FF);
    // The font maps U+F0000..U+F0003 itself: those are not handed out.
    fnt_add_unicode_group(&font, 0xF0000, 0xF0003, 1);
    // Needed before the next call: the allocator skips values the font maps, and unchecked
    // intervals are not seen.
    fnt_check_unicode_intervals(&font);
    EXPECT_EQ(fnt_get_next_pua(&font), 0xF0004);
    EXPECT_EQ(fnt_get_next_pua(&font), 0xF0005);
    font.nextpua = 0xFFFFD;
    EXPECT_EQ(fnt_get_next_pua(&font), 0xFFFFD);
    EXPECT_EQ(fnt_get_next_pua(&font), 0x100000) << "noncharacters skipped";
    font.nextpua = 0x10FFFD;
    EXPECT_EQ(fnt_get_next_pua(&font), 0x10FFFD);
    EXPECT_EQ(fnt_get_next_pua(&font), -1) << "no value past U+10FFFD";
    // Clearing gid2unicode also resets the allocator, so U+E000 is handed out again.
    fnt_clear_arrays(&font, FNT_GID2UNICODE);
    EXPECT_EQ(fnt_get_next_pua(&font), 0xE000);
}

TEST_F(FontTest, GlyphNamesFoundThroughIndex)
{
    font.numglyphs = 4;
    fnt_alloc_arrays(&font, FNT_GLYPHNAMES | FNT_GID2UNICODE);
    // The names are string literals, so the record may own the pointer array but not the strings.
    // They are not in alphabetical order, so a lookup cannot take GID order for sorted order.
    const char *names[] = {nullptr, "b", "a", "c"};
    for (int i = 0; i < 4; ++i)
        font.glyphnames[i] = const_cast<char *>(names[i]);
    font.gid2unicode[2] = 0x61;
    // Fills the null entry at GID 0 with ".notdef". Looking up that name gives 0, which is why a
    // failed name lookup has to be -1.
    fnt_set__notdef(&font);
    EXPECT_EQ(fnt_glyphname2gid(&font, "a"), 2);
    EXPECT_EQ(fnt_glyphname2gid(&font, ".notdef"), 0);
    EXPECT_EQ(fnt_glyphname2gid(&font, "zz"), -1);
    EXPECT_EQ(fnt_glyphname2gid(&font, nullptr), -1);
    EXPECT_EQ(fnt_glyphname2unicode(&font, "a"), 0x61);
    EXPECT_EQ(fnt_glyphname2unicode(&font, "q"), -1);
}

TEST_F(FontTest, CreateEncodingFindsGlyphsByUnicodeAndName)
{
    WithGlyphs(4);
    font.enc = 0; // winansi
    fnt_add_unicode_interval(&font, 0x41, 1, pdc_false);
    fnt_add_unicode_interval(&font, 0x20AC, 2, pdc_false); // Euro, interval part
    fnt_alloc_arrays(&font, FNT_GLYPHNAMES);
    font.glyphnames[3] = const_cast<char *>("quotedblleft");
    // The Euro is in the interval part, and fnt_create_encoding would not find it without this
    // call.
    fnt_check_unicode_intervals(&font);
    // The three codes that get a glyph are 0x41 and 0x80 (Euro), found by Unicode value, and 0x93.
    // Glyph 3 has no Unicode mapping, so its code is found through the name quotedblleft.
    int n = fnt_create_encoding(&font);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(font.code2gid[0x41], 1);
    EXPECT_EQ(font.code2gid[0x80], 2);
    EXPECT_EQ(font.code2gid[0x93], 3) << "found by glyph name";
    EXPECT_EQ(font.gid2code[3], 0x93);
    // A code without a glyph keeps GID 0.
    EXPECT_EQ(font.code2gid[0], 0);
}

TEST_F(FontTest, KerningPriorityDecidesDuplicates)
{
    struct
    {
        // Of two equal pairs the one with the higher priority stays, whichever was added first:
        // priorities 0 and 1 keep the second value, -40, while 1 and 0 keep the first, -50.
        int first_prio, second_prio, kept;
    } cases[] = {{0, 1, -40}, {1, 0, -50}};
    for (auto &c : cases)
    {
        fnt_font f;
        fnt_init_font(pdc, &f);
        fnt_add_kernpair(&f, 10, 20, -50, c.first_prio);
        fnt_add_kernpair(&f, 30, 5, 12, 0);
        fnt_add_kernpair(&f, 0, 5, 99, 1); // GID 0: dropped
        fnt_add_kernpair(&f, 10, 20, -40, c.second_prio);
        // Adding does not look for duplicates: both pairs 10, 20 are stored next to 30, 5, and the
        // pair with GID 0 is left out. The sort then brings the three down to two.
        EXPECT_EQ(f.numkernpairs, 3);
        fnt_sort_kernpairs(&f);
        EXPECT_EQ(f.numkernpairs, 2);
        EXPECT_EQ(fnt_get_kernvalue(&f, 10, 20), c.kept);
        EXPECT_EQ(fnt_get_kernvalue(&f, 30, 5), 12);
        // The order of the glyphs matters; the reversed pair has no kerning.
        EXPECT_EQ(fnt_get_kernvalue(&f, 5, 30), 0);
        fnt_cleanup_font(&f);
    }
    fnt_add_kernpair(&font, 1, 2, 3, 0);
    // Empties the list while its array is still allocated. The sort has to free the array and
    // clear the pointer, or TearDown would find a leak or a stale pointer.
    font.numkernpairs = 0;
    fnt_sort_kernpairs(&font);
    EXPECT_EQ(font.kernpairs, nullptr);
    EXPECT_EQ(fnt_get_kernvalue(&font, 1, 2), 0.0);
}

// The in-line lookup of the measuring and writing loops, by rows of amounts where the font's
// glyphs are few and through the hash table where they are not, answers every pair as the
// search of the sorted pairs does: pairs beyond the glyphs the rows cover, a later duplicate,
// glyphs added after the index was made.
TEST_F(FontTest, InLineKerningLookupAnswersAsTheSearch)
{
    struct
    {
        const char *what;
        int glyphs, lefts;
        bool rows;
    } cases[] = {{"few glyphs: rows", 40, 30, true}, {"many glyphs: the hash table", 3000, 300, false}};
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        fnt_font f;
        fnt_init_font(pdc, &f);
        f.numglyphs = c.glyphs;
        unsigned x = 12345;
        // A linear congruential generator with a fixed start gives the same pairs in each run. The
        // shift drops the lowest bits, which repeat with short periods.
        auto next = [&x]() { return x = x * 1103515245u + 12345u, (x >> 8) & 0xFFFF; };
        for (int i = 0; i < 4 * c.lefts; ++i)
        {
            // Right glyphs reach 8 past the glyph count, for example 48 in the font with 40
            // glyphs, so some pairs can lie outside the rows. Pairs may also repeat.
            int left = 1 + (int)(next() % (unsigned)c.lefts), right = 1 + (int)(next() % (c.glyphs + 8u));
            fnt_add_kernpair(&f, left, right, -(int)(next() % 200) + 50, 1);
        }
        fnt_add_kernpair(&f, c.glyphs + 3, 2, -33, 0); // beyond the glyphs
        // The lookups need the sorted list. It also removes duplicates, so the reference search
        // below has one possible hit for a pair.
        fnt_sort_kernpairs(&f);
        ASSERT_GT(f.numkernpairs, 0);
        fnt_kernrows kr;
        // The contents of kr are used further down just for the case that returns true here.
        EXPECT_EQ(fnt_get_kernrows(&f, &kr), c.rows);
        f.numglyphs += 5; // more glyphs than the rows cover
        // The reference answer: a plain scan of the pairs that uses no index. A pair that is not
        // listed gives 0.
        auto search = [&](int l, int r)
        {
            for (int i = 0; i < f.numkernpairs; ++i)
                if (f.kernpairs[i].left == l && f.kernpairs[i].right == r)
                    return (double)f.kernpairs[i].value;
            return 0.0;
        };
        // Differences are counted and checked once, because the second case compares 304 * 3010 =
        // 915,040 pairs.
        int mismatches = 0;
        for (int l = 0; l < c.lefts + 4; ++l)
            for (int r = 0; r < c.glyphs + 10; ++r)
            {
                double want = search(l, r);
                mismatches += fnt_kernvalue(&f, (pdc_ushort)l, (pdc_ushort)r) != want;
                mismatches += fnt_get_kernvalue(&f, (pdc_ushort)l, (pdc_ushort)r) != want;
                // The rows cover glyphs below kr.cols; beyond that the two functions have to give
                // the answer without them.
                if (c.rows && (unsigned)l < kr.cols && (unsigned)r < kr.cols)
                    mismatches += kr.at((unsigned)l, (unsigned)r) != want;
            }
        EXPECT_EQ(mismatches, 0);
        // The left glyph is 43 or 3003, beyond the loop's last left glyph of 33 or 303, so this
        // pair needs a check of its own.
        EXPECT_EQ(fnt_kernvalue(&f, (pdc_ushort)(c.glyphs + 3), 2), -33);
        fnt_cleanup_font(&f);
    }
}

TEST(FontNames, TypesAndWeights)
{
    // Type names are compared with case: the lower-case spelling gives 11, the type that a fresh
    // record has.
    EXPECT_EQ(fnt_get_fonttype_code("CIDFontType0C"), 7);
    EXPECT_EQ(fnt_get_fonttype_code("cidfonttype0c"), 11);
    EXPECT_STREQ(fnt_get_pdf_fonttype(9), "OpenType");
    EXPECT_STREQ(fnt_get_pdf_fonttype(99), "");
    EXPECT_STREQ(fnt_get_fonttype_descr(4), "TrueType (CID)");
    struct
    {
        // A single digit is scaled by 100, 1500 is cut to 1000 and 450 goes down to 400. The
        // number that fnt_weightname2weight returns for an unknown name ends up as 400.
        int in, out;
    } weights[] = {{7, 700}, {1500, 1000}, {450, 400}, {-1234567890, 400}};
    for (auto &w : weights)
        EXPECT_EQ(fnt_check_weight(w.in), w.out) << w.in;
    EXPECT_EQ(fnt_weightname2weight("DEMI "), 600);
    // The match is exact: "DEMI " is found with its capitals and its trailing space, "Demi" is
    // not.
    EXPECT_EQ(fnt_weightname2weight("Demi"), -1234567890);
    EXPECT_STREQ(fnt_weight2weightname(400), "Normal");
    // Names exist for certain weights, so a caller has to expect null for a value in between.
    EXPECT_EQ(fnt_weight2weightname(450), nullptr);
    EXPECT_EQ(fnt_stemv2weight(50), 0);
    EXPECT_EQ(fnt_stemv2weight(300), 900);
    EXPECT_EQ(fnt_stemv2weight(88), 400);
    // The reverse of the conversion above: a stem width of 88 and a weight of 400 turn into each
    // other.
    EXPECT_EQ(fnt_weight2stemv(400), 88);
    // Bit 0 of the TrueType macStyle field marks a bold face.
    EXPECT_EQ(fnt_macstyle2weight(1), 700);
}

TEST_F(FontTest, MissingMetricsAreEstimated)
{
    // A zero ascender counts as not given, like the -32767 in the untouched metrics, and becomes
    // 720.
    font.m.ascender = 0;
    int estimated = 0;
    fnt_fill_font_metric(&font, &estimated);
    EXPECT_EQ(font.m.ascender, 720);
    EXPECT_EQ(font.m.descender, -180);
    EXPECT_EQ(font.m.capHeight, 670);
    EXPECT_EQ(font.m.xHeight, 475);
    EXPECT_EQ(font.linegap, 166);
    EXPECT_EQ(font.m.llx, -50.0);
    // The lower and upper edges of the box equal the estimated descender and ascender.
    EXPECT_EQ(font.m.lly, -180.0);
    EXPECT_EQ(font.m.urx, 1000.0);
    EXPECT_EQ(font.m.ury, 720.0);
    EXPECT_EQ(estimated, 31);
}

TEST_F(FontTest, FontNamesAreCopiedFromTheMetric)
{
    // Static storage, which the record must not free. fnt_set_fontnames replaces m.name with a
    // copy, so the cleanup does not reach this array.
    static char builtin[] = "Helvetica-Bold";
    font.m.name = builtin;
    fnt_set_fontnames(pdc, &font);
    EXPECT_NE(font.m.name, builtin);
    EXPECT_STREQ(font.name, "Helvetica-Bold");
    // The family name leaves out the style after the hyphen.
    EXPECT_STREQ(font.familyname, "Helvetica");
}

TEST_F(FontTest, AliasChainsEndEvenWhenCyclic)
{
    pdc_add_resource(pdc, pdc_FontnameAlias, "Chain1", "Chain2");
    pdc_add_resource(pdc, pdc_FontnameAlias, "Chain2", "Helvetica");
    pdc_add_resource(pdc, pdc_FontnameAlias, "LoopA", "LoopB");
    pdc_add_resource(pdc, pdc_FontnameAlias, "LoopB", "LoopC");
    pdc_add_resource(pdc, pdc_FontnameAlias, "LoopC", "LoopA");
    // Starts as true, so the check after the first call proves that the function clears the flag.
    pdc_bool cyclic = pdc_true;
    EXPECT_STREQ(fnt_resolve_font_alias(pdc, "Chain1", &cyclic), "Helvetica");
    EXPECT_FALSE(cyclic);
    EXPECT_STREQ(fnt_resolve_font_alias(pdc, "Plain", &cyclic), "Plain");
    // The aliases lead from LoopB to LoopC to LoopA and back to LoopB. For a cycle the caller gets
    // the name it asked for, with the flag set.
    EXPECT_STREQ(fnt_resolve_font_alias(pdc, "LoopB", &cyclic), "LoopB");
    EXPECT_TRUE(cyclic);
}

TEST_F(FontTest, ErrorTableIsRegistered)
{
    // The message text comes from the table registered in SetUp, with "128" filled in as its
    // parameter.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 7007, "128", nullptr, nullptr, nullptr)), 7007);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Font name too long (max. 128 characters)");
}

} // namespace

namespace
{

// The trace dumps walk every table of a record; they must write what they state.
TEST_F(FontTest, DumpsWriteTheTables)
{
    std::string path = vtest::TempPath("font-dumps.log");
    // A log left by an earlier run could otherwise supply the expected lines.
    unlink(path.c_str());
    // The braces keep the path a single option value even if it contains spaces.
    std::string list = "header=false filename={" + path + "} classes={font 6 text 3}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0) << pdc_get_errmsg(pdc);
    pdc_tmlist_cleanup(pdc);
    // Allocated from the core because the record owns its name and the cleanup frees it.
    font.name = pdc_strdup(pdc, "Dumped");
    WithGlyphs(10);
    fnt_alloc_arrays(&font, FNT_GID2WIDTH | FNT_GLYPHNAMES | FNT_GUNIS);
    fnt_add_unicode_interval(&font, 0x41, 5, pdc_false);
    fnt_add_unicode_group(&font, 0x4E00, 0x4E02, 7);
    fnt_check_unicode_intervals(&font);
    fnt_set_code_unicode(&font, 5, 0x41);
    fnt_set_code_unicode(&font, 6, 0xE000);
    font.glyphnames[5] = const_cast<char *>("A");
    const pdc_ushort fi[] = {'f', 'i'};
    fnt_add_glyph_unicodes(&font, 8, fi, 2);
    fnt_dump_font_mappings(&font);
    font.weight = 700;
    fnt_dump_font(&font);
    // Comes after both dumps, so the kernval line expected below is written by this call itself.
    fnt_add_kernpair(&font, 1, 2, -30, 0);
    // Logging ends here so that the file is complete when it is read back.
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string log = ss.str();
    // An interval is printed with its first and last glyph: three code points from GID 7 give
    // 7...9. The glyph in slot 6 has no name and is marked as PUA for its U+E000.
    for (const char *line : {"\t\tU+0041 -> GID    5\n", "\t\t[ 0]: U+4E00-U+4E02: GID    7...9\n",
                             "\t\tDumped: Glyph mapping for 10 glyphs:\n",
                             "\t\tGID    5: U+0041  code=   0  width=   0  \"A\"\n",
                             "\t\tGID    6: U+E000  code=   0  width=   0   (PUA Unicode)\n",
                             "\t\tweight: 700 (Bold)\n", "\t\tGID   8 -> U+0066 0069 \n",
                             "\t\t\t[0]: left   1  right   2  kernval -30\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    unlink(path.c_str());
}

} // namespace

namespace
{

// Every allocation of a set of arrays fails in turn: what was allocated before belongs to
// the record already, so its cleanup leaves nothing behind.
TEST(FontArrays, AllocationFailuresLeaveNothingBehind)
{
    vtest::SweepAllocationFailures(
        [](pdc_core *pdc)
        {
            fnt_font font;
            fnt_init_font(pdc, &font);
            font.numglyphs = 300;
            // Catches the error instead of letting it leave the lambda, so the cleanup below runs
            // on a record that may be only partly filled.
            int errnum = VTEST_ERRNUM(pdc, fnt_alloc_arrays(&font, FNT_GID2UNICODE | FNT_UNICODE2GID |
                                                                       FNT_INTERVALS | FNT_GID2CODE |
                                                                       FNT_CODE2GID | FNT_GUNIS));
            fnt_cleanup_font(&font);
            // Passes the error on once the memory is released; dropping it would hide the failed
            // allocation from the sweep.
            if (errnum != 0)
                pdc_rethrow(pdc);
        });
}

} // namespace
