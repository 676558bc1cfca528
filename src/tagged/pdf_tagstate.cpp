// The tagging state of a library object and the tag vocabulary: standard structure types
// with their codes and categories, the role map, the PDF/UA heading rules.
#include "tagged/pdf_tagged_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "core/pdc_keyword.h"

namespace
{
// Maps tag names to a code and a category and holds the per-library tagging state on which those
// answers depend. A name is looked for in the fixed tables, then as a numbered heading, and the
// role map supplies what the tables don't know; the two combined lookups differ in which source
// they ask first. Role map entries are resolved when they are set, so later lookups take a single
// step. The state is created on demand, emptied and refilled at the start of each document, and
// deleted with its imports at the end. The PDF/UA checks at the end of the file read the active
// item and the deepest heading from that same state.
constexpr pdc_keyword_entry groupingtag_keylist[] = {
    {"Document", 2}, {"Part", 3},   {"Art", 4},       {"Sect", 5},      {"Div", 6},
    {"BlockQuote", 7}, {"Caption", 8}, {"TOC", 9},     {"TOCI", 10},     {"Index", 11},
    {"NonStruct", 12}, {"Private", 13}, {nullptr, 0},
};
constexpr pdc_keyword_entry paragraphtag_keylist[] = {{"P", 25}, {"H", 26}, {nullptr, 0}};
constexpr pdc_keyword_entry externaltag_keylist[] = {{"Annot", 38}, {"Link", 39}, {nullptr, 0}};
constexpr pdc_keyword_entry listtag_keylist[] = {
    {"L", 51}, {"LI", 52}, {"Lbl", 53}, {"LBody", 54}, {nullptr, 0}};
// THead, TBody and TFoot must keep adjacent codes, because the category lookup recognises them by
// the range from tc_THead to tc_TFoot.
constexpr pdc_keyword_entry tabletag_keylist[] = {
    {"Table", 66}, {"TR", 67},    {"TH", 68},    {"TD", 69},
    {"THead", 70}, {"TBody", 71}, {"TFoot", 72}, {nullptr, 0},
};
constexpr pdc_keyword_entry inlinetag_keylist[] = {
    {"Span", 116},    {"Quote", 117}, {"Note", 118},       {"Reference", 119},
    {"BibEntry", 120}, {"Code", 121}, {"TagSuspect", 122}, {nullptr, 0},
};
constexpr pdc_keyword_entry illustrationtag_keylist[] = {
    {"Figure", 84}, {"Formula", 85}, {"Form", 86}, {nullptr, 0}};
constexpr pdc_keyword_entry japanesetag_keylist[] = {
    {"Ruby", 98}, {"RB", 99}, {"RT", 100}, {"RP", 101}, {"Warichu", 102}, {"WT", 103}, {"WP", 104},
    {nullptr, 0},
};
constexpr pdc_keyword_entry pseudotag_keylist[] = {
    {"Artifact", 134}, {"ASpan", 135}, {"VloxASpan", 136}, {"ReversedChars", 137}, {"Clip", 138},
    {nullptr, 0},
};
// These three codes must stay adjacent: set_role_entry refuses them as mapping targets by testing
// the range from tc_Vlox to tc_Vlox_custom_tag.
constexpr pdc_keyword_entry vellox_customtag_keylist[] = {
    {"Vlox", 150}, {"Vlox_custom", 151}, {"Vlox_custom_tag", 152}, {nullptr, 0}};

// Ties one word list to the category its words get by default. Two categories have no row of their
// own, tag_tablerows and tag_customtag; the lookups derive them from the table and custom rows.
struct tag_row
{
    // Ends with an entry whose word is null; the loops over the list have no other stop.
    const pdc_keyword_entry *words;
    int category;
};
// In lookup order.
constexpr tag_row tag_tables[] = {
    {groupingtag_keylist, tag_grouping},   {paragraphtag_keylist, tag_paragraph},
    {externaltag_keylist, tag_external},   {listtag_keylist, tag_list},
    {tabletag_keylist, tag_table},         {inlinetag_keylist, tag_inline},
    {illustrationtag_keylist, tag_illustration}, {japanesetag_keylist, tag_japanese},
    {pseudotag_keylist, tag_pseudo},       {vellox_customtag_keylist, tag_custom},
};

// Exact lookup (tag names are case-sensitive).
int find_word(const pdc_keyword_entry *t, const char *name)
{
    for (; t->word != nullptr; ++t)
        if (strcmp(t->word, name) == 0)
            return t->code;
    return PDC_KEY_NOTFOUND;
}

// The number of "H" + decimal digits, -1 for any other name. Long digit runs would
// overflow the computed code, so they are no heading number at all.
int heading_number(const char *name)
{
    // A bare "H" is a tag of its own in the paragraph table and not a numbered heading.
    if (name[0] != 'H' || name[1] == 0)
        return -1;
    int n = 0;
    int digits = 0;
    for (const char *s = name + 1; *s; ++s)
    {
        // The digit is counted before the limit is tested, so the number is given up before it can
        // grow past the allowed length.
        if (*s < '0' || *s > '9' || ++digits > PDF_TAG_MAX_HEADING_DIGITS)
            return -1;
        // For "H12" n goes 0, 1, 12.
        n = n * 10 + (*s - '0');
    }
    return n;
}

// The copy belongs to the caller; the role map frees its copies in pdf_cleanup_tagged.
char *copy_text(PDF *p, const char *s)
{
    return pdc_strdup(p->pdc, s);
}
} // namespace

