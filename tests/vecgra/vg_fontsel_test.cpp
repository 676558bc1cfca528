// Font selection for SVG text: name forms from family, weight and style, the generic families
// as aliases of the standard fonts, fallback fonts, the default family and its warning, the
// font-family error, and the cache. The chosen fonts are shown on the page and read back with
// pdffonts.
#include "vg_textmodel_support.h"

#include <unistd.h>

#include "font/pdf_font.h"
#include "options/pdc_optlist.h"

namespace vtest
{
namespace
{

struct VgFontSel : VgTextTest
{
    // The fonts of the recorded chunks, each shown once on the page so that the file lists it.
    std::vector<int> fonts;
    std::function<void(int)> ShowFonts()
    {
        return [this](int)
        {
            fonts.clear();
            for (const auto &text : vg_texts)
                for (const ChunkDump &c : text)
                    if (c.font != -1 && std::find(fonts.begin(), fonts.end(), c.font) == fonts.end())
                        fonts.push_back(c.font);
            double y = 100;
            for (int f : fonts)
            {
                std::string opts = "font=" + std::to_string(pdc_get_client_handle(p->pdc, f)) +
                                   " fontsize=10 textformat=utf8";
                PDF_fit_textline(p, "A", 0, 10, y += 20, opts.c_str());
            }
        };
    }

