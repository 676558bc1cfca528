// Conformance identification and PDF/A extension schemas: the descriptions the library
// embeds, the records built from client descriptions and the check of custom properties.
#include "xmp_test_util.h"
#include "options/pdc_optlist.h"

#include <unistd.h>

namespace
{

using vtest::XmpTest;
using XmpConformanceTest = XmpTest;

// Builds small RDF packets out of string pieces, feeds them to a fresh XMP state and checks the
// error number, the message text and the serialised packet. The helpers nest: list items for
// properties and types go into an extension description, which stands beside a description using
// the custom schema, and one wrapper closes the packet. Each scenario starts with NewState, whose
// last three arguments set the part, the level and whether the document is PDF/A. Some errors
// arise while parsing and others only when the packet is finished, so the order of parsing,
// checking and serialising matters.
#define RDF_NS "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
// Starts with a space so that it can follow rdf:about='' directly. It has to stay a macro of
// string literals, because the packets below join it to neighbouring literals at compile time.
#define EXT_NS                                                                                     \
    " xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"                                \
    " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"                                      \
    " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'"                                  \
    " xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#'"                                          \
    " xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#'"

// The body goes in as it is, without escaping, so callers must pass complete elements. A body may
// hold several descriptions one after another, which is how a schema and its use share one packet.
std::string Wrap(const std::string &body)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='" RDF_NS "'>" + body +
           "</rdf:RDF></x:xmpmeta>";
}

// The default category is one the library accepts. The value is case-sensitive: passing "Internal"
// is how the tests below provoke error 1708. The type is free text, so "bag MyType" or an
// undescribed name can be tried too.
std::string Property(const std::string &name, const std::string &type,
                     const std::string &category = "internal")
{
    return "<rdf:li rdf:parseType='Resource'><pdfaProperty:category>" + category +
           "</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description>"
           "<pdfaProperty:name>" +
           name + "</pdfaProperty:name><pdfaProperty:valueType>" + type +
           "</pdfaProperty:valueType></rdf:li>";
}

// One extension description of a schema with the given property items and value types.
std::string Extension(const std::string &uri, const std::string &prefix,
                      const std::string &properties, const std::string &types = "")
{
    // The opening tags run Description, schemas, Bag, li. The item then lists namespace, prefix,
    // schema name and the property sequence, and stays open so that value types can still be added
    // to the same item.
    std::string s = "<rdf:Description rdf:about=''" EXT_NS
                    "><pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
                    "<pdfaSchema:namespaceURI>" +
                    uri + "</pdfaSchema:namespaceURI><pdfaSchema:prefix>" + prefix +
                    "</pdfaSchema:prefix><pdfaSchema:schema>s</pdfaSchema:schema>"
                    "<pdfaSchema:property><rdf:Seq>" +
                    properties + "</rdf:Seq></pdfaSchema:property>";
    // With no types the whole valueType element is left out, rather than written with an empty
    // sequence, so plain schemas are tested without it.
    if (!types.empty())
        s += "<pdfaSchema:valueType><rdf:Seq>" + types + "</rdf:Seq></pdfaSchema:valueType>";
    // Closes the four elements left open above in reverse order; a change to the opening part
    // needs the matching change here.
    return s + "</rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>";
}

// Describes a structured type with exactly one field. The field type is not checked here, so a
// name described nowhere, such as "OtherType", yields a packet that must fail with error 1722.
std::string Type(const std::string &name, const std::string &uri, const std::string &prefix,
                 const std::string &field, const std::string &fieldtype)
{
    return "<rdf:li rdf:parseType='Resource'><pdfaType:description>t</pdfaType:description>"
           "<pdfaType:namespaceURI>" +
           uri + "</pdfaType:namespaceURI><pdfaType:prefix>" + prefix +
           "</pdfaType:prefix><pdfaType:type>" + name +
           "</pdfaType:type><pdfaType:field><rdf:Seq><rdf:li rdf:parseType='Resource'>"
           "<pdfaField:description>f</pdfaField:description><pdfaField:name>" +
           field + "</pdfaField:name><pdfaField:valueType>" + fieldtype +
           "</pdfaField:valueType></rdf:li></rdf:Seq></pdfaType:field></rdf:li>";
}

// Ends in '/', as the namespace rule behind message 1758 demands for PDF/A-2. Without the slash
// the rows about other errors would stop at that one first.
const char kMy[] = "http://example.com/my/";

