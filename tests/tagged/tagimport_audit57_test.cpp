// Structure import, the remaining paths: hostile source trees under the PDF/UA checks and the
// page queries, MCIDs no content can carry, PDF/UA refusals of sources and pages opened
// without their structure, and a source page opened twice.
#include "../tagimport/tagimport_util.h"

namespace
{

using itest::TaggedSource;

// The structure lines of poppler's view, as one text (without the complaint of poppler 22
// about the boolean /Suspects of PDF/UA output).
std::string Tree(const std::string &pdf)
{
    std::string all;
    for (const std::string &l : itest::StructLines(pdf))
        if (l.rfind("Syntax Error: Suspects", 0) != 0)
            all += l + "\n";
    return all;
}

// Loops, shared kids, the root among the kids and depth, read by the PDF/UA checks of the
// page (languages up the element chain, headings, nesting) and by the page queries: each
// ends in the answers of a plain tree or in the format error of a tree nested too deep.
TEST(TagImportAudit, HostileTreesUnderPdfUaChecksAndQueries)
{
    const int ua = itest::kClaimsUa;
    std::vector<std::string> chain;
    for (int i = 0; i < 300; ++i)
        chain.push_back(i + 1 < 300 ? "<< /S /Div /K " + std::to_string(8 + i) + " 0 R >>"
                                    : "<< /S /P /Pg 3 0 R /K 0 >>");
    struct Case
    {
        const char *what;
        std::string src;
        int errnum;
        const char *answers;
        const char *tree;
    };
    const Case cases[] = {
        {"a kid that is its own ancestor",
         TaggedSource("ua-loop.pdf", {"looped"}, "[7 0 R]",
                      {"<< /S /Sect /K [8 0 R] >>", "<< /S /P /Pg 3 0 R /K [0 7 0 R 8 0 R] >>"}, "",
                      "/Lang (en)", ua),
         0, "1 Sect en 1", "Document\n  Sect\n    P (block)\n      \"looped\"\n"},
        {"a heading shared by two parents",
         TaggedSource("ua-shared.pdf", {"shared", "own"}, "[7 0 R 8 0 R]",
                      {"<< /S /Sect /Lang (de) /K [9 0 R] >>", "<< /S /Div /K [9 0 R 10 0 R] >>",
                       "<< /S /H1 /Pg 3 0 R /K 0 >>", "<< /S /P /Pg 3 0 R /K 1 >>"},
                      "", "/Lang (en)", ua),
         0, "2 Sect de Div en 1",
         "Document\n  Sect\n    H1 (block)\n      \"shared\"\n  Div\n    P (block)\n      "
         "\"own\"\n"},
        {"the root among the kids",
         TaggedSource("ua-rootkid.pdf", {"text"}, "[7 0 R 5 0 R]",
                      {"<< /S /P /Pg 3 0 R /K [0 5 0 R] >>"}, "", "/Lang (en)", ua),
         0, "1 P en 1", "Document\n  P (block)\n    \"text\"\n"},
        {"a tree nested too deep",
         TaggedSource("ua-deep.pdf", {"deep"}, "7 0 R", chain, "", "/Lang (en)", ua), 4302, "",
         nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ua-hostile-out.pdf");
        itest::ImportSetup run;
        run.docopts = "pdfua=PDF/UA-1 lang=en";
        run.ask = true;
        itest::ImportRun r = itest::ImportPages(out, c.src, run);
        EXPECT_EQ(r.errnum, c.errnum) << r.msg;
        if (c.errnum != 0)
        {
            EXPECT_NE(r.msg.find(c.src), std::string::npos) << r.msg;
            continue;
        }
        EXPECT_EQ(r.answers, c.answers);
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), c.tree);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

// A source reference to an MCID that is negative, fractional or beyond what any content
// holds names nothing: it is left out, and the output's parent tree covers the MCIDs the
// content has, without an entry for every number up to the bad one.
TEST(TagImportAudit, MarkedContentReferencesOutOfRangeAreLeftOut)
{
    std::string src = TaggedSource(
        "bad-mcids.pdf", {"kept", "also kept"}, "[7 0 R 8 0 R]",
        {"<< /S /P /Pg 3 0 R /K [0 5000000 -3 0.5 2147483648 99999999999999999999] >>",
         "<< /S /P /Pg 3 0 R /K [<< /Type /MCR /MCID 3000000000 >> << /Type /MCR /MCID 1 >> "
         "<< /Type /MCR /MCID 1.5 >>] >>",
         "<< /S /Span /Pg 3 0 R /K 2000000000 >>"});
    std::string out = vtest::TempPath("bad-mcids-out.pdf");
    itest::ImportRun r = itest::ImportPages(out, src, {});
    ASSERT_EQ(r.errnum, 0) << r.msg;
    ASSERT_QPDF_OK(out);
    EXPECT_EQ(Tree(out), "Document\n  P (block)\n    \"kept\"\n  P (block)\n    \"also kept\"\n");
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    std::string qdf = vtest::QdfText(out);
    EXPECT_LT(qdf.size(), 100000u);
    EXPECT_EQ(qdf.find("5000000"), std::string::npos);
}

} // namespace

namespace
{

// PDF/UA output takes no untagged page, also while another source brings its structure.
TEST(TagImportAudit, PdfUaRefusesAnUntaggedSourceBesideATaggedOne)
{
    const int ua = itest::kClaimsUa;
    std::string tagged =
        TaggedSource("ua-beside-tagged.pdf", {"x"}, "[7 0 R]",
                     {"<< /S /P /P 5 0 R /Pg 3 0 R /K 0 >>"}, "", "/Lang (en)", ua);
    std::string untagged = TaggedSource("ua-beside-untagged.pdf", {"x"}, "[]", {}, "", "/Lang (en)",
                                        ua | itest::kUntagged);
    std::string out = vtest::TempPath("ua-beside-out.pdf");
    int errnum = 0;
    std::string msg;
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "tagged=true pdfua=PDF/UA-1 lang=en");
        PDF_begin_item(p, "Document", "");
        int a = PDF_open_wex_document(p, tagged.c_str(), 0, "errorpolicy=exception");
        int b = PDF_open_wex_document(p, untagged.c_str(), 0, "errorpolicy=exception");
        EXPECT_NE(PDF_open_wex_page(p, a, 1, "errorpolicy=return"), -1) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_open_wex_page(p, b, 1, "errorpolicy=return"), -1);
        errnum = PDF_get_errnum(p);
        msg = PDF_get_errmsg(p);
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_EQ(errnum, 12022);
    EXPECT_EQ(msg, "Can't import page 1 of Tagged PDF document '" + untagged +
                       "' (must be opened with usetags=true)");
}

