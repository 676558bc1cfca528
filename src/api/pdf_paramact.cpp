// What each legacy parameter does when it is set or read. The rows of a later floor (text
// state, documents and pages, fonts, graphics state, colour, images, tagging) go to the
// operations their owner registered (api/pdf_hooks.h), asked where the owner takes its part;
// a row whose owner is not part of this configuration raises 1439. Nothing is accepted and
// then ignored: a key nobody answers is refused as unknown (1202 for set, 1220 for get).
#include "api/pdf_params.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hooks.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_strlist.h"
#include "options/pdc_encoding.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "output/pdc_output.h"

// The PDF versions a generated document can have.
static constexpr pdc_keyword_entry compatibility_keylist[] = {
    {"1.3", 130},     {"1.4", 140},     {"1.5", 150}, {"1.6", 160}, {"1.7", 170},
    {"1.7ext3", 173}, {"1.7ext8", 178}, {"2.0", 200}, {nullptr, 0},
};
static_assert(pdc_keytable_ok(compatibility_keylist));

static void unknown_key(PDF *p, const char *key)
{
    pdc_error(p->pdc, 1202, key, nullptr, nullptr, nullptr);
}

static void unsupported_key(PDF *p, const char *key)
{
    pdc_error(p->pdc, 1220, key, nullptr, nullptr, nullptr);
}

// The code of a keyword of `keylist`, ASCII case ignored; 1414 for anything else.
static int keyword_value(PDF *p, const char *key, const char *value,
                         const pdc_keyword_entry *keylist)
{
    int code = pdc_get_keycode_ci(value, keylist);
    if (code == PDC_KEY_NOTFOUND)
        pdc_error(p->pdc, 1414, key, value, nullptr, nullptr);
    return code;
}

static const char *bool_text(int b)
{
    return b ? "true" : "false";
}

int pdf_int_value(PDF *p, const char *key, double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        pdc_error(p->pdc, 1208, pdc_errprintf(p->pdc, "%f", value), key, nullptr, nullptr);
    return (int) value;
}

// The resource category a row names (SearchPath, FontOutline, ...), or -1.
static int rescategory_of(int row)
{
    return pdc_get_rescategory_code(pdf_parameters[row].name);
}

// The boolean settings that are stored as they are: where they live, and whether the get
// calls read them (charref, escapesequence and kerning also exist per text state).
struct bool_setting
{
    int row;
    int incore; // a member of the core context, else of the library object
    size_t offset;
    int settable;
    int textstate;
};

#define CORE_BOOL(row, member) {row, 1, offsetof(pdc_core, member), 1, 0}
#define LIB_BOOL(row, member, settable) {row, 0, offsetof(PDF, member), settable, 0}
static const bool_setting bool_settings[] = {
    {PDF_PARM_CHARREF, 1, offsetof(pdc_core, charref), 1, 1},
    {PDF_PARM_ESCAPESEQUENCE, 1, offsetof(pdc_core, escapesequence), 1, 1},
    {PDF_PARM_KERNING, 0, offsetof(PDF, kerning), 1, 1},
    CORE_BOOL(PDF_PARM_HONORLANG, honorlang),
    CORE_BOOL(PDF_PARM_OBJORIENT, objorient),
    CORE_BOOL(PDF_PARM_HASTOBEPOS, hastobepos),
    CORE_BOOL(PDF_PARM_PTFRUN, ptfrun),
    CORE_BOOL(PDF_PARM_SMOKERUN, smokerun),
    CORE_BOOL(PDF_PARM_DISABLEPOOL, unpooled),
    LIB_BOOL(PDF_PARM_HONORICCPROFILE, honoriccprofile, 1),
    LIB_BOOL(PDF_PARM_PRESERVEOLDPANTONENAMES, preserveoldpantonenames, 1),
    LIB_BOOL(PDF_PARM_SPOTCOLORLOOKUP, spotcolorlookup, 1),
    LIB_BOOL(PDF_PARM_USERCOORDINATES, usercoordinates, 1),
    LIB_BOOL(PDF_PARM_AUTOSPACE, autospace, 1),
    LIB_BOOL(PDF_PARM_WEXSTRICT, wexstrict, 1),
    LIB_BOOL(PDF_PARM_USEHYPERTEXTENCODING, usehypertextencoding, 0),
};
#undef CORE_BOOL
#undef LIB_BOOL

