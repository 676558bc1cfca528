// Transparency-group colour spaces under PDF/A and PDF/X: the recorded reasons and results.
#include "api_test_util.h"

#include "api/pdf_api.h"
#include "color/pdf_tgroup.h"
#include "document/pdf_document.h"
#include "output/pdc_output.h"

namespace
{

using vtest::ApiTest;

// Sets the conformance levels and object-stream flags straight in the library object, so that the
// rules can be tested without a document or an output profile. The first test hands the output
// condition and page defaults to the check in a context and expects 1 or 0, with the reason for a
// refusal recorded. The second starts a raw output and sees whether a channel can be set up under
// two kinds of flags.
TEST_F(ApiTest, TransparencyGroupColorSpaces)
{
    const struct
    {
        const char *what;
        // outcomps counts the components of the output condition: 1 gray, 3 RGB, 4 CMYK. A
        // pagedefault of -1 means none. With usedefaults 1 a page default can stand in for a
        // fitting output: an RGB group on CMYK output passes with default 7 and fails with -1.
        int pdfa, pdfx, outcomps, pagedefault, cs, usedefaults;
        int result, errnum;
        const char *msg;
    } rows[] = {
        {"no standard", 0, 0, 0, -1, PDF_TGROUP_RGB, 0, 1, 0, nullptr},
        {"no group", 2, 1, 0, -1, PDF_TGROUP_NONE, 0, 1, 0, nullptr},
        {"PDF/A-1b", 2, 0, 0, -1, PDF_TGROUP_NOCS, 0, 0, 3340,
         "Option 'transparencygroup' not allowed in PDF/A-1"},
        {"PDF/X-3", 0, 3, 4, -1, PDF_TGROUP_CMYK, 0, 0, 2762,
         "Option 'transparencygroup' not allowed in PDF/X-1/2/3"},
        {"PDF/A-2b RGB group, CMYK output", 4, 0, 4, -1, PDF_TGROUP_RGB, 0, 0, 2772,
         "With transparency group color space 'DeviceRGB', the PDF/A output condition must be "
         "an RGB device in PDF/A-2/3 and PDF/X-4/5"},
        {"PDF/A-2b RGB group, page default", 4, 0, 4, 7, PDF_TGROUP_RGB, 1, 1, 0, nullptr},
        {"PDF/A-2b RGB group, no page default", 4, 0, 4, -1, PDF_TGROUP_RGB, 1, 0, 2766,
         "With transparency group color space 'DeviceRGB', the 'defaultrgb' option in "
         "PDF_begin_page_ext() must be set if the PDF/A output condition is not an RGB device "
         "in PDF/A-2/3 and PDF/X-4/5"},
        {"PDF/X-4 CMYK group, gray output", 0, 4, 1, -1, PDF_TGROUP_CMYK, 0, 0, 2774,
         "With transparency group color space 'DeviceCMYK', the PDF/X output condition must be "
         "a CMYK device in PDF/A-2/3 and PDF/X-4/5"},
        {"PDF/X-4 gray group, CMYK output", 0, 4, 4, -1, PDF_TGROUP_GRAY, 0, 1, 0, nullptr},
        {"PDF/X-5 gray group, RGB output", 0, 5, 3, -1, PDF_TGROUP_GRAY, 1, 0, 2764, nullptr},
        {"PDF/A-3u colour space object", 8, 0, 0, -1, PDF_TGROUP_CSOBJECT, 0, 1, 0, nullptr},
        {"PDF/A-2u RGB output", 5, 0, 3, -1, PDF_TGROUP_RGB, 0, 1, 0, nullptr},
    };
    for (const auto &r : rows)
    {
        p->pdfa = r.pdfa;
        p->pdfx = r.pdfx;
        // the output condition, and a page default of every kind
        pdf_tgroup_context ctx = {r.outcomps, {r.pagedefault, r.pagedefault, r.pagedefault}};
        // Without the reset an accepted row would still show the number of the refused row before
        // it.
        pdc_reset_errnum(p->pdc);
        EXPECT_EQ(pdf_check_tgroup_colorspace_in(p, &ctx, r.cs, r.usedefaults), r.result)
            << r.what;
        EXPECT_EQ(PDF_get_errnum(p), r.errnum) << r.what;
        if (r.msg != nullptr)
        {
            EXPECT_STREQ(PDF_get_errmsg(p), r.msg) << r.what;
        }
    }

    // a code that is no group colour space is an internal fault
    p->pdfa = 4;
    // This raises instead of returning 0. The level is set first because without a standard the
    // check accepts groups, as the first row shows.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_tgroup_colorspace(p, -8, 0)), 1926);
}

TEST_F(ApiTest, OutputChannelAfterAStream)
{
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.raw = 1;
    oc.flush = 0;
    pdc_init_output(p, p->out, 170, &oc, nullptr);

    // only a cross-reference stream: the objects go to the file
    p->objstm_flags = PDC_OBJSTM_XREF;
    pdf_reset_output_channel(p);
    pdc_puts(p->out, "plain");
    pdc_channel_pop(p->out);
    pdc_off_t size = 0;
    const char *data = pdc_get_buffer(p->out, &size);
    EXPECT_EQ(std::string(data, (size_t) size), "plain");

    // object streams need the buffer the document collects them in
    p->objstm_flags = PDC_OBJSTM_PAGES;
    // No document was begun, so there is no such buffer and the call raises.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_reset_output_channel(p)), 1926);
    // Cleared so that closing and deleting do not find a flag for object streams that were never
    // set up.
    p->objstm_flags = 0;
    pdc_close_output(p->out, 0);
}

} // namespace
