// The Blocks example run as a user runs it: each letter's texts lie inside the Blocks of the
// template, as pdftotext finds them, and the logo is on every page.
#include <algorithm>
#include <string>
#include <vector>

#include "blockfill_test_util.h"

#include "../support/example_run.h"

// the example program, its main renamed
#define main blocks_example_main
#include "../../examples/blocks.c"
#undef main

namespace
{

// The word `text` lies inside the rectangle (PDF coordinates of an A4 page); a text line
// stands on the bottom of its box, so its descenders may reach 3 units below.
void ExpectWordIn(const std::vector<vtest::PdfWord> &words, const std::string &text, double llx,
                  double lly, double urx, double ury)
{
    auto w = std::find_if(words.begin(), words.end(),
                          [&](const vtest::PdfWord &x) { return x.text == text; });
    ASSERT_NE(w, words.end()) << text;
    // pdftotext measures from the top of the page
    EXPECT_GE(w->x0, llx - 0.5) << text;
    EXPECT_LE(w->x1, urx + 0.5) << text;
    EXPECT_GE(PAGE_H - w->y1, lly - 3) << text;
    EXPECT_LE(PAGE_H - w->y0, ury + 0.5) << text;
}

TEST(BlocksExample, FillsEachLetterInsideTheTemplatesBlocks)
{
    std::string dir = vtest::RunExample("blocks_example", blocks_example_main);
    ASSERT_FALSE(dir.empty());
    std::string out = dir + "/blocks.pdf";
    EXPECT_QPDF_OK(dir + "/letter_template.pdf");
    EXPECT_QPDF_OK(out);
    EXPECT_EQ("3", vtest::PdfInfoField(out, "Pages"));
    const double right = PAGE_W - MARGIN, addr_top = PAGE_H - 160;
    struct Row
    {
        const char *surname, *street, *body, *date;
    } rows[] = {{"Fernsby,", "Willow", "rose", "March"},
                {"Ruiz,", "Harbour", "greenhouse", "March"},
                {"Nair,", "Station", "allotment", "March"}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i + 1);
        std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(out, i + 1);
        ExpectWordIn(words, rows[i].surname, MARGIN, addr_top - 130, right, addr_top - 112);
        ExpectWordIn(words, rows[i].street, MARGIN, addr_top - 70, MARGIN + 230, addr_top);
        ExpectWordIn(words, rows[i].body, MARGIN, 140, right, addr_top - 140);
        ExpectWordIn(words, rows[i].date, right - 150, addr_top - 14, right, addr_top);
        // the letterhead of the template is there too
        ExpectWordIn(words, "Garden", MARGIN, PAGE_H - 80, right, PAGE_H - 50);
    }
    // one logo image, shown on each of the three pages
    std::string list;
    vtest::RunCommand("pdfimages -list " + vtest::ShellQuote(out), &list);
    EXPECT_EQ(2 + 3, std::count(list.begin(), list.end(), '\n')) << list;
}

// In test-run mode two runs write the same bytes: the Blocks' dates are fixed too.
TEST(BlocksExample, TestRunModeRepeatsByteForByte)
{
    setenv("VAZADURODUDA", "1", 1);
    std::string first = vtest::RunExample("blocks_run1", blocks_example_main);
    std::string second = vtest::RunExample("blocks_run2", blocks_example_main);
    unsetenv("VAZADURODUDA");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    for (const char *f : {"/letter_template.pdf", "/blocks.pdf"})
        EXPECT_EQ(vtest::ReadFile(first + f), vtest::ReadFile(second + f)) << f;
}

} // namespace
