// Structure items and marked content: the errors of begin, end and activation with their
// exact texts, the nesting rules by tag-checking mode, and the PDF/UA rules checked before
// any output.
#include "tag_test_util.h"

#include <functional>

#include "tagged/pdf_tagged_priv.h"

namespace
{
using vtest::TagTest;

// Each row is one scenario: options for the document, calls made inside it, and the one error
// expected. Rows whose fault lies in the options themselves have an empty run, since begin is
// meant to fail before it would be called.
struct ErrCase
{
    // Printed when a comparison fails; with dozens of rows sharing a single loop, this is what
    // tells which row broke.
    const char *fault;
    // Passed unchanged to PDF_begin_document. An empty string opens a document without tagging,
    // which is how the rows expecting 3022 and 12220 are set up.
    const char *docopts;
    // The fixture comes in as an argument because the lambdas capture nothing. The call expected
    // to fail stands last in the body, so every call before it has to be valid; otherwise an
    // earlier error with another number would be reported.
    std::function<void(TagTest &)> run;
    int errnum;
    // Compared with a std::string, so the text is matched character by character, including quotes
    // and ids. It must not be null, as comparing a std::string with a null pointer is undefined.
    const char *msg;
};

// Runs the rows in table order on one fixture object, so a row also shows that the object can be
// used again after the error of the row before. The EXPECT checks let the loop go on after a
// mismatch, so one run reports all the rows that differ.
void RunCases(TagTest &t, const ErrCase *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const ErrCase &c = cases[i];
        std::string msg;
        // Starts at 1 so that a begin that is left by an error before it returns does not look
        // like a return of -1. In that case the number and text delivered by Errnum stand.
        int begun = 1;
        int errnum = t.Errnum(
            [&] {
                begun = PDF_begin_document(t.p, "", 0, c.docopts);
                // After a failed begin there is no document to work on, and further calls could
                // replace the error that the row wants to see.
                if (begun == 1)
                    c.run(t);
            },
            &msg);
        if (begun == -1)
        {
            // a failed begin returns -1 under the legacy error policy
            errnum = PDF_get_errnum(t.p);
            // The assignment to a std::string copies the text, so it no longer depends on the
            // library's own buffer when the next call is made.
            msg = PDF_get_errmsg(t.p);
        }
        EXPECT_EQ(c.errnum, errnum) << c.fault;
        EXPECT_EQ(c.msg, msg) << c.fault;
        // Tests the final number, after the -1 branch may have replaced it. With 0 no error has
        // cut the document short, so the fixture is renewed before the next row begins its own
        // document.
        if (errnum == 0)
            t.Renew();
    }
}

// A document item and a page, the usual start.
void DocPage(TagTest &t)
{
    // The root has to be opened before the page, or the page fails with 3020. As the first item it
    // gets id 0, so the items a row begins itself count from 1. Both the root and the page stay
    // open for the row.
    PDF_begin_item(t.p, "Document", "");
    t.Page();
}

