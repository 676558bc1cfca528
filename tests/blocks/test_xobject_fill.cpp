// Image and PDF Blocks: a handle or the Block's default file placed inside the Block's
// rectangle, as poppler renders it, every status, the refusals with their texts, and
// default files that a source document names outside the search path.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockfill_test_util.h"

namespace
{
using vtest::BlockDef;

constexpr int kDark = 0, kLight = 200, kWhite = 255;

struct XObjectFillTest : vtest::BlockFillTest
{
    std::string dir; // the search path of the fills: dark.bmp, inner.pdf, a FIFO, a folder
    std::string source;

    void SetUp() override
    {
        BlockFillTest::SetUp();
        dir = vtest::TempPath("searchdir");
        mkdir(dir.c_str(), 0700);
        std::string dark = vtest::SolidBmp("dark.bmp", kDark);
        rename(dark.c_str(), (dir + "/dark.bmp").c_str());
        mkdir((dir + "/folder.bmp").c_str(), 0700);
        unlink((dir + "/fifo.bmp").c_str());
        mkfifo((dir + "/fifo.bmp").c_str(), 0600);
        WriteInner(dir + "/inner.pdf");
        std::string abs = dir + "/dark.bmp";
        source = WriteBlockPage(
            "blocks.pdf",
            {
                {"img", "Image", {50, 50, 150, 150}, {}},
                {"imgdef", "Image", {50, 50, 150, 150}, {{"defaultimage", "type=string value=dark.bmp"}}},
                {"static", "Image", {50, 50, 150, 150},
                 {{"Status", "type=name value=static"}, {"defaultimage", "type=string value=dark.bmp"}}},
                {"staticnone", "Image", {50, 50, 150, 150}, {{"Status", "type=name value=static"}}},
                {"ignore", "Image", {50, 50, 150, 150}, {{"Status", "type=name value=ignore"}}},
                {"igndef", "Image", {50, 50, 150, 150},
                 {{"Status", "type=name value=ignoredefault"}, {"defaultimage", "type=string value=dark.bmp"}}},
                {"igndefnone", "Image", {50, 50, 150, 150}, {{"Status", "type=name value=ignoredefault"}}},
                {"onlypdf", "Image", {50, 50, 150, 150}, {{"defaultpdf", "type=string value=inner.pdf"}}},
                {"props", "Image", {160, 200, 260, 250},
                 {{"fitmethod", "type=name value=entire"}, {"fontsize", "type=integer value=12"},
                  {"ignoremask", "type=boolean value=true"}, {"defaultimage", "type=string value=dark.bmp"}}},
                {"txt", "Text", {50, 50, 150, 150}, {}},
                {"pdf", "PDF", {50, 50, 150, 150}, {}},
                {"pdfdef", "PDF", {50, 50, 150, 150}, {{"defaultpdf", "type=string value=inner.pdf"}}},
                {"abs", "Image", {50, 50, 150, 150}, {{"defaultimage", "type=string value={" + abs + "}"}}},
                {"up", "Image", {50, 50, 150, 150},
                 {{"defaultimage", "type=string value={../searchdir/dark.bmp}"}}},
                {"folder", "Image", {50, 50, 150, 150}, {{"defaultimage", "type=string value=folder.bmp"}}},
                {"fifo", "Image", {50, 50, 150, 150}, {{"defaultimage", "type=string value=fifo.bmp"}}},
                {"virtual", "Image", {50, 50, 150, 150}, {{"defaultimage", "type=string value=virt.bmp"}}},
            });
        PDF_set_option(p, ("SearchPath={{" + dir + "}}").c_str());
    }
    // A 100 x 100 page painted black.
    void WriteInner(const std::string &file)
    {
        ASSERT_EQ(1, PDF_begin_document(p, file.c_str(), 0, ""));
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        PDF_rect(p, 0, 0, 100, 100);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    int Light()
    {
        std::string light = vtest::SolidBmp("light.bmp", kLight);
        return PDF_load_image(p, "auto", light.c_str(), 0, "");
    }
};

// The placed image covers the Block's rectangle (meet into the square box), nothing beside it.
TEST_F(XObjectFillTest, ImageHandleFillsTheRectangle)
{
    int page = PlacePage("handle.pdf", source);
    int im = Light();
    EXPECT_EQ(1, PDF_fill_imageblock(p, page, "img", im, ""));
    // the client's handle stays open
    EXPECT_GT(PDF_info_image(p, im, "width", ""), 0);
    Finish();
    EXPECT_EQ(kLight, GrayAt(55, 55));
    EXPECT_EQ(kLight, GrayAt(145, 145));
    EXPECT_EQ(kWhite, GrayAt(45, 100));
    EXPECT_EQ(kWhite, GrayAt(155, 100));
    EXPECT_EQ(kWhite, GrayAt(100, 155));
}

// What each status does with a handle or without one, under errorpolicy=return: the result,
// the grey at the Block's centre and the error left behind.
TEST_F(XObjectFillTest, StatusDecidesBetweenHandleDefaultAndNothing)
{
    struct Row
    {
        const char *fault, *block;
        bool handle;
        int result, gray, errnum;
        const char *msg;
    } rows[] = {
        {"a handle is placed", "img", true, 1, kLight, 0, nullptr},
        {"blind places nothing", "imgdef", true, 1, kWhite, 0, nullptr},
        {"no handle: the Block's default", "imgdef", false, 1, kDark, 0, nullptr},
        {"a handle wins over the default", "imgdef", true, 1, kLight, 0, nullptr},
        {"static places the default, not the handle", "static", true, 1, kDark, 0, nullptr},
        {"static without a default places nothing", "staticnone", true, 1, kWhite, 0, nullptr},
        {"ignore places nothing", "ignore", true, 1, kWhite, 0, nullptr},
        {"ignoredefault without a handle places nothing", "igndef", false, 1, kWhite, 0, nullptr},
        {"ignoredefault with a handle places it", "igndef", true, 1, kLight, 0, nullptr},
        {"ignoredefault with nothing at all", "igndefnone", false, -1, kWhite, 2269,
         "Neither valid handle nor default file specified for Block 'igndefnone'"},
        {"active with nothing at all", "img", false, -1, kWhite, 2269,
         "Neither valid handle nor default file specified for Block 'img'"},
        {"an image fill reads only defaultimage", "onlypdf", false, -1, kWhite, 2269,
         "Neither valid handle nor default file specified for Block 'onlypdf'"},
        {"the wrong kind", "txt", true, -1, kWhite, 2261,
         "This function can only fill Image Blocks, but the specified Block 'txt' has type 'Text'"},
        {"a Block the page lacks", "nothere", true, -1, kWhite, 2268, nullptr},
        {"an option no callee of the fill takes", "img", true, -1, kWhite, 1400,
         "Unknown option 'fontsize'"},
    };
    int i = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.fault);
        pixels.clear();
        int page = PlacePage("status" + std::to_string(i++) + ".pdf", source);
        int im = r.handle ? Light() : -1;
        // the policy is known only after the options are split among the callees
        const char *opts = r.errnum == 1400                   ? "fontsize=12"
                           : strncmp(r.fault, "blind", 5) == 0 ? "errorpolicy=return blind"
                                                               : "errorpolicy=return";
        EXPECT_EQ(r.result, PDF_fill_imageblock(p, page, r.block, im, opts));
        EXPECT_EQ(r.errnum, r.result == -1 ? PDF_get_errnum(p) : 0);
        if (r.msg != nullptr)
        {
            EXPECT_STREQ(r.msg, PDF_get_errmsg(p));
        }
        Finish();
        EXPECT_EQ(r.gray, GrayAt(100, 100));
        EXPECT_EQ(kWhite, GrayAt(40, 40));
    }
}

