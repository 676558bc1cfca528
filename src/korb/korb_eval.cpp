// The korb path evaluator: formatting, prefixes, the object table and object paths,
// classification of the value reached and the results by request kind.
#include "korb/korb_priv.h"

#include <string.h>

#include "options/pdc_convert.h"
#include "core/pdc_keyword.h"

namespace
{

const char *const korb_type_names[] = {"null",  "boolean", "number", "name",   "string",
                                       "array", "dict",    "stream", "fstream"};
constexpr pdc_keyword_entry korb_type_keylist[] = {
    {"null", korb_t_null},     {"boolean", korb_t_boolean}, {"number", korb_t_number},
    {"name", korb_t_name},     {"string", korb_t_string},   {"array", korb_t_array},
    {"dict", korb_t_dict},     {"stream", korb_t_stream},   {"fstream", korb_t_fstream},
    {nullptr, 0}};
static_assert(pdc_keytable_ok(korb_type_keylist));
const char *const prefixes[] = {"length:", "objectid:", "korbid:", "type:"};
const char *const kind_names[] = {"number", "string", "stream"};

// Errors of the reader that make the value null with a warning instead of failing.
const int syntax_errors[] = {4302, 4304, 4314, 4338, 4340, 4342, 4344, 4348, 4350,
                             4352, 4354, 4356, 4358, 4362, 4364, 4374, 4376};

int is_syntax_error(pdc_core *pdc)
{
    int e = pdc_get_errnum(pdc);
    for (int s : syntax_errors)
        if (s == e)
            return 1;
    return 0;
}

// Formats the path into buf (KORB_PATH_MAX bytes); raises 4530 when it would not fit.
void format_path(pdc_core *pdc, char *buf, const char *fmt, va_list ap)
{
    size_t n = 0;
    const char *f = fmt;
    if ((unsigned char)f[0] == 0xEF && (unsigned char)f[1] == 0xBB && (unsigned char)f[2] == 0xBF)
        f += 3;
    auto put = [&](const char *s, size_t len) -> bool
    {
        if (n + len >= KORB_PATH_MAX)
            return false;
        memcpy(buf + n, s, len);
        n += len;
        return true;
    };
    for (; *f != 0; ++f)
    {
        bool ok = true;
        if (*f != '%')
            ok = put(f, 1);
        else if (f[1] == 0)
            ok = put("%", 1);
        else
        {
            ++f;
            if (*f == 's')
            {
                const char *s = va_arg(ap, const char *);
                if (s != NULL)
                {
                    if ((unsigned char)s[0] == 0xEF && (unsigned char)s[1] == 0xBB &&
                        (unsigned char)s[2] == 0xBF)
                        s += 3;
                    ok = put(s, strlen(s));
                }
            }
            else if (*f == 'd')
            {
                char num[16];
                int len = snprintf(num, sizeof num, "%d", va_arg(ap, int));
                ok = put(num, (size_t)len);
            }
            else
                ok = put(f, 1);
        }
        if (!ok)
        {
            pdc_error(pdc, 4530, "10000", NULL, NULL, NULL);
            return;
        }
    }
    buf[n] = 0;
}

// Counts the entries of the dictionary or the elements of the array at the reader.
int count_items(wex_context *ctx, int type)
{
    int count = 0;
    if (type == korb_t_dict)
    {
        wex_next_token(ctx);
        while (wex_tok_type(ctx) != wex_t_dict_close)
        {
            if (wex_tok_type(ctx) != wex_t_name)
                wex_token_error(ctx, wex_t_name);
            wex_skip_value(ctx);
            ++count;
        }
    }
    else
    {
        wex_next_token(ctx);
        while (!wex_at_array_end(ctx))
        {
            wex_skip_object(ctx, NULL);
            ++count;
        }
    }
    return count;
}

// The type of the "<<" at the reader: dict, or a stream by its filters. Restores the position.
int classify_dict(wex_korb *k)
{
    wex_context *ctx = k->ctx;
    pdc_core *pdc = k->pdc;
    fileloc at;
    wex_get_fileloc(ctx, &at);
    volatile int type = korb_t_dict;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_skip_object(ctx, NULL);
        if (wex_tok_type(ctx) == wex_t_stream)
        {
            wex_set_fileloc(ctx, &at);
            type = wex_stream_filters_supported(ctx) ? korb_t_stream : korb_t_fstream;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        if (!is_syntax_error(pdc))
        {
            pdc_rethrow(pdc);
            return korb_t_null;
        }
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        type = korb_t_null;
    }
    wex_set_fileloc(ctx, &at);
    return type;
}

// A token that no value starts with: the reader's error as a warning, and null.
int unexpected_token(pdc_core *pdc, wex_context *ctx)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_unexpected_token(ctx);
    }
    if (pdc_catch_intern(pdc))
    {
        if (!is_syntax_error(pdc))
        {
            pdc_rethrow(pdc);
            return korb_t_null;
        }
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
    }
    return korb_t_null;
}

