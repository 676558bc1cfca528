// Page pseudo objects: the page list with inherited attributes, sizes, labels, emptiness,
// contents, Block rectangles, link destinations and the transparency answers.
#include "korb/korb_priv.h"

#include <string.h>


namespace
{

// The four inheritable attributes that apply at a node or page: positions of their values.
struct inherit
{
    // The flags decide whether a position means anything, so a zeroed struct stands for no
    // attributes at all.
    int has_media, has_crop, has_res, has_rot;
    fileloc media, crop, res, rot;
};

// One bit per attribute, in the order of the names table in page_entry and of the bits in
// korb_page.inherited; these three must change together.
enum
{
    inh_crop = 1,
    inh_media = 2,
    inh_res = 4,
    inh_rot = 8
};

// Reads the entries of the dictionary at the reader over the attributes of its parent; the
// position of /Contents in the out parameter (invalid when absent), its own attributes in *own.
void read_node(wex_context *ctx, inherit *w, fileloc *contents, int *own)
{
    wex_fileloc_init(contents);
    *own = 0;
    // Steps inside the dictionary, to its first key or, for an empty one, straight to the closing
    // token.
    wex_next_token(ctx);
    while (wex_tok_type(ctx) != wex_t_dict_close)
    {
        char key[17];
        korb_read_key(ctx, key, sizeof key);
        // An entry with a literal null value counts as absent, so the parent's attribute stays in
        // force and no own bit is set.
        if (wex_tok_type(ctx) != wex_t_null)
        {
            fileloc v;
            // Positions are recorded instead of values, so a malformed box or rotation raises
            // nothing here; it shows up when page_shape reads it.
            wex_get_fileloc(ctx, &v);
            if (strcmp(key, "Contents") == 0)
                *contents = v;
            else if (strcmp(key, "MediaBox") == 0)
                w->media = v, w->has_media = 1, *own |= inh_media;
            else if (strcmp(key, "CropBox") == 0)
                w->crop = v, w->has_crop = 1, *own |= inh_crop;
            else if (strcmp(key, "Resources") == 0)
                w->res = v, w->has_res = 1, *own |= inh_res;
            else if (strcmp(key, "Rotate") == 0)
                w->rot = v, w->has_rot = 1, *own |= inh_rot;
        }
        wex_skip_object(ctx, NULL);
    }
}

// Reads node or page objnum over `w`: 0 when it cannot be read (w then unchanged). Only 1000
// raises.
int read_object(wex_context *ctx, int objnum, inherit *w, fileloc *contents, int *own)
{
    pdc_core *pdc = ctx->pdc;
    // Works on a copy, so an error halfway through the dictionary cannot leave some attributes
    // replaced and others not. After a jump ok is 0 and the copy is not read again.
    inherit mine = *w;
    // Volatile because it is changed between setjmp and a possible jump back, after which a plain
    // local would have an indeterminate value.
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_goto_object(ctx, objnum) && wex_tok_type(ctx) == wex_t_dict_open)
        {
            read_node(ctx, &mine, contents, own);
            ok = 1;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        wex_drop_damage(ctx);
        ok = 0;
    }
    if (ok)
        *w = mine;
    return ok;
}

// Moves the reader to the box. Callers that still need their old position must save it first, as
// block_corner does.
void get_box(wex_context *ctx, const fileloc *loc, pdc_rectangle *r)
{
    wex_set_fileloc(ctx, loc);
    wex_get_rect(ctx, r);
}

// The rotation and the size as shown of a page; raises the errors of a damaged /Rotate or
// box, which the query raises again for the page that has them.
void page_shape(wex_context *ctx, korb_page *pg, const inherit *w)
{
    if (w->has_rot)
    {
        wex_set_fileloc(ctx, &w->rot);
        long long rot = wex_get_int(ctx);
        // The second modulo brings negative angles into 0 to 359: -90 gives -90 + 360 = 270, and
        // 450 gives 90.
        rot = ((rot % 360) + 360) % 360;
        // Integer division rounds down to a quarter turn, so 100 becomes 90 and later code has
        // just four cases to handle.
        pg->rotate = (int)(rot / 90 * 90);
    }
    // Without a box the page counts as 612 by 792 units. The crop box wins over the media box, and
    // block_corner must choose in the same order or its coordinates would not fit this size.
    pdc_rectangle box = {0, 0, 612, 792};
    if (w->has_crop)
        get_box(ctx, &w->crop, &box);
    else if (w->has_media)
        get_box(ctx, &w->media, &box);
    pg->width = box.urx - box.llx;
    pg->height = box.ury - box.lly;
    // A quarter turn exchanges the sides: a 612 by 792 page with rotation 90 is reported as 792
    // wide and 612 high.
    if (pg->rotate == 90 || pg->rotate == 270)
    {
        double t = pg->width;
        pg->width = pg->height;
        pg->height = t;
    }
}

