/* A document written to memory: the empty file name keeps the output in memory, and
 * PDF_get_buffer hands it over after the end; the example then saves it as memory.pdf in
 * the current directory. Each of its three pages says which step of the way it shows. */
#include <stdio.h>

#include "vellox.h"

static const char *const steps[3][2] = {
    {"1. Begin the document with an empty file name",
     "PDF_begin_document(p, \"\", 0, \"\") opens no file: every byte the library writes is "
     "kept in a buffer of the library object, and pages are written into it as they end."},
    {"2. Write the pages as for a file",
     "Text, pictures and every other call work the same whether the document goes to a file, "
     "to a write procedure or to memory."},
    {"3. Fetch the bytes after the end",
     "After PDF_end_document, PDF_get_buffer returns the whole file and its length. The "
     "program can send it over the network or, as this example does, save it as memory.pdf."},
};

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "textformat=utf8");
        PDF_begin_document(p, "", 0, "");
        PDF_set_info(p, "Title", "A document written to memory");
        for (int i = 0; i < 3; i++)
        {
            const double w = 420, h = 300, margin = 30;
            PDF_begin_page_ext(p, w, h, "");
            /* a band across the top, filled one third further on each page */
            PDF_setcolor(p, "fill", "rgb", 0.85, 0.9, 1, 0);
            PDF_rect(p, margin, h - 60, w - 2 * margin, 24);
            PDF_fill(p);
            const double done = (w - 2 * margin) * (i + 1) / 3;
            PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.8, 0);
            PDF_rect(p, margin, h - 60, done, 24);
            PDF_fill(p);
            /* the caption in white, centred in the filled part of the band */
            char caption[32], opts[160];
            snprintf(caption, sizeof caption, "Page %d of 3", i + 1);
            snprintf(opts, sizeof opts,
                     "fontname=Helvetica-Bold encoding=unicode fontsize=12 fillcolor=white "
                     "position=center boxsize={%.2f 24}",
                     done);
            PDF_fit_textline(p, caption, 0, margin, h - 60, opts);
            PDF_fit_textline(p, steps[i][0], 0, margin, h - 95,
                             "fontname=Helvetica-Bold encoding=unicode fontsize=14");
            int tf = PDF_create_textflow(p, steps[i][1], 0,
                                         "fontname=Helvetica encoding=unicode fontsize=12 "
                                         "leading=140%");
            PDF_fit_textflow(p, tf, margin, margin, w - margin, h - 110, "");
            PDF_delete_textflow(p, tf);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
        long size = 0;
        const char *data = PDF_get_buffer(p, &size);
        FILE *fp = fopen("memory.pdf", "wb");
        if (fp == NULL || fwrite(data, 1, (size_t) size, fp) != (size_t) size)
            status = 1;
        if (fp != NULL && fclose(fp) != 0)
            status = 1;
        if (status == 0)
            printf("memory: %ld bytes from memory, saved as memory.pdf\n", size);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "memory: [%d] %s\n", PDF_get_errnum(p), PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
