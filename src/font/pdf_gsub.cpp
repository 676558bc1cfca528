// OpenType glyph substitution and variation sequences of PDF fonts: the substitution state of
// a master font (shared by its subsequent fonts), the lookups chosen for the features of a
// text, their application to a glyph list, and the glyphs of variation sequences.
#include "font/pdf_font.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/tt_truetype.h"
#include "options/pdc_encoding.h"
#include "options/pdc_unicode.h"

fnt_gidsubst *pdf_create_gidsubst(PDF *p, pdf_font *font)
{
    pdf_font *master = pdf_get_masterfont(p, font);
    if (master->gidsubst != nullptr)
        return master->gidsubst;
    if (master->gsub == nullptr || master->gsublength == 0)
        return nullptr;
    fnt_gidsubst *gs = fnt_create_gidsubst(p->pdc, &master->ft, master->gsub, master->gsublength);
    master->gidsubst = gs;
    master->owned |= PDF_OWN_GIDSUBST;
    // the chain is bounded by the vector, so a broken link cannot loop
    int slot = master->nextsubfont;
    for (int guard = 0; slot >= 0 && slot < p->fonts_number && guard < p->fonts_number; ++guard)
    {
        pdf_font *next = pdf_get_font(p, slot);
        next->gidsubst = gs;
        slot = next->nextsubfont;
    }
    return gs;
}

void pdf_cleanup_gsub(PDF *, fnt_gidsubst *gs)
{
    fnt_delete_gidsubst(gs);
}

int pdf_select_gsub_features(PDF *p, pdf_font *font, char *features, int script, int language)
{
    pdc_core *pdc = p->pdc;
    pdf_font *master = pdf_get_masterfont(p, font);
    // the writing mode decides "vert"; changing it changes the request
    pdc_bool vert = pdc_getbit(features, FNT_FEATURE_VERT);
    if (master->ft.vertical)
        pdc_setbit(features, FNT_FEATURE_VERT);
    else
        pdc_clrbit(features, FNT_FEATURE_VERT);
    if (vert != pdc_getbit(features, FNT_FEATURE_VERT))
        pdc_setbit(features, 0);
    // only feature codes count: the bits above them are the caller's own marks
    bool none = true;
    for (int c = 1; c <= FNT_MAX_FEATURE && none; ++c)
        none = !pdc_getbit(features, c);
    if (!none)
    {
        fnt_gidsubst *gs = pdf_create_gidsubst(p, master);
        if (gs != nullptr && gs->usable)
            return fnt_select_gsub_features(gs, features, script, language);
        pdc_warning(pdc, PDF_E_FONT_ENCODING_NOT_SUPPORT,
                    master->apiname != nullptr ? master->apiname : master->ft.name,
                    master->encodingname != nullptr
                        ? master->encodingname
                        : pdf_get_encoding_name(p, master->ft.enc, master),
                    nullptr, nullptr);
    }
    pdc_clrbit(features, 0);
    pdc_logg_cond(pdc, 2, trc_text, "\t\tmaximal lookup number: %d\n", -1);
    return -1;
}

// A ligature glyph with a Unicode ligature character of its own (U+FB03 for f, f, i) gets
// the components as its text, as one in the Private Use Area does: text extraction then gives
// back the characters that were shown, not a compatibility character. A substitute in the
// Private Use Area that stands for one character breaks lines like it.
static void record_ligature_texts(PDF *p, pdf_font *master, const pdc_ushort *list, int len)
{
    fnt_font *ft = &master->ft;
    for (int i = 0; i < len; ++i)
    {
        pdc_ushort g = list[i];
        if (g >= ft->numglyphs)
        {
            ++i; // an item: its value follows
            continue;
        }
        int u = ft->gid2unicode != nullptr ? ft->gid2unicode[g] : 0;
        pdc_ushort units[PDC_GLYPH_SEQ_LIMIT];
        int n = pdf_get_ligature_components(p, u, units);
        if (n > 1)
            fnt_add_glyph_unicodes(ft, g, units, n);
        else if (u > 0 && u < 0x10000 && fnt_is_pua(u) &&
                 fnt_get_glyph_unicodes(ft, g, units) == 1 && !fnt_is_pua(units[0]))
            pdf_register_font_charclass(p, master, units[0], (pdc_ushort)u);
    }
}

