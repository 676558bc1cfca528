// Block fills through the C API: pages with Blocks made through object-creation containers,
// imported and placed in a new document, filled, and the output read back by poppler.
#ifndef VELLOX_TESTS_BLOCKFILL_TEST_UTIL_H
#define VELLOX_TESTS_BLOCKFILL_TEST_UTIL_H

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "../image/image_test_util.h"

namespace vtest
{

inline std::string BlockFixtures()
{
    return std::string(VELLOX_FIXTURES) + "/blocks";
}

// One Block of a generated page: its name, kind, rectangle and further entries, each a key
// and the nubo insert options of its value ("type=name value=static").
struct BlockDef
{
    std::string name;
    std::string subtype;
    double rect[4];
    std::vector<std::pair<std::string, std::string>> entries;
};

// A solid 8 x 8 BMP of one grey level: a content whose pixels are easy to find.
inline std::string SolidBmp(const std::string &name, unsigned char level)
{
    std::string b = "BM";
    auto u32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](unsigned v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>((v >> 8) & 0xff);
    };
    u32(54 + 8 * 8 * 3);
    u32(0);
    u32(54);
    u32(40);
    u32(8);
    u32(8);
    u16(1);
    u16(24);
    u32(0);
    u32(8 * 8 * 3);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    b += std::string(8 * 8 * 3, static_cast<char>(level));
    return WriteTemp(name, b.data(), b.size());
}

struct BlockFillTest : DocTest
{
    std::string path; // the document the fills go into

    // Writes a 300 x 300 page whose Blocks are `blocks` into `file` (a document of its own).
    std::string WriteBlockPage(const std::string &file, const std::vector<BlockDef> &blocks)
    {
        std::string out = Path(file);
        EXPECT_EQ(1, PDF_begin_document(p, out.c_str(), 0, ""));
        int dict = PDF_nubo_new(p, "containertype=dict usage=blocks");
        for (const BlockDef &b : blocks)
        {
            int bd = PDF_nubo_new(p, "containertype=dict usage=blocks");
            Insert(bd, "type=name key=Name value={" + b.name + "}");
            Insert(bd, "type=name key=Type value=Block");
            Insert(bd, "type=name key=Subtype value=" + b.subtype);
            char rect[160];
            snprintf(rect, sizeof rect, "containertype=array usage=blocks type=float values={%g %g %g %g}",
                     b.rect[0], b.rect[1], b.rect[2], b.rect[3]);
            int r = PDF_nubo_new(p, rect);
            Insert(bd, "type=array key=Rect value=" + std::to_string(r));
            for (const auto &e : b.entries)
                Insert(bd, "key={" + e.first + "} " + e.second);
            Insert(dict, "type=dict key={" + b.name + "} value=" + std::to_string(bd));
        }
        PDF_begin_page_ext(p, 300, 300, ("blocks=" + std::to_string(dict)).c_str());
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        return out;
    }
    void Insert(int h, const std::string &optlist) { PDF_nubo_insert(p, h, optlist.c_str()); }

    // Begins `name` with a 300 x 300 page on which page 1 of `source` is placed with
    // `fitopts`; the imported page's handle.
    int PlacePage(const std::string &name, const std::string &source,
                  const std::string &fitopts = "", const std::string &docopts = "")
    {
        path = Path(name);
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts.c_str()));
        int doc = PDF_open_wex_document(p, source.c_str(), 0, "");
        int page = PDF_open_wex_page(p, doc, 1, "");
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_fit_wex_page(p, page, 0, 0, fitopts.c_str());
        return page;
    }
    // Ends the page and the document; qpdf must accept the file.
    void Finish()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
    }
    // The grey level of poppler's rendering at 72 dpi at (x, y) in page units from the
    // lower left corner of the 300 x 300 page.
    int GrayAt(double x, double y)
    {
        if (pixels.empty())
            pixels = GrayPixels(path, 72, &pw, &ph);
        int px = static_cast<int>(x), py = ph - 1 - static_cast<int>(y);
        if (px < 0 || py < 0 || px >= pw || py >= ph)
            return -1;
        return pixels[static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px)];
    }
    std::vector<unsigned char> pixels;
    int pw = 0, ph = 0;
};

} // namespace vtest

#endif
