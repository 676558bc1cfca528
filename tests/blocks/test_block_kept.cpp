// A page's Block read once and kept for the later fills of that Block: what the call gives
// overrides the kept properties for that fill only, and the kept ones stay the Block's.
#include <string>
#include <vector>

#include "blockfill_test_util.h"

namespace
{

struct BlockKeptTest : vtest::BlockFillTest
{
};

// One Block filled five times at five heights: the first fill keeps it, the others take it
// with the call's own options on top.
TEST_F(BlockKeptTest, LaterFillsReadTheBlockAsTheFirstDid)
{
    std::string source = WriteBlockPage(
        "kept-source.pdf",
        {{"b", "Text", {20, 250, 280, 280},
          {{"fontname", "type=string value=Helvetica"},
           {"fontsize", "type=float value=12"},
           {"backgroundcolor", "type=color value={gray 0.5}"}}}});
    int page = PlacePage("kept.pdf", source);
    struct Row
    {
        const char *fault, *text, *opts;
        int gray; // of the background
    } rows[] = {
        {"the first fill reads and keeps the Block", "One", "", 127},
        {"the call's colour wins over the kept one", "Two", "backgroundcolor={gray 0.9}", 229},
        {"the kept colour is the Block's again", "Three", "", 127},
        {"the call's font wins over the kept one", "Four", "fontname=Courier encoding=winansi",
         127},
        {"the kept font is the Block's again", "Five", "", 127},
    };
    int i = 0;
    for (const Row &row : rows)
    {
        // the first without options: only a Block read alone is kept
        std::string opts =
            i == 0 ? "" : "refpoint={20 " + std::to_string(250 - 50 * i) + "} " + row.opts;
        ++i;
        EXPECT_EQ(1, PDF_fill_textblock(p, page, "b", row.text, 0, opts.c_str()))
            << row.fault << ": " << PDF_get_errmsg(p);
    }
    Finish();
    i = 0;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.fault);
        double y = 250 - 50 * i++;
        EXPECT_NEAR(row.gray, GrayAt(270, y + 15), 3);
        bool found = false;
        for (const vtest::PdfWord &w : vtest::PdfToTextWords(path, 1))
            if (w.text == row.text)
            {
                found = true;
                EXPECT_GE(300 - w.y1, y - 4);
                EXPECT_LE(300 - w.y0, y + 34);
            }
        EXPECT_TRUE(found);
    }
    std::string fonts;
    vtest::RunCommand("pdffonts " + vtest::ShellQuote(path), &fonts);
    EXPECT_NE(std::string::npos, fonts.find("Helvetica"));
    EXPECT_NE(std::string::npos, fonts.find("Courier"));
}

} // namespace
