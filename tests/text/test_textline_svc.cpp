// Text-line services of the textflow, table and Block code called directly: the measured size
// and box of a prepared line against what info_textline reports for it, the font check that
// records instead of raising, and the output of a finished line with and without shadow
// against the content fit_textline writes for it.
#include "text_test_util.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "../document/doc_test_util.h"
#include "core/pdc_core.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

using vtest::TextTest;

namespace
{

class TextlineSvc : public TextTest
{
  protected:
    // Prepares "Hello" with the options (font and size prepended) into the records.
    void Prepare(const std::string &rest, pdf_text_options *to, pdf_fit_options *fit)
    {
        opts = "font=" + std::to_string(font) + " fontsize=20 " + rest;
        ASSERT_EQ(5, pdf_prepare_textline(p, "Hello", 0, PDF_TEXTLINE_MEASURE_MAX, to, fit,
                                          opts.c_str()));
    }
    double Info(const char *keyword) { return PDF_info_textline(p, "Hello", 0, keyword, opts.c_str()); }
    std::string opts;
};

struct SizeCase
{
    const char *name;
    const char *optlist;
    const char *transform; // "scale" or "" for the page's own coordinates
};

const SizeCase kSizeCases[] = {
    {"a plain line", "", ""},
    {"a line fitted by meet", "fitmethod=meet boxsize={91.12 200}", ""},
    {"margins count on both sides", "margin={7 3}", ""},
    {"a line in scaled coordinates is measured in them", "", "scale"},
    {"a rotated line gives its bounding box", "rotate=30", ""},
    {"position auto of a left-to-right line", "position=auto", ""},
};

// Size: width and height in the current coordinates (outer size with margins, the bounding
// box for a rotated line) are those info_textline reports for the same line.
TEST_F(TextlineSvc, SizeAgreesWithInfoTextline)
{
    for (const SizeCase &c : kSizeCases)
    {
        SCOPED_TRACE(c.name);
        Content([&] {
            if (std::string(c.transform) == "scale")
                PDF_scale(p, 2, 0.5);
            pdf_text_options to;
            pdf_fit_options fit;
            Prepare(c.optlist, &to, &fit);
            double w = -1, h = -1;
            pdf_calculate_textline_size(p, &to, &fit, &w, &h);
            pdf_cleanup_fit_options(p, &fit);
            if (std::string(c.optlist) == "rotate=30")
            {
                // 45.56 wide, 14.36 high, turned by 30 degrees
                EXPECT_NEAR(45.56 * cos(M_PI / 6) + 14.36 * sin(M_PI / 6), w, 1e-3);
                EXPECT_NEAR(45.56 * sin(M_PI / 6) + 14.36 * cos(M_PI / 6), h, 1e-3);
                return;
            }
            double mx = 0, my = 0;
            if (std::string(c.optlist) == "margin={7 3}")
                mx = 7, my = 3;
            EXPECT_NEAR(Info("width") + 2 * mx, w, 1e-6);
            EXPECT_NEAR(Info("height") + 2 * my, h, 1e-6);
            EXPECT_GT(w, 1);
            // a null out pointer is skipped
            Prepare(c.optlist, &to, &fit);
            double only = -1;
            pdf_calculate_textline_size(p, &to, &fit, nullptr, &only);
            pdf_cleanup_fit_options(p, &fit);
            EXPECT_NEAR(h, only, 1e-9);
        });
    }
}

struct BoxCase
{
    const char *name;
    const char *optlist;
    double llx, lly, urx, ury;
};

// Helvetica 20: "Hello" takes 45.56 by 14.36 (capheight box); the cell is 200 by 100.
const BoxCase kBoxCases[] = {
    {"nofit at the lower left", "", 0, 0, 45.56, 14.36},
    {"nofit centred", "position=center", 77.22, 42.82, 122.78, 57.18},
    {"nofit at the top right, keywords in either order", "position={top right}", 154.44,
     85.64, 200, 100},
    {"meet scales up to the tighter side", "fitmethod=meet position=center", 0, 18.4811,
     200, 81.5189},
    {"entire fills the cell", "fitmethod=entire", 0, 0, 200, 100},
    {"clip keeps the natural size", "fitmethod=clip position={right bottom}", 154.44, 0, 200,
     14.36},
    {"auto leaves a short line as it is", "fitmethod=auto position=center", 77.22, 42.82,
     122.78, 57.18},
    // a line 90 degrees turned takes the cell upright
    {"the rotated line's box is placed", "rotate=90 position=center", 92.82, 27.22, 107.18,
     72.78},
};

TEST_F(TextlineSvc, BoxByFitMethodAndPosition)
{
    Content([&] {
        for (const BoxCase &c : kBoxCases)
        {
            SCOPED_TRACE(c.name);
            pdf_text_options to;
            pdf_fit_options fit;
            Prepare(c.optlist, &to, &fit);
            pdc_rectangle r = {-1, -1, -1, -1};
            pdf_calculate_textline_box(p, 200, 100, &to, &fit, &r);
            pdf_cleanup_fit_options(p, &fit);
            EXPECT_NEAR(c.llx, r.llx, 1e-3);
            EXPECT_NEAR(c.lly, r.lly, 1e-3);
            EXPECT_NEAR(c.urx, r.urx, 1e-3);
            EXPECT_NEAR(c.ury, r.ury, 1e-3);
        }
    });
}

// The textflow's font check stores 2238 or 2237 and returns 0 where the text line's raises;
// a failed font load keeps its own stored error in both modes.
TEST_F(TextlineSvc, FontCheckRecordsOrRaises)
{
    struct Row
    {
        const char *name;
        int font; // -2: the loaded font
        double fontsize;
        int stamp;
        int errnum; // 0: usable
        const char *msg;
    };
    const Row rows[] = {
        {"no font", -1, 10, 0, 2238,
         "No font set for text (give option 'font', or 'fontname' with 'encoding')"},
        {"no size", -2, PDF_FONTSIZE_UNSET, 0, 2237,
         "Font size not specified for text (give option 'fontsize')"},
        {"a stamp supplies size 1", -2, PDF_FONTSIZE_UNSET, 1, 0, nullptr},
        {"font and size given", -2, 12, 0, 0, nullptr},
    };
    Content([&] {
        for (const Row &r : rows)
        {
            SCOPED_TRACE(r.name);
            pdf_text_options to;
            pdf_init_text_options(p, &to);
            pdf_fit_options fit;
            pdf_init_fit_options(p, 0, &fit);
            to.font = r.font == -2 ? font : r.font;
            to.fontsize = r.fontsize;
            fit.stamp = r.stamp;
            pdc_reset_errnum(p->pdc);
            int result = -1;
            int raised = VTEST_PDF_ERRNUM(p, result = pdf_check_textline_font(p, &to, &fit, 0));
            EXPECT_EQ(0, raised) << "the recording check never raises";
            EXPECT_EQ(r.errnum == 0 ? 1 : 0, result);
            if (r.errnum != 0)
            {
                EXPECT_EQ(r.errnum, pdc_get_errnum(p->pdc));
                EXPECT_STREQ(r.msg, pdc_get_errmsg(p->pdc));
            }
            if (r.stamp != 0)
            {
                EXPECT_EQ(1.0, to.fontsize);
            }
        }
    });
    // the raising check of fit_textline, and a recorded load failure raised by the caller
    std::string msg;
    EXPECT_EQ(2238, PageErr(
                        [&] {
                            pdf_text_options to;
                            pdf_init_text_options(p, &to);
                            pdf_fit_options fit;
                            pdf_init_fit_options(p, 0, &fit);
                            to.font = -1;
                            pdf_check_textline_font(p, &to, &fit, 1);
                        },
                        &msg));
    EXPECT_EQ("No font set for text (give option 'font', or 'fontname' with 'encoding')", msg);
    EXPECT_EQ(1428, PageErr(
                        [&] {
                            pdf_text_options to;
                            pdf_init_text_options(p, &to);
                            pdf_fit_options fit;
                            pdf_parse_textline_optlist(p, &to, &fit, "fontname=Helvetica fontsize=10");
                            if (pdf_check_textline_font(p, &to, &fit, 0) == 0)
                                pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
                        },
                        &msg));
    EXPECT_EQ("Required option 'encoding' is missing", msg);
}

// pdf_put_textline writes, between the caller's own matrix and text options, exactly what
// fit_textline writes for the same line: page 1 by fit_textline, page 2 by the service.
TEST_F(TextlineSvc, PutTextlineWritesWhatFitTextlineWrites)
{
    for (const char *shadow : {"", "shadow={}", "shadow={offset={10 -20} fillcolor=red} underline"})
    {
        SCOPED_TRACE(shadow);
        path = TestPath();
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        std::string o = "font=" + std::to_string(font) + " fontsize=20 kerning=false " + shadow;
        PDF_fit_textline(p, "Hello", 0, 100, 700, o.c_str());
        PDF_end_page_ext(p, "");
        PDF_begin_page_ext(p, 595, 842, "");
        pdf_text_options to;
        pdf_fit_options fit;
        ASSERT_EQ(5, pdf_prepare_textline(p, "Hello", 0, PDF_TEXTLINE_MAXLEN, &to, &fit, o.c_str()));
        pdc_ushort *g = nullptr;
        int n = 0;
        int flags = PDF_TF_NORESULT | PDF_TF_LASTRUN;
        flags |= pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>("Hello"), 5, flags,
                                        &to, nullptr, &g, &n, 1);
        ASSERT_EQ(5, n);
        pdf__save(p);
        pdf_calculate_text_options(p, &to, 0, 1.0, 1e-6, 0, 0);
        pdf_set_text_options(p, &to, 0);
        pdc_matrix M;
        pdc_translation_matrix(100, 700, &M);
        pdf_concat_raw(p, &M);
        double h = 0;
        double w = pdf_calculate_textwidth(p, g, 0, n - 1, flags, &to, &h);
        h = 20 * 0.718;
        pdf_put_textline(p, g, n, flags, 0, 0, w, h, fit.shadow, &to);
        pdf_cleanup_fit_options(p, &fit);
        pdf__restore(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        std::string q = vtest::QdfText(path);
        std::string first = vtest::PageContent(q, 1), second = vtest::PageContent(q, 2);
        EXPECT_NE(std::string::npos, first.find("(Hello)Tj")) << first;
        EXPECT_EQ(first, second);
        if (*shadow != 0)
        {
            // the copy comes first
            EXPECT_LT(first.find("(Hello)Tj"), first.rfind("(Hello)Tj")) << first;
        }
        if (std::string(shadow).find("underline") != std::string::npos)
        {
            // only the line itself is underlined, not its copy
            size_t line = first.find(" l\nS\n");
            EXPECT_NE(std::string::npos, line) << first;
            EXPECT_EQ(line, first.rfind(" l\nS\n")) << first;
        }
    }
}

} // namespace

