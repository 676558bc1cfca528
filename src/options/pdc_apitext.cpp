// The fixed conversions built on the text converter: names, PDF text strings, the API's
// Unicode conversions and the general conversion call with its option list.
#include <limits.h>
#include <string.h>

#include "options/pdc_convert.h"
#include "options/pdc_optlist.h"

// Builds the fixed text conversions on top of pdc_convert_string: each function picks input
// format, encoding vector, convert record and flags, then hands the work to that one converter.
// The output format goes in by address and is read back, because the converter may change it; the
// API calls record it in pdc->lastoutformat. The calls for names and PDF strings return memory the
// caller owns. The API conversions go through api_convert, which can place the result in the ring,
// and the general call parses an option list before it converts and stores in the ring.
const pdc_keyword_entry pdc_errpol_keylist[] = {
    {"return", PDC_ERRPOL_RETURN},
    {"exception", PDC_ERRPOL_EXCEPTION},
    {nullptr, 0},
};

// The values are converter flags rather than an enumeration, so the chosen one can be combined
// directly into the flag word. "optimize" sets two bits at once: a mark, together with the 7-bit
// attempt.
const pdc_keyword_entry pdc_bom_keylist[] = {
    {"none", PDC_CONV_NOBOM},
    {"keep", PDC_CONV_AUTOBOM},
    {"add", PDC_CONV_WITHBOM},
    {"optimize", PDC_CONV_WITHBOM | PDC_CONV_TRY7BIT},
    {nullptr, 0},
};

