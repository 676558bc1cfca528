// TrueType collections built from the small fixtures.
#include "fontfile/tt_test_util.h"

namespace
{

struct TtcTest : vtest::TTTest
{
    std::string path = std::string(VELLOX_FIXTURES) + "/fontfile/two-members.ttc";
};

TEST_F(TtcTest, MembersByIndexAndByNameAreStandAloneImages)
{
    struct
    {
        const char *request;
        const char *fontname;
        bool symbol;
    } cases[] = {
        {":0", "SymF020", true}, {":1", "CmapTwo", false}, {"SymF020", "SymF020", true},
        {"CmapTwo", "CmapTwo", false}, {"", "SymF020", true},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.request);
        // The font and ttf still hold the member loaded before, so both are torn down and the font
        // is initialised afresh ahead of the next Load.
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        // An empty request is sent as ":", with no number after the colon, and must give the first
        // member just as ":0" does.
        std::string req = c.request[0] != 0 ? c.request : ":";
        ASSERT_EQ(Load(path, req.c_str()), 1) << ErrMsg();
        EXPECT_STREQ(font.name, c.fontname);
        EXPECT_EQ(font.issymbfont, c.symbol);
        // the directory of the copy points exactly at its tables
        std::vector<unsigned char> img(font.img, font.img + font.filelen);
        // Version 1.0 at offset 0 shows that the image starts with a font directory of its own,
        // not with the 'ttcf' header of the collection.
        EXPECT_EQ(vtest::GetBE32(img, 0), 0x00010000u);
        size_t head = vtest::TableOffset(img, "head");
        EXPECT_EQ(vtest::GetBE32(img, head + 12), 0x5F0F3CF5u) << "magic number of 'head'";
    }
}

// A member offset beyond the file, and more members than offsets.
TEST_F(TtcTest, DamagedCollectionHeadersAreCorrupt)
{
    std::vector<unsigned char> d = vtest::ReadBytes(path);
    std::vector<unsigned char> far = d;
    // Member offsets start at byte 12 and take four bytes each, so byte 16 holds the one for ":1".
    vtest::PutBE32(far, 16, 0x7FFFFFF0u);
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_read_tt_image(pdc, far.data(), far.size(), "far.ttc", ":1", &font)),
              7073);
    std::vector<unsigned char> wrap = d;
    // The largest count lets index 1073741824 pass a comparison with it; a product cut to 32 bits
    // would then pick the first member.
    vtest::PutBE32(wrap, 8, 0xFFFFFFFFu);
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_read_tt_image(pdc, wrap.data(), wrap.size(), "wrap.ttc", ":1073741824",
                                                  &font)),
              7073) << "4 x index wraps to 0 in 32 bits";
    std::vector<unsigned char> many = d;
    vtest::PutBE32(many, 8, 0x40000000u);
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_read_tt_image(pdc, many.data(), many.size(), "many.ttc", "Nope", &font)),
              7073) << "member offsets are bounded by the file before the search";
    EXPECT_EQ(font.img, nullptr);
}

} // namespace
