// Annotations through the C API: each type's dictionary as qpdf reads it, the refusals of
// the standards and of bad options, appearances rendered by poppler and MuPDF, tagged
// annotations in the structure tree, the legacy calls and text-line links.
#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>

#include "inter_test_util.h"

#include "../color/icc_test_util.h"
#include "api/pdf_lib.h"
#include "interactive/pdf_richtext.h"

namespace
{
using vtest::QdfDoc;
using vtest::RefOf;

// A flat annotation with its date entries cut out (they hold the current time).
std::string NoDates(std::string s)
{
    // The pattern takes the space in front of the key as well, so the entries on either side stay
    // one space apart and the rest can be compared as plain text. A dictionary without dates comes
    // back unchanged.
    s = std::regex_replace(s, std::regex(" /CreationDate \\(D:[0-9Z'+-]+\\)"), "");
    return std::regex_replace(s, std::regex(" /M \\(D:[0-9Z'+-]+\\)"), "");
}

// Fixture of the annotation tests. Begin opens a document on the PDF object p, and path then names
// its file. A test reads that file back through QdfDoc only after PDF_end_document, because the
// objects it looks up are taken from the finished file.
struct AnnotTest : vtest::InterTest
{
    void Page() { PDF_begin_page_ext(p, 300, 300, ""); }
    void EndPage() { PDF_end_page_ext(p, ""); }
    // A template of w x h filled black.
    int BlackTemplate(double w, double h)
    {
        // The callers make the template between Begin and the start of the page and keep the
        // handle for the template option of an annotation. It is filled edge to edge, so a
        // rendered region tells by its gray alone whether the appearance was drawn there.
        int t = PDF_begin_template_ext(p, w, h, "");
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        PDF_rect(p, 0, 0, w, h);
        PDF_fill(p);
        PDF_end_template_ext(p, 0, 0);
        return t;
    }
    // The page's annotations in /Annots order.
    std::vector<std::string> Annots(const QdfDoc &d)
    {
        // Goes from the page to the array its /Annots entry refers to, then to the object behind
        // each "n 0 R" in that array. The result therefore keeps the order in which the
        // annotations were created, and the tests index it by that order. The blank after "/Type
        // /Page " keeps the /Pages node from matching.
        std::vector<std::string> out;
        std::string page = d.Find("/Type /Page ");
        std::string arr = d.Obj(RefOf(page, "/Annots"));
        std::regex ref("(\\d+) 0 R");
        for (auto it = std::sregex_iterator(arr.begin(), arr.end(), ref); it != std::sregex_iterator(); ++it)
            out.push_back(d.Obj(std::stoi((*it)[1])));
        return out;
    }
    // Takes the first entry of /Kids, which is the page itself in the one-page documents these
    // tests write. The second argument of RefOf is a regular expression, hence the escaped
    // bracket.
    int PageObj(const QdfDoc &d) { return RefOf(d.Find("/Type /Pages"), "/Kids \\["); }
    // A tagged document of one page whose paragraph `fill` fills.
    void TaggedParagraph(const std::string &name, const std::function<void()> &fill)
    {
        // The Document element is opened before the page and closed after it, while the paragraph
        // lives inside the page. Items have to be closed in the reverse order of their opening, so
        // the paragraph ends before the page does. Annotations that `fill` creates find the
        // paragraph as the open element and become its children.
        Begin(name, "tagged=true lang=en");
        int doc = PDF_begin_item(p, "Document", "");
        Page();
        int para = PDF_begin_item(p, "P", "");
        fill();
        PDF_end_item(p, para);
        EndPage();
        PDF_end_item(p, doc);
        PDF_end_document(p, "");
    }
};

// One annotation and the complete dictionary it must produce. The comparison is on the whole text,
// so an entry that is missing, added or written with another number format fails the case.
struct DictCase
{
    // Names the case in the trace of a failed check.
    const char *fault;
    const char *docopts;
    const char *type;
    double rect[4];
    const char *optlist;
    // The keys stand in alphabetical order, the order in which qpdf prints a dictionary, not the
    // order in which the library wrote them.
    const char *dict; // without dates; @ stands for the page object
    // Whether both /CreationDate and /M are expected. In the table the Link and the lists with
    // createdate=false have neither, and the other cases have both.
    bool dated;
};

TEST_F(AnnotTest, EachTypeWritesItsDictionary)
{
    // In the expected text /F 4 is the Print flag of the PDF standard. The case with
    // display=noview adds NoView, 32, which gives /F 36. Where a rectangle stands in for missing
    // points, as in the Highlight case, /QuadPoints lists its corners as upper left, upper right,
    // lower left, lower right: 0 0 100 20 becomes 0 20 100 20 0 0 100 0.
    const DictCase cases[] = {
        {"Text with the defaults", "", "Text", {10, 10, 60, 60}, "",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P @ 0 R /Rect [ 10 10 60 60 ] /Subtype /Text /Type /Annot >>",
         true},
        {"Square without colour is white", "", "Square", {0, 0, 50, 50}, "",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /C [ 1 1 1 ] /F 4 /P @ 0 R /Rect [ 0 0 50 50 ] /Subtype /Square "
         "/Type /Annot >>",
         true},
        {"Highlight from its rectangle", "", "Highlight", {0, 0, 100, 20}, "annotcolor={rgb 1 1 0}",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /C [ 1 1 0 ] /F 4 /P @ 0 R /QuadPoints [ 0 20 100 20 0 0 100 0 ] "
         "/Rect [ 0 0 100 20 ] /Subtype /Highlight /Type /Annot >>",
         true},
        {"Link with a destination has no dates", "", "Link", {10, 10, 100, 30},
         "destination={page=1 type=fitwindow} highlight=push",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /Dest [ @ 0 R /Fit ] /F 4 /H /P /P @ 0 R /Rect [ 10 10 100 30 ] "
         "/Subtype /Link /Type /Annot >>",
         false},
        {"dashed border, noview, title and name", "", "Circle", {0, 0, 40, 40},
         "borderstyle=dashed dasharray={2 4} display=noview title={Me} name=c1 interiorcolor={gray 0.5}",
         "<< /BS << /D [ 2 4 ] /S /D /W 1 >> /Border [ 0 0 1 [ 2 4 ] ] /C [ 1 1 1 ] /F 36 /IC [ 0.5 ] /NM (c1) /P @ 0 R "
         "/Rect [ 0 0 40 40 ] /Subtype /Circle /T (Me) /Type /Annot >>",
         true},
        {"gray below PDF 1.7 is three equal numbers", "compatibility=1.6", "Square", {0, 0, 40, 40},
         "annotcolor={gray 0.25}",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /C [ 0.25 0.25 0.25 ] /F 4 /P @ 0 R /Rect [ 0 0 40 40 ] /Subtype "
         "/Square /Type /Annot >>",
         true},
        {"CMYK keeps four numbers at PDF 1.7", "", "Square", {0, 0, 40, 40}, "annotcolor={cmyk 0 1 1 0}",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /C [ 0 1 1 0 ] /F 4 /P @ 0 R /Rect [ 0 0 40 40 ] /Subtype /Square "
         "/Type /Annot >>",
         true},
        {"Line with a leader is a dimension line", "", "Line", {0, 0, 100, 100},
         "line={0 0 100 100} leaderlength={20 5} endingstyles={OpenArrow Slash}",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /IT /LineDimension /L [ 0 0 100 100 ] /LE [ /OpenArrow /Slash "
         "] /LL 20 /LLE 5 /P @ 0 R /Rect [ 0 0 100 100 ] /Subtype /Line /Type /Annot >>",
         true},
        {"Ink and its point lists", "", "Ink", {0, 0, 100, 100}, "polylinelist={{0 0 50 50 100 0} {1 2 3 4}}",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /InkList [ [ 0 0 50 50 100 0 ] [ 1 2 3 4 ] ] /P @ 0 R /Rect [ 0 0 "
         "100 100 ] /Subtype /Ink /Type /Annot >>",
         true},
        {"Stamp icon, rotation and opacity", "", "Stamp", {0, 0, 100, 50},
         "iconname=draft orientate=west opacity=50%",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /CA 0.5 /F 4 /Name /Draft /P @ 0 R /Rect [ 0 0 100 50 ] /Rotate 90 "
         "/Subtype /Stamp /Type /Annot >>",
         true},
        {"custom entries of each kind", "", "Text", {0, 0, 20, 20},
         "custom={{key=Open type=boolean value=TRUE} {key=Name type=name value={Help Me}} {key=X type=string "
         "value={a)b}}} createdate=false",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /Name /Help#20Me /Open true /P @ 0 R /Rect [ 0 0 20 20 ] "
         "/Subtype /Text /Type /Annot /X (a\\)b) >>",
         false},
        {"Text state with its model", "", "Text", {0, 0, 20, 20}, "statemodel=Review state=Accepted createdate=false",
         "<< /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P @ 0 R /Rect [ 0 0 20 20 ] /State (Accepted) /StateModel "
         "(Review) /Subtype /Text /Type /Annot >>",
         false},
    };
    // Numbers the output files, so that a case never reads the file of the one before.
    int i = 0;
    for (const DictCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("dict" + std::to_string(i++) + ".pdf", c.docopts);
        Page();
        PDF_create_annotation(p, c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.type, c.optlist);
        EndPage();
        PDF_end_document(p, "");
        QdfDoc d(path);
        std::vector<std::string> annots = Annots(d);
        // Stops the test here if the count is wrong, because annots[0] is read below.
        ASSERT_EQ(1u, annots.size());
        std::string want = c.dict;
        // Puts the page's real object number in place of each @, so "/P @ 0 R" becomes "/P 3 0 R"
        // if the page is object 3. The Link case has two of them, /Dest and /P. The loop ends
        // because the digits put in contain no @.
        for (size_t at; (at = want.find('@')) != std::string::npos;)
            want.replace(at, 1, std::to_string(PageObj(d)));
        // The dates are cut out for this comparison and checked on the untouched text in the next
        // two lines, where /M needs fourteen digits of date and time.
        EXPECT_EQ(want, NoDates(annots[0]));
        EXPECT_EQ(c.dated, std::regex_search(annots[0], std::regex("/M \\(D:\\d{14}")));
        EXPECT_EQ(c.dated, annots[0].find("/CreationDate (D:") != std::string::npos);
    }
}

TEST_F(AnnotTest, FreeTextCarriesItsDefaultAppearanceAndStyle)
{
    Begin("freetext.pdf");
    Page();
    // The handle goes into the option list as text, so the list is put together at run time.
    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_create_annotation(p, 10, 10, 200, 60, "FreeText",
                          ("contents={Hi} font=" + std::to_string(f) +
                           " fontsize=12 fillcolor={rgb 1 0 0} alignment=center calloutline={0 0 10 10}")
                              .c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string a = Annots(d)[0];
    // The one fillcolor turns up twice: as the operator 1 0 0 rg in /DA and as color:#FF0000 in
    // /DS. A change to one of the two strings needs the same change in the other.
    EXPECT_NE(std::string::npos, a.find("/DA (/Helvetica 12 Tf 1 0 0 rg)"));
    EXPECT_NE(std::string::npos,
              a.find("/DS (font-family:Helvetica;font-weight:400;font-size:12pt;text-align:center;color:#FF0000)"));
    // The contents arrive as UTF-16 with a byte order mark: feff, then 0048 for H and 0069 for i.
    EXPECT_NE(std::string::npos, a.find("/CL [ 0 0 10 10 ] /Contents <feff00480069>"));
    // The callout line in the options is what turns the free text into a callout, with /IT
    // /FreeTextCallout. The line ending is written as /None although the options don't name one.
    EXPECT_NE(std::string::npos, a.find("/IT /FreeTextCallout /LE /None"));
    // The centring of text-align:center in /DS, given again as the number the PDF standard uses
    // for a centred text.
    EXPECT_NE(std::string::npos, a.find("/Q 1"));
}

// The rich text of an annotation is the text of a textflow not yet placed: the /RC string
// holds its paragraphs and spans as XHTML that xmllint reads.
// An annotation's texts are hypertext: given as UTF-8 under hypertextformat=utf8 (or
// stringformat=utf8) they arrive as written, also when the list names an 8-bit encoding,
// instead of as 8-bit bytes ("GrÃ¼Ãe").
TEST_F(AnnotTest, TextsFollowTheHypertextFormat)
{
    // `global` is set on the PDF object before the document starts, `annot` is put in front of the
    // annotation's own options. The second row combines the two to show that a named 8-bit
    // encoding does not override the UTF-8 format.
    const struct
    {
        const char *what, *global, *annot;
    } rows[] = {
        {"global hypertextformat", "hypertextformat=utf8", ""},
        {"with an 8-bit encoding named", "hypertextformat=utf8", "hypertextencoding=winansi "},
        {"stringformat", "stringformat=utf8", ""},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        // Each row needs a new PDF object, since the option is set on the object and not on the
        // document. With a shared one, hypertextformat=utf8 from the first row would still hold in
        // the stringformat row and hide a failure there.
        PDF_delete(p);
        p = env.New();
        PDF_set_option(p, r.global);
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        // r is a reference into the array, so its distance from the start is the row number. With
        // a copy as the loop variable this subtraction would be meaningless.
        Begin(std::string("utf8-annot-") + std::to_string(&r - rows) + ".pdf");
        Page();
        PDF_create_annotation(p, 10, 10, 200, 60, "Text",
                              (std::string(r.annot) + "contents={Grüße} title={Ærø}").c_str());
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EndPage();
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        // pypdf decodes the strings, whichever encoding the library chose for them
        std::string out;
        vtest::RunCommand("/usr/bin/python3 -c \"import sys,pypdf; a=pypdf.PdfReader(sys.argv[1])"
                          ".pages[0]['/Annots'][0].get_object(); print(a['/Contents']); "
                          "print(a['/T'])\" " +
                              vtest::ShellQuote(path),
                          &out);
        // The two prints each add a line end. The comparison is made on UTF-8 bytes, so Python has
        // to write its output as UTF-8 as well.
        EXPECT_EQ("Grüße\nÆrø\n", out);
    }
}

TEST_F(AnnotTest, RichTextComesFromATextflow)
{
    Begin("richtext.pdf");
    Page();
    // The text covers three things at once: an option change inside a paragraph, which must become
    // a styled span, an ampersand, which XML does not allow as it stands, and a line end, after
    // which "Second" follows.
    int tf = PDF_create_textflow(p, "Plain <underline=true>marked<underline=false> & more\nSecond",
                                 0, "fontname=Helvetica encoding=winansi fontsize=10");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    std::string opts = "contents={Hi} createrichtext={textflow=" + std::to_string(tf) + "}";
    // The textflow is handed over by its handle without having been placed on the page by any fit
    // call.
    PDF_create_annotation(p, 10, 10, 200, 60, "Text", opts.c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string a = Annots(d)[0];
    size_t at = a.find("/RC ");
    ASSERT_NE(std::string::npos, at) << a;
    // The string is read through qpdf's JSON because there it is decoded text, whereas the flat
    // dictionary shows it in whatever PDF string form was written. The flat text serves only to
    // show that /RC exists.
    std::string json = vtest::ToolOutput("qpdf --json", path);
    size_t rc = json.find("\"/RC\": \"");
    ASSERT_NE(std::string::npos, rc) << json.substr(0, 400);
    // The searched key with its colon, blank and opening quote is 8 characters long, so the value
    // starts at rc + 8. It ends at a quote, a comma and a real line end. That sequence cannot
    // occur inside the value, where JSON writes a line end as an escape. The comma is there
    // because /Rect follows /RC in the sorted dictionary.
    size_t s0 = rc + 8, e = json.find("\",\n", s0);
    std::string xml = json.substr(s0, e - s0);
    // JSON escapes of the XHTML text
    std::string plain;
    // Undoes two kinds of escape: \n becomes a line end, and any other escaped character stands
    // for itself, so \"ltr\" becomes "ltr". Escapes with hexadecimal digits are not decoded, which
    // is enough for the ASCII text of this test.
    for (size_t i = 0; i < xml.size(); ++i)
    {
        if (xml[i] == '\\' && i + 1 < xml.size())
        {
            ++i;
            plain += xml[i] == 'n' ? '\n' : xml[i];
        }
        else
            plain += xml[i];
    }
    // Version 2 of qpdf's JSON marks a text string with the prefix u:, version 1 does not. Left in
    // place, the prefix would stand in front of the XML and xmllint would reject it.
    if (plain.compare(0, 2, "u:") == 0)
        plain = plain.substr(2);
    EXPECT_NE(std::string::npos, plain.find(">Plain ")) << plain;
    EXPECT_NE(std::string::npos, plain.find("text-decoration:underline")) << plain;
    // The ampersand is written as a numeric reference, not as &amp;, and the blank after it is
    // kept.
    EXPECT_NE(std::string::npos, plain.find("&#x0026; more")) << plain;
    EXPECT_NE(std::string::npos, plain.find("Second")) << plain;
    std::string file = vtest::WriteTemp("rc-textflow.xml", plain.data(), plain.size());
    std::string out;
    // xmllint returns a value other than 0 for text that is not well formed. The substring checks
    // above would not notice an element left open.
    EXPECT_EQ(0, vtest::RunCommand("xmllint --noout " + vtest::ShellQuote(file), &out)) << out << plain;
}

TEST_F(AnnotTest, RefusalsNameTheirReason)
{
    // Each row gives the document options, the type, the annotation options and the error
    // expected. A null message means that only the number is compared.
    const vtest::InterErrorCase cases[] = {
        {"an action on a Text annotation at PDF 1.7", "", "Text", "action={activate=0}", 2892,
         "Option 'action' not allowed for annotation type 'Text'"},
        {"Text in PDF/A-2b", "pdfa=PDF/A-2b", "Text", "", 3311, "Text annotations unsupported for PDF/A-2/3"},
        {"zoom on a Text annotation in PDF/A-1b", "pdfa=PDF/A-1b:2005", "Text", "zoom=true", 3305,
         "Option 'zoom' not allowed for text annotation in PDF/A"},
        {"opacity in PDF/A-1b", "pdfa=PDF/A-1b:2005", "Square", "opacity=0.5", 3304,
         "Option 'opacity' not allowed in PDF/A"},
        {"a Highlight quadrilateral of three points", "", "Highlight", "polylinelist={{0 0 1 1 2 2}}", 2884,
         "Option 'polylinelist' has bad number of coordinates"},
        {"FreeText without font", "", "FreeText", "", 1428, "Required option 'font' is missing"},
        {"FreeText with font but no size", "", "FreeText", "font=0", 1428,
         "Required option 'fontsize' is missing"},
        {"a state outside its model", "", "Text", "statemodel=Marked state=Accepted", 1414,
         "Option 'state' has bad keyword 'Accepted'"},
        {"a reply to an unknown annotation", "", "Text", "inreplyto=nobody", 2894,
         "Annotation 'nobody' for 'in reply to' not found"},
        {"a negative leader extension", "", "Line", "line={0 0 1 1} leaderlength={10 -2}", 1412,
         "Option 'leaderlength' has bad number value '-2.000000'"},
        {"a custom key PDF defines", "", "Text", "custom={{key=Rect type=name value=x}}", 2888,
         "Option 'custom' uses invalid key 'Rect' (already defined in PDF)"},
        {"contents given twice", "", "Text", "custom={{key=Contents type=string value=x}} contents=y", 2886,
         "Option 'contents' already defined in option 'custom'"},
        {"a bad custom boolean", "", "Text", "custom={{key=K type=boolean value=yes}}", 1408,
         "Option 'value' has bad boolean value 'yes'"},
        {"Polygon below PDF 1.5", "compatibility=1.4", "polygon", "", 1432,
         "Option 'polygon' is not supported in PDF 1.4"},
        {"an unknown type", "", "Note", "", 1110, "String parameter 'type' has bad value 'Note'"},
        {"an empty type", "", "", "", 1100, "Parameter 'type' is empty"},
        {"a Line without its points", "", "Line", "", 1428, "Required option 'line' is missing"},
        {"an unknown stamp icon", "", "Stamp", "iconname=Secret", 1414, "Option 'iconname' has bad keyword 'Secret'"},
        {"a Movie without its file", "", "Movie", "", 1428, "Required option 'attachment' is missing"},
        {"a 3D annotation without its data", "", "3D", "", 1428, "Required option '3ddata' is missing"},
        {"matchbox instance 0", "", "Link", "usematchbox={m 0}", 1410,
         "Option 'usematchbox' has bad integer value '0'"},
        {"matchbox selection neither number nor all", "", "Link", "usematchbox={m some}", 1414,
         "Option 'usematchbox' has bad keyword 'some'"},
        {"annotation open event at PDF 1.4", "compatibility=1.4", "Link", "action={open=0}", 1432, nullptr},
    };
    int i = 0;
    for (const vtest::InterErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        // The page of the previous case is never ended here: the raised error has already ended
        // that document, and Begin can start the next one on the same object.
        Begin("err" + std::to_string(i++) + ".pdf", c.docopts);
        // The action and the font are the first of their kind in the document, so both have handle
        // 0. The lists with action={activate=0} and font=0 rely on that, and another action or
        // font loaded before them would change what those cases test.
        PDF_create_action(p, "URI", "url=x");
        PDF_load_font(p, "Helvetica", 0, "winansi", "");
        Page();
        std::string msg;
        // The rectangle is the same good one in all cases, so an error can come only from the
        // type, the options or the document's standard and version.
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_annotation(p, 0, 0, 10, 10, c.type, c.optlist); }, &msg));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
    // page scope only
    Begin("scope.pdf");
    // No page has been begun, so the call is made in document scope. The type and the empty list
    // are ones that work on a page.
    EXPECT_EQ(2100, Errnum([&] { PDF_create_annotation(p, 0, 0, 10, 10, "Text", ""); }));
}

// A rectangle or point beyond the largest number a PDF holds, in default coordinates, is
// refused by the call that gives it: the page's end never meets a number it cannot write.
TEST_F(AnnotTest, CoordinatesBeyondPdfNumbersAreRefusedWhereGiven)
{
    // `call` is the step that must fail, with any set-up it needs. `apiname` is the function that
    // has to be named as the one that raised the error, which shows that the number was caught
    // there and not at the end of the page.
    struct Case
    {
        const char *fault;
        std::function<void(PDF *)> call;
        const char *apiname;
        int errnum;
        const char *msg;
    } cases[] = {
        {"a Text annotation", [](PDF *p) { PDF_create_annotation(p, 0, 0, 3e9, 3e9, "Text", ""); },
         "PDF_create_annotation", 1109,
         "Floating point parameter 'urx' has bad value 3000000000.000000000000000 (maximum 2147483647.000000)"},
        {"a Link below the page", [](PDF *p) { PDF_create_annotation(p, -3e9, 0, 10, 10, "Link", ""); },
         "PDF_create_annotation", 1107,
         "Floating point parameter 'llx' has bad value -3000000000.000000000000000 (minimum -2147483647.000000)"},
        {"a scale that carries the rectangle out",
         [](PDF *p)
         {
             // The rectangle itself is small. It passes the limit only through the current matrix:
             // 300 times 1e7 is 3e9, above 2147483647. The check therefore has to come after the
             // conversion to default coordinates, and the message shows the converted value.
             PDF_scale(p, 1e7, 1e7);
             PDF_create_annotation(p, 0, 0, 300, 10, "Square", "usercoordinates=true");
         },
         "PDF_create_annotation", 1109,
         "Floating point parameter 'urx' has bad value 3000000000.000000000000000 (maximum 2147483647.000000)"},
        {"the points of a Line", [](PDF *p) { PDF_create_annotation(p, 0, 0, 10, 10, "Line", "line={0 0 3e9 0}"); },
         "PDF_create_annotation", 1418, "Value 3000000000.000000 for option 'line' is too large (maximum 2147483647.000000)"},
        {"an ink path",
         [](PDF *p) { PDF_create_annotation(p, 0, 0, 10, 10, "Ink", "polylinelist={{0 0 1 -3e9}}"); },
         "PDF_create_annotation", 1416,
         "Value -3000000000.000000 for option 'polylinelist' is too small (minimum -2147483647.000000)"},
        {"polygon vertices in scaled user coordinates",
         [](PDF *p)
         {
             // Only x is scaled: the vertex at 30 becomes 3e9, while the rectangle's own 1 becomes
             // 1e8 and stays within the limit. The error thus comes from the point list.
             PDF_scale(p, 1e8, 1);
             PDF_create_annotation(p, 0, 0, 1, 1, "Polygon", "usercoordinates=true polylinelist={{0 0 30 0 30 1}}");
         },
         "PDF_create_annotation", 1418, nullptr},
        {"a form field",
         [](PDF *p)
         {
             PDF_create_field(p, 0, 0, 3e9, 20, "f", 0, "checkbox", "");
         },
         "PDF_create_field", 1109, nullptr},
        {"a radio button of a group",
         [](PDF *p)
         {
             // The group has to exist before the button g.a can be put in it. Without it the call
             // could fail for another reason than its coordinate.
             PDF_create_fieldgroup(p, "g", 0, "fieldtype=radiobutton");
             PDF_create_field(p, 0, -3e9, 20, 20, "g.a", 0, "radiobutton", "");
         },
         "PDF_create_field", 1107, nullptr},
        {"a legacy web link", [](PDF *p) { PDF_add_weblink(p, 0, 0, 3e9, 10, "http://x/"); }, "PDF_add_weblink",
         1109, nullptr},
        {"a legacy local link", [](PDF *p) { PDF_add_locallink(p, 0, 0, 10, 3e9, 1, ""); }, "PDF_add_locallink",
         1109, nullptr},
        {"a legacy note", [](PDF *p) { PDF_add_note(p, -3e9, 0, 10, 10, "body", "head", "note", 1); },
         "PDF_add_note", 1107, nullptr},
    };
    int i = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("huge" + std::to_string(i++) + ".pdf");
        Page();
        // VTEST_PDF_ERRNUM runs the call in a try level of its own and gives the number of the
        // error raised, or 0. The function name and the message belong to the object, so they are
        // read before the object is deleted.
        EXPECT_EQ(c.errnum, VTEST_PDF_ERRNUM(p, c.call(p))) << PDF_get_errmsg(p);
        EXPECT_STREQ(c.apiname, PDF_get_apiname(p));
        if (c.msg != nullptr)
        {
            EXPECT_STREQ(c.msg, PDF_get_errmsg(p));
        }
        // A new object for the next case, so that nothing of the failed call is carried over.
        PDF_delete(p);
        p = env.New();
    }
    // the largest number is a rectangle qpdf reads
    Begin("largest.pdf");
    Page();
    // The limit itself, 2^31 - 1, is still allowed with either sign. The rectangle is 4294967294
    // wide, which shows that the limit is on the coordinates and not on the width.
    PDF_create_annotation(p, -2147483647.0, 0, 2147483647.0, 10, "Square", "");
    EndPage();
    PDF_end_document(p, "");
    EXPECT_NE(std::string::npos, Annots(QdfDoc(path))[0].find("/Rect [ -2147483647 0 2147483647 10 ]"));
}

TEST_F(AnnotTest, LinkActionsAreWrittenOnceAndNamesLinkPopupsAndReplies)
{
    Begin("links.pdf");
    int a = PDF_create_action(p, "URI", "url={http://x/}");
    Page();
    // Gives both an action and a destination. The first check below expects the action alone to be
    // written.
    std::string act = "action={activate=" + std::to_string(a) + "} destination={page=1}";
    PDF_create_annotation(p, 0, 0, 10, 10, "Link", act.c_str());
    PDF_create_annotation(p, 20, 0, 30, 10, "Link", act.c_str());
    // The popup is named before the annotation of that name exists. The reference can only be
    // filled in later, once the Popup in the next line has been created.
    PDF_create_annotation(p, 0, 50, 20, 70, "Text", "name=note popup=pop");
    PDF_create_annotation(p, 30, 50, 90, 90, "Popup", "name=pop parentname=note open");
    PDF_create_annotation(p, 0, 100, 20, 120, "Text", "inreplyto=note replyto=group");
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    ASSERT_EQ(5u, an.size());
    EXPECT_EQ(std::string::npos, an[0].find("/Dest")) << "the action replaces the destination";
    // The two links use one action handle and must refer to one object. The count in the next line
    // makes sure that no second copy was written.
    EXPECT_EQ(RefOf(an[0], "/A"), RefOf(an[1], "/A"));
    EXPECT_EQ(1, d.Count("/S /URI"));
    std::string page = d.Find("/Type /Page ");
    std::string arr = d.Obj(RefOf(page, "/Annots"));
    std::smatch m;
    // The links between annotations are compared by object number, which Annots does not return,
    // so the numbers are read from the array itself. The third is the annotation "note" and the
    // fourth is "pop", in the order of creation.
    std::regex_search(arr, m, std::regex("(\\d+) 0 R (\\d+) 0 R (\\d+) 0 R (\\d+) 0 R"));
    // The popup relation is checked in both directions: /Popup from the note to its popup, and
    // /Parent from the popup back to the note. The reply refers to the note by /IRT in the same
    // way.
    EXPECT_EQ(std::stoi(m[4]), RefOf(an[2], "/Popup"));
    EXPECT_EQ(std::stoi(m[3]), RefOf(an[3], "/Parent"));
    EXPECT_EQ(std::stoi(m[3]), RefOf(an[4], "/IRT"));
    EXPECT_NE(std::string::npos, an[4].find("/RT /Group"));
    EXPECT_NE(std::string::npos, an[3].find("/Open true"));
}

TEST_F(AnnotTest, PdfxRefusesAnnotationsInsideTheBleedBox)
{
    Begin("pdfx.pdf", "pdfx=PDF/X-4 createoutput=false");
    // PDF/X asks for an output intent, a title, a creator and a trim box. They are all given so
    // that the end of the page has nothing to refuse except the annotation.
    ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, vtest::TempPath("oi-cmyk.icc")));
    PDF_set_info(p, "Creator", "test");
    PDF_set_info(p, "Title", "annots");
    PDF_begin_page_ext(p, 300, 300, "bleedbox={20 20 280 280} trimbox={30 30 270 270}");
    // wholly outside is allowed; reaching into the box is not, wholly inside or not
    PDF_create_annotation(p, 0, 0, 15, 15, "Square", "");
    // The bleed box starts at 20. The first square ends at 15 and stays clear of it, while this
    // one runs from 10 to 40 and overlaps it. The call itself succeeds: the error is raised when
    // the page ends.
    PDF_create_annotation(p, 10, 10, 40, 40, "Square", "");
    std::string msg;
    EXPECT_EQ(2706, Errnum([&] { PDF_end_page_ext(p, ""); }, &msg));
    EXPECT_EQ("Annotations inside the BleedBox are not allowed in PDF/X", msg);
}

