// The C entries of layers.
#include "layers/pdf_layer.h"

#include "api/pdf_functab.h"

// Each entry runs an internal layer operation between pdf_enter_api and an exit call, and when the
// enter call refuses, the operation is skipped. PDF_define_layer is the one with a result, so it
// also turns a refusal into a return value through pdf_refused_int.
extern "C" int PDF_define_layer(PDF *p, const char *name, int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_define_layer, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), name, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_define_layer);
    int retval = pdf__define_layer(p, name, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_define_layer, retval);
}

extern "C" void PDF_set_layer_dependency(PDF *p, const char *type, const char *optlist)
{
    // A null type becomes "" just for the %s of the trace; pdf__set_layer_dependency still
    // receives the null itself.
    if (!pdf_enter_api(p, pdf_fn_PDF_set_layer_dependency, "(p_%p, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), type != nullptr ? type : "", optlist, 0))
        return;
    pdf__set_layer_dependency(p, type, optlist);
    pdf_exit_api(p, pdf_fn_PDF_set_layer_dependency);
}

extern "C" void PDF_begin_layer(PDF *p, int layer)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_layer, "(p_%p, %d)\n", static_cast<void *>(p), layer))
        return;
    pdf__begin_layer(p, pdf_handle_arg(p, layer));
    pdf_exit_api(p, pdf_fn_PDF_begin_layer);
}

extern "C" void PDF_end_layer(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_layer, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_layer(p);
    pdf_exit_api(p, pdf_fn_PDF_end_layer);
}
