// Glyph substitution through 'GSUB' over small fixture fonts (tools/make_gsub_fixtures.py):
// every lookup kind the engine reads, contexts with nesting, the caps on nesting and growth,
// items in the glyph list, refused and unsupported subtables, and recorded texts.
#include "fontfile/gsub_test_util.h"
#include "support/fault_sweep.h"

#include <ctype.h>

#include <algorithm>

namespace
{

// Glyph ids of the fixture fonts.
enum
{
    notdef, a, b, c, f, i, l, x, y, z, q, a_sc, b_sc, a_alt1, a_alt2, f_f, f_i, f_f_i, l_l,
    c_next, d, numglyphs
};
// A two-unit item of the glyph list (a marker at or above the glyph count and its value).
const int kMarker = 0xFFF0, kValue = 7;

using vtest::GsubTest;

TEST_F(GsubTest, EachLookupKindSubstitutes)
{
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-lookups.ttf")), 0) << ErrMsg();
    ASSERT_NE(gs, nullptr);
    ASSERT_TRUE(gs->usable);
    ASSERT_EQ(font.numglyphs, numglyphs);
    struct
    {
        const char *feature;
        std::vector<int> in, out;
        const char *why;
    } cases[] = {
        {"smcp", {a, b, c, d}, {a_sc, b_sc, c, a_sc}, "single format 2"},
        {"sups", {c, a}, {c_next, a}, "single format 1 (delta)"},
        {"salt", {a}, {a_alt1}, "alternate: the first alternate"},
        {"liga", {f, f, i}, {f_f_i}, "ligature of three"},
        {"liga", {f, f, f, i}, {f_f, f_i}, "ligatures one after the other"},
        {"liga", {f, l}, {f, l}, "no ligature of the set matches"},
        {"liga", {i, f}, {i, f}, "the components may not run past the list"},
        {"dlig", {f, f, i}, {f_f, i}, "the first matching ligature wins, not the longest"},
        {"ccmp", {x, a}, {y, z, a}, "multiple: one glyph becomes two"},
        {"ccmp", {a, q, b}, {a, b}, "multiple with an empty sequence removes the glyph"},
        {"calt", {c, b, a, z}, {c, b, a_sc, z}, "chain: backtrack b then c, lookahead z"},
        {"calt", {b, c, a, z}, {b, c, a, z}, "chain: backtrack in the wrong order"},
        {"calt", {c, b, a, y}, {c, b, a, y}, "chain: lookahead missing"},
        {"calt", {b, a, z}, {b, a, z}, "chain: too little backtrack"},
        {"clig", {x, y, x}, {x, z, x}, "context: the nested lookup at sequence index 1"},
        {"ss01", {l, l, l}, {l_l, l}, "extension lookup wrapping a ligature subtable"},
        {"ss06", {a, b}, {a_alt2, b}, "a ligature of one component replaces the glyph"},
        {"ss06", {b, b}, {b_sc}, "and the set's other ligatures still apply"},
        {"ss06", {q, q}, {q, q}, "a ligature of glyph 0 is never written"},
        {"ss04", {a, b}, {a, b_sc},
         "the first record substitutes nothing: its output is dropped, the next one applies"},
    };
    for (auto &cs : cases)
        EXPECT_EQ(Shape({cs.feature}, cs.in), cs.out) << cs.feature << ": " << cs.why;
    // features apply in lookup order: smcp (lookup 0) before salt (2) takes every a
    EXPECT_EQ(Shape({"salt", "smcp"}, {a}), (std::vector<int>{a_sc}));
    int substituted = -1;
    EXPECT_EQ(Shape({"smcp"}, {c}, "_none", "_none", &substituted), (std::vector<int>{c}));
    EXPECT_EQ(substituted, 0);
}

// Items of the list pass every lookup unchanged; contexts look across them, ligatures do not.
TEST_F(GsubTest, ItemsInTheGlyphList)
{
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-lookups.ttf")), 0) << ErrMsg();
    EXPECT_EQ(Shape({"calt"}, {c, b, a, kMarker, kValue, z}),
              (std::vector<int>{c, b, a_sc, kMarker, kValue, z}));
    EXPECT_EQ(Shape({"calt"}, {c, kMarker, kValue, b, a, z}),
              (std::vector<int>{c, kMarker, kValue, b, a_sc, z}));
    EXPECT_EQ(Shape({"liga"}, {f, kMarker, kValue, i}), (std::vector<int>{f, kMarker, kValue, i}));
    // the value of an item is copied even when it looks like a glyph a lookup would replace
    EXPECT_EQ(Shape({"smcp"}, {kMarker, a, b}), (std::vector<int>{kMarker, a, b_sc}));
}

// A context that applies itself ends at the nesting limit; lookups that multiply glyphs stop
// at the cap relative to the input.
TEST_F(GsubTest, RecursionAndGrowthAreBounded)
{
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-lookups.ttf")), 0) << ErrMsg();
    int substituted = -1;
    EXPECT_EQ(Shape({"ss02"}, {x, a}, "_none", "_none", &substituted), (std::vector<int>{x, a}));
    EXPECT_EQ(substituted, 0);

    // x becomes x x x x in each of three lookups: 64 glyphs per x, capped at 8 per unit + 64
    std::vector<int> in(10, x);
    std::vector<int> out = Shape({"ss03"}, in);
    EXPECT_LE(out.size(), in.size() * 8 + 64);
    EXPECT_GT(out.size(), in.size() * 4) << "growth below the cap is kept";
    for (int g : out)
        EXPECT_EQ(g, x);
    std::vector<int> one = Shape({"ss03"}, {x});
    EXPECT_EQ(one.size(), 64u) << "one x grows to 64, the cap is 72";
}

// A substitute outside the font refuses its subtable (warning 7084): single format 1 with
// delta -1 for glyph 0 would give glyph 65535.
TEST_F(GsubTest, SubstitutePastTheGlyphsIsRefused)
{
    StartWarningLog();
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-lookups.ttf")), 0) << ErrMsg();
    EXPECT_NE(WarningLog().find("Member SubstituteGlyphID has invalid value 65535"),
              std::string::npos)
        << WarningLog();
    EXPECT_FALSE(pdc_getbit(gs->ttf->relevantlookups, 15));
    EXPECT_TRUE(pdc_getbit(gs->ttf->relevantlookups, 14));
    EXPECT_EQ(Shape({"ss05"}, {notdef, a}), (std::vector<int>{notdef, a}));
}

// Types and formats the engine does not read give 7088 once per pair; the lookups that are
// read still apply.
TEST_F(GsubTest, UnsupportedSubtablesWarnOncePerPair)
{
    StartWarningLog();
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-unsupported-types.ttf")), 0) << ErrMsg();
    std::string log = WarningLog();
    EXPECT_EQ(Count(log, "LookupType 8, SubstFormat 1 for OpenType features not supported"), 1)
        << log;
    EXPECT_EQ(Count(log, "LookupType 5, SubstFormat 1 for OpenType features not supported"), 1)
        << log;
    // the warning says what it means for the output
    EXPECT_EQ(Count(log, "LookupType 5, SubstFormat 1 for OpenType features not supported (the "
                         "font loads; text whose features use these subtables keeps the glyphs "
                         "they would substitute)"),
              1)
        << log;
    EXPECT_EQ(gs->ttf->n_lookups, 4);
    EXPECT_EQ(gs->ttf->lookups[0].subtables[0].kind, TT_SUB_NONE);
    EXPECT_EQ(Shape({"liga"}, {b, a}), (std::vector<int>{c, a}));
}

// A ligature glyph in the Private Use Area keeps the text of its components for the ToUnicode
// mapping; the text is cut at eight units (the most a glyph's mapping holds).
TEST_F(GsubTest, LigatureInPuaKeepsItsText)
{
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-ligature-in-pua.ttf")), 0) << ErrMsg();
    EXPECT_EQ(Shape({"liga"}, {f, f, i}), (std::vector<int>{f_f_i}));
    pdc_ushort text[8];
    int n = fnt_get_glyph_unicodes(&font, f_f_i, text);
    EXPECT_EQ(std::u16string((const char16_t *)text, (size_t)n), u"ffi");
    n = fnt_get_glyph_utf16(&font, f_f_i, text);
    EXPECT_EQ(n, 3);


    // three components that each carry a recorded text of four units: twelve units are cut
    // to eight, so that the glyph's ToUnicode entry can hold them
    pdc_ushort four[] = {'A', 'B', 'C', 'D'};
    ASSERT_EQ(VTEST_ERRNUM(pdc, fnt_add_glyph_unicodes(&font, f_f, four, 4)), 0);
    EXPECT_EQ(Shape({"liga"}, {f_f, f_f, f_f}), (std::vector<int>{l_l}));
    ASSERT_EQ(VTEST_ERRNUM(pdc, n = fnt_get_glyph_unicodes(&font, l_l, text)), 0) << ErrMsg();
    EXPECT_EQ(std::u16string((const char16_t *)text, (size_t)n), u"ABCDABCD");
}

// Selection by script and language system and the feature test.
TEST_F(GsubTest, FeatureAndLookupSelection)
{
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-scripts.ttf")), 0) << ErrMsg();
    struct
    {
        std::vector<const char *> features;
        const char *script, *language;
        int max;
        std::vector<int> lookups;
        const char *why;
    } cases[] = {
        {{"liga", "smcp"}, "_none", "DEU", 2, {0, 1, 2}, "no script: every feature"},
        {{"liga", "smcp"}, "_auto", "_none", 2, {0, 1, 2}, "automatic script: every feature"},
        {{"smcp"}, "latn", "DEU", 2, {2}, "the language system of DEU"},
        {{"smcp"}, "latn", "ENG", 1, {1}, "absent language: the default system"},
        {{"smcp"}, "latn", "_none", 1, {1}, "no language: the default system"},
        {{"salt"}, "latn", "TRK", 3, {3}, "Turkish spelled TUR in the font"},
        {{"liga"}, "latn", "FRA", 0, {0}, "two records naming one lookup, an index past the list"},
        {{"smcp"}, "cyrl", "_none", 2, {1, 2}, "no default system: no restriction"},
        {{"smcp"}, "hebr", "_none", 2, {1, 2}, "absent script: no restriction"},
        {{"liga"}, "latn", "DEU", -1, {}, "the language system has no liga"},
    };
    for (auto &cs : cases)
    {
        char set[FNT_FEATURE_BYTES];
        memset(set, 0, sizeof set);
        for (const char *n : cs.features)
            pdc_setbit(set, fnt_get_feature_code(n));
        char *lookups = pdc_bitarr_new(pdc, gs->ttf->n_lookups);
        int max = -2;
        ASSERT_EQ(VTEST_ERRNUM(pdc, max = tt_select_lookups_GSUB(
                                        gs->ttf, set, fnt_get_script_code(cs.script),
                                        fnt_get_language_code(cs.language), lookups, pdc_false)),
                  0)
            << ErrMsg();
        std::vector<int> marked;
        for (int k = 0; k < gs->ttf->n_lookups; ++k)
            if (pdc_getbit(lookups, k))
                marked.push_back(k);
        EXPECT_EQ(max, cs.max) << cs.why;
        EXPECT_EQ(marked, cs.lookups) << cs.why;
        pdc_free(pdc, lookups);
    }

    struct
    {
        const char *feature, *script, *language;
        int result;
        const char *why;
    } checks[] = {
        {"smcp", "latn", "DEU", 1, "present"},
        {"smcp", "latn", "ENG", 0, "strict: an absent language does not fall back"},
        {"smcp", "hebr", "_none", 0, "strict: an absent script does not fall back"},
        {"salt", "latn", "TRK", 1, "misnamed Turkish"},
        {"ss01", "_none", "_none", 0, "the font lacks it"},
        {"_none", "_none", "_none", 0, "no feature"},
    };
    for (auto &cs : checks)
        EXPECT_EQ(fnt_check_font_feature(pdc, gs, cs.feature, cs.script, cs.language), cs.result)
            << cs.why;

    char text[64];
    EXPECT_EQ(fnt_get_font_featurelist(gs, text, sizeof text), 3);
    EXPECT_STREQ(text, "liga salt smcp ");
    EXPECT_EQ(fnt_get_font_featurelist(gs, text, 11), 2) << "cut after the last whole name";
    EXPECT_STREQ(text, "liga salt ");
}

// Unknown names warn 1414 and answer 0; without a state the answer is -1.
TEST_F(GsubTest, FeatureTestNames)
{
    StartWarningLog();
    EXPECT_EQ(fnt_check_font_feature(pdc, nullptr, "kern", "latn", "DEU"), 0);
    EXPECT_EQ(fnt_check_font_feature(pdc, nullptr, "liga", "xxxx", "QQQ"), 0);
    EXPECT_EQ(fnt_check_font_feature(pdc, nullptr, "liga", "latn", "DEU"), -1);
    std::string log = WarningLog();
    EXPECT_NE(log.find("Option 'name' has bad keyword 'kern'"), std::string::npos) << log;
    EXPECT_NE(log.find("Option 'script' has bad keyword 'xxxx'"), std::string::npos) << log;
    EXPECT_NE(log.find("Option 'language' has bad keyword 'QQQ'"), std::string::npos) << log;
}

// The request marker: an unchanged request reuses the selection, a vertical font always
// gets "vert", a horizontal one never.
TEST_F(GsubTest, SelectionIsReusedUntilTheRequestChanges)
{
    ASSERT_EQ(Open(vtest::GsubFixture("gsub-scripts.ttf")), 0) << ErrMsg();
    char set[FNT_FEATURE_BYTES];
    SetFeatures(set, {"liga"});
    EXPECT_EQ(fnt_select_gsub_features(gs, set, 0, 0), 0);
    EXPECT_FALSE(pdc_getbit(set, 0)) << "the marker is cleared";
    pdc_setbit(set, fnt_get_feature_code("smcp"));
    EXPECT_EQ(fnt_select_gsub_features(gs, set, 0, 0), 0) << "no marker: the old selection";
    pdc_setbit(set, 0);
    EXPECT_EQ(fnt_select_gsub_features(gs, set, 0, 0), 2);
    // the feature test selects for itself; the next text gets its own selection back
    EXPECT_EQ(fnt_check_font_feature(pdc, gs, "liga", "_none", "_none"), 1);
    EXPECT_EQ(fnt_select_gsub_features(gs, set, 0, 0), 2);
    EXPECT_EQ(Shape({"liga", "smcp"}, {f, i, a, b}), (std::vector<int>{f_i, a_sc, b_sc}));

    pdc_setbit(set, FNT_FEATURE_VERT);
    (void)fnt_select_gsub_features(gs, set, 0, 0);
    EXPECT_FALSE(pdc_getbit(set, FNT_FEATURE_VERT)) << "horizontal font";
    font.vertical = 1;
    memset(set, 0, sizeof set);
    EXPECT_EQ(fnt_select_gsub_features(gs, set, 0, 0), -1) << "the font has no vert lookups";
    EXPECT_TRUE(pdc_getbit(set, FNT_FEATURE_VERT));
    font.vertical = 0;
    memset(set, 0, sizeof set);
    EXPECT_EQ(fnt_select_gsub_features(gs, set, 0, 0), -1) << "nothing requested";
}

// Damaged tables raise the corrupt-font error and leave nothing behind; a table without a
// lookup list has no lookups.
TEST_F(GsubTest, DamagedTables)
{
    ASSERT_EQ(Load(vtest::GsubFixture("gsub-lookups.ttf")), 1);
    std::vector<unsigned char> t = vtest::TableBytes(vtest::GsubFixture("gsub-lookups.ttf"), "GSUB");
    struct
    {
        size_t keep;
        int err;
        const char *why;
    } cuts[] = {{6, 7073, "header cut"}, {20, 7073, "feature list cut"},
                {t.size() / 2, 7073, "lookups cut"}, {t.size() - 1, 7073, "last byte missing"}};
    for (auto &cs : cuts)
    {
        std::vector<unsigned char> part(t.begin(), t.begin() + cs.keep);
        fnt_gidsubst *s = nullptr;
        EXPECT_EQ(VTEST_ERRNUM(pdc, s = fnt_create_gidsubst(pdc, &font, part.data(), part.size())),
                  cs.err)
            << cs.why;
        EXPECT_EQ(s, nullptr);
        pdc_tmlist_cleanup(pdc);
    }
    std::vector<unsigned char> nolookups(t);
    vtest::PutBE16(nolookups, 8, 0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, gs = fnt_create_gidsubst(pdc, &font, nolookups.data(),
                                                         nolookups.size())),
              0);
    EXPECT_EQ(gs->ttf->n_lookups, 0);
    EXPECT_EQ(gs->ttf->lookups, nullptr);
    EXPECT_FALSE(gs->usable);
}

