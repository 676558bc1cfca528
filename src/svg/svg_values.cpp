// Attribute values of elements: numbers with units, the "style" attribute, presentation
// attributes and defaults, and the viewport of the outermost "svg" element.
#include <math.h>
#include <string.h>

#include "core/pdc_util.h"
#include "options/pdc_unicode.h"
#include "options/pdc_virtfile.h"
#include "svg/css_parser.h"
#include "svg/svg_parser_priv.h"

namespace
{

// Unit names in the order they are compared, with their codes.
constexpr struct
{
    const char *name;
    int code;
} units[] = {{"cm", 8}, {"deg", 1}, {"em", 4},  {"ex", 5}, {"grad", 2}, {"in", 7},
             {"mm", 9}, {"pc", 11}, {"pt", 10}, {"px", 6}, {"rad", 3}};

} // namespace

int svg_try_unumtok(const char *text, const char *end, double *value, int *ivalue, int *unit,
                    bool nocase)
{
    const char *s = text;
    double sign = 1.0;
    if (s < end && (*s == '+' || *s == '-'))
        sign = *s++ == '-' ? -1.0 : 1.0;
    double mant = 0.0;
    long exp10 = 0;
    bool real = false, any = false;
    // Digits past what a double can hold only scale it: an infinity here would turn
    // "1000...0e-400" into the largest number instead of 1.
    for (; s < end && svg_is_digit(*s); ++s, any = true)
        if (mant < 1e300)
            mant = mant * 10.0 + (*s - '0');
        else
            ++exp10;
    if (s < end && *s == '.')
    {
        ++s;
        real = true;
        bool frac = false;
        for (; s < end && svg_is_digit(*s); ++s, frac = true)
            if (mant < 1e300) // further digits cannot change a double of this size
            {
                mant = mant * 10.0 + (*s - '0');
                --exp10;
            }
        if (!any && !frac)
            return 0;
        any = true;
    }
    if (!any)
        return 0;
    if (s < end && (*s == 'e' || *s == 'E') && s + 1 < end &&
        (s[1] == '+' || s[1] == '-' || svg_is_digit(s[1])))
    {
        ++s;
        long esign = 1;
        if (*s == '+' || *s == '-')
            esign = *s++ == '-' ? -1 : 1;
        if (s >= end || !svg_is_digit(*s))
            return 0;
        long e = 0;
        // The exponent saturates: 1e999999999999 is infinity's neighbour, not an overflow.
        for (; s < end && svg_is_digit(*s); ++s)
            if (e < 100000)
                e = e * 10 + (*s - '0');
        exp10 += esign * e;
        real = true;
    }
    double v = mant;
    if (exp10 != 0 && v != 0.0)
    {
        if (exp10 > 400)
            v = HUGE_VAL;
        else if (exp10 < -400)
            v = 0.0;
        else
            v *= pow(10.0, (double)exp10);
    }
    // numbers beyond the integer range are refused, as in path data: PDF cannot write them,
    // and a graphic that loads must also place
    if (!(v <= 2147483647.0))
        return 0;
    int iv = (int)v;
    *value = sign * v;
    *ivalue = sign < 0 ? -iv : iv;
    *unit = SVG_U_NONE;
    if (s == end)
        return real ? 5 : 4;
    if (*s == '%')
    {
        *unit = SVG_U_PERCENT;
        return 7;
    }
    size_t rest = (size_t)(end - s);
    for (const auto &u : units)
        if (strlen(u.name) == rest && (nocase ? pdc_strincmp_a(u.name, s, (int)rest) == 0
                                              : memcmp(u.name, s, rest) == 0))
        {
            *unit = u.code;
            return 6;
        }
    return 0;
}

double svg_length_to_points(double value, int unit)
{
    switch (unit)
    {
    case SVG_U_IN:
        return value * 72.0;
    case SVG_U_CM:
        return value * 28.346472;
    case SVG_U_MM:
        return value * 2.8346472;
    case SVG_U_PC:
        return value * 12.0;
    default:
        return value;
    }
}

int svg_keyword_color(const char *name)
{
    int k = pdc_tab_search(svg_color_table, svg_color_table_count,
                           [name](const svg_color_entry &r) { return strcmp(name, r.name); });
    if (k < 0)
        return -1;
    const pdc_byte *v = svg_color_table[k].v;
    return v[0] << 16 | v[1] << 8 | v[2];
}

