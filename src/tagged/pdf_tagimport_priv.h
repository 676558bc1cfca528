// Structure import of source documents: the records read from a source's structure tree
// when it is opened, shared by the reading (pdf_tagimport.cpp) and by the opening, queries
// and placement of its pages (pdf_tagimport_page.cpp).
#ifndef VELLOX_PDF_TAGIMPORT_PRIV_H
#define VELLOX_PDF_TAGIMPORT_PRIV_H

#include "tagged/pdf_tagged_priv.h"

struct wex_korb;

// Deepest element nesting read from a source; a deeper tree is damaged (4302).
#define TAG_IMPORT_MAX_DEPTH 256

// Highest MCID a source reference may name: the output's parent-tree array of a stream has
// an entry for every number up to its highest, so a larger one (damage, never a real page)
// is left out rather than written as a million nulls.
#define TAG_IMPORT_MAX_MCID ((1 << 20) - 1)

// One marked-content reference of a source element.
struct tag_import_mc
{
    int seq; // position among the element's kids
    int mcid;
    int page;   // object id of its page, -1 unknown
    int stream; // object id of the content stream of an MCR's /Stm, -1 the page's content
};

// One source structure element (or the StructTreeRoot, the first record).
struct tag_import_item
{
    int removed;   // dissolved into its parent: creates nothing
    int rm_source; // 0: rm_index is into the import's role map, 1: into the document's
    int objref;    // holds an object reference
    int topmost;
    int heading;  // it or a descendant is an H element
    int renamed;  // kept with its object reference under a derived name
    int remapped; // a standard type the source's role map sends to another: written as that
    int rm_index; // -1 none
    int code;     // standard code, tc_unknown
    int category; // tag_unknown, tag_treeroot for the root
    int objid;
    int pageid;  // its /Pg or the nearest ancestor's, -1
    int badpage; // its /Pg names something that is no page of the source
    int parent;  // record index of the parent it was read under, -1 for the root
    int holder;  // record index of the element whose kid list holds it, -1 for the root
    int content; // marked-content references, its descendants' included after reading
    int nextkid; // sequence numbers given
    int seq;     // its sequence number among the holder's kids, -1 for the root
    int *kids;   // record indices
    int nkids, kidcap;
    tag_import_mc *mc;
    int nmc, mccap;
    int *pages; // sorted page ids on which it or a descendant has content
    int npages, pagecap;
    char *tagname; // its /S, null for none
    char *lang;    // its own /Lang text, null for none
    pdf_item_attributes attrs; // the entries its item gets, read on first use
    int attrs_used;            // the first of them it gets: a name given again counts last
    int attrs_read;
};
static_assert(std::is_trivially_destructible_v<tag_import_item>);

// The topmost elements of one source page, and where the page's slots lie.
struct tag_import_page
{
    int pageid;
    int *items;
    int n, cap;
    int first, end; // the range of the import's slots on the page
};

// One kid element or marked-content reference of an element on one page: a kid with
// content on several pages has a slot on each, a reference on no known page one under
// page -1 (it goes with the element to whatever page the element is placed on).
struct tag_import_slot
{
    int page;
    int item;
    int seq; // its sequence number among the element's kids
    int ref; // record index of a kid, or -1 - the index of a reference in the element's list
};

// The slots of one element on one page in source order: the page's own merged with those
// on no known page.
struct tag_import_run
{
    const tag_import_slot *a, *ae, *b, *be;
};

// One Form XObject made from a page of the source.
struct tag_import_obj
{
    int pageid;
    int xobject; // its object number: the search key
    int usetags;
    int placed;
    int ptkey; // parent-tree key of the XObject, -1 none
};

// A Form XObject of the source holding marked content of imported elements, copied with a
// page opened with its structure: its copy gets a parent-tree key of its own.
struct tag_import_form
{
    int source;    // its object number in the source
    int outid;     // its object number in the document
    int key;       // the parent-tree key of its /StructParents
    int pagekey;   // the parent-tree key of the page XObject it was copied for
    int committed; // that page's opening got through
};

