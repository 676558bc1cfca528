// Helpers of the 3D and rich-media tests: the 3D fixtures on the search path, small media
// files written by the tests, the page's annotations as qpdf reads them, and warnings
// collected from the log.
#ifndef VELLOX_TESTS_MEDIA_TEST_UTIL_H
#define VELLOX_TESTS_MEDIA_TEST_UTIL_H

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "../interactive/inter_test_util.h"
#include "../attach/attach_test_util.h"
#include "api/pdf_lib.h"

namespace vtest
{
inline std::string MediaFixtures()
{
    return std::string(VELLOX_FIXTURES) + "/media";
}

// A flat object with its stream length cut out (it follows the compression).
inline std::string NoLength(const std::string &s)
{
    return std::regex_replace(s, std::regex(" /Length \\d+( 0 R)?"), "");
}

// References written as "R": qpdf numbers the objects anew; tests follow the ones that
// matter with RefOf.
inline std::string Unref(const std::string &s)
{
    return std::regex_replace(s, std::regex("\\d+ 0 R"), "R");
}

// Each placeholder ("@t") of `text` replaced by its number.
inline std::string Substitute(std::string text, std::initializer_list<std::pair<const char *, int>> values)
{
    for (const auto &v : values)
        for (size_t at; (at = text.find(v.first)) != std::string::npos;)
            text.replace(at, strlen(v.first), std::to_string(v.second));
    return text;
}

// The decoded data of a stream and its dictionary as written, by MuPDF's object path
// ("trailer/Root/Pages/Kids/1/Annots/1/3DD").
inline std::string StreamData(const std::string &path, const std::string &what)
{
    std::string out;
    RunCommand("mutool show -b " + ShellQuote(path) + " " + what, &out);
    return out;
}
inline std::string ShownDict(const std::string &path, const std::string &what)
{
    std::string out;
    RunCommand("mutool show " + ShellQuote(path) + " " + what, &out);
    return out.substr(0, out.find("stream\n"));
}

struct MediaTest : InterTest
{
    std::string warnings;
    // The fixtures are on the search path of every document (also after Errnum renewed the
    // object).
    void Begin(const std::string &name, const std::string &optlist = "")
    {
        PDF_set_option(p, ("SearchPath={{" + MediaFixtures() + "}}").c_str());
        InterTest::Begin(name, optlist);
    }
    // Warnings go to a log of the test's own from here on.
    void LogWarnings(const std::string &name)
    {
        warnings = Path(name + ".log");
        remove(warnings.c_str());
        PDF_set_option(p, ("logging={filename={" + warnings + "} classes={warning=1}}").c_str());
    }
    std::string Warnings() { return ReadFile(warnings); }
    void Page() { PDF_begin_page_ext(p, 300, 300, ""); }
    void EndPage() { PDF_end_page_ext(p, ""); }
    // The annotations of the first page in /Annots order.
    static std::vector<int> AnnotIds(const QdfDoc &d)
    {
        std::vector<int> out;
        std::string page = d.Find("/Type /Page ");
        std::string arr = d.Obj(RefOf(page, "/Annots"));
        std::regex ref("(\\d+) 0 R");
        for (auto it = std::sregex_iterator(arr.begin(), arr.end(), ref); it != std::sregex_iterator(); ++it)
            out.push_back(std::stoi((*it)[1]));
        return out;
    }
    static int PageObj(const QdfDoc &d) { return RefOf(d.Find("/Type /Pages"), "/Kids \\["); }
};

} // namespace vtest

#endif
