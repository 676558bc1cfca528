// PDF_info_font: questions about a loaded font, or with font -1 about an encoding.
#include "font/pdf_font.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_strlist.h"
#include "fontfile/tt_truetype.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"

enum
{
    ik_fontname, ik_fontfile, ik_metricsfile, ik_hostfont, ik_encoding, ik_supplement,
    ik_symbolfont, ik_cidfont, ik_unicodefont, ik_vertical, ik_replacementchar, ik_fontstyle,
    ik_willsubset, ik_willembed, ik_numglyphs, ik_numcids, ik_kerningpairs, ik_ascender,
    ik_capheight, ik_xheight, ik_descender, ik_linegap, ik_code, ik_unicode, ik_glyphid,
    ik_glyphname, ik_standardfont, ik_maxcode, ik_italicangle, ik_weight, ik_unmappedglyphs,
    ik_keepnative, ik_monospace, ik_predefcmap, ik_singfont, ik_maingid, ik_familyname,
    ik_numusedglyphs, ik_cid, ik_fonttype, ik_usedglyph, ik_shapingsupport, ik_fallbackfont,
    ik_codepagelist, ik_codepage, ik_featurelist, ik_feature, ik_outlineformat,
    ik_numusableglyphs, ik_selector, ik_selectorlist, ik_minuvsunicode, ik_maxuvsunicode
};

static constexpr pdc_keyword_entry pdf_info_keylist[] = {
    {"fontname", 0}, {"fontfile", 1}, {"metricsfile", 2}, {"hostfont", 3}, {"encoding", 4},
    {"supplement", 5}, {"symbolfont", 6}, {"cidfont", 7}, {"unicodefont", 8}, {"vertical", 9},
    {"replacementchar", 10}, {"fontstyle", 11}, {"willsubset", 12}, {"willembed", 13},
    {"numglyphs", 14}, {"numcids", 15}, {"kerningpairs", 16}, {"ascender", 17},
    {"capheight", 18}, {"xheight", 19}, {"descender", 20}, {"linegap", 21}, {"code", 22},
    {"unicode", 23}, {"glyphid", 24}, {"glyphname", 25}, {"standardfont", 26}, {"maxcode", 27},
    {"italicangle", 28}, {"weight", 29}, {"unmappedglyphs", 30}, {"keepnative", 31},
    {"monospace", 32}, {"predefcmap", 33}, {"singfont", 34}, {"maingid", 35},
    {"familyname", 36}, {"numusedglyphs", 37}, {"cid", 38}, {"fonttype", 39},
    {"usedglyph", 40}, {"shapingsupport", 41}, {"fallbackfont", 42}, {"codepagelist", 43},
    {"codepage", 44}, {"featurelist", 45}, {"feature", 46}, {"outlineformat", 47},
    {"numusableglyphs", 48}, {"selector", 49}, {"selectorlist", 50}, {"minuvsunicode", 51},
    {"maxuvsunicode", 52}, {nullptr, 0}};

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

struct info_input
{
    int code, unicode, gid, cid;
    const char *glyphname;
};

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

