// Textflow cells: how a table carries a textflow on from box to box and from cell to cell. A
// textflow's own record (tb_flow) is kept once, from the first cell that holds it; each cell
// keeps only the part it plays (tb_cellflow). Nothing else changes either.
#include "table/pdf_table_priv.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_core.h"
#include "options/pdc_optlist.h"

void pdf_tb_prepare_textflows(PDF *p, pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < t->ncells; ++i)
    {
        tb_cell *c = &t->cells[i];
        if (c->textflow < 0)
            continue;
        t->hasflows = 1;
        pdf_check_handle(p, c->textflow, pdc_textflowhandle);
        int owner = i;
        for (int k = 0; k < i && owner == i; ++k)
            if (t->cells[k].textflow == c->textflow)
                owner = k;
        // the record stays with the first cell from one layout to the next
        if (owner != i)
            c->flow.chain = t->cells[owner].flow.chain;
        else if (c->flow.chain < 0)
        {
            pdc_grow(pdc, &t->flows, &t->capflows, static_cast<size_t>(t->nflows) + 1,
                     "pdf_table");
            c->flow.chain = t->nflows++;
        }
        int state = pdf_get_textflow_fitstate(p, c->textflow);
        if (owner != i || (state != 0 && state != tb_table_token(t)))
        {
            if (!c->flow.cont)
            {
                pdc_error(pdc, PDF_E_TABLE_TEXTFLOW_USED_MORE,
                          pdc_errprintf(pdc, "%d", pdc->hastobepos ? c->textflow + 1 : c->textflow),
                          nullptr, nullptr, nullptr);
                return;
            }
            c->flow.cont = 2;
            if (owner != i)
                t->flows[c->flow.chain].continued = 1;
        }
        pdf_set_textflow_endmarker(p, c->textflow, tb_table_token(t));
    }
}

// The first fit of a cell in an instance goes on where the textflow stopped (or starts again
// from the beginning when it was never placed or had finished); later fits in the same
// instance start where that one began, so blind probes leave the textflow as they found it.
// A continuation cell goes on where the textflow stopped and is skipped once it has
// finished. An instance that places the previous chunk again starts each textflow where that
// chunk started it.
const char *pdf_tb_fit_cell_textflow(PDF *p, pdf_table *t, int ci, double x, double y, double w,
                                     double h, int blind, const char *method)
{
    pdc_core *pdc = p->pdc;
    tb_cell *c = &t->cells[ci];
    pdf_check_handle(p, c->textflow, pdc_textflowhandle);
    tb_flow *o = &t->flows[c->flow.chain];
    bool first = o->inst != t->instance;
    int rewind;
    if (tb_continues(c))
    {
        if (o->done)
            return "_stop";
        rewind = 0;
    }
    else if (c->flow.stamp == t->instance)
        rewind = -1;
    else
        rewind = (!c->flow.placed || c->flow.done) ? 1 : 0;
    if (first && o->resume == t->instance)
    {
        pdf_set_textflow_next(p, c->textflow, &o->mark);
        rewind = 0;
    }
    const char *own = c->tflist != nullptr ? c->tflist : "";
    size_t n = strlen(own) + 128;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n, "verticalalign=center lastlinedist=descender %s blind=%s rewind=%d%s%s",
             own, blind ? "true" : "false", rewind, method != nullptr ? " fitmethod=" : "",
             method != nullptr ? method : "");
    // the table holds the textflow locked against other fits; it opens it for its own
    int tf = c->textflow;
    pdf_set_textflow_endmarker(p, tf, 0);
    const char *volatile r = "_error";
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        r = pdf__fit_textflow(p, tf, x, y, x + w, y + h, list);
    if (pdc_catch_intern(pdc))
    {
        pdf_set_textflow_endmarker(p, tf, tb_table_token(t));
        pdc_rethrow(pdc);
        return "_error";
    }
    pdf_set_textflow_endmarker(p, tf, tb_table_token(t));
    c = &t->cells[ci];
    o = &t->flows[c->flow.chain];
    if (first)
    {
        o->mark = pdf_get_textflow_laststart(p, tf);
        o->markinst = t->instance;
    }
    o->inst = t->instance;
    c->flow.done = o->done = strcmp(r, "_stop") == 0;
    if (!tb_continues(c))
        c->flow.stamp = t->instance;
    if (!blind)
        c->flow.placed = 1;
    return r;
}

// ih when the text fits the present inner height, else the height of the whole remaining text.
double pdf_tb_textflow_need(PDF *p, pdf_table *t, int ci, double iw, double ih)
{
    if (iw <= 0.001)
        return ih;
    if (ih > 0.001 &&
        strcmp(pdf_tb_fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, nullptr), "_stop") == 0)
        return ih;
    pdf_tb_fit_cell_textflow(p, t, ci, 0, 0, iw, TB_TALL, 1, nullptr);
    return pdf__info_textflow(p, t->cells[ci].textflow, "textheight");
}

void pdf_tb_rewind_textflows(pdf_table *t, int rewind)
{
    for (int i = 0; i < t->ncells; ++i)
    {
        tb_cell *c = &t->cells[i];
        if (rewind == 1)
            c->flow.placed = c->flow.done = c->flow.stamp = 0;
        else if (c->textflow >= 0 && c->flow.chain >= 0 &&
                 t->flows[c->flow.chain].markinst == t->instance)
        {
            // the textflow goes back to where the previous instance started it, however many
            // cells carried it on there
            tb_flow *o = &t->flows[c->flow.chain];
            c->flow.done = o->done = 0;
            o->resume = t->instance + 1;
        }
    }
    for (int i = 0; i < t->nflows && rewind == 1; ++i)
        t->flows[i].done = t->flows[i].resume = 0;
}

bool pdf_tb_row_flows_open(const pdf_table *t, int r)
{
    int end = tb_row_cells_end(t, r);
    for (int j = t->rows[r - 1].first; j < end; ++j)
    {
        const tb_cell *c = &t->cells[t->rowcells[j]];
        if (c->textflow >= 0 && !tb_continues(c) && !c->flow.done)
            return true;
    }
    return false;
}

// A textflow the client deleted, or whose handle now names another textflow, is left alone.
void pdf_tb_release_textflows(PDF *p, pdf_table *t, int keep)
{
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->textflow < 0 || !pdf_is_valid_textflow_handle(p, c->textflow) ||
            pdf_get_textflow_fitstate(p, c->textflow) != tb_table_token(t))
            continue;
        if (keep)
            pdf_set_textflow_endmarker(p, c->textflow, 0);
        else
            pdf__delete_textflow(p, c->textflow);
    }
}
