// The value cursor: the current token is the current value; operations read it, move past
// it, follow a reference, descend into dictionaries and arrays or jump to an object.
#include <limits.h>
#include <string.h>

#include "options/pdc_convert.h"
#include "options/pdc_unicode.h"
#include "pdfread/pdp_priv.h"

wex_srcfile *wex_get_srcfile(wex_context *ctx)
{
    return ctx->src != NULL ? &ctx->src->file : NULL;
}

int wex_src_decrypts(wex_context *ctx)
{
    return ctx->src->cd != NULL;
}

const char *wex_tok_string(wex_context *ctx)
{
    wex_text *t = wex_cur_text(ctx->src);
    return t->p != NULL ? (const char *)t->p : "";
}

int wex_tok_length(wex_context *ctx)
{
    return (int)wex_cur_text(ctx->src)->len;
}

const pdc_byte *wex_tok_bytes(wex_context *ctx, int *len)
{
    wex_text *t = wex_cur_text(ctx->src);
    if (len != NULL)
        *len = (int)t->len;
    return t->p != NULL ? t->p : (const pdc_byte *)"";
}

int wex_tok_namecode(wex_context *ctx)
{
    return wex_name_lookup(wex_tok_string(ctx));
}

// Names recognise only UTF-16 marks, strings also UTF-8 and take anything else as
// PDFDocEncoding; ill-formed UTF-8 is repaired unless the text-conversion flag (set for
// font requests) asks to pass it through.
const char *wex_tok_textstring(wex_context *ctx, int *len)
{
    wex_source *s = ctx->src;
    wex_text *t = wex_cur_text(s);
    int flags = s->type == wex_t_name ? 0x20C0100 : 0x2040100;
    if (ctx->textconv)
        flags |= PDC_CONV_BYTESFALLBACK;
    int outlen = 0;
    char *const out = t->len > 0 ? pdc_convert_pdftextstring(ctx->pdc, (const char *)t->p, (int)t->len,
                                                             pdc_tf_utf8, flags, &outlen)
                                 : NULL;
    // the converted text is freed also when keeping it fails
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        wex_text_set(ctx->pdc, &s->conv, (const pdc_byte *)(out != NULL ? out : ""), (size_t)outlen);
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        pdc_free(ctx->pdc, out);
        pdc_rethrow(ctx->pdc);
        return "";
    }
    pdc_free(ctx->pdc, out);
    if (len != NULL)
        *len = outlen;
    return (const char *)s->conv.p;
}

int64_t wex_tok_int64(wex_context *ctx)
{
    return ctx->src->ival;
}

