// The layout of a table: column widths and row heights from the given sizes, the defaults,
// the text lines of the cells and the box, scale groups and shrinking; filler cells for a
// tagged grid; the cells ordered by row. Textflows adapt the sizes in pdf_tbflowsize.cpp.
#include "table/pdf_table_priv.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"

namespace
{

// A column range of a cell, for ordering by column.
struct tb_span
{
    int col, lastcol, cell;
};

int compare_spans(const void *a, const void *b)
{
    int x = static_cast<const tb_span *>(a)->col, y = static_cast<const tb_span *>(b)->col;
    return x < y ? -1 : x > y;
}

// The sizes before the contents: percentages are parts of the first fit box; open sizes take
// a positive default. They are the base a scale group grows from.
void initial_sizes(pdf_table *t, double maxwidth, double maxheight)
{
    for (int i = 0; i < t->ncols; ++i)
        t->cols[i].width = t->cols[i].given == 0 ? (t->colwdefault > 0 ? t->colwdefault : 0)
                           : t->colunit == 1     ? t->cols[i].given * maxwidth
                                                 : t->cols[i].given;
    for (int i = 0; i < t->nrows; ++i)
        t->rows[i].height = t->rows[i].given == 0 ? (t->rowhdefault > 0 ? t->rowhdefault : 0)
                            : t->rowunit == 1     ? t->rows[i].given * maxheight
                                                  : t->rows[i].given;
    for (int i = 0; i < t->ncols; ++i)
        t->cols[i].base = t->cols[i].width;
    for (int i = 0; i < t->nrows; ++i)
        t->rows[i].base = t->rows[i].height;
}

// With the default "auto", cells of one column or row widen it to their text line.
void size_by_textlines(PDF *p, pdf_table *t)
{
    bool autow = t->colwdefault == -1, autoh = t->rowhdefault == -1;
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->textlen == 0 || (!autow && !autoh))
            continue;
        double w, h;
        pdf_tb_textline_extent(p, t, &t->cells[i], c->text, c->textlen, &w, &h);
        c = &t->cells[i];
        if (autow && c->col == c->lastcol && t->cols[c->col - 1].given == 0)
        {
            double need = tb_outer_size(c, w, true);
            if (need > t->cols[c->col - 1].width)
                t->cols[c->col - 1].width = need;
        }
        if (autoh && c->row == c->lastrow && t->rows[c->row - 1].given == 0)
        {
            double need = tb_outer_size(c, h, false);
            if (need > t->rows[c->row - 1].height)
                t->rows[c->row - 1].height = need;
        }
    }
}

// Text lines spanning several columns (horizontal) or rows widen them evenly by what they
// lack; only with the default "auto".
void widen_for_spanning_textlines(PDF *p, pdf_table *t, bool horizontal)
{
    if (!(horizontal ? t->colwdefault == -1 : t->rowhdefault == -1))
        return;
    const int near = horizontal ? 0 : 1, far = near + 2;
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        int a = horizontal ? c->col : c->row, b = horizontal ? c->lastcol : c->lastrow;
        if (c->textlen == 0 || a == b)
            continue;
        double w, h;
        pdf_tb_textline_extent(p, t, &t->cells[i], c->text, c->textlen, &w, &h);
        c = &t->cells[i];
        double need = (horizontal ? w : h) +
                      ((c->pctmask & (1 << near)) ? 0 : c->margin[near]) +
                      ((c->pctmask & (1 << far)) ? 0 : c->margin[far]);
        double have = horizontal ? tb_cols_width(t, c) : tb_cell_rows_height(t, c);
        if (need > have)
            for (int k = a; k <= b; ++k)
                (horizontal ? t->cols[k - 1].width : t->rows[k - 1].height) +=
                    (need - have) / (b - a + 1);
    }
}

