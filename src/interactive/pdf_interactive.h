// Actions, event lists and annotations as other subsystems see them: the API operations,
// the event lists of documents, pages and bookmarks, the page-end writer and the module
// hooks of the document.
#ifndef VELLOX_PDF_INTERACTIVE_H
#define VELLOX_PDF_INTERACTIVE_H

#include "api/pdf_api.h"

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

// ---- API operations ------------------------------------------------------------------------------

// Creates an action; returns its index, -1 when the scope is wrong under the error policy
// "return". Raises 1100, 1110, 1414, 1428, 1432, 1446, 2100, 3314, 3315, 3316, 12038,
// 3938, 3940 and the option and destination errors.
int pdf__create_action(PDF *p, const char *type, const char *optlist);

// ---- services ------------------------------------------------------------------------------------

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
