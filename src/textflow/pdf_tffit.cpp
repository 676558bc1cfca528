// Fitting a textflow: the fit state, and the fit that runs the passes of line filling into a
// box, with the placement, the font-size search, vertical alignment and what the fit leaves.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_lib.h"
#include "graphics/pdf_gstate.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"

using namespace pdf_tffit;

// Passes of the font-size search and of the vertical spreading: each halves the interval.
#define TF_MAXPASSES 24

// ---- fit state ----------------------------------------------------------------------------

void pdf_init_textflow_fit(pdf_textflow *tf)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    memset(fs, 0, sizeof *fs);
    fs->next.attr = -1;
    for (pdf_tf_fitpos &s : fs->starts)
        s = fs->next;
    fs->markbreak = -1;
    fs->fontscale = 1.0;
    fs->lastfont = -1;
    pdc_identity_matrix(&fs->matrix);
    fs->minlinelength = fs->leftlinex = TF_HUGE;
    fs->maxlinelength = fs->rightlinex = -TF_HUGE;
}

pdf_textflow_place pdf_get_textflow_laststart(PDF *p, int handle)
{
    const pdf_tf_fitpos &s = pdf_get_textflow(p, handle)->fs_fit.starts[2];
    return {s.bp, s.pos, s.attr, s.parastart};
}

void pdf_set_textflow_next(PDF *p, int handle, const pdf_textflow_place *place)
{
    pdf_tf_fitstate *fs = &pdf_get_textflow(p, handle)->fs_fit;
    fs->next = {place->bp, place->pos, place->attr, place->parastart};
}

void pdf_cleanup_textflow_fit(PDF *p, pdf_textflow *tf)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    pdc_free(p->pdc, fs->fittext);
    fs->fittext = nullptr;
    pdc_free(p->pdc, fs->decor);
    fs->decor = nullptr;
    pdc_free(p->pdc, fs->mbbegin);
    fs->mbbegin = nullptr;
    pdc_free(p->pdc, fs->segsums);
    fs->segsums = nullptr;
    for (pdf_tf_plainfont &f : fs->plainfonts)
        free_plainfont(p, &f);
}
static pdf_tf_fitpos text_start(const pdf_textflow *tf)
{
    pdf_tf_fitpos s = {0, 0, -1, 1};
    if (tf->nbps > 0 && tf->bps[0].attrs != nullptr && (tf->bps[0].reason & PDF_BP_NEWATTRS))
        s.attr = 0;
    return s;
}
// The context of a fit into the box of width w and height h whose left edge is at x0 and
// bottom edge at ybot (temporary memory), with the options the passes read. Raises 1000.
static tf_ctx *new_fit_context(PDF *p, pdf_textflow *tf, pdf_fit_options *fit, double ydir,
                               double x0, double ybot, double w, double h, const tf_extra *xc)
{
    pdc_core *pdc = p->pdc;
    pdf_tf_fitstate *fs = &tf->fs_fit;
    tf_ctx *c = static_cast<tf_ctx *>(
        pdc_calloc_tmp(pdc, sizeof(tf_ctx), "pdf__fit_textflow", nullptr, nullptr));
    c->p = p;
    c->tf = tf;
    c->fit = fit;
    c->ydir = ydir;
    c->nofit = fit->fitmethod == 0;
    c->keeptrailing = fit->keeptrailingwhitespace;
    c->ucache_font = -1;
    c->decor = fs->decor;
    ++fs->calls;
    c->shadow_bp = -1;
    c->xc = xc->nfill + xc->nstroke > 0 ? xc : nullptr;
    c->lastline = -1;
    c->skipfrom = c->skipto = -1;
    c->lineheight[0] = PDF_FH_ASCENDER;
    c->lineheight[1] = PDF_FH_DESCENDER;
    c->fillrule = 1;
    if (fs->nmboxes > 0)
        c->mboxes = static_cast<pdf_mbox **>(pdc_calloc_tmp(
            pdc, (size_t)fs->nmboxes * sizeof(pdf_mbox *), "pdf__fit_textflow", nullptr, nullptr));
    c->fbw = w;
    c->fbh = h;
    c->left = x0;
    c->top = ybot + ydir * h;
    c->minsize = (fit->pcmask & PDF_FIT_MINFONTSIZE) ? fit->minfontsize * h : fit->minfontsize;
    return c;
}

