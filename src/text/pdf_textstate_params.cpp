// The text keys of the parameter calls: set_value, set_parameter, get_value and get_parameter
// reach the values of the current text state through their value codes.
#include "text/pdf_text.h"

#include "api/pdf_api.h"
#include "api/pdf_params.h"
#include "document/pdf_document.h"
#include "core/pdc_util.h"
#include "options/pdc_optlist.h"

// Rows whose values live in the text state, with their value codes.
struct text_param
{
    int row;
    int code;
    int isbool; // set and read through set_parameter and get_parameter as "true"/"false"
    int global; // also a global setting, which the parameter code keeps
};

static const text_param text_params[] = {
    {PDF_PARM_FONT, to_font, 0, 0},
    {PDF_PARM_FONTSIZE, to_fontsize, 0, 0},
    {PDF_PARM_TEXTX, to_textx, 0, 0},
    {PDF_PARM_TEXTY, to_texty, 0, 0},
    {PDF_PARM_LEADING, to_leading, 0, 0},
    {PDF_PARM_TEXTRISE, to_textrise, 0, 0},
    {PDF_PARM_HORIZSCALING, to_horizscaling, 0, 0},
    {PDF_PARM_TEXTRENDERING, to_textrendering, 0, 0},
    {PDF_PARM_CHARSPACING, to_charspacing, 0, 0},
    {PDF_PARM_WORDSPACING, to_wordspacing, 0, 0},
    {PDF_PARM_ITALICANGLE, to_italicangle, 0, 0},
    {PDF_PARM_UNDERLINEWIDTH, to_underlinewidth, 0, 0},
    {PDF_PARM_STROKEWIDTH, to_strokewidth, 0, 0},
    {PDF_PARM_UNDERLINEPOSITION, to_underlineposition, 0, 0},
    {PDF_PARM_FAKEBOLD, to_fakebold, 1, 0},
    {PDF_PARM_DECORATIONABOVE, to_decorationabove, 1, 0},
    {PDF_PARM_UNDERLINE, to_underline, 1, 0},
    {PDF_PARM_OVERLINE, to_overline, 1, 0},
    {PDF_PARM_STRIKEOUT, to_strikeout, 1, 0},
    {PDF_PARM_KERNING, to_kerning, 1, 1},
    {PDF_PARM_CHARREF, to_charref, 1, 1},
    {PDF_PARM_ESCAPESEQUENCE, to_escapesequence, 1, 1},
    {PDF_PARM_TEXTFORMAT, to_textformat, 0, 1},
    {PDF_PARM_GLYPHCHECK, to_glyphcheck, 0, 1},
};

static const text_param *find_text_param(int row)
{
    for (const text_param &t : text_params)
        if (t.row == row)
            return &t;
    return nullptr;
}

static bool has_text_state(PDF *p)
{
    return pdf_current_text_options(p) != nullptr;
}

int pdf_set_text_parameter(PDF *p, const char *key, int row, const char *value)
{
    const text_param *t = find_text_param(row);
    if (t == nullptr || (!t->isbool && !t->global))
        return 0;
    int v;
    if (t->code == to_textformat)
        v = pdc_get_keycode_ci(value, pdf_textformat_keylist);
    else if (t->code == to_glyphcheck)
        v = pdc_get_keycode_ci(value, pdf_glyphcheck_text_keylist);
    else
        v = pdf_bool_value(p, key, value);
    if (v == PDC_KEY_NOTFOUND)
        return 0; // the parameter code refuses the keyword
    if (has_text_state(p))
        pdf_set_tstate(p, v, t->code);
    return t->global ? 0 : 1;
}

int pdf_set_text_value(PDF *p, const char *key, int row, double value)
{
    const text_param *t = find_text_param(row);
    if (t == nullptr || t->isbool || t->global)
        return 0;
    // font and size come with PDF_setfont, the position with PDF_set_text_pos
    if (t->code == to_font || t->code == to_fontsize || t->code == to_textx || t->code == to_texty)
        pdc_error(p->pdc, 1202, key, nullptr, nullptr, nullptr);
    // values the content holds as they are given (the scaling as a percentage); one that
    // only the font scale takes out of range is the writer's to clamp
    if (t->code == to_leading || t->code == to_textrise || t->code == to_horizscaling ||
        t->code == to_charspacing || t->code == to_wordspacing)
        pdc_check_pdf_number(p->pdc, key, value);
    if (t->code == to_horizscaling)
        value /= 100;
    pdf_set_tstate(p, value, t->code);
    return 1;
}

const char *pdf_get_text_parameter(PDF *p, int row, int modifier)
{
    const text_param *t = find_text_param(row);
    if (t == nullptr || (!t->isbool && !t->global))
        return nullptr;
    // global settings are answered by the parameter code unless the text state is asked for
    if (t->global && (modifier == 0 || !has_text_state(p)))
        return nullptr;
    int v = (int)pdf_get_tstate(p, t->code);
    if (t->code == to_textformat)
        return pdc_get_keyword(v, pdf_textformat_keylist);
    if (t->code == to_glyphcheck)
        return pdc_get_keyword(v, pdf_glyphcheck_text_keylist);
    return v ? "true" : "false";
}

int pdf_get_text_value(PDF *p, int row, double *value)
{
    const text_param *t = find_text_param(row);
    if (t == nullptr || t->isbool || t->global)
        return 0;
    double v = pdf_get_tstate(p, t->code);
    if (t->code == to_horizscaling)
        v *= 100;
    else if (t->code == to_fontsize && v == PDF_FONTSIZE_UNSET)
        v = 0; // no size yet
    else if (t->code == to_font)
        v = v >= 0 ? pdc_get_client_handle(p->pdc, (int)v) : -1;
    *value = v;
    return 1;
}
