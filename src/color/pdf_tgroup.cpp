// Transparency groups of pages and templates: their option lists and their checks under
// PDF/A-1/2/3 and PDF/X-1 to X-5; the output channel after a stream object.
#include "color/pdf_tgroup.h"

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

namespace
{
// The values are the PDF_TGROUP codes of the header, except -8, which pdf_parse_transgroup
// replaces before it returns. Here "none" is -3, a group without a colour space of its own,
// whereas the whole text "none" gives PDF_TGROUP_NONE2.
constexpr pdc_keyword_entry tgroup_cs_keylist[] = {
    {"none", -3}, {"DeviceGray", -4}, {"DeviceRGB", -5}, {"DeviceCMYK", -6}, {"gray", -4},
    {"rgb", -5},  {"cmyk", -6},       {"srgb", -8},      {nullptr, 0},
};
static_assert(pdc_keytable_ok(tgroup_cs_keylist));

// Each setting has a short and a long spelling that count as separate options, so a reader of the
// result has to ask for both names.
constexpr pdc_option_def transgroup_options[] = {
    {"CS", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tgroup_cs_keylist, 0},
    {"colorspace", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tgroup_cs_keylist, 0},
    {"I", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"isolated", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"K", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"knockout", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(transgroup_options));
} // namespace

void pdf_parse_transgroup(PDF *p, const char *text, pdc_transgroup *tg)
{
    pdc_core *pdc = p->pdc;
    if (pdc_stricmp(text, "auto") == 0)
    {
        pdc_init_transgroup(tg);
        return;
    }
    if (pdc_stricmp(text, "none") == 0)
    {
        pdc_init_transgroup(tg);
        tg->colorspace = PDF_TGROUP_NONE2;
        return;
    }
    // The list is parsed before tg is touched, so an error raised by the parser leaves the
    // caller's record as it was. PDF_TGROUP_NOCS is then the code for a list that names no colour
    // space.
    pdc_option_result *r = pdc_parse_optionlist(pdc, text, transgroup_options, pdc_true);
    pdc_init_transgroup(tg);
    tg->colorspace = PDF_TGROUP_NOCS;
    int cs;
    // The + makes both lookups run, where || would skip the long spelling once the short one was
    // found. cs is read only when one of them reports a value.
    if (pdc_get_optvalues("CS", r, &cs, nullptr) + pdc_get_optvalues("colorspace", r, &cs, nullptr))
    {
        tg->colorspace = cs;
        // "srgb": the built-in profile as an ICCBased blending space
        if (cs == -8)
        {
            // -8 has no case in check_outputcondition and would end in its assertion, so the code
            // becomes PDF_TGROUP_CSOBJECT and the profile is carried by its object number.
            tg->cs_objnum = pdf_get_srgb_tgroup_objid(p);
            tg->colorspace = PDF_TGROUP_CSOBJECT;
        }
    }
    pdc_bool flag;
    if (pdc_get_optvalues("I", r, &flag, nullptr) + pdc_get_optvalues("isolated", r, &flag, nullptr))
        tg->isolated = flag;
    if (pdc_get_optvalues("K", r, &flag, nullptr) + pdc_get_optvalues("knockout", r, &flag, nullptr))
        tg->knockout = flag;
}

int pdf_transgroup_components(const pdc_transgroup *tg)
{
    switch (tg->colorspace)
    {
    case PDF_TGROUP_GRAY:
        return 1;
    case PDF_TGROUP_RGB:
    case PDF_TGROUP_CSOBJECT: // only the built-in sRGB profile is a group object
        return 3;
    case PDF_TGROUP_CMYK:
        return 4;
    // PDF_TGROUP_NONE, PDF_TGROUP_NONE2 and PDF_TGROUP_NOCS end here.
    default:
        return 0;
    }
}

// PDF/X levels are kept as families: 1 X-1a, 2 X-2, 3 X-3, 4 X-4(p), 5 X-5g/pg.
static bool is_pdfx45(PDF *p)
{
    return p->pdfx == 4 || p->pdfx == 5;
}

// The numbers are copied, so a context does not follow later changes of the output condition or
// the page defaults; take a new one after such a change.
pdf_tgroup_context pdf_get_tgroup_context(PDF *p)
{
    pdf_tgroup_context ctx;
    ctx.outcomps = pdf_get_outputcondition_components(p);
    ctx.pagedefault[0] = pdf_get_page_default_colorspace(p, 1);
    ctx.pagedefault[1] = pdf_get_page_default_colorspace(p, 3);
    ctx.pagedefault[2] = pdf_get_page_default_colorspace(p, 4);
    return ctx;
}

static int check_outputcondition(PDF *p, const pdf_tgroup_context *ctx, int cs, int usedefaults)
{
    pdc_core *pdc = p->pdc;
    int components = 0;
    int accepted = 0;
    int errnum = 0;
    int deferrnum = 0;

    switch (cs)
    {
    // Neither code names a device colour space, so there is nothing to compare with the output
    // condition.
    case PDF_TGROUP_NOCS:
    case PDF_TGROUP_CSOBJECT:
        return 1;
    case PDF_TGROUP_GRAY:
        components = 1;
        errnum = PDF_E_PDFX_TGROUP_GRAY;
        deferrnum = PDF_E_PDFX_TGROUP_DEFAULTGRAY;
        break;
    case PDF_TGROUP_RGB:
        components = 3;
        errnum = PDF_E_PDFX_TGROUP_RGB;
        deferrnum = PDF_E_PDFX_TGROUP_DEFAULTRGB;
        break;
    case PDF_TGROUP_CMYK:
        components = 4;
        errnum = PDF_E_PDFX_TGROUP_CMYK;
        deferrnum = PDF_E_PDFX_TGROUP_DEFAULTCMYK;
        break;
    // PDF_TGROUP_NONE and PDF_TGROUP_NONE2 land here as well. pdf_check_tgroup_colorspace_in
    // filters them out first; a caller of pdf_check_tgroup_outputcondition has to do so itself.
    default:
        PDC_ASSERT(pdc, 0);
        return 0;
    }

    // With outcomps 4, gray (1) and CMYK (4) pass and RGB (3) does not; with outcomps 3 only RGB
    // passes. An outcomps of 0 matches nothing, which leaves the page default as the only way to
    // pass.
    int outcomps = ctx->outcomps;
    // a CMYK device renders a gray group too
    accepted = outcomps == components || (components == 1 && outcomps == 4);
    if (accepted)
        return 1;

    const char *standard = is_pdfx45(p) ? "PDF/X" : "PDF/A";
    if (!usedefaults)
    {
        pdc_set_errmsg(pdc, errnum, standard, nullptr, nullptr, nullptr);
        return 0;
    }
    // Maps 1, 3 and 4 components to the slots 0, 1 and 2 that pdf_get_tgroup_context filled.
    if (ctx->pagedefault[components == 1 ? 0 : components == 3 ? 1 : 2] != -1)
        return 1;
    pdc_set_errmsg(pdc, deferrnum, standard, nullptr, nullptr, nullptr);
    return 0;
}

// Applies the output condition rule whatever the document's level; the level rules are in
// pdf_check_tgroup_colorspace_in.
int pdf_check_tgroup_outputcondition(PDF *p, int cs, int usedefaults)
{
    pdf_tgroup_context ctx = pdf_get_tgroup_context(p);
    return check_outputcondition(p, &ctx, cs, usedefaults);
}

int pdf_check_tgroup_colorspace(PDF *p, int cs, int usedefaults)
{
    pdf_tgroup_context ctx = pdf_get_tgroup_context(p);
    return pdf_check_tgroup_colorspace_in(p, &ctx, cs, usedefaults);
}

int pdf_check_tgroup_colorspace_in(PDF *p, const pdf_tgroup_context *ctx, int cs, int usedefaults)
{
    pdc_core *pdc = p->pdc;
    // No group at all suits every level, so this test must precede the refusals below.
    if (cs == PDF_TGROUP_NONE || cs == PDF_TGROUP_NONE2)
        return 1;
    // These levels refuse any group, even one without a colour space.
    if (p->pdfx >= 1 && p->pdfx <= 3)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFX_OPTION_TRANSPARENCYGROUP_NOT, nullptr, nullptr, nullptr,
                       nullptr);
        return 0;
    }
    int r = 1;
    // PDF/A-2 and -3 (levels 3 to 8) and PDF/X-4/5 ask the output condition
    if ((p->pdfa >= 3 && p->pdfa <= 8) || is_pdfx45(p))
    {
        r = check_outputcondition(p, ctx, cs, usedefaults);
        if (r == 0)
            return 0;
    }
    // Levels 1 and 2 refuse every group too. As this comes after the output condition, a document
    // that is also PDF/X-4 or -5 gets the output condition's message when both rules fail.
    if (p->pdfa == 1 || p->pdfa == 2)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFA_OPTION_TRANSPARENCYGROUP_NOT, nullptr, nullptr, nullptr,
                       nullptr);
        return 0;
    }
    return r;
}

void pdf_set_page_transgroup(PDF *p, pdc_option_result *r, pdc_transgroup *tg)
{
    char **text = nullptr;
    if (pdc_get_optvalues("transparencygroup", r, nullptr, &text))
    {
        // Parsing comes first because the check needs the final code. A failed check only records
        // its message, which pdc_error with -1 then raises; tg is already filled by then. Without
        // the option tg stays as the caller set it.
        pdf_parse_transgroup(p, text[0], tg);
        // the group's blending space must suit the document's PDF/A or PDF/X level
        if (!pdf_check_tgroup_colorspace(p, tg->colorspace, 1))
            pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
}
