// The API entry frame, the client try levels and the error queries.
#include "api/pdf_api.h"

#include <limits.h>
#include <stdarg.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "options/pdc_convert.h"

static_assert(sizeof(pdf_jmpbuf) == sizeof(jmp_buf));
static_assert(PDF_MAX_TRY_LEVELS == PDC_CLIENT_TRY_LEVELS);

pdc_bool pdf_check_library(PDF *p)
{
    if (p == nullptr || p->magic != PDF_MAGIC)
    {
        fprintf(stderr, "*** Library context pointer %p is invalid ***\n", static_cast<void *>(p));
        return pdc_false;
    }
    return pdc_true;
}

// ---- entries ------------------------------------------------------------------------------------

pdc_bool pdf_refuse_in_callback(PDF *p)
{
    if (!p->in_callback)
        return pdc_false;
    // Untraced and unraised: the call came through the client's frames, and the outer call
    // is still halfway through its work. The outer call raises it once the procedure returns.
    if (!pdc_in_error(p->pdc))
    {
        pdc_set_errmsg(p->pdc, PDF_E_DOC_SCOPE, "callback",
                       "the library waits for the client's procedure: call it after the "
                       "procedure returns",
                       nullptr, nullptr);
        p->callback_refused = 1;
    }
    return pdc_true;
}

int pdf_begin_client_proc(PDF *p)
{
    p->in_callback = 1;
    return pdc_in_error(p->pdc);
}

pdc_bool pdf_end_client_proc(PDF *p, int begin)
{
    p->in_callback = 0;
    int refused = p->callback_refused;
    p->callback_refused = 0;
    if (!refused && (begin || !pdc_in_error(p->pdc)))
        return pdc_true;
    pdc_rethrow(p->pdc);
    return pdc_false;
}

static pdc_bool check_entry_scope(PDF *p, pdf_function fn, int mask);

static pdc_bool enter_api(PDF *p, pdf_function fn, int mask, const char *fmt, va_list ap)
{
    if (!pdf_check_library(p) || pdf_refuse_in_callback(p))
        return pdc_false;
    pdc_core *pdc = p->pdc;
    if (!pdc_enter_api_logg(pdc, pdf_functions[fn].name, pdc_true, fmt, ap))
    {
        pdc_logg_exit_api(pdc, pdc_true, "\n");
        return pdc_false;
    }
    return check_entry_scope(p, fn, mask);
}

int pdf_enter_api_untraced(PDF *p, pdf_function fn)
{
    // the full entry says what is wrong with the object, or refuses the callback's call
    if (p == nullptr || p->magic != PDF_MAGIC || p->in_callback)
        return -1;
    pdc_core *pdc = p->pdc;
    int entered = pdc_enter_api_untraced(pdc, pdf_functions[fn].name);
    if (entered <= 0)
    {
        // as the full entry does after a refusal: nothing to trace
        if (entered == 0)
            pdc_tmlist_cleanup(pdc);
        return entered;
    }
    return check_entry_scope(p, fn, pdf_functions[fn].mask);
}

// The rest of the entry once the core took the call: scope, template and deprecation.
static pdc_bool check_entry_scope(PDF *p, pdf_function fn, int mask)
{
    pdc_core *pdc = p->pdc;
    const pdf_function_info &f = pdf_functions[fn];
    int state = pdf_get_state(p);
    if ((state & mask) == 0)
    {
        if (state == pdf_state_glyphignore)
        {
            pdc_logg_exit_api(pdc, pdc_true, "\n");
            return pdc_false;
        }
        pdc_error(pdc, PDF_E_DOC_SCOPE, pdf_current_scope_name(p), pdf_scope_hint(p, mask),
                  nullptr, nullptr);
        return pdc_false;
    }
    // a PostScript template has no content stream: only calls of the document go on in it
    if (state == pdf_state_template && (mask & pdf_state_document) == 0 &&
        fn != pdf_fn_PDF_end_template && fn != pdf_fn_PDF_end_template_ext &&
        (*p->hooks.template_without_content)(p))
    {
        pdc_error(pdc, PDF_E_DOC_SCOPE, pdf_current_scope_name(p),
                  pdf_scope_hint(p, mask & ~pdf_state_template), nullptr, nullptr);
        return pdc_false;
    }
    if (f.deprecated > 0)
        pdf_logg_is_deprecated(p, f.name, f.deprecated);
    else if (f.deprecated < 0)
        pdf_logg_is_unsupported(p, f.name);
    return pdc_true;
}

