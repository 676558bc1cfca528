// Textflows: multi-line formatted text parsed once into glyph units, breakpoints and
// attribute lists, ready for fitting into boxes.
#ifndef VELLOX_PDF_TEXTFLOW_H
#define VELLOX_PDF_TEXTFLOW_H

#include "core/pdc_core.h"
#include "text/pdf_text.h"

struct PDF;

#define PDF_TF_MAXRULER 32
// Longest text one create or add call takes: units and doubled byte counts stay far from
// the 32-bit limits of the breakpoint positions.
#define PDF_TF_MAXTEXTLEN (256 * 1024 * 1024)
// Most glyph units of one textflow: character mappings that multiply characters stop here.
#define PDF_TF_MAXUNITS (64 * 1024 * 1024)

// Reason bits of a breakpoint.
#define PDF_BP_NEWATTRS 1
#define PDF_BP_HORTAB 2
#define PDF_BP_SFTHYPHEN 4
#define PDF_BP_BREAKOPP 8
#define PDF_BP_NEXTLINE 16
#define PDF_BP_NEXTPARA 32
#define PDF_BP_NEXTPAGE 64
#define PDF_BP_RETURN 128

// Kinds of option lists.
enum pdf_tf_optkind
{
    pdf_tf_main = 0,
    pdf_tf_add = 1,
    pdf_tf_inline = 2,
    pdf_tf_artificial = 3
};

// The textflow's own options; setmask/setmask2 mark what the latest list gave.
struct pdf_textflow_options
{
    int adjustmethod;
    int alignment;
    pdc_ushort begoptlistchar;
    pdc_ushort endoptlistchar;
    pdc_ushort hyphenchar;
    pdc_ushort tabalignchar;
    int avoidemptybegin;
    int avoidbreak;
    int minlinecount;
    double minspacing;
    double maxspacing;
    double hortabsize;
    int hortabmethod;
    double ruler[PDF_TF_MAXRULER];
    int tabalignment[PDF_TF_MAXRULER];
    int rulerpercent;
    int rulercount;
    double space;
    double parindent;
    int lastalignment;
    double leading;
    double leftindent;
    double rightindent;
    pdc_uint32 setmask;
    pdc_uint32 setmask2;
    pdc_uint32 percentmask;
    double spreadlimit;
    double nofitlimit;
    int nextline;
    int nextparagraph;
    int resetfont;
    char returnstr[32];
    double shrinklimit;
    int textlen; // -1 all
    int errorpolicy;
    int substitute;
    int fixedtextformat;
    int fixedleading;
    int mark;
    int matchbox; // 0 none, 1 a matchbox begins here, 2 "end"
    int advancedlinebreak;
    char locale[16];
    int save;
    int restore;
};
static_assert(std::is_trivially_destructible_v<pdf_textflow_options>);

// One option pair: what a fitted piece of text looks like.
struct pdf_tf_pair
{
    pdf_text_options to;
    pdf_textflow_options tf;
};
static_assert(std::is_trivially_destructible_v<pdf_tf_pair>);

// The options in force after an option list, with the sub-option lists it gave (owned).
struct pdf_tf_attrlist
{
    pdf_tf_pair pair;
    char *matchbox;
    char *leader;
    char *shadow;
};

struct pdf_breakpoint
{
    int position; // index of the next text unit
    pdc_byte reason;
    pdc_byte numspaces;
    pdf_tf_attrlist *attrs; // owned, or null
};
static_assert(std::is_trivially_destructible_v<pdf_breakpoint>);

// One rich-text chunk of a textflow: a run of text with the paragraph and character
// attributes in force for it. Unset numbers are -1e18 (PDF_RT_UNSET), unset handles -1,
// unset flags -1.
#define PDF_RT_UNSET (-1e18)
struct pdf_tf_richchunk
{
    int changelevel; // 0 nothing set, 1 something set, 2 character attributes present
    int nextparagraph;
    int newline;
    int tab;
    double parindent, leftindent, rightindent;
    double spacebefore, spaceafter;
    double leading;
    int alignment; // textflow alignment code, -1 unset
    int font;
    double fontsize;
    double textrise;
    pdf_coloropt fillcolor; // type color_none: unset
    int underline, strikeout;
    int rulercount; // tab ruler, only with hortabmethod ruler
    double ruler[PDF_TF_MAXRULER];
    int tabalignment[PDF_TF_MAXRULER];
    pdc_ushort *text; // UTF-16, owned by the chunk list
    int textlen;      // in bytes
    int charsize;     // 2
};
static_assert(std::is_trivially_destructible_v<pdf_tf_richchunk>);

