// Text options: the record's defaults, the text options of an option list, the values that
// depend on the font and its size, and the application of a record to the text state.
#include "text/pdf_text.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_optlist.h"
#include "text/pdf_textconv.h"
#include "fontfile/tt_truetype.h"

// Fills a text options record from defaults and an option list, makes its relative values absolute
// and writes it to the current text state. Parsing sets bits in mask for options it finds, while
// pcmask marks values held as a fraction of the font size. pdf_calculate_text_options turns those
// fractions into absolute numbers, and pdf_set_text_options then compares the marked values with
// the current record. The order matters, since applying reads the absolute fields and not the
// fractions. pdf_restore_text_options brings a saved record back through the same application
// step.
#define TO_EPS 1e-6


#define PCT PDC_OPTF_PERCENT

constexpr pdc_option_def pdf_simple_text_options[] = {
    PDF_TEXT_OPTION_ROWS,
    {"leading", pdc_scalarlist, PCT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"actualtext", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_simple_text_options));
#undef PCT

void pdf_init_text_options(PDF *p, pdf_text_options *to)
{
    // Zero is the default for every field not set below, mask and fontmask included, so a fresh
    // record counts no option as given.
    memset(to, 0, sizeof *to);
    to->font = -1;
    to->fontsize = PDF_FONTSIZE_UNSET;
    to->fontsizemode = PDF_FONTSIZE_BODYHEIGHT;
    to->textwarning = p->errorpolicy >= 1 ? 1 : 0;
    to->horizscaling = 1.0;
    to->kerning = p->kerning;
    to->featureset.w[0] = 1u;
    // The quotient picks the 32-bit word and the remainder the bit. It is ORed in because the word
    // may be the one that already holds bit 0.
    to->featureset.w[PDF_FEATURE_VERT / 32] |= 1u << (PDF_FEATURE_VERT % 32);
    to->normalize = -1;
    // Leading starts as a fraction of the font size, 1.0 in leading_pc: at size 12 it is
    // calculated as 12, and it follows when the size changes.
    to->pcmask = PDF_TO_BIT(to_leading);
    pdf_set_default_color(p, &to->fillcolor, 0);
    pdf_set_default_color(p, &to->strokecolor, 0);
    to->textformat = p->textformat;
    to->leading_pc = 1.0;
    to->underlineposition = PDF_UNDERLINEPOS_AUTO;
    to->gstate = -1;
    to->charref = p->pdc->charref;
    to->escapesequence = p->pdc->escapesequence;
    to->glyphcheck = p->glyphcheck;
    to->tagtrailinghyphen = 0x00AD;
    to->actualtext = 1;
}

// Marks defaults as given after a reset; with mask still zero, pdf_set_text_options would leave
// the old current values in place. Font and font size are not marked, as their defaults mean that
// none is set.
void pdf_set_text_options_mask(pdf_text_options *to)
{
    static const int bits[] = {to_charspacing, to_fillcolor,   to_horizscaling,  to_fakebold,
                               to_strokecolor, to_strokewidth, to_textrendering, to_textrise,
                               to_leading,     to_wordspacing};
    for (int b : bits)
        to->mask |= PDF_TO_BIT(b);
    if (to->gstate != -1)
        to->mask |= PDF_TO_BIT(to_gstate);
}

// ---- parsing -------------------------------------------------------------------------------

static bool get_bool(const char *name, pdc_option_result *res, int *field, pdf_text_options *to,
                     int bit)
{
    // An absent option leaves field and mask as they are, so one record can collect several option
    // lists. A negative bit stores the value without marking it.
    pdc_bool b = pdc_false;
    if (!pdc_get_optvalues(name, res, &b, nullptr))
        return false;
    *field = b ? 1 : 0;
    if (bit >= 0)
        to->mask |= PDF_TO_BIT(bit);
    return true;
}

// A number that may be a percentage of the font size: the fraction goes to *pc as well.
static void get_scaled(const char *name, pdc_option_result *res, double *field, double *pc,
                       pdf_text_options *to, int bit)
{
    // A percentage arrives as a fraction: charspacing 5% stores 0.05 in both places, and at font
    // size 20 the calculation makes it 1. With a null pc the fraction stays in the field, and the
    // pcmask bit tells how to read it.
    double v = 0;
    if (!pdc_get_optvalues(name, res, &v, nullptr))
        return;
    bool percent = pdc_is_lastopt_percent(res, 0);
    *field = v;
    if (percent)
    {
        to->pcmask |= PDF_TO_BIT(bit);
        if (pc != nullptr)
            *pc = v;
    }
    else
    {
        // A plain number ends an earlier percentage. With the bit left set, the old fraction in
        // *pc would overwrite this value at the next calculation.
        to->pcmask &= ~PDF_TO_BIT(bit);
    }
    to->mask |= PDF_TO_BIT(bit);
}

