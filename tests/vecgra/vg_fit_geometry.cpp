// Placing graphics: the geometry of every fit option against a PNG image of the same size
// placed with the same options, the query results, clipping, page adjustment, the errors of
// a placement, and the colour space a placement leaves behind.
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

} // namespace
} // namespace vtest
