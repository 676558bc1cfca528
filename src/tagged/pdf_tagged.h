// Tagged PDF as the other subsystems see it: the tagging state's life with the library
// object and the document, the content gate every placing call passes before it writes
// content, the page and document hooks that write the structure tree, and the small
// queries and services of placing calls. Everything here is a no-op (or returns -1 / 0)
// when the document is not tagged.
#ifndef VELLOX_PDF_TAGGED_H
#define VELLOX_PDF_TAGGED_H

#include "api/pdf_api.h"

// Content kinds passed to the content gate; the codes are fixed.
enum pdf_content_kind
{
    pdf_content_mboxborder = 0, // border rectangle of a matchbox
    pdf_content_text = 1,       // text lines, textflow lines, text with replacement text
    pdf_content_path = 3,       // a path begun for drawing
    pdf_content_xobject = 4,    // a template or an imported page
    pdf_content_image = 5,      // a raster image
    pdf_content_vecgra = 9,     // vector graphics as a whole
    pdf_content_vgtext = 10,    // text of vector graphics
    pdf_content_mc = 11         // marked content of the client
};

// ---- life of the tagging state ---------------------------------------------------------------

// Allocates the tagging state of the library object when it has none. Raises 1000.
void pdf_init_tagged(PDF *p);
// Per-document set-up (creates the state when missing). Raises 1000.
void pdf_tagged_begin_document(PDF *p, int tagged, int checktags);
// Parses the n entries of the document option `optname` ("rolemap"). Raises 3076, 3078,
// 3080, 12014, 12206 and 1000; after an error the state has been cleaned up and deleted.
void pdf_tagged_set_rolemap(PDF *p, const char *optname, int n, char **entries);
// Frees the per-document data; null-safe, does not raise.
void pdf_cleanup_tagged(PDF *p);
// Frees the tagging state; null-safe, does not raise.
void pdf_delete_tagged(PDF *p);

// ---- the content gate -----------------------------------------------------------------------

// Whether the active item's open sequence began in this content stream below the current
// save level, so that ending it now would cross a Q. Does not raise.
bool pdf_tagged_sequence_open_below(PDF *p);
// Whether the active item's open sequence, if any, may end now: it began at the current save
// level of this content stream and no other sequence is open inside it. Does not raise.
bool pdf_tagged_sequence_ends_here(PDF *p);
// Called by every placing routine immediately before it writes content of `kind`;
// `caller` names the placing routine for the trace. Applies the direct-content and
// PDF/UA rules to the active item and opens its marked-content sequence with an MCID.
// Raises 12028, 12030, 12208, 12210 and the output's errors; nothing when not tagged.
void pdf_tagged_check_content(PDF *p, int kind, const char *caller);
// Ends the open marked-content sequence of the active item, so that artifacts drawn next
// stand outside it instead of ending and reopening it; the item's next content opens a new
// one. Raises the output's errors.
void pdf_tagged_close_item_mc(PDF *p);
// Before Q: ends the active item's marked-content sequence where it began at the save level
// that the restore leaves. Raises as PDF_end_mc.
void pdf_tagged_before_restore(PDF *p);
// At the end of a page or template (`what` names it in the warning): closes the marked-content
// sequences still open in its content stream, which only the client's begin without an end
// leaves, with warning 3004. Raises the output's errors.
void pdf_tagged_close_open_mc(PDF *p, const char *what);
// Before q: ends the active item's marked-content sequence when it is the innermost one and
// began at the current save level, so that the item may end inside the new level. Raises as
// PDF_end_mc.
void pdf_tagged_before_save(PDF *p);

// 1 when tagged output is active (tagged document, tagging enabled). Does not raise.
int pdf_tagged_is_active(PDF *p);

// ---- page and document hooks ------------------------------------------------------------------

// Before a page of a tagged document begins: its content needs an active structure item to
// belong to. Raises 3020.
void pdf_tagged_check_begin_page(PDF *p);

// Before the content of a page ends or is suspended: closes the open item sequence and
// refuses an open inline item (3026). Raises 3002, 3026.
void pdf_tagged_end_page_mc(PDF *p);
// After the page content: the /StructParents value of the page (-1 none), its
// parent-tree entries and the structure elements that are complete. Raises the output's
// errors.
int pdf_tagged_write_page_structure(PDF *p);
// At the end of the document, before any object is written: ends the document item of the
// option "tag" when it is open. Raises the errors of ending an item.
void pdf_tagged_end_document_item(PDF *p, int id);
// Module hooks of the end of the document: the remaining elements with the parent tree
// (raises 3044 for an item still open), the role map, ID tree and root, the catalog keys.
void pdf_tagged_write_document(PDF *p);
void pdf_tagged_write_structtreeroot(PDF *p);
void pdf_tagged_write_catalog_entries(PDF *p);

// ---- items used by other subsystems -----------------------------------------------------------

