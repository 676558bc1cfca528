// Private records of Tagged PDF: the tagging state, structure items, attributes, marked-
// content sequences, the tag vocabulary and the operations the tagging files share.
#ifndef VELLOX_PDF_TAGGED_PRIV_H
#define VELLOX_PDF_TAGGED_PRIV_H

#include "tagged/pdf_tagged.h"

#include "options/pdc_optlist.h"

// ---- vocabulary ------------------------------------------------------------------------------

enum pdf_tag_category
{
    tag_grouping = 0,
    tag_paragraph = 1,
    tag_external = 2,
    tag_list = 3,
    tag_table = 4,
    tag_tablerows = 5,
    tag_inline = 6,
    tag_illustration = 7,
    tag_japanese = 8,
    tag_pseudo = 9,
    tag_customtag = 10,
    tag_custom = 11,
    tag_treeroot = 12,
    tag_importconflict = 13,
    tag_unknown = 14
};

// Standard codes the rules name.
enum pdf_tag_code
{
    tc_unknown = -1234567890,
    tc_Document = 2,
    tc_Div = 6,
    tc_Caption = 8,
    tc_TOC = 9,
    tc_TOCI = 10,
    tc_NonStruct = 12,
    tc_P = 25,
    tc_H = 26,
    tc_Annot = 38,
    tc_Link = 39,
    tc_L = 51,
    tc_LI = 52,
    tc_Lbl = 53,
    tc_LBody = 54,
    tc_Table = 66,
    tc_TR = 67,
    tc_TH = 68,
    tc_TD = 69,
    tc_THead = 70,
    tc_TBody = 71,
    tc_TFoot = 72,
    tc_Figure = 84,
    tc_Formula = 85,
    tc_Form = 86,
    tc_Ruby = 98,
    tc_RB = 99,
    tc_RT = 100,
    tc_RP = 101,
    tc_Warichu = 102,
    tc_WT = 103,
    tc_WP = 104,
    tc_Span = 116,
    tc_Note = 118,
    tc_Reference = 119,
    tc_BibEntry = 120,
    tc_TagSuspect = 122,
    tc_Artifact = 134,
    tc_ASpan = 135,
    tc_VloxASpan = 136,
    tc_Clip = 138,
    tc_Vlox = 150,
    tc_Vlox_custom = 151,
    tc_Vlox_custom_tag = 152,
    tc_H0 = 173 // H1 .. H6 are 174 .. 179
};

// Headings "H" + digits: more digits than this are no heading number (unknown tags).
#define PDF_TAG_MAX_HEADING_DIGITS 6

// Category of a standard tag name (code in *code when not null); tag_unknown with
// tc_unknown otherwise. Does not raise.
int pdf_get_standard_tag_category(const char *name, int *code);
// A heading "H" + digits numbered 7 or more: category paragraph with 173 + number; else
// tag_unknown with 0.
int pdf_get_reserved_heading(const char *name, int *code);
// Any tag name, role map included; -1 without state. Raises 3076 for an unknown name
// while tag checking is on.
int pdf_tagged_get_tag_category(PDF *p, const char *name, int *code);
// The tag name of a code (temporary memory for headings beyond H6); null for a bad
// category.
const char *pdf_get_reserved_tag(PDF *p, int category, int code);

// ---- attributes --------------------------------------------------------------------------------

enum pdf_attr_type
{
    attr_name = 0,
    attr_text1 = 1,
    attr_text = 2,
    attr_number = 3,
    attr_array = 4
};

struct pdf_attr_value
{
    char *text;
    int type;
};

struct pdf_item_attribute
{
    char *name;
    char *value;            // null for array values and missing values
    pdf_attr_value *array;  // type 4 only
    int array_count;        // -1: no array value
    int type;
    int owner; // prop_owner_keylist code, 0 not owner-bound
};

// The attribute list of an item. The entry array grows as needed.
struct pdf_item_attributes
{
    int taken; // the pending list handed its entries to an item
    int count;
    int capacity;
    pdf_item_attribute *entries;
};

// Appends an entry; name is copied, value and array are taken over. Raises 1000.
pdf_item_attribute *pdf_add_attribute(PDF *p, pdf_item_attributes *list, const char *name,
                                      char *value, int type, int owner);
// The numbers (at most 4) as PDF numbers separated by blanks into `buf`. Does not raise.
void pdf_tagged_numbers_text(PDF *p, const double *v, int n, char *buf, size_t size);
// Frees the entries and the entry array (not the record). Does not raise.
void pdf_free_item_properties(pdc_core *pdc, pdf_item_attributes *list);
// The value text of attribute `name` of item id (array text built on demand); null when
// there is none.
const char *pdf_get_item_attribute_value(PDF *p, int id, const char *name);
// The first name of `names` found on the active item or its nearest ancestor.
const char *pdf_tagged_find_inherited_attribute(PDF *p, const char *const *names, int n);
// 1 for a value equal to the attribute's default.
int pdf_tagged_is_default_property(const char *name, int type, const char *value);