// The index of the first registered character not below u in the master font m.
static int charclass_lower_bound(const pdf_font *m, int u)
{
    int lo = 0, hi = m->ncharclasses;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (m->charclasses[mid].u < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void pdf_register_font_charclass(PDF *p, pdf_font *font, pdc_ushort ref, pdc_ushort u)
{
    pdf_font *m = pdf_get_masterfont(p, font);
    int lo = charclass_lower_bound(m, u);
    if (lo < m->ncharclasses && m->charclasses[lo].u == u)
        return;
    if (m->ncharclasses == m->charclasscap)
    {
        int cap = m->charclasscap + 25;
        m->charclasses = static_cast<pdf_font_charclass *>(
            pdc_realloc(p->pdc, m->charclasses, (size_t)cap * sizeof(pdf_font_charclass),
                        "pdf_register_font_charclass"));
        m->charclasscap = cap;
        m->owned |= PDF_OWN_CHARCLASSES;
    }
    memmove(m->charclasses + lo + 1, m->charclasses + lo,
            (size_t)(m->ncharclasses - lo) * sizeof(pdf_font_charclass));
    m->charclasses[lo].u = u;
    m->charclasses[lo].ref = ref;
    m->ncharclasses++;
}

int pdf_get_font_classchar(PDF *p, pdf_font *font, int u)
{
    const pdf_font *m = pdf_get_masterfont(p, font);
    int i = charclass_lower_bound(m, u);
    return i < m->ncharclasses && m->charclasses[i].u == u ? m->charclasses[i].ref : u;
}

int pdf_get_ligature_components(PDF *p, int u, pdc_ushort *units)
{
    if (u <= 0 || u > 0xFFFF || fnt_is_pua(u))
        return 0;
    int n = pdc_decompose_unicode(p->pdc, u, PDC_DECOMP_LIGATURES, units, nullptr);
    return n > 1 ? n : 0;
}

int pdf_apply_gsub(PDF *p, pdf_font *font, int maxlookup, const pdc_ushort *glyphs, int len,
                   const pdc_ushort **out, int *outlen)
{
    fnt_gidsubst *gs = pdf_get_masterfont(p, font)->gidsubst;
    *out = glyphs;
    *outlen = len;
    if (gs == nullptr || !gs->usable || maxlookup < 0 || len <= 0)
        return 0;
    int substituted = 0;
    const pdc_ushort *list = fnt_apply_gsub(gs, glyphs, len, maxlookup, outlen, &substituted);
    *out = list;
    if (substituted)
        record_ligature_texts(p, pdf_get_masterfont(p, font), list, *outlen);
    return substituted;
}

int pdf_get_glyph_utf16(PDF *p, pdf_font *font, pdc_ushort gid, pdc_ushort *buf)
{
    fnt_font *ft = &pdf_get_masterfont(p, font)->ft;
    int u = ft->gid2unicode != nullptr && gid < ft->numglyphs ? ft->gid2unicode[gid] : 0;
    pdc_ushort parts[PDC_GLYPH_SEQ_LIMIT];
    if (pdf_get_ligature_components(p, u, parts) > 0)
    {
        int n = fnt_get_glyph_unicodes(ft, gid, buf);
        if (n > 0)
            return n;
    }
    return fnt_get_glyph_utf16(ft, gid, buf);
}

int pdf_get_font_featurelist(PDF *p, pdf_font *font, char *text, size_t size)
{
    return fnt_get_font_featurelist(pdf_create_gidsubst(p, font), text, size);
}

int pdf_check_font_feature(PDF *p, pdf_font *font, const char *feature, const char *script,
                           const char *language)
{
    // an unknown name only warns, so the names are tested before the state is made
    int fcode = fnt_get_feature_code(feature);
    bool known = fcode != PDC_KEY_NOTFOUND && fcode != 0 &&
                 fnt_get_script_code(script) != PDC_KEY_NOTFOUND &&
                 fnt_get_language_code(language) != PDC_KEY_NOTFOUND;
    fnt_gidsubst *gs = known ? pdf_create_gidsubst(p, font) : nullptr;
    return fnt_check_font_feature(p->pdc, gs, feature, script, language);
}

// A glyph of a font with fixed codes that has no code cannot be shown.
static bool glyph_without_code(const pdf_font *font, int gid)
{
    const fnt_font *ft = &font->ft;
    return ft->outenc != pdc_glyphid && font->nextcode == -1 && ft->gid2code != nullptr &&
           gid > 0 && gid < ft->numglyphs && ft->gid2code[gid] == 0;
}

int pdf_get_ivs_glyph(PDF *p, pdf_font *font, int uv, int vs, int *uvout, int *kindout)
{
    pdf_font *master = pdf_get_masterfont(p, font);
    fnt_font *ft = &master->ft;
    int kind = -1;
    int gid = fnt_get_ivs_glyph(ft, master->uvs, master->nuvs, uv, vs, uvout, &kind);
    int errnum = kind == 0 && gid == 0 ? PDF_E_FONT_GLYPH_UNICODE_VALUE : 0;
    if (kind == 0 && glyph_without_code(master, gid))
    {
        // the base glyph is refused: only the record's own glyph for the sequence can serve
        errnum = PDF_E_FONT_UNICODE_VALUE_NOT;
        gid = 0;
        if (uvout != nullptr)
            *uvout = uv;
        for (int i = 0; i < master->nuvs; ++i)
        {
            if (master->uvs[i].varSelector != static_cast<pdc_uint32>(vs))
                continue;
            tt_cmap14 own = master->uvs[i];
            own.defaultUVS = nullptr;
            own.numUnicodeValueRanges = 0;
            own.defmin = own.defmax = 0;
            int value = 0, k = -1;
            int g = fnt_get_ivs_glyph(ft, &own, 1, uv, vs, &value, &k);
            if (g != 0)
            {
                gid = g;
                kind = k;
                errnum = 0;
                if (uvout != nullptr)
                    *uvout = value;
            }
            break;
        }
    }
    if (errnum != 0)
        pdc_set_errmsg(p->pdc, errnum, pdc_errprintf(p->pdc, "%04X", uv), ft->name, nullptr,
                       nullptr);
    if (kindout != nullptr)
        *kindout = kind;
    return gid;
}
