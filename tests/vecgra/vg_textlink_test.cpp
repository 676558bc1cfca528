// Links on SVG text read back through qpdf: an `a` around a whole text (also one reached
// through use), a text with its own transformation inside or around the link, and an outer
// and an inner link on the same words; each /Rect must lie around the word as pdftotext finds
// it on the page, and the text is drawn once.
#include <stdio.h>

#include <string>
#include <vector>

#include "vg_shapes_pixels.h"

namespace
{

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct VgTextLink : vtest::VgPlaceTest
{
    void SetUp() override
    {
        vtest::VgPlaceTest::SetUp();
        PDF_set_option(p, (std::string("FontOutline={{DejaVu Sans} {") + kSans + "}}").c_str());
    }

    // Our page of 300 x 100 holding `body`, in DejaVu Sans 20; empty when placing failed.
    std::string Ours(const std::string &body)
    {
        std::string svg = SvgFile(std::to_string(++files) + ".svg",
                                  vtest::SvgDoc("width=\"300\" height=\"100\" "
                                                "font-family=\"DejaVu Sans\" font-size=\"20\"",
                                                body));
        std::string msg;
        int err = Place(svg, 300, 100, "", nullptr, &msg, "convertlinks");
        EXPECT_EQ(0, err) << msg;
        return err == 0 ? pdf : "";
    }

    int files = 0;
};

// The /Rect arrays of the Link annotations in the QDF text.
std::vector<std::vector<double>> LinkRects(const std::string &qdf)
{
    std::vector<std::vector<double>> rects;
    const std::string &flat = qdf;
    for (size_t at = flat.find("/Subtype /Link"); at != std::string::npos;
         at = flat.find("/Subtype /Link", at + 1))
    {
        size_t r = flat.find("/Rect [", flat.rfind("<<", at));
        double v[4];
        if (r != std::string::npos &&
            sscanf(flat.c_str() + r, "/Rect [ %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4)
            rects.push_back({v[0], v[1], v[2], v[3]});
    }
    return rects;
}

// Whether the rectangle (page space, y up, on a page 100 high) lies around the word, no more
// than a few units wider and taller.
bool Around(const std::vector<double> &r, const vtest::PdfWord &w)
{
    double top = 100 - r[3], bottom = 100 - r[1];
    return r[0] <= w.x0 + 1 && r[2] >= w.x1 - 1 && top <= w.y0 + 3 && bottom >= w.y1 - 3 &&
           r[2] - r[0] < (w.x1 - w.x0) + 10 && bottom - top < (w.y1 - w.y0) + 10;
}

TEST_F(VgTextLink, RectanglesLieAroundTheLinkedText)
{
    struct Case
    {
        const char *name, *body, *word;
        size_t links;
    } cases[] = {
        {"a around a text", "<a xlink:href=\"https://example.com/\"><text x=\"10\" y=\"20\">"
                            "Linked</text></a>",
         "Linked", 1},
        {"a around a group of a text",
         "<a xlink:href=\"https://example.com/\"><g><text x=\"40\" y=\"60\">Grouped</text></g>"
         "</a>",
         "Grouped", 1},
        {"a around a used text",
         "<defs><text id=\"t\" x=\"60\" y=\"40\">Used</text></defs>"
         "<a xlink:href=\"https://example.com/\"><use xlink:href=\"#t\" x=\"20\"/></a>",
         "Used", 1},
        {"a around a moved text",
         "<a xlink:href=\"https://example.com/\"><text x=\"10\" y=\"20\" "
         "transform=\"translate(120 50)\">Moved</text></a>",
         "Moved", 1},
        {"a inside a moved text",
         "<text x=\"10\" y=\"20\" transform=\"translate(120 50)\">"
         "<a xlink:href=\"https://example.com/\"><tspan>Inner</tspan></a></text>",
         "Inner", 1},
        {"a inside a scaled text",
         "<text x=\"10\" y=\"20\" transform=\"matrix(1.5 0 0 1.5 30 30)\">"
         "<a xlink:href=\"https://example.com/\"><tspan>Big</tspan></a></text>",
         "Big", 1},
        {"a inside a text inside an a",
         "<a xlink:href=\"https://example.com/outer\"><text x=\"10\" y=\"50\">"
         "<a xlink:href=\"https://example.com/inner\"><tspan>Both</tspan></a></text></a>",
         "Both", 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string ours = Ours(c.body);
        if (ours.empty())
            continue;
        std::string qdf = vtest::QdfText(ours);
        std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(ours);
        // drawn once: the pre-pass of the link leaves nothing behind for the drawing pass
        EXPECT_EQ(1u, words.size()) << qdf;
        if (words.size() != 1)
            continue;
        EXPECT_EQ(c.word, words[0].text);
        std::vector<std::vector<double>> rects = LinkRects(qdf);
        EXPECT_EQ(c.links, rects.size()) << qdf;
        for (const std::vector<double> &r : rects)
            EXPECT_TRUE(Around(r, words[0]))
                << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " around " << words[0].x0
                << " " << words[0].y0 << " " << words[0].x1 << " " << words[0].y1;
    }
}

} // namespace