namespace
{

// The textflow's trace of its fitting options: one line for an empty mask, the options whose
// bit is set (keywords by name, percentages as such, line-distance keywords by name), and
// every option at level 6 of the textflow class.
TEST_F(TextlineSvc, TextflowFittingOptionsInTheLog)
{
    for (int level : {2, 6})
    {
        SCOPED_TRACE(level);
        std::string logname = Path("textflow-fitopts-" + std::to_string(level) + ".log");
        remove(logname.c_str());
        Content([&] {
            PDF_set_option(p, ("logging={filename={" + logname + "} classes={textflow=" +
                               std::to_string(level) + "}}")
                                  .c_str());
            pdf_fit_options fit;
            pdf_init_fit_options(p, 1, &fit);
            pdf_log_fit_textflow_options(p, &fit);
            fit.mask = PDF_FIT_FITMETHOD | PDF_FIT_JUSTIFYMETHOD | PDF_FIT_FIRSTLINEDIST |
                       PDF_FIT_MINFONTSIZE | PDF_FIT_LASTRIGHTINDENT | PDF_FIT_MAXLINES;
            fit.fitmethod = pdc_tauto;
            fit.justifymethod = PDF_JUSTIFY_WORDSPACING | PDF_JUSTIFY_HORIZSCALING;
            fit.firstlinedist = PDF_FH_CAPHEIGHT;
            fit.minfontsize = 0.25;
            fit.lastrightindent = 12.5;
            fit.maxlines = 3;
            pdf_log_fit_textflow_options(p, &fit);
            PDF_set_option(p, "logging={disable}");
        });
        std::string log = vtest::ReadFile(logname);
        const char *set = "\t\t\tfitmethod = auto\n"
                          "\t\t\tjustifymethod = wordspacing horizscaling\n"
                          "\t\t\tlastrightindent = 12.5\n"
                          "\t\t\tfirstlinedist = capheight\n"
                          "\t\t\tminfontsize = 25%\n"
                          "\t\t\tmaxlines = 3\n";
        if (level == 2)
        {
            EXPECT_NE(std::string::npos, log.find("\t\tNo new fit textflow options\n")) << log;
            EXPECT_NE(std::string::npos, log.find(std::string("\t\tSet fit textflow options:\n") + set))
                << log;
            EXPECT_EQ(std::string::npos, log.find("verticalalign")) << log;
        }
        else
        {
            // the defaults first, then the changed record, each in full
            const char *defaults = "\t\tFit textflow options:\n\t\t\tfitmethod = clip\n"
                                   "\t\t\tjustifymethod = none\n\t\t\trotate = 0.000000\n"
                                   "\t\t\torientate = north\n\t\t\tverticalalign = top\n"
                                   "\t\t\tlastrightindent = 0\n\t\t\tlinespreadlimit = 2\n"
                                   "\t\t\tfirstlinedist = leading\n\t\t\tlastlinedist = 0\n"
                                   "\t\t\tminfontsize = 0.1%\n\t\t\tmingapwidth = 10%\n"
                                   "\t\t\tmaxlines = 2147483647\n"
                                   "\t\t\treturnatmark = 2147483647\n\t\t\tgstate = -1\n";
            EXPECT_NE(std::string::npos, log.find(defaults)) << log;
            EXPECT_EQ(std::string::npos, log.find("No new")) << log;
            EXPECT_NE(std::string::npos, log.find("\t\t\tminfontsize = 25%\n")) << log;
        }
    }
}

} // namespace
