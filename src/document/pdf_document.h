// The document layer as other subsystems see it: the document record with the state slots of
// the per-document modules, the content-state stack with its resource-usage marks, and the
// page services (page numbers, object ids, boxes of the current page). What the document part
// asks of the parts, and top registers for it, is in document/pdf_docrows.h.
#ifndef VELLOX_PDF_DOCUMENT_H
#define VELLOX_PDF_DOCUMENT_H

#include "api/pdf_api.h"
#include "core/pdc_keyword.h"
#include "output/pdc_output.h"

struct pdf_tstate;
struct pdf_cstate;

// ---- content states ----------------------------------------------------------------------------

// Save levels of one content stream.
#define PDF_MAX_SAVE_LEVEL 40

// The graphics state of one save level.
struct pdf_gstate
{
    pdc_matrix ctm;      // relative to the content's own default coordinates
    double x, y;         // current point
    double startx, starty; // start of the current subpath
    double lwidth;
    int lcap;
    int ljoin;
    double miter;
    double flatness; // -1: the content has not set one
    int dashed;
    int extgstate; // handle last activated at this level, -1 none
};
static_assert(std::is_trivially_destructible_v<pdf_gstate>);

// Which usage vector of a content state a resource is marked in.
enum pdf_restype
{
    pdf_res_colorspace,
    pdf_res_extgstate,
    pdf_res_font,
    pdf_res_property,
    pdf_res_pattern,
    pdf_res_shading,
    pdf_res_xobject,
    pdf_res_count
};

// The drawing state of one content stream (document, page, pattern, template, Type 3 font).
struct pdf_ppt
{
    int sl;      // current save level, 0 .. PDF_MAX_SAVE_LEVEL - 1
    int base_sl; // a restore below it is refused
    pdf_gstate gstate[PDF_MAX_SAVE_LEVEL];
    pdf_tstate *textstate;        // the current level's, then a copy per level below; null until
                                  // the text state is initialised
    pdf_cstate *cstate;           // null until the colour state is initialised
    int mc_level;                 // open marked-content sequences
    int client_mc[PDF_MAX_SAVE_LEVEL]; // the client's open sequences begun at each save level
    int mc_at_save[PDF_MAX_SAVE_LEVEL]; // open sequences when each save level began
    double ydir;                  // 1.0, or -1.0 for top-down coordinates
    pdc_bvtr *used[pdf_res_count]; // bit n: resource slot n used; null until the first mark
    int *xobjects;                 // the XObject slots drawn (their own list: a document can hold
    int nxobjects, capxobjects;    // thousands, a stream draws a few); null until the first
    int xsorted;                   // the first xsorted slots are ascending and unique
    int in_text;                  // between "BT" and "ET"
    int cliprule; // -1 follow the fill rule
    int fillrule; // 0 nonzero winding, 1 even-odd
    pdc_vtr *mboxes;  // matchboxes; null until the first one
    int owner;        // pattern, template or Type 3 font handle; -1 none
    int resource_id;  // resource dictionary of a pattern or template; -1 none
    int page_number;  // of a page entry; 0 otherwise
    // the box of what the stream paints, in its own coordinates, kept only while asked for
    // (a Type 3 glyph without a box of its client's)
    int inktrack;          // 0 off, 1 on, 2 on and something drawn whose extent is unknown
    pdc_rectangle ink;     // of painted paths and images; empty while llx > urx
    pdc_rectangle pathink; // of the path being built
    int pathpoints;        // points of the path being built
};
static_assert(std::is_trivially_destructible_v<pdf_ppt>);

// Push a content state of the given kind (and scope entry on the content-state stack).
// Return the new content state. Raise 1000.
pdf_ppt *pdf_push_pattern_ppt(PDF *p, double ydir);
pdf_ppt *pdf_push_template_ppt(PDF *p, double ydir);
pdf_ppt *pdf_push_font_ppt(PDF *p, int font);
// Removes the top content state; a page's own state stays with its page. Does not raise.
void pdf_pop_ppt(PDF *p);
// The current content state, null without one. Raises 1926 for an entry of unknown kind.
pdf_ppt *pdf_current_ppt(PDF *p);
pdf_gstate *pdf_current_gstate(PDF *p);
pdf_tstate *pdf_current_tstate(PDF *p);
pdc_matrix *pdf_current_ctm(PDF *p);
double pdf_get_ydirection(PDF *p);
void pdf_set_ydirection(PDF *p, double ydir);
int pdf_get_mc_level(PDF *p);
void pdf_inc_mc_level(PDF *p);
void pdf_dec_mc_level(PDF *p);
// Marks resource slot n (0 or more) of kind `type` as used by the current stream. Raises 1000.
void pdf_set_resource_used(PDF *p, pdf_restype type, int n);
// Whether slot n is marked in `ppt`. Does not raise.
int pdf_is_resource_used(const pdf_ppt *ppt, pdf_restype type, int n);
// The XObject slots the current stream drew, ascending, each once (borrowed until the next
// mark); returns their number. Does not raise.
int pdf_used_xobjects(PDF *p, const int **slots);

