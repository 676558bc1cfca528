// The standards checks of imported pages: which PDF/X and PDF/A levels of a source an output
// level accepts, PDF/UA sources, the colour components of the two output intents, a CMYK page
// profile equal to the output intent's, the transparency a page uses and its group's colour
// space.
#include "pdfimport/wex_intent.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "korb/korb.h"
#include "pdfimport/wex_import.h"
#include "pdfimport/wex_priv.h"

namespace
{

struct pdfx_id
{
    int part, variant, year;
};

// The PDF/X levels of output documents, in the order of their conformance codes.
constexpr pdfx_id pdfx_versions[] = {{1, 2, 2001}, {1, 2, 2003}, {2, 0, 2003},
                                     {3, 0, 2002}, {3, 0, 2003}, {4, 3, 2004},
                                     {4, 4, 2004}, {5, 5, 2004}, {5, 7, 2004}};
// Per output row of pdfx_versions: bit r set when a source of row r is accepted.
constexpr unsigned pdfx_compatible[] = {0x001, 0x003, 0x01F, 0x009, 0x01B,
                                        0x07B, 0x07B, 0x1FB, 0x1FB};
static_assert(sizeof pdfx_compatible / sizeof pdfx_compatible[0] ==
              sizeof pdfx_versions / sizeof pdfx_versions[0]);
// Per output PDF/A level (1 1a ... 8 3u): bit l set when a source of level l is accepted.
constexpr unsigned pdfa_compatible[] = {0, 0x002, 0x006, 0x04A, 0x1FE, 0x16A, 0x04A, 0x1FE, 0x16A};

// The row of an identification {part, variant, year} in pdfx_versions, -1 for none.
int pdfx_index(int part, int variant, int year)
{
    switch (part)
    {
    case 1:
        return year == 2001 ? 0 : 1;
    case 2:
        return 2;
    case 3:
        return year == 2002 ? 3 : 4;
    case 4:
        return variant == 3 ? 5 : 6;
    case 5:
        return variant == 5 ? 7 : 8;
    default:
        return -1;
    }
}

// What the checks of one page share.
struct page_check
{
    PDF *p;
    int doc;
    pdf_wex *d;
    int page; // 1-based
    // message parameters of their own: the core's formatting buffers rotate
    char fname[260];
    char pagetext[16];
};

void init_check(page_check *c, PDF *p, int doc, int pagenumber)
{
    c->p = p;
    c->doc = doc;
    c->d = wex_doc(p, doc);
    c->page = pagenumber;
    snprintf(c->fname, sizeof c->fname, "%.256s", wex_get_filename(c->d->ctx));
    snprintf(c->pagetext, sizeof c->pagetext, "%d", pagenumber);
}

int refuse(const page_check *c, int errnum)
{
    pdc_set_errmsg(c->p->pdc, errnum, c->fname, c->pagetext, NULL, NULL);
    return 0;
}

int check_outputintent(const page_check *c)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    if (p->outputintent == -1 || (p->pdfa == 0 && p->pdfx == 0))
        return 1;
    int ns = wex_outprof_type(c->d->ctx);
    int no = p->outputintent;
    int errnum = 0;
    if (p->pdfx != 0)
    {
        if (no == 0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_NO_OUTPUT_INTENT, NULL, NULL, NULL, NULL);
            return 0;
        }
        if (ns == 0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_NO_OUTPUT_INTENT_INPUT, NULL, NULL, NULL, NULL);
            return 0;
        }
        if (ns != no)
            errnum = p->pdfa != 0 ? PDF_E_PDFA_CANNOT_IMPORT_PAGE_INTENTS
                                  : PDF_E_PDFX_CANNOT_IMPORT_REFERENCE;
    }
    else
    {
        if (ns == 0)
            return 1;
        if (no == 0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFA_CANNOT_IMPORT_PAGE_NO, c->fname, NULL, NULL, NULL);
            return 0;
        }
        if (ns != no)
            errnum = PDF_E_PDFA_CANNOT_IMPORT_PAGE_INTENTS;
    }
    if (errnum == 0)
        return 1;
    pdc_set_errmsg(pdc, errnum, c->fname, pdc_errprintf(pdc, "%d", ns),
                   pdc_errprintf(pdc, "%d", no), c->pagetext);
    return 0;
}

int check_pdfx(const page_check *c)
{
    PDF *p = c->p;
    int row = pdfx_index(p->pdfx, p->pdfx_sublevel, p->pdfx_edition);
    PDC_ASSERT(p->pdc, row >= 0);
    int x[3];
    wex_get_pdfx_conformance(c->d->ctx, x);
    if (x[0] == 0)
        return refuse(c, PDF_E_PDFX_CANNOT_IMPORT_PAGE_NOT);
    int src = -1;
    for (int i = 0; i < (int)(sizeof pdfx_versions / sizeof pdfx_versions[0]); ++i)
        if (pdfx_versions[i].part == x[0] && pdfx_versions[i].variant == x[1] &&
            pdfx_versions[i].year == x[2])
            src = i;
    if (src == -1 || (pdfx_compatible[row] & (1u << src)) == 0)
        return refuse(c, PDF_E_PDFX_CANNOT_IMPORT_PAGE_INCOMPATIBLE);
    return check_outputintent(c);
}

