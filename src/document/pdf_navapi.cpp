// The API entries of bookmarks, named destinations, document information and document
// parts.
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_hypertext.h"
#include "document/pdf_bookmark.h"
#include "document/pdf_dest.h"
#include "document/pdf_docinfo.h"
#include "document/pdf_docparts.h"

// The length of a text the entry measures: a UTF-16 text with a byte-order mark ends in a
// 16-bit zero, any other at its zero byte.
static int measured(const char *text)
{
    if (text == nullptr)
        return 0;
    size_t n = pdc_strlen(text);
    // Clamped before the cast, because a size_t above the int range would not survive it:
    // 3000000000 becomes 2147483647.
    return n > 2147483647u ? 2147483647 : (int)n;
}

// The other entries follow this pattern: enter, run the internal function, exit with the same
// function id. When entering is refused, neither the internal function nor the exit runs.
extern "C" int PDF_create_bookmark(PDF *p, const char *text, int len, const char *optlist)
{
    // In the trace format each "%T" takes a pointer and a length, so len appears twice: once for
    // the text and once for the "%d". An option list passes 0 as its length.
    if (!pdf_enter_api(p, pdf_fn_PDF_create_bookmark, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_create_bookmark);
    int retval = pdf__create_bookmark(p, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_create_bookmark, retval);
}

extern "C" int PDF_add_bookmark(PDF *p, const char *text, int parent, int open)
{
    // Arguments must stay in step with the format; the 0 belongs to the text, not to parent.
    if (!pdf_enter_api(p, pdf_fn_PDF_add_bookmark, "(p_%p, \"%T\", %d, %d)\n", static_cast<void *>(p),
                       text, 0, parent, open))
        return pdf_refused_int(p, pdf_fn_PDF_add_bookmark);
    // This call has no length parameter, so the text is measured here, after the entry was
    // accepted.
    int retval = pdf__add_bookmark(p, text, measured(text), parent, open);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_bookmark, retval);
}

// Shares its internal function with PDF_add_bookmark but hands on the caller's length unchanged,
// so a text may hold zero bytes.
extern "C" int PDF_add_bookmark2(PDF *p, const char *text, int len, int parent, int open)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_bookmark2, "(p_%p, \"%T\", /*c*/%d, %d, %d)\n",
                       static_cast<void *>(p), text, len, len, parent, open))
        return pdf_refused_int(p, pdf_fn_PDF_add_bookmark2);
    int retval = pdf__add_bookmark(p, text, len, parent, open);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_bookmark2, retval);
}

extern "C" void PDF_add_nameddest(PDF *p, const char *name, int len, const char *optlist)
{
    // A void entry has no result to report, so a refusal simply returns.
    if (!pdf_enter_api(p, pdf_fn_PDF_add_nameddest, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), name, len, len, optlist, 0))
        return;
    pdf__add_nameddest(p, name, len, optlist);
    pdf_exit_api(p, pdf_fn_PDF_add_nameddest);
}

extern "C" void PDF_set_info(PDF *p, const char *key, const char *value)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_info, "(p_%p, \"%T\", \"%T\")\n", static_cast<void *>(p), key,
                       0, value, 0))
        return;
    // The key is converted only inside an accepted call; a null key is passed on as null and left
    // to pdf__set_info.
    const char *name = key != nullptr ? pdf_convert_name(p, key, 0, 0) : nullptr;
    // A null value is measured as 0.
    pdf__set_info(p, name, value, measured(value));
    pdf_exit_api(p, pdf_fn_PDF_set_info);
}

extern "C" void PDF_set_info2(PDF *p, const char *key, const char *value, int len)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_info2, "(p_%p, \"%T\", \"%T\", /*c*/%d)\n",
                       static_cast<void *>(p), key, 0, value, len, len))
        return;
    const char *name = key != nullptr ? pdf_convert_name(p, key, 0, 0) : nullptr;
    // Here len belongs to the value; the key is still passed with length 0.
    pdf__set_info(p, name, value, len);
    pdf_exit_api(p, pdf_fn_PDF_set_info2);
}

extern "C" void PDF_begin_dpart(PDF *p, const char *optlist)
{
    // The 0 is the length for "%T", not an argument of the call.
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_dpart, "(p_%p, \"%T\")\n", static_cast<void *>(p), optlist,
                       0))
        return;
    pdf__begin_dpart(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_begin_dpart);
}

extern "C" void PDF_end_dpart(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_dpart, "(p_%p, \"%T\")\n", static_cast<void *>(p), optlist, 0))
        return;
    pdf__end_dpart(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_end_dpart);
}
