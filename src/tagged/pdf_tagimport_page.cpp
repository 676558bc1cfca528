// Structure import of source documents, pages: the checks when a page of a tagged source is
// opened with its structure, the registration of its Form XObject, the page queries, and
// the structure items made when the page is placed. Refusals are recorded messages with
// the answer 0; the caller raises them.
#include "tagged/pdf_tagimport_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "image/pdf_image.h"
#include "korb/korb.h"
#include "core/pdc_keyword.h"
#include "pdfimport/pdf_wex.h"
#include "pdfimport/wex_import.h"
#include "pdfread/pdp_reader.h"

namespace
{

constexpr pdc_option_def pdf_tagged_import_info_options[] = {
    {"index", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_tagged_import_info_options));

const char *num_text(PDF *p, int n)
{
    return pdc_errprintf(p->pdc, "%d", n);
}

// The import of doc in tagged output, else null; also before the first item is begun, so
// that a page opened early keeps its structure. Raises 1118 for a bad handle.
pdf_tag_import *import_of(PDF *p, int doc)
{
    if (!pdf_tagged_is_active(p) || p->tagged_state->import_count == 0)
        return nullptr;
    pdf_wexdoc_of(p, doc);
    return pdf_tagged_find_import(p, doc);
}

// Whether the source has a structure with content.
bool has_structure(const pdf_tag_import *imp)
{
    return imp != nullptr && imp->nitems > 0 && imp->items[0].content > 0;
}

// The first entry of the opened-object list (sorted by XObject) not below xobject.
int opened_slot(const pdf_tag_import *imp, int xobject)
{
    int lo = 0, hi = imp->nopened;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (imp->opened[mid].xobject < xobject)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

tag_import_obj *find_opened(pdf_tag_import *imp, int xobject)
{
    int at = opened_slot(imp, xobject);
    return at < imp->nopened && imp->opened[at].xobject == xobject ? &imp->opened[at] : nullptr;
}

// Forgets the forms of an opening that did not get through: their copies went with it.
void drop_uncommitted_forms(pdf_tag_import *imp)
{
    int n = 0;
    for (int i = 0; i < imp->nforms; ++i)
        if (imp->forms[i].committed)
            imp->forms[n++] = imp->forms[i];
    imp->nforms = n;
    imp->opening = 0;
}

// Visits element `start` and its descendants on page `pageid` that `keep` admits, holders
// before their kids, until `f` answers false; answers whether every visit answered true.
// Only the slots of the page are looked at.
template <typename K, typename F>
bool walk_kept(const pdf_tag_import *imp, int start, int pageid, K keep, F f)
{
    // records nest no deeper than the reading allowed
    tag_import_run stack[TAG_IMPORT_MAX_DEPTH + 2];
    int depth = 0;
    if (!f(start))
        return false;
    pdf_tagged_import_run(imp, start, pageid, &stack[depth++]);
    while (depth > 0)
    {
        const tag_import_slot *s = pdf_tagged_import_run_next(&stack[depth - 1]);
        if (s == nullptr || depth == TAG_IMPORT_MAX_DEPTH + 2)
        {
            --depth;
            continue;
        }
        if (s->ref < 0 || !keep(s->ref))
            continue;
        if (!f(s->ref))
            return false;
        pdf_tagged_import_run(imp, s->ref, pageid, &stack[depth++]);
    }
    return true;
}

// Whether element i holds marked content on the page: an element without any (an empty
// /K, references that name nothing) is on no page, whatever its /Pg says.
bool content_on(const pdf_tag_import *imp, int i, int pageid)
{
    const tag_import_item *it = &imp->items[i];
    return !it->removed && it->content > 0 && pdf_tagged_import_item_on_page(imp, i, pageid);
}

// The same over the descendants with content on the page.
template <typename F> bool walk_page(const pdf_tag_import *imp, int start, int pageid, F f)
{
    return walk_kept(
        imp, start, pageid, [&](int kid) { return content_on(imp, kid, pageid); }, f);
}

// The same from each topmost element of the page that `keep` admits, in source order: the
// page's elements are reached through its own list, never through the rest of the tree.
template <typename K, typename F> bool walk_topmost(pdf_tag_import *imp, int pageid, K keep, F f)
{
    const tag_import_page *pe = pdf_tagged_import_page_entry(imp, pageid);
    for (int n = 0; pe != nullptr && n < pe->n; ++n)
        if (keep(pe->items[n]) && !walk_kept(imp, pe->items[n], pageid, keep, f))
            return false;
    return true;
}

// The role mappings the elements of the page use, checked (commit 0) or copied into the
// document's role map (commit 1). 0 with 3076 or 12206 recorded. Raises 1000.
int merge_rolemap(PDF *p, pdf_tag_import *imp, int pageid, int commit)
{
    pdc_core *pdc = p->pdc;
    tag_import_page *pe = pdf_tagged_import_page_entry(imp, pageid);
    if (pe == nullptr)
        return 1;
    const bool ua = pdf_tagged_is_pdfua(p);
    for (int n = 0; n < pe->n; ++n)
    {
        bool ok = walk_page(
            imp, pe->items[n], pageid,
            [&](int i)
            {
                const tag_import_item *it = &imp->items[i];
                if (it->category == tag_treeroot || (it->code == tc_Document && it->nmc == 0) ||
                    it->content <= 0)
                    return true;
                if (it->rm_index == -1)
                {
                    if (ua && it->code == tc_unknown && it->category == tag_unknown)
                    {
                        pdc_set_errmsg(pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES,
                                       it->tagname != nullptr ? it->tagname : "", nullptr, nullptr,
                                       nullptr);
                        return false;
                    }
                    return true;
                }
                // a standard type the source maps is written as the type it leads to
                if (it->rm_source != 0 || it->remapped)
                    return true;
                const pdf_role_entry *e = &imp->roles[it->rm_index];
                // a chain of the source that ends in no standard type maps to none: copied,
                // it would put part of a chain or a circle into the document's role map
                if (e->category == tag_unknown)
                {
                    if (!ua)
                        return true;
                    pdc_set_errmsg(pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES, e->name, nullptr,
                                   nullptr, nullptr);
                    return false;
                }
                // whatever the document's role map holds now, of this source or another
                const pdf_role_entry *d = pdf_tagged_import_role_conflict(p, e);
                if (d != nullptr)
                {
                    if (ua)
                    {
                        pdc_set_errmsg(pdc, PDF_E_TAG_ROLEMAP_CONFLICT_CUSTOM, e->name, d->mapped,
                                       e->mapped, nullptr);
                        return false;
                    }
                    return true;
                }
                if (commit && pdf_tagged_find_role_map(p, e->name) == nullptr)
                {
                    pdf_tagged_state *t = p->tagged_state;
                    pdf_tagged_append_role(p, &t->rolemap, &t->role_count, &t->role_capacity,
                                           e->name, e->mapped, e->code, e->category);
                }
                return true;
            });
        if (!ok)
            return 0;
    }
    return 1;
}

template <typename F> bool walk_placed(pdf_tag_import *imp, int pageid, F f);
bool makes_item(const tag_import_item *it);

// The numbered headings among all the elements the page places, in the order their items
// are made: none in strong structure, and (headings) none that skips a level after the
// document's headings and those before it. 0 with the reason recorded.
int check_heading_levels(PDF *p, pdf_tag_import *imp, int pageid, int headings)
{
    pdf_tagged_state *t = p->tagged_state;
    const int deepest = t->deepest_heading;
    bool ok = walk_placed(imp, pageid,
                          [&](int i)
                          {
                              const tag_import_item *it = &imp->items[i];
                              if (!makes_item(it) || it->code <= tc_H0 || it->code > tc_H0 + 6)
                                  return true;
                              const char *name = pdf_tagged_import_item_name(imp, i);
                              if (pdf_tagged_strong_structure(p))
                              {
                                  pdc_set_errmsg(p->pdc, PDF_E_PDFUA_ELEMENT_NOT_USED, name,
                                                 nullptr, nullptr, nullptr);
                                  return false;
                              }
                              if (!headings)
                                  return true;
                              if (!pdf_tagged_check_ua_heading(p, name, it->code))
                                  return false;
                              if (it->code > t->deepest_heading)
                                  t->deepest_heading = it->code;
                              return true;
                          });
    // the items made from them count for the document's sequence
    t->deepest_heading = deepest;
    return ok ? 1 : 0;
}

// The PDF/UA rules of the page's elements: the language of the topmost (lang) and the
// headings (headings: their levels in the heading sequence of the document). 0 with the
// reason recorded.
int check_pdfua(PDF *p, pdf_tag_import *imp, int pageid, int pageno, int headings, int lang)
{
    pdc_core *pdc = p->pdc;
    tag_import_page *pe = pdf_tagged_import_page_entry(imp, pageid);
    if (pe == nullptr)
        return 1;
    for (int n = 0; n < pe->n; ++n)
    {
        int i = pe->items[n];
        const tag_import_item *it = &imp->items[i];
        const char *name = pdf_tagged_import_item_name(imp, i);
        if (lang && pdf_tagged_import_get_lang(imp, i) == nullptr)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFUA_CANNOT_IMPORT_PAGE_LANGUAGE,
                           pdf_tagged_import_filename(p, imp), num_text(p, pageno), name, nullptr);
            return 0;
        }
        if (it->category == tag_treeroot)
            continue;
        if (!(it->code > tc_H0 && it->code <= tc_H0 + 6) && pdf_tagged_import_has_heading(imp, i) &&
            !pdf_tagged_check_ua_h(p))
            return 0;
    }
    return check_heading_levels(p, imp, pageid, headings);
}