// Block properties reach only their own callee: fitmethod the placement (entire fills the
// wide box), ignoremask the loader; fontsize, a text property, neither of them.
TEST_F(XObjectFillTest, PropertiesGoToTheirOwnCallees)
{
    int page = PlacePage("props.pdf", source);
    EXPECT_EQ(1, PDF_fill_imageblock(p, page, "props", -1, ""));
    Finish();
    EXPECT_EQ(kDark, GrayAt(165, 205));
    EXPECT_EQ(kDark, GrayAt(255, 245));
    EXPECT_EQ(kWhite, GrayAt(155, 225));
    // the default image was loaded once, written once
    std::string list;
    vtest::RunCommand("pdfimages -list " + vtest::ShellQuote(path), &list);
    EXPECT_EQ(3, std::count(list.begin(), list.end(), '\n')) << list;
}

// A page placed rotated and scaled: the content lands in the Block's rectangle as placed.
TEST_F(XObjectFillTest, FollowsARotatedScaledPlacement)
{
    int page = PlacePage("rotated.pdf", source);
    // the last placement counts: the page's (x, y) is now at (300 - y / 2, x / 2), the
    // Block at x 225..275, y 25..75
    PDF_fit_wex_page(p, page, 300, 0, "scale=0.5 rotate=90");
    EXPECT_EQ(1, PDF_fill_imageblock(p, page, "imgdef", -1, ""));
    Finish();
    EXPECT_EQ(kDark, GrayAt(250, 50));
    EXPECT_EQ(kWhite, GrayAt(215, 50));
    EXPECT_EQ(kWhite, GrayAt(250, 85));
}