// Every allocation of reading the lookups, selecting and applying them may fail: each run
// ends in success or in the out-of-memory error, with nothing left behind.
TEST(GsubAllocation, EveryFailureIsOutOfMemory)
{
    std::string path = vtest::GsubFixture("gsub-lookups.ttf");
    std::vector<unsigned char> t = vtest::TableBytes(path, "GSUB");
    std::vector<pdc_ushort> line = {c, b, a, z, f, f, i, kMarker, kValue, x, y, x, l, l, q, a};
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            // the state is held by a temporary block before it exists, so that no failure
            // between its creation and the end of the run can lose it
            fnt_gidsubst **holder = (fnt_gidsubst **)pdc_calloc_tmp(
                pdc, sizeof(fnt_gidsubst *), "test", NULL,
                [](void *, void *mem) { fnt_delete_gidsubst(*(fnt_gidsubst **)mem); });
            fnt_font *font = (fnt_font *)pdc_malloc_tmp(pdc, sizeof(fnt_font), "test", NULL, NULL);
            fnt_init_font(pdc, font);
            font->numglyphs = numglyphs;
            fnt_gidsubst *gs = *holder = fnt_create_gidsubst(pdc, font, t.data(), t.size());
            char set[FNT_FEATURE_BYTES];
            memset(set, 0xFF, sizeof set);
            int max = fnt_select_gsub_features(gs, set, 0, 0);
            int n = 0, sub = 0;
            fnt_apply_gsub(gs, line.data(), (int)line.size(), max, &n, &sub);
            EXPECT_EQ(sub, 1);
        });
}

} // namespace

