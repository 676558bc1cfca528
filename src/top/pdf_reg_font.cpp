// The font part's hooks: font handles, the legacy font parameters, the CMaps and fonts that
// the text conversion of the ground floor uses, the encoding and font writers, and the
// font part's state with the fonts and their default options.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "font/pdf_font.h"
#include "fontfile/fnt_cmap.h"

// ---- parameters
// ----------------------------------------------------------------------------------

// Defaults of later font loads; a boolean goes in as a checked word.
static int font_set_parameter(PDF *p, const char *key, int, const char *value)
{
    pdf_set_default_font_options(
        p, pdc_errprintf(p->pdc, "%s %s", key, pdf_bool_value(p, key, value) ? "true" : "false"));
    return 1;
}

static int font_set_value(PDF *p, const char *key, int, double value)
{
    pdf_set_default_font_options(p, pdc_errprintf(p->pdc, "%s %f", key, value));
    return 1;
}

static constexpr int default_flag_rows[] = {PDF_PARM_AUTOSUBSETTING, PDF_PARM_UNICODEMAP};
static constexpr int default_number_rows[] = {PDF_PARM_SUBSETLIMIT, PDF_PARM_SUBSETMINSIZE};

// The current font's options and values by their codes.
static const char *current_font_get_parameter(PDF *p, const char *, int row, int)
{
    int code = row == PDF_PARM_FONTNAME ? 4 : row == PDF_PARM_FONTENCODING ? 3 : 5;
    return pdf_get_current_font_option(p, code);
}

static int current_font_get_value(PDF *p, const char *, int, double, double *value)
{
    *value = pdf_get_current_font_value(p, 11);
    return 1;
}

static constexpr int current_font_rows[] = {PDF_PARM_FONTNAME, PDF_PARM_FONTENCODING,
                                            PDF_PARM_FONTSTYLE};

// ---- CMaps and fonts of the text conversion
// ------------------------------------------------------

static pdc_byte *cmap_to_utf16(PDF *p, int slot, const pdc_byte *text, int len, int *outlen)
{
    return fnt_convert_cmapstring(pdf_get_cmapstack(p), slot, text, len, outlen);
}

static const char *cmap_name(PDF *p, int slot)
{
    return fnt_get_cmap_name(pdf_get_cmapstack(p), slot);
}

// ---- writers and cleanup -----------------------------------------------------------------------

static const pdf_doc_module encoding_row = {
    "encoding", nullptr, pdf_phase_encoding, pdf_write_pending_encoding, pdf_cat_none,
    nullptr,    nullptr};
static const pdf_doc_module fonts_row = {
    "fonts",      nullptr, pdf_phase_fonts,           pdf_write_doc_fonts,
    pdf_cat_none, nullptr, pdf_cleanup_document_fonts};

// Type 3 fonts are the owners of glyph content whose transparency the font part keeps
static const pdf_ppt_row font_ppt_row = {"font", nullptr, nullptr, pdf_state_font,
                                         pdf_mark_t3font_transparency};
static const pdf_resource_row fonts_resource_row = {"fonts",
                                                    pdf_resources_of<pdf_write_page_fonts>};

void pdf_fonts_register(PDF *p)
{
    pdf_register_handle(p, pdc_fonthandle, {pdf_valid_if<pdf_font_is_valid>});
    pdf_register_rows(p, default_flag_rows, &pdf_set_parameter_ops<font_set_parameter>);
    pdf_register_rows(p, default_number_rows, &pdf_set_value_ops<font_set_value>);
    pdf_register_rows(p, current_font_rows, &pdf_get_parameter_ops<current_font_get_parameter>);
    pdf_register_param(p, PDF_PARM_MONOSPACE, &pdf_get_value_ops<current_font_get_value>);
    pdf_hooks &h = p->hooks;
    h.hypertext_cmap = pdf_get_hypertext_cmap;
    h.cmap_to_utf16 = cmap_to_utf16;
    h.cmap_name = cmap_name;
    h.font_convert_record = pdf_get_font_convert_record;
    pdf_doc_register_module(p, pdf_mod_encoding, &encoding_row);
    pdf_doc_register_module(p, pdf_mod_fonts, &fonts_row);
    pdf_doc_register_row(p, pdf_ppt_row_font, &font_ppt_row);
    pdf_doc_register_row(p, pdf_resource_row_fonts, &fonts_resource_row);
    pdf_register_cleanup(p, pdf_delete_fonts, pdf_cleanup_first);
    pdf_register_cleanup(p, pdf_cleanup_default_font_options, pdf_cleanup_first);
    // the state outlasts every first cleanup, for later rows' cleanups reach the fonts
    pdf_register_cleanup(p, pdf_delete_font_state, pdf_cleanup_last);
    pdf_create_font_state(p);
}