int check_pdfa(const page_check *c)
{
    int level = 0;
    wex_get_pdfa_conformance(c->d->ctx, &level);
    if (level < 1 || level > 8)
        return refuse(c, PDF_E_PDFA_CANNOT_IMPORT_PAGE_NOT);
    int out = c->p->pdfa;
    if (out < 1 || out > 8 || (pdfa_compatible[out] & (1u << level)) == 0)
        return refuse(c, PDF_E_PDFA_CANNOT_IMPORT_PAGE_VERSION);
    return check_outputintent(c);
}

int check_pdfua(const page_check *c)
{
    int level = 0;
    wex_get_pdfua_conformance(c->d->ctx, &level);
    if (level != 1)
        return refuse(c, PDF_E_PDFUA_CANNOT_IMPORT_PAGE_NOT);
    return 1;
}

// 1 when the page uses as a colour space the CMYK profile of the output intent (2792
// recorded), else 0.
int check_cmyk_profile(const page_check *c)
{
    PDF *p = c->p;
    if ((p->pdfx != 4 && p->pdfx != 5) || p->outputintent != 4)
        return 0;
    wex_korb *k = c->d->korb;
    pdc_byte oid[16];
    if (!pdf_get_outputintent_id(p, oid))
        return 0;
    const int idx = c->page - 1;
    const int n = (int)korb_getnum(k, "length:pages[%d]/colorspaces", idx);
    for (int i = 0; i < n; ++i)
    {
        if (strcmp(korb_getstr(k, "pages[%d]/colorspaces[%d]/name", idx, i), "ICCBased") != 0 ||
            korb_getnum(k, "pages[%d]/colorspaces[%d]/components", idx, i) != 4)
            continue;
        int t = (int)korb_getnum(k, "type:pages[%d]/colorspaces[%d]/csarray[1]", idx, i);
        int same = 1;
        if (t == korb_t_stream || t == korb_t_fstream)
        {
            int len = 0;
            const pdc_byte *data =
                korb_getstream(k, &len, NULL, "pages[%d]/colorspaces[%d]/csarray[1]", idx, i);
            pdc_byte id[16];
            pdf_get_iccprofile_id(p, data, data != NULL && len > 0 ? (size_t)len : 0, id);
            same = memcmp(id, oid, 16) == 0;
        }
        if (same)
        {
            pdc_set_errmsg(p->pdc, PDF_E_PDFX_CANNOT_IMPORT_PAGE_PDFX4, c->pagetext, c->fname,
                           NULL, NULL);
            return 1;
        }
    }
    return 0;
}

// The problem with the colour space of the page's transparency group, recorded; 0 when there
// is none.
int tgroup_problem(const page_check *c, int checkprofile)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    wex_korb *k = c->d->korb;
    const int idx = c->page - 1;
    int t = (int)korb_getnum(k, "type:pages[%d]/Group/CS", idx);
    // a group without a colour space of its own blends in its parent's
    if (t == korb_t_name || t == korb_t_null)
        return 0;
    if (t != korb_t_array)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_INCORRECT_DATA_TYPE,
                       korb_getstr(k, "type:pages[%d]/Group/CS", idx), NULL, NULL, NULL);
        return 1;
    }
    if (korb_getnum(k, "type:pages[%d]/Group/CS[0]", idx) != korb_t_name)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_INCORRECT_DATA_TYPE_FIRST,
                       korb_getstr(k, "type:pages[%d]/Group/CS[0]", idx), NULL, NULL, NULL);
        return 1;
    }
    if (strcmp(korb_getstr(k, "pages[%d]/Group/CS[0]", idx), "ICCBased") != 0)
        return 0;
    t = (int)korb_getnum(k, "type:pages[%d]/Group/CS[1]", idx);
    if (t != korb_t_stream && t != korb_t_fstream)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_INCORRECT_DATA_TYPE_ICC,
                       korb_getstr(k, "type:pages[%d]/Group/CS[1]", idx), NULL, NULL, NULL);
        return 1;
    }
    int len = 0;
    const pdc_byte *data = korb_getstream(k, &len, NULL, "pages[%d]/Group/CS[1]", idx);
    if (data == NULL || len <= 0)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_NO_DATA_CONTAINED, NULL, NULL, NULL, NULL);
        return 1;
    }
    if (!checkprofile)
    {
        pdc_logg_cond(pdc, 1, trc_wex, "\tSkipping parsing of ICC profile of transparency group\n");
        return 0;
    }
    pdc_logg_cond(pdc, 1, trc_wex, "\tParsing ICC profile of transparency group\n");
    return !pdf_check_wex_iccprofile(p, data, (size_t)len, 0);
}

