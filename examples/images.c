/* Images: raw samples and CCITT fax data written as image XObjects and placed in several
 * ways: at their own size, scaled by a resolution, fitted into boxes with every fit method,
 * turned, mirrored, clipped, as a stencil mask painted in a colour, as an inline image, and
 * as the page's thumbnail. The sample files are made by the program itself. Writes images.pdf
 * (and its input files gradient.raw, board.g4 and thumb.raw) into the current directory. */
#include <stdio.h>

#include "vellox.h"

/* A 64 x 32 checkerboard of 8-pixel squares as CCITT Group 4 data. */
static const unsigned char board_g4[] = {
    0x26, 0xa2, 0x99, 0x8a, 0x66, 0x29, 0x98, 0xbf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xe6, 0x62, 0x99, 0x8a, 0x66, 0x29, 0x98, 0xbf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xe4,
    0xd4, 0x53, 0x31, 0x4c, 0xc5, 0x33, 0x17, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfc,
    0xcc, 0x53, 0x31, 0x4c, 0xc5, 0x33, 0x17, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfc, 0x00,
    0x40, 0x04};

static int write_file(const char *name, const unsigned char *data, size_t size)
{
    FILE *fp = fopen(name, "wb");
    if (fp == NULL)
        return 0;
    int ok = fwrite(data, 1, size, fp) == size;
    return fclose(fp) == 0 && ok;
}

/* 96 x 64 RGB: red across, green down, blue constant. */
static int make_gradient(void)
{
    static unsigned char rgb[96 * 64 * 3];
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 96; x++)
        {
            unsigned char *px = rgb + 3 * (y * 96 + x);
            px[0] = (unsigned char) (x * 255 / 95);
            px[1] = (unsigned char) (y * 255 / 63);
            px[2] = 160;
        }
    return write_file("gradient.raw", rgb, sizeof rgb);
}

static int make_thumb(void)
{
    static unsigned char gray[64 * 64];
    for (int i = 0; i < 64 * 64; i++)
        gray[i] = (unsigned char) (((i % 64) / 8 + (i / 64) / 8) % 2 ? 220 : 60);
    return write_file("thumb.raw", gray, sizeof gray);
}

static void label(PDF *p, int font, double x, double y, const char *text)
{
    char opts[64];
    snprintf(opts, sizeof opts, "font=%d fontsize=9", font);
    PDF_fit_textline(p, text, 0, x, y, opts);
}

int main(void)
{
    if (!make_gradient() || !make_thumb() || !write_file("board.g4", board_g4, sizeof board_g4))
    {
        fprintf(stderr, "images: cannot write the sample files\n");
        return 1;
    }
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "images.pdf", 0, "") == -1)
        {
            fprintf(stderr, "images: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Raw and CCITT images");
        PDF_set_info(p, "Creator", "examples/images.c");
        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        int bold = PDF_load_font(p, "Helvetica-Bold", 0, "winansi", "");
        char title[64];
        snprintf(title, sizeof title, "font=%d fontsize=18", bold);
        PDF_fit_textline(p, "Raw and CCITT images", 0, 50, 790, title);

        int grad = PDF_load_image(p, "raw", "gradient.raw", 0,
                                  "width=96 height=64 bpc=8 components=3 interpolate");
        int board = PDF_load_image(p, "ccitt", "board.g4", 0, "width=64 height=32 K=-1");
        int stencil = PDF_load_image(p, "ccitt", "board.g4", 0, "width=64 height=32 K=-1 mask");
        if (grad == -1 || board == -1 || stencil == -1)
        {
            fprintf(stderr, "images: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }

        /* at one unit per pixel, and with a resolution of 144 dpi (half the size) */
        PDF_fit_image(p, grad, 50, 680, "");
        label(p, font, 50, 665, "raw RGB, 1 unit per pixel");
        PDF_fit_image(p, grad, 180, 680, "dpi=144");
        label(p, font, 180, 665, "dpi=144");
        PDF_fit_image(p, board, 280, 680, "scale=2");
        label(p, font, 280, 665, "CCITT G4, scale=2");
        PDF_fit_image(p, board, 430, 680, "scale=2 orientate=west");
        label(p, font, 430, 665, "orientate=west");

        /* every fit method into the same 120 x 60 box */
        const char *methods[] = {"nofit", "clip", "meet", "slice", "entire", "auto"};
        for (int i = 0; i < 6; i++)
        {
            char opts[128];
            double x = 50 + (i % 3) * 170, y = 540 - (i / 3) * 100;
            snprintf(opts, sizeof opts, "boxsize={120 60} fitmethod=%s position=center showborder",
                     methods[i]);
            PDF_fit_image(p, i % 2 ? board : grad, x, y, opts);
            label(p, font, x, y - 14, methods[i]);
        }

        /* turned about the reference point, mirrored, and a stencil painted in a colour */
        PDF_fit_image(p, grad, 110, 260, "rotate=30 scale=0.8");
        label(p, font, 60, 245, "rotate=30");
        PDF_fit_image(p, grad, 230, 260, "scale={-0.8 0.8}");
        label(p, font, 160, 245, "scale={-0.8 0.8}");
        PDF_save(p);
        PDF_setcolor(p, "fill", "rgb", 0.8, 0.1, 0.1, 0);
        PDF_fit_image(p, stencil, 330, 260, "boxsize={128 64} fitmethod=meet");
        PDF_restore(p);
        label(p, font, 330, 245, "CCITT stencil mask in red");

        /* an inline image drawn at the origin of a moved coordinate system */
        PDF_save(p);
        PDF_translate(p, 480, 260);
        PDF_scale(p, 1.5, 1.5);
        PDF_load_image(p, "ccitt", "board.g4", 0, "width=64 height=32 K=-1 inline");
        PDF_restore(p);
        label(p, font, 480, 245, "inline CCITT");

        int thumb = PDF_load_image(p, "raw", "thumb.raw", 0, "width=64 height=64 bpc=8 components=1");
        PDF_add_thumbnail(p, thumb);
        PDF_close_image(p, thumb);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "images: error %d in %s(): %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("images: wrote images.pdf\n");
    return status;
}