// The placement matrix into *M: rotation about the box's lower left corner (x0, ybot), then
// the orientation, which may swap the box's sides; the box then lies at the origin. Returns 1
// when the text is moved so, 0 for the identity. Does not raise.
static int placement_matrix(tf_ctx *c, double x0, double ybot, double w, double h, pdc_matrix *M)
{
    const pdf_fit_options *fit = c->fit;
    double ydir = c->ydir;
    pdc_identity_matrix(M);
    if (!(fabs(fit->rotate) > 1e-6 || fit->orientate != 0))
        return 0;
    pdc_matrix T, R, X;
    pdc_translation_matrix(x0, ybot, &T);
    pdc_rotation_matrix(ydir * fit->rotate, &R);
    pdc_multiply_matrix3(&X, &R, &T);
    *M = X;
    int k = fit->orientate / 90;
    if (k != 0)
    {
        double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
        pdc_translation_matrix(cx[k], ydir * cy[k], &T);
        pdc_rotation_matrix(ydir * fit->orientate, &R);
        pdc_multiply_matrix3(&X, &R, &T);
        pdc_matrix Y;
        pdc_multiply_matrix3(&Y, &X, M);
        *M = Y;
        if (k % 2)
        {
            c->fbw = h;
            c->fbh = w;
        }
    }
    c->left = 0;
    c->top = ydir * c->fbh;
    return 1;
}

// Where the fit starts by its rewind option, with the breakpoint that returnatmark turns into a
// return from there on (the fit state's markbreak). Does not raise.
static pdf_tf_fitpos fit_start(pdf_textflow *tf, const pdf_fit_options *fit)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    pdf_tf_fitpos start;
    if (fs->fits == 0)
        fs->starts[0] = fs->starts[1] = fs->starts[2] = fs->next = text_start(tf);
    switch (fit->rewind)
    {
    case 1:
        start = fs->starts[0];
        break;
    case -1:
        start = fs->starts[2];
        break;
    case -2:
        start = fs->starts[1];
        break;
    default:
        start = fs->next;
        break;
    }
    // the return of the previous fit's mark is passed now
    fs->markbreak = -1;
    if (fit->mask & PDF_FIT_RETURNATMARK)
    {
        for (int i = start.bp + 1; i < tf->nbps; ++i)
        {
            const pdf_breakpoint *bp = &tf->bps[i];
            if (bp->attrs != nullptr && (bp->reason & PDF_BP_NEWATTRS) &&
                (bp->attrs->pair.tf.setmask & (1u << 24)) &&
                bp->attrs->pair.tf.mark == fit->returnatmark)
            {
                if (!(bp->reason & PDF_BP_RETURN))
                    fs->markbreak = i;
                break;
            }
        }
    }
    return start;
}

// The room a pass left free below its text. Does not raise.
static double free_below(const tf_ctx *c, const tf_pass *ps)
{
    return c->fbh - (ps->depth + ps->lastlinedist);
}

// Where a pass ended and why: passes that agree in both placed the same text.
struct tf_reached
{
    pdf_tf_fitpos end;
    char result[sizeof(tf_pass::result)];
};

static tf_reached reached_of(const tf_pass *ps)
{
    tf_reached r;
    r.end = ps->end;
    memcpy(r.result, ps->result, sizeof r.result);
    return r;
}

static bool same_text(const tf_pass *ps, const tf_reached *r)
{
    return ps->end.bp == r->end.bp && ps->end.pos == r->end.pos &&
           strcmp(ps->result, r->result) == 0;
}

