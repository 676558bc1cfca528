// Resource lists of source documents: the resources the pages really use, found by scanning
// their content, one document-wide entry per object, and the entries' attributes.
#include "korb/korb_priv.h"

#include <string.h>

#include "fontfile/fnt_font.h"

namespace
{

// Indexed by category number: korb_res_lookup returns the position in this table as cat, and that
// number picks the list in every per-category array. The order must therefore agree with the
// korb_cat_ constants.
const char *const res_names[8] = {"colorspaces", "extgstates", "fonts",   "images",
                                   "patterns",    "properties", "shadings", "templates"};

// The codes up to cs_separation are positions in cs_family, and family_code relies on that.
// cs_unknown comes last and has a text in cs_apiname only, so a new family goes before it and into
// both tables at the same position.
enum
{
    cs_calcmyk,
    cs_calgray,
    cs_calrgb,
    cs_devicecmyk,
    cs_devicegray,
    cs_devicen,
    cs_devicergb,
    cs_iccbased,
    cs_indexed,
    cs_lab,
    cs_separation,
    cs_unknown
};
const char *const cs_family[11] = {"CalCMYK",   "CalGray",  "CalRGB",   "DeviceCMYK",
                                   "DeviceGray", "DeviceN", "DeviceRGB", "ICCBased",
                                   "Indexed",   "Lab",      "Separation"};
// The names reported to callers, which can differ from the family in the file: a CalCMYK space
// answers as DeviceCMYK. The last text serves entries whose parse stopped before a family was
// recognised.
const char *const cs_apiname[12] = {"DeviceCMYK", "CalGray",  "CalRGB",    "DeviceCMYK",
                                    "DeviceGray", "DeviceN",  "DeviceRGB", "ICCBased",
                                    "Indexed",    "Lab",      "Separation", "(unknown)"};

// Each row holds the full filter name and then its abbreviation. filter_fullname accepts either
// and returns the first.
const char *const filternames[7][2] = {{"FlateDecode", "Fl"},     {"DCTDecode", "DCT"},
                                       {"CCITTFaxDecode", "CCF"}, {"RunLengthDecode", "RL"},
                                       {"LZWDecode", "LZW"},      {"ASCII85Decode", "A85"},
                                       {"ASCIIHexDecode", "AHx"}};

// An open-addressing table of ints (value + 1 stored, 0 free): a set of document indices,
// or the entries of a category by location.
struct int_table
{
    // n counts used slots. cap is 0 or a power of two from 16 upwards, because probe positions are
    // cut down with a mask of cap - 1. At least half the slots stay free, which is what ends every
    // probe loop.
    int n, cap;
    int *slots;
};

// Declared ahead because an entry points to a set, while the set itself refers to entries by
// index.
struct korb_set;

// One entry of a document list; the fields of its category are used.
struct korb_rentry
{
    // The key of the entry in the category's map, so it must not change once the entry is
    // inserted. It stays invalid for device colour spaces and merged images, which have no object
    // in the file.
    fileloc loc;
    // colour spaces
    fileloc parm;
    // altonly is 1 while the space has been met just as the alternate of a Separation or DeviceN
    // space; a direct use clears it for good. base is the index of the base or alternate space in
    // the colour space list, or -1.
    int cstype, isarray, altonly, ncomp, base;
    // fonts
    char *name, *fullname, *ftype;
    int embedded, vertical;
    double asc, caph, desc, xh, weight, italic;
    // images (and shadings: csindex)
    int csindex, bpc, bpc_dict;
    // l_dp is the whole DecodeParms value as the dictionary holds it, while dparms is the part
    // that belongs to the recorded filter. The two are equal when the value is not an array.
    fileloc dparms, l_cs, l_decode, l_dp, l_filter;
    char *filter;
    // filter_idx is the filter's position in the Filter array, 0 for a single name and -1 for no
    // recorded filter.
    int filter_ok, filter_idx;
    int height, width, imagemask, interpolate;
    // images merged of others, and their members
    int mergetype;
    // In mparams, -1 means not set: korb_get_image_mergeinfo then answers with csindex at even
    // positions and bpc at odd ones. mindex starts as the entry's own index.
    int mvalues[3], mindex, mparams[4];
    int *members; // owned
    int nmembers;
    // templates and patterns: what their content uses
    korb_set *own;
};

// A list of document indices per category, with membership for appending once.
struct korb_set
{
    int n[8], cap[8];
    // Document indices in order of first use. The position in this array is the index a page path
    // uses, so with {4, 0} the page's resource 0 is document entry 4.
    int *idx[8];
    // The same indices as idx, kept as a hash set so that a repeated use is recognised without
    // walking the list.
    int_table has[8];
    // Set once the content has been read to its end. Until then the lists may be partial and must
    // not be merged as a finished result.
    int scanned;
};


} // namespace

// State of the resource queries for one document. Entries are appended to the document lists and
// stay there until korb_rctx_delete, so an index stays valid while the lists grow. Pointers to
// entries do not, since growing can move the array.
struct korb_rctx
{
    wex_korb *k;
    pdc_core *pdc;
    int init;
    // the document lists
    int n[8], cap[8];
    korb_rentry *e[8];
    // Finds an entry by file location. Entries without a location are absent from it; device
    // spaces are reached through gray, rgb and cmyk, merged images through merged.
    int_table map[8];
    // Colour space indices of the three device spaces, -1 until first used. Zero cannot mark
    // absence because it is a valid index.
    int gray, rgb, cmyk;
    int doc_scanned;
    korb_set *pages; // one per page
    int npages;
    // the merged images, their indices ordered by description
    int *merged;
    // nmerged entries of merged are in use, kept in korb_merge_cmp order so that merged_slot can
    // search by halves.
    int nmerged, capmerged;
    fnt_pdffont_context fctx;
};