    // The base font names pdffonts lists for the last page written.
    std::vector<std::string> PdfFonts()
    {
        std::string out;
        EXPECT_EQ(0, RunCommand("pdffonts " + ShellQuote(last_path), &out)) << out;
        std::vector<std::string> names;
        std::vector<std::string> lines = Lines(out);
        for (size_t i = 2; i < lines.size(); ++i)
        {
            std::string name = lines[i].substr(0, lines[i].find(' '));
            if (!name.empty())
                names.push_back(name.substr(name.find('+') == 6 ? 7 : 0));
        }
        return names;
    }
};

// Families, weights and styles to the standard font each resolves to.
TEST_F(VgFontSel, NameFormsChooseTheStandardFonts)
{
    struct Row
    {
        const char *what;
        const char *attrs;
        const char *font;
    } rows[] = {
        {"sans-serif bold italic", R"(font-family="sans-serif" font-weight="bold" font-style="italic")",
         "Helvetica-BoldOblique"},
        {"serif", R"(font-family="serif")", "Times-Roman"},
        {"serif bold", R"(font-family="serif" font-weight="700")", "Times-Bold"},
        {"semibold takes the bold form", R"(font-family="serif" font-weight="600")", "Times-Bold"},
        {"light falls back to the family", R"(font-family="serif" font-weight="300")",
         "Times-Roman"},
        {"monospace italic", R"(font-family="monospace" font-style="italic")", "Courier-Oblique"},
        {"oblique takes the italic form", R"(font-family="sans-serif" font-style="oblique")",
         "Helvetica-Oblique"},
        {"a family by name with a style", R"(font-family="Times" font-weight="bold")", "Times-Bold"},
        {"a standard font by its name", R"(font-family="Courier-Bold")", "Courier-Bold"},
        {"the first family that loads", R"(font-family="NoSuchFamily, monospace, serif")",
         "Courier"},
        {"no family: the default", "", "Helvetica"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        auto texts = Place(std::string("<text ") + r.attrs + " x=\"10\" y=\"20\">Abc</text>", "",
                           ShowFonts());
        ASSERT_EQ(1u, fonts.size());
        EXPECT_EQ(std::vector<std::string>{r.font}, PdfFonts());
    }
}

const char *const kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

// A family is written as users write it: spaces and case do not matter against the names of
// the client's font resources, for the name forms of weight and style too.
TEST_F(VgFontSel, FamiliesMatchResourcesWithoutSpacesAndCase)
{
    // one resource per call: a list that names an option twice keeps the last
    for (const char *file : {"DejaVuSans", "DejaVuSans-Bold"})
        PDF_set_option(p, (std::string("FontOutline={") + file + " {" + kDejaVuDir + file +
                           ".ttf}}")
                              .c_str());
    PDF_set_option(p, "FontnameAlias={{Body Text} DejaVuSans}");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    struct Row
    {
        const char *what;
        const char *attrs;
        const char *font;
    } rows[] = {
        {"spaces", R"(font-family="DejaVu Sans")", "DejaVuSans"},
        {"case", R"(font-family="dejavusans")", "DejaVuSans"},
        {"spaces and case, quoted", R"(font-family="'DEJAVU SANS', serif")", "DejaVuSans"},
        {"the resource's own name", R"(font-family="DejaVuSans")", "DejaVuSans"},
        {"a bold form", R"(font-family="Dejavu Sans" font-weight="bold")", "DejaVuSans-Bold"},
        {"an alias", R"(font-family="body text")", "DejaVuSans"},
        {"no resource near it", R"(font-family="DejaVu Serif Nowhere")", "Helvetica"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Place(std::string("<text ") + r.attrs + " x=\"10\" y=\"20\">Abc</text>", "",
              ShowFonts());
        ASSERT_EQ(1u, fonts.size());
        EXPECT_EQ(std::vector<std::string>{r.font}, PdfFonts());
    }
}

// In a document whose standard takes embedded fonts only, a family that is not found cannot
// fall back to a standard font: the error names the family the text asked for, not the
// default family the standard refused. A family that is found is embedded.
TEST_F(VgFontSel, StandardsRefuseTheFallbackByTheFamilyAsked)
{
    const std::string outline =
        std::string("FontOutline={DejaVuSans {") + kDejaVuDir + "DejaVuSans.ttf}}";
    // PDF/UA takes the graphic as a figure of a document with a title
    for (const char *docopts : {"pdfa=PDF/A-2b", "pdfua=PDF/UA-1 lang=en tag={tagname=Document}"})
    {
        SCOPED_TRACE(docopts);
        bool ua = strstr(docopts, "pdfua") != nullptr;
        auto place = [&](const std::string &svg)
        {
            PDF_set_option(p, outline.c_str());
            if (ua)
                PDF_set_info(p, "Title", "Fonts");
            int fig = ua ? PDF_begin_item(p, "Figure", "Alt={A word}") : -1;
            int h = LoadSvg(svg, "");
            ASSERT_GE(h, 0) << PDF_get_errmsg(p);
            PDF_fit_graphics(p, h, 0, 0, "");
            if (ua)
                PDF_end_item(p, fig);
        };
        std::string svg = TextSvg(R"(<text font-family="Nowhere Sans" x="1" y="20">Abc</text>)");
        std::string msg;
        int err = PageErrnum([&] { place(svg); }, &msg, docopts);
        EXPECT_EQ(3801, err);
        EXPECT_EQ("Requested font 'Nowhere Sans' not found", msg);
        // the load refuses it, where its error policy applies: the document goes on
        DrawPage(TestName() + (ua ? ".ua-return" : ".a-return"),
                 [&]
                 {
                     PDF_set_option(p, outline.c_str());
                     if (ua)
                         PDF_set_info(p, "Title", "Fonts");
                     EXPECT_EQ(-1, LoadSvg(svg, "errorpolicy=return"));
                     EXPECT_EQ(3801, PDF_get_errnum(p));
                     EXPECT_STREQ("Requested font 'Nowhere Sans' not found", PDF_get_errmsg(p));
                 },
                 docopts);

        svg = TextSvg(R"(<text font-family="DejaVu Sans" x="1" y="20">Abc</text>)");
        DrawPage(TestName() + (ua ? ".ua" : ".a"), [&] { place(svg); }, docopts);
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        std::string out;
        EXPECT_EQ(0, RunCommand("pdffonts " + ShellQuote(last_path), &out)) << out;
        EXPECT_NE(std::string::npos, out.find("DejaVuSans")) << out;
        EXPECT_EQ(std::string::npos, out.find(" no ")) << out;
    }
}

// PDF/X refuses the graphic at its load too; the document ends with what was placed.
TEST_F(VgFontSel, PdfXRefusesTextWithoutAnEmbeddableFontAtTheLoad)
{
    const char *cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    if (access(cmyk, R_OK) != 0)
        GTEST_SKIP() << "needs the CMYK profile of Debian's libgs-common";
    std::string svg = TextSvg(R"(<text font-family="Nowhere Sans" x="1" y="20">Abc</text>)");
    std::string path = Path(TestName() + ".pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfx=PDF/X-4"));
    PDF_set_info(p, "Creator", "tests");
    PDF_set_info(p, "Title", "PDF/X");
    ASSERT_GE(PDF_load_iccprofile(p, cmyk, 0, "usage=outputintent"), 0) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 200, 200, "");
    EXPECT_EQ(-1, LoadSvg(svg, "errorpolicy=return"));
    EXPECT_EQ(3801, PDF_get_errnum(p));
    EXPECT_STREQ("Requested font 'Nowhere Sans' not found", PDF_get_errmsg(p));
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
}

// A generic family without a standard font fails under every name form: 3801 as an error
// when the error conditions name fontfamily, else a warning, 3802, and the default family.
TEST_F(VgFontSel, CursiveFallsBackToTheDefaultFamily)
{
    const std::string body = R"(<text font-family="cursive" x="1" y="20">Abc</text>)";
    std::string msg;
    EXPECT_EQ(3801, PlaceError(body, "errorconditions={references={fontfamily}}", &msg));
    EXPECT_EQ("Requested font 'cursive' not found", msg);

    StartLog(1);
    Place(body, "", ShowFonts());
    std::string log = Log();
    EXPECT_EQ(1, Count(log, "[Warning message 3801: \"Requested font 'cursive' not found\"]"))
        << log;
    EXPECT_EQ(1, Count(log, "[Warning message 3802: \"No requested font found; assuming default "
                            "font 'Helvetica'\"]"))
        << log;
    EXPECT_EQ(std::vector<std::string>{"Helvetica"}, PdfFonts());

    Place(body, "defaultfontfamily=Courier", ShowFonts());
    EXPECT_EQ(std::vector<std::string>{"Courier"}, PdfFonts());

    // a default family that does not load either: its error
    EXPECT_EQ(3801, PlaceError(body, "defaultfontfamily=NoSuchFamily", &msg));
    EXPECT_EQ("Requested font 'NoSuchFamily' not found", msg);
}

// The families after the master that load become its fallback fonts, the user fallback font
// comes last; a client's own alias of a generic name wins over the built-in one.
TEST_F(VgFontSel, FallbackFontsAndClientAliases)
{
    std::vector<std::string> fb; // the fallback fonts' names, read while the document is open
    auto fallbacks = [&](int)
    {
        ShowFonts()(0);
        fb.clear();
        ASSERT_EQ(1u, fonts.size());
        const pdf_font *master = pdf_get_font(p, fonts[0]);
        for (int i = 0; i < master->nfallbackfonts; ++i)
            fb.push_back(pdf_get_font(p, master->fallbackfonts[i].font)->ft.name);
    };
    PDF_set_option(p, "FontnameAlias={sans-serif Courier}");
    Place(R"(<text font-family="sans-serif" x="1" y="20">Abc</text>)", "", ShowFonts());
    EXPECT_EQ(std::vector<std::string>{"Courier"}, PdfFonts());

    Place(R"(<text font-family="serif, cursive, monospace" x="1" y="20">Abc</text>)",
          "fallbackfontfamily=Helvetica", fallbacks);
    EXPECT_EQ(std::vector<std::string>{"Times-Roman"}, PdfFonts());
    EXPECT_EQ((std::vector<std::string>{"Courier", "Helvetica"}), fb);
}

// A master font takes at most 128 fallback fonts from its family list; further families are
// not loaded for it.
TEST_F(VgFontSel, FallbackFontsAreCapped)
{
    std::string families = "Helvetica";
    const char *fonts4[] = {"Courier", "Times-Roman", "Times-Bold", "Courier-Bold"};
    for (int i = 0; i < 130; ++i)
    {
        // one alias per call: an option takes at most 256 values
        PDF_set_option(p, ("FontnameAlias={F" + std::to_string(i) + " " + fonts4[i % 4] + "}")
                              .c_str());
        families += ", F" + std::to_string(i);
    }
    StartLog(3);
    int nfallback = -1;
    Place("<text font-family=\"" + families + "\" x=\"1\" y=\"20\">A</text>", "",
          [&](int)
          {
              ShowFonts()(0);
              ASSERT_EQ(1u, fonts.size());
              nfallback = pdf_get_font(p, fonts[0])->nfallbackfonts;
          });
    std::string log = Log();
    EXPECT_EQ(0, Count(log, "load_font(p, \"F128\"")) << log;
    EXPECT_EQ(1, Count(log, "load_font(p, \"F127\"")) << log;
    EXPECT_LE(nfallback, 128);
    EXPECT_GE(nfallback, 4);
}

// Each name form is resolved once per graphic, a failed one included: a family list in effect
// again (inherited or repeated) is answered by the cache.
TEST_F(VgFontSel, ChoicesAreCachedAndInherited)
{
    StartLog(3);
    auto texts = Place(R"(<text font-family="cursive, serif" x="1" y="20">a<tspan>b</tspan>)"
                       R"(<tspan font-family="serif">c</tspan></text>)"
                       R"(<text font-family="cursive, serif" x="1" y="40">d</text>)",
                       "", ShowFonts());
    std::string log = Log();
    ASSERT_EQ(2u, texts.size());
    ASSERT_EQ(3u, texts[0].size());
    EXPECT_EQ(texts[0][0].font, texts[0][1].font);
    EXPECT_EQ(texts[0][0].font, texts[0][2].font);
    EXPECT_EQ(texts[0][0].font, texts[1][0].font);
    EXPECT_EQ(1, Count(log, "Warning message 3801")) << log;
    EXPECT_EQ(2, Count(log, "font \"cursive\" cannot be found in cache")) << log;
    EXPECT_EQ(3, Count(log, "font \"serif\" already loaded")) << log;
    EXPECT_EQ(1, Count(log, "load_font(p, \"serif\"")) << log;
    EXPECT_EQ(std::vector<std::string>{"Times-Roman"}, PdfFonts());
}

// Unknown names cost a search of the font files each: every name form is looked up once per
// graphic, however many texts and weight steps ask for it, and a text tries the first names of
// its list only (one warning per graphic for the names left out).
TEST_F(VgFontSel, UnknownFamiliesAreLookedUpOnceAndCapped)
{
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += (i > 0 ? ", " : "") + std::string("Unknown") + std::to_string(i);
    StartLog(3);
    Place("<text font-family=\"Nope, Nope, Nada\" x=\"1\" y=\"20\">a<tspan>b</tspan></text>"
          "<text font-family=\"Nada, Nope\" x=\"1\" y=\"40\">c</text>"
          "<text font-family=\"" + many + "\" x=\"1\" y=\"60\">d</text>"
          "<text font-family=\"" + many + ", serif\" x=\"1\" y=\"80\">e</text>",
          "", ShowFonts());
    std::string log = Log();
    // the plain name, then the light and medium weights come back to it
    EXPECT_EQ(1, Count(log, "load_font(p, \"Nope\"")) << log;
    EXPECT_EQ(1, Count(log, "load_font(p, \"Nope-Regular\"")) << log;
    EXPECT_EQ(1, Count(log, "load_font(p, \"Nada\"")) << log;
    EXPECT_EQ(1, Count(log, "load_font(p, \"Unknown128\"")) << log;
    EXPECT_EQ(0, Count(log, "load_font(p, \"Unknown129\"")) << log;
    EXPECT_EQ(0, Count(log, "load_font(p, \"serif\"")) << log;
    EXPECT_EQ(1, Count(log, "[Warning message 3805: \"Font family list with 200 names: only the "
                            "first 129 are tried\"]"))
        << log;
    EXPECT_EQ(std::vector<std::string>{"Helvetica"}, PdfFonts());
}

// An unknown family is searched once in a document, whatever the weights and styles that ask
// for it later and in whichever graphic: a second graphic with 18 texts of nine weights and
// two styles loads no name of the family, and its texts take the next family of their
// lists. A new document searches again.
TEST_F(VgFontSel, UnknownFamilyIsSearchedOncePerDocument)
{
    std::string texts;
    for (int w = 100; w <= 900; w += 100)
        for (const char *style : {"normal", "italic"})
            texts += "<text font-family=\"Nowhere, serif\" font-weight=\"" + std::to_string(w) +
                     "\" font-style=\"" + style + "\" x=\"1\" y=\"20\">a</text>";
    std::string first = TextSvg("<text font-family=\"Nowhere, serif\" x=\"1\" y=\"20\">a</text>");
    std::string all = TextSvg(texts);
    for (const char *doc : {"first", "second"})
    {
        SCOPED_TRACE(doc);
        StartLog(3);
        size_t once = 0;
        DrawPage(TestName() + "." + doc,
                 [&]
                 {
                     for (const std::string *svg : {&first, &all})
                     {
                         int h = LoadSvg(*svg);
                         ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                         PDF_fit_graphics(p, h, 0, 0, "");
                         PDF_close_graphics(p, h);
                         if (svg == &first)
                         {
                             once = Count(ReadFile(logpath), "load_font(p, \"Nowhere");
                             EXPECT_GT(once, 0u);
                         }
                     }
                 });
        std::string log = Log();
        EXPECT_EQ(once, Count(log, "load_font(p, \"Nowhere")) << log;
        std::vector<std::string> fonts = PdfFonts();
        for (const char *want : {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"})
            EXPECT_NE(std::find(fonts.begin(), fonts.end(), want), fonts.end()) << want;
    }
}

// Fonts belong to their document, the graphic outlives it: placed again in a new document,
// the graphic chooses its fonts there, not from the handles of the first one.
TEST_F(VgFontSel, CacheDoesNotOutliveTheDocument)
{
    std::string svg = TextSvg(R"(<text font-family="serif" x="1" y="20">A</text>)");
    int h = LoadSvg(svg);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    Record(h)->context->tx.layout = RecordLayout;
    for (const char *name : {"first", "second"})
    {
        SCOPED_TRACE(name);
        vg_texts.clear();
        DrawPage(TestName() + "." + name,
                 [&]
                 {
                     // a font of the client first: the second document's slots differ
                     if (std::string(name) == "second")
                         PDF_load_font(p, "Courier", 0, "unicode", "");
                     PDF_fit_graphics(p, h, 0, 0, "");
                     ShowFonts()(h);
                 });
        ASSERT_EQ(1u, fonts.size());
        EXPECT_EQ(std::vector<std::string>{"Times-Roman"}, PdfFonts());
    }
    PDF_close_graphics(p, h);
}

// A client's own Type 3 font named as a family is that font for every text, the cached one
// included.
TEST_F(VgFontSel, ClientType3FontServesEveryText)
{
    before = [&]
    {
        PDF_begin_font(p, "Blocks", 0, 0.001, 0, 0, 0.001, 0, 0, "");
        PDF_begin_glyph_ext(p, 0, "width=600");
        PDF_end_glyph(p);
        PDF_begin_glyph_ext(p, 'A', "code=65 width=600 boundingbox={0 0 600 700}");
        PDF_rect(p, 0, 0, 600, 700);
        PDF_fill(p);
        PDF_end_glyph(p);
        PDF_end_font(p);
    };
    auto texts = Place(R"(<text font-family="Blocks" x="1" y="20">A</text>)"
                       R"(<text font-family="Blocks" x="1" y="40">A</text>)",
                       "", ShowFonts());
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(texts[0][0].font, texts[1][0].font);
    EXPECT_EQ(1u, fonts.size());
    std::string out;
    EXPECT_EQ(0, RunCommand("pdffonts " + ShellQuote(last_path), &out));
    EXPECT_EQ(1, Count(out, "Type 3")) << out;
    EXPECT_EQ(0, Count(out, "Helvetica")) << out;
}

// A family that an SVG font of the document provides is that font, made a Type 3 font; the
// families after it are its fallback fonts as for any master.
TEST_F(VgFontSel, SvgFontsOfTheDocument)
{
    const std::string font =
        R"(<defs><font id="f" horiz-adv-x="1000"><font-face font-family="Boxy" )"
        R"(units-per-em="1000" ascent="800" descent="-200"/>)"
        R"(<glyph unicode="A" horiz-adv-x="600" d="M0 0H600V700H0Z"/></font></defs>)";
    std::vector<std::string> fb;
    auto texts = Place(font + R"(<text font-family="Boxy, monospace" x="1" y="20">A</text>)", "",
                       [&](int)
                       {
                           ShowFonts()(0);
                           ASSERT_EQ(1u, fonts.size());
                           const pdf_font *master = pdf_get_font(p, fonts[0]);
                           EXPECT_EQ(fnt_Type3, master->ft.m.type);
                           for (int i = 0; i < master->nfallbackfonts; ++i)
                               fb.push_back(
                                   pdf_get_font(p, master->fallbackfonts[i].font)->ft.name);
                       });
    EXPECT_EQ(std::vector<std::string>{"Courier"}, fb);
    std::string out;
    EXPECT_EQ(0, RunCommand("pdffonts " + ShellQuote(last_path), &out));
    EXPECT_EQ(1, Count(out, "Type 3")) << out;
}

// ex units use the chosen font's x-height, and font-size-adjust sizes the fallback fonts by
// it; a font without one (ZapfDingbats: x-height 0) takes half the font size for ex, and its
// fallback fonts keep the font size instead of shrinking to nothing.
TEST_F(VgFontSel, ZeroXHeightIsGuarded)
{
    struct Row
    {
        const char *what;
        const char *family;
        double length;
        double fallbacksize;
    } rows[] = {
        {"the font's own x-height", "sans-serif, serif", 2 * 0.523 * 12, 12 * 0.5 * 0.523},
        {"an x-height of 0", "ZapfDingbats, serif", 12, 12},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        double size = -1;
        auto texts = Place(std::string("<text font-family=\"") + r.family +
                               R"(" font-size-adjust="0.5" textLength="2ex" x="1" y="20">a</text>)",
                           "",
                           [&](int)
                           {
                               ShowFonts()(0);
                               ASSERT_EQ(1u, fonts.size());
                               const pdf_font *master = pdf_get_font(p, fonts[0]);
                               ASSERT_EQ(1, master->nfallbackfonts);
                               size = master->fallbackfonts[0].fontsize;
                           });
        ASSERT_EQ(1u, texts.size());
        EXPECT_NEAR(r.length, texts[0][0].textlength, 0.01);
        EXPECT_NEAR(r.fallbacksize, size, 0.01);
    }
}

// A family that is not found: the default family's missing characters come from the
// fallbacks the client gives, and the placement leaves the warning that the family was not
// found; where no font has them, the warning that names them stays readable after the
// placement, also when later text of the graphic draws without one.
TEST_F(VgFontSel, MissingFamilyUsesTheFallbacksAndWarnsTheClient)
{
    const std::string dejavu = std::string(kDejaVuDir) + "DejaVuSans.ttf";
    if (access(dejavu.c_str(), R_OK) != 0)
        GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string word = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"; // Привет
    struct Row
    {
        const char *what;
        const char *opts;
        const char *more; // further text of the graphic
        bool shown;       // the word reaches the page
    } rows[] = {
        {"no fallback", "", "", false},
        {"no fallback, later text draws", "", R"(<text x="1" y="60">ok</text>)", false},
        {"the default family", "defaultfontfamily={DejaVu Sans}", "", true},
        {"the user fallback family", "fallbackfontfamily={DejaVu Sans}", "", true},
        {"the fallback fonts of the default options",
         "defaultfontoptions={fallbackfonts={{fontname=DejaVuSans encoding=unicode embedding}}}",
         "", true},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string svg = TextSvg(R"(<text font-family="Nowhere Grotesk" x="1" y="20">)" + word +
                                  "</text>" + r.more);
        int errnum = -1;
        std::string msg;
        DrawPage(TestName() + "." + std::to_string(serial),
                 [&]
                 {
                     PDF_set_option(p, ("FontOutline={DejaVuSans {" + dejavu + "}}").c_str());
                     int h = LoadSvg(svg, r.opts);
                     ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                     PDF_fit_graphics(p, h, 0, 0, "");
                     errnum = PDF_get_errnum(p);
                     msg = PDF_get_errmsg(p);
                 });
        std::string text = PdfToText(last_path);
        if (r.shown)
        {
            EXPECT_NE(std::string::npos, text.find(word)) << text;
            EXPECT_EQ(3801, errnum) << msg;
            EXPECT_EQ("Requested font 'Nowhere Grotesk' not found", msg);
            continue;
        }
        EXPECT_EQ(std::string::npos, text.find(word)) << text;
        EXPECT_EQ(2592, errnum) << msg;
        EXPECT_NE(std::string::npos, msg.find("not found in font 'Helvetica' (Unicode will be "
                                              "replaced in text)"))
            << msg;
    }
}

} // namespace
} // namespace vtest