// Vertical alignment beside wrap shapes, where every move of the text changes where its lines
// find room: from the move that the pass at the top asks for (c->voff), the text moves on by
// what each pass leaves free below it (half the difference of the gaps when centred), and
// back halfway towards the last position that placed the same text as the pass at the top
// (ps) wherever it does not. Leaves that last position in c->voff. Raises as the line
// filling.
static void align_beside_shapes(tf_ctx *c, const pdf_tf_fitpos *start, double scale,
                                tf_pass *ps)
{
    const tf_reached top = reached_of(ps);
    int center = c->fit->verticalalign == 2;
    double good = 0, v = c->voff;
    double bad = TF_HUGE; // the nearest position below the good one that lost text
    for (int i = 0; i < TF_MAXPASSES; ++i)
    {
        c->voff = v;
        run_pass(c, start, scale, ps);
        double next;
        if (same_text(ps, &top))
        {
            good = v;
            double f = free_below(c, ps);
            next = center ? (v + f) * 0.5 : v + f;
            if (fabs(next - v) <= TF_EPS)
                break;
            if (next >= bad)
                next = (v + bad) * 0.5;
        }
        else
        {
            if (v > good && v < bad)
                bad = v;
            next = (good + v) * 0.5;
        }
        if (fabs(next - good) < 0.01 && next != v)
            break;
        v = next;
    }
    c->voff = good;
}

// The measuring passes before the final one: the font-size search of fitmethod auto, the
// vertical alignment (the text moved down, or the extra line spacing of justify) and the line
// that takes createlastindent's indent. Returns the font scale of the final pass. Raises as
// the line filling.
static double measure_passes(tf_ctx *c, const pdf_tf_fitpos *start, tf_pass *ps)
{
    const pdf_fit_options *fit = c->fit;
    double scale = fit->fontscale;
    if (fit->fitmethod == 5)
    {
        run_pass(c, start, scale, ps);
        if (!pass_fits(ps, fit))
        {
            double lo = 0, hi = scale;
            for (int i = 0; i < TF_MAXPASSES && hi - lo > 1e-4 * hi; ++i)
            {
                double mid = (lo + hi) * 0.5;
                run_pass(c, start, mid, ps);
                if (pass_fits(ps, fit))
                    lo = mid;
                else
                    hi = mid;
            }
            scale = lo > 0 ? lo : hi;
        }
    }
    if (fit->verticalalign != 8)
    {
        run_pass(c, start, scale, ps);
        double used = ps->depth + ps->lastlinedist;
        double free = c->fbh - used;
        if (ps->lines > 0 && free > TF_EPS)
        {
            if (fit->verticalalign == 2 || fit->verticalalign == 9)
            {
                // the text moves down in the box; the box and its shapes stay
                c->voff = fit->verticalalign == 2 ? free * 0.5 : free;
                if (c->nshapes_fixed > 0)
                    align_beside_shapes(c, start, scale, ps);
            }
            else if (fit->verticalalign == 4)
            {
                // lines spread beyond the limit, or a single line, stay at the top; the
                // caller's record tells so
                double extra = ps->lines > 1 ? (free - TF_EPS) / (ps->lines - 1) : 0;
                if (ps->lines < 2 || extra > (fit->linespreadlimit - 1) * ps->linespacing)
                {
                    c->fit->verticalalign = 8;
                }
                else
                {
                    const tf_reached top = reached_of(ps);
                    c->vextra = extra;
                    run_pass(c, start, scale, ps);
                    if (!same_text(ps, &top))
                    {
                        // beside shapes the spread moves lines into them: as much of it as
                        // keeps the text
                        double lo = 0, hi = extra;
                        for (int i = 0; i < TF_MAXPASSES && c->nshapes_fixed > 0 && hi - lo > 0.01;
                             ++i)
                        {
                            c->vextra = (lo + hi) * 0.5;
                            run_pass(c, start, scale, ps);
                            if (same_text(ps, &top))
                                lo = c->vextra;
                            else
                                hi = c->vextra;
                        }
                        c->vextra = lo;
                    }
                }
            }
        }
    }
    if (fit->lastrightindent > 0)
    {
        c->lastrindent = (fit->pcmask & PDF_FIT_LASTRIGHTINDENT) ? fit->lastrightindent * c->fbw
                                                                 : fit->lastrightindent;
        run_pass(c, start, scale, ps);
        c->lastline = ps->lines - 1;
    }
    return scale;
}

