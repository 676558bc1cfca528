// Multibyte code pages, byte-string conversion into UTF-16 and the file-name encoding of
// the locale.
#include "options/pdc_codepage.h"
#include "options/pdc_resource.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>

// ---- tables ----------------------------------------------------------------------------------

pdc_mb_encoding *pdc_new_mb_encoding(pdc_core *pdc, const char *name, int codepage)
{
    // This comes before the first allocation, so a raise here leaves nothing to free.
    pdc_try_room(pdc);
    // The record comes zeroed, so the handler below can delete a half-built encoding: a table that
    // was not reached is still null and pdc_delete_mb_encoding skips it.
    pdc_mb_encoding *volatile mbev =
        (pdc_mb_encoding *)pdc_calloc(pdc, sizeof(pdc_mb_encoding), "pdc_new_mb_encoding");
    mbev->codepage = codepage;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        mbev->apiname = pdc_strdup_ext(pdc, name, 0, "pdc_new_mb_encoding");
        // Code page 936 gets a table of 256 single values and 256 page pointers, while 16777215
        // keeps a null table. Users of the record must test for that, as read_mb_lines and
        // pdc_convert_byte_string do.
        if (codepage < PDC_CODEPAGE_NOTABLE)
            mbev->table =
                (pdc_mb_table *)pdc_calloc(pdc, sizeof(pdc_mb_table), "pdc_new_mb_encoding");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_delete_mb_encoding(pdc, mbev);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return mbev;
}

// One block holds the page record and its values.
static pdc_follpage *new_follpage(pdc_core *pdc, pdc_byte firsttrail)
{
    // A first trail byte of 0x40 gives 256 - 64 = 192 values and 0xFF gives one, so the page is
    // never empty.
    size_t n = 256 - (size_t)firsttrail;
    pdc_follpage *page = (pdc_follpage *)pdc_calloc(
        pdc, sizeof(pdc_follpage) + n * sizeof(pdc_ushort), "pdc_create_follpage");
    page->firsttrail = firsttrail;
    // The values start right behind the record in the same block, so freeing the page frees them
    // too; they must not be freed on their own.
    page->values = (pdc_ushort *)(page + 1);
    return page;
}

// Needs an encoding with a table and a lead byte without a page: the old pointer is overwritten,
// not freed.
pdc_follpage *pdc_create_follpage(pdc_core *pdc, pdc_mb_encoding *mbev, pdc_byte lead,
                                  pdc_byte firsttrail)
{
    // The page is allocated before the table is touched, so a raise cannot leave a byte marked as
    // a lead byte with no page behind it.
    pdc_follpage *page = new_follpage(pdc, firsttrail);
    mbev->table->single[lead] = PDC_MB_LEADBYTE;
    mbev->table->pages[lead] = page;
    return page;
}

// Also takes a record that pdc_new_mb_encoding or read_mb_lines left unfinished. The pages go
// before the table, because the table holds the pointers to them.
void pdc_delete_mb_encoding(pdc_core *pdc, pdc_mb_encoding *mbev)
{
    if (mbev == nullptr)
        return;
    if (mbev->table != nullptr)
    {
        for (pdc_follpage *page : mbev->table->pages)
            pdc_free(pdc, page);
        pdc_free(pdc, mbev->table);
    }
    pdc_free(pdc, mbev->apiname);
    pdc_free(pdc, mbev);
}

// Needs *pos < len and an encoding with a table. With a page starting at 0x40, the bytes 81 40
// read values[0] and leave *pos on the 40, so the caller's own step moves on to the next
// character. The result 0 stands for a character without a value.
pdc_ushort pdc_get_mb_code(const pdc_mb_encoding *mbev, const pdc_byte *bytes, size_t *pos,
                           size_t len)
{
    pdc_byte lead = bytes[*pos];
    // The marker shares the range of the values, so a single byte cannot be mapped to U+FFFC
    // itself: that value is read as a lead byte.
    pdc_ushort uv = mbev->table->single[lead];
    if (uv != PDC_MB_LEADBYTE)
        return uv;
    // The position moves even when the text ends after the lead byte. It then equals len, and a
    // caller looping while pos < len stops.
    ++*pos;
    if (*pos >= len)
        return 0;
    const pdc_follpage *page = mbev->table->pages[lead];
    // A lead byte has no page when a file line gave a single byte the value FFFC. In that case,
    // and for a trail byte below the page, both bytes are consumed and yield one 0.
    if (page == nullptr || bytes[*pos] < page->firsttrail)
        return 0;
    return page->values[bytes[*pos] - page->firsttrail];
}

