// Fitting a textflow, decorations: matchboxes (their heights, gaps and pieces), leaders, tab
// markers and the matchbox of createlastindent.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"

namespace pdf_tffit
{

// Matchbox n of the text (1-based), parsed from the list that began it (temporary memory).
pdf_mbox *mbox_of(tf_ctx *c, int n)
{
    if (c->mboxes[n - 1] == nullptr)
    {
        const pdf_tf_attrlist *al = c->tf->bps[c->tf->fs_fit.mbbegin[n - 1]].attrs;
        c->mboxes[n - 1] = pdf_parse_mbox_optlist(c->p, al->matchbox);
    }
    return c->mboxes[n - 1];
}

// The extents of a matchbox above and below the baseline for the text options `to`.
void mbox_extents(PDF *p, pdf_mbox *mb, const pdf_text_options *to, double *h1, double *h2)
{
    pdf_text_options lt = *to;
    pdf_get_mbox_boxheight(p, mb, &lt, h1, h2);
    *h1 = fabs(*h1);
    *h2 = fabs(*h2);
}

// The extents of matchbox n above and below the baseline for the options of a run.
static void mbox_heights(tf_ctx *c, int n, const pdf_text_options *to, double *h1, double *h2)
{
    mbox_extents(c->p, mbox_of(c, n), to, h1, h2);
}

// The width a matchbox that begins at breakpoint k reserves in the line: its boxwidth, a
// percentage of its height.
double mbox_gap(tf_ctx *c, int k, const tf_opts *oc)
{
    const pdf_breakpoint *bp = &c->tf->bps[k];
    if (c->decor == nullptr || bp->attrs == nullptr || bp->attrs->pair.tf.matchbox != 1)
        return 0;
    int n = c->decor[k].mbox;
    double v = 0;
    int pc = pdf_get_mbox_value(c->p, mbox_of(c, n), &v);
    if (!(v > 0))
        return 0;
    if (pc)
    {
        double h1, h2;
        mbox_heights(c, n, &oc->to, &h1, &h2);
        v *= h1 + h2;
    }
    return v;
}

// How far matchbox n reaches below the baseline beyond its exceed limit.
double mbox_depth(tf_ctx *c, int n, const tf_opts *oc)
{
    double h1, h2, exceed = 0;
    mbox_heights(c, n, &oc->to, &h1, &h2);
    if (pdf_get_mbox_exceedlimit(c->p, mbox_of(c, n), &exceed))
        exceed *= h1 + h2;
    return h2 - exceed;
}
// Draws the leader of breakpoint `bp` from x0 to x1 on the baseline y, in the looks of the
// text options of attribute list `attr`.
void place_leader(tf_ctx *c, int bp, int attr, double x0, double x1, double y)
{
    PDF *p = c->p;
    if (x1 - x0 <= TF_EPS)
        return;
    pdf_fit_options *lf = static_cast<pdf_fit_options *>(
        pdc_calloc_tmp(p->pdc, sizeof(pdf_fit_options), "pdf_textflow leader", nullptr, nullptr));
    pdf_init_fit_options(p, 1, lf);
    lf->kind |= PDF_FIT_TEXTFLOW;
    pdf_parse_leader_optlist(p, lf, c->tf->bps[bp].attrs->leader);
    pdf_leader *ld = lf->leader;
    if (ld == nullptr)
        return;
    pdf_text_options to = opts_of(c, attr)->to;
    to.mask = tf_runmask;
    ld->yposition = pdf_get_textfont_height(p, &to, ld->yposition);
    // one gap, after the text, aligned by the leader's first alignment
    ld->alignment[1] = ld->alignment[0];
    ld->alignment[0] = 0;
    // the leader is an artifact after the line's text: the text's marked content ends before
    // it, so that none opens again after it with nothing left to hold
    pdf_tagged_close_item_mc(p);
    pdf_create_leaders(p, 0, 0, x0, x1, y, &to, lf, 1);
    pdf_cleanup_fit_options(p, lf);
}
// The pieces of the line's matchboxes: filled, stroked and recorded before its text when
// placing; in every pass a piece of a matchbox with createwrapbox becomes a wrap shape for
// the lines after it.
void mbox_pieces(tf_ctx *c, const pdf_tf_fitpos *start, const tf_line *ln,
                       const tf_run *runs, int nruns, double lx, double y)
{
    PDF *p = c->p;
    const pdf_textflow *tf = c->tf;
    int after = c->decor[ln->split ? ln->endbp - 1 : ln->endbp].mbox;
    for (int i = 0; i < nruns; ++i)
    {
        int n = runs[i].mbox;
        if (n == 0)
            continue;
        int j = i;
        while (j + 1 < nruns && runs[j + 1].mbox == n)
            ++j;
        pdf_mbox *mb = mbox_of(c, n);
        // a piece that goes on from the line before, or on to the next, is open there
        int b = tf->fs_fit.mbbegin[n - 1];
        int leftopen = c->decor[start->bp].mbox == n &&
                       (b != start->bp || start->pos != tf->bps[b].position);
        int rightopen = after == n;
        double h1, h2;
        mbox_heights(c, n, &opts_of(c, runs[i].attr)->to, &h1, &h2);
        pdc_rectangle r = {lx + runs[i].x - runs[i].pre, y - c->ydir * h2,
                           lx + runs[j].x + runs[j].width, y + c->ydir * h1};
        pdf_set_mbox_rect(p, mb, &r,
                          (leftopen ? PDF_MBOX_NOLEFT : 0) | (rightopen ? PDF_MBOX_NORIGHT : 0));
        if (c->place)
        {
            pdf_draw_mbox_rectangle(p, mb,
                                    PDF_MBOX_DRAWALL | (leftopen ? 1 : 0) | (rightopen ? 2 : 0));
            pdf_add_mbox(p, mb, nullptr);
        }
        if (mb->createwrapbox)
        {
            double bottom = c->top - c->ydir * c->fbh;
            pdc_vector q[2] = {{mb->rect.llx - c->left, c->ydir * (mb->rect.lly - bottom)},
                               {mb->rect.urx - c->left, c->ydir * (mb->rect.ury - bottom)}};
            add_shape(c, q, 2, 0);
        }
        i = j;
    }
}

// Records a tab marker at x for the line of baseline y and line spacing h: a line of the box
// height or of the line's; markers of consecutive lines at the same x join.
void add_tabpoint(tf_ctx *c, double x, double y, double h)
{
    if (!c->place || c->fit->showtabs == 0)
        return;
    double top = c->fit->showtabs == 1 ? c->top : y + c->ydir * h;
    double bottom = c->fit->showtabs == 1 ? c->top - c->ydir * c->fbh : y;
    pdc_grow(c->p->pdc, &c->tabpts, &c->tabptcap, (size_t)c->ntabpts + 2, "pdf_textflow", true);
    const tf_tabpoint *last = c->ntabpts > 0 ? &c->tabpts[c->ntabpts - 1] : nullptr;
    if (last == nullptr || fabs(last->x - x) > 1e-6 || fabs(last->y - top) > 1e-6)
        c->tabpts[c->ntabpts++] = {x, top, 1};
    c->tabpts[c->ntabpts++] = {x, bottom, 0};
}

// Strokes the tab markers, as a layout artifact in tagged output.
void draw_tabpoints(tf_ctx *c)
{
    PDF *p = c->p;
    if (c->ntabpts == 0)
        return;
    pdc_rectangle r;
    pdc_rect_init_minmax(&r);
    for (int i = 0; i < c->ntabpts; ++i)
    {
        pdc_vector v = {c->tabpts[i].x, c->tabpts[i].y};
        pdc_rect_add_point(&r, &v);
    }
    int art = pdf_tagged_is_active(p) ? pdf_tagged_begin_layout_artifact(p, &r) : -1;
    for (int i = 0; i < c->ntabpts; ++i)
    {
        if (c->tabpts[i].begin)
            pdf__moveto(p, c->tabpts[i].x, c->tabpts[i].y);
        else
            pdf__lineto(p, c->tabpts[i].x, c->tabpts[i].y);
    }
    pdf__stroke(p);
    if (art != -1)
        pdf__end_item(p, art);
}
// Which matchbox is open and which shadow applies after each breakpoint, made once: the
// text is closed by the first fit. Raises 1000.
void build_decor(PDF *p, pdf_textflow *tf)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    fs->decor_done = 1;
    int nmb = 0, any = 0;
    for (int k = 0; k < tf->nbps; ++k)
    {
        const pdf_tf_attrlist *al = tf->bps[k].attrs;
        if (al == nullptr || !(tf->bps[k].reason & PDF_BP_NEWATTRS))
            continue;
        nmb += al->pair.tf.matchbox == 1;
        any |= al->pair.tf.matchbox == 1 || al->shadow != nullptr;
    }
    if (!any)
        return;
    fs->decor = static_cast<pdf_tf_bpdecor *>(pdc_malloc(
        p->pdc, pdc_mul_size(p->pdc, (size_t)tf->nbps, sizeof(pdf_tf_bpdecor), "textflow"),
        "textflow decorations"));
    if (nmb > 0)
        fs->mbbegin = static_cast<int *>(pdc_malloc(
            p->pdc, pdc_mul_size(p->pdc, (size_t)nmb, sizeof(int), "textflow"),
            "textflow matchboxes"));
    fs->nmboxes = nmb;
    pdf_tf_bpdecor d = {0, -1};
    int n = 0;
    for (int k = 0; k < tf->nbps; ++k)
    {
        const pdf_tf_attrlist *al = tf->bps[k].attrs;
        if (al != nullptr && (tf->bps[k].reason & PDF_BP_NEWATTRS))
        {
            if (al->pair.tf.matchbox == 1)
            {
                fs->mbbegin[n] = k;
                d.mbox = ++n;
            }
            else if (al->pair.tf.matchbox == 2)
            {
                d.mbox = 0;
            }
            if (al->shadow != nullptr)
                d.shadow = k;
        }
        fs->decor[k] = d;
    }
}
// The matchbox of createlastindent in the room the indent left after the text's end: its
// boxwidth wide, or the indent's.
void place_lastindent_mbox(tf_ctx *c, const char *optlist, const tf_pass *ps,
                           const pdc_matrix *C)
{
    PDF *p = c->p;
    pdf_mbox *mb = pdf_parse_mbox_optlist(p, optlist);
    pdf_text_options to = opts_of(c, ps->end.attr)->to;
    if (ps->lastfont >= 0)
    {
        to.font = ps->lastfont;
        to.fontsize = ps->lastfontsize;
    }
    double a1, a2, w = 0;
    mbox_extents(p, mb, &to, &a1, &a2);
    if (pdf_get_mbox_value(p, mb, &w))
        w *= a1 + a2;
    if (!(w > 0))
        w = c->lastrindent;
    pdc_rectangle r = {ps->endx, ps->endy - c->ydir * a2, ps->endx + w, ps->endy + c->ydir * a1};
    pdf_set_mbox_rect(p, mb, &r, 0);
    if (c->fit->blind)
    {
        pdf_add_mbox(p, mb, C);
    }
    else
    {
        pdf_draw_mbox_rectangle(p, mb, PDF_MBOX_DRAWALL);
        pdf_add_mbox(p, mb, nullptr);
    }
    pdf_delete_mbox(p, mb);
}

} // namespace pdf_tffit