struct pdf_tag_import
{
    int doc;
    int rootid;
    int rolemapid;
    int alt_flag; // the page being placed lies inside an item with Alt or ActualText
    int remove_objr;
    int checktags;
    tag_import_page *pages; // sorted by page id
    int npages, pagecap;
    tag_import_slot *slots; // sorted by page, element and sequence number
    int nslots;
    int nslots_nopage; // the slots of page -1, first
    int *onpages; // sorted: the pages on which an element other than the root lies
    int nonpages, onpagecap;
    tag_import_obj *opened;
    int nopened, openedcap;
    tag_import_form *forms;
    int nforms, formcap;
    int *streams; // sorted: the source streams of MCRs with /Stm
    int nstreams, streamcap;
    int opening; // the page whose XObject is being made with its structure, 0 none
    int pageless; // marked-content references whose page is unknown (no /Pg, or not a page)
    int *unmapped; // sorted: pages whose content the parent tree gives to elements that
    int nunmapped, unmappedcap; // name no reference on them, none of which could be moved
    tag_import_item *items; // null when the StructTreeRoot has no /K
    int nitems, itemcap;
    pdf_role_entry *roles; // the source's mappings, each to the standard type it ends in
    int nroles, rolecap;
    int *rolehash; // open-addressing index of roles by name, -1 for an empty slot
    int rolehashcap;
    int resolved; // the elements' tags follow the role map of the document being written
    char *catlang; // the source catalog's /Lang text, null for none
};
static_assert(std::is_trivially_destructible_v<pdf_tag_import>);

// Appends {name, mapped, code, category} (texts copied) to a role map; its index. Raises 1000.
int pdf_tagged_append_role(PDF *p, pdf_role_entry **roles, int *count, int *cap, const char *name,
                           const char *mapped, int code, int category);
// The document's mapping that contradicts source mapping `e`, null for none. Does not raise.
const pdf_role_entry *pdf_tagged_import_role_conflict(PDF *p, const pdf_role_entry *e);
// The import of document handle `doc`, null for none; its elements' tags resolved for the
// document being written. Does not raise.
pdf_tag_import *pdf_tagged_find_import(PDF *p, int doc);
// The query context and the file name of the import's source.
wex_korb *pdf_tagged_import_korb(PDF *p, const pdf_tag_import *imp);
const char *pdf_tagged_import_filename(PDF *p, const pdf_tag_import *imp);
// 1 when an element refers to marked content of source stream `stream`. Does not raise.
int pdf_tagged_import_refers_to_stream(const pdf_tag_import *imp, int stream);
// 1 when item `i` has content on page `pageid`. Does not raise.
int pdf_tagged_import_item_on_page(const pdf_tag_import *imp, int i, int pageid);
// 1 when the parent tree gives content of page `pageid` to elements none of which lies on
// it. Does not raise.
int pdf_tagged_import_page_unmapped(const pdf_tag_import *imp, int pageid);
// 1 when an element other than the root lies on page `pageid`. Does not raise.
int pdf_tagged_import_page_has_elements(const pdf_tag_import *imp, int pageid);
// The topmost elements of a source page, null for none. Does not raise.
tag_import_page *pdf_tagged_import_page_entry(pdf_tag_import *imp, int pageid);
// Starts the run of the kids and references element `item` has on page `pageid`. Does not
// raise.
void pdf_tagged_import_run(const pdf_tag_import *imp, int item, int pageid, tag_import_run *r);
// The next slot of a run in source order, null at its end. Does not raise.
const tag_import_slot *pdf_tagged_import_run_next(tag_import_run *r);
// 1 when the element or one of its descendants is an H element. Does not raise.
int pdf_tagged_import_has_heading(const pdf_tag_import *imp, int i);
// The /Lang text of the element or its nearest ancestor holding one, else of the source
// catalog; null for none. Owned by the import. Does not raise.
const char *pdf_tagged_import_get_lang(const pdf_tag_import *imp, int i);
// The object id of source page `pageno` (1-based), -1 for none.
int pdf_tagged_import_page_id(PDF *p, const pdf_tag_import *imp, int pageno);
// The parent-tree key the marked content of document stream `stream` belongs to: that of
// a copied form of a source, -1 for any other stream. Does not raise.
int pdf_tagged_import_stream_key(PDF *p, int stream);
// The tag name an element is shown by in messages: its /S, "StructTreeRoot" for the root,
// else the empty text.
const char *pdf_tagged_import_item_name(const pdf_tag_import *imp, int i);

#endif
