// Block properties: the entries of a Block dictionary read with the source cursor into the
// Block record and into the option lists of the calls that fill the Block. Texts from the
// file reach a list only in the length-prefixed form, colours only as components and spot
// colour handles, so that nothing a file holds can end a value or add an option.
#include "blocks/pdf_blocks_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

namespace
{

enum reader
{
    R_SKIP,
    R_RECT,
    R_STATUS,
    R_SUBTYPE,
    R_BGCOLOR,
    R_BORDERCOLOR,
    R_LINEWIDTH,
    R_TEXTFLOW,
    R_MARGIN,
    R_ROTATE,
    R_DEFAULTTEXT,
    R_DEFAULTFILE,
    R_DEFAULTPAGE,
    R_NUM,
    R_INT,
    R_PCT,
    R_NUMS12,
    R_BOOL,
    R_TEXT,
    R_KEY,
    R_KEY_OR_PCT,
    R_MAXLINES,
    R_COLOR,
    R_CHAR,
    R_FEATURES,
    R_RULER,
    R_KEYS,
    R_SHADOW,
    R_FONTSIZE,
    R_HSCALE
};

constexpr pdc_keyword_entry adjustmethod_keys[] = {{"nofit", 0}, {"clip", 1},   {"shrink", 2},
                                                   {"split", 3}, {"spread", 4}, {"auto", 5},
                                                   {nullptr, 0}};
constexpr pdc_keyword_entry alignment_keys[] = {{"left", 1},    {"center", 2}, {"right", 3},
                                                {"justify", 4}, {"auto", 5},   {nullptr, 0}};
constexpr pdc_keyword_entry hortabmethod_keys[] = {
    {"relative", 0}, {"typewriter", 1}, {"ruler", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry tabalignment_keys[] = {
    {"left", 1}, {"center", 2}, {"right", 3}, {"decimal", 7}, {nullptr, 0}};
constexpr pdc_keyword_entry maxlines_keys[] = {{"auto", 2147483647}, {nullptr, 0}};
static_assert(pdc_keytable_ok(adjustmethod_keys) && pdc_keytable_ok(alignment_keys) &&
              pdc_keytable_ok(hortabmethod_keys) && pdc_keytable_ok(tabalignment_keys));

// One property: its key (the table's form names it in messages), its reader, the list it
// always goes to (-1: the lists of the fill whose callees take the option of that name).
struct prop_row
{
    const char *key;
    int reader;
    int list;
    const pdc_keyword_entry *keys;
};

constexpr prop_row props[] = {
    // standard properties
    {"Rect", R_RECT, -1, nullptr},
    {"Status", R_STATUS, -1, pdf_block_status_keylist},
    {"Subtype", R_SUBTYPE, -1, pdf_block_kind_keylist},
    {"backgroundcolor", R_BGCOLOR, -1, nullptr},
    {"bordercolor", R_BORDERCOLOR, -1, nullptr},
    {"linewidth", R_LINEWIDTH, -1, nullptr},
    {"opacityfill", R_PCT, pdf_bl_gstate, nullptr},
    {"opacitystroke", R_PCT, pdf_bl_gstate, nullptr},
    {"blendmode", R_TEXT, pdf_bl_gstate, nullptr},
    {"alphachannelname", R_TEXT, pdf_bl_imageload, nullptr},
    {"clippingpathname", R_TEXT, pdf_bl_imageload, nullptr},
    {"honorclippingpath", R_SKIP, -1, nullptr},
    {"ignoremask", R_BOOL, pdf_bl_imageload, nullptr},
    {"textflow", R_TEXTFLOW, -1, nullptr},
    // fitting
    {"boxsize", R_SKIP, -1, nullptr},
    {"fitmethod", R_KEY, -1, pdf_fitmethod_keylist},
    {"margin", R_MARGIN, -1, nullptr},
    {"position", R_NUMS12, -1, nullptr},
    {"orientate", R_KEY, -1, pdf_orientate_keylist},
    {"rotate", R_ROTATE, -1, nullptr},
    {"alignchar", R_CHAR, -1, nullptr},
    {"stamp", R_KEY, -1, pdf_stamp_keylist},
    {"verticalalign", R_KEY, -1, pdf_verticalalign_keylist},
    {"linespreadlimit", R_PCT, -1, nullptr},
    {"firstlinedist", R_KEY_OR_PCT, -1, pdf_firstline_keylist},
    {"lastlinedist", R_KEY_OR_PCT, -1, pdf_lastline_keylist},
    {"minfontsize", R_PCT, -1, nullptr},
    {"maxlines", R_MAXLINES, -1, maxlines_keys},
    {"refpoint", R_SKIP, -1, nullptr},
    // font
    {"fontname", R_TEXT, -1, nullptr},
    {"fontstyle", R_KEY, -1, pdf_fontstyle_pdfkeylist},
    {"monospace", R_INT, -1, nullptr},
    // text
    {"charspacing", R_PCT, -1, nullptr},
    {"fillcolor", R_COLOR, -1, nullptr},
    {"fontsize", R_FONTSIZE, -1, nullptr},
    {"horizscaling", R_HSCALE, -1, nullptr},
    {"italicangle", R_NUM, -1, nullptr},
    {"fakebold", R_BOOL, -1, nullptr},
    {"decorationabove", R_BOOL, -1, nullptr},
    {"kerning", R_BOOL, -1, nullptr},
    {"shaping", R_BOOL, -1, nullptr},
    {"script", R_TEXT, -1, nullptr},
    {"language", R_TEXT, -1, nullptr},
    {"overline", R_BOOL, -1, nullptr},
    {"strikeout", R_BOOL, -1, nullptr},
    {"strokecolor", R_COLOR, -1, nullptr},
    {"strokewidth", R_PCT, -1, nullptr},
    {"dasharray", R_NUMS12, -1, nullptr},
    {"defaulttext", R_DEFAULTTEXT, -1, nullptr},
    {"textformat", R_KEY, -1, pdf_textformat_keylist},
    {"textrendering", R_INT, -1, nullptr},
    {"textrise", R_PCT, -1, nullptr},
    {"underline", R_BOOL, -1, nullptr},
    {"underlinewidth", R_PCT, -1, nullptr},
    {"underlineposition", R_PCT, -1, nullptr},
    {"wordspacing", R_PCT, -1, nullptr},
    {"charref", R_BOOL, -1, nullptr},
    {"escapesequence", R_BOOL, -1, nullptr},
    {"features", R_FEATURES, -1, nullptr},
    // textflow
    {"adjustmethod", R_KEY, -1, adjustmethod_keys},
    {"alignment", R_KEY, -1, alignment_keys},
    {"tabalignchar", R_CHAR, -1, nullptr},
    {"avoidemptybegin", R_BOOL, -1, nullptr},
    {"avoidbreak", R_BOOL, -1, nullptr},
    {"minlinecount", R_INT, -1, nullptr},
    {"minspacing", R_PCT, -1, nullptr},
    {"maxspacing", R_PCT, -1, nullptr},
    {"hortabsize", R_PCT, -1, nullptr},
    {"hortabmethod", R_KEY, -1, hortabmethod_keys},
    {"ruler", R_RULER, -1, nullptr},
    {"tabalignment", R_KEYS, -1, tabalignment_keys},
    {"parindent", R_PCT, -1, nullptr},
    {"lastalignment", R_KEY, -1, alignment_keys},
    {"leading", R_PCT, -1, nullptr},
    {"leftindent", R_PCT, -1, nullptr},
    {"rightindent", R_PCT, -1, nullptr},
    {"spreadlimit", R_PCT, -1, nullptr},
    {"nofitlimit", R_PCT, -1, nullptr},
    {"shrinklimit", R_PCT, -1, nullptr},
    {"fixedleading", R_BOOL, -1, nullptr},
    {"shadow", R_SHADOW, -1, nullptr},
    {"advancedlinebreak", R_BOOL, -1, nullptr},
    {"locale", R_TEXT, -1, nullptr},
    // XObjects
    {"defaultgraphics", R_DEFAULTFILE, -1, nullptr},
    {"defaultimage", R_DEFAULTFILE, -1, nullptr},
    {"defaultpdf", R_DEFAULTFILE, -1, nullptr},
    {"defaultpdfpage", R_DEFAULTPAGE, -1, nullptr},
    {"ignoreorientation", R_BOOL, -1, nullptr},
    {"dpi", R_NUMS12, -1, nullptr},
    {"scale", R_NUMS12, -1, nullptr},
};
constexpr int nprops = static_cast<int>(sizeof props / sizeof props[0]);

// Colour spaces of Block colours, compared exactly.
constexpr pdc_keyword_entry colorspace_keys[] = {
    {"None", color_none},          {"DeviceGray", color_gray}, {"DeviceRGB", color_rgb},
    {"DeviceCMYK", color_cmyk},    {"Separation", color_spotname}, {"Lab", color_lab},
    {nullptr, 0}};

// The largest colour component the colour options take (rounding included).
constexpr double color_max = 1.000015;

// The reader of one Block: the record, the source and the property being read.
struct rctx
{
    PDF *p;
    pdf_block *b;
    wex_context *ctx;
    const char *prop;
};

void err_type(rctx *r)
{
    pdc_core *pdc = r->p->pdc;
    pdc_error(pdc, PDF_E_BLOCK_INVALID_TYPE_PROPERTY, pdf_block_filename(r->b),
              pdf_block_pagetext(r->p, r->b), r->prop, r->b->name);
}

void err_color(rctx *r)
{
    pdc_core *pdc = r->p->pdc;
    pdc_error(pdc, PDF_E_BLOCK_INVALID_COLOR_PROPERTY, pdf_block_filename(r->b),
              pdf_block_pagetext(r->p, r->b), r->prop, r->b->name);
}

void err_value(rctx *r)
{
    pdc_core *pdc = r->p->pdc;
    pdc_error(pdc, PDF_E_BLOCK_INVALID_VALUE_PROPERTY, r->b->name,
              pdc_errprintf(pdc, "%.*s", 256, r->prop), pdf_block_filename(r->b),
              pdf_block_pagetext(r->p, r->b));
}

// A value that may be a reference: enter goes to the value, leave to the token after it
// (the cursor stands on the value's last token).
struct vpos
{
    fileloc after;
    int ref;
};

void enter(rctx *r, vpos *v)
{
    v->ref = wex_tok_type(r->ctx) == wex_t_ref;
    if (v->ref)
        wex_deref(r->ctx, &v->after);
}

void leave(rctx *r, vpos *v)
{
    if (v->ref)
        wex_set_fileloc(r->ctx, &v->after);
    else
        wex_next_token(r->ctx);
}

// The current token when it is one of the two types (2262 otherwise); the cursor stays.
int token_of(rctx *r, int t1, int t2)
{
    int t = wex_tok_type(r->ctx);
    if (t != t1 && t != t2)
        err_type(r);
    return t;
}

// The number at the cursor (2262 for another token, also for one beyond the doubles; 2278
// for one no PDF number holds).
double number_here(rctx *r)
{
    token_of(r, wex_t_integer, wex_t_real);
    double d = wex_tok_real(r->ctx);
    if (!isfinite(d))
        err_type(r);
    else if (fabs(d) > PDC_FTOA_PDF_MAXVAL)
        err_value(r); // it could only fail once the Block is placed
    return d;
}

double read_number(rctx *r)
{
    vpos v;
    enter(r, &v);
    double d = number_here(r);
    leave(r, &v);
    return d;
}

int read_bool(rctx *r)
{
    vpos v;
    enter(r, &v);
    int t = token_of(r, wex_t_true, wex_t_false);
    leave(r, &v);
    return t == wex_t_true;
}

// A number or [ number (%) ]: the number, *pct set for the array form.
double read_percent(rctx *r, int *pct)
{
    vpos v;
    enter(r, &v);
    *pct = 0;
    if (wex_tok_type(r->ctx) != wex_t_arr_open)
    {
        double d = number_here(r);
        leave(r, &v);
        return d;
    }
    wex_next_token(r->ctx);
    double d = read_number(r);
    token_of(r, wex_t_stringv, wex_t_name);
    if (wex_next_token(r->ctx) != wex_t_arr_close)
    {
        err_type(r);
        return 0;
    }
    leave(r, &v);
    *pct = 1;
    return d;
}

// 1 or 2 numbers, or an array of min..max numbers; returns the count.
int read_numbers(rctx *r, double *out, int min, int max, unsigned *pctmask)
{
    vpos v;
    enter(r, &v);
    if (pctmask != nullptr)
        *pctmask = 0;
    if (wex_tok_type(r->ctx) != wex_t_arr_open)
    {
        if (min > 1)
        {
            err_type(r);
            return 0;
        }
        out[0] = number_here(r);
        leave(r, &v);
        return 1;
    }
    wex_next_token(r->ctx);
    int n = 0;
    while (wex_tok_type(r->ctx) != wex_t_arr_close)
    {
        if (n >= max)
        {
            err_type(r);
            return 0;
        }
        if (pctmask != nullptr)
        {
            int pct = 0;
            out[n] = read_percent(r, &pct);
            if (pct)
                *pctmask |= 1u << n;
        }
        else
            out[n] = read_number(r);
        ++n;
    }
    if (n < min)
    {
        err_type(r);
        return 0;
    }
    leave(r, &v);
    return n;
}

// A string or name: its bytes (raw) or its text converted to UTF-8, in temporary memory.
const char *read_text(rctx *r, int raw, int *len)
{
    pdc_core *pdc = r->p->pdc;
    vpos v;
    enter(r, &v);
    token_of(r, wex_t_stringv, wex_t_name);
    int n = 0;
    const char *text = raw ? reinterpret_cast<const char *>(wex_tok_bytes(r->ctx, &n))
                           : wex_tok_textstring(r->ctx, &n);
    char *copy = static_cast<char *>(pdc_malloc_tmp(
        pdc, pdc_add_size(pdc, (size_t)n, 1, "pdf_read_block_props"), "pdf_read_block_props",
        nullptr, nullptr));
    memcpy(copy, text, (size_t)n);
    copy[n] = 0;
    leave(r, &v);
    if (len != nullptr)
        *len = n;
    return copy;
}

// A keyword of the table (ASCII case ignored): its entry, 2278 for another text.
const pdc_keyword_entry *read_keyword(rctx *r, const pdc_keyword_entry *keys)
{
    int n = 0;
    const char *text = read_text(r, 1, &n);
    for (const pdc_keyword_entry *k = keys; k->word != nullptr; ++k)
        if ((size_t)n == strlen(k->word) && pdc_strincmp(text, k->word, n) == 0)
            return k;
    err_value(r);
    return keys;
}

// The first character of a text, a number or none, as U+XXXX (or "none").
void read_char(rctx *r, char *buf, size_t size)
{
    vpos v;
    enter(r, &v);
    int t = wex_tok_type(r->ctx);
    long u = -1;
    if (t == wex_t_name)
    {
        if (strcmp(wex_tok_string(r->ctx), "none") != 0)
        {
            err_value(r);
            return;
        }
        snprintf(buf, size, "none");
        leave(r, &v);
        return;
    }
    if (t == wex_t_integer || t == wex_t_real)
    {
        // compared before the conversion: a double beyond long has no long value
        double d = wex_tok_real(r->ctx);
        u = d >= 0 && d <= 0xFFFF ? (long)d : -1;
    }
    else if (t == wex_t_stringv)
    {
        int n = 0;
        const unsigned char *s =
            reinterpret_cast<const unsigned char *>(wex_tok_textstring(r->ctx, &n));
        // the first UTF-16 unit of the text
        if (n > 0 && s[0] < 0x80)
            u = s[0];
        else if (n > 1 && (s[0] & 0xE0) == 0xC0)
            u = ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        else if (n > 2 && (s[0] & 0xF0) == 0xE0)
            u = ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        else if (n > 3 && (s[0] & 0xF8) == 0xF0)
        {
            long cp = ((long)(s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12) |
                      ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            u = 0xD800 + ((cp - 0x10000) >> 10);
        }
    }
    else
    {
        err_type(r);
        return;
    }
    if (u < 0 || u > 0xFFFF)
    {
        err_value(r);
        return;
    }
    snprintf(buf, size, "U+%04lX", u);
    leave(r, &v);
}

// A colour array into *co; Separation becomes a spot colour handle (defined from its
// alternate colour when one follows).
void read_color(rctx *r, pdf_coloropt *co, int alternate)
{
    PDF *p = r->p;
    wex_context *ctx = r->ctx;
    pdf_init_coloropt(p, co);
    vpos v;
    enter(r, &v);
    if (wex_tok_type(ctx) != wex_t_arr_open)
    {
        err_type(r);
        return;
    }
    int t = wex_next_token(ctx);
    int kind = -1;
    char spot[PDF_MAX_SPOTNAME + 1] = "";
    auto space_code = [&](void) -> int
    {
        if (wex_tok_type(ctx) != wex_t_name)
            return -1;
        const char *name = wex_tok_string(ctx);
        for (const pdc_keyword_entry *k = colorspace_keys; k->word != nullptr; ++k)
            if (strcmp(k->word, name) == 0)
                return k->code;
        return -1;
    };
    if (t == wex_t_arr_open)
    {
        wex_next_token(ctx);
        kind = space_code();
        if (kind == color_spotname)
        {
            if (wex_next_token(ctx) != wex_t_name || wex_tok_length(ctx) > PDF_MAX_SPOTNAME ||
                wex_tok_length(ctx) == 0)
            {
                err_color(r);
                return;
            }
            int n = 0;
            const pdc_byte *name = wex_tok_bytes(ctx, &n);
            if (memchr(name, 0, (size_t)n) != nullptr)
            {
                err_color(r);
                return;
            }
            memcpy(spot, name, (size_t)n);
            spot[n] = 0;
        }
        else if (kind != color_lab)
        {
            err_color(r);
            return;
        }
        if (wex_next_token(ctx) != wex_t_arr_close)
        {
            err_type(r);
            return;
        }
        wex_next_token(ctx);
    }
    else
    {
        kind = space_code();
        if (kind < 0 || kind == color_spotname || kind == color_lab)
        {
            err_color(r);
            return;
        }
        wex_next_token(ctx);
    }
    if (alternate && kind == color_spotname)
    {
        err_color(r);
        return;
    }
    double comps[4] = {0, 0, 0, 0};
    if (wex_tok_type(ctx) == wex_t_arr_open)
        read_numbers(r, comps, 1, 4, nullptr);
    else if (kind != color_none)
        comps[0] = read_number(r);
    // device components and a tint lie in 0..1, as the colour options take them
    int ncomps = kind == color_rgb ? 3 : kind == color_cmyk ? 4 : kind == color_gray || kind == color_spotname ? 1 : 0;
    for (int i = 0; i < ncomps; ++i)
        if (!(comps[i] >= 0.0 && comps[i] <= color_max))
        {
            err_color(r);
            return;
        }
    co->type = kind;
    for (int i = 0; i < 4; ++i)
        co->value[i] = comps[i];
    if (kind == color_spotname)
    {
        int h;
        if (wex_tok_type(ctx) == wex_t_arr_open)
        {
            pdf_coloropt alt;
            read_color(r, &alt, 1);
            h = pdf_make_spotcolor_coloropt(p, spot, &alt);
        }
        else
        {
            h = pdf_get_spotcolor(p, spot);
            if (h < 0)
            {
                pdc_error(p->pdc, PDF_E_BLOCK_SPOT_COLOR_NOT, pdf_block_filename(r->b),
                          pdf_block_pagetext(p, r->b), pdc_errprintf(p->pdc, "%s", spot),
                          r->b->name);
                return;
            }
            // a colour record holds the handle as the client counts it, as the one made
            // from an alternate colour does
            h = pdc_get_client_handle(p->pdc, h);
        }
        // a handle, never the name: the name is text of the file
        co->type = color_spot;
        co->value[1] = comps[0];
        co->value[0] = h;
        co->value[2] = co->value[3] = 0;
    }
    if (wex_tok_type(ctx) != wex_t_arr_close)
    {
        err_type(r);
        return;
    }
    leave(r, &v);
    if (pdc_logg_is_enabled(p->pdc, 1, trc_wex))
    {
        pdc_logg(p->pdc, "\tColor parsed: ");
        pdf_log_coloropt(p, co, 1);
    }
}

// The shadow dictionary: fillcolor, then offset; anything else is a wrong type.
void read_shadow(rctx *r, pdc_bstr *out)
{
    PDF *p = r->p;
    wex_context *ctx = r->ctx;
    vpos v;
    enter(r, &v);
    if (wex_tok_type(ctx) != wex_t_dict_open)
    {
        err_type(r);
        return;
    }
    wex_next_token(ctx);
    if (wex_tok_type(ctx) == wex_t_name && strcmp(wex_tok_string(ctx), "fillcolor") == 0)
    {
        wex_next_token(ctx);
        pdf_coloropt co;
        read_color(r, &co, 0);
        pdf_coloropt_to_optlist(p, out, "fillcolor", &co);
    }
    if (wex_tok_type(ctx) == wex_t_name && strcmp(wex_tok_string(ctx), "offset") == 0)
    {
        wex_next_token(ctx);
        double off[2];
        unsigned mask = 0;
        read_numbers(r, off, 2, 2, &mask);
        pdf_optlist_add_numbers(out, "offset", off, 2, mask);
    }
    if (wex_tok_type(ctx) != wex_t_dict_close)
    {
        err_type(r);
        return;
    }
    leave(r, &v);
}

// 1 to `most` letters, digits, "_" and "-" (and "." with `dot`): a text that cannot end the
// braced list it goes into.
bool word_ok(const char *s, size_t n, size_t most, bool dot)
{
    if (n < 1 || n > most)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = s[i];
        if (!(pdc_isalnum(c) || c == '_' || c == '-' || (dot && c == '.')))
            return false;
    }
    return true;
}

// Feature names go into a braced list: only the characters of feature tags are taken.
bool feature_name_ok(const char *s, int n)
{
    return n >= 0 && word_ok(s, (size_t)n, 6, false);
}

// A text a textflow variable may carry inline: a code of letters, digits, "_", "-" and ".",
// which can neither end its list nor the textflow's inline list around it.
bool plain_word(const char *s, size_t n)
{
    return word_ok(s, n, 64, true);
}

// Appends the value text of one property to the lists that take its option.
void put_routed(rctx *r, const prop_row *row, const char *text, bool quoted, size_t len)
{
    pdf_block *b = r->b;
    unsigned mask = row->list >= 0 ? 1u << row->list : pdf_block_route(b, row->key, strlen(row->key));
    for (int l = 0; l < pdf_bl_count; ++l)
    {
        if (!(mask & (1u << l)))
            continue;
        // only the text lists become a variable's, inline; the others go to their calls
        if (quoted && b->tfvar && (l == pdf_bl_tfcreate || l == pdf_bl_textline))
        {
            if (!plain_word(text, len))
                err_value(r);
            pdc_bs_putc(b->props[l], ' ');
            pdc_bs_puts(b->props[l], row->key);
            pdc_bs_puts(b->props[l], "={");
            pdc_bs_write(b->props[l], text, len);
            pdc_bs_putc(b->props[l], '}');
        }
        else if (quoted)
            pdf_optlist_add_text(b->props[l], row->key, strlen(row->key), text, len);
        else
            pdf_optlist_add_raw(b->props[l], row->key, text);
    }
}

void put_value(rctx *r, const prop_row *row, const char *text)
{
    put_routed(r, row, text, false, 0);
}

// A number's value text ("%g" precision enough for the parser), with "%" for a percentage.
const char *number_text(PDF *p, double v, int pct)
{
    return pdc_errprintf(p->pdc, pct ? "%.10g%%" : "%.10g", v);
}

// Whether a standard property of the Block applies: not when the call gave it (the call
// wins) or an earlier key did. Marks it given.
bool take(pdf_block *b, pdc_uint32 bit)
{
    bool applies = !(b->given & bit);
    b->given |= bit;
    return applies;
}

// Whether the callee's own test `check` of a value raises: 2278 then, before the Block is
// placed. Out of memory is raised again.
template <typename F> void check_value(rctx *r, F &&check)
{
    pdc_core *pdc = r->p->pdc;
    volatile int bad = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        check();
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        bad = 1;
    }
    if (bad)
        err_value(r);
}

// A locale the textflow takes: 2278 for one it refuses (a locale the option table refuses is
// refused by the list check before).
void check_locale(rctx *r, const char *text, size_t n)
{
    char language[32], country[32];
    if (n < 16)
        check_value(r, [&] { pdf_check_locale(r->p, text, language, country); });
}

// The option table of the call that takes list `list` in this fill, null for a list the
// fill does not hand on.
const pdc_option_def *list_defs(const pdf_block *b, int list)
{
    if (list == pdf_bl_gstate)
        return pdf_create_gstate_optdefs();
    const pdf_block_fill *f = b->fill;
    for (int i = 0; i < f->ncallees; ++i)
        if (f->callees[i].list == list)
            return f->callees[i].checked != nullptr ? f->callees[i].checked() : f->callees[i].defs;
    return nullptr;
}

// Whether each list that the property at `row` grew from `before` (the list lengths) takes
// its option as the callee would: 2278 (2270 for a colour) for a value the callee refuses,
// so that it fails here, before the Block is placed, and not in the callee after it.
void check_lists(rctx *r, const prop_row *row, const size_t *before)
{
    pdf_block *b = r->b;
    pdc_core *pdc = r->p->pdc;
    for (int l = 0; l < pdf_bl_count; ++l)
    {
        size_t len = pdc_bs_length(b->props[l]);
        const pdc_option_def *defs = len > before[l] ? list_defs(b, l) : nullptr;
        if (defs == nullptr)
            continue;
        const char *text = pdc_join_tmp(
            pdc,
            {"\x01", b->utf8list ? "\xEF\xBB\xBF" : "",
             {pdc_bs_get_cptr(b->props[l]) + before[l], len - before[l]}},
            "pdf_read_block_props");
        pdc_option_result *res = pdc_parse_optionlist(pdc, text, defs, pdc_false);
        if (res == nullptr)
        {
            if (row->reader == R_COLOR)
                err_color(r);
            else
                err_value(r);
            return;
        }
        pdc_cleanup_optionlist(pdc, res);
    }
}

// Whether the fill call gave the option of the property at `row`: then the property is not
// read at all, so that the call's option stands in for a Block value that is malformed.
bool call_gives(const pdf_block *b, const prop_row *row)
{
    static const struct
    {
        int reader;
        pdc_uint32 bit;
    } standard[] = {{R_RECT, PDF_BLOCK_RECT},
                    {R_STATUS, PDF_BLOCK_STATUS},
                    {R_BGCOLOR, PDF_BLOCK_BGCOLOR},
                    {R_BORDERCOLOR, PDF_BLOCK_BORDERCOLOR},
                    {R_LINEWIDTH, PDF_BLOCK_LINEWIDTH},
                    {R_TEXTFLOW, PDF_BLOCK_TEXTFLOW},
                    {R_MARGIN, PDF_BLOCK_MARGIN},
                    {R_ROTATE, PDF_BLOCK_ROTATE},
                    {R_DEFAULTTEXT, PDF_BLOCK_DEFAULTTEXT}};
    // before any Block key is read the record's standard bits are the call's alone
    for (const auto &s : standard)
        if (s.reader == row->reader)
            return (b->given & s.bit) != 0;
    if (row->reader == R_DEFAULTFILE || row->reader == R_DEFAULTPAGE)
    {
        const pdc_option_def *defs = b->fill->blockopts;
        if (b->callres == nullptr ||
            pdc_find_option_def(defs, row->key, strlen(row->key), nullptr) == nullptr)
            return false;
        char **strings = nullptr;
        return pdc_get_optvalues(row->key, b->callres, nullptr, &strings) > 0;
    }
    if (pdf_block_call_gave(b, row->key, nullptr))
        return true;
    // a boolean also as "no" and its name
    char negated[64];
    return row->reader == R_BOOL &&
           snprintf(negated, sizeof negated, "no%s", row->key) < (int)sizeof negated &&
           pdf_block_call_gave(b, negated, nullptr);
}

// A standard property's numbers within the limits the fill call's option of that name has:
// 2278 for one the call could not give either.
void check_call_limits(rctx *r, const char *option, const double *v, int n)
{
    const pdc_option_def *defs = r->b->fill->blockopts;
    const pdc_option_def *row =
        defs != nullptr ? pdc_find_option_def(defs, option, strlen(option), nullptr) : nullptr;
    if (row == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        if (!(v[i] >= row->minval && v[i] <= row->maxval))
            err_value(r);
}

// A property of the Block record itself, taken unless the fill call gave it: false for one the
// callee's option lists take.
bool read_standard_property(rctx *r, const prop_row *row)
{
    pdf_block *b = r->b;
    switch (row->reader)
    {
    case R_RECT:
    {
        double v[4];
        read_numbers(r, v, 4, 4, nullptr);
        check_call_limits(r, row->key, v, 4);
        if (take(b, PDF_BLOCK_RECT))
            memcpy(b->rect, v, sizeof v);
        return true;
    }
    case R_STATUS:
    case R_SUBTYPE:
    {
        const pdc_keyword_entry *k = read_keyword(r, row->keys);
        bool subtype = row->reader == R_SUBTYPE;
        if (take(b, subtype ? PDF_BLOCK_SUBTYPE : PDF_BLOCK_STATUS))
            (subtype ? b->subtype : b->status) = k->code;
        return true;
    }
    case R_BGCOLOR:
    case R_BORDERCOLOR:
    {
        pdf_coloropt co;
        read_color(r, &co, 0);
        bool bg = row->reader == R_BGCOLOR;
        if (take(b, bg ? PDF_BLOCK_BGCOLOR : PDF_BLOCK_BORDERCOLOR))
            (bg ? b->bgcolor : b->bordercolor) = co;
        return true;
    }
    case R_LINEWIDTH:
    case R_ROTATE:
    {
        double v = read_number(r);
        check_call_limits(r, row->key, &v, 1);
        bool lw = row->reader == R_LINEWIDTH;
        if (take(b, lw ? PDF_BLOCK_LINEWIDTH : PDF_BLOCK_ROTATE))
            (lw ? b->linewidth : b->rotate) = v;
        return true;
    }
    case R_TEXTFLOW:
    {
        int tf = read_bool(r);
        if (take(b, PDF_BLOCK_TEXTFLOW))
            b->textflow = tf;
        return true;
    }
    case R_MARGIN:
    {
        double m[2];
        int n = read_numbers(r, m, 1, 2, nullptr);
        check_call_limits(r, row->key, m, n);
        if (take(b, PDF_BLOCK_MARGIN))
        {
            b->margin[0] = m[0];
            b->margin[1] = n > 1 ? m[1] : m[0];
        }
        return true;
    }
    case R_DEFAULTTEXT:
    {
        int n = 0;
        const char *text = read_text(r, 1, &n);
        if (take(b, PDF_BLOCK_DEFAULTTEXT))
        {
            b->defaulttext = text;
            b->defaulttext_len = n;
        }
        return true;
    }
    case R_DEFAULTFILE:
        b->defaultfile = read_text(r, 0, nullptr);
        b->given |= PDF_BLOCK_DEFAULTFILE;
        return true;
    case R_DEFAULTPAGE:
    {
        // a page number, as the call's option takes it
        double v = read_number(r);
        if (!(v >= 1 && v == floor(v)))
            err_value(r);
        b->defaultpdfpage = (int)v;
        return true;
    }
    default:
        return false;
    }
}

// An array of OpenType feature names or of keywords, as the option list of one.
void read_word_list(rctx *r, const prop_row *row)
{
    pdf_block *b = r->b;
    vpos v;
    enter(r, &v);
    if (wex_tok_type(r->ctx) != wex_t_arr_open)
    {
        err_type(r);
        return;
    }
    wex_next_token(r->ctx);
    pdc_bstr *list = b->scratch;
    pdc_bs_truncate(list, 0);
    pdc_bs_putc(list, '{');
    int count = 0;
    while (wex_tok_type(r->ctx) != wex_t_arr_close)
    {
        if (++count > (row->reader == R_FEATURES ? 96 : 32))
            err_type(r);
        const char *word;
        if (row->reader == R_KEYS)
            word = read_keyword(r, row->keys)->word;
        else
        {
            int n = 0;
            word = read_text(r, 1, &n);
            if (!feature_name_ok(word, n))
                err_value(r);
        }
        if (count > 1)
            pdc_bs_putc(list, ' ');
        pdc_bs_puts(list, word);
    }
    pdc_bs_putc(list, '}');
    leave(r, &v);
    put_value(r, row, pdc_bs_get_cptr(list));
}

// A property the callee's option lists take, routed to each that knows it.
void read_option_property(rctx *r, const prop_row *row)
{
    PDF *p = r->p;
    pdc_core *pdc = p->pdc;
    pdf_block *b = r->b;
    switch (row->reader)
    {
    case R_NUM:
        put_value(r, row, number_text(p, read_number(r), 0));
        return;
    case R_INT:
        put_value(r, row,
                  pdc_errprintf(pdc, "%d", (int)fmax(-2147483647.0, fmin(2147483647.0, read_number(r)))));
        return;
    case R_PCT:
    {
        // a percentage stays one: the callee takes it relative to what it measures
        int pct = 0;
        double v = read_percent(r, &pct);
        put_value(r, row, number_text(p, v, pct));
        return;
    }
    case R_HSCALE:
    {
        int pct = 0;
        double v = read_percent(r, &pct);
        if (fabs(v / 100) < 0.000001)
            v = 100, pct = 0;
        put_value(r, row, number_text(p, v, pct));
        return;
    }
    case R_FONTSIZE:
    {
        // 0, and a size the text cannot be written in
        double v = read_number(r);
        check_value(r, [&] { pdf_check_fontsize(p, v); });
        b->given |= PDF_BLOCK_FONTSIZE;
        put_value(r, row, number_text(p, v, 0));
        return;
    }
    case R_NUMS12:
    {
        double v[2] = {0, 0};
        int n = read_numbers(r, v, 1, 2, nullptr);
        put_value(r, row, pdc_errprintf(pdc, "{%.10g %.10g}", v[0], n > 1 ? v[1] : v[0]));
        return;
    }
    case R_BOOL:
    {
        int on = read_bool(r);
        if (strcmp(row->key, "shaping") == 0)
            b->shaping = on ? 1 : 0;
        put_value(r, row, on ? "true" : "false");
        return;
    }
    case R_TEXT:
    {
        int n = 0;
        const char *text = read_text(r, 0, &n);
        if (strcmp(row->key, "fontname") == 0)
            b->given |= PDF_BLOCK_FONTNAME;
        put_routed(r, row, text, true, (size_t)n);
        if (strcmp(row->key, "locale") == 0)
            check_locale(r, text, (size_t)n);
        return;
    }
    case R_KEY:
    {
        const char *word = read_keyword(r, row->keys)->word;
        // a variable's text is UTF-8 whatever form the Block's default text had
        if (!(b->tfvar && strcmp(row->key, "textformat") == 0))
            put_value(r, row, word);
        return;
    }
    case R_KEY_OR_PCT:
    case R_MAXLINES:
    {
        int t = wex_tok_type(r->ctx);
        if (t == wex_t_ref)
        {
            int target = 0;
            t = wex_peek_ref(r->ctx, &target, nullptr);
        }
        if (t == wex_t_name || t == wex_t_stringv)
        {
            put_value(r, row, read_keyword(r, row->keys)->word);
            return;
        }
        int pct = 0;
        double d = row->reader == R_MAXLINES ? read_number(r) : read_percent(r, &pct);
        put_value(r, row,
                  row->reader == R_MAXLINES
                      ? pdc_errprintf(pdc, "%d", (int)fmax(1.0, fmin(2147483647.0, d)))
                      : number_text(p, d, pct));
        return;
    }
    case R_COLOR:
    {
        pdf_coloropt co;
        read_color(r, &co, 0);
        unsigned mask = pdf_block_route(b, row->key, strlen(row->key));
        for (int l = 0; l < pdf_bl_count; ++l)
            if (mask & (1u << l))
                pdf_coloropt_to_optlist(p, b->props[l], row->key, &co);
        return;
    }
    case R_CHAR:
    {
        char buf[16];
        read_char(r, buf, sizeof buf);
        put_value(r, row, buf);
        return;
    }
    case R_FEATURES:
    case R_KEYS:
        read_word_list(r, row);
        return;
    case R_RULER:
    {
        double v[32];
        unsigned mask = 0;
        int n = read_numbers(r, v, 1, 32, &mask);
        pdc_bs_truncate(b->scratch, 0);
        pdf_optlist_put_numbers(b->scratch, v, n, mask);
        put_value(r, row, pdc_bs_get_cptr(b->scratch));
        return;
    }
    case R_SHADOW:
        pdc_bs_truncate(b->scratch, 0);
        pdc_bs_putc(b->scratch, '{');
        read_shadow(r, b->scratch);
        pdc_bs_putc(b->scratch, '}');
        put_value(r, row, pdc_bs_get_cptr(b->scratch));
        return;
    case R_SKIP:
    default:
        wex_skip_object(r->ctx, nullptr);
        return;
    }
}


void read_property(rctx *r, const prop_row *row)
{
    if (!read_standard_property(r, row))
        read_option_property(r, row);
}

const prop_row *find_prop(const char *key, int len, int *index)
{
    for (int i = 0; i < nprops; ++i)
        if ((size_t)len == strlen(props[i].key) && pdc_strincmp(key, props[i].key, len) == 0)
        {
            *index = i;
            return &props[i];
        }
    return nullptr;
}

} // namespace

void pdf_read_block_props(PDF *p, pdf_block *b)
{
    pdc_core *pdc = p->pdc;
    wex_context *ctx = b->ctx;
    rctx r = {p, b, ctx, ""};
    unsigned char *seen = static_cast<unsigned char *>(
        pdc_calloc_tmp(pdc, (size_t)nprops, "pdf_read_block_props", nullptr, nullptr));
    if (wex_tok_type(ctx) != wex_t_dict_open)
    {
        r.prop = b->name;
        wex_format_error(ctx, "p_block", __LINE__);
        return;
    }
    wex_next_token(ctx);
    while (pdf_block_dict_key(ctx))
    {
        int len = 0;
        const char *key = reinterpret_cast<const char *>(wex_tok_bytes(ctx, &len));
        int index = -1;
        const prop_row *row = find_prop(key, len, &index);
        bool standard = row != nullptr && (row->reader == R_RECT || row->reader == R_STATUS ||
                                           row->reader == R_SUBTYPE || row->reader == R_TEXTFLOW);
        if (row == nullptr || seen[index] || (b->kindonly && !standard) || call_gives(b, row))
        {
            wex_skip_value(ctx);
            continue;
        }
        seen[index] = 1;
        r.prop = row->key;
        wex_next_token(ctx);
        size_t before[pdf_bl_count];
        for (int l = 0; l < pdf_bl_count; ++l)
            before[l] = pdc_bs_length(b->props[l]);
        read_property(&r, row);
        check_lists(&r, row, before);
    }
    pdc_free_tmp(pdc, seen);
    if (!(b->given & PDF_BLOCK_SUBTYPE))
        pdc_error(pdc, PDF_E_BLOCK_REQUIRED_PROPERTY_OPTION, pdf_block_filename(b),
                  pdf_block_pagetext(p, b), "Subtype", b->name);
    else if (!(b->given & PDF_BLOCK_RECT))
        pdc_error(pdc, PDF_E_BLOCK_REQUIRED_PROPERTY_OPTION, pdf_block_filename(b),
                  pdf_block_pagetext(p, b), "Rect", b->name);
    if (pdc_logg_is_enabled(pdc, 3, trc_wex))
        for (int l = 0; l < pdf_bl_count; ++l)
            if (pdc_bs_length(b->props[l]) > 0)
                pdc_logg(pdc, "\tBlock options for list %d: \"%s\"\n", l,
                         pdc_bs_get_cptr(b->props[l]));
}

// ---- properties kept with the page --------------------------------------------------------

void pdf_block_cached_free(PDF *p, pdf_block_cached *c)
{
    if (c == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    pdc_free(pdc, c->defaulttext);
    pdc_free(pdc, c->defaultfile);
    for (char *list : c->props)
        pdc_free(pdc, list);
    pdc_free(pdc, c);
}

namespace
{

char *owned_copy(pdc_core *pdc, const char *s, size_t n)
{
    char *c = static_cast<char *>(
        pdc_malloc(pdc, pdc_add_size(pdc, n, 1, "pdf_block_keep"), "pdf_block_keep"));
    if (n > 0)
        memcpy(c, s, n);
    c[n] = 0;
    return c;
}

// Keeps what the record read of the Block alone with its key. The entry holds the record
// from the start, complete or not, so that a failure leaves nothing behind but what the
// index frees. Raises 1000.
void keep_props(PDF *p, pdf_block *b, pdf_block_key *key)
{
    pdc_core *pdc = p->pdc;
    pdf_block_cached_free(p, key->cached);
    key->cached = nullptr;
    pdf_block_cached *c = static_cast<pdf_block_cached *>(
        pdc_calloc(pdc, sizeof(pdf_block_cached), "pdf_block_keep"));
    key->cached = c;
    memcpy(c->rect, b->rect, sizeof c->rect);
    c->status = b->status;
    c->subtype = b->subtype;
    c->bgcolor = b->bgcolor;
    c->bordercolor = b->bordercolor;
    c->linewidth = b->linewidth;
    c->given = b->given;
    c->textflow = b->textflow;
    c->margin[0] = b->margin[0];
    c->margin[1] = b->margin[1];
    c->rotate = b->rotate;
    c->shaping = b->shaping;
    if (b->defaulttext != nullptr)
        c->defaulttext = owned_copy(pdc, b->defaulttext, (size_t)b->defaulttext_len);
    c->defaulttext_len = b->defaulttext_len;
    if (b->defaultfile != nullptr)
        c->defaultfile = owned_copy(pdc, b->defaultfile, strlen(b->defaultfile));
    c->defaultpdfpage = b->defaultpdfpage;
    for (int l = 0; l < pdf_bl_count; ++l)
    {
        c->proplen[l] = pdc_bs_length(b->props[l]);
        c->props[l] = owned_copy(pdc, pdc_bs_get_cptr(b->props[l]), c->proplen[l]);
    }
    c->font = -1;
    c->fill = b->fill;
    b->cache = c;
}

// Gives the record what was kept, the way reading it would: a standard property the call
// gave stays the call's. Raises 1000.
void apply_kept(pdf_block *b, pdf_block_cached *c)
{
    auto take_bit = [&](pdc_uint32 bit) {
        bool applies = (c->given & bit) && !(b->given & bit);
        b->given |= c->given & bit;
        return applies;
    };
    if (take_bit(PDF_BLOCK_RECT))
        memcpy(b->rect, c->rect, sizeof b->rect);
    if (take_bit(PDF_BLOCK_STATUS))
        b->status = c->status;
    if (take_bit(PDF_BLOCK_SUBTYPE))
        b->subtype = c->subtype;
    if (take_bit(PDF_BLOCK_BGCOLOR))
        b->bgcolor = c->bgcolor;
    if (take_bit(PDF_BLOCK_BORDERCOLOR))
        b->bordercolor = c->bordercolor;
    if (take_bit(PDF_BLOCK_LINEWIDTH))
        b->linewidth = c->linewidth;
    if (take_bit(PDF_BLOCK_TEXTFLOW))
        b->textflow = c->textflow;
    if (take_bit(PDF_BLOCK_MARGIN))
    {
        b->margin[0] = c->margin[0];
        b->margin[1] = c->margin[1];
    }
    if (take_bit(PDF_BLOCK_ROTATE))
        b->rotate = c->rotate;
    b->shaping = c->shaping;
    if (take_bit(PDF_BLOCK_DEFAULTTEXT))
    {
        b->defaulttext = c->defaulttext;
        b->defaulttext_len = c->defaulttext_len;
    }
    b->given |= c->given & (PDF_BLOCK_FONTSIZE | PDF_BLOCK_FONTNAME | PDF_BLOCK_DEFAULTFILE);
    if (c->given & PDF_BLOCK_DEFAULTFILE)
        b->defaultfile = c->defaultfile;
    b->defaultpdfpage = c->defaultpdfpage;
    for (int l = 0; l < pdf_bl_count; ++l)
    {
        pdc_bs_truncate(b->props[l], 0);
        pdc_bs_write(b->props[l], c->props[l], c->proplen[l]);
    }
    b->cache = c;
}

} // namespace

void pdf_read_block_props_kept(PDF *p, pdf_block *b)
{
    pdf_block_index *ix = b->pg->index;
    pdf_block_key *key = b->keyindex >= 0 ? &ix->keys[b->keyindex] : nullptr;
    if (key != nullptr && key->cached != nullptr && key->cached->fill == b->fill)
    {
        apply_kept(b, key->cached);
        return;
    }
    pdf_read_block_props(p, b);
    // what the call gave is mixed in: not the Block's alone
    if (key != nullptr && b->callres == nullptr && b->ngiven == 0)
        keep_props(p, b, key);
}