// Begins an item; returns its id, or -1 outside page and document scope. Raises the
// item errors (3008, 3022, 3036, 3076, 3090, 3094, 3096 ...).
int pdf__begin_item(PDF *p, const char *tagname, const char *optlist);
// What a placing call found when it began: a failure ends what the call began from there.
struct pdf_ppt;
struct pdf_tagged_mark
{
    pdf_ppt *ppt;    // the content stream
    int sl;          // its save level
    int mc_level;    // its open marked-content sequences
    int active;      // the active item, -1 none
    int active_mc;   // the sequences that item had
    unsigned serial; // items with this serial or later were begun by the call
};
// Records the mark of a placing call. Does not raise.
void pdf_tagged_mark_state(PDF *p, pdf_tagged_mark *m);
// After a failed placing call (the error already caught): closes the items it began without
// the checks of their end, ends the marked content and the save levels it left open in the
// stream of the mark, innermost first, so that the next call finds the state of the mark.
// Does not raise.
void pdf_tagged_unwind(PDF *p, const pdf_tagged_mark *m);
// A template of XObject slot `tpl` is placed: the structure of the tagged source pages drawn
// into it is placed with it (on a page), or goes with the template it is drawn into. True
// when there was such a page: the placement is then no content of the active item. Raises
// the errors of placing an imported page's structure.
bool pdf_tagged_place_template_pages(PDF *p, int tpl);
// Begins an item that will hold an object reference only (an annotation's own Link or
// Annot): where the active item's sequence cannot end here, it goes on around the item.
// Returns the id; raises what pdf__begin_item raises.
int pdf_tagged_begin_reference_item(PDF *p, const char *tagname);
// Ends an open item. Raises 3010, 3022, 3040, 3042, 3060 ...
void pdf__end_item(PDF *p, int id);
// Makes an open item the active one. Raises 3010, 3022, 3046, 3056, 3058, 3060.
void pdf__activate_item(PDF *p, int id);
void pdf__begin_mc(PDF *p, const char *tag, const char *optlist);
void pdf__end_mc(PDF *p);
void pdf__mc_point(PDF *p, const char *tag, const char *optlist);

// Active-item queries (read only, do not raise).
int pdf_get_activeitemid(PDF *p);
int pdf_get_activeitemindex(PDF *p);
int pdf_get_activeitemkidcount(PDF *p);
int pdf_get_activeitemisinline(PDF *p);
int pdf_tagged_active_is_pseudo(PDF *p);
int pdf_get_active_parent_item(PDF *p);
// Tag names of the active item (borrowed, null when none).
const char *pdf_get_activeitemname(PDF *p);
const char *pdf_get_activeitemstandardname(PDF *p);
// The element object number of item id (-1: the active item); -1 for inline, closed or
// unknown items and without items.
int pdf_get_item_objid(PDF *p, int id);
// 0 when some inline item of a tagged document is still open, else 1.
int pdf_tagged_check_open_items(PDF *p);
// "Alt" or "ActualText" when the active item or an ancestor carries one; else null.
const char *pdf_tagged_has_alt_or_actualtext(PDF *p);
int pdf_tagged_has_actualtext(PDF *p);

// ---- services of placing calls ----------------------------------------------------------------

// 2 when the "tag" option list of a placing call names the tag Table (also through the
// role map), else 0. Raises 2103 outside page and document scope and the option errors.
int pdf_check_tag_optlist(PDF *p, const char *optlist);
// Adds `r` (mapped by `m`, null: the current matrix) to the content box of the active Table,
// Figure, Form or Artifact and, unless that is an Artifact, of the Tables, Figures and Forms
// around it: their BBox is the union of their content. Does not raise.
struct pdc_rectangle;
struct pdc_matrix;
void pdf_tagged_update_item_bbox(PDF *p, const pdc_rectangle *r, const pdc_matrix *m);
// A path begins in the current scope: only one on a page counts as content of the page's
// elements. Does not raise.
void pdf_tagged_begin_path(PDF *p);
// A point of the path being built, in user space. Does not raise.
void pdf_tagged_add_path_point(PDF *p, double x, double y);
// The path ends, painted or not: a painted one counts as content of the active item. Does not
// raise.
void pdf_tagged_end_path(PDF *p, int painted);
// A Layout artifact for decoration in `r`; its id, or -1 when none was begun.
int pdf_tagged_begin_layout_artifact(PDF *p, const pdc_rectangle *r);
// A block-level Span carrying `text` as ActualText for a text fragment; its id or -1.
int pdf_tagged_begin_actualtext_item(PDF *p, const char *text, int flags);
// An ActualText span around text output (UTF-16BE text of len bytes); 1 when begun. The
// span is the library's own: pdf_tagged_end_own_mc ends it.
int pdf_tagged_begin_actualtext(PDF *p, const char *text, int len);
// Ends the innermost of the library's own marked-content sequences (an ActualText span, an
// item's sequence): it nests by construction, so the client's sequences around it and their
// save levels are not asked. Does not raise.
void pdf_tagged_end_own_mc(PDF *p);
// Registers an annotation (kind 7, link 8) or form field (6) as object reference of the
// nearest block-level active item; returns its /StructParent key or -1. Raises 12034.
int pdf_tagged_add_object_ref(PDF *p, int kind, int objid, const char *name, const char *tagopts);
// 1 when the active item may be the parent of a form field (6) or annotation (7).
int pdf_tagged_check_annot_parent(PDF *p, int kind);
// A pending parent-tree key (entry -1) for an imported page, or -1 when not tagged.
int pdf_tagged_add_parenttree_slot(PDF *p);
// The imported page of pending key `key` is placed on the current page: its entry is
// resolved at the end of this page. Does nothing for an unknown or resolved key.
void pdf_tagged_place_parenttree_slot(PDF *p, int key);

