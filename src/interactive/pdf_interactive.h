// Actions, event lists and annotations as other subsystems see them: the API operations,
// the event lists of documents, pages and bookmarks, the page-end writer and the module
// hooks of the document.
#ifndef VELLOX_PDF_INTERACTIVE_H
#define VELLOX_PDF_INTERACTIVE_H

#include "api/pdf_api.h"
#include "document/pdf_document.h"

// ---- API operations ------------------------------------------------------------------------------

// Creates an action; returns its index, or -1 under the error policy "return" when the
// scope, the type or an option is refused (the error recorded). Raises the option list's
// syntax errors, and under a raising policy 1100, 1110, 1414, 1428, 1432, 1446, 2100, 3314,
// 3315, 3316, 12038, 3938, 3940 and the option and destination errors.
int pdf__create_action(PDF *p, const char *type, const char *optlist);

// Places an annotation of `type` on the current page. Raises 1100, 1110, 1428, 1432, 1439,
// 2100, 2880-2894, 3096, 3301-3311, 12036, 12040 and the option errors.
void pdf__create_annotation(PDF *p, double llx, double lly, double urx, double ury,
                            const char *type, const char *optlist);
// In PDF/X: 2706 when the rectangle reaches into the box the page is cut to.
void pdf_check_pdfx_annot_rect(PDF *p, const pdc_rectangle *r);

// Places a form field of `type` (or a group) named by `len` bytes of `name` (0: up to the
// NUL) on the current page; the group call passes a zero rectangle and "group". Raise
// 1100, 1110, 1117, 1400, 1414, 1439, 2100, 2822-2852, 3096, 3390, 12052 and the option
// errors.
void pdf__create_field(PDF *p, double llx, double lly, double urx, double ury, const char *name,
                       int len, const char *type, const char *optlist);
void pdf__create_fieldgroup(PDF *p, const char *name, int len, const char *optlist);

// The legacy placing calls (page scope) and border settings (document and page scope).
// Raise 1100 for an empty url or file name, 1110 for an unknown icon or style, 1107-1113
// for border values out of range, and the errors of actions and annotations.
void pdf__add_weblink(PDF *p, double llx, double lly, double urx, double ury, const char *url);
void pdf__add_pdflink(PDF *p, double llx, double lly, double urx, double ury, const char *filename,
                      int page, const char *optlist);
void pdf__add_launchlink(PDF *p, double llx, double lly, double urx, double ury,
                         const char *filename);
void pdf__add_locallink(PDF *p, double llx, double lly, double urx, double ury, int page,
                        const char *optlist);
void pdf__add_note(PDF *p, double llx, double lly, double urx, double ury, const char *contents,
                   int clen, const char *title, int tlen, const char *icon, int open);
// `filename` in the internal form. Raises 1110, 3302, 2707 and the file errors.
void pdf__attach_file(PDF *p, double llx, double lly, double urx, double ury, const char *filename,
                      const char *description, int dlen, const char *author, int alen,
                      const char *mimetype, const char *icon);
void pdf__set_border_style(PDF *p, const char *style, double width);
void pdf__set_border_color(PDF *p, double red, double green, double blue);
void pdf__set_border_dash(PDF *p, double b, double w);

// ---- services ------------------------------------------------------------------------------------

// The subsystem's settings in the library object (interactive/pdf_inter_priv.h): made by its
// row, once however often the row registers (raises 1000); freed with their texts by the
// row's last cleanup (does not raise).
void pdf_create_interactive_settings(PDF *p);
void pdf_delete_interactive_settings(PDF *p);

// The legacy "launchlink:*" parameters: 1 when `row` is one of them (the text is kept for
// the next launch link), else 0. Raises 1000.
int pdf_set_launchlink_parameter(PDF *p, int row, const char *value);

// A Link of a text line's link option: a URI, GoTo (named destination) or GoToR action for
// `len` bytes of `target` and the annotation with the caller's options. Raises the errors of
// actions and annotations.
void pdf_create_link(PDF *p, const char *type, double llx, double lly, double urx, double ury,
                     const char *annopts, const char *target, int len);

// A text (UTF-8) as a stream object of a PDF text string; returns its number. Raises the
// converter's and output's errors.
int pdf_write_text_stream(PDF *p, const char *text);

// The highest action index, -1 without actions. Does not raise.
int pdf_get_max_action_handle(PDF *p);

// Parses an event option list of `kind`. With ids null it only checks (2862); with an array
// of PDF_MAX_EVENTS slots it also writes the actions and fills the slots (-1: no action).
// Returns 1 when the list holds the event "calculate". Raises 2862, the option errors and
// those of the action writer.
int pdf_parse_event_optlist(PDF *p, int kind, int *ids, const char *optlist);
// Writes /A (or /OpenAction) and /AA from a filled id array into the open dictionary;
// returns 1 when the code-0 entry was written. Raises 2754 in PDF/X.
int pdf_write_action_entries(PDF *p, int kind, const int *ids);

// The event list text of the document options "action": checked, then kept for the end of
// the document (a later one replaces it). Raises the checking errors.
void pdf_set_document_action(PDF *p, const char *optlist);
// The page option "action", when given: checked, then kept in *action (replacing the text
// there) for the end of the page. Raises the checking errors.
void pdf_set_page_action(PDF *p, pdc_option_result *r, char **action);

// ---- pages -----------------------------------------------------------------------------------------

struct pdf_annot_list;

// At page end: writes the /Annots array and the annotation objects; returns the array's
// object number. Raises 2706 in PDF/X and the errors of actions and destinations.
int pdf_write_page_annots(PDF *p, pdf_annot_list *list);
// Frees a list; null-safe. Does not raise.
void pdf_delete_annot_list(PDF *p, pdf_annot_list *list);

// ---- document module hooks -----------------------------------------------------------------------

// The state at the document's begin. Raises 1000.
void pdf_init_interactive(PDF *p);
// Before the catalog: the document's event actions.
void pdf_write_interactive(PDF *p);
// The catalog's /OpenAction and /AA.
void pdf_interactive_catalog(PDF *p);
// Frees actions and annotations; null-safe. Does not raise.
void pdf_cleanup_interactive(PDF *p);

#endif
