// Text formats and conversion of client texts into the library's internal UTF-8 form.
#include "api/pdf_hypertext.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "api/pdf_strlist.h"
#include "api/pdf_hooks.h"
#include "options/pdc_convert.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "options/pdc_userenc.h"

int pdf_set_unicode_convflags(PDF *p, int flags)
{
    if (p->pdc->charref)
        flags |= PDC_CONV_CHARREF;
    if (p->pdc->escapesequence)
        flags |= PDC_CONV_ESCAPESEQUENCE;
    return flags;
}

// The restrictions of stringformat=utf8 and of Unicode-capable bindings: `best` is the only
// value they allow (and a test run substitutes it).
static int check_format_setting(PDF *p, const char *optname, int value, int best)
{
    pdc_core *pdc = p->pdc;
    if (pdc->utf8)
    {
        if (pdc->smokerun && pdc->unicaplang)
            return best;
        pdc_error(pdc, PDF_E_ENC_OPTION_NOT_SUPPORTED_STRINGFORMAT, optname, "utf8", nullptr, nullptr);
        return value;
    }
    if (pdc->unicaplang && value != best)
    {
        if (pdc->smokerun)
            return best;
        pdc_error(pdc, PDF_E_ENC_OPTION_NOT_SUPPORTED_UNICODE, optname, nullptr, nullptr, nullptr);
    }
    return value;
}

static int check_textformat_named(PDF *p, const char *optname, int format)
{
    format = check_format_setting(p, optname, format, pdc_tf_auto2);
    pdc_logg_cond(p->pdc, 1, trc_encoding, "\tTextformat: \"%s\"\n",
                  pdc_get_keyword(format, pdf_textformat_keylist));
    return format;
}

int pdf_check_textformat(PDF *p, int format)
{
    return check_textformat_named(p, "textformat", format);
}

int pdf_check_hypertextformat(PDF *p, int format)
{
    return check_textformat_named(p, "hypertextformat", format);
}

int pdf_check_hypertextencoding(PDF *p, int enc)
{
    enc = check_format_setting(p, "hypertextencoding", enc, pdc_unicode);
    pdc_logg_cond(p->pdc, 1, trc_encoding, "\tHypertextencoding: \"%s\"\n",
                  enc == pdc_cid ? pdc_get_fixed_encoding_name(enc)
                                 : pdc_get_encoding_name(p->pdc, enc, p->hypertextcodepage));
    return enc;
}

void pdf_trace_apitextformat(PDF *p, int format)
{
    pdc_logg_cond(p->pdc, 1, trc_encoding, "\tOuttextformat: \"%s\"\n",
                  pdc_get_keyword(format, pdf_textformat_keylist));
}

// ---- hypertext encoding ----------------------------------------------------------------------

// Predefined CMaps are the fonts' (the hooks of api/pdf_hooks.h).
static int hypertext_cmap(void *opaque, const char *cmapname, pdc_bool verbose)
{
    PDF *p = static_cast<PDF *>(opaque);
    return (*p->hooks.hypertext_cmap)(p, cmapname, verbose);
}

// The option layer resolves hypertext encodings over this record; it mirrors the library
// object's settings for one call, and predefined CMap names are looked up by the fonts.
static void load_hypertext_state(PDF *p, pdf_hypertext_state *hs)
{
    pdf_init_hypertext_state(hs, p->pdc);
    hs->hypertextencoding = p->hypertextencoding;
    hs->hypertextformat = p->hypertextformat;
    hs->hypertextcodepage = p->hypertextcodepage;
    hs->get_hypertext_cmap = hypertext_cmap;
    hs->cmap_opaque = p;
}

// Legacy CJK bytes through the CMap in `slot`: UTF-16BE in temporary memory, or null with
// the CMap's error recorded.
static const char *convert_cmap_text(PDF *p, int slot, const char *text, int len, int *outlen)
{
    return reinterpret_cast<const char *>((*p->hooks.cmap_to_utf16)(
        p, slot, reinterpret_cast<const pdc_byte *>(text), len, outlen));
}

int pdf_find_hypertextencoding(PDF *p, const char *name, int *codepage, pdc_bool verbose)
{
    pdf_hypertext_state hs;
    load_hypertext_state(p, &hs);
    return pdf_get_hypertextencoding(&hs, name, codepage, verbose);
}

int pdf_global_hypertextencoding(PDF *p, int *codepage)
{
    pdf_hypertext_state hs;
    load_hypertext_state(p, &hs);
    int enc = pdf_get_hypertext_encoding(&hs, codepage);
    p->hypertextencoding = hs.hypertextencoding;
    p->hypertextcodepage = hs.hypertextcodepage;
    return enc;
}

const char *pdf_get_hypertextencoding_name(PDF *p, int enc, int codepage)
{
    if (enc == pdc_cid)
    {
        const char *name = (*p->hooks.cmap_name)(p, codepage);
        if (name != nullptr)
            return name;
    }
    return pdc_get_encoding_name(p->pdc, enc, codepage);
}