// ---- code-page files ----------------------------------------------------------------------------

int pdc_mb_codepage_of_name(const char *name)
{
    double number;
    pdc_sint32 whole, codepage;
    // Any two characters may precede the number: "cp936" is read from its third character as 936.
    // A name that is a number as a whole is refused first, or "12345" would count as code page
    // 345.
    if (strlen(name) < 3 || pdc_str2double(name, &number) || pdc_str2integer(name, 0, &whole) ||
        !pdc_str2integer(name + 2, 0, &codepage))
        return 0;
    return codepage > 0 ? codepage : 0;
}

// Carries the arguments of pdc_read_mb_encoding through the untyped pointer of pdc_parse_textfile.
// It lives on that function's stack, so parse_mb_file must not keep the pointer.
struct mb_file_request
{
    const char *name;
    int codepage;
};

// Two untyped pointers arrive here: `opaque` belongs to the line source and is handed on with
// `next`, while `arg` is the mb_file_request.
static void *parse_mb_file(pdc_core *pdc, const char *path, pdc_bool, pdc_textline_source next,
                           void *opaque, void *arg)
{
    const mb_file_request *req = static_cast<const mb_file_request *>(arg);
    if (strcmp(path, req->name) != 0)
        pdc_logg_cond(pdc, 1, trc_encoding, "\tEncoding \"%s\"\n", req->name);
    pdc_logg_cond(pdc, 1, trc_encoding, "\tRead multibyte-encoding file \"%s\"\n", path);
    return pdc_parse_mb_lines(pdc, req->name, req->codepage, path, next, opaque);
}

pdc_mb_encoding *pdc_read_mb_encoding(pdc_core *pdc, const char *name, const char *filename,
                                      int *codepage)
{
    *codepage = 0;
    mb_file_request req = {name, pdc_mb_codepage_of_name(name)};
    // A name without a code-page number ends here, before any file is looked for, and leaves
    // *codepage at 0.
    if (req.codepage == 0)
        return nullptr;

    // Declared outside the block below because filename may point into it until the parse has
    // ended.
    char txtname[PDC_FILENAMELEN];
    if (filename == nullptr)
    {
        pdc_file_concat_buf(pdc, txtname, nullptr, name, ".txt");
        filename = txtname;
    }
    pdc_mb_encoding *mbev = static_cast<pdc_mb_encoding *>(pdc_parse_textfile(
        pdc, filename, "double-byte encoding ", 0, nullptr, nullptr, parse_mb_file, &req));
    if (mbev != nullptr)
        *codepage = mbev->codepage;
    return mbev;
}