// Binds the prefix "my" to the same namespace the tests pass to Extension, so the properties given
// here are matched with that description. The first literal is turned into a std::string because
// two character pointers cannot be added.
std::string Custom(const std::string &props)
{
    return std::string("<rdf:Description rdf:about='' xmlns:my='") + kMy + "'>" + props +
           "</rdf:Description>";
}

// Sets a conformance word, adds the identification properties that belong to its claims and looks
// at the result. Extension descriptions are expected just in the rows that claim PDF/A; the other
// standards alone write their properties without one.
TEST_F(XmpConformanceTest, LibraryDescriptionsFollowTheClaims)
{
    struct Case
    {
        const char *name;
        bool pdfa;
        // The bits also decide which properties the loop adds. 0x30F contains 0x300 and 0xF, so
        // the pdfaid and pdfxid blocks both run; 0x100300 runs the pdfaid and pdfuaid blocks.
        pdc_uint32 word;
        // Both are plain substrings of the packet. A bare prefix such as "pdfvtid" as the absent
        // text also rules out a leftover namespace declaration, not just a property.
        const char *present, *absent;
    } cases[] = {
        {"PDF/A-2b with PDF/X-4 embeds the pdfxid description", true, 0x30F,
         "<pdfaSchema:prefix>pdfxid</pdfaSchema:prefix>", "pdfvtid"},
        {"PDF/X-4 alone embeds nothing", false, 0xF, "<pdfxid:GTS_PDFXVersion>PDF/X-4<",
         "pdfaExtension"},
        {"PDF/UA alone: pdfuaid:part and no description", false, 0x100000,
         "<pdfuaid:part>1</pdfuaid:part>", "pdfaExtension"},
        {"PDF/VT alone: pdfvtid properties and no description", false, 0x10000,
         "<pdfvtid:GTS_PDFVTVersion>PDF/VT-1<", "pdfaExtension"},
        {"PDF/A with PDF/UA embeds the pdfuaid description", true, 0x100300,
         "<pdfaProperty:name>corr</pdfaProperty:name>", "pdfxid"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The PDF/A flag is passed apart from the word, so a row must keep them in step: it is
        // true exactly where the word has bits of 0x300.
        NewState(PDC_XMP_DOCUMENT, 2, 3, c.pdfa);
        ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_set_conformance(xmp, c.word)), 0) << Message();
        // Either bit is enough here, whereas the next test wants all four bits of 0xF. A word with
        // just some of those would add no pdfxid property.
        if (c.word & 0x300)
        {
            ASSERT_EQ(Add("pdfaid", "part", "2"), 0) << Message();
            ASSERT_EQ(Add("pdfaid", "conformance", "B"), 0);
        }
        if ((c.word & 0xF) == 0xF)
        {
            ASSERT_EQ(Add("pdf", "Trapped", "False"), 0);
            ASSERT_EQ(Add("pdfxid", "GTS_PDFXVersion", "PDF/X-4"), 0);
        }
        if (c.word & 0x10000)
        {
            ASSERT_EQ(Add("pdfvtid", "GTS_PDFVTVersion", "PDF/VT-1"), 0);
        }
        if (c.word & 0x100000)
        {
            ASSERT_EQ(Add("pdfuaid", "part", "1"), 0);
        }
        // Serialising comes after the last Add, so the text searched below holds both the
        // descriptions and the identification properties.
        std::string p = XmpTest::Packet();
        EXPECT_NE(p.find(c.present), std::string::npos) << p;
        EXPECT_EQ(p.find(c.absent), std::string::npos) << p;
        // The substring checks would miss a broken nesting or an undeclared prefix, so the packet
        // is also parsed as a whole.
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

// The claim is widened on one state without a new NewState, since the point is what the earlier
// calls leave behind: the record count goes from 0 to 2 and stays at 2 when the same word is set
// again.
TEST_F(XmpConformanceTest, DescriptionIsAddedOnceWhenTheClaimGrows)
{
    NewState(PDC_XMP_DOCUMENT, 2, 3, true);
    // The state is a PDF/A one, but this word has no bit of 0x300, so no description is due yet.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_set_conformance(xmp, 0xF)), 0);
    EXPECT_EQ(xmp->extschemas.count, 0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_set_conformance(xmp, 0x30F)), 0) << Message();
    EXPECT_EQ(xmp->extschemas.count, 2);
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_set_conformance(xmp, 0x30F)), 0);
    EXPECT_EQ(xmp->extschemas.count, 2);
    std::string p = XmpTest::Packet();
    size_t first = p.find("<pdfaSchema:prefix>pdfxid</pdfaSchema:prefix>");
    EXPECT_NE(first, std::string::npos);
    // The search resumes one character after the first hit, so a second copy would be found. If
    // the first search failed, npos + 1 wraps to 0 and this one covers the whole packet, but the
    // check before it has already reported the failure.
    EXPECT_EQ(p.find("<pdfaSchema:prefix>pdfxid</pdfaSchema:prefix>", first + 1),
              std::string::npos);
    EXPECT_TRUE(vtest::WellFormed(p));
}