// Writes the entries without owner (blank separated inside BDC property lists).
void pdf_put_item_properties(PDF *p, const pdf_item_attributes *list, int blank_separated);
// Writes the /A entry of item id.
void pdf_put_item_attributes(PDF *p, int id);
void pdf_tagged_set_item_bbox(PDF *p, int id, const pdc_rectangle *r);

// ---- items ---------------------------------------------------------------------------------------

struct pdf_ppt;

struct pdf_mc_sequence
{
    int page;
    int stream; // -1: page content
    int mcid;   // -1: none
    int closed;
    // the content stream and save level it began in: it ends before that level is restored
    const pdf_ppt *ppt;
    int level;
};

enum
{
    kid_mc = 1,
    kid_elem = 2,
    kid_objr = 16,
    kid_field = 4096,
    kid_annot = 8192,
    kid_link = 16384
};

struct pdf_struct_item
{
    char *tagname;
    int code;
    int category;
    int objid; // -1 inline, -2 released
    int parent_objid;
    int parent;
    int page;
    int mc_level;
    int ptree_key;
    double begin_pos[4];
    double content_box[4]; // union of the placed content in default coordinates
    int has_content_box;
    int inline_flag;
    int deactivated;
    int closed;
    int written;
    int imported;
    int copied;
    int enclosing_artifact;
    int interrupted_item;
    int interrupted_mc;
    int auto_child;
    int pseudo_predecessor;
    int kid_capacity;
    int kid_count;
    int *kid_ids;
    int *kid_objids;
    int *kid_pages; // page of an object reference (0 for element kids)
    pdf_item_attributes attrs;
    int mc_capacity;
    int mc_count;
    pdf_mc_sequence *mc;
    int kind_capacity;
    int kind_count;
    int *kinds;
    int settled;   // closed with every descendant closed: an end need not look below it
    unsigned serial; // order of its begin among all items of the document
};
static_assert(std::is_trivially_destructible_v<pdf_struct_item>);

struct pdf_role_entry
{
    char *name;
    char *mapped;
    int code;
    int category;
};

struct pdf_tag_ident
{
    char *ident;
    int item;
    int objid;
};

// Item options as parsed for one item.
struct pdf_item_props
{
    int index;  // position among the parent's kids, -1 append
    int parent; // -1 automatic
};

struct pdf_tagged_state
{
    int tagged;
    int cleaning;
    int page_flag;
    int suspects;
    int enabled;
    int in_text;
    int reference_item; // the next item holds an object reference only, no content
    unsigned begun;     // items begun so far: the serial of the next
    int checktags; // none 0, strict 1, relaxed 2
    int root_objid;
    int treeroot_objid;
    int ptree_objid;
    int active;
    int default_parent;
    int deepest_heading;
    pdf_item_attributes pending;
    int item_capacity;
    int item_count;
    pdf_struct_item *items;
    int free_hint; // no slot below it is free
    int ptree_capacity;
    int ptree_count;
    int *ptree;
    int role_count, role_capacity;
    pdf_role_entry *rolemap;
    int id_count, id_capacity;
    pdf_tag_ident *ids;
    int hdr_count, hdr_capacity;
    pdf_tag_ident *headers;
    int *closed_pages; // page object numbers whose structure is complete
    int closed_count, closed_capacity;
    int *placed_keys; // pending parent-tree keys placed on the current page
    int placed_count, placed_capacity;
    double pathbox[4]; // the points of the path being built, in user space
    int has_pathbox;
    int path_on_page; // the path is drawn on the page, not into a template or pattern
    struct pdf_tag_import **imports;   // structure imports of open source documents: they
    int import_count, import_capacity; // outlive the document being written
    // an imported page whose structure the next XObject content of the gate brings along
    int import_pending, import_doc, import_pageno, import_xobject;
    const char *import_docname; // borrowed for the placing call
    // imported pages drawn into templates: their structure goes where the template is placed
    struct pdf_tag_template_page *tpl_pages;
    int tpl_count, tpl_capacity;
};
struct pdf_tag_template_page
{
    int tpl;     // XObject slot of the template that draws the page
    int doc, pageno, xobject;
};
static_assert(std::is_trivially_destructible_v<pdf_tagged_state>);

// A tagged source page drawn in template scope: recorded for the template's placement; true
// when recorded. Raises 1000 and 1118 for a bad document handle.
bool pdf_tagged_defer_import_to_template(PDF *p, int doc, int pageno, int xobject);

// Grows `arr` (element size `size`) when count + 1 reaches the capacity: `initial` entries
// first, then twice the capacity. Raises 1000.
void pdf_tagged_grow(PDF *p, void **arr, int *capacity, int count, int initial, size_t size,
                     const char *caller);
