// The vector-graphics part's hooks: graphics handles, which outlive documents, the end of a
// document, after which no graphic refers to the document's templates; and its services:
// what a graphic gives the template made of it, SVG files as font sources.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "font/pdf_font.h"
#include "image/pdf_template.h"
#include "vecgra/pdf_svg_svgfont.h"
#include "vecgra/pdf_vecgra.h"

static constexpr pdf_doc_module vecgra_row = {"vecgra",     nullptr,
                                          pdf_phase_vgtemplates, pdf_write_pending_graphics,
                                          pdf_cat_none, nullptr,
                                          pdf_write_pending_graphics};
static_assert(pdf_doc_module_ok(vecgra_row));

// SVG files are font sources; graphics make templates.
static constexpr pdf_font_sources vecgra_font_sources = {pdf_vecgra_svg_font};
static constexpr pdf_template_graphics vecgra_template_graphics = {
    pdf_get_graphics_errorpolicy, pdf_get_graphics_metadata, pdf_update_graphics_digest};

void pdf_vecgra_register(PDF *p)
{
    pdf_register_handle(p, pdc_graphicshandle, {pdf_valid_if<pdf_vecgra_is_valid>});
    pdf_doc_register_module(p, pdf_mod_vecgra, &vecgra_row);
    pdf_register_cleanup(p, pdf_cleanup_vecgra, pdf_cleanup_first);
    pdf_register_cleanup(p, pdf_delete_vecgra_state, pdf_cleanup_last);
    pdf_create_vecgra_state(p);
    pdf_set_font_sources(p, &vecgra_font_sources);
    pdf_set_template_graphics(p, &vecgra_template_graphics);
}
