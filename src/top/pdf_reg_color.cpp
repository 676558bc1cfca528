// The colour part's hooks: colour, pattern, shading and ICC profile handles, the ICC
// parameters and options, and the colour-space and output-intent writers.
#include "top/pdf_modules.h"

#include "color/pdf_color.h"
#include "color/pdf_tgroup.h"
#include "document/pdf_docrows.h"

// ---- the ICCBased slots: an ICC profile handle as the client counts it -------------------------

static int icc_slot_of(int row)
{
    switch (row)
    {
    case PDF_PARM_SETCOLOR_ICCPROFILEGRAY:
    case PDF_PARM_ICCPROFILEGRAY:
        return 0;
    case PDF_PARM_SETCOLOR_ICCPROFILERGB:
    case PDF_PARM_ICCPROFILERGB:
        return 1;
    default:
        return 2;
    }
}

static int icc_set_value(PDF *p, const char *key, int row, double value)
{
    pdf_set_iccbased_slot(p, icc_slot_of(row),
                          pdf_int_value(p, key, value) - (p->pdc->hastobepos ? 1 : 0));
    return 1;
}

static int icc_get_value(PDF *p, const char *, int row, double, double *value)
{
    *value = pdf_get_iccbased_slot(p, icc_slot_of(row)) + (p->pdc->hastobepos ? 1 : 0);
    return 1;
}

static const pdf_param_ops icc_slot_ops = {pdf_param_pass_set_parameter, icc_set_value,
                                           pdf_param_pass_get_parameter, icc_get_value,
                                           pdf_param_pass_get_option,    pdf_get_icchandle_option};

static constexpr int icc_slot_rows[] = {
    PDF_PARM_SETCOLOR_ICCPROFILEGRAY, PDF_PARM_SETCOLOR_ICCPROFILERGB,
    PDF_PARM_SETCOLOR_ICCPROFILECMYK, PDF_PARM_ICCPROFILEGRAY,
    PDF_PARM_ICCPROFILERGB,           PDF_PARM_ICCPROFILECMYK};

// The components of the profile given as the modifier.
static int icc_components_get_value(PDF *p, const char *, int, double modifier, double *value)
{
    int h = (int)modifier - (p->pdc->hastobepos ? 1 : 0);
    pdf_check_handle(p, h, pdc_iccprofilehandle);
    *value = pdf_get_iccprofile_n(p, h);
    return 1;
}

static const pdf_param_ops icc_components_ops = {
    pdf_param_pass_set_parameter, pdf_param_pass_set_value,  pdf_param_pass_get_parameter,
    icc_components_get_value,     pdf_param_pass_get_option, pdf_get_icchandle_option};

// ---- writers
// -------------------------------------------------------------------------------------

static const pdf_doc_module colorspaces_row = {"colorspaces",
                                               pdf_create_color_module,
                                               pdf_phase_colorspaces,
                                               pdf_write_colorspaces,
                                               pdf_cat_none,
                                               nullptr,
                                               pdf_cleanup_color_module};
static const pdf_doc_module outputintents_row = {"outputintents",
                                                 nullptr,
                                                 pdf_phase_outputintents,
                                                 pdf_write_outputintents,
                                                 pdf_cat_outputintents,
                                                 pdf_outputintents_catalog,
                                                 nullptr};

// ---- content states, resources and pages -----------------------------------------------------

// patterns are the owners of content whose transparency the colour part passes on
static const pdf_ppt_row color_ppt_row = {"color", pdf_init_cstate, pdf_cleanup_cstate,
                                          pdf_state_pattern, pdf_mark_pattern_transparent};
static const pdf_resource_row colorspaces_resource_row = {"colorspaces",
                                                          pdf_write_colorspace_resources};
static const pdf_resource_row patterns_resource_row = {
    "patterns", pdf_resources_of<pdf_write_pattern_resources>};
static const pdf_resource_row shadings_resource_row = {
    "shadings", pdf_resources_of<pdf_write_shading_resources>};

static void open_page(PDF *p)
{
    pdf_set_default_color(p, nullptr, 0);
}

static const pdf_page_row open_color_row = {"open_color", open_page};

static void default_spaces_option(PDF *p, pdc_option_result *r, const pdf_page_option_target *t)
{
    pdf_set_page_default_spaces(p, r, t->default_cs);
}

static void transgroup_option(PDF *p, pdc_option_result *r, const pdf_page_option_target *t)
{
    pdf_set_page_transgroup(p, r, t->tgroup);
}

static const pdf_page_option_row defaultspaces_row = {"defaultspaces", default_spaces_option};
static const pdf_page_option_row transparencygroup_row = {"transparencygroup", transgroup_option};

// a bookmark's title colour
static void bookmark_textcolor(PDF *p, char **values, int n, double *rgb)
{
    pdf_parse_coloropt_rgb(p, "textcolor", values, n, rgb);
}

static const pdf_doc_colors document_colors = {bookmark_textcolor, pdf_get_colorspace_param,
                                               pdf_get_colorspace_objid};

void pdf_color_register(PDF *p)
{
    pdf_register_handle(p, pdc_colorhandle, {pdf_validate_color_handle});
    pdf_register_handle(p, pdc_patternhandle, {pdf_validate_pattern_handle});
    pdf_register_handle(p, pdc_shadinghandle, {pdf_validate_shading_handle});
    pdf_register_handle(p, pdc_iccprofilehandle, {pdf_validate_iccprofile_handle});
    pdf_register_rows(p, icc_slot_rows, &icc_slot_ops);
    pdf_register_param(p, PDF_PARM_ICCCOMPONENTS, &icc_components_ops);
    pdf_doc_register_module(p, pdf_mod_colorspaces, &colorspaces_row);
    pdf_doc_register_module(p, pdf_mod_outputintents, &outputintents_row);
    pdf_doc_register_row(p, pdf_ppt_row_color, &color_ppt_row);
    pdf_doc_register_row(p, pdf_resource_row_colorspaces, &colorspaces_resource_row);
    pdf_doc_register_row(p, pdf_resource_row_patterns, &patterns_resource_row);
    pdf_doc_register_row(p, pdf_resource_row_shadings, &shadings_resource_row);
    pdf_doc_register_row(p, pdf_page_row_open_color, &open_color_row);
    pdf_doc_register_row(p, pdf_page_option_row_defaultspaces, &defaultspaces_row);
    pdf_doc_register_row(p, pdf_page_option_row_transparencygroup, &transparencygroup_row);
    pdf_register_cleanup(p, pdf_delete_color_state, pdf_cleanup_last);
    pdf_create_color_state(p);
    pdf_doc_register_service(p, &document_colors);
}
