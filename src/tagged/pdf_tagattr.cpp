// Attribute lists of structure items and marked content: entries, their writers for
// property lists, StructElem dictionaries and /A, the automatic bounding box, lookups.
#include "tagged/pdf_tagged_priv.h"

#include <stdlib.h>
#include <string.h>

#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "document/pdf_document.h"
#include "core/pdc_keyword.h"
#include "output/pdc_output.h"

namespace
{
// Keeps the attributes of structure items as growing lists of entries and writes them as PDF
// syntax. The owner code decides where an entry goes: owner 0 into a property list or dictionary
// opened by the caller, other owners into /A, grouped by owner. Entries come in through
// pdf_add_attribute, which takes over the value, and pdf_free_item_properties releases all they
// hold. Writing /A may add a BBox and then sorts the list in place, so entry pointers do not last
// across it.
constexpr pdc_keyword_entry prop_owner_keylist[] = {
    {"Layout", 1},    {"List", 2},       {"PrintField", 3}, {"Table", 4},     {"Link", 5},
    {"XML-1.00", 6},  {"HTML-3.20", 7},  {"HTML-4.01", 8},  {"OEB-1.00", 9},  {"RTF-1.05", 10},
    {"CSS-1.00", 11}, {"CSS-2.00", 12},  {"Layout", 13},    {nullptr, 0},
};

struct int_default
{
    const char *name;
    int value;
};
constexpr int_default default_int_list[] = {{"ColSpan", 1}, {"RowSpan", 1}};

void put_text(PDF *p, const char *text)
{
    pdc_put_utf8_textstring(p->out, text, strlen(text));
}

// Sort order of /A: owner code descending, then names ascending (compared as the first
// 255 bytes, as the writer's copies do).
int compare_attributes(const void *a, const void *b)
{
    const pdf_item_attribute *x = static_cast<const pdf_item_attribute *>(a);
    const pdf_item_attribute *y = static_cast<const pdf_item_attribute *>(b);
    // Descending order brings equal owners together and puts owner 0, which /A leaves out, at the
    // end: 0, 4, 1, 4 becomes 4, 4, 1, 0. The /A writer opens one dictionary per run of equal
    // owners and depends on this.
    if (x->owner != y->owner)
        return y->owner - x->owner;
    return strncmp(x->name != nullptr ? x->name : "", y->name != nullptr ? y->name : "", 255);
}
} // namespace

// Returns the new entry for the caller to complete, as add_bbox does with the array. The pointer
// holds only until the next add, which may move the entries.
pdf_item_attribute *pdf_add_attribute(PDF *p, pdf_item_attributes *list, const char *name,
                                      char *value, int type, int owner)
{
    pdc_core *pdc = p->pdc;
    // the value belongs to the list from here on, also when the entry cannot be made
    if (list->count + 1 >= list->capacity || list->entries == nullptr)
    {
        // The raise is caught only to free the value, which no entry holds yet, and then goes on
        // to the caller.
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            pdf_tagged_grow_t(p, &list->entries, &list->capacity, list->count, 20,
                              "pdf_add_item_property");
        }
        if (pdc_catch_intern(pdc))
        {
            pdc_free(pdc, value);
            pdc_rethrow(pdc);
            return nullptr;
        }
    }
    // The entry counts before its name is copied: if pdc_strdup raises, the list already owns the
    // value, under a null name, and can free it.
    pdf_item_attribute *e = &list->entries[list->count++];
    memset(e, 0, sizeof *e);
    e->value = value;
    e->array_count = -1;
    e->type = type;
    e->owner = owner;
    e->name = pdc_strdup(pdc, name);
    return e;
}

// Writes at most four numbers with a blank between them and drops the rest. The buffer needs at
// least one byte, also when n is 0.
void pdf_tagged_numbers_text(PDF *p, const double *v, int n, char *buf, size_t size)
{
    size_t len = 0;
    buf[0] = 0;
    for (int i = 0; i < n && i < 4 && len < size; ++i)
        len += (size_t) pdc_sprintf(p->pdc, PDC_FMT_CUT | PDC_FMT_PDFNUM, buf + len, size - len,
                                    i == 0 ? "%f" : " %f", v[i]);
}

