// Blocks of imported pages: the record of one fill, the lookup of a Block by its name on a
// placed page, the format version check and the option-list writers of Block properties.
#include "blocks/pdf_blocks_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"

pdf_block *pdf_block_new(PDF *p, const pdf_block_fill *fill)
{
    pdf_block *b = static_cast<pdf_block *>(
        pdc_calloc_tmp(p->pdc, sizeof *b, "pdf_block_new", nullptr, nullptr));
    b->fill = fill;
    b->status = pdf_bstatus_active;
    b->subtype = -1;
    pdf_init_coloropt(p, &b->bgcolor);
    pdf_init_coloropt(p, &b->bordercolor);
    b->linewidth = 1.0;
    b->tfhandle = -32767;
    b->errorpolicy = pdf_get_errorpolicy(p, nullptr, PDF_ERRPOL_RETURN);
    b->saved_level = -1;
    b->saved_mboxes = -1;
    b->keyindex = -1;
    return b;
}

const char *pdf_block_filename(const pdf_block *b)
{
    return b->filename != nullptr ? b->filename : "";
}

const char *pdf_block_pagetext(PDF *p, const pdf_block *b)
{
    return pdc_errprintf(p->pdc, "%d", b->pagenum);
}

// ---- option-list writers ---------------------------------------------------------------------

void pdf_optlist_add_text(pdc_bstr *list, const char *name, size_t namelen, const char *text,
                          size_t len)
{
    pdc_bs_putc(list, ' ');
    if (text == nullptr)
    {
        pdc_bs_write(list, name, namelen);
        return;
    }
    pdc_core *pdc = list->pdc;
    size_t n = pdc_optlist_counted(nullptr, name, namelen, nullptr, text, len);
    char *value =
        static_cast<char *>(pdc_malloc_tmp(pdc, pdc_add_size(pdc, n, 1, "pdf_optlist_add_text"),
                                           "pdf_optlist_add_text", nullptr, nullptr));
    pdc_optlist_counted(value, name, namelen, nullptr, text, len);
    pdc_bs_write(list, value, n);
    pdc_free_tmp(pdc, value);
}

void pdf_optlist_add_raw(pdc_bstr *list, const char *name, const char *value)
{
    pdc_bs_putc(list, ' ');
    pdc_bs_puts(list, name);
    pdc_bs_putc(list, '=');
    pdc_bs_puts(list, value);
}

// A number as the option parser reads it back exactly enough for a fill.
static void put_number(pdc_bstr *list, double v, int percent)
{
    char buf[64];
    snprintf(buf, sizeof buf, percent ? "%.10g%%" : "%.10g", v);
    pdc_bs_puts(list, buf);
}

void pdf_optlist_add_number(pdc_bstr *list, const char *name, double v, int percent)
{
    pdf_optlist_add_raw(list, name, "");
    put_number(list, v, percent);
}

void pdf_optlist_put_numbers(pdc_bstr *list, const double *v, int n, unsigned pctmask)
{
    pdc_bs_putc(list, '{');
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            pdc_bs_putc(list, ' ');
        put_number(list, v[i], i < 32 && (pctmask >> i) & 1u);
    }
    pdc_bs_putc(list, '}');
}

void pdf_optlist_add_numbers(pdc_bstr *list, const char *name, const double *v, int n,
                             unsigned pctmask)
{
    pdf_optlist_add_raw(list, name, "");
    pdf_optlist_put_numbers(list, v, n, pctmask);
}

// ---- lookup ------------------------------------------------------------------------------------

// At the page object: follows /PieceInfo/Vellox/Private to that dictionary; 0 when a step is
// missing or not a dictionary.
static int goto_private(wex_context *ctx, int pageobj)
{
    static const char *const steps[] = {"PieceInfo", "Vellox", "Private"};
    if (!wex_goto_object(ctx, pageobj))
        return 0;
    for (const char *key : steps)
    {
        if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_get(ctx, key))
            return 0;
    }
    return wex_tok_type(ctx) == wex_t_dict_open;
}

// At the private dictionary: 0 when /Version is a number whose integer part is at most the
// highest version read, else the error (2280 or 2260) with its version text in *vtext.
static int version_error(PDF *p, wex_context *ctx, const char **vtext)
{
    *vtext = nullptr;
    if (!wex_dict_get(ctx, "Version"))
        return PDF_E_BLOCK_MISSING_INVALID_FORMAT;
    int t = wex_tok_type(ctx);
    if (t != wex_t_integer && t != wex_t_real)
        return PDF_E_BLOCK_MISSING_INVALID_FORMAT;
    double v = wex_tok_real(ctx);
    if (!(floor(v) <= PDF_BLOCK_VERSION))
    {
        *vtext = pdc_errprintf(p->pdc, "%g", v);
        return PDF_E_BLOCK_FORMAT_VERSION_NOT;
    }
    return 0;
}

