// Allocation failures anywhere in a page that uses every colour resource kind end in the
// out-of-memory error with every block released.
#include "color_test_util.h"
#include "icc_test_util.h"

#include "api/pdf_lib.h"
#include "color/pdf_color_priv.h"

namespace
{

// Each run builds the whole document inside the lambda and hands back the error number, which is
// how the sweep learns how that run ended. The page chains its colours so that later calls depend
// on earlier ones: the Lab fill becomes the alternate of "Deep Red", that spot colour is then the
// stroke, and the shading's option list defines a second spot colour, "Blue", with an RGB
// alternate.
TEST(ColorAlloc, EveryFailingAllocationIsReleased)
{
    std::string path = vtest::TempPath("alloc-colors.pdf");
    vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // A failed begin is reported by the result -1 and raises nothing, so the error
                // number has to be fetched by hand, while the object still holds it.
                int recorded = PDF_get_errnum(p);
                // The return below leaves the guarded block early. The object must be told first,
                // or its exception state would still count the block as open.
                pdf_exit_try(p);
                return recorded;
            }
            int pat = PDF_begin_pattern_ext(p, 10, 10, "painttype=uncolored");
            PDF_rect(p, 0, 0, 5, 5);
            PDF_fill(p);
            PDF_end_pattern(p);
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_setcolor(p, "fill", "lab", 50, 20, -30, 0);
            int spot = PDF_makespotcolor(p, "Deep Red", 0);
            PDF_setcolor(p, "stroke", "spot", spot, 0.5, 0, 0);
            PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
            PDF_rect(p, 0, 0, 100, 100);
            PDF_fill_stroke(p);
            int sh = PDF_shading(p, "axial", 0, 0, 100, 0, 1, 0, 0, 0,
                                 "startcolor={spotname {Blue} 1 {rgb 0 0 1}}");
            PDF_shfill(p, sh);
            int shp = PDF_shading_pattern(p, sh, "");
            PDF_setcolor(p, "fill", "pattern", shp, 0, 0, 0);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
}

} // namespace

