// Text states of a content stream: one record per save level, the values set by code, save
// and restore, the reset to the PDF defaults and the text position.
#include "text/pdf_tstate.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "output/pdc_output.h"

// Doubles closer than this count as unchanged: going from 12 to 12.0000005 stores the new value
// but marks nothing as due in the content.
#define TS_EPS 1e-6

// The test is for exactly -1.0, and other values of ydir give 1. The flag is a snapshot, so this
// has to run again once ydir has changed; pdf_reinit_tstate does so before it reads the flag.
void pdf_set_tstate_topdown(PDF *, pdf_ppt *ppt)
{
    ppt->textstate->ydirflag = ppt->ydir != -1.0 ? 1 : 0;
}

// The copy of save level `sl` kept while a level above it is current.
static pdf_tstate *saved_level(pdf_ppt *ppt, int sl)
{
    // Entry 0 of the array is the current state, so the copy of level 0 is entry 1 and that of
    // level 2 is entry 3. The index is not tested here: sl + 1 must stay below
    // PDF_TEXT_SAVE_LEVELS.
    return &ppt->textstate[1 + sl];
}

// An array from an earlier call is used again, and just its first entry is reset. ppt->ydir must
// be set before the call, since the direction flag is taken from it at the end.
void pdf_init_tstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->textstate == nullptr)
    {
        // a copy is written by the save that keeps it before anything reads it: clearing all
        // of them would cost more than the page's text state itself
        ppt->textstate = static_cast<pdf_tstate *>(
            pdc_malloc(p->pdc, sizeof(pdf_tstate) * PDF_TEXT_SAVE_LEVELS, "pdf_init_tstate"));
    }
    pdf_tstate *ts = ppt->textstate;
    pdf_init_text_options(p, ts);
    *static_cast<pdf_textpos *>(ts) = pdf_textpos{};
    ts->glyphinit = -1;
    pdf_set_tstate_topdown(p, ppt);
}

void pdf_cleanup_tstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->textstate == nullptr)
        return;
    pdc_free(p->pdc, ppt->textstate);
    // The null pointer makes a second cleanup return at once and lets a later pdf_init_tstate
    // allocate anew.
    ppt->textstate = nullptr;
}

// The result is the live record and not a copy. Values written through it take effect without the
// checks and the marking of pdf_set_tstate.
pdf_text_options *pdf_current_text_options(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    return ppt != nullptr ? ppt->textstate : nullptr;
}

// The copy goes to the level in ppt->sl, and pdf_restore_tstate reads from the level it finds
// there. The save therefore has to run before sl is raised, and the restore after sl is lowered
// again. When the array has no room for the level, nothing is copied.
void pdf_save_tstate(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->textstate == nullptr || ppt->sl + 1 >= PDF_TEXT_SAVE_LEVELS)
        return;
    *saved_level(ppt, ppt->sl) = *ppt->textstate;
}

// The slot number is replaced by -1 in the saved copies too; otherwise a later restore would bring
// back a font handle that has been given up.
void pdf_forget_text_font(PDF *p, int slot)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->textstate == nullptr)
        return;
    if (ppt->textstate->font == slot)
        ppt->textstate->font = -1;
    // Just the levels below sl hold copies that a save has written; the entries above them may be
    // uninitialised memory. With sl at 2, entries 1 and 2 are looked at.
    for (int l = 0; l < ppt->sl && l + 1 < PDF_TEXT_SAVE_LEVELS; ++l)
        if (saved_level(ppt, l)->font == slot)
            saved_level(ppt, l)->font = -1;
}

