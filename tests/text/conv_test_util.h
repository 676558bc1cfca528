// Conversion and width tests: a document with a page, fonts loaded through the C API, a
// text-option record of their own, and conversions run in a try level of the object.
#ifndef VELLOX_TESTS_TEXT_CONV_TEST_UTIL_H
#define VELLOX_TESTS_TEXT_CONV_TEST_UTIL_H

#include <fstream>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "font/pdf_font.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"

namespace vtest
{

inline const char *kPopplerCMaps = "/usr/share/poppler/cMap";

inline bool HavePopplerCMaps()
{
    std::ifstream f(std::string(kPopplerCMaps) + "/Adobe-GB1/UniGB-UCS2-H");
    return f.good();
}

#define VTEST_REQUIRE_POPPLER_CMAPS()                                                              \
    do                                                                                             \
    {                                                                                              \
        if (!vtest::HavePopplerCMaps())                                                            \
            GTEST_SKIP() << "needs the Debian package poppler-data";                               \
    } while (0)

// One conversion: flags, values, error number and message.
struct Converted
{
    int flags = 0;
    std::vector<pdc_ushort> glyphs;
    int errnum = 0;
    std::string msg;
};

struct ConvTest : DocTest
{
    pdf_text_options to{};
    std::string path;

    void SetUp() override
    {
        DocTest::SetUp();
        path = Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    ".pdf");
        Begin();
    }

    void Begin()
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_set_option(p, (std::string("searchpath={") + kPopplerCMaps + "}").c_str());
        PDF_begin_page_ext(p, 595, 842, "");
        pdf_init_text_options(p, &to);
        to.fontsize = 10;
    }

    // A new object with a new document and page, after a row that raised.
    void Fresh()
    {
        PDF_delete(p);
        p = env.New();
        Begin();
    }

    void TearDown() override
    {
        if (p != nullptr && PDF_get_errnum(p) == 0)
        {
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        }
        DocTest::TearDown();
    }

    int Load(const char *name, const char *enc, const char *opts = "")
    {
        int h = PDF_load_font(p, name, 0, enc, opts);
        EXPECT_GE(h, 0) << name << " " << PDF_get_errmsg(p);
        return h;
    }

    pdf_font *Font(int h) { return pdf_get_font(p, h); }

    pdc_ushort Glyph(int font, int u) { return pdf_text_unicode2glyph(p, Font(font), u, 0); }

    // Converts `text` with the record in a try level of the object; the object survives.
    Converted Convert(const std::string &text, int convflags = 0, pdf_fitres *stats = nullptr,
                      int raise = 1)
    {
        Converted c;
        pdc_ushort *g = nullptr;
        int n = 0;
        c.errnum = VTEST_PDF_ERRNUM(p, {
            c.flags =
                pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(text.data()),
                                       (int)text.size(), convflags, &to, stats, &g, &n, raise);
        });
        if (c.errnum != 0)
            c.msg = PDF_get_errmsg(p);
        for (int i = 0; i < n; ++i)
            c.glyphs.push_back(g[i]);
        return c;
    }

    double Width(const std::vector<pdc_ushort> &text, int flags = 0, double *height = nullptr)
    {
        if (text.empty())
            return 0;
        return pdf_calculate_textwidth(p, text.data(), 0, (int)text.size() - 1, flags, &to, height);
    }
};

} // namespace vtest

#endif