int pdf_page_has_blocks(PDF *p, wex_context *ctx, int pageobj)
{
    pdc_core *pdc = p->pdc;
    volatile int has = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        has = goto_private(ctx, pageobj) && wex_dict_get(ctx, "Blocks");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        return 0;
    }
    return has;
}

int pdf_check_block_version(PDF *p, wex_context *ctx, int pageobj, int pagenum)
{
    pdc_core *pdc = p->pdc;
    const char *file = pdc_errprintf(pdc, "%.256s", wex_get_filename(ctx));
    const char *page = pdc_errprintf(pdc, "%d", pagenum);
    const char *vtext = nullptr;
    int err = goto_private(ctx, pageobj) ? version_error(p, ctx, &vtext)
                                            : PDF_E_BLOCK_MISSING_INVALID_FORMAT;
    if (err == 0)
        return 1;
    pdc_set_errmsg(pdc, err, file, page, vtext, nullptr);
    return 0;
}

int pdf_block_dict_key(wex_context *ctx)
{
    int t = wex_tok_type(ctx);
    if (t == wex_t_dict_close)
        return 0;
    if (t == wex_t_eod)
        wex_unexpected_token(ctx);
    else if (t != wex_t_name)
        wex_format_error(ctx, "p_block", __LINE__);
    return 1;
}

pdf_block_index *pdf_block_index_new(PDF *p)
{
    return static_cast<pdf_block_index *>(
        pdc_calloc(p->pdc, sizeof(pdf_block_index), "pdf_block_index_new"));
}

void pdf_block_index_free(PDF *p, pdf_block_index *ix)
{
    if (ix == nullptr)
        return;
    for (int k = 0; k < ix->nkeys; ++k)
        pdf_block_cached_free(p, ix->keys[k].cached);
    pdc_free(p->pdc, ix->keys);
    pdc_free(p->pdc, ix->names);
    pdc_free(p->pdc, ix);
}

// At the key token: moves to its value; 0 for null.
static int take_value(wex_context *ctx)
{
    if (wex_next_token(ctx) == wex_t_ref)
        wex_deref(ctx, nullptr);
    return wex_tok_type(ctx) != wex_t_null;
}

// With the cursor on the Blocks dictionary's "<<" at the first lookup: moves to the value of
// the first entry whose key is exactly the `len` bytes of `name`, its index in *key; 0 when
// there is none. Keys
// are compared as bytes, never as paths. The keys read so far are sought directly; the walk
// goes on only past them, and a damaged entry raises where it did without the index.
static int find_literal_key(PDF *p, wex_context *ctx, pdf_block_index *ix, const char *name,
                            size_t len, int *found)
{
    pdc_core *pdc = p->pdc;
    for (int k = 0; k < ix->nkeys; ++k)
    {
        const pdf_block_key *e = &ix->keys[k];
        if (e->len == len && memcmp(ix->names + e->off, name, len) == 0)
        {
            *found = k;
            wex_set_fileloc(ctx, &e->at);
            return take_value(ctx);
        }
    }
    if (ix->walked)
        return 0;
    if (wex_fileloc_valid(&ix->resume))
        wex_set_fileloc(ctx, &ix->resume);
    else
        wex_get_fileloc(ctx, &ix->resume);
    if (ix->resume_at_key)
        wex_skip_value(ctx);
    else
        wex_next_token(ctx);
    while (pdf_block_dict_key(ctx))
    {
        int klen = 0;
        const pdc_byte *key = wex_tok_bytes(ctx, &klen);
        pdc_grow(pdc, &ix->keys, &ix->capkeys, (size_t)ix->nkeys + 1, "pdf_find_block");
        pdc_grow(pdc, &ix->names, &ix->namecap,
                 pdc_add_size(pdc, ix->namelen, (size_t)klen, "pdf_find_block"), "pdf_find_block");
        pdf_block_key *e = &ix->keys[ix->nkeys++];
        e->off = ix->namelen;
        e->len = (size_t)klen;
        e->cached = nullptr;
        if (klen > 0)
            memcpy(ix->names + e->off, key, (size_t)klen);
        ix->namelen += (size_t)klen;
        wex_get_fileloc(ctx, &e->at);
        ix->resume = e->at;
        ix->resume_at_key = 1;
        if (e->len == len && memcmp(key, name, len) == 0)
        {
            *found = ix->nkeys - 1;
            return take_value(ctx);
        }
        wex_skip_value(ctx);
    }
    ix->walked = 1;
    return 0;
}

// The Block name converted from the client's hypertext encoding into UTF-8, as temporary
// memory; null when it is the same as the name or cannot be converted (then only the name's
// own bytes are looked for). Raises 1000.
static const char *client_name_utf8(PDF *p, const char *name, size_t len)
{
    pdc_core *pdc = p->pdc;
    char *volatile utf8 = nullptr; // owned until copied
    const char *volatile copy = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int outlen = 0;
        utf8 = pdf_convert_hypertext_depr(p, name, (int)len, &outlen, pdc_false);
        if (utf8 != nullptr && ((size_t)outlen != len || memcmp(utf8, name, len) != 0))
            copy = pdc_join_tmp(pdc, {{(const char *)utf8, (size_t)outlen}}, "pdf_find_block");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, utf8);
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_free(pdc, utf8);
    return copy;
}