// Values outside int saturate, so that a huge number never wraps into a small one.
int wex_tok_int(wex_context *ctx)
{
    int64_t v = ctx->src->ival;
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

int wex_tok_refgen(wex_context *ctx)
{
    if (ctx->src->type != wex_t_ref)
        wex_format_error(ctx, "pdp_cursor", 1);
    return (int)ctx->src->la_ival;
}

double wex_tok_real(wex_context *ctx)
{
    return ctx->src->rval;
}

uint64_t wex_tok_offset(wex_context *ctx)
{
    return ctx->src->offset;
}

int wex_cur_objid(wex_context *ctx)
{
    return ctx->src->cur_objid;
}

int wex_cur_objid_if_object(wex_context *ctx)
{
    return ctx->src->at_obj_start ? ctx->src->cur_objid : -1;
}

// ---- positions ---------------------------------------------------------------------------------

void wex_fileloc_init(fileloc *loc)
{
    loc->fl_type = 0;
    loc->fl_id = 0;
    loc->fl_offs = 0;
}

int wex_fileloc_id(wex_context *ctx, const fileloc *loc)
{
    int kind = loc->fl_type % 16;
    PDC_ASSERT(ctx->pdc, kind == 1 || kind == 2);
    return loc->fl_id;
}

void wex_src_redir(wex_context *ctx, int n, int target)
{
    wex_source *s = ctx->src;
    int size = s->file.size;
    if (s->redir == NULL)
    {
        PDC_ASSERT(ctx->pdc, size > 0);
        s->redir = (int *)pdc_malloc(ctx->pdc, pdc_mul_size(ctx->pdc, (size_t)size, sizeof(int),
                                                            "wex_src_redir"),
                                     "wex_src_redir");
        for (int i = 0; i < size; ++i)
            s->redir[i] = i;
        s->redir_size = size;
    }
    PDC_ASSERT(ctx->pdc, n > 0 && n < s->redir_size);
    s->redir[n] = target;
}

void wex_src_redir_enable(wex_context *ctx)
{
    ctx->src->redir_on = 1;
}

int wex_fileloc_valid(const fileloc *loc)
{
    return loc->fl_type != 0;
}

void wex_get_fileloc(wex_context *ctx, fileloc *loc)
{
    wex_source *s = ctx->src;
    loc->fl_type = s->mode + (s->at_obj_start ? 16 : 0);
    loc->fl_id = s->cur_objid;
    loc->fl_offs = s->offset;
}

void wex_set_fileloc(wex_context *ctx, const fileloc *loc)
{
    wex_source *s = ctx->src;
    int kind = loc->fl_type % 16;
    if (kind == 1)
    {
        s->mode = 1;
        wex_src_seek(s, (int64_t)loc->fl_offs);
    }
    else if (kind == 2)
    {
        cos_load(ctx, wex_xref_get_cosid(ctx, loc->fl_id), loc->fl_id);
        cos_seek(ctx, loc->fl_id, loc->fl_offs);
    }
    else
        PDC_ASSERT(ctx->pdc, 0);
    s->cur_objid = loc->fl_id;
    wex_next_token(ctx);
    s->at_obj_start = (loc->fl_type & 16) != 0;
}

int wex_fileloc_compare(const fileloc *a, const fileloc *b)
{
    if ((a->fl_type & 15) != (b->fl_type & 15))
        return -1;
    if ((a->fl_type & 15) == 0)
        return 0;
    return a->fl_id == b->fl_id && a->fl_offs == b->fl_offs ? 0 : -1;
}

// ---- objects -------------------------------------------------------------------------------------

static int make_null(wex_source *s, int n)
{
    wex_text *t = wex_cur_text(s);
    wex_text_set(s->ctx->pdc, t, (const pdc_byte *)"null", 4);
    s->ival = 4;
    s->type = wex_t_null;
    s->cur_objid = n;
    return 0;
}

int wex_goto_object(wex_context *ctx, int n)
{
    wex_source *s = ctx->src;
    s->at_obj_start = 0;
    if (n < 1 || n >= wex_xref_count(ctx))
        return make_null(s, n);
    if (s->redir_on && n < s->redir_size)
        n = s->redir[n];
    int type = wex_xref_get_type(ctx, n, -1);
    if (type == 1)
    {
        s->mode = 1;
        s->cur_objid = n;
        int64_t pos = wex_xref_get_pos(ctx, n);
        if (pos == 0)
            return make_null(s, n);
        // an offset that does not hold its object is damage: repaired once, then looked up again
        wex_src_seek(s, pos);
        if ((wex_next_token(ctx) != wex_t_integer || s->ival != n) && wex_repair_once(ctx))
            return wex_goto_object(ctx, n);
        s->mode = 1;
        s->cur_objid = n;
        wex_src_seek(s, pos);
        if (wex_next_token(ctx) != wex_t_integer)
            wex_token_error(ctx, wex_t_integer);
        if (s->ival != n)
            wex_format_error(ctx, "pdp_cursor", 2);
        if (wex_next_token(ctx) != wex_t_integer)
            wex_token_error(ctx, wex_t_integer);
        if (wex_next_token(ctx) != wex_t_obj)
            wex_token_error(ctx, wex_t_obj);
        wex_next_token(ctx);
        s->at_obj_start = 1;
        return 1;
    }
    if (type == 2)
    {
        cos_load(ctx, wex_xref_get_cosid(ctx, n), n);
        s->cur_objid = n;
        cos_goto_entry(ctx, wex_xref_get_cosidx(ctx, n));
        wex_next_token(ctx);
        s->at_obj_start = 1;
        return 1;
    }
    if (type == -1 || type == 0)
        return make_null(s, n);
    PDC_ASSERT(ctx->pdc, 0);
    return 0;
}

void wex_goto_trailer(wex_context *ctx)
{
    wex_set_fileloc(ctx, &ctx->src->trailer);
}

int wex_goto_root(wex_context *ctx)
{
    return wex_goto_object(ctx, ctx->src->file.root);
}

int wex_goto_encrypt(wex_context *ctx)
{
    if (!wex_fileloc_valid(&ctx->src->encrypt))
        return 0;
    wex_set_fileloc(ctx, &ctx->src->encrypt);
    return 1;
}

int wex_goto_info(wex_context *ctx)
{
    if (ctx->src->file.info == -1)
        return 0;
    wex_goto_object(ctx, ctx->src->file.info);
    return 1;
}

// ---- skipping ------------------------------------------------------------------------------------

static void skip_rest(wex_context *ctx, int open, int close)
{
    wex_source *s = ctx->src;
    s->skipping = 1;
    int depth = 1;
    for (;;)
    {
        int t = wex_skip_token(ctx);
        if (t == wex_t_eod)
            wex_error(ctx, 4362, NULL, NULL);
        else if (t == wex_t_bad)
            wex_error(ctx, 4304, "", NULL);
        else if (t == open)
            ++depth;
        else if (t == close && --depth == 0)
            break;
    }
    s->skipping = 0;
}

void wex_skip_array_rest(wex_context *ctx)
{
    skip_rest(ctx, wex_t_arr_open, wex_t_arr_close);
}

void wex_skip_dict_rest(wex_context *ctx)
{
    skip_rest(ctx, wex_t_dict_open, wex_t_dict_close);
}

// Goes to the object the reference at the reader names and on while that object holds
// nothing but another reference; a chain longer than this, or a loop, reads as null.
static void follow_chain(wex_context *ctx)
{
    wex_source *s = ctx->src;
    for (int hops = 0; s->type == wex_t_ref; ++hops)
    {
        int n = (int)s->ival;
        if (hops == WEX_MAX_CHAIN)
        {
            make_null(s, n);
            return;
        }
        wex_goto_object(ctx, n);
    }
}

int wex_peek_ref(wex_context *ctx, int *target, int *ival)
{
    wex_source *s = ctx->src;
    fileloc saved;
    wex_get_fileloc(ctx, &saved);
    follow_chain(ctx);
    int t = s->type;
    *target = t == wex_t_null ? 0 : s->cur_objid;
    if (ival != NULL)
        *ival = t == wex_t_integer ? wex_tok_int(ctx) : 0;
    wex_set_fileloc(ctx, &saved);
    return t;
}

void wex_deref(wex_context *ctx, fileloc *after)
{
    wex_source *s = ctx->src;
    if (after != NULL)
    {
        fileloc p;
        wex_get_fileloc(ctx, &p);
        if (s->type == wex_t_dict_open || s->type == wex_t_arr_open)
            wex_skip_object(ctx, NULL);
        else
            wex_next_token(ctx);
        wex_get_fileloc(ctx, after);
        wex_set_fileloc(ctx, &p);
    }
    follow_chain(ctx);
}

void wex_skip_object(wex_context *ctx, fileloc *where)
{
    wex_source *s = ctx->src;
    pdc_logg_cond(ctx->pdc, 6, trc_wex, "  skipping object at offset=%lld (0x%08llX)\n",
                  (long long)s->offset, (unsigned long long)s->offset);
    if (where != NULL)
    {
        if (s->type == wex_t_ref)
        {
            fileloc after;
            wex_deref(ctx, &after);
            wex_get_fileloc(ctx, where);
            wex_set_fileloc(ctx, &after);
            return;
        }
        wex_get_fileloc(ctx, where);
    }
    if (s->type == wex_t_arr_open)
        wex_skip_array_rest(ctx);
    else if (s->type == wex_t_dict_open)
        wex_skip_dict_rest(ctx);
    wex_next_token(ctx);
}

void wex_skip_value(wex_context *ctx)
{
    int t = wex_skip_token(ctx);
    if (t == wex_t_arr_open)
        wex_skip_array_rest(ctx);
    else if (t == wex_t_dict_open)
        wex_skip_dict_rest(ctx);
    wex_next_token(ctx);
}

static void skip_value_fast(wex_context *ctx)
{
    int t = ctx->src->type;
    if (t == wex_t_arr_open)
        wex_skip_array_rest(ctx);
    else if (t == wex_t_dict_open)
        wex_skip_dict_rest(ctx);
    wex_skip_token(ctx);
}

// The data length up to "endstream", -1 when the data end first.
static int64_t scan_stream_data(wex_context *ctx, int objid)
{
    static const char word[] = "endstream";
    wex_source *s = ctx->src;
    int64_t count = 0, last_lf = -1, last_cr = -1;
    pdc_logg_cond(ctx->pdc, 5, trc_wex, "  skipping stream at offset=%lld (0x%08llX)\n",
                  (long long)s->offset, (unsigned long long)s->offset);
    // matched prefix length of the word; on a mismatch the longest matched suffix that is
    // also a prefix is tried next, so "endstrendstream" ends at its second "endstream"
    static constexpr int fallback[9] = {0, 0, 0, 0, 0, 0, 0, 1, 0};
    int m = 0;
    while (m < 9)
    {
        int c = wex_getc(s);
        if (c < 0)
            return -1;
        ++count;
        if (c == '\n')
            last_lf = count;
        else if (c == '\r')
            last_cr = count;
        while (m > 0 && c != word[m])
            m = fallback[m];
        if (c == word[m])
            ++m;
    }
    int64_t len = count - 9;
    if (len > 0 && last_lf == len)
    {
        --len;
        if (len > 0 && last_cr == len)
            --len;
    }
    else if (len > 0 && last_cr == len)
        --len;
    // kept on the object's entry, so that a huge object number costs no table
    if (objid > 0 && ctx->xref != NULL && objid < ctx->xref->count)
    {
        wex_xref_entry_w(ctx, objid)->length = len;
        pdc_logg_cond(ctx->pdc, 5, trc_wex, "  calculated new stream length for object %d as %lld\n",
                      objid, (long long)len);
    }
    return len;
}

int64_t wex_skip_stream_data(wex_context *ctx, int objid)
{
    int64_t len = scan_stream_data(ctx, objid);
    if (len < 0)
        wex_error(ctx, 4362, NULL, NULL);
    return len;
}

int64_t wex_measure_stream_data(wex_context *ctx, int objid)
{
    return scan_stream_data(ctx, objid);
}

int wex_at_array_end(wex_context *ctx)
{
    switch (ctx->src->type)
    {
    case wex_t_arr_close:
        return 1;
    case wex_t_integer:
    case wex_t_real:
    case wex_t_stringv:
    case wex_t_name:
    case wex_t_arr_open:
    case wex_t_dict_open:
    case wex_t_false:
    case wex_t_null:
    case wex_t_ref:
    case wex_t_true:
    case wex_t_keyword:
        return 0;
    default:
        wex_unexpected_token(ctx);
        return 1;
    }
}

// ---- typed getters -----------------------------------------------------------------------------

// Follows one reference for a getter: 1 when the referenced value has the type.
static int follow_typed(wex_context *ctx, int t1, int t2, fileloc *saved)
{
    wex_get_fileloc(ctx, saved);
    follow_chain(ctx);
    int t = ctx->src->type;
    return t == t1 || t == t2;
}

int wex_get_int(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->type == wex_t_integer || s->type == wex_t_real)
    {
        int v = wex_tok_int(ctx);
        wex_next_token(ctx);
        return v;
    }
    if (s->type == wex_t_ref)
    {
        fileloc saved;
        if (follow_typed(ctx, wex_t_integer, wex_t_real, &saved))
        {
            int v = wex_tok_int(ctx);
            wex_set_fileloc(ctx, &saved);
            wex_next_token(ctx);
            return v;
        }
    }
    wex_token_error(ctx, wex_t_integer);
    return 0;
}

