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

    // The XMP packet (empty when there is none) of a page with `svg` placed, its metadata
    // kept as its template's, and whether xmllint reads it.
    std::string KeptPacket(const std::string &svg, bool *wellformed)
    {
        std::string msg;
        EXPECT_EQ(0, Place(svg, 20, 20, "templateoptions={metadata={keepxmp=true}}", nullptr,
                           &msg))
            << msg;
        std::string raw = QdfText(pdf);
        size_t a = raw.find("<?xpacket begin"), b = raw.find("<?xpacket end", a);
        *wellformed = false;
        if (b == std::string::npos)
            return "";
        std::string packet = raw.substr(a, raw.find("?>", b) + 2 - a), out;
        std::string file = WriteTemp(TestName() + ".xmp", packet.data(), packet.size());
        *wellformed = RunCommand("xmllint --noout " + ShellQuote(file), &out) == 0;
        return packet;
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

// The position of a use is a pair of lengths: units and percentages of the viewport give the
// place a rect with the same x and y takes, also under a transform and in a nested viewport.
TEST_F(VgReading, UsePositionIsALength)
{
    struct Row
    {
        const char *why;
        std::string use;  // the use element, of #r
        std::string rect; // what it must draw
    } rows[] = {
        {"inches", "<use xlink:href=\"#r\" x=\"1in\" y=\"0.25in\"/>",
         "<rect x=\"1in\" y=\"0.25in\" width=\"20\" height=\"20\"/>"},
        {"percentages of the viewport", "<use xlink:href=\"#r\" x=\"50%\" y=\"25%\"/>",
         "<rect x=\"50%\" y=\"25%\" width=\"20\" height=\"20\"/>"},
        {"millimetres and font sizes", "<use xlink:href=\"#r\" x=\"30mm\" y=\"2em\" font-size=\"10\"/>",
         "<rect x=\"30mm\" y=\"2em\" font-size=\"10\" width=\"20\" height=\"20\"/>"},
        {"units under a transform", "<use xlink:href=\"#r\" x=\"1in\" transform=\"scale(0.5 2)\"/>",
         "<g transform=\"scale(0.5 2)\"><rect x=\"1in\" width=\"20\" height=\"20\"/></g>"},
        {"a percentage of a nested viewport",
         "<svg x=\"40\" width=\"60\" height=\"50\"><use xlink:href=\"#r\" x=\"50%\"/></svg>",
         "<svg x=\"40\" width=\"60\" height=\"50\"><rect x=\"50%\" width=\"20\" "
         "height=\"20\"/></svg>"},
        {"plain numbers", "<use xlink:href=\"#r\" x=\"30\" y=\"10px\"/>",
         "<rect x=\"30\" y=\"10\" width=\"20\" height=\"20\"/>"},
    };
    int n = 0;
    auto pixels = [&](const std::string &body)
    {
        std::string svg = Doc("use" + std::to_string(++n) + ".svg", body);
        std::string msg;
        EXPECT_EQ(0, Place(svg, 200, 100, "", nullptr, &msg)) << msg;
        return PdfPixels(pdf, 72, false);
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        Image want = pixels(r.rect);
        EXPECT_GT(InkShare(want), 0.005);
        Image got = pixels("<defs><rect id=\"r\" width=\"20\" height=\"20\"/></defs>" + r.use);
        EXPECT_LT(DifferentShare(got, want), 0.001) << pdf;
    }
}

// The title and the description a user queries are texts, not markup.
TEST_F(VgReading, TitleAndDescriptionAreTheirCharacterData)
{
    std::string svg = Doc("texts.svg", "<title>Tom &amp; Jerry &lt;3</title>"
                                       "<desc>a &quot;b&quot; <![CDATA[<c>]]> &#xe9;</desc>");
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    int g = PDF_load_graphics(p, "svg", svg.c_str(), 0, "");
    ASSERT_GE(g, 0) << PDF_get_errmsg(p);
    auto text = [&](const char *key)
    {
        int s = (int)PDF_info_graphics(p, g, key, "");
        return s < 0 ? std::string("(none)") : std::string(PDF_get_string(p, s, nullptr));
    };
    EXPECT_EQ("Tom & Jerry <3", text("title"));
    EXPECT_EQ("a \"b\" <c> \xc3\xa9", text("description"));
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

// An editor's file declares its namespaces on the root: the metadata kept as the template's
// XMP still names them, so the packet is written and an XML reader accepts it.
TEST_F(VgReading, KeptMetadataOfAnEditorsFile)
{
    std::string svg = SvgFile(
        "editor.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:cc=\"http://creativecommons.org/ns#\" "
        "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"20\" "
        "height=\"20\"><metadata><rdf:RDF><rdf:Description rdf:about=\"\"><dc:format>"
        "image/svg+xml</dc:format><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Drawing "
        "&amp; title</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></metadata>"
        "<rect width=\"10\" height=\"10\"/></svg>");
    bool wellformed;
    std::string packet = KeptPacket(svg, &wellformed);
    ASSERT_FALSE(packet.empty()) << "no XMP packet written";
    EXPECT_NE(packet.find("Drawing &amp; title"), std::string::npos) << packet;
    EXPECT_EQ(packet.find("inkscape"), std::string::npos) << packet;
    EXPECT_TRUE(wellformed) << packet;
}

// An icon's metadata as editors write it: the work, and beside it the licence it names with
// what the licence permits and requires. Kept as the template's XMP, the document stays a
// work with its licence named; the licence's own description, of another resource, is left
// out. It used to be merged into the document's: the document typed as the licence, with
// the last of its permits and requires.
TEST_F(VgReading, KeptMetadataKeepsTheWorkApartFromItsLicence)
{
    const std::string lic = "http://creativecommons.org/licenses/by-sa/4.0/";
    std::string rdf = "<rdf:RDF><cc:Work rdf:about=\"\"><dc:format>image/svg+xml</dc:format>"
                      "<dc:type rdf:resource=\"http://purl.org/dc/dcmitype/StillImage\"/>"
                      "<dc:title>Icon</dc:title><cc:license rdf:resource=\"" + lic + "\"/>"
                      "</cc:Work><cc:License rdf:about=\"" + lic + "\">";
    for (const char *p : {"Reproduction", "Distribution", "DerivativeWorks"})
        rdf += std::string("<cc:permits rdf:resource=\"http://creativecommons.org/ns#") + p +
               "\"/>";
    for (const char *r : {"Notice", "Attribution", "ShareAlike"})
        rdf += std::string("<cc:requires rdf:resource=\"http://creativecommons.org/ns#") + r +
               "\"/>";
    rdf += "</cc:License></rdf:RDF>";
    std::string svg = SvgFile(
        "licence.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:cc=\"http://creativecommons.org/ns#\" "
        "width=\"20\" height=\"20\"><metadata>" + rdf + "</metadata><rect width=\"10\" "
        "height=\"10\"/></svg>");
    bool wellformed;
    std::string packet = KeptPacket(svg, &wellformed);
    ASSERT_FALSE(packet.empty()) << "no XMP packet written";
    EXPECT_TRUE(wellformed) << packet;
    EXPECT_EQ(1, Count(packet, "<rdf:type ")) << packet;
    EXPECT_NE(packet.find("<rdf:type rdf:resource=\"http://creativecommons.org/ns#Work\"/>"),
              std::string::npos)
        << packet;
    EXPECT_NE(packet.find("<cc:license rdf:resource=\"" + lic + "\"/>"), std::string::npos)
        << packet;
    for (const char *gone : {"#License", "cc:permits", "cc:requires"})
        EXPECT_EQ(packet.find(gone), std::string::npos) << gone << " in\n" << packet;
}

// The system's own icons carry an editor's metadata: typed nodes (cc:Work) and a title as
// plain text. Kept as the template's XMP, the packet is repaired into a valid one with its
// texts instead of being dropped; xmllint reads it.
TEST_F(VgReading, KeptMetadataOfASystemIcon)
{
    const char *icon =
        "/usr/share/icons/Adwaita/scalable/legacy/preferences-system-parental-controls-symbolic.svg";
    std::string src = ReadFile(icon);
    if (src.find("cc:Work") == std::string::npos)
        GTEST_SKIP() << icon << " carries no editor's metadata here";
    bool wellformed;
    std::string packet = KeptPacket(icon, &wellformed);
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_FALSE(packet.empty()) << "the icon's metadata was dropped";
    EXPECT_NE(packet.find("creativecommons.org"), std::string::npos) << packet;
    EXPECT_TRUE(wellformed) << packet;
}

} // namespace
} // namespace vtest
