// Documents the reader refuses, with their numbered errors, texts and locations, and the
// hostile inputs it must survive: entity bombs, external entities, deep nesting, unbounded
// character data and gzip bombs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "../options/file_test_util.h"
#include "support/warning_log.h"
#include "svg_dump.h"

namespace
{

// The root start tag is 40 bytes long, and the expected error columns below are counted from it,
// so changing this string shifts them. Columns count from 0: in the undefined entity case the "&"
// right after the tag is at column 40.
const char kSvg[] = "<svg xmlns='http://www.w3.org/2000/svg'>";

// The svg element is itself level 1, so the loops add depth - 1 "g" elements: Nested(5) holds four
// of them. A depth of 1 or less gives just the empty svg element.
std::string Nested(int depth)
{
    std::string s = kSvg;
    for (int i = 1; i < depth; ++i)
        s += "<g>";
    for (int i = 1; i < depth; ++i)
        s += "</g>";
    return s + "</svg>";
}

// Each entity refers ten times to the one before it, so "&l9;" stands for 10^9 copies of the text
// of l0, while the document itself stays below one kilobyte.
std::string LaughBomb()
{
    std::string s = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY l0 'hahahahahahahahaha'>";
    for (int i = 1; i < 10; ++i)
    {
        s += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k)
            s += "&l" + std::to_string(i - 1) + ";";
        s += "'>";
    }
    return s + "]>" + kSvg + "<text>&l9;</text></svg>";
}

// A document the reader refuses: the fault it shows, the error number and the start of the
// message.
struct Refused
{
    // Printed when a check fails, to tell which entry of the table it was; the parse never sees
    // it.
    const char *fault;
    std::string doc;
    int errnum;
    // ExpectRefused compares this as a prefix, so an entry may stop before a column that is not
    // worth fixing. ListedElementsAndPropertiesEndTheParse compares the whole message.
    const char *message;
};

struct SvgErrors : vtest::CoreTest
{
    // All cases run on the same pdc, so each one also needs the core to be usable after the
    // refusal before it. The checks do not stop the loop; a failing case leaves the later ones to
    // be tried. A null `limits` is handed on to ParseSvg as it is.
    void ExpectRefused(const std::vector<Refused> &cases, const svg_limits *limits = nullptr)
    {
        for (const Refused &c : cases)
        {
            vtest::SvgParse r = vtest::ParseSvg(pdc, c.doc, "test.svg", limits);
            EXPECT_EQ(r.errnum, c.errnum) << c.fault;
            EXPECT_EQ(r.errmsg.compare(0, strlen(c.message), c.message), 0)
                << c.fault << ": " << r.errmsg;
            // An error must not leave a partial dump of what was read before the fault.
            EXPECT_EQ(r.tree, "") << c.fault;
        }
    }
};

