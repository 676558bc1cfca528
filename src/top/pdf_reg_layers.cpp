// The hooks of layers, attachments, portfolios, assets and 3D (the folders layers, attach
// and media): their handles, their writers of document-level objects, and the optional
// content of imported pages. One row registers the hooks of all three.
#include "top/pdf_modules.h"

#include "attach/pdf_attach.h"
#include "document/pdf_docrows.h"
#include "layers/pdf_layer.h"
#include "layers/pdf_layerimport.h"
#include "media/pdf_media.h"

static int layer_is_valid(PDF *p, int handle)
{
    return handle < pdf_get_layer_count(p) ? 0 : 1118;
}

static int folder_is_valid(PDF *p, int handle)
{
    return handle <= pdf_get_max_folder_handle(p) ? 0 : 1118;
}

static int data3d_is_valid(PDF *p, int handle)
{
    return handle <= pdf_get_max_3ddata_handle(p) ? 0 : 1118;
}

static int view3d_is_valid(PDF *p, int handle)
{
    return handle <= pdf_get_max_3dview_handle(p) ? 0 : 1118;
}

// The records of the three folders, freed at the last stage: first-stage cleanups of later
// rows may still ask about layers, assets or 3D handles.
static void delete_states(PDF *p)
{
    pdf_delete_layers_state(p);
    pdf_delete_attach_state(p);
    pdf_delete_media_state(p);
}

static const pdf_doc_module layers_row = {
    "layers",        pdf_init_layers,        pdf_phase_optcontent, pdf_write_layers,
    pdf_cat_tagging, pdf_write_ocproperties, pdf_cleanup_layers};
// attachments given at begin are written as soon as the output is open
static const pdf_doc_module attachments_row = {
    "attachments", pdf_write_doc_attachments, pdf_phase_attachments,  pdf_attach_write_document,
    pdf_cat_af,    pdf_attach_catalog_af,     pdf_cleanup_attachments};
static const pdf_doc_module collection_row = {"collection",
                                              nullptr,
                                              pdf_phase_collection,
                                              pdf_attach_write_collection,
                                              pdf_cat_form,
                                              pdf_attach_catalog_collection,
                                              nullptr};
static const pdf_doc_module media_row = {"media",      nullptr, pdf_phase_none, nullptr,
                                         pdf_cat_none, nullptr, pdf_cleanup_3d};

static const pdf_resource_row properties_resource_row = {
    "properties", pdf_resources_of<pdf_write_layer_properties>};
static const pdf_page_row close_layers_row = {"close_layers", pdf_layer_write_emc};
static const pdf_page_row suspend_layers_row = {"suspend_layers", pdf_layer_end_all_mc};

static const pdf_doc_assocfiles document_assocfiles = {
    pdf_parse_associatedfiles, pdf_write_assocfiles, pdf_delete_assocfiles,
    pdf_set_attachment_document_options};

void pdf_layers_register(PDF *p)
{
    pdf_register_handle(p, pdc_layerhandle, {layer_is_valid});
    pdf_register_handle(p, pdc_assethandle, {pdf_valid_if<pdf_is_valid_asset_handle>});
    pdf_register_handle(p, pdc_folderhandle, {folder_is_valid});
    pdf_register_handle(p, pdc_3ddatahandle, {data3d_is_valid});
    pdf_register_handle(p, pdc_3dviewhandle, {view3d_is_valid});
    pdf_doc_register_module(p, pdf_mod_layers, &layers_row);
    pdf_doc_register_module(p, pdf_mod_attachments, &attachments_row);
    pdf_doc_register_module(p, pdf_mod_collection, &collection_row);
    pdf_doc_register_module(p, pdf_mod_media, &media_row);
    pdf_doc_register_row(p, pdf_resource_row_properties, &properties_resource_row);
    pdf_doc_register_row(p, pdf_page_row_close_layers, &close_layers_row);
    pdf_doc_register_row(p, pdf_page_row_suspend_layers, &suspend_layers_row);
    pdf_register_cleanup(p, pdf_cleanup_layer_import, pdf_cleanup_first);
    pdf_register_cleanup(p, delete_states, pdf_cleanup_last);
    pdf_create_layers_state(p);
    pdf_create_attach_state(p);
    pdf_create_media_state(p);
    pdf_doc_register_service(p, &document_assocfiles);
}
