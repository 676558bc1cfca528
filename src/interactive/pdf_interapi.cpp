// The C entries of actions and annotations.
#include "interactive/pdf_interactive.h"

#include "api/pdf_functab.h"

extern "C" int PDF_create_action(PDF *p, const char *type, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_create_action, "(p_%p, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), type != nullptr ? type : "", optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_create_action);
    int retval = pdf__create_action(p, type, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_create_action, retval);
}
