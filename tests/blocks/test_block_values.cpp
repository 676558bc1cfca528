// Block property values that a callee would refuse are refused when the Block is read, before
// anything is placed: under errorpolicy=return the fill gives -1 with the Block's error and the
// document goes on to a sound end. The none colour is a colour of its own.
#include <string>

#include "blockfill_test_util.h"

namespace
{

struct BlockValuesTest : vtest::BlockFillTest
{
    std::string dir;
    const std::string src = vtest::BlockFixtures() + "/values-out-of-range.pdf";
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                            "<rect width='10' height='10'/></svg>";

    void SetUp() override
    {
        BlockFillTest::SetUp();
        dir = Path("searchdir");
        mkdir(dir.c_str(), 0700);
        // the default PDF of the PDF Blocks: one page
        ASSERT_EQ(1, PDF_begin_document(p, (dir + "/one-page.pdf").c_str(), 0, ""));
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }

    // Fills Block `block` of kind `kind` (t text, i image, p PDF, g graphics) `fills` times on
    // a page of a new document `doc` with `opts`: the fills' results (-1 when any failed), or
    // 0 with `raised` set when an error reached the client (the object is renewed then).
    int Fill(const std::string &doc, const char *block, char kind, const std::string &opts,
             int *raised, std::string *raised_msg, int fills = 1)
    {
        PDF_set_option(p, ("SearchPath={{" + dir + "}}").c_str());
        int page = PlacePage(doc, src);
        std::string list = opts;
        size_t font = list.find("font=H");
        if (font != std::string::npos)
            list.replace(font + 5, 1,
                         std::to_string(PDF_load_font(p, "Helvetica", 0, "winansi", "")));
        int result = 0;
        auto one = [&]() -> int {
            if (kind == 't')
                return PDF_fill_textblock(p, page, block, "", 0, list.c_str());
            if (kind == 'i')
            {
                std::string bmp = vtest::SolidBmp("grey.bmp", 128);
                int image = PDF_load_image(p, "auto", bmp.c_str(), 0, "");
                return PDF_fill_imageblock(p, page, block, image, list.c_str());
            }
            if (kind == 'p')
                return PDF_fill_pdfblock(p, page, block, -1, list.c_str());
            int g = PDF_load_graphics(p, "auto", "g.svg", 0, "");
            return PDF_fill_graphicsblock(p, page, block, g, list.c_str());
        };
        if (kind == 'g')
            PDF_create_lorv(p, "g.svg", 0, svg.data(), svg.size(), "");
        *raised = Errnum(
            [&] {
                for (int n = 0; n < fills; ++n)
                    if (one() == -1 || result == -1)
                        result = -1;
                    else
                        result = 1;
            },
            raised_msg);
        return result;
    }

