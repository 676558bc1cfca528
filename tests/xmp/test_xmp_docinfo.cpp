// Document information in XMP: the mapping rows, PDF dates, custom keys and which source
// wins when a property arrives twice.
#include "xmp_test_util.h"

namespace
{

using vtest::XmpTest;
using XmpDocinfoTest = XmpTest;

// Checks how document information becomes XMP, in two groups. Date conversion, key checking and
// the mapping lookup are called directly, the first two on a core of their own. The remaining
// tests put information entries and client packets into the fixture's XMP state and search the
// serialised text. NewState gives a state without presets for most of them; those concerned with
// identifiers and dates delete the fixture's state and create a packet in its place. Entries go in
// before serialising, because that step also writes the current dates of a document packet.
TEST(XmpDates, PdfDatesBecomeXmpDates)
{
    // Counts the live blocks of the core made from it, which lets the end of the test show that
    // each converted string was freed.
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();
    struct Case
    {
        // Missing parts become the first month or day, or zero: "D:20101" drops its lone month
        // digit and gives January. Offsets beyond the range wrap by 24 hours, so +20 becomes -04
        // while the clock digits stay, and +14'30' is cut to +14:00. In "191000102030405" the year
        // is 1900 + 100 = 2000. Text with no four-digit year, such as "D:201", comes back
        // unchanged, prefix included.
        const char *in, *out;
    } cases[] = {
        {"D:20100102030405+01'00'", "2010-01-02T03:04:05+01:00"},
        {"D:20100102030405Z", "2010-01-02T03:04:05+00:00"},
        {"D:20100102030405-05'30'", "2010-01-02T03:04:05-05:30"},
        {"2010-01-02", "2010-01-02"},
        {"D:2010", "2010-01-01T00:00:00+00:00"},
        // Eight digits keep their four-digit year (no three-digit-year repair).
        {"D:20100102", "2010-01-02T00:00:00+00:00"},
        {"D:201001", "2010-01-01T00:00:00+00:00"},
        {"D:2010010203", "2010-01-02T03:00:00+00:00"},
        {"D:201001020304", "2010-01-02T03:04:00+00:00"},
        {"D:20101", "2010-01-01T00:00:00+00:00"},
        // Fifteen digits starting "19": a year written as 19 and a three-digit count.
        {"D:191000102030405Z", "2000-01-02T03:04:05+00:00"},
        {"D:20100102030405+20'00'", "2010-01-02T03:04:05-04:00"},
        {"D:20100102030405-20'00'", "2010-01-02T03:04:05+04:00"},
        {"D:20100102030405+14'30'", "2010-01-02T03:04:05+14:00"},
        // Missing minutes of the offset.
        {"D:20100102030405+01", "2010-01-02T03:04:05+01:00"},
        {"D:20100102030405+01'", "2010-01-02T03:04:05+01:00"},
        {"D:20100102030405+", "2010-01-02T03:04:05+00:00"},
        {"20100102030405Z", "2010-01-02T03:04:05+00:00"},
        {"2010-01-02T03:04:05Z", "2010-01-02T03:04:05Z"},
        {"D:1", "D:1"},
        {"D:201", "D:201"},
    };
    for (const Case &c : cases)
    {
        char *out = nullptr;
        // The assignment stands inside the macro so that an error raised by the conversion is
        // turned into a number instead of leaving the test.
        ASSERT_EQ(VTEST_ERRNUM(pdc, out = pdc_xmp_convert_date(pdc, c.in)), 0);
        EXPECT_STREQ(out, c.out) << c.in;
        // The caller owns the result even when the text came back unchanged, as for "D:1".
        pdc_free(pdc, out);
    }
    // Empty and null input both give null, not an empty string, so there is nothing to free.
    EXPECT_EQ(pdc_xmp_convert_date(pdc, ""), nullptr);
    EXPECT_EQ(pdc_xmp_convert_date(pdc, nullptr), nullptr);
    pdc_delete_core(pdc);
    // Read only after the core is deleted; a string left unfreed above would keep the count over
    // zero.
    EXPECT_EQ(env.live, 0);
}

// Besides control and non-ASCII bytes, the key must not contain a space or a character with a
// meaning in XML, since it becomes an element name. Letters, digits, '_', '-' and '.' pass.
TEST(XmpDocinfo, CustomKeysAllowPrintableAsciiOnly)
{
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();
    struct Case
    {
        const char *key;
        // A printable offender is quoted as it is, another one as a hexadecimal escape: a tab
        // gives '\x09'. For the two-byte letter in the last row only its first byte, '\xC3', is
        // named. The key itself is repeated unchanged.
        const char *message; // null: accepted
    } cases[] = {
        {"MyKey", nullptr},
        {"My_Key-1.2", nullptr},
        {"My Key", "Invalid character ' ' in custom document info key 'My Key'"},
        {"a<b", "Invalid character '<' in custom document info key 'a<b'"},
        {"q\"", "Invalid character '\"' in custom document info key 'q\"'"},
        {"amp&", "Invalid character '&' in custom document info key 'amp&'"},
        {"ap'", "Invalid character ''' in custom document info key 'ap''"},
        {"tab\t", "Invalid character '\\x09' in custom document info key 'tab\t'"},
        {"caf\xC3\xA9", "Invalid character '\\xC3' in custom document info key 'caf\xC3\xA9'"},
    };
    for (const Case &c : cases)
    {
        // The length is passed beside the pointer, so it has to be the byte count, not the number
        // of letters.
        int err = VTEST_ERRNUM(pdc, pdc_xmp_check_infokey(pdc, c.key, strlen(c.key)));
        if (c.message == nullptr)
        {
            EXPECT_EQ(err, 0) << c.key;
            continue;
        }
        EXPECT_EQ(err, 1750) << c.key;
        // Has to follow the failing call directly, as the core holds the message of its latest
        // error.
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.message);
    }
    pdc_delete_core(pdc);
}

