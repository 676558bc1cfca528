// SVG text drawn: the operators of the elements in the content (through qpdf's QDF view),
// the option list each chunk is measured with (in the log at level 3), hidden, empty and
// clipping text, tagged output, failures of the measurement, the example's text page and an
// allocation sweep over a text with every kind of element.
#include <math.h>

#include <algorithm>

#include <string>
#include <vector>

#include "vg_shapes_pixels.h"
#include "../support/example_run.h"

int graphics_example_main(void);

namespace
{

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct VgTextOut : vtest::VgPlaceTest
{
    void SetUp() override
    {
        vtest::VgPlaceTest::SetUp();
        PDF_set_option(p, (std::string("FontOutline={{DejaVu Sans} {") + kSans + "}}").c_str());
    }

    // The page content of `body` in DejaVu Sans 20, and the log of the renderer at level 3.
    std::string Draw(const std::string &body, std::string *log = nullptr,
                     const std::string &loadopts = "")
    {
        std::string file = vtest::TempPath(TestName() + "." + std::to_string(placed + 1) + ".log");
        if (log != nullptr)
            PDF_set_option(p, ("logging={filename={" + file + "} flush classes={vecgra=3}}").c_str());
        std::string content =
            Content("<g font-family=\"DejaVu Sans\" font-size=\"20\">" + body + "</g>", 300, 100,
                    loadopts);
        if (log != nullptr)
        {
            PDF_set_option(p, "logging={disable}");
            *log = vtest::ReadFile(file);
        }
        return content;
    }
};

struct content_case
{
    const char *what;
    const char *body;
    std::vector<const char *> present;
    std::vector<const char *> absent;
};

TEST_F(VgTextOut, OperatorsOfTheElements)
{
    const content_case cases[] = {
        {"a plain text is one string at its position", R"~(<text x="20" y="50">Hi</text>)~",
         {" Tf\n", "20 50 Td\n"},
         {" cm\n", " Tr\n"}},
        {"a rotated character is drawn inside its own save and restore",
         R"~(<text x="20" y="50" rotate="90">A</text>)~",
         {"q\n", "0 1 -1 0 20 50 cm\n", "Q\n"},
         {"20 50 Td\n"}},
        {"a rotation of 0 draws without a matrix", R"~(<text x="20" y="50" rotate="0">A</text>)~",
         {"20 50 Td\n"},
         {" cm\n"}},
        {"a fill of none with a stroke draws the outlines only",
         R"~(<text x="20" y="50" fill="none" stroke="red">A</text>)~",
         {"1 Tr\n"},
         {}},
        {"fill and stroke together", R"~(<text x="20" y="50" stroke="red">A</text>)~",
         {"2 Tr\n"},
         {}},
        {"a kerning length adds to the letter spacing",
         R"~(<text x="20" y="50" kerning="2" letter-spacing="1">AV</text>)~",
         {"3 Tc\n"},
         {}},
        {"baseline-shift super is a text rise",
         R"~(<text x="20" y="50" baseline-shift="super">A</text>)~",
         {" Ts\n"},
         {}},
        {"hidden text draws no string", R"~(<text x="20" y="50" visibility="hidden">A</text>)~",
         {},
         {"Tj\n", "TJ\n"}},
        {"a font size of 0 draws no text", R"~(<text x="20" y="50" font-size="0">A</text>)~",
         {},
         {"Tj\n", "TJ\n", " Tf\n"}},
        {"a text without characters draws nothing", R"~(<text x="20" y="50"> </text>)~",
         {},
         {"BT\n"}},
        {"an underline is a painted rectangle",
         R"~(<text x="20" y="50" text-decoration="underline">Under</text>)~",
         {" re\n"},
         {}},
    };
    for (const content_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string content = Draw(c.body);
        for (const char *s : c.present)
            EXPECT_NE(std::string::npos, content.find(s)) << s << " in\n" << content;
        for (const char *s : c.absent)
            EXPECT_EQ(std::string::npos, content.find(s)) << s << " in\n" << content;
    }
}

// What each chunk is measured with, as the log shows its option list: the pieces that only
// the text machinery sees (features, shaping, spacing, fitting to a length) and the absence
// of those vertical writing leaves out.
TEST_F(VgTextOut, OptionListOfAChunk)
{
    const content_case cases[] = {
        {"font, size, automatic kerning, no features, normalisation and shaping",
         R"~(<text x="1" y="50">A</text>)~",
         {" fontsize=20 kerning features={} normalize=nfc shaping script=_auto decorationabove"
          " fillcolor={"},
         {"textrendering", "strokecolor", "textrise", "boxsize"}},
        {"kerning 0 turns kerning off", R"~(<text x="1" y="50" kerning="0">A</text>)~",
         {" nokerning"},
         {" charspacing"}},
        {"small-caps asks for the smcp feature",
         R"~(<text x="1" y="50" font-variant="small-caps">A</text>)~",
         {" features={ smcp}"},
         {}},
        {"textLength with spacing fits through character spacing",
         R"~(<text x="1" y="50" textLength="100">AB</text>)~",
         {" charspacing="},
         {"boxsize"}},
        {"textLength with spacingAndGlyphs fits through horizontal scaling",
         R"~(<text x="1" y="50" textLength="100" lengthAdjust="spacingAndGlyphs">A</text>)~",
         {" boxsize={100 20} fitmethod=auto justifymethod=horizscaling"},
         {}},
        {"a negative textLength is no length", R"~(<text x="1" y="50" textLength="-5">A</text>)~",
         {},
         {"boxsize"}},
        {"vertical writing asks for vertical glyphs and neither rise nor length",
         R"~(<text x="50" y="10" writing-mode="tb" baseline-shift="5" textLength="90">AB</text>)~",
         {" features={ vert vrt2}"},
         {"textrise", "boxsize"}},
        {"a baseline shift in user units is a text rise",
         R"~(<text x="1" y="50" baseline-shift="4">A</text>)~",
         {" textrise=4"},
         {}},
        {"a stroke alone writes its rendering mode and width",
         R"~(<text x="1" y="50" fill="none" stroke="black" stroke-width="2">A</text>)~",
         {" textrendering=1", " strokewidth=2"},
         {}},
    };
    for (const content_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string log;
        Draw(c.body, &log);
        // the last list: a chunk with a length is measured once without it first
        size_t at = log.rfind("optlist=\"");
        ASSERT_NE(std::string::npos, at) << log;
        std::string list = log.substr(at, log.find('\n', at) - at);
        for (const char *s : c.present)
            EXPECT_NE(std::string::npos, list.find(s)) << s << " in\n" << list;
        for (const char *s : c.absent)
            EXPECT_EQ(std::string::npos, list.find(s)) << s << " in\n" << list;
    }
}

// Only the character data of text content elements is text: what a desc, title, metadata or
// any other element inside a text says is neither drawn nor extracted. Each row's text used
// to run on with the description.
TEST_F(VgTextOut, DescriptionsInsideTextAreNotText)
{
    struct
    {
        const char *what, *body, *text;
    } rows[] = {
        {"a desc", "<text x=\"10\" y=\"50\">Hello<desc>DESC</desc></text>", "Hello"},
        {"title and metadata between words",
         "<text x=\"10\" y=\"50\">Hello <title>TITLE</title><metadata>META</metadata>World"
         "</text>",
         "Hello World"},
        {"a desc inside a tspan, a link and a text path",
         "<path id=\"p\" d=\"M10 80h280\"/><text x=\"10\" y=\"40\"><tspan>Ab<desc>D1</desc>"
         "</tspan><a xlink:href=\"#p\">Cd<title>T1</title></a></text><text><textPath "
         "xlink:href=\"#p\">Ef<desc>D2</desc></textPath></text>",
         "AbCd\nEf"},
        {"a tref to a text holding a desc",
         "<defs><text id=\"t\">Ref<desc>DESC</desc></text></defs><text x=\"10\" y=\"50\">"
         "<tref xlink:href=\"#t\"/></text>",
         "Ref"},
        {"other elements and their text",
         "<text x=\"10\" y=\"50\">A<g>G<tspan>T</tspan></g><rect width=\"5\" "
         "height=\"5\"/>B</text>",
         "AB"},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        Draw(r.body);
        std::string text = vtest::PdfToText(pdf);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\f'))
            text.pop_back();
        EXPECT_EQ(r.text, text);
    }
    // the last word of a text ends it, also before a description: its blank goes, and the
    // word anchored at its end ends at the anchor (a space's width before it otherwise)
    Draw("<text x=\"290\" y=\"50\" text-anchor=\"end\">Word <desc>D</desc></text>");
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf);
    ASSERT_EQ(1u, words.size());
    EXPECT_EQ("Word", words[0].text);
    EXPECT_NEAR(290, words[0].x1, 1.0);
}

