// Structure import of source documents, reading: when a tagged source is opened, its role
// map and its whole structure tree are read once through the object query into records,
// the pages each element has content on are collected and the topmost elements of every
// page are found. The tree comes from outside: it is walked without recursion, every
// object is read once (loops and shared kids end there) and the depth is capped.
#include "tagged/pdf_tagimport_priv.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "korb/korb.h"
#include "core/pdc_keyword.h"
#include "pdfimport/pdf_wex.h"
#include "pdfimport/wex_import.h"
#include "pdfread/pdp_reader.h"

namespace
{

constexpr pdc_option_def pdf_processtags_options[] = {
    {"removeOBJRparent", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_processtags_options));

// ---- a map of object ids to ints in temporary memory ----------------------------------------

struct id_map
{
    int *keys;
    int *vals;
    size_t cap; // a power of two
    size_t count;
};

constexpr int map_empty = INT_MIN;

size_t map_slot(const id_map *m, int key)
{
    size_t h = ((size_t)(unsigned)key * 2654435761u) & (m->cap - 1);
    while (m->keys[h] != map_empty && m->keys[h] != key)
        h = (h + 1) & (m->cap - 1);
    return h;
}

void map_alloc(pdc_core *pdc, id_map *m, size_t cap)
{
    m->keys = (int *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, cap, sizeof(int), "tag_import_map"),
                                    "tag_import_map", nullptr, nullptr);
    m->vals = (int *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, cap, sizeof(int), "tag_import_map"),
                                    "tag_import_map", nullptr, nullptr);
    for (size_t i = 0; i < cap; ++i)
        m->keys[i] = map_empty;
    m->cap = cap;
    m->count = 0;
}

// The value stored for key, or `none`.
int map_get(const id_map *m, int key, int none)
{
    size_t h = map_slot(m, key);
    return m->keys[h] == key ? m->vals[h] : none;
}

void map_put(pdc_core *pdc, id_map *m, int key, int val)
{
    if (2 * (m->count + 1) > m->cap)
    {
        id_map old = *m;
        map_alloc(pdc, m, old.cap * 2);
        for (size_t i = 0; i < old.cap; ++i)
            if (old.keys[i] != map_empty)
            {
                size_t h = map_slot(m, old.keys[i]);
                m->keys[h] = old.keys[i];
                m->vals[h] = old.vals[i];
                m->count++;
            }
        pdc_free_tmp(pdc, old.keys);
        pdc_free_tmp(pdc, old.vals);
    }
    size_t h = map_slot(m, key);
    if (m->keys[h] != key)
    {
        m->keys[h] = key;
        m->count++;
    }
    m->vals[h] = val;
}

// ---- records -----------------------------------------------------------------------------------

void free_import(PDF *p, pdf_tag_import *imp)
{
    if (imp == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < imp->npages; ++i)
        pdc_free(pdc, imp->pages[i].items);
    pdc_free(pdc, imp->pages);
    pdc_free(pdc, imp->slots);
    pdc_free(pdc, imp->unmapped);
    pdc_free(pdc, imp->onpages);
    pdc_free(pdc, imp->opened);
    pdc_free(pdc, imp->forms);
    pdc_free(pdc, imp->streams);
    for (int i = 0; i < imp->nroles; ++i)
    {
        pdc_free(pdc, imp->roles[i].name);
        pdc_free(pdc, imp->roles[i].mapped);
    }
    pdc_free(pdc, imp->roles);
    pdc_free(pdc, imp->rolehash);
    for (int i = 0; i < imp->nitems; ++i)
    {
        tag_import_item *it = &imp->items[i];
        pdc_free(pdc, it->kids);
        pdc_free(pdc, it->mc);
        pdc_free(pdc, it->pages);
        pdc_free(pdc, it->tagname);
        pdc_free(pdc, it->lang);
        pdf_free_item_properties(pdc, &it->attrs);
    }
    pdc_free(pdc, imp->catlang);
    pdc_free(pdc, imp->items);
    pdc_free(pdc, imp);
}

// ---- the source's role map --------------------------------------------------------------------

size_t name_hash(const char *s)
{
    size_t h = 2166136261u;
    for (; *s != 0; ++s)
        h = (h ^ (unsigned char)*s) * 16777619u;
    return h;
}

// The slot of `name` in the index of the import's role map: its entry or an empty slot.
size_t role_slot(const pdf_tag_import *imp, const char *name)
{
    size_t mask = (size_t)imp->rolehashcap - 1;
    size_t h = name_hash(name) & mask;
    while (imp->rolehash[h] != -1 && strcmp(imp->roles[imp->rolehash[h]].name, name) != 0)
        h = (h + 1) & mask;
    return h;
}

// The index of the import role-map entry of `name`, -1 for none.
int find_import_role(const pdf_tag_import *imp, const char *name)
{
    if (imp->rolehash == nullptr || name == nullptr)
        return -1;
    return imp->rolehash[role_slot(imp, name)];
}

// Appends an entry whose name the import's role map lacks, found by name in constant time
// from then on; its index. Raises 1000.
int add_import_role(PDF *p, pdf_tag_import *imp, const char *name, const char *mapped, int code,
                    int category)
{
    pdc_core *pdc = p->pdc;
    if (2 * ((size_t)imp->nroles + 1) > (size_t)imp->rolehashcap)
    {
        // the index is made anew from the entries, so it is never half filled
        int cap = imp->rolehashcap == 0 ? 64 : imp->rolehashcap * 2;
        int *index = (int *)pdc_malloc(
            pdc, pdc_mul_size(pdc, (size_t)cap, sizeof(int), "pdf_tagged_import_rolemap"),
            "pdf_tagged_import_rolemap");
        pdc_free(pdc, imp->rolehash);
        imp->rolehash = index;
        imp->rolehashcap = cap;
        for (int i = 0; i < cap; ++i)
            index[i] = -1;
        for (int r = 0; r < imp->nroles; ++r)
            index[role_slot(imp, imp->roles[r].name)] = r;
    }
    int r = pdf_tagged_append_role(p, &imp->roles, &imp->nroles, &imp->rolecap, name, mapped,
                                   code, category);
    imp->rolehash[role_slot(imp, name)] = r;
    return r;
}

