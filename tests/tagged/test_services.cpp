// Activation of open items, artifacts interrupting the structure, and the services the
// placing calls use: object references, parent-tree slots of imported pages, Layout
// artifacts, ActualText spans, bounding boxes, table cells and the copy of a hierarchy.
#include "tag_test_util.h"

#include <regex>

#include "core/pdc_geom.h"
#include "document/pdf_document.h"
#include "tagged/pdf_tagged_priv.h"

namespace
{
using vtest::Has;
using vtest::TagTest;

// Items are numbered from 0 in the order they begin: Document 0, Div 1, s1 2, s2 3. Content is
// marked in the order s1, s2, s1, block, which gives the MCIDs 0, 1, 2 and 3 that the patterns at
// the end look for.
TEST_F(TagTest, ActivationLeavesAndReentersBranches)
{
    std::string path = Path("activation.pdf");
    Begin(path, "objectstreams=none");
    PDF_begin_item(p, "Document", "");
    Page();
    int para = PDF_begin_item(p, "Div", "");
    int s1 = PDF_begin_item(p, "P", "");
    Content();
    // The parent is named because s1 is still open and active; by default the new paragraph would
    // become its child. Number 1 is the Div, so s1 and s2 become siblings.
    int s2 = PDF_begin_item(p, "P", "parent=1");
    PDF_activate_item(p, s2);
    PDF_activate_item(p, s2); // the active item: nothing changes
    Content();
    EXPECT_EQ(s2, PDF_get_option(p, "activeitemid", ""));
    PDF_activate_item(p, s1); // back to the first sibling: a new sequence
    Content();
    // Here s2 is made active only to be ended. Nothing is drawn in between, so it gets no second
    // sequence and its /K stays the single number 1.
    PDF_activate_item(p, s2);
    PDF_end_item(p, s2);
    // the deactivated s1 does not block its parent
    PDF_end_item(p, para);
    // The Div has ended, so this paragraph hangs directly below the Document, one level higher
    // than s1 and s2.
    int span = PDF_begin_item(p, "P", "");
    // The option turns the span into a structure element of its own, which is why /S/Span appears
    // in the file with an MCID. The reader still prints it as inline, going by the tag type.
    int block = PDF_begin_item(p, "Span", "inline=false");
    PDF_activate_item(p, span);
    PDF_activate_item(p, block); // a block-level span can be activated
    Content();
    PDF_end_item(p, block);
    PDF_end_item(p, span);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    // The pattern depends on the order in which the entries are written, and the closing brackets
    // make sure that the element has no further kids.
    EXPECT_TRUE(Has(raw, R"(/S/P/P \d+ 0 R/Pg \d+ 0 R/K\[ 0 2\]>>)")) << "s1: MCIDs before and after the detour";
    EXPECT_TRUE(Has(raw, R"(/S/P/P \d+ 0 R/Pg \d+ 0 R/K 1>>)")) << "s2";
    EXPECT_TRUE(Has(raw, R"(/S/Span/P \d+ 0 R/Pg \d+ 0 R/K 3>>)"));
    EXPECT_EQ("Document\n  Div\n    P (block)\n      \"\"\n      \"\"\n    P (block)\n      \"\"\n"
              "  P (block)\n    Span (inline)\n      \"\"\n",
              StructText(path));
}

// A deep branch left deactivated: its top ends while everything below is still open, and
// the end of the document ends the rest innermost first, deeper than the walks' own stacks.
TEST_F(TagTest, DeepDeactivatedBranchEndsWithTheDocument)
{
    std::string path = Path("deep-branch.pdf");
    Begin(path, "objectstreams=none");
    PDF_begin_item(p, "Document", "");
    Page();
    // Any value works for the expectations below as long as it stays above the depth the walks can
    // hold on their own stacks, since that is the path under test.
    const int depth = 40;
    // Keeps the number of the outermost Div, the only one of the chain that is ended by hand.
    int top = -1;
    for (int i = 0; i < depth; ++i)
    {
        int div = PDF_begin_item(p, "Div", "");
        if (top < 0)
            top = div;
    }
    int inner = PDF_begin_item(p, "P", "");
    // This drawing opens the sequence with MCID 0 on the innermost paragraph; the one for the
    // sibling further down takes MCID 1.
    PDF_rect(p, 0, 0, 5, 5);
    PDF_fill(p);
    // Parent 0 is the Document, so this paragraph lies outside the deep branch and can be active
    // while the branch stays open.
    int other = PDF_begin_item(p, "P", "parent=0");
    // back into the branch and out again: the branch is deactivated
    PDF_activate_item(p, inner);
    PDF_activate_item(p, other);
    PDF_rect(p, 10, 0, 5, 5);
    PDF_fill(p);
    PDF_end_item(p, other);
    // At this point the other 39 Divs and the inner paragraph are still open below this item.
    // Ending it is accepted because the active item lies outside the branch.
    PDF_end_item(p, top);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    // Going back into the branch drew nothing, so it left no third MCID.
    EXPECT_EQ("ok pages=1 mcids=2\n", ParentTreeCheck(path));
    std::string tree = StructText(path);
    std::string expected = "Document\n";
    // Builds 41 lines, each indented two spaces more than the last: the Divs at 2 to 80 spaces and
    // the paragraph at 82. Its content follows at 84, and then the sibling paragraph back at 2.
    for (int i = 0; i <= depth; ++i)
        expected += std::string(2 * (i + 1), ' ') + (i < depth ? "Div\n" : "P (block)\n");
    expected += std::string(2 * (depth + 2), ' ') + "\"\"\n  P (block)\n    \"\"\n";
    EXPECT_EQ(expected, tree);
}

// Numbers here are Document 0, paragraph 1, outer artifact 2 and inner artifact 3. Ending an
// artifact makes the item around it active again, and its number becomes free for the next item.
TEST_F(TagTest, ArtifactsInterruptAndNest)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged"));
    PDF_begin_item(p, "Document", "");
    Page();
    int para = PDF_begin_item(p, "P", "");
    Content();
    int outer = PDF_begin_item(p, "Artifact", "");
    // The option is expected to be -1; adding 1 turns that into a comparison with 0.
    EXPECT_EQ(0, PDF_get_option(p, "activeitemindex", "") + 1) << "an artifact has no parent";
    int inner = PDF_begin_item(p, "Artifact", "");
    EXPECT_EQ(-1, pdf_tagged_begin_layout_artifact(p, nullptr)) << "no artifact inside an artifact";
    PDF_end_item(p, inner);
    EXPECT_EQ(outer, PDF_get_option(p, "activeitemid", ""));
    PDF_end_item(p, outer);
    EXPECT_EQ(para, PDF_get_option(p, "activeitemid", ""));
    // the released slots are taken again
    EXPECT_EQ(outer, PDF_begin_item(p, "Span", ""));
    PDF_end_item(p, outer);
    PDF_end_item(p, para);
    EndPage();
    PDF_end_item(p, 0);
    End();
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
}

