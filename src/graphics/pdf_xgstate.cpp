// Extended graphics states: the document's list of states shared by equal option sets,
// their activation in content, and their objects and resource entries.
#include "graphics/pdf_gstate.h"

#include <string.h>

#include <type_traits>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "color/pdf_tgroup.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "image/pdf_template.h"
#include "options/pdc_optlist.h"
#include "output/pdc_digest.h"

// One state of the list. The option fields hold "not given" values until an option sets them.
// obj_id, used and transparency are still 0 when the digest is taken, so they play no part in
// deciding whether two states are equal.
struct pdf_extgstate
{
    int obj_id;
    int used;
    // Taken over the whole record with this field zeroed; add_extgstate compares it to find an
    // equal state.
    unsigned char digest[PDC_MD5_DIGEST_LEN];
    double line_width;
    int line_cap;
    int line_join;
    double miter_limit;
    double flatness;
    int ri;
    int stroke_adjust;
    int overprint_stroke;
    int overprint_fill;
    int overprint_mode;
    double smoothness;
    // A set of blendmode_pdfkeylist bits; 0 writes no /BM.
    pdc_uint32 blendmode;
    double opacity_fill;
    double opacity_stroke;
    int alpha_is_shape;
    int text_knockout;
    int transparency;
    int softmask; // template handle
    // 0 is an explicit "None", 1 and 2 are the codes of smasktype_pdfkeylist. Whether a mask
    // exists at all is told by softmask, not by this field.
    int smask_type;
    double backdrop[4];
    int smask_objid; // the template's XObject, kept should the template be closed
    int smask_ncomp; // components of the template's group colour space
    int reset;
};
static_assert(std::is_trivially_destructible_v<pdf_extgstate>);

// Cleared as a whole first, so that the digest over the bytes sees no padding garbage.
static void init_extgstate(void *item)
{
    pdf_extgstate *gs = static_cast<pdf_extgstate *>(item);
    memset(gs, 0, sizeof *gs);
    // -1 stands for "not given" and lies outside the ranges of the option table, so it can't be
    // mistaken for a user's value. write_extgstate leaves out the key of such a field.
    gs->line_width = -1.0;
    gs->line_cap = -1;
    gs->line_join = -1;
    gs->miter_limit = -1.0;
    gs->flatness = -1.0;
    gs->stroke_adjust = -1;
    gs->overprint_stroke = -1;
    gs->overprint_fill = -1;
    gs->overprint_mode = -1;
    gs->smoothness = -1.0;
    gs->opacity_fill = -1.0;
    gs->opacity_stroke = -1.0;
    gs->alpha_is_shape = -1;
    gs->text_knockout = -1;
    gs->softmask = -1;
    // Not 0, which would write /SMask/None into every state that says nothing about masks.
    gs->smask_type = 1;
    // The backdrop starts as 0 0 0 1, which is black in CMYK; spaces with fewer components use
    // just the leading zeros.
    gs->backdrop[3] = 1.0;
}

static constexpr pdc_ced extgstate_ced = {(int) sizeof(pdf_extgstate), init_extgstate, nullptr,
                                          nullptr};

// Each mode has a bit of its own, so that several can be held in one number. The words are also
// the PDF names, and write_blendmodes writes them in the order of this table, not in the order the
// user gave.
static constexpr pdc_keyword_entry blendmode_pdfkeylist[] = {
    {"None", 0},         {"Normal", 1},        {"Multiply", 2},     {"Screen", 4},
    {"Overlay", 8},      {"Darken", 16},       {"Lighten", 32},     {"ColorDodge", 64},
    {"ColorBurn", 128},  {"HardLight", 256},   {"SoftLight", 512},  {"Difference", 1024},
    {"Exclusion", 2048}, {"Hue", 4096},        {"Saturation", 8192}, {"Color", 16384},
    {"Luminosity", 32768}, {nullptr, 0},
};
// "Auto" has the code 0, the same as a missing option, and writes no /RI.
static constexpr pdc_keyword_entry renderingintent_pdfkeylist[] = {
    {"Auto", 0},       {"AbsoluteColorimetric", 1}, {"RelativeColorimetric", 2},
    {"Saturation", 3}, {"Perceptual", 4},           {nullptr, 0},
};
static constexpr pdc_keyword_entry smasktype_pdfkeylist[] = {
    {"Alpha", 1}, {"Luminosity", 2}, {nullptr, 0},
};
static_assert(pdc_keytable_ok(blendmode_pdfkeylist) && pdc_keytable_ok(renderingintent_pdfkeylist) &&
              pdc_keytable_ok(smasktype_pdfkeylist));