// Mean gray of a rendered region (255 white) from a PGM.
int RegionGray(const std::string &pgm, int x0, int y0, int x1, int y1)
{
    // Reads a binary PGM with one byte per pixel. Rows count from the top of the picture, so a y
    // of PDF coordinates has to be turned over by the caller. The region is cut at the right and
    // lower edges of the picture, and x0 and y0 must not be negative. An unreadable header or an
    // empty region gives -1.
    std::string data = vtest::ReadFile(pgm);
    int w = 0, h = 0, maxv = 0;
    size_t pos = 0;
    // %zn stores how many characters the header took and is not counted in sscanf's result, so 3
    // means that width, height and the largest value were all read.
    if (sscanf(data.c_str(), "P5 %d %d %d%zn", &w, &h, &maxv, &pos) != 3 || w == 0)
        return -1;
    // Exactly one white-space byte separates the header from the pixels. Skipping more would lose
    // pixels that happen to have the value of a blank.
    ++pos;
    long sum = 0, n = 0;
    for (int y = y0; y < y1 && y < h; ++y)
        for (int x = x0; x < x1 && x < w; ++x, ++n)
            sum += (unsigned char)data[pos + (size_t)y * w + x];
    return n > 0 ? (int)(sum / n) : -1;
}

// An annotation given only a rollover or a down appearance gets it as its normal appearance,
// so that poppler, MuPDF and ghostscript all draw the template (not nothing, not an icon of
// their own) and nothing else.
TEST_F(AnnotTest, RolloverOrDownAloneIsDrawnAlikeByThreeRenderers)
{
    // `state` is used both as the suboption name of the template option and, by its first letter,
    // to choose the /AP key to look up.
    struct Case
    {
        const char *type;
        const char *state;
    } cases[] = {{"Text", "rollover"}, {"Square", "rollover"}, {"Stamp", "rollover"},
                 {"Text", "down"},     {"Square", "down"},     {"Stamp", "down"}};
    for (const Case &c : cases)
    {
        std::string what = std::string(c.type) + " with " + c.state;
        SCOPED_TRACE(what);
        Begin(std::string("only-") + c.type + "-" + c.state + ".pdf");
        int t = BlackTemplate(100, 100);
        // The page is 200 points square and the annotation's rectangle is 100 by 100, the size of
        // the template, so the appearance is drawn without scaling.
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_create_annotation(
            p, 50, 50, 150, 150, c.type,
            ("template={" + std::string(c.state) + "=" + std::to_string(t) + "}").c_str());
        EndPage();
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        QdfDoc d(path);
        std::string an = Annots(d)[0];
        // The rollover or down entry and the normal entry must be the same object. The pattern
        // stops at the first > after /AP, so an /N found later in the annotation cannot be taken
        // for the one of the appearance.
        EXPECT_EQ(RefOf(an, c.state[0] == 'r' ? "/R" : "/D"), RefOf(an, "/AP <<[^>]*/N")) << an;
        for (vtest::Renderer r : vtest::kRenderers)
        {
            // At 72 dpi one pixel is one point, which lets the regions below be given in points.
            // The width check makes sure of that scale before they are used.
            vtest::GrayImage im = vtest::RenderGray(path, 1, 72, r);
            ASSERT_EQ(im.width, 200) << vtest::RendererName(r);
            // The annotation covers 50 to 150 in both directions. The region keeps 10 pixels away
            // from its edges, where smoothing would mix in gray.
            EXPECT_LT(im.Mean(60, 60, 140, 140), 30) << vtest::RendererName(r);
            // The strip above the annotation must stay white, so a renderer that adds something of
            // its own there is noticed.
            EXPECT_GT(im.Mean(0, 0, 200, 40), 250) << vtest::RendererName(r);
        }
    }
}

