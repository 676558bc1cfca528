// What placing an imported page leaves in the document: the marked content of forms its
// page draws keyed in the output's parent tree (and the source's keys of other forms gone),
// and a damaged entry that only placing reads refusing the page at its opening instead of
// leaving a half-made structure.
#include "tagimport_util.h"

namespace
{

const char *const kFont =
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
    "/WinAnsiEncoding >> >>";

std::string Stream(const std::string &dict, const std::string &data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "endstream";
}

// A page whose own MCID 0 belongs to one P and which draws a form whose MCID 0 belongs to
// another, through an MCR with /Stm: the two MCIDs 0 need parent-tree entries of their own.
// With `shared`, a first page draws the same form before, its own P holding only the page's
// MCID 0.
std::string FormSource(const std::string &name, bool shared = false)
{
    auto page_content = [](const std::string &text)
    {
        return Stream("", "/P <</MCID 0>> BDC BT /F1 10 Tf 20 250 Td (" + text +
                              ") Tj ET EMC\nq /Fm1 Do Q\n");
    };
    auto page = [](const std::string &contents, int key)
    {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " + contents +
               " /StructParents " + std::to_string(key) + " /Resources << " + kFont +
               " /XObject << /Fm1 8 0 R >> >> >>";
    };
    const std::string form = "/P <</MCID 0>> BDC BT /F1 10 Tf 20 200 Td (Form words) Tj ET EMC\n";
    // the page drawing the form with its structure: 3 0 R, or 11 0 R after a first page
    const std::string pg = shared ? "11 0 R" : "3 0 R";
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> "
        "/Lang (en) >>",
        shared ? "<< /Type /Pages /Kids [3 0 R 11 0 R] /Count 2 >>"
               : "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page("4 0 R", 0),
        page_content(shared ? "Page one" : "Page words"),
        "<< /Type /StructTreeRoot /K [7 0 R] /ParentTree 6 0 R >>",
        shared ? "<< /Nums [0 [9 0 R] 1 [10 0 R] 2 [12 0 R]] >>"
               : "<< /Nums [0 [9 0 R] 1 [10 0 R]] >>",
        shared ? "<< /Type /StructElem /S /Document /P 5 0 R /K [9 0 R 12 0 R 10 0 R] >>"
               : "<< /Type /StructElem /S /Document /P 5 0 R /K [9 0 R 10 0 R] >>",
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /StructParents 1 /Resources << " +
                   std::string(kFont) + " >>",
               form),
        "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 >>",
        "<< /Type /StructElem /S /P /P 7 0 R /Pg " + pg +
            " /K << /Type /MCR /Stm 8 0 R /MCID 0 >> >>",
    };
    if (shared)
    {
        objs.push_back(page("13 0 R", 2));
        objs.push_back("<< /Type /StructElem /S /P /P 7 0 R /Pg 11 0 R /K 0 >>");
        objs.push_back(page_content("Page two"));
    }
    return wtest::WriteObjects(name, "1.7", objs, "/Root 1 0 R");
}

// The dictionary of the copied form (the object whose stream shows "Form words").
std::string CopiedForm(const std::string &pdf)
{
    return vtest::QdfObjectWith(vtest::QdfText(pdf), "(Form words)");
}

// Page 1 of `src` opened with `pageopts` and placed, when it opens, on a page of its own on
// which `own` then draws; the source is closed again. The page handle, or -1 for a refused
// page with its error number and message in *errnum and *msg.
int ImportFirstPage(PDF *p, const std::string &src, const char *pageopts, void (*own)(PDF *p),
                    int *errnum, std::string *msg)
{
    int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=exception");
    int pg = PDF_open_wex_page(p, doc, 1, pageopts);
    if (pg == -1)
    {
        *errnum = PDF_get_errnum(p);
        *msg = PDF_get_errmsg(p);
    }
    PDF_begin_page_ext(p, 300, 300, "");
    if (pg != -1)
        PDF_fit_wex_page(p, pg, 0, 0, "");
    if (own != nullptr)
        own(p);
    PDF_end_page_ext(p, "");
    PDF_close_wex_document(p, doc);
    return pg;
}