namespace
{

// Adds the value of attribute `index` to the element being built; false when the value was
// wrong (reported) or empty, and nothing was added. `lasting` texts (a row's initial text)
// outlive the tree; others are copied into the pool where the value keeps its text.
bool add_value(svg_parser *sp, int index, const char *text, bool lasting = false)
{
    pdc_grow(sp->pdc, &sp->scratch, &sp->scratchcap, (size_t)sp->nscratch + 1, "svg_add_value");
    svg_an *v = &sp->scratch[sp->nscratch];
    *v = svg_an{};
    v->index = (uint16_t)index;
    v->link = SVG_LINK_NONE;
    v->mime = SVG_MIME_NONE;
    ++sp->nscratch; // the scratch list owns what the value gets from here on
    v->text = const_cast<char *>(text); // borrowed while the value is built
    const char *elem = svg_elem_table[sp->current->type].name;
    if (index == SVG_A_D)
        svg_pada_build(sp, v, elem);
    else if (index == SVG_A_HREF ? !svg_read_link(sp, v, elem) : !svg_build_typed(sp, v, elem))
    {
        svg_an_drop(sp->pdc, v);
        --sp->nscratch;
        return false;
    }
    if (!svg_keeps_text(v))
        v->text = nullptr;
    else if (!lasting)
        v->text = svg_pool_strdup(sp, text, strlen(text));
    if (sp->prop_name != nullptr)
        svg_log(sp, 6, "\t\t\t[add property %a=\"%a\"]\n", sp->prop_name, text);
    else
        svg_log(sp, 6, "\t\t\t[add attribute %a=\"%a\"]\n", svg_attr_table[index].name, text);
    return true;
}

struct element_state
{
    uint64_t props_seen; // bits 0..42
    uint32_t received;   // positions in the element's attribute list
};

// The first value of a property wins: the declarations come in cascade order. A value that
// is wrong is dropped, so the next declaration in the cascade gets its turn. `name` is the
// property as the document wrote it.
void add_property_index(svg_parser *sp, element_state *st, int p, const char *name,
                        const char *value)
{
    if (p < 0 || (st->props_seen >> p & 1) != 0)
        return;
    sp->prop_name = name;
    bool added = add_value(sp, p, value);
    sp->prop_name = nullptr;
    if (added)
        st->props_seen |= (uint64_t)1 << p;
}

// The slot of a style-sheet declaration in the table of built rule values.
svg_rule_value *rule_slot(svg_parser *sp, const void *handle)
{
    pdc_core *pdc = sp->pdc;
    if (sp->rule_cap == 0 || (sp->rule_used + 1) * 4 > sp->rule_cap * 3)
    {
        size_t cap = sp->rule_cap == 0 ? 64 : pdc_mul_size(pdc, sp->rule_cap, 2, "svg_rule_value");
        svg_rule_value *slots = (svg_rule_value *)pdc_calloc(
            pdc, pdc_mul_size(pdc, cap, sizeof *slots, "svg_rule_value"), "svg_rule_value");
        svg_rule_value *old = sp->rule_values;
        size_t oldcap = sp->rule_cap;
        sp->rule_values = slots;
        sp->rule_cap = cap;
        for (size_t i = 0; i < oldcap; ++i)
            if (old[i].handle != nullptr)
                *rule_slot(sp, old[i].handle) = old[i];
        pdc_free(pdc, old);
    }
    uintptr_t h = (uintptr_t)handle;
    h = (h ^ (h >> 17)) * (uintptr_t)0x9E3779B97F4A7C15ull;
    size_t mask = sp->rule_cap - 1;
    for (size_t i = (size_t)(h ^ (h >> 29)) & mask;; i = (i + 1) & mask)
        if (sp->rule_values[i].handle == nullptr || sp->rule_values[i].handle == handle)
            return &sp->rule_values[i];
}

// A declaration of a style-sheet rule: its value is built (and, when wrong, reported) the
// first time an element takes it; every element gets a copy of its own.
void add_rule_property(svg_parser *sp, element_state *st, int p, const void *handle,
                       const char *text)
{
    if ((st->props_seen >> p & 1) != 0)
        return;
    pdc_core *pdc = sp->pdc;
    svg_rule_value *r = rule_slot(sp, handle);
    // A document read again has a new style sheet whose declarations may lie where the old
    // ones did: an entry counts only for the same property and text.
    // The virtual file of a "data:" URL goes with the tree that named it last.
    if (r->handle != nullptr &&
        (r->v.index != p || strcmp(r->v.text, text) != 0 ||
         (r->v.vfile != nullptr && pdc__info_lorv(pdc, r->v.vfile, "exists") == 0)))
    {
        svg_an_release(pdc, &r->v);
        r->handle = nullptr;
        --sp->rule_used;
    }
    if (r->handle == nullptr)
    {
        r->v = svg_an{};
        r->v.index = (uint16_t)p;
        r->v.link = SVG_LINK_NONE;
        r->v.mime = SVG_MIME_NONE;
        r->ok = false;
        r->v.text = pdc_strdup(pdc, text);
        r->handle = handle;
        ++sp->rule_used;
        sp->prop_name = svg_attr_table[p].name;
        r->ok = svg_build_typed(sp, &r->v, svg_elem_table[sp->current->type].name);
        sp->prop_name = nullptr;
    }
    if (!r->ok)
        return;
    pdc_grow(pdc, &sp->scratch, &sp->scratchcap, (size_t)sp->nscratch + 1, "svg_add_value");
    svg_an *v = &sp->scratch[sp->nscratch];
    *v = svg_an{};
    ++sp->nscratch;
    svg_typed_copy(pdc, v, &r->v);
    st->props_seen |= (uint64_t)1 << p;
    svg_log(sp, 5, "\t\t\t[add css property %a=\"%a\"]\n", svg_attr_table[p].name, text);
}

bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

const char *skip_blanks(const char *s)
{
    for (;;)
    {
        while (svg_is_space(*s))
            ++s;
        if (s[0] != '/' || s[1] != '*')
            return s;
        const char *close = strstr(s + 2, "*/");
        s = close != nullptr ? close + 2 : s + strlen(s);
    }
}

// Cuts a trailing "!important" (any case, blanks allowed around "!") off a declaration's
// value in place; whether it was there.
bool strip_important(char *value)
{
    size_t n = strlen(value);
    while (n > 0 && svg_is_space(value[n - 1]))
        --n;
    value[n] = 0;
    if (n < 9 || pdc_strincmp(value + n - 9, "important", 9) != 0)
        return false;
    size_t k = n - 9;
    while (k > 0 && svg_is_space(value[k - 1]))
        --k;
    if (k == 0 || value[k - 1] != '!')
        return false;
    --k;
    while (k > 0 && svg_is_space(value[k - 1]))
        --k;
    value[k] = 0;
    return true;
}

// One declaration of a "style" attribute.
struct style_decl
{
    const char *name, *value;
    bool important;
};

// The declarations of a "style" attribute, in the order written; text that is no
// declaration ends the list. The list and its texts (*buf) are temporary memory.
int split_style_attr(svg_parser *sp, const char *text, style_decl **decls, char **bufp)
{
    svg_log(sp, 6, "\t\t\t[style attribute:]\n");
    size_t len = strlen(text);
    // Values are cut in place in one copy; names go behind it, since a name may run
    // straight into its value.
    char *buf = (char *)pdc_malloc_tmp(
        sp->pdc, pdc_mul_size(sp->pdc, len + 1, 2, "svg_parse_style_attr"),
        "svg_parse_style_attr", nullptr, nullptr);
    memcpy(buf, text, len + 1);
    *bufp = buf;
    char *names = buf + len + 1;
    int n = 0, cap = 0;
    *decls = nullptr;
    const char *s = skip_blanks(buf);
    while (*s != 0)
    {
        const char *name = s;
        if (*s == '-')
            ++s;
        if (!is_name_start(*s))
            break;
        while (is_name_start(*s) || svg_is_digit(*s) || *s == '-')
            ++s;
        size_t namelen = (size_t)(s - name);
        s = skip_blanks(s);
        if (*s == ':')
            s = skip_blanks(s + 1);
        if (*s == 0)
            break;
        char *value = buf + (s - buf);
        char *semi = strchr(value, ';');
        char *next = semi != nullptr ? semi + 1 : value + strlen(value);
        if (semi != nullptr)
            *semi = 0;
        memcpy(names, name, namelen);
        names[namelen] = 0;
        pdc_grow(sp->pdc, decls, &cap, (size_t)n + 1, "svg_parse_style_attr", true);
        (*decls)[n].name = names;
        (*decls)[n].important = strip_important(value);
        (*decls)[n].value = value;
        ++n;
        names += namelen + 1;
        s = skip_blanks(next);
    }
    return n;
}

// The declarations of a "style" attribute of the given importance, each as a property; of
// two declarations of one property the later wins, as in CSS.
void add_style_decls(svg_parser *sp, element_state *st, const style_decl *decls, int n,
                     bool important)
{
    sp->in_style_attr = true;
    for (int i = n - 1; i >= 0; --i)
        if (decls[i].important == important)
        {
            int p = svg_prop_lookup(decls[i].name);
            if (p < 0)
                svg_check_unsupported_prop(sp, decls[i].name);
            add_property_index(sp, st, p, decls[i].name, decls[i].value);
        }
    sp->in_style_attr = false;
}

// One side of the viewport: a percentage leaves it to the placement (0) and takes the
// viewBox size; a length goes to points; a size that is not positive is reported and kept.
// Whether it was a percentage.
bool settle(svg_parser *sp, double *v, int unit, const char *side, bool have_box, double boxlen,
            double *vb)
{
    if (*v > 0 && unit == SVG_U_PERCENT)
    {
        *v = 0;
        if (have_box)
            *vb = boxlen;
        return true;
    }
    if (*v > 0)
        *v = svg_length_to_points(*v, unit);
    else
        pdc_warning(sp->pdc, SVG_E_VIEWPORT, side, nullptr, nullptr, nullptr);
    return false;
}

// The size of the outermost "svg" element: stand-alone in points, or 0 where a percentage
// leaves it to the placement.
void begin_svg(svg_parser *sp, svg_e_node *node)
{
    if (node->parent != sp->root)
        return;
    const svg_an *wv = svg_node_value(node, 119), *hv = svg_node_value(node, 72);
    const svg_an *vb = svg_node_value(node, 117);
    double w = 100, h = 100, box[4] = {0, 0, 0, 0};
    int wu = SVG_U_PERCENT, hu = SVG_U_PERCENT;
    if (wv != nullptr)
        w = wv->u.len.num, wu = wv->unit;
    if (hv != nullptr)
        h = hv->u.len.num, hu = hv->unit;
    bool have_box = vb != nullptr && vb->u.box != nullptr;
    if (have_box)
        memcpy(box, vb->u.box, sizeof box);
    if (fabs(w) < 1e-6)
        w = 0;
    if (fabs(h) < 1e-6)
        h = 0;
    bool embedded = settle(sp, &w, wu, "width", have_box, box[2], &sp->vb_width);
    // Embedded without a viewBox: the height has no box to take either.
    if (embedded && !have_box && hu == SVG_U_PERCENT)
        h = 0;
    else
        settle(sp, &h, hu, "height", have_box, box[3], &sp->vb_height);
    // One side given: the other follows from the viewBox's aspect ratio, as other renderers
    // size it; the viewBox's own size is the fallback only when neither side is given.
    if (have_box && box[2] > 0 && box[3] > 0)
    {
        if (w == 0 && h > 0)
            sp->vb_width = h * box[2] / box[3];
        else if (h == 0 && w > 0)
            sp->vb_height = w * box[3] / box[2];
    }
    sp->vp_width = w;
    sp->vp_height = h;
}

} // namespace

