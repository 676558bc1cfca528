// Shown text read back by independent readers: pdftotext per text format and font kind, and
// a page rendered by poppler and MuPDF with glyphs where the text was placed.
#include "text_test_util.h"

#include <vector>

#include "conv_test_util.h"
#include "output/pdc_output.h"

using vtest::TextTest;

// Writes small pages and checks them from outside the library. Content() runs a lambda of drawing
// calls on the fixture's object p and returns the page's content, while the finished document lies
// at path. Some tests search the returned operators, others give the file to pdftotext, pdfinfo or
// the two renderers, and a few call the library's inner text functions directly where the public
// calls would not reach the case. Drawing must be complete before path is read, so the readers run
// after Content() returns.
TEST_F(TextTest, PdftotextReadsEveryTextFormat)
{
    if (!vtest::HavePopplerCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    struct Row
    {
        // Shown by SCOPED_TRACE, so a failure names its row.
        const char *name;
        const char *font, *encoding, *textopts;
        // A std::string, because its size is passed to PDF_show_xy2 as the byte length.
        std::string text;
        const char *want; // UTF-8
    };
    // Several rows spell the same text in different bytes: 4E2D 6587 in UTF-16BE, E4B8AD E69687 in
    // UTF-8 and D6D0 CEC4 in GB-EUC all have to come back as the same two characters. The first
    // literal is cut after \xdf because the following "e" is a hex digit and would be taken into
    // the escape.
    const Row rows[] = {
        {"WinAnsi bytes", "Helvetica", "winansi", "textformat=bytes",
         "Gr\xfc\xdf"
         "e caf\xe9",
         "Grüße café"},
        {"UTF-8 to WinAnsi", "Times-Roman", "winansi", "textformat=utf8",
         "\xc3\x85ngstr\xc3\xb6m \xe2\x82\xac", "Ångström €"},
        {"character references", "Helvetica", "winansi", "textformat=bytes charref=true",
         "&#x00E9;t&eacute;", "été"},
        {"Greek from the Symbol font", "Symbol", "builtin", "textformat=bytes", "abgd", "αβγδ"},
        {"UTF-16BE in a Unicode CMap", "STSong-Light", "UniGB-UCS2-H", "textformat=utf16be",
         std::string("\x4e\x2d\x65\x87", 4), "中文"},
        {"UTF-8 in a Unicode CMap", "STSong-Light", "UniGB-UCS2-H", "textformat=utf8",
         "\xe4\xb8\xad\xe6\x96\x87", "中文"},
        {"CMap bytes", "STSong-Light", "GB-EUC-H", "textformat=bytes", "\xd6\xd0\xce\xc4", "中文"},
        {"vertical writing", "STSong-Light", "UniGB-UCS2-V", "textformat=utf16be",
         std::string("\x4e\x2d\x65\x87", 4), "中"},
        {"Korean through a Unicode CMap", "HYSMyeongJo-Medium", "UniKS-UCS2-H",
         "textformat=utf16be", std::string("\xd5\x5c\xad\x6d", 4), "한국"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.name);
        Content(
            [&]
            {
                // Set in each round, since every row works on a new object that knows nothing of
                // the earlier search path.
                PDF_set_option(p,
                               (std::string("SearchPath={") + vtest::kPopplerCMaps + "}").c_str());
                int f = PDF_load_font(p, r.font, 0, r.encoding, "");
                // A failed ASSERT leaves only the lambda, not the test; the loop goes on and the
                // text comparison below fails too.
                ASSERT_GE(f, 0) << PDF_get_errmsg(p);
                PDF_setfont(p, f, 20);
                PDF_set_text_option(p, r.textopts);
                PDF_show_xy2(p, r.text.data(), (int)r.text.size(), 50, 700);
            });
        std::string text = vtest::PdfToText(path);
        // A substring search, so page-end characters do not matter and the vertical row can ask
        // for just the first of its two characters.
        EXPECT_NE(std::string::npos, text.find(r.want)) << text;
        // The lambda reads p through the fixture when it runs, so the next round draws on the
        // object created here.
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(TextTest, LinesComeBackInOrder)
{
    Content(
        [&]
        {
            PDF_setfont(p, font, 12);
            PDF_set_text_pos(p, 50, 700);
            PDF_show(p, "first line");
            PDF_continue_text(p, "second line");
            // Both options move glyphs within the line; the reader must still see one space
            // between words and none inside WAVE.
            PDF_set_text_option(p, "wordspacing=5 kerning=true");
            PDF_continue_text(p, "third WAVE line");
        });
    // The whole output is compared, so a lost, doubled or reordered line fails; the form feed is
    // pdftotext's page end.
    EXPECT_EQ("first line\nsecond line\nthird WAVE line\n\n\f", vtest::PdfToText(path));
}

TEST_F(TextTest, RenderedGlyphsLieWhereTheTextWasPlaced)
{
    Content(
        [&]
        {
            PDF_setfont(p, font, 72);
            PDF_show_xy(p, "I", 100, 600); // a stem from x 100 + 0.094 em, 0.718 em high
            PDF_set_text_option(p, "fakebold=true");
            PDF_show_xy(p, "I", 300, 600);
        });
    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, path, &files));
    for (const std::string &f : files)
    {
        SCOPED_TRACE(f);
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(f, &img));
        // At size 72 the stem starts at 100 + 0.094 * 72 = 106.8 and its top is at 600 + 0.718 *
        // 72 = 651.7. So (112, 625) is ink, while (112, 660) lies over the top and (140, 625) is
        // well to the right.
        EXPECT_EQ("0 0 0", vtest::Pixel(img, 100 + 12, 600 + 25));       // inside the stem
        EXPECT_EQ("255 255 255", vtest::Pixel(img, 100 + 12, 600 + 60)); // above the glyph
        EXPECT_EQ("255 255 255", vtest::Pixel(img, 100 + 40, 600 + 25)); // beside it
        // Simulated bold must still cover the point that the plain stem covers, here measured from
        // x 300.
        EXPECT_EQ("0 0 0", vtest::Pixel(img, 300 + 12, 600 + 25));
    }
}

