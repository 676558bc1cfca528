// Handle checks and the error policy of a call. Each handle kind is checked by the validator
// its subsystem registered (api/pdf_hooks.h).
#include "api/pdf_api.h"

#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"

// Codes of the library object's errorpolicy.
enum
{
    errpol_legacy = -1,
    errpol_return = 0,
    errpol_exception = 1,
    errpol_forced = 2
};

int pdf_validate_handle(PDF *p, int handle, int type)
{
    if (handle < 0)
        return 1118;
    // utility strings are the library object's own
    if (type == pdc_stringhandle)
        return p->utilstrlist_index >= 0 && handle < p->utilstring_number ? 0 : 1118;
    if (type >= pdc_firsthandle && type <= pdc_lasthandle)
        return (*p->hooks.handles[type - pdc_firsthandle].validate)(p, handle);
    return handle == 0 ? 0 : 1118;
}

void pdf_check_handle(PDF *p, int handle, int type)
{
    if (pdf_validate_handle(p, handle, type) == 0)
        return;
    pdc_core *pdc = p->pdc;
    // messages show the number the client used; utility-string slots are never shifted
    int shown = pdc->hastobepos && type != pdc_stringhandle ? handle + 1 : handle;
    pdc_error(pdc, 1118, pdc_errprintf(pdc, "%.256s", pdc_get_handletype(type)),
              pdc_errprintf(pdc, "%d", shown), nullptr, nullptr);
}

int pdf_get_errorpolicy(PDF *p, pdc_option_result *resopts, int dflt)
{
    if (p->errorpolicy == errpol_forced)
        return errpol_exception;
    int policy = p->errorpolicy;
    if (resopts != nullptr)
    {
        int value;
        if (pdc_get_optvalues("errorpolicy", resopts, &value, nullptr))
            policy = value;
    }
    if (policy == errpol_legacy)
        return dflt;
    // a forced policy given for one call applies as exception
    return policy == errpol_return ? errpol_return : errpol_exception;
}
