// Built-in metrics of the standard and CJK fonts: names, records filled from them, the
// tables' telling rows, and the widths of the CJK fonts against the CMap files they came from.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/core_test_util.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_corefont.h"
#include "options/pdc_glyphname.h"
#include "support/fault_sweep.h"

namespace
{

// Holds one font record for a test on the core of the base class. SetUp runs the base first
// because fnt_init_font needs pdc, and TearDown goes the other way round, so that the record is
// cleaned up while the core still exists. A test that wants a second record must initialise it and
// clean it up itself.
struct MetricsTest : vtest::CoreTest
{
    fnt_font font;
    void SetUp() override
    {
        vtest::CoreTest::SetUp();
        fnt_init_font(pdc, &font);
    }
    void TearDown() override
    {
        fnt_cleanup_font(&font);
        vtest::CoreTest::TearDown();
    }
};

TEST(CoreFontNames, StandardAlternativeAndAbbreviatedNames)
{
    // base14 is the answer for the exact standard spelling, stdname the standard name behind any
    // accepted spelling. The two lookups treat case differently: "helvetica-bold" is no base-14
    // name but still maps to Helvetica-Bold, while the alias "arial,bold" in lower case maps to
    // nothing.
    struct
    {
        const char *name;
        int base14;
        const char *stdname;
    } cases[] = {
        {"Helvetica-Bold", 1, "Helvetica-Bold"}, {"helvetica-bold", 0, "Helvetica-Bold"},
        {"Arial,Bold", 0, "Helvetica-Bold"},     {"arial,bold", 0, nullptr},
        {"ZapfDingbats", 1, "ZapfDingbats"},     {"Frutiger", 0, nullptr},
    };
    for (auto &c : cases)
    {
        EXPECT_EQ(fnt_is_base14_fontname(c.name), c.base14) << c.name;
        const char *std = fnt_get_base14_stdname(c.name);
        if (c.stdname == nullptr)
        {
            EXPECT_EQ(std, nullptr) << c.name;
        }
        else
        {
            EXPECT_STREQ(std, c.stdname) << c.name;
        }
    }
    EXPECT_TRUE(fnt_is_alt_base14_fontname("TimesNewRoman,BoldItalic"));
    EXPECT_STREQ(fnt_get_base14_fontname("ZapfDingbats"), "ZaDb");
    // The short names are reached from the standard name alone: the alias gets null here, although
    // the other lookups accept aliases such as "Arial,Bold".
    EXPECT_EQ(fnt_get_base14_fontname("Arial"), nullptr);
}

TEST_F(MetricsTest, HelveticaTellingRows)
{
    ASSERT_EQ(fnt_get_core_metrics(&font, "Helvetica", 1), 1);
    EXPECT_EQ(font.numglyphs, 327);
    EXPECT_EQ(font.gid2width[1], 278);
    // In this table the space and the letters sit 31 below their character codes: 0x20 is 32 and
    // has GID 1, 0x41 is 65 and has GID 34. The kerning check below counts on from there, so V is
    // 34 + 21 = GID 55.
    EXPECT_EQ(font.gid2unicode[1], 0x20);
    EXPECT_EQ(font.gid2width[33], 1015);
    EXPECT_EQ(font.gid2width[34], 667);
    EXPECT_EQ(font.gid2unicode[34], 0x41);
    EXPECT_EQ(font.gid2unicode[326], 0xFB02);
    EXPECT_EQ(font.gid2unicode[0], 0);
    EXPECT_EQ(font.m.llx, -665.0);
    EXPECT_EQ(font.m.StdVW, 88);
    EXPECT_EQ(font.m.flags, 32);
    EXPECT_STREQ(font.name, "Helvetica");
    EXPECT_STREQ(font.familyname, "Helvetica");
    EXPECT_EQ(font.weight, 400);
    EXPECT_EQ(font.isstdfont, 1);
    EXPECT_EQ(font.issymbfont, 0);
    EXPECT_EQ(font.flags & (FNT_GID2WIDTH | FNT_GID2UNICODE | FNT_KERNPAIRS), 0) << "tables stay shared";
    ASSERT_GT(font.numkernpairs, 0);
    // Sorted by left, then right GID, so that lookups find every pair.
    for (int i = 1; i < font.numkernpairs; ++i)
    {
        const fnt_kernpair &a = font.kernpairs[i - 1], &b = font.kernpairs[i];
        // Packs a pair into one integer, the left GID in the upper 16 bits, so that one comparison
        // orders by left and then by right. The pair 34, 55 becomes 34 * 65536 + 55 = 2228279. The
        // strict comparison also rules out the same pair appearing twice.
        EXPECT_LT((a.left << 16) | a.right, (b.left << 16) | b.right);
    }
    // "A" "V" is kerned in every Helvetica.
    EXPECT_LT(fnt_get_kernvalue(&font, 34, 34 + 'V' - 'A'), 0.0);
}

TEST_F(MetricsTest, TimesRomanKernsSpaceA)
{
    ASSERT_EQ(fnt_get_core_metrics(&font, "Times-Roman", 1), 1);
    EXPECT_EQ(font.gid2width[1], 250);
    EXPECT_EQ(font.gid2width[34], 722);
    EXPECT_EQ(fnt_get_kernvalue(&font, 1, 34), -55.0);
    fnt_font plain;
    fnt_init_font(pdc, &plain);
    // With 0 as the last argument the call still succeeds and fills the metrics, as the italic
    // angle shows, but the pair array stays null and its count 0.
    ASSERT_EQ(fnt_get_core_metrics(&plain, "Times-Italic", 0), 1);
    EXPECT_EQ(plain.kernpairs, nullptr);
    EXPECT_EQ(plain.numkernpairs, 0);
    EXPECT_DOUBLE_EQ(plain.m.italicAngle, -16.333);
    fnt_cleanup_font(&plain);
}

TEST_F(MetricsTest, CourierObliqueSharesCourierTables)
{
    fnt_font courier;
    fnt_init_font(pdc, &courier);
    ASSERT_EQ(fnt_get_core_metrics(&courier, "Courier", 1), 1);
    ASSERT_EQ(fnt_get_core_metrics(&font, "Courier-Oblique", 1), 1);
    EXPECT_EQ(font.numglyphs, 381);
    // Compares addresses, not contents: both records must point at the same built-in table.
    // Loading a private copy for each font would fail here even if the widths were equal.
    EXPECT_EQ(font.gid2width, courier.gid2width);
    EXPECT_EQ(font.gid2unicode, courier.gid2unicode);
    EXPECT_EQ(font.numkernpairs, 0);
    EXPECT_EQ(font.m.italicAngle, -11.0);
    EXPECT_EQ(font.m.flags, 99);
    for (int g = 1; g < font.numglyphs; ++g)
        ASSERT_EQ(font.gid2width[g], 600) << g;
    EXPECT_EQ(font.gid2unicode[8], 0x2019);
    EXPECT_EQ(font.gid2unicode[65], 0x2018);
    // Each Courier glyph has the Unicode value of its landed glyph name, or a PUA value.
    for (int g = 1; g < font.numglyphs; ++g)
    {
        int u = pdc_glyphname2unicode(pdc, pdc_Courier_glyphnames[g]);
        if (u > 0)
            EXPECT_EQ(font.gid2unicode[g], u) << pdc_Courier_glyphnames[g];
        else
            EXPECT_TRUE(fnt_is_pua(font.gid2unicode[g])) << pdc_Courier_glyphnames[g];
    }
    fnt_cleanup_font(&courier);
}

TEST_F(MetricsTest, SymbolAndDingbatsCarryTheirCodes)
{
    ASSERT_EQ(fnt_get_core_metrics(&font, "Symbol", 1), 1);
    EXPECT_EQ(font.numglyphs, 191);
    EXPECT_EQ(font.issymbfont, 1);
    EXPECT_EQ(font.gid2code[0], 0);
    EXPECT_EQ(font.gid2code[1], 32);
    EXPECT_EQ(font.gid2code[2], 33);
    // Code 0 stands for "no code", both for glyph 0 and for the last glyph. With 191 glyphs the
    // last GID is 190, the one that has the value 0xF8FF below.
    EXPECT_EQ(font.gid2code[190], 0) << "the last glyph has no code";
    EXPECT_EQ(font.gid2unicode[font.numglyphs - 1], 0xF8FF);
    fnt_font zadb;
    fnt_init_font(pdc, &zadb);
    ASSERT_EQ(fnt_get_core_metrics(&zadb, "ZapfDingbats", 1), 1);
    EXPECT_EQ(zadb.numglyphs, 203);
    EXPECT_EQ(zadb.gid2code[1], 32);
    EXPECT_EQ(zadb.gid2unicode[2], 0x2701);
    fnt_cleanup_font(&zadb);
}

TEST_F(MetricsTest, UnknownNamesLeaveTheRecord)
{
    // This lookup is case sensitive. On a miss it returns 0 and leaves the record as fnt_init_font
    // made it. fnt_get_core_metric_values, in contrast, sets the metric and no glyphs, so
    // numglyphs is still 0 afterwards and the glyph arrays must not be indexed.
    EXPECT_EQ(fnt_get_core_metrics(&font, "helvetica", 1), 0);
    EXPECT_EQ(font.numglyphs, 0);
    EXPECT_EQ(font.m.name, nullptr);
    EXPECT_EQ(fnt_get_core_metric_values(&font, "Times-Bold"), 1);
    EXPECT_STREQ(font.m.name, "Times-Bold");
    EXPECT_EQ(font.numglyphs, 0);
}

TEST_F(MetricsTest, SharedTablesAreCopiedBeforeChanges)
{
    ASSERT_EQ(fnt_get_core_metrics(&font, "Helvetica", 1), 1);
    // The built-in address is kept to prove that fnt_make_arrays_owned moved the record to an
    // array of its own. The write of 0x42 must land in that copy; in the shared table it would
    // change glyph 1 for each Helvetica loaded later, which the second record checks.
    const int *shared = font.gid2unicode;
    int pairs = font.numkernpairs;
    fnt_add_kernpair(&font, 5, 6, -10, 1); // grows a copy, not the built-in table
    EXPECT_EQ(font.numkernpairs, pairs + 1);
    fnt_make_arrays_owned(&font, FNT_GID2UNICODE);
    EXPECT_NE(font.gid2unicode, shared);
    font.gid2unicode[1] = 0x42;
    fnt_font again;
    fnt_init_font(pdc, &again);
    fnt_get_core_metrics(&again, "Helvetica", 1);
    EXPECT_EQ(again.gid2unicode[1], 0x20);
    EXPECT_EQ(again.numkernpairs, pairs);
    fnt_cleanup_font(&again);
}

// The index answers every glyph pair as the sorted pairs say, absent ones with 0, and after
// the pairs change as well.
TEST_F(MetricsTest, KerningLookupsAnswerEveryGlyphPair)
{
    for (const char *name : {"Helvetica", "Times-Roman", "Helvetica-BoldOblique"})
    {
        fnt_font f;
        fnt_init_font(pdc, &f);
        ASSERT_EQ(fnt_get_core_metrics(&f, name, 1), 1) << name;
        // Round 0 checks the built-in pairs, round 1 the pairs changed at the end of round 0. The
        // additions at the end of round 1 are checked by the two direct lookups after the loop.
        for (int round = 0; round < 2; ++round)
        {
            std::map<std::pair<int, int>, double> pairs;
            for (int i = 0; i < f.numkernpairs; ++i)
                pairs[{f.kernpairs[i].left, f.kernpairs[i].right}] = f.kernpairs[i].value;
            int wrong = 0;
            // Both loops run up to numglyphs itself, one past the last GID, so an id outside the
            // font is asked for too. For Helvetica that makes 328 * 328 = 107584 lookups in a
            // round.
            for (int l = 0; l <= f.numglyphs; ++l)
                for (int r = 0; r <= f.numglyphs; ++r)
                {
                    auto it = pairs.find({l, r});
                    double want = it != pairs.end() ? it->second : 0.0;
                    // The right side of the && runs on a mismatch alone, so wrong counts the
                    // mismatches, and the first four are reported one by one. A broken index then
                    // gives a short message instead of thousands.
                    if (fnt_get_kernvalue(&f, (pdc_ushort)l, (pdc_ushort)r) != want && ++wrong < 5)
                        ADD_FAILURE() << name << " round " << round << ": " << l << " " << r;
                }
            EXPECT_EQ(wrong, 0) << name;
            // a pair of the font's own, sorted in: the index is made again
            fnt_add_kernpair(&f, 5, 6, -10, 1);
            fnt_add_kernpair(&f, 34, 34 + 'V' - 'A', -99, 1);
            fnt_sort_kernpairs(&f);
        }
        EXPECT_EQ(fnt_get_kernvalue(&f, 5, 6), -10.0) << name;
        EXPECT_EQ(fnt_get_kernvalue(&f, 34, 34 + 'V' - 'A'), -99.0) << name;
        fnt_cleanup_font(&f);
    }
}

TEST_F(MetricsTest, CjkFontsAndTheirWidths)
{
    // The answer has three values, and both -1 and 1 mean a known CJK font. A caller that tests
    // for a result above 0 would miss HeiseiMin-W3.
    EXPECT_EQ(fnt_get_cid_metrics("HeiseiMin-W3"), -1);
    EXPECT_EQ(fnt_get_cid_metrics("KozGoPro-Medium"), 1);
    EXPECT_EQ(fnt_get_cid_metrics("Helvetica"), 0);
    ASSERT_EQ(fnt_init_cid_font(&font, "HeiseiMin-W3"), 1);
    EXPECT_EQ(font.m.charcoll, 1);
    EXPECT_EQ(font.numcids, 23058);
    EXPECT_EQ(font.numglyphs, 23058);
    EXPECT_EQ(font.m.type, 6);
    EXPECT_EQ(font.gid2width[0], 1000);
    EXPECT_EQ(font.gid2width[1], 250) << "space of the serif Latin";
    EXPECT_EQ(font.gid2width[231], 500) << "half width";
    EXPECT_EQ(font.gid2width[8719], 500);
    EXPECT_EQ(font.gid2width[1000], 1000) << "a CID the widths do not name";
    EXPECT_EQ(font.gid2width[23057], 1000);

    fnt_font gothic;
    fnt_init_font(pdc, &gothic);
    ASSERT_EQ(fnt_init_cid_font(&gothic, "HeiseiKakuGo-W5"), 1);
    const char *const *w = fnt_get_cid_widths(&gothic);
    ASSERT_NE(w, nullptr);
    // rfind with position 0 can match at the start alone, so this is a "begins with" test. The row
    // has the form of a /W array: a first CID, then one width for each CID from there, so CID 1 is
    // 278 wide, CID 2 is 278 and CID 3 is 355.
    EXPECT_EQ(std::string(w[0]).rfind("1[278 278 355 556 556 889 667 191 333 333 389 584 278 333 278\n", 0), 0u);
    // the ranges that end the row, read back as widths
    for (auto [cid, width] : {std::pair{230, 1000}, {231, 500}, {632, 500}, {633, 1000},
                              {8718, 500}, {8719, 500}, {9085, 1000}})
        EXPECT_EQ(gothic.gid2width[cid], width) << cid;
    fnt_cleanup_font(&gothic);

    struct
    {
        const char *name;
        int collection, count;
    } fonts[] = {{"AdobeMingStd-Light-Acro", 3, 19088}, {"STSong-Light", 2, 30284}, {"HYGoThic-Medium", 4, 18352}};
    for (auto &f : fonts)
    {
        fnt_font cjk;
        fnt_init_font(pdc, &cjk);
        ASSERT_EQ(fnt_init_cid_font(&cjk, f.name), 1) << f.name;
        EXPECT_EQ(cjk.m.charcoll, f.collection) << f.name;
        EXPECT_EQ(cjk.numcids, f.count) << f.name;
        const char *first = fnt_get_cid_widths(&cjk)[0];
        // The rows of the two groups begin differently: an -Acro font starts at CID 0 with the
        // width 1000, the others start at CID 1.
        bool acro = std::string(f.name).find("-Acro") != std::string::npos;
        EXPECT_EQ(std::string(first).rfind(acro ? "0[1000 " : "1[", 0), 0u) << f.name;
        fnt_cleanup_font(&cjk);
    }
    fnt_font other;
    fnt_init_font(pdc, &other);
    other.name = pdc_strdup(pdc, "Helvetica");
    // A record whose name is no CJK font gets null, so the result has to be checked before its
    // first row is read.
    EXPECT_EQ(fnt_get_cid_widths(&other), nullptr);
    fnt_cleanup_font(&other);
}

TEST(CoreFontTables, EveryFontHasItsMetricAndGlyphs)
{
    // The metrics, the glyph tables and the name list are parallel arrays, and the key code of a
    // name is the index into the others. A font must therefore be added at the same position in
    // each of them, and the same holds for the two CID tables below.
    for (int i = 0; i < FNT_NUM_CORE_FONTS; ++i)
    {
        EXPECT_STREQ(fnt_corefont_metrics[i]->name, pdc_get_keyword(i, fnt_base14_names));
        EXPECT_GT(fnt_corefont_glyphtab[i].numglyphs, 190);
    }
    for (int i = 0; i < FNT_NUM_CID_FONTS; ++i)
        EXPECT_STREQ(fnt_cid_width_arrays[i].name, fnt_cid_metrics[i].name);
}

} // namespace

namespace
{

// Setting up a standard font and a standard CJK font, failing each allocation in turn.
TEST(MetricsSweep, StandardAndCjkFontsUnderAllocationFailures)
{
    // The lambdas capture nothing, so the records need static storage to be shared between the
    // three steps. They are initialised in the second function and cleaned up in the third,
    // because an error can leave the first one halfway.
    static fnt_font core, cjk;
    vtest::SweepAllocationFailures(
        [](pdc_core *)
        {
            EXPECT_EQ(fnt_get_core_metrics(&core, "Times-Bold", 1), 1);
            // Making the arrays owned copies the shared tables, which gives the sweep further
            // allocations to fail.
            fnt_make_arrays_owned(&core, FNT_GID2UNICODE | FNT_KERNPAIRS);
            EXPECT_EQ(fnt_init_cid_font(&cjk, "KozMinPro-Regular-Acro"), 1);
        },
        [](pdc_core *pdc)
        {
            fnt_init_font(pdc, &core);
            fnt_init_font(pdc, &cjk);
        },
        [](pdc_core *, int)
        {
            fnt_cleanup_font(&core);
            fnt_cleanup_font(&cjk);
        });
}

} // namespace
