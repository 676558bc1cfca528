// Fonts a document defines with "font" and "font-face": their records, the search for the
// font that fits a text, and the short description that names a font.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_util.h"
#include "svg/svg_parser_priv.h"

// The descriptors point to the typed values of the "font-face" node, which outlives the
// record.
struct svg_font
{
    // Borrowed from the id map, which owns the string, so the record must not be described after
    // svg_id_map_free has run.
    const char *id; // null when the element had none
    svg_e_node *node;
    // Null means the descriptor was not given. fits then skips that test, except for the family,
    // without which a record matches no search.
    const svg_an *family, *size, *stretch, *style, *variant, *weight;
};

namespace
{

// Attribute indexes of the font-face descriptors.
constexpr int kFamily = SVG_A_FACE_FAMILY, kSize = SVG_A_FACE_SIZE, kStretch = SVG_A_FACE_STRETCH,
              kStyle = SVG_A_FACE_STYLE, kVariant = SVG_A_FACE_VARIANT, kWeight = SVG_A_FACE_WEIGHT;

// The keywords a description writes; others write nothing.
constexpr int kNamed[] = {
    SVG_KW_100,
    SVG_KW_200,
    SVG_KW_300,
    SVG_KW_400,
    SVG_KW_500,
    SVG_KW_600,
    SVG_KW_700,
    SVG_KW_800,
    SVG_KW_900,
    SVG_KW_CONDENSED,
    SVG_KW_CURSIVE,
    SVG_KW_EXPANDED,
    SVG_KW_EXTRA_CONDENSED,
    SVG_KW_EXTRA_EXPANDED,
    SVG_KW_FANTASY,
    SVG_KW_ITALIC,
    SVG_KW_MONOSPACE,
    SVG_KW_NORMAL,
    SVG_KW_OBLIQUE,
    SVG_KW_SANS_SERIF,
    SVG_KW_SEMI_CONDENSED,
    SVG_KW_SEMI_EXPANDED,
    SVG_KW_SERIF,
    SVG_KW_SMALL_CAPS,
    SVG_KW_ULTRA_CONDENSED,
    SVG_KW_ULTRA_EXPANDED,
};

// The text table is offset by one from the codes. Searching kNamed first keeps an unlisted code
// from being used as an index; it gives an empty text instead.
const char *key_text(int code)
{
    for (int c : kNamed)
        if (c == code)
            return svg_keywords[code - 1];
    return "";
}

// Puts the two weight keywords on the numeric scale, normal as 4 and bold as 7; other codes pass
// unchanged.
int weight_code(int code)
{
    return code == SVG_KW_NORMAL ? 4 : code == SVG_KW_BOLD ? 7 : code;
}

// An entry other than SVG_KW_ALL must equal the wanted code in both passes. SVG_KW_ALL meets only
// a normal request in the strict pass and everything in the relaxed one, so a font declared for
// all styles yields to a later one that names italic outright.
bool key_match(bool relaxed, int have, int want)
{
    if (have != SVG_KW_ALL)
        return have == want;
    return relaxed || want == 4 || want == SVG_KW_NORMAL;
}

int italic(int code)
{
    return code == SVG_KW_OBLIQUE ? SVG_KW_ITALIC : code;
}

bool family_matches(const svg_font *f, const char *family, int generic)
{
    if (f->family == nullptr)
        return false;
    // A name is compared byte for byte, case included. A null name in the list matches no
    // requested name, and without a requested name only the generic codes count.
    const svg_namelist &l = f->family->u.names;
    for (int i = 0; i < l.count; ++i)
    {
        const char *name = l.names != nullptr ? l.names[i] : nullptr;
        // a list of generic families only is compared by code, also for a name
        if (family != nullptr && l.names != nullptr ? name != nullptr && strcmp(name, family) == 0
                                                    : l.codes != nullptr && l.codes[i] == generic)
            return true;
    }
    return false;
}

// A descriptor that is present must have an entry that fits; an empty list fails.
template <typename Fit> bool passes(const svg_an *v, Fit fit)
{
    if (v == nullptr)
        return true;
    for (int i = 0; i < v->u.keys.count; ++i)
        if (fit(v->u.keys.keys[i]))
            return true;
    return false;
}

bool fits(const svg_font *f, bool relaxed, const char *family, int generic, double size,
          int stretch, int style, int variant, int weight)
{
    if (!family_matches(f, family, generic))
        return false;
    // A size value whose key is not 0 sets no limit. Otherwise one listed number must agree within
    // the tolerance: 12.0000005 fits a request for 12, 12.00001 does not, and an empty list
    // rejects the font.
    if (f->size != nullptr && f->size->u.list.key == 0)
    {
        bool any = false;
        for (int i = 0; i < f->size->u.list.count && !any; ++i)
            any = fabs(f->size->u.list.nums[i] - size) < 0.000001;
        if (!any)
            return false;
    }
    if (!passes(f->stretch, [&](int k) { return key_match(relaxed, k, stretch); }))
        return false;
    // Folding oblique into italic on both sides lets either serve for the other, in the strict
    // pass too.
    if (!passes(f->style,
                [&](int k) {
                    return key_match(relaxed, k, style) ||
                           key_match(relaxed, italic(k), italic(style));
                }))
        return false;
    // Plain equality in both passes: SVG_KW_ALL has no special meaning for the variant.
    if (!passes(f->variant, [&](int k) { return k == variant; }))
        return false;
    // the relaxed pass takes any weight
    if (!relaxed &&
        !passes(f->weight, [&](int k) { return key_match(false, weight_code(k), weight); }))
        return false;
    return true;
}

// One section of the description: "_" and the entries' texts separated by ",".
void describe_keys(pdc_bstr *out, const svg_an *v, bool weights, bool skip_normal)
{
    pdc_bs_putc(out, '_');
    if (v == nullptr)
        return;
    for (int i = 0; i < v->u.keys.count; ++i)
    {
        if (i > 0)
            pdc_bs_putc(out, ',');
        // SVG_KW_BOLD is not in kNamed, so it would add no text without the conversion below. The
        // separator is already written by now, so an entry without text still leaves its comma.
        int code = v->u.keys.keys[i];
        if (weights)
            code = weight_code(code);
        if (!(skip_normal && code == SVG_KW_NORMAL))
            pdc_bs_puts(out, key_text(code));
    }
}

// Appends to whatever the buffer holds. A family "Foo" with graphno 2 and the single size 12 gives
// "Foo-2_____12": four empty keyword sections, then the size section.
void describe(const svg_parser *sp, const svg_font *f, pdc_bstr *out)
{
    if (f->family == nullptr)
        pdc_bs_puts(out, f->id != nullptr ? f->id : "*");
    else
    {
        const svg_namelist &l = f->family->u.names;
        for (int i = 0; i < l.count; ++i)
        {
            if (i > 0)
                pdc_bs_putc(out, ',');
            const char *name = l.names != nullptr ? l.names[i] : nullptr;
            pdc_bs_puts(out,
                        name != nullptr ? name : key_text(l.codes != nullptr ? l.codes[i] : 0));
        }
    }
    if (sp->graphno > 0)
    {
        char num[24];
        snprintf(num, sizeof num, "-%d", sp->graphno);
        pdc_bs_puts(out, num);
    }
    // Taken after the name and number, so that cutting back to it drops only the descriptor
    // sections.
    size_t base = pdc_bs_length(out);
    describe_keys(out, f->weight, true, false);
    describe_keys(out, f->style, false, false);
    describe_keys(out, f->stretch, false, false);
    describe_keys(out, f->variant, false, true);
    pdc_bs_putc(out, '_');
    if (f->size != nullptr && f->size->u.list.key == 0)
        for (int i = 0; i < f->size->u.list.count; ++i)
        {
            char num[40];
            snprintf(num, sizeof num, i > 0 ? ",%g" : "%g", f->size->u.list.nums[i]);
            pdc_bs_puts(out, num);
        }
    // Five characters are the bare underscores, four from describe_keys and one before the sizes.
    // Nothing was written between them, so only the name remains. A new section must change this
    // count too.
    if (pdc_bs_length(out) == base + 5)
        pdc_bs_truncate(out, base);
}

// The description for the trace, in the parser's buffer (valid until the next call).
const char *trace_description(svg_parser *sp, const svg_font *f)
{
    if (sp->font_desc == nullptr)
        sp->font_desc = pdc_bs_new(sp->pdc);
    // describe appends, so the text of the previous call has to go first.
    pdc_bs_truncate(sp->font_desc, 0);
    describe(sp, f, sp->font_desc);
    return pdc_bs_get_cptr(sp->font_desc);
}

} // namespace