// Puts the reader at object n (a pseudo id for a direct value); 0 when there is none.
int goto_objid(wex_korb *k, int n)
{
    if (n >= k->firstid && n < k->firstid + k->nids)
    {
        wex_set_fileloc(k->ctx, &k->ids[n - k->firstid]);
        wex_deref(k->ctx, NULL);
        return 1;
    }
    return wex_goto_object(k->ctx, n);
}

// Puts the reader at element (or, for `dict`, the key of entry) i of object n, walking on
// from where a cached walk over n stopped when it stopped at or before i: the cache entry
// of the walk, or null when the reader is elsewhere. *notkind is set when n is no array
// (no dictionary), the reader at its start; *past when n has no element i.
korb_elem_cache *goto_elem(wex_korb *k, int n, int i, int dict, int *notkind, int *past)
{
    wex_context *ctx = k->ctx;
    const int open = dict ? wex_t_dict_open : wex_t_arr_open;
    *notkind = *past = 0;
    korb_elem_cache *c = NULL;
    for (korb_elem_cache &e : k->cache)
        if (e.obj == n && e.dict == dict && e.idx <= i)
            c = &e;
    if (c != NULL)
        wex_set_fileloc(ctx, &c->loc);
    else
    {
        if (!goto_objid(k, n))
            return NULL;
        if (wex_tok_type(ctx) != open)
        {
            *notkind = 1;
            return NULL;
        }
        wex_next_token(ctx);
        c = &k->cache[k->cache_next];
        k->cache_next = (k->cache_next + 1) % KORB_ELEM_CACHE;
        c->obj = n;
        c->dict = dict;
        c->idx = 0;
        wex_get_fileloc(ctx, &c->loc);
    }
    for (;;)
    {
        if (dict ? wex_tok_type(ctx) == wex_t_dict_close : wex_at_array_end(ctx))
        {
            *past = 1;
            return c;
        }
        if (dict && wex_tok_type(ctx) != wex_t_name)
            wex_token_error(ctx, wex_t_name);
        if (c->idx == i)
            return c;
        if (dict)
            wex_skip_value(ctx);
        else
            wex_skip_object(ctx, NULL);
        ++c->idx;
        wex_get_fileloc(ctx, &c->loc);
    }
}

// objects[n][i] through the walk cache.
void goto_array_elem(wex_korb *k, korb_result *r, const char *rest, int n)
{
    int i = -1, notarray, past;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    if (i < 0)
        return;
    goto_elem(k, n, i, 0, &notarray, &past);
    if (notarray)
    {
        korb_goto_objpath(r, rest);
        return;
    }
    if (past)
        return;
    wex_deref(k->ctx, NULL);
    korb_goto_objpath(r, after);
}