template <typename T>
inline void pdf_tagged_grow_t(PDF *p, T **arr, int *capacity, int count, int initial,
                              const char *caller)
{
    void *v = *arr;
    pdf_tagged_grow(p, &v, capacity, count, initial, sizeof(T), caller);
    *arr = static_cast<T *>(v);
}

// Frees a growable array and zeroes its count and capacity. Does not raise.
template <typename T> inline void pdf_tagged_free_array(pdc_core *pdc, T *&arr, int &count, int &cap)
{
    pdc_free(pdc, arr);
    arr = nullptr;
    count = cap = 0;
}

inline pdf_tagged_state *pdf_tagged_state_of(PDF *p)
{
    return p->tagged_state;
}
int pdf_tagged_items_enabled(PDF *p);
int pdf_tagged_item_is_open(PDF *p, int id);
// The state when the document is tagged, has items and `id` is open (end calls also leave
// the in-text mode); raises 3022, 3060, 3010.
pdf_tagged_state *pdf_tagged_check_open_item(PDF *p, int id, int endcall);
const char *pdf_get_item_tagname(PDF *p, int id);
pdf_struct_item *pdf_item_at(PDF *p, int id); // null outside 0 .. count-1
pdf_role_entry *pdf_tagged_find_role_map(PDF *p, const char *name);
int pdf_tagged_get_role_category(PDF *p, const char *name);
int pdf_tagged_find_id_item(PDF *p, const char *ident);
// Category through the role map, else the standard tables (code in *code).
int pdf_tagged_item_category(PDF *p, const char *name, int *code);
int pdf_tagged_is_pdfua(PDF *p);
int pdf_tagged_strong_structure(PDF *p);

int pdf_tagged_check_ua_h(PDF *p);
int pdf_tagged_check_ua_heading(PDF *p, const char *name, int code);
void pdf_tagged_check_items_closed(PDF *p);

// Item options (option table shared with the placing calls).
extern const pdc_option_def pdf_item_property_options[];
extern const pdc_option_def pdf_mc_options[];
int pdf_parse_item_property_options(PDF *p, const char *tagname, pdc_option_result *r,
                                    int *category, pdf_item_props *props,
                                    pdf_item_attributes *list, int *inlinevalue);
int pdf_tagged_optlist_is_inline(PDF *p, const char *tagname, const char *optlist);

void pdf_tagged_release_item(PDF *p, int keep_if_ids, int id);
// Begins an item of category c (inline f, imported m) under the active item and makes it
// the active one; takes the pending attributes. Returns its id. Raises the item errors.
int pdf_begin_parsed_item(PDF *p, const char *tagname, const pdf_item_props *props, int c, int f,
                          int m);
// The checks of parent and nesting a new item of category c (imported m) meets under the
// active item, without making it. Raises 3008 and the nesting errors.
void pdf_tagged_check_item_parent(PDF *p, const char *tagname, int code, int c, int m);
// Frees every structure import (when the state goes), or forgets the XObjects of the
// document that ended. Do not raise.
void pdf_tagged_end_imports(PDF *p);
void pdf_tagged_imports_end_document(PDF *p);
void pdf_add_kid_item(PDF *p, int child, int parent, int index);
void pdf_remove_kid_item(PDF *p, int child, int parent);
void pdf_add_child_category(PDF *p, int id, int kind);
void pdf_allocate_kids_array(PDF *p, int id);
void pdf_allocate_parenttree_array(PDF *p);
int pdf_tagged_get_block_item(PDF *p, int id);
int pdf_tagged_check_parent_child(PDF *p, int mode, int force, int child_code, int child_cat,
                                  int import1, int parent_code, int parent_cat, int import2);
int pdf_tagged_check_ruby_warichu(PDF *p, int child_code, int child_cat, int child_imp,
                                  int parent_code, int parent_cat, int parent_imp);
int pdf_tagged_check_direct_content(PDF *p, int category, int code, const char *tagname);
void pdf_tagged_check_table_headers(PDF *p, int table);
int pdf_tagged_find_table_ancestor(PDF *p, int item);
void pdf_tagged_deactivate_item(PDF *p, int id);

// A frame of the iterative walks over kid lists; they start on a stack of their own and
// double it into temporary memory when it is full. Raises 1000.
struct pdf_walk_frame
{
    int item;
    int next;
};
pdf_walk_frame *pdf_tagged_grow_walk(PDF *p, pdf_walk_frame *stack, int *cap);

int pdf_tagged_is_mc_open(PDF *p);
void pdf_tagged_item_begin_mc(PDF *p);
void pdf_tagged_item_end_mc(PDF *p);
void pdf_tagged_write_structelems(PDF *p);
void pdf_tagged_end_deactivated_items(PDF *p);

#endif
