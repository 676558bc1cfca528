// What the ICC output condition of PDF/A-2/3 and PDF/X-4 documents allows: the blending
// colour space of page transparency groups, and overprint mode 1 with ICC-based CMYK.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "color_test_util.h"
#include "icc_test_util.h"

namespace
{

using namespace vtest::icc;

// Adds a CMYK profile file to the colour fixture and a way to begin documents with a chosen output
// condition. The order of loads fixes the handles: Begin puts the output intent into slot 0, so
// the first profile loaded afterwards gets handle 1, and the option lists in both tests rely on
// that number.
struct OutputConditionTest : vtest::ColorTest
{
    std::string cmyk;
    void SetUp() override
    {
        // The base class must be set up first. A failed assertion in SetUp keeps the test body
        // from running, so no test starts without the profile file.
        vtest::ColorTest::SetUp();
        cmyk = vtest::TempPath("condition-cmyk.icc");
        ASSERT_TRUE(WriteCmykProfile(cmyk));
    }
    // Begins the document with its output intent, the CMYK test press or sRGB (handle 0); a
    // plain document has none, its slot 0 stays reserved.
    void Begin(const std::string &path, const char *docopts, bool cmyk_intent)
    {
        // The assertions need a function returning void, and a failure leaves Begin alone, not the
        // test that called it.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts)) << PDF_get_errmsg(p);
        PDF_set_info(p, "Title", "output condition");
        PDF_set_info(p, "Creator", "colour test");
        // Leaves before the load, since an output intent is refused in a document that is neither
        // PDF/A nor PDF/X. The info entries are set for plain documents too, where they do no
        // harm.
        if (docopts[0] == 0)
            return;
        int h = cmyk_intent ? LoadCmykOutputIntent(p, cmyk)
                            : PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
        ASSERT_EQ(0, h) << PDF_get_errmsg(p);
    }
};

// A page group's device colour space must suit the output condition's components, or the
// page must set the default colour space of its kind; the refusals name the standard.
TEST_F(OutputConditionTest, TransparencyGroupsFollowTheOutputCondition)
{
    // The table pairs each device colour space with both kinds of condition. A CMYK press covers
    // DeviceCMYK and DeviceGray but not DeviceRGB; sRGB covers DeviceRGB alone. The DeviceCMYK
    // case under sRGB appears twice: refused as it stands, accepted once the page has a default
    // CMYK space.
    struct Case
    {
        const char *docopts;
        bool cmyk_intent;
        const char *space;
        const char *pagedefault; // a default colour space of the page, from profile 1
        int errnum;
        const char *msg;
    } cases[] = {
        {"pdfx=PDF/X-4", true, "DeviceCMYK", "", 0, nullptr},
        {"pdfx=PDF/X-4", true, "DeviceGray", "", 0, nullptr},
        {"pdfx=PDF/X-4", true, "DeviceRGB", "", 2766,
         "With transparency group color space 'DeviceRGB', the 'defaultrgb' option in "
         "PDF_begin_page_ext() must be set if the PDF/X output condition is not an RGB device "
         "in PDF/A-2/3 and PDF/X-4/5"},
        {"pdfa=PDF/A-2b", false, "DeviceRGB", "", 0, nullptr},
        {"pdfa=PDF/A-2b", false, "DeviceCMYK", "", 2768,
         "With transparency group color space 'DeviceCMYK', the 'defaultcmyk' option in "
         "PDF_begin_page_ext() must be set if the PDF/A output condition is not a CMYK device "
         "in PDF/A-2/3 and PDF/X-4/5"},
        {"pdfa=PDF/A-2b", false, "DeviceCMYK", "defaultcmyk", 0, nullptr},
        {"pdfa=PDF/A-2b", false, "DeviceGray", "", 2764,
         "With transparency group color space 'DeviceGray', the 'defaultgray' option in "
         "PDF_begin_page_ext() must be set if the PDF/A output condition is not a grayscale or "
         "CMYK device"},
        {"pdfa=PDF/A-3b", true, "DeviceGray", "", 0, nullptr},
    };
    for (const Case &c : cases)
    {
        const std::string what = std::string(c.docopts) + " " + c.space;
        SCOPED_TRACE(what);
        // For the case with a default space this gives: trimbox={0 0 595 842}
        // transparencygroup={colorspace=DeviceCMYK} defaultcmyk=1. The 1 is the profile loaded
        // right after the output intent.
        std::string pageopts =
            std::string("trimbox={0 0 595 842} transparencygroup={colorspace=") + c.space + "}";
        if (c.pagedefault[0] != 0)
            pageopts += std::string(" ") + c.pagedefault + "=1";
        // The index comes from the address of the case, which works because the loop variable is a
        // reference into the array. It also tells apart the two cases whose trace text is the
        // same.
        const std::string path = Path("group-" + std::to_string(&c - cases) + ".pdf");
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                Begin(path, c.docopts, c.cmyk_intent);
                // Must come before the page begins, because the page options already refer to the
                // handle.
                if (c.pagedefault[0] != 0)
                    PDF_load_iccprofile(p, cmyk.c_str(), 0, "");
                PDF_begin_page_ext(p, 595, 842, pageopts.c_str());
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << msg;
        // A refused page leaves no finished file to look at, so these cases end with the
        // comparison of the full message.
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
            continue;
        }
        ASSERT_QPDF_OK(path);
        std::string qdf = vtest::QdfText(path);
        // The group dictionary must carry the colour space that was asked for, even when a default
        // colour space stands in for it.
        EXPECT_NE(std::string::npos, qdf.find(std::string("/CS /") + c.space)) << qdf.substr(0, 2000);
        EXPECT_NE(std::string::npos, qdf.find("/S /Transparency"));
    }
}

