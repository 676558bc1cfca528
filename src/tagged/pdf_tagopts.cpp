// Options of structure items and marked content: the option table, the parser that checks
// each option against the tag and the PDF version and turns it into attribute entries,
// and the PDF/UA option requirements.
#include "tagged/pdf_tagged_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_geom.h"
#include "document/pdf_document.h"

namespace
{
// Code 0, Pagination, is compared by number in parse_artifact, where it needs PDF 1.7 and unlocks
// artifactsubtype and Attached. Renumbering this list means changing those tests too.
constexpr pdc_keyword_entry artifacttype_keylist[] = {
    {"Pagination", 0}, {"Layout", 1}, {"Page", 2}, {"Background", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry artifactsubtype_keylist[] = {
    {"Header", 0}, {"Footer", 1}, {"Watermark", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry artifactattach_keylist[] = {
    {"Top", 0}, {"Bottom", 1}, {"Left", 2}, {"Right", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry scopetype_keylist[] = {
    {"none", 0}, {"Row", 1}, {"Column", 2}, {"Both", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry list_numbering_keylist[] = {
    {"None", 0},       {"Circle", 1},     {"Decimal", 2},    {"Disc", 3},       {"LowerAlpha", 4},
    {"LowerRoman", 5}, {"Square", 6},     {"UpperAlpha", 7}, {"UpperRoman", 8}, {nullptr, 0},
};
constexpr pdc_keyword_entry placement_keylist[] = {
    {"Before", 0}, {"Block", 1}, {"End", 2}, {"Inline", 3}, {"Start", 4}, {nullptr, 0}};
// The codes are not in list order: parse_custom_properties tests for 2 (name) and 1 (string) and
// treats what is left, 0, as boolean. A new type added here would fall into that boolean branch
// unless it gets its own.
constexpr pdc_keyword_entry mc_keytype_keylist[] = {
    {"boolean", 0}, {"name", 2}, {"string", 1}, {nullptr, 0}};

// These rows are shared by the structure item table and the marked-content table, so that the one
// parser can read the result of either. The last row has no trailing comma; the table that uses
// the macro supplies it.
#define PDF_ITEM_TEXT_OPTIONS                                                                      \
    {"ActualText", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                        \
        {"Alt", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                           \
        {"E", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                             \
        {"Lang", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                          \
        {"ListNumbering", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, list_numbering_keylist, 0},          \
        {"Placement", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, placement_keylist, 0},                   \
        {"customtag", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                             \
        {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},                      \
        {"tagname", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0}

// One string of the "properties" option is itself an option list with these three entries. All are
// required, which is why parse_custom_properties reads value[0] without looking at a count.
constexpr pdc_option_def mc_custom_list_options[] = {
    {"key", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 127, nullptr, 0},
    {"type", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, mc_keytype_keylist, 0},
    {"value", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(mc_custom_list_options));

// The parse is stopped by the first violation; it is raised at the end of the parse.
struct violation
{
    // Zero means that nothing has been violated. The texts are borrowed pointers that must stay
    // valid until the error is raised at the end of the parse, so a text freed earlier has to be
    // passed as a temporary copy.
    int errnum;
    const char *p1, *p2, *p3;
};

// The state handed from one parse step to the next. pdf_parse_item_property_options fills it by
// position, so the field order must match its initializer. The encoding, code page and usercoord
// start at 0 there and get their real values before the first step that reads them.
struct parse_ctx
{
    PDF *p;
    pdc_option_result *r;
    const char *tag;
    pdf_item_attributes *list;
    int enc, codepage;
    int usercoord;
    violation v;
    void set(int e, const char *a, const char *b = nullptr, const char *c = nullptr)
    {
        // The first violation wins and later ones are ignored. A TagSuspect with both Summary and
        // Scope, for example, reports Summary, since that name is tried first.
        if (v.errnum == 0)
            v = {e, a, b, c};
    }
    bool ok() const { return v.errnum == 0; }
    bool has(const char *name) { return pdc_get_optvalues(name, r, nullptr, nullptr) > 0; }
    // a converted copy of a text option, owned by the caller; null when absent
    char *text(const char *name)
    {
        // An absent option gives null, while one that is present but converts to nothing gives an
        // empty string, so callers can tell the two apart.
        char *t = nullptr;
        if (pdf_get_opt_textlist(p, name, r, enc, codepage, &t, nullptr, 0) == 0)
            return nullptr;
        return pdc_strdup(p->pdc, t != nullptr ? t : "");
    }
    // Callers pass a fresh copy, or null for an empty Lang, and do not free it afterwards. The
    // owner number groups the entries: 1 for Placement, Height, Width and the BBox of a
    // non-artifact, 2 for ListNumbering, 4 for the table attributes and 0 for the rest.
    void add(const char *name, char *value, int type, int owner)
    {
        pdf_add_attribute(p, list, name, value, type, owner);
    }
    // Turns the parsed code back into the spelling of the keyword table. The keys must therefore
    // be the same table that the option was parsed with, or another word would be written.
    void add_keyword(const char *name, int code, const pdc_keyword_entry *keys, int owner)
    {
        add(name, pdc_strdup(p->pdc, pdc_get_keyword(code, keys)), attr_name, owner);
    }
    // an array entry of `n` texts (copied)
    void add_array(const char *name, char **texts, int n, int type, int owner)
    {
        pdc_core *pdc = p->pdc;
        pdf_item_attribute *e = pdf_add_attribute(p, list, name, nullptr, attr_array, owner);
        e->array = static_cast<pdf_attr_value *>(
            pdc_calloc(pdc, pdc_mul_size(pdc, (size_t) n, sizeof(pdf_attr_value), "pdf_parse_item_property_options"),
                       "pdf_parse_item_property_options"));
        // The count goes up only after an element has its type and text, so it never covers an
        // element that is still unfilled.
        for (int i = 0; i < n; ++i)
        {
            e->array[i].type = type;
            e->array[i].text = pdc_strdup(pdc, texts[i]);
            e->array_count = i + 1;
        }
    }
};

bool version_at_least(PDF *p, int v)
{
    // Versions are held as the PDF version times 100, so 160 stands for PDF 1.6.
    return p->compatibility >= v;
}
} // namespace

// The value counts here protect fixed arrays in parse_artifact: Attached takes at most 4 values
// and BBox exactly 4, and both are read into arrays of 4 elements. Raising a count needs a larger
// array there. The lower limit of -1 for index and parent equals the value that stands for "not
// given".
constexpr pdc_option_def pdf_item_property_options[] = {
    PDF_ITEM_TEXT_OPTIONS,
    {"Attached", pdc_keywordlist, 0, 1, 4, 0.0, 0.0, artifactattach_keylist, 0},
    {"BBox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},
    {"ColSpan", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"Headers", pdc_stringlist, 0, 1, 65535, 1.0, 127, nullptr, 0},
    {"Height", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"RowSpan", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"Scope", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, scopetype_keylist, 0},
    {"Summary", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"Title", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"Width", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"artifactsubtype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, artifactsubtype_keylist, 0},
    {"artifacttype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, artifacttype_keylist, 0},
    {"bookmark", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"usercoordinates", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"id", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"index", pdc_integerlist, 0, 1, 1, -1.0, 2147483647.0, nullptr, 0},
    {"inline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"parent", pdc_integerlist, 0, 1, 1, -1.0, 2147483647.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_item_property_options));
// Only this table has "properties", and it lacks options such as Title and BBox. The parser asks
// for all of these names whichever table was used, so looking up a name the table lacks has to
// count as an absent option.
constexpr pdc_option_def pdf_mc_options[] = {
    PDF_ITEM_TEXT_OPTIONS,
    {"properties", pdc_stringlist, 0, 1, 64, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_mc_options));

// PDF/UA requirements per standard type; raise at once.
static void check_ua_options(PDF *p, const char *tag, int code, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    auto has = [&](const char *n) { return pdc_get_optvalues(n, r, nullptr, nullptr) > 0; };
    // The code has already been resolved through the role map, so a custom tag mapped to Figure
    // must also bring Alt or ActualText. Apart from the id of a Note, only the presence of an
    // option is tested; whether it is allowed and valid is decided by the later parse steps.
    switch (code)
    {
    case tc_L:
        if (!has("ListNumbering"))
            pdc_error(pdc, PDF_E_PDFUA_ELEMENT_REQUIRES_OPTION, "L", "ListNumbering", nullptr, nullptr);
        break;
    case tc_TH:
        // The message names the tag as the caller wrote it, which may be a custom name mapped to
        // TH. The other cases name the standard type.
        if (!has("Scope"))
            pdc_error(pdc, PDF_E_PDFUA_ELEMENT_REQUIRES_OPTION, tag, "Scope", nullptr, nullptr);
        break;
    case tc_Figure:
        if (!has("Alt") && !has("ActualText"))
            pdc_error(pdc, PDF_E_PDFUA_ELEMENT_REQUIRES_OPTION, "Figure", "Alt' or 'ActualText",
                      nullptr, nullptr);
        break;
    case tc_Formula:
        if (!has("Alt"))
            pdc_error(pdc, PDF_E_PDFUA_ELEMENT_REQUIRES_OPTION, "Formula", "Alt", nullptr, nullptr);
        break;
    case tc_Note:
    {
        char **v = nullptr;
        // An empty id counts as missing. The count is tested first, so v[0] is read only when
        // there is a value.
        if (pdc_get_optvalues("id", r, nullptr, &v) == 0 || v[0][0] == 0)
            pdc_error(pdc, PDF_E_PDFUA_ELEMENT_REQUIRES_OPTION_NON, "Note", "id", nullptr, nullptr);
        break;
    }
    case tc_TagSuspect:
        pdc_error(pdc, PDF_E_PDFUA_ELEMENT_TYPE_NOT, "TagSuspect", nullptr, nullptr, nullptr);
        break;
    default:
        break;
    }
}

// Custom properties of the marked-content tags Vlox and Vlox_custom.
static void parse_custom_properties(parse_ctx &c)
{
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    char **values = nullptr;
    int n = pdc_get_optvalues("properties", c.r, nullptr, &values);
    if (n == 0)
        return;
    // The comparison is exact and uses the tag name as given, not the type it is mapped to. The
    // error is raised at once instead of being kept as a violation.
    if (strcmp(c.tag, "Vlox") != 0 && strcmp(c.tag, "Vlox_custom") != 0)
    {
        pdc_error(pdc, PDF_E_TAG_OPTION_NOT_ALLOWED, "properties", c.tag, nullptr, nullptr);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // Each value is parsed as a nested option list. For example, key "Flag", type boolean and
        // value "TRUE" end as an entry "Flag" with the text "true".
        pdc_option_result *e = pdc_parse_optionlist(pdc, values[i], mc_custom_list_options, pdc_true);
        char *key = nullptr;
        pdf_get_opt_textlist(p, "key", e, c.enc, c.codepage, &key, nullptr, 0);
        int type = 0;
        pdc_get_optvalues("type", e, &type, nullptr);
        char **value = nullptr;
        pdc_get_optvalues("value", e, nullptr, &value);
        char *v = nullptr;
        int etype = attr_name;
        // A name is copied as it stands, whereas a string goes through the hypertext encoding
        // first.
        if (type == 2)
            v = pdc_strdup(pdc, value[0]);
        else if (type == 1)
        {
            char *t = nullptr;
            pdf_get_opt_textlist(p, "value", e, c.enc, c.codepage, &t, nullptr, 0);
            v = pdc_strdup(pdc, t != nullptr ? t : "");
            etype = attr_text;
        }
        else
        {
            if (pdc_stricmp(value[0], "true") != 0 && pdc_stricmp(value[0], "false") != 0)
            {
                // The value may be up to 65535 long, so the message gets at most its first 256
                // characters. strncpy writes no terminator when the source fills the whole length,
                // hence the explicit zero at index 256.
                char cut[257];
                strncpy(cut, value[0], 256);
                cut[256] = 0;
                pdc_error(pdc, 1408, "type", pdc_errprintf(pdc, "%s", cut), nullptr, nullptr);
                return;
            }
            // PDF knows only the lower-case boolean keywords
            v = pdc_strdup(pdc, pdc_stricmp(value[0], "true") == 0 ? "true" : "false");
            // In PDF syntax true and false are bare tokens, as numbers are, and not names with a
            // leading slash.
            etype = attr_number;
        }
        c.add(key != nullptr ? key : "", v, etype, 0);
        pdc_cleanup_optionlist(pdc, e);
    }
}

// What the tag is, as each option is checked against it.
struct item_kind
{
    pdf_tagged_state *t; // null before the document's tagging begins
    // The code of the standard type, after role mapping; tc_unknown when the tag leads to none.
    int code;
    pdf_role_entry *role; // its role-map entry, null none
    // Set once, from the resolved code and the category at that moment. They do not follow when a
    // later step changes the category, so an item that becomes a paragraph through Title keeps its
    // pseudo and spanlike flags.
    bool artifact, suspect, note, spanlike, table, th, td, pseudo, illustration, custom;
    bool inline_false; // "inline=false" made an inline element a paragraph
    // Computed after the "inline" option has been applied; Alt, ActualText and Title can still
    // clear it for a span that becomes a paragraph.
    bool inline_level;
};

// The standard code, through the role map first; false after the error of an unknown type that
// tag checking refuses.
static bool resolve_tag(PDF *p, const char *tagname, int *category, item_kind &k)
{
    k.code = tc_unknown;
    k.role = pdf_tagged_find_role_map(p, tagname);
    // A role-map entry overwrites the caller's category. Without an entry the category stays as
    // passed in, because the standard lookup below fills in just the code.
    if (k.role != nullptr)
    {
        k.code = k.role->code;
        *category = k.role->category;
    }
    if (k.role == nullptr || k.role->category == tag_unknown)
    {
        if (pdf_get_standard_tag_category(tagname, &k.code) == tag_unknown)
        {
            // An unknown type is refused only when tagging has begun and tag checking is on.
            // Otherwise it passes with the code tc_unknown, and the options tied to particular
            // types are then refused one by one.
            if (k.t != nullptr && k.t->checktags != 0)
            {
                pdc_error(p->pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES, tagname, nullptr, nullptr,
                          nullptr);
                return false;
            }
            k.code = tc_unknown;
        }
    }
    return true;
}

// TagSuspect, then "inline", then a custom tag mapped to an inline-level or pseudo type; false
// after the error of a TagSuspect below PDF 1.6.
static bool parse_suspect_and_inline(parse_ctx &c, item_kind &k, int *category, int *inlinevalue)
{
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    const char *tagname = c.tag;
    if (k.suspect)
    {
        if (!version_at_least(p, 160))
        {
            pdc_error(pdc, PDF_E_TAG_ELEMENT_PDF16, tagname, nullptr, nullptr, nullptr);
            return false;
        }
        // Marks the whole document, not just this item, and stays set even if a later option of
        // the same item causes a violation.
        if (k.t != nullptr)
            k.t->suspects = 1;
        c.add("TagSuspect", pdc_strdup(pdc, "Ordering"), attr_name, 0);
        if (c.has("inline"))
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "inline", tagname);
    }
    pdc_bool flag = 0;
    // A TagSuspect is left out here because its "inline" has just been refused above.
    if (!k.suspect && pdc_get_optvalues("inline", c.r, &flag, nullptr))
    {
        // "inline" is accepted only for an inline category. With true the category stays and
        // *inlinevalue becomes 1. With false *inlinevalue is 0, the same as when the option is
        // absent, but the category turns into paragraph.
        if (*category != tag_inline)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "inline", tagname);
        else
        {
            *inlinevalue = flag;
            if (!flag)
            {
                *category = tag_paragraph;
                k.inline_false = true;
            }
        }
    }
    const pdf_role_entry *role = k.role;
    if (c.ok() && role != nullptr)
    {
        // The category of the mapped type is the fallback; the one stored in the role entry takes
        // precedence unless it is unknown.
        int mcat = pdf_get_standard_tag_category(role->mapped, nullptr);
        if (role->category != tag_unknown)
            mcat = role->category;
        // The role entry still says inline after "inline=false" has changed the item's own
        // category, so that case needs its own exception. A custom tag mapped to Span passes with
        // inline=false and fails without it; one mapped to another inline type fails either way.
        bool bad = mcat == tag_pseudo ||
                   (mcat == tag_inline && !(strcmp(role->mapped, "Span") == 0 && k.inline_false));
        if (bad)
            c.set(PDF_E_TAG_CUSTOM_ELEMENT_TYPE_CANNOT, role->name);
    }
    return true;
}

// The accessibility texts Lang, Alt, ActualText and E; false after the error of an Alt or
// ActualText below an item that has one, when tags are checked.
static bool parse_accessibility_texts(parse_ctx &c, item_kind &k, int *category)
{
    if (!c.ok())
        return true;
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    const char *tagname = c.tag;
    // A span-like tag may carry these texts even when its category is pseudo, which excludes other
    // tags.
    bool allowed = k.custom || k.spanlike || (!k.pseudo && !k.suspect);
    static const char *const texts[] = {"Lang", "Alt", "ActualText", "E"};
    for (const char *name : texts)
    {
        if (!c.ok() || !c.has(name))
            continue;
        if (!allowed)
        {
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, name, tagname);
            continue;
        }
        if (strcmp(name, "Lang") == 0)
        {
            // Lang is read without text conversion and has no version test. An empty value is kept
            // as an entry with a null text, and anything else must pass the language code check.
            char **v = nullptr;
            pdc_get_optvalues("Lang", c.r, nullptr, &v);
            if (v[0][0] == 0)
                c.add("Lang", nullptr, attr_text1, 0);
            else if (!pdc_check_lang_code(pdc, v[0]))
                c.set(1122, pdc_strdup_tmp(pdc, v[0]));
            else
                c.add("Lang", pdc_strdup(pdc, v[0]), attr_text1, 0);
            continue;
        }
        // True for both Alt and ActualText; E is exempt from the ancestor check below.
        bool alt = strcmp(name, "E") != 0;
        if (alt && k.t != nullptr && k.t->checktags != 0)
        {
            const char *found = pdf_tagged_has_alt_or_actualtext(p);
            if (found != nullptr)
            {
                pdc_error(pdc, PDF_E_TAG_CANNOT_SET_ANCESTOR, name, found, nullptr, nullptr);
                return false;
            }
        }
        bool add = false;
        // Three rules decide. A custom tag takes the text in every version. A tag that is not
        // span-like takes it from PDF 1.4, and below that the text is left out with no violation.
        // A span-like tag that misses its version gets a violation.
        if (k.custom)
            add = true;
        else if (!k.spanlike)
            add = version_at_least(p, 140);
        else if (alt)
        {
            // A span turned into a paragraph needs PDF 1.4, an inline one PDF 1.5. In PDF 1.4 an
            // inline Span with Alt is therefore a violation, while the same Span with inline=false
            // is accepted.
            if (k.inline_false)
            {
                *category = tag_paragraph;
                k.inline_level = false;
            }
            add = version_at_least(p, k.inline_level ? 150 : 140);
            if (!add)
                c.set(PDF_E_TAG_PROPERTY_INLINE_ELEMENT, name, tagname);
        }
        else
        {
            // Here inline level loosens the rule: in PDF 1.4 an inline span may have E, but one
            // with inline=false has to wait for PDF 1.5.
            add = version_at_least(p, 150) || (version_at_least(p, 140) && k.inline_level);
            if (!add)
                c.set(PDF_E_TAG_PROPERTY_NON_INLINE, name, tagname);
        }
        // The text is converted and copied only once the entry is certain, so a refused option
        // leaves no copy to free.
        if (add)
            c.add(name, c.text(name), attr_text, 0);
    }
    return true;
}

static void parse_title(parse_ctx &c, item_kind &k, int *category)
{
    if (!c.ok() || !c.has("Title"))
        return;
    if (k.spanlike && (version_at_least(c.p, 150) || k.inline_false))
    {
        *category = tag_paragraph;
        k.inline_level = false;
    }
    // Pseudo and suspect tags are refused even if the category was changed just above, since their
    // flags are not touched by it.
    if (k.inline_level || k.pseudo || k.suspect)
        c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "Title", c.tag);
    else
        c.add("T", c.text("Title"), attr_text, 0);
}

// The artifact's type, subtype and attachment, and the bounding box of an artifact, a table or
// an illustration.
static void parse_artifact(parse_ctx &c, const item_kind &k)
{
    PDF *p = c.p;
    pdc_option_result *r = c.r;
    const char *tagname = c.tag;
    bool artifact = k.artifact;
    // Stays -1 when artifacttype is absent. As the subtype and Attached both demand type 0, they
    // are refused unless Pagination was given explicitly.
    int atype = -1;
    if (c.ok() && pdc_get_optvalues("artifacttype", r, &atype, nullptr))
    {
        if (!artifact)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "artifacttype", tagname);
        else if (atype == 0 && !version_at_least(p, 170))
            c.set(PDF_E_TAG_VALUE_PROPERTY_TAG, "Pagination", "artifacttype", tagname);
        else
            c.add_keyword("Type", atype, artifacttype_keylist, 0);
    }
    int asub = 0;
    if (c.ok() && pdc_get_optvalues("artifactsubtype", r, &asub, nullptr))
    {
        if (!artifact || atype != 0)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "artifactsubtype", tagname);
        else if (!version_at_least(p, 170))
            c.set(PDF_E_TAG_PROPERTY_TAG_REQUIRES, "artifactsubtype", tagname);
        else
            c.add_keyword("Subtype", asub, artifactsubtype_keylist, 0);
    }
    double box[4];
    if (c.ok() && pdc_get_optvalues("BBox", r, box, nullptr))
    {
        if (!artifact && !k.table && !k.illustration)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "BBox", tagname);
        else
        {
            pdc_rectangle rect = {box[0], box[1], box[2], box[3]};
            const pdc_matrix *ctm = pdf_current_ctm(p);
            // With user coordinates on, the corners are transformed by the current matrix;
            // otherwise the numbers are taken as given.
            if (c.usercoord && ctm != nullptr)
            {
                pdc_rectangle out;
                pdc_rect_transform(ctm, &rect, &out);
                rect = out;
            }
            const double v[4] = {rect.llx, rect.lly, rect.urx, rect.ury};
            // The four numbers go into one string, stored as a single array element and not as
            // four. add_array copies it, so the local buffer may go out of scope. An artifact
            // keeps its BBox under owner 0, a table or illustration under owner 1.
            char text[256];
            pdf_tagged_numbers_text(p, v, 4, text, sizeof text);
            char *texts[1] = {text};
            c.add_array("BBox", texts, 1, attr_number, artifact ? 0 : 1);
        }
    }
    int attached[4];
    int nattached = 0;
    if (c.ok() && (nattached = pdc_get_optvalues("Attached", r, attached, nullptr)) > 0)
    {
        if (!artifact || atype != 0)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "Attached", tagname);
        else
        {
            char *words[4];
            // The cast only satisfies the parameter type of add_array, which copies the keywords
            // and does not write to them.
            for (int i = 0; i < nattached; ++i)
                words[i] = const_cast<char *>(pdc_get_keyword(attached[i], artifactattach_keylist));
            c.add_array("Attached", words, nattached, attr_name, 0);
        }
    }
}

// The table attributes Summary, ColSpan, RowSpan, Headers and Scope, and the layout attributes
// Height and Width.
static void parse_table_attributes(parse_ctx &c, const item_kind &k)
{
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = c.r;
    const char *tagname = c.tag;
    bool th = k.th, td = k.td;
    static const char *const table_opts[] = {"Summary", "ColSpan", "RowSpan", "Height", "Width",
                                             "Scope"};
    // For a TagSuspect the first name present in the order of table_opts is reported. Headers is
    // not in that list because it is handled by its own check further down.
    if (c.ok() && k.suspect)
        for (const char *name : table_opts)
            if (c.has(name))
                c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, name, tagname);
    if (c.ok() && c.has("Summary"))
    {
        if (!k.table)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "Summary", tagname);
        else if (!version_at_least(p, 170))
            c.set(PDF_E_TAG_PROPERTY_TAG_REQUIRES, "Summary", tagname);
        else
            c.add("Summary", c.text("Summary"), attr_text, 4);
    }
    static const char *const spans[] = {"ColSpan", "RowSpan"};
    for (const char *name : spans)
    {
        int n = 0;
        if (!c.ok() || !pdc_get_optvalues(name, r, &n, nullptr))
            continue;
        if (!th && !td)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, name, tagname);
        else
        {
            // The number is formatted first because the default test compares text. A span that
            // equals the default adds no entry and is no violation.
            const char *v = pdc_errprintf(pdc, "%d", n);
            if (!pdf_tagged_is_default_property(name, 0, v))
                c.add(name, pdc_strdup(pdc, v), attr_number, 4);
        }
    }
    static const char *const sizes[] = {"Height", "Width"};
    for (const char *name : sizes)
    {
        double d = 0;
        if (!c.ok() || !pdc_get_optvalues(name, r, &d, nullptr))
            continue;
        if (!k.illustration && !k.table && !th && !td)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, name, tagname);
        else
        {
            const pdc_matrix *ctm = pdf_current_ctm(p);
            // A single length has no direction, so it is scaled by the matrix as a scalar, unlike
            // the BBox, which is transformed as a rectangle.
            if (c.usercoord && ctm != nullptr)
                d = pdc_transform_scalar(ctm, d);
            char text[64];
            pdf_tagged_numbers_text(p, &d, 1, text, sizeof text);
            c.add(name, pdc_strdup(pdc, text), attr_number, 1);
        }
    }
    // Headers are checked even after a violation; their own replaces it
    char **headers = nullptr;
    int nheaders = pdf_get_opt_textlist(p, "Headers", r, c.enc, c.codepage, nullptr, &headers, 0);
    if (nheaders > 0)
    {
        // Collected apart from c.v because set() would drop it after an earlier violation. If a P
        // tag has both Scope and Headers, the error names Headers, since it is assigned directly.
        // When Headers itself is fine, an earlier violation stays and is still raised at the end.
        violation hv = {0, nullptr, nullptr, nullptr};
        if (k.suspect || (!th && !td))
            hv = {PDF_E_TAG_OPTION_NOT_ALLOWED, "Headers", tagname, nullptr};
        else if (!version_at_least(p, 150))
            hv = {PDF_E_TAG_PROPERTY_ELEMENT_TYPE, "Headers", tagname, nullptr};
        if (hv.errnum != 0)
            c.v = hv;
        else
        {
            c.add_array("Headers", headers, nheaders, attr_text, 4);
            pdf_tagged_state *t = k.t;
            if (t != nullptr)
                for (int i = 0; i < nheaders; ++i)
                {
                    // The array may move when it grows, so the pointer to the new element is taken
                    // only afterwards. The -1 in item is also what pdf_tagged_find_id_item returns
                    // when it finds no item.
                    pdf_tagged_grow_t(p, &t->headers, &t->hdr_capacity, t->hdr_count, 16,
                                      "pdf_parse_item_property_options");
                    pdf_tag_ident *h = &t->headers[t->hdr_count];
                    h->ident = pdc_strdup(pdc, headers[i] != nullptr ? headers[i] : "");
                    h->item = -1;
                    h->objid = -1;
                    t->hdr_count++;
                }
        }
    }
    int scope = 0;
    if (c.ok() && pdc_get_optvalues("Scope", r, &scope, nullptr))
    {
        // Only TH qualifies, whereas spans and Headers are also open to TD.
        if (!th)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "Scope", tagname);
        else if (!version_at_least(p, 150))
            c.set(PDF_E_TAG_PROPERTY_INLINE_ELEMENT, "Scope", tagname);
        else
            c.add_keyword("Scope", scope, scopetype_keylist, 4);
    }
}

// The position in the tree ("index", "parent"), the identifier, the list numbering and the
// placement.
static void parse_place_and_identity(parse_ctx &c, const item_kind &k, int category,
                                     pdf_item_props *props)
{
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = c.r;
    const char *tagname = c.tag;
    static const char *const place[] = {"index", "parent"};
    for (int i = 0; i < 2 && c.ok(); ++i)
    {
        int v = -1;
        if (!pdc_get_optvalues(place[i], r, &v, nullptr))
            continue;
        // Both options refer to items that already exist, so they are refused as long as the
        // document has none, even with the value -1.
        bool have_items = k.t != nullptr && k.t->items != nullptr && k.t->item_count > 0;
        if (!have_items || k.pseudo || k.suspect)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, place[i], tagname);
        else if (i == 0)
            props->index = v;
        else
            props->parent = v;
    }

    if (c.ok() && c.has("id"))
    {
        char *id = c.text("id");
        // Duplicates are looked for first, so an identifier already in use is reported as such
        // even on a tag that may not have one. The copy in id is then either freed or handed to
        // the attribute list, never both.
        if (pdf_tagged_find_id_item(p, id) != -1)
        {
            // The violation is read only at the end of the parse, after id has been freed, so it
            // gets a temporary copy.
            c.set(PDF_E_TAG_IDENTIFIER_TAG_ALREADY, pdc_strdup_tmp(pdc, id), tagname);
            pdc_free(pdc, id);
        }
        else if (k.pseudo || k.suspect || (category == tag_inline && !k.note))
        {
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "id", tagname);
            pdc_free(pdc, id);
        }
        else
            c.add("ID", id, attr_text, 0);
    }

    int kw = 0;
    if (c.ok() && pdc_get_optvalues("ListNumbering", r, &kw, nullptr))
    {
        // Tested by code, so a custom tag mapped to L is accepted as well.
        if (k.code != tc_L)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "ListNumbering", tagname);
        else
            c.add_keyword("ListNumbering", kw, list_numbering_keylist, 2);
    }
    if (c.ok() && pdc_get_optvalues("Placement", r, &kw, nullptr))
    {
        if (k.suspect || k.inline_level || k.pseudo)
            c.set(PDF_E_TAG_OPTION_NOT_ALLOWED, "Placement", tagname);
        else
            c.add_keyword("Placement", kw, placement_keylist, 1);
    }
}

// Checks the options in r against the tag and appends the resulting entries to list. The category
// is both input and output: the role map, inline=false, Alt or Title may change it. Returns the
// entry count of the list, or 0 after an error; 0 can also just mean that there are no entries.
// The steps depend on each other and must keep their order, and entries added before an error stay
// in the list.
int pdf_parse_item_property_options(PDF *p, const char *tagname, pdc_option_result *r,
                                    int *category, pdf_item_props *props,
                                    pdf_item_attributes *list, int *inlinevalue)
{
    pdc_core *pdc = p->pdc;
    parse_ctx c = {p, r, tagname, list, 0, 0, 0, {0, nullptr, nullptr, nullptr}};
    props->index = -1;
    props->parent = -1;

    item_kind k = {};
    k.t = pdf_tagged_state_of(p);
    if (!resolve_tag(p, tagname, category, k))
        return 0;
    int code = k.code;
    k.artifact = code == tc_Artifact;
    k.suspect = code == tc_TagSuspect;
    k.note = code == tc_Note;
    k.spanlike = code == tc_ASpan || code == tc_VloxASpan || code == tc_Span;
    k.table = code == tc_Table;
    k.th = code == tc_TH;
    k.td = code == tc_TD;
    k.pseudo = *category == tag_pseudo;
    k.illustration = *category == tag_illustration;
    k.custom = *category == tag_custom;
    *inlinevalue = 0;
    if (pdf_tagged_is_pdfua(p))
        check_ua_options(p, tagname, code, r);

    // text conversion and coordinates
    c.enc = pdf_get_hypertextencoding_opt(p, r, &c.codepage, pdc_true);
    // The document setting is the default; the item's own option overrides it in either direction.
    c.usercoord = p->usercoordinates;
    pdc_bool flag = 0;
    if (pdc_get_optvalues("usercoordinates", r, &flag, nullptr))
        c.usercoord = flag;

    parse_custom_properties(c);
    if (!parse_suspect_and_inline(c, k, category, inlinevalue))
        return 0;
    // Has to follow the "inline" step, because inline=false turns the category into paragraph and
    // the item then no longer counts as inline.
    k.inline_level = *category == tag_inline || *category == tag_pseudo;
    if (!parse_accessibility_texts(c, k, category))
        return 0;
    // A custom category ends here. Title, BBox, the table attributes, index, parent and id are not
    // looked at, so they produce neither entries nor violations, and index and parent stay -1.
    if (k.custom)
    {
        list->taken = 0;
        if (!c.ok())
        {
            pdc_error(pdc, c.v.errnum, c.v.p1, c.v.p2, c.v.p3, nullptr);
            return 0;
        }
        return list->count;
    }
    parse_title(c, k, category);
    parse_artifact(c, k);
    parse_table_attributes(c, k);
    parse_place_and_identity(c, k, *category, props);

    if (!c.ok())
    {
        // A position accepted before the violation is withdrawn, so the caller does not see half
        // of a rejected option list.
        props->index = -1;
        props->parent = -1;
        pdc_error(pdc, c.v.errnum, c.v.p1, c.v.p2, c.v.p3, nullptr);
        return 0;
    }
    return list->count;
}

// Tells whether an item is to be treated as inline before it is created. inline=true is enough by
// itself; without it the category of the tag decides, and pseudo types count as inline just as
// they do for inline_level in the parser.
int pdf_tagged_optlist_is_inline(PDF *p, const char *tagname, const char *optlist)
{
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, optlist, pdf_item_property_options, pdc_true);
    pdc_bool value = 0;
    pdc_get_optvalues("inline", r, &value, nullptr);
    int cat = pdf_tagged_item_category(p, tagname, nullptr);
    pdc_cleanup_optionlist(p->pdc, r);
    return value || cat == tag_inline || cat == tag_pseudo;
}
