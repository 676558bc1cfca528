// The PFM reader over the generated fixtures (tools/make_type1_fixtures.py): names, widths,
// the pitch decision, character sets, kerning and the refused files.
#include <string>

#include <gtest/gtest.h>

#include "api/pdf_errtab.h"
#include "type1_test_util.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_encoding.h"
#include "options/pdc_resource.h"
#include "support/fault_sweep.h"

namespace
{

std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/type1/" + name;
}

struct PfmTest : vtest::FontRecordTest
{
    int first = -1, last = -1;
    // Renews the record first, so that one test can read several files in a row. Refusing a file
    // is not an exception: the parser returns 0 and leaves the error in the core, where the caller
    // reads its number and text. If the parser did raise an error, the check fails and rc stays
    // -1.
    int Parse(const std::string &name, bool kerning = true)
    {
        Renew();
        std::string path = Fixture(name);
        pdc_file *fp = pdc_fsearch_fopen(pdc, path.c_str(), nullptr, "PFM ", PDC_FILE_BINARY);
        EXPECT_NE(nullptr, fp) << path;
        int rc = -1;
        EXPECT_EQ(0, VTEST_ERRNUM(pdc, rc = fnt_parse_pfm(&font, fp, path.c_str(), kerning, &first, &last)))
            << pdc_get_errmsg(pdc);
        return rc;
    }
};

TEST_F(PfmTest, NamesWidthsMetricsAndKerning)
{
    ASSERT_EQ(1, Parse("NimbusSans-Cut.pfm"));
    EXPECT_STREQ("NimbusSans-Cut", font.name);
    EXPECT_STREQ("Nimbus Sans", font.familyname);
    EXPECT_EQ(fnt_Type1, font.m.type);
    EXPECT_EQ(32, first);
    EXPECT_EQ(126, last);
    // codes 32..126 are glyphs 1..95 in WinAnsi order
    EXPECT_EQ(96, font.numglyphs);
    EXPECT_EQ(1, font.code2gid[32]);
    // Codes 32 to 126 are 95 glyphs, and glyph 0 makes 96. With code 32 at GID 1, code 0x41 (65)
    // has GID 34.
    EXPECT_EQ(0x41, font.gid2unicode[font.code2gid[0x41]]);
    EXPECT_STREQ("A", font.glyphnames[font.code2gid[0x41]]);
    EXPECT_EQ(667, font.gid2width[font.code2gid[0x41]]);
    EXPECT_EQ(0, font.m.isFixedPitch);
    EXPECT_EQ(250, font.m.defWidth);
    EXPECT_EQ(250, font.gid2width[0]);
    EXPECT_EQ(0, font.m.flags & FNT_SERIF) << "family 0x20 is no serif";
    EXPECT_EQ(718, font.m.ascender);
    EXPECT_EQ(-207, font.m.descender);
    EXPECT_EQ(-151, font.m.underlinePosition);
    EXPECT_DOUBLE_EQ(1000, font.m.urx);
    // the pair with value 0 is dropped
    EXPECT_EQ(2, font.numkernpairs);
    // The parser leaves the pairs in the order it read them, and the lookup relies on sorted
    // pairs, so the caller sorts first. 0x41 and 0x56 are A and V.
    fnt_sort_kernpairs(&font);
    EXPECT_EQ(-70, fnt_get_kernvalue(&font, font.code2gid[0x41], font.code2gid[0x56]));

    ASSERT_EQ(1, Parse("NimbusSans-Cut.pfm", false));
    EXPECT_EQ(0, font.numkernpairs) << "without kerning the table is not read";
}

TEST_F(PfmTest, PitchFamiliesAndCharacterSets)
{
    struct
    {
        const char *file;
        int fixed;
        int defwidth;
        int symbol;
        double italic;
    } cases[] = {
        // no width table: every glyph has dfMaxWidth
        {"fixed-pitch.pfm", 1, 1000, 0, 0.0},
        // decorative: character set 2, builtin
        {"decorative-family.pfm", 1, 1000, 1, 0.0},
        {"cyrillic-charset.pfm", 1, 1000, 0, 0.0},
        {"italic-slant.pfm", 0, 250, 0, -12.0},
    };
    for (auto &c : cases)
    {
        ASSERT_EQ(1, Parse(c.file)) << c.file << pdc_get_errmsg(pdc);
        EXPECT_EQ(c.fixed, font.m.isFixedPitch) << c.file;
        EXPECT_EQ(c.defwidth, font.m.defWidth) << c.file;
        // Glyph 0 takes the default width in both groups: 1000 in the fixed-pitch rows, 250 in the
        // italic one.
        EXPECT_EQ(c.defwidth, font.gid2width[0]) << c.file;
        EXPECT_EQ(c.symbol, font.issymbfont) << c.file;
        EXPECT_DOUBLE_EQ(c.italic, font.m.italicAngle) << c.file;
    }
    // cp1251 is an 8-bit encoding of its own
    ASSERT_EQ(1, Parse("cyrillic-charset.pfm"));
    // The slot of the encoding is left open: any number from 0 up will do, as long as it is not
    // WinAnsi.
    EXPECT_NE(pdc_winansi, font.enc);
    EXPECT_GE(font.enc, 0);
    // the builtin character set names only the space
    ASSERT_EQ(1, Parse("decorative-family.pfm"));
    EXPECT_STREQ("space", font.glyphnames[1]);
    EXPECT_TRUE(fnt_is_pua(font.gid2unicode[2]));
    // an unknown character set warns and is taken as builtin
    ASSERT_EQ(1, Parse("charset-128.pfm"));
    EXPECT_EQ(1, font.issymbfont);
}