// The ranges here are what keeps bad values out of the record, as create_gstate stores the numbers
// without a further check. The value of softmask is a string because it holds "None" or an option
// list of its own, which apply_softmask parses.
static constexpr pdc_option_def create_gstate_options[] = {
    {"alphaisshape", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"blendmode", pdc_keywordlist, PDC_OPTF_BITMASK | PDC_OPTF_PDF14, 1, 20, 0.0, 0.0,
     blendmode_pdfkeylist, 0},
    {"flatness", pdc_scalarlist, 0, 1, 1, 1.5e-05, 100.0, nullptr, 0},
    {"linecap", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linecap_keylist, 0},
    {"linejoin", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linejoin_keylist, 0},
    {"linewidth", pdc_scalarlist, 0, 1, 1, 1.5e-05, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"miterlimit", pdc_scalarlist, 0, 1, 1, 1.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"opacityfill", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PDF14, 1, 1, 0.0, 1.0, nullptr, 0},
    {"opacitystroke", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PDF14, 1, 1, 0.0, 1.0, nullptr,
     0},
    {"overprintfill", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"overprintmode", pdc_integerlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    {"overprintstroke", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"renderingintent", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, renderingintent_pdfkeylist, 0},
    {"smoothness", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, 1.0, nullptr, 0},
    {"strokeadjust", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"textknockout", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"softmask", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 0.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(create_gstate_options));

const pdc_option_def *pdf_create_gstate_optdefs()
{
    return create_gstate_options;
}

// The number of backdrop components can't be fixed here, as it depends on the template's group
// colour space; apply_softmask compares the two.
static constexpr pdc_option_def softmask_options[] = {
    {"template", pdc_templatehandle, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, nullptr, 0},
    {"type", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, smasktype_pdfkeylist, 0},
    {"backdropcolor", pdc_scalarlist, 0, 1, 4, 0.0, 1.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(softmask_options));

// The graphics part's state in the library object (PDF::graphics_state), made by its row;
// the list is the document's and goes at its end.
struct pdf_graphics_state
{
    pdc_vtr *extgstates; // pdf_extgstate records by handle, made on first use
};
static_assert(std::is_trivially_destructible_v<pdf_graphics_state>);

void pdf_create_graphics_state(PDF *p)
{
    pdf_create_state(p, &p->graphics_state, "pdf_create_graphics_state");
}

void pdf_delete_graphics_state(PDF *p)
{
    pdf_delete_state(p, &p->graphics_state);
}

// The list, null while none is made (or there is no record). Does not raise.
static pdc_vtr *list_of(PDF *p)
{
    return pdf_state_member(p->graphics_state, &pdf_graphics_state::extgstates);
}

// A handle is the index of the record in the list, and also the number in its resource name /GSn.
static pdf_extgstate *extgstate_at(PDF *p, int handle)
{
    return pdc_vtr_at<pdf_extgstate>(list_of(p), handle);
}

int pdf_check_extgstate_handle(PDF *p, int handle)
{
    // With three states the handles 0, 1 and 2 pass; while no list exists none does.
    return list_of(p) != nullptr && handle >= 0 && handle < pdc_vtr_size(list_of(p)) ? 1 : 0;
}

static bool is_pdfa1(PDF *p)
{
    return p->pdfa == 1 || p->pdfa == 2;
}

// PDF/X-1a, PDF/X-2 and PDF/X-3 in every edition: the library keeps the PDF/X part.
static bool is_pdfx123(PDF *p)
{
    return p->pdfx >= 1 && p->pdfx <= 3;
}

static bool is_pdfvt_opaque(PDF *p)
{
    return p->pdfvt != 0 && !pdf_get_usestransparency(p);
}

// Returns the handle of an equal state, or appends a new one. The rules of the PDF/A, PDF/X and
// PDF/VT standards are tested first, so a refused state never reaches the list. Callers start from
// init_extgstate and fill in all options before the call, as the digest is taken here.
static int add_extgstate(PDF *p, pdf_extgstate *gs)
{
    pdc_core *pdc = p->pdc;
    // 0 is "not given" and 1 is Normal, so blending starts with Multiply, which is 2.
    bool blend = gs->blendmode > 1;
    // An opacity of 1 paints as if none were given, so it is allowed under each standard; 0.5
    // counts as transparency.
    bool opacity = (gs->opacity_fill != -1.0 && gs->opacity_fill != 1.0) ||
                   (gs->opacity_stroke != -1.0 && gs->opacity_stroke != 1.0);
    if (is_pdfa1(p))
    {
        if (blend)
            pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED_PDFA1, "blendmode", nullptr, nullptr,
                      nullptr);
        if (opacity)
            pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED_PDFA1, "opacity...", nullptr, nullptr,
                      nullptr);
    }
    if (is_pdfx123(p) && (blend || opacity))
        pdc_error(pdc, PDF_E_PDFX_OPTIONS_OPACITYFILL_OPACITYSTROKE, nullptr, nullptr, nullptr,
                  nullptr);
    if (is_pdfvt_opaque(p))
    {
        if (opacity)
            pdc_error(pdc, PDF_E_PDFVT_OPTIONS_OPACITYFILL_OPACITYSTROKE, nullptr, nullptr,
                      nullptr, nullptr);
        if (blend)
            pdc_error(pdc, PDF_E_PDFVT_OPTION_BLENDMODE_NOT, nullptr, nullptr, nullptr, nullptr);
    }

    // The digest must not depend on an earlier content of its own field, or equal states would not
    // be found again.
    memset(gs->digest, 0, sizeof gs->digest);
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    // Equality goes by bytes, not by effect: opacityfill 1 and no opacityfill give two states. The
    // mask's object id is included, so one template handle that stands for two different XObjects
    // gives two states as well.
    pdc_MD5_Update(&md5, gs, sizeof *gs);
    unsigned char digest[PDC_MD5_DIGEST_LEN];
    pdc_MD5_Final(digest, &md5);
    memcpy(gs->digest, digest, sizeof digest);

    pdf_graphics_state *st = pdf_required_state(p, p->graphics_state, "graphics states");
    if (st->extgstates == nullptr)
        st->extgstates = pdc_vtr_new(pdc, &extgstate_ced, nullptr, nullptr);
    pdc_vtr *list = st->extgstates;
    int n = pdc_vtr_size(list);
    // A state once added is shared: a second request for the same options gets the same handle,
    // and no further object id is taken.
    for (int i = 0; i < n; ++i)
        if (memcmp(pdc_vtr_at<pdf_extgstate>(list, i)->digest, digest, sizeof digest) == 0)
            return i;

    // The id first: a failing allocation leaves the list as it was.
    int id = pdc_alloc_id(p->out);
    pdf_extgstate *rec = pdc_vtr_push<pdf_extgstate>(list);
    *rec = *gs;
    // Set after the copy, which overwrites the whole record and would put back the 0 from gs.
    rec->obj_id = id;
    // A mask counts through its template handle, so "None" alone, which leaves softmask at -1,
    // isn't transparency.
    rec->transparency = blend || opacity || gs->softmask != -1 ? 1 : 0;
    // n was read before the push, so it is the index of the new record.
    return n;
}

// Fills the mask fields of gs from the value of the softmask option and raises an error for a mask
// that can't be used. gs is the caller's local record, so a mask refused halfway leaves nothing
// behind in the list.
static void apply_softmask(PDF *p, pdf_extgstate *gs, const char *value)
{
    pdc_core *pdc = p->pdc;
    // Comes before the checks of the standards: switching a mask off is accepted under each of
    // them.
    if (pdc_stricmp(value, "None") == 0)
    {
        gs->smask_type = 0;
        return;
    }
    if (is_pdfa1(p))
        pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED, "softmask", nullptr, nullptr, nullptr);
    if (is_pdfx123(p))
        pdc_error(pdc, PDF_E_PDFX_SOFT_MASK_GRAPHIC, nullptr, nullptr, nullptr, nullptr);
    if (is_pdfvt_opaque(p))
        pdc_error(pdc, PDF_E_PDFVT_SOFT_MASK_GRAPHICS, nullptr, nullptr, nullptr, nullptr);
    pdc_option_result *r = pdc_parse_optionlist(pdc, value, softmask_options, pdc_true);
    pdc_get_optvalues("type", r, &gs->smask_type, nullptr);
    pdc_get_optvalues("template", r, &gs->softmask, nullptr);
    // A soft mask in PDF has to be a transparency group, so a template without one is refused.
    const pdc_transgroup *tg = pdf_template_transgroup(p, gs->softmask);
    if (tg->colorspace == PDF_TGROUP_NONE || tg->colorspace == PDF_TGROUP_NONE2)
        pdc_error(pdc, PDF_E_GSTATE_INVALID_SOFTMASK_TEMPLATE, nullptr, nullptr, nullptr, nullptr);
    // luminosity is computed in the group's colour space
    if (gs->smask_type == 2 && tg->colorspace == PDF_TGROUP_NOCS)
        pdc_error(pdc, PDF_E_GSTATE_NO_COLORSPACE_PROVIDED, nullptr, nullptr, nullptr, nullptr);
    // Kept for write_softmask, which needs the number of backdrop values when the template may
    // already be closed.
    gs->smask_ncomp = pdf_transgroup_components(tg);
    gs->smask_objid = pdf_get_image_xobject(p, gs->softmask);
    // n is 0 without the option, and the initial backdrop stays. For a group with three
    // components, one or four values are refused.
    int n = pdc_get_optvalues("backdropcolor", r, gs->backdrop, nullptr);
    if (n > 0 && n != gs->smask_ncomp)
        pdc_error(pdc, PDF_E_GSTATE_BACKDROPCOLOR_WRONG_NUMBER,
                  pdc_errprintf(pdc, "%d", gs->smask_ncomp), nullptr, nullptr, nullptr);
}

