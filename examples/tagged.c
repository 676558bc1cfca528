/* A tagged document: a document element with a role-mapped chapter, headings and
 * paragraphs of real text, a numbered list with labels, a table whose structure the table
 * builds itself (its data cells name their header cells), a figure holding an image and a
 * figure drawn with paths, each with alternate text, and running footers as page artifacts
 * that stand outside the structure. Every position follows from the text placed before it.
 * Writes tagged.pdf into the current directory; `pdfinfo -struct-text tagged.pdf` prints
 * its tree. */
#include <stdio.h>

#include "vellox.h"

#define LEFT 72.0
#define RIGHT 523.0
#define TOP 770.0
#define BOTTOM 72.0

static const char *body = "fontname=Helvetica encoding=winansi fontsize=11";

/* A heading element of `size` points whose top is at y; answers the top of what follows. */
static double heading(PDF *p, const char *tag, const char *text, double size, double y)
{
    char opts[128];
    snprintf(opts, sizeof opts, "fontname=Helvetica-Bold encoding=winansi fontsize=%g", size);
    int id = PDF_begin_item(p, tag, "");
    PDF_fit_textline(p, text, 0, LEFT, y - size, opts);
    PDF_end_item(p, id);
    return y - size * 1.8;
}

/* A paragraph element set as a textflow across the column from y down; answers the top of
 * what follows. */
static double paragraph(PDF *p, const char *text, const char *itemopts, double y)
{
    int id = PDF_begin_item(p, "P", itemopts);
    char opts[128];
    snprintf(opts, sizeof opts, "%s leading=140%%", body);
    int tf = PDF_create_textflow(p, text, 0, opts);
    PDF_fit_textflow(p, tf, LEFT, BOTTOM, RIGHT, y, "");
    double height = PDF_info_textflow(p, tf, "textheight");
    PDF_delete_textflow(p, tf);
    PDF_end_item(p, id);
    return y - height - 12;
}

/* The running footer: pagination, outside the structure. */
static void footer(PDF *p, int page, int pages)
{
    char text[32];
    snprintf(text, sizeof text, "Page %d of %d", page, pages);
    int art = PDF_begin_item(p, "Artifact", "artifacttype=Pagination artifactsubtype=Footer");
    PDF_fit_textline(p, text, 0, (LEFT + RIGHT) / 2, BOTTOM - 30,
                     "fontname=Helvetica encoding=winansi fontsize=9 position={center bottom}");
    PDF_end_item(p, art);
}

