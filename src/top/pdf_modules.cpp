// The one table of subsystems. PDF_new walks its rows once the library object exists; each
// row's register function (top/pdf_reg_*.cpp, top/pdf_textparams.cpp) fills the hooks its
// subsystem owns. The rows are in the order in which their cleanups run when the object is
// deleted; the writers of document-level objects run in the order of their module ids
// (PDF_DOC_MODULES), whatever the order of the rows here.
#include "top/pdf_modules.h"

#include "vellox.h"


static constexpr pdf_module pdf_modules[] = {
    // document, page and viewer parameters, content states, bookmark and container handles;
    // info, document parts, name trees, viewer preferences, outlines, open destination,
    // search and metadata writers; the document and its linearization at deletion
    {"document", pdf_document_register},
    // image and template handles, image parameters, PostScript templates; image writer;
    // images loaded outside documents at deletion
    {"image", pdf_images_register},
    // imported document and page handles; copies of imported objects; imported documents
    {"pdfimport", pdf_wex_register},
    // layer, asset, folder, 3D data and view handles; optional content, attachments,
    // collection and 3D writers; optional content of imported pages
    {"layers", pdf_layers_register},
    // path and graphics-state handles, fill and clip rules, the current point,
    // matrix and line style; the graphics-state writer; paths
    {"graphics", pdf_graphics_register},
    // Textflow handles; Textflows of a document; Textflow variables
    {"textflow", pdf_textflows_register},
    // the tagged parameters and the active item; tagging and structure tree writers; the
    // tagging state
    {"tagged", pdf_tagged_register},
    // font handles, font parameters, CMaps and the conversion of font-encoded text; encoding
    // and font writers; fonts and their default options
    {"font", pdf_fonts_register},
    // the font files' error table, the enumeration of font files
    {"fontfile", pdf_fontfiles_register},
    // the text-state parameters; the Unicode set (after the output is gone)
    {"text", pdf_text_register},
    // colour, pattern, shading and ICC profile handles, ICC parameters; colour-space and
    // output-intent writers
    {"color", pdf_color_register},
    // action handles, launch-link parameters; the interactive writer
    {"interactive", pdf_interactive_register},
    // table handles; tables of a document
    {"table", pdf_tables_register},
    // container handles; object numbers of containers per document; containers
    {"nubo", pdf_nubo_register},
    // graphics handles; the documents' templates of graphics; graphics
    {"vecgra", pdf_vecgra_register},
    // the Blocks of generated pages, of source pages and of textflow variables
    {"blocks", pdf_blocks_register},
    {"korb", nullptr},
    {"pdfread", nullptr},
    {"svg", nullptr},
    {"xmp", nullptr},
    {"metadata", nullptr},
};

namespace
{
constexpr bool same_name(const char *a, const char *b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

template <size_t N> constexpr bool rows_ok(const pdf_module (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < i; ++j)
            if (same_name(rows[i].name, rows[j].name))
                return false;
    return true;
}
static_assert(rows_ok(pdf_modules), "one row per subsystem");

// Whether a subsystem is built and reached: a row with hooks.
template <size_t N> constexpr int has_hooks(const pdf_module (&rows)[N], const char *name)
{
    for (size_t i = 0; i < N; ++i)
        if (same_name(rows[i].name, name))
            return rows[i].register_hooks != nullptr;
    return 0;
}
} // namespace

static const pdf_build_feature pdf_build_features[] = {
    {"wex", has_hooks(pdf_modules, "pdfimport")},
    {nullptr, 0},
};

void pdf_register_modules(PDF *p)
{
    for (const pdf_module &m : pdf_modules)
        if (m.register_hooks != nullptr)
            (*m.register_hooks)(p);
}

// ---- version answers -------------------------------------------------------------------------

namespace
{
// The row of a feature, null for any other key.
const pdf_build_feature *build_feature(const char *key)
{
    for (const pdf_build_feature *f = pdf_build_features; f->key != nullptr; ++f)
        if (pdc_stricmp_a(key, f->key) == 0)
            return f;
    return nullptr;
}
} // namespace

double pdf_version_value(const char *key, int withfeatures)
{
    if (key == nullptr)
        key = "";
    if (pdc_stricmp_a(key, "major") == 0)
        return PDF_MAJORVERSION;
    if (pdc_stricmp_a(key, "minor") == 0)
        return PDF_MINORVERSION;
    if (pdc_stricmp_a(key, "revision") == 0)
        return PDF_REVISION;
    const pdf_build_feature *f = withfeatures ? build_feature(key) : nullptr;
    if (f != nullptr)
        return f->built ? 1 : 0;
    return -1;
}

const char *pdf_version_text(const char *key)
{
    if (key == nullptr)
        return "";
    if (pdc_stricmp_a(key, "version") == 0)
        return PDF_VERSIONSTRING;
    const pdf_build_feature *f = build_feature(key);
    if (f != nullptr)
        return f->built ? "true" : "false";
    return "";
}
