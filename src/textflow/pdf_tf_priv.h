// Inside the textflow subsystem: the textflow record and the operations its files share.
#ifndef VELLOX_PDF_TF_PRIV_H
#define VELLOX_PDF_TF_PRIV_H

#include "textflow/pdf_textflow.h"

struct pdc_option_result;

// Line-break classes.
#define PDF_CC_DEFAULT (-2)
#define PDF_CC_BREAKMAND (-1)
#define PDF_CC_LETTER 0
#define PDF_CC_CLOSE 1
#define PDF_CC_OPEN 6
#define PDF_CC_PUNCT 9
#define PDF_CC_IDEOGRAPHIC 10
#define PDF_CC_SPACE 11
#define PDF_CC_QUOTE 12

struct pdf_charmap_entry
{
    pdc_ushort from;
    pdc_ushort to;
    short count;
};

struct pdf_charclass_entry
{
    pdc_ushort u;
    int cls;
};

// What the analysis carries from one fragment, list and add call to the next; a failed add
// puts it back as one block.
struct pdf_tf_state
{
    int prevclass;
    int lastbreak_index;
    int quotestate[2];
    int mboxopen;  // a matchbox of the text is open
    int mboxcount; // matchboxes begun
    int pending_empty;
    int numspaces_total;
};

// Codes and widths of the current font that line filling needs.
struct pdf_tf_fontstate
{
    int font;
    double fontsize;
    pdc_ushort spacecode;
    pdc_ushort hyphencode;
    pdc_ushort tabaligncode;
    double spacewidth;
    double hyphenwidth;
    double minspacewidth;
    double maxspacewidth;
    double spreadlimit;
};

// Where a line starts: the breakpoint before it, the text position (inside that breakpoint's
// following segment after a word split), the breakpoint whose attribute list is in force
// (-1: the options of the create call) and whether the line begins a paragraph.
struct pdf_tf_fitpos
{
    int bp;
    int pos;
    int attr;
    int parastart;
};

// The decorations in force after a breakpoint: the number of the open matchbox (0 none)
// and the breakpoint whose shadow list applies (-1 none).
struct pdf_tf_bpdecor
{
    int mbox;
    int shadow;
};

// The plain width sum of a segment (the glyphs before a breakpoint) in the font whose
// entry has `key`, and the number of space glyphs among them; key 0: not kept.
struct pdf_tf_segsum
{
    pdc_uint32 sum;
    pdc_ushort key;
    pdc_ushort spaces;
};

// A font whose plain glyphs the fits of a long text measure, kept across fits: the key of
// the segment sums measured with it, and tables of every glyph (null in a free entry).
#define PDF_TF_PLAINFONTS 8
struct pdf_tf_plainfont
{
    int font;       // handle
    int stable;     // the font was in use when the entry was made: it cannot have been closed
    unsigned call;  // the fit call that made the entry
    pdc_ushort key;
    int kerned;     // the sums take the kerning of the pairs within a segment
    uint64_t *wtab; // owned: width, plus 1 << 40 for the space glyph
    int *ftext;     // owned: the fitted text of the glyph (UTF-16 unit, count above it)
};

