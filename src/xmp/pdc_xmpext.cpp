// PDF/A extension-schema descriptions: records built from pdfaExtension:schemas
// properties, their validation, and the check of custom properties against them.
#include "xmp/pdc_xmp_priv.h"

#include <stddef.h>
#include <string.h>

namespace
{

// A children list can hold null entries, so the loops call this before they look at a child.
// Generic and front nodes do not count as content here; pdc_xmp_construct_ext_schema sets the
// generic type itself to drop a repeated schema.
bool passed_over(const pdc_xmp_tree_node *n)
{
    return n == nullptr || (n->type & (XMP_T_GENERIC | XMP_T_FRONT));
}

// Records are built at any check level, but errors about their structure are raised only from
// level 2 on. pdc_xmp_check_ext_tree draws the same border with checklevel <= 1, so both places
// must change together.
bool validating(const pdc_xmp *xmp)
{
    return xmp->checklevel >= 2;
}

bool is(pdc_xmp *xmp, const pdc_xmp_tree_node *n, const char *qname)
{
    return pdc_xmp_get_compare_extension(xmp, n->qname, qname);
}

const char *schema_prefix(const pdc_xmp_tree_node *n)
{
    return n->description != nullptr && n->description->name != nullptr ? n->description->name : "";
}

const char *value_of(const pdc_xmp_tree_node *n)
{
    return xmp_text_cstr(&n->value);
}

void store(pdc_xmp *xmp, char **field, const pdc_xmp_tree_node *n)
{
    // The copy is made before the old text is released, so the field never points to freed memory
    // while the allocation runs. When an element occurs twice in one item, the later text replaces
    // the earlier one.
    char *copy = xmp_strdup(xmp->pdc, value_of(n), "pdc_xmp_construct_ext_schema");
    if (*field != nullptr)
        pdc_free(xmp->pdc, *field);
    *field = copy;
}

const char *name_or_empty(const pdc_xmp_tree_node *n)
{
    return n->name != nullptr ? n->name : "";
}

template <typename T> void free_list(pdc_core *pdc, xmp_list<T *> *l, void (*del)(pdc_core *, T *))
{
    for (int i = 0; i < l->count; ++i)
        del(pdc, l->items[i]);
    if (l->items != nullptr)
        pdc_free(pdc, l->items);
    // Clearing count, capacity and pointer together leaves a valid empty list. construct_list
    // depends on this, because it goes on to fill the same list right after freeing it.
    memset(l, 0, sizeof *l);
}

void free_text(pdc_core *pdc, char *s)
{
    if (s != nullptr)
        pdc_free(pdc, s);
}

void delete_field(pdc_core *pdc, pdc_xmp_ext_field *f)
{
    if (f == nullptr)
        return;
    free_text(pdc, f->description);
    free_text(pdc, f->name);
    free_text(pdc, f->valuetype);
    pdc_free(pdc, f);
}

void delete_type(pdc_core *pdc, pdc_xmp_ext_type *t)
{
    if (t == nullptr)
        return;
    free_text(pdc, t->description);
    free_text(pdc, t->uri);
    free_text(pdc, t->prefix);
    free_text(pdc, t->type);
    free_list(pdc, &t->fields, delete_field);
    pdc_free(pdc, t);
}

void delete_property(pdc_core *pdc, pdc_xmp_ext_property *p)
{
    if (p == nullptr)
        return;
    free_text(pdc, p->category);
    free_text(pdc, p->description);
    free_text(pdc, p->name);
    free_text(pdc, p->valuetype);
    pdc_free(pdc, p);
}

// A schema record owns everything below it: its texts are copies made by store, and its types and
// properties were allocated by new_record. Deleting a type releases its fields in turn, so one
// call frees the whole record tree.
void delete_schema(pdc_core *pdc, pdc_xmp_ext_schema *s)
{
    if (s == nullptr)
        return;
    free_text(pdc, s->uri);
    free_text(pdc, s->prefix);
    free_text(pdc, s->schema);
    free_list(pdc, &s->types, delete_type);
    free_list(pdc, &s->properties, delete_property);
    pdc_free(pdc, s);
}

void too_many(pdc_xmp *xmp, const char *what)
{
    const char *line = "0", *col = "0";
    if (xmp->parser != nullptr)
    {
        line = pdc_errprintf(xmp->pdc, "%lu", (unsigned long)XML_GetCurrentLineNumber(xmp->parser));
        col =
            pdc_errprintf(xmp->pdc, "%lu", (unsigned long)XML_GetCurrentColumnNumber(xmp->parser));
    }
    pdc_error(xmp->pdc, 1700, what, line, col, nullptr);
}

// Room in the list is reserved before the record is allocated, so a new record can be entered at
// once and belongs to the list before anything is read into it. The zeroed memory matters too:
// fill_record takes a null text as missing, and the nested lists must start empty.
template <typename T> T *new_record(pdc_xmp *xmp, xmp_list<T *> *l)
{
    pdc_core *pdc = xmp->pdc;
    xmp_list_reserve(pdc, reinterpret_cast<void **>(&l->items), l->count, &l->cap, sizeof(T *), 8,
                     "pdc_xmp_construct_ext_schema");
    T *r = static_cast<T *>(pdc_calloc(pdc, sizeof(T), "pdc_xmp_construct_ext_schema"));
    l->items[l->count++] = r;
    return r;
}

// Walks the containers (normally one rdf:Seq) below a pdfaSchema:property,
// pdfaSchema:valueType or pdfaType:field node; each container replaces the list of the
// ones before it. Calls item(item node) for every item.
template <typename T, typename Item>
void construct_list(pdc_xmp *xmp, pdc_xmp_tree_node *node, xmp_list<T *> *list,
                    void (*del)(pdc_core *, T *), Item item)
{
    for (int i = 0; i < node->children.count; ++i)
    {
        pdc_xmp_tree_node *c = node->children.items[i];
        if (passed_over(c))
            continue;
        // At the checking levels a container must have children and agree with the node above it
        // in the bits 0xF0. Otherwise the walk ends here, before free_list, and the list keeps
        // what earlier containers put into it.
        if (validating(xmp) && (c->children.count == 0 || (c->type & 0xF0) != (node->type & 0xF0)))
            return;
        free_list(xmp->pdc, list, del);
        for (int k = 0; k < c->children.count; ++k)
        {
            pdc_xmp_tree_node *it = c->children.items[k];
            if (passed_over(it))
                continue;
            if (validating(xmp) && !(it->type & XMP_T_ITEM))
            {
                pdc_error(xmp->pdc, 1708, name_or_empty(it), schema_prefix(it), "li", nullptr);
                return;
            }
            // Properties, value types and fields of all schemas draw on this one counter, and
            // replacing a list does not lower it. The item that brings the count exactly to the
            // limit is still built; the next one raises the error.
            if (++xmp->extproperties > XMP_MAX_EXT_PROPERTIES)
            {
                too_many(xmp, "too many extension schema properties");
                return;
            }
            item(new_record(xmp, list), it);
        }
    }
}

void unknown_element(pdc_xmp *xmp, const pdc_xmp_tree_node *e)
{
    if (validating(xmp))
        pdc_error(xmp->pdc, 1706, name_or_empty(e), schema_prefix(e), nullptr, nullptr);
}

// A text field of a record and the element of an item that fills it.
struct text_slot
{
    const char *qname;
    size_t offset;
};

// The offset is only meaningful for the record type that the slot table was written for. The
// record arrives as void *, so the compiler cannot notice a table paired with the wrong type.
char **slot_field(void *record, const text_slot &slot)
{
    return reinterpret_cast<char **>(static_cast<char *>(record) + slot.offset);
}

// Fills a record from the elements of one item: text elements by the slot table, others
// through nested(element), which returns false for an element it does not know (1706 when
// validating). Then, when validating, `required` is raised for the first slot left empty.
template <typename Nested>
void fill_record(pdc_xmp *xmp, void *record, pdc_xmp_tree_node *item, const text_slot *slots,
                 int nslots, int required, Nested nested)
{
    for (int j = 0; j < item->children.count; ++j)
    {
        pdc_xmp_tree_node *e = item->children.items[j];
        if (passed_over(e))
            continue;
        int k = 0;
        while (k < nslots && !is(xmp, e, slots[k].qname))
            ++k;
        // The text is stored before nested runs, so the callback can already read it from the
        // record; the category check in construct_property needs this order. nested is called for
        // elements with a slot as well, and a null slot name tells it that no table row matched.
        if (k < nslots)
            store(xmp, slot_field(record, slots[k]), e);
        if (!nested(e, k < nslots ? slots[k].qname : nullptr))
            unknown_element(xmp, e);
    }
    if (!validating(xmp))
        return;
    // The table order decides which missing element is named, and only one is reported per record.
    // If a field has neither name nor value type, the message names pdfaField:name, because that
    // row comes first.
    for (int k = 0; k < nslots; ++k)
        if (*slot_field(record, slots[k]) == nullptr)
        {
            pdc_error(xmp->pdc, required, slots[k].qname, nullptr, nullptr, nullptr);
            return;
        }
}

const text_slot field_slots[] = {
    {"pdfaField:description", offsetof(pdc_xmp_ext_field, description)},
    {"pdfaField:name", offsetof(pdc_xmp_ext_field, name)},
    {"pdfaField:valueType", offsetof(pdc_xmp_ext_field, valuetype)},
};
const text_slot type_slots[] = {
    {"pdfaType:description", offsetof(pdc_xmp_ext_type, description)},
    {"pdfaType:namespaceURI", offsetof(pdc_xmp_ext_type, uri)},
    {"pdfaType:prefix", offsetof(pdc_xmp_ext_type, prefix)},
    {"pdfaType:type", offsetof(pdc_xmp_ext_type, type)},
};
// The category must stay in the first row, since construct_property recognises it by comparing
// with property_slots[0].qname. The number of rows is also written out in the fill_record calls,
// as 3 for fields and 4 for types and properties, and has to follow any change to a table.
const text_slot property_slots[] = {
    {"pdfaProperty:category", offsetof(pdc_xmp_ext_property, category)},
    {"pdfaProperty:description", offsetof(pdc_xmp_ext_property, description)},
    {"pdfaProperty:name", offsetof(pdc_xmp_ext_property, name)},
    {"pdfaProperty:valueType", offsetof(pdc_xmp_ext_property, valuetype)},
};

void construct_field(pdc_xmp *xmp, pdc_xmp_tree_node *node, pdc_xmp_ext_type *type)
{
    construct_list(xmp, node, &type->fields, delete_field,
                   [xmp](pdc_xmp_ext_field *f, pdc_xmp_tree_node *it)
                   {
                       fill_record(xmp, f, it, field_slots, 3, 1718,
                                   [](pdc_xmp_tree_node *, const char *slot)
                                   { return slot != nullptr; });
                   });
}

void construct_type(pdc_xmp *xmp, pdc_xmp_tree_node *node, pdc_xmp_ext_schema *schema)
{
    // The callback keeps t while nested fields are read. That is sound even if the list grows,
    // because the list stores pointers to separately allocated records and growing moves only
    // those pointers.
    construct_list(xmp, node, &schema->types, delete_type,
                   [xmp](pdc_xmp_ext_type *t, pdc_xmp_tree_node *it)
                   {
                       fill_record(xmp, t, it, type_slots, 4, 1716,
                                   [xmp, t](pdc_xmp_tree_node *e, const char *slot)
                                   {
                                       if (slot != nullptr)
                                           return true;
                                       if (!is(xmp, e, "pdfaType:field"))
                                           return false;
                                       construct_field(xmp, e, t);
                                       return true;
                                   });
                   });
}

void construct_property(pdc_xmp *xmp, pdc_xmp_tree_node *node, pdc_xmp_ext_schema *schema)
{
    // Set before the items are walked, so it records that the element was present and not that it
    // held any items. validate_record tests this flag and not the length of the list.
    schema->has_properties = pdc_true;
    construct_list(xmp, node, &schema->properties, delete_property,
                   [xmp](pdc_xmp_ext_property *p, pdc_xmp_tree_node *it)
                   {
                       fill_record(
                           xmp, p, it, property_slots, 4, 1714,
                           [xmp, p](pdc_xmp_tree_node *e, const char *slot)
                           {
                               // The category is checked as soon as it is read.
                               if (slot == property_slots[0].qname && validating(xmp) &&
                                   strcmp(p->category, "internal") != 0 &&
                                   strcmp(p->category, "external") != 0)
                               {
                                   // A qualified name holds the namespace, a separator and the
                                   // local name; the message shows the part after the separator,
                                   // or the fixed word when there is none.
                                   const char *sep =
                                       e->qname != nullptr ? strchr(e->qname, XMP_NSSEP) : nullptr;
                                   pdc_error(xmp->pdc, 1708, sep != nullptr ? sep + 1 : "category",
                                             schema_prefix(e), "internal, external", nullptr);
                               }
                               return slot != nullptr;
                           });
                   });
}

// Runs once a record is complete, since its value types may come after the properties that use
// them. It stops at the first problem: required elements first, then the ending of the URI, then
// the property types and last the field types. A missing pdfaSchema:schema text is not reported.
void validate_record(pdc_xmp *xmp, pdc_xmp_ext_schema *r)
{
    pdc_core *pdc = xmp->pdc;
    const char *missing = r->uri == nullptr      ? "pdfaSchema:namespaceURI"
                          : r->prefix == nullptr ? "pdfaSchema:prefix"
                          : !r->has_properties   ? "pdfaSchema:property"
                                                 : nullptr;
    if (missing != nullptr)
    {
        pdc_error(pdc, 1712, missing, nullptr, nullptr, nullptr);
        return;
    }
    size_t n = strlen(r->uri);
    // In PDF/A mode a namespace URI longer than one character has to end in '/' or '#'. For a URI
    // such as "urn:abc", part 2 and above raise 1758 and stop, while part 1 gives a warning with
    // the same number and the checks below still run.
    if (xmp->pdfa && n > 1 && r->uri[n - 1] != '/' && r->uri[n - 1] != '#')
    {
        if (xmp->pdfa_part >= 2)
        {
            pdc_error(pdc, 1758, r->uri, r->prefix, nullptr, nullptr);
            return;
        }
        pdc_warning(pdc, 1758, r->uri, r->prefix, nullptr, nullptr);
    }
    for (int i = 0; i < r->properties.count; ++i)
    {
        const pdc_xmp_ext_property *p = r->properties.items[i];
        if (pdc_xmp_find_standard_type(xmp, p->valuetype) != -1)
            continue;
        // With no value types at all the message names the missing element, 1712; once there are
        // some but none fits, the unknown type itself is reported as 1720.
        if (r->types.count == 0)
        {
            pdc_error(pdc, 1712, "pdfaSchema:valueType", nullptr, nullptr, nullptr);
            return;
        }
        bool accepted = false;
        for (int k = 0; k < r->types.count && !accepted; ++k)
        {
            const pdc_xmp_ext_type *t = r->types.items[k];
            if (t->type == nullptr)
                continue;
            // A custom type fits a property either by its plain name or as the element of an array
            // type, which the second test decides through this temporary entry. Types without a
            // name are skipped above, so the entry has a text to compare.
            pdc_xmp_type_entry e = {t->type, 0x700};
            accepted = pdc_xmp_compare_text(t->type, p->valuetype, 1) ||
                       pdc_xmp_match_array_type(xmp, &e, p->valuetype);
        }
        if (!accepted)
        {
            pdc_error(pdc, 1720, p->valuetype != nullptr ? p->valuetype : "", nullptr, nullptr,
                      nullptr);
            return;
        }
    }
    for (int k = 0; k < r->types.count; ++k)
    {
        const pdc_xmp_ext_type *t = r->types.items[k];
        for (int f = 0; f < t->fields.count; ++f)
        {
            const pdc_xmp_ext_field *fd = t->fields.items[f];
            if (pdc_xmp_find_standard_type(xmp, fd->valuetype) != -1)
                continue;
            bool found = false;
            // Fields are compared by plain name alone, without the array match used for
            // properties. A field may use any type of the same schema, also its own or a later
            // one, because the whole list already exists.
            for (int j = 0; j < r->types.count && !found; ++j)
                found = pdc_xmp_compare_text(r->types.items[j]->type, fd->valuetype, 1);
            if (!found)
            {
                pdc_error(pdc, 1722, fd->valuetype != nullptr ? fd->valuetype : "", nullptr,
                          nullptr, nullptr);
                return;
            }
        }
    }
}

} // namespace

