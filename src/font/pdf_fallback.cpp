// Fallback fonts and forced characters of a font: the lists built from the fallbackfonts
// option of a load or from font handles at run time, and the lookups that read them.
#include "font/pdf_font.h"

#include <initializer_list>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"

// Appends one forced character, growing the array in steps of 64 entries.
static void register_forcechar(PDF *p, pdf_font *font, pdf_font *fbfont, int index, int uv,
                               int gid, int *capacity)
{
    if (font->nforcechars + 1 > *capacity)
    {
        size_t size = pdc_mul_size(p->pdc, static_cast<size_t>(*capacity) + 64,
                                   sizeof(pdf_forcechar), "pdf_register_forcechar");
        font->forcechars = static_cast<pdf_forcechar *>(
            pdc_realloc(p->pdc, font->forcechars, size, "pdf_register_forcechar"));
        font->owned |= PDF_OWN_FORCECHARS;
        *capacity += 64;
    }
    const fnt_font *ft = &fbfont->ft;
    pdf_forcechar *fc = &font->forcechars[font->nforcechars++];
    fc->fallback = index;
    fc->unicode = uv;
    fc->gid = static_cast<pdc_uint32>(gid);
    fc->glyphname = ft->glyphnames != nullptr && gid < ft->numglyphs ? ft->glyphnames[gid] : nullptr;
}

static int compare_forcechars(const void *a, const void *b)
{
    int ua = static_cast<const pdf_forcechar *>(a)->unicode;
    int ub = static_cast<const pdf_forcechar *>(b)->unicode;
    return ua < ub ? -1 : ua > ub ? 1 : 0;
}

// Shrinks the forced characters to their number and sorts them by Unicode value.
static void sort_forcechars(PDF *p, pdf_font *font)
{
    if (font->nforcechars == 0)
        return;
    font->forcechars = static_cast<pdf_forcechar *>(
        pdc_realloc(p->pdc, font->forcechars,
                    static_cast<size_t>(font->nforcechars) * sizeof(pdf_forcechar),
                    "pdf_sort_forcechars"));
    qsort(font->forcechars, static_cast<size_t>(font->nforcechars), sizeof(pdf_forcechar),
          compare_forcechars);
    if (pdc_logg_is_enabled(p->pdc, 3, trc_font))
    {
        pdc_logg(p->pdc, "\t\tforced characters, sorted:\n");
        for (int i = 0; i < font->nforcechars; ++i)
        {
            const pdf_forcechar *fc = &font->forcechars[i];
            const char *name = fc->glyphname;
            pdc_logg(p->pdc, "\t\tfont=%02d: U+%04X GID %u %s%s%s\n",
                     font->fallbackfonts[fc->fallback].font, fc->unicode, fc->gid,
                     name != nullptr ? "\"" : "", name != nullptr ? name : "",
                     name != nullptr ? "\"" : "");
        }
    }
}

static int compare_ranges(const void *a, const void *b)
{
    int fa = static_cast<const int *>(a)[0];
    int fb = static_cast<const int *>(b)[0];
    return fa < fb ? -1 : fa > fb ? 1 : 0;
}

// Registers the forced characters of the values of one forcechars option: 1, or 0 with the
// error recorded (a range whose first or last character has no glyph). Overlapping ranges
// and repeated "all" values are walked once, so the work is bounded by the Unicode range
// and the fallback font's glyphs, whatever the number of values.
static int add_forcechars(PDF *p, pdf_font *font, int fbslot, int index, char **values,
                          int nvalues, int *capacity)
{
    pdc_core *pdc = p->pdc;
    pdf_font *fbfont = pdf_get_font(p, fbslot);
    int *ranges = static_cast<int *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, static_cast<size_t>(nvalues), 2 * sizeof(int), "pdf_parse_fallbackfont"),
        "pdf_parse_fallbackfont", nullptr, nullptr));
    int nranges = 0;
    bool all = false;
    for (int i = 0; i < nvalues; ++i)
    {
        if (strcasecmp(values[i], "all") == 0)
        {
            all = true;
            continue;
        }
        int first, last;
        if (!pdf_parse_unicode_range(p, fbfont, values[i], &first, &last))
            return 0;
        if (last < first)
            continue;
        // only the ends of a range must exist; a gap inside it is skipped
        for (int u : {first, last})
            if (pdf_unicode2gid(p, fbfont, u, PDF_U2G_NEEDCODE | PDF_U2G_SETERR) == 0)
                return 0;
        ranges[2 * nranges] = first;
        ranges[2 * nranges + 1] = last;
        ++nranges;
    }
    if (all)
        for (int g = 1; g < fbfont->ft.numglyphs; ++g)
            register_forcechar(p, font, fbfont, index, pdf_code2unicode(p, fbfont, g), g, capacity);
    qsort(ranges, static_cast<size_t>(nranges), 2 * sizeof(int), compare_ranges);
    int next = -1; // the first value not walked yet
    for (int r = 0; r < nranges; ++r)
    {
        int u = ranges[2 * r] > next ? ranges[2 * r] : next;
        for (; u <= ranges[2 * r + 1]; ++u)
        {
            int gid = pdf_unicode2gid(p, fbfont, u, PDF_U2G_NEEDCODE);
            if (gid != 0)
                register_forcechar(p, font, fbfont, index, u, gid, capacity);
        }
        if (u > next)
            next = u;
    }
    pdc_free_tmp(pdc, ranges);
    return 1;
}

