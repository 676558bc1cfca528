// Placing graphics: the geometry of every fit option against a PNG image of the same size
// placed with the same options, the query results, clipping, page adjustment, the errors of
// a placement, and the colour space a placement leaves behind, also after a failure.
#include "vg_support.h"

namespace vtest
{
namespace
{

struct VgFit : VgTest
{
    // 100 x 50: a graphic and an image of the same size
    std::string svg = SvgFile("g100x50.svg", SvgDoc("width=\"100\" height=\"50\"", ""));
    std::string png = [] {
        std::string b = PngBytes(100, 50);
        return WriteTemp("i100x50.png", b.data(), b.size());
    }();

    // The transformation the placement leaves for a unit of the element (the image's unit
    // square is the template of the graphic scaled by its size).
    static pdc_matrix UnitOf(const pdc_matrix &m, double w, double h)
    {
        return {m.a * w, m.b * w, m.c * h, m.d * h, m.e, m.f};
    }
};

static void ExpectSameMatrix(const pdc_matrix &a, const pdc_matrix &b, const char *why)
{
    const double x[6] = {a.a, a.b, a.c, a.d, a.e, a.f}, y[6] = {b.a, b.b, b.c, b.d, b.e, b.f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(x[i], y[i], 1e-4) << why << " component " << i;
}

TEST_F(VgFit, SameGeometryAsAnImageOfEqualSize)
{
    static const char *const rows[] = {
        "",
        "boxsize={200 100} fitmethod=meet",
        "boxsize={300 300} fitmethod=meet position=center",
        "boxsize={300 200} fitmethod=entire",
        "boxsize={60 60} fitmethod=slice position={100 0}",
        "boxsize={60 60} fitmethod=clip position=center",
        "boxsize={400 400} fitmethod=auto",
        "boxsize={50 50} fitmethod=auto",
        "rotate=30",
        "orientate=west",
        "orientate=south boxsize={200 200} fitmethod=meet",
        "orientate=east position={right top} boxsize={300 120} fitmethod=meet",
        "scale=2",
        "scale={-1 0.5}",
        "scale=-1 boxsize={200 200} fitmethod=meet",
        "rotate=-45 boxsize={80 80} fitmethod=meet",
        "showborder boxsize={150 80} fitmethod=meet",
        "matchbox={name=m} boxsize={150 150} fitmethod=meet",
        "matchbox={clipping={10% 10% 90% 90%}}",
    };
    static const char *const keys[] = {"width", "height", "x1", "y1", "x2", "y2", "x3",
                                       "y3",    "x4",     "y4", "fitscalex", "fitscaley"};
    for (const char *opts : rows)
    {
        pdc_matrix gm, im;
        std::string gpdf = DrawPage("g", [&] {
            // through a template, so that the page shows the placement alone
            int g = LoadSvg(svg, "templateoptions={}");
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            int i = PDF_load_image(p, "png", png.c_str(), 0, "");
            ASSERT_GE(i, 0) << PDF_get_errmsg(p);
            for (const char *k : keys)
                EXPECT_NEAR(PDF_info_image(p, i, k, opts), PDF_info_graphics(p, g, k, opts), 1e-6)
                    << opts << ": " << k;
            PDF_fit_graphics(p, g, 20, 30, opts);
        });
        std::vector<pdc_matrix> gx = XObjectMatrices(PageContent(gpdf));
        ASSERT_EQ(1u, gx.size()) << opts;
        gm = gx[0];
        std::string ipdf = DrawPage("i", [&] {
            int i = PDF_load_image(p, "png", png.c_str(), 0, "");
            PDF_fit_image(p, i, 20, 30, opts);
        });
        std::vector<pdc_matrix> ix = XObjectMatrices(PageContent(ipdf));
        ASSERT_EQ(1u, ix.size()) << opts;
        im = ix[0];
        ExpectSameMatrix(UnitOf(gm, 100, 50), im, opts);
        EXPECT_EQ(Count(PageContent(gpdf), "re\nW n"), Count(PageContent(ipdf), "re\nW n"))
            << opts << ": the same clips";
    }
}

TEST_F(VgFit, ClippingAndPageAdjustment)
{
    // a sizeless graphic placed with boxsize and nofit takes the box's size and is clipped
    std::string sizeless = SvgFile("sizeless.svg", SvgDoc("", ""));
    std::string pdf = DrawPage("nofit", [&] {
        int g = LoadSvg(sizeless);
        PDF_fit_graphics(p, g, 0, 0, "boxsize={300 200} fitmethod=nofit");
        EXPECT_EQ(300, PDF_info_graphics(p, g, "objectwidth", ""));
        // without a box it is decided again: 1000 by 1000
        EXPECT_EQ(1000, PDF_info_graphics(p, g, "width", ""));
        EXPECT_EQ(1000, PDF_info_graphics(p, g, "objectheight", ""));
    });
    std::string content = PageContent(pdf);
    EXPECT_NE(content.find("0 0 300 200 re\nW n\n"), std::string::npos) << content;

    // refpoint 10 10, fitted 100 x 100: the page becomes 120 x 120
    std::string square = SvgFile("square.svg", SvgDoc("width=\"100\" height=\"100\"", ""));
    pdf = DrawPage("adjust", [&] {
        int g = LoadSvg(square);
        PDF_fit_graphics(p, g, 0, 0, "refpoint={10 10} adjustpage");
    });
    double box[4] = {-1, -1, -1, -1};
    sscanf(PdfInfoField(pdf, "MediaBox", "-box").c_str(), "%lf %lf %lf %lf", &box[0], &box[1],
           &box[2], &box[3]);
    EXPECT_EQ(0, box[0]);
    EXPECT_EQ(0, box[1]);
    EXPECT_EQ(120, box[2]);
    EXPECT_EQ(120, box[3]);
}

TEST_F(VgFit, ErrorsOfAPlacement)
{
    struct Row
    {
        const char *why;
        int handle;
        const char *opts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"scale 0", 0, "scale=0", 1420, "Option 'scale' has bad value 0"},
        {"no such handle", 99, "", 1118, "Handle parameter or option of type 'graphics' has bad value 99"},
        {"an image option", 0, "dpi=72", 1400, "Unknown option 'dpi'"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        int errnum = PageErrnum(
            [&] {
                LoadSvg(svg);
                PDF_fit_graphics(p, r.handle, 0, 0, r.opts);
            },
            &msg);
        EXPECT_EQ(r.errnum, errnum) << r.why << ": " << msg;
        if (r.msg != nullptr)
        {
            EXPECT_EQ(r.msg, msg) << r.why;
        }
    }
    std::string msg;
    // answered by a trial placement
    EXPECT_EQ(0, PageErrnum(
                     [&] {
                         EXPECT_EQ(1, PDF_info_graphics(p, LoadSvg(svg), "fittingpossible", ""));
                     },
                     &msg));
    EXPECT_EQ(1110, PageErrnum([&] { PDF_info_graphics(p, LoadSvg(svg), "pixels", ""); }, &msg));
    EXPECT_EQ("String parameter 'keyword' has bad value 'pixels'", msg);
}

TEST_F(VgFit, EveryPlacementRestoresTheDefaultRgbSpace)
{
    // the graphic draws in sRGB; the client's iccbasedrgb stays what it was, also for a
    // placement that fails half-way
    DrawPage("rgb", [&] {
        int g = LoadSvg(svg);
        EXPECT_EQ(-1, pdf_get_iccbased_slot(p, 1));
        PDF_fit_graphics(p, g, 0, 0, "");
        EXPECT_EQ(-1, pdf_get_iccbased_slot(p, 1));
        int t = LoadSvg(svg, "templateoptions={}");
        PDF_fit_graphics(p, t, 0, 0, "");
        EXPECT_EQ(-1, pdf_get_iccbased_slot(p, 1));
    });
}

// refpoint moves the placement as the x and y of the call do; adjustpage resizes the page as
// it does for an image placed at that point with the same options.
TEST_F(VgFit, RefpointAndAdjustpageAsAnImageAtThatPoint)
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
        EXPECT_EQ(PdfInfoField(ipdf, "MediaBox", "-box"), PdfInfoField(gpdf, "MediaBox", "-box")) << gopts;
    }
}

// The keywords of the query that an image does not share, each answered for a graphic with
// a title, a description and metadata; and the refusals of the keyword.
TEST_F(VgFit, QueryKeywordsOfAGraphic)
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
TEST_F(VgFit, AFailureWhileDrawingRestoresTheDefaultRgbSpace)
{
    // a reference to nothing, an error under the graphic's error conditions
    std::string cycle =
        SvgFile("cycle.svg", SvgDoc("width=\"100\" height=\"50\"",
                                    "<g id=\"a\"><g><use xlink:href=\"#nothing\"/></g></g>"));
    for (const char *loadopts : {"errorconditions={references={internal}}",
                                 "errorconditions={references={internal}} templateoptions={}"})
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
        EXPECT_EQ(10012, errnum) << msg;
        EXPECT_EQ(-1, slot);
        EXPECT_TRUE(valid);
    }
}

} // namespace
} // namespace vtest