double pdf__info_font(PDF *p, int slot, const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int kw = keyword != nullptr ? pdc_get_keycode_ci(keyword, pdf_info_keylist) : PDC_KEY_NOTFOUND;
    if (kw == PDC_KEY_NOTFOUND)
        pdc_error(pdc, 1110, "keyword", keyword != nullptr ? keyword : "", nullptr, nullptr);
    if (slot != -1)
        pdf_check_handle(p, slot, pdc_fonthandle);

    info_input in = {-1, -1, -1, -1, nullptr};
    pdc_bool acrobat = pdc_false, api = pdc_false, full = pdc_false, faked = pdc_false;
    double fontsize[2] = {1000.0, 0};
    char *encname = nullptr;
    char *optname = nullptr;
    const char *script = nullptr, *language = nullptr;
    int selector = -1, index = -1;
    if (optlist != nullptr && *optlist)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_info_font_options, pdc_true);
        pdc_get_optvalues("acrobat", r, &acrobat, nullptr);
        pdc_get_optvalues("api", r, &api, nullptr);
        pdc_get_optvalues("full", r, &full, nullptr);
        pdc_get_optvalues("faked", r, &faked, nullptr);
        pdc_get_optvalues("fontsize", r, fontsize, nullptr);
        pdc_get_optvalues("code", r, &in.code, nullptr);
        pdc_get_optvalues("unicode", r, &in.unicode, nullptr);
        pdc_get_optvalues("glyphid", r, &in.gid, nullptr);
        pdc_get_optvalues("cid", r, &in.cid, nullptr);
        char **s = nullptr;
        if (pdc_get_optvalues("glyphname", r, nullptr, &s))
            in.glyphname = s[0];
        if (pdc_get_optvalues("encoding", r, nullptr, &s))
            encname = s[0];
        if (pdc_get_optvalues("name", r, nullptr, &s))
            optname = s[0];
        if (pdc_get_optvalues("script", r, nullptr, &s))
            script = s[0];
        if (pdc_get_optvalues("language", r, nullptr, &s))
            language = s[0];
        pdc_get_optvalues("selector", r, &selector, nullptr);
        pdc_get_optvalues("index", r, &index, nullptr);
    }
    if (selector != -1 && !fnt_is_variation_selector(selector))
        pdc_error(pdc, PDF_E_FONT_INVALID_VARIATION_SELECTOR, pdc_errprintf(pdc, "%04X", selector),
                  nullptr, nullptr, nullptr);
    if (slot == -1)
        return info_encoding(p, kw, in, encname);

    pdf_font *font = pdf_get_font(p, slot);
    fnt_font *ft = &font->ft;
    const pdf_font_options *o = &font->opt;
    // a sequence with a selector names its own glyph, and the value that glyph stands for
    int unicode = in.unicode;
    if (selector != -1 && kw != ik_fallbackfont && in.unicode >= 0 && in.unicode < 0x10FFFF)
    {
        int uvout = 0;
        int g = pdf_get_ivs_glyph(p, font, in.unicode, selector, &uvout, nullptr);
        in.gid = g == 0 ? -1 : g;
        in.unicode = uvout == 0 ? -1 : uvout;
    }
    bool code = in.code >= 0 && in.code < 256;
    bool uni = in.unicode >= 0 && in.unicode < 0x10FFFF;
    bool gidin = in.gid >= 0 && in.gid < ft->numglyphs;
    bool cidin = in.cid >= 0 && in.cid < ft->numcids;
    bool name = in.glyphname != nullptr && *in.glyphname;
    auto gid_of_name = [&]() -> int
    {
        int g = name ? fnt_glyphname2gid(ft, in.glyphname) : -1;
        return g >= 0 && g < ft->numglyphs ? g : -1;
    };
    // the glyph of a CID: through the CID table of a CID-keyed font, else the CID itself
    auto gid_of_cid = [&]() -> int
    {
        int g = ft->iscidfont ? (ft->cid2gid != nullptr ? ft->cid2gid[in.cid] : 0) : in.cid;
        return (g == 0 && in.cid != 0) || g >= ft->numglyphs ? -1 : g;
    };
    auto cid_of_gid = [&](int g) -> int
    {
        return ft->iscidfont && ft->gid2cid != nullptr ? ft->gid2cid[g] : g;
    };
    // the glyph the inputs name, -1 for none
    auto input_gid = [&]() -> int
    {
        if (code)
        {
            int g = ft->code2gid != nullptr ? ft->code2gid[in.code] : 0;
            return ft->code2gid == nullptr || (g == 0 && in.code != 0) ? -1 : g;
        }
        if (uni && selector != -1 && gidin)
            return in.gid;
        if (uni)
        {
            int g = pdf_unicode2gid(p, font, in.unicode);
            return g == 0 && in.unicode != 0 ? -1 : g;
        }
        if (gidin)
            return in.gid;
        if (cidin)
            return gid_of_cid();
        return gid_of_name();
    };
    switch (kw)
    {
    case ik_fontname:
        return text_result(p, full ? ft->m.name : api ? font->apiname : ft->name);
    case ik_fontfile:
        return ft->filename == nullptr || strcmp(ft->filename, "__missing__filename__") == 0
                   ? -1
                   : text_result(p, ft->filename);
    case ik_metricsfile:
        return text_result(p, font->metricsfilename);
    case ik_hostfont:
        return ft->ishostfont;
    case ik_encoding:
        // a font with a predefined CMap is known by the CMap's name
        if (!api && ft->enc == pdc_cid && (ft->cmapname != nullptr || font->outcmapname != nullptr))
            return text_result(p, ft->cmapname != nullptr ? ft->cmapname : font->outcmapname);
        return text_result(p, api ? font->encodingname
                                  : pdf_get_encoding_name(p, acrobat ? ft->outenc : ft->enc, font));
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
    case ik_fontstyle:
        if (faked)
            return (font->propflags & 0x300) ? 1 : 0;
        return text_result(p, pdc_get_keyword(o->fontstyle, pdf_fontstyle_pdfkeylist));
    case ik_willsubset:
        return o->subsetting;
    case ik_willembed:
        if (!o->embedding)
            return 0;
        return o->optimizeinvisible ? ((font->usage & PDF_FONT_VISIBLE) ? 1 : 0) : 1;
    case ik_numglyphs:
        return ft->numglyphs;
    case ik_numcids:
        return ft->numcids;
    case ik_kerningpairs:
        return ft->numkernpairs;
    case ik_ascender:
        return faked ? (font->propflags & 0x1 ? 1 : 0) : scaled_metric(fontsize[0], ft->m.ascender);
    case ik_capheight:
        return faked ? (font->propflags & 0x4 ? 1 : 0) : scaled_metric(fontsize[0], ft->m.capHeight);
    case ik_xheight:
        return faked ? (font->propflags & 0x8 ? 1 : 0) : scaled_metric(fontsize[0], ft->m.xHeight);
    case ik_descender:
        return faked ? (font->propflags & 0x2 ? 1 : 0) : scaled_metric(fontsize[0], ft->m.descender);
    case ik_linegap:
        return faked ? (font->propflags & 0x10 ? 1 : 0) : scaled_metric(fontsize[0], ft->linegap);
    case ik_code:
    {
        if (code)
            return in.code;
        if (ft->gid2code == nullptr)
            return -1;
        int g = input_gid();
        if (g < 0)
            return -1;
        int c = ft->gid2code[g];
        return c == 0 && g != 0 ? -1 : c;
    }
    case ik_unicode:
    {
        if (uni)
            return in.unicode;
        int g = input_gid();
        if (g < 0 || ft->gid2unicode == nullptr)
            return -1;
        return ft->gid2unicode[g];
    }
    case ik_glyphid:
        if (!code && uni && !font->unicodefont)
            return -1;
        return input_gid();
    case ik_cid:
    {
        // a code is no input here
        int g = -1;
        if (uni)
        {
            if (!font->unicodefont)
                return -1;
            g = selector != -1 && gidin ? in.gid : pdf_unicode2gid(p, font, in.unicode);
            if (g == 0 && in.unicode != 0)
                return -1;
        }
        else if (gidin)
            g = in.gid;
        else if (cidin)
            return in.cid;
        return g < 0 ? -1 : cid_of_gid(g);
    }
    case ik_glyphname:
    {
        if (name && !code && !uni && !gidin)
            return text_result(p, in.glyphname);
        int g = input_gid();
        if (g < 0 || ft->glyphnames == nullptr)
            return -1;
        return text_result(p, ft->glyphnames[g]);
    }
    case ik_standardfont:
        return ft->isstdfont;
    case ik_maxcode:
        if (ft->enc == pdc_cid)
            return font->unicodecmap ? ft->maxunicode
                   : font->identitycmap ? ft->numcids - 1
                                        : -1;
        return ft->enc == pdc_unicode ? ft->maxunicode : ft->enc == -4 ? ft->numglyphs - 1 : 255;
    case ik_italicangle:
        return ft->m.italicAngle;
    case ik_weight:
        return ft->weight;
    case ik_unmappedglyphs:
        return ft->numglyphs - 1 - ft->numnonpuaunis;
    case ik_keepnative:
        return o->keepnative;
    case ik_monospace:
        return o->monospace;
    case ik_predefcmap:
        return text_result(p, ft->cmapname);
    case ik_singfont:
        return ft->issing;
    case ik_maingid:
        return ft->maingid == 0 ? -1 : ft->maingid;
    case ik_familyname:
        return text_result(p, ft->familyname);
    case ik_numusedglyphs:
        return font->numusedglyphs;
    case ik_fonttype:
        return text_result(p, fnt_get_fonttype_descr(ft->m.type));
    case ik_usedglyph:
        if (!gidin || font->usedglyphs == nullptr)
            return -1;
        return (font->usedglyphs[in.gid / 8] >> (in.gid % 8)) & 1;
    case ik_shapingsupport:
        return font->icufont != nullptr ? 1 : 0;
    case ik_fallbackfont:
    {
        if (!uni)
            return -1;
        pdf_font *master = pdf_get_masterfont(p, font);
        int k = pdf_find_glyph_interval(master, unicode, nullptr);
        if (k >= 0 && pdf_font_is_valid(p, master->fallbackfonts[k].font))
            return pdc_get_client_handle(pdc, master->fallbackfonts[k].font);
        int own = selector != -1 ? pdf_get_ivs_glyph(p, font, unicode, selector, nullptr, nullptr)
                                 : pdf_unicode2gid(p, font, unicode, PDF_U2G_NEEDCODE);
        if (own != 0 || unicode == 0)
            return pdc_get_client_handle(pdc, slot);
        pdc_ushort g = 0;
        k = pdf_find_fallback_glyph(p, font, unicode, selector != -1 ? selector : 0, &g);
        return k < 0 ? -1 : pdc_get_client_handle(pdc, master->fallbackfonts[k].font);
    }
    case ik_codepagelist:
    case ik_codepage:
    {
        if (is_type1_or_type3(ft))
            return -1;
        // each code page takes at most "cp" and five digits and a blank
        int n = popcount(ft->codepageranges[0]) + popcount(ft->codepageranges[1]);
        char *list = static_cast<char *>(
            pdc_malloc_tmp(pdc, static_cast<size_t>(n) * 8 + 1, "pdf__info_font", nullptr, nullptr));
        tt_cpflag2codepage(ft->codepageranges[0], ft->codepageranges[1], list);
        if (kw == ik_codepagelist)
            return *list ? text_result(p, list) : -1;
        if (optname == nullptr)
            pdc_error(pdc, 1428, "name", nullptr, nullptr, nullptr);
        if (!is_codepage_name(optname))
            pdc_error(pdc, 1414, "name", optname, nullptr, nullptr);
        return has_word(list, optname) ? 1 : 0;
    }
    case ik_featurelist:
    {
        if (is_type1_or_type3(ft))
            return -1;
        char text[(FNT_MAX_FEATURE + 1) * 6 + 1];
        pdf_get_font_featurelist(p, font, text, sizeof text);
        return text_result(p, text);
    }
    case ik_feature:
        if (is_type1_or_type3(ft))
            return -1;
        if (optname == nullptr)
            pdc_error(pdc, 1428, "name", nullptr, nullptr, nullptr);
        return pdf_check_font_feature(p, font, optname, script, language);
    case ik_selector:
    {
        const pdf_font *m = pdf_get_masterfont(p, font);
        return index >= 0 && index < m->nuvs ? static_cast<double>(m->uvs[index].varSelector) : -1;
    }
    case ik_selectorlist:
    {
        const pdf_font *m = pdf_get_masterfont(p, font);
        char *list = static_cast<char *>(pdc_malloc_tmp(
            pdc, static_cast<size_t>(m->nuvs) * 6 + 1, "pdf__info_font", nullptr, nullptr));
        pdf_get_font_selectorlist(p, font, list);
        return text_result(p, list);
    }
    case ik_minuvsunicode:
    case ik_maxuvsunicode:
    {
        int lo, hi;
        pdf_get_selector_range(p, font, selector, &lo, &hi);
        return kw == ik_minuvsunicode ? lo : hi;
    }
    case ik_outlineformat:
        return text_result(p, ft->outlineformat);
    case ik_numusableglyphs:
        return font->numusableglyphs;
    default:
        return -1;
    }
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
