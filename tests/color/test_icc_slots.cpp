// ICC-based colours by profile handle: the iccprofilegray/rgb/cmyk parameters and options
// behind the colours iccbasedgray/rgb/cmyk, the icccomponents query and the sRGB blending
// space of transparency groups.
#include <gtest/gtest.h>

#include <string>

#include "color_test_util.h"
#include "icc_test_util.h"

namespace
{

using namespace vtest::icc;

// Loads small synthetic profiles, binds them to the gray, RGB and CMYK slots or passes them
// straight to PDF_setcolor, and checks the page content and the objects of the written PDF. A slot
// has to be set before the colour that uses it. The refusal tests run short call sequences and
// compare error numbers, while the query and transparency group tests read back component counts
// and follow the group's colour space reference.
struct IccSlotTest : vtest::ColorTest
{
    // The size is passed along because profile data contains zero bytes and cannot be treated as a
    // C string. The returned path is what the tests hand to PDF_load_iccprofile.
    std::string WriteProfile(const std::string &name, const Bytes &b)
    {
        return vtest::WriteTemp(name, (const char *)b.data(), b.size());
    }
};

// A one-component display profile with just a description and a white point tag. The length 10
// counts the 9 characters of "Test gray" plus the zero byte.
Bytes GrayProfile()
{
    return Profile({{"desc", Desc(std::string("Test gray\0", 10), 10, EmptyTail())},
                    {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                   "mntr", "GRAY");
}

// Each kind's slot set from a profile handle colours with its own ICCBased space.
TEST_F(IccSlotTest, ParametersGiveIccBasedColours)
{
    std::string gray = WriteProfile("slot-gray.icc", GrayProfile());
    std::string cmyk = WriteProfile("slot-cmyk.icc", PressProfile());
    // Both start below 3, so the slot checks fail if the page body ends before the queries run.
    double gslot = -9, rslot = -9;
    std::string path = DrawPage("icc-slots",
                                [&]
                                {
                                    int g = PDF_load_iccprofile(p, gray.c_str(), 0, "");
                                    int c = PDF_load_iccprofile(p, cmyk.c_str(), 0, "");
                                    // The three slots are set by three routes: a parameter with
                                    // the "setcolor:" prefix, an option naming srgb, and a bare
                                    // parameter. This must precede the PDF_setcolor calls, which
                                    // otherwise fail with 2324, as SlotErrors shows.
                                    PDF_set_value(p, "setcolor:iccprofilegray", g);
                                    PDF_set_option(p, "iccprofilergb=srgb");
                                    PDF_set_value(p, "iccprofilecmyk", c);
                                    gslot = PDF_get_value(p, "iccprofilegray", 0);
                                    rslot = PDF_get_option(p, "iccprofilergb", "");
                                    // The prefixed parameter and the plain option must report the
                                    // same slot.
                                    EXPECT_EQ(PDF_get_value(p, "setcolor:iccprofilergb", 0), rslot);
                                    PDF_setcolor(p, "fill", "iccbasedgray", 0.5, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 10, 10);
                                    PDF_fill(p);
                                    PDF_setcolor(p, "fill", "iccbasedrgb", 1, 0, 0, 0);
                                    PDF_rect(p, 20, 0, 10, 10);
                                    PDF_fill(p);
                                    PDF_setcolor(p, "stroke", "iccbasedcmyk", 0, 0, 0, 1);
                                    PDF_moveto(p, 0, 50);
                                    PDF_lineto(p, 50, 50);
                                    PDF_stroke(p);
                                });
    EXPECT_GE(gslot, 3) << "a colour-space slot after the device spaces";
    EXPECT_GE(rslot, 3);
    EXPECT_NE(gslot, rslot);
    std::string content = vtest::PageContent(path);
    // The search starts at the operator because the resource name before it is not fixed by the
    // test. Lower-case cs and scn set the fill colour, upper-case CS and SCN the stroke colour,
    // and the operand count matches the profile: one, three or four.
    EXPECT_NE(content.find("cs 0.5 scn"), std::string::npos) << content;
    EXPECT_NE(content.find("cs 1 0 0 scn"), std::string::npos) << content;
    EXPECT_NE(content.find("CS 0 0 0 1 SCN"), std::string::npos) << content;
    std::string qdf = vtest::QdfText(path);
    // Counts every occurrence in the expanded PDF text; restarting at + 1 moves past the match
    // just found.
    size_t n = 0;
    for (size_t at = qdf.find("/ICCBased"); at != std::string::npos;
         at = qdf.find("/ICCBased", at + 1))
        n++;
    EXPECT_EQ(n, 3u) << "one ICCBased space per kind";
    // /N in an ICC profile stream is its number of components: 1 for the gray profile here, 4 for
    // the CMYK one below.
    EXPECT_NE(qdf.find("/N 1"), std::string::npos);
    EXPECT_NE(qdf.find("/N 4"), std::string::npos);
    std::string text = vtest::ToolOutput("pdftoppm -r 10 -gray", path);
    EXPECT_FALSE(text.empty()) << "the page renders";
}

// PDF_setcolor's "iccbased" takes the profile handle in c1 and the components after it.
TEST_F(IccSlotTest, SetcolorTakesAProfileHandle)
{
    std::string gray = WriteProfile("setcolor-gray.icc", GrayProfile());
    std::string path = DrawPage("icc-setcolor",
                                [&]
                                {
                                    int g = PDF_load_iccprofile(p, gray.c_str(), 0, "");
                                    int s = PDF_load_iccprofile(p, "sRGB", 0, "");
                                    PDF_setcolor(p, "fill", "iccbased", g, 0.25, 0, 0);
                                    PDF_rect(p, 0, 0, 10, 10);
                                    PDF_fill(p);
                                    // "both" sets fill and stroke together, so the same operands 0
                                    // 0 1 are expected after cs and after CS. The handle in c1
                                    // must not show up among them.
                                    PDF_setcolor(p, "both", "iccbased", s, 0, 0, 1);
                                    PDF_rect(p, 20, 0, 10, 10);
                                    PDF_fill_stroke(p);
                                });
    std::string content = vtest::PageContent(path);
    EXPECT_NE(content.find("cs 0.25 scn"), std::string::npos) << content;
    EXPECT_NE(content.find("cs 0 0 1 scn"), std::string::npos) << content;
    EXPECT_NE(content.find("CS 0 0 1 SCN"), std::string::npos) << content;
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/N 1"), std::string::npos);
    EXPECT_NE(qdf.find("/N 3"), std::string::npos);
    EXPECT_FALSE(vtest::ToolOutput("pdftoppm -r 10", path).empty()) << "the page renders";
}

// Refusals of the slot parameters and of the colours that use them.
TEST_F(IccSlotTest, SlotErrors)
{
    std::string gray = WriteProfile("slot-err-gray.icc", GrayProfile());
    std::string cmyk = WriteProfile("slot-err-cmyk.icc", PressProfile());
    // One refusal: the document options, the calls to make on the open page and the expected
    // error.
    struct Case
    {
        const char *fault;
        const char *docopts;
        // The lambdas read p when they are called, not when the table is built, so they act on the
        // document opened in the loop.
        std::function<void()> body;
        int errnum;
        const char *msg; // null: not compared
    };
    // The same bad handle gives 1118 through PDF_set_value but 1434 through an option string, so
    // both routes have a row. In the PDF/X-1a rows the refusal comes at setting the slot or the
    // fillcolor option, without any PDF_setcolor call.
    const Case cases[] = {
        {"colour before its slot", "", [&] { PDF_setcolor(p, "fill", "iccbasedrgb", 1, 0, 0, 0); },
         2324, "No ICCBasedRGB color space set"},
        {"RGB profile for the gray slot", "",
         [&]
         {
             // The load itself has to succeed, so that the error comes from putting a
             // three-component profile into the gray slot.
             int h = PDF_load_iccprofile(p, "sRGB", 0, "");
             PDF_set_value(p, "iccprofilegray", h);
         },
         2310, nullptr},
        {"iccbased with a CMYK profile has no room for its components", "",
         [&]
         {
             // The handle takes c1, which leaves c2 to c4, three values for a profile that needs
             // four.
             int h = PDF_load_iccprofile(p, cmyk.c_str(), 0, "");
             PDF_setcolor(p, "fill", "iccbased", h, 0, 0, 0);
         },
         1110, "String parameter 'colorspace' has bad value 'iccbased'"},
        {"iccbased with a bad profile handle", "",
         [&] { PDF_setcolor(p, "fill", "iccbased", 7, 0, 0, 0); }, 1118,
         "Handle parameter or option of type 'ICC profile' has bad value 7"},
        {"bad handle", "", [&] { PDF_set_value(p, "iccprofilecmyk", 7); }, 1118,
         "Handle parameter or option of type 'ICC profile' has bad value 7"},
        {"option with a bad handle", "", [&] { PDF_set_option(p, "iccprofilegray=7"); }, 1434,
         nullptr},
        {"second component of a gray colour", "",
         [&]
         {
             PDF_set_value(p, "iccprofilegray", PDF_load_iccprofile(p, gray.c_str(), 0, ""));
             // 0.5 is a valid gray value, so the refusal can only be about the 2 in c2, which the
             // loop confirms by looking for "c2" in the message.
             PDF_setcolor(p, "fill", "iccbasedgray", 0.5, 2, 0, 0);
         },
         1109, nullptr},
        {"ICC-based colour in PDF/X-1a", "pdfx=PDF/X-1a:2003",
         [&] { PDF_set_value(p, "iccprofilergb", PDF_load_iccprofile(p, "sRGB", 0, "")); }, 2710,
         "'ICCBasedRGB' color not allowed in PDF/X-1"},
        {"ICC-based colour option in PDF/X-1a", "pdfx=PDF/X-1a:2003",
         [&] { PDF_set_graphics_option(p, "fillcolor={iccbased srgb 1 0 0}"); }, 2710,
         "'ICCBasedRGB' color not allowed in PDF/X-1"},
        {"PDF/X-3 intent by name alone", "pdfx=PDF/X-3:2003",
         [&] { PDF_set_value(p, "iccprofilergb", PDF_load_iccprofile(p, "sRGB", 0, "")); }, 2714,
         nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, c.docopts);
                // PDF/X requires an output intent, so it is loaded before the page starts; the
                // rows with empty options skip this.
                if (std::string(c.docopts).find("pdfx") != std::string::npos)
                    PDF_load_iccprofile(p, "FOGRA39", 0, "usage=outputintent");
                // PDF/X pages need a TrimBox or an ArtBox. Every row gets one equal to the page
                // size, so a missing box cannot be the error reported.
                PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
                c.body();
            },
            &msg);
        EXPECT_EQ(errnum, c.errnum) << msg;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(msg, c.msg);
        }
        // The two rows with these numbers have a null msg, so just the telling part of their text
        // is checked here and below.
        if (c.errnum == 2310)
        {
            EXPECT_NE(msg.find("is not a 'gray' profile"), std::string::npos) << msg;
        }
        if (c.errnum == 1109)
        {
            EXPECT_NE(msg.find("c2"), std::string::npos) << msg;
        }
    }
}