// Ids in the messages follow the order of the begin calls. In the row with an open kid, Document
// is 0, Sect is 1 and P is 2, so closing Sect names id 1 and the blocking child 2. Adding an item
// to the front of a row therefore changes the expected text. Several faults share a number, such
// as the three parent errors under 3008, and only the text tells them apart.
TEST_F(TagTest, ItemAndMarkedContentErrors)
{
    // Version rows use the level just below the limit: THead needs 1.5 and is tried at 1.4,
    // TagSuspect needs 1.6 and is tried at 1.5. Where begin is nested in the argument of end, the
    // item opens and closes at once; the Figure row needs that, as missing content can be judged
    // only when the item ends. In the role map conflict the later mapping 'P' is named before the
    // earlier 'Sect'.
    const ErrCase cases[] = {
        {"a paragraph tag as marked content", "tagged", [](TagTest &t) { DocPage(t); PDF_begin_mc(t.p, "P", ""); },
         3070, "Invalid marked content tag 'P'"},
        {"end of marked content without begin", "tagged", [](TagTest &t) { DocPage(t); PDF_end_mc(t.p); },
         3002, "Invalid end of marked content (no matching begin)"},
        {"an item in a document without tagging", "", [](TagTest &t) { PDF_begin_item(t.p, "P", ""); },
         3022, "Structure operations require Tagged PDF"},
        {"end before any item", "tagged", [](TagTest &t) { PDF_end_item(t.p, 0); },
         3060, "No structure elements have been opened"},
        {"after item 0 ended a new item has no open parent", "tagged",
         [](TagTest &t) { DocPage(t); PDF_end_item(t.p, 0); PDF_begin_item(t.p, "P", ""); },
         3008, "Item 'P' references invalid parent 'Document' (id 0)"},
        {"an explicit parent beyond the items", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", "parent=99"); },
         3008, "Item 'P' references invalid parent '' (id 99)"},
        {"an explicit parent that is a pseudo item", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Artifact", ""); PDF_begin_item(t.p, "P", "parent=1"); },
         3008, "Item 'P' references invalid parent 'Artifact' (id 1)"},
        {"end of an item that is not open", "tagged", [](TagTest &t) { DocPage(t); PDF_end_item(t.p, 5); },
         3010, "Invalid structure element id '5'"},
        {"end of a parent with an open kid", "tagged",
         [](TagTest &t) { DocPage(t); int s = PDF_begin_item(t.p, "Sect", ""); PDF_begin_item(t.p, "P", ""); PDF_end_item(t.p, s); },
         3040, "Can't close 'Sect' element with id 1 ('P' child item with id 2 must be closed first)"},
        {"an item still open at the end", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); t.Content(); t.EndPage(); t.End(); },
         3044, "'Document' element type (id 0) hasn't been closed"},
        {"an index beyond the kids", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", "index=4"); },
         3054, "'P' element type cannot be added to 'Document' parent (id 0) with index 4 (index too large)"},
        {"an inline item activated", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_activate_item(t.p, PDF_begin_item(t.p, "Span", "")); },
         3056, "'Span' inline-level element '2' cannot be activated"},
        {"leaving a branch with an open inline item", "tagged",
         [](TagTest &t) { DocPage(t); int p1 = PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "Span", ""); PDF_activate_item(t.p, p1); },
         3046, "Can't deactivate 'Span' inline-level element 2"},
        {"a table row in a grouping element", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "TR", ""); },
         3096, "Element type 'Document' not allowed as parent for item 'TR'"},
        {"a custom tag without role mapping", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Chapter", ""); },
         3076, "Custom element type 'Chapter' requires role mapping to a standard element type"},
        {"a paragraph in document scope", "tagged",
         [](TagTest &t) { PDF_begin_item(t.p, "Document", ""); PDF_begin_item(t.p, "P", ""); },
         3094, "Structure element type 'P' must not be used in 'document' scope (only allowed in 'page' scope)"},
        {"an empty tag name", "tagged", [](TagTest &t) { PDF_begin_item(t.p, "", ""); },
         3090, "Required tag name missing"},
        {"an inline item open at the end of the page", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "Span", ""); t.EndPage(); },
         3026, "Inline items must be closed before the end of the page"},
        {"a table attribute on a paragraph", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", "ColSpan=2"); },
         3036, "Option 'ColSpan' not allowed for element type 'P'"},
        {"an identifier used twice", "tagged",
         [](TagTest &t) { DocPage(t); PDF_end_item(t.p, PDF_begin_item(t.p, "P", "id=a")); PDF_begin_item(t.p, "P", "id=a"); },
         3097, "Identifier 'a' for tag 'P' already used, but must be unique"},
        {"a boolean custom property that is no boolean", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_mc(t.p, "Vlox", "properties={{key=k type=boolean value=yes}}"); },
         1408, "Option 'type' has bad boolean value 'yes'"},
        {"custom properties on a standard tag", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_mc(t.p, "Span", "properties={{key=k type=name value=v}}"); },
         3036, "Option 'properties' not allowed for element type 'Span'"},
        {"a replacement text below an alternate description", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", "Alt=x"); PDF_begin_item(t.p, "Span", "ActualText=y"); },
         3092, "Can't set 'ActualText' if an ancestor in the structure hierarchy already has 'Alt' set"},
        {"a figure with an alternate description and no content", "tagged",
         [](TagTest &t) { DocPage(t); PDF_end_item(t.p, PDF_begin_item(t.p, "Figure", "Alt=x")); },
         12216, "Structure element type 'Figure' (id 1) with 'Alt' attribute must include direct content or one or more 'Link' structure elements"},
        {"a pseudo item with a parent", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Artifact", "parent=0"); },
         3036, "Option 'parent' not allowed for element type 'Artifact'"},
        {"an artifact inside a span", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "Span", ""); PDF_begin_item(t.p, "Artifact", ""); },
         12212, "Cannot create Artifact within element type 'Span' (id 2)"},
        {"content directly in a grouping element", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Sect", ""); t.Content(); },
         12208, "Element type 'Sect' cannot contain direct content, but only other structure elements (give the content a 'tag' option, e.g. tag={tagname=P}, or place it in an item that holds content)"},
        {"a rectangle drawn directly in a table row", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Table", ""); PDF_begin_item(t.p, "TR", ""); PDF_rect(t.p, 0, 0, 5, 5); },
         12208, "Element type 'TR' cannot contain direct content, but only other structure elements (give the content a 'tag' option, e.g. tag={tagname=P}, or place it in an item that holds content)"},
        {"a page before any structure item", "tagged", [](TagTest &t) { t.Page(); },
         3020, "No root element for Tagged PDF document structure (begin one with PDF_begin_item, e.g. tag 'Document', before the first page)"},
        {"a page after the root item ended", "tagged",
         [](TagTest &t) { PDF_end_item(t.p, PDF_begin_item(t.p, "Document", "")); t.Page(); },
         3020, "No root element for Tagged PDF document structure (begin one with PDF_begin_item, e.g. tag 'Document', before the first page)"},
        {"a kid of a form", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Form", ""); PDF_begin_item(t.p, "P", ""); },
         12210, "Element type 'Form' cannot have any descendants"},
        {"table row groups below PDF 1.5", "tagged compatibility=1.4",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Table", ""); PDF_begin_item(t.p, "THead", ""); },
         3052, "Element type 'THead' requires PDF 1.5"},
        {"tagged output below PDF 1.4", "tagged compatibility=1.3", [](TagTest &) {},
         1432, "Option 'tagged' is not supported in PDF 1.3"},
        {"a role map conflict", "tagged rolemap={{Chapter Sect} {Chapter P}}", [](TagTest &) {},
         12206, "Rolemap conflict for custom element type 'Chapter' ('P' vs. 'Sect')"},
        {"a role map entry of one name", "tagged rolemap={Chapter}", [](TagTest &) {},
         3078, "Suboption list 'Chapter' of option 'rolemap' must contain 2 elements"},
        {"a role map to an unknown type", "tagged rolemap={{Chapter Kapitel}}", [](TagTest &) {},
         3076, "Custom element type 'Kapitel' requires role mapping to a standard element type"},
        {"a structure type without PDF/UA", "tagged structuretype=strong", [](TagTest &) {},
         12016, "Option 'structuretype' requires PDF/UA"},
        {"active-item queries without tagging", "", [](TagTest &t) { PDF_get_option(t.p, "activeitemid", ""); },
         12220, "Keyword 'activeitemid' can be retrieved only in Tagged PDF mode"},
        {"a tag suspect below PDF 1.6", "tagged compatibility=1.5",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "TagSuspect", ""); },
         3068, "Element type 'TagSuspect' requires PDF 1.6"},
        {"a pagination artifact below PDF 1.7", "tagged compatibility=1.6",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Artifact", "artifacttype=Pagination"); },
         3074, "Value 'Pagination' of property 'artifacttype' for tag 'Artifact' requires PDF 1.7"},
        {"an item ended inside client marked content", "tagged",
         [](TagTest &t) { DocPage(t); int i = PDF_begin_item(t.p, "P", ""); PDF_begin_mc(t.p, "Span", ""); PDF_end_item(t.p, i); },
         3042, "Can't close 'P' element with id 1 due to interleaved marked content (check open layers or other marked content)"},
        {"a link with a replacement text and no annotation", "tagged",
         [](TagTest &t) { DocPage(t); PDF_end_item(t.p, PDF_begin_item(t.p, "Link", "ActualText=go")); },
         12216, "Structure element type 'Link' (id 1) with 'ActualText' attribute must include direct content or one or more link annotations"},
        {"a bookmark for an inline item", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "Span", "bookmark=1"); },
         3036, "Option 'bookmark' not allowed for element type 'Span'"},
        {"a bad language code", "tagged",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", "Lang=zz"); },
         1122, "Unsupported language code 'zz'"},
    };
    // The count is taken from the array, so a new row needs no other change. This works only while
    // cases is a real array; on a pointer the division would give a wrong count.
    RunCases(*this, cases, sizeof cases / sizeof cases[0]);
}

