// Font selection for SVG text: each family of an element's font-family list is loaded under
// the name forms its weight and style give; the first that loads is the master font, the
// later ones its fallback fonts. Results are cached per graphic, failures included.
#include "vecgra/pdf_svg_svgfont.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "core/pdc_avl.h"
#include "core/pdc_hash.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "font/pdf_font.h"
#include "fontfile/fnt_font.h"
#include "core/pdc_keyword.h"
#include "options/pdc_resource.h"
#include "vecgra/pdf_svg_ctx.h"
#include "vecgra/pdf_svg_text.h"

namespace
{

// Generic families written out as names, and the standard fonts their name forms stand for.
struct font_alias
{
    const char *alias;
    const char *font;
};
constexpr font_alias pdf_svg_fontmapping[] = {
    {"monospace", "Courier"},
    {"monospace,Bold", "Courier-Bold"},
    {"monospace,Italic", "Courier-Oblique"},
    {"monospace,Bold,Italic", "Courier-BoldOblique"},
    {"sans", "Helvetica"},
    {"sans,Bold", "Helvetica-Bold"},
    {"sans,Italic", "Helvetica-Oblique"},
    {"sans,Bold,Italic", "Helvetica-BoldOblique"},
    {"sans-serif", "Helvetica"},
    {"sans-serif,Bold", "Helvetica-Bold"},
    {"sans-serif,Italic", "Helvetica-Oblique"},
    {"sans-serif,Bold,Italic", "Helvetica-BoldOblique"},
    {"serif", "Times-Roman"},
    {"serif,Bold", "Times-Bold"},
    {"serif,Italic", "Times-Italic"},
    {"serif,Bold,Italic", "Times-BoldItalic"},
};

// font-stretch keywords and the names their classes take in font names (normal has none).
struct stretch_name
{
    int keyword;
    const char *name;
};
constexpr stretch_name pdf_svg_font_stretch_names[] = {
    {SVG_KW_ULTRA_CONDENSED, "UltraCondensed"}, {SVG_KW_EXTRA_CONDENSED, "ExtraCondensed"},
    {SVG_KW_CONDENSED, "Condensed"},            {SVG_KW_SEMI_CONDENSED, "SemiCondensed"},
    {SVG_KW_SEMI_EXPANDED, "SemiExpanded"},     {SVG_KW_EXPANDED, "Expanded"},
    {SVG_KW_EXTRA_EXPANDED, "ExtraExpanded"},   {SVG_KW_ULTRA_EXPANDED, "UltraExpanded"},
};

const char *style_name(int code)
{
    switch (code)
    {
    case SVG_KW_ITALIC:
        return "Italic";
    case SVG_KW_OBLIQUE:
        return "Oblique";
    default:
        return "";
    }
}

const char *generic_name(int code)
{
    switch (code)
    {
    case SVG_KW_CURSIVE:
        return "cursive";
    case SVG_KW_FANTASY:
        return "fantasy";
    case SVG_KW_MONOSPACE:
        return "monospace";
    case SVG_KW_SANS_SERIF:
        return "sans-serif";
    default:
        return "serif";
    }
}

// The weight name of a weight as name forms use it: empty for the normal weight.
const char *weight_name(int weight)
{
    if (weight == 400)
        return "";
    const char *n = fnt_weight2weightname(weight);
    return n != nullptr ? n : "";
}

void fontentry_release(void *context, void *item)
{
    pdf_svg_fontentry *e = static_cast<pdf_svg_fontentry *>(item);
    pdc_free(static_cast<pdc_core *>(context), e->name);
    e->name = nullptr;
}

constexpr pdc_ced pdf_font_ced = {sizeof(pdf_svg_fontentry), nullptr, fontentry_release,
                                  nullptr};

int fontentry_cmp(const void *a, const void *b)
{
    return strcmp(static_cast<const pdf_svg_fontentry *>(a)->name,
                  static_cast<const pdf_svg_fontentry *>(b)->name);
}

// The family that stands in when none of an element's families loads.
const char *default_family(const pdf_vecgra *vg)
{
    return vg->defaultfontfamily != nullptr ? vg->defaultfontfamily : "Helvetica";
}

bool traced(const pdf_vecgra *vg)
{
    return vg->loglevel >= 3;
}


// Registers the generic name forms as aliases of the standard fonts, leaving a client's own
// definitions of those names alone.
void map_generic_families(pdf_svg_context *ctx)
{
    if (ctx->tx.fontmapped)
        return;
    ctx->tx.fontmapped = 1;
    pdc_core *pdc = ctx->core;
    for (const font_alias &a : pdf_svg_fontmapping)
        if (pdc_find_resource(pdc, pdc_FontnameAlias, a.alias) == nullptr &&
            pdc_find_resource(pdc, pdc_FontOutline, a.alias) == nullptr)
            pdc_add_resource(pdc, pdc_FontnameAlias, a.alias, a.font);
}

// The family as the client's font resources name it: a family written with other spaces or
// case than a resource ("DejaVu Sans" for DejaVuSans) takes the resource's name; a name some
// resource holds as it stands, or none holds, stays. Borrowed.
const char *resource_family(pdc_core *pdc, const char *family)
{
    static constexpr int categories[] = {pdc_FontnameAlias, pdc_FontOutline, pdc_HostFont,
                                         pdc_FontAFM, pdc_FontPFM};
    for (int c : categories)
        if (pdc_find_resource(pdc, c, family) != nullptr)
            return family;
    for (int c : categories)
    {
        const char *name = pdc_find_resource_loosely(pdc, c, family);
        if (name != nullptr)
            return name;
    }
    return family;
}

// A temporary text of the parts one after the other.
char *join(pdc_core *pdc, std::initializer_list<pdc_text_part> parts)
{
    return pdc_join_tmp(pdc, parts, "pdf_svg_font_name");
}

// Appends "," and `part` to the name form when `part` is not empty.
char *add_part(pdc_core *pdc, char *key, const char *part)
{
    if (*part == 0)
        return key;
    char *k = join(pdc, {key, ",", part});
    pdc_free_tmp(pdc, key);
    return k;
}

} // namespace