// Reads the lines into mbev; a syntax error leaves its line in *badline. May raise.
static void read_mb_lines(pdc_core *pdc, pdc_mb_encoding *mbev, const char *line,
                          pdc_line_source next, void *opaque, const char **badline)
{
    pdc_mb_table *tab = mbev->table;
    // The caller has already fetched the first line to find out whether there is one, so the loop
    // handles a line before it asks for the next. Blank lines count in lineno too.
    for (int lineno = 1; line != nullptr; line = next(opaque), ++lineno)
    {
        // the tokens are read before anything can raise, so the list needs no try level
        char **tok = nullptr;
        int n = pdc_split_stringlist(pdc, line, nullptr, 0, &tok);
        pdc_ushort code = 0, uv = 0;
        // A line holds one or two tokens: "8140 3000" sets a value, and "80" alone leaves uv at 0.
        // An encoding without a table fails here as well, so tab is not null further down.
        bool ok = n <= 2 && tab != nullptr &&
                  (n == 0 || pdc_str2integer(tok[0], PDC_ENC_HEX16, &code)) &&
                  (n < 2 || pdc_str2integer(tok[1], PDC_ENC_HEX16, &uv));
        // The list is released before the result is acted on, so neither the early exits nor a
        // raise further down can leak it. The tokens must not be used after this.
        pdc_cleanup_split_stringlist(pdc, tok);
        if (n == 0)
            continue;
        if (!ok)
        {
            *badline = line;
            break;
        }
        // Codes up to 0xFF are single bytes. A larger one is split: 0x8140 has lead byte 0x81 and
        // trail byte 0x40.
        if (code < 256)
        {
            tab->single[code] = uv;
        }
        else
        {
            pdc_byte lead = (pdc_byte)(code >> 8);
            pdc_byte trail = (pdc_byte)(code & 0xFF);
            pdc_follpage *page = tab->pages[lead];
            if (page == nullptr)
            {
                // The first trail byte seen becomes the start of the page, so a file in ascending
                // order needs one allocation for each lead byte.
                page = pdc_create_follpage(pdc, mbev, lead, trail);
            }
            else if (trail < page->firsttrail)
            {
                // codes out of order: the page grows down to this trail byte
                pdc_follpage *wider = new_follpage(pdc, trail);
                // When a page from 0x80 grows down to 0x40, its 128 values move to index 64 and
                // up. The 64 new places stay zero until lines fill them.
                memcpy(wider->values + (page->firsttrail - trail), page->values,
                       (size_t)(256 - page->firsttrail) * sizeof(pdc_ushort));
                // The old page stays in the table until its values are copied, so a raise while
                // allocating the wider one loses nothing.
                pdc_free(pdc, page);
                tab->pages[lead] = page = wider;
            }
            // Set again for each two-byte line, because a one-byte line for the same lead byte in
            // between overwrites the marker.
            tab->single[lead] = PDC_MB_LEADBYTE;
            page->values[trail - page->firsttrail] = uv;
        }
        pdc_logg_cond(pdc, 3, trc_encoding, "\t\tline %03d: code=%04X -> U+%04X\n", lineno,
                      (unsigned)code, (unsigned)uv);
    }
}

pdc_mb_encoding *pdc_parse_mb_lines(pdc_core *pdc, const char *name, int codepage, const char *path,
                                    pdc_line_source next, void *opaque)
{
    const char *line = next(opaque);
    if (line == nullptr)
        return nullptr;

    // Volatile because it is assigned between setjmp and a possible jump back; the handler could
    // otherwise see an old value. It is still null if pdc_new_mb_encoding itself raised.
    pdc_mb_encoding *volatile mbev = nullptr;
    const char *volatile badline = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        mbev = pdc_new_mb_encoding(pdc, name, codepage);
        read_mb_lines(pdc, mbev, line, next, opaque, (const char **)&badline);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_delete_mb_encoding(pdc, mbev);
        pdc_rethrow(pdc);
        return nullptr;
    }
    if (badline != nullptr)
    {
        // The line is not copied by read_mb_lines, which stops reading at it, so the message has
        // to be built before the source is asked for more. It shows at most 256 characters.
        pdc_set_errmsg(pdc, 1551, path, pdc_errprintf(pdc, "%.256s", badline), nullptr, nullptr);
        pdc_delete_mb_encoding(pdc, mbev);
        return nullptr;
    }
    return mbev;
}

// ---- byte strings ------------------------------------------------------------------------------

