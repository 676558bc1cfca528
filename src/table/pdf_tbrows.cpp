// The rows of one instance: which body rows fit the box by units of join groups, a row with
// a textflow cut at the bottom and continued in the next box, the whole instance shrunk when
// no row fits; then their positions, the placement in the box, and where the next fit goes on.
#include "table/pdf_table_priv.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_geom.h"

namespace
{

// The first of rows a..b (1-based) that carries a return string; 0 when none does.
int return_row(const pdf_table *t, int a, int b)
{
    for (int q = a; q <= b; ++q)
        if (t->rows[q - 1].ret != nullptr)
            return q;
    return 0;
}

// The smallest height row r may be cut to: all of it unless minrowheight says less.
double row_minheight(const pdf_table *t, int r)
{
    const tb_row *row = &t->rows[r - 1];
    double h = tb_row_h(t, r);
    if (!row->minset)
        return h;
    return row->minpct ? row->minh * h : row->minh;
}

// Whether cutting row r to `room` lets one of its textflows place a line there: a cut that
// places nothing would come back in every following box.
bool cut_places_text(PDF *p, pdf_table *t, int r, double room)
{
    const tb_row *row = &t->rows[r - 1];
    int end = tb_row_cells_end(t, r);
    for (int j = row->first; j < end; ++j)
    {
        int ci = t->rowcells[j];
        const tb_cell *c = &t->cells[ci];
        if (c->textflow < 0 || tb_continues(c))
            continue;
        double iw, ih;
        tb_inner_size(c, tb_cols_width(t, c), room, &iw, &ih);
        if (iw <= 0.001 || ih <= 0.001)
            continue;
        pdf_tb_fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, nullptr);
        if (pdf__info_textflow(p, t->cells[ci].textflow, "boxlinecount") > 0)
            return true;
    }
    return false;
}

// The last row of the unit that starts at row r: the rest of its join group up to `limit`,
// else r itself.
int unit_end(const pdf_table *t, int r, int limit)
{
    const char *g = t->rows[r - 1].join;
    int e = r;
    while (g != nullptr && e < limit && t->rows[e].join != nullptr &&
           strcmp(t->rows[e].join, g) == 0)
        ++e;
    return e;
}

// The height a row continued from the previous instance needs for the rest of its
// textflows, at least what its text lines need. A textflow carried on from or into another
// cell, and a sideways one, keep the row's height: a probe of a continuation would move its
// textflow on, and sideways lines keep their length. Raises as pdf_tb_fit_cell_textflow.
double continued_height(PDF *p, pdf_table *t, int r)
{
    const tb_row *row = &t->rows[r - 1];
    int end = tb_row_cells_end(t, r);
    double h = 0;
    for (int j = row->first; j < end; ++j)
    {
        int ci = t->rowcells[j];
        const tb_cell *c = &t->cells[ci];
        double w = tb_cols_width(t, c), iw, ih;
        tb_inner_size(c, w, row->height, &iw, &ih);
        double need;
        if (c->textflow >= 0 && (tb_continues(c) || tb_carried_on(t, c) || tb_sideways(c)))
            need = ih;
        else if (c->textflow >= 0)
            need = pdf_tb_textflow_need(p, t, ci, iw, 0);
        else if (c->textlen > 0)
        {
            // the height the layout measured, or measured again as it was
            double w;
            pdf_tb_textline_extent(p, t, &t->cells[ci], c->text, c->textlen, &w, &need);
        }
        else
            continue;
        c = &t->cells[ci];
        double outer = tb_outer_size(c, need, false);
        if (outer > h)
            h = outer;
    }
    return h;
}

// Body rows from ch->first go in by units, a join group whole and other rows one by one,
// until the box is full or a row has a return string; *used becomes their height. Returns
// whether the box is full.
bool fill_units(const pdf_table *t, tb_chunk *ch, double avail, double *used)
{
    int last = ch->first - 1;
    bool full = false;
    *used = 0;
    ch->retrow = 0;
    while (last < ch->lastbodymax && ch->retrow == 0)
    {
        int ue = unit_end(t, last + 1, ch->lastbodymax);
        double h = tb_rows_height(t, last + 1, ue);
        if (*used + h > avail + 1e-9)
        {
            full = true;
            break;
        }
        *used += h;
        ch->retrow = return_row(t, last + 1, ue);
        last = ue;
    }
    ch->last = last;
    return full;
}

// A row holding a textflow may be cut down to its minimum height; its textflows go on in the
// same row of the next instance.
void cut_row(PDF *p, pdf_table *t, tb_chunk *ch, double room)
{
    int r = ch->last + 1;
    if (unit_end(t, r, ch->lastbodymax) == r && t->rows[r - 1].hasflow && room > 0.001 &&
        row_minheight(t, r) <= room + 1e-9 && cut_places_text(p, t, r, room))
    {
        t->cutrow = r;
        t->cuth = room;
        ch->last = r;
    }
}

