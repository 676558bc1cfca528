// Private records of the document layer: pages, page groups, page states, and the
// operations the document files share.
#ifndef VELLOX_PDF_DOC_PRIV_H
#define VELLOX_PDF_DOC_PRIV_H

#include "document/pdf_docrows.h"
#include "options/pdc_optlist.h"

struct pdf_linstate;
struct pdf_outline;

// The document part's state in the library object (PDF::doc_state).
struct pdf_doc_state
{
    pdf_outline *outlines; // the open document's bookmarks; entry 0 is the root
    int outlines_capacity;
    int outlines_number;
    int doc_destination;   // the last document had a destination of its own (not memory)
    pdf_linstate *linstate; // the second pass of a linearized or optimized document
    pdf_doc_services services;
};
static_assert(std::is_trivially_destructible_v<pdf_doc_state>);

// The state, or 1439 in an object made without the document part's row.
pdf_doc_state *pdf_doc_state_of(PDF *p);

// The registered services of the parts above; each raises 1439 while its part is not
// registered.
const pdf_doc_tagging *pdf_doc_tagging_service(PDF *p);
const pdf_doc_interactive *pdf_doc_interactive_service(PDF *p);
const pdf_doc_assocfiles *pdf_doc_assocfiles_service(PDF *p);
const pdf_doc_containers *pdf_doc_containers_service(PDF *p);
const pdf_doc_colors *pdf_doc_colors_service(PDF *p);
// The same for the paths that must not raise: not active, or nothing to free, without the part.
int pdf_doc_tagging_active(PDF *p);
void pdf_doc_delete_annots(PDF *p, pdf_annot_list *list);
void pdf_doc_delete_assocfiles(PDF *p, pdf_assocfiles **af);

// Box indices of a page record.
enum
{
    pdf_artbox,
    pdf_bleedbox,
    pdf_cropbox,
    pdf_mediabox,
    pdf_trimbox,
    pdf_box_count
};
extern const char *const pdf_box_names[pdf_box_count];

struct pdf_page_state
{
    char *optlist;
    pdf_ppt ppt;
    int *contents; // object numbers of the content sections
    int contents_capacity;
    int contents_count;
    int default_cs[3]; // gray, RGB, CMYK profile handles; -1 none
    int next_mcid;
};
static_assert(std::is_trivially_destructible_v<pdf_page_state>);

struct pdf_page
{
    int label_style; // 0 none
    char *label_prefix;
    int label_start; // 0 no label
    int id;          // page dictionary, -1 until referenced
    pdf_page_state *suspended;
    int annots_id;
    int contents_id;
    int res_id;
    int thumb_id;
    int dpart_id;
    int meta_id;
    struct pdc_xmp *xmp; // metadata of the open page, written when it ends
    int rotate;
    int transition; // -1 document default
    int taborder;
    int structparents; // parent-tree key of the page's marked content, -1 none
    double duration; // -1 document default
    double userunit;
    pdc_transgroup tgroup;
    int usestransparency;
    pdc_rectangle *boxes[pdf_box_count];
    int sep_pages;      // pages of its separation group, 0 without separation information
    int sep_index;      // position of the page in that group, from 0
    char *sep_spotname; // colorant of the separation, or null with a spot colour
    int sep_spotcolor;  // colour handle of the separation, -1 with a spot name
    struct pdf_assocfiles *assocfiles; // associated files (/AF), null none
    struct pdf_viewports *viewports;   // viewports (/VP), written at the end of the page
    pdf_annot_list *annots; // annotations until the page ends
    char *action;       // event list of the page, null none
    int action_ids[PDF_MAX_EVENTS]; // its actions once the page ended
    pdf_page_blocks blk;            // its Blocks
};
static_assert(std::is_trivially_destructible_v<pdf_page>);

struct pdf_page_group
{
    char *name;
    int n_pages;  // pages created so far
    int capacity; // reserved entries
    int start;    // page number of the first entry
    int label_style;
    char *label_prefix;
    int label_start;
};

struct pdf_pages
{
    pdf_page_state *curr_pg;
    int have_labels;
    int have_groups;
    int default_transition;
    double default_duration;
    pdf_page *pages; // index: page number; entry 0 unused
    int pages_capacity;
    int current_page;
    int last_page;
    int max_page; // highest entry in use
    pdf_page_group *groups;
    int n_groups;
    int *pnodes; // leaf nodes of the page tree, one per run of ten pages
    int pnodes_capacity;
    int current_pnode;
    int current_pnode_kids;
    int sep_start; // first page of the separation group being filled, -1 none
    int *unmade_ids; // object numbers of pages that were named but never made, at the end
    int n_unmade;
};

