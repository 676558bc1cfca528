// Object streams: decoded once, kept on their cross-reference entry, read by the tokenizer
// as its second kind of input.
#include <limits.h>
#include <string.h>

#include "pdfread/pdp_priv.h"

// Decodes an object stream into memory, parses its table of object numbers and offsets, and makes
// the result the tokenizer's current input. cos_load attaches the record to the cross-reference
// entry, so later loads only switch to it. Switching leaves the read position where it was, so
// cos_goto_entry or cos_seek must follow to set position and limit; both work on whatever record
// is current in ctx->src.
#define WEX_MAX_COS_DEPTH 32

// Leaves the cross-reference entry alone, so a caller must detach the record first, as the failure
// path of cos_load does.
void cos_release(wex_context *ctx, wex_cos *c)
{
    if (c == NULL)
        return;
    pdc_free(ctx->pdc, c->offsets);
    pdc_free(ctx->pdc, c->ids);
    pdc_free(ctx->pdc, c->data);
    pdc_free(ctx->pdc, c);
}

static void make_current(wex_source *s, wex_cos *c)
{
    // Lookahead read from the former input would otherwise be taken for tokens of this one.
    wex_discard_lookahead(s);
    s->cos = c;
    s->mode = 2;
}

static int dict_int(wex_context *ctx, int cosid, const char *key)
{
    // Repositions on each call, since reading an earlier value may have moved the reader, even
    // into another object stream through a nested cos_load.
    wex_goto_object(ctx, cosid);
    if (ctx->src->type != wex_t_dict_open || !wex_dict_find(ctx, key))
        wex_format_error(ctx, "pdp_objstm", 1);
    return wex_get_int(ctx);
}

void cos_load(wex_context *ctx, int cosid, int objid)
{
    wex_source *s = ctx->src;
    void *rec = wex_xref_get_data(ctx, cosid);
    if (rec != NULL)
    {
        if (*(int *)rec != 3)
            pdc_error(ctx->pdc, 4216, wex_get_filename(ctx), pdc_errprintf(ctx->pdc, "%d", cosid),
                      pdc_errprintf(ctx->pdc, "%d", objid), NULL);
        wex_cos *c = (wex_cos *)rec;
        // an object stream whose dictionary leads back into itself
        if (c->loading)
            wex_format_error(ctx, "pdp_objstm", 2);
        make_current(s, c);
        return;
    }
    // a dictionary value may lie in another object stream, whose dictionary may do the
    // same: a long chain would use up the try levels and the stack
    if (s->cos_depth >= WEX_MAX_COS_DEPTH)
        wex_format_error(ctx, "pdp_objstm", 9);
    pdc_try_room(ctx->pdc);
    wex_cos *volatile c = (wex_cos *)pdc_calloc(ctx->pdc, sizeof(wex_cos), "cos_load");
    c->type = 3;
    c->loading = 1;
    // Attached before the dictionary is read, so that a load leading back here finds the loading
    // flag instead of recursing.
    wex_xref_set_data(ctx, cosid, c);
    ++s->cos_depth;
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        int n = dict_int(ctx, cosid, "N");
        int first = dict_int(ctx, cosid, "First");
        wex_goto_object(ctx, cosid);
        size_t len = 0;
        // an object stream holds the file's objects: far more than the file is a bomb
        int64_t cap = s->file.filesize * 64;
        // A 10,000-byte file gives 640,000, raised to 4 MiB; a 1 MiB file gives 64 MiB, unless the
        // fixed maximum is lower.
        if (cap < ((int64_t)4 << 20))
            cap = (int64_t)4 << 20;
        if (cap > (int64_t)WEX_MAX_MATERIALIZED)
            cap = (int64_t)WEX_MAX_MATERIALIZED;
        c->data = wex_read_stream_all(ctx, (size_t)cap, &len);
        if (c->data == NULL)
            wex_format_error(ctx, "pdp_objstm", 3);
        c->dend = c->data + len;
        // every entry takes at least two digits and a blank in the offset table
        if (n < 0 || (size_t)n > len / 2 || first < 0 || (size_t)first > len)
            wex_format_error(ctx, "pdp_objstm", 4);
        c->n = n;
        c->rp = c->data;
        // Keeps the table scan out of the object data that starts at First.
        c->limit = c->data + first;
        make_current(s, c);
        if (n > 0)
        {
            c->offsets = (int64_t *)pdc_malloc(
                ctx->pdc, pdc_mul_size(ctx->pdc, (size_t)n, sizeof(int64_t), "cos_load"), "cos_load");
            c->ids = (int *)pdc_malloc(ctx->pdc, (size_t)n * sizeof(int), "cos_load");
        }
        for (int i = 0; i < n; ++i)
        {
            if (wex_scan_token(ctx) != wex_t_integer)
                wex_token_error(ctx, wex_t_integer);
            c->ids[i] = wex_tok_int(ctx);
            if (wex_scan_token(ctx) != wex_t_integer)
                wex_token_error(ctx, wex_t_integer);
            // Table offsets count from First, stored ones from the start of the data: First 20 and
            // entry 15 give 35.
            int64_t off = (int64_t)first + s->ival;
            if (s->ival < 0 || off >= (int64_t)len)
                wex_format_error(ctx, "pdp_objstm", 5);
            c->offsets[i] = off;
        }
    }
    // Reached after success and after a raise, so the depth stays balanced.
    --s->cos_depth;
    if (pdc_catch_intern(ctx->pdc))
    {
        // Detached before it is freed, so a later load starts afresh rather than finding a
        // dangling record.
        wex_xref_set_data(ctx, cosid, NULL);
        if (s->cos == c)
        {
            s->cos = NULL;
            s->mode = 1;
        }
        cos_release(ctx, c);
        pdc_rethrow(ctx->pdc);
    }
    c->loading = 0;
    make_current(s, c);
}

static void set_limit(wex_cos *c, int index)
{
    // Needs rp set first. With 100 bytes and offsets 20, 60, 40, entry 0 ends at 60, but entry 1
    // runs to 100 because its successor lies before it.
    pdc_byte *next = index + 1 < c->n ? c->data + c->offsets[index + 1] : c->dend;
    c->limit = next > c->rp ? next : c->dend;
}

void cos_goto_entry(wex_context *ctx, int index)
{
    wex_source *s = ctx->src;
    wex_cos *c = s->cos;
    if (index < 0 || index >= c->n)
        wex_format_error(ctx, "pdp_objstm", 6);
    c->rp = c->data + c->offsets[index];
    if (c->rp >= c->dend)
        wex_format_error(ctx, "pdp_objstm", 7);
    set_limit(c, index);
    wex_discard_lookahead(s);
}

void cos_seek(wex_context *ctx, int objid, uint64_t offset)
{
    // Here the offset counts from the start of the decoded data, not from First, and may equal its
    // length; objid serves only to find the entry whose successor bounds the reading.
    wex_source *s = ctx->src;
    wex_cos *c = s->cos;
    int index = wex_xref_get_cosidx(ctx, objid);
    if (offset > (uint64_t)(c->dend - c->data) || index < 0 || index >= c->n)
        wex_format_error(ctx, "pdp_objstm", 8);
    c->rp = c->data + offset;
    set_limit(c, index);
    wex_discard_lookahead(s);
}
