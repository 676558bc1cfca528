// Shadows and leaders of a text line: the two sub-option lists, the switch of the text
// options into and out of the shadow, and the runs of leader characters in the free space of
// the box.
#include "text/pdf_textline.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"

// Reads the shadow and leader options of a text line into temporary records and draws from them.
// pdf_begin_shadow and pdf_end_shadow bracket the drawing of the shadow: the first overrides
// fields of the shared text options, the second puts them back, so they must be called in pairs
// with the same records. pdf_create_leaders works on a private copy of the text options: it
// measures one leader string, lets pdf_calculate_leader_gap find how many copies fit into the gap
// on either side of the text, and places each run.
#define SH_EPS 1e-6

static constexpr pdc_keyword_entry offset_keylist[] = {{"auto", 1000000}, {nullptr, 0}};
// Gives the same width 0 that pdf_begin_shadow picks by itself when the shadow turns filled text
// into another rendering mode.
static constexpr pdc_keyword_entry strokewidth_keylist[] = {{"auto", 0}, {nullptr, 0}};
static_assert(pdc_keytable_ok(offset_keylist) && pdc_keytable_ok(strokewidth_keylist));

static constexpr pdc_option_def pdf_shadow_options[] = {
    {"offset", pdc_scalarlist, PDC_OPTF_PERCENT, 2, 2, -1e18, 1e18, offset_keylist, 0},
    {"textrendering", pdc_integerlist, 0, 1, 1, 0.0, 7.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"strokewidth", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL,
     strokewidth_keylist, 0},
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"disable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_shadow_options));

// The font loading rows supply fontname and encoding, which the parser needs together to load a
// font of the leader's own.
static constexpr pdc_option_def pdf_leader_options[] = {
    {"text", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"yposition", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, pdf_yposition_keylist, 0},
    {"alignment", pdc_keywordlist, 0, 1, 2, 0.0, 0.0, pdf_leader_alignment_keylist, 0},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontsize", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_KEYWORDFIRST, 1, 2,
     -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, pdf_fontsize_keylist, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    PDF_FONT_LOAD_OPTION_ROWS,
    PDF_FONT_KERNING_OPTION_ROW,
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_leader_options));

// ---- shadows ---------------------------------------------------------------------------------

void pdf_init_shadow_options(PDF *p, pdf_shadow *sh)
{
    // Fields that may stay unset get -1 or color_none rather than 0, because 0 is a valid
    // rendering mode and stroke width. The fill colour has a real default, so a shadow is
    // recoloured even without a fillcolor option.
    memset(sh, 0, sizeof *sh);
    sh->offset[0] = sh->offset[1] = PDF_SHADOW_AUTO;
    sh->offset_pc[0] = sh->offset_pc[1] = 1;
    sh->textrendering = -1;
    sh->savedtextrendering = -1;
    sh->artifact = -1;
    pdf_set_default_color(p, &sh->fillcolor, 0);
    sh->fillcolor.value[0] = 0.8;
    sh->savedfillcolor.type = color_none;
    sh->strokecolor.type = color_none;
    sh->savedstrokecolor.type = color_none;
    sh->strokewidth = -1.0;
    sh->savedstrokewidth = -1.0;
    sh->gstate = -1;
}

// Fills sh, or a new temporary record when sh is null, and returns it. With disable set the result
// is null and a given sh is not touched.
pdf_shadow *pdf_parse_shadow_optlist(PDF *p, pdf_shadow *sh, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_shadow_options, pdc_true);
    int disable = 0;
    if (pdc_get_optvalues("disable", res, &disable, nullptr) && disable)
        return nullptr;
    // everything that can raise is read into a local record first
    pdf_shadow local;
    pdf_init_shadow_options(p, &local);
    double off[2];
    if (pdc_get_optvalues("offset", res, off, nullptr) == 2)
    {
        for (int i = 0; i < 2; ++i)
        {
            local.offset[i] = off[i];
            // Percent is tracked for each of the two values, so one may be relative and the other
            // absolute. The keyword counts as relative because its 0.05 is a share of the font
            // size. This must be asked before another option is fetched.
            local.offset_pc[i] = off[i] == PDF_SHADOW_AUTO || pdc_is_lastopt_percent(res, i);
        }
    }
    pdc_get_optvalues("textrendering", res, &local.textrendering, nullptr);
    char **strings = nullptr;
    int n = pdc_get_optvalues("fillcolor", res, nullptr, &strings);
    if (n > 0)
        pdf_parse_coloropt(p, "fillcolor", strings, n, color_lab + 1, &local.fillcolor);
    n = pdc_get_optvalues("strokecolor", res, nullptr, &strings);
    if (n > 0)
        pdf_parse_coloropt(p, "strokecolor", strings, n, color_lab + 1, &local.strokecolor);
    pdc_get_optvalues("strokewidth", res, &local.strokewidth, nullptr);
    pdc_get_optvalues("gstate", res, &local.gstate, nullptr);
    // temporary memory: an error anywhere in the placing call frees it
    if (sh == nullptr)
        sh = static_cast<pdf_shadow *>(
            pdc_malloc_tmp(pdc, sizeof *sh, "pdf_parse_shadow_optlist", nullptr, nullptr));
    *sh = local;
    return sh;
}