static const bool_setting *find_bool_setting(int row)
{
    for (const bool_setting &b : bool_settings)
        if (b.row == row)
            return &b;
    return nullptr;
}

static int *bool_member(PDF *p, const bool_setting *b)
{
    char *base = b->incore ? (char *) p->pdc : (char *) p;
    return (int *) (base + b->offset);
}

// ---- pdf__set_parameter ----------------------------------------------------------------------

void pdf_set_parameter_by_index(PDF *p, const char *key, int row, const char *value)
{
    pdc_core *pdc = p->pdc;
    pdf_check_parameter_scope(p, key, row, 1);

    int textformat = 0;
    int usebox = 0;
    switch (row)
    {
    case PDF_PARM_APITEXTFORMAT:
    case PDF_PARM_TEXTFORMAT:
    case PDF_PARM_HYPERTEXTFORMAT:
        textformat = keyword_value(p, key, value, pdf_textformat_keylist);
        if (textformat == pdc_tf_utf32 && row != PDF_PARM_APITEXTFORMAT)
            pdc_error(pdc, 1414, key, value, nullptr, nullptr);
        break;
    case PDF_PARM_WEXUSEBOX:
    case PDF_PARM_VIEWAREA:
    case PDF_PARM_VIEWCLIP:
    case PDF_PARM_PRINTAREA:
    case PDF_PARM_PRINTCLIP:
        usebox = pdc_get_keycode_ci(value, pdf_usebox_keylist);
        if (usebox == PDC_KEY_NOTFOUND)
            pdc_error(pdc, 1206, value, key, nullptr, nullptr);
        break;
    default:
        break;
    }

    // the row's owner, where a later floor has a part in it
    if ((*pdf_param_hook(p, row)->set_parameter)(p, key, row, value))
        return;
    int category = rescategory_of(row);
    if (category >= 0)
    {
        pdf_add_resource_param(p, category, value);
        return;
    }
    const bool_setting *b = find_bool_setting(row);
    if (b != nullptr && b->settable)
    {
        *bool_member(p, b) = pdf_bool_value(p, key, value);
        return;
    }
    // unicaplang is set by bindings only and never read back
    if (row == PDF_PARM_UNICAPLANG)
    {
        pdc->unicaplang = pdf_bool_value(p, key, value);
        return;
    }

    switch (row)
    {
    case PDF_PARM_RESOURCEFILE:
        if (*value != 0)
            pdc_set_resourcefile(pdc, value);
        break;

    case PDF_PARM_COMPATIBILITY:
    {
        int version = pdc_get_keycode_ci(value, compatibility_keylist);
        if (version == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1206, value, key, nullptr, nullptr);
            break;
        }
        p->compatibility = version;
        break;
    }

    case PDF_PARM_ERRORPOLICY:
    {
        int policy = keyword_value(p, key, value, pdf_errpol_keylist);
        // once forced, the policy stays forced
        if (policy == PDF_ERRPOL_FORCED || p->errorpolicy != PDF_ERRPOL_FORCED)
            p->errorpolicy = policy;
        break;
    }

    case PDF_PARM_TRACE:
        pdc_set_logg_options(pdc, pdf_bool_value(p, key, value) ? "" : "disable");
        break;

    case PDF_PARM_TRACEFILE:
    {
        // the name goes into an option list: braces or a closing backslash could end the
        // value early and add options of their own
        size_t n = strlen(value);
        if (strchr(value, '{') != nullptr || strchr(value, '}') != nullptr ||
            (n > 0 && value[n - 1] == '\\'))
            pdc_error(pdc, 1206, value, key, nullptr, nullptr);
        pdc_set_logg_options(pdc, pdc_errprintf(pdc, "filename {%s}", value));
        break;
    }

    case PDF_PARM_LOGGING:
        pdc_set_logg_options(pdc, value);
        break;

    case PDF_PARM_LOGMSG:
        pdc_logg_cond(pdc, 1, trc_user, "%s", value);
        break;

    case PDF_PARM_BINDING:
        if (pdc->binding == nullptr)
            pdc->binding = pdc_strdup(pdc, value);
        break;

    case PDF_PARM_FILENAMEHANDLING:
        pdc_set_filenamehandling(pdc, value);
        break;

    case PDF_PARM_APITEXTFORMAT:
        pdf_trace_apitextformat(p, textformat);
        pdc->apitextformat = textformat;
        break;

    case PDF_PARM_TEXTFORMAT:
        p->textformat = pdf_check_textformat(p, textformat);
        break;

    case PDF_PARM_HYPERTEXTFORMAT:
        p->hypertextformat = pdf_check_hypertextformat(p, textformat);
        break;

    case PDF_PARM_HYPERTEXTENCODING:
    {
        // checked before it is stored, so that a refused encoding changes nothing
        int codepage = 0;
        int enc = pdf_find_hypertextencoding(p, value, &codepage, pdc_true);
        enc = pdf_check_hypertextencoding(p, enc);
        p->hypertextencoding = enc;
        p->hypertextcodepage = codepage;
        break;
    }

    case PDF_PARM_USEHYPERTEXTENCODING:
        if (pdc->unicaplang)
            pdc_error(pdc, PDF_E_ENC_OPTION_NOT_SUPPORTED_UNICODE, key, nullptr, nullptr, nullptr);
        if (pdc->utf8)
            pdc_error(pdc, PDF_E_ENC_OPTION_NOT_SUPPORTED_STRINGFORMAT, key, "utf8", nullptr, nullptr);
        p->usehypertextencoding = pdf_bool_value(p, key, value);
        break;

    case PDF_PARM_STRINGFORMAT:
    {
        if (pdc->unicaplang)
            pdc_error(pdc, PDF_E_ENC_OPTION_NOT_SUPPORTED_UNICODE, key, nullptr, nullptr, nullptr);
        int utf8 = keyword_value(p, key, value, pdf_stringformat_keylist) == pdc_tf_utf8;
        p->hypertextcodepage = 0;
        p->usehypertextencoding = 0;
        p->hypertextencoding = utf8 ? pdc_unicode : pdc_invalidenc;
        p->hypertextformat = utf8 ? pdc_tf_utf8 : pdc_tf_auto;
        p->textformat = p->hypertextformat;
        pdc->utf8 = utf8;
        break;
    }

    case PDF_PARM_GLYPHCHECK:
        p->glyphcheck = keyword_value(p, key, value, pdf_glyphcheck_keylist);
        break;

    case PDF_PARM_TOPDOWN:
        p->ydirection = pdf_bool_value(p, key, value) ? -1.0 : 1.0;
        break;

    case PDF_PARM_RENDERINGINTENT:
    {
        int intent = pdc_get_keycode_ci(value, pdf_renderingintent_pdfkeylist);
        if (intent == PDC_KEY_NOTFOUND)
            pdc_error(pdc, 1206, value, key, nullptr, nullptr);
        p->renderingintent = intent;
        break;
    }

    case PDF_PARM_WEXUSEBOX:
        p->wexusebox = usebox;
        break;

    case PDF_PARM_INHERITGSTATE:
        (void) pdf_bool_value(p, key, value);
        break;

    case PDF_PARM_OPENWARNING:
    case PDF_PARM_FONTWARNING:
    case PDF_PARM_GLYPHWARNING:
    case PDF_PARM_ICCWARNING:
    case PDF_PARM_IMAGEWARNING:
    case PDF_PARM_WEXWARNING:
        pdc_warning(pdc, 1202, key, nullptr, nullptr, nullptr);
        break;

    case PDF_PARM_WARNING:
    case PDF_PARM_TRACEMSG:
    case PDF_PARM_AUTOCIDFONT:
        break;

    default:
        unknown_key(p, key);
        break;
    }
}

