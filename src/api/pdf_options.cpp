// The global options: PDF_set_option, PDF_get_option and PDF_get_string. Most options are
// forwarded to the parameter actions under their parameter name, so that the scope checks,
// deprecation notes and errors are the parameters' own; what only a later floor answers goes
// to the operations of the row's owner (api/pdf_hooks.h).
#include "api/pdf_params.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hooks.h"
#include "api/pdf_lib.h"
#include "api/pdf_strlist.h"
#include "options/pdc_convert.h"
#include "options/pdc_file.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"

#define RESOURCE_OPTION(name)                                                                      \
    {name, pdc_stringlist, PDC_OPTF_EVENCOUNT, 1, 256, 0.0, 1024.0, nullptr, 0}
#define BOOLEAN_OPTION(name) {name, pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}
#define STRING_OPTION(name, minlen, maxlen)                                                        \
    {name, pdc_stringlist, 0, 1, 1, minlen, maxlen, nullptr, 0}

static constexpr pdc_keyword_entry icc_keylist[] = {
    {"srgb", -2},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(icc_keylist));

static constexpr pdc_option_def pdf_vellox_options[] = {
    RESOURCE_OPTION("Encoding"),
    RESOURCE_OPTION("FontAFM"),
    RESOURCE_OPTION("FontnameAlias"),
    RESOURCE_OPTION("FontOutline"),
    RESOURCE_OPTION("FontPFM"),
    RESOURCE_OPTION("CMap"),
    RESOURCE_OPTION("HostFont"),
    RESOURCE_OPTION("ICCProfile"),
    {"SearchPath", pdc_stringlist, 0, 1, 256, 0.0, 1024.0, nullptr, 0},
    BOOLEAN_OPTION("asciifile"),
    BOOLEAN_OPTION("autospace"),
    BOOLEAN_OPTION("avoiddatestamp"),
    BOOLEAN_OPTION("charref"),
    {"compress", pdc_integerlist, 0, 1, 1, 0.0, 9.0, nullptr, 0},
    BOOLEAN_OPTION("enumeratefonts"),
    STRING_OPTION("errorpolicy", 1.0, 127.0),
    BOOLEAN_OPTION("escapesequence"),
    STRING_OPTION("filenamehandling", 0.0, 1024.0),
    {"floatdigits", pdc_integerlist, 0, 1, 1, 3.0, 12.0, nullptr, 0},
    {"relevantdigits", pdc_integerlist, 0, 1, 1, 1.0, 64.0, nullptr, 0},
    STRING_OPTION("glyphcheck", 0.0, 127.0),
    STRING_OPTION("stringformat", 0.0, 127.0),
    STRING_OPTION("hypertextencoding", 0.0, 127.0),
    STRING_OPTION("hypertextformat", 0.0, 127.0),
    {"iccprofilecmyk", pdc_iccprofilehandle, 0, 1, 1, 1.0, 0.0, nullptr, 0},
    {"iccprofilegray", pdc_iccprofilehandle, 0, 1, 1, 1.0, 0.0, nullptr, 0},
    {"iccprofilergb", pdc_iccprofilehandle, 0, 1, 1, 1.0, 0.0, icc_keylist, 0},
    BOOLEAN_OPTION("kerning"),
    STRING_OPTION("logging", 0.0, 1024.0),
    {"maxfilehandles", pdc_integerlist, 0, 1, 1, 0.0, (double) INT_MAX, nullptr, 0},
    {"mmiolimit", pdc_integerlist, 0, 1, 1, 0.0, 268435456.0, nullptr, 0},
    BOOLEAN_OPTION("preserveoldpantonenames"),
    BOOLEAN_OPTION("ptfrun"),
    STRING_OPTION("resourcefile", 0.0, 1024.0),
    STRING_OPTION("saveresources", 0.0, 1024.0),
    {"shutdownstrategy", pdc_integerlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    BOOLEAN_OPTION("spotcolorlookup"),
    STRING_OPTION("textformat", 0.0, 127.0),
    BOOLEAN_OPTION("topdown"),
    BOOLEAN_OPTION("usehostfonts"),
    BOOLEAN_OPTION("usehypertextencoding"),
    BOOLEAN_OPTION("usercoordinates"),
    STRING_OPTION("userlog", 0.0, 1024.0),
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_vellox_options));

static constexpr pdc_option_def pdf_vellox_suboptions[] = {
    STRING_OPTION("filename", 0.0, 1024.0),
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_vellox_suboptions));