// Cells by first row (a counting sort), so that each chunk visits only its own cells. Raises
// 1000.
void order_cells_by_row(PDF *p, pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    pdc_free(pdc, t->rowcells);
    t->rowcells = nullptr;
    t->rowcells = static_cast<int *>(pdc_malloc(
        pdc, pdc_mul_size(pdc, static_cast<size_t>(t->ncells), sizeof(int), "pdf_fit_table"),
        "pdf_fit_table"));
    for (int i = 0; i < t->nrows; ++i)
        t->rows[i].first = 0;
    for (int i = 0; i < t->ncells; ++i)
        t->rows[t->cells[i].row - 1].first++;
    int start = 0;
    for (int i = 0; i < t->nrows; ++i)
    {
        int n = t->rows[i].first;
        t->rows[i].first = start;
        start += n;
    }
    for (int i = 0; i < t->ncells; ++i)
    {
        tb_row *r = &t->rows[t->cells[i].row - 1];
        t->rowcells[r->first++] = i;
    }
    // each first now points past its row's cells: shift back
    for (int i = t->nrows - 1; i > 0; --i)
        t->rows[i].first = t->rows[i - 1].first;
    if (t->nrows > 0)
        t->rows[0].first = 0;
    // fillers come last in the order of adding: tags follow the columns
    if (t->hasfillers)
    {
        tb_span *v = tb_tmp_array<tb_span>(pdc, t->ncells, 1);
        for (int i = 0; i < t->ncells; ++i)
            v[i] = {t->cells[t->rowcells[i]].col, 0, t->rowcells[i]};
        for (int r = 0; r < t->nrows; ++r)
        {
            int a = t->rows[r].first, b = tb_row_cells_end(t, r + 1);
            qsort(v + a, static_cast<size_t>(b - a), sizeof(tb_span), compare_spans);
        }
        for (int i = 0; i < t->ncells; ++i)
            t->rowcells[i] = v[i].cell;
        pdc_free_tmp(pdc, v);
    }
}

// Natural widths and heights of columns and rows from the cells that span one of them.
void layout_table(PDF *p, pdf_table *t, double maxwidth, double maxheight)
{
    initial_sizes(t, maxwidth, maxheight);
    size_by_textlines(p, t);
    widen_for_spanning_textlines(p, t, true);
    widen_for_spanning_textlines(p, t, false);
    t->tablewidth = tb_all_cols_width(t);
    order_cells_by_row(p, t);
}

// Gives every grid position that no cell covers an empty filler cell, so that a tagged
// table has a cell item everywhere. A run of free columns in a row gets one filler spanning
// it: the count stays linear in the cells and rows, however sparse the grid. Raises 1000.
void fill_holes(PDF *p, pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    int n = t->ncells;
    if (n == 0)
        return;
    int *byrow = tb_tmp_array<int>(pdc, n, 1);
    int *start = tb_tmp_array<int>(pdc, t->nrows + 2, 1);
    tb_span *active = tb_tmp_array<tb_span>(pdc, n, 1);
    for (int i = 0; i < n; ++i)
        start[t->cells[i].row + 1]++;
    for (int r = 1; r <= t->nrows + 1; ++r)
        start[r] += start[r - 1];
    for (int i = 0; i < n; ++i)
        byrow[start[t->cells[i].row]++] = i;
    // start[r] now ends row r: the cells of row r are byrow[start[r - 1] .. start[r] - 1]
    int nactive = 0;
    for (int r = 1; r <= t->nrows; ++r)
    {
        int keep = 0;
        for (int k = 0; k < nactive; ++k)
            if (t->cells[active[k].cell].lastrow >= r)
                active[keep++] = active[k];
        nactive = keep;
        for (int k = start[r - 1]; k < start[r]; ++k)
        {
            const tb_cell *c = &t->cells[byrow[k]];
            active[nactive++] = {c->col, c->lastcol, byrow[k]};
        }
        qsort(active, static_cast<size_t>(nactive), sizeof(tb_span), compare_spans);
        int col = 1;
        for (int k = 0; k <= nactive; ++k)
        {
            int next = k < nactive ? active[k].col : t->ncols + 1;
            if (next > col)
            {
                pdf_tb_reserve_cell(pdc, t);
                tb_cell *f = &t->cells[t->ncells++];
                memset(f, 0, sizeof *f);
                f->col = col;
                f->lastcol = next - 1;
                f->row = f->lastrow = r;
                f->textflow = f->image = f->wexpage = f->path = f->graphics = -1;
                f->textlist = f->mgen = -1;
                f->flow.chain = -1;
                f->filler = 1;
                t->hasfillers = 1;
            }
            if (k < nactive && active[k].lastcol + 1 > col)
                col = active[k].lastcol + 1;
        }
    }
    pdc_free_tmp(pdc, active);
    pdc_free_tmp(pdc, start);
    pdc_free_tmp(pdc, byrow);
}