TEST_F(SvgErrors, RefusedDocumentsGiveTheirNumberedErrors)
{
    // Input without an svg element of the SVG namespace gives 10009, even where it is not XML at
    // all; once the root is found, faults in the markup give 1700. The column for the depth cap
    // follows from Nested: levels 2 to 128 take 127 tags of 3 bytes after the 40 of the root, so
    // the tag of level 129 starts at 40 + 381 = 421. A new SVG_MAX_DEPTH changes both that column
    // and the "128" in the text. The link is written l:href, but the message names it xlink:href.
    ExpectRefused({
        {"text, not markup", "plain text <svg/>", 10009,
         "File 'test.svg' does not seem to be an SVG file"},
        {"empty input", "", 10009, "File 'test.svg' does not seem to be an SVG file"},
        {"only white space and a mark", "\xEF\xBB\xBF \n", 10009,
         "File 'test.svg' does not seem to be an SVG file"},
        {"well-formed XML without svg element", "<html><body/></html>", 10009,
         "File 'test.svg' does not seem to be an SVG file"},
        {"svg outside the SVG namespace", "<svg xmlns='urn:other'/>", 10009,
         "File 'test.svg' does not seem to be an SVG file"},
        {"mismatched tag", std::string(kSvg) + "\n  <g></svg>", 1700,
         "Error parsing XML stream: mismatched tag in line 2, column 7"},
        {"truncated document", std::string(kSvg) + "<g>", 1700,
         "Error parsing XML stream: no element found in line 1, column 43"},
        {"undefined entity", std::string(kSvg) + "&nope;</svg>", 1700,
         "Error parsing XML stream: undefined entity in line 1, column 40"},
        {"nesting beyond the cap", Nested(SVG_MAX_DEPTH + 1), 1700,
         "Error parsing XML stream: elements nested deeper than 128 levels in line 1, column "
         "421"},
        {"data: without anything",
         std::string(kSvg) + "\n<image width='1' height='1' xmlns:l='http://www.w3.org/1999/xlink' "
                             "l:href='data:'/></svg>",
         10000,
         "attribute 'xlink:href': incomplete value, in file 'test.svg', line 2, element 'image'"},
        {"data: without comma",
         std::string(kSvg) +
             "<a xmlns:l='http://www.w3.org/1999/xlink' l:href='data:image/png;base64'/></svg>",
         10000,
         "attribute 'xlink:href': incomplete value, in file 'test.svg', line 1, element 'a'"},
        {"entity amplification", LaughBomb(), 1700,
         "Error parsing XML stream: limit on input amplification factor (from DTD and entities) "
         "breached in line 1, column "},
    });
    // The cap is the limit itself: that many levels are read.
    EXPECT_EQ(vtest::ParseSvg(pdc, Nested(SVG_MAX_DEPTH)).errnum, 0);
}

TEST_F(SvgErrors, LimitsAreConfigurable)
{
    // In order: nesting levels, bytes of character data, and bytes a gzip file may inflate to.
    svg_limits small = {5, 100, 4096};
    // The first two cases pass their limit by just one: the sixth level opens at column 40 + 4 * 3
    // = 52, and the text has 101 bytes. The gzip case is small when packed, so it is the inflated
    // size that counts.
    ExpectRefused(
        {
            {"deeper than 5", Nested(6), 1700,
             "Error parsing XML stream: elements nested deeper than 5 levels in line 1, column 52"},
            {"character data over 100 bytes",
             std::string(kSvg) + "<text>" + std::string(101, 'x') + "</text></svg>", 1700,
             "Error parsing XML stream: character data longer than 100 bytes in line 1, column "},
            {"gzip inflating beyond 4096 bytes",
             vtest::GzipBytes(std::string(kSvg) + "<g>" + std::string(100000, ' ') + "</g></svg>"),
             1059, "Couldn't decompress file 'test.svg'"},
        },
        &small);
    // Exactly five levels are still read under a limit of 5.
    EXPECT_EQ(vtest::ParseSvg(pdc, Nested(5), "test.svg", &small).errnum, 0);
}

TEST_F(SvgErrors, ExternalEntitiesAreNeverRead)
{
    std::string secret = vtest::TempPath("svg-secret.txt");
    // The file really exists, so a missing "SECRET" in the dump cannot be put down to a failed
    // open.
    vtest::WriteFile(secret, "SECRET");
    // The same file is named by a general entity, used in the text, and by a parameter entity,
    // used inside the DTD, as these are separate ways for a parser to load it.
    std::string doc = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + secret +
                      "'><!ENTITY % p SYSTEM 'file://" + secret + "'> %p;]>" + kSvg +
                      "<text>[&x;]</text></svg>";
    vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
    // Stops here on an error, because the tree is then empty and the search for "SECRET" would
    // pass without proving anything.
    ASSERT_EQ(r.errnum, 0) << r.errmsg;
    EXPECT_EQ(r.tree.find("SECRET"), std::string::npos) << r.tree;
    // The brackets around the reference show that it expanded to nothing while the text on both
    // sides was kept.
    EXPECT_NE(r.tree.find("text \"[]\""), std::string::npos) << r.tree;
}

