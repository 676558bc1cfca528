/* Text output: a few pages of text in the standard fonts. Latin text with kerning, word and
 * character spacing, underline, strikeout, simulated bold and italic; Greek letters from the
 * Symbol font; Chinese text in the standard CJK font STSong-Light through the predefined
 * CMap UniGB-UCS2-H (read from poppler-data's CMap files); lines set one below the other
 * with continue_text. Writes text.pdf into the current directory. */
#include <stdio.h>

#include "vellox.h"

static void heading(PDF *p, int font, const char *text, double y)
{
    PDF_setfont(p, font, 18);
    PDF_show_xy(p, text, 50, y);
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "SearchPath={/usr/share/poppler/cMap}");
        if (PDF_begin_document(p, "text.pdf", 0, "lang=en") == -1)
        {
            fprintf(stderr, "text: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Text output");
        PDF_set_info(p, "Creator", "examples/text.c");

        /* page 1: Latin text and its options */
        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        int bold = PDF_load_font(p, "Helvetica-Bold", 0, "winansi", "");
        heading(p, bold, "Text in the standard fonts", 780);
        PDF_setfont(p, helv, 12);
        PDF_set_text_option(p, "kerning=true");
        PDF_show_xy(p, "AVATAR, WAVY Type: kerned pairs move closer.", 50, 740);
        PDF_set_text_option(p, "kerning=false");
        PDF_continue_text(p, "The same without kerning: AVATAR, WAVY Type.");
        PDF_set_text_option(p, "wordspacing=4");
        PDF_continue_text(p, "Word spacing widens every space of this line.");
        PDF_set_text_option(p, "wordspacing=0 charspacing=1.5");
        PDF_continue_text(p, "Character spacing spreads the letters.");
        PDF_set_text_option(p, "charspacing=0 underline=true");
        PDF_continue_text(p, "An underlined line");
        PDF_set_text_option(p, "underline=false strikeout=true");
        PDF_continue_text(p, "A struck-out line");
        PDF_set_text_option(p, "strikeout=false fakebold=true");
        PDF_continue_text(p, "Simulated bold from the regular face");
        PDF_set_text_option(p, "fakebold=false italicangle=-12");
        PDF_continue_text(p, "Simulated italic, slanted by 12 degrees");
        PDF_set_text_option(p, "italicangle=0 horizscaling=70%");
        PDF_continue_text(p, "Condensed to 70 percent");
        PDF_set_text_option(p, "horizscaling=100% textrendering=1");
        PDF_setfont(p, bold, 28);
        PDF_show_xy(p, "Outlined", 50, 520);
        PDF_set_value(p, "textrendering", 0);
        PDF_setfont(p, helv, 10);
        PDF_show_xy(p,
                    "Accented Latin in WinAnsi: Gr\xfc\xdf"
                    "e, caf\xe9, na\xefve, \xc5ngstr\xf6m.",
                    50, 490);
        PDF_end_page_ext(p, "");

        /* page 2: Greek letters and Chinese text */
        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        heading(p, bold, "Greek and Chinese", 780);
        int symbol = PDF_load_font(p, "Symbol", 0, "builtin", "");
        PDF_setfont(p, symbol, 14);
        PDF_show_xy(p, "abgdezhqiklmnxoprstufcyw", 50, 740);
        PDF_continue_text(p, "ABGDEZHQIKLMNXOPRSTUFCYW");
        int song = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-H", "");
        PDF_setfont(p, song, 16);
        PDF_set_text_option(p, "textformat=utf16be");
        /* UTF-16BE: "中文文本输出" */
        static const char chinese[] = "\x4e\x2d\x65\x87\x65\x87\x67\x2c\x8f\x93\x51\xfa";
        PDF_show_xy2(p, chinese, (int)sizeof chinese - 1, 50, 680);
        PDF_set_text_option(p, "textformat=bytes");
        PDF_setfont(p, helv, 10);
        PDF_show_xy(p, "The line above is set in STSong-Light with the CMap UniGB-UCS2-H.", 50,
                    655);
        PDF_end_page_ext(p, "");

        /* page 3: Unicode text in a TrueType font from Debian's fonts-dejavu-core, embedded as
           a subset; skipped when the font is not installed */
        PDF_set_option(p, "searchpath={/usr/share/fonts/truetype/dejavu}");
        int dejavu = PDF_load_font(p, "DejaVuSans", 0, "unicode", "errorpolicy=return");
        if (dejavu != -1)
        {
            PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
            heading(p, bold, "Unicode text in an embedded TrueType subset", 780);
            PDF_setfont(p, dejavu, 16);
            PDF_set_text_option(p, "textformat=utf8");
            PDF_show_xy(p, "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
                           "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5", 50, 740);
            PDF_continue_text(p, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                                 "\xD0\xBC\xD0\xB8\xD1\x80");
            PDF_continue_text(p, "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e \xE2\x80\x94 12 \xE2\x82\xAC");

            /* Helvetica has no Greek or Cyrillic: its fallback font fills them in, run by run */
            int mixed = PDF_load_font(p, "Helvetica", 0, "unicode",
                                      "fallbackfonts={{fontname=DejaVuSans encoding=unicode}}");
            PDF_setfont(p, mixed, 14);
            PDF_show_xy(p, "Helvetica with a fallback font: \xCE\xB1\xCE\xB2\xCE\xB3 = "
                           "\xD0\xB0\xD0\xB1\xD0\xB2 \xE2\x86\x92 \xE2\x9C\x93",
                        50, 660);
            PDF_set_text_option(p, "textformat=bytes");
            PDF_setfont(p, helv, 10);
            PDF_show_xy(p, "Greek, Cyrillic and Latin above are set in DejaVu Sans, embedded as a "
                           "subset with glyph-id coding;", 50, 630);
            PDF_continue_text(p, "in the last line DejaVu Sans, the fallback font of Helvetica, "
                                 "supplies the letters and signs Helvetica lacks.");
            PDF_end_page_ext(p, "");
        }

        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "text: error %d in %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