TEST_F(AnnotTest, TemplateAppearancesAreDrawnByBothRenderers)
{
    Begin("appearance.pdf");
    int t = BlackTemplate(100, 100);
    PDF_begin_page_ext(p, 200, 200, "");
    // The stamp is given as the normal appearance alone. The checks below expect the same template
    // under /D and /R as well.
    PDF_create_annotation(p, 0, 100, 100, 200, "Stamp", ("template={normal=" + std::to_string(t) + "}").c_str());
    PDF_create_annotation(p, 100, 0, 200, 100, "Text", ("template={rollover=" + std::to_string(t) + "}").c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    // /D is the first key of the sorted /AP dictionary, so the pattern can name it directly behind
    // the opening brackets.
    int n = RefOf(an[0], "/AP << /D");
    // RefOf gives -1 when nothing is found. Without this check three missing entries would count
    // as three equal ones.
    EXPECT_NE(-1, n);
    EXPECT_EQ(n, RefOf(an[0], "/N"));
    EXPECT_EQ(n, RefOf(an[0], "/R"));
    EXPECT_NE(std::string::npos, d.Obj(n).find("/Subtype /Form"));
    // a rollover alone is also the normal appearance, which every viewer needs
    EXPECT_EQ(RefOf(an[1], "/R"), RefOf(an[1], "/AP << /N"));

    // 200 x 200 points at 72 dpi: the stamp fills the upper left quarter, the rollover of
    // the text annotation the lower right one
    std::string out;
    std::string ppm = path + ".poppler";
    ASSERT_EQ(0, vtest::RunCommand("pdftoppm -gray -r 72 -singlefile " + vtest::ShellQuote(path) + " " +
                                       vtest::ShellQuote(ppm),
                                   &out));
    // pdftoppm adds .pgm to the name it is given. Its rows count from the top, so the stamp at y
    // 100 to 200 of the page appears in rows 0 to 100.
    EXPECT_LT(RegionGray(ppm + ".pgm", 10, 10, 90, 90), 30);
    EXPECT_LT(RegionGray(ppm + ".pgm", 110, 110, 190, 190), 30);
    // The upper right quarter has no annotation. It shows that the dark quarters are the two
    // templates and not a page that is black all over.
    EXPECT_GT(RegionGray(ppm + ".pgm", 110, 10, 190, 90), 225);
    std::string mu = path + ".mupdf.pgm";
    ASSERT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -c gray -o " + vtest::ShellQuote(mu) + " " +
                                       vtest::ShellQuote(path) + " 1",
                                   &out));
    EXPECT_LT(RegionGray(mu, 10, 10, 90, 90), 30);
    EXPECT_LT(RegionGray(mu, 110, 110, 190, 190), 30);
    EXPECT_GT(RegionGray(mu, 110, 10, 190, 90), 225);
}

