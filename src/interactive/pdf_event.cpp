// Event option lists: the events of each kind of object, the checks of their actions, the
// writing of the actions (chains for several actions of one event) and the /A and /AA
// entries; and the document's own event list with the module hooks.
#include "interactive/pdf_inter_priv.h"
#include "interactive/pdf_field.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_dest.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

namespace
{
// Checks event option lists and turns them into PDF actions. Each kind of object has an option
// table and parallel arrays of names and keys, indexed by an event code. pdf_parse_event_optlist
// only checks a list when ids is null; with an array it writes the actions as objects and records
// their numbers, which pdf_write_action_entries later puts into the owner's open dictionary. The
// document's list is checked and stored as text when set, then parsed again by
// pdf_write_interactive, which has to run before pdf_interactive_catalog.
#define EVENT(name, flags)                                                                         \
    {                                                                                              \
        name, pdc_actionhandle, flags, 1, 65535, 0.0, 0.0, nullptr, 0                              \
    }

constexpr pdc_option_def field_events[] = {
    EVENT("activate", 0),  EVENT("enter", 0),  EVENT("exit", 0),     EVENT("down", 0),
    EVENT("up", 0),        EVENT("focus", 0),  EVENT("blur", 0),     EVENT("keystroke", 0),
    EVENT("format", 0),    EVENT("validate", 0), EVENT("calculate", 0), PDC_OPT_TERMINATE};
// The last four events carry a flag that ties them to PDF 1.5, unlike the earlier ones.
constexpr pdc_option_def annot_events[] = {
    EVENT("activate", 0), EVENT("enter", 0), EVENT("exit", 0), EVENT("down", 0),
    EVENT("up", 0), EVENT("focus", 0), EVENT("blur", 0), EVENT("open", PDC_OPTF_PDF15),
    EVENT("close", PDC_OPTF_PDF15), EVENT("visible", PDC_OPTF_PDF15),
    EVENT("invisible", PDC_OPTF_PDF15), PDC_OPT_TERMINATE};
constexpr pdc_option_def single_events[] = {EVENT("activate", 0), PDC_OPT_TERMINATE};
constexpr pdc_option_def page_events[] = {EVENT("open", 0), EVENT("close", 0), PDC_OPT_TERMINATE};
constexpr pdc_option_def document_events[] = {
    EVENT("open", 0), EVENT("didprint", PDC_OPTF_PDF14), EVENT("didsave", PDC_OPTF_PDF14),
    EVENT("willclose", PDC_OPTF_PDF14), EVENT("willprint", PDC_OPTF_PDF14),
    EVENT("willsave", PDC_OPTF_PDF14), PDC_OPT_TERMINATE};
#undef EVENT
static_assert(pdc_check_option_table(field_events) && pdc_check_option_table(annot_events) &&
              pdc_check_option_table(single_events) && pdc_check_option_table(page_events) &&
              pdc_check_option_table(document_events));

// Describes one kind of object. names and keys must both have count elements in the same order;
// the option table may be in any order, as options are looked up by name.
struct event_kind
{
    const pdc_option_def *options;
    const char *const *names; // by code from 0; "" for a code without option
    const char *const *keys;  // PDF keys, same codes
    int count;
    int beginjava; // first code that takes JavaScript only
};

constexpr const char *field_names[] = {"activate", "enter", "exit", "down", "up", "focus",
                                       "blur", "keystroke", "format", "validate", "calculate"};
constexpr const char *field_keys[] = {"A", "E", "X", "D", "U", "Fo", "Bl", "K", "F", "V", "C"};
constexpr const char *annot_names[] = {"activate", "enter", "exit", "down", "up", "focus",
                                       "blur", "open", "close", "visible", "invisible"};
constexpr const char *annot_keys[] = {"A", "E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI"};
constexpr const char *single_names[] = {"activate"};
constexpr const char *single_keys[] = {"A"};
// Code 0 is left empty because it would be written directly into the dictionary. Pages have no
// such event, so open and close start at 1 and both land in /AA.
constexpr const char *page_names[] = {"", "open", "close"};
constexpr const char *page_keys[] = {"", "O", "C"};
constexpr const char *document_names[] = {"open", "didprint", "didsave", "willclose",
                                          "willprint", "willsave"};
// Open, code 0, becomes the catalog's own /OpenAction; the other events go into /AA.
constexpr const char *document_keys[] = {"OpenAction", "DP", "DS", "WC", "WP", "WS"};

// Indexed by the kind passed in, so the rows must follow the order of the kind constants. For
// fields JavaScript is required from code 7, keystroke, and for the document from code 1. The
// value 99 lies above any count here and so sets no limit.
constexpr event_kind kinds[] = {
    {field_events, field_names, field_keys, 11, 7},
    {annot_events, annot_names, annot_keys, 11, 99},
    {single_events, single_names, single_keys, 1, 99},
    {page_events, page_names, page_keys, 3, 99},
    {document_events, document_names, document_keys, 6, 1},
    {single_events, single_names, single_keys, 1, 99},
};
// Catches a missing or surplus row, though not two rows in the wrong order.
static_assert(sizeof kinds / sizeof kinds[0] == pdf_event_cuepoint + 1);

// Callers such as write_annot pass id arrays of PDF_MAX_EVENTS elements, and parsing writes count
// of them. A larger kind would run past the end, so it stops the build.
constexpr bool kinds_fit()
{
    for (const event_kind &k : kinds)
        if (k.count > PDF_MAX_EVENTS)
            return false;
    return true;
}
static_assert(kinds_fit());

// Writes the actions of one event and returns the object number its entry refers to.
int write_event_actions(PDF *p, const int *handles, int n)
{
    // A single action needs no /Next, so an object already written for it can be shared by several
    // events.
    if (n == 1)
    {
        pdf_action *a = pdf_action_at(p, handles[0]);
        return a->objid != -1 ? a->objid : pdf_write_action(p, a, -1);
    }
    // a chain: the last first, each earlier one pointing to the one written before it
    int next = -1;
    // Each action needs the object number of its successor. For handles 4, 7, 9 the action of 9 is
    // written without a successor, 7 points to it and 4 points to 7; the number of 4 is returned.
    // Objects already written are not reused here, as their successor may differ.
    for (int i = n - 1; i >= 0; --i)
    {
        next = pdf_write_action(p, pdf_action_at(p, handles[i]), next);
    }
    return next;
}
} // namespace

// Returns 1 if the list has a calculate event and 0 otherwise. ids may be null for a mere check;
// otherwise it needs room for every code of the kind.
int pdf_parse_event_optlist(PDF *p, int kind, int *ids, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    const event_kind &k = kinds[kind];
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, k.options, pdc_true);
    int calculate = 0;
    for (int code = 0; code < k.count; ++code)
    {
        const char *name = k.names[code];
        int *handles = nullptr;
        int n = *name != 0 ? pdc_get_optvalues(name, r, nullptr, &handles) : 0;
        // Set before the test for an empty event, so that events not in the list read as -1 when
        // the entries are written.
        if (ids != nullptr)
            ids[code] = -1;
        if (n == 0)
            continue;
        // Code 0 is exempt from the JavaScript rule whatever beginjava says.
        if (code > 0 && code >= k.beginjava)
            for (int i = 0; i < n; ++i)
            {
                int t = pdf_action_at(p, handles[i])->type;
                if (t != act_javascript)
                {
                    pdc_error(pdc, PDF_E_ACTION_TYPE_EVENT_NOT,
                              pdc_get_keyword(t, pdf_action_pdfkeylist), name, nullptr, nullptr);
                    return 0;
                }
            }
        if (strcmp(name, "calculate") == 0)
            calculate = 1;
        if (ids != nullptr)
        {
            // the handles belong to the result: copy them before writing looks up more
            int *copy = static_cast<int *>(
                pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(int), "pdf_parse_event_optlist"),
                               "pdf_parse_event_optlist", nullptr, nullptr));
            memcpy(copy, handles, (size_t)n * sizeof(int));
            ids[code] = write_event_actions(p, copy, n);
        }
    }
    return calculate;
}

// Returns 1 if an entry for code 0 was written, else 0. It expects the ids as
// pdf_parse_event_optlist left them for the same kind.
int pdf_write_action_entries(PDF *p, int kind, const int *ids)
{
    pdc_output *out = p->out;
    // PDF/X allows no actions: the error is raised before anything reaches the dictionary.
    if (p->pdfx != 0)
    {
        pdc_error(p->pdc, PDF_E_PDFX_ACTIONS_NOT_ALLOWED, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    const event_kind &k = kinds[kind];
    int direct = 0;
    bool aa = false;
    for (int code = 0; code < k.count; ++code)
    {
        if (ids[code] == -1)
            continue;
        // Code 0 stands directly in the dictionary, the others inside /AA, which is opened at the
        // first of them. For an annotation with ids 12 for activate and 15 for enter the result is
        // /A 12 0 R/AA<</E 15 0 R>>.
        if (code == 0)
        {
            pdc_printf(out, "/%s %d 0 R", k.keys[0], ids[0]);
            direct = 1;
            continue;
        }
        if (!aa)
            pdc_puts(out, "/AA<<");
        aa = true;
        pdc_printf(out, "/%s %d 0 R", k.keys[code], ids[code]);
    }
    if (aa)
        pdc_puts(out, ">>");
    return direct;
}

// ---- the document's state and event list ------------------------------------------------------

void pdf_init_interactive(PDF *p)
{
    void **slot = pdf_doc_module_state(p, pdf_mod_interactive);
    auto *st = static_cast<pdf_interactive_state *>(
        pdc_calloc(p->pdc, sizeof(pdf_interactive_state), "pdf_init_interactive"));
    // The memory comes zeroed, but "no action" is -1, so the ids have to be set explicitly; the
    // same goes for acroform_id.
    for (int &id : st->doc_ids)
        id = -1;
    st->border_width = 1.0;
    st->acroform_id = -1;
    st->border_dash[0] = st->border_dash[1] = 3.0;
    *slot = st;
}

void pdf_set_document_action(PDF *p, const char *optlist)
{
    // With null ids this only checks the list; nothing is written until the document ends.
    pdf_parse_event_optlist(p, pdf_event_document, nullptr, optlist);
    // before the document's begin is complete no action exists: the list names no event
    auto *st = static_cast<pdf_interactive_state *>(*pdf_doc_module_state(p, pdf_mod_interactive));
    // Without state there is nowhere to keep the list, so it is checked and then dropped.
    if (st == nullptr)
        return;
    // The copy is made before the old list is freed, so the new text may even be the stored one.
    char *copy = pdc_strdup(p->pdc, optlist);
    pdc_free(p->pdc, st->doc_action);
    st->doc_action = copy;
}

void pdf_set_page_action(PDF *p, pdc_option_result *r, char **action)
{
    char **text = nullptr;
    // Without the option the action set earlier stays in place.
    if (pdc_get_optvalues("action", r, nullptr, &text))
    {
        pdf_parse_event_optlist(p, pdf_event_page, nullptr, text[0]);
        char *copy = pdc_strdup(p->pdc, text[0]);
        pdc_free(p->pdc, *action);
        *action = copy;
    }
}

// Runs while objects can still be written. The number of the form and those of the document's
// actions are kept in the state for the catalog.
void pdf_write_interactive(PDF *p)
{
    pdf_interactive_state *st = pdf_inter_state(p);
    st->acroform_id = pdf_write_acroform(p);
    if (st->doc_action == nullptr)
        return;
    // The second parse, now with ids, writes the actions. Open action and open destination share
    // the catalog's /OpenAction, so only one of them may remain.
    pdf_parse_event_optlist(p, pdf_event_document, st->doc_ids, st->doc_action);
    // an open event replaces the open destination
    if (st->doc_ids[0] != -1)
        pdf_set_open_destination(p, nullptr);
}

void pdf_interactive_catalog(PDF *p)
{
    pdf_interactive_state *st = pdf_inter_state(p);
    // The ids were filled by pdf_write_interactive. This only adds entries to the catalog's open
    // dictionary.
    if (st->doc_action != nullptr)
        pdf_write_action_entries(p, pdf_event_document, st->doc_ids);
    if (st->acroform_id != -1)
        pdc_objref(p->out, "/AcroForm", st->acroform_id);
}

void pdf_cleanup_interactive(PDF *p)
{
    if (p->document == nullptr)
        return;
    void **slot = pdf_doc_module_state(p, pdf_mod_interactive);
    auto *st = static_cast<pdf_interactive_state *>(*slot);
    // The slot is cleared at the end, so a second call stops here and nothing is freed twice.
    if (st == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    // Actions and form fields are released first, while the state that holds them still exists;
    // the state itself goes last.
    pdf_cleanup_actions(p, st);
    pdf_cleanup_formfields(p, st->form);
    for (int i = 0; i < st->nnamed; ++i)
    {
        pdc_free(pdc, st->named[i].name);
        pdc_free(pdc, st->named[i].instances);
    }
    pdc_free(pdc, st->named);
    pdc_free(pdc, st->doc_action);
    pdc_free(pdc, st);
    *slot = nullptr;
}
