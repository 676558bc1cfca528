// The Unicode conversion calls: the internal requests and their API entries.
#include "api/pdf_api.h"

#include "api/pdf_errtab.h"
#include "api/pdf_hooks.h"
#include "api/pdf_hypertext.h"
#include "options/pdc_convert.h"

// Flag words of the requests: results in the ring of returned texts; UTF-8 results begin
// with their byte-order mark.
#define PDF_UNI_TOUTF8 (PDC_CONV_INRING | PDC_CONV_CALLERMARK | PDC_CONV_WITHBOM | PDC_CONV_TRY7BIT)
// UTF-16 and UTF-32 results carry no request for a byte-order mark, unlike the UTF-8 results
// above.
#define PDF_UNI_FROMUTF8 (PDC_CONV_INRING | PDC_CONV_CALLERMARK)

// The internal requests do no tracing and no check of the library object; the entries further down
// do that before they call them. The result lies in the ring of returned texts, so the client does
// not own it.
const char *pdf__utf16_to_utf8(PDF *p, const char *utf16string, int len, int *size)
{
    return pdc_utf16_to_utf8(p->pdc, utf16string, len, pdf_set_unicode_convflags(p, PDF_UNI_TOUTF8),
                             size);
}

const char *pdf__utf32_to_utf8(PDF *p, const char *utf32string, int len, int *size)
{
    return pdc_utf32_to_utf8(p->pdc, utf32string, len, pdf_set_unicode_convflags(p, PDF_UNI_TOUTF8),
                             size);
}

// The ordering is handed to the converter without a check here, unlike in the two requests that
// produce UTF-32.
const char *pdf__utf8_to_utf16(PDF *p, const char *utf8string, const char *ordering, int *size)
{
    return pdc_utf8_to_utf16(p->pdc, utf8string, ordering,
                             pdf_set_unicode_convflags(p, PDF_UNI_FROMUTF8), size);
}

// Shared refusal of the UTF-32 requests. The empty string is returned if pdc_error comes back.
static const char *bad_ordering(PDF *p)
{
    pdc_error(p->pdc, PDF_E_UNI_BADORDERING, nullptr, nullptr, nullptr, nullptr);
    return "";
}

const char *pdf__utf8_to_utf32(PDF *p, const char *utf8string, const char *ordering, int *size)
{
    // Null, an empty string and "inflate" in any case are accepted; every other ordering is
    // refused before anything is converted.
    if (ordering != nullptr && *ordering != 0 && pdc_stricmp(ordering, "inflate") != 0)
        return bad_ordering(p);
    return pdc_utf8_to_utf32(p->pdc, utf8string, ordering,
                             pdf_set_unicode_convflags(p, PDF_UNI_FROMUTF8), size);
}

const char *pdf__utf16_to_utf32(PDF *p, const char *utf16string, int len, const char *ordering,
                                int *size)
{
    // Stricter than the UTF-8 request: here "inflate" is refused as well, and only null or an
    // empty string passes.
    if (ordering != nullptr && *ordering != 0)
        return bad_ordering(p);
    return pdc_utf16_to_utf32(p->pdc, utf16string, len, ordering,
                              pdf_set_unicode_convflags(p, PDC_CONV_INRING), size);
}

const char *pdf__utf32_to_utf16(PDF *p, const char *utf32string, int len, const char *ordering,
                                int *size)
{
    // character references and escapes are not resolved in UTF-32 input
    return pdc_utf32_to_utf16(p->pdc, utf32string, len, ordering, PDC_CONV_INRING, size);
}

// Input in the encoding of a loaded font is converted by that font (a hook of the fonts).
static pdc_convert_record *font_convert_record(void *context, int font)
{
    PDF *p = static_cast<PDF *>(context);
    return (*p->hooks.font_convert_record)(p, font);
}

const char *pdf__convert_to_unicode(PDF *p, const char *inputformat, const char *input,
                                    int inputlen, int *outputlen, const char *optlist)
{
    // No option result exists yet at this point, so the policy comes from the global setting, with
    // raising an exception as the default.
    int errpol = pdf_get_errorpolicy(p, nullptr, PDC_ERRPOL_EXCEPTION);
    // the conversion's own option list may choose a policy, unless the global one is forced
    if (p->errorpolicy == PDC_ERRPOL_FORCED)
        errpol = PDC_ERRPOL_FORCED;
    // The record lives on the stack and serves this one call. It is cleared first, so that the
    // fields not set here have defined values.
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    conv.context = p;
    conv.get_fontconv = font_convert_record;
    return pdc_convert_to_unicode(p->pdc, inputformat, input, inputlen, outputlen, optlist, &conv,
                                  errpol, nullptr);
}