// The nesting rules among the page's elements. 0 with 12218 recorded.
int check_nesting(PDF *p, pdf_tag_import *imp, int pageid, int pageno)
{
    pdc_core *pdc = p->pdc;
    return walk_topmost(imp, pageid, [&](int kid) { return content_on(imp, kid, pageid); },
                     [&](int i)
                     {
                         const tag_import_item *it = &imp->items[i];
                         int h = it->holder;
                         if (h <= 0)
                             return true;
                         const tag_import_item *hi = &imp->items[h];
                         if (pdf_tagged_check_parent_child(p, imp->checktags, 0, it->code,
                                                           it->category, 1, hi->code, hi->category,
                                                           1))
                             return true;
                         pdc_set_errmsg(pdc, PDF_E_TAG_ELEMENT_TYPE_PAGE,
                                        pdf_tagged_import_item_name(imp, h), num_text(p, pageno),
                                        pdf_tagged_import_filename(p, imp),
                                        pdf_tagged_import_item_name(imp, i));
                         return false;
                     })
               ? 1
               : 0;
}

// Whether an element has no type a reader can know: no /S, or one that reaches no standard
// type (no mapping, a mapping to itself or in a circle) and that the document does not map.
bool untyped(PDF *p, const tag_import_item *it)
{
    if (it->tagname == nullptr)
        return true;
    return it->code != tc_Document && it->category == tag_unknown &&
           pdf_tagged_find_role_map(p, it->tagname) == nullptr;
}

// The type name an element is written under when it is no Document: "NonStruct" for one
// without a known type (a checker rejects a type it cannot reach), the standard type a
// source's mapping of a standard type leads to, else its /S.
const char *written_name(PDF *p, const tag_import_item *it)
{
    if (untyped(p, it))
        return "NonStruct";
    const char *name = it->remapped ? pdf_get_reserved_tag(p, it->category, it->code) : nullptr;
    return name != nullptr ? name : it->tagname;
}

// The tag name a placed element gets: "Vlox_Sect" for a Document with content of its
// own (mapped to Sect in the document's role map), the derived name of an element kept
// with an object reference, else its written name. Raises 1000.
const char *placed_name(PDF *p, const tag_import_item *it)
{
    pdc_core *pdc = p->pdc;
    if (it->code == tc_Document)
    {
        if (pdf_tagged_find_role_map(p, "Vlox_Sect") == nullptr)
        {
            pdf_tagged_state *t = p->tagged_state;
            pdf_tagged_append_role(p, &t->rolemap, &t->role_count, &t->role_capacity, "Vlox_Sect",
                                   "Sect", 5, tag_grouping);
        }
        return "Vlox_Sect";
    }
    if (it->tagname != nullptr && it->objref)
        return pdc_strdup_tmp(pdc, pdc_errprintf(pdc, "Vlox_%s_removed", it->tagname));
    return written_name(p, it);
}

