// The central colour setter through which every fill and stroke colour passes, the API
// call setcolor and the internal setters of packed RGB, gray and pattern colours.
#include "color/pdf_color_priv.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"

// A handle the client passed as a double: finite and within int range before it is
// truncated, so that NaN or huge values cannot become an arbitrary slot.
static int handle_from_double(PDF *p, double v, int htype)
{
    pdc_core *pdc = p->pdc;
    // With hastobepos set the client counts handles from one, so its 5 is slot 4 here and its 0
    // becomes -1, which the range test refuses. Otherwise the value is the slot as it stands.
    double h = pdc->hastobepos ? v - 1 : v;
    // A fraction is cut off, so 3.7 becomes 3. Whether the slot exists is left to the
    // pdf_check_handle call that follows in the setter. The message shows v, the number the client
    // passed, not the shifted h.
    if (!isfinite(h) || h < 0 || h >= (double) INT_MAX)
    {
        pdc_error(pdc, 1118, pdc_errprintf(pdc, "%.256s", pdc_get_handletype(htype)),
                  pdc_errprintf(pdc, "%g", v), nullptr, nullptr);
        return -1;
    }
    return (int) h;
}

// PDF/A-2/3 refuse an ICC-based CMYK colour under a state with overprint mode 1.
static void check_overprint(PDF *p, int fstype, const pdf_color *color)
{
    // The callers fill in the colour's space and components before calling. Other pdfa values skip
    // the test, so callers need not ask first.
    if (p->pdfa >= 3 && p->pdfa <= 8)
        pdf_check_pdfa_overprint(p, fstype, pdf_get_current_extgstate(p), color);
}

// Raises an error for a component outside its range, naming it by position. The space type decides
// how many values are looked at; the rest are ignored. For Separation and Pattern v1 is not a
// component but a handle, already counted from zero.
void pdf_check_color_values(PDF *p, int cstype, double v1, double v2, double v3, double v4)
{
    pdc_core *pdc = p->pdc;
    switch (cstype)
    {
    case pdf_cs_gray:
        pdc_check_number_limits(pdc, "c1", v1, 0.0, PDF_COLOR_MAX);
        break;
    case pdf_cs_rgb:
        pdc_check_number_limits(pdc, "c1", v1, 0.0, PDF_COLOR_MAX);
        pdc_check_number_limits(pdc, "c2", v2, 0.0, PDF_COLOR_MAX);
        pdc_check_number_limits(pdc, "c3", v3, 0.0, PDF_COLOR_MAX);
        break;
    // An ICC-based space is held to all four limits whatever its component count. The ext colour
    // types therefore pass 0 for components their profile lacks.
    case pdf_cs_cmyk:
    case pdf_cs_iccbased:
        pdc_check_number_limits(pdc, "c1", v1, 0.0, PDF_COLOR_MAX);
        pdc_check_number_limits(pdc, "c2", v2, 0.0, PDF_COLOR_MAX);
        pdc_check_number_limits(pdc, "c3", v3, 0.0, PDF_COLOR_MAX);
        pdc_check_number_limits(pdc, "c4", v4, 0.0, PDF_COLOR_MAX);
        break;
    case pdf_cs_lab:
        pdc_check_number_limits(pdc, "c1", v1, 0.0, 100.0);
        break;
    case pdf_cs_separation:
        pdf_check_handle(p, (int) v1, pdc_colorhandle);
        pdc_check_number_limits(pdc, "c2", v2, 0.0, PDF_COLOR_MAX);
        break;
    case pdf_cs_pattern:
        pdf_check_handle(p, (int) v1, pdc_patternhandle);
        // A pattern cannot paint with itself: while pattern 2 is being defined, setting pattern 2
        // is an error and another handle passes.
        if (pdf_get_state(p) == pdf_state_pattern)
        {
            PDC_ASSERT(pdc, pdf_current_pattern(p) != -1);
            if (pdf_current_pattern(p) == (int) v1)
                pdc_error(pdc, PDF_E_GSTATE_PATTERN_NOT_REFERENCE, nullptr, nullptr, nullptr,
                          nullptr);
        }
        break;
    default:
        break;
    }
}