// Appends one page record, with `w` already holding the merged attributes and `own` the bits found
// in the page dictionary itself. A page with a broken shape is still appended, since leaving it
// out would shift the numbers of the pages after it.
void add_page(wex_korb *k, const inherit *w, int objid, const fileloc *contents, int own,
              int *cap)
{
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    pdc_grow(pdc, &k->pages, cap, (size_t)k->npages + 1, "korb_build_pages");
    // Taken after the growth, which may move the array; the pointer holds for the rest of this
    // call because nothing else is appended in it.
    korb_page *pg = &k->pages[k->npages];
    memset(pg, 0, sizeof *pg);
    pg->objid = objid;
    pg->has_crop = w->has_crop;
    pg->has_res = w->has_res;
    pg->media = w->media;
    pg->crop = w->crop;
    pg->res = w->res;
    pg->rot = w->rot;
    pg->contents = *contents;
    // Absent attributes get an explicitly invalid position, because later code tests the media box
    // and the rotation with wex_fileloc_valid instead of a flag.
    if (!w->has_media)
        wex_fileloc_init(&pg->media);
    if (!w->has_crop)
        wex_fileloc_init(&pg->crop);
    if (!w->has_res)
        wex_fileloc_init(&pg->res);
    if (!w->has_rot)
        wex_fileloc_init(&pg->rot);
    int present = (w->has_crop ? inh_crop : 0) | (w->has_media ? inh_media : 0) |
                  (w->has_res ? inh_res : 0) | (w->has_rot ? inh_rot : 0);
    // Inherited means present but not in the page's own dictionary. With a crop box of its own and
    // an inherited media box and resources, present is 1 + 2 + 4 = 7, own is 1, and 6 remains, so
    // ninherited becomes 2.
    pg->inherited = present & ~own;
    for (int b = 1; b <= 8; b <<= 1)
        if (pg->inherited & b)
            ++pg->ninherited;
    // Counted before the shape is read, so the page is in the list whatever happens below; the new
    // count is also its number from 1.
    ++k->npages;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        page_shape(ctx, pg, w);
    }
    if (pdc_catch_intern(pdc))
    {
        // The error is swallowed here and only remembered. If a box failed, width and height are
        // still 0 from the memset, so queries must call korb_check_page_shape before using them.
        wex_drop_damage(ctx);
        pg->damaged = 1;
    }
    int slot = objid > 0 && objid < k->sf->size ? wex_xref_slot(k->ctx, objid) : -1;
    // The first page wins when one object is listed several times. Zero can mean "no page" because
    // numbers start at 1.
    if (slot >= 0 && k->pageof[slot] == 0)
        k->pageof[slot] = k->npages;
}

// Raises the error of the damaged /Rotate or box of a page again; does nothing for a sound
// page.
void korb_check_page_shape(wex_korb *k, const korb_page *pg)
{
    if (!pg->damaged)
        return;
    // Rebuilds the attribute set from the page record. The media box and the rotation have no flag
    // there, so the validity of their positions stands in for it.
    inherit w;
    memset(&w, 0, sizeof w);
    w.has_media = wex_fileloc_valid(&pg->media);
    w.has_crop = pg->has_crop;
    w.has_rot = wex_fileloc_valid(&pg->rot);
    w.media = pg->media;
    w.crop = pg->crop;
    w.rot = pg->rot;
    // Computes on a copy: the call is made for the error it raises, and the stored record must not
    // be altered halfway. It moves the reader, so a caller that needs its position saves it.
    korb_page copy = *pg;
    page_shape(k->ctx, &copy, &w);
}

} // namespace