bool pdf_svg_fonts_embedded(const PDF *p)
{
    return p->pdfa != 0 || p->pdfua != 0 || p->pdfx == 1 || p->pdfx == 3 || p->pdfx == 4 ||
           p->pdfx == 5;
}

// ---- the font cache -----------------------------------------------------------------------------

void pdf_svg_add_fontentry(pdf_svg_context *ctx, const char *name, int handle)
{
    if (ctx->tx.fontcache == nullptr)
        ctx->tx.fontcache = pdc_vtr_new(ctx->core, &pdf_font_ced, ctx->core, nullptr);
    if (ctx->tx.fontindex == nullptr)
        ctx->tx.fontindex = pdc_avl_new(ctx->core, fontentry_cmp, nullptr);
    // the entry first: its release frees the copy when the copy is made and the push fails
    pdf_svg_fontentry *e = pdc_vtr_push<pdf_svg_fontentry>(ctx->tx.fontcache);
    e->name = nullptr;
    e->handle = handle;
    e->name = pdc_strdup(ctx->core, name);
    // entries never move; an equal name keeps the entry made first
    pdc_avl_insert(ctx->tx.fontindex, e);
}

int pdf_svg_find_fontentry(pdf_svg_context *ctx, const char *name)
{
    if (ctx->tx.fontindex == nullptr)
        return PDF_SVG_FONT_NOTFOUND;
    pdf_svg_fontentry key = {const_cast<char *>(name), 0};
    const pdf_svg_fontentry *e =
        static_cast<const pdf_svg_fontentry *>(pdc_avl_find(ctx->tx.fontindex, &key));
    return e != nullptr ? e->handle : PDF_SVG_FONT_NOTFOUND;
}

void pdf_svg_delete_fontcache(pdf_svg_context *ctx)
{
    pdc_avl_delete(ctx->tx.fontindex);
    ctx->tx.fontindex = nullptr;
    pdc_vtr_delete(ctx->tx.fontcache);
    ctx->tx.fontcache = nullptr;
}

// ---- the families of a document ----------------------------------------------------------------