// Strokes the box and the wrap shapes of showborder, as a layout artifact in tagged output:
// the border belongs to no item of the text or of the client. Raises the tagging errors.
static void draw_border(tf_ctx *c)
{
    PDF *p = c->p;
    double ydir = c->ydir;
    double bx = c->left, by = c->top - ydir * c->fbh;
    pdc_rectangle r;
    pdc_rect_init_minmax(&r);
    pdc_vector corner[2] = {{bx, by}, {bx + c->fbw, c->top}};
    for (const pdc_vector &v : corner)
        pdc_rect_add_point(&r, &v);
    for (int i = 0; i < c->nshapes; ++i)
    {
        const tf_shape *s = &c->shapes[i];
        pdc_vector sc[2] = {{bx + s->llx, by + ydir * s->lly}, {bx + s->urx, by + ydir * s->ury}};
        for (const pdc_vector &v : sc)
            pdc_rect_add_point(&r, &v);
    }
    int art = pdf_tagged_is_active(p) ? pdf_tagged_begin_layout_artifact(p, &r) : -1;
    pdf__rect(p, bx, ydir > 0 ? by : c->top, c->fbw, c->fbh);
    for (int i = 0; i < c->nshapes; ++i)
    {
        const tf_shape *s = &c->shapes[i];
        if (s->pts == nullptr)
        {
            pdf__rect(p, bx + s->llx, by + ydir * s->lly, s->urx - s->llx, s->ury - s->lly);
        }
        else
        {
            for (int j = 0; j < s->npoints; ++j)
            {
                double px = bx + s->pts[2 * j], py = by + ydir * s->pts[2 * j + 1];
                if (j == 0)
                    pdf__moveto(p, px, py);
                else
                    pdf__lineto(p, px, py);
            }
            pdf__lineto(p, bx + s->pts[0], by + ydir * s->pts[1]);
        }
    }
    pdf__stroke(p);
    if (art != -1)
        pdf__end_item(p, art);
}

// The box of the placed text into tb (llx, lly, urx, ury), the box's top corner when nothing
// was placed. Does not raise.
static void placed_box(const tf_ctx *c, const tf_pass *ps, double tb[4])
{
    if (ps->leftx != TF_HUGE && ps->rightx != -TF_HUGE)
    {
        tb[0] = ps->leftx;
        tb[2] = ps->rightx;
        tb[3] = c->top - c->ydir * c->voff;
        tb[1] = c->top - c->ydir * (ps->depth + ps->lastlinedist);
        if (c->ydir < 0)
        {
            double t = tb[1];
            tb[1] = tb[3];
            tb[3] = t;
        }
    }
    else
    {
        tb[0] = tb[2] = c->left;
        tb[1] = tb[3] = c->top;
    }
}

// What the final pass leaves in the fit state for the next fit and the information query.
// Does not raise.
static void commit_fit(pdf_textflow *tf, const pdf_fit_options *fit, const pdf_tf_fitpos *start,
                       const tf_pass *ps, const pdc_matrix *C, const double tb[4], pdc_vector end,
                       double scale)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    if (fit->rewind != -1)
    {
        fs->starts[1] = fs->starts[2];
        fs->starts[2] = *start;
    }
    ++fs->fits;
    fs->next = ps->end;
    snprintf(fs->lastresult, sizeof fs->lastresult, "%s", ps->result);
    fs->matrix = *C;
    memcpy(fs->fitbox, tb, sizeof fs->fitbox);
    fs->curx = end.x;
    fs->cury = end.y;
    fs->minlinelength = ps->minlen;
    fs->minliney = ps->minliney;
    fs->maxlinelength = ps->maxlen;
    fs->maxliney = ps->maxliney;
    fs->leftlinex = ps->leftx;
    fs->leftliney = ps->lefty;
    fs->rightlinex = ps->rightx;
    fs->rightliney = ps->righty;
    fs->boxlinecount = strcmp(ps->result, "_boxempty") == 0 ? 0 : ps->lines;
    fs->firstparalinecount = ps->firstparalines;
    fs->lastparalinecount = ps->lastparalines;
    fs->firstlinedist = ps->firstlinedist;
    fs->lastlinedist = ps->lastlinedist;
    fs->linespacing = ps->linespacing;
    fs->hadtosplit = ps->split;
    if (ps->lastfont >= 0)
    {
        fs->lastfont = ps->lastfont;
        fs->lastfontsize = ps->lastfontsize;
    }
    fs->fontscale = scale;
    const pdf_tf_pair *pair = pair_of(tf, ps->end.attr);
    fs->lastmark = pair->tf.mark;
}

