// Kerning, the font parameters and the conformance rules of PDF/A, PDF/X and PDF/UA.
#include "font_test_util.h"

#include <functional>

using vtest::FontTest;

// Asks loaded fonts for kerning amounts, sets and reads font parameters, and checks which loads
// the conformance rules refuse. Option strings become a `pdf_font_options` record, which the
// loader stores in the font and which `pdf_check_textfont_options` judges against the open
// document. Some tests go through a whole load, others fill or check such a record directly to
// reach one rule alone. Where a call is expected to raise an error inside a document, the test
// opens a new document or takes a new object before it goes on.
TEST_F(FontTest, KernAmount)
{
    ASSERT_EQ(1, PDF_begin_document(p, Path("kern.pdf").c_str(), 0, ""));
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    fnt_font *ft = &Font(h)->ft;
    // Kerning is asked by glyph id, not by character, and ids belong to one font. They are looked
    // up in each font's own table, which is why Times-Roman gets its own lookups below.
    int space = fnt_unicode2gid(ft, 0x20), a = fnt_unicode2gid(ft, 'A');
    int n = ft->numglyphs;
    int t = fnt_unicode2gid(ft, 'T');
    EXPECT_EQ(-120.0, PDF_get_kern_amount(p, h, a, t));
    EXPECT_EQ(-50.0, PDF_get_kern_amount(p, h, space, t));
    // space/A is a pair of Times-Roman; Helvetica's metrics have none
    EXPECT_EQ(0.0, PDF_get_kern_amount(p, h, space, a));
    int times = PDF_load_font(p, "Times-Roman", 0, "winansi", "");
    fnt_font *tt = &Font(times)->ft;
    EXPECT_EQ(-55.0, PDF_get_kern_amount(p, times, fnt_unicode2gid(tt, 0x20), fnt_unicode2gid(tt, 'A')));
    EXPECT_EQ(0.0, PDF_get_kern_amount(p, h, a, a));
    EXPECT_EQ(0.0, PDF_get_kern_amount(p, h, n, a)); // accepted, no pair names it

    std::string msg;
    // The parameter acts when the amount is asked for: the font already has its pairs, and A/T
    // gives 0 instead of -120 without a new load.
    PDF_set_parameter(p, "kerning", "false");
    EXPECT_EQ(0.0, PDF_get_kern_amount(p, h, a, t));
    PDF_set_parameter(p, "kerning", "true");

    EXPECT_EQ(1106, Errnum([&] { PDF_get_kern_amount(p, h, -1, a); }, &msg));
    EXPECT_EQ("Integer parameter 'gidleft' has bad value -1", msg);
    auto again = [&]
    {
        PDF_begin_document(p, Path("kern.pdf").c_str(), 0, "");
        return PDF_load_font(p, "Helvetica", 0, "winansi", "");
    };
    // Both the document and the handle are renewed after the error above. The glyph ids `a` and
    // `n` stay valid, because the same font is loaded again.
    h = again();
    // The glyph count itself is accepted as an id, as the call with `n` above shows, so the first
    // refused value is `n + 1`.
    EXPECT_EQ(1106, Errnum([&] { PDF_get_kern_amount(p, h, a, n + 1); }, &msg));
    EXPECT_EQ("Integer parameter 'gidright' has bad value " + std::to_string(n + 1), msg);
    h = again();
    // No font was loaded under this handle, so the call fails on the handle before the glyph ids
    // matter.
    EXPECT_EQ(1118, Errnum([&] { PDF_get_kern_amount(p, h + 5, 1, 1); }, &msg));
}

TEST_F(FontTest, KerningPairsAreNotReadWithReadkerningOff)
{
    ASSERT_EQ(1, PDF_begin_document(p, Path("kern.pdf").c_str(), 0, ""));
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "readkerning=false");
    fnt_font *ft = &Font(h)->ft;
    // The same pair gives -120 when the pairs are read. Here it gives 0 although kerning was not
    // switched off, because the font holds no pairs.
    EXPECT_EQ(0.0, PDF_get_kern_amount(p, h, fnt_unicode2gid(ft, 'A'), fnt_unicode2gid(ft, 'T')));
}