int64_t wex_get_int64(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->type == wex_t_integer)
    {
        int64_t v = s->ival;
        wex_next_token(ctx);
        return v;
    }
    if (s->type == wex_t_ref)
    {
        fileloc saved;
        if (follow_typed(ctx, wex_t_integer, wex_t_integer, &saved))
        {
            int64_t v = s->ival;
            wex_set_fileloc(ctx, &saved);
            wex_next_token(ctx);
            return v;
        }
    }
    wex_token_error(ctx, wex_t_integer);
    return 0;
}

int wex_try_get_int(wex_context *ctx, int *out)
{
    wex_source *s = ctx->src;
    if (s->type == wex_t_integer)
    {
        if (out != NULL)
            *out = wex_tok_int(ctx);
        wex_next_token(ctx);
        return 1;
    }
    if (s->type == wex_t_ref)
    {
        fileloc saved;
        int ok = follow_typed(ctx, wex_t_integer, wex_t_integer, &saved);
        int v = ok ? wex_tok_int(ctx) : 0;
        wex_set_fileloc(ctx, &saved);
        if (ok)
        {
            if (out != NULL)
                *out = v;
            wex_next_token(ctx);
        }
        return ok;
    }
    return 0;
}

int wex_get_bool(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->type == wex_t_true || s->type == wex_t_false)
    {
        int v = s->type == wex_t_true;
        wex_next_token(ctx);
        return v;
    }
    if (s->type == wex_t_ref)
    {
        fileloc saved;
        if (follow_typed(ctx, wex_t_true, wex_t_false, &saved))
        {
            int v = s->type == wex_t_true;
            wex_set_fileloc(ctx, &saved);
            wex_next_token(ctx);
            return v;
        }
    }
    wex_token_error(ctx, wex_t_true);
    return 0;
}

