// Structure import: a source document in, its pages placed with their structure into a
// tagged document. The first byte picks PDF/UA output (bit 0), strict nesting checks of the
// source (bit 1) and elements with object references kept by name (bit 2). A numbered
// error is a normal outcome.
#include <stdint.h>
#include <stdio.h>

#include "fuzz_pdf.h"

namespace
{
void Import(PDF *p, const uint8_t *data, size_t size, int mode)
{
    PDF_begin_document(p, "", 0,
                       (mode & 1) != 0 ? "tagged=true pdfua=PDF/UA-1 lang=en" : "tagged=true");
    PDF_set_info(p, "Title", "fuzz");
    PDF_create_lorv(p, "source.pdf", 0, data, size, "");
    int top = PDF_begin_item(p, "Document", "");
    char opts[128];
    snprintf(opts, sizeof opts,
             "errorpolicy=exception checktags=%s processtags={removeOBJRparent=%s}",
             (mode & 2) != 0 ? "strict" : "none", (mode & 4) != 0 ? "false" : "true");
    int doc = PDF_open_wex_document(p, "source.pdf", 0, opts);
    // the file's count can be any number (1e11, negative, not a number): only the first
    // pages are tried
    double count = PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0);
    int pages = count >= 4 ? 4 : count >= 1 ? (int)count : 0;
    for (int i = 1; i <= pages; ++i)
    {
        int page = PDF_open_wex_page(p, doc, i, "errorpolicy=return");
        if (page == -1)
            continue;
        int n = (int)PDF_info_wex_page(p, page, "topleveltagcount", "");
        if (n > 0)
        {
            PDF_info_wex_page(p, page, "topleveltag", "index=0");
            PDF_info_wex_page(p, page, "lang", "");
        }
        PDF_info_wex_page(p, page, "fittingpossible", "tag={tagname=Sect}");
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_fit_wex_page(p, page, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_close_wex_page(p, page);
    }
    PDF_close_wex_document(p, doc);
    PDF_end_item(p, top);
    PDF_end_document(p, "");
    long len = 0;
    (void)PDF_get_buffer(p, &len);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::RunDocument(data, size, Import);
    return 0;
}