// The category an element's item is made with.
int placed_category(PDF *p, const tag_import_item *it, const char *name)
{
    if (it->code == tc_Document || untyped(p, it))
        return tag_grouping;
    // a mapping that contradicts the document's gives way to it
    if (it->category != tag_unknown && it->category != tag_importconflict)
        return it->category;
    pdf_role_entry *e = pdf_tagged_find_role_map(p, name);
    return e != nullptr ? e->category : tag_unknown;
}

// One entry of the source at `vpath` appended to `list` as an attribute named key (owner as
// given). An array is walked by its own identity, so that each element costs the same
// however long the array. Raises the query's errors and 1000.
void read_property(PDF *p, pdf_item_attributes *list, wex_korb *k, const char *vpath,
                   const char *key, int owner)
{
    pdc_core *pdc = p->pdc;
    auto number_text = [&](double v)
    {
        return pdc_strdup(pdc, v == floor(v) && fabs(v) < 2147483647.0
                                   ? pdc_errprintf(pdc, "%d", (int)v)
                                   : pdc_errprintf(pdc, "%f", v));
    };
    int type = (int)korb_getnum(k, "type:%s", vpath);
    switch (type)
    {
    case korb_t_number:
        pdf_add_attribute(p, list, key, number_text(korb_getnum(k, "%s", vpath)), attr_number,
                          owner);
        break;
    case korb_t_string:
        pdf_add_attribute(p, list, key, pdc_strdup(pdc, korb_getstr(k, "%s", vpath)), attr_text,
                          owner);
        break;
    case korb_t_name:
        pdf_add_attribute(p, list, key, pdc_strdup(pdc, korb_getstr(k, "%s", vpath)), attr_name,
                          owner);
        break;
    case korb_t_array:
    {
        int arr = (int)korb_getnum(k, "korbid:%s", vpath);
        int n = arr < 0 ? 0 : (int)korb_getnum(k, "length:objects[%d]", arr);
        pdf_item_attribute *e = pdf_add_attribute(p, list, key, nullptr, attr_array, owner);
        e->array_count = 0;
        if (n <= 0)
            break;
        e->array = (pdf_attr_value *)pdc_calloc(
            pdc, pdc_mul_size(pdc, (size_t)n, sizeof(pdf_attr_value), "pdf_tagged_import_property"),
            "pdf_tagged_import_property");
        for (int j = 0; j < n; ++j)
        {
            int et = (int)korb_getnum(k, "type:objects[%d][%d]", arr, j);
            pdf_attr_value v = {nullptr, -1};
            if (et == korb_t_string || et == korb_t_name)
                v = {pdc_strdup(pdc, korb_getstr(k, "objects[%d][%d]", arr, j)),
                     et == korb_t_string ? attr_text : attr_name};
            else if (et == korb_t_number)
                v = {number_text(korb_getnum(k, "objects[%d][%d]", arr, j)), attr_number};
            // the entry may have moved while the text was made
            e = &list->entries[list->count - 1];
            e->array[e->array_count++] = v;
        }
        break;
    }
    default:
        break;
    }
}

// The owner code of an /A dictionary's /O.
int attribute_owner(wex_korb *k, int objid)
{
    static constexpr pdc_keyword_entry owners[] = {
        {"Layout", 1},    {"List", 2},      {"PrintField", 3}, {"Table", 4},    {"Link", 5},
        {"XML-1.00", 6},  {"HTML-3.20", 7}, {"HTML-4.01", 8},  {"OEB-1.00", 9}, {"RTF-1.05", 10},
        {"CSS-1.00", 11}, {"CSS-2.00", 12}, {nullptr, 0}};
    if (korb_getnum(k, "type:objects[%d]/O", objid) != korb_t_name)
        return 13;
    int code = pdc_get_keycode(korb_getstr(k, "objects[%d]/O", objid), owners);
    return code == PDC_KEY_NOTFOUND ? 13 : code;
}

// The entries of attribute dictionary objid appended to `list`. Raises what read_property
// raises.
void read_attribute_dict(PDF *p, pdf_item_attributes *list, wex_korb *k, int objid)
{
    if (objid < 0)
        return;
    int n = (int)korb_getnum(k, "length:objects[%d]", objid);
    if (n <= 0)
        return;
    int owner = attribute_owner(k, objid);
    for (int i = 0; i < n; ++i)
    {
        const char *key = pdc_strdup_tmp(p->pdc, korb_getstr(k, "objects[%d]/[%d].key", objid, i));
        if (strcmp(key, "O") != 0)
        {
            const char *vpath =
                pdc_strdup_tmp(p->pdc, pdc_errprintf(p->pdc, "objects[%d]/[%d].val", objid, i));
            read_property(p, list, k, vpath, key, owner);
            pdc_free_tmp(p->pdc, (void *)vpath);
        }
        pdc_free_tmp(p->pdc, (void *)key);
    }
}

// The dictionaries of the /A array at `vpath` appended to `list` in order. Their identities
// are taken in one walk of the array first: walking a dictionary between two elements
// would send the array's walk back to its start. Raises what read_property raises.
void read_attribute_array(PDF *p, pdf_item_attributes *list, wex_korb *k, const char *vpath)
{
    pdc_core *pdc = p->pdc;
    int arr = (int)korb_getnum(k, "korbid:%s", vpath);
    int m = arr < 0 ? 0 : (int)korb_getnum(k, "length:objects[%d]", arr);
    if (m <= 0)
        return;
    int *dicts = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)m, sizeof(int), "pdf_tagged_import_attributes"),
        "pdf_tagged_import_attributes", nullptr, nullptr);
    int n = 0;
    for (int j = 0; j < m; ++j)
        if (korb_getnum(k, "type:objects[%d][%d]", arr, j) == korb_t_dict)
            dicts[n++] = (int)korb_getnum(k, "korbid:objects[%d][%d]", arr, j);
    for (int j = 0; j < n; ++j)
        read_attribute_dict(p, list, k, dicts[j]);
    pdc_free_tmp(pdc, dicts);
}

