// The text part's hooks: the rows of the legacy parameters whose values live in the text
// state, dispatched to the text part's own handlers as they are (text/pdf_text.h), and the
// text part's state with its scratch strings and Unicode set, released after the output is
// gone.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

static const char *text_get_parameter(PDF *p, const char *, int row, int modifier)
{
    return pdf_get_text_parameter(p, row, modifier);
}

static int text_get_value(PDF *p, const char *, int row, double, double *value)
{
    return pdf_get_text_value(p, row, value);
}

static const pdf_param_ops text_ops = {pdf_set_text_parameter,    pdf_set_text_value,
                                       text_get_parameter,        text_get_value,
                                       pdf_param_pass_get_option, pdf_param_pass_option_handle};

// The text keys. Kerning, charref, escapesequence, textformat and glyphcheck are global
// settings of the ground floor as well, which it keeps after the text part took its part.
static constexpr int text_rows[] = {PDF_PARM_FONT,         PDF_PARM_FONTSIZE,
                                    PDF_PARM_TEXTX,        PDF_PARM_TEXTY,
                                    PDF_PARM_LEADING,      PDF_PARM_TEXTRISE,
                                    PDF_PARM_HORIZSCALING, PDF_PARM_TEXTRENDERING,
                                    PDF_PARM_CHARSPACING,  PDF_PARM_WORDSPACING,
                                    PDF_PARM_ITALICANGLE,  PDF_PARM_UNDERLINEWIDTH,
                                    PDF_PARM_STROKEWIDTH,  PDF_PARM_UNDERLINEPOSITION,
                                    PDF_PARM_FAKEBOLD,     PDF_PARM_DECORATIONABOVE,
                                    PDF_PARM_UNDERLINE,    PDF_PARM_OVERLINE,
                                    PDF_PARM_STRIKEOUT,    PDF_PARM_KERNING,
                                    PDF_PARM_CHARREF,      PDF_PARM_ESCAPESEQUENCE,
                                    PDF_PARM_TEXTFORMAT,   PDF_PARM_GLYPHCHECK};

static const pdf_ppt_row text_ppt_row = {"text", pdf_init_tstate, pdf_cleanup_tstate, 0, nullptr};
static const pdf_page_row section_text_row = {"section_text", pdf_end_text};

void pdf_text_register(PDF *p)
{
    pdf_register_rows(p, text_rows, &text_ops);
    pdf_doc_register_row(p, pdf_ppt_row_text, &text_ppt_row);
    pdf_doc_register_row(p, pdf_page_row_section_text, &section_text_row);
    pdf_register_cleanup(p, pdf_cleanup_unicode_set, pdf_cleanup_last);
    pdf_register_cleanup(p, pdf_cleanup_textline_memo, pdf_cleanup_first);
    // after the Unicode set, which it holds
    pdf_register_cleanup(p, pdf_delete_text_state, pdf_cleanup_last);
    pdf_create_text_state(p);
}
