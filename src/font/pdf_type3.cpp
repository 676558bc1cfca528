// Type 3 fonts defined by the client: the definition record, the beginning and end of a
// font and of its glyphs, the font-file tables built from the glyph list, ligatures, and the
// copies of a definition that loads with other encodings make.
#include "font/pdf_font.h"
#include "font/pdf_font_priv.h"

#include <math.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "color/pdf_cstate.h"
#include "core/pdc_hash.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_unicode.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"

#define T3_FILE "p_type3"
#define T3_MAXGLYPHS 65535 // glyph ids are 16 bits wide
// Marks a width that was not given. The "width" option accepts 0 to 1e18, so a client cannot pass
// this value by that route, and new_glyph can compare for equality.
#define T3_NOWIDTH (-1e18)
#define T3_GLYPH_STREAM_FLAGS (PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT | PDC_STREAM_INMEMORY)

// The numbers serve to carry the choice through the option parser; pdf__begin_font turns them back
// into the keyword, 5 into "Normal", and stores that text.
static constexpr pdc_keyword_entry pdf_fontstretch_keylist[] = {
    {"UltraCondensed", 1}, {"ExtraCondensed", 2}, {"Condensed", 3},    {"SemiCondensed", 4},
    {"Normal", 5},         {"SemiExpanded", 6},   {"Expanded", 7},     {"ExtraExpanded", 8},
    {"UltraExpanded", 9},  {nullptr, 0}};

static constexpr pdc_keyword_entry pdf_fontweight_keylist[] = {
    {"thin", 100},     {"extralight", 200}, {"light", 300},     {"normal", 400}, {"medium", 500},
    {"semibold", 600}, {"bold", 700},       {"extrabold", 800}, {"black", 900},  {nullptr, 0}};

static constexpr pdc_option_def pdf_begin_font_options[] = {
    {"colorized", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"widthsonly", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"familyname", pdc_stringlist, PDC_OPTF_PDF15, 1, 1, 1.0, 128.0, nullptr, 0},
    {"stretch", pdc_keywordlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, pdf_fontstretch_keylist, 0},
    {"weight", pdc_keywordlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, pdf_fontweight_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_begin_font_options));

static constexpr pdc_option_def pdf_begin_glyph_options[] = {
    {"code", pdc_integerlist, 0, 1, 1, 0.0, 255.0, nullptr, 0},
    {"width", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"boundingbox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},
    {"glyphname", pdc_stringlist, 0, 0, 1, 0.0, 127.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_begin_glyph_options));

// ---- the definition record ------------------------------------------------------------------

static void init_ligat(void *item)
{
    // An item is pushed before its text is attached, so until then `utf16` is null and not a stray
    // pointer.
    memset(item, 0, sizeof(pdf_ligat));
}

static void release_ligat(void *context, void *item)
{
    // Each ligature owns its text. The context is the core pointer that was given to pdc_vtr_new.
    pdf_ligat *lig = static_cast<pdf_ligat *>(item);
    pdc_free(static_cast<pdc_core *>(context), lig->utf16);
    lig->utf16 = nullptr;
}

// Bytewise over the shorter length; on a tie the shorter sequence first.
static int pdf_ligat_compare(const void *a, const void *b)
{
    const pdf_ligat *la = static_cast<const pdf_ligat *>(a);
    const pdf_ligat *lb = static_cast<const pdf_ligat *>(b);
    // The units are stored high byte first, so bytewise order is also the order of the UTF-16
    // units. A prefix sorts before the longer text: "ff" (4 bytes) against "ffi" (6 bytes) gives 4
    // - 6 = -2. pdf_add_t3font_ligature depends on both properties.
    int n = la->len < lb->len ? la->len : lb->len;
    int c = memcmp(la->utf16, lb->utf16, static_cast<size_t>(n));
    if (c != 0)
        return c;
    return la->len - lb->len;
}

static constexpr pdc_ced pdf_ligat_ced = {sizeof(pdf_ligat), init_ligat, release_ligat,
                                          pdf_ligat_compare};
static constexpr pdc_vtr_parms pdf_ligat_parms = {0, 16, 10};

static void init_t3font(PDF *p, pdf_t3font *t3, int capacity)
{
    memset(t3, 0, sizeof *t3);
    t3->svghandle = -1;
    t3->svgmissing = 0;
    // In these fields -1 stands for "none", since 0 is a valid glyph index.
    t3->curglyph = -1;
    t3->charprocs_id = -1;
    t3->res_id = -1;
    t3->stretch = "Normal";
    t3->weight = 400;
    for (int &c : t3->copies)
        c = -1;
    // The record is complete except for the glyph array at this point, with numglyphs at 0, so it
    // can be cleaned up if the allocation raises an error. The capacity is entered after the array
    // exists.
    t3->glyphs = static_cast<pdf_t3glyph *>(pdc_calloc(
        p->pdc, pdc_mul_size(p->pdc, static_cast<size_t>(capacity), sizeof(pdf_t3glyph),
                             "pdf_init_t3font"),
        "pdf_init_t3font"));
    t3->capacity = capacity;
}

void pdf_cleanup_t3font(PDF *p, pdf_t3font *t3)
{
    // Releases what the record holds, not the record itself. The glyph names go with it, and the
    // font's glyphnames table shares these strings, so it must not be read afterwards.
    if (t3 == nullptr)
        return;
    if (t3->glyphs != nullptr)
    {
        for (int i = 0; i < t3->numglyphs; ++i)
        {
            pdc_free(p->pdc, t3->glyphs[i].name);
            pdc_free(p->pdc, t3->glyphs[i].unicode);
        }
        pdc_free(p->pdc, t3->glyphs);
        t3->glyphs = nullptr;
    }
    t3->numglyphs = 0;
    pdc_vtr_delete(t3->ligatures);
    t3->ligatures = nullptr;
    pdf_delete_t3font_index(p, t3);
}

void pdf_register_t3font_copy(pdf_font *font, int slot)
{
    // The font that owns the definition is not entered in its own list, and a full list is left as
    // it is. pdf_find_t3font refuses a further copy before that limit is passed.
    pdf_t3font *t3 = font->t3font;
    if (t3 == nullptr || (font->owned & PDF_OWN_T3FONT) || t3->numcopies >= PDF_T3_MAXCOPIES)
        return;
    t3->copies[t3->numcopies++] = slot;
}

void pdf_mark_t3font_transparency(PDF *p, int slot)
{
    pdf_font *font = pdf_get_font(p, slot);
    font->propflags |= PDF_PROP_TRANSPARENCY;
    // copies made before the glyph was drawn (metrics first, outlines later) share it
    pdf_t3font *t3 = font->t3font;
    for (int i = 0; t3 != nullptr && i < t3->numcopies; ++i)
    {
        // The slot number alone proves nothing, as the copy may be gone and its slot in use by
        // another font. Sharing the same definition record is the test.
        int c = t3->copies[i];
        if (c >= 0 && c < p->fonts_number && pdf_get_font(p, c)->t3font == t3)
            pdf_get_font(p, c)->propflags |= PDF_PROP_TRANSPARENCY;
    }
}

// The font content state on top of the stack, else 1926 with `line`.
static pdf_ppt *font_ppt(PDF *p, int line)
{
    const pdf_state_info *si = p->pdf_state_info_stack != nullptr
                                   ? pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack)
                                   : nullptr;
    // Three things must hold: a state is on the stack, it belongs to a font definition, and it has
    // a content state. `line` is just the number shown in the message.
    if (si == nullptr || si->scope != pdf_state_font || si->ppt == nullptr)
    {
        pdc_error(p->pdc, 1926, T3_FILE, pdc_errprintf(p->pdc, "%d", line), nullptr, nullptr);
        return nullptr;
    }
    return si->ppt;
}

// The font whose definition the current font content state holds.
static pdf_font *current_t3font(PDF *p, int line)
{
    pdf_ppt *ppt = font_ppt(p, line);
    if (ppt == nullptr)
        return nullptr;
    // The owner is a font slot and is checked against the table before it is used. A failure here
    // reports `line + 1`, which tells it from one in font_ppt: 30 there, 31 here.
    pdf_font *font = ppt->owner >= 0 && ppt->owner < p->fonts_number ? pdf_get_font(p, ppt->owner)
                                                                      : nullptr;
    if (font == nullptr || font->t3font == nullptr)
    {
        pdc_error(p->pdc, 1926, T3_FILE, pdc_errprintf(p->pdc, "%d", line + 1), nullptr, nullptr);
        return nullptr;
    }
    return font;
}

pdc_bool pdf_get_t3font_colorized(PDF *p)
{
    pdf_font *font = current_t3font(p, 30);
    return font != nullptr && font->t3font->colorized;
}

static bool glyph_is_used(const pdf_font *font, int gid)
{
    // One bit a glyph, lowest bit first: glyph 10 is bit 2 of byte 1. A font without the bit array
    // has no used glyphs.
    return font->usedglyphs != nullptr && gid >= 0 && gid < font->ft.numglyphs &&
           ((font->usedglyphs[gid / 8] >> (gid % 8)) & 1);
}

