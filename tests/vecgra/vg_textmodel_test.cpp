// The text content model: chunks of character data with the placements of their characters,
// position lists consumed across the element tree, white-space handling, and the references
// of tref and textPath. The chunks are read through the layout hook.
#include "vg_textmodel_support.h"

namespace vtest
{
namespace
{

struct VgTextModel : VgTextTest
{
    // "text|places" per chunk, chunks joined by " / " and text elements by " // ".
    std::string Summary(const std::vector<std::vector<ChunkDump>> &texts)
    {
        std::string s;
        for (size_t t = 0; t < texts.size(); ++t)
        {
            if (t > 0)
                s += " // ";
            for (size_t i = 0; i < texts[t].size(); ++i)
                s += (i > 0 ? " / " : "") + texts[t][i].text + "|" + PlacesText(texts[t][i]);
        }
        return s;
    }
};

// Each value of x, y, dx, dy and rotate goes to one character in order; values consumed
// inside a tspan are gone for the characters after it; the last angle stays.
TEST_F(VgTextModel, PositionListsAreConsumedAcrossTheTree)
{
    struct Row
    {
        const char *what;
        const char *body;
        const char *chunks;
    } rows[] = {
        {"three x values for four characters", R"(<text x="10 20 30" y="5">abcd</text>)",
         "abcd|10,5,0,0,0 20,-,0,0,0 30,-,0,0,0"},
        {"the last rotation applies to the rest",
         R"(<text x="10" y="0" rotate="5 10">abc</text>)",
         "abc|10,0,0,0,5 -,-,0,0,10 -,-,0,0,10"},
        {"a tspan consumes its parent's values too",
         R"(<text x="1 2 3" y="0">A<tspan x="10">B</tspan>CD</text>)",
         "A|1,0,0,0,0 / B|10,-,0,0,0 / CD|3,-,0,0,0"},
        {"a tspan without lists takes the parent's that are left",
         R"(<text x="1 2 3" y="0"><tspan>ab</tspan>c</text>)",
         "ab|1,0,0,0,0 2,-,0,0,0 / c|3,-,0,0,0"},
        {"nested tspans advance every ancestor",
         R"(<text x="1 2 3 4" y="0"><tspan dx="5 6"><tspan dy="7">ab</tspan>c</tspan>d</text>)",
         "ab|1,0,5,7,0 2,-,6,0,0 / c|3,-,0,0,0 / d|4,-,0,0,0"},
        {"characters past all lists get no placement",
         R"(<text x="1" y="2">a<tspan>bc</tspan></text>)", "a|1,2,0,0,0 / bc|"},
        {"lengths convert with the viewport: percent of the width, inches",
         R"(<text x="50% 1in" y="10%">ab</text>)", "ab|100,20,0,0,0 72,-,0,0,0"},
        {"a surrogate pair is one character",
         "<text x=\"1 2 3\" y=\"0\">a\xF0\x9F\x98\x80"
         "b</text>",
         "a\xF0\x9F\x98\x80"
         "b|1,0,0,0,0 2,-,0,0,0 3,-,0,0,0"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.chunks, Summary(Place(r.body)));
    }
}

// Default white space: line feeds vanish, other runs become one space, leading and trailing
// white space of a text element go; preserve turns TAB and LF into spaces and keeps the rest.
TEST_F(VgTextModel, WhiteSpaceHandling)
{
    struct Row
    {
        const char *what;
        std::string body;
        const char *chunks;
    } rows[] = {
        {"runs collapse, ends are trimmed", "<text>  Hello \n  World  </text>",
         "Hello World|0,0,0,0,0"},
        {"a line feed leaves no space", "<text>a\nb</text>", "ab|0,0,0,0,0"},
        {"preserve keeps every character",
         "<text xml:space=\"preserve\">\tHello \n  World  </text>",
         " Hello    World  |0,0,0,0,0"},
        {"a space that ends one node drops the next node's leading space",
         "<text>a <tspan>  b</tspan></text>", "a |0,0,0,0,0 / b|"},
        {"the second text element's leading spaces go",
         "<text>a  </text><text>  b</text>", "a|0,0,0,0,0 // b|0,0,0,0,0"},
        {"character data of white space only make no chunk",
         "<text>a<tspan> </tspan></text>", "a|0,0,0,0,0"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.chunks, Summary(Place(r.body)));
    }
}

// textLength and lengthAdjust cover the characters of the element's tspans: a tspan without
// them is in its parent's group; one with a length of its own starts a group inside it, and a
// later text starts numbering again.
TEST_F(VgTextModel, TextLengthGroupsTheTspans)
{
    auto texts = Place(R"(<text textLength="100" lengthAdjust="spacingAndGlyphs">a)"
                       R"(<tspan>b</tspan><tspan textLength="2em">c</tspan>d</text>)"
                       R"(<text>e<tspan textLength="5">f</tspan></text>)");
    ASSERT_EQ(2u, texts.size());
    ASSERT_EQ(4u, texts[0].size());
    const vtest::ChunkDump &a = texts[0][0], &b = texts[0][1], &c = texts[0][2], &d = texts[0][3];
    EXPECT_EQ(100, a.textlength);
    EXPECT_EQ(PDF_SVG_KW_SPACINGANDGLYPHS, a.lengthadjust);
    EXPECT_EQ(0, a.lengthgroup);
    EXPECT_EQ(-1, a.outergroup);
    EXPECT_EQ(100, b.textlength);
    EXPECT_EQ(PDF_SVG_KW_SPACINGANDGLYPHS, b.lengthadjust);
    EXPECT_EQ(0, b.lengthgroup);
    EXPECT_EQ(24, c.textlength); // em of the inherited 12
    EXPECT_EQ(PDF_SVG_KW_SPACING, c.lengthadjust);
    EXPECT_EQ(1, c.lengthgroup);
    EXPECT_EQ(0, c.outergroup);
    EXPECT_EQ(100, d.textlength);
    EXPECT_EQ(0, d.lengthgroup);
    ASSERT_EQ(2u, texts[1].size());
    EXPECT_EQ(-1, texts[1][0].lengthgroup);
    EXPECT_EQ(-1.0, texts[1][0].textlength);
    EXPECT_EQ(0, texts[1][1].lengthgroup);
    EXPECT_EQ(-1, texts[1][1].outergroup);
}

// A tref adds an empty chunk of its own; the target's characters follow with the tref's
// properties and positions.
TEST_F(VgTextModel, TrefTakesTheTargetsCharacters)
{
    auto texts = Place(R"(<defs><text id="t" x="99" fill="blue">Ref</text></defs>)"
                       R"(<text x="1" y="2">a<tref xlink:href="#t" x="50" fill="red"/></text>)");
    ASSERT_EQ(1u, texts.size());
    ASSERT_EQ(3u, texts[0].size());
    EXPECT_EQ("a", texts[0][0].text);
    EXPECT_EQ("", texts[0][1].text); // the tref's own chunk
    EXPECT_EQ("Ref", texts[0][2].text);
    EXPECT_EQ(0xFF0000, texts[0][2].fillrgb);
    EXPECT_EQ("50,-,0,0,0", PlacesText(texts[0][2]));
}

// The pending link of an enclosing a element goes to the first chunk made inside it, one
// chunk per link.
TEST_F(VgTextModel, LinkedCharactersCarryTheLink)
{
    fitopts = "convertlinks";
    auto texts = Place(R"(<text x="1" y="2">a<a xlink:href="http://example.com/1"><tspan>b</tspan>)"
                       R"(</a>c<a xlink:href="http://example.com/2">d</a></text>)");
    ASSERT_EQ(1u, texts.size());
    std::string linked;
    for (const ChunkDump &c : texts[0])
        linked += c.text + (c.link ? "+ " : "- ");
    EXPECT_EQ("a- b+ c- d+ ", linked);
}

// textPath: the path object of the referenced path with its transformation, the start offset
// in percent or in user units.
TEST_F(VgTextModel, TextPathCarriesPathAndOffset)
{
    auto texts = Place(R"(<defs><path id="p" d="M0 0 L100 0 L100 50 Z C 1 2 3 4 5 6" )"
                       R"~(transform="translate(5 6)"/></defs>)~"
                       R"(<text><textPath xlink:href="#p" startOffset="50%">on</textPath>)"
                       R"(<textPath xlink:href="#p" startOffset="10">and</textPath></text>)");
    ASSERT_EQ(1u, texts.size());
    ASSERT_EQ(2u, texts[0].size());
    const ChunkDump &a = texts[0][0], &b = texts[0][1];
    EXPECT_EQ("on", a.text);
    EXPECT_NE(-1, a.textpath);
    EXPECT_EQ(7, a.pathpoints); // move, two lines, the closing line, one curve
    EXPECT_EQ(50, a.startoffset);
    EXPECT_EQ(1, a.startoffsetunit);
    EXPECT_EQ(5, a.matrix.e);
    EXPECT_EQ(6, a.matrix.f);
    EXPECT_EQ(10, b.startoffset);
    EXPECT_EQ(0, b.startoffsetunit);
    EXPECT_NE(a.textpath, b.textpath);
}

// References that cannot be followed: raised under errorconditions naming their class,
// warned otherwise, and the text around them still makes its chunks.
TEST_F(VgTextModel, BadReferencesAreReported)
{
    const std::string defs = R"(<defs><rect id="r" width="5" height="5"/>)"
                             R"(<path id="empty" d=""/></defs>)";
    struct Row
    {
        const char *what;
        std::string element;
        const char *cls;
        int errnum;
        const char *msg;
    } rows[] = {
        {"tref to nothing", R"(<tref xlink:href="#nope"/>)", "internal", 10012, "Invalid link"},
        {"tref to data", R"(<tref xlink:href="data:text/plain,abc"/>)", "internal", 10010,
         "Unsupported data link "},
        {"tref to another file", R"(<tref xlink:href="other.svg#t"/>)", "external", 10010,
         "Unsupported file link other.svg"},
        {"tref to a shape", R"(<tref xlink:href="#r"/>)", "internal", 10012, "Invalid link"},
        {"tref to its own text", R"(<tref xlink:href="#self"/>)", "internal", 10012,
         "Invalid link"},
        {"textPath to nothing", R"(<textPath xlink:href="#nope">x</textPath>)", "internal",
         10012, "Invalid link"},
        {"textPath to a shape", R"(<textPath xlink:href="#r">x</textPath>)", "internal", 10012,
         "Invalid link"},
        {"textPath to a path without data", R"(<textPath xlink:href="#empty">x</textPath>)",
         "internal", 10012, "Invalid link"},
        {"textPath to data", R"(<textPath xlink:href="data:text/plain,abc">x</textPath>)",
         "internal", 10010, "Unsupported data link "},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string body = defs + "<text id=\"self\" x=\"1\">a" + r.element + "</text>";
        std::string msg;
        EXPECT_EQ(r.errnum,
                  PlaceError(body, std::string("errorconditions={references={") + r.cls + "}}",
                             &msg));
        EXPECT_NE(std::string::npos, msg.find(r.msg)) << msg;
        auto texts = Place(body);
        ASSERT_EQ(1u, texts.size());
        ASSERT_FALSE(texts[0].empty());
        EXPECT_EQ("a", texts[0][0].text);
        for (const ChunkDump &c : texts[0])
        {
            EXPECT_EQ(-1, c.textpath);
            // a textPath without its path keeps none of its characters
            EXPECT_EQ(std::string::npos, c.text.find('x')) << c.text;
        }
    }
}

// trefs that name each other's texts would take characters without end: the reference guard
// ends them with 3803, whatever the error conditions.
TEST_F(VgTextModel, TrefCycleIsRefused)
{
    std::string msg;
    EXPECT_EQ(3803, PlaceError(R"(<defs><text id="a">a<tref xlink:href="#b"/></text>)"
                               R"(<text id="b">b<tref xlink:href="#a"/></text></defs>)"
                               R"(<text x="1"><tref xlink:href="#a"/></text>)",
                               "", &msg));
    EXPECT_EQ(0u, msg.find("Infinite loop threatens")) << msg;
}

// Without a layout the chunks are dropped and text is reported like any element the renderer
// cannot draw; nothing of it reaches the page.
TEST_F(VgTextModel, WithoutLayoutTextIsReportedNotDrawn)
{
    std::string svg = TextSvg(R"(<defs><path id="p" d="M0 0 L9 9"/></defs>)"
                              R"(<text x="5" y="5">a<textPath xlink:href="#p">b</textPath></text>)");
    std::string msg;
    EXPECT_EQ(10011, PageErrnum(
                         [&]
                         {
                             int h = LoadSvg(svg, "errorconditions={references={internal}}");
                             Record(h)->context->tx.layout = nullptr;
                             PDF_fit_graphics(p, h, 0, 0, "");
                         },
                         &msg));
    EXPECT_EQ("Unsupported element text", msg);
    std::string pdf = DrawPage(TestName(),
                               [&]
                               {
                                   int h = LoadSvg(svg);
                                   Record(h)->context->tx.layout = nullptr;
                                   PDF_fit_graphics(p, h, 0, 0, "");
                                   EXPECT_EQ(nullptr, Record(h)->context->tx.textchunks);
                                   PDF_close_graphics(p, h);
                               });
    std::string text = PdfToText(pdf);
    EXPECT_EQ(std::string::npos, text.find_first_not_of(" \n\f")) << text;
}

} // namespace
} // namespace vtest
