// Actions: the record, its creation from a type and an option list with the checks of the
// document's standards, and the target paths of GoToE actions.
#include "interactive/pdf_inter_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_params.h"
#include "document/pdf_dest.h"
#include "document/pdf_document.h"
#include "document/pdf_nametree.h"
#include "nubo/pdf_nubo.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

constexpr pdc_keyword_entry pdf_action_pdfkeylist[] = {
    {"GoTo", act_goto},
    {"GoToE", act_gotoe},
    {"GoToR", act_gotor},
    {"Launch", act_launch},
    {"URI", act_uri},
    {"Hide", act_hide},
    {"Named", act_named},
    {"SubmitForm", act_submitform},
    {"ResetForm", act_resetform},
    {"ImportData", act_importdata},
    {"JavaScript", act_javascript},
    {"SetOCGState", act_setocgstate},
    {"Trans", act_trans},
    {"GoTo3DView", act_goto3dview},
    {"Movie", act_movie},
    {"RichMediaExecute", act_richmediaexecute},
    {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_action_pdfkeylist));

constexpr pdc_keyword_entry pdf_ocgstate_keylist[] = {
    {"ON", 1}, {"OFF", 2}, {"Toggle", 3}, {nullptr, 0}};

namespace
{
constexpr pdc_keyword_entry operation_keylist[] = {
    {"open", act_op_open}, {"print", act_op_print}, {"Play", act_op_play}, {"Stop", 4},
    {"Pause", 5},          {"Resume", 6},          {nullptr, 0}};

enum export_bits
{
    exp_fdf = 2,
    exp_html = 4,
    exp_getrequest = 8,
    exp_coordinates = 16,
    exp_xfdf = 32,
    exp_updates = 64,
    exp_annotfields = 128,
    exp_pdf = 256,
    exp_onlyuser = 1024,
    exp_exclurl = 2048
};
constexpr pdc_keyword_entry exportmethod_keylist[] = {
    {"fdf", exp_fdf},         {"html", exp_html},         {"xfdf", exp_xfdf},
    {"pdf", exp_pdf},         {"getrequest", exp_getrequest}, {"coordinates", exp_coordinates},
    {"updates", exp_updates}, {"annotfields", exp_annotfields}, {"onlyuser", exp_onlyuser},
    {"exclurl", exp_exclurl}, {nullptr, 0}};
constexpr int all_fdf = exp_fdf | exp_updates | exp_annotfields | exp_onlyuser | exp_exclurl;
constexpr int all_html = exp_html | exp_getrequest | exp_coordinates;
constexpr int all_xfdf = exp_xfdf;
constexpr int all_pdf = exp_pdf | exp_getrequest;

constexpr pdc_keyword_entry view3d_keylist[] = {
    {"first", -1}, {"last", -2}, {"next", -3}, {"previous", -4}, {"default", -5}, {nullptr, 0}};
constexpr pdc_keyword_entry menunames_keylist[] = {
    {"NextPage", 1}, {"PrevPage", 2}, {"FirstPage", 3}, {"LastPage", 4}, {nullptr, 0}};
constexpr pdc_keyword_entry relation_keylist[] = {{"parent", 1}, {"child", 2}, {nullptr, 0}};

constexpr pdc_option_def create_action_options[] = {
    {"actionwarning", pdc_booleanlist, PDC_OPTF_DEPRECATED7, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"destname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024, nullptr, 0},
    {"url", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"parameters", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"operation", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, operation_keylist, 0},
    {"defaultdir", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"menuname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"script", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"scriptname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"namelist", pdc_stringlist, 0, 1, 8191, 0.0, 65535, nullptr, 0},
    {"exportmethod", pdc_keywordlist, PDC_OPTF_BITMASK, 1, 10, 0.0, 0.0, exportmethod_keylist, 0},
    {"newwindow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ismap", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hide", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"exclude", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"submitemptyfields", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"canonicaldate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"layerstate", pdc_stringlist, PDC_OPTF_EVENCOUNT | PDC_OPTF_PDF15, 1, 100, 1.0, 8.0, nullptr, 0},
    {"preserveradio", pdc_booleanlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"3dview", pdc_3dviewhandle, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, view3d_keylist, 0},
    {"target", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"targetpath", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"transition", pdc_keywordlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, pdf_transition_keylist, 0},
    {"duration", pdc_scalarlist, PDC_OPTF_PDF15, 1, 1, 0.0, 1e18, nullptr, 0},
    {"instance", pdc_integerlist, PDC_OPTF_PDF17EXT3, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"functionname", pdc_stringlist, PDC_OPTF_PDF17EXT3, 1, 1, 1.0, 65535, nullptr, 0},
    {"richmediaargs", pdc_containerhandle, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(create_action_options));

constexpr pdc_option_def targetpath_options[] = {
    {"relation", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, relation_keylist, 0},
    {"annotation", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"destname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"pagenumber", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"targetpath", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(targetpath_options));

// Types each option applies to.
constexpr pdf_option_mask option_masks[] = {
    {"destination", 7},   {"destname", 7},        {"filename", 526},      {"url", 144},
    {"parameters", 8},    {"operation", 16392},   {"defaultdir", 8},      {"menuname", 64},
    {"namelist", 416},    {"script", 1024},       {"scriptname", 1024},   {"exportmethod", 128},
    {"newwindow", 14},    {"ismap", 16},          {"hide", 32},           {"exclude", 384},
    {"submitemptyfields", 128}, {"canonicaldate", 128}, {"transition", 4096}, {"duration", 4096},
    {"layerstate", 2048}, {"preserveradio", 2048}, {"3dview", 8192},      {"target", 57344},
    {"targetpath", 2},    {"instance", 32768},    {"functionname", 32768}, {"richmediaargs", 32768}};

constexpr int max_targetpath_depth = 32;

const char *type_name(int type)
{
    return pdc_get_keyword(type, pdf_action_pdfkeylist);
}

int applies(PDF *p, pdc_option_result *r, const char *name, int type, void *buffer, void *values)
{
    return pdf_option_applies(p, r, name, type, option_masks, PDF_E_ACTION_OPTION_TYPE_NOT,
                              type_name(type), buffer, values);
}

// A copy of the first string of the last option found, owned by the caller.
char *copy_first(PDF *p, char **values)
{
    return pdc_strdup(p->pdc, values[0]);
}

// A text option converted with the action's encoding, owned by the caller.
char *converted(PDF *p, pdc_option_result *r, const char *name, const pdf_action *a)
{
    char *text = nullptr;
    pdf_get_opt_textlist(p, name, r, a->hypertextencoding, a->codepage, &text, nullptr,
                         PDC_SAVE_FIRSTSTRING);
    return text;
}

void init_action(pdf_action *a)
{
    memset(a, 0, sizeof *a);
    a->objid = -1;
    a->hypertextencoding = -9;
    a->codepage = -1;
    a->newwindow = -1;
    a->hide = 1;
    a->transition = 7;
    a->duration = 1.0;
    a->preserveradio = 1;
    a->view3d = PDF_3DVIEW_NOTGIVEN;
    a->instance = -1;
    a->argsid = -1;
}

void release_action(PDF *p, pdf_action *a)
{
    pdc_core *pdc = p->pdc;
    pdf_cleanup_destination(p, a->dest);
    pdc_free(pdc, a->filename);
    pdc_free(pdc, a->parameters);
    pdc_free(pdc, a->defaultdir);
    pdc_free(pdc, a->menuname);
    pdc_free(pdc, a->script);
    pdc_cleanup_stringlist(pdc, a->namelist, a->namecount);
    pdc_cleanup_stringlist(pdc, a->layerstate, a->layerstatecount);
    pdc_free(pdc, a->target);
    pdc_free(pdc, a->functionname);
    for (int i = 0; i < a->targetcount; ++i)
    {
        pdc_free(pdc, a->targetpath[i].annotation);
        pdc_free(pdc, a->targetpath[i].name);
        pdc_free(pdc, a->targetpath[i].destname);
    }
    pdc_free(pdc, a->targetpath);
    init_action(a);
}

pdf_action *new_action(PDF *p)
{
    pdf_interactive_state *st = pdf_inter_state(p);
    pdc_grow(p->pdc, &st->actions, &st->capactions, (size_t)st->nactions + 1, "pdf_new_action");
    pdf_action *a = &st->actions[st->nactions++];
    init_action(a);
    return a;
}

// Checks the pair at list[i], list[i + 1]: a state word and a layer handle.
void check_layerstate_pair(PDF *p, char **list, int i)
{
    pdc_core *pdc = p->pdc;
    if (pdc_get_keycode_ci(list[i], pdf_ocgstate_keylist) == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1414, "layerstate", pdc_errprintf(pdc, "%.256s", list[i]), nullptr,
                  nullptr);
        return;
    }
    int layer = 0;
    if (!pdc_str2integer(list[i + 1], 0, &layer))
    {
        pdc_error(pdc, 1410, "layerstate", pdc_errprintf(pdc, "%.256s", list[i + 1]), nullptr,
                  nullptr);
        return;
    }
    if (pdc->hastobepos)
        --layer;
    pdf_check_handle(p, layer, pdc_layerhandle);
}

void parse_targetpath(PDF *p, pdf_action *a, const char *optlist, int depth)
{
    pdc_core *pdc = p->pdc;
    if (depth >= max_targetpath_depth)
    {
        pdc_error(pdc, 1410, "targetpath", pdc_errprintf(pdc, "%.32s", optlist), nullptr, nullptr);
        return;
    }
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, targetpath_options, pdc_true);
    // a few levels at most: the array grows by one
    a->targetpath = static_cast<pdf_targetpath *>(
        pdc_realloc(pdc, a->targetpath,
                    pdc_mul_size(pdc, (size_t)a->targetcount + 1, sizeof(pdf_targetpath),
                                 "pdf_parse_targetpath"),
                    "pdf_parse_targetpath"));
    pdf_targetpath *t = &a->targetpath[a->targetcount++];
    memset(t, 0, sizeof *t);
    t->pagenumber = -1;
    pdc_get_optvalues("relation", r, &t->relation, nullptr);
    bool child = t->relation == 2;
    if (pdc_get_optvalues("annotation", r, nullptr, nullptr))
    {
        if (child)
            t->annotation = converted(p, r, "annotation", a);
        else
            pdc_warning(pdc, 1430, "annotation", nullptr, nullptr, nullptr);
    }
    if (pdc_get_optvalues("name", r, nullptr, nullptr))
    {
        if (child && t->annotation == nullptr)
            t->name = converted(p, r, "name", a);
        else
            pdc_warning(pdc, 1430, "name", nullptr, nullptr, nullptr);
    }
    if (child && t->annotation == nullptr && t->name == nullptr)
    {
        pdc_error(pdc, 1428, "annotation' | 'name", nullptr, nullptr, nullptr);
        return;
    }
    if (pdc_get_optvalues("destname", r, nullptr, nullptr))
    {
        if (child && t->name == nullptr)
            t->destname = converted(p, r, "destname", a);
        else
            pdc_warning(pdc, 1430, "destname", nullptr, nullptr, nullptr);
    }
    int page;
    if (pdc_get_optvalues("pagenumber", r, &page, nullptr))
    {
        if (child && t->name == nullptr && t->destname == nullptr)
            t->pagenumber = page;
        else
            pdc_warning(pdc, 1430, "pagenumber", nullptr, nullptr, nullptr);
    }
    if (child && t->annotation != nullptr && t->destname == nullptr && t->pagenumber == -1)
    {
        pdc_error(pdc, 1428, "destname' | 'pagenumber", nullptr, nullptr, nullptr);
        return;
    }
    char **nested = nullptr;
    if (pdc_get_optvalues("targetpath", r, nullptr, &nested))
        parse_targetpath(p, a, nested[0], depth + 1);
}

// 3314 or 3315 for a type the document's PDF/A level forbids.
void check_pdfa(PDF *p, int type, const char *word)
{
    if (p->pdfa == 0)
        return;
    bool a1 = p->pdfa == 1 || p->pdfa == 2;
    constexpr int refused = act_movie | act_launch | act_resetform | act_importdata | act_hide |
                            act_javascript;
    constexpr int refused2 = act_setocgstate | act_trans | act_goto3dview;
    if (type & refused)
        pdc_error(p->pdc, a1 ? PDF_E_PDFA_ACTION_TYPE_NOT_PDFA1 : PDF_E_PDFA_ACTION_TYPE_NOT_PDFA2,
                  word, nullptr, nullptr, nullptr);
    else if (!a1 && (type & refused2))
        pdc_error(p->pdc, PDF_E_PDFA_ACTION_TYPE_NOT_PDFA2, word, nullptr, nullptr, nullptr);
}

void check_version(PDF *p, int type, const char *word)
{
    int need = 0;
    if (type == act_richmediaexecute)
        need = 173;
    else if (type & (act_goto3dview | act_gotoe))
        need = 160;
    else if (type & (act_setocgstate | act_trans))
        need = 150;
    if (p->compatibility < need)
        pdc_error(p->pdc, 1432, word, pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
}

void take_destination(PDF *p, pdf_action *a, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    int type = a->type;
    char **dest = nullptr;
    bool hasdest = applies(p, r, "destination", type, nullptr, &dest) > 0;
    char *destopt = hasdest ? pdc_strdup_tmp(pdc, dest[0]) : nullptr;
    if (applies(p, r, "destname", type, nullptr, nullptr))
    {
        if (hasdest)
            pdc_warning(pdc, 1436, "destination", "destname", nullptr, nullptr);
        // converted with the action's encoding
        char *name = converted(p, r, "destname", a);
        pdf_dest *d = pdf_init_destination(p);
        d->type = pdf_dest_nameddest;
        d->name = name;
        a->dest = d;
        return;
    }
    if (!hasdest)
        return;
    bool local = type == act_goto;
    a->dest = pdf_parse_destination_optlist(p, destopt, local ? 0 : 1,
                                            local ? pdf_locallink : pdf_remotelink);
    if (local && a->dest->type != pdf_dest_nameddest && a->dest->page == 0)
    {
        int cp = pdf_current_page_number(p);
        a->dest->page = cp != 0 ? cp : 1;
        if (cp != 0)
            a->dest->pageid = pdf_get_page_id(p, cp);
    }
}

// An action option whose value is stored as it is.
struct action_field
{
    const char *name;
    int pdf_action::*field;
};

// The argument array of a RichMediaExecute action: 3938 for a container that is no array,
// 3940 for one made for another use.
int checked_args(PDF *p, int handle)
{
    pdf_nubo_check_option_cntnr(p, handle, pdf_nubo_array, pdf_nubo_usage_richmediaargs,
                                "richmediaargs");
    return handle;
}

// Stores the options in the record; a script name and an argument container are handed
// back for the caller to write (-1: no arguments).
void take_options(PDF *p, pdf_action *a, pdc_option_result *r, char **scriptname, int *args)
{
    pdc_core *pdc = p->pdc;
    int type = a->type;
    char **s = nullptr;
    int v = 0;
    double d = 0;

    take_destination(p, a, r);
    if (applies(p, r, "filename", type, nullptr, nullptr))
        a->filename = converted(p, r, "filename", a);
    if (applies(p, r, "url", type, nullptr, nullptr))
        a->filename = converted(p, r, "url", a);
    if (applies(p, r, "parameters", type, nullptr, &s))
        a->parameters = copy_first(p, s);
    if (applies(p, r, "defaultdir", type, nullptr, &s))
        a->defaultdir = copy_first(p, s);
    if (applies(p, r, "menuname", type, nullptr, &s))
    {
        if (p->pdfa != 0 && pdc_get_keycode_ci(s[0], menunames_keylist) == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, PDF_E_PDFA_ACTION_NAME_NOT, pdc_errprintf(pdc, "%.256s", s[0]),
                      nullptr, nullptr, nullptr);
            return;
        }
        a->menuname = copy_first(p, s);
    }
    if (applies(p, r, "operation", type, &v, nullptr))
    {
        bool ok = type == act_launch ? (v == act_op_open || v == act_op_print) : v >= act_op_play;
        const char *word = pdc_get_keyword(v, operation_keylist);
        if (!ok)
        {
            pdc_error(pdc, 1414, "operation", word, nullptr, nullptr);
            return;
        }
        a->operation = word;
    }
    if (applies(p, r, "namelist", type, nullptr, nullptr))
    {
        a->namecount = pdc_get_optvalues("namelist", r, nullptr, nullptr);
        a->namelist = static_cast<char **>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES));
    }
    if (applies(p, r, "script", type, nullptr, nullptr))
        a->script = converted(p, r, "script", a);
    if (applies(p, r, "scriptname", type, nullptr, nullptr))
    {
        *scriptname = converted(p, r, "scriptname", a);
        // held for this call only
        char *tmp = pdc_strdup_tmp(pdc, *scriptname);
        pdc_free(pdc, *scriptname);
        *scriptname = tmp;
    }
    if (applies(p, r, "exportmethod", type, &v, nullptr))
    {
        int allowed = ~0;
        if (v & exp_fdf)
            allowed = all_fdf;
        else if (v & exp_html)
            allowed = all_html;
        else if (v & exp_xfdf)
            allowed = all_xfdf;
        else if (v & exp_pdf)
            allowed = all_pdf;
        if (v & ~allowed)
        {
            pdc_error(pdc, 1446, "exportmethod", nullptr, nullptr, nullptr);
            return;
        }
        a->exportmethod = v & ~exp_fdf;
    }
    if (applies(p, r, "newwindow", type, &v, nullptr))
        a->newwindow = v ? 1 : 0;
    if (applies(p, r, "ismap", type, &v, nullptr))
    {
        if (v && p->pdfua == 1)
        {
            pdc_error(pdc, PDF_E_PDFUA_OPTION_NOT_ALLOWED_ACTION, "ismap=true", "URI", nullptr,
                      nullptr);
            return;
        }
        a->ismap = v;
    }
    // options stored as they are, read in this order; duration is the one number
    static constexpr action_field plain[] = {
        {"hide", &pdf_action::hide},           {"exclude", &pdf_action::exclude},
        {"submitemptyfields", &pdf_action::submitemptyfields},
        {"canonicaldate", &pdf_action::canonicaldate}, {"transition", &pdf_action::transition},
        {"duration", nullptr},                 {"preserveradio", &pdf_action::preserveradio},
        {"3dview", &pdf_action::view3d},       {"instance", &pdf_action::instance}};
    for (const action_field &o : plain)
    {
        if (o.field == nullptr)
        {
            if (applies(p, r, o.name, type, &d, nullptr))
                a->duration = d;
        }
        else if (applies(p, r, o.name, type, &v, nullptr))
            a->*o.field = v;
    }
    int n = applies(p, r, "layerstate", type, nullptr, &s);
    if (n > 0)
    {
        for (int i = 0; i + 1 < n; i += 2)
            check_layerstate_pair(p, s, i);
        pdc_get_optvalues("layerstate", r, nullptr, nullptr);
        a->layerstate = static_cast<char **>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES));
        a->layerstatecount = n;
    }
    if (applies(p, r, "target", type, nullptr, nullptr))
        a->target = converted(p, r, "target", a);
    if (applies(p, r, "functionname", type, nullptr, &s))
        a->functionname = copy_first(p, s);
    if (applies(p, r, "richmediaargs", type, &v, nullptr))
        *args = checked_args(p, v);
}