// The used-glyph bits of a font, glyph 0 in them.
static void new_used_glyphs(PDF *p, pdf_font *font)
{
    // Enough for the bits 0 to numglyphs - 1 and at least one byte: 256 glyphs give 33 bytes.
    // pdf__begin_font uses the same formula when it merges the bits of the copies.
    size_t n = static_cast<size_t>(font->ft.numglyphs) / 8 + 1;
    font->usedglyphs = static_cast<pdc_byte *>(pdc_calloc(p->pdc, n, "pdf_init_font_subset"));
    // Without this flag the cleanup would not know that the array belongs to this font.
    font->owned |= PDF_OWN_USEDGLYPHS;
    font->usedglyphs[0] = 1;
    font->numusedglyphs = 1;
    pdf_drop_lean_tables(font); // the used marks of its lean tables are gone
}

// ---- beginning and ending a font ------------------------------------------------------------

static void enter_font(PDF *p, int slot, pdf_t3font *t3)
{
    pdc_core *pdc = p->pdc;
    // Takes back the message prefix that pdf__begin_font pushed; both of its successful paths end
    // here.
    pdc_pop_errmsg(pdc);
    // glyph procedures are objects of their own: the page's content section is closed first
    t3->suspended = 0;
    // The section is closed only when it has begun, and `suspended` records that, so that
    // pdf__end_font reopens what was closed here and nothing else.
    if (pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p))
    {
        pdf_end_contents_section(p);
        t3->suspended = 1;
    }
    // Content state first, then scope; pdf__end_font undoes them in the reverse order.
    pdf_push_font_ppt(p, slot);
    pdf_push_state(p, pdf_state_font);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin font %d]\n", slot);
}

// A definition has a pass number: 0 when metrics and outlines come together, 1 for metrics only
// ("widthsonly"), 2 when the same name is begun again to supply the outlines. In that last case
// the matrix and the options of the call are not read; those of the first pass stay in force.
void pdf__begin_font(PDF *p, const char *fontname, double a, double b, double c, double d,
                     double e, double f, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (fontname == nullptr || *fontname == 0)
    {
        pdc_error(pdc, 1100, "fontname", nullptr, nullptr, nullptr);
        return;
    }
    // a path keeps the page's content stream open, and glyph objects would land inside it
    if (pdf_get_state(p) == pdf_state_path)
    {
        pdc_error(pdc, PDF_E_DOC_SCOPE, pdf_current_scope_name(p),
                  pdf_scope_hint(p, ~pdf_state_path & ~pdf_state_object), nullptr, nullptr);
        return;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tBegin of Type3 font \"%s\"\n", fontname);
    pdc_push_errmsg(pdc, PDF_E_FONT_TYPE3_PREFIX, fontname, nullptr, nullptr, nullptr);

    int defined = pdf_find_t3_parent(p, fontname);
    if (defined >= 0)
    {
        pdf_font *old = pdf_get_font(p, defined);
        pdf_t3font *t3 = old->t3font;
        // A second definition of a name is allowed once, after a metrics pass. The pass then
        // becomes 2, so a third attempt fails here as well.
        if (t3->pass != 1)
        {
            pdc_error(pdc, PDF_E_FONT_ALREADY_EXISTS, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // the outline pass: what text used through the copies is what gets outlines
        pdc_logg_cond(pdc, 1, trc_font, "\tType3 font [%d] with metrics definition found\n", defined);
        t3->pass = 2;
        // Copies share the parent's glyph list, so their bit arrays have the same length and can
        // be merged byte by byte.
        size_t nbytes = static_cast<size_t>(old->ft.numglyphs) / 8 + 1;
        for (int k = 0; k < t3->numcopies; ++k)
        {
            int cs = t3->copies[k];
            pdf_font *copy = cs >= 0 && cs < p->fonts_number ? pdf_get_font(p, cs) : nullptr;
            // a closed copy's slot may hold another font by now
            if (copy == nullptr || !(copy->usage & PDF_FONT_INUSE) || copy->t3font != t3 ||
                copy->usedglyphs == nullptr)
                continue;
            // Text marks glyphs in the copy it was shown with. The union must exist before the
            // first glyph begins, because pdf_begin_glyph_internal asks the parent's bits whether
            // to write a procedure.
            for (size_t i = 0; i < nbytes; ++i)
                old->usedglyphs[i] |= copy->usedglyphs[i];
        }
        enter_font(p, defined, t3);
        return;
    }

    const char *names[] = {"a", "b", "c", "d", "e", "f"};
    double m[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i)
        pdc_check_number(pdc, names[i], m[i]);
    // A matrix without an inverse is refused: 0.001 0 0 0 has the determinant 0. end_glyph_proc
    // inverts the matrix to get from the em square to glyph coordinates.
    if (a * d - b * c == 0)
    {
        pdc_error(pdc, 1114,
                  pdc_errprintf(pdc, "%f %f %f %f %f %f", a, b, c, d, e, f), nullptr, nullptr,
                  nullptr);
        return;
    }
    // widths are a glyph's advance times 1000 a: a font without it has no widths
    pdc_check_number_zero(pdc, "a", a);

    // The defaults are those of a plain font, weight 400 and stretch 5 ("Normal"). An option that
    // is left out does not touch its variable.
    int colorized = 0, widthsonly = 0, weight = 400, stretch = 5;
    const char *familyname = nullptr;
    if (optlist != nullptr && *optlist)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_begin_font_options, pdc_true);
        pdc_get_optvalues("colorized", r, &colorized, nullptr);
        pdc_get_optvalues("widthsonly", r, &widthsonly, nullptr);
        pdc_get_optvalues("weight", r, &weight, nullptr);
        pdc_get_optvalues("stretch", r, &stretch, nullptr);
        char **strings = nullptr;
        if (pdc_get_optvalues("familyname", r, nullptr, &strings) > 0)
            familyname = strings[0];
    }

    pdf_font_options fo;
    pdf_init_font_options(p, &fo);
    // The glyph procedures are written into the document in any case, so the font counts as
    // embedded.
    fo.embedding = 1;
    pdf_font tmp;
    memset(&tmp, 0, sizeof tmp);
    // Both are read after a possible longjmp. Locals without volatile that changed since setjmp
    // would have undefined values there.
    pdf_font *volatile tmpp = &tmp;
    volatile int slot = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_init_font(p, &tmp, &fo);
        tmp.apiname = pdc_strdup(pdc, fontname);
        tmp.ft.m.type = fnt_Type3;
        // glyphs of their own: no standard Latin character set
        tmp.ft.m.flags = FNT_SYMBOL;
        tmp.ft.enc = pdc_builtin;
        tmp.ft.outenc = pdc_builtin;
        tmp.ft.embedded = 1;
        for (int i = 0; i < 6; ++i)
            tmp.ft.matrix[i] = m[i];
        tmp.t3font = static_cast<pdf_t3font *>(pdc_calloc(pdc, sizeof(pdf_t3font), "pdf__begin_font"));
        // Set right after the allocation, so that from here on pdf_cleanup_font knows the record
        // belongs to this font.
        tmp.owned |= PDF_OWN_T3FONT;
        init_t3font(p, tmp.t3font, 256);
        tmp.t3font->colorized = colorized;
        tmp.t3font->weight = weight;
        tmp.t3font->stretch = pdc_get_keyword(stretch, pdf_fontstretch_keylist);
        tmp.ft.name = pdc_strdup(pdc, fontname);
        tmp.ft.m.name = pdc_strdup(pdc, fontname);
        tmp.ft.familyname = pdc_strdup(pdc, familyname != nullptr ? familyname : "");
        tmp.ft.weight = weight;
        // The font moves into the table here. From then on `tmp` shares its pointers with the
        // entry, which is why the handler below cleans `tmp` up only while `slot` is still -1.
        slot = pdf_insert_font(p, &tmp);
        pdf_index_t3_parent(p, slot);
    }
    if (pdc_catch_intern(pdc))
    {
        if (slot == -1)
            pdf_cleanup_font(p, tmpp);
        pdc_rethrow(pdc);
    }
    // Taken from the font table, since `tmp` no longer speaks for the font.
    pdf_t3font *t3 = pdf_get_font(p, slot)->t3font;
    if (widthsonly)
    {
        // Otherwise the pass stays 0 from the cleared record, and glyph procedures are written at
        // once.
        t3->pass = 1;
        pdc_logg_cond(pdc, 2, trc_font, "\t\tonly for metrics definition\n");
    }
    enter_font(p, slot, t3);
}

