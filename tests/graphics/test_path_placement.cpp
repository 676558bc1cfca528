// Placing path objects: mirroring, and the structure item a drawn path gets from its "tag"
// option in tagged documents.
#include "gfx_test_util.h"

#include <string>

namespace
{

struct PathPlacementTest : vtest::GfxTest
{
    int Triangle(double w, double h)
    {
        int path = PDF_add_path_point(p, -1, 0, 0, "move", "");
        PDF_add_path_point(p, path, w, 0, "line", "");
        return PDF_add_path_point(p, path, w, h, "line", "");
    }
};

// Mirroring flips the path about its own x axis and shifts it up by the box width (not
// its height), so a square stays where it was.
TEST_F(PathPlacementTest, MirroringFlipsAndShiftsByTheWidth)
{
    const struct
    {
        const char *name;
        double w, h;
        const char *opts;
        const char *content;
    } cases[] = {
        {"square keeps its place", 10, 10, "stroke mirroring",
         "q\n100 110 m\n110 110 l\n110 100 l\nS\nQ\n"},
        {"wide path moves up by its width", 10, 5, "stroke mirroring",
         "q\n100 110 m\n110 110 l\n110 105 l\nS\nQ\n"},
        {"scaled after mirroring", 10, 10, "stroke mirroring scale=2",
         "q\n100 120 m\n120 120 l\n120 100 l\nS\nQ\n"},
        {"mirroring off", 10, 10, "stroke mirroring=false",
         "q\n100 100 m\n110 100 l\n110 110 l\nS\nQ\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string content = Draw(
            [&]
            {
                int path = Triangle(c.w, c.h);
                PDF_draw_path(p, path, 100, 100, c.opts);
                PDF_delete_path(p, path);
            });
        EXPECT_EQ(c.content, content);
    }
}

// In a tagged document the path is the marked content of its own item, whose box is the
// placed path's; the structure tree names it.
TEST_F(PathPlacementTest, TagOptionMakesAStructureItem)
{
    std::string content = Draw(
        [&]
        {
            int path = Triangle(10, 10);
            PDF_draw_path(p, path, 100, 200, "stroke tag={tagname=Figure Alt={a triangle}}");
            PDF_delete_path(p, path);
        },
        "", "tagged=true");
    EXPECT_EQ("/Figure<</MCID 0>>BDC\nq\n100 200 m\n110 200 l\n110 210 l\nS\nQ\nEMC\n", content);
    EXPECT_NE(qdf.find("/StructTreeRoot"), std::string::npos);
    EXPECT_NE(qdf.find("/Alt (a triangle)"), std::string::npos) << qdf.substr(0, 3000);
    EXPECT_EQ("Document\n  Figure:\n     /BBox [100 200 110 210]\n    \"\"\n",
              vtest::ToolOutput("pdfinfo -struct-text", path));
}

// The tag list is checked also where there is no structure to build; bad lists fail the call.
TEST_F(PathPlacementTest, TagOptionErrors)
{
    // an untagged document draws the path as usual
    std::string content = Draw(
        [&]
        {
            int path = Triangle(10, 10);
            PDF_draw_path(p, path, 0, 0, "stroke tag={tagname=Figure}");
            PDF_delete_path(p, path);
        });
    EXPECT_EQ("q\n0 0 m\n10 0 l\n10 10 l\nS\nQ\n", content);
    const struct
    {
        const char *fault;
        const char *tag;
        int errnum;
        const char *msg;
    } cases[] = {
        {"unknown option in the tag list", "tag={nosuchoption=1}", 1400,
         "Unknown option 'nosuchoption'"},
        {"tag name missing", "tag={Alt={x}}", 3090, "Required tag name missing"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string opts = std::string("stroke ") + c.tag;
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, "tagged=true");
                PDF_begin_item(p, "Document", "");
                PDF_begin_page_ext(p, 595, 842, "");
                int path = Triangle(10, 10);
                PDF_draw_path(p, path, 0, 0, opts.c_str());
            },
            &msg);
        EXPECT_EQ(errnum, c.errnum) << msg;
        EXPECT_EQ(msg, c.msg);
    }
}

// A drawing state takes line width 0, as the option table allows; drawing hands it to the
// line-width setter, which refuses widths of 0 and less.
TEST_F(PathPlacementTest, ZeroLineWidthIsRefusedWhenDrawn)
{
    std::string msg;
    int errnum = Errnum(
        [&]
        {
            PDF_begin_document(p, "", 0, "");
            PDF_begin_page_ext(p, 595, 842, "");
            int path = PDF_add_path_point(p, -1, 0, 0, "move", "linewidth=0");
            PDF_add_path_point(p, path, 10, 0, "line", "");
            PDF_draw_path(p, path, 0, 0, "stroke");
        },
        &msg);
    EXPECT_EQ(errnum, 1107) << msg;
    EXPECT_EQ(
        msg, "Floating point parameter 'width' has bad value 0.000000000000000 (minimum 0.000001)");
}

} // namespace
