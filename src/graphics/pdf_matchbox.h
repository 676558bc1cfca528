// Matchboxes: named rectangles recorded while content is placed, their decoration (fill and
// border) and the queries of PDF_info_matchbox.
#ifndef VELLOX_PDF_MATCHBOX_H
#define VELLOX_PDF_MATCHBOX_H

#include "color/pdf_color.h"
#include "core/pdc_geom.h"

#include <type_traits>

struct PDF;
struct pdc_vtr;
struct pdf_text_options;

#define PDF_MBOX_MAXDASH 12

// Flags of pdf_set_mbox_rect: offsets left out.
#define PDF_MBOX_NOLEFT 0x80
#define PDF_MBOX_NORIGHT 0x100
#define PDF_MBOX_NOBOTTOM 0x200
#define PDF_MBOX_NOTOP 0x400

// Flags of pdf_draw_mbox_rectangle; bits 1, 2, 4, 8 name sides left open with "openrect".
#define PDF_MBOX_STROKE 0x10
#define PDF_MBOX_FILL 0x20
#define PDF_MBOX_SAVE 0x40
#define PDF_MBOX_DRAWALL 0x70

struct pdf_mbox
{
    char *name;
    char *tag; // item option list of the decoration in tagged output, or null
    char *shading; // box-shading option list of the fill, or null
    pdc_rectangle rect;
    pdc_matrix matrix;
    double boxheight[2];
    int boxheight_pc[2];
    double clipping[4];
    int clipping_pc[4];
    int end;
    int createwrapbox;
    double boxwidth;
    int boxwidth_pc;
    double exceedlimit;
    int exceedlimit_pc;
    int innerbox;
    int openrect;
    int gstate;
    pdf_coloropt fillcolor;
    pdf_coloropt strokecolor;
    double borderwidth;
    int linecap;
    int linejoin;
    double dasharray[PDF_MBOX_MAXDASH];
    int dashcount;
    double dashphase;
    double round;
    double doubleoffset;
    int doubleadapt;
    int drawleft, drawbottom, drawright, drawtop;
    double offsetleft;
    int offsetleft_pc;
    double offsetbottom;
    int offsetbottom_pc;
    double offsetright;
    int offsetright_pc;
    double offsettop;
    int offsettop_pc;
    // listing by distinct names: the number of names among the records up to this one;
    // valid while the first record's `ranked` equals the vector's size, its `ranked_names`
    // then counting the names
    int name_rank;
    int ranked;
    int ranked_names;
};
static_assert(std::is_trivially_destructible_v<pdf_mbox>);

// A matchbox parsed from an option list, in the temporary memory of the call (freed with
// it, so an error unwinding the call leaks nothing). Raises the option, colour and tag
// errors, the box-shading option errors and 2100 for a shading outside its scopes.
pdf_mbox *pdf_parse_mbox_optlist(PDF *p, const char *optlist);
// Sets the initial values. Does not raise.
void pdf_init_mbox(pdf_mbox *mbox);
// Frees a parsed matchbox early; null is ignored. Does not raise.
void pdf_delete_mbox(PDF *p, pdf_mbox *mbox);
// Appends an owned copy to `vtr` (created when null); returns the vector. Raises 1000.
pdc_vtr *pdf_new_mboxes(PDF *p, const pdf_mbox *mbox, pdc_vtr *vtr);
// Stores the matrix (null: the current one) and records a named matchbox in the current
// content state. Raises 1000.
void pdf_add_mbox(PDF *p, pdf_mbox *mbox, const pdc_matrix *M);
// With `count`: stores the number of matches and returns null; else the n-th match (from 1)
// or null. A null vector means the current content state's list. Does not raise.
pdf_mbox *pdf_find_mboxes(PDF *p, pdc_vtr *vtr, const char *name, int n, int *count);
// Stores the rectangle with the offsets applied. Does not raise.
void pdf_set_mbox_rect(PDF *p, pdf_mbox *mbox, const pdc_rectangle *r, int flags);
// The extents above and below the baseline for text. Does not raise.
void pdf_get_mbox_boxheight(PDF *p, const pdf_mbox *mbox, const pdf_text_options *to,
                            double *top, double *bottom);
// 1 when a border would be drawn on side 1 left, 2 right, 4 bottom or 8 top. Does not raise.
int pdf_mbox_draw_side(PDF *p, const pdf_mbox *mbox, int side);
// The corners in the current user coordinates, the first repeated. Raises on a singular CTM.
void pdf_mbox_transform(PDF *p, const pdf_mbox *mbox, pdc_vector *pts);
// Draws fill and border into the current content stream. Raises the drawing errors.
void pdf_draw_mbox_rectangle(PDF *p, pdf_mbox *mbox, int flags);

// The clip rectangle of an object of width w and height h; 1 when it differs from
// (0, 0, w, h). Raises 1453 for a degenerate area.
int pdf_fit_mbox_clipping(PDF *p, const pdf_mbox *mbox, double w, double h, pdc_rectangle *r);
// A matchbox name list "name [N | all]": a temporary copy of the name (null for none, "*"
// or empty) and the first and last instance to visit. Raises 1410, 1414 and 1000.
char *pdf_parse_mbox_names(PDF *p, const char *optname, const char *text, int *first,
                           int *last);

// The box width into *value; returns 1 when it was given in percent. Does not raise.
int pdf_get_mbox_value(PDF *p, const pdf_mbox *mbox, double *value);
// The exceed limit into *value; returns 1 when it was given in percent. Does not raise.
int pdf_get_mbox_exceedlimit(PDF *p, const pdf_mbox *mbox, double *value);
// "end", "createwrapbox", "openrect" and "innerbox" as 1.0 or 0.0; any other key 0. Does not
// raise.
double pdf_get_mbox_flag(PDF *p, const pdf_mbox *mbox, const char *key);

double pdf__info_matchbox(PDF *p, const char *boxname, int num, const char *keyword);

#endif