// The Unicode value of glyph `gid`: its single code point, a Private Use Area value for a
// ligature (recorded for text conversion) or a glyph without value, 0 for glyph 0 without
// one. Gives a glyph that has a Unicode text but no name its generated name.
static int get_t3glyph_unicode(PDF *p, pdf_font *font, int gid)
{
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = font->t3font;
    pdf_t3glyph *g = &t3->glyphs[gid];
    // No text was given, so the glyph name has to supply the value: "A" leads to U+0041. A name
    // without a known value leads to a Private Use Area value, except for glyph 0.
    if (*g->unicode == 0)
    {
        int uv = *g->name ? pdc_glyphname2utf32(pdc, g->name) : 0;
        if (uv > 0)
            return uv;
        return gid == 0 ? 0 : fnt_get_next_pua(&font->ft);
    }
    // Glyph 5 gets "G5" or, if a glyph of that name exists, "G5.1", "G5.2" and so on until a name
    // is free.
    if (*g->name == 0)
    {
        // a name of the client's may look like a generated one: glyph names stay unique
        const char *gen = gid == 0 ? ".notdef" : pdc_errprintf(pdc, "G%d", gid);
        int buf[16], *ids = nullptr;
        for (int k = 1; pdf_t3font_candidates_tmp(p, t3, -1, gen, nullptr, buf, &ids) > 0; ++k)
            gen = pdc_errprintf(pdc, "G%d.%d", gid, k);
        char *name = pdc_strdup(pdc, gen);
        pdc_free(pdc, g->name);
        g->name = name;
        // The new name is entered at once, so the search for the next glyph's generated name takes
        // it into account.
        pdf_t3font_index_named(p, t3, gid);
    }
    // As many units as bytes are enough: a UTF-8 sequence of one to three bytes gives one UTF-16
    // unit, one of four bytes gives two.
    size_t len = strlen(g->unicode);
    pdc_utf16 *units = static_cast<pdc_utf16 *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, len + 1, sizeof(pdc_utf16), "pdf_get_t3glyph_unicode"),
                       "pdf_get_t3glyph_unicode", nullptr, nullptr));
    const pdc_utf8 *src = reinterpret_cast<const pdc_utf8 *>(g->unicode);
    pdc_utf16 *dst = units;
    pdc_cvt_utf8_to_utf16(&src, src + len, &dst, units + len);
    int nunits = static_cast<int>(dst - units);
    // At most eight units are looked at. pdc_char16_to_char32 moves `i` along over a surrogate
    // pair, so a pair counts as one code point.
    int cps[8], ncp = 0;
    for (int i = 0; i < nunits && i < 8 && ncp < 8; ++i)
    {
        int cp = pdc_char16_to_char32(pdc, units, &i, nunits < 8 ? nunits : 8, pdc_false);
        if (cp >= 0)
            cps[ncp++] = cp;
    }
    // One code point is the glyph's own value, even if it took two units. Text that yields no code
    // point gives 0.
    if (ncp <= 1)
    {
        pdc_free_tmp(pdc, units);
        return ncp == 1 ? cps[0] : 0;
    }
    // Several code points, such as the three of "ffi", cannot be one Unicode value. The glyph gets
    // a private one, and the real text is kept as a ligature record.
    int uv = fnt_get_next_pua(&font->ft);
    if (pdc_logg_is_enabled(pdc, 3, trc_font))
    {
        pdc_logg(pdc, "\t\tGID%4d: U+%04X:", gid, uv);
        for (int i = 0; i < ncp; ++i)
            pdc_logg(pdc, " U+%04X", cps[i]);
        pdc_logg(pdc, " \"%s\"\n", g->name);
    }
    if (t3->ligatures == nullptr)
        t3->ligatures = pdc_vtr_new(pdc, &pdf_ligat_ced, pdc, &pdf_ligat_parms);
    // Comes before `be` is allocated, so an error raised here leaves nothing behind.
    pdc_try_room(pdc);
    pdc_byte *be = static_cast<pdc_byte *>(pdc_malloc(pdc, static_cast<size_t>(nunits) * 2, "pdf_new_t3font_ligature"));
    // Stored high byte first, the form in which pdf_add_t3font_ligature compares the text: U+0066
    // becomes 00 66.
    for (int i = 0; i < nunits; ++i)
    {
        be[2 * i] = static_cast<pdc_byte>(units[i] >> 8);
        be[2 * i + 1] = static_cast<pdc_byte>(units[i] & 0xFF);
    }
    pdc_free_tmp(pdc, units);
    pdf_ligat *lig = nullptr;
    // Until the record takes it over, `be` has no owner; if the push raises an error the handler
    // frees it and passes the error on.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        lig = pdc_vtr_push<pdf_ligat>(t3->ligatures);
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, be);
        pdc_rethrow(pdc);
    }
    lig->utf16 = be;
    // In bytes, not characters: "ffi" has the length 6.
    lig->len = nunits * 2;
    lig->gid = gid;
    return uv;
}

// Puts the glyph that is to be glyph 0 (".notdef") at position 0, creating it when needed.
static void place_notdef(PDF *p, pdf_font *font)
{
    // Glyph ids are positions in the list, so this must run before build_font_tables fixes widths,
    // codes and names by position.
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = font->t3font;
    if (t3->numglyphs > 0 && strcmp(t3->glyphs[0].name, ".notdef") == 0)
        return;
    int move = -1, candidate = -1;
    for (int i = 0; i < t3->numglyphs; ++i)
    {
        if (strcmp(t3->glyphs[i].name, ".notdef") == 0)
        {
            move = i;
            break;
        }
        // The first glyph without a Unicode text is the second choice, as it is the least likely
        // to stand for a character.
        if (candidate == -1 && *t3->glyphs[i].unicode == 0)
            candidate = i;
    }
    if (move == -1)
    {
        pdc_warning(pdc, PDF_E_FONT_GLYPH_CHARACTER_NOTDEF, nullptr, nullptr, nullptr, nullptr);
        // A font's only glyph is not turned into glyph 0, since it would then be out of reach for
        // text.
        if (t3->numglyphs == 1 || candidate == -1)
        {
            pdc_logg_cond(pdc, 2, trc_font, "\t\".notdef\" glyph will be created\n");
            // The new glyph takes the width and box of the first one. The values are passed as
            // arguments, so they are read before the call can move the glyph array.
            const pdf_t3glyph *g0 = t3->numglyphs > 0 ? &t3->glyphs[0] : nullptr;
            pdf_begin_glyph_internal(p, ".notdef", nullptr, -1, g0 ? g0->width : 0,
                                     g0 ? g0->llx : 0, g0 ? g0->lly : 0, g0 ? g0->urx : 0,
                                     g0 ? g0->ury : 0, pdc_true);
            // Ended at once, so its procedure draws nothing. The new glyph is the last in the
            // list.
            pdf__end_glyph(p);
            move = t3->numglyphs - 1;
        }
        else
            move = candidate;
    }
    // Covers position 0 too, which occurs when the list was empty and the created glyph is already
    // in place.
    if (move <= 0)
        return;
    pdc_logg_cond(pdc, 2, trc_font, "\tGlyph 0 and %d will be exchanged\n", move);
    pdf_t3glyph g0 = t3->glyphs[0];
    pdf_t3glyph gm = t3->glyphs[move];
    t3->glyphs[0] = gm;
    t3->glyphs[move] = g0;
    // Codes stay with the positions, so automatic codes keep counting from 0; a code the
    // client gave glyph 0 stays with that glyph.
    if (g0.code == 0 || g0.code == -1)
    {
        // Example: glyph 0 is "A" with code 0 and ".notdef" stands at 3 with code 3. After the
        // exchange ".notdef" has code 0 and "A", now at 3, has code 3. Had "A" been given code 65,
        // both glyphs would keep their own codes.
        t3->glyphs[0].code = 0;
        t3->glyphs[move].code = gm.code;
    }
}

// The font-file tables of the glyph list: widths, names, codes and Unicode values.
static void build_font_tables(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = font->t3font;
    fnt_font *ft = &font->ft;
    // Set first, because the arrays below and the used-glyph bits are sized by it.
    ft->numglyphs = t3->numglyphs;
    // glyphs have moved
    pdf_t3font_index_stale(t3);
    pdf_drop_lean_tables(font);
    fnt_alloc_arrays(ft, FNT_GID2WIDTH | FNT_GID2UNICODE | FNT_UNICODE2GID | FNT_INTERVALS |
                             FNT_GLYPHNAMES | FNT_GID2CODE | FNT_CODE2GID);
    for (int i = 0; i < t3->numglyphs; ++i)
    {
        pdf_t3glyph *g = &t3->glyphs[i];
        // Must come before the name is entered in the table below, as it may replace g->name with
        // a generated one.
        int uv = get_t3glyph_unicode(p, font, i);
        fnt_set_code_unicode(ft, i, uv);
        // Marks the value as taken, also when the client chose a private value itself.
        if (fnt_is_pua(uv))
            fnt_set_pua_used(ft, uv);
        fnt_add_unicode_interval(ft, uv, static_cast<pdc_ushort>(i), pdc_true);
        ft->glyphnames[i] = g->name; // the definition keeps the text
        // a glyph without code is reached through its Unicode value only
        if (g->code >= 0 && g->code <= 255)
        {
            ft->gid2code[i] = static_cast<pdc_byte>(g->code);
            ft->code2gid[g->code] = static_cast<pdc_ushort>(i);
        }
        // Rounded to a whole number and held within the 16 bits of the table: 499.6 becomes 500, a
        // negative width 0, and 70000 becomes 65535.
        double w = floor(g->textwidth + 0.5);
        ft->gid2width[i] = static_cast<pdc_ushort>(w < 0 ? 0 : w > 65535 ? 65535 : w);
    }
    fnt_check_unicode_intervals(ft);
    fnt_sort_kernpairs(ft);
    // Follows the final glyph count. Exchanging glyphs or adding one after this would leave the
    // bits out of step with the list.
    new_used_glyphs(p, font);
    // one byte a code, and the glyphs text output looks for (space, period)
    pdf_finish_font_setup(p, font);
    if (pdc_logg_is_enabled(pdc, 2, trc_font))
        fnt_dump_font_mappings(ft);
    // Sorted once, after the loop has recorded them all; the lookup relies on the order.
    if (t3->ligatures != nullptr)
        pdc_vtr_sort(t3->ligatures, pdf_ligat_compare);
}

