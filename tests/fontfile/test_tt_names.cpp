// Resource names and full names derived from FontName, family, weight and style.
#include "fontfile/tt_test_util.h"

namespace
{

struct NamesTest : vtest::TTTest
{
    // Frees the old string before storing the copy, so value must not point into the string that
    // field holds. A null value leaves the field null.
    void Set(char *&field, const char *value)
    {
        pdc_free(pdc, field);
        field = value != nullptr ? pdc_strdup(pdc, value) : nullptr;
    }
};

// GaramondIt and GaramondItal both end as GaramondItalic. A word that is already complete, ArialIt
// and the lower-case "it" leave fullname null, so the match depends on case.
TEST_F(NamesTest, FullNameCompletesATruncatedStyleWord)
{
    struct
    {
        const char *fontname, *fullname;
    } cases[] = {
        {"GaramondIt", "GaramondItalic"}, {"GaramondItal", "GaramondItalic"},
        {"GaramondItalic", nullptr},      {"BodoniObl", "BodoniOblique"},
        {"ArialIt", nullptr},             {"Garamondit", nullptr},
    };
    for (auto &c : cases)
    {
        Set(font.name, c.fontname);
        // Cleared for each case, since font is shared by the loop: the GaramondItalic left by the
        // second case could otherwise stand where the third expects null.
        Set(font.fullname, nullptr);
        fnt_create_fontnames(&font, nullptr, nullptr);
        if (c.fullname == nullptr)
            EXPECT_EQ(font.fullname, nullptr) << c.fontname;
        else
            EXPECT_STREQ(font.fullname, c.fullname) << c.fontname;
    }
}

// Regular and normal add no part to the name, and neither does a null style. Without a family no
// resource name is made, even when weight and style are given.
TEST_F(NamesTest, ResourceNameFromFamilyWeightAndStyle)
{
    struct
    {
        const char *family, *weight, *style, *resname;
    } cases[] = {
        {"Arial", "Bold", "Italic", "Arial,Bold,Italic"},
        {"Arial", "Regular", nullptr, "Arial"},
        {"Arial", "normal", "Italic", "Arial,Italic"},
        {nullptr, "Bold", "Italic", nullptr},
    };
    for (auto &c : cases)
    {
        Set(font.familyname, c.family);
        Set(font.resname, nullptr);
        fnt_create_fontnames(&font, c.weight, c.style);
        if (c.resname == nullptr)
            EXPECT_EQ(font.resname, nullptr);
        else
            EXPECT_STREQ(font.resname, c.resname);
    }
}

// Names a TrueType font lacks are completed from the ones it has.
TEST_F(NamesTest, TrueTypeNamesFillEachOther)
{
    ttf = fnt_new_tt(pdc, &font);
    ttf->familyname = pdc_strdup(pdc, "Foo");
    ASSERT_EQ(fnt_set_tt_fontnames(ttf), 1);
    EXPECT_STREQ(font.name, "Foo");
    EXPECT_STREQ(font.m.name, "Foo");
    EXPECT_STREQ(font.familyname, "Foo");

    // Only the reader is replaced; font keeps its strings. The checks below therefore also show
    // that Foo-Bold takes the place of the earlier Foo.
    fnt_delete_tt(ttf);
    ttf = fnt_new_tt(pdc, &font);
    ttf->psname = pdc_strdup(pdc, "Foo-Bold");
    ASSERT_EQ(fnt_set_tt_fontnames(ttf), 1);
    EXPECT_STREQ(font.name, "Foo-Bold");
    EXPECT_STREQ(font.familyname, "Foo-Bold");

    fnt_delete_tt(ttf);
    ttf = fnt_new_tt(pdc, &font);
    // With namesonly set, font.name takes the full name while font.m.name takes the PostScript
    // name, so the two differ here.
    ttf->namesonly = pdc_true;
    ttf->fullname = pdc_strdup(pdc, "Foo Bold");
    ttf->psname = pdc_strdup(pdc, "Foo-Bold");
    ASSERT_EQ(fnt_set_tt_fontnames(ttf), 1);
    EXPECT_STREQ(font.name, "Foo Bold") << "the scanner registers the full name";
    EXPECT_STREQ(font.m.name, "Foo-Bold");
    ttf->namesonly = pdc_false;

    fnt_delete_tt(ttf);
    // Nothing in this test clears font between the steps, so the 0 comes from the new reader
    // having no name of its own.
    ttf = fnt_new_tt(pdc, &font);
    EXPECT_EQ(fnt_set_tt_fontnames(ttf), 0) << "no name at all";
}

} // namespace