// What a fit leaves for the next fit and for the information query.
struct pdf_tf_fitstate
{
    pdf_tf_fitpos next;      // the next fit starts here
    pdf_tf_fitpos starts[3]; // text start, start of the fit before the last, start of the last
    int fits;                // fits run so far
    char lastresult[32];
    int markbreak;      // breakpoint that returnatmark turned into a return, -1 none
    double fitbox[4];   // box of the placed text (llx, lly, urx, ury) in box coordinates
    pdc_matrix matrix;  // box coordinates to the user coordinates of the fit
    double curx, cury;  // end of the placed text, default coordinates
    double minlinelength, minliney, maxlinelength, maxliney;
    double leftlinex, leftliney, rightlinex, rightliney;
    int boxlinecount, firstparalinecount, lastparalinecount;
    double firstlinedist, lastlinedist, linespacing;
    int hadtosplit;
    int lastfont;
    double lastfontsize;
    double fontscale;
    int lastmark;
    pdc_ushort *fittext; // owned, UTF-16 of the placed text
    int fittext_len;
    int fittext_cap;
    // made at the first fit (the text no longer changes then); owned, null without any
    // matchbox or shadow in the text
    pdf_tf_bpdecor *decor;
    int *mbbegin; // breakpoint that begins matchbox n, at n - 1
    int nmboxes;
    int decor_done;
    // plain width sums per breakpoint (owned, null until a long text is measured plainly)
    // and the fonts they were measured in; `calls` counts the fit calls
    pdf_tf_segsum *segsums;
    pdf_tf_plainfont plainfonts[PDF_TF_PLAINFONTS];
    pdc_ushort lastkey;
    unsigned calls;
};
static_assert(std::is_trivially_destructible_v<pdf_tf_fitstate>);

// Glyph corrections of a laid-out shaped text, one entry per text unit, in one block.
struct pdf_tf_shaped
{
    double *xadjust;  // advance correction, thousandths of the font size
    double *yoffset;  // vertical offset for y up, thousandths
    int *ufrom, *uto; // the characters of the glyph's cluster in utext, -1 for none
    pdc_ushort *utext; // characters of the shaped chunks
    pdc_byte *level;   // bidi level; 0x80: the paragraph runs right to left, 0x40: ActualText
    pdc_byte *after;   // bidi level of the spaces after the glyph, 0xFF none
    int len;
};
static_assert(std::is_trivially_destructible_v<pdf_tf_shaped>);

struct pdf_textflow
{
    PDF *p;
    int logg1, logg2, logg3, logg5;
    int fitting_started;
    int fitstate;
    int advlinebreak;
    int shaping;
    int rtlwarned; // the warning on unshaped right-to-left text was given
    pdf_tf_pair initopts;
    pdf_tf_pair cur;
    pdf_tf_pair *sarestack; // saved pairs
    int sarecount;
    int sarecap;
    pdc_ushort *text;
    int text_len;
    int text_capacity;
    pdf_breakpoint *bps;
    int nbps;
    int bpcap;
    char **macronames;
    char **macrovalues;
    int macrocount;
    pdf_charmap_entry *charmaps;
    int ncharmaps;
    pdf_charclass_entry *charclasses; // sorted, ends with {U+FFFF, default}
    int ncharclasses;
    int macro_new; // macros the latest registration added in front
    // while an add call runs, replaced tables wait here so a failure can put them back
    void **retired;
    int nretired;
    int retiredcap;
    int retiring;
    pdf_tf_state st;
    pdf_tf_fontstate fs;
    int replacedchars;
    int unknownchars;
    // sub-option lists of the option list being processed (temporary memory)
    const char *cur_matchbox;
    const char *cur_leader;
    const char *cur_shadow;
    // the text of the running call
    const char *src;
    int srclen;
    int fragment_offset;
    pdf_tf_fitstate fs_fit;
    pdf_tf_shaped *shaped; // owned; null until shaped text is laid out
};

// Raises for text that has no font: where the standards refuse the default font, the
// refusal an explicit Helvetica gets (PDF/A, PDF/UA or PDF/X, for embedding); else 2294.
void pdf_textflow_font_missing(PDF *p);

// ---- options ------------------------------------------------------------------------------

// Defaults of both records of a pair. Does not raise.
void pdf_init_textflow_pair(PDF *p, pdf_tf_pair *pair);
// Parses an option list of kind `kind` into the pair (tf may be null for create's own list,
// whose sub-option lists are then only checked). Returns the parse result (temporary
// memory). Raises the option errors, 1428, 2202, 2287, 2293, 2291, 2298 and the loader's.
pdc_option_result *pdf_parse_textflow_optlist(PDF *p, pdf_textflow *tf, const char *optlist,
                                              int kind, pdf_tf_pair *pair);