namespace
{

// ---- sets and maps --------------------------------------------------------------------------

unsigned hash_int(unsigned v)
{
    // The shifts carry high bits into the low ones. Tables keep just the low bits of the hash, so
    // without this, keys that differ only in high bits would land in the same slot.
    v ^= v >> 16;
    v *= 0x45d9f3bu;
    v ^= v >> 16;
    return v;
}

unsigned hash_loc(const fileloc *l)
{
    // The offset is folded to 32 bits by xor of its halves, so offsets beyond 4 GB still influence
    // the hash. Locations that wex_fileloc_compare finds equal must hash alike, or map_find would
    // miss them.
    return hash_int((unsigned)l->fl_type * 31u + (unsigned)l->fl_id * 7919u +
                    (unsigned)(l->fl_offs ^ (l->fl_offs >> 32)));
}

// The hash of a stored value (the value itself, or the location of the entry it names).
typedef unsigned (*table_hash)(const korb_rctx *rc, int cat, int value);

unsigned hash_value(const korb_rctx *, int, int value)
{
    return hash_int((unsigned)value + 1);
}

unsigned hash_entry_loc(const korb_rctx *rc, int cat, int value);

// Room for one more value, rehashing into a table twice the size when half full.
void table_reserve(korb_rctx *rc, int cat, int_table *t, table_hash h)
{
    // Counts the value about to be added. With cap 16 the eighth value still fits, as 2 * 8 <= 16,
    // while the ninth gives 18 and doubles the table to 32.
    if (2 * (t->n + 1) <= t->cap)
        return;
    int cap = t->cap == 0 ? 16 : t->cap * 2;
    int *slots = (int *)pdc_calloc(rc->pdc, pdc_mul_size(rc->pdc, (size_t)cap, sizeof(int), "table_reserve"),
                                   "table_reserve");
    // Positions depend on the capacity, so each value is hashed again rather than copied. For a
    // location map this reads the entries' loc fields, which must be filled in by then.
    for (int i = 0; i < t->cap; ++i)
        if (t->slots[i] != 0)
        {
            unsigned at = h(rc, cat, t->slots[i] - 1) & (unsigned)(cap - 1);
            while (slots[at] != 0)
                at = (at + 1) & (unsigned)(cap - 1);
            slots[at] = t->slots[i];
        }
    // The old array is released after the new one is complete, so an allocation that raises leaves
    // the table as it was.
    pdc_free(rc->pdc, t->slots);
    t->slots = slots;
    t->cap = cap;
}

// 1 when key was added, 0 when present.
int set_add(korb_rctx *rc, int_table *s, int key)
{
    // Runs before the search because an unused table has cap 0, and the mask cap - 1 needs a real
    // capacity. A key that is already present may therefore still trigger a growth.
    table_reserve(rc, 0, s, hash_value);
    unsigned h = hash_value(rc, 0, key) & (unsigned)(s->cap - 1);
    while (s->slots[h] != 0)
    {
        if (s->slots[h] == key + 1)
            return 0;
        h = (h + 1) & (unsigned)(s->cap - 1);
    }
    // The search ended at a free slot, which is where the key belongs. It is stored plus one so
    // that index 0 differs from a free slot.
    s->slots[h] = key + 1;
    ++s->n;
    return 1;
}

// Lists the index in the set's category; 1 when it was new there.
int set_list(korb_rctx *rc, korb_set *s, int cat, int index)
{
    pdc_core *pdc = rc->pdc;
    // The return value drives the callers: they add dependent colour spaces or merge nested sets
    // when an index is new, and skip that work on a repeat.
    if (!set_add(rc, &s->has[cat], index))
        return 0;
    pdc_grow(pdc, &s->idx[cat], &s->cap[cat], (size_t)s->n[cat] + 1, "set_list");
    s->idx[cat][s->n[cat]++] = index;
    return 1;
}

void set_free(pdc_core *pdc, korb_set *s)
{
    for (int c = 0; c < 8; ++c)
    {
        pdc_free(pdc, s->idx[c]);
        pdc_free(pdc, s->has[c].slots);
    }
    // Clears counts and pointers with the memory, so the set is empty again and could be freed
    // twice without harm. The korb_set itself belongs to the caller.
    memset(s, 0, sizeof *s);
}

unsigned hash_entry_loc(const korb_rctx *rc, int cat, int value)
{
    return hash_loc(&rc->e[cat][value].loc);
}

int map_find(korb_rctx *rc, int cat, const fileloc *loc)
{
    int_table *m = &rc->map[cat];
    // A map that was never filled has no slots and would give a mask of -1, so it is answered
    // before hashing.
    if (m->cap == 0)
        return -1;
    unsigned h = hash_loc(loc) & (unsigned)(m->cap - 1);
    while (m->slots[h] != 0)
    {
        // Slots hold indices, not locations, so each probe compares the location in the entry
        // itself. Different locations can share a slot and the walk goes on to the next one.
        if (wex_fileloc_compare(&rc->e[cat][m->slots[h] - 1].loc, loc) == 0)
            return m->slots[h] - 1;
        h = (h + 1) & (unsigned)(m->cap - 1);
    }
    return -1;
}

// Does not look for duplicates; find_or_add searches first. The entry's loc must be set before the
// call, because the slot is computed from it.
void map_insert(korb_rctx *rc, int cat, int index)
{
    int_table *m = &rc->map[cat];
    table_reserve(rc, cat, m, hash_entry_loc);
    unsigned h = hash_entry_loc(rc, cat, index) & (unsigned)(m->cap - 1);
    while (m->slots[h] != 0)
        h = (h + 1) & (unsigned)(m->cap - 1);
    m->slots[h] = index + 1;
    ++m->n;
}

// Appends a cleared entry without location; its index.
int new_entry(korb_rctx *rc, int cat)
{
    pdc_core *pdc = rc->pdc;
    // May move the array, so a korb_rentry pointer of this category taken earlier is stale
    // afterwards. Callers keep the index and fetch the entry again.
    pdc_grow(pdc, &rc->e[cat], &rc->cap[cat], (size_t)rc->n[cat] + 1, "new_entry");
    korb_rentry *e = &rc->e[cat][rc->n[cat]];
    memset(e, 0, sizeof *e);
    // Zero bytes are not relied on as the invalid location, so each fileloc is initialised
    // explicitly. The same holds for the numbers below, where 0 would be a real index or value.
    wex_fileloc_init(&e->loc);
    wex_fileloc_init(&e->parm);
    wex_fileloc_init(&e->dparms);
    wex_fileloc_init(&e->l_cs);
    wex_fileloc_init(&e->l_decode);
    wex_fileloc_init(&e->l_dp);
    wex_fileloc_init(&e->l_filter);
    e->cstype = cs_unknown;
    e->base = -1;
    e->csindex = -1;
    e->bpc = -1;
    e->bpc_dict = -1;
    e->height = -1;
    e->width = -1;
    e->filter_idx = -1;
    for (int &v : e->mvalues)
        v = -1;
    for (int &v : e->mparams)
        v = -1;
    e->mindex = rc->n[cat];
    // The count rises last, so the list has no half-initialised entry if growing it raises.
    return rc->n[cat]++;
}

// The entry of the category at the location, appended when there is none (*isnew 1).
int find_or_add(korb_rctx *rc, int cat, const fileloc *loc, int *isnew)
{
    int index = map_find(rc, cat, loc);
    *isnew = index < 0;
    if (index >= 0)
        return index;
    // The entry is registered before the caller parses it. A resource that refers back to itself
    // then finds its own entry instead of being parsed again without end.
    index = new_entry(rc, cat);
    rc->e[cat][index].loc = *loc;
    map_insert(rc, cat, index);
    return index;
}

// Copies the indices of b that a lacks, in b's order. The sets hold plain indices, so nothing
// owned is shared between them.
void merge_sets(korb_rctx *rc, korb_set *a, const korb_set *b)
{
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < b->n[c]; ++i)
            set_list(rc, a, c, b->idx[c][i]);
}

// ---- colour spaces ---------------------------------------------------------------------------

int add_colorspace(korb_rctx *rc, korb_set *set, int altonly);

// which is the number of components: 1 for gray, 3 for RGB and 4 for CMYK. Each device space has
// one entry for the whole document however often it is named, and a null set registers it without
// listing it anywhere.
int add_device(korb_rctx *rc, korb_set *set, int which, int altonly)
{
    int *slot = which == 1 ? &rc->gray : which == 3 ? &rc->rgb : &rc->cmyk;
    if (*slot < 0)
    {
        *slot = new_entry(rc, korb_cat_colorspace);
        korb_rentry *e = &rc->e[korb_cat_colorspace][*slot];
        e->cstype = which == 1 ? cs_devicegray : which == 3 ? cs_devicergb : cs_devicecmyk;
        e->ncomp = which;
        e->altonly = altonly;
        pdc_logg_cond(rc->pdc, 3, trc_korb, "\tadded %s color space (id %d)\n",
                      which == 1 ? "gray" : which == 3 ? "rgb" : "cmyk", *slot);
    }
    else if (!altonly)
        rc->e[korb_cat_colorspace][*slot].altonly = 0;
    if (set != NULL)
        set_list(rc, set, korb_cat_colorspace, *slot);
    return *slot;
}

void set_add_colorspace(korb_rctx *rc, korb_set *set, int index)
{
    if (index < 0 || set == NULL)
        return;
    // Following base just for a newly listed index keeps the work small and also ends the
    // recursion if spaces refer to each other in a circle. An Indexed space over DeviceRGB puts
    // both indices into the set, the Indexed one first.
    if (set_list(rc, set, korb_cat_colorspace, index))
    {
        int base = rc->e[korb_cat_colorspace][index].base;
        if (base >= 0)
            set_add_colorspace(rc, set, base);
    }
}

int family_code(const char *name)
{
    for (int i = 0; i < 11; ++i)
        if (strcmp(name, cs_family[i]) == 0)
            return i;
    // The abbreviation that inline images use for Indexed. Names found in neither place, Pattern
    // among them, give cs_unknown.
    if (strcmp(name, "I") == 0)
        return cs_indexed;
    return cs_unknown;
}

