// The page content parser: a stack of interpreters over a page's contents and the Form
// XObjects and tiling patterns it enters, and the lookup of resource names, with one sorted
// name list per resource dictionary and category for the life of the source.
#include "pdfread/pdp_reader.h"

#include <stdlib.h>
#include <string.h>


namespace
{

const char *const cat_keys[8] = {"ColorSpace", "ExtGState", "Font",    "XObject",
                                  "Pattern",    "Properties", "Shading", "XObject"};

struct res_descr
{
    char *name;
    fileloc loc;
};

struct res_list
{
    int built;
    int n;
    res_descr *d;
};

// The name lists of one Resources dictionary.
struct pdp_resset
{
    fileloc resloc; // invalid for none
    res_list cats[8];
};

} // namespace

// The content-parser context of a source: every resource set built, by location.
struct pdp_pctx
{
    pdc_core *pdc;
    int n, cap;
    pdp_resset **sets;
    int *slots; // index + 1 of the sets by location, open addressing; 2 * cap slots
};

namespace
{

struct pdp_level
{
    pdp_prs *prs;
    pdp_resset *set;
};

} // namespace

struct pdp_page
{
    wex_context *ctx;
    int last;
    pdp_level levels[PDP_MAX_LEVELS];
    int cur;
    int implicit;
};
static_assert(std::is_trivially_destructible_v<pdp_page>);

void *pdp_pctx_new(wex_context *ctx)
{
    pdp_register_errtab(ctx->pdc);
    pdp_pctx *pc = (pdp_pctx *)pdc_calloc(ctx->pdc, sizeof *pc, "pdp_pctx_new");
    pc->pdc = ctx->pdc;
    return pc;
}

void pdp_pctx_delete(wex_context *ctx, void *pctx)
{
    pdp_pctx *pc = (pdp_pctx *)pctx;
    if (pc == NULL)
        return;
    pdc_core *pdc = ctx->pdc;
    for (int i = 0; i < pc->n; ++i)
    {
        for (res_list &l : pc->sets[i]->cats)
        {
            for (int j = 0; j < l.n; ++j)
                pdc_free(pdc, l.d[j].name);
            pdc_free(pdc, l.d);
        }
        pdc_free(pdc, pc->sets[i]);
    }
    pdc_free(pdc, pc->sets);
    pdc_free(pdc, pc->slots);
    pdc_free(pdc, pc);
}

namespace
{

// The set of the Resources dictionary at `loc` (invalid: none), made on first use.
unsigned loc_slot(const fileloc *loc, int nslots)
{
    unsigned h = (unsigned)loc->fl_type * 31u + (unsigned)loc->fl_id * 7919u +
                 (unsigned)(loc->fl_offs ^ (loc->fl_offs >> 32));
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    h ^= h >> 16;
    return h & (unsigned)(nslots - 1);
}

int same_place(const fileloc *a, const fileloc *b)
{
    int va = wex_fileloc_valid(a), vb = wex_fileloc_valid(b);
    return va == vb && (!va || wex_fileloc_compare(a, b) == 0);
}

// The set of the Resources dictionary at `loc` (invalid: none), made on first use; found by
// location in a table, as a document may have a dictionary per page.
pdp_resset *get_resset(wex_context *ctx, const fileloc *loc)
{
    pdp_pctx *pc = (pdp_pctx *)ctx->pctx;
    pdc_core *pdc = ctx->pdc;
    fileloc key;
    if (wex_fileloc_valid(loc))
        key = *loc;
    else
        wex_fileloc_init(&key);
    int nslots = 2 * pc->cap;
    if (nslots > 0)
        for (unsigned at = loc_slot(&key, nslots); pc->slots[at] != 0; at = (at + 1) & (unsigned)(nslots - 1))
            if (same_place(&pc->sets[pc->slots[at] - 1]->resloc, &key))
                return pc->sets[pc->slots[at] - 1];
    if (pc->n == pc->cap)
    {
        int c = pc->cap == 0 ? 8 : pc->cap * 2;
        // the larger array first: a failure afterwards leaves it unused, nothing to free
        pc->sets = (pdp_resset **)pdc_realloc(pdc, pc->sets, pdc_mul_size(pdc, (size_t)c, sizeof(void *), "get_resset"),
                                             "get_resset");
        int *slots = (int *)pdc_calloc(pdc, pdc_mul_size(pdc, (size_t)c, 2 * sizeof(int), "get_resset"), "get_resset");
        for (int i = 0; i < pc->n; ++i)
        {
            unsigned at = loc_slot(&pc->sets[i]->resloc, 2 * c);
            while (slots[at] != 0)
                at = (at + 1) & (unsigned)(2 * c - 1);
            slots[at] = i + 1;
        }
        pdc_free(pdc, pc->slots);
        pc->slots = slots;
        pc->cap = c;
    }
    pdp_resset *s = (pdp_resset *)pdc_calloc(pdc, sizeof *s, "get_resset");
    s->resloc = key;
    unsigned at = loc_slot(&key, 2 * pc->cap);
    while (pc->slots[at] != 0)
        at = (at + 1) & (unsigned)(2 * pc->cap - 1);
    pc->sets[pc->n] = s;
    pc->slots[at] = ++pc->n;
    return s;
}

int descr_cmp(const void *a, const void *b)
{
    return strcmp(((const res_descr *)a)->name, ((const res_descr *)b)->name);
}

// Reads the category dictionary of the set into its sorted name list.
void build_list(wex_context *ctx, pdp_resset *set, int cat)
{
    pdc_core *pdc = ctx->pdc;
    res_list *l = &set->cats[cat];
    if (l->built)
        return;
    // a failed build leaves an empty list that is read again next time
    l->built = 1;
    if (!wex_fileloc_valid(&set->resloc))
        return;
    wex_set_fileloc(ctx, &set->resloc);
    wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_get(ctx, cat_keys[cat]))
        return;
    if (wex_tok_type(ctx) != wex_t_dict_open)
    {
        l->built = 0;
        wex_token_error(ctx, wex_t_dict_open);
        return;
    }
    int cap = 0;
    wex_next_token(ctx);
    while (wex_tok_type(ctx) == wex_t_name)
    {
        pdc_grow(pdc, &l->d, &cap, (size_t)l->n + 1, "build_list");
        res_descr *d = &l->d[l->n];
        d->name = pdc_strdup(pdc, wex_tok_string(ctx));
        ++l->n;
        wex_next_token(ctx);
        wex_skip_object(ctx, &d->loc);
    }
    if (wex_tok_type(ctx) != wex_t_dict_close)
    {
        wex_token_error(ctx, wex_t_dict_close);
        return;
    }
    if (l->n > 1)
        qsort(l->d, (size_t)l->n, sizeof(res_descr), descr_cmp);
}

