// The single-string text calls: show and continue_text at the text position or on the next
// line, xshow with the client's advances, stringwidth, and their API entries together with
// setfont, set_text_pos and set_text_option.
#include "text/pdf_text.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv.h"

// Measures and places single strings with the text options of the current save level, which the
// calls here share and which setfont, set_text_pos and set_text_option change. An API entry opens
// a call scope, hands over to an internal function and closes the scope, or returns at once when
// entry is refused. Showing runs in a fixed order: check the length, check the font, convert bytes
// to glyphs, measure, begin tagging, place, end the span. Measuring alone works on a private copy
// of the options, so the page's text state stays as it was.
#define SHOW_MAXLEN 32763

// Passes 0 for the unset case, so autospace counts as off here until the client has set it.
void pdf_set_autospace_flag(PDF *p, pdf_text_options *to, int *flags)
{
    pdf_set_autospace_flag_default(p, to, flags, 0);
}

void pdf_set_autospace_flag_default(PDF *p, pdf_text_options *to, int *flags, int unset)
{
    // The value -1 means the client made no choice, and then the caller's default decides. With
    // autospace -1 and unset 1 the result is on; with autospace 0 it is off whatever the default.
    int on = p->autospace == -1 ? unset : p->autospace;
    // The test for a negative font has to come before pdf_get_font below, which is given the font
    // number as a slot.
    if (!pdf_tagged_is_active(p) || !on || to->font < 0)
        return;
    // A space glyph number of 0 counts as having no space glyph, and the flag is then left alone.
    if (pdf_get_font(p, to->font)->spacegid != 0)
        *flags |= PDF_TF_AUTOSPACE;
}

// Call this after conversion and directly before placement: it may add the autospace flag that
// placement reads, and a span begun here must enclose the placed text. The result is 1 only if
// pdf_tagged_begin_actualtext reports it, and the caller must then call pdf_tagged_end_own_mc.
int pdf_set_tagged_flag_and_mc(PDF *p, pdf_text_options *to, int *flags)
{
    if (pdf_tagged_is_active(p))
    {
        pdf_set_autospace_flag(p, to, flags);
        pdf_tagged_check_content(p, pdf_content_text, "pdf_place_text");
    }
    // Both the flag from the caller and the option in the record are needed; either one alone
    // gives no span.
    if (!(*flags & PDF_TF_ACTUALTEXT) || !to->actualtext)
        return 0;
    int n = 0;
    const pdc_ushort *u = pdf_get_actualtext_unicodes(p, &n);
    if (u == nullptr || n <= 0)
        return 0;
    // the span takes UTF-16 with the high byte first
    size_t len = 2 * (size_t)n;
    char *be = static_cast<char *>(
        pdc_malloc_tmp(p->pdc, len, "pdf_set_tagged_flag_and_mc", nullptr, nullptr));
    for (int i = 0; i < n; ++i)
    {
        // Splitting by shifts makes the byte order independent of the machine. U+20AC becomes the
        // bytes 20 AC, and three units fill six bytes.
        be[2 * i] = (char)(u[i] >> 8);
        be[2 * i + 1] = (char)(u[i] & 0xFF);
    }
    int begun = pdf_tagged_begin_actualtext(p, be, (int)len);
    pdc_free_tmp(p->pdc, be);
    return begun;
}

