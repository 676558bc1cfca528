// The modules that write document-level objects: their slots in the library object, which
// the subsystems fill with their rows when the object is created (their register functions
// on the top floor, top/pdf_modules.cpp), and the runners that walk them in id order. A
// module whose row was not registered raises 1439 when a document begins.
#include "document/pdf_doc_priv.h"

// The module names by id.
static constexpr const char *module_names[] = {
#define PDF_DOC_MODULE_NAME(name) #name,
    PDF_DOC_MODULES(PDF_DOC_MODULE_NAME)
#undef PDF_DOC_MODULE_NAME
};
static_assert(sizeof module_names / sizeof module_names[0] == pdf_mod_count);

template <int id> static void raise_missing(PDF *p)
{
    pdc_error(p->pdc, 1439, module_names[id], nullptr, nullptr, nullptr);
}

// The starting rows: nothing to write or clean up, and a document cannot begin without them.
static const pdf_doc_module missing_rows[] = {
#define PDF_DOC_MODULE_MISSING(name)                                                               \
    {#name, raise_missing<pdf_mod_##name>, pdf_phase_none, nullptr, pdf_cat_none, nullptr, nullptr},
    PDF_DOC_MODULES(PDF_DOC_MODULE_MISSING)
#undef PDF_DOC_MODULE_MISSING
};
static_assert(sizeof missing_rows / sizeof missing_rows[0] == pdf_mod_count);

void pdf_doc_init_modules(PDF *p)
{
    for (int i = 0; i < PDF_DOC_MODULE_SLOTS; ++i)
        p->hooks.doc_modules[i] = i < pdf_mod_count ? &missing_rows[i] : nullptr;
}

void pdf_doc_register_module(PDF *p, pdf_doc_module_id id, const pdf_doc_module *row)
{
    pdc_core *pdc = p->pdc;
    // the raise can return: nothing is stored then
    if (!(id >= 0 && id < pdf_mod_count && row != nullptr && pdf_doc_module_ok(*row)) ||
        p->hooks.doc_modules[id] != &missing_rows[id])
    {
        PDC_ASSERT(pdc, false);
        return;
    }
    p->hooks.doc_modules[id] = row;
}

const pdf_doc_module *pdf_doc_get_module(PDF *p, pdf_doc_module_id id)
{
    return p->hooks.doc_modules[id];
}

pdc_bool pdf_doc_module_registered(PDF *p, pdf_doc_module_id id)
{
    const pdf_doc_module *m = p->hooks.doc_modules[id];
    return m != nullptr && m != &missing_rows[id];
}

void pdf_run_module_phase(PDF *p, int phase)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->phase == phase && m->write != nullptr)
            (*m->write)(p);
    }
}

void pdf_run_module_catalog(PDF *p, int slot)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->catalog_slot == slot && m->catalog != nullptr)
            (*m->catalog)(p);
    }
}

void pdf_run_module_create(PDF *p)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->create != nullptr)
            (*m->create)(p);
    }
}

void pdf_run_module_cleanup(PDF *p)
{
    for (int i = 0; i < pdf_mod_count; ++i)
    {
        const pdf_doc_module *m = p->hooks.doc_modules[i];
        if (m != nullptr && m->cleanup != nullptr)
            (*m->cleanup)(p);
    }
}
