// A graphic the load accepted is drawn: under errorpolicy=return, placing it and ending the
// document raise nothing, whatever the graphic holds; what drawing could not finish is
// refused by the load itself. The pictures are compared with rsvg-convert's.
#include "vg_shapes_pixels.h"

#include "support/pdf_check.h"

#include <fstream>
#include <sstream>

namespace
{

// A chain of `hops` uses in defs, each moving the one before by `dx`, drawn from outside.
std::string UseChain(int hops, const char *dx)
{
    std::string s = "<defs><rect id='u0' width='20' height='20' fill='blue'/>";
    for (int i = 1; i <= hops; ++i)
        s += "<use id='u" + std::to_string(i) + "' xlink:href='#u" + std::to_string(i - 1) +
             "' x='" + dx + "'/>";
    return s + "</defs><use xlink:href='#u" + std::to_string(hops) + "'/>";
}

// A chain of `hops` masks, each one's content masked by the one before.
std::string MaskChain(int hops)
{
    std::string s = "<defs><mask id='m0'><rect width='200' height='100' fill='white'/></mask>";
    for (int i = 1; i <= hops; ++i)
        s += "<mask id='m" + std::to_string(i) + "'><rect x='" + std::to_string(i % 2) +
             "' width='200' height='100' fill='white' mask='url(#m" + std::to_string(i - 1) +
             ")'/></mask>";
    return s + "</defs><rect x='20' y='20' width='100' height='50' fill='red' mask='url(#m" +
           std::to_string(hops) + ")'/>";
}

// `levels` nested groups, each moved by 3 units, each with a square after its inner group:
// a square drawn while the inner groups' state still holds lands elsewhere.
std::string NestedWithSiblings(int levels)
{
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += "<g transform='translate(3 0)' stroke-width='" + std::to_string(1 + i % 4) + "'>";
    for (int i = 0; i < levels; ++i)
        s += "</g><rect y='" + std::to_string(10 + (i % 5) * 15) +
             "' width='3' height='12' fill='" + (i % 2 ? "green" : "navy") +
             "' stroke='black'/>";
    return s;
}

std::string FileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct VgAcceptedInputs : vtest::VgPlaceTest
{
    // Loads and places `svg` on a w x h page under errorpolicy=return: what the sequence
    // raised (0 none; the document then passed qpdf --check), the load's error number in
    // `loaderr` (0: it loaded) and the messages.
    int PlaceReturning(const std::string &svg, double w, double h, int *loaderr,
                       std::string *msg)
    {
        pdf = vtest::TempPath(TestName() + "." + std::to_string(++placed) + ".pdf");
        *loaderr = -1;
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, "errorpolicy=return");
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, w, h, "");
            int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, "");
            *loaderr = g >= 0 ? 0 : PDF_get_errnum(p);
            *msg = PDF_get_errmsg(p);
            if (g >= 0)
                PDF_fit_graphics(p, g, 0, 0, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        if (errnum != 0)
        {
            *msg = PDF_get_errmsg(p);
            PDF_delete(p);
            p = env.New();
            return errnum;
        }
        EXPECT_QPDF_OK(pdf);
        return 0;
    }
};