void pdf_free_item_properties(pdc_core *pdc, pdf_item_attributes *list)
{
    for (int i = 0; i < list->count; ++i)
    {
        pdf_item_attribute *e = &list->entries[i];
        pdc_free(pdc, e->name);
        pdc_free(pdc, e->value);
        for (int k = 0; k < e->array_count; ++k)
            pdc_free(pdc, e->array[k].text);
        pdc_free(pdc, e->array);
    }
    pdc_free(pdc, list->entries);
    list->entries = nullptr;
    list->count = 0;
    list->capacity = 0;
}

// ColSpan with "1" gives 1 and with "2" gives 0; a name outside default_int_list gives 0.
int pdf_tagged_is_default_property(const char *name, int type, const char *value)
{
    if (type >= 3 || value == nullptr)
        return 0;
    for (const int_default &d : default_int_list)
        if (strcmp(d.name, name) == 0)
            return atoi(value) == d.value;
    return 0;
}

// ---- writers -----------------------------------------------------------------------------------

static void put_attribute_array(PDF *p, const pdf_item_attribute *e)
{
    pdc_output *out = p->out;
    if (e->array_count < 0)
    {
        pdc_puts(out, "[]");
        return;
    }
    pdc_puts(out, "[");
    for (int i = 0; i < e->array_count; ++i)
    {
        const pdf_attr_value &v = e->array[i];
        switch (v.type)
        {
        case attr_name:
            pdf_put_pdfname(p, v.text);
            break;
        case attr_text1:
        case attr_text:
            put_text(p, v.text);
            break;
        case attr_number:
            pdc_puts(out, v.text);
            // The blank keeps 1 and 2 from running together as 12. A BBox comes here as a single
            // part whose text already holds its four numbers.
            if (i + 1 < e->array_count)
                pdc_puts(out, " ");
            break;
        default:
            break;
        }
    }
    pdc_puts(out, "]");
}

static void put_entry_value(PDF *p, const pdf_item_attribute *e)
{
    pdc_output *out = p->out;
    switch (e->type)
    {
    case attr_name:
        pdf_put_pdfname(p, e->value);
        break;
    case attr_text1:
    case attr_text:
        if (e->value == nullptr)
            pdc_puts(out, "()");
        else
            put_text(p, e->value);
        break;
    case attr_number:
        pdc_printf(out, " %s", e->value);
        break;
    default:
        put_attribute_array(p, e);
        break;
    }
}

// Writes only the entries with owner 0. It puts out no dictionary brackets, so the caller must
// have a dictionary open.
void pdf_put_item_properties(PDF *p, const pdf_item_attributes *list, int blank_separated)
{
    int written = 0;
    for (int i = 0; i < list->count; ++i)
    {
        const pdf_item_attribute *e = &list->entries[i];
        if (e->owner != 0 || e->name == nullptr || e->name[0] == 0)
            continue;
        bool lang = strcmp(e->name, "Lang") == 0;
        if (e->value == nullptr && e->type != attr_array && !lang)
            continue;
        // Empty values are dropped, but an empty Alt or ActualText is still written.
        if (e->value != nullptr && e->value[0] == 0 && strcmp(e->name, "Alt") != 0 &&
            strcmp(e->name, "ActualText") != 0)
            continue;
        if (blank_separated && written > 0)
            pdc_puts(p->out, " ");
        pdf_put_pdfname(p, e->name);
        put_entry_value(p, e);
        ++written;
    }
}

static pdc_rectangle begin_rect(const pdf_struct_item *it)
{
    pdc_rectangle r = {it->begin_pos[0], it->begin_pos[1], it->begin_pos[2], it->begin_pos[3]};
    return r;
}

static bool has_bbox(const pdf_item_attributes *list)
{
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i].owner != 0 && list->entries[i].name != nullptr &&
            strcmp(list->entries[i].name, "BBox") == 0)
            return true;
    return false;
}