namespace
{

// Output intents by name and by reference, profile metadata, ICC-based slots and an sRGB
// page group: every failing allocation ends in the out-of-memory error, nothing leaks.
TEST(ColorAlloc, IccProfilePathsReleaseEverything)
{
    vtest::icc::Bytes press = vtest::icc::PressProfile();
    std::string file = vtest::WriteTemp("FOGRA39.icc", (const char *)press.data(), press.size());
    // Keeps what stands before the last slash, so "/tmp/x/FOGRA39.icc" gives "/tmp/x", the
    // directory that goes into the search path.
    std::string dir = file.substr(0, file.rfind('/'));
    const std::string packet = vtest::icc::SourcePacket();
    std::string xmp = vtest::WriteTemp("alloc-icc.xmp", packet.data(), packet.size());
    // The outer braces delimit the option value and the inner ones hold one list element, so a
    // directory with blanks in it stays a single entry.
    const std::string searchpath = "SearchPath={{" + dir + "}}";
    const std::string metadata = "metadata={filename={" + xmp + "}}";
    struct Case
    {
        const char *what;
        const char *docopts;
        const char *intent;
        const char *intentopts;
    };
    const Case cases[] = {
        {"standard name alone", "removefragments pdfx=PDF/X-3:2002", "FOGRA39", ""},
        {"profile reference", "removefragments pdfx=PDF/X-4p", "FOGRA39",
         "urls={http://x.test/a.icc}"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = vtest::TempPath("alloc-icc.pdf");
        // With empty intentopts this ends in a blank and still reads as an option list with the
        // usage alone.
        const std::string oi = std::string("usage=outputintent ") + c.intentopts;
        vtest::AllocationSweep(path, 40000, [&](PDF *p) {
            return VTEST_PDF_ERRNUM(p, {
                PDF_set_option(p, searchpath.c_str());
                if (PDF_begin_document(p, path.c_str(), 0, c.docopts) == -1)
                {
                    int recorded = PDF_get_errnum(p);
                    pdf_exit_try(p);
                    return recorded;
                }
                PDF_set_info(p, "Title", "sweep");
                PDF_set_info(p, "Creator", "sweep");
                PDF_load_iccprofile(p, c.intent, 0, oi.c_str());
                PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
                PDF_setcolor(p, "fill", "cmyk", 0, 0, 0, 1);
                if (std::string(c.docopts).find("X-4p") != std::string::npos)
                {
                    // This second profile is loaded in the PDF/X-4p case alone, with the XMP file
                    // as its metadata, so that case also sweeps the metadata and ICC-based colour
                    // paths.
                    int h = PDF_load_iccprofile(p, "sRGB", 0, metadata.c_str());
                    if (h == -1)
                    {
                        // the policy "return" reports the failure by the result
                        int recorded = PDF_get_errnum(p);
                        pdf_exit_try(p);
                        return recorded;
                    }
                    // The handle has to be set before the next call, because "iccbasedrgb" takes
                    // three components and no profile of its own.
                    PDF_set_value(p, "iccprofilergb", h);
                    PDF_setcolor(p, "fill", "iccbasedrgb", 1, 0, 0, 0);
                }
                PDF_rect(p, 0, 0, 10, 10);
                PDF_fill(p);
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
        });
    }
}

// The copy of a profile list: its own strings, /Info pointing into them, ranges; a failed
// copy leaves the target as it was.
TEST(ColorAlloc, ProfileListCopy)
{
    // The loop has no upper bound. Round n makes a later allocation of the copy fail than round n
    // - 1 did, and the first round in which the copy gets through without an error ends it. Both
    // objects are created anew each time, so no round starts from what a failed copy left behind.
    for (long n = 0;; ++n)
    {
        SCOPED_TRACE(n);
        vtest::ClientEnv env;
        PDF *src = env.New();
        PDF *dst = env.New();
        ASSERT_EQ(1, PDF_begin_document(src, "", 0, "pdfa=PDF/A-1b:2005"));
        ASSERT_EQ(0, PDF_load_iccprofile(src, "sRGB", 0, "usage=outputintent"));
        ASSERT_EQ(1, PDF_begin_document(dst, "", 0, ""));
        // Counting from the calls made so far leaves the set-up above alone: the failure falls
        // inside the copy, however many allocations the two documents needed before it.
        env.fail_at = env.calls + n;
        int errnum = VTEST_PDF_ERRNUM(dst, pdf_clone_iccprofiles(dst, src));
        // Switched off before the checks and the deletes, so that the injected failure cannot hit
        // anything but the copy.
        env.fail_at = -1;
        if (errnum == 0)
        {
            ASSERT_EQ(pdf_color_state_of(dst)->iccprofiles_number,
                      pdf_color_state_of(src)->iccprofiles_number);
            const pdf_iccprofile &d = pdf_color_state_of(dst)->iccprofiles[0],
                                 &s = pdf_color_state_of(src)->iccprofiles[0];
            EXPECT_STREQ(d.name, s.name);
            // Compares the pointers, where the line above compares the text: equal names at
            // different addresses show that the string was duplicated. A shared one would belong
            // to two objects.
            EXPECT_NE(d.name, s.name);
            EXPECT_STREQ(d.condition, "sRGB IEC61966-2.1");
            EXPECT_EQ(d.info, d.condition) << "the copy's own string";
            ASSERT_NE(d.range, nullptr);
            // Ranges are stored as minimum and maximum pairs, so index 5 is the maximum of the
            // third component.
            EXPECT_EQ(d.range[5], 1.0);
            EXPECT_EQ(d.metadata, nullptr);
            EXPECT_EQ(dst->outputintent, 3);
        }
        else
        {
            EXPECT_EQ(errnum, 1000);
            // The target never loaded a profile, yet its list counts one entry without a name. A
            // failed copy must leave exactly that state.
            EXPECT_EQ(pdf_color_state_of(dst)->iccprofiles_number, 1) << "unchanged";
            EXPECT_EQ(pdf_color_state_of(dst)->iccprofiles[0].name, nullptr);
        }
        PDF_delete(dst);
        PDF_delete(src);
        // Holds only once both objects are gone, so it stands after the deletes. It is checked
        // before the loop can end, which puts the successful round under the leak check too.
        EXPECT_EQ(env.live, 0);
        if (errnum == 0)
            break;
    }
}

} // namespace
