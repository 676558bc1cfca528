// Fitting a table into a box: the options of the fit call, rewinding to place a chunk again,
// then the stages of one instance: the layout at the first fit, the rows that fit the box,
// their placement, the drawing, and where the next fit goes on.
#include "table/pdf_table_priv.h"

#include <math.h>
#include <setjmp.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "core/pdc_geom.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_fitopt.h"

namespace
{

constexpr pdc_keyword_entry sizedefault_keylist[] = {
    {"auto", -1}, {"distribute", 0}, {"minimum", 1}, {nullptr, 0}};
constexpr pdc_keyword_entry firstdraw_keylist[] = {{"horlines", 1}, {"vertlines", 2}, {nullptr, 0}};

constexpr pdc_option_def fit_table_options[] = {
    {"colwidthdefault", pdc_scalarlist, 0, 1, 1, 1e-6, TB_MAXLEN,
     sizedefault_keylist, 0},
    {"rowheightdefault", pdc_scalarlist, 0, 1, 1, 1e-6, TB_MAXLEN,
     sizedefault_keylist, 0},
    {"firstdraw", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, firstdraw_keylist, 0},
    {"position", pdc_scalarlist, 0, 1, 2, -TB_MAXLEN, TB_MAXLEN,
     pdf_position_keylist, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    {"horshrinklimit", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 1e-6, TB_MAXLEN, nullptr, 0},
    {"vertshrinklimit", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 1e-6, TB_MAXLEN, nullptr, 0},
    {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"debugshow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"showcells", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"showgrid", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"rewind", pdc_integerlist, 0, 1, 1, -1.0, 1.0, nullptr, 0},
    {"header", pdc_integerlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"footer", pdc_integerlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"stroke", pdc_stringlist, 0, 1, 65535, 0.0, 2147483647.0, nullptr, 0},
    {"fill", pdc_stringlist, 0, 1, 65535, 0.0, 2147483647.0, nullptr, 0},
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"caption", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(fit_table_options));

// The position option (keywords as their codes) as two percentages of the free space.
void read_position(const double *v, int n, double *out)
{
    auto coord = [](double x) {
        if (x == 1000 || x == 2000)
            return 0.0;
        if (x == 1100 || x == 2100)
            return 100.0;
        return x;
    };
    if (n == 1)
    {
        double x = v[0];
        out[0] = x == 2000 || x == 2100 ? 50 : coord(x);
        out[1] = x == 1000 || x == 1100 ? 50 : coord(x);
        return;
    }
    out[0] = coord(v[0]);
    out[1] = coord(v[1]);
}

// The options of one fit call that say how the instance is drawn and placed and how far it
// may shrink.
void read_fit_options(pdf_table *t, pdc_option_result *res)
{
    t->horshrinklimit = 0.5;
    t->horshrinkpct = 1;
    t->showgrid = t->showborder = t->blind = t->header = t->footer = t->showcells = 0;
    pdc_get_optvalues("showcells", res, &t->showcells, nullptr);
    double hsl = 0;
    if (pdc_get_optvalues("horshrinklimit", res, &hsl, nullptr))
    {
        t->horshrinklimit = hsl;
        t->horshrinkpct = pdc_is_lastopt_percent(res, 0);
    }
    t->debugshow = 0;
    pdc_get_optvalues("debugshow", res, &t->debugshow, nullptr);
    pdc_get_optvalues("showgrid", res, &t->showgrid, nullptr);
    pdc_get_optvalues("showborder", res, &t->showborder, nullptr);
    pdc_get_optvalues("blind", res, &t->blind, nullptr);
    pdc_get_optvalues("header", res, &t->header, nullptr);
    pdc_get_optvalues("footer", res, &t->footer, nullptr);
    t->gstate = -1;
    pdc_get_optvalues("gstate", res, &t->gstate, nullptr);
    t->caption = nullptr;
    char **cap = nullptr;
    if (pdc_get_optvalues("caption", res, nullptr, &cap) > 0)
        t->caption = cap[0];
    t->fitmethod = 1;
    t->position[0] = 0;
    t->position[1] = 100;
    double pos[2] = {0, 0};
    int npos = pdc_get_optvalues("position", res, pos, nullptr);
    if (npos > 0)
        read_position(pos, npos, t->position);
    pdc_get_optvalues("fitmethod", res, &t->fitmethod, nullptr);
    int firstdraw = 2;
    pdc_get_optvalues("firstdraw", res, &firstdraw, nullptr);
    t->horfirst = firstdraw == 1;
    t->vertshrinklimit = 0.9;
    t->vertshrinkpct = 1;
    if (pdc_get_optvalues("vertshrinklimit", res, &hsl, nullptr))
    {
        t->vertshrinklimit = hsl;
        t->vertshrinkpct = pdc_is_lastopt_percent(res, 0);
    }
}

// rewind=1 starts the table again with a new layout, rewind=-1 places the previous chunk again;
// contents placed once are placed again and the textflows go back with the rows.
void read_rewind(pdf_table *t, pdc_option_result *res)
{
    t->rewind = 0;
    pdc_get_optvalues("rewind", res, &t->rewind, nullptr);
    if (t->rewind == -1 && t->prevnext == 0)
        t->rewind = 1;
    if (t->rewind == 0 || t->nextrow == 0)
        return;
    for (int i = 0; i < t->ncells; ++i)
        t->cells[i].placed = 0;
    pdf_tb_rewind_textflows(t, t->rewind);
    if (t->rewind == 1)
        t->nextrow = t->lastsplit = 0;
    else
    {
        t->nextrow = t->prevnext;
        t->lastsplit = t->prevsplit;
    }
}

// Checks the header and footer against the rows and begins the instance with its tag list.
// Raises 3410, 3411, 3412, 3416, 3413 and 3414 for a cell that header or footer cut, the
// tagging errors and 3099 for a table tagged unlike before.
void begin_instance(PDF *p, pdf_table *t, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    if (t->header >= t->nrows)
        pdc_error(pdc, PDF_E_TABLE_NUMBER_HEADER_ROWS, pdc_errprintf(pdc, "%d", t->nrows),
                  nullptr, nullptr, nullptr);
    if (t->footer >= t->nrows)
        pdc_error(pdc, PDF_E_TABLE_NUMBER_FOOTER_ROWS, pdc_errprintf(pdc, "%d", t->nrows),
                  nullptr, nullptr, nullptr);
    int firstfooter = t->nrows - t->footer + 1;
    if (firstfooter <= t->header)
        pdc_error(pdc, PDF_E_TABLE_HEADER_OVERLAPS_FOOTER, nullptr, nullptr, nullptr, nullptr);
    if (t->header + t->footer >= t->nrows)
        pdc_error(pdc, PDF_E_TABLE_NO_FREE_ROW, nullptr, nullptr, nullptr, nullptr);
    // header and footer are repeated whole in every instance: no cell may straddle their edge
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->row <= t->header && c->lastrow > t->header)
            pdc_error(pdc, PDF_E_TABLE_HEADER_CONTAINS_CELL, pdc_errprintf(pdc, "%d", c->row),
                      nullptr, nullptr, nullptr);
        if (t->footer > 0 && c->row < firstfooter && c->lastrow >= firstfooter)
            pdc_error(pdc, PDF_E_TABLE_FOOTER_CONTAINS_CELL, pdc_errprintf(pdc, "%d", c->row),
                      nullptr, nullptr, nullptr);
    }
    ++t->instance;
    t->nlines = t->nareas = 0;
    t->tag = nullptr;
    t->tagkind = 0;
    char **tl = nullptr;
    if (pdc_get_optvalues("tag", res, nullptr, &tl) > 0)
    {
        t->tag = pdc_strdup_tmp(pdc, tl[0]);
        t->tagkind = pdf_check_tag_optlist(p, t->tag);
        // every instance of one table is tagged alike
        if (t->tagkind == 2 && t->tagfirst != nullptr && strcmp(t->tagfirst, t->tag) != 0)
            pdc_error(pdc, PDF_E_TAG_AUTOMATIC_TABLE_TAGGING, nullptr, nullptr, nullptr,
                      nullptr);
        if (t->tagkind == 2 && t->tagfirst == nullptr)
            t->tagfirst = pdc_strdup(pdc, t->tag);
    }
}

} // namespace

