// Stand-in for the content-parser page context of the object query, which replaces this unit
// with its own: every open creates one and every source deletion frees it.
#include "pdfread/pdp_reader.h"

struct pdp_pctx_standin
{
    wex_context *ctx;
};

void *pdp_pctx_new(wex_context *ctx)
{
    pdp_pctx_standin *pc =
        (pdp_pctx_standin *)pdc_calloc(ctx->pdc, sizeof *pc, "pdp_pctx_new");
    pc->ctx = ctx;
    return pc;
}

void pdp_pctx_delete(wex_context *ctx, void *pctx)
{
    pdc_free(ctx->pdc, pctx);
}
