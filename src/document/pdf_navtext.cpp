// Conversion of the navigation calls' texts through the library's hypertext settings.
#include "document/pdf_navtext.h"

#include <string.h>

#include "api/pdf_hypertext.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

// The encoding, code page and format of a call's option list over the global settings.
static int hypertext_settings(PDF *p, pdc_option_result *r, int *codepage, int *format)
{
    // The encoding and its code page come from the same source, so both calls fill codepage too.
    int enc = r != nullptr ? pdf_get_hypertextencoding_opt(p, r, codepage, pdc_true)
                           : pdf_global_hypertextencoding(p, codepage);
    *format = p->hypertextformat;
    int f = 0;
    // The global format set above stays unless the option list really contains the option.
    if (r != nullptr && pdc_get_optvalues("hypertextformat", r, &f, nullptr))
        *format = pdf_check_hypertextformat(p, f);
    return enc;
}

char *pdf_nav_convert_text(PDF *p, const char *text, int len, pdc_option_result *r, int *outlen)
{
    int codepage = 0;
    int format = 0;
    // Must come first, as the conversion needs all three settings.
    int enc = hypertext_settings(p, r, &codepage, &format);
    return pdf_convert_hypertext(p, text, len, format, enc, codepage, outlen, pdc_true);
}

char *pdf_nav_get_opt_text(PDF *p, const char *name, pdc_option_result *r)
{
    int codepage = 0;
    int format = 0;
    int enc = hypertext_settings(p, r, &codepage, &format);
    char *text = nullptr;
    // A count of 0 means the option is absent. PDC_SAVE_FIRSTSTRING hands the first string over,
    // so the caller has to free it.
    if (pdf_get_opt_textlist(p, name, r, enc, codepage, &text, nullptr, PDC_SAVE_FIRSTSTRING) == 0)
        return nullptr;
    return text;
}

void pdf_nav_put_text(PDF *p, const char *text)
{
    // The text ends at its first zero byte, which suits UTF-8 but not UTF-16.
    pdc_put_utf8_textstring(p->out, text, strlen(text));
}