// Pins the table that ties an information key and a prefix to an XMP property. "Title" has three
// rows: dc maps it to "title", while pdf and xap keep "Title".
TEST(XmpDocinfo, MappingRowsForKeyAndPrefix)
{
    struct Case
    {
        const char *key, *prefix, *property;
        // Compared as whole values, not bit by bit, so adding or dropping a single flag in a row
        // makes this test fail.
        pdc_uint32 type, usage;
    } cases[] = {
        {"Title", "dc", "title", 0x401840, 0x2},
        {"Title", "pdf", "Title", 0x400008, 0x2},
        {"Title", "xap", "Title", 0x401840, 0x1},
        {"Author", "dc", "creator", 0x401010, 0x2},
        {"Author", "pdf", "Author", 0x400008, 0x2},
        {"Subject", "dc", "description", 0x401840, 0x2},
        {"Keywords", "pdf", "Keywords", 0x400008, 0x2},
        {"Keywords", "dc", "subject", 0x401020, 0x2},
        {"Creator", "xmp", "CreatorTool", 0x400008, 0x2},
        {"Producer", "pdf", "Producer", 0x200008, 0x2},
        {"CreationDate", "xmp", "CreateDate", 0x200100, 0x2},
        {"ModDate", "xmp", "ModifyDate", 0x200100, 0x2},
        {"Trapped", "pdf", "Trapped", 0x400008, 0x102},
        {"GTS_PDFXVersion", "pdfxid", "GTS_PDFXVersion", 0x400008, 0x302},
        {"GTS_PDFXConformance", "pdfx", "GTS_PDFXConformance", 0x400008, 0x300},
        {"part", "pdfaid", "part", 0x400008, 0x42},
        {"conformance", "pdfaid", "conformance", 0x400008, 0x42},
        {"MetadataDate", "xmp", "MetadataDate", 0x200100, 0x2},
        {"DocumentID", "xmpMM", "DocumentID", 0x100200, 0x2},
        {"InstanceID", "xapMM", "InstanceID", 0x200200, 0x1},
    };
    for (const Case &c : cases)
    {
        const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_key(c.key, c.prefix);
        // Stops the test on a missing row, because the next checks read through the pointer.
        ASSERT_NE(row, nullptr) << c.key << " " << c.prefix;
        EXPECT_STREQ(row->property, c.property);
        EXPECT_EQ(row->type, c.type) << c.key << " " << c.prefix;
        EXPECT_EQ(row->usage, c.usage) << c.key << " " << c.prefix;
    }
    // Without a prefix the dc row is the one returned for "Title", although pdf and xap rows exist
    // as well.
    EXPECT_STREQ(pdc_xmp_find_docinfo_key("Title", nullptr)->prefix, "dc");
    EXPECT_EQ(pdc_xmp_find_docinfo_key("MyKey", nullptr), nullptr);
    EXPECT_EQ(pdc_xmp_find_docinfo_key("", nullptr), nullptr);
    // The lookup in the other direction: from property name and namespace back to the information
    // key, here from "CreateDate" to "CreationDate".
    const pdc_xmp_docinfo_def *row =
        pdc_xmp_find_docinfo_property("CreateDate", "http://ns.adobe.com/xap/1.0/");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->key, "CreationDate");
    // Namespaces are compared exactly. The same one without its final slash finds nothing.
    EXPECT_EQ(pdc_xmp_find_docinfo_property("CreateDate", "http://ns.adobe.com/xap/1.0"), nullptr);
}