// Makes room for one more element and keeps a spare slot beyond it. With an initial capacity of
// 16, a count of 14 still fits, while a count of 15 doubles the array to 32. New slots are not
// cleared here, so the caller has to fill in every field it relies on.
void pdf_tagged_grow(PDF *p, void **arr, int *capacity, int count, int initial, size_t size,
                     const char *caller)
{
    if (*arr != nullptr && count + 1 < *capacity)
        return;
    pdc_core *pdc = p->pdc;
    int cap = *arr == nullptr ? initial : *capacity;
    while (count + 1 >= cap)
    {
        // One more doubling from 0x40000000 would overflow a signed int, so the error is raised
        // before the multiplication.
        if (cap > 0x3FFFFFFF)
        {
            pdc_error(pdc, 1000, caller, nullptr, nullptr, nullptr);
            return;
        }
        cap *= 2;
    }
    // The byte count goes through pdc_mul_size instead of a plain product. The capacity is stored
    // only after the reallocation has returned, so an error raised before that leaves the old
    // array and its capacity matching.
    size_t bytes = pdc_mul_size(pdc, (size_t) cap, size, caller);
    *arr = pdc_realloc(pdc, *arr, bytes, caller);
    *capacity = cap;
}

// ---- vocabulary --------------------------------------------------------------------------------

int pdf_get_standard_tag_category(const char *name, int *code)
{
    int c = tc_unknown;
    int cat = tag_unknown;
    // a released slot has no name: it is of no category
    if (name == nullptr)
    {
        if (code != nullptr)
            *code = c;
        return cat;
    }
    // The first table that knows the name decides. "TBody" is found in the table list with code 71
    // and is then moved from tag_table to tag_tablerows.
    for (const tag_row &t : tag_tables)
    {
        int k = find_word(t.words, name);
        if (k == PDC_KEY_NOTFOUND)
            continue;
        c = k;
        cat = t.category;
        if (cat == tag_table && k >= tc_THead && k <= tc_TFoot)
            cat = tag_tablerows;
        // Only "Vlox_custom_tag" becomes tag_customtag; "Vlox" and "Vlox_custom" stay tag_custom.
        if (t.words == vellox_customtag_keylist)
            cat = k == tc_Vlox_custom_tag ? tag_customtag : tag_custom;
        break;
    }
    if (cat == tag_unknown)
    {
        int n = heading_number(name);
        // H1 to H6 are standard types and are computed instead of listed: "H3" gives tag_paragraph
        // with code tc_H0 + 3. Higher numbers stay unknown here and are left to
        // pdf_get_reserved_heading.
        if (n >= 1 && n <= 6)
        {
            cat = tag_paragraph;
            c = tc_H0 + n;
        }
    }
    if (code != nullptr)
        *code = c;
    return cat;
}

