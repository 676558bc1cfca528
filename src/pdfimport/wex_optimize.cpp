// Duplicate objects of a written document: resources and contents of the pages and all other
// streams are digested over a canonical encoding of everything they refer to, and an object
// whose encoding equals an earlier one's is redirected to it, so that a rewrite writes it once.
#include "pdfimport/wex_import.h"

#include <stdlib.h>
#include <string.h>

#include "output/pdc_digest.h"

namespace
{

// Where the canonical encoding goes: the digest, or a byte buffer for the full comparison.
struct enc_sink
{
    pdc_MD5_CTX *md5;
    pdc_byte *buf;
    size_t len, cap;
    pdc_core *pdc;
};

void sink_put(enc_sink *k, const void *data, size_t n)
{
    if (k->md5 != NULL)
    {
        pdc_MD5_Update(k->md5, (const unsigned char *)data, (unsigned int)n);
        return;
    }
    if (k->len + n > k->cap)
    {
        size_t ncap = k->cap < 4096 ? 4096 : k->cap;
        while (ncap < k->len + n)
            ncap = pdc_mul_size(k->pdc, ncap, 2, "wex_optimize");
        // a byte count that may pass what an int holds: stream data of a comparison
        k->buf = (pdc_byte *)(k->buf == NULL ? pdc_malloc_tmp(k->pdc, ncap, "wex_optimize", NULL, NULL)
                                             : pdc_realloc_tmp(k->pdc, k->buf, ncap, "wex_optimize"));
        k->cap = ncap;
    }
    memcpy(k->buf + k->len, data, n);
    k->len += n;
}

void sink_tag(enc_sink *k, char tag)
{
    sink_put(k, &tag, 1);
}

void sink_u64(enc_sink *k, uint64_t v)
{
    pdc_byte b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = (pdc_byte)(v >> (56 - 8 * i));
    sink_put(k, b, 8);
}

// A tag, the length and the bytes: no two different values feed the same sequence.
void sink_framed(enc_sink *k, char tag, const pdc_byte *b, size_t n)
{
    sink_tag(k, tag);
    sink_u64(k, n);
    if (n > 0)
        sink_put(k, b, n);
}

// An open-addressing map of 64-bit keys to ints in temporary memory.
struct int_map
{
    pdc_core *pdc;
    int64_t *keys;
    int *vals;
    int cap, used;
};

uint32_t hash_key(int64_t k)
{
    return (uint32_t)(((uint64_t)k * 0x9E3779B97F4A7C15ull) >> 32);
}

// The value stored under key, or -1 after storing val there.
int map_get_or_add(int_map *m, int64_t key, int val)
{
    pdc_core *pdc = m->pdc;
    if ((m->used + 1) * 2 > m->cap)
    {
        int ncap = m->cap == 0 ? 64 : m->cap * 2;
        int64_t *keys = (int64_t *)pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)ncap, sizeof(int64_t), "wex_optimize"), "wex_optimize",
            NULL, NULL);
        int *vals = (int *)pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)ncap, sizeof(int), "wex_optimize"), "wex_optimize", NULL,
            NULL);
        for (int i = 0; i < ncap; ++i)
            vals[i] = -1;
        for (int i = 0; i < m->cap; ++i)
            if (m->vals[i] >= 0)
            {
                uint32_t j = hash_key(m->keys[i]) & (uint32_t)(ncap - 1);
                while (vals[j] >= 0)
                    j = (j + 1) & (uint32_t)(ncap - 1);
                keys[j] = m->keys[i];
                vals[j] = m->vals[i];
            }
        wex_free_tmp(pdc, m->keys);
        wex_free_tmp(pdc, m->vals);
        m->keys = keys;
        m->vals = vals;
        m->cap = ncap;
    }
    uint32_t mask = (uint32_t)m->cap - 1;
    uint32_t j = hash_key(key) & mask;
    while (m->vals[j] >= 0)
    {
        if (m->keys[j] == key)
            return m->vals[j];
        j = (j + 1) & mask;
    }
    m->keys[j] = key;
    m->vals[j] = val;
    ++m->used;
    return -1;
}

void map_free(int_map *m)
{
    wex_free_tmp(m->pdc, m->keys);
    wex_free_tmp(m->pdc, m->vals);
    m->keys = NULL;
    m->vals = NULL;
    m->cap = m->used = 0;
}