unsigned long pdf_svg_font_resources(PDF *p)
{
    pdc_core *pdc = p->pdc;
    uint32_t hash = PDC_HASH_SEED;
    for (int cat : {pdc_SearchPath, pdc_FontAFM, pdc_FontPFM, pdc_FontOutline, pdc_HostFont})
    {
        int n = pdc_get_resource_count(pdc, cat);
        hash = pdc_hash_step(hash, static_cast<unsigned char>(n));
        for (int i = 1; i <= n; ++i)
            hash = pdc_hash_text(pdc_find_resource_nr(pdc, cat, i), hash);
    }
    return hash;
}

void pdf_svg_forget_families(pdf_vecgra_state *s)
{
    pdc_avl_delete(s->familyindex);
    s->familyindex = nullptr;
    pdc_vtr_delete(s->families);
    s->families = nullptr;
}

// The record of the family names as the documents give them, each searched once in a
// document: 1 found, 0 not found, -1 not searched yet. Every name form of an unknown family
// costs a search of the font files, and weights and styles make many forms of one family.
// The record goes with the document and whenever the font resources change.
static int family_found(PDF *p, const char *family)
{
    pdf_vecgra_state *s = pdf_vecgra_state_of(p);
    unsigned long res = pdf_svg_font_resources(p);
    if (s->familyindex != nullptr && (s->familydoc != p->doc_count || s->familyres != res))
        pdf_svg_forget_families(s);
    s->familydoc = p->doc_count;
    s->familyres = res;
    if (s->familyindex == nullptr)
        return -1;
    pdf_svg_fontentry key = {const_cast<char *>(family), 0};
    const pdf_svg_fontentry *e =
        static_cast<const pdf_svg_fontentry *>(pdc_avl_find(s->familyindex, &key));
    return e != nullptr ? e->handle : -1;
}

static void note_family(PDF *p, const char *family, int found)
{
    pdc_core *pdc = p->pdc;
    pdf_vecgra_state *s = pdf_vecgra_state_of(p);
    if (s->families == nullptr)
        s->families = pdc_vtr_new(pdc, &pdf_font_ced, pdc, nullptr);
    if (s->familyindex == nullptr)
        s->familyindex = pdc_avl_new(pdc, fontentry_cmp, nullptr);
    pdf_svg_fontentry *e = pdc_vtr_push<pdf_svg_fontentry>(s->families);
    e->name = nullptr;
    e->handle = found;
    e->name = pdc_strdup(pdc, family);
    pdc_avl_insert(s->familyindex, e);
}

// The font of one name form with `opts` as the loader gives it, or -1, each form looked up
// once per graphic: a weight step comes back to forms tried before, and every unknown name
// costs a search of the font files. The loader's temporary memory goes at once, so that many
// names do not pile it up.
static int load_form(pdf_vecgra *vg, const char *name, const char *opts, int attempt)
{
    pdf_svg_context *ctx = vg->context;
    pdc_core *pdc = ctx->core;
    // a key no name form has: the requests' own entries are plain names
    char *key = pdc_join_tmp(pdc, {"\n", name, "\n", opts}, "pdf_svg_font_name");
    int font = pdf_svg_find_fontentry(ctx, key);
    if (font == PDF_SVG_FONT_NOTFOUND)
    {
        int mark = pdc_tmlist_mark(pdc);
        // a form such as "DejaVu Sans-Bold" finds the resource DejaVuSans-Bold
        font = pdf_svg_load_font(vg, resource_family(pdc, name), opts, attempt);
        pdc_tmlist_release(pdc, mark);
        pdf_svg_add_fontentry(ctx, key, font);
    }
    pdc_free_tmp(pdc, key);
    return font;
}

// Caches what the request's first name form gave, and ends the request's hold on that name.
static void cache_request(pdf_svg_context *ctx, pdf_svg_fontrequest *req, int handle)
{
    pdf_svg_add_fontentry(ctx, req->cachename, handle);
    pdc_free_tmp(ctx->core, req->cachename);
    req->cachename = nullptr;
}

// ---- loading one family -------------------------------------------------------------------------

