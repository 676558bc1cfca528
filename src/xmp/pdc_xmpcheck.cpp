// Checks of parsed property nodes against the predefined schemas: placement inside a
// description, predefined properties, the PDF/A part, value forms and the marks for
// properties that need an embedded extension-schema description.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

namespace
{

// Decides what becomes of one element of a parsed packet. pdc_xmp_check_property_node settles
// which namespace the element counts under and looks up the predefined table of that namespace. It
// then lets the element pass, raises an error through pdc_xmp_report_property_error, or marks it
// as needing an extension schema in the state, the description and the caller's type pair. How
// much is checked depends on checklevel and on this predicate, which is true only for PDF/A with
// one of the two document kinds.
bool strict(const pdc_xmp *xmp)
{
    return xmp->pdfa && (xmp->kind == PDC_XMP_DOCUMENT || xmp->kind == PDC_XMP_DOCUMENT_END);
}

bool empty(const char *s)
{
    return s == nullptr || *s == 0;
}

// Null means the namespace is not predefined. A table holding only its end row is different: the
// caller marks the first case for an extension schema and lets everything pass in the second.
const pdc_xmp_property_def *table_of_namespace(const char *uri)
{
    for (int i = 0; i < XMP_SCHEMA_COUNT; ++i)
        if (pdc_xmp_compare_text(pdc_xmp_standard_schema[i].ns, uri, 1))
            return pdc_xmp_standard_schema[i].properties;
    return nullptr;
}

void mark_needs_ext(pdc_xmp *xmp, pdc_xmp_tree_node *d, pdc_xmp_type_pair *t)
{
    xmp->extcheck_pending = pdc_true;
    d->usage |= XMP_U_NEEDS_EXT;
    t->usage |= XMP_U_NEEDS_EXT;
}

// Returns 0 for acceptable or a negative code as used by pdc_xmp_report_property_error. Below
// level 2 the answer is 0 without a look at the table, so the caller sets no mark either.
int check_schema_property(pdc_xmp *xmp, const pdc_xmp_property_def *table, const char *local,
                          pdc_xmp_type_pair pp, const pdc_xmp_type_pair *t, pdc_uint32 mask)
{
    if (xmp->checklevel < 2)
        return 0;
    pdc_uint32 part = (pdc_uint32)xmp->pdfa_part;
    bool notallowed = false;
    const pdc_xmp_property_def *d = table;
    for (; d->name[0] != 0; ++d)
    {
        const char *colon = strchr(d->name, ':');
        if (!pdc_xmp_compare_text(colon != nullptr ? colon + 1 : d->name, local, 0))
            continue;
        // A row for another part does not end the search, since a later row of the same name may
        // cover this part. Only when none does is the answer -10.
        if ((d->partmask & part) != part)
        {
            notallowed = true;
            continue;
        }
        if ((d->usage & mask) == mask)
            return -1;
        // Without the array flag, parent and element must agree exactly: with equal usage, a
        // parent of 0x1020 and an element of 0x20 give 0, but an element of 0x10 gives -5.
        if (pp.type & XMP_T_ARRAY)
        {
            pp.type &= ~XMP_T_ARRAY;
            return pp.type == t->type && pp.usage == t->usage ? 0 : -5;
        }
        return 0;
    }
    if (notallowed)
        return -10;
    // d now stands on the end row, whose usage bit 0x2 lets unlisted names pass.
    return (d->usage & 0x2) ? 0 : -2;
}

} // namespace

void pdc_xmp_report_property_error(pdc_xmp *xmp, int code, pdc_xmp_tree_node *d,
                                   pdc_xmp_tree_node *p, const char *qname, const char *local)
{
    if (xmp->checklevel < 2)
        return;
    pdc_core *pdc = xmp->pdc;
    // The split buffers belong to the state and the next split overwrites them, so both parts are
    // copied first.
    pdc_xmp_split_name(xmp, qname);
    const char *ns = pdc_errprintf(pdc, "%s", xmp_text_cstr(&xmp->split_ns));
    const char *qlocal = pdc_errprintf(pdc, "%s", xmp_text_cstr(&xmp->split_local));
    const char *prefix = *ns != 0 ? pdc_xmp_get_schemas_prefix(xmp, ns) : nullptr;
    if (empty(prefix))
        prefix = d != nullptr && d->name != nullptr ? d->name : "";
    prefix = pdc_errprintf(pdc, "%s", prefix);
    if (local == nullptr)
        local = "";
    pdc_uint32 pt = p != nullptr ? p->type : 0;
    const char *form = (pt & XMP_T_ALT)    ? "alt"
                       : (pt & XMP_T_BAG)  ? "bag"
                       : (pt & XMP_T_SEQ)  ? "seq"
                       : (pt & XMP_T_TEXT) ? "Text"
                                           : "?";
    switch (code)
    {
    case -1:
        pdc_error(pdc, 1706, local, prefix, nullptr, nullptr);
        break;
    case -2:
        pdc_error(pdc, 1704, ns, nullptr, nullptr, nullptr);
        break;
    case -5:
        // the container or item is of the wrong kind: the message names its property
        pdc_error(pdc, xmp->pdfa ? 1708 : 1710, p != nullptr && p->local != nullptr ? p->local : local,
                  prefix, form, nullptr);
        break;
    case -6:
        pdc_error(pdc, 1728, prefix, qlocal, prefix, nullptr);
        break;
    case -7:
        pdc_error(pdc, 1730, prefix, qlocal, prefix, nullptr);
        break;
    case -8:
        pdc_error(pdc, 1734, prefix, qlocal, nullptr, nullptr);
        break;
    case -9:
        pdc_error(pdc, 1726, prefix, nullptr, nullptr, nullptr);
        break;
    case -10:
        pdc_error(pdc, 1754, local, prefix, xmp->partname, nullptr);
        break;
    default:
        break;
    }
}