// 1428 for the last required option that is missing.
void check_required(PDF *p, const pdf_action *a)
{
    int t = a->type;
    const char *missing = nullptr;
    if ((t & (act_goto | act_gotoe | act_gotor)) && a->dest == nullptr)
        missing = "destination' | 'destname";
    if ((t & (act_gotor | act_launch | act_importdata)) && a->filename == nullptr)
        missing = "filename";
    if (t == act_named && a->menuname == nullptr)
        missing = "menuname";
    if (t == act_hide && a->namelist == nullptr)
        missing = "namelist";
    if (t == act_javascript && a->script == nullptr)
        missing = "script";
    if (t == act_goto3dview && a->view3d == PDF_3DVIEW_NOTGIVEN)
        missing = "3dview";
    if ((t & (act_goto3dview | act_movie | act_richmediaexecute)) && a->target == nullptr)
        missing = "target";
    if ((t & (act_uri | act_submitform)) && a->filename == nullptr)
        missing = "url";
    if (t == act_gotoe && a->filename == nullptr && a->targetcount == 0)
        missing = "targetpath";
    if (t == act_richmediaexecute && a->functionname == nullptr)
        missing = "functionname";
    if (missing != nullptr)
        pdc_error(p->pdc, 1428, missing, nullptr, nullptr, nullptr);
}
} // namespace