// Recognises the headings above H6, which are not standard types. "H7" yields tag_paragraph and
// tc_H0 + 7, whereas "H6" and names of any other form yield tag_unknown. On failure the code is
// set to 0 and not to tc_unknown, so a caller that needs tc_unknown must set it again.
int pdf_get_reserved_heading(const char *name, int *code)
{
    int n = heading_number(name);
    if (n >= 7)
    {
        if (code != nullptr)
            *code = tc_H0 + n;
        return tag_paragraph;
    }
    if (code != nullptr)
        *code = 0;
    return tag_unknown;
}

// The reverse lookup, from category and code back to a name; null when nothing matches. Heading
// names are composed and copied with pdc_strdup_tmp, while other names point into the constant
// tables, so the caller must not free the result.
const char *pdf_get_reserved_tag(PDF *p, int category, int code)
{
    if (category < 0 || category > 10)
        return nullptr;
    if (category == tag_paragraph && code > tc_H0)
    {
        const char *h = pdc_errprintf(p->pdc, "H%d", code - tc_H0);
        return pdc_strdup_tmp(p->pdc, h);
    }
    for (const tag_row &t : tag_tables)
    {
        int cat = t.category == tag_custom ? tag_customtag : t.category;
        // The derived categories have to find their way back to a shared row: tag_tablerows
        // searches the table list, and both tag_custom and tag_customtag search the custom list.
        if (cat != category && !(category == tag_tablerows && t.category == tag_table) &&
            !(category == tag_custom && t.category == tag_custom))
            continue;
        for (const pdc_keyword_entry *e = t.words; e->word != nullptr; ++e)
            if (e->code == code)
                return e->word;
    }
    return nullptr;
}

// A linear search in which the earliest entry for a name wins. The result points into the role map
// array and must not be kept across an insertion, which may move the array.
pdf_role_entry *pdf_tagged_find_role_map(PDF *p, const char *name)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || t->rolemap == nullptr || name == nullptr)
        return nullptr;
    for (int i = 0; i < t->role_count; ++i)
        if (strcmp(t->rolemap[i].name, name) == 0)
            return &t->rolemap[i];
    return nullptr;
}

// Gives tag_unknown both for a name without an entry and for an entry stored without a known
// category.
int pdf_tagged_get_role_category(PDF *p, const char *name)
{
    pdf_role_entry *e = pdf_tagged_find_role_map(p, name);
    return e != nullptr ? e->category : tag_unknown;
}

// Asks the role map before the standard tables, the reverse of pdf_tagged_get_tag_category. An
// entry of unknown category does not hide a standard type of the same name.
int pdf_tagged_item_category(PDF *p, const char *name, int *code)
{
    pdf_role_entry *e = pdf_tagged_find_role_map(p, name);
    if (e != nullptr && e->category != tag_unknown)
    {
        if (code != nullptr)
            *code = e->code;
        return e->category;
    }
    return pdf_get_standard_tag_category(name, code);
}

// Asks the standard tables first, so a role map entry can't change the category of a standard type
// here. The result -1 means there is no tagging state or the name was refused, and must be told
// apart from tag_unknown, which is returned for an unmapped name when checktags is 0.
int pdf_tagged_get_tag_category(PDF *p, const char *name, int *code)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return -1;
    int cat = pdf_get_standard_tag_category(name, code);
    if (cat != tag_unknown)
        return cat;
    pdf_role_entry *e = pdf_tagged_find_role_map(p, name);
    if (e != nullptr)
    {
        if (code != nullptr)
            *code = e->code;
        return e->category;
    }
    if (t->checktags != 0)
    {
        pdc_error(p->pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES, name, nullptr, nullptr, nullptr);
        return -1;
    }
    if (code != nullptr)
        *code = tc_unknown;
    return tag_unknown;
}

int pdf_tagged_is_pdfua(PDF *p)
{
    return p->pdfua == 1;
}

