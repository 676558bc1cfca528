// The entries that create and delete the library object. Creation is all-or-nothing: the
// ground floor makes the object and, inside the same protection, lets every subsystem
// register its hooks; a failure in either deletes what was made and returns null.
#include "top/pdf_modules.h"

#include "api/pdf_api.h"

extern "C" PDF *PDF_new(void)
{
    return pdf__new(nullptr, nullptr, nullptr, nullptr, nullptr, pdf_register_modules);
}

extern "C" PDF *PDF_new2(pdf_errorproc errorhandler, pdf_allocproc allocproc,
                         pdf_reallocproc reallocproc, pdf_freeproc freeproc, void *opaque)
{
    return pdf__new(errorhandler, allocproc, reallocproc, freeproc, opaque, pdf_register_modules);
}

extern "C" void PDF_delete(PDF *p)
{
    if (!pdf_check_library(p) || pdf_refuse_in_callback(p))
        return;
    if (!pdf_enter_api_simple(p, "PDF_delete", "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__delete(p);
}
