// Glyph names: built-in lists, the glyph-name translation and private glyph names.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "options_test_util.h"
#include "options/pdc_glyphname.h"

namespace
{

using Glyph = vtest::CoreTest;

// The two vectors have the same length: marks[i] describes the UTF-16 unit uvs[i]. Units are
// widened to int, so a table row can list them as plain integers.
struct Seq
{
    std::vector<int> uvs;
    std::vector<int> marks;
};

// Hands the call exactly eight slots per array, the most a translation may fill, and keeps the
// first n of each. It suits names whose translation does not raise, as n is used unchecked as a
// length.
Seq Translate(pdc_core *pdc, const char *name, int flags)
{
    pdc_ushort uvs[8];
    int marks[8];
    int n = pdc_glyphname2unicode_seq(pdc, name, flags, uvs, marks);
    return {std::vector<int>(uvs, uvs + n), std::vector<int>(marks, marks + n)};
}

TEST_F(Glyph, SequenceTranslation)
{
    // Repeated names show what one flag bit decides. "a.sc" gives U+0061 with 0x007 but a zero
    // unit with 0x006, so bit 0x001 lets the suffix be dropped; "uni0041" gives zero with 0x003,
    // as the pattern form needs bit 0x004. A name that yields no character still returns one unit,
    // 0, so the marks have to tell such cases apart.
    struct Case
    {
        const char *name;
        int flags;
        // Characters above U+FFFF take two units: U+1F600 less 0x10000 is 0xF600, which splits
        // into 0xD800 + 0x3D and 0xDC00 + 0x200.
        std::vector<int> uvs;
        std::vector<int> marks;
    } cases[] = {
        {"f_f_i", 0x007, {0x66, 0x66, 0x69}, {0x082, 0x082, 0x082}},
        {"uni00410042", 0x007, {0x41, 0x42}, {0x010, 0x010}},
        {"u1F600", 0x007, {0xD83D, 0xDE00}, {0x410, 0x400}},
        {"a.sc", 0x007, {0x61}, {0x042}},
        {"a.sc", 0x006, {0}, {0x041}},
        {"Aswash", 0x007, {0x41}, {0x002}},
        {"uni0041", 0x003, {0}, {0x011}},
        {"u0041", 0x007, {0}, {0x001}},
        {"Delta", 0x000, {0x2206}, {0x022}},
        {"Delta", 0x020, {0x0394}, {0x022}},
        {"Delta", 0x040, {0x0394}, {0x022}},
        // U+2044 lies in the ligature range of the decomposition
        {"fraction", 0x020, {0x2044}, {0x222}},
        {"fraction", 0x040, {0x2215}, {0x022}},
        {"Asmall", 0x008, {0x41}, {0x102}},
        {".null", 0x007, {0}, {0x800}},
        {nullptr, 0x007, {0}, {0x002}},
        {"_", 0x007, {0}, {0x002}},
        {"a20", 0x000, {0x2714}, {0x008}},
        {"a20", 0x080, {0}, {0x001}},
        {"dalethatafpatah", 0x000, {0x05D3, 0x05B2}, {0x004, 0x004}},
        {"zwspace", 0x000, {0x200B}, {0x800}},
        // an unknown component of a ligature name yields nothing
        {"f_bogus_i", 0x002, {0x66, 0x69}, {0x082, 0x082}},
        // a value beyond U+10FFFF is no character
        {"U00110000", 0x004, {0}, {0x011}},
    };
    for (const Case &c : cases)
    {
        Seq s = Translate(pdc, c.name, c.flags);
        EXPECT_EQ(s.uvs, c.uvs) << (c.name ? c.name : "(null)") << " " << c.flags;
        EXPECT_EQ(s.marks, c.marks) << (c.name ? c.name : "(null)") << " " << c.flags;
    }
}

TEST_F(Glyph, SequenceNeverPassesEightUnits)
{
    // The rows pass the limit by different routes and would need 9, 10, 9 and 10 units. The check
    // therefore has to hold for single components, for decompositions that start below the limit
    // and for the digits of one pattern name.
    struct Case
    {
        const char *name;
        int flags;
    } cases[] = {
        // nine components
        {"a_b_c_d_e_f_g_h_i", 0x002},
        // eight components, the last decomposing into three units
        {"a_b_c_d_e_f_g_ffi", 0x012},
        // nine values in one pattern name
        {"uni004100420043004400450046004700480049", 0x004},
        // a decomposition that itself passes the limit after seven units
        {"a_b_c_d_e_f_g_uniFB03", 0x016},
    };
    for (const Case &c : cases)
    {
        // Four guard slots follow the eight that the call may use. They are filled with 0xBEEF
        // beforehand, so a write past the limit shows up in the loop below even though the call
        // ends with an error.
        pdc_ushort uvs[8 + 4];
        int marks[8 + 4];
        for (int k = 0; k < 12; ++k)
            uvs[k] = 0xBEEF, marks[k] = 0xBEEF;
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_glyphname2unicode_seq(pdc, c.name, c.flags, uvs, marks)),
                  1510)
            << c.name;
        for (int k = 8; k < 12; ++k)
        {
            EXPECT_EQ(uvs[k], 0xBEEF) << c.name;
            EXPECT_EQ(marks[k], 0xBEEF) << c.name;
        }
    }
    // Exactly eight units are still allowed, so the limit is inclusive.
    pdc_ushort uvs[8];
    int marks[8];
    EXPECT_EQ(pdc_glyphname2unicode_seq(pdc, "a_b_c_d_e_f_g_h", 0x002, uvs, marks), 8);
}