// Ink of the current content state, collected between pdf_ink_begin and pdf_ink_end while
// paths and images are drawn (nothing when it is not asked for). Points and the unit square
// of an image are taken through the current matrix; a stroke widens its path by what its line
// width, join and cap may add. Do not raise.
void pdf_ink_begin(pdf_ppt *ppt);
void pdf_ink_add_point(PDF *p, double x, double y);
// The path built so far ends: `painted` 0 for a path that only clips or is dropped.
void pdf_ink_end_path(PDF *p, int painted, int stroked);
void pdf_ink_add_unit_square(PDF *p);
// Something was drawn whose extent the content state does not know (text, a form).
void pdf_ink_unknown(PDF *p);
// Stops collecting; the box of the ink (all 0 for none), and 0 when part of it is unknown.
int pdf_ink_end(pdf_ppt *ppt, pdc_rectangle *box);

// Writes the resource dictionary of the current content state as object `objid` (0: a
// new one) with what its stream used, and the page default colour spaces when `defaultcs`
// (three ICC profile handles) is given. Returns the object number. Raises the output's
// errors.
int pdf_write_resource_dict(PDF *p, int objid, const int *defaultcs);
// Marks the content being built as containing transparency. Raises 1926 in a scope without
// content.
void pdf_mark_transparency(PDF *p);

// ---- the per-document modules --------------------------------------------------------------------
//
// A part that writes document-level objects has one line here; its state hangs off the
// document record in the slot of its id (its row: document/pdf_docrows.h).

#define PDF_DOC_MODULES(X) /* X(name): one line per built module */                         \
    X(info) X(dparts) X(names) X(viewerprefs) X(outlines) X(opendest) X(search)            \
    X(extgstates) X(colorspaces) X(outputintents) X(metadata) X(tagged) X(structtree)      \
    X(encoding) X(fonts) X(images) X(textflows) X(layers) X(attachments) X(collection)         \
    X(wex) X(interactive) X(tables) X(media) X(nubo) X(vecgra)

enum pdf_doc_module_id
{
#define PDF_DOC_MODULE_ENUM(name) pdf_mod_##name,
    PDF_DOC_MODULES(PDF_DOC_MODULE_ENUM)
#undef PDF_DOC_MODULE_ENUM
    pdf_mod_count
};

static_assert(pdf_mod_count <= PDF_DOC_MODULE_SLOTS, "the library object has a slot per module");

// ---- the document record -------------------------------------------------------------------------

struct pdf_pages;
struct pdf_annot_list;

struct pdf_document
{
    int compatibility;
    int flush;
    int transition;    // legacy "transition" and "duration" before begin, -1 none
    double duration;
    int objectstreams; // requested object-stream kinds
    pdc_outctl oc;     // output settings
    int passwordencoding;
    char *attachmentpassword; // passwords are wiped before they are freed
    char *masterpassword;
    char *userpassword;
    int permissions;
    char *permissions_text;
    int plainmetadata;
    int attachmentsonly;
    int pdfa;
    int pdfa_outputintent; // copied output intent dictionaries, -1 none
    int pdfx_outputintent;
    int pdfua;
    int displaydoctitle;
    int pdfx;
    int pdfvt;
    int tagged;
    int checktags;
    int structuretype;
    int tag_item; // the document-level structure item of the option "tag", -1 none
    int moddate;
    int lang_given;
    char lang[9];
    char *uri;
    char *viewerpreferences; // accumulated viewer-preference option list
    int viewerprefs_present;
    int openmode;
    int pagelayout;
    int autoxmp;
    int createoutput;
    int createlorv; // the memory output becomes a virtual file named `filename` at the end
    int linearize;  // written twice: the second pass linearized and/or optimized
    int optimize;
    int inmemory;      // the first pass stays in memory
    char *tempdirname; // where the first pass's temporary files go
    char *filename;
    pdf_writeproc writeproc;
    FILE *fp;
    int file_created; // the begin step created the output file
    int usestransparency;
    int removefragments;
    int procset_id; // -1 from PDF 1.7 on
    int info_id;    // document information, -1 none
    pdc_cosbuf *cosbuf;
    pdf_pages *pages;
    void *modules[pdf_mod_count + 1]; // states of the registered modules
};
static_assert(std::is_trivially_destructible_v<pdf_document>);

