// The content-stream scanner, interpreter and resource scan: the input is the content of
// the first page of a small document with resources of every category; its resource lists
// are built, and the bytes also run through the interpreter alone.
#include "fuzz_core.h"
#include "korb/korb.h"
#include "pdfread/pdp_reader.h"
#include "korb_fuzzdoc.h"

namespace
{

// One resource list of the page; its error ends it, not the run.
void List(pdc_core *pdc, wex_korb *k, const char *l)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int n = (int)korb_getnum(k, "length:pages[0]/%s", l);
        for (int i = 0; i < n && i < 8; ++i)
            korb_getstr(k, "type:pages[0]/%s[%d]", l, i);
    }
    pdc_catch_intern(pdc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string content((const char *)data, size);
    std::string doc = vfuzz::KorbDoc(content);
    vfuzz::MemFile mem{&doc, 0};
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            wex_context *ctx = wex_new(pdc);
            wex_korb *volatile k = nullptr;
            pdp_prs *volatile p = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                wex_open_source_callback(ctx, &mem, (int64_t)doc.size(), vfuzz::MemFileRead, vfuzz::MemFileSeek,
                                         nullptr, wex_repair_auto);
                k = wex_korb_new(pdc);
                wex_korb_attach_source(k, ctx);
                static const char *const lists[] = {"colorspaces", "extgstates", "fonts",   "images",
                                                    "patterns",    "properties", "shadings", "templates"};
                for (const char *l : lists)
                    List(pdc, k, l);
                if (setjmp(pdc_jbuf(pdc, 0)) == 0)
                {
                    korb_getnum(k, "pages[0]/isempty");
                    korb_getnum(k, "length:fonts");
                }
                pdc_catch_intern(pdc);
                p = pdp_prs_new(ctx, pdp_scn_new_buf(ctx, data, size), 0);
                for (int i = 0; i < 100000 && pdp_prs_next_op(p) != pdp_eod; ++i)
                    ;
            }
            pdc_catch_intern(pdc);
            pdp_prs_delete(p);
            wex_korb_delete(k);
            wex_delete(ctx);
        });
    return 0;
}
