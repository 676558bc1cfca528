// The API entries of colours and spot colours.
#include "color/pdf_color_priv.h"

#include "api/pdf_hypertext.h"

#include "options/pdc_convert.h"

// Each public entry brackets one internal call between an enter call and an exit call that carry
// the same function id. When entry is refused, the worker and the exit call are both skipped: the
// void setters simply return, and the handle-returning entries answer with pdf_refused_int. The
// gray and RGB setters share one helper that feeds the same worker as the general setter, while
// the spot colour and profile entries first convert the caller's name.
extern "C" void PDF_setcolor(PDF *p, const char *fstype, const char *colorspace, double c1,
                             double c2, double c3, double c4)
{
    // no colour in the description of an uncolorised Type 3 glyph
    int mask = pdf_functions[pdf_fn_PDF_setcolor].mask;
    // The handle is tested here because pdf_get_state runs before the enter call below; a null or
    // foreign pointer skips the test and keeps the table's mask.
    if (p != nullptr && p->magic == PDF_MAGIC && pdf_get_state(p) == pdf_state_glyph &&
        !pdf_content_can_have_color(p))
        mask = pdf_state_page | pdf_state_pattern | pdf_state_template;
    // Null strings become empty for the trace text only; pdf__setcolor still receives the original
    // pointers.
    if (!pdf_enter_api_mask(p, pdf_fn_PDF_setcolor, mask, "(p_%p, \"%s\", \"%s\", %f, %f, %f, %f)\n",
                            static_cast<void *>(p), fstype != nullptr ? fstype : "",
                            colorspace != nullptr ? colorspace : "", c1, c2, c3, c4))
        return;
    pdf__setcolor(p, fstype, colorspace, c1, c2, c3, c4);
    pdf_exit_api(p, pdf_fn_PDF_setcolor);
}

// The older gray and RGB setters: setcolor with a fixed selector and colour space.
static void legacy_setcolor(PDF *p, pdf_function fn, const char *fstype, const char *cs,
                            double c1, double c2, double c3)
{
    if (!pdf_enter_api(p, fn, "(p_%p, %f, %f, %f)\n", static_cast<void *>(p), c1, c2, c3))
        return;
    // Gray callers pass zeros for the unused components, so PDF_setgray with 0.5 arrives as gray
    // 0.5, 0, 0, 0.
    pdf__setcolor(p, fstype, cs, c1, c2, c3, 0);
    pdf_exit_api(p, fn);
}

extern "C" void PDF_setgray(PDF *p, double g)
{
    legacy_setcolor(p, pdf_fn_PDF_setgray, "fillstroke", "gray", g, 0, 0);
}

extern "C" void PDF_setgray_fill(PDF *p, double g)
{
    legacy_setcolor(p, pdf_fn_PDF_setgray_fill, "fill", "gray", g, 0, 0);
}

extern "C" void PDF_setgray_stroke(PDF *p, double g)
{
    legacy_setcolor(p, pdf_fn_PDF_setgray_stroke, "stroke", "gray", g, 0, 0);
}

extern "C" void PDF_setrgbcolor(PDF *p, double r, double g, double b)
{
    legacy_setcolor(p, pdf_fn_PDF_setrgbcolor, "fillstroke", "rgb", r, g, b);
}

extern "C" void PDF_setrgbcolor_fill(PDF *p, double r, double g, double b)
{
    legacy_setcolor(p, pdf_fn_PDF_setrgbcolor_fill, "fill", "rgb", r, g, b);
}

extern "C" void PDF_setrgbcolor_stroke(PDF *p, double r, double g, double b)
{
    legacy_setcolor(p, pdf_fn_PDF_setrgbcolor_stroke, "stroke", "rgb", r, g, b);
}

extern "C" int PDF_makespotcolor(PDF *p, const char *spotname, int len)
{
    // The length appears twice because %T takes the string and its length, and the following %d
    // takes another.
    if (!pdf_enter_api(p, pdf_fn_PDF_makespotcolor, "(p_%p, \"%T\", /*c*/%d)\n",
                       static_cast<void *>(p), spotname, len, len))
        return pdf_refused_int(p, pdf_fn_PDF_makespotcolor);
    const char *name = spotname;
    // A nonzero length skips the look at the first byte, so a name starting with a zero byte is
    // still converted. Null, or empty with length 0, goes on unconverted.
    if (spotname != nullptr && (len != 0 || *spotname != 0))
        name = pdc_convert_name(p->pdc, spotname, len, PDC_CONV_TMPALLOC);
    int retval = pdf__makespotcolor(p, name);
    return pdf_exit_int_api(p, pdf_fn_PDF_makespotcolor, retval);
}

extern "C" int PDF_load_iccprofile(PDF *p, const char *profilename, int len, const char *optlist)
{
    const pdf_function fn = pdf_fn_PDF_load_iccprofile;
    // The 0 after optlist is the length argument of its %T.
    if (!pdf_enter_api(p, fn, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", static_cast<void *>(p),
                       profilename, len, len, optlist, 0))
        return pdf_refused_int(p, fn);
    const char *name = pdf_convert_name(p, profilename, len, 0);
    return pdf_exit_int_api(p, fn, pdf__load_iccprofile(p, name, optlist));
}