// An annotation placed on page 2 for a link begun on page 1 is referred to with page 2.
TEST_F(TagTest, ObjectReferencesCarryTheirPage)
{
    std::string path = Path("objr.pdf");
    Begin(path, "objectstreams=none");
    PDF_begin_item(p, "Document", "");
    Page();
    int link = PDF_begin_item(p, "Link", "");
    Content();
    EndPage();
    Page();
    // Only the number is reserved here. The object itself is written after the page has ended,
    // when its StructParent key is known and no other object is open.
    int annot = pdc_alloc_id(p->out);
    // The result is the parent tree key that the annotation must carry as its StructParent, so
    // that a reader can get from the annotation back to the Link element.
    int key = pdf_tagged_add_object_ref(p, 8, annot, "Link", "");
    EXPECT_EQ(-1, pdf_tagged_add_object_ref(p, 7, annot, "Text", "tagname=Annot")) << "tagged by its caller";
    // Asked while page 2 is still open, because the number is needed later for the expected /Pg of
    // the reference.
    int page2 = pdf_get_curpage_id(p);
    PDF_end_item(p, link);
    EndPage();
    pdc_begin_obj(p->out, annot);
    pdc_printf(p->out, "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/StructParent %d>>\n", key);
    pdc_end_obj(p->out);
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    // The element's own /Pg is page 1, where its MCID 0 lies, so the reference to the annotation
    // has to name page 2 itself.
    EXPECT_TRUE(Has(raw, "/S/Link/P \\d+ 0 R/Pg \\d+ 0 R/K\\[ 0<</Obj " + std::to_string(annot) +
                             " 0 R/Pg " + std::to_string(page2) + " 0 R/Type/OBJR>>\\]>>"));
    EXPECT_EQ(1, key) << "page 1 took key 0";
    std::smatch nums, elem;
    // The array must hold exactly the keys 0 and 1. Page 2 has no marked content and therefore
    // takes no key of its own.
    ASSERT_TRUE(std::regex_search(raw, nums, std::regex(R"(<</Nums\[ 0 \d+ 0 R 1 (\d+) 0 R\]>>)")));
    // Captures the object number of the Link element, to be compared with the number that key 1
    // points to in the parent tree.
    ASSERT_TRUE(std::regex_search(raw, elem, std::regex(R"((\d+) 0 obj\s*<</Type/StructElem/S/Link)")));
    EXPECT_EQ(elem[1], nums[1]) << "key 1 names the link element";
}

