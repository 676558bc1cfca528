// Everything the document part asks of the parts above it, filled by their register functions
// on the top floor: the rows of the per-document modules, of content states, resource kinds,
// page events and page options, and the services of Blocks, tagging, actions and annotations,
// associated files, containers, colours, the throw-away document and the second pass. Only the
// document part, top and their tests include it, so a change here recompiles no part.
#ifndef VELLOX_PDF_DOCROWS_H
#define VELLOX_PDF_DOCROWS_H

#include "document/pdf_document.h"

// ---- the rows of the per-document modules --------------------------------------------------------
//
// A subsystem that writes document-level objects adds one line to PDF_DOC_MODULES and
// registers its row under that id when the library object is created (its register function
// on the top floor, top/pdf_modules.cpp); its state hangs off the document record in the slot
// of its id. Until a row is registered its slot holds one whose create raises 1439. The
// rows run in id order within each phase and catalog slot. Every operation may be null.

// Where in the end of the document a module writes its objects, in writing order.
enum pdf_doc_phase
{
    pdf_phase_none,
    pdf_phase_attachments,
    pdf_phase_vgtemplates,
    pdf_phase_images,
    pdf_phase_tagging,
    pdf_phase_info, // the document information; the module returns its id (pdf_set_info_id)
    pdf_phase_encoding,
    pdf_phase_fonts,
    pdf_phase_extgstates,
    // the catalog group: page tree and page labels come first, then these
    pdf_phase_form,
    pdf_phase_collection,
    pdf_phase_metadata,
    pdf_phase_dpartroot,
    pdf_phase_nametrees, // destination, javascript, template, embedded-files trees
    pdf_phase_outputintents,
    pdf_phase_structtree,
    pdf_phase_optcontent,
    // after the catalog
    pdf_phase_colorspaces,
    pdf_phase_outlines, // outside object streams unless bookmarks are placed in them
    pdf_phase_count
};

// Where a module adds its keys to the catalog dictionary, in key order.
enum pdf_catalog_slot
{
    pdf_cat_none,
    pdf_cat_dpartroot,        // after /Pages and /PageLabels
    pdf_cat_names,            // the /Names dictionary
    pdf_cat_viewerprefs,      // /ViewerPreferences
    pdf_cat_outlines,         // /Outlines (after /PageLayout and /PageMode)
    pdf_cat_openaction,       // /OpenAction and /AA
    pdf_cat_form,             // /AcroForm, /Collection (after /URI)
    pdf_cat_tagging,          // after /Lang: tagging entries and optional content
    pdf_cat_outputintents,    // /OutputIntents
    pdf_cat_search,
    pdf_cat_metadata,
    pdf_cat_af,
    pdf_cat_count
};

struct pdf_doc_module
{
    const char *name;
    // at begin_document, after the output is open and before the document scope is entered
    void (*create)(PDF *p);
    int phase;                   // pdf_doc_phase
    void (*write)(PDF *p);       // at its phase
    int catalog_slot;            // pdf_catalog_slot
    void (*catalog)(PDF *p);     // writes its catalog keys
    void (*cleanup)(PDF *p);     // at the end, after a failed begin and when deleted
};

// A row whose phase and catalog slot are in range and whose name is given.
constexpr bool pdf_doc_module_ok(const pdf_doc_module &m)
{
    return m.name != nullptr && m.phase >= 0 && m.phase < pdf_phase_count && m.catalog_slot >= 0 &&
           m.catalog_slot < pdf_cat_count;
}

// Fills every module slot of the library object with its row that raises 1439; the document
// part's register function calls it before any row is registered. Does not raise.
void pdf_doc_init_modules(PDF *p);
// Registers the row of module `id` (static storage). Raises 1926 for a second row, a row out
// of range or before pdf_doc_init_modules.
void pdf_doc_register_module(PDF *p, pdf_doc_module_id id, const pdf_doc_module *row);
// The row of module `id`, and whether it is a registered one. Do not raise.
const pdf_doc_module *pdf_doc_get_module(PDF *p, pdf_doc_module_id id);
pdc_bool pdf_doc_module_registered(PDF *p, pdf_doc_module_id id);