// ---- pdf__set_value ----------------------------------------------------------------------------

void pdf_set_value_by_index(PDF *p, const char *key, int row, double value)
{
    pdc_core *pdc = p->pdc;
    pdf_check_parameter_scope(p, key, row, 1);

    switch (row)
    {
    case PDF_PARM_COMPRESS:
    {
        int level = pdf_int_value(p, key, value);
        if (level < 0 || level > 9)
            pdc_error(pdc, 1208, pdc_errprintf(pdc, "%f", value), key, nullptr, nullptr);
        if ((*pdf_param_hook(p, row)->set_value)(p, key, row, level))
            break;
        if (p->out == nullptr || level == pdc_get_compresslevel(p->out))
            break;
        // a new level inside a page needs a new content section, which the pages make
        if (pdf_get_state(p) == pdf_state_page)
            unknown_key(p, key);
        pdc_set_compresslevel(p->out, level);
        break;
    }

    case PDF_PARM_FLOATDIGITS:
    {
        int digits = pdf_int_value(p, key, value);
        if (digits < 3 || digits > 12)
            pdc_error(pdc, 1208, pdc_errprintf(pdc, "%d", digits), key, nullptr, nullptr);
        pdc->floatdigits = digits;
        break;
    }

    case PDF_PARM_RELEVANTDIGITS:
    {
        int digits = pdf_int_value(p, key, value);
        if (digits < 1)
            pdc_error(pdc, 1208, pdc_errprintf(pdc, "%d", digits), key, nullptr, nullptr);
        pdc->relevantdigits = digits;
        break;
    }

    case PDF_PARM_PAGEWIDTH:
    case PDF_PARM_PAGEHEIGHT:
        // a size of 0 or less is refused before anything is said about it
        if (value <= 0)
            pdc_error(pdc, 1208, pdc_errprintf(pdc, "%f", value), key, nullptr, nullptr);
        if (p->ydirection == -1.0)
            pdc_error(pdc, PDF_E_DOC_PAGE_SIZE_CANNOT, nullptr, nullptr, nullptr, nullptr);
        if (value < 3 || value > 14400)
            pdc_warning(pdc, PDF_E_DOC_PAGE_SIZE_INCOMPATIBLE, nullptr, nullptr, nullptr, nullptr);
        // the MediaBox belongs to the pages
        if (!(*pdf_param_hook(p, row)->set_value)(p, key, row, value))
            unknown_key(p, key);
        break;

    default:
        if (!(*pdf_param_hook(p, row)->set_value)(p, key, row, value))
            unknown_key(p, key);
        break;
    }
}