// Runs check and turns an error raised in it into -1 if the error policy is "return"; otherwise
// the error goes on to the caller. Results travel through args, as the return value only tells
// success (0) from refusal (-1).
int pdf_run_refusable(PDF *p, void (*check)(PDF *p, void *args), void *args)
{
    pdc_core *pdc = p->pdc;
    // Read before setjmp and not changed later, so it still has a certain value after an error has
    // jumped back. An error raised by this call itself isn't caught here.
    int policy = pdf_get_errorpolicy(p, nullptr, PDF_ERRPOL_EXCEPTION);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        check(p, args);
    }
    if (pdc_catch_intern(pdc))
    {
        // Error 1000 is passed on under either policy.
        if (policy != PDF_ERRPOL_RETURN || pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        return -1;
    }
    return 0;
}

// Carries the option list into create_gstate and the new handle out of it, through the untyped
// args of pdf_run_refusable.
struct gstate_request
{
    const char *optlist;
    int handle;
};

// The state of the list, refused as a whole before the document's list changes.
static void create_gstate(PDF *p, void *args)
{
    pdc_core *pdc = p->pdc;
    gstate_request *rq = static_cast<gstate_request *>(args);
    const char *optlist = rq->optlist;
    if (optlist == nullptr || *optlist == 0)
    {
        pdc_error(pdc, 1100, "optlist", nullptr, nullptr, nullptr);
        return;
    }
    pdf_extgstate gs;
    init_extgstate(&gs);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, create_gstate_options, pdc_true);
    // Switches are read into b first and stored as 0 or 1 only if the option is there, which keeps
    // -1 apart from an explicit false.
    pdc_bool b;
    if (pdc_get_optvalues("alphaisshape", r, &b, nullptr))
        gs.alpha_is_shape = b ? 1 : 0;
    // As long as the largest number of words the table allows for blendmode. The words arrive
    // combined in the first element: Multiply and Screen give 2 | 4 = 6.
    int modes[20];
    if (pdc_get_optvalues("blendmode", r, modes, nullptr))
        gs.blendmode = (pdc_uint32) modes[0];
    pdc_get_optvalues("flatness", r, &gs.flatness, nullptr);
    pdc_get_optvalues("linecap", r, &gs.line_cap, nullptr);
    pdc_get_optvalues("linejoin", r, &gs.line_join, nullptr);
    pdc_get_optvalues("linewidth", r, &gs.line_width, nullptr);
    pdc_get_optvalues("miterlimit", r, &gs.miter_limit, nullptr);
    // percentages arrive as fractions
    pdc_get_optvalues("opacityfill", r, &gs.opacity_fill, nullptr);
    pdc_get_optvalues("opacitystroke", r, &gs.opacity_stroke, nullptr);
    if (pdc_get_optvalues("overprintfill", r, &b, nullptr))
        gs.overprint_fill = b ? 1 : 0;
    pdc_get_optvalues("overprintmode", r, &gs.overprint_mode, nullptr);
    if (pdc_get_optvalues("overprintstroke", r, &b, nullptr))
        gs.overprint_stroke = b ? 1 : 0;
    pdc_get_optvalues("renderingintent", r, &gs.ri, nullptr);
    pdc_get_optvalues("smoothness", r, &gs.smoothness, nullptr);
    if (pdc_get_optvalues("strokeadjust", r, &b, nullptr))
        gs.stroke_adjust = b ? 1 : 0;
    if (pdc_get_optvalues("textknockout", r, &b, nullptr))
        gs.text_knockout = b ? 1 : 0;
    char **softmask = nullptr;
    if (pdc_get_optvalues("softmask", r, nullptr, &softmask))
        apply_softmask(p, &gs, softmask[0]);
    // Comes last, since the digest must cover the finished record. If anything above raised an
    // error, handle keeps the -1 it was given by pdf__create_gstate.
    rq->handle = add_extgstate(p, &gs);
}