void pdc_xmp_check_property_node(pdc_xmp *xmp, pdc_xmp_tree_node *d, pdc_xmp_tree_node *p,
                                 const char *qname, const char *local, pdc_xmp_type_pair *t,
                                 pdc_uint32 mask)
{
    if (d == nullptr || empty(d->local) || p == nullptr || empty(p->local))
    {
        if (xmp->checklevel >= 2 && (t->type & XMP_T_STRUCTURAL) == 0)
            pdc_error(xmp->pdc, 1742, qname != nullptr ? qname : "", nullptr, nullptr, nullptr);
        return;
    }
    bool rdfform = false;
    char *volatile uri = nullptr;
    pdc_core *pdc = xmp->pdc;
    if (qname != nullptr && !pdc_xmp_is_rdf_name(qname))
    {
        const char *sep = strchr(qname, XMP_NSSEP);
        uri = xmp_strndup(pdc, qname, sep != nullptr ? (size_t)(sep - qname) : 0,
                          "pdc_xmp_check_property_node");
        if (strcmp(uri, d->local) != 0)
        {
            // One description may carry properties of several namespaces, the extra ones listed in
            // schemas. A namespace found in neither place empties uri, which the checks below take
            // as foreign to the description.
            bool extra = false;
            for (int i = 0; i < d->schemas.count && !extra; ++i)
                extra = strcmp(d->schemas.items[i].uri, uri) == 0;
            if (!extra)
                uri[0] = 0;
        }
    }
    else
    {
        if (qname != nullptr)
        {
            if ((d->usage & XMP_U_EXTSCHEMA) || (p->type & XMP_T_UNCHECKED))
                return;
            rdfform = true;
        }
        uri = xmp_strdup(pdc, d->local, "pdc_xmp_check_property_node");
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (*uri == 0)
        {
            if (xmp->checklevel >= 2 && strict(xmp))
                pdc_xmp_report_property_error(xmp, (d->usage & XMP_U_EXTSCHEMA) ? -9 : -2, d, p,
                                              qname, local);
        }
        else
        {
            const pdc_xmp_property_def *table = table_of_namespace(uri);
            // An unknown namespace is marked at every checklevel and for every kind; the tests of
            // level and strictness below apply only to namespaces with a table.
            if (table == nullptr)
                mark_needs_ext(xmp, d, t);
            else if (table[0].name[0] == 0)
                ;
            else if (!rdfform)
            {
                if (strict(xmp))
                {
                    pdc_xmp_type_pair pp = {p->type, p->usage};
                    int r = check_schema_property(xmp, table, local, pp, t, mask);
                    // Only a property barred from this PDF/A part is reported at once. The other
                    // failures leave room for an extension schema to describe the property, so
                    // they set the mark.
                    if (r == -10)
                        pdc_xmp_report_property_error(xmp, r, d, p, qname, local);
                    else if (r != 0)
                        mark_needs_ext(xmp, d, t);
                }
            }
            else if (xmp->checklevel >= 2)
            {
                // 0xF0 covers the three array kinds and the item bit. A sequence (0x10) below a
                // bag property (0x1020) fails, as do an item outside an array and a non-array
                // directly below a parent with the array flag.
                bool bad =
                    (pdc_xmp_is_array_type(t->type) && (t->type & 0xF0) != (p->type & 0xF0)) ||
                    ((t->type & XMP_T_ITEM) && !pdc_xmp_is_array_type(p->type)) ||
                    ((p->type & XMP_T_ARRAY) && !pdc_xmp_is_array_type(t->type));
                if (bad)
                    pdc_xmp_report_property_error(xmp, -5, d, p, qname, local);
            }
        }
    }
    // Both outcomes come through here, so uri is freed before a caught error is passed on. A
    // return inside the block above would skip this.
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, uri);
    if (failed)
        pdc_rethrow(pdc);
}