// Adds the offset to x and y instead of replacing them; scale affects only the offset. At font
// size 20 the automatic offset is 1 to the right and 1 against the y direction, while an absolute
// offset of 3 stays 3. Only the automatic y value follows the page's y direction; a given one is
// used with its own sign.
void pdf_calculate_shadow_offset(PDF *p, double *x, double *y, double scale,
                                 const pdf_shadow *sh, const pdf_text_options *to)
{
    double dx = sh->offset[0] == PDF_SHADOW_AUTO ? 0.05 : sh->offset[0];
    if (sh->offset_pc[0])
        dx *= to->fontsize;
    *x += scale * dx;
    double dy = sh->offset[1] == PDF_SHADOW_AUTO ? -0.05 * pdf_get_ydirection(p) : sh->offset[1];
    if (sh->offset_pc[1])
        dy *= to->fontsize;
    *y += scale * dy;
}

// Moves x and y to the shadow's place and changes the text options in place. What it overrides is
// kept in sh until pdf_end_shadow.
void pdf_begin_shadow(PDF *p, double *x, double *y, pdf_shadow *sh, pdf_text_options *to)
{
    // the artifact encloses the saved state: marked content and q/Q nest, never cross
    sh->artifact = pdf_tagged_begin_layout_artifact(p, nullptr);
    pdf__save(p);
    pdf_calculate_shadow_offset(p, x, y, 1.0, sh, to);
    // Taken before any bit is added, so that the end can drop the bits set here.
    sh->savedmask = to->mask;
    // The stroke width below depends on the mode the text had before the override.
    int oldrendering = to->textrendering;
    if (sh->textrendering != -1)
    {
        sh->savedtextrendering = to->textrendering;
        to->textrendering = sh->textrendering;
        // The rendering mode reaches the text state at once; colours and stroke width only get a
        // mask bit here.
        pdf_set_tstate(p, sh->textrendering, to_textrendering);
    }
    if (sh->fillcolor.type != color_none)
    {
        sh->savedfillcolor = to->fillcolor;
        to->fillcolor = sh->fillcolor;
        to->mask |= PDF_TO_BIT(to_fillcolor);
    }
    if (sh->strokecolor.type != color_none)
    {
        sh->savedstrokecolor = to->strokecolor;
        to->strokecolor = sh->strokecolor;
        to->mask |= PDF_TO_BIT(to_strokecolor);
    }
    double sw = sh->strokewidth;
    // Filled text (mode 0) whose shadow uses, say, mode 2 has no stroke width chosen for it, so 0
    // is used. Text that was already in another mode keeps its own width.
    if (sw == -1.0 && oldrendering == 0 && to->textrendering != 0)
        sw = 0;
    if (sw != -1.0)
    {
        sh->savedstrokewidth = to->strokewidth;
        to->strokewidth = sw;
        to->mask |= PDF_TO_BIT(to_strokewidth);
    }
    // Set inside the saved state, so the restore in pdf_end_shadow undoes it.
    if (sh->gstate != -1)
        pdf__set_gstate(p, sh->gstate);
}