// ---- entries ------------------------------------------------------------------------------------

// Ahead of the trace of a conversion entry: the library check, the client's own Unicode
// handling (no frame at all), the required size pointer. Returns 1 to convert without frame,
// 0 to refuse, -1 to go through the frame.
static int pre_entry(PDF *p, pdf_function fn, const void *required, const char *parmname)
{
    if (!pdf_check_library(p))
        return 0;
    if (p->pdc->unicaplang)
        return 1;
    if (required == nullptr && parmname != nullptr)
    {
        pdf_raise_null_parameter(p, pdf_functions[fn].name, parmname);
        return 0;
    }
    // a refused call writes an empty line: no comment may be left open
    if (!pdc_in_error(p->pdc))
        pdc_logg_cond(p->pdc, 1, trc_api, "/* ");
    return -1;
}

// Traces the result of a conversion inside a comment; keeps the call's temporary memory.
static const char *exit_conversion(PDF *p, const char *result, const char *label, int length)
{
    pdc_logg_exit_api(p->pdc, pdc_false, label, result != nullptr ? result : "", length, length);
    return result;
}

#define PDF_UNI_RESULT "/* [\"%T\", size=%d] */\n"

// One signature for each group of requests, so that three entry functions can serve the six
// conversion calls.
typedef const char *(*pdf_to_utf8_fp)(PDF *p, const char *text, int len, int *size);
typedef const char *(*pdf_from_utf8_fp)(PDF *p, const char *text, const char *ordering, int *size);
typedef const char *(*pdf_between_fp)(PDF *p, const char *text, int len, const char *ordering,
                                      int *size);

// UTF-16 or UTF-32 to UTF-8: the size pointer may be null. The input is traced by its
// length, since UTF-32 text has no terminating byte.
static const char *to_utf8_entry(PDF *p, pdf_function fn, pdf_to_utf8_fp convert,
                                 const char *text, int len, int *size)
{
    int how = pre_entry(p, fn, size, nullptr);
    if (how == 1)
        return (*convert)(p, text, len, size);
    if (how == 0)
        return "";
    // Two formats are needed so that a missing size pointer appears as NULL in the trace and not
    // as an address.
    pdc_bool entered =
        size != nullptr
            ? pdf_enter_api(p, fn, "(p_%p, \"%T\", %d, &size_%p) */\n", static_cast<void *>(p),
                            text, len, len, static_cast<void *>(size))
            : pdf_enter_api(p, fn, "(p_%p, \"%T\", %d, NULL) */\n", static_cast<void *>(p), text,
                            len, len);
    if (!entered)
        return "";
    const char *r = (*convert)(p, text, len, size);
    // The size is read after the conversion has set it; without a pointer the trace shows length
    // 0.
    return exit_conversion(p, r, PDF_UNI_RESULT, size != nullptr ? *size : 0);
}

// UTF-8 input has no length parameter, so 0 stands in the length place of "%T". The size pointer
// is required here, which is why *size can be read at the end without a test.
static const char *from_utf8_entry(PDF *p, pdf_function fn, pdf_from_utf8_fp convert,
                                   const char *text, const char *ordering, int *size)
{
    int how = pre_entry(p, fn, size, "size");
    if (how == 1)
        return (*convert)(p, text, ordering, size);
    if (how == 0 || !pdf_enter_api(p, fn, "(p_%p, \"%T\", \"%s\", &size_%p) */\n",
                                   static_cast<void *>(p), text, 0, ordering,
                                   static_cast<void *>(size)))
        return "";
    const char *r = (*convert)(p, text, ordering, size);
    return exit_conversion(p, r, PDF_UNI_RESULT, *size);
}

// The input may contain null bytes, so its length comes from the client and is used both for
// tracing and for converting. The size pointer is required, as for UTF-8 input.
static const char *between_entry(PDF *p, pdf_function fn, pdf_between_fp convert,
                                 const char *text, int len, const char *ordering, int *size)
{
    int how = pre_entry(p, fn, size, "size");
    if (how == 1)
        return (*convert)(p, text, len, ordering, size);
    if (how == 0 || !pdf_enter_api(p, fn, "(p_%p, \"%T\", %d, \"%s\", &size_%p) */\n",
                                   static_cast<void *>(p), text, len, len, ordering,
                                   static_cast<void *>(size)))
        return "";
    const char *r = (*convert)(p, text, len, ordering, size);
    return exit_conversion(p, r, PDF_UNI_RESULT, *size);
}

