// Filling text Blocks: one text line fitted into the Block, or a textflow (new, or one the
// client continues from another Block) fitted into the Block's box less its margin.
#include "blocks/pdf_blocks_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "font/pdf_font.h"
#include "options/pdc_convert.h"
#include "text/pdf_textline.h"
#include "textflow/pdf_textflow.h"

namespace
{

constexpr pdc_option_def textblock_options[] = {
    PDF_BLOCK_OPTION_ROWS,
    {"textflow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"textflowhandle", pdc_textflowhandle, 0, 1, 1, -1.0, 0.0, nullptr, 0},
    {"defaulttext", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(textblock_options));

const pdf_block_callee *textblock_callees()
{
    static pdf_block_callee callees[4];
    if (callees[0].defs == nullptr)
    {
        callees[0] = {pdf_bl_font, pdf_load_font_options, nullptr};
        callees[1] = {pdf_bl_textline, pdf_fit_textline_optdefs(), nullptr};
        callees[2] = {pdf_bl_tfcreate, pdf_create_textflow_optdefs(), nullptr};
        callees[3] = {pdf_bl_tffit, pdf_fit_textflow_optdefs(), nullptr};
    }
    return callees;
}

const pdf_block_fill *textblock_fill()
{
    static pdf_block_fill fill = {pdf_block_text, "Text", textblock_options, nullptr, 4, 1, {}};
    if (fill.callees == nullptr)
    {
        // a text line goes into the Block's box as far as it fits
        fill.leads[pdf_bl_textline] = " fitmethod=auto";
        fill.callees = textblock_callees();
    }
    return &fill;
}

bool word_is(const char *value, const char *word)
{
    return value != nullptr && pdc_stricmp(value, word) == 0;
}

// The text of the fill in *text, *len and the text format it needs (null: the call's own).
// The Block's default text is a PDF text string: UTF-16 or UTF-8 with their marks, else
// PDFDocEncoding; it is handed on as UTF-8, or as its bytes to a font the call loads with
// its built-in encoding.
const char *default_text(PDF *p, pdf_block *b, bool builtin, const char **text, int *len)
{
    pdc_core *pdc = p->pdc;
    if (b->defaulttext_call)
    {
        *text = b->defaulttext;
        *len = b->defaulttext_len;
        return b->utf8list ? "utf8" : nullptr;
    }
    const char *raw = b->defaulttext;
    int n = b->defaulttext_len;
    bool marked = n >= 2 && ((raw[0] == '\xFE' && raw[1] == '\xFF') ||
                             (raw[0] == '\xFF' && raw[1] == '\xFE'));
    marked = marked || (n >= 3 && memcmp(raw, "\xEF\xBB\xBF", 3) == 0);
    if (!marked && builtin)
    {
        *text = raw;
        *len = n;
        return "bytes";
    }
    int outlen = 0;
    char *volatile utf8 = nullptr; // owned until copied; freed when the copy fails
    char *volatile copy = nullptr; // set inside the try level, read after it
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        utf8 = pdc_convert_pdftextstring(pdc, raw, n, pdc_tf_utf8,
                                         PDC_CONV_INFLATE | PDC_CONV_CHARCHECK, &outlen);
        copy = static_cast<char *>(pdc_malloc_tmp(
            pdc, pdc_add_size(pdc, (size_t)outlen, 1, "pdf_fill_textblock"),
            "pdf_fill_textblock", nullptr, nullptr));
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, utf8);
        pdc_rethrow(pdc);
        return nullptr;
    }
    if (outlen > 0)
        memcpy(copy, utf8, (size_t)outlen);
    copy[outlen] = 0;
    pdc_free(pdc, utf8);
    *text = copy;
    *len = outlen;
    return "utf8";
}

// Loads the font the Block's and the call's font options name: its handle. Unicode text
// (`usesdefault`: the Block's default text) gets a Unicode font, 8-bit text first the
// font's own encoding (*builtin tells which). The loader's errors.
int load_named_font(PDF *p, pdf_block *b, bool usesdefault, bool *builtin)
{
    pdc_core *pdc = p->pdc;
    const char *enc = nullptr;
    if (pdf_block_call_gave(b, "encoding", &enc))
    {
        *builtin = word_is(enc, "builtin");
        int font = pdf__load_font(p, nullptr, nullptr, pdf_block_optlist(p, b, pdf_bl_font, nullptr));
        if (font < 0)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return font;
    }
    // Unicode text needs a Unicode font; 8-bit text first tries the font's own encoding
    const char *fmt = nullptr, *charref = nullptr;
    bool unicode = pdf_block_call_gave(b, "charref", &charref) && !word_is(charref, "false");
    if (pdf_block_call_gave(b, "textformat", &fmt))
    {
        const pdc_keyword_entry *k = pdf_textformat_keylist;
        while (k->word != nullptr && !word_is(fmt, k->word))
            ++k;
        unicode = unicode || (k->word != nullptr && k->code >= 5);
    }
    else
        unicode = unicode || p->textformat >= 5 || usesdefault;
    // the font an earlier fill of the Block loaded for the same kind of text, as long as the
    // call names no font options of its own; a font that has shown text cannot be closed, so
    // its slot still holds it
    pdf_block_cached *kept =
        b->cache != nullptr && pdc_bs_length(b->call[pdf_bl_font]) == 0 ? b->cache : nullptr;
    if (kept != nullptr && kept->font >= 0 && kept->font_unicode == (int)unicode &&
        pdf_font_is_valid(p, kept->font) && pdf_font_is_used(p, pdf_get_font(p, kept->font)))
    {
        *builtin = kept->font_builtin != 0;
        return kept->font;
    }
    int font = -1;
    if (!unicode)
    {
        font = pdf__load_font(p, nullptr, nullptr,
                              pdf_block_optlist(p, b, pdf_bl_font, "encoding=builtin errorpolicy=return"));
        if (font < 0)
            pdc_logg_cond(pdc, 1, trc_warning, "[Block font with encoding builtin: %s]\n",
                          pdc_get_errmsg(pdc));
    }
    *builtin = font >= 0;
    if (font < 0)
        font = pdf__load_font(p, nullptr, nullptr,
                              pdf_block_optlist(p, b, pdf_bl_font, "encoding=unicode"));
    if (font < 0)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    if (kept != nullptr)
    {
        kept->font = font;
        kept->font_unicode = unicode;
        kept->font_builtin = *builtin;
    }
    return font;
}

// Loads the font from the names and options of the Block and the call: its handle. 2264
// without a font size or a font name; the loader's errors.
// *builtin tells whether the font has its own (built-in) encoding; `usesdefault`: the
// Block's default text is shown, which is Unicode text.
int load_block_font(PDF *p, pdf_block *b, bool usesdefault, bool *builtin)
{
    pdc_core *pdc = p->pdc;
    if (!(b->given & PDF_BLOCK_FONTSIZE) && !pdf_block_call_gave(b, "fontsize", nullptr))
    {
        pdc_error(pdc, PDF_E_BLOCK_REQUIRED_PROPERTY_OPTION, pdf_block_filename(b),
                  pdf_block_pagetext(p, b), "fontsize", b->name);
        return -1;
    }
    if (pdf_block_call_gave(b, "font", nullptr))
    {
        if (pdf_block_call_gave(b, "fontname", nullptr))
            pdc_warning(pdc, 1436, "fontname", "font", nullptr, nullptr);
        return -1;
    }
    if (!(b->given & PDF_BLOCK_FONTNAME) && !pdf_block_call_gave(b, "fontname", nullptr))
    {
        pdc_error(pdc, PDF_E_BLOCK_REQUIRED_PROPERTY_OPTION, pdf_block_filename(b),
                  pdf_block_pagetext(p, b), "fontname", b->name);
        return -1;
    }
    return load_named_font(p, b, usesdefault, builtin);
}

// Shaping with a font that cannot shape fails here, before the Block is placed, and not in
// the fit after it: 2278 for the Block's property, the font's 2581 for the call's option.
void check_shaping(PDF *p, pdf_block *b, int font)
{
    pdc_core *pdc = p->pdc;
    const char *v = nullptr;
    bool call = pdf_block_call_gave(b, "shaping", &v);
    bool on = call ? v == nullptr || word_is(v, "true") : b->shaping != 0;
    if (!on || font < 0)
        return;
    const pdf_font *f = pdf_get_font(p, font);
    if (f->icufont != nullptr)
        return;
    if (call)
        pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_MEET,
                  f->apiname != nullptr ? f->apiname : f->ft.name, nullptr, nullptr, nullptr);
    else
        pdc_error(pdc, PDF_E_BLOCK_INVALID_VALUE_PROPERTY, b->name, "shaping",
                  pdf_block_filename(b), pdf_block_pagetext(p, b));
}

