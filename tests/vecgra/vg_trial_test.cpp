// "fittingpossible": a trial placement in a nested document that mirrors the current one.
// The answer, the error it records, and what it leaves of the client's document.
#include "vg_support.h"

namespace
{

// Writes small SVG files, loads them and asks PDF_info_graphics for "fittingpossible", then
// compares the number with the error state left in p. Graphic() supplies the handle, and the query
// runs while a page is open, either inside a drawing helper or between explicit begin and end
// calls. A graphic that could be placed answers 1. A graphic that breaks a rule of the document
// answers 0, with the message and number readable from p afterwards. A malformed option list
// raises from the query instead of giving an answer.
struct VgTrial : vtest::VgTest
{
    // The graphic is 100 by 50, the area kRect fills. The check on the handle does not stop the
    // test, so after a failed load a negative handle is still returned to the caller.
    int Graphic(const std::string &name, const std::string &body, const std::string &opts = "")
    {
        int g = LoadSvg(SvgFile(name, vtest::SvgDoc("width=\"100\" height=\"50\"", body)), opts);
        EXPECT_GE(g, 0) << PDF_get_errmsg(p);
        return g;
    }
};

const char *const kRect = "<rect width=\"100\" height=\"50\" fill=\"#3366cc\"/>";
// Differs from kRect in the opacity alone, so a different answer for the two comes from
// transparency.
const char *const kHalfOpaque =
    "<rect width=\"100\" height=\"50\" fill=\"#3366cc\" fill-opacity=\"0.5\"/>";

TEST_F(VgTrial, PlaceableGraphicsAnswerOneAndDrawNothing)
{
    struct row
    {
        const char *what, *loadopts, *fitopts;
        int forms; // the client's document has the template made at load only
    } rows[] = {
        {"placed directly", "", "boxsize={200 200} fitmethod=meet", 0},
        {"through a template made at load", "templateoptions={iconname=logo}", "", 1},
        {"through a template made at the first placement", "templateoptions={}", "scale=2", 0},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string pdf = DrawPage("placeable", [&] {
            int g = Graphic("g.svg", kRect, r.loadopts);
            EXPECT_EQ(1, PDF_info_graphics(p, g, "fittingpossible", r.fitopts))
                << PDF_get_errmsg(p);
            PDF_close_graphics(p, g);
        });
        std::string content = vtest::PageContent(pdf);
        // The rectangle would show as " re" if drawn directly and as "Do" if drawn through a
        // template, so both are searched for in each row.
        EXPECT_EQ(std::string::npos, content.find(" re")) << content;
        EXPECT_EQ(std::string::npos, content.find("Do")) << content;
        // Counted over the whole file, not just the page. The third row also asks for a template,
        // yet expects 0: the one its trial needs must not end up in the client's document.
        EXPECT_EQ(r.forms, vtest::Count(vtest::QdfText(pdf), "/Subtype /Form"));
    }
}

TEST_F(VgTrial, RuleOfTheMirroredDocumentAnswersZero)
{
    // transparency is not allowed in PDF/A-1: the trial meets the rule the real placement
    // would meet, and the client's object holds its message without having raised
    std::string msg;
    std::string pdf = DrawPage(
        "pdfa",
        [&] {
            int g = Graphic("half.svg", kHalfOpaque);
            EXPECT_EQ(0, PDF_info_graphics(p, g, "fittingpossible", ""));
            // Copied at once, so that the check after DrawPage reads this failure and not what the
            // calls for the second graphic leave in p.
            msg = PDF_get_errmsg(p);
            EXPECT_NE(0, PDF_get_errnum(p));
            // the opaque graphic fits
            int h = Graphic("opaque.svg", kRect);
            EXPECT_EQ(1, PDF_info_graphics(p, h, "fittingpossible", "")) << PDF_get_errmsg(p);
            PDF_fit_graphics(p, h, 0, 0, "");
        },
        "pdfa=PDF/A-1b:2005");
    EXPECT_NE(std::string::npos, msg.find("PDF/A")) << msg;
    // outside PDF/A the half-opaque graphic fits
    DrawPage("plain", [&] {
        int g = Graphic("half.svg", kHalfOpaque);
        EXPECT_EQ(1, PDF_info_graphics(p, g, "fittingpossible", "")) << PDF_get_errmsg(p);
    });
}

TEST_F(VgTrial, ReportsOfTheRendererInTheTrial)
{
    // the nested object knows the renderer's messages: a report is a warning there, or the
    // trial's error when the graphic's error conditions make it one
    const char *body = "<rect width=\"9\" height=\"9\"/><use xlink:href=\"#nothere\"/>";
    DrawPage("reports", [&] {
        int g = Graphic("warn.svg", body);
        EXPECT_EQ(1, PDF_info_graphics(p, g, "fittingpossible", "")) << PDF_get_errmsg(p);
        // Same body as above, where the dangling link to #nothere still answers 1. The load option
        // alone turns it into error 10012 and the answer into 0.
        int h = Graphic("error.svg", body, "errorconditions={references={internal}}");
        EXPECT_EQ(0, PDF_info_graphics(p, h, "fittingpossible", ""));
        EXPECT_EQ(10012, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    });
}

TEST_F(VgTrial, RulesOfTaggingAndPdfX)
{
    struct row
    {
        const char *what, *docopts, *fitopts; // PDF/X: the output intent for fitopts
        double answer;
        const char *message;
    } rows[] = {
        {"tagged: a figure takes the graphic", "tagged=true", "tag={tagname=Figure}", 1, ""},
        {"tagged: a section takes no content", "tagged=true", "tag={tagname=Sect}", 0,
         "Element type 'Sect' cannot contain direct content"},
        {"PDF/X-3 printing on FOGRA39: ICC colours are not", "pdfx=PDF/X-3:2003", "FOGRA39", 0,
         "ICC and Lab colors require an ICC profile as output intent"},
        {"PDF/X-1a: no RGB", "pdfx=PDF/X-1a:2003", "FOGRA39", 0, "PDF/X"},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        // Lies outside the two possible answers, so an exception before the query fails the
        // comparison below, which then prints the raised text.
        double answer = -1;
        std::string raised;
        Errnum(
            [&] {
                bool pdfx = strstr(r.docopts, "pdfx") != nullptr;
                PDF_begin_document(p, "", 0, r.docopts);
                // The output intent is loaded before the page begins, because the colour rules
                // tested here depend on it.
                if (pdfx)
                    PDF_load_iccprofile(p, r.fitopts, 0, "usage=outputintent");
                // Tagged rows need an open structure element around the page content. The value -1
                // marks the PDF/X rows, which open none and so must not end one.
                int item = pdfx ? -1 : PDF_begin_item(p, "Document", "");
                PDF_begin_page_ext(p, 595, 842, "");
                int g = Graphic("g.svg", kRect);
                answer = PDF_info_graphics(p, g, "fittingpossible", pdfx ? "" : r.fitopts);
                msg = PDF_get_errmsg(p);
                PDF_end_page_ext(p, "");
                if (item != -1)
                    PDF_end_item(p, item);
                PDF_end_document(p, "");
            },
            &raised);
        EXPECT_EQ(r.answer, answer) << msg << raised;
        EXPECT_NE(std::string::npos, msg.find(r.message)) << msg;
    }
}

// Unlike a broken document rule, a faulty fit option is no answer of 0: the number and text
// compared here are those of the raised error. The option boxsize takes two values, so {1} is one
// short.
TEST_F(VgTrial, OptionErrorsRaiseFromTheQuery)
{
    struct row
    {
        const char *fitopts;
        int errnum;
        const char *message;
    } rows[] = {
        {"nosuchoption=1", 1400, "Unknown option 'nosuchoption'"},
        {"boxsize={1}", 1402, "Option 'boxsize' has too few values"},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.fitopts);
        std::string msg;
        int errnum = PageErrnum(
            [&] {
                int g = Graphic("g.svg", kRect);
                PDF_info_graphics(p, g, "fittingpossible", r.fitopts);
            },
            &msg);
        EXPECT_EQ(r.errnum, errnum) << msg;
        EXPECT_NE(std::string::npos, msg.find(r.message)) << msg;
    }
}

} // namespace