pdf_interactive_state *pdf_inter_state(PDF *p)
{
    pdf_interactive_state *st = p->document != nullptr
                                    ? static_cast<pdf_interactive_state *>(
                                          *pdf_doc_module_state(p, pdf_mod_interactive))
                                    : nullptr;
    if (st == nullptr)
        pdc_error(p->pdc, 1926, "pdf_interactive", "0", nullptr, nullptr);
    return st;
}

pdf_action *pdf_action_at(PDF *p, int handle)
{
    return &pdf_inter_state(p)->actions[handle];
}

int pdf_get_max_action_handle(PDF *p)
{
    if (p->document == nullptr)
        return -1;
    auto *st = static_cast<pdf_interactive_state *>(*pdf_doc_module_state(p, pdf_mod_interactive));
    return st != nullptr ? st->nactions - 1 : -1;
}

int pdf__create_action(PDF *p, const char *type, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, create_action_options, pdc_true);
    pdc_bool warning = pdc_true;
    pdc_get_optvalues("actionwarning", r, &warning, nullptr);
    int policy = pdf_get_errorpolicy(p, r, warning ? 1 : 0);
    if (!pdf_check_scope(p, PDF_STATE_NTOBJECT, policy != 0))
        return -1;

    // what the type and the options refuse is the call's own failure, which the policy
    // decides; the record made for it goes again
    volatile int handle = -1;
    char *volatile scriptname = nullptr;
    volatile int args = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int t = pdc_get_required_keycode(pdc, "type", type, pdf_action_pdfkeylist);
        const char *word = pdc_errprintf(pdc, "%.256s", type);
        check_pdfa(p, t, word);
        check_version(p, t, word);
        int codepage = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
        pdf_action *a = new_action(p);
        handle = pdf_get_max_action_handle(p);
        a->type = t;
        a->hypertextencoding = enc;
        a->codepage = codepage;
        char *name = nullptr;
        int margs = -1;
        take_options(p, a, r, &name, &margs);
        scriptname = name;
        args = margs;
        char **tp = nullptr;
        bool hastarget = applies(p, r, "targetpath", t, nullptr, &tp) > 0;
        char *targetpath = hastarget ? pdc_strdup_tmp(pdc, tp[0]) : nullptr;
        if (hastarget)
            parse_targetpath(p, a, targetpath, 0);
        check_required(p, a);
    }
    if (pdc_catch_intern(pdc))
    {
        if (handle != -1)
        {
            pdf_interactive_state *st = pdf_inter_state(p);
            release_action(p, &st->actions[--st->nactions]);
        }
        if (policy != 0 || pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        return -1;
    }
    pdf_action *a = pdf_action_at(p, handle);

    if (scriptname != nullptr || args != -1)
    {
        // written at once: the JavaScript name tree refers to the action, and the arguments
        // are frozen as the client gave them now
        int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
        if (suspended)
            pdf_end_contents_section(p);
        pdf_reset_output_channel(p);
        int id = -1;
        if (args != -1)
            a->argsid = (int)pdf_nubo_write_cntnr(p, args);
        if (scriptname != nullptr)
            id = pdf_write_action(p, a, -1);
        pdc_channel_pop(p->out);
        if (suspended)
            pdf_begin_contents_section(p);
        if (scriptname != nullptr)
            pdf_insert_name(p, scriptname, 0, pdf_names_javascript, id, 0);
    }
    return handle;
}

void pdf_cleanup_actions(PDF *p, pdf_interactive_state *st)
{
    for (int i = 0; i < st->nactions; ++i)
        release_action(p, &st->actions[i]);
    pdc_free(p->pdc, st->actions);
    st->actions = nullptr;
    st->nactions = st->capactions = 0;
}