// The pattern colour of `pattern` for one of fill and stroke, drawn over the colour in
// effect when the pattern is uncoloured.
// Marks a registered colour space used by the current content; returns its slot.
static int use_colorspace(PDF *p, int slot)
{
    // a copy: registering again may move the list
    pdf_colorspace cs = *pdf_get_colorspace(p, slot);
    return pdf_add_colorspace(p, &cs, 1);
}

// Fills c with the pattern's handle and a Pattern colour space. Paint type 1 brings its own
// colours and gets base -1; otherwise the space of the current fill or stroke colour becomes the
// base. The result thus depends on fstype, so the setter calls this once for each side it sets.
static void pattern_color(PDF *p, int pattern, int fstype, pdf_color *c)
{
    pdf_colorspace cs;
    memset(&cs, 0, sizeof cs);
    cs.type = pdf_cs_pattern;
    c->v.pattern = pattern;
    if (pdf_get_pattern_painttype(p, pattern) == 1)
    {
        cs.u.pattern_base = -1;
        c->cs = pdf_add_colorspace(p, &cs, 0);
        return;
    }
    // This is the colour from before the call, since the setter runs pdf_set_colors last. If its
    // space is slot 1, the new Pattern space gets base 1. A current colour that is itself a
    // pattern has no components to lend, so it cannot serve as a base.
    const pdf_color *cur = pdf_get_cstate(p, fstype);
    if (pdf_get_colorspace(p, cur->cs)->type == pdf_cs_pattern)
    {
        pdc_error(p->pdc, PDF_E_COLOR_PATTERN_PAINTTYPE_2, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    cs.u.pattern_base = cur->cs;
    c->cs = pdf_add_colorspace(p, &cs, 1);
}

// Checks one colour and builds it as a pdf_color, then stores it in out or makes it current for
// the sides in fstype. The type decides what c1 to c5 mean: components from c1 on, or a handle in
// c1 with the values after it. An error raised on the way leaves the current colour as it was,
// because pdf_set_colors comes last.
void pdf_setcolor_internal(PDF *p, int fstype, int type, double c1, double c2, double c3,
                           double c4, double c5, pdf_color *out)
{
    pdc_core *pdc = p->pdc;
    // Setting the colour already in effect changes nothing, so the call can end here. With out
    // given the shortcut must not be taken, or out would stay unwritten.
    if (out == nullptr)
    {
        const double given[4] = {c1, c2, c3, c4};
        if (pdf_device_color_is_current(p, fstype, type, given))
            return;
    }
    // An uncoloured pattern gets its colour where it is used, so its content may set none.
    if (pdf_get_state(p) == pdf_state_pattern &&
        pdf_get_pattern_painttype(p, PDF_CURRENT_PATTERN) == 2)
    {
        pdc_error(pdc, PDF_E_COLOR_SETTING_NOT_ALLOWED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The switch builds fill, and stroke is copied from it afterwards. Only the pattern case sets
    // the two apart.
    pdf_color fill, stroke;
    memset(&fill, 0, sizeof fill);
    double *v = fill.v.val;
    switch (type)
    {
    case color_gray:
        // The device spaces have fixed slots, 0 for gray, 1 for RGB and 2 for CMYK, so these cases
        // register nothing and rely on the list keeping that order.
        fill.cs = 0;
        v[0] = c1;
        pdf_check_color_values(p, pdf_cs_gray, c1, 0, 0, 0);
        break;
    case color_rgb:
        fill.cs = 1;
        v[0] = c1;
        v[1] = c2;
        v[2] = c3;
        pdf_check_color_values(p, pdf_cs_rgb, c1, c2, c3, 0);
        break;
    case color_cmyk:
        fill.cs = 2;
        v[0] = c1;
        v[1] = c2;
        v[2] = c3;
        v[3] = c4;
        pdf_check_color_values(p, pdf_cs_cmyk, c1, c2, c3, c4);
        break;
    // A spot colour is accepted here only as a handle, under color_spot.
    case color_spotname:
        pdc_error(pdc, 1438, "spotname", nullptr, nullptr, nullptr);
        return;
    case color_spot:
    {
        // The handle is itself the colour space slot and c2 is the tint: with hastobepos set, c1 =
        // 6 and c2 = 0.5 give space 5 with the single component 0.5.
        int h = handle_from_double(p, c1, pdc_colorhandle);
        pdf_check_color_values(p, pdf_cs_separation, h, c2, 0, 0);
        fill.cs = h;
        v[0] = c2;
        break;
    }
    case color_pattern:
    {
        int h = handle_from_double(p, c1, pdc_patternhandle);
        pdf_check_color_values(p, pdf_cs_pattern, h, 0, 0, 0);
        // Both sides start from the cleared colour, because pattern_color runs only for the sides
        // in fstype while both are passed to pdf_set_colors.
        stroke = fill;
        if (fstype & pdf_stroke)
            pattern_color(p, h, pdf_stroke, &stroke);
        if (fstype & pdf_fill)
            pattern_color(p, h, pdf_fill, &fill);
        if (pdf_pattern_is_transparent(p, h))
            pdf_mark_transparency(p);
        break;
    }
    case color_iccbasedgray:
    case color_iccbasedrgb:
    case color_iccbasedcmyk:
    {
        static const char *const kind[] = {"Gray", "RGB", "CMYK"};
        // The offset from color_iccbasedgray selects both the slot and the name in kind, so the
        // three type values must stay consecutive in the order gray, RGB, CMYK. A negative slot
        // means there is no such space.
        int slot = pdf_get_iccbased_slot(p, type - color_iccbasedgray);
        if (slot < 0)
        {
            pdc_error(pdc, PDF_E_COLOR_NO_ICCBASED_SPACE, kind[type - color_iccbasedgray],
                      nullptr, nullptr, nullptr);
            return;
        }
        fill.cs = use_colorspace(p, slot);
        v[0] = c1;
        v[1] = c2;
        v[2] = c3;
        v[3] = c4;
        if (type == color_iccbasedcmyk)
            check_overprint(p, fstype, &fill);
        pdf_check_color_values(p, pdf_cs_iccbased, c1, c2, c3, c4);
        break;
    }
    case color_iccbased:
    {
        // c1 is the client's profile handle; its components must fit into c2 to c4
        int h = handle_from_double(p, c1, pdc_iccprofilehandle);
        pdf_check_handle(p, h, pdc_iccprofilehandle);
        int n = pdf_get_iccprofile_n(p, h);
        if (n != 1 && n != 3)
        {
            pdc_error(pdc, 1110, "colorspace", "iccbased", nullptr, nullptr);
            return;
        }
        // Here h is already counted from zero, and the ext case takes it with a plain cast. With
        // hastobepos set, a client's 3 arrives there as 2 and is not lowered again.
        pdf_setcolor_internal(p, fstype, n == 1 ? color_iccbasedgray_ext : color_iccbasedrgb_ext,
                              h, c2, c3, c4, 0.0, out);
        return;
    }
    case color_iccbasedgray_ext:
    case color_iccbasedrgb_ext:
    case color_iccbasedcmyk_ext:
    {
        // c1 names the profile, the components follow
        int h = (int) c1;
        fill.cs = use_colorspace(p, pdf_add_iccbasedcolor(p, h, type - color_iccbasedgray_ext));
        v[0] = c2;
        v[1] = c3;
        v[2] = c4;
        v[3] = c5;
        int n = pdf_get_iccprofile_n(p, h);
        if (type == color_iccbasedcmyk_ext)
            check_overprint(p, fstype, &fill);
        // Components beyond the profile's count are checked as 0, so a leftover value in an unused
        // argument cannot get the colour refused.
        pdf_check_color_values(p, pdf_cs_iccbased, c2, n > 1 ? c3 : 0, n > 2 ? c4 : 0,
                               n > 3 ? c5 : 0);
        break;
    }
    case color_lab:
    {
        pdf_colorspace cs;
        memset(&cs, 0, sizeof cs);
        cs.type = pdf_cs_lab;
        cs.u.illuminant = 0;
        fill.cs = pdf_add_colorspace(p, &cs, 1);
        v[0] = c1;
        v[1] = c2;
        v[2] = c3;
        pdf_check_color_values(p, pdf_cs_lab, c1, c2, c3, 0);
        break;
    }
    default:
        PDC_ASSERT(pdc, 0);
        return;
    }
    // This needs the slot that the switch has just settled, and it comes before the colour reaches
    // out or the graphics state.
    pdf_check_color_admission(p, fill.cs);
    if (type != color_pattern)
        stroke = fill;
    if (out != nullptr)
    {
        *out = fill;
        return;
    }
    pdf_set_colors(p, &fill, &stroke, fstype);
}

void pdf__setcolor(PDF *p, const char *fstype, const char *colorspace, double c1, double c2,
                   double c3, double c4)
{
    pdc_core *pdc = p->pdc;
    if (fstype == nullptr || *fstype == 0)
    {
        pdc_error(pdc, 1100, "fstype", nullptr, nullptr, nullptr);
        return;
    }
    if (colorspace == nullptr || *colorspace == 0)
    {
        pdc_error(pdc, 1100, "colorspace", nullptr, nullptr, nullptr);
        return;
    }
    int fs = pdc_get_keycode_ci(fstype, pdf_fstype_keylist);
    if (fs == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "fstype", pdc_errprintf(pdc, "%.256s", fstype), nullptr, nullptr);
        return;
    }
    int type;
    // The parser gets the addresses of c1 to c3 and may rewrite them, so the values passed on
    // below are those after parsing.
    if (pdf_parse_colortype(colorspace, 5, &type, &c1, &c2, &c3) > 0 || type == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "colorspace", pdc_errprintf(pdc, "%.256s", colorspace), nullptr,
                  nullptr);
        return;
    }
    pdf_check_pdfx_outputintent(p);
    pdf_setcolor_internal(p, fs, type, c1, c2, c3, c4, 0.0, nullptr);
}

// A negative rgb means no colour and leaves both the current colour and out untouched. The type
// must be one whose components start at c1, because r, g and b are passed there.
void pdf_set_rgb24_color(PDF *p, int fstype, int type, long rgb, pdf_color *out)
{
    if (rgb < 0)
        return;
    double r, g, b;
    pdf_rgb24_to_doubles((unsigned long) rgb, &r, &g, &b);
    pdf_check_pdfx_outputintent(p);
    pdf_setcolor_internal(p, fstype, type, r, g, b, 0.0, 0.0, out);
}

void pdf_set_gray_color(PDF *p, int fstype, double gray, pdf_color *out)
{
    // The negated test also drops NaN, for which the comparison is false.
    if (!(gray >= 0))
        return;
    pdf_check_pdfx_outputintent(p);
    pdf_setcolor_internal(p, fstype, color_gray, gray, 0, 0, 0, 0, out);
}

void pdf_set_pattern_color(PDF *p, int fstype, double pattern)
{
    if (!(pattern >= -1))
        return;
    pdf_check_pdfx_outputintent(p);
    // The setter takes one off again when hastobepos is set, so slot 4 goes in as 5 and comes out
    // as 4.
    double h = p->pdc->hastobepos ? pattern + 1 : pattern;
    pdf_setcolor_internal(p, fstype, color_pattern, h, 0, 0, 0, 0, nullptr);
}

// Either stores the default black in out, where force plays no part, or makes it current for fill
// and stroke.
void pdf_set_default_color(PDF *p, pdf_coloropt *out, int force)
{
    // A PDF/X or PDF/A document's black is one its output intent can print: gray for one
    // component, CMYK for four, Lab for any other count. Without an intent, PDF/X defaults to
    // CMYK and PDF/A to Lab; plain documents keep the initial gray.
    int type = color_gray;
    double v[4] = {0, 0, 0, 0};
    int n = p->outputintent > 0 ? p->outputintent : 0;
    if (p->pdfx != 0 || p->pdfa != 0)
    {
        if (n == 0)
            type = p->pdfx != 0 ? color_cmyk : color_lab;
        else if (n == 4)
            type = color_cmyk;
        else if (n != 1)
            type = color_lab;
    }
    // CMYK black is full K, while in gray and Lab all zeros are already black.
    if (type == color_cmyk)
        v[3] = 1;
    if (out != nullptr)
    {
        out->name[0] = 0;
        out->type = type;
        for (int i = 0; i < 4; ++i)
            out->value[i] = v[i];
        out->value[4] = 0;
        return;
    }
    // PDF content starts out with gray 0, so nothing has to be set. With force the call is made
    // anyway, though the setter still skips a colour it finds current.
    if (type == color_gray && !force)
        return;
    pdf__setcolor(p, "fillstroke", pdc_get_keyword(type, pdf_colortype_keylist), v[0], v[1], v[2],
                  v[3]);
}
