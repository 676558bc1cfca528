// Converted text as the text output sees it: client strings turned into the glyphs of a font,
// the text flags that travel with them, their widths and fallback-font runs, the text-line
// result record, and the small Unicode services of the text code.
//
// Converted text is an array of 16-bit values in host order with a count. With n the font's
// number of glyphs:
//   v < n                 a glyph id of the font
//   v == n, c             control marker: c is a control or format character kept in the
//                         text (U+00A0, ZWNJ..RLM, LRE..NNBSP; line breaks for textflow)
//   v == 65535 - k, g     fallback selector: g is a glyph of fallback font k of the font
// A font whose output encoding is cjkcode keeps the client's CMap bytes instead, two per value
// (high byte first); an odd last byte is the high byte of a last value with low byte 0, and
// the byte length says whether that 0 belongs to the text.
#ifndef VELLOX_PDF_TEXTCONV_H
#define VELLOX_PDF_TEXTCONV_H

#include <unicode/uscript.h>

#include "core/pdc_core.h"
#include "core/pdc_geom.h"
#include "core/pdc_keyword.h"

struct PDF;
struct pdf_font;
struct pdf_text_options;
struct pdf_decoration;
struct pdc_option_result;

// ---- text flags -----------------------------------------------------------------------------

#define PDF_TF_EMPTY 0x1          // nothing to place
#define PDF_TF_FAILED 0x2         // conversion failed: null text, count 0
#define PDF_TF_FALLBACK 0x4       // fallback selectors present: measure and place by runs
#define PDF_TF_LINEBREAKS 0x8     // line-break characters become markers (textflow)
#define PDF_TF_NEXTLINE 0x10      // the first run starts on the next line
#define PDF_TF_CODESPLIT 0x20     // the font assigns codes on demand
#define PDF_TF_VOFFSETS 0x40      // vertical glyph offsets present
#define PDF_TF_AUTOSPACE 0x80     // append the space glyph (tagged documents)
#define PDF_TF_LASTRUN 0x100      // last (or only) run of a text
#define PDF_TF_SHADOW 0x200       // shadow copy of a text line
#define PDF_TF_XADVANCE 0x400     // measuring turns xadvancelist into per-glyph adjustments
#define PDF_TF_PLACERUNS 0x800    // the run splitter places instead of measuring
#define PDF_TF_LAYOUTOWNED 0x1000 // a layout result must be released
#define PDF_TF_MEASURE 0x2000     // measuring only; failed conversions warn
#define PDF_TF_VERTICAL 0x4000    // measure and place vertically whatever the font
#define PDF_TF_LOGICAL 0x8000     // stop after conversion and shaping
#define PDF_TF_KEEPADVANCES 0x10000
#define PDF_TF_PATHSTART 0x20000
#define PDF_TF_SOFTHYPHEN 0x40000  // the text ends with U+00AD
#define PDF_TF_NOMARKERS 0x80000   // every character becomes a glyph
#define PDF_TF_ACTUALTEXT 0x100000 // glyphs do not reproduce the text one to one
#define PDF_TF_NORESULT 0x200000
#define PDF_TF_EXTENTONLY 0x400000 // measuring for the size alone: the conversion counts nothing

// Value of a fallback selector for fallback font k, and back.
#define PDF_FALLBACK_SELECTOR(k) (65535 - (k))
#define PDF_FALLBACK_INDEX(v) (65535 - (v))

// ---- the text-line result record -------------------------------------------------------------

// Characters counted per Unicode script code; every code ICU knows has its counter.
#define PDF_SCRIPT_COUNT USCRIPT_CODE_LIMIT

struct pdf_fitres
{
    pdc_uint32 flags;
    int raiseerrors;
    double textwidth, textheight;
    double objectwidth, objectheight;
    double fitscalex, fitscaley;
    double startx, starty;
    double endx, endy;
    double writingdirx, writingdiry;
    double perpendiculardirx, perpendiculardiry;
    pdc_vector corners[5]; // the fifth repeats the first: a closed polyline
    double scalex, scaley;
    double angle;
    double width, height;
    double outerwidth, outerheight;
    double ascender, capheight, xheight, descender;
    double pathlength;
    int replacedchars;
    int unknownchars;
    int righttoleft;
    int scriptcounts[PDF_SCRIPT_COUNT];
    pdc_ushort *pathglyphs; // measured line: its glyphs (not owned) and count; on a path, options
    int npathglyphs;
    void *pathoptions;
};
static_assert(std::is_trivially_destructible_v<pdf_fitres>);