// Follows the mapping of every entry through the source's role map to the standard type it
// ends in, each entry once: an entry's mapped name becomes that type, with its code and
// category. A chain that ends in a name of no standard type, or runs in a circle, leaves
// its entries as they are, of no known type. Raises 1000.
void resolve_role_chains(PDF *p, pdf_tag_import *imp)
{
    pdc_core *pdc = p->pdc;
    const int n = imp->nroles;
    if (n == 0)
        return;
    // 0 not yet, 1 on the chain being followed, 2 resolved
    char *state = (char *)pdc_calloc_tmp(pdc, (size_t)n, "pdf_tagged_import_rolemap", nullptr,
                                         nullptr);
    int *chain = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)n, sizeof(int), "pdf_tagged_import_rolemap"),
        "pdf_tagged_import_rolemap", nullptr, nullptr);
    for (int r = 0; r < n; ++r)
    {
        if (state[r] != 0)
            continue;
        int len = 0, end = r;
        const char *type = nullptr; // the standard type the chain ends in
        int code = tc_unknown, cat = tag_unknown;
        while (state[end] == 0)
        {
            state[end] = 1;
            chain[len++] = end;
            const pdf_role_entry *e = &imp->roles[end];
            cat = pdf_get_standard_tag_category(e->mapped, &code);
            if (cat != tag_unknown)
            {
                type = e->mapped;
                break;
            }
            int next = find_import_role(imp, e->mapped);
            if (next == -1)
                break;
            end = next;
        }
        if (type == nullptr && state[end] == 2 && imp->roles[end].category != tag_unknown)
        {
            type = imp->roles[end].mapped;
            code = imp->roles[end].code;
            cat = imp->roles[end].category;
        }
        if (type != nullptr)
            type = pdc_strdup_tmp(pdc, type);
        for (int c = 0; c < len; ++c)
        {
            pdf_role_entry *e = &imp->roles[chain[c]];
            state[chain[c]] = 2;
            if (type == nullptr)
                continue;
            if (strcmp(e->mapped, type) != 0)
            {
                char *mapped = pdc_strdup(pdc, type);
                pdc_free(pdc, e->mapped);
                e->mapped = mapped;
            }
            e->code = code;
            e->category = cat;
        }
        if (type != nullptr)
            pdc_free_tmp(pdc, (void *)type);
    }
}

// Reads the source RoleMap into the import's role map: every mapping of a name to another,
// followed to the standard type it ends in. Linear in the number of entries. Raises the
// query's errors and 1000.
void import_rolemap(PDF *p, pdf_tag_import *imp, wex_korb *k)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 3, trc_tagging, "\t%s, acquire rolemap table\n",
                  pdf_tagged_import_filename(p, imp));
    int n = (int)korb_getnum(k, "length:objects[%d]", imp->rolemapid);
    for (int i = 0; i < n; ++i)
    {
        if (korb_getnum(k, "type:objects[%d]/[%d].val", imp->rolemapid, i) != korb_t_name)
            continue;
        // both texts outlive the next ten string requests only as copies
        const char *key =
            pdc_strdup_tmp(pdc, korb_getstr(k, "objects[%d]/[%d].key", imp->rolemapid, i));
        const char *val = korb_getstr(k, "objects[%d]/[%d].val", imp->rolemapid, i);
        if (pdc_strcmp(key, val) == 0 || find_import_role(imp, key) != -1)
        {
            pdc_free_tmp(pdc, (void *)key);
            continue;
        }
        add_import_role(p, imp, key, val, tc_unknown, tag_unknown);
        pdc_free_tmp(pdc, (void *)key);
    }
    resolve_role_chains(p, imp);
    for (int r = 0; r < imp->nroles; ++r)
        pdc_logg_cond(pdc, 3, trc_tagging, "\t  %s rolemap to %s\n", imp->roles[r].name,
                      imp->roles[r].mapped);
}

// ---- reading the tree ------------------------------------------------------------------------

// One entry of a /K array: a number (its MCID) or a dictionary (its identity); other
// types are of no use.
struct kid_entry
{
    int type;
    int id;
};

// One element whose kids are being read: the entries of its /K array (or its single
// dictionary) and the next one.
struct read_frame
{
    int item;
    int karr; // object id of the /K array, -1 for a single dictionary at /K
    int n;
    int next;
    kid_entry *ents; // of the array, in temporary memory
};

struct tree_reader
{
    PDF *p;
    pdf_tag_import *imp;
    wex_korb *k;
    id_map seen; // object ids read
    read_frame *stack;
    int depth, cap;
    char path[64]; // the kid being looked at
};

// The MCID the number at `path` names, -1 for a value no content can carry.
int read_mcid(wex_korb *k, const char *path)
{
    double v = korb_getnum(k, "%s", path);
    return v >= 0 && v <= TAG_IMPORT_MAX_MCID && v == floor(v) ? (int)v : -1;
}

// A reference of a bad MCID is left out like any entry of no use.
void add_mc(PDF *p, pdf_tag_import *imp, int item, int mcid, int page, int stream)
{
    if (mcid < 0)
        return;
    tag_import_item *it = &imp->items[item];
    pdf_tagged_grow_t(p, &it->mc, &it->mccap, it->nmc, 4,
                      "pdf_tagged_import_acquire_item_structure");
    it->mc[it->nmc++] = {it->nextkid++, mcid, page, stream};
    it->content++;
    if (page == -1)
        imp->pageless++;
}

void add_kid(PDF *p, pdf_tag_import *imp, int holder, int kid)
{
    tag_import_item *h = &imp->items[holder];
    pdf_tagged_grow_t(p, &h->kids, &h->kidcap, h->nkids, 4,
                      "pdf_tagged_import_acquire_item_structure");
    h->kids[h->nkids++] = kid;
    imp->items[kid].holder = holder;
    imp->items[kid].seq = h->nextkid++;
}

// Resolves the tag of record i through the import's role map, the standard names and the
// document's role map. A source mapping the document's role map contradicts is marked as a
// conflict: the document's mapping holds. A standard type the source's role map sends to
// another standard type is that type, written under its name: the mapping is the source's
// own and must not change the document's elements of the type. Does not raise.
void resolve_tag(PDF *p, pdf_tag_import *imp, int i)
{
    tag_import_item *it = &imp->items[i];
    // an element kept with its object reference goes by its derived name
    if (it->tagname == nullptr || it->renamed)
        return;
    it->rm_source = 0;
    it->rm_index = -1;
    it->remapped = 0;
    int r = find_import_role(imp, it->tagname);
    int own = tc_unknown;
    if (r != -1 && pdf_get_standard_tag_category(it->tagname, &own) != tag_unknown)
    {
        // a mapping of a standard type that leads to no standard type is of no use
        if (imp->roles[r].category == tag_unknown)
            r = -1;
        else
        {
            it->code = imp->roles[r].code;
            it->category = imp->roles[r].category;
            it->rm_index = r;
            it->remapped = 1;
            return;
        }
    }
    if (r != -1)
    {
        it->code = imp->roles[r].code;
        it->category = imp->roles[r].category;
        it->rm_index = r;
        if (pdf_tagged_import_role_conflict(p, &imp->roles[r]) != nullptr)
        {
            it->code = -1;
            it->category = tag_importconflict;
        }
        return;
    }
    it->category = pdf_get_standard_tag_category(it->tagname, &it->code);
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (it->category == tag_unknown && t->rolemap != nullptr)
    {
        pdf_role_entry *e = pdf_tagged_find_role_map(p, it->tagname);
        if (e != nullptr)
        {
            it->code = e->code;
            it->category = e->category;
            it->rm_source = 1;
            it->rm_index = (int)(e - t->rolemap);
        }
    }
}

// Marks the elements that are or hold an H element; kids come after their holders.
void mark_headings(pdf_tag_import *imp)
{
    for (int i = imp->nitems - 1; i >= 0; --i)
    {
        tag_import_item *it = &imp->items[i];
        it->heading = it->code == tc_H;
        for (int c = 0; c < it->nkids && !it->heading; ++c)
            it->heading = imp->items[it->kids[c]].heading;
    }
}

