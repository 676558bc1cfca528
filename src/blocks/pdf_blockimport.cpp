// Block dictionaries of source pages copied onto the current page. The copy walks the
// source's tokens and builds object-creation containers directly: the values of a file no one
// here wrote go in as they are (no option text to quote), with bounds on depth and size, since
// references can make a few bytes reach the whole file, or the same array many times over.
#include "blocks/pdf_blocks_priv.h"

#include <stdio.h>
#include <initializer_list>
#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "nubo/pdf_nubo.h"

// Containers nested below a Block dictionary, values and bytes copied for one Block (keys
// are looked up among their siblings: the value count keeps that cheap), Blocks of a page.
#define BLOCK_COPY_DEPTH 32
#define BLOCK_COPY_VALUES 10000L
#define BLOCK_COPY_BYTES ((size_t)16 << 20)
#define BLOCK_COPY_BLOCKS 10000

namespace
{

struct block_copy
{
    PDF *p;
    wex_context *ctx;
    long values;
    size_t bytes;
    char path[512]; // where the copy is, for messages
    size_t pathlen;
};
static_assert(std::is_trivially_destructible_v<block_copy>);

void charge(block_copy *bc, size_t bytes)
{
    if (++bc->values > BLOCK_COPY_VALUES || bytes > BLOCK_COPY_BYTES - bc->bytes)
        wex_format_error(bc->ctx, "p_blockcopy", __LINE__);
    bc->bytes += bytes;
}

// Takes the n bytes that snprintf wrote at the end of the message path (cut to its room);
// returns the length to cut back to.
size_t path_took(block_copy *bc, size_t old, size_t room, int n)
{
    bc->pathlen = n < 0 ? old : old + ((size_t)n < room ? (size_t)n : room - 1);
    return old;
}

// Appends the step "/name" to the message path; returns the length to cut back to.
size_t path_push_name(block_copy *bc, const char *name)
{
    size_t old = bc->pathlen, room = sizeof bc->path - old;
    return path_took(bc, old, room, snprintf(bc->path + old, room, "/%s", name));
}

// Appends a step formatted from one number; returns the length to cut back to.
size_t path_push_index(block_copy *bc, const char *fmt, int index)
{
    size_t old = bc->pathlen, room = sizeof bc->path - old;
    return path_took(bc, old, room, snprintf(bc->path + old, room, fmt, index));
}

void path_pop(block_copy *bc, size_t old)
{
    bc->pathlen = old;
    bc->path[old] = 0;
}

// The current name or key token as a C string in temporary memory; a name holding a zero
// byte cannot be one (4302).
char *token_text(block_copy *bc)
{
    int len = 0;
    const pdc_byte *bytes = wex_tok_bytes(bc->ctx, &len);
    if (memchr(bytes, 0, (size_t)len) != nullptr)
        wex_format_error(bc->ctx, "p_blockcopy", __LINE__);
    char *text = static_cast<char *>(
        pdc_malloc_tmp(bc->p->pdc, (size_t)len + 1, "token_text", nullptr, nullptr));
    memcpy(text, bytes, (size_t)len);
    text[len] = 0;
    return text;
}

// A new direct null at the end of an array, or under a key of a dict; valid until the
// container grows again. Raises 1000.
pdf_nubo_item *add_item(PDF *p, pdf_nubo_cntnr *c, const char *key)
{
    pdf_nubo_reserve(p, c, c->count + 1);
    if (c->type == pdf_nubo_array)
    {
        pdf_nubo_item *it = &c->items[c->count];
        memset(it, 0, sizeof *it);
        it->direct = 1;
        ++c->count;
        return it;
    }
    pdf_nubo_entry *e = &c->entries[c->count];
    memset(e, 0, sizeof *e);
    e->item.direct = 1;
    e->key = pdc_strdup(p->pdc, key);
    ++c->count;
    return &e->item;
}

void set_text(PDF *p, pdf_nubo_item *it, int type, const char *text)
{
    it->v.text = pdc_strdup(p->pdc, text);
    it->type = type;
}

// A value the copy leaves out with a warning, the rest is copied: an array keeps its
// positions with a null in its place.
void skip_entry(block_copy *bc, pdf_nubo_cntnr *into, const char *type)
{
    if (into->type == pdf_nubo_array)
        add_item(bc->p, into, nullptr);
    pdc_warning(bc->p->pdc, PDF_E_PDI_UNEXPECTED_CHILD_TYPE, type,
                pdc_errprintf(bc->p->pdc, "%.256s", bc->path), nullptr, nullptr);
}

// Removes the container value just added at the end of `c`.
void drop_last(PDF *p, pdf_nubo_cntnr *c)
{
    int h;
    if (c->type == pdf_nubo_array)
        h = c->items[c->count - 1].v.handle;
    else
    {
        pdf_nubo_entry *e = &c->entries[c->count - 1];
        h = e->item.v.handle;
        pdc_free(p->pdc, e->key);
        e->key = nullptr;
    }
    --c->count;
    pdf_nubo_do_recursive_delete(p, h);
}

void copy_entries(block_copy *bc, pdf_nubo_cntnr *c, int depth);

// Copies the value at the reader into `into` (under `key` for a dict) and leaves the reader
// after it.
void copy_value(block_copy *bc, pdf_nubo_cntnr *into, const char *key, int depth)
{
    PDF *p = bc->p;
    wex_context *ctx = bc->ctx;
    fileloc after;
    int viaref = wex_tok_type(ctx) == wex_t_ref;
    if (viaref)
        wex_deref(ctx, &after);
    int t = wex_tok_type(ctx);
    charge(bc, key != nullptr ? strlen(key) : 0);
    switch (t)
    {
    case wex_t_dict_open:
    case wex_t_arr_open:
    {
        if (depth >= BLOCK_COPY_DEPTH)
            wex_format_error(ctx, "p_blockcopy", __LINE__);
        int dict = t == wex_t_dict_open;
        add_item(p, into, key);
        pdf_nubo_cntnr *c =
            pdf_nubo_new_cntnr(p, dict ? pdf_nubo_dict : pdf_nubo_array, pdf_nubo_usage_blocks);
        pdf_nubo_item *it = into->type == pdf_nubo_array ? &into->items[into->count - 1]
                                                         : &into->entries[into->count - 1].item;
        it->type = dict ? nubo_dict : nubo_array;
        it->v.handle = c->handle;
        copy_entries(bc, c, depth + 1);
        if (dict && viaref && wex_tok_type(ctx) == wex_t_stream)
        {
            // the dictionary of a stream is no value of its own
            drop_last(p, into);
            skip_entry(bc, into, "stream");
        }
        else
            pdc_logg_cond(p->pdc, 1, trc_wex,
                          "\tblock_import: inserting into nubo container %d at '%s'\n",
                          into->handle, bc->path);
        break;
    }
    case wex_t_integer:
    case wex_t_real:
    {
        // the output writes numbers up to the integer range
        double v = t == wex_t_integer ? (double)wex_tok_int64(ctx) : wex_tok_real(ctx);
        if (!(fabs(v) <= 2147483647.0))
        {
            skip_entry(bc, into, "number");
            break;
        }
        pdf_nubo_item *it = add_item(p, into, key);
        if (t == wex_t_integer)
        {
            it->type = nubo_integer;
            it->v.i = (int)v;
        }
        else
        {
            it->type = nubo_float;
            it->v.d = v;
        }
        break;
    }
    case wex_t_true:
    case wex_t_false:
    {
        pdf_nubo_item *it = add_item(p, into, key);
        it->type = nubo_boolean;
        it->v.i = t == wex_t_true;
        break;
    }
    case wex_t_name:
    {
        char *text = token_text(bc);
        charge(bc, strlen(text));
        set_text(p, add_item(p, into, key), nubo_name, text);
        pdc_free_tmp(p->pdc, text);
        break;
    }
    case wex_t_stringv:
    {
        int len = 0;
        const char *text = wex_tok_textstring(ctx, &len);
        charge(bc, (size_t)len);
        set_text(p, add_item(p, into, key), nubo_string, text);
        break;
    }
    case wex_t_null:
        // an array keeps its positions; in a dict a null is no entry
        if (into->type == pdf_nubo_array)
            add_item(p, into, key);
        else
            skip_entry(bc, into, "null");
        break;
    default:
        wex_unexpected_token(ctx);
        break;
    }
    if (viaref)
        wex_set_fileloc(ctx, &after);
    else if (t != wex_t_dict_open && t != wex_t_arr_open)
        wex_next_token(ctx);
}

// At "<<" or "[": copies the entries into `c` and leaves the reader after the closing token.
// AcroForm entries stay behind (the form fields of the source are no part of a Block); of a
// key given twice the first counts.
void copy_entries(block_copy *bc, pdf_nubo_cntnr *c, int depth)
{
    PDF *p = bc->p;
    wex_context *ctx = bc->ctx;
    if (wex_tok_type(ctx) == wex_t_dict_open)
    {
        wex_next_token(ctx);
        while (pdf_block_dict_key(ctx))
        {
            char *key = token_text(bc);
            wex_next_token(ctx);
            if (strcmp(key, "AcroForm") == 0 || pdf_nubo_dict_find(c, key) >= 0)
            {
                pdc_logg_cond(p->pdc, 1, trc_wex, "\tblock_import: skipping '%s' entry\n", key);
                wex_skip_object(ctx, nullptr);
            }
            else
            {
                size_t old = path_push_name(bc, key);
                copy_value(bc, c, key, depth);
                path_pop(bc, old);
            }
            pdc_free_tmp(p->pdc, key);
        }
    }
    else
    {
        wex_next_token(ctx);
        for (int i = 0; !wex_at_array_end(ctx); ++i)
        {
            size_t old = path_push_index(bc, "[%d]", i);
            copy_value(bc, c, nullptr, depth);
            path_pop(bc, old);
        }
    }
    wex_next_token(ctx);
}

// At the value of a Block: copies it into `target` under `outname`, whose Name it then is.
// 1, or -1 with the error recorded and nothing added. Raises only 1000.
int copy_block(block_copy *bc, pdf_nubo_cntnr *target, const char *outname)
{
    PDF *p = bc->p;
    pdc_core *pdc = p->pdc;
    wex_context *ctx = bc->ctx;
    volatile int h = -1;
    bc->values = 0;
    bc->bytes = 0;
    pdc_try_room(pdc);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_tok_type(ctx) == wex_t_ref)
            wex_deref(ctx, nullptr);
        if (wex_tok_type(ctx) != wex_t_dict_open)
            pdc_error(pdc, PDF_E_PDI_UNEXPECTED_CONTAINER_TYPE,
                      wex_tok_type(ctx) == wex_t_arr_open ? "array" : "simple value",
                      pdc_errprintf(pdc, "%.256s", bc->path), nullptr, nullptr);
        pdf_nubo_cntnr *b = pdf_nubo_new_cntnr(p, pdf_nubo_dict, pdf_nubo_usage_blocks);
        h = b->handle;
        copy_entries(bc, b, 0);
        int k = pdf_nubo_dict_find(b, "Name");
        pdf_nubo_item *name = k >= 0 ? &b->entries[k].item : add_item(p, b, "Name");
        pdf_nubo_item_release(p, name);
        set_text(p, name, nubo_name, outname);
        pdf_nubo_item *it = add_item(p, target, outname);
        it->type = nubo_dict;
        it->v.handle = h;
        h = -1;
        pdc_logg_cond(pdc, 1, trc_wex,
                      "\tblock_import: block '%s' inserted into nubo blocks container %d\n",
                      outname, target->handle);
    }
    if (pdc_catch_intern(pdc))
    {
        if (h != -1)
            pdf_nubo_do_recursive_delete(p, h);
        pdc_check_rethrow(pdc);
        return -1;
    }
    return 1;
}

