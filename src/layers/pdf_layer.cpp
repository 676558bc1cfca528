// Layers: definitions with their properties, dependencies and variants, the marked content
// of page content, and the optional-content objects and /OCProperties at the end.
#include "layers/pdf_layer.h"

#include <string.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "document/pdf_document.h"
#include "document/pdf_navtext.h"
#include "layers/pdf_layer_priv.h"
#include "layers/pdf_layerimport.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"
#include "text/pdf_text.h"

namespace
{
// Element count of the first allocation in reserve_one. Later growth doubles it, so capacities run
// 16, 32, 64 and so on.
constexpr int first_capacity = 16;
// Code of the keyword "maxzoom" and upper limit of the "zoom" option. layer_props has a member of
// the same name, so `pr->zoom_max < zoom_max` in write_ocg compares a layer's own limit with this
// constant, and a layer that reaches it gets no /max entry.
constexpr int zoom_max = 2147483647;

// One bit for each option that was given. The values alone cannot tell that, because 0 is a legal
// state: "initialviewstate false" leaves viewstate at 0 but sets m_view, and write_ocg then writes
// OFF instead of leaving the entry out. The boolean options that steer "defaultstate" and
// "preferred" have a bit for each of their two values.
enum marker : unsigned
{
    m_intent = 1u << 0,
    m_defon = 1u << 1,
    m_defoff = 1u << 2,
    m_view = 1u << 3,
    m_export = 1u << 4,
    m_printstate = 1u << 5,
    m_printsubtype = 1u << 6,
    m_initprint = 1u << 7,
    m_pageelement = 1u << 8,
    m_zoom = 1u << 9,
    m_creator = 1u << 10,
    m_language = 1u << 11,
    m_prefon = 1u << 12,
    m_prefoff = 1u << 13,
};

// The order matters. The first four values index policy_names, and ocmd_dependency recognises a
// group dependency by `type <= dep_anyoff`, so a new type has to go after those four.
enum dep_type
{
    dep_allon,
    dep_anyon,
    dep_alloff,
    dep_anyoff,
    dep_parent,
    dep_radiobtn,
    dep_lock,
    dep_title,
    dep_variant
};

constexpr pdc_keyword_entry dependency_keylist[] = {
    {"GroupAllOn", dep_allon}, {"GroupAnyOn", dep_anyon}, {"GroupAllOff", dep_alloff},
    {"GroupAnyOff", dep_anyoff}, {"Parent", dep_parent},  {"Radiobtn", dep_radiobtn},
    {"Lock", dep_lock},          {"Title", dep_title},    {"Variant", dep_variant},
    {nullptr, 0}};
// Indexed by dep_type 0 to 3. These are the values of the /P key in a membership dictionary, so
// "GroupAnyOn" (dep_anyon, 1) is written as /P/AnyOn.
constexpr const char *policy_names[] = {"AllOn", "AnyOn", "AllOff", "AnyOff"};

// The words of this table and of the two that follow are written into the PDF as names by
// write_ocg. Their spelling is therefore output as well as option syntax.
constexpr pdc_keyword_entry intent_keylist[] = {{"View", 0}, {"Design", 1}, {nullptr, 0}};
constexpr pdc_keyword_entry printsubtype_keylist[] = {
    {"Trapping", 0}, {"PrintersMarks", 1}, {"Watermark", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry pageelement_keylist[] = {
    {"HF", 0}, {"FG", 1}, {"BG", 2}, {"L", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry zoom_keylist[] = {{"maxzoom", zoom_max}, {nullptr, 0}};
// Here the option words differ from the PDF names, so the code links the two tables: "unchanged"
// gives 2 and basestate_names[2] is "Unchanged". Entries of both tables have to keep the same
// order. The list mode tables work the same way.
constexpr pdc_keyword_entry basestate_keylist[] = {
    {"on", 0}, {"off", 1}, {"unchanged", 2}, {nullptr, 0}};
constexpr const char *basestate_names[] = {"ON", "OFF", "Unchanged"};
constexpr pdc_keyword_entry listmode_keylist[] = {
    {"visiblepages", 0}, {"allpages", 1}, {nullptr, 0}};
constexpr const char *listmode_names[] = {"VisiblePages", "AllPages"};

// The values of "printsubtype", "language" and "creatorinfo" are option lists themselves. They are
// taken here as plain strings and parsed a second time with print_options, lang_options and
// creator_options.
constexpr pdc_option_def layer_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_hypertextformat_keylist, 0},
    {"onpanel", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"intent", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, intent_keylist, 0},
    {"defaultstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"initialexportstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"printsubtype", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"initialprintstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"initialviewstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"zoom", pdc_doublelist, PDC_OPTF_PERCENT, 1, 2, 0.0, zoom_max, zoom_keylist, 0},
    {"pageelement", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pageelement_keylist, 0},
    {"language", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"creatorinfo", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"removeunused", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(layer_options));

constexpr pdc_option_def print_options[] = {
    {"subtype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, printsubtype_keylist, 0},
    {"printstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(print_options));

constexpr pdc_option_def lang_options[] = {
    {"lang", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"preferred", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(lang_options));

constexpr pdc_option_def creator_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"creator", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"subtype", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(creator_options));

// Shared by the dependency types other than "Variant". "parent" and "depend" are two ways to name
// the principal layer, "children" and "group" two ways to name the listed ones. The table accepts
// both of a pair, and set_principal and listed_layers reject the combination.
constexpr pdc_option_def depending_options[] = {
    {"parent", pdc_layerhandle, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"children", pdc_layerhandle, 0, 0, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"depend", pdc_layerhandle, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"group", pdc_layerhandle, 0, 0, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"variantname", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(depending_options));

constexpr pdc_option_def variant_options[] = {
    {"basestate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, basestate_keylist, 0},
    {"createorderlist", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"defaultvariant", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"includelayers", pdc_layerhandle, 0, 0, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"invisiblelayers", pdc_layerhandle, 0, 0, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"listmode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, listmode_keylist, 0},
    {"visiblelayers", pdc_layerhandle, 0, 0, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"variantname", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 127, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(variant_options));

// A growing array of layer handles or dependency indexes. The owner of the struct frees `v`. A
// dependency uses n = -1 for "no list entered yet", which loops up to n treat like an empty list.
struct int_list
{
    int *v;
    int n;
    int cap;
};

// The `char *` strings belong to the record and are released by free_props. The state fields mean
// something just where the matching bit in `markers` is set, since a zeroed record reads as "off"
// for each of them.
struct layer_props
{
    char *name; // UTF-8
    char *creator;
    char *creator_subtype;
    const char *intent; // words of the keyword tables, not owned
    const char *printsubtype;
    const char *pageelement;
    char *lang;
    int preferred;
    int exportstate;
    int printstate;
    int initprintstate;
    int viewstate;
    int defaultstate;
    int onpanel;
    int removeunused;
    double zoom_min, zoom_max;
    unsigned markers;
};

// A layer's handle is its index in pdf_layers::layers, and its resource name is /oc plus the
// handle plus one. objid stays -1 until the layer is begun or its id is asked for, and
// pdf_write_layers writes objects just for layers that have one. `listed` is scratch space for
// building one /Order array.
struct layer_rec
{
    long objid;
    int used;
    int parent;
    int parent_rel; // dep_parent, dep_title, -1
    int mc_open;
    int listed;
    // Indexes of the dependencies that concern this layer, whether it is their principal or one of
    // their listed layers. Readers have to compare `principal` to tell the two apart.
    int_list deps;
    layer_props props;
};

// `principal` is the layer named by "parent" or "depend", -1 for none. `listed` holds the layers
// of "children" or "group".
struct dependency
{
    int type;
    int principal;
    int_list listed;
    int config; // index into the configurations: they move when the array grows
};

// One variant. `included` bounds the other two lists: create_config accepts visible and invisible
// layers just from that set, and no layer in both.
struct layer_config
{
    long objid;
    int isdefault;
    char *name;
    int basestate;
    int listmode;
    int_list included, visible, invisible;
};
} // namespace

// The layer state of one document. Records refer to each other by index throughout, because the
// arrays may move when they grow. `active` is the layer begun last and survives the end of a page.
// `suspended` is not -1 while its marked content is closed for a short time by
// pdf_layer_suspend_mc.
struct pdf_layers
{
    int active;
    int suspended;
    int createorder;
    layer_rec *layers;
    int count, cap;
    dependency *deps;
    int ndeps, depcap;
    layer_config *configs;
    int nconfigs, configcap;
    int writing;   // configuration being written, -1 the default one
    char *variant; // converted variant name of the dependency call in progress
};
// The state comes from pdc_calloc, the records are moved by pdc_realloc, and both are released
// with pdc_free, so no destructor would run. A member that owns memory through a destructor would
// leak.
static_assert(std::is_trivially_destructible_v<pdf_layers>);
static_assert(std::is_trivially_destructible_v<layer_rec>);

namespace
{
// Grows an array of records (zeroed) so that one more fits.
template <typename T> void reserve_one(pdc_core *pdc, T *&arr, int n, int &cap, const char *fn)
{
    // Fewer used than allocated: nothing moves. Otherwise the array may move, so pointers to its
    // elements taken before the call must not be used after it.
    if (n < cap)
        return;
    int ncap = cap == 0 ? first_capacity : cap * 2;
    // A doubled capacity that is not larger than the old one cannot hold another record, so the
    // call ends in an error before any size is computed from it.
    if (ncap <= cap)
    {
        pdc_error(pdc, 1000, fn, nullptr, nullptr, nullptr);
        return;
    }
    arr = static_cast<T *>(pdc_realloc(pdc, arr, pdc_mul_size(pdc, (size_t)ncap, sizeof(T), fn), fn));
    // Zeroing the new part is part of the contract. pdf__define_layer and create_config free the
    // old strings of a slot before they fill it, and pdf_cleanup_layers walks all slots up to the
    // capacity, so an unused slot has to hold null pointers.
    memset(static_cast<void *>(arr + cap), 0, (size_t)(ncap - cap) * sizeof(T));
    cap = ncap;
}

void list_add(pdc_core *pdc, int_list *l, int v)
{
    reserve_one(pdc, l->v, l->n, l->cap, "pdf_add_layer_dependency");
    l->v[l->n++] = v;
}

// A copy of option values as an owned list.
void list_set(pdc_core *pdc, int_list *l, const int *v, int n)
{
    // The old array goes first, so `v` must not point into the list that is being set. With n = 0
    // the list ends up empty and without memory, and `v` may then be null.
    pdc_free(pdc, l->v);
    l->v = nullptr;
    l->n = l->cap = 0;
    for (int i = 0; i < n; ++i)
        list_add(pdc, l, v[i]);
}

bool list_has(const int_list *l, int v)
{
    for (int i = 0; i < l->n; ++i)
        if (l->v[i] == v)
            return true;
    return false;
}

void free_props(pdc_core *pdc, layer_props *pr)
{
    pdc_free(pdc, pr->name);
    pdc_free(pdc, pr->creator);
    pdc_free(pdc, pr->creator_subtype);
    pdc_free(pdc, pr->lang);
}

pdf_layers *state(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr)
        pdc_error(p->pdc, 1926, "pdf_layers", "0", nullptr, nullptr);
    return s;
}

// Optional content came with PDF 1.5, which `compatibility` expresses as 150. The public calls
// that define, connect, begin or end layers pass through here first.
void check_version(PDF *p)
{
    if (p->compatibility < 150)
        pdc_error(p->pdc, PDF_E_LAYER_PDF15, nullptr, nullptr, nullptr, nullptr);
}

// The error of the document's standard for forbidden layer options, 0 none.
bool pdfx45(PDF *p)
{
    return p->pdfx == 4 || p->pdfx == 5;
}

// The tests run in order and the first match decides the message: a document with pdfx 4 and pdfa
// 3 gets the PDFX4 error. Callers also use a result other than 0 as the plain fact that a
// restricting standard is in force.
int standards_error(PDF *p)
{
    if (pdfx45(p))
        return PDF_E_LAYER_OPTION_PDFX4;
    if (p->pdfa >= 3 && p->pdfa <= 8)
        return PDF_E_LAYER_OPTION_PDFA2;
    if (p->pdfua == 1)
        return PDF_E_LAYER_OPTION_PDFUA;
    return 0;
}

// Decides whether the unnamed default configuration written inline gets a /Name entry.
bool names_config(PDF *p)
{
    return standards_error(p) != 0;
}

// The name for messages, cut after 256 bytes. The handle is used as an index without a test, so it
// has to be one of a defined layer.
const char *layer_name(PDF *p, int l)
{
    return pdc_errprintf(p->pdc, "%.256s", pdf_doc_layers(p)->layers[l].props.name);
}

// Leaves `*v` as it was when the option is missing, which is how defaults set beforehand, such as
// onpanel = 1, survive. The result tells whether the option was given.
int get_bool(const char *name, pdc_option_result *r, int *v)
{
    return pdc_get_optvalues(name, r, v, nullptr);
}

// The text of a string option of a sub-list parsed on its own.
const char *first_string(const char *name, pdc_option_result *r)
{
    char **v = nullptr;
    if (pdc_get_optvalues(name, r, nullptr, &v) == 0)
        return nullptr;
    return v[0];
}

// Both errors leave the record without m_language, so write_ocg would not touch the null `lang`.
// The marker is set once the string is stored.
void parse_language(PDF *p, layer_props *pr, const char *list)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, lang_options, pdc_true);
    const char *lang = first_string("lang", r);
    if (lang == nullptr)
    {
        pdc_error(pdc, 1206, "lang", "", nullptr, nullptr);
        return;
    }
    if (!pdc_check_lang_code(pdc, lang))
    {
        pdc_error(pdc, 1122, pdc_errprintf(pdc, "%.256s", lang), nullptr, nullptr, nullptr);
        return;
    }
    pr->lang = pdc_strdup(pdc, lang);
    pr->markers |= m_language;
    // A missing "preferred" sets neither bit, and write_ocg then omits /Preferred. That differs
    // from "preferred false", which sets m_prefoff and writes OFF.
    if (get_bool("preferred", r, &pr->preferred))
        pr->markers |= pr->preferred ? m_prefon : m_prefoff;
}

// "creator" and "subtype" have to be given together, since write_ocg writes both under the one
// marker m_creator. The subtype is kept as it came because it becomes a PDF name, while the
// creator becomes a text string and is converted.
void parse_creator(PDF *p, layer_props *pr, const char *list, pdc_option_result *layeropts)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, creator_options, pdc_true);
    const char *creator = first_string("creator", r);
    const char *subtype = first_string("subtype", r);
    if (creator == nullptr || subtype == nullptr)
    {
        pdc_error(pdc, 1206, "creatorinfo", "", nullptr, nullptr);
        return;
    }
    // converted with the layer's own format and encoding
    int n = 0;
    pr->creator = pdf_nav_convert_text(p, creator, (int)strlen(creator), layeropts, &n);
    pr->markers |= m_creator;
    pr->creator_subtype = pdc_strdup(pdc, subtype);
}

layer_rec *layer_at(PDF *p, int l)
{
    return &pdf_doc_layers(p)->layers[l];
}

bool is_ocmd(PDF *p, int l);
} // namespace

// ---- state ---------------------------------------------------------------------------------------

void pdf_create_layers_state(PDF *p)
{
    pdf_create_state(p, &p->layers_state, "pdf_create_layers_state");
}

void pdf_delete_layers_state(PDF *p)
{
    pdf_delete_state(p, &p->layers_state);
}

// Handles start at 0, so "none" has to be -1 for the active and the suspended layer, and zeroed
// memory would not do. createorder starts at 1, which means /Order is written unless the default
// variant turns it off.
void pdf_init_layers(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_layers_state *st = pdf_required_state(p, p->layers_state, "layers");
    pdf_layers *s = static_cast<pdf_layers *>(pdc_calloc(pdc, sizeof(pdf_layers), "pdf_init_layers"));
    s->active = -1;
    s->suspended = -1;
    s->createorder = 1;
    s->writing = -1;
    st->doc = s;
}

void pdf_cleanup_layers(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    // every slot: a definition that failed may have left strings in the next one
    for (int i = 0; i < s->cap; ++i)
    {
        free_props(pdc, &s->layers[i].props);
        pdc_free(pdc, s->layers[i].deps.v);
    }
    pdc_free(pdc, s->layers);
    // The slots beyond the counts are zeroed or hold leftovers of a failed call, so both this loop
    // and the next can run up to the capacity.
    for (int i = 0; i < s->depcap; ++i)
        pdc_free(pdc, s->deps[i].listed.v);
    pdc_free(pdc, s->deps);
    for (int i = 0; i < s->configcap; ++i)
    {
        layer_config *c = &s->configs[i];
        pdc_free(pdc, c->name);
        pdc_free(pdc, c->included.v);
        pdc_free(pdc, c->visible.v);
        pdc_free(pdc, c->invisible.v);
    }
    pdc_free(pdc, s->configs);
    pdc_free(pdc, s->variant);
    pdc_free(pdc, s);
    // Without this, layers_state would keep pointing at freed memory.
    p->layers_state->doc = nullptr;
}

// Gives "" rather than null for an unknown handle, a document without layer state or a layer
// without a name, so callers can use the result as a string directly.
const char *pdf_get_layer_name(PDF *p, int layer)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr || layer < 0 || layer >= s->count || s->layers[layer].props.name == nullptr)
        return "";
    return s->layers[layer].props.name;
}

int pdf_get_layer_count(PDF *p)
{
    const pdf_layers *s = pdf_doc_layers(p);
    return s != nullptr ? s->count : 0;
}

// ---- definitions ---------------------------------------------------------------------------------

int pdf__define_layer(PDF *p, const char *name, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    check_version(p);
    if (name == nullptr)
    {
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
        return -1;
    }
    pdf_layers *s = state(p);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, layer_options, pdc_true);

    // Under a restricting standard the first forbidden option that was given ends the call. This
    // happens before a slot is touched, so a refused definition changes no layer data.
    if (int err = standards_error(p))
    {
        static const char *const forbidden[] = {"creatorinfo", "initialexportstate", "initialprintstate",
                                                "initialviewstate", "language", "onpanel",
                                                "pageelement", "printsubtype", "zoom"};
        for (const char *opt : forbidden)
            if (pdc_get_optvalues(opt, r, nullptr, nullptr) != 0)
            {
                pdc_error(pdc, err, opt, nullptr, nullptr, nullptr);
                return -1;
            }
    }

    // The new layer is built in the slot at index `count`, and the count goes up at the very end.
    // A definition that fails on the way is therefore not visible to other calls, and the next
    // definition reuses its slot.
    reserve_one(pdc, s->layers, s->count, s->cap, "pdf__define_layer");
    layer_rec *l = &s->layers[s->count];
    // Strings left by an earlier failed definition in this slot have to be freed before the
    // memset, which would otherwise lose their pointers.
    free_props(pdc, &l->props);
    pdc_free(pdc, l->deps.v);
    memset(static_cast<void *>(l), 0, sizeof *l);
    l->objid = -1;
    l->parent = -1;
    l->parent_rel = -1;
    layer_props *pr = &l->props;
    pr->onpanel = 1;
    pr->removeunused = -1;

    int n = 0;
    pr->name = pdf_nav_convert_text(p, name, len, r, &n);
    if (pr->name == nullptr || n == 0)
    {
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
        return -1;
    }

    int v;
    get_bool("onpanel", r, &pr->onpanel);
    // `v` receives the keyword's code, and pdc_get_keyword turns it back into the table's own
    // word. The record can thus keep the pointer without a copy.
    if (pdc_get_optvalues("intent", r, &v, nullptr))
    {
        pr->intent = pdc_get_keyword(v, intent_keylist);
        pr->markers |= m_intent;
    }
    if (get_bool("defaultstate", r, &pr->defaultstate))
        pr->markers |= pr->defaultstate ? m_defon : m_defoff;
    if (get_bool("initialexportstate", r, &pr->exportstate))
        pr->markers |= m_export;
    if (const char *list = first_string("printsubtype", r))
    {
        pdc_option_result *sub = pdc_parse_optionlist(pdc, list, print_options, pdc_true);
        if (pdc_get_optvalues("subtype", sub, &v, nullptr))
        {
            pr->printsubtype = pdc_get_keyword(v, printsubtype_keylist);
            pr->markers |= m_printsubtype;
        }
        if (get_bool("printstate", sub, &pr->printstate))
            pr->markers |= m_printstate;
        pdc_cleanup_optionlist(pdc, sub);
    }
    if (get_bool("initialprintstate", r, &pr->initprintstate))
        pr->markers |= m_initprint;
    if (get_bool("initialviewstate", r, &pr->viewstate))
        pr->markers |= m_view;
    // One value is an upper limit, two are a range. With zoom values 2 alone, zoom_min is 0 and
    // zoom_max is 2; with 1 and 4 they are 1 and 4; with 4 and 1 badzoom is set. Equal values
    // pass.
    double zoom[2];
    int nzoom = pdc_get_optvalues("zoom", r, zoom, nullptr);
    bool badzoom = false;
    if (nzoom == 1)
    {
        pr->zoom_min = 0;
        pr->zoom_max = zoom[0];
    }
    else if (nzoom == 2)
    {
        pr->zoom_min = zoom[0];
        pr->zoom_max = zoom[1];
        badzoom = zoom[0] > zoom[1];
    }
    if (nzoom > 0)
        pr->markers |= m_zoom;
    // After a bad range the nested lists are not parsed, so the call reports the zoom error and
    // not one from "language" or "creatorinfo".
    if (!badzoom)
    {
        if (pdc_get_optvalues("pageelement", r, &v, nullptr))
        {
            pr->pageelement = pdc_get_keyword(v, pageelement_keylist);
            pr->markers |= m_pageelement;
        }
        if (const char *list = first_string("language", r))
            parse_language(p, pr, list);
        if (const char *list = first_string("creatorinfo", r))
            parse_creator(p, pr, list, r);
    }
    get_bool("removeunused", r, &pr->removeunused);
    if (badzoom)
    {
        pdc_error(pdc, PDF_E_LAYER_BAD_ZOOM_VALUES, pdc_errprintf(pdc, "{%.2f, %.2f}", zoom[0], zoom[1]),
                  nullptr, nullptr, nullptr);
        return -1;
    }
    // The old count is the index of the slot just filled and becomes the handle; from here on the
    // layer is visible.
    return s->count++;
}

// ---- dependencies and variants -------------------------------------------------------------------

namespace
{
// Names are compared byte by byte after conversion. Configurations below nconfigs have a name,
// because create_config stores it before it counts the record.
int find_config(pdf_layers *s, const char *name)
{
    for (int i = 0; i < s->nconfigs; ++i)
        if (strcmp(s->configs[i].name, name) == 0)
            return i;
    return -1;
}

int default_config(pdf_layers *s)
{
    for (int i = 0; i < s->nconfigs; ++i)
        if (s->configs[i].isdefault)
            return i;
    return -1;
}

// Defines a variant. The checks for a repeated name, a forbidden option and a second default come
// before the slot is filled, the checks of the layer lists after it. nconfigs goes up last, so a
// variant that fails does not count.
void create_config(PDF *p, const char *name, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    pdf_layers *s = pdf_doc_layers(p);
    if (find_config(s, name) != -1)
    {
        pdc_error(pdc, PDF_E_LAYER_VARIANT_ALREADY_SPECIFIED, pdc_errprintf(pdc, "%.256s", name),
                  nullptr, nullptr, nullptr);
        return;
    }
    int err = standards_error(p);
    int v;
    if (err != 0 && pdc_get_optvalues("basestate", r, &v, nullptr))
    {
        pdc_error(pdc, err, "basestate", nullptr, nullptr, nullptr);
        return;
    }
    int isdefault = 0;
    get_bool("defaultvariant", r, &isdefault);
    // A document has at most one default variant. "createorderlist" is read just for that one, and
    // its value goes into the shared state, so write_order applies it to each configuration it
    // writes.
    if (isdefault)
    {
        int d = default_config(s);
        if (d != -1)
        {
            pdc_error(pdc, PDF_E_LAYER_CANNOT_USE_VARIANT, pdc_errprintf(pdc, "%.256s", name),
                      pdc_errprintf(pdc, "%.256s", s->configs[d].name), nullptr, nullptr);
            return;
        }
        get_bool("createorderlist", r, &s->createorder);
    }
    reserve_one(pdc, s->configs, s->nconfigs, s->configcap, "pdf_create_layer_configuration");
    layer_config *c = &s->configs[s->nconfigs];
    pdc_free(pdc, c->name);
    c->name = nullptr;
    c->isdefault = isdefault;
    c->basestate = 0;
    c->listmode = 0;
    pdc_get_optvalues("basestate", r, &c->basestate, nullptr);
    pdc_get_optvalues("listmode", r, &c->listmode, nullptr);
    int *vals = nullptr;
    int n = pdc_get_optvalues("includelayers", r, nullptr, &vals);
    // A list counts as given when it has values or the lookup handed back a pointer. Without the
    // option the variant includes the layers defined so far: with three layers that is 0, 1 and 2,
    // and a layer defined later does not join.
    if (n > 0 || vals != nullptr)
        list_set(pdc, &c->included, vals, n);
    else
    {
        list_set(pdc, &c->included, nullptr, 0);
        for (int i = 0; i < s->count; ++i)
            list_add(pdc, &c->included, i);
    }
    vals = nullptr;
    n = pdc_get_optvalues("visiblelayers", r, nullptr, &vals);
    list_set(pdc, &c->visible, vals, n);
    vals = nullptr;
    n = pdc_get_optvalues("invisiblelayers", r, nullptr, &vals);
    list_set(pdc, &c->invisible, vals, n);
    // Both lists have to be subsets of `included`. With includelayers {0 1}, visiblelayers {2} is
    // an error that names layer 2 and the variant.
    for (const int_list *l : {&c->visible, &c->invisible})
        for (int i = 0; i < l->n; ++i)
            if (!list_has(&c->included, l->v[i]))
            {
                pdc_error(pdc, PDF_E_LAYER_CANNOT_USED_DEPENDENCY, layer_name(p, l->v[i]),
                          pdc_errprintf(pdc, "%.256s", name), nullptr, nullptr);
                return;
            }
    // A layer cannot be on and off in one configuration, so an overlap of the two lists is
    // refused.
    for (int i = 0; i < c->visible.n; ++i)
        if (list_has(&c->invisible, c->visible.v[i]))
        {
            pdc_error(pdc, PDF_E_LAYER_USED_VISIBLELAYERS_INVISIBLELAYERS, layer_name(p, c->visible.v[i]),
                      pdc_errprintf(pdc, "%.256s", name), nullptr, nullptr);
            return;
        }
    c->name = pdc_strdup(pdc, name);
    // The object number is reserved now, long before write_config writes the object, so
    // pdf_write_ocproperties can refer to it.
    c->objid = pdc_alloc_id(p->out);
    s->nconfigs++;
}

// Whether `anc` is `l` or one of its ancestors by parent relations. The walk is bounded
// by the layer count, so a chain cannot make it loop.
bool is_ancestor(pdf_layers *s, int anc, int l)
{
    // The walk starts at `l` itself, so a layer counts as its own ancestor. If layer 2 has parent
    // 1 and 1 has parent 0, asking for 0 above 2 visits 2, 1, 0 and succeeds.
    for (int k = 0; l != -1 && k <= s->count; ++k, l = s->layers[l].parent)
        if (l == anc)
            return true;
    return false;
}

// The dependency type named by `type`, -1 after an error.
int dependency_type(PDF *p, const char *type, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (type == nullptr || *type == 0)
    {
        pdc_error(pdc, 1100, "type", nullptr, nullptr, nullptr);
        return -1;
    }
    // Unlike the type, an empty option list is accepted here; just null is refused.
    if (optlist == nullptr)
    {
        pdc_error(pdc, 1100, "optlist", nullptr, nullptr, nullptr);
        return -1;
    }
    int t = -1;
    // The comparison is exact and respects case, so "parent" is not a type while "Parent" is.
    for (const pdc_keyword_entry *k = dependency_keylist; k->word != nullptr; ++k)
        if (strcmp(k->word, type) == 0)
            t = k->code;
    if (t == -1)
    {
        pdc_error(pdc, 1110, "type", pdc_errprintf(pdc, "%.256s", type), nullptr, nullptr);
        return -1;
    }
    if (t == dep_lock && p->compatibility < 160)
    {
        pdc_error(pdc, PDF_E_LAYER_TYPE_LOCK_DEPENDENCIES, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    return t;
}

// The variant name of the options converted into the state (null without one).
void set_variant_name(PDF *p, pdf_layers *s, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    // held by the state, so that a check raising below frees nothing by hand
    pdc_free(pdc, s->variant);
    s->variant = nullptr;
    if (const char *vn = first_string("variantname", r))
    {
        int n = 0;
        s->variant = pdf_nav_convert_text(p, vn, (int)strlen(vn), r, &n);
        // An empty string keeps "variant named" apart from "no variant". Null would send the
        // dependency to the default configuration, and find_config would pass it to strcmp.
        if (s->variant == nullptr)
            s->variant = pdc_strdup(pdc, "");
    }
}

// The configuration a dependency belongs to: the named variant, else the default one
// (-1 for none). `*ok` is false after an error.
int dependency_config(PDF *p, pdf_layers *s, const char *variant, bool *ok)
{
    *ok = true;
    // Without a name the default variant is looked up at this moment. A dependency set before that
    // variant exists keeps -1, and counts_for later assigns it to the default configuration.
    if (variant == nullptr)
        return default_config(s);
    int config = find_config(s, variant);
    if (config == -1)
    {
        pdc_error(p->pdc, PDF_E_LAYER_VARIANT_DEFINED_BEFORE, pdc_errprintf(p->pdc, "%.256s", variant),
                  nullptr, nullptr, nullptr);
        *ok = false;
    }
    return config;
}

// A new dependency record of type `t`, counted at once: its index.
int add_dependency(PDF *p, pdf_layers *s, int t, int config)
{
    pdc_core *pdc = p->pdc;
    reserve_one(pdc, s->deps, s->ndeps, s->depcap, "pdf__set_layer_dependency");
    int di = s->ndeps;
    dependency *d = &s->deps[di];
    pdc_free(pdc, d->listed.v);
    memset(static_cast<void *>(d), 0, sizeof *d);
    d->type = t;
    d->principal = -1;
    d->listed.n = -1;
    d->config = config;
    // recorded now so that the checks of later calls see it; an error ends the document
    s->ndeps++;
    return di;
}

// The principal layer of dependency `di` from "parent" or "depend": false after an error.
bool set_principal(PDF *p, pdf_layers *s, int di, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    dependency *d = &s->deps[di];
    int v;
    if (pdc_get_optvalues("parent", r, &v, nullptr))
    {
        for (int i = 0; i < di; ++i)
            if (s->deps[i].principal == v)
            {
                pdc_error(pdc, PDF_E_LAYER_ALREADY_SET_PARENT, layer_name(p, v), "parent", nullptr, nullptr);
                return false;
            }
        d->principal = v;
        layer_at(p, v)->used = 1;
    }
    if (pdc_get_optvalues("depend", r, &v, nullptr))
    {
        // "parent" has filled the principal already, so a "depend" in the same list would name a
        // second one.
        if (d->principal != -1)
        {
            pdc_error(pdc, PDF_E_LAYER_LEAST_ONE_DEPENDENCY, "depend", nullptr, nullptr, nullptr);
            return false;
        }
        d->principal = v;
    }
    return true;
}

// The layers listed by "children" or "group" into `*vals` and `*n`: false after an error.
bool listed_layers(PDF *p, pdc_option_result *r, int **vals, int *n)
{
    *vals = nullptr;
    *n = pdc_get_optvalues("children", r, nullptr, vals);
    int *gvals = nullptr;
    int gn = pdc_get_optvalues("group", r, nullptr, &gvals);
    if (gvals != nullptr || gn > 0)
    {
        // Both lists in one call are an error, even when one of them is empty but was handed back
        // as a pointer.
        if (*vals != nullptr || *n > 0)
        {
            pdc_error(p->pdc, PDF_E_LAYER_LEAST_ONE_DEPENDENCY, "group", nullptr, nullptr, nullptr);
            return false;
        }
        *vals = gvals;
        *n = gn;
    }
    return true;
}

// Enters the `n` listed layers into dependency `di`, and parent relations into the layers.
void add_listed_layers(PDF *p, pdf_layers *s, int di, const int *vals, int n)
{
    pdc_core *pdc = p->pdc;
    dependency *d = &s->deps[di];
    int t = d->type;
    // All handles are tested against the variant before the first one is entered. A dependency
    // without a configuration has nothing to be tested against.
    if (d->config != -1)
        for (int i = 0; i < n; ++i)
            if (!list_has(&s->configs[d->config].included, vals[i]))
            {
                pdc_error(pdc, PDF_E_LAYER_CANNOT_USED_DEPENDENCY, layer_name(p, vals[i]),
                          pdc_errprintf(pdc, "%.256s", s->configs[d->config].name), nullptr, nullptr);
                return;
            }
    // Replaces the -1 of a new record, so that list_add appends from the start.
    d->listed.n = 0;
    for (int i = 0; i < n; ++i)
    {
        int l = vals[i];
        if (l == d->principal)
        {
            pdc_error(pdc, PDF_E_LAYER_CANNOT_USED_PARENT, layer_name(p, l), nullptr, nullptr, nullptr);
            return;
        }
        if (list_has(&d->listed, l))
        {
            pdc_error(pdc, PDF_E_LAYER_CANNOT_USED_MORE, layer_name(p, l), nullptr, nullptr, nullptr);
            return;
        }
        list_add(pdc, &d->listed, l);
        // Links the layer back to this dependency. The caller did the same for the principal, so
        // both sides can find the record through their own `deps`.
        list_add(pdc, &layer_at(p, l)->deps, di);
        layer_rec *lr = layer_at(p, l);
        if (t == dep_parent || t == dep_title)
        {
            // a second parent, or a parent that is the layer itself or below it
            if (lr->parent_rel != -1 ||
                (t == dep_parent && d->principal != -1 && is_ancestor(s, l, d->principal)))
            {
                pdc_error(pdc, PDF_E_LAYER_CANNOT_MULTIPLE_PARENTS, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            lr->parent_rel = t;
            // A title is a heading in the layer list and not a real parent. `parent` stays -1 for
            // it, so beginning the layer does not open marked content for its title.
            if (t == dep_parent)
                lr->parent = d->principal;
        }
    }
}
} // namespace

void pdf__set_layer_dependency(PDF *p, const char *type, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    check_version(p);
    int t = dependency_type(p, type, optlist);
    if (t == -1)
        return;
    pdf_layers *s = state(p);
    // The variant options and the dependency options are different tables, so the type has to be
    // known before the list can be parsed.
    pdc_option_result *r =
        pdc_parse_optionlist(pdc, optlist, t == dep_variant ? variant_options : depending_options, pdc_true);
    set_variant_name(p, s, r);
    if (t == dep_variant)
    {
        // Creating a variant ends here: it adds no dependency record. The converted name is copied
        // by create_config, so the one held in the state can be released.
        create_config(p, s->variant, r);
        pdc_free(pdc, s->variant);
        s->variant = nullptr;
        return;
    }

    bool ok;
    int config = dependency_config(p, s, s->variant, &ok);
    if (!ok)
        return;
    int di = add_dependency(p, s, t, config);
    if (!set_principal(p, s, di, r))
        return;
    int *vals;
    int n;
    if (!listed_layers(p, r, &vals, &n))
        return;
    // The pointer is taken after add_dependency, which may have moved the array.
    const dependency *d = &s->deps[di];
    if (d->principal != -1)
        list_add(pdc, &layer_at(p, d->principal)->deps, di);
    if (n > 0)
        add_listed_layers(p, s, di, vals, n);
}

// ---- content -------------------------------------------------------------------------------------

namespace
{
bool page_current(PDF *p)
{
    return pdf_get_state(p) == pdf_state_page && pdf_current_page_number(p) > 0;
}

// `text`: end an open text object first (not around structure marked content, which
// the tagging part may open inside one).
void begin_mc(PDF *p, int l, int depth, bool text = true)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (!page_current(p) || l < 0 || l >= s->count || s->layers[l].mc_open || depth > s->count)
        return;
    layer_rec *lr = &s->layers[l];
    if (lr->parent != -1)
        begin_mc(p, lr->parent, depth + 1, text);
    // The first use gives the layer its object number. Without one it would be missing from the
    // page's /Properties and from the objects written at the end.
    if (lr->objid == -1)
        lr->objid = pdc_alloc_id(p->out);
    lr->used = 1;
    lr->mc_open = 1;
    // Marks the layer in the page's resources. pdf_write_layer_properties and pdf_layer_end_all_mc
    // find the layers of the page by this mark.
    pdf_set_resource_used(p, pdf_res_property, l);
    // Marked content and text objects have to nest properly in a content stream, so an open text
    // object is closed before the sequence begins. end_mc does the same before its EMC.
    if (text)
        pdf_end_text(p);
    pdf_inc_mc_level(p);
    pdc_printf(p->out, "/OC/oc%d BDC\n", l + 1);
}

void end_mc(PDF *p, int l, bool text = true)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (l < 0 || l >= s->count || !s->layers[l].mc_open)
        return;
    if (text)
        pdf_end_text(p);
    // Climbs from the layer through its parents and writes one EMC for each open level: two for
    // layer 2 inside layer 0. An ancestor that is closed already ends the walk, so the number of
    // EMC operators matches the flags that were set.
    while (l != -1 && s->layers[l].mc_open)
    {
        s->layers[l].mc_open = 0;
        pdc_puts(p->out, "EMC\n");
        pdf_dec_mc_level(p);
        l = s->layers[l].parent;
    }
}

bool mc_open(pdf_layers *s, int l)
{
    return l >= 0 && l < s->count && s->layers[l].mc_open;
}
} // namespace

void pdf__begin_layer(PDF *p, int layer)
{
    check_version(p);
    pdf_check_handle(p, layer, pdc_layerhandle);
    pdf_layers *s = state(p);
    // the active layer outlives its page: only an open sequence makes this a repeat
    if (layer == s->active && mc_open(s, layer))
        return;
    // The old layer is closed together with its parents, and begin_mc opens the parents of the new
    // one again. Changing between two children of one parent therefore writes two EMC and two BDC
    // operators.
    end_mc(p, s->active);
    s->active = layer;
    s->suspended = -1;
    // a title layer carries no content of its own
    const int_list *deps = &s->layers[layer].deps;
    // `deps` also holds dependencies that merely list this layer, so just those with it as
    // principal count. When there are several, the type of the last one decides. A title stays the
    // active layer but opens nothing.
    int last = -1;
    for (int i = 0; i < deps->n; ++i)
        if (s->deps[deps->v[i]].principal == layer)
            last = s->deps[deps->v[i]].type;
    if (last == dep_title)
        return;
    begin_mc(p, layer, 0);
}

// Unlike pdf_layer_write_emc this also forgets the active layer, so nothing is left to be resumed.
void pdf__end_layer(PDF *p)
{
    check_version(p);
    pdf_layers *s = state(p);
    end_mc(p, s->active);
    s->active = -1;
    s->suspended = -1;
}

// Closes the sequence but leaves `active` as it is. A later pdf__begin_layer with the same handle
// sees that no sequence is open and starts a new one.
void pdf_layer_write_emc(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s != nullptr && pdf_get_mc_level(p) > 0)
        end_mc(p, s->active);
}

void pdf_layer_end_all_mc(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (s == nullptr || ppt == nullptr)
        return;
    // The order of handles does no harm to the balance. With 0 the parent of 1 and both open, the
    // pass for 0 writes one EMC and clears its flag; the pass for 1 writes the second and stops at
    // the closed parent.
    for (int l = 0; l < s->count; ++l)
        if (pdf_is_resource_used(ppt, pdf_res_property, l))
            end_mc(p, l);
}

void pdf_layer_suspend_mc(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr || !mc_open(s, s->active))
        return;
    // Has to be set before the sequence is closed, because pdf_layer_resume_mc reopens the layer
    // just when this is not -1. Beginning or ending a layer in between resets it, and the resume
    // then does nothing.
    s->suspended = s->active;
    end_mc(p, s->active, false);
}

void pdf_layer_resume_mc(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr || !page_current(p) || s->suspended == -1 || mc_open(s, s->active))
        return;
    begin_mc(p, s->active, 0, false);
    s->suspended = -1;
}

// Asking for the number reserves one, and a layer with a number becomes part of the output. The
// handle has to be below the layer count; a negative one gives -1 and reserves nothing.
long pdf_get_layer_objid(PDF *p, int layer)
{
    if (layer < 0)
        return -1;
    layer_rec *l = layer_at(p, layer);
    if (l->objid == -1)
        l->objid = pdc_alloc_id(p->out);
    return l->objid;
}

void pdf_write_layer_properties(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    pdf_ppt *ppt = pdf_current_ppt(p);
    // No /Properties dictionary is written when the page has no property resources at all.
    if (s == nullptr || ppt == nullptr || ppt->used[pdf_res_property] == nullptr)
        return;
    pdc_output *out = p->out;
    pdc_puts(out, "/Properties<<");
    // The names have to match those begin_mc wrote into the content: handle 0 is /oc1 in both
    // places.
    for (int l = 0; l < s->count; ++l)
        if (pdf_is_resource_used(ppt, pdf_res_property, l) && s->layers[l].objid >= 0)
            pdc_printf(out, "/oc%d %ld 0 R", l + 1, s->layers[l].objid);
    pdc_puts(out, ">>");
}

// ---- objects and /OCProperties -------------------------------------------------------------------

namespace
{
// Skips an id of -1, so callers can pass the objid of a layer that was never put to use.
void put_ref(PDF *p, long id)
{
    if (id != -1)
        pdc_printf(p->out, " %ld 0 R", id);
}

const char *onoff(int v)
{
    return v ? "ON" : "OFF";
}

// The first group dependency of which the layer is the principal; -1 none. Whatever variant
// the dependency was set in, the layer's one object is the membership dictionary, so no
// configuration may list it or treat it as a plain group.
int ocmd_dependency(PDF *p, int l)
{
    pdf_layers *s = pdf_doc_layers(p);
    const layer_rec *lr = &s->layers[l];
    // A layer without an object number does not count as a membership dictionary yet, since no
    // object of either kind will stand for it.
    if (lr->objid == -1)
        return -1;
    for (int i = 0; i < lr->deps.n; ++i)
    {
        const dependency *d = &s->deps[lr->deps.v[i]];
        if (d->type <= dep_anyoff && d->principal == l)
            return lr->deps.v[i];
    }
    return -1;
}

bool is_ocmd(PDF *p, int l)
{
    return ocmd_dependency(p, l) != -1;
}

// Whether the layer may appear in the viewer's layer list: "onpanel" was not turned off, and its
// object is a plain group.
bool in_panel(PDF *p, int l)
{
    return pdf_doc_layers(p)->layers[l].props.onpanel && !is_ocmd(p, l);
}

void write_ocg(PDF *p, const layer_rec *l)
{
    pdc_output *out = p->out;
    const layer_props *pr = &l->props;
    pdc_puts(out, "<</Type/OCG/Name");
    pdf_nav_put_text(p, pr->name);
    if ((pr->markers & m_intent) && pr->intent != nullptr && *pr->intent != 0)
        pdc_printf(out, "/Intent/%s", pr->intent);
    // The three masked bits are written elsewhere, as /Intent and in the /ON and /OFF lists. A
    // layer that has just those gets no /Usage dictionary.
    if (pr->markers & ~(unsigned)(m_intent | m_defon | m_defoff))
    {
        pdc_puts(out, "/Usage<<");
        if (pr->markers & m_view)
            pdc_printf(out, "/View<</ViewState/%s>>", onoff(pr->viewstate));
        if (pr->markers & m_export)
            pdc_printf(out, "/Export<</ExportState/%s>>", onoff(pr->exportstate));
        // The branches leave the /Print dictionary open so that /Subtype can follow, and `print`
        // tells whether there is one to close. The "printstate" within "printsubtype" wins over
        // "initialprintstate" when both are given, as /PrintState may occur once.
        bool print = true;
        if (pr->markers & m_printstate)
            pdc_printf(out, "/Print<</PrintState/%s", onoff(pr->printstate));
        else if (pr->markers & m_initprint)
            pdc_printf(out, "/Print<</PrintState/%s", onoff(pr->initprintstate));
        else if (pr->markers & m_printsubtype)
            pdc_puts(out, "/Print<<");
        else
            print = false;
        if (print)
        {
            if (pr->markers & m_printsubtype)
                pdc_printf(out, "/Subtype/%s", pr->printsubtype);
            pdc_puts(out, ">>");
        }
        if (pr->markers & m_zoom)
        {
            pdc_puts(out, "/Zoom<<");
            // The open ends of a range are left out. A zoom of 2 has zoom_min 0 and gives just
            // /max, while a range from 1 to "maxzoom" gives just /min.
            if (pr->zoom_min > 0)
                pdc_printf(out, "/min %f", pr->zoom_min);
            if (pr->zoom_max > 0 && pr->zoom_max < zoom_max)
                pdc_printf(out, "/max %f", pr->zoom_max);
            pdc_puts(out, ">>");
        }
        if (pr->markers & m_creator)
        {
            pdc_puts(out, "/CreatorInfo<</Creator");
            pdf_nav_put_text(p, pr->creator);
            pdc_puts(out, "/Subtype");
            pdc_put_pdfname(out, pr->creator_subtype, strlen(pr->creator_subtype));
            pdc_puts(out, ">>");
        }
        if (pr->markers & m_language)
        {
            pdc_puts(out, "/Language<</Lang");
            pdf_nav_put_text(p, pr->lang);
            if (pr->markers & (m_prefon | m_prefoff))
                pdc_printf(out, "/Preferred/%s", onoff(pr->markers & m_prefon));
            pdc_puts(out, ">>");
        }
        if (pr->markers & m_pageelement)
            pdc_printf(out, "/PageElement<</Subtype/%s>>", pr->pageelement);
        pdc_puts(out, ">>");
    }
    pdc_puts(out, ">>\n");
}

enum selector
{
    sel_on,
    sel_off,
    sel_view,
    sel_export,
    sel_print,
    sel_language,
    sel_zoom
};

// Decides whether a layer goes into the list that write_list is building. The usage selectors look
// at the markers alone and are the same for each configuration; on and off also depend on
// `writing`.
bool listed_in_config(PDF *p, int sel, int l)
{
    pdf_layers *s = pdf_doc_layers(p);
    unsigned m = s->layers[l].props.markers;
    switch (sel)
    {
    case sel_view:
        return m & m_view;
    case sel_export:
        return m & m_export;
    case sel_print:
        return m & m_initprint;
    case sel_language:
        return m & m_language;
    case sel_zoom:
        return m & m_zoom;
    default:
        break;
    }
    if (s->writing == -1)
        return sel == sel_on ? (m & m_defon) != 0 : (m & m_defoff) != 0;
    const layer_config *c = &s->configs[s->writing];
    // In a variant the explicit lists come before the layer's default state. With included {0 1},
    // visible {0} and invisible {1}, and no default states set, /ON gets 0 while /OFF gets 1 and
    // also layer 2, which the variant does not include.
    if (sel == sel_on)
    {
        if (list_has(&c->visible, l))
            return true;
        if (list_has(&c->invisible, l))
            return false;
        return (m & m_defon) != 0;
    }
    if (list_has(&c->visible, l))
        return false;
    if (list_has(&c->invisible, l))
        return true;
    return c->included.n == 0 || !list_has(&c->included, l);
}

// Symbolic paths of the imported sources' entries merged into the default configuration.
const char *const import_on = "/Root/OCProperties/D/ON";
const char *const import_off = "/Root/OCProperties/D/OFF";
const char *const import_order = "/Root/OCProperties/D/Order";
const char *const import_rbgroups = "/Root/OCProperties/D/RBGroups";
const char *const import_locked = "/Root/OCProperties/D/Locked";
const char *const import_as = "/Root/OCProperties/D/AS";

// Whether the configuration being written is the default one: it takes the imported
// sources' entries and the dependencies of no configuration of their own.
bool writing_default(pdf_layers *s)
{
    return s->writing == -1 || s->configs[s->writing].isdefault;
}

// The key, then "[", the selected references, the imported items at `import` and "]".
void write_list(PDF *p, const char *key, int sel, const char *import = nullptr)
{
    pdf_layers *s = pdf_doc_layers(p);
    pdc_puts(p->out, key);
    pdc_puts(p->out, "[");
    // the lists hold optional content groups, never a membership dictionary
    for (int l = 0; l < s->count; ++l)
        if (s->layers[l].objid != -1 && !is_ocmd(p, l) && listed_in_config(p, sel, l))
            put_ref(p, s->layers[l].objid);
    if (import != nullptr && writing_default(s))
        pdf_layer_write_import_items(p, import, nullptr, 0);
    pdc_puts(p->out, "]");
}

// A list of imported items where the configuration writes none of its own.
void write_import_list(PDF *p, const char *key, const char *import)
{
    if (writing_default(pdf_doc_layers(p)) && pdf_layer_import_any_used(p))
        pdf_layer_write_import_items(p, import, key, 0);
}

// After layer l was written into /Order: the sources attached to it.
void write_attached_order(PDF *p, int l)
{
    if (writing_default(pdf_doc_layers(p)) && pdf_layer_import_parent_flag(p))
        pdf_layer_write_import_order(p, l);
}

// Writes the branches of /Order that concern layer `l`. Its dependencies include the one that
// lists it as a child, so a child that is defined before its parent leads to the parent: with
// child 0 and parent 1 the call for 0 writes the reference to 1, then "[", the reference to 0 and
// "]".
void write_order_subtree(PDF *p, int l, int depth)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (depth > s->count)
        return;
    const int_list *deps = &s->layers[l].deps;
    for (int i = 0; i < deps->n; ++i)
    {
        const dependency *d = &s->deps[deps->v[i]];
        if ((d->type != dep_parent && d->type != dep_title) || (d->config != -1 && d->config != s->writing))
            continue;
        int pl = d->principal;
        if (pl == -1 || s->layers[pl].listed)
            continue;
        // A branch needs at least one child that may appear in the panel, or its brackets would be
        // empty.
        bool any = false;
        for (int k = 0; k < d->listed.n; ++k)
            if (d->listed.v[k] >= 0 && in_panel(p, d->listed.v[k]))
                any = true;
        if (!any)
            continue;
        layer_rec *P = &s->layers[pl];
        // A principal without an object, typically a title, appears as a text string and not as a
        // reference. The string is then the first element inside the brackets and serves as their
        // label, whereas a reference stands before the bracket.
        if (P->objid == -1)
        {
            pdc_puts(p->out, "[");
            pdf_nav_put_text(p, P->props.name);
        }
        else
        {
            put_ref(p, P->objid);
            pdc_puts(p->out, "[");
        }
        // Set before the children are visited. The recursion for a child meets this same
        // dependency again through its `deps` and would write the branch a second time if the
        // principal were not marked.
        P->listed = 1;
        for (int k = 0; k < d->listed.n; ++k)
        {
            int c = d->listed.v[k];
            if (c < 0 || s->layers[c].listed || !in_panel(p, c))
                continue;
            // The child goes first through the recursion, which writes it with its own children if
            // it is a principal. If it is still unmarked afterwards it is a leaf and gets a plain
            // reference.
            write_order_subtree(p, c, depth + 1);
            if (!s->layers[c].listed && s->layers[c].objid != -1)
            {
                put_ref(p, s->layers[c].objid);
                write_attached_order(p, c);
                s->layers[c].listed = 1;
            }
        }
        pdc_puts(p->out, "]");
    }
}

void write_order(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    int first = -1;
    for (int l = 0; l < s->count && first == -1; ++l)
        if (s->layers[l].objid != -1 && in_panel(p, l))
            first = l;
    // Without a panel layer of its own, or with "createorderlist" off, the document contributes no
    // order, and just that of imported sources may be written.
    if (first == -1 || !s->createorder)
    {
        write_import_list(p, "/Order", import_order);
        return;
    }
    // The marks are left over from the configuration written before and have to be cleared, or its
    // layers would be missing from this one.
    for (int l = 0; l < s->count; ++l)
        s->layers[l].listed = 0;
    pdc_puts(p->out, "/Order[");
    for (int l = 0; l < s->count; ++l)
    {
        if (s->layers[l].objid == -1 || !in_panel(p, l))
            continue;
        write_order_subtree(p, l, 0);
        if (!s->layers[l].listed)
        {
            put_ref(p, s->layers[l].objid);
            write_attached_order(p, l);
            s->layers[l].listed = 1;
        }
    }
    if (writing_default(s) && pdf_layer_import_any_used(p))
        pdf_layer_write_import_items(p, import_order, nullptr, 0);
    pdc_puts(p->out, "]");
}

bool counts_for(pdf_layers *s, const dependency *d)
{
    if (d->config == s->writing)
        return true;
    // A dependency set before a default variant existed has no configuration and belongs to the
    // default one.
    return d->config == -1 && writing_default(s);
}

// The key and "[" before the first item of a list.
void open_list(PDF *p, const char *key, bool *open)
{
    if (*open)
        return;
    pdc_puts(p->out, key);
    pdc_puts(p->out, "[");
    *open = true;
}

// /RBGroups is an array of arrays and /Locked a flat array. A "Radiobtn" dependency with depend 0
// and group {1 2}, and object numbers 10, 11 and 12, gives "/RBGroups[[ 10 0 R 11 0 R 12 0 R]]".
// For "Lock" the principal is not written, just the listed layers.
void write_groups(PDF *p, int type, const char *key, const char *import)
{
    pdf_layers *s = pdf_doc_layers(p);
    bool open = false;
    for (int i = 0; i < s->ndeps; ++i)
    {
        const dependency *d = &s->deps[i];
        if (d->type != type || d->listed.n <= 0 || !counts_for(s, d))
            continue;
        // A radio group whose principal has no object is left out as a whole.
        if (type == dep_radiobtn && d->principal != -1 && s->layers[d->principal].objid == -1)
            continue;
        open_list(p, key, &open);
        if (type == dep_radiobtn)
        {
            pdc_puts(p->out, "[");
            if (d->principal != -1)
                put_ref(p, s->layers[d->principal].objid);
        }
        for (int k = 0; k < d->listed.n; ++k)
            if (d->listed.v[k] >= 0 && d->listed.v[k] != d->principal)
                put_ref(p, s->layers[d->listed.v[k]].objid);
        if (type == dep_radiobtn)
            pdc_puts(p->out, "]");
    }
    if (writing_default(s) && pdf_layer_import_has_items(p, import))
    {
        open_list(p, key, &open);
        pdf_layer_write_import_items(p, import, nullptr, 0);
    }
    if (open)
        pdc_puts(p->out, "]");
}

// The bits used by at least one layer. write_config needs them to decide which keys to write
// before it looks at single layers.
unsigned markers_union(pdf_layers *s)
{
    unsigned u = 0;
    for (int l = 0; l < s->count; ++l)
        u |= s->layers[l].props.markers;
    return u;
}

void write_config(PDF *p, int config, unsigned u)
{
    pdf_layers *s = pdf_doc_layers(p);
    pdc_output *out = p->out;
    // The helpers below take the configuration from here and not as an argument. It goes back to
    // -1 at the end, because that value also stands for the unnamed default configuration.
    s->writing = config;
    if (config != -1)
    {
        const layer_config *c = &s->configs[config];
        pdc_begin_obj(out, (int)c->objid);
        pdc_puts(out, "<</Name");
        pdf_nav_put_text(p, c->name);
        pdc_printf(out, "/BaseState/%s", basestate_names[c->basestate]);
        if (c->visible.n > 0 || (u & m_defon))
            write_list(p, "/ON", sel_on, import_on);
        else
            write_import_list(p, "/ON", import_on);
        // With two or more variants the list is written even if no layer is invisible, because
        // listed_in_config also puts the layers outside `included` there.
        if (c->invisible.n > 0 || s->nconfigs >= 2 || (u & m_defoff))
            write_list(p, "/OFF", sel_off, import_off);
        else
            write_import_list(p, "/OFF", import_off);
    }
    else
    {
        pdc_puts(out, "<<");
        if (names_config(p))
            pdc_puts(out, "/Name(Default configuration)");
        if (u & m_defon)
            write_list(p, "/ON", sel_on, import_on);
        else
            write_import_list(p, "/ON", import_on);
        if (u & m_defoff)
            write_list(p, "/OFF", sel_off, import_off);
        else
            write_import_list(p, "/OFF", import_off);
    }
    write_order(p);
    write_groups(p, dep_radiobtn, "/RBGroups", import_rbgroups);
    write_groups(p, dep_lock, "/Locked", import_locked);
    // Each entry pairs an event and a usage category with the layers that have such usage data, so
    // the same markers guard the /Usage entries in write_ocg and the categories here. A category
    // without a layer is skipped.
    if (!pdfx45(p))
    {
        struct category
        {
            unsigned marker;
            int sel;
            const char *event;
        };
        static const category cats[] = {
            {m_zoom, sel_zoom, "/Event/View/Category[/Zoom]"},
            {m_view, sel_view, "/Event/View/Category[/View]"},
            {m_export, sel_export, "/Event/Export/Category[/Export]"},
            {m_initprint, sel_print, "/Event/Print/Category[/Print]"},
            {m_language, sel_language, "/Event/View/Category[/Language]"},
        };
        if (u & (m_zoom | m_view | m_export | m_initprint | m_language))
        {
            pdc_puts(out, "/AS[");
            for (const category &c : cats)
            {
                if (!(u & c.marker))
                    continue;
                pdc_printf(out, "<<%s", c.event);
                write_list(p, "/OCGs", c.sel);
                pdc_puts(out, ">>");
            }
            if (writing_default(s))
                pdf_layer_write_import_items(p, import_as, nullptr, 0);
            pdc_puts(out, "]");
        }
        else
            write_import_list(p, "/AS", import_as);
    }
    pdc_printf(out, "/ListMode/%s", config != -1 ? listmode_names[s->configs[config].listmode] : "VisiblePages");
    pdc_puts(out, ">>");
    if (config != -1)
    {
        pdc_puts(out, "\n");
        pdc_end_obj(out);
    }
    s->writing = -1;
}
} // namespace

