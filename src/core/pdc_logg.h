// Logging and API tracing.
#ifndef VELLOX_PDC_LOGG_H
#define VELLOX_PDC_LOGG_H

#include <stdarg.h>
#include <stddef.h>

struct pdc_core;
struct pdc_loggdef;
struct pdc_keyword_entry;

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

// Class names, case-insensitive; "graphics" is another name of vecgra.
extern const pdc_keyword_entry pdf_protoclass_keylist[];

// Number of level tables that "save" can stack.
#define PDC_LOGG_MAXSAVE 10
// Highest level a class accepts.
#define PDC_LOGG_MAXLEVEL 127
// What a secret value is written as.
#define PDC_LOGG_SECRET "***"

// pdc_delete_logg closes the log of a core, removes it when asked to and the library created
// it, and frees the logging object; it does not raise.
void pdc_delete_logg(pdc_core *pdc);
// The value of VELLOXLOGGING as temporary memory, or null; marks it as consulted. Raises 1000.
const char *pdc_logg_getenv(pdc_core *pdc);

// Queries; none raises. A class outside 0..30 is never enabled.
int pdc_logg_is_enabled(pdc_core *pdc, int level, int pclass);
int pdc_logg_get_level(pdc_core *pdc, int pclass);
// Whether any class is logged. Does not raise.
int pdc_logg_is_active(pdc_core *pdc);
int pdc_logg_get_flush(pdc_core *pdc);

// Writing: formats of pdc_vxprintf. Texts given with "%T" have their secrets masked: in an
// option list, read with the option parser's tokenizer (length prefixes counted as the
// parser counts them; UTF-16 texts read as their UTF-8 form), the value after every name
// that contains "password" (any case, any nesting depth) is written as "***"; a value the
// parser would refuse hides the rest of its list. A "%T" text that is such a name alone
// masks the next "%T" text of the same entry. Raise what formatting raises and 1012 when flush mode cannot
// reopen the log; return at once when logging is off.
void pdc_logg(pdc_core *pdc, const char *fmt, ...);
void pdc_logg_cond(pdc_core *pdc, int level, int pclass, const char *fmt, ...);
void pdc_logg_output(pdc_core *pdc, const char *fmt, va_list ap);

// API trace (the entry, pdc_enter_api_logg, is the option floor's: it applies the
// environment's logging option list first).
// pdc_enter_api_logg with `enter_api` set for a call that the API trace does not write:
// -1 (nothing done) when it would write it or the trace settings are not read yet, else what
// pdc_enter_api_logg returns.
int pdc_enter_api_untraced(pdc_core *pdc, const char *apiname);
void pdc_logg_exit_api(pdc_core *pdc, int cleanup, const char *fmt, ...);

// Whether an option or parameter of this name carries a secret: the name contains
// "password", ignoring ASCII case. Does not raise.
int pdc_logg_is_secret_name(const char *name);

void pdc_logg_set_enabled(pdc_core *pdc, int enabled);
void pdc_logg_cancel_remove(pdc_core *pdc);
void pdc_logg_time(pdc_core *pdc);
// Printable form of a text for the log (temporary memory, never null). Raises 1000.
const char *pdc_logg_strprint(pdc_core *pdc, const char *str, int len);

// Dump helpers; `indent` is a number of tabs (at most 16). Raise what writing raises.
void pdc_logg_bytes(pdc_core *pdc, const char *label, int indent, const char *bytes, int n);
void pdc_logg_bitarr(pdc_core *pdc, const char *label, int indent, const char *bytes, int n);
void pdc_logg_unichar(pdc_core *pdc, int unichar, int kfill, int newline);

#endif