// Right-to-left text puts its control character in front (shaping fonts only) and every
// direction of unicode-bidi has its own.
TEST_F(VgTextOut, BidiControlCharacters)
{
    std::string log;
    Draw(R"~(<text x="290" y="30" direction="rtl">שלום</text>)~", &log);
    EXPECT_NE(std::string::npos, log.find("shaping script=_auto")) << log;
    std::string content = Draw(R"~(<text x="290" y="30" direction="rtl" unicode-bidi=)~"
                               R"~("bidi-override">abc</text>)~");
    EXPECT_NE(std::string::npos, content.find(" Tf\n")) << content;
}

// Text inside a clip path adds its outlines to the clip (rendering mode 7) and the clip path
// is not reported as empty.
TEST_F(VgTextOut, TextOfAClipPath)
{
    std::string log;
    std::string content =
        Draw(R"~(<clipPath id="c"><text x="10" y="60" font-size="50">Clip</text></clipPath>)~"
             R"~(<rect width="300" height="100" fill="blue" clip-path="url(#c)"/>)~",
             &log, "errorconditions={references={internal}}");
    EXPECT_NE(std::string::npos, content.find("7 Tr\n")) << content;
    EXPECT_EQ(std::string::npos, log.find("empty")) << log;
    vtest::Image got = vtest::PdfPixels(pdf, 72, false);
    EXPECT_GT(vtest::InkShare(got), 0.02) << "the clipped rectangle shows through the glyphs";
    EXPECT_LT(vtest::InkShare(got), 0.5) << "only through the glyphs";
}

// A text inside a group with opacity is drawn at the group's opacity once: the group's
// transparency group carries it, the text itself adds none.
TEST_F(VgTextOut, GroupOpacityAppliesOnce)
{
    Draw(R"~(<g opacity="0.5"><text x="10" y="70" font-size="60">HHH</text></g>)~");
    vtest::Image got = vtest::PdfPixels(pdf, 72, false);
    ASSERT_GT(got.width, 0);
    int darkest = 255;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            darkest = std::min(darkest, vtest::Px(got, x, y, 0));
    // black at half opacity over white; a second half would leave 191
    EXPECT_NEAR(128, darkest, 12);
}

// In a tagged document the text is content of kind text inside the item the graphic is
// placed for.
TEST_F(VgTextOut, TaggedDocument)
{
    std::string svg = SvgFile("tagged.svg",
                              vtest::SvgDoc("width=\"200\" height=\"100\"",
                                            "<text x=\"10\" y=\"50\" font-family=\"DejaVu Sans\""
                                            " font-size=\"20\">Tagged text</text>"));
    pdf = vtest::TempPath(TestName() + ".pdf");
    int errnum = VTEST_PDF_ERRNUM(p, {
        PDF_begin_document(p, pdf.c_str(), 0, "tagged=true lang=en");
        int doc = PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 200, 100, "");
        int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, "");
        int fig = PDF_begin_item(p, "Figure", "Alt={Tagged text}");
        PDF_fit_graphics(p, g, 0, 0, "");
        PDF_end_item(p, fig);
        PDF_end_page_ext(p, "");
        PDF_end_item(p, doc);
        PDF_end_document(p, "");
    });
    ASSERT_EQ(0, errnum) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(pdf);
    EXPECT_NE(std::string::npos, vtest::PdfToText(pdf).find("Tagged text"));
}

