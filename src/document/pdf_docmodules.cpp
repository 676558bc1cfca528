// The modules that write document-level objects: their slots in the library object, which
// the subsystems fill with their rows when the object is created (their register functions
// on the top floor, top/pdf_modules.cpp), and the runners that walk them in id order. A
// module whose row was not registered raises 1439 when a document begins. The rows of
// content states, resource kinds, page events and page options are kept the same way.
#include "document/pdf_doc_priv.h"

namespace
{
// The slot names of each table by id.
constexpr const char *module_names[] = {
#define PDF_DOC_MODULE_NAME(name) #name,
    PDF_DOC_MODULES(PDF_DOC_MODULE_NAME)
#undef PDF_DOC_MODULE_NAME
};
// Module ids index module_names directly, so there has to be exactly one name per id; a shorter
// table would let raise_missing read past its end.
static_assert(sizeof module_names / sizeof module_names[0] == pdf_mod_count);
// These tables sit at namespace scope because raise_missing takes them as template arguments,
// which need objects with static storage.
#define PDF_ROW_NAME(name) #name,
constexpr const char *ppt_row_names[] = {PDF_PPT_ROWS(PDF_ROW_NAME)};
constexpr const char *resource_row_names[] = {PDF_RESOURCE_ROWS(PDF_ROW_NAME)};
constexpr const char *page_row_names[] = {PDF_PAGE_ROWS(PDF_ROW_NAME)};
constexpr const char *page_option_row_names[] = {PDF_PAGE_OPTION_ROWS(PDF_ROW_NAME)};
#undef PDF_ROW_NAME

// The operation of a missing row: slot `id` of the table `names` is not in this build.
template <const char *const *names, int id, typename... Args> void raise_missing(PDF *p, Args...)
{
    // The table and the id are template arguments, so each slot gets its own plain function that
    // knows its name. The trailing Args are ignored; they are there to make the signature match
    // the operation of the row it stands in for.
    pdc_error(p->pdc, 1439, names[id], nullptr, nullptr, nullptr);
}
} // namespace

// The starting rows: nothing to write or clean up, and a document cannot begin without them.
static const pdf_doc_module missing_rows[] = {
#define PDF_DOC_MODULE_MISSING(name)                                                               \
    {#name, raise_missing<module_names, pdf_mod_##name>, pdf_phase_none, nullptr, pdf_cat_none,    \
     nullptr, nullptr},
    PDF_DOC_MODULES(PDF_DOC_MODULE_MISSING)
#undef PDF_DOC_MODULE_MISSING
};
static_assert(sizeof missing_rows / sizeof missing_rows[0] == pdf_mod_count);