TEST_F(TextTest, TaggedTextGetsItsMarkedContent)
{
    std::string content = Content(
        [&]
        {
            // Kerning could split the word into pieces with adjustments between them, and the
            // search for (Tagged)Tj would miss it.
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 12);
            int id = PDF_begin_item(p, "P", "");
            PDF_show_xy(p, "Tagged", 50, 700);
            PDF_end_item(p, id);
        },
        "tagged=true");
    // The marked content must enclose the whole text object: BDC comes before BT, and EMC after
    // ET.
    EXPECT_NE(std::string::npos, content.find("/P<</MCID 0>>BDC\nBT\n")) << content;
    EXPECT_NE(std::string::npos, content.find("(Tagged)Tj\nET\nEMC\n")) << content;
    // This reads the text by way of the structure tree, so it also shows that MCID 0 is tied to a
    // structure element.
    std::string tree = vtest::ToolOutput("pdfinfo -struct-text", path);
    EXPECT_NE(std::string::npos, tree.find("Tagged")) << tree;
}

TEST_F(TextTest, AutospaceEndsTaggedTextWithASpace)
{
    std::string content = Content(
        [&]
        {
            PDF_set_option(p, "autospace=true");
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 12);
            int id = PDF_begin_item(p, "P", "");
            PDF_show_xy(p, "one", 50, 700);
            PDF_show(p, "two");
            PDF_end_item(p, id);
        },
        "tagged=true");
    // Each show call gets its own space, the last one included, and the space is part of the shown
    // string.
    EXPECT_NE(std::string::npos, content.find("(one )Tj\n(two )Tj\n")) << content;
}

