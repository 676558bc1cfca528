// Path objects under allocation failures and on their error paths: every run ends in success
// or the out-of-memory error, and nothing stays allocated after the object is deleted.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

// Puts path objects through add, draw, query and delete calls and checks that the errors are the
// expected ones and that no memory remains. The sweep passes this function to SweepAllocations as
// a callback, while the table test runs short failing sequences, each on an object of its own,
// comparing first the error number and then the live count. This function opens no document or
// page itself, so its caller has to supply them before the draws.
void BuildAndDrawPaths(PDF *p)
{
    int leaf = PDF_add_path_point(p, -1, 0, 0, "move", "name=start linewidth=2");
    PDF_add_path_point(p, leaf, 10, 0, "line", "name=end");
    PDF_add_path_point(p, leaf, 5, 5, "elliptical", "radius={5 3}");
    PDF_add_path_point(p, leaf, 20, 20, "rect", "width=5 height=4 radius=1 fill name=r");
    PDF_add_path_point(p, leaf, 0, 0, "addpath",
                       "svgpath={M0 0 C1 1 2 1 3 0 A2 2 0 0 1 7 0 Z} name=s strokecolor=red");
    int outer =
        PDF_add_path_point(p, -1, 5, 5, "pathref", ("path=" + std::to_string(leaf)).c_str());
    PDF_add_path_point(p, outer, 0, 0, "circle", "radius=3 clockwise");
    PDF_draw_path(p, outer, 100, 100,
                  "stroke fill close round=2 subpaths={1 2 3} boxsize={50 50} position=center "
                  "showborder dasharray={2 1} fillcolor={rgb 0 1 0} attachmentpoint=end");
    // The bounding box comes back as a double holding the handle of another path, hence the cast;
    // that path is drawn and deleted separately from outer.
    int box = static_cast<int>(PDF_info_path(p, outer, "boundingbox", "scale=2"));
    PDF_draw_path(p, box, 0, 0, "clip");
    PDF_delete_path(p, box);
    // leaf is not deleted here, so releasing it falls to the deletion of the whole object.
    PDF_delete_path(p, outer);
}

TEST(PathFaults, AllocationFailureSweep)
{
    // A result of 200 or less fails, because a sweep that ended early could pass without touching
    // the path code.
    EXPECT_GT(SweepAllocations(TempPath("path-sweep.pdf"), BuildAndDrawPaths), 200)
        << "the sweep reached the paths";
}

// Calls that fail after a point has taken a name and a drawing state, or after an operation
// has built its per-draw state: nothing of it may be left over.
TEST(PathFaults, ErrorPathsLeaveNothingAllocated)
{
    const struct
    {
        const char *name;
        std::function<void(PDF *)> calls;
        int errnum;
    } cases[] = {
        {"svg error after name and state",
         [](PDF *p)
         { PDF_add_path_point(p, -1, 0, 0, "addpath", "svgpath={M0 0 L1 q} name=n linewidth=3"); },
         10104},
        {"svg data producing nothing keeps no name",
         [](PDF *p)
         {
             // This add is meant to succeed; the error comes from the next call, which asks for
             // the name that was not kept.
             int h = PDF_add_path_point(p, -1, 0, 0, "addpath", "svgpath={} name=n fill");
             PDF_info_path(p, h, "px", "name=n");
         },
         2208},
        {"bad colour in a subpath state",
         [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "move", "name=n fillcolor={rgb 2}"); }, 1402},
        {"cycle refused after the path has points",
         [](PDF *p)
         {
             int a = PDF_add_path_point(p, -1, 0, 0, "rect", "width=1 height=1 name=a");
             int b =
                 PDF_add_path_point(p, -1, 0, 0, "pathref", ("path=" + std::to_string(a)).c_str());
             // b already refers to a, so this reference would close the loop a, b, a.
             PDF_add_path_point(p, a, 0, 0, "pathref", ("path=" + std::to_string(b)).c_str());
         },
         1434},
        {"placement error during a draw of an expanded copy",
         [](PDF *p)
         {
             int a = PDF_add_path_point(p, -1, 0, 0, "rect", "width=1 height=1");
             int b =
                 PDF_add_path_point(p, -1, 0, 0, "pathref", ("path=" + std::to_string(a)).c_str());
             PDF_begin_document(p, "", 0, "");
             PDF_begin_page_ext(p, 100, 100, "");
             // Neither path names a point, so the attachment point cannot be found, which gives
             // the same number as the lookup of the dropped name above.
             PDF_draw_path(p, b, 0, 0, "stroke subpaths={1} round=2 attachmentpoint=none");
         },
         2208},
        {"bad drawing option in a draw",
         [](PDF *p)
         {
             int a = PDF_add_path_point(p, -1, 0, 0, "rect", "width=1 height=1");
             PDF_begin_document(p, "", 0, "");
             PDF_begin_page_ext(p, 100, 100, "");
             // A cmyk colour needs four components and gets one.
             PDF_draw_path(p, a, 0, 0, "stroke strokecolor={cmyk 1}");
         },
         1402},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        ClientEnv env;
        PDF *p = env.New();
        ASSERT_NE(nullptr, p);
        int errnum = VTEST_PDF_ERRNUM(p, c.calls(p));
        EXPECT_EQ(c.errnum, errnum) << PDF_get_errmsg(p);
        // The message must be read before this call, and the live count is only meaningful after
        // it.
        PDF_delete(p);
        EXPECT_EQ(0, env.live);
    }
}

} // namespace
} // namespace vtest