pdc_bool pdc_convert_byte_string(pdc_core *pdc, const char *encoding, int *codepage,
                                 pdc_convert_record *conv, const char *text, size_t len,
                                 pdc_utf16 **outbuf, size_t *outlen, int flags)
{
    if (len == 0)
        len = strlen(text);
    // An empty text returns false without recording an error, so a caller cannot count on finding
    // a message after every failure.
    if (len == 0)
        return pdc_false;

    pdc_encoding_vector *ev = nullptr;
    pdc_mb_encoding *mbev = nullptr;
    if (*codepage == 0)
    {
        int enc = pdc_get_encoding(pdc, encoding, codepage, pdc_false);
        // A negative code together with a code page is a success: the name stands for a multibyte
        // code page and the table lookup below takes over.
        if (enc < 0 && *codepage == 0)
        {
            // An error that the lookup has already recorded is more precise and is kept.
            if (pdc_get_errnum(pdc) == 0)
                pdc_set_errmsg(pdc, 1566, encoding, nullptr, nullptr, nullptr);
            return pdc_false;
        }
        if (enc >= 0)
            ev = pdc_get_encoding_vector(pdc, enc);
    }
    if (ev == nullptr)
    {
        pdc_logg_cond(pdc, 3, trc_convert, "\t\t\tconverting according codepage \"%s\"\n",
                      pdc_get_encoding_name(pdc, pdc_unicode, *codepage));
        mbev = pdc_find_mb_encoding(pdc, *codepage);
        if (mbev == nullptr || mbev->table == nullptr)
        {
            pdc_set_errmsg(pdc, 1553, pdc_errprintf(pdc, "%d", *codepage), nullptr, nullptr,
                           nullptr);
            return pdc_false;
        }
    }

    // every byte gives at most one unit
    pdc_utf16 *work = (pdc_utf16 *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, len, sizeof(pdc_utf16), "pdc_convert_byte_string"),
        "pdc_convert_byte_string", nullptr, nullptr);
    const pdc_byte *bytes = (const pdc_byte *)text;
    size_t n = 0;
    // pdc_get_mb_code may advance pos itself: with 81 40 as a pair, the bytes 81 40 41 take two
    // rounds and give two units.
    for (size_t pos = 0; pos < len; ++pos)
    {
        pdc_byte byte = bytes[pos];
        pdc_ushort uv = mbev != nullptr ? pdc_get_mb_code(mbev, bytes, &pos, len) : ev->codes[byte];
        // Without a record a value of 0 is stored as it is. With one, it goes through the glyph
        // check, even when it comes from a zero byte in the text.
        if (uv != 0 || conv == nullptr)
        {
            work[n++] = uv;
            continue;
        }
        switch (conv->glyphcheck)
        {
        case PDC_GLYPHCHECK_ERROR:
            if (mbev != nullptr)
                pdc_set_errmsg(pdc, 1506, pdc_errprintf(pdc, "cp%d", *codepage), nullptr, nullptr,
                               nullptr);
            else
                pdc_set_errmsg(pdc, 1556, pdc_errprintf(pdc, "x%02X", byte), encoding, nullptr,
                               nullptr);
            pdc_free_tmp(pdc, work);
            return pdc_false;
        case PDC_GLYPHCHECK_REPLACE:
            conv->errcount++;
            work[n++] = (pdc_utf16)conv->replacechar;
            break;
        case PDC_GLYPHCHECK_DROP:
            break;
        default:
            work[n++] = 0;
        }
    }

    size_t nbytes = 2 * n;
    // The size is counted in bytes, not units: three units need 6 bytes, so a caller's buffer of 4
    // is refused. No terminator is added to a caller's buffer.
    if (*outlen != 0)
    {
        if (nbytes > *outlen)
        {
            pdc_set_errmsg(pdc, 1934, pdc_errprintf(pdc, "%zu", *outlen), nullptr, nullptr,
                           nullptr);
            pdc_free_tmp(pdc, work);
            return pdc_false;
        }
    }
    else
    {
        // a text whose characters were all dropped still gets a (terminated) buffer
        size_t size = nbytes > 0 ? nbytes : 2;
        *outbuf = (pdc_utf16 *)((flags & PDC_CONV_TMPALLOC)
                                    ? pdc_calloc_tmp(pdc, size, "pdc_convert_byte_string", nullptr,
                                                     nullptr)
                                    : pdc_calloc(pdc, size, "pdc_convert_byte_string"));
    }
    // A caller's buffer is written only here, after all checks, so a failed call leaves it as it
    // was and pdc_try_codepages can reuse it for the next code page.
    memcpy(*outbuf, work, nbytes);
    pdc_free_tmp(pdc, work);
    *outlen = nbytes;
    return pdc_true;
}

// ---- the locale
// ----------------------------------------------------------------------------------

#define PDC_CODESET_MAX 64

