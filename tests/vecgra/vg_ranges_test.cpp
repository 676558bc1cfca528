// Numbers beyond what PDF can write and graphics nested through image elements: what loads
// also places. Such numbers are refused while the file is read (the attribute is in error and
// left out, with its warning); a chain of nested graphics ends where the save levels of the
// content end, with the nesting report, instead of failing the placement.
#include "vg_shapes_pixels.h"

namespace vtest
{
namespace
{

struct VgRanges : VgPlaceTest
{
};

// Each used to load and then lose the document at placement (1113 or 1906).
TEST_F(VgRanges, NumbersPdfCannotWriteAreRefusedAtLoad)
{
    struct row
    {
        const char *what, *svgattrs, *body, *warning;
    } rows[] = {
        {"a huge width", "width=\"1e30\" height=\"100\"", "<rect width=\"5\" height=\"5\"/>",
         "attribute 'width': unexpected token '1e30'"},
        {"a huge stroke width", "width=\"100\" height=\"100\"",
         "<rect width=\"5\" height=\"5\" stroke=\"red\" stroke-width=\"1e20\"/>",
         "property 'stroke-width': unexpected token '1e20'"},
        {"nested huge scales", "width=\"100\" height=\"100\"",
         "<g transform=\"scale(1e200)\"><g transform=\"scale(1e200)\"><rect width=\"5\" "
         "height=\"5\"/></g></g>",
         "attribute 'transform': unexpected token '1e200'"},
        {"the largest radius", "width=\"100\" height=\"100\"", "<circle r=\"1e308\"/>",
         "attribute 'r': unexpected token '1e308'"},
        {"a letter spacing (the text line refused it while measuring)",
         "width=\"100\" height=\"100\"",
         "<text x=\"10\" y=\"50\" letter-spacing=\"1e300\">Text</text>",
         "property 'letter-spacing': unexpected token '1e300'"},
        {"a text length", "width=\"100\" height=\"100\"",
         "<text x=\"10\" y=\"50\" textLength=\"1e300\">Text</text>",
         "attribute 'textLength': unexpected token '1e300'"},
        {"a coordinate past the integer range", "width=\"100\" height=\"100\"",
         "<rect x=\"3e9\" width=\"5\" height=\"5\"/>", "attribute 'x': unexpected token '3e9'"},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string svg = SvgFile(std::to_string(placed) + ".svg",
                                  SvgDoc(r.svgattrs, r.body));
        std::string log = TempPath(TestName() + ".log");
        remove(log.c_str());
        PDF_set_option(p, ("logging={filename={" + log + "} flush classes={warning=1}}").c_str());
        std::string msg;
        ASSERT_EQ(0, Place(svg, 100, 100, "", nullptr, &msg)) << msg;
        PDF_set_option(p, "logging={disable}");
        std::string text = ReadFile(log);
        EXPECT_NE(text.find(r.warning), std::string::npos) << text;
    }
}

// Sums and products of numbers in range may still leave PDF's range: a circle whose right
// end lies at 4e9, a relative line to 4e9, a pattern under two scales of 1e9. Such numbers lie
// far off the page and are written as the range's limit; each used to lose the document with
// 1906 at placement.
TEST_F(VgRanges, SumsAndProductsBeyondTheRangePlace)
{
    const char *bodies[] = {
        "<circle cx=\"2e9\" cy=\"50\" r=\"2e9\" fill=\"blue\"/>",
        "<path d=\"M2e9 0 l2e9 0\" stroke=\"red\"/>",
        "<pattern id=\"p\" width=\"1\" height=\"1\" patternUnits=\"userSpaceOnUse\"><rect "
        "width=\"0.5\" height=\"0.5\"/></pattern><g transform=\"scale(1e9)\"><g "
        "transform=\"scale(1e9)\"><rect width=\"5\" height=\"5\" fill=\"url(#p)\"/></g></g>",
    };
    for (const char *body : bodies)
    {
        SCOPED_TRACE(body);
        std::string svg = SvgFile(std::to_string(placed) + ".svg",
                                  SvgDoc("width=\"100\" height=\"100\"", body));
        std::string msg;
        ASSERT_EQ(0, Place(svg, 100, 100, "", nullptr, &msg)) << msg;
        // the limit stands where the sum or product left the range
        std::string qdf = QdfText(pdf);
        EXPECT_NE(qdf.find("2147483647"), std::string::npos) << qdf;
    }
    // only the graphic's content is written so: the client's numbers are checked again
    EXPECT_EQ(0, p->pdc->clampreals);
}

// A chain of graphics each placing the next through an image element: the nesting ends
// where the content's save levels end (2204 at placement before, from 13 levels on, far
// below the nesting cap), also when the client has taken most of the levels itself.
TEST_F(VgRanges, NestedGraphicsEndWithinTheSaveLevels)
{
    const int chain = 20;
    for (int i = 0; i < chain; ++i)
    {
        std::string body = "<rect width=\"50\" height=\"50\" fill=\"#" +
                           std::string(i % 2 ? "ff0000" : "0000ff") + "\"/>";
        if (i + 1 < chain)
            body += "<image x=\"2\" y=\"2\" width=\"46\" height=\"46\" xlink:href=\"" +
                    TestName() + ".n" + std::to_string(i + 1) + ".svg\"/>";
        SvgFile("n" + std::to_string(i) + ".svg", SvgDoc("width=\"50\" height=\"50\"", body));
    }
    std::string first = TempPath(TestName() + ".n0.svg");
    for (int taken : {0, 30})
    {
        SCOPED_TRACE(taken);
        pdf = TempPath(TestName() + ".taken" + std::to_string(taken) + ".pdf");
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, 50, 50, "");
            for (int i = 0; i < taken; ++i)
                PDF_save(p);
            int g = PDF_load_graphics(p, "svg", first.c_str(), 0, "");
            PDF_fit_graphics(p, g, 0, 0, "");
            for (int i = 0; i < taken; ++i)
                PDF_restore(p);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        ASSERT_EQ(0, errnum) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(pdf);
        // the levels drawn alternate blue and red from the outside in
        std::string content = PageContents(QdfText(pdf));
        int drawn = Count(content, "0 0 1 scn") + Count(content, "1 0 0 scn");
        EXPECT_GE(drawn, taken == 0 ? 12 : 2) << content;
        EXPECT_LT(drawn, chain);
    }
    // under the condition image the end of the chain is the nesting error, which says how
    // deep graphics may nest there: as the save levels left allow
    struct
    {
        int taken;
        std::string file, reason;
    } ends[] = {
        {0, ".n13.svg",
         "graphics nest more than 12 levels deep through image elements, as many as the save "
         "levels left allow (each takes 3)"},
        {30, ".n3.svg",
         "graphics nest more than 2 levels deep through image elements, as many as the save "
         "levels left allow (each takes 3)"},
    };
    for (const auto &e : ends)
    {
        SCOPED_TRACE(e.taken);
        pdf = TempPath(TestName() + ".cond" + std::to_string(e.taken) + ".pdf");
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, 50, 50, "");
            for (int i = 0; i < e.taken; ++i)
                PDF_save(p);
            int g = PDF_load_graphics(p, "svg", first.c_str(), 0,
                                      "errorconditions={references={image}}");
            PDF_fit_graphics(p, g, 0, 0, "");
        });
        EXPECT_EQ(3804, errnum);
        EXPECT_EQ("Graphics file '" + TempPath(TestName() + e.file) +
                      "' will not be imported (infinite loop threatens: " + e.reason +
                      "; nest them less deeply)",
                  PDF_get_errmsg(p));
        PDF_delete(p);
        p = env.New();
    }
}