// Has to run before pdf_write_ocproperties and while no other object is open: it writes the layers
// and the variants as objects of their own, and the later call just refers to them.
void pdf_write_layers(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr)
        return;
    // what placed pages of sources use, before a configuration object is written
    pdf_layer_acquire_all_definitions(p);
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    // Variants need a default among them, since pdf_write_ocproperties uses its index for /D
    // without another test.
    if (s->nconfigs > 0 && default_config(s) == -1)
    {
        pdc_error(pdc, PDF_E_LAYER_NO_VARIANT_SPECIFIED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    for (int l = 0; l < s->count; ++l)
        if (s->layers[l].objid == -1 && !s->layers[l].used)
            pdc_warning(pdc, PDF_E_LAYER_DEFINED_BUT_NEVER, layer_name(p, l), nullptr, nullptr, nullptr);
    // One object per layer that has a number. The principal of a group dependency becomes a
    // membership dictionary with the policy and the listed groups, and the others become plain
    // groups with their properties.
    for (int l = 0; l < s->count; ++l)
    {
        const layer_rec *lr = &s->layers[l];
        if (lr->objid == -1)
            continue;
        pdc_begin_obj(out, (int)lr->objid);
        int di = ocmd_dependency(p, l);
        if (di != -1)
        {
            const dependency *d = &s->deps[di];
            pdc_printf(out, "<</Type/OCMD/P/%s/OCGs[", policy_names[d->type]);
            for (int k = 0; k < d->listed.n; ++k)
                if (d->listed.v[k] >= 0 && d->listed.v[k] != l)
                    put_ref(p, pdf_get_layer_objid(p, d->listed.v[k]));
            pdc_puts(out, "]>>\n");
        }
        else
            write_ocg(p, lr);
        pdc_end_obj(out);
    }
    unsigned u = markers_union(s);
    for (int c = 0; c < s->nconfigs; ++c)
        write_config(p, c, u);
}

// Writes a key into a dictionary the caller has open, so it must not begin an object itself.
// Without variants the configuration is written in place after /D; with them, /D is a reference
// and /Configs names the others.
void pdf_write_ocproperties(PDF *p)
{
    pdf_layers *s = pdf_doc_layers(p);
    if (s == nullptr)
        return;
    pdf_layer_acquire_all_definitions(p);
    bool any = pdf_layer_import_any_used(p) != 0;
    for (int l = 0; l < s->count; ++l)
        if (s->layers[l].objid != -1)
            any = true;
    // A document where no layer got an object and no imported one is used gets no /OCProperties at
    // all. The import data is reset on this path too.
    if (!any)
    {
        pdf_layer_import_reset(p);
        return;
    }
    pdc_output *out = p->out;
    pdc_puts(out, "/OCProperties<</OCGs[");
    for (int l = 0; l < s->count; ++l)
        if (s->layers[l].objid != -1 && !is_ocmd(p, l))
            put_ref(p, s->layers[l].objid);
    if (pdf_layer_import_any_used(p))
        pdf_layer_write_import_items(p, "/Root/OCProperties/OCGs", nullptr, 0);
    pdc_puts(out, "]");
    unsigned u = markers_union(s);
    if (s->nconfigs == 0)
    {
        pdc_puts(out, "/D");
        write_config(p, -1, u);
    }
    else
    {
        int d = default_config(s);
        pdc_objref(out, "/D", s->configs[d].objid);
        pdc_puts(out, "/Configs[");
        for (int c = 0; c < s->nconfigs; ++c)
            if (c != d)
                put_ref(p, s->configs[c].objid);
        pdc_puts(out, "]");
    }
    pdc_puts(out, ">>");
    pdf_layer_import_reset(p);
}