// ---- content states and pages of the document part (pdf_ppt.cpp, pdf_page.cpp) --------------

// Push the document's and a page's content state (and scope entry on the content-state
// stack). Return the new content state. Raise 1000.
pdf_ppt *pdf_push_document_ppt(PDF *p);
pdf_ppt *pdf_push_new_page_ppt(PDF *p, pdf_ppt *ppt, int pageno, double ydir);
pdf_ppt *pdf_push_resumption_page_ppt(PDF *p, pdf_ppt *ppt, int pageno);
// Sets the cached content state of the top entry from the stack, after a change that did
// not go through the push and pop functions. Does not raise.
void pdf_refresh_ppt_top(PDF *p);
// Frees what hangs off a content state but not the record itself. Does not raise.
void pdf_cleanup_ppt_contents(PDF *p, pdf_ppt *ppt);
// The number of pages. Does not raise.
int pdf_last_page_number(PDF *p);
// The first page from `start` on (backwards: from `start`, -1 the last page, down to 1)
// whose object id is `id`, else -1. Do not raise.
int pdf_find_page_by_id(PDF *p, int start, int id);
int pdf_find_page_by_id_backwards(PDF *p, int start, int id);
// Whether `id` is the object number of a page that was named but never made; known once the
// page objects are written at the end of the document. Does not raise.
bool pdf_page_id_unmade(PDF *p, int id);
// The document page number of page `pageno` of group `group` (null or empty: no group;
// entries are reserved up to that page). Raises 2134 (below 1), 2136, 2140.
int pdf_get_group_pagenumber(PDF *p, int pageno, const char *group);
// Legacy parameters "transition" and "duration": the defaults of pages ending without their
// own. Raise 1206, 2152.
void pdf_set_transition(PDF *p, const char *type);
void pdf_set_duration(PDF *p, double t);
// Sets coordinate `coord` (0 llx .. 3 ury) of box `box` of the current page, creating the box
// as a copy of the media box; raises as pdf_set_pagebox. The box it would make, unchanged
// (does not raise).
void pdf_set_pagebox_coord(PDF *p, int box, int coord, double value);
pdc_rectangle pdf_pagebox_with_coord(PDF *p, int box, int coord, double value);
// Marks the current page as containing transparency.
void pdf_set_page_transparency(PDF *p);

// ---- pages (pdf_page.cpp) ------------------------------------------------------------------

// Creates the page state with the given group names (n may be 0). Raises 1000, 2146.
void pdf_init_pages(PDF *p, const char **groups, int n);
// Frees the page state and everything it holds; null-safe. Does not raise.
void pdf_cleanup_pages(PDF *p);
// Raises 2174 for the first page that is still suspended.
void pdf_check_suspended_pages(PDF *p);
// The page record of number n (1 .. capacity - 1).
pdf_page *pdf_page_at(PDF *p, int n);
// Grows the page array until entry n exists; raises 1000.
void pdf_grow_pages_to(PDF *p, int n);
// The group of that name; raises 2140 when there is none.
pdf_page_group *pdf_find_page_group(PDF *p, const char *name);

// Applies "separationinfo" of begin_page_ext (r may be null) to the current page. Raises
// the option errors, 2158, 2160, 2162, 2164.
void pdf_set_separation_info(PDF *p, pdc_option_result *r);

void pdf__begin_page_ext(PDF *p, double width, double height, const char *optlist);
void pdf__begin_page(PDF *p, double width, double height);
void pdf__end_page_ext(PDF *p, const char *optlist);
void pdf__suspend_page(PDF *p, const char *optlist);
void pdf__resume_page(PDF *p, const char *optlist);

// ---- page options (pdf_pageopt.cpp) --------------------------------------------------------

extern const pdc_option_def *const pdf_begin_page_ext_optdefs;
extern const pdc_option_def *const pdf_end_page_ext_optdefs;
extern const pdc_option_def *const pdf_resume_page_optdefs;
// The group named by "group" (null without one) and the page number (-1 without one).
// Raises 2130, 2132, 2134, 2136, 2140.
pdf_page_group *pdf_get_pagenumber_option(PDF *p, pdc_option_result *resopts, int *pageno);
// Applies the options shared by begin and end page to the current page. Raises the
// option errors of the page.
void pdf_set_page_options(PDF *p, pdc_option_result *resopts, int end);

// ---- page tree and labels (pdf_pagetree.cpp) ------------------------------------------------

