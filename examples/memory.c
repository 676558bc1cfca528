/* A document written to memory: the empty file name keeps the output in memory, and
 * PDF_get_buffer hands it over after the end; the example then saves it as memory.pdf in
 * the current directory. */
#include <stdio.h>

#include "vellox.h"

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_begin_document(p, "", 0, "");
        for (int i = 0; i < 3; i++)
        {
            PDF_begin_page_ext(p, 300, 300, "");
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