int pdf__create_gstate(PDF *p, const char *optlist)
{
    gstate_request rq = {optlist, -1};
    if (pdf_run_refusable(p, create_gstate, &rq) == -1)
        return -1;
    return rq.handle;
}

// Makes a state current and writes its operator. The checks that can refuse it run before the
// current state, the content or the resources change.
void pdf__set_gstate(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_gstatehandle);
    pdf_gstate *gs = pdf_current_gstate(p);
    // The state is already in force, so neither the operator nor the checks are repeated.
    if (gs->extgstate == handle)
        return;
    // The current colours are judged together with the new state, as its overprint settings will
    // apply to them from now on.
    if (p->pdfa >= 3 && p->pdfa <= 8)
    {
        pdf_check_pdfa_overprint(p, pdf_fill, handle, pdf_get_cstate(p, pdf_fill));
        pdf_check_pdfa_overprint(p, pdf_stroke, handle, pdf_get_cstate(p, pdf_stroke));
    }
    // a mask drawn inside its own template would make the form refer to itself
    const pdf_extgstate *rec = extgstate_at(p, handle);
    // The handle alone isn't enough to recognise the mask, as it may have passed to another
    // template after the first was closed; the object id must match too. The message gives the
    // handle as the user sees it, one higher if handles are 1-based.
    int mask = rec->softmask;
    if (mask != -1 && pdf_is_template(p, mask) && pdf_template_is_open(p, mask) &&
        pdf_get_image_xobject(p, mask) == rec->smask_objid)
        pdc_error(p->pdc, PDF_E_GSTATE_TEMPLATE_SELF,
                  pdc_errprintf(p->pdc, "%d", p->pdc->hastobepos ? mask + 1 : mask), nullptr,
                  nullptr, nullptr);
    gs->extgstate = handle;
    pdc_printf(p->out, "/GS%d gs\n", handle);
    // Without this mark pdf_write_extgstate_resources would leave out the name that the operator
    // has just used.
    pdf_set_resource_used(p, pdf_res_extgstate, handle);
    if (extgstate_at(p, handle)->transparency)
        pdf_mark_transparency(p);
}