// The option lists name pdfua but not tagged, and the rows still use structure items, so choosing
// PDF/UA is enough to turn tagging on. Without structuretype the messages speak of a weak
// structure, which makes weak the default.
TEST_F(TagTest, PdfUaRulesAreCheckedBeforeOutput)
{
    // PDF/UA output needs XMP identification, so these documents write nothing
    const char *ua = "pdfua=PDF/UA-1 createoutput=false";
    // The structure type reverses the heading rules: H is refused in a weak structure with 12006
    // and accepted here, while H1 is accepted there and refused here with 12012.
    const char *strong = "pdfua=PDF/UA-1 createoutput=false structuretype=strong";
    // A skipped heading is reported by the missing level, not the one requested: H3 after H1 names
    // 'H2', and H2 as the first heading names 'H1'. The ban on nested H covers any depth, so the
    // row puts a Sect between the two H items. No row sets a language, so text content would bring
    // up 12028 before a later rule is reached.
    const ErrCase cases[] = {
        {"a skipped heading level", ua,
         [](TagTest &t) { DocPage(t); PDF_end_item(t.p, PDF_begin_item(t.p, "H1", "")); PDF_begin_item(t.p, "H3", ""); },
         12008, "Heading level 'H2' must not be skipped in weakly structured PDF/UA"},
        {"a first heading below H1", ua, [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "H2", ""); },
         12008, "Heading level 'H1' must not be skipped in weakly structured PDF/UA"},
        {"H in a weak structure", ua, [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "H", ""); },
         12006, "'H' element must not be used in weakly structured PDF/UA"},
        {"H inside H in a strong structure", strong,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "H", ""); PDF_begin_item(t.p, "Sect", ""); PDF_begin_item(t.p, "H", ""); },
         12010, "'H' element must not be a descendant of 'H' in strongly structured PDF/UA"},
        {"numbered headings in a strong structure", strong,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "H1", ""); },
         12012, "'H1' element must not be used in strongly structured PDF/UA"},
        {"a kid of a numbered heading", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "H1", ""); PDF_begin_item(t.p, "Span", ""); },
         12013, "Element type 'H1' cannot have any descendants in weakly structured PDF/UA"},
        {"a standard type in the role map", "pdfua=PDF/UA-1 createoutput=false rolemap={{P Span}}",
         [](TagTest &) {}, 12014, "Standard element type 'P' must not be role mapped in PDF/UA"},
        {"a figure without alternate description", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Figure", ""); },
         12000, "'Figure' element requires option 'Alt' or 'ActualText' in PDF/UA"},
        {"a list without numbering", ua, [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "L", ""); },
         12000, "'L' element requires option 'ListNumbering' in PDF/UA"},
        {"a note without identifier", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "Note", ""); },
         12004, "'Note' element requires 'id' option with non-empty value in PDF/UA"},
        {"a numbered list without labels", ua,
         [](TagTest &t) { DocPage(t); int l = PDF_begin_item(t.p, "L", "ListNumbering=Decimal"); int li = PDF_begin_item(t.p, "LI", "");
                          // Whether a numbered list has labels is known only once it is complete,
                          // so the row closes LBody, LI and L, innermost first, as a parent with
                          // an open kid can't be closed. The content is an XObject because text
                          // would fail first for lack of a language.
                          int b = PDF_begin_item(t.p, "LBody", ""); t.Content(pdf_content_xobject); PDF_end_item(t.p, b); PDF_end_item(t.p, li); PDF_end_item(t.p, l); },
         12048, "Option 'ListAttribute' of element type 'L' must be 'None' if the list doesn't contain any list items with 'Lbl' element"},
        {"a form field outside a Form element", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); pdf_tagged_add_object_ref(t.p, 6, 99, "f1", ""); },
         12034, "Form field 'f1' requires 'Form' tag in PDF/UA"},
        {"a tag suspect", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_begin_item(t.p, "TagSuspect", ""); },
         12027, "Element type 'TagSuspect' not allowed in PDF/UA"},
        {"text without any language", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); t.Content(pdf_content_text); },
         12028, "Declaration of natural language (option 'lang') required in PDF/UA"},
        {"graphics in a paragraph", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); t.Content(pdf_content_path); },
         12030, "Images and graphics must be tagged as 'Artifact', 'Figure' or 'Formula' in PDF/UA"},
        {"a path drawn in a paragraph", ua,
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "P", ""); PDF_moveto(t.p, 0, 0); },
         12030, "Images and graphics must be tagged as 'Artifact', 'Figure' or 'Formula' in PDF/UA"},
        {"a custom tag without mapping", "pdfua=PDF/UA-1 createoutput=false",
         [](TagTest &t) { DocPage(t); PDF_begin_item(t.p, "Vlox_custom_tag", "customtag"); },
         3076, "Custom element type 'Vlox_custom_tag' requires role mapping to a standard element type"},
    };
    RunCases(*this, cases, sizeof cases / sizeof cases[0]);
}