// ---- structure import of source documents -----------------------------------------------------

// When a source document `doc` is opened with usetags: reads its role map and structure tree
// (checktags: none 0, strict 1, relaxed 2 for the nesting checks of its pages; processtags:
// an option list or null). 1 when an import was started, 0 for an untagged source or without
// tagging state. Raises the option errors, 4302 for a tree nested too deep, the query's
// errors and 1000; nothing is kept after a raise.
int pdf_tagged_import_start(PDF *p, int doc, int checktags, const char *processtags);
// Ends the import of a source document that is closed: 1, or 0 when it had none. Does not
// raise.
int pdf_tagged_import_stop(PDF *p, int doc);
// Whether page `pageno` of `doc` may be opened with its structure: 1, or 0 with 12022,
// 3076, 12206, 12050, 12012, 12008, 12010, 12218 or the error of a damaged entry that placing
// the page reads recorded. Raises 1118, 1000 and the query's errors of the checks.
int pdf_tagged_check_page_import(PDF *p, const char *filename, int doc, int pageno);
// 1 when the page carries structure that placing it turns into items (xobject: the key of
// an opened page, or -1). Raises 1118 and the query's errors.
int pdf_tagged_prepare_page_import(PDF *p, int doc, int pageno, int xobject);
// Whether the Form XObject made of the page before may serve an opening with or without its
// structure (usetags): 1, or 0 with 12214 recorded when either opening keeps the structure.
// Raises 1118 for a bad handle.
int pdf_tagged_page_xobject_reusable(PDF *p, int doc, int pageno, int xobject, int usetags,
                                     const char *filename);
// Registers the Form XObject made of the page (usetags: opened with its structure, ptkey: its
// parent-tree key or -1) and copies the role mappings the page uses into the document's:
// 1, or 0 with 12214 recorded. Raises 1000.
int pdf_tagged_register_page_xobject(PDF *p, int doc, int pageno, int xobject, int usetags,
                                     int ptkey, const char *filename);
// The /StructParents the copy of Form XObject `objnum` of source `ctx` gets while page import
// writes it for a page opened with its structure: a new parent-tree key when imported
// elements refer to its marked content, else -1. Raises 1000.
int pdf_tagged_import_form_key(PDF *p, struct wex_context *ctx, int objnum);
// When XObject `xobject` of page `pageno` of `doc` is drawn on the current page: makes the
// items of its structure under the active item. 1 when it did, 0 when the page has no
// structure to place. Raises 12214 for a second placement, the PDF/UA and nesting errors,
// 3008 and 1000.
int pdf_tagged_import_placed_page(PDF *p, int doc, int pageno, int xobject, const char *docname);
// Announces the drawing of an imported page (on 1) or ends it (on 0, also after a raise):
// when the content gate meets the XObject, the page's structure is placed under the item
// active then (the placing call's "tag" item included), and the drawing stays outside the
// marked content of the page. Does not raise.
void pdf_tagged_expect_import(PDF *p, int on, int doc, int pageno, int xobject,
                              const char *docname);
// The page queries "lang" (50) and "topleveltag" (51): a text valid until ten further
// queries, or null. Raises 1410 for a bad "index", 1118 and the option errors.
const char *pdf_tagged_import_info_string(PDF *p, int keyword, int doc, int xobject,
                                          const char *optlist);
// "fittingpossible" (49, 0 with the reason recorded) and "topleveltagcount" (52). Raises
// 1118 and the option errors.
double pdf_tagged_import_info_number(PDF *p, int keyword, int doc, int pageno, int xobject,
                                     const char *optlist);

// Table cells: the tagging options of one cell (owned by the cell).
struct pdf_tbcell_item_options
{
    char *tagname; // "TH" or "TD", null when not given
    char *id;
    char **headers;
    int n_headers;
    int scope; // none 0, Row 1, Column 2, Both 3
    char *tagopts;
};
// Raises 3031 for a tag name other than TH and TD, and the option errors.
pdf_tbcell_item_options *pdf_parse_tbcell_item_optlist(PDF *p, const char *optlist);
void pdf_free_tbcell_item_options(PDF *p, pdf_tbcell_item_options *opts);

// Vector graphics rendered through a second library object: copies the active item's
// chain (without the root) into `dst` and ends the copies again. Raise 1000.
void pdf_clone_tagged_hierarchy(PDF *src, PDF *dst);
void pdf_tagged_end_cloned_items(PDF *p);

#endif