// Lines beside wrap shapes always keep a fixed leading; a list still in force from the fit's
// start that turned it off explicitly is told so, once per fit. Raises nothing but the
// warning 2281.
static void warn_forced_leading(const tf_ctx *c, const pdf_tf_fitpos *start)
{
    const pdf_textflow *tf = c->tf;
    const pdc_uint32 given = 1u << 23; // fixedleading in the set mask
    const pdf_tf_pair *pair = pair_of(tf, start->attr);
    bool off = !pair->tf.fixedleading && (pair->tf.setmask & given);
    for (int i = start->bp + 1; !off && i < tf->nbps; ++i)
    {
        const pdf_breakpoint *bp = &tf->bps[i];
        off = bp->attrs != nullptr &&
              !bp->attrs->pair.tf.fixedleading && (bp->attrs->pair.tf.setmask & given);
    }
    if (off)
        pdc_warning(c->p->pdc, PDF_E_TEXTFLOW_OPTION_FIXEDLEADING_FORCED, nullptr, nullptr,
                    nullptr, nullptr);
}

static const char *fit_textflow(PDF *p, pdf_textflow *tf, pdf_fit_options *fit, double llx,
                                double lly, double urx, double ury, const char *wrap,
                                const tf_extra *xc)
{
    pdc_core *pdc = p->pdc;
    pdf_tf_fitstate *fs = &tf->fs_fit;
    fs->lastresult[0] = 0;
    if (fit->fitmethod != 0 && fabs(urx - llx) < TF_EPS && fabs(ury - lly) < TF_EPS)
    {
        strcpy(fs->lastresult, tf->text_len == 0 ? "_stop" : "_boxempty");
        return fs->lastresult;
    }
    double ydir = pdf_get_ydirection(p);
    double x0 = llx < urx ? llx : urx;
    double w = fabs(urx - llx), h = fabs(ury - lly);
    double ybot = ydir > 0 ? (lly < ury ? lly : ury) : (lly > ury ? lly : ury);
    tf_ctx *c = new_fit_context(p, tf, fit, ydir, x0, ybot, w, h, xc);
    pdc_matrix M;
    int moved = placement_matrix(c, x0, ybot, w, h, &M);
    if (wrap != nullptr)
    {
        // shapes are given in the fit's coordinates; lines work relative to the box
        c->orientate = fit->orientate;
        c->w0 = w;
        c->h0 = h;
        parse_wrap(c, wrap, x0, ybot);
        c->nshapes_fixed = c->nshapes;
    }
    pdf_tf_fitpos start = fit_start(tf, fit);
    if (c->nshapes > 0)
        warn_forced_leading(c, &start);
    tf_pass *ps = static_cast<tf_pass *>(
        pdc_calloc_tmp(pdc, sizeof(tf_pass), "pdf__fit_textflow", nullptr, nullptr));
    double scale = measure_passes(c, &start, ps);

    // final pass
    int blind = fit->blind;
    c->place = !blind;
    c->collect = 1;
    fs->fittext_len = 0;
    if (!fit->createfittext)
    {
        pdc_free(pdc, fs->fittext);
        fs->fittext = nullptr;
        fs->fittext_cap = 0;
    }
    if (!blind)
    {
        pdf__save(p);
        if (moved)
            pdf_concat_raw(p, &M);
        if (fit->gstate >= 0)
            pdf__set_gstate(p, fit->gstate);
        if (fit->showborder)
            draw_border(c);
    }
    if (!blind)
        pdf_mark_varmap_boxes(p);
    // the structure item of the placed text holds everything the final pass writes
    int item = -1;
    if (!blind && fit->tag != nullptr && pdf_tagged_is_active(p))
        item = pdf__begin_item(p, "", fit->tag);
    run_pass(c, &start, scale, ps);
    pdc_matrix C = *pdf_current_ctm(p);
    if (blind && moved)
    {
        pdc_matrix X;
        pdc_multiply_matrix3(&X, &M, &C);
        C = X;
    }
    double tb[4];
    placed_box(c, ps, tb);
    if (fit->matchbox != nullptr && ps->placed)
    {
        pdc_rectangle r = {tb[0], tb[1], tb[2], tb[3]};
        pdf_place_textline_mbox(p, fit->matchbox, &r, blind, blind ? &C : nullptr);
    }
    if (ps->placed && xc->lastindent_mbox != nullptr)
        place_lastindent_mbox(c, xc->lastindent_mbox, ps, &C);
    if (!blind)
        draw_tabpoints(c);
    pdc_vector end = pdc_transform_xy(&C, ps->endx, ps->endy);
    if (item != -1)
    {
        pdc_rectangle r = {tb[0], tb[1], tb[2], tb[3]};
        pdf_tagged_update_item_bbox(p, &r, nullptr);
    }
    if (!blind)
        pdf__restore(p);
    if (item != -1)
        pdf__end_item(p, item);
    if (!blind && ps->placed)
        pdf_create_varmap_contents(p);
    commit_fit(tf, fit, &start, ps, &C, tb, end, scale);
    if (!blind)
    {
        pdc_matrix inv;
        pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
        pdc_vector P = pdc_transform_xy(&inv, end.x, end.y);
        pdf__set_text_pos(p, P.x, P.y);
    }
    return fs->lastresult;
}

