// Structure import, the remaining paths: hostile source trees under the PDF/UA checks and the
// page queries, MCIDs no content can carry, an untagged source beside a tagged one in PDF/UA
// output, a source page opened twice, the replacement text of the placement's item, and a
// source LibreOffice wrote.
#include "../tagimport/tagimport_util.h"

#include <algorithm>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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
TEST(TagImportEdges, HostileTreesUnderPdfUaChecksAndQueries)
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
TEST(TagImportEdges, MarkedContentReferencesOutOfRangeAreLeftOut)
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

// Elements that hold no marked content (an empty /K, references that name nothing) make no
// item, whatever page their /Pg names: an inline one among the topmost elements would not
// even be allowed there.
TEST(TagImportEdges, ElementsWithoutContentMakeNoItems)
{
    std::string src = TaggedSource(
        "empty-elements.pdf", {"kept"}, "[7 0 R 8 0 R 9 0 R 10 0 R]",
        {"<< /S /P /Pg 3 0 R /K 0 >>", "<< /S /Span /Pg 3 0 R /K 2000000000 >>",
         "<< /S /Sect /Pg 3 0 R /K [] >>", "<< /S /Div /Pg 3 0 R /K [(no content) -1] >>"});
    for (const char *openopts : {"", "checktags=strict"})
    {
        SCOPED_TRACE(openopts);
        std::string out = vtest::TempPath("empty-elements-out.pdf");
        itest::ImportRun r = itest::ImportPages(out, src, {"", openopts, "", ""});
        ASSERT_EQ(r.errnum, 0) << r.msg;
        EXPECT_EQ(r.toplevel, 1);
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), "Document\n  P (block)\n    \"kept\"\n");
        std::string qdf = vtest::QdfText(out);
        for (const char *type : {"/S /Span", "/S /Sect", "/S /Div"})
            EXPECT_EQ(qdf.find(type), std::string::npos) << type;
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace

namespace
{

// PDF/UA output takes no untagged page, also while another source brings its structure.
TEST(TagImportEdges, PdfUaRefusesAnUntaggedSourceBesideATaggedOne)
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

// One source page opened twice reuses its XObject: with the structure in either opening
// the second is refused with 12214 and costs only its own call; without it in both, each
// handle places the same XObject.
TEST(TagImportEdges, ASourcePageOpenedTwice)
{
    std::string src =
        TaggedSource("twice-opened.pdf", {"x"}, "[7 0 R]", {"<< /S /P /P 5 0 R /Pg 3 0 R /K 0 >>"});
    const char *with = "errorpolicy=return", *without = "errorpolicy=return usetags=false";
    struct Case
    {
        const char *what;
        const char *first, *second; // page options of the openings
        int errnum;                 // of the second opening
        const char *tree;
    };
    const Case cases[] = {
        {"both with the structure", with, with, 12214, "Document\n  P (block)\n    \"x\"\n"},
        {"both without", without, without, 0, "Document\n"},
        {"first without", without, with, 12214, "Document\n"},
        {"second without", with, without, 12214, "Document\n  P (block)\n    \"x\"\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("twice-opened-out.pdf");
        int errnum = -1;
        std::string msg;
        itest::WriteDocument(
            out, "tagged=true",
            [&](PDF *p)
            {
                int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=exception");
                for (const char *o : {c.first, c.second})
                {
                    int pg = PDF_open_wex_page(p, doc, 1, o);
                    if (pg == -1)
                    {
                        errnum = PDF_get_errnum(p);
                        msg = PDF_get_errmsg(p);
                        continue;
                    }
                    errnum = 0;
                    PDF_begin_page_ext(p, 300, 300, "");
                    PDF_fit_wex_page(p, pg, 0, 0, o == without ? "tag={tagname=Artifact}" : "");
                    PDF_end_page_ext(p, "");
                }
                PDF_close_wex_document(p, doc);
            });
        EXPECT_EQ(errnum, c.errnum) << msg;
        if (c.errnum != 0)
        {
            EXPECT_EQ(msg, "Page '1' of Tagged PDF document '" + src +
                               "' can be placed only once with usetags=true");
        }
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), c.tree);
        std::string qdf = vtest::QdfText(out);
        size_t form = qdf.find("/Subtype /Form");
        ASSERT_NE(form, std::string::npos);
        EXPECT_EQ(qdf.find("/Subtype /Form", form + 1), std::string::npos) << "one XObject";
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
        EXPECT_EQ(unowned, c.first == without);
    }
}

} // namespace

