// The cache of loaded fonts: which slot of the font vector answers a font request, the
// option conflicts between a request and a loaded font, and the style copies of embedded
// fonts.
#include "font/pdf_font.h"
#include "font/pdf_font_priv.h"

#include <stdlib.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_hash.h"
#include "core/pdc_util.h"
#include "options/pdc_encoding.h"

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

// ---- the index of loaded fonts ------------------------------------------------------------------
// Open addressing over slots, like the Type 3 parents. A font is entered under its API name
// and, from a file, under its file's name, each mixed with what a match also needs to be
// equal (encoding name, code page, fallback list), so that fonts of one name which differ in
// these do not share a probe chain; the masters of internal requests under one key of their
// own. The lookup checks each hit against the font now in the slot, so entries of closed
// fonts or reused slots only cost a comparison; rebuilding at half load drops them. A changed
// fallback list marks the index stale, and the next lookup rebuilds it.

// The key of internal masters; a name of the same hash only adds hits that are checked.
static constexpr unsigned internal_key = 0;

static bool internal_master(const pdf_font *f)
{
    return (f->usage & PDF_FONT_INTERNAL) && f->ft.m.type != fnt_Type3 &&
           !(f->usage & PDF_FONT_ISCOPY);
}

static unsigned mix(unsigned h, uint64_t v)
{
    for (int i = 0; i < 8; ++i, v >>= 8)
        h = pdc_hash_step(h, (unsigned char)(v & 0xFF));
    return h;
}

// What a match needs beside the name: the encoding name as compared (without case), the code
// page and every field of the fallback list that `same_fallbacks` compares.
static unsigned variant_hash(const pdf_font *f)
{
    unsigned h = pdc_hash_text_ci(f->encodingname != nullptr ? f->encodingname : "");
    h = mix(h, (uint64_t)(int64_t)f->codepage);
    h = mix(h, (uint64_t)(int64_t)f->nfallbackfonts);
    for (int i = 0; i < f->nfallbackfonts; ++i)
    {
        const pdf_fallbackfont *e = &f->fallbackfonts[i];
        uint64_t bits;
        // 0.0 and -0.0 compare equal
        double size = e->fontsize + 0.0, rise = e->textrise + 0.0;
        h = mix(h, (uint64_t)(int64_t)e->font);
        memcpy(&bits, &size, sizeof bits);
        h = mix(h, bits);
        memcpy(&bits, &rise, sizeof bits);
        h = mix(h, bits);
        h = mix(h, (uint64_t)(int64_t)e->flags);
    }
    return h;
}

static unsigned name_key(const char *name, unsigned variant)
{
    unsigned h = pdc_hash_text(name != nullptr ? name : "") ^ (variant * 0x9E3779B1u);
    // internal_key stays the internal masters' own
    return h != internal_key ? h : 1;
}

static void fontnames_put(int *table, int size, unsigned hash, int slot)
{
    unsigned mask = (unsigned)size - 1;
    unsigned i = hash & mask;
    while (table[i] != -1)
        i = (i + 1) & mask;
    table[i] = slot;
}

// The keys of a font; fewer than three.
static int font_keys(const pdf_font *f, unsigned keys[3])
{
    const char *apiname = f->apiname != nullptr ? f->apiname : "";
    unsigned variant = variant_hash(f);
    int n = 0;
    keys[n++] = name_key(apiname, variant);
    if (!f->ft.isstdfont && f->ft.name != nullptr && strcmp(f->ft.name, apiname) != 0)
        keys[n++] = name_key(f->ft.name, variant);
    if (internal_master(f))
        keys[n++] = internal_key;
    return n;
}

// Enters every font in use into a table of at least `extra` free entries beyond them.
static void rebuild_font_names(PDF *p, pdf_font_state *fs, int extra)
{
    pdc_core *pdc = p->pdc;
    unsigned keys[3];
    int live = 0;
    for (int s = 0; s < p->fonts_number; ++s)
        if (pdf_get_font(p, s)->usage & PDF_FONT_INUSE)
            live += font_keys(pdf_get_font(p, s), keys);
    int size = 64;
    while (size < 4 * (live + extra))
        size *= 2;
    int *table = static_cast<int *>(
        pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)size, sizeof(int), "pdf_reserve_font_names"),
                   "pdf_reserve_font_names"));
    for (int i = 0; i < size; ++i)
        table[i] = -1;
    for (int s = 0; s < p->fonts_number; ++s)
    {
        const pdf_font *f = pdf_get_font(p, s);
        if (!(f->usage & PDF_FONT_INUSE))
            continue;
        int m = font_keys(f, keys);
        for (int k = 0; k < m; ++k)
            fontnames_put(table, size, keys[k], s);
    }
    pdc_free(pdc, fs->fontnames);
    fs->fontnames = table;
    fs->fontnames_size = size;
    fs->fontnames_count = live;
    fs->fontnames_stale = 0;
}