// The text of a textflow not yet placed, as rich-text chunks for annotations and fields:
// an owned array (free it with pdf_free_textflow_richtext) of *count chunks, null for an
// empty text. firstlinedist and lastlinedist are the writer's fit options. Raises 1118,
// 1000.
pdf_tf_richchunk *pdf_textflow_richtext(PDF *p, int handle, double firstlinedist,
                                        double lastlinedist, int *count);
void pdf_free_textflow_richtext(PDF *p, pdf_tf_richchunk *chunks, int count);

// The option tables of create_textflow and fit_textflow, for calls that pass options on to
// them (Block fills). Do not raise.
const pdc_option_def *pdf_create_textflow_optdefs();
const pdc_option_def *pdf_fit_textflow_optdefs();

// Internal operations behind the API entries. Handles count from 0.
int pdf__create_textflow(PDF *p, const char *text, int len, const char *optlist);
// Creates a textflow whose options are `given` (a caller-made pair) instead of the parsed
// list. Raises as pdf__create_textflow.
int pdf_create_textflow_pair(PDF *p, const char *text, int len, const char *optlist,
                             const pdf_tf_pair *given);
int pdf__add_textflow(PDF *p, int handle, const char *text, int len, const char *optlist);
void pdf__delete_textflow(PDF *p, int handle);

// 1 when the handle names a live textflow. Does not raise.
int pdf_is_valid_textflow_handle(PDF *p, int handle);
// Frees every textflow of the document; at the document's end. Does not raise.
void pdf_cleanup_textflows(PDF *p);

// Closes the text before its first fit (once): an open matchbox is ended, the last
// breakpoint becomes the end marker with return "_stop", the arrays shrink to their sizes,
// and no text can be added afterwards (2288). fitstate: 1 for a table cell, 0 for a fit.
// Raises 1118 and the option errors of the matchbox end.
void pdf_set_textflow_endmarker(PDF *p, int handle, int fitstate);
// The fit state set by the end marker. Raises 1118.
int pdf_get_textflow_fitstate(PDF *p, int handle);

// The breakpoints of a textflow (borrowed, valid until the next add or delete) and their
// number; raises 1118 for a bad handle.
const pdf_breakpoint *pdf_get_textflow_breakpoints(PDF *p, int handle, int *count);
// The glyph units of a textflow (borrowed) and their number; raises 1118.
const pdc_ushort *pdf_get_textflow_text(PDF *p, int handle, int *count);
// Characters and spaces of the textflow. Raises 1118.
int pdf_get_textflow_charcount(PDF *p, int handle);

// Fits the next part of the text into the box; the result string ("_stop", "_boxfull",
// "_boxempty", "_nextpage", "_mark<N>" or a return name) stays valid until the next fit.
// Raises 1118, 1107 to 1113, 2289, 1439, 1914 and the option and output errors.
const char *pdf__fit_textflow(PDF *p, int handle, double llx, double lly, double urx,
                              double ury, const char *optlist);
// show_boxed's box mode: the text with the current text options set into the box with the
// alignment code (6: justified to the last line), measured only with `blind`; returns the
// number of characters that did not fit. Raises the create and fit errors.
int pdf_show_boxed_textflow(PDF *p, const char *text, int len, double left, double bottom,
                            double width, double height, int align, int blind);