namespace
{

// Placed inside an item whose alternate text stands for it (an item with content of its
// own), an imported page keeps its elements but not their own Alt and ActualText; placed
// plainly, it keeps them.
TEST(TagImportEdges, ReplacementTextOfThePlacementReplacesTheElements)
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
        itest::WriteDocument(
            out, "tagged=true",
            [&](PDF *p)
            {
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
            });
        ASSERT_QPDF_OK(out);
        std::string qdf = vtest::QdfText(out);
        EXPECT_NE(vtest::QdfObjectWith(qdf, "/S /Span"), "");
        EXPECT_EQ(qdf.find("(own alternate)") != std::string::npos, c.kept);
        EXPECT_EQ(qdf.find("(own actual)") != std::string::npos, c.kept);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace

namespace
{

// A text document in LibreOffice's flat format: headings, paragraphs, a list, a table with a
// header row and an image with a title in a paragraph.
const char *const kOrchardText =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:h text:outline-level="1">Orchard report</text:h>
<text:p>The first paragraph of the report.</text:p>
<text:h text:outline-level="2">Picking order</text:h>
<text:list><text:list-item><text:p>Apples first</text:p></text:list-item><text:list-item><text:p>Pears next</text:p></text:list-item></text:list>
<table:table table:name="Prices"><table:table-column table:number-columns-repeated="2"/>
<table:table-header-rows><table:table-row><table:table-cell office:value-type="string"><text:p>Fruit</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Price</text:p></table:table-cell></table:table-row></table:table-header-rows>
<table:table-row><table:table-cell office:value-type="string"><text:p>Apples</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>2.10</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>A figure: <draw:frame draw:name="Square" text:anchor-type="as-char" svg:width="1cm" svg:height="1cm"><draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGNQWGCAFTEMLQkAbiE8AVYfYXgAAAAASUVORK5CYII=</office:binary-data></draw:image><svg:title>A green square</svg:title></draw:frame></text:p>
<text:p>The last paragraph.</text:p>
</office:text></office:body></office:document>)";

// A source of another writer: LibreOffice's tagged export of that text, imported page by page
// and scaled onto smaller pages, shows the same tree with the same texts in the same order
// below the client's Document.
TEST(TagImportEdges, ALibreOfficeTaggedExportKeepsItsTree)
{
    if (access("/usr/bin/soffice", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice (libreoffice-writer-nogui) is not installed";
    const std::string dir = vtest::TempPath("libreoffice");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string text = dir + "/orchard.fodt", src = dir + "/orchard.pdf";
    {
        FILE *f = fopen(text.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(kOrchardText, f);
        fclose(f);
    }
    std::string log;
    ASSERT_EQ(
        vtest::RunCommand(
            "HOME=" + vtest::ShellQuote(dir) + " /usr/bin/soffice -env:UserInstallation=file://" +
                dir + "/profile --headless --convert-to " +
                vtest::ShellQuote("pdf:writer_pdf_Export:{\"UseTaggedPDF\":{\"type\":\"boolean\","
                                  "\"value\":\"true\"}}") +
                " --outdir " + vtest::ShellQuote(dir) + " " + vtest::ShellQuote(text),
            &log),
        0)
        << log;
    ASSERT_QPDF_OK(src);
    std::vector<std::string> a = itest::StructLines(src);
    ASSERT_GT(a.size(), 20u) << log;
    ASSERT_EQ(a[0], "Document");

    std::string out = dir + "/orchard-imported.pdf";
    itest::ImportSetup run;
    run.docopts = "lang=en";
    run.fitopts = "boxsize={300 300} fitmethod=meet";
    itest::ImportRun r = itest::ImportPages(out, src, run);
    ASSERT_EQ(r.errnum, 0) << r.msg;
    ASSERT_QPDF_OK(out);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    // LibreOffice's Document has no content of its own: its kids come under the client's.
    // Its Figure of the image has no /K (the image is drawn outside marked content): an
    // element without content has nothing to place and is left out, its Alt with it.
    const std::vector<std::string>::iterator figure = std::find(a.begin(), a.end(), "    Figure:");
    ASSERT_NE(figure, a.end());
    a.erase(figure);
    EXPECT_EQ(itest::StructLines(out), a);
    EXPECT_EQ(vtest::QdfObjectWith(vtest::QdfText(out), "/S /Figure"), "");
    EXPECT_EQ(vtest::PdfToText(out), vtest::PdfToText(src));
}

} // namespace
