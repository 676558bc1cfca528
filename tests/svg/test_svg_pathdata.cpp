// The path-data scanner as its two clients call it: the document reader (no move after a close)
// and path objects (a move after a close starts the next subpath).
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "../core/core_test_util.h"
#include "support/warning_log.h"
#include "svg/svg_pathdata.h"

namespace
{

// Feeds path strings to the scanner and compares the callbacks it makes, the error number and the
// warnings with expected ones. The functions in kTrace append one short token per call to a Trace,
// which travels through the scanner as the context pointer, so a path compares as one string.
// VTEST_ERRNUM turns a raised error into a number to check. The number test swaps in a move
// callback that stores plain doubles, because the rounded trace could not show an error in the
// last bit.
struct Trace
{
    std::string out;
    // Appends two coordinates. Adding 0.0 turns a negative zero into a plain one: -1e-9 rounds to
    // -0 and is printed as 0, so expected strings need no sign for it.
    void Put(const char *fmt, double a, double b)
    {
        char buf[64];
        // rounded: arcs end within rounding of their end points
        snprintf(buf, sizeof buf, fmt, round(a * 1e6) / 1e6 + 0.0, round(b * 1e6) / 1e6 + 0.0);
        out += buf;
    }
};

// The lambdas are matched to the members by position, so they must stay in the order of
// svg_pathdata_callbacks. A curve leaves just its end point in the trace.
const svg_pathdata_callbacks kTrace = {
    [](void *t) { static_cast<Trace *>(t)->out += " Z"; },
    [](void *t, double, double, double, double, double x, double y)
    { static_cast<Trace *>(t)->Put(" C%g,%g", x, y); },
    [](void *t, const pdc_bezier_set *set)
    {
        Trace *tr = static_cast<Trace *>(t);
        // Writes the number of Bézier segments and the end of the last one, so the half circle
        // from 0,0 to 10,0 gives A2>10,0. The set must hold at least one segment, as n - 1 is used
        // as an index.
        tr->out += " A" + std::to_string(set->n);
        tr->Put(">%g,%g", set->seg[set->n - 1][2].x, set->seg[set->n - 1][2].y);
    },
    [](void *t, double x, double y) { static_cast<Trace *>(t)->Put(" L%g,%g", x, y); },
    [](void *t, double x, double y) { static_cast<Trace *>(t)->Put(" M%g,%g", x, y); },
};

using PathDataTest = vtest::CoreTest;

TEST_F(PathDataTest, BothClientsGetTheirSegments)
{
    // In the third row the relative move after the close counts from the subpath start 1,1: m1 1
    // gives M2,2 and l1 0 then gives L3,2.
    struct Case
    {
        const char *name;
        const char *d;
        int mode;
        const char *segments;
        const char *warning; // "" for none
    } cases[] = {
        {"a line after a close goes on from the subpath start", "M1 1 L5 1 Z L3 3",
         SVG_PD_RECTIFY | SVG_PD_NO_REOPEN, " M1,1 L5,1 Z L3,3", ""},
        {"path objects get a move after a close", "M1 1 L5 1 Z L3 3", SVG_PD_RECTIFY,
         " M1,1 L5,1 Z M1,1 L3,3", ""},
        {"a move after a close is the data's own", "M1 1 L5 1 z m1 1 l1 0", SVG_PD_NO_REOPEN,
         " M1,1 L5,1 Z M2,2 L3,2", ""},
        {"a bare first move goes to the origin", "M", 0, " M0,0", ""},
        {"an arc of 180 degrees", "M0 0 A 5 5 0 0 1 10 0", 0, " M0,0 A2>10,0", ""},
        {"a zero radius draws a line", "M0 0 A 0 5 0 0 1 10 0", 0, " M0,0 L10,0", ""},
        {"radii too small are a warning and a line", "M0 0 a 1 1 0 0 1 10 0 l 1 1", 0,
         " M0,0 L10,0 L11,1", "1917: \"Elliptical arc cannot be constructed (radii too small)\""},
        {"radii too small are widened on request", "M0 0 A 1 1 0 0 1 10 0", SVG_PD_RECTIFY,
         " M0,0 A2>10,0", ""},
        {"an end point on the start point is a warning and a line", "M3 4 A 5 5 0 0 1 3 4", 0,
         " M3,4 L3,4",
         "1919: \"Elliptical arc cannot be constructed (end point coincidence with current "
         "point)\""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        vtest::WarningLogFile log;
        log.Start(pdc);
        Trace t;
        int errnum = VTEST_ERRNUM(pdc, svg_parse_pathdata(pdc, 0, 0, c.mode, c.d, &t, &kTrace));
        EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(t.out, c.segments);
        std::string text = log.Text();
        // Without an expected warning the log must not contain 19, which the numbers of both arc
        // warnings, 1917 and 1919, begin with.
        if (*c.warning == 0)
            EXPECT_EQ(text.find("19"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
    }
}

// Numbers come out as the correctly rounded value of their text, short and long ones alike.
TEST_F(PathDataTest, NumbersAreCorrectlyRounded)
{
    const char *numbers[] = {"0.1",
                             "0.7",
                             "-2.03125",
                             "123456.789012345",
                             "1e-5",
                             "9.87654321e3",
                             ".000001",
                             "1.2345678901234567",
                             "2147483647",
                             "2.147483647e9",
                             "0.30000000000000004",
                             "1e-30",
                             "20.",
                             "+17",
                             "4.40625E+2",
                             "-2147483647"};
    for (const char *n : numbers)
    {
        std::string d = std::string("M") + n + " " + n;
        double got[2] = {0, 0};
        // Just the move is replaced; the other callbacks would take the double array for a Trace,
        // so the path must consist of a single move.
        svg_pathdata_callbacks cb = kTrace;
        cb.moveto = [](void *ctx, double x, double y)
        {
            static_cast<double *>(ctx)[0] = x;
            static_cast<double *>(ctx)[1] = y;
        };
        ASSERT_EQ(VTEST_ERRNUM(pdc, svg_parse_pathdata(pdc, 0, 0, 0, d.c_str(), got, &cb)), 0)
            << n << ": " << pdc_get_errmsg(pdc);
        EXPECT_EQ(got[0], strtod(n, nullptr)) << n;
        EXPECT_EQ(got[1], got[0]) << n;
    }
}

// Numbers too small for the number reader's exponents are no distance: they read as 0, and
// the path stays; numbers too large are still refused.
TEST_F(PathDataTest, TinyNumbersReadAsZero)
{
    // 30 digits with e-330 come to about 1.2e-301, so they read as 0 like the plain 1e-301. A
    // second exponent is still an error, even though 1e-301 alone would pass.
    struct Case
    {
        const char *d;
        const char *segments; // null: refused with 10104
    } cases[] = {
        {"M0 0 L 1e-301 1", " M0,0 L0,1"},
        {"M0 0 L -2.5E-400 1", " M0,0 L0,1"},
        {"M0 0 L 123456789012345678901234567890e-330 1", " M0,0 L0,1"},
        {"M0 0 L .000001e-299,1", " M0,0 L0,1"},
        {"M0 0 l 1e-99999 1", " M0,0 L0,1"},
        {"M0 0 L 1e-300 1", " M0,0 L0,1"},
        {"M0 0 L 1e301 1", nullptr},
        {"M0 0 L 1e-301e5 1", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.d);
        Trace t;
        int errnum = VTEST_ERRNUM(pdc, svg_parse_pathdata(pdc, 0, 0, 0, c.d, &t, &kTrace));
        if (c.segments == nullptr)
        {
            EXPECT_EQ(errnum, 10104);
            continue;
        }
        EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(t.out, c.segments);
    }
}

// The scan that records its mistake reports what the raising one raises, with the same text,
// raises nothing itself and draws no arc from a wrong number.
TEST_F(PathDataTest, RecordedMistakesAreTheRaisedOnes)
{
    const char *bad[] = {"L 1 1",
                         "M 1 2 X 3",
                         "M 0",
                         "M 1 , , 2",
                         "M 0 0 A 1 1 0 0 x 10 0",
                         "M 0 0 A 1 1 0 2 1 10 0",
                         "M 3e9 0",
                         "M 1 2 L 3",
                         "M 1e400 0",
                         "M 1 2 c 1 2 3 4 5 .",
                         "M 0 0 a 1 1 0 0 1 10"};
    for (const char *d : bad)
    {
        SCOPED_TRACE(d);
        Trace t;
        int raised = VTEST_ERRNUM(pdc, svg_parse_pathdata(pdc, 0, 0, 0, d, &t, &kTrace));
        ASSERT_NE(raised, 0);
        // Copied now, because the calls below raise again and their text is compared with this
        // one.
        std::string raised_text = pdc_get_errmsg(pdc);

        vtest::WarningLogFile log;
        log.Start(pdc);
        // Starts at -1, so that the checks below show the scan has set it.
        svg_pathdata_error err = {-1, nullptr, 0};
        EXPECT_EQ(VTEST_ERRNUM(pdc, svg_scan_pathdata(pdc, 0, 0, 0, d, &t, &kTrace, &err)), 0);
        EXPECT_EQ(err.errnum, raised);
        // In the rows with a bad arc flag, a radius of 1 cannot span the distance 10; an arc tried
        // from them would have logged 1917.
        EXPECT_EQ(log.Text().find("19"), std::string::npos) << log.Text();
        EXPECT_EQ(VTEST_ERRNUM(pdc, svg_raise_pathdata_error(pdc, &err)), raised);
        EXPECT_EQ(pdc_get_errmsg(pdc), raised_text);
    }
    // A scan without a mistake must replace the -1 with 0. The second pair after the M is drawn as
    // a line.
    svg_pathdata_error err = {-1, nullptr, 0};
    Trace t;
    svg_scan_pathdata(pdc, 0, 0, 0, "M1 2 3 4", &t, &kTrace, &err);
    EXPECT_EQ(err.errnum, 0);
    EXPECT_EQ(t.out, " M1,2 L3,4");
}

} // namespace
