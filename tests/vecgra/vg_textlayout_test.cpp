// SVG text laid out and drawn: word positions that pdftotext reads from our page against
// those of python3-cairosvg's PDF of the same SVG with the same DejaVu font file; rotated
// characters and text on a path against cairosvg's pixels, bidirectional text against
// rsvg-convert's; vertical text, text lengths and links on text.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../text/shaping_test_util.h"
#include "vg_shapes_pixels.h"

namespace
{

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct VgText : vtest::VgPlaceTest
{
    void SetUp() override
    {
        vtest::VgPlaceTest::SetUp();
        UseDejaVu();
    }

    // The family name SVG text asks for resolves to Debian's DejaVu Sans file.
    void UseDejaVu()
    {
        PDF_set_option(p, (std::string("FontOutline={{DejaVu Sans} {") + kSans + "}}").c_str());
    }

    // An SVG document of w x h with `body`, text in DejaVu Sans 20 unless it says otherwise.
    std::string Svg(const std::string &body, double w = 300, double h = 100)
    {
        return SvgFile(std::to_string(++files) + ".svg",
                       vtest::SvgDoc("width=\"" + Num(w) + "\" height=\"" + Num(h) +
                                         "\" font-family=\"DejaVu Sans\" font-size=\"20\"",
                                     body));
    }

    // Our page of the SVG file (its size); empty when placing failed.
    std::string Ours(const std::string &svg, double w = 300, double h = 100,
                     const std::string &fitopts = "")
    {
        std::string msg;
        int err = Place(svg, w, h, "", nullptr, &msg, fitopts);
        EXPECT_EQ(0, err) << msg;
        return err == 0 ? pdf : "";
    }

    // cairosvg's PDF of the same file, one point per user unit.
    std::string Cairo(const std::string &svg)
    {
        std::string out = svg + ".cairo.pdf", log;
        int rc = vtest::RunCommand(
            "/usr/bin/python3 -c 'import sys, cairosvg; cairosvg.svg2pdf(url=sys.argv[1], "
            "write_to=sys.argv[2], dpi=72)' " +
                vtest::ShellQuote(svg) + " " + vtest::ShellQuote(out) + " 2>&1",
            &log);
        EXPECT_EQ(0, rc) << log;
        return out;
    }

    int files = 0;
};

// The word `text` on the page, or a word of no text when it is missing.
vtest::PdfWord Word(const std::vector<vtest::PdfWord> &words, const std::string &text, int nth = 0)
{
    for (const vtest::PdfWord &w : words)
        if (w.text == text && nth-- == 0)
            return w;
    return vtest::PdfWord{0, 0, 0, 0, ""};
}

// The box around all the words.
vtest::PdfWord Extent(const std::vector<vtest::PdfWord> &words)
{
    vtest::PdfWord e{1e9, 1e9, -1e9, -1e9, ""};
    for (const vtest::PdfWord &w : words)
    {
        e.x0 = std::min(e.x0, w.x0);
        e.y0 = std::min(e.y0, w.y0);
        e.x1 = std::max(e.x1, w.x1);
        e.y1 = std::max(e.y1, w.y1);
        e.text += w.text;
    }
    return e;
}

std::string Describe(const std::vector<vtest::PdfWord> &words)
{
    std::string s;
    for (const vtest::PdfWord &w : words)
        s += w.text + " [" + std::to_string(w.x0) + " " + std::to_string(w.y0) + " " +
             std::to_string(w.x1) + " " + std::to_string(w.y1) + "]\n";
    return s;
}

// The word `text` of page 1 of `pdf` in *out; a failure listing the page's words when it is
// missing.
::testing::AssertionResult Find(const std::string &pdf, const std::string &text,
                                vtest::PdfWord *out)
{
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf);
    *out = Word(words, text);
    if (out->text == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no word " << text << " in " << pdf << ":\n"
                                         << Describe(words);
}

struct position_case
{
    const char *what;
    const char *body;
    std::vector<const char *> words; // each compared with cairosvg's word of the same text
};

// Horizontal text as positions: each word where cairosvg puts it (x within a point; y by
// the box centre, whose height depends on the font descriptor each writer makes). The words
// hold no kerning pair: cairosvg does not kern, while SVG text kerns by default.
TEST_F(VgText, PositionsMatchCairo)
{
    const position_case cases[] = {
        {"a text at x, y is one word starting at x",
         R"~(<text x="20" y="50">Hello</text>)~",
         {"Hello"}},
        {"an x list places each character at its own x",
         R"~(<text x="20 80 140" y="50">abc</text>)~",
         {"a", "b", "c"}},
        {"dx and dy move the characters that follow",
         R"~(<text x="20" y="50">A<tspan dx="40" dy="20">B</tspan>C</text>)~",
         {"A", "BC"}},
        {"a tspan with x and y starts a new line",
         R"~(<text x="20" y="30">One<tspan x="40" y="70">Six</tspan></text>)~",
         {"One", "Six"}},
        {"the text of a transformed group is placed in its coordinates",
         R"~(<g transform="translate(30 10) scale(1.5)"><text x="10" y="30">Scaled</text></g>)~",
         {"Scaled"}},
        {"letter spacing widens the word",
         R"~(<text x="20" y="50" letter-spacing="3">Wide</text>)~",
         {"Wide"}},
        {"a second chunk on a path goes on where the first ended, not at the start offset",
         R"~(<defs><path id="q" d="M 10 60 L 290 60"/></defs><text><textPath xlink:href="#q")~"
         R"~( startOffset="20">first<tspan fill="red"> second</tspan></textPath></text>)~",
         {"first", "second"}},
        {"a start offset in percent of the path's length",
         R"~(<defs><path id="q" d="M 10 60 L 290 60"/></defs><text><textPath xlink:href="#q")~"
         R"~( startOffset="25%">quarter<tspan> on</tspan></textPath></text>)~",
         {"quarter", "on"}},
    };
    for (const position_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string svg = Svg(c.body);
        std::string ours = Ours(svg);
        ASSERT_FALSE(ours.empty());
        std::vector<vtest::PdfWord> a = vtest::PdfToTextWords(ours);
        std::vector<vtest::PdfWord> b = vtest::PdfToTextWords(Cairo(svg));
        for (const char *word : c.words)
        {
            vtest::PdfWord x = Word(a, word), y = Word(b, word);
            ASSERT_EQ(word, x.text) << "ours:\n" << Describe(a);
            ASSERT_EQ(word, y.text) << "cairosvg:\n" << Describe(b);
            EXPECT_NEAR(y.x0, x.x0, 1.0) << word << "\nours:\n"
                                         << Describe(a) << "cairosvg:\n"
                                         << Describe(b);
            EXPECT_NEAR(y.x1, x.x1, 1.5) << word;
            EXPECT_NEAR((y.y0 + y.y1) / 2, (x.y0 + x.y1) / 2, 3.0) << word;
        }
    }
}

// text-anchor moves each group that begins at an absolute position by its advance: start
// begins at x, middle centres on x, end ends at x. cairosvg anchors by the glyphs' ink and
// a whole text at once, so only the word widths are compared with it; the anchor itself is
// checked against x.
TEST_F(VgText, AnchorsByTheAdvance)
{
    struct anchor_case
    {
        const char *what;
        const char *body;
        const char *word;
        double at;  // x of the anchor
        double rel; // 0 start, 0.5 middle, 1 end of the word at x
        bool cairo = true; // cairosvg draws the word in one piece
    };
    const anchor_case cases[] = {
        {"start begins at x", R"~(<text x="150" y="50">Start</text>)~", "Start", 150, 0},
        {"middle centres on x", R"~(<text x="150" y="50" text-anchor="middle">Middle</text>)~",
         "Middle", 150, 0.5},
        {"end ends at x", R"~(<text x="150" y="50" text-anchor="end">End</text>)~", "End", 150,
         1},
        {"each character of an x list is a group of its own",
         R"~(<text x="20 80 140" y="50" text-anchor="middle">abc</text>)~", "b", 80, 0.5},
        {"a tspan with x ends its own group",
         R"~(<text x="150" y="30" text-anchor="end">One<tspan x="200" y="70">Six</tspan>)~"
         R"~(</text>)~",
         "Six", 200, 1},
        {"the group before it ends at its own x",
         R"~(<text x="150" y="30" text-anchor="end">One<tspan x="200" y="70">Six</tspan>)~"
         R"~(</text>)~",
         "One", 150, 1},
        {"a group of several chunks moves as a whole",
         R"~(<text x="150" y="50" text-anchor="end">Ab<tspan fill="red">cd</tspan></text>)~",
         "Abcd", 150, 1, false},
    };
    for (const anchor_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string svg = Svg(c.body);
        std::string ours = Ours(svg);
        ASSERT_FALSE(ours.empty());
        vtest::PdfWord x, y;
        ASSERT_TRUE(Find(ours, c.word, &x));
        EXPECT_NEAR(c.at, x.x0 + c.rel * (x.x1 - x.x0), 0.5) << x.x0 << " " << x.x1;
        if (!c.cairo)
            continue;
        ASSERT_TRUE(Find(Cairo(svg), c.word, &y));
        EXPECT_NEAR(y.x1 - y.x0, x.x1 - x.x0, 1.0) << "cairosvg: " << y.x0 << " " << y.x1;
    }
}

// Word spacing widens every space by its length besides the letter spacing that follows
// each character (cairosvg leaves word spacing out).
TEST_F(VgText, WordSpacing)
{
    std::string plain = Ours(Svg(R"~(<text x="20" y="50" letter-spacing="3">Wide words</text>)~"));
    std::string wide = Ours(Svg(R"~(<text x="20" y="50" letter-spacing="3" word-spacing="10">)~"
                                R"~(Wide words</text>)~"));
    vtest::PdfWord a = Word(vtest::PdfToTextWords(plain), "words");
    vtest::PdfWord b = Word(vtest::PdfToTextWords(wide), "words");
    ASSERT_EQ("words", a.text);
    ASSERT_EQ("words", b.text);
    EXPECT_NEAR(10, b.x0 - a.x0, 0.2);
}

// textLength stretches or squeezes the word to the length, by its spacing or by its glyphs;
// cairosvg does not apply it, so the length itself is what is checked.
TEST_F(VgText, TextLengthBothWays)
{
    struct length_case
    {
        const char *what;
        const char *attrs;
        double length; // 0: the natural width
        const char *operator_; // in the content: how the length was reached
    };
    const length_case cases[] = {
        {"spacing stretches through character spacing", R"~(textLength="200")~", 200, " Tc"},
        {"spacingAndGlyphs stretches through horizontal scaling",
         R"~(textLength="200" lengthAdjust="spacingAndGlyphs")~", 200, " Tz"},
        {"spacing squeezes a word longer than the length", R"~(textLength="40")~", 40, " Tc"},
        {"a textLength of 0 is ignored", R"~(textLength="0")~", 0, nullptr},
    };
    std::string plain = Ours(Svg(R"~(<text x="20" y="50">Stretch</text>)~"));
    vtest::PdfWord natural = Word(vtest::PdfToTextWords(plain), "Stretch");
    ASSERT_EQ("Stretch", natural.text);
    for (const length_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string content;
        std::string svg =
            Svg(std::string("<text x=\"20\" y=\"50\" ") + c.attrs + ">Stretch</text>");
        std::string msg;
        ASSERT_EQ(0, Place(svg, 300, 100, "", &content, &msg)) << msg;
        // a stretched word may come back as letters: the extent of the line counts
        std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf);
        ASSERT_FALSE(words.empty());
        vtest::PdfWord w = Extent(words);
        EXPECT_NEAR(20, w.x0, 1.0) << Describe(words);
        double want = c.length > 0 ? c.length : natural.x1 - natural.x0;
        // character spacing also follows the last glyph, which the length does not count
        EXPECT_NEAR(want, w.x1 - w.x0, 8.0);
        if (c.operator_ != nullptr)
        {
            EXPECT_NE(std::string::npos, content.find(c.operator_)) << content;
        }
    }
}

