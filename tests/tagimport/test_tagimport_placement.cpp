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
std::string FormSource(const std::string &name)
{
    const std::string page = "/P <</MCID 0>> BDC BT /F1 10 Tf 20 250 Td (Page words) Tj ET EMC\n"
                             "q /Fm1 Do Q\n";
    const std::string form = "/P <</MCID 0>> BDC BT /F1 10 Tf 20 200 Td (Form words) Tj ET EMC\n";
    return wtest::WriteObjects(
        name, "1.7",
        {"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> "
         "/Lang (en) >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /StructParents 0 "
         "/Resources << " +
             std::string(kFont) + " /XObject << /Fm1 8 0 R >> >> >>",
         Stream("", page), "<< /Type /StructTreeRoot /K [7 0 R] /ParentTree 6 0 R >>",
         "<< /Nums [0 [9 0 R] 1 [10 0 R]] >>",
         "<< /Type /StructElem /S /Document /P 5 0 R /K [9 0 R 10 0 R] >>",
         Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /StructParents 1 "
                "/Resources << " +
                    std::string(kFont) + " >>",
                form),
         "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 >>",
         "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K << /Type /MCR /Stm 8 0 R /MCID 0 >> "
         ">>"},
        "/Root 1 0 R");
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

// An untagged document takes no key of the source's parent tree along with the form.
TEST(TagImportPlacement, AnUntaggedDocumentDropsTheFormsKey)
{
    const std::string src = FormSource("form-untagged.pdf");
    std::string out = vtest::TempPath("form-untagged-out.pdf");
    int errnum = 0;
    std::string msg;
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "");
        EXPECT_NE(ImportFirstPage(p, src, "errorpolicy=exception", nullptr, &errnum, &msg), -1);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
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
        std::string src = itest::TaggedSource(
            "damaged.pdf", {"first", "second"}, "[7 0 R]",
            {"<< /S /Sect /P 5 0 R /K [8 0 R 9 0 R] >>", "<< /S /P /P 7 0 R /Pg 3 0 R /K 0 >>",
             c.second, c.damaged});
        std::string out = vtest::TempPath("damaged-out.pdf");
        int errnum = 0;
        std::string msg;
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, out.c_str(), 0, "tagged=true");
            int top = PDF_begin_item(p, "Document", "");
            EXPECT_EQ(ImportFirstPage(p, src, "errorpolicy=return", OwnParagraph, &errnum, &msg),
                      -1);
            PDF_end_item(p, top);
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            ADD_FAILURE() << "raised " << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
        }
        PDF_delete(p);
        EXPECT_EQ(errnum, 4362);
        EXPECT_EQ(msg.find("Unexpected end of data in file '" + src + "'"), 0u) << msg;
        ASSERT_QPDF_OK(out);
        std::string qdf = vtest::QdfText(out);
        EXPECT_EQ(qdf.find("/S /Sect"), std::string::npos);
        EXPECT_EQ(itest::StructLines(out), (std::vector<std::string>{"Document", "  P (block)",
                                                                     "    \"own text\""}));
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace
