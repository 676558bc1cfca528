// Textflow cells in the layout: columns widen and rows grow until a cell's textflow fits
// without a split word, its sideways lines find their length, and rows hold the text.
#include "table/pdf_table_priv.h"

#include <string.h>

#include "api/pdf_lib.h"

namespace
{

// Rows of a cell whose contents need the inner height `need` grow evenly by what they lack.
void grow_cell_rows(pdf_table *t, const tb_cell *c, double have, double need)
{
    double outer = tb_outer_size(c, need, false);
    for (int k = c->row; k <= c->lastrow; ++k)
        t->rows[k - 1].height += (outer - have) / (c->lastrow - c->row + 1);
}

// Columns of a cell of width w whose contents need the inner width `need` widen, each by its
// part of the width.
void grow_cell_cols(pdf_table *t, const tb_cell *c, double w, double need)
{
    double grow = tb_outer_size(c, need, true) - w;
    for (int k = c->col; k <= c->lastcol; ++k)
        t->cols[k - 1].width += grow * t->cols[k - 1].width / w;
}

// What a blind probe of a textflow may show: text left over, no line placed, a split word.
constexpr int TB_INCOMPLETE = 1, TB_EMPTY = 2, TB_SPLIT = 4;

// Whether a blind fit of the textflow of cell ci into w x h shows one of the conditions; a
// split word counts only in a cell that avoids word splitting. Raises as pdf_tb_fit_cell_textflow.
bool textflow_fails(PDF *p, pdf_table *t, int ci, double w, double h, int conditions)
{
    const char *r = pdf_tb_fit_cell_textflow(p, t, ci, 0, 0, w, h, 1, nullptr);
    const tb_cell *c = &t->cells[ci];
    if ((conditions & TB_SPLIT) && !c->splitok &&
        pdf__info_textflow(p, c->textflow, "split") != 0)
        return true;
    return ((conditions & TB_INCOMPLETE) && strcmp(r, "_boxfull") == 0) ||
           ((conditions & TB_EMPTY) && strcmp(r, "_boxempty") == 0);
}

// For a textflow cell that fails at its box w x h: the smallest scale of the box's width
// (horizontal) or height, within a tenth, at which a blind fit shows none of the conditions;
// the bound when it fails there too. The scale doubles up to the bound, then the last step
// is halved, so the probes are logarithmic in the bound. Raises as pdf_tb_fit_cell_textflow.
double search_textflow_scale(PDF *p, pdf_table *t, int ci, double w, double h, bool horizontal,
                             double bound, int conditions)
{
    auto fails_at = [&](double f) {
        return textflow_fails(p, t, ci, horizontal ? w * f : w, horizontal ? h : h * f, conditions);
    };
    double lo = 1, hi = 1;
    for (;;)
    {
        hi = hi * 2 < bound ? hi * 2 : bound;
        if (!fails_at(hi))
            break;
        if (hi >= bound)
            return bound;
        lo = hi;
    }
    while (hi - lo > 0.1)
    {
        double mid = (lo + hi) / 2;
        if (fails_at(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

// The outer height an upright textflow cell of one row range asks for: its rows grow evenly
// by what the text lacks. Raises as pdf_tb_fit_cell_textflow.
void grow_rows_for_textflow(PDF *p, pdf_table *t, int ci)
{
    tb_cell *c = &t->cells[ci];
    double w = tb_cols_width(t, c), have = tb_cell_rows_height(t, c);
    double iw, ih;
    tb_inner_size(c, w, have, &iw, &ih);
    double need = pdf_tb_textflow_need(p, t, ci, iw, ih);
    c = &t->cells[ci];
    if (need > ih + 1e-9)
        grow_cell_rows(t, c, have, need);
}

// A sideways textflow makes its cell's rows taller, within the vertical room, until its
// text is complete without a split word (unless the cell allows one): its lines get longer.
// With `words` only until no word splits, whatever the width (before the columns adapt to
// the lines, so that they are not widened for the pieces of a split word). Rows that need
// less keep their height. Raises as pdf_tb_fit_cell_textflow.
void grow_rows_for_sideways_text(PDF *p, pdf_table *t, int ci, double room, bool words)
{
    const tb_cell *c = &t->cells[ci];
    double have = tb_cell_rows_height(t, c), iw, ih;
    tb_inner_size(c, tb_cols_width(t, c), have, &iw, &ih);
    const int conditions = words ? TB_SPLIT : TB_SPLIT | TB_INCOMPLETE | TB_EMPTY;
    if (words)
        iw = TB_TALL;
    if (room <= 0.001 || iw <= 0.001 || ih <= 0.001 || (words && c->splitok) ||
        !textflow_fails(p, t, ci, iw, ih, conditions))
        return;
    double f = search_textflow_scale(p, t, ci, iw, ih, false, room / ih + 1, conditions);
    grow_cell_rows(t, &t->cells[ci], have, ih * f);
}

// The room the box of width maxw leaves beside the columns; *w, *iw and *ih become the
// cell's width and inner size.
double horizontal_room(const pdf_table *t, const tb_cell *c, double maxw, double *w, double *iw,
                       double *ih)
{
    *w = tb_cols_width(t, c);
    tb_inner_size(c, *w, tb_cell_rows_height(t, c), iw, ih);
    return maxw - tb_all_cols_width(t);
}

// A sideways textflow widens its cell's columns, within the room the box has left, to the
// height of all its lines at the cell's height (measured with fitmethod nofit). A cell whose
// lines have no room for one glyph keeps its width: only a taller row can help it. Raises as
// pdf_tb_fit_cell_textflow.
void widen_for_sideways_text(PDF *p, pdf_table *t, int ci, double maxw)
{
    const tb_cell *c = &t->cells[ci];
    if (!tb_adapts_sideways(t, c))
        return;
    double w, iw, ih;
    double room = horizontal_room(t, c, maxw, &w, &iw, &ih);
    if (room <= 0.001 || iw <= 0.001 || ih <= 0.001)
        return;
    if (strcmp(pdf_tb_fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, "nofit"), "_boxempty") == 0)
        return;
    double f = pdf__info_textflow(p, t->cells[ci].textflow, "textheight") / iw;
    double bound = room / iw + 1;
    if (f > bound)
        f = bound;
    if (f > 1)
        grow_cell_cols(t, &t->cells[ci], w, iw * f);
}

// An upright textflow that splits a word in its cell widens the cell's columns, within the
// room the box has left, to the narrowest width (within a tenth of the inner width) at which
// no word is split; with no such width in the room, to all of it. Not for
// avoidwordsplitting=false, for a textflow going on from another cell, or one that shrinks
// its text (fitmethod auto).
void widen_for_split_words(PDF *p, pdf_table *t, int ci, double maxw)
{
    const tb_cell *c = &t->cells[ci];
    if (c->textflow < 0 || tb_sideways(c) || c->splitok || c->flow.cont || tb_carried_on(t, c) ||
        c->shrinks)
        return;
    double w, iw, ih;
    double room = horizontal_room(t, c, maxw, &w, &iw, &ih);
    if (room <= 0.001 || iw <= 0.001 || !textflow_fails(p, t, ci, iw, TB_TALL, TB_SPLIT))
        return;
    double f = search_textflow_scale(p, t, ci, iw, TB_TALL, true, room / iw + 1, TB_SPLIT);
    grow_cell_cols(t, &t->cells[ci], w, iw * f);
}

// The room rows may still grow by: a hundred times the height h0 they had before their
// contents adapted them, less what they grew since.
double vertical_room(const pdf_table *t, double h0)
{
    return 100 * h0 - (tb_all_rows_height(t) - h0);
}

// Rows a sideways textflow lays its lines along need a height before the columns adapt to
// its text: open ones take the share of the box they would get as open rows.
void size_sideways_rows(pdf_table *t, double maxh)
{
    double sum;
    double share = tb_open_share(t->rows, t->nrows, &tb_row::height, maxh, &sum);
    for (int i = 0; i < t->ncells && share > 0; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (tb_adapts_sideways(t, c))
            for (int k = c->row; k <= c->lastrow; ++k)
                if (t->rows[k - 1].height <= 0)
                    t->rows[k - 1].height = share;
    }
}

// Blind fits of a chain of textflow cells in the order they carry the text on: the first
// cell ci, then each later cell that continues its textflow. Answers the height the text
// left over would need at the first cell's inner width iw, 0 when the chain holds it all.
// The table's records of the textflow come back as they were, so the chain is placed from
// its start when it is drawn. Raises as pdf_tb_fit_cell_textflow.
double chain_remainder(PDF *p, pdf_table *t, int ci, double iw, double ih)
{
    pdc_core *pdc = p->pdc;
    const int chain = t->cells[ci].flow.chain;
    const tb_flow saved = t->flows[chain];
    auto *cells = static_cast<tb_cellflow *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, static_cast<size_t>(t->ncells), sizeof(tb_cellflow), "pdf_fit_table"),
        "pdf_fit_table", nullptr, nullptr));
    for (int i = 0; i < t->ncells; ++i)
        cells[i] = t->cells[i].flow;
    double rest = 0;
    int last = ci;
    bool done = strcmp(pdf_tb_fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, nullptr), "_stop") == 0;
    for (int j = ci + 1; j < t->ncells && !done; ++j)
    {
        const tb_cell *c = &t->cells[j];
        if (c->flow.chain != chain || !tb_continues(c))
            continue;
        double w, h;
        tb_inner_size(c, tb_cols_width(t, c), tb_cell_rows_height(t, c), &w, &h);
        done = strcmp(pdf_tb_fit_cell_textflow(p, t, j, 0, 0, w, h, 1, nullptr), "_stop") == 0;
        last = j;
    }
    if (!done)
    {
        // what is left, laid out at the first cell's width
        pdf_tb_fit_cell_textflow(p, t, last, 0, 0, iw, TB_TALL, 1, nullptr);
        rest = pdf__info_textflow(p, t->cells[last].textflow, "textheight");
    }
    t->flows[chain] = saved;
    for (int i = 0; i < t->ncells; ++i)
        t->cells[i].flow = cells[i];
    // the next fit of the first cell starts the textflow again
    t->cells[ci].flow.stamp = 0;
    return rest;
}