// A cell whose tagging id is among the header ids of the table's cells is a header cell.
void enforce_header_ids(PDF *p, pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    int n = 0;
    for (int i = 0; i < t->ncells; ++i)
        if (t->cells[i].tagrec != nullptr)
            n += t->cells[i].tagrec->n_headers;
    if (n == 0)
        return;
    const char **ids = tb_tmp_array<const char *>(pdc, n, 1);
    n = 0;
    for (int i = 0; i < t->ncells; ++i)
    {
        const pdf_tbcell_item_options *o = t->cells[i].tagrec;
        for (int k = 0; o != nullptr && k < o->n_headers; ++k)
            ids[n++] = o->headers[k];
    }
    auto cmp = [](const void *a, const void *b) {
        return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
    };
    qsort(ids, static_cast<size_t>(n), sizeof(char *), cmp);
    for (int i = 0; i < t->ncells; ++i)
    {
        pdf_tbcell_item_options *o = t->cells[i].tagrec;
        if (o == nullptr || o->id == nullptr)
            continue;
        const char *key = o->id;
        if (bsearch(&key, ids, static_cast<size_t>(n), sizeof(char *), cmp) == nullptr)
            continue;
        if (o->tagname == nullptr || strcmp(o->tagname, "TH") != 0)
        {
            char *th = pdc_strdup(pdc, "TH");
            pdc_free(pdc, o->tagname);
            o->tagname = th;
        }
    }
    pdc_free_tmp(pdc, ids);
}

// Columns (or rows) of one scale group grow alike: each member with a base size takes the
// largest growth factor of the group. Members sized only by content or by their share of the
// box have no base to scale. The members are sorted by group, so many groups stay cheap.
template <typename T> void scale_groups(pdc_core *pdc, T *items, int n, double T::*size)
{
    int m = 0;
    for (int i = 0; i < n; ++i)
        m += items[i].group != nullptr && items[i].base > 0;
    if (m < 2)
        return;
    T **v = tb_tmp_array<T *>(pdc, m, 1);
    m = 0;
    for (int i = 0; i < n; ++i)
        if (items[i].group != nullptr && items[i].base > 0)
            v[m++] = &items[i];
    qsort(v, static_cast<size_t>(m), sizeof(T *), [](const void *a, const void *b) {
        return strcmp((*static_cast<T *const *>(a))->group, (*static_cast<T *const *>(b))->group);
    });
    for (int i = 0, j; i < m; i = j)
    {
        double f = 1.0;
        for (j = i; j < m && strcmp(v[j]->group, v[i]->group) == 0; ++j)
            if (v[j]->*size / v[j]->base > f)
                f = v[j]->*size / v[j]->base;
        for (int k = i; k < j; ++k)
            if (v[k]->*size < v[k]->base * f)
                v[k]->*size = v[k]->base * f;
    }
    pdc_free_tmp(pdc, v);
}