TEST_F(FontTest, ConformanceOfStandardFonts)
{
    // Each row opens a document with `doc` and loads `font` with `opts`; 0 means that the load
    // must succeed. PDF/X-2:2003 accepts Helvetica without embedding, but the same load with
    // `optimizeinvisible` ends in 2722.
    struct Case
    {
        const char *doc, *font, *opts;
        int errnum;
        const char *msg;
    } cases[] = {
        {"pdfa=PDF/A-1b:2005", "Helvetica", "", 3306,
         "Font 'Helvetica' with encoding 'winansi': Font must be embedded in PDF/A (load a font file with option 'embedding', e.g. DejaVu Sans through 'FontOutline'; the standard fonts have no file to embed)"},
        {"pdfx=PDF/X-4", "Helvetica", "", 2720,
         "Font 'Helvetica' with encoding 'winansi': Font must be embedded in PDF/X (load a font file with option 'embedding', e.g. DejaVu Sans through 'FontOutline'; the standard fonts have no file to embed)"},
        {"pdfua=PDF/UA-1", "Helvetica", "", 12042,
         "Font 'Helvetica' with encoding 'winansi': Font must be embedded in PDF/UA (load a font file with option 'embedding', e.g. DejaVu Sans through 'FontOutline'; the standard fonts have no file to embed)"},
        {"pdfx=PDF/X-2:2003", "Helvetica", "", 0, nullptr},
        {"pdfx=PDF/X-2:2003", "Helvetica", "optimizeinvisible", 2722,
         "Font 'Helvetica' with encoding 'winansi': Font must be embedded in PDF/X-1 and PDF/X-3 (even for invisible text)"},
        {"", "Helvetica", "replacementchar=0", 0, nullptr},
        {"", "Helvetica", "vertical", 2536,
         "Font 'Helvetica' with encoding 'winansi': Option 'vertical' not supported for font type 'Type1'"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("conformance.pdf");
        std::string msg;
        int h = 0;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, path.c_str(), 0, c.doc);
                h = PDF_load_font(p, c.font, 0, "winansi", c.opts);
            },
            &msg);
        // A load may fail by returning -1 instead of raising an error. The number and text then
        // come from the object, so both kinds of failure are compared alike.
        if (errnum == 0 && h == -1)
        {
            errnum = PDF_get_errnum(p);
            msg = PDF_get_errmsg(p);
        }
        EXPECT_EQ(c.errnum, errnum) << c.doc << " " << c.opts;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg) << c.doc;
        }
        // A row leaves its document open and perhaps an error behind; a new object keeps both from
        // the next row.
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(FontTest, ReplacementCharacterZeroInPdfx4)
{
    // the replacement check of PDF/X-4 comes after embedding, which standard fonts lack, so
    // it is reached only through the check of a font record directly
    std::string path = Path("replchar.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfx=PDF/X-4"));
    pdf_font font;
    // The record is made by hand and never enters the font table. Zeroing it first gives the
    // fields that are not set below a defined value.
    memset(&font, 0, sizeof font);
    // Without this the check would end at the embedding rule with 2720, as the last lines of the
    // test show, and never reach the replacement character.
    font.opt.embedding = 1;
    font.opt.unicodemap = 1;
    font.opt.replacementchar = 0;
    EXPECT_EQ(0, pdf_check_textfont_options(p, -1, &font));
    EXPECT_EQ(3344, PDF_get_errnum(p));
    EXPECT_STREQ("Replacement character 'U+0000' not allowed in PDF/A, PDF/UA and PDF/X-4/5",
                 PDF_get_errmsg(p));
    font.opt.replacementchar = -1;
    // Only `replacementchar` changed from 0 to -1, so the refusal above was due to that value
    // alone.
    EXPECT_EQ(1, pdf_check_textfont_options(p, -1, &font));
    // the default font of a textflow is held to the same rules
    font.opt.internal = 1;
    font.opt.embedding = 0;
    EXPECT_EQ(0, pdf_check_textfont_options(p, -1, &font));
    EXPECT_EQ(2720, PDF_get_errnum(p));
}

