// Tolerant name comparison, predefined value types, prefixes and predefined properties.
#include "xmp_test_util.h"

namespace
{

using vtest::XmpTest;
using XmpNamesTest = XmpTest;

// A non-zero result means equal, the opposite of strcmp. White space is skipped wherever it
// stands, so "a b" equals "ab", but a name with nothing left after skipping does not even equal
// another empty one.
TEST(XmpCompareText, WhiteSpaceIgnoredCaseOnRequestNonAsciiCompared)
{
    struct Case
    {
        const char *a, *b;
        int casesensitive;
        bool equal;
    } cases[] = {
        {"Text", "text", 0, true},
        {"Text", "text", 1, false},
        {"a b", "ab", 1, true},
        {"  ab", "ab", 1, true},
        {"ab  ", "ab", 1, true},
        {"Lang Alt", "LangAlt", 1, true},
        {"ab", "abc", 1, false},
        {"", "", 1, false},
        {"   ", "  ", 1, false},
        {nullptr, "a", 1, false},
        // Bytes from 128 up take part: a non-ASCII name is not its ASCII remnant.
        {"caf\xC3\xA9", "caf", 1, false},
        {"\xC3\xA9t\xC3\xA9", "t", 1, false},
        {"caf\xC3\xA9", "caf\xC3\xA9", 0, true},
        // Control bytes are white space.
        {"a\tb\nc", "abc", 1, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_xmp_compare_text(c.a, c.b, c.casesensitive) != 0, c.equal)
            << (c.a ? c.a : "(null)") << " / " << c.b;
}

// The result is the index of a predefined type, or -1 for none. Array and choice words are
// accepted only where they suit the type: "alt Lang Alt" gives 9 like "Lang Alt" itself, while
// "bag Lang Alt" gives -1, and "bag AgentName" is found but "seq Boolean" is not.
TEST_F(XmpNamesTest, StandardValueTypesWithArrayAndChoiceForms)
{
    NewState();
    struct Case
    {
        const char *text;
        int index;
    } cases[] = {
        {"Lang Alt", 9},
        {"alt Lang Alt", 9},
        {"bag Lang Alt", -1},
        {"seq Closed Choice of Integer", 2},
        {"Closed Choice of AgentName", -1},
        {"bag AgentName", 3},
        {"bag Text", 0},
        {"Boolean", 4},
        {"seq Boolean", -1},
        {"MyType", -1},
        {"Open Choice of Text", 0},
        {"OpenChoiceofText", 0},
        {"Thumbnail", 29},
        {"text", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_xmp_find_standard_type(xmp, c.text), c.index) << c.text;
}

TEST_F(XmpNamesTest, AlternativePrefixesResolveToTheirSchemas)
{
    NewState();
    EXPECT_STREQ(pdc_xmp_get_namespace(xmp, "xap"), "http://ns.adobe.com/xap/1.0/");
    EXPECT_STREQ(pdc_xmp_get_namespace(xmp, "xapMM"), "http://ns.adobe.com/xap/1.0/mm/");
    EXPECT_STREQ(pdc_xmp_get_standard_prefix(xmp, "xap", nullptr), "xmp");
    EXPECT_STREQ(pdc_xmp_get_standard_prefix(xmp, "xapMM", nullptr), "xmpMM");
    // Only whole names of the prefix list match.
    EXPECT_EQ(pdc_xmp_get_namespace(xmp, "MM"), nullptr);
    EXPECT_EQ(pdc_xmp_get_namespace(xmp, "my"), nullptr);
    // Neither call raises an error, yet the first binding wins: the prefix still leads to the
    // first URI after the second schema is added.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_add_schema(xmp, "my", "http://example.com/1/")), 0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_add_schema(xmp, "my", "http://example.com/2/")), 0);
    EXPECT_STREQ(pdc_xmp_get_namespace(xmp, "my"), "http://example.com/1/");
    // The flags pointer is optional, as the null arguments above show. Starting from 0 makes sure
    // that the value compared below was stored by the call.
    pdc_uint32 flags = 0;
    EXPECT_STREQ(pdc_xmp_get_standard_prefix(xmp, "pdfaid", &flags), "pdfaid");
    EXPECT_EQ(flags, 0x40u);
}

TEST_F(XmpNamesTest, SchemaNeedingDescriptionRaisesOnlyInPdfA1DocumentPackets)
{
    // The next two states each differ from this one in a single argument: part 2 instead of 1,
    // then a page packet instead of a document. Either change is enough for the same lookup to
    // pass without an error.
    NewState(PDC_XMP_DOCUMENT, 1, 2, true);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_get_namespace(xmp, "xmpDM")), 1756);
    EXPECT_EQ(Message(), "Schema 'xmpDM' requires extension schema description in PDF/A-1");
    NewState(PDC_XMP_DOCUMENT, 2, 2, true);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_get_namespace(xmp, "xmpDM")), 0);
    NewState(PDC_XMP_PAGE, 1, 2, true);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_xmp_get_namespace(xmp, "xmpDM")), 0);
}

TEST_F(XmpNamesTest, PredefinedPropertyTypesFollowThePdfAPart)
{
    struct Case
    {
        int part;
        bool pdfa;
        const char *local, *prefix;
        // Outside PDF/A both forms of SupplementalCategories are allowed, so the expected 0x1028
        // is 0x8, the value for part 1, combined with 0x1020, the value for part 2.
        pdc_uint32 type;
    } cases[] = {
        {1, true, "SupplementalCategories", "photoshop", 0x8},
        {2, true, "SupplementalCategories", "photoshop", 0x1020},
        {1, false, "SupplementalCategories", "photoshop", 0x1028},
        {1, false, "title", "dc", 0x1840},
        {1, false, "CreateDate", "xap", 0x100},
        {1, false, "RenditionClass", "xmpMM", 0x100008},
        // Not listed: the pair stays as it was.
        {1, false, "nothing", "dc", 0x77},
        {1, false, "title", "unknown", 0x77},
    };
    for (const Case &c : cases)
    {
        NewState(PDC_XMP_DOCUMENT, c.part, 2, c.pdfa);
        // 0x77 is only a marker: a lookup that finds nothing must leave the pair alone, which the
        // last two rows recognise by reading the marker back.
        pdc_xmp_type_pair pair = {0x77, 0x77};
        pdc_xmp_find_standard_property(xmp, c.local, c.prefix, &pair);
        EXPECT_EQ(pair.type, c.type) << c.prefix << ":" << c.local << " part " << c.part;
    }
}

TEST_F(XmpNamesTest, ListItemNamesAndRdfNames)
{
    // An underscore followed by digits only counts as a list item name, and the digits may be
    // missing; another character, as in "_1-", rules it out.
    EXPECT_TRUE(pdc_xmp_is_list_item_name("_1"));
    EXPECT_TRUE(pdc_xmp_is_list_item_name("_"));
    EXPECT_FALSE(pdc_xmp_is_list_item_name("_1-"));
    EXPECT_FALSE(pdc_xmp_is_list_item_name("li"));
    EXPECT_TRUE(pdc_xmp_is_rdf_name("rdf:li"));
    // An expanded name is the namespace URI, the byte 0x7F and the local name. The hex escape ends
    // before the l because that is no hex digit; a local name starting with a to f would need the
    // literal split here.
    EXPECT_TRUE(pdc_xmp_is_rdf_name("http://www.w3.org/1999/02/22-rdf-syntax-ns#\x7Fli"));
    EXPECT_FALSE(pdc_xmp_is_rdf_name("dc:title"));
    EXPECT_FALSE(pdc_xmp_is_rdf_name("rdf"));
}

} // namespace
