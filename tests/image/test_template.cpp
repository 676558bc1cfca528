// Templates: form XObjects with their box and matrix, placed like images, made from an
// image with createtemplate, named in the document's template tree; the errors of begin,
// end, placement and close. Checked by qpdf, poppler's rendering and the file's objects.
#include "image_test_util.h"

namespace vtest
{
namespace
{

struct Template : ImageTest
{
    // A template of 100 x 50 filled black, begun with `opts`; its handle.
    int BlackTemplate(const char *opts)
    {
        int t = PDF_begin_template_ext(p, 100, 50, opts);
        EXPECT_GE(t, 0) << PDF_get_errmsg(p);
        PDF_rect(p, 0, 0, 100, 50);
        PDF_fill(p);
        PDF_end_template_ext(p, 0, 0);
        return t;
    }
};

// A 100 x 50 template filled black, placed twice: both places are black, the rest white;
// the XObject has its box, an identity matrix and /FormType 1 only below PDF 1.7.
TEST_F(Template, FormXObjectPlacedTwice)
{
    for (const char *docopts : {"", "compatibility=1.6"})
    {
        last_path = Path(std::string("template") + docopts + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, docopts));
        int t = BlackTemplate("");
        PDF_begin_page_ext(p, 300, 200, "");
        PDF_fit_image(p, t, 0, 0, "");
        PDF_fit_image(p, t, 150, 100, "scale=0.5");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        std::string raw = ReadFile(last_path);
        EXPECT_NE(raw.find("/Type/XObject/Subtype/Form"), std::string::npos);
        EXPECT_EQ(raw.find("/FormType 1") != std::string::npos, *docopts != 0) << docopts;
        EXPECT_NE(raw.find("obj\n[0 0 100 50]"), std::string::npos);
        EXPECT_NE(raw.find("obj\n[1 0 0 1 0 0]"), std::string::npos);
        int w = 0, h = 0;
        std::vector<unsigned char> px = GrayPixels(last_path, 72, &w, &h);
        ASSERT_EQ(w, 300);
        ASSERT_EQ(h, 200);
        auto at = [&](int x, int y) { return px[static_cast<size_t>((199 - y) * 300 + x)]; };
        EXPECT_LT(at(50, 25), 128);   // first place
        EXPECT_LT(at(170, 110), 128); // second, half size
        EXPECT_GT(at(210, 110), 128); // beyond its 50 units
        EXPECT_GT(at(120, 25), 128);
    }
}

// A transform gives the template the size and box of its transformed box: placed at a
// point, the turned or scaled form lies to the upper right of it, as poppler renders it.
TEST_F(Template, TransformSetsSizeAndBox)
{
    struct Row
    {
        const char *transform;
        double width, height;
        int in[2], out[2]; // a pixel inside the placed form, one beside it
    } rows[] = {
        {"rotate 90", 50, 100, {220, 190}, {190, 150}},
        {"scale 2", 200, 100, {390, 190}, {190, 150}},
        {"translate 30 0", 100, 50, {210, 120}, {305, 120}},
    };
    for (const Row &r : rows)
    {
        double w = 0, h = 0;
        const char *opts = Keep(std::string("transform={") + r.transform + "}");
        last_path = Path(std::string("transform-") + r.transform + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, ""));
        int t = BlackTemplate(opts);
        PDF_begin_page_ext(p, 400, 300, "");
        PDF_fit_image(p, t, 200, 100, "");
        w = PDF_info_image(p, t, "width", "");
        h = PDF_info_image(p, t, "height", "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        EXPECT_NEAR(r.width, w, 1e-6) << r.transform;
        EXPECT_NEAR(r.height, h, 1e-6) << r.transform;
        // the form keeps its own box and matrix
        EXPECT_NE(ReadFile(last_path).find("obj\n[0 0 100 50]"), std::string::npos) << r.transform;
        int pw = 0, ph = 0;
        std::vector<unsigned char> px = GrayPixels(last_path, 72, &pw, &ph);
        ASSERT_EQ(pw, 400);
        ASSERT_EQ(ph, 300);
        auto at = [&](const int *xy) { return px[static_cast<size_t>((299 - xy[1]) * 400 + xy[0])]; };
        EXPECT_LT(at(r.in), 128) << r.transform;
        EXPECT_GT(at(r.out), 128) << r.transform;
    }
}

// createtemplate wraps a loaded image; iconname puts it into the template name tree.
TEST_F(Template, CreateTemplateFromImage)
{
    const std::string jpeg = std::string(VELLOX_FIXTURES) + "/image/rgb-32x16.jpg";
    std::string pdf = DrawPage("createtemplate", [&] {
        int t = Load("auto", jpeg, "createtemplate iconname=bars");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_info_image(p, t, "imagetype", ""), 0);
        PDF_fit_image(p, t, 100, 100, "");
        PDF_fit_image(p, t, 200, 100, "");
    });
    std::string raw = ReadFile(pdf);
    EXPECT_NE(raw.find("/Subtype/Form"), std::string::npos);
    // the document's template tree is the Names dictionary's tree of appearance streams
    EXPECT_NE(raw.find("/Names<</AP "), std::string::npos);
    EXPECT_NE(raw.find("(bars)"), std::string::npos);
    // the image itself is written once, inside the template
    EXPECT_EQ(ImageList(pdf).size(), 2u);
    EXPECT_EQ(ImageDicts(pdf).size(), 1u);
}