/* A 64 x 64 colour ramp as raw RGB samples in virtual file `name`. */
static void write_ramp(PDF *p, const char *name)
{
    static unsigned char rgb[64 * 64 * 3];
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            unsigned char *px = rgb + (y * 64 + x) * 3;
            px[0] = (unsigned char) (x * 4);
            px[1] = (unsigned char) (y * 4);
            px[2] = (unsigned char) (255 - x * 2);
        }
    PDF_create_lorv(p, name, 0, rgb, sizeof rgb, "");
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "tagged.pdf", 0,
                               "tagged lang=en rolemap={{Chapter Sect}} "
                               "tag={tagname=Document Title={A tagged document}}") == -1)
        {
            fprintf(stderr, "tagged: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "A tagged document");
        char opts[256];

        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        int chapter = PDF_begin_item(p, "Chapter", "");
        double y = heading(p, "H1", "Fruit from the orchard", 20, TOP);
        y = paragraph(p,
                      "This document shows how a tagged PDF carries its structure next to its "
                      "content: every heading, paragraph, list item, table cell and figure is an "
                      "element of the structure tree, so that screen readers read it in order "
                      "and the text reflows on small screens.",
                      "", y);
        y = heading(p, "H2", "Picking season", 14, y);
        y = paragraph(p,
                      "Apples and pears are picked from late summer on; the plums come first, the "
                      "quinces last. The paragraph below is German and says so in its element.",
                      "", y);
        y = paragraph(p,
                      "Die ersten Pflaumen reifen im August, die Quitten erst im Oktober.",
                      "Lang=de", y);

        y = heading(p, "H2", "How a crate is packed", 14, y);
        static const char *steps[] = {
            "Line the crate with paper.",
            "Lay the fruit in one layer, stems up.",
            "Close the crate and write the day of picking on it.",
        };
        int list = PDF_begin_item(p, "L", "ListNumbering=Decimal");
        for (int i = 0; i < 3; i++)
        {
            char label[8];
            snprintf(label, sizeof label, "%d.", i + 1);
            double baseline = y - 11;
            int li = PDF_begin_item(p, "LI", "");
            int lbl = PDF_begin_item(p, "Lbl", "");
            PDF_fit_textline(p, label, 0, LEFT + 10, baseline, body);
            PDF_end_item(p, lbl);
            int lbody = PDF_begin_item(p, "LBody", "");
            PDF_fit_textline(p, steps[i], 0, LEFT + 30, baseline, body);
            PDF_end_item(p, lbody);
            PDF_end_item(p, li);
            y -= 18;
        }
        PDF_end_item(p, list);
        footer(p, 1, 2);
        PDF_end_page_ext(p, "");

        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        y = heading(p, "H2", "Prices by year", 14, TOP);
        /* the header cells carry ids that the data cells below them name */
        static const char *head[] = {"Year", "Apples", "Pears"};
        static const char *ids[] = {"year", "apples", "pears"};
        static const char *cells[3][3] = {
            {"2024", "2.10", "2.60"}, {"2025", "2.25", "2.55"}, {"2026", "2.40", "2.80"}};
        int t = -1;
        for (int c = 0; c < 3; ++c)
        {
            snprintf(opts, sizeof opts,
                     "fittextline={fontname=Helvetica-Bold encoding=winansi fontsize=11 "
                     "position={left center}} margin=5 colwidth=120 rowheight=22 "
                     "tag={tagname=TH id=%s Scope=Column}",
                     ids[c]);
            t = PDF_add_table_cell(p, t, c + 1, 1, head[c], 0, opts);
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                snprintf(opts, sizeof opts,
                         "fittextline={%s position={left center}} margin=5 rowheight=20 "
                         "tag={tagname=TD Headers={%s}}",
                         body, ids[c]);
                t = PDF_add_table_cell(p, t, c + 1, r + 2, cells[r][c], 0, opts);
            }
        PDF_fit_table(p, t, LEFT, BOTTOM, LEFT + 360, y,
                      "header=1 tag={tagname=Table Summary={Prices of apples and pears by year}} "
                      "stroke={{line=other linewidth=0.5}} fill={{area=header fillcolor={gray 0.9}}}");
        y -= PDF_info_table(p, t, "height") + 24;
        PDF_delete_table(p, t, "");

        y = heading(p, "H2", "Two figures", 14, y);
        /* an image, fitted into a box below the heading */
        write_ramp(p, "/pvf/ramp.raw");
        int image = PDF_load_image(p, "raw", "/pvf/ramp.raw", 0, "width=64 height=64 bpc=8 components=3");
        double size = 150;
        PDF_fit_image(p, image, LEFT, y - size,
                      "boxsize={150 150} fitmethod=meet "
                      "tag={tagname=Figure Alt={A square of blended colours: blue, magenta, cyan and yellow in its "
                      "corners}}");
        PDF_close_image(p, image);
        PDF_delete_lorv(p, "/pvf/ramp.raw", 0);

        /* a bar chart drawn with paths beside it, the bars' heights from the prices */
        static const double prices[] = {2.10, 2.25, 2.40};
        double x0 = LEFT + size + 40, base = y - size;
        int fig = PDF_begin_item(p, "Figure",
                                 "Alt={A bar chart: the price of apples rises from 2.10 in 2024 "
                                 "to 2.40 in 2026}");
        static const char *years[] = {"2024", "2025", "2026"};
        for (int i = 0; i < 3; ++i)
        {
            double x = x0 + 10 + i * 45;
            PDF_setcolor(p, "fill", "rgb", 0.75, 0.2, 0.15, 0);
            PDF_rect(p, x, base, 30, prices[i] / 2.5 * size);
            PDF_fill(p);
            /* the year under its bar */
            PDF_fit_textline(p, years[i], 0, x + 15, base - 4,
                             "fontname=Helvetica encoding=winansi fontsize=9 fillcolor={gray 0} "
                             "position={center top}");
        }
        PDF_setcolor(p, "stroke", "gray", 0, 0, 0, 0);
        PDF_setlinewidth(p, 1);
        PDF_moveto(p, x0, base + size);
        PDF_lineto(p, x0, base);
        PDF_lineto(p, x0 + 150, base);
        PDF_stroke(p);
        PDF_end_item(p, fig);
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);

        footer(p, 2, 2);
        PDF_end_page_ext(p, "");
        PDF_end_item(p, chapter);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "tagged: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("tagged: wrote tagged.pdf (2 pages: headings, paragraphs, a list, a table and two "
               "figures)\n");
    return status;
}
