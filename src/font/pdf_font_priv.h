// The font part's own state in the library object: the font records, the indexes that find
// them by name, the defaults of later loads and the CMaps of CID fonts.
#ifndef VELLOX_PDF_FONT_PRIV_H
#define VELLOX_PDF_FONT_PRIV_H

#include "font/pdf_font.h"

struct pdf_font_state
{
    // font records by handle, null until the first load; their number is p->fonts_number,
    // which the text and SVG parts read as well
    pdc_vtr *fonts;
    int fonts_free;    // no slot below this one is free
    int *t3names;      // Type 3 parents' slots hashed by name (-1 empty), null until used
    int t3names_size;  // entries of t3names, a power of two
    int t3names_count; // entries in use
    int *fontnames;       // slots hashed by the names a request finds them under (-1 empty)
    int fontnames_size;   // entries of fontnames, a power of two
    int fontnames_count;  // entries in use, stale ones included
    int *fonthits;        // scratch of the cache lookup: the slots that can match
    int fonthits_size;
    int fontnames_stale;  // 1: a fallback list changed, the index is rebuilt before use
    pdf_font_options *defaultfontoptions; // null until fonts exist
    fnt_cmapstack *cmapstack; // CMaps of CID fonts, created on first use
    const pdf_font_sources *sources; // set by the top floor (pdf_set_font_sources), null none
    int encoding_written; // 1 once the shared PDFDocEncoding dictionary (PDF::encoding_id) is out
};
static_assert(std::is_trivially_destructible_v<pdf_font_state>);

// The state; raises 1439 in an object made without the font part.
inline pdf_font_state *pdf_font_state_of(PDF *p)
{
    return pdf_required_state(p, p->font_state, "font");
}

#endif
