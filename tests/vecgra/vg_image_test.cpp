// Images in SVG: PNG and JPEG from files and data URLs and nested SVG graphics compared with
// rsvg-convert's pictures, one image XObject per image however often it is referenced, the
// refused references with their texts, a graphic that includes itself, and the graphics
// image elements load, which go with the graphic that loaded them.
#include "vg_gradient_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <set>
#include <sstream>

namespace vtest
{
namespace
{

std::string Base64(const std::string &in)
{
    static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3)
    {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 |
                     (unsigned char)in[i + 2];
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    if (i + 1 == in.size())
    {
        unsigned v = (unsigned char)in[i] << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    }
    else if (i + 2 == in.size())
    {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}

struct VgImage : VgServerTest
{
    std::string dir = TempDir();

    // A picture of 64 x 32 pixels, red with a blue left half, made by ImageMagick: a wrong
    // turn or stretch shows.
    std::string Picture(const std::string &name)
    {
        std::string path = TempPath(name), out;
        EXPECT_EQ(0, RunCommand("/usr/bin/convert -size 64x32 xc:red -fill blue -draw "
                                "'rectangle 0,0 31,31' -quality 95 " +
                                    ShellQuote(path),
                                &out))
            << out;
        return path;
    }

    // An SVG file of the test's own: `body` in a 240 x 120 document.
    std::string Doc(const std::string &name, const std::string &body)
    {
        return SvgFile(name, SvgDoc("width=\"240\" height=\"120\"", body));
    }

    void ExpectLikeRsvg(const std::string &svg, int w, int h)
    {
        std::string msg;
        ASSERT_EQ(0, Place(svg, w, h, "", nullptr, &msg)) << msg;
        Image want = RsvgPixels(svg, 2 * w, 2 * h, pdf);
        ASSERT_EQ(want.width, 2 * w);
        EXPECT_GT(InkShare(want), 0.1);
        for (bool mutool : {false, true})
            EXPECT_LT(DifferentShare(PdfPixels(pdf, 144, mutool), want, 60), 0.02)
                << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
    }

    // The image XObjects pdfimages -list finds drawn in the last document (it lists every
    // drawing, with the object drawn).
    size_t ImageObjects()
    {
        std::string out;
        EXPECT_EQ(0, RunCommand("pdfimages -list " + ShellQuote(pdf), &out)) << out;
        std::set<std::string> ids;
        for (const std::string &line : Lines(out))
        {
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                       std::istream_iterator<std::string>()};
            if (w.size() > 11 && w[2] == "image")
                ids.insert(w[10] + " " + w[11]);
        }
        return ids.size();
    }
};

TEST_F(VgImage, PicturesMatchRsvgConvert)
{
    std::string png = Picture(TestName() + ".png");
    std::string jpg = Picture(TestName() + ".jpg");
    std::string base = TestName();
    std::string data = "data:image/png;base64," + Base64(ReadFile(png));
    std::string inner = Doc("inner.svg", "<rect width=\"240\" height=\"120\" fill=\"#00a000\"/>"
                                         "<circle cx=\"120\" cy=\"60\" r=\"50\" fill=\"yellow\"/>");
    std::string svg = Doc(
        "outer.svg",
        "<image x=\"0\" y=\"0\" width=\"60\" height=\"30\" xlink:href=\"" + base + ".png\"/>"
        "<image x=\"65\" y=\"0\" width=\"60\" height=\"30\" xlink:href=\"" + data + "\"/>"
        "<image x=\"130\" y=\"0\" width=\"60\" height=\"30\" xlink:href=\"" + base + ".jpg\"/>"
        "<image x=\"0\" y=\"50\" width=\"60\" height=\"60\" preserveAspectRatio=\"none\" "
        "xlink:href=\"" + base + ".png\"/>"
        "<image x=\"80\" y=\"50\" width=\"60\" height=\"60\" "
        "preserveAspectRatio=\"xMaxYMin slice\" xlink:href=\"" + base + ".png\"/>"
        "<image x=\"160\" y=\"50\" width=\"80\" height=\"60\" xlink:href=\"" +
            TestName() + ".inner.svg\"/>"
        "<image x=\"200\" y=\"0\" width=\"40\" height=\"40\" xlink:href=\"data:image/svg+xml;"
        "base64," + Base64(ReadFile(inner)) + "\"/>");
    ExpectLikeRsvg(svg, 240, 120);
}

// PNG data pass through: the rows as the file holds them, an alpha channel split from the
// filtered rows into a soft mask; the pictures stay those rsvg-convert draws. The default
// image options may ask for decoding.
TEST_F(VgImage, PngDataPassThrough)
{
    std::string rgb = TempPath(TestName() + ".rgb.png"), rgba = TempPath(TestName() + ".rgba.png"), out;
    ASSERT_EQ(0, RunCommand("/usr/bin/convert -size 64x32 gradient:red-blue -fill yellow -draw "
                            "'circle 20,16 20,6' " + ShellQuote("PNG24:" + rgb), &out)) << out;
    ASSERT_EQ(0, RunCommand("/usr/bin/convert -size 64x32 xc:none -fill 'rgba(0,0,255,0.5)' -draw "
                            "'rectangle 0,0 31,31' -fill red -draw 'circle 48,16 48,4' " +
                                ShellQuote("PNG32:" + rgba), &out)) << out;
    std::string svg = Doc("png.svg",
                          "<rect x=\"0\" y=\"0\" width=\"240\" height=\"60\" fill=\"#0a0\"/>"
                          "<image x=\"0\" y=\"0\" width=\"120\" height=\"60\" xlink:href=\""
                          "data:image/png;base64," + Base64(ReadFile(rgb)) + "\"/>"
                          "<image x=\"120\" y=\"20\" width=\"120\" height=\"60\" xlink:href=\""
                          "data:image/png;base64," + Base64(ReadFile(rgba)) + "\"/>");
    ExpectLikeRsvg(svg, 240, 120);
    auto filtered = [&]
    {
        std::string raw = ReadFile(pdf);
        size_t n = 0;
        for (size_t at = raw.find("/Predictor 15"); at != std::string::npos;
             at = raw.find("/Predictor 15", at + 1))
            ++n;
        return n;
    };
    // the picture, the colour and the alpha of the other
    EXPECT_EQ(filtered(), 3u);
    ASSERT_EQ(0, Place(svg, 240, 120, "defaultimageoptions={passthrough=false}"));
    EXPECT_EQ(filtered(), 0u);
}

// An image file referenced twice is one image XObject; so is a data URL given twice.
TEST_F(VgImage, OneXObjectPerImage)
{
    Picture(TestName() + ".png");
    std::string ref = TestName() + ".png";
    std::string data = "data:image/png;base64," + Base64(PngBytes(4, 4));
    struct Row
    {
        const char *why;
        std::string a, b;
    } rows[] = {{"a file", ref, ref}, {"a data URL", data, data}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.why);
        std::string svg = Doc("twice" + std::to_string(placed + 1) + ".svg",
                              "<image width=\"40\" height=\"20\" xlink:href=\"" + row.a +
                                  "\"/><image x=\"50\" width=\"40\" height=\"20\" "
                                  "xlink:href=\"" + row.b + "\"/>");
        std::string content, msg;
        ASSERT_EQ(0, Place(svg, 240, 120, "", &content, &msg)) << msg;
        EXPECT_EQ(ImageObjects(), 1u);
        EXPECT_EQ(XObjectMatrices(content).size(), 2u);
    }
}

// References that cannot be read: the error where image references are error conditions,
// else a warning and the fallback drawn in the image's place. Names are taken beside the
// graphic: an absolute name or a parent step leaves its directory and is a bad file name.
TEST_F(VgImage, RefusedReferences)
{
    std::string fifo = TestName() + ".fifo";
    unlink(TempPath(fifo).c_str());
    ASSERT_EQ(0, mkfifo(TempPath(fifo).c_str(), 0600));
    std::string huge = TestName() + ".huge.png";
    {
        FILE *f = fopen(TempPath(huge).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    ASSERT_EQ(0, truncate(TempPath(huge).c_str(), PDF_VG_MAX_FILE_SIZE + 1));
    std::string zero = TestName() + ".zero.png";
    unlink(TempPath(zero).c_str());
    ASSERT_EQ(0, symlink("/dev/zero", TempPath(zero).c_str()));
    std::string sub = TestName() + ".dir";
    mkdir(TempPath(sub).c_str(), 0700);
    std::string self = TempPath(TestName() + ".self.svg");
    std::string up = "../" + dir.substr(dir.rfind('/') + 1) + "/" + TestName() + ".png";
    Picture(TestName() + ".png");
    struct Row
    {
        const char *why;
        std::string href;
        int errnum;
        std::string msg;
    } rows[] = {
        {"a missing file", "nothing.png", 1016,
         "Couldn't open image file 'nothing.png' for reading (no such regular file)"},
        {"a device never ends", zero, 1016,
         "Couldn't open image file '" + zero + "' for reading (no such regular file)"},
        {"a directory", sub, 1028,
         "Couldn't open image file '" + TempPath(sub) + "' for reading (is a directory)"},
        {"a pipe is never opened", fifo, 1016,
         "Couldn't open image file '" + fifo + "' for reading (no such regular file)"},
        {"a file beyond the cap", huge, 1016,
         "Couldn't open image file '" + huge + "' for reading (no such regular file)"},
        {"a name too long for any file", std::string(1100, 'n'), 1068,
         "Fully specified file name too long (>= 1024 bytes): '" + std::string(256, 'n') + "'"},
        {"an absolute name", "/dev/zero", 1008, "Bad file name '/dev/zero'"},
        {"a way up and back in", up, 1008, "Bad file name '" + up + "'"},
        {"the graphic itself", TestName() + ".self.svg", 3804,
         "Graphics file '" + self +
             "' will not be imported (infinite loop threatens: it includes itself or a graphic "
             "that includes it; remove that reference)"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.why);
        std::string svg = SvgFile("self.svg", SvgDoc("width=\"100\" height=\"50\"",
                                                     "<image width=\"40\" height=\"20\" "
                                                     "xlink:href=\"" + row.href + "\"/>"));
        ASSERT_EQ(svg, self);
        std::string msg, content;
        EXPECT_EQ(row.errnum,
                  Place(svg, 100, 50, "errorconditions={references={image}}", nullptr, &msg));
        EXPECT_EQ(msg, row.msg);
        // by default a warning: the fallback takes the image's place
        ASSERT_EQ(0, Place(svg, 100, 50, "fallbackimage={fillcolor=blue strokecolor=red}",
                           &content, &msg))
            << msg;
        EXPECT_EQ(OpCount(content, "f"), 1);
        EXPECT_EQ(OpCount(content, "S"), 1);
        EXPECT_EQ(OpCount(content, "Do"), 0);
    }
}

// The checkerboard of an absolute grid size is made once per document for every failing
// image; one of a share of the image is made for each image, laid on its box.
TEST_F(VgImage, FallbackCheckerboards)
{
    std::string svg = Doc("fallbacks.svg",
                          "<image width=\"40\" height=\"20\" xlink:href=\"gone1.png\"/>"
                          "<image x=\"50\" width=\"40\" height=\"20\" "
                          "xlink:href=\"gone2.png\"/>");
    struct Row
    {
        const char *opts;
        int patterns;
    } rows[] = {{"fallbackimage={fillcolor=blue gridsize=5}", 1},
                {"fallbackimage={fillcolor=blue gridsize=25%}", 2},
                {"fallbackimage={fillcolor=blue gridsize=0 opacity=1}", 0}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.opts);
        std::string content, msg;
        ASSERT_EQ(0, Place(svg, 240, 120, row.opts, &content, &msg)) << msg;
        std::string qdf = Flat(QdfText(pdf));
        EXPECT_EQ(Occurrences(qdf, "/PatternType 1"), row.patterns);
        EXPECT_EQ(OpCount(content, "f"), 2);
        // the default opacity of one half, unless given as 1
        EXPECT_EQ(qdf.find("/ca 0.5") != std::string::npos, row.patterns > 0);
    }
}

// Images and checkerboards belong to the document: graphics that name one image file share
// its XObject, graphics with the same fallback share one checkerboard, one with another
// fallback colour gets its own; the next document makes them again.
TEST_F(VgImage, ImagesAndCheckerboardsAreSharedByTheDocument)
{
    std::string ref = TestName() + ".png";
    Picture(ref);
    std::string svg = Doc("shared.svg", "<image width=\"40\" height=\"20\" xlink:href=\"" + ref +
                                            "\"/><image x=\"50\" width=\"40\" height=\"20\""
                                            " xlink:href=\"gone.png\"/>");
    for (int doc = 0; doc < 2; ++doc)
    {
        SCOPED_TRACE(doc);
        pdf = TempPath(TestName() + std::to_string(doc) + ".pdf");
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, 240, 120, "");
            for (const char *color : {"blue", "blue", "blue", "red"})
            {
                std::string opts = std::string("fallbackimage={fillcolor=") + color +
                                   " gridsize=5}";
                int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, opts.c_str());
                PDF_fit_graphics(p, g, 0, 0, "");
                PDF_close_graphics(p, g);
            }
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        ASSERT_EQ(0, errnum) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(pdf);
        EXPECT_EQ(ImageObjects(), 1u);
        EXPECT_EQ(Occurrences(Flat(QdfText(pdf)), "/PatternType 1"), 2);
    }
}