// A PDF Block takes an imported page or opens its default document, whose page 1 it
// places and closes again with the document.
TEST_F(XObjectFillTest, PdfBlocksPlacePagesAndCloseTheirDefault)
{
    int page = PlacePage("pdfblock.pdf", source);
    int doc = PDF_open_wex_document(p, (dir + "/inner.pdf").c_str(), 0, "");
    int inner = PDF_open_wex_page(p, doc, 1, "");
    EXPECT_EQ(1, PDF_fill_pdfblock(p, page, "pdf", inner, ""));
    int fds = vtest::OpenDescriptors();
    EXPECT_EQ(1, PDF_fill_pdfblock(p, page, "pdfdef", -1, ""));
    EXPECT_EQ(fds, vtest::OpenDescriptors()) << "the default document is closed";
    std::string msg;
    EXPECT_EQ(-1, PDF_fill_pdfblock(p, page, "imgdef", -1, "errorpolicy=return"));
    EXPECT_STREQ("This function can only fill PDF Blocks, but the specified Block 'imgdef' has "
                 "type 'Image'",
                 PDF_get_errmsg(p));
    Finish();
    EXPECT_EQ(kDark, GrayAt(100, 100));
    EXPECT_EQ(kWhite, GrayAt(40, 100));
}

// Default files named by the source document are looked up only as virtual files and below
// the search path, and only regular files are read; the client's own default option may
// name any file.
TEST_F(XObjectFillTest, DefaultFilesStayInsideTheSearchPath)
{
    std::string abs = dir + "/dark.bmp";
    struct Row
    {
        const char *fault, *block;
        int result, errnum;
        std::string msg;
    } rows[] = {
        {"an absolute name", "abs", -1, 1008, "Bad file name '" + abs + "'"},
        {"a name climbing out", "up", -1, 1008, "Bad file name '../searchdir/dark.bmp'"},
        {"a folder", "folder", -1, 1016,
         "Couldn't open image file 'folder.bmp' for reading (no such regular file)"},
        {"a FIFO that would never end", "fifo", -1, 1016,
         "Couldn't open image file 'fifo.bmp' for reading (no such regular file)"},
        {"a virtual file", "virtual", 1, 0, ""},
        {"a file below the search path", "imgdef", 1, 0, ""},
    };
    std::string bytes = vtest::ReadFile(abs);
    int i = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.fault);
        int page = PlacePage("files" + std::to_string(i++) + ".pdf", source);
        PDF_create_lorv(p, "virt.bmp", 0, bytes.data(), bytes.size(), "");
        EXPECT_EQ(r.result, PDF_fill_imageblock(p, page, r.block, -1, "errorpolicy=return"));
        if (r.result == -1)
        {
            EXPECT_EQ(r.errnum, PDF_get_errnum(p));
            EXPECT_EQ(r.msg, PDF_get_errmsg(p));
        }
        Finish();
        PDF_delete_lorv(p, "virt.bmp", 0);
    }
    // the client names its own file as it likes
    int page = PlacePage("client.pdf", source);
    std::string opts = "defaultimage={" + abs + "}";
    EXPECT_EQ(1, PDF_fill_imageblock(p, page, "abs", -1, opts.c_str()));
    Finish();
    EXPECT_EQ(kDark, GrayAt(100, 100));
}

// An error that reaches the client whatever the policy: a bad content handle.
TEST_F(XObjectFillTest, RefusedCalls)
{
    int page = PlacePage("badhandle.pdf", source);
    EXPECT_EQ(1118, Errnum([&] { PDF_fill_imageblock(p, page, "img", 77, "errorpolicy=return"); }));
}

// Allocation failures anywhere in fills that load their defaults: each run ends in success or
// out of memory, and what the fills opened is closed again (memory, descriptors). The sweeps
// of document and page import cover what comes before the fills.
TEST_F(XObjectFillTest, AllocationSweepOverDefaultFills)
{
    std::string out = vtest::TempPath("sweep.pdf");
    std::string searchpath = "SearchPath={{" + dir + "}}";
    int page = -1;
    auto setup = [&](PDF *q) {
        PDF_set_option(q, searchpath.c_str());
        PDF_begin_document(q, out.c_str(), 0, "removefragments");
        int doc = PDF_open_wex_document(q, source.c_str(), 0, "");
        page = PDF_open_wex_page(q, doc, 1, "");
        PDF_begin_page_ext(q, 300, 300, "");
        PDF_fit_wex_page(q, page, 0, 0, "");
    };
    // the sweep's objects count in client environments of their own
    Delete();
    vtest::ClientEnv counting;
    PDF *q = counting.New();
    setup(q);
    long before = counting.calls;
    PDF_delete(q);
    remove(out.c_str());
    vtest::AllocationSweep(
        out, 40000,
        [&](PDF *r) {
            return VTEST_PDF_ERRNUM(r, [&] {
                setup(r);
                PDF_fill_imageblock(r, page, "imgdef", -1, "");
                PDF_fill_pdfblock(r, page, "pdfdef", -1, "");
                PDF_end_page_ext(r, "");
                PDF_end_document(r, "");
            }());
        },
        before);
}

} // namespace