// Grows the bounding box `bb` (llx lly urx ury) to hold `box`.
static void widen_bbox(double *bb, const pdc_rectangle *box)
{
    if (box->llx < bb[0])
        bb[0] = box->llx;
    if (box->lly < bb[1])
        bb[1] = box->lly;
    if (box->urx > bb[2])
        bb[2] = box->urx;
    if (box->ury > bb[3])
        bb[3] = box->ury;
}

// Opens the stream of a glyph procedure as object `objid` (0 a new one) and writes its d1
// operator with `box`, which the font's bounding box grows to hold.
static void open_glyph_stream(PDF *p, pdf_font *font, pdf_t3glyph *g, int objid,
                              const pdc_rectangle *box)
{
    pdc_output *out = p->out;
    // The operator for the width must open a glyph procedure. That is why the stream is begun
    // here, with the box already known, and the drawing follows.
    g->charproc_id = pdc_begin_stream_dict(out, objid, 0, T3_GLYPH_STREAM_FLAGS);
    pdc_begin_stream_data(out);
    pdc_printf(out, "%f 0 %f %f %f %f d1\n", g->width, box->llx, box->lly, box->urx, box->ury);
    widen_bbox(font->ft.bbox, box);
    // in the outline pass the copies text was shown with are the fonts written
    pdf_t3font *t3 = font->t3font;
    for (int k = 0; k < t3->numcopies; ++k)
    {
        int cs = t3->copies[k];
        pdf_font *copy = cs >= 0 && cs < p->fonts_number ? pdf_get_font(p, cs) : nullptr;
        // a closed copy's slot may hold another font by now
        if (copy != nullptr && copy != font && (copy->usage & PDF_FONT_INUSE) && copy->t3font == t3)
            widen_bbox(copy->ft.bbox, box);
    }
}

// Begins the procedure of glyph `gid`. A shape glyph whose client gave no box is collected
// until it ends: a renderer takes an empty d1 box for an empty glyph, so the box of the
// drawing goes there.
static void begin_glyph_proc(PDF *p, pdf_font *font, int gid)
{
    // Three ways to begin: a colorized glyph gets d0, which has no box; a shape glyph with a box
    // gets its d1 directly; a shape glyph without one is captured, and end_glyph_proc writes it.
    pdc_output *out = p->out;
    pdf_t3font *t3 = font->t3font;
    pdf_t3glyph *g = &t3->glyphs[gid];
    pdf_ppt *ppt = pdf_current_ppt(p);
    // Cleared for every glyph, because end_glyph_proc tells a captured procedure from a directly
    // written one by this field.
    ppt->inktrack = 0;
    if (t3->colorized)
    {
        g->charproc_id = pdc_begin_stream_dict(out, 0, 0, T3_GLYPH_STREAM_FLAGS);
        pdc_begin_stream_data(out);
        pdc_printf(out, "%f 0 d0\n", g->width);
        return;
    }
    pdc_rectangle box = {g->llx, g->lly, g->urx, g->ury};
    if (!pdc_rect_isnull(&box))
    {
        open_glyph_stream(p, font, g, 0, &box);
        return;
    }
    // The object number is reserved now, so the glyph counts as having a procedure while its
    // stream is not yet open. open_glyph_stream then uses that number.
    pdc_begin_capture(out);
    g->charproc_id = pdc_alloc_id(out);
    pdf_ink_begin(ppt);
}

// Ends the procedure of glyph `gid`; a collected one now gets its stream, its d1 box that of
// its drawing.
static void end_glyph_proc(PDF *p, pdf_font *font, int gid)
{
    pdc_output *out = p->out;
    pdf_ppt *ppt = pdf_current_ppt(p);
    // The stream was opened at the beginning and has received the drawing directly; closing it is
    // all that is left.
    if (!ppt->inktrack)
    {
        pdc_end_stream_object(out, nullptr);
        return;
    }
    pdc_rectangle box;
    if (!pdf_ink_end(ppt, &box))
    {
        // text reaches where no path went: an em on every side of the em square holds
        // what a glyph of sensible size draws
        const double *fm = font->ft.matrix;
        // The font matrix leads from glyph to text space, and its inverse brings the widened em
        // square back. With a = d = 0.001 the range -1 to 2 becomes -1000 to 2000 in glyph units.
        pdc_matrix m = {fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]}, inv;
        pdc_invert_matrix(p->pdc, &inv, &m);
        pdc_rectangle em = {-1, -1, 2, 2}, r;
        pdc_rect_transform_into(&inv, &em, &r);
        // Two opposite corners are enough, since `r` is already an upright rectangle; they extend
        // what the paths gave and do not replace it.
        pdc_rect_add_xy(&box, r.llx, r.lly);
        pdc_rect_add_xy(&box, r.urx, r.ury);
    }
    size_t len = 0;
    // The data belongs to the capture, so pdc_end_capture comes after it has been written to the
    // stream.
    const pdc_byte *data = pdc_capture_data(out, &len);
    pdf_t3glyph *g = &font->t3font->glyphs[gid];
    open_glyph_stream(p, font, g, g->charproc_id, &box);
    pdc_write(out, data, len);
    pdc_end_stream_object(out, nullptr);
    pdc_end_capture(out);
}

// The CharProcs dictionary and the resources of the glyph procedures. Raises 2546.
static void write_charprocs(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_t3font *t3 = font->t3font;
    // glyph 0 is not shown by text: one defined in the metrics pass only gets an empty
    // procedure instead of failing the font
    if (t3->pass == 2 && t3->numglyphs > 0 && t3->glyphs[0].charproc_id == -1)
    {
        begin_glyph_proc(p, font, 0);
        end_glyph_proc(p, font, 0);
    }
    // A glyph that text has used must have a procedure by now. Unused glyphs may lack one and are
    // simply left out of the dictionary below.
    for (int i = 0; i < t3->numglyphs; ++i)
        if (t3->glyphs[i].charproc_id == -1 && glyph_is_used(font, i))
        {
            pdc_error(pdc, PDF_E_FONT_OUTLINES_GLYPH_NOT, t3->glyphs[i].name, nullptr, nullptr,
                      nullptr);
            return;
        }
    // The dictionary is an object of its own and goes to the output channel set here;
    // pdc_channel_pop below returns to the earlier one.
    pdf_reset_output_channel(p);
    t3->charprocs_id = pdc_alloc_id(out);
    pdc_begin_obj(out, t3->charprocs_id);
    pdc_puts(out, "<<");
    for (int i = 0; i < t3->numglyphs; ++i)
    {
        if (t3->glyphs[i].charproc_id == -1)
            continue;
        pdf_put_pdfname(p, t3->glyphs[i].name);
        pdc_printf(out, " %ld 0 R", static_cast<long>(t3->glyphs[i].charproc_id));
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    // Written after the last glyph procedure, and before pdf__end_font drops the content state.
    t3->res_id = pdf_write_resource_dict(p, 0, nullptr);
    pdc_channel_pop(out);
    if (p->flush & 2)
        pdc_flush_stream(out);
}

void pdf__end_font(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_ppt *ppt = font_ppt(p, 643);
    if (ppt == nullptr)
        return;
    // Read early, because the content state that holds it is popped before the closing log line.
    int slot = ppt->owner;
    pdf_font *font = current_t3font(p, 643);
    pdf_t3font *t3 = font->t3font;
    pdc_push_errmsg(pdc, PDF_E_FONT_TYPE3_PREFIX, font->apiname, nullptr, nullptr, nullptr);
    // The outline pass leaves list and tables alone: the copies share them, and text already shown
    // refers to their glyph ids and codes. In the other passes ".notdef" has to be in place before
    // the tables are built.
    if (t3->pass != 2)
    {
        place_notdef(p, font);
        build_font_tables(p, font);
        // glyphs moved and got names
        pdf_t3font_index_stale(t3);
    }
    // After a metrics pass there are no procedures to write; they follow when the font is begun
    // again.
    if (t3->pass != 1)
        write_charprocs(p, font);
    // The page's content section is reopened only after scope and content state are those of the
    // page again.
    pdf_pop_state(p);
    pdf_pop_ppt(p);
    if (t3->suspended)
        pdf_begin_contents_section(p);
    t3->suspended = 0;
    pdc_logg_cond(pdc, 1, trc_font, "\tEnd of Type3 font \"%s\"\n", font->apiname);
    pdc_pop_errmsg(pdc);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End font %d]\n", slot);
}