// The template option's fit method and position place the template's box in the rectangle,
// which becomes that box; the page is drawn by poppler where the box says.
TEST_F(AnnotTest, TemplatePositionPlacesTheAppearanceInTheRectangle)
{
    // The template is 100 by 50 and the rectangle 200 by 200, which leaves 100 free across and 150
    // up. The centre puts it at 50 and 75, and {25 100} at 25 and 150. With meet the scale is the
    // smaller of 200/100 and 200/50, that is 2: the box becomes 200 by 100 and at the top runs
    // from 100 to 200.
    struct Row
    {
        const char *what;
        const char *suboptions;
        // Used twice: as text to be found in the dictionary, and as the source of the numbers that
        // say where the drawing must be dark. It therefore has to keep the exact form "/Rect [ a b
        // c d ]".
        const char *rect; // as qpdf writes it
    } rows[] = {
        {"no fit keeps the lower left", "fitmethod=nofit", "/Rect [ 0 0 100 50 ]"},
        {"centred without fitting", "fitmethod=nofit position=center", "/Rect [ 50 75 150 125 ]"},
        {"upper right by keywords", "fitmethod=nofit position={right top}",
         "/Rect [ 100 150 200 200 ]"},
        {"two percentages", "fitmethod=clip position={25 100}", "/Rect [ 25 150 125 200 ]"},
        {"meet at the top", "fitmethod=meet position={0 100}", "/Rect [ 0 100 200 200 ]"},
        {"entire ignores the position", "position=center", "/Rect [ 0 0 200 200 ]"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin("template-position" + std::to_string(&r - rows) + ".pdf");
        int t = BlackTemplate(100, 50);
        PDF_begin_page_ext(p, 200, 200, "");
        std::string opts = "template={normal=" + std::to_string(t) + " " + r.suboptions + "}";
        PDF_create_annotation(p, 0, 0, 200, 200, "Stamp", opts.c_str());
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EndPage();
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        QdfDoc d(path);
        std::vector<std::string> an = Annots(d);
        ASSERT_EQ(1u, an.size());
        EXPECT_NE(std::string::npos, an[0].find(r.rect)) << an[0];
        // poppler draws the appearance into the rectangle: dark inside, white beside it
        double box[4];
        // Fails when a row's text does not follow the pattern, before the numbers are used for the
        // pixel regions.
        ASSERT_EQ(4, sscanf(r.rect, "/Rect [ %lf %lf %lf %lf ]", &box[0], &box[1], &box[2],
                            &box[3]));
        std::string out, ppm = path + ".poppler";
        ASSERT_EQ(0, vtest::RunCommand("pdftoppm -gray -r 72 -singlefile " +
                                           vtest::ShellQuote(path) + " " + vtest::ShellQuote(ppm),
                                       &out));
        // Turns the box over for the picture, whose rows count from the top. The centred box from
        // 75 to 125 stays at rows 75 to 125, and the one from 0 to 50 comes to rows 150 to 200.
        int x0 = (int)box[0], x1 = (int)box[2], y0 = 200 - (int)box[3], y1 = 200 - (int)box[1];
        EXPECT_LT(RegionGray(ppm + ".pgm", x0 + 5, y0 + 5, x1 - 5, y1 - 5), 30);
        // The strip below the box is examined only where there is one. For a box that reaches the
        // foot of the page the region would be empty. The next check does the same for the strip
        // above.
        if (y1 < 195)
            EXPECT_GT(RegionGray(ppm + ".pgm", 5, y1 + 2, 195, 198), 225);
        if (y0 > 5)
            EXPECT_GT(RegionGray(ppm + ".pgm", 5, 2, 195, y0 - 2), 225);
    }
}

TEST_F(AnnotTest, TaggedAnnotationsJoinTheStructureTree)
{
    // The annotations are made while the paragraph is open, so the structure tree must show them
    // as its children.
    TaggedParagraph("tagged.pdf", [&] {
        PDF_create_annotation(p, 10, 10, 100, 30, "Link", "destination={page=1} contents={to the top}");
        PDF_create_annotation(p, 10, 50, 30, 70, "Text", "contents={a note}");
    });
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    ASSERT_EQ(2u, an.size());
    // The numbers are given in the order of creation, starting at 0, and differ for each
    // annotation, since the standard uses them as keys to find the structure element.
    EXPECT_NE(std::string::npos, an[0].find("/StructParent 0"));
    EXPECT_NE(std::string::npos, an[1].find("/StructParent 1"));
    // each annotation in its own element, which refers to it
    std::string st = vtest::ToolOutput("pdfinfo -struct", path);
    // The indentation carries the nesting: Link and Annot stand two blanks further in than P, and
    // side by side. A Text annotation gets the element Annot, a Link its own element type.
    EXPECT_TRUE(std::regex_search(st, std::regex("  P \\(block\\)\n    Link \\(inline\\)\n      Object \\d+ 0\n"
                                                 "    Annot \\(inline\\)\n      Object \\d+ 0\n")))
        << st;
    // One object reference for each annotation, so none was entered in the tree twice.
    EXPECT_EQ(2, d.Count("/Type /OBJR"));
}

// Three text lines with the matchbox "m", the third drawn moved right and turned upright;
// their boxes in page coordinates.
std::vector<std::array<double, 4>> ThreeMatchboxes(PDF *p)
{
    // The three lines share one matchbox name, which makes them instances 1, 2 and 3 in the order
    // they are drawn. The expected boxes in the tests rely on that order.
    const char *opts = "fontname=Helvetica encoding=winansi fontsize=12 matchbox={name=m}";
    PDF_fit_textline(p, "first", 0, 20, 250, opts);
    PDF_fit_textline(p, "second", 0, 20, 200, opts);
    // The save and restore keep the turned matrix to the third line. The boxes are asked for after
    // the restore, when the coordinates are again those of the page.
    PDF_save(p);
    PDF_translate(p, 150, 100);
    PDF_rotate(p, 90);
    PDF_fit_textline(p, "third", 0, 0, 0, opts);
    PDF_restore(p);
    std::vector<std::array<double, 4>> boxes;
    // Instances count from 1, and so do the corner keys x1 to x4 and y1 to y4.
    for (int k = 1; k <= 3; ++k)
    {
        double x[4], y[4];
        for (int c = 0; c < 4; ++c)
        {
            std::string kx = "x" + std::to_string(c + 1), ky = "y" + std::to_string(c + 1);
            x[c] = PDF_info_matchbox(p, "m", 0, k, kx.c_str());
            y[c] = PDF_info_matchbox(p, "m", 0, k, ky.c_str());
        }
        // Takes the smallest and largest of the corners instead of two fixed ones, because the
        // corners turn with the text. In the third line the lower left corner of the text is the
        // lower right corner of the box on the page.
        boxes.push_back({*std::min_element(x, x + 4), *std::min_element(y, y + 4),
                         *std::max_element(x, x + 4), *std::max_element(y, y + 4)});
    }
    return boxes;
}

// The four numbers of "/Rect [ ... ]" in a flat dictionary.
std::array<double, 4> RectOf(const std::string &flat)
{
    // If there is no /Rect of this form the result stays at four times -1, which none of the
    // expected rectangles equals.
    std::smatch m;
    std::array<double, 4> r = {-1, -1, -1, -1};
    std::string num = "(-?[0-9.]+)";
    if (std::regex_search(flat, m, std::regex("/Rect \\[ " + num + " " + num + " " + num + " " + num)))
        for (int i = 0; i < 4; ++i)
            r[i] = std::stod(m[i + 1]);
    return r;
}

TEST_F(AnnotTest, MatchboxSelectionReplicatesTheAnnotation)
{
    struct Case
    {
        const char *fault;
        const char *optlist;
        // The length of the list is also the number of annotations expected, so an empty list
        // means that the call succeeds and creates none.
        std::vector<int> boxes; // matchbox instances covered, 0: the given rectangle
    };
    const Case cases[] = {
        {"a name alone covers every instance", "usematchbox={m}", {1, 2, 3}},
        {"the keyword all does the same", "usematchbox={m all}", {1, 2, 3}},
        {"a number selects one instance", "usematchbox={m 2}", {2}},
        {"an instance beyond the last makes none", "usematchbox={m 4}", {}},
        {"an unknown name makes none", "usematchbox={other}", {}},
        {"an asterisk keeps the rectangle", "usematchbox={*}", {0}},
        {"the current matrix does not move a replica", "usematchbox={m 3} movedctm", {3}},
    };
    int i = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("mbox" + std::to_string(i++) + ".pdf");
        Page();
        // The boxes are measured anew in each document, before the matrix is changed below.
        std::vector<std::array<double, 4>> boxes = ThreeMatchboxes(p);
        std::string opts = c.optlist;
        // "movedctm" is a mark of this table and not an option of the library. It is cut off
        // before the list is passed on, and because the cut runs to the end of the text the mark
        // has to stand last.
        size_t moved = opts.find(" movedctm");
        if (moved != std::string::npos)
        {
            opts.erase(moved);
            // Moves the coordinates after the matchboxes have been drawn and measured. A replica
            // placed through the current matrix would then be off by 7 and 9, far beyond the
            // tolerance.
            PDF_translate(p, 7, 9);
        }
        opts += " contents={shared note} name=n1";
        // The given rectangle differs from all the matchboxes. It is expected in the file only for
        // the asterisk.
        PDF_create_annotation(p, 10, 10, 20, 20, "Square", opts.c_str());
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EndPage();
        PDF_end_document(p, "");
        QdfDoc d(path);
        std::vector<std::string> an = Annots(d);
        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(c.boxes.size(), an.size());
        for (size_t k = 0; k < an.size(); ++k)
        {
            std::array<double, 4> want = {10, 10, 20, 20};
            // Instance numbers start at 1 and the vector at 0, so instance 2 is boxes[1]. A 0 in
            // the table keeps the given rectangle.
            if (c.boxes[k] != 0)
                want = boxes[c.boxes[k] - 1];
            std::array<double, 4> got = RectOf(an[k]);
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(want[j], got[j], 0.01) << an[k];
            EXPECT_NE(std::string::npos, an[k].find("/Contents (shared note)")) << an[k];
        }
        // the copies share the name; a call without annotation leaves no object unused
        EXPECT_EQ((int) c.boxes.size(), d.Count("/NM \\(n1\\)"));
        EXPECT_EQ(0, d.Count("^null$"));
    }
}