void open_level(pdp_page *pp, wex_istr *in, pdp_resset *set)
{
    int colorset = pp->cur >= 0 ? pdp_prs_color_set(pp->levels[pp->cur].prs) : 0;
    pdp_scn *scn = pdp_scn_new(pp->ctx, in);
    pdp_prs *prs = pdp_prs_new(pp->ctx, scn, colorset);
    ++pp->cur;
    pp->levels[pp->cur].prs = prs;
    pp->levels[pp->cur].set = set;
}

void close_level(pdp_page *pp)
{
    pdp_prs_delete(pp->levels[pp->cur].prs);
    pp->levels[pp->cur].prs = NULL;
    --pp->cur;
}

// 1 when another level may be opened; at the limit a warning, and the form is not entered.
int level_room(pdp_page *pp)
{
    if (pp->cur + 1 < PDP_MAX_LEVELS)
        return 1;
    pdc_logg_cond(pp->ctx->pdc, 3, trc_pdpage,
                  "\tInternal XObject nesting limit (%d) reached; truncating page\n",
                  PDP_MAX_LEVELS);
    wex_warning(pp->ctx, 4302, "pp_page", "1");
    return 0;
}

} // namespace

pdp_page *pdp_page_new(wex_context *ctx, const fileloc *contents, const fileloc *res)
{
    pdc_core *pdc = ctx->pdc;
    if (!wex_fileloc_valid(contents))
        return NULL;
    int undecodable = 0;
    wex_istr *in = wex_istr_contents(ctx, contents, &undecodable, 1 | 2);
    if (in == NULL)
    {
        if (undecodable)
            pdc_error(pdc, 6300, NULL, NULL, NULL, NULL);
        return NULL;
    }
    pdp_page *volatile pp = NULL;
    wex_istr *volatile vin = in;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdp_resset *set = get_resset(ctx, res);
        pp = (pdp_page *)pdc_calloc(pdc, sizeof(pdp_page), "pdp_page_new");
        pp->ctx = ctx;
        pp->cur = -1;
        wex_istr *stream = vin;
        vin = NULL; // the scanner owns it from here, also when its creation fails
        open_level(pp, stream, set);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(vin);
        pdp_page_delete(pp);
        pdc_rethrow(pdc);
        return NULL;
    }
    return pp;
}

void pdp_page_delete(pdp_page *pp)
{
    if (pp == NULL)
        return;
    while (pp->cur >= 0)
        close_level(pp);
    pdc_free(pp->ctx->pdc, pp);
}

int pdp_page_next_op(pdp_page *pp)
{
    pdc_core *pdc = pp->ctx->pdc;
    PDC_ASSERT(pdc, pp->cur >= 0);
    pdp_prs *prs = pp->levels[pp->cur].prs;
    volatile int op = pdp_eod;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        op = pdp_prs_next_op(prs);
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return pdp_eod;
        }
        // an error in a content stream ends that stream only
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        op = pdp_eod;
    }
    pp->last = op;
    if (op != pdp_eod)
        return op;
    int implicit = pdp_prs_implicit_color(prs);
    close_level(pp);
    if (pp->cur < 0)
    {
        pp->implicit |= implicit;
        return pdp_eod;
    }
    // the painting inside counts for the page that drew it
    pp->implicit |= implicit;
    pdc_logg_cond(pdc, 1, trc_pdpage, "\t\tend of XObject/Pattern (level %d)\n", pp->cur);
    pp->last = pdp_end_nested;
    return pdp_end_nested;
}