// Places the text along a diagonal of the box: a blind fit without limits measures the
// text's box, whose proportions give the rectangle along the diagonal and its angle; the
// fit into that rectangle places the same text again.
static const char *fit_stamp(PDF *p, pdf_textflow *tf, pdf_fit_options *fit, double llx,
                             double lly, double urx, double ury, const char *wrap,
                             const tf_extra *xc)
{
    double d = pdf_get_ydirection(p);
    double W = urx - llx, H = fabs(ury - lly);
    int blind = fit->blind, method = fit->fitmethod, valign = fit->verticalalign;
    double rotate = fit->rotate;
    fit->blind = 1;
    fit->verticalalign = 8;
    fit->fitmethod = 0;
    fit->rotate = 0;
    fit_textflow(p, tf, fit, 0, 0, 10 * W, 10 * d * H, nullptr, xc);
    const double *tb = tf->fs_fit.fitbox;
    double w = tb[2] - tb[0], h = fabs(tb[3] - tb[1]);
    double box[4] = {llx, lly, urx, ury};
    if (w > TF_EPS && h > TF_EPS && W > TF_EPS && H > TF_EPS)
    {
        double r = w / h, a, b, c, e;
        if (r <= W / H + 1e-6)
        {
            a = W, b = H, c = 0, e = H;
        }
        else if (r <= H / W + 1e-6)
        {
            a = H, b = W, c = W, e = 0;
        }
        else
        {
            c = (r * H - W) / (r * r - 1);
            e = (r * W - H) / (r * r - 1);
            a = sqrt((W - c) * (W - c) + (H - e) * (H - e));
            b = sqrt(c * c + e * e);
        }
        double ox = fit->stamp == 1 ? llx + c : llx;
        double oy = fit->stamp == 1 ? lly : lly + d * (H - e);
        box[0] = ox;
        box[1] = oy;
        box[2] = ox + a;
        box[3] = oy + d * b;
        rotate = atan2(fit->stamp * (H - e), W - c) / 0.0174532925199433;
        if (rotate < 0)
            rotate += 360;
        if (fit->showborder && !blind)
        {
            pdc_rectangle r = {llx, d > 0 ? lly : lly - H, llx + W, d > 0 ? lly + H : lly};
            pdf__save(p);
            int art = pdf_tagged_is_active(p) ? pdf_tagged_begin_layout_artifact(p, &r) : -1;
            pdf__rect(p, llx, lly, W, d * H);
            pdf__stroke(p);
            if (art != -1)
                pdf__end_item(p, art);
            pdf__restore(p);
        }
    }
    fit->blind = blind;
    fit->fitmethod = method;
    fit->verticalalign = valign;
    fit->rotate = rotate;
    fit->rewind = -1;
    return fit_textflow(p, tf, fit, box[0], box[1], box[2], box[3], wrap, xc);
}
const char *pdf__fit_textflow(PDF *p, int handle, double llx, double lly, double urx,
                              double ury, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_textflow *tf = pdf_get_textflow(p, handle);
    pdc_check_pdf_number(pdc, "llx", llx);
    pdc_check_pdf_number(pdc, "lly", lly);
    pdc_check_pdf_number(pdc, "urx", urx);
    pdc_check_pdf_number(pdc, "ury", ury);
    if (tf->fitstate != 0)
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_ALREADY_USED_TABLE, nullptr, nullptr, nullptr, nullptr);
        return "";
    }
    pdf_set_textflow_endmarker(p, handle, 0);
    tf = pdf_get_textflow(p, handle);
    if (!tf->fs_fit.decor_done)
        build_decor(p, tf);
    pdf_fit_options *fit = static_cast<pdf_fit_options *>(
        pdc_calloc_tmp(pdc, sizeof(pdf_fit_options), "pdf__fit_textflow", nullptr, nullptr));
    const char *volatile result = "";
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tf_extra *xc = static_cast<tf_extra *>(
            pdc_calloc_tmp(pdc, sizeof(tf_extra), "pdf__fit_textflow", nullptr, nullptr));
        const char *wrap = parse_fit_optlist(p, fit, optlist, xc);
        const tf_extra *xcp = xc;
        if (fit->stamp != 0)
            result = fit_stamp(p, tf, fit, llx, lly, urx, ury, wrap, xcp);
        else
            result = fit_textflow(p, tf, fit, llx, lly, urx, ury, wrap, xcp);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_fit_options(p, fit);
        pdc_rethrow(pdc);
        return "";
    }
    pdf_cleanup_fit_options(p, fit);
    return result;
}

