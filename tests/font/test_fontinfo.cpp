// PDF_info_font: numbers and texts about standard fonts and encodings.
#include "font_test_util.h"

using vtest::FontTest;

// Queries PDF_info_font with tables of keyword, options and expected answer. The function always
// returns a double: for numeric keywords it is the answer itself, with -1 where there is none, and
// for text keywords it is an index that PDF_get_string turns into the string. The tests go from
// standard fonts and bare encodings to font files with code pages and variation selectors, and end
// with a CID-keyed font. Errors are checked by number and, in most cases, by their full text.
TEST_F(FontTest, InfoFontKeywords)
{
    int h = PDF_load_font(p, "Helvetica,Bold", 0, "iso8859-2", "");
    int times = PDF_load_font(p, "Times-Italic", 0, "winansi", "");
    int sym = PDF_load_font(p, "Symbol", 0, "builtin", "");
    // Font -1 means no font: such rows name an encoding in the options or need only a glyph name.
    // Metrics come in thousandths of the font size, so ascender 718 with fontsize=10 gives 718 *
    // 10 / 1000 = 7.18. Code and character are asked both ways: U+0104 gives 0xA1, and code 161,
    // the same number, gives 0x104.
    struct Num
    {
        int font;
        const char *kw, *opts;
        double expect;
    } nums[] = {
        {h, "numglyphs", "", static_cast<double>(Font(h)->ft.numglyphs)},
        {h, "code", "unicode=U+0104", 0xA1},
        {h, "code", "unicode=U+20AC", -1}, // no code in iso8859-2
        {h, "unicode", "code=161", 0x104},
        {h, "unicode", "unicode=65", 65},
        {h, "glyphid", "unicode=A", static_cast<double>(fnt_unicode2gid(&Font(h)->ft, 'A'))},
        {h, "code", "glyphname=Lslash", 0xA3},
        {h, "ascender", "", 718},
        {h, "ascender", "fontsize=10", 7.18},
        {h, "ascender", "faked", 0},
        {h, "standardfont", "", 1},
        {h, "symbolfont", "", 0},
        {sym, "symbolfont", "", 1},
        {h, "maxcode", "", 255},
        {times, "italicangle", "", -16.333},
        {h, "unicodefont", "", 1},
        {h, "vertical", "", 0},
        {h, "willembed", "", 0},
        {h, "cidfont", "", 0},
        {h, "replacementchar", "", 0xA0},
        {h, "fallbackfont", "unicode=A", static_cast<double>(h)},
        {h, "fallbackfont", "unicode=U+4E00", -1},
        {h, "codepagelist", "", -1},
        {h, "metricsfile", "", -1},
        {-1, "code", "encoding=winansi unicode=U+20AC", 128},
        {-1, "unicode", "encoding=winansi code=128", 0x20AC},
        {-1, "unicode", "glyphname=Euro", 0x20AC},
    };
    // Compared with a small tolerance, because values such as 7.18 and -16.333 have no exact
    // binary form.
    for (const Num &n : nums)
        EXPECT_NEAR(n.expect, PDF_info_font(p, n.font, n.kw, n.opts), 1e-9) << n.kw << " " << n.opts;

    // The bold font reports the style Normal, since its boldness is already part of the name
    // Helvetica-Bold.
    struct Text
    {
        int font;
        const char *kw, *opts, *expect;
    } texts[] = {
        {h, "fontname", "", "Helvetica-Bold"},
        {h, "fontname", "api", "Helvetica-Bold"},
        {h, "encoding", "", "iso8859-2"},
        {h, "encoding", "api", "iso8859-2"},
        {h, "fontstyle", "", "Normal"},
        {h, "glyphname", "code=161", "Aogonek"},
        {h, "fonttype", "", "Type 1"},
        {-1, "glyphname", "encoding=winansi code=128", "Euro"},
    };
    for (const Text &t : texts)
    {
        double slot = PDF_info_font(p, t.font, t.kw, t.opts);
        // Stops on a negative result, which is no index for PDF_get_string.
        ASSERT_GE(slot, 0) << t.kw << " " << t.opts;
        EXPECT_STREQ(t.expect, PDF_get_string(p, static_cast<int>(slot), "")) << t.kw << " " << t.opts;
    }

    std::string msg;
    // Font 0 is loaded, so the keyword alone causes the error.
    EXPECT_EQ(1110, Errnum([&] { PDF_info_font(p, 0, "nosuchkey", ""); }, &msg));
    EXPECT_EQ("String parameter 'keyword' has bad value 'nosuchkey'", msg);
    // Only three fonts are loaded, so 9 is out of range. The -1 that served for encodings above is
    // refused for a keyword that needs a font.
    EXPECT_EQ(1118, Errnum([&] { PDF_info_font(p, 9, "numglyphs", ""); }));
    EXPECT_EQ(1118, Errnum([&] { PDF_info_font(p, -1, "numglyphs", ""); }));
}