// An anchored text with a textLength covers the length from its anchor: the spacing that
// follows its last glyph counts for none of it (cairosvg does not apply textLength).
TEST_F(VgText, TextLengthKeepsItsAnchor)
{
    struct anchor_case
    {
        const char *what;
        const char *attrs;
    };
    const anchor_case cases[] = {
        {"start", R"~(x="20")~"},
        {"middle", R"~(x="150" text-anchor="middle")~"},
        {"end", R"~(x="280" text-anchor="end")~"},
        {"end with a tspan", R"~(x="280" text-anchor="end")~"},
    };
    for (const anchor_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string body = std::string("<text y=\"50\" textLength=\"260\" ") + c.attrs + ">" +
                           (&c == &cases[3] ? "Str<tspan fill=\"red\">etch</tspan>" : "Stretch") +
                           "</text>";
        std::string ours = Ours(Svg(body));
        ASSERT_FALSE(ours.empty());
        std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(ours);
        ASSERT_FALSE(words.empty());
        vtest::PdfWord w = Extent(words);
        EXPECT_NEAR(20, w.x0, 1.0) << Describe(words);
    }
}

// textLength is the advance of all the element's characters, its tspans' included; a tspan's
// own textLength governs its characters, and the element stretches the rest to fit around it.
TEST_F(VgText, TextLengthCoversTheTspans)
{
    struct span_case
    {
        const char *what;
        const char *body;
        double length;    // of the whole line, from x = 20
        const char *word; // a word whose width is checked, or null
        double wordlength;
    };
    const span_case cases[] = {
        {"spacing over a text with a tspan",
         R"~(<text x="20" y="50" textLength="260">Hello <tspan fill="red">bold</tspan>)~"
         R"~( world</text>)~",
         260, nullptr, 0},
        {"spacingAndGlyphs over a text with a tspan",
         R"~(<text x="20" y="50" textLength="260" lengthAdjust="spacingAndGlyphs">Hello )~"
         R"~(<tspan fill="red">bold</tspan> world</text>)~",
         260, nullptr, 0},
        {"squeezing a text with two tspans",
         R"~(<text x="20" y="50" textLength="150"><tspan>Hello</tspan> <tspan fill="red">)~"
         R"~(world</tspan> again</text>)~",
         150, nullptr, 0},
        {"a tspan's own length inside the text's",
         R"~(<text x="20" y="50" textLength="260" lengthAdjust="spacingAndGlyphs">Hello )~"
         R"~(<tspan fill="red" textLength="120" lengthAdjust="spacingAndGlyphs">bold</tspan>)~"
         R"~( world</text>)~",
         260, "bold", 120},
        {"a tspan's length in a text without one",
         R"~(<text x="20" y="50">Hello <tspan fill="red" textLength="120")~"
         R"~( lengthAdjust="spacingAndGlyphs">bold</tspan></text>)~",
         0, "bold", 120},
    };
    for (const span_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string ours = Ours(Svg(c.body));
        ASSERT_FALSE(ours.empty());
        std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(ours);
        ASSERT_FALSE(words.empty());
        vtest::PdfWord w = Extent(words);
        EXPECT_NEAR(20, w.x0, 1.0) << Describe(words);
        if (c.length > 0)
        {
            EXPECT_NEAR(c.length, w.x1 - w.x0, 1.0) << Describe(words);
        }
        if (c.word != nullptr)
        {
            vtest::PdfWord x = Word(words, c.word);
            ASSERT_EQ(c.word, x.text) << Describe(words);
            EXPECT_NEAR(c.wordlength, x.x1 - x.x0, 3.0) << Describe(words);
        }
    }
}

