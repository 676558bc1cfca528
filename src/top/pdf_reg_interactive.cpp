// The interactive part's hooks: action handles, the launch-link parameters and the writer
// of forms and document actions.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "interactive/pdf_interactive.h"

// Answers 0 for an accepted handle and 1118 for a refused one. The maximum itself still counts:
// with a maximum of 4, handle 4 gives 0 and handle 5 gives 1118.
static int action_is_valid(PDF *p, int handle)
{
    return handle <= pdf_get_max_action_handle(p) ? 0 : 1118;
}

static int launchlink_set_parameter(PDF *p, const char *, int row, const char *value)
{
    return pdf_set_launchlink_parameter(p, row, value);
}

// Each row listed here reaches launchlink_set_parameter with its own number, which
// pdf_set_launchlink_parameter uses to tell the three apart.
static constexpr int launchlink_rows[] = {
    PDF_PARM_LAUNCHLINK_PARAMETERS, PDF_PARM_LAUNCHLINK_OPERATION, PDF_PARM_LAUNCHLINK_DEFAULTDIR};

static const pdf_doc_module interactive_row = {
    "interactive",      pdf_init_interactive,    pdf_phase_form,         pdf_write_interactive,
    pdf_cat_openaction, pdf_interactive_catalog, pdf_cleanup_interactive};

// Adapts the page option to the tagging-free call of this part: the target contributes nothing but
// its action.
static void action_option(PDF *p, pdc_option_result *r, const pdf_page_option_target *t)
{
    pdf_set_page_action(p, r, t->action);
}

static const pdf_page_option_row action_row = {"action", action_option};

static const pdf_doc_interactive document_interactive = {
    pdf_parse_event_optlist, pdf_write_action_entries, pdf_set_document_action,
    pdf_write_page_annots, pdf_delete_annot_list};

void pdf_interactive_register(PDF *p)
{
    pdf_register_handle(p, pdc_actionhandle, {action_is_valid});
    pdf_register_rows(p, launchlink_rows, &pdf_set_parameter_ops<launchlink_set_parameter>);
    pdf_doc_register_module(p, pdf_mod_interactive, &interactive_row);
    pdf_doc_register_row(p, pdf_page_option_row_action, &action_row);
    // The settings outlive documents, so they go at the last cleanup stage, when first-stage
    // cleanups have run and can no longer ask for them.
    pdf_register_cleanup(p, pdf_delete_interactive_settings, pdf_cleanup_last);
    pdf_create_interactive_settings(p);
    pdf_doc_register_service(p, &document_interactive);
}
