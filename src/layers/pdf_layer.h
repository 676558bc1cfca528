// Layers (optional content) as other subsystems see them: the document module hooks, the
// page-content hooks of pages and tagging, and the object numbers placing calls refer to.
#ifndef VELLOX_PDF_LAYER_H
#define VELLOX_PDF_LAYER_H

#include "api/pdf_api.h"

// ---- API operations ------------------------------------------------------------------------------

// Defines a layer; returns its index. Raises 3120, 1100, 3102, 3142, 3144, 3148, 1122,
// 1206 and the option errors.
int pdf__define_layer(PDF *p, const char *name, int len, const char *optlist);
// Relates layers or defines a variant. Raises 3100-3140, 1100, 1110 and the option errors.
void pdf__set_layer_dependency(PDF *p, const char *type, const char *optlist);
// Puts the following page content into `layer` (an index). Raises 3120, 1118.
void pdf__begin_layer(PDF *p, int layer);
// Ends the content of the active layer. Raises 3120.
void pdf__end_layer(PDF *p);

// ---- services ------------------------------------------------------------------------------------

// Number of defined layers, 0 without a document. Does not raise.
int pdf_get_layer_count(PDF *p);
// The object number of the layer's group, allocated on the first call; -1 for a negative
// layer. The caller has checked the handle. Raises the output's errors.
long pdf_get_layer_objid(PDF *p, int layer);
// The name of a layer as UTF-8 (borrowed), "" for a layer that is none. Does not raise.
const char *pdf_get_layer_name(PDF *p, int layer);

// ---- page and tagging hooks ----------------------------------------------------------------------

// At page end: closes the active layer's sequences (the layer stays active). Raises the
// output's errors.
void pdf_layer_write_emc(PDF *p);
// At page suspension: closes the sequences of every layer the page used.
void pdf_layer_end_all_mc(PDF *p);
// Around structure marked content: close the active layer's sequences before its opening
// or closing operator, reopen them inside it.
void pdf_layer_suspend_mc(PDF *p);
void pdf_layer_resume_mc(PDF *p);
// The /Properties entry of the current content state's resources.
void pdf_write_layer_properties(PDF *p);

// ---- document module hooks -----------------------------------------------------------------------

// The layer state at the document's begin. Raises 1000.
void pdf_init_layers(PDF *p);
// Warnings 3112, the layer and variant objects. Raises 3136.
void pdf_write_layers(PDF *p);
// The catalog's /OCProperties.
void pdf_write_ocproperties(PDF *p);
// Frees the layer state; null-safe. Does not raise.
void pdf_cleanup_layers(PDF *p);

// ---- the library object's record -----------------------------------------------------------------

// The layers' record in the library object, made when the object is created (nothing when it
// exists). Raises 1000.
void pdf_create_layers_state(PDF *p);
// Frees that record, at the last stage of the deletion; null does nothing. Does not raise.
void pdf_delete_layers_state(PDF *p);

#endif
