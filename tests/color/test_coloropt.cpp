// The colour syntax of option lists: values in, parsed record or exact error out; the
// record printed back, compared and reduced to packed RGB.
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color_test_util.h"
#include "core/pdc_core.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "output/pdc_output.h"

namespace
{

// Every test starts on an open page of an in-memory document. Parse runs the option parser on one
// value and turns a raised error into a number, so tests can go through tables of values. After an
// error the document is gone, and Begin must be called before the next Parse.
struct CoTest : vtest::ColorTest
{
    void SetUp() override
    {
        ColorTest::SetUp();
        Begin();
    }
    // A page to parse on (again after an error renewed the object).
    void Begin()
    {
        // The empty file name keeps the document in memory, which lets a test fetch it with
        // PDF_get_buffer.
        ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
    }

    // Parses `value` as the option "fillcolor" with `maxtype`, as an option list hands it
    // over ({...} is the whole option value); the error number (0 none).
    int Parse(const char *text, pdf_coloropt *co, std::string *msg, int maxtype = 15)
    {
        std::string v = text;
        // Strips the outer pair alone: "{rgb 1 0 0}" becomes "rgb 1 0 0", while a nested "{Deep
        // Red}" keeps its braces. The length test keeps front and back away from an empty string.
        if (v.size() > 1 && v.front() == '{' && v.back() == '}')
            v = v.substr(1, v.size() - 2);
        // Points into v, so v has to outlive the parse below.
        const char *value = v.c_str();
        pdf_init_coloropt(p, co);
        return Errnum(
            [&]
            {
                char **list = nullptr;
                // Nested braces keep their contents together, so "spotname {Deep Red} 0.5" splits
                // into three items and not four.
                int n = pdc_split_stringlist(p->pdc, value, " ", PDC_SPLIT_ISOPTLIST, &list);
                // Hands the list to the object's temporary memory, so nothing here frees it and an
                // error raised by the parser does not lose it. The block starts one element before
                // the list.
                pdc_insert_mem_tmp(p->pdc, list - 1, nullptr, nullptr);
                // The element in front of the first item holds the second block that belongs to
                // the list, so it is registered the same way.
                pdc_insert_mem_tmp(p->pdc, list[-1], nullptr, nullptr);
                pdf_parse_coloropt(p, "fillcolor", list, n, maxtype, co);
            },
            msg);
    }
};

// Components not named in a row are zero by initialisation, and the test compares all four, so a
// row also states that the unused ones stay zero.
struct ParseCase
{
    const char *value;
    int type;
    double v[4];
};

TEST_F(CoTest, ColourValuesParseToTheirRecords)
{
    // "#FF8000" must give exactly 0.5 for the byte 0x80, although 128 / 255 would be 0.50196. The
    // bare word "gray" is a colour name and gives RGB, whereas "{gray 0.5}" is the keyword form
    // and repeats its value in all four components. For spotname the tint sits in value[1], as it
    // does for a spot handle.
    const ParseCase cases[] = {
        {"red", color_rgb, {1, 0, 0}},
        {"RED", color_rgb, {1, 0, 0}},
        {"{red 0.5}", color_rgb, {1, 0, 0}}, // strings after a name are ignored
        {"#FF8000", color_rgb, {1, 0.5, 0}},
        {"#ff8000", color_rgb, {1, 0.5, 0}},
        // names are rounded to four decimals on the way
        {"yellowgreen", color_rgb, {0.6035, 0.8027, 0.1973}},
        {"gray", color_rgb, {0.5, 0.5, 0.5}},
        {"{gray 0.5}", color_gray, {0.5, 0.5, 0.5, 0.5}},
        {"{rgb 1.00001 0 0}", color_rgb, {1.00001, 0, 0}},
        {"{cmyk 0 1 1 0}", color_cmyk, {0, 1, 1, 0}},
        {"{lab 50 20 -30}", color_lab, {50, 20, -30}},
        {"{spot 3 1.5}", color_spot, {3, 1.5}}, // checked when used
        {"{pattern 2}", color_pattern, {2}},
        {"{spotname {Deep Red} 0.5}", color_spotname, {0, 0.5}},
        {"none", color_none, {0}},
    };
    for (const ParseCase &c : cases)
    {
        SCOPED_TRACE(c.value);
        pdf_coloropt co;
        std::string msg;
        ASSERT_EQ(0, Parse(c.value, &co, &msg)) << msg;
        EXPECT_EQ(c.type, co.type);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(c.v[i], co.value[i]) << i;
    }
}

// maxtype limits which colour types the option accepts. With 2, "{cmyk 0 0 0 1}" is refused as an
// unknown keyword, while an RGB value such as "#000000" still passes.
struct BadCase
{
    const char *value;
    int maxtype;
    int errnum;
    const char *msg;
};

TEST_F(CoTest, BadColourValuesRaiseTheOptionErrors)
{
    // 63 characters is the longest spot name accepted, so the pair lies on both sides of the
    // limit. The table below stores pointers into strings built from these, so they must stay in
    // scope and unchanged until the loop is over.
    std::string name63(63, 'n'), name64(64, 'n');
    std::string ok63 = "{spotname {" + name63 + "} 1}", bad64 = "{spotname {" + name64 + "} 1}";
    // Has no outer braces, so Parse leaves it as it is. Each of the 100000 rounds opens one brace,
    // and the tail closes the same number, which keeps the text balanced.
    std::string deep = "spotname {A} 1 ";
    for (int i = 0; i < 100000; ++i)
        deep += "{spotname {B} 1 ";
    deep += "gray 1" + std::string(100000, '}');
    std::string msg64 = "String value '" + name64 + "' for option 'fillcolor' is too long (maximum 63)";
    // The value counts in the messages include the keyword: "{rgb 1 0}" has three items where four
    // are needed. Components may exceed 1 by a tiny amount only: 1.00001 parses in the test above,
    // 1.0001 is refused here.
    const BadCase cases[] = {
        {"foo", 15, 2307, "Option 'fillcolor' has unknown color name 'foo'"},
        {"{foo 1}", 15, 1414, "Option 'fillcolor' has bad keyword 'foo'"},
        {"#12345", 15, 2307, "Option 'fillcolor' has unknown color name '#12345'"},
        {"#12345G", 15, 1413, "Option 'fillcolor' has bad hexadecimal number value '#12345G'"},
        {"{rgb 1 0}", 15, 1402, "Option 'fillcolor' has too few values (< 4)"},
        {"{rgb 1 0 0 0}", 15, 1404, "Option 'fillcolor' has too many values (> 4)"},
        {"{rgb 1.0001 0 0}", 15, 1412, "Option 'fillcolor' has bad number value '1.000100'"},
        {"{rgb -0.1 0 0}", 15, 1412, "Option 'fillcolor' has bad number value '-0.100000'"},
        {"{rgb x 0 0}", 15, 1412, "Option 'fillcolor' has bad number value 'x'"},
        {"{spot 1.5 1}", 15, 1412, "Option 'fillcolor' has bad number value '1.5'"},
        {"{cmyk 0 0 0 1}", 2, 1414, "Option 'fillcolor' has bad keyword 'cmyk'"},
        {"iccbased", 15, 1402, "Option 'fillcolor' has too few values (< 3)"},
        {"{iccbased sRGB 1 0 0}", 15, 1412, "Option 'fillcolor' has bad number value 'sRGB'"},
        {"{iccbased 1 0.5}", 15, 1118,
         "Handle parameter or option of type 'ICC profile' has bad value 1"},
        {bad64.c_str(), 15, 1424, msg64.c_str()},
        {"{spotname {A} 1 {spotname {B} 1 {rgb 1 0 0}}}", 15, 2300,
         "Spot color can not be based on a Pattern, Indexed, or Separation color space"},
        // alternates nested far deeper end the same way, without recursing through them
        {deep.c_str(), 15, 2300,
         "Spot color can not be based on a Pattern, Indexed, or Separation color space"},
        {"{spotname {A} 1 {spotname {B} 1}}", 15, 1438,
         "Option 'spotname' not supported in this configuration (this build or object takes no "
         "such option or value: leave it out)"},
    };
    for (const BadCase &c : cases)
    {
        SCOPED_TRACE(c.value);
        pdf_coloropt co;
        std::string msg;
        EXPECT_EQ(c.errnum, Parse(c.value, &co, &msg, c.maxtype));
        EXPECT_EQ(c.msg, msg);
        // The error ended the document, so the next case needs a new one with an open page.
        if (c.errnum != 0)
            Begin();
    }
    pdf_coloropt co;
    std::string msg;
    // This name has no alternate, so the record keeps the name itself and no spot colour is looked
    // up or defined.
    EXPECT_EQ(0, Parse(ok63.c_str(), &co, &msg)) << msg;
    EXPECT_EQ(name63, co.name);
    EXPECT_EQ(0, Parse("#000000", &co, &msg, 2)) << msg;
}

// A spot name with an alternate colour defines the spot colour; naming it again with an
// alternate warns and keeps the first colour.
TEST_F(CoTest, SpotNameWithAlternateDefinesTheSpotColour)
{
    pdf_coloropt co;
    std::string msg;
    ASSERT_EQ(0, Parse("{spotname {Deep Red} 0.5 {cmyk 0 1 1 0}}", &co, &msg)) << msg;
    // With an alternate the type changes from spotname to spot: the parser has already defined the
    // colour, value[0] is its handle and value[1] the tint.
    EXPECT_EQ(color_spot, co.type);
    int h = (int) co.value[0];
    const pdf_colorspace *cs = pdf_get_colorspace(p, h);
    ASSERT_EQ(pdf_cs_separation, cs->type);
    EXPECT_STREQ("Deep Red", cs->u.sep.name);
    EXPECT_EQ(pdf_cs_cmyk, cs->u.sep.alternate.cs);
    EXPECT_EQ(0.5, co.value[1]);
    ASSERT_EQ(0, Parse("{spotname {Deep Red} 1 {rgb 0 0 1}}", &co, &msg)) << msg;
    EXPECT_EQ(h, (int) co.value[0]);
    // Looked up again instead of going through cs, because the list can move when entries are
    // added. The alternate is still CMYK, so the RGB one of the second call was dropped.
    EXPECT_EQ(pdf_cs_cmyk, pdf_get_colorspace(p, h)->u.sep.alternate.cs);
    // set as colour: the tint of that Separation
    pdf_set_coloropt(p, pdf_fill, &co);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST_F(CoTest, RecordsPrintCompareAndPack)
{
    pdc_bstr *text = pdc_bs_new(p->pdc);
    pdf_coloropt gray, rgb;
    std::string msg;
    ASSERT_EQ(0, Parse("{gray 0.25}", &gray, &msg));
    // Text is appended with a leading blank and four decimals, so several options can be written
    // one after another into the same buffer.
    pdf_coloropt_to_optlist(p, text, "fillcolor", &gray);
    EXPECT_STREQ(" fillcolor={gray 0.2500}", pdc_bs_get_cptr(text));
    pdc_bs_delete(text);

    ASSERT_EQ(0, Parse("{gray 0.5}", &gray, &msg));
    ASSERT_EQ(0, Parse("{rgb 0.5 0.5 0.5000001}", &rgb, &msg));
    // Equality goes across types and allows for rounding: gray 0.5 matches an RGB colour whose
    // three parts are 0.5 within a tiny difference. The order of the arguments must not matter. A
    // difference of 0.1 in one component is enough to tell them apart.
    EXPECT_TRUE(pdf_coloropt_equal(&gray, &rgb));
    EXPECT_TRUE(pdf_coloropt_equal(&rgb, &gray));
    ASSERT_EQ(0, Parse("{rgb 0.5 0.5 0.6}", &rgb, &msg));
    EXPECT_FALSE(pdf_coloropt_equal(&gray, &rgb));

    // every byte survives the way to a fraction and back
    for (int v = 0; v < 256; ++v)
    {
        char value[16];
        // For v = 200 this gives "#C83764", which has to come back as 200 << 16 | 55 << 8 | 100 =
        // 13121380. Red and green each run through all 256 byte values.
        snprintf(value, sizeof value, "#%02X%02X%02X", v, 255 - v, v / 2);
        char *list[1] = {value};
        EXPECT_EQ((long) (v << 16 | (255 - v) << 8 | v / 2),
                  pdf_get_rgb24_coloropt(p, "fillcolor", list, 1));
    }
    // A writable array, since the list is made of non-const char pointers.
    char none[] = "none";
    char *list[1] = {none};
    // No colour is reported as -1, which cannot be mistaken for a packed value: those run from 0
    // to 0xFFFFFF.
    EXPECT_EQ(-1, pdf_get_rgb24_coloropt(p, "fillcolor", list, 1));
}

TEST_F(CoTest, CurrentColourCapturedAsRecord)
{
    pdf_coloropt co;
    PDF_setcolor(p, "fill", "lab", 50, 20, -30, 0);
    // The Lab colour comes back with its own type and components, not converted to a device
    // colour.
    pdf_get_current_coloropt(p, pdf_fill, &co);
    EXPECT_EQ(color_lab, co.type);
    EXPECT_EQ(50, co.value[0]);
    EXPECT_EQ(-30, co.value[2]);
    int h = PDF_makespotcolor(p, "Ink", 0);
    PDF_setcolor(p, "stroke", "spot", h, 1, 0, 0);
    pdf_get_current_coloropt(p, pdf_stroke, &co);
    // A spot colour is not captured as such. The record becomes gray 0, neither the spot handle
    // nor the Lab alternate that "Ink" took from the fill colour.
    EXPECT_EQ(color_gray, co.type);
    EXPECT_EQ(0, co.value[0]);
}

} // namespace

namespace
{

// Colour arrays go into the page content here only to be read back; each is closed into a
// marked-content property list so the stream stays valid.
TEST_F(CoTest, RecordsAsPdfColourArrays)
{
    PDF_setcolor(p, "fill", "cmyk", 0, 1, 1, 0);
    // Takes the CMYK fill colour set above as its alternate, so the order of the two calls
    // matters. As the first space added to this document it gets handle 3, which the last row of
    // the table relies on.
    PDF_makespotcolor(p, "Deep Red", 0);
    const struct
    {
        const char *value;
        const char *array;
    } cases[] = {
        {"{gray 0.5}", "[/DeviceGray 0.5]"},
        {"{rgb 1 0 0}", "[/DeviceRGB[1 0 0]]"},
        {"{cmyk 0 1 1 0}", "[/DeviceCMYK[0 1 1 0]]"},
        {"{lab 50 20 -30}", "[[/Lab][50 20 -30]]"},
        {"{spotname {Deep Red} 0.5}", "[[/Separation/Deep#20Red]0.5]"},
        {"{spot 3 0.25}", "[[/Separation/Deep#20Red]0.25[/DeviceCMYK[0 1 1 0]]]"},
    };
    std::string expected;
    for (const auto &c : cases)
    {
        pdf_coloropt co;
        std::string msg;
        ASSERT_EQ(0, Parse(c.value, &co, &msg)) << msg;
        // The colour becomes the value of the key C. The text after the call closes the dictionary
        // and the marked content at once, which leaves nothing open for the next row.
        pdc_puts(p->out, "/Colour<</C");
        pdf_write_coloropt_array(p, &co);
        pdc_puts(p->out, ">>BDC EMC\n");
        // Collects the rows in writing order, so one search at the end checks all arrays and that
        // nothing came between them.
        expected += std::string("/Colour<</C") + c.array + ">>BDC EMC\n";
    }
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    // Copied with its length, because the file may contain zero bytes and the buffer belongs to
    // the object, which is used again below.
    std::string pdf(data, (size_t) size);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
    EXPECT_NE(std::string::npos, pdf.find(expected)) << pdf.substr(0, 2000);

    // types without an array form are refused before anything is written
    pdf_coloropt co;
    std::string msg;
    // The first document has been ended, and parsing needs an open page again.
    Begin();
    ASSERT_EQ(0, Parse("{pattern 1}", &co, &msg));
    EXPECT_EQ(1926, Errnum([&] { pdf_write_coloropt_array(p, &co); }, &msg));
}

TEST_F(CoTest, RgbOptionsAndTheLog)
{
    pdc_bstr *text = pdc_bs_new(p->pdc);
    pdf_append_rgb_option(p, text, "strokecolor", color_rgb, 0xFF8000);
    // Without a key neither the blank nor the "key=" is written, so the value follows directly on
    // the text before it. 0xFF8000 prints as 1.0000 0.5000 0.0000, with 0x80 again exactly one
    // half.
    pdf_append_rgb_option(p, text, nullptr, color_rgb, 0x000000);
    EXPECT_STREQ(" strokecolor={rgb 1.0000 0.5000 0.0000}{rgb 0.0000 0.0000 0.0000}",
                 pdc_bs_get_cptr(text));
    pdc_bs_delete(text);
}

} // namespace