// Stores a label from a label option list: mode -1 a group label (begin_document), -2 a
// label by page number (end_document), else the page number of the page's own label.
void pdf_parse_pagelabel_optlist(PDF *p, const char *optlist, int mode);
// Writes /PageLabels; its object number or -1.
int pdf_write_pagelabels(PDF *p);
// Writes every page object and the page tree; the root's object number. A page that
// destinations named but that was never made leaves the tree with warning 2178 and is
// written as a null object. Raises 2112 and the output's errors.
int pdf_write_pages(PDF *p);
void pdf_reserve_first_pnode_id(PDF *p);

// ---- document (pdf_document.cpp, pdf_enddoc.cpp) ------------------------------------------------

// The record, or null. Does not raise.
inline pdf_document *pdf_get_document(PDF *p)
{
    return p->document;
}
// The record, created with its initial values on first use. Raises 1000.
pdf_document *pdf_init_get_document(PDF *p);
// The information dictionary's object id for the trailer (info module). Does not raise.
void pdf_set_info_id(PDF *p, int id);
// Sets the open mode to bookmarks unless one was given. Does not raise.
void pdf_set_openmode_bookmarks(PDF *p);
pdc_bool pdf_get_plainmetadata(PDF *p);
// Frees the record with everything it owns, wiping the passwords. Does not raise.
void pdf_delete_document(PDF *p);
int pdf__begin_document(PDF *p, const char *filename, int len, const char *optlist);
int pdf__begin_document_callback(PDF *p, pdf_writeproc writeproc, const char *optlist);
const pdc_option_def *pdf_end_document_options_table();
void pdf__end_document(PDF *p, const char *optlist);
const char *pdf__get_buffer(PDF *p, long *size, int fromapi);
// Applies the options shared by begin and end of the document (labelcontext -1 at begin,
// -2 at end). Returns 1.
int pdf_set_document_options(PDF *p, pdc_option_result *resopts, int labelcontext);
// Resolves PDF/A, PDF/UA, PDF/VT and PDF/X into the library object's version and levels.
// Raises 2744, 3300, 3308, 3600, 3602, 12026.
void pdf_resolve_standards(PDF *p);
// Whether a claimed standard is identified in XMP metadata, which it then switches on.
pdc_bool pdf_standards_need_xmp(PDF *p);
void pdf_set_pdfx_level(PDF *p);
// Run the registered module rows in id order: the writers of a phase, the catalog keys of a
// slot, the creation at begin, the per-document cleanup. Raise what the rows raise (the
// cleanup does not raise).
void pdf_run_module_phase(PDF *p, int phase);
void pdf_run_module_catalog(PDF *p, int slot);
void pdf_run_module_create(PDF *p);
void pdf_run_module_cleanup(PDF *p);
// Run the rows of content states, resource kinds and pages in slot order: the parts' set-up
// of a content state, and its release in reverse order (does not raise); the entries of a
// resource dictionary; the page rows first to last. Raise what the rows raise.
void pdf_run_ppt_init(PDF *p, pdf_ppt *ppt);
void pdf_run_ppt_cleanup(PDF *p, pdf_ppt *ppt);
void pdf_run_resource_rows(PDF *p, const int *defaultcs);
void pdf_run_page_rows(PDF *p, pdf_page_row_id first, pdf_page_row_id last);
// Tells the part that keeps the owners of `scope` that the content of `owner` uses
// transparency. Raises 1439 when no part keeps them.
void pdf_mark_owner_transparent(PDF *p, int scope, int owner);
// Reads page option `id` into the page's records. Raises what the row raises.
void pdf_apply_page_option(PDF *p, pdf_page_option_row_id id, pdc_option_result *r,
                           const pdf_page_option_target *t);

// ---- keyword tables shared by option tables and writers (one copy per file) ------------------

constexpr pdc_keyword_entry pdf_flush_keylist[] = {
    {"none", 0}, {"page", 1}, {"content", 2}, {"heavy", 3}, {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_openmode_pdfkeylist[] = {
    {"UseNone", 0},  {"UseNone", 1},        {"UseOutlines", 2}, {"UseThumbs", 3},
    {"FullScreen", 4}, {"UseAttachments", 5}, {"UseOC", 6},     {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_pagelayout_pdfkeylist[] = {
    {"Default", 0},       {"SinglePage", 1},  {"OneColumn", 2},    {"TwoColumnLeft", 3},
    {"TwoColumnRight", 4}, {"TwoPageLeft", 5}, {"TwoPageRight", 6}, {nullptr, 0},
};

#endif
