// Geospatial measures of page viewports, images and templates, read back by mutool and
// qpdf.
#include <string>

#include "../attach/attach_test_util.h"

namespace
{
using vtest::AttachTest;
using vtest::Has;
using vtest::MutoolShow;

constexpr const char *kWorld = "worldpoints={48.1 11.5 48.2 11.5 48.2 11.6 48.1 11.6} "
                               "mappoints={0 0 0 1 1 1 1 0} ";

// The pieces are joined without separators, so extra has to end in a blank, as "name={Map} " does.
// An empty extra leaves the georeference right behind the bounding box.
std::string Viewport(const std::string &geo, const std::string &extra = "")
{
    return "viewports={{boundingbox={10 10 90 90} " + extra + "georeference={" + geo + "}}}";
}

TEST_F(AttachTest, PageViewportWritesMeasureAndVP)
{
    // Extension level 3 is a precondition here: plain 1.7 makes the viewports option fail with
    // error 1432.
    ASSERT_EQ(1, Begin("vp.pdf", "compatibility=1.7ext3"));
    OnePage(Viewport(std::string(kWorld) + "worldsystem={type=geographic epsg=4326}", "name={Map} "));
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string vp = MutoolShow(path, "trailer/Root/Pages/Kids/1/VP/1");
    EXPECT_TRUE(Has(vp, "/Type\\s*/Viewport") && Has(vp, "/BBox\\s*\\[\\s*10 10 90 90\\s*\\]") &&
                Has(vp, "/Name\\s*\\(Map\\)"))
        << vp;
    std::string m = MutoolShow(path, "trailer/Root/Pages/Kids/1/VP/1/Measure");
    EXPECT_TRUE(Has(m, "/Type\\s*/Measure") && Has(m, "/Subtype\\s*/GEO")) << m;
    // No unit option was given, so these three are the defaults for length, area and angle.
    EXPECT_TRUE(Has(m, "/PDU\\s*\\[\\s*/M\\s*/SQM\\s*/DEG\\s*\\]")) << m;
    EXPECT_TRUE(Has(m, "/GPTS\\s*\\[\\s*48.1 11.5 48.2 11.5")) << m;
    // the mapped points are the unit square, but only /Bounds may be left out as default
    EXPECT_TRUE(Has(m, "/LPTS\\s*\\[\\s*0 0 0 1 1 1 1 0\\s*\\]")) << m;
    // Neither bounds nor a display system was given, and neither leaves an entry.
    EXPECT_FALSE(Has(m, "/Bounds|/DCS")) << m;
    std::string gcs = MutoolShow(path, "trailer/Root/Pages/Kids/1/VP/1/Measure/GCS");
    EXPECT_TRUE(Has(gcs, "/Type\\s*/GEOGCS") && Has(gcs, "/EPSG\\s*4326")) << gcs;
}

TEST_F(AttachTest, GeoreferenceEntries)
{
    struct Row
    {
        const char *what;
        std::string geo;
        // Every pattern in has must match and none in hasnot may; an empty list checks nothing.
        std::vector<std::string> has, hasnot; // in the measure dictionary
    } rows[] = {
        {"bounds equal to the default square", std::string(kWorld) +
             "bounds={0 0 0 1 1 1 1 0} worldsystem={type=geographic epsg=4326}",
         {}, {"/Bounds"}},
        {"bounds in another order", std::string(kWorld) +
             "bounds={0 0 1 0 1 1 0 1} worldsystem={type=geographic epsg=4326}",
         {"/Bounds\\s*\\[\\s*0 0 1 0 1 1 0 1\\s*\\]"}, {}},
        {"units", std::string(kWorld) +
             "worldsystem={type=geographic epsg=4326} linearunit=KM areaunit=HA angularunit=grad",
         {"/PDU\\s*\\[\\s*/KM\\s*/HA\\s*/GRD\\s*\\]"}, {}},
        {"a display system", std::string(kWorld) +
             "worldsystem={type=geographic epsg=4326} displaysystem={type=projected epsg=32632}",
         {"/DCS\\s+\\d+ 0 R"}, {}},
    };
    // The two bounds rows describe the same square. {0 0 0 1 1 1 1 0} is left out as the default,
    // while {0 0 1 0 1 1 0 1} runs round it the other way and is written, so the order of the
    // points counts and not just the area.
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(1, Begin("geo.pdf", "compatibility=1.7ext3"));
        OnePage(Viewport(r.geo));
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        std::string m = MutoolShow(path, "trailer/Root/Pages/Kids/1/VP/1/Measure");
        for (const std::string &h : r.has)
            EXPECT_TRUE(Has(m, h)) << h << "\n" << m;
        for (const std::string &h : r.hasnot)
            EXPECT_FALSE(Has(m, h)) << h << "\n" << m;
    }
    // WKT wins over an EPSG code given with it
    ASSERT_EQ(1, Begin("wkt.pdf", "compatibility=1.7ext3"));
    // The type decides the dictionary: projected gives /PROJCS here, where geographic gave /GEOGCS
    // in the first test.
    OnePage(Viewport(std::string(kWorld) + "worldsystem={type=projected epsg=32632 wkt={PROJCS[\"UTM\"]}}"));
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string gcs = MutoolShow(path, "trailer/Root/Pages/Kids/1/VP/1/Measure/GCS");
    EXPECT_TRUE(Has(gcs, "/Type\\s*/PROJCS") && Has(gcs, "/WKT\\s*\\(PROJCS\\[\"UTM\"\\]\\)")) << gcs;
    // The code is dropped altogether, not written beside the description.
    EXPECT_FALSE(Has(gcs, "/EPSG")) << gcs;
}

