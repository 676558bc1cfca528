// What the import, the optimizer and the linearizer share of source documents: the source
// page tree (page records with their inherited attributes, page numbers, boxes and the
// display matrix) and the object copier (values of a source written into an output under
// new numbers).
// This is the header other subsystems include.
#ifndef VELLOX_WEX_IMPORT_H
#define VELLOX_WEX_IMPORT_H

#include "core/pdc_geom.h"
#include "pdfread/pdp_reader.h"

struct pdc_output;

// Deepest nesting of arrays and dictionaries the walks accept; beyond that a source is
// refused with 4302.
#define WEX_MAX_NESTING 512

// Frees a temporary block; null does nothing. Does not raise.
inline void wex_free_tmp(pdc_core *pdc, void *mem)
{
    if (mem != NULL)
        pdc_free_tmp(pdc, mem);
}

// ---- source page tree ------------------------------------------------------------------------

// Bits of the attribute masks of a page record, one per key of a page-tree node.
enum
{
    wex_pg_artbox = 0,
    wex_pg_b = 1,
    wex_pg_bleedbox = 2,
    wex_pg_contents = 3,
    wex_pg_count = 4,
    wex_pg_cropbox = 5,
    wex_pg_group = 6,
    wex_pg_kids = 7,
    wex_pg_mediabox = 8,
    wex_pg_parent = 9,
    wex_pg_pieceinfo = 10,
    wex_pg_resources = 11,
    wex_pg_rotate = 12,
    wex_pg_thumb = 13,
    wex_pg_trimbox = 14,
    wex_pg_type = 15
};
#define WEX_PG_BIT(k) (1u << (k))
// CropBox, MediaBox, Resources, Rotate: what a page inherits from its ancestors.
#define WEX_PG_MASK_INHERIT                                                                    \
    (WEX_PG_BIT(wex_pg_cropbox) | WEX_PG_BIT(wex_pg_mediabox) | WEX_PG_BIT(wex_pg_resources) |   \
     WEX_PG_BIT(wex_pg_rotate))

// Page box codes.
enum
{
    wex_box_visible = 0,
    wex_box_art = 1,
    wex_box_bleed = 2,
    wex_box_crop = 3,
    wex_box_media = 4,
    wex_box_trim = 5
};

// One visited page-tree node (a page or an intermediate /Pages node), hung on the node's
// cross-reference entry and owned by it. Positions are those of the values in the source
// (a reference stays a reference: callers follow it). Page records are dropped when the
// output numbering is reset (they hold per-document numbers); node records live as long as
// the source.
struct wex_page
{
    int type; // 1 page, 2 intermediate node
    const wex_rtti *rtti;
    int objnum;
    int parent;          // -1 for the root node
    uint32_t present;    // WEX_PG_BIT mask of the attributes that apply
    uint32_t inherited;  // of those, the ones that apply only through an ancestor
    uint32_t damaged;    // of those, the ones whose value cannot be read (a page using one fails)
    int rotation;        // quarter turns 0..3
    int leaf;
    int ninherited;
    pdc_rectangle mediabox;
    pdc_rectangle *cropbox; // owned, null when none applies
    fileloc *cropbox_loc;   // owned
    fileloc mediabox_loc;
    fileloc resources_loc;  // unset when no resources apply
    fileloc rotate_loc;     // unset when no rotation applies
    int pagenum;            // 1-based: the number it was last looked up by
    double width, height;   // of the visible box as displayed
    int xobject;            // form XObject made for this page in the current output, -1
    fileloc *group_loc;     // owned
    pdc_rectangle *artbox, *bleedbox, *trimbox; // owned
    fileloc contents_loc;   // unset when the page has no contents
    fileloc *b_loc, *thumb_loc; // owned
    int structparents;      // -1 until the page is imported with its structure
};
static_assert(std::is_trivially_destructible_v<wex_page>);

// The record of page n (1-based) of the reader's numbering (wex_page_tree), or null when the
// tree has no such page. A /Kids entry that is no usable page keeps its number, for which the
// token errors of the cursor or 4302 (an object of another /Type) are raised each time; so are
// the errors of a damaged MediaBox or Rotate the page has or inherits. The record is borrowed
// from the context.
wex_page *wex_find_page(wex_context *ctx, int n);
// The first page number of page object objnum, -1 when it is not a page of the tree. Raises
// what wex_page_tree raises.
int wex_pg_number(wex_context *ctx, int objnum);
// Box `code` of the page into *r: 1 when the page has it, 0 when a substitute was taken.
// 1926 for an unknown code.
int wex_pg_box(wex_context *ctx, pdc_rectangle *r, const wex_page *pg, int code);
// The matrix that brings box `code` (or the given box, exchanged in place for quarter and
// three-quarter turns) to the origin in display orientation, with `extra` degrees of
// rotation added to the page's own. Does not raise but for 4302 on an impossible quotient.
void wex_pg_matrix(wex_context *ctx, pdc_matrix *m, const wex_page *pg, int code,
                   pdc_rectangle *box, int extra);
// 0, 90, 180 or 270.
int wex_pg_rotation(const wex_page *pg);
// 1 when the resources the page has or inherits are a dictionary, 0 when it has none or they
// are not. With `warn`, resources that are not a dictionary, or whose /Font is not one, give
// warning 4354 at the value: the page is drawn without what they would name, as viewers do.
// Raises the reader's errors.
int wex_pg_resources_dict(wex_context *ctx, const wex_page *pg, int warn);
// Heap copies for the caller (pdc_free); null stays null. Raise 1000.
pdc_rectangle *wex_dup_rectangle(wex_context *ctx, const pdc_rectangle *r);
fileloc *wex_dup_fileloc(wex_context *ctx, const fileloc *loc);