// Sets flags to PDF_TF_MEASURE, raiseerrors from the record's textwarning (1 without record)
// and zeroes the counters, width, height and path fields. Does not raise.
void pdf_init_fitres(const pdf_text_options *to, pdf_fitres *fr);
// The bounding rectangle of the corners transformed by `m` (the inverse of the current matrix
// when null); the record is left as it is. Raises 1914 for a singular current matrix.
void pdf_get_fitres_bbox(PDF *p, const pdf_fitres *fr, const pdc_matrix *m, pdc_rectangle *rect);
// The script codes with a count, most frequent first, then ascending; common, inherited and
// Latin are left out. `codes` holds PDF_SCRIPT_COUNT entries. Does not raise.
int pdf_get_script_order(const int *scriptcounts, int *codes);
// The ordered script names separated by spaces (" " for none) as a temporary API string;
// returns its index. Raises 1000.
int pdf_get_scriptlist(PDF *p, const int *scriptcounts);

struct pdf_lean_byte;

// ---- conversion ------------------------------------------------------------------------------

// The text part's state in the library object (text/pdf_textconv_priv.h) with its scratch
// strings: made by its row, once however often the row registers (raises 1000); freed by the
// row's last cleanup, after the Unicode set (does not raise).
void pdf_create_text_state(PDF *p);
void pdf_delete_text_state(PDF *p);
// The scratch text no longer holds the bytes of a cjkcode conversion. Does not raise.
void pdf_forget_cjkcode(PDF *p);

// The effective text format of `len` bytes for a font of code size `codesize` and the record's
// text format; *bom (when given) becomes 1 when a byte-order mark decided it. Does not raise.
int pdf_get_textstring_format(int codesize, const pdc_byte *text, int len, int textformat,
                              int *bom);

// Converts `len` bytes of client text for the record's font. The result (*gtext, *ngtext)
// lives in the library object's scratch string until the next conversion. Returns the text
// flags; PDF_TF_FAILED with null and 0 when it failed and `raise` is 0 (a warning with
// PDF_TF_MEASURE in `convflags`). Raises with `raise` 1: 1500, 2564, 2590, 2591, 3345, 7105
// and the format converter's errors.
int pdf_convert_textstring(PDF *p, const pdc_byte *text, int len, int convflags,
                           pdf_text_options *to, pdf_fitres *stats, pdc_ushort **gtext, int *ngtext,
                           int raise);

// Maps `nunits` UTF-16 units (temporary memory, freed here on success) to glyphs of the
// record's font; results and failures as pdf_convert_textstring.
int pdf_convert_unicode_text(PDF *p, pdc_ushort *utext, int nunits, pdf_text_options *to,
                             pdf_fitres *stats, pdc_ushort **gtext, int *ngtext, int convflags,
                             int raise);

// The converted text back as UTF-16 units in a scratch string valid until the next call; *n
// goes in as the count of values and comes back as the count of units. Raises 1000.
const pdc_ushort *pdf_get_text_unicodes(PDF *p, pdf_font *font, const pdc_ushort *gtext, int *n);

// Warns 2230 when `n` converted glyphs of text without shaping hold right-to-left characters,
// which then stand in the order given. Returns whether it warned. Raises 1000.
bool pdf_warn_unshaped_rtl(PDF *p, const pdf_text_options *to, const pdc_ushort *gtext, int n);
// The same for a character of such text: warns 2230 when `u` is written right to left.
// Does not raise.
bool pdf_warn_unshaped_rtl_char(PDF *p, int u);

// The Unicode text of the last conversion that keeps one (ActualText), or null; its count of
// units in *n. Valid until the next conversion. Does not raise.
const pdc_ushort *pdf_get_actualtext_unicodes(PDF *p, int *n);

// Up to PDC_GLYPH_SEQ_LIMIT approximate stand-ins for `u` that the font has, with their
// glyphs; their number, 0 for none. Raises only the CMap load errors of a CMap font.
int pdf_get_alternative_codes(PDF *p, pdf_font *font, int u, pdc_ushort *uvs, pdc_ushort *gids);

// 1 when the font's converted text keeps the client's CMap bytes (output encoding cjkcode, or
// a CMap font whose CMap is not a Unicode one). Does not raise.
int pdf_font_keeps_cmap_codes(const pdf_font *font);

// The glyph of Unicode value `u` in the font, 0 for none. With `pending` the message 2590 (or
// 2591) is stored for a missing glyph. Raises 1000 and the CMap load errors.
pdc_ushort pdf_text_unicode2glyph(PDF *p, pdf_font *font, int u, int pending);
// The Unicode value of glyph (or CID) `g` of the font, -1 when unknown. Does not raise.
int pdf_text_glyph2unicode(PDF *p, pdf_font *font, int g);