TEST_F(AnnotTest, MatchboxReplicasOfMarkupAndTaggedLinks)
{
    // Declared outside the lambda, which fills it while the document is being made, because the
    // checks need it after the document has ended.
    std::vector<std::array<double, 4>> boxes;
    TaggedParagraph("mbox-tagged.pdf", [&] {
        boxes = ThreeMatchboxes(p);
        PDF_create_annotation(p, 0, 0, 1, 1, "Link", "usematchbox={m} destination={page=1} contents={go}");
        PDF_create_annotation(p, 0, 0, 1, 1, "Highlight", "usematchbox={m 1} annotcolor={rgb 1 1 0}");
    });
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    // Three copies of the Link, one for each instance, and one Highlight for instance 1, which
    // makes it an[3].
    ASSERT_EQ(4u, an.size());
    // Each copy has a number of its own in the parent tree, although all three belong to one
    // element, and each carries the destination.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NE(std::string::npos, an[k].find("/StructParent " + std::to_string(k))) << an[k];
        EXPECT_NE(std::string::npos, an[k].find("/Dest [")) << an[k];
    }
    // the quadrilateral runs upper left, upper right, lower left, lower right
    const std::array<double, 4> &b = boxes[0];
    // The points must come from the matchbox and not from the rectangle 0 0 1 1 of the call.
    // Otherwise the mark and its /Rect would lie in different places.
    const double want[8] = {b[0], b[3], b[2], b[3], b[0], b[1], b[2], b[1]};
    std::smatch m;
    ASSERT_TRUE(std::regex_search(an[3], m, std::regex("/QuadPoints \\[ ([^\\]]*)\\]"))) << an[3];
    std::istringstream in(m[1].str());
    for (double w : want)
    {
        double v = -1;
        in >> v;
        EXPECT_NEAR(w, v, 0.01) << an[3];
    }
    std::string st = vtest::ToolOutput("pdfinfo -struct", path);
    // The three copies are three objects of a single Link element, since together they are one
    // link. The highlight supplies the fourth object, counted below.
    EXPECT_TRUE(std::regex_search(st, std::regex("Link \\(inline\\)\n      Object \\d+ 0\n      Object \\d+ 0\n"
                                                 "      Object \\d+ 0\n")))
        << st;
    std::regex obj("Object \\d+ 0\n");
    EXPECT_EQ(4, std::distance(std::sregex_iterator(st.begin(), st.end(), obj), std::sregex_iterator())) << st;
}