// ---- glyphs ------------------------------------------------------------------------------

static void free_tmp(pdc_core *pdc, void *mem)
{
    // Lets the caller release its working values without asking which of them were needed.
    if (mem != nullptr)
        pdc_free_tmp(pdc, mem);
}

// Working values of one glyph begin.
struct t3_begin
{
    const char *name;    // as given
    const char *unicode; // as given (UTF-8)
    char *newname;       // replacement name (temporary), or null
    char *newunicode;    // replacement Unicode text (temporary), or null
    pdc_utf16 *units;    // the Unicode text as UTF-16 (temporary)
    // Stays 0 for a glyph without Unicode text; match_glyph then has nothing to build a
    // replacement name from.
    int nunits;
    // The code asked for or the automatic one; -1 for none.
    int code;
};

// The checks of a glyph against the glyphs defined so far: the index of a glyph found again,
// -1 for a new glyph, -2 with the error stored. Without `raise` duplicate names and Unicode
// texts are replaced where possible, with a warning.
static int match_glyph(PDF *p, pdf_font *font, t3_begin *gb, pdc_bool raise, bool tracing,
                       const int *cand, int ncand)
{
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = font->t3font;
    const char *name = gb->name;
    const char *uni = gb->unicode;
    for (int k = 0; k < ncand; ++k)
    {
        int i = cand[k];
        const pdf_t3glyph *g = &t3->glyphs[i];
        // A glyph carries the pass in which it was last begun. If that is not the current one, the
        // match is the same glyph coming back for its outline; if it is, the match is a duplicate.
        bool other_pass = g->pass != t3->pass;
        bool same_name = *name && strcmp(name, g->name) == 0;
        bool same_uni = *uni && strcmp(uni, g->unicode) == 0;
        int dup = 0; // 2542 or 2593 to handle below
        // A shared code outranks name and text. Within one pass it is an error without a
        // replacement, as a code can lead to one glyph only.
        if (gb->code != -1 && gb->code == g->code)
        {
            if (other_pass)
                return i;
            pdc_set_errmsg(pdc, PDF_E_FONT_CODE_ALREADY_DEFINED, pdc_errprintf(pdc, "%d", gb->code),
                           pdc_errprintf(pdc, "%d", i), nullptr, nullptr);
            return -2;
        }
        else if (!*uni)
        {
            if (!same_name)
                continue;
            if (other_pass)
                return i;
            dup = PDF_E_FONT_GLYPH_NAME_ALREADY;
        }
        else if (same_uni && same_name)
        {
            if (other_pass)
                return i;
            // Name and text both agree, so neither could supply a replacement for the other.
            pdc_set_errmsg(pdc, PDF_E_FONT_UNICODE_GLYPH_NAME, uni, name,
                           pdc_errprintf(pdc, "%d", i), nullptr);
            return -2;
        }
        else if (same_uni)
        {
            if (other_pass)
                return i;
            dup = PDF_E_FONT_UNICODE_ALREADY_DEFINED;
        }
        else if (same_name)
        {
            if (other_pass)
                return i;
            dup = PDF_E_FONT_GLYPH_NAME_ALREADY;
        }
        else
            continue;

        if (dup == PDF_E_FONT_GLYPH_NAME_ALREADY)
        {
            pdc_set_errmsg(pdc, dup, name, pdc_errprintf(pdc, "%d", i), nullptr, nullptr);
            // A replacement name is built from the Unicode text, so without text the glyph is
            // refused.
            if (raise || gb->nunits == 0)
                return -2;
            // Reports the message stored just before; the loop then goes on, because another
            // candidate may clash as well.
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            // An earlier candidate may have led to a replacement already.
            free_tmp(pdc, gb->newname);
            gb->newname = static_cast<char *>(pdc_malloc_tmp(
                pdc, 3 + 4 * static_cast<size_t>(gb->nunits) + 1, "pdf_begin_glyph", nullptr, nullptr));
            strcpy(gb->newname, "uni");
            // Four hexadecimal digits a unit: "fi" gives "uni00660069", which takes 3 + 8 + 1 = 12
            // bytes. Each call writes a closing zero that the next one overwrites.
            for (int u = 0; u < gb->nunits; ++u)
                snprintf(gb->newname + 3 + 4 * u, 5, "%04X", gb->units[u]);
            if (tracing)
                pdc_logg(pdc, "\t\t\tglyphname replaced by \"%s\"\n", gb->newname);
        }
        else
        {
            pdc_set_errmsg(pdc, dup, uni, pdc_errprintf(pdc, "%d", i), nullptr, nullptr);
            pdc_ushort uvs[16];
            // The opposite case: the text is taken and the name is new, so the text is derived
            // from the name, provided the name stands for known characters.
            int n = *name ? pdc_glyphname2utf16(pdc, name, uvs) : 0;
            if (raise || n <= 0)
                return -2;
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            free_tmp(pdc, gb->newunicode);
            if (n > 8)
                n = 8;
            // Sized after the cut to eight units. One unit needs at most three bytes in UTF-8 and
            // a surrogate pair four, so four bytes a unit leave room to spare.
            gb->newunicode = static_cast<char *>(
                pdc_malloc_tmp(pdc, 4 * static_cast<size_t>(n) + 1, "pdf_begin_glyph", nullptr, nullptr));
            const pdc_utf16 *src = uvs;
            pdc_utf8 *dst = reinterpret_cast<pdc_utf8 *>(gb->newunicode);
            pdc_cvt_utf16_to_utf8(&src, uvs + n, &dst, dst + 4 * n);
            *dst = 0;
            if (tracing)
            {
                pdc_logg(pdc, "\t\t\tUnicode replaced by ");
                pdc_logg_unitext(pdc, reinterpret_cast<const unsigned short *>(gb->newunicode), 0,
                                 0, 1);
            }
        }
    }
    // No glyph to reuse. new_glyph takes the replacements in `gb`, if there are any, instead of
    // the given name and text.
    return -1;
}

static int find_glyph(PDF *p, pdf_font *font, t3_begin *gb, pdc_bool raise, bool tracing)
{
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = font->t3font;
    // only glyphs sharing the code, the name or the Unicode text can match
    int buf[16];
    int *cand = nullptr;
    // Hands back either `buf` or a larger temporary array in `cand`; the comparison below decides
    // whether there is something to free.
    int ncand = pdf_t3font_candidates_tmp(p, t3, gb->code, gb->name, gb->unicode, buf, &cand);
    int result = match_glyph(p, font, gb, raise, tracing, cand, ncand);
    if (cand != buf)
        pdc_free_tmp(pdc, cand);
    return result;
}

// Appends a new glyph; -2 with the error stored. Raises the number checks and 2540.
static int new_glyph(PDF *p, pdf_font *font, t3_begin *gb, double width, double llx, double lly,
                     double urx, double ury, bool tracing)
{
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = font->t3font;
    // The outline pass cannot add glyphs, because tables, widths and the copies' used bits were
    // laid out for the list of the metrics pass.
    if (t3->pass == 2)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_GLYPH_UNKNOWN, *gb->name ? gb->name : gb->unicode, nullptr,
                       nullptr, nullptr);
        return -2;
    }
    // The width is required for a new glyph only. One that is found again keeps the width of its
    // first definition.
    if (width == T3_NOWIDTH)
    {
        pdc_set_errmsg(pdc, 1428, "width", nullptr, nullptr, nullptr);
        return -2;
    }
    pdc_check_number(pdc, "wx", width);
    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);
    // A colorized glyph is begun with d0, which has no place for a box, so a box that is not zero
    // is refused.
    if (t3->colorized && (llx != 0 || lly != 0 || urx != 0 || ury != 0))
    {
        pdc_error(pdc, PDF_E_FONT_BOUNDING_BOX_VALUES, nullptr, nullptr, nullptr, nullptr);
        return -2;
    }
    if (t3->numglyphs >= T3_MAXGLYPHS)
    {
        pdc_error(pdc, 1124, "glyphs", pdc_errprintf(pdc, "%d", T3_MAXGLYPHS), nullptr, nullptr);
        return -2;
    }
    const char *name = gb->newname != nullptr ? gb->newname : gb->name;
    const char *uni = gb->newunicode != nullptr ? gb->newunicode : gb->unicode;
    // Done before the first copy is made, so an error here finds nothing to free.
    pdc_try_room(pdc);
    char *ownname = pdc_strdup(pdc, name);
    char *ownuni = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ownuni = pdc_strdup(pdc, uni);
        // Doubles when full: 256, 512, 1024. The array may move, so a pdf_t3glyph pointer from
        // before this call must not be used after it.
        if (t3->numglyphs == t3->capacity)
        {
            size_t cap = pdc_mul_size(pdc, static_cast<size_t>(t3->capacity), 2, "pdf_begin_glyph");
            t3->glyphs = static_cast<pdf_t3glyph *>(pdc_realloc(
                pdc, t3->glyphs, pdc_mul_size(pdc, cap, sizeof(pdf_t3glyph), "pdf_begin_glyph"),
                "pdf_begin_glyph"));
            // Raised only once the larger array exists; after an error the old array and its
            // capacity still belong together.
            t3->capacity = static_cast<int>(cap);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, ownname);
        pdc_free(pdc, ownuni);
        pdc_rethrow(pdc);
    }
    // The count goes up after the last step that was guarded above. From here on the glyph owns
    // both strings, and pdf_cleanup_t3font frees them.
    int idx = t3->numglyphs++;
    pdf_t3glyph *g = &t3->glyphs[idx];
    memset(g, 0, sizeof *g);
    g->name = ownname;
    g->unicode = ownuni;
    g->code = gb->code;
    g->charproc_id = -1;
    g->width = width;
    // The corners may come in either order: llx = 500 with urx = 0 is stored as 0 and 500.
    g->llx = llx < urx ? llx : urx;
    g->urx = llx < urx ? urx : llx;
    g->lly = lly < ury ? lly : ury;
    g->ury = lly < ury ? ury : lly;
    // The advance in thousandths of text space: a width of 600 with a = 0.001 gives 600, and so
    // does a width of 0.6 with a = 1.
    g->textwidth = width * 1000 * font->ft.matrix[0];
    // Keeps the index in step with the list, so that the following glyphs are compared with this
    // one.
    pdf_t3font_index_add(p, t3, idx);
    if (tracing)
    {
        pdc_logg(pdc, "\t\t\tnew glyph %d: code=%d, glyphname=%s, unicstring=", idx, g->code,
                 g->name);
        pdc_logg_unitext(pdc, reinterpret_cast<const unsigned short *>(g->unicode), 0, 0, 0);
        pdc_logg(pdc, ", width=%g\n", g->width);
    }
    return idx;
}

