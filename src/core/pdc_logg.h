// Logging and API tracing.
#ifndef VELLOX_PDC_LOGG_H
#define VELLOX_PDC_LOGG_H

#include <stdarg.h>
#include <stddef.h>

struct pdc_core;
struct pdc_loggdef;

// Logging classes, codes 0..30 (keyword table pdf_protoclass_keylist).
enum pdc_logg_class
{
    trc_other = 0,
    trc_api = 1,
    trc_convert = 2,
    trc_digsig = 3,
    trc_document = 4,
    trc_encoding = 5,
    trc_filesearch = 6,
    trc_font = 7,
    trc_image = 8,
    trc_memory = 9,
    trc_mt = 10,
    trc_optlist = 11,
    trc_output = 12,
    trc_korb = 13,
    trc_wex = 14,
    trc_pdpage = 15,
    trc_reserved16 = 16,
    trc_nubo = 17,
    trc_resource = 18,
    trc_shadow = 19,
    trc_string = 20,
    trc_text = 21,
    trc_textflow = 22,
    trc_table = 23,
    trc_tagging = 24,
    trc_user = 25,
    trc_vecgra = 26,
    trc_warning = 27,
    trc_wordfinder = 28,
    trc_xmp = 29,
    trc_zones = 30,
    trc_numclasses = 31
};

pdc_loggdef *pdc_new_logg(pdc_core *pdc);
pdc_loggdef *pdc_get_logg(pdc_core *pdc);
void pdc_delete_logg(pdc_core *pdc);
void pdc_set_logg_options(pdc_core *pdc, const char *optlist);
const char *pdc_logg_getenv(pdc_core *pdc);

int pdc_logg_is_enabled(pdc_core *pdc, int level, int pclass);
int pdc_logg_get_level(pdc_core *pdc, int pclass);
int pdc_logg_get_flush(pdc_core *pdc);

void pdc_logg(pdc_core *pdc, const char *fmt, ...);
void pdc_logg_cond(pdc_core *pdc, int level, int pclass, const char *fmt, ...);
void pdc_logg_output(pdc_core *pdc, const char *fmt, va_list ap);

int pdc_enter_api_logg(pdc_core *pdc, const char *apiname, int enter_api, const char *fmt,
                       va_list args);
void pdc_logg_exit_api(pdc_core *pdc, int cleanup, const char *fmt, ...);

void pdc_logg_set_enabled(pdc_core *pdc, int enabled);
void pdc_logg_cancel_remove(pdc_core *pdc);
void pdc_logg_time(pdc_core *pdc);
const char *pdc_logg_strprint(pdc_core *pdc, const char *str, int len);

void pdc_logg_bytes(pdc_core *pdc, const char *label, int indent, const char *bytes, int n);
void pdc_logg_bitarr(pdc_core *pdc, const char *label, int indent, const char *bytes, int n);
void pdc_logg_unichar(pdc_core *pdc, int unichar, int kfill, int newline);
void pdc_logg_unitext(pdc_core *pdc, const unsigned short *ustext, int len, int flags,
                      int newline);

#endif
