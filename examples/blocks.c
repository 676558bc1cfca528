/* Blocks: a form letter designed once and filled three times. First writes
 * letter_template.pdf, an A4 page with a letterhead and five Blocks made through object-creation
 * containers (the recipient's address and the body as textflows, a date line, a greeting line
 * and a logo); then writes blocks.pdf, three pages on which the template is placed and its
 * Blocks filled with each customer's texts and the logo, an image the program writes first
 * (logo.bmp). Both files go into the current directory. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

#define PAGE_W 595.0
#define PAGE_H 842.0
#define MARGIN 70.0

struct block
{
    const char *name, *subtype;
    double llx, lly, urx, ury;
    const char *props[4]; /* insert option lists of further entries, up to four */
};

struct customer
{
    const char *address, *greeting, *body;
};

/* An 8 x 8 BMP, dark blue fading to light, so the logo has something to show. */
static int write_logo(const char *name)
{
    unsigned char bmp[54 + 8 * 8 * 3];
    memset(bmp, 0, sizeof bmp);
    const unsigned long size = sizeof bmp;
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[2] = (unsigned char)(size & 0xff);
    bmp[3] = (unsigned char)(size >> 8);
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 8;
    bmp[22] = 8;
    bmp[26] = 1;
    bmp[28] = 24;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
        {
            unsigned char *px = bmp + 54 + (y * 8 + x) * 3; /* blue, green, red */
            px[0] = (unsigned char)(120 + 16 * x);
            px[1] = (unsigned char)(30 + 20 * y);
            px[2] = (unsigned char)(20 + 10 * (x + y));
        }
    FILE *fp = fopen(name, "wb");
    if (fp == NULL)
        return 0;
    size_t n = fwrite(bmp, 1, sizeof bmp, fp);
    return fclose(fp) == 0 && n == sizeof bmp;
}

/* A number array container of the four corners. */
static int rect_array(PDF *p, const struct block *b)
{
    char opts[160];
    snprintf(opts, sizeof opts, "containertype=array usage=blocks type=float values={%g %g %g %g}",
             b->llx, b->lly, b->urx, b->ury);
    return PDF_nubo_new(p, opts);
}

