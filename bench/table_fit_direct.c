/* table_fit_direct MODE ROWS OUT - a table of ROWS rows of three text-line cells that name
 * their font (fontname, encoding) fitted page after page with a header row and the grid
 * (table), or the same texts and grid lines drawn with PDF_fit_textline and line paths at
 * the geometry the table lays out for Helvetica 10 with margin 2: with the same option list
 * (direct), or with the font loaded once and passed by handle, as a client drawing directly
 * does (directfont). Plain texts at the places where those put them: PDF_fit_textline with
 * nothing but "font=F fontsize=10" (directline), or PDF_show_xy (directshow), the cheapest
 * way to draw them. The same two with a state change between the lines, as clients draw: a
 * fill colour set before every text (linecolor, showcolor), or the line's list written two
 * ways of the same meaning that take turns (linealt). tables1 and tables100 fit the same table with the cells' lists made
 * distinct by a fill colour: one colour for all cells, or 100 that take turns. Measured by
 * table_fit_compare.sh and compare_everyday.sh. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

#define COLS 3
#define FITLIST "fontname=Helvetica encoding=winansi fontsize=10"

static void cell_text(char *buf, size_t n, int r, int c)
{
    snprintf(buf, n, "row %d, column %d", r, c);
}

/* `colours` distinct cell lists taking turns (0: the plain list of every cell). */
static int draw_table(PDF *p, int rows, int colours)
{
    char buf[64], list[200];
    int t = -1;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= COLS; ++c)
        {
            cell_text(buf, sizeof buf, r, c);
            int k = ((r - 1) * COLS + c - 1) % (colours > 0 ? colours : 1);
            if (colours > 0)
                snprintf(list, sizeof list,
                         "fittextline={" FITLIST " fillcolor={rgb 0 0 %.2f}} margin=2",
                         k / 100.0);
            else
                snprintf(list, sizeof list, "fittextline={" FITLIST "} margin=2");
            t = PDF_add_table_cell(p, t, c, r, buf, 0, list);
        }
    const char *res = "_boxfull";
    int pages = 0;
    while (strcmp(res, "_boxfull") == 0)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        res = PDF_fit_table(p, t, 50, 50, 545, 792, "header=1 showgrid");
        PDF_end_page_ext(p, "");
        ++pages;
    }
    PDF_delete_table(p, t, "");
    return pages;
}

enum way
{
    BY_NAME,   /* PDF_fit_textline with the cells' list */
    BY_HANDLE, /* PDF_fit_textline, the font by handle, centred in the cell's box */
    LINE,      /* PDF_fit_textline with "font=F fontsize=10" at the cell's left */
    SHOW,      /* PDF_show_xy at the same place */
    LINE_COLOR, /* LINE with a fill colour set before every text */
    SHOW_COLOR, /* SHOW with a fill colour set before every text */
    LINE_ALT    /* LINE with two lists of the same meaning taking turns */
};

/* One row of texts at the top edge y, each centred in its column as the table places it. */
static void direct_row(PDF *p, int r, double y, const double *x, double w, double h, int font,
                       enum way way)
{
    char buf[64], list[160], alt[160];
    if (way != BY_NAME && way != BY_HANDLE)
    {
        /* each text at the left of its cell, inside the margin, on one baseline: both ways
         * draw the same texts at the same places, with nothing measured */
        snprintf(list, sizeof list, "font=%d fontsize=10", font);
        snprintf(alt, sizeof alt, "fontsize=10 font=%d", font);
        double base = y - h + 2 + 10 * 0.207;
        (void) w;
        for (int c = 1; c <= COLS; ++c)
        {
            cell_text(buf, sizeof buf, r, c);
            double tx = x[c - 1] + 2;
            if (way == LINE_COLOR || way == SHOW_COLOR)
                PDF_setcolor(p, "fill", "rgb", 0, 0, (c - 1) * 0.25, 0);
            if (way == SHOW || way == SHOW_COLOR)
                PDF_show_xy(p, buf, tx, base);
            else
                PDF_fit_textline(p, buf, 0, tx, base, way == LINE_ALT && (c & 1) == 0 ? alt : list);
        }
        return;
    }
    if (way == BY_NAME)
        snprintf(list, sizeof list,
                 "fitmethod=nofit position=center " FITLIST " boxsize={%.4f %.4f}", w - 4, h - 4);
    else
        snprintf(list, sizeof list,
                 "fitmethod=nofit position=center font=%d fontsize=10 boxsize={%.4f %.4f}", font,
                 w - 4, h - 4);
    for (int c = 1; c <= COLS; ++c)
    {
        cell_text(buf, sizeof buf, r, c);
        PDF_fit_textline(p, buf, 0, x[c - 1] + 2, y - h + 2, list);
    }
}

static int draw_direct(PDF *p, int rows, enum way way)
{
    int font = way != BY_NAME ? PDF_load_font(p, "Helvetica", 0, "winansi", "") : -1;
    /* the widest text sets every column, the font's height the rows, as in the table */
    char buf[64];
    cell_text(buf, sizeof buf, rows, COLS);
    double w = PDF_info_textline(p, buf, 0, "width", FITLIST) + 4;
    double h = PDF_info_textline(p, buf, 0, "height", FITLIST) + 4;
    double x[COLS + 1];
    for (int c = 0; c <= COLS; ++c)
        x[c] = 50 + c * w;
    int perpage = (int)((792 - 50) / h) - 1; /* less the header */
    int pages = 0;
    for (int r = 2; r <= rows || pages == 0; r += perpage)
    {
        int last = r + perpage - 1 < rows ? r + perpage - 1 : rows;
        int n = last - r + 2;
        PDF_begin_page_ext(p, 595, 842, "");
        if (way == SHOW || way == SHOW_COLOR)
            PDF_setfont(p, font, 10);
        direct_row(p, 1, 792, x, w, h, font, way);
        for (int k = r; k <= last; ++k)
            direct_row(p, k, 792 - (k - r + 1) * h, x, w, h, font, way);
        for (int k = 0; k <= n; ++k)
        {
            PDF_moveto(p, x[0], 792 - k * h);
            PDF_lineto(p, x[COLS], 792 - k * h);
        }
        for (int c = 0; c <= COLS; ++c)
        {
            PDF_moveto(p, x[c], 792);
            PDF_lineto(p, x[c], 792 - n * h);
        }
        PDF_stroke(p);
        PDF_end_page_ext(p, "");
        ++pages;
    }
    return pages;
}

int main(int argc, char **argv)
{
    static const char *const modes[] = {"table",      "direct",    "directfont", "directline",
                                        "directshow", "tables1",   "tables100",  "linecolor",
                                        "showcolor",  "linealt"};
    int mode = -1;
    for (int i = 0; argc == 4 && i < (int) (sizeof modes / sizeof *modes); ++i)
        if (strcmp(argv[1], modes[i]) == 0)
            mode = i;
    if (mode < 0)
    {
        fprintf(stderr, "usage: table_fit_direct table|direct|directfont|directline|directshow|"
                        "tables1|tables100|linecolor|showcolor|linealt ROWS OUT\n");
        return 2;
    }
    int rows = 0;
    if (sscanf(argv[2], "%d", &rows) != 1 || rows < 2)
    {
        fprintf(stderr, "table_fit_direct: ROWS must be a number of at least 2\n");
        return 2;
    }
    PDF *p = PDF_new();
    int status = 0;
    PDF_TRY(p)
    {
        PDF_begin_document(p, argv[3], 0, "");
        int pages = mode == 0   ? draw_table(p, rows, 0)
                    : mode == 5 ? draw_table(p, rows, 1)
                    : mode == 6 ? draw_table(p, rows, 100)
                    : mode >= 7 ? draw_direct(p, rows, (enum way)(mode - 7 + LINE_COLOR))
                                : draw_direct(p, rows, (enum way)(mode - 1));
        PDF_end_document(p, "");
        printf("%d pages\n", pages);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "table_fit_direct: %s\n", PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