int pdc_get_locale_encoding(pdc_core *pdc, int *codepage)
{
    // The first entry is only the label for the process locale, which setlocale reports without
    // changing it; the other three are environment variables in order of precedence.
    const char *sources[] = {"LC_CTYPE", "LC_ALL", "LC_CTYPE", "LANG"};
    const char *value = nullptr;
    const char *source = "LANG";
    bool anyset = false;
    for (int i = 0; i < 4 && value == nullptr; ++i)
    {
        const char *v = i == 0 ? setlocale(LC_CTYPE, nullptr) : getenv(sources[i]);
        if (v == nullptr || (i == 0 && strcmp(v, "C") == 0))
            continue; // the process locale "C" is no locale information of its own
        pdc_logg_cond(pdc, 3, trc_filesearch, "\t\t%s=%s\n", sources[i], v);
        anyset = true;
        // A "C" from the environment does not end the search; it only makes the fallback below
        // "ascii" instead of "auto".
        if (strcmp(v, "C") != 0)
        {
            value = v;
            source = sources[i];
        }
    }

    char codeset[PDC_CODESET_MAX + 16]; // room for the normalised form
    if (value == nullptr)
    {
        strcpy(codeset, anyset ? "ascii" : "auto");
    }
    else
    {
        pdc_logg_cond(pdc, 3, trc_filesearch, "\t\tparsing \"%s\"\n", value);
        const char *dot = strchr(value, '.');
        if (dot == nullptr)
        {
            strcpy(codeset, "iso8859-1");
        }
        else
        {
            // The codeset ends at a modifier or a second period: "de_DE.ISO8859-15@euro" gives
            // "ISO8859-15".
            size_t n = strcspn(dot + 1, "@.");
            if (n >= sizeof codeset)
                n = sizeof codeset - 1;
            memcpy(codeset, dot + 1, n);
            codeset[n] = 0;
            pdc_logg_cond(pdc, 3, trc_filesearch, "\t\t\tcodeset=%s\n", codeset);

            char norm[PDC_CODESET_MAX + 16];
            if (!pdc_stricmp(codeset, "utf8") || !pdc_stricmp(codeset, "utf-8"))
            {
                strcpy(norm, "unicode");
            }
            else if (!pdc_strincmp(codeset, "iso", 3))
            {
                // The hyphens are optional: "ISO-8859-1", "ISO8859-1" and "ISO88591" all become
                // "iso8859-1". Other names starting with "iso" keep their spelling, case included.
                const char *p = codeset + 3;
                if (*p == '-')
                    ++p;
                if (!strncmp(p, "8859", 4))
                {
                    p += 4;
                    if (*p == '-')
                        ++p;
                    snprintf(norm, sizeof norm, "iso8859-%s", p);
                }
                else
                {
                    strcpy(norm, codeset);
                }
            }
            else
            {
                strcpy(norm, codeset);
                pdc_strtolower(norm);
            }
            if (strcmp(norm, codeset) != 0)
                pdc_logg_cond(pdc, 3, trc_filesearch, "\t\t\tnormalized codeset=%s\n", norm);
            snprintf(codeset, sizeof codeset, "%s", norm);
        }
    }

    *codepage = 0;
    int enc = pdc_get_encoding(pdc, codeset, codepage, pdc_false);
    // Only this value is a failure. Other negative codes can stand for a code page, whose number
    // is then in *codepage.
    if (enc == pdc_invalidenc)
    {
        pdc_error(pdc, 1560, pdc_errprintf(pdc, "%s", codeset), source, nullptr, nullptr);
        return pdc_invalidenc;
    }
    pdc_logg_cond(pdc, 3, trc_filesearch, "\t\tfile name encoding \"%s\", codepage=%d\n",
                  pdc_get_encoding_name(pdc, enc, *codepage), *codepage);
    return enc;
}

void pdc_get_lang_env(pdc_core *pdc, char *dest)
{
    dest[0] = 0;
    const char *lang = getenv("LANG");
    if (lang == nullptr)
        return;
    pdc_logg_cond(pdc, 3, trc_filesearch, "\t\t%s=%s\n", "LANG", lang);
    size_t n = strcspn(lang, ".");
    // Seven characters and the terminator fill dest[8]. "en_US.UTF-8" gives "en_US", and an unset
    // variable leaves an empty string.
    if (n > 7)
        n = 7;
    memcpy(dest, lang, n);
    dest[n] = 0;
}
