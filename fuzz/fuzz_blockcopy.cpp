// Block copies: the Blocks of a source page copied onto an output page by PDF_process_wex,
// then the output read back and its Blocks copied once more. The first byte picks the
// action (bit 0: one Block by name, else all), client Blocks on the page (bit 1) and the
// name looked up (bits 2-3). A numbered error is a normal outcome.
#include <stdint.h>
#include <stdio.h>

#include "fuzz_pdf.h"

namespace
{
const char *const names[] = {"b1", "a/b", "/Root", "x[0]"};

void CopyOnto(PDF *p, const char *vfile, int mode)
{
    int doc = PDF_open_wex_document(p, vfile, 0, "errorpolicy=return");
    if (doc == -1)
        return;
    char pageopts[64] = "";
    if ((mode & 2) != 0)
    {
        int blocks = PDF_nubo_new(p, "containertype=dict usage=blocks");
        int b = PDF_nubo_new(p, "containertype=dict usage=blocks");
        char insert[64];
        PDF_nubo_insert(p, b, "type=name key=Name value=mine");
        snprintf(insert, sizeof insert, "type=dict key=mine value=%d", b);
        PDF_nubo_insert(p, blocks, insert);
        snprintf(pageopts, sizeof pageopts, "blocks=%d", blocks);
    }
    PDF_begin_page_ext(p, 200, 200, pageopts);
    char opts[128];
    if ((mode & 1) != 0)
        snprintf(opts, sizeof opts,
                 "errorpolicy=return action=copyblock block={pagenumber=1 blockname={%s}}",
                 names[(mode >> 2) & 3]);
    else
        snprintf(opts, sizeof opts, "errorpolicy=return action=copyallblocks block={pagenumber=1}");
    PDF_process_wex(p, doc, -1, opts);
    PDF_end_page_ext(p, "");
    PDF_close_wex_document(p, doc);
}

void Copy(PDF *p, const uint8_t *data, size_t size, int mode)
{
    PDF_begin_document(p, "", 0, "");
    PDF_create_lorv(p, "source.pdf", 0, data, size, "");
    CopyOnto(p, "source.pdf", mode);
    PDF_end_document(p, "");
    long len = 0;
    const char *out = PDF_get_buffer(p, &len);
    if (out == nullptr || len <= 0)
        return;
    // the first output, copied by the virtual file, is read while the second is written
    PDF_create_lorv(p, "copy.pdf", 0, out, (size_t)len, "copy=true");
    PDF_delete_lorv(p, "source.pdf", 0);
    PDF_begin_document(p, "", 0, "");
    CopyOnto(p, "copy.pdf", mode & ~1);
    PDF_end_document(p, "");
    (void)PDF_get_buffer(p, &len);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::RunDocument(data, size, Copy);
    return 0;
}