TEST_F(Glyph, ListLookups)
{
    // A return of 0 means that the name is listed but stands for no character, while -1 means that
    // the name is not in the list; callers must not treat the two alike.
    EXPECT_EQ(pdc_agl2uni("A"), 0x41);
    EXPECT_EQ(pdc_agl2uni(".notdef"), 0);
    EXPECT_EQ(pdc_agl2uni("Tcommaaccent"), 0x021A);
    EXPECT_EQ(pdc_agl2uni(nullptr), -1);
    EXPECT_EQ(pdc_agl2uni("Acyrillic"), -1); // extension list only
    EXPECT_STREQ(pdc_unicode2agl(0x41), "A");
    // Control codes such as 0x0007 and 0x0085 are answered with ".notdef", but a code without any
    // entry such as 0x0378 gives a null pointer.
    EXPECT_STREQ(pdc_unicode2agl(0x0007), ".notdef");
    EXPECT_STREQ(pdc_unicode2agl(0x0085), ".notdef");
    EXPECT_EQ(pdc_unicode2agl(0x0378), nullptr);
    EXPECT_STREQ(pdc_unicode2agl(0x20A4), "lira");

    pdc_ushort uvs[8];
    // This list can give several values for one name, so the result is a count and the values go
    // to the array. "A" belongs to the main list and counts 0 here.
    EXPECT_EQ(pdc_diffagl2uni("rehyehaleflamarabic", uvs), 4);
    EXPECT_EQ(uvs[0], 0x0631);
    EXPECT_EQ(pdc_diffagl2uni("A", uvs), 0);
    EXPECT_STREQ(pdc_uni2diffagl(0x0410), "Acyrillic");

    EXPECT_EQ(pdc_zadb2uni("a1"), 0x2701);
    EXPECT_EQ(pdc_zadb2uni("space"), 0x20);
    EXPECT_STREQ(pdc_uni2zadb(0xF8D7), "a89");
    EXPECT_STREQ(pdc_uni2zadb(0xF8E0), "a86");
    EXPECT_STREQ(pdc_uni2zadb(0xF8E4), "a96");
    EXPECT_EQ(pdc_uni2zadb(0x41), nullptr);

    // Returns the second code of a name that has two, or -1 if there is no second one.
    EXPECT_EQ(pdc_get_double_mapping("space"), 0xA0);
    EXPECT_EQ(pdc_get_double_mapping("A"), -1);
    EXPECT_EQ(pdc_ctan_to_cmex(0x10FF00), 0x28);
    EXPECT_EQ(pdc_ctan_to_cmex(0x10FFFC), 0x0338);
    // The value lies between two that are mapped, so the mapping has gaps and can't be computed
    // from an offset.
    EXPECT_EQ(pdc_ctan_to_cmex(0x10FF30), -1);

    const char *std = pdc_get_std_glyphname("Acyrillic", pdc_false);
    ASSERT_NE(std, nullptr);
    EXPECT_STREQ(std, "Acyrillic");
    // EXPECT_EQ on two char pointers compares addresses. The argument is a temporary copy, so
    // equal results prove that the list's own string is returned and not the caller's buffer,
    // which is gone after this statement.
    EXPECT_EQ(pdc_get_std_glyphname(std::string("Acyrillic").c_str(), pdc_false), std);
    EXPECT_EQ(pdc_get_std_glyphname("AA", pdc_false), nullptr);
    EXPECT_STREQ(pdc_get_std_glyphname("AA", pdc_true), "AA");

    EXPECT_STREQ(pdc_get_cff_stdglyphname(0), ".notdef");
    // The list has 391 names with ids 0 to 390, so 390 is the last valid id, and 391 and -1 test
    // both sides of the range.
    EXPECT_STREQ(pdc_get_cff_stdglyphname(390), "Semibold");
    EXPECT_EQ(pdc_get_cff_stdglyphname(391), nullptr);
    EXPECT_EQ(pdc_get_cff_stdglyphname(-1), nullptr);
    EXPECT_EQ(pdc_cff_stdglyphname2sid("Semibold"), 390);
    EXPECT_EQ(pdc_cff_stdglyphname2sid("A"), 34);
    EXPECT_EQ(pdc_cff_stdglyphname2sid("Acyrillic"), -1);

    EXPECT_STREQ(pdc_get_courier_glyphname(0), ".notdef");
    EXPECT_STREQ(pdc_get_courier_glyphname(380), "upblock");
    EXPECT_TRUE(pdc_is_std_latin_glyphname("zeta"));
    EXPECT_FALSE(pdc_is_std_latin_glyphname("Acyrillic"));
    EXPECT_FALSE(pdc_is_std_latin_glyphname(nullptr));
}

