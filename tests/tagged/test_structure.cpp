// The structure tree of tagged documents as independent readers see it: pdfinfo's tree,
// qpdf's check, and the byte shapes of elements, parent tree, role map and catalog.
#include "tag_test_util.h"

#include <regex>

namespace
{
using vtest::Has;
using vtest::TagTest;

TEST_F(TagTest, HeadingsAndParagraphsMakeATaggedDocument)
{
    std::string path = Path("headings.pdf");
    // Section maps to Chapter, which in turn maps to Sect. The chain is followed to its end, so
    // the file lists Sect for both names. Object streams are switched off so that the patterns can
    // search the dictionaries as plain text.
    Begin(path, "objectstreams=none lang=en rolemap={{Chapter Sect} {Section Chapter}}");
    int doc = PDF_begin_item(p, "Document", "");
    Page();
    int ch = PDF_begin_item(p, "Chapter", "");
    int h1 = PDF_begin_item(p, "H1", "");
    Content();
    PDF_end_item(p, h1);
    int p1 = PDF_begin_item(p, "P", "");
    Content();
    Content(); // the open sequence takes it
    PDF_end_item(p, p1);
    // The Chapter stays open across the page break, so the Section begun on page 2 still becomes
    // its child.
    EndPage();
    Page();
    int sec = PDF_begin_item(p, "Section", "");
    int p2 = PDF_begin_item(p, "P", "");
    Content();
    PDF_end_item(p, p2);
    PDF_end_item(p, sec);
    PDF_end_item(p, ch);
    EndPage();
    PDF_end_item(p, doc);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("yes", vtest::PdfInfoField(path, "Tagged"));
    // Structure names are printed after role mapping, so Chapter and Section both show as Sect,
    // one inside the other.
    EXPECT_EQ("Document\n"
              "  Sect\n"
              "    H1 (block)\n      \"\"\n"
              "    P (block)\n      \"\"\n"
              "    Sect\n"
              "      P (block)\n        \"\"\n",
              StructText(path));

    std::string raw = vtest::ReadFile(path);
    EXPECT_TRUE(Has(raw, R"(<</Chapter/Sect/Section/Sect>>)")) << "the role map";
    EXPECT_TRUE(Has(raw, R"(<</Nums\[ 0 \d+ 0 R 1 \d+ 0 R\]>>)")) << "one key per page";
    // Two pages have taken the keys 0 and 1, so the next free key is 2.
    EXPECT_TRUE(Has(raw, R"(<</Type/StructTreeRoot/ParentTree \d+ 0 R/ParentTreeNextKey 2/K \d+ 0 R/RoleMap \d+ 0 R>>)"));
    EXPECT_TRUE(Has(raw, R"(/StructTreeRoot \d+ 0 R/MarkInfo<</Marked true>>)"));
    // MCIDs count from 0 on each page: the heading has 0 and the first paragraph 1, while the
    // paragraph on page 2 starts at 0 again.
    EXPECT_TRUE(Has(raw, R"(<</Type/StructElem/S/H1/P \d+ 0 R/Pg \d+ 0 R/K 0>>)"));
    EXPECT_TRUE(Has(raw, R"(<</Type/StructElem/S/P/P \d+ 0 R/Pg \d+ 0 R/K 1>>)"));
    EXPECT_TRUE(Has(raw, R"(/StructParents 0)"));
    EXPECT_TRUE(Has(raw, R"(\[ \d+ 0 R \d+ 0 R\])")) << "page 1: MCIDs 0 and 1";

    std::string qdf = vtest::QdfText(path);
    // Both drawings of the first paragraph share MCID 1; no second sequence is begun for the same
    // item while its first is still open.
    EXPECT_NE(qdf.find("/H1<</MCID 0>>BDC\n0 0 m 10 10 l S\nEMC\n/P<</MCID 1>>BDC\n"), std::string::npos);
}

// The paragraph stays open through an artifact and a page break and is drawn into three times. It
// therefore ends up with three sequences: MCIDs 0 and 1 on page 1, and MCID 0 on page 2.
TEST_F(TagTest, SequencesOfOneItemOnOnePageAndAcrossPages)
{
    std::string path = Path("sequences.pdf");
    Begin(path, "objectstreams=none");
    int doc = PDF_begin_item(p, "Document", "");
    Page();
    int para = PDF_begin_item(p, "P", "");
    Content();
    // an artifact interrupts the paragraph; its sequence reopens afterwards
    int art = PDF_begin_item(p, "Artifact", "");
    // Artifact content is marked without an identifier, so it uses up no MCID and the paragraph
    // goes on with 1.
    Content();
    PDF_end_item(p, art);
    Content();
    EndPage();
    Page();
    Content();
    PDF_end_item(p, para);
    EndPage();
    PDF_end_item(p, doc);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    // A plain number in /K refers to the page in the element's /Pg. MCID 0 of page 2 would be
    // mistaken for that of page 1, so it needs a reference that names its own page.
    EXPECT_TRUE(Has(raw, R"(<</Type/StructElem/S/P/P \d+ 0 R/Pg (\d+) 0 R/K\[ 0 1<</Type/MCR/Pg \d+ 0 R/MCID 0>>\]>>)"))
        << "MCIDs 0 and 1 on the item's page, an MCR for page 2";
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/P<</MCID 0>>BDC\n0 0 m 10 10 l S\nEMC\n/Artifact BMC\n0 0 m 10 10 l S\nEMC\n"
                       "/P<</MCID 1>>BDC\n0 0 m 10 10 l S\nEMC\n"),
              std::string::npos);
    // The three empty strings are the paragraph's three sequences; the artifact does not appear in
    // the tree.
    EXPECT_EQ("Document\n  P (block)\n    \"\"\n    \"\"\n    \"\"\n", StructText(path));
}

