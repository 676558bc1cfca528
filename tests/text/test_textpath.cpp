// Text on a path: glyphs along a line and a circle, one q/cm/Q per glyph, the start offset
// and position rules, the covered length, glyph origins read back by MuPDF on the circle, the
// options a path line ignores, and its errors.
#include "text_test_util.h"

#include <cmath>
#include <sstream>

#include "conv_test_util.h"

using vtest::TextTest;

namespace
{

int LinePath(PDF *p, double len)
{
    int path = PDF_add_path_point(p, -1, 0, 0, "move", "");
    return PDF_add_path_point(p, path, len, 0, "line", "");
}

std::string Opts(int font, int path, const std::string &rest)
{
    return "font=" + std::to_string(font) + " fontsize=20 textpath={path=" +
           std::to_string(path) + " " + rest + "}";
}

size_t Count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 1))
        ++n;
    return n;
}

TEST_F(TextTest, GlyphsAlongAStraightPath)
{
    std::string content = Content([&] {
        int path = LinePath(p, 400);
        PDF_fit_textline(p, "AV", 0, 100, 500, Opts(font, path, "").c_str());
    });
    // each glyph in its own q/cm/Q at its place on the line; kerning does not apply
    EXPECT_EQ(2u, Count(content, " cm\n")) << content;
    EXPECT_NE(std::string::npos, content.find("q\n1 0 0 1 100 500 cm\nBT\n")) << content;
    EXPECT_NE(std::string::npos, content.find("q\n1 0 0 1 113.34 500 cm\n")) << content;
    EXPECT_NE(std::string::npos, content.find("(A)Tj")) << content;
    EXPECT_NE(std::string::npos, content.find("(V)Tj")) << content;
}