TEST_F(AnnotTest, LegacyCallsUseTheBorderSettingsOfTheirDocument)
{
    Begin("legacy.pdf");
    Page();
    // The border settings are kept by the document and apply to the legacy calls that follow, so
    // they come before the links. The width 2.7 is written as the whole number 2.
    PDF_set_border_style(p, "dashed", 2.7);
    PDF_set_border_color(p, 1, 0, 0);
    PDF_set_border_dash(p, 4, 2);
    // braces in the client's text stay text
    PDF_add_weblink(p, 0, 0, 50, 20, "http://x/} ismap={true");
    // The parameters apply to the next launch link alone. The second call with the same file has
    // to come out without them, and without a /Win entry at all.
    PDF_set_parameter(p, "launchlink:parameters", "-v");
    PDF_add_launchlink(p, 0, 30, 50, 50, "run.exe");
    PDF_add_launchlink(p, 0, 60, 50, 80, "run.exe");
    PDF_add_locallink(p, 60, 0, 100, 20, 1, "type=fitwidth");
    // The page number 3 is written as 2, because a destination in another file counts its pages
    // from 0. The local link above names the page object of this document instead.
    PDF_add_pdflink(p, 60, 30, 100, 50, "other.pdf", 3, "type=fitwindow");
    PDF_add_note(p, 60, 60, 100, 100, "body", "head", "note", 1);
    PDF_add_note(p, 110, 60, 150, 100, "body", "head", "help", 0);
    std::string msg;
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    // One web link, two launch links, one local link, one link to another PDF and two notes, in
    // the order of the calls.
    ASSERT_EQ(7u, an.size());
    EXPECT_NE(std::string::npos, an[0].find("/BS << /D [ 4 2 ] /S /D /W 2 >> /Border [ 0 0 2 [ 4 2 ] ] /C [ 1 0 0 ]"))
        << an[0];
    EXPECT_EQ(std::string::npos, an[0].find("/F ")) << "on screen only: no Print flag";
    // The closing brace and the text after it are part of the address. Had the call pasted the
    // address into an option list unprotected, the brace would have ended the value and ismap
    // would have been read as an option.
    EXPECT_EQ("<< /S /URI /Type /Action /URI (http://x/} ismap={true) >>", d.Obj(RefOf(an[0], "/A")));
    EXPECT_NE(std::string::npos, d.Obj(RefOf(an[1], "/A")).find("/Win << /F (run.exe) /P (-v) >>"));
    EXPECT_EQ(std::string::npos, d.Obj(RefOf(an[2], "/A")).find("/Win"));
    EXPECT_NE(std::string::npos, an[3].find("/Dest [ " + std::to_string(PageObj(d)) + " 0 R /FitH"));
    EXPECT_NE(std::string::npos, d.Obj(RefOf(an[4], "/A")).find("/D [ 2 /Fit ]"));
    EXPECT_EQ(std::string::npos, an[5].find("/Name")) << "the default icon is not written";
    EXPECT_NE(std::string::npos, an[5].find("/Contents (body)"));
    EXPECT_NE(std::string::npos, an[5].find("/Open true"));
    EXPECT_NE(std::string::npos, an[6].find("/Name /Help"));

    // a new document starts with the defaults; bad values leave the setting as it was
    Begin("legacy2.pdf");
    // A colour component may not exceed 1. The call is made before any page is begun.
    EXPECT_EQ(1109, Errnum([&] { PDF_set_border_color(p, 1.5, 0, 0); }));
    Begin("legacy3.pdf");
    Page();
    EXPECT_EQ(1100, Errnum([&] { PDF_add_weblink(p, 0, 0, 10, 10, ""); }, &msg));
    EXPECT_EQ("Parameter 'url' is empty", msg);
    Begin("legacy4.pdf");
    Page();
    PDF_add_weblink(p, 0, 0, 10, 10, "http://y/");
    EndPage();
    PDF_end_document(p, "");
    QdfDoc e(path);
    // The dashes, the width and the red of the first document are gone: the link has a solid
    // border of width 1 in black.
    EXPECT_NE(std::string::npos, Annots(e)[0].find("/BS << /S /S /W 1 >> /Border [ 0 0 1 ] /C [ 0 0 0 ]"));
}