namespace
{

// Shared by the option list, the input format and the orderings of the UTF-16 calls. Two names may
// map to one value, as for pdc_tf_utf16; looking up a name from a value is used only for messages.
constexpr pdc_keyword_entry textformat_keylist[] = {
    {"undefined", pdc_tf_undefined}, {"auto", pdc_tf_auto},       {"auto2", pdc_tf_auto2},
    {"bytes", pdc_tf_bytes},         {"bytes2", pdc_tf_bytes2},   {"utf8", pdc_tf_utf8},
    {"utf16", pdc_tf_utf16},         {"utf16be", pdc_tf_utf16be}, {"utf16le", pdc_tf_utf16le},
    {"utf32", pdc_tf_utf32},         {"", pdc_tf_utf16},          {nullptr, 0},
};
static_assert(pdc_keytable_ok(textformat_keylist));

// The names must match those passed to pdc_get_optvalues in pdc_convert_to_unicode. The lower
// bound of "font" is 0, so the preset -1 there can only mean that no font was given.
constexpr pdc_option_def pdc_convert_to_unicode_options[] = {
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdc_errpol_keylist, 0},
    {"outputformat", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, textformat_keylist,
     0},
    {"escapesequence", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"charref", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"bom", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdc_bom_keylist, 0},
    {"inflate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"trycodepages", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, (double)INT_MAX, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdc_convert_to_unicode_options));

// Terminated for every output format (four zero bytes).
const char empty_text[4] = {0, 0, 0, 0};

// Buffers come from two allocators, and the flags used for the conversion tell which. Pass the
// same flags here that were passed to the converter, or the buffer goes to the wrong one.
void free_result(pdc_core *pdc, void *mem, int flags)
{
    if (flags & PDC_CONV_TMPALLOC)
        pdc_free_tmp(pdc, mem);
    else
        pdc_free(pdc, mem);
}

// The range test relies on the UTF-16 formats lying next to each other in the enumeration, from
// pdc_tf_utf16 to pdc_tf_utf16le. The result is the size in bytes of one zero unit.
int terminator_size(int fmt)
{
    return fmt == pdc_tf_utf32 ? 4 : (fmt >= pdc_tf_utf16 && fmt <= pdc_tf_utf16le) ? 2 : 1;
}

int textformat_ci(const char *word)
{
    return pdc_get_keycode_ci(word, textformat_keylist);
}

// One of the API's conversions: the result in the ring under PDC_CONV_INRING, else owned by
// the caller.
const char *api_convert(pdc_core *pdc, int infmt, const char *text, int len, int outfmt,
                        int convflags, int callerflags, int *size)
{
    if (callerflags & PDC_CONV_INRING)
        convflags &= ~PDC_CONV_TMPALLOC; // the ring takes over a heap buffer
    pdc_byte *out = nullptr;
    int outlen = 0;
    // The converter receives the address of outfmt, so the lines below must use the value it
    // leaves there, both for lastoutformat and for the size of the terminator.
    pdc_convert_string(pdc, infmt, 0, nullptr, nullptr, (const pdc_byte *)text, len, &outfmt,
                       nullptr, &out, &outlen, convflags, pdc_true);
    pdc->lastoutformat = outfmt;
    if (size != nullptr)
        *size = outlen;
    // The reported length leaves out the terminator, but the ring has to keep it. A UTF-16 result
    // of 3 units has outlen 6 and is stored with 6 + 2 = 8 bytes.
    if (callerflags & PDC_CONV_INRING)
        return pdc_bsrb_store(pdc, (char *)out, (size_t)outlen + (size_t)terminator_size(outfmt));
    return (const char *)out;
}

// A cleared record with a glyph-check mode and a replacement character.
void init_record(pdc_convert_record *conv, int glyphcheck, int replacechar)
{
    pdc_clear_convert_record(conv);
    conv->glyphcheck = glyphcheck;
    conv->replacechar = replacechar;
}

// Has to run before the text is measured, since strlen cannot take a null pointer. The name of the
// parameter goes into the message.
void check_text(pdc_core *pdc, const char *text, const char *name)
{
    if (text == nullptr)
        pdc_error(pdc, 1100, name, nullptr, nullptr, nullptr);
}

} // namespace

// ---- names
// ----------------------------------------------------------------------------------------

char *pdc_convert_name_ext(pdc_core *pdc, const char *name, int len, int enc, int codepage,
                           int flags)
{
    // A null name gives a null result without an error.
    if (name == nullptr)
        return nullptr;

    // A positive len means UTF-16 input with len bytes, whatever enc says. Only without a length
    // are the marks, the flags and enc looked at to find the form of the name.
    int infmt = pdc_tf_utf16;
    pdc_encoding_vector *ev = nullptr;
    int textlen = len;
    if (len <= 0)
    {
        if ((flags & PDC_CONV_ISUTF8) || pdc_is_utf8_bom(name))
        {
            // A name that is already UTF-8 is copied, not converted. Its mark is dropped unless
            // the caller asked for one.
            if (!(flags & PDC_CONV_WITHBOM))
                flags |= PDC_CONV_NOBOM;
            if (!(flags & PDC_CONV_NOUTF8CHECK) &&
                !pdc_check_utf8(pdc, name, strlen(name), nullptr))
            {
                // Number -1 carries no text of its own; it raises the message that was set before.
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
                return nullptr;
            }
            // The caller mark is taken out for the copy only. The converted path further down
            // passes it on to the converter.
            return pdc_strdup_ext(pdc, name, flags & ~PDC_CONV_CALLERMARK, "pdc_convert_name_ext");
        }
        if (enc == pdc_unicode)
        {
            // UTF-16 text may hold zero bytes inside its units, so strlen would stop early, for
            // example after the first byte of a little-endian "A".
            textlen = (int)pdc_wstrlen(name);
        }
        else
        {
            infmt = pdc_tf_bytes;
            textlen = (int)strlen(name);
            // Any negative encoding other than pdc_unicode falls back to the host encoding. The
            // lookup also fills codepage, which is passed to the converter below and to the
            // message. If it still finds no vector, ev stays null.
            if (enc < 0)
                enc = pdc_get_encoding(pdc, "host", &codepage, pdc_true);
            if (enc >= 0)
                ev = pdc_get_encoding_vector(pdc, enc);
        }
    }

    // The caller's flags stay in force, including the one that selects the allocator. Character
    // references and escape sequences follow the settings of the document object, not the
    // arguments.
    int convflags = flags | PDC_CONV_TRY7BIT | PDC_CONV_NAME;
    if (pdc->charref)
        convflags |= PDC_CONV_CHARREF;
    if (pdc->escapesequence)
        convflags |= PDC_CONV_ESCAPESEQUENCE;

    pdc_convert_record conv;
    // Byte input may hold codes without a Unicode value; these become '?' and are counted in
    // conv.errcount. UTF-16 input is converted without this check.
    if (infmt == pdc_tf_bytes)
        init_record(&conv, PDC_GLYPHCHECK_REPLACE, '?');
    else
        init_record(&conv, PDC_GLYPHCHECK_NONE, 0);

    int outfmt = pdc_tf_utf8;
    pdc_byte *out = nullptr;
    pdc_convert_string(pdc, infmt, infmt == pdc_tf_bytes ? codepage : 0, ev, &conv,
                       (const pdc_byte *)name, textlen, &outfmt, nullptr, &out, nullptr, convflags,
                       pdc_true);

    // A file name with replaced characters would name a different file, so a single replacement is
    // enough to refuse it. The buffer is released first, as it is not returned.
    if ((flags & PDC_CONV_FILENAME) && !(flags & PDC_CONV_NOUTF8CHECK) && conv.errcount > 0)
    {
        free_result(pdc, out, convflags);
        pdc_error(pdc, 1051, name, pdc_get_encoding_name(pdc, enc, codepage), nullptr, nullptr);
        return nullptr;
    }
    return (char *)out;
}

char *pdc_convert_name(pdc_core *pdc, const char *name, int len, int flags)
{
    // pdc_invalidenc leaves the choice of encoding to the extended call.
    return pdc_convert_name_ext(pdc, name, len, pdc_invalidenc, 0, flags);
}

// ---- PDF text strings
// -----------------------------------------------------------------------------

char *pdc_to_pdftextstring(pdc_core *pdc, const char *text, int len, int *outlen)
{
    if (len <= 0)
    {
        *outlen = 0;
        // An empty text still gives an allocated string, so the caller can free the result in the
        // same way in all cases.
        return pdc_strdup2(pdc, "", 0);
    }
    int infmt = pdc_tf_bytes;
    int codepage = 0;
    pdc_encoding_vector *inev = nullptr;
    // The marks are looked for only inside the text: it may end right after its first byte.
    if (len >= 3 && pdc_is_utf8_bom(text))
    {
        infmt = pdc_tf_utf8;
    }
    else if (len >= 2 && (pdc_byte)text[0] == 0xFE && (pdc_byte)text[1] == 0xFF)
    {
        *outlen = len;
        // Text with the UTF-16BE mark is already a valid form of a PDF text string and is copied
        // as it stands, mark included.
        return pdc_strdup2(pdc, text, (size_t)len);
    }
    else
    {
        // Text without a mark is read in the "auto" encoding. If the lookup gives no vector, inev
        // stays null and the codepage alone describes the bytes.
        int enc = pdc_get_encoding(pdc, "auto", &codepage, pdc_true);
        if (enc >= 0)
            inev = pdc_get_encoding_vector(pdc, enc);
    }

    return pdc_make_pdftext(pdc, infmt, codepage, inev, text, len, outlen);
}

char *pdc_make_pdftext(pdc_core *pdc, int infmt, int codepage, pdc_encoding_vector *inev,
                       const char *text, int len, int *outlen)
{
    // The first attempt offers PDFDocEncoding as an 8-bit target. outfmt tells afterwards which
    // form was reached: if it is still pdc_tf_utf16be, the text did not fit into 8 bits.
    pdc_encoding_vector *pdfdoc = pdc_get_encoding_vector(pdc, pdc_pdfdoc);
    int outfmt = pdc_tf_utf16be;
    pdc_byte *out = nullptr;
    pdc_convert_string(pdc, infmt, codepage, inev, nullptr, (const pdc_byte *)text, len, &outfmt,
                       pdfdoc, &out, outlen,
                       PDC_CONV_HYPERTEXT | PDC_CONV_WITHBOM | PDC_CONV_TRY8BIT, pdc_true);
    // PDFDocEncoding bytes that begin with the marks of UTF-16BE (FE FF, "þÿ") or UTF-8
    // (EF BB BF, "ï»¿") would be read as that encoding: such a text goes UTF-16BE.
    const pdc_byte *o = out;
    if (out != nullptr && outfmt != pdc_tf_utf16be &&
        ((*outlen >= 2 && o[0] == 0xFE && o[1] == 0xFF) ||
         (*outlen >= 3 && o[0] == 0xEF && o[1] == 0xBB && o[2] == 0xBF)))
    {
        // The first buffer is freed before the second run replaces it. The second run passes
        // neither the 8-bit flag nor the PDFDocEncoding vector, so the result cannot fall back to
        // the ambiguous bytes, and outlen is written anew.
        pdc_free(pdc, out);
        out = nullptr;
        outfmt = pdc_tf_utf16be;
        pdc_convert_string(pdc, infmt, codepage, inev, nullptr, (const pdc_byte *)text, len,
                           &outfmt, nullptr, &out, outlen,
                           PDC_CONV_HYPERTEXT | PDC_CONV_WITHBOM, pdc_true);
    }
    return (char *)out;
}

char *pdc_convert_pdftextstring(pdc_core *pdc, const char *text, int len, int textformat, int flags,
                                int *outlen)
{
    const pdc_byte *t = (const pdc_byte *)text;
    // Both tests check the length first, so a text of 0 or 1 bytes is never read beyond its end.
    const bool be = len >= 2 && t[0] == 0xFE && t[1] == 0xFF;
    const bool le = len >= 2 && t[0] == 0xFF && t[1] == 0xFE;
    int infmt;
    pdc_encoding_vector *inev = nullptr;
    // The order of the tests matters. With PDC_CONV_UTF16BOMONLY anything without a UTF-16 mark is
    // UTF-8; PDC_CONV_ISUTF8 then wins over any mark found in the bytes; only after these do the
    // marks decide. What remains is PDFDocEncoding.
    if (flags & PDC_CONV_UTF16BOMONLY)
        infmt = be ? pdc_tf_utf16be : le ? pdc_tf_utf16le : pdc_tf_utf8;
    else if (flags & PDC_CONV_ISUTF8)
        infmt = pdc_tf_utf8;
    else if (len >= 3 && pdc_is_utf8_bom(text))
        infmt = pdc_tf_utf8;
    else if (be || le)
        infmt = be ? pdc_tf_utf16be : pdc_tf_utf16le;
    else
    {
        infmt = pdc_tf_bytes;
        inev = pdc_get_encoding_vector(pdc, pdc_pdfdoc);
    }

    pdc_convert_record conv;
    // Codes without a Unicode value become the replacement character, so a damaged string still
    // gives readable text.
    init_record(&conv, PDC_GLYPHCHECK_REPLACE, PDC_UNICODE_REPLCHAR);

    int outfmt = textformat;
    pdc_byte *out = nullptr;
    // Backslashes in a finished PDF string are ordinary characters, so escape handling is skipped
    // whatever the caller's flags say. The result carries no mark.
    pdc_convert_string(pdc, infmt, 0, inev, &conv, t, len, &outfmt, nullptr, &out, outlen,
                       flags | PDC_CONV_SKIPESCAPE | PDC_CONV_NOBOM, pdc_true);
    return (char *)out;
}

pdc_bool pdc_is_valid_textstring(pdc_core *pdc, const char *text, int len)
{
    // Without a length the text is a C text: it ends at its first zero byte, also when it
    // begins like UTF-16.
    const size_t n = len > 0 ? (size_t)len : strlen(text);
    int infmt = pdc_tf_undefined;
    if (n >= 3 && pdc_is_utf8_bom(text))
        infmt = pdc_tf_utf8;
    else if (n >= 2 && (pdc_byte)text[0] == 0xFE && (pdc_byte)text[1] == 0xFF)
        infmt = pdc_tf_utf16be;
    else if (n >= 2 && (pdc_byte)text[0] == 0xFF && (pdc_byte)text[1] == 0xFE)
        infmt = pdc_tf_utf16le;

    // Text without a mark is valid as long as it has no zero byte within the given length. Without
    // a length it ends at the first zero, so there is nothing left to find.
    if (infmt == pdc_tf_undefined)
        return len <= 0 || memchr(text, 0, (size_t)len) == nullptr;

    // The converter takes an int length, so a longer text is refused before the narrowing below
    // could change its value.
    if (n > (size_t)INT_MAX)
        return pdc_false;
    len = (int)n;
    pdc_convert_record conv;
    init_record(&conv, PDC_GLYPHCHECK_ERROR, PDC_UNICODE_REPLCHAR);
    int outfmt = pdc_tf_utf16;
    pdc_byte *out = nullptr;
    // The text is converted only to see whether that succeeds, in error mode but without raising
    // anything; the result itself is thrown away.
    if (pdc_convert_string(
            pdc, infmt, 0, nullptr, &conv, (const pdc_byte *)text, len, &outfmt, nullptr, &out,
            nullptr, PDC_CONV_CHARCHECK | PDC_CONV_SKIPESCAPE | PDC_CONV_NOBOM, pdc_false) != 0)
        return pdc_false;
    pdc_free(pdc, out);
    return pdc_true;
}

// ---- the API's Unicode conversions
// ----------------------------------------------------------------

int pdc_get_utf16_ordering(pdc_core *pdc, const char *ordering, int *flags)
{
    // The whole string is tried as one format name first. Only if that fails is it split into
    // words, so that "utf16le inflate" gives pdc_tf_utf16le and sets the inflate flag.
    int fmt = textformat_ci(ordering);
    if (fmt == PDC_KEY_NOTFOUND)
    {
        char **items = nullptr;
        int n = pdc_split_stringlist(pdc, ordering, nullptr, 0, &items);
        const char *last = nullptr;
        for (int i = 0; i < n; ++i)
        {
            if (pdc_stricmp(items[i], "inflate") == 0)
            {
                // Callers that have no use for inflating pass null for flags; the word is then
                // accepted but has no effect.
                if (flags != nullptr)
                    *flags |= PDC_CONV_INFLATE;
            }
            else
            {
                // If several format words are given, the last one counts.
                last = items[i];
            }
        }
        // "inflate" alone leaves last null and means plain UTF-16. A string without any word
        // becomes "not found" below and is reported as an error.
        fmt = last != nullptr ? textformat_ci(last) : pdc_tf_utf16;
        if (n == 0)
            fmt = PDC_KEY_NOTFOUND;
        pdc_cleanup_split_stringlist(pdc, items);
    }
    if (fmt != pdc_tf_utf16 && fmt != pdc_tf_utf16be && fmt != pdc_tf_utf16le)
    {
        pdc_error(pdc, 1110, "format", ordering, nullptr, nullptr);
        return pdc_tf_utf16;
    }
    return fmt;
}

const char *pdc_utf16_to_utf8(pdc_core *pdc, const char *utf16string, int len, int flags, int *size)
{
    check_text(pdc, utf16string, "utf16string");
    return api_convert(pdc, pdc_tf_utf16, utf16string, len, pdc_tf_utf8, flags, flags, size);
}

const char *pdc_utf32_to_utf8(pdc_core *pdc, const char *utf32string, int len, int flags, int *size)
{
    check_text(pdc, utf32string, "utf32string");
    return api_convert(pdc, pdc_tf_utf32, utf32string, len, pdc_tf_utf8, flags, flags, size);
}

const char *pdc_utf8_to_utf16(pdc_core *pdc, const char *utf8string, const char *ordering,
                              int flags, int *size)
{
    check_text(pdc, utf8string, "utf8string");
    int outfmt = pdc_tf_utf16;
    // A copy, because the ordering may add bits. api_convert still needs the caller's own flags to
    // decide where the result goes.
    int convflags = flags;
    if (ordering != nullptr && *ordering != 0)
    {
        outfmt = pdc_get_utf16_ordering(pdc, ordering, &convflags);
        // An explicit byte order gets a mark, so a reader can tell it from the bytes alone. Plain
        // "utf16" has none added here.
        if (outfmt != pdc_tf_utf16)
            convflags |= PDC_CONV_WITHBOM;
    }
    return api_convert(pdc, pdc_tf_utf8, utf8string, (int)strlen(utf8string), outfmt, convflags,
                       flags, size);
}

const char *pdc_utf8_to_utf32(pdc_core *pdc, const char *utf8string, const char *ordering,
                              int flags, int *size)
{
    check_text(pdc, utf8string, "utf8string");
    int convflags = flags;
    // Only the single word "inflate", in any case, has an effect; any other ordering is ignored
    // without an error.
    if (ordering != nullptr && pdc_stricmp(ordering, "inflate") == 0)
        convflags |= PDC_CONV_INFLATE;
    return api_convert(pdc, pdc_tf_utf8, utf8string, (int)strlen(utf8string), pdc_tf_utf32,
                       convflags, flags, size);
}

const char *pdc_utf16_to_utf32(pdc_core *pdc, const char *utf16string, int len,
                               const char *ordering, int flags, int *size)
{
    (void)ordering;
    check_text(pdc, utf16string, "utf16string");
    return api_convert(pdc, pdc_tf_utf16, utf16string, len, pdc_tf_utf32, 0, flags, size);
}

const char *pdc_utf32_to_utf16(pdc_core *pdc, const char *utf32string, int len,
                               const char *ordering, int flags, int *size)
{
    check_text(pdc, utf32string, "utf32string");
    int outfmt = pdc_tf_utf16;
    int convflags = flags;
    if (ordering != nullptr && *ordering != 0)
    {
        // The null pointer means that "inflate" in the ordering is accepted without effect, as
        // UTF-32 input is not inflated here.
        outfmt = pdc_get_utf16_ordering(pdc, ordering, nullptr);
        if (outfmt != pdc_tf_utf16)
            convflags |= PDC_CONV_WITHBOM;
    }
    return api_convert(pdc, pdc_tf_utf32, utf32string, len, outfmt, convflags, flags, size);
}

const char *pdc_utf8_to_apitext(pdc_core *pdc, const char *text)
{
    // The results go to the ring, so the caller does not free them.
    const int flags = PDC_CONV_INRING | PDC_CONV_CALLERMARK;
    if (pdc->apitextformat == pdc_tf_utf16)
        return pdc_utf8_to_utf16(pdc, text, "inflate", flags, nullptr);
    if (pdc->apitextformat == pdc_tf_utf32)
        return pdc_utf8_to_utf32(pdc, text, "inflate", flags, nullptr);
    // No conversion is needed for UTF-8: the argument itself is returned and lives only as long as
    // the caller's text. lastoutformat is set here because api_convert is not run.
    pdc->lastoutformat = pdc_tf_utf8;
    return text;
}

// ---- the general conversion call
// ------------------------------------------------------------------

const char *pdc_convert_to_unicode(pdc_core *pdc, const char *inputformat, const char *text,
                                   int len, int *outlen, const char *optlist,
                                   pdc_convert_record *conv, int errpol, int *highsize)
{
    // Cleared before the first check, so each early return leaves a length of 0.
    if (outlen != nullptr)
        *outlen = 0;
    if (inputformat == nullptr || *inputformat == 0)
    {
        pdc_error(pdc, 1100, "inputformat", nullptr, nullptr, nullptr);
        return empty_text;
    }
    len = pdc_check_text_length(pdc, &text, len, INT_MAX);

    // only C++ of the Unicode-capable languages takes every output form
    const bool restricted = pdc->unicaplang && pdc_strcmp(pdc->binding, "C++") != 0;
    int outfmt = pdc_tf_utf16;
    int bom = PDC_CONV_NOBOM;
    pdc_bool escapes = pdc->escapesequence;
    pdc_bool charref = pdc->charref;
    pdc_bool inflate = pdc_false;
    pdc_bool trycodepages = pdc_false;
    int font = -1;
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *res =
            pdc_parse_optionlist(pdc, optlist, pdc_convert_to_unicode_options, pdc_true);
        // a forced policy is not the call's to change
        if (errpol != PDC_ERRPOL_FORCED)
            pdc_get_optvalues("errorpolicy", res, &errpol, nullptr);
        // The comparison relies on the order of the enumeration: formats below pdc_tf_utf8 name
        // input forms only. A restricted binding accepts nothing but pdc_tf_utf16.
        if (pdc_get_optvalues("outputformat", res, &outfmt, nullptr) &&
            (outfmt < pdc_tf_utf8 || (restricted && outfmt != pdc_tf_utf16)))
        {
            pdc_error(pdc, 1414, "outputformat", pdc_get_keyword(outfmt, textformat_keylist),
                      nullptr, nullptr);
            return empty_text;
        }
        if (pdc_get_optvalues("bom", res, &bom, nullptr) && restricted && bom != PDC_CONV_NOBOM)
        {
            pdc_error(pdc, 1414, "bom", pdc_get_keyword(bom, pdc_bom_keylist), nullptr, nullptr);
            return empty_text;
        }
        pdc_get_optvalues("escapesequence", res, &escapes, nullptr);
        pdc_get_optvalues("charref", res, &charref, nullptr);
        pdc_get_optvalues("inflate", res, &inflate, nullptr);
        pdc_get_optvalues("trycodepages", res, &trycodepages, nullptr);
        pdc_get_optvalues("font", res, &font, nullptr);
        pdc_cleanup_optionlist(pdc, res);
    }
    // Computed after the options, since "errorpolicy" may have changed errpol.
    const bool verbose = errpol != PDC_ERRPOL_RETURN;

