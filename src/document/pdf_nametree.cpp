// Name trees: insertion with the duplicate rules of each tree type, lookup, and the
// writer (one node up to 32 names, else a root over leaves of 32 with /Limits).
#include "document/pdf_nametree.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_hash.h"
#include "document/pdf_document.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "core/pdc_keyword.h"
#include "output/pdc_output.h"

// Keeps names with object ids in trees that reject duplicates, and writes them as PDF name trees.
// Entries sit in an array in insertion order, with a hash table of indices beside it for lookup,
// so an insert measures the name, searches, then appends and hashes. Writing turns the same
// entries into PDF string bytes, sorts them and drops the hash table, which the next insert
// rebuilds. The document's own trees live in a module state made on the first insert. The write
// hook must run before the catalog hook, which prints the object ids the first one stored.
constexpr pdc_keyword_entry pdf_treetype_keylist[] = {
    {"annotation", pdf_names_annotation},
    {"destination", pdf_names_destination},
    {"javascript", pdf_names_javascript},
    {"template", pdf_names_template},
    {"embedded files", pdf_names_embeddedfiles},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdf_treetype_keylist));

namespace
{
// Names per leaf, and of a tree written as one node.
constexpr int leaf_names = 32;

// One name with its object. The name is heap memory owned by the entry and replaced when the tree
// is written.
struct nt_entry
{
    // Object number, written after the name as an indirect reference.
    int id;
    char *name; // len bytes and two zero bytes
    size_t len;
};
// Entries are moved by realloc and qsort and released by plain frees, so no destructor would ever
// run.
static_assert(std::is_trivially_destructible_v<nt_entry>);

// The document's trees and the object ids the end of the document gave them.
struct doc_trees
{
    pdf_nametree *trees[pdf_names_count];
    // -1 marks a tree that was not written; the catalog hook skips those.
    int ids[pdf_names_count];
};
static_assert(std::is_trivially_destructible_v<doc_trees>);

// Bytes of a name: `len`, or for 0 up to the terminating zero (a 16-bit zero after a
// UTF-16 byte-order mark).
size_t name_length(const char *name, size_t len)
{
    // A length of 0 means "measure it", so callers with a name holding zero bytes must pass its
    // length.
    return len != 0 ? len : pdc_strlen(name);
}

// Byte order over the full lengths; on equal bytes the shorter name first.
int compare_names(const char *a, size_t alen, const char *b, size_t blen)
{
    // Comparing "ab" with "abc" checks 2 equal bytes, then the lengths decide: -1.
    size_t n = alen < blen ? alen : blen;
    int r = n > 0 ? memcmp(a, b, n) : 0;
    if (r != 0)
        return r;
    return alen == blen ? 0 : (alen < blen ? -1 : 1);
}

int fold(int c)
{
    // Takes an int so that whole 16-bit units fit: 0x0041 becomes 0x0061, while 0x0141 is outside
    // A-Z and stays, although its low byte is 0x41.
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool is_utf16(const char *s, size_t len)
{
    // Both sides are plain char, so the test holds whether char is signed or not.
    return len >= 2 && ((s[0] == '\xFE' && s[1] == '\xFF') || (s[0] == '\xFF' && s[1] == '\xFE'));
}

// Equality without regard to the case of A-Z, over the full lengths. UTF-16 names are
// folded per 16-bit unit, so a zero byte inside them ends nothing.
bool equal_folded(const char *a, size_t alen, const char *b, size_t blen)
{
    if (alen != blen)
        return false;
    // Units are compared only when both names have the same byte order. Names with different marks
    // fall to the byte loop and already differ in their first byte.
    if (is_utf16(a, alen) && is_utf16(b, blen) && a[0] == b[0] && alen % 2 == 0)
    {
        // For the bytes FE FF 00 41, hi is 0 and the unit at i = 2 is 0x0041; for FF FE 41 00, hi
        // is 1 and a[3] is the high byte, giving 0x0041 again.
        int hi = a[0] == '\xFE' ? 0 : 1; // index of the high byte of a unit
        for (size_t i = 2; i < alen; i += 2)
        {
            int ua = ((unsigned char)a[i + hi] << 8) | (unsigned char)a[i + 1 - hi];
            int ub = ((unsigned char)b[i + hi] << 8) | (unsigned char)b[i + 1 - hi];
            if (fold(ua) != fold(ub))
                return false;
        }
        return true;
    }
    for (size_t i = 0; i < alen; ++i)
        if (fold((unsigned char)a[i]) != fold((unsigned char)b[i]))
            return false;
    return true;
}
} // namespace

// A tree owns its entries, their names and the slots. There is no removal of single entries, which
// lets a search stop at the first empty slot.
struct pdf_nametree
{
    // In insertion order until the tree is written, then in byte order of the converted names.
    nt_entry *entries;
    int count;
    int capacity;
    // open addressing over the entries: index + 1, 0 empty; null until needed and after
    // the entries were sorted
    int *slots;
    size_t nslots; // a power of two, more than twice the count
};
static_assert(std::is_trivially_destructible_v<pdf_nametree>);

// Enters entry i into the slots, which have room.
static void place_slot(pdf_nametree *tree, int i)
{
    // The size is a power of two, so the mask replaces a modulo and also wraps the probe at the
    // end. The loop ends because more than half of the slots stay empty.
    size_t mask = tree->nslots - 1;
    size_t k = pdc_hash_bytes(tree->entries[i].name, tree->entries[i].len) & mask;
    while (tree->slots[k] != 0)
        k = (k + 1) & mask;
    // Stored plus one, since 0 means empty.
    tree->slots[k] = i + 1;
}

// Makes room for one more entry in the slots, rebuilding them when they are missing or
// too full. Raises 1000.
static void reserve_slots(PDF *p, pdf_nametree *tree)
{
    pdc_core *pdc = p->pdc;
    // Twice the count after the coming insert. With 512 slots, the 255th entry needs 510 and fits;
    // the 256th needs 512, which is not below 512, so the table grows to 1024.
    size_t need = pdc_mul_size(pdc, (size_t)tree->count + 1, 2, "pdf_nametree");
    if (tree->slots != nullptr && tree->nslots > need)
        return;
    size_t n = tree->nslots != 0 ? tree->nslots : 512;
    while (n <= need)
        n = pdc_mul_size(pdc, n, 2, "pdf_nametree");
    // Zeroed memory makes every slot empty. The old table is freed only after this allocation, so
    // a raised error leaves the tree usable.
    int *slots = static_cast<int *>(pdc_calloc(pdc, pdc_mul_size(pdc, n, sizeof(int), "pdf_nametree"),
                                               "pdf_nametree"));
    pdc_free(pdc, tree->slots);
    tree->slots = slots;
    tree->nslots = n;
    // Positions depend on the mask, so all entries are placed anew after a size change.
    for (int i = 0; i < tree->count; ++i)
        place_slot(tree, i);
}

pdf_nametree *pdf_new_nametree(PDF *p)
{
    // All zero is a valid empty tree: the first append allocates the entries and the slots.
    return static_cast<pdf_nametree *>(pdc_calloc(p->pdc, sizeof(pdf_nametree), "pdf_new_nametree"));
}

void pdf_delete_nametree(PDF *p, pdf_nametree *tree)
{
    if (tree == nullptr)
        return;
    // The names must go before the array that points to them.
    for (int i = 0; i < tree->count; ++i)
        pdc_free(p->pdc, tree->entries[i].name);
    pdc_free(p->pdc, tree->entries);
    pdc_free(p->pdc, tree->slots);
    pdc_free(p->pdc, tree);
}

int pdf_nametree_size(const pdf_nametree *tree)
{
    return tree != nullptr ? tree->count : 0;
}

static int find_entry(const pdf_nametree *tree, const char *name, size_t len)
{
    // Without slots the entries are scanned in turn; this serves a tree that is new or was just
    // written.
    if (tree->slots == nullptr)
    {
        for (int i = 0; i < tree->count; ++i)
            if (compare_names(tree->entries[i].name, tree->entries[i].len, name, len) == 0)
                return i;
        return -1;
    }
    size_t mask = tree->nslots - 1;
    // Same start and step as place_slot. An empty slot proves the name absent, because an insert
    // would have used it.
    for (size_t k = pdc_hash_bytes(name, len) & mask; tree->slots[k] != 0; k = (k + 1) & mask)
    {
        const nt_entry *e = &tree->entries[tree->slots[k] - 1];
        if (compare_names(e->name, e->len, name, len) == 0)
            return tree->slots[k] - 1;
    }
    return -1;
}

// Appends a copy of the name. Raises 1000.
static void append_entry(PDF *p, pdf_nametree *tree, const char *name, size_t len, int id)
{
    pdc_core *pdc = p->pdc;
    if (tree->count == tree->capacity)
    {
        // Capacity starts at 256 entries and doubles, so appending stays cheap on average.
        int cap = tree->capacity == 0 ? 256 : tree->capacity * 2;
        size_t bytes = pdc_mul_size(pdc, (size_t)cap, sizeof(nt_entry), "pdf_nametree");
        tree->entries = static_cast<nt_entry *>(pdc_realloc(pdc, tree->entries, bytes, "pdf_nametree"));
        tree->capacity = cap;
    }
    // Room in the slots and the copy of the name come before the count goes up. If either raises,
    // the tree still holds only complete entries.
    reserve_slots(p, tree);
    nt_entry *e = &tree->entries[tree->count];
    e->name = pdc_strdup2(pdc, name, len);
    e->len = len;
    e->id = id;
    tree->count++;
    place_slot(tree, tree->count - 1);
}

// Only byte-identical names count as duplicates here; names differing in case are both kept.
int pdf_nametree_insert(PDF *p, pdf_nametree *tree, const char *name, size_t len, int id)
{
    len = name_length(name, len);
    if (find_entry(tree, name, len) != -1)
    {
        pdc_logg_cond(p->pdc, 3, trc_document, "\t\tDuplicate name discarded: %s\n", name);
        return 0;
    }
    append_entry(p, tree, name, len, id);
    pdc_logg_cond(p->pdc, 3, trc_document, "\t\tName inserted: %s\n", name);
    return 1;
}

static doc_trees *get_doc_trees(PDF *p, bool create)
{
    // The trees belong to a document, so without one there is nothing to return, even with create
    // set.
    if (p->document == nullptr)
        return nullptr;
    void **slot = pdf_doc_module_state(p, pdf_mod_names);
    if (*slot == nullptr && create)
    {
        doc_trees *dt = static_cast<doc_trees *>(pdc_calloc(p->pdc, sizeof(doc_trees), "pdf_insert_name"));
        // Zeroed ids would look like written trees to the catalog hook, which tests for -1.
        for (int i = 0; i < pdf_names_count; ++i)
            dt->ids[i] = -1;
        *slot = dt;
    }
    return static_cast<doc_trees *>(*slot);
}

// Needs an open document. The first entry under a name wins; a later duplicate never changes its
// object id.
void pdf_insert_name(PDF *p, const char *name, size_t len, int type, int id, int portfolio)
{
    pdc_core *pdc = p->pdc;
    len = name_length(name, len);
    doc_trees *dt = get_doc_trees(p, true);
    if (dt->trees[type] == nullptr)
        dt->trees[type] = pdf_new_nametree(p);
    pdf_nametree *tree = dt->trees[type];
    const char *typename_ = pdc_get_keyword(type, pdf_treetype_keylist);

    // The hash covers exact bytes and can't find names differing in case, so embedded files are
    // compared one by one. With portfolio set there is no check at all, and equal names may stand
    // side by side.
    if (type == pdf_names_embeddedfiles)
    {
        if (!portfolio)
            for (int i = 0; i < tree->count; ++i)
                if (equal_folded(tree->entries[i].name, tree->entries[i].len, name, len))
                {
                    const char *shown = pdc_errprintf(pdc, "%s", name);
                    // This frees all trees of the document, so dt and tree are dangling from here
                    // on.
                    pdf_cleanup_nametrees(p);
                    pdc_error(pdc, PDF_E_DOC_DUPLICATE_NAME_TREE, shown, typename_, nullptr, nullptr);
                    return;
                }
    }
    else if (find_entry(tree, name, len) != -1)
    {
        pdc_logg_warning(pdc, PDF_E_DOC_DUPLICATE_NAME_TREE, name, typename_, nullptr, nullptr);
        return;
    }
    append_entry(p, tree, name, len, id);
    pdc_logg_cond(pdc, 3, trc_document, "\t\t[%d] Name of type \"%s\" inserted: %s\n", tree->count,
                  typename_, name);
}

int pdf_nametree_find(PDF *p, const pdf_nametree *tree, const char *name, size_t len)
{
    if (tree == nullptr)
    {
        pdc_error(p->pdc, 1926, "pdf_nametree_find", nullptr, nullptr, nullptr);
        return -1;
    }
    int i = find_entry(tree, name, name_length(name, len));
    return i == -1 ? -1 : tree->entries[i].id;
}

int pdf_find_name(PDF *p, int type, const char *name, size_t len)
{
    doc_trees *dt = get_doc_trees(p, false);
    // Checked here so that a type without a tree gives -1 instead of the error pdf_nametree_find
    // raises for null.
    if (dt == nullptr || dt->trees[type] == nullptr)
        return -1;
    return pdf_nametree_find(p, dt->trees[type], name, len);
}

// ---- writing ----------------------------------------------------------------------------

// Replaces a UTF-8 name by the bytes of its PDF string: PDFDocEncoding when it holds
// every character, else UTF-16BE with mark. A UTF-16 name stays as it is.
static void convert_entry(PDF *p, nt_entry *e)
{
    pdc_core *pdc = p->pdc;
    if (is_utf16(e->name, e->len))
        return;
    const char *text = e->name;
    size_t len = e->len;
    // The UTF-8 mark is cut off, as it isn't part of the text to convert.
    if (pdc_is_utf8_bom(text) && len >= 3)
    {
        text += 3;
        len -= 3;
    }
    // The converter takes an int length; names that are empty or beyond that range keep their
    // bytes.
    if (len == 0 || len > (size_t)INT_MAX)
        return;
    int fmt = pdc_tf_utf16be;
    pdc_byte *conv = nullptr;
    int convlen = 0;
    pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr, reinterpret_cast<const pdc_byte *>(text),
                       (int)len, &fmt, pdc_get_encoding_vector(pdc, pdc_pdfdoc), &conv, &convlen,
                       PDC_CONV_HYPERTEXT | PDC_CONV_WITHBOM | PDC_CONV_TRY8BIT, pdc_true);
    // The old name is freed after the conversion, which reads from it; the entry then owns the new
    // buffer.
    pdc_free(pdc, e->name);
    e->name = reinterpret_cast<char *>(conv);
    e->len = (size_t)convlen;
}