static constexpr pdc_option_def pdf_info_options[] = {
    {"resourcenumber", pdc_integerlist, 0, 1, 1, 1.0, (double) INT_MAX, nullptr, 0},
    BOOLEAN_OPTION("textstate"),
    {"iccprofile", pdc_iccprofilehandle, 0, 1, 1, 1.0, 0.0, icc_keylist, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_info_options));

#undef RESOURCE_OPTION
#undef BOOLEAN_OPTION
#undef STRING_OPTION

// The default file of saveresources.
#define PDF_RESOURCEFILE_DEFAULT "vellox.upr"

// ---- pdf__set_option -----------------------------------------------------------------------

static const char *first_string(pdc_option_result *res, const char *name)
{
    char **strings = nullptr;
    if (pdc_get_optvalues(name, res, nullptr, &strings) == 0)
        return nullptr;
    return strings[0];
}

static void forward_bool(PDF *p, pdc_option_result *res, int row)
{
    const char *name = pdf_parameters[row].name;
    pdc_bool b = pdc_false;
    if (pdc_get_optvalues(name, res, &b, nullptr) > 0)
        pdf_set_parameter_by_index(p, name, row, b ? "true" : "false");
}

static void forward_string(PDF *p, pdc_option_result *res, int row)
{
    const char *name = pdf_parameters[row].name;
    const char *s = first_string(res, name);
    if (s != nullptr)
        pdf_set_parameter_by_index(p, name, row, s);
}

static void forward_int(PDF *p, pdc_option_result *res, int row)
{
    const char *name = pdf_parameters[row].name;
    int n = 0;
    if (pdc_get_optvalues(name, res, &n, nullptr) > 0)
        pdf_set_value_by_index(p, name, row, n);
}

static void add_resources(PDF *p, pdc_option_result *res, int category)
{
    const char *name = pdc_get_rescategory_name(category);
    char **strings = nullptr;
    int n = pdc_get_optvalues(name, res, nullptr, &strings);
    if (category == pdc_SearchPath)
    {
        for (int i = 0; i < n; ++i)
            pdc_add_resource_ext(p->pdc, category, strings[i], "", -9, 0, PDC_CONV_ISUTF8);
        return;
    }
    for (int i = 0; i + 1 < n; i += 2)
        pdc_add_resource_ext(p->pdc, category, strings[i], strings[i + 1], -9, 0,
                             PDC_CONV_ISUTF8);
}

// Hands the internal file name of option `name` (or `dflt` without one) to `use`; the name
// is freed also when `use` raises.
static void use_opt_filename(pdc_core *pdc, pdc_option_result *res, const char *name,
                             const char *dflt, void (*use)(pdc_core *, const char *))
{
    char *volatile filename = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        filename = pdc_get_opt_filename(name, res, 0);
        (*use)(pdc, filename != nullptr ? (const char *) filename : dflt);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, filename);
        pdc_rethrow(pdc);
        return;
    }
    pdc_free(pdc, filename);
}

static void save_resources(PDF *p, const char *suboptlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *sub =
        pdc_parse_optionlist(pdc, suboptlist, pdf_vellox_suboptions, pdc_true);
    use_opt_filename(pdc, sub, "filename", PDF_RESOURCEFILE_DEFAULT, pdc_write_resourcefile);
    pdc_cleanup_optionlist(pdc, sub);
}