// The pages as the reader numbers them, for the import too: an entry that is no usable page
// keeps its number (the query of it finds no object), a damaged attribute fails only the
// queries of a page that has or inherits it.
void korb_build_pages(wex_korb *k)
{
    if (k->pages_state == korb_list_built)
        return;
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    // Clears what an earlier build left behind when it raised midway. This drops the labels as
    // well, so they are read again on the next label query.
    korb_free_pages(k);
    // At least one slot, so the allocation size is never zero.
    size_t nobj = wex_xref_slots(ctx) > 0 ? (size_t)wex_xref_slots(ctx) : 1;
    k->pageof = (int *)pdc_calloc(pdc, pdc_mul_size(pdc, nobj, sizeof(int), "korb_build_pages"),
                                  "korb_build_pages");
    const wex_tree *t = wex_page_tree(ctx);
    // the attributes that apply at each node: parents come before their kids
    inherit *at = NULL;
    if (t->nnodes > 0)
        at = (inherit *)pdc_calloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)t->nnodes, sizeof *at, "korb_build_pages"),
            "korb_build_pages", NULL, NULL);
    // Each node starts with a copy of its parent's finished attributes and lays its own entries
    // over them. This needs the parents-first order, otherwise a kid would copy an entry that is
    // not filled yet.
    for (int i = 0; i < t->nnodes; ++i)
    {
        const wex_tree_node *nd = &t->nodes[i];
        if (nd->parent >= 0)
            at[i] = at[nd->parent];
        fileloc contents;
        int own = 0;
        // The result is ignored on purpose: an unreadable node leaves at[i] unchanged and so
        // passes its parent's attributes on. Contents and own bits have no use for a node.
        read_object(ctx, nd->objnum, &at[i], &contents, &own);
    }
    int cap = 0;
    for (int n = 0; n < t->npages; ++n)
    {
        const wex_tree_page *tp = &t->pages[n];
        inherit w;
        // A page without a tree node starts with no inherited attributes.
        memset(&w, 0, sizeof w);
        if (tp->node >= 0)
            w = at[tp->node];
        fileloc contents;
        wex_fileloc_init(&contents);
        int own = 0;
        // A failed read may already have stored a contents position, so it is reset; the page then
        // counts as having no contents but keeps its place in the list.
        if (tp->objnum > 0 && !read_object(ctx, tp->objnum, &w, &contents, &own))
            wex_fileloc_init(&contents);
        add_page(k, &w, tp->objnum, &contents, own, &cap);
    }
    if (at != NULL)
        pdc_free_tmp(pdc, at);
    // Set last, so a build that raised is still marked as not built and the next query starts it
    // again.
    k->pages_state = korb_list_built;
}

// Drops the page list, the object index and the labels together and resets both states, so a
// repeated call finds nothing left to free. Pointers from korb_find_page are invalid afterwards.
void korb_free_pages(wex_korb *k)
{
    korb_list_drop(k->pdc, &k->pages, &k->npages);
    pdc_free(k->pdc, k->pageof);
    k->pageof = NULL;
    k->pages_state = korb_list_none;
    korb_list_drop(k->pdc, &k->labels, &k->nlabels);
    k->labels_state = korb_list_none;
}

// Takes an index from 0 and builds the list on first use, which moves the reader. An index outside
// the list gives NULL; the pointer refers into the list itself.
korb_page *korb_find_page(wex_korb *k, int n)
{
    korb_build_pages(k);
    return n >= 0 && n < k->npages ? &k->pages[n] : NULL;
}

int korb_page_of_object(wex_korb *k, int objid)
{
    korb_build_pages(k);
    // The range test comes before the slot lookup, so numbers that cannot be objects, such as 0 or
    // those beyond the table, give -1.
    int slot = objid > 0 && objid < k->sf->size ? wex_xref_slot(k->ctx, objid) : -1;
    if (slot < 0 || k->pageof[slot] == 0)
        return -1;
    return k->pageof[slot];
}

// ---- labels -----------------------------------------------------------------------------------