// The first cell of an upright textflow that later cells carry on keeps its size while the
// chain holds the text; where the cells of fixed height cannot, its rows grow by what is
// missing, until the chain holds it all. A chain with a cell in a row of no height yet is
// left to the rows sharing the box. Raises as pdf_tb_fit_cell_textflow.
void grow_rows_for_chain(PDF *p, pdf_table *t, int ci)
{
    const int chain = t->cells[ci].flow.chain;
    for (int j = ci + 1; j < t->ncells; ++j)
    {
        const tb_cell *c = &t->cells[j];
        if (c->flow.chain == chain && tb_continues(c) && tb_cell_rows_height(t, c) <= 0.001)
            return;
    }
    // each round adds the height of what is left; the text breaks anew in later cells of
    // another width, so a few rounds may be needed, then the first cell takes all the rest
    for (int round = 0; round < 8; ++round)
    {
        const tb_cell *c = &t->cells[ci];
        double w = tb_cols_width(t, c), have = tb_cell_rows_height(t, c), iw, ih;
        tb_inner_size(c, w, have, &iw, &ih);
        if (iw <= 0.001)
            return;
        double rest = chain_remainder(p, t, ci, iw, ih);
        if (rest <= 0)
            return;
        double need = (ih > 0 ? ih : 0) + rest;
        if (round == 7)
            need = pdf_tb_textflow_need(p, t, ci, iw, ih);
        grow_cell_rows(t, &t->cells[ci], have, need);
    }
}

} // namespace