static void get_int(const char *name, pdc_option_result *res, int *field, pdf_text_options *to,
                    int bit)
{
    int v = 0;
    if (!pdc_get_optvalues(name, res, &v, nullptr))
        return;
    *field = v;
    if (bit >= 0)
        to->mask |= PDF_TO_BIT(bit);
}

static void set_feature(pdf_featureset *fs, int code, bool on)
{
    pdc_uint32 bit = 1u << (code % 32);
    if (on)
        fs->w[code / 32] |= bit;
    else
        fs->w[code / 32] &= ~bit;
}

// Names act from left to right on the existing set, so a later name wins over an earlier one. A
// name with code 0 empties the set down to PDF_FEATURE_VERT: features named before it are lost,
// those after it still count.
void pdf_parse_features_option(PDF *p, pdf_text_options *to, char **names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const char *name = names[i];
        int code = fnt_get_feature_code(name);
        if (code == 0)
        {
            memset(&to->featureset, 0, sizeof to->featureset);
            set_feature(&to->featureset, PDF_FEATURE_VERT, true);
            continue;
        }
        if (code != PDC_KEY_NOTFOUND)
        {
            set_feature(&to->featureset, code, true);
            continue;
        }
        // "noliga" switches liga off; "no" with an unknown rest is a bad name
        int off = strlen(name) >= 6 && strncasecmp(name, "no", 2) == 0 ? fnt_get_feature_code(name + 2)
                                                                     : PDC_KEY_NOTFOUND;
        // Code 0 cannot be negated, so its "no" form is refused like an unknown name. The length
        // test above requires at least four characters after "no".
        if (off == PDC_KEY_NOTFOUND || off == 0)
            pdc_error(p->pdc, 1414, "features", name, nullptr, nullptr);
        set_feature(&to->featureset, off, false);
    }
    set_feature(&to->featureset, 0, true);
}

// "script" and "language": the code of the name in its table, bit 0 of the feature set.
static void get_otl_name(PDF *p, pdc_option_result *res, const char *option,
                         int (*lookup)(const char *), int *out, pdf_text_options *to, int bit)
{
    char **names = nullptr;
    if (pdc_get_optvalues(option, res, nullptr, &names) <= 0)
        return;
    int code = lookup(names[0]);
    if (code == PDC_KEY_NOTFOUND)
        pdc_error(p->pdc, 1414, option, names[0], nullptr, nullptr);
    *out = code;
    to->mask |= PDF_TO_BIT(bit);
    set_feature(&to->featureset, 0, true);
}