// Puts of the entries of one owner that share a name the last first, in their order, and
// the others after them; the count of the first. The item writes one dictionary an owner,
// and a name given twice there is damage (readers take its last value). Linear in the
// entries. Raises 1000.
int keep_last_of_each_name(PDF *p, pdf_item_attributes *list)
{
    pdc_core *pdc = p->pdc;
    if (list->count < 2)
        return list->count;
    size_t cap = 4;
    while (cap < 2 * (size_t)list->count)
        cap *= 2;
    int *slot = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, cap, sizeof(int), "pdf_tagged_import_attributes"),
        "pdf_tagged_import_attributes", nullptr, nullptr);
    for (size_t h = 0; h < cap; ++h)
        slot[h] = -1;
    char *drop = (char *)pdc_calloc_tmp(pdc, (size_t)list->count, "pdf_tagged_import_attributes",
                                        nullptr, nullptr);
    for (int i = list->count - 1; i >= 0; --i)
    {
        const pdf_item_attribute *e = &list->entries[i];
        size_t h = (size_t)e->owner * 31u;
        for (const char *c = e->name; *c != 0; ++c)
            h = (h ^ (unsigned char)*c) * 16777619u;
        h &= cap - 1;
        while (slot[h] != -1 && (list->entries[slot[h]].owner != e->owner ||
                                 strcmp(list->entries[slot[h]].name, e->name) != 0))
            h = (h + 1) & (cap - 1);
        if (slot[h] != -1)
            drop[i] = 1;
        else
            slot[h] = i;
    }
    pdf_item_attribute *order = (pdf_item_attribute *)pdc_malloc_tmp(
        pdc,
        pdc_mul_size(pdc, (size_t)list->count, sizeof(pdf_item_attribute),
                     "pdf_tagged_import_attributes"),
        "pdf_tagged_import_attributes", nullptr, nullptr);
    int kept = 0, n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < list->count; ++i)
            if (drop[i] == pass)
            {
                order[n++] = list->entries[i];
                kept += pass == 0;
            }
    memcpy(list->entries, order, sizeof(pdf_item_attribute) * (size_t)n);
    pdc_free_tmp(pdc, order);
    pdc_free_tmp(pdc, slot);
    pdc_free_tmp(pdc, drop);
    return kept;
}

// Reads the entries element i gives its item (its own and those of its /A dictionaries)
// into the element's record, once: every later placement copies them. A read that raised
// leaves what it had read to the record's cleanup and is made again next time. Raises the
// query's errors and 1000.
void read_element_entries(PDF *p, pdf_tag_import *imp, int i)
{
    pdc_core *pdc = p->pdc;
    tag_import_item *it = &imp->items[i];
    if (it->attrs_read)
        return;
    pdf_free_item_properties(pdc, &it->attrs);
    wex_korb *k = pdf_tagged_import_korb(p, imp);
    static const char *const skipped[] = {"Type", "Pg", "K", "C", "P", "S"};
    const int objid = it->objid;
    int n = (int)korb_getnum(k, "length:objects[%d]", objid);
    for (int e = 0; e < n; ++e)
    {
        const char *key = pdc_strdup_tmp(pdc, korb_getstr(k, "objects[%d]/[%d].key", objid, e));
        bool skip = false;
        for (const char *s : skipped)
            skip = skip || strcmp(key, s) == 0;
        if (!skip)
        {
            const char *vpath =
                pdc_strdup_tmp(pdc, pdc_errprintf(pdc, "objects[%d]/[%d].val", objid, e));
            pdf_item_attributes *list = &imp->items[i].attrs;
            if (strcmp(key, "A") != 0)
                read_property(p, list, k, vpath, key, 0);
            else if (korb_getnum(k, "type:%s", vpath) == korb_t_dict)
                read_attribute_dict(p, list, k, (int)korb_getnum(k, "korbid:%s", vpath));
            else if (korb_getnum(k, "type:%s", vpath) == korb_t_array)
                read_attribute_array(p, list, k, vpath);
            pdc_free_tmp(pdc, (void *)vpath);
        }
        pdc_free_tmp(pdc, (void *)key);
    }
    imp->items[i].attrs_used = keep_last_of_each_name(p, &imp->items[i].attrs);
    imp->items[i].attrs_read = 1;
}

// The pending attributes of element i: for a topmost element the inherited Lang, then the
// element's entries as read once (without Alt and ActualText inside an item that has its
// own). Raises the query's errors and 1000.
void element_attributes(PDF *p, pdf_tag_import *imp, int i)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    read_element_entries(p, imp, i);
    if (!t->pending.taken)
        pdf_free_item_properties(pdc, &t->pending);
    t->pending.entries = nullptr;
    t->pending.count = t->pending.capacity = 0;
    t->pending.taken = 0;
    const tag_import_item *it = &imp->items[i];
    if (it->topmost && it->lang == nullptr)
    {
        const char *lang = it->parent >= 0 ? pdf_tagged_import_get_lang(imp, it->parent) : nullptr;
        if (lang != nullptr)
            pdf_add_attribute(p, &t->pending, "Lang", pdc_strdup(pdc, lang), attr_text, 0);
    }
    for (int e = 0; e < imp->items[i].attrs_used; ++e)
    {
        const pdf_item_attribute *a = &imp->items[i].attrs.entries[e];
        if (imp->alt_flag && (strcmp(a->name, "Alt") == 0 || strcmp(a->name, "ActualText") == 0))
        {
            pdc_logg_cond(pdc, 4, trc_tagging, "\t Skip property %s for imported item\n", a->name);
            continue;
        }
        pdf_item_attribute *c = pdf_add_attribute(
            p, &t->pending, a->name, a->value != nullptr ? pdc_strdup(pdc, a->value) : nullptr,
            a->type, a->owner);
        if (a->array_count < 0)
            continue;
        c->array_count = 0;
        if (a->array_count == 0)
            continue;
        c->array = (pdf_attr_value *)pdc_calloc(pdc,
                                                pdc_mul_size(pdc, (size_t)a->array_count,
                                                             sizeof(pdf_attr_value),
                                                             "pdf_tagged_import_property"),
                                                "pdf_tagged_import_property");
        for (int j = 0; j < a->array_count; ++j)
        {
            const pdf_attr_value *v = &imp->items[i].attrs.entries[e].array[j];
            c->array[j] = {v->text != nullptr ? pdc_strdup(pdc, v->text) : nullptr, v->type};
            c->array_count = j + 1;
        }
    }
}

// Whether element i makes an item of its own: not the root, no Document without content of
// its own, nothing dissolved.
bool makes_item(const tag_import_item *it)
{
    return it->category != tag_treeroot && !(it->code == tc_Document && it->nmc == 0);
}

// Whether element i is placed on the page at all.
bool placed_on(const pdf_tag_import *imp, int i, int pageid)
{
    const tag_import_item *it = &imp->items[i];
    if (i != 0 ? !content_on(imp, i, pageid) : !pdf_tagged_import_item_on_page(imp, i, pageid))
        return false;
    return !(it->objref && it->nmc == 0);
}

// The items of the page's elements under the active item, with the marked content of the
// XObject `xobject` under parent-tree key ptkey. Raises the item errors and 1000.
void place_elements(PDF *p, pdf_tag_import *imp, int pageid, int xobject, int ptkey)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    wex_context *ctx = pdf_wexdoc_of(p, imp->doc)->ctx;
    struct frame
    {
        int item;
        tag_import_run run; // its kids and references on the page
        int saved, cur, own;
    };
    frame stack[TAG_IMPORT_MAX_DEPTH + 2];
    int depth = 0;
    int page = pdf_get_curpage_id(p);
    auto enter = [&](int i)
    {
        const tag_import_item *it = &imp->items[i];
        frame f = {i, {nullptr, nullptr, nullptr, nullptr}, t->active, t->active, 0};
        pdf_tagged_import_run(imp, i, pageid, &f.run);
        if (makes_item(it))
        {
            element_attributes(p, imp, i);
            it = &imp->items[i];
            const char *name = placed_name(p, it);
            pdc_logg_cond(pdc, 4, trc_tagging, "\t Create imported item %s\n", name);
            pdf_item_props props = {-1, -1};
            f.cur = pdf_begin_parsed_item(p, name, &props, placed_category(p, it, name), 0, 1);
            pdf_item_at(p, f.cur)->ptree_key = ptkey;
            f.own = 1;
        }
        stack[depth++] = f;
    };
    auto place_from = [&]()
    {
        while (depth > 0)
        {
            frame *f = &stack[depth - 1];
            const tag_import_slot *s = pdf_tagged_import_run_next(&f->run);
            if (s != nullptr && s->ref < 0)
            {
                const tag_import_mc mc = imp->items[f->item].mc[-1 - s->ref];
                int stream = xobject;
                if (mc.stream != -1)
                {
                    // marked content of a form the page's resources brought along: kept where
                    // the form's copy has a parent-tree entry of its own (one copied before,
                    // without structure, has none)
                    stream = mc.stream > 0 && mc.stream < wex_get_srcfile(ctx)->size
                                 ? wex_xref_get_outid(ctx, mc.stream)
                                 : 0;
                    int key = stream > 0 ? pdf_tagged_import_stream_key(p, stream) : -1;
                    if (key < 0)
                        continue;
                    pdf_tagged_place_parenttree_slot(p, key);
                }
                pdf_struct_item *cur = pdf_item_at(p, f->cur);
                pdf_tagged_grow_t(p, &cur->mc, &cur->mc_capacity, cur->mc_count, 4,
                                  "pdf_tagged_import_page_item");
                cur->mc[cur->mc_count++] = {page, stream, mc.mcid, 1, nullptr, 0};
                pdf_add_child_category(p, f->cur, kid_mc);
                pdc_logg_cond(pdc, 4, trc_tagging, "\t Add MC %d for imported item %s\n", mc.mcid,
                              pdf_tagged_import_item_name(imp, f->item));
                continue;
            }
            if (s != nullptr)
            {
                int kid = s->ref;
                if (placed_on(imp, kid, pageid) && depth < TAG_IMPORT_MAX_DEPTH + 2)
                {
                    pdc_logg_cond(pdc, 4, trc_tagging, "\t Found kid for imported item %s: %s id: %d\n",
                                  pdf_tagged_import_item_name(imp, f->item),
                                  pdf_tagged_import_item_name(imp, kid), imp->items[kid].objid);
                    enter(kid);
                }
                continue;
            }
            if (f->own)
                pdf_item_at(p, f->cur)->closed = 1;
            t->active = f->saved;
            --depth;
        }
    };
    // from each topmost element of the page, in source order: the items they make become
    // kids of the active item as if reached from the root
    const tag_import_page *pe = pdf_tagged_import_page_entry(imp, pageid);
    for (int n = 0; pe != nullptr && n < pe->n; ++n)
        if (placed_on(imp, pe->items[n], pageid))
        {
            enter(pe->items[n]);
            place_from();
        }
}

// The elements of the page that become kids of the active item, checked against it before
// anything is made. Raises 3008 and the nesting errors.
void check_topmost_parents(PDF *p, pdf_tag_import *imp, int pageid)
{
    tag_import_page *pe = pdf_tagged_import_page_entry(imp, pageid);
    for (int n = 0; pe != nullptr && n < pe->n; ++n)
    {
        int i = pe->items[n];
        const tag_import_item *it = &imp->items[i];
        if (!placed_on(imp, i, pageid) || !makes_item(it))
            continue;
        const char *name = it->code == tc_Document ? "Vlox_Sect" : written_name(p, it);
        int code = tc_unknown;
        int cat = placed_category(p, it, name);
        if (cat != tag_unknown)
            pdf_tagged_item_category(p, name, &code);
        pdf_tagged_check_item_parent(p, name, code, cat, 1);
    }
}

// Visits the elements that placing the page makes items of or gives marked content to,
// from the root, until `f` answers false.
template <typename F> bool walk_placed(pdf_tag_import *imp, int pageid, F f)
{
    return walk_topmost(imp, pageid, [&](int kid) { return placed_on(imp, kid, pageid); }, f);
}

// Reads every entry that placing the page's elements reads, so that a damaged one refuses
// the page at its opening instead of failing a placement halfway through its items: 1, or 0
// with the error recorded. Raises 1000; the pending attributes stay as they were.
int read_placed_entries(PDF *p, pdf_tag_import *imp, int pageid)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    // a level that cannot be opened raises before the state below is set aside
    pdc_try_room(pdc);
    const pdf_item_attributes saved = t->pending;
    const int alt = imp->alt_flag;
    // whatever item the page is placed in, Alt and ActualText included
    imp->alt_flag = 0;
    t->pending = {1, 0, 0, nullptr};
    auto restore = [&]()
    {
        if (!t->pending.taken)
            pdf_free_item_properties(pdc, &t->pending);
        t->pending = saved;
        imp->alt_flag = alt;
    };
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        walk_placed(imp, pageid,
                    [&](int i)
                    {
                        if (makes_item(&imp->items[i]))
                            element_attributes(p, imp, i);
                        return true;
                    });
    }
    if (pdc_catch_intern(pdc))
    {
        restore();
        pdc_check_rethrow(pdc);
        return 0;
    }
    restore();
    return 1;
}

} // namespace

// ---- opening ------------------------------------------------------------------------------------

namespace
{
// Whether a topmost element of the page, or an element with content on no known page, got
// there through a /Pg that names no page. Does not raise.
bool damaged_page_links(pdf_tag_import *imp, int pageid)
{
    const tag_import_page *pe = pdf_tagged_import_page_entry(imp, pageid);
    for (int n = 0; pe != nullptr && n < pe->n; ++n)
        if (imp->items[pe->items[n]].badpage)
            return true;
    for (int i = 0; imp->pageless > 0 && i < imp->nitems; ++i)
    {
        const tag_import_item *it = &imp->items[i];
        for (int m = 0; it->badpage && m < it->nmc; ++m)
            if (it->mc[m].page == -1)
                return true;
    }
    return false;
}
} // namespace

int pdf_tagged_check_page_import(PDF *p, const char *filename, int doc, int pageno)
{
    pdc_core *pdc = p->pdc;
    if (!pdf_tagged_is_active(p))
        return 1;
    pdf_wexdoc_of(p, doc);
    pdf_tag_import *imp = pdf_tagged_find_import(p, doc);
    if (imp == nullptr)
    {
        // untagged content breaks PDF/UA, whatever other sources were opened
        if (pdf_tagged_is_pdfua(p))
        {
            pdc_set_errmsg(pdc, PDF_E_PDFUA_CANNOT_IMPORT_PAGE_TAGGED, num_text(p, pageno),
                           filename, nullptr, nullptr);
            return 0;
        }
        return 1;
    }
    if (!has_structure(imp))
        return 1;
    int pageid = pdf_tagged_import_page_id(p, imp, pageno);
    // content of the tree on no known page may be this page's: placed as untagged content
    // it would fail only where it is placed, so the page is refused now
    if ((imp->pageless > 0 || pdf_tagged_import_page_unmapped(imp, pageid)) &&
        !pdf_tagged_import_page_has_elements(imp, pageid))
    {
        wex_set_errmsg(pdf_wexdoc_of(p, doc)->ctx, 4302, "pdf_tagged_import", "2");
        return 0;
    }
    // an element whose /Pg names no page stands where the damage put it: on top of the page
    // its structure could only fail where it is placed, and content it holds on no known page
    // would be drawn without its element, so the page is refused now
    if (damaged_page_links(imp, pageid))
    {
        wex_set_errmsg(pdf_wexdoc_of(p, doc)->ctx, 4302, "pdf_tagged_import", "2");
        return 0;
    }
    if (!merge_rolemap(p, imp, pageid, 0))
        return 0;
    if (pdf_tagged_is_pdfua(p) && !check_pdfua(p, imp, pageid, pageno, 0, 1))
        return 0;
    if ((imp->checktags != 0 || pdf_tagged_is_pdfua(p)) && imp->items[0].nkids > 0 &&
        !check_nesting(p, imp, pageid, pageno))
        return 0;
    return read_placed_entries(p, imp, pageid);
}

int pdf_tagged_prepare_page_import(PDF *p, int doc, int pageno, int xobject)
{
    pdf_tag_import *imp = import_of(p, doc);
    if (imp == nullptr)
        return 0;
    if (xobject != -1)
    {
        tag_import_obj *o = find_opened(imp, xobject);
        if (o != nullptr && !o->usetags)
            return 0;
    }
    if (xobject == -1)
        drop_uncommitted_forms(imp);
    if (!has_structure(imp))
        return 0;
    int pageid = pdf_tagged_import_page_id(p, imp, pageno);
    if (!pdf_tagged_import_page_has_elements(imp, pageid))
        return 0;
    // its XObject is made next: the forms it draws are keyed as they are copied
    if (xobject == -1)
        imp->opening = pageno;
    return 1;
}

int pdf_tagged_import_form_key(PDF *p, wex_context *ctx, int objnum)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !pdf_tagged_is_active(p))
        return -1;
    for (int n = 0; n < t->import_count; ++n)
    {
        pdf_tag_import *imp = t->imports[n];
        if (imp->opening == 0 || pdf_wexdoc_of(p, imp->doc)->ctx != ctx)
            continue;
        // the page's XObject is being written with its structure only while it has its key
        int pagekey = wex_find_page(ctx, imp->opening)->structparents;
        if (pagekey < 0 || !pdf_tagged_import_refers_to_stream(imp, objnum))
            return -1;
        pdf_tagged_grow_t(p, &imp->forms, &imp->formcap, imp->nforms, 4,
                          "pdf_tagged_import_form_key");
        int key = pdf_tagged_add_parenttree_slot(p);
        imp->forms[imp->nforms++] = {objnum, wex_xref_get_outid(ctx, objnum), key, pagekey, 0};
        return key;
    }
    return -1;
}

int pdf_tagged_import_stream_key(PDF *p, int stream)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    for (int n = 0; t != nullptr && n < t->import_count; ++n)
    {
        const pdf_tag_import *imp = t->imports[n];
        for (int i = 0; i < imp->nforms; ++i)
            if (imp->forms[i].outid == stream && imp->forms[i].committed)
                return imp->forms[i].key;
    }
    return -1;
}

int pdf_tagged_page_xobject_reusable(PDF *p, int doc, int pageno, int xobject, int usetags,
                                     const char *filename)
{
    pdf_tag_import *imp = import_of(p, doc);
    if (imp == nullptr)
        return 1;
    const tag_import_obj *o = find_opened(imp, xobject);
    if (o == nullptr || o->pageid != pdf_tagged_import_page_id(p, imp, pageno) ||
        !(o->usetags || usetags))
        return 1;
    pdc_set_errmsg(p->pdc, PDF_E_TAG_PAGE_TAGGED_PDF, num_text(p, pageno), filename, nullptr,
                   nullptr);
    return 0;
}

int pdf_tagged_register_page_xobject(PDF *p, int doc, int pageno, int xobject, int usetags,
                                     int ptkey, const char *filename)
{
    pdf_tag_import *imp = import_of(p, doc);
    if (imp == nullptr)
        return 1;
    int pageid = pdf_tagged_import_page_id(p, imp, pageno);
    if (find_opened(imp, xobject) != nullptr)
        return pdf_tagged_page_xobject_reusable(p, doc, pageno, xobject, usetags, filename);
    // the page's mappings and forms join the document only now that the page is there
    if (usetags && ptkey >= 0)
        merge_rolemap(p, imp, pageid, 1);
    pdf_tagged_grow_t(p, &imp->opened, &imp->openedcap, imp->nopened, 8,
                      "pdf_tagged_register_page_xobject");
    // XObjects are numbered as they are made: the new one almost always goes last
    int at = opened_slot(imp, xobject);
    memmove(&imp->opened[at + 1], &imp->opened[at],
            sizeof(tag_import_obj) * (size_t)(imp->nopened - at));
    imp->opened[at] = {pageid, xobject, usetags && ptkey >= 0, 0, ptkey};
    imp->nopened++;
    imp->opening = 0;
    for (int i = 0; i < imp->nforms; ++i)
        if (imp->forms[i].pagekey == ptkey && ptkey >= 0)
            imp->forms[i].committed = 1;
    return 1;
}

// ---- placing --------------------------------------------------------------------------------

int pdf_tagged_import_placed_page(PDF *p, int doc, int pageno, int xobject, const char *docname)
{
    pdc_core *pdc = p->pdc;
    pdf_tag_import *imp = pdf_tagged_items_enabled(p) ? import_of(p, doc) : nullptr;
    if (!has_structure(imp) || pdf_get_state(p) != pdf_state_page)
        return 0;
    tag_import_obj *o = find_opened(imp, xobject);
    if (o == nullptr || !o->usetags || o->ptkey < 0)
        return 0;
    if (o->placed)
    {
        pdc_error(pdc, PDF_E_TAG_PAGE_TAGGED_PDF, num_text(p, pageno), docname, nullptr, nullptr);
        return 0;
    }
    int pageid = o->pageid;
    int ptkey = o->ptkey;
    if (pdf_tagged_is_pdfua(p) && !check_pdfua(p, imp, pageid, pageno, 1, 0))
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    check_topmost_parents(p, imp, pageid);
    imp->alt_flag = pdf_tagged_has_alt_or_actualtext(p) != nullptr;
    // the sequence of the active item ends before the XObject is drawn
    pdf_tagged_item_end_mc(p);
    place_elements(p, imp, pageid, xobject, ptkey);
    find_opened(imp, xobject)->placed = 1;
    pdf_tagged_place_parenttree_slot(p, ptkey);
    return 1;
}

namespace
{
// The XObject slot of the template being written, -1 outside template scope. Does not raise.
int current_template(PDF *p)
{
    if (pdf_get_state(p) != pdf_state_template)
        return -1;
    const pdf_image *img = pdf_image_at(p, pdf_current_ppt(p)->owner);
    return img != nullptr ? img->no : -1;
}

void add_template_page(PDF *p, int tpl, int doc, int pageno, int xobject)
{
    pdf_tagged_state *t = p->tagged_state;
    pdf_tagged_grow_t(p, &t->tpl_pages, &t->tpl_capacity, t->tpl_count, 4,
                      "pdf_tagged_template_page");
    t->tpl_pages[t->tpl_count++] = {tpl, doc, pageno, xobject};
}
} // namespace

bool pdf_tagged_defer_import_to_template(PDF *p, int doc, int pageno, int xobject)
{
    int tpl = current_template(p);
    pdf_tag_import *imp = tpl != -1 && pdf_tagged_items_enabled(p) ? import_of(p, doc) : nullptr;
    if (!has_structure(imp))
        return false;
    const tag_import_obj *o = find_opened(imp, xobject);
    if (o == nullptr || !o->usetags || o->ptkey < 0)
        return false;
    add_template_page(p, tpl, doc, pageno, xobject);
    return true;
}

bool pdf_tagged_place_template_pages(PDF *p, int tpl)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || t->tpl_count == 0 || !pdf_tagged_items_enabled(p))
        return false;
    const int outer = current_template(p);
    const bool page = pdf_get_state(p) == pdf_state_page;
    bool any = false;
    // the list grows while it is walked (a template drawn into another): the entries there
    // when the walk began are the ones looked at
    for (int i = 0, n = t->tpl_count; i < n; ++i)
    {
        const pdf_tag_template_page e = t->tpl_pages[i];
        if (e.tpl != tpl)
            continue;
        if (outer != -1)
        {
            add_template_page(p, outer, e.doc, e.pageno, e.xobject);
            any = true;
        }
        else if (page)
        {
            pdf_tag_import *imp = pdf_tagged_find_import(p, e.doc);
            const tag_import_obj *o = imp != nullptr ? find_opened(imp, e.xobject) : nullptr;
            if (o != nullptr && o->placed)
            {
                // a template is placed as often as the client likes: its page's structure
                // goes with the first placement, the others show the content it already holds
                pdc_warning(p->pdc, PDF_E_TAG_PAGE_TAGGED_PDF, num_text(p, e.pageno),
                            pdf_tagged_import_filename(p, imp), nullptr, nullptr);
                any = true;
            }
            else if (imp != nullptr &&
                     pdf_tagged_import_placed_page(p, e.doc, e.pageno, e.xobject,
                                                   pdf_tagged_import_filename(p, imp)))
                any = true;
        }
    }
    return any;
}

void pdf_tagged_expect_import(PDF *p, int on, int doc, int pageno, int xobject, const char *docname)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return;
    t->import_pending = on;
    t->import_doc = doc;
    t->import_pageno = pageno;
    t->import_xobject = xobject;
    t->import_docname = on ? docname : nullptr;
}

// ---- queries ------------------------------------------------------------------------------------

