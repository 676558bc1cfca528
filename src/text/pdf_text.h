// Text output as other subsystems see it: the text state of every save level, the
// text-option record, the value codes of the text parameters, the text object with its
// text-state operators, placement, decorations and the show family.
#ifndef VELLOX_PDF_TEXT_H
#define VELLOX_PDF_TEXT_H

#include <math.h>

#include "color/pdf_color.h"
#include "core/pdc_core.h"
#include "core/pdc_keyword.h"
#include "core/pdc_print.h"

struct PDF;
struct pdf_ppt;
struct pdf_font;
struct pdc_option_result;

// Save levels of one content stream (the graphics state enforces the limit).
#define PDF_TEXT_SAVE_LEVELS 40

// Set-mask bits of pdf_text_options.mask (also pcmask and fontmask);
// a value code below 32 is the bit number of its value.
enum pdf_text_bit
{
    to_charspacing = 0,
    to_fillcolor = 1,
    to_font = 2,
    to_fontsize = 3,
    to_fontsize_st = 4, // set together with to_fontsize
    to_horizscaling = 6,
    to_italicangle = 7,
    to_fakebold = 8,
    to_decorationabove = 9,
    to_kerning = 10,
    to_shaping = 11,
    to_script = 12,
    to_language = 13,
    to_overline = 14,
    to_strikeout = 15,
    to_strokecolor = 16,
    to_strokewidth = 17,
    to_dasharray = 18,
    to_blockbit = 19, // used by Blocks
    to_textformat = 20,
    to_textrendering = 21,
    to_textrise = 22,
    to_leading = 23,
    to_underline = 24,
    to_wordspacing = 25,
    to_underlinewidth = 26,
    to_underlineposition = 27,
    to_gstate = 28,
    to_charref = 29,
    to_escapesequence = 30,
    to_glyphcheck = 31,
    // value codes beyond the mask: the text position (get only)
    to_textx = 33,
    to_texty = 34
};

#define PDF_TO_BIT(b) (1u << (b))

// Markers of values that are not known yet or automatic.
#define PDF_FONTSIZE_UNSET (-1e18)
#define PDF_UNDERLINEPOS_AUTO 1000000.0

// Keyword codes of the fontsize dimensions.
#define PDF_FONTSIZE_AUTO 0
#define PDF_FONTSIZE_XHEIGHT (-60000)
#define PDF_FONTSIZE_CAPHEIGHT (-40000)
#define PDF_FONTSIZE_ASCENDER (-30000)
#define PDF_FONTSIZE_BODYHEIGHT (-20000)

// Glyph-check modes.
#define PDF_GLYPHCHECK_NONE 0
#define PDF_GLYPHCHECK_ERROR (-1)
#define PDF_GLYPHCHECK_REPLACE (-2)

// 96 bits of OpenType features: bit n = feature code n; bit 0 = settings changed; bit 84 =
// the option "features" was given.
struct pdf_featureset
{
    pdc_uint32 w[3];
};

#define PDF_FEATURE_VERT 79
#define PDF_FEATURE_GIVEN 84

// Everything that decides how a text looks. One inside the text state of every save level
// (the page's current values are those of the current level) and one inside every text-line,
// textflow, table-cell and Block option record. Strings and lists it points to belong to the
// parse result or are static.
struct pdf_text_options
{
    double charspacing;
    double charspacing_pc;
    pdf_coloropt fillcolor;
    int font;        // -1 none
    double fontsize; // PDF_FONTSIZE_UNSET: not known yet
    double fontsize_pc;
    int fontsizemode; // PDF_FONTSIZE_* keyword code
    int textwarning;
    double horizscaling; // factor, 1.0 = 100 %
    double italicangle;
    int fakebold;
    double fakeboldwidth; // computed: 0.04 x fontsize with simulated bold
    int decorationabove;
    int kerning;
    int shaping;
    pdf_featureset featureset;
    int scriptcode;
    int language;
    int normalize; // -1 not set
    pdc_uint32 mask;
    pdc_uint32 pcmask;
    pdc_uint32 fontmask;
    int overline;
    int strikeout;
    pdf_coloropt strokecolor;
    double strokewidth; // 0 automatic; with its pcmask bit a fraction of the font size
    double dasharray[2];
    const char *text;
    int textlen;
    int textformat; // pdc_text_format
    int textrendering;
    double textrise;
    double textrise_pc;
    double leading;
    double leading_pc;
    int underline;
    double wordspacing;
    double wordspacing_pc;
    double underlinewidth;      // 0 automatic
    double underlineposition;   // PDF_UNDERLINEPOS_AUTO: automatic
    int gstate;                 // -1 none
    const double *xadvancelist; // one advance per glyph, user units; not owned
    int nxadvancelist;
    const double *advancelist; // vertical offsets of shaped glyphs, thousandths; not owned
    int nadvancelist;
    double leadoffset; // shaped text: x offset of the first glyph from its pen, thousandths
    const char *link;
    const char *linktype; // "URI", "GoTo" or "GoToR"
    int charref;
    int escapesequence;
    int glyphcheck;               // PDF_GLYPHCHECK_*
    pdc_ushort tagtrailinghyphen; // 0 none
    int actualtext;
};
static_assert(std::is_trivially_destructible_v<pdf_text_options>);