// Begins a glyph for both client calls and for the ".notdef" that place_notdef adds. Returns 1
// when the glyph has begun. With `raise` a rejected glyph is an error; without it the glyph is
// skipped with a warning and the result is 0.
int pdf_begin_glyph_internal(PDF *p, const char *glyphname, const char *unicode, int code,
                             double width, double llx, double lly, double urx, double ury,
                             pdc_bool raise)
{
    pdc_core *pdc = p->pdc;
    bool tracing = pdc_logg_is_enabled(pdc, 2, trc_font) != 0;
    pdf_ppt *ppt = font_ppt(p, 836);
    if (ppt == nullptr)
        return 0;
    pdf_font *font = current_t3font(p, 836);
    pdf_t3font *t3 = font->t3font;
    t3_begin gb;
    memset(&gb, 0, sizeof gb);
    gb.name = glyphname != nullptr ? glyphname : "";
    gb.unicode = unicode != nullptr ? unicode : "";
    gb.code = code;
    // Negative means that an error is stored; the value changes only when find_glyph or new_glyph
    // delivers something else.
    int idx = -2;
    if (!*gb.name && !*gb.unicode)
        pdc_set_errmsg(pdc, 1100, "glyphname", nullptr, nullptr, nullptr);
    else
    {
        // automatic codes count on from the last glyph that has one and end at 255
        if (gb.code == -1 && t3->pass != 2 && t3->numglyphs < 256)
        {
            int last = -1;
            for (int i = t3->numglyphs - 1; i >= 0 && last == -1; --i)
                last = t3->glyphs[i].code;
            // After codes 65 and 66 the next one is 67; the first glyph gets 0, because `last` is
            // still -1; after 255 the glyph gets no code. A glyph without a code in between is
            // passed over by the loop.
            gb.code = last < 255 ? last + 1 : -1;
        }
        // The prefix is popped on both ways out that return normally after it.
        pdc_push_errmsg(pdc, PDF_E_FONT_TYPE3_PREFIX, font->apiname, nullptr, nullptr, nullptr);
        bool ok = true;
        if (*gb.unicode)
        {
            size_t len = strlen(gb.unicode);
            gb.units = static_cast<pdc_utf16 *>(pdc_malloc_tmp(
                pdc, pdc_mul_size(pdc, len + 1, sizeof(pdc_utf16), "pdf_begin_glyph"),
                "pdf_begin_glyph", nullptr, nullptr));
            const pdc_utf8 *src = reinterpret_cast<const pdc_utf8 *>(gb.unicode);
            pdc_utf16 *dst = gb.units;
            // Text that is not valid UTF-8 rejects the glyph: `idx` stays -2 and the stored
            // message is reported below.
            if (pdc_cvt_utf8_to_utf16(&src, src + len, &dst, gb.units + len) != pdc_conversionOK)
            {
                pdc_set_utf8_errmsg(pdc, gb.unicode, reinterpret_cast<const char *>(src),
                                    gb.unicode + len);
                ok = false;
            }
            gb.nunits = static_cast<int>(dst - gb.units);
        }
        if (ok)
        {
            idx = find_glyph(p, font, &gb, raise, tracing);
            if (idx == -1)
                idx = new_glyph(p, font, &gb, width, llx, lly, urx, ury, tracing);
        }
    }
    // The working values can go now, since new_glyph has copied the name and text it keeps.
    free_tmp(pdc, gb.units);
    free_tmp(pdc, gb.newname);
    free_tmp(pdc, gb.newunicode);
    if (idx < 0)
    {
        if (raise)
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return 0;
        }
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        pdc_pop_errmsg(pdc);
        if (tracing)
            pdc_logg(pdc, "\t\tglyph will be skipped\n");
        // No scope was pushed for a skipped glyph. The -1 makes the matching pdf__end_glyph return
        // without popping one.
        t3->curglyph = -1;
        return 0;
    }

    // Fetched by index after new_glyph, which may have moved the array.
    pdf_t3glyph *g = &t3->glyphs[idx];
    // From now on a second begin of this glyph in the same pass counts as a duplicate.
    g->pass = t3->pass;
    t3->curglyph = idx;
    pdc_logg_cond(pdc, 1, trc_font, "\tBegin of Type3 glyph [%d] \"%s\" in pass %d\n", idx,
                  gb.name, t3->pass);
    // Pass 0 writes each glyph, pass 1 none, and pass 2 those that text has used.
    bool write = t3->pass == 0;
    if (t3->pass == 2)
    {
        write = glyph_is_used(font, idx);
        if (tracing)
            pdc_logg(pdc, "\t\tglyph [%d] was %sused in text\n", idx, write ? "" : "not ");
    }
    // A glyph to be written starts from fresh text, graphics and colour states, so nothing set in
    // the glyph before it carries over. The others get the scope pdf_state_glyphignore, for which
    // no stream is opened and none has to be closed.
    if (write)
    {
        begin_glyph_proc(p, font, idx);
        pdf_init_tstate(p, ppt);
        pdf_init_gstate(p, ppt);
        pdf_init_cstate(p, ppt);
        pdf_push_state(p, pdf_state_glyph);
    }
    else
        pdf_push_state(p, pdf_state_glyphignore);
    pdc_pop_errmsg(pdc);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin glyph %d]\n", idx);
    return 1;
}

void pdf__begin_glyph_ext(PDF *p, int uv, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // -1 stands for a glyph without a Unicode value; 0 is reserved for ".notdef".
    if (uv < -1 || uv > 0x10FFFF)
    {
        pdc_error(pdc, 1106, "uv", pdc_errprintf(pdc, "%d", uv), nullptr, nullptr);
        return;
    }
    int code = -1;
    // Options left out do not change these values, so a missing width reaches new_glyph as
    // T3_NOWIDTH.
    double width = T3_NOWIDTH;
    double box[4] = {0, 0, 0, 0};
    const char *glyphname = nullptr;
    if (optlist != nullptr && *optlist)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_begin_glyph_options, pdc_true);
        pdc_get_optvalues("code", r, &code, nullptr);
        pdc_get_optvalues("width", r, &width, nullptr);
        pdc_get_optvalues("boundingbox", r, box, nullptr);
        char **strings = nullptr;
        if (pdc_get_optvalues("glyphname", r, nullptr, &strings) > 0)
            glyphname = strings[0];
    }
    char utf8[8] = {0};
    const char *unicode = nullptr;
    // The value 0 overrides a "glyphname" option: the glyph is ".notdef" whatever name was given.
    if (uv == 0)
        glyphname = ".notdef";
    else if (uv > 0)
    {
        pdc_utf32 u = static_cast<pdc_utf32>(uv);
        const pdc_utf32 *src = &u;
        pdc_utf8 *dst = reinterpret_cast<pdc_utf8 *>(utf8);
        // The limit of 7 leaves one byte of `utf8` for the closing zero; a code point needs four
        // at most.
        if (pdc_cvt_utf32_to_utf8(&src, src + 1, &dst, dst + 7) != pdc_conversionOK)
        {
            // surrogate code points have no UTF-8 form
            pdc_error(pdc, 1106, "uv", pdc_errprintf(pdc, "%d", uv), nullptr, nullptr);
            return;
        }
        *dst = 0;
        unicode = utf8;
    }
    pdf_begin_glyph_internal(p, glyphname, unicode, code, width, box[0], box[1], box[2], box[3],
                             pdc_true);
}