namespace
{

// Reads the label ranges once. A document without a label tree ends with an empty list that still
// counts as built, so it is not searched again.
void build_labels(wex_korb *k)
{
    if (k->labels_state == korb_list_built)
        return;
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    korb_list_drop(pdc, &k->labels, &k->nlabels);
    if (wex_goto_path(ctx, "/Root/PageLabels") && wex_tok_type(ctx) == wex_t_dict_open)
    {
        // the pairs' positions first, then the page index of each
        korb_collect_pairs(k, "Nums", &k->labels, &k->nlabels);
        for (int i = 0; i < k->nlabels; ++i)
        {
            // The keys are read in a second pass, because korb_collect_pairs stores positions and
            // leaves the page index to be filled in here.
            wex_set_fileloc(ctx, &k->labels[i].key);
            k->labels[i].start = wex_get_int(ctx);
        }
    }
    k->labels_state = korb_list_built;
}

// Appends up to KORB_LABEL_MAX bytes in total and drops the rest: with 250 bytes present, a text
// of 10 is cut to 6.
void put_capped(pdc_bstr *out, const char *s, size_t len)
{
    size_t have = pdc_bs_length(out);
    if (have >= KORB_LABEL_MAX)
        return;
    if (have + len > KORB_LABEL_MAX)
        len = KORB_LABEL_MAX - have;
    pdc_bs_write(out, s, len);
}

// Writes thousands as repeated M and takes the other digits from the tables: 1994 gives M, CM, XC,
// IV. The value must not be negative, since its digits index the tables.
void put_roman(pdc_bstr *out, long long v, int lower)
{
    static const char *const hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char *const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char *const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    char buf[KORB_LABEL_MAX + 16];
    size_t n = 0;
    // The length test also ends the loop for huge values, which would otherwise need one M for
    // each thousand.
    for (long long m = v / 1000; m > 0 && n < KORB_LABEL_MAX; --m)
        buf[n++] = 'M';
    const char *parts[3] = {hundreds[(v / 100) % 10], tens[(v / 10) % 10], units[v % 10]};
    for (const char *p : parts)
        for (; *p != 0 && n < KORB_LABEL_MAX; ++p)
            buf[n++] = *p;
    if (lower)
        for (size_t i = 0; i < n; ++i)
            buf[i] = (char)(buf[i] - 'A' + 'a');
    put_capped(out, buf, n);
}

// The letter repeats instead of counting on in two places: 28 gives kk = 27, letter 27 % 26 = 1,
// which is B, and 27 / 26 + 1 = 2 times, so "BB". The value must be at least 1.
void put_letters(pdc_bstr *out, long long v, int lower)
{
    long long kk = v - 1;
    char c = (char)((lower ? 'a' : 'A') + kk % 26);
    long long times = kk / 26 + 1;
    char buf[KORB_LABEL_MAX];
    // Limited before the fill, because a large number would ask for more letters than the buffer
    // holds.
    size_t n = times > KORB_LABEL_MAX ? KORB_LABEL_MAX : (size_t)times;
    memset(buf, c, n);
    put_capped(out, buf, n);
}

} // namespace

int korb_compute_label(wex_korb *k, int n, pdc_bstr *out)
{
    wex_context *ctx = k->ctx;
    build_labels(k);
    // The ranges must begin at page index 0; otherwise the labels count as undefined for all pages
    // and the caller falls back to the plain number.
    if (k->nlabels == 0 || k->labels[0].start != 0)
        return 0;
    int at = -1;
    // Takes the last range that starts at or before the page: with starts 0, 4 and 10, page index
    // 5 falls into the second.
    for (int i = 0; i < k->nlabels; ++i)
        if (k->labels[i].start <= n)
            at = i;
    if (at < 0)
        return 0;
    wex_set_fileloc(ctx, &k->labels[at].val);
    wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) != wex_t_dict_open)
    {
        wex_token_error(ctx, wex_t_dict_open);
        return 0;
    }
    // The prefix is gathered in a buffer of the context and reaches `out` only once the whole
    // dictionary has been accepted, so a malformed entry returns 0 without a half-written label.
    pdc_bstr *prefix = k->label;
    pdc_bs_truncate(prefix, 0);
    // Zero stands for no numbering style; the label is then the prefix alone.
    char style = 0;
    long long st = 1;
    wex_next_token(ctx);
    while (wex_tok_type(ctx) != wex_t_dict_close)
    {
        char key[4];
        korb_read_key(ctx, key, sizeof key);
        wex_deref(ctx, NULL);
        int t = wex_tok_type(ctx);
        if (strcmp(key, "P") == 0)
        {
            if (t != wex_t_stringv)
                return 0;
            int len = 0;
            const char *s = wex_tok_textstring(ctx, &len);
            put_capped(prefix, s, (size_t)len);
        }
        else if (strcmp(key, "S") == 0)
        {
            if (t != wex_t_name)
                return 0;
            const char *s = wex_tok_string(ctx);
            if (strlen(s) != 1 || strchr("DRrAa", s[0]) == NULL)
                return 0;
            style = s[0];
        }
        else if (strcmp(key, "St") == 0)
        {
            if (t != wex_t_integer || wex_tok_int64(ctx) < 1)
                return 0;
            st = wex_tok_int64(ctx);
        }
        wex_skip_object(ctx, NULL);
    }
    // Counts on from the range's first number: page index 7 in a range starting at 4 with /St 1
    // gives 7 - 4 + 1 = 4, shown as "iv" in style r.
    long long v = (long long)n - k->labels[at].start + st;
    pdc_bs_concat(out, prefix);
    char num[32];
    switch (style)
    {
    case 'D':
        snprintf(num, sizeof num, "%lld", v);
        put_capped(out, num, strlen(num));
        break;
    case 'R':
    case 'r':
        put_roman(out, v, style == 'r');
        break;
    case 'A':
    case 'a':
        put_letters(out, v, style == 'a');
        break;
    default:
        break;
    }
    return 1;
}