void svg_add_attributes(svg_parser *sp, svg_e_node *node, const char **atts)
{
    const svg_elem_row *row = &svg_elem_table[node->type];
    element_state st = {0, 0};
    const char *local;
    // The names of the first attributes split once (elements rarely have more).
    struct split_name
    {
        int nsid;
        const char *local;
    } names[32];
    int nsplit = 0;
    // The cascade, highest precedence first: important declarations of the "style"
    // attribute, then of the style sheet; the other declarations of the attribute, then of
    // the sheet; presentation attributes last.
    const char *style = nullptr;
    bool xlink_href = false;
    for (int i = 0; atts[i] != nullptr; i += 2)
    {
        int nsid = svg_decomp_fullname(sp, atts[i], nullptr, &local);
        if (nsplit < (int)(sizeof names / sizeof names[0]))
            names[nsplit++] = {nsid, local};
        if (nsid == SVG_NS_SVG && strcmp(local, "style") == 0)
            style = atts[i + 1];
        if (strcmp(svg_map_attr_name(nsid, local), "xlink:href") == 0)
            xlink_href = true;
    }
    css_rule *const *rules = nullptr;
    int nrules = sp->css != nullptr ? svg_css_match(sp, node, &rules) : 0;
    style_decl *decls = nullptr;
    char *declbuf = nullptr;
    int ndecls = style != nullptr ? split_style_attr(sp, style, &decls, &declbuf) : 0;
    for (int important = 1; important >= 0; --important)
    {
        add_style_decls(sp, &st, decls, ndecls, important != 0);
        for (int r = 0; r < nrules; ++r)
        {
            if (rules[r]->important != important)
                continue;
            const css_decl_block *b = rules[r]->block;
            for (int k = 0; k < b->count; ++k)
            {
                const char *text;
                int p = svg_css_prop_index(b->handles[k], &text);
                if (p >= 0)
                    add_rule_property(sp, &st, p, b->handles[k], text);
            }
        }
    }
    if (declbuf != nullptr)
        pdc_free_tmp(sp->pdc, declbuf);
    if (decls != nullptr)
        pdc_free_tmp(sp->pdc, decls);
    for (int i = 0; atts[i] != nullptr; i += 2)
    {
        int nsid = i / 2 < nsplit ? names[i / 2].nsid
                                  : svg_decomp_fullname(sp, atts[i], nullptr, &local);
        if (i / 2 < nsplit)
            local = names[i / 2].local;
        const char *name = svg_elem_attr_name(node->type, nsid, local);
        // the namespaced link wins where an element gives both
        if (xlink_href && name != local && strcmp(local, "href") == 0 && nsid == SVG_NS_SVG)
            continue;
        int namerow = -1;
        int pos = nsid == SVG_NS_OTHER ? -1 : svg_elem_attr_pos(node->type, name, &namerow);
        if (pos < 0)
        {
            // A name written as the property is spelt is found by the same lookup.
            if (nsid != SVG_NS_OTHER)
                add_property_index(sp, &st,
                                   namerow >= 0 && namerow < SVG_PROP_COUNT ? namerow
                                                                            : svg_prop_lookup(name),
                                   name, atts[i + 1]);
            continue;
        }
        int index = row->attrs[pos].index;
        if (index == SVG_A_ID || index == SVG_A_NAME)
            svg_register_id(sp, atts[i + 1], node);
        if (index == SVG_A_SYSTEMLANGUAGE)
            node->flags |= SVG_NF_SYSLANG;
        // Ids, names, classes and the style attribute act on the node, they store no value.
        // A wrong value leaves the attribute to its default.
        if (svg_attr_table[index].kind != SVG_K_NONE && add_value(sp, index, atts[i + 1]))
            st.received |= (uint32_t)1 << pos;
    }
    for (int i = 0; i < row->ndefaulted; ++i)
    {
        int pos = row->defaulted[i];
        const char *initial = svg_attr_table[row->attrs[pos].index].initial;
        if ((st.received >> pos & 1) == 0 && initial != nullptr)
            add_value(sp, row->attrs[pos].index, initial, true);
    }
    // Move the values to the node, stably sorted by the order keys of their rows.
    if (sp->nscratch > 0)
    {
        size_t n = (size_t)sp->nscratch;
        // from the pool, like the node: a node's values go with the tree
        svg_an *vals = (svg_an *)svg_pool_alloc(
            sp, pdc_mul_size(sp->pdc, n, sizeof *vals, "svg_add_attributes"));
        // a counting sort: two passes whatever the number of keys
        size_t at[8] = {0};
        for (size_t i = 0; i < n; ++i)
        {
            unsigned key = svg_attr_table[sp->scratch[i].index].order;
            if (key >= 1 && key <= 6)
                ++at[key + 1];
        }
        for (int key = 2; key <= 7; ++key)
            at[key] += at[key - 1];
        size_t k = at[7];
        for (size_t i = 0; i < n; ++i)
        {
            unsigned key = svg_attr_table[sp->scratch[i].index].order;
            if (key >= 1 && key <= 6)
                vals[at[key]++] = sp->scratch[i];
        }
        node->values = vals;
        node->nvalues = (int)k;
        sp->nscratch = 0;
        svg_note_references(sp, node);
    }
    if (row->begin == SVG_BEG_svg)
        begin_svg(sp, node);
}

