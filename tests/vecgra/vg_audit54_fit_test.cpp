// Placing and querying graphics beyond the image comparison of the fit options: the
// reference point given as an option, page adjustment beside an image's, the query keywords
// an image has no twin for, and the default RGB space after a placement that fails while
// the graphic is drawn.
#include "vg_support.h"

#include "../document/doc_test_util.h"

namespace vtest
{
namespace
{

struct VgAuditFit : VgTest
{
    std::string svg = SvgFile("g100x50.svg", SvgDoc("width=\"100\" height=\"50\"", ""));
    std::string png = [] {
        std::string b = PngBytes(100, 50);
        return WriteTemp("i100x50.png", b.data(), b.size());
    }();

    // The page's MediaBox as text.
    static std::string MediaBox(const std::string &pdf)
    {
        return PdfInfoField(pdf, "MediaBox", "-box");
    }
};

// refpoint moves the placement as the x and y of the call do; adjustpage resizes the page as
// it does for an image placed at that point with the same options.
TEST_F(VgAuditFit, RefpointAndAdjustpageAsAnImageAtThatPoint)
{
    struct Row
    {
        const char *opts; // common to both placements
        double x, y;      // the graphic's refpoint, the image's position
    } rows[] = {
        {"", 20, 30},
        {"boxsize={200 100} fitmethod=meet rotate=30", 20, 30},
        {"adjustpage", 10, 10},
        {"adjustpage orientate=west scale=2", 5, 7},
        {"adjustpage boxsize={300 300} fitmethod=meet position=center", 15, 25},
    };
    for (const Row &r : rows)
    {
        char ref[64];
        snprintf(ref, sizeof ref, "refpoint={%g %g} ", r.x, r.y);
        std::string gopts = ref + std::string(r.opts);
        std::string gpdf = DrawPage("g", [&] {
            int g = LoadSvg(svg, "templateoptions={}");
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            // x and y of the call give way to the option
            PDF_fit_graphics(p, g, 400, 400, gopts.c_str());
        });
        std::string ipdf = DrawPage("i", [&] {
            int i = PDF_load_image(p, "png", png.c_str(), 0, "");
            PDF_fit_image(p, i, r.x, r.y, r.opts);
        });
        std::vector<pdc_matrix> gx = XObjectMatrices(PageContent(gpdf));
        std::vector<pdc_matrix> ix = XObjectMatrices(PageContent(ipdf));
        ASSERT_EQ(1u, gx.size()) << gopts;
        ASSERT_EQ(1u, ix.size()) << gopts;
        const double g6[6] = {gx[0].a * 100, gx[0].b * 100, gx[0].c * 50,
                              gx[0].d * 50,  gx[0].e,       gx[0].f};
        const double i6[6] = {ix[0].a, ix[0].b, ix[0].c, ix[0].d, ix[0].e, ix[0].f};
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(g6[k], i6[k], 1e-4) << gopts << " component " << k;
        EXPECT_EQ(MediaBox(ipdf), MediaBox(gpdf)) << gopts;
    }
}

// The keywords of the query that an image does not share, each answered for a graphic with
// a title, a description and metadata; and the refusals of the keyword.
TEST_F(VgAuditFit, QueryKeywordsOfAGraphic)
{
    std::string described = SvgFile(
        "described.svg",
        SvgDoc("width=\"100\" height=\"50\"",
               "<title>Company logo</title><desc>Two bars</desc>"
               "<metadata><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>"
               "</metadata><rect width=\"10\" height=\"10\"/>"));
    DrawPage("info", [&] {
        int g = LoadSvg(described);
        ASSERT_GE(g, 0) << PDF_get_errmsg(p);
        auto text = [&](const char *key) {
            int s = (int)PDF_info_graphics(p, g, key, "");
            return s < 0 ? std::string("(none)") : std::string(PDF_get_string(p, s, nullptr));
        };
        EXPECT_EQ("Company logo", text("title"));
        EXPECT_EQ("Two bars", text("description"));
        EXPECT_NE(std::string::npos, text("metadata").find("rdf:RDF")) << text("metadata");
        EXPECT_EQ(described, text("filename"));
        EXPECT_EQ("auto", text("type"));
        EXPECT_EQ(0, PDF_info_graphics(p, g, "istemplate", ""));
        EXPECT_EQ(-1, PDF_info_graphics(p, g, "xid", ""));
        // a graphic without them answers -1
        int bare = LoadSvg(svg);
        for (const char *key : {"title", "description", "metadata"})
            EXPECT_EQ(-1, PDF_info_graphics(p, bare, key, "")) << key;

        // rotate 90: width and height are the graphic's own, x2 and y2 show the turn
        EXPECT_NEAR(100, PDF_info_graphics(p, g, "width", "rotate=90"), 1e-9);
        EXPECT_NEAR(50, PDF_info_graphics(p, g, "height", "rotate=90"), 1e-9);
        EXPECT_NEAR(0, PDF_info_graphics(p, g, "x2", "rotate=90"), 1e-9);
        EXPECT_NEAR(100, PDF_info_graphics(p, g, "y2", "rotate=90"), 1e-9);

        // the bounding box is a path of the four corners, as an image's of the same size
        int i = PDF_load_image(p, "png", png.c_str(), 0, "");
        const char *opts = "boxsize={300 200} fitmethod=meet rotate=20";
        int gb = (int)PDF_info_graphics(p, g, "boundingbox", opts);
        int ib = (int)PDF_info_image(p, i, "boundingbox", opts);
        ASSERT_GE(gb, 0);
        for (const char *key : {"numpoints", "bboxwidth", "bboxheight"})
            EXPECT_NEAR(PDF_info_path(p, ib, key, ""), PDF_info_path(p, gb, key, ""), 1e-6) << key;
        EXPECT_NE(gb, (int)PDF_info_graphics(p, g, "boundingbox", opts)) << "a new path each time";
    });
    std::string msg;
    EXPECT_EQ(1100, PageErrnum([&] { PDF_info_graphics(p, LoadSvg(svg), "", ""); }, &msg));
    EXPECT_EQ("Parameter 'keyword' is empty", msg);
    EXPECT_EQ(1118, PageErrnum([&] { PDF_info_graphics(p, 99, "width", ""); }, &msg));
    EXPECT_EQ("Handle parameter or option of type 'graphics' has bad value 99", msg);
}

// A placement that fails while the graphic is drawn, directly or into its template, leaves
// the default RGB space as the client had it, and the handle usable.
TEST_F(VgAuditFit, AFailureWhileDrawingRestoresTheDefaultRgbSpace)
{
    std::string cycle =
        SvgFile("cycle.svg", SvgDoc("width=\"100\" height=\"50\"",
                                    "<g id=\"a\"><g><use xlink:href=\"#a\"/></g></g>"));
    for (const char *loadopts : {"", "templateoptions={}"})
    {
        SCOPED_TRACE(loadopts);
        std::string msg;
        int slot = -2, valid = 0;
        int errnum = PageErrnum(
            [&] {
                int g = LoadSvg(cycle, loadopts);
                ASSERT_GE(g, 0) << PDF_get_errmsg(p);
                if (setjmp(pdc_jbuf(p->pdc, 0)) == 0)
                    pdf__fit_graphics(p, g, 0, 0, "");
                if (pdc_catch_intern(p->pdc))
                {
                    slot = pdf_get_iccbased_slot(p, 1);
                    valid = pdf_vecgra_is_valid(p, g);
                    pdc_rethrow(p->pdc);
                }
            },
            &msg);
        EXPECT_EQ(3803, errnum) << msg;
        EXPECT_EQ(-1, slot);
        EXPECT_TRUE(valid);
    }
}

} // namespace
} // namespace vtest
