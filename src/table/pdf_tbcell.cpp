// The table store and its cells: tables are made by their first cell, hold cells on a grid
// of columns and rows, and are deleted with the textflows, images and pages they own.
#include "table/pdf_table_priv.h"

#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "image/pdf_image.h"
#include "vecgra/pdf_vecgra.h"
#include "options/pdc_optlist.h"
#include "pdfimport/pdf_wex.h"
#include "text/pdf_textline.h"

namespace
{

void init_table(void *item)
{
    pdf_table *t = static_cast<pdf_table *>(item);
    memset(t, 0, sizeof *t);
    t->handle = -1;
    t->colunit = t->rowunit = -1;
    t->shrinkfactor = 1.0;
    t->vfactor = 1.0;
}

// Frees what a cell owns. Does not raise.
void free_cell(PDF *p, tb_cell *c)
{
    pdc_core *pdc = p->pdc;
    // the text-line list is the table's
    char **lists[] = {&c->text,      &c->tflist,    &c->imlist,    &c->wexlist,
                      &c->pathlist,  &c->annottype, &c->annotlist, &c->fieldtype,
                      &c->fieldname, &c->fieldlist, &c->tag,       &c->mboxlist,
                      &c->grlist};
    for (char **l : lists)
    {
        pdc_free(pdc, *l);
        *l = nullptr;
    }
    pdf_free_tbcell_item_options(p, c->tagrec);
    c->tagrec = nullptr;
}

void release_table(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdc_core *pdc = p->pdc;
    pdf_table *t = static_cast<pdf_table *>(item);
    for (int i = 0; i < t->ncells; ++i)
        free_cell(p, &t->cells[i]);
    pdc_free(pdc, t->tagfirst);
    pdf_tb_free_textlists(p, t);
    for (int i = 0; i < t->nrows; ++i)
    {
        pdc_free(pdc, t->rows[i].ret);
        pdc_free(pdc, t->rows[i].join);
        pdc_free(pdc, t->rows[i].group);
    }
    for (int i = 0; i < t->ncols; ++i)
        pdc_free(pdc, t->cols[i].group);
    pdc_free(pdc, t->cells);
    pdc_free(pdc, t->rowcells);
    pdc_free(pdc, t->rows);
    pdc_free(pdc, t->cols);
    pdc_free(pdc, t->flows);
    memset(t, 0, sizeof *t);
}

constexpr pdc_ced table_ced = {sizeof(pdf_table), init_table, release_table, nullptr};

pdc_hvtr *tables(PDF *p)
{
    return static_cast<pdc_hvtr *>(*pdf_doc_module_state(p, pdf_mod_tables));
}

int new_table(PDF *p)
{
    void **slot = pdf_doc_module_state(p, pdf_mod_tables);
    if (*slot == nullptr)
        *slot = pdc_hvtr_new(p->pdc, &table_ced, p, nullptr);
    int h = pdc_hvtr_reclaim_item(static_cast<pdc_hvtr *>(*slot));
    pdc_hvtr_at<pdf_table>(static_cast<pdc_hvtr *>(*slot), h)->handle = h;
    return h;
}

constexpr pdc_option_def delete_table_options[] = {
    {"keephandles", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(delete_table_options));

// The digits of a grid number (1 .. PDF_TB_MAXGRID) at s; returns their end.
char *put_grid_number(char *s, int v)
{
    char digits[12];
    int n = 0;
    do
        digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) > 0 && n < 11);
    while (n > 0)
        *s++ = digits[--n];
    return s;
}

// "%d" for one column or row, "%d_%d" for a span, into buf (every cell's call formats it
// for its error messages: without printf).
struct span_buf
{
    char s[32];
};
const char *span_text(span_buf *buf, int first, int last)
{
    char *s = put_grid_number(buf->s, first);
    if (first != last)
    {
        *s++ = '_';
        s = put_grid_number(s, last);
    }
    *s = 0;
    return buf->s;
}

// Whether the rectangle of cell c intersects columns c1..c2 and rows r1..r2.
bool cells_meet(const tb_cell *c, int c1, int c2, int r1, int r2)
{
    return c->col <= c2 && c->row <= r2 && c->lastcol >= c1 && c->lastrow >= r1;
}

// Whether a column or row number lies on the grid; false after raising 1106 for the option
// `what` with its value.
bool check_grid(pdc_core *pdc, const char *what, int number, int value)
{
    if (number >= 1 && number <= PDF_TB_MAXGRID)
        return true;
    pdc_error(pdc, 1106, what, pdc_errprintf(pdc, "%d", value), nullptr, nullptr);
    return false;
}

// The first cell in the order of adding that the new cell's rectangle meets, -1 none. Cells
// added row by row are searched from the last one back only as far as a cell can reach down
// to this row, so filling a long table stays linear.
int find_overlap(const pdf_table *t, int column, int lastcol, int row, int lastrow)
{
    int found = -1;
    for (int i = t->ncells - 1; i >= 0 && found < 0; --i)
    {
        const tb_cell *o = &t->cells[i];
        if (!t->unordered && o->row + t->maxrowspan - 1 < row)
            break;
        if (cells_meet(o, column, lastcol, row, lastrow))
            found = i;
    }
    // the message names the first such cell in the order of adding
    for (int i = 0; i <= found; ++i)
        if (cells_meet(&t->cells[i], column, lastcol, row, lastrow))
            return i;
    return -1;
}