// objects[n]/[i] through the walk cache, so that walking a dictionary's entries in order
// reads it once.
void goto_dict_entry(wex_korb *k, korb_result *r, const char *rest, int n)
{
    wex_context *ctx = k->ctx;
    int i = -1, notdict, past;
    const char *after = korb_parse_index(k->pdc, rest + 1, &i, r->path);
    if (i < 0)
        return;
    korb_elem_cache *c = goto_elem(k, n, i, 1, &notdict, &past);
    if (notdict)
    {
        korb_goto_objpath(r, rest);
        return;
    }
    if (c == NULL || past)
        return;
    // as the reader's own path walk goes on from an entry's key
    if (strncmp(after, ".key", 4) == 0)
    {
        r->ttype = wex_tok_type(ctx);
        return;
    }
    if (*after == '.' && strncmp(after, ".val", 4) != 0)
        return;
    if (*after == '.')
        after += 4;
    wex_next_token(ctx);
    wex_deref(ctx, NULL);
    korb_goto_objpath(r, after);
}

void objects_path(wex_korb *k, korb_result *r, const char *rest)
{
    if (*rest == 0)
    {
        korb_set_pseudo_result(k, r, korb_t_array, k->sf->size);
        return;
    }
    int n;
    const char *after = korb_parse_index(k->pdc, rest, &n, r->path);
    if (*after == '[')
    {
        goto_array_elem(k, r, after, n);
        return;
    }
    if (after[0] == '/' && after[1] == '[')
    {
        goto_dict_entry(k, r, after, n);
        return;
    }
    if (!goto_objid(k, n))
        return;
    korb_goto_objpath(r, after);
}

int starts_with(const char *s, const char *p)
{
    return strncmp(s, p, strlen(p)) == 0;
}

// The body of a request without the document pseudo objects: the groups in order.
void eval_groups(wex_korb *k, korb_result *r, const char *body)
{
    const char *rest;
    int row;
    if (starts_with(body, "objects"))
        objects_path(k, r, body + 7);
    else if (starts_with(body, "pages"))
        korb_pages_path(k, r, body + 5);
    else if ((row = korb_nt_pso_index(body, &rest)) >= 0)
        korb_nametree_path(k, r, row, rest);
    else if (strcmp(body, "names") == 0)
        korb_set_pseudo_result(k, r, korb_t_dict, 0);
    else if (starts_with(body, "bookmarks"))
        korb_bookmarks_path(k, r, body + 9);
    else if (starts_with(body, "fields"))
        korb_fields_path(k, r, body + 6);
    else if (starts_with(body, "articles"))
        korb_articles_path(k, r, body + 8);
    else if ((row = korb_res_lookup(body)) >= 0)
        korb_res_doc_lookup(k, r, korb_segment_end(body), row);
    else if (body[0] == '/')
    {
        if (wex_goto_path(k->ctx, body))
            r->ttype = wex_tok_type(k->ctx);
    }
}

void set_string_token(wex_korb *k, korb_result *r, int raw)
{
    pdc_bstr *bs = pdc_bsrb_next(k->ring);
    int len = 0;
    if (raw)
    {
        const pdc_byte *b = wex_tok_bytes(k->ctx, &len);
        pdc_bs_write(bs, b, (size_t)len);
        r->num = len;
    }
    else
    {
        const char *t = wex_tok_textstring(k->ctx, &len);
        pdc_bs_write(bs, t, (size_t)len);
        r->num = len;
    }
    r->str = pdc_bs_get_cptr(bs);
}

} // namespace

void korb_set_number(korb_result *r, int type, double value)
{
    r->rtype = type;
    r->num = value;
    r->computed = 1;
}

void korb_set_text(wex_korb *k, korb_result *r, int type, const char *text, size_t len)
{
    pdc_bstr *bs = pdc_bsrb_next(k->ring);
    pdc_bs_write(bs, text, len);
    r->str = pdc_bs_get_cptr(bs);
    r->rtype = type;
    r->computed = 1;
}