// Closes in reverse order, first the graphics state and then the artifact around it. The fields of
// the text options are put back by hand.
void pdf_end_shadow(PDF *p, pdf_shadow *sh, pdf_text_options *to)
{
    pdf__restore(p);
    if (sh->artifact >= 0)
        pdf__end_item(p, sh->artifact);
    sh->artifact = -1;
    to->mask = sh->savedmask;
    if (sh->textrendering != -1)
        to->textrendering = sh->savedtextrendering;
    // A saved type of color_none is read as nothing to put back.
    if (sh->savedfillcolor.type != color_none)
        to->fillcolor = sh->savedfillcolor;
    if (sh->savedstrokecolor.type != color_none)
        to->strokecolor = sh->savedstrokecolor;
    if (sh->savedstrokewidth != -1.0)
        to->strokewidth = sh->savedstrokewidth;
    // Clears the saved values so that a later use of the same record does not bring back old ones.
    sh->savedfillcolor.type = color_none;
    sh->savedstrokecolor.type = color_none;
    sh->savedstrokewidth = -1.0;
}

// ---- leaders ---------------------------------------------------------------------------------

void pdf_init_leader_options(pdf_leader *ld)
{
    memset(ld, 0, sizeof *ld);
    ld->textisutf8 = 1;
    // The first entry is for the gap before the text, where 0 means no leaders; the second is for
    // the gap after it, where 10 aligns the copies to a common grid.
    ld->alignment[0] = 0;
    ld->alignment[1] = 10;
    ld->font = -1;
    ld->fillcolor.type = color_none;
}

void pdf_delete_leader(PDF *p, pdf_leader *ld)
{
    if (ld == nullptr)
        return;
    pdc_free_tmp(p->pdc, ld->text);
    pdc_free_tmp(p->pdc, ld);
}

// Replaces the leader of the fitting record, if it has one. When the leader's font cannot be
// loaded, fit->leader ends up null.
void pdf_parse_leader_optlist(PDF *p, pdf_fit_options *fit, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // temporary memory: an error anywhere in the placing call frees it
    pdf_leader *ld = static_cast<pdf_leader *>(
        pdc_malloc_tmp(pdc, sizeof *ld, "pdf_parse_leader_optlist", nullptr, nullptr));
    pdf_init_leader_options(ld);
    // the fitting record owns it from here: its cleanup frees it on every path
    pdf_delete_leader(p, fit->leader);
    fit->leader = ld;
    // In a textflow both gaps start out on the grid.
    if (fit->kind & PDF_FIT_TEXTFLOW)
        ld->alignment[0] = ld->alignment[1] = 10;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_leader_options, pdc_true);
    char **strings = nullptr;
    const char *text = ".";
    if (pdc_get_optvalues("text", res, nullptr, &strings) > 0)
    {
        text = strings[0];
        // Refers to the option fetched last, so it must directly follow the text. The default dot
        // keeps the UTF-8 flag from the initial values.
        ld->textisutf8 = pdc_is_lastopt_utf8(res) ? 1 : 0;
    }
    ld->textlen = strlen(text);
    ld->text = static_cast<char *>(
        pdc_malloc_tmp(pdc, ld->textlen + 1, "pdf_parse_leader_optlist", nullptr, nullptr));
    // The copy includes the terminating zero and makes the leader independent of the parse result.
    memcpy(ld->text, text, ld->textlen + 1);
    pdc_get_optvalues("yposition", res, &ld->yposition, nullptr);
    int al[2];
    int n = pdc_get_optvalues("alignment", res, al, nullptr);
    if (n > 0)
    {
        ld->alignment[0] = al[0];
        ld->alignment[1] = n > 1 ? al[1] : al[0];
    }
    if (pdc_get_optvalues("font", res, &ld->font, nullptr))
        pdf_check_handle(p, ld->font, pdc_fonthandle);
    // A size of two values, a keyword and a number, needs the font's metrics. Without a font
    // handle it waits until the font is loaded below; other forms are read now.
    if (ld->font >= 0 || !pdc_get_optvalues("fontsize", res, nullptr, nullptr) ||
        pdc_get_optvalues("fontsize", res, nullptr, nullptr) == 1)
        pdf_get_fontsize_option(p, ld->font, res, &ld->fontsize);
    n = pdc_get_optvalues("fillcolor", res, nullptr, &strings);
    if (n > 0)
        pdf_parse_coloropt(p, "fillcolor", strings, n, color_lab + 1, &ld->fillcolor);
    if (ld->font < 0 && pdc_get_optvalues("fontname", res, nullptr, nullptr) &&
        pdc_get_optvalues("encoding", res, nullptr, nullptr))
    {
        int font = pdf_load_textline_font(p, res);
        if (font < 0)
        {
            // without its font the line goes on without leaders
            pdf_delete_leader(p, ld);
            // The record is already freed; a pointer left here would be freed again by the
            // cleanup.
            fit->leader = nullptr;
            return;
        }
        ld->font = font;
        // Now that the font is known, the size put off above can be resolved.
        if (pdc_get_optvalues("fontsize", res, nullptr, nullptr) == 2)
            pdf_get_fontsize_option(p, ld->font, res, &ld->fontsize);
    }
}

