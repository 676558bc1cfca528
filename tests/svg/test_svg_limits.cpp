// What reading a document costs: time that follows the input's size whatever its shape
// (one long attribute, many style rules), the work budget of selector matching, and the
// stack that deep documents need.
#include <gtest/gtest.h>

#include <string>

#include "../core/core_test_util.h"
#include "svg_dump.h"

namespace
{

struct SvgLimitsTest : vtest::CoreTest
{
};

const char kNs[] = "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

TEST_F(SvgLimitsTest, OneLongAttributeIsScannedABoundedNumberOfTimes)
{
    // 3 MB of base64 in one data URL. Expat scans an unfinished token again with every chunk
    // it is given: in fixed chunks of 8 KB that was the attribute about 190 times over. The
    // bytes it holds unfinished at each chunk, summed, stay within a few times the input.
    const size_t bytes = (size_t)3 << 20;
    std::string payload;
    for (size_t i = 0; i < bytes; ++i)
        payload += "ABCDEFGHabcdefgh0123456789+/"[(i * 7) % 28];
    std::string one = std::string("<svg ") + kNs + "><image width='1' height='1' "
                      "xlink:href='data:image/png;base64," + payload + "'/></svg>";
    vtest::SvgParse r = vtest::ParseSvg(pdc, one);
    ASSERT_EQ(r.errnum, 0) << r.errmsg;
    EXPECT_LE(r.rescanned, 3 * (long long)one.size()) << "bytes scanned again";
}

TEST_F(SvgLimitsTest, StyleSheetMatchingEndsAtItsBudget)
{
    // Rules that name every element's kind cannot be spared by an index: 5 000 of them over
    // 25 000 elements are 125 M tests, past the budget. The parse ends with the reader's limit
    // error where the budget ran out, saying how many rules met how many elements.
    std::string doc = std::string("<svg ") + kNs + "><style>";
    for (int i = 0; i < 5000; i++)
        doc += "rect[x=q]{fill:red}";
    doc += "</style>\n";
    for (int i = 0; i < 25000; i++)
        doc += "<rect/>\n";
    doc += "</svg>";
    vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
    EXPECT_EQ(r.errnum, 1700);
    EXPECT_EQ(r.errmsg, "Error parsing XML stream: style-sheet matching of 5000 rules against "
                        "20002 elements longer than 100000000 steps in line 20002, column 0");
}

// Heavy sheets of real shapes stay below the budget: 2 250 rules whose rightmost part is a
// type selector, over thousands of elements. Ancestor parts that name an id or class no
// ancestor has fail without a walk; the rules that do apply still do.
TEST_F(SvgLimitsTest, HeavyOrdinarySheetsAreMatched)
{
    struct Row
    {
        const char *what;
        std::string (*rule)(int i);
        int elements;
        const char *want; // in the dump of the last element
    } rows[] = {
        {"classes of groups, then a type", [](int i) { return ".c" + std::to_string(i) + " rect"; },
         20000, "stroke"},
        {"ids of groups, then a type", [](int i) { return "#l" + std::to_string(i) + " rect"; },
         20000, "stroke"},
        {"a type alone", [](int) { return std::string("rect"); }, 12000, "fill"},
        {"types through descendants", [](int) { return std::string("g g rect"); }, 8000,
         "fill"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string doc = std::string("<svg ") + kNs + "><style>";
        for (int i = 0; i < 2250; i++)
            doc += row.rule(i) + "{fill:#" + std::to_string(100000 + i) + "}";
        doc += ".c7 rect{stroke:blue}</style>\n<g class='c7' id='l3'><g class='k'><g>";
        for (int i = 0; i < row.elements; i++)
            doc += "<rect/>\n";
        doc += "</g></g></g></svg>";
        vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
        ASSERT_EQ(r.errnum, 0) << r.errmsg;
        std::string last = r.tree.substr(r.tree.rfind("rect"));
        EXPECT_NE(last.find(row.want), std::string::npos) << last;
    }
}

} // namespace