void pdf_parse_text_optlist(PDF *p, pdf_text_options *to, pdc_option_result *res, int flags)
{
    pdc_core *pdc = p->pdc;
    int init = 0;
    // Must come first: the reset replaces the whole record, so an option read earlier would be
    // lost. The options below then override single fields of the marked defaults.
    if (pdc_get_optvalues("inittextstate", res, &init, nullptr) && init)
    {
        pdf_init_text_options(p, to);
        pdf_set_text_options_mask(to);
    }
    if (!(flags & PDF_TOPT_SETTEXTOPTION))
    {
        pdc_bool w = pdc_false;
        if (pdc_get_optvalues("glyphwarning", res, &w, nullptr))
            to->textwarning = w ? 1 : 0;
        // The glyphwarning result is the starting value for pdf_get_errorpolicy, whose answer
        // replaces it. With the two reads swapped, glyphwarning would override the policy.
        int policy = pdf_get_errorpolicy(p, res, to->textwarning);
        to->textwarning = policy;
    }
    int font = -1;
    if (pdc_get_optvalues("font", res, &font, nullptr))
    {
        pdf_check_handle(p, font, pdc_fonthandle);
        to->font = font;
        to->mask |= PDF_TO_BIT(to_font);
        to->fontmask |= PDF_TO_BIT(to_font);
        to->featureset.w[0] |= 1u;
    }
    // One value is a plain size. With two, the first is the mode that selects a font metric and
    // the second the size, so the size is the last value in both cases.
    double fs[2] = {0, 0};
    int n = pdc_get_optvalues("fontsize", res, fs, nullptr);
    if (n > 0)
    {
        double size = fs[n - 1];
        to->fontsizemode = n == 2 ? (int)fs[0] : PDF_FONTSIZE_BODYHEIGHT;
        to->mask |= PDF_TO_BIT(to_fontsize) | PDF_TO_BIT(to_fontsize_st);
        if (pdc_is_lastopt_percent(res, n - 1))
        {
            to->pcmask |= PDF_TO_BIT(to_fontsize);
            // fontsize keeps the old size, since that is the base of the percentage when no
            // reference size is given: 50% on a current size of 20 becomes 10.
            to->fontsize_pc = size;
            if (to->fontsize == PDF_FONTSIZE_UNSET)
                to->fontsize = size;
        }
        else
        {
            pdf_check_fontsize(p, size);
            to->pcmask &= ~PDF_TO_BIT(to_fontsize);
            to->fontsize = size;
        }
        to->fontmask |= PDF_TO_BIT(to_fontsize);
    }
    if (flags & PDF_TOPT_SETTEXTOPTION)
        get_scaled("leading", res, &to->leading, &to->leading_pc, to, to_leading);
    get_bool("charref", res, &to->charref, to, to_charref);
    get_bool("escapesequence", res, &to->escapesequence, to, to_escapesequence);
    get_int("glyphcheck", res, &to->glyphcheck, to, to_glyphcheck);
    get_int("textformat", res, &to->textformat, to, to_textformat);
    get_scaled("charspacing", res, &to->charspacing, &to->charspacing_pc, to, to_charspacing);
    int uv = 0;
    if (pdc_get_optvalues("tagtrailinghyphen", res, &uv, nullptr))
        to->tagtrailinghyphen = (pdc_ushort)uv;
    pdf_get_normalize_option(p, res, &to->normalize);
    double hs = 0;
    // Stored as a factor, with 1.0 for unscaled text: both 80 and 80% give 0.8.
    if (pdc_get_optvalues("horizscaling", res, &hs, nullptr))
    {
        // a plain number is a percentage too
        to->horizscaling = pdc_is_lastopt_percent(res, 0) ? hs : hs / 100;
        // refused as the text state refuses it: a scaling no matrix holds draws nothing and
        // fails the fits that measure with it
        pdc_check_number_zero(p->pdc, "horizscaling", to->horizscaling);
        to->mask |= PDF_TO_BIT(to_horizscaling);
    }
    double ia = 0;
    if (pdc_get_optvalues("italicangle", res, &ia, nullptr))
    {
        to->italicangle = ia;
        to->mask |= PDF_TO_BIT(to_italicangle);
    }
    get_bool("fakebold", res, &to->fakebold, to, to_fakebold);
    get_bool("decorationabove", res, &to->decorationabove, to, to_decorationabove);
    get_bool("kerning", res, &to->kerning, to, to_kerning);
    // after inittextstate like every other option, or the reset drops it
    get_bool("shaping", res, &to->shaping, to, to_shaping);
    char **features = nullptr;
    n = pdc_get_optvalues("features", res, nullptr, &features);
    if (n > 0)
    {
        pdf_parse_features_option(p, to, features, n);
        // Set after the names are parsed, because a name with code 0 clears the whole set and
        // would take this bit with it.
        set_feature(&to->featureset, PDF_FEATURE_GIVEN, true);
    }
    get_otl_name(p, res, "script", fnt_get_script_code, &to->scriptcode, to, to_script);
    get_otl_name(p, res, "language", fnt_get_language_code, &to->language, to, to_language);
    get_bool("overline", res, &to->overline, to, to_overline);
    get_bool("strikeout", res, &to->strikeout, to, to_strikeout);
    get_int("textrendering", res, &to->textrendering, to, to_textrendering);
    get_scaled("textrise", res, &to->textrise, &to->textrise_pc, to, to_textrise);
    get_bool("underline", res, &to->underline, to, to_underline);
    get_scaled("wordspacing", res, &to->wordspacing, &to->wordspacing_pc, to, to_wordspacing);
    // these stay fractions of the font size for the placement code
    get_scaled("strokewidth", res, &to->strokewidth, nullptr, to, to_strokewidth);
    get_scaled("underlinewidth", res, &to->underlinewidth, nullptr, to, to_underlinewidth);
    get_scaled("underlineposition", res, &to->underlineposition, nullptr, to, to_underlineposition);
    get_int("gstate", res, &to->gstate, to, to_gstate);
    char **strings = nullptr;
    n = pdc_get_optvalues("fillcolor", res, nullptr, &strings);
    if (n > 0)
    {
        pdf_parse_coloropt(p, "fillcolor", strings, n, color_lab + 1, &to->fillcolor);
        to->mask |= PDF_TO_BIT(to_fillcolor);
    }
    n = pdc_get_optvalues("strokecolor", res, nullptr, &strings);
    if (n > 0)
    {
        pdf_parse_coloropt(p, "strokecolor", strings, n, color_lab + 1, &to->strokecolor);
        to->mask |= PDF_TO_BIT(to_strokecolor);
    }
    double dash[2] = {0, 0};
    n = pdc_get_optvalues("dasharray", res, dash, nullptr);
    if (n > 0)
    {
        // A single value fills both entries: 3 is stored as 3 and 3.
        to->dasharray[0] = dash[0];
        to->dasharray[1] = n == 1 ? dash[0] : dash[1];
        to->mask |= PDF_TO_BIT(to_dasharray);
    }
    get_bool("actualtext", res, &to->actualtext, to, -1);
    double *adv = nullptr;
    n = pdc_get_optvalues("xadvancelist", res, nullptr, &adv);
    if (n > 0)
    {
        // The record takes the pointer and not a copy, so the list has to stay valid for as long
        // as the record is used.
        to->xadvancelist = adv;
        to->nxadvancelist = n;
    }
    if (flags & PDF_TOPT_LINKS)
    {
        static const char *const linkopts[3][2] = {
            {"weblink", "URI"}, {"locallink", "GoTo"}, {"pdflink", "GoToR"}};
        // The table order decides: the first option found wins, so with both weblink and pdflink
        // given the latter is ignored.
        for (const auto &l : linkopts)
        {
            char **link = nullptr;
            if (pdc_get_optvalues(l[0], res, nullptr, &link) > 0)
            {
                to->link = link[0];
                to->linktype = l[1];
                break;
            }
        }
    }
    (void)pdc;
}

