// PDF_info_font: questions about a loaded font, or with font -1 about an encoding.
#include "font/pdf_font.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_strlist.h"
#include "fontfile/tt_truetype.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"

namespace
{
struct info_input
{
    int code, unicode, gid, cid;
    const char *glyphname;
};

// What a question to a font knows: the options, and the font with the inputs checked
// against it.
struct info_query
{
    info_input in;
    int unicode; // the client's value: the one a selector stands behind
    int selector, index;
    pdc_bool acrobat, api, full, faked;
    double fontsize[2];
    char *encname, *optname;
    const char *script, *language;

    int slot;
    pdf_font *font;
    fnt_font *ft;
    const pdf_font_options *o;
    bool code, uni, gidin, cidin, name;
};

using info_handler = double (*)(PDF *p, const info_query &q, int kw);
} // namespace

static double info_names(PDF *p, const info_query &q, int kw);
static double info_flags(PDF *p, const info_query &q, int kw);
static double info_metrics(PDF *p, const info_query &q, int kw);
static double info_glyphs(PDF *p, const info_query &q, int kw);
static double info_fallback(PDF *p, const info_query &q, int kw);
static double info_layout(PDF *p, const info_query &q, int kw);
static double info_selectors(PDF *p, const info_query &q, int kw);

// The keywords in the order of their codes, each with the group that answers it.
#define INFO_KEYWORDS(X)                                                                           \
    X(fontname, info_names)                                                                        \
    X(fontfile, info_names)                                                                        \
    X(metricsfile, info_names)                                                                     \
    X(hostfont, info_flags)                                                                        \
    X(encoding, info_names)                                                                        \
    X(supplement, info_flags)                                                                      \
    X(symbolfont, info_flags)                                                                      \
    X(cidfont, info_flags)                                                                         \
    X(unicodefont, info_flags)                                                                     \
    X(vertical, info_flags)                                                                        \
    X(replacementchar, info_flags)                                                                 \
    X(fontstyle, info_names)                                                                       \
    X(willsubset, info_flags)                                                                      \
    X(willembed, info_flags)                                                                       \
    X(numglyphs, info_metrics)                                                                     \
    X(numcids, info_metrics)                                                                       \
    X(kerningpairs, info_metrics)                                                                  \
    X(ascender, info_metrics)                                                                      \
    X(capheight, info_metrics)                                                                     \
    X(xheight, info_metrics)                                                                       \
    X(descender, info_metrics)                                                                     \
    X(linegap, info_metrics)                                                                       \
    X(code, info_glyphs)                                                                           \
    X(unicode, info_glyphs)                                                                        \
    X(glyphid, info_glyphs)                                                                        \
    X(glyphname, info_glyphs)                                                                      \
    X(standardfont, info_flags)                                                                    \
    X(maxcode, info_flags)                                                                         \
    X(italicangle, info_metrics)                                                                   \
    X(weight, info_metrics)                                                                        \
    X(unmappedglyphs, info_metrics)                                                                \
    X(keepnative, info_flags)                                                                      \
    X(monospace, info_flags)                                                                       \
    X(predefcmap, info_names)                                                                      \
    X(singfont, info_flags)                                                                        \
    X(maingid, info_flags)                                                                         \
    X(familyname, info_names)                                                                      \
    X(numusedglyphs, info_metrics)                                                                 \
    X(cid, info_glyphs)                                                                            \
    X(fonttype, info_names)                                                                        \
    X(usedglyph, info_glyphs)                                                                      \
    X(shapingsupport, info_flags)                                                                  \
    X(fallbackfont, info_fallback)                                                                 \
    X(codepagelist, info_layout)                                                                   \
    X(codepage, info_layout)                                                                       \
    X(featurelist, info_layout)                                                                    \
    X(feature, info_layout)                                                                        \
    X(outlineformat, info_names)                                                                   \
    X(numusableglyphs, info_metrics)                                                               \
    X(selector, info_selectors)                                                                    \
    X(selectorlist, info_selectors)                                                                \
    X(minuvsunicode, info_selectors)                                                               \
    X(maxuvsunicode, info_selectors)

enum
{
#define INFO_ENUM(kw, group) ik_##kw,
    INFO_KEYWORDS(INFO_ENUM)
#undef INFO_ENUM
        ik_count
};

static constexpr pdc_keyword_entry pdf_info_keylist[] = {
#define INFO_WORD(kw, group) {#kw, ik_##kw},
    INFO_KEYWORDS(INFO_WORD)
#undef INFO_WORD
        {nullptr, 0}};