TEST_F(VgImage, HiddenImageDrawsNothing)
{
    Picture(TestName() + ".png");
    std::string svg = Doc("hidden.svg", "<g visibility=\"hidden\"><image width=\"40\" "
                                        "height=\"20\" xlink:href=\"" + TestName() +
                                            ".png\"/><image x=\"50\" width=\"40\" "
                                            "height=\"20\" xlink:href=\"gone.png\"/></g>");
    std::string content, msg;
    ASSERT_EQ(0, Place(svg, 240, 120, "errorconditions={references={image}} "
                                      "fallbackimage={fillcolor=blue}",
                       &content, &msg))
        << msg;
    EXPECT_EQ(OpCount(content, "Do"), 0);
    EXPECT_EQ(OpCount(content, "f"), 0);
}

TEST_F(VgImage, ElementReferenceIsUnsupported)
{
    std::string svg = Doc("element.svg", "<rect id=\"r\" width=\"5\" height=\"5\"/>"
                                         "<image width=\"40\" height=\"20\" xlink:href=\"#r\"/>");
    std::string msg;
    EXPECT_EQ(10010, Place(svg, 240, 120, "errorconditions={references={internal}}", nullptr,
                           &msg));
    EXPECT_EQ(msg, "Unsupported element link ");
    EXPECT_EQ(0, Place(svg, 240, 120, "", nullptr, &msg)) << msg;
}

