// Helpers of the navigation tests: documents written in one statement, qpdf's QDF view with
// white space collapsed, and the objects of that view.
#ifndef VELLOX_TESTS_NAV_TEST_UTIL_H
#define VELLOX_TESTS_NAV_TEST_UTIL_H

#include <functional>
#include <string>

#include "doc_test_util.h"

namespace vtest
{

// Runs of white space as one blank, so that shapes read as in a dictionary on one line.
inline std::string Collapse(const std::string &s)
{
    std::string out;
    bool blank = false;
    for (char c : s)
    {
        bool ws = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (ws && !blank)
            out += ' ';
        else if (!ws)
            out += c;
        blank = ws;
    }
    return out;
}

// The collapsed QDF text of a file.
inline std::string Qdf(const std::string &path)
{
    return Collapse(QdfText(path));
}

// The first object of a collapsed QDF text containing `needle` ("" when none).
inline std::string ObjectWith(const std::string &qdf, const std::string &needle)
{
    size_t at = qdf.find(needle);
    if (at == std::string::npos)
        return "";
    size_t start = qdf.rfind(" obj ", at);
    size_t end = qdf.find("endobj", at);
    return qdf.substr(start, end - start);
}

// A document test whose body runs between begin and end of the document; the file is
// checked by qpdf.
struct NavTest : DocTest
{
    void Write(const std::string &path, const std::string &begin, const std::function<void()> &body,
               const std::string &end = "")
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, begin.c_str())) << PDF_get_errmsg(p);
        body();
        PDF_end_document(p, end.c_str());
        ASSERT_QPDF_OK(path);
    }
    // Runs `body` in a new document with one open page (`in_page` false: after it ended)
    // and checks the error number and, when given, the message.
    void ExpectError(int errnum, const char *message, const std::string &what, bool in_page,
                     const std::function<void()> &body)
    {
        std::string msg;
        int got = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "");
                PDF_begin_page_ext(p, 595, 842, "");
                if (!in_page)
                    PDF_end_page_ext(p, "");
                body();
            },
            &msg);
        EXPECT_EQ(errnum, got) << what << ": " << msg;
        if (message != nullptr)
        {
            EXPECT_EQ(message, msg) << what;
        }
    }
    void Page(const std::function<void()> &inside = [] {})
    {
        PDF_begin_page_ext(p, 595, 842, "");
        inside();
        PDF_end_page_ext(p, "");
    }
};

} // namespace vtest

#endif