// The text with every $(name) of a defined variable replaced by the variable's text,
// undefined names dropped and $$(x) kept, in the text's own form (bytes, UTF-8 or UTF-16 in
// its byte order); *len becomes the new length. The result is temporary memory. For a
// textflow being created (`addto` null) a variable's option lists go around its text; for
// text added to `addto` the pieces up to the last variable with option lists are added to it
// (each list as the option list of an add call) and the rest is returned; added text of
// two-byte codes comes in as UTF-8 (pdf_textflow_bytes2_utf8). Raises 2287 for a created text
// in a byte format, 1117, 1000 and the analysis errors of the added pieces.
const char *pdf_substitute_textflow_text(PDF *p, struct pdf_textflow *addto,
                                         const pdf_tf_pair *pair, const char *text, int *len);
// Deletes the variables whose delete policy is `policy` (0 at a page's end, 1 at the
// document's end, which also closes what any variable loaded from a Block). Does not raise.
void pdf_cleanup_textflow_variables(PDF *p, int policy);
// Counts the boxes that variables with contents have on the page before a fit, so that the
// placement after it fills only the boxes the fit reserved. Does not raise.
void pdf_mark_varmap_boxes(PDF *p);
// Places the text lines and images of variables into the boxes of their names that the last
// fit reserved. Raises the placement errors of text lines and images.
void pdf_create_varmap_contents(PDF *p);
// Deletes every variable; with the library object. Does not raise.
void pdf_cleanup_varmaps(PDF *p);
// The textflow part's record in the library object, with the variables: made by its row,
// once however often the row registers (raises 1000); freed by the row's last cleanup, after
// every other (does not raise).
void pdf_create_textflow_state(PDF *p);
void pdf_delete_textflow_state(PDF *p);
// Defines or redefines a variable; 1, or -1 under errorpolicy=return. Raises 1100, 1117,
// 1439 and the option errors.
int pdf__set_textflow_variable(PDF *p, const char *name, const char *text, int len,
                               const char *optlist);

// Block kinds as the textflow variables count them.
#define PDF_TFVAR_IMAGE 2
#define PDF_TFVAR_TEXTLINE 8
#define PDF_TFVAR_TEXTFLOW 16
#define PDF_TFVAR_PDF 64
#define PDF_TFVAR_GRAPHICS 128

// The Blocks of an imported page named like variables, which give them contents: a service
// the variables use and the top floor hands to the textflow part's record. The operations
// raise as the Blocks functions they stand for (blocks/pdf_blocks.h).
struct pdf_block_page;
struct pdf_variable_blocks_ops
{
    // the kind of the Block (PDF_TFVAR_*), 0 none, -1 with the error recorded
    int (*kind)(PDF *p, const pdf_block_page *pg, const char *name);
    // a text Block: its list before *own, its default text into *utf8 and *len
    void (*take_text)(PDF *p, const pdf_block_page *pg, const char *name, const char **own,
                      char **utf8, int *len);
    // an image or PDF Block: its list before *own, its default file loaded into *content
    void (*take_xobject)(PDF *p, const pdf_block_page *pg, const char *name, int pdfpage,
                         const char **own, int *content, int *loaded);
};
// Sets the service, after the textflow part's row has made its record (else 1926).
void pdf_set_variable_blocks(PDF *p, const pdf_variable_blocks_ops *blocks);
// One value of the state the last fit left. Raises 1100, 1110, 1118, 1914.
double pdf__info_textflow(PDF *p, int handle, const char *keyword);
// Whether a fit option list asks for fitmethod=auto, which shrinks the text to fit. Raises
// the option errors of the list.
int pdf_textflow_fit_shrinks(PDF *p, const char *optlist);
// The orientate of a fit option list in degrees (0, 90, 180, 270). Raises the option errors
// of the list.
int pdf_textflow_fit_orientate(PDF *p, const char *optlist);

// A place in a textflow's text where a fit starts: kept by a caller that places the same
// text again.
struct pdf_textflow_place
{
    int bp, pos, attr, parastart;
};
// Where the last fit that moved the textflow on (any rewind but -1) started. Raises 1118.
pdf_textflow_place pdf_get_textflow_laststart(PDF *p, int handle);
// Makes the next fit with rewind=0 start at a place this textflow gave. Raises 1118.
void pdf_set_textflow_next(PDF *p, int handle, const pdf_textflow_place *place);

#endif