static void push_fallback_prefix(PDF *p, int index)
{
    pdc_push_errmsg(p->pdc, PDF_E_FONT_OPTION_LIST_FALLBACK, pdc_errprintf(p->pdc, "%d", index),
                    nullptr, nullptr, nullptr);
}

// Fills entry `index` of the font's fallback list from one option list: 1, or 0 with the
// error recorded. Raises the option-list errors, 1428 and 1000; the loader of the fallback
// font raises under its error policy.
static int parse_fallbackfont(PDF *p, pdf_font *font, int index, const char *optlist,
                              int *capacity)
{
    pdc_core *pdc = p->pdc;
    push_fallback_prefix(p, index);
    pdf_font_options fo;
    pdf_init_font_options(p, &fo);
    pdf_font_options *volatile fop = &fo;
    pdc_option_result *volatile r = nullptr;
    int fbslot = -1;
    int missing = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        r = pdc_parse_optionlist(pdc, optlist, pdf_load_fbfont_options, pdc_true);
        pdf_get_font_options(p, fop, r);
        // the policy of the font that names the fallback font holds unless the list has its
        // own or the library forces exceptions
        if (!pdc_get_optvalues("errorpolicy", r, nullptr, nullptr) &&
            !pdc_get_optvalues("fontwarning", r, nullptr, nullptr) && p->errorpolicy != 2)
            fop->errorpolicy = font->errorpolicy;
        if (pdc_get_optvalues("font", r, &fbslot, nullptr))
        {
            if (fop->mask & PDF_FO_FONTNAME)
                pdc_warning(pdc, 1436, "fontname", "font", nullptr, nullptr);
        }
        else if (fop->fontname == nullptr || *fop->fontname == 0)
            missing = 1;
        else if (fop->encoding == nullptr || *fop->encoding == 0)
            missing = 2;
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_font_options(p, fop);
        pdc_pop_errmsg(pdc);
        pdc_rethrow(pdc);
    }
    if (fbslot == -1 && missing == 0)
    {
        // the loader releases the option record and sets its own error prefix
        fbslot = pdf_load_font_internal(p, &fo);
        if (fbslot == -1)
            return 0;
        push_fallback_prefix(p, index);
    }
    else
        pdf_cleanup_font_options(p, &fo);
    if (missing != 0)
    {
        // the message gets the prefix, which must not outlive the raise
        pdc_set_errmsg(pdc, 1428, missing == 1 ? "fontname" : "encoding", nullptr, nullptr, nullptr);
        pdc_pop_errmsg(pdc);
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }

    pdf_fallbackfont *fb = &font->fallbackfonts[index];
    fb->font = fbslot;
    fb->fontsize = 1.0;
    fb->textrise = 0.0;
    fb->flags = PDF_FB_RELFONTSIZE;
    double v;
    if (pdc_get_optvalues("fontsize", r, &v, nullptr))
    {
        fb->fontsize = v;
        if (!pdc_is_lastopt_percent(r, 0))
            fb->flags &= ~PDF_FB_RELFONTSIZE;
    }
    if (pdc_get_optvalues("textrise", r, &v, nullptr))
    {
        fb->textrise = v;
        if (pdc_is_lastopt_percent(r, 0))
            fb->flags |= PDF_FB_RELTEXTRISE;
    }

    char **values = nullptr;
    int nvalues = pdc_get_optvalues("forcechars", r, nullptr, &values);
    pdc_logg_cond(pdc, 2, trc_font, "\t\tfallback font #%d: \"%s\"=%d%s\n", index,
                  pdf_get_font(p, fbslot)->ft.name, fbslot, nvalues > 0 ? " with forced chars" : "");
    if (nvalues > 0 && !add_forcechars(p, font, fbslot, index, values, nvalues, capacity))
    {
        pdc_pop_errmsg(pdc);
        return 0;
    }
    pdc_pop_errmsg(pdc);
    return 1;
}

