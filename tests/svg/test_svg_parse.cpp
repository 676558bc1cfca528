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

// Tests read a document in one of two ways. Tree parses, dumps and discards in one call, which
// suits checks on text. Kept leaves the parser alive in the fixture so that a test can follow node
// pointers, and those pointers hold only until DropKept.
struct SvgTest : vtest::CoreTest
{
    // The file in Kept is opened on this string's bytes, so the text lives in a member. The
    // argument is often a temporary that ends with the caller's statement, while the file stays
    // open until DropKept.
    std::string kept_doc;
    // Both pointers start null, and TearDown passes them on even when a test kept no document, so
    // pdc_fclose and svg_parser_delete are called with null then.
    svg_parser *kept = nullptr;
    pdc_file *kept_fp = nullptr;

    // A parsed document kept for the test to inspect; null after an error.
    svg_parser *Kept(const std::string &doc)
    {
        kept_doc = doc;
        // The macro runs the block and yields the error number, 0 for none. Parser and file are
        // assigned to the members inside the block, so whatever was made before an error is still
        // released by DropKept. The members are overwritten without a release: a test that keeps
        // several documents must call DropKept between them, as the loop over "use" positions
        // does.
        int errnum = VTEST_ERRNUM(pdc, {
            kept = svg_parser_new(pdc, 0, "kept.svg", nullptr);
            kept_fp = pdc_fopen(pdc, "kept.svg", nullptr, (const pdc_byte *)kept_doc.data(),
                                kept_doc.size(), PDC_FILE_READ);
            svg_parse(kept, kept_fp, nullptr, nullptr, nullptr, nullptr, nullptr);
        });
        EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
        // After an error the caller gets null although kept may be set, so a half-read tree is not
        // inspected. Callers check the result with ASSERT_NE before they follow it.
        return errnum == 0 ? kept : nullptr;
    }
    void DropKept()
    {
        // Setting both pointers to null afterwards lets this run twice. A test that drops the
        // parser itself, to look at what remains, is followed by TearDown, which would otherwise
        // release the same objects again.
        pdc_fclose(kept_fp);
        svg_parser_delete(kept);
        kept_fp = nullptr;
        kept = nullptr;
    }
    void TearDown() override
    {
        // The kept file and parser were made with the pdc of the base fixture, so they go before
        // the base class tears down.
        DropKept();
        vtest::CoreTest::TearDown();
    }

    std::string Tree(const std::string &doc)
    {
        // The error is checked with EXPECT because gtest's ASSERT macros return without a value
        // and cannot stand in a function that returns a string. After a failed parse the caller
        // therefore goes on with whatever tree came back.
        vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
        EXPECT_EQ(r.errnum, 0) << r.errmsg;
        return r.tree;
    }
};

// Attributes in the test documents use single quotes so that the C++ strings need few escapes. The
// xlink prefix is declared here because an undeclared one would send the document through the
// second reading without namespaces.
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
    // Lengths come out in points: 2in is 2 * 72 = 144, and 3cm is 3 / 2.54 * 72 = 85.0394. The
    // blue of the style attribute also beats the fill attribute's green. The values of circle show
    // that the stored order is not that of the source: mask stands before r, though it was written
    // after it, and clip-path follows the defaults cx and cy.
    EXPECT_EQ(tree, "viewport 144 85.0394 viewBox 0 0\n"
                    "svg\n"
                    "  width=2in\n"
                    "  height=3cm\n"
                    "  g #g1 flags=0x0004\n"
                    "    fill=\"blue\"\n"
                    "    circle\n"
                    "      mask=\"url(#m)\"\n"
                    "      r=5\n"
                    "      cx=0\n"
                    "      cy=0\n"
                    "      clip-path=\"none\"\n"
                    "    text \"\"\n"
                    "    text flags=0x0002\n"
                    "      lengthAdjust=spacing\n"
                    "      x=[0]\n"
                    "      y=[0]\n"
                    "      text \"Hi\" last\n");
}