void pdf_restore_tstate(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->textstate == nullptr)
        return;
    // the values of the PDF text state and the position come back; the other options stay
    const pdf_tstate *saved = saved_level(ppt, ppt->sl);
    pdf_tstate *cur = ppt->textstate;
    *static_cast<pdf_textpos *>(cur) = *saved;
    cur->charspacing = saved->charspacing;
    cur->charspacing_pc = saved->charspacing_pc;
    cur->font = saved->font;
    cur->fontsize = saved->fontsize;
    cur->fontsize_pc = saved->fontsize_pc;
    cur->fontsizemode = saved->fontsizemode;
    cur->horizscaling = saved->horizscaling;
    cur->italicangle = saved->italicangle;
    cur->fakebold = saved->fakebold;
    cur->decorationabove = saved->decorationabove;
    // The marks return together with their values: what was due in the content at the time of the
    // save is due again, and marks set since then are dropped.
    cur->mask = saved->mask;
    // This has to match the restored _pc values, because a later change of font size recomputes
    // the values whose bit is set here.
    cur->pcmask = saved->pcmask;
    cur->strokewidth = saved->strokewidth;
    cur->textrendering = saved->textrendering;
    cur->textrise = saved->textrise;
    cur->textrise_pc = saved->textrise_pc;
    cur->leading = saved->leading;
    cur->leading_pc = saved->leading_pc;
    cur->wordspacing = saved->wordspacing;
    cur->wordspacing_pc = saved->wordspacing_pc;
    cur->underlinewidth = saved->underlinewidth;
    cur->underlineposition = saved->underlineposition;
}

// ---- values by code -------------------------------------------------------------------------

enum tsv_check
{
    // Values of this kind are stored without a check, apart from the truncation of ints.
    tsv_none,
    tsv_font,
    tsv_nonzero,
    tsv_angle,
    tsv_rendering
};

// Where the value of a code lives in the text options, as a double or an int; `marks`: a
// change makes the value due in the content.
struct tstate_value
{
    int code;
    // The offset is counted from pdf_text_options but applied to the address of a pdf_tstate
    // passed as a void pointer. It fits as long as pdf_text_options lies at the start of
    // pdf_tstate.
    size_t off;
    // This must agree with the declared type of the field, as it decides how many bytes are copied
    // and how they are read.
    int isint;
    int check;
    int marks;
};

#define TSV(code, field, isint, check)                                                             \
    {                                                                                              \
        code, offsetof(pdf_text_options, field), isint, check, 1                                   \
    }
// For options that take effect without a mark: pdf_set_tstate stores them and returns before it
// touches the mask.
#define TSV_NOMARK(code, field, isint)                                                             \
    {                                                                                              \
        code, offsetof(pdf_text_options, field), isint, tsv_none, 0                                \
    }

// A code missing here is ignored by pdf_set_tstate and read as 0 by pdf_get_tstate. The search
// takes the first match, so a second entry for a code would have no effect.
static const tstate_value tstate_values[] = {
    TSV(to_charspacing, charspacing, 0, tsv_none),
    TSV(to_font, font, 1, tsv_font),
    TSV(to_fontsize, fontsize, 0, tsv_nonzero),
    TSV(to_horizscaling, horizscaling, 0, tsv_nonzero),
    TSV(to_italicangle, italicangle, 0, tsv_angle),
    TSV(to_fakebold, fakebold, 1, tsv_none),
    TSV_NOMARK(to_decorationabove, decorationabove, 1),
    TSV_NOMARK(to_kerning, kerning, 1),
    TSV_NOMARK(to_overline, overline, 1),
    TSV_NOMARK(to_strikeout, strikeout, 1),
    TSV(to_strokewidth, strokewidth, 0, tsv_none),
    TSV_NOMARK(to_textformat, textformat, 1),
    TSV(to_textrendering, textrendering, 1, tsv_rendering),
    TSV(to_textrise, textrise, 0, tsv_none),
    TSV(to_leading, leading, 0, tsv_none),
    TSV_NOMARK(to_underline, underline, 1),
    TSV(to_wordspacing, wordspacing, 0, tsv_none),
    TSV(to_underlinewidth, underlinewidth, 0, tsv_none),
    TSV(to_underlineposition, underlineposition, 0, tsv_none),
    TSV_NOMARK(to_charref, charref, 1),
    TSV_NOMARK(to_escapesequence, escapesequence, 1),
    TSV_NOMARK(to_glyphcheck, glyphcheck, 1),
};
#undef TSV
#undef TSV_NOMARK

static const tstate_value *find_tstate_value(int code)
{
    for (const tstate_value &v : tstate_values)
        if (v.code == code)
            return &v;
    return nullptr;
}

