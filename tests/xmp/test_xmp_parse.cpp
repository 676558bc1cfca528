// Parsing packets from outside: RDF repairs, errors with their texts, limits on nesting
// and declarations, and feeding from buffers and streams.
#include "xmp_test_util.h"
#include "options/pdc_optlist.h"

#include <unistd.h>

namespace
{

using vtest::XmpTest;
using XmpParseTest = XmpTest;

// These are macros rather than constants so that the compiler can join them with neighbouring
// literals, as RDF_OPEN does with RDF_NS. Beside a std::string they need a plus sign instead.
#define RDF_NS "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
#define META_OPEN "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
#define RDF_OPEN "<rdf:RDF xmlns:rdf='" RDF_NS "'>"
#define RDF_CLOSE "</rdf:RDF>"
#define META_CLOSE "</x:xmpmeta>"
#define DC "xmlns:dc='http://purl.org/dc/elements/1.1/'"

// Everything stays on one line, so the columns in error texts can be worked out. META_OPEN has 36
// characters and RDF_OPEN 65, so the body begins at column 101, counted from 0, where the error
// for the element foo is expected. An unclosed description start tag adds 30, and the mismatched
// closing tag after it is reported at 133, behind its first two characters. Changing one of the
// two macros moves these numbers.
std::string Wrap(const std::string &body)
{
    return META_OPEN RDF_OPEN + body + RDF_CLOSE META_CLOSE;
}

// Number and text are both compared in full, because one number covers different situations: 1710
// stands for several rows here, and 1700 for whatever the XML parser itself rejects.
TEST_F(XmpParseTest, ErrorsWithTheirTexts)
{
    struct Case
    {
        const char *name;
        // Level 2 reports some deviations that level 1 repairs, such as plain text for a Bag, so a
        // row's expected error holds for its level only.
        int checklevel;
        std::string packet;
        int errnum;
        const char *message;
    } cases[] = {
        {"XML syntax", 2, Wrap("<rdf:Description rdf:about=''>"), 1700,
         "Error parsing XML stream: mismatched tag in line 1, column 133"},
        {"empty input", 2, "", 1700,
         "Error parsing XML stream: no element found in line 1, column 0"},
        {"generic description inside a description", 2,
         Wrap("<rdf:Description rdf:about=''><rdf:Description/></rdf:Description>"), 1744,
         "Description node cannot be a direct child of another description node"},
        {"schema description inside a description", 2,
         Wrap("<rdf:Description rdf:about=''><rdf:Description " DC "/></rdf:Description>"), 1746,
         "XMP Schema 'dc' description node cannot be a direct child of another description node"},
        {"text directly inside rdf:RDF", 2, Wrap("loose text"), 1752,
         "Invalid text in non-text XMP node 'rdf:RDF'"},
        {"element of no namespace inside rdf:RDF", 2, Wrap("<foo/>"), 1757,
         "XMP parsing error: unsupported namespace definition for element 'foo' (line 1, column "
         "101)"},
        {"text in a parseType structure", 2,
         Wrap("<rdf:Description rdf:about='' " DC "><dc:source rdf:parseType='Resource'>x"
              "</dc:source></rdf:Description>"),
         1736,
         "Wrong rdf:parseType='Resource' attribute for property node 'dc:source' in schema 'dc'"},
        {"plain text for a Bag at level 2", 2,
         Wrap("<rdf:Description rdf:about='' " DC
              "><dc:subject>one</dc:subject></rdf:Description>"),
         1710,
         "Property 'subject' in predefined XMP schema 'http://purl.org/dc/elements/1.1/'  has "
         "wrong "
         "value type (must be 'rdf:Bag')"},
        {"item directly below an array property", 2,
         Wrap("<rdf:Description rdf:about='' " DC "><dc:subject><rdf:li>a</rdf:li></dc:subject>"
              "</rdf:Description>"),
         1710, "Property 'subject' in predefined XMP schema 'dc'  has wrong value type (must be 'bag')"},
        {"Seq for a Bag property", 2,
         Wrap("<rdf:Description rdf:about='' " DC "><dc:subject><rdf:Seq><rdf:li>a</rdf:li>"
              "</rdf:Seq></dc:subject></rdf:Description>"),
         1710,
         "Property 'subject' in predefined XMP schema 'dc'  has wrong value type (must be 'bag')"},
        {"Seq for a text property", 2,
         Wrap("<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
              "<xmp:CreatorTool><rdf:Seq><rdf:li>a</rdf:li></rdf:Seq></xmp:CreatorTool>"
              "</rdf:Description>"),
         1710,
         "Property 'CreatorTool' in predefined XMP schema 'xmp'  has wrong value type (must be 'Text')"},
        {"extension container under a foreign prefix", 2,
         Wrap("<rdf:Description rdf:about='' xmlns:ps='http://www.aiim.org/pdfa/ns/schema#'/>"),
         1726, "Wrong namespace prefix for extension schema container schema: 'ps'"},
        {"extension container prefix with a foreign URI", 2,
         Wrap("<rdf:Description rdf:about='' xmlns:pdfaSchema='http://e.com/'/>"), 1724,
         "Wrong namespace URI for 'pdfaSchema' value type"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        NewState(PDC_XMP_PAGE, 1, c.checklevel, false);
        EXPECT_EQ(Parse(c.packet), c.errnum);
        EXPECT_EQ(Message(), c.message);
        // The state stays usable after a failed parse.
        EXPECT_EQ(Add("dc", "Title", "after"), 0) << Message();
        // A failed parse must not leave half-built nodes that spoil the output: the value added
        // afterwards has to be accepted and the whole packet written as well-formed XML.
        EXPECT_TRUE(vtest::WellFormed(Packet()));
    }
}

// The plain-text Bag is also a row of the error table above, where level 2 answers with 1710. Here
// only the level changes, and the text ends up as the single item of the array that the property's
// type asks for; for a language alternative the item gets the language x-default.
TEST_F(XmpParseTest, LevelOneRepairsWhatLevelTwoReports)
{
    struct Case
    {
        const char *name;
        std::string packet;
        // The line breaks and indents are part of what is searched for, so these strings follow
        // the layout of the written packet and have to change with it.
        const char *present;
    } cases[] = {
        {"plain text for a Bag",
         Wrap("<rdf:Description rdf:about='' " DC "><dc:subject>one"
              "</dc:subject></rdf:Description>"),
         "<dc:subject>\n            <rdf:Bag>\n              <rdf:li>one</rdf:li>\n"},
        {"plain text for a language alternative",
         Wrap("<rdf:Description rdf:about='' " DC "><dc:rights>r</dc:rights></rdf:Description>"),
         "<rdf:Alt>\n              <rdf:li xml:lang=\"x-default\">r</rdf:li>"},
        {"attribute-form Bag", Wrap("<rdf:Description rdf:about='' " DC " dc:subject='s'/>"),
         "<rdf:li>s</rdf:li>"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        NewState(PDC_XMP_PAGE, 1, 1, false);
        ASSERT_EQ(Parse(c.packet), 0) << Message();
        std::string p = Packet();
        EXPECT_NE(p.find(c.present), std::string::npos) << p;
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

TEST_F(XmpParseTest, RdfRepairsAndWhatLeavesNoTrace)
{
    std::string log = LogWarnings("xmp-1748.log");
    struct Case
    {
        const char *name;
        std::string packet;
        // Only a missing rdf:RDF is worth a warning. A missing x:xmpmeta, comments and the packet
        // wrapper are handled silently.
        bool warns;
    } cases[] = {
        {"description outside rdf:RDF",
         META_OPEN "<rdf:Description rdf:about='x' xmlns:rdf='" RDF_NS "' " DC
                   "><dc:source>s</dc:source></rdf:Description>" META_CLOSE,
         true},
        {"no x:xmpmeta",
         RDF_OPEN "<rdf:Description rdf:about='' " DC
                  "><dc:source>s</dc:source></rdf:Description>" RDF_CLOSE,
         false},
        {"comments and packet wrapper",
         "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><!-- c1 -->" +
             Wrap("<!-- c2 --><rdf:Description rdf:about='' " DC "><!-- c3 --><dc:source>s"
                  "</dc:source></rdf:Description>") +
             "<?xpacket end='w'?>",
         false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log keeps growing over the rows, so its size is taken before parsing and the search
        // below starts there. Otherwise the warning of the first row would be found again for the
        // later ones.
        size_t logged = vtest::ReadFile(log).size();
        NewState();
        ASSERT_EQ(Parse(c.packet), 0) << Message();
        std::string p = Packet();
        // The same description is expected from all rows. In the first one rdf:about='x' comes out
        // empty, and the dc declaration is written again on the description.
        EXPECT_NE(
            p.find(
                "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                "          <dc:source>s</dc:source>\n"),
            std::string::npos)
            << p;
        EXPECT_EQ(p.find("<!--"), std::string::npos);
        EXPECT_EQ(p.find("xpacket end=\"w\""), std::string::npos);
        // The name occurs once in the start tag and once in the end tag, so the second occurrence
        // must also be the last. A nested second rdf:RDF, left over from the repair, would add
        // more.
        EXPECT_EQ(p.find("rdf:RDF", p.find("rdf:RDF") + 1), p.rfind("rdf:RDF")) << "one rdf:RDF";
        EXPECT_TRUE(vtest::WellFormed(p));
        EXPECT_EQ(vtest::ReadFile(log).find("[Warning message 1748: \"XMP metadata was not "
                                            "contained in <rdf:RDF> element (fixed)\"]",
                                            logged) != std::string::npos,
                  c.warns);
    }
}

// Unlike the xpacket instructions, which wrap the packet and are dropped, an instruction inside a
// description is content and has to be written back unchanged.
TEST_F(XmpParseTest, OtherProcessingInstructionsAreKept)
{
    NewState();
    ASSERT_EQ(Parse(Wrap("<rdf:Description rdf:about='' " DC "><?app data?><dc:source>s</dc:source>"
                         "</rdf:Description>")),
              0)
        << Message();
    std::string p = Packet();
    EXPECT_NE(p.find("<?app data?>"), std::string::npos) << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

// The descriptions declare nothing themselves, and each uses a different one of the three
// prefixes, so a declaration lost while rdf:RDF is read shows up as its own missing property.
TEST_F(XmpParseTest, ThreeSchemasDeclaredOnRdfRdfAreAllBound)
{
    NewState();
    ASSERT_EQ(Parse(META_OPEN
                    "<rdf:RDF xmlns:rdf='" RDF_NS "' " DC
                    " xmlns:pdf='http://ns.adobe.com/pdf/1.3/'"
                    " xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
                    "<rdf:Description rdf:about=''><dc:source>a</dc:source></rdf:Description>"
                    "<rdf:Description rdf:about=''><pdf:Keywords>b</pdf:Keywords></rdf:Description>"
                    "<rdf:Description rdf:about=''><xmp:Nickname>c</xmp:Nickname></rdf:Description>"
                    "</rdf:RDF>" META_CLOSE),
              0)
        << Message();
    std::string p = Packet();
    for (const char *s : {"<dc:source>a</dc:source>", "<pdf:Keywords>b</pdf:Keywords>",
                          "<xmp:Nickname>c</xmp:Nickname>"})
        EXPECT_NE(p.find(s), std::string::npos) << s << "\n" << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

// The same prefix for two URIs is legal XML because each declaration ends with its description. In
// the merged packet one prefix can stand for one namespace only, so the first URI keeps my and the
// second becomes my_1, and its properties are renamed to match.
TEST_F(XmpParseTest, PrefixRedeclaredForAnotherNamespaceGetsASuffix)
{
    NewState();
    ASSERT_EQ(
        Parse(Wrap("<rdf:Description rdf:about='' xmlns:my='http://e.com/a/'><my:p>1</my:p>"
                   "</rdf:Description><rdf:Description rdf:about='' xmlns:my='http://e.com/b/'>"
                   "<my:p>2</my:p></rdf:Description>")),
        0)
        << Message();
    EXPECT_STREQ(pdc_xmp_get_schemas_prefix(xmp, "http://e.com/a/"), "my");
    EXPECT_STREQ(pdc_xmp_get_schemas_prefix(xmp, "http://e.com/b/"), "my_1");
    std::string p = Packet();
    EXPECT_NE(p.find("<my_1:p>2</my_1:p>"), std::string::npos) << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

TEST_F(XmpParseTest, ManyColldingPrefixesNeverShareOne)
{
    NewState();
    std::string body;
    // The counter is both the end of the URI and the value of the property. The first description
    // keeps my and number i gets my_i, so the value 149 under my_149 shows that suffixes of three
    // digits work and that the value stayed with its own namespace.
    for (int i = 0; i < 150; ++i)
        body += "<rdf:Description rdf:about='' xmlns:my='http://e.com/" + std::to_string(i) +
                "/'><my:p>" + std::to_string(i) + "</my:p></rdf:Description>";
    ASSERT_EQ(Parse(Wrap(body)), 0) << Message();
    std::string p = Packet();
    EXPECT_TRUE(vtest::WellFormed(p));
    EXPECT_NE(p.find("<my_149:p>149</my_149:p>"), std::string::npos);
}

TEST_F(XmpParseTest, LimitsOnNestingAndDeclarations)
{
    NewState();
    // The description and dc:source are left open. That does not matter, because the depth limit
    // stops the parser while elements are still being opened, long before a missing end tag could
    // count.
    std::string deep = Wrap("<rdf:Description rdf:about='' " DC "><dc:source>");
    std::string open, close;
    for (int i = 0; i < 100000; ++i)
    {
        open += "<a>";
        close += "</a>";
    }
    // Wrap has added the closing tags of rdf:RDF and x:xmpmeta, 22 characters in all. They are cut
    // off again so that the nested elements land inside dc:source.
    std::string packet = deep.substr(0, deep.size() - strlen(RDF_CLOSE META_CLOSE)) + open + close;
    EXPECT_EQ(Parse(packet), 1700);
    EXPECT_NE(Message().find("Error parsing XML stream: elements nested too deeply in line 1"),
              std::string::npos)
        << Message();

    // Both limits raise 1700, as any XML error does, so only the message tells whether the
    // intended limit was hit. Each of the 300 prefixes and URIs is different, since repeating a
    // prefix on one element would be an XML error of its own.
    NewState();
    std::string decls;
    for (int i = 0; i < 300; ++i)
        decls += " xmlns:n" + std::to_string(i) + "='http://e.com/" + std::to_string(i) + "/'";
    EXPECT_EQ(Parse(Wrap("<rdf:Description rdf:about=''" + decls + "/>")), 1700);
    EXPECT_NE(Message().find("too many namespace declarations"), std::string::npos) << Message();
}

// A packet of exactly n bytes: an element padded with white space.
std::string PacketOfSize(size_t n, bool truncate)
{
    // n must be at least the length of head, plus that of tail for a whole packet: the
    // subtractions below are unsigned and would wrap to a huge padding. The smallest size used is
    // 2048, well above both.
    std::string head =
        META_OPEN RDF_OPEN "<rdf:Description rdf:about='' " DC "><dc:source>s</dc:source>";
    std::string tail = "</rdf:Description>" RDF_CLOSE META_CLOSE;
    std::string p = head;
    // A truncated packet has the requested size too, but padding takes the place of the closing
    // tags, so the parser can notice the fault only when it learns that the input has ended.
    if (truncate)
    {
        p.append(n - p.size(), ' ');
        return p;
    }
    p.append(n - p.size() - tail.size(), ' ');
    return p + tail;
}

// An input stream for pdc_xmp_add_packet_stream, which hands the object back to Read as src. The
// object must outlive the call, and it remembers in pos how far it has been read.
struct Chunks
{
    std::string data;
    size_t pos = 0;
    int piece = 2048;
    static int Read(void *src, char *buf, int size)
    {
        Chunks *c = static_cast<Chunks *>(src);
        // The smallest of three limits: the caller's buffer, the piece size and what is left. With
        // 5000 bytes, pieces of 2048 and a buffer at least that large, the calls return 2048,
        // 2048, 904 and then 0, which marks the end.
        int n = (int)std::min<size_t>((size_t)std::min(size, c->piece), c->data.size() - c->pos);
        memcpy(buf, c->data.data() + c->pos, (size_t)n);
        c->pos += (size_t)n;
        return n;
    }
};

TEST_F(XmpParseTest, TruncatedInputFailsAtEveryPieceBoundary)
{
    // 2048 and 4096 are whole multiples of the default piece, so the last piece with data is a
    // full one and the end shows only in the read that returns 0. 5000 ends with a short piece. In
    // both situations the parser must be told that the input is over, or truncated input would
    // pass as complete.
    for (size_t n : {2048u, 4096u, 5000u})
    {
        SCOPED_TRACE(n);
        std::string cut = PacketOfSize(n, true);
        ASSERT_EQ(cut.size(), n);
        NewState();
        EXPECT_EQ(Parse(cut), 1700);
        EXPECT_NE(Message().find("no element found"), std::string::npos) << Message();

        // The same bytes through the stream, with a state of its own so that nothing from the
        // buffer run can influence the result.
        NewState();
        Chunks c;
        c.data = cut;
        size_t got = 0;
        EXPECT_EQ(VTEST_ERRNUM(pdc, got = pdc_xmp_add_packet_stream(xmp, PDC_XMP_ORIGIN_CLIENT, &c,
                                                                    Chunks::Read, "test")),
                  1700);

        std::string whole = PacketOfSize(n, false);
        ASSERT_EQ(whole.size(), n);
        NewState();
        EXPECT_EQ(Parse(whole), 0) << Message();
        EXPECT_NE(Packet().find("<dc:source>s</dc:source>"), std::string::npos);

        NewState();
        // The stream object is used again, so its position has to go back to 0; it still stands
        // where the truncated run stopped reading. With pieces of 1000, the 2048 bytes arrive as
        // 1000, 1000 and 48.
        c.data = whole;
        c.pos = 0;
        c.piece = 1000; // short pieces are not the end either
        ASSERT_EQ(VTEST_ERRNUM(pdc, got = pdc_xmp_add_packet_stream(xmp, PDC_XMP_ORIGIN_CLIENT, &c,
                                                                    Chunks::Read, "test")),
                  0)
            << Message();
        EXPECT_EQ(got, n) << "the bytes parsed";
        EXPECT_NE(Packet().find("<dc:source>s</dc:source>"), std::string::npos);
    }
    NewState();
    Chunks empty;
    // Starts at 1 so that the 0 checked below must come from the call. A stream without data is
    // accepted and counts 0 bytes, whereas an empty buffer is error 1700 in the error table.
    size_t got = 1;
    EXPECT_EQ(VTEST_ERRNUM(pdc, got = pdc_xmp_add_packet_stream(xmp, PDC_XMP_ORIGIN_CLIENT, &empty,
                                                                Chunks::Read, "test")),
              0);
    EXPECT_EQ(got, 0u);
}

TEST_F(XmpParseTest, EntitiesAreNotExpandedFromOutside)
{
    NewState();
    // An external entity is never read: expat reports the reference as undefined or skips it.
    std::string ext = "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY e SYSTEM '/etc/passwd'>]>" +
                      Wrap("<rdf:Description rdf:about='' " DC "><dc:source>&e;</dc:source>"
                           "</rdf:Description>");
    int err = Parse(ext);
    // Both outcomes are allowed, because it is up to expat whether the reference is an error. If
    // parsing succeeds, the written packet must not hold the entry for root with which the
    // password file usually begins.
    if (err == 0)
        EXPECT_EQ(Packet().find("root:"), std::string::npos);
    else
        EXPECT_EQ(err, 1700);

    // Nested entity expansion stops at expat's amplification limit.
    NewState();
    // Each entity from b to k consists of ten references to the one before, so the single
    // reference to k stands for 10 to the power of 10 copies of a, from a packet that is itself
    // tiny.
    std::string bomb = "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaa'>";
    // Runs one letter behind c and is k after the loop, the outermost entity, which the property
    // below refers to.
    char prev = 'a';
    for (char c = 'b'; c <= 'k'; ++c, ++prev)
    {
        bomb += std::string("<!ENTITY ") + c + " '";
        for (int i = 0; i < 10; ++i)
            bomb += std::string("&") + prev + ";";
        bomb += "'>";
    }
    bomb += "]>" + Wrap(std::string("<rdf:Description rdf:about='' " DC "><dc:source>&") + prev +
                        ";</dc:source></rdf:Description>");
    EXPECT_EQ(Parse(bomb), 1700);
    // The word comes from expat's own error text, so this check relies on a library that has the
    // limit.
    EXPECT_NE(Message().find("amplification"), std::string::npos) << Message();
}

// Parsing turns the entities into plain characters, and writing has to turn them back. The quote
// and the less-than sign in the xmp:CreateDate attribute are covered by the check for well-formed
// output, the other two values by their text: escaping twice would give &amp;lt; and escaping too
// little a bare character.
TEST_F(XmpParseTest, ParsedValuesStayEscapedInTheOutput)
{
    NewState();
    ASSERT_EQ(
        Parse(Wrap("<rdf:Description rdf:about='' " DC " xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
                   " xmp:CreateDate='2010-01-01T00:00:00&lt;x&quot;' dc:source='&lt;&amp;&gt;'>"
                   "<dc:coverage>a &lt; b &amp; &quot;c&quot;</dc:coverage></rdf:Description>")),
        0)
        << Message();
    std::string p = Packet();
    EXPECT_NE(p.find("&lt;&amp;&gt;"), std::string::npos) << p;
    EXPECT_NE(p.find("a &lt; b &amp; &quot;c&quot;"), std::string::npos) << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

} // namespace

namespace
{

TEST_F(XmpParseTest, ManySiblingsMergeOnce)
{
    // A long property list merged into one that already holds it: every property once (the
    // merge compares each property with its namesakes only, which keeps it fast).
    std::string body = "<rdf:Description rdf:about='' xmlns:my='http://e.com/my/'>";
    for (int i = 0; i < 40000; ++i)
        body += "<my:p" + std::to_string(i) + ">v</my:p" + std::to_string(i) + ">";
    body += "</rdf:Description>";
    std::string packet = Wrap(body);
    NewState();
    ASSERT_EQ(Parse(packet), 0) << Message();
    // The same packet under another origin, so each of the 40000 properties finds its equal
    // already there. Comparing every one with all the others would take more than a billion steps.
    ASSERT_EQ(Parse(packet, PDC_XMP_ORIGIN_CLIENT_END), 0) << Message();
    std::string p = Packet();
    EXPECT_NE(p.find("<my:p39999>v</my:p39999>"), std::string::npos);
    // First and last occurrence at the same place means a single one. The closing bracket in the
    // search text keeps names such as p01 or p00 from matching.
    EXPECT_EQ(p.find("<my:p0>"), p.rfind("<my:p0>")) << "merged, not repeated";

    NewState();
    std::string atts;
    // The names have to differ, because XML forbids the same attribute twice on one element and
    // that would be reported instead of the limit.
    for (int i = 0; i < 600; ++i)
        atts += " rdf:a" + std::to_string(i) + "='x'";
    EXPECT_EQ(Parse(Wrap("<rdf:Description rdf:about=''" + atts + "/>")), 1700);
    EXPECT_NE(Message().find("too many attributes"), std::string::npos) << Message();
}

} // namespace

namespace
{

// The dc prefix is declared on rdf:RDF only, while the first description declares rdf again with
// the same URI. When that inner declaration goes out of scope, only it may be dropped: the second
// description still needs dc from outside.
TEST_F(XmpParseTest, RdfRedeclaredOnADescriptionKeepsOtherDeclarationsInScope)
{
    NewState();
    ASSERT_EQ(Parse(META_OPEN
                    "<rdf:RDF xmlns:rdf='" RDF_NS "' " DC ">"
                    "<rdf:Description rdf:about='' xmlns:rdf='" RDF_NS "'><dc:source>a</dc:source>"
                    "</rdf:Description>"
                    "<rdf:Description rdf:about=''><dc:coverage>b</dc:coverage></rdf:Description>"
                    "</rdf:RDF>" META_CLOSE),
              0)
        << Message();
    std::string p = Packet();
    EXPECT_NE(p.find("<dc:source>a</dc:source>"), std::string::npos) << p;
    EXPECT_NE(p.find("<dc:coverage>b</dc:coverage>"), std::string::npos) << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

} // namespace

namespace
{

// Typed nodes, as editors write them (Inkscape's cc:Work directly inside rdf:RDF): each is
// read as a description carrying its type as rdf:type, its properties kept, and the packet
// written is well-formed XML.
TEST_F(XmpParseTest, TypedNodesAreDescriptionsWithTheirType)
{
    // A std::string, unlike DC, so it is joined with plus signs at run time. The literals around
    // DC are merged by the compiler first.
    const std::string cc = "xmlns:cc='http://creativecommons.org/ns#'";
    struct Case
    {
        const char *name;
        std::string packet;
        std::vector<const char *> want; // in the written packet
    } cases[] = {
        {"an editor's work and licence",
         Wrap("<cc:Work rdf:about='' " + cc + " " DC "><dc:format>image/svg+xml</dc:format>"
              "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Icons</rdf:li></rdf:Alt></dc:title>"
              "<cc:license rdf:resource='http://e.com/by-sa/'/></cc:Work>"),
         {"<rdf:type rdf:resource=\"http://creativecommons.org/ns#Work\"/>",
          "image/svg+xml</dc:format>", ">Icons</rdf:li>", "http://e.com/by-sa/"}},
        {"one typed node", Wrap("<cc:Work rdf:about='' " + cc + " " DC "><dc:format>a/b</dc:format></cc:Work>"),
         {"<rdf:type rdf:resource=\"http://creativecommons.org/ns#Work\"/>", "a/b</dc:format>"}},
        {"a typed node of an undeclared schema beside a description",
         Wrap("<rdf:Description rdf:about='' " DC "><dc:source>s</dc:source></rdf:Description>"
              "<my:Thing rdf:about='' xmlns:my='http://e.com/my/'><my:p>1</my:p></my:Thing>"),
         {"<rdf:type rdf:resource=\"http://e.com/my/Thing\"/>", "<dc:source>s</dc:source>",
          ">1</"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        NewState();
        ASSERT_EQ(Parse(c.packet), 0) << Message();
        std::string p = Packet();
        for (const char *w : c.want)
            EXPECT_NE(p.find(w), std::string::npos) << w << " in\n" << p;
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

} // namespace

namespace
{

// A packet describes the document only: a description of another resource (an editor's
// licence beside its work) is left out with warning 1760, never merged into the document's,
// whose type stays its own; descriptions of one subject are the document's, and every value
// of a repeated property is kept. The licence's type and properties used to be claimed for
// the document, and only the last of each repeated property kept.
TEST_F(XmpParseTest, DescriptionsOfAnotherResourceAreLeftOut)
{
    const std::string cc = "xmlns:cc='http://creativecommons.org/ns#'";
    // One string serves as the licence's subject, as the link in the work and as part of the
    // expected warning, so the three cannot drift apart. The link belongs to the document and must
    // survive although the description it points to is left out.
    const std::string lic = "http://creativecommons.org/licenses/by-sa/4.0/";
    const std::string licence =
        "<cc:License rdf:about='" + lic + "' " + cc +
        "><cc:permits rdf:resource='http://creativecommons.org/ns#Reproduction'/><cc:permits "
        "rdf:resource='http://creativecommons.org/ns#Distribution'/><cc:permits "
        "rdf:resource='http://creativecommons.org/ns#DerivativeWorks'/><cc:requires "
        "rdf:resource='http://creativecommons.org/ns#Notice'/><cc:requires "
        "rdf:resource='http://creativecommons.org/ns#Attribution'/><cc:requires "
        "rdf:resource='http://creativecommons.org/ns#ShareAlike'/></cc:License>";
    // The plain dc:title and the dc:type given as a resource do not have the predefined array
    // form, so the rows using this text need check level 1, which repairs them.
    const std::string work =
        "<cc:Work rdf:about='' " + cc + " " DC "><dc:format>image/svg+xml</dc:format><dc:type "
        "rdf:resource='http://purl.org/dc/dcmitype/StillImage'/><dc:title>Icon</dc:title>"
        "<cc:license rdf:resource='" + lic + "'/></cc:Work>";
    // With the licence first, the document is still the description with the empty subject, so
    // position does not decide. In the third row the subject is uuid:1 throughout; being the only
    // one, it is taken as the document's, and no warning is expected.
    struct Case
    {
        const char *name;
        std::string packet;
        int warnings;                      // of 1760
        std::vector<std::string> want;     // in the written packet, each once
        std::vector<std::string> unwanted; // nowhere in it
    } cases[] = {
        {"an icon's work and its licence", Wrap(work + licence), 1,
         {"<rdf:type rdf:resource=\"http://creativecommons.org/ns#Work\"/>",
          "rdf:resource=\"" + lic + "\""},
         {"#License", "#Reproduction", "#Notice", "permits", "requires"}},
        {"the licence first", Wrap(licence + work), 1,
         {"<rdf:type rdf:resource=\"http://creativecommons.org/ns#Work\"/>"},
         {"#License", "#Reproduction"}},
        {"one subject named in every description",
         Wrap("<rdf:Description rdf:about='uuid:1' " DC "><dc:format>a/b</dc:format>"
              "</rdf:Description><rdf:Description rdf:about='uuid:1' " + cc +
              "><cc:attributionName>Ann</cc:attributionName></rdf:Description>"),
         0, {"a/b</dc:format>", ">Ann</cc:attributionName>"}, {}},
        {"a repeated property of the document",
         Wrap("<cc:Work rdf:about='' " + cc + "><cc:permits rdf:resource='http://e.com/a'/>"
              "<cc:permits rdf:resource='http://e.com/b'/><cc:permits "
              "rdf:resource='http://e.com/c'/></cc:Work>"),
         0, {"http://e.com/a", "http://e.com/b", "http://e.com/c"}, {}},
    };
    std::string log = LogWarnings("xmp-1760.log");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        size_t logged = vtest::ReadFile(log).size();
        NewState(PDC_XMP_PAGE, 1, 1, false);
        ASSERT_EQ(Parse(c.packet), 0) << Message();
        std::string p = Packet();
        for (const std::string &w : c.want)
        {
            size_t at = p.find(w);
            EXPECT_NE(at, std::string::npos) << w << " in\n" << p;
            // A text that was not found gives npos, and npos + 1 wraps to 0, so this search starts
            // from the beginning, finds nothing again and adds no second failure.
            EXPECT_EQ(p.find(w, at + 1), std::string::npos) << w << " twice in\n" << p;
        }
        for (const std::string &u : c.unwanted)
            EXPECT_EQ(p.find(u), std::string::npos) << u << " in\n" << p;
        std::string logtext = vtest::ReadFile(log).substr(logged);
        int warnings = 0;
        const std::string warning = "[Warning message 1760: \"Description of another resource '" +
                                    lic + "' left out (XMP describes the document only)\"]";
        // Counts the exact warning, with the licence's URI in it, in the part of the log written
        // since this row began. Moving on by one character after each hit keeps the loop from
        // finding the same one again.
        for (size_t at = logtext.find(warning); at != std::string::npos;
             at = logtext.find(warning, at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.warnings) << logtext;
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

// The metadata of an icon Debian ships, as Inkscape writes it: typed nodes read, and at check
// level 1 its plain dc:title and its dc:type given as a resource repaired into a well-formed
// packet, the resource moved to the item. At level 2 those
// two are reported for what they are (1710), no longer the typed node (1757).
TEST_F(XmpParseTest, AnIconsEditorMetadata)
{
    std::string svg = vtest::ReadFile(
        "/usr/share/icons/Adwaita/scalable/legacy/preferences-system-parental-controls-symbolic.svg");
    size_t a = svg.find("<rdf:RDF>"), b = svg.find("</rdf:RDF>");
    ASSERT_NE(b, std::string::npos) << "adwaita-icon-theme is installed by scripts/install-deps";
    // The prefixes used inside the cut-out part must be declared around it, so a new rdf:RDF start
    // tag with rdf, dc and cc replaces the icon's own. The 9 in the substr call is the length of
    // that original tag, which is skipped.
    std::string packet = META_OPEN "<rdf:RDF xmlns:rdf='" RDF_NS "' " DC
                                   " xmlns:cc='http://creativecommons.org/ns#'>" +
                         svg.substr(a + 9, b - a - 9) + RDF_CLOSE META_CLOSE;
    // Level 2 comes first and only has to fail with 1710, which also shows that the typed node was
    // accepted. The repaired packet is then made in a new state at level 1, from the same text.
    NewState(PDC_XMP_PAGE, 1, 2, false);
    EXPECT_EQ(Parse(packet), 1710) << Message();
    NewState(PDC_XMP_PAGE, 1, 1, false);
    ASSERT_EQ(Parse(packet), 0) << Message();
    std::string p = Packet();
    // The dc:type entry includes line breaks and indents: the resource has to sit on the item
    // inside the new Bag, not on the property, and finding the URI alone would not show that.
    for (const char *want : {"<rdf:type rdf:resource=\"http://creativecommons.org/ns#",
                             "image/svg+xml</dc:format>", ">Gnome Symbolic Icons</rdf:li>",
                             "<dc:type>\n            <rdf:Bag>\n              <rdf:li "
                             "rdf:resource=\"http://purl.org/dc/dcmitype/StillImage\"/>",
                             "http://creativecommons.org/licenses/by-sa/4.0/"})
        EXPECT_NE(p.find(want), std::string::npos) << want << " in\n" << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

} // namespace