TEST_F(XmpConformanceTest, UnclaimedIdentificationIsNotWritten)
{
    // No conformance word is set and the PDF/A flag is off, so the pdfaid and pdfe properties
    // parsed next have no claim behind them. Parsing accepts them; they are dropped on output.
    NewState(PDC_XMP_DOCUMENT, 1, 2, false);
    ASSERT_EQ(
        Parse(Wrap("<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'"
                   " xmlns:pdfe='http://www.aiim.org/pdfe/ns/id/'>"
                   "<pdfaid:part>1</pdfaid:part><pdfe:ISOPDFEVersion>x</pdfe:ISOPDFEVersion>"
                   "</rdf:Description>")),
        0)
        << Message();
    // Gives the packet something that must survive. Without it the two absence checks would also
    // pass on an empty packet.
    ASSERT_EQ(Add("dc", "Title", "kept"), 0);
    std::string p = XmpTest::Packet();
    EXPECT_EQ(p.find("pdfaid"), std::string::npos) << p;
    EXPECT_EQ(p.find("pdfe"), std::string::npos) << p;
    EXPECT_NE(p.find(">kept<"), std::string::npos);
    EXPECT_TRUE(vtest::WellFormed(p));
}

TEST_F(XmpConformanceTest, ExtensionSchemaValidation)
{
    // Describes "prop" and nothing else, so one row can use it as the good case and another can
    // add "my:other" to get error 1728.
    const std::string described = Extension(kMy, "my", Property("prop", "Text"));
    struct Case
    {
        const char *name;
        int part;
        // Just the body; the loop puts it through Wrap.
        std::string packet;
        bool at_parse; // raised while parsing, not when the packet is finished
        // Zero means the row must succeed, and its message is then not compared. The row that only
        // warns also has zero, and its text is looked for in the log instead.
        int errnum;
        const char *message;
    } cases[] = {
        {"described custom schema", 2, described + Custom("<my:prop>v</my:prop>"), false, 0, ""},
        {"property names ignore white space", 2,
         Extension(kMy, "my", Property("p rop", "Text")) + Custom("<my:prop>v</my:prop>"), false, 0,
         ""},
        {"array forms of a described custom type", 2,
         Extension(kMy, "my", Property("prop", "bag MyType"),
                   Type("MyType", "http://example.com/t/", "t", "f", "Text")) +
             Custom("<my:prop><rdf:Bag><rdf:li>v</rdf:li></rdf:Bag></my:prop>"),
         false, 0, ""},
        {"custom schema without description", 2, Custom("<my:prop>v</my:prop>"), false, 1704,
         "PDF/A extension schema 'my' doesn't have description embedded"},
        {"property not described", 2,
         described + Custom("<my:prop>v</my:prop><my:other>w</my:other>"), false, 1728,
         "Description of extended property 'my:other' missing in embedded extension schema 'my' "
         "description"},
        {"custom property of a predefined schema", 2,
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
         "<dc:mine>v</dc:mine></rdf:Description>",
         false, 1738,
         "Custom property for predefined schema 'dc' doesn't have description embedded"},
        {"predefined schema with a description that lacks the property", 2,
         Extension("http://purl.org/dc/elements/1.1/", "dc", Property("mine", "Text")) +
             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
             "<dc:other>v</dc:other></rdf:Description>",
         false, 1730,
         "Description of extended property 'dc:other' missing in embedded extension of predefined "
         "schema 'dc' description"},
        {"structured custom type holding text", 2,
         Extension(kMy, "my", Property("prop", "MyType"),
                   Type("MyType", "http://example.com/t/", "t", "f", "Text")) +
             Custom("<my:prop>plain</my:prop>"),
         false, 1734, "Structured custom value type for property 'my:prop' not used correctly"},
        {"empty schemas bag", 2,
         "<rdf:Description rdf:about=''" EXT_NS "><pdfaExtension:schemas><rdf:Bag/>"
         "</pdfaExtension:schemas></rdf:Description>",
         true, 1708,
         "Property 'schemas' in predefined XMP schema 'pdfaExtension' for PDF/A has wrong value "
         "type "
         "(must be 'Bag')"},
        {"category in another case", 2,
         Extension(kMy, "my", Property("prop", "Text", "Internal")) +
             Custom("<my:prop>v</my:prop>"),
         true, 1708,
         "Property 'category' in predefined XMP schema 'pdfaExtension' for PDF/A has wrong value "
         "type "
         "(must be 'internal, external')"},
        {"custom type not described", 2,
         Extension(kMy, "my", Property("prop", "mytype"),
                   Type("MyType", "http://example.com/t/", "t", "f", "Text")),
         true, 1720,
         "Description of custom value type 'mytype' missing in PDF/A ValueType Value Type"},
        {"custom field type not described", 2,
         Extension(kMy, "my", Property("prop", "MyType"),
                   Type("MyType", "http://example.com/t/", "t", "f", "OtherType")),
         true, 1722,
         "Description of custom value type 'OtherType' missing in PDF/A Field Value Type"},
        {"missing property field", 2,
         Extension(kMy, "my",
                   "<rdf:li rdf:parseType='Resource'><pdfaProperty:category>internal"
                   "</pdfaProperty:category></rdf:li>"),
         true, 1714,
         "Required property 'pdfaProperty:description' missing in PDF/A Property Value Type"},
        {"namespace ending in PDF/A-2", 2, Extension("urn:abc", "my", Property("prop", "Text")),
         true, 1758,
         "Namespace URI 'urn:abc' with prefix 'my' must end in '/' or '#' in PDF/A-2 and PDF/A-3"},
        {"namespace ending in PDF/A-1 only warns", 1,
         Extension("urn:abc", "my", Property("prop", "Text")), true, 0, ""},
        {"property allowed only from PDF/A-2 on", 1,
         "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
         "<xmp:Label>l</xmp:Label></rdf:Description>",
         true, 1754, "Property 'Label' in predefined schema 'xmp' not allowed in PDF/A-1"},
        {"unknown element in a description item", 2,
         "<rdf:Description rdf:about=''" EXT_NS "><pdfaExtension:schemas><rdf:Bag>"
         "<rdf:li rdf:parseType='Resource'><pdfaSchema:bogus>x</pdfaSchema:bogus></rdf:li>"
         "</rdf:Bag></pdfaExtension:schemas></rdf:Description>",
         true, 1706, "Forbidden property 'bogus' in predefined schema 'pdfaExtension' for PDF/A"},
        {"a schema needing a description in PDF/A-1", 1,
         "<rdf:Description rdf:about='' xmlns:xmpDM='http://ns.adobe.com/xmp/1.0/DynamicMedia/'>"
         "<xmpDM:comment>c</xmpDM:comment></rdf:Description>",
         true, 1756, "Schema 'xmpDM' requires extension schema description in PDF/A-1"},
    };
    // Set up once before the loop, so the warnings of all rows collect in one file.
    std::string log = LogWarnings("xmp-1758.log");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Remembers where the log ends before this row runs. The search further down starts there,
        // so text logged by an earlier row cannot satisfy it.
        size_t logged = vtest::ReadFile(log).size();
        NewState(PDC_XMP_DOCUMENT, c.part, 3, true);
        int err = Parse(Wrap(c.packet));
        // Finishing runs only for rows expecting a late result, and only if parsing passed.
        // "Custom schema without description" parses with 0 and gets 1704 here. An unexpected
        // parse error stays in err and fails the comparison, as does a row marked at_parse that
        // parses without its error.
        if (!c.at_parse && err == 0)
            err = VTEST_ERRNUM(pdc, pdc_xmp_finish_packet(xmp, "D:20260101000000Z"));
        EXPECT_EQ(err, c.errnum) << Message();
        if (c.errnum != 0)
        {
            EXPECT_EQ(Message(), c.message);
        }
        // Selects one row, the PDF/A-1 packet with the "urn:abc" namespace. The same namespace
        // raises error 1758 in PDF/A-2, while here it must leave a warning of that number and let
        // parsing succeed.
        if (c.part == 1 && c.errnum == 0 && c.packet.find("urn:abc") != std::string::npos)
        {
            EXPECT_NE(vtest::ReadFile(log).find("[Warning message 1758: \"Namespace URI 'urn:abc' "
                                                "with prefix 'my' must end in '/' or '#' in "
                                                "PDF/A-2 and PDF/A-3\"]",
                                                logged),
                      std::string::npos);
        }
        // Rows with at_parse false have already been finished at this point, so they also show
        // that a finished state can still be serialised.
        if (err == 0)
        {
            EXPECT_TRUE(vtest::WellFormed(XmpTest::Packet()));
        }
    }
    // The loop uses EXPECT checks only, so a failing row does not return early and the log is
    // still removed.
    unlink(log.c_str());
}

