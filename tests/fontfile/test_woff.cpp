// WOFF files: unpacking, and the refusal of WOFF2 and of damaged WOFF tables.
#include "fontfile/tt_test_util.h"

namespace
{

std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/fontfile/" + name;
}

struct WoffTest : vtest::TTTest
{
    std::vector<unsigned char> woff = vtest::ReadBytes(Fixture("symbol-f020.woff"));
    // offset of the WOFF directory entry of `tag`
    size_t Entry(const char *tag)
    {
        for (size_t e = 44; e + 20 <= woff.size(); e += 20)
            if (memcmp(&woff[e], tag, 4) == 0)
                return e;
        return 0;
    }
};

TEST_F(WoffTest, UnpacksToThePaddedSfntImage)
{
    ASSERT_EQ(Load(Fixture("symbol-f020.woff")), 1) << ErrMsg();
    std::vector<unsigned char> sfnt(font.img, font.img + font.filelen);
    EXPECT_EQ(vtest::GetBE32(sfnt, 0), 0x00010000u) << "the flavor";
    EXPECT_EQ(sfnt[4] << 8 | sfnt[5], 10);
    EXPECT_EQ(sfnt[6] << 8 | sfnt[7], 128) << "searchRange of 10 tables";
    EXPECT_EQ(sfnt[8] << 8 | sfnt[9], 3);
    EXPECT_EQ(sfnt[10] << 8 | sfnt[11], 32);
    size_t head = vtest::DirEntry(sfnt, "head");
    EXPECT_EQ(vtest::GetBE32(sfnt, head + 12), 56u) << "54 bytes padded to 56";
    EXPECT_EQ(vtest::GetBE32(sfnt, head + 8) % 4, 0u);
    // the same font as the TrueType file
    std::vector<unsigned char> ttfbytes = vtest::ReadBytes(Fixture("symbol-f020.ttf"));
    size_t cmap = vtest::TableOffset(sfnt, "cmap");
    size_t cmap0 = vtest::TableOffset(ttfbytes, "cmap");
    EXPECT_EQ(memcmp(&sfnt[cmap], &ttfbytes[cmap0], 52), 0);
    EXPECT_TRUE(font.issymbfont);
}

struct WoffFault
{
    const char *fault;
    const char *tag;
    int field; // offset inside the 20-byte entry, or -1 for the header's totalSfntSize
    int64_t delta;
    const char *message;
};

// zlib's output must be exactly origLength, compressed data must lie in the file, and the
// image may not outgrow totalSfntSize: otherwise 7094 and the record holds no image.
TEST_F(WoffTest, DamagedTablesAreRefusedWith7094)
{
    const WoffFault cases[] = {
        {"origLength above what inflates", "cmap", 12, 4,
         "Couldn't uncompress TrueType table 'cmap' (error code -3)"},
        {"origLength below what inflates", "name", 12, -4,
         "Couldn't uncompress TrueType table 'name' (error code -3)"},
        {"compLength past the end of the file", "post", 8, 4000,
         "Couldn't uncompress TrueType table 'post' (error code -3)"},
        {"origLength beyond any deflate ratio", "glyf", 12, 0x7FFFFFF0,
         "Couldn't uncompress TrueType table 'glyf' (error code -3)"},
        {"totalSfntSize too small", nullptr, -1, -8,
         "Couldn't uncompress TrueType table 'OS/2' (error code -5)"},
    };
    const std::vector<unsigned char> orig = woff;
    for (const WoffFault &c : cases)
    {
        SCOPED_TRACE(c.fault);
        woff = orig;
        // room in totalSfntSize, so that only the table's own fault is met
        if (c.field >= 0)
            vtest::PutBE32(woff, 16, vtest::GetBE32(woff, 16) + 0x10000);
        size_t at = c.field < 0 ? 16 : Entry(c.tag) + (size_t)c.field;
        ASSERT_GT(at, 0u);
        vtest::PutBE32(woff, at, (uint32_t)(vtest::GetBE32(woff, at) + c.delta));
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        EXPECT_EQ(fnt_read_tt_image(pdc, woff.data(), woff.size(), "bad.woff", "font", &font), 0);
        EXPECT_EQ(pdc_get_errnum(pdc), 7094);
        EXPECT_EQ(ErrMsg(), c.message);
        EXPECT_EQ(font.img, nullptr);
    }
    // a broken deflate stream
    woff = orig;
    size_t e = Entry("cmap");
    woff[vtest::GetBE32(woff, e + 4) + 2] ^= 0xFF;
    EXPECT_EQ(fnt_read_tt_image(pdc, woff.data(), woff.size(), "bad.woff", "font", &font), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 7094);
}

TEST_F(WoffTest, ShortHeadersTableCountsAndWoff2)
{
    std::string cut = vtest::WriteTmp("cut.woff", std::vector<unsigned char>(woff.begin(), woff.begin() + 30));
    EXPECT_EQ(fnt_read_tt_fontfile(pdc, cut.c_str(), "font", &font, pdc_false), -1)
        << "a WOFF header shorter than 44 bytes is not of this family";
    std::vector<unsigned char> d = woff;
    vtest::PutBE16(d, 12, 65);
    EXPECT_EQ(fnt_read_tt_image(pdc, d.data(), d.size(), "t.woff", "font", &font), 0);
    EXPECT_EQ(ErrMsg(), "Bad number of tables: 65");

    const vtest::SystemFont woff2 = {"/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff2",
                                     "fonts-font-awesome"};
    VTEST_REQUIRE_FONT(woff2);
    EXPECT_EQ(fnt_read_tt_fontfile(pdc, woff2.path, "font", &font, pdc_false), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 7095);
    EXPECT_EQ(ErrMsg(), "WOFF2 font not supported (must be converted to TrueType)");
}

// Files that are no TrueType family member give -1 so that the loader tries other formats.
TEST_F(WoffTest, OtherFilesAreNotOfThisFamily)
{
    std::vector<unsigned char> ttc = vtest::ReadBytes(Fixture("two-members.ttc"));
    vtest::PutBE32(ttc, 4, 0x00030000);
    const std::vector<unsigned char> files[] = {std::vector<unsigned char>(20, 'x'), ttc};
    for (const auto &f : files)
    {
        std::string path = vtest::WriteTmp("other.bin", f);
        EXPECT_EQ(fnt_read_tt_fontfile(pdc, path.c_str(), "font", &font, pdc_false), -1);
        EXPECT_EQ(fnt_read_tt_fontfile(pdc, path.c_str(), "font", &font, pdc_true), 0) << "quiet";
    }
    // a font file that ends inside its header is a damaged font of the family
    std::string cut = vtest::WriteTmp("cut.woff", std::vector<unsigned char>(woff.begin(), woff.begin() + 11));
    EXPECT_EQ(fnt_read_tt_fontfile(pdc, cut.c_str(), "font", &font, pdc_false), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 7073);
    EXPECT_EQ(fnt_read_tt_fontfile(pdc, cut.c_str(), "font", &font, pdc_true), 0) << "quiet";
    EXPECT_EQ(fnt_read_tt_fontfile(pdc, "/no/such/font.ttf", "font", &font, pdc_false), -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 1016);
    // without a font name only the kind is tested: no image is kept
    EXPECT_EQ(fnt_read_tt_fontfile(pdc, Fixture("two-members.ttc").c_str(), nullptr, &font, pdc_false), 1);
    EXPECT_EQ(font.img, nullptr);
    EXPECT_NE(font.filename, nullptr);
}

} // namespace