// The state slot of a module; the document record must exist.
void **pdf_doc_module_state(PDF *p, pdf_doc_module_id id);
pdc_bool pdf_get_usestransparency(PDF *p);
// Output intent dictionaries copied from a source document into the PDF/A and the PDF/X
// entry: each is stored once, later numbers are ignored; -1 when none (also outside a
// document). Do not raise.
void pdf_set_pdfa_oi_object(PDF *p, int objnum);
void pdf_set_pdfx_oi_object(PDF *p, int objnum);
int pdf_get_pdfa_oi_object(PDF *p);
int pdf_get_pdfx_oi_object(PDF *p);
const char *pdf_get_doc_lang(PDF *p);
// After a stream object: the following objects go to the object stream being collected
// when the document collects more than the cross-reference stream, else to the file.
// Raises 1926 when object streams are on but none is being collected.
void pdf_reset_output_channel(PDF *p);

// ---- pages ------------------------------------------------------------------------------------

// Current page number (0 without pages state). Does not raise.
int pdf_current_page_number(PDF *p);
// The object id of page `pageno` (0: the current page), allocated on first use; a forward
// reference may point at most PDF_MAX_FORWARD_PAGES past the last page (else 2132).
int pdf_get_page_id(PDF *p, int pageno);
#define PDF_MAX_FORWARD_PAGES 100000
// The object id of the current page, or of page 1 before the first page.
int pdf_get_curpage_id(PDF *p);
// The next marked-content identifier of the open page, taken when `take` is set; -1
// without an open page. Does not raise.
int pdf_get_page_mcid(PDF *p, int take);
// Box `box` (0 ArtBox, 1 BleedBox, 2 CropBox, 3 MediaBox, 4 TrimBox) of the current page,
// all zero when unset. Setting a box that cannot be written (pdf_pagebox_writable) raises
// 2112; raise 1000.
pdc_rectangle pdf_get_pagebox(PDF *p, int box);
void pdf_set_pagebox(PDF *p, int box, double llx, double lly, double urx, double ury);
// Whether `r` can be written as a page box: all zero (not written), or PDF numbers whose
// sides stay longer than zero as the writer writes them; with `open_size` a side of exactly
// zero (a size still to come) passes too. Does not raise.
bool pdf_pagebox_writable(PDF *p, const pdc_rectangle *r, bool open_size);
// The rotation of the current page in degrees (0, 90, 180, 270). Does not raise.
void pdf_set_page_rotate(PDF *p, int degrees);
// Begins and ends a content section of the open page. Raise the output's errors.
void pdf_begin_contents_section(PDF *p);
// Whether the current page has begun its first content section (page options come first).
int pdf_page_content_started(PDF *p);
void pdf_end_contents_section(PDF *p);
// The thumbnail image object of the open page, -1 none; and setting it. Do not raise.
int pdf_get_page_thumb(PDF *p);
void pdf_set_page_thumb(PDF *p, int objid);
// The page's default colour space for 1 gray, 3 RGB or 4 CMYK components, -1 when not set.
// Does not raise.
int pdf_get_page_default_colorspace(PDF *p, int components);
// The annotation list of the current page, null none (the interactive part owns it). Do not
// raise.
pdf_annot_list *pdf_get_page_annots(PDF *p);
void pdf_set_page_annots(PDF *p, pdf_annot_list *list);

// ---- event lists ------------------------------------------------------------------------------

// Kinds of event lists.
enum pdf_event_kind
{
    pdf_event_field = 0,
    pdf_event_annotation = 1,
    pdf_event_bookmark = 2,
    pdf_event_page = 3,
    pdf_event_document = 4,
    pdf_event_cuepoint = 5
};

// Largest number of events of a kind: the size of an id array of pdf_parse_event_optlist.
#define PDF_MAX_EVENTS 16

// ---- the throw-away document --------------------------------------------------------------------

