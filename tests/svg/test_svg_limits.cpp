// What reading a document costs: time that follows the input's size whatever its shape
// (one long attribute, many style rules), the work budget of selector matching, and the
// stack that deep documents need.
#include <gtest/gtest.h>
#include <time.h>

#include <string>

#include "../core/core_test_util.h"
#include "svg_dump.h"

namespace
{

struct SvgLimitsTest : vtest::CoreTest
{
};

const char kNs[] = "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// The least CPU time of three parses of `doc`, which must succeed.
double ParseSeconds(pdc_core *pdc, const std::string &doc)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
    {
        double t0 = CpuSeconds();
        vtest::SvgParse r = vtest::ParseSvg(pdc, doc);
        double t = CpuSeconds() - t0;
        EXPECT_EQ(r.errnum, 0) << r.errmsg;
        best = t < best ? t : best;
    }
    return best;
}

TEST_F(SvgLimitsTest, OneLongAttributeCostsAsMuchAsManyShortOnes)
{
    // 3 MB of base64 in one data URL against the same bytes spread over many images. Fed in
    // fixed chunks, expat scanned the open attribute again with each chunk: about 400 times
    // the bytes, a hundred times the time of the spread document.
    const size_t bytes = (size_t)3 << 20;
    std::string payload;
    for (size_t i = 0; i < bytes; ++i)
        payload += "ABCDEFGHabcdefgh0123456789+/"[(i * 7) % 28];
    std::string one = std::string("<svg ") + kNs + "><image width='1' height='1' "
                      "xlink:href='data:image/png;base64," + payload + "'/></svg>";
    std::string many = std::string("<svg ") + kNs + ">";
    for (size_t at = 0; at < bytes; at += 4000)
        many += "<image width='1' height='1' xlink:href='data:image/png;base64," +
                payload.substr(at, 4000) + "'/>";
    many += "</svg>";
    double t_one = ParseSeconds(pdc, one), t_many = ParseSeconds(pdc, many);
    EXPECT_LT(t_one, 4 * t_many + 0.05) << "one attribute " << t_one << " s, spread " << t_many
                                        << " s";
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
