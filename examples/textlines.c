/* Text lines: one page of lines fitted into boxes with fit_textline. Each fit method in a
 * box drawn by showborder, positions and orientations, a stamp across a square, shadows,
 * a table of contents with dotted leaders, a line aligned on its decimal point, a justified
 * line, and a line set around a circle on a path object. Writes textlines.pdf into the
 * current directory. */
#include <stdio.h>

#include "vellox.h"

static void fit(PDF *p, const char *text, double x, double y, int font, const char *opts)
{
    char list[512];
    snprintf(list, sizeof list, "font=%d %s", font, opts);
    PDF_fit_textline(p, text, 0, x, y, list);
}

/* A shaped line in a framed box 495 wide and 30 high at (50, y): the text is centred
 * vertically and set 8 points inside the frame, on the side its direction starts from. */
static void shaped_line(PDF *p, const char *text, double y, int font)
{
    PDF_rect(p, 50, y, 495, 30);
    PDF_stroke(p);
    fit(p, text, 58, y, font,
        "fontsize=20 shaping script=_auto textformat=utf8 position={auto center} "
        "boxsize={479 30}");
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "textlines.pdf", 0, "lang=en") == -1)
        {
            fprintf(stderr, "textlines: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Fitted text lines");
        PDF_set_info(p, "Creator", "examples/textlines.c");
        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        int bold = PDF_load_font(p, "Helvetica-Bold", 0, "winansi", "");

        fit(p, "Fitted text lines", 50, 790, bold, "fontsize=18");

        /* every fit method with the same too long line in a 150 x 24 box */
        static const char *methods[] = {"nofit", "clip", "slice", "meet", "entire", "auto"};
        for (int i = 0; i < 6; ++i)
        {
            char opts[200];
            double x = 50 + (i % 3) * 170, y = 730 - (i / 3) * 45;
            snprintf(opts, sizeof opts,
                     "fontsize=20 boxsize={150 24} showborder fitmethod=%s position=center",
                     methods[i]);
            fit(p, "Fitting a longer line", x, y, helv, opts);
            snprintf(opts, sizeof opts, "fontsize=8 position={left top}");
            fit(p, methods[i], x, y - 2, helv, opts);
        }

        /* positions and orientations around a point */
        fit(p, "north", 150, 560, helv, "fontsize=14 margin=24 position={center bottom}");
        fit(p, "east", 150, 560, helv,
            "fontsize=14 margin=24 orientate=east position={left center}");
        fit(p, "south", 150, 560, helv,
            "fontsize=14 margin=24 orientate=south position={center top}");
        fit(p, "west", 150, 560, helv,
            "fontsize=14 margin=24 orientate=west position={right center}");
        fit(p, "rotated 30 degrees", 220, 530, helv, "fontsize=12 rotate=30");

        /* a stamp across a square and shadows */
        fit(p, "DRAFT", 380, 470, bold,
            "stamp=ll2ur boxsize={150 150} showborder fillcolor={rgb 0.8 0.1 0.1}");
        fit(p, "A line with a shadow", 50, 470, bold, "fontsize=20 shadow={}");
        fit(p, "Outlined shadow", 50, 435, bold,
            "fontsize=20 fillcolor={rgb 0 0.3 0.7} shadow={offset={6% -6%} textrendering=1 "
            "strokecolor={gray 0.5}}");

        /* a table of contents with dotted leaders */
        static const char *chapters[] = {"Introduction", "Fitting methods", "Shadows",
                                         "Leaders and alignment"};
        static const char *pages[] = {"1", "7", "19", "23"};
        for (int i = 0; i < 4; ++i)
        {
            double y = 380 - i * 20;
            fit(p, chapters[i], 50, y, helv,
                "fontsize=12 boxsize={250 14} leader={alignment={none grid}}");
            fit(p, pages[i], 330, y, helv, "fontsize=12 position={right bottom}");
        }

        /* amounts aligned on their decimal point, and a justified line */
        static const char *amounts[] = {"1.50", "12.75", "125.00", "0.99"};
        for (int i = 0; i < 4; ++i)
            fit(p, amounts[i], 430, 380 - i * 20, helv,
                "fontsize=12 alignchar=. position=50 boxsize={100 14}");
        fit(p, "a justified line fills its box", 50, 280, helv,
            "fontsize=12 boxsize={300 14} fitmethod=auto justifymethod=wordspacing "
            "showborder");

        /* text on a circle: the line follows a path object, each glyph on its chord */
        int circle = PDF_add_path_point(p, -1, 0, 0, "circle", "radius=80 clockwise");
        char opts[160];
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=16 textpath={path=%d startoffset=5%%} shadow={}", bold,
                 circle);
        PDF_fit_textline(p, "TEXT AROUND A CIRCLE, SET ON A PATH", 0, 200, 150, opts);
        PDF_draw_path(p, circle, 200, 150, "stroke linewidth=0.5");
        PDF_delete_path(p, circle);

        PDF_end_page_ext(p, "");

        /* page 2: shaped text lines in fonts from Debian's fonts-dejavu-core and
           fonts-noto-core; skipped when the fonts are not installed */
        PDF_set_option(p, "FontOutline={DejaVuSans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf} "
                          "NotoSansDevanagari "
                          "{/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf}}");
        int dejavu = PDF_load_font(p, "DejaVuSans", 0, "unicode", "errorpolicy=return");
        int deva = PDF_load_font(p, "NotoSansDevanagari", 0, "unicode", "errorpolicy=return");
        if (dejavu != -1 && deva != -1)
        {
            PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
            fit(p, "Shaped text lines: bidi, script runs and OpenType shaping", 50, 780, bold,
                "fontsize=16");
            /* Arabic: contextual forms and the lam-alef ligature, set right to left */
            shaped_line(p, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xA8\xD9\x8A\xD8\xAA", 700,
                        dejavu);
            /* Hebrew inside Latin: three runs in visual order */
            shaped_line(p, "Shalom is \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D in Hebrew", 640, dejavu);
            /* Devanagari: the i-matra is typed after ka and drawn before it */
            shaped_line(p, "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC", 580,
                        deva);
            /* Arabic with harakat: the marks stand at their offsets above and below */
            shaped_line(p,
                        "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA\xD9\x8C "
                        "\xD9\x83\xD9\x90\xD8\xAA\xD9\x8E\xD8\xA7\xD8\xA8\xD9\x8C",
                        520, dejavu);
            /* a font without Arabic: the Arabic word is shaped in its fallback font */
            PDF_set_option(p, "FontOutline={DejaVuSerif "
                              "{/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf}}");
            int serif = PDF_load_font(p, "DejaVuSerif", 0, "unicode",
                                      "errorpolicy=return fallbackfonts={{fontname=DejaVuSans "
                                      "encoding=unicode}}");
            if (serif != -1)
                shaped_line(p, "Peace is \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 in Arabic", 460, serif);
            fit(p, "Arabic and Hebrew in DejaVu Sans, Devanagari in Noto Sans Devanagari;", 50,
                410, helv, "fontsize=10");
            fit(p, "the last line in DejaVu Serif with DejaVu Sans for its Arabic.", 50, 396, helv,
                "fontsize=10");
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "textlines: error %d in %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
