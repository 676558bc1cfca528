// Inside the Blocks part. Blocks of imported pages: named rectangles with properties that a
// page of a source document carries in /PieceInfo/Vellox/Private/Blocks, looked up on a
// placed imported page, read into a Block record and option lists for the calls that fill
// them, and the frame every fill runs in (placement in the page's coordinates, background,
// border, graphics state).
//
// A fill goes:
//     pdf_block *b = pdf_block_new(p, &pdf_textblock_fill);      // before the try level
//     if (setjmp(pdc_jbuf(pdc, 0)) == 0) {
//         pdf_block_begin(p, b, pg, name, optlist);              // options, lookup, properties
//         if (nothing to place) ... else {
//             pdf_block_place(p, b);                             // q cm, background, border
//             ... the content, with pdf_block_optlist(b, list) as each callee's options ...
//         }
//         pdf_block_end(p, b);                                   // Q (or the blind matrix back)
//     }
//     if (pdc_catch_intern(pdc))
//         return pdf_block_fail(p, b);                           // -1 or the error again
// Everything a record holds is temporary memory of the call or freed by pdf_block_end and
// pdf_block_fail, so no cleanup is left to the caller.
#ifndef VELLOX_PDF_BLOCKS_PRIV_H
#define VELLOX_PDF_BLOCKS_PRIV_H

#include "blocks/pdf_blocks.h"

#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "core/pdc_geom.h"
#include "options/pdc_optlist.h"
#include "pdfimport/pdf_wex.h"
#include "pdfread/pdp_reader.h"

struct pdc_bstr;

// Block kinds (the Subtype keywords Graphics, Image, PDF, Text).
enum pdf_block_kind
{
    pdf_block_graphics = 0,
    pdf_block_image = 1,
    pdf_block_pdf = 2,
    pdf_block_text = 3
};
constexpr pdc_keyword_entry pdf_block_kind_keylist[] = {
    {"Graphics", pdf_block_graphics}, {"Image", pdf_block_image}, {"PDF", pdf_block_pdf},
    {"Text", pdf_block_text},         {nullptr, 0}};

// Block status keywords.
enum pdf_block_status
{
    pdf_bstatus_active = 1,
    pdf_bstatus_ignore = 2,
    pdf_bstatus_static = 4,
    pdf_bstatus_ignoredefault = 9
};
constexpr pdc_keyword_entry pdf_block_status_keylist[] = {
    {"active", pdf_bstatus_active},
    {"ignore", pdf_bstatus_ignore},
    {"static", pdf_bstatus_static},
    {"ignoredefault", pdf_bstatus_ignoredefault},
    {nullptr, 0}};

// The option lists of the calls a fill hands its work to. Each receives only options of its
// own table: first what the Block's properties give, then what the fill call gave (which
// therefore wins).
enum pdf_block_list
{
    pdf_bl_font = 0,     // pdf__load_font (fontname and encoding included)
    pdf_bl_textline = 1, // pdf__fit_textline: text and fitting options
    pdf_bl_tfcreate = 2, // pdf__create_textflow
    pdf_bl_tffit = 3,    // pdf__fit_textflow
    pdf_bl_gstate = 4,   // pdf__create_gstate: opacityfill, opacitystroke, blendmode
    pdf_bl_imageload = 5, // the image loader: alphachannelname, clippingpathname, ignoremask
    pdf_bl_xobject = 6,  // placing an image, page or graphics: fitting and XObject options
    pdf_bl_count = 7
};

// What a fill call's options may hold besides its Block-level options: for each callee list
// that the fill uses, the option table of that callee. An option of the call in none of them
// (nor in the Block-level table) is 1400.
struct pdf_block_callee
{
    int list; // pdf_block_list
    const pdc_option_def *defs;
    // the table the callee parses its list with, where `defs` stands in for it with the
    // names alone; null: `defs`
    const pdc_option_def *(*checked)();
};

// The description of one kind of fill.
struct pdf_block_fill
{
    int kind;                        // pdf_block_kind the fill fills
    const char *kindname;            // "Text", "Image", "PDF", "Graphics" (messages)
    const pdc_option_def *blockopts; // the Block-level options of the call (pdf_block_options)
    const pdf_block_callee *callees;
    int ncallees;
    int textflow_permitted; // textflow and textflowhandle may be given
    const char *leads[pdf_bl_count]; // defaults of the fill that properties and call override
};

