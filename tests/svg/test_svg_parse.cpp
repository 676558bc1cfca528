// Documents read into the element tree: structure, values and their cascade, ids and
// references, text nodes, the viewport, and the captured title, description and metadata.
#include <gtest/gtest.h>

#include <string>

#include "../core/core_test_util.h"
#include "options/pdc_file.h"
#include "options/pdc_virtfile.h"
#include "support/warning_log.h"
#include "svg_dump.h"

namespace
{

struct SvgTest : vtest::CoreTest
{
    std::string kept_doc;
    svg_parser *kept = nullptr;
    pdc_file *kept_fp = nullptr;

    // A parsed document kept for the test to inspect; null after an error.
    svg_parser *Kept(const std::string &doc)
    {
        kept_doc = doc;
        int errnum = VTEST_ERRNUM(pdc, {
            kept = svg_parser_new(pdc, 0, "kept.svg", nullptr);
            kept_fp = pdc_fopen(pdc, "kept.svg", nullptr, (const pdc_byte *)kept_doc.data(),
                                kept_doc.size(), PDC_FILE_READ);
            svg_parse(kept, kept_fp, nullptr, nullptr, nullptr, nullptr, nullptr);
        });
        EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
        return errnum == 0 ? kept : nullptr;
    }
    void DropKept()
    {
        pdc_fclose(kept_fp);
        svg_parser_delete(kept);
        kept_fp = nullptr;
        kept = nullptr;
    }
    void TearDown() override
    {
        DropKept();
        vtest::CoreTest::TearDown();
    }