// The options a fill adds after the Block's and the call's for a callee: font, text format
// and `more`.
const char *fill_extras(PDF *p, int font, const char *textformat,
                        const char *more)
{
    pdc_core *pdc = p->pdc;
    return pdc_errprintf(pdc, "%s%s%s %s",
                         font >= 0 ? pdc_errprintf(pdc, "font=%d ", pdc_get_client_handle(pdc, font)) : "",
                         textformat != nullptr ? "textformat=" : "",
                         textformat != nullptr ? textformat : "", more != nullptr ? more : "");
}

} // namespace

int pdf__fill_textblock(PDF *p, const pdf_block_page *pg, const char *blockname,
                        const char *text, int textlen, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    const int len = pdc_check_text_length(pdc, &text, textlen, 2147483647);
    pdf_block *volatile b = pdf_block_new(p, textblock_fill());
    volatile int tf = -1;      // the textflow in use
    volatile int created = 0;  // made by this call: it goes again on failure
    int result = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_block_begin(p, b, pg, blockname, optlist);
        bool tfgiven = (b->given & PDF_BLOCK_TFHANDLE) != 0;
        if (!b->textflow && len > PDF_TEXTLINE_MAXLEN)
            pdc_error(pdc, 1117, pdc_errprintf(pdc, "%d", len),
                      pdc_errprintf(pdc, "%d", PDF_TEXTLINE_MAXLEN), nullptr, nullptr);
        if (tfgiven && !b->textflow)
            pdc_error(pdc, PDF_E_BLOCK_INVALID_OPTION_COMBINATION, b->name,
                      pdc_errprintf(pdc, "textflow=false textflowhandle=%d",
                                    pdc_get_client_handle(pdc, b->tfhandle)),
                      pdf_block_filename(b), pdf_block_pagetext(p, b));
        bool cont = tfgiven && b->tfhandle >= 0;
        bool hasdefault = (b->given & PDF_BLOCK_DEFAULTTEXT) != 0;
        bool place = true;
        if (!cont)
        {
            if (b->status == pdf_bstatus_ignore)
                place = false;
            else if (b->status == pdf_bstatus_ignoredefault && len == 0)
                place = false;
            else if (!hasdefault && (b->status == pdf_bstatus_static || len == 0))
                place = false;
        }
        if (place)
        {
            const char *use = text;
            int uselen = len;
            const char *format = nullptr;
            int font = -1;
            if (!cont)
            {
                bool usesdefault = len == 0 || b->status == pdf_bstatus_static;
                bool builtin = false;
                font = load_block_font(p, b, usesdefault && !b->defaulttext_call, &builtin);
                check_shaping(p, b, font);
                if (usesdefault)
                    format = default_text(p, b, builtin, &use, &uselen);
            }
            int policy = b->errorpolicy;
            pdf_place_block(p, b);
            // measuring a line blind keeps the call's policy
            if (b->blind && !b->textflow)
                b->errorpolicy = policy;
            if (b->textflow)
            {
                if (cont)
                {
                    tf = b->tfhandle;
                    pdc_warning(pdc, PDF_E_BLOCK_APPEARANCE_TEXT_FORMATTING,
                                pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, tf)), nullptr,
                                nullptr, nullptr);
                }
                else
                {
                    tf = pdf__create_textflow(
                        p, use, uselen,
                        pdf_block_optlist(p, b, pdf_bl_tfcreate, fill_extras(p, font, format, nullptr)));
                    // a flow refused under errorpolicy=return: its error is the fill's
                    if (tf < 0)
                        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
                    created = 1;
                }
                double mx = b->margin[0], my = b->margin[1];
                const char *blind = b->blind ? "blind=true" : nullptr;
                pdf__fit_textflow(p, tf, b->refpoint[0] + mx, b->refpoint[1] + my,
                                  b->refpoint[0] + b->boxsize[0] - mx,
                                  b->refpoint[1] + b->boxsize[1] - my,
                                  pdf_block_optlist(p, b, pdf_bl_tffit, blind));
            }
            else
            {
                const char *more = pdc_errprintf(pdc, "boxsize={%.10g %.10g}%s", b->boxsize[0],
                                                 b->boxsize[1],
                                                 (b->given & PDF_BLOCK_MARGIN)
                                                     ? pdc_errprintf(pdc, " margin={%.10g %.10g}",
                                                                     b->margin[0], b->margin[1])
                                                     : "");
                const char *list =
                    pdf_block_optlist(p, b, pdf_bl_textline, fill_extras(p, font, format, more));
                // blind: the line is measured, nothing is written
                if (b->blind)
                    pdf__info_textline(p, use, uselen, "width", list);
                else
                    pdf__fit_textline(p, use, uselen, b->refpoint[0], b->refpoint[1], list);
            }
            if (tf >= 0 && tfgiven)
                result = pdc_get_client_handle(pdc, tf);
            else if (tf >= 0 && created)
            {
                // a textflow the client did not ask for ends with the fill
                pdf__delete_textflow(p, tf);
                created = 0;
            }
        }
        pdf_block_end(p, b);
    }
    if (pdc_catch_intern(pdc))
    {
        // only what this call made goes; a textflow of the client stays the client's
        if (created && tf >= 0 && pdf_is_valid_textflow_handle(p, tf))
            pdf__delete_textflow(p, tf);
        return pdf_block_fail(p, b);
    }
    return result;
}

