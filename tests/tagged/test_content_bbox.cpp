// The BBox of Figures, Forms and Tables is the union of the content placed in them, in page
// space: painted paths, text lines, images, templates and imported pages, also through the
// transformation and from elements nested inside. Read back by poppler's structure view.
#include "tag_test_util.h"

#include <functional>

namespace
{
using vtest::TagTest;

// Checks the BBox that an element gets from what is drawn while it is open. Each Case holds a
// function that draws, and the test runs it between the begin and end of a Figure or Table,
// finishes the document and looks for the expected box in poppler's structure listing. A template
// of 40 x 30 and an imported page of 200 x 100 are prepared before the element begins and handed
// to each function. A row without an element lets its function begin the Figure itself.
struct Case
{
    const char *name;
    std::function<void(PDF *, int tpl, int page)> body; // draws into the begun element
    const char *bbox;                                   // as poppler prints it
    // Rows are filled in member order and may stop early, so most give only name, body and bbox
    // and take the defaults from here on.
    const char *figure_options = "Alt=x";
    const char *element = "Figure"; // null: the body begins its own
    const char *head = "Figure:"; // the element as poppler names it
};

TEST_F(TagTest, AnElementsBoxIsTheUnionOfItsContentInPageSpace)
{
    // a page to import: 200 x 100
    std::string src = Path("source.pdf");
    // A PDF object of its own writes and closes the source file before p opens it for import.
    PDF *q = PDF_new();
    ASSERT_EQ(1, PDF_begin_document(q, src.c_str(), 0, ""));
    PDF_begin_page_ext(q, 200, 100, "");
    // Smaller than the page on purpose: the import row expects the box of the whole placed page,
    // 300 + 200 * 0.5 = 400 by 400 + 100 * 0.5 = 450, not that of this square.
    PDF_rect(q, 10, 10, 50, 50);
    PDF_fill(q);
    PDF_end_page_ext(q, "");
    PDF_end_document(q, "");
    PDF_delete(q);

    const Case cases[] = {
        {"a filled rectangle", [](PDF *p, int, int) { PDF_rect(p, 20, 200, 50, 50); PDF_fill(p); },
         "[20 200 70 250]"},
        {"a curve by its control points, stroked",
         [](PDF *p, int, int) {
             PDF_moveto(p, 100, 100);
             // The curve itself rises only to y = 137.5; the expected top of 150 is that of the
             // control points.
             PDF_curveto(p, 120, 150, 160, 150, 180, 100);
             PDF_stroke(p);
         },
         "[100 100 180 150]"},
        {"two paths and a clip that shows nothing itself",
         [](PDF *p, int, int) {
             PDF_save(p);
             // A clip path as large as the page must add nothing, or the box would grow to the
             // page instead of joining the square and the line.
             PDF_rect(p, 0, 0, 595, 842);
             PDF_clip(p);
             PDF_rect(p, 300, 300, 10, 10);
             PDF_fill(p);
             PDF_restore(p);
             PDF_moveto(p, 250, 400);
             PDF_lineto(p, 280, 420);
             PDF_stroke(p);
         },
         "[250 300 310 420]"},
        {"a path under a transformation",
         [](PDF *p, int, int) {
             PDF_save(p);
             PDF_translate(p, 100, 200);
             // The corner (10, 10) is scaled first and then moved: 100 + 2 * 10 = 120 and 200 + 3
             // * 10 = 230.
             PDF_scale(p, 2, 3);
             PDF_rect(p, 0, 0, 10, 10);
             PDF_fill(p);
             PDF_restore(p);
         },
         "[100 200 120 230]"},
        {"a template fitted into a box",
         [](PDF *p, int tpl, int) { PDF_fit_image(p, tpl, 100, 300, "boxsize={100 100} fitmethod=meet position=center"); },
         "[100 312.5 200 387.5]"},
        {"an imported page, scaled",
         [](PDF *p, int, int page) { PDF_fit_wex_page(p, page, 300, 400, "scale=0.5"); },
         "[300 400 400 450]"},
        {"a template defined and placed inside the figure: its place, not its own space",
         [](PDF *p, int, int) {
             int own = PDF_begin_template_ext(p, 40, 30, "");
             // Drawn while the Figure is open but in the template's own space, so these 500 units
             // must not reach the box; only the placement of 40 x 30 at (100, 300) counts.
             PDF_rect(p, 0, 0, 500, 500);
             PDF_fill(p);
             PDF_end_template_ext(p, 0, 0);
             PDF_fit_image(p, own, 100, 300, "");
         },
         "[100 300 140 330]"},
        {"a caption line and a template",
         [](PDF *p, int tpl, int) {
             // The text supplies just the lower edge, its baseline at 280; the template is wider
             // than the line and sets the right and upper edges.
             PDF_fit_textline(p, "Figure 1", 0, 100, 280, "fontname=Helvetica encoding=winansi fontsize=10");
             PDF_fit_image(p, tpl, 100, 300, "");
         },
         "[100 280 140 330]"},
        {"a table by the content of its cells",
         [](PDF *p, int, int) {
             int tr = PDF_begin_item(p, "TR", "");
             int td = PDF_begin_item(p, "TD", "");
             // The table draws nothing itself: this square and the wider one in the next cell join
             // to x 50 to 160 and y 30 to 60.
             PDF_rect(p, 50, 50, 10, 10);
             PDF_fill(p);
             PDF_end_item(p, td);
             td = PDF_begin_item(p, "TD", "");
             PDF_rect(p, 60, 30, 100, 10);
             PDF_fill(p);
             PDF_end_item(p, td);
             PDF_end_item(p, tr);
         },
         "[50 30 160 60]", "", "Table", "Table (block):"},
        // text before the figure moves the text position: the figure's box does not start there
        {"the figure a tagged placement begins",
         [](PDF *p, int tpl, int) {
             int para = PDF_begin_item(p, "P", "");
             PDF_fit_textline(p, "ab", 0, 100, 300, "fontname=Helvetica encoding=winansi fontsize=2");
             PDF_end_item(p, para);
             PDF_fit_image(p, tpl, 100, 300, "scale=2 tag={tagname=Figure Alt=t}");
         },
         "[100 300 180 360]", "", nullptr},
        {"a box the client gave stays", [](PDF *p, int, int) { PDF_rect(p, 20, 200, 50, 50); PDF_fill(p); },
         "[1 2 3 4]", "Alt=x BBox={1 2 3 4}"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Path("bbox.pdf");
        Begin(path);
        int doc = PDF_begin_item(p, "Document", "");
        Page();
        int tpl = PDF_begin_template_ext(p, 0, 0, "");
        PDF_rect(p, 0, 0, 40, 30);
        PDF_fill(p);
        // The size is given only here. Fitted into 100 x 100 it grows by 2.5 to 100 x 75, and
        // centring leaves 12.5 below, hence 312.5 to 387.5 in that row.
        PDF_end_template_ext(p, 40, 30);
        int sdoc = PDF_open_wex(p, src.c_str(), "", 0);
        ASSERT_GE(sdoc, 0) << PDF_get_errmsg(p);
        int page = PDF_open_wex_page(p, sdoc, 1, "usetags=false");
        ASSERT_GE(page, 0) << PDF_get_errmsg(p);
        // Handles start at 0, so -1 can stand for no element begun here.
        int fig = c.element != nullptr ? PDF_begin_item(p, c.element, c.figure_options) : -1;
        c.body(p, tpl, page);
        if (fig != -1)
            PDF_end_item(p, fig);
        EndPage();
        PDF_end_item(p, doc);
        End();
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
        std::string s = StructText(path);
        // The head, the line break and the BBox must follow each other directly, which ties the
        // box to the right element; the closing bracket in bbox rules out a longer last number.
        EXPECT_NE(std::string::npos, s.find(std::string(c.head) + "\n     /BBox " + c.bbox)) << s;
    }
}

} // namespace