// A second library object for a trial, made with the allocators of `p` (null when memory is
// short); it is driven as a client drives one: each call checks its scope, runs under the
// object's error policy and raises to the client try level opened with `jbuf`. A document
// begun with "createoutput=false" writes nothing. A service the top floor fills
// (pdf_doc_services).
struct pdf_throwaway_document
{
    PDF *(*create)(PDF *p);
    // Deletes the object with everything made in it. Does not raise.
    void (*destroy)(PDF *q);
    // Opens a client try level of q, whose buffer the caller gives to setjmp; closes it: 1
    // when q raised inside it.
    pdf_jmpbuf *(*jbuf)(PDF *q);
    int (*caught)(PDF *q);
    void (*set_option)(PDF *q, const char *optlist);
    void (*set_info)(PDF *q, const char *key, const char *value);
    int (*begin_document)(PDF *q, const char *filename, int len, const char *optlist);
    void (*end_document)(PDF *q, const char *optlist);
    void (*begin_dpart)(PDF *q, const char *optlist);
    void (*end_dpart)(PDF *q, const char *optlist);
    void (*begin_page)(PDF *q, double width, double height, const char *optlist);
    void (*end_page)(PDF *q, const char *optlist);
    int (*begin_item)(PDF *q, const char *tagname, const char *optlist);
    void (*end_item)(PDF *q, int id);
    void (*fit_graphics)(PDF *q, int graphics, double x, double y, const char *optlist);
    // Records the error of q (its call, number and message) in p, not raised.
    void (*take_error)(PDF *p, PDF *q);
};
// The throw-away document that is set; raises 1439 when there is none.
const pdf_throwaway_document *pdf_get_throwaway_document(PDF *p);

// ---- keyword tables of option tables in other parts (one copy per file) ---------------------

// The PDF versions a generated document can have.
constexpr pdc_keyword_entry pdf_compatibility_keylist[] = {
    {"1.3", 130},     {"1.4", 140},     {"1.5", 150}, {"1.6", 160},   {"1.7", 170},
    {"1.7ext3", 173}, {"1.7ext8", 178}, {"2.0", 200}, {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_pdfa_keylist[] = {
    {"none", 0},     {"PDF/A-1a:2005", 1}, {"PDF/A-1b:2005", 2}, {"PDF/A-2a", 3}, {"PDF/A-2b", 4},
    {"PDF/A-2u", 5}, {"PDF/A-3a", 6},      {"PDF/A-3b", 7},      {"PDF/A-3u", 8}, {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_pdfx_keylist[] = {
    {"none", 0},          {"PDF/X-1a:2001", 1}, {"PDF/X-1a:2003", 2}, {"PDF/X-2:2003", 3},
    {"PDF/X-3:2002", 4},  {"PDF/X-3:2003", 5},  {"PDF/X-4", 6},       {"PDF/X-4p", 7},
    {"PDF/X-5g", 8},      {"PDF/X-5pg", 9},     {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_pdfua_keylist[] = {{"none", 0}, {"PDF/UA-1", 1}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_pdfvt_keylist[] = {
    {"none", 0}, {"PDF/VT-1", 1}, {"PDF/VT-2", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_transition_keylist[] = {
    {"none", 0},    {"split", 1}, {"blinds", 2}, {"box", 3},    {"wipe", 4},
    {"dissolve", 5}, {"glitter", 6}, {"replace", 7}, {"fly", 8}, {"push", 9},
    {"cover", 10},  {"uncover", 11}, {"fade", 12}, {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_transition_pdfkeylist[] = {
    {"R", 0},        {"Split", 1}, {"Blinds", 2}, {"Box", 3},  {"Wipe", 4},
    {"Dissolve", 5}, {"Glitter", 6}, {"R", 7},    {"Fly", 8},  {"Push", 9},
    {"Cover", 10},   {"Uncover", 11}, {"Fade", 12}, {nullptr, 0},
};
// Font styles as written in PDF (also bookmark styles).
constexpr pdc_keyword_entry pdf_fontstyle_pdfkeylist[] = {
    {"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldItalic", 3}, {nullptr, 0},
};
// The keyword "srgb" of ICC-profile options (-2).
inline constexpr pdc_keyword_entry pdf_srgb_keylist[] = {{"srgb", -2}, {nullptr, 0}};

// ---- the Blocks of pages ----------------------------------------------------------------------

// What a page holds of its Blocks: the client's Blocks dictionary and the Blocks copied from
// source pages until the page ends, then the object written for them.
struct pdf_page_blocks
{
    int blocks;                         // client's Blocks container, -1 none
    int blocks_id;                      // its object once the page ended, -1 none
    int imported_blocks;                // Blocks copied from source pages, -1 none
    int ignore_ids;                     // the written Blocks hold copied ones
    char blocks_date[PDC_TIMESTR_SIZE]; // when the Blocks were written
};
static_assert(std::is_trivially_destructible_v<pdf_page_blocks>);

// The Blocks of the open page. Does not raise.
pdf_page_blocks *pdf_current_page_blocks(PDF *p);


#endif