    // One fill under errorpolicy=return: its result, or 0 after a failure for an error that
    // reached the client.
    int FillReturning(const std::string &doc, const char *block, char kind, const std::string &opts)
    {
        int raised = 0;
        std::string msg;
        PDF_set_option(p, "errorpolicy=return");
        int result = Fill(doc, block, kind, opts, &raised, &msg);
        if (raised == 0)
            return result;
        ADD_FAILURE() << "raised " << raised << ": " << msg;
        return 0;
    }
};

TEST_F(BlockValuesTest, BadValuesCostOnlyTheirFill)
{
    struct Row
    {
        const char *block;
        char kind; // t text, i image, p PDF, g graphics
        int errnum; // 0: the fill succeeds
        const char *prop; // the property the message names
    } rows[] = {
        // the none colour is valid: text that is not filled, or not stroked
        {"fillnone", 't', 0, nullptr},
        {"strokenone", 't', 0, nullptr},
        {"localebogus", 't', 2278, "locale"},
        {"locale300", 't', 2278, "locale"},
        {"linewidthneg", 't', 2278, "linewidth"},
        {"linewidthhuge", 't', 2278, "linewidth"},
        {"fontsizehuge", 't', 2278, "fontsize"},
        {"recthuge", 't', 2278, "Rect"},
        {"rectwide", 't', 2278, "Rect"},
        {"textrendering99", 't', 2278, "textrendering"},
        {"dashneg", 't', 2278, "dasharray"},
        {"opacity5", 't', 2278, "opacityfill"},
        {"blendbogus", 't', 2278, "blendmode"},
        {"shapingcore", 't', 2278, "shaping"},
        {"rgbover", 't', 2270, "fillcolor"},
        {"alignbeyond", 't', 2278, "alignchar"},
        {"scale0", 'i', 2278, "scale"},
        {"dpineg", 'i', 2278, "dpi"},
        {"imagerecthuge", 'i', 2278, "Rect"},
        {"pdfrecthuge", 'p', 2278, "Rect"},
        {"graphicsrecthuge", 'g', 2278, "Rect"},
        {"page0", 'p', 2278, "defaultpdfpage"},
        {"pagemin", 'p', 2278, "defaultpdfpage"},
        // a page the default PDF lacks: the import's refusal, before the placement too
        {"page2", 'p', 4100, nullptr},
        // values the text matrix or the PDF numbers of the placement cannot take
        {"fontsizetiny", 't', 2278, "fontsize"},
        // a line so wide that its fit scale prints as 0, an image too large for PDF numbers
        {"charspacinghuge", 't', 1114, nullptr},
        {"horizscalinghuge", 't', 1114, nullptr},
        {"scalehuge", 'i', 1906, nullptr},
    };
    int i = 0;
    std::string raised_msg;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.block);
        int raised = 0;
        // twice and without options of the call (the policy is the object's): the second
        // fill works from what the page kept of the first
        PDF_set_option(p, "errorpolicy=return");
        int result = Fill("values" + std::to_string(i++) + ".pdf", r.block, r.kind, "", &raised,
                          &raised_msg, 2);
        // an error that reaches the client ends the document: the fault this shows
        if (raised != 0)
        {
            ADD_FAILURE() << "raised " << raised << ": " << raised_msg;
            continue;
        }
        if (r.errnum == 0)
        {
            EXPECT_EQ(1, result) << PDF_get_errmsg(p);
        }
        else
        {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            if (r.prop != nullptr)
            {
                std::string msg = r.errnum == 2278
                                      ? "Block '" + std::string(r.block) +
                                            "' has invalid value in property '" + r.prop +
                                            "' (file '" + src + "', page 1)"
                                      : "Invalid color in property '" + std::string(r.prop) +
                                            "' of Block '" + r.block + "' (file '" + src +
                                            "', page 1)";
                EXPECT_EQ(msg, PDF_get_errmsg(p));
            }
        }
        // the document goes on: a line after the fill, and a sound end
        PDF_fit_textline(p, "after the fill", 0, 10, 10, "fontname=Helvetica encoding=winansi fontsize=10");
        Finish();
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("after the fill"));
    }
}

// A value of the fill's own options that the callee would refuse once the Block is placed is
// refused before: the fill gives -1 with the callee's error, and the document goes on. A
// font handle of the call is checked for shaping as a loaded font is, for a shaping
// property of the Block too.
TEST_F(BlockValuesTest, BadOptionsCostOnlyTheirFill)
{
    const std::string where = "' (file '" + src + "', page 1)";
    const std::string shaping =
        "Couldn't perform text shaping (font 'Helvetica' doesn't meet requirements for shaping)";
    struct Row
    {
        const char *block;
        char kind;
        const char *opts; // "font=H": a handle of Helvetica, which cannot shape
        int errnum;
        std::string msg;
    } rows[] = {
        {"line", 't', "fontsize=1e-9", 1101,
         "Floating point parameter 'fontsize' has bad value 0.000000001000000 (too close to 0)"},
        {"flow", 't', "fontsize=1e-9", 1101,
         "Floating point parameter 'fontsize' has bad value 0.000000001000000 (too close to 0)"},
        {"sentence", 't', "charspacing=2e9", 1114, ""},
        {"sentence", 't', "horizscaling=2e9", 1114, ""},
        {"image", 'i', "scale=3e8 fitmethod=nofit", 1906, ""},
        // a spacing no PDF number holds, refused by the fill rather than by the output
        {"flow", 't', "wordspacing=3e9", 1418,
         "Value 3e9 for option 'wordspacing' is too large (maximum 2.14748e+09)"},
        {"line", 't', "charspacing=-3e9", 1416,
         "Value -3e9 for option 'charspacing' is too small (minimum -2.14748e+09)"},
        {"line", 't', "font=H shaping=true", 2581, shaping},
        {"flow", 't', "font=H shaping=true", 2581, shaping},
        {"shapingcore", 't', "font=H", 2278,
         "Block 'shapingcore' has invalid value in property 'shaping" + where},
        {"shapingflow", 't', "font=H", 2278,
         "Block 'shapingflow' has invalid value in property 'shaping" + where},
    };
    int i = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(std::string(r.block) + " " + r.opts);
        int result = FillReturning("options" + std::to_string(i++) + ".pdf", r.block, r.kind, r.opts);
        if (result == 0)
            continue;
        EXPECT_EQ(-1, result);
        EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        if (!r.msg.empty())
        {
            EXPECT_EQ(r.msg, PDF_get_errmsg(p));
        }
        PDF_fit_textline(p, "after the fill", 0, 10, 10, "fontname=Helvetica encoding=winansi fontsize=10");
        Finish();
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("after the fill"));
    }
}

