// Reading TrueType and OpenType fonts into the font-file record: fixture fonts of the Debian
// font packages cross-checked with FreeType, small crafted fonts, and damaged images.
#include <math.h>

#include "fontfile/tt_test_util.h"

#ifdef VELLOX_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#endif

#include "fontfile/fnt_cmap.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_resource.h"

namespace
{

using vtest::SystemFont;

const SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"};

const SystemFont kFixtureFonts[] = {
    kDejaVu,
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", "fonts-liberation2"},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSerif-Italic.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSansLinearB-Regular.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf", "fonts-font-awesome"},
    {"/usr/share/fonts/opentype/font-awesome/FontAwesome.otf", "fonts-font-awesome"},
    {"/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff", "fonts-font-awesome"},
    {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "fonts-wqy-zenhei"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf", "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf", "fonts-urw-base35"},
    {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf", "fonts-texgyre"},
    {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-bolditalic.otf", "fonts-texgyre"},
};

// Builds the path from the compile-time VELLOX_FIXTURES directory, so the crafted fonts are found
// whatever the working directory is.
std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/fontfile/" + name;
}

// Adds nothing to vtest::TTTest. It gives the tests below their own suite name and is the base of
// the parameterised suites, which add WithParamInterface.
struct TTFontTest : vtest::TTTest
{
};

// ---- every fixture font against FreeType ----------------------------------------------------

#ifdef VELLOX_HAVE_FREETYPE
struct FreeTypeCheck : TTFontTest, ::testing::WithParamInterface<SystemFont>
{
};

// Glyph count, the glyph of every code point from U+0001 to U+10FFFF, and the advance
// width of every glyph agree with FreeType. Glyphs without a cmap entry may in addition be
// found through their glyph name or a Private Use value handed out to them.
TEST_P(FreeTypeCheck, GlyphIdsWidthsAndCmapLookupsAgree)
{
    const SystemFont f = GetParam();
    VTEST_REQUIRE_FONT(f);
    bool ttc = strstr(f.path, ".ttc") != nullptr;
    // A collection is checked for its members 0 and 1, any other file just once. The same index
    // goes to FreeType as the face index, so both sides read the same member.
    for (int member = 0; member < (ttc ? 2 : 1); ++member)
    {
        SCOPED_TRACE(std::string(f.path) + " member " + std::to_string(member));
        // ttf and font live in the fixture and are reused by each pass, so the previous member's
        // data is released and font initialised again before the next Load. Clearing ttf leaves no
        // dangling pointer if that Load fails.
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        // For a collection the font name selects the member by number, as ":0" or ":1".
        std::string fontname = ttc ? ":" + std::to_string(member) : "font";
        ASSERT_EQ(Load(f.path, fontname.c_str()), 1) << ErrMsg();

        FT_Library lib;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, f.path, member, &face), 0);
        EXPECT_EQ(font.numglyphs, face->num_glyphs);
        EXPECT_EQ(ttf->unitsPerEm, face->units_per_EM);

        int upem = face->units_per_EM;
        long widthdiff = 0;
        for (int g = 0; g < font.numglyphs && g < face->num_glyphs; ++g)
        {
            FT_Fixed adv = 0;
            FT_Get_Advance(face, (FT_UInt)g, FT_LOAD_NO_SCALE, &adv);
            // FT_LOAD_NO_SCALE gives the advance in font units, while gid2width holds thousandths
            // of the em. With 2048 units per em, an advance of 1229 gives 600.1 and is expected as
            // 600.
            double w = adv * 1000.0 / upem;
            int expect = (int)floor(w + 0.5);
            // The counter is only reached on a mismatch, because && stops early. Seven wrong
            // widths print five messages, and the check after the loop still reports the full
            // count of 7.
            if (font.gid2width[g] != expect && widthdiff++ < 5)
                ADD_FAILURE() << "glyph " << g << " width " << font.gid2width[g] << " vs " << expect;
        }
        EXPECT_EQ(widthdiff, 0);

        // the charset of a CFF font names its glyphs as FreeType does
        if (ttf->tab_CFF_ != nullptr && !ttf->tab_CFF_->iscid && FT_HAS_GLYPH_NAMES(face))
        {
            ASSERT_NE(font.glyphnames, nullptr);
            long namediff = 0;
            // Glyph 0 is left out, the comparison starts at the first glyph after it.
            for (int g = 1; g < font.numglyphs; ++g)
            {
                char ftname[128] = "";
                FT_Get_Glyph_Name(face, (FT_UInt)g, ftname, sizeof ftname);
                // A missing name is compared as an empty string, so strcmp never gets a null
                // pointer and the glyph only passes if FreeType has no name for it either.
                const char *ours = font.glyphnames[g] != nullptr ? font.glyphnames[g] : "";
                if (strcmp(ours, ftname) != 0 && namediff++ < 5)
                    ADD_FAILURE() << "glyph " << g << " named " << ours << " vs " << ftname;
            }
            EXPECT_EQ(namediff, 0);
        }

        long mapped = 0, extra = 0, wrong = 0;
        for (FT_ULong cp = 1; cp <= 0x10FFFF; ++cp)
        {
            // Glyph 0 means "not mapped" on both sides, so the two branches below separate code
            // points FreeType maps, which must agree exactly, from those only our lookup maps,
            // which need a reason.
            int ftgid = (int)FT_Get_Char_Index(face, cp);
            int ours = fnt_unicode2gid(&font, (int)cp);
            if (ftgid != 0)
            {
                ++mapped;
                if (ours != ftgid && wrong++ < 5)
                    ADD_FAILURE() << "U+" << std::hex << cp << ": " << std::dec << ours << " vs "
                                  << ftgid;
            }
            else if (ours != 0)
            {
                const char *name = font.glyphnames != nullptr ? font.glyphnames[ours] : nullptr;
                // The name alone must lead back to this very code point; a glyph whose name stands
                // for some other value does not excuse the extra mapping.
                bool byname = name != nullptr && pdc_glyphname2utf32(pdc, name) == (int)cp;
                // Both conditions are needed: the glyph's recorded Unicode value is this code
                // point, and the code point lies in a Private Use range. An ordinary character
                // found this way still counts as extra.
                bool bypua = font.gid2unicode[ours] == (int)cp && fnt_is_pua((int)cp);
                if (!byname && !bypua && extra++ < 5)
                    ADD_FAILURE() << "U+" << std::hex << cp << " maps to glyph " << std::dec
                                  << ours << " which FreeType does not map";
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(extra, 0);
        // Without this check, a face in which FreeType maps nothing would pass the loop without
        // one comparison in the mapped branch.
        EXPECT_GT(mapped, 0);
        // The face goes first: FT_Done_FreeType also destroys the faces still open in the library,
        // so calling FT_Done_Face afterwards would use freed memory.
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, FreeTypeCheck, ::testing::ValuesIn(kFixtureFonts));

// Each of these needs an 'hmtx' entry in its table directory and a CFF table, since the test hides
// the first and takes the widths from the second.
const SystemFont kCffFonts[] = {
    {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf", "fonts-urw-base35"},
    {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf", "fonts-texgyre"},
    // CID-keyed: the widths come from each Font DICT's own local subroutines
    {VELLOX_FIXTURES "/fontfile/cid-fd-subrs.otf", "(fixture)"},
};

struct CffWidthCheck : TTFontTest, ::testing::WithParamInterface<SystemFont>
{
};

// With 'hmtx' hidden the widths come from the charstrings (width operands, nominalWidthX,
// defaultWidthX) and still agree with FreeType's advances from the intact file.
TEST_P(CffWidthCheck, CharstringWidthsAgreeWithFreeType)
{
    const SystemFont f = GetParam();
    VTEST_REQUIRE_FONT(f);
    std::vector<unsigned char> img = vtest::ReadBytes(f.path);
    // DirEntry gives the position of the table's 16-byte directory record: tag at 0, checksum at
    // 4, offset at 8, length at 12. A result of 0 means the tag was not found.
    size_t e = vtest::DirEntry(img, "hmtx");
    ASSERT_NE(e, 0u);
    // Only the last letter of the tag changes, giving "hmtX". The table data stays where it is,
    // but a lookup by tag no longer finds it.
    img[e + 3] = 'X';
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    ASSERT_NE(ttf->tab_CFF_, nullptr);
    // Shows that the widths really were taken from the charstrings; otherwise the comparison below
    // could pass for a different reason.
    ASSERT_NE(ttf->tab_CFF_->widths, nullptr);

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    // FreeType opens the file on disk, not the patched image, so its advances are independent of
    // the code under test.
    ASSERT_EQ(FT_New_Face(lib, f.path, 0, &face), 0);
    ASSERT_EQ(font.numglyphs, face->num_glyphs);
    long diff = 0;
    for (int g = 0; g < font.numglyphs; ++g)
    {
        FT_Fixed adv = 0;
        FT_Get_Advance(face, (FT_UInt)g, FT_LOAD_NO_SCALE, &adv);
        int expect = (int)floor(adv * 1000.0 / face->units_per_EM + 0.5);
        if (font.gid2width[g] != expect && diff++ < 5)
            ADD_FAILURE() << "glyph " << g << " width " << font.gid2width[g] << " vs " << expect;
    }
    EXPECT_EQ(diff, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
INSTANTIATE_TEST_SUITE_P(Fonts, CffWidthCheck, ::testing::ValuesIn(kCffFonts));
#endif

// ---- names, values and flags of fixture fonts -------------------------------------------------

TEST_F(TTFontTest, DejaVuSansGivesItsNamesAndMetrics)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    ASSERT_EQ(Load(kDejaVu.path), 1) << ErrMsg();
    EXPECT_STREQ(font.name, "DejaVuSans");
    EXPECT_STREQ(font.m.name, "DejaVuSans");
    EXPECT_STREQ(font.familyname, "DejaVu Sans");
    EXPECT_STREQ(font.outlineformat, "TTF");
    EXPECT_STREQ(font.filename, kDejaVu.path);
    EXPECT_EQ(ttf->unitsPerEm, 2048);
    EXPECT_EQ(font.weight, 400);
    EXPECT_FALSE(font.issymbfont);
    // 1229 * 1000 / 2048 is 600.1, which rounds to a default width of 600.
    EXPECT_EQ(font.m.defWidth, tt_round(1229 * 1000.0 / 2048)) << "glyph 0 is 1229 units wide";
    EXPECT_EQ(font.gid2width[fnt_unicode2gid(&font, 'A')], 684);
    EXPECT_NE(font.codepageranges[0] & 1u, 0u) << "cp1252";
    char buf[256];
    EXPECT_GT(tt_cpflag2codepage(font.codepageranges[0], font.codepageranges[1], buf), 0);
    // Each code page name is followed by a space, so searching for the name with its space matches
    // a complete entry.
    EXPECT_NE(strstr(buf, "cp1252 "), nullptr);
    ASSERT_NE(font.glyphnames, nullptr);
    EXPECT_STREQ(font.glyphnames[fnt_unicode2gid(&font, 'A')], "A");
    // A result of 0 is the opposite case to the symbol font further down, where the same call
    // returns 2 and fills code2gid.
    EXPECT_EQ(fnt_create_tt_encoding(ttf), 0) << "a Unicode font has no built-in encoding";
    // (3,10) format 12 is read; a subset carries the (3,1) format 4 subtable
    const tt_tab_cmap *cm = ttf->tab_cmap;
    EXPECT_NE(cm->cmap12, nullptr);
    EXPECT_EQ(cm->cmap4, nullptr);
    EXPECT_EQ(cm->platform, 3);
    EXPECT_EQ(cm->encoding, 1);
    EXPECT_EQ(cm->format, 4);
}

TEST(TTCodePages, ListsEachBitWithItsCodePage)
{
    char buf[256];
    // Bit 0 of the first word and bit 31 of the second are the two ends of the 64-bit flag set, so
    // this checks the order of the words as well as the order of the output.
    EXPECT_EQ(tt_cpflag2codepage(1u, 0x80000000u, buf), 2);
    EXPECT_STREQ(buf, "cp1252 cp437 ");
    // All 64 bits are set but only 31 names come out: bits without a code page are neither counted
    // nor listed.
    EXPECT_EQ(tt_cpflag2codepage(0xFFFFFFFFu, 0xFFFFFFFFu, buf), 31);
    // The longest possible list must fit the 256-byte buffers that callers such as this test pass
    // without giving a size.
    EXPECT_LT(strlen(buf), 200u);
}

// A WOFF file unpacks to the same font as the TrueType file it was made from.
TEST_F(TTFontTest, WoffLoadsLikeItsTrueTypeFile)
{
    const SystemFont ttfont = {"/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf",
                               "fonts-font-awesome"};
    const SystemFont woff = {"/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff",
                             "fonts-font-awesome"};
    VTEST_REQUIRE_FONT(ttfont);
    VTEST_REQUIRE_FONT(woff);
    ASSERT_EQ(Load(woff.path), 1) << ErrMsg();
    EXPECT_EQ(font.fp, nullptr) << "the WOFF file is closed, its image replaced";
    int ng = font.numglyphs;
    // The values are copied into vectors and a string because the arrays belong to font and are
    // gone after the cleanup below, before the second file is read.
    std::vector<int> uni(font.gid2unicode, font.gid2unicode + ng);
    std::vector<pdc_ushort> widths(font.gid2width, font.gid2width + ng);
    std::string name = font.name;

    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(Load(ttfont.path), 1) << ErrMsg();
    EXPECT_EQ(font.numglyphs, ng);
    EXPECT_EQ(std::vector<int>(font.gid2unicode, font.gid2unicode + ng), uni);
    EXPECT_EQ(std::vector<pdc_ushort>(font.gid2width, font.gid2width + ng), widths);
    EXPECT_EQ(name, font.name);
}

// ---- collections ----------------------------------------------------------------------------

const SystemFont kZenHei = {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "fonts-wqy-zenhei"};

TEST_F(TTFontTest, CollectionMemberByNumberAndByFullName)
{
    VTEST_REQUIRE_FONT(kZenHei);
    std::string member1 = std::string(kZenHei.path) + ":1";
    // A name that starts with a colon is taken as a member number, here member 1, instead of a
    // font name.
    ASSERT_EQ(Load(kZenHei.path, ":1"), 1) << ErrMsg();
    EXPECT_EQ(font.fp, nullptr) << "the collection is closed once its member is copied";
    std::string fullname = ttf->fullname != nullptr ? ttf->fullname : "";
    std::string name1 = font.name;
    int ng1 = font.numglyphs;

    // the member's own name finds the same member
    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(Load(kZenHei.path, "WenQuanYi Zen Hei Mono"), 1) << ErrMsg();
    EXPECT_EQ(name1, font.name);
    EXPECT_EQ(ng1, font.numglyphs);

    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(Load(kZenHei.path, ":"), 1) << "a colon at the end picks member 0";
    // Members 0 and 1 must differ in name, otherwise the comparisons above could not tell whether
    // the right member was picked.
    EXPECT_NE(name1, font.name);
}

TEST_F(TTFontTest, CollectionMembersThatDoNotExistAreRefused)
{
    VTEST_REQUIRE_FONT(kZenHei);
    // One of each kind of bad request: a number past the last member, a non-number, a negative
    // number and an unknown name. They share one error number and message.
    const char *names[] = {":9", ":x", ":-1", "No Such Font"};
    for (const char *n : names)
    {
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        // Calls the file reader directly, since the refusal happens while the member is being
        // chosen, before any table is parsed.
        EXPECT_EQ(fnt_read_tt_fontfile(pdc, kZenHei.path, n, &font, pdc_false), 0) << n;
        EXPECT_EQ(pdc_get_errnum(pdc), 7074) << n;
        EXPECT_EQ(ErrMsg(), std::string("Font not found in TrueType Collection file '") +
                                kZenHei.path + "'");
        EXPECT_EQ(font.img, nullptr);
    }
}

// A collection whose member lists two tables that each lie inside the file but together
// need more than the file holds: the image is never allocated for the sum.
TEST_F(TTFontTest, CollectionMemberLargerThanTheFileIsCorrupt)
{
    // 60 bytes: a 12-byte collection header, one 4-byte member offset, a 12-byte font header and
    // two 16-byte table records. The member therefore starts at 16, its table count is at 20 and
    // its records start at 28.
    std::vector<unsigned char> d(12 + 4 + 12 + 32, 0);
    memcpy(&d[0], "ttcf", 4);
    vtest::PutBE32(d, 4, 0x00010000);
    vtest::PutBE32(d, 8, 1);
    vtest::PutBE32(d, 12, 16);
    vtest::PutBE32(d, 16, 0x00010000);
    vtest::PutBE16(d, 20, 2);
    for (int i = 0; i < 2; ++i)
    {
        memcpy(&d[28 + 16 * i], i == 0 ? "glyf" : "head", 4);
        vtest::PutBE32(d, 28 + 16 * i + 8, 0);
        // Each table claims offset 0 and length 60, which is exactly the whole file and so valid
        // on its own. Together they need 120 bytes, and only a check of the sum can notice that.
        vtest::PutBE32(d, 28 + 16 * i + 12, (uint32_t)d.size());
    }
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_read_tt_image(pdc, d.data(), d.size(), "sum.ttc", ":0", &font)),
              7073);
    EXPECT_EQ(ErrMsg(), "Corrupt TrueType font file 'sum.ttc'");
    EXPECT_EQ(font.img, nullptr);
}

// ---- damaged and refused files ----------------------------------------------------------------

struct Refusal
{
    // Label shown in the test trace, so that a failure names the damaged case.
    const char *fault;
    // Changes the image in place and may also resize it, as Truncated does; the test hands it a
    // fresh copy each time.
    void (*patch)(std::vector<unsigned char> &d);
    // Return value expected from Load; 0 is a refusal.
    int result;
    int errnum;
    const char *message; // with the file name appended for the corrupt-file error
};

// The table count is the 16-bit big-endian field at offset 4 of the font header.
void Tables65(std::vector<unsigned char> &d) { vtest::PutBE16(d, 4, 65); }
void Tables0(std::vector<unsigned char> &d) { vtest::PutBE16(d, 4, 0); }
// The table directory at the front survives, but tables whose data lies in the second half now
// point past the end.
void Truncated(std::vector<unsigned char> &d) { d.resize(d.size() / 2); }
// Renames an existing entry instead of adding one, so the table count and all offsets stay valid
// and the tag is the only difference. The base font must have a 'GPOS' table.
void Sbix(std::vector<unsigned char> &d) { memcpy(&d[vtest::DirEntry(d, "GPOS")], "sbix", 4); }
void Bhed(std::vector<unsigned char> &d) { memcpy(&d[vtest::DirEntry(d, "GSUB")], "bhed", 4); }
// With both tags present the expected error is 7060, so this fixes which of the two checks wins.
void BhedAndSbix(std::vector<unsigned char> &d)
{
    Sbix(d);
    Bhed(d);
}
void Woff2(std::vector<unsigned char> &d) { memcpy(&d[0], "wOF2", 4); }
void TableOffsetHuge(std::vector<unsigned char> &d)
{
    // The offset alone is beyond the file, and adding any length of 16 or more overflows 32 bits:
    // 0xFFFFFFF0 + 16 wraps to 0. A bounds check on a wrapped sum would let it through.
    vtest::PutBE32(d, vtest::DirEntry(d, "hmtx") + 8, 0xFFFFFFF0u);
}
void HmtxCountAboveGlyphs(std::vector<unsigned char> &d)
{
    // Offset 34 of 'hhea' holds the number of long metrics; 65535 is more than the glyph count of
    // the base font.
    vtest::PutBE16(d, vtest::TableOffset(d, "hhea") + 34, 0xFFFF);
}
void NameFormat7(std::vector<unsigned char> &d) { vtest::PutBE16(d, vtest::TableOffset(d, "name"), 7); }
void Cmap4EndNotFFFF(std::vector<unsigned char> &d)
{
    // hide the (3,10) format-12 entry, then break the terminating segment of (3,1) format 4
    size_t cmap = vtest::TableOffset(d, "cmap");
    // Records of 8 bytes follow the 4-byte 'cmap' header: platform, encoding, then a 32-bit
    // offset. Bytes 1 and 3 are the low bytes of the first two fields. The bound of five records
    // is tied to the base font.
    for (size_t rec = cmap + 4; rec < cmap + 4 + 8 * 5; rec += 8)
        if (d[rec + 1] == 3 && d[rec + 3] == 10)
            d[rec + 3] = 11;
    // Takes the offset field of the fourth record, so it relies on the base font keeping its (3,1)
    // entry at index 3. Subtable offsets count from the start of 'cmap'.
    size_t sub = cmap + vtest::GetBE32(d, cmap + 4 + 8 * 3 + 4);
    unsigned segx2 = (unsigned)d[sub + 6] << 8 | d[sub + 7];
    // The end codes start at offset 14 and take segx2 bytes, so the last one is 2 bytes before
    // their end. With segx2 = 8 they sit at 14, 16, 18 and 20, and the one at 20 is changed.
    vtest::PutBE16(d, sub + 14 + segx2 - 2, 0xFFFE);
}
void NoCmap(std::vector<unsigned char> &d) { memcpy(&d[vtest::DirEntry(d, "cmap")], "cmaq", 4); }
void NoOutlines(std::vector<unsigned char> &d) { memcpy(&d[vtest::DirEntry(d, "glyf")], "glyq", 4); }

TEST_F(TTFontTest, DamagedAndUnsupportedFilesGiveTheirNumberedErrors)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    // Stays untouched; each case patches its own copy, so one fault cannot leak into the next
    // case.
    const std::vector<unsigned char> orig = vtest::ReadBytes(kDejaVu.path);
    const Refusal cases[] = {
        {"65 tables", Tables65, 0, 7063, "Bad number of tables: 65"},
        {"no tables", Tables0, 0, 7063, "Bad number of tables: 0"},
        {"truncated file", Truncated, 0, 7073, "Corrupt TrueType font file '"},
        {"sbix table", Sbix, 0, 7061, "TrueType bitmap font not supported (contains 'sbix' table)"},
        {"bhed table", Bhed, 0, 7060, "TrueType bitmap font not supported"},
        {"bhed and sbix", BhedAndSbix, 0, 7060, "TrueType bitmap font not supported"},
        {"WOFF2 signature", Woff2, 0, 7095, "WOFF2 font not supported (must be converted to TrueType)"},
        {"table offset near 4 GB", TableOffsetHuge, 0, 7073, "Corrupt TrueType font file '"},
        {"more long metrics than glyphs", HmtxCountAboveGlyphs, 0, 7073, "Corrupt TrueType font file '"},
        {"name table of unknown format", NameFormat7, 0, 7073, "Corrupt TrueType font file '"},
        {"format 4 without 0xFFFF terminator", Cmap4EndNotFFFF, 0, 7073, "Corrupt TrueType font file '"},
        {"no cmap table", NoCmap, 0, 7064, "Font contains only unsupported encodings (cmaps)"},
    };
    for (const Refusal &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::vector<unsigned char> d = orig;
        c.patch(d);
        std::string path = vtest::WriteTmp("refused.ttf", d);
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        // Several neighbouring cases expect the same number, 7073. Clearing it first means a
        // number left over from the previous case cannot satisfy the check.
        pdc_reset_errnum(pdc);
        EXPECT_EQ(Load(path), c.result);
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum);
        std::string msg = c.message;
        // The corrupt-file message ends in the file name and a closing quote; the path is only
        // known once the temporary file is written, so the table holds just the beginning.
        if (c.errnum == 7073)
            msg += path + "'";
        EXPECT_EQ(ErrMsg(), msg);
    }
}

TEST_F(TTFontTest, FontWithoutOutlinesStillReads)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::vector<unsigned char> d = vtest::ReadBytes(kDejaVu.path);
    NoOutlines(d);
    EXPECT_EQ(LoadImage(d), 1) << ErrMsg();
    // Reading succeeds with 1 and yet leaves an error number, so the return value alone does not
    // tell a caller that the outlines are missing.
    EXPECT_EQ(pdc_get_errnum(pdc), 7076) << "recorded for the caller to decide";
}

// 'post' names more glyphs than 'maxp' counts: the glyph count stays that of 'maxp', so
// the widths and names sized by it are never read or written past their end.
TEST_F(TTFontTest, PostNeverRaisesTheGlyphCount)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::vector<unsigned char> d = vtest::ReadBytes(kDejaVu.path);
    vtest::PutBE16(d, vtest::TableOffset(d, "maxp") + 4, 40);
    // The number of long metrics has to go down together with the glyph count, because a font with
    // more long metrics than glyphs is refused as corrupt.
    vtest::PutBE16(d, vtest::TableOffset(d, "hhea") + 34, 40);
    ASSERT_EQ(LoadImage(d), 1) << ErrMsg();
    EXPECT_EQ(font.numglyphs, 40);
    EXPECT_EQ(ttf->numGlyphs, 40);
    // Confirms that 'post' still claims more than 40 glyphs, so the case is really exercised.
    EXPECT_GT(ttf->tab_post->numberOfGlyphs, 40);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x4E00), 0);
    // Valid glyph ids run from 0 to 39. A lookup returning 40 or more would index past arrays such
    // as gid2width, which have one element per glyph.
    for (int u = 1; u < 0x10000; ++u)
        ASSERT_LT(fnt_unicode2gid(&font, u), 40) << u;
}