// The return string of the cell's row as an owned copy into *ret, null none; false after
// raising 3403.
bool read_return(pdc_core *pdc, pdc_option_result *res, char **ret)
{
    *ret = nullptr;
    if (!pdc_get_optvalues("return", res, nullptr, nullptr))
        return true;
    char *s = static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
    if (s[0] == '_')
    {
        const char *shown = pdc_errprintf(pdc, "%.*s", 256, s);
        pdc_free(pdc, s);
        pdc_error(pdc, PDF_E_TABLE_RETURN_STRING_NOT_START, shown, nullptr, nullptr, nullptr);
        return false;
    }
    *ret = s;
    return true;
}

// Moves an owned string into a slot of the table, freeing what the slot held.
void take_string(pdc_core *pdc, char **slot, char **from)
{
    if (*from == nullptr)
        return;
    pdc_free(pdc, *slot);
    *slot = *from;
    *from = nullptr;
}

// Makes room for the cell and puts it into the table with what it gives its column and row.
// Raises 1000 before anything changes; nothing after raises.
void commit_cell(PDF *p, pdf_table *t, tb_newcell *nc)
{
    pdc_core *pdc = p->pdc;
    const tb_cell *c = &nc->cell;
    pdf_tb_reserve_cell(pdc, t);
    pdc_grow(pdc, &t->cols, &t->capcols, static_cast<size_t>(c->lastcol), "pdf_table");
    pdc_grow(pdc, &t->rows, &t->caprows, static_cast<size_t>(c->lastrow), "pdf_table");
    if (t->ncells > 0 && c->row < t->cells[t->ncells - 1].row)
        t->unordered = 1;
    if (c->lastrow - c->row + 1 > t->maxrowspan)
        t->maxrowspan = c->lastrow - c->row + 1;
    t->cells[t->ncells++] = *c;
    if (t->ncols < c->lastcol)
        t->ncols = c->lastcol;
    if (t->nrows < c->lastrow)
        t->nrows = c->lastrow;
    tb_col *col = &t->cols[c->col - 1];
    tb_row *row = &t->rows[c->row - 1];
    if (nc->cwpct >= 0)
    {
        col->given = nc->cw;
        t->colunit = nc->cwpct;
    }
    if (nc->rhpct >= 0)
    {
        row->given = nc->rh;
        t->rowunit = nc->rhpct;
    }
    take_string(pdc, &row->join, &nc->join);
    take_string(pdc, &col->group, &nc->colgroup);
    take_string(pdc, &row->group, &nc->rowgroup);
    if (nc->minset)
    {
        row->minh = nc->minh;
        row->minpct = nc->minpct;
        row->minset = 1;
    }
    take_string(pdc, &row->ret, &nc->ret);
}

} // namespace

pdf_table *pdf_tb_get_table(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_tablehandle);
    return pdc_hvtr_at<pdf_table>(tables(p), handle);
}

void pdf_tb_reserve_cell(pdc_core *pdc, pdf_table *t)
{
    size_t need = static_cast<size_t>(t->ncells) + 1;
    if (need <= TB_CELLS_DOUBLING)
    {
        pdc_grow(pdc, &t->cells, &t->capcells, need, "pdf_table");
        return;
    }
    if (need <= static_cast<size_t>(t->capcells))
        return;
    size_t cap = static_cast<size_t>(t->capcells);
    cap += cap / 8;
    if (cap < need)
        cap = need;
    if (cap > static_cast<size_t>(INT_MAX))
        cap = static_cast<size_t>(INT_MAX);
    if (cap < need)
    {
        pdc_error(pdc, 1000, "pdf_table", nullptr, nullptr, nullptr);
        return;
    }
    size_t bytes = pdc_mul_size(pdc, cap, sizeof(tb_cell), "pdf_table");
    tb_cell *cells = static_cast<tb_cell *>(pdc_realloc(pdc, t->cells, bytes, "pdf_table"));
    if (cells == nullptr) // the raise returned: the core is already in error
        return;
    memset(cells + t->capcells, 0, (cap - static_cast<size_t>(t->capcells)) * sizeof(tb_cell));
    t->cells = cells;
    t->capcells = static_cast<int>(cap);
}

int pdf_tb_wexpage_id(PDF *p, int page)
{
    if (pdf_validate_wexpage(p, page) != 0)
        return -1;
    return pdf_get_image_xobject(p, pdf_wexpage_of(p, page, nullptr)->handle);
}

int pdf_is_valid_table_handle(PDF *p, int handle)
{
    if (p->document == nullptr || handle < 0)
        return 0;
    pdc_hvtr *v = tables(p);
    return v != nullptr && pdc_hvtr_check_item(v, handle);
}

void pdf_cleanup_tables(PDF *p)
{
    void **slot = pdf_doc_module_state(p, pdf_mod_tables);
    pdc_hvtr *v = static_cast<pdc_hvtr *>(*slot);
    *slot = nullptr;
    pdc_hvtr_delete(v);
}

