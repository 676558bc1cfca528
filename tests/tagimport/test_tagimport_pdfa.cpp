// PDF/A-1a output takes the pages of a tagged PDF/A-1a source with their structure, and
// refuses a PDF/A-1b source by the import's conformance table before its structure counts.
#include "tagimport_util.h"

namespace
{

const char *kFont = "FontOutline={DejaVuSans /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}";

// A one-page document of `docopts` with an sRGB output intent: a heading and a paragraph in
// an embedded font, tagged when the options say so.
std::string PdfASource(const std::string &name, const std::string &docopts)
{
    std::string path = vtest::TempPath(name);
    const bool tagged = docopts.find("tagged=true") != std::string::npos;
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_set_option(p, kFont);
        EXPECT_EQ(PDF_begin_document(p, path.c_str(), 0, docopts.c_str()), 1) << PDF_get_errmsg(p);
        PDF_set_info(p, "Title", "PDF/A source");
        PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
        int top = tagged ? PDF_begin_item(p, "Document", "Lang=en") : -1;
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_setfont(p, PDF_load_font(p, "DejaVuSans", 0, "winansi", "embedding"), 14);
        const char *texts[] = {"A heading", "A paragraph"};
        for (int i = 0; i < 2; ++i)
        {
            int id = tagged ? PDF_begin_item(p, i == 0 ? "H1" : "P", "") : -1;
            PDF_show_xy(p, texts[i], 20, 200 - 30 * i);
            if (id != -1)
                PDF_end_item(p, id);
        }
        PDF_end_page_ext(p, "");
        if (top != -1)
            PDF_end_item(p, top);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << name << ": " << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return path;
}

// What PDF/A output needs before the import: the font outline and the output intent.
void PdfAOutput(PDF *p)
{
    PDF_set_option(p, kFont);
    PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
}

TEST(TagImportPdfA, PdfA1aOutputTakesTheStructureOfPdfA1aSources)
{
    std::string a1a = PdfASource("a1a-source.pdf", "pdfa=PDF/A-1a:2005 tagged=true");
    std::string a1b = PdfASource("a1b-source.pdf", "pdfa=PDF/A-1b:2005");
    std::string a1bt = PdfASource("a1b-tagged-source.pdf", "pdfa=PDF/A-1b:2005 tagged=true");
    struct Case
    {
        const char *what;
        std::string src;
        int errnum;
        std::string msg;
    };
    const Case cases[] = {
        {"a PDF/A-1a source", a1a, 0, ""},
        {"a PDF/A-1b source", a1b, 3328,
         "Can't import page 1 of PDF/A document '" + a1b + "' (incompatible PDF/A version)"},
        // the conformance of the source decides before its structure is looked at
        {"a tagged PDF/A-1b source", a1bt, 3328,
         "Can't import page 1 of PDF/A document '" + a1bt + "' (incompatible PDF/A version)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("a1a-out.pdf");
        itest::ImportSetup run;
        run.docopts = "pdfa=PDF/A-1a:2005";
        run.setup = PdfAOutput;
        itest::ImportRun r = itest::ImportPages(out, c.src, run);
        const int errnum = r.errnum;
        const std::string &msg = r.msg;
        EXPECT_EQ(errnum, c.errnum) << msg;
        EXPECT_EQ(msg, c.msg);
        if (c.errnum != 0)
            continue;
        ASSERT_QPDF_OK(out);
        std::vector<std::string> tree = itest::StructLines(out);
        const std::vector<std::string> want = {"Document", "  H1 (block)", "    \"A heading\"",
                                               "  P (block)", "    \"A paragraph\""};
        EXPECT_EQ(tree, want);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
        std::string report;
        if (vtest::PreflightAvailable())
        {
            EXPECT_EQ(vtest::PreflightA1b(out, &report), 1) << report;
        }
    }
}

} // namespace