// The PDF/UA rules that pass: language from an ancestor or the document, content of
// figures and artifacts, headings in order.
TEST_F(TagTest, PdfUaContentThatPasses)
{
    // ASSERT rather than EXPECT, since without an open document each later call would fail for a
    // reason that has nothing to do with the rules under test.
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "pdfua=PDF/UA-1 createoutput=false"));
    // The language is set just once, on the root. The text in P and the vector-graphics text in
    // Figure have none of their own and pass by inheriting it; without it they would fail with
    // 12028.
    PDF_begin_item(p, "Document", "Lang=en");
    Page();
    // Each heading is closed before the next begins, because a numbered heading can't have
    // descendants in a weak structure. The second H2 shows that repeating a level is fine; only a
    // jump such as H1 to H3 is refused.
    PDF_end_item(p, PDF_begin_item(p, "H1", ""));
    PDF_end_item(p, PDF_begin_item(p, "H2", ""));
    PDF_end_item(p, PDF_begin_item(p, "H2", ""));
    int para = PDF_begin_item(p, "P", "");
    Content(pdf_content_text);
    // The artifact sits inside the open paragraph, and the path is judged by the artifact, not by
    // P. The same path directly in P is error 12030. It must end before the paragraph does.
    int art = PDF_begin_item(p, "Artifact", "");
    Content(pdf_content_path);
    PDF_end_item(p, art);
    PDF_end_item(p, para);
    // Alt fulfils the PDF/UA demand for a description and in turn makes content compulsory, since
    // a Figure with Alt that ends empty is error 12216. The braces keep the value with its blank
    // together as one option value.
    int fig = PDF_begin_item(p, "Figure", "Alt={a picture}");
    Content(pdf_content_image);
    Content(pdf_content_vgtext); // vector-graphics text needs the language: inherited
    PDF_end_item(p, fig);
    // Checked once before the page and document are closed and again after, so a failure shows
    // whether the content or the closing steps caused it.
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EndPage();
    // Id 0 is the Document item. It stays open as long as the page needs a root, and has to end
    // before the document does, or End reports 3044.
    PDF_end_item(p, 0);
    // PDF/UA-1 requires a document title, so it is set before the document ends.
    PDF_set_info(p, "Title", "A document");
    End();
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
}