// Without tag checking an unknown tag is a block-level element; its sequences still get
// identifiers, so that the element refers to them with valid MCIDs.
TEST_F(TagTest, UnknownBlockTagsGetIdentifiers)
{
    std::string path = Path("unknown.pdf");
    Begin(path, "objectstreams=none checktags=none");
    PDF_begin_item(p, "Document", "");
    Page();
    int k = PDF_begin_item(p, "Kapitel", "");
    Content();
    PDF_end_item(p, k);
    // The tagname option takes precedence over the name passed as the argument, so the element is
    // written as Abschnitt.
    int c = PDF_begin_item(p, "Vlox_custom_tag", "tagname=Abschnitt customtag");
    Content();
    PDF_end_item(p, c);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    EXPECT_TRUE(Has(raw, R"(/S/Kapitel/P \d+ 0 R/Pg \d+ 0 R/K 0>>)"));
    EXPECT_TRUE(Has(raw, R"(/S/Abschnitt/P \d+ 0 R/Pg \d+ 0 R/K 1>>)"));
    // No sequence may be written with -1 as its identifier, as the element could not refer to it.
    EXPECT_EQ(std::string::npos, raw.find("/MCID -1"));
    EXPECT_NE(vtest::QdfText(path).find("/Kapitel<</MCID 0>>BDC\n"), std::string::npos);
}

// A tag suspect marks the document as having suspects.
TEST_F(TagTest, TagSuspectsAreAnnounced)
{
    std::string path = Path("suspects.pdf");
    // The Suspects entry belongs to PDF 1.6, so the version is requested explicitly.
    Begin(path, "objectstreams=none compatibility=1.6");
    PDF_begin_item(p, "Document", "");
    Page();
    int para = PDF_begin_item(p, "P", "");
    int s = PDF_begin_item(p, "TagSuspect", "");
    Content();
    PDF_end_item(p, s);
    PDF_end_item(p, para);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(vtest::ReadFile(path), R"(/MarkInfo<</Marked true/Suspects true>>)"));
    // The suspect content is marked with a property list instead of an MCID, so it shows in the
    // page content and in MarkInfo.
    EXPECT_NE(vtest::QdfText(path).find("/TagSuspect<</TagSuspect/Ordering>>BDC\n"), std::string::npos);
}