// Whether a colour is CMYK under an ICC profile: ICC-based with four components, or
// DeviceCMYK on a page whose default CMYK space replaces it.
static bool is_icc_cmyk(PDF *p, const pdf_color *color)
{
    const pdf_colorspace *cs = pdf_get_colorspace(p, color->cs);
    if (cs->type == pdf_cs_iccbased)
        return pdf_get_iccprofile_n(p, cs->u.icc) == 4;
    return cs->type == pdf_cs_cmyk && pdf_get_state(p) == pdf_state_page &&
           pdf_get_page_default_colorspace(p, 4) != -1;
}

// Raises an error if overprint mode 1, overprinting and an ICC-based CMYK colour meet in the fill
// or the stroke. It changes nothing, so it can be called before a state or a colour is set.
void pdf_check_pdfa_overprint(PDF *p, int fstype, int handle, const pdf_color *color)
{
    // Both are asked for: the fill is checked by the recursive call, then this call goes on with
    // the stroke.
    if (fstype == pdf_fillstroke)
    {
        pdf_check_pdfa_overprint(p, pdf_fill, handle, color);
        fstype = pdf_stroke;
    }
    if (fstype != pdf_fill && fstype != pdf_stroke)
    {
        PDC_ASSERT(p->pdc, 0);
        return;
    }
    // No extended state is active, hence no overprint setting to judge.
    if (handle == -1)
        return;
    const pdf_extgstate *gs = extgstate_at(p, handle);
    if (gs->overprint_mode != 1 || !is_icc_cmyk(p, color))
        return;
    // A fill setting that was not given counts as off even when the stroke overprints. This agrees
    // with write_extgstate, which writes "/op false" in that case.
    int overprint = fstype == pdf_fill ? gs->overprint_fill : gs->overprint_stroke;
    if (overprint == 1)
        pdc_error(p->pdc, PDF_E_PDFA_OVERPRINT_MODE_1, fstype == pdf_fill ? "fill" : "stroke",
                  nullptr, nullptr, nullptr);
}

