// Source documents for the object-query tests: built from a few objects, written to a file
// that qpdf checks, opened through the reader and queried through a korb context.
#ifndef VELLOX_TESTS_KORB_TEST_UTIL_H
#define VELLOX_TESTS_KORB_TEST_UTIL_H

#include <stdio.h>

#include <string>
#include <vector>

#include "../pdfread/reader_test_util.h"
#include "korb/korb.h"
#include "support/pdf_check.h"

namespace ktest
{

using rtest::Classic;

// Output of a shell command (standard output only).
inline std::string Shell(const std::string &cmd)
{
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (f == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    pclose(f);
    return out;
}

// A one-page-per-entry document: catalog 1, page tree 2, pages from 3 with their contents
// following, then `extra` objects. Pages are given as their dictionary body additions and
// their content; objects are numbered in order.
struct Doc
{
    std::vector<std::string> objs;
    std::string catalog_extra;
    std::string pages_extra;
    std::vector<int> kids;

    // Adds an object and returns its number.
    int Add(const std::string &body)
    {
        objs.push_back(body);
        return (int)objs.size();
    }
    static std::string Stream(const std::string &dict, const std::string &data)
    {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    }
    // A page with `content` (none when empty) and extra dictionary entries.
    int Page(const std::string &extra, const std::string &content = "")
    {
        int page = Add("");
        std::string body = "<< /Type /Page /Parent 2 0 R " + extra;
        if (!content.empty())
        {
            int c = Add(Stream("", content));
            body += " /Contents " + std::to_string(c) + " 0 R";
        }
        objs[(size_t)page - 1] = body + " >>";
        kids.push_back(page);
        return page;
    }
    Doc()
    {
        Add("");
        Add("");
    }
    std::string Build(const std::string &trailer = "")
    {
        std::string k;
        for (int id : kids)
            k += std::to_string(id) + " 0 R ";
        objs[0] = "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>";
        objs[1] = "<< /Type /Pages /Kids [" + k + "] /Count " + std::to_string(kids.size()) +
                  " /MediaBox [0 0 612 792] " + pages_extra + " >>";
        return Classic(objs, "/Root 1 0 R " + trailer);
    }
};

struct KorbTest : rtest::ReaderTest
{
    wex_korb *k = nullptr;
    std::string path;

    void TearDown() override
    {
        wex_korb_delete(k);
        k = nullptr;
        rtest::ReaderTest::TearDown();
    }
    // Writes the document, checks it with qpdf and opens it for queries; the error raised.
    int Load(const std::string &bytes, bool check = true, const char *pw = nullptr)
    {
        wex_korb_delete(k);
        k = nullptr;
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        path = rtest::WriteTemp(std::string(t->test_suite_name()) + "." + t->name() + ".pdf", bytes);
        if (check)
        {
            std::string out = Shell("qpdf --check '" + path + "' 2>&1");
            EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
        }
        int e = OpenFile(path, wex_repair_auto, pw);
        if (e != 0)
            return e;
        return VTEST_ERRNUM(pdc, {
            k = wex_korb_new(pdc);
            wex_korb_attach_source(k, ctx);
        });
    }
    // The error number of a request and its message in *msg.
    template <typename F> int Err(F f, std::string *msg = nullptr)
    {
        int e = VTEST_ERRNUM(pdc, f());
        if (msg != nullptr)
            *msg = e != 0 ? pdc_get_errmsg(pdc) : "";
        pdc_tmlist_cleanup(pdc);
        return e;
    }
    double Num(const std::string &p)
    {
        double v = -12345;
        int e = Err([&] { v = korb_getnum(k, "%s", p.c_str()); });
        EXPECT_EQ(e, 0) << p << ": " << pdc_get_errmsg(pdc);
        return v;
    }
    std::string Str(const std::string &p)
    {
        std::string v = "<error>";
        int e = Err([&] { v = korb_getstr(k, "%s", p.c_str()); });
        EXPECT_EQ(e, 0) << p << ": " << pdc_get_errmsg(pdc);
        return v;
    }
    std::string Bytes(const std::string &p, const char *opts = nullptr)
    {
        std::string v = "<error>";
        int e = Err([&] {
            int len = 0;
            const pdc_byte *b = korb_getstream(k, &len, opts, "%s", p.c_str());
            v = b != nullptr ? std::string((const char *)b, (size_t)len) : std::string();
        });
        EXPECT_EQ(e, 0) << p << ": " << pdc_get_errmsg(pdc);
        return v;
    }
    // The error and message of a number, string or stream request (kind 0, 1, 2).
    int ReqErr(int kind, const std::string &p, std::string *msg)
    {
        return Err(
            [&] {
                if (kind == 0)
                    korb_getnum(k, "%s", p.c_str());
                else if (kind == 1)
                    korb_getstr(k, "%s", p.c_str());
                else
                {
                    int len;
                    korb_getstream(k, &len, nullptr, "%s", p.c_str());
                }
            },
            msg);
    }
    // qpdf's JSON of the file.
    std::string QpdfJson(const std::string &opts = "")
    {
        return Shell("qpdf --json " + opts + " '" + path + "' 2>/dev/null");
    }
};

} // namespace ktest

#endif