TEST_F(SvgTest, ParentAndSiblingLinksAreSet)
{
    std::string doc = Doc("", "<g><rect/>t<path/></g><defs/>");
    svg_parser *sp = Kept(doc);
    ASSERT_NE(sp, nullptr);
    // svg_root gives a node above the document's own outermost element, so the svg element is its
    // first child. Tests that start from svg_root(sp)->first_child->first_child begin at the first
    // child of svg.
    const svg_e_node *svg = svg_root(sp)->first_child;
    const svg_e_node *g = svg->first_child, *defs = svg->last_child;
    // 11, 4 and 21 are the type numbers of g, defs and path. This check is fatal because the lines
    // below follow g's children without testing for null.
    ASSERT_EQ(g->type, 11);
    EXPECT_EQ(defs->type, 4);
    EXPECT_EQ(g->next, defs);
    EXPECT_EQ(defs->prev, g);
    // The letter t between the two elements becomes a node of its own, so rect's next sibling is
    // the text and not path. The links are checked in both directions, since a list can be right
    // forwards and wrong backwards.
    const svg_e_node *rect = g->first_child, *text = rect->next, *path = text->next;
    EXPECT_EQ(text->type, SVG_T_CHARDATA);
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
    // The first use points forward to an element not yet read, and the fill points back to one
    // already read. The fill also has blanks and quotes inside url(), and the forward target is
    // named by xml:id, which has to count like id.
    std::string tree = Tree(Doc("", "<use xlink:href='#late'/>"
                                    "<path id='a' d='M0 0'/><path id='a' d='M1 1'/>"
                                    "<rect fill=' url( \"#a\" ) ' xml:id='late'/>"
                                    "<use xlink:href='#missing'/>"
                                    "<use xlink:href='other.svg#a'/>"));
    EXPECT_NE(tree.find("  use\n    xlink:href=\"#late\" -> rect #late\n"), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("fill=\" url( \\\"#a\\\" ) \" -> path #a\n"), std::string::npos) << tree;
    // In the dump a resolved reference is followed by an arrow and its target. The newline
    // directly after the closing quote therefore proves that the missing id and the address in
    // another file got no target, while the document was still read without error.
    EXPECT_NE(tree.find("xlink:href=\"#missing\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("xlink:href=\"other.svg#a\"\n"), std::string::npos) << tree;
    // The second "a" is not registered.
    EXPECT_NE(tree.find("  path #a\n    d=\"M0 0\"\n  path\n    d=\"M1 1\"\n"), std::string::npos)
        << tree;
}

TEST_F(SvgTest, ViewportOfTheOutermostSvg)
{
    // Absolute units become points: 20mm is 20 / 25.4 * 72 = 56.6929 and 12pc is 12 * 12 = 144. A
    // percentage leaves 0 in the viewport. With width 10, height 50% and a viewBox of 40 by 30,
    // the viewBox height reported is 7.5, which is 30 * 10 / 40. The value 1e400 lies beyond the
    // range of a double and gives 0, whereas a negative height is kept as it is.
    struct Case
    {
        const char *attrs;
        const char *viewport;
    } cases[] = {
        {"width='2in' height='3cm'", "viewport 144 85.0394 viewBox 0 0"},
        {"width='100%' viewBox='0 0 400 300'", "viewport 0 0 viewBox 400 300"},
        {"", "viewport 0 0 viewBox 0 0"},
        {"width='20mm' height='12pc'", "viewport 56.6929 144 viewBox 0 0"},
        {"width='10' height='50%' viewBox='0,0,40,30'", "viewport 10 0 viewBox 0 7.5"},
        {"width='1e400px' height='1E-2'", "viewport 0 0.01 viewBox 0 0"},
        {"width='0' height='-5'", "viewport 0 -5 viewBox 0 0"},
    };
    for (const Case &c : cases)
    {
        // The inner svg has a size of its own, so a reader that took any svg element for the
        // viewport would report 7 by 7. Only the first line of the dump is compared, because the
        // viewport is printed there.
        std::string doc = Doc(c.attrs, "<svg width='7' height='7'/>");
        std::string tree = Tree(doc);
        EXPECT_EQ(tree.substr(0, tree.find('\n')), c.viewport) << c.attrs;
    }
}

TEST_F(SvgTest, CapturedTextsAreTextsAndMetadataIsEscapedAgain)
{
    // Title and description are their character data, also inside elements; expat hands
    // over "&lt;" as "<", so metadata, written back as markup, is escaped again.
    std::string tree =
        Tree(Doc("", "<title>\nA &lt;b&gt; &amp; C\n</title><title>second</title>"
                     "<desc>line<x:i xmlns:x='urn:x' a='&quot;&lt;'>&#x263A;<![CDATA[<&>]]></x:i></desc>"
                     "<g><metadata>nested</metadata></g>"
                     "<metadata><r:RDF xmlns:r='urn:r'><r:D r:v='1'>a &amp; &lt;b</r:D></r:RDF>"
                     "</metadata>"));
    // The blank lines around the title text are gone, and the first title stands although a second
    // follows. For metadata the expected text is that of the root's child, not the "nested" one
    // inside g, which comes earlier in the document.
    EXPECT_NE(tree.find("title \"A <b> & C\"\n"), std::string::npos) << tree;
    // The reference &#x263A; arrives as the UTF-8 bytes E2 98 BA. The backslashes are doubled
    // because the dump writes such bytes as visible escapes, and the test compares that printed
    // form.
    EXPECT_NE(tree.find("desc \"line\\xE2\\x98\\xBA<&>\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("metadata \"<r:RDF xmlns:r=\\\"urn:r\\\"><r:D r:v=\\\"1\\\">a &amp; &lt;b</r:D>"
                        "</r:RDF>\"\n"),
              std::string::npos)
        << tree;
}

