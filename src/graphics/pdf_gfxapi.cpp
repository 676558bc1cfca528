// The API entries of the graphics state, line styles, paths, arcs and extended graphics
// states: each is the entry frame around its internal operation.
#include "api/pdf_api.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "tagged/pdf_tagged.h"

#include "core/pdc_print.h"

// Entries without arguments beyond the library object.
#define GFX_ENTRY0(name)                                                                           \
    extern "C" void PDF_##name(PDF *p)                                                             \
    {                                                                                              \
        if (!pdf_enter_api(p, pdf_fn_PDF_##name, "(p_%p)\n", static_cast<void *>(p)))             \
            return;                                                                                \
        pdf__##name(p);                                                                            \
        pdf_exit_api(p, pdf_fn_PDF_##name);                                                        \
    }

// The name is pasted into three identifiers: GFX_ENTRY2(scale) defines PDF_scale, passes
// pdf_fn_PDF_scale to the frame and calls pdf__scale. All three must exist under exactly that
// spelling. When pdf_enter_api refuses the call, neither the operation nor pdf_exit_api runs.
#define GFX_ENTRY2(name)                                                                           \
    extern "C" void PDF_##name(PDF *p, double a1, double a2)                                       \
    {                                                                                              \
        if (!pdf_enter_api(p, pdf_fn_PDF_##name, "(p_%p, %f, %f)\n", static_cast<void *>(p), a1,  \
                           a2))                                                                    \
            return;                                                                                \
        pdf__##name(p, a1, a2);                                                                    \
        pdf_exit_api(p, pdf_fn_PDF_##name);                                                        \
    }

// The format needs one %f for each double after the object pointer. The arguments are variadic, so
// a missing or surplus conversion would misread them.
#define GFX_ENTRY4(name)                                                                           \
    extern "C" void PDF_##name(PDF *p, double a1, double a2, double a3, double a4)                 \
    {                                                                                              \
        if (!pdf_enter_api(p, pdf_fn_PDF_##name, "(p_%p, %f, %f, %f, %f)\n",                      \
                           static_cast<void *>(p), a1, a2, a3, a4))                                \
            return;                                                                                \
        pdf__##name(p, a1, a2, a3, a4);                                                            \
        pdf_exit_api(p, pdf_fn_PDF_##name);                                                        \
    }

// The arguments reach the operation in the order the client gave them; for arc and arcn that is
// centre, radius and the two angles.
#define GFX_ENTRY5(name)                                                                           \
    extern "C" void PDF_##name(PDF *p, double a1, double a2, double a3, double a4, double a5)      \
    {                                                                                              \
        if (!pdf_enter_api(p, pdf_fn_PDF_##name, "(p_%p, %f, %f, %f, %f, %f)\n",                  \
                           static_cast<void *>(p), a1, a2, a3, a4, a5))                            \
            return;                                                                                \
        pdf__##name(p, a1, a2, a3, a4, a5);                                                        \
        pdf_exit_api(p, pdf_fn_PDF_##name);                                                        \
    }

// Serves the matrix entries as well as the curves, since both take six plain doubles and return
// nothing.
#define GFX_ENTRY6(name)                                                                           \
    extern "C" void PDF_##name(PDF *p, double a1, double a2, double a3, double a4, double a5,      \
                               double a6)                                                          \
    {                                                                                              \
        if (!pdf_enter_api(p, pdf_fn_PDF_##name, "(p_%p, %f, %f, %f, %f, %f, %f)\n",              \
                           static_cast<void *>(p), a1, a2, a3, a4, a5, a6))                        \
            return;                                                                                \
        pdf__##name(p, a1, a2, a3, a4, a5, a6);                                                    \
        pdf_exit_api(p, pdf_fn_PDF_##name);                                                        \
    }

// ---- graphics state and transformations ---------------------------------------------------------

// The client's own level, unlike those a placing call opens inside the marked content it
// began: an item may end inside it, so the item's open sequence ends before the q.
extern "C" void PDF_save(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_save, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf_tagged_before_save(p);
    pdf__save(p);
    pdf_exit_api(p, pdf_fn_PDF_save);
}
// Each line here defines a complete exported function, so a search for PDF_restore or
// PDF_translate finds no written-out definition in this list. The number in the macro's name is
// the count of doubles.
GFX_ENTRY0(restore)
GFX_ENTRY2(translate)
GFX_ENTRY2(scale)
GFX_ENTRY2(skew)
GFX_ENTRY2(align)
GFX_ENTRY6(concat)
GFX_ENTRY6(setmatrix)

extern "C" void PDF_rotate(PDF *p, double phi)
{
    // Written out by hand, because no macro covers a single double.
    if (!pdf_enter_api(p, pdf_fn_PDF_rotate, "(p_%p, %f)\n", static_cast<void *>(p), phi))
        return;
    pdf__rotate(p, phi);
    pdf_exit_api(p, pdf_fn_PDF_rotate);
}

extern "C" void PDF_initgraphics(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_initgraphics, "(p_%p)\n", static_cast<void *>(p)))
        return;
    // The second argument is fixed at 0 and not offered to the client, which is why GFX_ENTRY0
    // does not fit.
    pdf__initgraphics(p, 0);
    pdf_exit_api(p, pdf_fn_PDF_initgraphics);
}

// ---- line style -----------------------------------------------------------------------------------

extern "C" void PDF_setlinewidth(PDF *p, double width)
{
    // The trace shows the width as the client passed it, because the frame is entered before the
    // operation sees the value. The entry itself tests no range.
    if (!pdf_enter_api(p, pdf_fn_PDF_setlinewidth, "(p_%p, %f)\n", static_cast<void *>(p), width))
        return;
    pdf__setlinewidth(p, width);
    pdf_exit_api(p, pdf_fn_PDF_setlinewidth);
}

// The style is an int and is traced with %d; the macros take only doubles.
extern "C" void PDF_setlinecap(PDF *p, int cap)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_setlinecap, "(p_%p, %d)\n", static_cast<void *>(p), cap))
        return;
    pdf__setlinecap(p, cap);
    pdf_exit_api(p, pdf_fn_PDF_setlinecap);
}

// Like the line cap, the value goes on as given, with no test in this entry.
extern "C" void PDF_setlinejoin(PDF *p, int join)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_setlinejoin, "(p_%p, %d)\n", static_cast<void *>(p), join))
        return;
    pdf__setlinejoin(p, join);
    pdf_exit_api(p, pdf_fn_PDF_setlinejoin);
}