// Gives the object id for a direct reference to the state. Setting used doesn't disturb the
// sharing of states, as the stored digest is not computed again.
int pdf_use_extgstate(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_gstatehandle);
    pdf_extgstate *gs = extgstate_at(p, handle);
    gs->used = 1;
    return gs->obj_id;
}

int pdf_extgstate_has_transparency(PDF *p, int handle)
{
    return extgstate_at(p, handle)->transparency;
}

// The reset flag is part of the digest, so this state is never merged with one made from options,
// and repeated calls return the same handle.
int pdf_get_reset_extgstate(PDF *p)
{
    pdf_extgstate gs;
    init_extgstate(&gs);
    gs.reset = 1;
    return add_extgstate(p, &gs);
}

static double clamp_opacity(double v)
{
    // 1.2 becomes 1 and -0.3 becomes 0. NaN fails both comparisons and becomes 0 too.
    if (v >= 1.0)
        return 1.0;
    return v > 0.0 ? v : 0.0;
}

// Both opacities end up set: after clamping, a -1 from the caller means 0, not "not given". Errors
// from the standards' checks are raised directly, as pdf_run_refusable isn't involved.
int pdf_set_opacity(PDF *p, double stroke, double fill, int activate)
{
    pdf_extgstate gs;
    init_extgstate(&gs);
    gs.opacity_stroke = clamp_opacity(stroke);
    gs.opacity_fill = clamp_opacity(fill);
    int handle = add_extgstate(p, &gs);
    if (activate)
        pdf__set_gstate(p, handle);
    return handle;
}

