// Fitting a textflow, filling: one pass of lines into the box, measured and, in the final
// pass, placed.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "text/pdf_textline.h"

namespace pdf_tffit
{

static double first_distance(tf_ctx *c, tf_opts *oc, double spacing)
{
    double v = c->fit->firstlinedist;
    if (v >= 0)
        return (c->fit->pcmask & PDF_FIT_FIRSTLINEDIST) ? v * oc->to.fontsize : v * c->scale;
    switch ((int)v)
    {
    case PDF_FH_ASCENDER:
        return oc->ascender;
    case PDF_FH_CAPHEIGHT:
        return oc->capheight;
    case PDF_FH_XHEIGHT:
        return oc->xheight;
    default:
        return spacing;
    }
}

static double last_distance(tf_ctx *c, tf_opts *oc)
{
    double v = c->fit->lastlinedist;
    if (v >= 0)
        return (c->fit->pcmask & PDF_FIT_LASTLINEDIST) ? v * oc->to.fontsize : v * c->scale;
    return oc->descender;
}

static void set_result(tf_ctx *c, tf_pass *ps, int k)
{
    const pdf_breakpoint *bp = &c->tf->bps[k];
    if (k == c->tf->fs_fit.markbreak)
        snprintf(ps->result, sizeof ps->result, "_mark%d", c->fit->returnatmark);
    else if (bp->attrs != nullptr)
        snprintf(ps->result, sizeof ps->result, "%s", bp->attrs->pair.tf.returnstr);
    if (ps->result[0] == 0)
        strcpy(ps->result, "_stop");
}

// 1 when nothing but the end marker follows the position: no text, no forced break.
static int rest_is_empty(const pdf_textflow *tf, const pdf_tf_fitpos *pos)
{
    for (int k = pos->bp + 1; k < tf->nbps - 1; ++k)
        if ((tf->bps[k].reason & reason_mandatory) || tf->bps[k].position > pos->pos)
            return 0;
    return 1;
}

// What a line step tells the filling loop.
enum
{
    fill_on,     // the line is placed: its paragraph and reasons count
    fill_again,  // on to the next line at once
    fill_stop,   // the pass ends with its result set
    fill_failed, // not one glyph had room: the pass ends empty, at pos
};

// The line at pos in a box without wrap shapes, *lines placed above it down to *depth:
// measured, checked against the box and placed. Raises as measuring and output.
static int box_line(tf_ctx *c, tf_pass *ps, pdf_tf_fitpos *pos, tf_line *ln, tf_opts *so,
                    double indent, double rindent, int *lines, double *depth)
{
    const pdf_textflow_options *o = so->o;
    double L = c->fbw - indent - rindent;
    measure_line(c, pos, L, ln);
    double spacing = ln->spacing + c->vextra;
    double dist = *lines == 0 ? first_distance(c, so, ln->spacing) : spacing;
    double lastd = last_distance(c, so);
    double need = *depth + dist + lastd + ln->mboxadd;
    int nomore = (ln->reason & reason_mandatory) && !ln->split;
    if (ps->lastparalines == 0 && !nomore && o->minlinecount > 1)
        need += (o->minlinecount - 1) * spacing;
    if (!c->nofit && need > c->fbh + TF_EPS)
    {
        strcpy(ps->result, *lines == 0 ? "_boxempty" : "_boxfull");
        return fill_stop;
    }
    if (ln->splitfail)
    {
        // not one glyph has room in the line
        strcpy(ps->result, "_boxempty");
        ps->lines = 0;
        ps->splitfail = 1;
        ps->end = *pos;
        return fill_failed;
    }
    double y = c->top - c->ydir * (*depth + dist);
    if (ln->visible || ln->nonempty || !(*lines == 0 && o->avoidemptybegin))
    {
        output_line(c, pos, ln, indent, L, y, ps);
        *depth += dist;
        ps->lastlinedist = lastd;
        if (*lines == 0)
            ps->firstlinedist = dist;
        ps->linespacing = ln->spacing;
        ++*lines;
    }
    *pos = ln->next;
    ps->split |= ln->split;
    return fill_on;
}

// The band of the line at pos in a box with wrap shapes: the line takes every free interval
// of its band in turn. Raises as measuring and output, 1000.
static int band_lines(tf_ctx *c, tf_pass *ps, pdf_tf_fitpos *pos, tf_line *ln, tf_opts *so,
                      double indent, double rindent, int *lines, double *depth)
{
    int nbps = c->tf->nbps;
    int ended = 0;
    double spacing = so->leading + c->vextra;
    double dist = *lines == 0 ? first_distance(c, so, so->leading) : spacing;
    double lastd = last_distance(c, so);
    if (!c->nofit && *depth + dist + lastd > c->fbh + TF_EPS)
    {
        strcpy(ps->result, ps->bands == 0 ? "_boxempty" : "_boxfull");
        return fill_stop;
    }
    tf_interval iv[64];
    double mingap = c->mingap_pc ? c->mingap * so->to.fontsize : c->mingap;
    // the band of the line: lineheight above and below the baseline, in the box
    double bd = *depth + dist, rise = so->to.textrise;
    double h1 = fabs(pdf_get_textfont_height(c->p, &so->to, c->lineheight[0]));
    double h2 = fabs(pdf_get_textfont_height(c->p, &so->to, c->lineheight[1]));
    double d0 = bd - (rise > 0 ? rise : 0) - h1, d1 = bd + (rise < 0 ? -rise : 0) + h2;
    d0 = (d0 > 0 ? d0 : 0) + TF_EPS;
    d1 = (d1 < c->fbh ? d1 : c->fbh) - TF_EPS;
    int niv = line_intervals(c, indent, c->fbw - rindent, d0, d1, mingap, iv, 64);
    double y = c->top - c->ydir * (*depth + dist);
    int any = 0;
    double full = c->fbw - indent - rindent;
    for (int i = 0; i < niv && !ended; ++i)
    {
        double L = iv[i].x1 - iv[i].x0;
        measure_line(c, pos, L, ln);
        if (ln->splitfail)
            continue;
        if (ln->split && so->o->adjustmethod != 3 && L < full - TF_EPS)
        {
            // a word split for want of room in this interval moves on whole when a line of
            // the box's full width holds it
            measure_line(c, pos, full, ln);
            bool fits = !ln->split;
            measure_line(c, pos, L, ln);
            if (fits)
                continue;
        }
        output_line(c, pos, ln, iv[i].x0, L, y, ps);
        any = 1;
        *pos = ln->next;
        ps->split |= ln->split;
        if ((ln->reason & reason_mandatory) && !ln->split)
            ended = 1;
        if (pos->bp >= nbps - 1)
            ended = 1;
    }
    *depth += dist;
    ps->lastlinedist = lastd;
    if (*lines == 0)
        ps->firstlinedist = dist;
    ps->linespacing = so->leading;
    ++*lines;
    ps->bands += any;
    if (!any)
    {
        // nothing had room in this band: the text moves down a line, but below the box no
        // shape makes room any more
        if (*depth > c->fbh)
        {
            strcpy(ps->result, ps->bands > 0 ? "_boxfull" : "_boxempty");
            return fill_stop;
        }
        return fill_again;
    }
    return ended ? fill_on : fill_again;
}

// One pass of the line filling from `start`: measures, and with c->place also writes.
static void fill_lines(tf_ctx *c, const pdf_tf_fitpos *start, tf_pass *ps)
{
    pdf_textflow *tf = c->tf;
    memset(ps, 0, sizeof *ps);
    ps->end = *start;
    ps->minlen = TF_HUGE;
    ps->maxlen = -TF_HUGE;
    ps->leftx = TF_HUGE;
    ps->rightx = -TF_HUGE;
    ps->endx = c->left;
    ps->endy = c->top - c->ydir * c->voff;
    ps->lastfont = -1;
    pdf_tf_fitpos pos = *start;
    int nbps = tf->nbps;
    c->nshapes = c->nshapes_fixed;
    if ((!c->keeptrailing && tf->text_len == 0) || pos.bp >= nbps - 1)
    {
        strcpy(ps->result, "_stop");
        return;
    }
    // depths count from the box's top: the text begins below it by the vertical alignment
    double depth = c->voff;
    int lines = 0;
    int paradone = 0;
    int maxlines = c->fit->maxlines;
    for (;;)
    {
        if (pos.bp >= nbps - 1)
        {
            set_result(c, ps, nbps - 1);
            break;
        }
        if (pos.pos >= tf->text_len && rest_is_empty(tf, &pos))
        {
            // only the end marker is left: no empty line after the last one
            pos.bp = nbps - 1;
            set_result(c, ps, nbps - 1);
            break;
        }
        if (lines >= maxlines)
        {
            strcpy(ps->result, "_boxfull");
            break;
        }
        tf_opts *so = opts_of(c, pos.attr);
        const pdf_textflow_options *o = so->o;
        double indent = box_value(c, o, o->leftindent, 17);
        if (pos.parastart)
            indent += box_value(c, o, o->parindent, 14);
        if (indent < 0)
            indent = 0;
        double rindent = box_value(c, o, o->rightindent, 18);
        if (lines == c->lastline)
            rindent += c->lastrindent;
        tf_line ln;
        int step = c->nshapes == 0 ? box_line(c, ps, &pos, &ln, so, indent, rindent, &lines, &depth)
                                   : band_lines(c, ps, &pos, &ln, so, indent, rindent, &lines,
                                                &depth);
        if (step == fill_stop)
            break;
        if (step == fill_failed)
            return;
        if (step == fill_again)
            continue;
        ps->lines = lines;
        if (!paradone && ln.visible)
            ++ps->firstparalines;
        if (ln.next.parastart)
        {
            paradone = 1;
            ps->lastparalines = 0;
        }
        else
        {
            ++ps->lastparalines;
        }
        int r = ln.split ? 0 : ln.reason;
        if (r & PDF_BP_RETURN)
        {
            set_result(c, ps, ln.endbp);
            break;
        }
        if (r & PDF_BP_NEXTPAGE)
        {
            strcpy(ps->result, "_nextpage");
            break;
        }
    }
    ps->lines = lines;
    ps->depth = depth;
    ps->end = pos;
}
int pass_fits(const tf_pass *ps, const pdf_fit_options *fit)
{
    if (strcmp(ps->result, "_boxfull") == 0 || strcmp(ps->result, "_boxempty") == 0)
        return 0;
    return !(fit->avoidwordsplitting && ps->split);
}

void run_pass(tf_ctx *c, const pdf_tf_fitpos *start, double scale, tf_pass *ps)
{
    c->scale = scale;
    fill_lines(c, start, ps);
}

} // namespace pdf_tffit
