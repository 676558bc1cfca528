// The error policy of page import: a page that cannot be imported returns -1 under
// errorpolicy=return, and the output document goes on with the pages already in it.
#include "wex_test_util.h"

namespace
{

const std::string &Source()
{
    static std::string path = wtest::WriteSource("policy-source.pdf", 2);
    return path;
}

// Until the structure of imported pages is built, asking for it in tagged output is an
// error of the page, which the policy decides, not a raise of its own.
TEST(WexErrorPolicy, StructureImportInTaggedOutputFollowsThePolicy)
{
    struct Row
    {
        const char *what;
        const char *pageopts;
        int result; // 1 a handle, -1 returned, else the error raised
        int errnum;
    } rows[] = {
        {"default options, policy return", "errorpolicy=return", -1, 1439},
        {"default options, policy exception", "errorpolicy=exception", 1439, 1439},
        {"usetags=true, policy return", "errorpolicy=return usetags=true", -1, 1439},
        {"usetags=false", "errorpolicy=return usetags=false", 1, 0},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string out = vtest::TempPath("policy-tagged.pdf");
        PDF *p = PDF_new();
        volatile int result = 0;
        volatile int raised = 0;
        PDF_TRY(p)
        {
            PDF_begin_document(p, out.c_str(), 0, "tagged=true lang=en");
            PDF_begin_item(p, "Document", "");
            int doc = PDF_open_wex_document(p, Source().c_str(), 0, "");
            PDF_begin_page_ext(p, 300, 300, "");
            int pg = PDF_open_wex_page(p, doc, 1, r.pageopts);
            result = pg >= 0 ? 1 : pg;
            EXPECT_EQ(PDF_get_errnum(p), r.errnum) << PDF_get_errmsg(p);
            if (pg == -1)
            {
                EXPECT_STREQ(PDF_get_errmsg(p), "Option 'usetags' not supported in this configuration");
            }
            else
            {
                int fig = PDF_begin_item(p, "Figure", "Alt={an imported page}");
                PDF_fit_wex_page(p, pg, 0, 0, "boxsize={300 300} fitmethod=meet");
                PDF_end_item(p, fig);
            }
            // the document goes on after a page that failed
            PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
            int para = PDF_begin_item(p, "P", "");
            PDF_show_xy(p, "after the import", 20, 20);
            PDF_end_item(p, para);
            PDF_end_page_ext(p, "");
            PDF_end_item(p, 0);
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            raised = PDF_get_errnum(p);
        }
        PDF_delete(p);
        if (raised != 0)
        {
            EXPECT_EQ(raised, r.result);
            continue;
        }
        EXPECT_EQ(result, r.result);
        EXPECT_QPDF_OK(out);
        EXPECT_NE(vtest::PdfToText(out).find("after the import"), std::string::npos);
    }
}

} // namespace