// Parses the colour space at the reader into entry index `ei` (its location is set).
void cs_parse(korb_rctx *rc, int ei, int depth)
{
    wex_korb *k = rc->k;
    wex_context *ctx = k->ctx;
    korb_rentry *e = &rc->e[korb_cat_colorspace][ei];
    // A space can be a bare name or an array starting with the family name. isarray is kept
    // because the csarray attribute answers for arrays alone.
    int isarray = wex_tok_type(ctx) == wex_t_arr_open;
    e->isarray = isarray;
    if (isarray)
        wex_next_token(ctx);
    // Remembers the place of the family name before a reference is followed. Skipping later has to
    // go on inside the array, not after the object the reference leads to.
    fileloc p;
    wex_get_fileloc(ctx, &p);
    wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) != wex_t_name)
    {
        // If the error call returns, the entry stays in the list with cs_unknown, no components
        // and no base. It is in the map too, so later uses find it and do not parse it again.
        wex_error(ctx, 4332, NULL, NULL);
        return;
    }
    int type = family_code(wex_tok_string(ctx));
    if (type == cs_unknown)
    {
        wex_error(ctx, 4334, pdc_errprintf(rc->pdc, "%.128s", wex_tok_string(ctx)), NULL);
        return;
    }
    e->cstype = type;
    wex_set_fileloc(ctx, &p);
    // the elements after the family name
    fileloc second, third;
    // They stay invalid for elements the array does not have, and the cases below test for that
    // before moving the reader.
    wex_fileloc_init(&second);
    wex_fileloc_init(&third);
    if (isarray)
    {
        wex_skip_object(ctx, NULL);
        if (!wex_at_array_end(ctx))
        {
            wex_skip_object(ctx, &second);
            if (!wex_at_array_end(ctx))
                wex_skip_object(ctx, &third);
        }
    }
    int ncomp = 0, base = -1;
    switch (type)
    {
    case cs_calcmyk:
    case cs_devicecmyk:
        ncomp = 4;
        break;
    case cs_calgray:
    case cs_devicegray:
        ncomp = 1;
        if (type == cs_calgray)
            e->parm = second;
        break;
    case cs_calrgb:
    case cs_lab:
    case cs_devicergb:
        ncomp = 3;
        // The calibrated spaces keep their dictionary as parm, where res_attr continues paths into
        // the space. DeviceRGB has none.
        if (type != cs_devicergb)
            e->parm = second;
        break;
    case cs_iccbased:
        if (!wex_fileloc_valid(&second))
        {
            wex_format_error(ctx, "pi_korbres", 1);
            return;
        }
        wex_set_fileloc(ctx, &second);
        if (!wex_dict_get(ctx, "N"))
        {
            wex_format_error(ctx, "pi_korbres", 2);
            return;
        }
        // An ICCBased space takes its component count from N in the profile stream's dictionary.
        ncomp = wex_get_int(ctx);
        e = &rc->e[korb_cat_colorspace][ei];
        e->parm = second;
        break;
    case cs_indexed:
        // An Indexed colour is a single index, whatever the base has. A base of DeviceRGB leaves
        // ncomp at 1, and its 3 components are found through base.
        ncomp = 1;
        if (wex_fileloc_valid(&second) && depth < 8)
        {
            wex_set_fileloc(ctx, &second);
            // The base counts as a direct use, hence altonly 0. The outer entry already exists, so
            // in an empty list an Indexed space becomes 0 and its ICCBased base becomes 1.
            base = add_colorspace(rc, NULL, 0);
        }
        break;
    case cs_separation:
        ncomp = 1;
        if (wex_fileloc_valid(&second))
        {
            wex_set_fileloc(ctx, &second);
            if (wex_tok_type(ctx) != wex_t_name)
                wex_token_error(ctx, wex_t_name);
            // The colourant name's location is stored, not its text; cs_getattr reads it from
            // there when asked.
            rc->e[korb_cat_colorspace][ei].parm = second;
        }
        if (wex_fileloc_valid(&third) && depth < 8)
        {
            wex_set_fileloc(ctx, &third);
            // Passes altonly 1: the alternate is listed as a space of its own, but marked as not
            // used directly unless a direct use is found.
            base = add_colorspace(rc, NULL, 1);
        }
        break;
    case cs_devicen:
        if (wex_fileloc_valid(&second))
        {
            wex_set_fileloc(ctx, &second);
            if (wex_tok_type(ctx) != wex_t_arr_open)
                wex_token_error(ctx, wex_t_arr_open);
            wex_next_token(ctx);
            // One component per colourant name. Counting stops at the array's end or at the first
            // element that is not a name, so [/Cyan /Orange] gives 2.
            while (!wex_at_array_end(ctx) && wex_tok_type(ctx) == wex_t_name)
            {
                ++ncomp;
                wex_next_token(ctx);
            }
            rc->e[korb_cat_colorspace][ei].parm = second;
        }
        if (wex_fileloc_valid(&third) && depth < 8)
        {
            wex_set_fileloc(ctx, &third);
            base = add_colorspace(rc, NULL, 1);
        }
        break;
    default:
        break;
    }
    // Fetched again because add_colorspace may have appended entries and moved the array since the
    // pointer was taken.
    e = &rc->e[korb_cat_colorspace][ei];
    // Caps the reported count, so a DeviceN space with 40 colourants reports 31. The names
    // themselves are read through parm and are not cut.
    e->ncomp = ncomp > 31 ? 31 : ncomp;
    e->base = base;
}

// Registers the colour space whose value is at the reader; its index or -1.
int add_colorspace(korb_rctx *rc, korb_set *set, int altonly)
{
    wex_context *ctx = rc->k->ctx;
    // A space reached through a reference is identified by the place of its object, so all
    // references to it share one entry.
    wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) == wex_t_name)
    {
        const char *n = wex_tok_string(ctx);
        if (!strcmp(n, "DeviceGray") || !strcmp(n, "G"))
            return add_device(rc, set, 1, altonly);
        if (!strcmp(n, "DeviceRGB") || !strcmp(n, "RGB"))
            return add_device(rc, set, 3, altonly);
        if (!strcmp(n, "DeviceCMYK") || !strcmp(n, "CMYK"))
            return add_device(rc, set, 4, altonly);
        if (!strcmp(n, "Pattern"))
        {
            // A pattern space has no entry of its own. Callers receive -1, which
            // set_add_colorspace ignores.
            wex_warning(ctx, 4336, NULL, NULL);
            return -1;
        }
        wex_error(ctx, 4334, pdc_errprintf(rc->pdc, "%.128s", n), NULL);
        return -1;
    }
    fileloc loc;
    wex_get_fileloc(ctx, &loc);
    int isnew;
    int index = find_or_add(rc, korb_cat_colorspace, &loc, &isnew);
    if (isnew)
    {
        cs_parse(rc, index, 0);
        // Set after parsing and through the index, because cs_parse may have moved the array. The
        // reader is left wherever parsing ended, so callers that read on must save their position
        // first.
        rc->e[korb_cat_colorspace][index].altonly = altonly;
        wex_fileloc_trace(ctx, &loc, "\tadded new color space resource with loc ", "\n");
    }
    else if (!altonly)
        rc->e[korb_cat_colorspace][index].altonly = 0;
    // Runs for known spaces as well: the space may be old to the document but new to this page or
    // form.
    set_add_colorspace(rc, set, index);
    return index;
}

// ---- fonts, images, shadings ----------------------------------------------------------------

void font_parse(korb_rctx *rc, int ei)
{
    wex_korb *k = rc->k;
    pdc_core *pdc = rc->pdc;
    int id = wex_korb_getid(k);
    fnt_font font;
    fnt_init_font(pdc, &font);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Parses by object id, taken from the reader before the call. The result goes into a local
        // font whose contents are released below.
        fnt_parse_pdffont(&rc->fctx, &k->fontsrc, -1, id, &font);
        korb_rentry *e = &rc->e[korb_cat_font][ei];
        // The strings are duplicated because the font they come from is cleaned up at the end of
        // this method. The entry owns the copies and korb_rctx_delete frees them.
        e->name = pdc_strdup(pdc, fnt_get_pdffont_name(&font, 0));
        e->fullname = pdc_strdup(pdc, fnt_get_pdffont_name(&font, 1));
        e->ftype = pdc_strdup(pdc, fnt_get_fonttype_descr(font.m.type));
        e->embedded = font.embedded;
        e->vertical = font.vertical;
        e->asc = font.m.ascender;
        e->caph = font.m.capHeight;
        e->desc = font.m.descender;
        e->xh = font.m.xHeight;
        e->weight = font.weight;
        e->italic = font.m.italicAngle;
    }
    // Placed between the protected block and the catch, so the font is released after success and
    // after an error alike, before the error is passed on.
    fnt_cleanup_font(&font);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return;
    }
}

const char *filter_fullname(const char *name)
{
    for (const auto &row : filternames)
        if (strcmp(name, row[0]) == 0 || strcmp(name, row[1]) == 0)
            return row[0];
    // An unlisted name is returned as the same pointer, so the result can live no longer than the
    // argument. image_parse duplicates it for that reason.
    return name;
}

int is_ascii_filter(const char *n)
{
    return !strcmp(n, "ASCIIHexDecode") || !strcmp(n, "ASCII85Decode") || !strcmp(n, "AHx") ||
           !strcmp(n, "A85");
}

int filter_decodable(const char *n)
{
    // Other names, such as JPXDecode or JBIG2Decode, yield 0 and make filterinfo/supported false.
    // Full and short names are both listed because the test runs on the name as the file has it.
    static const char *const ok[] = {"FlateDecode", "Fl", "LZWDecode", "LZW", "DCTDecode", "DCT",
                                     "RunLengthDecode", "RL", "CCITTFaxDecode", "CCF", "Crypt",
                                     "ASCIIHexDecode", "ASCII85Decode", "AHx", "A85"};
    for (const char *o : ok)
        if (strcmp(n, o) == 0)
            return 1;
    return 0;
}