// Text in a family that does not load falls back to "Arial Unicode MS" when that font loads,
// so that Cyrillic still shows; without it, or when the name is only an alias, to Helvetica.
TEST_F(VgText, DefaultFamilyIsArialUnicodeWhenItLoads)
{
    struct family_case
    {
        const char *what;
        const char *resource; // set before the graphic is loaded, or null
        const char *font;     // pdffonts' name of the text's font
        bool cyrillic;        // the text reads back
    };
    const family_case cases[] = {
        {"the font loads", "FontOutline={{Arial Unicode MS} {%s}}", "DejaVuSans", true},
        {"an alias of the name is not the font", "FontnameAlias={{Arial Unicode MS} Courier}",
         "Helvetica", false},
        {"no such font", nullptr, "Helvetica", false},
    };
    const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // Privet
    for (const family_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        PDF_delete(p);
        p = env.New();
        UseDejaVu();
        if (c.resource != nullptr)
        {
            char opt[512];
            snprintf(opt, sizeof opt, c.resource, kSans);
            PDF_set_option(p, opt);
        }
        std::string ours = Ours(Svg("<text x=\"20\" y=\"50\" font-family=\"NoSuchFamily\">" +
                                    text + "</text>"));
        ASSERT_FALSE(ours.empty());
        std::string fonts;
        ASSERT_EQ(0, vtest::RunCommand("pdffonts " + vtest::ShellQuote(ours), &fonts)) << fonts;
        EXPECT_NE(std::string::npos, fonts.find(c.font)) << fonts;
        EXPECT_EQ(c.cyrillic, vtest::PdfToText(ours).find(text) != std::string::npos)
            << vtest::PdfToText(ours);
    }
}