extern "C" const char *PDF_fit_textflow(PDF *p, int textflow, double llx, double lly, double urx,
                                        double ury, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_textflow, "(p_%p, %d, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), textflow, llx, lly, urx, ury, optlist, 0))
        return "";
    const char *r = pdf__fit_textflow(p, pdf_handle_arg(p, textflow), llx, lly, urx, ury, optlist);
    return pdf_exit_string_api(p, pdf_fn_PDF_fit_textflow, r);
}

int pdf_show_boxed_textflow(PDF *p, const char *text, int len, double left, double bottom,
                            double width, double height, int align, int blind)
{
    pdc_core *pdc = p->pdc;
    const pdf_text_options *c = pdf_current_text_options(p);
    pdf_tf_pair *pair = static_cast<pdf_tf_pair *>(
        pdc_malloc_tmp(pdc, sizeof(pdf_tf_pair), "pdf_show_boxed_textflow", nullptr, nullptr));
    pdf_init_textflow_pair(p, pair);
    // a copy: what the textflow does to its options stays away from the page's
    pair->to = *c;
    pair->to.wordspacing = 0;
    pair->to.mask |= PDF_TO_BIT(to_font) | PDF_TO_BIT(to_fontsize);
    pair->to.text = nullptr;
    pair->to.link = nullptr;
    pair->to.linktype = nullptr;
    pdf_textflow_options *o = &pair->tf;
    o->alignment = align == 6 ? 4 : align;
    if (align == 6)
        o->lastalignment = 4;
    o->minspacing = 1.0;
    o->maxspacing = 100.0;
    o->nofitlimit = 1.0;
    o->shrinklimit = 1.0;
    o->leading = (c->pcmask & PDF_TO_BIT(to_leading)) ? c->leading_pc * c->fontsize : c->leading;
    o->percentmask &= ~(1u << 16);
    int handle = pdf_create_textflow_pair(p, text, len, nullptr, pair);
    if (handle < 0)
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    volatile int remain = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        double ydir = pdf_get_ydirection(p);
        pdf__fit_textflow(p, handle, left, bottom, left + width, bottom + ydir * height,
                          blind ? "blind" : "");
        remain = (int)pdf__info_textflow(p, handle, "remainchars");
    }
    if (pdc_catch_intern(pdc))
    {
        pdf__delete_textflow(p, handle);
        pdc_rethrow(pdc);
        return 0;
    }
    pdf__delete_textflow(p, handle);
    return remain;
}
