// Tagged documents written through the C API and read back by qpdf and poppler: a
// fixture with helpers that place marked content the way drawing calls will.
#ifndef VELLOX_TESTS_TAG_TEST_UTIL_H
#define VELLOX_TESTS_TAG_TEST_UTIL_H

#include <regex>
#include <string>

#include "../document/doc_test_util.h"

#include "api/pdf_lib.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"

namespace vtest
{

// Whether the bytes hold a match of the regular expression.
inline bool Has(const std::string &text, const std::string &pattern)
{
    return std::regex_search(text, std::regex(pattern));
}

// A library object whose document is tagged; Content() stands in for a drawing call.
struct TagTest : DocTest
{
    // What a drawing call does before it writes: the content gate, then a little path.
    void Content(int kind = pdf_content_path)
    {
        pdf_tagged_check_content(p, kind, "test");
        pdc_puts(p->out, "0 0 m 10 10 l S\n");
    }
    void Begin(const std::string &path, const std::string &optlist = "")
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ("tagged=true " + optlist).c_str()));
    }
    // A fresh object after a case that left its document open.
    void Renew()
    {
        PDF_delete(p);
        p = env.New();
    }
    void Page() { PDF_begin_page_ext(p, 595, 842, ""); }
    void EndPage() { PDF_end_page_ext(p, ""); }
    void End() { PDF_end_document(p, ""); }
    // The structure as poppler prints it.
    static std::string StructText(const std::string &path)
    {
        return ToolOutput("pdfinfo -struct-text", path);
    }
    // The walk of /ParentTree against every page's MCIDs (tests/tagged/parenttree_check.py
    // through qpdf's JSON view): "ok pages=N mcids=M" or its "error: ..." lines.
    static std::string ParentTreeCheck(const std::string &path)
    {
        std::string script = std::string(VELLOX_FIXTURES) + "/../tagged/parenttree_check.py";
        std::string out;
        RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(path), &out);
        return out;
    }
    // Every content stream of the file on its own, placed or not (tests/tagged/
    // content_check.py): q/Q and marked content nest, every /StructParents has its entry.
    static std::string ContentCheck(const std::string &path)
    {
        std::string script = std::string(VELLOX_FIXTURES) + "/../tagged/content_check.py";
        std::string out;
        RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(path), &out);
        return out;
    }
};

} // namespace vtest

#endif