// The page /Pg at `path` (an element's or a reference's) names, -1 without one. A link to
// anything but a page of the source is damage: dropped with a warning, as if absent, and
// told in *bad when given. Raises the query's errors and the page tree's 4302.
int page_link(wex_korb *k, const char *path, int *bad = nullptr)
{
    int type = (int)korb_getnum(k, "type:%s/Pg", path);
    // a reference to an object the file lacks reads as null, but is no missing /Pg
    if (type == korb_t_null && bad != nullptr && korb_getnum(k, "objectid:%s/Pg", path) > 0)
        *bad = 1;
    if (type != korb_t_dict)
        return -1;
    int id = (int)korb_getnum(k, "korbid:%s/Pg", path);
    wex_context *ctx = wex_korb_context(k);
    if (wex_pg_number(ctx, id) != -1)
        return id;
    wex_warning(ctx, 4302, "pdf_tagged_import", "2");
    if (bad != nullptr)
        *bad = 1;
    return -1;
}

// The entries of the frame's /K array, in one walk of the array: reading a kid between two
// entries would send the array's walk back to its start once the kid's own arrays had
// taken the query's few walk positions. Raises the query's errors and 1000.
void read_kid_entries(tree_reader *r, read_frame *f)
{
    pdc_core *pdc = r->p->pdc;
    wex_korb *k = r->k;
    if (f->n <= 0)
        return;
    f->ents = (kid_entry *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)f->n, sizeof(kid_entry), "pdf_tagged_import_start"),
        "pdf_tagged_import_start", nullptr, nullptr);
    for (int j = 0; j < f->n; ++j)
    {
        snprintf(r->path, sizeof r->path, "objects[%d][%d]", f->karr, j);
        kid_entry *e = &f->ents[j];
        e->type = (int)korb_getnum(k, "type:%s", r->path);
        e->id = -1;
        if (e->type == korb_t_number)
            e->id = read_mcid(k, r->path);
        else if (e->type == korb_t_dict)
            e->id = (int)korb_getnum(k, "korbid:%s", r->path);
    }
}

// Reads element objid as a kid of record `parent` (-1 for the root): appends its record and,
// when it has kids to read, a frame. Elements read before, and elements without a usable /K,
// add nothing. Raises 4302 beyond the depth cap, the query's errors and 1000.
void read_element(tree_reader *r, int parent, int objid)
{
    PDF *p = r->p;
    pdc_core *pdc = p->pdc;
    pdf_tag_import *imp = r->imp;
    wex_korb *k = r->k;
    if (objid < 0 || map_get(&r->seen, objid, 0))
        return;
    map_put(pdc, &r->seen, objid, 1);
    if (r->depth >= TAG_IMPORT_MAX_DEPTH)
    {
        wex_format_error(wex_korb_context(k), "pdf_tagged_import", 1);
        return;
    }
    const bool root = parent == -1;
    int ktype = (int)korb_getnum(k, "type:objects[%d]/K", objid);
    if (!(ktype == korb_t_array || ktype == korb_t_dict || (ktype == korb_t_number && !root)))
        return;
    pdf_tagged_grow_t(p, &imp->items, &imp->itemcap, imp->nitems, 64,
                      "pdf_tagged_import_acquire_item_structure");
    int i = imp->nitems;
    tag_import_item *it = &imp->items[i];
    memset(it, 0, sizeof *it);
    it->rm_index = -1;
    it->code = tc_unknown;
    it->category = root ? tag_treeroot : tag_unknown;
    it->objid = objid;
    it->parent = it->holder = parent;
    it->seq = -1;
    it->pageid = -1;
    imp->nitems++;
    snprintf(r->path, sizeof r->path, "objects[%d]", objid);
    int bad = 0;
    it->pageid = page_link(k, r->path, &bad);
    it = &imp->items[i];
    it->badpage = bad;
    if (it->pageid == -1)
        for (int a = parent; a >= 0 && it->pageid == -1; a = imp->items[a].parent)
            it->pageid = imp->items[a].pageid;
    // read once here: a page's placement asks for the languages of its elements
    if (korb_getnum(k, "type:objects[%d]/Lang", objid) == korb_t_string)
        imp->items[i].lang = pdc_strdup(pdc, korb_getstr(k, "objects[%d]/Lang", objid));
    if (!root && korb_getnum(k, "type:objects[%d]/S", objid) == korb_t_name)
    {
        const char *s = korb_getstr(k, "objects[%d]/S", objid);
        pdc_logg_cond(pdc, 4, trc_tagging, "\t Obtain tag name for object %d: %s\n", objid, s);
        imp->items[i].tagname = pdc_strdup(pdc, s);
        resolve_tag(p, imp, i);
    }
    if (!root)
    {
        add_kid(p, imp, parent, i);
        pdc_logg_cond(pdc, 4, trc_tagging, "\t Add imported item %s: id: %d, parent_id: %d\n",
                      pdf_tagged_import_item_name(imp, i), objid, imp->items[parent].objid);
    }
    if (ktype == korb_t_number)
    {
        snprintf(r->path, sizeof r->path, "objects[%d]/K", objid);
        add_mc(p, imp, i, read_mcid(k, r->path), imp->items[i].pageid, -1);
        return;
    }
    read_frame f = {i, -1, 1, 0, nullptr};
    if (ktype == korb_t_array)
    {
        f.karr = (int)korb_getnum(k, "korbid:objects[%d]/K", objid);
        f.n = f.karr < 0 ? 0 : (int)korb_getnum(k, "length:objects[%d]", f.karr);
        read_kid_entries(r, &f);
    }
    if (r->depth == r->cap)
    {
        int cap = r->cap * 2;
        read_frame *s = (read_frame *)pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)cap, sizeof(read_frame), "pdf_tagged_import_start"),
            "pdf_tagged_import_start", nullptr, nullptr);
        memcpy(s, r->stack, sizeof(read_frame) * (size_t)r->depth);
        pdc_free_tmp(pdc, r->stack);
        r->stack = s;
        r->cap = cap;
    }
    r->stack[r->depth++] = f;
}

// An element whose kids are all read and that holds an object reference: dissolved into the
// element holding it, or kept under a derived name mapped to P.
void finish_objref(PDF *p, pdf_tag_import *imp, int i)
{
    tag_import_item *it = &imp->items[i];
    int h = it->holder;
    if (!imp->remove_objr || h < 0 || imp->items[h].category == tag_treeroot)
    {
        const char *name =
            pdc_errprintf(p->pdc, "Vlox_%s_removed", it->tagname != nullptr ? it->tagname : "");
        int r = find_import_role(imp, name);
        if (r == -1)
            r = add_import_role(p, imp, name, "P", tc_P, tag_paragraph);
        it = &imp->items[i];
        it->code = tc_P;
        it->category = tag_paragraph;
        it->rm_source = 0;
        it->rm_index = r;
        it->renamed = 1;
        it->remapped = 0;
        return;
    }
    // references and kids move up in the order the element held them
    for (int m = 0, c = 0; m < imp->items[i].nmc || c < imp->items[i].nkids;)
    {
        it = &imp->items[i];
        if (c >= it->nkids || (m < it->nmc && it->mc[m].seq < imp->items[it->kids[c]].seq))
        {
            tag_import_mc mc = it->mc[m++];
            tag_import_item *hi = &imp->items[h];
            pdf_tagged_grow_t(p, &hi->mc, &hi->mccap, hi->nmc, 4,
                              "pdf_tagged_import_acquire_item_structure");
            mc.seq = hi->nextkid++;
            hi->mc[hi->nmc++] = mc;
            hi->content++;
        }
        else
            add_kid(p, imp, h, it->kids[c++]);
    }
    it = &imp->items[i];
    it->nmc = it->nkids = 0;
    it->content = 0;
    it->removed = 1;
}