TEST_F(PfmTest, NamesAreBytes)
{
    // a name that begins with FE FF is not read as UTF-16 past its terminator
    ASSERT_EQ(1, Parse("name-begins-like-utf16.pfm"));
    // FE FF is the UTF-16 byte order mark. Text read as UTF-16 ends at two zero bytes, while these
    // names end at a single one, so such a reading would run on into the data behind. The family
    // name is the tightest case, with nothing but the two mark bytes.
    EXPECT_STREQ("\xfe\xffX", font.name);
    EXPECT_STREQ("\xfe\xff", font.familyname);
}

TEST_F(PfmTest, CorruptFiles)
{
    const char *files[] = {
        "version-0300.pfm",           "firstchar-above-lastchar.pfm", "device-name-case.pfm",
        "width-table-beyond-file.pfm", "kern-table-beyond-file.pfm",  "names-beyond-file.pfm",
    };
    for (const char *f : files)
    {
        // Parse itself checks that no error was raised, so a corrupt file must end in the return
        // value 0 with number and message stored. The message repeats the path as it was passed
        // in.
        EXPECT_EQ(0, Parse(f)) << f;
        EXPECT_EQ(PDF_E_FONT_CORRUPT_FILE, pdc_get_errnum(pdc)) << f;
        EXPECT_EQ("Corrupt PFM font file " + Fixture(f), pdc_get_errmsg(pdc)) << f;
    }
    // a kerning table beyond the file is not looked at without kerning
    EXPECT_EQ(1, Parse("kern-table-beyond-file.pfm", false));
}

TEST(PfmEncoding, CodeRanges)
{
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();
    pdf_register_errtab(pdc);
    struct
    {
        int first, last, glyphs, gid_of_first;
    } cases[] = {{0, 255, 256, 0}, {32, 255, 225, 1}, {65, 65, 2, 1}};
    // Glyph 0 is .notdef, and the codes follow from GID 1, so 32 to 255 gives 224 + 1 = 225 glyphs
    // and the single code 65 gives 2. A range that starts at code 0 adds no extra glyph, since
    // code 0 is glyph 0 itself: 256.
    for (auto &c : cases)
    {
        fnt_font font;
        fnt_init_font(pdc, &font);
        EXPECT_EQ(0, VTEST_ERRNUM(pdc, fnt_set_pfm_encoding(&font, 0, c.first, c.last)));
        EXPECT_EQ(c.glyphs, font.numglyphs) << c.first;
        EXPECT_EQ(c.gid_of_first, font.code2gid[c.first]) << c.first;
        EXPECT_STREQ(".notdef", font.glyphnames[0]);
        fnt_cleanup_font(&font);
    }
    pdc_tmlist_cleanup(pdc);
    pdc_delete_core(pdc);
    // Temporary memory is released before the core that holds it; only then does a count of 0 show
    // that nothing leaked.
    EXPECT_EQ(0, env.live);
}

TEST(PfmSweep, AllocationFailures)
{
    std::string path = Fixture("NimbusSans-Cut.pfm");
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdf_register_errtab(pdc);
            fnt_font font;
            fnt_init_font(pdc, &font);
            // The pointer is read after a longjmp may have returned to the setjmp below, and
            // volatile keeps its value reliable there.
            fnt_font *volatile f = &font;
            // The record lives in this function, so the error is caught here, the record cleaned
            // up and the error raised again for the sweep to see. Without this frame the jump
            // would pass over the record and its memory would be lost.
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                int first, last;
                pdc_file *fp = pdc_fsearch_fopen(pdc, path.c_str(), nullptr, "PFM ", PDC_FILE_BINARY);
                if (fp != nullptr)
                    fnt_parse_pfm(&font, fp, path.c_str(), pdc_true, &first, &last);
            }
            bool raised = pdc_catch_intern(pdc);
            fnt_cleanup_font(f);
            if (raised)
                pdc_rethrow(pdc);
        });
}

} // namespace
