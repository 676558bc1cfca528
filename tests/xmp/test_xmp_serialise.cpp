// Serialisation of packet trees: the exact packet text, escaping, trimming and what is
// left out.
#include "xmp_test_util.h"

namespace
{

using vtest::XmpTest;
using XmpSerialiseTest = XmpTest;

// The whole text is compared, so the indentation, the order of the lines and the missing newline
// after the closing instruction all count. The name goes in as Title, comes out as dc:title, and
// its value sits in an rdf:Alt under the language x-default.
TEST_F(XmpSerialiseTest, ReportPacketByteForByte)
{
    NewState();
    ASSERT_EQ(Add("dc", "Title", "Report"), 0) << Message();
    std::string expected =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "    <x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "      <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "        <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "          <dc:title>\n"
        "            <rdf:Alt>\n"
        "              <rdf:li xml:lang=\"x-default\">Report</rdf:li>\n"
        "            </rdf:Alt>\n"
        "          </dc:title>\n"
        "        </rdf:Description>\n"
        "      </rdf:RDF>\n"
        "    </x:xmpmeta>\n"
        "<?xpacket end=\"r\"?>";
    std::string got = Packet();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(vtest::WellFormed(got));
}

} // namespace

namespace
{

// The wrappers are string literals, not variables, so the compiler joins them with the literals
// next to them before a std::string is built.
#define WRAP_OPEN                                                                                  \
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "                                                \
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
#define WRAP_CLOSE "</rdf:RDF></x:xmpmeta>"
// This leaves the description open: each user has to close it before WRAP_CLOSE.
#define DC_DESC "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"

// One final line break is dropped, but blanks before it stay: "abc \n" is written as "abc ".
// Blanks after a line break give way to the indentation of the end tag, so "abc\n" and four spaces
// end in a line break and ten spaces. A value with nothing but white space becomes an empty
// element.
TEST_F(XmpSerialiseTest, TrailingWhiteSpaceOfValues)
{
    struct Case
    {
        const char *value;
        const char *written;
    } cases[] = {
        {"abc\n    ", "          <dc:source>abc\n          </dc:source>\n"},
        {"abc  ", "          <dc:source>abc  </dc:source>\n"},
        {"abc \n", "          <dc:source>abc </dc:source>\n"},
        {"abc\t\r\n", "          <dc:source>abc\t</dc:source>\n"},
        {"\n   ", "          <dc:source/>\n"},
        {"", "          <dc:source/>\n"},
    };
    for (const Case &c : cases)
    {
        // Each case needs a fresh state, because a finished state keeps its first packet.
        NewState();
        ASSERT_EQ(Parse(std::string(WRAP_OPEN DC_DESC "<dc:source>") + c.value +
                        "</dc:source></rdf:Description>" WRAP_CLOSE),
                  0)
            << Message();
        std::string p = Packet();
        EXPECT_NE(p.find(c.written), std::string::npos) << "[" << c.value << "]\n" << p;
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

TEST_F(XmpSerialiseTest, WhatIsLeftOut)
{
    // The last argument switches PDF/A off, which is what makes the pdfaid property inadmissible
    // here.
    NewState(PDC_XMP_DOCUMENT, 1, 2, false);
    // The only property of the pdfaid description is not allowed without PDF/A, a declared
    // namespace that no property uses is dropped, and a repeated attribute is written once.
    ASSERT_EQ(Parse(WRAP_OPEN
                    "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>"
                    "<pdfaid:part>1</pdfaid:part></rdf:Description>"
                    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
                    " xmlns:unused='http://example.com/unused/'>"
                    "<dc:source xml:lang='en'>s</dc:source></rdf:Description>" WRAP_CLOSE),
              0)
        << Message();
    pdc_xmp_tree_node *source = pdc_xmp_find_namespace_property(xmp, nullptr, "source", XMP_NS_DC);
    ASSERT_NE(source, nullptr);
    // The parsed element already has xml:lang "en". This second value has to be added before
    // Packet() serialises the tree, and the first one must win.
    pdc_xmp_tree_node_add_attribute(xmp, source, "xml:lang", "de");
    std::string p = Packet();
    EXPECT_EQ(p.find("pdfaid"), std::string::npos) << p;
    EXPECT_EQ(p.find("unused"), std::string::npos) << p;
    EXPECT_NE(p.find("<dc:source xml:lang=\"en\">s</dc:source>"), std::string::npos) << p;
    // The closing instruction is 19 characters long, so this also proves that nothing follows it.
    EXPECT_EQ(p.substr(p.size() - 19), "<?xpacket end=\"r\"?>");
    EXPECT_TRUE(vtest::WellFormed(p));
}

// A null result means that the byte is written as it stands. With check set, a control byte such
// as 0x01 turns into the replacement character; without it, 0x0B becomes a reference to itself,
// while a form feed passes unchanged. A line feed is escaped only when linebreaks is set.
TEST(XmpEscape, OneByte)
{
    struct Case
    {
        int c;
        bool linebreaks, check;
        const char *out; // null: unchanged
    } cases[] = {
        {'&', false, false, "&amp;"},    {'\'', false, false, "&apos;"},
        {'>', false, false, "&gt;"},     {'<', false, false, "&lt;"},
        {'"', false, false, "&quot;"},   {'a', false, false, nullptr},
        {0xC3, false, true, nullptr},    {'\t', false, true, nullptr},
        {'\n', false, false, nullptr},   {'\n', true, false, "&#x0A;"},
        {'\r', true, true, "&#x0D;"},    {'\f', false, false, nullptr},
        {'\f', false, true, "&#xFFFD;"}, {0x01, false, true, "&#xFFFD;"},
        {0x0B, false, false, "&#x0B;"},  {0x1F, false, false, "&#x1F;"},
    };
    for (const Case &c : cases)
    {
        char buf[8];
        const char *got = pdc_xmp_escape_char(c.c, buf, c.linebreaks, c.check);
        // Null is an expected answer here, so those cases end before the text comparison.
        if (c.out == nullptr)
        {
            EXPECT_EQ(got, nullptr) << c.c;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.c;
        EXPECT_STREQ(got, c.out) << c.c;
    }
}

} // namespace
