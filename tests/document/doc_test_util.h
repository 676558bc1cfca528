// Documents written through the C API and read back by independent tools: pdfinfo fields,
// qpdf's QDF and JSON views, and a library object on the fault-injecting client allocator.
#ifndef VELLOX_TESTS_DOC_TEST_UTIL_H
#define VELLOX_TESTS_DOC_TEST_UTIL_H

#include <sstream>
#include <string>

#include "../api/api_test_util.h"
#include "support/pdf_check.h"

namespace vtest
{

// Output of a command run on a file ("" when it fails).
inline std::string ToolOutput(const std::string &command, const std::string &path)
{
    std::string out;
    if (RunCommand(command + " " + ShellQuote(path), &out) != 0)
        return "";
    return out;
}

// The value of one "Key: value" line of pdfinfo (with extra arguments before the file).
inline std::string PdfInfoField(const std::string &path, const std::string &key,
                                const std::string &args = "")
{
    std::string out = ToolOutput("pdfinfo " + args, path);
    size_t pos = out.find("\n" + key + ":");
    if (out.compare(0, key.size() + 1, key + ":") == 0)
        pos = 0;
    else if (pos == std::string::npos)
        return "";
    else
        pos += 1;
    size_t start = out.find_first_not_of(' ', pos + key.size() + 1);
    size_t end = out.find('\n', start);
    return out.substr(start, end - start);
}

// The uncompressed, object-per-line form of a file (qpdf --qdf).
inline std::string QdfText(const std::string &path)
{
    std::string qdf = path + ".qdf";
    std::string out;
    RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(path) + " " + ShellQuote(qdf),
               &out);
    return ReadFile(qdf);
}

// The QDF form without the lines that differ from run to run (dates, IDs).
inline std::string StableQdf(const std::string &pdf)
{
    std::istringstream in(QdfText(pdf));
    std::string line, out;
    while (std::getline(in, line))
        if (line.find("Date") == std::string::npos && line.find("/ID") == std::string::npos)
            out += line + "\n";
    return out;
}

// The body of the first object in a QDF text whose text holds `key`, "" without one.
inline std::string QdfObjectWith(const std::string &qdf, const std::string &key)
{
    size_t pos = qdf.find(key);
    if (pos == std::string::npos)
        return "";
    size_t start = qdf.rfind(" 0 obj\n", pos);
    size_t end = qdf.find("endobj", pos);
    if (start == std::string::npos || end == std::string::npos)
        return "";
    return qdf.substr(start + 7, end - start - 7);
}

inline std::string WriteTemp(const std::string &name, const char *data, size_t size)
{
    std::string path = TempPath(name);
    FILE *fp = fopen(path.c_str(), "wb");
    fwrite(data, 1, size, fp);
    fclose(fp);
    return path;
}

// A document test on a client object: TearDown checks that every block was released.
struct DocTest : ApiTest
{
    std::string Path(const std::string &name) { return TempPath(name); }

    // Begins a document into `path` with `optlist`, writes `pages` pages of 595 x 842.
    void WritePages(const std::string &path, int pages, const std::string &optlist = "")
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, optlist.c_str()));
        for (int i = 0; i < pages; ++i)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }

    // The error number of `stmt` run in a try level; the object is deleted and renewed
    // afterwards when an error was raised, so the test may go on.
    template <typename F> int Errnum(F &&stmt, std::string *msg = nullptr)
    {
        int errnum = VTEST_PDF_ERRNUM(p, stmt());
        if (msg != nullptr)
            *msg = PDF_get_errmsg(p);
        if (errnum != 0)
        {
            PDF_delete(p);
            p = env.New();
        }
        return errnum;
    }
};


// Runs `body` (the error number of a document written to `path`) on fresh client objects
// whose allocation n fails, for n = 0, 1, ... until a run completes past its last
// allocation: every failure must be 1000, nothing may leak or stay open, and a failed run
// leaves no file. Returns the number of runs. `from` skips the allocations before it, which
// a sweep of their own covers already.
template <typename F>
long AllocationSweep(const std::string &path, long limit, F &&body, long from = 0)
{
    int fds = OpenDescriptors();
    bool done = false;
    long swept = 0;
    for (long fail = from; !done && fail < limit; ++fail)
    {
        ClientEnv env;
        env.fail_at = fail;
        PDF *p = env.New();
        if (p == nullptr)
            continue;
        int errnum = body(p);
        EXPECT_TRUE(errnum == 0 || errnum == 1000)
            << "allocation " << fail << ": " << errnum << " " << PDF_get_errmsg(p);
        done = errnum == 0 && fail >= env.calls;
        ++swept;
        PDF_delete(p);
        EXPECT_EQ(0, env.live) << "allocation " << fail;
        EXPECT_EQ(fds, OpenDescriptors()) << "allocation " << fail;
        if (done)
        {
            EXPECT_QPDF_OK(path);
        }
        else if (errnum != 0)
        {
            // a failed begin or end removes its file, a deleted object its fragment
            EXPECT_TRUE(ReadFile(path).empty()) << "allocation " << fail;
        }
        remove(path.c_str());
    }
    EXPECT_TRUE(done);
    return swept;
}

} // namespace vtest

#endif