// ---- destinations -------------------------------------------------------------------------------

int korb_explicit_dest_page(wex_korb *k)
{
    wex_context *ctx = k->ctx;
    if (wex_tok_type(ctx) == wex_t_dict_open)
    {
        // A dictionary form is unwrapped to its /D, after which the same array check applies to
        // both forms.
        if (!wex_dict_get(ctx, "D"))
            return -1;
    }
    if (wex_tok_type(ctx) != wex_t_arr_open)
        return -1;
    // Here a page must be given by reference; a plain page index is accepted only by
    // korb_named_dest_page.
    if (wex_next_token(ctx) != wex_t_ref)
        return -1;
    return korb_page_of_object(k, wex_tok_int(ctx));
}

int korb_named_dest_page(wex_korb *k)
{
    wex_context *ctx = k->ctx;
    int t = wex_tok_type(ctx);
    if (t == wex_t_name || t == wex_t_stringv)
    {
        int len = 0;
        const char *s = t == wex_t_name ? wex_tok_string(ctx) : wex_tok_textstring(ctx, &len);
        // Copied because the lookup below moves the reader away from the token that supplied the
        // text.
        char *key = pdc_strdup_tmp(k->pdc, s);
        int found;
        // Names are looked up in the /Dests dictionary of the catalog, strings in the name tree of
        // row 2. Either way the value found must be an explicit destination, so one name cannot
        // lead to another.
        if (t == wex_t_name)
            found = wex_goto_path(ctx, "/Root/Dests") && wex_tok_type(ctx) == wex_t_dict_open &&
                    wex_dict_get(ctx, key);
        else
            found = korb_nt_find(k, 2, key);
        pdc_free_tmp(k->pdc, key);
        return found ? korb_explicit_dest_page(k) : -1;
    }
    if (t != wex_t_arr_open)
        return -1;
    int e = wex_next_token(ctx);
    if (e == wex_t_ref)
        return korb_page_of_object(k, wex_tok_int(ctx));
    // An integer is a page index from 0 and becomes a number from 1, so 0 gives 1. The upper bound
    // keeps the addition within int.
    if (e == wex_t_integer && wex_tok_int(ctx) >= 0 && wex_tok_int(ctx) < 0x7FFFFFFF)
        return wex_tok_int(ctx) + 1;
    return -1;
}

int korb_dest_page(wex_korb *k)
{
    wex_context *ctx = k->ctx;
    if (wex_tok_type(ctx) != wex_t_dict_open)
        return -1;
    fileloc dict;
    // Saved because looking up /Dest moves the reader, and /A has to be searched from the
    // dictionary's start. When both exist, /Dest decides.
    wex_get_fileloc(ctx, &dict);
    if (wex_dict_get(ctx, "Dest"))
        return korb_named_dest_page(k);
    wex_set_fileloc(ctx, &dict);
    if (!wex_dict_get(ctx, "A") || wex_tok_type(ctx) != wex_t_dict_open)
        return -1;
    fileloc action;
    wex_get_fileloc(ctx, &action);
    // Other action types have no page in this document to report and give -1.
    if (!wex_dict_get(ctx, "S") || wex_tok_type(ctx) != wex_t_name ||
        strcmp(wex_tok_string(ctx), "GoTo") != 0)
        return -1;
    // Back to the start of the action, since the search for /S has moved the reader into it.
    wex_set_fileloc(ctx, &action);
    if (!wex_dict_get(ctx, "D"))
        return -1;
    return korb_named_dest_page(k);
}