    std::string Tree(const std::string &doc)
    {
        vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
        EXPECT_EQ(r.errnum, 0) << r.errmsg;
        return r.tree;
    }
};

const char kNs[] = "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

std::string Doc(const std::string &attrs, const std::string &body)
{
    return std::string("<svg ") + kNs + " " + attrs + ">" + body + "</svg>";
}

TEST_F(SvgTest, TreeHoldsElementsTextAndDefaultsInStoredOrder)
{
    // An unknown element and its subtree are skipped, supported children included; their
    // text becomes an empty text node of the enclosing element. The later of two
    // declarations in the style attribute wins, and a paint that is no colour is dropped.
    std::string tree = Tree(Doc("width='2in' height='3cm'",
                                "<g id='g1' style='fill:red;fill:blue' fill='green' stroke='x'>"
                                "<circle r='5' mask='url(#m)' clip-path='none'/>"
                                "<foo><rect width='1' height='1'/>skipped</foo>"
                                "<text>Hi</text></g>"));
    EXPECT_EQ(tree, "viewport 144 85.0394 viewBox 0 0\n"
                    "svg\n"
                    "  width=\"2in\"\n"
                    "  height=\"3cm\"\n"
                    "  g #g1 flags=0x0004\n"
                    "    fill=\"blue\"\n"
                    "    circle\n"
                    "      mask=\"url(#m)\"\n"
                    "      r=\"5\"\n"
                    "      cx=\"0\"\n"
                    "      cy=\"0\"\n"
                    "      clip-path=\"none\"\n"
                    "    text \"\"\n"
                    "    text flags=0x0002\n"
                    "      lengthAdjust=\"spacing\"\n"
                    "      x=\"0\"\n"
                    "      y=\"0\"\n"
                    "      text \"Hi\"\n");
}

TEST_F(SvgTest, ParentAndSiblingLinksAreSet)
{
    std::string doc = Doc("", "<g><rect/>t<path/></g><defs/>");
    svg_parser *sp = Kept(doc);
    ASSERT_NE(sp, nullptr);
    const svg_e_node *svg = svg_root(sp)->first_child;
    const svg_e_node *g = svg->first_child, *defs = svg->last_child;
    ASSERT_EQ(g->type, 11);
    EXPECT_EQ(defs->type, 4);
    EXPECT_EQ(g->next, defs);
    EXPECT_EQ(defs->prev, g);
    const svg_e_node *rect = g->first_child, *text = rect->next, *path = text->next;
    EXPECT_EQ(text->type, SVG_T_TEXT);
    EXPECT_EQ(path->type, 21);
    EXPECT_EQ(path->prev, text);
    EXPECT_EQ(text->prev, rect);
    EXPECT_EQ(g->last_child, path);
    for (const svg_e_node *n : {rect, text, path})
        EXPECT_EQ(n->parent, g);
    EXPECT_EQ(g->parent, svg);
    EXPECT_EQ(svg->parent, svg_root(sp));
}

TEST_F(SvgTest, ReferencesResolveForwardBackwardAndFirstIdWins)
{
    std::string tree = Tree(Doc("", "<use xlink:href='#late'/>"
                                    "<path id='a' d='M0 0'/><path id='a' d='M1 1'/>"
                                    "<rect fill=' url( \"#a\" ) ' xml:id='late'/>"
                                    "<use xlink:href='#missing'/>"
                                    "<use xlink:href='other.svg#a'/>"));
    EXPECT_NE(tree.find("  use\n    xlink:href=\"#late\" -> rect #late\n"), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("fill=\" url( \\\"#a\\\" ) \" -> path #a\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("xlink:href=\"#missing\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("xlink:href=\"other.svg#a\"\n"), std::string::npos) << tree;
    // The second "a" is not registered.
    EXPECT_NE(tree.find("  path #a\n    d=\"M0 0\"\n  path\n    d=\"M1 1\"\n"), std::string::npos)
        << tree;
}

TEST_F(SvgTest, ViewportOfTheOutermostSvg)
{
    struct Case
    {
        const char *attrs;
        const char *viewport;
    } cases[] = {
        {"width='2in' height='3cm'", "viewport 144 85.0394 viewBox 0 0"},
        {"width='100%' viewBox='0 0 400 300'", "viewport 0 0 viewBox 400 300"},
        {"", "viewport 0 0 viewBox 0 0"},
        {"width='20mm' height='12pc'", "viewport 56.6929 144 viewBox 0 0"},
        {"width='10' height='50%' viewBox='0,0,40,30'", "viewport 10 0 viewBox 0 30"},
        {"width='1e400px' height='1E-2'", "viewport 1.79769e+308 0.01 viewBox 0 0"},
        {"width='0' height='-5'", "viewport 0 -5 viewBox 0 0"},
    };
    for (const Case &c : cases)
    {
        std::string doc = Doc(c.attrs, "<svg width='7' height='7'/>");
        std::string tree = Tree(doc);
        EXPECT_EQ(tree.substr(0, tree.find('\n')), c.viewport) << c.attrs;
    }
}

TEST_F(SvgTest, CapturedMarkupIsEscapedAgain)
{
    // Expat hands over "&lt;" as "<": written back unescaped the captured XML would change.
    std::string tree =
        Tree(Doc("", "<title>\nA &lt;b&gt; &amp; C\n</title><title>second</title>"
                     "<desc>line<x:i xmlns:x='urn:x' a='&quot;&lt;'>it</x:i></desc>"
                     "<g><metadata>nested</metadata></g>"
                     "<metadata><r:RDF xmlns:r='urn:r'><r:D r:v='1'/></r:RDF></metadata>"));
    EXPECT_NE(tree.find("title \"A &lt;b&gt; &amp; C\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("desc \"line<x:i xmlns:x=\\\"urn:x\\\" a=\\\"&quot;&lt;\\\">it</x:i>\"\n"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("metadata \"<r:RDF xmlns:r=\\\"urn:r\\\"><r:D r:v=\\\"1\\\"/></r:RDF>\"\n"),
              std::string::npos)
        << tree;
}

TEST_F(SvgTest, UndeclaredPrefixIsReadAgainWithoutNamespaces)
{
    std::string doc = "<svg xmlns='http://www.w3.org/2000/svg'><svg:rect width='1' height='2'/>"
                      "<use xlink:href='#r'/><rect id='r'/></svg>";
    std::string tree = Tree(doc);
    EXPECT_NE(tree.find("  rect\n    width=\"1\"\n    height=\"2\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("xlink:href=\"#r\" -> rect #r"), std::string::npos) << tree;
}

TEST_F(SvgTest, GzipCopyGivesTheSameTree)
{
    std::string doc =
        Doc("width='3' height='4'", "<title>t</title><g id='x'><use xlink:href='#x'/></g>");
    vtest::SvgParse plain = vtest::ParseSvg(pdc, doc);
    vtest::SvgParse packed = vtest::ParseSvg(pdc, vtest::GzipBytes(doc), "test.svgz");
    ASSERT_EQ(plain.errnum, 0) << plain.errmsg;
    ASSERT_EQ(packed.errnum, 0) << packed.errmsg;
    EXPECT_EQ(plain.tree, packed.tree);
    EXPECT_EQ(plain.elements, 4);
}

TEST_F(SvgTest, ByteOrderMarksAndUtf16PassTheFirstByteCheck)
{
    std::string doc = Doc("", "<title>\xc3\xa9</title>");
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<?xml version='1.0' encoding='UTF-16'?>") + doc)
        utf16 += std::string(1, c) + '\0';
    vtest::SvgParse r = vtest::ParseSvg(pdc, "\xEF\xBB\xBF \n\t" + doc);
    EXPECT_EQ(r.errnum, 0) << r.errmsg;
    r = vtest::ParseSvg(pdc, utf16);
    EXPECT_EQ(r.errnum, 0) << r.errmsg;
}

} // namespace

namespace
{

TEST_F(SvgTest, LinksOfHrefsAndDataUrls)
{
    // Data is Base64 only where the URL says so; other data is percent-encoded text.
    struct Case
    {
        const char *href;
        const char *link;
    } cases[] = {
        {"data:image/svg+xml,%3Csvg%2F%3E%zz",
         " -> virtual file \"(SVG+XML file embedded in SVG)\" \"<svg/>%zz\""},
        {"data:image/png;base64,iVBORw0KGgo=",
         " -> virtual file \"(PNG file embedded in SVG)\" \"\\x89PNG\\x0D\\n\\x1A\\n\""},
        {"data:text/plain;charset=utf-8,a%20b",
         " -> virtual file \"(Unknown file embedded in SVG)\" \"a b\""},
        {"data:image/pngx;base64,QUJD",
         " -> virtual file \"(Unknown file embedded in SVG)\" \"ABC\""},
        {"data:,", " -> no data"},
        {"data:image/png;base64,", " -> no data"},
        {"other.svg#frag", ""},
    };
    for (const Case &c : cases)
    {
        std::string tree = Tree(Doc("", std::string("<image xlink:href='") + c.href + "'/>"));
        size_t at = tree.find("xlink:href=");
        ASSERT_NE(at, std::string::npos) << tree;
        std::string line = tree.substr(at, tree.find('\n', at) - at);
        std::string rest = line.substr(line.find('"', line.find('"') + 1) + 1);
        EXPECT_EQ(rest, c.link) << c.href;
    }
}

TEST_F(SvgTest, EqualDataSharesOneVirtualFileThatEndsWithTheParser)
{
    std::string doc = Doc("", "<image xlink:href='data:image/png;base64,QUJD'/>"
                              "<image xlink:href='data:image/png;base64,QUJD'/>");
    svg_parser *sp = Kept(doc);
    ASSERT_NE(sp, nullptr);
    const svg_e_node *first = svg_root(sp)->first_child->first_child;
    const char *a = svg_node_value(first, SVG_A_HREF)->vfile;
    const char *b = svg_node_value(first->next, SVG_A_HREF)->vfile;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a, b);
    std::string name = a;
    EXPECT_EQ(pdc__info_lorv(pdc, name.c_str(), "filecount"), 1);
    DropKept();
    EXPECT_EQ(pdc__info_lorv(pdc, name.c_str(), "exists"), 0);
}

} // namespace