    int flags = bom | PDC_CONV_COPYINPUT;
    if (escapes)
        flags |= PDC_CONV_ESCAPESEQUENCE;
    if (inflate)
        flags |= PDC_CONV_INFLATE;
    if (charref)
        flags |= PDC_CONV_CHARREF;
    if (trycodepages)
        flags |= PDC_CONV_TRYCODEPAGES;

    // This lookup is case-sensitive, unlike the one for orderings. Names that are no text format
    // are tried as encodings below; "auto" goes there too, since it needs an encoding for text
    // without a mark.
    int infmt = pdc_get_keycode(inputformat, textformat_keylist);
    int codepage = 0;
    pdc_encoding_vector *inev = nullptr;
    if (infmt != PDC_KEY_NOTFOUND && infmt != pdc_tf_auto)
    {
        if (infmt < pdc_tf_bytes2)
        {
            pdc_error(pdc, 1110, "inputformat", inputformat, nullptr, nullptr);
            return empty_text;
        }
    }
    else
    {
        const bool autofmt = infmt == pdc_tf_auto;
        // Cleared so that a number found after the lookup can only come from the lookup itself.
        pdc_reset_errnum(pdc);
        int enc = pdc_get_encoding(pdc, inputformat, &codepage, verbose);
        if (enc >= 0)
        {
            inev = pdc_get_encoding_vector(pdc, enc);
            // Under "auto" the vector is passed along but the format stays automatic; a named
            // encoding fixes the input to bytes.
            infmt = autofmt ? pdc_tf_auto : pdc_tf_bytes;
        }
        else if (enc == pdc_builtin && font >= 0)
        {
            // The built-in encoding has meaning only together with a font, whose convert record is
            // chosen further down.
            infmt = pdc_tf_bytes;
        }
        else if (enc == pdc_glyphid && font >= 0)
        {
            // Glyph ids are read as 16-bit units; the flag tells the converter that they are not
            // Unicode values.
            infmt = pdc_tf_utf16;
            flags |= PDC_CONV_GLYPHIDS;
        }
        else if (enc == pdc_unicode && codepage > 0)
        {
            // A multi-byte codepage has no encoding vector, so the bytes are described by codepage
            // alone.
            infmt = pdc_tf_bytes;
        }
        else if (enc == pdc_builtin || enc == pdc_glyphid)
        {
            pdc_error(pdc, 1110, "inputformat", inputformat, nullptr, nullptr);
            return empty_text;
        }
        else
        {
            // Under "return" an unknown encoding gives null, which differs from the empty text of
            // the other failures.
            if (errpol == PDC_ERRPOL_RETURN)
                return nullptr;
            if (pdc_get_errnum(pdc) != 0)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            else
                pdc_error(pdc, 1566, inputformat, nullptr, nullptr, nullptr);
            return empty_text;
        }
    }