int pdf_process_fallbackfonts(PDF *p, pdf_font *font)
{
    int n = font->opt.nfallbackfontlists;
    pdc_logg_cond(p->pdc, 2, trc_font, "\t%d fallback fonts:\n", n);
    font->fallbackfonts = static_cast<pdf_fallbackfont *>(
        pdc_calloc(p->pdc, pdc_mul_size(p->pdc, static_cast<size_t>(n), sizeof(pdf_fallbackfont),
                                        "pdf_parse_fallbackfonts"),
                   "pdf_parse_fallbackfonts"));
    font->owned |= PDF_OWN_FALLBACKFONTS;
    for (int i = 0; i < n; ++i)
        font->fallbackfonts[i].font = -1;
    font->nfallbackfonts = n;
    int capacity = 0;
    for (int i = 0; i < n; ++i)
        if (!parse_fallbackfont(p, font, i, font->opt.fallbackfontlists[i], &capacity))
            return 0;
    sort_forcechars(p, font);
    return 1;
}

static bool has_fallback(const pdf_font *font, int slot)
{
    for (int i = 0; i < font->nfallbackfonts; ++i)
        if (font->fallbackfonts[i].font == slot)
            return true;
    return false;
}

// Copies of a font share its lists without owning them: when the lists grew and moved,
// the copies get the new arrays.
static void share_with_copies(PDF *p, const pdf_font *master, uintptr_t oldfb)
{
    for (int i = 0; i < p->fonts_number; ++i)
    {
        pdf_font *f = pdf_get_font(p, i);
        if (f == master || !(f->usage & PDF_FONT_ISCOPY))
            continue;
        if (oldfb != 0 && reinterpret_cast<uintptr_t>(f->fallbackfonts) == oldfb)
        {
            f->fallbackfonts = master->fallbackfonts;
            f->nfallbackfonts = master->nfallbackfonts;
            f->forcechars = master->forcechars;
            f->nforcechars = master->nforcechars;
        }
    }
}

// The font that owns the lists a font reads: a copy borrows its master's.
static pdf_font *list_owner(PDF *p, pdf_font *font)
{
    font = pdf_get_masterfont(p, font);
    if (font->fallbackfonts == nullptr || (font->owned & PDF_OWN_FALLBACKFONTS))
        return font;
    for (int i = 0; i < p->fonts_number; ++i)
    {
        pdf_font *f = pdf_get_font(p, i);
        if ((f->usage & PDF_FONT_INUSE) && (f->owned & PDF_OWN_FALLBACKFONTS) &&
            f->fallbackfonts == font->fallbackfonts)
            return f;
    }
    return font;
}

// Parses `optlist` with the handle of each new entry into the entries from `first` on: 1,
// or 0 with the error recorded. Kept out of the caller's frame, which holds a try level.
__attribute__((noinline)) static int parse_added_lists(PDF *p, pdf_font *target, int first,
                                                       const int *fonts, int n, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int capacity = target->nforcechars;
    size_t len = pdc_add_size(pdc, strlen(optlist), 32, "pdf_add_fallbackfonts");
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, len, "pdf_add_fallbackfonts", nullptr, nullptr));
    for (int i = 0; i < n; ++i)
    {
        snprintf(list, len, "%s font=%d", optlist, pdc_get_client_handle(pdc, fonts[i]));
        if (!parse_fallbackfont(p, target, first + i, list, &capacity))
            return 0;
    }
    sort_forcechars(p, target);
    return 1;
}