void image_parse(korb_rctx *rc, int ei)
{
    wex_context *ctx = rc->k->ctx;
    pdc_core *pdc = rc->pdc;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    // the image filter: the last filter that is not an ASCII filter, or the first that
    // cannot be decoded
    int fidx = -1, fok = 1;
    char fname[64] = "";
    // The filter is settled before the main loop, since the dictionary may list DecodeParms ahead
    // of Filter and picking the right parameters needs fidx.
    if (wex_dict_get(ctx, "Filter"))
    {
        if (wex_tok_type(ctx) == wex_t_name)
        {
            if (!is_ascii_filter(wex_tok_string(ctx)))
            {
                fidx = 0;
                fok = filter_decodable(wex_tok_string(ctx));
                snprintf(fname, sizeof fname, "%s", wex_tok_string(ctx));
            }
        }
        else if (wex_tok_type(ctx) == wex_t_arr_open)
        {
            wex_next_token(ctx);
            // For [/ASCII85Decode /DCTDecode], i = 0 leaves fidx at -1 and i = 1 sets fidx 1, fok
            // 1 and fname DCTDecode. A filter that cannot be decoded ends the loop, so [/JPXDecode
            // /FlateDecode] gives fidx 0 and fok 0.
            for (int i = 0; !wex_at_array_end(ctx) && wex_tok_type(ctx) == wex_t_name; ++i)
            {
                const char *n = wex_tok_string(ctx);
                if (is_ascii_filter(n))
                    fidx = -1;
                else
                {
                    fidx = i;
                    fok = filter_decodable(n);
                    snprintf(fname, sizeof fname, "%s", n);
                    if (!fok)
                        break;
                }
                wex_next_token(ctx);
            }
        }
    }
    // Back to the dictionary for one pass over all keys, since the filter search moved the reader.
    wex_set_fileloc(ctx, &dict);
    wex_next_token(ctx);
    while (wex_tok_type(ctx) == wex_t_name)
    {
        char key[24];
        // Copied because the next token replaces the reader's string. The longest key compared
        // below has 16 characters, so a key cut to 23 cannot match by accident.
        snprintf(key, sizeof key, "%s", wex_tok_string(ctx));
        wex_next_token(ctx);
        fileloc v;
        wex_get_fileloc(ctx, &v);
        korb_rentry *e = &rc->e[korb_cat_image][ei];
        if (!strcmp(key, "Width") || !strcmp(key, "W"))
            e->width = wex_get_int(ctx);
        else if (!strcmp(key, "Height") || !strcmp(key, "H"))
            e->height = wex_get_int(ctx);
        else if (!strcmp(key, "BitsPerComponent") || !strcmp(key, "BPC"))
        {
            e->bpc_dict = wex_get_int(ctx);
            // Together with the ImageMask branch this makes the key order irrelevant.
            // BitsPerComponent 8 with ImageMask true gives bpc 1 and bpc_dict 8, whichever comes
            // first.
            if (!e->imagemask)
                e->bpc = e->bpc_dict;
        }
        else if (!strcmp(key, "Interpolate") || !strcmp(key, "I"))
        {
            e->interpolate = wex_get_bool(ctx);
        }
        else if (!strcmp(key, "ImageMask") || !strcmp(key, "IM"))
        {
            int im = wex_get_bool(ctx);
            e->imagemask = im;
            if (im)
            {
                e->bpc = 1;
                fileloc after;
                wex_get_fileloc(ctx, &after);
                // A stencil mask has no colour space in its dictionary, so DeviceGray is
                // registered for it and used as its csindex.
                int gray = add_device(rc, NULL, 1, 0);
                rc->e[korb_cat_image][ei].csindex = gray;
                wex_set_fileloc(ctx, &after);
            }
        }
        else if (!strcmp(key, "ColorSpace") || !strcmp(key, "CS"))
        {
            fileloc after;
            // Fetches the position from which reading the dictionary continues, because parsing
            // the space can lead the reader to other objects.
            wex_deref(ctx, &after);
            wex_get_fileloc(ctx, &e->l_cs);
            int cs = add_colorspace(rc, NULL, 0);
            // A mask keeps the gray space from the ImageMask branch even if the dictionary names a
            // space as well. If ImageMask follows later, that branch overwrites csindex, so the
            // order does not matter.
            if (!rc->e[korb_cat_image][ei].imagemask)
                rc->e[korb_cat_image][ei].csindex = cs;
            wex_set_fileloc(ctx, &after);
        }
        else if (!strcmp(key, "Decode") || !strcmp(key, "D"))
        {
            wex_skip_object(ctx, &e->l_decode);
        }
        else if ((!strcmp(key, "DecodeParms") || !strcmp(key, "DP")) && fidx >= 0)
        {
            fileloc after;
            wex_deref(ctx, &after);
            wex_get_fileloc(ctx, &e->l_dp);
            if (wex_tok_type(ctx) == wex_t_arr_open)
            {
                // The parameter array runs parallel to the filter array, so the element at fidx
                // belongs to the recorded filter. With fidx 1 and [null << /K -1 >>], the
                // dictionary is taken.
                if (wex_goto_array_elem(ctx, fidx))
                    wex_get_fileloc(ctx, &rc->e[korb_cat_image][ei].dparms);
            }
            else
                e->dparms = e->l_dp;
            wex_set_fileloc(ctx, &after);
        }
        else if ((!strcmp(key, "Filter") || !strcmp(key, "F")) && fidx >= 0)
        {
            wex_skip_object(ctx, &e->l_filter);
            // Stored under the full name, so an image with /Fl answers FlateDecode. The entry owns
            // the copy.
            e->filter = pdc_strdup(pdc, filter_fullname(fname));
            e->filter_ok = fok;
            e->filter_idx = fidx;
        }
        else
            wex_skip_object(ctx, NULL);
    }
    if (wex_tok_type(ctx) != wex_t_dict_close)
        wex_token_error(ctx, wex_t_dict_close);
}

void shading_parse(korb_rctx *rc, int ei)
{
    wex_context *ctx = rc->k->ctx;
    if (!wex_dict_get(ctx, "ColorSpace"))
    {
        wex_format_error(ctx, "pi_korbres", 3);
        return;
    }
    // Passes no set: a shading can be used on many pages, and set_add_shading lists its space for
    // each one. If the space cannot be registered, csindex is -1 and is ignored there.
    int cs = add_colorspace(rc, NULL, 0);
    rc->e[korb_cat_shading][ei].csindex = cs;
}

// Registers the resource at the reader in the category; its document index.
int add_hlres(korb_rctx *rc, korb_set *set, int cat)
{
    wex_context *ctx = rc->k->ctx;
    wex_deref(ctx, NULL);
    fileloc loc;
    wex_get_fileloc(ctx, &loc);
    int isnew;
    int index = find_or_add(rc, cat, &loc, &isnew);
    // An object is parsed at its first use in the document, and later uses just return the index.
    // Graphics states, property lists, templates and patterns have no parser here and are recorded
    // by location.
    if (isnew)
    {
        if (cat == korb_cat_font)
            font_parse(rc, index);
        else if (cat == korb_cat_image)
            image_parse(rc, index);
        else if (cat == korb_cat_shading)
            shading_parse(rc, index);
        // The parsers move the reader, and scan_op goes on to enter a form from this position.
        wex_set_fileloc(ctx, &loc);
        pdc_logg_cond(rc->pdc, 3, trc_korb, "\tnew high-level resource type %d id %d\n", cat, index);
    }
    if (set != NULL && set_list(rc, set, cat, index))
        pdc_logg_cond(rc->pdc, 3, trc_korb, "\tadded high-level resource type %d id %d to page resources\n",
                      cat, index);
    return index;
}

// The set of what a template or pattern entry's content uses, made on first use.
korb_set *own_set(korb_rctx *rc, int cat, int index)
{
    korb_rentry *e = &rc->e[cat][index];
    // The set is a separate allocation rather than part of the entry. The scan stack holds
    // pointers to it while nested content adds entries, and those pointers must survive a move of
    // the entry array.
    if (e->own == NULL)
        e->own = (korb_set *)pdc_calloc(rc->pdc, sizeof(korb_set), "own_set");
    return e->own;
}

void set_add_image(korb_rctx *rc, korb_set *set, int index)
{
    // Adds the image's colour space along with it the first time the image is listed in this set.
    // Index -1, an image without a space, is ignored.
    if (set_list(rc, set, korb_cat_image, index))
        set_add_colorspace(rc, set, rc->e[korb_cat_image][index].csindex);
}

void set_add_shading(korb_rctx *rc, korb_set *set, int index)
{
    if (set_list(rc, set, korb_cat_shading, index))
        set_add_colorspace(rc, set, rc->e[korb_cat_shading][index].csindex);
}

// ---- the scan ---------------------------------------------------------------------------------

struct scan_stack
{
    // s[0] is the page's set and the top is the set of the form or pattern being read. The sets
    // are borrowed; the stack owns just its array.
    int n, cap;
    korb_set **s;
};

void push_set(pdc_core *pdc, scan_stack *st, korb_set *s)
{
    pdc_grow(pdc, &st->s, &st->cap, (size_t)st->n + 1, "push_set", true);
    st->s[st->n++] = s;
}

