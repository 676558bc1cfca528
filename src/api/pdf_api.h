// The frame every PDF_* entry runs in, the scope stack, and the services of the library
// object that other subsystems use. An entry is a thin shell:
//
//     extern "C" int PDF_delete_lorv(PDF *p, const char *filename, int len)
//     {
//         if (!pdf_enter_api(p, pdf_fn_PDF_delete_lorv, "(p_%p, \"%T\", /*c*/%d)\n", (void *)p,
//                            filename, len, len))
//             return pdf_refused_int(p, pdf_fn_PDF_delete_lorv);
//         int retval = ...internal operation...;
//         return pdf_exit_int_api(p, pdf_fn_PDF_delete_lorv, retval);
//     }
//
// Errors raised inside unwind to the client's try level; nothing here catches them.
#ifndef VELLOX_PDF_API_H
#define VELLOX_PDF_API_H

#include "api/pdf_functab.h"
#include "api/pdf_lib.h"

// ---- scope codes ------------------------------------------------------------------------------

enum pdf_state
{
    pdf_state_object = 1,
    pdf_state_document = 2,
    pdf_state_page = 4,
    pdf_state_pattern = 8,
    pdf_state_template = 16,
    pdf_state_path = 32,
    pdf_state_font = 64,
    pdf_state_glyph = 128,
    pdf_state_glyphignore = 256,
    pdf_state_error = 512
};

#define PDF_STATE_NTOBJECT 510 // every scope but object and error
#define PDF_STATE_ALL 511      // every scope but error

struct pdc_keyword_entry;
extern const pdc_keyword_entry pdf_scope_keylist[];

struct pdc_ced;
struct pdc_vtr_parms;
extern const pdc_ced pdf_state_stack_ced;
extern const pdc_ced pdf_state_info_stack_ced;
extern const pdc_vtr_parms pdf_state_stack_parms;
extern const pdc_vtr_parms pdf_state_info_stack_parms;

// One element of the content-state stack: the scope that pushed it and its content state,
// which the document part owns and fills.
struct pdf_state_info
{
    int scope;
    pdf_ppt *ppt;
};

// Appends a scope code. Raises 1000.
void pdf_push_state(PDF *p, int state);
// Removes the top code and returns it. Raises 1928 on an empty stack.
int pdf_pop_state(PDF *p);
// The current scope code. Does not raise.
int pdf_get_state(PDF *p);
// Sets the cached top of the scope stack from the stack, after a change that did not go
// through pdf_push_state or pdf_pop_state. Does not raise.
void pdf_refresh_state_top(PDF *p);
// The name of a scope code (static text). Raises 2900 for a code without name.
const char *pdf_get_scope_name(PDF *p, int state);
const char *pdf_current_scope_name(PDF *p);
// The second parameter of 2100 for a call whose scopes are `mask`: the scopes it belongs in and
// the calls that lead there from the current scope. In the error buffers. Does not raise.
const char *pdf_scope_hint(PDF *p, int mask);
// True when the current scope is in `mask`; else records 2100 and raises it when `raise`.
pdc_bool pdf_check_scope(PDF *p, int mask, pdc_bool raise);

// ---- the entry frame ----------------------------------------------------------------------------

// True for a valid library object; otherwise prints "*** Library context pointer %p is
// invalid ***" to standard error. Does not raise.
pdc_bool pdf_check_library(PDF *p);

// The full entry: library check, trace of the arguments (fmt and the values after it),
// refusal in the error state, scope check against the entry's mask, deprecation note. True
// when the call may proceed. Raises 2100 for a scope mismatch (glyphignore: silently false).
pdc_bool pdf_enter_api(PDF *p, pdf_function fn, const char *fmt, ...);
// pdf_enter_api without formatting the arguments while the API trace is off: -1 when the
// call needs the full entry (a trace is written, or the library object or a callback wants
// its message), else what pdf_enter_api returns.
int pdf_enter_api_untraced(PDF *p, pdf_function fn);
// pdf_enter_api for the calls made many times in a row: the arguments are passed on for
// formatting only when a trace writes them.
template <typename... Args>
inline pdc_bool pdf_enter_api_often(PDF *p, pdf_function fn, const char *fmt, Args... args)
{
    int entered = pdf_enter_api_untraced(p, fn);
    return entered >= 0 ? (pdc_bool)entered : pdf_enter_api(p, fn, fmt, args...);
}
// The same with a mask the entry decides itself.
pdc_bool pdf_enter_api_mask(PDF *p, pdf_function fn, int mask, const char *fmt, ...);
// Without error-state refusal and scope check; records no API name. False only for an
// invalid library object.
pdc_bool pdf_enter_api_simple(PDF *p, const char *apiname, const char *fmt, ...);
// True when a procedure of the client is running: the call is refused, 2100 is recorded
// for the client's queries and raised by the outer call once the procedure returns.
pdc_bool pdf_refuse_in_callback(PDF *p);
// Around each call of a client procedure (write, read, seek): from the begin on the calls
// the procedure makes are refused; the begin's answer goes to the end. The end raises what
// the procedure left: a refused call (2100), or an error that a try level of the client's
// own caught inside it (the library object would go on in the error state). False after
// such a raise, else true.
int pdf_begin_client_proc(PDF *p);
pdc_bool pdf_end_client_proc(PDF *p, int begin);

