// Entries of the virtual files and of user encodings.
#include "api/pdf_api.h"

#include "api/pdf_hypertext.h"
#include "options/pdc_userenc.h"
#include "options/pdc_virtfile.h"

extern "C" void PDF_create_lorv(PDF *p, const char *filename, int len, const void *data,
                                size_t size, const char *optlist)
{
    const pdf_function fn = pdf_fn_PDF_create_lorv;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%T\", /*c*/%d, data_%p, /*c*/%ld, \"%T\")\n",
                       static_cast<void *>(p), filename, len, len, data,
                       static_cast<long>(size), optlist, 0))
        return;
    const char *name = pdf_convert_name(p, filename, len, 0);
    pdc__create_lorv(p->pdc, name, data, size, optlist);
    pdf_exit_api(p, fn);
}

extern "C" int PDF_delete_lorv(PDF *p, const char *filename, int len)
{
    const pdf_function fn = pdf_fn_PDF_delete_lorv;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%T\", /*c*/%d)\n", static_cast<void *>(p), filename, len,
                       len))
        return pdf_refused_int(p, fn);
    const char *name = pdf_convert_name(p, filename, len, 0);
    return pdf_exit_int_api(p, fn, pdc__delete_lorv(p->pdc, name));
}

extern "C" double PDF_info_lorv(PDF *p, const char *filename, int len, const char *keyword)
{
    const pdf_function fn = pdf_fn_PDF_info_lorv;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%T\", /*c*/%d, \"%s\")\n", static_cast<void *>(p),
                       filename, len, len, keyword))
        return pdf_refused_double(fn);
    const char *name = pdf_convert_name(p, filename, len, 0);
    return pdf_exit_double_api(p, fn, pdc__info_lorv(p->pdc, name, keyword));
}

extern "C" void PDF_encoding_set_char(PDF *p, const char *encoding, int slot,
                                      const char *glyphname, int uv)
{
    const pdf_function fn = pdf_fn_PDF_encoding_set_char;
    if (!pdf_enter_api(p, fn, "(p_%p, \"%s\", %d, \"%s\", %d/*0x%04X*/)\n",
                       static_cast<void *>(p), encoding, slot, glyphname, uv, uv))
        return;
    pdf__encoding_set_char(p->pdc, encoding, slot, glyphname, uv);
    pdf_exit_api(p, fn);
}