// Takes over the macro, charmapping and charclass values of a parse result. Raises 1414,
// 1415, 1454.
void pdf_register_textflow_tables(PDF *p, pdf_textflow *tf, pdc_option_result *res);
// Writes the options of the latest list into the log at level 2. Does not raise.
void pdf_log_textflow_options(PDF *p, pdf_textflow *tf, const pdf_tf_pair *pair, int kind,
                              const char *optlist);

// ---- analysis -----------------------------------------------------------------------------

// Appends a breakpoint at the text cursor (one per 255 spaces, warning 2284 beyond);
// returns its index. Raises 1000, 1117.
int pdf_add_breakpoint(pdf_textflow *tf, int reason, int numspaces, const char *label);
// Analyses tf->src[fragment_offset..] (one fragment and the inline list after it; with
// `literal` the whole rest as text). Raises the analysis errors.
void pdf_analyze_textflow(pdf_textflow *tf, int literal);
// What an add call puts into a textflow: its option list (null or empty for none), then
// `len` bytes of literal text. Raises the option and analysis errors.
void pdf_add_textflow_piece(pdf_textflow *tf, const char *text, int len, const char *optlist);
// Processes an option list of kind K into the current pair and records it on the last
// breakpoint. Raises the option and analysis errors.
void pdf_process_textflow_optlist(pdf_textflow *tf, const char *optlist, int kind);
// Derives the codes and widths of space, hyphen and tab-alignment character and the spacing
// limits from the current pair when its font, size or those characters changed. Raises
// the glyph-check error for a missing character under glyphcheck=error.
void pdf_calc_textflow_textstate(pdf_textflow *tf, int force);
// The code of character u in the font, or of a similar character under glyph check replace;
// 0 for none. Raises 1000 and the CMap load errors.
pdc_ushort pdf_textflow_char_code(PDF *p, pdf_font *font, const pdf_text_options *to, int u);
// Class of a character. Does not raise.
int pdf_get_charclass(pdf_textflow *tf, int u);
// 1 when the pair (prev, cur) with `spaces` spaces before cur is a break opportunity.
int pdf_check_class_pair(pdf_textflow *tf, int prev, int cur, int spaces, int log);
// The name of a class code ("?" for none). Does not raise.
const char *pdf_charclass_name(int cls);
// Writes the reason bits as words into buf. Does not raise.
const char *pdf_reason_words(char *buf, size_t size, int reason);
// A new attribute list of the current pair and the sub-option lists of the list just
// processed, given to breakpoint i (whose old list is freed). Raises 1000.
pdf_tf_attrlist *pdf_new_textflow_attrlist(pdf_textflow *tf, int i);
// Frees memory a table replaced, or keeps it for a rollback while an add call runs (room
// was reserved). Does not raise.
void pdf_retire_textflow_memory(pdf_textflow *tf, void *mem);
// Frees an attribute list; null is ignored.
void pdf_free_textflow_attrlist(PDF *p, pdf_tf_attrlist *al);

// ---- complex-script layout ------------------------------------------------------------------

// Replaces the shaped chunks of the text by their glyphs in logical order and moves the
// breakpoints, keeping each glyph's correction and bidi level (tf->shaped); nothing for a
// flow without shaped text. The record is unchanged when it raises 2581, 2586, 2258, 2259,
// 1117 or 1000.
void pdf_textflow_shape_layout(pdf_textflow *tf);
// Gives the text options the corrections of text[first..end) (borrowed). Does not raise.
void pdf_textflow_shaped_range(const pdf_textflow *tf, int first, int end, pdf_text_options *to);
// The client's characters behind the glyph at text position t of a shaped text: 1 with its
// cluster's characters (borrowed, *u and *n units; *n is 0 for the later glyphs of a
// cluster), 0 for a glyph of unshaped text. Does not raise.
int pdf_textflow_glyph_chars(const pdf_textflow *tf, int t, const pdc_ushort **u, int *n);
// Gives the text options the corrections of the line glyphs g[g0..g1), whose first text glyph
// is at text position t0 (temporary memory). Raises 1000.
void pdf_textflow_shaped_run(PDF *p, const pdf_textflow *tf, const pdc_ushort *g, int g0, int g1,
                             int t0, pdf_text_options *to);
