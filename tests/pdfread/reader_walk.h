// Reads the value at the reader's position token by token and moves past it: every token is
// scanned in full (strings decrypted), as a reader of every object does. Shared by the
// reader's sweep test, its benchmark and its fuzz target.
#ifndef VELLOX_TESTS_READER_WALK_H
#define VELLOX_TESTS_READER_WALK_H

#include <setjmp.h>

#include "pdfread/pdp_reader.h"

namespace rwalk
{

inline void Walk(wex_context *ctx, int depth = 0)
{
    if (depth > 100)
        wex_error(ctx, 4302, "walk", "1"); // the caller's own nesting limit
    switch (wex_tok_type(ctx))
    {
    case wex_t_arr_open:
        wex_next_token(ctx);
        while (!wex_at_array_end(ctx))
            Walk(ctx, depth + 1);
        break;
    case wex_t_dict_open:
        wex_next_token(ctx);
        while (wex_tok_type(ctx) == wex_t_name)
        {
            wex_next_token(ctx);
            Walk(ctx, depth + 1);
        }
        if (wex_tok_type(ctx) != wex_t_dict_close)
            wex_token_error(ctx, wex_t_dict_close);
        break;
    case wex_t_integer:
    case wex_t_real:
    case wex_t_stringv:
    case wex_t_name:
    case wex_t_true:
    case wex_t_false:
    case wex_t_null:
    case wex_t_ref:
        break;
    default:
        wex_unexpected_token(ctx);
        return;
    }
    wex_next_token(ctx);
}

// Reads object n: its value and, for a stream, its decoded data up to `budget` bytes.
// Returns the decoded bytes (0 for other objects and missing ones); raises what the reader
// raises, the stream released first.
inline long ReadObject(wex_context *ctx, int n, long budget)
{
    if (!wex_goto_object(ctx, n))
        return 0;
    fileloc start;
    wex_get_fileloc(ctx, &start);
    Walk(ctx);
    if (wex_tok_type(ctx) != wex_t_stream)
        return 0;
    wex_set_fileloc(ctx, &start);
    wex_istr *volatile s = nullptr;
    volatile long bytes = 0;
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        s = wex_istr_open(ctx, 0);
        static pdc_byte buf[16384];
        int got;
        while (s != nullptr && bytes < budget && (got = wex_istr_read(s, buf, sizeof buf)) > 0)
            bytes += got;
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        wex_istr_delete(s);
        pdc_rethrow(ctx->pdc);
        return 0;
    }
    wex_istr_delete(s);
    return bytes;
}

} // namespace rwalk

#endif