TEST_F(XmpDocinfoTest, CustomKeyIsAPdfxPropertyOutsidePdfAOnly)
{
    NewState(PDC_XMP_DOCUMENT, 1, 2, false);
    // With no prefix given, a key outside the mapping table becomes a property in the pdfx
    // namespace.
    ASSERT_EQ(Add(nullptr, "MyKey", "my value"), 0) << Message();
    std::string p = Packet();
    // The pattern includes the line break and the indentation, so a change in the layout of the
    // output breaks this check even if the XML means the same.
    EXPECT_NE(
        p.find("<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">\n"
               "          <pdfx:MyKey>my value</pdfx:MyKey>\n"),
        std::string::npos)
        << p;
    EXPECT_TRUE(vtest::WellFormed(p));

    // The same entry in a PDF/A state. Add still reports success; the property is left out when
    // the packet is written, which is why the checks look at the text and not at an error.
    NewState(PDC_XMP_DOCUMENT, 1, 2, true);
    ASSERT_EQ(Add(nullptr, "MyKey", "my value"), 0);
    // The xap forms and GTS_PDFXConformance are never written in PDF/A.
    ASSERT_EQ(Add("xap", "Title", "t"), 0);
    ASSERT_EQ(Add("pdfx", "GTS_PDFXConformance", "PDF/X-1a:2001"), 0);
    p = Packet();
    EXPECT_EQ(p.find("MyKey"), std::string::npos) << p;
    // Works as a test for the xap title because no other title was added to this state.
    EXPECT_EQ(p.find("Title"), std::string::npos) << p;
    EXPECT_EQ(p.find("GTS_PDFXConformance"), std::string::npos) << p;
}

TEST_F(XmpDocinfoTest, EscapedValuesAreStoredAsGiven)
{
    NewState();
    // A heap copy is needed: the escaping gets the address of the pointer and puts the longer text
    // in its place.
    char *value = pdc_strdup(pdc, "A & B\nnext");
    ASSERT_TRUE(pdc_xmp_escape_value(pdc, &value, pdc_true));
    EXPECT_STREQ(value, "A &amp; B&#x0A;next");
    // The value is already escaped, and Add must not do it again, or the packet would contain
    // "&amp;amp;".
    ASSERT_EQ(Add("dc", "Subject", value), 0);
    // Freed before the packet is written, so the state must hold its own copy of the text.
    pdc_free(pdc, value);
    std::string p = Packet();
    EXPECT_NE(p.find(">A &amp; B&#x0A;next</rdf:li>"), std::string::npos) << p;
    EXPECT_TRUE(vtest::WellFormed(p));
}