void pdf__begin_glyph(PDF *p, const char *glyphname, double wx, double llx, double lly,
                      double urx, double ury)
{
    // This call has neither code nor Unicode text, so the glyph takes the next automatic code, and
    // its name alone decides whether it is already defined.
    pdf_begin_glyph_internal(p, glyphname, nullptr, -1, wx, llx, lly, urx, ury, pdc_true);
}

void pdf__end_glyph(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_ppt *ppt = font_ppt(p, 1292);
    if (ppt == nullptr)
        return;
    pdf_font *font = current_t3font(p, 1292);
    pdf_t3font *t3 = font->t3font;
    // The glyph was skipped at its beginning, so there is neither a scope nor a stream to end.
    if (t3->curglyph < 0)
        return;
    pdf_t3glyph *g = &t3->glyphs[t3->curglyph];
    if (pdf_get_state(p) == pdf_state_glyph)
    {
        // A save without its restore is reported before anything is closed, with the glyph still
        // open.
        if (ppt->sl > 0)
        {
            pdc_error(pdc, PDF_E_GSTATE_UNMATCHED_SAVE_LEVEL, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // Marked content and text must end inside the glyph's stream, so they are closed before
        // end_glyph_proc.
        pdf_tagged_close_open_mc(p, "glyph");
        pdf_end_text(p);
        end_glyph_proc(p, font, t3->curglyph);
    }
    pdf_pop_state(p);
    // With the glyph's scope gone, that of the font must be on top again.
    if (pdf_get_state(p) != pdf_state_font)
    {
        pdc_error(pdc, 1926, T3_FILE, "1293", nullptr, nullptr);
        return;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tEnd of Type3 glyph \"%s\"\n", g->name);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End glyph %d]\n", t3->curglyph);
}

// ---- ligatures ------------------------------------------------------------------------------

int pdf_add_t3font_ligature(PDF *p, pdf_font *font, const pdc_byte *text, int remaining,
                            int *matchlen)
{
    *matchlen = 0;
    // Finds the longest ligature at the start of `text`, which holds UTF-16 units with the high
    // byte first. The result is its glyph id, or 0 for none; `remaining` and `matchlen` count
    // bytes.
    pdf_t3font *t3 = font->t3font;
    // The first unit alone takes two bytes, so a shorter rest cannot be looked up.
    if (t3 == nullptr || t3->ligatures == nullptr || remaining < 2)
        return 0;
    pdc_vtr *v = t3->ligatures;
    int n = pdc_vtr_size(v);
    if (n == 0)
        return 0;
    auto first = [](const pdc_byte *b) { return (b[0] << 8) | b[1]; };
    int unit = first(text);
    // The list is sorted, so its first and last entries bound the possible first units, and most
    // text leaves here without a search.
    if (unit < first(pdc_vtr_at<pdf_ligat>(v, 0)->utf16) ||
        unit > first(pdc_vtr_at<pdf_ligat>(v, n - 1)->utf16))
        return 0;
    int gid = 0, len = 0;
    for (int i = 0; i < n; ++i)
    {
        const pdf_ligat *lig = pdc_vtr_at<pdf_ligat>(v, i);
        int f = first(lig->utf16);
        // Later entries begin with a higher unit and cannot match any more.
        if (f > unit)
            break;
        // A match does not end the loop. A shorter text sorts before its extensions, so with "ff"
        // and "ffi" defined the text "ffi" matches both, and the later, longer one remains with
        // the length 6.
        if (f == unit && lig->len <= remaining &&
            memcmp(lig->utf16, text, static_cast<size_t>(lig->len)) == 0)
        {
            gid = lig->gid;
            len = lig->len;
        }
    }
    if (len == 0)
        return 0;
    pdc_logg_cond(p->pdc, 2, trc_text, "\t\tType3 font ligature for %d Unicodes found:\n", len);
    // Takes up to eight units. They are recorded as the glyph's Unicode values, so that the
    // private value does not stand for the ligature in text conversion.
    pdc_ushort units[8];
    int k = 0;
    for (; k < len / 2 && k < 8; ++k)
        units[k] = static_cast<pdc_ushort>(first(text + 2 * k));
    fnt_add_glyph_unicodes(&font->ft, static_cast<pdc_ushort>(gid), units, k);
    *matchlen = len;
    return gid;
}

// ---- copies for other encodings -------------------------------------------------------------

// A copy for an 8-bit encoding takes its codes from the encoding: each glyph the code of its
// character there, none for a glyph whose character the encoding lacks. Raises 1000.
static void reencode_t3_copy(PDF *p, pdf_font *cp, int enc)
{
    fnt_font *ft = &cp->ft;
    pdc_encoding_vector *ev = pdc_get_encoding_vector(p->pdc, enc);
    if (ev == nullptr || ft->gid2unicode == nullptr)
        return;
    // the parent's tables stay with the parent
    ft->gid2code = nullptr;
    ft->code2gid = nullptr;
    ft->flags &= ~(FNT_GID2CODE | FNT_CODE2GID);
    fnt_alloc_arrays(ft, FNT_GID2CODE | FNT_CODE2GID);
    // Starts at 1: glyph 0 takes no code, and 0 in code2gid is what marks a code as free.
    for (int g = 1; g < ft->numglyphs; ++g)
    {
        int u = ft->gid2unicode[g];
        // The encoding lookup takes a 16-bit value, so characters above U+FFFF count as missing
        // from the encoding.
        int c = u > 0 && u <= 0xFFFF ? pdc_get_encoding_bytecode(p->pdc, ev, (pdc_ushort)u) : -1;
        // If two glyphs lead to the same code the one with the lower id keeps it, and the other
        // gets no code in this copy.
        if (c > 0 && c < 256 && ft->code2gid[c] == 0)
        {
            ft->code2gid[c] = (pdc_ushort)g;
            ft->gid2code[g] = (pdc_byte)c;
        }
    }
}

// Makes a copy of `parent` for the encoding `enc` and returns its slot, or -1 with the error
// stored. The parent's definition must have ended, because the copy uses its tables;
// pdf_find_cached_t3font checks that beforehand.
int pdf_find_t3font(PDF *p, pdf_font *font, pdf_font *parent, int enc)
{
    pdc_core *pdc = p->pdc;
    pdf_t3font *t3 = parent->t3font;
    if (enc == pdc_cid || enc == pdc_invalidenc)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (font->opt.keepfont)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_OPTION_KEEPFONT_NOT, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    // The used glyphs of the copies are merged once, when the outline pass begins. A copy made
    // later could use glyphs whose procedures were not written.
    if (t3->pass == 2)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_TYPE3_PARENT_CANNOT, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (t3->numcopies >= PDF_T3_MAXCOPIES)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_TOO_MANY_COPIES, "32", nullptr, nullptr, nullptr);
        return -1;
    }
    // A warning and no more; the copy is made all the same.
    if (font->opt.subsetting && t3->pass != 1)
        pdc_warning(pdc, PDF_E_FONT_OPTION_SUBSETTING_IGNORED, nullptr, nullptr, nullptr, nullptr);
    pdc_logg_cond(pdc, 1, trc_font, "\n\tType3 font \"%s\" with %d glyphs found\n", font->apiname,
                  parent->ft.numglyphs);

    // The copy shares the parent's tables (its font-file record owns none of them) and has
    // its own names, encoding and used-glyph bits.
    pdf_font cp = *parent;
    cp.opt = font->opt;
    cp.opt.embedding = 1; // the glyph procedures are the font
    cp.errorpolicy = font->errorpolicy;
    cp.usage = PDF_FONT_INUSE;
    // The struct copy brought the parent's ownership flags along. With 0 here and in ft->flags
    // below, a cleanup of the copy leaves the parent's data alone.
    cp.owned = 0;
    cp.obj_id = -1;
    cp.masterfont = -1;
    cp.apiname = nullptr;
    cp.metricsfilename = nullptr;
    cp.encodingname = nullptr;
    cp.usedglyphs = nullptr;
    pdf_drop_lean_tables(&cp);
    cp.checkedglyphs = nullptr;
    cp.codemap = nullptr;
    cp.outcode2gid = nullptr;
    fnt_font *ft = &cp.ft;
    ft->flags = 0;
    // The parent's strings are taken out before the first step that can raise an error, so the
    // handler's cleanup finds null or the copy's own strings.
    ft->name = ft->fullname = ft->filename = ft->familyname = ft->resname = ft->cmapname = nullptr;
    ft->m.name = nullptr;
    ft->fp = nullptr;
    ft->img = nullptr;
    // further Unicode values that text records go to the copy's own list
    ft->gunis = nullptr;
    ft->numgunis = ft->capgunis = 0;
    ft->enc = enc;
    pdf_font *volatile cpp = &cp;
    volatile int slot = -1;
    // Each string made below is stored in `cp` at once, so if a later step fails pdf_cleanup_font
    // can find what was made so far.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        cp.apiname = pdc_strdup(pdc, font->apiname);
        if (font->encodingname != nullptr)
            cp.encodingname = pdc_strdup(pdc, font->encodingname);
        ft->name = pdc_strdup(pdc, parent->ft.name);
        ft->m.name = pdc_strdup(pdc, parent->ft.name);
        ft->familyname = pdc_strdup(pdc, parent->ft.familyname != nullptr ? parent->ft.familyname : "");
        // A value of 0 or more selects an encoding table, whose codes replace the parent's. The
        // builtin encoding keeps the codes of the definition.
        if (enc >= 0)
            reencode_t3_copy(p, &cp, enc);
        // Own bits for each copy: text marks its glyphs here, and pdf__begin_font collects them
        // for the outline pass.
        new_used_glyphs(p, &cp);
        if (pdf_get_state(p) != pdf_state_object && p->out != nullptr)
            cp.obj_id = pdc_alloc_id(p->out);
        slot = pdf_insert_font(p, &cp);
    }
    if (pdc_catch_intern(pdc))
    {
        // After the insertion the font table holds the members, and freeing them through `cp`
        // would free them twice.
        if (slot == -1)
            pdf_cleanup_font(p, cpp);
        pdc_rethrow(pdc);
    }
    return slot;
}

