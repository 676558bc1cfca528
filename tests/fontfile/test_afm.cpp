// The AFM reader over small inline files: the values it takes, the character and kerning
// sections, and every refusal with its line number.
#include <string>

#include <gtest/gtest.h>

#include "api/pdf_errtab.h"
#include "type1_test_util.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "support/fault_sweep.h"

namespace
{

const char kHead[] = "StartFontMetrics 4.1\nFontName Test-Regular\n";

// A refusal is a return value of 0 with the error kept in the core, not a raised error. Parse
// therefore fails the test if anything is raised, and rc stays -1 if the reader never returned.
struct AfmTest : vtest::FontRecordTest
{
    // 1 or 0 from the reader, the error number in *errnum.
    int Parse(const std::string &text, bool kerning = true, int *errnum = nullptr)
    {
        // a virtual file cannot be empty: an empty file comes from the disk
        std::string name = "test.afm";
        if (text.empty())
        {
            name = ::testing::TempDir() + "empty.afm";
            fclose(fopen(name.c_str(), "wb"));
        }
        else
            pdc__create_lorv(pdc, "test.afm", text.data(), text.size(), "");
        pdc_file *fp = pdc_fsearch_fopen(pdc, name.c_str(), nullptr, "AFM ", PDC_FILE_TEXT);
        int rc = -1;
        int raised = VTEST_ERRNUM(pdc, rc = fnt_parse_afm(&font, fp, "test.afm", kerning));
        // The name is removed after each run because a test may call Parse again on the same core
        // and create "test.afm" anew.
        if (!text.empty())
            pdc__delete_lorv(pdc, "test.afm");
        EXPECT_EQ(0, raised) << pdc_get_errmsg(pdc);
        // The core's error number is read for a refusal alone; after a successful parse the caller
        // gets 0.
        if (errnum != nullptr)
            *errnum = rc == 0 ? pdc_get_errnum(pdc) : 0;
        return rc;
    }
};

TEST_F(AfmTest, ValuesAndCharacterMetrics)
{
    std::string text = std::string(kHead) +
                       "FamilyName Test Sans MM\nWeight Bold\nItalicAngle -12.5\nIsFixedPitch no\n"
                       "FontBBox -10 -200 1000 900\nUnderlinePosition -100\nUnderlineThickness 50\n"
                       "CapHeight 700\nXHeight 500.9\nAscender 720\nDescender -210\nStdHW 30\nStdVW 88\n"
                       "EncodingScheme adobestandardencoding\n"
                       "StartCharMetrics 3\n"
                       "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;\n"
                       "CH <41> ; W0X 667 ; N A ; B 0 0 600 700 ;\n"
                       "C -1 ; WX 500 ; N uni2126 ;\n"
                       "C 66 ; N B ;\n"
                       "EndCharMetrics\nEndFontMetrics\n";
    // Four character lines follow an announced count of 3. The surplus is within the tolerance
    // that Refusals measures, so the parse succeeds and numglyphs becomes 4 plus .notdef, that is
    // 5.
    ASSERT_EQ(1, Parse(text));
    EXPECT_STREQ("Test-Regular", font.name);
    EXPECT_STREQ("Test-Regular", font.m.name);
    EXPECT_STREQ("Test Sans MM", font.familyname);
    EXPECT_EQ(fnt_MMType1, font.m.type);
    EXPECT_EQ(700, font.weight);
    EXPECT_DOUBLE_EQ(-12.5, font.m.italicAngle);
    EXPECT_EQ(1, font.m.isFixedPitch) << "only \"false\" is proportional";
    EXPECT_DOUBLE_EQ(-200, font.m.lly);
    EXPECT_EQ(500, font.m.xHeight) << "numbers are truncated";
    EXPECT_EQ(-210, font.m.descender);
    EXPECT_EQ(88, font.m.StdVW);
    EXPECT_FALSE(font.issymbfont);

    // GID 0 .notdef with the default width, then the glyphs in file order
    ASSERT_EQ(5, font.numglyphs);
    EXPECT_STREQ(".notdef", font.glyphnames[0]);
    EXPECT_EQ(250, font.gid2width[0]);
    EXPECT_EQ(1, font.code2gid[32]);
    EXPECT_EQ(278, font.gid2width[1]);
    EXPECT_EQ(0x20, font.gid2unicode[1]);
    // The code came as hexadecimal in "CH <41>" and the width as W0X, so this glyph covers the
    // alternative spellings of C and WX.
    EXPECT_EQ(2, font.code2gid[0x41]);
    EXPECT_EQ(667, font.gid2width[2]);
    EXPECT_EQ(0, font.gid2code[3]) << "an unencoded glyph";
    EXPECT_EQ(0x2126, font.gid2unicode[3]);
    EXPECT_EQ(250, font.gid2width[4]) << "no width key: the default";
    EXPECT_EQ(2, fnt_unicode2gid(&font, 'A'));
}

TEST_F(AfmTest, NamesAreBytes)
{
    // names that begin with FE FF are copied by their byte length, not read as UTF-16
    ASSERT_EQ(1, Parse("StartFontMetrics 4.1\nFontName \xfe\xff" "A\nFamilyName \xfe\xff\n"
                       "StartCharMetrics 1\nC 65 ; N \xfe\xff ;\n"));
    // The literal is split because A is a hexadecimal digit: written together, \xffA would be read
    // as one escape.
    EXPECT_STREQ("\xfe\xff" "A", font.name);
    EXPECT_STREQ("\xfe\xff", font.familyname);
    EXPECT_STREQ("\xfe\xff", font.glyphnames[1]);
}

TEST_F(AfmTest, SymbolFlagAndPitch)
{
    // Each row is appended to kHead. The first two differ just in the glyph's code, 65 against -1,
    // which decides the symbol flag. The last three have no character section at all and still
    // parse.
    struct
    {
        const char *lines;
        int symbol;
        int fixed;
    } cases[] = {
        // FontSpecific keeps the symbol flag while some glyph has a code
        {"EncodingScheme FontSpecific\nStartCharMetrics 1\nC 65 ; N A ;\n", 1, 0},
        // no glyph with a code: not symbolic after all
        {"EncodingScheme FontSpecific\nStartCharMetrics 1\nC -1 ; N A ;\n", 0, 0},
        {"IsFixedPitch False\n", 0, 0},
        {"IsFixedPitch true\n", 0, 1},
        {"CharWidth 600 0\n", 0, 1},
    };
    for (auto &c : cases)
    {
        // The last two rows both expect a fixed pitch of 1, so a value left over from one would
        // hide a failure in the next.
        Renew();
        ASSERT_EQ(1, Parse(std::string(kHead) + c.lines)) << c.lines;
        EXPECT_EQ(c.symbol, font.issymbfont) << c.lines;
        EXPECT_EQ(c.fixed, font.m.isFixedPitch) << c.lines;
    }
}

TEST_F(AfmTest, KerningPairsAndDirections)
{
    std::string chars = "StartCharMetrics 2\nC 65 ; WX 600 ; N A ;\nC 86 ; WX 600 ; N V ;\n";
    std::string text = std::string(kHead) + chars +
                       "StartKernData\nStartKernPairs 4\nKPX A V -80\nKPX V A -70.9\nKPX A missing -5\n"
                       "KPX A V 0\nEndKernPairs\n"
                       "StartDirection 1\nKPX V V -999\nEndDirection\n"
                       "StartDirection 0\nKPX V V -30\nEndDirection\n";
    ASSERT_EQ(1, Parse(text));
    fnt_sort_kernpairs(&font);
    // A is glyph 1 and V glyph 2. The later "KPX A V 0" does not replace the -80, and the pair
    // naming a glyph that does not exist is dropped without failing the file.
    EXPECT_EQ(-80, fnt_get_kernvalue(&font, 1, 2));
    EXPECT_EQ(-70, fnt_get_kernvalue(&font, 2, 1));
    EXPECT_EQ(-30, fnt_get_kernvalue(&font, 2, 2)) << "direction 1 is skipped, direction 0 read";

    // without kerning the pairs are not read, so pairs before their count pass
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    // With kerning on, the same KPX line without a StartKernPairs is refused, as a row of Refusals
    // shows.
    ASSERT_EQ(1, Parse(std::string(kHead) + chars + "KPX A V -80\n", false));
    EXPECT_EQ(0, font.numkernpairs);
}

TEST_F(AfmTest, AnnouncedCountsDoNotDriveAllocation)
{
    // a count near INT_MAX neither overflows "count + 5" nor asks for gigabytes; a huge
    // kerning count is sized by the bytes that follow
    std::string text = std::string(kHead) + "StartCharMetrics 2147483647\nC 65 ; N A ;\nC 86 ; N V ;\n" +
                       "StartKernPairs 2147483647\nKPX A V -50\n";
    long before = env.calls;
    ASSERT_EQ(1, Parse(text));
    EXPECT_EQ(3, font.numglyphs);
    // One 12-byte KPX line follows the announced 2147483647 pairs, so the capacity must stay
    // small.
    EXPECT_LT(font.capkernpairs, 100);
    EXPECT_LT(env.calls - before, 200);

    // the glyph table grows past its first block
    std::string many = std::string(kHead) + "StartCharMetrics 600\n";
    // Glyph i lands at GID i + 1 because .notdef takes 0, so GID 600 is g599 with width 599. The
    // glyphs are unencoded since codes end at 255.
    for (int i = 0; i < 600; ++i)
        many += "C -1 ; WX " + std::to_string(i) + " ; N g" + std::to_string(i) + " ;\n";
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(1, Parse(many));
    ASSERT_EQ(601, font.numglyphs);
    EXPECT_EQ(599, font.gid2width[600]);
    EXPECT_STREQ("g599", font.glyphnames[600]);
}

TEST_F(AfmTest, Refusals)
{
    std::string c4 = "C 1 ; N a ;\nC 2 ; N b ;\nC 3 ; N c ;\nC 4 ; N d ;\n";
    // Error 1058 reports the line where reading stopped, which for a missing FontName is the last
    // line of the file. Error 2551 names an unsupported kind of metrics file and carries no line
    // number.
    struct
    {
        const char *fault;
        std::string text;
        int errnum;
        const char *msg;
    } cases[] = {
        {"empty file", "", 1058, "AFM file 'test.afm': Syntax error in line 0"},
        {"code 256", std::string(kHead) + "StartCharMetrics 1\nC 256 ; N x ;\n", 1058,
         "AFM file 'test.afm': Syntax error in line 4"},
        {"character line before StartCharMetrics", std::string(kHead) + "C 65 ; N A ;\n", 1058,
         "AFM file 'test.afm': Syntax error in line 3"},
        {"count 0", std::string(kHead) + "StartCharMetrics 0\n", 1058,
         "AFM file 'test.afm': Syntax error in line 3"},
        {"more lines than the count plus 4", std::string(kHead) + "StartCharMetrics 1\n" + c4 + "C 5 ; N e ;\nC 6 ; N f ;\n",
         1058, "AFM file 'test.afm': Syntax error in line 9"},
        {"a second StartCharMetrics", std::string(kHead) + "StartCharMetrics 1\nC 1 ; N a ;\nStartCharMetrics 9\n",
         1058, "AFM file 'test.afm': Syntax error in line 5"},
        {"width key without value", std::string(kHead) + "StartCharMetrics 1\nC 1 ; N a ; WX\n", 1058,
         "AFM file 'test.afm': Syntax error in line 4"},
        {"three bounding box values", std::string(kHead) + "FontBBox 0 0 10\n", 1058,
         "AFM file 'test.afm': Syntax error in line 3"},
        {"pairs not announced", std::string(kHead) + "KPX A V -80\n", 1058,
         "AFM file 'test.afm': Syntax error in line 3"},
        {"pair without a number", std::string(kHead) + "StartKernPairs 1\nKPX A V x\n", 1058,
         "AFM file 'test.afm': Syntax error in line 4"},
        {"no FontName", "StartFontMetrics 4.1\nWeight Bold\n", 1058, "AFM file 'test.afm': Syntax error in line 2"},
        {"CID font", std::string(kHead) + "IsCIDFont true\n", 2551, "'CID font' metrics file type not supported"},
        {"composite font", "StartCompFontMetrics 1.0\n", 2551, "'ACFM' metrics file type not supported"},
        {"master font", "StartMasterFontMetrics 4.0\n", 2551, "'AMFM' metrics file type not supported"},
    };
    for (auto &c : cases)
    {
        Renew();
        int errnum = 0;
        EXPECT_EQ(0, Parse(c.text, true, &errnum)) << c.fault;
        EXPECT_EQ(c.errnum, errnum) << c.fault;
        EXPECT_STREQ(c.msg, pdc_get_errmsg(pdc)) << c.fault;
    }
    // an unknown key only warns; "IsCIDFont false" is an ordinary font
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    EXPECT_EQ(1, Parse(std::string(kHead) + "MadeUpKey 1\nIsCIDFont false\n"));
}

TEST(AfmSweep, AllocationFailures)
{
    // One encoded glyph, one unencoded glyph and a kerning pair take the reader through both
    // sections in a single short file.
    std::string text = std::string(kHead) + "StartCharMetrics 2\nC 65 ; WX 600 ; N A ;\nC -1 ; N V ;\n" +
                       "StartKernPairs 1\nKPX A V -50\nEndFontMetrics\n";
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdf_register_errtab(pdc);
            pdc__create_lorv(pdc, "sweep.afm", text.data(), text.size(), "");
            fnt_font font;
            fnt_init_font(pdc, &font);
            // A volatile pointer keeps its value across the longjmp that brings a raised error
            // back to the setjmp below.
            fnt_font *volatile f = &font;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                pdc_file *fp = pdc_fsearch_fopen(pdc, "sweep.afm", nullptr, "AFM ", PDC_FILE_TEXT);
                // A failed allocation can also show up as a null file instead of a raised error;
                // then there is nothing to parse.
                if (fp != nullptr)
                    fnt_parse_afm(&font, fp, "sweep.afm", pdc_true);
            }
            // The outcome is saved first because the record, perhaps half filled, and the virtual
            // file must be released on both paths. The rethrow comes last since it does not return
            // here.
            bool raised = pdc_catch_intern(pdc);
            fnt_cleanup_font(f);
            pdc__delete_lorv(pdc, "sweep.afm");
            if (raised)
                pdc_rethrow(pdc);
        });
}

} // namespace