const svg_an *svg_default_value(svg_parser *sp, int index)
{
    pdc_core *pdc = sp->pdc;
    if (index < 0 || index >= SVG_ATTR_COUNT || svg_attr_table[index].initial == nullptr)
        return nullptr;
    if (sp->defaults == nullptr)
    {
        sp->default_made = (uint8_t *)pdc_calloc(pdc, SVG_ATTR_COUNT, "svg_default_value");
        sp->defaults = (svg_an *)pdc_calloc(pdc, SVG_ATTR_COUNT * sizeof(svg_an),
                                            "svg_default_value");
    }
    svg_an *v = &sp->defaults[index];
    if (sp->default_made[index] == 0)
    {
        v->index = (uint16_t)index;
        v->link = SVG_LINK_NONE;
        v->mime = SVG_MIME_NONE;
        v->text = pdc_strdup(pdc, svg_attr_table[index].initial);
        sp->default_made[index] = 1;
        if (!svg_build_typed(sp, v, ""))
            svg_an_release(pdc, v);
    }
    return v->text != nullptr ? v : nullptr;
}

const svg_an *svg_value(svg_parser *sp, const svg_e_node *node, int index)
{
    const svg_an *v = svg_node_value(node, index);
    return v != nullptr ? v : svg_default_value(sp, index);
}