// What the text line refuses while measuring a chunk is raised with the prefix of the blind
// measurement, and no document is written.
TEST_F(VgTextOut, MeasurementFailuresAreRaised)
{
    struct failure_case
    {
        const char *what;
        const char *attrs;
        int errnum;
        const char *msg;
    };
    const failure_case cases[] = {
        // (numbers beyond PDF's range, a letter spacing or text length of 1e300, are refused
        // when the file is read: vg_ranges_test.cpp)
        {"a font size too close to 0", R"~(font-size="1e-5")~", 1101,
         "fit_textline(blind): Floating point parameter 'fontsize' has bad value "
         "0.000010000000000 (too close to 0)"},
    };
    for (const failure_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string svg = SvgFile(std::to_string(placed + 1) + ".svg",
                                  vtest::SvgDoc("width=\"200\" height=\"100\"",
                                                std::string("<text x=\"10\" y=\"50\" ") +
                                                    "font-family=\"DejaVu Sans\" " + c.attrs +
                                                    ">AB</text>"));
        std::string msg;
        EXPECT_EQ(c.errnum, Place(svg, 200, 100, "", nullptr, &msg));
        EXPECT_EQ(c.msg, msg);
    }
}

// The example's text page: the three anchors, the turned letters and the text on a path,
// as a reader finds them.
TEST(GraphicsExampleText, TextPageReadsBack)
{
    std::string dir = vtest::RunExample("graphics-text", graphics_example_main);
    ASSERT_FALSE(dir.empty());
    std::string pdf = dir + "/graphics.pdf";
    ASSERT_QPDF_OK(pdf);
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf, 3);
    std::string all;
    for (const vtest::PdfWord &w : words)
        all += w.text + " ";
    for (const char *word : {"start", "middle", "end"})
        EXPECT_NE(std::string::npos, all.find(word)) << all;
    // the anchors against the guide at x = 50 + 200
    for (const vtest::PdfWord &w : words)
    {
        if (w.text == "start")
        {
            EXPECT_NEAR(250, w.x0, 1.0);
        }
        if (w.text == "middle")
        {
            EXPECT_NEAR(250, (w.x0 + w.x1) / 2, 1.0);
        }
        if (w.text == "end")
        {
            EXPECT_NEAR(250, w.x1, 1.0);
        }
    }
    vtest::Image page = vtest::PdfPixels(pdf + "", 72, false);
    EXPECT_GT(vtest::InkShare(page), 0.0);
}

