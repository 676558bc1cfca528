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
struct pdc_bstr;
struct pdc_ustr;
struct pdc_vtr;

// Records of subsystems that fill them in; null until those subsystems exist.
struct pdf_document;  // per-document record (document part)
struct pdf_ppt;       // content state of a document, page, pattern, template or font
struct pdf_linearize; // linearization and optimization state
struct pdf_package;   // attachments and portfolio collection
struct pdf_wex;       // one imported document
struct pdf_tags;      // tagging state
struct pdf_layers;    // optional content of a document
struct pdf_nubo;      // containers of the object-creation calls
struct pdf_font;
struct fnt_cmapstack;
struct pdf_colorspace;
struct pdf_iccprofile;
struct pdf_outline;
struct pdf_font_options;

struct pdf_vecgra_state
{
    pdc_hvtr *graphics;
    int count;
    int current;
    int pending;
    pdc_vtr *imagekeys; // what SVG image elements loaded or made in the current document
    unsigned long nodefaultfont; // 1 + the font resources when SVG's default font was not
                                 // found, 0 when not looked for since
    pdc_vtr *families;           // the font families SVG text searched, found or not, in the
    pdc_avl *familyindex;        // document `familydoc` under the font resources `familyres`
    int familydoc;
    unsigned long familyres;
};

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

    pdf_linearize *linearize;
    pdf_package *package;

    pdf_errorproc errorhandler;
    pdf_allocproc allocproc;
    pdf_reallocproc reallocproc;
    pdf_freeproc freeproc;
    void *opaque;

    struct pdf_layer_import *layerimport; // optional content of imported pages
    pdf_wex **wexdocs;
    int wexdocs_capacity;
    int wexusebox;
    int wexstrict;

    int hypertextencoding; // encoding code, pdc_invalidenc until "auto" is resolved
    int hypertextformat;   // pdc_text_format
    int hypertextcodepage; // code page, or the CMap slot when the encoding is pdc_cid
    int usercoordinates;
    int usehypertextencoding;

    pdc_hvtr *paths;
    pdf_vecgra_state vecgra;
    void *fields;

    pdc_output *out;
    int flush; // 0 none, 1 page, 2 content, 3 heavy

    void *pages;
    pdc_vtr *fonts; // font records by handle, null until the first load
    int fonts_number;
    int fonts_free;    // no slot below this one is free
    int *t3names;      // Type 3 parents' slots hashed by name (-1 empty), null until used
    int t3names_size;  // entries of t3names, a power of two
    int t3names_count; // entries in use
    int *fontnames;       // slots hashed by the names a request finds them under (-1 empty)
    int fontnames_size;   // entries of fontnames, a power of two
    int fontnames_count;  // entries in use, stale ones included
    int *fonthits;        // scratch of the cache lookup: the slots that can match
    int fonthits_size;
    int fontnames_stale;  // 1: a fallback list changed, the index is rebuilt before use
    int encoding_id;      // the document's shared PDFDocEncoding dictionary, -1 none
    int encoding_written; // 1 once that dictionary is in the output
    fnt_cmapstack *cmapstack; // CMaps of CID fonts, created on first use

    pdc_hvtr *tables;
    void *tfvariables;
    void *xobjects;

    pdf_colorspace *colorspaces;
    int colorspaces_capacity;
    int colorspaces_number;
    pdf_iccprofile *iccprofiles;
    int iccprofiles_capacity;
    int iccprofiles_number;
    int iccbased_cs[3]; // colour-space slots of iccbasedgray/rgb/cmyk, -1 unset

    void *patterns;
    void *shadings;
    void *extgstates;
    void *images;
    void *actions;
    void *assets;
    void *t3ddata;
    void *t3dviews;

    // string-list store
    char ***stringlists;
    int *stringlistsizes;
    int stringlists_number;
    int stringlists_capacity;
    int utilstrlist_index; // -1 none
    int utilstring_number; // next slot of the utility ring

    pdf_outline *outlines;
    int outlines_capacity;
    int outlines_number;


    double ydirection; // 1.0, -1.0 for top-down coordinates

    int renderingintent;
    int preserveoldpantonenames;
    int spotcolorlookup;
    int honoriccprofile;
    int usehostfonts;
    pdf_font_options *defaultfontoptions; // null until fonts exist

    int glyphcheck; // 0 none, -1 error, -2 replace
    int textformat; // pdc_text_format
    int kerning;

    pdc_ustr *ustr_scratch[4];
    int cjkcode_bytes; // byte length of cjkcode text in ustr_scratch[0], -1 none
    pdc_bstr *bstr_scratch;
    void *unicode_set;
    pdc_buffer_rec textscratch;
    int textscratch_size;
    struct pdf_textline_memo *linememo; // the last fit_textline list's records (text part)
    // the last "dx dy Td" of the lean show with what made its numbers: lines one leading
    // apart repeat it (tdlen 0: none yet)
    double tddx, tddy;
    int tdform[3]; // floatdigits, relevantdigits, compatibility
    int tdlen;
    char tdtext[72];

    int autospace; // -1 until set: then only the line ends of tagged textflows take the space
    pdf_tags *tags;
    pdf_layers *layers;
    int avoiddatestamp;
    pdf_nubo *nubo;

    // owned texts, freed with the object
    char *launchlink_parameters;
    char *launchlink_operation;
    char *launchlink_defaultdir;

    // owned by the document layer
    int doc_count;         // documents begun with this object
    int doc_destination;   // the last document had a destination of its own (not memory)
    struct pdf_linstate *linstate; // the second pass of a linearized or optimized document
    int pdfx_edition;      // year of the PDF/X level

    // colour (G2)
    const struct pdf_spot_tables *spot_tables; // null: the built-in PANTONE and HKS tables

    /* parameter and option settings (H7) */
    struct pdc_cosbuf *objstm_buffer; // object stream being collected, set by the document part
    /* end of parameter and option settings */

    // Blocks services of the document, the import and the textflow variables, each owned by
    // its consumer and filled by the top floor; null while none is registered
    const struct pdf_page_blocks_ops *page_blocks;
    const struct pdf_source_blocks_ops *source_blocks;
    const struct pdf_variable_blocks_ops *variable_blocks;

    // filled by the subsystems when the object is created; the ground floor walks them
    pdf_hooks hooks;
    // services a feature part asks of a later one, set by the top floor when the object is
    // created; null: none (see their consumers' headers)
    const struct pdf_font_sources *font_sources;             // font/pdf_font.h
    const struct pdf_template_graphics *template_graphics;  // image/pdf_template.h
    const struct pdf_throwaway_document *throwaway_document; // document/pdf_document.h
};

static_assert(std::is_trivially_destructible_v<PDF>);
static_assert(offsetof(PDF, magic) == 0, "the magic number is the first word");

#endif