/* The template: a letterhead drawn on the page and the Blocks the letters fill. */
static void write_template(PDF *p, const char *file)
{
    const double right = PAGE_W - MARGIN;
    /* the address window of a DL envelope, the date at the right margin on the same height,
     * the greeting above the body, the body down to the footer */
    const double addr_top = PAGE_H - 160;
    const struct block blocks[] = {
        {"logo", "Image", right - 90, PAGE_H - 110, right, PAGE_H - 40, {NULL}},
        {"address", "Text", MARGIN, addr_top - 70, MARGIN + 230, addr_top,
         {"type=boolean key=textflow value=true", "type=float key=fontsize value=11",
          "type=string key=fontname value=Helvetica", NULL}},
        {"date", "Text", right - 150, addr_top - 14, right, addr_top,
         {"type=float key=fontsize value=10", "type=string key=fontname value=Helvetica", NULL}},
        {"greeting", "Text", MARGIN, addr_top - 130, right, addr_top - 112,
         {"type=float key=fontsize value=12", "type=string key=fontname value=Helvetica-Bold",
          NULL}},
        {"body", "Text", MARGIN, 140, right, addr_top - 140,
         {"type=boolean key=textflow value=true", "type=float key=fontsize value=11",
          "type=string key=fontname value=Times-Roman", NULL}},
    };
    if (PDF_begin_document(p, file, 0, "") == -1)
        return;
    PDF_set_info(p, "Creator", "examples/blocks.c");
    int dict = PDF_nubo_new(p, "containertype=dict usage=blocks");
    char opts[256];
    for (size_t i = 0; i < sizeof blocks / sizeof blocks[0]; i++)
    {
        const struct block *b = &blocks[i];
        int bd = PDF_nubo_new(p, "containertype=dict usage=blocks");
        snprintf(opts, sizeof opts, "type=name key=Name value=%s", b->name);
        PDF_nubo_insert(p, bd, opts);
        PDF_nubo_insert(p, bd, "type=name key=Type value=Block");
        snprintf(opts, sizeof opts, "type=name key=Subtype value=%s", b->subtype);
        PDF_nubo_insert(p, bd, opts);
        snprintf(opts, sizeof opts, "type=array key=Rect value=%d", rect_array(p, b));
        PDF_nubo_insert(p, bd, opts);
        for (int k = 0; k < 4 && b->props[k] != NULL; k++)
            PDF_nubo_insert(p, bd, b->props[k]);
        snprintf(opts, sizeof opts, "type=dict key=%s value=%d", b->name, bd);
        PDF_nubo_insert(p, dict, opts);
    }
    snprintf(opts, sizeof opts, "width=%g height=%g blocks=%d", PAGE_W, PAGE_H, dict);
    PDF_begin_page_ext(p, 0, 0, opts);
    int bold = PDF_load_font(p, "Helvetica-Bold", 0, "winansi", "");
    int regular = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    snprintf(opts, sizeof opts, "fontsize=18 font=%d", bold);
    PDF_fit_textline(p, "Vellox Garden Supplies", 0, MARGIN, PAGE_H - 70, opts);
    snprintf(opts, sizeof opts, "fontsize=9 font=%d", regular);
    PDF_fit_textline(p, "12 Orchard Lane, Greenfield", 0, MARGIN, PAGE_H - 86, opts);
    PDF_setlinewidth(p, 0.5);
    PDF_moveto(p, MARGIN, PAGE_H - 120);
    PDF_lineto(p, right, PAGE_H - 120);
    PDF_stroke(p);
    PDF_fit_textline(p, "Vellox Garden Supplies - registered in Greenfield", 0, MARGIN, 60, opts);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

int main(void)
{
    static const struct customer customers[] = {
        {"Ms Ada Fernsby\n3 Willow Court\nNorthbridge",
         "Dear Ms Fernsby,",
         "Thank you for your order of twelve rose bushes. They leave our nursery on Monday and "
         "should reach you within three days. Water them well on arrival and plant them before "
         "the next frost.\n\nWith kind regards from all of us at Vellox Garden Supplies."},
        {"Mr Tomas Ruiz\n88 Harbour Road\nSaltmarsh",
         "Dear Mr Ruiz,",
         "Your greenhouse heater has been repaired and is ready to be collected from our "
         "workshop. We replaced the thermostat free of charge, as it was still under "
         "warranty.\n\nWe look forward to seeing you."},
        {"Dr Priya Nair\nFlat 5, 19 Station Street\nEastwick",
         "Dear Dr Nair,",
         "This is a reminder that your allotment membership ends at the close of the month. "
         "Renewing before then keeps your plot and your discount of ten per cent on seeds and "
         "tools.\n\nWe hope to welcome you for another season."},
    };
    static const char *const dates[] = {"3 March 2027", "4 March 2027", "5 March 2027"};
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (!write_logo("logo.bmp"))
        {
            fprintf(stderr, "blocks: cannot write logo.bmp\n");
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        write_template(p, "letter_template.pdf");
        if (PDF_begin_document(p, "blocks.pdf", 0, "") == -1)
        {
            fprintf(stderr, "blocks: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Creator", "examples/blocks.c");
        int doc = PDF_open_wex_document(p, "letter_template.pdf", 0, "");
        int page = PDF_open_wex_page(p, doc, 1, "");
        int logo = PDF_load_image(p, "auto", "logo.bmp", 0, "");
        for (int i = 0; i < 3; i++)
        {
            const struct customer *c = &customers[i];
            PDF_begin_page_ext(p, PAGE_W, PAGE_H, "");
            PDF_fit_wex_page(p, page, 0, 0, "");
            PDF_fill_imageblock(p, page, "logo", logo, "");
            PDF_fill_textblock(p, page, "address", c->address, 0, "");
            PDF_fill_textblock(p, page, "date", dates[i], 0, "position={100 0}");
            PDF_fill_textblock(p, page, "greeting", c->greeting, 0, "");
            PDF_fill_textblock(p, page, "body", c->body, 0, "alignment=justify");
            PDF_end_page_ext(p, "");
        }
        PDF_close_image(p, logo);
        PDF_close_wex_page(p, page);
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
        printf("blocks: wrote letter_template.pdf and 3 filled letters in blocks.pdf\n");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "blocks: error %d in %s(): %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