// No body row fits this box: the instance shrinks as a whole within the limit.
void shrink_instance(PDF *p, pdf_table *t, tb_chunk *ch, double fixed, double maxh)
{
    pdc_core *pdc = p->pdc;
    int ue = unit_end(t, ch->first, ch->lastbodymax);
    double total = fixed + tb_rows_height(t, ch->first, ue);
    double factor = maxh / total;
    bool ok = t->vertshrinkpct ? factor >= t->vertshrinklimit : total - maxh <= t->vertshrinklimit;
    if (!ok)
        pdf_tb_size_error(p, t, PDF_E_TABLE_CALCULATED_HEIGHT_TOO, pdc_errprintf(pdc, "%g", total),
                          pdc_errprintf(pdc, "%g", maxh), pdc_errprintf(pdc, "%g%%", factor * 100),
                          nullptr);
    ch->last = ue;
    t->vfactor = factor;
    if (ch->retrow == 0)
        ch->retrow = return_row(t, ch->first, ue);
}

// The displayed rows: the header, the body rows of the chunk, the footer. Raises 1000.
void order_rows(PDF *p, pdf_table *t, tb_chunk *ch)
{
    int n = t->header + (ch->last - ch->first + 1) + t->footer;
    int *order = tb_tmp_array<int>(p->pdc, n, 1);
    int k = 0;
    for (int r = 1; r <= t->header; ++r)
        order[k++] = r;
    for (int r = ch->first; r <= ch->last; ++r)
        order[k++] = r;
    for (int r = ch->lastbodymax + 1; r <= t->nrows; ++r)
        order[k++] = r;
    ch->order = order;
    ch->n = n;
    t->firstbody = ch->first;
    t->lastbody = ch->last;
    t->rowcount = n;
    t->tableheight = tb_rows_height(t, 1, t->header) + tb_rows_height(t, ch->first, ch->last) +
                     tb_rows_height(t, ch->lastbodymax + 1, t->nrows);
}

// Positions of the columns and of the rows of one instance, in the order given by `order`.
void place_rows(pdf_table *t, const int *order, int n)
{
    int stamp = ++t->fitcount;
    double y = t->ury;
    for (int k = 0; k < n; ++k)
    {
        tb_row *row = &t->rows[order[k] - 1];
        row->top = y;
        row->shown = stamp;
        y -= tb_row_h(t, order[k]);
    }
    double x = t->llx;
    for (int i = 0; i < t->ncols; ++i)
    {
        t->cols[i].x = x;
        x += t->cols[i].width;
    }
}

// Places the laid-out instance into the fit box by the fit method and position: the placed
// box and the scales (drawing goes through a matrix that takes the instance there). Without
// a placement (clip at the top left) nothing changes.
void place_instance(pdf_table *t, const pdc_rectangle *box)
{
    t->sx = t->sy = 1;
    t->placedllx = t->llx;
    t->placedlly = t->lly;
    t->placedurx = t->urx;
    t->placedury = t->ury;
    if (t->fitmethod == pdc_clip && t->position[0] == 0 && t->position[1] == 100)
        return;
    pdc_vector rel = {t->position[0] / 100, t->position[1] / 100};
    pdc_vector size = {t->urx - t->llx, t->ury - t->lly};
    pdc_vector scale = {1, 1};
    pdc_rectangle placed;
    pdc_place_element(t->fitmethod, 1.0, box, &rel, &size, &rel, 1.0, &placed, &scale);
    t->sx = scale.x;
    t->sy = scale.y;
    t->placedllx = placed.llx;
    t->placedlly = placed.lly;
    t->placedurx = placed.urx;
    t->placedury = placed.ury;
}

} // namespace

void pdf_tb_choose_rows(PDF *p, pdf_table *t, double maxh, tb_chunk *ch)
{
    ch->first = t->nextrow > t->header ? t->nextrow : t->header + 1;
    ch->lastbodymax = t->nrows - t->footer;
    if (t->lastsplit && ch->first == t->nextrow)
    {
        t->splitrow = ch->first;
        t->splith = continued_height(p, t, ch->first);
    }
    double fixed =
        tb_rows_height(t, 1, t->header) + tb_rows_height(t, ch->lastbodymax + 1, t->nrows);
    // nofit places every row up to the body limit in one instance
    double avail = (t->fitmethod == 0 ? TB_TALL * 1e12 : maxh) - fixed;
    double used;
    if (fill_units(t, ch, avail, &used))
        cut_row(p, t, ch, avail - used);
    if (ch->last < ch->first)
        shrink_instance(p, t, ch, fixed, maxh);
    order_rows(p, t, ch);
}

void pdf_tb_place_chunk(pdf_table *t, const pdc_rectangle *box, const tb_chunk *ch)
{
    t->llx = box->llx;
    t->urx = box->llx + t->tablewidth;
    t->ury = box->ury;
    t->lly = box->ury - t->tableheight;
    place_rows(t, ch->order, ch->n);
    place_instance(t, box);
}

const char *pdf_tb_end_chunk(pdf_table *t, const tb_chunk *ch)
{
    // a cut row whose textflows all ended in this instance is complete after all
    if (t->cutrow != 0 && !t->blind && !pdf_tb_row_flows_open(t, t->cutrow))
        t->cutrow = 0;
    t->lastsplit = t->cutrow != 0;
    if (t->cutrow != 0)
    {
        t->nextrow = ch->last;
        return "_boxfull";
    }
    t->nextrow = ch->last + 1;
    if (ch->last >= ch->lastbodymax)
        t->nextrow = t->nrows + 1;
    if (ch->retrow != 0)
        return t->rows[ch->retrow - 1].ret;
    return ch->last < ch->lastbodymax ? "_boxfull" : "_stop";
}