TEST_F(Glyph, Patterns)
{
    // The result is the index of the matching pattern, and base receives the radix of its digits:
    // 16 for "uni", 10 for "CHU". That is why "CHU1234A" fails on its last character although its
    // length is right.
    int base = 0;
    EXPECT_EQ(pdc_match_glyphname_pattern("uni0041", 7, &base), 0);
    EXPECT_EQ(base, 16);
    EXPECT_EQ(pdc_match_glyphname_pattern("CHU12345", 8, &base), 4);
    EXPECT_EQ(base, 10);
    EXPECT_EQ(pdc_match_glyphname_pattern("CHU1234A", 8, &base), -1);
    EXPECT_EQ(pdc_match_glyphname_pattern("uni004", 6, &base), -1);
    EXPECT_EQ(pdc_glyphname_pattern_value("uni20AC"), 0x20AC);
    EXPECT_EQ(pdc_glyphname_pattern_value("u1F600"), 0x1F600);
    // This call returns one value, so a pattern name holding two characters is refused, as is a
    // value beyond the Unicode range.
    EXPECT_EQ(pdc_glyphname_pattern_value("uni00410042"), -1);
    EXPECT_EQ(pdc_glyphname_pattern_value("UFFFFFFFF"), -1);
    EXPECT_EQ(pdc_glyphname_pattern_value(nullptr), -1);
}

TEST_F(Glyph, AlterUnicode)
{
    // The small capital gives the lower-case letter here, 0x61, whereas the sequence translation
    // of the same name with flag 0x008 gives 0x41. When there is no single alternative, as for
    // "f_i", the code passed in comes back unchanged.
    EXPECT_EQ(pdc_get_alter_unicode(pdc, 0xF761, "Asmall"), 0x61);
    EXPECT_EQ(pdc_get_alter_unicode(pdc, 0xE000, "Aswash"), 0x41);
    EXPECT_EQ(pdc_get_alter_unicode(pdc, 0xE000, "f_i"), 0xE000);
}