static constexpr info_handler info_handlers[] = {
#define INFO_GROUP(kw, group) group,
    INFO_KEYWORDS(INFO_GROUP)
#undef INFO_GROUP
};
static_assert(sizeof info_handlers / sizeof info_handlers[0] == ik_count);

#define IO_BOOL(name) {name, pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}

static constexpr pdc_option_def pdf_info_font_options[] = {
    IO_BOOL("acrobat"),
    IO_BOOL("actual"),
    IO_BOOL("api"),
    IO_BOOL("full"),
    IO_BOOL("faked"),
    {"fontsize", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 2, 0.0, 1e18, nullptr, 0},
    {"code", pdc_integerlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"unicode", pdc_unicharlist, 0, 1, 1, 0.0, 1114111.0, nullptr, 0},
    {"selector", pdc_unicharlist, 0, 1, 1, 0.0, 1114111.0, nullptr, 0},
    {"glyphid", pdc_integerlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"cid", pdc_integerlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"glyphname", pdc_stringlist, 0, 1, 1, 1.0, 64.0, nullptr, 0},
    {"encoding", pdc_stringlist, 0, 1, 1, 1.0, 127.0, nullptr, 0},
    {"name", pdc_stringlist, 0, 1, 1, 1.0, 127.0, nullptr, 0},
    {"script", pdc_stringlist, 0, 1, 1, 1.0, 32.0, nullptr, 0},
    {"language", pdc_stringlist, 0, 1, 1, 1.0, 5.0, nullptr, 0},
    {"number", pdc_integerlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"index", pdc_integerlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_info_font_options));
static double text_result(PDF *p, const char *text)
{
    if (text == nullptr)
        return -1;
    return pdf_insert_utilstring(p, text, pdc_true);
}

// Queries of an encoding without a font.
static double info_encoding(PDF *p, int kw, const info_input &in, const char *encname)
{
    pdc_core *pdc = p->pdc;
    int cp = 0;
    int enc = encname != nullptr ? pdc_find_encoding(pdc, encname, &cp) : pdc_invalidenc;
    pdc_encoding_vector *ev = enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
    if (ev != nullptr)
        pdc_set_encoding_glyphnames(pdc, enc);
    bool code = in.code >= 0 && in.code < 256;
    bool uni = in.unicode >= 0 && in.unicode < 0x10FFFF;
    bool name = in.glyphname != nullptr && *in.glyphname;
    auto code_of_name = [&]() -> int
    {
        for (int c = 0; c < 256; ++c)
            if (ev->chars[c] != nullptr && strcmp(ev->chars[c], in.glyphname) == 0)
                return c;
        return -1;
    };
    switch (kw)
    {
    case ik_code:
        if (code)
            return in.code;
        if (uni)
            return ev == nullptr || in.unicode >= 0x10000
                       ? -1
                       : pdc_get_encoding_bytecode(pdc, ev, static_cast<pdc_ushort>(in.unicode));
        if (name && ev != nullptr)
            return code_of_name();
        return -1;
    case ik_unicode:
        if (code)
            return ev == nullptr || (ev->codes[in.code] == 0 && in.code != 0) ? -1 : ev->codes[in.code];
        if (uni)
            return in.unicode;
        if (name)
        {
            if (ev == nullptr)
                return pdc_glyphname2utf32(pdc, in.glyphname);
            int c = code_of_name();
            return c < 0 ? -1 : ev->codes[c];
        }
        return -1;
    case ik_glyphname:
        if (code)
            return ev == nullptr ? -1 : text_result(p, ev->chars[in.code]);
        if (uni)
        {
            if (ev == nullptr)
                return text_result(p, pdc_unicode2glyphname(pdc, in.unicode));
            if (in.unicode >= 0x10000)
                return -1;
            int c = pdc_get_encoding_bytecode(pdc, ev, static_cast<pdc_ushort>(in.unicode));
            return c < 0 ? -1 : text_result(p, ev->chars[c]);
        }
        if (name)
            return text_result(p, in.glyphname);
        return -1;
    default:
        pdf_check_handle(p, -1, pdc_fonthandle);
        return -1;
    }
}

static bool is_type1_or_type3(const fnt_font *ft)
{
    return ft->m.type == fnt_Type1 || ft->m.type == fnt_MMType1 || ft->m.type == fnt_Type3;
}