// A version 0.5 'maxp' (6 bytes) that is the last thing in the file reads: only the fields
// of its version are read.
TEST_F(TTFontTest, ShortMaxpAtTheEndOfTheFile)
{
    const SystemFont otf = {"/usr/share/fonts/opentype/font-awesome/FontAwesome.otf",
                            "fonts-font-awesome"};
    VTEST_REQUIRE_FONT(otf);
    std::vector<unsigned char> d = vtest::ReadBytes(otf.path);
    size_t entry = vtest::DirEntry(d, "maxp");
    // The record's length must be 6, the size of a version 0.5 table; the copy below takes exactly
    // that many bytes.
    ASSERT_EQ(vtest::GetBE32(d, entry + 12), 6u);
    size_t at = vtest::GetBE32(d, entry + 8);
    // The bytes are copied out first because a vector must not be given iterators into itself as
    // the source of an insert.
    std::vector<unsigned char> maxp(d.begin() + (long)at, d.begin() + (long)at + 6);
    // The new offset is the size before the insert, which is where the appended copy will begin.
    // The old bytes stay in place, so no other table moves.
    vtest::PutBE32(d, entry + 8, (uint32_t)d.size());
    d.insert(d.end(), maxp.begin(), maxp.end());
    ASSERT_EQ(LoadImage(d), 1) << ErrMsg();
    EXPECT_STREQ(font.outlineformat, "OTF");
    // Bytes 4 and 5 are the big-endian glyph count: 0x02 and 0x50 would give 592.
    EXPECT_EQ(font.numglyphs, maxp[4] << 8 | maxp[5]);
}