// Looks at entry `next` of the top frame. Raises what read_element raises.
void read_kid(tree_reader *r)
{
    PDF *p = r->p;
    pdf_tag_import *imp = r->imp;
    wex_korb *k = r->k;
    read_frame *f = &r->stack[r->depth - 1];
    int item = f->item;
    const bool root = imp->items[item].category == tag_treeroot && item == 0;
    int type, id = -1;
    if (f->karr >= 0)
    {
        type = f->ents[f->next].type;
        id = f->ents[f->next].id;
        snprintf(r->path, sizeof r->path, "objects[%d]", id);
    }
    else
    {
        snprintf(r->path, sizeof r->path, "objects[%d]/K", imp->items[item].objid);
        type = (int)korb_getnum(k, "type:%s", r->path);
        if (type == korb_t_number)
            id = read_mcid(k, r->path);
        else if (type == korb_t_dict)
            id = (int)korb_getnum(k, "korbid:%s", r->path);
    }
    f->next++;
    if (type == korb_t_number)
    {
        if (!root)
            add_mc(p, imp, item, id, imp->items[item].pageid, -1);
        return;
    }
    if (type != korb_t_dict || id < 0)
        return;
    int ttype = (int)korb_getnum(k, "type:%s/Type", r->path);
    if (ttype != korb_t_name && korb_getnum(k, "type:%s/S", r->path) != korb_t_name)
        return;
    if (ttype == korb_t_name)
    {
        const char *type_name = korb_getstr(k, "%s/Type", r->path);
        if (strcmp(type_name, "MCR") == 0)
        {
            // a reference straight under the root belongs to no element
            if (root || korb_getnum(k, "type:%s/MCID", r->path) != korb_t_number)
                return;
            char mcidpath[sizeof r->path + 8];
            snprintf(mcidpath, sizeof mcidpath, "%s/MCID", r->path);
            int mcid = read_mcid(k, mcidpath);
            // without /Pg the reference is on the element's page
            int page = page_link(k, r->path);
            if (page == -1)
                page = imp->items[item].pageid;
            int stm = korb_getnum(k, "type:%s/Stm", r->path) == korb_t_stream
                          ? (int)korb_getnum(k, "korbid:%s/Stm", r->path)
                          : -1;
            add_mc(p, imp, item, mcid, page, stm);
            return;
        }
        if (strcmp(type_name, "OBJR") == 0)
        {
            imp->items[item].objref = 1;
            return;
        }
        if (strcmp(type_name, "StructElem") != 0 && strcmp(type_name, "StructTreeRoot") != 0)
            return;
    }
    read_element(r, item, id);
}

// Reads the whole tree from the StructTreeRoot. Raises what read_element raises.
void read_tree(PDF *p, pdf_tag_import *imp, wex_korb *k)
{
    pdc_core *pdc = p->pdc;
    tree_reader r;
    r.p = p;
    r.imp = imp;
    r.k = k;
    map_alloc(pdc, &r.seen, 256);
    r.cap = 32;
    r.depth = 0;
    r.stack = (read_frame *)pdc_malloc_tmp(pdc, sizeof(read_frame) * (size_t)r.cap,
                                           "pdf_tagged_import_start", nullptr, nullptr);
    read_element(&r, -1, imp->rootid);
    while (r.depth > 0)
    {
        read_frame *f = &r.stack[r.depth - 1];
        if (f->next < f->n)
        {
            read_kid(&r);
            continue;
        }
        int item = f->item;
        r.depth--;
        if (f->ents != nullptr)
            pdc_free_tmp(pdc, f->ents);
        if (f->karr >= 0 && imp->items[item].objref)
            finish_objref(p, imp, item);
    }
}

int compare_ids(const void *a, const void *b);

// Makes room for `need` elements in an array of temporary memory of *cap elements.
// Raises 1000.
template <typename T> void grow_tmp(pdc_core *pdc, T **arr, int *cap, int need)
{
    if (need <= *cap)
        return;
    int nc = *cap;
    while (nc < need)
        nc = nc > INT_MAX / 2 ? need : nc * 2;
    T *bigger =
        (T *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)nc, sizeof(T), "pdf_tagged_grow"),
                            "pdf_tagged_grow", nullptr, nullptr);
    memcpy(bigger, *arr, sizeof(T) * (size_t)*cap);
    pdc_free_tmp(pdc, *arr);
    *arr = bigger;
    *cap = nc;
}

// Deepest nesting of the parent tree's /Kids read; deeper nodes are left out.
constexpr int parent_tree_max_depth = 64;

// The values of the parent tree: for every key, the identities of the entries of its array
// (-1 for an entry that is no dictionary), all in one list.
struct parent_tree
{
    id_map at; // key -> index into first and len
    int *first, *len;
    int *vals;
    size_t total; // of vals
};

