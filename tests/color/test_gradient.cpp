// Gradient shading patterns: stops in, shading, pattern matrix and opacity state out.
#include <regex>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color_test_util.h"
#include "core/pdc_geom.h"

namespace
{
using vtest::ColorTest;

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
        int gstate = -2, colors[3];
        std::string path = DrawPage("gradient",
                                    [&]
                                    {
                                        pdc_matrix A, G;
                                        pdc_identity_matrix(&A);
                                        pdc_scale_matrix(2, 2, &G);
                                        double none[4] = {1e18, 1e18, -1e18, -1e18};
                                        const double offsets[] = {0, 0.5, 1};
                                        const double s[] = {0, 0}, e[] = {10, 0};
                                        memcpy(colors, c.colors, sizeof colors);
                                        int pat = pdf_shading_pattern_internal(
                                            p, 2, 1, 1, &A, &G, none, 0, color_rgb, colors, c.n,
                                            c.opacities, offsets, s, e, 0, 0, &gstate);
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
            EXPECT_EQ(-1, gstate);
            EXPECT_EQ(std::string::npos, raw.find("/ExtGState"));
        }
        else
        {
            EXPECT_GE(gstate, 0);
            EXPECT_TRUE(std::regex_search(raw, std::regex("<</Type/ExtGState" + std::string(c.ca) + "[/>]")))
                << raw.substr(raw.find("ExtGState") - 20, 200);
        }
    }
}

TEST_F(ColorTest, GradientOpacityOnABoxNeedsTemplates)
{
    std::string msg;
    EXPECT_EQ(1439, PageErrnum(
                        [&]
                        {
                            pdc_matrix A;
                            pdc_identity_matrix(&A);
                            double box[4] = {0, 0, 200, 100};
                            const double opacities[] = {1, 0.5};
                            const double offsets[] = {0, 1};
                            const double s[] = {0, 0}, e[] = {1, 0};
                            int colors[] = {0, 0xFFFFFF}, gstate;
                            pdf_shading_pattern_internal(p, 2, 1, 1, &A, &A, box, 1, color_rgb, colors, 2,
                                                         opacities, offsets, s, e, 0, 0, &gstate);
                        },
                        &msg));
    EXPECT_EQ("Option 'softmask' not supported in this configuration", msg);
}

} // namespace
