// The object-query entries of wex documents: PDF_korb_get_number, PDF_korb_get_string and
// PDF_korb_get_stream ask the query context bound to an open document handle.
#include "pdfimport/pdf_wex.h"

#include <string.h>

#include "api/pdf_api.h"
#include "korb/korb.h"
#include "vellox.h"

namespace
{

// The query context of a document handle (1118 for a bad one, 4520 for a document opened
// without its password, whose context answers only the document's properties).
wex_korb *korb_of(PDF *p, int doc)
{
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    if (d->korb == NULL)
    {
        pdc_error(p->pdc, 4520, "objects", NULL, NULL, NULL);
        return NULL;
    }
    return d->korb;
}

// The version key a path names ("major", "minor", "revision", "version"), or null; a path
// "%s" is classified by its first argument.
const char *version_key(const char *path, va_list ap)
{
    const char *key = path;
    // Only a path that is exactly "%s" is looked through; a longer format containing it is
    // compared as it stands and matches no key.
    if (strcmp(path, "%s") == 0)
    {
        // Reading from a copy leaves the caller's ap at its first argument, which the korb call
        // still has to format into the path.
        va_list copy;
        va_copy(copy, ap);
        key = va_arg(copy, const char *);
        va_end(copy);
        if (key == NULL)
            return NULL;
    }
    static const char *const keys[] = {"major", "minor", "revision", "version"};
    for (const char *k : keys)
        if (strcmp(key, k) == 0)
            return k;
    return NULL;
}

} // namespace

// Version keys are answered before korb_of runs, so "major" gives its number whatever doc holds,
// even a bad handle.
double pdf__korb_get_number(PDF *p, int doc, const char *path, va_list ap)
{
    const char *vk = version_key(path, ap);
    // "version" has no numeric form and goes on to the document as an ordinary path. The second
    // letter tells the others apart: 'a' for major, 'i' for minor, and what remains is revision.
    if (vk != NULL && vk[0] != 'v')
        return vk[1] == 'a' ? PDF_MAJORVERSION : vk[1] == 'i' ? PDF_MINORVERSION : PDF_REVISION;
    return korb_vgetnum(korb_of(p, doc), path, ap);
}

const char *pdf__korb_get_string(PDF *p, int doc, const char *path, va_list ap)
{
    const char *vk = version_key(path, ap);
    // The reverse of the numeric query: only "version" is answered here, while "major", "minor"
    // and "revision" are looked up in the document.
    if (vk != NULL && vk[0] == 'v')
        return PDF_VERSIONSTRING;
    return korb_vgetstr(korb_of(p, doc), path, ap);
}

// No version key applies to streams, so the handle is checked on every call.
const char *pdf__korb_get_stream(PDF *p, int doc, int *len, const char *optlist, const char *path,
                                 va_list ap)
{
    const pdc_byte *b = korb_vgetstream(korb_of(p, doc), len, optlist, path, ap);
    return b != NULL ? (const char *)b : "";
}

extern "C" double PDF_korb_get_number(PDF *p, int doc, const char *path, ...)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_korb_get_number, "(p_%p, %d, \"%T\")\n", (void *)p, doc,
                       path != NULL ? path : "", 0))
        return pdf_refused_double(pdf_fn_PDF_korb_get_number);
    va_list ap;
    va_start(ap, path);
    // A null path becomes an empty one, since version_key hands it straight to strcmp.
    double v = pdf__korb_get_number(p, pdf_handle_arg(p, doc), path != NULL ? path : "", ap);
    va_end(ap);
    return pdf_exit_double_api(p, pdf_fn_PDF_korb_get_number, v);
}

extern "C" const char *PDF_korb_get_string(PDF *p, int doc, const char *path, ...)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_korb_get_string, "(p_%p, %d, \"%T\")\n", (void *)p, doc,
                       path != NULL ? path : "", 0))
        return "";
    va_list ap;
    va_start(ap, path);
    const char *s = pdf__korb_get_string(p, pdf_handle_arg(p, doc), path != NULL ? path : "", ap);
    va_end(ap);
    return pdf_exit_string_api(p, pdf_fn_PDF_korb_get_string, s);
}

extern "C" const char *PDF_korb_get_stream(PDF *p, int doc, int *len, const char *optlist,
                                           const char *path, ...)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_korb_get_stream, "(p_%p, %d, &len_%p, \"%T\", \"%T\")\n",
                       (void *)p, doc, (void *)len, optlist != NULL ? optlist : "", 0,
                       path != NULL ? path : "", 0))
        return "";
    // This has to come before the query and the exit trace, which reads *len. The argument is
    // checked after the API was entered, so the error is raised inside the call.
    if (len == NULL)
    {
        pdf_raise_null_parameter(p, "PDF_korb_get_stream", "len");
        return "";
    }
    va_list ap;
    va_start(ap, path);
    const char *s = pdf__korb_get_stream(p, pdf_handle_arg(p, doc), len, optlist,
                                         path != NULL ? path : "", ap);
    va_end(ap);
    // The first *len goes with %T and bounds the logged data, the second is the number printed
    // after it.
    pdc_logg_exit_api(p->pdc, pdc_true, "[\"%T\", len=%d]\n", s, *len, *len);
    return s;
}