// The parent-child rule on the standard types; with mode none it steps aside.
TEST(TagRules, ParentChildByMode)
{
    // Rows are written parent first, which reads like the nesting, while the function under test
    // takes the child first.
    struct Rule
    {
        // Mode 0 is none and accepts even TD in P. Modes 1 and 2 both refuse Span in Div, but 2 is
        // the looser one: it accepts Div in P, which 1 refuses.
        int mode;
        const char *parent;
        const char *child;
        bool accepted;
    } rules[] = {
        {1, "Div", "Span", false}, {2, "Div", "Span", false}, {1, "Div", "Figure", true},
        {1, "Div", "Link", true},  {1, "P", "Div", false},    {2, "P", "Div", true},
        {1, "TD", "TR", false},    {1, "TD", "Table", true},  {1, "TD", "LI", true},
        {1, "Div", "LI", false},   {1, "Note", "Lbl", true},  {1, "Table", "TR", true},
        {1, "TBody", "TR", true},  {1, "Figure", "P", false}, {1, "L", "P", false},
        {1, "TOC", "TOCI", true},  {0, "P", "TD", true},      {1, "Sect", "Clip", true},
    };
    for (const Rule &r : rules)
    {
        int pc = 0, cc = 0;
        // The lookup returns the category and writes the code through the pointer; the check needs
        // both for the parent and for the child.
        int pcat = pdf_get_standard_tag_category(r.parent, &pc);
        int ccat = pdf_get_standard_tag_category(r.child, &cc);
        // The null first argument means that no PDF object is needed, so this is a plain TEST
        // without the fixture. The argument after the mode is the force flag, here 0. The return
        // value is compared with 1, so any other result counts as refused.
        EXPECT_EQ(r.accepted, pdf_tagged_check_parent_child(nullptr, r.mode, 0, cc, ccat, 0, pc, pcat, 0) == 1)
            << r.child << " in " << r.parent << " mode " << r.mode;
    }
    // forced, the rules apply also in mode none
    int pc = 0, cc = 0;
    // The same pair, TD in P, passes in the table above with mode 0. Here just the force flag
    // differs, and the result turns to 0.
    int pcat = pdf_get_standard_tag_category("P", &pc), ccat = pdf_get_standard_tag_category("TD", &cc);
    EXPECT_EQ(0, pdf_tagged_check_parent_child(nullptr, 0, 1, cc, ccat, 0, pc, pcat, 0));
}

