// Writing texts, names and file names into the output in the form the PDF format asks for
// at their place.
#include "api/pdf_hypertext.h"

#include <string.h>

#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "output/pdc_output.h"

// Takes the text as UTF-8 and asks for UTF-16BE, handing the converter an 8-bit encoding as well
// when the flags allow one. A null text gives null with *outlen 0. A length of 0 means "up to the
// null byte", so text that holds null bytes needs its length passed. With PDC_CONV_TMPALLOC the
// callers here release the result with pdc_free_tmp.
char *pdf_convert_pdfstring(PDF *p, const char *text, int len, int flags, int *outlen)
{
    pdc_core *pdc = p->pdc;
    *outlen = 0;
    if (text == nullptr)
        return nullptr;
    if (len == 0)
        len = (int) strlen(text);

    pdc_encoding_vector *outev = nullptr;
    // Without PDC_CONV_TRY8BIT no encoding is passed on, so PDF_CONV_WINANSI has an effect only
    // together with it.
    if (flags & PDC_CONV_TRY8BIT)
        outev = pdc_get_encoding_vector(pdc, (flags & PDF_CONV_WINANSI) ? pdc_winansi : pdc_pdfdoc);
    // PDF_CONV_WINANSI has done its work in the choice above and is masked out before the flags
    // reach the converter.
    int convflags = (flags & ~PDF_CONV_WINANSI) | PDC_CONV_HYPERTEXT | PDC_CONV_COPYINPUT;

    int oututf = pdc_tf_utf16be;
    pdc_byte *out = nullptr;
    pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr, (const pdc_byte *) text, len,
                       &oututf, outev, &out, outlen, convflags, pdc_true);
    return (char *) out;
}

// Tells the two result forms apart by the mark FE FF. This works only on texts converted with
// PDC_CONV_WITHBOM.
static bool is_utf16be(const char *s, int len)
{
    return len >= 2 && (unsigned char) s[0] == 0xFE && (unsigned char) s[1] == 0xFF;
}

// Converts into temporary memory and writes with `put`; a null result writes nothing.
static void put_converted(PDF *p, const char *text, int flags,
                          void (*put)(pdc_output *, const char *, size_t))
{
    int len = 0;
    char *s = pdf_convert_pdfstring(p, text, 0, flags | PDC_CONV_TMPALLOC, &len);
    if (s == nullptr)
        return;
    // an empty string has length 0, which the writers read as "up to the null byte"
    put(p->out, s, (size_t) len);
    pdc_free_tmp(p->pdc, s);
}

void pdf_put_hypertext(PDF *p, const char *text)
{
    put_converted(p, text, PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM, pdc_put_pdfstring);
}

void pdf_put_fieldtext(PDF *p, const char *text)
{
    put_converted(p, text, PDC_CONV_WITHBOM, pdc_put_pdfstring);
}

void pdf_put_pdffilename(PDF *p, const char *name)
{
    put_converted(p, name, PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM, pdc_put_pdffilename);
}

void pdf_put_pdfunifilename(PDF *p, const char *name)
{
    put_converted(p, name, PDC_CONV_WITHBOM, pdc_put_pdffilename);
}

void pdf_put_winfilename(PDF *p, const char *name)
{
    put_converted(p, name, PDF_CONV_WINANSI | PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM,
                  pdc_put_winfilename);
}

// Writes the name as single bytes even when the conversion had to fall back to UTF-16BE: such a
// result is reduced to WinAnsi bytes in the same buffer before it is written.
void pdf_put_native_filename(PDF *p, const char *name)
{
    pdc_core *pdc = p->pdc;
    int len = 0;
    char *s = pdf_convert_pdfstring(p, name,
                                    0,
                                    PDF_CONV_WINANSI | PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM |
                                        PDC_CONV_TMPALLOC,
                                    &len);
    if (s == nullptr)
        return;
    if (is_utf16be(s, len))
    {
        // characters WinAnsiEncoding lacks become "."
        pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, pdc_winansi);
        int n = 0;
        // Starts behind the two mark bytes and takes one 16-bit unit per step. Writing in place
        // works because n stays behind i: the bytes FE FF 00 41 are read at i = 2 and stored as
        // "A" at n = 0, leaving length 1.
        for (int i = 2; i + 1 < len; i += 2)
        {
            pdc_ushort uv = (pdc_ushort) (((unsigned char) s[i] << 8) | (unsigned char) s[i + 1]);
            int code = pdc_get_encoding_bytecode(pdc, ev, uv);
            s[n++] = code > 0 ? (char) code : '.';
        }
        s[n] = 0;
        len = n;
    }
    if (pdc_logg_is_enabled(pdc, 3, trc_text))
        pdc_logg_bytes(pdc, "native filename string", 0, s, len);
    pdc_put_pdffilename(p->out, s, (size_t) len);
    pdc_free_tmp(pdc, s);
}

void pdf_put_pdfname(PDF *p, const char *name)
{
    pdc_put_pdfname(p->out, name, strlen(name));
}

// Runs the same conversion as pdf_put_hypertext and looks at the form that came out, so the answer
// matches what that function would write. A null text gives 0.
int pdf_text_needs_unicode(PDF *p, const char *text)
{
    int len = 0;
    char *s = pdf_convert_pdfstring(p, text, 0,
                                    PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM | PDC_CONV_TMPALLOC, &len);
    int needs = s != nullptr && is_utf16be(s, len);
    if (s != nullptr)
        pdc_free_tmp(p->pdc, s);
    return needs;
}

void pdf_write_moddates(PDF *p, char *datebuf, int which)
{
    if (which == 0)
        return;
    char local[PDC_TIMESTR_SIZE];
    char *date = datebuf != nullptr ? datebuf : local;
    // The time is fetched before the avoiddatestamp test, so a caller's buffer is filled even when
    // no entry is written. With `which` 0 it stays untouched. Bit 1 selects the creation date, bit
    // 2 the modification date, and 3 writes both with the same time.
    pdc_get_timestr_now(date);
    if (p->avoiddatestamp)
        return;
    if (which & 1)
    {
        pdc_puts(p->out, "/CreationDate ");
        pdf_put_hypertext(p, date);
        pdc_puts(p->out, "\n");
    }
    if (which & 2)
    {
        pdc_puts(p->out, "/ModDate ");
        pdf_put_hypertext(p, date);
        pdc_puts(p->out, "\n");
    }
}

// Opens the file just to learn its size and full name, and closes it again. When it cannot be
// opened, the pending error is raised again and *size is not set.
char *pdf_get_attachment_filesize(PDF *p, const char *filename, pdc_off_t *size)
{
    pdc_core *pdc = p->pdc;
    char fullname[PDC_FILENAMELEN];
    fullname[0] = 0;
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "attachment ", PDC_FILE_BINARY);
    if (fp == nullptr)
    {
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_bool isvirtual = pdc_file_isvirtual(fp);
    *size = pdc_file_size(fp);
    pdc_fclose(fp);
    // An empty file only causes a warning; its name is still returned.
    if (*size == 0)
        pdc_warning(pdc, 1062, "attachment ", fullname, nullptr, nullptr);

    if (!isvirtual)
        return pdc_get_host_filename(pdc, fullname);
    char *name = pdc_strdup(pdc, fullname);
    pdc_lock_lorv(pdc, fullname);
    return name;
}