// Captured metadata stands alone: the declarations of the root and of metadata that its
// names use go onto each top element, once, unless it declares the prefix itself.
TEST_F(SvgTest, CapturedMetadataCarriesTheDeclarationsItUses)
{
    // In the first row the prefix d is used only by a child, yet its declaration lands on the top
    // element, while u, which nothing uses, is left out. In the last row the unprefixed rect needs
    // the default namespace written out, since it is no longer below the svg element that declared
    // it.
    struct Case
    {
        const char *why;
        const char *root;     // declarations of the root element
        const char *metadata; // the metadata element
        const char *captured;
    } cases[] = {
        {"prefixes of the root", " xmlns:r='urn:r' xmlns:d='urn:d' xmlns:u='urn:u'",
         "<metadata><r:RDF><d:t d:a='1'>x</d:t></r:RDF></metadata>",
         "<r:RDF xmlns:r=\\\"urn:r\\\" xmlns:d=\\\"urn:d\\\"><d:t d:a=\\\"1\\\">x</d:t></r:RDF>"},
        {"a declaration on metadata", "", "<metadata xmlns:r='urn:r'><r:RDF/></metadata>",
         "<r:RDF xmlns:r=\\\"urn:r\\\"/>"},
        {"the element's own declaration wins", " xmlns:r='urn:old'",
         "<metadata><r:RDF xmlns:r='urn:r'><r:x/></r:RDF></metadata>",
         "<r:RDF xmlns:r=\\\"urn:r\\\"><r:x/></r:RDF>"},
        {"a declaration inside stays where it is", " xmlns:r='urn:r'",
         "<metadata><r:RDF><d:t xmlns:d='urn:d'/></r:RDF></metadata>",
         "<r:RDF xmlns:r=\\\"urn:r\\\"><d:t xmlns:d=\\\"urn:d\\\"/></r:RDF>"},
        {"each top element its own", " xmlns:r='urn:r' xmlns:d='urn:d'",
         "<metadata><r:a/><d:b/></metadata>",
         "<r:a xmlns:r=\\\"urn:r\\\"/><d:b xmlns:d=\\\"urn:d\\\"/>"},
        {"an unprefixed element of the svg namespace", "",
         "<metadata><rect r:v='1' xmlns:r='urn:r'/></metadata>",
         "<rect xmlns:r=\\\"urn:r\\\" xmlns=\\\"http://www.w3.org/2000/svg\\\" r:v=\\\"1\\\"/>"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.why);
        // The root is written by hand instead of with Doc, whose root would always declare xlink
        // too. Here the declarations in scope are the default namespace and those of the row.
        std::string doc = std::string("<svg xmlns='http://www.w3.org/2000/svg'") + c.root + ">" +
                          c.metadata + "</svg>";
        std::string tree = Tree(doc);
        // The search text runs from the opening quote to the closing quote and newline, so a
        // declaration too many, or one written twice, fails the row just as a missing one does.
        EXPECT_NE(tree.find(std::string("metadata \"") + c.captured + "\"\n"), std::string::npos)
            << tree;
    }
}

TEST_F(SvgTest, UndeclaredPrefixIsReadAgainWithoutNamespaces)
{
    // Neither svg: nor xlink: is declared, which expat reports as an error when it handles
    // namespaces. The tree of the second reading must still take svg:rect for a rect and link
    // xlink:href to its target, although the prefixes have no namespace behind them.
    std::string doc = "<svg xmlns='http://www.w3.org/2000/svg'><svg:rect width='1' height='2'/>"
                      "<use xlink:href='#r'/><rect id='r'/></svg>";
    std::string tree = Tree(doc);
    EXPECT_NE(tree.find("  rect\n    width=1\n    height=2\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("xlink:href=\"#r\" -> rect #r"), std::string::npos) << tree;
}

TEST_F(SvgTest, GzipCopyGivesTheSameTree)
{
    // The use refers to the g that contains it. Reading only links the two and does not expand the
    // reference, so such a loop is no error at this stage.
    std::string doc =
        Doc("width='3' height='4'", "<title>t</title><g id='x'><use xlink:href='#x'/></g>");
    vtest::SvgParse plain = vtest::ParseSvg(pdc, doc);
    vtest::SvgParse packed = vtest::ParseSvg(pdc, vtest::GzipBytes(doc), "test.svgz");
    ASSERT_EQ(plain.errnum, 0) << plain.errmsg;
    ASSERT_EQ(packed.errnum, 0) << packed.errmsg;
    EXPECT_EQ(plain.tree, packed.tree);
    // The four elements are svg, title, g and use. A fixed number is checked as well because two
    // equally empty trees would also be equal.
    EXPECT_EQ(plain.elements, 4);
}