// ---- font-dependent values -----------------------------------------------------------------

// The font metric that a fontsize keyword measures, in thousandths; 1000 for the body height.
// A font whose metric is unknown or not positive cannot measure a size by it.
static double fontsize_metric(PDF *p, int fontslot, int mode)
{
    const char *name = nullptr;
    int m = 1000;
    const pdf_font *font = pdf_get_font(p, fontslot);
    switch (mode)
    {
    case PDF_FONTSIZE_XHEIGHT:
        name = "xheight";
        m = font->ft.m.xHeight;
        break;
    case PDF_FONTSIZE_CAPHEIGHT:
        name = "capheight";
        m = font->ft.m.capHeight;
        break;
    case PDF_FONTSIZE_ASCENDER:
        name = "ascender";
        m = font->ft.m.ascender;
        break;
    default:
        return 1000;
    }
    // Callers divide by the result, so a zero or negative metric is reported under its name
    // instead of being passed on.
    if (m <= 0)
    {
        pdc_core *pdc = p->pdc;
        pdc_error(pdc, 1107, name, pdc_errprintf(pdc, "%d", m), "1", nullptr);
        return 1000;
    }
    return m;
}

// Reads a font size without a text options record and returns the number of values found; with 0,
// *size is untouched. A cap height of 7 in a font whose metric is 700 gives 7 * 1000 / 700 = 10.
int pdf_get_fontsize_option(PDF *p, int font, pdc_option_result *res, double *size)
{
    double v[2] = {0, 0};
    int n = pdc_get_optvalues("fontsize", res, v, nullptr);
    if (n == 1)
        *size = v[0];
    else if (n == 2)
    {
        pdf_check_handle(p, font, pdc_fonthandle);
        *size = v[1] * 1000 / fontsize_metric(p, font, (int)v[0]);
    }
    return n;
}