    // Declared outside the block because conv may point to it until the conversion is done.
    pdc_convert_record own;
    if (conv == nullptr)
    {
        init_record(&own, PDC_GLYPHCHECK_NONE, PDC_UNICODE_REPLCHAR);
        conv = &own;
    }
    // The font's own record takes the place of the one passed in, so that its callbacks resolve
    // the codes and glyph names of that font.
    if (font >= 0 && conv->get_fontconv != nullptr)
    {
        pdc_convert_record *fontconv = conv->get_fontconv(conv->context, font);
        if (fontconv != nullptr)
            conv = fontconv;
    }
    // Set after the exchange so that the record really in use gets the mode. Whatever mode the
    // caller or the font had in it is overwritten.
    conv->glyphcheck = verbose ? PDC_GLYPHCHECK_ERROR : PDC_GLYPHCHECK_REPLACE;

    pdc_byte *out = nullptr;
    int n = 0;
    if (pdc_convert_string(pdc, infmt, codepage, inev, conv, (const pdc_byte *)text, len, &outfmt,
                           nullptr, &out, &n, flags, verbose) != 0)
        return nullptr; // under "return": the message stays readable

    pdc->lastoutformat = outfmt;
    // Taken from the format after the conversion: "optimize" may have ended in another form than
    // the one asked for, with another unit size.
    const int hs = terminator_size(outfmt);
    if (highsize != nullptr)
        *highsize = hs;
    if (outlen != nullptr)
        *outlen = n;
    return pdc_bsrb_store(pdc, (char *)out, (size_t)n + (size_t)hs);
}
