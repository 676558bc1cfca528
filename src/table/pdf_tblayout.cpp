// Tables of text-line, textflow, image, imported-page, path, annotation and field cells: the
// table store, adding cells, fitting chunks of rows into boxes (a row holding a textflow may
// be cut and go on in the next box), grid lines and areas, placement by fit method, tagging,
// information and deletion, and the API entries. Options whose feature is not built are
// declared unsupported, so they are refused with 1439.
#include "table/pdf_table.h"

#include <math.h>
#include <setjmp.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "api/pdf_strlist.h"
#include "core/pdc_core.h"
#include "core/pdc_geom.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "document/pdf_matchbox.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_convert.h"
#include "options/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "color/pdf_color.h"
#include "graphics/pdf_path.h"
#include "image/pdf_image.h"
#include "image/pdf_image_priv.h"
#include "interactive/pdf_interactive.h"
#include "pdfimport/pdf_wex.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"
#include "textflow/pdf_textflow.h"

namespace
{

constexpr double TB_MAXLEN = 1e18;
constexpr int TB_MAXTEXTLEN = 32763;
constexpr double TB_PCTLIMIT = 0.999;

struct tb_cell
{
    int col, row, lastcol, lastrow; // 1-based, inclusive
    double margin[4];               // left, bottom, right, top
    int pctmask;                    // bit i: margin[i] is a fraction of the cell size
    char *text;                     // owned, null-terminated
    int textlen;
    char *fitlist; // owned fittextline list, null none
    int textflow;  // textflow handle, -1 none
    char *tflist;  // owned fittextflow list, null none
    int cont;      // continuetextflow
    int splitok;   // avoidwordsplitting=false: the column need not grow for a split word
    int shrinks;   // the fittextflow list has fitmethod=auto
    int owner;     // index of the first cell of this table holding the same textflow
    int tfstamp;   // instance in which the textflow was last fitted (its call state is 1)
    int tfplaced;  // the textflow has been placed for real
    int tfdone;    // the last fit of this cell's textflow returned "_stop"
    int continued; // a later cell continues this cell's textflow
    int orient;    // orientate of the fittextflow list in degrees
    // of the owner: the textflow's last fit was in instance tfinst; its first fit of
    // instance tfmarkinst started at tfmark, where instance tfresume starts it again
    int tfinst, tfmarkinst, tfresume;
    pdf_textflow_place tfmark;
    int image;     // image or template handle, -1 none
    int imageid;   // object number of its XObject: tells it from a later image of that handle
    int wexpage;   // imported page handle, -1 none
    int wexid;     // object number of its XObject
    int path;      // path handle, -1 none
    char *imlist, *wexlist, *pathlist; // owned fit lists, null none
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
    int firstbody, lastbody, nextrow, rowcount;
    double llx, lly, urx, ury;
    const char *result;
};
static_assert(std::is_trivially_destructible_v<pdf_table>);

void init_table(void *item)
{
    pdf_table *t = static_cast<pdf_table *>(item);
    memset(t, 0, sizeof *t);
    t->handle = -1;
    t->colunit = t->rowunit = -1;
    t->shrinkfactor = 1.0;
    t->vfactor = 1.0;
}

// Frees the lists a cell owns besides its text and its text-line list. Does not raise.
void free_cell_lists(pdc_core *pdc, tb_cell *c)
{
    char **lists[] = {&c->tflist,    &c->imlist,    &c->wexlist,   &c->pathlist,
                      &c->annottype, &c->annotlist, &c->fieldtype, &c->fieldname,
                      &c->fieldlist, &c->tag,       &c->mboxlist};
    for (char **l : lists)
    {
        pdc_free(pdc, *l);
        *l = nullptr;
    }
}

void release_table(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdc_core *pdc = p->pdc;
    pdf_table *t = static_cast<pdf_table *>(item);
    for (int i = 0; i < t->ncells; ++i)
    {
        pdc_free(pdc, t->cells[i].text);
        pdc_free(pdc, t->cells[i].fitlist);
        free_cell_lists(pdc, &t->cells[i]);
        pdf_free_tbcell_item_options(p, t->cells[i].tagrec);
    }
    pdc_free(pdc, t->tagfirst);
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

pdf_table *get_table(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_tablehandle);
    return pdc_hvtr_at<pdf_table>(tables(p), handle);
}

// The XObject object number of an imported page, -1 for a bad handle. Does not raise.
int wexpage_id(PDF *p, int page)
{
    if (pdf_validate_wexpage(p, page) != 0)
        return -1;
    return pdf_get_image_xobject(p, pdf_wexpage_of(p, page, nullptr)->handle);
}

// Grows an array of records to hold `need`; raises 1000.
template <typename T> void grow(pdc_core *pdc, T **arr, int *cap, int need)
{
    if (need <= *cap)
        return;
    int ncap = *cap < 8 ? 8 : *cap;
    while (ncap < need)
        ncap = ncap > PDF_TB_MAXGRID * 2 ? need : ncap * 2;
    size_t bytes = pdc_mul_size(pdc, static_cast<size_t>(ncap), sizeof(T), "pdf_table");
    T *n = static_cast<T *>(pdc_realloc(pdc, *arr, bytes, "pdf_table"));
    memset(n + *cap, 0, (static_cast<size_t>(ncap) - static_cast<size_t>(*cap)) * sizeof(T));
    *arr = n;
    *cap = ncap;
}

// A zeroed temporary array of n times `per` records. Raises 1000.
template <typename T> T *tmp_array(pdc_core *pdc, int n, size_t per)
{
    size_t count = pdc_mul_size(pdc, static_cast<size_t>(n), per, "pdf_fit_table");
    return static_cast<T *>(pdc_calloc_tmp(pdc, pdc_mul_size(pdc, count, sizeof(T), "pdf_fit_table"),
                                           "pdf_fit_table", nullptr, nullptr));
}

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

constexpr pdc_option_def add_cell_options[] = {
    {"colwidth", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 1e-6, TB_MAXLEN,
     nullptr, 0},
    {"rowheight", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 1e-6, TB_MAXLEN,
     nullptr, 0},
    {"colscalegroup", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"rowscalegroup", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"rowjoingroup", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"minrowheight", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 1e-6, TB_MAXLEN, nullptr, 0},
    {"avoidwordsplitting", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"checkwordsplitting", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"continuetextflow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"repeatcontent", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"return", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"colspan", pdc_integerlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"rowspan", pdc_integerlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"margin", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, TB_MAXLEN,
     nullptr, 0},
    {"marginleft", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, TB_MAXLEN,
     nullptr, 0},
    {"marginbottom", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0,
     TB_MAXLEN, nullptr, 0},
    {"marginright", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0,
     TB_MAXLEN, nullptr, 0},
    {"margintop", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, TB_MAXLEN,
     nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TB_CONTENT_OPTIONS
    {"graphics", pdc_graphicshandle, PDC_OPTF_UNSUPPORTED, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitgraphics", pdc_stringlist, PDC_OPTF_UNSUPPORTED, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TB_FORM_OPTIONS
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(add_cell_options));

constexpr pdc_keyword_entry position_keylist[] = {{"left", 1000}, {"bottom", 2000},
                                                  {"center", 50},  {"right", 1100},
                                                  {"top", 2100},   {nullptr, 0}};
constexpr pdc_keyword_entry fitmethod_keylist[] = {{"nofit", 0}, {"clip", 1}, {"auto", 5},
                                                   {"slice", 2}, {"meet", 3}, {"entire", 4},
                                                   {nullptr, 0}};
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
     position_keylist, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, fitmethod_keylist, 0},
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
    {"linewidth", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"dasharray", pdc_scalarlist, 0, 0, 12, 1.5e-05, 1e18, tb_dasharray_keylist, 0},
    {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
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

constexpr pdc_option_def caption_options[] = {
    {"fitbox", pdc_doublelist, PDC_OPTF_REQUIRED | PDC_OPTF_RELATIVE | PDC_OPTF_PERCENT |
     PDC_OPTF_PERCENTRANGE, 4, 4, -1e18, 1e18, nullptr, 0},
    {"text", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TB_CONTENT_OPTIONS
    TB_FORM_OPTIONS
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"graphics", pdc_graphicshandle, PDC_OPTF_UNSUPPORTED, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitgraphics", pdc_stringlist, PDC_OPTF_UNSUPPORTED, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(caption_options));

constexpr pdc_option_def delete_table_options[] = {
    {"keephandles", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(delete_table_options));

// "%d" for one column or row, "%d_%d" for a span; into a temporary text.
const char *span_text(pdc_core *pdc, int first, int last)
{
    char buf[32];
    if (first == last)
        snprintf(buf, sizeof buf, "%d", first);
    else
        snprintf(buf, sizeof buf, "%d_%d", first, last);
    return pdc_strdup_tmp(pdc, buf);
}

// The text-line list a cell is measured and placed with: the defaults, then the cell's own.
char *cell_textline_list(pdc_core *pdc, const tb_cell *c, double boxw, double boxh,
                         bool autofit = false)
{
    const char *own = c->fitlist != nullptr ? c->fitlist : "";
    size_t n = strlen(own) + 128;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    if (boxw > 0 || boxh > 0)
        snprintf(list, n, "fitmethod=%s position=center %s boxsize={%.4f %.4f}",
                 autofit ? "auto" : "nofit", own, boxw, boxh);
    else
        snprintf(list, n, "fitmethod=nofit position=center %s", own);
    return list;
}

double cell_margin(const tb_cell *c, int side, double outerw, double outerh)
{
    double m = c->margin[side];
    if (c->pctmask & (1 << side))
        m *= (side == 0 || side == 2) ? outerw : outerh;
    return m;
}

// The outer width (horizontal) or height of a cell whose contents need the inner size `need`:
// a percentage margin is a part of the outer size, so solve for it.
double outer_size(const tb_cell *c, double need, bool horizontal)
{
    double fixed = 0, part = 0;
    for (int side = horizontal ? 0 : 1; side < 4; side += 2)
        if (c->pctmask & (1 << side))
            part += c->margin[side];
        else
            fixed += c->margin[side];
    return (need + fixed) / (1.0 - part);
}

// Stores one margin option; percentages above the limit raise 3405 or 3406.
void set_margin(PDF *p, tb_cell *c, pdc_option_result *res, const char *name, int side)
{
    double v = 0;
    if (pdc_get_optvalues(name, res, &v, nullptr) == 0)
        return;
    int pct = pdc_is_lastopt_percent(res, 0);
    int sides = side < 0 ? 15 : 1 << side;
    for (int s = 0; s < 4; ++s)
    {
        if (!(sides & (1 << s)))
            continue;
        c->margin[s] = v;
        if (pct)
            c->pctmask |= 1 << s;
        else
            c->pctmask &= ~(1 << s);
    }
    if (pct && v > TB_PCTLIMIT)
    {
        int err = (side < 0 || side == 0 || side == 2) ? PDF_E_TABLE_SUM_LEFT_RIGHT
                                                       : PDF_E_TABLE_SUM_BOTTOM_TOP;
        pdc_error(p->pdc, err, nullptr, nullptr, nullptr, nullptr);
    }
}

// The position option (keywords as their codes) as two percentages of the free space.
void read_position(const double *v, int n, double *out)
{
    auto coord = [](double x, bool vertical) {
        if (x == 1000 || x == 2000)
            return 0.0;
        if (x == 1100 || x == 2100)
            return 100.0;
        (void) vertical;
        return x;
    };
    if (n == 1)
    {
        double x = v[0];
        out[0] = x == 2000 || x == 2100 ? 50 : coord(x, false);
        out[1] = x == 1000 || x == 1100 ? 50 : coord(x, true);
        return;
    }
    out[0] = coord(v[0], false);
    out[1] = coord(v[1], true);
}

// A string option of the list as an owned copy, null when absent. Raises 1000.
char *saved_option(pdc_option_result *res, const char *name)
{
    if (!pdc_get_optvalues(name, res, nullptr, nullptr))
        return nullptr;
    return static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
}

// The list an XObject or a path is placed with in an inner box of w by h: the defaults, the
// cell's own list, then the box. Temporary memory.
const char *placement_list(pdc_core *pdc, const char *own, double w, double h)
{
    if (own == nullptr)
        own = "";
    size_t n = strlen(own) + 96;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n, "fitmethod=meet position=center %s boxsize={%.4f %.4f}", own, w, h);
    return list;
}

// The list an annotation or a field is created with: the cell's own list, then the rectangle
// given in user coordinates, so the cell's list cannot move it. Temporary memory.
const char *interactive_list(pdc_core *pdc, const char *own)
{
    if (own == nullptr)
        own = "";
    size_t n = strlen(own) + 32;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n, "%s usercoordinates", own);
    return list;
}

// Reads the image, imported-page, path, annotation and field contents of a cell and checks
// the placement lists now, so that a bad list fails the call that gave it. Raises 1100, 1118,
// 1000 and the option errors of the placements.
void add_cell_contents(PDF *p, tb_cell *c, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    c->image = c->wexpage = c->path = -1;
    if (pdc_get_optvalues("image", res, &c->image, nullptr))
    {
        c->imlist = saved_option(res, "fitimage");
        c->imageid = pdf_get_image_xobject(p, c->image);
        pdf__info_image(p, c->image, "width", placement_list(pdc, c->imlist, 1, 1));
    }
    if (pdc_get_optvalues("wexpage", res, &c->wexpage, nullptr))
    {
        c->wexlist = saved_option(res, "fitwexpage");
        c->wexid = wexpage_id(p, c->wexpage);
        pdf__info_wex_page(p, c->wexpage, "width", placement_list(pdc, c->wexlist, 1, 1));
    }
    if (pdc_get_optvalues("path", res, &c->path, nullptr))
    {
        c->pathlist = saved_option(res, "fitpath");
        pdf_check_drawpath_optlist(p, placement_list(pdc, c->pathlist, 1, 1));
    }
    c->tag = saved_option(res, "tag");
    if (c->tag != nullptr)
        c->tagrec = pdf_parse_tbcell_item_optlist(p, c->tag);
    c->annottype = saved_option(res, "annotationtype");
    if (c->annottype != nullptr)
        c->annotlist = saved_option(res, "fitannotation");
    c->fieldtype = saved_option(res, "fieldtype");
    c->fieldname = saved_option(res, "fieldname");
    if ((c->fieldtype == nullptr) != (c->fieldname == nullptr))
    {
        pdc_error(pdc, 1100, c->fieldtype == nullptr ? "fieldtype" : "fieldname", nullptr,
                  nullptr, nullptr);
        return;
    }
    if (c->fieldtype != nullptr)
        c->fieldlist = saved_option(res, "fitfield");
}

// Whether the rectangle of cell c intersects columns c1..c2 and rows r1..r2.
bool cells_meet(const tb_cell *c, int c1, int c2, int r1, int r2)
{
    return c->col <= c2 && c->row <= r2 && c->lastcol >= c1 && c->lastrow >= r1;
}

} // namespace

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
    if (column < 1 || column > PDF_TB_MAXGRID)
    {
        pdc_error(pdc, 1106, "column", pdc_errprintf(pdc, "%d", column), nullptr, nullptr);
        return -1;
    }
    if (row < 1 || row > PDF_TB_MAXGRID)
    {
        pdc_error(pdc, 1106, "row", pdc_errprintf(pdc, "%d", row), nullptr, nullptr);
        return -1;
    }
    if (text == nullptr)
        len = 0;
    else
        len = pdc_check_text_length(pdc, &text, lenarg, TB_MAXTEXTLEN);
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, add_cell_options, pdc_true);

    int colspan = 1, rowspan = 1;
    pdc_get_optvalues("colspan", res, &colspan, nullptr);
    pdc_get_optvalues("rowspan", res, &rowspan, nullptr);
    // a cell reaching past the grid limit would make every later layout step allocate for it
    if (column + colspan - 1 > PDF_TB_MAXGRID)
    {
        pdc_error(pdc, 1106, "colspan", pdc_errprintf(pdc, "%d", colspan), nullptr, nullptr);
        return -1;
    }
    if (row + rowspan - 1 > PDF_TB_MAXGRID)
    {
        pdc_error(pdc, 1106, "rowspan", pdc_errprintf(pdc, "%d", rowspan), nullptr, nullptr);
        return -1;
    }

    if (table == -1)
        table = new_table(p);
    pdf_table *t = get_table(p, table);
    if (t->layoutdone)
    {
        pdc_error(pdc, PDF_E_TABLE_NO_MORE_CELLS, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    int policy = pdf_get_errorpolicy(p, res, 1);
    int lastcol = column + colspan - 1, lastrow = row + rowspan - 1;
    pdc_push_errmsg(pdc, PDF_E_TABLE_CELL_COLUMN_ROW, span_text(pdc, column, lastcol),
                    span_text(pdc, row, lastrow), nullptr, nullptr);

    // cells added row by row are searched from the last one back only as far as a cell can
    // reach down to this row, so filling a long table stays linear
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
    {
        const tb_cell *o = &t->cells[i];
        if (cells_meet(o, column, lastcol, row, lastrow))
        {
            pdc_set_errmsg(pdc, PDF_E_TABLE_OVERLAPS_CELL_COLUMN, span_text(pdc, o->col, o->lastcol),
                           span_text(pdc, o->row, o->lastrow), nullptr, nullptr);
            if (policy)
            {
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
                return -1;
            }
            pdc_pop_errmsg(pdc);
            return -1;
        }
    }

    char *ret = nullptr;
    if (pdc_get_optvalues("return", res, nullptr, nullptr))
    {
        ret = static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
        if (ret[0] == '_')
        {
            const char *shown = pdc_errprintf(pdc, "%.*s", 256, ret);
            pdc_free(pdc, ret);
            pdc_error(pdc, PDF_E_TABLE_RETURN_STRING_NOT_START, shown, nullptr, nullptr, nullptr);
            return -1;
        }
    }

    // everything that can fail is checked before the table changes, so a failure under the
    // error policy return leaves it as it was
    tb_cell *volatile cell = static_cast<tb_cell *>(
        pdc_calloc_tmp(pdc, sizeof(tb_cell), "pdf__add_table_cell", nullptr, nullptr));
    char *volatile retv = ret;
    char *volatile join = nullptr;
    char *volatile colgroup = nullptr;
    char *volatile rowgroup = nullptr;
    volatile int ok = 0;
    volatile int ncols_before = t->ncols, nrows_before = t->nrows;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tb_cell *c = cell;
        c->col = column;
        c->row = row;
        c->lastcol = lastcol;
        c->lastrow = lastrow;
        set_margin(p, c, res, "margin", -1);
        set_margin(p, c, res, "marginleft", 0);
        set_margin(p, c, res, "marginbottom", 1);
        set_margin(p, c, res, "marginright", 2);
        set_margin(p, c, res, "margintop", 3);
        if ((c->pctmask & 5) == 5 && c->margin[0] + c->margin[2] > TB_PCTLIMIT)
            pdc_error(pdc, PDF_E_TABLE_SUM_LEFT_RIGHT, nullptr, nullptr, nullptr, nullptr);
        if ((c->pctmask & 10) == 10 && c->margin[1] + c->margin[3] > TB_PCTLIMIT)
            pdc_error(pdc, PDF_E_TABLE_SUM_BOTTOM_TOP, nullptr, nullptr, nullptr, nullptr);

        double cw = 0, rh = 0;
        int cwpct = -1, rhpct = -1;
        if (pdc_get_optvalues("colwidth", res, &cw, nullptr))
        {
            cwpct = pdc_is_lastopt_percent(res, 0);
            if (cwpct && t->colunit == 0)
                pdc_error(pdc, PDF_E_TABLE_COLUMN_WIDTH_DEFINED_USER, nullptr, nullptr, nullptr,
                          nullptr);
            if (!cwpct && t->colunit == 1)
                pdc_error(pdc, PDF_E_TABLE_COLUMN_WIDTH_DEFINED_PERCENTAGE, nullptr, nullptr,
                          nullptr, nullptr);
        }
        if (pdc_get_optvalues("rowheight", res, &rh, nullptr))
        {
            rhpct = pdc_is_lastopt_percent(res, 0);
            if (rhpct && t->rowunit == 0)
                pdc_error(pdc, PDF_E_TABLE_ROW_HEIGHT_DEFINED_USER, nullptr, nullptr, nullptr,
                          nullptr);
            if (!rhpct && t->rowunit == 1)
                pdc_error(pdc, PDF_E_TABLE_ROW_HEIGHT_DEFINED_PERCENTAGE, nullptr, nullptr,
                          nullptr, nullptr);
        }

        if (len > 0)
        {
            if (pdc_get_optvalues("fittextline", res, nullptr, nullptr))
                c->fitlist = static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
            // measuring checks the list and that it names a font and a size
            pdf__info_textline(p, text, len, "width", cell_textline_list(pdc, c, 0, 0));
            c->text = static_cast<char *>(pdc_malloc(pdc, static_cast<size_t>(len) + 1,
                                                     "pdf__add_table_cell"));
            memcpy(c->text, text, static_cast<size_t>(len));
            c->text[len] = 0;
            c->textlen = len;
        }

        c->textflow = -1;
        if (pdc_get_optvalues("textflow", res, &c->textflow, nullptr))
        {
            if (pdc_get_optvalues("fittextflow", res, nullptr, nullptr))
            {
                c->tflist = static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
                c->shrinks = pdf_textflow_fit_shrinks(p, c->tflist);
                c->orient = pdf_textflow_fit_orientate(p, c->tflist);
            }
            pdc_get_optvalues("continuetextflow", res, &c->cont, nullptr);
            int avoid = 1;
            if (!pdc_get_optvalues("avoidwordsplitting", res, &avoid, nullptr))
                pdc_get_optvalues("checkwordsplitting", res, &avoid, nullptr);
            c->splitok = !avoid;
        }
        add_cell_contents(p, c, res);
        int repeat = 1;
        pdc_get_optvalues("repeatcontent", res, &repeat, nullptr);
        c->norepeat = !repeat;
        c->mboxlist = saved_option(res, "matchbox");
        if (c->mboxlist != nullptr)
            pdf_delete_mbox(p, pdf_parse_mbox_optlist(p, c->mboxlist));
        join = saved_option(res, "rowjoingroup");
        colgroup = saved_option(res, "colscalegroup");
        rowgroup = saved_option(res, "rowscalegroup");
        double minh = 0;
        int minset = pdc_get_optvalues("minrowheight", res, &minh, nullptr);
        int minpct = minset ? pdc_is_lastopt_percent(res, 0) : 0;

        grow(pdc, &t->cells, &t->capcells, t->ncells + 1);
        grow(pdc, &t->cols, &t->capcols, lastcol);
        grow(pdc, &t->rows, &t->caprows, lastrow);
        // committed: nothing below raises
        if (t->ncells > 0 && row < t->cells[t->ncells - 1].row)
            t->unordered = 1;
        if (rowspan > t->maxrowspan)
            t->maxrowspan = rowspan;
        t->cells[t->ncells++] = *c;
        if (t->ncols < lastcol)
            t->ncols = lastcol;
        if (t->nrows < lastrow)
            t->nrows = lastrow;
        if (cwpct >= 0)
        {
            t->cols[column - 1].given = cw;
            t->colunit = cwpct;
        }
        if (rhpct >= 0)
        {
            t->rows[row - 1].given = rh;
            t->rowunit = rhpct;
        }
        if (join != nullptr)
        {
            pdc_free(pdc, t->rows[row - 1].join);
            t->rows[row - 1].join = join;
            join = nullptr;
        }
        if (colgroup != nullptr)
        {
            pdc_free(pdc, t->cols[column - 1].group);
            t->cols[column - 1].group = colgroup;
            colgroup = nullptr;
        }
        if (rowgroup != nullptr)
        {
            pdc_free(pdc, t->rows[row - 1].group);
            t->rows[row - 1].group = rowgroup;
            rowgroup = nullptr;
        }
        if (minset)
        {
            t->rows[row - 1].minh = minh;
            t->rows[row - 1].minpct = minpct;
            t->rows[row - 1].minset = 1;
        }
        if (retv != nullptr)
        {
            pdc_free(pdc, t->rows[row - 1].ret);
            t->rows[row - 1].ret = retv;
        }
        ok = 1;
    }
    if (pdc_catch_intern(pdc))
    {
        tb_cell *c = cell;
        pdc_free(pdc, c->text);
        pdc_free(pdc, c->fitlist);
        free_cell_lists(pdc, c);
        pdf_free_tbcell_item_options(p, c->tagrec);
        pdc_free(pdc, retv);
        pdc_free(pdc, join);
        pdc_free(pdc, colgroup);
        pdc_free(pdc, rowgroup);
        (void) ncols_before;
        (void) nrows_before;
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

namespace
{

// The width of the columns a cell spans, and the height of its rows.
double cols_width(const pdf_table *t, const tb_cell *c)
{
    double w = 0;
    for (int k = c->col; k <= c->lastcol; ++k)
        w += t->cols[k - 1].width;
    return w;
}

double cell_rows_height(const pdf_table *t, const tb_cell *c)
{
    double h = 0;
    for (int k = c->row; k <= c->lastrow; ++k)
        h += t->rows[k - 1].height;
    return h;
}

// The sum of all column widths, and of all row heights.
double all_cols_width(const pdf_table *t)
{
    double w = 0;
    for (int i = 0; i < t->ncols; ++i)
        w += t->cols[i].width;
    return w;
}

double all_rows_height(const pdf_table *t)
{
    double h = 0;
    for (int i = 0; i < t->nrows; ++i)
        h += t->rows[i].height;
    return h;
}

// Where the cells of row r (1-based) end in the cells ordered by first row.
int row_cells_end(const pdf_table *t, int r)
{
    return r < t->nrows ? t->rows[r].first : t->ncells;
}

// The first of rows a..b (1-based) that carries a return string; 0 when none does.
int return_row(const pdf_table *t, int a, int b)
{
    for (int q = a; q <= b; ++q)
        if (t->rows[q - 1].ret != nullptr)
            return q;
    return 0;
}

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

// Natural widths and heights of columns and rows from the cells that span one of them.
void layout_table(PDF *p, pdf_table *t, double maxwidth, double maxheight)
{
    pdc_core *pdc = p->pdc;
    // percentages are parts of the first fit box; open sizes take a positive default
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
    // only the default "auto" measures text lines for open sizes
    bool autow = t->colwdefault == -1, autoh = t->rowhdefault == -1;

    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->textlen == 0 || (!autow && !autoh))
            continue;
        const char *list = cell_textline_list(pdc, c, 0, 0);
        double w = pdf__info_textline(p, c->text, c->textlen, "width", list);
        double h = pdf__info_textline(p, c->text, c->textlen, "height", list);
        if (autow && c->col == c->lastcol && t->cols[c->col - 1].given == 0)
        {
            double need = outer_size(c, w, true);
            if (need > t->cols[c->col - 1].width)
                t->cols[c->col - 1].width = need;
        }
        if (autoh && c->row == c->lastrow && t->rows[c->row - 1].given == 0)
        {
            double need = outer_size(c, h, false);
            if (need > t->rows[c->row - 1].height)
                t->rows[c->row - 1].height = need;
        }
    }
    // spanning cells widen their columns evenly by what they lack
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (!autow || c->textlen == 0 || c->col == c->lastcol)
            continue;
        const char *list = cell_textline_list(pdc, c, 0, 0);
        double w = pdf__info_textline(p, c->text, c->textlen, "width", list) +
                   ((c->pctmask & 1) ? 0 : c->margin[0]) + ((c->pctmask & 4) ? 0 : c->margin[2]);
        double have = cols_width(t, c);
        if (w > have)
            for (int k = c->col; k <= c->lastcol; ++k)
                t->cols[k - 1].width += (w - have) / (c->lastcol - c->col + 1);
    }
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (!autoh || c->textlen == 0 || c->row == c->lastrow)
            continue;
        const char *list = cell_textline_list(pdc, c, 0, 0);
        double h = pdf__info_textline(p, c->text, c->textlen, "height", list) +
                   ((c->pctmask & 2) ? 0 : c->margin[1]) + ((c->pctmask & 8) ? 0 : c->margin[3]);
        double have = cell_rows_height(t, c);
        if (h > have)
            for (int k = c->row; k <= c->lastrow; ++k)
                t->rows[k - 1].height += (h - have) / (c->lastrow - c->row + 1);
    }
    t->tablewidth = all_cols_width(t);

    // cells by first row (a counting sort), so that each chunk visits only its own cells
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
        tb_span *v = tmp_array<tb_span>(pdc, t->ncells, 1);
        for (int i = 0; i < t->ncells; ++i)
            v[i] = {t->cells[t->rowcells[i]].col, 0, t->rowcells[i]};
        for (int r = 0; r < t->nrows; ++r)
        {
            int a = t->rows[r].first, b = row_cells_end(t, r + 1);
            qsort(v + a, static_cast<size_t>(b - a), sizeof(tb_span), compare_spans);
        }
        for (int i = 0; i < t->ncells; ++i)
            t->rowcells[i] = v[i].cell;
        pdc_free_tmp(pdc, v);
    }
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
    int *byrow = tmp_array<int>(pdc, n, 1);
    int *start = tmp_array<int>(pdc, t->nrows + 2, 1);
    tb_span *active = tmp_array<tb_span>(pdc, n, 1);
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
                grow(pdc, &t->cells, &t->capcells, t->ncells + 1);
                tb_cell *f = &t->cells[t->ncells++];
                memset(f, 0, sizeof *f);
                f->col = col;
                f->lastcol = next - 1;
                f->row = f->lastrow = r;
                f->textflow = f->image = f->wexpage = f->path = -1;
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
    const char **ids = tmp_array<const char *>(pdc, n, 1);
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
    T **v = tmp_array<T *>(pdc, m, 1);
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

// A size error: raised, or with debugshow written to the log as a warning (the caller goes on).
void size_error(PDF *p, const pdf_table *t, int errnum, const char *a, const char *b,
                const char *c, const char *d)
{
    if (t->debugshow)
        pdc_logg_warning(p->pdc, errnum, a, b, c, d);
    else
        pdc_error(p->pdc, errnum, a, b, c, d);
}

// Fits the table width into the box: shrinks all columns by one factor down to the limit.
void shrink_table(PDF *p, pdf_table *t, double maxwidth)
{
    double tw = all_cols_width(t);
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
        size_error(p, t, PDF_E_TABLE_CALCULATED_WIDTH_TOO, pdc_errprintf(pdc, "%g", tw),
                   pdc_errprintf(pdc, "%g", maxwidth),
                   pdc_errprintf(pdc, "%d%%", static_cast<int>(floor(factor * 100 + 0.5))), nullptr);
        if (!t->debugshow)
            return;
    }
    for (int i = 0; i < t->ncols; ++i)
        t->cols[i].width *= factor;
    t->shrinkfactor = factor;
    t->tablewidth = maxwidth;
}

// The fit state a table leaves in the textflows it holds: any non-zero value locks a textflow
// against other fits, and this one tells the table's own textflows from ones that took the
// handle of a textflow the client deleted.
int table_token(const pdf_table *t)
{
    return t->handle + 1;
}

// Height of a textflow's probe box when the text may take all the room it wants.
constexpr double TB_TALL = 1e6;

// The height of row r (1-based) in the running instance: a continued or a cut row has its own.
double row_h(const pdf_table *t, int r)
{
    double h = r == t->cutrow ? t->cuth : r == t->splitrow ? t->splith : t->rows[r - 1].height;
    return h * t->vfactor;
}

// The height of rows a..b (1-based, inclusive); 0 for an empty range.
double rows_height(const pdf_table *t, int a, int b)
{
    double h = 0;
    for (int r = a; r <= b; ++r)
        h += row_h(t, r);
    return h;
}

// The smallest height row r may be cut to: all of it unless minrowheight says less.
double row_minheight(const pdf_table *t, int r)
{
    const tb_row *row = &t->rows[r - 1];
    double h = row_h(t, r);
    if (!row->minset)
        return h;
    return row->minpct ? row->minh * h : row->minh;
}

// Fits the textflow of cell ci into the box from (x, y), with the cell's fit method or
// `method` (null: the cell's). The first fit of a cell in an instance goes on where the
// textflow stopped (or starts again from the beginning when it was never placed or had
// finished); later fits in the same instance start where that one began, so blind probes
// leave the textflow as they found it. A continuation cell goes on where the textflow
// stopped and is skipped once it has finished. An instance that places the previous chunk
// again starts each textflow where that chunk started it. Returns the fit's result; raises
// 1118 for a textflow deleted since and the textflow's errors.
const char *fit_cell_textflow(PDF *p, pdf_table *t, int ci, double x, double y, double w,
                              double h, int blind, const char *method)
{
    pdc_core *pdc = p->pdc;
    tb_cell *c = &t->cells[ci];
    pdf_check_handle(p, c->textflow, pdc_textflowhandle);
    tb_cell *o = &t->cells[c->owner];
    bool first = o->tfinst != t->instance;
    int rewind;
    if (c->cont == 2)
    {
        if (o->tfdone)
            return "_stop";
        rewind = 0;
    }
    else if (c->tfstamp == t->instance)
        rewind = -1;
    else
        rewind = (!c->tfplaced || c->tfdone) ? 1 : 0;
    if (first && o->tfresume == t->instance)
    {
        pdf_set_textflow_next(p, c->textflow, &o->tfmark);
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
        pdf_set_textflow_endmarker(p, tf, table_token(t));
        pdc_rethrow(pdc);
        return "_error";
    }
    pdf_set_textflow_endmarker(p, tf, table_token(t));
    c = &t->cells[ci];
    o = &t->cells[c->owner];
    if (first)
    {
        o->tfmark = pdf_get_textflow_laststart(p, tf);
        o->tfmarkinst = t->instance;
    }
    o->tfinst = t->instance;
    c->tfdone = o->tfdone = strcmp(r, "_stop") == 0;
    if (c->cont != 2)
        c->tfstamp = t->instance;
    if (!blind)
        c->tfplaced = 1;
    return r;
}

// The inner height cell ci needs for its textflow at inner width iw: ih when the text fits
// the present inner height, else the height of the whole remaining text. Raises as
// fit_cell_textflow.
double textflow_need(PDF *p, pdf_table *t, int ci, double iw, double ih)
{
    if (iw <= 0.001)
        return ih;
    if (ih > 0.001 && strcmp(fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, nullptr), "_stop") == 0)
        return ih;
    fit_cell_textflow(p, t, ci, 0, 0, iw, TB_TALL, 1, nullptr);
    return pdf__info_textflow(p, t->cells[ci].textflow, "textheight");
}

// Checks the textflows of the cells once and locks them for the table: one used before by
// another cell or fit continues it only with continuetextflow, else 3422.
void prepare_textflows(PDF *p, pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < t->ncells; ++i)
    {
        tb_cell *c = &t->cells[i];
        if (c->textflow < 0)
            continue;
        t->hasflows = 1;
        pdf_check_handle(p, c->textflow, pdc_textflowhandle);
        c->owner = i;
        for (int k = 0; k < i && c->owner == i; ++k)
            if (t->cells[k].textflow == c->textflow)
                c->owner = k;
        int state = pdf_get_textflow_fitstate(p, c->textflow);
        if (c->owner != i || (state != 0 && state != table_token(t)))
        {
            if (!c->cont)
            {
                pdc_error(pdc, PDF_E_TABLE_TEXTFLOW_USED_MORE,
                          pdc_errprintf(pdc, "%d", pdc->hastobepos ? c->textflow + 1 : c->textflow),
                          nullptr, nullptr, nullptr);
                return;
            }
            c->cont = 2;
            if (c->owner != i)
                t->cells[c->owner].continued = 1;
        }
        pdf_set_textflow_endmarker(p, c->textflow, table_token(t));
    }
}

// Inner width and height of a cell over the given outer size.
void inner_size(const tb_cell *c, double w, double h, double *iw, double *ih)
{
    *iw = w - cell_margin(c, 0, w, h) - cell_margin(c, 2, w, h);
    *ih = h - cell_margin(c, 1, w, h) - cell_margin(c, 3, w, h);
}

// Rows of a cell whose contents need the inner height `need` grow evenly by what they lack.
void grow_cell_rows(pdf_table *t, const tb_cell *c, double have, double need)
{
    double outer = outer_size(c, need, false);
    for (int k = c->row; k <= c->lastrow; ++k)
        t->rows[k - 1].height += (outer - have) / (c->lastrow - c->row + 1);
}

// Columns of a cell of width w whose contents need the inner width `need` widen, each by its
// part of the width.
void grow_cell_cols(pdf_table *t, const tb_cell *c, double w, double need)
{
    double grow = outer_size(c, need, true) - w;
    for (int k = c->col; k <= c->lastcol; ++k)
        t->cols[k - 1].width += grow * t->cols[k - 1].width / w;
}

// Whether the lines of a textflow cell run along the cell's height (orientate west or east).
bool sideways(const tb_cell *c)
{
    return c->textflow >= 0 && (c->orient == 90 || c->orient == 270);
}

// Whether a sideways textflow cell sizes its columns and rows to its text: not one that
// shrinks its text (fitmethod auto), one going on from or in another cell.
bool adapts_sideways(const tb_cell *c)
{
    return sideways(c) && !c->cont && !c->continued && !c->shrinks;
}

// What a blind probe of a textflow may show: text left over, no line placed, a split word.
constexpr int TB_INCOMPLETE = 1, TB_EMPTY = 2, TB_SPLIT = 4;

// Whether a blind fit of the textflow of cell ci into w x h shows one of the conditions; a
// split word counts only in a cell that avoids word splitting. Raises as fit_cell_textflow.
bool textflow_fails(PDF *p, pdf_table *t, int ci, double w, double h, int conditions)
{
    const char *r = fit_cell_textflow(p, t, ci, 0, 0, w, h, 1, nullptr);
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
// is halved, so the probes are logarithmic in the bound. Raises as fit_cell_textflow.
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
// by what the text lacks. Raises as fit_cell_textflow.
void grow_rows_for_textflow(PDF *p, pdf_table *t, int ci)
{
    tb_cell *c = &t->cells[ci];
    double w = cols_width(t, c), have = cell_rows_height(t, c);
    double iw, ih;
    inner_size(c, w, have, &iw, &ih);
    double need = textflow_need(p, t, ci, iw, ih);
    c = &t->cells[ci];
    if (need > ih + 1e-9)
        grow_cell_rows(t, c, have, need);
}

// A sideways textflow makes its cell's rows taller, within the vertical room, until its
// text is complete without a split word (unless the cell allows one): its lines get longer.
// With `words` only until no word splits, whatever the width (before the columns adapt to
// the lines, so that they are not widened for the pieces of a split word). Rows that need
// less keep their height. Raises as fit_cell_textflow.
void grow_rows_for_sideways_text(PDF *p, pdf_table *t, int ci, double room, bool words)
{
    const tb_cell *c = &t->cells[ci];
    double have = cell_rows_height(t, c), iw, ih;
    inner_size(c, cols_width(t, c), have, &iw, &ih);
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
    *w = cols_width(t, c);
    inner_size(c, *w, cell_rows_height(t, c), iw, ih);
    return maxw - all_cols_width(t);
}

// A sideways textflow widens its cell's columns, within the room the box has left, to the
// height of all its lines at the cell's height (measured with fitmethod nofit). A cell whose
// lines have no room for one glyph keeps its width: only a taller row can help it. Raises as
// fit_cell_textflow.
void widen_for_sideways_text(PDF *p, pdf_table *t, int ci, double maxw)
{
    const tb_cell *c = &t->cells[ci];
    if (!adapts_sideways(c))
        return;
    double w, iw, ih;
    double room = horizontal_room(t, c, maxw, &w, &iw, &ih);
    if (room <= 0.001 || iw <= 0.001 || ih <= 0.001)
        return;
    if (strcmp(fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, "nofit"), "_boxempty") == 0)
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
    if (c->textflow < 0 || sideways(c) || c->splitok || c->cont || c->continued || c->shrinks)
        return;
    double w, iw, ih;
    double room = horizontal_room(t, c, maxw, &w, &iw, &ih);
    if (room <= 0.001 || iw <= 0.001 || !textflow_fails(p, t, ci, iw, TB_TALL, TB_SPLIT))
        return;
    double f = search_textflow_scale(p, t, ci, iw, TB_TALL, true, room / iw + 1, TB_SPLIT);
    grow_cell_cols(t, &t->cells[ci], w, iw * f);
}

// The size columns (or rows) that no size and no content sized get: what is left of the box
// shared among them, but never less than an equal share of it; 0 when none is open. *sum
// becomes the sum of all sizes after sharing.
template <typename T> double open_share(const T *items, int n, double T::*size, double max,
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

// Gives open columns (or rows) their share; returns the new sum of all sizes.
template <typename T> double share_open(T *items, int n, double T::*size, double max)
{
    double sum;
    double share = open_share(items, n, size, max, &sum);
    for (int i = 0; i < n; ++i)
        if (items[i].*size <= 0)
            items[i].*size = share;
    return sum;
}

// The room rows may still grow by: a hundred times the height h0 they had before their
// contents adapted them, less what they grew since.
double vertical_room(const pdf_table *t, double h0)
{
    return 100 * h0 - (all_rows_height(t) - h0);
}

// Rows a sideways textflow lays its lines along need a height before the columns adapt to
// its text: open ones take the share of the box they would get as open rows.
void size_sideways_rows(pdf_table *t, double maxh)
{
    double sum;
    double share = open_share(t->rows, t->nrows, &tb_row::height, maxh, &sum);
    for (int i = 0; i < t->ncells && share > 0; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (adapts_sideways(c))
            for (int k = c->row; k <= c->lastrow; ++k)
                if (t->rows[k - 1].height <= 0)
                    t->rows[k - 1].height = share;
    }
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
        double w = cols_width(t, c), h = cell_rows_height(t, c);
        double outer = horizontal ? w : h;
        double msum = horizontal ? cell_margin(c, 0, w, h) + cell_margin(c, 2, w, h)
                                 : cell_margin(c, 1, w, h) + cell_margin(c, 3, w, h);
        if (msum > outer - 0.001 && msum * 1.1 > outer && outer > 0)
        {
            double f = msum * 1.1 / outer;
            if (horizontal)
                for (int k = c->col; k <= c->lastcol; ++k)
                    t->cols[k - 1].width *= f;
            else
                for (int k = c->row; k <= c->lastrow; ++k)
                    t->rows[k - 1].height *= f;
            w = cols_width(t, c);
            h = cell_rows_height(t, c);
        }
        double iw, ih;
        inner_size(c, w, h, &iw, &ih);
        if ((horizontal ? iw : ih) < 0.001)
        {
            size_error(p, t, PDF_E_TABLE_SIZE_INNER_CELL, pdc_errprintf(pdc, "%d", c->col),
                       pdc_errprintf(pdc, "%d", c->row), pdc_errprintf(pdc, "%f", iw),
                       pdc_errprintf(pdc, "%f", horizontal ? (ih > 0 ? ih : 0) : ih));
            if (!t->debugshow)
                return;
        }
    }
    if (horizontal)
        t->tablewidth = all_cols_width(t);
}

// Whether cutting row r to `room` lets one of its textflows place a line there: a cut that
// places nothing would come back in every following box.
bool cut_places_text(PDF *p, pdf_table *t, int r, double room)
{
    const tb_row *row = &t->rows[r - 1];
    int end = row_cells_end(t, r);
    for (int j = row->first; j < end; ++j)
    {
        int ci = t->rowcells[j];
        const tb_cell *c = &t->cells[ci];
        if (c->textflow < 0 || c->cont == 2)
            continue;
        double iw, ih;
        inner_size(c, cols_width(t, c), room, &iw, &ih);
        if (iw <= 0.001 || ih <= 0.001)
            continue;
        fit_cell_textflow(p, t, ci, 0, 0, iw, ih, 1, nullptr);
        if (pdf__info_textflow(p, t->cells[ci].textflow, "boxlinecount") > 0)
            return true;
    }
    return false;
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

// The last row of the unit that starts at row r: the rest of its join group up to `limit`,
// else r itself.
int unit_end(const pdf_table *t, int r, int limit)
{
    const char *g = t->rows[r - 1].join;
    int e = r;
    while (g != nullptr && e < limit && t->rows[e].join != nullptr && strcmp(t->rows[e].join, g) == 0)
        ++e;
    return e;
}

// Marks the rows a textflow may be cut in: a one-row textflow cell starts there and no cell
// of several rows covers the row.
void mark_flow_rows(pdf_table *t)
{
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->textflow >= 0 && c->row == c->lastrow && c->cont != 2)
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

// The height a row continued from the previous instance needs for the rest of its
// textflows, at least what its text lines need. A textflow carried on from or into another
// cell, and a sideways one, keep the row's height: a probe of a continuation would move its
// textflow on, and sideways lines keep their length. Raises as fit_cell_textflow.
double continued_height(PDF *p, pdf_table *t, int r)
{
    const tb_row *row = &t->rows[r - 1];
    int end = row_cells_end(t, r);
    double h = 0;
    for (int j = row->first; j < end; ++j)
    {
        int ci = t->rowcells[j];
        const tb_cell *c = &t->cells[ci];
        double w = cols_width(t, c), iw, ih;
        inner_size(c, w, row->height, &iw, &ih);
        double need;
        if (c->textflow >= 0 && (c->cont == 2 || c->continued || sideways(c)))
            need = ih;
        else if (c->textflow >= 0)
            need = textflow_need(p, t, ci, iw, 0);
        else if (c->textlen > 0)
        {
            const char *list = cell_textline_list(p->pdc, c, 0, 0);
            need = pdf__info_textline(p, c->text, c->textlen, "height", list);
        }
        else
            continue;
        c = &t->cells[ci];
        double outer = outer_size(c, need, false);
        if (outer > h)
            h = outer;
    }
    return h;
}

bool cell_is_empty(const tb_cell *c)
{
    return c->textlen == 0 && c->textflow < 0 && c->image < 0 && c->wexpage < 0 && c->path < 0 &&
           c->annottype == nullptr && c->fieldtype == nullptr;
}

// Places the image, imported page and path of a cell into its inner box from (x, y). Raises
// 1118 for a handle closed since and the placement errors.
void draw_cell_objects(PDF *p, const tb_cell *c, double x, double y, double w, double h)
{
    pdc_core *pdc = p->pdc;
    if (c->image >= 0)
    {
        pdf_check_handle(p, c->image, pdc_imagehandle);
        pdf__fit_image(p, c->image, x, y, placement_list(pdc, c->imlist, w, h));
    }
    if (c->wexpage >= 0)
    {
        pdf_check_handle(p, c->wexpage, pdc_pagehandle);
        pdf__fit_wex_page(p, c->wexpage, x, y, placement_list(pdc, c->wexlist, w, h));
    }
    if (c->path >= 0)
    {
        pdf_check_handle(p, c->path, pdc_pathhandle);
        pdf__draw_path(p, c->path, x, y, placement_list(pdc, c->pathlist, w, h));
    }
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
        y -= row_h(t, order[k]);
    }
    double x = t->llx;
    for (int i = 0; i < t->ncols; ++i)
    {
        t->cols[i].x = x;
        x += t->cols[i].width;
    }
}

// The last row of cell c's span that the instance shows, from row r where the cell starts in it.
int last_shown_row(const pdf_table *t, const tb_cell *c, int r)
{
    int lastrow = r;
    while (lastrow < c->lastrow && t->rows[lastrow].shown == t->fitcount)
        ++lastrow;
    return lastrow;
}

// The outer width and height of cell ci starting in row r of the instance.
void cell_extent(const pdf_table *t, const tb_cell *c, int r, double *w, double *h)
{
    *w = cols_width(t, c);
    // a spanning cell reaches down over the rows of its span placed right after it
    *h = rows_height(t, r, last_shown_row(t, c, r));
}

// A matchbox over the outer box r (or the inner box ir with innerbox): its fill now, under
// the contents, and recorded for PDF_info_matchbox; the parsed box in temporary memory,
// for its border after the contents.
pdf_mbox *begin_matchbox(PDF *p, const char *list, const pdc_rectangle &r, const pdc_rectangle &ir)
{
    pdf_mbox *mb = pdf_parse_mbox_optlist(p, list);
    pdf_set_mbox_rect(p, mb, pdf_get_mbox_flag(p, mb, "innerbox") != 0 ? &ir : &r, 0);
    pdf_draw_mbox_rectangle(p, mb, PDF_MBOX_FILL | PDF_MBOX_SAVE);
    pdf_add_mbox(p, mb, nullptr);
    return mb;
}

// The border of a matchbox; `open` names the sides openrect leaves open (4 bottom, 8 top).
void end_matchbox(PDF *p, pdf_mbox *mb, int open)
{
    pdf_draw_mbox_rectangle(p, mb, PDF_MBOX_STROKE | PDF_MBOX_SAVE | open);
    pdf_delete_mbox(p, mb);
}

// showcells: the inner box of cell ci outlined as an artifact and, outside PDF/A-2 and -3
// and on a page only, a note at its centre naming the cell and its contents.
void show_cell(PDF *p, pdf_table *t, int ci, int r, double x, double y, double w, double h)
{
    pdc_core *pdc = p->pdc;
    const tb_cell *c = &t->cells[ci];
    pdc_rectangle box = {x, y, x + w, y + h};
    int artifact = pdf_tagged_begin_layout_artifact(p, &box);
    pdf__rect(p, x, y, w, h);
    pdf__stroke(p);
    if (artifact != -1)
        pdf__end_item(p, artifact);
    if ((p->pdfa >= 3 && p->pdfa <= 8) || pdf_get_state(p) != pdf_state_page)
        return;
    int lastrow = last_shown_row(t, c, r);
    char span[64] = "", rspan[64] = "";
    if (c->lastcol > c->col)
        snprintf(span, sizeof span, "_%d, colspan %d", c->lastcol, c->lastcol - c->col + 1);
    if (lastrow > r)
        snprintf(rspan, sizeof rspan, "_%d rowspan %d", lastrow, lastrow - r + 1);
    char list[512];
    snprintf(list, sizeof list,
             "annotcolor=red linewidth=0 usercoordinates readonly locked title={cell %d} "
             "contents={col %d%s,  row %d%s%s%s%s%s%s%s}%s",
             ci + 1, c->col, span, r, rspan, c->image >= 0 ? "\nimage" : "",
             c->wexpage >= 0 ? "\nwexpage" : "", c->path >= 0 ? "\npath" : "",
             c->textflow >= 0 ? "\ntextflow" : "", c->textlen > 0 ? "\ntextline" : "",
             c->annottype != nullptr ? "\nannotation" : "",
             pdf_tagged_is_active(p) ? " tag={tagname=Annot}" : "");
    double mx = x + w / 2, my = y + h / 2;
    pdf__create_annotation(p, mx, my, mx, my, "square", pdc_strdup_tmp(pdc, list));
}

void draw_cell_contents(PDF *p, pdf_table *t, int ci, int r, double cx, double cy, double iw,
                        double ih);

// Places the contents of cell ci, which starts in row r of the instance.
void draw_cell(PDF *p, pdf_table *t, int ci, int r)
{
    const tb_cell *c = &t->cells[ci];
    if (cell_is_empty(c) && !t->showcells && c->mboxlist == nullptr)
        return;
    double w, h;
    cell_extent(t, c, r, &w, &h);
    double ml = cell_margin(c, 0, w, h), mb = cell_margin(c, 1, w, h);
    double mr = cell_margin(c, 2, w, h), mt = cell_margin(c, 3, w, h);
    double iw = w - ml - mr, ih = h - mb - mt;
    if (iw <= 0 || ih <= 0)
        return;
    double cx = t->cols[c->col - 1].x + ml, cy = t->rows[r - 1].top - h + mb;
    if (t->showcells)
    {
        show_cell(p, t, ci, r, cx, cy, iw, ih);
        c = &t->cells[ci];
        if (cell_is_empty(c) && c->mboxlist == nullptr)
            return;
    }
    pdf_mbox *mbox = nullptr;
    int open = 0;
    if (c->mboxlist != nullptr)
    {
        double ox = t->cols[c->col - 1].x, oy = t->rows[r - 1].top - h;
        mbox = begin_matchbox(p, c->mboxlist, {ox, oy, ox + w, oy + h}, {cx, cy, cx + iw, cy + ih});
        c = &t->cells[ci];
        int lastrow = last_shown_row(t, c, r);
        // a cell cut by the end of the instance, or going on from the previous one
        if (t->cutrow != 0 && lastrow == t->cutrow)
            open |= 4;
        if (t->splitrow != 0 && r == t->splitrow)
            open |= 8;
    }
    draw_cell_contents(p, t, ci, r, cx, cy, iw, ih);
    if (mbox != nullptr)
        end_matchbox(p, mbox, open);
}

void draw_cell_contents(PDF *p, pdf_table *t, int ci, int r, double cx, double cy, double iw,
                        double ih)
{
    pdc_core *pdc = p->pdc;
    const tb_cell *c = &t->cells[ci];
    // a shrunk instance squeezes its contents into their cells; a textflow cut at the end of
    // the instance goes on in the next one instead
    bool squeeze = t->shrinkfactor < 1.0 || t->vfactor < 1.0;
    // without repeatcontent a body cell shows its other contents in its first instance only,
    // header and footer cells in every one
    bool body = r > t->header && r <= t->nrows - t->footer;
    bool once = c->norepeat && c->placed && body;
    if (!once)
        draw_cell_objects(p, c, cx, cy, iw, ih);
    if (c->textflow >= 0 && !(once && c->tfdone))
        fit_cell_textflow(p, t, ci, cx, cy, iw, ih, 0,
                          t->vfactor < 1.0 && r != t->cutrow ? "auto" : nullptr);
    c = &t->cells[ci];
    if (once)
        return;
    t->cells[ci].placed = 1;
    if (c->textlen > 0)
    {
        const char *list = cell_textline_list(pdc, c, iw, ih, squeeze);
        pdf__fit_textline(p, c->text, c->textlen, cx, cy, list);
    }
    if (c->annottype != nullptr)
        pdf__create_annotation(p, cx, cy, cx + iw, cy + ih, c->annottype,
                               interactive_list(pdc, c->annotlist));
    if (c->fieldtype != nullptr)
        pdf__create_field(p, cx, cy, cx + iw, cy + ih, c->fieldname, 0, c->fieldtype,
                          interactive_list(pdc, c->fieldlist));
}

// Begins the TH or TD item of cell ci under the row item; returns its id.
int begin_cell_item(PDF *p, pdf_table *t, int ci, int r, int tr, bool header)
{
    pdc_core *pdc = p->pdc;
    const tb_cell *c = &t->cells[ci];
    double w, h;
    cell_extent(t, c, r, &w, &h);
    int lastrow = last_shown_row(t, c, r);
    const char *own = c->tag != nullptr ? c->tag : "";
    const char *bom = "";
    // a list in UTF-8 with its mark stays one: the mark goes in front of the whole list
    if (strncmp(own, "\xEF\xBB\xBF", 3) == 0)
    {
        bom = "\xEF\xBB\xBF";
        own += 3;
    }
    const char *tagname = c->tagrec != nullptr && c->tagrec->tagname != nullptr
                              ? c->tagrec->tagname
                              : header ? (p->compatibility >= 150 ? "TH scope=column" : "TH") : "TD";
    size_t n = strlen(own) + 256;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n,
             "%stitle={row #%d, col #%d} %s parent=%d colspan=%d rowspan=%d usercoordinates "
             "width=%g height=%g tagname=%s",
             bom, r, c->col, own, tr, c->lastcol - c->col + 1, lastrow - r + 1, w, h, tagname);
    return pdf__begin_item(p, "", list);
}

// Draws the caption of the instance in its box relative to the placed table box, inside a
// Caption item of a table tagged as Table; its errors carry "Table caption: ". Raises 1428
// for a missing fitbox and the errors of the placing calls.
void draw_caption(PDF *p, pdf_table *t, int tableitem)
{
    pdc_core *pdc = p->pdc;
    pdc_push_errmsg(pdc, PDF_E_TABLE_CAPTION, nullptr, nullptr, nullptr, nullptr);
    pdc_option_result *res = pdc_parse_optionlist(pdc, t->caption, caption_options, pdc_true);
    double v[4] = {0, 0, 0, 0};
    pdc_get_optvalues("fitbox", res, v, nullptr);
    const double base[4] = {t->placedllx, t->placedlly, t->placedurx, t->placedury};
    const double size[4] = {t->placedurx - t->placedllx, t->placedury - t->placedlly,
                            t->placedurx - t->placedllx, t->placedury - t->placedlly};
    double b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = pdc_is_lastopt_relative(res, i)  ? base[i] + v[i]
               : pdc_is_lastopt_percent(res, i) ? base[i] + v[i] * size[i]
                                                : v[i];
    double w = b[2] - b[0], h = b[3] - b[1];
    int capitem = -1, own = -1;
    if (t->tagkind == 2)
        capitem = pdf__begin_item(p, "Caption",
                                  pdc_errprintf(pdc, "title={Table Caption} parent=%d", tableitem));
    char **sv = nullptr;
    if (pdc_get_optvalues("tag", res, nullptr, &sv) > 0)
        own = pdf__begin_item(p, "", sv[0]);
    else if (capitem != -1)
    {
        // a Caption holds structure items only: its content goes into a paragraph
        own = pdf__begin_item(p, "P", "");
    }
    auto opt = [&](const char *name) -> const char * {
        char **x = nullptr;
        return pdc_get_optvalues(name, res, nullptr, &x) > 0 ? x[0] : nullptr;
    };
    pdf_mbox *mb = nullptr;
    if (opt("matchbox") != nullptr)
    {
        pdc_rectangle r = {b[0], b[1], b[2], b[3]};
        mb = begin_matchbox(p, opt("matchbox"), r, r);
    }
    int h1 = -1;
    if (pdc_get_optvalues("image", res, &h1, nullptr))
        pdf__fit_image(p, h1, b[0], b[1], placement_list(pdc, opt("fitimage"), w, h));
    if (pdc_get_optvalues("wexpage", res, &h1, nullptr))
        pdf__fit_wex_page(p, h1, b[0], b[1], placement_list(pdc, opt("fitwexpage"), w, h));
    if (pdc_get_optvalues("path", res, &h1, nullptr))
        pdf__draw_path(p, h1, b[0], b[1], placement_list(pdc, opt("fitpath"), w, h));
    const char *type = opt("annotationtype");
    if (type != nullptr)
        pdf__create_annotation(p, b[0], b[1], b[2], b[3], type,
                               interactive_list(pdc, opt("fitannotation")));
    type = opt("fieldtype");
    if (type != nullptr)
    {
        const char *name = opt("fieldname");
        if (name == nullptr)
            pdc_error(pdc, 1428, "fieldname", nullptr, nullptr, nullptr);
        pdf__create_field(p, b[0], b[1], b[2], b[3], name, 0, type,
                          interactive_list(pdc, opt("fitfield")));
    }
    // a textflow of the table's own cells or of another fit is not placed here
    if (pdc_get_optvalues("textflow", res, &h1, nullptr) && pdf_get_textflow_fitstate(p, h1) == 0)
    {
        const char *fl = opt("fittextflow");
        size_t n = (fl != nullptr ? strlen(fl) : 0) + 64;
        char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
        snprintf(list, n, "verticalalign=center lastlinedist=descender %s", fl != nullptr ? fl : "");
        pdf__fit_textflow(p, h1, b[0], b[1], b[2], b[3], list);
    }
    const char *text = opt("text");
    if (text != nullptr)
    {
        const char *fl = opt("fittextline");
        size_t n = (fl != nullptr ? strlen(fl) : 0) + 128;
        char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
        snprintf(list, n, "boxsize={%.4f %.4f} fitmethod=nofit position=center %s", w, h,
                 fl != nullptr ? fl : "");
        pdf__fit_textline(p, text, 0, b[0], b[1], list);
    }
    if (mb != nullptr)
        end_matchbox(p, mb, 0);
    if (t->showborder)
    {
        pdc_rectangle r = {b[0], b[1], b[2], b[3]};
        int artifact = pdf_tagged_begin_layout_artifact(p, &r);
        pdf__rect(p, b[0], b[1], w, h);
        pdf__stroke(p);
        if (artifact != -1)
            pdf__end_item(p, artifact);
    }
    if (own != -1)
        pdf__end_item(p, own);
    if (capitem != -1)
        pdf__end_item(p, capitem);
    pdc_pop_errmsg(pdc);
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

// Enters the placement for drawing: the graphics state, the caption at the placed box, the
// slice clipping, then the matrix that takes the laid-out instance to its place.
void enter_placement(PDF *p, pdf_table *t, const pdc_rectangle *box, int tableitem)
{
    if (t->gstate != -1)
        pdf__set_gstate(p, t->gstate);
    if (t->caption != nullptr)
        draw_caption(p, t, tableitem);
    if (t->fitmethod == pdc_slice)
    {
        pdf__rect(p, box->llx, box->lly, box->urx - box->llx, box->ury - box->lly);
        pdf__clip(p);
    }
    if (t->sx != 1 || t->sy != 1 || t->placedllx != t->llx || t->placedlly != t->lly)
        pdf__concat(p, t->sx, 0, 0, t->sy, t->placedllx - t->sx * t->llx,
                    t->placedlly - t->sy * t->lly);
}

// Begins the structure item of the instance: the client's tag list, for a table tagged as
// Table with its size. Returns the id.
int begin_table_item(PDF *p, pdf_table *t)
{
    pdc_core *pdc = p->pdc;
    if (t->tagkind != 2)
        return pdf__begin_item(p, "", t->tag);
    size_t n = strlen(t->tag) + 96;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n, "%s usercoordinates width=%g height=%g", t->tag, t->urx - t->llx,
             t->ury - t->lly);
    return pdf__begin_item(p, "", list);
}

// Draws the cells of the displayed rows, for a table tagged as Table inside its row groups,
// rows and cells; cell errors then name the cell.
void draw_cells(PDF *p, pdf_table *t, const int *order, int n, int tableitem)
{
    pdc_core *pdc = p->pdc;
    bool tagged = t->tagkind == 2;
    int group = -1, groupkind = -1;
    static const char *const group_tags[] = {"THead", "TBody", "TFoot"};
    static const char *const group_titles[] = {"Table Header", "Table Body", "Table Footer"};
    for (int k = 0; k < n; ++k)
    {
        int r = order[k];
        int kind = r <= t->header ? 0 : r > t->nrows - t->footer ? 2 : 1;
        if (tagged && kind != groupkind)
        {
            if (group != -1)
                pdf__end_item(p, group);
            group = -1;
            groupkind = kind;
            if (p->compatibility >= 150 && (kind != 1 || t->header > 0 || t->footer > 0))
                group = pdf__begin_item(
                    p, group_tags[kind],
                    pdc_errprintf(pdc, "title={%s} parent=%d", group_titles[kind], tableitem));
        }
        int tr = -1;
        int end = row_cells_end(t, r);
        for (int j = t->rows[r - 1].first; j < end; ++j)
        {
            int ci = t->rowcells[j];
            if (!tagged)
            {
                draw_cell(p, t, ci, r);
                continue;
            }
            if (tr == -1)
                tr = pdf__begin_item(p, "TR", pdc_errprintf(pdc, "title={Row #%d} parent=%d", r,
                                                            group != -1 ? group : tableitem));
            pdc_push_errmsg(pdc, PDF_E_TAG_TAGGING_TABLE_CELL, pdc_errprintf(pdc, "%d", ci + 1),
                            pdc_errprintf(pdc, "%d", r), nullptr, nullptr);
            int item = begin_cell_item(p, t, ci, r, tr, kind == 0 && !t->cells[ci].filler);
            draw_cell(p, t, ci, r);
            pdf__end_item(p, item);
            pdc_pop_errmsg(pdc);
        }
        if (tr != -1)
            pdf__end_item(p, tr);
    }
    if (group != -1)
        pdf__end_item(p, group);
}

// Strokes the edges of the columns and rows of the instance in one path.
void draw_grid(PDF *p, pdf_table *t, const int *order, int n)
{
    double ys = t->ury;
    pdf__save(p);
    for (int k = 0; k <= n; ++k)
    {
        pdf__moveto(p, t->llx, ys);
        pdf__lineto(p, t->urx, ys);
        if (k < n)
            ys -= row_h(t, order[k]);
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

// Reads the stroke and fill lists of a fit call into temporary records. Raises 1414, 1428,
// 3419, 3420 and the option, colour and shading errors.
void parse_lines_and_areas(PDF *p, pdf_table *t, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    t->lines = nullptr;
    t->areas = nullptr;
    t->nlines = t->nareas = 0;
    char **lists = nullptr;
    int n = pdc_get_optvalues("stroke", res, nullptr, &lists);
    if (n > 0)
    {
        t->lines = tmp_array<tb_line>(pdc, n, 1);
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
            l->code = grid_keycode(p, t, "line", sv[0], gridline_keylist, tbl_vert, tbl_hor, &l->num);
            ++t->nlines;
        }
    }
    n = pdc_get_optvalues("fill", res, nullptr, &lists);
    if (n > 0)
    {
        t->areas = tmp_array<tb_area>(pdc, n, 1);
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
            a->code = grid_keycode(p, t, "area", sv[0], gridarea_keylist, tba_col, tba_row, &a->num);
            ++t->nareas;
        }
    }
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
                      (l->code == tbl_vert && l->num == i) || (l->code == tbl_vertfirst && i == 0) ||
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
                     (a->code == tba_coleven && c % 2 == 0) || (a->code == tba_col && a->num == c) ||
                     (a->code == tba_collast && c == t->ncols);
        else if (r > 0)
            covers = a->code == tba_rowother || (a->code == tba_rowodd && r % 2 == 1) ||
                     (a->code == tba_roweven && r % 2 == 0) || (a->code == tba_row && a->num == r) ||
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

void paint_area(PDF *p, const tb_area *a, double x, double y, double w, double h)
{
    if (a == nullptr || a->color.type == color_none || w <= 0 || h <= 0)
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

// Paints the table, column and row areas of the instance under its cells.
void draw_areas(PDF *p, pdf_table *t, const int *order, int n)
{
    pdc_rectangle box = {t->llx, t->lly, t->urx, t->ury};
    pdf__save(p);
    int artifact = pdf_tagged_begin_layout_artifact(p, &box);
    double w = t->urx - t->llx, h = t->ury - t->lly;
    paint_area(p, area_of(t, 0, 0), t->llx, t->lly, w, h);
    for (int c = 1; c <= t->ncols; ++c)
        paint_area(p, area_of(t, c, 0), t->cols[c - 1].x, t->lly, t->cols[c - 1].width, h);
    for (int k = 0; k < n; ++k)
    {
        const tb_row *row = &t->rows[order[k] - 1];
        double rh = row_h(t, order[k]);
        paint_area(p, area_of(t, 0, order[k]), t->llx, row->top - rh, w, rh);
    }
    if (artifact != -1)
        pdf__end_item(p, artifact);
    pdf__restore(p);
}

// Strokes the grid lines of the instance. A cell spanning columns or rows opens the lines
// inside it; each line is one path in its own style, segments of one line joined.
void draw_lines(PDF *p, pdf_table *t, const int *order, int n)
{
    pdc_core *pdc = p->pdc;
    int C = t->ncols;
    // masks of the displayed rows: vertical line i beside row k, horizontal line below row k
    // at column c; 1 means open
    size_t vw = static_cast<size_t>(C) + 1;
    char *vmask = tmp_array<char>(pdc, n, vw);
    char *hmask = tmp_array<char>(pdc, n, vw);
    for (int k = 0; k < n; ++k)
    {
        int r = order[k];
        int end = row_cells_end(t, r);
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
    const tb_line *frame = frame_style(t);
    int F = frame != nullptr ? 1 : 0;
    pdc_rectangle tbox = {t->llx, t->lly, t->urx, t->ury};
    int artifact = pdf_tagged_begin_layout_artifact(p, &tbox);
    pdf__save(p);
    for (int pass = 0; pass < 2; ++pass)
    {
        bool vertical = (pass == 0) != (t->horfirst != 0);
        if (vertical)
        {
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
                    bool open = i > 0 && i < C && vmask[static_cast<size_t>(k) * vw + static_cast<size_t>(i)];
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
            continue;
        }
        for (int k = -1; k < n; ++k)
        {
            int e = k < 0 ? 0 : order[k];
            if ((F && (e == 0 || e == t->nrows)))
                continue;
            const tb_line *l = horizontal_style(t, e, k < 0, k == n - 1, F != 0);
            if (l == nullptr || l->width < 1.5e-05)
                continue;
            set_line_style(p, l);
            double y = k < 0 ? t->ury : t->rows[order[k] - 1].top - row_h(t, order[k]);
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

} // namespace

const char *pdf__fit_table(PDF *p, int table, double llx, double lly, double urx, double ury,
                           const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_check_handle(p, table, pdc_tablehandle);
    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, fit_table_options, pdc_true);
    int policy = pdf_get_errorpolicy(p, res, 1);
    pdf_table *t = get_table(p, table);

    pdc_rectangle box = {llx, lly, urx, ury};
    pdc_check_fitbox(&box, 1.0);
    t->boxllx = box.llx;
    t->boxlly = box.lly;
    t->boxurx = box.urx;
    t->boxury = box.ury;
    double maxw = box.urx - box.llx, maxh = fabs(box.ury - box.lly);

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

    t->rewind = 0;
    pdc_get_optvalues("rewind", res, &t->rewind, nullptr);
    if (t->rewind == -1 && t->prevnext == 0)
        t->rewind = 1;
    if (t->rewind != 0 && t->nextrow != 0)
    {
        // contents placed once are placed again; textflows go back to where the previous
        // instance started them (-1) or to their start (1, with a new layout)
        for (int i = 0; i < t->ncells; ++i)
        {
            tb_cell *c = &t->cells[i];
            c->placed = 0;
            if (t->rewind == 1)
                c->tfplaced = c->tfdone = c->tfstamp = c->tfresume = 0;
            else if (c->textflow >= 0 && t->cells[c->owner].tfmarkinst == t->instance)
            {
                // the textflow goes back to where the previous instance started it, however
                // many cells carried it on there
                c->tfdone = 0;
                t->cells[c->owner].tfresume = t->instance + 1;
            }
        }
        if (t->rewind == 1)
            t->nextrow = t->lastsplit = 0;
        else
        {
            t->nextrow = t->prevnext;
            t->lastsplit = t->prevsplit;
        }
    }
    if (t->nextrow > t->nrows)
    {
        t->result = "_stop";
        return t->result;
    }
    t->prevnext = t->nextrow;
    t->prevsplit = t->lastsplit;

    volatile int saved = 0;
    const char *volatile result = "_error";
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (t->header >= t->nrows)
            pdc_error(pdc, PDF_E_TABLE_NUMBER_HEADER_ROWS, pdc_errprintf(pdc, "%d", t->nrows),
                      nullptr, nullptr, nullptr);
        if (t->footer >= t->nrows)
            pdc_error(pdc, PDF_E_TABLE_NUMBER_FOOTER_ROWS, pdc_errprintf(pdc, "%d", t->nrows),
                      nullptr, nullptr, nullptr);
        if (t->header + t->footer >= t->nrows)
            pdc_error(pdc, PDF_E_TABLE_NO_FREE_ROW, nullptr, nullptr, nullptr, nullptr);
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
        if (!t->blind)
            parse_lines_and_areas(p, t, res);
        t->splitrow = t->cutrow = 0;
        t->vfactor = 1.0;
        if (t->nextrow == 0)
        {
            if (t->colunit < 0)
                t->colunit = 0;
            if (t->rowunit < 0)
                t->rowunit = 0;
            t->colwdefault = t->rowhdefault = -1;
            bool cwset = pdc_get_optvalues("colwidthdefault", res, &t->colwdefault, nullptr);
            bool rhset = pdc_get_optvalues("rowheightdefault", res, &t->rowhdefault, nullptr);
            if (pdc_logg_is_enabled(pdc, 1, trc_warning))
            {
                for (int i = 0; i < t->ncols && !cwset; ++i)
                    if (t->cols[i].given == 0)
                        pdc_logg_warning(pdc, PDF_E_TABLE_WIDTH_COLUMN_NOT,
                                         pdc_errprintf(pdc, "%d", i + 1), nullptr, nullptr, nullptr);
                for (int i = 0; i < t->nrows && !rhset; ++i)
                    if (t->rows[i].given == 0)
                        pdc_logg_warning(pdc, PDF_E_TABLE_HEIGHT_ROW_NOT,
                                         pdc_errprintf(pdc, "%d", i + 1), nullptr, nullptr, nullptr);
            }
            check_join_groups(p, t);
            if (t->tagkind == 2 && !t->hasfillers)
            {
                t->nclient = t->ncells;
                fill_holes(p, t);
                enforce_header_ids(p, t);
            }
            layout_table(p, t, maxw, maxh);
            t->tablewidth = share_open(t->cols, t->ncols, &tb_col::width, maxw);
            prepare_textflows(p, t);
            fit_margins(p, t, true);
            double rows0 = 0;
            if (t->hasflows)
            {
                size_sideways_rows(t, maxh);
                rows0 = all_rows_height(t);
                for (int i = 0; i < t->ncells; ++i)
                    if (adapts_sideways(&t->cells[i]))
                        grow_rows_for_sideways_text(p, t, i, vertical_room(t, rows0), true);
            }
            // columns widen for upright words that split and for the lines of sideways text
            for (int i = 0; i < t->ncells && t->hasflows; ++i)
            {
                widen_for_split_words(p, t, i, maxw);
                widen_for_sideways_text(p, t, i, maxw);
            }
            scale_groups(pdc, t->cols, t->ncols, &tb_col::width);
            shrink_table(p, t, maxw);
            // rows grow to the text of their textflows at the widths the columns now have;
            // a textflow that goes on in a later cell keeps its cell's size. Rows may outgrow
            // the box, as they move on to the next instance: the room is a hundred times the
            // table's height.
            for (int i = 0; i < t->ncells && t->hasflows; ++i)
            {
                const tb_cell *c = &t->cells[i];
                if (adapts_sideways(c))
                    grow_rows_for_sideways_text(p, t, i, vertical_room(t, rows0), false);
                else if (c->textflow >= 0 && !sideways(c) && c->cont != 2 && !c->continued)
                    grow_rows_for_textflow(p, t, i);
            }
            share_open(t->rows, t->nrows, &tb_row::height, maxh);
            fit_margins(p, t, false);
            scale_groups(pdc, t->rows, t->nrows, &tb_row::height);
            mark_flow_rows(t);
            // a failed layout is made again by the next call
            t->layoutdone = 1;
            t->nextrow = 1;
        }
        else
            shrink_table(p, t, maxw);

        int first = t->nextrow > t->header ? t->nextrow : t->header + 1;
        int lastbodymax = t->nrows - t->footer;
        if (t->lastsplit && first == t->nextrow)
        {
            t->splitrow = first;
            t->splith = continued_height(p, t, first);
        }
        double fixed = rows_height(t, 1, t->header) + rows_height(t, lastbodymax + 1, t->nrows);
        // nofit places every row up to the body limit in one instance
        double avail = (t->fitmethod == 0 ? TB_TALL * 1e12 : maxh) - fixed;
        int last = first - 1;
        double used = 0;
        bool full = false;
        int retrow = 0;
        // rows go in by units: a join group whole, other rows one by one
        while (last < lastbodymax && retrow == 0)
        {
            int ue = unit_end(t, last + 1, lastbodymax);
            double h = rows_height(t, last + 1, ue);
            if (used + h > avail + 1e-9)
            {
                full = true;
                break;
            }
            used += h;
            retrow = return_row(t, last + 1, ue);
            last = ue;
        }
        // a row holding a textflow may be cut down to its minimum height; its textflows go on
        // in the same row of the next instance
        int r = last + 1;
        if (full && unit_end(t, r, lastbodymax) == r && t->rows[r - 1].hasflow && avail - used > 0.001 &&
            row_minheight(t, r) <= avail - used + 1e-9 && cut_places_text(p, t, r, avail - used))
        {
            t->cutrow = r;
            t->cuth = avail - used;
            used = avail;
            last = r;
        }
        if (last < first)
        {
            // no body row fits this box: the instance shrinks as a whole within the limit
            int ue = unit_end(t, first, lastbodymax);
            double total = fixed + rows_height(t, first, ue);
            double factor = maxh / total;
            bool ok = t->vertshrinkpct ? factor >= t->vertshrinklimit
                                       : total - maxh <= t->vertshrinklimit;
            if (!ok)
                size_error(p, t, PDF_E_TABLE_CALCULATED_HEIGHT_TOO, pdc_errprintf(pdc, "%g", total),
                           pdc_errprintf(pdc, "%g", maxh), pdc_errprintf(pdc, "%g%%", factor * 100),
                           nullptr);
            last = ue;
            t->vfactor = factor;
            if (retrow == 0)
                retrow = return_row(t, first, ue);
        }
        int n = t->header + (last - first + 1) + t->footer;
        int *order = tmp_array<int>(pdc, n, 1);
        int k = 0;
        for (int r = 1; r <= t->header; ++r)
            order[k++] = r;
        for (int r = first; r <= last; ++r)
            order[k++] = r;
        for (int r = lastbodymax + 1; r <= t->nrows; ++r)
            order[k++] = r;
        t->firstbody = first;
        t->lastbody = last;
        t->rowcount = n;
        t->tableheight = rows_height(t, 1, t->header) + rows_height(t, first, last) +
                         rows_height(t, lastbodymax + 1, t->nrows);
        t->llx = box.llx;
        t->urx = box.llx + t->tablewidth;
        t->ury = box.ury;
        t->lly = box.ury - t->tableheight;
        place_rows(t, order, n);
        place_instance(t, &box);
        if (!t->blind)
        {
            pdc_rectangle tbox = {t->placedllx, t->placedlly, t->placedurx, t->placedury};
            // the structure item encloses the saved state, so both nest
            int tableitem = -1;
            if (t->tag != nullptr)
                tableitem = begin_table_item(p, t);
            saved = 1;
            pdf__save(p);
            enter_placement(p, t, &box, tableitem);
            if (t->nareas > 0)
                draw_areas(p, t, order, n);
            draw_cells(p, t, order, n, tableitem);
            if (t->nlines > 0)
                draw_lines(p, t, order, n);
            if (t->showgrid)
            {
                int artifact = pdf_tagged_begin_layout_artifact(p, &tbox);
                draw_grid(p, t, order, n);
                if (artifact != -1)
                    pdf__end_item(p, artifact);
            }
            pdf__restore(p);
            saved = 0;
            // the border marks the fit box: outside the placement of the instance
            if (t->showborder)
            {
                int artifact = pdf_tagged_begin_layout_artifact(p, &box);
                pdf__rect(p, box.llx, box.lly, maxw, maxh);
                pdf__stroke(p);
                if (artifact != -1)
                    pdf__end_item(p, artifact);
            }
            if (pdf_tagged_is_active(p))
            {
                pdf_tagged_update_item_bbox(p, &tbox, nullptr);
                if (tableitem != -1)
                    pdf__end_item(p, tableitem);
            }
        }
        // a cut row whose textflows all ended in this instance is complete after all
        if (t->cutrow != 0 && !t->blind)
        {
            int end = row_cells_end(t, t->cutrow);
            bool open = false;
            for (int j = t->rows[t->cutrow - 1].first; j < end && !open; ++j)
            {
                const tb_cell *c = &t->cells[t->rowcells[j]];
                open = c->textflow >= 0 && c->cont != 2 && !c->tfdone;
            }
            if (!open)
                t->cutrow = 0;
        }
        t->lastsplit = t->cutrow != 0;
        if (t->cutrow != 0)
        {
            result = "_boxfull";
            t->nextrow = last;
        }
        else
        {
            if (retrow != 0)
                result = t->rows[retrow - 1].ret;
            else
                result = last < lastbodymax ? "_boxfull" : "_stop";
            t->nextrow = last + 1;
            if (last >= lastbodymax)
                t->nextrow = t->nrows + 1;
        }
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
        if (saved)
            pdf__restore(p);
        result = "_error";
    }
    t->result = result;
    return t->result;
}

namespace
{
enum tb_info
{
    tbi_tablewidth,
    tbi_tableheight,
    tbi_firstbodyrow,
    tbi_lastbodyrow,
    tbi_rowcount,
    tbi_rowsplit,
    tbi_horboxgap,
    tbi_vertboxgap,
    tbi_xvertline,
    tbi_yhorline,
    tbi_returnreason,
    tbi_horshrinking,
    tbi_vertshrinking,
    tbi_objectwidth,
    tbi_objectheight,
    tbi_fitscalex,
    tbi_fitscaley,
    tbi_width,
    tbi_height,
    tbi_x1, tbi_y1, tbi_x2, tbi_y2, tbi_x3, tbi_y3, tbi_x4, tbi_y4,
    tbi_boundingbox
};
constexpr pdc_keyword_entry info_keylist[] = {
    {"tablewidth", tbi_tablewidth}, {"tableheight", tbi_tableheight},
    {"firstbodyrow", tbi_firstbodyrow}, {"lastbodyrow", tbi_lastbodyrow},
    {"rowcount", tbi_rowcount}, {"rowsplit", tbi_rowsplit}, {"horboxgap", tbi_horboxgap},
    {"vertboxgap", tbi_vertboxgap}, {"xvertline", tbi_xvertline}, {"yhorline", tbi_yhorline},
    {"returnreason", tbi_returnreason}, {"horshrinking", tbi_horshrinking},
    {"vertshrinking", tbi_vertshrinking}, {"objectwidth", tbi_objectwidth},
    {"objectheight", tbi_objectheight}, {"fitscalex", tbi_fitscalex},
    {"fitscaley", tbi_fitscaley}, {"width", tbi_width}, {"height", tbi_height},
    {"x1", tbi_x1}, {"y1", tbi_y1}, {"x2", tbi_x2}, {"y2", tbi_y2}, {"x3", tbi_x3},
    {"y3", tbi_y3}, {"x4", tbi_x4}, {"y4", tbi_y4}, {"boundingbox", tbi_boundingbox},
    {nullptr, 0}};
} // namespace

double pdf__info_table(PDF *p, int table, const char *keyword)
{
    pdc_core *pdc = p->pdc;
    if (keyword == nullptr || keyword[0] == 0)
    {
        pdc_error(pdc, 1100, "keyword", nullptr, nullptr, nullptr);
        return -1;
    }
    pdf_table *t = get_table(p, table);
    if (!t->layoutdone)
    {
        pdc_error(pdc, PDF_E_TABLE_INFO_NOT_AVAILABLE, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    // a trailing number belongs to xvertline and yhorline
    char word[32];
    size_t n = strlen(keyword), k = n;
    while (k > 0 && keyword[k - 1] >= '0' && keyword[k - 1] <= '9')
        --k;
    int num = -1;
    if (k < n && k < sizeof word && n - k < 7)
    {
        memcpy(word, keyword, k);
        word[k] = 0;
        num = atoi(keyword + k);
    }
    int code = num >= 0 ? pdc_get_keycode_ci(word, info_keylist) : -1;
    if (code != tbi_xvertline && code != tbi_yhorline)
    {
        code = pdc_get_keycode_ci(keyword, info_keylist);
        num = -1;
    }
    if (code < 0 || ((code == tbi_xvertline || code == tbi_yhorline) && num < 0))
    {
        pdc_error(pdc, 1414, "keyword", keyword, nullptr, nullptr);
        return -1;
    }
    switch (code)
    {
    case tbi_tablewidth:
    case tbi_objectwidth:
        return t->tablewidth;
    case tbi_tableheight:
    case tbi_objectheight:
        return t->tableheight;
    case tbi_width:
        return t->placedurx - t->placedllx;
    case tbi_height:
        return t->placedury - t->placedlly;
    case tbi_firstbodyrow:
        return t->firstbody;
    case tbi_lastbodyrow:
        return t->lastbody;
    case tbi_rowcount:
        return t->rowcount;
    case tbi_rowsplit:
        return t->lastsplit;
    case tbi_horboxgap:
        return t->boxurx - t->boxllx - t->tablewidth;
    case tbi_vertboxgap:
        return fabs(t->boxury - t->boxlly) - t->tableheight;
    case tbi_xvertline:
        if (num > t->ncols)
            break;
        return num == t->ncols ? t->urx : t->cols[num].x;
    case tbi_yhorline:
        if (num > t->nrows)
            break;
        return num < t->lastbody ? t->rows[num].top : t->lly;
    case tbi_returnreason:
        return pdf_insert_utilstring(p, t->result != nullptr ? t->result : "", 1);
    case tbi_horshrinking:
        return t->shrinkfactor * 100 > 100 ? 100 : t->shrinkfactor * 100;
    case tbi_vertshrinking:
        return t->vfactor * 100 > 100 ? 100 : t->vfactor * 100;
    case tbi_fitscalex:
        return t->sx;
    case tbi_fitscaley:
        return t->sy;
    case tbi_x1:
    case tbi_x4:
        return t->placedllx;
    case tbi_x2:
    case tbi_x3:
        return t->placedurx;
    case tbi_y1:
    case tbi_y2:
        return t->placedlly;
    case tbi_y3:
    case tbi_y4:
        return t->placedury;
    case tbi_boundingbox: {
        // the placed table box as a path of the library's own (freed with the page)
        int path = pdf_new_path(p);
        pdf_mark_path_internal(p, path, 1);
        pdf_add_path_vertex(p, path, t->placedllx, t->placedlly, pdf_vt_move);
        pdf_add_path_vertex(p, path, t->placedurx, t->placedlly, pdf_vt_line);
        pdf_add_path_vertex(p, path, t->placedurx, t->placedury, pdf_vt_line);
        pdf_add_path_vertex(p, path, t->placedllx, t->placedury, pdf_vt_line);
        return pdc_get_client_handle(pdc, path);
    }
    default:
        break;
    }
    pdc_error(pdc, 1414, "keyword", keyword, nullptr, nullptr);
    return -1;
}

void pdf__delete_table(PDF *p, int table, const char *optlist)
{
    pdf_check_handle(p, table, pdc_tablehandle);
    pdc_option_result *res =
        pdc_parse_optionlist(p->pdc, optlist, delete_table_options, pdc_true);
    int keep = 0;
    pdc_get_optvalues("keephandles", res, &keep, nullptr);
    pdf_table *t = get_table(p, table);
    // the table owns the textflows it locked; one the client deleted, or whose handle now
    // names another textflow, is left alone; kept ones are usable again
    for (int i = 0; i < t->ncells && !keep; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->image >= 0 && pdf_image_is_valid(p, c->image, -1) &&
            pdf_get_image_xobject(p, c->image) == c->imageid)
            pdf__close_image(p, c->image);
        if (c->wexpage >= 0 && wexpage_id(p, c->wexpage) == c->wexid && c->wexid >= 0)
            pdf__close_wex_page(p, c->wexpage);
    }
    for (int i = 0; i < t->ncells; ++i)
    {
        const tb_cell *c = &t->cells[i];
        if (c->textflow < 0 || !pdf_is_valid_textflow_handle(p, c->textflow) ||
            pdf_get_textflow_fitstate(p, c->textflow) != table_token(t))
            continue;
        if (keep)
            pdf_set_textflow_endmarker(p, c->textflow, 0);
        else
            pdf__delete_textflow(p, c->textflow);
    }
    pdc_hvtr_release_item(tables(p), table);
}

// ---- API entries ---------------------------------------------------------------------------

extern "C" int PDF_add_table_cell(PDF *p, int table, int column, int row, const char *text,
                                  int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_table_cell, "(p_%p, %d, %d, %d, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), table, column, row, text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_add_table_cell);
    int h = table == -1 ? -1 : pdf_handle_arg(p, table);
    int handle = pdf__add_table_cell(p, h, column, row, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_table_cell, handle);
}

extern "C" const char *PDF_fit_table(PDF *p, int table, double llx, double lly, double urx,
                                     double ury, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_table, "(p_%p, %d, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), table, llx, lly, urx, ury, optlist, 0))
        return "";
    const char *r = pdf__fit_table(p, pdf_handle_arg(p, table), llx, lly, urx, ury, optlist);
    return pdf_exit_string_api(p, pdf_fn_PDF_fit_table, r);
}

extern "C" double PDF_info_table(PDF *p, int table, const char *keyword)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_table, "(p_%p, %d, \"%s\")\n", static_cast<void *>(p),
                       table, keyword))
        return pdf_refused_double(pdf_fn_PDF_info_table);
    double v = pdf__info_table(p, pdf_handle_arg(p, table), keyword);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_table, v);
}

extern "C" void PDF_delete_table(PDF *p, int table, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_delete_table, "(p_%p, %d, \"%T\")\n", static_cast<void *>(p),
                       table, optlist, 0))
        return;
    pdf__delete_table(p, pdf_handle_arg(p, table), optlist);
    pdf_exit_api(p, pdf_fn_PDF_delete_table);
}