// Makes the font size absolute, then the values that depend on it. scale applies to a plain size,
// and a nonzero refsize replaces the current size as the base of a percentage. The result is 1
// when the size was raised to minsize.
int pdf_calculate_text_options(PDF *p, pdf_text_options *to, int force, double scale,
                               double minsize, double refsize, int flags)
{
    int result = 0;
    bool sizebit = (to->mask & PDF_TO_BIT(to_fontsize)) != 0;
    if (!((!sizebit && !force) || (!sizebit && to->fontsize == PDF_FONTSIZE_UNSET)))
    {
        double r = refsize != 0 ? refsize : to->fontsize;
        // With 50% and a refsize of 24 the size is 12 whatever scale is; a plain 12 with scale 0.5
        // becomes 6.
        double s =
            (to->pcmask & PDF_TO_BIT(to_fontsize)) ? to->fontsize_pc * r : scale * to->fontsize;
        if (to->font != -1)
        {
            pdf_font *font = pdf_get_font(p, to->font);
            if (font->ft.vertical &&
                (fabs(to->italicangle) >= TO_EPS || (font->propflags & 0x100) != 0))
                pdc_error(p->pdc, PDF_E_TEXT_OPTION_ITALICANGLE_NOT, nullptr, nullptr, nullptr,
                          nullptr);
            if (to->fontsizemode != PDF_FONTSIZE_BODYHEIGHT)
                s = s * 1000 / fontsize_metric(p, to->font, to->fontsizemode);
        }
        // The limit applies to shrinking alone and comes after the metric conversion. The sign
        // survives: with minsize 5, a size of 2 becomes 5 and -2 becomes -5.
        if (scale < 1 && fabs(s) < minsize)
        {
            s = s < 0 ? -minsize : minsize;
            result = 1;
        }
        to->fontsize = s;
        // Mode and percentage are used up once the size is absolute. Otherwise a second call would
        // convert again: with a metric of 500, a size of 6 gives 12 and then 24.
        if (to->font != -1 && sizebit)
        {
            to->pcmask &= ~PDF_TO_BIT(to_fontsize);
            to->fontsizemode = PDF_FONTSIZE_BODYHEIGHT;
        }
    }
    pdf_calc_fakeboldwidth(p, to);
    struct
    {
        int bit;
        double *abs;
        const double *pc;
    } rel[] = {{to_charspacing, &to->charspacing, &to->charspacing_pc},
               {to_wordspacing, &to->wordspacing, &to->wordspacing_pc},
               {to_textrise, &to->textrise, &to->textrise_pc},
               {to_leading, &to->leading, &to->leading_pc}};
    // Has to follow the size calculation, because the fractions are multiplied by the new
    // fontsize. Their pcmask bits stay set, so a leading of 100% is 12 at size 12 and becomes 20
    // when a later forced call finds size 20.
    for (auto &r : rel)
    {
        pdc_uint32 b = PDF_TO_BIT(r.bit);
        // force must be exactly 1 here, while any nonzero value is enough for the size above.
        if (((to->mask & b) || force == 1) && (to->pcmask & b))
        {
            *r.abs = *r.pc * to->fontsize;
            if (flags & PDF_TOPT_MARK)
                to->mask |= b;
        }
    }
    return result;
}

// ---- applying --------------------------------------------------------------------------------

