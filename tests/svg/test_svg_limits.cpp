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
    // Rules that name every element's kind cannot be spared by an index: 3 000 of them over
    // 10 000 elements are 30 M tests, past the budget. The parse ends with the reader's limit
    // error where the budget ran out.
    std::string doc = std::string("<svg ") + kNs + "><style>";
    for (int i = 0; i < 3000; i++)
        doc += "rect[x=q]{fill:red}";
    doc += "</style>\n";
    for (int i = 0; i < 10000; i++)
        doc += "<rect/>\n";
    doc += "</svg>";
    vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
    EXPECT_EQ(r.errnum, 1700);
    EXPECT_EQ(r.errmsg, "Error parsing XML stream: style-sheet matching longer than 50000000 "
                        "steps in line 8335, column 0");
}

} // namespace
