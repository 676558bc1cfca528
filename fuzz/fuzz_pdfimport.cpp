// The walks over a whole source document: its page tree and page numbers, its conformance
// claims, the optimizer's digests and the linearizer's classification and rewrite, within the
// reader's limits. The first byte picks the steps, the rest is the file.
#include "fuzz_core.h"
#include "output/pdc_output.h"
#include "pdfimport/wex_linearize.h"

namespace
{

using vfuzz::Mem;
using vfuzz::Read;
using vfuzz::Seek;

void Linearize(pdc_core *pdc, wex_context *ctx, int optimize)
{
    pdc_output *volatile out = pdc_boot_output(pdc);
    wex_lin *volatile lin = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.raw = 1;
        oc.flush = 0;
        pdc_init_output(NULL, out, 170, &oc, NULL);
        lin = wex_lin_new(pdc);
        wex_lin_init(lin, ctx, 170, NULL, NULL, optimize);
        wex_linearize(lin, out);
    }
    pdc_catch_intern(pdc);
    if (lin != NULL)
    {
        wex_lin_delete(lin);
        pdc_free(pdc, lin);
    }
    pdc_cleanup_output(out);
    pdc_free(pdc, out);
}

// Page i; a page that is missing or malformed ends only this lookup.
void FindPage(pdc_core *pdc, wex_context *ctx, int i)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_find_page(ctx, i);
    }
    pdc_catch_intern(pdc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    Mem mem{in.data, in.size, 0};
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            wex_context *ctx = wex_new(pdc);
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                wex_open_source_callback(ctx, &mem, (int64_t)mem.size, Read, Seek, NULL,
                                         mode % 3);
                int pages = wex_get_srcfile(ctx)->pagecount;
                for (int i = 1; i <= pages && i <= 64; ++i)
                    FindPage(pdc, ctx, i);
                if (setjmp(pdc_jbuf(pdc, 0)) == 0)
                {
                    wex_pg_number(ctx, 3);
                    int pdfa = 0;
                    wex_get_pdfa_conformance(ctx, &pdfa);
                }
                pdc_catch_intern(pdc);
                if ((mode / 3) % 2 == 1)
                    Linearize(pdc, ctx, (mode / 6) % 2 ? 6 : 0);
                else if (setjmp(pdc_jbuf(pdc, 0)) == 0)
                {
                    wex_optimize(ctx, 6, 1);
                }
                pdc_catch_intern(pdc);
            }
            pdc_catch_intern(pdc);
            wex_delete(ctx);
        });
    return 0;
}