void korb_set_int_string(wex_korb *k, korb_result *r, int value)
{
    char num[16];
    int len = snprintf(num, sizeof num, "%d", value);
    pdc_bstr *bs = pdc_bsrb_next(k->ring);
    pdc_bs_write(bs, num, (size_t)len);
    r->str = pdc_bs_get_cptr(bs);
}

void korb_set_pseudo_result(wex_korb *k, korb_result *r, int type, int count)
{
    r->computed = 1;
    switch (r->prefix)
    {
    case 0:
        pdc_error(k->pdc, 4508, r->path, NULL, NULL, NULL);
        return;
    case 1:
        r->num = count;
        korb_set_int_string(k, r, count);
        r->rtype = korb_t_counted;
        return;
    case 2:
    case 3:
        pdc_error(k->pdc, 4526, prefixes[r->prefix - 1], r->path, NULL, NULL);
        return;
    default:
        r->rtype = type;
        return;
    }
}

const char *korb_parse_index(pdc_core *pdc, const char *text, int *index, const char *path)
{
    if (*text != '[')
    {
        pdc_error(pdc, 4508, pdc_errprintf(pdc, "%.*s", (int)(text - path), path), NULL, NULL,
                  NULL);
        return text;
    }
    const char *p = text + 1;
    int neg = 0;
    if (*p == '+' || *p == '-')
        neg = *p++ == '-';
    if (*p < '0' || *p > '9')
    {
        pdc_error(pdc, 4504, path, NULL, NULL, NULL);
        return text;
    }
    // saturates: an index beyond the int range addresses nothing
    long long v = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (v < 0x7FFFFFFF)
            v = v * 10 + (*p - '0');
        ++p;
    }
    if (v > 0x7FFFFFFF)
        v = 0x7FFFFFFF;
    if (*p != ']')
    {
        pdc_error(pdc, 4504, path, NULL, NULL, NULL);
        return text;
    }
    if (neg && v != 0)
    {
        pdc_error(pdc, 4532, pdc_errprintf(pdc, "-%lld", v), path, NULL, NULL);
        return text;
    }
    *index = (int)v;
    return p + 1;
}

int korb_goto_objpath(korb_result *r, const char *rest)
{
    wex_context *ctx = r->ctx;
    if (*rest == '/')
        ++rest;
    else if (*rest != 0 && *rest != '[')
        return 0;
    if (*rest != 0 && !wex_goto_path(ctx, rest))
        return 0;
    r->ttype = wex_tok_type(ctx);
    return 1;
}

const char *korb_goto_rest(korb_result *r, const char *rest)
{
    if (rest[0] == '/' && rest[1] >= 'a' && rest[1] <= 'z')
        return rest + 1;
    korb_goto_objpath(r, rest);
    return NULL;
}

const char *korb_segment_end(const char *text)
{
    if (*text == '/' || *text == '[')
        return text;
    while (*text != 0 && *text != '/' && *text != '[')
        ++text;
    return text;
}

int korb_segment_is(const char *seg, const char *end, const char *word)
{
    size_t n = strlen(word);
    return (size_t)(end - seg) == n && memcmp(seg, word, n) == 0;
}

int korb_step_keyval(korb_result *r, const char *text, const char **rest)
{
    wex_context *ctx = r->ctx;
    if (strncmp(text, ".key", 4) == 0)
    {
        *rest = text + 4;
        r->ttype = wex_tok_type(ctx);
        return 1;
    }
    text = korb_skip_val(ctx->pdc, r, text);
    if (text == NULL)
        return 0;
    wex_next_token(ctx);
    wex_deref(ctx, NULL);
    *rest = text;
    return 0;
}

const char *korb_skip_val(pdc_core *pdc, korb_result *r, const char *text)
{
    if (strncmp(text, ".val", 4) == 0)
        return text + 4;
    if (*text == '.')
    {
        pdc_error(pdc, 4514, r->path, NULL, NULL, NULL);
        return NULL;
    }
    return text;
}