extern "C" const char *PDF_utf16_to_utf8(PDF *p, const char *utf16string, int len, int *size)
{
    return to_utf8_entry(p, pdf_fn_PDF_utf16_to_utf8, pdf__utf16_to_utf8, utf16string, len, size);
}

extern "C" const char *PDF_utf32_to_utf8(PDF *p, const char *utf32string, int len, int *size)
{
    return to_utf8_entry(p, pdf_fn_PDF_utf32_to_utf8, pdf__utf32_to_utf8, utf32string, len, size);
}

extern "C" const char *PDF_utf8_to_utf16(PDF *p, const char *utf8string, const char *ordering,
                                         int *size)
{
    return from_utf8_entry(p, pdf_fn_PDF_utf8_to_utf16, pdf__utf8_to_utf16, utf8string, ordering,
                           size);
}

extern "C" const char *PDF_utf8_to_utf32(PDF *p, const char *utf8string, const char *ordering,
                                         int *size)
{
    return from_utf8_entry(p, pdf_fn_PDF_utf8_to_utf32, pdf__utf8_to_utf32, utf8string, ordering,
                           size);
}

extern "C" const char *PDF_utf16_to_utf32(PDF *p, const char *utf16string, int len,
                                          const char *ordering, int *size)
{
    return between_entry(p, pdf_fn_PDF_utf16_to_utf32, pdf__utf16_to_utf32, utf16string, len,
                         ordering, size);
}

extern "C" const char *PDF_utf32_to_utf16(PDF *p, const char *utf32string, int len,
                                          const char *ordering, int *size)
{
    return between_entry(p, pdf_fn_PDF_utf32_to_utf16, pdf__utf32_to_utf16, utf32string, len,
                         ordering, size);
}

extern "C" const char *PDF_convert_to_unicode(PDF *p, const char *inputformat, const char *input,
                                              int inputlen, int *outputlen, const char *optlist)
{
    // Does not use pre_entry: this call goes through the API frame even when the client handles
    // Unicode itself, and its size parameter has another name in the messages.
    const pdf_function fn = pdf_fn_PDF_convert_to_unicode;
    if (!pdf_check_library(p))
        return "";
    // Tested before the trace comment is opened, so a refusal here leaves no open comment behind.
    if (outputlen == nullptr)
    {
        pdf_raise_null_parameter(p, pdf_functions[fn].name, "outputlen");
        return "";
    }
    if (!pdc_in_error(p->pdc))
        pdc_logg_cond(p->pdc, 1, trc_api, "/* ");
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", \"%T\", %d, &outputlen_%p, \"%T\")*/\n",
                       static_cast<void *>(p), inputformat, input, inputlen, inputlen,
                       static_cast<void *>(outputlen), optlist, 0))
        return "";
    const char *r = pdf__convert_to_unicode(p, inputformat, input, inputlen, outputlen, optlist);
    // *outputlen is read only when there is a result; otherwise 0 is traced.
    return exit_conversion(p, r, "/* [\"%T\", outputlen=%d] */\n", r != nullptr ? *outputlen : 0);
}

// Meant for clients that handle Unicode themselves; for all others the call is logged as
// unsupported and gives an empty string. It runs without the API frame, so nothing of it is traced
// as a call.
extern "C" const char *PDF_deflate_unicode(PDF *p, const void *utext, int len, int charsize,
                                           int *highchar)
{
    if (!pdf_check_library(p))
        return "";
    pdc_core *pdc = p->pdc;
    if (!pdc->unicaplang)
    {
        pdf_logg_is_unsupported(p, "PDF_deflate_unicode");
        return "";
    }
    // A character is 2 or 4 bytes wide; another width, a null text or a negative length gives an
    // empty string, and *highchar is then left unchanged.
    if (utext == nullptr || len < 0 || (charsize != 2 && charsize != 4))
        return "";
    // Starts at 0, so *highchar is 0 when the conversion reports no character. The pointer may be
    // null.
    pdc_uint32 offending = 0;
    const char *r = pdc_deflate_unicode(pdc, utext, static_cast<size_t>(len), charsize, &offending);
    if (highchar != nullptr)
        *highchar = static_cast<int>(offending);
    return r;
}

// Reads the format that the core recorded last, so it has to be called before another conversion
// replaces it. A refused library object gives pdc_tf_undefined.
extern "C" int PDF_get_unicode_format(PDF *p)
{
    if (!pdf_check_library(p))
        return pdc_tf_undefined;
    return p->pdc->lastoutformat;
}