TEST_F(SvgErrors, WarningsGoToTheLogAndTheDocumentIsRead)
{
    // Faulty xml-stylesheet instructions and a viewport that cannot be used are reported.
    struct Case
    {
        std::string doc;
        // Null marks a document that must fail with error 1700 instead of being read with a
        // warning; here that is the prefix declared twice in one tag.
        const char *warning;
    } cases[] = {
        {"<?xml-stylesheet type='text/css' href=a.css?>" + std::string(kSvg) + "</svg>",
         "[Warning message 10004: \"attribute 'href': unexpected token 'a', in file 'test.svg', "
         "line 1, element ''\"]"},
        {"<?xml-stylesheet type='text/css' href?>" + std::string(kSvg) + "</svg>",
         "[Warning message 10000: \"attribute 'href': incomplete value, in file 'test.svg', "
         "line 1, element ''\"]"},
        {"<?xml-stylesheet =\"a\"?>" + std::string(kSvg) + "</svg>",
         "[Warning message 10003: \"attribute is missing in file 'test.svg', line 1, element "
         "''\"]"},
        {"<?xml-stylesheet type='text/css' href=''?>" + std::string(kSvg) + "</svg>",
         "[Warning message 10000: \"attribute 'href': incomplete value, in file 'test.svg', "
         "line 1, element ''\"]"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='0' height='1'/>",
         "[Warning message 10014: \"Invalid SVG viewport (width is not available)\"]"},
        {"<svg xmlns:a='urn:a' xmlns:a='urn:b' xmlns='http://www.w3.org/2000/svg'/>", nullptr},
        {"<?xml version='1.0' encoding='UTF-16'?><svg xmlns='http://www.w3.org/2000/svg'/>",
         "[Warning message 1700: \"Error parsing XML stream: encoding specified in XML declaration "
         "is incorrect in line 1, column 30"},
    };
    for (const Case &c : cases)
    {
        vtest::WarningLogFile log;
        // The log has to be started before the parse whose warnings it is to catch.
        log.Start(pdc);
        vtest::SvgParse r = vtest::ParseSvg(pdc, c.doc);
        // Leaves before the search below, which must not be given a null pointer.
        if (c.warning == nullptr)
        {
            EXPECT_EQ(r.errnum, 1700) << c.doc;
            continue;
        }
        EXPECT_EQ(r.errnum, 0) << c.doc << ": " << r.errmsg;
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << c.doc << "\n" << log.Text();
    }
}