int pdf__add_table_cell(PDF *p, int tablearg, int column, int row, const char *textarg,
                        int lenarg, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    volatile int table = tablearg;
    const char *text = textarg;
    volatile int len = lenarg;
    if (table != -1)
        pdf_check_handle(p, table, pdc_tablehandle);
    if (!check_grid(pdc, "column", column, column) || !check_grid(pdc, "row", row, row))
        return -1;
    if (text == nullptr)
        len = 0;
    else
        len = pdc_check_text_length(pdc, &text, lenarg, TB_MAXTEXTLEN);
    pdc_option_result *res = pdf_tb_parse_cell_optlist(p, optlist);

    int colspan = 1, rowspan = 1;
    pdc_get_optvalues("colspan", res, &colspan, nullptr);
    pdc_get_optvalues("rowspan", res, &rowspan, nullptr);
    int lastcol = column + colspan - 1, lastrow = row + rowspan - 1;
    // a cell reaching past the grid limit would make every later layout step allocate for it
    if (!check_grid(pdc, "colspan", lastcol, colspan) ||
        !check_grid(pdc, "rowspan", lastrow, rowspan))
        return -1;

    if (table == -1)
        table = new_table(p);
    pdf_table *t = pdf_tb_get_table(p, table);
    if (t->layoutdone)
    {
        pdc_error(pdc, PDF_E_TABLE_NO_MORE_CELLS, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    int policy = pdf_get_errorpolicy(p, res, 1);
    span_buf cols, rows;
    pdc_push_errmsg(pdc, PDF_E_TABLE_CELL_COLUMN_ROW, span_text(&cols, column, lastcol),
                    span_text(&rows, row, lastrow), nullptr, nullptr);
    int overlap = find_overlap(t, column, lastcol, row, lastrow);
    if (overlap >= 0)
    {
        const tb_cell *o = &t->cells[overlap];
        pdc_set_errmsg(pdc, PDF_E_TABLE_OVERLAPS_CELL_COLUMN, span_text(&cols, o->col, o->lastcol),
                       span_text(&rows, o->row, o->lastrow), nullptr, nullptr);
        if (policy)
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return -1;
        }
        pdc_pop_errmsg(pdc);
        return -1;
    }
    char *ret;
    if (!read_return(pdc, res, &ret))
        return -1;

    // everything that can fail is checked before the table changes, so a failure under the
    // error policy return leaves it as it was
    tb_newcell *volatile nc = static_cast<tb_newcell *>(
        pdc_calloc_tmp(pdc, sizeof(tb_newcell), "pdf__add_table_cell", nullptr, nullptr));
    nc->ret = ret;
    // the lists this call adds go again when it fails
    const int nlists = t->nlists;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tb_cell *c = &nc->cell;
        c->col = column;
        c->row = row;
        c->lastcol = lastcol;
        c->lastrow = lastrow;
        c->textlist = c->mgen = -1;
        pdf_tb_read_cell(p, t, nc, res, text, len);
        commit_cell(p, t, nc);
        ok = 1;
    }
    if (pdc_catch_intern(pdc))
    {
        free_cell(p, &nc->cell);
        pdc_free(pdc, nc->own);
        pdf_tb_drop_textlists(p, t, nlists);
        pdc_free(pdc, nc->ret);
        pdc_free(pdc, nc->join);
        pdc_free(pdc, nc->colgroup);
        pdc_free(pdc, nc->rowgroup);
        // a table this call created and that holds no cell goes again
        if (t->ncells == 0)
            pdc_hvtr_release_item(tables(p), table);
        if (policy)
        {
            pdc_rethrow(pdc);
            return -1;
        }
        pdc_pop_errmsg(pdc);
        return -1;
    }
    pdc_pop_errmsg(pdc);
    return ok ? table : -1;
}

void pdf__delete_table(PDF *p, int table, const char *optlist)
{
    pdf_check_handle(p, table, pdc_tablehandle);
    pdc_option_result *res =
        pdc_parse_optionlist(p->pdc, optlist, delete_table_options, pdc_true);
    int keep = 0;
    pdc_get_optvalues("keephandles", res, &keep, nullptr);
    pdf_table *t = pdf_tb_get_table(p, table);
    // the table owns the images, pages and graphics of its cells and the textflows it locked; kept
    // ones are usable again
    for (int i = 0; i < t->ncells && !keep; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->image >= 0 && pdf_image_is_valid(p, c->image, -1) &&
            pdf_get_image_xobject(p, c->image) == c->imageid)
            pdf__close_image(p, c->image);
        if (c->wexpage >= 0 && pdf_tb_wexpage_id(p, c->wexpage) == c->wexid && c->wexid >= 0)
            pdf__close_wex_page(p, c->wexpage);
        if (c->graphics >= 0 && pdf_vecgra_serial(p, c->graphics) == c->graphicsid)
            pdf__close_graphics(p, c->graphics);
    }
    pdf_tb_release_textflows(p, t, keep);
    pdc_hvtr_release_item(tables(p), table);
}