// The page's own transparency group: 1 to go on (the group may be dropped with a warning),
// 0 to refuse the page.
int check_tgroup_profile(const page_check *c, int checkprofile, int *group)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    pdc_push_errmsg(pdc, PDF_E_PDI_TRANSPARENCY_GROUP_IMPORTED, NULL, NULL, NULL, NULL);
    int problem = tgroup_problem(c, checkprofile);
    if (problem && (p->pdfa != 0 || p->pdfx == 4 || p->pdfx == 5))
    {
        pdc_pop_errmsg(pdc);
        return 0;
    }
    if (problem)
    {
        *group = -2;
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
    }
    pdc_pop_errmsg(pdc);
    return 1;
}

// Levels whose output must not contain transparency at all.
bool transparency_forbidden(const PDF *p)
{
    return p->pdfa == 1 || p->pdfa == 2 || (p->pdfx >= 1 && p->pdfx <= 3);
}

int check_transparency(const page_check *c, wex_page_standards *st)
{
    PDF *p = c->p;
    const bool vt = p->pdfvt != 0 && !pdf_get_usestransparency(p);
    const bool forbidden = transparency_forbidden(p);
    if (!forbidden && !vt && p->pdfa < 3)
        return 1;
    if (wex_korb_page_uses_transparency(c->d->korb, c->page - 1) == 0)
        return 1;
    if (vt)
    {
        pdc_set_errmsg(p->pdc, PDF_E_PDFVT_IMPORTING_PAGES_TRANSPARENCY, NULL, NULL, NULL, NULL);
        return 0;
    }
    // a source claiming a level without transparency that breaks it
    if (forbidden)
        return refuse(c, p->pdfa == 1 || p->pdfa == 2 ? PDF_E_PDFA_CANNOT_IMPORT_PAGE_VERSION
                                                      : PDF_E_PDFX_CANNOT_IMPORT_PAGE_INCOMPATIBLE);
    st->transparent = 1;
    return 1;
}

int run_checks(const page_check *c, wex_page_standards *st)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    pdf_wex *d = c->d;
    pdf_check_pdfx_outputintent(p);
    if (p->pdfx != 0 && !check_pdfx(c))
        return 0;
    if (p->pdfa != 0 && !check_pdfa(c))
        return 0;
    if (p->pdfua == 1 && !check_pdfua(c))
        return 0;
    // untagged content of an imported page breaks PDF/UA
    if (p->pdfua == 1 && !st->usetags)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFUA_OPTION_NOT_ALLOWED, "usetags=false", NULL, NULL, NULL);
        return 0;
    }
    if ((p->pdfa != 0 || p->pdfx != 0) && pdf_check_wex_oi_profile(p, c->doc) == 3)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFA_CANNOT_IMPORT_PAGE_INCONSISTENT, c->fname,
                       pdc_errprintf(pdc, "%d", d->profile_components),
                       pdc_errprintf(pdc, "%d", d->profile_n), c->pagetext);
        return 0;
    }
    // what follows reads the page's objects: a page beyond the last is reported by the find
    if (d->korb == NULL || korb_getnum(d->korb, "korbmode") != 2 ||
        c->page > (int)korb_getnum(d->korb, "length:pages"))
        return 1;
    if (check_cmyk_profile(c))
        return 0;
    if (!check_transparency(c, st))
        return 0;
    if (*st->group == -1 && korb_getnum(d->korb, "type:pages[%d]/Group", c->page - 1) != korb_t_null)
    {
        // no group where transparency is not allowed: without transparency it changes nothing
        if (transparency_forbidden(p))
            *st->group = -2;
        else if (!check_tgroup_profile(c, st->checkprofile, st->group))
            return 0;
    }
    return 1;
}

} // namespace

int pdf_wex_check_page_standards(PDF *p, int doc, int pagenumber, wex_page_standards *st)
{
    pdc_core *pdc = p->pdc;
    st->transparent = 0;
    page_check c;
    init_check(&c, p, doc, pagenumber);
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ok = run_checks(&c, st);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_pop_errmsg(pdc);
        pdc_check_rethrow(pdc);
        return 0;
    }
    return ok;
}

int pdf_wex_check_outputintent(PDF *p, int doc, int pagenumber)
{
    pdc_core *pdc = p->pdc;
    page_check c;
    init_check(&c, p, doc, pagenumber);
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_check_pdfx_outputintent(p);
        ok = check_outputintent(&c);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        return 0;
    }
    return ok;
}