// Exits by result kind of the entry: trace the result, free the call's temporary memory
// unless the entry keeps it, convert for clients counting handles from 1.
void pdf_exit_api(PDF *p, pdf_function fn);
int pdf_exit_int_api(PDF *p, pdf_function fn, int value);
double pdf_exit_double_api(PDF *p, pdf_function fn, double value);
// The text in the API text format (the core's ring of returned texts, or the text itself).
const char *pdf_exit_string_api(PDF *p, pdf_function fn, const char *text);
// Converts a string result without trace (null or invalid object: the text unchanged).
const char *pdf_convert_api_string(PDF *p, const char *text);

// What a refused entry returns: its failure value, converted like a result.
int pdf_refused_int(PDF *p, pdf_function fn);
double pdf_refused_double(pdf_function fn);

// A handle argument in the library's 0-based numbering.
int pdf_handle_arg(PDF *p, int handle);

// The magnitude of a length argument whose sign carries a flag (a negative length of image
// data asks for reversed bits). Raises 1106 for LONG_MIN, whose magnitude has no long.
long pdf_length_magnitude(PDF *p, const char *parmname, long len);

// Records the API name and raises 1100 for a missing required argument; nothing for an
// invalid library object or one in the error state.
void pdf_raise_null_parameter(PDF *p, const char *apiname, const char *parmname);

// Trace notes at level 2 of the api class. Do not raise.
void pdf_logg_is_deprecated(PDF *p, const char *apiname, double version);
void pdf_logg_is_unsupported(PDF *p, const char *apiname);

// ---- the library object -------------------------------------------------------------------------

// A new library object, or null (the reason on standard error). Its hook tables start with
// their starting functions; `setup` (may be null), run once the object exists, lets the
// later floors register (PDF_new and PDF_new2 pass the top floor's module walk). Whatever
// fails, `setup` included, deletes what was made. See PDF_new2.
PDF *pdf__new(pdf_errorproc errorhandler, pdf_allocproc allocproc, pdf_reallocproc reallocproc,
              pdf_freeproc freeproc, void *opaque, void (*setup)(PDF *p));
// Tears the object down: the registered cleanups run around the release of the object's own
// stores; tolerates members never created. Does not raise.
void pdf__delete(PDF *p);

// The handle validator of the core: 0 for a valid handle of the kind, else 1118; the kinds of
// the subsystems are checked by the validators they registered. Raises 1439 for a kind whose
// subsystem registered none, else does not raise.
int pdf_validate_handle(PDF *p, int handle, int type);
// Returns for a valid handle; otherwise raises 1118 with the number the client used.
void pdf_check_handle(PDF *p, int handle, int type);
// The error policy of one call (0 return, 1 exception): a forced global policy wins, then the
// "errorpolicy" option of `resopts` (may be null), then the global one; legacy means `dflt`.
struct pdc_option_result;
int pdf_get_errorpolicy(PDF *p, pdc_option_result *resopts, int dflt);

// ---- Unicode conversion requests -----------------------------------------------------------------
// Results live in the core's ring of returned texts; *size (may be null where the entry allows
// it) receives the length in bytes. Raise 1100 for a missing text, 2038 for an ordering the
// UTF-32 forms do not take, and the converter's errors.
const char *pdf__utf16_to_utf8(PDF *p, const char *utf16string, int len, int *size);
const char *pdf__utf32_to_utf8(PDF *p, const char *utf32string, int len, int *size);
const char *pdf__utf8_to_utf16(PDF *p, const char *utf8string, const char *ordering, int *size);
const char *pdf__utf8_to_utf32(PDF *p, const char *utf8string, const char *ordering, int *size);
const char *pdf__utf16_to_utf32(PDF *p, const char *utf16string, int len, const char *ordering,
                                int *size);
const char *pdf__utf32_to_utf16(PDF *p, const char *utf32string, int len, const char *ordering,
                                int *size);
// The general conversion under the global error policy (legacy: exception); null after a
// failure under policy return, with the message kept.
const char *pdf__convert_to_unicode(PDF *p, const char *inputformat, const char *input,
                                    int inputlen, int *outputlen, const char *optlist);

#endif