// The launch operation is checked where the parameter is set, with the error the link's
// action would raise, so the link call after it is not the one that fails.
TEST_F(AnnotTest, ALaunchOperationIsCheckedWhenItIsSet)
{
    // The keyword is compared with its case, and the empty text is refused as a keyword like the
    // others, with nothing between the quotes of the message.
    for (const char *bad : {"bogus", "Play", ""})
    {
        Begin("launchop-bad.pdf");
        Page();
        std::string msg;
        EXPECT_EQ(1414, Errnum([&] { PDF_set_parameter(p, "launchlink:operation", bad); }, &msg))
            << bad;
        EXPECT_EQ("Option 'operation' has bad keyword '" + std::string(bad) + "'", msg);
    }
    Begin("launchop.pdf");
    Page();
    // Like the parameters, the operation is used up by the next launch link, so the second link
    // has no /Win entry.
    PDF_set_parameter(p, "launchlink:operation", "print");
    PDF_add_launchlink(p, 0, 0, 50, 20, "run.exe");
    PDF_add_launchlink(p, 0, 30, 50, 50, "run.exe");
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    ASSERT_EQ(2u, an.size());
    EXPECT_NE(std::string::npos, d.Obj(RefOf(an[0], "/A")).find("/Win << /F (run.exe) /O (print) >>"))
        << d.Obj(RefOf(an[0], "/A"));
    EXPECT_EQ(std::string::npos, d.Obj(RefOf(an[1], "/A")).find("/Win"));
}

TEST_F(AnnotTest, TextLineLinksBecomeLinkAnnotations)
{
    Begin("textlink.pdf");
    Page();
    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_fit_textline(p, "Visit", 0, 20, 100,
                     ("font=" + std::to_string(f) + " fontsize=20 weblink={http://example.org/}").c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<std::string> an = Annots(d);
    ASSERT_EQ(1u, an.size());
    EXPECT_NE(std::string::npos, an[0].find("/Subtype /Link"));
    EXPECT_EQ("<< /S /URI /Type /Action /URI (http://example.org/) >>", d.Obj(RefOf(an[0], "/A")));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(an[0], m, std::regex("/Rect \\[ ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) \\]")));
    // The link begins where the text begins. The area runs from Helvetica's descender, 0.207 of
    // the font size below the baseline, to the full font size above it: 100 - 20 * 0.207 = 95.86
    // and 100 + 20 = 120.
    EXPECT_DOUBLE_EQ(20, std::stod(m[1]));
    EXPECT_NEAR(100 - 20 * 0.207, std::stod(m[2]), 0.01);
    EXPECT_DOUBLE_EQ(120, std::stod(m[4]));
}

TEST(AnnotSweep, AllocationSweepOverAPageWithEachKind)
{
    std::string file = vtest::TempPath("sweep.pdf");
    // handles are the same in every run: the option texts are made once, outside the try
    // level whose raises would skip their destructors
    const char *link = "action={activate=0}";
    // Handle 0 stands for the action, the font and the template made below, each the first of its
    // kind in the document.
    const char *freetext = "contents=x fontsize=10 font=0";
    const char *stamp = "template={normal=0}";
    vtest::AllocationSweep(file, 20000, [&](PDF *q) {
        // The lambda returns the number of the error raised, or 0 when the whole document was
        // written. The page holds many kinds of annotation, so their allocations are all reached
        // in one run.
        return VTEST_PDF_ERRNUM(q, {
            if (PDF_begin_document(q, file.c_str(), 0, "removefragments") == -1)
            {
                // PDF_begin_document reports a failure by returning -1 and does not raise it, so
                // the number is fetched here. It is saved before the try level is left.
                int recorded = PDF_get_errnum(q);
                // Leaving the block by return skips its normal end, so the try level has to be
                // closed by hand. Otherwise the object would keep a level whose stack frame no
                // longer exists.
                pdf_exit_try(q);
                return recorded;
            }
            PDF_create_action(q, "URI", "url={http://x/}");
            PDF_begin_template_ext(q, 10, 10, "");
            PDF_end_template_ext(q, 0, 0);
            PDF_load_font(q, "Helvetica", 0, "winansi", "");
            PDF_begin_page_ext(q, 300, 300, "");
            PDF_create_annotation(q, 0, 0, 10, 10, "Text", "name=n contents=c custom={{key=X type=string value=y}}");
            PDF_create_annotation(q, 0, 0, 10, 10, "Link", link);
            PDF_create_annotation(q, 0, 0, 10, 10, "FreeText", freetext);
            PDF_create_annotation(q, 0, 0, 10, 10, "Line", "line={0 0 10 10}");
            PDF_create_annotation(q, 0, 0, 10, 10, "Square", "");
            PDF_create_annotation(q, 0, 0, 10, 10, "Circle", "");
            PDF_create_annotation(q, 0, 0, 10, 10, "Polygon", "polylinelist={{0 0 5 5 10 0}}");
            PDF_create_annotation(q, 0, 0, 10, 10, "PolyLine", "polylinelist={{0 0 5 5 10 0}}");
            PDF_create_annotation(q, 0, 0, 10, 10, "Highlight", "");
            PDF_create_annotation(q, 0, 0, 10, 10, "Underline", "");
            PDF_create_annotation(q, 0, 0, 10, 10, "Squiggly", "");
            PDF_create_annotation(q, 0, 0, 10, 10, "StrikeOut", "");
            PDF_create_annotation(q, 0, 0, 10, 10, "Stamp", stamp);
            PDF_create_annotation(q, 0, 0, 10, 10, "Ink", "polylinelist={{0 0 5 5}}");
            PDF_create_annotation(q, 0, 0, 10, 10, "Popup", "parentname=n");
            PDF_add_weblink(q, 0, 0, 10, 10, "http://y/");
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "action={open=0}");
        });
    });
}

} // namespace