int pdf_get_hypertextencoding_opt(PDF *p, pdc_option_result *resopts, int *codepage,
                                  pdc_bool verbose)
{
    char **names = nullptr;
    if (pdc_get_optvalues("hypertextencoding", resopts, nullptr, &names) > 0)
    {
        int cp = 0;
        int enc = pdf_find_hypertextencoding(p, names[0], &cp, verbose);
        if (enc == pdc_invalidenc)
            return enc;
        enc = pdf_check_hypertextencoding(p, enc);
        if (codepage != nullptr)
            *codepage = cp;
        return enc;
    }
    return pdf_global_hypertextencoding(p, codepage);
}

// ---- conversion into the internal form --------------------------------------------------------

char *pdf_convert_hypertext(PDF *p, const char *text, int len, int format, int enc,
                            int codepage, int *outlen, pdc_bool verbose)
{
    pdc_core *pdc = p->pdc;
    *outlen = 0;
    if (text == nullptr)
        return nullptr;
    // a UTF-16 text with a byte-order mark ends in a 16-bit zero
    if (len == 0)
        len = (int) pdc_strlen(text);

    const char *cmaptext = nullptr;
    if (enc == pdc_cid)
    {
        cmaptext = convert_cmap_text(p, codepage, text, len, &len);
        if (cmaptext == nullptr)
        {
            if (verbose)
                pdc_rethrow(pdc);
            return nullptr;
        }
        text = cmaptext;
        format = pdc_tf_utf16be;
        codepage = 0;
    }
    pdc_encoding_vector *inev = enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;

    int oututf = pdc_tf_utf8;
    pdc_byte *out = nullptr;
    int flags = pdf_set_unicode_convflags(p, PDC_CONV_HYPERTEXT | PDC_CONV_COPYINPUT |
                                                 PDC_CONV_NOBOM);
    pdc_convert_string(pdc, format, codepage, inev, nullptr, (const pdc_byte *) text, len,
                       &oututf, nullptr, &out, outlen, flags, pdc_false);
    if (cmaptext != nullptr)
        pdc_free_tmp(pdc, const_cast<char *>(cmaptext));
    if (out == nullptr && verbose)
        pdc_rethrow(pdc);
    return (char *) out;
}

char *pdf_convert_hypertext_depr(PDF *p, const char *text, int len, int *outlen,
                                 pdc_bool verbose)
{
    pdf_global_hypertextencoding(p, nullptr);
    return pdf_convert_hypertext(p, text, len, p->hypertextformat, p->hypertextencoding,
                                 p->hypertextcodepage, outlen, verbose);
}

int pdf_get_opt_textlist(PDF *p, const char *keyword, pdc_option_result *resopts, int enc,
                         int codepage, char **text_out, char ***list_out, int saveflags)
{
    pdc_core *pdc = p->pdc;
    char **strings = nullptr;
    int n = pdc_get_optvalues(keyword, resopts, nullptr, &strings);
    if (n == 0)
        return 0;
    pdc_bool isutf8 = pdc_is_lastopt_utf8(resopts);

    if (!(enc >= 0 || enc == pdc_cid || enc == pdc_unicode))
        enc = pdf_find_hypertextencoding(p, "auto", &codepage, pdc_true);

    for (int i = 0; i < n; ++i)
    {
        int format = pdc_tf_bytes;
        int e = enc;
        int cp = codepage;
        if (isutf8 || pdc_is_utf8_bom(strings[i]))
        {
            format = pdc_tf_utf8;
            e = pdc_invalidenc;
        }
        else if (enc == pdc_unicode && codepage == 0)
        {
            format = pdc_tf_utf8;
            e = pdc_invalidenc;
        }
        int outlen = 0;
        char *converted =
            pdf_convert_hypertext(p, strings[i], (int) pdc_strlen(strings[i]), format, e, cp,
                                  &outlen, pdc_true);
        pdc_free(pdc, strings[i]);
        strings[i] = converted;
    }

    // registered before the result lets go of the array: a failed registration leaves it
    // to the result, which frees it
    if (saveflags & PDC_SAVE_ALLVALUES2)
        pdf_insert_stringlist(p, strings, n);
    if (saveflags != 0)
        pdc_save_lastopt(resopts, saveflags);
    if (text_out != nullptr)
        *text_out = strings[0];
    if (list_out != nullptr)
        *list_out = strings;
    return n;
}

// ---- API string arguments ----------------------------------------------------------------------

