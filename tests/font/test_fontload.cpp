// Loading the standard fonts: handles, the cache, style mapping, encodings, errors, closing.
#include "font_test_util.h"

#include <algorithm>

#include "options/pdc_encoding.h"

using vtest::FontTest;

// Loads standard fonts through the client API on the fixture's object `p` and compares the
// returned handles, the error numbers with their messages, and the font records behind
// `Font(handle)`. A handle is the slot of a font in a table held by `p`, so an expected number
// depends on which loads came before it in the same test. Repeated requests, style suffixes and
// aliases are checked by comparing handles: equal handles mean that one loaded font serves both
// requests. Tests that need the result in a file write a document and read it back with qpdf,
// `pdffonts` or `pdftotext`.
TEST_F(FontTest, SameRequestSameHandleOtherEncodingNewHandle)
{
    int a = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int b = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int c = PDF_load_font(p, "Helvetica", 0, "iso8859-2", "");
    int d = PDF_load_font(p, "Times-Roman", 0, "winansi", "");
    // Handles are given out from 0 upwards. The second winansi request shares slot 0, so the
    // iso8859-2 load takes 1 and Times-Roman takes 2, not 3.
    EXPECT_EQ(0, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(1, c);
    EXPECT_EQ(2, d);
    // object scope keeps fonts and reserves no object number
    EXPECT_TRUE(Font(a)->usage & PDF_FONT_KEPT);
    EXPECT_EQ(-1, Font(a)->obj_id);
    EXPECT_STREQ("Helvetica", Font(a)->ft.name);
}

TEST_F(FontTest, ErrorsOfTheLoader)
{
    // The two names lie on either side of the limit: 129 characters end in 7007, while 128 pass
    // the length check and get as far as the font search, which fails with 2516.
    std::string name129(129, 'A');
    std::string name128(128, 'A');
    struct Case
    {
        const char *what;
        std::string name, enc, opts;
        // A row with 0 here does not expect success: it only demands handle -1 and some error
        // number, without fixing the number or the text.
        int errnum;
        std::string msg;
    } cases[] = {
        {"no encoding", "Helvetica", "", "", 1428, "Required option 'encoding' is missing"},
        {"no name", "", "winansi", "", 1428, "Required option 'fontname' is missing"},
        {"name too long", name129, "winansi", "errorpolicy=return", 7007,
         "Font '" + name129 + "' with encoding 'winansi': Font name too long (max. 128 characters)"},
        {"128 characters pass the length check", name128, "winansi", "errorpolicy=return", 2516,
         "Font '" + name128 + "' with encoding 'winansi': Font file (AFM, PFM, TTF, OTF etc.) or host font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', or add its folder to 'SearchPath')"},
        {"unknown font", "NoSuchFont", "winansi", "", 2516,
         "Font 'NoSuchFont' with encoding 'winansi': Font file (AFM, PFM, TTF, OTF etc.) or host font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', or add its folder to 'SearchPath')"},
        {"monospace on a standard font", "Courier", "winansi", "monospace=500", 1430,
         "Font 'Courier' with encoding 'winansi': Option 'monospace' ignored (doesn't have any effect)"},
        {"unknown encoding", "Helvetica", "nosuchencoding", "errorpolicy=return", 0, ""},
        {"embedding without outline file", "Helvetica", "winansi", "embedding", 2517,
         "Font 'Helvetica' with encoding 'winansi': Font cannot be embedded (PFA or PFB font file not found)"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        // Starts as a valid handle, so that a -1 seen below can only have been stored by the load.
        int handle = 0;
        int errnum = LoadErr(c.name, c.enc, c.opts, &msg, &handle);
        if (c.errnum == 0)
        {
            EXPECT_EQ(-1, handle) << c.what;
            EXPECT_NE(0, errnum) << c.what;
            continue;
        }
        EXPECT_EQ(c.errnum, errnum) << c.what;
        EXPECT_EQ(c.msg, msg) << c.what;
    }
    // the prefix of a failed load does not stick to later errors
    std::string msg;
    // The message is compared whole, so a leading "Font ... with encoding ..." left over from an
    // earlier load would make it differ.
    EXPECT_EQ(1428, LoadErr("Helvetica", "", "", &msg));
    EXPECT_EQ("Required option 'encoding' is missing", msg);
}

TEST_F(FontTest, ErrorPolicyReturnGivesMinusOneAndKeepsTheObjectUsable)
{
    EXPECT_EQ(-1, PDF_load_font(p, "NoSuchFont", 0, "winansi", "errorpolicy=return"));
    EXPECT_EQ(2516, PDF_get_errnum(p));
    // The failed load used up no slot: the first font that loads still gets handle 0.
    EXPECT_EQ(0, PDF_load_font(p, "Helvetica", 0, "winansi", ""));
}

TEST_F(FontTest, StyleMappingOfStandardFonts)
{
    // A style may come from a suffix of the name or from the option `fontstyle`. Either way the
    // load ends at a standard font with its own name, e.g. "Helvetica,Italic" becomes
    // Helvetica-Oblique.
    struct Case
    {
        const char *name, *opts, *expect;
    } cases[] = {
        {"Helvetica,Bold", "", "Helvetica-Bold"},
        {"Helvetica", "fontstyle=bold", "Helvetica-Bold"},
        {"Helvetica,Italic", "", "Helvetica-Oblique"},
        {"Helvetica,Oblique", "", "Helvetica-Oblique"},
        {"Courier,Bold,Italic", "", "Courier-BoldOblique"},
        {"Times,Bold", "", "Times-Bold"},
        {"Times", "", "Times-Roman"},
        {"Times-Roman", "fontstyle=bolditalic", "Times-BoldItalic"},
    };
    for (const auto &c : cases)
    {
        int h = PDF_load_font(p, c.name, 0, "winansi", c.opts);
        // Stops the test on a failed load, because the lines below would otherwise look up the
        // record of handle -1.
        ASSERT_GE(h, 0) << c.name;
        EXPECT_STREQ(c.expect, Font(h)->ft.name) << c.name;
        // `apiname` holds the mapped name too, not the one the client passed: "Times" is stored as
        // Times-Roman.
        EXPECT_STREQ(c.expect, Font(h)->apiname) << c.name;
        // The style is part of the chosen face, so none is left over in the options of the record.
        EXPECT_EQ(0, Font(h)->opt.fontstyle) << c.name;
    }
    // the mapped request finds the font loaded by its own name
    EXPECT_EQ(PDF_load_font(p, "Helvetica-Bold", 0, "winansi", ""),
              PDF_load_font(p, "Helvetica,Bold", 0, "winansi", ""));
    std::string msg;
    // A repeated Bold is not folded into Helvetica-BoldOblique; the request ends as a font that
    // was not found.
    EXPECT_EQ(2516, LoadErr("Helvetica,Bold,Bold,Italic", "winansi", "", &msg));
}

TEST_F(FontTest, EncodingSetUp)
{
    int w = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    // `outenc` is the encoding the font is written with, and `outenc_isbase` is 1 when this is one
    // of the predefined PDF encodings, as for winansi here and pdfdoc below.
    EXPECT_EQ(pdc_winansi, Font(w)->ft.outenc);
    EXPECT_EQ(1, Font(w)->outenc_isbase);

    int l9 = PDF_load_font(p, "Helvetica", 0, "iso8859-15", "");
    EXPECT_EQ(pdc_winansi, Font(l9)->ft.outenc);
    ASSERT_NE(nullptr, Font(l9)->codemap);
    // The font is written as WinAnsi although the client's text is iso8859-15, so `codemap`
    // translates the codes. The euro sign is 0xA4 in iso8859-15 and 0x80 in WinAnsi.
    EXPECT_EQ(0x80, Font(l9)->codemap[0xA4]); // U+20AC

    int l2 = PDF_load_font(p, "Helvetica", 0, "iso8859-2", "");
    // iso8859-2 has characters that WinAnsi lacks, such as U+0104. The font therefore keeps its
    // own codes under a custom encoding and needs no `codemap`.
    EXPECT_EQ(pdc_custom, Font(l2)->ft.outenc);
    EXPECT_EQ(0, Font(l2)->outenc_isbase);
    EXPECT_EQ(nullptr, Font(l2)->codemap);

    int pd = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "");
    EXPECT_EQ(pdc_pdfdoc, Font(pd)->ft.outenc);
    EXPECT_EQ(1, Font(pd)->outenc_isbase);

    int sym = PDF_load_font(p, "Symbol", 0, "builtin", "");
    EXPECT_EQ(pdc_builtin, Font(sym)->ft.outenc);
    // One-byte codes can reach at most 256 glyphs, however many the font has.
    EXPECT_LE(Font(sym)->numusableglyphs, 256);
    // For a symbol font, "auto" ends at the builtin encoding.
    int zadb = PDF_load_font(p, "ZapfDingbats", 0, "auto", "");
    EXPECT_EQ(pdc_builtin, Font(zadb)->ft.enc);

    // A text font asked for its builtin encoding gets the standard encoding instead, unlike Symbol
    // above.
    int std = PDF_load_font(p, "Helvetica", 0, "builtin", "");
    EXPECT_EQ(pdc_stdenc, Font(std)->ft.enc);

    int uni = PDF_load_font(p, "Helvetica", 0, "unicode", "");
    EXPECT_EQ(0, Font(uni)->nextcode);
    EXPECT_EQ(pdc_custom, Font(uni)->ft.outenc);
    // Codes of a unicode font take two bytes in the text.
    EXPECT_EQ(2, Font(uni)->codesize);

    // glyphs that text output needs, and the replacement character
    EXPECT_NE(0, Font(w)->spacegid);
    // The default replacement character is U+00A0, the no-break space.
    EXPECT_EQ(0xA0, Font(w)->replacementchar);
}

TEST_F(FontTest, VerticalPrefix)
{
    // "@" makes a font vertical, vertical=false only warns; a Type 1 font cannot be vertical
    std::string logname = Path("vertical.log");
    // The ignored option raises no error, so the log is the only place to see it. The warning
    // class is switched on before the load for that reason.
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
    // The "@" wins over `vertical=false`: the font stays vertical, and the check of the font type
    // then refuses it with 2536.
    EXPECT_EQ(-1, PDF_load_font(p, "@Helvetica", 0, "winansi", "vertical=false"));
    EXPECT_EQ(2536, PDF_get_errnum(p));
    // The message names the font without its "@".
    EXPECT_STREQ("Font 'Helvetica' with encoding 'winansi': Option 'vertical' not supported for font type 'Type1'",
                 PDF_get_errmsg(p));
    PDF_set_option(p, "logging={disable}");
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(std::string::npos,
              log.find("Option 'vertical' ignored because of predefined CMap or font name")) << log;
}

TEST_F(FontTest, CloseFont)
{
    int a = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int b = PDF_load_font(p, "Courier", 0, "winansi", "");
    int c = PDF_load_font(p, "Symbol", 0, "builtin", "");
    PDF_close_font(p, b);
    // Courier had slot 1. Closing it frees the slot, and the next new font takes it, so
    // `fonts_number` stays at 3 and the handles of the other fonts do not move.
    EXPECT_EQ(b, PDF_load_font(p, "Times-Roman", 0, "winansi", ""));
    EXPECT_EQ(3, p->fonts_number);

    // used fonts stay; the message names the handle as the client counts it
    pdf_mark_font_used(p, c);
    std::string msg;
    EXPECT_EQ(2570, Errnum([&] { PDF_close_font(p, c); }, &msg));
    EXPECT_EQ("Font '2' cannot be closed (already used on a page)", msg);
    // Only slots 0 to 2 exist, so 7 fails as a bad handle before any question of use arises.
    EXPECT_EQ(1118, Errnum([&] { PDF_close_font(p, 7); }, &msg));
    (void)a;
}

// Text in a font closed after it was set finds no font; the font loaded into the freed slot
// is not taken for it, and a font set then writes its resource.
TEST_F(FontTest, TextInAClosedFontIsRefused)
{
    std::string path = Path("closed_current_font.pdf");
    // a page whose current font was closed; `reload` loads Courier into the freed slot
    auto page = [&](bool reload)
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        PDF_setfont(p, h, 12);
        PDF_close_font(p, h);
        if (reload)
        {
            // Courier must land in the same slot, or the test would not show that an equal handle
            // is not enough to make it the current font.
            EXPECT_EQ(h, PDF_load_font(p, "Courier", 0, "winansi", ""));
        }
    };
    std::string msg;
    page(false);
    EXPECT_EQ(2238, Errnum([&] { PDF_show_xy(p, "gone", 72, 700); }, &msg));
    EXPECT_EQ("No font set for text (give option 'font', or 'fontname' with 'encoding')", msg);
    page(true);
    // The slot holds a valid font again, yet the text is refused: the font that was set is gone,
    // and Courier was never set.
    EXPECT_EQ(2238, Errnum([&] { PDF_continue_text(p, "still gone"); }));

    page(true);
    // Slot 0 now holds Courier. Setting it explicitly makes it the current font, and the text
    // below is accepted.
    PDF_setfont(p, 0, 12);
    PDF_show_xy(p, "in Courier", 72, 700);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string out;
    EXPECT_EQ(0, vtest::RunCommand("pdftotext " + vtest::ShellQuote(path) + " -", &out));
    EXPECT_EQ("in Courier\n\n\f", out);
    // Finding Courier in the file shows that `PDF_setfont` wrote its resource, although the same
    // handle had been set before for Helvetica.
    EXPECT_NE(std::string::npos, vtest::ToolOutput("pdffonts", path).find("Courier"));
}