// Appends the Layout BBox entry `r` to the item's list. Raises 1000.
static void add_bbox(PDF *p, pdf_struct_item *it, const pdc_rectangle *r)
{
    pdc_core *pdc = p->pdc;
    // content far beyond any page (a text line with a huge character spacing) ends at the
    // largest PDF number: the box still encloses everything that can be seen
    double v[4] = {r->llx, r->lly, r->urx, r->ury};
    for (double &x : v)
        x = x > 2147483647.0 ? 2147483647.0 : x < -2147483647.0 ? -2147483647.0 : x;
    char text[256];
    pdf_tagged_numbers_text(p, v, 4, text, sizeof text);
    // each step leaves an entry the list can free
    pdf_item_attribute *e = pdf_add_attribute(p, &it->attrs, "BBox", nullptr, attr_array, 1);
    e->array = static_cast<pdf_attr_value *>(pdc_malloc(pdc, sizeof(pdf_attr_value), "pdf_tagged_set_item_bbox"));
    // The count stays 0 until the text exists: if pdc_strdup raises, the free loop skips the unset
    // text pointer while the array itself is still released.
    e->array_count = 0;
    e->array[0].type = attr_number;
    e->array[0].text = pdc_strdup(pdc, text);
    e->array_count = 1;
}

// The BBox the client gave stays; otherwise the union of the content placed in the item, or
// without content the position where it began.
static void default_item_bbox(PDF *p, int id)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    if (has_bbox(&it->attrs))
        return;
    if (it->has_content_box)
    {
        const double *b = it->content_box;
        pdc_rectangle r = {b[0], b[1], b[2], b[3]};
        add_bbox(p, it, &r);
        return;
    }
    int code = 0;
    int cat = pdf_tagged_item_category(p, it->tagname, &code);
    if (code == tc_Table || cat == tag_illustration)
    {
        pdc_rectangle r = begin_rect(it);
        // This path adds nothing unless there is an active item that is neither closed nor
        // deactivated; the content box above is added without that condition.
        pdf_tagged_set_item_bbox(p, id, &r);
    }
}

void pdf_put_item_attributes(PDF *p, int id)
{
    pdc_output *out = p->out;
    // Goes first because it may append a BBox, which has to be counted and sorted with the rest.
    default_item_bbox(p, id);
    pdf_struct_item *it = pdf_item_at(p, id);
    pdf_item_attributes *list = &it->attrs;
    if (list->count == 0)
        return;
    qsort(list->entries, (size_t) list->count, sizeof(pdf_item_attribute), compare_attributes);
    // Counts owners before the value test below, so the outer brackets may end up around a single
    // dictionary. Both brackets test this same count and stay paired.
    int owners = 0;
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i].owner != 0 && (i == 0 || list->entries[i].owner != list->entries[i - 1].owner))
            ++owners;
    // -1 means that nothing is open yet. /A is written with the first entry that passes the tests,
    // so a list of skipped entries leaves no empty /A.
    int last = -1;
    for (int i = 0; i < list->count; ++i)
    {
        const pdf_item_attribute *e = &list->entries[i];
        if (e->owner == 0 || e->name == nullptr || e->name[0] == 0)
            continue;
        if (e->type != attr_array && (e->value == nullptr || e->value[0] == 0))
            continue;
        if (last == -1)
        {
            pdc_puts(out, "/A");
            if (owners >= 2)
                pdc_puts(out, "[");
            pdc_puts(out, "<<");
        }
        // ColSpan 2 of owner 4 and a BBox of owner 1 give /A[<</O/Table/ColSpan
        // 2>><</O/Layout/BBox[0 0 10 5]>>]; ColSpan alone gives /A<</O/Table/ColSpan 2>>.
        if (e->owner != last)
        {
            if (last != -1)
                pdc_puts(out, ">><<");
            pdc_printf(out, "/O/%s", pdc_get_keyword(e->owner, prop_owner_keylist));
            last = e->owner;
        }
        pdf_put_pdfname(p, e->name);
        put_entry_value(p, e);
    }
    if (last != -1)
    {
        pdc_puts(out, ">>");
        if (owners >= 2)
            pdc_puts(out, "]");
    }
}