pdc_bool pdf_enter_api(PDF *p, pdf_function fn, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    pdc_bool ok = enter_api(p, fn, pdf_functions[fn].mask, fmt, ap);
    va_end(ap);
    return ok;
}

pdc_bool pdf_enter_api_mask(PDF *p, pdf_function fn, int mask, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    pdc_bool ok = enter_api(p, fn, mask, fmt, ap);
    va_end(ap);
    return ok;
}

pdc_bool pdf_enter_api_simple(PDF *p, const char *apiname, const char *fmt, ...)
{
    if (!pdf_check_library(p))
        return pdc_false;
    va_list ap;
    va_start(ap, fmt);
    pdc_enter_api_logg(p->pdc, apiname, pdc_false, fmt, ap);
    va_end(ap);
    return pdc_true;
}

// ---- exits --------------------------------------------------------------------------------------

static int convert_int(PDF *p, pdf_result_kind kind, int value)
{
    if (!p->pdc->hastobepos)
        return value;
    if (kind == pdf_res_handle)
        return value + 1;
    if (kind == pdf_res_int && value == -1)
        return 0;
    return value;
}

void pdf_exit_api(PDF *p, pdf_function fn)
{
    // what pdc_logg_exit_api does without a result to trace
    if (!pdf_functions[fn].keepmem && pdc_tmlist_mark(p->pdc) > 0)
        pdc_tmlist_cleanup(p->pdc);
}

int pdf_exit_int_api(PDF *p, pdf_function fn, int value)
{
    if (p == nullptr || p->magic != PDF_MAGIC)
        return value;
    const pdf_function_info &f = pdf_functions[fn];
    // a handle is a success: what failed on the way (a file search, a first attempt) is not
    // the call's error
    if (f.kind == pdf_res_handle && value >= 0)
        pdc_clear_passed_error(p->pdc);
    pdc_logg_exit_api(p->pdc, !f.keepmem, "[%d]\n", value);
    return convert_int(p, f.kind, value);
}

double pdf_exit_double_api(PDF *p, pdf_function fn, double value)
{
    pdc_logg_exit_api(p->pdc, !pdf_functions[fn].keepmem, "[%f]\n", value);
    return value;
}

const char *pdf_convert_api_string(PDF *p, const char *text)
{
    if (p == nullptr || p->magic != PDF_MAGIC || text == nullptr)
        return text;
    return pdc_utf8_to_apitext(p->pdc, text);
}

const char *pdf_exit_string_api(PDF *p, pdf_function fn, const char *text)
{
    if (p == nullptr || p->magic != PDF_MAGIC)
        return text;
    pdc_logg_exit_api(p->pdc, pdc_false, "[\"%T\"]\n", text, 0);
    const char *result = pdf_convert_api_string(p, text);
    // an unconverted result may itself be temporary memory of the call
    if (!pdf_functions[fn].keepmem && result != text)
        pdc_tmlist_cleanup(p->pdc);
    return result;
}

int pdf_refused_int(PDF *p, pdf_function fn)
{
    const pdf_function_info &f = pdf_functions[fn];
    if (p == nullptr || p->magic != PDF_MAGIC)
        return f.failure;
    return convert_int(p, f.kind, f.failure);
}

double pdf_refused_double(pdf_function fn)
{
    return pdf_functions[fn].failure;
}

int pdf_handle_arg(PDF *p, int handle)
{
    return p->pdc->hastobepos ? handle - 1 : handle;
}

long pdf_length_magnitude(PDF *p, const char *parmname, long len)
{
    if (len == LONG_MIN)
    {
        pdc_error(p->pdc, 1106, parmname, pdc_errprintf(p->pdc, "%ld", len), nullptr, nullptr);
        return 0;
    }
    return len < 0 ? -len : len;
}

