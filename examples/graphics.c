/* Vector graphics: an SVG logo (a sun over hills, which the program writes as logo.svg)
 * loaded once with a template and placed on a page several times: at its own size, fitted
 * into boxes, scaled, rotated, mirrored, turned by orientate, and in a table cell beside its
 * name; on a second page a graphic with gradients, a pattern, a half-transparent group, a
 * clip path and a web link (features.svg); on a third SVG text (text.svg). Writes
 * graphics.pdf, logo.svg, features.svg and text.svg into the current directory. */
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

/* A second graphic with what SVG paints besides plain colours: a linear and a radial
 * gradient, a pattern, a group drawn at half opacity, a clip path and a web link. */
static const char features[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"400\" height=\"220\">\n"
    "  <linearGradient id=\"sky\" x2=\"0\" y2=\"1\">\n"
    "    <stop offset=\"0\" stop-color=\"#1e5799\"/><stop offset=\"1\" stop-color=\"#cfe8ff\"/>\n"
    "  </linearGradient>\n"
    "  <radialGradient id=\"sun\" fx=\"0.35\" fy=\"0.35\">\n"
    "    <stop offset=\"0\" stop-color=\"#fff6a0\"/><stop offset=\"1\" stop-color=\"#f08000\"/>\n"
    "  </radialGradient>\n"
    "  <pattern id=\"bricks\" width=\"20\" height=\"10\" patternUnits=\"userSpaceOnUse\">\n"
    "    <rect width=\"20\" height=\"10\" fill=\"#e8d8c8\"/>\n"
    "    <path d=\"M0.5 0.5 h19 v4 h-19 Z M0 5.5 h9.5 v4 H0 Z M10.5 5.5 H20 v4 h-9.5 Z\" "
    "fill=\"#a0522d\"/>\n"
    "  </pattern>\n"
    "  <clipPath id=\"window\"><circle cx=\"330\" cy=\"150\" r=\"50\"/></clipPath>\n"
    "  <rect width=\"400\" height=\"220\" fill=\"url(#sky)\"/>\n"
    "  <circle cx=\"80\" cy=\"60\" r=\"40\" fill=\"url(#sun)\"/>\n"
    "  <rect x=\"20\" y=\"130\" width=\"200\" height=\"80\" fill=\"url(#bricks)\"/>\n"
    "  <g opacity=\"0.5\">\n"
    "    <rect x=\"150\" y=\"30\" width=\"90\" height=\"60\" fill=\"white\"/>\n"
    "    <circle cx=\"240\" cy=\"60\" r=\"35\" fill=\"white\"/>\n"
    "  </g>\n"
    "  <g clip-path=\"url(#window)\">\n"
    "    <rect x=\"270\" y=\"90\" width=\"120\" height=\"120\" fill=\"url(#bricks)\"/>\n"
    "    <rect x=\"270\" y=\"90\" width=\"60\" height=\"60\" fill=\"#2e8b57\"/>\n"
    "  </g>\n"
    "  <a xlink:href=\"https://www.w3.org/Graphics/SVG/\" xlink:title=\"About SVG\">\n"
    "    <rect x=\"300\" y=\"20\" width=\"80\" height=\"30\" rx=\"6\" fill=\"#ffffff\" "
    "stroke=\"#1e5799\" stroke-width=\"2\"/>\n"
    "  </a>\n"
    /* the label centred on the button: its middle is x 340, and a 13-unit Helvetica
     * baseline 5 units below the middle (y 35) centres the capitals */
    "  <text x=\"340\" y=\"40\" text-anchor=\"middle\" font-family=\"sans-serif\" "
    "font-size=\"13\" fill=\"#1e5799\">About SVG</text>\n"
    "</svg>\n";

/* Writes `text` as the file `name`: 0, or 1 with a message. */
static int write_file(const char *name, const char *text, size_t len)
{
    FILE *f = fopen(name, "wb");
    if (f == NULL || fwrite(text, 1, len, f) != len)
    {
        fprintf(stderr, "graphics: cannot write %s\n", name);
        if (f != NULL)
            fclose(f);
        return 1;
    }
    return fclose(f) != 0;
}

/* A page with the features graphic written as features.svg, centred across the page at the
 * largest size that leaves 50 points of margin, and the caption under it. The link in the
 * graphic becomes a Link annotation over its button. Returns 0, or 1 after a message. */
static int features_page(PDF *p)
{
    const double pagew = 595, pageh = 842, margin = 50;
    if (write_file("features.svg", features, sizeof features - 1) != 0)
        return 1;
    int g = PDF_load_graphics(p, "auto", "features.svg", 0, "");
    if (g == -1)
    {
        fprintf(stderr, "graphics: %s\n", PDF_get_errmsg(p));
        return 1;
    }
    double w = PDF_info_graphics(p, g, "width", "");
    double h = PDF_info_graphics(p, g, "height", "");
    double scale = (pagew - 2 * margin) / w;
    double top = pageh - margin;
    PDF_begin_page_ext(p, pagew, pageh, "");
    char opts[64];
    snprintf(opts, sizeof opts, "scale=%g", scale);
    PDF_fit_graphics(p, g, margin, top - scale * h, opts);
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_setfont(p, font, 10);
    PDF_fit_textline(p,
                     "gradients, a pattern, a half-transparent group, a clip path and a link "
                     "(the button at the top right)",
                     0, margin, top - scale * h - 16, "");
    PDF_end_page_ext(p, "");
    PDF_close_graphics(p, g);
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
        if (features_page(p) != 0)
            status = 1;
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
