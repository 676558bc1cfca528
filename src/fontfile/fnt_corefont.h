// Built-in metrics of the 14 standard fonts and the standard CJK fonts, and the name
// questions about the standard fonts.
#ifndef VELLOX_FNT_COREFONT_H
#define VELLOX_FNT_COREFONT_H

#include "fontfile/fnt_font.h"

// The glyph tables of one standard font (shared, static).
struct fnt_corefont_glyphs
{
    int numglyphs;
    const pdc_ushort *widths;
    const int *unicodes;
    const pdc_byte *codes; // built-in encoding (Symbol, ZapfDingbats), else NULL
    const fnt_kernpair *kernpairs;
    int numkernpairs;
};

// A standard CJK font's /W array contents in four pieces.
struct fnt_cid_width_row
{
    const char *name;
    const char *pieces[4];
};

#define FNT_NUM_CORE_FONTS 14
#define FNT_NUM_CID_FONTS 20

extern const pdc_keyword_entry fnt_base14_names[];
extern const pdc_keyword_entry fnt_abb_base14_names[];
extern const pdc_keyword_entry fnt_alt_base14_names[];
extern const fnt_font_metric *const fnt_corefont_metrics[FNT_NUM_CORE_FONTS];
extern const fnt_corefont_glyphs fnt_corefont_glyphtab[FNT_NUM_CORE_FONTS];
extern const fnt_font_metric fnt_cid_metrics[FNT_NUM_CID_FONTS];
extern const fnt_cid_width_row fnt_cid_width_arrays[FNT_NUM_CID_FONTS];

// None of the name lookups raises.
int fnt_is_base14_fontname(const char *name);
int fnt_is_alt_base14_fontname(const char *name);
const char *fnt_get_base14_stdname(const char *name);
const char *fnt_get_base14_fontname(const char *name);

// Fills the record from the built-in data of the standard font of exactly that name: 1,
// or 0 with the record unchanged. The glyph tables stay shared (their bits clear). Raises 1000.
int fnt_get_core_metrics(fnt_font *font, const char *name, int kerning);
// Copies only the descriptor values (with an owned copy of the name). Raises 1000.
int fnt_get_core_metric_values(fnt_font *font, const char *name);
// The stored collection (negative for the two Heisei fonts), 0 for other names.
int fnt_get_cid_metrics(const char *name);
int fnt_get_cid_metric_values(fnt_font *font, const char *name);
// Sets the record up as the standard CJK font of that name with a width per CID: 1, or 0.
// Raises 1000.
int fnt_init_cid_font(fnt_font *font, const char *name);
// The four width pieces of the record's font, or NULL.
const char *const *fnt_get_cid_widths(const fnt_font *font);
void fnt_parse_cid_widths(fnt_font *font);
#endif