double pdf_tb_widen_for_textflows(PDF *p, pdf_table *t, double maxw, double maxh)
{
    if (!t->hasflows)
        return 0;
    size_sideways_rows(t, maxh);
    double rows0 = tb_all_rows_height(t);
    for (int i = 0; i < t->ncells; ++i)
        if (tb_adapts_sideways(t, &t->cells[i]))
            grow_rows_for_sideways_text(p, t, i, vertical_room(t, rows0), true);
    // columns widen for upright words that split and for the lines of sideways text
    for (int i = 0; i < t->ncells; ++i)
    {
        widen_for_split_words(p, t, i, maxw);
        widen_for_sideways_text(p, t, i, maxw);
    }
    return rows0;
}

// A textflow that goes on in later cells keeps its cell's size while they hold the rest.
// Rows may outgrow the box, as they move on to the next instance.
void pdf_tb_grow_rows_for_textflows(PDF *p, pdf_table *t, double rows0)
{
    for (int i = 0; i < t->ncells && t->hasflows; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (tb_adapts_sideways(t, c))
            grow_rows_for_sideways_text(p, t, i, vertical_room(t, rows0), false);
        else if (c->textflow >= 0 && !tb_sideways(c) && !tb_continues(c) && !tb_carried_on(t, c))
            grow_rows_for_textflow(p, t, i);
        else if (c->textflow >= 0 && !tb_sideways(c) && !tb_continues(c) && !c->shrinks)
            grow_rows_for_chain(p, t, i);
    }
}