int pdf_tagged_strong_structure(PDF *p)
{
    return p->document != nullptr && p->document->structuretype == 1;
}

// ---- life of the state ------------------------------------------------------------------------

void pdf_init_tagged(PDF *p)
{
    // Calling this again is harmless: an existing state, with its role map and imports, is kept.
    if (p->tagged_state != nullptr)
        return;
    p->tagged_state = static_cast<pdf_tagged_state *>(
        pdc_calloc(p->pdc, sizeof(pdf_tagged_state), "pdf_init_tagged"));
}

void pdf_tagged_begin_document(PDF *p, int tagged, int checktags)
{
    pdf_init_tagged(p);
    pdf_tagged_state *t = p->tagged_state;
    // whatever a previous document left goes first; the imports stay with their sources
    pdf_cleanup_tagged(p);
    // The import fields are the only ones that outlive the document, so they are saved around the
    // memset. The clean-up has to run before it, since clearing the struct would lose the pointers
    // to everything still allocated.
    pdf_tag_import **imports = t->imports;
    int icount = t->import_count, icap = t->import_capacity;
    memset(t, 0, sizeof *t);
    t->imports = imports;
    t->import_count = icount;
    t->import_capacity = icap;
    t->tagged = tagged;
    t->enabled = 1;
    t->checktags = checktags;
    // -1 stands for an object number not yet assigned, and later code tests for exactly this
    // value; zero from the memset would not do.
    t->root_objid = -1;
    t->treeroot_objid = -1;
    t->ptree_objid = -1;
    t->active = -1;
    t->default_parent = 0;
    // Starting at tc_H0 makes H1 the only numbered heading that the PDF/UA level check accepts
    // first.
    t->deepest_heading = tc_H0;
}

// The strings belong to the entries, so they have to go before the array that holds their
// pointers.
static void free_idents(pdc_core *pdc, pdf_tag_ident *&v, int &count, int &cap)
{
    for (int i = 0; i < count; ++i)
        pdc_free(pdc, v[i].ident);
    pdf_tagged_free_array(pdc, v, count, cap);
}

// Frees what belongs to the document but keeps the state struct, which pdf_tagged_begin_document
// then refills. Tagging is disabled afterwards until a new document begins.
void pdf_cleanup_tagged(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    t->cleaning = 1;
    for (int i = 0; i < t->item_count; ++i)
        pdf_tagged_release_item(p, 0, i);
    pdf_tagged_free_array(pdc, t->items, t->item_count, t->item_capacity);
    t->free_hint = 0;
    pdf_tagged_free_array(pdc, t->ptree, t->ptree_count, t->ptree_capacity);
    // Once the pending properties are marked as taken, their entries are no longer this struct's
    // to free. The fields are cleared in both cases, so no pointer to them remains.
    if (!t->pending.taken)
        pdf_free_item_properties(pdc, &t->pending);
    t->pending.entries = nullptr;
    t->pending.count = t->pending.capacity = 0;
    t->pending.taken = 0;
    for (int i = 0; i < t->role_count; ++i)
    {
        pdc_free(pdc, t->rolemap[i].name);
        pdc_free(pdc, t->rolemap[i].mapped);
    }
    pdf_tagged_free_array(pdc, t->rolemap, t->role_count, t->role_capacity);
    free_idents(pdc, t->ids, t->id_count, t->id_capacity);
    free_idents(pdc, t->headers, t->hdr_count, t->hdr_capacity);
    pdf_tagged_free_array(pdc, t->closed_pages, t->closed_count, t->closed_capacity);
    pdf_tagged_free_array(pdc, t->placed_keys, t->placed_count, t->placed_capacity);
    pdf_tagged_free_array(pdc, t->tpl_pages, t->tpl_count, t->tpl_capacity);
    pdf_tagged_imports_end_document(p);
    t->enabled = 0;
}

// Both clean-up calls work on the state, so it is freed last. The pointer is then cleared, which
// turns a second call into a no-op and lets pdf_init_tagged create a new state.
void pdf_delete_tagged(PDF *p)
{
    if (p->tagged_state == nullptr)
        return;
    pdf_cleanup_tagged(p);
    pdf_tagged_end_imports(p);
    pdc_free(p->pdc, p->tagged_state);
    p->tagged_state = nullptr;
}