// Only creates the record; svg_font_insert adds it to the search. The id is taken only if the last
// one registered belongs to this very node, so the element's id must be registered before this
// call.
svg_font *svg_font_new(svg_parser *sp, svg_e_node *node)
{
    svg_font *f = (svg_font *)pdc_calloc(sp->pdc, sizeof *f, "svg_font_new");
    f->id = sp->cur_id_node == node ? sp->cur_id : nullptr;
    f->node = node;
    return f;
}

void svg_font_fill(svg_parser *sp, svg_font *f, const svg_e_node *face)
{
    // Both arrays must keep the same order, since slot i receives the attribute at index i. A
    // descriptor missing from this face leaves the earlier value in place, so several faces can
    // add up in one record.
    const svg_an **slots[] = {&f->family, &f->size,    &f->stretch,
                              &f->style,  &f->variant, &f->weight};
    const int index[] = {kFamily, kSize, kStretch, kStyle, kVariant, kWeight};
    for (int i = 0; i < 6; ++i)
    {
        const svg_an *v = svg_node_value(face, index[i]);
        if (v != nullptr)
            *slots[i] = v;
    }
    if (sp->loglevel >= 5)
        svg_log(sp, 5, "\t\t\t[fill SVG font %d at %p: \"%a\"]\n", sp->nfonts, (void *)f->node,
                trace_description(sp, f));
}

