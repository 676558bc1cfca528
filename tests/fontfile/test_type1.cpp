// Type 1 programs at the font-file level: the PFA/PFB test and the two clear-text parsers
// (the program's own encoding, the font names) over small inline programs.
#include <string>

#include <gtest/gtest.h>

#include "core/core_test_util.h"
#include "fontfile/fnt_font.h"

namespace
{

TEST(Type1File, KindOfTheFirstBytes)
{
    struct
    {
        const char *fault;
        // The PFB rows pass an explicit length because a plain literal would end at the first zero
        // byte of the segment length.
        std::string header;
        int kind;
    } cases[] = {
        {"PFA", "%!PS-AdobeFont-1.0", FNT_KIND_PFA},
        {"PFA whatever follows", "%!PS", FNT_KIND_PFA},
        {"PFB", std::string("\x80\x01\x10\0\0\0%!FontType1", 17), FNT_KIND_PFB},
        {"PFA must begin with %!PS", "%!FontType1-1.0", 0},
        {"PFB needs an ASCII first segment", std::string("\x80\x02\x10\0\0\0%!Font", 12), 0},
        {"PFB text must begin with %!", std::string("\x80\x01\x10\0\0\0FontTy", 12), 0},
        {"other text", "%!AnotherWord", 0},
    };
    for (auto &c : cases)
    {
        std::string h = c.header;
        // The tested function takes no length, so each row is brought to exactly 12 bytes: "%!PS"
        // is padded with zeros, and the 17-byte PFB row is cut after "%!Font".
        h.resize(12, '\0');
        EXPECT_EQ(c.kind, fnt_test_type1_file(nullptr, reinterpret_cast<const pdc_byte *>(h.data()))) << c.fault;
    }
}

struct Type1ParseTest : vtest::CoreTest
{
    // While a test runs, font.img points into program, so program must not be changed except
    // through Use, which sets the pointer and the length again.
    fnt_font font;
    std::string program;
    void SetUp() override
    {
        vtest::CoreTest::SetUp();
        fnt_init_font(pdc, &font);
    }
    void TearDown() override
    {
        font.img = nullptr; // borrowed from the test
        fnt_cleanup_font(&font);
        vtest::CoreTest::TearDown();
    }
    void Use(const std::string &text)
    {
        // The text is copied first so that img refers to the member and not to the caller's
        // string, which may be a temporary. An empty text is fine too: the pointer stays valid and
        // filelen is 0.
        program = text;
        font.img = reinterpret_cast<pdc_byte *>(&program[0]);
        font.filelen = (int) program.size();
    }
};

TEST_F(Type1ParseTest, OwnEncodingArray)
{
    // Code 65 is set twice, so Alpha replaces A. Code 300 lies outside the 256 entries and must be
    // passed over without an error. The entry for 67 comes after readonly and no longer belongs to
    // the array.
    Use("/FontName /Test def\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
        "dup 65 /A put\ndup 66 /B put\ndup 300 /x put\ndup 65 /Alpha put\nreadonly def\n"
        "dup 67 /C put\ncurrentfile eexec\n");
    int rc = -1;
    ASSERT_EQ(0, VTEST_ERRNUM(pdc, rc = fnt_get_type1_glyphnames(&font)));
    EXPECT_EQ(1, rc);
    EXPECT_STREQ("Alpha", font.code2glyphname[65]) << "the last name of a code counts";
    EXPECT_STREQ("B", font.code2glyphname[66]);
    EXPECT_EQ(nullptr, font.code2glyphname[0]) << "the loop body fills nothing";
    EXPECT_EQ(nullptr, font.code2glyphname[67]) << "the array ends at readonly";
}

TEST_F(Type1ParseTest, NoEncodingOfItsOwn)
{
    // Three ways to have no array: a predefined encoding named instead, an array that appears only
    // after eexec and so outside the clear text, and an empty program. The result is 0 without an
    // error, and no table is left behind.
    const char *programs[] = {
        "/Encoding StandardEncoding def\ndup 65 /A put\n",
        "/FontName /Test def\ncurrentfile eexec\n/Encoding 256 array\ndup 65 /A put def\n",
        "",
    };
    for (const char *text : programs)
    {
        Use(text);
        int rc = -1;
        ASSERT_EQ(0, VTEST_ERRNUM(pdc, rc = fnt_get_type1_glyphnames(&font)));
        EXPECT_EQ(0, rc) << text;
        EXPECT_EQ(nullptr, font.code2glyphname) << text;
    }
}

TEST_F(Type1ParseTest, FontNames)
{
    struct
    {
        const char *text;
        const char *name;
        const char *family;
        // The resource name is the family plus ",Bold" from the weight and ",Italic" from a
        // nonzero angle; angle 0 adds nothing. Without a family there is no resource name either,
        // yet the call still returns 1.
        const char *resname;
    } cases[] = {
        {"/FontName /Test-BoldItalic def /FamilyName (Test Sans) def /Weight (Bold) def "
         "/ItalicAngle -12.5 def currentfile eexec /FontName /Hidden def",
         "Test-BoldItalic", "Test Sans", "Test Sans,Bold,Italic"},
        {"/FontName /Upright def /FamilyName (Up) def /ItalicAngle 0 def", "Upright", "Up", "Up"},
        // a family name given as a name is not a family name
        {"/FontName /Plain def /FamilyName /Plain def", "Plain", nullptr, nullptr},
    };
    for (auto &c : cases)
    {
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        Use(c.text);
        int rc = -1;
        ASSERT_EQ(0, VTEST_ERRNUM(pdc, rc = fnt_get_type1_fontnames(&font)));
        EXPECT_EQ(1, rc);
        EXPECT_STREQ(c.name, font.name) << c.text;
        EXPECT_STREQ(c.family, font.familyname) << c.text;
        EXPECT_STREQ(c.resname, font.resname) << c.text;
        // The next round begins with fnt_cleanup_font, which must not find the borrowed text in
        // img.
        font.img = nullptr;
    }
}

} // namespace
