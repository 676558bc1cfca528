// Graphics state of the save levels: save and restore, transformations, the values of the
// current level, fill and clip rule, and the return to defaults.
#include "graphics/pdf_gstate.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "core/pdc_keyword.h"

void pdf_init_gstate(PDF *, pdf_ppt *ppt)
{
    pdf_gstate *gs = &ppt->gstate[ppt->sl];
    pdc_identity_matrix(&gs->ctm);
    gs->x = 0;
    gs->y = 0;
    // the subpath start is left as it was
    gs->lwidth = 1.0;
    gs->lcap = 0;
    gs->ljoin = 0;
    gs->miter = 10.0;
    gs->flatness = -1.0;
    gs->dashed = 0;
    gs->extgstate = -1;
    ppt->cliprule = -1;
    ppt->fillrule = 0;
}

// ---- save and restore ---------------------------------------------------------------------------

int pdf_check_save_level(PDF *p)
{
    if (pdf_current_ppt(p)->sl < PDF_MAX_SAVE_LEVEL - 1)
        return 1;
    pdc_set_errmsg(p->pdc, PDF_E_GSTATE_TOO_MANY_SAVE,
                   pdc_errprintf(p->pdc, "%d", PDF_MAX_SAVE_LEVEL), nullptr, nullptr, nullptr);
    return 0;
}