// A template made from an image answers for itself, or with useembeddedimage for the image
// it wraps; that image's handle stays valid until the template is closed.
TEST_F(Template, EmbeddedImageAnswersQueries)
{
    const std::string jpeg = std::string(VELLOX_FIXTURES) + "/image/exif-orient6-150dpi.jpg";
    struct Row
    {
        const char *keyword;
        const char *opts;
        const char *text; // a string query's answer, else null
        double value;
    } rows[] = {
        {"imagetype", "", "template", 0},
        {"imagetype", "useembeddedimage", "jpeg", 0},
        {"imagetype", "useembeddedimage=false", "template", 0},
        {"orientation", "", nullptr, 1},
        {"orientation", "useembeddedimage", nullptr, 6},
        {"resx", "useembeddedimage", nullptr, 150},
    };
    int t = -1, im = -1;
    DrawPage("embedded", [&] {
        t = Load("auto", jpeg, "createtemplate");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, t, 100, 100, "");
        for (const Row &r : rows)
        {
            double v = PDF_info_image(p, t, r.keyword, r.opts);
            if (r.text != nullptr)
                EXPECT_STREQ(r.text, PDF_get_string(p, (int)v, "")) << r.keyword << " " << r.opts;
            else
                EXPECT_EQ(r.value, v) << r.keyword << " " << r.opts;
        }
        // the wrapped image is loaded first; on its own the option changes nothing
        im = t - 1;
        EXPECT_STREQ("jpeg", PDF_get_string(p, (int)PDF_info_image(p, im, "imagetype", "useembeddedimage"), ""));
        EXPECT_EQ(6, PDF_info_image(p, im, "orientation", ""));
    });
    EXPECT_EQ(1u, ImageDicts(last_path).size());
    int errnum = Errnum([&] {
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 100, 100, "");
        t = Load("auto", jpeg, "createtemplate");
        im = t - 1;
        PDF_close_image(p, t);
        PDF_info_image(p, im, "imagetype", "");
    });
    EXPECT_EQ(1118, errnum) << "the image goes with its template";
}

// An image template shows the image as placing it does: a bottom-up BMP the right way up,
// a JPEG turned by its Exif tag and sized by its resolution. Poppler's page, filled by the
// template, matches ImageMagick's decoding of the file.
TEST_F(Template, ImageTemplateShowsThePlacedImage)
{
    const std::string dir = std::string(VELLOX_FIXTURES) + "/image/";
    struct Row
    {
        const char *file;
        const char *docopts;
        int w, h; // the template's size
        const char *imopts;
        int tolerance;
    } rows[] = {
        {"bmp24-10x5.bmp", "", 10, 5, "", 0},
        {"bmp24-topdown-10x5.bmp", "", 10, 5, "", 0},
        // the file is 7.68 x 15.36 units, stretched to whole units: gradients shift a little
        {"exif-orient6-150dpi.jpg", "", 8, 15, "-auto-orient -resize 8x15!", 64},
    };
    for (const Row &r : rows)
    {
        last_path = Path(std::string("imgtemplate-") + r.file + ".pdf");
        const std::string file = dir + r.file;
        double w = 0, h = 0;
        DrawPage(std::string("imgtemplate-") + r.file, [&] {
            int t = Load("auto", file, "createtemplate");
            ASSERT_GE(t, 0) << PDF_get_errmsg(p);
            w = PDF_info_image(p, t, "imagewidth", "");
            h = PDF_info_image(p, t, "imageheight", "");
        }, r.docopts);
        EXPECT_NEAR(r.w, w, 0.5) << r.file;
        EXPECT_NEAR(r.h, h, 0.5) << r.file;
        std::string pdf = Path(std::string("imgtemplate-page-") + r.file + ".pdf");
        FitPage(pdf, "auto", file, "createtemplate", r.docopts, r.w, r.h);
        int worst = WorstRgbDifference(pdf, file, r.w, r.h, r.imopts);
        EXPECT_GE(worst, 0) << r.file;
        EXPECT_LE(worst, r.tolerance) << r.file;
    }
}