TEST_F(AttachTest, ImageAndTemplateMeasures)
{
    ASSERT_EQ(1, Begin("imgeo.pdf", "compatibility=1.7ext3"));
    // One option string serves both calls below, so image and template must accept the same
    // georeference syntax.
    std::string geo = "georeference={" + std::string(kWorld) + "worldsystem={type=geographic epsg=4326}}";
    // Raw data has no header. Two by two pixels with one 8-bit component need exactly these 4
    // bytes, and a change of the image options must change the array too.
    static const unsigned char gray[4] = {0, 80, 160, 255};
    PDF_create_lorv(p, "g.raw", 0, gray, sizeof gray, "");
    int im = PDF_load_image(p, "raw", "g.raw", 0, ("width=2 height=2 bpc=8 components=1 " + geo).c_str());
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    int t = PDF_begin_template_ext(p, 10, 10, geo.c_str());
    PDF_end_template_ext(p, 0, 0);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_fit_image(p, im, 0, 0, "");
    PDF_fit_image(p, t, 50, 50, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    PDF_delete_lorv(p, "g.raw", 0);
    ASSERT_QPDF_OK(path);
    // The image and the template are both placed on the page, so each has a resource name. Both
    // names get the same check, which therefore doesn't depend on which object is I0.
    for (const char *x : {"I0", "I1"})
    {
        std::string m = MutoolShow(path, std::string("trailer/Root/Pages/Kids/1/Resources/XObject/") + x + "/Measure");
        EXPECT_TRUE(Has(m, "/Subtype\\s*/GEO") && Has(m, "/GCS")) << x << "\n" << m;
    }
}

TEST_F(AttachTest, GeoreferenceErrors)
{
    struct Row
    {
        const char *what;
        const char *begin;
        std::string page;
        int errnum;
        const char *msg;
    } rows[] = {
        {"viewports need extension level 3", "compatibility=1.7",
         Viewport(std::string(kWorld) + "worldsystem={type=geographic epsg=4326}"), 1432,
         "Option 'viewports' is not supported in PDF 1.7"},
        {"point lists of different sizes", "compatibility=1.7ext3",
         Viewport("worldpoints={1 2 3 4 5 6 7 8} mappoints={0 0 1 1 1 0} worldsystem={type=geographic epsg=4326}"),
         2216, "Size (8) of geopoints list doesn't match size (6) of objpoints list"},
        {"a system without code or description", "compatibility=1.7ext3",
         Viewport(std::string(kWorld) + "worldsystem={type=geographic epsg=4326} displaysystem={type=projected}"),
         1428, "Required option 'epsg' | 'wkt' is missing"},
        {"an odd number of coordinates", "compatibility=1.7ext3",
         Viewport("worldpoints={1 2 3 4 5} mappoints={0 0 1 1 1} worldsystem={type=geographic epsg=4326}"),
         1442, "Option 'worldpoints' has odd number of values"},
        {"the world system is required", "compatibility=1.7ext3", Viewport(kWorld), 1428,
         "Required option 'worldsystem' is missing"},
    };
    // Begin and page run in one lambda, so a row may fail in either. The number and the full text
    // are compared. The odd-count row gives five values in both lists, so their sizes agree and
    // 1442 is reported; the size row has 8 against 6, both even, and gets 2216.
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        EXPECT_EQ(r.errnum, Errnum([&] {
            Begin("geoerr.pdf", r.begin);
            OnePage(r.page);
        }, &msg));
        EXPECT_EQ(r.msg, msg);
        SearchPath();
    }
    // an empty list writes no /VP
    ASSERT_EQ(1, Begin("novp.pdf", "compatibility=1.7ext3"));
    // The empty list is accepted, and the page is still written as a valid one.
    OnePage("viewports={}");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_FALSE(Has(MutoolShow(path, "trailer/Root/Pages/Kids/1"), "/VP"));
}
} // namespace