// A font given by the text option "font" alone has no size yet: text with it would be
// written with the marker of an unknown size. Returns false after the raise.
static bool check_font(PDF *p, const pdf_text_options *to)
{
    // The font is tested before the size, so a record with neither reports the missing font.
    if (to->font == -1)
    {
        pdc_error(p->pdc, PDF_E_TEXT_NO_FONT_SET_TEXT, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    if (to->fontsize == PDF_FONTSIZE_UNSET)
    {
        pdc_error(p->pdc, PDF_E_TEXT_FONT_SIZE_NOT, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// An empty text ends the call early unless cont is set; then it goes through placement with no
// glyphs, which performs the line feed.
void pdf__show_text(PDF *p, const char *text, int len, int cont)
{
    pdc_core *pdc = p->pdc;
    pdf_text_options *to = pdf_current_text_options(p);
    int flags = cont ? PDF_TF_NEXTLINE : 0;
    double width = 0, height = 0;
    pdc_ushort *gtext = nullptr;
    int n = 0;
    len = pdc_check_text_length(pdc, &text, len, SHOW_MAXLEN);
    if (len > 0)
    {
        if (!check_font(p, to))
            return;
        // The lean way either places the whole text and returns true, or returns false without any
        // effect, so the general way below can start from the same state.
        if (pdf_show_plain_text(p, to, reinterpret_cast<const pdc_byte *>(text), len, flags))
            return;
        // The conversion flags are added with |= because an assignment would lose PDF_TF_NEXTLINE,
        // and continue_text would stay on its line.
        flags |= pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(text), len, 0, to,
                                        nullptr, &gtext, &n, 1);
        if (flags & PDF_TF_FAILED)
            return;
        if ((flags & PDF_TF_EMPTY) && !cont)
            return;
        // Text with fallback fonts is not measured here; it reaches placement with width and
        // height still 0.
        if (!(flags & (PDF_TF_EMPTY | PDF_TF_FALLBACK)))
            width = pdf_calculate_textwidth(p, gtext, 0, n - 1, flags, to, &height);
        // With n at 0 the range passed on is 0 to -1, which is empty, and the static array stands
        // in for the glyph pointer.
        if (flags & PDF_TF_EMPTY)
            n = 0;
    }
    else
    {
        // an empty continue_text still moves to the next line
        if (!cont)
            return;
        if (!check_font(p, to))
            return;
        n = 0;
    }
    int span = pdf_set_tagged_flag_and_mc(p, to, &flags);
    // Without fallback the string is a single run, so it is also the last one.
    if (!(flags & PDF_TF_FALLBACK))
        flags |= PDF_TF_LASTRUN;
    static const pdc_ushort empty[1] = {0};
    pdf_place_text(p, n > 0 ? gtext : empty, 0, n - 1, flags, to, nullptr, width, height);
    if (span == 1)
        pdf_tagged_end_own_mc(p);
}

// The advances are attached to the current level's own option record for the length of this call,
// so that measuring and placing both find them there.
void pdf__xshow(PDF *p, const char *text, int len, const double *xadvancelist)
{
    pdc_core *pdc = p->pdc;
    pdf_text_options *to = pdf_current_text_options(p);
    double height = 0;
    len = pdc_check_text_length(pdc, &text, len, SHOW_MAXLEN);
    // An empty text returns before the font and the list are looked at, so a null list raises
    // nothing in that case.
    if (len == 0)
        return;
    if (!check_font(p, to))
        return;
    if (xadvancelist == nullptr)
    {
        pdf_raise_null_parameter(p, "PDF_xshow", "xadvancelist");
        return;
    }
    pdc_ushort *gtext = nullptr;
    int n = 0;
    int flags = pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(text), len,
                                       PDF_TF_NOMARKERS, to, nullptr, &gtext, &n, 1);
    if (flags & (PDF_TF_EMPTY | PDF_TF_FAILED))
        return;
    // The counts differ when bytes and glyphs do not map one to one. Six bytes giving three glyphs
    // warn with 6 and 3 and use three advances; two bytes giving five glyphs use two.
    if (n != len)
        pdc_warning(pdc, PDF_E_TEXT_SIZE_XADVANCELIST_LIST, pdc_errprintf(pdc, "%d", len),
                    pdc_errprintf(pdc, "%d", n), nullptr, nullptr);
    // the client's list holds one value per byte of the text at most: glyphs beyond it keep
    // their own widths
    int count = n < len ? n : len;
    double *adv = static_cast<double *>(
        pdc_malloc_tmp(pdc, sizeof(double) * (size_t)count, "pdf__xshow", nullptr, nullptr));
    memcpy(adv, xadvancelist, sizeof(double) * (size_t)count);
    to->xadvancelist = adv;
    to->nxadvancelist = count;
    double width =
        pdf_calculate_textwidth(p, gtext, 0, n - 1, flags | PDF_TF_XADVANCE, to, &height);
    int span = pdf_set_tagged_flag_and_mc(p, to, &flags);
    if (!(flags & PDF_TF_FALLBACK))
        flags |= PDF_TF_LASTRUN;
    pdf_place_text(p, gtext, 0, n - 1, flags, to, nullptr, width, height);
    if (span == 1)
        pdf_tagged_end_own_mc(p);
    // The list lies in temporary memory and belongs to this text only. Left in the record, it
    // would be applied to the next text shown at this level.
    pdf_clear_advancelists(to);
}

// Font and size come from the arguments, while spacing, scaling and the other options come from
// the current level, or from the defaults when there is no content state.
double pdf__stringwidth(PDF *p, const char *text, int len, int font, double fontsize)
{
    pdc_core *pdc = p->pdc;
    pdf_text_options *local = static_cast<pdf_text_options *>(
        pdc_malloc_tmp(pdc, sizeof *local, "pdf__stringwidth", nullptr, nullptr));
    const pdf_text_options *c = pdf_current_text_options(p);
    if (c != nullptr)
        *local = *c;
    else
        pdf_init_text_options(p, local);
    len = pdc_check_text_length(pdc, &text, len, SHOW_MAXLEN);
    // An empty text has width 0 before the font handle and the size are checked, so bad values for
    // them go unreported here.
    if (len == 0)
        return 0;
    pdf_check_handle(p, font, pdc_fonthandle);
    pdf_check_fontsize(p, fontsize);
    local->font = font;
    local->fontsize = fontsize;
    pdf_clear_advancelists(local);
    // The copied bold width belongs to the page's font and size, so it must be computed again
    // after both are replaced. With simulated bold it is 0.04 of the size, for example 0.48 at
    // size 12.
    pdf_calc_fakeboldwidth(p, local);
    pdc_ushort *gtext = nullptr;
    int n = 0;
    int flags = pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(text), len, 0, local,
                                       nullptr, &gtext, &n, 1);
    if (flags & (PDF_TF_EMPTY | PDF_TF_FAILED))
        return 0;
    return pdf_calculate_textwidth(p, gtext, 0, n - 1, flags, local, nullptr);
}

// ---- API entries ---------------------------------------------------------------------------

static int c_length(const char *text)
{
    // Scanning stops one byte past the limit, so an overlong string yields 32764, which still
    // exceeds SHOW_MAXLEN in the later length check, without reading to its end. A null text
    // counts as length 0.
    return text != nullptr ? (int)strnlen(text, SHOW_MAXLEN + 1) : 0;
}

extern "C" void PDF_setfont(PDF *p, int font, double fontsize)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_setfont, "(p_%p, %d, %f)\n", static_cast<void *>(p), font,
                       fontsize))
        return;
    // pdf_handle_arg turns the client's font handle into the internal one; the functions behind
    // the API expect the converted value.
    pdf__setfont(p, pdf_handle_arg(p, font), fontsize);
    pdf_exit_api(p, pdf_fn_PDF_setfont);
}

