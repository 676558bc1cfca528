/* workload_generator.c - the shared benchmark workloads written against vellox.h.
 *
 *     workload_generator OUT.pdf PAGES LINES RECTS [IMAGE.jpg]
 *
 * Per page, in the order of the reference writer: the image (loaded once, one XObject drawn
 * on every page), RECTS filled and stroked rectangles (fill
 * colour, stroke colour, line width, rectangle, fill+stroke), the stroked curve path, then,
 * in black, LINES lines of Helvetica 10 pt (WinAnsi, not embedded) placed with PDF_show_xy
 * one leading apart. Kerning is off, as the reference does not kern; built with
 * WORKLOAD_DEFAULTS (the workload_generator_defaults program) it keeps every default, kerning
 * on, as a client that sets nothing does; built with WORKLOAD_FITLINE as well
 * (workload_generator_fitline) it draws each line with PDF_fit_textline and
 * "font=F fontsize=10" instead, the way a layout client does. Flate at the library's default level 6. The
 * environment variable VELLOX_BENCH_BEGIN_OPTIONS holds begin options (linearize=true). */
#include <stdio.h>
#include <stdlib.h>

#include "vellox.h"
#include "workload.h"

static void draw(PDF *p, const args_t *a)
{
    int font = -1;
    int image = -1;
    char line[128];
    if (a->image != NULL)
    {
        image = PDF_load_image(p, "auto", a->image, 0, "");
        if (image == -1)
        {
            fprintf(stderr, "error %d: %s\n", PDF_get_errnum(p), PDF_get_errmsg(p));
            return;
        }
    }
    for (int page = 0; page < a->pages; page++)
    {
        rng_t tr, sr;
        page_rngs(page, &tr, &sr);
        PDF_begin_page_ext(p, PAGE_W, PAGE_H, "");
        if (image != -1)
        {
            char opts[96];
            snprintf(opts, sizeof opts, "boxsize={%g %g} fitmethod=entire", (double) IMG_W,
                     (double) IMG_H);
            PDF_fit_image(p, image, IMG_X, IMG_Y, opts);
        }
        for (int i = 0; i < a->rects; i++)
        {
            rect_t q;
            make_rect(&sr, &q);
            PDF_setrgbcolor_fill(p, q.fr, q.fg, q.fb);
            PDF_setrgbcolor_stroke(p, q.sr, q.sg, q.sb);
            PDF_setlinewidth(p, q.lw);
            PDF_rect(p, q.x, q.y, q.w, q.h);
            PDF_fill_stroke(p);
        }
        curve_t c;
        make_curve(&sr, &c);
        PDF_setrgbcolor_stroke(p, c.r, c.g, c.b);
        PDF_setlinewidth(p, 1.5);
        PDF_moveto(p, c.x0, c.y0);
        for (int i = 0; i < CURVE_SEGS; i++)
            PDF_curveto(p, c.c[i][0], c.c[i][1], c.c[i][2], c.c[i][3], c.c[i][4], c.c[i][5]);
        PDF_stroke(p);
        if (a->lines > 0)
        {
            if (font == -1)
                font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_setrgbcolor_fill(p, 0, 0, 0);
#ifdef WORKLOAD_FITLINE
            char list[64];
            snprintf(list, sizeof list, "font=%d fontsize=%g", font, (double) FONT_SIZE);
#else
            PDF_setfont(p, font, FONT_SIZE);
#endif
            for (int i = 0; i < a->lines; i++)
            {
                make_line(&tr, line);
#ifdef WORKLOAD_FITLINE
                PDF_fit_textline(p, line, 0, TEXT_X, TEXT_TOP - i * TEXT_LEAD, list);
#else
                PDF_show_xy(p, line, TEXT_X, TEXT_TOP - i * TEXT_LEAD);
#endif
            }
        }
        PDF_end_page_ext(p, "");
    }
}

int main(int argc, char **argv)
{
    args_t a;
    parse_args(argc, argv, &a);
    PDF *p = PDF_new();
    if (p == NULL)
        return 1;
    int status = 0;
    PDF_TRY(p)
    {
#ifndef WORKLOAD_DEFAULTS
        PDF_set_option(p, "kerning=false");
#endif
        /* VELLOX_BENCH_BEGIN_OPTIONS: begin options of the document (linearize=true, ...) */
        const char *begin = getenv("VELLOX_BENCH_BEGIN_OPTIONS");
        if (PDF_begin_document(p, a.out, 0, begin != NULL ? begin : "") == -1)
            status = 1;
        else
        {
            draw(p, &a);
            PDF_end_document(p, "");
        }
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "%s: error %d in %s: %s\n", argv[0], PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