// The component count of a profile, by handle or "srgb"; a bad handle is refused.
TEST_F(IccSlotTest, IccComponentsQuery)
{
    std::string gray = WriteProfile("slot-q-gray.icc", GrayProfile());
    std::string cmyk = WriteProfile("slot-q-cmyk.icc", PressProfile());
    // Zero is no valid component count, so a query that did not run shows up as a mismatch.
    double n[4] = {0, 0, 0, 0};
    DrawPage(
        "icc-components",
        [&]
        {
            int g = PDF_load_iccprofile(p, gray.c_str(), 0, "");
            int c = PDF_load_iccprofile(p, cmyk.c_str(), 0, "");
            // The keyword srgb needs no loaded profile, while the next two queries put a handle
            // into the option text.
            n[0] = PDF_get_option(p, "icccomponents", "iccprofile=srgb");
            n[1] = PDF_get_option(p, "icccomponents", ("iccprofile=" + std::to_string(g)).c_str());
            n[2] = PDF_get_option(p, "icccomponents", ("iccprofile=" + std::to_string(c)).c_str());
            // PDF_get_value takes the profile handle as its modifier and must agree with the
            // option query for the same profile.
            n[3] = PDF_get_value(p, "icccomponents", c);
        });
    EXPECT_EQ(n[0], 3);
    EXPECT_EQ(n[1], 1);
    EXPECT_EQ(n[2], 4);
    EXPECT_EQ(n[3], 4);
    std::string msg;
    // No profile is loaded in this page body, so 9 is not a valid handle. The parameter and the
    // option route again differ in their error number.
    EXPECT_EQ(PageErrnum([&] { PDF_get_value(p, "icccomponents", 9); }, &msg), 1118) << msg;
    EXPECT_EQ(PageErrnum([&] { PDF_get_option(p, "icccomponents", "iccprofile=9"); }, &msg), 1434)
        << msg;
}

