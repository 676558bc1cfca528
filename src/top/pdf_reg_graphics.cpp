// The graphics part's hooks: path and graphics-state handles, the fill and clip rules, the
// current point, matrix and line style of the legacy parameters, the graphics-state writer
// and the paths, which outlive documents.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"

// ---- the fill and clip rules
// ---------------------------------------------------------------------

static int rule_set_parameter(PDF *p, const char *, int row, const char *value)
{
    if (row == PDF_PARM_FILLRULE)
        pdf_set_fillrule(p, value, 0);
    else
        pdf_set_cliprule(p, value, 0);
    return 1;
}

static const char *rule_get_parameter(PDF *p, const char *, int row, int)
{
    return row == PDF_PARM_FILLRULE ? pdf_get_fillrule(p) : pdf_get_cliprule(p);
}

static const pdf_param_ops rule_ops = {rule_set_parameter,        pdf_param_pass_set_value,
                                       rule_get_parameter,        pdf_param_pass_get_value,
                                       pdf_param_pass_get_option, pdf_param_pass_option_handle};

static constexpr int rule_rows[] = {PDF_PARM_FILLRULE, PDF_PARM_CLIPRULE};

// ---- the current save level's point, matrix and line style ------------------------------------

static int gstate_get_value(PDF *p, const char *key, int, double, double *value)
{
    int gkey = pdf_get_gstate_key(key);
    if (gkey < 0)
        return 0;
    *value = pdf_get_gstate_value(p, gkey);
    return 1;
}

static const pdf_doc_module extgstates_row = {
    "extgstates", nullptr, pdf_phase_extgstates,  pdf_write_extgstates,
    pdf_cat_none, nullptr, pdf_cleanup_extgstates};

static const pdf_ppt_row graphics_ppt_row = {"graphics", pdf_init_gstate, nullptr, 0, nullptr};
static const pdf_resource_row extgstates_resource_row = {
    "extgstates", pdf_resources_of<pdf_write_extgstate_resources>};

static void open_page(PDF *p)
{
    pdf_set_topdown_matrix(p, pdf_get_page_height(p));
}

static const pdf_page_row open_graphics_row = {"open_graphics", open_page};

void pdf_graphics_register(PDF *p)
{
    pdf_register_handle(p, pdc_pathhandle, {pdf_valid_if<pdf_path_exists>});
    pdf_register_handle(p, pdc_gstatehandle, {pdf_valid_if<pdf_check_extgstate_handle>});
    pdf_register_rows(p, rule_rows, &rule_ops);
    // the rows whose keys the graphics state knows
    for (int row = 0; row < PDF_PARM_COUNT; ++row)
        if (pdf_get_gstate_key(pdf_parameters[row].name) >= 0)
            pdf_register_param(p, row, &pdf_get_value_ops<gstate_get_value>);
    pdf_doc_register_module(p, pdf_mod_extgstates, &extgstates_row);
    pdf_doc_register_row(p, pdf_ppt_row_graphics, &graphics_ppt_row);
    pdf_doc_register_row(p, pdf_resource_row_extgstates, &extgstates_resource_row);
    pdf_doc_register_row(p, pdf_page_row_open_graphics, &open_graphics_row);
    pdf_register_cleanup(p, pdf_cleanup_paths, pdf_cleanup_first);
    pdf_register_cleanup(p, pdf_delete_graphics_state, pdf_cleanup_last);
    pdf_create_graphics_state(p);
}