// The bytes are copied out because the field type is known just at run time. An int passes through
// the double without loss.
static double read_value(const void *base, size_t off, int isint)
{
    const char *b = static_cast<const char *>(base) + off;
    if (isint)
    {
        int i;
        memcpy(&i, b, sizeof i);
        return i;
    }
    double d;
    memcpy(&d, b, sizeof d);
    return d;
}

static void write_value(void *base, size_t off, int isint, double v)
{
    char *b = static_cast<char *>(base) + off;
    if (isint)
    {
        // The plain cast needs a value within the int range; pdf_set_tstate ensures that by
        // passing ints through int_of first.
        int i = (int)v;
        memcpy(b, &i, sizeof i);
        return;
    }
    memcpy(b, &v, sizeof v);
}

// Truncation toward zero without overflow for values outside the int range.
static int int_of(double v)
{
    // The negated comparison is also true for NaN, which then gives 0; other values that get here
    // give the smallest int.
    if (!(v > -2147483648.0))
        return v != v ? 0 : -2147483647 - 1;
    // 3e9 ends here as 2147483647, while 2.9 goes on to the cast and gives 2, and -2.9 gives -2.
    if (v >= 2147483647.0)
        return 2147483647;
    return (int)v;
}

// No font (-1) or a handle that is no longer valid counts as a font without the flag, so the old
// font of a change may already be gone.
static int font_simulates(PDF *p, int font, pdc_uint32 flag)
{
    if (font < 0 || !pdf_font_is_valid(p, font))
        return 0;
    return (pdf_get_font(p, font)->propflags & flag) != 0;
}

// Called after the new values are stored in `to`, with the old ones passed in. It marks values
// that did not change themselves but whose effect in the content depends on the font.
void pdf_check_font_change(PDF *p, int oldfont, int oldfakebold, double oldsize,
                           pdf_text_options *to)
{
    const pdc_uint32 boldbits =
        PDF_TO_BIT(to_textrendering) | PDF_TO_BIT(to_charspacing) | PDF_TO_BIT(to_fontsize);
    if (font_simulates(p, oldfont, 0x100) != font_simulates(p, to->font, 0x100))
        to->mask |= PDF_TO_BIT(to_italicangle);
    int newbold = font_simulates(p, to->font, 0x200);
    if (oldfakebold != to->fakebold || font_simulates(p, oldfont, 0x200) != newbold)
    {
        to->mask |= boldbits;
        return;
    }
    // The fake bold width is 0.04 of the font size, so a new size alone matters while bold is
    // simulated: from size 10 to 20 the width goes from 0.4 to 0.8.
    if ((to->fakebold || newbold) && oldsize != to->fontsize)
        to->mask |= boldbits;
}

void pdf_calc_fakeboldwidth(PDF *p, pdf_text_options *to)
{
    if (to->font == -1 || (!to->fakebold && !font_simulates(p, to->font, 0x200)))
        to->fakeboldwidth = 0;
    else
        to->fakeboldwidth = 0.04 * to->fontsize;
}

// Gives the same width as pdf_calc_fakeboldwidth for a font already looked up, so the factor must
// be the same in both. Size 12 gives 0.48, and pdf_calculate_textwidth then measures with 12 -
// 0.48 = 11.52.
void pdf_calc_font_fakeboldwidth(const pdf_font *font, pdf_text_options *to)
{
    bool bold = to->fakebold || (font->propflags & 0x200) != 0;
    to->fakeboldwidth = bold ? 0.04 * to->fontsize : 0;
}

void pdf_check_font_transparency(PDF *p, int font)
{
    // a Type 3 glyph drawn with transparency makes every content that shows it transparent
    if (font >= 0 && pdf_font_is_valid(p, font) &&
        (pdf_get_font(p, font)->propflags & PDF_PROP_TRANSPARENCY))
        pdf_mark_transparency(p);
}

// The lists are let go without being freed; they stay with whoever supplied them. Each count is
// cleared with its pointer, as the two are used together.
void pdf_clear_advancelists(pdf_text_options *to)
{
    to->xadvancelist = nullptr;
    to->nxadvancelist = 0;
    to->advancelist = nullptr;
    to->nadvancelist = 0;
    to->leadoffset = 0;
}