extern "C" void PDF_setmiterlimit(PDF *p, double miter)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_setmiterlimit, "(p_%p, %f)\n", static_cast<void *>(p), miter))
        return;
    pdf__setmiterlimit(p, miter);
    pdf_exit_api(p, pdf_fn_PDF_setmiterlimit);
}

extern "C" void PDF_setflat(PDF *p, double flatness)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_setflat, "(p_%p, %f)\n", static_cast<void *>(p), flatness))
        return;
    pdf__setflat(p, flatness);
    pdf_exit_api(p, pdf_fn_PDF_setflat);
}

// Takes its two numbers as they are; the option list and array forms of dashing follow below and
// meet in pdf__setdashpattern.
GFX_ENTRY2(setdash)

extern "C" void PDF_setdashpattern(PDF *p, const char *optlist)
{
    // The %T conversion takes two arguments, the string and the int after it. The 0 must therefore
    // stay in the call, here and in the other entries with an option list.
    if (!pdf_enter_api(p, pdf_fn_PDF_setdashpattern, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return;
    pdf__setdashpattern(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_setdashpattern);
}

// Bounds both the accepted array length and the size of the option list buffer, so raising it
// enlarges the buffer as well.
#define PDF_MAX_POLYDASH 12

// Rewrites the array as an option list and hands it to the operation behind PDF_setdashpattern, so
// both entries share one implementation. An array of 3 and 1.5 becomes "dasharray {", the two
// numbers with a blank after each, and "}".
extern "C" void PDF_setpolydash(PDF *p, float *darray, int length)
{
    // Tested before anything else, because the trace loop reads the array even before the API
    // frame is entered.
    if (darray == nullptr)
    {
        pdf_raise_null_parameter(p, "PDF_setpolydash", "darray");
        return;
    }
    // The library object has to be checked here already: p->pdc is read on the next line, ahead of
    // pdf_enter_api.
    if (!pdf_check_library(p))
        return;
    pdc_core *pdc = p->pdc;
    // the values go to the trace first, so that it can rebuild the array
    for (int i = 0; i < length && i <= PDF_MAX_POLYDASH; ++i)
        pdc_logg_cond(pdc, 1, trc_api, "/* *(darray+%d) = %f; */\n", i, (double) darray[i]);
    // The loop above stops after thirteen values, one more than is accepted. For a length of 20 it
    // reads darray[0] to darray[12], and the call is refused further down.
    if (!pdf_enter_api(p, pdf_fn_PDF_setpolydash, "(p_%p, darray_%p, /*c*/%d)\n",
                       static_cast<void *>(p), static_cast<void *>(darray), length))
        return;
    // The length is tested inside the frame, so the trace already holds the call when the error is
    // raised. A length of zero passes and gives an empty list, "dasharray {}".
    if (length > PDF_MAX_POLYDASH)
    {
        pdc_error(pdc, 1124, "darray", pdc_errprintf(pdc, "%d", PDF_MAX_POLYDASH), nullptr,
                  nullptr);
        return;
    }
    // "dasharray {", at most twelve numbers with a blank each, "}"
    char optlist[16 + PDF_MAX_POLYDASH * (PDC_FTOA_PDF_MAXLEN + 1)];
    // The 16 bytes set aside for the frame of the list hold the 11 characters of "dasharray {",
    // the closing brace and the terminator. The returned length is the offset at which the next
    // piece overwrites the terminator.
    size_t pos = (size_t) pdc_sprintf(pdc, PDC_FMT_PDFNUM, optlist, sizeof optlist, "dasharray {");
    for (int i = 0; i < length; ++i)
    {
        // Negative lengths are refused. The check comes before the printing, so only a number
        // within the PDF output range goes into the buffer, whose size counts on the matching
        // maximum length.
        pdc_check_number_limits(pdc, "darray", darray[i], 0.0, PDC_FTOA_PDF_MAXVAL);
        pos += (size_t) pdc_sprintf(pdc, PDC_FMT_PDFNUM, optlist + pos, sizeof optlist - pos, "%f ",
                                    (double) darray[i]);
    }
    // The blank after the last number stays in front of the brace; in an option list it only
    // separates.
    pdc_sprintf(pdc, PDC_FMT_PDFNUM, optlist + pos, sizeof optlist - pos, "}");
    pdf__setdashpattern(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_setpolydash);
}

// The list is passed on unparsed, so this entry does not need to know the option names.
extern "C" void PDF_set_graphics_option(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_graphics_option, "(p_%p, \"%T\")\n",
                       static_cast<void *>(p), optlist, 0))
        return;
    pdf__set_graphics_option(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_set_graphics_option);
}

