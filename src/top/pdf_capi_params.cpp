// Entries of the legacy parameters, the global options and the string query. The version
// answers need no library object and still come back in the error state.
#include "api/pdf_api.h"

#include "api/pdf_params.h"
#include "top/pdf_modules.h"

extern "C" void PDF_set_parameter(PDF *p, const char *key, const char *value)
{
    const pdf_function fn = pdf_fn_PDF_set_parameter;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", \"%T\")\n", static_cast<void *>(p), key, value,
                       0))
        return;
    pdf__set_parameter(p, key, value);
    pdf_exit_api(p, fn);
}

extern "C" void PDF_set_value(PDF *p, const char *key, double value)
{
    const pdf_function fn = pdf_fn_PDF_set_value;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", %f)\n", static_cast<void *>(p), key, value))
        return;
    pdf__set_value(p, key, value);
    pdf_exit_api(p, fn);
}

extern "C" const char *PDF_get_parameter(PDF *p, const char *key, double modifier)
{
    const pdf_function fn = pdf_fn_PDF_get_parameter;
    const char *answer = pdf_version_text(key);
    if (p == nullptr && *answer != 0)
        return answer;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", %f)\n", static_cast<void *>(p), key, modifier))
        return pdf_convert_api_string(p, answer);
    if (*answer == 0)
        answer = pdf__get_parameter(p, key, modifier);
    return pdf_exit_string_api(p, fn, answer);
}

extern "C" double PDF_get_value(PDF *p, const char *key, double modifier)
{
    const pdf_function fn = pdf_fn_PDF_get_value;
    double answer = pdf_version_value(key, pdc_false);
    if (p == nullptr && answer != -1)
        return answer;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", %f)\n", static_cast<void *>(p), key, modifier))
        return answer;
    if (answer == -1)
        answer = pdf__get_value(p, key, modifier);
    return pdf_exit_double_api(p, fn, answer);
}

extern "C" void PDF_set_option(PDF *p, const char *optlist)
{
    const pdf_function fn = pdf_fn_PDF_set_option;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%T\")\n", static_cast<void *>(p), optlist, 0))
        return;
    pdf__set_option(p, optlist);
    pdf_exit_api(p, fn);
}

extern "C" double PDF_get_option(PDF *p, const char *keyword, const char *optlist)
{
    const pdf_function fn = pdf_fn_PDF_get_option;
    double answer = pdf_version_value(keyword, pdc_true);
    if (p == nullptr && answer != -1)
        return answer;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", \"%T\")\n", static_cast<void *>(p), keyword,
                       optlist, 0))
        return answer;
    if (answer == -1)
        answer = pdf__get_option(p, keyword, optlist);
    return pdf_exit_double_api(p, fn, answer);
}

extern "C" const char *PDF_get_string(PDF *p, int idx, const char *optlist)
{
    const pdf_function fn = pdf_fn_PDF_get_string;
    const char *answer = pdc_stricmp_a(optlist, "version") == 0 ? PDF_VERSIONSTRING : "";
    if (p == nullptr && *answer != 0)
        return answer;
    if (!pdf_enter_api(p, fn, "(p_%p, %d, \"%T\")\n", static_cast<void *>(p), idx, optlist, 0))
        return pdf_convert_api_string(p, answer);
    if (*answer == 0)
        answer = pdf__get_string(p, idx);
    return pdf_exit_string_api(p, fn, answer);
}