void svg_set_language(svg_parser *sp, const char *lang)
{
    pdc_core *pdc = sp->pdc;
    pdc_free(pdc, sp->lang);
    pdc_free(pdc, sp->lang_primary);
    sp->lang = sp->lang_primary = nullptr;
    if (lang == nullptr)
        return;
    sp->lang = pdc_strdup(pdc, lang);
    sp->lang_primary = pdc_strdup(pdc, lang);
    char *dash = strchr(sp->lang_primary, '-');
    if (dash != nullptr)
        *dash = 0;
}

int svg_check_system_language(svg_parser *sp, const svg_e_node *node)
{
    const svg_an *v = svg_node_value(node, SVG_A_SYSTEMLANGUAGE);
    if (v == nullptr || sp->lang == nullptr)
        return 0;
    const char *primary = sp->lang_primary;
    size_t plen = strlen(primary);
    for (int i = 0; i < v->u.names.count; ++i)
    {
        const char *tag = v->u.names.names[i];
        if (tag == nullptr)
            continue;
        if (strcmp(tag, sp->lang) == 0 || strcmp(tag, primary) == 0)
            return 1;
        const char *dash = strchr(tag, '-');
        if (dash != nullptr && (size_t)(dash - tag) == plen && memcmp(tag, primary, plen) == 0)
            return 1;
    }
    return 0;
}