// The objects one encoding reached, numbered in the order of discovery: a visited set of its
// own (the copier's output numbers and queue stay untouched).
struct enc_walk
{
    pdc_core *pdc;
    int_map seen;
    int *order; // discovery order
    int norder, caporder, next;
};

void walk_init(enc_walk *w, pdc_core *pdc)
{
    memset(w, 0, sizeof *w);
    w->pdc = pdc;
    w->seen.pdc = pdc;
}

// The discovery index of object n, -1 when it is new (then it is added).
int walk_add(enc_walk *w, int n)
{
    pdc_core *pdc = w->pdc;
    int idx = map_get_or_add(&w->seen, n, w->next);
    if (idx >= 0)
        return idx;
    ++w->next;
    pdc_grow(pdc, &w->order, &w->caporder, (size_t)w->norder + 1, "wex_optimize", true);
    w->order[w->norder++] = n;
    return -1;
}

void walk_free(enc_walk *w)
{
    map_free(&w->seen);
    wex_free_tmp(w->pdc, w->order);
    memset(w, 0, sizeof *w);
}

struct dict_entry
{
    const pdc_byte *key;
    int keylen;
    fileloc value;
};

int cmp_entry(const void *a, const void *b)
{
    const dict_entry *x = (const dict_entry *)a, *y = (const dict_entry *)b;
    int n = x->keylen < y->keylen ? x->keylen : y->keylen;
    int c = memcmp(x->key, y->key, (size_t)n);
    return c != 0 ? c : x->keylen - y->keylen;
}

void encode_value(wex_context *ctx, enc_sink *k, enc_walk *w, int depth);

void encode_dict(wex_context *ctx, enc_sink *k, enc_walk *w, int depth)
{
    pdc_core *pdc = ctx->pdc;
    dict_entry *entries = NULL;
    int n = 0, cap = 0;
    pdc_byte *keys = NULL;
    size_t klen = 0;
    int kcap = 0;
    wex_dict_enter(ctx);
    while (wex_dict_more(ctx))
    {
        pdc_grow(pdc, &entries, &cap, (size_t)n + 1, "wex_optimize", true);
        int len = 0;
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        pdc_grow(pdc, &keys, &kcap, klen + (size_t)len + 1, "wex_optimize", true);
        memcpy(keys + klen, b, (size_t)len);
        // the offset into the key block for now: the block may still move
        entries[n].key = (const pdc_byte *)(uintptr_t)klen;
        entries[n].keylen = len;
        klen += (size_t)len;
        wex_next_token(ctx);
        wex_get_fileloc(ctx, &entries[n].value);
        wex_skip_object(ctx, NULL);
        ++n;
    }
    fileloc after;
    wex_get_fileloc(ctx, &after);
    for (int i = 0; i < n; ++i)
        entries[i].key = keys + (uintptr_t)entries[i].key;
    if (n > 1)
        qsort(entries, (size_t)n, sizeof *entries, cmp_entry);
    sink_tag(k, '<');
    sink_u64(k, (uint64_t)n);
    for (int i = 0; i < n; ++i)
    {
        sink_framed(k, 'K', entries[i].key, (size_t)entries[i].keylen);
        wex_set_fileloc(ctx, &entries[i].value);
        encode_value(ctx, k, w, depth + 1);
    }
    wex_free_tmp(pdc, entries);
    wex_free_tmp(pdc, keys);
    wex_set_fileloc(ctx, &after);
}