// ---- object copier -----------------------------------------------------------------------------

// Numbering modes of copied references.
enum
{
    wex_num_source = 0, // the source's own numbers
    wex_num_hook = 1,   // numbers from the context's object-number hook
    wex_num_output = 2  // new output numbers; unseen objects are queued for wex_copy_pending
};

// Copy flags.
enum
{
    wex_cf_space = 1,    // a separator precedes numbers, keywords and references
    wex_cf_stream = 2,   // a stream dictionary: /Length is held back and ">>" left open
    wex_cf_effcrypt = 4, // drop /Crypt filters (embedded files encrypted with /StdCF)
    wex_cf_notype = 8    // leave /Type entries out
};

// The hook of numbering mode 1: the output number of source object objnum.
typedef long (*wex_objnum_hook_fp)(void *data, int objnum);
void wex_set_objnum_hook(wex_context *ctx, void *data, wex_objnum_hook_fp hook);

// Copies the value at the reader position into the output and moves past it. Raises the
// cursor's token errors, 4360, 4364 and 4302 (nesting deeper than WEX_MAX_NESTING).
void wex_copy_value(pdc_output *out, wex_context *ctx, int mode, int flags);
// Writes the next queued object under its output number: 0 when the queue is empty, 1 for
// an object, 2 for a stream object. Raises what wex_copy_object raises.
int wex_copy_pending(pdc_output *out, wex_context *ctx);
// Writes the body of object n into the output object the caller has begun and ends it: 1,
// or 2 for a stream object.
int wex_copy_object(pdc_output *out, wex_context *ctx, int n, int mode);
// Writes a reference to source object n in the given mode (1926 for another mode).
void wex_copy_reference(pdc_output *out, wex_context *ctx, int n, int gen, int mode);
// With the reader at a stream dictionary whose entries were written with wex_cf_stream:
// finishes the dictionary with its /Length and copies the data undecoded (4360).
void wex_copy_stream(pdc_output *out, wex_context *ctx);
// Reads the stream at the reader (its dictionary) as wex_copy_stream would copy it, writing
// nothing: 4360, 4364, 4372 and the reader's errors.
void wex_check_stream_copy(pdc_output *out, wex_context *ctx);
// What a check found of the one content stream it kept: the page's /Contents value, the entry
// that leads to the stream, its dictionary and its /Filter and /DecodeParms values (unset when
// absent).
struct wex_stream_entries
{
    fileloc contents;
    fileloc first;
    fileloc dict;
    fileloc values[2];
    int plain[2]; // the value is a name or a number: it reaches nothing
};
// The same as wex_check_stream_copy for the one content stream of the /Contents value at
// *contents, which `first` leads to, keeping the opened stream, its /Length and its entries for
// the copy of this stream, which takes them (one kept at a time); wex_drop_checked_stream ends
// what no copy took.
void wex_check_stream_keep(pdc_output *out, wex_context *ctx, const fileloc *contents,
                           const fileloc *first);
// The entries kept for the /Contents value at *contents; null when none are kept.
const wex_stream_entries *wex_checked_stream_entries(wex_context *ctx, const fileloc *contents);
// Ends the stream kept by wex_check_stream_keep, if any. Does not raise.
void wex_drop_checked_stream(wex_context *ctx);
// Reads what copying the values at `locs` (unset ones skipped) would copy besides them: every
// object they reach that the output does not hold yet, streams as wex_check_stream_copy.
// Writes nothing and leaves the copier's numbers alone. Raises what the copy raises for
// damage in the source, and 1000.
void wex_check_copy(pdc_output *out, wex_context *ctx, const fileloc *locs, int nlocs);
// After a failed copy: empties the queue and gives the output numbers of the objects still
// in it back to the output. Does not raise.
void wex_copy_release_pending(pdc_output *out, wex_context *ctx);
// Forgets the output numbers of all source objects and the page records (a new output
// document copies everything anew). Does not raise.
void wex_reset_copy_state(wex_context *ctx);

// ---- optimization ------------------------------------------------------------------------------

// Finds objects equal to an earlier one and redirects the reader from them to it (flags 4:
// the pages' resources and contents, 2: every other stream). Equality is an equal canonical
// encoding of the object and of everything it reaches, proposed by its digest and confirmed by
// a full comparison. `record_lengths` keeps the data length of each digested stream in the
// context's stream-length table. Raises the reader's errors and 4100 for a missing page.
void wex_optimize(wex_context *ctx, int flags, int record_lengths);
// The digest of the value at `loc` (the object holding it) or of object objnum and of
// everything it reaches. Leaves the copier's numbers alone. Raises the reader's errors.
void wex_object_digest(wex_context *ctx, int objnum, const fileloc *loc, pdc_byte digest[16]);

// Dictionary loops: wex_dict_enter expects "<<" at the reader (token error otherwise) and
// steps to the first key; wex_dict_more returns 1 with the reader at the next key (a name,
// else the token error; 4362 at the end of data) and 0 at ">>", which it steps past.
void wex_dict_enter(wex_context *ctx);
int wex_dict_more(wex_context *ctx);

// Visits the references of the value at the reader and moves past it: `on_ref` receives the
// number of each referenced object. With `skip_ints` references to integer objects are
// stepped over unreported; with `pagetop` the keys /Parent and /Thumb of the dictionary are
// passed over. Raises the token errors, 4362 and 4302 beyond WEX_MAX_NESTING.
typedef void (*wex_ref_fp)(void *data, int objnum);
void wex_visit_refs(wex_context *ctx, wex_ref_fp on_ref, void *data, int skip_ints, int pagetop);

#endif