static int entry_order(const void *a, const void *b)
{
    const nt_entry *x = static_cast<const nt_entry *>(a);
    const nt_entry *y = static_cast<const nt_entry *>(b);
    return compare_names(x->name, x->len, y->name, y->len);
}

static void put_names(pdc_output *out, const nt_entry *e, int n)
{
    pdc_puts(out, "/Names[");
    for (int i = 0; i < n; ++i)
    {
        pdc_put_pdfstring(out, e[i].name, e[i].len);
        // The leading space separates the number from the string or reference before it.
        pdc_printf(out, " %d 0 R", e[i].id);
    }
    pdc_puts(out, "]");
}

// Changes the tree in place: names become PDF string bytes and entries move, so earlier indices no
// longer hold.
int pdf_write_nametree(PDF *p, pdf_nametree *tree, int id)
{
    if (tree == nullptr || tree->count == 0)
        return -1;
    pdc_output *out = p->out;
    pdc_core *pdc = p->pdc;
    // Conversion must precede the sort, as it can change the order. In UTF-8, é (C3 A9) sorts
    // before the euro sign (E2 82 AC); in PDFDocEncoding the euro sign (A0) sorts before é (E9).
    for (int i = 0; i < tree->count; ++i)
        convert_entry(p, &tree->entries[i]);
    // Readers search a name tree by order, and the /Limits below rely on it too.
    qsort(tree->entries, (size_t)tree->count, sizeof(nt_entry), entry_order);
    // the slots point to the old places and to names that were converted
    pdc_free(pdc, tree->slots);
    tree->slots = nullptr;
    // With size 0 the next insert starts again from 512 slots and hashes all entries.
    tree->nslots = 0;

    int n = tree->count;
    if (n <= leaf_names)
    {
        int root = pdc_begin_obj(out, id);
        pdc_puts(out, "<<");
        put_names(out, tree->entries, n);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
        return root;
    }
    // Rounds up: 33 names give 32 / 32 + 1 = 2 leaves, 64 also give 2, and 65 give 3.
    int leaves = (n - 1) / leaf_names + 1;
    int *leaf_ids = static_cast<int *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)leaves, sizeof(int), "pdf_write_nametree"),
                       "pdf_write_nametree", nullptr, nullptr));
    // The root is written first and refers to the leaves, so their ids must be reserved before it.
    for (int k = 0; k < leaves; ++k)
        leaf_ids[k] = pdc_alloc_id(out);
    int root = pdc_begin_obj(out, id);
    pdc_puts(out, "<</Kids[");
    for (int k = 0; k < leaves; ++k)
        pdc_printf(out, " %d 0 R", leaf_ids[k]);
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
    for (int k = 0; k < leaves; ++k)
    {
        const nt_entry *first = &tree->entries[k * leaf_names];
        // The last leaf takes the rest: of 70 names, leaf 2 starts at 64 and holds 6.
        int count = k == leaves - 1 ? n - k * leaf_names : leaf_names;
        pdc_begin_obj(out, leaf_ids[k]);
        pdc_puts(out, "<</Limits[");
        pdc_put_pdfstring(out, first->name, first->len);
        // /Limits are the leaf's smallest and largest names, which are its first and last after
        // the sort.
        pdc_put_pdfstring(out, first[count - 1].name, first[count - 1].len);
        pdc_puts(out, "]");
        put_names(out, first, count);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
    pdc_free_tmp(pdc, leaf_ids);
    return root;
}