// The run's glyphs in visual order (temporary memory, from index 0, or g + g0 when already in
// order), with the text options' corrections in the same order. `lineend` is the text
// position where the line ends. `order` 0 lets the run's levels decide; 1 (left to right) and
// 2 (right to left) give the direction of a piece the line already put in order. *span
// becomes 1 when an ActualText span with the run's characters was begun, which the caller
// ends after placing the run. Right-to-left text of a run the line did not order (a tab
// region) that a run of other options would have to be reordered with is ordered on its own,
// with warning 2582. Raises 1000.
const pdc_ushort *pdf_textflow_visual_run(PDF *p, const pdf_textflow *tf, const pdc_ushort *g,
                                          int g0, int g1, int t0, int lineend, int order,
                                          pdf_text_options *to, int *span);

// A piece of a line: the glyphs g[g0..g1) of one run at one bidi level, t0 the text position
// of its first text glyph.
struct pdf_tf_piece
{
    int run;
    int g0, g1;
    int t0;
    int rtl;
};
// Splits the line's glyphs g[0..n), run r starting at rg0[r] with its first text glyph at
// text position rt0[r], into pieces in visual order (temporary memory, *pieces); returns
// their number, 0 when the line reads left to right or has one run. Raises 1000.
int pdf_textflow_line_pieces(PDF *p, const pdf_textflow *tf, const pdc_ushort *g, int n,
                             const int *rg0, const int *rt0, int nruns, pdf_tf_piece **pieces);

// ---- fitting ------------------------------------------------------------------------------

// The record of a handle, with the log flags refreshed (borrowed). Raises 1118.
pdf_textflow *pdf_get_textflow(PDF *p, int handle);
// Frees what the fit state owns. Does not raise.
void pdf_cleanup_textflow_fit(PDF *p, pdf_textflow *tf);
// Resets the fit state before the first fit. Does not raise.
void pdf_init_textflow_fit(pdf_textflow *tf);

// ---- variables ----------------------------------------------------------------------------

// Added text of two-byte codes in UTF-8 (temporary memory, *len its length), the characters
// the analysis would read in it, so that variable names can be found; null for text of any
// other format. Raises 2299 for a font whose codes are a CMap's, the converter's errors
// and 1000.
const char *pdf_textflow_bytes2_utf8(PDF *p, const pdf_tf_pair *pair, const char *text, int *len);

// The UTF-8 sequence of u into e, followed by a zero byte; returns its length. A UTF-16
// unit beyond U+007F takes two or three bytes, a surrogate among them. Does not raise.
inline int pdf_tf_encode_utf8(int u, char *e)
{
    int k = 0;
    if (u < 0x80)
        e[k++] = (char)u;
    else if (u < 0x800)
    {
        e[k++] = (char)(0xC0 | (u >> 6));
        e[k++] = (char)(0x80 | (u & 0x3F));
    }
    else if (u < 0x10000)
    {
        e[k++] = (char)(0xE0 | (u >> 12));
        e[k++] = (char)(0x80 | ((u >> 6) & 0x3F));
        e[k++] = (char)(0x80 | (u & 0x3F));
    }
    else
    {
        e[k++] = (char)(0xF0 | (u >> 18));
        e[k++] = (char)(0x80 | ((u >> 12) & 0x3F));
        e[k++] = (char)(0x80 | ((u >> 6) & 0x3F));
        e[k++] = (char)(0x80 | (u & 0x3F));
    }
    e[k] = 0;
    return k;
}

#endif