// The pending key of an imported page is resolved at the end of the page it is placed on.
TEST_F(TagTest, ParentTreeSlotsResolveWhereTheyArePlaced)
{
    std::string path = Path("slots.pdf");
    Begin(path, "objectstreams=none");
    PDF_begin_item(p, "Document", "");
    Page();
    // The slot starts as -1 in the parent tree array and keeps that value until the page it is
    // placed on ends.
    int key = pdf_tagged_add_parenttree_slot(p); // opened on page 1 ...
    int para = PDF_begin_item(p, "P", "");
    Content();
    PDF_end_item(p, para);
    EndPage();
    // The state has to be read between the two pages, since the end of page 2 fills the slot.
    std::string before = pdf_tagged_state_of(p)->ptree[key] == -1 ? "pending" : "resolved";
    Page();
    // Must come while page 2 is open, as this call ties the slot to the current page.
    pdf_tagged_place_parenttree_slot(p, key); // ... placed on page 2
    para = PDF_begin_item(p, "P", "");
    Content();
    PDF_end_item(p, para);
    EndPage();
    std::string after = pdf_tagged_state_of(p)->ptree[key] == -1 ? "pending" : "resolved";
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_EQ("pending", before) << "not resolved at the end of page 1";
    EXPECT_EQ("resolved", after);
    ASSERT_QPDF_OK(path);
    // Three keys in all: one for each of the two pages and one for the slot.
    EXPECT_TRUE(Has(vtest::ReadFile(path), R"(<</Nums\[ 0 \d+ 0 R 1 \d+ 0 R 2 \d+ 0 R\]>>)"));
}

TEST_F(TagTest, BoxesSpansAndTagOptionsOfPlacingCalls)
{
    std::string path = Path("services.pdf");
    Begin(path, "objectstreams=none rolemap={{Grid Table}}");
    PDF_begin_item(p, "Document", "");
    Page();
    // The role map counts here: Grid is judged as the Table it maps to, while a Figure and an
    // empty option list both give 0.
    EXPECT_EQ(2, pdf_check_tag_optlist(p, "tagname=Grid"));
    EXPECT_EQ(0, pdf_check_tag_optlist(p, "tagname=Figure"));
    EXPECT_EQ(0, pdf_check_tag_optlist(p, ""));
    int fig = PDF_begin_item(p, "Figure", "Alt=x");
    // The union takes the smaller lower left and the larger upper right values: 10 and 5 from r1
    // and r2, then 30 and 20 from r2 and r1, hence BBox[10 5 30 20].
    pdc_rectangle r1 = {10, 10, 20, 20}, r2 = {15, 5, 30, 18};
    Content(pdf_content_image);
    pdf_tagged_update_item_bbox(p, &r1, nullptr);
    pdf_tagged_update_item_bbox(p, &r2, nullptr); // the box grows to hold both
    PDF_end_item(p, fig);
    int formula = PDF_begin_item(p, "Formula", "Alt=y");
    Content(pdf_content_image);
    // The same call as for the figure, but it must leave the formula's box at its default of four
    // zeros.
    pdf_tagged_update_item_bbox(p, &r1, nullptr);
    PDF_end_item(p, formula);
    int para = PDF_begin_item(p, "P", "");
    Content(pdf_content_text);
    int art = pdf_tagged_begin_layout_artifact(p, &r1);
    // The number is used to end the item below, so the test stops here if no artifact was begun.
    ASSERT_GE(art, 0);
    Content();
    PDF_end_item(p, art);
    int span = pdf_tagged_begin_actualtext_item(p, "&#x00AD;", 64);
    ASSERT_GE(span, 0);
    Content(pdf_content_text);
    PDF_end_item(p, span);
    PDF_end_item(p, para);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    EXPECT_TRUE(Has(raw, R"(/S/Figure/P \d+ 0 R/Pg \d+ 0 R/K 0/Alt\(x\)/A<</O/Layout/BBox\[10 5 30 20\]>>>>)"));
    EXPECT_TRUE(Has(raw, R"(/S/Formula/P \d+ 0 R/Pg \d+ 0 R/K 1/Alt\(y\)/A<</O/Layout/BBox\[0 0 0 0\]>>>>)"))
        << "a formula takes no placed box, only the default";
    // The length is given because the text contains a zero byte, which would otherwise cut the
    // string short: 16 characters up to the parenthesis, 4 bytes of UTF-16 with its byte order
    // mark, and 3 closing characters. The span has MCID 4 as 0 to 3 are already taken on this
    // page.
    EXPECT_NE(raw.find(std::string("/K 4/ActualText(\xFE\xFF\x00\xAD)>>", 23)), std::string::npos)
        << "a block-level span with the soft hyphen as replacement";
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/Artifact<</Type/Layout>>BDC\n"), std::string::npos);
}

