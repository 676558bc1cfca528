// Reads the value at the reader's position token by token and moves past it: every token is
// scanned in full (strings decrypted), as a reader of every object does. Shared by the
// reader's sweep test, its benchmark and its fuzz target.
#ifndef VELLOX_TESTS_READER_WALK_H
#define VELLOX_TESTS_READER_WALK_H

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

} // namespace rwalk

#endif