void pdc_xmp_construct_ext_schema(pdc_xmp *xmp, pdc_xmp_tree_node *schemas)
{
    pdc_core *pdc = xmp->pdc;
    if (schemas->children.count == 0)
        return;
    // Only the last child of the property is read as the array of schemas; a property without
    // children yields no records.
    pdc_xmp_tree_node *array = schemas->children.items[schemas->children.count - 1];
    if (array == nullptr)
        return;
    int n = array->children.count;
    if (validating(xmp) && ((array->type & 0xF0) != (schemas->type & 0xF0) || n == 0))
    {
        pdc_error(pdc, 1708, name_or_empty(schemas), schema_prefix(schemas), "Bag", nullptr);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        pdc_xmp_tree_node *item = array->children.items[i];
        if (passed_over(item))
            continue;
        if (validating(xmp) && !(item->type & XMP_T_ITEM))
        {
            pdc_error(pdc, 1708, name_or_empty(item), schema_prefix(item), "li", nullptr);
            return;
        }
        bool duplicate = false;
        // The search covers the records of earlier calls and those made from earlier items of this
        // array, so the same URI given twice in one array is caught as well.
        for (int r = 0; r < xmp->extschemas.count && !duplicate; ++r)
        {
            const pdc_xmp_ext_schema *rec = xmp->extschemas.items[r];
            for (int c = 0; c < item->children.count; ++c)
            {
                const pdc_xmp_tree_node *child = item->children.items[c];
                if (passed_over(child) || !is(xmp, child, "pdfaSchema:namespaceURI") ||
                    !pdc_xmp_compare_text(value_of(child), rec->uri, 1))
                    continue;
                // The higher origin wins, and on a tie the record already present. A record of
                // origin 8 beats a child of origin 4 or 8, so the new item becomes generic and
                // gets no record. A child of origin 16 passes instead, and the array is marked for
                // replacement.
                if ((pdc_sint32)rec->origin >= (pdc_sint32)child->origin)
                {
                    item->type = XMP_T_GENERIC;
                    duplicate = true;
                    break;
                }
                // Keep and add-items are cleared along with setting replace, because the merge
                // looks at the flags of the array when it handles its items. With replace set, a
                // source array that is not older than the target takes the place of the whole
                // target array.
                array->type = (array->type & ~(XMP_T_KEEP | XMP_T_ADDITEMS)) | XMP_T_REPLACE;
            }
        }
        if (duplicate)
            continue;
        // Tested before the record is created, hence >= and not >: the list may reach the limit
        // but not pass it.
        if (xmp->extschemas.count >= XMP_MAX_EXT_SCHEMAS)
        {
            too_many(xmp, "too many extension schemas");
            return;
        }
        // From here on the list owns the record, so pdc_xmp_delete_ext_schemas can release it even
        // if an error interrupts the filling below.
        pdc_xmp_ext_schema *rec = new_record(xmp, &xmp->extschemas);
        rec->origin = schemas->origin;
        for (int c = 0; c < item->children.count; ++c)
        {
            pdc_xmp_tree_node *e = item->children.items[c];
            if (passed_over(e))
                continue;
            if (is(xmp, e, "pdfaSchema:namespaceURI"))
                store(xmp, &rec->uri, e);
            else if (is(xmp, e, "pdfaSchema:prefix"))
                store(xmp, &rec->prefix, e);
            else if (is(xmp, e, "pdfaSchema:schema"))
                store(xmp, &rec->schema, e);
            else if (is(xmp, e, "pdfaSchema:property"))
                construct_property(xmp, e, rec);
            else if (is(xmp, e, "pdfaSchema:valueType"))
                construct_type(xmp, e, rec);
            else
                unknown_element(xmp, e);
        }
        if (validating(xmp))
            validate_record(xmp, rec);
    }
}

