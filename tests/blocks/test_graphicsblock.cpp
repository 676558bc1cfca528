// Graphics Blocks: an SVG handle or the Block's default SVG file placed in the Block's
// rectangle, compared as pixels with rsvg-convert's picture of the same file at the
// rectangle's size; statuses, blind mode, the call's options over the Block's, and the
// refusals with their texts.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockfill_test_util.h"

namespace
{
using vtest::BlockDef;

// The Block's rectangle on the 300 x 300 page: 200 x 100 points.
constexpr double kLlx = 50, kLly = 100, kUrx = 250, kUry = 200;

std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/blockgfx/" + name;
}

struct GraphicsBlockTest : vtest::BlockFillTest
{
    std::string source;

    void SetUp() override
    {
        BlockFillTest::SetUp();
        auto def = [](const char *file) {
            return std::make_pair(std::string("defaultgraphics"),
                                  std::string("type=string value={") + file + "}");
        };
        auto gfx = [](const char *name, std::vector<std::pair<std::string, std::string>> e) {
            return BlockDef{name, "Graphics", {kLlx, kLly, kUrx, kUry}, std::move(e)};
        };
        source = WriteBlockPage(
            "blocks.pdf",
            {
                gfx("gfx", {}),
                gfx("gfxdef", {def("two-shapes.svg")}),
                gfx("meet", {{"fitmethod", "type=name value=meet"}, def("square.svg")}),
                // XObject properties that the graphics placement does not take
                gfx("xprops", {{"dpi", "type=integer value=72"}, def("two-shapes.svg")}),
                gfx("static", {{"Status", "type=name value=static"}, def("square.svg")}),
                gfx("ignore", {{"Status", "type=name value=ignore"}, def("square.svg")}),
                gfx("up", {def("../blockgfx/square.svg")}),
                gfx("abs", {def(Fixture("square.svg").c_str())}),
                gfx("missing", {def("nowhere.svg")}),
                gfx("broken", {def("unclosed-element.svg")}),
                {"img", "Image", {kLlx, kLly, kUrx, kUry}, {}},
            });
        PDF_set_option(p, ("SearchPath={{" + std::string(VELLOX_FIXTURES) + "/blockgfx}}").c_str());
    }

    int Load(const std::string &file)
    {
        return PDF_load_graphics(p, "auto", Fixture(file).c_str(), 0, "");
    }

    // rsvg-convert's picture of `svg` at the Block's size over white, as a PPM file.
    std::string RsvgPpm(const std::string &svg)
    {
        std::string out, stem = vtest::TempPath(std::to_string(++pictures) + "." + svg);
        EXPECT_EQ(0, vtest::RunCommand("rsvg-convert -b white -w 200 -h 100 -o " +
                                           vtest::ShellQuote(stem + ".png") + " " +
                                           vtest::ShellQuote(Fixture(svg)),
                                       &out))
            << out;
        EXPECT_EQ(0, vtest::RunCommand("/usr/bin/convert " + vtest::ShellQuote(stem + ".png") +
                                           " -background white -alpha remove -alpha off -depth 8 " +
                                           vtest::ShellQuote(stem + ".ppm"),
                                       &out))
            << out;
        return stem + ".ppm";
    }

    // The finished page shows rsvg-convert's picture of `svg` in the Block's rectangle, in
    // poppler and in MuPDF: at most 1 % of the pixels differ by more than anti-aliasing does,
    // and the picture is not empty.
    void ExpectPicture(const std::string &svg)
    {
        std::vector<unsigned char> ref = Pixels(RsvgPpm(svg), 200, 100);
        ASSERT_EQ(200u * 100u * 3u, ref.size());
        for (const std::string &ppm : vtest::RenderBoth(path))
        {
            SCOPED_TRACE(ppm);
            std::vector<unsigned char> page = Pixels(ppm, 300, 300);
            ASSERT_EQ(300u * 300u * 3u, page.size());
            int differ = 0, ink = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                {
                    size_t at = (static_cast<size_t>(300 - kUry + y) * 300 + kLlx + x) * 3;
                    size_t rt = (static_cast<size_t>(y) * 200 + x) * 3;
                    int d = 0;
                    for (int c = 0; c < 3; ++c)
                        d = std::max(d, std::abs(page[at + c] - ref[rt + c]));
                    differ += d > 80;
                    ink += ref[rt] < 200 || ref[rt + 1] < 200 || ref[rt + 2] < 200;
                }
            EXPECT_LT(differ, 200);
            EXPECT_GT(ink, 4000);
        }
    }
    // The RGB bytes of a binary PPM of w x h pixels; empty when it is not one.
    static std::vector<unsigned char> Pixels(const std::string &ppm, int w, int h)
    {
        std::string data = vtest::ReadFile(ppm);
        int fw = 0, fh = 0, max = 0, used = 0;
        if (sscanf(data.c_str(), "P6 %d %d %d%n", &fw, &fh, &max, &used) != 3 || fw != w ||
            fh != h || max != 255 || data.size() < static_cast<size_t>(used) + 1 + w * h * 3u)
            return {};
        return std::vector<unsigned char>(data.begin() + used + 1, data.begin() + used + 1 + w * h * 3);
    }
    // The red, green and blue of poppler's pixel at (x, y) in page units.
    int Rgb(double x, double y)
    {
        vtest::Rgb c = vtest::PpmPixel(vtest::RenderBoth(path)[0], static_cast<int>(x),
                                       299 - static_cast<int>(y));
        return (c.r << 16) | (c.g << 8) | c.b;
    }
    int pictures = 0;
};