// Two image elements of one SVG file load it once; the nested graphic goes when the graphic
// that loaded it is closed.
TEST_F(VgImage, NestedGraphicBelongsToItsLoader)
{
    Doc("inner.svg", "<rect width=\"240\" height=\"120\" fill=\"green\"/>");
    std::string svg = Doc("outer.svg", "<image width=\"40\" height=\"20\" xlink:href=\"" +
                                           TestName() + ".inner.svg\"/><image x=\"50\" "
                                           "width=\"40\" height=\"20\" xlink:href=\"" +
                                           TestName() + ".inner.svg\"/>");
    std::string out = TempPath(TestName() + ".pdf");
    ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, {
                  PDF_begin_document(p, out.c_str(), 0, "");
                  PDF_begin_page_ext(p, 240, 120, "");
                  int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, "");
                  PDF_fit_graphics(p, g, 0, 0, "");
                  PDF_fit_graphics(p, g, 0, 0, "");
                  int live = 0;
                  for (int h = 0; h < 16; ++h)
                      live += pdf_vecgra_is_valid(p, h);
                  EXPECT_EQ(live, 2);
                  PDF_close_graphics(p, g);
                  live = 0;
                  for (int h = 0; h < 16; ++h)
                      live += pdf_vecgra_is_valid(p, h);
                  EXPECT_EQ(live, 0);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }))
        << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(out);
}

