// The API entries of documents and pages.
#include "document/pdf_doc_priv.h"

#include <string.h>

// The extern "C" entries for documents and pages wrap the internal pdf__ calls. Each one first
// hands its arguments to pdf_enter_api, and if that refuses the call it returns without reaching
// the internal function; the entries with an int result then return what pdf_refused_int gives.
// After the internal call an exit function closes the API call, passing the result on where there
// is one. PDF_open_file, PDF_open_mem, PDF_close and PDF_end_page run the same internals as their
// option-list counterparts, with an empty option list.
static_assert(sizeof(long) >= sizeof(pdc_off_t), "PDF_get_buffer reports the full length");

// The file name as the internal calls take it: a copy of `len` bytes (0: the C length).
static const char *filename_arg(PDF *p, const char *filename, int len)
{
    pdc_core *pdc = p->pdc;
    // an empty name is output to memory, whatever negative length comes with it; a
    // positive length is a name's byte count, which may start with a null byte (UTF-16)
    if (filename == nullptr || (len <= 0 && *filename == 0))
        return filename;
    // Only a name that is not empty gets here, so a negative length is an error in the argument,
    // not a request for output to memory.
    if (len < 0)
    {
        pdc_error(pdc, 1106, "len", pdc_errprintf(pdc, "%d", len), nullptr, nullptr);
        return nullptr;
    }
    // Takes the address of `filename`, so the pointer may change along with the length; the copy
    // below must use both results. With len 0 and "a.pdf", n is 5, 6 bytes are allocated and
    // copy[5] is the terminator.
    int n = pdc_check_text_length(pdc, &filename, len, 1024);
    // Temporary memory of the core: neither this function nor PDF_begin_document frees it, so the
    // name must not be kept beyond the call.
    char *copy = static_cast<char *>(pdc_malloc_tmp(pdc, (size_t) n + 1, "PDF_begin_document",
                                                    nullptr, nullptr));
    // memcpy and not strcpy, because a name with an explicit length may contain null bytes.
    memcpy(copy, filename, (size_t) n);
    copy[n] = 0;
    return copy;
}

extern "C" int PDF_begin_document(PDF *p, const char *filename, int len, const char *optlist)
{
    // `len` is passed twice: %T takes a pointer and a length, and the %d after it prints the
    // length again. The 0 after `optlist` is the length for the second %T.
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_document, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_begin_document);
    // Runs only once pdf_enter_api has accepted the call, since it can raise 1106 and allocates
    // temporary memory.
    const char *name = filename_arg(p, filename, len);
    int retval = pdf__begin_document(p, name, 0, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_document, retval);
}

extern "C" int PDF_begin_document_callback(PDF *p, pdf_writeproc writeproc, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_document_callback, "(p_%p, wp_%p), \"%T\"\n",
                       static_cast<void *>(p), reinterpret_cast<void *>(writeproc), optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_begin_document_callback);
    int retval = pdf__begin_document_callback(p, writeproc, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_document_callback, retval);
}

extern "C" int PDF_open_file(PDF *p, const char *filename)
{
    // A null name is logged as an empty string because %s needs a valid pointer; the internal call
    // below still receives the null itself.
    if (!pdf_enter_api(p, pdf_fn_PDF_open_file, "(p_%p, \"%s\")\n", static_cast<void *>(p),
                       filename != nullptr ? filename : ""))
        return pdf_refused_int(p, pdf_fn_PDF_open_file);
    int retval = pdf__begin_document(p, filename, 0, "");
    return pdf_exit_int_api(p, pdf_fn_PDF_open_file, retval);
}

extern "C" int PDF_open_mem(PDF *p, pdf_writeproc writeproc)
{
    // %p expects an object pointer, so the function pointer is cast for the log only.
    if (!pdf_enter_api(p, pdf_fn_PDF_open_mem, "(p_%p, wp_%p)\n", static_cast<void *>(p),
                       reinterpret_cast<void *>(writeproc)))
        return pdf_refused_int(p, pdf_fn_PDF_open_mem);
    int retval = pdf__begin_document_callback(p, writeproc, "");
    return pdf_exit_int_api(p, pdf_fn_PDF_open_mem, retval);
}

extern "C" void PDF_end_document(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_document, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return;
    pdf__end_document(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_end_document);
}

extern "C" void PDF_close(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close, "(p_%p)\n", static_cast<void *>(p)))
        return;
    // Same path as PDF_end_document, so the options keep whatever was set when the document began.
    pdf__end_document(p, "");
    pdf_exit_api(p, pdf_fn_PDF_close);
}

extern "C" const char *PDF_get_buffer(PDF *p, long *size)
{
    // Must come before the entry check: `*size` is cleared ahead of it, so that a refused call
    // reports length 0 together with the null result.
    if (size == nullptr)
    {
        pdf_raise_null_parameter(p, "PDF_get_buffer", "size");
        return nullptr;
    }
    *size = 0;
    if (!pdf_enter_api(p, pdf_fn_PDF_get_buffer, "(p_%p, &size_%p)\n", static_cast<void *>(p),
                       static_cast<void *>(size)))
        return nullptr;
    const char *data = pdf__get_buffer(p, size, 1);
    // Logs the exit itself instead of calling pdf_exit_api, so that the pointer and the length
    // appear in the log. `*size` is read after pdf__get_buffer has had the chance to set it.
    pdc_logg_exit_api(p->pdc, pdc_false, "[%p, size=%ld]\n", static_cast<const void *>(data),
                      *size);
    return data;
}

extern "C" void PDF_begin_page_ext(PDF *p, double width, double height, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_page_ext, "(p_%p, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), width, height, optlist, 0))
        return;
    pdf__begin_page_ext(p, width, height, optlist);
    pdf_exit_api(p, pdf_fn_PDF_begin_page_ext);
}

extern "C" void PDF_begin_page(PDF *p, double width, double height)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_page, "(p_%p, %f, %f)\n", static_cast<void *>(p),
                       width, height))
        return;
    // Has an internal function of its own, unlike PDF_end_page, which passes an empty option list
    // to the extended one.
    pdf__begin_page(p, width, height);
    pdf_exit_api(p, pdf_fn_PDF_begin_page);
}

extern "C" void PDF_end_page_ext(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_page_ext, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return;
    pdf__end_page_ext(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_end_page_ext);
}

extern "C" void PDF_end_page(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_page, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_page_ext(p, "");
    pdf_exit_api(p, pdf_fn_PDF_end_page);
}

extern "C" void PDF_suspend_page(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_suspend_page, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return;
    pdf__suspend_page(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_suspend_page);
}

extern "C" void PDF_resume_page(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_resume_page, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return;
    pdf__resume_page(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_resume_page);
}
