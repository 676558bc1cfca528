/* Textflows: a two-column article over two pages, fitted box after box with
 * PDF_fit_textflow. Headings and a coloured phrase come from inline option lists, a
 * variable fills in the author, the text flows around a filled shape and a placed
 * rectangle's matchbox, a tab ruler aligns a small price list on its decimal points, and
 * each page ends with a line telling how much text is left. Writes textflow.pdf into the
 * current directory. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

static const char *para =
    "Textflows set multi-line text into boxes. The text is analysed once into words, "
    "spaces and break opportunities; each call of the fit places as many lines as the box "
    "takes and returns why it stopped, so the client can go on in the next column or on the "
    "next page. Lines are broken at spaces and hyphens, justified by word spacing, and a "
    "word that fits nowhere is split with a hyphen. ";

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "textflow.pdf", 0, "lang=en") == -1)
        {
            fprintf(stderr, "textflow: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Textflows");
        PDF_set_info(p, "Creator", "examples/textflow.c");
        PDF_set_textflow_variable(p, "author", 0, "the Vellox examples", 0, "");

        char opts[256];
        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        int bold = PDF_load_font(p, "Helvetica-Bold", 0, "winansi", "");
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=10 leading=125%% alignment=justify substitute textformat=utf8 "
                 "macro={head {font=%d fontsize=14 alignment=left} body {font=%d fontsize=10 "
                 "alignment=justify}}",
                 helv, bold, helv);
        int tf = PDF_create_textflow(p,
                                     "<&head>Boxes, columns and pages<&body>\n"
                                     "Written by $(author). ",
                                     0, opts);
        for (int i = 0; i < 16; ++i)
        {
            PDF_add_textflow(p, tf, para, 0, "");
            if (i == 1)
            {
                /* the options of an added text stay until they are changed again */
                PDF_add_textflow(p, tf, "Added text takes options of its own. ", 0,
                                 "fillcolor=red");
                PDF_add_textflow(p, tf, "", 0, "fillcolor=black");
            }
            if (i % 4 == 3)
                PDF_add_textflow(p, tf, "\n", 0, "");
        }
        snprintf(opts, sizeof opts, "font=%d fontsize=14 alignment=left", bold);
        PDF_add_textflow(p, tf, "\nA price list on a tab ruler\n", 0, opts);
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=10 hortabmethod=ruler ruler={30 150} "
                 "tabalignment={left decimal}",
                 helv);
        PDF_add_textflow(p, tf,
                         "1\tPaper\t3.50\n2\tInk\t12.25\n3\tA box of pencils\t124.5\n", 0,
                         opts);

        /* a shape and a rectangle with a matchbox that the text flows around */
        PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.8, 0);
        PDF_moveto(p, 200, 520);
        PDF_lineto(p, 290, 520);
        PDF_lineto(p, 245, 600);
        PDF_closepath(p);
        PDF_fill(p);
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        /* a text line whose box is filled and recorded as a matchbox */
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=24 boxsize={120 80} position=center "
                 "matchbox={name=orange fillcolor={rgb 0.9 0.6 0.1} boxheight={ascender 30}}",
                 bold);
        PDF_fit_textline(p, "Note", 0, 380, 300, opts);
        snprintf(opts, sizeof opts, "font=%d fontsize=9", helv);

        const double cols[2][4] = {{50, 60, 290, 790}, {305, 60, 545, 790}};
        const char *result = "";
        int page = 1;
        for (int box = 0;; ++box)
        {
            const double *c = cols[box % 2];
            if (box > 0 && box % 2 == 0)
            {
                char line[128];
                snprintf(line, sizeof line, "page %d, %.0f%% of the text placed", page,
                         PDF_info_textflow(p, tf, "used"));
                PDF_fit_textline(p, line, 0, 50, 40, opts);
                PDF_end_page_ext(p, "");
                PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
                ++page;
            }
            const char *wrap = page == 1
                                   ? "wrap={polygons={{200 520 290 520 245 600}} "
                                     "usematchboxes={{orange}}} showborder"
                                   : "showborder";
            result = PDF_fit_textflow(p, tf, c[0], c[1], c[2], c[3], wrap);
            if (strcmp(result, "_stop") == 0 || box > 20)
                break;
        }
        PDF_fit_textline(p, "the end of the text", 0, 50, 40, opts);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "textflow: error %d in %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
