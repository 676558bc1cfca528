// show_boxed: the legacy call for text at a point or in a box. A single line goes through
// fit_textline, a box through a temporary textflow.
#include "text/pdf_textline.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "font/pdf_font.h"
#include "text/pdf_text.h"
#include "textflow/pdf_textflow.h"

// Checks the arguments of show_boxed in a fixed order and then picks one of two routes by the box
// size. Width and height both 0 mean a single line at the point, drawn by fit_textline or, in
// blind mode, only measured; a nonzero width and height send the text to a temporary textflow.
// Both API entries differ only in how they get the text length, and they return the shared
// function's result through the API exit. The codes in this table are passed to the textflow as
// they are.
static constexpr pdc_keyword_entry hmode_keylist[] = {
    {"left", 1}, {"center", 2}, {"right", 3}, {"justify", 4}, {"fulljustify", 6}, {nullptr, 0}};
static_assert(pdc_keytable_ok(hmode_keylist));

// Returns -1 for a single line, else the characters that did not fit into the box; raises
// 1117, 1100, 1108, 1110, 1111, 1113, 2102, 2238 and the textflow's errors.
static int show_boxed(PDF *p, const char *text, int len, double left, double bottom,
                      double width, double height, const char *hmode, const char *feature)
{
    pdc_core *pdc = p->pdc;
    len = pdc_check_text_length(pdc, &text, len, PDF_TEXTLINE_MAXLEN);
    // Empty text returns 0 before the numbers, hmode and feature are checked.
    if (len == 0)
        return 0;
    pdc_check_pdf_number(pdc, "left", left);
    pdc_check_pdf_number(pdc, "bottom", bottom);
    pdc_check_pdf_number(pdc, "width", width);
    pdc_check_pdf_number(pdc, "height", height);
    int align = pdc_get_required_keycode(pdc, "hmode", hmode, hmode_keylist);
    if (align == PDC_KEY_NOTFOUND)
        return 0;
    int blind = 0;
    // A null or empty feature means normal output; a text other than "blind" raises 1110.
    if (feature != nullptr && *feature != 0)
    {
        if (pdc_stricmp(feature, "blind") != 0)
        {
            pdc_error(pdc, 1110, "feature", feature, nullptr, nullptr);
            return 0;
        }
        blind = 1;
    }
    const pdf_text_options *c = pdf_current_text_options(p);
    // This must precede the pdf_get_font call below, which needs a font number other than -1.
    if (c == nullptr || c->font == -1)
    {
        pdc_error(pdc, PDF_E_TEXT_NO_FONT_SET_TEXT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    // The two dimensions must be both zero or both nonzero. Width 0 with height 50 raises 1108 for
    // the width, and width 200 with height 0 raises it for the height.
    if (width == 0 && height != 0)
    {
        pdc_error(pdc, 1108, "width", pdc_errprintf(pdc, "%f", width), nullptr, nullptr);
        return 0;
    }
    if (width != 0 && height == 0)
    {
        pdc_error(pdc, 1108, "height", pdc_errprintf(pdc, "%f", height), nullptr, nullptr);
        return 0;
    }
    if (pdf_get_font(p, c->font)->ft.vertical)
    {
        pdc_error(pdc, PDF_E_DOC_FUNCTION_NOT_SUPPORTED, "vertical writing mode", nullptr,
                  nullptr, nullptr);
        return 0;
    }
    // Only the width needs testing, because the checks above leave no case where just one
    // dimension is zero.
    if (width != 0)
        return pdf_show_boxed_textflow(p, text, len, left, bottom, width, height, align, blind);
    // A single line has no box to justify in, so justify (4) and fulljustify (6) fall through to
    // the left position. Code 3 puts the right end of the line at the point, code 2 its centre.
    const char *optlist = align == 3   ? "position={right bottom} "
                          : align == 2 ? "position={center bottom} "
                                       : "position={left bottom} ";
    // Blind mode runs the line through the measuring call and drops the width, so the client gets
    // -1 either way.
    if (blind)
        pdf__info_textline(p, text, len, "width", optlist);
    else
        pdf__fit_textline(p, text, len, left, bottom, optlist);
    return -1;
}

extern "C" int PDF_show_boxed(PDF *p, const char *text, double left, double top, double width,
                              double height, const char *hmode, const char *feature)
{
    // Counts at most one byte beyond the limit, so that overlong text is still seen as too long by
    // the length check.
    int len = text != nullptr ? (int) strnlen(text, PDF_TEXTLINE_MAXLEN + 1) : 0;
    if (!pdf_enter_api(p, pdf_fn_PDF_show_boxed,
                       "(p_%p, \"%T\", %f, %f, %f, %f, \"%s\", \"%s\")\n",
                       static_cast<void *>(p), text, len, left, top, width, height, hmode,
                       feature))
        return pdf_refused_int(p, pdf_fn_PDF_show_boxed);
    int r = show_boxed(p, text, len, left, top, width, height, hmode, feature);
    return pdf_exit_int_api(p, pdf_fn_PDF_show_boxed, r);
}

extern "C" int PDF_show_boxed2(PDF *p, const char *text, int len, double left, double top,
                               double width, double height, const char *hmode,
                               const char *feature)
{
    // The client's length is used as given, so the text may contain null bytes.
    if (!pdf_enter_api(p, pdf_fn_PDF_show_boxed2,
                       "(p_%p, \"%T\", /*c*/%d, %f, %f, %f, %f, \"%s\", \"%s\")\n",
                       static_cast<void *>(p), text, len, len, left, top, width, height, hmode,
                       feature))
        return pdf_refused_int(p, pdf_fn_PDF_show_boxed2);
    int r = show_boxed(p, text, len, left, top, width, height, hmode, feature);
    return pdf_exit_int_api(p, pdf_fn_PDF_show_boxed2, r);
}