void pdf__set_option(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_vellox_options, pdc_true);

    // the policy comes first, so that it governs the options after it
    forward_string(p, res, PDF_PARM_ERRORPOLICY);
    pdc_set_shutdownstrategy(pdc, res);
    pdc_set_mmiolimit(pdc, res);

    const char *s = first_string(res, "filenamehandling");
    if (s != nullptr)
        pdc_set_filenamehandling(pdc, s);

    s = first_string(res, "logging");
    if (s != nullptr)
    {
        pdc_set_logg_options(pdc, s);
        // parsed again under the new logging, so that the list itself is logged
        pdc_cleanup_optionlist(pdc, res);
        res = pdc_parse_optionlist(pdc, optlist, pdf_vellox_options, pdc_true);
        s = first_string(res, "filenamehandling");
        if (s != nullptr)
            pdc_set_filenamehandling(pdc, s);
    }

    s = first_string(res, "userlog");
    if (s != nullptr)
        pdc_logg_cond(pdc, 1, trc_user, "%s", s);

    if (first_string(res, "resourcefile") != nullptr)
        use_opt_filename(pdc, res, "resourcefile", "", pdc_set_resourcefile);

    static constexpr int categories[] = {pdc_Encoding,      pdc_FontAFM,  pdc_FontPFM,
                                         pdc_FontOutline,   pdc_FontnameAlias,
                                         pdc_CMap,          pdc_HostFont, pdc_ICCProfile,
                                         pdc_SearchPath};
    for (int category : categories)
        add_resources(p, res, category);

    // after the SearchPath entries of the same list
    forward_bool(p, res, PDF_PARM_ENUMERATEFONTS);

    s = first_string(res, "saveresources");
    if (s != nullptr)
        save_resources(p, s);

    pdc_bool b = pdc_false;
    if (pdc_get_optvalues("usehostfonts", res, &b, nullptr) > 0)
        p->usehostfonts = b;
    if (pdc_get_optvalues("avoiddatestamp", res, &b, nullptr) > 0)
        p->avoiddatestamp = b;

    forward_bool(p, res, PDF_PARM_CHARREF);
    forward_bool(p, res, PDF_PARM_ESCAPESEQUENCE);
    forward_string(p, res, PDF_PARM_GLYPHCHECK);
    forward_bool(p, res, PDF_PARM_KERNING);
    forward_string(p, res, PDF_PARM_TEXTFORMAT);
    forward_bool(p, res, PDF_PARM_TOPDOWN);
    forward_bool(p, res, PDF_PARM_ASCIIFILE);
    forward_bool(p, res, PDF_PARM_AUTOSPACE);

    int n = 0;
    if (pdc_get_optvalues("maxfilehandles", res, &n, nullptr) > 0)
        pdf_set_parameter_by_index(p, PDF_STRG_MAXFILEHANDLES, PDF_PARM_MAXFILEHANDLES,
                                   n != 0 ? "true" : "false");

    forward_bool(p, res, PDF_PARM_PTFRUN);
    forward_int(p, res, PDF_PARM_COMPRESS);
    forward_int(p, res, PDF_PARM_FLOATDIGITS);
    forward_int(p, res, PDF_PARM_RELEVANTDIGITS);
    forward_string(p, res, PDF_PARM_STRINGFORMAT);
    forward_string(p, res, PDF_PARM_HYPERTEXTENCODING);
    forward_bool(p, res, PDF_PARM_USEHYPERTEXTENCODING);
    forward_string(p, res, PDF_PARM_HYPERTEXTFORMAT);
    forward_bool(p, res, PDF_PARM_SPOTCOLORLOOKUP);
    forward_bool(p, res, PDF_PARM_PRESERVEOLDPANTONENAMES);
    forward_bool(p, res, PDF_PARM_USERCOORDINATES);

    // parsed handles are the library's own; the values take the client's numbers
    static constexpr int iccrows[] = {PDF_PARM_ICCPROFILEGRAY, PDF_PARM_ICCPROFILERGB,
                                      PDF_PARM_ICCPROFILECMYK};
    for (int row : iccrows)
    {
        const char *name = pdf_parameters[row].name;
        int h = -1;
        if ((*pdf_param_hook(p, row)->option_handle)(p, name, res, &h) > 0)
            pdf_set_value_by_index(p, name, row, h + (pdc->hastobepos ? 1 : 0));
    }

    pdc_cleanup_optionlist(pdc, res);
}

// ---- pdf__get_option ---------------------------------------------------------------------------

// The store of a text result: its utility slot, or -1 for a missing or empty text.
static double text_result(PDF *p, const char *text)
{
    if (text == nullptr || *text == 0)
        return -1;
    return pdf_insert_utilstring(p, text, pdc_true);
}