// Reads the number tree at `root` into `pt`: every node once, nodes nested too deep left
// out; the /Nums pairs of a node are taken in one walk before their arrays are read, so
// that no walk goes back to its start. Linear in the size of the tree. Raises the query's
// errors and 1000.
void read_parent_tree(PDF *p, wex_korb *k, int root, parent_tree *pt)
{
    pdc_core *pdc = p->pdc;
    struct node
    {
        int id, depth;
    };
    int cap = 16, depth = 0, npairs = 0, paircap = 32;
    node *stack = (node *)pdc_malloc_tmp(pdc, sizeof(node) * (size_t)cap, "pdf_tagged_parent_tree",
                                         nullptr, nullptr);
    int *pairs = (int *)pdc_malloc_tmp(pdc, sizeof(int) * (size_t)paircap, "pdf_tagged_parent_tree",
                                       nullptr, nullptr);
    id_map seen;
    map_alloc(pdc, &seen, 64);
    stack[depth++] = {root, 0};
    while (depth > 0)
    {
        node nd = stack[--depth];
        if (nd.id < 0 || map_get(&seen, nd.id, 0) || nd.depth > parent_tree_max_depth)
            continue;
        map_put(pdc, &seen, nd.id, 1);
        if (korb_getnum(k, "type:objects[%d]/Nums", nd.id) == korb_t_array)
        {
            int nums = (int)korb_getnum(k, "korbid:objects[%d]/Nums", nd.id);
            // an array two nodes share is read once
            int n = nums < 0 || map_get(&seen, nums, 0)
                        ? 0
                        : (int)korb_getnum(k, "length:objects[%d]", nums);
            if (nums >= 0)
                map_put(pdc, &seen, nums, 1);
            for (int j = 0; j + 1 < n; j += 2)
            {
                if (korb_getnum(k, "type:objects[%d][%d]", nums, j) != korb_t_number ||
                    korb_getnum(k, "type:objects[%d][%d]", nums, j + 1) != korb_t_array)
                    continue;
                double key = korb_getnum(k, "objects[%d][%d]", nums, j);
                if (key != floor(key) || key < 0 || key > INT_MAX)
                    continue;
                grow_tmp(pdc, &pairs, &paircap, 2 * (npairs + 1));
                pairs[2 * npairs] = (int)key;
                pairs[2 * npairs + 1] = (int)korb_getnum(k, "korbid:objects[%d][%d]", nums, j + 1);
                npairs++;
            }
        }
        if (korb_getnum(k, "type:objects[%d]/Kids", nd.id) == korb_t_array)
        {
            int kids = (int)korb_getnum(k, "korbid:objects[%d]/Kids", nd.id);
            int n = kids < 0 || map_get(&seen, kids, 0)
                        ? 0
                        : (int)korb_getnum(k, "length:objects[%d]", kids);
            if (kids >= 0)
                map_put(pdc, &seen, kids, 1);
            for (int j = n - 1; j >= 0; --j)
                if (korb_getnum(k, "type:objects[%d][%d]", kids, j) == korb_t_dict)
                {
                    grow_tmp(pdc, &stack, &cap, depth + 1);
                    stack[depth++] = {(int)korb_getnum(k, "korbid:objects[%d][%d]", kids, j),
                                      nd.depth + 1};
                }
        }
    }
    map_alloc(pdc, &pt->at, 64);
    size_t total = 0;
    const size_t bytes =
        pdc_mul_size(pdc, (size_t)npairs + 1, sizeof(int), "pdf_tagged_parent_tree");
    pt->first = (int *)pdc_calloc_tmp(pdc, bytes, "pdf_tagged_parent_tree", nullptr, nullptr);
    pt->len = (int *)pdc_calloc_tmp(pdc, bytes, "pdf_tagged_parent_tree", nullptr, nullptr);
    id_map first_of; // array id -> the pair that reads it: keys sharing an array share values
    map_alloc(pdc, &first_of, 64);
    for (int q = 0; q < npairs; ++q)
    {
        int arr = pairs[2 * q + 1];
        int same = arr < 0 ? -1 : map_get(&first_of, arr, -1);
        if (same >= 0)
        {
            pt->len[q] = pt->len[same];
            pt->first[q] = pt->first[same];
            pairs[2 * q + 1] = -1;
            continue;
        }
        if (arr >= 0)
            map_put(pdc, &first_of, arr, q);
        int n = arr < 0 ? 0 : (int)korb_getnum(k, "length:objects[%d]", arr);
        pt->len[q] = n > 0 && total + (size_t)n <= INT_MAX ? n : 0;
        pt->first[q] = (int)total;
        total += (size_t)pt->len[q];
    }
    pt->total = total;
    pt->vals = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, total + 1, sizeof(int), "pdf_tagged_parent_tree"),
        "pdf_tagged_parent_tree", nullptr, nullptr);
    for (int q = 0; q < npairs; ++q)
    {
        int arr = pairs[2 * q + 1];
        for (int i = 0; arr >= 0 && i < pt->len[q]; ++i)
            pt->vals[pt->first[q] + i] =
                korb_getnum(k, "type:objects[%d][%d]", arr, i) == korb_t_dict
                    ? (int)korb_getnum(k, "korbid:objects[%d][%d]", arr, i)
                    : -1;
        map_put(pdc, &pt->at, pairs[2 * q], q);
    }
}

// The element the parent tree gives MCID `mcid` of the page keyed `key`, -1 for none.
int parent_tree_element(const parent_tree *pt, int key, int mcid)
{
    int q = key < 0 ? -1 : map_get(&pt->at, key, -1);
    return q < 0 || mcid >= pt->len[q] ? -1 : pt->vals[pt->first[q] + mcid];
}

// Pages whose content the parent tree gives to elements whose references name another page
// (or none): the page's /StructParents entry is the word of the page itself, so a reference
// of such an element whose MCID the entry names, and which its own page's entry does not
// give to the element, is moved to the page. A page with no reference on it whose entry
// names elements none of which could be moved is recorded: its opening is refused, since
// its content would be placed as content of no element. Only pages that no reference names
// are looked at; linear in the parent tree and the elements. Raises the query's errors and
// 1000.
void map_pages_by_parent_tree(PDF *p, pdf_tag_import *imp, wex_korb *k)
{
    pdc_core *pdc = p->pdc;
    int tree = (int)korb_getnum(k, "korbid:/Root/StructTreeRoot/ParentTree");
    int npages = (int)korb_getnum(k, "length:pages");
    if (tree < 0 || npages <= 0)
        return;
    id_map named; // page id -> 1 for the pages some reference names
    map_alloc(pdc, &named, 64);
    for (int i = 1; i < imp->nitems; ++i)
        for (int m = 0; m < imp->items[i].nmc; ++m)
            if (imp->items[i].mc[m].page != -1)
                map_put(pdc, &named, imp->items[i].mc[m].page, 1);
    id_map keyof; // page id -> its /StructParents
    map_alloc(pdc, &keyof, 64);
    int *orphans = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)npages, sizeof(int), "pdf_tagged_parent_tree"),
        "pdf_tagged_parent_tree", nullptr, nullptr);
    int norphans = 0;
    for (int n = 0; n < npages; ++n)
    {
        int pg = (int)korb_getnum(k, "korbid:pages[%d]", n);
        if (pg < 0 || korb_getnum(k, "type:objects[%d]/StructParents", pg) != korb_t_number)
            continue;
        double key = korb_getnum(k, "objects[%d]/StructParents", pg);
        if (key != floor(key) || key < 0 || key > INT_MAX)
            continue;
        map_put(pdc, &keyof, pg, (int)key);
        // a page some reference names still takes the references on no known page that its
        // entry gives to their elements
        if (!map_get(&named, pg, 0) || imp->pageless > 0)
            orphans[norphans++] = pg;
    }
    if (norphans == 0)
        return;
    parent_tree pt;
    read_parent_tree(p, k, tree, &pt);
    id_map itemof; // element object id -> record
    map_alloc(pdc, &itemof, 64);
    // each entry looks through the references of its element: a budget in proportion to
    // what the file holds keeps entries that name one element many times linear
    size_t budget = 1024 + 2 * pt.total;
    for (int i = 1; i < imp->nitems; ++i)
    {
        budget += 8 * (size_t)imp->items[i].nmc;
        if (!imp->items[i].removed)
            map_put(pdc, &itemof, imp->items[i].objid, i);
    }
    for (int o = 0; o < norphans && budget > 0; ++o)
    {
        const int page = orphans[o], key = map_get(&keyof, page, -1);
        const bool named_page = map_get(&named, page, 0) != 0;
        int q = map_get(&pt.at, key, -1);
        bool elements = false, moved = false;
        for (int mcid = 0; q >= 0 && mcid < pt.len[q] && budget > 0; ++mcid)
        {
            budget--;
            int i = map_get(&itemof, pt.vals[pt.first[q] + mcid], -1);
            if (i < 0)
                continue;
            elements = true;
            tag_import_item *it = &imp->items[i];
            if (budget < (size_t)it->nmc + 1)
            {
                budget = 0;
                break;
            }
            budget -= (size_t)it->nmc + 1;
            for (int m = 0; m < it->nmc; ++m)
            {
                tag_import_mc *mc = &it->mc[m];
                if (mc->mcid != mcid || mc->stream != -1 || mc->page == page ||
                    (named_page && mc->page != -1) ||
                    (mc->page != -1 &&
                     parent_tree_element(&pt, map_get(&keyof, mc->page, -1), mcid) == it->objid))
                    continue;
                pdc_logg_cond(pdc, 3, trc_tagging,
                              "\t MCID %d of item id %d moved from page id %d to %d\n", mcid,
                              it->objid, mc->page, page);
                if (mc->page == -1)
                    imp->pageless--;
                mc->page = page;
                moved = true;
                break;
            }
        }
        if (elements && !moved && !named_page && budget > 0)
        {
            pdf_tagged_grow_t(p, &imp->unmapped, &imp->unmappedcap, imp->nunmapped, 4,
                              "pdf_tagged_parent_tree");
            imp->unmapped[imp->nunmapped++] = page;
        }
    }
    if (imp->nunmapped > 1)
        qsort(imp->unmapped, (size_t)imp->nunmapped, sizeof(int), compare_ids);
}

