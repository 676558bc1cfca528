// What the layer files share of the library object.
#ifndef VELLOX_PDF_LAYER_PRIV_H
#define VELLOX_PDF_LAYER_PRIV_H

#include "api/pdf_lib.h"

struct pdf_layers;
struct pdf_layer_import;

// The layers' state in the library object. Its two parts live apart: the layers of the
// document being written, from its begin to its end, and the optional content of imported
// pages, as long as their sources are open.
struct pdf_layers_state
{
    pdf_layers *doc;          // pdf_layer.cpp: null between documents
    pdf_layer_import *import; // pdf_layerimport.cpp: null until a source has optional content
};
static_assert(std::is_trivially_destructible_v<pdf_layers_state>);

// The layers of the document being written; null between documents and in an object made
// without the layers' row. Does not raise.
inline pdf_layers *pdf_doc_layers(PDF *p)
{
    return pdf_state_member(p->layers_state, &pdf_layers_state::doc);
}

#endif