void pdf_raise_null_parameter(PDF *p, const char *apiname, const char *parmname)
{
    if (p == nullptr || p->magic != PDF_MAGIC || pdc_in_error(p->pdc))
        return;
    pdc_set_apiname(p->pdc, apiname);
    pdc_error(p->pdc, 1100, parmname, nullptr, nullptr, nullptr);
}

void pdf_logg_is_deprecated(PDF *p, const char *apiname, double version)
{
    pdc_logg_cond(p->pdc, 2, trc_api, "[Function \"%s\" is deprecated since Vellox %g]\n", apiname,
                  version);
}

void pdf_logg_is_unsupported(PDF *p, const char *apiname)
{
    pdc_logg_cond(p->pdc, 2, trc_api, "[Function \"%s\" is unsupported]\n", apiname);
}

// ---- exported try levels and error queries ------------------------------------------------------

static bool valid(PDF *p)
{
    return p != nullptr && p->magic == PDF_MAGIC;
}

extern "C" pdf_jmpbuf *pdf_jbuf(PDF *p)
{
    if (!pdf_check_library(p))
        return nullptr;
    return reinterpret_cast<pdf_jmpbuf *>(pdc_jbuf(p->pdc, pdc_true));
}

extern "C" void pdf_exit_try(PDF *p)
{
    if (!pdf_check_library(p))
        return;
    pdc_exit_try(p->pdc);
}

extern "C" int pdf_catch(PDF *p)
{
    if (!pdf_check_library(p))
        return 0;
    return pdc_catch_extern(p->pdc);
}

extern "C" void pdf_rethrow(PDF *p)
{
    if (!pdf_enter_api_simple(p, "pdf_rethrow", "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdc_rethrow(p->pdc);
}

extern "C" void pdf_throw(PDF *p, const char *binding, const char *apiname, const char *errmsg)
{
    if (!pdf_check_library(p))
        return;
    pdc_core *pdc = p->pdc;
    if (pdc_in_error(pdc))
        return;
    pdc_set_apiname(pdc, "pdf_throw");
    pdc_error(pdc, PDF_E_INT_WRAPPER, binding != nullptr ? binding : "",
              apiname != nullptr ? apiname : "", errmsg != nullptr ? errmsg : "", nullptr);
}

extern "C" int PDF_get_errnum(PDF *p)
{
    if (!pdf_enter_api_simple(p, "PDF_get_errnum", "(p_%p)\n", static_cast<void *>(p)))
        return -1;
    int errnum = pdc_get_errnum(p->pdc);
    pdc_logg_exit_api(p->pdc, pdc_false, "[%d]\n", errnum);
    return errnum;
}

// An error query with a text result: traced, and converted like every string result.
static const char *text_query(PDF *p, const char *apiname, const char *(*query)(pdc_core *))
{
    if (!pdf_enter_api_simple(p, apiname, "(p_%p)\n", static_cast<void *>(p)))
        return "";
    const char *text = (*query)(p->pdc);
    pdc_logg_exit_api(p->pdc, pdc_false, "[\"%T\"]\n", text, 0);
    return pdf_convert_api_string(p, text);
}

extern "C" const char *PDF_get_errmsg(PDF *p)
{
    return text_query(p, "PDF_get_errmsg", pdc_get_errmsg);
}

extern "C" const char *PDF_get_apiname(PDF *p)
{
    return text_query(p, "PDF_get_apiname", pdc_get_apiname);
}

extern "C" void *PDF_get_opaque(PDF *p)
{
    if (!valid(p))
    {
        pdf_check_library(p);
        return nullptr;
    }
    pdc_logg_cond(p->pdc, 1, trc_api, "/* ");
    pdf_enter_api_simple(p, "PDF_get_opaque", "(p_%p) */\n", static_cast<void *>(p));
    pdc_logg_exit_api(p->pdc, pdc_false, "/* [%p] */\n", p->opaque);
    return p->opaque;
}

extern "C" int PDF_check_context(PDF *p)
{
    return pdf_check_library(p) ? 1 : 0;
}

extern "C" void PDF_boot(void)
{
}

extern "C" void PDF_shutdown(void)
{
}