int wex_get_namecode(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->type == wex_t_name)
    {
        int v = wex_tok_namecode(ctx);
        wex_next_token(ctx);
        return v;
    }
    if (s->type == wex_t_ref)
    {
        fileloc saved;
        if (follow_typed(ctx, wex_t_name, wex_t_name, &saved))
        {
            int v = wex_tok_namecode(ctx);
            wex_set_fileloc(ctx, &saved);
            wex_next_token(ctx);
            return v;
        }
    }
    wex_token_error(ctx, wex_t_name);
    return -1;
}

// The text of a name or string. Following a reference scans twice more, which would
// overwrite the ring slot, so that text is copied into the getter's own buffer.
static const pdc_byte *get_text(wex_context *ctx, int wanted, int *len)
{
    wex_source *s = ctx->src;
    if (s->type == wanted)
    {
        const pdc_byte *b = wex_tok_bytes(ctx, len);
        wex_next_token(ctx); // the next scan fills the other ring slot
        return b;
    }
    if (s->type == wex_t_ref)
    {
        fileloc saved;
        if (follow_typed(ctx, wanted, wanted, &saved))
        {
            wex_text *t = wex_cur_text(s);
            wex_text_set(ctx->pdc, &s->gtext, t->p, t->len);
            wex_set_fileloc(ctx, &saved);
            wex_next_token(ctx);
            if (len != NULL)
                *len = (int)s->gtext.len;
            return s->gtext.p;
        }
    }
    wex_token_error(ctx, wanted);
    return NULL;
}

