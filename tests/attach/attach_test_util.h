// Helpers of the attachment tests: a fixture directory on the search path and the readers
// pdfdetach and qpdf.
#ifndef VELLOX_TESTS_ATTACH_TEST_UTIL_H
#define VELLOX_TESTS_ATTACH_TEST_UTIL_H

#include <sys/stat.h>

#include <regex>
#include <string>

#include "../document/doc_test_util.h"

namespace vtest
{
inline bool Has(const std::string &text, const std::string &pattern)
{
    return std::regex_search(text, std::regex(pattern));
}

// A directory with docs/report.txt (a few hundred bytes, not all of them text) and an
// empty file.
inline std::string FixtureDir()
{
    static std::string dir;
    if (!dir.empty())
        return dir;
    dir = TempPath("attachdir");
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/docs").c_str(), 0700);
    std::string data = "Quarterly report\n";
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>(i * 7);
    FILE *fp = fopen((dir + "/docs/report.txt").c_str(), "wb");
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
    fp = fopen((dir + "/empty.bin").c_str(), "wb");
    fclose(fp);
    return dir;
}

// mutool's view of an object path ("trailer/Root/AF/1": arrays count from 1).
inline std::string MutoolShow(const std::string &path, const std::string &what)
{
    std::string out;
    RunCommand("mutool show " + ShellQuote(path) + " " + what, &out);
    return out;
}

inline std::string ReportBytes()
{
    return ReadFile(FixtureDir() + "/docs/report.txt");
}

struct AttachTest : DocTest
{
    std::string path;
    void SetUp() override
    {
        DocTest::SetUp();
        SearchPath();
    }
    void SearchPath() { PDF_set_option(p, ("SearchPath={{" + FixtureDir() + "}}").c_str()); }
    int Begin(const std::string &name, const std::string &optlist)
    {
        path = Path(name);
        return PDF_begin_document(p, path.c_str(), 0, optlist.c_str());
    }
    void OnePage(const std::string &optlist = "")
    {
        PDF_begin_page_ext(p, 100, 100, optlist.c_str());
        PDF_end_page_ext(p, "");
    }
    // pdfdetach -list, with a user password when given.
    std::string DetachList(const std::string &pw = "")
    {
        std::string out;
        RunCommand("pdfdetach -list " + (pw.empty() ? "" : "-upw " + ShellQuote(pw) + " ") +
                       ShellQuote(path),
                   &out);
        return out;
    }
    // The bytes of attachment `n` (1-based) as pdfdetach saves them.
    std::string DetachSave(int n, const std::string &pw = "")
    {
        std::string saved = path + ".saved";
        std::string out;
        remove(saved.c_str());
        RunCommand("pdfdetach -save " + std::to_string(n) + " -o " + ShellQuote(saved) + " " +
                       (pw.empty() ? "" : "-upw " + ShellQuote(pw) + " ") + ShellQuote(path),
                   &out);
        return ReadFile(saved);
    }
};
} // namespace vtest

#endif