int on_stack(const scan_stack *st, const korb_set *s)
{
    // Compares pointers, which is enough because each template or pattern entry has exactly one
    // set. The depth is that of the nesting, so a linear search does.
    for (int i = 0; i < st->n; ++i)
        if (st->s[i] == s)
            return 1;
    return 0;
}

void scan_colorspace_op(korb_rctx *rc, pdp_page *pp, korb_set *top, const char *name)
{
    wex_context *ctx = rc->k->ctx;
    // The device names are taken as they stand and are not looked up in the page's resources. They
    // are compared in full, so abbreviations must be expanded by the caller.
    if (!strcmp(name, "DeviceGray"))
        add_device(rc, top, 1, 0);
    else if (!strcmp(name, "DeviceRGB"))
        add_device(rc, top, 3, 0);
    else if (!strcmp(name, "DeviceCMYK"))
        add_device(rc, top, 4, 0);
    else if (!strcmp(name, "Pattern"))
        return;
    else if (pdp_page_find_resource(pp, korb_cat_colorspace, name))
    {
        fileloc loc;
        wex_deref(ctx, NULL);
        wex_get_fileloc(ctx, &loc);
        if (wex_tok_type(ctx) == wex_t_arr_open)
        {
            wex_next_token(ctx);
            fileloc first;
            wex_get_fileloc(ctx, &first);
            wex_deref(ctx, NULL);
            // For [/Pattern /DeviceRGB] just DeviceRGB is listed. The pattern space itself gets no
            // entry, and a plain [/Pattern] adds nothing.
            if (wex_tok_type(ctx) == wex_t_name && !strcmp(wex_tok_string(ctx), "Pattern"))
            {
                // the underlying space of an uncoloured pattern space
                wex_set_fileloc(ctx, &first);
                wex_skip_object(ctx, NULL);
                if (!wex_at_array_end(ctx))
                    add_colorspace(rc, top, 0);
                return;
            }
            // Undoes the look into the array, so that add_colorspace identifies the space by the
            // start of its object and parses it from there.
            wex_set_fileloc(ctx, &loc);
        }
        add_colorspace(rc, top, 0);
    }
}

void scan_op(korb_rctx *rc, pdp_page *pp, int op, scan_stack *st)
{
    wex_context *ctx = rc->k->ctx;
    pdc_core *pdc = rc->pdc;
    // Everything the operator uses is listed in the innermost open set. It reaches the page when
    // the nested content ends and the sets are merged upwards.
    korb_set *top = st->s[st->n - 1];
    switch (op)
    {
    case pdp_op_BDC:
    case pdp_op_DP:
        // The second operand is either a name in the property resources or a dictionary written in
        // place. The latter is no resource and is passed over.
        if (pdp_page_arg_type(pp, 1) == pdp_name)
        {
            const char *name = pdp_page_arg_text(pp, 1);
            // Volatile because it is assigned between setjmp and a possible jump back and is read
            // afterwards; a plain local could have lost its value.
            volatile int found = 0;
            int strict = ctx->strict;
            // a missing property list is reported as such, not as a missing resource
            ctx->strict = 1;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                found = pdp_page_find_resource(pp, korb_cat_property, name);
            }
            // Restored before the error is examined, so the reader has its former mode on every
            // way out, including the rethrow.
            ctx->strict = strict;
            if (pdc_catch_intern(pdc))
            {
                // Error 1000 is passed on. Other errors of the lookup become warning 4400 and the
                // scan continues without this property list.
                if (pdc_get_errnum(pdc) == 1000)
                {
                    pdc_rethrow(pdc);
                    return;
                }
                wex_warning(ctx, 4400, pdc_errprintf(pdc, "%.128s", name), "property");
                found = 0;
            }
            if (found)
                add_hlres(rc, top, korb_cat_property);
        }
        break;
    case pdp_op_CS:
    case pdp_op_cs:
        scan_colorspace_op(rc, pp, top, pdp_page_arg_text(pp, 0));
        break;
    case pdp_op_BI:
    {
        // an inline image's colour space: a device space (also abbreviated) or a resource
        const char *cs = pdp_page_inline_colorspace(pp);
        static const char *const abbrev[][2] = {{"G", "DeviceGray"}, {"RGB", "DeviceRGB"}, {"CMYK", "DeviceCMYK"}};
        for (const auto &a : abbrev)
            if (strcmp(cs, a[0]) == 0)
                cs = a[1];
        // An Indexed inline space has no resource to look up under that name, so it is not
        // recorded.
        if (*cs != 0 && strcmp(cs, "Indexed") != 0 && strcmp(cs, "I") != 0)
            scan_colorspace_op(rc, pp, top, cs);
        break;
    }
    case pdp_op_Do:
    {
        if (!pdp_page_find_resource(pp, korb_cat_template, pdp_page_arg_text(pp, 0)))
            break;
        wex_deref(ctx, NULL);
        fileloc loc;
        wex_get_fileloc(ctx, &loc);
        if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_get(ctx, "Subtype"))
        {
            // Puts the reader back on the object, so the error refers to the XObject and not to
            // the place where the search for Subtype ended.
            wex_set_fileloc(ctx, &loc);
            wex_error(ctx, 4366, "Subtype", "/XObject");
            return;
        }
        int kind = wex_tok_type(ctx) != wex_t_name ? -1
                   : !strcmp(wex_tok_string(ctx), "Form")  ? korb_cat_template
                   : !strcmp(wex_tok_string(ctx), "Image") ? korb_cat_image
                                                           : -1;
        wex_set_fileloc(ctx, &loc);
        if (kind == korb_cat_image)
            set_add_image(rc, top, add_hlres(rc, NULL, korb_cat_image));
        else if (kind == korb_cat_template)
        {
            int index = add_hlres(rc, NULL, korb_cat_template);
            korb_set *t = own_set(rc, korb_cat_template, index);
            // A form's content is read once per document. Its first use enters it, and the
            // operators up to pdp_end_nested fill t; a later use on another page merges the
            // finished set without reading the form again.
            if (!t->scanned)
            {
                set_list(rc, top, korb_cat_template, index);
                // a form that draws itself is listed but not entered again
                if (!on_stack(st, t) && pdp_page_enter_xobject(pp) == 1)
                    push_set(pdc, st, t);
            }
            else if (set_list(rc, top, korb_cat_template, index))
                merge_sets(rc, top, t);
        }
        break;
    }
    case pdp_op_G:
    case pdp_op_g:
        add_device(rc, top, 1, 0);
        break;
    case pdp_op_K:
    case pdp_op_k:
        add_device(rc, top, 4, 0);
        break;
    case pdp_op_RG:
    case pdp_op_rg:
        add_device(rc, top, 3, 0);
        break;
    case pdp_op_SCN:
    case pdp_op_scn:
    {
        int n = pdp_page_nargs(pp);
        if (n == 0)
        {
            wex_format_error(ctx, "pi_korbres", 4);
            return;
        }
        // Without a name as last operand these operators set plain colour components, whose space
        // was recorded at CS or cs.
        if (pdp_page_arg_type(pp, n - 1) != pdp_name ||
            !pdp_page_find_resource(pp, korb_cat_pattern, pdp_page_arg_text(pp, n - 1)))
            break;
        int index = add_hlres(rc, NULL, korb_cat_pattern);
        // Listed here rather than by add_hlres, because isnew decides whether a finished pattern's
        // set still has to be merged.
        int isnew = set_list(rc, top, korb_cat_pattern, index);
        korb_set *p = own_set(rc, korb_cat_pattern, index);
        if (p->scanned)
        {
            if (isnew)
                merge_sets(rc, top, p);
            break;
        }
        wex_set_fileloc(ctx, &rc->e[korb_cat_pattern][index].loc);
        fileloc pat;
        wex_get_fileloc(ctx, &pat);
        if (!wex_dict_get(ctx, "PatternType") || wex_tok_type(ctx) != wex_t_integer)
        {
            wex_set_fileloc(ctx, &pat);
            wex_format_error(ctx, "pi_korbres", 5);
            return;
        }
        int ptype = wex_tok_int(ctx);
        // Type 1 is a tiling pattern with content of its own and is entered like a form. Type 2 is
        // a shading pattern without content, so just the colour space of its shading is taken,
        // directly into the current set.
        if (ptype == 1)
        {
            if (!on_stack(st, p) && pdp_page_enter_pattern(pp))
                push_set(pdc, st, p);
        }
        else if (ptype == 2)
        {
            wex_set_fileloc(ctx, &pat);
            if (!wex_dict_get(ctx, "Shading") || !wex_dict_get(ctx, "ColorSpace"))
            {
                wex_format_error(ctx, "pi_korbres", 6);
                return;
            }
            add_colorspace(rc, top, 0);
        }
        break;
    }
    case pdp_op_Tf:
        if (pdp_page_find_resource(pp, korb_cat_font, pdp_page_arg_text(pp, 0)))
            add_hlres(rc, top, korb_cat_font);
        break;
    case pdp_op_gs:
        if (pdp_page_find_resource(pp, korb_cat_extgstate, pdp_page_arg_text(pp, 0)))
            add_hlres(rc, top, korb_cat_extgstate);
        break;
    case pdp_op_sh:
        if (pdp_page_find_resource(pp, korb_cat_shading, pdp_page_arg_text(pp, 0)))
            set_add_shading(rc, top, add_hlres(rc, NULL, korb_cat_shading));
        break;
    case pdp_end_nested:
        // The nested content is complete, so its set may now be reused. It has to leave the stack
        // before the merge, because s[n - 1] must then be the enclosing set: with n = 2, n becomes
        // 1 and s[0], the page, receives it.
        top->scanned = 1;
        --st->n;
        merge_sets(rc, st->s[st->n - 1], top);
        break;
    case pdp_eod:
        // Content that paints without setting a colour uses the initial one, which PDF defines as
        // black in DeviceGray, so that space counts as used.
        if (pdp_page_implicit_color(pp))
            add_device(rc, top, 1, 0);
        top->scanned = 1;
        break;
    default:
        break;
    }
}