const pdc_byte *wex_get_name(wex_context *ctx, int *len)
{
    return get_text(ctx, wex_t_name, len);
}

const pdc_byte *wex_get_string(wex_context *ctx, int *len)
{
    return get_text(ctx, wex_t_stringv, len);
}

// The text getters convert the value where it is current, before moving past it.
static const char *get_converted(wex_context *ctx, int wanted, int *len)
{
    wex_source *s = ctx->src;
    fileloc saved;
    int follow = s->type == wex_t_ref;
    if (follow)
    {
        wex_get_fileloc(ctx, &saved);
        follow_chain(ctx);
    }
    if (s->type != wanted)
    {
        wex_token_error(ctx, wanted);
        return NULL;
    }
    const char *r = wex_tok_textstring(ctx, len);
    if (follow)
        wex_set_fileloc(ctx, &saved);
    wex_next_token(ctx);
    return r;
}

const char *wex_get_textstring(wex_context *ctx, int *len)
{
    return get_converted(ctx, wex_t_stringv, len);
}

const char *wex_get_name_text(wex_context *ctx, int *len)
{
    return get_converted(ctx, wex_t_name, len);
}

double wex_get_number(wex_context *ctx)
{
    fileloc after;
    wex_deref(ctx, &after);
    wex_source *s = ctx->src;
    if (s->type != wex_t_integer && s->type != wex_t_real)
        wex_token_error(ctx, wex_t_real);
    double v = s->rval;
    wex_set_fileloc(ctx, &after);
    return v;
}

