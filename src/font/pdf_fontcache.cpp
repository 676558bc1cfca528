// The cache of loaded fonts: which slot of the font vector answers a font request, the
// option conflicts between a request and a loaded font, and the style copies of embedded
// fonts.
#include "font/pdf_font.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_util.h"

// Equal texts, null counting as the empty text; case-insensitive when `nocase`.
static bool same_text(const char *a, const char *b, bool nocase)
{
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    return nocase ? pdc_stricmp(a, b) == 0 : strcmp(a, b) == 0;
}

// The fallback lists of two fonts hold the same entries.
static bool same_fallbacks(const pdf_font *a, const pdf_font *b)
{
    if (a->nfallbackfonts != b->nfallbackfonts)
        return false;
    for (int i = 0; i < a->nfallbackfonts; ++i)
    {
        const pdf_fallbackfont *x = &a->fallbackfonts[i], *y = &b->fallbackfonts[i];
        if (x->font != y->font || x->fontsize != y->fontsize || x->textrise != y->textrise ||
            x->flags != y->flags)
            return false;
    }
    return true;
}

// The options that make a loaded font a different font from the request's.
static bool same_font_options(const pdf_font *request, const pdf_font *cached)
{
    const pdf_font_options *r = &request->opt, *c = &cached->opt;
    if (!same_text(request->encodingname, cached->encodingname, true) ||
        request->codepage != cached->codepage || r->monospace != c->monospace ||
        r->vertical != c->vertical || r->fieldfont != c->fieldfont)
        return false;
    // auto, drop and error accept any replacement of the loaded font
    if (r->replacementchar >= 0 && r->replacementchar != c->replacementchar)
        return false;
    // fallback glyphs of one request must not show up in the text of another
    if (!same_fallbacks(request, cached))
        return false;
    return pdf_same_font_metadata(request, cached);
}

int pdf_compare_font_options(PDF *p, pdf_font *font, pdf_font *cached, int slot)
{
    pdc_core *pdc = p->pdc;
    // A font left unembedded by a skip class the request shares is what the request would
    // get anyway; otherwise the loaded font cannot give the request its embedding.
    if (font->opt.embedding && !cached->opt.embedding &&
        (font->opt.skipembedding != cached->opt.skipembedding || font->opt.skipembedding == 0))
    {
        if (pdf_get_errorpolicy(p, nullptr, -1) != -1)
        {
            pdc_set_errmsg(pdc, PDF_E_FONT_OPTION_CANNOT_FULFILLED, "embedding", nullptr,
                           nullptr, nullptr);
            return -1;
        }
        pdc_warning(pdc, PDF_E_FONT_OPTION_CANNOT_FULFILLED, "embedding", nullptr, nullptr,
                    nullptr);
    }
    // only an explicit request: the loader itself drops kerning where it has no meaning
    if (font->opt.readkerning && (font->opt.mask & PDF_FO_READKERNING) &&
        !cached->opt.readkerning && !cached->ft.isstdfont)
        pdc_warning(pdc, PDF_E_FONT_OPTION_CANNOT_FULFILLED, "readkerning", nullptr, nullptr,
                    nullptr);
    if (!cached->opt.keepfont && font->opt.keepfont)
    {
        cached->opt.keepfont = 1;
        cached->usage |= PDF_FONT_KEPT;
    }
    return slot;
}

int pdf_create_zombie_font(PDF *p, int fontstyle, int slot)
{
    pdf_font *master = pdf_get_font(p, slot);
    pdc_logg_cond(p->pdc, 1, trc_font, "\tZombie copy of font \"%s\" will be created\n",
                  master->apiname);
    // the copy shares every array and text of its master and owns none of them
    pdf_font copy = *master;
    // a copy of a copy refers to the font that owns the data
    copy.masterfont = master->masterfont >= 0 ? master->masterfont : slot;
    copy.usage |= PDF_FONT_ZOMBIE;
    copy.owned = 0;
    copy.opt.fontstyle = fontstyle;
    int n = pdf_insert_font(p, &copy);
    pdf_font *zombie = pdf_get_font(p, n);
    // the style is simulated; a failure of the property check cannot happen for a font the
    // master passed it with
    pdf_set_font_properties(p, zombie);
    return n;
}

