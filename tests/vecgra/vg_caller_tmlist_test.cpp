// A placement inside a call of the library (a table cell, a Block) leaves the caller's
// temporary memory alone: whatever the graphic draws, the renderer returns only the
// temporary blocks it took itself.
#include "vg_support.h"

#include "core/pdc_core.h"

namespace vtest
{
namespace
{

// Kept at namespace scope because the release callback is a plain function that ignores both of
// its arguments; each row sets it back to 0 before taking its block.
int released = 0;

void count_release(void *, void *)
{
    ++released;
}

struct VgCallerTemp : VgTest
{
};

TEST_F(VgCallerTemp, CallersTemporaryMemorySurvivesAPlacement)
{
    // The rows name pic.png and inner.svg by bare file name in their hrefs, so both are written
    // before any row is loaded.
    std::string png = PngBytes(8, 8);
    WriteTemp("pic.png", png.data(), png.size());
    SvgFile("inner.svg", SvgDoc("width=\"10\" height=\"10\"", "<circle cx=\"5\" cy=\"5\" r=\"4\"/>"));
    struct Row
    {
        const char *why;
        const char *body;
        // Empty for the rows drawn directly; the last row passes templateoptions so that the
        // placement goes through a template.
        const char *loadopts;
    } rows[] = {
        {"shapes through use", "<defs><rect id=\"r\" width=\"10\" height=\"10\"/></defs>"
                               "<use xlink:href=\"#r\" x=\"5\"/><path d=\"M0 0L20 20\" stroke=\"red\"/>",
         ""},
        {"an image file", "<image width=\"20\" height=\"20\" xlink:href=\"pic.png\"/>", ""},
        {"a nested graphic", "<image width=\"20\" height=\"20\" xlink:href=\"inner.svg\"/>", ""},
        {"a pattern and a gradient",
         "<defs><pattern id=\"p\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
         "<rect width=\"2\" height=\"2\"/></pattern><linearGradient id=\"l\"><stop offset=\"0\"/>"
         "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>"
         "<rect width=\"20\" height=\"20\" fill=\"url(#p)\" stroke=\"url(#l)\"/>",
         ""},
        {"a marker", "<defs><marker id=\"m\" markerWidth=\"4\" markerHeight=\"4\"><circle r=\"2\"/>"
                     "</marker></defs><polyline points=\"0,0 10,10 20,0\" fill=\"none\" "
                     "stroke=\"black\" marker-mid=\"url(#m)\"/>",
         ""},
        {"text", "<text x=\"2\" y=\"15\" font-family=\"Helvetica\" font-size=\"10\">Ab</text>", ""},
        {"a group with opacity and a clip",
         "<clipPath id=\"c\"><rect width=\"10\" height=\"10\"/></clipPath>"
         "<g opacity=\"0.5\" clip-path=\"url(#c)\"><rect width=\"20\" height=\"20\"/></g>",
         ""},
        {"through a template", "<rect width=\"20\" height=\"20\"/>", "templateoptions={}"},
    };
    // Numbers the files t0.svg, t1.svg and so on, so that no row overwrites the graphic of an
    // earlier one.
    int n = 0;
    DrawPage("temp", [&] {
        pdc_core *pdc = p->pdc;
        for (const Row &r : rows)
        {
            SCOPED_TRACE(r.why);
            std::string svg = SvgFile("t" + std::to_string(n++) + ".svg",
                                      SvgDoc("width=\"40\" height=\"40\"", r.body));
            // Loading comes before the caller's block is taken, so only the placement runs while
            // that block is held.
            int g = LoadSvg(svg, r.loadopts);
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            released = 0;
            // as a table holds its placement list while it places a cell
            void *mine = pdc_malloc_tmp(pdc, 64, "caller", nullptr, count_release);
            // The mark is read with the caller's block already on the list, so a list cut back
            // below it would have lost that block.
            int before = pdc_tmlist_mark(pdc);
            // The internal function is called directly, as library code does in the middle of its
            // own call; an error raised in it arrives here as a number.
            int errnum = VTEST_PDF_ERRNUM(p, pdf__fit_graphics(p, g, 10, 10, "scale=2"));
            EXPECT_EQ(0, errnum) << PDF_get_errmsg(p);
            EXPECT_EQ(0, released) << "the caller's block was freed";
            // A higher mark passes too: the check is only that the list did not shrink.
            EXPECT_GE(pdc_tmlist_mark(pdc), before);
            pdc_free_tmp(pdc, mine);
            // Exactly one release shows that the callback does run, so the 0 after the placement
            // was no idle result.
            EXPECT_EQ(1, released);
            PDF_close_graphics(p, g);
        }
    });
}

} // namespace
} // namespace vtest