// Returns how many copies of width w fit and narrows start and end to the stretch they cover. w
// must be positive, since it is a divisor; the caller rejects widths near zero. g is the number of
// glyphs in one copy.
int pdf_calculate_leader_gap(PDF *p, int alignment, pdf_text_options *lto, int g, double *start,
                             double *end, double w, int before)
{
    (void) p;
    if (alignment == 10)
    {
        // Snapping to multiples of half the width lines up the dots of different lines. With w = 4
        // the step is 2: an end of 13 moves back to 12 and a start of 13 moves on to 14, so the
        // gap only shrinks.
        double step = w / 2;
        if (before)
            *end = floor(*end / step) * step;
        else
        {
            double s = floor(*start / step) * step;
            if (s < *start)
                s += step;
            *start = s;
        }
    }
    double d = *end - *start;
    if (d <= 0)
        return 0;
    double count = floor(fabs(d) / w);
    // the glyphs of one run stay within the text limit of a placed line, however wide the gap
    double cap = (double) (PDF_TEXTLINE_MAXLEN / (g > 0 ? g : 1));
    if (count > cap)
        count = cap;
    // Converted after the cap, so a huge quotient cannot overflow the int.
    int n = (int) count;
    double u = n * w;
    // The space left over: a gap of 21 with w = 4 holds 5 copies and leaves 1.
    double r = d - u;
    switch (alignment)
    {
    case 2:
        *start += r / 2;
        // The rest is split evenly here, put in front of the run in case 3, and spread between the
        // glyphs in case 4.
        break;
    case 3:
        *start += r;
        break;
    case 4:
        // With a single glyph there is no space between glyphs to widen, and the divisor would be
        // zero. Five one-glyph copies with a rest of 1 get 0.25 more each.
        if ((double) n * g > 1)
        {
            lto->charspacing += r / ((double) n * g - 1);
            lto->mask |= PDF_TO_BIT(to_charspacing);
        }
        break;
    case 10:
        // Before the text the run sits against the snapped end; after the text it already begins
        // at the snapped start.
        if (before)
            *start = *end - u;
        break;
    default:
        break;
    }
    *end = *start + u;
    return n;
}

// count copies of the glyph string, in temporary memory.
static pdc_ushort *fill_leader_text(PDF *p, int count, const pdc_ushort *glyphs, int *len)
{
    // Multiplied as size_t to avoid int overflow. The cap on the count keeps the product small
    // enough for the int handed back through len.
    size_t units = (size_t) count * (size_t) *len;
    pdc_ushort *buf = static_cast<pdc_ushort *>(pdc_calloc_tmp(
        p->pdc, (units + 1) * sizeof(pdc_ushort), "pdf_fill_leader_text", nullptr, nullptr));
    for (int i = 0; i < count; ++i)
        memcpy(buf + (size_t) i * (size_t) *len, glyphs, (size_t) *len * sizeof(pdc_ushort));
    *len = (int) units;
    return buf;
}

static void place_leader_text(PDF *p, double x, double y, double w, int count,
                              const pdc_ushort *glyphs, int len, int flags,
                              pdf_text_options *lto)
{
    // Must come before the glyphs are placed, so that the leader's font, size and spacing apply to
    // them.
    pdf_set_text_options(p, lto, 0);
    pdc_logg_cond(p->pdc, 2, trc_text, "\t\tcreating leader text at %g,%g with length %d * %g\n",
                  x, y, count, w);
    pdf__set_text_pos(p, x, y);
    int art = -1;
    // In a tagged document the leader is marked as a layout artifact, apart from the real text.
    if (pdf_tagged_is_active(p))
        art = pdf_tagged_begin_layout_artifact(p, nullptr);
    if (!(flags & PDF_TF_FALLBACK))
        flags |= PDF_TF_LASTRUN;
    pdf_place_text(p, glyphs, 0, len - 1, flags, lto, nullptr, count * w, 0);
    if (art >= 0)
        pdf__end_item(p, art);
}