// Which active items may hold a form field (6) or an annotation (7).
TEST_F(TagTest, ParentsOfFieldsAndAnnotations)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged"));
    PDF_begin_item(p, "Document", "");
    Page();
    struct Case
    {
        const char *tag;
        int field, annot;
    } cases[] = {
        {"Figure", 0, 0}, {"Form", 1, 0}, {"Table", 0, 0}, {"P", 1, 1}, {"Link", 1, 1}, {"Sect", 0, 0},
    };
    // Each item is ended before the next begins, so every tag is tried as a direct child of the
    // Document.
    for (const Case &c : cases)
    {
        int id = PDF_begin_item(p, c.tag, "");
        EXPECT_EQ(c.field, pdf_tagged_check_annot_parent(p, 6)) << c.tag;
        EXPECT_EQ(c.annot, pdf_tagged_check_annot_parent(p, 7)) << c.tag;
        PDF_end_item(p, id);
    }
    // A Table refuses a field directly, as the cases above show, but a data cell inside it accepts
    // one: the innermost active item decides.
    int table = PDF_begin_item(p, "Table", "");
    PDF_begin_item(p, "TR", "");
    PDF_begin_item(p, "TD", "");
    EXPECT_EQ(1, pdf_tagged_check_annot_parent(p, 6)) << "a data cell";
    (void) table;
}

// Replacement-text spans of text output: only for clean UTF-16 text outside Alt or
// ActualText.
TEST_F(TagTest, ActualTextSpansOfTextOutput)
{
    std::string path = Path("actualtext.pdf");
    Begin(path);
    PDF_begin_item(p, "Document", "");
    Page();
    int para = PDF_begin_item(p, "P", "");
    Content(pdf_content_text);
    // The length is passed explicitly since the UTF-16 text begins with a zero byte. A result of 1
    // means that a sequence was opened, which the caller must end; after a 0 there is nothing to
    // end.
    EXPECT_EQ(1, pdf_tagged_begin_actualtext(p, std::string("\0A\0{", 4).c_str(), 4));
    PDF_end_mc(p);
    EXPECT_EQ(0, pdf_tagged_begin_actualtext(p, "\0A\0", 3)) << "odd length";
    EXPECT_EQ(0, pdf_tagged_begin_actualtext(p, "", 0)) << "empty";
    // Two units, the letter A and then 0000. The byte count is even, so it is the zero unit that
    // causes the refusal.
    EXPECT_EQ(0, pdf_tagged_begin_actualtext(p, std::string("\0A\0\0", 4).c_str(), 4)) << "a zero unit";
    PDF_end_item(p, para);
    int alt = PDF_begin_item(p, "P", "Alt=x");
    Content(pdf_content_text);
    // The text alone would be accepted; it is the Alt of the enclosing paragraph that rules out a
    // replacement text here.
    EXPECT_EQ(0, pdf_tagged_begin_actualtext(p, std::string("\0A", 2).c_str(), 2)) << "below Alt";
    PDF_end_item(p, alt);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_NE(vtest::QdfText(path).find("/Span<</ActualText(A{)>>BDC\nEMC\n"), std::string::npos)
        << "the text verbatim, braces included";
}