// What the first fill of a Block without options of the call read: the Block's own
// properties and option lists, and the font a text fill loaded, so that later fills of the
// Block on that page need not read and load them again. A source document does not change,
// and the page's index goes with the output document, whose spot colours and fonts these
// are. Owned by its key.
struct pdf_block_cached
{
    const pdf_block_fill *fill; // whose lists these are; null while incomplete
    double rect[4];
    int status, subtype;
    pdf_coloropt bgcolor, bordercolor;
    double linewidth;
    pdc_uint32 given; // PDF_BLOCK_* the Block gave
    int textflow;
    double margin[2], rotate;
    int shaping;
    char *defaulttext; // owned, or null
    int defaulttext_len;
    char *defaultfile; // owned, or null
    int defaultpdfpage;
    char *props[pdf_bl_count]; // owned
    size_t proplen[pdf_bl_count];
    int font;         // the font a fill loaded, -1 none
    int font_unicode; // for Unicode text
    int font_builtin; // with its own encoding
};
static_assert(std::is_trivially_destructible_v<pdf_block_cached>);
// Null does nothing. Does not raise.
void pdf_block_cached_free(PDF *p, pdf_block_cached *c);

// The Blocks of one imported page as far as lookups have walked its Blocks dictionary: each
// key with the position of its key token, in the dictionary's order, so that a later lookup
// seeks instead of skipping the Blocks before its key. Owned by the page record
// (pdf_block_index_free when the page goes).
struct pdf_block_key
{
    size_t off; // its bytes in `names`
    size_t len;
    fileloc at; // the key token
    pdf_block_cached *cached; // owned, or null
};
struct pdf_block_index
{
    pdf_block_key *keys;
    int nkeys, capkeys;
    char *names;
    size_t namelen;
    int namecap;
    fileloc resume; // where the walk goes on: the dictionary's "<<" or the last key read
    int resume_at_key;
    int walked; // up to ">>": every key is here
    int checked;    // the format version was read and the Blocks dictionary found
    fileloc blocks; // then its "<<"
};
static_assert(std::is_trivially_destructible_v<pdf_block_index>);