// ---- small crafted fonts ----------------------------------------------------------------------

// An empty glyph has no outline box (yMax 0), and an empty last glyph, whose data ends
// exactly at the end of 'glyf', is read like any other.
TEST_F(TTFontTest, VerticalOriginsOfEmptyGlyphsIncludingTheLast)
{
    // The third argument asks for vertical metrics; without them gid2vmetric would have nothing to
    // check.
    ASSERT_EQ(Load(Fixture("vertical-empty-last-glyph.ttf"), "font", true), 1) << ErrMsg();
    ASSERT_NE(font.gid2vmetric, nullptr);
    ASSERT_EQ(font.numglyphs, 3);
    // The height is the top side bearing plus the glyph's yMax, so 100 + 600 gives 700 for glyph 0
    // and 120 + 700 gives 820 for glyph 1.
    EXPECT_EQ(font.gid2vmetric[0].height, 100 + 600);
    EXPECT_EQ(font.gid2vmetric[1].height, 120 + 700);
    EXPECT_EQ(font.gid2vmetric[2].height, 130) << "empty last glyph: topSideBearing + 0";
    EXPECT_EQ(font.gid2vmetric[2].advance, 1000);
}

// A symbol font: code 0x41 of the built-in encoding uses the glyph of U+F041.
TEST_F(TTFontTest, SymbolFontBuiltinEncodingUsesTheF0xxGlyphs)
{
    ASSERT_EQ(Load(Fixture("symbol-f020.ttf")), 1) << ErrMsg();
    EXPECT_TRUE(font.issymbfont);
    EXPECT_EQ(ttf->enc, -2);
    // The base is added to a code to reach its character: 0xF000 + 0x41 is U+F041, which is why
    // both lookups below must give the same glyph.
    EXPECT_EQ(ttf->symbolbase, 0xF000);
    int gidA = fnt_unicode2gid(&font, 0xF041);
    ASSERT_GT(gidA, 0);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x41), gidA) << "codes 32..255 find the symbol glyphs";
    EXPECT_EQ(fnt_create_tt_encoding(ttf), 2);
    EXPECT_EQ(font.code2gid[0x41], gidA);
    // gid2code is the reverse of code2gid, so both directions are checked for the same pair.
    EXPECT_EQ(font.gid2code[gidA], 0x41);
    // A code whose symbol character has no glyph stays at 0.
    EXPECT_EQ(font.code2gid[0x42], 0);
}