TEST_F(TextTest, GlyphWithoutCodeInAUnicodeCMapIsWrittenByItsCid)
{
    if (!vtest::HavePopplerCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    std::string logname = Path("cidnocode.log");
    std::string content = Content(
        [&]
        {
            PDF_set_option(p, (std::string("SearchPath={") + vtest::kPopplerCMaps + "}").c_str());
            PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
            int song = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-H", "");
            PDF_setfont(p, song, 10);
            PDF_set_text_option(p, "textformat=utf16be");
            PDF_show_xy2(p, "\x4e\x2d", 2, 50, 700);
            // CID 22031 (0x560F) of Adobe-GB1 has no Unicode value, so UniGB-UCS2-H has no code
            // for it; its width was counted, so it must not vanish
            const pdc_ushort cid[1] = {22031};
            // A negative result means no Unicode value; without that the string below would not
            // reach the fallback to the CID.
            ASSERT_LT(pdf_text_glyph2unicode(p, Font(song), cid[0]), 0);
            pdf_begin_text(p);
            // Writes only the string, so the text object is begun before it and the Tj operator is
            // added by hand after it.
            pdf_put_codetext(p, Font(song), cid, 0, 0, -1);
            pdc_puts(p->out, "Tj\n");
            PDF_set_option(p, "logging={disable}");
        });
    EXPECT_NE(std::string::npos, content.find("<560f>Tj\n")) << content;
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(
        std::string::npos,
        log.find("CID 22031 has no code in the CMap of font 'STSong-Light': written by its CID"))
        << log;
}

TEST_F(TextTest, UnicodeCheckRefusesPrivateUseGlyphs)
{
    // documents that demand Unicode for every glyph need embedded fonts, which only font
    // files give; the check itself is run on a standard font that maps glyphs to the PUA
    std::string msg;
    int errnum = PageErr(
        [&]
        {
            int symbol = PDF_load_font(p, "Symbol", 0, "builtin", "");
            pdf_font *f = Font(symbol);
            pdc_ushort pua = 0, alpha = 0;
            // Glyph 0 is left out because 0 stands for "not found" in pua and alpha.
            for (int g = 1; g < f->ft.numglyphs; ++g)
            {
                int u = pdf_text_glyph2unicode(p, f, g);
                // U+E000 to U+F8FF is the private use area of the BMP; the first glyph that maps
                // into it is kept.
                if (u >= 0xE000 && u <= 0xF8FF && pua == 0)
                    pua = (pdc_ushort)g;
                if (u == 0x03B1)
                    alpha = (pdc_ushort)g;
            }
            ASSERT_NE(0, pua);
            const pdc_ushort ok[1] = {alpha};
            pdf_check_textstring_unicode(p, f, ok, 0, 0); // passes
            // The allowed glyph comes first, so the check has to go on to the second one. The last
            // two arguments are the first and last index, both included: 0, 0 for one glyph and 0,
            // 1 for two.
            const pdc_ushort bad[2] = {alpha, pua};
            pdf_check_textstring_unicode(p, f, bad, 0, 1);
        },
        &msg);
    EXPECT_EQ(3366, errnum);
    EXPECT_NE(std::string::npos, msg.find("Text string with PUA Unicode character U+F")) << msg;
    EXPECT_NE(std::string::npos, msg.find(" needs ActualText in PDF/A-2a/3a and PDF/UA")) << msg;
}

TEST_F(TextTest, ReplacedGlyphsKeepTheirTextAsActualText)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false textformat=utf8 glyphcheck=replace");
            PDF_setfont(p, font, 12);
            int id = PDF_begin_item(p, "P", "");
            // The literal is cut after \xad because "b" is a hex digit and would be read as part
            // of the escape.
            PDF_show_xy(p,
                        "a\xe4\xb8\xad"
                        "b",
                        50, 700); // a CJK character Helvetica lacks
            PDF_end_item(p, id);
        },
        "tagged=true");
    size_t span = content.find("/Span<</ActualText");
    ASSERT_NE(std::string::npos, span) << content;
    // The Span has to be open before the first string is shown, or the replacement glyph would lie
    // outside its ActualText.
    EXPECT_LT(span, content.find("Tj\n")) << content;
    // Two EMC in a row: the inner one closes the Span, the outer one the P item.
    EXPECT_NE(std::string::npos, content.find("Tj\nET\nEMC\nEMC\n")) << content;
}
