// What the stages of a table share: the table, its cells, columns and rows, and the functions
// one stage calls in another. Adding cells (pdf_tbcell, pdf_tbcellopt), laying out column
// widths and row heights (pdf_tblayout, pdf_tbflowsize), carrying textflows on from cell to
// cell and box to box (pdf_tbflow), choosing and placing the rows of a box (pdf_tbrows),
// drawing (pdf_tbdraw, pdf_tbgrid), the fit call (pdf_tbfit), queries (pdf_tbinfo) and the
// API entries (pdf_tbapi).
#ifndef VELLOX_PDF_TABLE_PRIV_H
#define VELLOX_PDF_TABLE_PRIV_H

#include "table/pdf_table.h"

#include <stddef.h>

#include "color/pdf_color.h"
#include "core/pdc_core.h"
#include "core/pdc_geom.h"
#include "tagged/pdf_tagged.h"
#include "textflow/pdf_textflow.h"

struct pdc_option_result;
struct pdc_option_def;
struct pdf_textline_kept;

constexpr double TB_MAXLEN = PDC_FTOA_PDF_MAXVAL;
constexpr int TB_MAXTEXTLEN = 32763;
constexpr double TB_PCTLIMIT = 0.999;
// Height of a textflow's probe box when the text may take all the room it wants.
constexpr double TB_TALL = 1e6;

// The part a textflow cell plays in carrying its textflow on; pdf_tbflow.cpp alone changes it.
struct tb_cellflow
{
    int cont;   // continuetextflow; 2: the cell goes on where an earlier cell or fit left it
    int chain;  // the table's record of the textflow (tb_flow), -1 before the first layout
    int stamp;  // instance in which this cell last fitted the textflow (not with cont 2)
    int placed; // this cell has placed the textflow for real
    int done;   // this cell's last fit of the textflow returned "_stop"
};

// One textflow of the table, kept from the first cell that holds it for every cell that
// carries it on.
struct tb_flow
{
    int continued; // a later cell continues it
    int done;      // its last fit returned "_stop" (cleared when the table rewinds)
    // its last fit was in instance inst; its first fit of instance markinst started at mark,
    // where instance resume starts it again
    int inst, markinst, resume;
    pdf_textflow_place mark;
};
static_assert(std::is_trivially_destructible_v<tb_flow>);

struct tb_cell
{
    int col, row, lastcol, lastrow; // 1-based, inclusive
    double margin[4];               // left, bottom, right, top
    int pctmask;                    // bit i: margin[i] is a fraction of the cell size
    char *text;                     // owned, null-terminated
    int textlen;
    const char *fitlist; // fittextline list (the text of its tb_textlist), null none
    int textlist;        // the table's tb_textlist of its text line, -1 none
    int mgen;            // the text line's extent measured when the list's gen was mgen, -1 none
    double mw, mh;
    int textflow;  // textflow handle, -1 none
    char *tflist;  // owned fittextflow list, null none
    int splitok;   // avoidwordsplitting=false: the column need not grow for a split word
    int shrinks;   // the fittextflow list has fitmethod=auto
    int orient;    // orientate of the fittextflow list in degrees
    tb_cellflow flow;
    int image;     // image or template handle, -1 none
    int imageid;   // object number of its XObject: tells it from a later image of that handle
    int wexpage;   // imported page handle, -1 none
    int wexid;     // object number of its XObject
    int path;      // path handle, -1 none
    int graphics;  // graphics handle, -1 none
    int graphicsid; // its serial: tells it from a later graphic of that handle
    char *imlist, *wexlist, *pathlist, *grlist; // owned fit lists, null none
    char *annottype, *annotlist;       // owned, null none
    char *fieldtype, *fieldname, *fieldlist;
    char *mboxlist;                    // owned matchbox list, null none
    int norepeat;                      // repeatcontent=false: body content placed once
    int placed;                        // its contents have been placed
    int filler;                        // empty cell the layout added to a hole of a tagged grid
    char *tag;                         // owned tag list, null none
    pdf_tbcell_item_options *tagrec;   // owned, parsed from it
};
static_assert(std::is_trivially_destructible_v<tb_cell>);

// A distinct fittextline list of the table's cells, with the lists their text lines are
// measured and placed with and the records prepared from those: [0] as measured and placed,
// [1] placed squeezed (fitmethod auto).
struct tb_textlist
{
    char *own;                  // owned, the cells' list
    char *list[2];              // owned, null not made yet
    pdf_textline_kept *kept[2]; // owned, null not made yet
    unsigned hash;
    int next;       // next list of the same hash bucket, -1 none
    int gen;        // changes when the records of [0] are made again or the matrix changes
    pdc_matrix ctm; // the matrix of the last measurement with [0]
};
static_assert(std::is_trivially_destructible_v<tb_textlist>);

struct tb_col
{
    double given; // colwidth (a fraction when the unit is percent), 0 none
    double width; // laid out
    double x;     // left edge of the last placement
    double base;  // given or default width before the content widened it, 0 none
    char *group;  // owned colscalegroup name, null none
};

struct tb_row
{
    double given; // rowheight, 0 none
    double height;
    double top; // top edge of the last placement
    char *ret;  // owned return string, null none
    int shown;  // number of the fit call that last placed the row
    int first;  // cells starting in this row: rowcells[first .. next row's first - 1]
    double minh; // minrowheight (a fraction when minpct), used when minset
    int minpct, minset;
    int hasflow; // a one-row textflow cell starts here and no cell spans through the row
    char *join;  // owned rowjoingroup name, null none
    double base;  // given or default height before the content raised it, 0 none
    char *group;  // owned rowscalegroup name, null none
};

// One stroke list: a group of grid lines and their style.
struct tb_line
{
    int code, num; // keyword code and the number after it (-1 none)
    double width;
    double dash[12];
    int ndash;
    double phase;
    pdf_coloropt color;
    int cap, join;
};
static_assert(std::is_trivially_destructible_v<tb_line>);

// One fill list: a group of areas, their colour and an optional shading list.
struct tb_area
{
    int code, num;
    pdf_coloropt color;
    const char *shading; // temporary memory of the fit call, null for a plain fill
};
static_assert(std::is_trivially_destructible_v<tb_area>);

struct pdf_table
{
    int handle;
    int layoutdone;
    int colunit, rowunit; // -1 open, 0 user units, 1 percent
    int ncols, nrows, ncells;
    tb_col *cols;
    tb_row *rows;
    tb_cell *cells;
    int *rowcells; // cell indices ordered by first row, built by the layout
    int capcols, caprows, capcells;
    tb_flow *flows; // the textflows of the cells, made by the first layout
    int nflows, capflows;
    int fitcount; // fit calls that placed rows
    int unordered; // a cell was added above the first row of the cell before it
    int maxrowspan;
    int hasfillers; // the layout added filler cells: rows list their cells by column
    int nclient;    // cells the client added, before the fillers
    // per call
    double boxllx, boxlly, boxurx, boxury;
    double horshrinklimit;
    int horshrinkpct;
    int showgrid, showborder, blind, header, footer;
    int showcells;
    double vertshrinklimit;
    int vertshrinkpct;
    int debugshow; // size errors become logged warnings
    double colwdefault, rowhdefault; // of the first fit: a length, or -1 auto, 0 distribute
    int instance;      // number of the running fit call
    int splitrow;      // first body row continuing a row split by the previous instance, 0 none
    double splith;     // its height in this instance
    int cutrow;        // last body row split in this instance, 0 none
    double cuth;       // its height in this instance
    double vfactor;    // vertical shrinking of this instance
    int lastsplit;     // the last body row of the last fit was split
    int prevnext, prevsplit; // nextrow and lastsplit at the start of the last fit
    int rewind;        // of the running fit call
    int hasflows;
    // lines and areas of the running fit call (temporary memory)
    tb_line *lines;
    int nlines;
    tb_area *areas;
    int nareas;
    int horfirst; // firstdraw=horlines
    int fitmethod;        // of the running fit call
    double position[2];   // in percent of the free space
    double sx, sy;        // scales of the placed instance
    double placedllx, placedlly, placedurx, placedury;
    int gstate;           // of the running fit call, -1 none
    const char *caption;  // caption list of the running fit call (temporary memory), null none
    const char *tag; // tag list of the running fit call (temporary memory), null none
    int tagkind;     // 2: tagged as Table
    char *tagfirst;  // owned: the Table tag list of the first tagged instance
    // results
    double tablewidth, tableheight, shrinkfactor;
    double calcwidth; // the column widths' sum before any shrinking
    int firstbody, lastbody, nextrow, rowcount;
    double llx, lly, urx, ury;
    const char *result;
    // the distinct text-line lists of the cells, found by hash (heads of nbuckets chains)
    tb_textlist *lists;
    int nlists, caplists;
    int *buckets;
    int nbuckets;
    // box sizes as a text-line list reads them when written with four decimals: the last few
    double roundin[4], roundout[4];
    int nround, roundnext;
};
static_assert(std::is_trivially_destructible_v<pdf_table>);

// The rows one fit call places: the body rows first..last, the body ending at lastbodymax
// (the footer follows), retrow the row whose return string ends the chunk (0 none), and the
// order of all displayed rows (temporary memory).
struct tb_chunk
{
    int first, last, lastbodymax, retrow;
    int *order;
    int n;
};

// The content options a cell and a caption share: the contents and their placement lists.
#define TB_CONTENT_OPTIONS                                                                      \
    {"fittextline", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                     \
        {"textflow", pdc_textflowhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                         \
        {"fittextflow", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                 \
        {"path", pdc_pathhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                 \
        {"fitpath", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                     \
        {"image", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"fitimage", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                    \
        {"wexpage", pdc_pagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                              \
        {"fitwexpage", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
#define TB_FORM_OPTIONS                                                                         \
    {"annotationtype", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                  \
        {"fitannotation", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},               \
        {"fieldtype", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                   \
        {"fieldname", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                   \
        {"fitfield", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},

// ---- small helpers ---------------------------------------------------------------------------

// A zeroed temporary array of n times `per` records. Raises 1000.
template <typename T> T *tb_tmp_array(pdc_core *pdc, int n, size_t per)
{
    size_t count = pdc_mul_size(pdc, static_cast<size_t>(n), per, "pdf_fit_table");
    size_t bytes = pdc_mul_size(pdc, count, sizeof(T), "pdf_fit_table");
    return static_cast<T *>(pdc_calloc_tmp(pdc, bytes, "pdf_fit_table", nullptr, nullptr));
}

// The width of the columns a cell spans, and the height of its rows.
inline double tb_cols_width(const pdf_table *t, const tb_cell *c)
{
    double w = 0;
    for (int k = c->col; k <= c->lastcol; ++k)
        w += t->cols[k - 1].width;
    return w;
}

inline double tb_cell_rows_height(const pdf_table *t, const tb_cell *c)
{
    double h = 0;
    for (int k = c->row; k <= c->lastrow; ++k)
        h += t->rows[k - 1].height;
    return h;
}

// The sum of all column widths, and of all row heights.
inline double tb_all_cols_width(const pdf_table *t)
{
    double w = 0;
    for (int i = 0; i < t->ncols; ++i)
        w += t->cols[i].width;
    return w;
}

inline double tb_all_rows_height(const pdf_table *t)
{
    double h = 0;
    for (int i = 0; i < t->nrows; ++i)
        h += t->rows[i].height;
    return h;
}

// Where the cells of row r (1-based) end in the cells ordered by first row.
inline int tb_row_cells_end(const pdf_table *t, int r)
{
    return r < t->nrows ? t->rows[r].first : t->ncells;
}

// The height of row r (1-based) in the running instance: a continued or a cut row has its own.
inline double tb_row_h(const pdf_table *t, int r)
{
    double h = r == t->cutrow ? t->cuth : r == t->splitrow ? t->splith : t->rows[r - 1].height;
    return h * t->vfactor;
}

// The height of rows a..b (1-based, inclusive); 0 for an empty range.
inline double tb_rows_height(const pdf_table *t, int a, int b)
{
    double h = 0;
    for (int r = a; r <= b; ++r)
        h += tb_row_h(t, r);
    return h;
}

inline double tb_cell_margin(const tb_cell *c, int side, double outerw, double outerh)
{
    double m = c->margin[side];
    if (c->pctmask & (1 << side))
        m *= (side == 0 || side == 2) ? outerw : outerh;
    return m;
}

// Inner width and height of a cell over the given outer size.
inline void tb_inner_size(const tb_cell *c, double w, double h, double *iw, double *ih)
{
    *iw = w - tb_cell_margin(c, 0, w, h) - tb_cell_margin(c, 2, w, h);
    *ih = h - tb_cell_margin(c, 1, w, h) - tb_cell_margin(c, 3, w, h);
}

// The outer width (horizontal) or height of a cell whose contents need the inner size `need`:
// a percentage margin is a part of the outer size, so solve for it.
inline double tb_outer_size(const tb_cell *c, double need, bool horizontal)
{
    double fixed = 0, part = 0;
    for (int side = horizontal ? 0 : 1; side < 4; side += 2)
        if (c->pctmask & (1 << side))
            part += c->margin[side];
        else
            fixed += c->margin[side];
    return (need + fixed) / (1.0 - part);
}

// Whether a textflow cell goes on where an earlier cell or fit left its textflow.
inline bool tb_continues(const tb_cell *c)
{
    return c->flow.cont == 2;
}

// Whether a later cell continues the textflow of cell c.
inline bool tb_carried_on(const pdf_table *t, const tb_cell *c)
{
    return c->flow.chain >= 0 && t->flows[c->flow.chain].continued != 0;
}

// Whether the lines of a textflow cell run along the cell's height (orientate west or east).
inline bool tb_sideways(const tb_cell *c)
{
    return c->textflow >= 0 && (c->orient == 90 || c->orient == 270);
}

// Whether a sideways textflow cell sizes its columns and rows to its text: not one that
// shrinks its text (fitmethod auto), one going on from or in another cell.
inline bool tb_adapts_sideways(const pdf_table *t, const tb_cell *c)
{
    return tb_sideways(c) && !c->flow.cont && !tb_carried_on(t, c) && !c->shrinks;
}

// ---- between the stages ------------------------------------------------------------------------

// The table of a handle. Raises 1118.
pdf_table *pdf_tb_get_table(PDF *p, int handle);
// Room for one more cell. The array doubles up to TB_CELLS_DOUBLING cells and beyond grows by
// an eighth, so that a huge table holds little more than its cells and adding stays linear.
// Raises 1000 and leaves the array as it was.
constexpr size_t TB_CELLS_DOUBLING = 131072;
void pdf_tb_reserve_cell(pdc_core *pdc, pdf_table *t);
// The XObject object number of an imported page, -1 for a bad handle. Does not raise.
int pdf_tb_wexpage_id(PDF *p, int page);

// The parsed option list of an added cell (temporary memory). Raises the option errors.
pdc_option_result *pdf_tb_parse_cell_optlist(PDF *p, const char *optlist);
// What adding a cell reads before it changes the table: the cell, and the sizes, groups and
// return string it gives its column and row. Temporary memory; the strings are owned until
// the cell is committed.
struct tb_newcell
{
    tb_cell cell;
    double cw, rh;
    int cwpct, rhpct; // -1 none given
    char *ret, *join, *colgroup, *rowgroup;
    char *own; // the fittextline list until the table keeps it
    double minh;
    int minset, minpct;
};
// Reads the options of a new cell into nc (its position already set). Raises 1100, 1118,
// 3401-3409, 1000, the option errors and those of measuring its text and checking its lists.
void pdf_tb_read_cell(PDF *p, pdf_table *t, tb_newcell *nc, pdc_option_result *res,
                      const char *text, int len);
// The text-line list a cell is measured and placed with: the defaults, then the cell's own.
// Temporary memory; raises 1000.
char *pdf_tb_textline_list(pdc_core *pdc, const tb_cell *c, double boxw, double boxh,
                           bool autofit = false);
// Points the cell's fitlist and textlist to the table's entry for its own fittextline list
// *own (null none), made when the table has none: the entry takes the text, or it is freed,
// and *own becomes null. Raises 1000 with *own still the caller's.
void pdf_tb_keep_textlist(PDF *p, pdf_table *t, tb_cell *c, char **own);
// Removes the lists from number n on, which no cell uses (an add that failed). Does not raise.
void pdf_tb_drop_textlists(PDF *p, pdf_table *t, int n);
// Frees all lists of the table. Does not raise.
void pdf_tb_free_textlists(PDF *p, pdf_table *t);
// The width and height of cell c's text line (of text, len bytes): measured with the records
// of its list, or the extent measured before while nothing it depends on changed; kept in
// the cell for a later call. Raises what info_textline raises.
void pdf_tb_textline_extent(PDF *p, pdf_table *t, tb_cell *c, const char *text, int len,
                            double *w, double *h);
// Places the text line of cell ci into its inner box of iw by ih from (x, y), fitted into it
// when squeezed. Raises what fit_textline raises.
void pdf_tb_fit_textline(PDF *p, pdf_table *t, int ci, double x, double y, double iw, double ih,
                         bool squeeze);
// The list an XObject or a path is placed with in an inner box of w by h: the defaults, the
// cell's own list, then the box. Temporary memory.
const char *pdf_tb_placement_list(pdc_core *pdc, const char *own, double w, double h);

// Lays out the table at its first fit (or after rewind=1): column widths and row heights
// from the cells, the textflows checked and locked, the box of maxw by maxh shared. Raises
// 1000, 3415, 3417, 3421, 3422, 3424 and the errors of measuring the cells' contents.
void pdf_tb_lay_out(PDF *p, pdf_table *t, pdc_option_result *res, double maxw, double maxh);
// A size error: raised, or with debugshow written to the log as a warning (the caller goes on).
void pdf_tb_size_error(PDF *p, const pdf_table *t, int errnum, const char *a, const char *b,
                       const char *c, const char *d);
// Fits the table width into the box: shrinks all columns by one factor down to the limit.
// Raises 3424 unless debugshow.
void pdf_tb_shrink_table(PDF *p, pdf_table *t, double maxwidth);

// The fit state a table leaves in the textflows it holds: any non-zero value locks a textflow
// against other fits, and this one tells the table's own textflows from ones that took the
// handle of a textflow the client deleted.
inline int tb_table_token(const pdf_table *t)
{
    return t->handle + 1;
}
// Checks the textflows of the cells and locks them for the table. Raises 1118, 3422, 1000.
void pdf_tb_prepare_textflows(PDF *p, pdf_table *t);
// Fits the textflow of cell ci into the box from (x, y) with the cell's fit method or
// `method`. Raises 1118 and the textflow's errors.
const char *pdf_tb_fit_cell_textflow(PDF *p, pdf_table *t, int ci, double x, double y, double w,
                                     double h, int blind, const char *method);
// The inner height cell ci needs for its textflow at inner width iw. Raises as
// pdf_tb_fit_cell_textflow.
double pdf_tb_textflow_need(PDF *p, pdf_table *t, int ci, double iw, double ih);
// Sends the textflows back for a fit call with rewind (1: to their start, -1: to where the
// previous instance started them). Does not raise.
void pdf_tb_rewind_textflows(pdf_table *t, int rewind);
// Whether a textflow that row r started in the instance still has text left. Does not raise.
bool pdf_tb_row_flows_open(const pdf_table *t, int r);
// Unlocks (keep) or deletes the textflows the table still holds. Does not raise.
void pdf_tb_release_textflows(PDF *p, pdf_table *t, int keep);

// Gives sideways textflow rows their height and widens the columns for the textflows' text;
// returns the height the rows had before. Raises as pdf_tb_fit_cell_textflow.
double pdf_tb_widen_for_textflows(PDF *p, pdf_table *t, double maxw, double maxh);
// Rows grow to the text of their textflows at the widths the columns now have, within a
// hundred times the height rows0 they had before. Raises as pdf_tb_fit_cell_textflow.
void pdf_tb_grow_rows_for_textflows(PDF *p, pdf_table *t, double rows0);
// The size columns (or rows) that no size and no content sized get: what is left of the box
// shared among them, but never less than an equal share of it; 0 when none is open. *sum
// becomes the sum of all sizes after sharing.
template <typename T> double tb_open_share(const T *items, int n, double T::*size, double max,
                                           double *sum)
{
    *sum = 0;
    int z = 0;
    for (int i = 0; i < n; ++i)
    {
        *sum += items[i].*size;
        if (items[i].*size <= 0)
            ++z;
    }
    if (z == 0)
        return 0;
    double share = (max - *sum) / z;
    if (share < max / n)
        share = max / n;
    *sum += z * share;
    return share;
}

// Chooses the rows of the instance for a box maxh high. Raises 3425 unless debugshow, 1000 and
// the errors of probing textflows.
void pdf_tb_choose_rows(PDF *p, pdf_table *t, double maxh, tb_chunk *ch);
// Positions the rows of the chunk below the box top and the instance in the box. Does not raise.
void pdf_tb_place_chunk(pdf_table *t, const pdc_rectangle *box, const tb_chunk *ch);
// Where the next fit goes on after the chunk; returns the fit's result. Does not raise.
const char *pdf_tb_end_chunk(pdf_table *t, const tb_chunk *ch);

// Draws the placed instance: its areas, cells, lines, grid, caption and border, inside a
// save level of its own. Raises the errors of drawing and of the cells' contents; a raise
// may leave that level and the cells' own open.
void pdf_tb_draw_instance(PDF *p, pdf_table *t, const pdc_rectangle *box, const tb_chunk *ch);
// Reads the stroke and fill lists of a fit call into temporary records. Raises 1414, 1428,
// 3419, 3420 and the option, colour and shading errors.
void pdf_tb_parse_lines_and_areas(PDF *p, pdf_table *t, pdc_option_result *res);
// The areas painted under the cells, the grid lines stroked over them (opened inside
// spanning cells), and the plain grid of showgrid. Raise the drawing and shading errors.
void pdf_tb_draw_areas(PDF *p, pdf_table *t, const int *order, int n);
void pdf_tb_draw_lines(PDF *p, pdf_table *t, const int *order, int n);
void pdf_tb_draw_grid(PDF *p, pdf_table *t, const int *order, int n);

#endif
