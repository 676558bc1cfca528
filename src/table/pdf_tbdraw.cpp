// Drawing an instance of a table: the placement in the box, the cells' contents inside their
// margins (with showcells, matchboxes and, for a table tagged as Table, the structure of row
// groups, rows and cells), the caption; the grid lines and areas are in pdf_tbgrid.cpp.
#include "table/pdf_table_priv.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "graphics/pdf_matchbox.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "image/pdf_image.h"
#include "vecgra/pdf_vecgra.h"
#include "interactive/pdf_interactive.h"
#include "options/pdc_optlist.h"
#include "pdfimport/pdf_wex.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"

namespace
{

constexpr pdc_option_def caption_options[] = {
    {"fitbox", pdc_doublelist, PDC_OPTF_REQUIRED | PDC_OPTF_RELATIVE | PDC_OPTF_PERCENT |
     PDC_OPTF_PERCENTRANGE, 4, 4, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"text", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TB_CONTENT_OPTIONS
    TB_FORM_OPTIONS
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"graphics", pdc_graphicshandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitgraphics", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(caption_options));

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

bool cell_is_empty(const tb_cell *c)
{
    return c->textlen == 0 && c->textflow < 0 && c->image < 0 && c->wexpage < 0 && c->path < 0 &&
           c->graphics < 0 &&
           c->annottype == nullptr && c->fieldtype == nullptr;
}

// Places the image, imported page, graphic and path of a cell into its inner box from (x, y). Raises
// 1118 for a handle closed since and the placement errors.
void draw_cell_objects(PDF *p, const tb_cell *c, double x, double y, double w, double h)
{
    pdc_core *pdc = p->pdc;
    if (c->image >= 0)
    {
        pdf_check_handle(p, c->image, pdc_imagehandle);
        pdf__fit_image(p, c->image, x, y, pdf_tb_placement_list(pdc, c->imlist, w, h));
    }
    if (c->wexpage >= 0)
    {
        pdf_check_handle(p, c->wexpage, pdc_pagehandle);
        pdf__fit_wex_page(p, c->wexpage, x, y, pdf_tb_placement_list(pdc, c->wexlist, w, h));
    }
    if (c->graphics >= 0)
        pdf__fit_graphics(p, c->graphics, x, y, pdf_tb_placement_list(pdc, c->grlist, w, h));
    if (c->path >= 0)
    {
        pdf_check_handle(p, c->path, pdc_pathhandle);
        pdf__draw_path(p, c->path, x, y, pdf_tb_placement_list(pdc, c->pathlist, w, h));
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
    *w = tb_cols_width(t, c);
    // a spanning cell reaches down over the rows of its span placed right after it
    *h = tb_rows_height(t, r, last_shown_row(t, c, r));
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

// Places the contents of cell ci (starting in row r) into its inner box from (cx, cy).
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
    if (c->textflow >= 0 && !(once && c->flow.done))
        pdf_tb_fit_cell_textflow(p, t, ci, cx, cy, iw, ih, 0,
                          t->vfactor < 1.0 && r != t->cutrow ? "auto" : nullptr);
    c = &t->cells[ci];
    if (once)
        return;
    t->cells[ci].placed = 1;
    if (c->textlen > 0)
    {
        pdf_tb_fit_textline(p, t, ci, cx, cy, iw, ih, squeeze);
        c = &t->cells[ci];
    }
    if (c->annottype != nullptr)
        pdf__create_annotation(p, cx, cy, cx + iw, cy + ih, c->annottype,
                               interactive_list(pdc, c->annotlist));
    if (c->fieldtype != nullptr)
        pdf__create_field(p, cx, cy, cx + iw, cy + ih, c->fieldname, 0, c->fieldtype,
                          interactive_list(pdc, c->fieldlist));
}

// Places the contents of cell ci, which starts in row r of the instance.
void draw_cell(PDF *p, pdf_table *t, int ci, int r)
{
    const tb_cell *c = &t->cells[ci];
    if (cell_is_empty(c) && !t->showcells && c->mboxlist == nullptr)
        return;
    double w, h;
    cell_extent(t, c, r, &w, &h);
    double ml = tb_cell_margin(c, 0, w, h), mb = tb_cell_margin(c, 1, w, h);
    double mr = tb_cell_margin(c, 2, w, h), mt = tb_cell_margin(c, 3, w, h);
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
    const char *tagname = c->tagrec != nullptr && c->tagrec->tagname != nullptr ? c->tagrec->tagname
                          : header ? (p->compatibility >= 150 ? "TH scope=column" : "TH")
                                   : "TD";
    size_t n = strlen(own) + 256;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n,
             "%stitle={row #%d, col #%d} %s parent=%d colspan=%d rowspan=%d usercoordinates "
             "width=%g height=%g tagname=%s",
             bom, r, c->col, own, tr, c->lastcol - c->col + 1, lastrow - r + 1, w, h, tagname);
    return pdf__begin_item(p, "", list);
}

// The caption's box: its fitbox relative to the placed table box.
void caption_box(const pdf_table *t, pdc_option_result *res, double *b)
{
    double v[4] = {0, 0, 0, 0};
    pdc_get_optvalues("fitbox", res, v, nullptr);
    const double base[4] = {t->placedllx, t->placedlly, t->placedurx, t->placedury};
    const double size[4] = {t->placedurx - t->placedllx, t->placedury - t->placedlly,
                            t->placedurx - t->placedllx, t->placedury - t->placedlly};
    for (int i = 0; i < 4; ++i)
        b[i] = pdc_is_lastopt_relative(res, i)  ? base[i] + v[i]
               : pdc_is_lastopt_percent(res, i) ? base[i] + v[i] * size[i]
                                                : v[i];
}

// A string option of the caption list, null when absent.
const char *caption_option(pdc_option_result *res, const char *name)
{
    char **x = nullptr;
    return pdc_get_optvalues(name, res, nullptr, &x) > 0 ? x[0] : nullptr;
}

// Places the caption's contents into its box b. Raises 1428 for a field without a name and
// the errors of the placing calls.
void draw_caption_contents(PDF *p, pdc_option_result *res, const double *b)
{
    pdc_core *pdc = p->pdc;
    double w = b[2] - b[0], h = b[3] - b[1];
    auto opt = [&](const char *name) { return caption_option(res, name); };
    int h1 = -1;
    if (pdc_get_optvalues("image", res, &h1, nullptr))
        pdf__fit_image(p, h1, b[0], b[1], pdf_tb_placement_list(pdc, opt("fitimage"), w, h));
    if (pdc_get_optvalues("wexpage", res, &h1, nullptr))
        pdf__fit_wex_page(p, h1, b[0], b[1], pdf_tb_placement_list(pdc, opt("fitwexpage"), w, h));
    if (pdc_get_optvalues("graphics", res, &h1, nullptr))
        pdf__fit_graphics(p, h1, b[0], b[1], pdf_tb_placement_list(pdc, opt("fitgraphics"), w, h));
    if (pdc_get_optvalues("path", res, &h1, nullptr))
        pdf__draw_path(p, h1, b[0], b[1], pdf_tb_placement_list(pdc, opt("fitpath"), w, h));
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
        snprintf(list, n, "verticalalign=center lastlinedist=descender %s",
                 fl != nullptr ? fl : "");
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
}

// Draws the caption of the instance in its box relative to the placed table box, inside a
// Caption item of a table tagged as Table; its errors carry "Table caption: ". Raises 1428
// for a missing fitbox and the errors of the placing calls.
void draw_caption(PDF *p, pdf_table *t, int tableitem)
{
    pdc_core *pdc = p->pdc;
    pdc_push_errmsg(pdc, PDF_E_TABLE_CAPTION, nullptr, nullptr, nullptr, nullptr);
    pdc_option_result *res = pdc_parse_optionlist(pdc, t->caption, caption_options, pdc_true);
    double b[4];
    caption_box(t, res, b);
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
    pdf_mbox *mb = nullptr;
    if (caption_option(res, "matchbox") != nullptr)
    {
        pdc_rectangle r = {b[0], b[1], b[2], b[3]};
        mb = begin_matchbox(p, caption_option(res, "matchbox"), r, r);
    }
    draw_caption_contents(p, res, b);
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
        int end = tb_row_cells_end(t, r);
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

} // namespace

void pdf_tb_draw_instance(PDF *p, pdf_table *t, const pdc_rectangle *box, const tb_chunk *ch)
{
    const int *order = ch->order;
    int n = ch->n;
    double maxw = box->urx - box->llx, maxh = fabs(box->ury - box->lly);
    pdc_rectangle tbox = {t->placedllx, t->placedlly, t->placedurx, t->placedury};
    // the structure item encloses the saved state, so both nest
    int tableitem = -1;
    if (t->tag != nullptr)
        tableitem = begin_table_item(p, t);
    pdf__save(p);
    enter_placement(p, t, box, tableitem);
    if (t->nareas > 0)
        pdf_tb_draw_areas(p, t, order, n);
    draw_cells(p, t, order, n, tableitem);
    if (t->nlines > 0)
        pdf_tb_draw_lines(p, t, order, n);
    if (t->showgrid)
    {
        int artifact = pdf_tagged_begin_layout_artifact(p, &tbox);
        pdf_tb_draw_grid(p, t, order, n);
        if (artifact != -1)
            pdf__end_item(p, artifact);
    }
    pdf__restore(p);
    // the border marks the fit box: outside the placement of the instance
    if (t->showborder)
    {
        int artifact = pdf_tagged_begin_layout_artifact(p, box);
        pdf__rect(p, box->llx, box->lly, maxw, maxh);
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