// ---- pdf__get_parameter ------------------------------------------------------------------------

const char *pdf_get_parameter_by_index(PDF *p, const char *key, int row, double modifier)
{
    pdc_core *pdc = p->pdc;
    pdf_check_parameter_scope(p, key, row, 0);
    int m = (int) modifier;
    const char *result = (*pdf_param_hook(p, row)->get_parameter)(p, key, row, m);
    if (result != nullptr)
        return result;

    int category = rescategory_of(row);
    if (category >= 0)
        return pdc_find_resource_nr(pdc, category, m);
    const bool_setting *b = find_bool_setting(row);
    if (b != nullptr)
    {
        // the text part answered a modifier other than 0 when a text state exists
        return bool_text(*bool_member(p, b) == 1);
    }

    switch (row)
    {
    case PDF_PARM_RESOURCEFILE:
        result = pdc_get_resourcefile(pdc);
        break;

    case PDF_PARM_COMPATIBILITY:
        result = pdc_get_keyword(p->compatibility, pdc_compatibility_keylist);
        break;

    case PDF_PARM_ERRORPOLICY:
        result = pdc_get_keyword(p->errorpolicy, pdf_errpol_keylist);
        break;

    // a modifier other than 0 asked the text state, which answered when it exists
    case PDF_PARM_TEXTFORMAT:
        result = pdc_get_keyword(p->textformat, pdf_textformat_keylist);
        break;
    case PDF_PARM_GLYPHCHECK:
        result = pdc_get_keyword(p->glyphcheck, pdf_glyphcheck_keylist);
        break;

    case PDF_PARM_BINDING:
        result = pdc->binding;
        break;

    case PDF_PARM_APITEXTFORMAT:
        result = pdc_get_keyword(pdc->apitextformat, pdf_textformat_keylist);
        break;
    case PDF_PARM_HYPERTEXTFORMAT:
        result = pdc_get_keyword(p->hypertextformat, pdf_textformat_keylist);
        break;
    case PDF_PARM_HYPERTEXTENCODING:
        // not resolved yet: the automatic choice is still pending
        result = p->hypertextencoding == pdc_invalidenc
                     ? "auto"
                     : pdf_get_hypertextencoding_name(p, p->hypertextencoding,
                                                      p->hypertextcodepage);
        break;
    case PDF_PARM_FILENAMEHANDLING:
        result = pdc_get_filenamehandling(pdc);
        break;

    case PDF_PARM_STRING:
        pdf_check_handle(p, m, pdc_stringhandle);
        result = pdf_get_utilstring(p, m);
        break;

    case PDF_PARM_SCOPE:
        result = pdf_current_scope_name(p);
        break;

    case PDF_PARM_CONFIGURATION:
        result = "zrs";
        break;

    case PDF_PARM_STRINGFORMAT:
        result = pdc->utf8 ? "utf8" : "legacy";
        break;

    case PDF_PARM_AUTOCIDFONT:
    case PDF_PARM_INHERITGSTATE:
        result = "false";
        break;

    case PDF_PARM_TOPDOWN:
        result = bool_text(p->ydirection == -1.0);
        break;

    case PDF_PARM_RENDERINGINTENT:
        result = pdc_get_keyword(p->renderingintent, pdf_renderingintent_pdfkeylist);
        break;
    case PDF_PARM_WEXUSEBOX:
        result = pdc_get_keyword(p->wexusebox, pdf_usebox_keylist);
        break;

    case PDF_PARM_OPENWARNING:
    case PDF_PARM_WARNING:
    case PDF_PARM_FONTWARNING:
    case PDF_PARM_GLYPHWARNING:
    case PDF_PARM_ICCWARNING:
    case PDF_PARM_IMAGEWARNING:
    case PDF_PARM_WEXWARNING:
        pdc_warning(pdc, 1202, key, nullptr, nullptr, nullptr);
        result = "false";
        break;

    default:
        unsupported_key(p, key);
        break;
    }
    return result != nullptr ? result : "";
}

// ---- pdf__get_value ----------------------------------------------------------------------------

double pdf_get_value_by_index(PDF *p, const char *key, int row, double modifier)
{
    pdc_core *pdc = p->pdc;
    pdf_check_parameter_scope(p, key, row, 0);
    double answer = 0;
    if ((*pdf_param_hook(p, row)->get_value)(p, key, row, modifier, &answer))
        return answer;

    switch (row)
    {
    case PDF_PARM_COMPRESS:
        if (p->out == nullptr)
            break;
        return pdc_get_compresslevel(p->out);
    case PDF_PARM_FLOATDIGITS:
        return pdc->floatdigits;
    case PDF_PARM_RELEVANTDIGITS:
        return pdc->relevantdigits;
    default:
        break;
    }
    unsupported_key(p, key);
    return -1;
}