void pdf_fontnames_changed(PDF *p)
{
    pdf_font_state_of(p)->fontnames_stale = 1;
}

void pdf_reserve_font_names(PDF *p, const pdf_font *font)
{
    pdf_font_state *fs = pdf_font_state_of(p);
    unsigned keys[3];
    int n = font_keys(font, keys);
    if (!fs->fontnames_stale && 2 * (fs->fontnames_count + n) <= fs->fontnames_size)
        return;
    rebuild_font_names(p, fs, n);
}

void pdf_index_font_names(PDF *p, int slot)
{
    pdf_font_state *fs = pdf_font_state_of(p);
    unsigned keys[3];
    int n = font_keys(pdf_get_font(p, slot), keys);
    for (int k = 0; k < n; ++k)
        fontnames_put(fs->fontnames, fs->fontnames_size, keys[k], slot);
    fs->fontnames_count += n;
}

// Adds the slots entered under `hash` to the scratch list; returns the new length.
static int collect_hits(PDF *p, pdf_font_state *fs, unsigned hash, int nhits)
{
    unsigned mask = (unsigned)fs->fontnames_size - 1;
    for (unsigned i = hash & mask; fs->fontnames[i] != -1; i = (i + 1) & mask)
    {
        if (nhits == fs->fonthits_size)
        {
            int size = fs->fonthits_size == 0 ? 16 : 2 * fs->fonthits_size;
            fs->fonthits = static_cast<int *>(pdc_realloc(
                p->pdc, fs->fonthits,
                pdc_mul_size(p->pdc, (size_t)size, sizeof(int), "pdf_find_cached_font"),
                "pdf_find_cached_font"));
            fs->fonthits_size = size;
        }
        fs->fonthits[nhits++] = fs->fontnames[i];
    }
    return nhits;
}

static int compare_slots(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? -1 : x > y;
}

// The slots that can answer the request, ascending and each once: the lookup takes the first
// that fits, as a scan of every slot would.
static int candidate_slots(PDF *p, pdf_font_state *fs, const pdf_font *font, bool internal,
                           const char *mapped)
{
    if (fs->fontnames_stale)
        rebuild_font_names(p, fs, 0);
    if (fs->fontnames == nullptr)
        return 0;
    int n = 0;
    if (internal)
        n = collect_hits(p, fs, internal_key, n);
    else
    {
        unsigned variant = variant_hash(font);
        n = collect_hits(p, fs, name_key(font->apiname, variant), n);
        if (mapped != nullptr)
            n = collect_hits(p, fs, name_key(mapped, variant), n);
    }
    // entries of one name mostly stand in the order their fonts were loaded
    int *hits = fs->fonthits;
    bool sorted = true;
    for (int i = 1; i < n && sorted; ++i)
        sorted = hits[i - 1] <= hits[i];
    if (!sorted)
        qsort(hits, (size_t)n, sizeof(int), compare_slots);
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (m == 0 || hits[m - 1] != hits[i])
            hits[m++] = hits[i];
    return m;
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
    // a standard font loaded by its style name answers the family name with a style
    const char *mapped =
        internal ? nullptr : pdf_get_core_fontname_by_style(p, font, font->apiname, pdc_true);
    pdf_font_state *fs = pdf_font_state_of(p);
    int ncandidates = candidate_slots(p, fs, font, internal, mapped);
    for (int c = 0; c < ncandidates; ++c)
    {
        int slot = fs->fonthits[c];
        if (slot >= p->fonts_number)
            continue;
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
        if (!same && f->ft.isstdfont && f->ft.m.type == fnt_Type1 && mapped != nullptr)
        {
            style = 0;
            same = same_text(f->apiname, mapped, false);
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

int pdf_get_pdfdoc_variant(PDF *p, int slot)
{
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, slot);
    if (font->ft.enc == pdc_pdfdoc)
        return slot;
    // the request is the font itself in PDFDocEncoding; it borrows every pointer
    static char pdfdoc_name[] = "pdfdoc";
    pdf_font request = *font;
    request.encodingname = pdfdoc_name;
    request.opt.fontname = font->apiname;
    request.usage &= ~PDF_FONT_INTERNAL;
    int found = pdf_find_cached_font(p, &request, pdc_pdfdoc);
    // a conflict with a loaded font only means that font does not serve: a copy does
    if (found >= 0 && found < p->fonts_number)
        return found;
    int copy = pdf_copy_simple_font(p, nullptr, pdf_get_font(p, slot), pdc_pdfdoc);
    if (copy == -1)
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    char *name = pdc_strdup(pdc, pdfdoc_name);
    pdf_font *variant = pdf_get_font(p, copy);
    pdc_free(pdc, variant->encodingname);
    variant->encodingname = name;
    // a viewer types any character of the encoding into the field
    variant->opt.subsetting = 0;
    // the copy was entered under the master's encoding name
    pdf_fontnames_changed(p);
    return copy;
}