// Where the text of a save level stands, and what its text objects wrote already.
struct pdf_textpos
{
    int glyphinit; // -1 normal, 0 first text of a Type 3 glyph (write all), 1 written
    int ydirflag;  // 0: Tf and Tz must be written again for the y direction
    int posmoved;  // the position was set; the next text needs Td or Tm
    double textx, texty;
    double refx, refy;   // line origin current when the position was last set
    double linestartx;   // where continue_text begins the next line
    double linex, liney; // origin of the last positioning operator in the open text object
};

// Text state of one save level: its text options, the only record of the page's current
// text values, and its position. A save keeps a copy of the level; a restore brings back
// the values the PDF text state holds (font, size, spacing, scaling, rise, rendering, slant,
// bold, decoration metrics, with their percentage and pending marks) and the position, while
// the other options (decorations on or off, colours, kerning, text format ...) stay.
struct pdf_tstate : pdf_text_options, pdf_textpos
{
};
static_assert(std::is_trivially_destructible_v<pdf_tstate>);

// Flags of pdf_parse_text_optlist.
#define PDF_TOPT_SETTEXTOPTION 4 // PDF_set_text_option: read leading, not glyphwarning
#define PDF_TOPT_LINKS 8         // read weblink, locallink and pdflink
// Flag of pdf_calculate_text_options and pdf_set_text_options.
#define PDF_TOPT_MARK 4 // mark recomputed values / also apply the leading

constexpr pdc_keyword_entry pdf_glyphcheck_text_keylist[] = {{"none", PDF_GLYPHCHECK_NONE},
                                                             {"error", PDF_GLYPHCHECK_ERROR},
                                                             {"replace", PDF_GLYPHCHECK_REPLACE},
                                                             {nullptr, 0}};
constexpr pdc_keyword_entry pdf_fontsize_keylist[] = {{"auto", PDF_FONTSIZE_AUTO},
                                                      {"xheight", PDF_FONTSIZE_XHEIGHT},
                                                      {"capheight", PDF_FONTSIZE_CAPHEIGHT},
                                                      {"ascender", PDF_FONTSIZE_ASCENDER},
                                                      {"bodyheight", PDF_FONTSIZE_BODYHEIGHT},
                                                      {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_glyphcheck_text_keylist) &&
              pdc_keytable_ok(pdf_fontsize_keylist));