// Compares three moments: an explicit check straight after parsing, the check at the end, and
// level 1, where the same mistakes go unreported.
TEST_F(XmpConformanceTest, SelfContainedChecksAtOnceAndLevelOneNever)
{
    NewState(PDC_XMP_DOCUMENT, 2, 3, true);
    ASSERT_EQ(Parse(Wrap(Custom("<my:prop>v</my:prop>"))), 0) << Message();
    // Parsing alone accepted the undescribed schema. This call raises the error at once, with the
    // number that finishing the packet gives in the table above.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_check_selfcontained(xmp)), 1704);

    // A description arriving with a later packet satisfies the check at the end.
    NewState(PDC_XMP_DOCUMENT, 2, 3, true);
    // The property comes first and its description in a second packet. No check may run between
    // the two calls, or it would raise 1704 as above.
    ASSERT_EQ(Parse(Wrap(Custom("<my:prop>v</my:prop>"))), 0) << Message();
    ASSERT_EQ(Parse(Wrap(Extension(kMy, "my", Property("prop", "Text")))), 0) << Message();
    std::string p = XmpTest::Packet();
    EXPECT_TRUE(vtest::WellFormed(p));

    // Level 1 instead of 3. The packet joins several faults: the category "Internal", a stray
    // element among the value types and the undescribed "my:other". At level 3 the first gives
    // 1708 and the last 1728; here parsing and serialising both go through.
    NewState(PDC_XMP_DOCUMENT, 2, 1, true);
    ASSERT_EQ(Parse(Wrap(Extension(kMy, "my", Property("prop", "Text", "Internal"), "<x/>") +
                         Custom("<my:prop>v</my:prop><my:other>w</my:other>"))),
              0)
        << Message();
    EXPECT_TRUE(vtest::WellFormed(XmpTest::Packet()));
}