// Names the caller lists end the parse when the document uses them, whatever their case; the
// list comes sorted byte by byte. Names of other namespaces and unlisted ones are skipped.
TEST_F(SvgErrors, ListedElementsAndPropertiesEndTheParse)
{
    vtest::SvgConditions conds;
    // Capitals sort before small letters byte by byte, so "SET" comes first; an order that ignores
    // case would put it last.
    conds.elements = {"SET", "animate", "foreignObject"};
    conds.properties = {"Enable-Background", "filter"};
    std::string svg = kSvg;
    // Messages quote the name as the document spells it, not as the list does: "SET" in the list
    // gives 'set', and "filter" gives 'FILTER'. A foreign namespace does not spare an attribute,
    // so x:filter is refused, whereas the element x:foreignObject is accepted below. The
    // undeclared prefix in "a:b" is what forces reading without namespaces, where "svg:animate"
    // must still match "animate".
    std::vector<Refused> refused = {
        {"listed element", svg + "<g><foreignObject/></g></svg>", 10020,
         "File 'test.svg' contains unsupported element 'foreignObject'"},
        {"listed element in another case", svg + "<set/></svg>", 10020,
         "File 'test.svg' contains unsupported element 'set'"},
        {"listed element with the svg prefix read without namespaces",
         "<svg:svg xmlns:svg='http://www.w3.org/2000/svg'><svg:animate/><a:b/></svg:svg>", 10020,
         "File 'test.svg' contains unsupported element 'animate'"},
        {"listed presentation attribute", svg + "<rect enable-background='new'/></svg>", 10021,
         "File 'test.svg' contains unsupported property 'enable-background'"},
        {"listed attribute of another namespace",
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:x='urn:x'><g x:filter='y'/></svg>", 10021,
         "File 'test.svg' contains unsupported property 'filter'"},
        {"listed property in a style sheet", svg + "<style>rect{filter:url(#f)}</style></svg>",
         10021, "File 'test.svg' contains unsupported property 'filter'"},
        {"listed property in a style attribute", svg + "<rect style='fill:red; FILTER:url(#f)'/></svg>",
         10021, "File 'test.svg' contains unsupported property 'FILTER'"},
    };
    for (const Refused &c : refused)
    {
        vtest::SvgParse r = vtest::ParseSvg(pdc, c.doc, "test.svg", nullptr, &conds);
        EXPECT_EQ(r.errnum, c.errnum) << c.fault << ": " << r.errmsg;
        EXPECT_EQ(r.errmsg, c.message) << c.fault;
    }
    // Names match as a whole: "animateMotion" begins with the listed "animate", and "f" begins
    // "filter", yet both pass.
    const char *accepted[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:x='urn:x'><x:foreignObject/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg'><animateMotion/><rect clip='auto' f='1'/>"
        "<style>rect{stroke-width:1;zoom:2}</style><g style='zoom:2;fill:red'/></svg>",
    };
    for (const char *doc : accepted)
    {
        vtest::SvgParse r = vtest::ParseSvg(pdc, doc, "test.svg", nullptr, &conds);
        EXPECT_EQ(r.errnum, 0) << doc << ": " << r.errmsg;
        // without lists nothing is refused
        EXPECT_EQ(vtest::ParseSvg(pdc, refused[0].doc).errnum, 0);
    }
}

// Encodings that expat does not know are read through the library's ISO 8859 tables.
TEST_F(SvgErrors, IsoEncodingsExpatLacksAreReadThroughTheLibrarysTables)
{
    struct Case
    {
        const char *encoding;
        std::string byte; // a byte of the encoding in a title
        // The dump writes bytes outside ASCII as escapes, so these strings hold real backslashes.
        // Byte A3 is U+0141 in ISO 8859-2, which is C5 81 in UTF-8. Null means that the encoding
        // must be refused.
        const char *utf8;
    } cases[] = {
        {"ISO-8859-2", "\xA3", "\\xC5\\x81"}, // L with stroke, as the dump writes it
        {"iso8859-5", "\xD0", "\\xD0\\xB0"},  // Cyrillic a
        {"ISO_8859-7", "", nullptr},          // not a name the reader accepts: expat's error
        {"ISO-8859-99", "", nullptr},         // no such table
    };
    for (const Case &c : cases)
    {
        // The "x" before the byte anchors the search in the dump. For the refused names the byte
        // is empty and the document is plain ASCII, so the encoding name alone can cause the
        // error.
        std::string doc = std::string("<?xml version='1.0' encoding='") + c.encoding + "'?>" +
                          kSvg + "<title>x" + c.byte + "</title></svg>";
        vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
        if (c.utf8 == nullptr)
        {
            EXPECT_EQ(r.errnum, 1700) << c.encoding;
            EXPECT_NE(r.errmsg.find("unknown encoding"), std::string::npos) << r.errmsg;
            continue;
        }
        ASSERT_EQ(r.errnum, 0) << c.encoding << ": " << r.errmsg;
        EXPECT_NE(r.tree.find(std::string("x") + c.utf8), std::string::npos) << r.tree;
    }
}

} // namespace
