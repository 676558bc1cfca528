// The modules that write document-level objects. A subsystem adds its row here and its
// name to PDF_DOC_MODULES; one that is not built has no row and writes nothing.
#include "document/pdf_doc_priv.h"

#include "color/pdf_color.h"

constexpr pdf_doc_module pdf_doc_modules[] = {
    {"extgstates", nullptr, pdf_phase_extgstates, pdf_write_extgstates, pdf_cat_none, nullptr,
     pdf_cleanup_extgstates},
    {"colorspaces", pdf_create_color_module, pdf_phase_colorspaces, pdf_write_colorspaces,
     pdf_cat_none, nullptr, pdf_cleanup_color_module},
    {nullptr, nullptr, pdf_phase_none, nullptr, pdf_cat_none, nullptr, nullptr},
};

namespace
{
template <size_t N> constexpr bool modules_ok(const pdf_doc_module (&rows)[N])
{
    if (rows[N - 1].name != nullptr || N - 1 != pdf_mod_count)
        return false;
    for (size_t i = 0; i + 1 < N; ++i)
    {
        const pdf_doc_module &m = rows[i];
        if (m.name == nullptr || m.phase < 0 || m.phase >= pdf_phase_count || m.catalog_slot < 0 ||
            m.catalog_slot >= pdf_cat_count)
            return false;
        // Whether a phase has its operation is checked where it runs: with the sanitizers'
        // null-pointer checks a function address is no constant expression.
    }
    return true;
}
static_assert(modules_ok(pdf_doc_modules), "one row per module id, in id order, then the end row");
} // namespace

void pdf_run_module_phase(PDF *p, int phase)
{
    for (const pdf_doc_module *m = pdf_doc_modules; m->name != nullptr; ++m)
        if (m->phase == phase && m->write != nullptr)
            (*m->write)(p);
}

void pdf_run_module_catalog(PDF *p, int slot)
{
    for (const pdf_doc_module *m = pdf_doc_modules; m->name != nullptr; ++m)
        if (m->catalog_slot == slot && m->catalog != nullptr)
            (*m->catalog)(p);
}