static int popcount(pdc_uint32 v)
{
    return __builtin_popcount(v);
}

// "cp" followed by a decimal number
static bool is_codepage_name(const char *name)
{
    if (strncmp(name, "cp", 2) != 0 || name[2] == 0)
        return false;
    for (const char *c = name + 2; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// whether `word` is one of the blank-separated words of `list`
static bool has_word(const char *list, const char *word)
{
    size_t n = strlen(word);
    for (const char *s = list; (s = strstr(s, word)) != nullptr; s += n)
        if ((s == list || s[-1] == ' ') && (s[n] == ' ' || s[n] == 0))
            return true;
    return false;
}

static double scaled_metric(double fontsize, int value)
{
    return fontsize > 0 ? fontsize * value / 1000.0 : -1;
}

// ---- the inputs -------------------------------------------------------------------------------

static void parse_info_options(PDF *p, const char *optlist, info_query *q)
{
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, optlist, pdf_info_font_options, pdc_true);
    pdc_get_optvalues("acrobat", r, &q->acrobat, nullptr);
    pdc_get_optvalues("api", r, &q->api, nullptr);
    pdc_get_optvalues("full", r, &q->full, nullptr);
    pdc_get_optvalues("faked", r, &q->faked, nullptr);
    pdc_get_optvalues("fontsize", r, q->fontsize, nullptr);
    pdc_get_optvalues("code", r, &q->in.code, nullptr);
    pdc_get_optvalues("unicode", r, &q->in.unicode, nullptr);
    pdc_get_optvalues("glyphid", r, &q->in.gid, nullptr);
    pdc_get_optvalues("cid", r, &q->in.cid, nullptr);
    char **s = nullptr;
    if (pdc_get_optvalues("glyphname", r, nullptr, &s))
        q->in.glyphname = s[0];
    if (pdc_get_optvalues("encoding", r, nullptr, &s))
        q->encname = s[0];
    if (pdc_get_optvalues("name", r, nullptr, &s))
        q->optname = s[0];
    if (pdc_get_optvalues("script", r, nullptr, &s))
        q->script = s[0];
    if (pdc_get_optvalues("language", r, nullptr, &s))
        q->language = s[0];
    pdc_get_optvalues("selector", r, &q->selector, nullptr);
    pdc_get_optvalues("index", r, &q->index, nullptr);
}

// The font of the question and which of the inputs it can answer for.
static void set_query_font(PDF *p, int slot, int kw, info_query *q)
{
    q->slot = slot;
    q->font = pdf_get_font(p, slot);
    q->ft = &q->font->ft;
    q->o = &q->font->opt;
    info_input &in = q->in;
    // a sequence with a selector names its own glyph, and the value that glyph stands for
    q->unicode = in.unicode;
    if (q->selector != -1 && kw != ik_fallbackfont && in.unicode >= 0 && in.unicode < 0x10FFFF)
    {
        int uvout = 0;
        int g = pdf_get_ivs_glyph(p, q->font, in.unicode, q->selector, &uvout, nullptr);
        in.gid = g == 0 ? -1 : g;
        in.unicode = uvout == 0 ? -1 : uvout;
    }
    q->code = in.code >= 0 && in.code < 256;
    q->uni = in.unicode >= 0 && in.unicode < 0x10FFFF;
    q->gidin = in.gid >= 0 && in.gid < q->ft->numglyphs;
    q->cidin = in.cid >= 0 && in.cid < q->ft->numcids;
    q->name = in.glyphname != nullptr && *in.glyphname;
}

static int gid_of_name(const info_query &q)
{
    int g = q.name ? fnt_glyphname2gid(q.ft, q.in.glyphname) : -1;
    return g >= 0 && g < q.ft->numglyphs ? g : -1;
}

// the glyph of a CID: through the CID table of a CID-keyed font, else the CID itself
static int gid_of_cid(const info_query &q)
{
    const fnt_font *ft = q.ft;
    int cid = q.in.cid;
    int g = ft->iscidfont ? (ft->cid2gid != nullptr ? ft->cid2gid[cid] : 0) : cid;
    return (g == 0 && cid != 0) || g >= ft->numglyphs ? -1 : g;
}

static int cid_of_gid(const info_query &q, int g)
{
    return q.ft->iscidfont && q.ft->gid2cid != nullptr ? q.ft->gid2cid[g] : g;
}

// the glyph the inputs name, -1 for none
static int input_gid(PDF *p, const info_query &q)
{
    const fnt_font *ft = q.ft;
    const info_input &in = q.in;
    if (q.code)
    {
        int g = ft->code2gid != nullptr ? ft->code2gid[in.code] : 0;
        return ft->code2gid == nullptr || (g == 0 && in.code != 0) ? -1 : g;
    }
    if (q.uni && q.selector != -1 && q.gidin)
        return in.gid;
    if (q.uni)
    {
        int g = pdf_unicode2gid(p, q.font, in.unicode);
        return g == 0 && in.unicode != 0 ? -1 : g;
    }
    if (q.gidin)
        return in.gid;
    if (q.cidin)
        return gid_of_cid(q);
    return gid_of_name(q);
}

// ---- the keyword groups -----------------------------------------------------------------------

// Names, files and the encoding: text answers.
static double info_names(PDF *p, const info_query &q, int kw)
{
    const pdf_font *font = q.font;
    const fnt_font *ft = q.ft;
    switch (kw)
    {
    case ik_fontname:
        return text_result(p, q.full ? ft->m.name : q.api ? font->apiname : ft->name);
    case ik_fontfile:
        return ft->filename == nullptr || strcmp(ft->filename, "__missing__filename__") == 0
                   ? -1
                   : text_result(p, ft->filename);
    case ik_metricsfile:
        return text_result(p, font->metricsfilename);
    case ik_encoding:
        // a font with a predefined CMap is known by the CMap's name
        if (!q.api && ft->enc == pdc_cid && (ft->cmapname != nullptr || font->outcmapname != nullptr))
            return text_result(p, ft->cmapname != nullptr ? ft->cmapname : font->outcmapname);
        return text_result(p, q.api ? font->encodingname
                                    : pdf_get_encoding_name(p, q.acrobat ? ft->outenc : ft->enc, q.font));
    case ik_fontstyle:
        if (q.faked)
            return (font->propflags & 0x300) ? 1 : 0;
        return text_result(p, pdc_get_keyword(q.o->fontstyle, pdf_fontstyle_pdfkeylist));
    case ik_predefcmap:
        return text_result(p, ft->cmapname);
    case ik_familyname:
        return text_result(p, ft->familyname);
    case ik_fonttype:
        return text_result(p, fnt_get_fonttype_descr(ft->m.type));
    case ik_outlineformat:
        return text_result(p, ft->outlineformat);
    default:
        return -1;
    }
}

// Kinds of font and the options it was loaded with.
static double info_flags(PDF *, const info_query &q, int kw)
{
    const pdf_font *font = q.font;
    const fnt_font *ft = q.ft;
    const pdf_font_options *o = q.o;
    switch (kw)
    {
    case ik_hostfont:
        return ft->ishostfont;
    case ik_supplement:
        return font->supplement;
    case ik_symbolfont:
        return ft->issymbfont;
    case ik_cidfont:
        return font->cidfont;
    case ik_unicodefont:
        return font->unicodefont;
    case ik_vertical:
        return ft->vertical;
    case ik_replacementchar:
        return font->replacementchar;
    case ik_willsubset:
        return o->subsetting;
    case ik_willembed:
        if (!o->embedding)
            return 0;
        return o->optimizeinvisible ? ((font->usage & PDF_FONT_VISIBLE) ? 1 : 0) : 1;
    case ik_standardfont:
        return ft->isstdfont;
    case ik_maxcode:
        if (ft->enc == pdc_cid)
            return font->unicodecmap ? ft->maxunicode
                   : font->identitycmap ? ft->numcids - 1
                                        : -1;
        return ft->enc == pdc_unicode ? ft->maxunicode : ft->enc == -4 ? ft->numglyphs - 1 : 255;
    case ik_keepnative:
        return o->keepnative;
    case ik_monospace:
        return o->monospace;
    case ik_singfont:
        return ft->issing;
    case ik_maingid:
        return ft->maingid == 0 ? -1 : ft->maingid;
    case ik_shapingsupport:
        return font->icufont != nullptr ? 1 : 0;
    default:
        return -1;
    }
}

// Counts and metrics; with "faked" the metrics say whether they were made up.
static double info_metrics(PDF *, const info_query &q, int kw)
{
    const pdf_font *font = q.font;
    const fnt_font *ft = q.ft;
    double size = q.fontsize[0];
    switch (kw)
    {
    case ik_numglyphs:
        return ft->numglyphs;
    case ik_numcids:
        return ft->numcids;
    case ik_kerningpairs:
        return ft->numkernpairs;
    case ik_ascender:
        return q.faked ? (font->propflags & 0x1 ? 1 : 0) : scaled_metric(size, ft->m.ascender);
    case ik_capheight:
        return q.faked ? (font->propflags & 0x4 ? 1 : 0) : scaled_metric(size, ft->m.capHeight);
    case ik_xheight:
        return q.faked ? (font->propflags & 0x8 ? 1 : 0) : scaled_metric(size, ft->m.xHeight);
    case ik_descender:
        return q.faked ? (font->propflags & 0x2 ? 1 : 0) : scaled_metric(size, ft->m.descender);
    case ik_linegap:
        return q.faked ? (font->propflags & 0x10 ? 1 : 0) : scaled_metric(size, ft->linegap);
    case ik_italicangle:
        return ft->m.italicAngle;
    case ik_weight:
        return ft->weight;
    case ik_unmappedglyphs:
        return ft->numglyphs - 1 - ft->numnonpuaunis;
    case ik_numusedglyphs:
        return font->numusedglyphs;
    case ik_numusableglyphs:
        return font->numusableglyphs;
    default:
        return -1;
    }
}

// One glyph named by a code, a Unicode value, a glyph id, a CID or a glyph name.
static double info_glyphs(PDF *p, const info_query &q, int kw)
{
    const pdf_font *font = q.font;
    const fnt_font *ft = q.ft;
    const info_input &in = q.in;
    switch (kw)
    {
    case ik_code:
    {
        if (q.code)
            return in.code;
        if (ft->gid2code == nullptr)
            return -1;
        int g = input_gid(p, q);
        if (g < 0)
            return -1;
        int c = ft->gid2code[g];
        return c == 0 && g != 0 ? -1 : c;
    }
    case ik_unicode:
    {
        if (q.uni)
            return in.unicode;
        int g = input_gid(p, q);
        if (g < 0 || ft->gid2unicode == nullptr)
            return -1;
        return ft->gid2unicode[g];
    }
    case ik_glyphid:
        if (!q.code && q.uni && !font->unicodefont)
            return -1;
        return input_gid(p, q);
    case ik_cid:
    {
        // a code is no input here
        int g = -1;
        if (q.uni)
        {
            if (!font->unicodefont)
                return -1;
            g = q.selector != -1 && q.gidin ? in.gid : pdf_unicode2gid(p, q.font, in.unicode);
            if (g == 0 && in.unicode != 0)
                return -1;
        }
        else if (q.gidin)
            g = in.gid;
        else if (q.cidin)
            return in.cid;
        return g < 0 ? -1 : cid_of_gid(q, g);
    }
    case ik_glyphname:
    {
        if (q.name && !q.code && !q.uni && !q.gidin)
            return text_result(p, in.glyphname);
        int g = input_gid(p, q);
        if (g < 0 || ft->glyphnames == nullptr)
            return -1;
        return text_result(p, ft->glyphnames[g]);
    }
    case ik_usedglyph:
        if (!q.gidin || font->usedglyphs == nullptr)
            return -1;
        return (font->usedglyphs[in.gid / 8] >> (in.gid % 8)) & 1;
    default:
        return -1;
    }
}

// The handle of the font that shows the client's character: a fallback font, the font
// itself, or -1.
static double info_fallback(PDF *p, const info_query &q, int)
{
    pdc_core *pdc = p->pdc;
    if (!q.uni)
        return -1;
    pdf_font *font = q.font;
    int unicode = q.unicode;
    int selector = q.selector;
    pdf_font *master = pdf_get_masterfont(p, font);
    int k = pdf_find_glyph_interval(master, unicode, nullptr);
    if (k >= 0 && pdf_font_is_valid(p, master->fallbackfonts[k].font))
        return pdc_get_client_handle(pdc, master->fallbackfonts[k].font);
    int own = selector != -1 ? pdf_get_ivs_glyph(p, font, unicode, selector, nullptr, nullptr)
                             : pdf_unicode2gid(p, font, unicode, PDF_U2G_NEEDCODE);
    if (own != 0 || unicode == 0)
        return pdc_get_client_handle(pdc, q.slot);
    pdc_ushort g = 0;
    k = pdf_find_fallback_glyph(p, font, unicode, selector != -1 ? selector : 0, &g);
    return k < 0 ? -1 : pdc_get_client_handle(pdc, master->fallbackfonts[k].font);
}

// Code pages and layout features, which Type 1 and Type 3 fonts do not have.
static double info_layout(PDF *p, const info_query &q, int kw)
{
    pdc_core *pdc = p->pdc;
    const fnt_font *ft = q.ft;
    if (is_type1_or_type3(ft))
        return -1;
    switch (kw)
    {
    case ik_codepagelist:
    case ik_codepage:
    {
        // each code page takes at most "cp" and five digits and a blank
        int n = popcount(ft->codepageranges[0]) + popcount(ft->codepageranges[1]);
        char *list = static_cast<char *>(
            pdc_malloc_tmp(pdc, static_cast<size_t>(n) * 8 + 1, "pdf__info_font", nullptr, nullptr));
        tt_cpflag2codepage(ft->codepageranges[0], ft->codepageranges[1], list);
        if (kw == ik_codepagelist)
            return *list ? text_result(p, list) : -1;
        if (q.optname == nullptr)
            pdc_error(pdc, 1428, "name", nullptr, nullptr, nullptr);
        if (!is_codepage_name(q.optname))
            pdc_error(pdc, 1414, "name", q.optname, nullptr, nullptr);
        return has_word(list, q.optname) ? 1 : 0;
    }
    case ik_featurelist:
    {
        char text[(FNT_MAX_FEATURE + 1) * 6 + 1];
        pdf_get_font_featurelist(p, q.font, text, sizeof text);
        return text_result(p, text);
    }
    case ik_feature:
        if (q.optname == nullptr)
            pdc_error(pdc, 1428, "name", nullptr, nullptr, nullptr);
        return pdf_check_font_feature(p, q.font, q.optname, q.script, q.language);
    default:
        return -1;
    }
}

// The variation selectors of the font's master.
static double info_selectors(PDF *p, const info_query &q, int kw)
{
    const pdf_font *m = pdf_get_masterfont(p, q.font);
    switch (kw)
    {
    case ik_selector:
        return q.index >= 0 && q.index < m->nuvs ? static_cast<double>(m->uvs[q.index].varSelector)
                                                 : -1;
    case ik_selectorlist:
    {
        char *list = static_cast<char *>(pdc_malloc_tmp(
            p->pdc, static_cast<size_t>(m->nuvs) * 6 + 1, "pdf__info_font", nullptr, nullptr));
        pdf_get_font_selectorlist(p, q.font, list);
        return text_result(p, list);
    }
    case ik_minuvsunicode:
    case ik_maxuvsunicode:
    {
        int lo, hi;
        pdf_get_selector_range(p, q.font, q.selector, &lo, &hi);
        return kw == ik_minuvsunicode ? lo : hi;
    }
    default:
        return -1;
    }
}

// ---- the call ---------------------------------------------------------------------------------

double pdf__info_font(PDF *p, int slot, const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int kw = keyword != nullptr ? pdc_get_keycode_ci(keyword, pdf_info_keylist) : PDC_KEY_NOTFOUND;
    if (kw == PDC_KEY_NOTFOUND)
        pdc_error(pdc, 1110, "keyword", keyword != nullptr ? keyword : "", nullptr, nullptr);
    if (slot != -1)
        pdf_check_handle(p, slot, pdc_fonthandle);

    info_query q = {};
    q.in = {-1, -1, -1, -1, nullptr};
    q.fontsize[0] = 1000.0;
    q.selector = -1;
    q.index = -1;
    if (optlist != nullptr && *optlist)
        parse_info_options(p, optlist, &q);
    if (q.selector != -1 && !fnt_is_variation_selector(q.selector))
        pdc_error(pdc, PDF_E_FONT_INVALID_VARIATION_SELECTOR, pdc_errprintf(pdc, "%04X", q.selector),
                  nullptr, nullptr, nullptr);
    if (slot == -1)
        return info_encoding(p, kw, q.in, q.encname);

    set_query_font(p, slot, kw, &q);
    if (kw < 0 || kw >= ik_count)
        return -1;
    return info_handlers[kw](p, q, kw);
}

extern "C" double PDF_info_font(PDF *p, int font, const char *keyword, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_font, "(p_%p, %d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), font, keyword, optlist, 0))
        return pdf_refused_double(pdf_fn_PDF_info_font);
    int slot = font == -1 ? -1 : pdf_handle_arg(p, font);
    double retval = pdf__info_font(p, slot, keyword, optlist);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_font, retval);
}
