// The tagged example run as a user runs it: every element of its structure holds visible
// content, read back by poppler (structure, text, rendering) and the parent-tree check.
#include "tag_test_util.h"

#include <stdio.h>

#include <sstream>
#include <vector>

#include "../graphics/gfx_test_util.h"

#include "../support/example_run.h"

#include "tagged_example_main.h"

namespace
{

// The element a line of poppler's structure view belongs to: the nearest line above that is
// indented less and is no attribute.
std::string ElementOf(const std::vector<std::string> &lines, size_t i)
{
    size_t indent = lines[i].find_first_not_of(' ');
    while (i-- > 0)
    {
        size_t at = lines[i].find_first_not_of(' ');
        if (at < indent && lines[i][at] != '/')
            return lines[i].substr(at);
    }
    return "";
}

TEST(TaggedExample, EveryElementHoldsVisibleContent)
{
    std::string dir = vtest::RunExample("tagged-example", tagged_example_main);
    ASSERT_NE("", dir);
    std::string pdf = dir + "/tagged.pdf";
    ASSERT_QPDF_OK(pdf);
    EXPECT_EQ("ok pages=2 mcids=", vtest::TagTest::ParentTreeCheck(pdf).substr(0, 17));

    std::string tree = vtest::TagTest::StructText(pdf);
    std::vector<std::string> lines;
    std::istringstream in(tree);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // only a figure of an image has no text; each element kind is there
    for (size_t i = 0; i < lines.size(); ++i)
    {
        size_t at = lines[i].find_first_not_of(' ');
        if (at != std::string::npos && lines[i].substr(at) == "\"\"")
        {
            EXPECT_EQ(0u, ElementOf(lines, i).rfind("Figure", 0)) << ElementOf(lines, i) << "\n" << tree;
        }
    }
    for (const char *kind : {"H1", "H2", "P (block)", "L (block)", "Lbl", "LBody", "Table", "TH", "TD", "Figure"})
        EXPECT_NE(std::string::npos, tree.find(std::string("  ") + kind)) << kind;
    // words that a line end separates stay apart in what a screen reader reads
    for (const char *words : {"every heading", "so that screen readers", "quinces last. The"})
        EXPECT_NE(std::string::npos, tree.find(words)) << words << "\n" << tree;

    // two figures, each with a box of its own that shows something
    std::regex bbox("Figure:\\n\\s*/BBox \\[([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\\]");
    std::vector<std::vector<double>> figures;
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), bbox); it != std::sregex_iterator(); ++it)
        figures.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    ASSERT_EQ(2u, figures.size()) << tree;
    std::string stem = dir + "/page2", out;
    ASSERT_EQ(0, vtest::RunCommand("pdftoppm -r 72 -singlefile -f 2 -l 2 " + vtest::ShellQuote(pdf) + " " +
                                       vtest::ShellQuote(stem),
                                   &out))
        << out;
    vtest::Image img;
    ASSERT_TRUE(vtest::ReadPpm(stem + ".ppm", &img));
    for (const std::vector<double> &f : figures)
    {
        EXPECT_GT(f[2] - f[0], 50);
        EXPECT_GT(f[3] - f[1], 50);
        // the middle of the image, the middle bar's lower part
        EXPECT_NE("255 255 255", vtest::Pixel(img, (int) ((f[0] + f[2]) / 2), (int) (f[1] + (f[3] - f[1]) / 4)));
    }
    std::string text = vtest::PdfToText(pdf);
    for (const char *words : {"Fruit from the orchard", "Die ersten Pflaumen", "Lay the fruit", "Apples", "2.80", "Page 2 of 2"})
        EXPECT_NE(std::string::npos, text.find(words)) << words;
}

} // namespace