TEST_F(Glyph, PrivateRegistration)
{
    // The expectations build on each other: private codes are handed out upwards from 0xF200, and
    // a null name with code 0 takes the next one and gets a name made from it.
    EXPECT_EQ(pdc_register_glyphname(pdc, nullptr, 0, pdc_false), 0xF200);
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xF200), "uniF200");
    EXPECT_EQ(pdc_register_glyphname(pdc, nullptr, 0, pdc_false), 0xF201);
    EXPECT_EQ(pdc_register_glyphname(pdc, "uni0041", 0, pdc_false), 0x41);
    // With the last argument true, the value in the name is not used and a private code is
    // assigned. It is 0xF202 because the call before, which took 0x41 from the name, used up no
    // private code.
    EXPECT_EQ(pdc_register_glyphname(pdc, "uni0041", 0, pdc_true), 0xF202);
    EXPECT_EQ(pdc_register_glyphname(pdc, "myglyph", 0, pdc_false), 0xF203);
    // Inserting a known name again returns its code and adds no new one.
    EXPECT_EQ(pdc_insert_glyphname(pdc, "myglyph"), 0xF203);
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "myglyph"), 0xF203);
    EXPECT_EQ(pdc_register_glyphname(pdc, "Aprivate", 0x41, pdc_false), 0x41);
    // the private table comes first; both rows of U+0041 stay findable
    const char *n41 = pdc_unicode2glyphname(pdc, 0x41);
    ASSERT_NE(n41, nullptr);
    EXPECT_TRUE(!strcmp(n41, "uni0041") || !strcmp(n41, "Aprivate")) << n41;
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "Aprivate"), 0x41);
    EXPECT_NE(pdc_get_priv_glyphname(pdc, "myglyph"), nullptr);
    EXPECT_EQ(pdc_get_priv_glyphname(pdc, "nothere"), nullptr);
    EXPECT_STREQ(pdc_insert_unicode(pdc, 0xE123), "uniE123");
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "uniE123"), 0xE123);
}

TEST_F(Glyph, PrivateRowsInAnyOrderStaySorted)
{
    // names and values arrive in scrambled order, past the first growth of the arrays, with
    // some values given twice: every row must stay findable both ways
    const int n = 700;
    std::vector<std::string> names(n);
    for (int i = 0; i < n; ++i)
    {
        // 337 and 700 have no common factor, so each k occurs once: 0, 337, 674, 311 and so on.
        int k = (i * 337) % n; // a permutation of 0..n-1
        names[i] = "pn" + std::to_string(k);
        // Halving k makes neighbours share a code: 336 and 337 both get 0xE000 + 168. The highest
        // code is 0xE000 + 349, well below the 0xF200 where automatic assignment starts.
        pdc_register_glyphname(pdc, names[i].c_str(), 0xE000 + k / 2, pdc_false);
    }
    // Checking starts after the last insertion, so rows that later insertions have moved are
    // covered too.
    for (int i = 0; i < n; ++i)
    {
        int k = (i * 337) % n;
        EXPECT_EQ(pdc_privglyphname2unicode(pdc, names[i].c_str()), 0xE000 + k / 2) << names[i];
        const char *name = pdc_unicode2glyphname(pdc, 0xE000 + k / 2);
        ASSERT_NE(name, nullptr) << k;
        // Two names share the code and either may be returned: for k = 337 these are "pn336" (k &
        // ~1) and "pn337" (k | 1).
        EXPECT_TRUE(name == "pn" + std::to_string(k & ~1) || name == "pn" + std::to_string(k | 1))
            << k << " " << name;
    }
}

TEST_F(Glyph, NameLookupsWithoutPrivateRows)
{
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x41), "A");
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x01), ".notdef");
    EXPECT_EQ(pdc_unicode2glyphname(pdc, 0xE000), nullptr);
    // The name is known but stands for two characters, which a single return value can't hold, so
    // the result is 0 and not the -1 of an unknown name.
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "dalethatafpatah"), 0);
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "nosuchglyphname"), -1);
    EXPECT_EQ(pdc_glyphname2unicode(pdc, nullptr), 0);
    EXPECT_EQ(pdc_glyphname2utf32(pdc, "u1F600"), 0x1F600);
    EXPECT_EQ(pdc_glyphname2utf32(pdc, "ffb"), -1);
    EXPECT_EQ(pdc_glyphname2utf32(pdc, "A"), 0x41);
    // The array starts with nonzero values, so the zero found afterwards was written by the call
    // although it reports a count of 0.
    pdc_ushort uvs[8] = {9, 9};
    EXPECT_EQ(pdc_glyphname2utf16(pdc, "nosuchglyphname", uvs), 0);
    EXPECT_EQ(uvs[0], 0);
    EXPECT_EQ(pdc_glyphname2unicodes(pdc, "u1F600", uvs), 2);
    EXPECT_EQ(uvs[0], 0xD83D);
    // Lookups alone must not create the private table.
    EXPECT_EQ(pdc->pglyphtab, nullptr);
}

