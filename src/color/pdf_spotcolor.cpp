// Spot colours: Separation colour spaces found by name, taken from the PANTONE and HKS
// libraries, reserved ("All", "None") or defined with an alternate colour.
#include "color/pdf_color_priv.h"

#include <string.h>

#include "core/pdc_util.h"
#include "document/pdf_document.h"

// The PANTONE and HKS colour data are not licence-clean, so the library ships without
// them: every library name is reported as not found and becomes a custom spot colour.
static const pdf_spot_tables builtin_spot_tables = {
    {nullptr, nullptr, nullptr, nullptr, nullptr}, {0, 0, 0, 0, 0}, nullptr, 0, nullptr, 0};

const pdf_spot_tables *pdf_get_spot_tables(PDF *p)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    return cst->spot_tables != nullptr ? cst->spot_tables : &builtin_spot_tables;
}

// Old PANTONE suffixes and their current form. A name ending in "CV" may be either a
// coated or an uncoated colour: both candidates are tried, coated first.
static const char *const pdf_oldsuffices[] = {"CV", "CV", "CVC", "CVP", "CVU", "CVV"};
static const char *const pdf_newsuffices[] = {"C", "U", "C", "PC", "U", "C"};
#define PDF_N_SUFFICES 6

static bool ends_with(const char *s, size_t n, const char *suffix)
{
    size_t k = strlen(suffix);
    return n >= k && memcmp(s + n - k, suffix, k) == 0;
}

static int register_separation(PDF *p, const char *name, const pdf_color *alt, int setused)
{
    pdf_colorspace cs;
    memset(&cs, 0, sizeof cs);
    cs.type = pdf_cs_separation;
    cs.u.sep.name = const_cast<char *>(name);
    cs.u.sep.alternate = *alt;
    return pdf_add_colorspace(p, &cs, setused);
}

// Looks `key` up in the tables; registers the Separation `colorant` on a hit.
static int lookup_library(PDF *p, bool hks, const char *key, const char *colorant)
{
    const pdf_spot_tables *t = pdf_get_spot_tables(p);
    pdf_color alt;
    memset(&alt, 0, sizeof alt);
    if (hks && p->pdfx == 1)
    {
        const pdf_colortable_entry *e = pdf_find_colortable_entry(key, t->hks_cmyk, t->hks_cmyk_count);
        if (e == nullptr)
            return -1;
        alt.cs = pdf_cs_cmyk;
        for (int i = 0; i < 4; ++i)
            alt.v.val[i] = e->v[i] / 100.0;
        return register_separation(p, colorant, &alt, 0);
    }
    const pdf_colortable_entry *e = nullptr;
    if (hks)
        e = pdf_find_colortable_entry(key, t->hks_lab, t->hks_lab_count);
    else
        for (int i = 0; i < 5 && e == nullptr; ++i)
            e = pdf_find_colortable_entry(key, t->pantone[i], t->pantone_count[i]);
    if (e == nullptr)
        return -1;
    pdf_colorspace lab;
    memset(&lab, 0, sizeof lab);
    lab.type = pdf_cs_lab;
    lab.u.illuminant = 0;
    alt.cs = pdf_add_colorspace(p, &lab, 0);
    alt.v.val[0] = e->v[0] / 2.55;
    alt.v.val[1] = e->v[1] - 127.0;
    alt.v.val[2] = e->v[2] - 127.0;
    return register_separation(p, colorant, &alt, 1);
}

