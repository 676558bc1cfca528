// Type 3 glyphs drawn with transparency: their font is marked as using transparency, and a
// page that sets the font is marked as containing transparency, as a page with transparent
// drawing of its own is.
#include "text_test_util.h"

#include "document/pdf_doc_priv.h"

namespace
{

struct FontTransparency : vtest::TextTest
{
    bool PageTransparent(int page) { return p->document->pages->pages[page].usestransparency != 0; }

    // A Type 3 font `name` whose glyph A, a box 600 units wide, is drawn after `draw`.
    void DefineFont(const char *name, const std::function<void()> &draw, const char *opts = "")
    {
        PDF_begin_font(p, name, 0, 0.001, 0, 0, 0.001, 0, 0, opts);
        PDF_begin_glyph_ext(p, 0, "width=600");
        PDF_end_glyph(p);
        PDF_begin_glyph_ext(p, 'A', "code=65 width=600 boundingbox={0 0 600 700}");
        draw();
        PDF_rect(p, 0, 0, 600, 700);
        PDF_fill(p);
        PDF_end_glyph(p);
        PDF_end_font(p);
    }
};

// The font is set by setfont on page 1 and by the text option on page 2.
TEST_F(FontTransparency, PagesSettingTheFontAreMarked)
{
    struct Row
    {
        const char *what;
        const char *gstate; // null: the glyph sets none
        bool transparent;
        int gray; // the glyph's grey over white, -1 not looked at
    } rows[] = {
        {"fill opacity 0.5", "opacityfill=0.5", true, 128},
        // the readers draw a shape glyph with a blend mode in ways of their own
        {"blend mode", "blendmode=Multiply", true, -1},
        {"opaque graphics state", "opacityfill=1 linewidth=2", false, 0},
        {"no graphics state", nullptr, false, 0},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        if (p == nullptr)
            p = env.New();
        path = Path(std::string("fonttransp-") + std::to_string(&row - rows) + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        DefineFont("Boxes", [&] {
            if (row.gstate != nullptr)
                PDF_set_gstate(p, PDF_create_gstate(p, row.gstate));
        });
        int h = PDF_load_font(p, "Boxes", 0, "builtin", "");
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(row.transparent, (Font(h)->propflags & PDF_PROP_TRANSPARENCY) != 0);

        PDF_begin_page_ext(p, 200, 200, "");
        PDF_setfont(p, h, 100);
        PDF_show_xy(p, "A", 20, 20);
        EXPECT_EQ(row.transparent, PageTransparent(1));
        PDF_end_page_ext(p, "");

        PDF_begin_page_ext(p, 200, 200, "");
        PDF_set_text_option(p, ("font=" + std::to_string(h) + " fontsize=100").c_str());
        PDF_show_xy(p, "A", 20, 20);
        EXPECT_EQ(row.transparent, PageTransparent(2));
        PDF_end_page_ext(p, "");

        // a page with only opaque text stays unmarked
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 10);
        PDF_show_xy(p, "A", 20, 20);
        EXPECT_FALSE(PageTransparent(3));
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);

        std::vector<std::string> files;
        ASSERT_TRUE(vtest::RenderWithBoth(path, Path("fonttransp"), &files));
        for (const std::string &file : files)
        {
            vtest::Image img;
            ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
            int gray = atoi(vtest::Pixel(img, 50, 50).c_str());
            if (row.gray >= 0)
            {
                EXPECT_NEAR(row.gray, gray, 3) << file;
            }
        }
        PDF_delete(p);
        p = nullptr;
    }
}

// The mark reaches copies made before the outlines were drawn (metrics first), fonts whose
// glyphs show text in a transparent font, and patterns that do.
TEST_F(FontTransparency, CopiesAndFontsUsingTheFontAreMarked)
{
    path = TestPath();
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    auto transparent = [&] { PDF_set_gstate(p, PDF_create_gstate(p, "opacityfill=0.5")); };
    DefineFont("Boxes", [] {}, "widthsonly");
    int copy = PDF_load_font(p, "Boxes", 0, "winansi", "");
    ASSERT_GE(copy, 0) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_setfont(p, copy, 100);
    PDF_show_xy(p, "A", 20, 20);
    EXPECT_FALSE(PageTransparent(1)) << "no outline drew transparency yet";
    PDF_end_page_ext(p, "");
    DefineFont("Boxes", transparent); // the outline pass
    EXPECT_TRUE(Font(copy)->propflags & PDF_PROP_TRANSPARENCY);

    DefineFont("Inner", transparent);
    int inner = PDF_load_font(p, "Inner", 0, "builtin", "");
    DefineFont("Outer", [&] {
        PDF_setfont(p, inner, 1000);
        PDF_show_xy(p, "A", 0, 0);
    });
    int outer = PDF_load_font(p, "Outer", 0, "builtin", "");
    EXPECT_TRUE(Font(outer)->propflags & PDF_PROP_TRANSPARENCY);

    PDF_begin_page_ext(p, 200, 200, "");
    PDF_setfont(p, outer, 100);
    PDF_show_xy(p, "A", 20, 20);
    EXPECT_TRUE(PageTransparent(2));
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_setfont(p, copy, 100);
    EXPECT_TRUE(PageTransparent(3));
    PDF_end_page_ext(p, "");

    // a pattern showing the font: the page that paints with it
    int pattern = PDF_begin_pattern_ext(p, 50, 50, "");
    PDF_setfont(p, inner, 50);
    PDF_show_xy(p, "A", 0, 0);
    PDF_end_pattern(p);
    PDF_begin_page_ext(p, 200, 200, "");
    EXPECT_FALSE(PageTransparent(4));
    PDF_setcolor(p, "fill", "pattern", pattern, 0, 0, 0);
    PDF_rect(p, 0, 0, 200, 200);
    PDF_fill(p);
    EXPECT_TRUE(PageTransparent(4));
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
}

// PDF/A-1 forbids transparency: a glyph refuses it with the error a page gives.
TEST_F(FontTransparency, RefusedInPdfA1)
{
    struct Row
    {
        const char *where;
        bool glyph;
    } rows[] = {{"page", false}, {"Type 3 glyph", true}};
    int errnums[2];
    std::string msgs[2];
    for (const Row &row : rows)
    {
        size_t i = &row - rows;
        errnums[i] = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "pdfa=PDF/A-1b:2005");
                if (row.glyph)
                {
                    PDF_begin_font(p, "Boxes", 0, 0.001, 0, 0, 0.001, 0, 0, "");
                    PDF_begin_glyph_ext(p, 'A', "width=600 boundingbox={0 0 600 700}");
                }
                else
                    PDF_begin_page_ext(p, 200, 200, "");
                PDF_set_gstate(p, PDF_create_gstate(p, "opacityfill=0.5"));
            },
            &msgs[i]);
    }
    EXPECT_EQ(3307, errnums[0]) << msgs[0];
    EXPECT_EQ(errnums[0], errnums[1]) << msgs[1];
    EXPECT_NE(std::string::npos, msgs[1].find("Option 'opacity...' not allowed in PDF/A-1"))
        << msgs[1];
}

} // namespace