void pdf_check_fontsize(PDF *p, double fontsize)
{
    pdc_core *pdc = p->pdc;
    pdc_check_number_zero(pdc, "fontsize", fontsize);
    pdc_check_pdf_number(pdc, "fontsize", fontsize);
    // Below the last place the content writer gives, the size written would differ from the
    // size text is measured with.
    if (fabs(fontsize) < pow(10.0, -pdc->floatdigits))
        pdc_error(pdc, 1101, "fontsize", pdc_errprintf(pdc, "%15.15f", fontsize), nullptr,
                  nullptr);
}

static void check_value(PDF *p, const tstate_value *v, double value)
{
    pdc_core *pdc = p->pdc;
    switch (v->check)
    {
    case tsv_font:
        // The handle is converted just as pdf_set_tstate converts it for storing, so the number
        // checked is the number stored.
        pdf_check_handle(p, int_of(value), pdc_fonthandle);
        break;
    case tsv_nonzero:
        if (v->code == to_fontsize)
            pdf_check_fontsize(p, value);
        else
            pdc_check_number_zero(pdc, "horizscaling", value);
        break;
    case tsv_angle:
        pdc_check_number_limits(pdc, "italicangle", value, -89.999999, 89.999999);
        break;
    case tsv_rendering:
    {
        int mode = int_of(value);
        // NaN needs its own test because int_of turns it into 0, which is a valid mode. Fractions
        // are cut off first, so 7.9 passes as 7.
        if (mode < 0 || mode > 7 || value != value)
            pdc_error(pdc, 1106, "textrendering", pdc_errprintf(pdc, "%d", mode), nullptr, nullptr);
        break;
    }
    default:
        break;
    }
}

// Checks the value, stores it, then marks what became due. Without a current page or for an
// unknown code it does nothing.
void pdf_set_tstate(PDF *p, double value, int code)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->textstate == nullptr)
        return;
    const tstate_value *v = find_tstate_value(code);
    if (v == nullptr)
        return;
    pdf_tstate *ts = ppt->textstate;
    // Taken before anything is stored, since pdf_check_font_change compares them with the new
    // state at the end.
    int oldfont = ts->font, oldfakebold = ts->fakebold;
    double oldsize = ts->fontsize;

    check_value(p, v, value);
    if (v->isint)
        value = int_of(value);

    double previous = read_value(ts, v->off, v->isint);
    if (code == to_fontsize)
    {
        // a font size brings its leading along, and the values given as percentages of it
        // follow it
        double leading = ts->pcmask & PDF_TO_BIT(to_leading) ? ts->leading_pc * value : value;
        if (fabs(leading - ts->leading) >= TS_EPS)
            ts->mask |= PDF_TO_BIT(to_leading);
        ts->leading = leading;
        struct
        {
            int bit;
            double *abs;
            double pc;
        } rel[] = {{to_charspacing, &ts->charspacing, ts->charspacing_pc},
                   {to_wordspacing, &ts->wordspacing, ts->wordspacing_pc},
                   {to_textrise, &ts->textrise, ts->textrise_pc}};
        // With a charspacing_pc of 0.1, a change from size 10 to 20 takes the character spacing
        // from 1 to 2 and marks it. Values given absolutely keep their amount.
        for (auto &r : rel)
        {
            if (!(ts->pcmask & PDF_TO_BIT(r.bit)))
                continue;
            // This hides the table entry `v` for the rest of the loop body; after the loop `v` is
            // the entry again.
            double v = r.pc * value;
            if (fabs(v - *r.abs) >= TS_EPS)
                ts->mask |= PDF_TO_BIT(r.bit);
            *r.abs = v;
        }
    }
    write_value(ts, v->off, v->isint, value);
    // an absolute value replaces a percentage the text options left behind
    ts->pcmask &= ~PDF_TO_BIT(code);
    if (code == to_font)
    {
        pdf_check_font_transparency(p, (int)value);
        pdf_check_textfont_options(p, (int)value, pdf_get_font(p, (int)value));
    }
    if (!v->marks)
        return;
    bool changed = v->isint ? (int)previous != (int)value : fabs(value - previous) >= TS_EPS;
    if (changed)
        ts->mask |= PDF_TO_BIT(code);
    // The size is compared exactly here, unlike above, so under simulated bold even a change below
    // TS_EPS marks the size.
    if (ts->font != oldfont || ts->fakebold != oldfakebold || ts->fontsize != oldsize)
        pdf_check_font_change(p, oldfont, oldfakebold, oldsize, ts);
}