// Repeats one description within a packet and across origins. The number of records may grow with
// a further origin, but the written packet must still describe the namespace once.
TEST_F(XmpConformanceTest, RepeatedDescriptionsBuildOneRecordPerOrigin)
{
    const std::string ext = Extension(kMy, "my", Property("prop", "Text"));
    NewState(PDC_XMP_DOCUMENT, 2, 3, true);
    // Two equal descriptions in one packet are folded into one record.
    ASSERT_EQ(Parse(Wrap(ext + ext)), 0) << Message();
    EXPECT_EQ(xmp->extschemas.count, 1);
    ASSERT_EQ(Parse(Wrap(ext), PDC_XMP_ORIGIN_CLIENT), 0) << Message();
    EXPECT_EQ(xmp->extschemas.count, 1);
    // The later client origin gets a record of its own, raising the count from 1 to 2, although
    // the description is the same.
    ASSERT_EQ(Parse(Wrap(ext), PDC_XMP_ORIGIN_CLIENT_END), 0) << Message();
    EXPECT_EQ(xmp->extschemas.count, 2);
    std::string p = XmpTest::Packet();
    // The closing '<' in the pattern ties it to the full namespace, so a longer one with the same
    // start would not count. Two records exist by now, yet a second hit must not be found.
    size_t first = p.find("<pdfaSchema:namespaceURI>http://example.com/my/<");
    EXPECT_NE(first, std::string::npos) << p;
    EXPECT_EQ(p.find("<pdfaSchema:namespaceURI>http://example.com/my/<", first + 1),
              std::string::npos)
        << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

} // namespace
