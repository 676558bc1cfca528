// The API entries of structure items and marked content.
#include "tagged/pdf_tagged_priv.h"

// Gives the client the C functions that open, close and activate structure items and that set
// marked content. Each one enters through pdf_enter_api with a format for its arguments, hands
// those arguments on to the internal function of the same name with two underscores, and leaves
// through the matching exit call. When entry is refused, neither the internal function nor the
// exit call runs.
extern "C" int PDF_begin_item(PDF *p, const char *tagname, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_item, "(p_%p, \"%s\", \"%T\")\n", static_cast<void *>(p),
                       tagname != nullptr ? tagname : "", optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_begin_item);
    int retval = pdf__begin_item(p, tagname, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_item, retval);
}

extern "C" void PDF_end_item(PDF *p, int id)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_item, "(p_%p, %d)\n", static_cast<void *>(p), id))
        return;
    pdf__end_item(p, id);
    pdf_exit_api(p, pdf_fn_PDF_end_item);
}

extern "C" void PDF_activate_item(PDF *p, int id)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_activate_item, "(p_%p, %d)\n", static_cast<void *>(p), id))
        return;
    pdf__activate_item(p, id);
    pdf_exit_api(p, pdf_fn_PDF_activate_item);
}

extern "C" void PDF_begin_mc(PDF *p, const char *tagname, const char *optlist)
{
    // The empty string replaces a null tagname only among the arguments of the entry call;
    // pdf__begin_mc below still gets the null pointer itself.
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_mc, "(p_%p, \"%s\", \"%T\")\n", static_cast<void *>(p),
                       tagname != nullptr ? tagname : "", optlist, 0))
        return;
    pdf__begin_mc(p, tagname, optlist);
    pdf_exit_api(p, pdf_fn_PDF_begin_mc);
}

extern "C" void PDF_end_mc(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_mc, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_mc(p);
    pdf_exit_api(p, pdf_fn_PDF_end_mc);
}

extern "C" void PDF_mc_point(PDF *p, const char *tagname, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_mc_point, "(p_%p, \"%s\", \"%T\")\n", static_cast<void *>(p),
                       tagname != nullptr ? tagname : "", optlist, 0))
        return;
    pdf__mc_point(p, tagname, optlist);
    pdf_exit_api(p, pdf_fn_PDF_mc_point);
}