// Gives open columns (or rows) their share; returns the new sum of all sizes.
template <typename T> double share_open(T *items, int n, double T::*size, double max)
{
    double sum;
    double share = tb_open_share(items, n, size, max, &sum);
    for (int i = 0; i < n; ++i)
        if (items[i].*size <= 0)
            items[i].*size = share;
    return sum;
}

// Widens the columns (horizontal) or rows of cells whose margins leave no room inside, once
// per cell by 1.1 times what the margins need, so the check cannot restart without end; a
// cell still smaller than 0.001 inside raises 3421.
void fit_margins(PDF *p, pdf_table *t, bool horizontal)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        double w = tb_cols_width(t, c), h = tb_cell_rows_height(t, c);
        double outer = horizontal ? w : h;
        double msum = horizontal ? tb_cell_margin(c, 0, w, h) + tb_cell_margin(c, 2, w, h)
                                 : tb_cell_margin(c, 1, w, h) + tb_cell_margin(c, 3, w, h);
        if (msum > outer - 0.001 && msum * 1.1 > outer && outer > 0)
        {
            double f = msum * 1.1 / outer;
            if (horizontal)
                for (int k = c->col; k <= c->lastcol; ++k)
                    t->cols[k - 1].width *= f;
            else
                for (int k = c->row; k <= c->lastrow; ++k)
                    t->rows[k - 1].height *= f;
            w = tb_cols_width(t, c);
            h = tb_cell_rows_height(t, c);
        }
        double iw, ih;
        tb_inner_size(c, w, h, &iw, &ih);
        if ((horizontal ? iw : ih) < 0.001)
        {
            pdf_tb_size_error(p, t, PDF_E_TABLE_SIZE_INNER_CELL, pdc_errprintf(pdc, "%d", c->col),
                       pdc_errprintf(pdc, "%d", c->row), pdc_errprintf(pdc, "%f", iw),
                       pdc_errprintf(pdc, "%f", horizontal ? (ih > 0 ? ih : 0) : ih));
            if (!t->debugshow)
                return;
        }
    }
    if (horizontal)
        t->tablewidth = tb_all_cols_width(t);
}

// Join groups are contiguous runs of rows and hold one return string at most: 3415, 3417.
void check_join_groups(PDF *p, const pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    const char *group = nullptr;
    int lastrow = -1;
    bool ret = false;
    for (int r = 1; r <= t->nrows; ++r)
    {
        const tb_row *row = &t->rows[r - 1];
        if (row->join == nullptr)
            continue;
        if (group == nullptr || strcmp(group, row->join) != 0)
        {
            group = row->join;
            ret = false;
            lastrow = r;
            continue;
        }
        if (lastrow != r - 1)
        {
            pdc_error(pdc, PDF_E_TABLE_JOINT_GROUP_NOT, pdc_errprintf(pdc, "%.127s", group),
                      nullptr, nullptr, nullptr);
            return;
        }
        if (row->ret != nullptr)
        {
            if (ret)
            {
                pdc_error(pdc, PDF_E_TABLE_RETURN_STRING_NOT_ALLOWED, nullptr, nullptr, nullptr,
                          nullptr);
                return;
            }
            ret = true;
        }
        lastrow = r;
    }
}

// Marks the rows a textflow may be cut in: a one-row textflow cell starts there and no cell
// of several rows covers the row.
void mark_flow_rows(pdf_table *t)
{
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->textflow >= 0 && c->row == c->lastrow && !tb_continues(c))
            t->rows[c->row - 1].hasflow = 1;
    }
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->row != c->lastrow)
            for (int k = c->row; k <= c->lastrow; ++k)
                t->rows[k - 1].hasflow = 0;
    }
}