constexpr pdc_keyword_entry pdf_text_charname_keylist[] = {{"none", 0}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_text_dasharray_keylist[] = {{"none", 2147483647}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_text_auto0_keylist[] = {{"auto", 0}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_text_ulpos_keylist[] = {{"auto", 1000000}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_text_charname_keylist) &&
              pdc_keytable_ok(pdf_text_dasharray_keylist) &&
              pdc_keytable_ok(pdf_text_auto0_keylist) && pdc_keytable_ok(pdf_text_ulpos_keylist));

// The option rows every text call shares (set_text_option, fit_textline), in table order;
// needs pdf_textformat_keylist in scope.
#define PDF_TEXT_OPTION_ROWS                                                                       \
    {"inittextstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                             \
        {"tagtrailinghyphen", pdc_unicharlist, 0, 1, 1, 0.0, 65535.0,                              \
         pdf_text_charname_keylist, 0},                                                            \
        {"charspacing", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1,                                    \
         -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},                                   \
        {"charref", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"normalize", pdc_stringlist, 0, 1, 1, 0.0, 5.0, nullptr, 0},                              \
        {"dasharray", pdc_scalarlist, 0, 1, 2, 0.0,                                                \
         PDC_FTOA_PDF_MAXVAL, pdf_text_dasharray_keylist, 0},                                      \
        {"decorationabove", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                       \
        {"escapesequence", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                        \
        {"fakebold", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                              \
        {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},                            \
        {"font", pdc_fonthandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                   \
        {"fontsize", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_KEYWORDFIRST, 1, 2,               \
         -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, pdf_fontsize_keylist, 0},                      \
        {"glyphcheck", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_glyphcheck_text_keylist, 0},        \
        {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"horizscaling", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1,                                   \
         -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},                                   \
        {"italicangle", pdc_scalarlist, 0, 1, 1, -89.99, 89.99, nullptr, 0},                       \
        {"kerning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"overline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                              \
        {"strikeout", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                             \
        {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},                          \
        {"strokewidth", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL,          \
         pdf_text_auto0_keylist, 0},                                                               \
        {"textformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_textformat_keylist, 0},             \
        {"textrendering", pdc_integerlist, 0, 1, 1, 0.0, 7.0, nullptr, 0},                         \
        {"textrise", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1,                                       \
         -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},                                   \
        {"underline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                             \
        {"underlineposition", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1,                              \
         -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, pdf_text_ulpos_keylist, 0},                    \
        {"underlinewidth", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL,       \
         pdf_text_auto0_keylist, 0},                                                               \
        {"wordspacing", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1,                                    \
         -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0}

// The shaping rows that text lines and textflows add to PDF_TEXT_OPTION_ROWS.
#define PDF_TEXT_SHAPING_OPTION_ROWS                                                               \
    {"glyphwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                              \
        {"shaping", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"features", pdc_stringlist, 0, 0, 200, 1.0, 6.0, nullptr, 0},                             \
        {"script", pdc_stringlist, 0, 1, 1, 1.0, 32.0, nullptr, 0},                                \
        {"language", pdc_stringlist, 0, 1, 1, 0.0, 5.0, nullptr, 0}

// ---- text state --------------------------------------------------------------------------------

// Allocates the per-level text states of `ppt` when missing and initialises the current
// level. Raises 1000.
void pdf_init_tstate(PDF *p, pdf_ppt *ppt);
// Frees them; nothing when there are none. Does not raise.
void pdf_cleanup_tstate(PDF *p, pdf_ppt *ppt);
// Keeps a copy of the current level's record (before the level rises). Does not raise.
void pdf_save_tstate(PDF *p);
// After the level dropped: the current record takes the level's values and position back from
// its copy. Does not raise.
void pdf_restore_tstate(PDF *p);
// A closed font leaves the text state of every level of the current content: text then finds
// no font set. Does not raise.
void pdf_forget_text_font(PDF *p, int slot);
// Resets the current level to the PDF defaults and writes the reset when needed. Raises the
// output's errors.
void pdf_reinit_tstate(PDF *p);
// Marks whether the y-direction dependent operators are up to date for `ppt`. Does not raise.
void pdf_set_tstate_topdown(PDF *p, pdf_ppt *ppt);
// Sets one value of the current level by its code (pdf_text_bit): the way of the parameters,
// PDF_setfont and the placement. The value replaces a percentage an option left, and is due
// in the content when it changed. Raises 1101, 1106, 1107, 1109, 1118.
void pdf_set_tstate(PDF *p, double value, int code);
// One value by its code; 0 for codes without a value or without a content state. Does not
// raise.
double pdf_get_tstate(PDF *p, int code);
// PDF_setfont: font and size. Raises as pdf_set_tstate.
void pdf__setfont(PDF *p, int font, double fontsize);
// Puts back the page's text options a call saved before it applied `used` (a text line
// without q/Q): every value `used` changed is written again before the next text. Raises as
// pdf_set_text_options.
void pdf_restore_text_options(PDF *p, pdf_text_options *saved, const pdf_text_options *used);
// Refuses a font size the content writer cannot give as it is measured: 1101 (and what
// pdc_check_number raises).
void pdf_check_fontsize(PDF *p, double fontsize);
// The text position; the positioning operator follows with the next text. Raises 1111, 1113.
void pdf__set_text_pos(PDF *p, double x, double y);
// A text position from the client: one a PDF number holds, beyond it 1107 or 1109 (where a
// line of text ends is the writer's to clamp).
void pdf_check_text_pos(PDF *p, double x, double y);
// Fake-bold width of a record from its font and size. Does not raise.
void pdf_calc_fakeboldwidth(PDF *p, pdf_text_options *to);
// The same for a record whose font the caller has at hand (a valid one). Does not raise.
void pdf_calc_font_fakeboldwidth(const pdf_font *font, pdf_text_options *to);
// Adds to the record's mask what a change of font, fakebold or size makes due. Does not raise.
void pdf_check_font_change(PDF *p, int oldfont, int oldfakebold, double oldsize,
                           pdf_text_options *to);
// Marks the current content as containing transparency when the font uses it. Raises 1926.
void pdf_check_font_transparency(PDF *p, int font);
// Clears both advance lists of a record. Does not raise.
void pdf_clear_advancelists(pdf_text_options *to);
// The current level's text options, null without a content state; the record stays the same
// across save and restore. Does not raise.
pdf_text_options *pdf_current_text_options(PDF *p);

// ---- the text keys of the parameter calls ----------------------------------------------------

// 1 when the parameter row was a text key and is done; 0 lets the parameter code go on (also
// for kerning, charref, escapesequence, textformat and glyphcheck, which stay global settings
// too). Raise as pdf_set_tstate, 1104 and 1202.
int pdf_set_text_parameter(PDF *p, const char *key, int row, const char *value);
int pdf_set_text_value(PDF *p, const char *key, int row, double value);
// The text of a text key (a constant), null for other rows or when the global setting answers.
// Does not raise.
const char *pdf_get_text_parameter(PDF *p, int row, int modifier);
// 1 with *value set for a numeric text key. Does not raise.
int pdf_get_text_value(PDF *p, int row, double *value);

// ---- text options ------------------------------------------------------------------------------

// The option table of PDF_set_text_option.
extern const struct pdc_option_def pdf_simple_text_options[];

// Every field to its default, with the library's global settings. Does not raise.
void pdf_init_text_options(PDF *p, pdf_text_options *to);
// Marks the options whose defaults a reset applies. Does not raise.
void pdf_set_text_options_mask(pdf_text_options *to);
// Copies the text options of a parse result into the record. Raises 1118, 1414 and the
// colour-option errors.
void pdf_parse_text_optlist(PDF *p, pdf_text_options *to, pdc_option_result *res, int flags);
// Fills the feature set from feature names ("_none", "noliga"). Raises 1414.
void pdf_parse_features_option(PDF *p, pdf_text_options *to, char **names, int count);
// Reads "fontsize" for callers outside the record; returns the number of values found.
// Raises 1118, and 1107 when the font metric that the keyword measures is not positive.
int pdf_get_fontsize_option(PDF *p, int font, pdc_option_result *res, double *size);
// The absolute font size and the size-relative values; 1 when the size was raised to
// minsize. Raises 2239, and 1107 for a font metric that is not positive.
int pdf_calculate_text_options(PDF *p, pdf_text_options *to, int force, double scale,
                               double minsize, double refsize, int flags);
// Applies a record to the current level's text state: the way of PDF_set_text_option and of
// the calls that place text with a record of their own. A given value equal to the level's
// (and not due) drops out of the record's mask; the level takes the record's marks of
// percentages and due values. Raises 1118 and the graphics-state errors.
void pdf_set_text_options(PDF *p, pdf_text_options *to, int flags);
// PDF_set_text_option. Raises the option errors.
void pdf__set_text_option(PDF *p, const char *optlist);

// ---- text objects and operators ----------------------------------------------------------------

// Opens a text object when none is open and writes the due text-state operators. Raises the
// output's errors.
void pdf_begin_text(PDF *p);
// The same for the content state `ppt`, the current one.
void pdf_begin_text_in(PDF *p, struct pdf_ppt *ppt);
// Writes "ET" when a text object is open in the current content stream and closes it;
// otherwise nothing. Raises the output's errors.
void pdf_end_text(PDF *p);
// Shows `len` bytes with the flags of the show family (PDF_TF_NEXTLINE) the lean way when
// nothing asks for more than their glyphs' widths and codes; returns false without any
// effect when the general way must run. Raises what placement raises.
bool pdf_show_plain_text(PDF *p, pdf_text_options *to, const pdc_byte *text, int len, int flags);

// Writes text[first..last], glyphs of a font with one code byte per glyph from its code
// tables, as the general placement writes a text without client advances or slant: the move
// to (x, y) (`linefeed` and `flags` as for pdf_move_text_position), then one string or, with
// word spacing of `wsadjust` thousandths or with `kerning` and a kerned pair, a TJ array that
// moves by them after every space glyph and between the glyphs of a pair. Leaves the text
// position to the caller. Returns false, with nothing written, where the general writer must
// run. Raises the output's errors.
bool pdf_put_lean_glyphs(PDF *p, pdf_font *font, const pdc_ushort *text, int first, int last,
                         double x, double y, double linefeed, int flags, double wsadjust,
                         bool kerning);

// The width table of the font of `to` when its glyphs measure plainly: horizontal, without
// kerning, client advances or a fixed width. pdf_calculate_textwidth of n entries, all of them
// glyphs of the font, whose table widths sum to `sum` and which hold k space glyphs is then
// pdf_plain_spaced_width(to, sum, n, k). Sets the simulated-bold width of `to` as measuring
// does. Null when the glyphs need more. Does not raise.
const pdc_ushort *pdf_plain_width_table(PDF *p, pdf_text_options *to);
// As pdf_plain_width_table for a font whose glyphs measure so but for the kerning of their
// pairs, which `to` asks: the sum is then that of the table widths and of the kerning amounts
// of each two adjacent entries (fnt_kernvalue). Null otherwise. Does not raise.
const pdc_ushort *pdf_kerned_width_table(PDF *p, pdf_text_options *to);

// Spacing and sizes below this are none.
#define PDF_SMALL 1e-6

// Width (and in `height` the height) of c glyphs with k spaces among them whose widths, or for
// vertical text heights, sum to W and H thousandths: spacing added, scaled to the size; from
// the spacing and scaling values alone (a caller that adjusts them needs no copy of the whole
// record). Does not raise.
inline double pdf_scale_spaced_width(double fontsize, double fakeboldwidth, double charspacing,
                                     double wordspacing, double horizscaling, double W, double H,
                                     int c, int k, bool vertical, double *height)
{
    double s = (fontsize - fakeboldwidth) / 1000.0;
    double e = charspacing + fakeboldwidth;
    double spacing = 0;
    if (fabs(s) > PDF_SMALL)
    {
        if (fabs(e) > PDF_SMALL)
            spacing += c * e / s;
        if (fabs(wordspacing) > PDF_SMALL)
            spacing += k * wordspacing / s;
    }
    if (vertical)
        H += spacing;
    else
    {
        W += spacing;
        H = 0;
    }
    if (height != nullptr)
        *height = H * s;
    return W * s * horizscaling;
}
// The same from the record `to`. Does not raise.
inline double pdf_scale_text_width(const pdf_text_options *to, double W, double H, int c,
                                   int k, bool vertical, double *height)
{
    return pdf_scale_spaced_width(to->fontsize, to->fakeboldwidth, to->charspacing,
                                  to->wordspacing, to->horizscaling, W, H, c, k, vertical,
                                  height);
}
// See pdf_plain_width_table; inline, since the fitting of textflows asks it for every word.
// Does not raise.
inline double pdf_plain_spaced_width(const pdf_text_options *to, long sum, int nglyphs,
                                     int nspaces)
{
    return pdf_scale_text_width(to, (double)sum, 0, nglyphs,
                                fabs(to->wordspacing) > PDF_SMALL ? nspaces : 0, false, nullptr);
}

// Marks the glyphs of `n` bytes of plain text (their lean glyphs) in the font's used set,
// which subsetting and the width writer read, making the set first when there is none.
// Raises 1000 only while making the set.
void pdf_mark_plain_glyphs(PDF *p, pdf_font *font, const pdc_byte *bytes, int n);
// One PDF string with the codes of text[first..last]; with space == last the font's space
// glyph follows. Raises 2234 and the output's errors.
void pdf_put_codetext(PDF *p, pdf_font *font, const pdc_ushort *text, int first, int last,
                      int space);
// The inside of a TJ array. Raises as pdf_put_codetext.
void pdf_put_positioned_codetext(PDF *p, const pdc_ushort *text, int first, int last, int space,
                                 int skipfirst, const pdf_text_options *to, int kernstart,
                                 double wsadjust);
// The first index after `first` of a kerned pair, 0 for none. Does not raise.
int pdf_get_first_kerned_glyph(PDF *p, const pdc_ushort *text, int first, int last,
                               const pdf_text_options *to);
// 1 when a TJ array is needed for word spacing or advances. Does not raise.
int pdf_textstring_needs_positioning(PDF *p, const pdc_ushort *text, int first, int last,
                                     const pdf_text_options *to, double wsadjust);
// Raises 3366 for a glyph without a usable Unicode value.
void pdf_check_textstring_unicode(PDF *p, pdf_font *font, const pdc_ushort *text, int first,
                                  int last);

// ---- placement and decorations -----------------------------------------------------------------

// Decoration record of SVG text: a rectangle in place of the decoration line of `kind`
// (to_underline, to_strikeout or to_overline), painted with its own fill and stroke.
struct pdf_decoration
{
    int kind;
    int colorflag;      // colour type of both RGB colours (pdf_colortype)
    int fillpattern;    // pattern handle, -1 none
    long fillcolor;     // 0xRRGGBB, -1 none
    double fillopacity; // 0 to 1
    int strokepattern;
    long strokecolor;
    double strokeopacity;
    double strokewidth; // 0 or less: no stroke
    const double *dasharray;
    int ndash; // 0: solid
    double dashphase;
};
static_assert(std::is_trivially_destructible_v<pdf_decoration>);

// Entries of the decoration-record array that pdf_place_text takes (null entries allowed).
#define PDF_DECORATION_KINDS 3

// Moves to (x, y) for the next string of an open text object without a slant: Td, or nothing
// when the position is due already; true when the next-line string operator (') takes the
// line feed instead (never for a TJ array, `tj`). Raises the output's errors.
bool pdf_move_text_position(PDF *p, pdf_tstate *ts, double x, double y, double linefeed, int flags,
                            bool tj);
// What pdf_move_text_position writes, without writing it: PDF_MOVE_NONE, PDF_MOVE_NEXTLINE
// (the string takes the next-line operator) or PDF_MOVE_TD with its operands in *dxp and *dyp.
// The line state moves as with the operator written. Does not raise.
#define PDF_MOVE_NONE 0
#define PDF_MOVE_NEXTLINE 1
#define PDF_MOVE_TD 2
int pdf_text_move_due(pdf_tstate *ts, double x, double y, double linefeed, int flags, bool tj,
                      double *dxp, double *dyp);
// Places text[first..last] at the text position and moves the position to its end.
// `decor` is an array of three records or null. Raises 2234, 3366 and the output's errors.
void pdf_place_text(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                    pdf_text_options *to, const pdf_decoration *const *decor, double width,
                    double height);
// |horizscaling x fontsize / 1000 x underline thickness|; a thickness of 0 becomes 50 in the
// font record. Does not raise.
double pdf_get_underline_thickness(pdf_font *font, const pdf_text_options *to);
// Underline, strikeout and overline of one placed text; with `decor` (an array of
// PDF_DECORATION_KINDS records) one painted rectangle per record instead, none for a vertical
// font. Raises the output's and the colour errors.
void pdf_draw_text_decorations(PDF *p, pdf_font *font, const pdf_text_options *to,
                               const pdf_decoration *const *decor, double x, double y, double width,
                               double height);
// Offset of bold copy i (0 to 2) at distance `dist`. Does not raise.
void pdf_get_bold_delta(PDF *p, double dist, double *dx, double *dy, int i);

// ---- show family -------------------------------------------------------------------------------

// Shows `len` bytes (0: a C text) at the text position, or with `cont` on the next line; an
// empty text places nothing (with `cont` it still moves one line down). Raises 1117, 2237,
// 2238, the conversion's errors and those of placement.
void pdf__show_text(PDF *p, const char *text, int len, int cont);
// Shows a text with one client advance per glyph; at most `len` values of the list are read.
// Raises as pdf__show_text and 1100 for a missing list; warns 2235.
void pdf__xshow(PDF *p, const char *text, int len, const double *xadvancelist);
// The width of a text in `font` and `fontsize` with the other current text options; 0 for an
// empty text. The text state is not changed. Raises 1117, 1118, 1101 and the conversion's
// errors.
double pdf__stringwidth(PDF *p, const char *text, int len, int font, double fontsize);
// Prepares tagging of text about to be placed; 1 when an ActualText span was begun that the
// caller ends after the text. Raises the tagging errors of content of kind text.
int pdf_set_tagged_flag_and_mc(PDF *p, pdf_text_options *to, int *flags);
// Adds the automatic-space flag in tagged documents with autospace on. Does not raise.
void pdf_set_autospace_flag(PDF *p, pdf_text_options *to, int *flags);
// The same where autospace counts as `unset` (0 or 1) while the client has not set it.
void pdf_set_autospace_flag_default(PDF *p, pdf_text_options *to, int *flags, int unset);

#endif