namespace
{
TEST_F(AnnotTest, FileAttachmentsEmbedTheirFileOrReferToAnAsset)
{
    std::string file = vtest::TempPath("notes.txt");
    FILE *fp = fopen(file.c_str(), "wb");
    fputs("hello attachment\n", fp);
    fclose(fp);
    Begin("fileattach.pdf");
    // The same file is loaded for two uses. The attachment can be named by an annotation, and the
    // generic asset is there to be refused with error 2808.
    int asset = PDF_load_asset(p, "Attachment", file.c_str(), 0, "");
    int generic = PDF_load_asset(p, "Generic", file.c_str(), 0, "");
    Page();
    PDF_create_annotation(p, 0, 0, 20, 20, "FileAttachment",
                          ("filename={" + file + "} mimetype=text/plain iconname=paperclip").c_str());
    PDF_create_annotation(p, 30, 0, 50, 20, "FileAttachment", ("attachment=" + std::to_string(asset)).c_str());
    PDF_attach_file(p, 60, 0, 80, 20, file.c_str(), "the notes", "me", "text/plain", "tag");
    std::string msg;
    std::string opts = "attachment=" + std::to_string(generic);
    EXPECT_EQ(2808, Errnum([&] { PDF_create_annotation(p, 0, 0, 1, 1, "FileAttachment", opts.c_str()); }));
    Begin("fileattach2.pdf");
    Page();
    // Neither a file name nor an asset is given. The message names the option 'attachment',
    // although filename would have done as well.
    EXPECT_EQ(1428, Errnum([&] { PDF_create_annotation(p, 0, 0, 1, 1, "FileAttachment", ""); }, &msg));
    EXPECT_EQ("Required option 'attachment' is missing", msg);

    // the first document was ended by the error: write it again without the refused call
    Begin("fileattach3.pdf");
    // The handle is fetched again because the earlier one belonged to the document that the error
    // ended.
    asset = PDF_load_asset(p, "Attachment", file.c_str(), 0, "");
    Page();
    // The three ways to attach a file, one after the other: by its name in the options, by the
    // handle of a loaded asset, and by the legacy call.
    PDF_create_annotation(p, 0, 0, 20, 20, "FileAttachment",
                          ("filename={" + file + "} mimetype=text/plain iconname=paperclip").c_str());
    PDF_create_annotation(p, 30, 0, 50, 20, "FileAttachment", ("attachment=" + std::to_string(asset)).c_str());
    PDF_attach_file(p, 60, 0, 80, 20, file.c_str(), "the notes", "me", "text/plain", "tag");
    EndPage();
    PDF_end_document(p, "");
    QdfDoc e(path);
    std::vector<std::string> an = Annots(e);
    ASSERT_EQ(3u, an.size());
    EXPECT_NE(std::string::npos, an[0].find("/FS << /EF << /F "));
    EXPECT_NE(std::string::npos, an[0].find("/F (notes.txt)"));
    EXPECT_NE(std::string::npos, an[0].find("/Name /Paperclip"));
    // placeholder
    EXPECT_NE(std::string::npos, an[2].find("/F 28")) << "NoZoom and NoRotate";
    EXPECT_NE(std::string::npos, an[2].find("/Name /Tag"));
    EXPECT_NE(std::string::npos, an[2].find("/Contents (the notes)"));
    // qpdf decodes each embedded file (numbers of the QDF view beside the file)
    for (int k : {0, 1, 2})
    {
        // The number is valid in the QDF file only, since qpdf numbers the objects anew when it
        // writes that view. The command below therefore reads path + ".qdf" and not the document
        // itself.
        int ef = RefOf(an[k], "/EF << /F");
        ASSERT_NE(-1, ef);
        std::string out;
        vtest::RunCommand("qpdf --show-object=" + std::to_string(ef) + " --filtered-stream-data " +
                              vtest::ShellQuote(path + ".qdf"),
                          &out);
        EXPECT_EQ("hello attachment\n", out);
    }
}

// The legacy attachment call leaves the client's try levels as it found them: outside a
// try level, inside one, and with an error caught afterwards.
TEST_F(AnnotTest, LegacyAttachFileKeepsTheTryLevels)
{
    std::string file = vtest::TempPath("levels.txt");
    FILE *fp = fopen(file.c_str(), "wb");
    fputs("levels\n", fp);
    fclose(fp);
    struct Case
    {
        const char *call;
        // A plain function pointer is enough, as the lambdas capture nothing. It lets both legacy
        // calls run through the same checks.
        void (*attach)(PDF *, const char *);
    };
    const Case cases[] = {
        {"PDF_attach_file",
         [](PDF *q, const char *name) { PDF_attach_file(q, 0, 0, 20, 20, name, "d", "a", "text/plain", ""); }},
        {"PDF_attach_file2",
         [](PDF *q, const char *name) {
             PDF_attach_file2(q, 0, 0, 20, 20, name, 0, "d", 0, "a", 0, "text/plain", "");
         }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        Begin(std::string(c.call) + ".pdf");
        Page();
        // Called first with no try level of the client around it. A level left open or closed once
        // too often would upset the calls that follow.
        c.attach(p, file.c_str());
        EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, c.attach(p, file.c_str())));
        // a try level around the call and one inside: each catches what is raised in it
        EXPECT_EQ(1110, VTEST_PDF_ERRNUM(p, {
                      EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, c.attach(p, file.c_str())));
                      PDF_set_border_style(p, "nosuchstyle", 1);
                  }));
        // The message is that of the bad style, so the error caught is the one raised after the
        // attachment and not one left by the call itself.
        EXPECT_STREQ("String parameter 'style' has bad value 'nosuchstyle'", PDF_get_errmsg(p));
        // The object has been through an error, so the complete document is made with a new one.
        PDF_delete(p);
        p = env.New();
        Begin(std::string(c.call) + "-doc.pdf");
        Page();
        // Goes on to the end of the document after the attachment, which shows that the object can
        // still be used in the same try level and that exactly one annotation reaches the file.
        EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, {
                      c.attach(p, file.c_str());
                      EndPage();
                      PDF_end_document(p, "");
                  }));
        QdfDoc d(path);
        std::vector<std::string> an = Annots(d);
        ASSERT_EQ(1u, an.size());
        EXPECT_NE(std::string::npos, an[0].find("/Subtype /FileAttachment"));
    }
}

struct RichTextCase
{
    const char *fault;
    const char *text;
    // Bytes in one unit of the text: 1 for single bytes, 2 for UTF-16 with the high byte first.
    int unitsize;
    // The length in bytes, not in characters. It has to be given because the UTF-16 text holds
    // zero bytes, at which a C string would end.
    int textlen;
    const char *want; // the text as the XHTML holds it
};

// The writer of rich text, fed with chunks as a textflow's export would: every result is
// well-formed XML that xmllint accepts.
TEST_F(AnnotTest, RichTextIsWellFormedXhtml)
{
    // In the last row 00E4 is one unit, and D83D DE00 is a surrogate pair for a single character:
    // 10000 + 3D * 400 + 200, all in hexadecimal, is 1F600. In the second row the literal is split
    // before the b, since the compiler would otherwise take it as a further digit of \x02.
    const RichTextCase cases[] = {
        {"markup characters become references", "a<b & c>d", 1, 9, "a&#x003C;b &#x0026; c&#x003E;d"},
        {"characters XML forbids are dropped", "a\x01\x02" "b", 1, 4, "ab"},
        {"beyond ASCII are references", "\x00\xe4\xd8\x3d\xde\x00", 2, 6, "&#x00E4;&#x1F600;"},
    };
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    // The font is loaded for its handle, from which the writer takes the family, style and weight
    // it puts in the paragraph's style.
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    for (const RichTextCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        pdf_richtext *rt = pdf_new_richtext(p);
        // The user unit decides the unit of the font size, which is why the size 12 is expected as
        // 12mm below.
        rt->userunit = 1;
        // Each call adds a chunk to the rich text, and the order of the calls is the order of the
        // text. The three chunks are a styled paragraph, a span inside it with the text of the
        // case, and a second paragraph.
        pdf_textchunk *tc = pdf_new_textchunk(p, rt);
        tc->newpara = 1;
        tc->font = font;
        tc->fontsize = 12;
        tc->textalign = 2;
        tc->text = "Title";
        tc->textlen = 5;
        tc->unitsize = 1;
        tc = pdf_new_textchunk(p, rt);
        // Starts a span in the open paragraph. The chunk does not set newpara, so its text must
        // follow "Title" without a new p element.
        tc->spanchange = 2;
        tc->underline = tc->strikeout = 1;
        tc->color.type = 2;
        tc->color.value[0] = 1;
        tc->text = c.text;
        tc->textlen = c.textlen;
        tc->unitsize = c.unitsize;
        tc = pdf_new_textchunk(p, rt);
        // The new paragraph has to close both the span and the paragraph before it, hence
        // </span></p> in the expected text. This chunk sets no font, size or alignment, so its
        // style is empty: nothing is carried over from the first.
        tc->newpara = 1;
        tc->text = "two";
        tc->textlen = 3;
        tc->unitsize = 1;
        char *xml = pdf_create_richtext(p, rt);
        // The string belongs to the caller and is freed through the library's own allocator, so it
        // is copied before that.
        std::string s = xml;
        pdc_free(p->pdc, xml);
        EXPECT_NE(std::string::npos, s.find(std::string("text-decoration:underline line-through\">") + c.want +
                                            "</span></p><p dir=\"ltr\" style=\"\">two</p></body>"))
            << s;
        EXPECT_NE(std::string::npos, s.find("<p dir=\"ltr\" style=\"text-align:center;font-family:'Helvetica';"
                                            "font-style:normal;font-weight:400;font-size:12mm\">Title"))
            << s;
        std::string path = vtest::WriteTemp("rc.xml", s.data(), s.size());
        std::string out;
        // Repeats the check with an XML parser, which also sees errors outside the two passages
        // compared above, such as a forbidden character.
        EXPECT_EQ(0, vtest::RunCommand("xmllint --noout " + vtest::ShellQuote(path), &out)) << out << s;
    }

}
} // namespace