// A page group blending in sRGB refers to an ICCBased space of the built-in profile.
TEST_F(IccSlotTest, TransparencyGroupInSrgb)
{
    std::string path = DrawPage(
        "icc-tgroup",
        [&]
        {
            // The content uses plain rgb, so the ICCBased space looked up below is reached through
            // the group and not through a drawn colour.
            PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
            PDF_rect(p, 10, 10, 50, 50);
            PDF_fill(p);
        },
        "", "transparencygroup={CS=srgb isolated=true}");
    std::string qdf = vtest::QdfText(path);
    size_t g = qdf.find("/Group <<");
    ASSERT_NE(g, std::string::npos) << qdf.substr(0, 3000);
    // Cuts at the first ">>", which is the end of the group only as long as its dictionary holds
    // no nested one.
    std::string group = qdf.substr(g, qdf.find(">>", g) - g);
    EXPECT_NE(group.find("/S /Transparency"), std::string::npos) << group;
    EXPECT_NE(group.find("/I true"), std::string::npos) << group;
    size_t cs = group.find("/CS ");
    ASSERT_NE(cs, std::string::npos) << group;
    // Skips the four characters of "/CS " and reads the object number: "/CS 12 0 R" gives 12. A
    // direct name instead of a reference would give 0, and the lookup below would fail.
    int obj = atoi(group.c_str() + cs + 4);
    // The leading newline ties the match to the start of a line, so looking for object 2 does not
    // hit "12 0 obj".
    std::string head = "\n" + std::to_string(obj) + " 0 obj\n";
    size_t at = qdf.find(head);
    ASSERT_NE(at, std::string::npos) << group;
    const std::string iccbased = "[\n  /ICCBased";
    // compare with a start and length checks that the object begins with the ICCBased array right
    // after its header, not merely that one follows somewhere.
    EXPECT_EQ(qdf.compare(at + head.size(), iccbased.size(), iccbased), 0) << qdf.substr(at, 80);
    EXPECT_FALSE(vtest::ToolOutput("pdftoppm -r 10", path).empty());
}

} // namespace
