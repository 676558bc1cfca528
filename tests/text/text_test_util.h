// Text output tests: one page written through the C API with Helvetica loaded, its content
// stream read back from qpdf's QDF form, text read back by poppler.
#ifndef VELLOX_TESTS_TEXT_TEXT_TEST_UTIL_H
#define VELLOX_TESTS_TEXT_TEXT_TEST_UTIL_H

#include <sys/stat.h>

#include <functional>
#include <string>

#include "../graphics/gfx_test_util.h"
#include "font/pdf_font.h"
#include "text/pdf_text.h"

namespace vtest
{

struct TextTest : DocTest
{
    std::string path;
    std::string qdf;
    int font = -1;

    std::string TestPath()
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("text.") + info->test_suite_name() + "." + info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        return Path(name + ".pdf");
    }

    // Writes one page with `body` run after Helvetica was loaded (not set); returns the
    // page's content stream. The document is checked by qpdf.
    std::string Content(const std::function<void()> &body, const std::string &docopts = "",
                        const std::string &pageopts = "")
    {
        path = TestPath();
        if (PDF_begin_document(p, path.c_str(), 0, docopts.c_str()) != 1)
            return "begin failed: " + std::string(PDF_get_errmsg(p));
        // the pages of a tagged document belong to a root item
        bool tagged = docopts.find("tagged=true") != std::string::npos;
        if (tagged)
            PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 595, 842, pageopts.c_str());
        font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        body();
        PDF_end_page_ext(p, "");
        if (tagged)
            PDF_end_item(p, 0);
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        qdf = QdfText(path);
        return PageContent(qdf);
    }

    // The error number and message of `body` run on an open page with Helvetica set at size
    // 10; the object is renewed after a raise.
    int PageErr(const std::function<void()> &body, std::string *msg)
    {
        path = TestPath();
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        int errnum = Errnum(body, msg);
        if (errnum == 0)
        {
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        }
        return errnum;
    }

    pdf_font *Font(int handle) { return pdf_get_font(p, handle); }
};

// The UTF-8 form of a character of the Basic Multilingual Plane.
inline std::string Utf8(int u)
{
    std::string s;
    if (u < 0x80)
        s += (char)u;
    else if (u < 0x800)
    {
        s += (char)(0xC0 | (u >> 6));
        s += (char)(0x80 | (u & 0x3F));
    }
    else
    {
        s += (char)(0xE0 | (u >> 12));
        s += (char)(0x80 | ((u >> 6) & 0x3F));
        s += (char)(0x80 | (u & 0x3F));
    }
    return s;
}

// The lines of a content stream that set colours, the graphics state, the text state or a
// save level, in order; text, positions and paths are left out.
inline std::string StateOps(const std::string &content)
{
    static const char *const keep[] = {"g",  "G", "rg", "RG", "k",  "K",  "cs", "CS",
                                       "scn", "SCN", "q", "Q",  "gs", "Tf", "Tc", "Tz",
                                       "TL", "Tr",  "Ts", "w",  "d",  "BT", "ET"};
    std::string out;
    size_t at = 0;
    while (at < content.size())
    {
        size_t end = content.find('\n', at);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(at, end - at);
        at = end + 1;
        size_t sp = line.rfind(' ');
        std::string op = sp == std::string::npos ? line : line.substr(sp + 1);
        for (const char *k : keep)
            if (op == k)
            {
                out += line + "\n";
                break;
            }
    }
    return out;
}

// A file (a font of a Debian package) is installed.
inline bool HaveFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline const char kDejaVuDir[] = "/usr/share/fonts/truetype/dejavu";

// DejaVu Sans is installed (Debian package fonts-dejavu-core).
inline bool HaveDejaVu()
{
    return HaveFile(std::string(kDejaVuDir) + "/DejaVuSans.ttf");
}

// Text tests in DejaVu Sans, found through the search path; skipped without the font.
struct DejaVuTextTest : TextTest
{
    void SetUp() override
    {
        TextTest::SetUp();
        if (!HaveDejaVu())
            GTEST_SKIP() << "DejaVuSans.ttf missing (Debian package fonts-dejavu-core)";
        PDF_set_option(p, ("searchpath={" + std::string(kDejaVuDir) + "}").c_str());
    }
};

} // namespace vtest

#endif