void pdf_prepare_api_string(PDF *p, const char *text, int len, int maxlen,
                            const char **text_out, int *len_out, int *enc_out,
                            int *codepage_out)
{
    pdc_core *pdc = p->pdc;
    if (len < 0 || len > maxlen)
    {
        pdc_error(pdc, 1117, pdc_errprintf(pdc, "%d", len), pdc_errprintf(pdc, "%d", maxlen),
                  nullptr, nullptr);
        return;
    }
    *text_out = text != nullptr ? text : "";
    *len_out = len;
    *enc_out = pdc_invalidenc;
    *codepage_out = 0;

    if (p->usehypertextencoding && len == 0 && !pdc_is_utf8_bom(*text_out))
    {
        int codepage = 0;
        int enc = pdf_global_hypertextencoding(p, &codepage);
        if (enc == pdc_cid && **text_out != 0)
        {
            // the CMap's characters go on as UTF-16 of the host's byte order
            int n = 0;
            const char *be = convert_cmap_text(p, codepage, *text_out, (int) strlen(*text_out), &n);
            if (be == nullptr)
            {
                pdc_rethrow(pdc);
                return;
            }
            pdc_ushort *units = reinterpret_cast<pdc_ushort *>(const_cast<char *>(be));
            const pdc_byte *bytes = reinterpret_cast<const pdc_byte *>(be);
            for (int i = 0; i < n / 2; ++i)
                units[i] = (pdc_ushort) ((bytes[2 * i] << 8) | bytes[2 * i + 1]);
            *text_out = n > 0 ? be : "";
            *len_out = n;
        }
        if (enc == pdc_cid)
        {
            enc = pdc_unicode;
            codepage = 0;
        }
        *enc_out = enc;
        *codepage_out = codepage;
    }
}

char *pdf_convert_name(PDF *p, const char *text, int len, int flags)
{
    const char *t = nullptr;
    int l = 0, enc = 0, cp = 0;
    pdf_prepare_api_string(p, text, len, PDF_MAXNAMELEN, &t, &l, &enc, &cp);
    flags |= PDC_CONV_CALLERMARK | PDC_CONV_TMPALLOC | PDC_CONV_NOBOM;
    if (p->pdc->utf8)
        flags |= PDC_CONV_ISUTF8;
    return pdc_convert_name_ext(p->pdc, t, l, enc, cp, flags);
}

char *pdf_convert_filename(PDF *p, const char *text, int len, int flags)
{
    const char *t = nullptr;
    int l = 0, enc = 0, cp = 0;
    pdf_prepare_api_string(p, text, len, PDF_MAXFILENAMELEN, &t, &l, &enc, &cp);
    flags |= PDC_CONV_CALLERMARK | PDC_CONV_TMPALLOC | PDC_CONV_NOBOM;
    return pdc_convert_filename_ext(p->pdc, t, l, "filename", enc, cp, flags);
}

void pdf_add_resource_param(PDF *p, int category, const char *value)
{
    const char *t = nullptr;
    int l = 0, enc = 0, cp = 0;
    pdf_prepare_api_string(p, value, 0, PDF_MAXFILENAMELEN, &t, &l, &enc, &cp);
    if (l > 0)
    {
        // UTF-16 from a CMap: the resource list takes it as UTF-8
        t = pdc_utf16_to_utf8(p->pdc, t, l, PDC_CONV_CALLERMARK | PDC_CONV_NOBOM | PDC_CONV_INRING,
                              nullptr);
        pdc_add_resource_ext(p->pdc, category, t, "", pdc_invalidenc, 0, PDC_CONV_ISUTF8);
        return;
    }
    pdc_add_resource_ext(p->pdc, category, t, "", enc, cp, 0);
}

// ---- container names -------------------------------------------------------------------------

int pdf_check_foldername(PDF *p, const char *optname, const char *name, pdc_bool verbose)
{
    pdc_core *pdc = p->pdc;
    size_t nbytes = name != nullptr ? strlen(name) : 0;
    const pdc_utf32 *chars = nullptr;
    int count = 0;

    // characters first, counted as UTF-8 sequences begin; only a count in range is worth
    // converting, and the conversion then also refuses bytes that are no UTF-8 at all
    if (nbytes > 0)
    {
        count = (int) (nbytes < 0x7fffffff ? nbytes : 0x7fffffff);
        for (size_t i = 0; i < nbytes; ++i)
            if (((unsigned char) name[i] & 0xC0) == 0x80)
                --count;
    }
    if (count >= 1 && count <= 255)
    {
        int oututf = pdc_tf_utf32;
        pdc_byte *out = nullptr;
        int outlen = 0;
        if (pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr, (const pdc_byte *) name,
                               (int) nbytes, &oututf, nullptr, &out, &outlen,
                               PDC_CONV_NOBOM | PDC_CONV_TMPALLOC | PDC_CONV_NOLOG,
                               verbose) != 0)
            return 0;
        chars = (const pdc_utf32 *) out;
        count = outlen / 4;
    }

    int errnum = 0;
    if (count < 1 || count > 255)
    {
        errnum = 1476;
        pdc_set_errmsg(pdc, errnum, optname, pdc_errprintf(pdc, "%d", count), nullptr,
                       nullptr);
    }
    else
    {
        pdc_bool noslash = pdc_strcmp(optname, "foldername") == 0;
        for (int i = 0; i < count && errnum == 0; ++i)
        {
            pdc_utf32 c = chars[i];
            if (c == '\\' || c == '|' || c == '<' || c == '>' || c == '"' || c == '*' ||
                c == ':' || (c == '/' && noslash))
                errnum = 1474;
        }
        if (errnum == 0 && chars[count - 1] == '.')
            errnum = 1478;
        if (errnum != 0)
            pdc_set_errmsg(pdc, errnum, optname, nullptr, nullptr, nullptr);
    }
    if (errnum == 0)
        return 1;
    if (verbose)
        pdc_rethrow(pdc);
    return 0;
}