const char *pdf_tagged_import_info_string(PDF *p, int keyword, int doc, int xobject,
                                          const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_tag_import *imp = import_of(p, doc);
    if (imp == nullptr)
        return nullptr;
    tag_import_obj *o = find_opened(imp, xobject);
    if (o == nullptr || !o->usetags)
        return nullptr;
    tag_import_page *pe = pdf_tagged_import_page_entry(imp, o->pageid);
    if (pe == nullptr)
        return nullptr;
    pdc_option_result *res = nullptr;
    if (optlist != nullptr && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_tagged_import_info_options, pdc_true);
    int index = 0;
    pdc_get_optvalues("index", res, &index, nullptr);
    if (index >= pe->n)
    {
        pdc_error(pdc, 1410, "index", num_text(p, index), nullptr, nullptr);
        return nullptr;
    }
    int i = pe->items[index];
    const tag_import_item *it = &imp->items[i];
    if (keyword == 50)
        return pdf_tagged_import_get_lang(imp, i);
    if (it->category != tag_unknown)
    {
        const char *name = pdf_get_reserved_tag(p, it->category, it->code);
        if (name != nullptr)
            return name;
    }
    return it->tagname;
}

double pdf_tagged_import_info_number(PDF *p, int keyword, int doc, int pageno, int xobject,
                                     const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_wexdoc_of(p, doc);
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    const bool enabled = pdf_tagged_items_enabled(p);
    if (keyword == 52)
    {
        pdf_tag_import *imp = pdf_tagged_is_active(p) ? pdf_tagged_find_import(p, doc) : nullptr;
        tag_import_obj *o = imp != nullptr ? find_opened(imp, xobject) : nullptr;
        if (o == nullptr || !o->usetags)
            return 0;
        tag_import_page *pe = pdf_tagged_import_page_entry(imp, o->pageid);
        return pe != nullptr ? pe->n : 0;
    }
    // fittingpossible
    if (!enabled)
    {
        pdc_set_errmsg(pdc, PDF_E_TAG_NO_ROOT_ELEMENT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    pdc_option_result *res = nullptr;
    if (optlist != nullptr && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_tagged_import_info_options, pdc_true);
    char **tag = nullptr;
    int pcode = tc_unknown, pcat = -1;
    const char *pname = nullptr;
    bool fromtag = false;
    if (pdc_get_optvalues("tag", res, nullptr, &tag) > 0)
    {
        pdc_option_result *tr =
            pdc_parse_optionlist(pdc, tag[0], pdf_item_property_options, pdc_true);
        char **tn = nullptr;
        if (pdc_get_optvalues("tagname", tr, nullptr, &tn) > 0)
        {
            pname = pdc_strdup_tmp(pdc, tn[0]);
            pcat = pdf_tagged_get_tag_category(p, pname, &pcode);
            fromtag = true;
        }
    }
    if (!fromtag)
    {
        const pdf_struct_item *a = pdf_item_at(p, t->active);
        if (a != nullptr && a->tagname != nullptr)
        {
            pcat = pdf_tagged_item_category(p, a->tagname, &pcode);
            pname = a->tagname;
        }
    }
    pdf_tag_import *imp = pdf_tagged_find_import(p, doc);
    tag_import_obj *o = imp != nullptr ? find_opened(imp, xobject) : nullptr;
    auto direct = [&]() -> double
    {
        if (pcat < 0 || t->checktags == 0)
            return 1;
        return pdf_tagged_check_direct_content(p, pcat, pcode, pname != nullptr ? pname : "") ? 1
                                                                                              : 0;
    };
    if (imp == nullptr)
        return direct();
    if (o == nullptr)
        return 1;
    if (o->usetags && o->placed)
    {
        pdc_set_errmsg(pdc, PDF_E_TAG_PAGE_TAGGED_PDF, num_text(p, pageno),
                       pdf_tagged_import_filename(p, imp), nullptr, nullptr);
        return 0;
    }
    if (t->checktags == 0)
        return 1;
    tag_import_page *pe = o->usetags ? pdf_tagged_import_page_entry(imp, o->pageid) : nullptr;
    if (pe == nullptr)
        return direct();
    if (pcat < 0)
        return 1;
    for (int n = 0; n < pe->n; ++n)
    {
        int i = pe->items[n];
        const tag_import_item *it = &imp->items[i];
        if (it->category == tag_treeroot)
            continue;
        if (!pdf_tagged_check_parent_child(p, imp->checktags, 1, it->code, it->category, 1, pcode,
                                           pcat, 1))
        {
            pdc_set_errmsg(pdc, PDF_E_TAG_ELEMENT_TYPE_PAGE, pname != nullptr ? pname : "",
                           num_text(p, pageno), pdf_tagged_import_filename(p, imp),
                           pdf_tagged_import_item_name(imp, i));
            return 0;
        }
        if (!pdf_tagged_is_pdfua(p))
            continue;
        if (pcode > tc_H0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFUA_ELEMENT_TYPE_CANNOT, pname, nullptr, nullptr, nullptr);
            return 0;
        }
        if (it->code <= tc_H0)
        {
            if (!it->heading)
                continue;
            if (fromtag && pcode == tc_H)
            {
                pdc_set_errmsg(pdc, PDF_E_PDFUA_ELEMENT_NOT_DESCENDANT, "H", "H", nullptr, nullptr);
                return 0;
            }
            if (!pdf_tagged_check_ua_h(p))
                return 0;
            continue;
        }
        if (fromtag && it->code - t->deepest_heading > 1)
        {
            // the level skipped: the one below the item's
            pdc_set_errmsg(pdc, PDF_E_PDFUA_HEADING_LEVEL_NOT,
                           pdc_errprintf(pdc, "H%d", it->code - tc_H0 - 1), nullptr, nullptr,
                           nullptr);
            return 0;
        }
        if (!pdf_tagged_check_ua_heading(p, pdf_tagged_import_item_name(imp, i), it->code))
            return 0;
        if (it->code > t->deepest_heading)
            t->deepest_heading = it->code;
    }
    // the headings below the topmost elements, as placing the page checks them
    if (pdf_tagged_is_pdfua(p) && !check_heading_levels(p, imp, o->pageid, 1))
        return 0;
    return 1;
}
