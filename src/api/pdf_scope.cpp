// The scope stack, the content-state stack and the scope names.
#include "api/pdf_api.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_keyword.h"

constexpr pdc_keyword_entry pdf_scope_keylist[] = {
    {"object", pdf_state_object},
    {"document", pdf_state_document},
    {"page", pdf_state_page},
    {"pattern", pdf_state_pattern},
    {"template", pdf_state_template},
    {"path", pdf_state_path},
    {"font", pdf_state_font},
    {"glyph", pdf_state_glyph},
    {"glyphignore", pdf_state_glyphignore},
    {"error", pdf_state_error},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdf_scope_keylist));

// A new element is all zero; the operation that pushes it sets its scope.
static void init_state_info(void *item)
{
    memset(item, 0, sizeof(pdf_state_info));
}

// Content states of pages belong to the page array; the others to their stack element, and
// the document part, which made them, releases them.
static void release_state_info(void *context, void *item)
{
    pdf_state_info *si = static_cast<pdf_state_info *>(item);
    switch (si->scope)
    {
    case pdf_state_document:
    case pdf_state_pattern:
    case pdf_state_template:
    case pdf_state_font:
    {
        PDF *p = static_cast<PDF *>(context);
        (*p->hooks.release_ppt)(p, si->ppt);
        si->ppt = nullptr;
        break;
    }
    default:
        break;
    }
}

const pdc_ced pdf_state_stack_ced = {sizeof(int), nullptr, nullptr, nullptr};
const pdc_ced pdf_state_info_stack_ced = {sizeof(pdf_state_info), init_state_info,
                                          release_state_info, nullptr};
const pdc_vtr_parms pdf_state_stack_parms = {0, 10, 3};
const pdc_vtr_parms pdf_state_info_stack_parms = {0, 10, 3};

// Name of the scope in the top content-state element, for the document trace.
static const char *ppt_scope_name(PDF *p)
{
    const pdf_state_info *si = pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack);
    if (si == nullptr)
        return "<none>";
    const char *name = pdc_get_keyword(si->scope, pdf_scope_keylist);
    return name != nullptr ? name : "<none>";
}

void pdf_refresh_state_top(PDF *p)
{
    const int *top = p->pdf_state_stack != nullptr ? pdc_vtr_top<int>(p->pdf_state_stack) : nullptr;
    p->state_top = top != nullptr ? *top : 0;
}

void pdf_push_state(PDF *p, int state)
{
    int level = pdc_logg_get_level(p->pdc, trc_document);
    *pdc_vtr_push<int>(p->pdf_state_stack) = state;
    p->state_top = state;
    if (level >= 3)
        pdc_logg(p->pdc, "\tpdf_push_state(): pushed state '%s' new depth %d (ppt state '%s')\n",
                 pdf_get_scope_name(p, state), pdc_vtr_size(p->pdf_state_stack),
                 ppt_scope_name(p));
}

int pdf_pop_state(PDF *p)
{
    const int *top = pdc_vtr_top<int>(p->pdf_state_stack);
    int old = top != nullptr ? *top : 0;
    int level = pdc_logg_get_level(p->pdc, trc_document);
    pdc_vtr_pop(p->pdf_state_stack);
    pdf_refresh_state_top(p);
    if (level >= 3)
        pdc_logg(p->pdc,
                 "\tpdf_pop_state(): old state '%s' new state '%s' new depth %d (ppt state '%s')\n",
                 pdf_get_scope_name(p, old), pdf_current_scope_name(p),
                 pdc_vtr_size(p->pdf_state_stack), ppt_scope_name(p));
    return old;
}

int pdf_get_state(PDF *p)
{
    return p->state_top;
}

const char *pdf_get_scope_name(PDF *p, int state)
{
    const char *name = pdc_get_keyword(state, pdf_scope_keylist);
    if (name == nullptr)
    {
        pdc_error(p->pdc, PDF_E_INT_BADSCOPE,
                  pdc_errprintf(p->pdc, " (0x%08X)", static_cast<unsigned>(state)), nullptr, nullptr,
                  nullptr);
        return "";
    }
    return name;
}

const char *pdf_current_scope_name(PDF *p)
{
    return pdf_get_scope_name(p, pdf_get_state(p));
}

pdc_bool pdf_check_scope(PDF *p, int mask, pdc_bool raise)
{
    if (pdf_get_state(p) & mask)
        return pdc_true;
    pdc_set_errmsg(p->pdc, PDF_E_DOC_SCOPE, pdf_current_scope_name(p), nullptr, nullptr, nullptr);
    if (raise)
        pdc_rethrow(p->pdc);
    return pdc_false;
}