// Overprint mode 1 with overprint on for the side of an ICC-based CMYK colour is refused in
// PDF/A-2/3, whichever of the state and the colour comes last.
TEST_F(OutputConditionTest, OverprintModeOneWithIccCmyk)
{
    // Each string turns overprint on for one side only. That makes it possible to pair a colour
    // with the overprint of the other side, which is allowed.
    const std::string fill_op = "overprintmode=1 overprintfill=true";
    const std::string stroke_op = "overprintmode=1 overprintstroke=true";
    // The first five cases reach the refusal by different ways. Each of the others takes away one
    // condition: the side, the mode, CMYK, or the standard. Together they show that all conditions
    // must hold at once.
    struct Case
    {
        const char *what;
        const char *docopts;
        std::string gstate;
        const char *color; // "cmyk" the ICC-based CMYK profile (handle 1), "srgb", "device"
        const char *side;
        bool state_first;
        const char *pageopts;
        int errnum;
    } cases[] = {
        {"ICC CMYK fill, then the state", "pdfa=PDF/A-2b", fill_op, "cmyk", "fill", false, "",
         3309},
        {"the state, then an ICC CMYK fill", "pdfa=PDF/A-2b", fill_op, "cmyk", "fill", true, "",
         3309},
        {"ICC CMYK stroke, then the state", "pdfa=PDF/A-3b", stroke_op, "cmyk", "stroke", false,
         "", 3309},
        {"the state, then an ICC CMYK stroke", "pdfa=PDF/A-2u", stroke_op, "cmyk", "stroke", true,
         "", 3309},
        {"DeviceCMYK standing for the page's default CMYK", "pdfa=PDF/A-2b", fill_op, "device",
         "fill", false, "defaultcmyk=1", 3309},
        {"overprint on the other side", "pdfa=PDF/A-2b", stroke_op, "cmyk", "fill", false, "", 0},
        {"overprint mode 0", "pdfa=PDF/A-2b", "overprintmode=0 overprintfill=true", "cmyk",
         "fill", false, "", 0},
        {"ICC-based RGB", "pdfa=PDF/A-2b", fill_op, "srgb", "fill", false, "", 0},
        {"no PDF/A-2/3", "", fill_op, "cmyk", "fill", false, "", 0},
        {"PDF/A-1b", "pdfa=PDF/A-1b:2005", fill_op, "cmyk", "fill", false, "", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Path("overprint-" + std::to_string(&c - cases) + ".pdf");
        // In {iccbased 1 0 0 0 1} the first number is the profile handle and the other four are
        // the colour, full black. The device form has the four values alone and becomes ICC-based
        // only through the page's default space.
        const std::string opt = std::string(c.side) + "color=" +
                                (std::string(c.color) == "cmyk"   ? "{iccbased 1 0 0 0 1}"
                                 : std::string(c.color) == "srgb" ? "{iccbased srgb 1 0 0}"
                                                                  : "{cmyk 0 0 0 1}");
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                Begin(path, c.docopts, false);
                // The number is asserted, not merely success, because the colour options and
                // defaultcmyk=1 have it written in. It is 1 in plain documents as well, where slot
                // 0 stays empty.
                ASSERT_EQ(1, PDF_load_iccprofile(p, cmyk.c_str(), 0, "")) << PDF_get_errmsg(p);
                PDF_begin_page_ext(p, 595, 842, c.pageopts);
                int gs = PDF_create_gstate(p, c.gstate.c_str());
                // The state is set exactly once, before or after the colour. The check must
                // therefore look at the current colour when a state comes, and at the current
                // state when a colour comes.
                if (c.state_first)
                    PDF_set_gstate(p, gs);
                PDF_set_graphics_option(p, opt.c_str());
                if (!c.state_first)
                    PDF_set_gstate(p, gs);
                PDF_rect(p, 10, 10, 100, 100);
                PDF_fill_stroke(p);
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << msg;
        if (c.errnum != 0)
        {
            // The side appears twice in the text, for example "fill color and overprintfill=true",
            // so the message must follow the side of the colour.
            EXPECT_EQ(std::string("Overprint mode 1 not allowed with ICC-based CMYK ") + c.side +
                          " color and overprint" + c.side + "=true in PDF/A-2/3",
                      msg);
            continue;
        }
        ASSERT_QPDF_OK(path);
        // The key shows that the overprint mode really reached the file, so the accepted cases did
        // not pass by dropping the state.
        EXPECT_NE(std::string::npos, vtest::QdfText(path).find("/OPM "));
    }
}

} // namespace