extern "C" void PDF_set_text_pos(PDF *p, double x, double y)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_text_pos, "(p_%p, %f, %f)\n", static_cast<void *>(p), x,
                       y))
        return;
    pdf_check_text_pos(p, x, y);
    pdf__set_text_pos(p, x, y);
    pdf_exit_api(p, pdf_fn_PDF_set_text_pos);
}

extern "C" void PDF_set_text_option(PDF *p, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_text_option, "(p_%p, \"%T\")\n", static_cast<void *>(p),
                       optlist, 0))
        return;
    pdf__set_text_option(p, optlist);
    pdf_exit_api(p, pdf_fn_PDF_set_text_option);
}

extern "C" void PDF_show(PDF *p, const char *text)
{
    int len = c_length(text);
    if (!pdf_enter_api_often(p, pdf_fn_PDF_show, "(p_%p, \"%T\")\n", static_cast<void *>(p), text,
                             len))
        return;
    pdf__show_text(p, text, len, 0);
    pdf_exit_api(p, pdf_fn_PDF_show);
}

extern "C" void PDF_show2(PDF *p, const char *text, int len)
{
    if (!pdf_enter_api_often(p, pdf_fn_PDF_show2, "(p_%p, \"%T\", /*c*/%d)\n",
                             static_cast<void *>(p), text, len, len))
        return;
    pdf__show_text(p, text, len, 0);
    pdf_exit_api(p, pdf_fn_PDF_show2);
}