void pdf_add_fallbackfonts(PDF *p, int slot, int *fonts, int nfonts, const char *optlist,
                           double fontsize, double xheightratio)
{
    pdc_core *pdc = p->pdc;
    pdf_font *target = list_owner(p, pdf_get_font(p, slot));
    int kept = 0;
    for (int i = 0; i < nfonts; ++i)
    {
        int h = fonts[i];
        bool later = false;
        for (int j = i + 1; j < nfonts && !later; ++j)
            later = fonts[j] == h;
        if (h != slot && !later && !has_fallback(target, h))
            fonts[kept++] = h;
    }
    if (pdc_logg_is_enabled(pdc, 3, trc_font))
    {
        pdc_logg(pdc, "\t\t\tnew fallbackfonts:");
        for (int i = 0; i < kept; ++i)
            pdc_logg(pdc, " %d", fonts[i]);
        pdc_logg(pdc, "\n");
    }
    if (kept == 0)
        return;
    pdf_fontnames_changed(p);

    int old = target->nfallbackfonts;
    uintptr_t oldfb = reinterpret_cast<uintptr_t>(target->fallbackfonts);
    size_t size = pdc_mul_size(pdc, static_cast<size_t>(old) + static_cast<size_t>(kept),
                               sizeof(pdf_fallbackfont), "pdf_add_fallbackfonts");
    target->fallbackfonts = static_cast<pdf_fallbackfont *>(
        pdc_realloc(pdc, target->fallbackfonts, size, "pdf_add_fallbackfonts"));
    target->owned |= PDF_OWN_FALLBACKFONTS;
    double size_of = xheightratio != 0 ? fontsize * xheightratio * target->ft.m.xHeight / 1000.0
                                       : fontsize;
    for (int i = 0; i < kept; ++i)
        target->fallbackfonts[old + i] = {fonts[i], size_of, 0.0, 0};
    target->nfallbackfonts = old + kept;
    if (optlist == nullptr)
    {
        share_with_copies(p, target, oldfb);
        return;
    }

    pdf_font *volatile vtarget = target;
    volatile uintptr_t voldfb = oldfb;
    volatile int failed = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        failed = !parse_added_lists(p, vtarget, old, fonts, kept, optlist);
    if (pdc_catch_intern(pdc))
    {
        // no prefix of an entry may stay for later messages
        pdc_pop_errmsg(pdc);
        share_with_copies(p, vtarget, voldfb);
        pdc_rethrow(pdc);
    }
    share_with_copies(p, vtarget, voldfb);
    if (failed)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
}

int pdf_find_glyph_interval(const pdf_font *font, int uv, pdc_ushort *gidout)
{
    int lo = 0, hi = font->nforcechars - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        const pdf_forcechar *fc = &font->forcechars[mid];
        if (fc->unicode == uv)
        {
            if (gidout != nullptr)
                *gidout = static_cast<pdc_ushort>(fc->gid);
            return fc->fallback;
        }
        if (fc->unicode < uv)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int pdf_find_fallback_glyph(PDF *p, pdf_font *font, int uv, int vs, pdc_ushort *gidout)
{
    pdf_font *master = pdf_get_masterfont(p, font);
    for (int k = 0; k < master->nfallbackfonts; ++k)
    {
        int slot = master->fallbackfonts[k].font;
        if (!pdf_font_is_valid(p, slot))
            continue;
        pdf_font *fb = pdf_get_masterfont(p, pdf_get_font(p, slot));
        int gid = vs > 0 ? pdf_get_ivs_glyph(p, fb, uv, vs, nullptr, nullptr)
                         : pdf_unicode2gid(p, fb, uv, PDF_U2G_NEEDCODE);
        *gidout = static_cast<pdc_ushort>(gid);
        if (gid != 0)
            return k;
    }
    return -1;
}

// Fallback font k of `font` is gone: its entry and the glyph names it lent are forgotten.
static void forget_fallback_entry(pdf_font *font, int k)
{
    font->fallbackfonts[k].font = -1;
    // the names belong to the font that goes
    for (int j = 0; j < font->nforcechars; ++j)
        if (font->forcechars[j].fallback == k)
            font->forcechars[j].glyphname = nullptr;
}

void pdf_forget_fallback_font(PDF *p, int slot)
{
    for (int i = 0; i < p->fonts_number; ++i)
    {
        pdf_font *font = pdf_get_font(p, i);
        if (i == slot || !(font->usage & PDF_FONT_INUSE) || !(font->owned & PDF_OWN_FALLBACKFONTS))
            continue;
        for (int k = 0; k < font->nfallbackfonts; ++k)
            if (font->fallbackfonts[k].font == slot)
            {
                forget_fallback_entry(font, k);
                pdf_fontnames_changed(p);
            }
    }
}

void pdf_forget_closed_fallback_fonts(PDF *p)
{
    for (int i = 0; i < p->fonts_number; ++i)
    {
        pdf_font *font = pdf_get_font(p, i);
        if (!(font->usage & PDF_FONT_INUSE) || !(font->owned & PDF_OWN_FALLBACKFONTS))
            continue;
        for (int k = 0; k < font->nfallbackfonts; ++k)
        {
            int s = font->fallbackfonts[k].font;
            if (s >= 0 && (s >= p->fonts_number || !(pdf_get_font(p, s)->usage & PDF_FONT_INUSE)))
            {
                forget_fallback_entry(font, k);
                pdf_fontnames_changed(p);
            }
        }
    }
}

int pdf_get_fallback_fonts(PDF *p, const pdf_font *font, const pdf_fallbackfont **entries)
{
    const pdf_font *master = pdf_get_masterfont(p, const_cast<pdf_font *>(font));
    *entries = master->fallbackfonts;
    return master->nfallbackfonts;
}