TEST_F(TagTest, UntaggedDocumentsHaveNoStructure)
{
    std::string path = Path("untagged.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    Page();
    // client marked content needs no tagging
    PDF_begin_mc(p, "Span", "Lang=en");
    // A point has no content and needs no end: it is written as a single MP operator inside the
    // open Span.
    PDF_mc_point(p, "Artifact", "");
    PDF_end_mc(p);
    EndPage();
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_NE(vtest::QdfText(path).find("/Span<</Lang(en)>>BDC\n/Artifact MP\nEMC\n"), std::string::npos);
    EXPECT_EQ("no", vtest::PdfInfoField(path, "Tagged"));
    std::string raw = vtest::ReadFile(path);
    EXPECT_EQ(raw.find("StructTreeRoot"), std::string::npos);
    EXPECT_EQ(raw.find("MarkInfo"), std::string::npos);
}

// Pages of a tagged document default to the structure tab order where the version has it;
// a page's own taborder still wins.
TEST_F(TagTest, TaggedPagesDefaultToStructureTabOrder)
{
    // The rows cover the default, a version without the entry, an untagged document, and two page
    // options that override the default. With taborder=none the entry is left out altogether.
    struct Case
    {
        const char *name, *docopts, *pageopts, *tabs; // tabs: the entry qpdf shows, or ""
    } cases[] = {
        {"tagged", "tagged=true", "", "/Tabs /S"},
        {"tagged-1.4", "tagged=true compatibility=1.4", "", ""},
        {"untagged", "", "", ""},
        {"tagged-row", "tagged=true", "taborder=row", "/Tabs /R"},
        {"tagged-none", "tagged=true", "taborder=none", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Path(std::string(c.name) + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, c.docopts)) << PDF_get_errmsg(p);
        // Derived from the option list so that the two cannot disagree; the untagged row has an
        // empty list and begins no item.
        bool tagged = std::string(c.docopts).find("tagged") != std::string::npos;
        int doc = tagged ? PDF_begin_item(p, "Document", "") : -1;
        PDF_begin_page_ext(p, 595, 842, c.pageopts);
        EndPage();
        if (tagged)
            PDF_end_item(p, doc);
        End();
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
        std::string qdf = vtest::QdfText(path);
        // The line end is part of the search, so the value must match completely and not just
        // begin the same way.
        if (*c.tabs != 0)
            EXPECT_NE(qdf.find(std::string(c.tabs) + "\n"), std::string::npos) << qdf;
        else
            EXPECT_EQ(qdf.find("/Tabs"), std::string::npos) << qdf;
    }
}

// A PDF/UA-1 document as readers see it: tagged, PDF 1.7, the title shown, no suspects,
// and the identification in its XMP.
TEST_F(TagTest, PdfUaDocumentIsWritten)
{
    std::string path = Path("pdfua.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfua=PDF/UA-1 lang=en objectstreams=none"))
        << PDF_get_errmsg(p);
    // The title is what DisplayDocTitle tells a viewer to show, and it must also turn up in the
    // XMP metadata checked at the end.
    PDF_set_info(p, "Title", "Accessible report");
    int doc = PDF_begin_item(p, "Document", "");
    Page();
    int h1 = PDF_begin_item(p, "H1", "");
    // An empty client sequence is enough to give the heading content without needing a font.
    PDF_begin_mc(p, "Span", "");
    PDF_end_mc(p);
    PDF_end_item(p, h1);
    EndPage();
    PDF_end_item(p, doc);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("yes", vtest::PdfInfoField(path, "Tagged"));
    EXPECT_EQ("no", vtest::PdfInfoField(path, "Suspects"));
    std::string raw = vtest::ReadFile(path);
    // Position 0 means that the file begins with this header, rather than just containing it
    // somewhere.
    EXPECT_EQ(0u, raw.find("%PDF-1.7\n"));
    // In PDF/UA the entry is written out as false, while the ordinary tagged document above has no
    // Suspects entry at all.
    EXPECT_TRUE(Has(raw, R"(/MarkInfo<</Marked true/Suspects false>>)")) << "no suspects";
    EXPECT_TRUE(Has(raw, R"(/DisplayDocTitle true)"));
    std::string meta = vtest::ToolOutput("pdfinfo -meta", path);
    EXPECT_NE(meta.find("<pdfuaid:part>1</pdfuaid:part>"), std::string::npos) << meta;
    EXPECT_NE(meta.find("Accessible report"), std::string::npos);
}

} // namespace
