// Reading SVG documents as a user loads them: error conditions that end the load, and what
// the reader makes of values and captured texts, checked on the written page.
#include "vg_gradient_support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vtest
{
namespace
{

struct VgReading : VgServerTest
{
    std::string Doc(const std::string &name, const std::string &body)
    {
        return SvgFile(name, SvgDoc("width=\"200\" height=\"100\"", body));
    }

    // The error number of loading `svg` with `opts` (0 when a handle came back) and its text.
    int LoadErrnum(const std::string &svg, const std::string &opts, std::string *msg)
    {
        return Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, "");
                PDF_load_graphics(p, "svg", svg.c_str(), 0, opts.c_str());
                PDF_begin_page_ext(p, 10, 10, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            msg);
    }
};

// Listed elements and attributes end the load with their numbered error, whatever the case
// of the name in the list; names that are not listed, or elements of a foreign namespace,
// still load.
TEST_F(VgReading, ErrorConditionsEndTheLoad)
{
    struct Row
    {
        const char *why;
        std::string body;
        std::string opts;
        int errnum;
        std::string what; // the name the message reports
    } rows[] = {
        {"a listed element", "<animate/>", "errorconditions={elements={animate}}", 10020,
         "element 'animate'"},
        {"a listed element inside a group", "<g><set/></g>",
         "errorconditions={elements={animate set}}", 10020, "element 'set'"},
        {"the list ignores case", "<animate/>", "errorconditions={elements={ANIMATE}}", 10020,
         "element 'animate'"},
        {"a listed attribute", "<rect width=\"1\" height=\"1\" filter=\"url(#f)\"/>",
         "errorconditions={attributes={filter}}", 10021, "property 'filter'"},
        {"a listed property of a style attribute",
         "<rect width=\"1\" height=\"1\" style=\"filter:url(#f)\"/>",
         "errorconditions={attributes={filter}}", 10021, "property 'filter'"},
        {"an element not listed", "<animate/>", "errorconditions={elements={set}}", 0, ""},
        {"a foreign element of a listed name", "<x:animate xmlns:x=\"urn:x\"/>",
         "errorconditions={elements={animate}}", 0, ""},
        {"no conditions", "<animate/><rect width=\"1\" height=\"1\" filter=\"url(#f)\"/>", "", 0,
         ""},
    };
    int n = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        std::string svg = Doc("ec" + std::to_string(++n) + ".svg", r.body);
        std::string msg;
        EXPECT_EQ(r.errnum, LoadErrnum(svg, r.opts, &msg)) << msg;
        if (r.errnum != 0)
        {
            EXPECT_EQ(msg, "File '" + svg + "' contains unsupported " + r.what);
        }
    }
    // under errorpolicy=return the load alone fails, and the document goes on
    std::string svg = Doc("ecreturn.svg", "<animate/>");
    std::string out = Path("ecreturn.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, out.c_str(), 0, ""));
    EXPECT_EQ(-1, PDF_load_graphics(p, "svg", svg.c_str(), 0,
                                    "errorpolicy=return errorconditions={elements={animate}}"));
    EXPECT_EQ(10020, PDF_get_errnum(p));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(out);
}

// The link without the XLink namespace draws what the namespaced one draws, on every element
// that takes a link; where both are given, the namespaced one is taken.
TEST_F(VgReading, PlainHrefLinksLikeXlinkHref)
{
    SvgFile("inner.svg", SvgDoc("width=\"10\" height=\"10\"",
                                "<rect width=\"10\" height=\"10\" fill=\"#00ff00\"/>"));
    std::string inner = TestName() + ".inner.svg";
    struct Row
    {
        const char *why;
        std::string body; // "$" stands for the link attribute
    } rows[] = {
        {"use", "<defs><rect id=\"r\" width=\"10\" height=\"10\"/></defs><use $=\"#r\" x=\"5\"/>"},
        {"image", "<image width=\"10\" height=\"10\" $=\"" + inner + "\"/>"},
        {"linearGradient",
         "<linearGradient id=\"a\"><stop offset=\"0\" stop-color=\"#00ff00\"/><stop "
         "offset=\"1\" stop-color=\"#0000ff\"/></linearGradient><linearGradient id=\"b\" "
         "$=\"#a\"/><rect width=\"10\" height=\"10\" fill=\"url(#b)\"/>"},
        {"radialGradient",
         "<radialGradient id=\"a\"><stop offset=\"0\" stop-color=\"#00ff00\"/><stop "
         "offset=\"1\" stop-color=\"#0000ff\"/></radialGradient><radialGradient id=\"b\" "
         "$=\"#a\"/><rect width=\"10\" height=\"10\" fill=\"url(#b)\"/>"},
        {"pattern",
         "<pattern id=\"a\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\"><rect "
         "width=\"2\" height=\"2\"/></pattern><pattern id=\"b\" $=\"#a\"/><rect width=\"10\" "
         "height=\"10\" fill=\"url(#b)\"/>"},
        {"textPath", "<path id=\"p\" d=\"M0 20 L100 20\"/><text><textPath $=\"#p\">Hi</textPath></text>"},
        {"tref", "<defs><text id=\"t\">Hi</text></defs><text y=\"20\"><tref $=\"#t\"/></text>"},
    };
    int n = 0;
    auto content = [&](const std::string &body)
    {
        std::string svg = Doc("href" + std::to_string(++n) + ".svg", body);
        std::string msg;
        EXPECT_EQ(0, PlaceServed(svg, 200, 100, "", &msg)) << msg;
        return PageContents(QdfText(pdf));
    };
    auto with = [](std::string body, const std::string &attr)
    {
        for (size_t at = body.find('$'); at != std::string::npos; at = body.find('$'))
            body.replace(at, 1, attr);
        return body;
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        std::string xlink = content(with(r.body, "xlink:href"));
        EXPECT_EQ(content(with(r.body, "href")), xlink);
        EXPECT_NE(content(with(r.body, "data-none")), xlink);
    }
    std::string r = content("<defs><rect id=\"r\" width=\"10\" height=\"10\"/><circle id=\"c\" "
                            "r=\"5\"/></defs><use xlink:href=\"#r\"/>");
    EXPECT_EQ(content("<defs><rect id=\"r\" width=\"10\" height=\"10\"/><circle id=\"c\" "
                      "r=\"5\"/></defs><use href=\"#c\" xlink:href=\"#r\"/>"),
              r);
    EXPECT_EQ(content("<defs><rect id=\"r\" width=\"10\" height=\"10\"/><circle id=\"c\" "
                      "r=\"5\"/></defs><use xlink:href=\"#r\" href=\"#c\"/>"),
              r);
}

} // namespace
} // namespace vtest