// A result of 0 can also mean that there is no page or that the code is unknown. The two position
// codes are not in the table, so pdf_set_tstate ignores them.
double pdf_get_tstate(PDF *p, int code)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->textstate == nullptr)
        return 0;
    const pdf_tstate *ts = ppt->textstate;
    if (code == to_textx)
        return ts->textx;
    if (code == to_texty)
        return ts->texty;
    const tstate_value *v = find_tstate_value(code);
    return v != nullptr ? read_value(ts, v->off, v->isint) : 0;
}

void pdf__setfont(PDF *p, int font, double fontsize)
{
    // both are checked before either is stored, so a refused size keeps the old font
    pdf_check_handle(p, font, pdc_fonthandle);
    pdf_check_fontsize(p, fontsize);
    pdf_set_tstate(p, font, to_font);
    // The size comes last and renews the leading, so an absolute leading set earlier is replaced
    // by the size.
    pdf_set_tstate(p, fontsize, to_fontsize);
}

void pdf_check_text_pos(PDF *p, double x, double y)
{
    pdc_check_pdf_number(p->pdc, "x", x);
    pdc_check_pdf_number(p->pdc, "y", y);
}

// Needs a current page with a text state.
void pdf__set_text_pos(PDF *p, double x, double y)
{
    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);
    pdf_tstate *ts = pdf_current_ppt(p)->textstate;
    ts->posmoved = 1;
    ts->textx = x;
    ts->texty = y;
    // The reference becomes the start of the current line, not the new position. After
    // pdf_end_text that start is the origin until linex and liney are set again.
    ts->refx = ts->linex;
    ts->refy = ts->liney;
    ts->linestartx = x;
}

void pdf_reinit_tstate(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->textstate == nullptr)
        return;
    pdf_tstate *ts = ppt->textstate;
    static const struct
    {
        int code;
        double value;
    } resets[] = {
        {to_textrendering, 0},  {to_leading, 0},
        {to_charspacing, 0},    {to_wordspacing, 0},
        {to_horizscaling, 1.0}, {to_italicangle, 0},
        {to_fakebold, 0},       {to_decorationabove, 0},
        {to_textrise, 0},       {to_strokewidth, 0},
        {to_underlinewidth, 0}, {to_underlineposition, PDF_UNDERLINEPOS_AUTO},
    };
    // Going through the setter marks just the values that differ from their defaults, and the test
    // of the mask below relies on that.
    for (const auto &r : resets)
        pdf_set_tstate(p, r.value, r.code);
    pdf_set_tstate_topdown(p, ppt);
    // With nothing due and the flag at 1 no text object is written, and the font stays selected.
    if (ts->mask == 0 && ts->ydirflag == 1)
        return;
    double ydir = ppt->ydir;
    ts->font = -1;
    pdf_calc_fakeboldwidth(p, ts);
    // ydir is 1.0 just while the empty text object is written; the page's own direction is put
    // back afterwards.
    ppt->ydir = 1.0;
    pdf_begin_text(p);
    pdf_end_text(p);
    ppt->ydir = ydir;
}

void pdf_end_text(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || !ppt->in_text)
        return;
    pdc_puts(p->out, "ET\n");
    ppt->in_text = 0;
    pdf_tstate *ts = ppt->textstate;
    ts->posmoved = 0;
    // A PDF text object starts with fresh matrices, so offsets within the closed one mean nothing
    // to the next. textx and texty are kept.
    ts->refx = ts->refy = 0;
    ts->linex = ts->liney = 0;
}