TEST_F(FontTest, FontParameters)
{
    ASSERT_EQ(1, PDF_begin_document(p, Path("params.pdf").c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    std::string msg;
    EXPECT_EQ(2240, Errnum([&] { PDF_get_parameter(p, "fontname", 0); }, &msg));
    EXPECT_EQ("No font set for option 'fontname'", msg);

    // the legacy defaults reach later loads
    PDF_set_parameter(p, "unicodemap", "false");
    PDF_set_parameter(p, "autosubsetting", "false");
    // The limit is given in percent and stored as a fraction, 20 becoming 0.2, while the minimum
    // size below is stored as given. Both must be set before the load that is to use them.
    PDF_set_value(p, "subsetlimit", 20);
    PDF_set_value(p, "subsetminsize", 10);
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    EXPECT_EQ(0, Font(h)->opt.unicodemap);
    EXPECT_EQ(0, Font(h)->opt.autosubsetting);
    EXPECT_DOUBLE_EQ(0.2, Font(h)->opt.subsetlimit);
    EXPECT_DOUBLE_EQ(10.0, Font(h)->opt.subsetminsize);
    EXPECT_EQ(1104, Errnum([&] { PDF_set_parameter(p, "unicodemap", "maybe"); }));
}

TEST_F(FontTest, LoadOptionRecord)
{
    struct Case
    {
        const char *opts;
        std::function<void(const pdf_font_options &)> check;
    } cases[] = {
        {"subsetlimit=50", [](const pdf_font_options &o) { EXPECT_DOUBLE_EQ(0.5, o.subsetlimit); }},
        {"subsetlimit=50%", [](const pdf_font_options &o) { EXPECT_DOUBLE_EQ(0.5, o.subsetlimit); }},
        {"kerning=false readkerning=true",
         [](const pdf_font_options &o) { EXPECT_EQ(1, o.readkerning); }},
        {"kerning=false",
         [](const pdf_font_options &o)
         {
             // Switching kerning off also switches off reading the pairs, and the mask bit marks
             // `readkerning` as set although the client did not name it. In the row before, an
             // explicit `readkerning=true` wins over this.
             EXPECT_EQ(0, o.readkerning);
             EXPECT_TRUE(o.mask & PDF_FO_READKERNING);
         }},
        {"subsetting=true autosubsetting=true",
         [](const pdf_font_options &o) { EXPECT_EQ(0, o.autosubsetting); }},
        {"skipembedding={latincore metricsonly}",
         [](const pdf_font_options &o) { EXPECT_EQ(9, o.skipembedding); }},
        {"fontwarning=false", [](const pdf_font_options &o) { EXPECT_EQ(0, o.errorpolicy); }},
        {"fontwarning=true", [](const pdf_font_options &o) { EXPECT_EQ(1, o.errorpolicy); }},
    };
    for (const auto &c : cases)
    {
        pdf_font_options fo;
        // Fills the record with defaults before the parsed options are laid over it; an option
        // that the list does not name keeps its default.
        pdf_init_font_options(p, &fo);
        pdc_option_result *r = pdc_parse_optionlist(p->pdc, c.opts, pdf_load_font_options, pdc_true);
        pdf_get_font_options(p, &fo, r);
        // Names the option list in a failure message, since the checks inside the lambdas do not
        // know their row.
        SCOPED_TRACE(c.opts);
        c.check(fo);
        pdf_cleanup_font_options(p, &fo);
    }
    // the metadata describes a font program: a font without one cannot carry it
    std::string msg;
    EXPECT_EQ(2522, LoadErr("Helvetica", "winansi", "metadata={}", &msg));
    EXPECT_EQ("Font 'Helvetica' with encoding 'winansi': Metadata requires embedding", msg);
}
