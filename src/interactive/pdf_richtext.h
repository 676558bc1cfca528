// Rich text: the chunks a textflow's formatted text becomes, and the XHTML writer.
#ifndef VELLOX_PDF_RICHTEXT_H
#define VELLOX_PDF_RICHTEXT_H

#include "interactive/pdf_annot.h"

// One piece of text with the formatting in force from it on.
struct pdf_textchunk
{
    int spanchange; // 0 unchanged, 1 back to the paragraph's formatting, 2 a new span
    int newpara;
    int linebreak;
    double textindent, leftmargin, rightmargin;
    double spacebefore, spaceafter;
    double lineheight;
    int textalign; // left 1, center 2, right 3, justify 4, justify-all 6, decimal 7; 0 none
    int font;      // -1 none
    double fontsize;
    double voffset;
    pdf_coloropt color; // type 0: none
    int underline, strikeout; // 1 on
    int tab;
    double tabpos[32];
    int tabalign[32];
    int tabcount;
    const char *text; // not owned
    int textlen;      // bytes
    int unitsize;     // 1 bytes, 2 UTF-16BE units
};
static_assert(std::is_trivially_destructible_v<pdf_textchunk>);

// One conversion, in temporary memory of the call.
struct pdf_richtext
{
    int userunit; // pt 0, mm 1, cm 2, in 3
    const char *unitname;
    int ignorefontname, ignorefontsize;
    int vertalign; // middle 2, bottom 9; 0 none
    double firstlinedist, lastlinedist;
    pdf_textchunk *chunks;
    int nchunks, capchunks;
};
static_assert(std::is_trivially_destructible_v<pdf_richtext>);

// A new record, temporary memory of the call. Raises 1000.
pdf_richtext *pdf_new_richtext(PDF *p);
// A new chunk at the end, with its initial values. Raises 1000.
pdf_textchunk *pdf_new_textchunk(PDF *p, pdf_richtext *rt);
// The XHTML body of the chunks, new heap text owned by the caller. Raises 1000.
char *pdf_create_richtext(PDF *p, pdf_richtext *rt);

#endif