// ---- the rows of content states, resource dictionaries and pages ---------------------------------
//
// The parts that keep state in a content stream, list a resource kind or act when a page
// begins, ends or is suspended register one row per slot of these tables when the library
// object is created (top/pdf_reg_*.cpp). A table has a slot per call position, listed in the
// order of the calls: the same parts act in another order at another point. Until a row is
// registered its slot holds one that raises 1439 with the slot's name where it would act;
// that row has no cleanup.

// The parts' content states: set up in slot order when a content state is pushed, released
// in reverse order.
#define PDF_PPT_ROWS(X) X(text) X(graphics) X(color) X(font)

enum pdf_ppt_row_id
{
#define PDF_PPT_ROW_ENUM(name) pdf_ppt_row_##name,
    PDF_PPT_ROWS(PDF_PPT_ROW_ENUM)
#undef PDF_PPT_ROW_ENUM
    pdf_ppt_row_count
};

struct pdf_ppt_row
{
    const char *name;
    void (*init)(PDF *p, pdf_ppt *ppt);           // a content state is pushed
    void (*cleanup)(PDF *p, pdf_ppt *ppt);        // it is released; does not raise
    int owner_scope;                              // the scope whose owner the part keeps, 0 none
    void (*owner_transparent)(PDF *p, int owner); // that owner's content uses transparency
};

// The resource kinds of a resource dictionary, in writing order.
#define PDF_RESOURCE_ROWS(X)                                                                       \
    X(fonts) X(colorspaces) X(patterns) X(shadings) X(xobjects) X(extgstates) X(properties)

enum pdf_resource_row_id
{
#define PDF_RESOURCE_ROW_ENUM(name) pdf_resource_row_##name,
    PDF_RESOURCE_ROWS(PDF_RESOURCE_ROW_ENUM)
#undef PDF_RESOURCE_ROW_ENUM
    pdf_resource_row_count
};

struct pdf_resource_row
{
    const char *name;
    // The entry of the kind for what the current stream used; `defaultcs` as given to
    // pdf_write_resource_dict.
    void (*write)(PDF *p, const int *defaultcs);
};

// What the parts do at a page's begin, end and suspension, in call order.
#define PDF_PAGE_ROWS(X)                                                                           \
    X(begin_tagged)    /* begin page, before the page state: an item for its content is open */    \
    X(open_graphics)   /* the first section begun: a top-down page's flip matrix */                \
    X(open_color)      /* ... a PDF/A or PDF/X page starts in the document's default black */      \
    X(section_text)    /* a content section ends: the open text object */                          \
    X(close_layers)    /* end page, before the last section ends: the active layer's EMC */        \
    X(close_tagged)    /* ... the page's open item sequence, then what the client left open */     \
    X(closed_textflow) /* the last section ended: the page's Textflow variables */                 \
    X(suspend_tagged)  /* suspend page, before the section ends: the open item sequence */         \
    X(suspend_layers)  /* ... the sequences of every layer the page used */

enum pdf_page_row_id
{
#define PDF_PAGE_ROW_ENUM(name) pdf_page_row_##name,
    PDF_PAGE_ROWS(PDF_PAGE_ROW_ENUM)
#undef PDF_PAGE_ROW_ENUM
    pdf_page_row_count
};

struct pdf_page_row
{
    const char *name;
    void (*run)(PDF *p);
};

// The page options other parts read, each called where it stands among the options.
#define PDF_PAGE_OPTION_ROWS(X) X(defaultspaces) X(action) X(transparencygroup)

enum pdf_page_option_row_id
{
#define PDF_PAGE_OPTION_ROW_ENUM(name) pdf_page_option_row_##name,
    PDF_PAGE_OPTION_ROWS(PDF_PAGE_OPTION_ROW_ENUM)
#undef PDF_PAGE_OPTION_ROW_ENUM
    pdf_page_option_row_count
};