// A schema is found by its own URI or by the URI of one of its value types, and the first hit in
// list order is returned. A caller that needs to know which of the two matched must compare the
// URI again, as check_ext_node does. The record still belongs to the list.
pdc_xmp_ext_schema *pdc_xmp_find_ext_schema(pdc_xmp *xmp, const char *uri)
{
    for (int i = 0; i < xmp->extschemas.count; ++i)
    {
        pdc_xmp_ext_schema *r = xmp->extschemas.items[i];
        if (pdc_xmp_compare_text(r->uri, uri, 1))
            return r;
        for (int k = 0; k < r->types.count; ++k)
            if (pdc_xmp_compare_text(r->types.items[k]->uri, uri, 1))
                return r;
    }
    return nullptr;
}

void pdc_xmp_delete_ext_schemas(pdc_xmp *xmp)
{
    free_list(xmp->pdc, &xmp->extschemas, delete_schema);
}

// ---- validation of marked nodes ---------------------------------------------------------------

namespace
{

// A value of a standard type is accepted without looking at its content. For a custom type the
// node must have children, so a property declared with such a type but holding plain text is
// refused.
bool accepts(pdc_xmp *xmp, const char *valuetype, const pdc_xmp_tree_node *node)
{
    return pdc_xmp_find_standard_type(xmp, valuetype) != -1 || node->children.count > 0;
}

bool predefined_uri(pdc_xmp *xmp, const pdc_xmp_ext_schema *r)
{
    // The lookup takes the address of the prefix pointer, so it gets a local copy and the pointer
    // in the record stays as it is.
    const char *p = r->prefix;
    return pdc_xmp_map_standard_namespace(xmp, &p, r->uri, nullptr) != nullptr;
}

// Returns 0 when the property is accepted, -8 when its name is described but the value does not
// suit the type, -7 when the name is missing from a schema with a predefined namespace, and -6
// when no description is found. check_ext_node passes any result but 0 on for reporting.
int check_ext_property(pdc_xmp *xmp, pdc_xmp_tree_node *node, pdc_xmp_ext_schema *found, bool exact,
                       const char *ns)
{
    const char *L = node->local;
    if (found != nullptr)
    {
        int result = -6;
        const pdc_xmp_ext_schema *last = nullptr;
        // Several records can share one URI, since a newer description gets a record beside the
        // older one. All of them are tried and one acceptance is enough. If the first yields -7
        // and the second knows the name with an unsuitable type, the result is -8.
        for (int i = 0; i < xmp->extschemas.count; ++i)
        {
            const pdc_xmp_ext_schema *r = xmp->extschemas.items[i];
            if (r->uri == nullptr || found->uri == nullptr || strcmp(r->uri, found->uri) != 0)
                continue;
            last = r;
            bool eight = false;
            for (int k = 0; k < r->properties.count; ++k)
            {
                const pdc_xmp_ext_property *p = r->properties.items[k];
                if (!pdc_xmp_compare_text(p->name, L, 1))
                    continue;
                if (accepts(xmp, p->valuetype, node))
                    return 0;
                result = -8;
                eight = true;
                break;
            }
            if (!eight && last != nullptr && result == -6 && predefined_uri(xmp, last))
                result = -7;
        }
        if (exact)
            return result;
        // Reached when the schema was not found by exactly its own URI, so the name may be a field
        // of one of its value types. An unsuitable field sets -8, but the remaining types are
        // still tried.
        for (int k = 0; k < found->types.count; ++k)
        {
            const pdc_xmp_ext_type *t = found->types.items[k];
            if (t->uri == nullptr || strcmp(t->uri, ns) != 0 || t->fields.count == 0)
                continue;
            for (int f = 0; f < t->fields.count; ++f)
                if (pdc_xmp_compare_text(t->fields.items[f]->name, L, 1))
                {
                    if (accepts(xmp, t->fields.items[f]->valuetype, node))
                        return 0;
                    result = -8;
                    break;
                }
        }
        return result;
    }
    const char *dns = node->description != nullptr ? node->description->local : nullptr;
    const pdc_xmp_tree_node *enclosing = nullptr;
    for (const pdc_xmp_tree_node *a = node->parent; a != nullptr && dns != nullptr; a = a->parent)
    {
        if (a->qname == nullptr)
            continue;
        const char *sep = strchr(a->qname, XMP_NSSEP);
        size_t n = sep != nullptr ? (size_t)(sep - a->qname) : strlen(a->qname);
        if (n > 0 && strncmp(dns, a->qname, n) == 0)
        {
            enclosing = a;
            break;
        }
    }
    if (enclosing == nullptr)
    {
        const pdc_xmp_tree_node *d = node->description;
        for (int i = 0; d != nullptr && i < d->schemas.count; ++i)
            if (pdc_xmp_find_ext_schema(xmp, d->schemas.items[i].uri) != nullptr)
                return 0;
        return -6;
    }
    int result = -6;
    for (int i = 0; i < xmp->extschemas.count; ++i)
    {
        const pdc_xmp_ext_schema *r = xmp->extschemas.items[i];
        for (int k = 0; k < r->properties.count; ++k)
        {
            const pdc_xmp_ext_property *p = r->properties.items[k];
            if (!pdc_xmp_compare_text(p->name, enclosing->name, 1))
                continue;
            result = -6;
            for (int t = 0; t < r->types.count; ++t)
            {
                const pdc_xmp_ext_type *vt = r->types.items[t];
                if (!pdc_xmp_compare_text(vt->type, p->valuetype, 1) || vt->uri == nullptr ||
                    strcmp(vt->uri, ns) != 0)
                    continue;
                for (int f = 0; f < vt->fields.count; ++f)
                    if (pdc_xmp_compare_text(vt->fields.items[f]->name, L, 1))
                    {
                        result = accepts(xmp, vt->fields.items[f]->valuetype, node) ? 0 : -8;
                        break;
                    }
            }
        }
    }
    return result;
}

void check_ext_node(pdc_xmp *xmp, pdc_xmp_tree_node *node);

void check_marked_children(pdc_xmp *xmp, pdc_xmp_tree_node *node)
{
    for (int i = 0; i < node->children.count; ++i)
    {
        pdc_xmp_tree_node *c = node->children.items[i];
        // Unmarked children are passed by together with what lies below them, so under a marked
        // node the check follows marked nodes only.
        if (!passed_over(c) && (c->usage & XMP_U_NEEDS_EXT))
            check_ext_node(xmp, c);
    }
}

void check_ext_node(pdc_xmp *xmp, pdc_xmp_tree_node *node)
{
    pdc_core *pdc = xmp->pdc;
    if ((node->type & (XMP_T_SCHEMA | XMP_T_EXTNODE)) == 0)
    {
        if (node->qname == nullptr)
            return;
        if (!pdc_xmp_is_rdf_name(node->qname))
        {
            pdc_xmp_split_name(xmp, node->qname);
            // The namespace is copied because split_ns is a buffer inside xmp that the next split
            // of a name writes over.
            char *ns = xmp_strdup(pdc, xmp_text_cstr(&xmp->split_ns), "pdc_xmp_check_ext_node");
            pdc_xmp_ext_schema *rec = pdc_xmp_find_ext_schema(xmp, ns);
            bool exact = rec != nullptr && rec->uri != nullptr && strcmp(rec->uri, ns) == 0;
            int r = check_ext_property(xmp, node, rec, exact, ns);
            // Released before the result is looked at, so the copy is not lost if reporting the
            // error leaves this function early.
            pdc_free(pdc, ns);
            if (r != 0)
            {
                pdc_xmp_report_property_error(xmp, r, node->description, node->parent, node->qname,
                                              node->local);
                return;
            }
        }
        check_marked_children(xmp, node);
        return;
    }
    if ((node->usage & XMP_U_NEEDS_EXT) == 0)
        return;
    const pdc_xmp_ext_schema *rec = pdc_xmp_find_ext_schema(xmp, node->local);
    if (rec == nullptr && pdc_xmp_schema_in_use(xmp, node->local))
    {
        const char *name = node->name != nullptr ? node->name : "";
        if (node->type & XMP_T_SCHEMA)
        {
            const char *p = node->name;
            // A schema node without a description is reported as 1738 if its namespace is
            // predefined and as 1704 if it is not.
            bool predefined =
                pdc_xmp_map_standard_namespace(xmp, &p, node->local, nullptr) != nullptr;
            pdc_error(pdc, predefined ? 1738 : 1704, name, nullptr, nullptr, nullptr);
            return;
        }
        for (int i = 0; i < node->attributes.count; ++i)
        {
            // The message needs the prefix alone: from "xmlns:abc" it takes "abc", while a plain
            // "xmlns" without a colon is shown as it is.
            const char *an = strstr(node->attributes.items[i].name, "xmlns");
            if (an == nullptr)
                continue;
            const char *colon = strchr(an, ':');
            pdc_error(pdc, 1704, colon != nullptr ? colon + 1 : an, nullptr, nullptr, nullptr);
            return;
        }
    }
    else
    {
        // A node can declare further namespaces besides its own, and each one in use needs a
        // record. The first without one is reported, and the children are then left unchecked.
        for (int i = 0; i < node->schemas.count; ++i)
        {
            const pdc_xmp_schema_name *s = &node->schemas.items[i];
            if (pdc_xmp_schema_in_use(xmp, s->uri) &&
                pdc_xmp_find_ext_schema(xmp, s->uri) == nullptr)
            {
                pdc_error(pdc, 1704, s->prefix, nullptr, nullptr, nullptr);
                return;
            }
        }
    }
    check_marked_children(xmp, node);
}

} // namespace

void pdc_xmp_check_ext_tree(pdc_xmp *xmp, pdc_xmp_tree_node *node)
{
    if (xmp->checklevel <= 1 || node == nullptr)
        return;
    for (int i = 0; i < node->children.count; ++i)
    {
        pdc_xmp_tree_node *c = node->children.items[i];
        if (passed_over(c))
            continue;
        // A marked child is handed over with its whole subtree, while this function descends only
        // through unmarked nodes, so no node is checked twice.
        if (c->usage & XMP_U_NEEDS_EXT)
            check_ext_node(xmp, c);
        else
            pdc_xmp_check_ext_tree(xmp, c);
    }
}