// At the source page: moves to its Blocks dictionary; 0 when it has none.
int goto_blocks(wex_context *ctx, int pageobj)
{
    static const char *const steps[] = {"PieceInfo", "Vellox", "Private", "Blocks"};
    int ok = wex_goto_object(ctx, pageobj);
    for (size_t i = 0; ok && i < sizeof steps / sizeof steps[0]; ++i)
        ok = wex_tok_type(ctx) == wex_t_dict_open && wex_dict_get(ctx, steps[i]);
    if (ok && wex_tok_type(ctx) == wex_t_ref)
        wex_deref(ctx, nullptr);
    return ok && wex_tok_type(ctx) == wex_t_dict_open;
}

// The page's container of imported Blocks, made on the first import.
pdf_nubo_cntnr *imported_cntnr(PDF *p, pdf_page_blocks *pg)
{
    pdf_nubo_cntnr *c =
        pg->imported_blocks < 0 ? nullptr : pdf_nubo_get_cntnr(p, pg->imported_blocks);
    if (c == nullptr)
    {
        c = pdf_nubo_new_cntnr(p, pdf_nubo_dict, pdf_nubo_usage_blocks);
        pg->imported_blocks = c->handle;
    }
    return c;
}

// 3216 recorded when the client's or the imported Blocks of the page hold `name` already.
int name_taken(block_copy *bc, const pdf_page_blocks *pg, const char *name, int pagenum)
{
    PDF *p = bc->p;
    for (int h : {pg->blocks, pg->imported_blocks})
    {
        pdf_nubo_cntnr *c = h < 0 ? nullptr : pdf_nubo_get_cntnr(p, h);
        if (c != nullptr && c->type == pdf_nubo_dict && pdf_nubo_dict_find(c, name) >= 0)
        {
            pdc_core *pdc = p->pdc;
            pdc_set_errmsg(pdc, PDF_E_PDI_BLOCK_IMPORTED_PAGE, pdc_errprintf(pdc, "%.256s", name),
                           pdc_errprintf(pdc, "%d", pagenum),
                           pdc_errprintf(pdc, "%.256s", wex_get_filename(bc->ctx)), nullptr);
            return 1;
        }
    }
    return 0;
}