// ---- Type 3 parents by name -----------------------------------------------------------------
// Open addressing over slots: an entry whose slot no longer holds a parent of its name is
// passed over, so nothing is removed; the table doubles at half load.

static bool is_t3_parent(PDF *p, int slot, const char *name)
{
    // The range is tested first, as a slot in the table may be out of date.
    if (slot < 0 || slot >= p->fonts_number)
        return false;
    const pdf_font *f = pdf_get_font(p, slot);
    // Copies carry the name of their parent. The ownership flag tells them apart, because it is
    // set for the font that holds the definition.
    return (f->usage & PDF_FONT_INUSE) && (f->owned & PDF_OWN_T3FONT) && f->apiname != nullptr &&
           strcmp(f->apiname, name) == 0;
}

int pdf_find_t3_parent(PDF *p, const char *name)
{
    const pdf_font_state *fs = p->font_state;
    if (fs == nullptr || fs->t3names == nullptr || name == nullptr)
        return -1;
    // Works because the size is a power of two, 64 and its doublings: 64 gives the mask 63.
    unsigned mask = (unsigned)fs->t3names_size - 1;
    // Entries that are out of date do not stop the search, which ends at the first -1. Growth at
    // half load ensures that there is one.
    for (unsigned i = pdc_hash_text(name) & mask; fs->t3names[i] != -1; i = (i + 1) & mask)
        if (is_t3_parent(p, fs->t3names[i], name))
            return fs->t3names[i];
    return -1;
}

static void t3names_put(int *table, int size, int slot, const char *name)
{
    unsigned mask = (unsigned)size - 1;
    unsigned i = pdc_hash_text(name) & mask;
    // Needs a free entry to come to an end; pdf_index_t3_parent sees to that before each call.
    while (table[i] != -1)
        i = (i + 1) & mask;
    table[i] = slot;
}

void pdf_index_t3_parent(PDF *p, int slot)
{
    pdc_core *pdc = p->pdc;
    pdf_font_state *fs = pdf_font_state_of(p);
    // Grows before the table would be more than half full: with 64 entries 32 names fit, and the
    // 33rd gives 66 > 64. A size of 0 makes the first call allocate the table.
    if (2 * (fs->t3names_count + 1) > fs->t3names_size)
    {
        // entries of parents that went are left behind
        int size = fs->t3names_size == 0 ? 64 : 2 * fs->t3names_size;
        int *table = static_cast<int *>(pdc_malloc(
            pdc, pdc_mul_size(pdc, (size_t)size, sizeof(int), "pdf_index_t3_parent"),
            "pdf_index_t3_parent"));
        for (int i = 0; i < size; ++i)
            table[i] = -1;
        int count = 0;
        for (int i = 0; i < fs->t3names_size; ++i)
        {
            // Positions depend on the table size, so the surviving entries are hashed again and
            // not copied.
            int s = fs->t3names[i];
            if (s >= 0 && s < p->fonts_number && (pdf_get_font(p, s)->owned & PDF_OWN_T3FONT) &&
                (pdf_get_font(p, s)->usage & PDF_FONT_INUSE))
            {
                t3names_put(table, size, s, pdf_get_font(p, s)->apiname);
                ++count;
            }
        }
        // The old table is given up once the new one is filled, so an error in the allocation
        // leaves the index as it was.
        pdc_free(pdc, fs->t3names);
        fs->t3names = table;
        fs->t3names_size = size;
        fs->t3names_count = count;
    }
    t3names_put(fs->t3names, fs->t3names_size, slot, pdf_get_font(p, slot)->apiname);
    // Entries that have gone out of date still count until the next growth, because they still
    // occupy their places.
    ++fs->t3names_count;
}

// Returns the slot of a fitting copy, loaded before or made now, or -1 with the error stored. When
// no Type 3 font has this name the result is p->fonts_number, which is no valid slot and tells the
// caller to look for another kind of font.
int pdf_find_cached_t3font(PDF *p, pdf_font *font, int enc)
{
    const char *name = font->opt.fontname;
    int slot = pdf_find_t3_parent(p, name);
    if (slot >= 0)
    {
        pdf_font *parent = pdf_get_font(p, slot);
        pdf_t3font *t3 = parent->t3font;
        // a copy shares the tables, which exist once the definition has ended
        if (parent->ft.gid2width == nullptr)
        {
            pdc_set_errmsg(p->pdc, PDF_E_FONT_OUTLINES_TYPE3_MISSING, parent->apiname, nullptr,
                           nullptr, nullptr);
            return -1;
        }
        for (int k = 0; k < t3->numcopies; ++k)
        {
            int cs = t3->copies[k];
            pdf_font *copy = cs >= 0 && cs < p->fonts_number ? pdf_get_font(p, cs) : nullptr;
            // The slot may have passed to another font, so the copy must still be in use and share
            // this definition before its encoding is compared.
            if (copy != nullptr && (copy->usage & PDF_FONT_INUSE) && copy->t3font == t3 &&
                copy->ft.enc == enc)
            {
                pdc_logg_cond(p->pdc, 1, trc_font, "\tFont %d already loaded\n", cs);
                return cs;
            }
        }
        // No copy has this encoding yet. The parent's own slot is not handed out, even when its
        // encoding is the one asked for.
        return pdf_find_t3font(p, font, parent, enc);
    }
    return p->fonts_number;
}

// ---- entries ------------------------------------------------------------------------------------

extern "C" void PDF_begin_font(PDF *p, const char *fontname, int len, double a, double b,
                               double c, double d, double e, double f, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_font,
                       "(p_%p, \"%T\", /*c*/%d, %f, %f, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), fontname, len, len, a, b, c, d, e, f, optlist, 0))
        return;
    const char *name = fontname;
    // A null name, or an empty one with length 0, is passed on as it is, so that pdf__begin_font
    // reports the missing argument itself.
    if (fontname != nullptr && (len != 0 || *fontname != 0))
        name = pdc_convert_name(p->pdc, fontname, len, PDC_CONV_TMPALLOC);
    pdf__begin_font(p, name, a, b, c, d, e, f, optlist);
    pdf_exit_api(p, pdf_fn_PDF_begin_font);
}

extern "C" void PDF_end_font(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_font, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_font(p);
    pdf_exit_api(p, pdf_fn_PDF_end_font);
}

extern "C" void PDF_begin_glyph_ext(PDF *p, int uv, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_glyph_ext, "(p_%p, %d, \"%T\")\n",
                       static_cast<void *>(p), uv, optlist, 0))
        return;
    pdf__begin_glyph_ext(p, uv, optlist);
    pdf_exit_api(p, pdf_fn_PDF_begin_glyph_ext);
}

extern "C" void PDF_begin_glyph(PDF *p, const char *glyphname, double wx, double llx, double lly,
                                double urx, double ury)
{
    // The empty string replaces a null name in the log only; the call below still gets the pointer
    // as given.
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_glyph, "(p_%p, \"%s\", %f, %f, %f, %f, %f)\n",
                       static_cast<void *>(p), glyphname != nullptr ? glyphname : "", wx, llx,
                       lly, urx, ury))
        return;
    pdf__begin_glyph(p, glyphname, wx, llx, lly, urx, ury);
    pdf_exit_api(p, pdf_fn_PDF_begin_glyph);
}

extern "C" void PDF_end_glyph(PDF *p)
{
    // As in the other entries, a refused call returns at once; pdf_exit_api belongs to an entry
    // that was accepted.
    if (!pdf_enter_api(p, pdf_fn_PDF_end_glyph, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_glyph(p);
    pdf_exit_api(p, pdf_fn_PDF_end_glyph);
}
