// Creation and deletion of the library object. The subsystems are not named here: the set-up
// that PDF_new (top floor) hands in lets them register their hooks once the object exists,
// and deletion runs the cleanups they registered.
#include "api/pdf_api.h"

#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hooks.h"
#include "api/pdf_strlist.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"

static void *pdf_default_malloc(PDF *, size_t size, const char *)
{
    return malloc(size);
}

static void *pdf_default_realloc(PDF *, void *mem, size_t size, const char *)
{
    return realloc(mem, size);
}

static void pdf_default_free(PDF *, void *mem)
{
    free(mem);
}

// The core hands its opaque pointer, the library object, to these; they call the client's
// procedures with their own types (calling those through the core's types is undefined).
static void *core_alloc(void *opaque, size_t size, const char *caller)
{
    PDF *p = static_cast<PDF *>(opaque);
    return (*p->allocproc)(p, size, caller);
}

static void *core_realloc(void *opaque, void *mem, size_t size, const char *caller)
{
    PDF *p = static_cast<PDF *>(opaque);
    return (*p->reallocproc)(p, mem, size, caller);
}

static void core_free(void *opaque, void *mem)
{
    PDF *p = static_cast<PDF *>(opaque);
    (*p->freeproc)(p, mem);
}

static void core_error(void *opaque, int errortype, const char *msg)
{
    PDF *p = static_cast<PDF *>(opaque);
    (*p->errorhandler)(p, errortype, msg);
}

// The validator as the core calls it: the library object is its argument.
static int validate_handle(void *arg, int value, int htype)
{
    return pdf_validate_handle(static_cast<PDF *>(arg), value, htype);
}

// Applies the logging environment and writes the creation trace.
static void trace_new(PDF *p)
{
    pdc_core *pdc = p->pdc;
    const char *env = pdc_logg_getenv(pdc);
    if (env != nullptr)
        pdc_set_logg_options(pdc, env);
    if (pdc_logg_is_enabled(pdc, 1, trc_api))
    {
        pdc_logg(pdc, "\nPDF *p_%p = PDF_new(); /*c*/\n", static_cast<void *>(p));
        pdc_logg(pdc,
                 "\n[Don't remove the parameters  unicaplang, textformat, hypertextformat, "
                 "hypertextencoding!]\n[Insert  PDF_set_parameter(p_%p, \"errorpolicy\", "
                 "\"exception_forced\");  if necessary!]\n\n",
                 static_cast<void *>(p));
    }
}

// Settings and states of a fresh object; everything that fails here is undone by pdf__delete.
static void init_library(PDF *p)
{
    pdc_core *pdc = p->pdc;
    p->compatibility = 170;
    p->errorpolicy = -1;
    p->flush = 1;
    p->hypertextencoding = pdc_invalidenc;
    p->hypertextformat = pdc_tf_auto;
    p->hypertextcodepage = 0;
    p->usehostfonts = 1;
    p->glyphcheck = -2;
    p->textformat = pdc_tf_auto;
    p->kerning = 1;
    p->autospace = -1;

    p->renderingintent = 0;
    p->preserveoldpantonenames = 0;
    p->spotcolorlookup = 1;
    p->honoriccprofile = 1;
    p->ydirection = 1.0;

    p->pdf_state_stack = pdc_vtr_new(pdc, &pdf_state_stack_ced, p, &pdf_state_stack_parms);
    p->pdf_state_info_stack =
        pdc_vtr_new(pdc, &pdf_state_info_stack_ced, p, &pdf_state_info_stack_parms);

    p->encoding_id = -1;
    p->utilstrlist_index = -1;

    pdf_push_state(p, pdf_state_object);
    pdf_init_stringlists(p);
    p->out = pdc_boot_output(pdc);
    trace_new(p);
}

PDF *pdf__new(pdf_errorproc errorhandler, pdf_allocproc allocproc, pdf_reallocproc reallocproc,
              pdf_freeproc freeproc, void *opaque, void (*setup)(PDF *p))
{
    if (allocproc == nullptr)
    {
        allocproc = pdf_default_malloc;
        reallocproc = pdf_default_realloc;
        freeproc = pdf_default_free;
    }
    else if (reallocproc == nullptr || freeproc == nullptr)
        return nullptr;

    PDF *p = static_cast<PDF *>((*allocproc)(nullptr, sizeof(PDF), "PDF_new"));
    if (p == nullptr)
        return nullptr;
    memset(p, 0, sizeof *p);
    p->magic = PDF_MAGIC;
    pdf_init_hooks(p);

    // the core hands the library object to the client's procedures
    p->errorhandler = errorhandler;
    p->allocproc = allocproc;
    p->reallocproc = reallocproc;
    p->freeproc = freeproc;
    pdc_core *pdc = pdc_new_core(errorhandler != nullptr ? core_error : nullptr, core_alloc,
                                 core_realloc, core_free, p, PDC_PRODUCT_NAME, "9",
                                 PDF_VERSIONSTRING);
    if (pdc == nullptr)
    {
        p->magic = 0;
        (*freeproc)(p, p);
        return nullptr;
    }
    pdc->validator = validate_handle;
    pdc->validator_arg = p;

    p->opaque = opaque;
    p->pdc = pdc;

    if (setjmp(pdc_jbuf(pdc, pdc_false)) == 0)
    {
        pdf_register_errtab(pdc);
        init_library(p);
        if (setup != nullptr)
            (*setup)(p);
    }
    if (pdc_catch_intern(pdc))
    {
        const char *msg = pdc_get_errmsg(pdc);
        if (msg != nullptr && *msg != 0)
            fprintf(stderr, "%s\n", msg);
        pdf__delete(p);
        return nullptr;
    }
    return p;
}

void pdf__delete(PDF *p)
{
    pdc_core *pdc = p->pdc;

    // documents, imported documents, fonts and the other states of the subsystems
    pdf_run_cleanups(p, pdf_cleanup_first);

    pdf_cleanup_stringlists(p);
    if (p->out != nullptr)
        pdc_cleanup_stream(p->out, pdc_false);

    if (p->out != nullptr)
    {
        pdc_cleanup_output(p->out);
        pdc_free(pdc, p->out);
        p->out = nullptr;
    }
    pdf_run_cleanups(p, pdf_cleanup_last);

    pdc_vtr_delete(p->pdf_state_stack);
    p->pdf_state_stack = nullptr;
    p->state_top = 0;
    pdc_vtr_delete(p->pdf_state_info_stack);
    p->pdf_state_info_stack = nullptr;
    p->ppt_top = nullptr;

    pdc_delete_core(pdc);
    p->pdc = nullptr;
    p->magic = 0;
    (*p->freeproc)(p, p);
}