// ---- the paths --------------------------------------------------------------------------------

namespace
{

// Contents the reader cannot read through (a bomb beyond the size limit, broken data, bad
// decode parameters) are not empty, as undecodable ones are: the reader's error becomes a
// warning, since the question is no reason to fail a query of an accepted document.
int page_isempty(wex_korb *k, korb_page *pg)
{
    // A page without contents is empty, with nothing to scan.
    if (!wex_fileloc_valid(&pg->contents))
        return 1;
    pdc_core *pdc = k->pdc;
    // The scan obeys the same size limit as loading data, so a small stream that expands
    // enormously ends in an error, which is handled below.
    k->ctx->scan_max = k->data_max;
    volatile int blank = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        blank = wex_contents_blank(k->ctx, &pg->contents);
    }
    if (pdc_catch_intern(pdc))
    {
        int errnum = pdc_get_errnum(pdc);
        // Only errors 4000 to 4999 are turned into warnings; others, such as those outside the
        // reader's range, go on to the caller.
        if (errnum < 4000 || errnum > 4999)
        {
            pdc_rethrow(pdc);
            return 0;
        }
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        blank = 0;
    }
    // Only a result of exactly 1 means empty; other nonzero results are answered with 0.
    return blank == 1;
}

void page_contents(wex_korb *k, korb_result *r, korb_page *pg)
{
    r->rtype = korb_t_contents;
    r->computed = 1;
    // With a prefix the type is enough here, so the streams are not decoded.
    if (r->prefix != 0)
        return;
    int undecodable = 0;
    wex_istr *is = wex_fileloc_valid(&pg->contents)
                       ? wex_istr_contents(k->ctx, &pg->contents, &undecodable, 0)
                       : NULL;
    r->num = korb_load_istr(k, is, 0);
}

// The Block rectangle corner j in the coordinates of the page as shown.
double block_corner(wex_korb *k, korb_page *pg, int j)
{
    wex_context *ctx = k->ctx;
    pdc_rectangle rect, box = {0, 0, 612, 792};
    // The reader stands at the Rect value on entry; the shape check below may move it, so the
    // position is kept and restored.
    fileloc at;
    wex_get_fileloc(ctx, &at);
    korb_check_page_shape(k, pg);
    wex_set_fileloc(ctx, &at);
    wex_get_rect(ctx, &rect);
    if (pg->has_crop)
        get_box(ctx, &pg->crop, &box);
    else if (wex_fileloc_valid(&pg->media))
        get_box(ctx, &pg->media, &box);
    double x[2] = {rect.llx, rect.urx}, y[2] = {rect.lly, rect.ury}, px[2], py[2];
    // Maps two opposite corners into the turned page, with the box's shown lower left corner as
    // origin. For the box 0 0 612 792 and rotation 90, the point (100, 200) becomes (200, 612 -
    // 100 = 512).
    for (int i = 0; i < 2; ++i)
        switch (pg->rotate)
        {
        case 90:
            px[i] = y[i] - box.lly, py[i] = box.urx - x[i];
            break;
        case 180:
            px[i] = box.urx - x[i], py[i] = box.ury - y[i];
            break;
        case 270:
            px[i] = box.ury - y[i], py[i] = x[i] - box.llx;
            break;
        default:
            px[i] = x[i] - box.llx, py[i] = y[i] - box.lly;
            break;
        }
    // Turning can change which corner is lower left, so the values are sorted again: the rectangle
    // 100 200 300 400 at rotation 90 maps to (200, 512) and (400, 312) and is returned as 200,
    // 312, 400, 512.
    double v[4] = {px[0] < px[1] ? px[0] : px[1], py[0] < py[1] ? py[0] : py[1],
                   px[0] > px[1] ? px[0] : px[1], py[0] > py[1] ? py[0] : py[1]};
    return v[j];
}