int pdf_vgr_find_font2(pdf_vecgra *vg, pdf_svg_fontrequest *req, int index, int mode)
{
    pdf_svg_context *ctx = vg->context;
    pdc_core *pdc = ctx->core;
    bool svgfont = index >= 0 && req->svgnames != nullptr && req->svgnames[index] != nullptr;
    const char *N = index == -2   ? vg->fallbackfontfamily
                    : index == -1 ? default_family(vg)
                    : svgfont     ? req->svgnames[index]
                                  : req->names[index];
    if (traced(vg))
        pdc_logg(pdc, "\t\t\tfont[family]name \"%s\", embedded: %s\n", N,
                 svgfont ? "true" : "false");

    // the name form: N as the resources write it, then the weight and the style; the key
    // holds N from here on, for resources the loads may add
    char *key = join(pdc, {svgfont ? N : resource_family(pdc, N)});
    size_t L0 = strlen(key), L1 = L0;
    if (!svgfont)
    {
        key = add_part(pdc, key, req->weightname);
        L1 = strlen(key);
        key = add_part(pdc, key, req->style);
    }

    int h = pdf_svg_find_fontentry(ctx, key);
    if (h == -1)
    {
        if (traced(vg))
            pdc_logg(pdc, "\t\t\tfont \"%s\" cannot be found in cache\n", key);
        pdc_free_tmp(pdc, key);
        return mode == 0 ? -1 : PDF_SVG_FONT_NOTFOUND;
    }
    if (h != PDF_SVG_FONT_NOTFOUND)
    {
        if (traced(vg))
            pdc_logg(pdc, "\t\t\tfont \"%s\" already loaded (handle=%d)", key, h);
        pdc_free_tmp(pdc, key);
        // a name form that found an SVG font of the graphic does not stand for the family:
        // the SVG font matched other attributes (a client's own Type 3 font is fine)
        const pdf_font *f = pdf_get_font(vg->p, h);
        if (!svgfont && f->ft.m.type == fnt_Type3 && f->t3font != nullptr &&
            f->t3font->svghandle != -1)
        {
            if (traced(vg))
                pdc_logg(pdc, ", but SVG font doesn't match attributes\n");
            return -1;
        }
        if (traced(vg))
            pdc_logg(pdc, "\n");
        if (mode != 0 && req->cachename != nullptr)
            cache_request(ctx, req, h);
        return h;
    }

    if (req->cachename == nullptr)
        req->cachename = join(pdc, {key});
    // a family the document searched in vain is not searched again for another weight or
    // style; errors asked for each failed load still need the loads
    if (!svgfont && index >= 0 && !(vg->errreferences & PDF_VG_ERR_FONT) &&
        family_found(vg->p, N) == 0)
    {
        if (traced(vg))
            pdc_logg(pdc, "\t\t\tfamily \"%s\" not found before in this document\n", N);
        pdc_free_tmp(pdc, key);
        return PDF_SVG_FONT_NOTFOUND;
    }
    const char *base = vg->defaultfontoptions != nullptr ? vg->defaultfontoptions : "";
    char *opts = join(pdc, {base, " errorpolicy=return "});

    int font = load_form(vg, key, opts, 1);
    if (!svgfont)
    {
        if (font == -1)
        {
            // Family-Weight+Style, as font files are often named (Arial-BoldItalic)
            char *name = join(pdc, {{key, L0}, "-"});
            char *full;
            if (*req->weightname == 0 && *req->style == 0)
                full = join(pdc, {name, "Regular"});
            else
                full = join(pdc, {name, req->weightname, req->style});
            pdc_free_tmp(pdc, name);
            font = load_form(vg, full, opts, 3);
            pdc_free_tmp(pdc, full);
        }
        int wn = fnt_weightname2weight(req->weightname);
        int s = 0;
        const char *I = "";
        if (*req->style != 0)
        {
            s = 2;
            I = pdc_get_keyword(2, pdf_fontstyle_pdfkeylist);
            if (font == -1 && strcmp(req->style, "Italic") != 0)
            {
                char *k = join(pdc, {{key, L1}, ",Italic"});
                font = load_form(vg, k, opts, 4);
                pdc_free_tmp(pdc, k);
            }
        }
        const char *B = "";
        if (wn > 500)
        {
            s += 1;
            B = fnt_weight2weightname(700);
        }
        if (font == -1 && strcmp(B, req->weightname) != 0)
        {
            char *k = join(pdc, {{key, L0}});
            k = add_part(pdc, k, B);
            char *kw = join(pdc, {k});
            k = add_part(pdc, k, req->style);
            font = load_form(vg, k, opts, 5);
            if (font == -1 && strcmp(I, req->style) != 0)
            {
                kw = add_part(pdc, kw, "Italic");
                font = load_form(vg, kw, opts, 6);
            }
            pdc_free_tmp(pdc, k);
            pdc_free_tmp(pdc, kw);
        }
        if (font == -1 && s != 0)
        {
            char *o2 =
                join(pdc, {opts, " fontstyle=", pdc_get_keyword(s, pdf_fontstyle_pdfkeylist)});
            char *n = join(pdc, {{key, L0}});
            font = load_form(vg, n, o2, 7);
            pdc_free_tmp(pdc, n);
            pdc_free_tmp(pdc, o2);
        }
    }
    pdc_free_tmp(pdc, opts);
    pdc_free_tmp(pdc, key);
    if (font == -1)
        return PDF_SVG_FONT_NOTFOUND;
    cache_request(ctx, req, font);
    return font;
}