// ---- paths --------------------------------------------------------------------------------------

GFX_ENTRY2(moveto)
GFX_ENTRY2(lineto)
GFX_ENTRY2(rmoveto)
GFX_ENTRY2(rlineto)
GFX_ENTRY6(curveto)
GFX_ENTRY6(rcurveto)
GFX_ENTRY4(rect)
GFX_ENTRY0(closepath)
GFX_ENTRY0(endpath)
GFX_ENTRY0(stroke)
GFX_ENTRY0(closepath_stroke)
GFX_ENTRY0(fill)
GFX_ENTRY0(fill_stroke)
GFX_ENTRY0(closepath_fill_stroke)
GFX_ENTRY0(clip)

// ---- arcs and ellipses ----------------------------------------------------------------------------

GFX_ENTRY5(arc)
GFX_ENTRY5(arcn)
GFX_ENTRY4(circular_arc)
GFX_ENTRY4(ellipse)

extern "C" void PDF_circle(PDF *p, double x, double y, double r)
{
    // The frame belongs to the client call alone. pdf__circular_arc calls pdf__circle directly for
    // a full circle, so that circle does not pass through this entry.
    if (!pdf_enter_api(p, pdf_fn_PDF_circle, "(p_%p, %f, %f, %f)\n", static_cast<void *>(p), x, y,
                       r))
        return;
    pdf__circle(p, x, y, r);
    pdf_exit_api(p, pdf_fn_PDF_circle);
}