// Shows how the attribute text of a title item is read, including incomplete text. The missing and
// the empty text differ: null gives the default xml:lang="x-default", while "" gives an item with
// no attributes.
TEST_F(XmpDocinfoTest, AttributeTextSetsItemAttributes)
{
    struct Case
    {
        const char *attributes;
        // The expected item is written in normal form: xml:lang=en gains its quotes, and a value
        // with no closing quote runs to the end of the text and is then closed.
        const char *item;
    } cases[] = {
        {nullptr, "<rdf:li xml:lang=\"x-default\">Report</rdf:li>"},
        {"xml:lang=\"x-default\"", "<rdf:li xml:lang=\"x-default\">Report</rdf:li>"},
        {"xml:lang=\"de\" a=\"b\"", "<rdf:li xml:lang=\"de\" a=\"b\">Report</rdf:li>"},
        {"xml:lang=en", "<rdf:li xml:lang=\"en\">Report</rdf:li>"},
        // A name without "=" ends the text; nothing is read past it.
        {"xml:lang=\"de\" trailing", "<rdf:li xml:lang=\"de\">Report</rdf:li>"},
        {"noequals", "<rdf:li>Report</rdf:li>"},
        {"a=\"unterminated", "<rdf:li a=\"unterminated\">Report</rdf:li>"},
        {"", "<rdf:li>Report</rdf:li>"},
    };
    for (const Case &c : cases)
    {
        // A new state for each row, so a title from the row before cannot match the item.
        NewState();
        ASSERT_EQ(Add("dc", "Title", "Report", c.attributes), 0) << Message();
        std::string p = Packet();
        // The text may be null in the first row, and a null character pointer must not be
        // streamed.
        EXPECT_NE(p.find(c.item), std::string::npos) << (c.attributes ? c.attributes : "") << p;
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

// Title, identifier and producer compete with values that the tests or the library set. The rights
// entry has no rival in any row, so it shows that a merge leaves other client properties alone.
const char kClientTitle[] =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
    "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Client</rdf:li></rdf:Alt></dc:title>"
    "<xmpMM:DocumentID>uuid:client</xmpMM:DocumentID>"
    "<pdf:Producer>Client producer</pdf:Producer>"
    "<dc:rights><rdf:Alt><rdf:li xml:lang='x-default'>Client rights</rdf:li></rdf:Alt></dc:rights>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// Puts a client packet and an information entry into one state in either order. In both orders the
// information entry must win, which shows that the origin decides and not the time of arrival.
TEST_F(XmpDocinfoTest, MergeDecisionsByOriginAndFlags)
{
    struct Case
    {
        const char *name;
        bool client_first;
        const char *prefix, *key, *value;
        // The text "\x01" is a character that XML 1.0 forbids, so the last row uses it as an
        // absence check that a well-formed packet meets by itself.
        const char *present, *absent;
    } cases[] = {
        {"document information replaces a client title", true, "dc", "Title", "Info",
         ">Info</rdf:li>", ">Client</rdf:li>"},
        {"a later client packet does not replace document information", false, "dc", "Title",
         "Info", ">Info</rdf:li>", ">Client</rdf:li>"},
        {"the library's producer replaces the client's", true, "pdf", "Producer", "Vellox",
         "<pdf:Producer>Vellox</pdf:Producer>", "Client producer"},
        {"client-only properties stay", true, "pdf", "Producer", "Vellox",
         ">Client rights</rdf:li>", "\x01"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        NewState(PDC_XMP_DOCUMENT, 1, 2, false);
        // Zero stands in when the client packet comes later, and the second call then overwrites
        // it. One check below thus covers both orders.
        int client = c.client_first ? Parse(kClientTitle) : 0;
        ASSERT_EQ(Add(c.prefix, c.key, c.value), 0) << Message();
        if (!c.client_first)
            client = Parse(kClientTitle);
        ASSERT_EQ(client, 0) << Message();
        std::string p = Packet();
        EXPECT_NE(p.find(c.present), std::string::npos) << p;
        EXPECT_EQ(p.find(c.absent), std::string::npos) << p;
        EXPECT_TRUE(vtest::WellFormed(p));
    }
}

TEST_F(XmpDocinfoTest, DocumentIdKeepsItsFirstValueAndIdsAreDistinct)
{
    // The fixture's state is replaced by one from pdc_xmp_create_packet, which fills in the
    // identifiers read below. Clearing the pointer first keeps a freed state from being left in
    // the fixture if creation raises an error.
    pdc_xmp_delete(xmp);
    xmp = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, xmp = pdc_xmp_create_packet(pdc, PDC_XMP_DOCUMENT, 1, 2, false)),
              0);
    // Copied into a std::string, so the comparison after the merge does not depend on text inside
    // the packet tree.
    std::string docid = pdc_xmp_get_node_value(xmp, "DocumentID", XMP_NS_XMPMM);
    std::string instid = pdc_xmp_get_node_value(xmp, "InstanceID", XMP_NS_XMPMM);
    ASSERT_EQ(Parse(kClientTitle), 0) << Message();
    // The client packet carries "uuid:client" as its identifier, and the value given at creation
    // must survive it.
    EXPECT_EQ(pdc_xmp_get_node_value(xmp, "DocumentID", XMP_NS_XMPMM), docid);

    // uuid: and 8-4-4-4-12 upper-case hexadecimal digits.
    for (const std::string &id : {docid, instid})
    {
        // The prefix takes 5 characters and the digits with their dashes 36, together 41. The size
        // is asserted first so that the positions tested below exist.
        ASSERT_EQ(id.size(), 41u) << id;
        EXPECT_EQ(id.substr(0, 5), "uuid:");
        for (size_t i = 5; i < id.size(); ++i)
        {
            // Counted from the start of the text, prefix included: 5 + 8 = 13, then one dash and
            // four digits further each time, giving 18, 23 and 28.
            bool dash = i == 13 || i == 18 || i == 23 || i == 28;
            EXPECT_TRUE(dash ? id[i] == '-' : (isdigit(id[i]) || (id[i] >= 'A' && id[i] <= 'F')))
                << id;
        }
    }
    EXPECT_NE(docid, instid);

    // Two documents made in the same second get different identifiers.
    pdc_xmp *other = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, other = pdc_xmp_create_packet(pdc, PDC_XMP_DOCUMENT, 1, 2, false)),
              0);
    EXPECT_NE(std::string(pdc_xmp_get_node_value(other, "DocumentID", XMP_NS_XMPMM)), docid);
    EXPECT_NE(pdc_xmp_compare_packets(xmp, other), 0);
    EXPECT_EQ(pdc_xmp_compare_packets(xmp, xmp), 0);
    // Null packets are allowed: two of them are equal, and a null one sorts before an existing
    // one, whichever side it stands on.
    EXPECT_EQ(pdc_xmp_compare_packets(nullptr, nullptr), 0);
    EXPECT_EQ(pdc_xmp_compare_packets(nullptr, other), -1);
    EXPECT_EQ(pdc_xmp_compare_packets(other, nullptr), 1);
    // This second packet does not belong to the fixture, so it is deleted here, after its last
    // comparison.
    pdc_xmp_delete(other);
}