// One source page opened twice: each opening is a page handle of its own; the structure
// comes along with each placement of a handle opened with it, once per handle.
TEST(TagImportAudit, ASourcePageOpenedTwice)
{
    std::string src =
        TaggedSource("twice-opened.pdf", {"x"}, "[7 0 R]", {"<< /S /P /P 5 0 R /Pg 3 0 R /K 0 >>"});
    const char *with = "errorpolicy=exception", *without = "errorpolicy=exception usetags=false";
    struct Case
    {
        const char *what;
        const char *first, *second; // page options of the openings
        const char *tree;
    };
    const Case cases[] = {
        {"both with the structure", with, with,
         "Document\n  P (block)\n    \"x\"\n  P (block)\n    \"x\"\n"},
        {"both without", without, without, "Document\n"},
        {"first without", without, with, "Document\n  P (block)\n    \"x\"\n"},
        {"second without", with, without, "Document\n  P (block)\n    \"x\"\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("twice-opened-out.pdf");
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, out.c_str(), 0, "tagged=true");
            int top = PDF_begin_item(p, "Document", "");
            int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=exception");
            const char *opts[] = {c.first, c.second};
            for (const char *o : opts)
            {
                int pg = PDF_open_wex_page(p, doc, 1, o);
                PDF_begin_page_ext(p, 300, 300, "");
                PDF_fit_wex_page(p, pg, 0, 0, o == without ? "tag={tagname=Artifact}" : "");
                PDF_end_page_ext(p, "");
            }
            PDF_close_wex_document(p, doc);
            PDF_end_item(p, top);
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            ADD_FAILURE() << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
        }
        PDF_delete(p);
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), c.tree);
        // all the walk may find unowned is the content of a page placed without structure
        std::istringstream walk(itest::ParentTreeWalk(out));
        std::string line;
        int unowned = 0;
        while (std::getline(walk, line))
            if (line.rfind("ok ", 0) != 0)
            {
                EXPECT_NE(line.find("no parent-tree array (key None)"), std::string::npos) << line;
                ++unowned;
            }
        // the XObject of a page without structure serves every such opening
        EXPECT_EQ(unowned, c.first == without || c.second == without);
    }
}

} // namespace

namespace
{

// Placed inside an item whose alternate text stands for it (an item with content of its
// own), an imported page keeps its elements but not their own Alt and ActualText; placed
// plainly, it keeps them.
TEST(TagImportAudit, ReplacementTextOfThePlacementReplacesTheElements)
{
    std::string src =
        TaggedSource("alt.pdf", {"alternate words", "actual words"}, "[7 0 R 8 0 R]",
                     {"<< /S /Span /P 5 0 R /Pg 3 0 R /Alt (own alternate) /K 0 >>",
                      "<< /S /Span /P 5 0 R /Pg 3 0 R /ActualText (own actual) /K 1 >>"});
    struct Case
    {
        const char *what;
        const char *itemopts; // of the item the page is placed in
        bool kept;
    };
    const Case cases[] = {
        {"placed plainly", "", true},
        {"inside an item with Alt", "Alt={the whole page}", false},
        {"inside an item with ActualText", "ActualText={the whole page}", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("alt-out.pdf");
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, out.c_str(), 0, "tagged=true");
            int top = PDF_begin_item(p, "Document", "");
            int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=exception");
            int pg = PDF_open_wex_page(p, doc, 1, "errorpolicy=exception");
            PDF_begin_page_ext(p, 300, 300, "");
            int para = PDF_begin_item(p, "P", c.itemopts);
            PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
            PDF_show_xy(p, "own text", 20, 20);
            PDF_fit_wex_page(p, pg, 0, 0, "");
            PDF_end_item(p, para);
            PDF_end_page_ext(p, "");
            PDF_close_wex_document(p, doc);
            PDF_end_item(p, top);
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            ADD_FAILURE() << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
        }
        PDF_delete(p);
        ASSERT_QPDF_OK(out);
        std::string qdf = vtest::QdfText(out);
        EXPECT_NE(vtest::QdfObjectWith(qdf, "/S /Span"), "");
        EXPECT_EQ(qdf.find("(own alternate)") != std::string::npos, c.kept);
        EXPECT_EQ(qdf.find("(own actual)") != std::string::npos, c.kept);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace
