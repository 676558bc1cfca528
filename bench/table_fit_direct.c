/* table_fit_direct table|direct|directfont ROWS OUT - a table of ROWS rows of three text-line
 * cells that name their font (fontname, encoding) fitted page after page with a header row
 * and the grid (table), or the same texts and grid lines drawn with PDF_fit_textline and
 * line paths at the geometry the table lays out for Helvetica 10 with margin 2: with the
 * same option list (direct), or with the font loaded once and passed by handle, as a client
 * drawing directly does (directfont). Measured by table_fit_compare.sh. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

#define COLS 3
#define FITLIST "fontname=Helvetica encoding=winansi fontsize=10"

static void cell_text(char *buf, size_t n, int r, int c)
{
    snprintf(buf, n, "row %d, column %d", r, c);
}

static int draw_table(PDF *p, int rows)
{
    char buf[64];
    int t = -1;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= COLS; ++c)
        {
            cell_text(buf, sizeof buf, r, c);
            t = PDF_add_table_cell(p, t, c, r, buf, 0, "fittextline={" FITLIST "} margin=2");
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

/* One row of texts at the top edge y, each centred in its column as the table places it;
 * the font by name, or by the handle `font` when it is not -1. */
static void direct_row(PDF *p, int r, double y, const double *x, double w, double h, int font)
{
    char buf[64], list[160];
    if (font < 0)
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

static int draw_direct(PDF *p, int rows, int byhandle)
{
    int font = byhandle ? PDF_load_font(p, "Helvetica", 0, "winansi", "") : -1;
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
        direct_row(p, 1, 792, x, w, h, font);
        for (int k = r; k <= last; ++k)
            direct_row(p, k, 792 - (k - r + 1) * h, x, w, h, font);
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
    if (argc != 4 || (strcmp(argv[1], "table") != 0 && strcmp(argv[1], "direct") != 0 &&
                      strcmp(argv[1], "directfont") != 0))
    {
        fprintf(stderr, "usage: table_fit_direct table|direct|directfont ROWS OUT\n");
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
        int pages = argv[1][0] == 't' ? draw_table(p, rows)
                                      : draw_direct(p, rows, strcmp(argv[1], "directfont") == 0);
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