void init_hlres(korb_rctx *rc)
{
    if (rc->init)
        return;
    wex_korb *k = rc->k;
    korb_build_pages(k);
    // Room for at least one set, so a document without pages does not ask for an empty block. The
    // memory is cleared, which makes each set empty and not yet scanned.
    rc->pages = (korb_set *)pdc_calloc(rc->pdc, pdc_mul_size(rc->pdc, (size_t)(k->npages > 0 ? k->npages : 1), sizeof(korb_set), "korb_init_hlres"),
                                       "korb_init_hlres");
    rc->npages = k->npages;
    // Set at the very end, so if building the page list or the allocation raises, the next query
    // tries again.
    rc->init = 1;
}

// The parser over the page's contents, null for none. Contents of the wrong type (the page
// dictionary itself, a number) are none, with the warning of their error: the page's
// resource answers then hold nothing of them, and the query raises for no other page.
pdp_page *open_contents(wex_korb *k, const korb_page *pg)
{
    wex_context *ctx = k->ctx;
    pdc_core *pdc = k->pdc;
    // Volatile because it is assigned after setjmp and its value is used after the protected
    // block.
    pdp_page *volatile pp = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pp = pdp_page_new(ctx, &pg->contents, &pg->res);
    }
    if (pdc_catch_intern(pdc))
    {
        int errnum = pdc_get_errnum(pdc);
        // the token errors of the reader (4338 to 4358) name the file and the offset alone
        if (errnum < 4338 || errnum > 4358)
        {
            pdc_rethrow(pdc);
            return NULL;
        }
        // The error number is cleared because the problem is reported as a warning from here on
        // and the query is to succeed.
        pdc_reset_errnum(pdc);
        wex_set_fileloc(ctx, &pg->contents);
        wex_warning(ctx, errnum, NULL, NULL);
        return NULL;
    }
    return pp;
}

// n counts from 0, while the error for a page that cannot be found names it from 1. A page whose
// set is complete returns at once, so callers may ask repeatedly.
void scan_page(korb_rctx *rc, int n)
{
    wex_korb *k = rc->k;
    pdc_core *pdc = rc->pdc;
    korb_page *pg = korb_find_page(k, n);
    if (pg == NULL)
    {
        wex_bad_page_error(k->ctx, n + 1);
        return;
    }
    korb_set *ps = &rc->pages[n];
    if (ps->scanned)
        return;
    k->ctx->scan_max = k->data_max;
    pdp_page *pp = open_contents(k, pg);
    if (pp == NULL)
    {
        // A page without usable contents counts as read with empty lists, so its warning is not
        // repeated at each query.
        ps->scanned = 1;
        return;
    }
    scan_stack st = {0, 0, NULL};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        push_set(pdc, &st, ps);
        int op;
        // The end marker is passed to scan_op too, since that is where the page's set is marked as
        // scanned.
        do
        {
            op = pdp_page_next_op(pp);
            scan_op(rc, pp, op, &st);
        } while (op != pdp_eod);
    }
    // Deleted on both ways out, before an error is passed on, because the parser would otherwise
    // be lost with the jump.
    pdp_page_delete(pp);
    if (pdc_catch_intern(pdc))
    {
        // what was found stays; the page and the forms being read are read again next time
        ps->scanned = 0;
        pdc_rethrow(pdc);
        return;
    }
    pdc_free_tmp(pdc, st.s);
}

void scan_all_pages(korb_rctx *rc)
{
    for (int i = 0; i < rc->npages; ++i)
        scan_page(rc, i);
    // Reached when no page raised. After an error it stays 0, and the next query resumes with the
    // pages that are not yet scanned.
    rc->doc_scanned = 1;
}

// ---- attributes --------------------------------------------------------------------------------

int cs_getattr(korb_rctx *rc, korb_rentry *e, korb_result *r, const char *attr)
{
    wex_korb *k = rc->k;
    wex_context *ctx = k->ctx;
    const char *end = korb_segment_end(attr);
#define ATTR(word) (strcmp(attr, word) == 0)
    if (ATTR("name"))
    {
        const char *n = cs_apiname[e->cstype];
        korb_set_text(k, r, korb_t_string, n, strlen(n));
    }
    else if (ATTR("components"))
        korb_set_number(r, korb_t_number, e->ncomp);
    else if (ATTR("alternateonly"))
        korb_set_number(r, korb_t_boolean, e->altonly);
    else if (ATTR("baseid"))
    {
        // baseid answers for Indexed spaces and alternateid for Separation and DeviceN, although
        // both come from the same field. On another family the attribute has no value.
        if (e->cstype == cs_indexed && e->base >= 0)
            korb_set_number(r, korb_t_number, e->base);
    }
    else if (ATTR("alternateid"))
    {
        if ((e->cstype == cs_separation || e->cstype == cs_devicen) && e->base >= 0)
            korb_set_number(r, korb_t_number, e->base);
    }
    else if (ATTR("colorantname"))
    {
        if (e->cstype == cs_separation && wex_fileloc_valid(&e->parm))
        {
            // Leaves the reader on the name and reports its token type; the value itself is then
            // at the reader's position.
            wex_set_fileloc(ctx, &e->parm);
            r->ttype = wex_tok_type(ctx);
        }
    }
    else if (korb_segment_is(attr, end, "colorantnames"))
    {
        if (e->cstype == cs_devicen && wex_fileloc_valid(&e->parm))
        {
            wex_set_fileloc(ctx, &e->parm);
            wex_deref(ctx, NULL);
            korb_goto_rest(r, end);
        }
    }
    else if (korb_segment_is(attr, end, "csarray"))
    {
        if (e->isarray && wex_fileloc_valid(&e->loc))
        {
            wex_set_fileloc(ctx, &e->loc);
            korb_goto_rest(r, end);
        }
    }
    else
        return 0;
#undef ATTR
    return 1;
}

int font_getattr(korb_rctx *rc, korb_rentry *e, korb_result *r, const char *attr)
{
    wex_korb *k = rc->k;
    struct
    {
        const char *name;
        int type;
        double v;
    } rows[] = {{"embedded", korb_t_boolean, (double)e->embedded},
                {"vertical", korb_t_boolean, (double)e->vertical},
                {"ascender", korb_t_number, e->asc},
                {"capheight", korb_t_number, e->caph},
                {"descender", korb_t_number, e->desc},
                {"xheight", korb_t_number, e->xh},
                {"weight", korb_t_number, e->weight},
                {"italicangle", korb_t_number, e->italic}};
    if (strcmp(attr, "name") == 0 || strcmp(attr, "fullname") == 0 || strcmp(attr, "type") == 0)
    {
        // The three words differ in their first letter, which picks the field. type is given as a
        // string, the two names as name objects.
        const char *t = attr[0] == 'n' ? e->name : attr[0] == 'f' ? e->fullname : e->ftype;
        // Strings are null in an entry whose font could not be parsed; the attribute then answers
        // with no characters.
        if (t == NULL)
            t = "";
        korb_set_text(k, r, attr[0] == 't' ? korb_t_string : korb_t_name, t, strlen(t));
        return 1;
    }
    for (const auto &row : rows)
        if (strcmp(attr, row.name) == 0)
        {
            korb_set_number(r, row.type, row.v);
            return 1;
        }
    return 0;
}

