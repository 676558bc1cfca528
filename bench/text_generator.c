/* text_generator.c - the shared text workload written against vellox.h.
 *
 *     text_generator OUT.pdf PAGES LINES RECTS
 *
 * Per page: black fill, then LINES lines of Helvetica 10 pt (WinAnsi, not embedded) placed
 * with PDF_show_xy one leading apart, as the reference writer draws them. Kerning is off, as
 * the reference does not kern. Rectangles and images are not drawn by this generator: it
 * refuses RECTS above 0 and an image argument. Flate at the library's default level 6. */
#include <stdio.h>

#include "vellox.h"
#include "workload.h"

static void draw(PDF *p, const args_t *a)
{
    int font = -1;
    char line[128];
    for (int page = 0; page < a->pages; page++)
    {
        rng_t tr, sr;
        page_rngs(page, &tr, &sr);
        PDF_begin_page_ext(p, PAGE_W, PAGE_H, "");
        if (font == -1)
            font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        PDF_setcolor(p, "fill", "rgb", 0, 0, 0, 0);
        PDF_setfont(p, font, FONT_SIZE);
        for (int i = 0; i < a->lines; i++)
        {
            make_line(&tr, line);
            PDF_show_xy(p, line, TEXT_X, TEXT_TOP - i * TEXT_LEAD);
        }
        PDF_end_page_ext(p, "");
    }
}

int main(int argc, char **argv)
{
    args_t a;
    parse_args(argc, argv, &a);
    if (a.rects > 0 || a.image != NULL)
    {
        fprintf(stderr, "%s: only the text workload (RECTS 0, no image)\n", argv[0]);
        return 2;
    }
    PDF *p = PDF_new();
    if (p == NULL)
        return 1;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "kerning=false");
        if (PDF_begin_document(p, a.out, 0, "") == -1)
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