int pdf_vgr_find_family_font(pdf_vecgra *vg, pdf_svg_fontrequest *req, int index)
{
    pdf_svg_context *ctx = vg->context;
    req->cachename = nullptr;
    int r = pdf_vgr_find_font2(vg, req, index, 0);
    if (r != PDF_SVG_FONT_NOTFOUND)
        return r;
    pdf_svg_error(vg, PDF_E_SVG_REQUESTED_FONT_NOT, PDF_VG_ERR_FONTFAMILY, req->cachename,
                  nullptr);

    int w = req->weight;
    r = PDF_SVG_FONT_NOTFOUND;
    if (w >= 200)
    {
        req->weightname = weight_name(w - 100);
        r = pdf_vgr_find_font2(vg, req, index, 1);
    }
    if (r == PDF_SVG_FONT_NOTFOUND && w <= 800)
    {
        req->weightname = weight_name(w + 100);
        r = pdf_vgr_find_font2(vg, req, index, 2);
    }
    if (r == PDF_SVG_FONT_NOTFOUND)
    {
        r = -1;
        if (req->cachename != nullptr)
            cache_request(ctx, req, -1);
    }
    req->weightname = weight_name(w);
    if (index >= 0 && (req->svgnames == nullptr || req->svgnames[index] == nullptr) &&
        family_found(vg->p, req->names[index]) == -1)
        note_family(vg->p, req->names[index], r != -1);
    return r;
}