int image_getattr(korb_rctx *rc, korb_rentry *e, korb_result *r, const char *attr)
{
    wex_korb *k = rc->k;
    wex_context *ctx = k->ctx;
    const char *end = korb_segment_end(attr);
#define SEG(word) korb_segment_is(attr, end, word)
    if (SEG("bpc"))
        korb_set_number(r, korb_t_number, e->bpc);
    else if (SEG("colorspaceid"))
        korb_set_number(r, korb_t_number, e->csindex);
    else if (SEG("mergetype"))
        korb_set_number(r, korb_t_number,
                        e->mergetype == 0 || (e->mergetype & 4) ? 0 : e->mergetype == KORB_MERGE_MERGED ? 1 : 2);
    else if (SEG("filterinfo"))
    {
        if (e->filter == NULL)
            return 1;
        if (*end == 0 || strcmp(end, "/") == 0)
            korb_set_number(r, korb_t_dict, 0);
        else if (strcmp(end, "/name") == 0)
            korb_set_text(k, r, korb_t_name, e->filter, strlen(e->filter));
        else if (strcmp(end, "/supported") == 0)
            korb_set_number(r, korb_t_boolean, e->filter_ok);
        else if (strncmp(end, "/decodeparms", 12) == 0 && wex_fileloc_valid(&e->dparms))
        {
            wex_set_fileloc(ctx, &e->dparms);
            wex_deref(ctx, NULL);
            // 12 is the length of "/decodeparms". For filterinfo/decodeparms/K, end is at
            // "/decodeparms/K" and "/K" is followed inside the parameters of the recorded filter.
            korb_goto_rest(r, end + 12);
        }
    }
    else if (SEG("BitsPerComponent") || SEG("BPC"))
    {
        if (e->bpc_dict >= 0)
            korb_set_number(r, korb_t_number, e->bpc_dict);
        // Cleared for the words that repeat a dictionary key. Derived values such as bpc and
        // colorspaceid leave it as korb_set_number does. For a mask, bpc is 1 while this word
        // gives the dictionary's own number.
        r->computed = 0;
    }
    else if (SEG("ColorSpace") || SEG("CS") || SEG("Decode") || SEG("D") || SEG("DecodeParms") ||
             SEG("DP") || SEG("Filter") || SEG("F"))
    {
        const fileloc *loc = SEG("ColorSpace") || SEG("CS") ? &e->l_cs
                             : SEG("Decode") || SEG("D")    ? &e->l_decode
                             : SEG("DecodeParms") || SEG("DP") ? &e->l_dp
                                                               : &e->l_filter;
        if (wex_fileloc_valid(loc))
        {
            wex_set_fileloc(ctx, loc);
            wex_deref(ctx, NULL);
            korb_goto_rest(r, end);
        }
    }
    else if (SEG("Height") || SEG("H") || SEG("Width") || SEG("W"))
    {
        // Answered from the entry, so abbreviated keys work and so do merged images, whose size is
        // in no dictionary.
        korb_set_number(r, korb_t_number, attr[0] == 'H' ? e->height : e->width);
        r->computed = 0;
    }
    else if (SEG("ImageMask") || SEG("IM") || SEG("Interpolate") || SEG("I"))
    {
        korb_set_number(r, korb_t_boolean, attr[1] == 'm' || attr[1] == 'M' ? e->imagemask : e->interpolate);
        r->computed = 0;
    }
    else
        return 0;
#undef SEG
    return 1;
}

void res_attr(korb_rctx *rc, korb_result *r, const char *rest, int cat, int index)
{
    wex_korb *k = rc->k;
    wex_context *ctx = k->ctx;
    korb_rentry *e = &rc->e[cat][index];
    // Entries without an object are the device spaces and the merged images. They can answer as a
    // dictionary and by attribute, but there is nothing in which to follow any other path.
    if (!wex_fileloc_valid(&e->loc))
    {
        if (*rest == 0)
            korb_set_number(r, korb_t_dict, 0);
        else if (*rest == '/' && cat == korb_cat_colorspace)
            cs_getattr(rc, e, r, rest + 1);
        // a merged image has no object of its own
        else if (*rest == '/' && cat == korb_cat_image)
            image_getattr(rc, e, r, rest + 1);
        return;
    }
    wex_set_fileloc(ctx, &e->loc);
    // colour spaces with parameters answer with their dictionary or stream
    int positioned = cat == korb_cat_colorspace && (e->cstype == cs_calgray || e->cstype == cs_calrgb ||
                                       e->cstype == cs_iccbased || e->cstype == cs_lab) &&
                     wex_fileloc_valid(&e->parm);
    if (*rest == 0)
    {
        if (positioned)
        {
            wex_set_fileloc(ctx, &e->parm);
            wex_deref(ctx, NULL);
        }
        r->ttype = wex_tok_type(ctx);
        return;
    }
    if (*rest == '[')
    {
        korb_goto_objpath(r, rest);
        return;
    }
    if (*rest != '/')
        return;
    const char *attr = rest + 1;
    // Computed attributes come before the object's own keys, so a word known here hides a key of
    // the same name. In fonts[0]/name, rest is "/name" and attr is "name".
    int known = cat == korb_cat_colorspace     ? cs_getattr(rc, e, r, attr)
                : cat == korb_cat_font ? font_getattr(rc, e, r, attr)
                : cat == korb_cat_image ? image_getattr(rc, e, r, attr)
                : cat == korb_cat_shading && strcmp(attr, "colorspaceid") == 0
                    ? (korb_set_number(r, korb_t_number, e->csindex), 1)
                    : 0;
    if (known)
        return;
    // The attribute methods may have moved the reader, so it is placed again before the path is
    // followed.
    wex_set_fileloc(ctx, positioned ? &e->parm : &e->loc);
    wex_deref(ctx, NULL);
    if (wex_goto_path(ctx, attr))
        r->ttype = wex_tok_type(ctx);
}

} // namespace

korb_rctx *korb_rctx_new(wex_korb *k)
{
    pdc_core *pdc = k->pdc;
    fnt_register_errtab(pdc);
    korb_rctx *rc = (korb_rctx *)pdc_calloc(pdc, sizeof *rc, "korb_rctx_new");
    rc->k = k;
    rc->pdc = pdc;
    // The remaining fields are valid as zero: empty lists and maps, nothing scanned, init 0. Pages
    // are read at the first query, not here.
    rc->gray = rc->rgb = rc->cmyk = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fnt_new_pdffont_context(pdc, &rc->fctx);
        rc->fctx.flags |= FNT_PDFFONT_KORB;
    }
    if (pdc_catch_intern(pdc))
    {
        // The font context is the last thing set up, so the block itself is all there is to free
        // before the error is passed on.
        pdc_free(pdc, rc);
        pdc_rethrow(pdc);
        return NULL;
    }
    return rc;
}

void korb_rctx_delete(korb_rctx *rc)
{
    if (rc == NULL)
        return;
    pdc_core *pdc = rc->pdc;
    fnt_delete_pdffont_context(&rc->fctx, 0);
    // Goes by entry and not by category, since cleared pointers cost nothing to free. It relies on
    // no two entries sharing a string or member list, which korb_add_merged_image takes care of.
    for (int c = 0; c < 8; ++c)
    {
        for (int i = 0; i < rc->n[c]; ++i)
        {
            korb_rentry *e = &rc->e[c][i];
            pdc_free(pdc, e->name);
            pdc_free(pdc, e->fullname);
            pdc_free(pdc, e->ftype);
            pdc_free(pdc, e->filter);
            pdc_free(pdc, e->members);
            if (e->own != NULL)
            {
                set_free(pdc, e->own);
                pdc_free(pdc, e->own);
            }
        }
        pdc_free(pdc, rc->e[c]);
        pdc_free(pdc, rc->map[c].slots);
    }
    for (int i = 0; i < rc->npages; ++i)
        set_free(pdc, &rc->pages[i]);
    pdc_free(pdc, rc->pages);
    pdc_free(pdc, rc->merged);
    pdc_free(pdc, rc);
}

int korb_res_lookup(const char *body)
{
    for (int i = 0; i < 8; ++i)
        if (strncmp(body, res_names[i], strlen(res_names[i])) == 0)
            return i;
    return -1;
}

void korb_res_doc_lookup(wex_korb *k, korb_result *r, const char *rest, int cat)
{
    korb_rctx *rc = k->rctx;
    init_hlres(rc);
    if (*rest == 0)
    {
        // The count is complete only after all pages are read. For other prefixes the length is
        // that of the list so far, which avoids scanning the document.
        if (r->prefix == 1 && !rc->doc_scanned)
            scan_all_pages(rc);
        korb_set_pseudo_result(k, r, korb_t_array, rc->n[cat]);
        return;
    }
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    // Pages are scanned when the index lies beyond the entries found so far. Entries are appended
    // and keep their index, so one that exists already can be answered at once.
    if (i >= rc->n[cat])
    {
        if (rc->doc_scanned)
            return;
        scan_all_pages(rc);
        if (i >= rc->n[cat])
            return;
    }
    res_attr(rc, r, after, cat, i);
}