// In top-down coordinates an image template shows what placing the image shows.
TEST_F(Template, ImageTemplateTopDown)
{
    const std::string bmp = std::string(VELLOX_FIXTURES) + "/image/bmp24-10x5.bmp";
    std::vector<unsigned char> pixels[2];
    for (int wrapped = 0; wrapped < 2; ++wrapped)
    {
        last_path = Path(std::string("topdown-") + (wrapped ? "template" : "image") + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, ""));
        PDF_set_option(p, "topdown=true");
        PDF_begin_page_ext(p, 10, 5, "");
        int im = Load("auto", bmp, wrapped ? "createtemplate" : "");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 5, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        int w = 0, h = 0;
        pixels[wrapped] = GrayPixels(last_path, 72, &w, &h);
        ASSERT_EQ(50u, pixels[wrapped].size());
    }
    EXPECT_EQ(pixels[0], pixels[1]);
}

// createtemplate hands the image's layer and OPI lists to the template: the form carries
// /OC and /OPI, the image XObject inside it neither.
TEST_F(Template, ImageTemplateTakesLayerAndOpi)
{
    const std::string jpeg = std::string(VELLOX_FIXTURES) + "/image/rgb-32x16.jpg";
    std::string pdf = DrawPage("imgtemplate-layer", [&] {
        int l = PDF_define_layer(p, "L", 0, "");
        ASSERT_GE(l, 0) << PDF_get_errmsg(p);
        const char *opts = Keep("createtemplate layer=" + std::to_string(l) +
                                " OPI-1.3={ALDImageFilename=hires.tif ALDImageDimensions={32 16} "
                                "ALDImageCropRect={0 0 32 16} ALDImagePosition={0 0 0 16 32 16 32 0}}");
        int t = Load("auto", jpeg, opts);
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, t, 100, 100, "");
    });
    std::vector<std::string> images = ImageDicts(pdf);
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(std::string::npos, images[0].find("/OC ")) << images[0];
    EXPECT_EQ(std::string::npos, images[0].find("/OPI")) << images[0];
    std::string raw = ReadFile(pdf);
    size_t form = raw.find("/Subtype/Form");
    ASSERT_NE(std::string::npos, form);
    std::string dict = raw.substr(form, raw.find("stream", form) - form);
    EXPECT_NE(std::string::npos, dict.find("/OC ")) << dict;
    EXPECT_NE(std::string::npos, dict.find("/OPI")) << dict;
    EXPECT_NE(std::string::npos, raw.find("/F(hires.tif)")) << "OPI dictionary";
}