// Looking for the default font costs a search of the font files: a graphic loaded after one
// that did not find it does not search again, until the font resources change.
TEST_F(VgText, DefaultFontIsNotSearchedForAgainWhileResourcesStay)
{
    std::string log = vtest::TempPath("default-font.log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={font=1}}").c_str());
    std::string svg = Svg("<text x=\"20\" y=\"50\">A</text>");
    std::vector<std::string> families;
    std::vector<int> searches;
    for (int i = 0; i < 3; ++i)
    {
        if (i == 2)
            PDF_set_option(p, (std::string("FontOutline={{Arial Unicode MS} {") + kSans + "}}").c_str());
        size_t before = vtest::Count(vtest::ReadFile(log), "Font apiname: \"Arial Unicode MS\"");
        int h = PDF_load_graphics(p, "svg", svg.c_str(), 0, "");
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        const char *family = pdf_get_vecgra(p, h)->defaultfontfamily;
        families.push_back(family != nullptr ? family : "");
        searches.push_back(vtest::Count(vtest::ReadFile(log), "Font apiname: \"Arial Unicode MS\"") -
                           (int) before);
        PDF_close_graphics(p, h);
    }
    PDF_set_option(p, "logging={disable}");
    EXPECT_EQ((std::vector<std::string>{"", "", "Arial Unicode MS"}), families);
    EXPECT_GT(searches[0], 0);
    EXPECT_EQ(0, searches[1]);
    EXPECT_GT(searches[2], 0);
}