namespace
{

const vtest::SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "fonts-dejavu-core"};

// Glyph ids hb-shape gives for a UTF-8 text, in logical order; empty when it cannot run.
std::vector<int> HbShape(const char *font, const std::string &text, const char *features)
{
    std::string cmd = std::string("LC_ALL=C.UTF-8 hb-shape --no-glyph-names --no-positions ") +
                      "--no-clusters --features='" + features + "' '" + font + "' '" + text +
                      "' 2>/dev/null";
    FILE *fp = popen(cmd.c_str(), "r");
    std::vector<int> gids;
    if (fp == nullptr)
        return gids;
    char line[4096] = "";
    if (fgets(line, sizeof line, fp) == nullptr)
        line[0] = 0;
    pclose(fp);
    for (char *s = line; *s; ++s)
        if (isdigit((unsigned char)*s))
        {
            gids.push_back((int)strtol(s, &s, 10));
            --s;
        }
    return gids;
}

struct DejaVuTest : vtest::GsubTest
{
    std::vector<int> Glyphs(const std::u32string &text)
    {
        std::vector<int> g;
        for (char32_t u : text)
            g.push_back(fnt_unicode2gid(&font, (int)u));
        return g;
    }
};

// DejaVu Sans's real GSUB against HarfBuzz: Latin with ccmp and liga (what hb-shape applies
// to plain Latin text), and Arabic letters in the forms their positions take. The font's
// chained contexts of format 2 are not read (7088) and take no part in these texts.
TEST_F(DejaVuTest, AgreesWithHarfBuzz)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    if (HbShape(kDejaVu.path, "a", "").empty())
        GTEST_SKIP() << "hb-shape missing: install the Debian package libharfbuzz-bin";
    ASSERT_EQ(Open(kDejaVu.path), 0) << ErrMsg();
    ASSERT_TRUE(gs->usable);

    struct
    {
        const char *utf8;
        std::u32string text;
        const char *hbfeatures;
    } latin[] = {
        {"office fluffy", U"office fluffy", ""},
        {"affix flow", U"affix flow", ""},
        {"office", U"office", "-liga"},
    };
    for (auto &cs : latin)
    {
        std::vector<int> hb = HbShape(kDejaVu.path, cs.utf8, cs.hbfeatures);
        std::vector<int> ours = strcmp(cs.hbfeatures, "-liga") == 0
                                    ? Shape({"ccmp"}, Glyphs(cs.text), "latn")
                                    : Shape({"ccmp", "liga"}, Glyphs(cs.text), "latn");
        EXPECT_EQ(ours, hb) << cs.utf8 << " " << cs.hbfeatures;
    }
    std::vector<int> ffi = Shape({"liga"}, Glyphs(U"ffi"), "latn");
    EXPECT_EQ(ffi.size(), 1u) << "ffi is one glyph";

    // beh yeh teh: initial, medial and final forms, one letter at a time
    std::vector<int> hb = HbShape(kDejaVu.path, "\u0628\u064A\u062A", "");
    ASSERT_EQ(hb.size(), 3u);
    std::vector<int> ours;
    const char *forms[] = {"init", "medi", "fina"};
    std::u32string word = U"\u0628\u064A\u062A";
    for (int k = 0; k < 3; ++k)
    {
        std::vector<int> one = Shape({forms[k]}, Glyphs(word.substr(k, 1)), "arab");
        ASSERT_EQ(one.size(), 1u);
        ours.push_back(one[0]);
    }
    std::reverse(hb.begin(), hb.end()); // hb-shape lists right-to-left text visually
    EXPECT_EQ(ours, hb);
    EXPECT_NE(ours[0], Glyphs(U"\u0628")[0]) << "the initial form is a glyph of its own";
}

} // namespace