namespace
{

TEST_F(SvgTest, PathDataIsRecordedAsCommands)
{
    struct Case
    {
        const char *d;
        const char *recorded; // what follows the value in the dump; "" for no path
    } cases[] = {
        {"M 10 20 L 30 40", " -> moveto 10,20 lineto 30,40 (2 vertices)"},
        {"m 10 20 30 40", " -> moveto 10,20 lineto 40,60 (2 vertices)"},
        {"M10-20 1e2,.5", " -> moveto 10,-20 lineto 100,0.5 (2 vertices)"},
        {"M 0 0 H 10 V 5 h -10 z", " -> moveto 0,0 lineto 10,0 10,5 0,5 close (5 vertices)"},
        {"M0 0 C 1 1 2 1 3 0 S 5 -1 6 0",
         " -> moveto 0,0 curveto 1,1 2,1 3,0 4,-1 5,-1 6,0 (7 vertices)"},
        {"M0 0 Q 3 3 6 0", " -> moveto 0,0 curveto 2,2 4,2 6,0 (4 vertices)"},
        {"M 0 0 L 1 1 2 2 3 3", " -> moveto 0,0 lineto 1,1 2,2 3,3 (4 vertices)"},
        {"M0 0 z", " -> moveto 0,0 close (2 vertices)"},
        {"M 5 5", ""},
        {"", ""},
    };
    for (const Case &c : cases)
    {
        std::string tree = Tree(Doc("", std::string("<path d='") + c.d + "'/>"));
        size_t at = tree.find("d=\"");
        ASSERT_NE(at, std::string::npos) << tree;
        std::string line = tree.substr(at, tree.find('\n', at) - at);
        EXPECT_EQ(line, std::string("d=\"") + c.d + "\"" + c.recorded) << c.d;
    }
}

TEST_F(SvgTest, LongRunsSplitAndWrongDataLosesOnlyThePath)
{
    std::string d = "M0 0";
    for (int i = 1; i <= 6000; ++i)
        d += " L" + std::to_string(i) + " 0";
    svg_parser *sp = Kept(Doc("", "<path d='" + d + "'/>"));
    ASSERT_NE(sp, nullptr);
    const svg_path *path = svg_node_value(svg_root(sp)->first_child->first_child, SVG_A_D)->path;
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->ncmds, 3);
    EXPECT_EQ(path->cmds[1].npoints, 5000);
    EXPECT_EQ(path->cmds[2].npoints, 1000);
    EXPECT_EQ(path->nvertices, 6001);

    struct Case
    {
        const char *d;
        const char *warning;
    } cases[] = {
        {"L 1 1",
         "10100: \"SVG path must start with 'm' or 'M' command in file 'test.svg', line 2, "
         "element 'path'\""},
        {"M 0 0 X",
         "10102: \"Unknown command in SVG path in file 'test.svg', line 2, element 'path'\""},
        {"M 0", "10104: \"Missing or illegal numeric parameter '' in SVG path in file 'test.svg', "
                "line 2, element 'path'\""},
    };
    for (const Case &c : cases)
    {
        vtest::WarningLogFile log;
        log.Start(pdc);
        vtest::SvgParse r =
            vtest::ParseSvg(pdc, Doc("", std::string("\n<path d='") + c.d + "'/><rect/>"));
        ASSERT_EQ(r.errnum, 0) << r.errmsg;
        EXPECT_NE(r.tree.find(std::string("d=\"") + c.d + "\"\n  rect"), std::string::npos)
            << r.tree;
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
    }
}

} // namespace