// Two graphics that include each other: the inner one meets the outer one among the
// graphics it is nested in.
TEST_F(VgImage, MutualInclusion)
{
    std::string a = TempPath(TestName() + ".a.svg"), b = TempPath(TestName() + ".b.svg");
    SvgFile("a.svg", SvgDoc("width=\"100\" height=\"50\"",
                            "<image width=\"40\" height=\"20\" xlink:href=\"" +
                                TestName() + ".b.svg\"/>"));
    SvgFile("b.svg", SvgDoc("width=\"100\" height=\"50\"",
                            "<rect width=\"10\" height=\"10\"/><image width=\"40\" "
                            "height=\"20\" xlink:href=\"" + TestName() + ".a.svg\"/>"));
    std::string msg;
    EXPECT_EQ(3804, Place(a, 100, 50, "errorconditions={references={image}}", nullptr, &msg));
    EXPECT_EQ(msg,
              "Graphics file '" + a +
                  "' will not be imported (infinite loop threatens: it includes itself or a "
                  "graphic that includes it; remove that reference)");
    std::string content;
    ASSERT_EQ(0, Place(a, 100, 50, "", &content, &msg)) << msg;
    EXPECT_EQ(OpCount(QdfText(pdf), "f"), 1); // b's rectangle, drawn once
}

