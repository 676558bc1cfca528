/* Vector graphics: an SVG logo (a sun over hills, which the program writes as logo.svg)
 * loaded once with a template and placed on a page several times: at its own size, fitted
 * into boxes, scaled, rotated, mirrored, turned by orientate, and in a table cell beside its
 * name; on a second page SVG text. Writes graphics.pdf, logo.svg and text.svg into the
 * current directory. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

static const char logo[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\" "
    "viewBox=\"0 0 120 80\">\n"
    "  <rect x=\"0\" y=\"0\" width=\"120\" height=\"80\" rx=\"10\" fill=\"#dff0ff\"/>\n"
    "  <circle cx=\"85\" cy=\"28\" r=\"14\" fill=\"#ffc000\" stroke=\"#e08000\" "
    "stroke-width=\"3\"/>\n"
    "  <path d=\"M0 62 Q30 36 60 58 T120 54 V80 H0 Z\" fill=\"#3c9a3c\"/>\n"
    "  <polyline points=\"8,72 24,66 40,70 56,64\" fill=\"none\" stroke=\"#1f5f1f\" "
    "stroke-width=\"2\" stroke-dasharray=\"4 2 1\"/>\n"
    "  <ellipse cx=\"30\" cy=\"20\" rx=\"16\" ry=\"6\" fill=\"white\" opacity=\"0.8\"/>\n"
    "</svg>\n";

/* SVG text: the three anchors against a guide line, a word whose letters turn one by one,
 * and a sentence along a curve, written as text.svg and placed on a page of its own. */
static const char textsvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"400\" height=\"300\" font-family=\"sans-serif\" font-size=\"20\">\n"
    "  <line x1=\"200\" y1=\"10\" x2=\"200\" y2=\"110\" stroke=\"#c0c0c0\"/>\n"
    "  <text x=\"200\" y=\"35\" text-anchor=\"start\">start</text>\n"
    "  <text x=\"200\" y=\"65\" text-anchor=\"middle\" fill=\"#1f5f9f\">middle</text>\n"
    "  <text x=\"200\" y=\"95\" text-anchor=\"end\">end</text>\n"
    "  <text x=\"40\" y=\"160\" font-size=\"28\" rotate=\"-20 -10 0 10 20\" "
    "fill=\"#9f3f1f\">Twist</text>\n"
    "  <path id=\"curve\" d=\"M 30 260 C 120 170 280 170 370 260\" fill=\"none\" "
    "stroke=\"#3c9a3c\"/>\n"
    "  <text font-size=\"18\"><textPath xlink:href=\"#curve\">"
    "Text along a curve, letter by letter</textPath></text>\n"
    "</svg>\n";

/* Writes `size` bytes of `data` as the file `name`; 0 on success. */
static int write_file(const char *name, const char *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (f == NULL || fwrite(data, 1, size, f) != size)
    {
        fprintf(stderr, "graphics: cannot write %s\n", name);
        if (f != NULL)
            fclose(f);
        return 1;
    }
    fclose(f);
    return 0;
}

/* Writes text.svg and places it on a page of its own; 0 on success. */
static int text_page(PDF *p)
{
    if (write_file("text.svg", textsvg, sizeof textsvg - 1) != 0)
        return 1;
    PDF_begin_page_ext(p, 595, 842, "");
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_setfont(p, font, 10);
    PDF_fit_textline(p, "SVG text: anchors, rotated letters, text on a path", 0, 50, 810, "");
    int g = PDF_load_graphics(p, "auto", "text.svg", 0, "");
    int status = 0;
    if (g == -1)
    {
        fprintf(stderr, "graphics: %s\n", PDF_get_errmsg(p));
        status = 1;
    }
    else
    {
        PDF_fit_graphics(p, g, 50, 480, "");
        PDF_close_graphics(p, g);
    }
    PDF_end_page_ext(p, "");
    return status;
}

int main(void)
{
    if (write_file("logo.svg", logo, sizeof logo - 1) != 0)
        return 1;
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "graphics.pdf", 0, "") == -1)
        {
            fprintf(stderr, "graphics: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_begin_page_ext(p, 595, 842, "");
        /* one template for every placement: the graphic is drawn once */
        int g = PDF_load_graphics(p, "auto", "logo.svg", 0, "templateoptions={}");
        if (g == -1)
        {
            fprintf(stderr, "graphics: %s\n", PDF_get_errmsg(p));
            status = 1;
        }
        else
        {
            int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_setfont(p, font, 10);
            PDF_fit_textline(p, "at its own size", 0, 50, 810, "");
            PDF_fit_graphics(p, g, 50, 720, "");
            PDF_fit_textline(p, "fitted into a box, centred", 0, 220, 810, "");
            PDF_fit_graphics(p, g, 220, 680, "boxsize={200 120} fitmethod=meet position=center "
                                             "showborder");
            PDF_fit_textline(p, "scaled by 0.5, rotated by 30 degrees, mirrored", 0, 50, 640, "");
            PDF_fit_graphics(p, g, 50, 560, "scale=0.5");
            PDF_fit_graphics(p, g, 160, 540, "scale=0.5 rotate=30");
            PDF_fit_graphics(p, g, 260, 560, "scale={-0.5 0.5}");
            PDF_fit_textline(p, "turned west inside a box", 0, 400, 640, "");
            PDF_fit_graphics(p, g, 400, 480, "boxsize={100 140} fitmethod=meet orientate=west "
                                             "showborder");
            /* a table cell shows the graphic fitted into it beside its name */
            int t = PDF_add_table_cell(p, -1, 1, 1, "Logo", 0,
                                       "fittextline={fontname=Helvetica-Bold encoding=winansi "
                                       "fontsize=12 position={left center}} margin=6 "
                                       "colwidth=120 rowheight=90");
            char opts[160];
            snprintf(opts, sizeof opts,
                     "graphics=%d fitgraphics={fitmethod=meet position=center} margin=6 "
                     "colwidth=160",
                     g);
            t = PDF_add_table_cell(p, t, 2, 1, "", 0, opts);
            const char *result = PDF_fit_table(p, t, 50, 300, 545, 450, "stroke={{line=other}}");
            if (strcmp(result, "_stop") != 0)
            {
                fprintf(stderr, "graphics: the table did not fit (%s)\n", result);
                status = 1;
            }
            /* the table owns the graphic of its cell: deleting it closes the graphic */
            PDF_delete_table(p, t, "");
        }
        PDF_end_page_ext(p, "");
        if (text_page(p) != 0)
            status = 1;
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "graphics: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