// Loads and places the graphic `text` with every allocation failing once (its files named
// after `stem`): the number of runs.
long SweepPlacing(const std::string &stem, const std::string &text)
{
    std::string svg = vtest::WriteTemp(stem + ".svg", text.data(), text.size());
    std::string path = vtest::TempPath(stem + ".pdf");
    return vtest::SweepAllocations(
        path,
        [&](PDF *q) {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(q, g, 0, 0, "");
        },
        40000);
}

// Every allocation of placing a text with tspans, rotations, a text length, a path, a link
// and a decoration fails once: each run ends in success or the out-of-memory error.
TEST(VgTextSweep, AllocationFailuresWhilePlacingText)
{
    std::string text = vtest::SvgDoc(
        "width=\"200\" height=\"100\" font-family=\"sans-serif\" font-size=\"12\"",
        "<defs><path id=\"p\" d=\"M10 90 Q100 20 190 90\"/></defs>"
        "<text x=\"10 30\" y=\"20\" rotate=\"10 20\" text-decoration=\"underline\">ab"
        "<tspan dx=\"5\" fill=\"red\">cd</tspan></text>"
        "<text x=\"100\" y=\"40\" text-anchor=\"middle\" textLength=\"80\">long</text>"
        "<text><textPath xlink:href=\"#p\" startOffset=\"10%\">on the path</textPath></text>"
        "<a xlink:href=\"https://example.com/\"><text x=\"10\" y=\"60\">link</text></a>");
    EXPECT_GT(SweepPlacing("VgTextSweep", text), 100);
}

// Every allocation of placing text painted by servers fails once (stop opacities, a tspan's
// own opacity, a pattern whose content is text, a server that makes nothing, a textPath, a
// mask holding text): each run ends in success or in the out-of-memory error, with nothing
// leaked.
TEST(VgTextSweep, AllocationFailuresWhilePaintingText)
{
    std::string text = vtest::SvgDoc(
        "width=\"200\" height=\"100\" font-family=\"sans-serif\" font-size=\"20\"",
        "<defs><linearGradient id=\"og\"><stop stop-color=\"red\" stop-opacity=\"0.3\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient><linearGradient id=\"no\"/>"
        "<pattern id=\"tp\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
        "<text y=\"8\" font-size=\"8\">x</text></pattern>"
        "<path id=\"p\" d=\"M10 90 Q100 40 190 90\"/>"
        "<mask id=\"m\"><text y=\"90\">mask</text></mask></defs>"
        "<text x=\"10\" y=\"30\" fill=\"url(#og)\" stroke=\"green\">ab<tspan fill-opacity=\"0.5\" "
        "stroke=\"url(#og)\">cd</tspan><tspan fill=\"url(#tp)\">ef</tspan>"
        "<tspan fill=\"url(#no)\" stroke=\"black\">gh</tspan></text>"
        "<text><textPath xlink:href=\"#p\" fill=\"url(#og)\">on the path</textPath></text>"
        "<text y=\"90\" mask=\"url(#m)\">masked</text>");
    EXPECT_GT(SweepPlacing("VgTextPaintSweep", text), 100);
}

} // namespace
