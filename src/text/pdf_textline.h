// Text lines: the fitting options of every placement into a box, shadows and leaders, the
// text-line fitting core, fit_textline and info_textline, and show_boxed's single-line mode.
#ifndef VELLOX_PDF_TEXTLINE_H
#define VELLOX_PDF_TEXTLINE_H

#include "color/pdf_color.h"
#include "core/pdc_core.h"
#include "core/pdc_geom.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "api/pdf_params.h"
#include "font/pdf_font.h"
#include "text/pdf_fitopt.h"
#include "text/pdf_text.h"

struct PDF;
struct pdc_option_result;
struct pdf_text_options;
struct pdf_fitres;

// Placement kinds of pdf_fit_options.kind.
#define PDF_FIT_BLOCK 1
#define PDF_FIT_XOBJECT 2
#define PDF_FIT_TEXTLINE 8
#define PDF_FIT_TEXTFLOW 16

// Set-mask bits of pdf_fit_options.mask.
#define PDF_FIT_BOXSIZE 0x1
#define PDF_FIT_FITMETHOD 0x2
#define PDF_FIT_JUSTIFYMETHOD 0x4
#define PDF_FIT_MARGIN 0x8
#define PDF_FIT_SHRINKLIMIT 0x10
#define PDF_FIT_POSITION 0x20
#define PDF_FIT_ORIENTATE 0x40
#define PDF_FIT_ROTATE 0x80
#define PDF_FIT_MATCHBOX 0x100
#define PDF_FIT_ALIGNCHAR 0x200
#define PDF_FIT_STAMP 0x400
#define PDF_FIT_LASTINDENTMBOX 0x800
#define PDF_FIT_VERTICALALIGN 0x1000
#define PDF_FIT_LASTRIGHTINDENT 0x2000
#define PDF_FIT_LINESPREADLIMIT 0x4000
#define PDF_FIT_FIRSTLINEDIST 0x8000
#define PDF_FIT_LASTLINEDIST 0x10000
#define PDF_FIT_MINFONTSIZE 0x20000
#define PDF_FIT_MINGAPWIDTH 0x40000
#define PDF_FIT_MAXLINES 0x80000
#define PDF_FIT_RETURNATMARK 0x100000
#define PDF_FIT_GSTATE 0x200000
#define PDF_FIT_REFPOINT 0x400000

// Justify methods (a bit set).
#define PDF_JUSTIFY_KASHIDA 1
#define PDF_JUSTIFY_WORDSPACING 2
#define PDF_JUSTIFY_CHARSPACING 4
#define PDF_JUSTIFY_HORIZSCALING 8

// Font-height keywords of leader positions and box heights.
#define PDF_FH_BASELINE (-90000)
#define PDF_FH_TEXTRISE (-70000)
#define PDF_FH_XHEIGHT (-60000)
#define PDF_FH_DESCENDER (-50000)
#define PDF_FH_CAPHEIGHT (-40000)
#define PDF_FH_ASCENDER (-30000)
#define PDF_FH_FONTSIZE (-20000)
#define PDF_FH_LEADING (-10000)

#define PDF_SHADOW_AUTO 1000000.0

// Longest text a text line measures: lengths stay far from the limits of the size
// arithmetic of conversion and measuring.
#define PDF_TEXTLINE_MEASURE_MAX (16 * 1024 * 1024)
// Longest text fit_textline places.
#define PDF_TEXTLINE_MAXLEN 32763

constexpr pdc_keyword_entry pdf_justifymethod_keylist[] = {
    {"none", 0}, {"kashida", 1}, {"wordspacing", 2}, {"charspacing", 4}, {"horizscaling", 8},
    {nullptr, 0}};