// The box goes to item id, but the state tested is that of the active item, which may be another
// one. A BBox already in the list stays.
void pdf_tagged_set_item_bbox(PDF *p, int id, const pdc_rectangle *r)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr || t->active < 0)
        return;
    pdf_struct_item *act = pdf_item_at(p, t->active);
    if (act == nullptr || act->closed || act->deactivated || has_bbox(&it->attrs))
        return;
    add_bbox(p, it, r);
}

// ---- lookups -----------------------------------------------------------------------------------

const char *pdf_get_item_attribute_value(PDF *p, int id, const char *name)
{
    if (!pdf_tagged_items_enabled(p))
        return nullptr;
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr)
        return nullptr;
    pdf_item_attributes *list = &it->attrs;
    for (int i = 0; i < list->count; ++i)
    {
        pdf_item_attribute *e = &list->entries[i];
        if (pdc_strcmp(e->name, name) != 0)
            continue;
        if (e->value != nullptr || e->type != attr_array)
            return e->value;
        // the text of an array value is built once and kept with the entry
        size_t need = 3;
        // 3 covers the brackets and the final zero, 4 per part more than its marks and blank. The
        // names Foo and Bar reserve 3 + 7 + 7 = 17 bytes, and [/Foo /Bar] takes 12 of them.
        for (int k = 0; k < e->array_count; ++k)
            need += strlen(e->array[k].text) + 4;
        pdc_core *pdc = p->pdc;
        char *s = static_cast<char *>(pdc_malloc(pdc, need, "pdf_get_item_attribute_value"));
        size_t n = 0;
        s[n++] = '[';
        for (int k = 0; k < e->array_count; ++k)
        {
            const pdf_attr_value &v = e->array[k];
            size_t len = strlen(v.text);
            if (v.type == attr_name)
                s[n++] = '/';
            else if (v.type == attr_text1 || v.type == attr_text)
                s[n++] = '(';
            else if (v.type != attr_number)
                len = 0;
            memcpy(s + n, v.text, len);
            n += len;
            if (v.type == attr_text1 || v.type == attr_text)
                s[n++] = ')';
            if (k + 1 < e->array_count)
                s[n++] = ' ';
        }
        s[n++] = ']';
        s[n] = 0;
        // The entry owns the text from here on. Its type stays attr_array, so the writers still
        // use the parts; a later change to the parts would not show in this text.
        e->value = s;
        return s;
    }
    return nullptr;
}

// Walks from the active item up through its parents and returns the first matching name, which its
// entry owns. Values are not looked at, so an entry with an empty value is found too.
const char *pdf_tagged_find_inherited_attribute(PDF *p, const char *const *names, int n)
{
    if (!pdf_tagged_items_enabled(p))
        return nullptr;
    pdf_tagged_state *t = p->tagged_state;
    int id = t->active;
    // The limit ends the walk even if the parent links form a loop: with 3 items it takes at most
    // 4 steps.
    for (int steps = 0; id >= 0 && steps <= t->item_count; ++steps)
    {
        pdf_struct_item *it = pdf_item_at(p, id);
        if (it == nullptr)
            return nullptr;
        // Within one item the order of the entries decides, not the order of names.
        for (int i = 0; i < it->attrs.count; ++i)
            for (int k = 0; k < n; ++k)
                if (pdc_strcmp(it->attrs.entries[i].name, names[k]) == 0)
                    return it->attrs.entries[i].name;
        if (it->parent < 0 || it->parent == id)
            return nullptr;
        id = it->parent;
    }
    return nullptr;
}

const char *pdf_tagged_has_alt_or_actualtext(PDF *p)
{
    static const char *const names[] = {"Alt", "ActualText"};
    return pdf_tagged_find_inherited_attribute(p, names, 2);
}

int pdf_tagged_has_actualtext(PDF *p)
{
    static const char *const names[] = {"ActualText"};
    const char *n = pdf_tagged_find_inherited_attribute(p, names, 1);
    return n != nullptr && pdc_strcmp(n, "ActualText") == 0;
}