int pdf_find_block(PDF *p, pdf_block *b, const pdf_block_page *pg, const char *name,
                   int required)
{
    pdc_core *pdc = p->pdc;
    if (name == nullptr || *name == 0)
    {
        pdc_error(pdc, 1100, "blockname", nullptr, nullptr, nullptr);
        return 0;
    }
    wex_context *ctx = pg->ctx;
    b->pg = pg;
    b->pagenum = pg->pagenum;
    b->ctx = ctx;
    const char *fname = wex_get_filename(ctx);
    size_t flen = strlen(fname);
    char *fcopy = static_cast<char *>(pdc_malloc_tmp(
        pdc, pdc_add_size(pdc, flen, 1, "pdf_find_block"), "pdf_find_block", nullptr, nullptr));
    memcpy(fcopy, fname, flen + 1);
    b->filename = fcopy;
    const char *pagetext = pdf_block_pagetext(p, b);
    if (!pg->placed)
    {
        pdc_error(pdc, PDF_E_BLOCK_CANNOT_PROCESS_BLOCKS, b->filename, pagetext, nullptr,
                  nullptr);
        return 0;
    }
    pdf_block_index *ix = pg->index;
    if (ix->checked)
        wex_set_fileloc(ctx, &ix->blocks);
    else
    {
        // the source does not change: the way to /Blocks is walked once a page
        const char *vtext = nullptr;
        fileloc priv;
        int err = PDF_E_BLOCK_MISSING_INVALID_FORMAT;
        if (goto_private(ctx, pg->pageobj))
        {
            wex_get_fileloc(ctx, &priv);
            err = version_error(p, ctx, &vtext);
        }
        if (err != 0)
        {
            pdc_error(pdc, err, b->filename, pagetext, vtext, nullptr);
            return 0;
        }
        wex_set_fileloc(ctx, &priv);
        if (!wex_dict_get(ctx, "Blocks") || wex_tok_type(ctx) != wex_t_dict_open)
        {
            pdc_error(pdc, PDF_E_BLOCK_PAGE_FILE_NOT, b->filename, pagetext, nullptr, nullptr);
            return 0;
        }
        wex_get_fileloc(ctx, &ix->blocks);
        ix->checked = 1;
    }
    // the entries are read from the dictionary's first key
    size_t len = strlen(name);
    pdc_logg_cond(pdc, 3, trc_wex, "\tBlock name (1st try): \"%s\"\n", name);
    int key = -1;
    int found = find_literal_key(p, ctx, ix, name, len, &key);
    const char *foundname = name;
    const char *alt = nullptr;
    if (!found)
    {
        // keys are UTF-8: the name converted from the client's encoding
        alt = client_name_utf8(p, name, len);
        if (alt != nullptr)
        {
            pdc_logg_cond(pdc, 3, trc_wex, "\tBlock name (2nd try): \"%s\"\n", alt);
            found = find_literal_key(p, ctx, ix, alt, strlen(alt), &key);
            if (found)
                foundname = alt;
        }
    }
    // Names compare as text: a key written as a UTF-8 text string carries its byte order
    // mark, and one written as a name does not, whichever form the client gives or converts.
    for (const char *text : {(const char *)name, alt})
    {
        if (found || text == nullptr)
            continue;
        size_t tlen = strlen(text);
        if (tlen >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        {
            if (tlen > 3)
                found = find_literal_key(p, ctx, ix, text + 3, tlen - 3, &key);
            continue;
        }
        char *marked = static_cast<char *>(pdc_malloc_tmp(
            pdc, pdc_add_size(pdc, tlen, 4, "pdf_find_block"), "pdf_find_block", nullptr, nullptr));
        memcpy(marked, "\xEF\xBB\xBF", 3);
        memcpy(marked + 3, text, tlen + 1);
        pdc_logg_cond(pdc, 3, trc_wex, "\tBlock name (3rd try): \"%s\"\n", marked);
        found = find_literal_key(p, ctx, ix, marked, tlen + 3, &key);
        pdc_free_tmp(pdc, marked);
    }
    if (!found)
    {
        if (required)
            pdc_error(pdc, PDF_E_BLOCK_NOT_FOUND_PAGE, b->filename, pagetext,
                      pdc_errprintf(pdc, "%.256s", name), nullptr);
        return 0;
    }
    wex_get_fileloc(ctx, &b->dictloc);
    b->keyindex = key;
    b->name = pdc_errprintf(pdc, "%.256s", foundname);
    b->name = static_cast<const char *>(
        memcpy(pdc_malloc_tmp(pdc, strlen(b->name) + 1, "pdf_find_block", nullptr, nullptr),
               b->name, strlen(b->name) + 1));
    return 1;
}