// Tag names: standard categories and codes, headings, and long digit runs that must not
// overflow into a heading code.
TEST(TagRules, TagVocabulary)
{
    // Matching is by the exact, case-sensitive name: "P" is found, but "p", "H0" and "H1a" all
    // land in category 14 with one shared code. "H7" does too, although the reserved-heading
    // lookup further down knows it.
    struct Name
    {
        const char *name;
        int category, code;
    } names[] = {
        {"Document", 0, 2}, {"P", 1, 25},   {"H", 1, 26},      {"H6", 1, 179},  {"H7", 14, -1234567890},
        {"H0", 14, -1234567890}, {"H1a", 14, -1234567890}, {"THead", 5, 70}, {"Span", 6, 116},
        {"Vlox", 11, 150}, {"Vlox_custom_tag", 10, 152},  {"ASpan", 9, 135},
        {"H99999999999999999999", 14, -1234567890}, {"p", 14, -1234567890},
    };
    for (const Name &n : names)
    {
        // Reset for each name, so that a code left from the previous name can't pass for a result
        // of this one.
        int code = 0;
        EXPECT_EQ(n.category, pdf_get_standard_tag_category(n.name, &code)) << n.name;
        EXPECT_EQ(n.code, code) << n.name;
    }
    int code = 0;
    // Heading codes run on without a gap: H6 has 179 in the table above, so H7 has to give 180.
    EXPECT_EQ(1, pdf_get_reserved_heading("H7", &code));
    EXPECT_EQ(180, code);
    // The number is 2 to the power of 32 plus 7. Kept in 32 bits it would wrap to 7 and be taken
    // for H7; the expected 14 shows that it is refused. The 20-digit name in the table does the
    // same for 64 bits.
    EXPECT_EQ(14, pdf_get_reserved_heading("H4294967303", &code)) << "no wrap-around into a heading";
}

