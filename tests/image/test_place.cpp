// Placing images: the content operators a placement writes, page adjustment, matchboxes,
// the errors of a placement, and the results PDF_info_image reports.
#include "image_test_util.h"

#include <math.h>

namespace vtest
{
namespace
{

struct PlaceImage : ImageTest
{
    // 100 x 50 gray pixels
    std::string gray = DataFile("gray100x50.raw", std::string(5000, '\x40'));
    const char *opts = "width=100 height=50 bpc=8 components=1";

    // The page content of one placement of the 100 x 50 image.
    std::string Placed(const std::string &name, const std::string &loadopts, double x, double y,
                       const std::string &fitopts)
    {
        DrawPage(name, [&] {
            int im = Load("raw", gray, Keep(std::string(opts) + " " + loadopts));
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            PDF_fit_image(p, im, x, y, fitopts.c_str());
        });
        return PageContent(last_path);
    }
};

TEST_F(PlaceImage, ContentOfPlacements)
{
    struct Row
    {
        const char *why;
        const char *fitopts;
        double x, y;
        const char *content;
    } rows[] = {
        {"defaults: one unit per pixel", "", 10, 20, "q\n100 0 0 50 10 20 cm\n/I0 Do\nQ\n"},
        {"entire fills the box", "boxsize={100 50} fitmethod=entire", 10, 20,
         "q\n100 0 0 50 10 20 cm\n/I0 Do\nQ\n"},
        {"dpi 144 halves the size", "dpi=144", 0, 0, "q\n50 0 0 25 0 0 cm\n/I0 Do\nQ\n"},
        {"meet centres in the box", "boxsize={200 200} fitmethod=meet position=center", 0, 0,
         "q\n200 0 0 100 0 50 cm\n/I0 Do\nQ\n"},
        {"clip without box clips to 14400", "fitmethod=clip", 5, 5,
         "q\n1 0 0 1 5 5 cm\n0 0 14400 14400 re\nW n\n100 0 0 50 0 0 cm\n/I0 Do\nQ\n"},
        {"scale mirrors", "scale=-1", 0, 0, "q\n-100 0 0 -50 100 50 cm\n/I0 Do\nQ\n"},
        {"orientate west", "orientate=west", 0, 0, "q\n0 100 -50 0 50 0 cm\n/I0 Do\nQ\n"},
        {"rotate about the reference point", "rotate=90", 0, 0, "q\n0 100 -50 0 0 0 cm\n/I0 Do\nQ\n"},
        {"auto keeps a small element", "boxsize={400 400} fitmethod=auto", 0, 0,
         "q\n100 0 0 50 0 0 cm\n/I0 Do\nQ\n"},
        {"auto shrinks a large one", "boxsize={50 50} fitmethod=auto", 0, 0,
         "q\n50 0 0 25 0 0 cm\n/I0 Do\nQ\n"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Placed("place", "", r.x, r.y, r.fitopts), r.content) << r.why;
}

// adjustpage: the MediaBox becomes the placed element plus the reference point as margin on
// every side, with warning 2110 for a size Acrobat does not take.
TEST_F(PlaceImage, AdjustPage)
{
    Placed("adjust", "", 50, 50, "adjustpage");
    EXPECT_EQ(PdfInfoField(last_path, "Page size"), "200 x 150 pts");
    std::string log;
    DrawPage("adjust-small", [&] {
        int im = Load("raw", gray, opts);
        PDF_set_option(p, ("logging={filename=" + Path("adjust.log") + " classes={warning=1}}").c_str());
        PDF_fit_image(p, im, 0, 0, "boxsize={2 2} fitmethod=meet adjustpage");
    });
    EXPECT_NE(ReadFile(Path("adjust.log")).find("2110"), std::string::npos);
    EXPECT_EQ(PdfInfoField(last_path, "Page size"), "2 x 1 pts");
}

// A placement in slice mode records only the visible part in its matchbox.
TEST_F(PlaceImage, MatchboxOfTheVisiblePart)
{
    DrawPage("mbox", [&] {
        int im = Load("raw", gray, opts);
        PDF_fit_image(p, im, 10, 10, "boxsize={50 50} fitmethod=slice matchbox={name=img}");
        EXPECT_EQ(1, PDF_info_matchbox(p, "img", 0, 0, "count"));
        EXPECT_NEAR(10, PDF_info_matchbox(p, "img", 0, 1, "x1"), 1e-9);
        EXPECT_NEAR(60, PDF_info_matchbox(p, "img", 0, 1, "x2"), 1e-9);
        EXPECT_NEAR(50, PDF_info_matchbox(p, "img", 0, 1, "width"), 1e-9);
        EXPECT_NEAR(50, PDF_info_matchbox(p, "img", 0, 1, "height"), 1e-9);
    });
}

TEST_F(PlaceImage, ErrorsOfPlacements)
{
    std::string msg;
    EXPECT_EQ(2100, PageErrnum([&] {
                  int im = Load("raw", gray, opts);
                  PDF_begin_pattern_ext(p, 10, 10, "painttype=uncolored");
                  PDF_fit_image(p, im, 0, 0, "");
                  PDF_end_pattern(p);
              }, &msg));
    EXPECT_EQ(msg, "Function must not be called in 'pattern' scope (it belongs in 'page', 'template' or 'glyph' scope: call PDF_end_pattern first)");
    EXPECT_EQ(2436, PageErrnum([&] {
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 595, 842, "topdown");
                  int im = Load("raw", gray, opts);
                  PDF_fit_image(p, im, 0, 0, "adjustpage=false");
              }, &msg));
    // only imported pages have boxes to hand over: for an image the option does nothing
    EXPECT_EQ(0, PageErrnum([&] {
                  int im = Load("raw", gray, opts);
                  PDF_fit_image(p, im, 0, 0, "cloneboxes");
              }, &msg));
}

// PDF/A without an output intent takes no device colour: the query says so, the placement
// refuses the image.
TEST_F(PlaceImage, ColourSpaceAdmission)
{
    std::string msg;
    int errnum = PageErrnum([&] {
        int im = Load("raw", gray, opts);
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(0, PDF_info_image(p, im, "checkcolorspace", ""));
        PDF_fit_image(p, im, 0, 0, "");
    }, &msg, "pdfa=PDF/A-1b:2005");
    EXPECT_EQ(errnum, 3324) << msg;
    DrawPage("admitted", [&] {
        int im = Load("raw", gray, opts);
        EXPECT_EQ(1, PDF_info_image(p, im, "checkcolorspace", ""));
    });
}

TEST_F(PlaceImage, MaskedImageInUncolouredPatternIsAllowed)
{
    std::string bits = DataFile("mask8x2.raw", std::string("\xf0\x0f", 2));
    DrawPage("mask-pattern", [&] {
        int m = Load("raw", bits, "width=8 height=2 bpc=1 components=1 mask");
        ASSERT_GE(m, 0) << PDF_get_errmsg(p);
        int pat = PDF_begin_pattern_ext(p, 8, 2, "painttype=uncolored");
        PDF_fit_image(p, m, 0, 0, "");
        PDF_end_pattern(p);
        PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
        PDF_rect(p, 0, 0, 100, 100);
        PDF_fill(p);
    });
}

// In tagged output the tag option wraps the image in a structure element of its own, with
// its alternate text and a bounding box of the placed image.
TEST_F(PlaceImage, TaggedFigure)
{
    // a tagged page needs its root element before it begins
    last_path = Path("tagged.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, "tagged=true"));
    int doc = PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 595, 842, "");
    int im = Load("raw", gray, opts);
    PDF_fit_image(p, im, 10, 20, "tag={tagname=Figure Alt={A gray field}}");
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(last_path);
    std::string out = ToolOutput("pdfinfo -struct", last_path);
    EXPECT_NE(out.find("Document\n  Figure"), std::string::npos) << out;
    std::string qdf = QdfText(last_path);
    EXPECT_NE(qdf.find("/Alt (A gray field)"), std::string::npos);
    EXPECT_NE(qdf.find("/BBox ["), std::string::npos);
    EXPECT_NE(PageContent(last_path).find("/Figure<</MCID 0>>BDC"), std::string::npos)
        << PageContent(last_path);
}

// Images loaded and placed while a pattern and a colorized Type 3 glyph are defined: the
// image objects go around the open content, the resources list them.
TEST_F(PlaceImage, InPatternAndGlyph)
{
    DrawPage("pattern-glyph", [&] {
        int pat = PDF_begin_pattern_ext(p, 20, 20, "");
        int a = Load("raw", gray, opts);
        ASSERT_GE(a, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, a, 0, 0, "boxsize={20 20} fitmethod=meet");
        PDF_end_pattern(p);
        PDF_begin_font(p, "Pics", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
        PDF_begin_glyph_ext(p, 0x41, "width=1000");
        int b = Load("raw", gray, opts);
        PDF_fit_image(p, b, 0, 0, "boxsize={1000 1000} fitmethod=meet");
        PDF_end_glyph(p);
        PDF_end_font(p);
        PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
        PDF_rect(p, 0, 0, 100, 100);
        PDF_fill(p);
        int f = PDF_load_font(p, "Pics", 0, "winansi", "");
        PDF_fit_textline(p, "A", 0, 200, 200, ("font=" + std::to_string(f) + " fontsize=50").c_str());
    });
    EXPECT_EQ(ImageDicts(last_path).size(), 2u);
    EXPECT_TRUE(RenderPage(last_path, 1, Path("pattern-glyph.png")));
    std::string qdf = QdfText(last_path);
    size_t first = qdf.find("/XObject");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(qdf.find("/XObject", first + 1), std::string::npos);
}

TEST_F(PlaceImage, InfoImage)
{
    DrawPage("info", [&] {
        int im = Load("raw", gray, opts);
        struct Row
        {
            const char *keyword;
            const char *optlist;
            double value;
        } rows[] = {
            {"imagewidth", "", 100},
            {"IMAGEWIDTH", "", 100},
            {"imageheight", "", 50},
            {"resx", "", 0},
            {"orientation", "", 1},
            {"strips", "", 1},
            {"transparent", "", 0},
            {"imagemask", "", -1},
            {"infomode", "", 0},
            {"iccprofile", "", -1},
            {"width", "scale=2", 200},
            {"height", "scale=2", 100},
            {"x1", "scale=2", 0},
            {"y1", "scale=2", 0},
            {"x3", "scale=2", 200},
            {"y3", "scale=2", 100},
            {"aspectratio", "", 2},
            {"aspectratio", "orientate=west", 0.5},
            {"objectwidth", "dpi=144", 50},
            {"objectheight", "dpi=144", 25},
            {"fitscalex", "boxsize={200 100} fitmethod=meet", 2},
            {"mirroringx", "scale={-1 1}", -1},
            {"mirroringy", "", 1},
            // with orientate west the second corner lies straight above the first
            {"x2", "orientate=west", 50},
            {"y2", "orientate=west", 100},
        };
        for (const Row &r : rows)
            EXPECT_NEAR(PDF_info_image(p, im, r.keyword, r.optlist), r.value, 1e-9)
                << r.keyword << " " << r.optlist;
        int s = static_cast<int>(PDF_info_image(p, im, "imagetype", ""));
        EXPECT_STREQ(PDF_get_string(p, s, nullptr), "raw");
        s = static_cast<int>(PDF_info_image(p, im, "filename", ""));
        EXPECT_EQ(std::string(PDF_get_string(p, s, nullptr)), gray);
        int b1 = static_cast<int>(PDF_info_image(p, im, "boundingbox", ""));
        int b2 = static_cast<int>(PDF_info_image(p, im, "boundingbox", ""));
        EXPECT_NE(b1, b2);
        EXPECT_EQ(-1, PDF_info_image(p, im, "clippingpath", ""));
        // info queries write nothing
        PDF_fit_image(p, im, 0, 0, "blind");
    });
    EXPECT_EQ(PageContent(last_path).find("Do"), std::string::npos);
    std::string msg;
    EXPECT_EQ(1110, PageErrnum([&] {
                  int im = Load("raw", gray, opts);
                  PDF_info_image(p, im, "widths", "");
              }, &msg));
    EXPECT_EQ(msg, "String parameter 'keyword' has bad value 'widths'");
}

// A mask must lie as its image does: a mask without orientation tag over a JPEG whose Exif
// tag turns it is refused when placed and when a query places it blind; a mask the loader
// made, or the image loaded to ignore its tag, is accepted. The accepted pages render.
TEST_F(PlaceImage, MaskOrientation)
{
    const std::string dir = std::string(VELLOX_FIXTURES) + "/image/";
    std::string stencil = DataFile("stencil32x16.raw", std::string(64, '\x0f'));
    struct Row
    {
        const char *why;
        const char *file;
        const char *loadopts;
        bool query; // a blind query instead of a placement
        int errnum;
    } rows[] = {
        {"no tags", "rgb-32x16.jpg", "", false, 0},
        {"image turned by its tag", "exif-orient6-150dpi.jpg", "", false, 2407},
        {"the same, asked for its width", "exif-orient6-150dpi.jpg", "", true, 2407},
        {"tag ignored", "exif-orient6-150dpi.jpg", "ignoreorientation", false, 0},
        {"alpha channel made by the loader", "rgba8.png", "", false, 0},
    };
    for (const Row &r : rows)
    {
        const std::string file = dir + r.file;
        bool own = strstr(r.file, ".png") != nullptr;
        std::string msg;
        std::string pdf = Path(std::string("maskorient-") + r.file + r.loadopts + ".pdf");
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, pdf.c_str(), 0, "");
                PDF_begin_page_ext(p, 200, 200, "");
                int m = Load("raw", stencil, "width=32 height=16 bpc=1 components=1 mask");
                ASSERT_GE(m, 0) << PDF_get_errmsg(p);
                const char *opts = Keep(std::string(r.loadopts) +
                                        (own ? "" : " masked=" + std::to_string(m)));
                int im = Load("auto", file, opts);
                ASSERT_GE(im, 0) << PDF_get_errmsg(p);
                if (r.query)
                    PDF_info_image(p, im, "width", "");
                else
                    PDF_fit_image(p, im, 10, 10, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            &msg);
        EXPECT_EQ(r.errnum, errnum) << r.why << ": " << msg;
        if (r.errnum == 2407)
        {
            EXPECT_EQ("Image '" + stencil + "' not suitable as mask for image '" + file +
                          "' (different orientation)",
                      msg)
                << r.why;
        }
        if (r.errnum == 0)
        {
            EXPECT_QPDF_OK(pdf);
            int w = 0, h = 0;
            EXPECT_FALSE(GrayPixels(pdf, 72, &w, &h).empty()) << r.why;
        }
    }
}

} // namespace
} // namespace vtest