// The glyphs, widths and literal codes of the 256 bytes of an 8-bit font, glyph 0 for bytes
// whose character needs the full mapping (controls, markers, soft hyphen, no coded glyph of
// its own). Made once per font; null for a font without an encoding vector and code tables.
// Does not raise.
const pdf_lean_byte *pdf_plain_byte_glyphs(PDF *p, pdf_font *font);

// The glyphs of pdf_plain_byte_glyphs when `len` bytes of client text in the record's font
// and text format are plain 8-bit codes that every conversion maps byte by byte: through the
// font's encoding vector (its Unicode values in *codes, borrowed) to the glyph a byte's entry
// gives, or to the control marker of its character; no reference, escape sequence, forced
// character, vertical form, normalisation, substitution or trace of the conversion applies.
// Null (and *codes null) otherwise. Does not raise.
const pdf_lean_byte *pdf_plain_text_glyphs(PDF *p, const pdf_text_options *to,
                                           const pdc_byte *text, int len, const pdc_ushort **codes);

// ---- fallback fonts --------------------------------------------------------------------------

// The fallback fonts of a font are pdf_fallbackfont records of its master font, read
// through pdf_get_fallback_fonts (font/pdf_font.h).

// ---- widths ----------------------------------------------------------------------------------

// Width of text[first..last] in the record's font and size, in user units; for vertical writing
// the height goes to *height (0 otherwise; height may be null). xadvancelist[k] belongs to the
// k-th glyph measured in the range (markers and selectors are not glyphs): a caller measuring a
// range inside a text shifts the list by pdf_count_text_glyphs. With PDF_TF_XADVANCE the list
// is rewritten in place (it must be the caller's writable copy). Raises only the CMap load
// errors of a cjkcode font whose CMap was not read yet.
double pdf_calculate_textwidth(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                               pdf_text_options *to, double *height);
// Splits text[first..last] into runs of one font; measures them (sum of widths and heights) or,
// with PDF_TF_PLACERUNS, places each through pdf_place_text and returns 0. Raises what
// placement raises.
double pdf_process_fallback_runs(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                                 pdf_text_options *to, const pdf_decoration *const *decor,
                                 double *height);
// For a value at or above the font's glyph count: 1 to skip it, 0 to measure it. A marker moves
// *index to its character; a no-break space becomes the font's glyph for it (0). The entry at
// *index must not be the last of the text (a pair needs its second value). Does not raise.
int pdf_check_marker_code(const pdf_font *font, const pdc_ushort *text, int *index,
                          pdc_ushort *value);
// Number of glyphs (measured entries) in text[0..end) for the font. Does not raise.
int pdf_count_text_glyphs(const pdf_font *font, const pdc_ushort *text, int end);
// Width of `nglyphs` horizontal glyphs whose widths sum to `sum` thousandths, with character
// spacing, in the record's size and scaling. Does not raise.
double pdf_plain_text_width(const pdf_text_options *to, long sum, int nglyphs);
// Width of one 16-bit value. Does not raise.
double pdf_get_char_width(PDF *p, pdc_ushort code, pdf_text_options *to);
// The width less the spacing after the last character. Does not raise.
double pdf_remove_last_charspacing(double width, const pdf_text_options *to);
// Kerning of the pair in user units (full font size). Does not raise.
double pdf_get_kerning_width(PDF *p, pdc_ushort g1, pdc_ushort g2, const pdf_text_options *to);

// ---- Unicode services ------------------------------------------------------------------------

// Normalisation forms of the option "normalize".
constexpr pdc_keyword_entry pdf_normalize_keylist[] = {{"none", 1}, {"nfd", 2},  {"nfkd", 3},
                                                       {"nfc", 4},  {"nfkc", 5}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_normalize_keylist));

#define PDF_NORMALIZE_NONE 1

// The text normalised by form `form` as temporary memory, its length in *outlen; null when
// there is nothing to do or normalisation failed (warning 2257). Raises 1000.
pdc_ushort *pdf_normalize_text(PDF *p, const pdc_ushort *text, size_t len, int form,
                               size_t *outlen);
// Reads "normalize" from a parse result into *form; untouched without the option. Raises 1414.
void pdf_get_normalize_option(PDF *p, pdc_option_result *res, int *form);
// Checks the language and country of a locale; both parts go to 32-byte buffers. Raises 2255,
// 2256.
void pdf_check_locale(PDF *p, const char *locale, char *language, char *country);
// Nonzero for control, private-use and unassigned code points. Raises 2583, 1968.
int pdf_is_unusable_unicode(PDF *p, int u);
// Closes the cached set of unusable code points. Does not raise.
void pdf_cleanup_unicode_set(PDF *p);
// The ICU script code of a code point, in 0 .. PDF_SCRIPT_COUNT - 1 (0 for values out of
// range). Does not raise.
int pdf_get_unicode_script(int u);

#endif