int pdf_check_restore_level(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt->sl > ppt->base_sl)
        return 1;
    pdc_set_errmsg(p->pdc, PDF_E_GSTATE_INVALID_RESTORE_NO, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

void pdf__save(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_ppt *ppt = pdf_current_ppt(p);
    int sl = ppt->sl;
    pdc_logg_cond(pdc, 3, trc_api, "[gstate level %d++]\n", sl);
    if (!pdf_check_save_level(p))
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdf_end_text(p);
    pdc_puts(p->out, "q\n");
    // The records are plain values: the next level starts as a copy of this one.
    ppt->gstate[sl + 1] = ppt->gstate[sl];
    ppt->client_mc[sl + 1] = 0;
    ppt->mc_at_save[sl + 1] = ppt->mc_level;
    pdf_save_cstate(p);
    pdf_save_tstate(p);
    ppt->sl = sl + 1;
}

void pdf__restore(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdc_logg_cond(pdc, 3, trc_api, "[gstate level %d--]\n", ppt->sl);
    if (!pdf_check_restore_level(p))
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // q, Q, BMC and EMC must nest: the client's sequence begun inside the level ends first
    if (ppt->client_mc[ppt->sl] > 0)
    {
        pdc_error(pdc, PDF_E_GSTATE_RESTORE_OPEN_MARKED,
                  pdc_errprintf(pdc, "%d", ppt->client_mc[ppt->sl]), nullptr, nullptr, nullptr);
        return;
    }
    pdf_tagged_before_restore(p);
    pdf_end_text(p);
    pdc_puts(p->out, "Q\n");
    ppt->sl--;
    pdf_restore_tstate(p);
}

// ---- transformations ----------------------------------------------------------------------------

static bool near_identity(const pdc_matrix *M)
{
    return fabs(M->a - 1) < 1e-6 && fabs(M->b) < 1e-6 && fabs(M->c) < 1e-6 &&
           fabs(M->d - 1) < 1e-6 && fabs(M->e) < 1e-6 && fabs(M->f) < 1e-6;
}

// The most fraction digits a PDF number is written with.
constexpr int MOST_DIGITS = 12;

// The fraction digits of matrix components: two more than the document's setting (unless
// "smokerun"), at most MOST_DIGITS.
static int matrix_precision(pdc_core *pdc)
{
    int digits = pdc->smokerun ? pdc->floatdigits : pdc->floatdigits + 2;
    return digits > MOST_DIGITS ? MOST_DIGITS : digits;
}

// The components of M as "cm" writes them with `prec` decimals: false after 1114 when they
// show M degenerate, after 1906 (1907) for a component beyond what a PDF number holds (no
// number).
static bool print_matrix(pdc_core *pdc, const pdc_matrix *M, char (*text)[PDC_FTOA_PDF_MAXLEN + 1],
                         int prec)
{
    // Printed with the raised precision directly, so that no setting is left changed when
    // a number cannot be printed.
    const double v[6] = {M->a, M->b, M->c, M->d, M->e, M->f};
    // the CTM keeps what is applied: a component the writer would clamp is refused, so that
    // the content and the state stay one (content drawn from SVG is clamped by design)
    for (double c : v)
    {
        if (isnan(c))
        {
            pdc_error(pdc, 1907, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        if (!(fabs(c) <= pdc_writable_max(pdc)))
        {
            pdc_error(pdc, 1906, pdc_errprintf(pdc, "%f", c), nullptr, nullptr, nullptr);
            return false;
        }
    }
    for (int i = 0; i < 6; ++i)
        *pdc_ftoa_pdf(pdc, prec, text[i], v[i]) = 0;
    bool ad_zero = strcmp(text[0], "0") == 0 || strcmp(text[3], "0") == 0;
    bool bc_zero = strcmp(text[1], "0") == 0 || strcmp(text[2], "0") == 0;
    if (!(ad_zero && bc_zero))
        return true;
    pdc_error(pdc, 1114,
              pdc_errprintf(pdc, "%f %f %f %f %f %f", M->a, M->b, M->c, M->d, M->e, M->f),
              nullptr, nullptr, nullptr);
    return false;
}

void pdf_check_matrix(PDF *p, const pdc_matrix *M)
{
    char text[6][PDC_FTOA_PDF_MAXLEN + 1];
    if (!near_identity(M))
        print_matrix(p->pdc, M, text, matrix_precision(p->pdc));
}

static void concat_with(PDF *p, const pdc_matrix *M, int prec)
{
    if (near_identity(M))
        return;
    pdc_core *pdc = p->pdc;
    char text[6][PDC_FTOA_PDF_MAXLEN + 1];
    if (!print_matrix(pdc, M, text, prec))
        return;
    pdf_end_text(p);
    // one write for the whole operator
    char line[sizeof text + 3];
    size_t len = 0;
    for (int i = 0; i < 6; ++i)
    {
        size_t k = strlen(text[i]);
        memcpy(line + len, text[i], k);
        len += k;
        line[len++] = ' ';
    }
    memcpy(line + len, "cm\n", 3);
    pdc_write(p->out, line, len + 3);
    pdc_matrix *ctm = pdf_current_ctm(p);
    pdc_multiply_matrix(M, ctm);
}

void pdf_concat_raw(PDF *p, const pdc_matrix *M)
{
    concat_with(p, M, matrix_precision(p->pdc));
}

void pdf_concat_fine(PDF *p, const pdc_matrix *M)
{
    concat_with(p, M, MOST_DIGITS);
}

void pdf_set_ctm(PDF *p, const pdc_matrix *M)
{
    pdc_matrix inv, R;
    pdc_invert_matrix(p->pdc, &inv, pdf_current_ctm(p));
    pdc_multiply_matrix3(&R, M, &inv);
    pdf_concat_raw(p, &R);
}

void pdf_set_topdown_matrix(PDF *p, double height)
{
    if (pdf_get_ydirection(p) >= 0)
        return;
    pdc_matrix M = {1, 0, 0, -1, 0, height};
    pdf_concat_raw(p, &M);
}

void pdf__translate(PDF *p, double tx, double ty)
{
    pdc_check_number(p->pdc, "tx", tx);
    pdc_check_number(p->pdc, "ty", ty);
    if (tx == 0 && ty == 0)
        return;
    pdc_matrix M;
    pdc_translation_matrix(tx, ty, &M);
    pdf_concat_raw(p, &M);
}

void pdf__scale(PDF *p, double sx, double sy)
{
    pdc_check_number_zero(p->pdc, "sx", sx);
    pdc_check_number_zero(p->pdc, "sy", sy);
    if (sx == 1 && sy == 1)
        return;
    pdc_matrix M;
    pdc_scale_matrix(sx, sy, &M);
    pdf_concat_raw(p, &M);
}

void pdf__rotate(PDF *p, double phi)
{
    pdc_check_number(p->pdc, "phi", phi);
    if (phi == 0)
        return;
    pdc_matrix M;
    // reduced first, so that huge angles keep their precision
    pdc_rotation_matrix(pdc_normalize_degrees(pdf_get_ydirection(p) * phi), &M);
    pdf_concat_raw(p, &M);
}

static void check_skew_angle(pdc_core *pdc, const char *name, double angle)
{
    pdc_check_number(pdc, name, angle);
    if (angle < -360 || angle > 360 || angle == -270 || angle == -90 || angle == 90 ||
        angle == 270)
        pdc_error(pdc, 1108, name, pdc_errprintf(pdc, "%f", angle), nullptr, nullptr);
}

void pdf__skew(PDF *p, double alpha, double beta)
{
    check_skew_angle(p->pdc, "alpha", alpha);
    check_skew_angle(p->pdc, "beta", beta);
    if (alpha == 0 && beta == 0)
        return;
    double y = pdf_get_ydirection(p);
    pdc_matrix M;
    pdc_skew_matrix(y * alpha, y * beta, &M);
    pdf_concat_raw(p, &M);
}

void pdf__align(PDF *p, double dx, double dy)
{
    pdc_check_number(p->pdc, "dx", dx);
    pdc_check_number(p->pdc, "dy", dy);
    if (dx == 0 && dy == 0)
        return;
    // a direction shorter than 1e-6 has no rotation: the identity, which writes nothing
    pdc_matrix M;
    pdc_rotation_matrix_vector(dx, dy, &M);
    pdf_concat_raw(p, &M);
}

static void check_six(pdc_core *pdc, double a, double b, double c, double d, double e, double f)
{
    pdc_check_number(pdc, "a", a);
    pdc_check_number(pdc, "b", b);
    pdc_check_number(pdc, "c", c);
    pdc_check_number(pdc, "d", d);
    pdc_check_number(pdc, "e", e);
    pdc_check_number(pdc, "f", f);
}

void pdf__concat(PDF *p, double a, double b, double c, double d, double e, double f)
{
    check_six(p->pdc, a, b, c, d, e, f);
    pdc_matrix M = {a, b, c, d, e, f};
    pdf_concat_raw(p, &M);
}

void pdf__setmatrix(PDF *p, double a, double b, double c, double d, double e, double f)
{
    check_six(p->pdc, a, b, c, d, e, f);
    pdc_matrix M = {a, b, c, d, e, f};
    pdf_set_ctm(p, &M);
}

// ---- return to defaults -------------------------------------------------------------------------

void pdf_invalidate_linestyle(PDF *p)
{
    pdf_gstate *gs = pdf_current_gstate(p);
    gs->lwidth = -1.0;
    gs->lcap = -1;
    gs->ljoin = -1;
    gs->miter = -1.0;
}

void pdf_reset_gstate(PDF *p)
{
    // An uncoloured pattern or an uncolorised glyph takes its colour from where it is
    // used: a colour operator there is forbidden.
    if (pdf_content_can_have_color(p))
        pdf_set_default_color(p, nullptr, 1);
    pdf__setlinewidth(p, 1.0);
    pdf__setlinecap(p, 0);
    pdf__setlinejoin(p, 0);
    pdf__setmiterlimit(p, 10.0);
    pdf__setdash(p, 0, 0);
    pdf_gstate *gs = pdf_current_gstate(p);
    if (gs->flatness != -1.0)
        pdf__setflat(p, 1.0);
    gs->extgstate = -1;
}

void pdf__initgraphics(PDF *p, int invalidate)
{
    if (invalidate)
        pdf_invalidate_linestyle(p);
    pdf_reset_gstate(p);
    pdc_matrix inv;
    pdc_invert_matrix(p->pdc, &inv, pdf_current_ctm(p));
    pdf_concat_raw(p, &inv);
    pdf_init_gstate(p, pdf_current_ppt(p));
}

// ---- values of the current level ---------------------------------------------------------------

static const char *const gstate_keys[] = {
    "currentx", "currenty", "ctm_a",     "ctm_b",     "ctm_c",      "ctm_d",    "ctm_e",
    "ctm_f",    nullptr,    nullptr,     "linewidth", "linecap",    "linejoin", "miterlimit",
    "flatness",
};

int pdf_get_gstate_key(const char *key)
{
    if (key == nullptr)
        return -1;
    for (int i = 0; i < (int) (sizeof gstate_keys / sizeof gstate_keys[0]); ++i)
        if (gstate_keys[i] != nullptr && pdc_stricmp(key, gstate_keys[i]) == 0)
            return i;
    return -1;
}

double pdf_get_gstate_value(PDF *p, int index)
{
    const pdf_gstate *gs = pdf_current_gstate(p);
    switch (index)
    {
    case 0: return gs->x;
    case 1: return gs->y;
    case 2: return gs->ctm.a;
    case 3: return gs->ctm.b;
    case 4: return gs->ctm.c;
    case 5: return gs->ctm.d;
    case 6: return gs->ctm.e;
    case 7: return gs->ctm.f;
    case 10: return gs->lwidth;
    case 11: return gs->lcap;
    case 12: return gs->ljoin;
    case 13: return gs->miter;
    case 14: return gs->flatness;
    case 15: return gs->dashed;
    case 16: return gs->extgstate;
    default: return 0.0;
    }
}

int pdf_get_current_extgstate(PDF *p)
{
    return pdf_current_gstate(p)->extgstate;
}

const char *pdf_get_fillrule(PDF *p)
{
    return pdc_get_keyword(pdf_current_ppt(p)->fillrule, pdf_fillrule_keylist);
}

const char *pdf_get_cliprule(PDF *p)
{
    return pdc_get_keyword(pdf_current_ppt(p)->cliprule, pdf_fillrule_keylist);
}

static int rule_code(PDF *p, const char *keyword, int code, const char *key)
{
    if (keyword == nullptr)
        return code;
    int k = pdc_get_keycode_ci(keyword, pdf_fillrule_keylist);
    if (k == PDC_KEY_NOTFOUND)
        pdc_error(p->pdc, 1206, pdc_errprintf(p->pdc, "%.256s", keyword), key, nullptr, nullptr);
    return k;
}

void pdf_set_fillrule(PDF *p, const char *keyword, int code)
{
    int k = rule_code(p, keyword, code, "fillrule");
    pdf_current_ppt(p)->fillrule = k;
}

void pdf_set_cliprule(PDF *p, const char *keyword, int code)
{
    int k = rule_code(p, keyword, code, "cliprule");
    pdf_current_ppt(p)->cliprule = k;
}
