// The modules that write document-level objects. A subsystem adds its row here and its
// name to PDF_DOC_MODULES; one that is not built has no row and writes nothing. The
// compile-time check leaves the operations out (addresses of functions in other files are
// no constants in every build); the runners skip a missing operation.
#include "document/pdf_doc_priv.h"

#include "color/pdf_color.h"
#include "document/pdf_bookmark.h"
#include "document/pdf_dest.h"
#include "document/pdf_docinfo.h"
#include "document/pdf_docparts.h"
#include "document/pdf_docxmp.h"
#include "document/pdf_nametree.h"
#include "document/pdf_viewerprefs.h"
#include "font/pdf_font.h"
#include "image/pdf_image.h"
#include "interactive/pdf_interactive.h"
#include "layers/pdf_attach.h"
#include "layers/pdf_layer.h"
#include "layers/pdf_media.h"
#include "pdfimport/pdf_wex.h"
#include "tagged/pdf_tagged.h"
#include "table/pdf_table.h"
#include "textflow/pdf_textflow.h"

constexpr pdf_doc_module pdf_doc_modules[] = {
    {"info", nullptr, pdf_phase_info, pdf_write_info, pdf_cat_none, nullptr, pdf_cleanup_info},
    {"dparts", nullptr, pdf_phase_dpartroot, pdf_dp_write_root, pdf_cat_dpartroot, pdf_dp_catalog,
     pdf_dp_cleanup_tree},
    {"names", nullptr, pdf_phase_nametrees, pdf_nametrees_write, pdf_cat_names, pdf_nametrees_catalog,
     pdf_cleanup_nametrees},
    {"viewerprefs", nullptr, pdf_phase_none, nullptr, pdf_cat_viewerprefs, pdf_viewerprefs_catalog,
     nullptr},
    {"outlines", nullptr, pdf_phase_outlines, pdf_write_outlines, pdf_cat_outlines, pdf_outlines_catalog,
     pdf_cleanup_outlines},
    {"opendest", nullptr, pdf_phase_none, nullptr, pdf_cat_openaction, pdf_opendest_catalog,
     pdf_cleanup_opendest},
    {"search", nullptr, pdf_phase_none, nullptr, pdf_cat_search, pdf_search_catalog, pdf_cleanup_search},
    {"extgstates", nullptr, pdf_phase_extgstates, pdf_write_extgstates, pdf_cat_none, nullptr,
     pdf_cleanup_extgstates},
    {"colorspaces", pdf_create_color_module, pdf_phase_colorspaces, pdf_write_colorspaces,
     pdf_cat_none, nullptr, pdf_cleanup_color_module},
    {"outputintents", nullptr, pdf_phase_outputintents, pdf_write_outputintents,
     pdf_cat_outputintents, pdf_outputintents_catalog, nullptr},
    {"metadata", nullptr, pdf_phase_metadata, pdf_write_doc_metadata, pdf_cat_metadata,
     pdf_doc_metadata_catalog, pdf_cleanup_doc_metadata},
    {"tagged", nullptr, pdf_phase_tagging, pdf_tagged_write_document, pdf_cat_tagging,
     pdf_tagged_write_catalog_entries, pdf_cleanup_tagged},
    {"structtree", nullptr, pdf_phase_structtree, pdf_tagged_write_structtreeroot, pdf_cat_none,
     nullptr, nullptr},
    {"encoding", nullptr, pdf_phase_encoding, pdf_write_pending_encoding, pdf_cat_none, nullptr,
     nullptr},
    {"fonts", nullptr, pdf_phase_fonts, pdf_write_doc_fonts, pdf_cat_none, nullptr,
     pdf_cleanup_document_fonts},
    {"images", nullptr, pdf_phase_images, pdf_write_doc_images, pdf_cat_none, nullptr,
     pdf_cleanup_doc_images},
    {"textflows", nullptr, pdf_phase_none, nullptr, pdf_cat_none, nullptr, pdf_cleanup_textflows},
    {"layers", pdf_init_layers, pdf_phase_optcontent, pdf_write_layers, pdf_cat_tagging,
     pdf_write_ocproperties, pdf_cleanup_layers},
    // attachments given at begin are written as soon as the output is open
    {"attachments", pdf_write_doc_attachments, pdf_phase_attachments, pdf_attach_write_document,
     pdf_cat_af, pdf_attach_catalog_af, pdf_cleanup_attachments},
    {"collection", nullptr, pdf_phase_collection, pdf_attach_write_collection, pdf_cat_form,
     pdf_attach_catalog_collection, nullptr},
    {"wex", nullptr, pdf_phase_none, nullptr, pdf_cat_none, nullptr, pdf_wex_reset_copies},
    {"interactive", pdf_init_interactive, pdf_phase_form, pdf_write_interactive,
     pdf_cat_openaction, pdf_interactive_catalog, pdf_cleanup_interactive},
    {"tables", nullptr, pdf_phase_none, nullptr, pdf_cat_none, nullptr, pdf_cleanup_tables},
    {"media", nullptr, pdf_phase_none, nullptr, pdf_cat_none, nullptr, pdf_cleanup_3d},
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