// An array of n numbers; the position after the array (or after the reference to it) is
// current at the end.
static void get_numbers(wex_context *ctx, double *v, int n)
{
    fileloc after;
    wex_deref(ctx, &after);
    if (ctx->src->type != wex_t_arr_open)
        wex_token_error(ctx, wex_t_arr_open);
    wex_next_token(ctx);
    for (int i = 0; i < n; ++i)
        v[i] = wex_get_number(ctx);
    if (ctx->src->type != wex_t_arr_close)
        wex_token_error(ctx, wex_t_arr_close);
    wex_set_fileloc(ctx, &after);
}

void wex_get_rect(wex_context *ctx, pdc_rectangle *r)
{
    double v[4];
    get_numbers(ctx, v, 4);
    r->llx = v[0];
    r->lly = v[1];
    r->urx = v[2];
    r->ury = v[3];
    pdc_rect_normalize(r);
}

void wex_get_matrix(wex_context *ctx, pdc_matrix *m)
{
    double v[6];
    get_numbers(ctx, v, 6);
    m->a = v[0];
    m->b = v[1];
    m->c = v[2];
    m->d = v[3];
    m->e = v[4];
    m->f = v[5];
}

// ---- navigation ------------------------------------------------------------------------------------

int wex_goto_array_elem(wex_context *ctx, int n)
{
    wex_source *s = ctx->src;
    if (s->type != wex_t_arr_open)
        wex_token_error(ctx, wex_t_arr_open);
    if (n == 0)
    {
        if (wex_next_token(ctx) == wex_t_arr_close)
            return 0;
        wex_deref(ctx, NULL);
        return 1;
    }
    wex_skip_token(ctx);
    for (int i = 0; i < n - 1; ++i)
    {
        if (wex_at_array_end(ctx))
            return 0;
        skip_value_fast(ctx);
    }
    if (wex_at_array_end(ctx))
        return 0;
    wex_skip_object(ctx, NULL);
    if (wex_at_array_end(ctx))
        return 0;
    wex_deref(ctx, NULL);
    return 1;
}

int wex_goto_dict_entry(wex_context *ctx, int n)
{
    wex_source *s = ctx->src;
    if (s->type != wex_t_dict_open)
        wex_token_error(ctx, wex_t_dict_open);
    wex_next_token(ctx);
    for (int i = 0; i < n; ++i)
    {
        if (s->type == wex_t_dict_close)
            return 0;
        if (s->type != wex_t_name)
            wex_token_error(ctx, wex_t_name);
        wex_skip_value(ctx);
    }
    if (s->type == wex_t_dict_close)
        return 0;
    if (s->type != wex_t_name)
        wex_token_error(ctx, wex_t_name);
    return 1;
}