// A character the master font lacks is warned about only when no font of the chain has it:
// the fallback font's Cyrillic draws without a word, a character of neither font is named
// once, with one prefix.
TEST_F(VgText, MissingGlyphWarningsOnlyWhereNoFontHasTheGlyph)
{
    std::string log = vtest::TempPath("missing-glyphs.log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={warning=1}}").c_str());
    std::string ours = Ours(Svg("<text x=\"20\" y=\"50\" font-family=\"Helvetica, DejaVu Sans\">"
                                "A\xD0\x96\xE4\xB8\x80</text>"));
    PDF_set_option(p, "logging={disable}");
    ASSERT_FALSE(ours.empty());
    std::string text = vtest::ReadFile(log);
    EXPECT_EQ(0, vtest::Count(text, "U+0416")) << text;
    EXPECT_EQ(1, vtest::Count(text, "[Warning message 2592: \"fit_textline(blind): Glyph for "
                                    "Unicode value U+4E00 not found in font 'Helvetica' (Unicode "
                                    "will be replaced in text)\"]"))
        << text;
    EXPECT_NE(std::string::npos, vtest::PdfToText(ours).find("A\xD0\x96")) << vtest::PdfToText(ours);
}

// Rotated characters and text along a curve, as pixels against cairosvg's page drawn by
// pdftoppm (rsvg-convert draws neither rotate nor textPath).
TEST_F(VgText, RotateAndTextPathPixels)
{
    struct pixel_case
    {
        const char *what;
        const char *body;
    };
    const pixel_case cases[] = {
        {"rotate turns each character about its own position",
         R"~(<text x="30" y="60" font-size="40" rotate="30 -20 90">WAVE</text>)~"},
        {"a single rotate value turns the whole word's characters",
         R"~(<text x="30" y="60" font-size="40" rotate="45">Tilt</text>)~"},
        {"text follows a curve from its start",
         R"~(<defs><path id="c" d="M 20 80 Q 150 -20 280 80"/></defs>)~"
         R"~(<text font-size="30"><textPath xlink:href="#c">Along the curve</textPath></text>)~"},
        {"startOffset 50% with text-anchor middle centres the text on the path",
         R"~(<defs><path id="c" d="M 20 80 Q 150 -20 280 80"/></defs>)~"
         R"~(<text font-size="30" text-anchor="middle"><textPath xlink:href="#c")~"
         R"~( startOffset="50%">Middle</textPath></text>)~"},
    };
    for (const pixel_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string svg = Svg(c.body, 300, 100);
        std::string ours = Ours(svg);
        ASSERT_FALSE(ours.empty());
        vtest::Image want = vtest::PdfPixels(Cairo(svg), 72, false);
        ASSERT_GT(vtest::InkShare(want), 0.01);
        for (bool mutool : {false, true})
        {
            vtest::Image got = vtest::PdfPixels(ours, 72, mutool);
            ASSERT_GT(vtest::InkShare(got), 0.01) << (mutool ? "mutool" : "pdftoppm");
            EXPECT_LT(vtest::DifferentShare(got, want), 0.03) << (mutool ? "mutool" : "pdftoppm");
        }
    }
}

// A textPath whose reference is missing, names no path, or is a data URL draws none of its
// characters (after the warning); they used to be drawn from (0,0). The text around it stays.
TEST_F(VgText, TextPathWithoutAPathDrawsNothing)
{
    for (const char *ref : {"", " xlink:href=\"#nope\"", " xlink:href=\"#r\"",
                            " xlink:href=\"data:text/plain,abc\""})
    {
        SCOPED_TRACE(ref);
        std::string svg = Svg(std::string("<defs><rect id=\"r\" width=\"5\" height=\"5\"/></defs>"
                                          "<text x=\"150\" y=\"60\" font-size=\"20\">Kept "
                                          "<textPath") +
                                  ref + ">Lost</textPath></text>",
                              300, 100);
        std::string ours = Ours(svg);
        ASSERT_FALSE(ours.empty());
        std::string text = vtest::PdfToText(ours);
        EXPECT_NE(std::string::npos, text.find("Kept")) << text;
        EXPECT_EQ(std::string::npos, text.find("Lost")) << text;
        // nothing near the origin, where the characters used to go
        vtest::Image got = vtest::PdfPixels(ours, 72, false);
        int ink = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
                ink += vtest::Px(got, x, y, 0) < 128;
        EXPECT_EQ(0, ink);
    }
}

// Right-to-left text: Hebrew and Arabic in DejaVu Sans, shaped and reordered: the glyphs
// HarfBuzz gives, in visual order. With direction rtl the start of the text is its right end;
// pdftotext reads the characters back in their logical order, and the pixels match
// rsvg-convert's.
TEST_F(VgText, BidiRightToLeft)
{
    struct bidi_case
    {
        const char *what;
        const char *body;
        const char *word;
        double x0, x1; // expected ends of the word; -1 not checked
    };
    const bidi_case cases[] = {
        {"Hebrew with direction rtl and anchor start ends at x",
         R"~(<text x="250" y="50" direction="rtl">שלום</text>)~", "שלום", -1, 250},
        {"Hebrew with direction rtl and anchor end begins at x",
         R"~(<text x="50" y="50" direction="rtl" text-anchor="end">שלום</text>)~", "שלום", 50,
         -1},
        {"Arabic is joined and reads back in its logical order",
         R"~(<text x="250" y="50" direction="rtl">سلام</text>)~", "سلام", -1, 250},
    };
    for (const bidi_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string svg = Svg(c.body);
        std::string content, msg;
        ASSERT_EQ(0, Place(svg, 300, 100, "", &content, &msg)) << msg;
        std::string ours = pdf;
        // the glyphs themselves: in visual order, and joined (lam-alef is one glyph)
        EXPECT_EQ(vtest::HbShape(kSans, c.word, "rtl"), vtest::ShownGlyphs(content)) << content;
        // the word list gives the characters left to right as drawn; the text reader puts
        // them back in their logical order
        std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(ours);
        ASSERT_EQ(1u, words.size()) << Describe(words);
        vtest::PdfWord w = words[0];
        EXPECT_NE(std::string::npos, vtest::PdfToText(ours).find(c.word)) << vtest::PdfToText(ours);
        if (c.x0 >= 0)
        {
            EXPECT_NEAR(c.x0, w.x0, 1.0);
        }
        if (c.x1 >= 0)
        {
            EXPECT_NEAR(c.x1, w.x1, 1.0);
        }
        vtest::Image want = vtest::RsvgPixels(svg, 300, 100, svg);
        EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(ours, 72, false), want), 0.03);
    }
}

