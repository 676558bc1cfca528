// The grid of an instance: the stroke and fill lists of a fit call, the style of each grid
// line, the areas painted under the cells, the lines stroked over them (opened inside spanning
// cells) and the plain grid of showgrid.
#include "table/pdf_table_priv.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"

namespace
{

enum tb_linecode
{
    tbl_other, tbl_horother, tbl_hor, tbl_horfirst, tbl_horlast, tbl_vertother, tbl_vert,
    tbl_vertfirst, tbl_vertlast, tbl_frame
};
constexpr pdc_keyword_entry gridline_keylist[] = {
    {"other", tbl_other},       {"horother", tbl_horother},   {"hor", tbl_hor},
    {"horfirst", tbl_horfirst}, {"horlast", tbl_horlast},     {"vertother", tbl_vertother},
    {"vert", tbl_vert},         {"vertfirst", tbl_vertfirst}, {"vertlast", tbl_vertlast},
    {"frame", tbl_frame},       {nullptr, 0}};

enum tb_areacode
{
    tba_table, tba_colother, tba_colodd, tba_coleven, tba_col, tba_collast, tba_rowother,
    tba_rowodd, tba_roweven, tba_row, tba_rowlast, tba_header, tba_footer
};
constexpr pdc_keyword_entry gridarea_keylist[] = {
    {"table", tba_table},     {"colother", tba_colother}, {"colodd", tba_colodd},
    {"coleven", tba_coleven}, {"col", tba_col},           {"collast", tba_collast},
    {"rowother", tba_rowother}, {"rowodd", tba_rowodd},   {"roweven", tba_roweven},
    {"row", tba_row},         {"rowlast", tba_rowlast},   {"header", tba_header},
    {"footer", tba_footer},   {nullptr, 0}};

constexpr pdc_keyword_entry tb_dasharray_keylist[] = {{"none", 2147483647}, {nullptr, 0}};

constexpr pdc_option_def line_options[] = {
    {"line", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 127.0, nullptr, 0},
    {"linewidth", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"dasharray", pdc_scalarlist, 0, 0, 12, 1.5e-05, PDC_FTOA_PDF_MAXVAL, tb_dasharray_keylist, 0},
    {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"linecap", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linecap_keylist, 0},
    {"linejoin", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linejoin_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(line_options));

constexpr pdc_option_def area_options[] = {
    {"area", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 127.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 5, 0.0, 127.0, nullptr, 0},
    {"shading", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(area_options));

// The code of a grid keyword with its number: 1414 for an unknown word, a numbered keyword
// without its number or a plain one with a number; 3419 or 3420 for a number beyond the grid.
int grid_keycode(PDF *p, const pdf_table *t, const char *option, const char *word,
                 const pdc_keyword_entry *keys, int colcode, int rowcode, int *num)
{
    pdc_core *pdc = p->pdc;
    *num = -1;
    int code = pdc_get_keycode_num(pdc, option, word, 0, keys, num);
    if (code == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    bool numbered = code == colcode || code == rowcode;
    if (numbered != (*num >= 0))
    {
        pdc_error(pdc, 1414, option, pdc_errprintf(pdc, "%.127s", word), nullptr, nullptr);
        return -1;
    }
    int limit = code == colcode ? t->ncols : t->nrows;
    if (numbered && *num > limit)
    {
        pdc_error(pdc,
                  code == colcode ? PDF_E_TABLE_OPTION_BAD_KEYWORD_COLUMN
                                  : PDF_E_TABLE_OPTION_BAD_KEYWORD_ROW,
                  option, pdc_get_keyword(code, keys), pdc_errprintf(pdc, "%d", *num),
                  pdc_errprintf(pdc, "%d", limit));
        return -1;
    }
    return code;
}

// The style of vertical line i (0 left edge .. ncols right edge), null when no list covers
// it; the list of the highest keyword code wins, the last one among equal codes.
const tb_line *vertical_style(const pdf_table *t, int i)
{
    const tb_line *best = nullptr;
    for (int k = 0; k < t->nlines; ++k)
    {
        const tb_line *l = &t->lines[k];
        bool covers = l->code == tbl_other || l->code == tbl_vertother ||
                      (l->code == tbl_vert && l->num == i) ||
                      (l->code == tbl_vertfirst && i == 0) ||
                      (l->code == tbl_vertlast && i == t->ncols);
        if (covers && (best == nullptr || l->code >= best->code))
            best = l;
    }
    return best;
}

// The style of horizontal line e (below row e, 0 the top edge); first and last tell whether
// it is the first or the last line of the instance.
const tb_line *horizontal_style(const pdf_table *t, int e, bool first, bool last, bool frame)
{
    const tb_line *best = nullptr;
    for (int k = 0; k < t->nlines; ++k)
    {
        const tb_line *l = &t->lines[k];
        bool covers = l->code == tbl_other || l->code == tbl_horother ||
                      (l->code == tbl_hor && l->num == e) ||
                      (!frame && l->code == tbl_horfirst && first) ||
                      (!frame && l->code == tbl_horlast && last);
        if (covers && (best == nullptr || l->code >= best->code))
            best = l;
    }
    return best;
}

const tb_line *frame_style(const pdf_table *t)
{
    const tb_line *best = nullptr;
    for (int k = 0; k < t->nlines; ++k)
        if (t->lines[k].code == tbl_frame)
            best = &t->lines[k];
    return best;
}

void set_line_style(PDF *p, const tb_line *l)
{
    pdf_coloropt color = l->color;
    pdf_set_coloropt(p, pdf_stroke, &color);
    pdf__setlinewidth(p, l->width);
    pdf_set_dasharray(p, l->dash, l->ndash, l->phase);
    pdf__setlinecap(p, l->cap);
    pdf__setlinejoin(p, l->join);
}

// The area of highest code that covers column c or displayed row r (one of them 0).
const tb_area *area_of(const pdf_table *t, int c, int r)
{
    const tb_area *best = nullptr;
    for (int k = 0; k < t->nareas; ++k)
    {
        const tb_area *a = &t->areas[k];
        bool covers;
        if (c > 0)
            covers = a->code == tba_colother || (a->code == tba_colodd && c % 2 == 1) ||
                     (a->code == tba_coleven && c % 2 == 0) ||
                     (a->code == tba_col && a->num == c) ||
                     (a->code == tba_collast && c == t->ncols);
        else if (r > 0)
            covers = a->code == tba_rowother || (a->code == tba_rowodd && r % 2 == 1) ||
                     (a->code == tba_roweven && r % 2 == 0) ||
                     (a->code == tba_row && a->num == r) ||
                     (a->code == tba_rowlast && r == t->lastbody) ||
                     (a->code == tba_header && r <= t->header) ||
                     (a->code == tba_footer && r > t->nrows - t->footer);
        else
            covers = a->code == tba_table;
        if (covers && (best == nullptr || a->code >= best->code))
            best = a;
    }
    return best;
}

bool paints(const tb_area *a, double w, double h)
{
    return a != nullptr && a->color.type != color_none && w > 0 && h > 0;
}

void paint_area(PDF *p, const tb_area *a, double x, double y, double w, double h)
{
    if (!paints(a, w, h))
        return;
    pdf_coloropt color = a->color;
    if (a->shading != nullptr)
    {
        pdc_rectangle box = {x, y, x + w, y + h};
        int sh = pdf_create_box_shading(p, &color, &box, a->shading);
        if (sh != -1)
            pdf__shfill(p, sh);
        return;
    }
    pdf_set_coloropt(p, pdf_fill, &color);
    pdf__rect(p, x, y, w, h);
    pdf__fill(p);
}



// Where the grid lines of the displayed rows open inside a spanning cell: vertical line i beside
// row k at v[k * w + i], the horizontal line below row k at column c at h[k * w + c - 1].
struct tb_masks
{
    const char *v, *h;
    size_t w;
};

tb_masks open_masks(PDF *p, const pdf_table *t, const int *order, int n)
{
    pdc_core *pdc = p->pdc;
    size_t vw = static_cast<size_t>(t->ncols) + 1;
    char *vmask = tb_tmp_array<char>(pdc, n, vw);
    char *hmask = tb_tmp_array<char>(pdc, n, vw);
    for (int k = 0; k < n; ++k)
    {
        int r = order[k];
        int end = tb_row_cells_end(t, r);
        for (int j = t->rows[r - 1].first; j < end; ++j)
        {
            const tb_cell *c = &t->cells[t->rowcells[j]];
            for (int m = 0; k + m < n && order[k + m] == r + m && r + m <= c->lastrow; ++m)
            {
                for (int i = c->col; i < c->lastcol; ++i)
                    vmask[static_cast<size_t>(k + m) * vw + static_cast<size_t>(i)] = 1;
                bool inside = r + m < c->lastrow && k + m + 1 < n && order[k + m + 1] == r + m + 1;
                for (int i = c->col; inside && i <= c->lastcol; ++i)
                    hmask[static_cast<size_t>(k + m) * vw + static_cast<size_t>(i - 1)] = 1;
            }
        }
    }
    return {vmask, hmask, vw};
}

// Vertical lines F .. ncols - F, each one path of its segments beside the closed rows.
void stroke_vertical_lines(PDF *p, const pdf_table *t, const int *order, int n,
                           const tb_masks &m, int F)
{
    int C = t->ncols;
    const char *vmask = m.v;
    size_t vw = m.w;
    for (int i = F; i <= C - F; ++i)
    {
        const tb_line *l = vertical_style(t, i);
        if (l == nullptr || l->width < 1.5e-05)
            continue;
        set_line_style(p, l);
        double x = i < C ? t->cols[i].x : t->urx;
        bool drawing = false, any = false;
        for (int k = 0; k < n; ++k)
        {
            double top = t->rows[order[k] - 1].top;
            bool open =
                i > 0 && i < C && vmask[static_cast<size_t>(k) * vw + static_cast<size_t>(i)];
            if (!open && !drawing)
            {
                pdf__moveto(p, x, top);
                drawing = any = true;
            }
            else if (open && drawing)
            {
                pdf__lineto(p, x, top);
                drawing = false;
            }
        }
        if (drawing)
            pdf__lineto(p, x, t->lly);
        if (any)
            pdf__stroke(p);
    }
}

// Horizontal lines above and below the displayed rows (with a frame, not its edges), each one
// path of its segments below the closed cells.
void stroke_horizontal_lines(PDF *p, const pdf_table *t, const int *order, int n,
                             const tb_masks &m, int F)
{
    int C = t->ncols;
    const char *hmask = m.h;
    size_t vw = m.w;
    for (int k = -1; k < n; ++k)
    {
        int e = k < 0 ? 0 : order[k];
        if ((F && (e == 0 || e == t->nrows)))
            continue;
        const tb_line *l = horizontal_style(t, e, k < 0, k == n - 1, F != 0);
        if (l == nullptr || l->width < 1.5e-05)
            continue;
        set_line_style(p, l);
        double y = k < 0 ? t->ury : t->rows[order[k] - 1].top - tb_row_h(t, order[k]);
        bool drawing = false, any = false;
        for (int c = 1; c <= C; ++c)
        {
            bool open = k >= 0 && hmask[static_cast<size_t>(k) * vw + static_cast<size_t>(c - 1)];
            if (!open && !drawing)
            {
                pdf__moveto(p, t->cols[c - 1].x, y);
                drawing = any = true;
            }
            else if (open && drawing)
            {
                pdf__lineto(p, t->cols[c - 1].x, y);
                drawing = false;
            }
        }
        if (drawing)
            pdf__lineto(p, t->urx, y);
        if (any)
            pdf__stroke(p);
    }
}

} // namespace

// Calls f(area, x, y, w, h) for the table area, each column's and each displayed row's, in
// the order they paint; stops at the first call that returns true and returns true then.
template <typename F> static bool for_each_area(const pdf_table *t, const int *order, int n, F f)
{
    double w = t->urx - t->llx, h = t->ury - t->lly;
    if (f(area_of(t, 0, 0), t->llx, t->lly, w, h))
        return true;
    for (int c = 1; c <= t->ncols; ++c)
        if (f(area_of(t, c, 0), t->cols[c - 1].x, t->lly, t->cols[c - 1].width, h))
            return true;
    for (int k = 0; k < n; ++k)
    {
        const tb_row *row = &t->rows[order[k] - 1];
        double rh = tb_row_h(t, order[k]);
        if (f(area_of(t, 0, order[k]), t->llx, row->top - rh, w, rh))
            return true;
    }
    return false;
}

// Paints the table, column and row areas of the instance under its cells. Areas that cover
// nothing here (a header area of a table without header rows) open no marked content.
void pdf_tb_draw_areas(PDF *p, pdf_table *t, const int *order, int n)
{
    if (!for_each_area(t, order, n,
                       [](const tb_area *a, double, double, double w, double h)
                       { return paints(a, w, h); }))
        return;
    pdc_rectangle box = {t->llx, t->lly, t->urx, t->ury};
    pdf__save(p);
    int artifact = pdf_tagged_begin_layout_artifact(p, &box);
    for_each_area(t, order, n,
                  [p](const tb_area *a, double x, double y, double w, double h)
                  {
                      paint_area(p, a, x, y, w, h);
                      return false;
                  });
    if (artifact != -1)
        pdf__end_item(p, artifact);
    pdf__restore(p);
}

// Reads the stroke and fill lists of a fit call into temporary records. Raises 1414, 1428,
// 3419, 3420 and the option, colour and shading errors.
void pdf_tb_parse_lines_and_areas(PDF *p, pdf_table *t, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    t->lines = nullptr;
    t->areas = nullptr;
    t->nlines = t->nareas = 0;
    char **lists = nullptr;
    int n = pdc_get_optvalues("stroke", res, nullptr, &lists);
    if (n > 0)
    {
        t->lines = tb_tmp_array<tb_line>(pdc, n, 1);
        for (int i = 0; i < n; ++i)
        {
            pdc_option_result *lr = pdc_parse_optionlist(pdc, lists[i], line_options, pdc_true);
            tb_line *l = &t->lines[t->nlines];
            l->width = 1.0;
            l->cap = 2;
            pdf_set_default_color(p, &l->color, 0);
            pdc_get_optvalues("linewidth", lr, &l->width, nullptr);
            char **sv = nullptr;
            int k = pdc_get_optvalues("strokecolor", lr, nullptr, &sv);
            if (k > 0)
                pdf_parse_coloropt(p, "strokecolor", sv, k, color_lab + 1, &l->color);
            l->ndash = pdc_get_optvalues("dasharray", lr, l->dash, nullptr);
            if (l->ndash == 1 && l->dash[0] == 2147483647.0)
                l->ndash = 0;
            if (l->ndash > 0)
                pdc_get_optvalues("dashphase", lr, &l->phase, nullptr);
            pdc_get_optvalues("linecap", lr, &l->cap, nullptr);
            pdc_get_optvalues("linejoin", lr, &l->join, nullptr);
            pdc_get_optvalues("line", lr, nullptr, &sv);
            l->code =
                grid_keycode(p, t, "line", sv[0], gridline_keylist, tbl_vert, tbl_hor, &l->num);
            ++t->nlines;
        }
    }
    n = pdc_get_optvalues("fill", res, nullptr, &lists);
    if (n > 0)
    {
        t->areas = tb_tmp_array<tb_area>(pdc, n, 1);
        for (int i = 0; i < n; ++i)
        {
            pdc_option_result *ar = pdc_parse_optionlist(pdc, lists[i], area_options, pdc_true);
            tb_area *a = &t->areas[t->nareas];
            char **sv = nullptr;
            int k = pdc_get_optvalues("fillcolor", ar, nullptr, &sv);
            pdf_parse_coloropt(p, "fillcolor", sv, k, color_lab + 1, &a->color);
            if (pdc_get_optvalues("shading", ar, nullptr, &sv) > 0)
            {
                // without a box the shading is only checked
                pdf_create_box_shading(p, &a->color, nullptr, sv[0]);
                a->shading = pdc_strdup_tmp(pdc, sv[0]);
            }
            pdc_get_optvalues("area", ar, nullptr, &sv);
            a->code =
                grid_keycode(p, t, "area", sv[0], gridarea_keylist, tba_col, tba_row, &a->num);
            ++t->nareas;
        }
    }
}

// Strokes the edges of the columns and rows of the instance in one path.
void pdf_tb_draw_grid(PDF *p, pdf_table *t, const int *order, int n)
{
    double ys = t->ury;
    pdf__save(p);
    for (int k = 0; k <= n; ++k)
    {
        pdf__moveto(p, t->llx, ys);
        pdf__lineto(p, t->urx, ys);
        if (k < n)
            ys -= tb_row_h(t, order[k]);
    }
    double x = t->llx;
    for (int i = 0; i <= t->ncols; ++i)
    {
        pdf__moveto(p, x, t->ury);
        pdf__lineto(p, x, t->lly);
        if (i < t->ncols)
            x += t->cols[i].width;
    }
    pdf__stroke(p);
    pdf__restore(p);
}

// A cell spanning columns or rows opens the lines inside it; each line is one path in its own
// style, segments of one line joined.
void pdf_tb_draw_lines(PDF *p, pdf_table *t, const int *order, int n)
{
    tb_masks m = open_masks(p, t, order, n);
    const tb_line *frame = frame_style(t);
    int F = frame != nullptr ? 1 : 0;
    pdc_rectangle tbox = {t->llx, t->lly, t->urx, t->ury};
    int artifact = pdf_tagged_begin_layout_artifact(p, &tbox);
    pdf__save(p);
    for (int pass = 0; pass < 2; ++pass)
    {
        if ((pass == 0) != (t->horfirst != 0))
            stroke_vertical_lines(p, t, order, n, m, F);
        else
            stroke_horizontal_lines(p, t, order, n, m, F);
    }
    if (frame != nullptr && frame->width >= 1.5e-05)
    {
        set_line_style(p, frame);
        pdf__rect(p, t->llx, t->lly, t->urx - t->llx, t->ury - t->lly);
        pdf__stroke(p);
    }
    pdf__restore(p);
    if (artifact != -1)
        pdf__end_item(p, artifact);
}
