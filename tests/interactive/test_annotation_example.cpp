// The annotations example run as a user runs it: its highlight, underline and links lie over
// the words they mark, as pdftotext finds them.
#include <stdio.h>

#include <string>
#include <vector>

#include "inter_test_util.h"

#include "../support/example_run.h"

// the example program, its main renamed
#define main annotations_example_main
#include "../../examples/annotations.c"
#undef main

namespace
{

struct Box
{
    double llx, lly, urx, ury;
};

// The /Rect of the first annotation of `subtype` on a page object list, in PDF coordinates.
bool AnnotRect(const vtest::QdfDoc &d, const std::string &subtype, int nth, Box *b)
{
    std::regex rect("/Rect \\[ ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) \\]");
    int seen = 0;
    for (const auto &o : d.objs)
    {
        std::smatch m;
        if (o.second.find("/Subtype /" + subtype + " ") == std::string::npos ||
            !std::regex_search(o.second, m, rect) || seen++ != nth)
            continue;
        *b = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
        return true;
    }
    return false;
}

// The box of the words `first` to `last` of a line as pdftotext finds them, in PDF coordinates
// of a page `height` high.
bool WordsBox(const std::vector<vtest::PdfWord> &words, const std::string &first, const std::string &last,
              double height, Box *b)
{
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (words[i].text != first)
            continue;
        for (size_t k = i; k < words.size(); ++k)
            if (words[k].text == last)
            {
                *b = {words[i].x0, height - words[i].y1, words[k].x1, height - words[i].y0};
                return true;
            }
    }
    return false;
}

TEST(AnnotationExample, MarksAndLinksLieOverTheirWords)
{
    std::string dir = vtest::RunExample("annotations-example", annotations_example_main);
    ASSERT_NE("", dir);
    std::string pdf = dir + "/annotations.pdf";
    vtest::QdfDoc d(pdf);
    struct Case
    {
        const char *subtype;
        int nth, page;
        const char *first, *last; // the words the mark covers
        double trail;             // the width of punctuation pdftotext adds to the last word
    } const cases[] = {
        {"Highlight", 0, 1, "highlighted", "passage", 0},
        {"Underline", 0, 1, "underlined", "phrase.", 4},
        {"Link", 1, 1, "Go", "page", 0},
        {"Link", 2, 2, "Back", "page", 0},
        {"Link", 3, 3, "Look", "top", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.subtype) + " " + c.first);
        Box mark{}, words{};
        ASSERT_TRUE(AnnotRect(d, c.subtype, c.nth, &mark));
        ASSERT_TRUE(WordsBox(vtest::PdfToTextWords(pdf, c.page), c.first, c.last, 842, &words));
        EXPECT_NEAR(words.llx, mark.llx, 1);
        EXPECT_NEAR(words.urx - c.trail / 2, mark.urx, 1 + c.trail / 2);
        // the mark reaches from the descenders to above the letters
        EXPECT_LE(mark.lly, words.lly + 1);
        EXPECT_GE(mark.ury, words.ury - 1);
        EXPECT_LT(mark.ury - mark.lly, 2 * (words.ury - words.lly));
    }
}

} // namespace