// The same creation call with the page kind. It must add no identifiers, and serialising must add
// no modification date, unlike for a document packet.
TEST_F(XmpDocinfoTest, PagePacketsGetNoIdentifiersOrDates)
{
    pdc_xmp_delete(xmp);
    xmp = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, xmp = pdc_xmp_create_packet(pdc, PDC_XMP_PAGE, 1, 2, false)), 0);
    ASSERT_EQ(Add("dc", "Title", "Page"), 0);
    std::string p = Packet();
    EXPECT_EQ(p.find("xmpMM"), std::string::npos) << p;
    EXPECT_EQ(p.find("ModifyDate"), std::string::npos) << p;
}

// An old modification date is put in first, to show that the date handed over at serialisation
// replaces it.
TEST_F(XmpDocinfoTest, DocumentPacketsGetDatesAtSerialisation)
{
    pdc_xmp_delete(xmp);
    xmp = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, xmp = pdc_xmp_create_packet(pdc, PDC_XMP_DOCUMENT, 1, 2, false)),
              0);
    ASSERT_EQ(Add("xmp", "ModDate", "D:20000101000000Z", nullptr, PDC_XMP_ORIGIN_DOCINFO), 0);
    // This one argument supplies both ModifyDate and MetadataDate. It is given as a PDF date and
    // comes out converted, with the offset +01'00' written as +01:00.
    std::string p = Packet("D:20260203040506+01'00'");
    EXPECT_NE(p.find("<xmp:ModifyDate>2026-02-03T04:05:06+01:00</xmp:ModifyDate>"),
              std::string::npos)
        << p;
    EXPECT_NE(p.find("<xmp:MetadataDate>2026-02-03T04:05:06+01:00</xmp:MetadataDate>"),
              std::string::npos);
    EXPECT_EQ(p.find("2000-01-01"), std::string::npos);
    // Asks by the information key "ModDate", not by the property name "ModifyDate", and gets the
    // new value: the date was stored in the state, not just in the text returned.
    EXPECT_STREQ(pdc_xmp_get_schema_property_value(xmp, "ModDate", "xmp"),
                 "2026-02-03T04:05:06+01:00");
    EXPECT_TRUE(vtest::WellFormed(p));
}

} // namespace