int pdf_fill_textblock_tfvar(PDF *p, const pdf_block_page *pg, const char *name,
                             const char **text, int *len, const char **list)
{
    pdc_core *pdc = p->pdc;
    pdf_block *b = pdf_block_new(p, textblock_fill());
    volatile int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_block_begin_tfvar(p, b, pg, name, 1);
        if (b->status != pdf_bstatus_ignore)
        {
            // the variable's text is UTF-8: a Unicode font, given as a handle, since a font
            // name would need an encoding in the textflow's list
            const char *font = nullptr;
            if (b->given & PDF_BLOCK_FONTNAME)
            {
                bool builtin = false;
                int h = load_named_font(p, b, true, &builtin);
                font = pdc_errprintf(pdc, "font=%d", pdc_get_client_handle(pdc, h));
            }
            *list = pdf_block_tfvar_list(p, b, b->textflow ? pdf_bl_tfcreate : pdf_bl_textline,
                                         font);
            bool hasdefault = (b->given & PDF_BLOCK_DEFAULTTEXT) != 0;
            if (hasdefault && b->status != pdf_bstatus_ignoredefault &&
                (*len == 0 || b->status == pdf_bstatus_static))
                default_text(p, b, false, text, len);
            result = 1;
        }
    }
    if (pdc_catch_intern(pdc))
        return pdf_block_tfvar_caught(p, b);
    pdf_block_free_lists(b);
    return result;
}