void korb_read_key(wex_context *ctx, char *key, int size)
{
    if (wex_tok_type(ctx) != wex_t_name)
        wex_token_error(ctx, wex_t_name);
    memset(key, 0, (size_t)size);
    if (wex_tok_length(ctx) < size - 1)
        memcpy(key, wex_tok_string(ctx), (size_t)wex_tok_length(ctx));
    wex_next_token(ctx);
}

int wex_korb_getid(wex_korb *k)
{
    int id = wex_cur_objid_if_object(k->ctx);
    if (id >= 0)
        return id;
    pdc_grow(k->pdc, &k->ids, &k->capids, (size_t)k->nids + 1, "wex_korb_getid");
    wex_get_fileloc(k->ctx, &k->ids[k->nids]);
    return k->firstid + k->nids++;
}

unsigned char *korb_visited_new(wex_korb *k)
{
    size_t n = wex_xref_slots(k->ctx) > 0 ? (size_t)wex_xref_slots(k->ctx) : 1;
    return (unsigned char *)pdc_calloc_tmp(k->pdc, n, "korb_visited_new", NULL, NULL);
}

int korb_visit(wex_korb *k, unsigned char *set, int n)
{
    int slot = n > 0 && n < k->sf->size ? wex_xref_slot(k->ctx, n) : -1;
    if (slot < 0 || set[slot])
        return 1;
    set[slot] = 1;
    return 0;
}

int korb_seen(wex_korb *k, const unsigned char *set, int n)
{
    int slot = n > 0 && n < k->sf->size ? wex_xref_slot(k->ctx, n) : -1;
    return slot < 0 || set[slot];
}

int korb_load_istr(wex_korb *k, wex_istr *is, int convert)
{
    pdc_bstr *bs = k->data;
    pdc_bs_truncate(bs, 0);
    if (is == NULL)
        return 0;
    pdc_byte *volatile chunk = NULL;
    size_t est = wex_istr_estimate_size(is);
    if (est > k->data_max)
        est = k->data_max;
    size_t total = 0;
    int over = 0;
    if (setjmp(pdc_jbuf(k->pdc, 0)) == 0)
    {
        chunk = (pdc_byte *)pdc_malloc_tmp(k->pdc, 10240, "korb_load_stream", NULL, NULL);
        pdc_bs_rewrite2(bs, est, 1.2f);
        for (;;)
        {
            int got = wex_istr_read(is, chunk, 10240);
            if (got < 0)
                continue;
            if (got == 0)
                break;
            if (total + (size_t)got > k->data_max)
            {
                over = 1;
                break;
            }
            pdc_bs_write(bs, chunk, (size_t)got);
            total += (size_t)got;
        }
    }
    if (pdc_catch_intern(k->pdc))
    {
        wex_istr_delete(is);
        pdc_bs_truncate(bs, 0);
        pdc_rethrow(k->pdc);
        return 0;
    }
    wex_istr_delete(is);
    pdc_free_tmp(k->pdc, chunk);
    if (over)
    {
        pdc_bs_truncate(bs, 0);
        wex_error(k->ctx, 4204, "pi_korb", "decoded data exceeds the size limit");
        return 0;
    }
    size_t shrunk = pdc_bs_shrink(bs);
    pdc_logg_cond(k->pdc, 3, trc_korb,
                  "\t\tloaded stream: estimated size %lu shrink size %lu actual size %lu\n",
                  (unsigned long)est, (unsigned long)shrunk, (unsigned long)total);
    if (convert && total > 0)
    {
        int outlen = 0;
        char *out = pdc_convert_pdftextstring(k->pdc, pdc_bs_get_cptr(bs), (int)total,
                                              pdc_tf_utf8, 0x2040100, &outlen);
        pdc_bs_truncate(bs, 0);
        if (setjmp(pdc_jbuf(k->pdc, 0)) == 0)
        {
            pdc_bs_write(bs, out, (size_t)outlen);
        }
        if (pdc_catch_intern(k->pdc))
        {
            pdc_free(k->pdc, out);
            pdc_rethrow(k->pdc);
            return 0;
        }
        pdc_free(k->pdc, out);
        total = (size_t)outlen;
    }
    return (int)total;
}