// Font files: code pages from the OS/2 table, variation selectors from the format 14 'cmap'.
TEST_F(FontTest, InfoFontCodePagesAndSelectors)
{
    const char dejavu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (vtest::ReadFile(dejavu).empty())
        GTEST_SKIP() << dejavu << " missing (Debian package fonts-dejavu-core)";
    std::string uvsfile = std::string(VELLOX_FIXTURES) + "/fontfile/uvs.ttf";
    // One option value carries two pairs of name and path. Both names must be known before the
    // loads below.
    PDF_set_option(p, ("FontOutline={DejaVuSans {" + std::string(dejavu) + "} UvsTest {" +
                       uvsfile + "}}").c_str());
    int dv = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
    int uvs = PDF_load_font(p, "UvsTest", 0, "unicode", "");
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    ASSERT_GE(dv, 0) << PDF_get_errmsg(p);
    ASSERT_GE(uvs, 0) << PDF_get_errmsg(p);

    // For a code page, 1 and 0 tell whether the font claims it, and -1 means there is nothing to
    // ask, as with a standard font. Selector queries give -1 for an index past the end, a missing
    // index or a selector the font does not have.
    struct Num
    {
        int font;
        const char *kw, *opts;
        double expect;
    } nums[] = {
        {dv, "codepage", "name=cp1252", 1},
        {dv, "codepage", "name=cp437", 1},
        {dv, "codepage", "name=cp708", 0}, // its bit is clear in DejaVu Sans
        {dv, "codepage", "name=cp932", 0},
        {dv, "codepage", "name=cp125", 0}, // a prefix of a listed page is not that page
        {helv, "codepage", "name=cp1252", -1},
        {helv, "featurelist", "", -1},
        {helv, "feature", "name=liga", -1},
        {uvs, "selector", "index=0", 0xE0100},
        {uvs, "selector", "index=1", 0xE0101},
        {uvs, "selector", "index=2", -1},
        {uvs, "selector", "", -1},
        {dv, "selector", "index=0", -1},
        {uvs, "minuvsunicode", "", 0x82A6},
        {uvs, "maxuvsunicode", "", 0x82A6},
        {uvs, "minuvsunicode", "selector=U+E0101", 0x82A6},
        {uvs, "maxuvsunicode", "selector=U+FE00", -1},
        {dv, "minuvsunicode", "", -1},
        // the default sequence shows the base glyph, the other one a glyph of its own
        {uvs, "glyphid", "unicode=U+82A6", 1},
        {uvs, "glyphid", "unicode=U+82A6 selector=U+E0100", 1},
        {uvs, "glyphid", "unicode=U+82A6 selector=U+E0101", 2},
        {uvs, "glyphid", "unicode=U+82A6 selector=U+E0102", -1},
        {uvs, "fallbackfont", "unicode=U+82A6 selector=U+E0101", static_cast<double>(uvs)},
        {uvs, "fallbackfont", "unicode=U+82A6 selector=U+E0102", -1},
    };
    // Exact comparison is enough here, as all expected values are whole numbers.
    for (const Num &n : nums)
        EXPECT_EQ(n.expect, PDF_info_font(p, n.font, n.kw, n.opts)) << n.kw << " " << n.opts;

    // The order of the names and the space after the last one are part of the expected text.
    struct Text
    {
        int font;
        const char *kw, *opts, *expect;
    } texts[] = {
        {dv, "codepagelist", "",
         "cp1252 cp1250 cp1251 cp1253 cp1254 cp1255 cp1256 cp1257 cp1258 cp869 cp866 cp865 "
         "cp864 cp863 cp862 cp861 cp860 cp857 cp855 cp852 cp775 cp737 cp850 cp437 "},
        {uvs, "selectorlist", "", "E0100 E0101 "},
    };
    for (const Text &t : texts)
    {
        double slot = PDF_info_font(p, t.font, t.kw, t.opts);
        ASSERT_GE(slot, 0) << t.kw;
        EXPECT_STREQ(t.expect, PDF_get_string(p, static_cast<int>(slot), "")) << t.kw;
    }
    // a font without variation sequences lists none
    double none = PDF_info_font(p, dv, "selectorlist", "");
    // Unlike `selector`, which gives -1 for this font, the list keyword still returns a valid
    // index, and the string behind it is empty.
    ASSERT_GE(none, 0);
    EXPECT_STREQ("", PDF_get_string(p, static_cast<int>(none), ""));

    // a list longer than 512 bytes comes whole
    PDF_set_option(p, ("FontOutline={ManySelectors {" + std::string(VELLOX_FIXTURES) +
                       "/font/many-selectors.ttf}}").c_str());
    int many = PDF_load_font(p, "ManySelectors", 0, "unicode", "");
    ASSERT_GE(many, 0) << PDF_get_errmsg(p);
    std::string expect;
    // Holds five hex digits, a space and the terminating zero, seven bytes in all.
    char buf[8];
    // Selectors U+E0100 to U+E0163 at six characters each make 600 bytes, past the 512 this case
    // is about.
    for (int i = 0; i < 100; ++i)
    {
        snprintf(buf, sizeof buf, "%05X ", 0xE0100 + i);
        expect += buf;
    }
    double slot = PDF_info_font(p, many, "selectorlist", "");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(expect, PDF_get_string(p, static_cast<int>(slot), ""));
    // U+E0163 is the last selector, number 99 counted from 0, and its glyph is 101. The first one,
    // checked below, has glyph 2.
    EXPECT_EQ(101, PDF_info_font(p, many, "glyphid", "unicode=U+82A6 selector=U+E0163"));

    // a variant that stands for a private value gets the sequence as its text
    EXPECT_EQ(2, PDF_info_font(p, many, "glyphid", "unicode=U+82A6 selector=U+E0100"));
    pdc_ushort units[8];
    // One unit for the base character and two for the selector as a surrogate pair. U+E0100 less
    // 0x10000 is 0xD0100; its upper ten bits, 0x340, give 0xDB40 and its lower ten, 0x100, give
    // 0xDD00.
    ASSERT_EQ(3, fnt_get_glyph_unicodes(&Font(many)->ft, 2, units));
    EXPECT_EQ(0x82A6, units[0]);
    EXPECT_EQ(0xDB40, units[1]);
    EXPECT_EQ(0xDD00, units[2]);
    EXPECT_EQ(0, fnt_get_glyph_unicodes(&Font(many)->ft, 3, units)) << "no private value";

    // U+FE10 and U+E01F0 each lie one past a Unicode range of variation selectors, which end at
    // U+FE0F and U+E01EF. A real selector that the font lacks, such as U+FE00 above, gives -1 and
    // no error.
    struct Err
    {
        const char *kw, *opts;
        int errnum;
        const char *msg;
    } errs[] = {
        {"glyphid", "unicode=U+82A6 selector=U+FE10", 2595, "Invalid variation selector U+FE10"},
        {"numglyphs", "selector=U+E01F0", 2595, "Invalid variation selector U+E01F0"},
        {"codepage", "", 1428, "Required option 'name' is missing"},
        {"codepage", "name=latin1", 1414, "Option 'name' has bad keyword 'latin1'"},
        {"feature", "", 1428, "Required option 'name' is missing"},
    };
    for (const Err &e : errs)
    {
        std::string msg;
        // Names and font are set up again for each row, so no row relies on the state the previous
        // exception left in `p`.
        PDF_set_option(p, ("FontOutline={DejaVuSans {" + std::string(dejavu) + "} UvsTest {" +
                           uvsfile + "}}").c_str());
        // Only the glyphid row starts with 'g' and gets the font with variation sequences. The
        // numglyphs row shows that a bad selector is refused even where the keyword makes no use
        // of it.
        int f = PDF_load_font(p, e.kw[0] == 'g' ? "UvsTest" : "DejaVuSans", 0, "unicode", "");
        EXPECT_EQ(e.errnum, Errnum([&] { PDF_info_font(p, f, e.kw, e.opts); }, &msg)) << e.kw;
        EXPECT_EQ(e.msg, msg) << e.kw;
    }
}