// A failed role map takes the tagging state with it; the next document makes a new one.
TEST_F(TagTest, AFailedRoleMapLeavesTheObjectUsable)
{
    // An entry must have exactly two elements, and this one has three. The failure comes back as
    // -1, so the number has to be read before another begin is tried.
    EXPECT_EQ(-1, PDF_begin_document(p, "", 0, "tagged rolemap={{A B C}}"));
    EXPECT_EQ(3078, PDF_get_errnum(p));
    // Begun on the same object, with no renewal in between. The option is the one that just
    // failed, this time well formed, so leftovers of the failed map would show up here.
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged rolemap={{Chapter Sect}}"));
    PDF_begin_item(p, "Document", "");
    Page();
    // Chapter is accepted only if the new role map is in force; an unmapped custom tag would give
    // error 3076.
    PDF_end_item(p, PDF_begin_item(p, "Chapter", ""));
    EndPage();
    PDF_end_item(p, 0);
    End();
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
}

TEST_F(TagTest, ActiveItemQueries)
{
    // Two custom names are mapped so that the name as written and the standard name behind it can
    // be told apart further down.
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged rolemap={{Title0 H1} {Chapter Sect}}"));
    // Before any item is open the id is -1 and not 0, because 0 is the valid id of the first item.
    // These queries raise no error in a tagged document, whereas without tagging they end in
    // 12220.
    EXPECT_EQ(-1, PDF_get_option(p, "activeitemid", ""));
    EXPECT_EQ(-1, PDF_get_option(p, "activeitemindex", ""));
    EXPECT_EQ(-1, PDF_get_option(p, "activeitemkidcount", ""));
    EXPECT_EQ(0, PDF_get_option(p, "activeitemisinline", ""));
    PDF_begin_item(p, "Document", "");
    Page();
    int ch = PDF_begin_item(p, "Chapter", "");
    // Closed at once, yet it still counts as a kid of Chapter, which gives the heading after it
    // index 1 instead of 0.
    PDF_end_item(p, PDF_begin_item(p, "P", ""));
    int h = PDF_begin_item(p, "Title0", "");
    EXPECT_EQ(h, PDF_get_option(p, "activeitemid", ""));
    EXPECT_EQ(1, PDF_get_option(p, "activeitemindex", "")) << "second kid of the chapter";
    // The option delivers a number that stands for a string, and PDF_get_string turns it into the
    // text. The cast is needed because options are returned as floating-point values.
    EXPECT_STREQ("Title0", PDF_get_string(p, (int) PDF_get_option(p, "activeitemname", ""), ""));
    EXPECT_STREQ("H1", PDF_get_string(p, (int) PDF_get_option(p, "activeitemstandardname", ""), ""));
    // A kid of the heading, not of Chapter, so it must not show in the kid count checked below.
    // Nesting it here is allowed because the document is tagged but not PDF/UA.
    int s = PDF_begin_item(p, "Span", "");
    EXPECT_EQ(1, PDF_get_option(p, "activeitemisinline", ""));
    PDF_end_item(p, s);
    PDF_end_item(p, h);
    // Ending an item makes its parent active again: after Span and then Title0 are closed, Chapter
    // is the current item.
    EXPECT_EQ(ch, PDF_get_option(p, "activeitemid", ""));
    // The two kids are P and Title0. Closed kids stay in the count, and the Span one level deeper
    // is left out.
    EXPECT_EQ(2, PDF_get_option(p, "activeitemkidcount", ""));
    EXPECT_EQ(1, PDF_get_option(p, "tagged", "")) << "the parameter reads the state";
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
}

} // namespace
