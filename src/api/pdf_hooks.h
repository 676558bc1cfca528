// The hooks through which the ground floor (core, options, output and the library object)
// reaches the later subsystems without knowing them: handle checks, parameter rows, cleanup
// at deletion, and a few services of the entry frame and the text conversion. Every slot
// starts with a function that raises 1439 ("... not supported in this configuration"), or,
// for a parameter row that the ground floor answers itself, with one that lets it go on; the
// subsystems fill the slots they own when the library object is created, from the rows of
// the top floor (top/pdf_modules.cpp). The ground floor only walks these tables.
#ifndef VELLOX_PDF_HOOKS_H
#define VELLOX_PDF_HOOKS_H

#include "vellox.h"

#include "api/pdf_params.h"
#include "core/pdc_core.h"
#include "options/pdc_optlist.h"

struct pdc_convert_record;
struct pdc_option_result;
struct pdf_ppt;
struct pdf_doc_module;
struct pdf_ppt_row;
struct pdf_resource_row;
struct pdf_page_row;
struct pdf_page_option_row;

// ---- handle kinds
// --------------------------------------------------------------------------------

#define PDF_HANDLE_KINDS (pdc_lasthandle - pdc_firsthandle + 1)

struct pdf_handle_hook
{
    // 0 for a valid handle of the kind (0-based, not negative), else 1118. Does not raise.
    int (*validate)(PDF *p, int handle);
};

// ---- parameter rows
// --------------------------------------------------------------------------------

// What a later floor does with one row of the parameter table, asked by the dispatch where
// the row's owner used to be called. Each operation either takes the call or lets the ground
// floor go on, which then answers a row of its own or refuses the key (1202, 1220).
struct pdf_param_ops
{
    // PDF_set_parameter and PDF_set_value: 1 when the row is done, 0 to go on.
    int (*set_parameter)(PDF *p, const char *key, int row, const char *value);
    int (*set_value)(PDF *p, const char *key, int row, double value);
    // PDF_get_parameter: the answer (constant or owned by the library object), null to go on.
    const char *(*get_parameter)(PDF *p, const char *key, int row, int modifier);
    // PDF_get_value: 1 with *value set, 0 to go on.
    int (*get_value)(PDF *p, const char *key, int row, double modifier, double *value);
    // PDF_get_option for a row that it does not read through the get calls: 1 with *value
    // set, 0 to go on.
    int (*get_option)(PDF *p, const char *key, int row, double *value);
    // The count of values of the handle option `name` in `res`, and the handle the first one
    // names in *handle: the owner resolves the keywords of its handle kind.
    int (*option_handle)(PDF *p, const char *name, pdc_option_result *res, int *handle);
};

// Every operation goes on (the option handle is read as it was parsed). Do not raise.
extern const pdf_param_ops pdf_param_ground_ops;
// Its operations, for the records of owners that take only some of the calls.
int pdf_param_pass_set_parameter(PDF *p, const char *key, int row, const char *value);
int pdf_param_pass_set_value(PDF *p, const char *key, int row, double value);
const char *pdf_param_pass_get_parameter(PDF *p, const char *key, int row, int modifier);
int pdf_param_pass_get_value(PDF *p, const char *key, int row, double modifier, double *value);
int pdf_param_pass_get_option(PDF *p, const char *key, int row, double *value);
int pdf_param_pass_option_handle(PDF *p, const char *name, pdc_option_result *res, int *handle);
// Every operation raises 1439 with the key (the option handle: for an option that was given):
// the slot of a row that only a later floor answers, before its owner registers.
extern const pdf_param_ops pdf_param_missing_ops;

// ---- cleanup at deletion
// --------------------------------------------------------------------------

// When a cleanup runs while the library object is deleted: before the library object
// releases its own stores (string lists, output), or after the output is gone.
enum pdf_cleanup_stage
{
    pdf_cleanup_first,
    pdf_cleanup_last
};

struct pdf_cleanup_hook
{
    void (*cleanup)(PDF *p); // does not raise; tolerates states never created
    int stage;               // pdf_cleanup_stage
};

#define PDF_MAX_CLEANUPS 32

// Slots of the document part's writers of document-level objects, by its module ids.
#define PDF_DOC_MODULE_SLOTS 32
// Slots of the document part's rows of content states, resource kinds, page events and page
// options, by their ids (document/pdf_docrows.h).
#define PDF_PPT_ROW_SLOTS 8
#define PDF_RESOURCE_ROW_SLOTS 16
#define PDF_PAGE_ROW_SLOTS 16
#define PDF_PAGE_OPTION_ROW_SLOTS 8

// ---- the hook tables of the library object
// --------------------------------------------------------

struct pdf_hooks
{
    pdf_handle_hook handles[PDF_HANDLE_KINDS]; // by kind - pdc_firsthandle
    const pdf_param_ops *params[PDF_PARM_COUNT];
    pdf_cleanup_hook cleanups[PDF_MAX_CLEANUPS]; // in registration order
    int cleanup_count;
    // The document part's module rows, which it fills (rows that raise 1439 first) and walks;
    // null while there is no document part.
    const pdf_doc_module *doc_modules[PDF_DOC_MODULE_SLOTS];
    // Its rows of the content states, resource dictionaries, page events and page options,
    // filled and walked the same way.
    const pdf_ppt_row *ppt_rows[PDF_PPT_ROW_SLOTS];
    const pdf_resource_row *resource_rows[PDF_RESOURCE_ROW_SLOTS];
    const pdf_page_row *page_rows[PDF_PAGE_ROW_SLOTS];
    const pdf_page_option_row *page_option_rows[PDF_PAGE_OPTION_ROW_SLOTS];

    // Releases a content state of a document, pattern, template or font (document part).
    void (*release_ppt)(PDF *p, pdf_ppt *ppt);
    // 1 when the open template has no content stream (a PostScript template): the entry
    // frame refuses the calls of content there.
    int (*template_without_content)(PDF *p);
    // The CMap slot of a predefined CMap name for hypertext, or -1 (see pdc_userenc.h).
    int (*hypertext_cmap)(PDF *p, const char *cmapname, pdc_bool verbose);
    // Legacy CJK bytes through the CMap in `slot`: UTF-16BE in temporary memory, or null with
    // the CMap's error recorded.
    pdc_byte *(*cmap_to_utf16)(PDF *p, int slot, const pdc_byte *text, int len, int *outlen);
    // The name of the CMap in `slot`, null for none.
    const char *(*cmap_name)(PDF *p, int slot);
    // The conversion record of the font in a valid slot, in temporary memory.
    pdc_convert_record *(*font_convert_record)(PDF *p, int font);
};

// Fills every slot with its starting function. Does not raise.
void pdf_init_hooks(PDF *p);

// The registrations of the subsystems. Each slot takes one registration: a second one, a
// kind or row out of range or too many cleanups raise 1926.
void pdf_register_handle(PDF *p, int kind, pdf_handle_hook hook);
void pdf_register_param(PDF *p, int row, const pdf_param_ops *ops);
void pdf_register_cleanup(PDF *p, void (*cleanup)(PDF *p), int stage);

// Raises 1439 ("... not supported in this configuration") for `what`: a slot or service that
// no subsystem registered.
void pdf_raise_missing(PDF *p, const char *what);

// A service a consumer keeps in the library object, which top fills: raises 1439 for `what`
// while it is unset.
template <typename T> const T *pdf_required_service(PDF *p, const T *service, const char *what)
{
    if (service == nullptr)
        pdf_raise_missing(p, what);
    return service;
}

// The validator of kinds that have no valid handle in this library: always 1118.
int pdf_handle_never_valid(PDF *p, int handle);

// The operations of a parameter row (a valid row). Does not raise.
const pdf_param_ops *pdf_param_hook(PDF *p, int row);

// Runs the cleanups of a stage in registration order. Does not raise.
void pdf_run_cleanups(PDF *p, int stage);

#endif
