// Tagged source pages whose structure cannot be placed with them: a page placed inside a
// template, a page opened and never placed, and a source whose top elements name no page of
// it. Each is decided when the page is opened or placed without its structure: the output
// holds no form whose parent-tree key is missing and no MCID a page shows without its
// element, and no placing call raises for it.
#include "tagimport_util.h"

#include <functional>

#include "../tagged/tag_test_util.h"

namespace
{
using itest::TaggedSource;

// Opens page 1 of `source` in a tagged document under errorpolicy=return and hands the page
// (-1 when refused) to `use`; returns the error number of the opening. A raise fails the test.
int Import(const std::string &out, const std::string &source,
           const std::function<void(PDF *, int)> &use)
{
    int errnum = 0;
    itest::WriteDocument(out, "tagged=true objectstreams=none lang=en",
                         [&](PDF *p)
                         {
                             PDF_set_option(p, "errorpolicy=return");
                             int doc = PDF_open_wex_document(p, source.c_str(), 0, "");
                             int page = PDF_open_wex_page(p, doc, 1, "");
                             if (page == -1)
                                 errnum = PDF_get_errnum(p);
                             use(p, page);
                             if (page != -1)
                                 PDF_close_wex_page(p, page);
                             PDF_close_wex_document(p, doc);
                         });
    return errnum;
}

std::string GoodSource()
{
    return TaggedSource("two-paragraphs.pdf", {"one", "two"}, "[7 0 R]",
                        {"<< /Type /StructElem /S /Document /P 5 0 R /K [8 0 R 9 0 R] >>",
                         "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 >>",
                         "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 1 >>"});
}

TEST(TagImportUnplaceable, PagesWhoseStructureGoesNowhere)
{
    std::string good = GoodSource();
    // a paragraph whose /Pg names no object, a span whose /Pg names a font; the parent tree
    // names both for the page's MCIDs
    auto source = [](const std::string &name, const char *second)
    {
        std::string content = "/P <</MCID 0>> BDC BT /F1 10 Tf 20 280 Td (one) Tj ET EMC\n"
                              "/P <</MCID 1>> BDC BT /F1 10 Tf 20 265 Td (two) Tj ET EMC\n";
        return wtest::WriteObjects(
            name, "1.7",
            {"<< /Type /Catalog /Pages 2 0 R /Lang (en) /StructTreeRoot 5 0 R "
             "/MarkInfo << /Marked true >> >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
             "/StructParents 0 /Resources << /Font << /F1 9 0 R >> >> >>",
             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                 "endstream",
             "<< /Type /StructTreeRoot /K [7 0 R 8 0 R] /ParentTree 6 0 R >>",
             "<< /Nums [0 [7 0 R 8 0 R]] >>",
             "<< /Type /StructElem /S /P /P 5 0 R /Pg 40 0 R /K 0 >>", second,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
            "/Root 1 0 R");
    };
    std::string damaged = source("pg-dangling-and-font.pdf",
                                 "<< /Type /StructElem /S /Span /P 5 0 R /Pg 9 0 R /K 1 >>");
    std::string dangling =
        source("pg-dangling.pdf", "<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /K 1 >>");
    auto place = [](PDF *p, int pg)
    {
        PDF_begin_page_ext(p, 300, 300, "");
        if (pg != -1)
            PDF_fit_wex_page(p, pg, 0, 0, "");
        PDF_end_page_ext(p, "");
    };
    struct Row
    {
        const char *what;
        std::string source;
        std::function<void(PDF *, int)> use;
        int open_errnum; // of PDF_open_wex_page
        const char *tree;
    } rows[] = {
        {"placed inside a template", good,
         [](PDF *p, int pg)
         {
             int tpl = PDF_begin_template_ext(p, 300, 300, "");
             PDF_fit_wex_page(p, pg, 0, 0, "");
             PDF_end_template_ext(p, 0, 0);
             PDF_begin_page_ext(p, 300, 300, "");
             PDF_fit_image(p, tpl, 0, 0, "");
             PDF_end_page_ext(p, "");
         },
         0, "Document\n  P (block)\n    \"one\"\n  P (block)\n    \"two\"\n"},
        {"placed inside a template drawn into another", good,
         [](PDF *p, int pg)
         {
             int inner = PDF_begin_template_ext(p, 300, 300, "");
             PDF_fit_wex_page(p, pg, 0, 0, "");
             PDF_end_template_ext(p, 0, 0);
             int outer = PDF_begin_template_ext(p, 300, 300, "");
             PDF_fit_image(p, inner, 0, 0, "");
             PDF_end_template_ext(p, 0, 0);
             PDF_begin_page_ext(p, 300, 300, "");
             PDF_fit_image(p, outer, 0, 0, "scale=0.5");
             PDF_end_page_ext(p, "");
         },
         0, "Document\n  P (block)\n    \"one\"\n  P (block)\n    \"two\"\n"},
        {"placed inside a template placed on two pages", good,
         [](PDF *p, int pg)
         {
             int tpl = PDF_begin_template_ext(p, 300, 300, "");
             PDF_fit_wex_page(p, pg, 0, 0, "");
             PDF_end_template_ext(p, 0, 0);
             for (int n = 0; n < 2; ++n)
             {
                 PDF_begin_page_ext(p, 300, 300, "");
                 PDF_fit_image(p, tpl, 0, 0, "");
                 PDF_end_page_ext(p, "");
             }
         },
         0, "Document\n  P (block)\n    \"one\"\n  P (block)\n    \"two\"\n"},
        {"opened and never placed", good,
         [](PDF *p, int)
         {
             PDF_begin_page_ext(p, 300, 300, "");
             PDF_end_page_ext(p, "");
         },
         0, "Document\n"},
        {"a top element whose /Pg names a font", damaged, place, 4302, "Document\n"},
        {"an element whose /Pg names no object, its content given to it by the parent tree",
         dangling, place, 0, "Document\n  P (block)\n    \"one\"\n  P (block)\n    \"two\"\n"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string out = vtest::TempPath("unplaceable.pdf");
        EXPECT_EQ(r.open_errnum, Import(out, r.source, r.use));
        EXPECT_QPDF_OK(out);
        EXPECT_EQ("ok", vtest::TagTest::ContentCheck(out).substr(0, 2))
            << vtest::TagTest::ContentCheck(out);
        EXPECT_EQ("ok", itest::ParentTreeWalk(out).substr(0, 2)) << itest::ParentTreeWalk(out);
        EXPECT_EQ(r.tree, itest::StructTree(out));
    }
}

} // namespace