int korb_load_stream(wex_korb *k, int flags)
{
    wex_istr *is = wex_istr_open(k->ctx, flags & 6);
    return korb_load_istr(k, is, flags & 8);
}

void korb_veval(wex_korb *k, int kind, double *num, const char **str, int *len, int flags,
                const char *fmt, va_list ap)
{
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    char *path = (char *)pdc_malloc_tmp(pdc, KORB_PATH_MAX, "korb_eval", NULL, NULL);
    format_path(pdc, path, fmt, ap);
    if (path[0] == 0)
    {
        pdc_error(pdc, 4500, NULL, NULL, NULL, NULL);
        return;
    }
    // paths of an encrypted document can carry its text (names, keys): logged only on request
    pdc_logg_cond(pdc, 2, trc_korb, "(\"%s\")\n", korb_trace_open(k) ? path : "***");

    korb_result res;
    korb_result *volatile r = &res;
    memset(&res, 0, sizeof res);
    res.ctx = ctx;
    const char *body = path;
    for (int i = 0; i < 4; ++i)
        if (strncmp(path, prefixes[i], strlen(prefixes[i])) == 0)
        {
            res.prefix = i + 1;
            body = path + strlen(prefixes[i]);
            break;
        }
    if (kind == 2 && res.prefix != 0)
    {
        pdc_error(pdc, 4516, path, NULL, NULL, NULL);
        return;
    }
    if (*body == 0)
    {
        pdc_error(pdc, 4502, path, NULL, NULL, NULL);
        return;
    }
    res.path = body;
    res.rtype = -1;
    res.ttype = wex_t_null;

    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int t = korb_doc_pseudo(k, r, body);
        if (t >= 0)
        {
            r->rtype = t;
            r->computed = 1;
        }
        else if (k->mode == 0)
            pdc_error(pdc, 4520, body, NULL, NULL, NULL);
        else
            eval_groups(k, r, body);
    }
    if (pdc_catch_intern(pdc))
    {
        if (!is_syntax_error(pdc))
        {
            pdc_rethrow(pdc);
            return;
        }
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        r->rtype = korb_t_null;
        r->ttype = wex_t_null;
        r->computed = 0;
    }

    if (res.rtype == -1)
    {
        switch (res.ttype)
        {
        case wex_t_null:
            if (res.prefix == 0)
            {
                pdc_error(pdc, 4506, body, NULL, NULL, NULL);
                return;
            }
            res.rtype = korb_t_null;
            break;
        case wex_t_integer:
        case wex_t_real:
            res.rtype = korb_t_number;
            break;
        case wex_t_stringv:
            res.rtype = korb_t_string;
            break;
        case wex_t_name:
            res.rtype = korb_t_name;
            break;
        case wex_t_arr_open:
            res.rtype = korb_t_array;
            break;
        case wex_t_false:
        case wex_t_true:
            res.rtype = korb_t_boolean;
            break;
        case wex_t_dict_open:
            res.rtype = classify_dict(k);
            break;
        default:
            res.rtype = unexpected_token(pdc, ctx);
            if (res.rtype == korb_t_null && res.prefix == 0)
            {
                pdc_error(pdc, 4512, "null", body, kind_names[kind], NULL);
                return;
            }
            break;
        }
    }

    int rt = res.rtype;
    switch (res.prefix)
    {
    case 0:
    {
        int ok = kind == 0   ? rt == korb_t_boolean || rt == korb_t_number || rt == korb_t_counted
                 : kind == 1 ? rt >= korb_t_boolean && rt <= korb_t_string
                             : rt == korb_t_string || rt == korb_t_stream || rt == korb_t_fstream ||
                                   rt == korb_t_contents;
        if (!ok)
        {
            pdc_error(pdc, 4512, korb_type_names[rt == korb_t_contents ? 7 : rt == korb_t_counted ? 2 : rt],
                      body, kind_names[kind], NULL);
            return;
        }
        if (!res.computed)
        {
            int tt = wex_tok_type(ctx);
            if (tt == wex_t_integer || tt == wex_t_real)
                res.num = wex_tok_real(ctx);
            else if (tt == wex_t_true)
                res.num = 1;
            else if (tt == wex_t_false)
                res.num = 0;
            else if (tt == wex_t_stringv || tt == wex_t_name)
                set_string_token(k, r, kind == 2 && !(flags & KORB_CONVERT));
        }
        switch (rt)
        {
        case korb_t_boolean:
            res.str = res.num != 0 ? "true" : "false";
            break;
        case korb_t_number:
            if (!res.computed && kind == 1)
            {
                const char *t = wex_tok_string(ctx);
                pdc_bstr *bs = pdc_bsrb_next(k->ring);
                if (*t != 0)
                    pdc_bs_puts(bs, t);
                else
                {
                    char buf[32];
                    snprintf(buf, sizeof buf, "%.12g", res.num);
                    pdc_bs_puts(bs, buf);
                }
                res.str = pdc_bs_get_cptr(bs);
            }
            else if (kind == 1 && res.str == NULL)
            {
                char buf[32];
                snprintf(buf, sizeof buf, "%.12g", res.num);
                pdc_bstr *bs = pdc_bsrb_next(k->ring);
                pdc_bs_puts(bs, buf);
                res.str = pdc_bs_get_cptr(bs);
            }
            break;
        case korb_t_string:
            if (res.computed && res.str != NULL)
                res.num = (double)strlen(res.str);
            break;
        case korb_t_stream:
        case korb_t_fstream:
        {
            int n = korb_load_stream(k, 2 | ((flags & KORB_KEEPFILTER) ? 4 : 0) |
                                            ((flags & KORB_CONVERT) ? 8 : 0));
            res.num = n;
            res.str = n != 0 ? pdc_bs_get_cptr(k->data) : NULL;
            break;
        }
        case korb_t_contents:
            res.str = res.num != 0 ? pdc_bs_get_cptr(k->data) : NULL;
            break;
        default:
            break;
        }
        break;
    }
    case 1:
        if (rt == korb_t_counted)
            break;
        if (!res.computed && (rt == korb_t_dict || rt == korb_t_array))
        {
            int n = count_items(ctx, rt);
            res.num = n;
            korb_set_int_string(k, r, n);
        }
        else
        {
            res.num = 0;
            res.str = "0";
        }
        break;
    case 2:
    case 3:
        if (kind == 1)
        {
            pdc_error(pdc, 4512, "number", body, "string", NULL);
            return;
        }
        if (res.computed)
        {
            pdc_error(pdc, 4526, prefixes[res.prefix - 1], body, NULL, NULL);
            return;
        }
        if (rt == korb_t_null)
            res.num = -1;
        else if (res.prefix == 2)
            res.num = wex_cur_objid(ctx);
        else if (rt >= korb_t_array && rt <= korb_t_fstream)
            res.num = wex_korb_getid(k);
        else
        {
            pdc_error(pdc, 4528, body, NULL, NULL, NULL);
            return;
        }
        break;
    default:
        if (rt == korb_t_contents)
            rt = korb_t_stream;
        else if (rt == korb_t_counted)
            rt = korb_t_number;
        res.num = rt;
        res.str = korb_type_names[rt];
        break;
    }
    *num = res.num;
    if (str != NULL)
        *str = res.str;
    if (len != NULL)
        *len = res.str != NULL ? (kind == 2 ? (int)res.num : (int)strlen(res.str)) : 0;
    pdc_free_tmp(pdc, path);
}

int korb_get_typecode(const char *name)
{
    return name != nullptr ? pdc_get_keycode(name, korb_type_keylist) : PDC_KEY_NOTFOUND;
}