int pdf_tagged_is_active(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    return t != nullptr && t->tagged && t->enabled;
}

// Content of a tagged document needs an open element to belong to, so beginning a page without an
// open active item is an error.
void pdf_tagged_check_begin_page(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (pdf_tagged_is_active(p) && (t->items == nullptr || !pdf_tagged_item_is_open(p, t->active)))
        pdc_error(p->pdc, PDF_E_TAG_NO_ROOT_ELEMENT, nullptr, nullptr, nullptr, nullptr);
}

// ---- role map ---------------------------------------------------------------------------------------

// One entry of the option; raises with the prepared parameters.
static void set_role_entry(PDF *p, const char *optname, const char *entry, char **words, int n)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    if (n != 2)
    {
        pdc_error(pdc, PDF_E_TAG_SUBOPTION_LIST_OPTION, optname, "2", entry, nullptr);
        return;
    }
    const char *name = words[0];
    const char *target = words[1];
    int code = tc_unknown;
    int c = tag_unknown;
    int tcat = tag_unknown;
    if (pdf_tagged_is_pdfua(p))
    {
        if (pdf_get_standard_tag_category(name, nullptr) != tag_unknown)
        {
            pdc_error(pdc, PDF_E_PDFUA_STANDARD_ELEMENT_TYPE, name, nullptr, nullptr, nullptr);
            return;
        }
        // Under PDF/UA, names such as H7 carry their own category and code whatever they are
        // mapped to; "H7" mapped to "P" is stored as tag_paragraph with tc_H0 + 7.
        c = pdf_get_reserved_heading(name, &code);
        if (c == tag_unknown)
            code = tc_unknown;
    }
    const char *mapped = target;
    bool target_mapped = false;
    pdf_role_entry *te = pdf_tagged_find_role_map(p, target);
    if (te != nullptr)
    {
        // Chains are flattened on entry. If "Foo" is already mapped to "P", then mapping "Bar" to
        // "Foo" stores "P" for "Bar", together with the code and category of "Foo". This works
        // only for targets mapped earlier.
        mapped = te->mapped;
        target_mapped = te->category != tag_unknown;
        if (c == tag_unknown)
        {
            code = te->code;
            tcat = te->category;
        }
    }
    pdf_role_entry *ne = pdf_tagged_find_role_map(p, name);
    // The comparison uses the resolved target, so mapping a name again by way of another role that
    // ends at the same type is no conflict.
    if (ne != nullptr && strcmp(ne->mapped, mapped) != 0)
    {
        if (t->checktags != 0)
        {
            pdc_error(pdc, PDF_E_TAG_ROLEMAP_CONFLICT_CUSTOM, name, target, ne->mapped, nullptr);
            return;
        }
        code = tc_unknown;
    }
    if (c != tag_unknown)
        tcat = c;
    else if (!target_mapped)
        tcat = pdf_get_standard_tag_category(target, &code);
    // A target has to end at a known type, and the Vlox types don't count as one. Without
    // checktags the entry is still stored, with tc_unknown as its code.
    if (tcat == tag_unknown || (code >= tc_Vlox && code <= tc_Vlox_custom_tag))
    {
        if (t->checktags != 0)
        {
            pdc_error(pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES, target, nullptr, nullptr, nullptr);
            return;
        }
        code = tc_unknown;
    }
    if (strlen(name) > 127)
    {
        pdc_error(pdc, PDF_E_TAG_VALUE_SUBOPTION_LIST, optname, entry, nullptr, nullptr);
        return;
    }
    // A name mapped to itself needs no entry, but it is dropped only after the checks above have
    // had their chance to raise.
    if (strcmp(name, target) == 0)
        return;
    pdf_tagged_grow_t(p, &t->rolemap, &t->role_capacity, t->role_count, 16, "pdf_tagged_set_rolemap");
    pdf_role_entry *e = &t->rolemap[t->role_count];
    e->name = nullptr;
    e->mapped = nullptr;
    e->code = code;
    e->category = tcat;
    // The entry is counted while both pointers are null and only then filled. If a copy raises,
    // the clean-up reaches this entry and finds either null or a finished string.
    t->role_count++;
    e->name = copy_text(p, name);
    // The text may belong to an earlier entry. Growing the array moves the entries but not their
    // strings, so the pointer is still good here.
    e->mapped = copy_text(p, mapped);
}