TEST_F(SvgTest, ByteOrderMarksAndUtf16PassTheFirstByteCheck)
{
    std::string doc = Doc("", "<title>\xc3\xa9</title>");
    std::string utf16 = "\xFF\xFE";
    // Each byte is followed by a zero byte, which makes little-endian UTF-16 out of ASCII and
    // matches the FF FE mark in front. The two UTF-8 bytes of the title turn into two separate
    // characters this way, which does no harm because only the success of the parse is checked.
    for (char c : std::string("<?xml version='1.0' encoding='UTF-16'?>") + doc)
        utf16 += std::string(1, c) + '\0';
    // White space may stand between the byte order mark and the first tag because this document
    // has no XML declaration; a declaration would have to come first. The UTF-16 document has one,
    // directly after its mark.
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
        // The rows cover the edges of a data URL. An invalid escape such as %zz stays as text, and
        // media type and "base64" are matched without regard to case. The type must match as a
        // whole, so image/pngx is unknown and not PNG. A URL with nothing after its comma links to
        // no data instead of an empty file.
        const char *href;
        const char *link;
    } cases[] = {
        {"data:image/svg+xml,%3Csvg%2F%3E%zz",
         " -> virtual file \"(SVG+XML file embedded in SVG)\" \"<svg/>%zz\""},
        {"data:image/png;base64,iVBORw0KGgo=",
         " -> virtual file \"(PNG file embedded in SVG)\" \"\\x89PNG\\x0D\\n\\x1A\\n\""},
        {"data:text/plain;charset=utf-8,a%20b",
         " -> virtual file \"(Unknown file embedded in SVG)\" \"a b\""},
        {"data:IMAGE/PNG;BASE64,iVBORw0KGgo=",
         " -> virtual file \"(PNG file embedded in SVG)\" \"\\x89PNG\\x0D\\n\\x1A\\n\""},
        {"data:image/pngx;base64,QUJD",
         " -> virtual file \"(Unknown file embedded in SVG)\" \"ABC\""},
        {"data:,", " -> no data"},
        {"data:image/png;base64,", " -> no data"},
        {"other.svg#frag", ""},
    };
    // The same URLs inside url() of a property: a data URL there is data too, never a file.
    for (const Case &c : cases)
        for (const char *form :
             {"<image xlink:href='%s'/>", "<rect fill=\"url(%s)\"/>", "<rect mask=\"url('%s')\"/>"})
        {
            std::string markup = form;
            markup.replace(markup.find("%s"), 2, c.href);
            std::string tree = Tree(Doc("", markup));
            // The attribute name is cut out of the markup between the first blank and the equals
            // sign, for example "mask" from <rect mask="url('%s')"/>. This lets one piece of code
            // find the value's line in the dump for all three forms.
            std::string attr = markup.substr(markup.find(' ') + 1);
            attr = attr.substr(0, attr.find('='));
            size_t at = tree.find("  " + attr + "=");
            ASSERT_NE(at, std::string::npos) << tree;
            std::string line = tree.substr(at, tree.find('\n', at) - at);
            // The closing quote is part of the search so that the match begins where the value
            // ends. Adding 1 then skips the quote and leaves the text from the blank before the
            // arrow, which is how the rows are written.
            size_t link = line.find("\" -> ");
            EXPECT_EQ(link == std::string::npos ? "" : line.substr(link + 1), c.link) << markup;
        }

    // A rule's data URL is every element's; without its data part it ends the document.
    svg_parser *sp = Kept(Doc("", "<style>rect{fill:url(data:,a%20b)}</style><rect/><rect/>"));
    ASSERT_NE(sp, nullptr);
    int rects = 0;
    for (const svg_e_node *n = svg_root(sp)->first_child->first_child; n != nullptr; n = n->next)
    {
        // 26 is the type of rect, and siblings of other types are passed over. The count checked
        // after the loop keeps the test from succeeding when no rect was found at all.
        if (n->type != 26)
            continue;
        ++rects;
        // The index 8 is that of fill. The value comes from the style rule and not from an
        // attribute, so each rect has to carry the link and the decoded data "a b" itself.
        const svg_an *fill = svg_node_value(n, 8);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->link, SVG_LINK_DATA);
        ASSERT_NE(fill->vfile, nullptr);
        size_t size = 0;
        const pdc_byte *data = pdc_get_lorv_data(pdc, fill->vfile, &size);
        EXPECT_EQ(std::string((const char *)data, size), "a b");
    }
    EXPECT_EQ(rects, 2);
    vtest::SvgParse r = vtest::ParseSvg(pdc, Doc("", "\n<rect fill='url(data:image/png)'/>"));
    EXPECT_EQ(r.errnum, SVG_E_INCOMPLETE_PROP);
    EXPECT_EQ(r.errmsg, "property 'fill': incomplete value, in file 'test.svg', line 2, "
                        "element 'rect'");
}