// Feeds the value at the reader and moves past it.
void encode_value(wex_context *ctx, enc_sink *k, enc_walk *w, int depth)
{
    if (depth > WEX_MAX_NESTING)
        wex_format_error(ctx, "wex_optimize", 1);
    int len = 0;
    switch (wex_tok_type(ctx))
    {
    case wex_t_integer:
        sink_tag(k, 'I');
        sink_u64(k, (uint64_t)wex_tok_int64(ctx));
        break;
    case wex_t_real:
    {
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        sink_framed(k, 'F', b, (size_t)len);
        break;
    }
    case wex_t_stringv:
    {
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        sink_framed(k, 'S', b, (size_t)len);
        break;
    }
    case wex_t_name:
    {
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        sink_framed(k, 'N', b, (size_t)len);
        break;
    }
    case wex_t_true:
        sink_tag(k, 't');
        break;
    case wex_t_false:
        sink_tag(k, 'f');
        break;
    case wex_t_null:
        sink_tag(k, 'n');
        break;
    case wex_t_arr_open:
        sink_tag(k, '[');
        wex_next_token(ctx);
        while (wex_tok_type(ctx) != wex_t_arr_close)
        {
            if (wex_tok_type(ctx) == wex_t_eod)
                wex_error(ctx, 4362, NULL, NULL);
            encode_value(ctx, k, w, depth + 1);
        }
        sink_tag(k, ']');
        break;
    case wex_t_dict_open:
        encode_dict(ctx, k, w, depth);
        return;
    case wex_t_ref:
    {
        int v = 0;
        int n = (int)wex_tok_int64(ctx);
        if (wex_try_get_int(ctx, &v))
        {
            // an integer kept in an object of its own is the integer
            sink_tag(k, 'I');
            sink_u64(k, (uint64_t)(int64_t)v);
            return;
        }
        int t = n >= 1 && n < wex_xref_count(ctx) ? wex_xref_get_type(ctx, n, -1) : -1;
        if (t != 1 && t != 2)
        {
            sink_tag(k, 'n');
            break;
        }
        int idx = walk_add(w, n);
        sink_tag(k, 'R');
        sink_u64(k, (uint64_t)(idx >= 0 ? idx : w->next - 1));
        break;
    }
    case wex_t_eod:
        wex_error(ctx, 4362, NULL, NULL);
        return;
    default:
        wex_unexpected_token(ctx);
        return;
    }
    wex_next_token(ctx);
}

void feed_stream_data(wex_context *ctx, enc_sink *k, int objnum, int64_t *length)
{
    pdc_core *pdc = ctx->pdc;
    wex_goto_object(ctx, objnum);
    wex_istr *volatile in = NULL;
    volatile int64_t total = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        in = wex_istr_native(ctx);
        pdc_byte buf[16384];
        sink_tag(k, 'X');
        for (;;)
        {
            int got = wex_istr_read(in, buf, (int)sizeof buf);
            if (got <= 0)
                break;
            sink_put(k, buf, (size_t)got);
            total += got;
        }
        // the length closes the data: a stream cannot run into what follows
        sink_u64(k, (uint64_t)total);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(in);
        pdc_rethrow(pdc);
    }
    wex_istr_delete(in);
    if (length != NULL)
        *length = total;
}

// The canonical encoding of object n (or of the value at `loc`, which object n holds) and of
// every object it reaches, each once, in the order of discovery.
void encode_object(wex_context *ctx, enc_sink *k, int n, const fileloc *loc)
{
    enc_walk w;
    walk_init(&w, ctx->pdc);
    walk_add(&w, n);
    for (int i = 0; i < w.norder; ++i)
    {
        int o = w.order[i];
        sink_tag(k, 'O');
        if (i == 0 && loc != NULL)
            wex_set_fileloc(ctx, loc);
        else
            wex_goto_object(ctx, o);
        int dict = wex_tok_type(ctx) == wex_t_dict_open;
        encode_value(ctx, k, &w, 0);
        if (dict && wex_tok_type(ctx) == wex_t_stream && (i > 0 || loc == NULL))
        {
            int64_t len = 0;
            feed_stream_data(ctx, k, o, &len);
            if (ctx->streamlen != NULL && o < ctx->nstreamlen)
                ctx->streamlen[o] = len;
        }
    }
    walk_free(&w);
}

// ---- categories -------------------------------------------------------------------------------

const char *const dup_names[] = {"----",    "colorspace", "extgstate", "font",  "pattern",
                                 "shading", "xobject",    "contents",  "stream"};

struct opt_state
{
    wex_context *ctx;
    pdc_byte *cat; // per object number
    int size;
    // the first object of each digest, by the digest's first eight bytes
    int_map digests;
};

void set_cat(opt_state *st, int n, int c)
{
    if (n > 0 && n < st->size && st->cat[n] == 0)
        st->cat[n] = (pdc_byte)c;
}

int ref_target(wex_context *ctx)
{
    int n = (int)wex_tok_int64(ctx);
    return n > 0 && n < wex_xref_count(ctx) ? n : -1;
}

struct mark_job
{
    opt_state *st;
    int cat;
};

void mark_ref(void *data, int n)
{
    mark_job *job = (mark_job *)data;
    set_cat(job->st, n, job->cat);
}

