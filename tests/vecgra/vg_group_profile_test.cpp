// color-profile elements and the property that names them: only color-profile elements are
// processed, a profile naming itself is not a loop, and links the element cannot load from
// are reported with their kind. Also the allocation sweep over a graphic that uses a group
// with opacity, clip paths in both units, a mask and a link.
#include <string.h>

#include "vg_gradient_support.h"

namespace
{

struct VgProfile : vtest::VgServerTest
{
    int PlaceBody(const std::string &body, const std::string &loadopts, std::string *content,
                  std::string *msg)
    {
        std::string svg = SvgFile("c" + std::to_string(placed + 1) + ".svg",
                                  vtest::SvgDoc("width=\"200\" height=\"100\"", body));
        return Place(svg, 200, 100, loadopts, content, msg);
    }
};

TEST_F(VgProfile, ProfileLinksOfOtherKindsAreReported)
{
    struct error_case
    {
        const char *what;
        const char *href;
        const char *msg;
    };
    const error_case cases[] = {
        {"an element link", "#r", "Unsupported element link "},
        {"a data link", "data:application/vnd.iccprofile;base64,AAAA", "Unsupported data link "},
    };
    for (const error_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string body = std::string("<rect id=\"r\" width=\"5\" height=\"5\"/>"
                                       "<color-profile name=\"p\" xlink:href=\"") +
                           c.href + "\"/><rect width=\"10\" height=\"10\" color-profile=\"p\"/>";
        std::string msg;
        EXPECT_EQ(10010, PlaceBody(body, "errorconditions={references={internal}}", nullptr,
                                   &msg));
        EXPECT_EQ(c.msg, msg);
        EXPECT_EQ(0, PlaceBody(body, "", nullptr, &msg)) << msg;
    }
}

// A profile file named relative to the graphic is found beside it and loaded; one that is not
// there is the loader's error under the condition internal, one outside a bad file name.
TEST_F(VgProfile, ProfileFilesAreFoundBesideTheGraphic)
{
    // from icc-profiles-free, which scripts/install-deps installs
    std::string icc = vtest::ReadFile("/usr/share/color/icc/sRGB.icc");
    ASSERT_FALSE(icc.empty());
    std::string name = TestName() + ".p.icc";
    vtest::WriteTemp(name, icc.data(), icc.size());
    auto body = [](const std::string &file)
    {
        return "<color-profile name=\"p\" xlink:href=\"" + file +
               "\"/><rect width=\"10\" height=\"10\" color-profile=\"p\"/>";
    };
    std::string msg;
    EXPECT_EQ(0, PlaceBody(body(name), "errorconditions={references={internal image}}", nullptr,
                           &msg))
        << msg;
    EXPECT_NE(0, PlaceBody(body("absent.icc"), "errorconditions={references={internal}}",
                           nullptr, &msg));
    EXPECT_NE(msg.find("absent.icc"), std::string::npos) << msg;
    // xml:base applies, and a name not beside the graphic is found on the search path
    // directories of this test's own: another test of the same process may make its own
    const std::string icc_dir = TestName() + ".icc", sub_dir = TestName() + ".sub";
    ASSERT_EQ(0, mkdir(vtest::TempPath(icc_dir).c_str(), 0700));
    ASSERT_EQ(0, mkdir(vtest::TempPath(sub_dir).c_str(), 0700));
    vtest::WriteTemp(icc_dir + "/only.icc", icc.data(), icc.size());
    PDF_set_option(p, ("SearchPath={{" + vtest::TempPath(icc_dir) + "}}").c_str());
    struct
    {
        std::string what, file, attrs;
    } found[] = {{"through xml:base", TestName() + ".b.svg", "xml:base=\"" + icc_dir + "/\" "},
                 {"on the search path", sub_dir + "/b.svg", ""}};
    for (const auto &f : found)
    {
        SCOPED_TRACE(f.what);
        std::string text =
            vtest::SvgDoc("width=\"20\" height=\"20\"",
                          std::string("<color-profile ") + f.attrs +
                              "name=\"p\" xlink:href=\"only.icc\"/>"
                              "<rect width=\"10\" height=\"10\" color-profile=\"p\"/>");
        std::string svg = vtest::WriteTemp(f.file, text.data(), text.size());
        EXPECT_EQ(0, Place(svg, 20, 20, "errorconditions={references={internal}}", nullptr, &msg))
            << msg;
    }
    // a profile outside the graphic's directory and the search path is not read
    EXPECT_EQ(1008, PlaceBody(body("/usr/share/color/icc/sRGB.icc"),
                              "errorconditions={references={internal}}", nullptr, &msg));
    EXPECT_EQ("Bad file name '/usr/share/color/icc/sRGB.icc'", msg);
}

// The property names an element by its name: a rect of that name is not drawn through the
// property (it used to be, at every element naming it), and a profile element whose own
// property names itself is loaded once, without a loop error.
TEST_F(VgProfile, OnlyProfileElementsAndNoSelfReference)
{
    std::string content, msg;
    ASSERT_EQ(0, PlaceBody("<defs><rect id=\"q\" width=\"5\" height=\"5\"/></defs>"
                           "<g color-profile=\"q\"><circle r=\"5\"/></g>",
                           "", &content, &msg))
        << msg;
    EXPECT_EQ(vtest::OpCount(AfterViewportClip(content), "re"), 0) << content;
    EXPECT_EQ(0, PlaceBody("<color-profile id=\"s\" name=\"s\" color-profile=\"s\" "
                           "xlink:href=\"none.icc\"/><rect width=\"10\" height=\"10\" "
                           "color-profile=\"s\"/>",
                           "", &content, &msg))
        << msg;
}

// Every allocation of placing a graphic with a group, clip paths, a mask and a link fails
// once: each run ends in success or in the out-of-memory error, with nothing leaked.
TEST(VgStructureSweep, AllocationFailuresWithGroupsClipsMasksAndLinks)
{
    std::string text = vtest::SvgDoc(
        "width=\"100\" height=\"100\"",
        "<clipPath id=\"u\"><circle cx=\"20\" cy=\"20\" r=\"15\"/></clipPath>"
        "<clipPath id=\"b\" clipPathUnits=\"objectBoundingBox\"><rect width=\"0.5\" "
        "height=\"1\"/></clipPath>"
        "<mask id=\"m\" maskContentUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"0.5\" "
        "fill=\"white\"/></mask><view id=\"v\" viewBox=\"0 0 50 50\"/>"
        "<g opacity=\"0.5\"><rect width=\"40\" height=\"40\" fill=\"red\" clip-path=\"url(#u)\"/>"
        "<rect x=\"50\" width=\"40\" height=\"40\" clip-path=\"url(#b)\"/></g>"
        "<a xlink:href=\"http://example.com/\" xlink:title=\"t\"><rect y=\"50\" width=\"40\" "
        "height=\"40\" mask=\"url(#m)\"/></a><a xlink:href=\"#v\"><circle cx=\"70\" cy=\"70\" "
        "r=\"10\"/></a>");
    std::string svg = vtest::WriteTemp("VgStructureSweep.svg", text.data(), text.size());
    std::string path = vtest::TempPath("VgStructureSweep.pdf");
    long runs = vtest::SweepAllocations(
        path,
        [&](PDF *q)
        {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(q, g, 0, 0, "");
        },
        20000);
    EXPECT_GT(runs, 100);
}

} // namespace

namespace
{

struct VgStructureSeeds : vtest::VgServerTest
{
};

// The hostile seeds of the fuzz corpus for links, groups, clip paths and masks: each ends in
// a document or a numbered error, never a crash or a hang.
TEST_F(VgStructureSeeds, EndCleanly)
{
    const std::string dir = std::string(VELLOX_FIXTURES) + "/../../fuzz/corpus/fuzz_vecgra/";
    struct row
    {
        const char *file;
        int errnum;
    } rows[] = {{"links-schemes.svg", 0},
                {"clip-mask-cycles.svg", 3803},
                {"group-opacity-deep.svg", 1700},
                {"mask-chain.svg", 0}};
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.file);
        std::string msg;
        EXPECT_EQ(r.errnum, PlaceServed(dir + r.file, 100, 100, "", &msg)) << msg;
    }
}

} // namespace