// The nested graphic is loaded with the outer one's options, under the error policy return
// and, for a size given with a unit or as a percentage, with that size as its fallback size.
TEST_F(VgImage, NestedGraphicOptions)
{
    SvgFile("nosize.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"10\" "
                          "height=\"10\"/></svg>");
    struct Row
    {
        const char *width;
        double fallbackwidth;
    } rows[] = {{"50%", 120}, {"2in", 144}, {"60", 30}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.width);
        std::string svg = Doc("sized" + std::to_string(placed + 1) + ".svg",
                              std::string("<image width=\"") + row.width +
                                  "\" height=\"20\" xlink:href=\"" + TestName() +
                                  ".nosize.svg\"/>");
        std::string out = TempPath(TestName() + ".pdf");
        ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, {
                      PDF_begin_document(p, out.c_str(), 0, "");
                      PDF_begin_page_ext(p, 240, 120, "");
                      int g = PDF_load_graphics(p, "auto", svg.c_str(), 0,
                                                "errorpolicy=exception fallbackwidth=30");
                      PDF_fit_graphics(p, g, 0, 0, "");
                      EXPECT_TRUE(pdf_vecgra_is_valid(p, g + 1));
                      if (pdf_vecgra_is_valid(p, g + 1))
                      {
                          pdf_vecgra *nested = pdf_get_vecgra(p, g + 1);
                          EXPECT_EQ(nested->parent, pdf_get_vecgra(p, g));
                          EXPECT_EQ(nested->errorpolicy, 0);
                          EXPECT_EQ(nested->fallbackwidth, row.fallbackwidth);
                      }
                      PDF_close_graphics(p, g);
                      PDF_end_page_ext(p, "");
                      PDF_end_document(p, "");
                  }))
            << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(out);
    }
}

// Graphics that each place the next one ten times, six deep: a million renderings, ended
// by the cap on the elements one rendering visits, which counts what it nests. The graphics
// are loaded while the first is drawn, so its load cannot see them: the drawing stops with
// a warning and the rest is left out (it used to raise, losing the document).
TEST_F(VgImage, NestedFanOutEnds)
{
    SvgFile("l6.svg", SvgDoc("width=\"10\" height=\"10\"", "<rect width=\"5\" height=\"5\"/>"));
    for (int level = 5; level >= 0; --level)
    {
        std::string body;
        for (int i = 0; i < 10; ++i)
            body += "<image x=\"" + std::to_string(i) + "\" width=\"1\" height=\"1\" "
                    "xlink:href=\"" + TestName() + ".l" + std::to_string(level + 1) + ".svg\"/>";
        SvgFile("l" + std::to_string(level) + ".svg",
                SvgDoc("width=\"10\" height=\"10\"", body));
    }
    std::string msg;
    EXPECT_EQ(0, Place(TempPath(TestName() + ".l0.svg"), 10, 10, "", nullptr, &msg)) << msg;
}