int compare_ids(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    return x < y ? -1 : x > y;
}

// Sorts the n ids of `ids` and keeps each once; the count kept.
int sort_unique(int *ids, int n)
{
    if (n > 1)
        qsort(ids, (size_t)n, sizeof(int), compare_ids);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (kept == 0 || ids[kept - 1] != ids[i])
            ids[kept++] = ids[i];
    return kept;
}

// The source streams other than pages' whose marked content elements refer to, sorted and
// each once.
void collect_streams(PDF *p, pdf_tag_import *imp)
{
    int n = 0;
    for (int i = 0; i < imp->nitems; ++i)
        for (int m = 0; m < imp->items[i].nmc; ++m)
            if (imp->items[i].mc[m].stream != -1)
            {
                pdf_tagged_grow_t(p, &imp->streams, &imp->streamcap, n, 4,
                                  "pdf_tagged_import_start");
                imp->streams[n++] = imp->items[i].mc[m].stream;
            }
    imp->nstreams = sort_unique(imp->streams, n);
}

// The pages and content counts of every element, kids before their holders: a record's
// kids always come after it.
void collect_pages(PDF *p, pdf_tag_import *imp)
{
    pdc_core *pdc = p->pdc;
    id_map stamp;
    map_alloc(pdc, &stamp, 64);
    for (int i = imp->nitems - 1; i >= 0; --i)
    {
        tag_import_item *it = &imp->items[i];
        auto add = [&](int page)
        {
            if (page == -1 || map_get(&stamp, page, -1) == i)
                return;
            map_put(pdc, &stamp, page, i);
            tag_import_item *x = &imp->items[i];
            pdf_tagged_grow_t(p, &x->pages, &x->pagecap, x->npages, 4,
                              "pdf_tagged_import_collect_pages");
            x->pages[x->npages++] = page;
        };
        for (int m = 0; m < it->nmc; ++m)
            add(imp->items[i].mc[m].page);
        for (int c = 0; c < imp->items[i].nkids; ++c)
        {
            const tag_import_item *kid = &imp->items[imp->items[i].kids[c]];
            imp->items[i].content += kid->content;
            for (int g = 0; g < kid->npages; ++g)
                add(kid->pages[g]);
        }
        it = &imp->items[i];
        if (it->npages > 1)
            qsort(it->pages, (size_t)it->npages, sizeof(int), compare_ids);
    }
}

// Records the topmost elements of every page: the kids of the root, with Document elements
// without content of their own looked through.
void find_topmost(PDF *p, pdf_tag_import *imp)
{
    pdc_core *pdc = p->pdc;
    id_map index; // page id -> page-list entry
    map_alloc(pdc, &index, 64);
    struct frame
    {
        int item, next;
    };
    frame local[32];
    frame *stack = local;
    int cap = 32, depth = 0;
    stack[depth++] = {0, 0};
    while (depth > 0)
    {
        frame *f = &stack[depth - 1];
        const tag_import_item *it = &imp->items[f->item];
        if (f->next >= it->nkids)
        {
            --depth;
            continue;
        }
        int kid = it->kids[f->next++];
        const tag_import_item *ki = &imp->items[kid];
        if (ki->code == tc_Document && ki->nmc == 0)
        {
            if (depth == cap)
            {
                frame *s =
                    (frame *)pdc_malloc_tmp(pdc,
                                            pdc_mul_size(pdc, (size_t)cap * 2, sizeof(frame),
                                                         "pdf_tagged_import_find_topmost"),
                                            "pdf_tagged_import_find_topmost", nullptr, nullptr);
                memcpy(s, stack, sizeof(frame) * (size_t)cap);
                stack = s;
                cap *= 2;
            }
            stack[depth++] = {kid, 0};
            continue;
        }
        for (int g = 0; g < imp->items[kid].npages; ++g)
        {
            int page = imp->items[kid].pages[g];
            int e = map_get(&index, page, -1);
            if (e == -1)
            {
                pdf_tagged_grow_t(p, &imp->pages, &imp->pagecap, imp->npages, 8,
                                  "pdf_tagged_import_find_topmost");
                e = imp->npages;
                imp->pages[e] = {page, nullptr, 0, 0, 0, 0};
                imp->npages++;
                map_put(pdc, &index, page, e);
            }
            tag_import_page *pe = &imp->pages[e];
            pdf_tagged_grow_t(p, &pe->items, &pe->cap, pe->n, 4, "pdf_tagged_import_find_topmost");
            pe->items[pe->n++] = kid;
            imp->items[kid].topmost = 1;
            pdc_logg_cond(pdc, 3, trc_tagging, "\t Topmost item %s found: id %d,  page id: %d\n",
                          pdf_tagged_import_item_name(imp, kid), imp->items[kid].objid, page);
        }
    }
}

int compare_pages(const void *a, const void *b)
{
    return compare_ids(&static_cast<const tag_import_page *>(a)->pageid,
                       &static_cast<const tag_import_page *>(b)->pageid);
}

int compare_slots(const void *a, const void *b)
{
    const tag_import_slot *x = static_cast<const tag_import_slot *>(a);
    const tag_import_slot *y = static_cast<const tag_import_slot *>(b);
    if (x->page != y->page)
        return x->page < y->page ? -1 : 1;
    if (x->item != y->item)
        return x->item < y->item ? -1 : 1;
    return x->seq < y->seq ? -1 : x->seq > y->seq;
}