namespace
{

std::vector<unsigned char> Pack(const std::vector<unsigned> &words)
{
    std::vector<unsigned char> t;
    for (unsigned v : words)
    {
        t.push_back((unsigned char)(v >> 8));
        t.push_back((unsigned char)v);
    }
    return t;
}

// A table of n lookups that all name one single substitution over every glyph of a font of
// 65535 glyphs: a few bytes that would expand to n * 65535 stored pairs.
std::vector<unsigned char> SharedCoverageTable(unsigned n)
{
    std::vector<unsigned> w = {1, 0, 0, 10, 24,        // version, ScriptList, FeatureList, LookupList
                               1, 'l' << 8 | 'i', 'g' << 8 | 'a', 8, // one feature record
                               0, 1, 0,                 // the feature: lookup 0
                               n};
    for (unsigned k = 0; k < n; ++k)
        w.push_back(2 + 2 * n);           // every lookup at the same place
    for (unsigned v : {1u, 0u, 1u, 8u,    // type 1, one subtable
                       1u, 6u, 0u,        // single format 1, delta 0
                       2u, 1u, 0u, 65534u, 0u}) // coverage: one range over every glyph
        w.push_back(v);
    return Pack(w);
}

// A font of 10 glyphs whose one alternate substitution gives glyphs 1 and 2 forty thousand
// alternates each: more pairs than 16 bits can count.
std::vector<unsigned char> ManyAlternatesTable()
{
    std::vector<unsigned> w = {1, 0, 0, 10, 24, 1, 's' << 8 | 'a', 'l' << 8 | 't', 8, 0, 1, 0,
                               1, 4,                // one lookup
                               3, 0, 1, 8,          // alternate substitution, one subtable
                               1, 10, 2, 18, 18,    // both sets at the same place
                               1, 2, 1, 2,          // coverage: glyphs 1 and 2
                               40000};
    w.insert(w.end(), 40000, 3u);
    return Pack(w);
}

TEST(GsubBudget, LargeTablesAreBounded)
{
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();
    fnt_register_errtab(pdc);
    fnt_font font;
    fnt_init_font(pdc, &font);
    font.numglyphs = 65535;
    fnt_gidsubst *gs = nullptr;
    std::vector<unsigned char> few = SharedCoverageTable(2);
    ASSERT_EQ(VTEST_ERRNUM(pdc, gs = fnt_create_gidsubst(pdc, &font, few.data(), few.size())), 0)
        << pdc_get_errmsg(pdc);
    EXPECT_TRUE(gs->usable);
    EXPECT_EQ(gs->ttf->lookups[1].subtables[0].count, 65535);
    fnt_delete_gidsubst(gs);
    gs = nullptr;

    // the alternates of all sets are counted and stored in full
    font.numglyphs = 10;
    std::vector<unsigned char> alt = ManyAlternatesTable();
    ASSERT_EQ(VTEST_ERRNUM(pdc, gs = fnt_create_gidsubst(pdc, &font, alt.data(), alt.size())), 0)
        << pdc_get_errmsg(pdc);
    EXPECT_EQ(gs->ttf->lookups[0].subtables[0].count, 80000);
    pdc_ushort in[] = {1, 2, 4};
    int n = 0, sub = 0;
    char set[FNT_FEATURE_BYTES] = {1};
    pdc_setbit(set, fnt_get_feature_code("salt"));
    const pdc_ushort *out = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, out = fnt_apply_gsub(gs, in, 3,
                                                     fnt_select_gsub_features(gs, set, 0, 0), &n,
                                                     &sub)),
              0);
    EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{3, 3, 4}));
    fnt_delete_gidsubst(gs);
    gs = nullptr;

    font.numglyphs = 65535;
    std::vector<unsigned char> many = SharedCoverageTable(300);
    EXPECT_EQ(VTEST_ERRNUM(pdc, gs = fnt_create_gidsubst(pdc, &font, many.data(), many.size())),
              7071);
    EXPECT_EQ(gs, nullptr);
    pdc_tmlist_cleanup(pdc);
    fnt_cleanup_font(&font);
    pdc_delete_core(pdc);
    EXPECT_EQ(env.live, 0);
}

} // namespace