double pdf__get_option(PDF *p, const char *key, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_info_options, pdc_true);
    int resourcenumber = 1;
    pdc_bool textstate = pdc_false;
    pdc_get_optvalues("resourcenumber", res, &resourcenumber, nullptr);
    pdc_get_optvalues("textstate", res, &textstate, nullptr);
    // the profile whose components icccomponents counts, resolved by that row's owner
    int icc = -1;
    double iccmodifier = 0;
    if ((*pdf_param_hook(p, PDF_PARM_ICCCOMPONENTS)->option_handle)(p, "iccprofile", res, &icc) >
        0)
        iccmodifier = icc + (pdc->hastobepos ? 1 : 0);
    pdc_cleanup_optionlist(pdc, res);

    int row = pdf_get_parameter_index(p, key);
    if (pdc_get_rescategory_code(key) >= 0 && row != PDF_PARM_STANDARDOUTPUTINTENT)
        return text_result(p, pdf_get_parameter_by_index(p, key, row, resourcenumber));

    switch (row)
    {
    case PDF_PARM_COMPRESS:
    case PDF_PARM_FLOATDIGITS:
    case PDF_PARM_RELEVANTDIGITS:
    case PDF_PARM_PAGEWIDTH:
    case PDF_PARM_PAGEHEIGHT:
    case PDF_PARM_FONT:
    case PDF_PARM_FONTSIZE:
    case PDF_PARM_TEXTX:
    case PDF_PARM_TEXTY:
    case PDF_PARM_LEADING:
    case PDF_PARM_TEXTRISE:
    case PDF_PARM_HORIZSCALING:
    case PDF_PARM_TEXTRENDERING:
    case PDF_PARM_CHARSPACING:
    case PDF_PARM_WORDSPACING:
    case PDF_PARM_ITALICANGLE:
    case PDF_PARM_UNDERLINEWIDTH:
    case PDF_PARM_UNDERLINEPOSITION:
    case PDF_PARM_CURRENTX:
    case PDF_PARM_CURRENTY:
    case PDF_PARM_CTM_A:
    case PDF_PARM_CTM_B:
    case PDF_PARM_CTM_C:
    case PDF_PARM_CTM_D:
    case PDF_PARM_CTM_E:
    case PDF_PARM_CTM_F:
    case PDF_PARM_FLATNESS:
    case PDF_PARM_LINECAP:
    case PDF_PARM_LINEJOIN:
    case PDF_PARM_LINEWIDTH:
    case PDF_PARM_MITERLIMIT:
    case PDF_PARM_ICCPROFILEGRAY:
    case PDF_PARM_ICCPROFILERGB:
    case PDF_PARM_ICCPROFILECMYK:
    case PDF_PARM_ICCCOMPONENTS:
        return pdf_get_value_by_index(p, key, row, iccmodifier);

    case PDF_PARM_RESOURCEFILE:
    case PDF_PARM_ERRORPOLICY:
    case PDF_PARM_SCOPE:
    case PDF_PARM_FILENAMEHANDLING:
    case PDF_PARM_STRINGFORMAT:
    case PDF_PARM_TEXTFORMAT:
    case PDF_PARM_GLYPHCHECK:
    case PDF_PARM_CLIPRULE:
    case PDF_PARM_FILLRULE:
    case PDF_PARM_HYPERTEXTFORMAT:
    case PDF_PARM_HYPERTEXTENCODING:
        return text_result(p, pdf_get_parameter_by_index(p, key, row, textstate ? 1 : 0));

    case PDF_PARM_ASCIIFILE:
    case PDF_PARM_CHARREF:
    case PDF_PARM_ESCAPESEQUENCE:
    case PDF_PARM_PTFRUN:
    case PDF_PARM_TAGGED:
    case PDF_PARM_FAKEBOLD:
    case PDF_PARM_DECORATIONABOVE:
    case PDF_PARM_UNDERLINE:
    case PDF_PARM_OVERLINE:
    case PDF_PARM_STRIKEOUT:
    case PDF_PARM_KERNING:
    case PDF_PARM_TOPDOWN:
    case PDF_PARM_PRESERVEOLDPANTONENAMES:
    case PDF_PARM_SPOTCOLORLOOKUP:
    case PDF_PARM_USERCOORDINATES:
    case PDF_PARM_USEHYPERTEXTENCODING:
    case PDF_PARM_AUTOSPACE:
    {
        const char *text = pdf_get_parameter_by_index(p, key, row, textstate ? 1 : 0);
        return strcmp(text, "true") == 0 ? 1.0 : 0.0;
    }

    case PDF_PARM_AVOIDDATESTAMP:
        return p->avoiddatestamp ? 1.0 : 0.0;
    case PDF_PARM_USEHOSTFONTS:
        return p->usehostfonts ? 1.0 : 0.0;

    default:
    {
        // rows that only this call reads (the active structure item)
        double answer = -1;
        if ((*pdf_param_hook(p, row)->get_option)(p, key, row, &answer))
            return answer;
        pdc_error(pdc, 1220, key, nullptr, nullptr, nullptr);
        return -1;
    }
    }
}

const char *pdf__get_string(PDF *p, int idx)
{
    pdf_check_handle(p, idx, pdc_stringhandle);
    const char *text = pdf_get_utilstring(p, idx);
    return text != nullptr ? text : "";
}