const char *pdf__fit_table(PDF *p, int table, double llx, double lly, double urx, double ury,
                           const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_check_handle(p, table, pdc_tablehandle);
    pdc_check_pdf_number(pdc, "llx", llx);
    pdc_check_pdf_number(pdc, "lly", lly);
    pdc_check_pdf_number(pdc, "urx", urx);
    pdc_check_pdf_number(pdc, "ury", ury);
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, fit_table_options, pdc_true);
    int policy = pdf_get_errorpolicy(p, res, 1);
    pdf_table *t = pdf_tb_get_table(p, table);

    pdc_rectangle box = {llx, lly, urx, ury};
    pdc_check_fitbox(&box, 1.0);
    t->boxllx = box.llx;
    t->boxlly = box.lly;
    t->boxurx = box.urx;
    t->boxury = box.ury;
    double maxw = box.urx - box.llx, maxh = fabs(box.ury - box.lly);
    read_fit_options(t, res);
    read_rewind(t, res);
    if (t->nextrow > t->nrows)
    {
        t->result = "_stop";
        return t->result;
    }
    t->prevnext = t->nextrow;
    t->prevsplit = t->lastsplit;

    const char *volatile result = "_error";
    // a failure inside a cell's content can leave its own items, marked content and save
    // levels open
    pdf_tagged_mark mark;
    pdf_tagged_mark_state(p, &mark);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        begin_instance(p, t, res);
        if (!t->blind)
            pdf_tb_parse_lines_and_areas(p, t, res);
        t->splitrow = t->cutrow = 0;
        t->vfactor = 1.0;
        if (t->nextrow == 0)
            pdf_tb_lay_out(p, t, res, maxw, maxh);
        else
            pdf_tb_shrink_table(p, t, maxw);
        tb_chunk ch;
        pdf_tb_choose_rows(p, t, maxh, &ch);
        pdf_tb_place_chunk(t, &box, &ch);
        if (!t->blind)
            pdf_tb_draw_instance(p, t, &box, &ch);
        result = pdf_tb_end_chunk(t, &ch);
    }
    if (pdc_catch_intern(pdc))
    {
        // a layout that failed is made again: the cells the client may still add take the
        // holes the fillers had taken
        if (!t->layoutdone && t->hasfillers)
        {
            t->ncells = t->nclient;
            t->hasfillers = 0;
        }
        if (policy)
        {
            pdc_rethrow(pdc);
            return "_error";
        }
        pdf_tagged_unwind(p, &mark);
        result = "_error";
    }
    t->result = result;
    return t->result;
}