constexpr int kWhite = 0xffffff, kGreen = 0x20a040;

// The client's handle, the Block's default file and the call's default file (a virtual
// file) each put the picture rsvg-convert draws into the Block's rectangle.
TEST_F(GraphicsBlockTest, ContentFillsTheRectangleAsRsvgDrawsIt)
{
    std::string svg = vtest::ReadFile(Fixture("two-shapes.svg"));
    int first = -1;
    struct Row
    {
        const char *fault, *block;
        bool handle;
        const char *optlist;
    } rows[] = {
        {"the client's handle is placed", "gfx", true, ""},
        {"the Block's default file is loaded from the search path", "gfxdef", false, ""},
        {"the call's default file wins over the Block's", "meet", false,
         "defaultgraphics=virt.svg fitmethod=entire"},
        {"XObject properties of the Block do not reach the graphics placement", "xprops", false,
         ""},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.fault);
        PDF_create_lorv(p, "virt.svg", 0, svg.data(), svg.size(), "");
        int page = PlacePage(std::string(r.block) + ".pdf", source);
        int g = r.handle ? Load("two-shapes.svg") : -1;
        EXPECT_EQ(1, PDF_fill_graphicsblock(p, page, r.block, g, r.optlist)) << PDF_get_errmsg(p);
        if (g != -1)
        {
            first = g;
            // the fill leaves the client's handle open
            EXPECT_GT(PDF_info_graphics(p, g, "graphicswidth", ""), 0);
            PDF_close_graphics(p, g);
        }
        Finish();
        PDF_delete_lorv(p, "virt.svg", 0);
        ExpectPicture("two-shapes.svg");
    }
    // every default the fills loaded was closed again: the first handle is free
    EXPECT_EQ(first, Load("square.svg"));
}

// What statuses, blind mode and the call's fitting options over the Block's do: the result
// and the colours at the left and the right end of the box (a square graphic met into the
// box sits at its lower left corner and leaves the right end white).
TEST_F(GraphicsBlockTest, StatusBlindAndFitmethod)
{
    struct Row
    {
        const char *fault, *block;
        bool handle;
        const char *optlist;
        int left, right;
    } rows[] = {
        {"the Block's fitmethod meet keeps the square square", "meet", false, "", kGreen, kWhite},
        {"the call's fitmethod entire fills the box", "meet", false, "fitmethod=entire", kGreen,
         kGreen},
        {"static places the Block's default instead of the handle", "static", true,
         "fitmethod=entire", kGreen, kGreen},
        {"ignore places nothing", "ignore", true, "", kWhite, kWhite},
        {"blind places nothing", "meet", false, "blind", kWhite, kWhite},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.fault);
        int page = PlacePage(std::string(r.block) + ".pdf", source);
        int g = r.handle ? Load("two-shapes.svg") : -1;
        EXPECT_EQ(1, PDF_fill_graphicsblock(p, page, r.block, g, r.optlist)) << PDF_get_errmsg(p);
        Finish();
        EXPECT_EQ(r.left, Rgb(kLlx + 10, 150));
        EXPECT_EQ(r.right, Rgb(kUrx - 10, 150));
    }
}

// Fills that fail before the Block is placed, under errorpolicy=return: -1 with the error
// and its text, the page written on and still sound.
TEST_F(GraphicsBlockTest, RefusalsBeforeThePlacement)
{
    struct Row
    {
        const char *fault, *block, *optlist;
        int errnum;
        std::string msg;
    } rows[] = {
        {"another kind of Block", "img", "", 2261,
         "This function can only fill Graphics Blocks, but the specified Block 'img' has type "
         "'Image'"},
        {"neither handle nor default", "gfx", "", 2269,
         "Neither valid handle nor default file specified for Block 'gfx'"},
        {"a default that climbs out of the search path", "up", "", 1008,
         "Bad file name '../blockgfx/square.svg'"},
        {"an absolute default", "abs", "", 1008, ""},
        {"a default found nowhere", "missing", "", 1016,
         "Couldn't open graphics file 'nowhere.svg' for reading (no such regular file)"},
        {"a damaged default file", "broken", "", 1700, ""},
        {"an option of the image placement", "gfxdef", "dpi=72", 1400, "Unknown option 'dpi'"},
        {"a loader option", "gfxdef", "devicergb", 1400, "Unknown option 'devicergb'"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.fault);
        int page = PlacePage(std::string(r.block) + ".pdf", source);
        std::string opts = std::string("errorpolicy=return ") + r.optlist;
        EXPECT_EQ(-1, PDF_fill_graphicsblock(p, page, r.block, -1, opts.c_str()));
        EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        if (!r.msg.empty())
        {
            EXPECT_EQ(r.msg, PDF_get_errmsg(p));
        }
        Finish();
        EXPECT_EQ(kWhite, Rgb(150, 150));
    }
}

// A content handle of another kind is refused whatever the policy.
TEST_F(GraphicsBlockTest, BadHandle)
{
    int page = PlacePage("badhandle.pdf", source);
    EXPECT_EQ(1118,
              Errnum([&] { PDF_fill_graphicsblock(p, page, "gfx", 77, "errorpolicy=return"); }));
}

} // namespace