int pdf_vgr_find_fonts(pdf_vecgra *vg, pdf_svg_fontrequest *req)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    int master = -1, first = req->count;
    for (int i = 0; i < req->count && master == -1; ++i)
    {
        master = pdf_vgr_find_family_font(vg, req, i);
        first = i;
    }
    if (master == -1)
    {
        const char *def = default_family(vg);
        pdc_warning(pdc, PDF_E_SVG_NO_REQUESTED_FONT, def, nullptr, nullptr, nullptr);
        master = pdf_vgr_find_family_font(vg, req, -1);
        if (master == -1)
        {
            // the last loader message would name only the last name form tried; where the
            // standard refused the default family (a standard font cannot be embedded), what
            // is missing is the family the text asked for
            const char *name = req->count > 0 && pdf_svg_fonts_embedded(p) ? req->names[0] : def;
            pdc_error(pdc, PDF_E_SVG_REQUESTED_FONT_NOT, name, nullptr, nullptr, nullptr);
            return -1;
        }
    }
    if (traced(vg))
        pdc_logg(pdc, "\t\t\tmasterfont=%d\n", master);

    // fallback sizes scale with the master's x-height: without one, font-size-adjust would
    // shrink them to nothing
    double adjust = req->fontsizeadjust;
    if (adjust != 0 && pdf_get_font(p, master)->ft.m.xHeight <= 0)
        adjust = 0;
    int fonts[PDF_SVG_MAX_FALLBACKFONTS];
    int nfonts = 0;
    for (int i = first + 1; i < req->count && nfonts < PDF_SVG_MAX_FALLBACKFONTS; ++i)
    {
        int f = pdf_vgr_find_family_font(vg, req, i);
        if (f != -1)
            fonts[nfonts++] = f;
    }
    if (nfonts > 0)
    {
        if (traced(vg))
        {
            pdc_logg(pdc, "\t\t\tfallbackfonts:");
            for (int i = 0; i < nfonts; ++i)
                pdc_logg(pdc, " %d", fonts[i]);
            pdc_logg(pdc, "\n");
        }
        pdf_add_fallbackfonts(p, master, fonts, nfonts, nullptr, req->fontsize, adjust);
    }
    if (vg->fallbackfontfamily != nullptr)
    {
        if (traced(vg))
            pdc_logg(pdc, "\t\t\tuser fallbackfont: \"%s\"\n", vg->fallbackfontfamily);
        int f = pdf_vgr_find_family_font(vg, req, -2);
        if (f != -1)
        {
            if (traced(vg))
                pdc_logg(pdc, "\t\t\tuser fallbackfont=%d\n", f);
            pdf_add_fallbackfonts(p, master, &f, 1, vg->fallbackfontoptions, req->fontsize,
                                  adjust);
        }
    }
    return master;
}

// ---- choosing the font of an element ------------------------------------------------------------