TEST_F(TagTest, TableCellOptions)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged"));
    // The options ask for TD, but the Scope overrides that. The nested tag list is not parsed any
    // further and is handed back as a string.
    pdf_tbcell_item_options *o = pdf_parse_tbcell_item_optlist(p, "tagname=TD Scope=Column id=c1 Headers={a b} tag={tagname=P}");
    EXPECT_STREQ("TH", o->tagname) << "a scope makes a header cell";
    EXPECT_STREQ("c1", o->id);
    // Stops the test on a wrong count, because the second entry of the array is read next.
    ASSERT_EQ(2, o->n_headers);
    EXPECT_STREQ("b", o->headers[1]);
    EXPECT_EQ(2, o->scope);
    EXPECT_STREQ("tagname=P", o->tagopts);
    // The caller owns the result, and its strings are compared before this call releases it.
    pdf_free_tbcell_item_options(p, o);
    std::string msg;
    EXPECT_EQ(3031, Errnum([&] { pdf_parse_tbcell_item_optlist(p, "tagname=TR"); }, &msg));
    EXPECT_EQ("Invalid tag name 'TR' for table cell", msg);
}

// The active chain of the main document is copied into a second library object with
// numbers of its own output, ended innermost first, and written there.
TEST_F(TagTest, CopiedHierarchyEndsInnermostFirst)
{
    // The source chain is Document, Chapter, P, Span. The copy leaves out the source's Document,
    // since the destination has an item 0 of its own, and stores the rest innermost first: Span 1,
    // P 2, Sect 3.
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged rolemap={{Chapter Sect}}"));
    PDF_begin_item(p, "Document", "");
    Page();
    PDF_begin_item(p, "Chapter", "");
    PDF_begin_item(p, "P", "Lang=en");
    PDF_begin_item(p, "Span", "");
    Content(pdf_content_text);

    std::string path = Path("copy.pdf");
    PDF *q = env.New();
    ASSERT_EQ(1, PDF_begin_document(q, path.c_str(), 0, "tagged objectstreams=none"));
    PDF_begin_item(q, "Document", "");
    PDF_begin_page_ext(q, 100, 100, "");
    // a few numbers in the destination first, so that copied numbers would collide
    pdf_clone_tagged_hierarchy(p, q);
    pdf_tagged_state *t = pdf_tagged_state_of(q);
    // The destination's own Document plus three copied items; the count guards the array accesses
    // that follow.
    ASSERT_EQ(4, t->item_count);
    EXPECT_STREQ("Span", t->items[1].tagname);
    EXPECT_STREQ("P", t->items[2].tagname);
    EXPECT_STREQ("Sect", t->items[3].tagname) << "the mapped name";
    EXPECT_EQ(1, t->active);
    // Parents lead from 1 to 2 to 3 to 0, so a copied item can have a parent with a higher number
    // than its own.
    EXPECT_EQ(2, t->items[1].parent);
    EXPECT_EQ(0, t->items[3].parent);
    EXPECT_EQ(1, t->items[2].kid_count);
    // numbers of the destination's output, taken after its own first item
    EXPECT_EQ(-1, t->items[1].objid) << "the inline span has none";
    EXPECT_GT(t->items[2].objid, t->items[0].objid);
    EXPECT_GT(t->items[3].objid, t->items[2].objid);
    // Opens the marked content for the active item, so it has to come before the raw path
    // operators are written to the page.
    pdf_tagged_check_content(q, pdf_content_text, "test");
    pdc_puts(q->out, "0 0 m 1 1 l S\n");
    // Ends the copied items 1, 2 and 3 in that order and leaves the destination's item 0 open,
    // which is ended separately after the page.
    pdf_tagged_end_cloned_items(q);
    EXPECT_EQ(0, PDF_get_errnum(q)) << PDF_get_errmsg(q);
    EXPECT_EQ(0, t->active) << "back at the destination's own item";
    PDF_end_page_ext(q, "");
    PDF_end_item(q, 0);
    PDF_end_document(q, "");
    EXPECT_EQ(0, PDF_get_errnum(q)) << PDF_get_errmsg(q);
    PDF_delete(q);
    EXPECT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    // The copied paragraph keeps its language, but is written without /Pg or /K.
    EXPECT_TRUE(Has(raw, R"(/S/P/P \d+ 0 R/Lang\(en\)>>)"));
    EXPECT_TRUE(Has(raw, R"(/S/Sect/P \d+ 0 R/K \d+ 0 R>>)"));
}

} // namespace