// Gives category c to every object the value at the reader refers to (not followed).
void mark_refs(opt_state *st, int c, int)
{
    mark_job job = {st, c};
    wex_visit_refs(st->ctx, mark_ref, &job, 0, 0);
}

void scan_resources(opt_state *st, int depth);

// The resources of the dictionary at the reader, if it has any.
void scan_nested(opt_state *st, int depth)
{
    wex_context *ctx = st->ctx;
    fileloc after;
    wex_deref(ctx, &after);
    if (wex_tok_type(ctx) == wex_t_dict_open && wex_dict_find(ctx, "Resources"))
        scan_resources(st, depth + 1);
    wex_set_fileloc(ctx, &after);
}

void scan_resources(opt_state *st, int depth)
{
    static const char *const kinds[] = {"ColorSpace", "ExtGState", "Font", "Pattern", "Shading",
                                        "XObject"};
    wex_context *ctx = st->ctx;
    if (depth > WEX_MAX_NESTING)
        wex_format_error(ctx, "wex_optimize", 3);
    fileloc after;
    wex_deref(ctx, &after);
    // a chain of references that ends in a loop reads as null: no resources
    if (wex_tok_type(ctx) == wex_t_null)
    {
        wex_set_fileloc(ctx, &after);
        return;
    }
    wex_dict_enter(ctx);
    while (wex_dict_more(ctx))
    {
        int len = 0;
        const pdc_byte *key = wex_tok_bytes(ctx, &len);
        int c = 0;
        for (int i = 0; i < 6; ++i)
            if ((size_t)len == strlen(kinds[i]) && memcmp(key, kinds[i], (size_t)len) == 0)
                c = i + 1;
        wex_next_token(ctx);
        if (c == 0)
        {
            wex_skip_object(ctx, NULL);
            continue;
        }
        fileloc next;
        wex_deref(ctx, &next);
        if (wex_tok_type(ctx) == wex_t_null)
        {
            wex_set_fileloc(ctx, &next);
            continue;
        }
        wex_dict_enter(ctx);
        while (wex_dict_more(ctx))
        {
            wex_next_token(ctx);
            if (wex_tok_type(ctx) == wex_t_null)
            {
                wex_next_token(ctx);
                continue;
            }
            int follow = c == 3 || c == 4 || c == 6;
            if (wex_tok_type(ctx) == wex_t_ref)
            {
                int n = ref_target(ctx);
                if (n < 0 || st->cat[n] != 0)
                {
                    wex_next_token(ctx);
                    continue;
                }
                st->cat[n] = (pdc_byte)c;
                if (follow)
                    scan_nested(st, depth);
                else
                    wex_next_token(ctx);
                continue;
            }
            fileloc value;
            wex_get_fileloc(ctx, &value);
            mark_refs(st, c, 0);
            if (follow)
            {
                fileloc end;
                wex_get_fileloc(ctx, &end);
                wex_set_fileloc(ctx, &value);
                scan_nested(st, depth);
                wex_set_fileloc(ctx, &end);
            }
        }
        wex_set_fileloc(ctx, &next);
    }
    wex_set_fileloc(ctx, &after);
}

void digest_object(wex_context *ctx, int n, const fileloc *loc, pdc_byte digest[16])
{
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    enc_sink k = {&md5, NULL, 0, 0, ctx->pdc};
    encode_object(ctx, &k, n, loc);
    pdc_MD5_Final(digest, &md5);
}

// The full encodings of two objects are equal.
int same_objects(wex_context *ctx, int a, int b)
{
    enc_sink ka = {NULL, NULL, 0, 0, ctx->pdc};
    enc_sink kb = {NULL, NULL, 0, 0, ctx->pdc};
    encode_object(ctx, &ka, a, NULL);
    encode_object(ctx, &kb, b, NULL);
    int same = ka.len == kb.len && (ka.len == 0 || memcmp(ka.buf, kb.buf, ka.len) == 0);
    wex_free_tmp(ctx->pdc, ka.buf);
    wex_free_tmp(ctx->pdc, kb.buf);
    return same;
}

// The earlier object with the same digest, or -1 after recording n under it. Eight bytes of
// the digest only propose a candidate: the full comparison decides.
int table_search(opt_state *st, const pdc_byte digest[16], int n)
{
    int64_t key;
    memcpy(&key, digest, sizeof key);
    return map_get_or_add(&st->digests, key, n);
}