static int find_key(wex_context *ctx, const char *key)
{
    wex_source *s = ctx->src;
    if (s->type != wex_t_dict_open)
        wex_token_error(ctx, wex_t_dict_open);
    size_t klen = strlen(key);
    wex_next_token(ctx);
    for (;;)
    {
        if (s->type == wex_t_dict_close)
            return 0;
        if (s->type != wex_t_name)
            wex_token_error(ctx, wex_t_name);
        wex_text *t = wex_cur_text(s);
        if (t->len == klen && memcmp(t->p, key, klen) == 0)
            return 1;
        wex_skip_value(ctx);
    }
}

int wex_dict_find_key(wex_context *ctx, const char *key)
{
    return find_key(ctx, key);
}

int wex_dict_find(wex_context *ctx, const char *key)
{
    if (!find_key(ctx, key))
        return 0;
    return wex_next_token(ctx) != wex_t_null;
}

int wex_dict_get(wex_context *ctx, const char *key)
{
    if (!find_key(ctx, key))
        return 0;
    if (wex_next_token(ctx) == wex_t_ref)
        follow_chain(ctx);
    return ctx->src->type != wex_t_null;
}

void wex_fileloc_trace(wex_context *ctx, const fileloc *loc, const char *prefix, const char *suffix)
{
    pdc_logg(ctx->pdc, "%sfl_type %d fl_id %d fl_offs 0x%llX%s", prefix != NULL ? prefix : "",
             loc->fl_type, loc->fl_id, (unsigned long long)loc->fl_offs,
             suffix != NULL ? suffix : "");
}

// A signature's /Contents is read as stored: the signed byte ranges cover the encrypted bytes,
// so a decrypted value could never be checked against them. 1 when the dictionary at the
// reader is such a signature (*found: whether it has /Contents), 0 to go on normally.
static int signature_contents(wex_context *ctx, int *found)
{
    wex_source *s = ctx->src;
    if (s->cctx == NULL || s->mode != 1 || s->file.string_filter != 2)
        return 0;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    int sig = wex_dict_get(ctx, "ByteRange");
    wex_set_fileloc(ctx, &dict);
    if (!sig)
        return 0;
    *found = wex_dict_find_key(ctx, "Contents");
    if (*found)
        wex_scan_token(ctx);
    return 1;
}

int wex_goto_path(wex_context *ctx, const char *path)
{
    wex_source *s = ctx->src;
    const char *p = path;
    if (*p == 0)
        return 1;
    if (*p == '/')
    {
        wex_goto_trailer(ctx);
    }
    while (*p != 0)
    {
        if (*p == '[')
        {
            ++p;
            long idx = 0;
            while (*p >= '0' && *p <= '9')
            {
                if (idx < INT_MAX / 10)
                    idx = idx * 10 + (*p - '0');
                ++p;
            }
            if (*p != ']')
                return 0;
            ++p;
            if (s->type == wex_t_arr_open)
            {
                if (!wex_goto_array_elem(ctx, (int)idx))
                    return 0;
            }
            else if (s->type == wex_t_dict_open)
            {
                if (!wex_goto_dict_entry(ctx, (int)idx))
                    return 0;
                if (*p == '.')
                {
                    if (strncmp(p, ".key", 4) == 0)
                        return 1;
                    if (strncmp(p, ".val", 4) != 0)
                        return 0;
                    p += 4;
                }
                wex_next_token(ctx);
                wex_deref(ctx, NULL);
            }
            else
                return 0;
            continue;
        }
        if (*p == '/')
            ++p;
        if (s->type == wex_t_dict_open && strcmp(p, "Contents") == 0)
        {
            int done = 0;
            if (signature_contents(ctx, &done))
                return done;
        }
        const char *e = p;
        while (*e != 0 && *e != '/' && *e != '[')
            ++e;
        char key[256];
        size_t n = (size_t)(e - p);
        if (n >= sizeof key)
            return 0;
        memcpy(key, p, n);
        key[n] = 0;
        if (s->type != wex_t_dict_open || !wex_dict_get(ctx, key))
            return 0;
        p = e;
    }
    return 1;
}