void pdf_cleanup_extgstates(PDF *p)
{
    pdf_graphics_state *st = p->graphics_state;
    if (st == nullptr)
        return;
    pdc_vtr_delete(st->extgstates);
    // With the pointer cleared, list_of reports no list, and the next state added starts a new one
    // at handle 0.
    st->extgstates = nullptr;
}

// ---- writing ------------------------------------------------------------------------------------

static const char *truth(int v)
{
    return v ? "true" : "false";
}

// Expects at least one bit, as /BM would otherwise stand without a value. The modes are counted
// first because the bracket precedes them: 1 gives /BM/Normal, 6 gives /BM[/Multiply/Screen].
static void write_blendmodes(pdc_output *out, pdc_uint32 modes)
{
    int n = 0;
    for (const pdc_keyword_entry *k = blendmode_pdfkeylist; k->word != nullptr; ++k)
        if ((pdc_uint32) k->code & modes)
            ++n;
    pdc_puts(out, "/BM");
    if (n > 1)
        pdc_puts(out, "[");
    for (const pdc_keyword_entry *k = blendmode_pdfkeylist; k->word != nullptr; ++k)
        if ((pdc_uint32) k->code & modes)
            pdc_printf(out, "/%s", k->word);
    if (n > 1)
        pdc_puts(out, "]");
}

static void write_softmask(pdc_output *out, const pdf_extgstate *gs)
{
    pdc_puts(out, "/SMask<</Type/Mask");
    pdc_objref(out, "/G", gs->smask_objid);
    pdc_printf(out, "/S/%s", pdc_get_keyword(gs->smask_type, smasktype_pdfkeylist));
    // The initial backdrop is left out. Values of 0 0 0 for three components also count as
    // initial, because the fourth is still 1; 0 0 0 0 for CMYK differs and is written.
    bool initial = gs->backdrop[0] == 0 && gs->backdrop[1] == 0 && gs->backdrop[2] == 0 &&
                   gs->backdrop[3] == 1.0;
    if (!initial)
    {
        pdc_puts(out, "/BC[");
        for (int k = 0; k < gs->smask_ncomp; ++k)
            pdc_printf(out, "%f ", gs->backdrop[k]);
        pdc_puts(out, "]");
    }
    pdc_puts(out, ">>");
}