// Errors of begin, end, placement and close, each with its number.
TEST_F(Template, Errors)
{
    struct Row
    {
        const char *why;
        std::function<void()> calls;
        int errnum;
    } rows[] = {
        {"topdown without height",
         [&] { PDF_begin_template_ext(p, 100, 0, "topdown errorpolicy=exception"); }, 2221},
        {"save without restore",
         [&] {
             PDF_begin_template_ext(p, 10, 10, "");
             PDF_save(p);
             PDF_end_template_ext(p, 0, 0);
         },
         2200},
        {"placed inside itself",
         [&] {
             int t = PDF_begin_template_ext(p, 10, 10, "");
             PDF_fit_image(p, t, 0, 0, "");
         },
         2220},
        {"an outer open template placed inside an inner one",
         [&] {
             int outer = PDF_begin_template_ext(p, 10, 10, "");
             PDF_begin_template_ext(p, 5, 5, "");
             PDF_fit_image(p, outer, 0, 0, "");
         },
         2220},
        {"closed while open",
         [&] {
             int t = PDF_begin_template_ext(p, 10, 10, "");
             PDF_close_image(p, t);
         },
         2100},
        {"an empty template fitted into a box",
         [&] {
             int t = PDF_begin_template_ext(p, 0, 0, "");
             PDF_end_template_ext(p, 0, 0);
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_fit_image(p, t, 0, 0, "boxsize={50 50} fitmethod=meet");
         },
         1915},
        {"a negative width at the end",
         [&] {
             PDF_begin_template_ext(p, 0, 0, "");
             PDF_end_template_ext(p, -5, 0);
         },
         1107},
        {"PostScript file missing",
         [&] {
             PDF_begin_template_ext(p, 10, 10,
                                    "postscript={filename=no-such.ps} errorpolicy=exception");
         },
         1016},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "");
                r.calls();
            },
            &msg);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
    }
}

// A size, box or matrix beyond the largest number a PDF holds is refused by the call that
// gives it, whatever the error policy: the end of the template never meets a number it
// cannot write. The largest size itself makes a template qpdf reads.
TEST_F(Template, SizesBeyondPdfNumbersAreRefusedWhereGiven)
{
    struct Row
    {
        const char *why;
        double width, height;
        const char *opts;
        double endwidth;
        const char *call;
        int errnum;
        const char *msg;
    } rows[] = {
        {"width", 1e15, 100, "", 0, "PDF_begin_template_ext", 1109,
         "Floating point parameter 'width' has bad value 1000000000000000.000000000000000 "
         "(maximum 2147483647.000000)"},
        {"height", 100, 3e9, "", 0, "PDF_begin_template_ext", 1109,
         "Floating point parameter 'height' has bad value 3000000000.000000000000000 "
         "(maximum 2147483647.000000)"},
        {"bounding box", 0, 0, "boundingbox={0 0 3e9 10}", 0, "PDF_begin_template_ext", 1418,
         "Value 3e9 for option 'boundingbox' is too large (maximum 2.14748e+09)"},
        {"matrix", 10, 10, "transform={scale 1e10}", 0, "PDF_begin_template_ext", 1418,
         "Value 1e+10 for option 'transform' is too large (maximum 2.14748e+09)"},
        {"width at the end", 0, 0, "", 3e9, "PDF_end_template_ext", 1109,
         "Floating point parameter 'width' has bad value 3000000000.000000000000000 "
         "(maximum 2147483647.000000)"},
        {"width at the end of a box that starts far right", 0, 0,
         "boundingbox={2e9 0 2e9 10}", 2e9, "PDF_end_template_ext", 1109,
         "Floating point parameter 'width' has bad value 2000000000.000000000000000 "
         "(maximum 147483647.000000)"},
    };
    for (const Row &r : rows)
    {
        std::string path = Path("huge-template.pdf");
        // built outside the raising calls: a raise would skip its destructor
        const std::string opts = std::string("errorpolicy=return ") + r.opts;
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, path.c_str(), 0, "");
            PDF_begin_template_ext(p, r.width, r.height, opts.c_str());
            PDF_end_template_ext(p, r.endwidth, 0);
            PDF_end_document(p, "");
        });
        EXPECT_EQ(r.errnum, errnum) << r.why << ": " << PDF_get_errmsg(p);
        EXPECT_STREQ(r.msg, PDF_get_errmsg(p)) << r.why;
        EXPECT_STREQ(r.call, PDF_get_apiname(p)) << r.why;
        PDF_delete(p);
        p = env.New();
    }
    std::string path = Path("largest-template.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    int t = PDF_begin_template_ext(p, 2147483647.0, 2147483647.0, "");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    PDF_end_template_ext(p, 0, 0);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_NE(std::string::npos, vtest::ReadFile(path).find("[0 0 2147483647 2147483647]"));
}