void korb_res_page_lookup(wex_korb *k, korb_result *r, const char *rest, int cat, int n)
{
    korb_rctx *rc = k->rctx;
    init_hlres(rc);
    if (n >= rc->npages)
        return;
    korb_set *ps = &rc->pages[n];
    if (*rest == 0)
    {
        if (r->prefix == 1 && !ps->scanned)
            scan_page(rc, n);
        korb_set_pseudo_result(k, r, korb_t_array, ps->n[cat]);
        return;
    }
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    // A page's order comes from its own content, so the page has to be scanned before even index 0
    // can be answered.
    if (!ps->scanned)
        scan_page(rc, n);
    if (i >= ps->n[cat])
        return;
    // Translates the position on the page to the document index, under which the entry and its
    // attributes are stored.
    res_attr(rc, r, after, cat, ps->idx[cat][i]);
}

// ---- entries beyond the scan --------------------------------------------------------------

namespace
{
// The entry of a category at a document index; raises 1926 for one outside the list.
korb_rentry *entry_at(korb_rctx *rc, int cat, int index)
{
    PDC_ASSERT(rc->pdc, index >= 0 && index < rc->n[cat]);
    // Repeats the condition for the case that the assertion returns; callers test for null.
    if (index < 0 || index >= rc->n[cat])
        return NULL;
    return &rc->e[cat][index];
}

// The description of a merged entry.
korb_mergeinfo merge_desc(const korb_rentry *e)
{
    korb_mergeinfo d = {};
    d.height = e->height;
    d.width = e->width;
    d.nmembers = e->nmembers;
    // Borrowed from the entry, which keeps ownership. For an image that is not merged it is null
    // with nmembers 0.
    d.members = e->members;
    return d;
}

// The position of `desc` in the ordered merged images: its slot when *found, else where it
// belongs.
int merged_slot(const korb_rctx *rc, const korb_mergeinfo *desc, int *found)
{
    int lo = 0, hi = rc->nmerged;
    *found = 0;
    while (lo < hi)
    {
        // With three merged images and a description between the first two: mid 1 compares
        // greater, so hi is 1; mid 0 compares less, so lo is 1. The loop ends and 1 is where it
        // belongs.
        int mid = (lo + hi) / 2;
        korb_mergeinfo m = merge_desc(&rc->e[korb_cat_image][rc->merged[mid]]);
        int c = korb_merge_cmp(&m, desc);
        if (c == 0)
        {
            *found = 1;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

// Orders by height, width, then members one by one, and puts the shorter list first when it is the
// start of the other: {2, 5} comes before {2, 5, 7}. Member order counts, so {5, 2} is a different
// image.
int korb_merge_cmp(const korb_mergeinfo *a, const korb_mergeinfo *b)
{
    if (a->height != b->height)
        return a->height < b->height ? -1 : 1;
    if (a->width != b->width)
        return a->width < b->width ? -1 : 1;
    for (int i = 0; i < a->nmembers && i < b->nmembers; ++i)
        if (a->members[i] != b->members[i])
            return a->members[i] < b->members[i] ? -1 : 1;
    return a->nmembers == b->nmembers ? 0 : a->nmembers < b->nmembers ? -1 : 1;
}

int korb_res_find(korb_rctx *rc, const fileloc *loc, int cat)
{
    if (cat < 0 || cat >= 8 || loc == NULL || !wex_fileloc_valid(loc))
        return -1;
    // Finds what has been registered so far and starts no scan. Device spaces and merged images
    // cannot be found this way because they have no location.
    return map_find(rc, cat, loc);
}

void korb_set_image_mergetype(korb_rctx *rc, int image, int type)
{
    korb_rentry *e = entry_at(rc, korb_cat_image, image);
    // Replaces the whole value, unlike korb_add_merged_image, which adds the member bit to what is
    // there.
    if (e != NULL)
        e->mergetype = type;
}

void korb_get_image_mergeinfo(korb_rctx *rc, int image, korb_mergeinfo *out)
{
    const korb_rentry *e = entry_at(rc, korb_cat_image, image);
    if (e == NULL)
        return;
    *out = merge_desc(e);
    // Filled in after the assignment above, which overwrites the whole structure.
    for (int i = 0; i < 3; ++i)
        out->values[i] = e->mvalues[i];
    out->index = e->mindex;
    // With csindex 3, bpc 8 and nothing set, the result is {3, 8, 3, 8}. A parameter that was set
    // is passed on unchanged.
    for (int i = 0; i < 4; ++i)
        out->params[i] = e->mparams[i] != -1 ? e->mparams[i] : i % 2 == 0 ? e->csindex : e->bpc;
}

int korb_add_merged_image(korb_rctx *rc, const korb_mergeinfo *desc)
{
    pdc_core *pdc = rc->pdc;
    PDC_ASSERT(pdc, desc->nmembers > 0 && desc->members != NULL);
    if (desc->nmembers <= 0 || desc->members == NULL)
        return -1;
    // Checks all members before anything changes, so an index outside the list leaves the entries
    // as they were.
    for (int i = 0; i < desc->nmembers; ++i)
        if (entry_at(rc, korb_cat_image, desc->members[i]) == NULL)
            return -1;
    int found = 0;
    int at = merged_slot(rc, desc, &found);
    // The same size and members in the same order give the existing entry, so repeated calls do
    // not add duplicates. The params of the new description are not applied then.
    if (found)
        return rc->merged[at];
    // everything that can fail before the entry is appended
    int *members = (int *)pdc_malloc(
        pdc, pdc_mul_size(pdc, (size_t)desc->nmembers, sizeof(int), "korb_add_merged_image"),
        "korb_add_merged_image");
    memcpy(members, desc->members, (size_t)desc->nmembers * sizeof(int));
    char *volatile filter = NULL;
    int index = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // This pointer is used up before new_entry, which may move the image list.
        const korb_rentry *first = &rc->e[korb_cat_image][desc->members[0]];
        if (first->filter != NULL)
            filter = pdc_strdup(pdc, first->filter);
        // Reserves the place in merged before the entry is appended. If it came later and raised,
        // the list would hold a merged image that merged_slot cannot find.
        pdc_grow(pdc, &rc->merged, &rc->capmerged, (size_t)rc->nmerged + 1, "korb_add_merged_image");
        index = new_entry(rc, korb_cat_image);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, members);
        pdc_free(pdc, filter);
        pdc_rethrow(pdc);
        return -1;
    }
    int slot = merged_slot(rc, desc, &found);
    korb_rentry *e = &rc->e[korb_cat_image][index];
    // the other attributes are those of the first member; the entry has no object of its own
    *e = rc->e[korb_cat_image][desc->members[0]];
    // The copied location belongs to the first member. Left in place, res_attr would answer paths
    // from that member's object.
    wex_fileloc_init(&e->loc);
    // The filter, own and members pointers copied from the first member are replaced, as that
    // entry still owns them and both entries are freed in korb_rctx_delete.
    e->filter = filter;
    e->own = NULL;
    e->mergetype = KORB_MERGE_MERGED;
    e->height = desc->height;
    e->width = desc->width;
    e->members = members;
    e->nmembers = desc->nmembers;
    for (int i = 0; i < 3; ++i)
        e->mvalues[i] = -1;
    e->mindex = index;
    for (int i = 0; i < 4; ++i)
        e->mparams[i] = desc->params[i];
    // The member bit is added to the type each image already has, so a merged image that becomes a
    // member of another keeps its merged bit.
    for (int i = 0; i < desc->nmembers; ++i)
        rc->e[korb_cat_image][desc->members[i]].mergetype |= KORB_MERGE_MEMBER;
    // Opens a gap at slot to keep the order. With nmerged 3 and slot 1, two indices move up by
    // one; with slot equal to nmerged, nothing moves.
    memmove(&rc->merged[slot + 1], &rc->merged[slot], (size_t)(rc->nmerged - slot) * sizeof(int));
    rc->merged[slot] = index;
    ++rc->nmerged;
    return index;
}

// Replaces the metrics that font_parse recorded, so later attribute queries answer with these.
// Names, type and the embedded and vertical flags stay as they were.
void korb_set_font_metrics(korb_rctx *rc, int font, const fnt_font *metrics)
{
    korb_rentry *e = entry_at(rc, korb_cat_font, font);
    if (e == NULL)
        return;
    e->asc = metrics->m.ascender;
    e->caph = metrics->m.capHeight;
    e->desc = metrics->m.descender;
    e->xh = metrics->m.xHeight;
    e->weight = metrics->weight;
    e->italic = metrics->m.italicAngle;
}
