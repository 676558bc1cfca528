// Which colour spaces a PDF/A or PDF/X document may use, given its output intent and the
// page's default colour spaces.
#include "color/pdf_color_priv.h"

#include "color/pdf_tgroup.h"
#include "document/pdf_document.h"

namespace
{

// The slot a rule judges: Indexed spaces by their base, Separation spaces by their
// alternate's space. Patterns and the others stand for themselves.
const pdf_colorspace *base_of(PDF *p, int slot)
{
    const pdf_colorspace *cs = pdf_get_colorspace(p, slot);
    // the links are one deep by construction; the bound keeps the walk finite regardless
    for (int depth = 0; depth < 8; ++depth)
    {
        if (cs->type == pdf_cs_indexed)
            cs = pdf_get_colorspace(p, cs->u.indexed.base);
        else if (cs->type == pdf_cs_separation)
            cs = pdf_get_colorspace(p, cs->u.sep.alternate.cs);
        else
            break;
    }
    return cs;
}

int intent_components(PDF *p)
{
    return pdf_iccprofiles_if_any(p) != nullptr ? pdf_color_state_of(p)->iccprofiles[0].n : 0;
}

int intent_embedded(PDF *p)
{
    return pdf_iccprofiles_if_any(p) != nullptr && pdf_color_state_of(p)->iccprofiles[0].embedded;
}

// Records `errnum` with the kind name; returns 0.
int refuse(PDF *p, int errnum, const char *kind)
{
    pdc_set_errmsg(p->pdc, errnum, kind, nullptr, nullptr, nullptr);
    return 0;
}

// The device kind of a type (0 gray, 1 RGB, 2 CMYK) or -1.
int device_kind(int type)
{
    switch (type)
    {
    case pdf_cs_gray:
        return 0;
    case pdf_cs_rgb:
        return 1;
    case pdf_cs_cmyk:
        return 2;
    default:
        return -1;
    }
}

const char *const kind_names[] = {"Gray", "RGB", "CMYK"};

int check_pdfa(PDF *p, int slot, const int *defaults)
{
    if (p->pdfa == 0)
        return 1;
    int kind = device_kind(base_of(p, slot)->type);
    if (kind < 0)
        return 1;
    int n = intent_components(p);
    bool ok = kind == 0 ? (n == 1 || n == 3 || n == 4) : kind == 1 ? n == 3 : n == 4;
    if (ok || (defaults != nullptr && defaults[kind] != -1))
        return 1;
    return refuse(p, PDF_E_PDFA_COLOR_SPACE_REQUIRES, kind_names[kind]);
}

int check_pdfx(PDF *p, int slot, const int *defaults)
{
    if (p->pdfx == 0)
        return 1;
    int x = p->pdfx;
    int type = base_of(p, slot)->type;
    switch (type)
    {
    case pdf_cs_rgb:
        if (x == 1)
            return refuse(p, PDF_E_PDFX_COLOR_NOT_ALLOWED, "RGB");
        break;
    case pdf_cs_lab:
    case pdf_cs_iccbased:
        if (x == 1)
            return type == pdf_cs_lab ? refuse(p, PDF_E_PDFX_COLOR_NOT_ALLOWED, "Lab")
                                      : refuse(p, PDF_E_PDFX_ICC_BASED_IMAGE, nullptr);
        if (x >= 3 && !intent_embedded(p))
            return refuse(p, PDF_E_PDFX_PANTONE_HKS_ICC, nullptr);
        return 1;
    default:
        break;
    }
    if (x < 3)
        return 1;
    int kind = device_kind(type);
    if (kind < 0)
        return 1;
    int n = intent_components(p);
    bool ok = kind == 0 ? (n == 1 || n == 4) : kind == 1 ? n == 3 : n == 4;
    if (ok || (defaults != nullptr && defaults[kind] != -1))
        return 1;
    return refuse(p, PDF_E_PDFX_COLOR_SPACE_REQUIRES, kind_names[kind]);
}

} // namespace

void pdf_check_color_admission(PDF *p, int slot)
{
    if (!pdf_color_admitted(p, slot))
        pdc_rethrow(p->pdc);
}

int pdf_color_admitted(PDF *p, int slot)
{
    if (p->pdfa == 0 && p->pdfx == 0)
        return 1;
    if (pdf_get_colorspace(p, slot)->type == pdf_cs_separation)
        return 1;
    int defaults[3];
    const int *d = nullptr;
    if (pdf_get_state(p) == pdf_state_page)
    {
        defaults[0] = pdf_get_page_default_colorspace(p, 1);
        defaults[1] = pdf_get_page_default_colorspace(p, 3);
        defaults[2] = pdf_get_page_default_colorspace(p, 4);
        d = defaults;
    }
    return check_pdfa(p, slot, d) && check_pdfx(p, slot, d) ? 1 : 0;
}