// A form whose marked content imported elements own gets a parent-tree entry of its own; a
// form copied without that structure keeps no key of the source's tree.
TEST(TagImportPlacement, FormsTheImportedPageDrawsGetTheirOwnParentTreeEntry)
{
    const std::string src = FormSource("form-mcr.pdf");
    struct Case
    {
        const char *what;
        std::string docopts, pageopts, fitopts;
        bool keyed;
    };
    const Case cases[] = {
        {"imported with its structure", "", "", "", true},
        // the rewrite of the whole document keeps the keys it gave
        {"imported into an optimized document", "optimize", "", "", true},
        {"opened without its structure", "", "usetags=false", "tag={tagname=Artifact}", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("form-mcr-out.pdf");
        itest::ImportRun r = itest::ImportPages(out, src, {c.docopts, "", c.pageopts, c.fitopts});
        ASSERT_EQ(r.errnum, 0) << r.msg;
        ASSERT_QPDF_OK(out);
        std::string form = CopiedForm(out);
        ASSERT_NE(form, "");
        EXPECT_EQ(form.find("/StructParents") != std::string::npos, c.keyed) << form;
        if (!c.keyed)
            continue;
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
        std::string all;
        for (const std::string &l : itest::StructLines(out))
            all += l + "\n";
        EXPECT_EQ(all, "Document\n  P (block)\n    \"Page words\"\n  P (block)\n    \"Form "
                       "words\"\n");
    }
}

// A form that a first page draws before the second page's element refers to its marked
// content is keyed when it is copied with the first page; the entry names that element.
TEST(TagImportPlacement, AFormTwoPagesDrawIsKeyedWhenFirstCopied)
{
    const std::string src = FormSource("form-shared.pdf", true);
    std::string out = vtest::TempPath("form-shared-out.pdf");
    itest::ImportRun r = itest::ImportPages(out, src, {"", "", "", "", 2});
    ASSERT_EQ(r.errnum, 0) << r.msg;
    ASSERT_QPDF_OK(out);
    EXPECT_NE(CopiedForm(out).find("/StructParents"), std::string::npos);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    EXPECT_EQ(
        itest::StructLines(out),
        (std::vector<std::string>{"Document", "  P (block)", "    \"Page one\"", "  P (block)",
                                  "    \"Page two\"", "  P (block)", "    \"Form words\""}));
}

// The same form copied first with a page opened without its structure has no entry: the
// second page's element leaves its marked content out rather than putting the form's MCID 0
// into the second page's entry beside that page's own.
TEST(TagImportPlacement, AFormCopiedWithoutStructureKeepsOutOfOtherEntries)
{
    const std::string src = FormSource("form-unkeyed.pdf", true);
    std::string out = vtest::TempPath("form-unkeyed-out.pdf");
    itest::WriteDocument(
        out, "tagged=true",
        [&](PDF *p)
        {
            int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=exception");
            for (int i = 1; i <= 2; ++i)
            {
                int pg = PDF_open_wex_page(p, doc, i, i == 1 ? "usetags=false" : "");
                PDF_begin_page_ext(p, 300, 300, "");
                PDF_fit_wex_page(p, pg, 0, 0, i == 1 ? "tag={tagname=Artifact}" : "");
                PDF_end_page_ext(p, "");
            }
            PDF_close_wex_document(p, doc);
        });
    ASSERT_QPDF_OK(out);
    // what the walk finds unowned is the content placed without structure, nothing else
    std::istringstream walk(itest::ParentTreeWalk(out));
    std::string line;
    int unowned = 0;
    while (std::getline(walk, line))
    {
        EXPECT_NE(line.find("no parent-tree array (key None)"), std::string::npos) << line;
        ++unowned;
    }
    EXPECT_EQ(unowned, 2); // the first page's XObject and the form
    EXPECT_EQ(
        itest::StructLines(out),
        (std::vector<std::string>{"Document", "  P (block)", "    \"Page two\"", "  P (block)"}));
}

// An untagged document takes no key of the source's parent tree along with the form.
TEST(TagImportPlacement, AnUntaggedDocumentDropsTheFormsKey)
{
    const std::string src = FormSource("form-untagged.pdf");
    std::string out = vtest::TempPath("form-untagged-out.pdf");
    int errnum = 0;
    std::string msg;
    itest::WriteDocument(
        out, "",
        [&](PDF *p) {
            EXPECT_NE(ImportFirstPage(p, src, "errorpolicy=exception", nullptr, &errnum, &msg), -1);
        });
    ASSERT_QPDF_OK(out);
    std::string form = CopiedForm(out);
    ASSERT_NE(form, "");
    EXPECT_EQ(form.find("/StructParents"), std::string::npos) << form;
}

} // namespace

namespace
{

// A paragraph of the document's own.
void OwnParagraph(PDF *p)
{
    int para = PDF_begin_item(p, "P", "");
    PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
    PDF_show_xy(p, "own text", 20, 20);
    PDF_end_item(p, para);
}

// A damaged object that only the placement's reading of entries reaches (the structure's
// reading at opening does not look into attributes): the page is refused at its opening, and
// the document gets nothing of it.
TEST(TagImportPlacement, DamageOnlyPlacingReadsRefusesThePageAtItsOpening)
{
    struct Case
    {
        const char *what;
        std::string second; // the second P, after a first one whose item placing made first
        std::string damaged;
    };
    const Case cases[] = {
        {"an attribute dictionary", "<< /S /P /P 7 0 R /Pg 3 0 R /A 10 0 R /K 1 >>",
         "<< /O /Layout /Placement [1 2 >>"},
        {"an entry's value", "<< /S /P /P 7 0 R /Pg 3 0 R /T 10 0 R /K 1 >>", "[1 (a) [2 >>"},
        {"an attribute array", "<< /S /P /P 7 0 R /Pg 3 0 R /A [<< /O /List >> 10 0 R] /K 1 >>",
         "<< /O /Table /RowSpan [2 >>"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string src =
            itest::TaggedSource("damaged.pdf", {"first", "second"}, "[7 0 R]",
                                {"<< /S /Sect /P 5 0 R /K [8 0 R 9 0 R] >>",
                                 "<< /S /P /P 7 0 R /Pg 3 0 R /K 0 >>", c.second, c.damaged});
        std::string out = vtest::TempPath("damaged-out.pdf");
        int errnum = 0;
        std::string msg;
        itest::WriteDocument(out, "tagged=true",
                             [&](PDF *p) {
                                 EXPECT_EQ(ImportFirstPage(p, src, "errorpolicy=return",
                                                           OwnParagraph, &errnum, &msg),
                                           -1);
                             });
        EXPECT_EQ(errnum, 4362);
        EXPECT_EQ(msg.find("Unexpected end of data in file '" + src + "'"), 0u) << msg;
        ASSERT_QPDF_OK(out);
        std::string qdf = vtest::QdfText(out);
        EXPECT_EQ(qdf.find("/S /Sect"), std::string::npos);
        EXPECT_EQ(itest::StructLines(out),
                  (std::vector<std::string>{"Document", "  P (block)", "    \"own text\""}));
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace
