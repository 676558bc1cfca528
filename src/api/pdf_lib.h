// The library object: the record behind every PDF * a client holds, owning the core, the
// scope and content-state stacks, the global settings, one state per feature module and the
// hooks through which the later subsystems answer for it (api/pdf_hooks.h).
#ifndef VELLOX_PDF_LIB_H
#define VELLOX_PDF_LIB_H

#include "vellox.h"

#include "api/pdf_hooks.h"
#include "core/pdc_core.h"

// Written into the first word while the object is alive.
#define PDF_MAGIC 0x126960A1u

struct pdc_output;
struct pdc_vtr;

// Records of subsystems that fill them in; null until those subsystems exist.
struct pdf_document;  // per-document record (document part)
struct pdf_ppt;       // content state of a document, page, pattern, template or font

// The state one feature alone reads, in a record its folder defines and owns: created by the
// feature's row when the object is created, freed by that row's cleanup at the last stage.
struct pdf_font_state;        // font/pdf_font_priv.h
struct pdf_text_state;        // text/pdf_textconv_priv.h
struct pdf_interactive_settings; // interactive/pdf_inter_priv.h
struct pdf_image_state;       // image/pdf_image_priv.h
struct pdf_graphics_state;    // graphics/pdf_xgstate.cpp
struct pdf_color_state;       // color/pdf_color_priv.h
struct pdf_doc_state;         // document/pdf_doc_priv.h
struct pdf_textflow_state;    // textflow/pdf_tfvars.cpp
struct pdf_wex_state;         // pdfimport/wex_priv.h
struct pdf_layers_state;      // layers/pdf_layer_priv.h
struct pdf_attach_state;      // attach/pdf_attach_priv.h
struct pdf_media_state;       // media/pdf_3d.cpp
struct pdf_tagged_state;      // tagged/pdf_tagged_priv.h, made when a document begins
struct pdf_nubo_state;        // nubo/pdf_nubo_priv.h, made on the first container

struct pdf_vecgra_state;      // vecgra/pdf_vecgra.h

struct PDF
{
    pdc_uint32 magic; // PDF_MAGIC, 0 after deletion
    pdc_core *pdc;

    int compatibility; // PDF version code of generated documents
    int errorpolicy;   // -1 legacy, 0 return, 1 exception, 2 exception_forced
    int pdfa;
    int outputintent; // -1 while a PDF/X document lacks its output intent
    int pdfua;
    int pdfvt;
    int pdfx;
    int pdfx_sublevel;

    pdc_vtr *pdf_state_stack;      // scope codes, top is the current scope
    pdc_vtr *pdf_state_info_stack; // pdf_state_info records, owned by the document part
    // the tops of both, read by every call: set whenever a stack changes
    int state_top;            // 0 for an empty stack
    struct pdf_ppt *ppt_top;  // content state of the top entry, or null

    pdf_document *document; // null until the document part creates it
    int in_callback;        // a procedure of the client is running
    int callback_refused;   // a call from inside it was refused; raised once it returns

    int objstm_flags;

    pdf_errorproc errorhandler;
    pdf_allocproc allocproc;
    pdf_reallocproc reallocproc;
    pdf_freeproc freeproc;
    void *opaque;

    int wexusebox;
    int wexstrict;

    int hypertextencoding; // encoding code, pdc_invalidenc until "auto" is resolved
    int hypertextformat;   // pdc_text_format
    int hypertextcodepage; // code page, or the CMap slot when the encoding is pdc_cid
    int usercoordinates;
    int usehypertextencoding;

    pdc_hvtr *paths;

    pdc_output *out;
    int flush; // 0 none, 1 page, 2 content, 3 heavy

    int fonts_number;
    int encoding_id; // the document's shared PDFDocEncoding dictionary, -1 none

    int iccbased_cs[3]; // colour-space slots of iccbasedgray/rgb/cmyk, -1 unset

    // string-list store
    char ***stringlists;
    int *stringlistsizes;
    int stringlists_number;
    int stringlists_capacity;
    int utilstrlist_index; // -1 none
    int utilstring_number; // next slot of the utility ring

    double ydirection; // 1.0, -1.0 for top-down coordinates

    int renderingintent;
    int preserveoldpantonenames;
    int spotcolorlookup;
    int honoriccprofile;
    int usehostfonts;

    int glyphcheck; // 0 none, -1 error, -2 replace
    int textformat; // pdc_text_format
    int kerning;

    int autospace; // -1 until set: then only the line ends of tagged textflows take the space
    int avoiddatestamp;

    int doc_count;    // documents begun with this object (document layer)
    int pdfx_edition; // year of the PDF/X level

    struct pdc_cosbuf *objstm_buffer; // object stream being collected, set by the document part

    // filled by the subsystems when the object is created; the ground floor walks them
    pdf_hooks hooks;

    // the records of the features' own state (see above), one pointer per feature
    pdf_font_state *font_state;
    pdf_text_state *text_state;
    pdf_interactive_settings *interactive_settings;
    pdf_vecgra_state *vecgra;
    pdf_image_state *image_state;
    pdf_graphics_state *graphics_state;
    pdf_color_state *color_state;
    pdf_doc_state *doc_state;
    pdf_textflow_state *textflow_state;
    pdf_wex_state *wex_state;
    pdf_layers_state *layers_state;
    pdf_attach_state *attach_state;
    pdf_media_state *media_state;
    pdf_tagged_state *tagged_state;
    pdf_nubo_state *nubo_state;

    // what metadata, which keeps no state of its own, asks of the document part: set by the
    // top floor when the object is created; null: none (metadata/pdf_metadata.h)
    const struct pdf_metadata_document *metadata_document;
};

static_assert(std::is_trivially_destructible_v<PDF>);
static_assert(offsetof(PDF, magic) == 0, "the magic number is the first word");

// The record of a feature's own state in the library object (slot: its pointer member),
// zeroed; nothing when it exists already, so that a row registered twice keeps its record.
// Raises 1000.
template <typename T> T *pdf_create_state(PDF *p, T **slot, const char *caller)
{
    if (*slot == nullptr)
        *slot = static_cast<T *>(pdc_calloc(p->pdc, sizeof(T), caller));
    return *slot;
}
// Frees a record pdf_create_state made, or nothing. Does not raise.
template <typename T> void pdf_delete_state(PDF *p, T **slot)
{
    if (*slot != nullptr)
        pdc_free(p->pdc, *slot);
    *slot = nullptr;
}
// A feature's record, or 1439 for `what` in an object made without the feature's row.
template <typename T> T *pdf_required_state(PDF *p, T *state, const char *what)
{
    if (state == nullptr)
        pdf_raise_missing(p, what);
    return state;
}

// Stores a service the top floor hands to a feature (field: its slot in the feature's record,
// state). The feature's row comes before the provider's and makes the record, and a slot takes
// one service, so a record that is not there or a second service is a registration fault: 1926.
template <typename S, typename T>
void pdf_set_state_service(PDF *p, S *state, const T *S::*field, const T *service)
{
    // the raise can return: nothing is stored then
    if (state == nullptr || service == nullptr || state->*field != nullptr)
    {
        PDC_ASSERT(p->pdc, false);
        return;
    }
    state->*field = service;
}
// A member of a feature's record; null (zero) while there is no record. Does not raise.
template <typename S, typename M> M pdf_state_member(const S *state, M S::*field)
{
    return state != nullptr ? state->*field : M();
}

#endif
