// Gradients as shading patterns read back through qpdf's QDF view: shading types and
// coordinates, stop entries, spreads, soft masks of stop opacity, reference chains, the
// boxes of painted elements, and the reports of bad references.
#include "vg_gradient_support.h"

namespace
{

struct VgGradient : vtest::VgServerTest
{
    // A 200 x 100 rectangle at (0, 0) filled with the gradient `grad` (id "g").
    std::string Filled(const std::string &grad, const std::string &shape = "")
    {
        return vtest::Flat(QdfOf(
            "<defs>" + grad + "</defs>" +
            (shape.empty() ? "<rect width=\"200\" height=\"100\" fill=\"url(#g)\"/>" : shape)));
    }
};

const char *const two_stops = "<stop offset=\"0\" stop-color=\"red\"/>"
                              "<stop offset=\"1\" stop-color=\"blue\"/>";

TEST_F(VgGradient, ShadingsAsWritten)
{
    struct row
    {
        const char *what, *grad;
        std::vector<std::string> want;
    } rows[] = {
        {"no attributes: axial across the box, left to right",
         "<linearGradient id=\"g\">",
         {"/ShadingType 2", "/Coords [ 0 0 1 0 ]", "/Matrix [ 200 0 0 -100 0 100 ]"}},
        {"radial with its focus",
         "<radialGradient id=\"g\" fx=\"0.25\" fy=\"30%\" r=\"0.6\">",
         {"/ShadingType 3", "/Coords [ 0.25 0.3 0 0.5 0.5 0.6 ]"}},
        {"a focus outside the circle moves onto it",
         "<radialGradient id=\"g\" fx=\"1.5\" fy=\"0.5\" r=\"0.25\">",
         {"/Coords [ 0.75 0.5 0 0.5 0.5 0.25 ]"}},
        {"user units with their transform",
         "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"20\" x2=\"180\" "
         "gradientTransform=\"translate(5 0)\">",
         {"/Coords [ 20 0 180 0 ]", "/Matrix [ 1 0 0 -1 5 100 ]"}},
        {"repeat: periods to both box edges",
         "<linearGradient id=\"g\" x1=\"0.4\" x2=\"0.6\" spreadMethod=\"repeat\">",
         {"/Coords [ 0 0 1 0 ]", "/Encode [ 0 1 0 1 0 1 0 1 0 1 ]"}},
        {"reflect with an odd count backwards starts reversed",
         "<linearGradient id=\"g\" x1=\"0.2\" x2=\"0.4\" spreadMethod=\"reflect\">",
         {"/Coords [ 0 0 1 0 ]", "/Encode [ 1 0 0 1 1 0 0 1 1 0 ]"}},
        {"radial repeat to the farthest corner",
         "<radialGradient id=\"g\" r=\"0.2\" spreadMethod=\"repeat\">",
         {"/Coords [ 0.5 0.5 0 0.5 0.5 0.8 ]", "/Encode [ 0 1 0 1 0 1 0 1 ]"}},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        bool radial = std::string(r.grad).find("radial") != std::string::npos;
        std::string qdf = Filled(std::string(r.grad) + two_stops +
                                 (radial ? "</radialGradient>" : "</linearGradient>"));
        for (const std::string &w : r.want)
            EXPECT_NE(std::string::npos, qdf.find(w)) << w;
    }
}

TEST_F(VgGradient, StopEntries)
{
    // unordered offsets rise to the previous one; copies of the first and last stop stand at
    // 0 and 1
    std::string qdf = Filled("<linearGradient id=\"g\"><stop offset=\"0.3\" stop-color=\"red\"/>"
                             "<stop offset=\"0.2\" stop-color=\"lime\"/>"
                             "<stop offset=\"0.9\" stop-color=\"blue\"/></linearGradient>");
    EXPECT_NE(std::string::npos, qdf.find("/Bounds [ 0.3 0.3 0.9 ]"));
    // clamped offsets and a missing one: two entries, one axial function
    qdf = Filled("<linearGradient id=\"g\"><stop offset=\"-20%\" stop-color=\"red\"/>"
                 "<stop offset=\"150%\" stop-color=\"blue\"/></linearGradient>");
    EXPECT_EQ(std::string::npos, qdf.find("/Bounds"));
    EXPECT_NE(std::string::npos, qdf.find("/C0 [ 1 0 0 ] /C1 [ 0 0 1 ]"));
    qdf = Filled("<linearGradient id=\"g\"><stop stop-color=\"red\"/>"
                 "<stop offset=\"50%\" stop-color=\"blue\"/></linearGradient>");
    EXPECT_NE(std::string::npos, qdf.find("/Bounds [ 0.5 ]"));
    // stop opacity becomes a luminosity soft mask
    qdf = Filled("<linearGradient id=\"g\"><stop stop-color=\"red\"/>"
                 "<stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0.2\"/></linearGradient>");
    EXPECT_NE(std::string::npos, qdf.find("/S /Luminosity"));
    EXPECT_NE(std::string::npos, qdf.find("/SMask"));
}

TEST_F(VgGradient, ReferenceChains)
{
    // the referencing gradient's own stops replace the referenced ones, its own attributes
    // win, and what it lacks comes from the chain (across the two kinds)
    std::string base = "<linearGradient id=\"base\" x2=\"0\" y2=\"1\" spreadMethod=\"pad\">"
                       "<stop stop-color=\"red\"/><stop offset=\"0.5\" stop-color=\"yellow\"/>"
                       "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>";
    std::string qdf = Filled(base + "<linearGradient id=\"g\" xlink:href=\"#base\" x1=\"0.5\">"
                                    "<stop stop-color=\"black\"/><stop offset=\"1\" "
                                    "stop-color=\"white\"/></linearGradient>");
    EXPECT_NE(std::string::npos, qdf.find("/Coords [ 0.5 0 0 1 ]"));
    EXPECT_EQ(std::string::npos, qdf.find("/Bounds")) << "stops appended to the referenced ones";
    EXPECT_NE(std::string::npos, qdf.find("/C0 [ 0 0 0 ] /C1 [ 1 1 1 ]"));
    // without stops of its own the referenced stops are taken
    qdf = Filled(base + "<radialGradient id=\"mid\" xlink:href=\"#base\" r=\"0.3\"/>"
                        "<radialGradient id=\"g\" xlink:href=\"#mid\" cx=\"0.4\"/>");
    EXPECT_NE(std::string::npos, qdf.find("/Bounds [ 0.5 ]"));
    EXPECT_NE(std::string::npos, qdf.find("/Coords [ 0.4 0.5 0 0.4 0.5 0.3 ]"));
}

TEST_F(VgGradient, PlainColoursAndNothing)
{
    struct row
    {
        const char *what, *grad, *shape;
        const char *op; // the colour the page sets instead, null for no paint at all
    } rows[] = {
        {"one stop: its colour",
         "<linearGradient id=\"g\"><stop stop-color=\"#0000ff\"/></linearGradient>", nullptr,
         "0 0 1 scn"},
        {"no radius: the last stop, no periods counted",
         "<radialGradient id=\"g\" r=\"0\" spreadMethod=\"repeat\">", nullptr, "0 0 1 scn"},
        {"an axis of no length: the last stop", "<linearGradient id=\"g\" x1=\"0.5\" x2=\"0.5\">",
         nullptr, "0 0 1 scn"},
        {"box units on a horizontal line: nothing", "<linearGradient id=\"g\">",
         "<line x1=\"10\" y1=\"50\" x2=\"190\" y2=\"50\" stroke=\"url(#g)\" stroke-width=\"9\"/>",
         nullptr},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string grad = r.grad;
        if (grad.find("</") == std::string::npos)
            grad += std::string(two_stops) + (grad.find("radial") != std::string::npos
                                                  ? "</radialGradient>"
                                                  : "</linearGradient>");
        std::string qdf = Filled(grad, r.shape ? r.shape : "");
        EXPECT_EQ(std::string::npos, qdf.find("/ShadingType"));
        std::string content = vtest::PageContents(vtest::QdfText(pdf));
        if (r.op != nullptr)
            EXPECT_NE(std::string::npos, content.find(r.op)) << content;
        else
            EXPECT_EQ(0, vtest::OpCount(content, "S")) << content;
    }
}

TEST_F(VgGradient, TinyPeriodsAreCapped)
{
    // counts of periods in the thousands of millions stop at the shading's limit
    for (const char *grad :
         {"<radialGradient id=\"g\" r=\"0.000002\" spreadMethod=\"reflect\">",
          "<linearGradient id=\"g\" x2=\"1e-7\" spreadMethod=\"repeat\">",
          "<radialGradient id=\"g\" r=\"0.3\" fx=\"0.8\" spreadMethod=\"repeat\">"})
    {
        SCOPED_TRACE(grad);
        std::string g = grad;
        std::string qdf = Filled(
            g + two_stops +
            (g.find("radial") != std::string::npos ? "</radialGradient>" : "</linearGradient>"));
        EXPECT_NE(std::string::npos, qdf.find("/ShadingType"));
        size_t enc = qdf.find("/Encode [");
        ASSERT_NE(std::string::npos, enc);
        std::string encode = qdf.substr(enc, qdf.find(']', enc) - enc);
        EXPECT_LE(vtest::Occurrences(encode, " "), 2 * 1000 + 2);
    }
}

TEST_F(VgGradient, EachPaintedElementTakesItsOwnBox)
{
    // a group's url() paints each child across the child's box, also where the child names
    // the same gradient again
    std::string qdf = vtest::Flat(QdfOf("<linearGradient id=\"g\">" + std::string(two_stops) +
                                        "</linearGradient><g fill=\"url(#g)\">"
                                        "<rect x=\"10\" y=\"10\" width=\"40\" height=\"80\"/>"
                                        "<rect x=\"60\" y=\"10\" width=\"40\" height=\"80\" "
                                        "fill=\"url(#g)\"/>"
                                        "<circle cx=\"150\" cy=\"50\" r=\"40\"/>"
                                        "<rect x=\"10\" width=\"5\" height=\"5\" "
                                        "fill=\"inherit\"/></g>"));
    EXPECT_EQ(4, vtest::Occurrences(qdf, "/ShadingType 2"));
    EXPECT_NE(std::string::npos, qdf.find("/Matrix [ 5 0 0 -5 10 100 ]"));
    EXPECT_NE(std::string::npos, qdf.find("/Matrix [ 40 0 0 -80 10 90 ]"));
    EXPECT_NE(std::string::npos, qdf.find("/Matrix [ 40 0 0 -80 60 90 ]"));
    EXPECT_NE(std::string::npos, qdf.find("/Matrix [ 80 0 0 -80 110 90 ]"));
    // the box of a transformed element is taken in its own user space
    qdf = vtest::Flat(QdfOf("<linearGradient id=\"g\">" + std::string(two_stops) +
                            "</linearGradient><rect width=\"200\" height=\"100\" "
                            "transform=\"rotate(90)\" fill=\"url(#g)\"/>"));
    EXPECT_NE(std::string::npos, qdf.find("/Matrix [ 0 -200 -100 0 0 100 ]")) << qdf;
}

TEST_F(VgGradient, BadReferences)
{
    struct row
    {
        const char *what, *defs;
        int errnum;
        const char *msg;
    } rows[] = {
        {"data link", "<linearGradient id=\"g\" xlink:href=\"data:image/png;base64,AAAA\"/>", 10010,
         "data"},
        {"missing target", "<linearGradient id=\"g\" xlink:href=\"#none\"/>", 10012,
         "Invalid link"},
        {"a chain back to itself",
         "<linearGradient id=\"g\" xlink:href=\"#h\"/><radialGradient id=\"h\" "
         "xlink:href=\"#g\"/>",
         10012, "Invalid link"},
        {"no gradient at the target",
         "<rect id=\"r\" width=\"1\" height=\"1\"/><linearGradient id=\"g\" xlink:href=\"#r\"/>",
         10012, "Invalid link"},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        // a warning, and the gradient as collected
        EXPECT_FALSE(QdfOf(std::string("<defs>") + r.defs +
                           "</defs><rect width=\"200\" height=\"100\" fill=\"url(#g)\"/>")
                         .empty());
        std::string msg;
        EXPECT_EQ(r.errnum, ErrorOf(r.defs, "g", "errorconditions={references={internal}}", &msg));
        EXPECT_NE(std::string::npos, msg.find(r.msg)) << msg;
    }
}

} // namespace

namespace
{

struct VgServerSeeds : vtest::VgServerTest
{
};

// The hostile seeds of the fuzz corpus: reference cycles, periods without bound, absurd
// numbers. Each ends in a document or a numbered error, never a crash or a hang.
TEST_F(VgServerSeeds, EndCleanly)
{
    const std::string dir = std::string(VELLOX_FIXTURES) + "/../../fuzz/corpus/fuzz_vecgra/";
    struct row
    {
        const char *file;
        int errnum;
    } rows[] = {{"gradient-bombs.svg", 0}, {"pattern-cycles.svg", 3803}};
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.file);
        std::string msg;
        EXPECT_EQ(r.errnum, PlaceServed(dir + r.file, 100, 100, "", &msg)) << msg;
    }
}

} // namespace