TEST_F(Glyph, PrivateRangeExhaustion)
{
    // 1024 codes from 0xF200 on end at 0xF5FF, and the next call simply continues at 0xF600.
    pdc_ushort last = 0;
    for (int i = 0; i < 1024; ++i)
        last = pdc_register_glyphname(pdc, nullptr, 0, pdc_false);
    EXPECT_EQ(last, 0xF5FF);
    EXPECT_EQ(pdc_register_glyphname(pdc, nullptr, 0, pdc_false), 0xF600);
    // beyond the Private Use Area no value wraps around to real characters
    for (int i = 0; i < 0x300; ++i)
        last = pdc_register_glyphname(pdc, nullptr, 0, pdc_false);
    // After 0xF600, the 767th call of the loop reaches 0xF8FF, the end of the Private Use Area,
    // and the 768th gets U+FFFD. A named registration then gets the same replacement.
    EXPECT_EQ(last, 0xFFFD);
    EXPECT_EQ(pdc_register_glyphname(pdc, "late", 0, pdc_false), 0xFFFD);
}

TEST(GlyphAlloc, RegistrationUnderFailingAllocator)
{
    // Each round fails one allocation later than the round before, in a fresh environment, until a
    // round completes without an error.
    for (long failat = 0;; ++failat)
    {
        vtest::CoreEnv env;
        pdc_core *pdc = env.NewCore();
        ASSERT_NE(pdc, nullptr);
        // Counting from the calls made so far spares the creation of the core, so the failure hits
        // the registrations.
        env.fail_at = env.calls + failat;
        int err = VTEST_ERRNUM(pdc, {
            for (int i = 0; i < 300; ++i)
                pdc_register_glyphname(pdc, nullptr, 0, pdc_false);
        });
        EXPECT_TRUE(err == 0 || err == 1000) << err;
        pdc_delete_core(pdc);
        // Deleting the core must also free a private table whose growth was cut short.
        EXPECT_EQ(env.live, 0) << failat;
        if (err == 0)
            break;
    }
}

TEST(GlyphData, TablesAreSorted)
{
    struct T
    {
        const char *name;
        const pdc_glyph_tab *rows;
        int n;
        bool byname;
    } tables[] = {
        {"agl2uni", tab_agl2uni, tab_agl2uni_rows, true},
        {"uni2agl", tab_uni2agl, tab_uni2agl_rows, false},
        {"diffagl2uni", tab_diffagl2uni, tab_diffagl2uni_rows, true},
        {"uni2diffagl", tab_uni2diffagl, tab_uni2diffagl_rows, false},
        {"zadb2uni", tab_zadb2uni, tab_zadb2uni_rows, true},
        {"uni2zadb", tab_uni2zadb, tab_uni2zadb_rows, false},
        {"full", tab_glyphname2unicode, tab_glyphname2unicode_rows, true},
        {"double", tab_double_mappping, tab_double_mappping_rows, true},
        {"cff", pc_standard_glyph_table, pc_standard_glyph_table_rows, true},
    };
    for (const T &t : tables)
    {
        for (int i = 1; i < t.n; ++i)
        {
            // Equal neighbours are accepted in tables sorted by name, so a name may have several
            // rows. Tables sorted by code must rise strictly: one row per code.
            if (t.byname)
                EXPECT_LE(strcmp(t.rows[i - 1].name, t.rows[i].name), 0) << t.name << i;
            else
                EXPECT_LT(t.rows[i - 1].code, t.rows[i].code) << t.name << i;
        }
    }
    // The row counts are fixed, so a lost or added row is noticed even if the order still holds.
    EXPECT_EQ(tab_zadb2uni_rows, 202);
    EXPECT_EQ(tab_uni2zadb_rows, 216);
    EXPECT_EQ(tab_double_mappping_rows, 12);
    EXPECT_EQ(pc_standard_glyph_names_rows, 391);
    EXPECT_EQ(pdc_Courier_glyphnames_rows, 381);
    EXPECT_EQ(pc_standard_latin_charset_rows, 373);
    EXPECT_EQ(tab_ctan_to_cmex_rows, 110);
}

} // namespace