int pdp_page_find_resource(pdp_page *pp, int cat, const char *name)
{
    wex_context *ctx = pp->ctx;
    pdp_resset *set = pp->levels[pp->cur].set;
    build_list(ctx, set, cat);
    res_list *l = &set->cats[cat];
    int lo = 0, hi = l->n - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = strcmp(l->d[mid].name, name);
        if (c == 0)
        {
            wex_set_fileloc(ctx, &l->d[mid].loc);
            return 1;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (ctx->strict)
    {
        pdc_error(ctx->pdc, 6350, pdc_errprintf(ctx->pdc, "%.256s", name), NULL, NULL, NULL);
        return 0;
    }
    // another resource in its place would list what the page does not use
    pdc_warning(ctx->pdc, 6350, pdc_errprintf(ctx->pdc, "%.256s", name), NULL, NULL, NULL);
    return 0;
}

int pdp_page_enter_xobject(pdp_page *pp)
{
    wex_context *ctx = pp->ctx;
    PDC_ASSERT(ctx->pdc, pp->last == pdp_op_Do);
    if (!pdp_page_find_resource(pp, 7, pdp_page_arg_text(pp, 0)))
        return -1;
    fileloc at;
    wex_get_fileloc(ctx, &at);
    wex_deref(ctx, NULL);
    fileloc obj;
    wex_get_fileloc(ctx, &obj);
    if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_get(ctx, "Subtype"))
    {
        wex_set_fileloc(ctx, &obj);
        wex_error(ctx, 4366, "Subtype", "/XObject");
        return -1;
    }
    if (wex_tok_type(ctx) != wex_t_name)
        return 2;
    if (strcmp(wex_tok_string(ctx), "Image") == 0)
        return 0;
    if (strcmp(wex_tok_string(ctx), "Form") != 0)
        return 2;
    if (!level_room(pp))
        return -1;
    wex_istr *in = wex_istr_contents(ctx, &obj, NULL, 2 | 8);
    if (in == NULL)
        return -1;
    wex_set_fileloc(ctx, &obj);
    pdp_resset *volatile set = pp->levels[pp->cur].set;
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        // without resources of its own the form uses those of the stream that draws it
        if (wex_dict_get(ctx, "Resources"))
        {
            fileloc res;
            wex_get_fileloc(ctx, &res);
            set = get_resset(ctx, &res);
        }
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        wex_istr_delete(in);
        pdc_rethrow(ctx->pdc);
        return -1;
    }
    open_level(pp, in, set);
    pdc_logg_cond(ctx->pdc, 1, trc_pdpage, "\t\tenter Form XObject (level %d)\n", pp->cur - 1);
    return 1;
}

int pdp_page_enter_pattern(pdp_page *pp)
{
    wex_context *ctx = pp->ctx;
    PDC_ASSERT(ctx->pdc, pp->last == pdp_op_scn || pp->last == pdp_op_SCN);
    int n = pdp_page_nargs(pp);
    if (n == 0)
    {
        wex_format_error(ctx, "pp_page", 2);
        return 0;
    }
    if (!pdp_page_find_resource(pp, 4, pdp_page_arg_text(pp, n - 1)))
        return 0;
    wex_deref(ctx, NULL);
    fileloc obj;
    wex_get_fileloc(ctx, &obj);
    if (!wex_dict_get(ctx, "Resources"))
    {
        wex_set_fileloc(ctx, &obj);
        wex_format_error(ctx, "pp_page", 3);
        return 0;
    }
    fileloc res;
    wex_get_fileloc(ctx, &res);
    if (!level_room(pp))
        return 0;
    wex_istr *in = wex_istr_contents(ctx, &obj, NULL, 2 | 8);
    if (in == NULL)
        return 0;
    pdp_resset *set = NULL;
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        set = get_resset(ctx, &res);
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        wex_istr_delete(in);
        pdc_rethrow(ctx->pdc);
        return 0;
    }
    open_level(pp, in, set);
    pdc_logg_cond(ctx->pdc, 1, trc_pdpage, "\t\tenter pattern (level %d)\n", pp->cur - 1);
    return 1;
}

int pdp_page_nargs(pdp_page *pp)
{
    return pp->cur >= 0 ? pdp_prs_nargs(pp->levels[pp->cur].prs) : 0;
}

int pdp_page_arg_type(pdp_page *pp, int i)
{
    return pp->cur >= 0 ? pdp_prs_arg_type(pp->levels[pp->cur].prs, i) : -1;
}

const char *pdp_page_arg_text(pdp_page *pp, int i)
{
    return pp->cur >= 0 ? pdp_prs_arg_text(pp->levels[pp->cur].prs, i) : "";
}

const char *pdp_page_inline_colorspace(pdp_page *pp)
{
    return pp->cur >= 0 ? pdp_prs_inline_colorspace(pp->levels[pp->cur].prs) : "";
}

int pdp_page_implicit_color(pdp_page *pp)
{
    return pp->implicit;
}

int pdp_page_level(pdp_page *pp)
{
    return pp->cur;
}
