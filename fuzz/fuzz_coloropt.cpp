// Colour option values through the parser and the setter onto a page: option text in,
// colour operators out. A numbered error is a normal outcome.
#include <stdint.h>
#include <stdlib.h>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "fuzz_core.h"
#include "vellox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    volatile int mode = in.Byte();
    char *text = in.RestAsString();
    PDF *p = PDF_new();
    if (p == nullptr)
    {
        free(text);
        return 0;
    }
    char **volatile list = nullptr;
    PDF_TRY(p)
    {
        p->pdc->hastobepos = (mode & 0x10) != 0;
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 595, 842, "");
        char **l = nullptr;
        int n = pdc_split_stringlist(p->pdc, text, " ", PDC_SPLIT_ISOPTLIST, &l);
        list = l;
        pdf_coloropt co;
        pdf_init_coloropt(p, &co);
        pdf_parse_coloropt(p, "fillcolor", l, n < 0 ? -n : n, (mode & 0x0F) + 1, &co);
        pdc_bstr *s = pdc_bs_new(p->pdc);
        pdf_coloropt_to_optlist(p, s, "fillcolor", &co);
        pdc_bs_delete(s);
        pdf_set_coloropt(p, 1 + (mode >> 5) % 3, &co);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long len = 0;
        (void) PDF_get_buffer(p, &len);
    }
    PDF_CATCH(p) {}
    if (list != nullptr)
        pdc_cleanup_split_stringlist(p->pdc, list);
    PDF_delete(p);
    free(text);
    return 0;
}