TEST_F(TextTest, StartOffsetAndPositionOnThePath)
{
    struct Case
    {
        const char *name;
        const char *pathopts;
        const char *lineopts;
        double pathlength; // the length the text covers, or the start offset when beyond
        const char *firstcm;
    };
    // "AV" at 20 is 26.68 wide on a 400 long line
    const Case cases[] = {
        {"start offset 50 % starts in the middle", "startoffset=50%", "", 26.68,
         "1 0 0 1 300 500 cm"},
        {"position right ends the text at the path's end", "", "position={right bottom}", 26.68,
         "1 0 0 1 473.32 500 cm"},
        {"position center centres it", "", "position={center bottom}", 26.68, "1 0 0 1 286.66 500 cm"},
        {"an offset beyond the end places nothing", "startoffset=400", "", 400, nullptr},
        {"a negative offset drops what lies before the start", "startoffset=-14", "", 13.34,
         "1 0 0 1 100 500 cm"},
        {"without tolerance the last glyph that does not fit is dropped", "startoffset=380", "",
         13.34, "1 0 0 1 480 500 cm"},
            {"a tolerance lets it run past the end", "startoffset=380 tolerance=50%", "", 26.68,
         "1 0 0 1 493.34 500 cm"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        double len = 0;
        std::string content = Content([&] {
            int path = LinePath(p, 400);
            std::string opts = Opts(font, path, c.pathopts) + " " + c.lineopts;
            len = PDF_info_textline(p, "AV", 0, "pathlength", opts.c_str());
            PDF_fit_textline(p, "AV", 0, 100, 500, opts.c_str());
        });
        EXPECT_NEAR(c.pathlength, len, 1e-6);
        if (c.firstcm == nullptr)
            EXPECT_EQ(std::string::npos, content.find("Tj")) << content;
        else
            EXPECT_NE(std::string::npos, content.find(c.firstcm)) << content;
    }
}

// Around a circle of radius 100 every glyph origin lies on the circle, as MuPDF reads it.
TEST_F(TextTest, GlyphsAroundACircleReadBackOnIt)
{
    Content([&] {
        int path = PDF_add_path_point(p, -1, 0, 0, "circle", "radius=100 clockwise");
        PDF_fit_textline(p, "Around the circle", 0, 300, 400,
                         Opts(font, path, "startoffset=10%").c_str());
    });
    std::string out;
    vtest::RunCommand("mutool draw -q -F stext -o - '" + path + "' 2>/dev/null", &out);
    int chars = 0;
    for (size_t pos = out.find(" x=\""); pos != std::string::npos; pos = out.find(" x=\"", pos + 1))
    {
        double x = atof(out.c_str() + pos + 4);
        size_t ypos = out.find(" y=\"", pos);
        double y = 842 - atof(out.c_str() + ypos + 4);
        EXPECT_NEAR(100, std::hypot(x - 300, y - 400), 1.0) << x << " " << y;
        ++chars;
    }
    EXPECT_EQ(17, chars) << out; // every glyph, the spaces too
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(std::string::npos, text.find("A")) << text;
}

// A matchbox on a path gives every glyph its own box: it starts at the glyph's origin, runs
// one advance along the glyph's baseline and is as high as the cap height, where MuPDF reads
// the placed glyphs.
TEST_F(TextTest, MatchboxPerGlyphOnThePathAgreesWithMupdf)
{
    double box[3][8];
    int count = 0;
    std::string content = Content([&] {
        int path = PDF_add_path_point(p, -1, 0, 0, "circle", "radius=100 clockwise");
        PDF_fit_textline(p, "HIL", 0, 300, 400,
                         (Opts(font, path, "startoffset=10%") +
                          " matchbox={name=g borderwidth=0.5}")
                             .c_str());
        count = (int) PDF_info_matchbox(p, "g", 0, 0, "count");
        for (int i = 0; i < 3 && i < count; ++i)
        {
            const char *keys[8] = {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"};
            for (int k = 0; k < 8; ++k)
                box[i][k] = PDF_info_matchbox(p, "g", 0, i + 1, keys[k]);
        }
    });
    ASSERT_EQ(3, count);
    // every border is drawn inside its glyph's own q/cm/Q
    EXPECT_EQ(3u, Count(content, "\ns\n")) << content;
    std::string out;
    vtest::RunCommand("mutool draw -q -F stext -o - '" + path + "' 2>/dev/null", &out);
    size_t pos = 0;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        pos = out.find("<char quad=\"", pos);
        ASSERT_NE(std::string::npos, pos) << out;
        pos += 12;
        std::istringstream in(out.substr(pos, out.find('"', pos) - pos));
        double q[8];
        for (double &v : q)
            in >> v;
        size_t xa = out.find(" x=\"", pos), ya = out.find(" y=\"", pos);
        double ox = atof(out.c_str() + xa + 4), oy = 842 - atof(out.c_str() + ya + 4);
        // the box starts at the origin and its lower edge is the quad's advance vector
        EXPECT_NEAR(ox, box[i][0], 0.05);
        EXPECT_NEAR(oy, box[i][1], 0.05);
        EXPECT_NEAR(q[2] - q[0], box[i][2] - box[i][0], 0.05);
        EXPECT_NEAR(-(q[3] - q[1]), box[i][3] - box[i][1], 0.05);
        // cap height 718 at size 20, upright on that edge
        double ux = box[i][6] - box[i][0], uy = box[i][7] - box[i][1];
        EXPECT_NEAR(14.36, std::hypot(ux, uy), 1e-3);
        EXPECT_NEAR(0, ux * (box[i][2] - box[i][0]) + uy * (box[i][3] - box[i][1]), 1e-6);
    }
}

TEST_F(TextTest, PathLineIgnoresBoxOptionsWithAWarning)
{
    std::string logname = Path("textpath-warnings.log");
    remove(logname.c_str());
    std::string content = Content([&] {
        PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
        int path = LinePath(p, 400);
        PDF_fit_textline(p, "AV", 0, 100, 500,
                         (Opts(font, path, "") + " boxsize={50 50} stamp=ll2ur leader={}").c_str());
        PDF_set_option(p, "logging={disable}");
    });
    std::string log = vtest::ReadFile(logname);
    for (const char *name : {"boxsize", "stamp", "leader"})
        EXPECT_NE(std::string::npos,
                  log.find(std::string("Option '") + name + "' ignored (doesn't have any effect)"))
            << log;
    EXPECT_EQ(2u, Count(content, "Tj")) << content;
}

TEST_F(TextTest, PathLineErrors)
{
    // option texts for calls that raise live in static buffers: a longjmp skips destructors
    static char opts[256];
    std::string msg;
    EXPECT_EQ(1428, PageErr(
                        [&] {
                            snprintf(opts, sizeof opts, "font=%d fontsize=10 textpath={startoffset=1}",
                                     font);
                            PDF_fit_textline(p, "x", 0, 0, 0, opts);
                        },
                        &msg));
    EXPECT_EQ("Required option 'path' is missing", msg);
    if (!vtest::HavePopplerCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    static char search[128];
    snprintf(search, sizeof search, "SearchPath={%s}", vtest::kPopplerCMaps);
    EXPECT_EQ(2224, PageErr(
                        [&] {
                            PDF_set_option(p, search);
                            int cjk = PDF_load_font(p, "STSong-Light", 0, "GBK-EUC-H", "");
                            int path = LinePath(p, 100);
                            snprintf(opts, sizeof opts, "font=%d fontsize=10 textpath={path=%d}",
                                     cjk, path);
                            PDF_fit_textline(p, "ab", 0, 0, 0, opts);
                        },
                        &msg));
    EXPECT_EQ("Option 'pathtext' not supported for CJK text", msg);
}

} // namespace