// Needs a leader in fit. Returns the number of copies in the gap after the text, or 0 if the
// string is empty, fails to convert or has no usable width. Mode 1 applies the leader's own fill
// colour, and mode 2 moves the runs by the shadow offset.
int pdf_create_leaders(PDF *p, double sbefore, double ebefore, double safter, double eafter,
                       double y, const pdf_text_options *to, const pdf_fit_options *fit,
                       int mode)
{
    pdc_core *pdc = p->pdc;
    const pdf_leader *ld = fit->leader;
    pdf_text_options *lto = static_cast<pdf_text_options *>(
        pdc_malloc_tmp(pdc, sizeof *lto, "pdf_create_leaders", nullptr, nullptr));
    *lto = *to;
    // the leader's own font and size reach the page's text state with the rest of its record
    if (ld->font >= 0)
    {
        lto->font = ld->font;
        lto->mask |= PDF_TO_BIT(to_font);
    }
    if (ld->fontsize != 0)
    {
        lto->fontsize = ld->fontsize;
        lto->mask |= PDF_TO_BIT(to_fontsize);
    }
    if (mode == 1 && ld->fillcolor.type != color_none)
    {
        pdf_coloropt c = ld->fillcolor;
        pdf_set_coloropt(p, pdf_fill, &c);
        // The colour is already set; with the bit left in place, the text's own fill colour could
        // be set over it.
        lto->mask &= ~PDF_TO_BIT(to_fillcolor);
    }
    lto->kerning = 0;
    lto->decorationabove = -1;
    lto->textformat = ld->textisutf8 ? 5 : 3;
    lto->underline = lto->overline = lto->strikeout = 0;
    // The copied advance lists belong to the glyphs of the text, not to those of the leader.
    pdf_clear_advancelists(lto);
    pdc_ushort *g = nullptr;
    int ng = 0;
    int cf = pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(ld->text),
                                    (int) ld->textlen, 0, lto, nullptr, &g, &ng, 1);
    if (cf & (PDF_TF_EMPTY | PDF_TF_FAILED))
        return 0;
    // the conversion buffer is reused by the next conversion: keep a copy
    pdc_ushort *glyphs = static_cast<pdc_ushort *>(
        pdc_malloc_tmp(pdc, (size_t) ng * sizeof *glyphs, "pdf_create_leaders", nullptr, nullptr));
    memcpy(glyphs, g, (size_t) ng * sizeof *glyphs);
    double w = pdf_calculate_textwidth(p, glyphs, 0, ng - 1, cf, lto, nullptr);
    pdc_logg_cond(pdc, 2, trc_text, "\t\tcalculating leader text of width %g\n", w);
    // Written as a negation so that a NaN width is refused too; the gap calculation divides by w.
    if (!(w > SH_EPS))
        return 0;
    double yl = y + pdf_get_ydirection(p) * ld->yposition;
    double charspacing = lto->charspacing;
    int result = 0;
    for (int before = 1; before >= 0; --before)
    {
        int al = ld->alignment[before ? 0 : 1];
        if (al == 0)
            continue;
        double s = before ? sbefore : safter, e = before ? ebefore : eafter;
        int n = pdf_calculate_leader_gap(p, al, lto, ng, &s, &e, w, before);
        // Stored before the test below, so an empty gap after the text reports 0.
        if (!before)
            result = n;
        if (n <= 0)
            continue;
        double x = s, yy = yl;
        // Uses the text's options, not the leader's, so that leaders and text are shifted by the
        // same amount even when their sizes differ.
        if (mode == 2 && fit->shadow != nullptr)
            pdf_calculate_shadow_offset(p, &x, &yy, 1.0, fit->shadow, to);
        // The helper overwrites len with the length of the whole run; ng must survive for the
        // second gap.
        int len = ng;
        pdc_ushort *run = fill_leader_text(p, n, glyphs, &len);
        place_leader_text(p, x, yy, w, n, run, len, cf, lto);
        pdc_free_tmp(pdc, run);
        // Justifying may have widened the spacing for the run before the text, and that must not
        // carry over to the run after it.
        lto->charspacing = charspacing;
    }
    return result;
}
