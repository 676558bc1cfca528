// The text state of every save level of a content stream, the current text options of the
// stream, and the end of an open text object.
#ifndef VELLOX_PDF_TSTATE_H
#define VELLOX_PDF_TSTATE_H

#include "core/pdc_core.h"

struct PDF;
struct pdf_ppt;

// Text state of one save level; the values that must survive save and restore, and the
// text position.
struct pdf_tstate
{
    int glyphinit;
    int ydirflag;
    pdc_uint32 mask;
    pdc_uint32 pcmask;
    int font;
    int textrendering;
    double fontsize;
    double fontsize_pc;
    int fontsizemode;
    double leading;
    double leading_pc;
    double charspacing;
    double charspacing_pc;
    double wordspacing;
    double wordspacing_pc;
    double horizscaling;
    double italicangle;
    int fakebold;
    double textrise;
    double textrise_pc;
    double strokewidth;
    double underlinewidth;
    double underlineposition;
    int decorationabove;
    int posmoved;
    double textx, texty;
    double refx, refy;
    double linestartx;
    double linex, liney;
};
static_assert(std::is_trivially_destructible_v<pdf_tstate>);

// The text options in effect for a content stream. The text output fills in the rest of
// its values; the first slice holds what the text state mirrors.
struct pdf_text_options
{
    pdc_uint32 mask;
    pdc_uint32 pcmask;
    int font;
    double fontsize;
    int textrendering;
    double leading;
    double charspacing;
    double wordspacing;
    double horizscaling;
    double textrise;
    int kerning;
    int overline;
    int strikeout;
    int underline;
    int textformat;
    int charref;
    int escapesequence;
    int glyphcheck;
};
static_assert(std::is_trivially_destructible_v<pdf_text_options>);

// The leading counts as a fraction of the font size by default.
#define PDF_TSTATE_LEADING_BIT 23

// Allocates the per-level text states and the text options of `ppt` when missing, and
// initialises the current level and the options. Raises 1000.
void pdf_init_tstate(PDF *p, pdf_ppt *ppt);
// Frees both; nothing when there are none. Does not raise.
void pdf_cleanup_tstate(PDF *p, pdf_ppt *ppt);
// Marks whether the y-direction dependent operators are up to date for `ppt`.
void pdf_set_tstate_topdown(PDF *p, pdf_ppt *ppt);
// Writes "ET" when a text object is open in the current content stream and closes it;
// otherwise nothing. Raises the output's errors.
void pdf_end_text(PDF *p);

#endif