// The starting rows of the other tables raise where they would act; none cleans up or keeps
// owners.
static const pdf_ppt_row missing_ppt_rows[] = {
#define PDF_PPT_ROW_MISSING(name)                                                                  \
    {#name, raise_missing<ppt_row_names, pdf_ppt_row_##name, pdf_ppt *>, nullptr, 0, nullptr},
    PDF_PPT_ROWS(PDF_PPT_ROW_MISSING)
#undef PDF_PPT_ROW_MISSING
};
static const pdf_resource_row missing_resource_rows[] = {
#define PDF_RESOURCE_ROW_MISSING(name)                                                             \
    {#name, raise_missing<resource_row_names, pdf_resource_row_##name, const int *>},
    PDF_RESOURCE_ROWS(PDF_RESOURCE_ROW_MISSING)
#undef PDF_RESOURCE_ROW_MISSING
};
static const pdf_page_row missing_page_rows[] = {
#define PDF_PAGE_ROW_MISSING(name) {#name, raise_missing<page_row_names, pdf_page_row_##name>},
    PDF_PAGE_ROWS(PDF_PAGE_ROW_MISSING)
#undef PDF_PAGE_ROW_MISSING
};
static const pdf_page_option_row missing_page_option_rows[] = {
#define PDF_PAGE_OPTION_ROW_MISSING(name)                                                          \
    {#name, raise_missing<page_option_row_names, pdf_page_option_row_##name, pdc_option_result *,  \
                          const pdf_page_option_target *>},
    PDF_PAGE_OPTION_ROWS(PDF_PAGE_OPTION_ROW_MISSING)
#undef PDF_PAGE_OPTION_ROW_MISSING
};
// register_in and registered_in compare a slot with the address of the starting row of the same
// id, so each table must hold one row per id, in id order.
static_assert(sizeof missing_ppt_rows / sizeof missing_ppt_rows[0] == pdf_ppt_row_count &&
              sizeof missing_resource_rows / sizeof missing_resource_rows[0] ==
                  pdf_resource_row_count &&
              sizeof missing_page_rows / sizeof missing_page_rows[0] == pdf_page_row_count &&
              sizeof missing_page_option_rows / sizeof missing_page_option_rows[0] ==
                  pdf_page_option_row_count);

namespace
{
// Points each slot at its starting row. A slot array may be longer than its table of starting
// rows; the slots beyond it become null, which run_rows passes over and register_in refuses as out
// of range.
template <typename Row, size_t N, size_t M>
void fill_missing(const Row *(&slots)[N], const Row (&missing)[M])
{
    static_assert(M <= N);
    for (size_t i = 0; i < N; ++i)
        slots[i] = i < M ? &missing[i] : nullptr;
}

// Overload resolution prefers this non-template version for module rows, so they get the fuller
// check of pdf_doc_module_ok, while the other row types need no more than a name.
constexpr bool row_ok(const pdf_doc_module &m)
{
    return pdf_doc_module_ok(m);
}
template <typename Row> constexpr bool row_ok(const Row &r)
{
    return r.name != nullptr;
}

// Raises 1926 for a row that is not sound, a slot out of range or one already taken (also
// before the slots were filled).
template <typename Row, size_t N, size_t M>
void register_in(PDF *p, int id, const Row *row, const Row *(&slots)[N], const Row (&missing)[M])
{
    // the raise can return: nothing is stored then
    if (!(id >= 0 && id < static_cast<int>(M) && row != nullptr && row_ok(*row)) ||
        slots[id] != &missing[id])
    {
        // The range test stands first in the condition, so slots[id] is read only for a valid id.
        PDC_ASSERT(p->pdc, false);
        return;
    }
    // The slot keeps the pointer and not a copy, so the row has to outlive its use through p.
    // Since the slot no longer points at its starting row, a second registration for the same id
    // is refused.
    slots[id] = row;
}

// Calls operation `op` of the rows in slots first to last, downwards when first > last; a
// null row or operation is passed over.
template <typename Row, size_t N, typename Fn, typename... Args>
void run_rows(PDF *p, const Row *const (&slots)[N], int first, int last, Fn Row::*op, Args... args)
{
    // The loop ends one step past last, so both ends are included: first 3 and last 1 give step -1
    // and visit 3, 2, 1. With first equal to last the step is 1 and one slot is visited. The
    // bounds are not checked here, so callers must pass valid slot numbers.
    int step = first <= last ? 1 : -1;
    for (int i = first; i != last + step; i += step)
    {
        const Row *r = slots[i];
        if (r != nullptr && r->*op != nullptr)
            (*(r->*op))(p, args...);
    }
}

// Compares addresses, not names: a slot counts as registered once it points at anything but its
// own starting row. Before pdf_doc_init_modules has filled the slots they are expected to be null,
// which gives false. The id is not range-checked.
template <typename Row, size_t N, size_t M>
pdc_bool registered_in(int id, const Row *const (&slots)[N], const Row (&missing)[M])
{
    return slots[id] != nullptr && slots[id] != &missing[id];
}
} // namespace

// Has to run before any registration, because register_in accepts a row only where the slot still
// holds its starting row. Running it again would put the starting rows back over the registered
// ones.
void pdf_doc_init_modules(PDF *p)
{
    pdf_hooks &h = p->hooks;
    fill_missing(h.doc_modules, missing_rows);
    fill_missing(h.ppt_rows, missing_ppt_rows);
    fill_missing(h.resource_rows, missing_resource_rows);
    fill_missing(h.page_rows, missing_page_rows);
    fill_missing(h.page_option_rows, missing_page_option_rows);
}

void pdf_doc_register_module(PDF *p, pdf_doc_module_id id, const pdf_doc_module *row)
{
    register_in(p, id, row, p->hooks.doc_modules, missing_rows);
}

// For a module that was not registered this returns the starting row, not null, so a null test
// does not tell whether the module is there; pdf_doc_module_registered does.
const pdf_doc_module *pdf_doc_get_module(PDF *p, pdf_doc_module_id id)
{
    return p->hooks.doc_modules[id];
}

pdc_bool pdf_doc_module_registered(PDF *p, pdf_doc_module_id id)
{
    return registered_in(id, p->hooks.doc_modules, missing_rows);
}

// The four overloads are told apart by the enum type of the id, which selects both the slot array
// and the matching starting rows. A plain int id would not pick one.
void pdf_doc_register_row(PDF *p, pdf_ppt_row_id id, const pdf_ppt_row *row)
{
    register_in(p, id, row, p->hooks.ppt_rows, missing_ppt_rows);
}

void pdf_doc_register_row(PDF *p, pdf_resource_row_id id, const pdf_resource_row *row)
{
    register_in(p, id, row, p->hooks.resource_rows, missing_resource_rows);
}

void pdf_doc_register_row(PDF *p, pdf_page_row_id id, const pdf_page_row *row)
{
    register_in(p, id, row, p->hooks.page_rows, missing_page_rows);
}

void pdf_doc_register_row(PDF *p, pdf_page_option_row_id id, const pdf_page_option_row *row)
{
    register_in(p, id, row, p->hooks.page_option_rows, missing_page_option_rows);
}

pdc_bool pdf_doc_row_registered(PDF *p, pdf_ppt_row_id id)
{
    return registered_in(id, p->hooks.ppt_rows, missing_ppt_rows);
}

pdc_bool pdf_doc_row_registered(PDF *p, pdf_resource_row_id id)
{
    return registered_in(id, p->hooks.resource_rows, missing_resource_rows);
}

pdc_bool pdf_doc_row_registered(PDF *p, pdf_page_row_id id)
{
    return registered_in(id, p->hooks.page_rows, missing_page_rows);
}

pdc_bool pdf_doc_row_registered(PDF *p, pdf_page_option_row_id id)
{
    return registered_in(id, p->hooks.page_option_rows, missing_page_option_rows);
}

// Modules that share a phase run in ascending id order, so the order of the ids decides the order
// of their output. Starting rows have no write function and are passed over.
void pdf_run_module_phase(PDF *p, int phase)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->phase == phase && m->write != nullptr)
            (*m->write)(p);
    }
}

// Works like the phase runner, but selects by catalog_slot, so one module can write its objects in
// one phase and its catalog entry at another point.
void pdf_run_module_catalog(PDF *p, int slot)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->catalog_slot == slot && m->catalog != nullptr)
            (*m->catalog)(p);
    }
}

// This is where an unregistered module shows: the create function of its starting row raises 1439
// with the module's name. Modules with lower ids have been created by then.
void pdf_run_module_create(PDF *p)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->create != nullptr)
            (*m->create)(p);
    }
}

// Calls every cleanup function present without asking whether the module's create ran, so a
// cleanup has to cope with state that was never made, as pdf_dp_cleanup_tree does by returning
// when there is no tree.
void pdf_run_module_cleanup(PDF *p)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->cleanup != nullptr)
            (*m->cleanup)(p);
    }
}

void pdf_run_ppt_init(PDF *p, pdf_ppt *ppt)
{
    run_rows(p, p->hooks.ppt_rows, 0, pdf_ppt_row_count - 1, &pdf_ppt_row::init, ppt);
}

// Runs from the last row to the first, the reverse of pdf_run_ppt_init, so a row can still use
// what lower rows set up while it is cleaned up itself.
void pdf_run_ppt_cleanup(PDF *p, pdf_ppt *ppt)
{
    run_rows(p, p->hooks.ppt_rows, pdf_ppt_row_count - 1, 0, &pdf_ppt_row::cleanup, ppt);
}

// Hands the owner to the first row that serves this scope and stops there. The null test on
// owner_transparent also keeps starting rows out, whose owner_scope of 0 could otherwise match a
// scope of 0. If no row serves the scope, the error carries the scope's name.
void pdf_mark_owner_transparent(PDF *p, int scope, int owner)
{
    for (int i = 0; i < pdf_ppt_row_count; ++i)
    {
        const pdf_ppt_row *r = p->hooks.ppt_rows[i];
        if (r != nullptr && r->owner_scope == scope && r->owner_transparent != nullptr)
        {
            (*r->owner_transparent)(p, owner);
            return;
        }
    }
    pdf_raise_missing(p, pdf_get_scope_name(p, scope));
}

void pdf_run_resource_rows(PDF *p, const int *defaultcs)
{
    run_rows(p, p->hooks.resource_rows, 0, pdf_resource_row_count - 1, &pdf_resource_row::write,
             defaultcs);
}

// Both ends are included, and first greater than last runs the rows backwards, so callers choose a
// section of the page rows and its direction.
void pdf_run_page_rows(PDF *p, pdf_page_row_id first, pdf_page_row_id last)
{
    run_rows(p, p->hooks.page_rows, first, last, &pdf_page_row::run);
}

// Passing the same id as both ends makes run_rows visit exactly one slot. If that option was not
// registered, its starting row raises 1439.
void pdf_apply_page_option(PDF *p, pdf_page_option_row_id id, pdc_option_result *r,
                           const pdf_page_option_target *t)
{
    run_rows(p, p->hooks.page_option_rows, id, id, &pdf_page_option_row::apply, r, t);
}

void pdf_create_doc_state(PDF *p)
{
    pdf_create_state(p, &p->doc_state, "pdf_create_doc_state");
}

void pdf_delete_doc_state(PDF *p)
{
    pdf_delete_state(p, &p->doc_state);
}

pdf_doc_state *pdf_doc_state_of(PDF *p)
{
    return pdf_required_state(p, p->doc_state, "document");
}

// The member pointer says which field of pdf_doc_services receives ops. Without a document state s
// is null, and that case is left to pdf_set_state_service.
template <typename T>
static void register_service(PDF *p, const T *ops, const T *pdf_doc_services::*slot)
{
    pdf_doc_services *s = p->doc_state != nullptr ? &p->doc_state->services : nullptr;
    pdf_set_state_service(p, s, slot, ops);
}

// The overloads below differ in the type of ops alone, and that type picks the service slot, so a
// table cannot land in the wrong one.
void pdf_doc_register_service(PDF *p, const pdf_page_blocks_ops *ops)
{
    register_service(p, ops, &pdf_doc_services::page_blocks);
}

void pdf_doc_register_service(PDF *p, const pdf_throwaway_document *ops)
{
    register_service(p, ops, &pdf_doc_services::throwaway_document);
}

void pdf_doc_register_service(PDF *p, const pdf_second_pass *ops)
{
    register_service(p, ops, &pdf_doc_services::second_pass);
}

void pdf_doc_register_service(PDF *p, const pdf_doc_tagging *ops)
{
    register_service(p, ops, &pdf_doc_services::tagging);
}

void pdf_doc_register_service(PDF *p, const pdf_doc_interactive *ops)
{
    register_service(p, ops, &pdf_doc_services::interactive);
}

void pdf_doc_register_service(PDF *p, const pdf_doc_assocfiles *ops)
{
    register_service(p, ops, &pdf_doc_services::assocfiles);
}

void pdf_doc_register_service(PDF *p, const pdf_doc_containers *ops)
{
    register_service(p, ops, &pdf_doc_services::containers);
}

void pdf_doc_register_service(PDF *p, const pdf_doc_colors *ops)
{
    register_service(p, ops, &pdf_doc_services::colors);
}

// This getter and the four after it are for callers that cannot go on without the service; the
// text names it for pdf_required_service. Code that can do without reads pdf_doc_services_get and
// tests for null.
const pdf_doc_tagging *pdf_doc_tagging_service(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->tagging, "tagging");
}

const pdf_doc_interactive *pdf_doc_interactive_service(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->interactive, "actions");
}

const pdf_doc_assocfiles *pdf_doc_assocfiles_service(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->assocfiles, "associated files");
}

const pdf_doc_containers *pdf_doc_containers_service(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->containers, "containers");
}

const pdf_doc_colors *pdf_doc_colors_service(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->colors, "colour");
}

// A missing document state or tagging service counts as inactive, so this can be asked at any
// time.
int pdf_doc_tagging_active(PDF *p)
{
    const pdf_doc_tagging *t = pdf_doc_services_get(p)->tagging;
    return t != nullptr && t->is_active(p);
}

// Does nothing without the interactive service, so cleanup code can call it after the document
// state is gone or before it was made.
void pdf_doc_delete_annots(PDF *p, pdf_annot_list *list)
{
    const pdf_doc_interactive *s = pdf_doc_services_get(p)->interactive;
    if (s != nullptr)
        s->delete_annot_list(p, list);
}

// Without the service nothing is released and *af keeps its value; a caller that wants it cleared
// has to do so, as free_node does with its memset.
void pdf_doc_delete_assocfiles(PDF *p, pdf_assocfiles **af)
{
    const pdf_doc_assocfiles *s = pdf_doc_services_get(p)->assocfiles;
    if (s != nullptr)
        s->destroy(p, af);
}

// Returns a usable pointer even without a document state: the shared empty table, in which every
// service is null. Otherwise the result points into the document state and must not be kept past
// pdf_delete_doc_state.
const pdf_doc_services *pdf_doc_services_get(PDF *p)
{
    static constexpr pdf_doc_services none = {};
    return p->doc_state != nullptr ? &p->doc_state->services : &none;
}