// The slots of every element's kids and references by page, and each page's range of them:
// a page's walks visit only what lies on it, however many pages an element spans. As many
// slots as the elements' page sets and references hold. Raises 1000.
void collect_slots(PDF *p, pdf_tag_import *imp)
{
    pdc_core *pdc = p->pdc;
    size_t n = 0;
    for (int i = 1; i < imp->nitems; ++i)
    {
        const tag_import_item *it = &imp->items[i];
        n += (size_t)it->nmc;
        for (int c = 0; c < it->nkids; ++c)
            n += (size_t)imp->items[it->kids[c]].npages;
    }
    if (n == 0)
        return;
    // slots are counted in ints
    if (n > (size_t)INT_MAX)
    {
        pdc_error(pdc, 1000, "pdf_tagged_import_slots", pdc_errprintf(pdc, "%zu", n), nullptr,
                  nullptr);
        return;
    }
    imp->slots = (tag_import_slot *)pdc_malloc(
        pdc, pdc_mul_size(pdc, n, sizeof(tag_import_slot), "pdf_tagged_import_slots"),
        "pdf_tagged_import_slots");
    size_t s = 0;
    for (int i = 1; i < imp->nitems; ++i)
    {
        const tag_import_item *it = &imp->items[i];
        for (int m = 0; m < it->nmc; ++m)
            imp->slots[s++] = {it->mc[m].page, i, it->mc[m].seq, -1 - m};
        for (int c = 0; c < it->nkids; ++c)
        {
            const tag_import_item *kid = &imp->items[it->kids[c]];
            for (int g = 0; g < kid->npages; ++g)
                imp->slots[s++] = {kid->pages[g], i, kid->seq, it->kids[c]};
        }
    }
    imp->nslots = (int)n;
    qsort(imp->slots, n, sizeof(tag_import_slot), compare_slots);
    while (imp->nslots_nopage < imp->nslots && imp->slots[imp->nslots_nopage].page == -1)
        imp->nslots_nopage++;
    // both sorted by page: one pass gives every page its range
    int at = imp->nslots_nopage;
    for (int e = 0; e < imp->npages; ++e)
    {
        tag_import_page *pe = &imp->pages[e];
        while (at < imp->nslots && imp->slots[at].page < pe->pageid)
            ++at;
        pe->first = at;
        while (at < imp->nslots && imp->slots[at].page == pe->pageid)
            ++at;
        pe->end = at;
    }
}

// The pages on which an element other than the root lies, sorted and each once, so that a
// page's opening looks its own page up instead of going over every element.
void collect_element_pages(PDF *p, pdf_tag_import *imp)
{
    int n = 0;
    auto add = [&](int page)
    {
        if (page == -1)
            return;
        pdf_tagged_grow_t(p, &imp->onpages, &imp->onpagecap, n, 8, "pdf_tagged_import_start");
        imp->onpages[n++] = page;
    };
    for (int i = 1; i < imp->nitems; ++i)
    {
        const tag_import_item *it = &imp->items[i];
        if (it->removed || it->content <= 0)
            continue;
        // the pages pdf_tagged_import_item_on_page answers 1 for
        if (it->npages > 0)
            for (int g = 0; g < it->npages; ++g)
                add(imp->items[i].pages[g]);
        else if (it->nmc > 0)
            for (int m = 0; m < it->nmc; ++m)
                add(imp->items[i].mc[m].page);
        else
            add(it->pageid);
    }
    imp->nonpages = sort_unique(imp->onpages, n);
}

// Fills a new import from its source. Raises the option, query and reader errors and 1000.
void fill_import(PDF *p, pdf_tag_import *imp, wex_korb *k, const char *processtags)
{
    pdc_core *pdc = p->pdc;
    if (processtags != nullptr && *processtags != 0)
    {
        pdc_option_result *res =
            pdc_parse_optionlist(pdc, processtags, pdf_processtags_options, pdc_true);
        pdc_get_optvalues("removeOBJRparent", res, &imp->remove_objr, nullptr);
    }
    if (korb_getnum(k, "type:/Root/Lang") == korb_t_string)
        imp->catlang = pdc_strdup(pdc, korb_getstr(k, "/Root/Lang"));
    imp->rolemapid = (int)korb_getnum(k, "korbid:/Root/StructTreeRoot/RoleMap");
    if (imp->rolemapid != -1)
        import_rolemap(p, imp, k);
    if (korb_getnum(k, "type:/Root/StructTreeRoot/K") == korb_t_null)
        return;
    read_tree(p, imp, k);
    if (imp->nitems == 0)
        return;
    map_pages_by_parent_tree(p, imp, k);
    collect_pages(p, imp);
    mark_headings(imp);
    if (imp->items[0].nkids > 0)
        find_topmost(p, imp);
    if (imp->npages > 1)
        qsort(imp->pages, (size_t)imp->npages, sizeof(tag_import_page), compare_pages);
    collect_slots(p, imp);
    collect_element_pages(p, imp);
    collect_streams(p, imp);
}

} // namespace

// ---- shared with the page operations ------------------------------------------------------------

int pdf_tagged_append_role(PDF *p, pdf_role_entry **roles, int *count, int *cap, const char *name,
                           const char *mapped, int code, int category)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_grow_t(p, roles, cap, *count, 8, "pdf_tagged_import_rolemap");
    pdf_role_entry *e = &(*roles)[*count];
    memset(e, 0, sizeof *e);
    e->code = code;
    e->category = category;
    // counted once the name exists: the cleanup frees what a counted entry holds
    e->name = pdc_strdup(pdc, name);
    ++*count;
    e->mapped = pdc_strdup(pdc, mapped);
    return *count - 1;
}

pdf_tag_import *pdf_tagged_find_import(PDF *p, int doc)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return nullptr;
    for (int i = 0; i < t->import_count; ++i)
        if (t->imports[i]->doc == doc)
        {
            pdf_tag_import *imp = t->imports[i];
            // the tags of the elements follow the role map of the document being written
            if (!imp->resolved && p->document != nullptr)
            {
                for (int e = 1; e < imp->nitems; ++e)
                    resolve_tag(p, imp, e);
                mark_headings(imp);
                imp->resolved = 1;
            }
            return imp;
        }
    return nullptr;
}

const pdf_role_entry *pdf_tagged_import_role_conflict(PDF *p, const pdf_role_entry *e)
{
    const pdf_role_entry *d = pdf_tagged_find_role_map(p, e->name);
    if (d == nullptr || pdc_strcmp(d->mapped, e->mapped) == 0)
        return nullptr;
    // the same standard type by another name (a chain the source resolved) is no conflict
    if (e->category != tag_unknown && d->category == e->category && d->code == e->code)
        return nullptr;
    return d;
}

wex_korb *pdf_tagged_import_korb(PDF *p, const pdf_tag_import *imp)
{
    return pdf_get_wex_korb(p, imp->doc);
}

const char *pdf_tagged_import_filename(PDF *p, const pdf_tag_import *imp)
{
    return wex_get_filename(pdf_wexdoc_of(p, imp->doc)->ctx);
}