// A word spacing that is sound but, in thousandths of the Block's 12-point font, beyond what a
// PDF number holds (3e7 is 2.5e9 of them) is written at the limit with a warning: the fill
// used to raise 1906 for it.
TEST_F(BlockValuesTest, SpacingTheFontScaleTakesBeyondRangeIsWrittenAtTheLimit)
{
    PDF_set_option(p, "errorpolicy=return");
    int page = PlacePage("spacing.pdf", src);
    EXPECT_EQ(1, PDF_fill_textblock(p, page, "line", "a b", 0, "wordspacing=3e7 fitmethod=nofit"))
        << PDF_get_errmsg(p);
    Finish();
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find("-2147483647"));
    // the placed page's line, then the Block's first word; the second lies far off the page
    EXPECT_EQ("Block page\n\na\n\n\f", vtest::PdfToText(path));
}

// The content is measured before the Block is placed: that records no matchbox of its own,
// neither for a fill that succeeds nor for one the measurement refuses.
TEST_F(BlockValuesTest, MeasuringTheContentMakesNoMatchbox)
{
    struct Row
    {
        const char *block;
        char kind;
        const char *opts;
        int result;
        int boxes;
    } rows[] = {
        {"line", 't', "matchbox={name=m}", 1, 1},
        {"image", 'i', "matchbox={name=m}", 1, 1},
        {"sentence", 't', "matchbox={name=m} charspacing=2e9", -1, 0},
        {"image", 'i', "matchbox={name=m} scale=3e8 fitmethod=nofit", -1, 0},
    };
    int i = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(std::string(r.block) + " " + r.opts);
        EXPECT_EQ(r.result, FillReturning("matchbox" + std::to_string(i++) + ".pdf", r.block,
                                          r.kind, r.opts))
            << PDF_get_errmsg(p);
        EXPECT_EQ(r.boxes, PDF_info_matchbox(p, "m", 0, 0, "count"));
        Finish();
    }
}

// A call option stands in for a malformed or refused Block value of the same name: the
// Block's value is not read at all.
TEST_F(BlockValuesTest, CallOptionOverridesBadBlockValue)
{
    struct Row
    {
        const char *block;
        char kind;
        const char *opts;
    } rows[] = {
        {"fontsizestring", 't', "fontsize=12"},
        {"textrendering99", 't', "textrendering=0"},
        {"rgbover", 't', "fillcolor={rgb 0 0 1}"},
        {"recthuge", 't', "Rect={50 50 250 100}"},
        {"linewidthneg", 't', "linewidth=2"},
        {"alignbeyond", 't', "alignchar=none"},
        {"scale0", 'i', "scale=1"},
        {"dpineg", 'i', "dpi=72"},
        {"page0", 'p', "defaultpdfpage=1"},
    };
    int i = 0;
    std::string raised_msg;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.block);
        int raised = 0;
        int result = Fill("override" + std::to_string(i++) + ".pdf", r.block, r.kind,
                          std::string("errorpolicy=return ") + r.opts, &raised, &raised_msg);
        if (raised != 0)
        {
            ADD_FAILURE() << "raised " << raised << ": " << raised_msg;
            continue;
        }
        EXPECT_EQ(1, result) << PDF_get_errmsg(p);
        Finish();
        if (r.kind == 't')
        {
            EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("x"));
        }
    }
}

// A Block names a spot colour the document defined: it is painted with that one, also where
// the client counts handles from 1.
TEST_F(BlockValuesTest, NamedSpotColourIsTheOneOfThatName)
{
    for (const char *count : {"false", "true"})
    {
        SCOPED_TRACE(count);
        PDF_set_parameter(p, "hastobepos", count);
        path = Path(std::string("spot-") + count + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        // dark SpotA first, light SpotB after it
        PDF_setcolor(p, "fill", "gray", 0.2, 0, 0, 0);
        PDF_makespotcolor(p, "SpotA", 0);
        PDF_setcolor(p, "fill", "gray", 0.8, 0, 0, 0);
        PDF_makespotcolor(p, "SpotB", 0);
        int doc = PDF_open_wex_document(
            p, (vtest::BlockFixtures() + "/names-existing-spot-colour.pdf").c_str(), 0, "");
        int page = PDF_open_wex_page(p, doc, 1, "");
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_fit_wex_page(p, page, 0, 0, "");
        EXPECT_EQ(1, PDF_fill_textblock(p, page, "spot", "", 0, "")) << PDF_get_errmsg(p);
        Finish();
        // the Block's background, away from its text
        EXPECT_NEAR(204, GrayAt(200, 75), 8);
        pixels.clear();
    }
}

} // namespace