void init_copy(block_copy *bc, PDF *p, wex_context *ctx, int pagenum)
{
    memset(bc, 0, sizeof *bc);
    bc->p = p;
    bc->ctx = ctx;
    path_push_index(bc, "pages[%d]/blocks", pagenum - 1);
}

} // namespace

int pdf_import_page_blocks(PDF *p, wex_context *ctx, int pageobj, int pagenum)
{
    pdc_core *pdc = p->pdc;
    block_copy *bc = static_cast<block_copy *>(
        pdc_malloc_tmp(pdc, sizeof(block_copy), "pdf_import_page_blocks", nullptr, nullptr));
    init_copy(bc, p, ctx, pagenum);
    volatile int result = 1;
    pdc_try_room(pdc);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_page_blocks *pg = pdf_current_page_blocks(p);
        pdf_nubo_cntnr *target = imported_cntnr(p, pg);
        // a name the page holds already stops the import before anything is copied
        for (int pass = 0; pass < 2 && result == 1 && goto_blocks(ctx, pageobj); ++pass)
        {
            wex_next_token(ctx);
            for (int n = 0; result == 1 && pdf_block_dict_key(ctx); ++n)
            {
                // each name is looked up among those copied before it
                if (n == BLOCK_COPY_BLOCKS)
                    wex_format_error(ctx, "p_blockcopy", __LINE__);
                char *name = token_text(bc);
                wex_next_token(ctx);
                fileloc value;
                wex_get_fileloc(ctx, &value);
                if (name_taken(bc, pg, name, pagenum))
                    result = -1;
                else if (pass == 1)
                {
                    size_t old = path_push_name(bc, name);
                    result = copy_block(bc, target, name);
                    path_pop(bc, old);
                    wex_set_fileloc(ctx, &value);
                }
                wex_skip_object(ctx, nullptr);
                pdc_free_tmp(pdc, name);
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        result = -1;
    }
    pdc_free_tmp(pdc, bc);
    return result;
}

// Copies Block `name` under `out`.
static int import_block(PDF *p, wex_context *ctx, int pageobj, int pagenum, const char *name,
                        const char *out)
{
    pdc_core *pdc = p->pdc;
    size_t len = strlen(name);
    // a name written as a UTF-8 text string carries its byte order mark
    int marked = len >= 3 && memcmp(name, "\xEF\xBB\xBF", 3) == 0;
    block_copy *bc = static_cast<block_copy *>(
        pdc_malloc_tmp(pdc, sizeof(block_copy), "pdf_import_page_block", nullptr, nullptr));
    init_copy(bc, p, ctx, pagenum);
    volatile int result = -1;
    pdc_try_room(pdc);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_page_blocks *pg = pdf_current_page_blocks(p);
        pdf_nubo_cntnr *target = imported_cntnr(p, pg);
        // the name is a key as it stands, never a path; the plain key wins over the marked one
        fileloc at;
        int found = 0;
        if (!name_taken(bc, pg, out, pagenum))
        {
            if (goto_blocks(ctx, pageobj))
            {
                wex_next_token(ctx);
                while (found != 2 && pdf_block_dict_key(ctx))
                {
                    int klen = 0;
                    const pdc_byte *key = wex_tok_bytes(ctx, &klen);
                    int hit = (size_t)klen == len && memcmp(key, name, len) == 0 ? 2
                              : !marked && (size_t)klen == len + 3 &&
                                      memcmp(key, "\xEF\xBB\xBF", 3) == 0 &&
                                      memcmp(key + 3, name, len) == 0
                                  ? 1
                                  : 0;
                    wex_next_token(ctx);
                    if (hit > found)
                    {
                        found = hit;
                        wex_get_fileloc(ctx, &at);
                    }
                    wex_skip_object(ctx, nullptr);
                }
            }
            if (found == 0)
                pdc_set_errmsg(pdc, PDF_E_PDI_PAGE_PDF_DOCUMENT, pdc_errprintf(pdc, "%d", pagenum),
                               pdc_errprintf(pdc, "%.256s", wex_get_filename(ctx)),
                               pdc_errprintf(pdc, "%.256s", name), nullptr);
        }
        if (found != 0)
        {
            wex_set_fileloc(ctx, &at);
            path_push_name(bc, name);
            result = copy_block(bc, target, out);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        result = -1;
    }
    pdc_free_tmp(pdc, bc);
    return result;
}

int pdf_import_page_block(PDF *p, wex_context *ctx, int pageobj, int pagenum, const char *name,
                          const char *outname)
{
    return import_block(p, ctx, pageobj, pagenum, name,
                        outname != nullptr && *outname != 0 ? outname : name);
}
