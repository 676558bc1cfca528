/* svg_pixels: the two halves of compare_svg_pixels.sh.
 *
 *   svg_pixels place SVG PDF MAXPX   places the SVG at its own size on a page of that size and
 *                                    prints the zoom that makes its larger side at most MAXPX
 *                                    (one unit is one point, one pixel at zoom 1)
 *   svg_pixels compare A.ppm B.ppm   prints the share of pixels whose largest channel
 *                                    difference exceeds 80 (1.0 when the sizes differ by more
 *                                    than two pixels), as the pixel tests count it */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellox.h"

static int place(const char *svg, const char *out, double maxpx)
{
    PDF *p = PDF_new();
    int rc = 0;
    if (p == NULL)
        return 1;
    PDF_TRY(p)
    {
        double w, h, z = 1;
        int g;
        PDF_begin_document(p, out, 0, "");
        g = PDF_load_graphics(p, "auto", svg, 0, "");
        w = PDF_info_graphics(p, g, "width", "");
        h = PDF_info_graphics(p, g, "height", "");
        if (w < 1)
            w = 1;
        if (h < 1)
            h = 1;
        if (w > maxpx || h > maxpx)
            z = maxpx / (w > h ? w : h);
        PDF_begin_page_ext(p, w, h, "");
        PDF_fit_graphics(p, g, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        printf("%g\n", z);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "error %d: %s\n", PDF_get_errnum(p), PDF_get_errmsg(p));
        rc = 1;
    }
    PDF_delete(p);
    return rc;
}

static unsigned char *read_ppm(const char *file, int *w, int *h)
{
    FILE *fp = fopen(file, "rb");
    unsigned char *b;
    size_t n;
    int max;
    if (fp == NULL)
        return NULL;
    if (fscanf(fp, "P6 %d %d %d", w, h, &max) != 3 || *w <= 0 || *h <= 0 || *w > 20000 ||
        *h > 20000)
    {
        fclose(fp);
        return NULL;
    }
    fgetc(fp);
    n = (size_t)*w * (size_t)*h * 3;
    b = (unsigned char *)malloc(n);
    if (b != NULL && fread(b, 1, n, fp) != n)
    {
        free(b);
        b = NULL;
    }
    fclose(fp);
    return b;
}

static int compare(const char *fa, const char *fb)
{
    int wa, ha, wb, hb, w, h, x, y, c;
    long bad = 0;
    unsigned char *a = read_ppm(fa, &wa, &ha), *b = read_ppm(fb, &wb, &hb);
    if (a == NULL || b == NULL || abs(wa - wb) > 2 || abs(ha - hb) > 2)
    {
        printf("1.0\n");
        free(a);
        free(b);
        return 0;
    }
    w = wa < wb ? wa : wb;
    h = ha < hb ? ha : hb;
    for (y = 0; y < h; y++)
        for (x = 0; x < w; x++)
        {
            int d = 0;
            for (c = 0; c < 3; c++)
            {
                int e = abs(a[((size_t)y * wa + x) * 3 + c] - b[((size_t)y * wb + x) * 3 + c]);
                if (e > d)
                    d = e;
            }
            bad += d > 80;
        }
    printf("%.6f\n", (double)bad / ((double)w * h));
    free(a);
    free(b);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "place") == 0)
        return place(argv[2], argv[3], atof(argv[4]));
    if (argc == 4 && strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3]);
    fprintf(stderr, "usage: svg_pixels place SVG PDF MAXPX | compare A.ppm B.ppm\n");
    return 2;
}