// A template of no size is legal: begun and ended with 0 x 0 and placed without a fit
// method, it writes an empty box and draws nothing; its size queries answer 0.
TEST_F(Template, EmptyTemplate)
{
    std::string pdf = DrawPage("empty", [&] {
        int t = PDF_begin_template_ext(p, 0, 0, "");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        PDF_end_template_ext(p, 0, 0);
        PDF_fit_image(p, t, 10, 10, "");
        EXPECT_EQ(0, PDF_info_image(p, t, "imagewidth", ""));
        EXPECT_EQ(0, PDF_info_image(p, t, "width", ""));
    });
    std::string raw = ReadFile(pdf);
    EXPECT_NE(raw.find("obj\n[0 0 0 0]"), std::string::npos);
    EXPECT_EQ(raw.find(" cm"), std::string::npos);
    int w = 0, h = 0;
    std::vector<unsigned char> px = GrayPixels(pdf, 18, &w, &h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(255, *std::min_element(px.begin(), px.end()));
}

// A PostScript template is the file's bytes as a PostScript XObject, written when it begins;
// drawing into it is refused, and so are the standards and the PDF version that forbid it.
TEST_F(Template, PostScriptXObject)
{
    const std::string code = "%!PS\n0 0 moveto 10 10 lineto stroke\n";
    std::string ps = DataFile("form.ps", code);
    const char *opts = Keep("postscript={filename={" + ps + "}}");
    std::string pdf = DrawPage("postscript", [&] {
        int t = PDF_begin_template_ext(p, 10, 10, opts);
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        PDF_end_template_ext(p, 0, 0);
        PDF_fit_image(p, t, 100, 100, "");
    });
    std::string raw = ReadFile(pdf);
    size_t at = raw.find("/Subtype/PS");
    ASSERT_NE(std::string::npos, at) << raw;
    EXPECT_NE(std::string::npos, raw.find("stream\n" + code, at));
    EXPECT_EQ(std::string::npos, raw.find("/Subtype/Form"));

    struct Row
    {
        const char *why;
        const char *docopts;
        bool draw;
        int errnum;
        const char *msg;
    } rows[] = {
        {"drawing inside", "", true, 2100,
         "Function must not be called in 'template' scope (it belongs in 'page', 'pattern', 'path' or 'glyph' scope: call PDF_end_template_ext first)"},
        {"PDF/A", "pdfa=PDF/A-1b:2005", false, 3304, "Option 'postscript' not allowed in PDF/A"},
        {"PDF/X", "pdfx=PDF/X-3:2002", false, 2703, "Option 'postscript' not allowed in PDF/X"},
        {"PDF 2.0", "compatibility=2.0", false, 2104,
         "PostScript XObjects not supported in PDF 2.0"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, r.docopts);
                if (strstr(r.docopts, "pdfx") != nullptr)
                    PDF_load_iccprofile(p, "FOGRA39", 0, "usage=outputintent");
                PDF_begin_page_ext(p, 100, 100, "trimbox={0 0 100 100}");
                PDF_begin_template_ext(p, 10, 10, opts);
                if (r.draw)
                    PDF_rect(p, 0, 0, 5, 5);
            },
            &msg);
        EXPECT_EQ(r.errnum, errnum) << r.why;
        EXPECT_EQ(0u, msg.find(r.msg)) << r.why << ": " << msg;
    }
}

// The output refusing its bytes while the PostScript file is copied: the begin raises the
// write error rather than returning a template, and the file is closed.
TEST_F(Template, PostScriptWriteRefusedIsRaised)
{
    std::string code = "%!PS\n";
    while (code.size() < 200000)
        code += "0 0 moveto 10 10 lineto stroke\n";
    std::string ps = DataFile("refused.ps", code);
    const char *opts = Keep("postscript={filename={" + ps + "}}");
    static size_t written;
    written = 0;
    int fds = OpenDescriptors();
    int handle = -2;
    std::string msg;
    int errnum = Errnum(
        [&] {
            PDF_begin_document_callback(
                p,
                [](PDF *, void *, size_t n) -> size_t {
                    written += n;
                    return written > 10000 ? 0 : n;
                },
                "flush=heavy");
            handle = PDF_begin_template_ext(p, 10, 10, opts);
        },
        &msg);
    EXPECT_EQ(1055, errnum) << "template " << handle << ": " << msg;
    EXPECT_EQ(-2, handle);
    EXPECT_EQ(fds, OpenDescriptors());
}

} // namespace
} // namespace vtest