// Writes just the keys that were given; in PDF a parameter missing from the dictionary keeps its
// current value when the state is applied.
static void write_extgstate(PDF *p, const pdf_extgstate *gs)
{
    pdc_output *out = p->out;
    if (gs->line_width != -1.0)
        pdc_printf(out, "/LW %f", gs->line_width);
    if (gs->line_cap != -1)
        pdc_printf(out, "/LC %d", gs->line_cap);
    if (gs->line_join != -1)
        pdc_printf(out, "/LJ %d", gs->line_join);
    if (gs->miter_limit != -1.0)
        pdc_printf(out, "/ML %f", gs->miter_limit);
    if (gs->ri != 0)
        pdc_printf(out, "/RI/%s", pdc_get_keyword(gs->ri, renderingintent_pdfkeylist));
    if (gs->stroke_adjust != -1)
        pdc_printf(out, "/SA %s", truth(gs->stroke_adjust));
    if (gs->overprint_stroke != -1)
        pdc_printf(out, "/OP %s", truth(gs->overprint_stroke));
    if (gs->overprint_fill != -1)
        pdc_printf(out, "/op %s", truth(gs->overprint_fill));
    else if (gs->overprint_stroke == 1)
        pdc_puts(out, "/op false"); // the fill would take over the stroke setting
    if (gs->overprint_mode != -1)
        pdc_printf(out, "/OPM %d", gs->overprint_mode);
    if (gs->flatness != -1.0)
        pdc_printf(out, "/FL %f", gs->flatness);
    if (gs->smoothness != -1.0)
        pdc_printf(out, "/SM %f", gs->smoothness);
    if (gs->opacity_fill != -1.0)
        pdc_printf(out, "/ca %f", gs->opacity_fill);
    if (gs->blendmode != 0)
        write_blendmodes(out, gs->blendmode);
    if (gs->opacity_stroke != -1.0)
        pdc_printf(out, "/CA %f", gs->opacity_stroke);
    if (gs->alpha_is_shape != -1)
        pdc_printf(out, "/AIS %s", truth(gs->alpha_is_shape));
    if (gs->text_knockout != -1)
        pdc_printf(out, "/TK %s", truth(gs->text_knockout));
    // The explicit "None" is tested first, since softmask is -1 there just as in a state without
    // any mask option.
    if (gs->smask_type == 0)
        pdc_puts(out, "/SMask/None");
    else if (gs->softmask != -1)
        write_softmask(out, gs);
}

void pdf_write_extgstates(PDF *p)
{
    pdc_vtr *list = list_of(p);
    if (list == nullptr)
        return;
    pdc_output *out = p->out;
    int n = pdc_vtr_size(list);
    for (int i = 0; i < n; ++i)
    {
        const pdf_extgstate *gs = pdc_vtr_at<pdf_extgstate>(list, i);
        pdc_begin_obj(out, gs->obj_id);
        pdc_puts(out, "<</Type/ExtGState");
        // The reset state has no options of its own; this fixed text takes the place of its
        // fields.
        if (gs->reset)
            pdc_puts(out, "/OP false/OPM 0/BG2/Default/UCR2/Default/SA false/AIS false/TK true");
        else
            write_extgstate(p, gs);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
}

struct resource_walk
{
    PDF *p;
};

static void write_resource(void *context, int handle)
{
    PDF *p = static_cast<resource_walk *>(context)->p;
    // The name must be built as in pdf__set_gstate, or the operator in the content finds no
    // resource.
    pdc_printf(p->out, "/GS%d %d 0 R", handle, extgstate_at(p, handle)->obj_id);
}

void pdf_write_extgstate_resources(PDF *p)
{
    const pdf_ppt *ppt = pdf_current_ppt(p);
    // Leaves out the whole /ExtGState entry if no state was marked as used here, rather than
    // writing an empty dictionary.
    if (list_of(p) == nullptr || ppt == nullptr || ppt->used[pdf_res_extgstate] == nullptr)
        return;
    pdc_puts(p->out, "/ExtGState<<");
    resource_walk walk = {p};
    pdc_bvtr_foreach_setbit(ppt->used[pdf_res_extgstate], write_resource, &walk);
    pdc_puts(p->out, ">>");
}

// Sets the text parameters, then the line parameters, rendering intent and flatness, to fixed
// values by operators in the content. The font, the colours and the extended state are not
// touched.
void pdf_write_textstate_reset(PDF *p)
{
    pdc_puts(p->out, "0 Tc\n0 Tw\n100 Tz\n0 TL\n0 Tr\n0 Ts\n1.0 w\n0 J\n0 j\n10.0 M\n[] 0 d\n"
                     "/RelativeColorimetric ri\n1.0 i\n");
}