int pdf_find_cached_font(PDF *p, pdf_font *font, int enc)
{
    pdc_core *pdc = p->pdc;
    bool log1 = pdc_logg_is_enabled(pdc, 1, trc_font);
    bool log2 = pdc_logg_is_enabled(pdc, 2, trc_font);
    bool log3 = pdc_logg_is_enabled(pdc, 3, trc_font);
    bool internal = (font->usage & PDF_FONT_INTERNAL) != 0;
    if (log1)
        pdc_logg(pdc, "\tFont%s will be searched in the Vellox font cache (%d fonts)\n",
                 internal ? " (auxiliary)" : "", p->fonts_number);
    // Type 3 fonts and their copies with other encodings
    int result = pdf_find_cached_t3font(p, font, enc);
    if (result != p->fonts_number)
        return result;
    bool created = false;
    // an embedded font in another style: copied only when no later slot (an earlier copy)
    // has the style already
    int zombie_of = -1, zombie_style = 0;
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        pdf_font *f = pdf_get_font(p, slot);
        if (!(f->usage & PDF_FONT_INUSE))
            continue;
        bool finternal = (f->usage & PDF_FONT_INTERNAL) != 0;
        bool type3 = f->ft.m.type == fnt_Type3;
        if (log2)
            pdc_logg(pdc, "\t\tFont %d%s: \"%s\", \"%s\"\n", slot,
                     finternal ? " (auxiliary)" : "", f->apiname != nullptr ? f->apiname : "",
                     f->encodingname != nullptr ? f->encodingname : "");
        if (internal)
        {
            // a subsequent font is part of its master, never a font of its own
            if (finternal && !type3 && !(f->usage & PDF_FONT_ISCOPY))
            {
                result = slot;
                break;
            }
            continue;
        }
        if (finternal && !type3)
            continue;

        if (log3)
            pdc_logg(pdc, "\t\tcompare the fontnames\n");
        int style = font->opt.fontstyle;
        // a font from a file also answers to the name its file gives it
        bool same = same_text(f->apiname, font->apiname, false) ||
                    (!f->ft.isstdfont && same_text(f->ft.name, font->apiname, false));
        if (!same && f->ft.isstdfont && f->ft.m.type == fnt_Type1)
        {
            // a standard font loaded by its style name answers the family name with a style
            const char *mapped = pdf_get_core_fontname_by_style(p, font, font->apiname, pdc_true);
            if (mapped != nullptr)
            {
                style = 0;
                same = same_text(f->apiname, mapped, false);
            }
        }
        if (!same)
            continue;
        if (log3)
            pdc_logg(pdc, "\t\tcompare the options\n");
        if (!same_font_options(font, f))
            continue;
        if (!font->opt.forcecache && pdf_compare_font_options(p, font, f, slot) == -1)
            return -1;
        if (f->opt.fontstyle == style)
        {
            result = slot;
            break;
        }
        if (f->opt.embedding && !type3 && zombie_of == -1)
        {
            zombie_of = slot;
            zombie_style = style;
        }
    }
    if (result == p->fonts_number && zombie_of != -1)
    {
        result = pdf_create_zombie_font(p, zombie_style, zombie_of);
        created = true;
    }
    if (log1)
    {
        if (created)
            pdc_logg(pdc, "\tNew font %d was created\n", result);
        else if (result < p->fonts_number)
            pdc_logg(pdc, "\tFont %d found in cache will be taken\n", result);
        else
            pdc_logg(pdc, "\tFont not found in the Vellox font cache\n");
    }
    return result;
}