void page_blocks(wex_korb *k, korb_result *r, korb_page *pg, const char *rest)
{
    wex_context *ctx = k->ctx;
    // The path is relative, so the reader must be at the page dictionary, where korb_pages_path
    // has put it. Returning without touching the result leaves the query without a value.
    if (!wex_goto_path(ctx, "PieceInfo/Vellox/Private/Blocks") ||
        wex_tok_type(ctx) != wex_t_dict_open)
        return;
    if (*rest == 0)
    {
        r->ttype = wex_tok_type(ctx);
        return;
    }
    if (*rest == '[')
    {
        int i;
        const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
        if (!wex_goto_dict_entry(ctx, i))
            return;
        if (korb_step_keyval(r, after, &after))
            return;
        korb_goto_objpath(r, after);
        return;
    }
    if (*rest != '/')
        return;
    const char *name = rest + 1;
    const char *end = korb_segment_end(name);
    // A copy is needed because the key must end at the segment's end, while the request text
    // itself has to stay whole for the rest of the path.
    char *key = pdc_strdup_tmp(k->pdc, name);
    key[end - name] = 0;
    int found = wex_dict_get(ctx, key);
    pdc_free_tmp(k->pdc, key);
    if (!found || wex_tok_type(ctx) != wex_t_dict_open)
        return;
    // Lower-case rect is the computed rectangle in page coordinates; /Rect falls through to
    // korb_goto_objpath and gives the stored numbers.
    if (strncmp(end, "/rect", 5) == 0 && (end[5] == 0 || end[5] == '['))
    {
        if (end[5] == 0)
        {
            korb_set_pseudo_result(k, r, korb_t_array, 4);
            return;
        }
        int j;
        const char *after = korb_parse_index(k->pdc, end + 5, &j, r->path);
        if (j > 3 || *after != 0 || !wex_dict_get(ctx, "Rect"))
            return;
        korb_set_number(r, korb_t_number, block_corner(k, pg, j));
        return;
    }
    korb_goto_objpath(r, end);
}

void page_annots(wex_korb *k, korb_result *r, const char *rest)
{
    wex_context *ctx = k->ctx;
    if (!wex_dict_get(ctx, "Annots"))
        return;
    // Without an index the path applies to the annotation array itself.
    if (*rest != '[')
    {
        korb_goto_objpath(r, rest);
        return;
    }
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    if (wex_tok_type(ctx) != wex_t_arr_open || !wex_goto_array_elem(ctx, i))
        return;
    // The only computed attribute of an annotation; it yields a number from 1, or -1 when no
    // target page is found.
    if (strcmp(after, "/destpage") == 0)
    {
        korb_set_number(r, korb_t_number, korb_dest_page(k));
        return;
    }
    korb_goto_objpath(r, after);
}

// pages[n][i]: the inherited attributes first, then the page dictionary's own entries.
void page_entry(wex_korb *k, korb_result *r, korb_page *pg, const char *rest)
{
    wex_context *ctx = k->ctx;
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    if (i < pg->ninherited)
    {
        static const char *const names[] = {"CropBox", "MediaBox", "Resources", "Rotate"};
        int bit = -1;
        // Finds the set bit with rank i. With inherited = 6 (media box and resources), index 1
        // passes over bit 1 and stops at bit 2, Resources.
        for (int b = 0, seen = 0; b < 4; ++b)
            if (pg->inherited & (1 << b))
            {
                if (seen++ == i)
                    bit = b;
            }
        if (bit < 0)
        {
            PDC_ASSERT(k->pdc, bit >= 0);
            return;
        }
        if (strcmp(after, ".key") == 0)
        {
            korb_set_text(k, r, korb_t_name, names[bit], strlen(names[bit]));
            return;
        }
        after = korb_skip_val(k->pdc, r, after);
        if (after == NULL)
            return;
        // The rotation is given in its normalized form, not as stored, and after the shape check,
        // so a damaged value raises. It has no parts, so a longer path gives nothing.
        if (bit == 3)
        {
            korb_check_page_shape(k, pg);
            if (*after == 0)
                korb_set_number(r, korb_t_number, pg->rotate);
            return;
        }
        const fileloc *loc = bit == 0 ? &pg->crop : bit == 1 ? &pg->media : &pg->res;
        wex_set_fileloc(ctx, loc);
        wex_deref(ctx, NULL);
        korb_goto_objpath(r, after);
        return;
    }
    // Own entries are numbered after the inherited ones: with two inherited, index 2 is entry 0 of
    // the page dictionary.
    if (!wex_goto_dict_entry(ctx, i - pg->ninherited))
        return;
    if (korb_step_keyval(r, after, &after))
        return;
    korb_goto_objpath(r, after);
}