struct pdf_assocfiles;

// The page's records a page option fills.
struct pdf_page_option_target
{
    int *default_cs;        // the page state's three profile handles; null without page state
    char **action;          // the page's event list
    pdc_transgroup *tgroup; // its transparency group
};

struct pdf_page_option_row
{
    const char *name;
    // Reads the option from `r` into the target; does nothing when it is absent.
    void (*apply)(PDF *p, pdc_option_result *r, const pdf_page_option_target *t);
};

static_assert(pdf_ppt_row_count <= PDF_PPT_ROW_SLOTS &&
                  pdf_resource_row_count <= PDF_RESOURCE_ROW_SLOTS &&
                  pdf_page_row_count <= PDF_PAGE_ROW_SLOTS &&
                  pdf_page_option_row_count <= PDF_PAGE_OPTION_ROW_SLOTS,
              "the library object has a slot per row");

// Register the row of slot `id` (static storage, its name given). Raise 1926 for a second
// row, a slot out of range or before pdf_doc_init_modules.
void pdf_doc_register_row(PDF *p, pdf_ppt_row_id id, const pdf_ppt_row *row);
void pdf_doc_register_row(PDF *p, pdf_resource_row_id id, const pdf_resource_row *row);
void pdf_doc_register_row(PDF *p, pdf_page_row_id id, const pdf_page_row *row);
void pdf_doc_register_row(PDF *p, pdf_page_option_row_id id, const pdf_page_option_row *row);
// Whether the row in slot `id` (p->hooks) is a registered one. Do not raise.
pdc_bool pdf_doc_row_registered(PDF *p, pdf_ppt_row_id id);
pdc_bool pdf_doc_row_registered(PDF *p, pdf_resource_row_id id);
pdc_bool pdf_doc_row_registered(PDF *p, pdf_page_row_id id);
pdc_bool pdf_doc_row_registered(PDF *p, pdf_page_option_row_id id);

// ---- what top asks of the document part ----------------------------------------------------------

// Frees the states of the document being written: both stacks are emptied and "object"
// pushed again. Does not raise.
void pdf_cleanup_document(PDF *p);
// Whether the partly written output of the document is to be removed when the object is
// deleted: the document's "removefragments" setting, false without a document record. Does
// not raise.
pdc_bool pdf_get_removefragments(PDF *p);
// Releases a content state of a document, pattern, template or font (the content-state
// stack's elements own them). Does not raise.
void pdf_cleanup_ppt(PDF *p, pdf_ppt *ppt);
// Media box height of the current page (for the flip matrix of a top-down page).
double pdf_get_page_height(PDF *p);

// ---- the services of the parts above ------------------------------------------------------------

// The writer of pages' Blocks, a service the page code uses and the top floor fills
// (pdf_doc_services). The operations raise as the Blocks functions they stand for
// (blocks/pdf_blocks.h).
struct pdf_page_blocks_ops
{
    // checks the client's Blocks container of the option "blocks"
    void (*check)(PDF *p, int handle);
    // when the page ends: writes its Blocks as an object
    void (*write_object)(PDF *p, pdf_page_blocks *pb);
    // inside the page dictionary: the piece-info entries that refer to that object
    void (*write_refs)(PDF *p, const pdf_page_blocks *pb);
};
// The registered service. Raises 1439 while there is none.
const pdf_page_blocks_ops *pdf_page_blocks_service(PDF *p);

struct pdf_second_pass; // document/pdf_linearize.h

// Tagged output: the document's set-up with its option "rolemap", the item of its option
// "tag" and its end, a bookmark's structure element, the page's tab order and structure. The
// operations raise as the tagged part's functions they stand for (tagged/pdf_tagged.h).
struct pdf_doc_tagging
{
    void (*begin_document)(PDF *p, int tagged, int checktags);
    void (*set_rolemap)(PDF *p, const char *optname, int n, char **entries);
    int (*begin_item)(PDF *p, const char *tagname, const char *optlist);
    void (*end_document_item)(PDF *p, int id);
    int (*item_objid)(PDF *p, int id);
    int (*is_active)(PDF *p); // does not raise
    int (*write_page_structure)(PDF *p);
};

// Actions of bookmarks, pages and the document, and the annotations of pages
// (interactive/pdf_interactive.h).
struct pdf_doc_interactive
{
    // an event list of `kind`: checked (ids null) or written into the ids
    int (*parse_events)(PDF *p, int kind, int *ids, const char *optlist);
    // /A and /AA of the open dictionary from those ids
    int (*write_action_entries)(PDF *p, int kind, const int *ids);
    void (*set_document_action)(PDF *p, const char *optlist);
    int (*write_page_annots)(PDF *p, pdf_annot_list *list);
    void (*delete_annot_list)(PDF *p, pdf_annot_list *list); // does not raise
};

// Associated files of document parts and pages, and the attachment options of the document's
// begin and end (attach/pdf_attach.h).
struct pdf_doc_assocfiles
{
    void (*parse)(PDF *p, pdc_option_result *r, pdf_assocfiles **af);
    void (*write)(PDF *p, const pdf_assocfiles *af);
    void (*destroy)(PDF *p, pdf_assocfiles **af); // does not raise
    pdc_bool (*document_options)(PDF *p, pdc_option_result *r);
};

// The container of a document part's option "dpm" (nubo/pdf_nubo.h): checked as a
// dictionary for that use, and written, which returns its object number.
struct pdf_doc_containers
{
    void (*check)(PDF *p, int handle);
    long (*write)(PDF *p, int handle);
};

// Colours (color/pdf_color.h): a bookmark's option "textcolor" as RGB (none: black), and the
// name and object of a colour space for the separation information of pages.
struct pdf_doc_colors
{
    void (*textcolor)(PDF *p, char **values, int n, double *rgb);
    const char *(*colorspace_name)(PDF *p, int slot); // null: no such space
    int (*colorspace_objid)(PDF *p, int slot);
};

// What the document part asks of the parts above it, in its state of the library object: each
// pointer set by its provider's row on the top floor when the object is created; null: none, and
// the call that needs it raises 1439.
struct pdf_doc_services
{
    const pdf_page_blocks_ops *page_blocks;
    const pdf_throwaway_document *throwaway_document;
    const pdf_second_pass *second_pass;
    const pdf_doc_tagging *tagging;
    const pdf_doc_interactive *interactive;
    const pdf_doc_assocfiles *assocfiles;
    const pdf_doc_containers *containers;
    const pdf_doc_colors *colors;
};

// The document part's state (PDF::doc_state), made and freed by its row: create does nothing when
// it exists; delete does not raise.
void pdf_create_doc_state(PDF *p);
void pdf_delete_doc_state(PDF *p);
// Register a provider's service (static storage). Raise 1926 for a second one or before the
// document part's row made its state.
void pdf_doc_register_service(PDF *p, const pdf_page_blocks_ops *ops);
void pdf_doc_register_service(PDF *p, const pdf_throwaway_document *ops);
void pdf_doc_register_service(PDF *p, const pdf_second_pass *ops);
void pdf_doc_register_service(PDF *p, const pdf_doc_tagging *ops);
void pdf_doc_register_service(PDF *p, const pdf_doc_interactive *ops);
void pdf_doc_register_service(PDF *p, const pdf_doc_assocfiles *ops);
void pdf_doc_register_service(PDF *p, const pdf_doc_containers *ops);
void pdf_doc_register_service(PDF *p, const pdf_doc_colors *ops);
// The services as registered; an object without the document part's row has none. Does not
// raise.
const pdf_doc_services *pdf_doc_services_get(PDF *p);

#endif