void pdf_set_text_options(PDF *p, pdf_text_options *to, int flags)
{
    // Both records change: c takes the values, and to loses the mask bits of those already in
    // effect. Font, bold flag and size are saved first, since the font change check near the end
    // needs the old ones.
    pdf_text_options *c = pdf_current_ppt(p)->textstate;
    int oldfont = c->font, oldfakebold = c->fakebold;
    double oldsize = c->fontsize;

    // A given value equal to the current one drops out of the mask, unless the current
    // record still has its bit pending; bold and the decoration side are always applied.
    // Only the font (first) and the graphics state (last) do more than store their value,
    // so the others go in any order, given bits only.
    const pdc_uint32 given = to->mask;
    const pdc_uint32 compare = ~c->mask;
    pdc_uint32 drop = 0;
    const pdc_uint32 fontbit = PDF_TO_BIT(to_font);
    if (given & fontbit)
    {
        // A negative handle is dropped as well, so applying a record without a font leaves the
        // current font in place.
        if (((compare & fontbit) && to->font == c->font) || to->font < 0)
        {
            drop |= fontbit;
        }
        else
        {
            c->font = to->font;
            pdf_check_font_transparency(p, to->font);
            pdf_check_textfont_options(p, to->font, pdf_get_font(p, to->font));
        }
    }
    // the double values of the PDF text state
#define LEVEL_DOUBLE(bit, field)                                                                   \
    if (given & PDF_TO_BIT(bit))                                                                   \
    {                                                                                              \
        if ((compare & PDF_TO_BIT(bit)) && fabs(to->field - c->field) < TO_EPS)                    \
            drop |= PDF_TO_BIT(bit);                                                               \
        else if (bit != to_leading || (flags & PDF_TOPT_MARK))                                     \
            c->field = to->field;                                                                  \
    }
    // Doubles count as equal within 1e-6. Leading is stored only under PDF_TOPT_MARK; without that
    // flag a differing value keeps its mask bit but c->leading does not change.
    LEVEL_DOUBLE(to_fontsize, fontsize)
    LEVEL_DOUBLE(to_leading, leading)
    LEVEL_DOUBLE(to_charspacing, charspacing)
    LEVEL_DOUBLE(to_horizscaling, horizscaling)
    LEVEL_DOUBLE(to_italicangle, italicangle)
    LEVEL_DOUBLE(to_wordspacing, wordspacing)
    LEVEL_DOUBLE(to_textrise, textrise)
    LEVEL_DOUBLE(to_strokewidth, strokewidth)
    LEVEL_DOUBLE(to_underlinewidth, underlinewidth)
    LEVEL_DOUBLE(to_underlineposition, underlineposition)
#undef LEVEL_DOUBLE
    const pdc_uint32 rbit = PDF_TO_BIT(to_textrendering);
    if (given & rbit)
    {
        if ((compare & rbit) && to->textrendering == c->textrendering)
            drop |= rbit;
        else
            c->textrendering = to->textrendering;
    }
    if (given & PDF_TO_BIT(to_fakebold))
        c->fakebold = to->fakebold;
    if (given & PDF_TO_BIT(to_decorationabove))
        c->decorationabove = to->decorationabove;
    to->mask = given & ~drop;
    const pdc_uint32 gbit = PDF_TO_BIT(to_gstate);
    if (given & gbit)
    {
        // a graphics state is in effect when this save level has it: a restore may have
        // undone the one applied last
        bool same = to->gstate >= 0 ? to->gstate == pdf_get_current_extgstate(p)
                                    : (compare & gbit) && to->gstate == c->gstate;
        if (same)
        {
            to->mask &= ~gbit;
        }
        else if (to->gstate >= 0)
        {
            pdf__set_gstate(p, to->gstate);
            c->gstate = to->gstate;
        }
    }
    if (c->font != oldfont || c->fakebold != oldfakebold || c->fontsize != oldsize)
        pdf_check_font_change(p, oldfont, oldfakebold, oldsize, to);
    c->fakeboldwidth = to->fakeboldwidth;
    // The remaining bits become the pending ones of the current record: while a bit is set here,
    // the next call does not drop that value as equal.
    c->mask = to->mask;
    c->pcmask = to->pcmask;
}

// Undoes the options of one call. The bits of used are added to saved because an unmarked value is
// not written back: a textrise changed by the call would otherwise remain.
void pdf_restore_text_options(PDF *p, pdf_text_options *saved, const pdf_text_options *used)
{
    saved->mask |= used->mask;
    pdf_set_text_options(p, saved, PDF_TOPT_MARK);
    if (saved->font < 0)
    {
        // no font before the call: none after it either (applying a record keeps a font)
        pdf_current_text_options(p)->font = -1;
    }
}

// Parsing works on a copy in temporary memory, so the current record is not written until the
// whole list has been read.
void pdf__set_text_option(PDF *p, const char *optlist)
{
    pdf_text_options *c = pdf_current_text_options(p);
    pdf_text_options *local = static_cast<pdf_text_options *>(
        pdc_malloc_tmp(p->pdc, sizeof *local, "pdf__set_text_option", nullptr, nullptr));
    *local = *c;
    pdc_option_result *res =
        pdc_parse_optionlist(p->pdc, optlist, pdf_simple_text_options, pdc_true);
    pdf_parse_text_optlist(p, local, res, PDF_TOPT_SETTEXTOPTION);
    if (local->font != -1)
    {
        // Force 1 recalculates the relative values even if the list gives just a new size.
        // Reference size 0 makes a percentage refer to the current size, and with scale 1.0 the
        // minimum size has no effect.
        pdf_calculate_text_options(p, local, 1, 1.0, 1e-6, 0, PDF_TOPT_MARK);
        pdf_set_text_options(p, local, PDF_TOPT_MARK);
    }
    // options given before the first font wait in the record
    *c = *local;
}