// A CID-keyed CFF font whose glyphs 0, 1, 2 are the CIDs 0, 1, 5 ('A' is CID 1, 'B' CID 5).
TEST_F(FontTest, InfoFontCidsOfACidKeyedFont)
{
    PDF_set_option(p, ("FontOutline={CidKeyed {" + std::string(VELLOX_FIXTURES) +
                       "/fontfile/cid-keyed.otf}}").c_str());
    int f = PDF_load_font(p, "CidKeyed", 0, "unicode", "");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    // Glyph ids and CIDs part at the third glyph: 'B' is glyph 2 but CID 5. CID 3 lies below the
    // count of 6 yet has no glyph, so asking for its glyph id gives -1.
    struct Num
    {
        const char *kw, *opts;
        double expect;
    } nums[] = {
        {"cid", "unicode=B", 5},
        {"cid", "glyphid=2", 5},
        {"cid", "cid=5", 5},
        {"cid", "cid=6", -1}, // beyond the CID count
        {"cid", "code=66", -1}, // a code is no input of this keyword
        {"glyphid", "cid=5", 2},
        {"glyphid", "cid=3", -1}, // a CID without a glyph
        {"glyphid", "unicode=A", 1},
        {"numcids", "", 6},
    };
    for (const Num &n : nums)
        EXPECT_EQ(n.expect, PDF_info_font(p, f, n.kw, n.opts)) << n.kw << " " << n.opts;

    // coded by a CMap: the highest code is the highest CID of Identity
    int identity = PDF_load_font(p, "CidKeyed", 0, "Identity-H", "");
    ASSERT_GE(identity, 0) << PDF_get_errmsg(p);
    // The highest CID is 5, one less than the 6 that numcids reports, because CIDs start at 0.
    EXPECT_EQ(5, PDF_info_font(p, identity, "maxcode", ""));
}