void pdf_tagged_set_rolemap(PDF *p, const char *optname, int n, char **entries)
{
    pdc_core *pdc = p->pdc;
    pdf_init_tagged(p);
    // Volatile because it changes after setjmp and is read again after a longjmp; a plain local
    // could hold a stale value there.
    char **volatile words = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            char **w = nullptr;
            int k = pdc_split_stringlist(pdc, entries[i], nullptr, 0, &w);
            words = w;
            set_role_entry(p, optname, entries[i], w, k);
            pdc_cleanup_split_stringlist(pdc, w);
            // Cleared once the list is released, so that an error in a later entry can't release
            // it a second time.
            words = nullptr;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_split_stringlist(pdc, words);
        // A failing entry discards the whole tagging state, including entries accepted before it,
        // and the error is then passed on.
        pdf_delete_tagged(p);
        pdc_rethrow(pdc);
    }
}

// ---- PDF/UA headings ------------------------------------------------------------------------------

int pdf_tagged_check_ua_h(PDF *p)
{
    // Decides whether an unnumbered H may be opened below the active item. It needs a strongly
    // structured document and no H among the active item and its ancestors. A refusal only sets
    // the message and returns 0; raising is up to the caller.
    pdf_tagged_state *t = p->tagged_state;
    pdc_core *pdc = p->pdc;
    if (!pdf_tagged_strong_structure(p))
    {
        pdc_set_errmsg(pdc, PDF_E_PDFUA_H_ELEMENT_NOT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    int id = t->active;
    // the walk is bounded by the item count: parents always lie inside the array
    for (int steps = 0; id >= 0 && steps <= t->item_count; ++steps)
    {
        pdf_struct_item *it = pdf_item_at(p, id);
        if (it == nullptr)
            break;
        if (it->code == tc_H)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFUA_ELEMENT_NOT_DESCENDANT, "H", "H", nullptr, nullptr);
            return 0;
        }
        // Item 0 is the root. It is tested like the others, and the walk ends there.
        if (id == 0)
            break;
        id = it->parent;
    }
    return 1;
}

// Numbered headings are for documents that are not strongly structured, and they may go only one
// level below the deepest one so far. After H2, H3 passes with a difference of 1, while H4 is
// refused and the message names H3, the level that is missing. The deepest level is only read
// here.
int pdf_tagged_check_ua_heading(PDF *p, const char *name, int code)
{
    pdc_core *pdc = p->pdc;
    if (pdf_tagged_strong_structure(p))
    {
        pdc_set_errmsg(pdc, PDF_E_PDFUA_ELEMENT_NOT_USED, name, nullptr, nullptr, nullptr);
        return 0;
    }
    if (code - p->tagged_state->deepest_heading < 2)
        return 1;
    pdc_set_errmsg(pdc, PDF_E_PDFUA_HEADING_LEVEL_NOT,
                   pdc_errprintf(pdc, "H%d", code - tc_H0 - 1), nullptr,
                   nullptr, nullptr);
    return 0;
}

// Raises for the first item still open, naming its index and tag. Deactivated items are passed
// over; pdf_tagged_write_document ends those before it calls this.
void pdf_tagged_check_items_closed(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->tagged)
        return;
    for (int i = 0; i < t->item_count; ++i)
    {
        pdf_struct_item *it = &t->items[i];
        if (!it->closed && !it->deactivated)
        {
            pdc_error(p->pdc, PDF_E_TAG_ELEMENT_TYPE_ID, pdc_errprintf(p->pdc, "%d", i),
                      it->tagname, nullptr, nullptr);
            return;
        }
    }
}