// Shaped like the four-number entries but with an option list at the end, hence written out. The
// arc's start is no argument: the operation takes the current point.
extern "C" void PDF_elliptical_arc(PDF *p, double x, double y, double rx, double ry,
                                   const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_elliptical_arc, "(p_%p, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), x, y, rx, ry, optlist, 0))
        return;
    pdf__elliptical_arc(p, x, y, rx, ry, optlist);
    pdf_exit_api(p, pdf_fn_PDF_elliptical_arc);
}

// ---- extended graphics states -----------------------------------------------------------------------

extern "C" int PDF_create_gstate(PDF *p, const char *optlist)
{
    // A refused call still has to return something, and pdf_refused_int supplies that value for
    // the entries with an int result.
    if (!pdf_enter_api(p, pdf_fn_PDF_create_gstate, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_create_gstate);
    int handle = pdf__create_gstate(p, optlist);
    // The client receives what pdf_exit_int_api returns, not the handle variable itself, so an
    // early return of the handle would bypass the exit step.
    return pdf_exit_int_api(p, pdf_fn_PDF_create_gstate, handle);
}

extern "C" void PDF_set_gstate(PDF *p, int gstate)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_gstate, "(p_%p, %d)\n", static_cast<void *>(p), gstate))
        return;
    // The handle goes through pdf_handle_arg before the operation sees it, while the trace above
    // keeps the number the client passed.
    pdf__set_gstate(p, pdf_handle_arg(p, gstate));
    pdf_exit_api(p, pdf_fn_PDF_set_gstate);
}

// ---- path objects --------------------------------------------------------------------------------

extern "C" int PDF_add_path_point(PDF *p, int path, double x, double y, const char *type,
                                  const char *optlist)
{
    // The type is printed with %s, which takes the string alone; only the option list is followed
    // by the extra int.
    if (!pdf_enter_api(p, pdf_fn_PDF_add_path_point, "(p_%p, %d, %f, %f, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), path, x, y, type, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_add_path_point);
    // A path of -1 is not run through pdf_handle_arg but reaches the operation unchanged; any
    // other value is treated as a handle.
    int handle = pdf__add_path_point(p, path == -1 ? -1 : pdf_handle_arg(p, path), x, y, type,
                                     optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_path_point, handle);
}

extern "C" void PDF_draw_path(PDF *p, int path, double x, double y, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_draw_path, "(p_%p, %d, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), path, x, y, optlist, 0))
        return;
    // There is no exception for -1 here as there is in PDF_add_path_point: each value goes through
    // pdf_handle_arg.
    pdf__draw_path(p, pdf_handle_arg(p, path), x, y, optlist);
    pdf_exit_api(p, pdf_fn_PDF_draw_path);
}

// The double counterpart of the int entries: both the refusal and the exit use the double
// variants, and pdf_refused_double takes only the function id, not the library object.
extern "C" double PDF_info_path(PDF *p, int path, const char *keyword, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_path, "(p_%p, %d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), path, keyword, optlist, 0))
        return pdf_refused_double(pdf_fn_PDF_info_path);
    double value = pdf__info_path(p, pdf_handle_arg(p, path), keyword, optlist);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_path, value);
}

extern "C" void PDF_delete_path(PDF *p, int path)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_delete_path, "(p_%p, %d)\n", static_cast<void *>(p), path))
        return;
    // The handle is converted as for drawing, so an entry that takes a path passes the operation
    // the same kind of value.
    pdf__delete_path(p, pdf_handle_arg(p, path));
    pdf_exit_api(p, pdf_fn_PDF_delete_path);
}