int pdf_write_doc_nametree(PDF *p, int type)
{
    doc_trees *dt = get_doc_trees(p, false);
    if (dt == nullptr)
        return -1;
    return pdf_write_nametree(p, dt->trees[type], 0);
}

// ---- module hooks ---------------------------------------------------------------------------

void pdf_nametrees_write(PDF *p)
{
    doc_trees *dt = get_doc_trees(p, false);
    if (dt == nullptr)
        return;
    // Annotation names are not in this list, so their id stays -1.
    static const int order[] = {pdf_names_destination, pdf_names_javascript, pdf_names_template,
                                pdf_names_embeddedfiles};
    for (int type : order)
        dt->ids[type] = pdf_write_doc_nametree(p, type);
}

void pdf_nametrees_catalog(PDF *p)
{
    doc_trees *dt = get_doc_trees(p, false);
    if (dt == nullptr)
        return;
    static const struct
    {
        int type;
        const char *key;
    } keys[] = {{pdf_names_destination, "/Dests"},
                {pdf_names_javascript, "/JavaScript"},
                {pdf_names_template, "/AP"},
                {pdf_names_embeddedfiles, "/EmbeddedFiles"}};
    // Looks for a written tree first, so that no empty /Names dictionary gets into the catalog.
    bool any = false;
    for (const auto &k : keys)
        any = any || dt->ids[k.type] != -1;
    if (!any)
        return;
    pdc_output *out = p->out;
    pdc_puts(out, "/Names<<");
    for (const auto &k : keys)
        if (dt->ids[k.type] != -1)
            pdc_objref(out, k.key, dt->ids[k.type]);
    pdc_puts(out, ">>");
}

// May be called repeatedly: the state pointer is cleared at the end, and a later insert starts
// with fresh trees.
void pdf_cleanup_nametrees(PDF *p)
{
    if (p->document == nullptr)
        return;
    void **slot = pdf_doc_module_state(p, pdf_mod_names);
    doc_trees *dt = static_cast<doc_trees *>(*slot);
    if (dt == nullptr)
        return;
    for (int i = 0; i < pdf_names_count; ++i)
        pdf_delete_nametree(p, dt->trees[i]);
    pdc_free(p->pdc, dt);
    *slot = nullptr;
}