int svg_parse_unicode_range(pdc_core *pdc, const char *text, unsigned *first, unsigned *last)
{
    (void)pdc;
    *first = *last = 0;
    if (text[0] != 'U' || text[1] != '+' || text[2] == 0)
        return 0;
    const char *s = text + 2;
    const char *dash = strchr(s, '-');
    const char *end1 = dash != nullptr ? dash : s + strlen(s);
    // Each hex digit shifts in; other characters count as 0. Values past 32 bits wrap, as
    // no code point comes near.
    auto hex = [](const char *p, const char *e, char wild) {
        unsigned v = 0;
        for (; p < e; ++p)
        {
            char c = *p == '?' ? wild : *p;
            int d = pdc_hex2byte(&c, -1);
            v = v * 16 + (unsigned)d;
        }
        return v;
    };
    if (memchr(s, '?', (size_t)(end1 - s)) != nullptr)
    {
        *first = hex(s, end1, '0');
        *last = hex(s, end1, 'F');
        return 1;
    }
    *first = hex(s, end1, '0');
    if (dash == nullptr)
        *last = *first;
    else if (dash[1] != 0)
        *last = hex(dash + 1, dash + strlen(dash), '0');
    return 1;
}

void svg_values_free(svg_parser *sp)
{
    pdc_core *pdc = sp->pdc;
    if (sp->defaults != nullptr)
        for (int i = 0; i < SVG_ATTR_COUNT; ++i)
            if (sp->defaults[i].text != nullptr)
                svg_an_release(pdc, &sp->defaults[i]);
    pdc_free(pdc, sp->defaults);
    pdc_free(pdc, sp->default_made);
    for (size_t i = 0; i < sp->rule_cap; ++i)
        if (sp->rule_values[i].v.text != nullptr)
            svg_an_release(pdc, &sp->rule_values[i].v);
    pdc_free(pdc, sp->rule_values);
    sp->rule_values = nullptr;
    sp->rule_cap = sp->rule_used = 0;
    pdc_free(pdc, sp->lang);
    pdc_free(pdc, sp->lang_primary);
    sp->defaults = nullptr;
    sp->default_made = nullptr;
    sp->lang = sp->lang_primary = nullptr;
}