// The visits a graphic may cost count what references multiply, not its elements: a plain
// drawing of 260 000 elements, more than the 250 000 visits references may add, loads and is
// drawn whole (it was refused); uses that each use the previous twice still fan out beyond it.
TEST_F(VgRanges, VisitsCountWhatReferencesMultiply)
{
    std::string body;
    for (int i = 0; i < 259999; ++i)
        body += "<g/>";
    body += "<rect x=\"7\" y=\"9\" width=\"11\" height=\"13\"/>";
    std::string plain = SvgFile("plain.svg", SvgDoc("width=\"100\" height=\"100\"", body));
    std::string content, msg;
    ASSERT_EQ(0, Place(plain, 100, 100, "", &content, &msg)) << msg;
    EXPECT_NE(AfterViewportClip(content).find("7 9 11 13 re"), std::string::npos);

    std::string fan = "<rect id=\"u0\" width=\"1\" height=\"1\"/>";
    for (int i = 1; i <= 20; ++i)
        fan += "<g id=\"u" + std::to_string(i) + "\"><use xlink:href=\"#u" +
               std::to_string(i - 1) + "\"/><use xlink:href=\"#u" + std::to_string(i - 1) +
               "\"/></g>";
    std::string bomb = SvgFile("fan.svg", SvgDoc("width=\"100\" height=\"100\"", fan));
    EXPECT_EQ(3803, Place(bomb, 100, 100, "", nullptr, &msg));
    EXPECT_NE(msg.find("references fan out to"), std::string::npos) << msg;
}

} // namespace
} // namespace vtest
