// The CCITTFaxDecode stage of input streams: rows of the fax decoder, byte by byte.
#include "pdfread/pdp_filters.h"

#include <string.h>

#include "pdfread/pdp_istr.h"

// Decoded bytes one fax stream may deliver: rows repeat without end from empty data.
#define WEX_FAX_MAX_OUTPUT ((int64_t)256 * 1024 * 1024)

namespace
{

// Decodes fax data on demand, one row at a time. wex_init_ccitt checks the parameters, installs
// the fill and close callbacks on the stream and sets up the decoder, which pulls its compressed
// input from the upstream stream through wex_ccitt_fill_input. The fill callback hands out the
// current row piecemeal, so a reader may ask for any number of bytes: pos is the next byte to
// deliver, pending is what remains of the row, and pending 0 means that a new row has to be
// decoded first.
struct ccitt_state
{
    pdc_fax *fax;
    pdc_byte *row;
    int rowlen;
    int pos;
    int pending;
};

// A read that returns zero or a negative count both end up as avail 0, so the decoder never sees a
// negative length.
void wex_ccitt_fill_input(pdc_fax_inbuf *inbuf, void *opaque)
{
    wex_istr *s = (wex_istr *)opaque;
    int got = wex_istr_read(s->up, inbuf->data, s->refill);
    inbuf->next = inbuf->data;
    inbuf->avail = got > 0 ? got : 0;
}

int wex_ccitt_fill(wex_istr *s, pdc_byte *buf, int n)
{
    ccitt_state *c = (ccitt_state *)s->st;
    PDC_ASSERT(s->ctx->pdc, n >= 0);
    int done = 0;
    while (done < n)
    {
        if (c->pending == 0)
        {
            if (pdc_fax_decode_row(c->fax, c->row, c->rowlen) <= 0)
                break;
            c->pos = 0;
            c->pending = c->rowlen;
        }
        // With rowlen 216 and n 300, the first pass copies 216 bytes, the second 84 of the next
        // row, and the remaining 132 wait for the next call.
        int k = n - done < c->pending ? n - done : c->pending;
        memcpy(buf + done, c->row + c->pos, (size_t)k);
        done += k;
        c->pos += k;
        c->pending -= k;
    }
    return done;
}

void wex_ccitt_close(wex_istr *s)
{
    ccitt_state *c = (ccitt_state *)s->st;
    wex_istr_delete(s->up);
    s->up = NULL;
    if (c != NULL)
    {
        pdc_core *pdc = s->ctx->pdc;
        pdc_free(pdc, c->row);
        pdc_fax_delete(c->fax);
        pdc_free(pdc, c);
        s->st = NULL;
    }
}

} // namespace

void wex_init_ccitt(wex_istr *s, const pdc_fax_parms *parms, int dflt_rows)
{
    wex_context *ctx = s->ctx;
    pdc_core *pdc = ctx->pdc;
    s->kind = wex_kind_ccitt;
    s->refill = 512;
    s->fill = wex_ccitt_fill;
    s->close = wex_ccitt_close;
    if (parms->rows == 0 && dflt_rows < 1)
        wex_error(ctx, 4386, NULL, NULL);
    int rows = parms->rows != 0 ? parms->rows : dflt_rows;
    if (parms->columns < 1 || parms->columns > PDC_FAX_MAX_COLUMNS || rows < 0)
        wex_format_error(ctx, "wex_ccitt", 1);
    // The cast makes the product 64-bit, as rows times row bytes can exceed an int. With 1728
    // columns a row takes 216 bytes, so up to 1242756 rows pass.
    if ((int64_t)rows * ((parms->columns + 7) / 8) > WEX_FAX_MAX_OUTPUT)
        wex_format_error(ctx, "wex_ccitt", 2);
    ccitt_state *c = (ccitt_state *)pdc_calloc(pdc, sizeof *c, "wex_init_ccitt");
    // Attached before the decoder and the row buffer are created, so that the close callback can
    // reach whatever exists if a later step raises an error.
    s->st = c;
    c->fax = pdc_fax_new(pdc);
    pdc_fax_init(c->fax, parms, dflt_rows, wex_ccitt_fill_input, s);
    c->rowlen = pdc_fax_rowbytes(c->fax);
    c->row = (pdc_byte *)pdc_malloc(pdc, (size_t)c->rowlen, "wex_init_ccitt");
}