int pdf_tagged_import_page_id(PDF *p, const pdf_tag_import *imp, int pageno)
{
    return (int)korb_getnum(pdf_tagged_import_korb(p, imp), "korbid:pages[%d]", pageno - 1);
}

const char *pdf_tagged_import_item_name(const pdf_tag_import *imp, int i)
{
    const tag_import_item *it = &imp->items[i];
    if (it->category == tag_treeroot && i == 0)
        return "StructTreeRoot";
    return it->tagname != nullptr ? it->tagname : "";
}

int pdf_tagged_import_refers_to_stream(const pdf_tag_import *imp, int stream)
{
    return imp->nstreams > 0 && bsearch(&stream, imp->streams, (size_t)imp->nstreams, sizeof(int),
                                        compare_ids) != nullptr;
}

int pdf_tagged_import_item_on_page(const pdf_tag_import *imp, int i, int pageid)
{
    const tag_import_item *it = &imp->items[i];
    if (it->npages > 0)
        return bsearch(&pageid, it->pages, (size_t)it->npages, sizeof(int), compare_ids) != nullptr;
    if (it->nmc > 0)
    {
        for (int m = 0; m < it->nmc; ++m)
            if (it->mc[m].page == pageid)
                return 1;
        return 0;
    }
    return it->pageid == pageid;
}

tag_import_page *pdf_tagged_import_page_entry(pdf_tag_import *imp, int pageid)
{
    if (imp->npages == 0)
        return nullptr;
    tag_import_page key = {pageid, nullptr, 0, 0, 0, 0};
    tag_import_page *pe = (tag_import_page *)bsearch(&key, imp->pages, (size_t)imp->npages,
                                                     sizeof(tag_import_page), compare_pages);
    return pe != nullptr && pe->n > 0 ? pe : nullptr;
}

int pdf_tagged_import_page_unmapped(const pdf_tag_import *imp, int pageid)
{
    return imp->nunmapped > 0 && bsearch(&pageid, imp->unmapped, (size_t)imp->nunmapped,
                                         sizeof(int), compare_ids) != nullptr;
}

int pdf_tagged_import_page_has_elements(const pdf_tag_import *imp, int pageid)
{
    return imp->nonpages > 0 && bsearch(&pageid, imp->onpages, (size_t)imp->nonpages, sizeof(int),
                                        compare_ids) != nullptr;
}

namespace
{

// The slots of `item` in [first, end), a range sorted by element.
void item_range(const tag_import_slot *slots, int first, int end, int item,
                const tag_import_slot **from, const tag_import_slot **to)
{
    int lo = first, hi = end;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (slots[mid].item < item)
            lo = mid + 1;
        else
            hi = mid;
    }
    int e = lo;
    while (e < end && slots[e].item == item)
        ++e;
    *from = slots + lo;
    *to = slots + e;
}

} // namespace

void pdf_tagged_import_run(const pdf_tag_import *imp, int item, int pageid, tag_import_run *r)
{
    *r = {nullptr, nullptr, nullptr, nullptr};
    if (imp->slots == nullptr)
        return;
    item_range(imp->slots, 0, imp->nslots_nopage, item, &r->b, &r->be);
    const tag_import_page key = {pageid, nullptr, 0, 0, 0, 0};
    const tag_import_page *pe =
        imp->npages == 0 ? nullptr
                         : (const tag_import_page *)bsearch(&key, imp->pages, (size_t)imp->npages,
                                                            sizeof(tag_import_page), compare_pages);
    if (pe != nullptr)
        item_range(imp->slots, pe->first, pe->end, item, &r->a, &r->ae);
}

const tag_import_slot *pdf_tagged_import_run_next(tag_import_run *r)
{
    const bool a = r->a != r->ae, b = r->b != r->be;
    if (a && (!b || r->a->seq < r->b->seq))
        return r->a++;
    if (b)
        return r->b++;
    return nullptr;
}

int pdf_tagged_import_has_heading(const pdf_tag_import *imp, int i)
{
    return imp->items[i].heading;
}

const char *pdf_tagged_import_get_lang(const pdf_tag_import *imp, int i)
{
    for (int a = i; a >= 0; a = imp->items[a].parent)
        if (imp->items[a].lang != nullptr)
            return imp->items[a].lang;
    return imp->catlang;
}

// ---- start and stop ----------------------------------------------------------------------------

int pdf_tagged_import_start(PDF *p, int doc, int checktags, const char *processtags)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return 0;
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    wex_korb *k = d->korb;
    if (k == nullptr)
        return 0;
    int root = (int)korb_getnum(k, "korbid:/Root/StructTreeRoot");
    if (root == -1)
        return 0;
    pdc_logg_cond(pdc, 3, trc_tagging, "\tStart import of %s: optlist={%s}\n",
                  wex_get_filename(d->ctx), processtags != nullptr ? processtags : "");
    // room in the list first: once filled, the record goes in without a failure
    pdf_tagged_grow_t(p, &t->imports, &t->import_capacity, t->import_count, 4,
                      "pdf_tagged_import_start");
    pdc_try_room(pdc);
    pdf_tag_import *volatile imp =
        (pdf_tag_import *)pdc_calloc(pdc, sizeof(pdf_tag_import), "pdf_tagged_import_start");
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        imp->doc = doc;
        imp->checktags = checktags;
        imp->remove_objr = 1;
        imp->rootid = root;
        imp->rolemapid = -1;
        fill_import(p, imp, k, processtags);
        imp->resolved = p->document != nullptr;
    }
    if (pdc_catch_intern(pdc))
    {
        free_import(p, imp);
        pdc_rethrow(pdc);
        return 0;
    }
    t->imports[t->import_count++] = imp;
    return 1;
}

int pdf_tagged_import_stop(PDF *p, int doc)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return 0;
    for (int i = 0; i < t->import_count; ++i)
        if (t->imports[i]->doc == doc)
        {
            pdc_logg_cond(p->pdc, 3, trc_tagging, "\tStop import of %s\n",
                          pdf_tagged_import_filename(p, t->imports[i]));
            free_import(p, t->imports[i]);
            memmove(&t->imports[i], &t->imports[i + 1],
                    sizeof(pdf_tag_import *) * (size_t)(t->import_count - i - 1));
            t->import_count--;
            // its pages in templates bring no structure once the source is gone
            int kept = 0;
            for (int k = 0; k < t->tpl_count; ++k)
                if (t->tpl_pages[k].doc != doc)
                    t->tpl_pages[kept++] = t->tpl_pages[k];
            t->tpl_count = kept;
            return 1;
        }
    return 0;
}

void pdf_tagged_end_imports(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return;
    for (int i = 0; i < t->import_count; ++i)
        free_import(p, t->imports[i]);
    pdf_tagged_free_array(p->pdc, t->imports, t->import_count, t->import_capacity);
}

void pdf_tagged_imports_end_document(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return;
    // the XObjects belong to the document that ended: their numbers come back in the next
    for (int i = 0; i < t->import_count; ++i)
    {
        t->imports[i]->nopened = 0;
        t->imports[i]->nforms = 0;
        // the next document has a role map of its own
        t->imports[i]->resolved = 0;
    }
}