// A format-2 (CJK double-byte) subtable is parsed and sets the character collection; its
// glyphs still get Unicode values from their names.
TEST_F(TTFontTest, Cmap2FontIsParsed)
{
    ASSERT_EQ(Load(Fixture("cmap-format2.ttf")), 1) << ErrMsg();
    ASSERT_NE(ttf->tab_cmap->cmap2, nullptr);
    EXPECT_EQ(ttf->charcoll, 2) << "Windows encoding 3 is GB1";
    EXPECT_EQ(font.gid2unicode[1], '1') << "glyph 'one'";
    EXPECT_EQ(font.gid2unicode[2], '2') << "glyph 'two'";
    ASSERT_NE(font.glyphnames, nullptr);
    EXPECT_STREQ(font.glyphnames[1], "one");
}

// With a CMap stack the codes of a format-2 subtable are mapped through the CMap of its code
// page (cp936 here): the single byte 0x41 and the double byte B0 A1 (U+554A).
TEST_F(TTFontTest, Cmap2FontMapsThroughTheCodePageCMap)
{
    const SystemFont cmaps = {"/usr/share/poppler/cMap/Adobe-GB1/GBK-EUC-H", "poppler-data"};
    VTEST_REQUIRE_FONT(cmaps);
    // The CMap is looked up through the resource search path, so the directory must be added
    // before the tables are read.
    pdc_add_resource(pdc, pdc_SearchPath, "/usr/share/poppler/cMap", nullptr);
    fnt_cmapstack *stack = fnt_new_cmapstack(pdc);
    // The steps are done by hand here because the CMap stack has to be attached after fnt_new_tt
    // and before fnt_read_tt_tables, which uses it to map the codes.
    ASSERT_EQ(fnt_read_tt_fontfile(pdc, Fixture("cmap-format2.ttf").c_str(), "font", &font, pdc_false), 1);
    ttf = fnt_new_tt(pdc, &font);
    ttf->cmapstack = stack;
    EXPECT_EQ(fnt_read_tt_tables(ttf), 1) << ErrMsg();
    // Glyph 1 is named "one" and had the value '1' (0x31) in the test without a stack. Now 0x41
    // shows that the code's own mapping replaces the one from the glyph name.
    EXPECT_EQ(font.gid2unicode[1], 0x41);
    EXPECT_EQ(font.gid2unicode[2], 0x554A);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x554A), 2);
    // The test created the stack and releases it itself, after the last lookup.
    fnt_delete_cmapstack(stack);
}

// Without the code page's CMap the font cannot be mapped: the loader's message stays.
TEST_F(TTFontTest, Cmap2FontWithoutItsCMapIsRefused)
{
    fnt_cmapstack *stack = fnt_new_cmapstack(pdc);
    ASSERT_EQ(fnt_read_tt_fontfile(pdc, Fixture("cmap-format2.ttf").c_str(), "font", &font, pdc_false), 1);
    ttf = fnt_new_tt(pdc, &font);
    // The stack is attached but no search path was added, so a CMap is required and cannot be
    // found. With no stack at all the same font reads successfully.
    ttf->cmapstack = stack;
    EXPECT_EQ(fnt_read_tt_tables(ttf), 0);
    // Only the presence of an error is checked, since its number comes from the CMap loader.
    EXPECT_NE(pdc_get_errnum(pdc), 0);
    fnt_delete_cmapstack(stack);
}

} // namespace