TEST_F(FontTest, CloseFontCountsFromOneForOneBasedClients)
{
    PDF_set_parameter(p, "hastobepos", "true");
    int a = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    EXPECT_EQ(1, a);
    // Internal functions count from 0 even when the client counts from 1: slot 0 here is the
    // client's handle 1, and the message below must show 1.
    pdf_mark_font_used(p, 0);
    std::string msg;
    EXPECT_EQ(2570, Errnum([&] { PDF_close_font(p, a); }, &msg));
    EXPECT_EQ("Font '1' cannot be closed (already used on a page)", msg);
}

TEST_F(FontTest, LoadedButUnusedFontIsNotWritten)
{
    std::string path = Path("unused_font.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    // Inside a document a load reserves an object number at once. The font is never used, so no
    // object is written under that number, and qpdf must still accept the file.
    EXPECT_GT(Font(h)->obj_id, 0);
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_EQ(2, std::count(fonts.begin(), fonts.end(), '\n')) << fonts; // the header only
    EXPECT_EQ(std::string::npos, vtest::QdfText(path).find("/Font"));
    // a font of the document is gone with it: the next document starts at handle 0
    EXPECT_EQ(0, p->fonts_number);
}

TEST_F(FontTest, FontsOfObjectScopeSurviveDocuments)
{
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    WritePages(Path("kept1.pdf"), 1);
    // The document in between did not remove the font: the same request finds it under its old
    // handle.
    EXPECT_EQ(h, PDF_load_font(p, "Helvetica", 0, "winansi", ""));
    EXPECT_EQ(-1, Font(h)->obj_id);
    EXPECT_QPDF_OK(Path("kept1.pdf"));
}

TEST_F(FontTest, FontnameAliases)
{
    // The list is read in pairs of alias and target: Chain1 stands for Chain2, and Chain2 for
    // Helvetica. The load follows both steps.
    PDF_set_option(p, "FontnameAlias={Chain1 Chain2 Chain2 Helvetica}");
    PDF_set_option(p, "FontnameAlias={LoopA LoopB LoopB LoopA}");
    int h = PDF_load_font(p, "Chain1", 0, "winansi", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("Helvetica", Font(h)->ft.name);
    // The alias is resolved before the cache is searched, so both names share one handle.
    EXPECT_EQ(h, PDF_load_font(p, "Helvetica", 0, "winansi", ""));
    // a cycle ends at once: the name is looked up as given and found nowhere
    std::string msg;
    EXPECT_EQ(2516, LoadErr("LoopA", "winansi", "", &msg));
}

TEST_F(FontTest, FindfontAndClosingInsideADocument)
{
    std::string path = Path("findfont.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int a = PDF_findfont(p, "Helvetica", "winansi", 0);
    // `PDF_findfont` without embedding and a load with empty options are the same request to the
    // cache.
    EXPECT_EQ(a, PDF_load_font(p, "Helvetica", 0, "winansi", ""));
    int b = PDF_load_font(p, "Courier", 0, "winansi", "");
    // Read before the font is closed, since the record must not be used afterwards.
    int reserved = Font(b)->obj_id;
    EXPECT_GT(reserved, 0);
    // the closed font's number becomes a free entry
    PDF_close_font(p, b);
    // Marks Helvetica as used without writing text; an unused font would be left out of the file.
    pdf_mark_font_used(p, a);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_NE(std::string::npos, fonts.find("Helvetica")) << fonts;
    EXPECT_EQ(std::string::npos, fonts.find("Courier")) << fonts;

    std::string msg;
    // The last argument asks for embedding: 1 fails with 2517 because Helvetica has no outline
    // file here, and 2 is out of range and fails as a bad parameter.
    EXPECT_EQ(2517, Errnum([&] {
        PDF_begin_document(p, path.c_str(), 0, "");
        PDF_findfont(p, "Helvetica", "winansi", 1);
    }, &msg));
    EXPECT_EQ(1106, Errnum([&] {
        PDF_begin_document(p, path.c_str(), 0, "");
        PDF_findfont(p, "Helvetica", "winansi", 2);
    }, &msg));
}
