// Gradient shading patterns: stops in, shading, pattern matrix and opacity state out.
#include <regex>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color_test_util.h"
#include "core/pdc_geom.h"
#include "graphics/pdf_gstate.h"

namespace
{
using vtest::ColorTest;

// One row of the table: the first n entries of opacities and colors go in, want_colors is what the
// same color array must hold after the call. Rows with n 2 leave the third entry zero, and the
// check loop stops before it.
struct GradientCase
{
    const char *what;
    int n;
    double opacities[3];
    int colors[3];
    int want_colors[3];
    const char *ca; // "/ca ..." of the state, null for no state
};

TEST_F(ColorTest, GradientStopsWithoutABoxApproximateTheirOpacity)
{
    // The rows cover opacities that all equal 1, that share one lower value, that include a fully
    // transparent stop, and that differ slightly so that the result meets the upper limit. The
    // third row is the one whose colors change: the stop of opacity 0 comes back as 0xFFFFFF
    // instead of 0x0000FF.
    const GradientCase cases[] = {
        {"opaque stops need no state", 2, {1, 1}, {0xFF0000, 0x0000FF}, {0xFF0000, 0x0000FF}, nullptr},
        {"one common opacity", 2, {0.4, 0.4}, {0xFF0000, 0x0000FF}, {0xFF0000, 0x0000FF}, "/ca 0.4"},
        {"a transparent stop turns white", 2, {1, 0}, {0xFF0000, 0x0000FF}, {0xFF0000, 0xFFFFFF},
         "/ca 0.625"},
        {"the approximation is at most 1", 3, {1, 1, 0.9}, {1, 2, 3}, {1, 2, 3}, "/ca 1"},
    };
    for (const GradientCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The start value -2 is neither -1 (no state needed) nor a handle, so a call that leaves
        // gstate unwritten fails both branches below.
        int gstate = -2, colors[3];
        std::string path = DrawPage("gradient",
                                    [&]
                                    {
                                        pdc_matrix A, G;
                                        pdc_identity_matrix(&A);
                                        // Only the second matrix scales, so the factor 2 must show
                                        // up in the pattern's /Matrix while /Coords keeps the
                                        // unscaled end points 0 0 10 0.
                                        pdc_scale_matrix(2, 2, &G);
                                        // The lower corner lies above the upper one, so the box is
                                        // empty. Without a known area the opacities end up as one
                                        // constant /ca value instead of a mask.
                                        double none[4] = {1e18, 1e18, -1e18, -1e18};
                                        // The count c.n decides how many offsets belong to the
                                        // row: two stops sit at 0 and 0.5, three at 0, 0.5 and 1.
                                        const double offsets[] = {0, 0.5, 1};
                                        const double s[] = {0, 0}, e[] = {10, 0};
                                        // The call rewrites colors in place, and the case table is
                                        // const, so each row works on a copy.
                                        memcpy(colors, c.colors, sizeof colors);
                                        int pat = pdf_shading_pattern_internal(
                                            p, 2, 1, 1, &A, &G, none, 0, color_rgb, colors, c.n,
                                            c.opacities, offsets, s, e, 0, 0, &gstate);
                                        // With -1 there is no state to select, which is the
                                        // expected result for opaque stops.
                                        if (gstate != -1)
                                            PDF_set_gstate(p, gstate);
                                        PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
                                        PDF_rect(p, 0, 0, 10, 10);
                                        PDF_fill(p);
                                    },
                                    "compatibility=1.4");
        for (int k = 0; k < c.n; ++k)
            EXPECT_EQ(c.want_colors[k], colors[k]) << k;
        std::string raw = vtest::ReadFile(path);
        EXPECT_NE(std::string::npos, raw.find("<</PatternType 2/Shading "));
        EXPECT_NE(std::string::npos, raw.find("/Matrix[2 0 0 2 0 0]>>"));
        EXPECT_NE(std::string::npos, raw.find("/Extend[true true]/Coords[0 0 10 0]"));
        if (c.ca == nullptr)
        {
            // The whole file is searched, so no state object may be written for any reason when
            // the stops are opaque.
            EXPECT_EQ(-1, gstate);
            EXPECT_EQ(std::string::npos, raw.find("/ExtGState"));
        }
        else
        {
            EXPECT_GE(gstate, 0);
            // The closing [/>] makes the number end there: "/ca 0.4" does not match a file that
            // says "/ca 0.45".
            EXPECT_TRUE(std::regex_search(raw, std::regex("<</Type/ExtGState" + std::string(c.ca) + "[/>]")))
                << raw.substr(raw.find("ExtGState") - 20, 200);
        }
    }
}

// The object that `key` of `dict` refers to, in a QDF text.
std::string Referenced(const std::string &qdf, const std::string &dict, const std::string &key)
{
    // The added space keeps a longer key with the same beginning from matching, and atoi then
    // starts right after it: in "/BBox 7 0 R" it reads 7.
    size_t pos = dict.find(key + " ");
    if (pos == std::string::npos)
        return "";
    // The leading newline ties the number to the start of a line, so that object 7 is not found
    // inside "17 0 obj". A missing key or object gives an empty string, which equals none of the
    // expected texts.
    std::string head = "\n" + std::to_string(atoi(dict.c_str() + pos + key.size() + 1)) + " 0 obj\n";
    size_t start = qdf.find(head);
    if (start == std::string::npos)
        return "";
    start += head.size();
    return qdf.substr(start, qdf.find("\nendobj", start) - start);
}

// Stops below full opacity on a known box: a gray shading of the opacities drawn in a
// luminosity soft-mask template over that box.
TEST_F(ColorTest, GradientOpacityOnABoxBecomesALuminosityMask)
{
    // In box units the mask form is the unit square, and its matrix carries it onto the box. The
    // box from (100, 300) to (500, 400) is 400 wide and 100 high, hence 400 0 0 100 100 300. In
    // user space the matrix is the identity. A null matrix is not compared.
    const struct
    {
        const char *what;
        int bboxunits;
        int onebased;
        const char *bbox, *matrix; // of the mask template, in QDF form
    } cases[] = {
        {"box units", 1, 0, "[\n  0\n  0\n  1\n  1\n]",
         "[\n  400\n  0\n  0\n  100\n  100\n  300\n]"},
        {"user space", 0, 0,
         "[\n  -32767\n  -32767\n  32767\n  32767\n]",
         "[\n  1\n  0\n  0\n  1\n  0\n  0\n]"},
        {"handles counted from 1", 1, 1, "[\n  0\n  0\n  1\n  1\n]", nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        int gstate = -2;
        std::string path = DrawPage(
            "gradient-mask",
            [&]
            {
                // The handles go straight from the shading call to the internal setters below, and
                // the page must look the same with this flag on. It is cleared again before
                // DrawPage carries on.
                p->pdc->hastobepos = c.onebased;
                pdc_matrix A;
                pdc_identity_matrix(&A);
                double box[4] = {100, 300, 500, 400};
                const double opacities[] = {1, 0.5, 0};
                const double offsets[] = {0, 0.5, 1};
                double s[] = {0, 0}, e[] = {1, 0};
                // In user space the axis runs between the left and right edge of the box, so both
                // variants paint the same picture: x 300 is (300 - 100) / 400 = 0.5 along it.
                if (!c.bboxunits)
                {
                    s[0] = 100;
                    e[0] = 500;
                }
                // All stops are the same red, so a change of color across the page can come only
                // from the opacities.
                int colors[] = {0xFF0000, 0xFF0000, 0xFF0000};
                int pat = pdf_shading_pattern_internal(p, 2, 1, 1, &A, &A, box, c.bboxunits,
                                                       color_rgb, colors, 3, opacities, offsets,
                                                       s, e, 0, 0, &gstate);
                // The state with the mask must be current before the fill, since it applies to
                // what is painted after it.
                pdf__set_gstate(p, gstate);
                pdf_set_pattern_color(p, pdf_fill, pat);
                PDF_rect(p, 100, 300, 400, 100);
                PDF_fill(p);
                p->pdc->hastobepos = 0;
            });
        ASSERT_GE(gstate, 0);
        std::string qdf = vtest::QdfText(path);
        std::string form = vtest::QdfObjectWith(qdf, "/Subtype /Form");
        EXPECT_NE(std::string::npos, form.find("/Group <<\n    /CS /DeviceGray\n    /S /Transparency"))
            << form;
        EXPECT_EQ(c.bbox, Referenced(qdf, form, "/BBox")) << form;
        if (c.matrix != nullptr)
        {
            EXPECT_EQ(c.matrix, Referenced(qdf, form, "/Matrix")) << form;
        }
        std::string gs = vtest::QdfObjectWith(qdf, "/Type /ExtGState");
        EXPECT_NE(std::string::npos, gs.find("/S /Luminosity")) << gs;
        // the mask's gray shading holds the opacities as gray levels
        EXPECT_NE(std::string::npos, qdf.find("/ColorSpace /DeviceGray")) << qdf;
        // red fading into the white page: full, half and no red across the box
        for (const std::string &ppm : vtest::RenderBoth(path))
        {
            // The samples lie at the middle and 2 points inside each edge. At x 300 the opacity is
            // 0.5, and red over white gives 255 * 0.5, about 128, for green and blue; near the
            // edges it is 0.995 and 0.005, well within the tolerance of 10.
            const int x[] = {102, 300, 498};
            const vtest::Rgb want[] = {{255, 0, 0}, {255, 128, 128}, {255, 255, 255}};
            for (int k = 0; k < 3; ++k)
            {
                // Image rows count from the top and page coordinates from the bottom, so y 350,
                // half way up the box, is row 492 of a page 842 high.
                vtest::Rgb got = vtest::PpmPixel(ppm, x[k], 842 - 350);
                EXPECT_TRUE(vtest::Near(got, want[k], 10))
                    << ppm << " x " << x[k] << ": " << got.r << " " << got.g << " " << got.b;
            }
        }
    }
}

// A page painted with a gradient whose stops fade out on a box.
void PaintFadingGradient(PDF *q)
{
    // The caller has already begun the document. This function also ends it, so that writing out
    // the pattern and the mask falls within the sweep too.
    PDF_begin_page_ext(q, 595, 842, "");
    pdc_matrix A;
    pdc_identity_matrix(&A);
    double box[4] = {0, 0, 200, 100};
    const double opacities[] = {1, 0.5};
    const double offsets[] = {0, 1};
    const double s[] = {0, 0}, e[] = {1, 0};
    int colors[] = {0, 0xFFFFFF}, gstate;
    int pat = pdf_shading_pattern_internal(q, 2, 1, 1, &A, &A, box, 1, color_rgb, colors, 2,
                                           opacities, offsets, s, e, 0, 0, &gstate);
    pdf__set_gstate(q, gstate);
    pdf_set_pattern_color(q, pdf_fill, pat);
    PDF_rect(q, 0, 0, 200, 100);
    PDF_fill(q);
    PDF_end_page_ext(q, "");
    PDF_end_document(q, "");
}

TEST(GradientFaults, AllocationSweepOverAMaskedGradient)
{
    std::string path = vtest::TempPath("gradient-sweep.pdf");
    // Each run builds the whole document again on the object it is given and reports an error
    // number.
    long swept = vtest::AllocationSweep(path, 8000,
                                        [&](PDF *q)
                                        {
                                            return VTEST_PDF_ERRNUM(q, {
                                                if (PDF_begin_document(q, path.c_str(), 0,
                                                                       "removefragments") == -1)
                                                {
                                                    // Here the failure was returned, not raised, so its
                                                    // number is read from the object. The return leaves
                                                    // the try block early, which needs pdf_exit_try
                                                    // first.
                                                    int recorded = PDF_get_errnum(q);
                                                    pdf_exit_try(q);
                                                    return recorded;
                                                }
                                                PaintFadingGradient(q);
                                            });
                                        });
    // A sweep that ends almost at once would have tested next to nothing, so it must not pass.
    EXPECT_GT(swept, 50);
}

} // namespace
