// Logging: until the log file machinery lands, logging is always off. The calls keep
// their final signatures so that every caller is already written against them.
#include "core/pdc_logg.h"

#include "core/pdc_core.h"

pdc_loggdef *pdc_new_logg(pdc_core *)
{
    return nullptr;
}

pdc_loggdef *pdc_get_logg(pdc_core *pdc)
{
    return pdc->logg;
}

void pdc_delete_logg(pdc_core *pdc)
{
    pdc->logg = nullptr;
}

void pdc_set_logg_options(pdc_core *, const char *) {}

const char *pdc_logg_getenv(pdc_core *pdc)
{
    pdc->loggenv = pdc_true;
    return nullptr;
}

int pdc_logg_is_enabled(pdc_core *, int, int)
{
    return 0;
}

int pdc_logg_get_level(pdc_core *, int)
{
    return 0;
}

int pdc_logg_get_flush(pdc_core *)
{
    return -1;
}

void pdc_logg(pdc_core *, const char *, ...) {}

void pdc_logg_cond(pdc_core *, int, int, const char *, ...) {}

void pdc_logg_output(pdc_core *, const char *, va_list) {}

int pdc_enter_api_logg(pdc_core *pdc, const char *apiname, int enter_api, const char *,
                       va_list)
{
    if (enter_api)
        return pdc_enter_api(pdc, apiname);
    return pdc_true;
}

void pdc_logg_exit_api(pdc_core *pdc, int cleanup, const char *, ...)
{
    if (cleanup)
        pdc_tmlist_cleanup(pdc);
}

void pdc_logg_set_enabled(pdc_core *, int) {}

void pdc_logg_cancel_remove(pdc_core *) {}

void pdc_logg_time(pdc_core *) {}

const char *pdc_logg_strprint(pdc_core *, const char *str, int)
{
    return str;
}

void pdc_logg_bytes(pdc_core *, const char *, int, const char *, int) {}

void pdc_logg_bitarr(pdc_core *, const char *, int, const char *, int) {}

void pdc_logg_unichar(pdc_core *, int, int, int) {}

void pdc_logg_unitext(pdc_core *, const unsigned short *, int, int, int) {}