// The units and the default sizes the layout takes, with the warnings for open sizes.
void read_size_defaults(PDF *p, pdf_table *t, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    if (t->colunit < 0)
        t->colunit = 0;
    if (t->rowunit < 0)
        t->rowunit = 0;
    t->colwdefault = t->rowhdefault = -1;
    bool cwset = pdc_get_optvalues("colwidthdefault", res, &t->colwdefault, nullptr);
    bool rhset = pdc_get_optvalues("rowheightdefault", res, &t->rowhdefault, nullptr);
    if (!pdc_logg_is_enabled(pdc, 1, trc_warning))
        return;
    for (int i = 0; i < t->ncols && !cwset; ++i)
        if (t->cols[i].given == 0)
            pdc_logg_warning(pdc, PDF_E_TABLE_WIDTH_COLUMN_NOT, pdc_errprintf(pdc, "%d", i + 1),
                             nullptr, nullptr, nullptr);
    for (int i = 0; i < t->nrows && !rhset; ++i)
        if (t->rows[i].given == 0)
            pdc_logg_warning(pdc, PDF_E_TABLE_HEIGHT_ROW_NOT, pdc_errprintf(pdc, "%d", i + 1),
                             nullptr, nullptr, nullptr);
}

} // namespace

// A size error: raised, or with debugshow written to the log as a warning (the caller goes on).
void pdf_tb_size_error(PDF *p, const pdf_table *t, int errnum, const char *a, const char *b,
                const char *c, const char *d)
{
    if (t->debugshow)
        pdc_logg_warning(p->pdc, errnum, a, b, c, d);
    else
        pdc_error(p->pdc, errnum, a, b, c, d);
}

// Fits the table width into the box: shrinks all columns by one factor down to the limit.
void pdf_tb_shrink_table(PDF *p, pdf_table *t, double maxwidth)
{
    double tw = tb_all_cols_width(t);
    t->tablewidth = tw;
    t->shrinkfactor = 1.0;
    if (tw <= maxwidth + 1e-9)
        return;
    double factor = maxwidth / tw;
    double limit = t->horshrinkpct ? t->horshrinklimit : 0;
    bool toowide = t->horshrinkpct ? factor < limit : tw - maxwidth > t->horshrinklimit;
    if (toowide)
    {
        pdc_core *pdc = p->pdc;
        pdf_tb_size_error(p, t, PDF_E_TABLE_CALCULATED_WIDTH_TOO, pdc_errprintf(pdc, "%g", tw),
                          pdc_errprintf(pdc, "%g", maxwidth),
                          pdc_errprintf(pdc, "%d%%", static_cast<int>(floor(factor * 100 + 0.5))),
                          nullptr);
        if (!t->debugshow)
            return;
    }
    for (int i = 0; i < t->ncols; ++i)
        t->cols[i].width *= factor;
    t->shrinkfactor = factor;
    t->tablewidth = maxwidth;
}

void pdf_tb_lay_out(PDF *p, pdf_table *t, pdc_option_result *res, double maxw, double maxh)
{
    pdc_core *pdc = p->pdc;
    read_size_defaults(p, t, res);
    check_join_groups(p, t);
    if (t->tagkind == 2 && !t->hasfillers)
    {
        t->nclient = t->ncells;
        fill_holes(p, t);
        enforce_header_ids(p, t);
    }
    layout_table(p, t, maxw, maxh);
    t->tablewidth = share_open(t->cols, t->ncols, &tb_col::width, maxw);
    t->calcwidth = t->tablewidth;
    pdf_tb_prepare_textflows(p, t);
    fit_margins(p, t, true);
    double rows0 = pdf_tb_widen_for_textflows(p, t, maxw, maxh);
    scale_groups(pdc, t->cols, t->ncols, &tb_col::width);
    pdf_tb_shrink_table(p, t, maxw);
    // the room rows may grow by is a hundred times the table's height
    pdf_tb_grow_rows_for_textflows(p, t, rows0);
    share_open(t->rows, t->nrows, &tb_row::height, maxh);
    fit_margins(p, t, false);
    scale_groups(pdc, t->rows, t->nrows, &tb_row::height);
    mark_flow_rows(t);
    // a failed layout is made again by the next call
    t->layoutdone = 1;
    t->nextrow = 1;
}