void consider(opt_state *st, int n, const char *pass)
{
    wex_context *ctx = st->ctx;
    pdc_byte digest[16];
    digest_object(ctx, n, NULL, digest);
    int earlier = table_search(st, digest, n);
    // a digest only proposes: objects are merged when their encodings are equal
    if (earlier < 0 || !same_objects(ctx, earlier, n))
        return;
    pdc_logg_cond(ctx->pdc, 5, trc_wex, "WEX optimize find_dups %s: %10s  o%ld ==> o%ld\n", pass,
                  dup_names[st->cat[n]], (long)n, (long)earlier);
    wex_src_redir(ctx, n, earlier);
}

int is_xref_or_objstm(wex_context *ctx)
{
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    int skip = 0;
    if (wex_dict_get(ctx, "Type") && wex_tok_type(ctx) == wex_t_name)
    {
        const char *t = wex_tok_string(ctx);
        skip = strcmp(t, "XRef") == 0 || strcmp(t, "ObjStm") == 0;
    }
    wex_set_fileloc(ctx, &dict);
    return skip;
}

void find_dups(wex_context *ctx, int flags, int record_lengths)
{
    pdc_core *pdc = ctx->pdc;
    opt_state st;
    memset(&st, 0, sizeof st);
    st.ctx = ctx;
    st.digests.pdc = pdc;
    st.size = wex_xref_count(ctx);
    if (st.size < 1)
        return;
    st.cat = (pdc_byte *)pdc_calloc_tmp(pdc, (size_t)st.size, "wex_optimize", NULL, NULL);
    if (record_lengths)
    {
        pdc_free(pdc, ctx->streamlen);
        ctx->streamlen = NULL;
        ctx->streamlen = (int64_t *)pdc_malloc(
            pdc, pdc_mul_size(pdc, (size_t)st.size, sizeof(int64_t), "wex_optimize"), "wex_optimize");
        ctx->nstreamlen = st.size;
        for (int i = 0; i < st.size; ++i)
            ctx->streamlen[i] = -1;
    }
    if (flags & 4)
    {
        // the first lookup replaces a count that cannot be right by the pages counted
        wex_find_page(ctx, 1);
        int npages = wex_get_srcfile(ctx)->pagecount;
        for (int i = 1; i <= npages; ++i)
        {
            wex_page *pg = wex_find_page(ctx, i);
            if (pg == NULL)
                wex_bad_page_error(ctx, i);
            if (wex_fileloc_valid(&pg->resources_loc))
            {
                wex_set_fileloc(ctx, &pg->resources_loc);
                scan_resources(&st, 0);
            }
            if (wex_fileloc_valid(&pg->contents_loc))
            {
                wex_set_fileloc(ctx, &pg->contents_loc);
                mark_refs(&st, 7, 0);
            }
        }
        if (st.size >= 2)
            for (int n = 1; n < st.size; ++n)
                if (st.cat[n] != 0)
                    consider(&st, n, "A");
    }
    if (((flags & 2) || record_lengths) && st.size >= 2)
    {
        for (int n = 1; n < st.size; ++n)
        {
            if (st.cat[n] != 0 || !wex_goto_object(ctx, n))
                continue;
            if (wex_xref_is_xrefstream(ctx, n))
            {
                pdc_logg_cond(pdc, 5, trc_wex, "\tskipping xref stream %d\n", n);
                continue;
            }
            if (wex_tok_type(ctx) != wex_t_dict_open || is_xref_or_objstm(ctx))
                continue;
            wex_skip_object(ctx, NULL);
            if (wex_tok_type(ctx) != wex_t_stream)
                continue;
            st.cat[n] = 8;
            consider(&st, n, "B");
        }
    }
    wex_free_tmp(pdc, st.cat);
    map_free(&st.digests);
}

} // namespace

void wex_optimize(wex_context *ctx, int flags, int record_lengths)
{
    find_dups(ctx, flags, record_lengths);
    wex_src_redir_enable(ctx);
}

void wex_object_digest(wex_context *ctx, int objnum, const fileloc *loc, pdc_byte digest[16])
{
    digest_object(ctx, loc != NULL ? wex_fileloc_id(ctx, loc) : objnum, loc, digest);
}