void pdf_svg_find_font(pdf_svg_context *ctx, node_pe *st)
{
    pdc_core *pdc = ctx->core;
    pdf_vecgra *vg = ctx->vecgra;
    pdf_svg_props &pr = st->pr;
    // fonts belong to a document, the graphic outlives it: a cache of an earlier document
    // would hand out handles that are gone or name other fonts now
    if (ctx->tx.fontcache != nullptr && ctx->tx.fontdoc != ctx->p->doc_count)
        pdf_svg_delete_fontcache(ctx);
    ctx->tx.fontdoc = ctx->p->doc_count;
    const pdf_svg_props *par =
        st->parent != nullptr && st->parent != st ? &st->parent->pr : nullptr;
    if (par != nullptr)
    {
        if (pr.fontstretch == SVG_KW_INHERIT)
            pr.fontstretch = par->fontstretch;
        if (pr.fontstyle == SVG_KW_INHERIT)
            pr.fontstyle = par->fontstyle;
        if (pr.fontvariant == SVG_KW_INHERIT)
            pr.fontvariant = par->fontvariant;
        if (pr.fontweight == SVG_KW_INHERIT)
            pr.fontweight = par->fontweight;
    }

    pdf_svg_fontrequest req = {};
    req.count = pr.fontfamilycount;
    // names beyond a master and its fallback fonts could serve no text; each unknown one
    // costs a search of the font files
    if (req.count > PDF_SVG_MAX_FONTFAMILIES)
    {
        if (!ctx->tx.familiescut)
            pdc_warning(pdc, PDF_E_SVG_FONTFAMILY_TOO_MANY, pdc_errprintf(pdc, "%d", req.count),
                        pdc_errprintf(pdc, "%d", PDF_SVG_MAX_FONTFAMILIES), nullptr, nullptr);
        ctx->tx.familiescut = 1;
        req.count = PDF_SVG_MAX_FONTFAMILIES;
    }
    req.fontsize = pr.fontsize;
    req.fontsizeadjust = pr.fontsizeadjust;
    bool generic = false;
    if (req.count > 0)
    {
        size_t size = pdc_mul_size(pdc, static_cast<size_t>(req.count), sizeof(char *),
                                   "pdf_svg_find_font");
        req.names = static_cast<char **>(
            pdc_calloc_tmp(pdc, size, "pdf_svg_find_font", nullptr, nullptr));
        if (ctx->elemtypes & (uint64_t(1) << SVG_T_FONT_FACE))
            req.svgnames = static_cast<char **>(
                pdc_calloc_tmp(pdc, size, "pdf_svg_find_font", nullptr, nullptr));
        for (int i = 0; i < req.count; ++i)
        {
            int code = pr.fontfamilycodes != nullptr ? pr.fontfamilycodes[i] : 0;
            const char *name = pr.fontfamilynames != nullptr ? pr.fontfamilynames[i] : nullptr;
            if (code == SVG_KW_INHERIT && par != nullptr && i < par->fontfamilycount)
            {
                code = par->fontfamilycodes != nullptr ? par->fontfamilycodes[i] : 0;
                name = par->fontfamilynames != nullptr ? par->fontfamilynames[i] : nullptr;
            }
            if (code == 0)
                req.names[i] = pdc_strdup_tmp(pdc, name != nullptr ? name : "");
            else
            {
                req.names[i] = pdc_strdup_tmp(pdc, generic_name(code));
                generic = true;
            }
            if (ctx->loglevel >= 3)
                pdc_logg(pdc, "\t\t\t[%d] fontfamily=\"%s\"%s\n", i, req.names[i],
                         code != 0 ? " (generics)" : "");
            if (req.svgnames == nullptr)
                continue;
            // an SVG font of the document that matches the family and the attributes
            const svg_e_node *font =
                svg_find_font(ctx->parser, code == 0 ? name : nullptr, code, pr.fontsize,
                              pr.fontstretch, pr.fontstyle, pr.fontvariant, pr.fontweight);
            if (ctx->loglevel >= 3)
            {
                pdc_logg(pdc, "\t\t\tSVG font \"%s\" ", req.names[i]);
                if (font != nullptr)
                    pdc_logg(pdc, "at node %p found\n", static_cast<const void *>(font));
                else
                    pdc_logg(pdc, "with specified attributes not found\n");
            }
            if (font != nullptr)
                req.svgnames[i] = pdf_svg_find_type3_font(ctx, st, font);
        }
    }
    if (generic)
        map_generic_families(ctx);

    req.stretch = "";
    for (const stretch_name &s : pdf_svg_font_stretch_names)
        if (s.keyword == pr.fontstretch)
            req.stretch = s.name;
    req.style = style_name(pr.fontstyle);
    req.weight = 400;
    req.weightname = "";
    int w = pdf_svg_font_weight_of_class(pr.fontweight);
    if (w != 0)
    {
        req.weight = w;
        req.weightname = weight_name(w);
    }

    if (pr.font != -1 && req.count == 0 && *req.weightname == 0 && *req.style == 0 &&
        *req.stretch == 0)
    {
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tfont=%d\n", pr.font);
        pr.xheight = 0.5 * pr.fontsize;
        return;
    }
    if (ctx->loglevel >= 3)
        pdc_logg(pdc,
                 "\t\t\tfontstretch=\"%s\"\n\t\t\tfontstyle=\"%s\"\n\t\t\tfontweight=\"%s\", "
                 "key=%d\n\t\t\tfontsize=%g\n\t\t\tfontsize_adjust=%g\n",
                 req.stretch, req.style, req.weightname, req.weight, req.fontsize,
                 req.fontsizeadjust);
    int font = pdf_vgr_find_fonts(vg, &req);
    for (char **list : {req.names, req.svgnames})
    {
        if (list == nullptr)
            continue;
        for (int i = 0; i < req.count; ++i)
            if (list[i] != nullptr)
                pdc_free_tmp(pdc, list[i]);
        pdc_free_tmp(pdc, list);
    }

    if (font != -1)
    {
        pr.font = font;
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tfont=%d\n", font);
        if (pr.fontsize > 1e-6)
        {
            double xh = pdf__info_font(ctx->p, font, "xheight",
                                       pdc_errprintf(pdc, "fontsize=%g", pr.fontsize));
            // a font without an x-height would make ex units and font-size-adjust vanish
            // or divide by zero: half the size stands in, as for a font not chosen here
            pr.xheight = isfinite(xh) && xh > 0 ? xh : 0.5 * pr.fontsize;
            return;
        }
    }
    else if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tfont=%d\n", pr.font);
    pr.xheight = 0.5 * pr.fontsize;
}