// Follows the rest of the path from a recorded position, so an inherited value is reached like one
// in the page itself. An absent attribute leaves the result untouched, and the return value is 1
// either way.
int page_attr_loc(korb_result *r, const fileloc *loc, int present, const char *rest)
{
    if (!present)
        return 1;
    wex_set_fileloc(r->ctx, loc);
    wex_deref(r->ctx, NULL);
    korb_goto_objpath(r, rest);
    return 1;
}

} // namespace

void korb_pages_path(wex_korb *k, korb_result *r, const char *rest)
{
    wex_context *ctx = k->ctx;
    if (*rest == 0)
    {
        korb_build_pages(k);
        korb_set_pseudo_result(k, r, korb_t_array, k->npages);
        return;
    }
    int n;
    const char *after = korb_parse_index(k->pdc, rest, &n, r->path);
    korb_page *pg = korb_find_page(k, n);
    // Must come after korb_find_page, since building the list moves the reader. The branches for
    // blocks, annots and plain paths all start from the dictionary it reaches.
    if (pg == NULL || !wex_goto_object(ctx, pg->objid))
        return;
    if (*after == 0)
    {
        r->ttype = wex_tok_type(ctx);
        return;
    }
    if (*after == '[')
    {
        page_entry(k, r, pg, after);
        return;
    }
    if (*after != '/')
        return;
    const char *seg = after + 1;
    const char *end = korb_segment_end(seg);
    const char *tail = end;
#define SEG(word) korb_segment_is(seg, end, word)
    // The inheritable attributes are matched before the plain object path at the end, which would
    // look in the page's own dictionary and miss inherited values.
    if (SEG("CropBox"))
        page_attr_loc(r, &pg->crop, pg->has_crop, tail);
    else if (SEG("MediaBox"))
        page_attr_loc(r, &pg->media, wex_fileloc_valid(&pg->media), tail);
    else if (SEG("Resources"))
        page_attr_loc(r, &pg->res, pg->has_res, tail);
    else if (SEG("Rotate"))
    {
        korb_check_page_shape(k, pg);
        if (*tail == 0)
            korb_set_number(r, korb_t_number, pg->rotate);
    }
    else if (SEG("blocks"))
        page_blocks(k, r, pg, tail);
    else if (SEG("contents"))
        page_contents(k, r, pg);
    else if (SEG("isempty"))
        korb_set_number(r, korb_t_boolean, page_isempty(k, pg));
    else if (SEG("label"))
    {
        pdc_bstr *out = pdc_bsrb_next(k->ring);
        int lbl = korb_compute_label(k, n, out);
        // Without a usable label the page number from 1 is the label, so pages[4] gives "5". The
        // buffer is emptied first so that nothing can precede the number.
        if (!lbl)
        {
            char num[16];
            snprintf(num, sizeof num, "%d", n + 1);
            pdc_bs_truncate(out, 0);
            pdc_bs_puts(out, num);
        }
        r->str = pdc_bs_get_cptr(out);
        r->rtype = korb_t_string;
        r->computed = 1;
    }
    else if (SEG("width") || SEG("height"))
    {
        // The stored size is only meaningful for a sound page; a damaged one raises here instead
        // of returning a wrong size.
        korb_check_page_shape(k, pg);
        korb_set_number(r, korb_t_number, SEG("width") ? pg->width : pg->height);
    }
    else if (SEG("annots"))
        page_annots(k, r, tail);
    else if (SEG("usespagetransparency") || SEG("usesanytransparency"))
    {
        int any = SEG("usesanytransparency");
        korb_set_number(r, korb_t_number, wex_page_uses_transparency(k, n, any) != 0);
    }
    else
    {
        // Names not matched so far are tried as resource categories, and what remains is followed
        // as an ordinary path in the page dictionary.
        int cat = korb_res_lookup(seg);
        if (cat >= 0)
            korb_res_page_lookup(k, r, end, cat, n);
        else
            korb_goto_objpath(r, after);
    }
#undef SEG
}