extern "C" void PDF_show_xy(PDF *p, const char *text, double x, double y)
{
    int len = c_length(text);
    if (!pdf_enter_api_often(p, pdf_fn_PDF_show_xy, "(p_%p, \"%T\", %f, %f)\n",
                             static_cast<void *>(p), text, len, x, y))
        return;
    // The position is set before the text is looked at, so it stays changed even if the text is
    // empty and nothing is shown.
    pdf_check_text_pos(p, x, y);
    pdf__set_text_pos(p, x, y);
    pdf__show_text(p, text, len, 0);
    pdf_exit_api(p, pdf_fn_PDF_show_xy);
}

extern "C" void PDF_show_xy2(PDF *p, const char *text, int len, double x, double y)
{
    if (!pdf_enter_api_often(p, pdf_fn_PDF_show_xy2, "(p_%p, \"%T\", /*c*/%d, %f, %f)\n",
                             static_cast<void *>(p), text, len, len, x, y))
        return;
    pdf_check_text_pos(p, x, y);
    pdf__set_text_pos(p, x, y);
    pdf__show_text(p, text, len, 0);
    pdf_exit_api(p, pdf_fn_PDF_show_xy2);
}

extern "C" void PDF_continue_text(PDF *p, const char *text)
{
    int len = c_length(text);
    if (!pdf_enter_api_often(p, pdf_fn_PDF_continue_text, "(p_%p, \"%T\")\n",
                             static_cast<void *>(p), text, len))
        return;
    // The last argument 1 selects the next line, and an empty or null text still moves down.
    pdf__show_text(p, text, len, 1);
    pdf_exit_api(p, pdf_fn_PDF_continue_text);
}

extern "C" void PDF_continue_text2(PDF *p, const char *text, int len)
{
    if (!pdf_enter_api_often(p, pdf_fn_PDF_continue_text2, "(p_%p, \"%T\", /*c*/%d)\n",
                             static_cast<void *>(p), text, len, len))
        return;
    pdf__show_text(p, text, len, 1);
    pdf_exit_api(p, pdf_fn_PDF_continue_text2);
}

extern "C" void PDF_xshow(PDF *p, const char *text, int len, const double *xadvancelist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_xshow, "(p_%p, \"%T\", %d, %p)\n", static_cast<void *>(p),
                       text, len, len, static_cast<const void *>(xadvancelist)))
        return;
    pdf__xshow(p, text, len, xadvancelist);
    pdf_exit_api(p, pdf_fn_PDF_xshow);
}

extern "C" double PDF_stringwidth(PDF *p, const char *text, int font, double fontsize)
{
    int len = c_length(text);
    // A refused call cannot simply return, since the client expects a number; pdf_refused_double
    // supplies it.
    if (!pdf_enter_api(p, pdf_fn_PDF_stringwidth, "(p_%p, \"%T\", %d, %f)\n",
                       static_cast<void *>(p), text, len, font, fontsize))
        return pdf_refused_double(pdf_fn_PDF_stringwidth);
    double w = pdf__stringwidth(p, text, len, pdf_handle_arg(p, font), fontsize);
    return pdf_exit_double_api(p, pdf_fn_PDF_stringwidth, w);
}

extern "C" double PDF_stringwidth2(PDF *p, const char *text, int len, int font, double fontsize)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_stringwidth2, "(p_%p, \"%T\", /*c*/%d, %d, %f)\n",
                       static_cast<void *>(p), text, len, len, font, fontsize))
        return pdf_refused_double(pdf_fn_PDF_stringwidth2);
    double w = pdf__stringwidth(p, text, len, pdf_handle_arg(p, font), fontsize);
    return pdf_exit_double_api(p, pdf_fn_PDF_stringwidth2, w);
}