// An image drawn inside a marker while the shape's points are still in use: the image
// returns only the temporary memory it took itself.
TEST_F(VgImage, ImageInsideMarker)
{
    std::string data = "data:image/png;base64," + Base64(PngBytes(4, 4));
    std::string svg = Doc("marked.svg",
                          "<defs><marker id=\"m\" markerWidth=\"4\" markerHeight=\"4\">"
                          "<image width=\"4\" height=\"4\" xlink:href=\"" + data +
                              "\"/></marker></defs><polyline points=\"10,10 50,10 90,30 "
                              "130,10\" fill=\"none\" stroke=\"black\" marker=\"url(#m)\"/>");
    std::string log = TempPath(TestName() + ".log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={vecgra=5}}").c_str());
    std::string content, msg;
    ASSERT_EQ(0, Place(svg, 240, 120, "", &content, &msg)) << msg;
    PDF_set_option(p, "logging={disable}");
    EXPECT_EQ(XObjectMatrices(content).size(), 4u);
    EXPECT_EQ(ImageObjects(), 1u);
    // loaded for the marker's template once, placed into it once
    std::string text = ReadFile(log);
    EXPECT_EQ(Occurrences(text, "load_image(p, \"auto\""), 1) << text;
    EXPECT_EQ(Occurrences(text, "fit_image(p, "), 1) << text;
}

} // namespace
} // namespace vtest

namespace
{

// Every allocation of placing a graphic with markers and with images of each kind fails once:
// each run ends in success or in the out-of-memory error, with nothing leaked and no file open.
TEST(VgMarkImgSweep, AllocationFailuresWithMarkersAndImages)
{
    std::string png = vtest::PngBytes(4, 4);
    std::string pngfile = vtest::WriteTemp("VgMarkImgSweep.png", png.data(), png.size());
    std::string inner = vtest::SvgDoc("width=\"10\" height=\"10\"",
                                      "<rect width=\"10\" height=\"10\" fill=\"green\"/>");
    std::string innerfile =
        vtest::WriteTemp("VgMarkImgSweep.inner.svg", inner.data(), inner.size());
    std::string text = vtest::SvgDoc(
        "width=\"100\" height=\"100\"",
        "<marker id=\"m\" markerWidth=\"6\" markerHeight=\"6\" refX=\"3\" refY=\"3\" "
        "orient=\"auto\" viewBox=\"0 0 6 6\"><path d=\"M0,0 L6,3 L0,6 z\" "
        "marker-end=\"url(#m)\"/></marker>"
        "<polyline points=\"10,10 50,10 50,50 90,50\" fill=\"none\" stroke=\"black\" "
        "marker=\"url(#m)\"/><path d=\"M10,60 C20,60 30,70 30,80 Z\" marker-mid=\"url(#m)\"/>"
        "<image x=\"60\" y=\"60\" width=\"20\" height=\"20\" xlink:href=\"" + pngfile + "\"/>"
        "<image x=\"80\" y=\"60\" width=\"20\" height=\"20\" xlink:href=\"data:image/png;base64," +
            vtest::Base64(png) + "\"/>"
        "<image x=\"60\" y=\"80\" width=\"20\" height=\"20\" xlink:href=\"" + innerfile + "\"/>"
        "<image x=\"80\" y=\"80\" width=\"20\" height=\"20\" xlink:href=\"/dev/zero\"/>");
    std::string svg = vtest::WriteTemp("VgMarkImgSweep.svg", text.data(), text.size());
    std::string path = vtest::TempPath("VgMarkImgSweep.pdf");
    long runs = vtest::SweepAllocations(
        path,
        [&](PDF *q)
        {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0,
                                      "fallbackimage={fillcolor=gray gridsize=5}");
            PDF_fit_graphics(q, g, 0, 0, "");
            PDF_fit_graphics(q, g, 0, 0, "");
            PDF_close_graphics(q, g);
        },
        40000);
    EXPECT_GT(runs, 100);
}

} // namespace