// A spot colour of the built-in libraries; -1 when the name is none of theirs.
static int make_registered_spotcolor(PDF *p, const char *spotname)
{
    pdc_core *pdc = p->pdc;
    // the normalised name: the words joined by single blanks
    size_t len = pdc_add_size(pdc, strlen(spotname), 4, "pdf_make_registered_spotcolor");
    char *norm = static_cast<char *>(pdc_malloc_tmp(pdc, len, "pdf_make_registered_spotcolor",
                                                    nullptr, nullptr));
    size_t k = 0, first = 0;
    for (const char *s = spotname; *s != 0;)
    {
        if (strchr(" \f\n\r\t\v", *s) != nullptr)
        {
            ++s;
            continue;
        }
        if (k > 0)
            norm[k++] = ' ';
        while (*s != 0 && strchr(" \f\n\r\t\v", *s) == nullptr)
            norm[k++] = *s++;
        if (first == 0)
            first = k;
    }
    norm[k] = 0;
    if (k == 0)
    {
        pdc_error(pdc, 1100, "spotname", nullptr, nullptr, nullptr);
        return -1;
    }
    if (!p->spotcolorlookup)
        return -1;
    bool hks = first == 3 && memcmp(norm, "HKS", 3) == 0;
    if (!hks && !(first == 7 && memcmp(norm, "PANTONE", 7) == 0))
        return -1;
    if (!hks && p->pdfx == 1)
    {
        pdc_error(pdc, PDF_E_PDFX_PANTONE_R_SPOT, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }

    const char *colorname = k > first ? norm + first + 1 : "";

    // candidate colour names: the name itself, or each current form of an old suffix
    char *cand[PDF_N_SUFFICES + 1];
    int ncand = 0;
    size_t clen = strlen(colorname);
    if (!hks)
    {
        for (int i = 0; i < PDF_N_SUFFICES; ++i)
        {
            if (!ends_with(colorname, clen, pdf_oldsuffices[i]))
                continue;
            size_t keep = clen - strlen(pdf_oldsuffices[i]);
            char *c = static_cast<char *>(
                pdc_malloc_tmp(pdc, len, "pdf_make_registered_spotcolor", nullptr, nullptr));
            memcpy(c, colorname, keep);
            strcpy(c + keep, pdf_newsuffices[i]);
            cand[ncand++] = c;
        }
    }
    if (ncand == 0)
        cand[ncand++] = const_cast<char *>(colorname);

    size_t prefix = first + 1;
    for (int i = 0; i < ncand; ++i)
    {
        const char *colorant = norm;
        if (!hks && !p->preserveoldpantonenames)
        {
            char *c = static_cast<char *>(pdc_malloc_tmp(
                pdc, pdc_add_size(pdc, prefix, strlen(cand[i]) + 1, "pdf_make_registered_spotcolor"),
                "pdf_make_registered_spotcolor", nullptr, nullptr));
            memcpy(c, norm, prefix);
            strcpy(c + prefix, cand[i]);
            colorant = c;
        }
        int h = lookup_library(p, hks, cand[i], colorant);
        if (h != -1)
            return h;
    }
    pdc_warning(pdc, PDF_E_COLOR_NAME_NOT_FOUND, pdc_errprintf(pdc, "%.256s", cand[0]),
                hks ? "HKS" : "PANTONE", nullptr, nullptr);
    return -1;
}

int pdf_get_spotcolor(PDF *p, const char *spotname)
{
    pdf_color_state *cst = p->color_state;
    for (int i = 0; i < cst->colorspaces_number; ++i)
    {
        const pdf_colorspace *cs = &cst->colorspaces[i];
        if (cs->type == pdf_cs_separation && strcmp(cs->u.sep.name, spotname) == 0)
            return i;
    }
    int h = make_registered_spotcolor(p, spotname);
    bool pdfx345 = p->pdfx >= 3 && p->pdfx <= 5;
    const pdf_iccprofile *intent =
        pdf_iccprofiles_if_any(p) != nullptr ? &cst->iccprofiles[0] : nullptr;
    // library colours are Lab: only an ICC output intent tells a printer what they mean
    if (h != -1 && pdfx345 && (intent == nullptr || !intent->embedded))
    {
        pdc_error(p->pdc, PDF_E_PDFX_PANTONE_HKS_ICC, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (pdc_stricmp(spotname, "All") == 0 || pdc_stricmp(spotname, "None") == 0)
    {
        pdf_color alt;
        memset(&alt, 0, sizeof alt);
        // gray would be a colour space an RGB output condition does not allow
        alt.cs = pdfx345 && intent != nullptr && intent->n == 3 ? pdf_cs_rgb : pdf_cs_gray;
        return register_separation(p, spotname, &alt, 0);
    }
    return h;
}

int pdf_make_custom_spotcolor(PDF *p, const char *spotname, const pdf_color *color)
{
    pdc_core *pdc = p->pdc;
    const pdf_colorspace *cs = pdf_get_colorspace(p, color->cs);
    const double *v = color->v.val;
    bool bw = false;
    switch (cs->type)
    {
    case pdf_cs_gray:
        bw = v[0] == 0 || v[0] == 1;
        break;
    case pdf_cs_rgb:
        bw = (v[0] == 0 && v[1] == 0 && v[2] == 0) || (v[0] == 1 && v[1] == 1 && v[2] == 1);
        break;
    case pdf_cs_cmyk:
        bw = v[0] == 0 && v[1] == 0 && v[2] == 0 && (v[3] == 0 || v[3] == 1);
        break;
    case pdf_cs_lab:
    case pdf_cs_iccbased:
        break;
    default:
        pdc_error(pdc, PDF_E_COLOR_SPOT_CANNOT_BASED, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (bw)
        pdc_warning(pdc, PDF_E_COLOR_ALTERNATE_CUSTOM_SPOT, pdc_errprintf(pdc, "%.256s", spotname),
                    nullptr, nullptr, nullptr);
    return register_separation(p, spotname, color, 0);
}

int pdf_make_spotcolor_coloropt(PDF *p, const char *spotname, const pdf_coloropt *co)
{
    pdf_color c;
    pdf_setcolor_internal(p, pdf_fill, co->type, co->value[0], co->value[1], co->value[2],
                          co->value[3], co->value[4], &c);
    int h = pdf_make_custom_spotcolor(p, spotname, &c);
    return p->pdc->hastobepos ? h + 1 : h;
}

int pdf__makespotcolor(PDF *p, const char *spotname)
{
    if (spotname == nullptr || *spotname == 0)
    {
        pdc_error(p->pdc, 1100, "spotname", nullptr, nullptr, nullptr);
        return -1;
    }
    int h = pdf_get_spotcolor(p, spotname);
    if (h != -1)
        return h;
    pdf_color fill = *pdf_get_cstate(p, pdf_fill);
    return pdf_make_custom_spotcolor(p, spotname, &fill);
}