TEST_F(VgAcceptedInputs, LoadedGraphicsPlaceWithoutLateErrors)
{
    // the fuzz seed beside the fixtures
    const std::string nestcap =
        FileText(std::string(VELLOX_FIXTURES) + "/../../fuzz/corpus/fuzz_svg/nesting-at-cap.svg");
    ASSERT_FALSE(nestcap.empty());
    struct Row
    {
        const char *why;
        std::string body; // the content of a 200 x 100 svg element, or a whole document
        int loaderr;      // 0: it loads; else the number of its -1
        bool pixels;      // compared with rsvg-convert's picture
        bool mutool = true; // MuPDF draws it too
        size_t chars = 0;   // the characters pdftotext finds, when it is given
    } rows[] = {
        // the translation of the position moved the references it was put among
        {"use with x and a paint reference",
         "<linearGradient id='gr'><stop offset='0' stop-color='red'/><stop offset='1' "
         "stop-color='blue'/></linearGradient><rect id='a' width='50' height='50'/>"
         "<use href='#a' x='20' y='10' fill='url(#gr)'/>",
         0, true},
        {"use with x, y, a clip path and a mask",
         "<clipPath id='cp'><rect width='30' height='40'/></clipPath><mask id='m'><rect "
         "width='200' height='100' fill='white'/></mask><rect id='a' width='50' height='50' "
         "fill='green'/><use xlink:href='#a' x='60' y='20' clip-path='url(#cp)' "
         "mask='url(#m)'/>",
         0, true},
        {"use with x and references from a style rule",
         "<style>.s{fill:url(#gr);clip-path:url(#cp)}</style><linearGradient id='gr'><stop "
         "offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
         "<clipPath id='cp'><rect width='40' height='40'/></clipPath><rect id='a' "
         "width='50' height='50'/><use href='#a' x='30' y='30' class='s'/>",
         0, true},
        // a group's opacity went to its form unclamped and the gstate options refused it
        {"group opacity below 0 and above 1",
         "<g opacity='-0.5'><rect width='80' height='80' fill='red'/></g><g opacity='2'>"
         "<rect x='100' width='80' height='80' fill='blue'/></g>",
         0, true},
        {"group opacity from a style rule",
         "<style>g.o{opacity:2} g.n{opacity:-1}</style><g class='o'><rect width='80' "
         "height='80' fill='blue'/></g><g class='n'><rect x='100' width='80' height='80' "
         "fill='red'/></g>",
         0, true},
        // a group's form was begun with the initial line width and colours claimed, so a
        // content setting them back wrote nothing and drew with the group's own
        {"a group's content going back to the initial stroke",
         "<g stroke-width='12' stroke='blue'><rect x='20' y='20' width='40' height='40' "
         "fill='red'/><g opacity='0.5'><rect x='100' y='20' width='40' height='40' "
         "fill='black' stroke='black' stroke-width='1'/></g></g>",
         0, true},
        // reference chains beyond the old cap of 64 references raised 3803
        {"63 use hops", UseChain(63, "1"), 0, true},
        {"64 use hops", UseChain(64, "1"), 0, true},
        {"120 use hops", UseChain(120, "0.5"), 0, true},
        // (MuPDF's interpreter runs out of stack in 64 nested soft masks)
        {"64 masks in a chain", MaskChain(64), 0, true, false},
        // saves beyond the 40 levels of a content stream were skipped: the squares after
        // the deepest groups were drawn in their leftover transformations
        {"groups nested deeper than the save levels", NestedWithSiblings(60), 0, true},
        // a text longer than a text operator takes raised 2234, a link longer than an
        // option takes 1424: the load cuts the text and drops the link, with warnings
        {"a text of 32764 bytes", "<text y='20' font-size='0.02'>" + std::string(32764, 'a') +
                                      "</text>",
         0, false, true, 16381},
        {"a text of 20000 characters in two nodes, half of them two bytes long",
         "<text y='20' font-size='0.02'>" + std::string(10000, 'b') + "<tspan>" +
             [] {
                 std::string s;
                 for (int i = 0; i < 10000; ++i)
                     s += "\xc3\xa9";
                 return s;
             }() +
             "</tspan></text>",
         0, false, true, 16381},
        {"a link of 70000 bytes",
         "<a xlink:href='http://example.org/" + std::string(70000, 'x') + "'><rect x='10' "
         "y='10' width='80' height='40' fill='green'/></a>",
         0, true},
        // what drawing could not finish is the load's -1
        {"the reader's nesting cap with a chain on top", nestcap, 3803, false},
        {"a chain of uses deeper than drawing recurses", UseChain(200, "0.1"), 3803, false},
        {"a mask whose content uses the mask",
         "<mask id='m'><rect width='200' height='100' fill='white' mask='url(#m)'/></mask>"
         "<rect width='100' height='50' mask='url(#m)'/>",
         3803, false},
        {"a clip path cycle through use",
         "<clipPath id='c'><use xlink:href='#r'/></clipPath><rect id='r' width='50' "
         "height='50' clip-path='url(#c)'/><use xlink:href='#r' x='60'/>",
         3803, false},
        {"a use of its own ancestor", "<g id='g'><rect width='5' height='5'/><use "
                                      "xlink:href='#g' x='6'/></g>",
         3803, false},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        std::string doc = r.body.compare(0, 4, "<svg") == 0
                              ? r.body
                              : vtest::SvgDoc("width=\"200\" height=\"100\"", r.body);
        std::string svg = SvgFile(std::to_string(placed + 1) + ".svg", doc), msg;
        int loaderr = -1;
        ASSERT_EQ(0, PlaceReturning(svg, 200, 100, &loaderr, &msg)) << msg;
        EXPECT_EQ(r.loaderr, loaderr) << msg;
        if (r.chars > 0)
        {
            // the characters kept, in UTF-8 from pdftotext
            size_t chars = 0;
            for (char c : vtest::PdfToText(pdf))
                chars += c != ' ' && c != '\n' && c != '\f' && (c & 0xC0) != 0x80;
            EXPECT_EQ(r.chars, chars);
        }
        if (!r.pixels || loaderr != 0)
            continue;
        vtest::Image want = vtest::RsvgPixels(svg, 400, 200, pdf);
        ASSERT_EQ(want.width, 400);
        EXPECT_GT(vtest::InkShare(want), 0.005);
        for (bool mutool : {false, r.mutool})
            EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(pdf, 144, mutool), want, 40), 0.01)
                << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
    }
}

} // namespace