// An address of another file longer than any option list carries is dropped with a warning
// where it is read; the element stays, and so do links of the longest length kept.
TEST_F(SvgTest, OverlongFileLinksAreDroppedWithAWarning)
{
    // The two lengths lie on both sides of the limit: one link is exactly SVG_MAX_LINK bytes long,
    // the other is 9 + 70000 = 70009 bytes. The warning shortens the address but states that full
    // length.
    std::string kept(SVG_MAX_LINK, 'k'), dropped = "http://x/" + std::string(70000, 'd');
    vtest::WarningLogFile log;
    log.Start(pdc);
    vtest::SvgParse r = vtest::ParseSvg(
        pdc, Doc("", "<a xlink:href='" + kept + "'><rect/></a>\n<a xlink:href='" + dropped +
                         "'><circle/></a>"));
    ASSERT_EQ(r.errnum, 0) << r.errmsg;
    EXPECT_NE(r.tree.find("xlink:href=\"" + kept + "\"\n"), std::string::npos);
    EXPECT_EQ(r.tree.find("ddd"), std::string::npos);
    // the second a holds its circle and no link
    EXPECT_NE(r.tree.find("\n  a flags=0x0011\n    circle\n"), std::string::npos)
        << r.tree.substr(r.tree.size() - 200);
    EXPECT_NE(log.Text().find("10010: \"Unsupported file link http://x/ddd"), std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("... (70009 bytes) in file 'test.svg', line 2, element 'a'"),
              std::string::npos)
        << log.Text();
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
    // The name is copied because vfile is reached through the parser's tree, which DropKept
    // deletes. It is needed afterwards to ask whether the virtual file is gone as well.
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
    // Recorded points are absolute, and further pairs after a moveto are linetos: "m 10 20 30 40"
    // draws to 10+30, 20+40. For S the first control point mirrors the last one, 2*3-2 = 4 and
    // 2*0-1 = -1. A quadratic curve becomes cubic with controls two thirds of the way to its own:
    // 2/3*3 = 2 and 6-2/3*3 = 4. An arc with a zero radius is a line. Each close counts as a
    // vertex, and a lone moveto records nothing.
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
        {"M1 1 L5 1 Z L3 3", " -> moveto 1,1 lineto 5,1 close lineto 3,3 (4 vertices)"},
        {"M0 0 A 0 5 0 0 1 10 0", " -> moveto 0,0 lineto 10,0 (2 vertices)"},
        {"M 5 5", ""},
        {"", ""},
    };
    for (const Case &c : cases)
    {
        std::string tree = Tree(Doc("", std::string("<path d='") + c.d + "'/>"));
        size_t at = tree.find("  d=");
        ASSERT_NE(at, std::string::npos) << tree;
        std::string line = tree.substr(at + 2, tree.find('\n', at) - at - 2);
        // Recorded data is its commands; data that recorded nothing keeps its text.
        if (*c.recorded == 0)
            EXPECT_EQ(line, std::string("d=\"") + c.d + "\"") << c.d;
        else
            EXPECT_EQ(line.substr(line.find(" -> ")), c.recorded) << c.d;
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
    // A run of linetos is one command even though each has its own L, but it holds at most 5000
    // points. The 6000 linetos thus give commands of 5000 and 1000 after the moveto, with 1 + 6000
    // vertices in all. The check is fatal because the next lines index the commands.
    ASSERT_EQ(path->ncmds, 3);
    EXPECT_EQ(path->cmds[1].npoints, 5000);
    EXPECT_EQ(path->cmds[2].npoints, 1000);
    EXPECT_EQ(path->nvertices, 6001);

    struct Case
    {
        // The large flags are chosen with care: 4294967297 is 2^32 + 1 and would pass for the
        // valid flag 1 if it were cut to 32 bits. For coordinates, even -2147483648, the lowest
        // 32-bit integer, is refused. The message quotes the data from the rejected number on, and
        // the 20-digit number shows that the quotation is cut after 16 bytes.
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
        // an arc flag is one digit, 0 or 1: a large integer in its place is no flag
        {"M0 0 A 5 5 0 2147483648 1 9 0",
         "10104: \"Missing or illegal numeric parameter '2147483648 1 9 0' in SVG path"},
        {"M0 0 A 5 5 0 1 4294967297 9 0",
         "10104: \"Missing or illegal numeric parameter '4294967297 9 0' in SVG path"},
        // coordinates stay within the integer range, however they are written
        {"M 3e9 0", "10104: \"Missing or illegal numeric parameter '3e9 0' in SVG path"},
        {"M 0 -2147483648",
         "10104: \"Missing or illegal numeric parameter '-2147483648' in SVG path"},
        {"M 0 12345678901234567890",
         "10104: \"Missing or illegal numeric parameter '1234567890123456' in SVG path"},
    };
    for (const Case &c : cases)
    {
        vtest::WarningLogFile log;
        log.Start(pdc);
        vtest::SvgParse r =
            vtest::ParseSvg(pdc, Doc("", std::string("\n<path d='") + c.d + "'/><rect/>"));
        ASSERT_EQ(r.errnum, 0) << r.errmsg;
        // The line of d ends right after its text, so no path was recorded, and rect follows as
        // the next sibling. The path element stays, and the reading goes on behind it.
        EXPECT_NE(r.tree.find(std::string("d=\"") + c.d + "\"\n  rect"), std::string::npos)
            << r.tree;
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
    }
}