constexpr pdc_keyword_entry pdf_stamp_keylist[] = {
    {"none", 0}, {"ll2ur", 1}, {"ul2lr", -1}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_leader_alignment_keylist[] = {
    {"none", 0}, {"left", 1}, {"center", 2}, {"right", 3}, {"justify", 4}, {"grid", 10},
    {nullptr, 0}};
constexpr pdc_keyword_entry pdf_yposition_keylist[] = {
    {"baseline", PDF_FH_BASELINE}, {"textrise", PDF_FH_TEXTRISE},
    {"xheight", PDF_FH_XHEIGHT},   {"descender", PDF_FH_DESCENDER},
    {"capheight", PDF_FH_CAPHEIGHT}, {"ascender", PDF_FH_ASCENDER},
    {"fontsize", PDF_FH_FONTSIZE}, {nullptr, 0}};

// The options that place a path object for text on it or for a wrap shape of a textflow: the
// path placement's rows with text lines' positions, and the path.
#define PDF_PATH_FIT_OPTION_ROWS                                                                 \
    PDF_PATH_PLACEMENT_OPTION_ROWS,                                                              \
        {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_textline_position_keylist, 0},    \
        PDF_PATH_TRANSFORM_OPTION_ROWS,                                                          \
        {"path", pdc_pathhandle, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, nullptr, 0}

// The keyword of a code for traces, "?" for a value the table does not name.
inline const char *pdf_fit_keyword(int code, const pdc_keyword_entry *list)
{
    const char *w = pdc_get_keyword(code, list);
    return w != nullptr ? w : "?";
}

// The names of the methods of a justify-method set ("none" for 0), separated by spaces, in
// buf or a constant. Does not raise.
const char *pdf_justify_words(char *buf, size_t size, int set);

// Keywords of the textflow's fitting options.
constexpr pdc_keyword_entry pdf_verticalalign_keylist[] = {
    {"top", 8}, {"center", 2}, {"bottom", 9}, {"justify", 4}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_showtabs_keylist[] = {
    {"none", 0}, {"fitbox", 1}, {"validarea", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_firstline_keylist[] = {
    {"xheight", PDF_FH_XHEIGHT}, {"capheight", PDF_FH_CAPHEIGHT},
    {"ascender", PDF_FH_ASCENDER}, {"leading", PDF_FH_LEADING}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_lastline_keylist[] = {
    {"descender", PDF_FH_DESCENDER}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_verticalalign_keylist) &&
              pdc_keytable_ok(pdf_showtabs_keylist) && pdc_keytable_ok(pdf_firstline_keylist) &&
              pdc_keytable_ok(pdf_lastline_keylist));
static_assert(pdc_keytable_ok(pdf_justifymethod_keylist) &&
              pdc_keytable_ok(pdf_stamp_keylist) &&
              pdc_keytable_ok(pdf_leader_alignment_keylist) &&
              pdc_keytable_ok(pdf_yposition_keylist));

// A copy of the text drawn with an offset and colours of its own.
struct pdf_shadow
{
    double offset[2]; // PDF_SHADOW_AUTO: automatic
    int offset_pc[2]; // the offset is a fraction of the font size
    pdc_uint32 savedmask;
    int textrendering; // -1 not given
    int savedtextrendering;
    pdf_coloropt fillcolor;
    pdf_coloropt savedfillcolor;
    pdf_coloropt strokecolor; // type none: not given
    pdf_coloropt savedstrokecolor;
    double strokewidth; // -1 not given
    double savedstrokewidth;
    int gstate;
    int artifact; // the Layout artifact the shadow is drawn in, or -1
};
static_assert(std::is_trivially_destructible_v<pdf_shadow>);

// Repeated characters filling the free space of the box before and after the text.
struct pdf_leader
{
    char *text; // temporary memory of the call, owned
    size_t textlen;
    int textisutf8;
    double yposition; // a distance, or a PDF_FH_* code until resolved
    int alignment[2]; // before, after
    int font;         // -1: the text's font
    double fontsize;  // 0: the text's size
    pdf_coloropt fillcolor; // type none: the text's colour
};
static_assert(std::is_trivially_destructible_v<pdf_leader>);

// The fitting options of a placement.
struct pdf_fit_options
{
    int blind;
    double boxsize[2];
    int fitmethod;
    int justifymethod;
    int kind;
    double margin[2];
    pdc_uint32 mask;
    pdc_uint32 pcmask;
    double shrinklimit;
    double position[2];
    int orientate;
    double refpoint[2];
    double rotate;
    int showborder;
    pdc_ushort alignchar;
    int stamp;
    pdf_leader *leader;
    pdf_shadow *shadow;
    int textpath; // -1 none
    pdc_option_result *textpathopts; // parse result of the textpath list (temporary memory)
    const char *tag; // the tag sub-option list (borrowed from the parse result), or null
    struct pdf_mbox *matchbox; // temporary memory of the call, or null

    // textflows only: defaults set by pdf_init_fit_options with its textflow flag
    int rewind;
    double fontscale;
    int showtabs;
    int verticalalign;
    double lastrightindent;
    double linespreadlimit;
    double firstlinedist;   // a distance or a pdf_firstline_keylist code
    double lastlinedist;    // a distance or a pdf_lastline_keylist code
    double minfontsize;
    double mingapwidth;
    int maxlines;
    int returnatmark;
    int gstate;
    int createfittext;
    int avoidwordsplitting;
    int keeptrailingwhitespace;
};
static_assert(std::is_trivially_destructible_v<pdf_fit_options>);

// ---- fitting options ------------------------------------------------------------------------

// Defaults; the caller ORs its kind in afterwards. Does not raise.
void pdf_init_fit_options(PDF *p, int textflow, pdf_fit_options *fit);
// Reads the fitting options of a parse result into the record. Warns 1430 for options
// without effect; raises the shadow and leader parsers' errors and 1439.
void pdf_get_fit_options(PDF *p, int textflow, int noeffect, pdf_fit_options *fit,
                         pdc_option_result *res);
// Frees the shadow and leader records; the pointers become null. Does not raise.
void pdf_cleanup_fit_options(PDF *p, pdf_fit_options *fit);
// 1 for north and south. Does not raise.
int pdf_is_upright_orientated(const pdf_fit_options *fit);
// A positive height unchanged, else the font height its keyword code names, against the
// font and size of the record (0 without a font). Does not raise.
double pdf_get_textfont_height(PDF *p, const pdf_text_options *to, double value);

// Parses the textpath sub-option list into the record (path handle and parse result). Raises
// 1428 without path and the option errors.
void pdf_parse_textpath_optlist(PDF *p, pdf_fit_options *fit, const char *optlist);
// Sets glyphs first..last along the record's path (measuring only walks it); returns the
// length of path the text covers, the start offset when the text starts beyond the path's
// end, 0 for a path without segments. Raises the path placement and placement errors.
double pdf_fit_textline_on_path(PDF *p, const pdc_ushort *gtext, int first, int last, int flags,
                                pdf_text_options *to, pdf_fit_options *fit, double w, double h,
                                double z, double b);

// ---- shadows and leaders ----------------------------------------------------------------------

void pdf_init_shadow_options(PDF *p, pdf_shadow *sh);
// The shadow of a sub-option list into `sh` or a new record in the call's temporary memory;
// null for "disable". Raises the option and colour errors.
pdf_shadow *pdf_parse_shadow_optlist(PDF *p, pdf_shadow *sh, const char *optlist);
// Moves (x, y) by scale times the shadow's offset. Does not raise.
void pdf_calculate_shadow_offset(PDF *p, double *x, double *y, double scale,
                                 const pdf_shadow *sh, const pdf_text_options *to);
// Saves the graphics state, moves the point and switches the record to the shadow's looks;
// pdf_end_shadow undoes both. Raise the graphics-state errors.
void pdf_begin_shadow(PDF *p, double *x, double *y, pdf_shadow *sh, pdf_text_options *to);
void pdf_end_shadow(PDF *p, pdf_shadow *sh, pdf_text_options *to);

void pdf_init_leader_options(pdf_leader *ld);
// Parses the leader sub-option list into a new record (temporary memory) of the fitting record (null again when
// the leader font cannot be loaded). Raises the option, colour and font errors.
void pdf_parse_leader_optlist(PDF *p, pdf_fit_options *fit, const char *optlist);
// Repetitions of a leader text of width w and g glyphs that fit into [*start, *end] by the
// alignment; moves *start (and *end) to the run. Does not raise.
int pdf_calculate_leader_gap(PDF *p, int alignment, pdf_text_options *lto, int g, double *start,
                             double *end, double w, int before);
// Draws the leaders into both gaps; mode 1 normal, 2 shadow copy. Returns the repetitions
// after the text. Raises the conversion and placement errors.
int pdf_create_leaders(PDF *p, double sbefore, double ebefore, double safter, double eafter,
                       double y, const pdf_text_options *to, const pdf_fit_options *fit,
                       int mode);
// Frees the record. Does not raise.
void pdf_delete_leader(PDF *p, pdf_leader *ld);

// ---- text lines --------------------------------------------------------------------------------

// Loads the font that the fontname, encoding and font-loading options of a parse result name;
// its handle, -1 when loading failed under errorpolicy=return. Raises the loader's errors.
int pdf_load_textline_font(PDF *p, pdc_option_result *res);

// Reads a text-line option list into the two records (T's font -1 first) and resolves the
// line's font: loaded from fontname and encoding, or a failure stored as a negative handle
// for pdf_check_textline_font. Returns the parse result (temporary memory, null for an empty
// list). Raises the option errors and the loader's errors that errorpolicy does not catch.
pdc_option_result *pdf_parse_textline_optlist(PDF *p, pdf_text_options *to,
                                              pdf_fit_options *fit, const char *optlist);
// 1 when font and size are usable (a stamp without size gets size 1). Otherwise 0: with
// `raise` 1 after raising 2238 or 2237, with 0 after storing them in the core (raise them
// later with pdc_error(pdc, -1, ...)); a failed font load recorded by the parse keeps its
// own stored error and returns 0 in both modes.
int pdf_check_textline_font(PDF *p, pdf_text_options *to, const pdf_fit_options *fit,
                            int raise);

// Services of the text line for textflows, tables, Blocks and SVG text. Some callers know
// them by other names: pdf_place_textline_box is pdf_calculate_textline_box, and
// pdf_init_textline_info is pdf_init_fitres (text/pdf_textconv.h); the shadow parser
// pdf_parse_shadow_optlist (above) takes the record to fill or null, and returns null for a
// disabled shadow.

// Measures the line the records were prepared for (text and length in T), writing nothing:
// width and height in the current user coordinates, with margins; the bounding box of a
// rotated line. Each out pointer may be null. Raises what measuring raises.
void pdf_calculate_textline_size(PDF *p, pdf_text_options *to, pdf_fit_options *fit,
                                 double *width, double *height);
// The rectangle the measured line takes in a box (0, 0, boxwidth, boxheight) by F's fit
// method and position (no shrink limit). Raises what measuring raises.
void pdf_calculate_textline_box(PDF *p, double boxwidth, double boxheight,
                                pdf_text_options *to, pdf_fit_options *fit, pdc_rectangle *rect);
// Writes the textflow fitting options of the record into the log: every option when the
// textflow class is at level 6, else those whose bit is set in the mask (one line for an
// empty mask). Does not raise.
void pdf_log_fit_textflow_options(PDF *p, const pdf_fit_options *fit);
// Places glyphs 0..n-1 at (x, y), with a shadow copy first when `sh` is given (PDF_TF_SHADOW
// is set for the copy and cleared for the line). Raises the placement and shadow errors.
void pdf_put_textline(PDF *p, const pdc_ushort *gtext, int n, int flags, double x, double y,
                      double w, double h, pdf_shadow *sh, pdf_text_options *to);
// One pass of pdf_put_textline: with `sh` the shadow copy (the caller ends it with
// pdf_end_shadow, after anything drawn in the shadow's looks), else the line itself.
void pdf_put_textline_pass(PDF *p, const pdc_ushort *gtext, int n, int flags, double x,
                           double y, double w, double h, pdf_shadow *sh,
                           pdf_text_options *to);

// Sets the matchbox of a line (or of one glyph on a path) to r, draws it unless measuring and
// records it with M (null: the current matrix). Raises the drawing and tagging errors.
void pdf_place_textline_mbox(PDF *p, struct pdf_mbox *mbox, const pdc_rectangle *r,
                             int measure, const pdc_matrix *M);

// Places (or, with PDF_TF_MEASURE, measures into fr) a converted line. 1 done, 0 an error
// reported without raising. Raises 2222, 2224 and what placement raises.
int pdf_fit_textline_core(PDF *p, pdf_fitres *fr, pdf_text_options *to, pdf_fit_options *fit,
                          const pdc_matrix *base, pdc_ushort *gtext, int n, int flags,
                          int raise);
// Fills the records from the text and the option list; returns the effective length (0 for
// an empty text). Raises 1117, 1428, 2237, 2238 and the option errors.
int pdf_prepare_textline(PDF *p, const char *text, int len, int maxlen, pdf_text_options *to,
                         pdf_fit_options *fit, const char *optlist);
// Converts and fits the prepared line. 1 done, 0 nothing placed or an error not raised.
int pdf_fit_textline_internal(PDF *p, pdf_fitres *fr, pdf_text_options *to,
                              pdf_fit_options *fit);
// Measures a line into fr. Returns 1, or 0 for an empty text or a failure not raised.
int pdf_measure_textline(PDF *p, const char *text, int len, int extraflags, pdf_fitres *fr,
                         pdf_text_options *to, pdf_fit_options *fit, const char *optlist);

void pdf__fit_textline(PDF *p, const char *text, int len, double x, double y,
                       const char *optlist);
// The option table of fit_textline, for calls that pass options on to it (Block fills). Does
// not raise.
const pdc_option_def *pdf_fit_textline_optdefs();
double pdf__info_textline(PDF *p, const char *text, int len, const char *keyword,
                          const char *optlist);
// Prepared records of one option list that a caller placing many lines with it (a table's
// cells) keeps across calls. They answer the list while the text state and the font set are
// the ones they were prepared under; only records that own and borrow nothing are kept (no
// shadow, leader, matchbox, text path, advance list, shaping, tag or link).
struct pdf_textline_kept
{
    int state; // 0 empty, 1 records kept, -1 the list's records cannot be kept (under base)
    int fonts_number;
    pdf_text_options base; // the text state the records were made from
    pdf_text_options to;
    pdf_fit_options fit;
};
static_assert(std::is_trivially_destructible_v<pdf_textline_kept>);
// Whether kept records (or the finding that they cannot be kept) answer their list now. Does
// not raise.
bool pdf_textline_kept_answers(PDF *p, const pdf_textline_kept *kept);
// info_textline's "width" and "height" of a line from one measurement (both 0 for an empty
// text). With `kept` the records come from it where it answers the list, else from the list,
// and are kept in it when they can be; returns 1 when the line was measured with kept
// records, else 0. Raises what info_textline raises.
int pdf_textline_extent(PDF *p, const char *text, int len, const char *optlist, double *width,
                        double *height, pdf_textline_kept *kept = nullptr);
// PDF_fit_textline: a client that places lines with one list call after call has its list
// parsed once. Raises what fit_textline raises.
void pdf_fit_textline_call(PDF *p, const char *text, int len, double x, double y,
                           const char *optlist);
// Frees the records the calls keep. Does not raise.
void pdf_cleanup_textline_memo(PDF *p);
// fit_textline of a line with the records of `kept` (made from optlist where it does not
// answer) in a box of boxw by boxh, as the list followed by that boxsize would place it.
// Returns 0, having placed nothing, when the list's records cannot be kept: the caller then
// places the line with its whole list. Raises what fit_textline raises.
int pdf_fit_textline_kept(PDF *p, const char *text, int len, double x, double y,
                          const char *optlist, pdf_textline_kept *kept, double boxw,
                          double boxh);

#endif