// writing-mode tb: one element per character, centred on x and stacked downwards by the
// glyphs' vertical advances; a baseline shift moves the column sideways.
TEST_F(VgText, VerticalText)
{
    std::string ours = Ours(Svg(R"~(<text x="50" y="20" writing-mode="tb">ABC</text>)~"
                                R"~(<text x="150" y="20" writing-mode="tb")~"
                                R"~( baseline-shift="20">DEF</text>)~",
                                300, 200),
                            300, 200);
    ASSERT_FALSE(ours.empty());
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(ours);
    double lasty = -1;
    for (const char *ch : {"A", "B", "C"})
    {
        vtest::PdfWord w = Word(words, ch);
        ASSERT_EQ(ch, w.text) << Describe(words);
        EXPECT_NEAR(50, (w.x0 + w.x1) / 2, 1.0) << ch;
        EXPECT_GT(w.y0, lasty) << ch << " stands below the character before";
        lasty = w.y1 - 2;
    }
    for (const char *ch : {"D", "E", "F"})
    {
        vtest::PdfWord w = Word(words, ch);
        ASSERT_EQ(ch, w.text) << Describe(words);
        EXPECT_NEAR(170, (w.x0 + w.x1) / 2, 1.0) << ch;
    }
}

// A linked text gets a Link annotation whose rectangle surrounds the text on the page; two
// links in one text each get their own.
TEST_F(VgText, LinksOnText)
{
    std::string svg = Svg(
        R"~(<text x="20" y="50"><a xlink:href="https://example.com/one"><tspan>First</tspan>)~"
        R"~(</a> <a xlink:href="https://example.com/two"><tspan>Second</tspan></a></text>)~");
    std::string ours = Ours(svg, 300, 100, "convertlinks");
    ASSERT_FALSE(ours.empty());
    std::string qdf = vtest::QdfText(ours);
    EXPECT_EQ(2, vtest::Count(qdf, "/Subtype /Link")) << qdf;
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(ours);
    for (const char *word : {"First", "Second"})
    {
        SCOPED_TRACE(word);
        vtest::PdfWord w = Word(words, word);
        ASSERT_EQ(word, w.text) << Describe(words);
        std::string url = std::string("https://example.com/") + (word[0] == 'F' ? "one" : "two");
        size_t at = qdf.find(url);
        ASSERT_NE(std::string::npos, at) << qdf;
        // the annotation that holds the action: its /Rect in page space, y up
        size_t obj = qdf.rfind("/Subtype /Link", qdf.size());
        (void) obj;
        size_t rect = std::string::npos;
        for (size_t pos = qdf.find("/Rect ["); pos != std::string::npos;
             pos = qdf.find("/Rect [", pos + 1))
        {
            double r[4];
            if (sscanf(qdf.c_str() + pos, "/Rect [ %lf %lf %lf %lf", &r[0], &r[1], &r[2], &r[3]) != 4)
                continue;
            // page y from the top, as pdftotext gives it
            double top = 100 - r[3], bottom = 100 - r[1];
            if (r[0] <= w.x0 + 1 && r[2] >= w.x1 - 1 && top <= w.y0 + 3 && bottom >= w.y1 - 3 &&
                r[2] - r[0] < (w.x1 - w.x0) + 10)
                rect = pos;
        }
        EXPECT_NE(std::string::npos, rect) << "no /Rect around " << word << "\n" << qdf;
    }
}

} // namespace