// The trace of the graphics class follows the reading: passes, style sheets, the elements
// with their attributes and text, what is skipped, namespaces and ids.
TEST_F(SvgTest, TraceFollowsTheReading)
{
    vtest::WarningLogFile log;
    log.Start(pdc, "vecgra 6");
    std::string doc = std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:x='urn:x'>\n") +
                      "<style>rect{fill:red}</style>\n<rect id='r' width='1'/>\n"
                      "<x:foo/><g>hi</g></svg>";
    ASSERT_NE(Tree(doc), "");
    std::string text = log.Text();
    for (const char *line :
         {"\n------------------------- CSS rules --------------------------\n",
          "<style>\n\tFetching internal style sheet...\n", "\tParsing internal style sheet...\n",
          "\n------------------------- SVG file ---------------------------\n",
          "\t\t[push namespace \"x\" (uri=\"urn:x\")]\n",
          "[03]  <rect id=\"r\" width=\"1\"\n\t\t\t[supported element \"rect\"]\n", "[03]  />\n",
          "\t\t\t[unsupported element \"x:foo\"]\n", "\t\t\t[nesting level 2, skip level 2]\n",
          "[04]    hi\n", "[04]  </g>\n", "\t\t\tdata[2]=hi\n",
          "\t\t\tdata[14][skip]=rect{fill:red}\n", "\t\tList of all ids and names:\n",
          "--------------------------------------------------------------\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // At levels 5 and 6 every value says what it became, and links and ids what they found.
    vtest::WarningLogFile values;
    values.Start(pdc, "vecgra 6");
    // Each piece of the body brings out one kind of trace. "#r" is found at once, while "#later"
    // is noted as unresolved and resolved when its g arrives. The paint with a fallback colour
    // reports both the link and FF0000. The two images separate a plain address from embedded
    // data.
    std::string body = "<style>.c{stroke:green}</style><rect id='r' class='c' width='1'/>"
                       "<rect fill='url(#r) red' style='stroke:blue' stroke-width='2'/>"
                       "<use xlink:href='#later'/><g id='later'/><path d='M0 0 L1 1'/>"
                       "<text font-family='Arial, serif' systemLanguage='en, de'>x</text>"
                       "<image xlink:href='pic.png'/><image xlink:href='data:,a'/>";
    ASSERT_NE(Tree(Doc("", body)), "");
    text = values.Text();
    for (const char *line :
         {"\t\t\t[add target \"r\" (", "\t\t\t[class=\"c\", id=0]\n",
          "\t\t\t[add attribute width=\"1\"]\n", "\t\t\t[add css property stroke=\"green\"]\n",
          "\t\t\t[style attribute:]\n", "\t\t\t[add property stroke=\"blue\"]\n",
          "\t\t\t[add property stroke-width=\"2\"]\n", "\t\t\t[link reference \"#r\" found]\n",
          "\t\t\t[rgbcolor=#FF0000]\n", "\t\t\t[fallback color=FF0000]\n",
          "\t\t\t[link reference \"#later\" not found]\n",
          "\t\t\t[add unresolved reference \"#later\"]\n", "\t\t\t[reference \"later\" resolved]\n",
          "\t\t\t[path data stack with 2 entries and 2 vertices]\n",
          "\t\t\t[2 font families detected]\n\t\t\t\t\"Arial\" generics=89 \n",
          "\t\t\t\t 2 names: \"en\" \"de\"\n", "\t\t\t[iri name: \"pic.png\"]\n",
          "\t\t\t[iri data: \"",
          "(Unknown file embedded in SVG)\"]\n\t\t\t[create virtual file]\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // A retry says why.
    vtest::WarningLogFile again;
    again.Start(pdc, "vecgra 3");
    ASSERT_NE(Tree("<svg xmlns='http://www.w3.org/2000/svg'><a:b/></svg>"), "");
    EXPECT_NE(again.Text().find("\tNew parsing without namespace handling\n"), std::string::npos)
        << again.Text();
}

// Paint servers, clip paths and masks lay out in the bounding box of their users, which learn
// it when the reference is resolved (clip paths also mark the clip reference); the last text
// node with non-blank text of each "text" element is marked.
TEST_F(SvgTest, ElementsMarkWhatTheirUsersNeed)
{
    std::string tree = Tree(Doc(
        "",
        "<defs><linearGradient id='lg'/><clipPath id='cp'/><mask id='m'/><pattern id='p'/>"
        "<radialGradient id='rg'/></defs>"
        "<rect fill='url(#lg)' clip-path='url(#cp)'/><rect stroke='url(#p)'/>"
        "<rect mask='url(#m)'/><rect fill='red'/>"
        "<text>a<tspan>b</tspan>c \n</text><text> </text><text>d<x:q xmlns:x='u'>e</x:q></text>"));
    // The clipPath's 0x0300 is the 0x0100 that the paint servers and the mask carry too, plus a
    // bit for the clip reference. In the first text, "c \n" is marked and not the later-opened
    // tspan's "b". The blank text has no mark. In the last one the skipped element's text was not
    // blank, so the empty node that stands for it takes the mark.
    for (const char *line :
         {"  linearGradient #lg flags=0x0100\n", "  clipPath #cp flags=0x0300\n",
          "  mask #m flags=0x0100\n", "  pattern #p flags=0x0100\n",
          "  radialGradient #rg flags=0x0100\n", "rect flags=0x0011\n    fill=\"url(#lg)\"",
          "rect flags=0x0001\n    stroke=\"url(#p)\"", "rect flags=0x0001\n    mask=\"url(#m)\"",
          "rect\n    fill=\"red\"", "    text \"a\"\n", "    text \"c \\n\" last\n",
          "      text \"b\"\n", "    text \" \"\n", "    text \"d\"\n    text \"\" last\n"})
        EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;
}

// The position of "use" goes into its transform, first: a transform value of its own, or added
// to a translation, or a matrix that moves by the position before the transform applies.
TEST_F(SvgTest, UsePositionFoldsIntoTheTransform)
{
    struct Case
    {
        // Kind 7 holds one translation value, 8 holds two and 0 a full matrix. For matrix(1 2 3 4
        // 5 6) moved by (1,2) the last two numbers become 1*1 + 3*2 + 5 = 12 and 2*1 + 4*2 + 6 =
        // 16. A translate with one value cannot take up a y, so translate(3) with y='5' turns into
        // a matrix. An offset as small as 1e-7 counts as none and adds no transform.
        const char *attrs;
        int kind; // -1: no transform
        double p[6];
    } cases[] = {
        {"x='10'", 7, {10, 0}},
        {"x='10' y='5' transform='translate(1,2)'", 8, {11, 7}},
        {"x='10' transform='translate(1)'", 7, {11}},
        {"x='10' y='5' transform='translate(3)'", 0, {1, 0, 0, 1, 13, 5}},
        {"x='10' transform='scale(2)'", 0, {2, 0, 0, 2, 20, 0}},
        {"x='1' y='2' transform='matrix(1 2 3 4 5 6)'", 0, {1, 2, 3, 4, 12, 16}},
        {"y='1' transform='rotate(90)'", 0, {0, 1, -1, 0, -1, 0}},
        {"x='1e-7' y='0'", -1, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.attrs);
        svg_parser *sp = Kept(Doc("", std::string("<rect id='r'/><use xlink:href='#r' ") + c.attrs +
                                          " fill='red'/>"));
        ASSERT_NE(sp, nullptr);
        const svg_e_node *use = svg_root(sp)->first_child->last_child;
        const svg_an *t = svg_node_value(use, 109);
        if (c.kind < 0)
            EXPECT_EQ(t, nullptr);
        else
        {
            ASSERT_NE(t, nullptr);
            ASSERT_NE(t->u.trafo, nullptr);
            EXPECT_EQ(t->u.trafo->kind, c.kind);
            // Only the numbers the kind uses are compared: six for a matrix, two for kind 8, one
            // for kind 7. The rest of p is not checked.
            int n = c.kind == 0 ? 6 : c.kind == 8 ? 2 : 1;
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(t->u.trafo->p[i], c.p[i], 1e-12) << i;
            // the values stay in the order of their rows
            for (int i = 1; i < use->nvalues; ++i)
                EXPECT_LE(svg_attr_table[use->values[i - 1].index].order,
                          svg_attr_table[use->values[i].index].order);
            EXPECT_NE(svg_node_value(use, SVG_A_HREF), nullptr);
        }
        // Each row keeps its own document, so this one is released before Kept overwrites the
        // pointers. If a fatal check leaves the loop early, TearDown releases it instead.
        DropKept();
    }
}

// The translation a use's position adds goes among values whose references were noted
// before it: each reference still reaches its own target. They were noted by position, so a
// reference after the new value resolved its neighbour (a transform without text: a crash).
TEST_F(SvgTest, UsePositionKeepsTheTargetsOfItsReferences)
{
    const std::string defs = "<linearGradient id='gr'/><clipPath id='cp'/><mask id='m'/>"
                             "<rect id='a' width='5' height='5'/>";
    // The rows vary what stands beside the new transform: different properties with references, a
    // transform already present, a position in em, and references that come from a style rule
    // instead of attributes.
    struct Case
    {
        const char *use, *sheet, *want;
    } cases[] = {
        {"x='5' fill='url(#gr)'", "", "fill=\"url(#gr)\" -> linearGradient #gr\n"},
        {"x='5' y='2' clip-path='url(#cp)'", "", "clip-path=\"url(#cp)\" -> clipPath #cp\n"},
        {"y='2' mask='url(#m)'", "", "mask=\"url(#m)\" -> mask #m\n"},
        {"x='5' transform='scale(2)' stroke='url(#gr)'", "",
         "stroke=\"url(#gr)\" -> linearGradient #gr\n"},
        {"x='1em' fill='url(#gr)'", "", "fill=\"url(#gr)\" -> linearGradient #gr\n"},
        {"x='5' class='c'", "<style>.c{fill:url(#gr);mask:url(#m)}</style>",
         "mask=\"url(#m)\" -> mask #m\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.use);
        std::string tree = Tree(Doc("", std::string(c.sheet) + defs + "<use xlink:href='#a' " +
                                            c.use + "/>"));
        // Both the link of the use and the reference of the row are checked, because a shift by
        // one place could leave one of them right and give the other its neighbour's target.
        EXPECT_NE(tree.find("xlink:href=\"#a\" -> rect #a\n"), std::string::npos) << tree;
        EXPECT_NE(tree.find(c.want), std::string::npos) << tree;
    }
}

// Fonts of the document: listed when their "font-face" ends with an id or a family, found by
// family, generic family and descriptors in a strict pass and then a relaxed one, and named by
// a description.
TEST_F(SvgTest, SvgFontsAreListedFoundAndDescribed)
{
    vtest::WarningLogFile log;
    log.Start(pdc, "vecgra 5");
    svg_parser *sp =
        Kept(Doc("", "<defs><font id='f1'><font-face font-family='MyFont' font-weight='bold' "
                     "font-style='italic'/></font>"
                     "<font-face font-family='serif, Other' font-style='oblique'/><font-face/>"
                     "<font id='f3'><font-face font-size='10,12' font-variant='small-caps'/></font>"
                     "<font-face id='f4' font-family='Plain'/></defs>"));
    ASSERT_NE(sp, nullptr);
    std::string tree = vtest::DumpSvg(pdc, sp);
    // A description joins six parts with underscores and leaves unset ones empty, so
    // "f3____small-caps_10,12" has three empty parts after the name. It starts with the family, or
    // with the id where there is none, and bold appears as 700. Without any descriptor the name
    // stands alone, as in "Plain". A face inside a font lists that font, a free one lists itself,
    // and the empty font-face is not listed.
    EXPECT_NE(tree.find("font 0 \"MyFont_700_italic___\" -> font\n"
                        "font 1 \"serif,Other__oblique___\" -> font-face\n"
                        "font 2 \"f3____small-caps_10,12\" -> font\n"
                        "font 3 \"Plain\" -> font-face\n"),
              std::string::npos)
        << tree;
    std::string text = log.Text();
    for (const char *line : {"\t\t\t[insert new SVG font 0]\n", "\t\tList of all SVG fonts:\n",
                             ": \"MyFont_700_italic___\"]\n", ": \"f3____small-caps_10,12\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Five font-face elements give four fonts, numbered from 0 in document order. The index 4 is
    // therefore the first one out of range and yields null.
    ASSERT_EQ(svg_font_count(sp), 4);
    const svg_e_node *f1 = svg_font_get(sp, 0, nullptr), *face = svg_font_get(sp, 1, nullptr);
    const svg_e_node *plain = svg_font_get(sp, 3, nullptr);
    EXPECT_EQ(svg_first_font(sp, nullptr), f1);
    EXPECT_EQ(svg_font_get(sp, 4, nullptr), nullptr);
    // These are the numbers by which svg_find_font knows the keywords. 89 is also what the trace
    // above prints as the generic family of "Arial, serif".
    const int normal = 66, italic = 46, oblique = 68, serif = 89, sans = 84;
    // Weights are given in hundreds, so 7 meets the bold face and 4 is normal. A row searches
    // either by name, with generic 0, or by generic family, with a null name. "Other" is the
    // second name in its face's list, so a match is not limited to the first. A null result means
    // that both passes found nothing.
    struct Case
    {
        const char *what;
        const char *family;
        int generic, style, weight;
        const svg_e_node *found;
    } cases[] = {
        {"family, style and weight 700 against bold", "MyFont", 0, italic, 7, f1},
        {"weight 400 passes only the relaxed pass", "MyFont", 0, italic, 4, f1},
        {"oblique is italic in the strict pass", "Other", 0, italic, 4, face},
        {"generic family, style that does not fit", nullptr, serif, normal, 4, nullptr},
        {"generic family and oblique", nullptr, serif, oblique, 4, face},
        {"generic family no font lists", nullptr, sans, normal, 4, nullptr},
        {"style all fits italic in the relaxed pass", "Plain", 0, italic, 9, plain},
        {"unknown family", "Nope", 0, normal, 4, nullptr},
    };
    // The size 12 and the two other descriptors stay the same in all rows, so a different result
    // can only come from family, generic family, style or weight.
    for (const Case &c : cases)
        EXPECT_EQ(svg_find_font(sp, c.family, c.generic, 12, normal, c.style, normal, c.weight),
                  c.found)
            << c.what;
}

} // namespace
