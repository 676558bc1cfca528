// ICC-based colour spaces made from profile handles: the library's ICC-based gray, RGB and
// CMYK slots of the iccbasedgray/rgb/cmyk colours, and the sRGB blending space of
// transparency groups.
#include "color/pdf_color_priv.h"

#include <string.h>

namespace
{

// The three tables share the index kind: 0 is gray, 1 is RGB and 2 is CMYK.
const char *const kind_names[] = {"ICCBasedGray", "ICCBasedRGB", "ICCBasedCMYK"};
const char *const kind_words[] = {"gray", "RGB", "CMYK"};
const int kind_components[] = {1, 3, 4};

} // namespace

int pdf_add_iccbasedcolor(PDF *p, int icc, int kind)
{
    pdc_core *pdc = p->pdc;
    pdf_check_handle(p, icc, pdc_iccprofilehandle);
    if (p->pdfx >= 3 && !(pdf_color_state_of(p)->iccprofiles[0].embedded))
    {
        pdc_error(pdc, PDF_E_PDFX_PANTONE_HKS_ICC, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    // This check has to precede the uses of kind as a table index below.
    if (kind < 0 || kind > 2)
    {
        pdf_raise_unknown_cs(p, "pdf_add_iccbasedcolor", icc, kind);
        return -1;
    }
    if (p->pdfx == 1)
    {
        pdc_error(pdc, PDF_E_PDFX_COLOR_NOT_ALLOWED, kind_names[kind], nullptr, nullptr, nullptr);
        return -1;
    }
    const pdf_iccprofile *r = &pdf_color_state_of(p)->iccprofiles[icc];
    // The profile's channel count must fit the kind: kind 1 needs 3, so a profile with 4
    // components is refused.
    if (r->n != kind_components[kind])
    {
        pdc_error(pdc, PDF_E_COLOR_ICC_PROFILE_HANDLE, r->name != nullptr ? r->name : "",
                  pdc_errprintf(pdc, "%d", icc), kind_words[kind], nullptr);
        return -1;
    }
    pdf_colorspace cs;
    memset(&cs, 0, sizeof cs);
    cs.type = pdf_cs_iccbased;
    cs.u.icc = icc;
    return pdf_add_colorspace(p, &cs, 0);
}

void pdf_set_iccbased_slot(PDF *p, int kind, int icc)
{
    int slot = pdf_add_iccbasedcolor(p, icc, kind);
    // A result of -1 leaves the previous slot in place.
    if (slot >= 0)
        p->iccbased_cs[kind] = slot;
}

// Without a colour space list, or for a kind outside 0 to 2, the answer is -1 and the array is not
// read.
int pdf_get_iccbased_slot(PDF *p, int kind)
{
    if (pdf_colorspaces_if_any(p) == nullptr || kind < 0 || kind > 2)
        return -1;
    return p->iccbased_cs[kind];
}

// Stores the slot unchecked, so it should be a value obtained earlier from pdf_get_iccbased_slot.
void pdf_restore_iccbased_slot(PDF *p, int kind, int slot)
{
    if (pdf_colorspaces_if_any(p) != nullptr && kind >= 0 && kind <= 2)
        p->iccbased_cs[kind] = slot;
}

int pdf_get_srgb_tgroup_objid(PDF *p)
{
    int h = pdf_get_srgb_iccprofile(p);
    if (h < 0)
    {
        PDC_ASSERT(p->pdc, 0);
        return -1;
    }
    // Kind 1 fits the three components of sRGB, and the space passes the same PDF/X and component
    // checks as one added by a caller.
    return pdf_get_colorspace_objid(p, pdf_add_iccbasedcolor(p, h, 1));
}