// From here on the array owns the record and svg_fonts_free releases it. The order of insertion
// decides between fonts that fit equally well.
void svg_font_insert(svg_parser *sp, svg_font *f)
{
    pdc_grow(sp->pdc, &sp->fonts, &sp->fontcap, (size_t)sp->nfonts + 1, "svg_font_insert");
    sp->fonts[sp->nfonts++] = f;
}

// An id alone is enough here, although svg_find_font can only return a record with a family.
bool svg_font_named(const svg_font *f)
{
    return f->id != nullptr || f->family != nullptr;
}

void svg_fonts_free(svg_parser *sp)
{
    for (int i = 0; i < sp->nfonts; ++i)
        pdc_free(sp->pdc, sp->fonts[i]);
    pdc_free(sp->pdc, sp->fonts);
    // cur_font is released apart from the array, so a record must not be held in both places or it
    // would be freed twice. The nodes are not freed here.
    pdc_free(sp->pdc, sp->cur_font);
    sp->fonts = nullptr;
    sp->nfonts = sp->fontcap = 0;
    sp->cur_font = nullptr;
    if (sp->font_desc != nullptr)
        pdc_bs_delete(sp->font_desc);
    sp->font_desc = nullptr;
}

void svg_log_fonts(svg_parser *sp)
{
    if (sp->loglevel < 3 || sp->nfonts == 0)
        return;
    svg_log(sp, 3, "\t\tList of all SVG fonts:\n");
    for (int i = 0; i < sp->nfonts; ++i)
        svg_log(sp, 3, "\t\t[%d] %p: \"%a\"\n", i, (void *)sp->fonts[i]->node,
                trace_description(sp, sp->fonts[i]));
    svg_log(sp, 3, "\n");
}

// Every font is tried strictly before any is tried relaxed, so a later exact fit wins over an
// earlier loose one. The weight is compared as given with the results of weight_code, so bold has
// to arrive as 7.
svg_e_node *svg_find_font(const svg_parser *sp, const char *family, int generic, double size,
                          int stretch, int style, int variant, int weight)
{
    for (int relaxed = 0; relaxed <= 1; ++relaxed)
        for (int i = 0; i < sp->nfonts; ++i)
            if (fits(sp->fonts[i], relaxed != 0, family, generic, size, stretch, style, variant,
                     weight))
                return sp->fonts[i]->node;
    return nullptr;
}

int svg_font_count(const svg_parser *sp)
{
    return sp->nfonts;
}

// An index out of range returns null and leaves desc untouched. Otherwise the description is added
// to the end of desc, so a caller that reuses the buffer must empty it.
svg_e_node *svg_font_get(const svg_parser *sp, int i, pdc_bstr *desc)
{
    if (i < 0 || i >= sp->nfonts)
        return nullptr;
    if (desc != nullptr)
        describe(sp, sp->fonts[i], desc);
    return sp->fonts[i]->node;
}

svg_e_node *svg_first_font(const svg_parser *sp, pdc_bstr *desc)
{
    return svg_font_get(sp, 0, desc);
}