// The Block-level options every fill call accepts; a fill's own table starts with these rows.
// refpoint, boxsize and rotate are taken by the placement; blind and margin are handed to the
// content's callee by the fill itself (pdf_block_optlist's `extra`).
#define PDF_BLOCK_OPTION_ROWS                                                                      \
    {"Rect", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},                                    \
        {"Status", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_block_status_keylist, 0},               \
        {"backgroundcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},                      \
        {"bordercolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},                          \
        {"linewidth", pdc_scalarlist, 0, 1, 1, 0.000015, 1e18, nullptr, 0},                        \
        {"wexwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                            \
        {"refpoint", pdc_scalarlist, 0, 2, 2, -1e18, 1e18, nullptr, 0},                            \
        {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, 1e18, nullptr, 0},                               \
        {"rotate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},                              \
        {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                 \
        {"margin", pdc_scalarlist, 0, 1, 2, 0.0, 1e18, nullptr, 0},                                \
        {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0}

// Given-mask bits of the Block record: set for a standard property the call or the Block gave.
#define PDF_BLOCK_RECT 0x1
#define PDF_BLOCK_STATUS 0x2
#define PDF_BLOCK_SUBTYPE 0x4
#define PDF_BLOCK_BGCOLOR 0x8
#define PDF_BLOCK_BORDERCOLOR 0x10
#define PDF_BLOCK_LINEWIDTH 0x20
#define PDF_BLOCK_TEXTFLOW 0x2000
#define PDF_BLOCK_TFHANDLE 0x4000
#define PDF_BLOCK_REFPOINT 0x10000
#define PDF_BLOCK_BOXSIZE 0x20000
#define PDF_BLOCK_DEFAULTTEXT 0x80000
#define PDF_BLOCK_FONTSIZE 0x100000
#define PDF_BLOCK_FONTNAME 0x200000
#define PDF_BLOCK_DEFAULTFILE 0x1000000
#define PDF_BLOCK_MARGIN 0x2000000
#define PDF_BLOCK_ROTATE 0x4000000

// One option of the call as it went to the callees: its name as written and its value text
// (null for a bare boolean). Temporary memory.
struct pdf_block_given
{
    const char *name;
    const char *value;
};

// The Block record of one fill.
struct pdf_block
{
    const pdf_block_fill *fill;
    // what the lookup found
    const pdf_block_page *pg; // the page (the caller's record)
    int pagenum;           // the source page number (messages)
    const char *name;      // the Block name as found (temporary memory)
    const char *filename;  // the source's name (messages; borrowed from the import context)
    wex_context *ctx;      // the source, its cursor on the Block dictionary after the lookup
    fileloc dictloc;       // the Block dictionary's "<<"
    int keyindex;          // its key in the page's index
    pdf_block_cached *cache; // what earlier fills of the Block kept, or null

    // standard properties
    double rect[4]; // llx lly urx ury in the page's own coordinates
    int status;
    int subtype; // pdf_block_kind, -1 before it is read
    pdf_coloropt bgcolor, bordercolor;
    double linewidth;
    pdc_uint32 given; // PDF_BLOCK_* of what the call or the Block gave
    int textflow;
    int tfhandle; // -32767 not given, -1 create and return, else a textflow to continue

    // placement state
    int errorpolicy; // pdf_errpol_keylist code: 0 return, 1 exception, ...
    int blind;
    double refpoint[2], boxsize[2], rotate, margin[2];
    int saved_level;  // graphics-state level when the fill began
    int saved_mboxes; // matchboxes of the page when the fill began
    int saved_ydir;   // y direction of the content state when the fill began
    int located;      // refpoint and boxsize are the Block's box on the page
    int placed;       // pdf_block_place opened a save level (or set the blind matrix)
    pdc_matrix saved_ctm; // blind: the matrix to put back

    // defaults from the Block or the call (temporary memory, null for none)
    const char *defaulttext; // raw bytes of the Block's PDF string or the call's text
    int defaulttext_len;
    int defaulttext_call; // the call's option gave it (text in the call's format)
    const char *defaultfile; // defaultimage / defaultpdf / defaultgraphics (UTF-8)
    int defaultpdfpage;      // 0 none

    // option lists per callee: Block properties, then the call's options; owned
    pdc_bstr *props[pdf_bl_count];
    pdc_bstr *call[pdf_bl_count];
    pdc_bstr *scratch; // a value being built (lists of a property); owned

    // the call's options
    pdc_option_result *callres; // its Block-level options (temporary memory), null for none
    pdf_block_given *givens;    // every option it gave to a callee
    int ngiven, capgiven;
    int utf8list; // its list was marked UTF-8: so are the callees' lists

    // read for a textflow variable, whose lists go inline into a textflow's text: no value
    // taken as text from the file reaches them but plain words
    int tfvar;
    int kindonly; // only the standard properties are read (the kind query)
    int shaping;  // the Block's property shaping is true (the font must shape)
};
static_assert(std::is_trivially_destructible_v<pdf_block>);

// A new record in temporary memory for a fill of the given kind; nothing is looked up yet.
// Raises 1000.
pdf_block *pdf_block_new(PDF *p, const pdf_block_fill *fill);

// Parses the call's options (1400 for one no list of the fill takes, the option errors),
// finds the Block on the placed imported page and reads its properties; 2261 when its kind
// is not the fill's. Raises 1100, 1118, 2260, 2261, 2262, 2264, 2266, 2268, 2270, 2271, 2272,
// 2278, 2280, 4302 and the reader's errors.
void pdf_block_begin(PDF *p, pdf_block *b, const pdf_block_page *pg, const char *name,
                     const char *optlist);

// Finds Block `name` on the imported page `pg`: the name is a literal key of the /Blocks
// dictionary (also tried with a UTF-8 byte order mark in front), looked up in and added to
// the page's index. Fills pg, pagenum, name, filename, ctx and dictloc of the record and
// leaves the cursor on the Block dictionary; returns 1, or
// 0 when the Block is absent and `required` is 0. Raises 1100, 2260, 2266, 2268 (when
// required), 2272, 2280 and the reader's errors.
int pdf_find_block(PDF *p, pdf_block *b, const pdf_block_page *pg, const char *name,
                   int required);

// Inside a dictionary of the source: 1 with the cursor at a key, 0 at ">>". Raises 4362 at
// the end of the data and 4302 for a key that is not a name.
int pdf_block_dict_key(wex_context *ctx);

// Reads the Block dictionary at the cursor into the record and its option lists (a property
// the record already has from an earlier key is skipped). Raises 2262, 2264, 2270, 2271, 2278,
// 4302 and the reader's errors.
void pdf_read_block_props(PDF *p, pdf_block *b);

// For a fill: the properties an earlier fill of the Block on this page kept, or those read
// now, which are kept when the call gave no options (the record then holds the Block's
// alone). Raises what pdf_read_block_props raises and 1000.
void pdf_read_block_props_kept(PDF *p, pdf_block *b);

// The option list for callee `list`: the Block's properties, then the call's options, then
// `extra` (null for none), which the fill adds last so that it wins. Temporary memory.
// Raises 1000.
const char *pdf_block_optlist(PDF *p, pdf_block *b, int list, const char *extra);

// 1 when the call's options gave the option `name` to a callee (ASCII case ignored); its
// value text (null for a bare boolean) in *value when given. Does not raise.
int pdf_block_call_gave(const pdf_block *b, const char *name, const char **value);

// The callee lists (bits 1 << pdf_block_list) of the fill that take option `name` (`len`
// bytes, "no" + a boolean's name included): the font loader alone for its own options.
// Does not raise.
unsigned pdf_block_route(const pdf_block *b, const char *name, size_t len);

// Computes the Block's refpoint and boxsize in the placed page's coordinates, once; raises
// 2278 for a box that no PDF number holds. Nothing is written.
void pdf_locate_block(PDF *p, pdf_block *b);

// Ends a measurement of the content before the Block is placed: drops the matchboxes it
// recorded (placing records them again), then raises what the placement of the content at
// the Block's reference point, scaled by (sx, sy), would refuse: 1114 for a scale no matrix
// holds, 1906 for one no PDF number holds. The Block must be located. Nothing is written.
void pdf_block_end_trial(PDF *p, const pdf_block *b, double sx, double sy);

// Sets up the Block's coordinate system on the page (save, the page's placement matrix,
// rotation around the reference point), computes refpoint and boxsize, draws background and
// border inside a layout artifact and applies the graphics-state properties. Blind: only the
// matrix, nothing is written. First raises 2278, under the call's error policy, for a box
// that no PDF number holds; then switches the record's error policy to exception: what goes
// wrong from the placement on reaches the client also under errorpolicy=return. Raises the
// graphics and colour errors.
void pdf_place_block(PDF *p, pdf_block *b);

// After a fill: restores the y direction and the graphics state the placement changed, and
// frees the option lists. Raises the graphics errors of the restore.
void pdf_block_end(PDF *p, pdf_block *b);

// In the handler of a failed fill: frees what the record owns, restores the y direction and
// the graphics levels, and returns -1 under errorpolicy=return; otherwise (and for out of
// memory) raises the error again.
int pdf_block_fail(PDF *p, pdf_block *b);

// Messages about the record's Block name a file and a page: $1 and $2 of the Block errors.
const char *pdf_block_filename(const pdf_block *b);
const char *pdf_block_pagetext(PDF *p, const pdf_block *b);

// Appends " name[N]={text}" (name `namelen` bytes) to a list: the length-prefixed form, so
// that the text is taken as it stands (a "}" in it cannot end the value); a null text
// appends the bare name. Raises 1000.
void pdf_optlist_add_text(pdc_bstr *list, const char *name, size_t namelen, const char *text,
                          size_t len);
// Appends " name=value" with the value text as it stands.
void pdf_optlist_add_raw(pdc_bstr *list, const char *name, const char *value);
// Appends " name=v" ("%g"), or " name=v%" with v times 100 when `percent` is set.
void pdf_optlist_add_number(pdc_bstr *list, const char *name, double v, int percent);
// Appends "{v1 v2 ...}", value i as a percentage when bit i of `pctmask` is set.
void pdf_optlist_put_numbers(pdc_bstr *list, const double *v, int n, unsigned pctmask);
// Appends " name={v1 v2 ...}" the same way.
void pdf_optlist_add_numbers(pdc_bstr *list, const char *name, const double *v, int n,
                             unsigned pctmask);

// Sets up the lists of a record that no fill call begins and finds and reads Block `name` of
// the page: 1, or 0 when it is absent and `required` is 0. Every list is freed again by
// pdf_block_free_lists, also after a raise. Raises what pdf_find_block and
// pdf_read_block_props raise, and 2261 for a Block of another kind than the record's fill
// takes (a fill of kind -1 takes any).
int pdf_block_begin_tfvar(PDF *p, pdf_block *b, const pdf_block_page *pg, const char *name,
                          int required);
// Frees the record's option lists; a record without lists is fine. Does not raise.
void pdf_block_free_lists(pdf_block *b);
// In the handler of a textflow variable's Block call: frees the lists and returns -1 with the
// error recorded; out of memory is raised again.
int pdf_block_tfvar_caught(PDF *p, pdf_block *b);
// The list of callee `list` for a textflow variable (temporary memory): the Block's
// properties without the own-list mark, then `extra` (null for none). Raises 1000.
const char *pdf_block_tfvar_list(PDF *p, pdf_block *b, int list, const char *extra);

// Text Block `name` as the contents of a textflow variable: 1 with *list the Block's
// formatting (its textflow options for a textflow Block, else its text-line options, each
// with the font the Block names, loaded) in temporary memory, and *text and *len the Block's
// default text as UTF-8 when it applies (the variable brings no text, or the Block is
// static); 0 when the Block's status is ignore; -1 with the error recorded. Raises only 1000.
int pdf_fill_textblock_tfvar(PDF *p, const pdf_block_page *pg, const char *name,
                             const char **text, int *len, const char **list);

// The text fill behind PDF_fill_textblock (handles 0-based): 1 after a fill or when nothing
// is to be placed, the textflow's handle when the call gave textflowhandle, -1 on failure
// under errorpolicy=return.
int pdf__fill_textblock(PDF *p, const pdf_block_page *pg, const char *blockname,
                        const char *text, int len, const char *optlist);

// ---- image, PDF and graphics Blocks (pdf_blockxobj.cpp) ----------------------------------------

// How a fill loads, places and closes one kind of content.
struct pdf_block_content
{
    // Opens `file` (page `pagenum` of a document) with `optlist`: the handle, or -1 with the
    // error recorded; *doc receives a document opened for it (-1 none).
    int (*load)(PDF *p, const char *file, int pagenum, const char *optlist, int *doc);
    void (*place)(PDF *p, int content, double x, double y, const char *optlist);
    // A value of the placement with `optlist` ("width", "height"), computed without placing.
    double (*info)(PDF *p, int content, const char *keyword, const char *optlist);
    // Closes what load opened (either may be -1). Does not raise.
    void (*close)(PDF *p, int content, int doc);
};

// The fills (handles 0-based, -1: the default file): 1, also when the Block's status places
// nothing, or -1 on failure under errorpolicy=return. Raise 1118 for a bad content handle and
// every error from the placement of the Block on.
int pdf__fill_imageblock(PDF *p, const pdf_block_page *pg, const char *blockname, int image,
                         const char *optlist);
int pdf__fill_pdfblock(PDF *p, const pdf_block_page *pg, const char *blockname, int contents,
                       const pdf_block_content *pages, const char *optlist);
// The graphics fill: an SVG handle or the Block's default SVG file, placed in the Block's box.
int pdf__fill_graphicsblock(PDF *p, const pdf_block_page *pg, const char *blockname,
                            int graphics, const char *optlist);

// Image or PDF Block `name` (kind pdf_block_image or pdf_block_pdf) as the contents of a
// textflow variable: 1 with *list the Block's fitting options (temporary memory); when the
// Block's default file applies (the variable brings no content, *content -1, or the Block is
// static) it is loaded, its handle put into *content and *loaded set, and the variable owns
// it (a document opened for a PDF Block goes with its page, as `pages` arranges). 0 when
// the Block's status is ignore, -1 with the error recorded. Raises only 1000.
int pdf_fill_xobjblock_tfvar(PDF *p, const pdf_block_page *pg, const char *name, int kind,
                             int *content, int *loaded, const char **list,
                             const pdf_block_content *pages);

// The file a Block names as its default content, as the name to open: a virtual file, else a
// regular file below a SearchPath directory. Temporary memory. Raises 1008, 1016 and 1068.
const char *pdf_block_default_file(PDF *p, const char *name, const char *qualifier);

#endif
