// Placement of converted text at the text position: colours, simulated bold, decorations,
// the positioning operator and the string, and the new text position.
#include "text/pdf_text.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_print.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv.h"

#define PL_EPS 1e-6

static void trace_place(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                        const pdf_text_options *to)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 4, trc_text))
        return;
    pdc_logg(pdc, "\t\tplace %sGID text[%d-%d] with font %d: ",
             (flags & PDF_TF_FALLBACK) ? "multifont " : "", first, last, to->font);
    for (int i = first; i <= last; ++i)
    {
        if (i % 10 == 0)
            pdc_logg(pdc, "\n\t\t[%03d] ", i);
        pdc_logg(pdc, "%5d ", text[i]);
    }
    pdc_logg(pdc, "\n");
}

// "dx dy Td": every line of text has one.
static void put_td(PDF *p, double dx, double dy)
{
    const double v[] = {dx, dy};
    pdc_put_operands(p->out, v, 2, "Td");
}

int pdf_text_move_due(pdf_tstate *ts, double x, double y, double linefeed, int flags, bool tj,
                      double *dxp, double *dyp)
{
    double dx, dy;
    if (flags & PDF_TF_NEXTLINE)
    {
        dx = x - ts->linex;
        dy = y - ts->liney + linefeed;
    }
    else
    {
        dx = x - ts->refx;
        dy = y - ts->refy;
    }
    bool stay = fabs(dx) < PL_EPS && fabs(dy) < PL_EPS && ts->posmoved == 0;
    // a TJ array has no next-line form: it needs its Td
    if (stay && !(flags & PDF_TF_NEXTLINE))
        return PDF_MOVE_NONE;
    if (stay && !tj)
    {
        ts->liney -= linefeed;
        return PDF_MOVE_NEXTLINE;
    }
    if (flags & PDF_TF_NEXTLINE)
        dy = y - ts->liney;
    ts->posmoved = 0;
    ts->linex = x;
    ts->liney = y;
    *dxp = dx;
    *dyp = dy;
    return PDF_MOVE_TD;
}

bool pdf_move_text_position(PDF *p, pdf_tstate *ts, double x, double y, double linefeed, int flags,
                            bool tj)
{
    double dx, dy;
    int due = pdf_text_move_due(ts, x, y, linefeed, flags, tj, &dx, &dy);
    if (due == PDF_MOVE_TD)
        put_td(p, dx, dy);
    return due == PDF_MOVE_NEXTLINE;
}

static void put_textstring(PDF *p, const pdc_ushort *text, int first, int last, int trailing,
                           pdf_text_options *to, double x, double y, double width, double height,
                           double linefeed, double wsadjust, double slant, int flags);

// Vertical offset of the glyph with index k of the record's lists, in thousandths.
static double voffset_of(const pdf_text_options *to, int k)
{
    return k < to->nadvancelist ? to->advancelist[k] : 0;
}

// Width of text[a..b] whose first glyph is glyph number k of the record's lists.
static double range_width(PDF *p, const pdc_ushort *text, int a, int b, int k,
                          pdf_text_options *to)
{
    const double *X = to->xadvancelist;
    int NX = to->nxadvancelist;
    to->xadvancelist = X != nullptr && k < NX ? X + k : nullptr;
    to->nxadvancelist = X != nullptr && k < NX ? NX - k : 0;
    double w = pdf_calculate_textwidth(p, text, a, b, 0, to, nullptr);
    to->xadvancelist = X;
    to->nxadvancelist = NX;
    return w;
}

// Shaped glyphs with vertical offsets (marks above or below their base): each group of equal
// offset is written at its own position, x advancing by the widths of the groups before it.
// A first glyph that stands off its pen (a mark first in visual order) is a group of its own,
// moved by that offset. The text position ends on the baseline, whatever the last group's
// offset.
static void put_voffset_groups(PDF *p, const pdc_ushort *text, int first, int last,
                               int trailing, pdf_text_options *to, double x, double y,
                               double height, double linefeed, double wsadjust, double slant,
                               int flags)
{
    pdf_font *font = pdf_get_font(p, to->font);
    const int ng = font->ft.numglyphs;
    const double *X = to->xadvancelist, *A = to->advancelist;
    const int NX = to->nxadvancelist, NA = to->nadvancelist;
    pdf_tstate *ts = pdf_current_tstate(p);
    double startx = ts->linestartx;
    int subflags = flags & ~PDF_TF_VOFFSETS;
    double gx = x, off = 0;
    int a = first, k = 0, glyphs = 0;
    bool firstgroup = true;
    double lead = to->leadoffset * to->fontsize / 1000.0;
    for (int i = first; i <= last + 1; ++i)
    {
        // a marker pair stays with its group, a fallback selector goes with its glyph
        int j = i;
        bool glyph = false;
        double o = off;
        if (i <= last)
        {
            pdc_ushort v = text[i];
            glyph = v < ng || (v == ng && i < last && text[i + 1] == 0xA0) ||
                    (v > ng && i < last && text[i + 1] < ng);
            if (v >= ng && i < last)
                j = i + 1;
            if (glyph)
                o = voffset_of(to, glyphs);
        }
        if (i > last ||
            (glyph && glyphs > k && (fabs(o - off) >= PL_EPS || (firstgroup && fabs(lead) >= PL_EPS))))
        {
            // measured with the glyph that follows, so a kerning into it stays with the group
            double w;
            if (i > last)
                w = range_width(p, text, a, last, k, to);
            else
                w = range_width(p, text, a, j, k, to) - range_width(p, text, i, j, glyphs, to);
            double gy = y + off * to->fontsize / 1000.0;
            double dx = firstgroup ? lead : 0;
            int gflags = subflags;
            double lf = linefeed;
            if (!firstgroup || fabs(off) >= PL_EPS || fabs(dx) >= PL_EPS)
            {
                pdf__set_text_pos(p, gx + dx, gy);
                gflags &= ~PDF_TF_NEXTLINE;
                lf = 0;
            }
            int gtrail = trailing >= a && trailing <= i - 1 ? trailing : -1;
            to->xadvancelist = X != nullptr && k < NX ? X + k : nullptr;
            to->nxadvancelist = X != nullptr && k < NX ? NX - k : 0;
            to->advancelist = A != nullptr && k < NA ? A + k : nullptr;
            to->nadvancelist = A != nullptr && k < NA ? NA - k : 0;
            put_textstring(p, text, a, i - 1, gtrail, to, gx + dx, gy, w, height, lf, wsadjust,
                           slant, gflags);
            to->xadvancelist = X;
            to->nxadvancelist = NX;
            to->advancelist = A;
            to->nadvancelist = NA;
            gx += w;
            firstgroup = false;
            a = i;
            k = glyphs;
        }
        off = o;
        glyphs += glyph ? 1 : 0;
        i = j;
    }
    ts = pdf_current_tstate(p);
    ts->linestartx = startx;
    if (fabs(ts->texty - y) >= PL_EPS)
    {
        // back on the baseline: the next text measures its move from the line origin
        ts->texty = y;
        ts->refx = ts->linex;
        ts->refy = ts->liney;
        ts->posmoved = 1;
    }
}

// The text position after a string of the given extent placed at (x, y).
static void end_textstring(pdf_tstate *ts, const pdf_font *font, double x, double y, double width,
                           double height, double d)
{
    if (!font->ft.vertical)
    {
        ts->textx = x + width;
        ts->texty = y;
    }
    else
    {
        ts->textx = x;
        ts->texty = y - d * height;
    }
    ts->refx = ts->textx;
    ts->refy = ts->texty;
}

// The string of one text with its positioning operator; moves the text position.
static void put_textstring(PDF *p, const pdc_ushort *text, int first, int last, int trailing,
                           pdf_text_options *to, double x, double y, double width, double height,
                           double linefeed, double wsadjust, double slant, int flags)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_tstate *ts = ppt->textstate;
    pdf_font *font = pdf_get_font(p, to->font);
    double d = ppt->ydir;

    if (flags & PDF_TF_VOFFSETS)
    {
        put_voffset_groups(p, text, first, last, trailing, to, x, y, height, linefeed, wsadjust,
                           slant, flags);
        return;
    }

    // PDF/A-2a (3), PDF/A-3a (6) and PDF/UA need a usable Unicode value for every glyph
    if ((p->pdfa == 3 || p->pdfa == 6 || p->pdfua != 0) && pdf_tagged_has_actualtext(p) == 0)
        pdf_check_textstring_unicode(p, font, text, first, last);

    int space = -1;
    int strlast = last;
    bool hyphen = false;
    if (trailing == last && last >= first)
    {
        if (flags & PDF_TF_AUTOSPACE)
            space = last;
        else
        {
            hyphen = true;
            strlast = last - 1;
        }
    }

    bool cjk = font->ft.outenc == pdc_cid && !font->unicodefont;
    int kernstart = 0;
    bool tj = false;
    if (!cjk && last >= first)
    {
        // kerned text the lean way looks its pairs up as it writes them
        bool kerning = to->kerning && font->ft.numkernpairs > 0;
        if (space < 0 && !hyphen && fabs(slant) < PL_EPS && to->nxadvancelist == 0 &&
            !(kerning && font->ft.vertical) &&
            pdf_put_lean_glyphs(p, font, text, first, last, x, y, linefeed, flags, wsadjust,
                                kerning))
        {
            end_textstring(ts, font, x, y, width, height, d);
            return;
        }
        if (kerning)
            kernstart = pdf_get_first_kerned_glyph(p, text, first, last, to);
        if (kernstart > 0)
            tj = true;
        else if ((fabs(wsadjust) >= PL_EPS || to->nxadvancelist != 0) &&
                 pdf_textstring_needs_positioning(p, text, first, last, to, wsadjust))
            tj = true;
    }
    if (kernstart == 0)
        kernstart = last + 2; // no pair is kerned

    pdf_begin_text(p);
    bool nextline_op = false;
    if (fabs(slant) >= PL_EPS)
    {
        pdc_printf(p->out, "1 0 %f 1 %f %f Tm\n", tan(slant * 0.0174532925199433), x, y);
        ts->posmoved = 0;
        ts->linex = x;
        ts->liney = y;
    }
    else
        nextline_op = pdf_move_text_position(p, ts, x, y, linefeed, flags, tj);

    if (tj)
    {
        pdc_puts(p->out, "[");
        pdf_put_positioned_codetext(p, text, first, strlast, space, 0, to, kernstart, wsadjust);
        pdc_puts(p->out, "]TJ\n");
    }
    else
    {
        pdf_put_codetext(p, font, text, first, strlast, space);
        pdc_puts(p->out, nextline_op && !hyphen ? "'\n" : "Tj\n");
    }
    if (hyphen)
    {
        // The hyphen carries the soft hyphen as its text: as an element of its own where the
        // active item's sequence may end here, else (the sequence began outside the fit's
        // save level, or the client's marked content is open inside it) as a span inside it.
        bool here = pdf_tagged_sequence_ends_here(p);
        int id = here ? pdf_tagged_begin_actualtext_item(p, "&#x00AD;", 64) : -1;
        int span = !here && pdf_tagged_is_active(p) ? pdf_tagged_begin_actualtext(p, "\0\xAD", 2) : 0;
        if (id >= 0)
            pdf_tagged_check_content(p, pdf_content_text, "pdf_put_textstring");
        if (tj)
        {
            pdc_puts(p->out, "[");
            pdf_put_positioned_codetext(p, text, last, last, -1, 0, to, kernstart, wsadjust);
            pdc_puts(p->out, "]TJ\n");
        }
        else
        {
            pdf_put_codetext(p, font, text, last, last, -1);
            pdc_puts(p->out, nextline_op ? "'\n" : "Tj\n");
        }
        if (id >= 0)
            pdf__end_item(p, id);
        if (span)
            pdf_tagged_end_own_mc(p);
    }

    end_textstring(ts, font, x, y, width, height, d);
}

// The font (the font of `slot` or one of its subsequent fonts) that carries a code for glyph
// `gid`, which gets one when it has none. Raises the errors of making a subsequent font.
static int code_font(PDF *p, int slot, int gid)
{
    int f = pdf_get_code_for_gid(p, slot, gid);
    if (f < 0)
        pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return f;
}

// Writes text[first..last] in output font `f` as one segment of a split text.
static void put_segment(PDF *p, const pdc_ushort *text, int first, int last, int trailing,
                        pdf_text_options *to, int f, double x, double y, double width,
                        double height, double linefeed, double wsadjust, double slant, int flags)
{
    pdf_set_tstate(p, f, to_font);
    to->font = f;
    put_textstring(p, text, first, last, trailing, to, x, y, width, height, linefeed, wsadjust,
                   slant, flags);
}

// A font whose codes are handed out on demand has at most 255 glyphs in each of its output
// fonts: the text is written in segments, one per run of glyphs that share an output font.
static void put_codesplit_text(PDF *p, const pdc_ushort *text, int first, int last, int trailing,
                               pdf_text_options *to, double x, double y, double width,
                               double height, double linefeed, double wsadjust, double slant,
                               int flags)
{
    if (!(flags & PDF_TF_CODESPLIT))
    {
        put_textstring(p, text, first, last, trailing, to, x, y, width, height, linefeed, wsadjust,
                       slant, flags);
        return;
    }
    flags &= ~PDF_TF_CODESPLIT;
    const int own = to->font;
    const int curfont = pdf_current_text_options(p)->font;
    const pdf_font *font = pdf_get_font(p, own);
    const int nglyphs = font->ft.numglyphs;
    const pdc_ushort spacegid = font->spacegid;
    const double *const X = to->xadvancelist;
    const int NX = to->nxadvancelist;
    const int mflags = flags & PDF_TF_VERTICAL;
    // the advances of a segment begin with its first glyph
    auto advances_from = [&](int glyphs) {
        to->xadvancelist = X != nullptr && glyphs < NX ? X + glyphs : nullptr;
        to->nxadvancelist = X != nullptr && glyphs < NX ? NX - glyphs : 0;
    };

    int start = first, segfont = -1, startglyphs = 0, glyphs = 0;
    for (int i = first; i <= last; ++i)
    {
        // a marker and its character stay together; entries that write no glyph, and glyph
        // 0, which has code 0 in every font, stay in the segment they are in
        int end = i, g = -1;
        pdc_ushort v = text[i];
        if (v < nglyphs)
            g = v;
        else if (i < last && pdf_check_marker_code(font, text, &end, &v) == 0)
            g = v;
        int f = g > 0 ? code_font(p, own, g) : -1;
        if (f >= 0 && segfont >= 0 && f != segfont)
        {
            // the segment keeps the kerning and spacing into the glyph that follows it
            advances_from(glyphs);
            double next = pdf_calculate_textwidth(p, text, i, end, mflags, to, nullptr);
            advances_from(startglyphs);
            double h = 0;
            double wnext = pdf_calculate_textwidth(p, text, start, end, mflags, to, &h) - next;
            double walone = pdf_calculate_textwidth(p, text, start, i - 1, mflags, to, nullptr);
            pdf_tstate *ts = pdf_current_tstate(p);
            put_segment(p, text, start, i - 1, -1, to, segfont, start == first ? x : ts->textx,
                        start == first ? y : ts->texty, wnext, h, linefeed, wsadjust, slant,
                        flags);
            flags &= ~PDF_TF_NEXTLINE;
            // what the string does not advance (kerning, word spacing or client advances
            // after its last glyph) is made up by positioning the next segment
            ts = pdf_current_tstate(p);
            if (fabs(wnext - walone) >= PL_EPS || fabs(wsadjust) >= PL_EPS || X != nullptr)
            {
                ts->posmoved = 1;
                ts->refx = ts->linex;
                ts->refy = ts->liney;
            }
            start = i;
            startglyphs = glyphs;
        }
        if (f >= 0)
            segfont = f;
        glyphs += g >= 0 ? 1 : 0;
        i = end;
    }
    if (segfont < 0)
        segfont = own;

    // the last segment: measured alone, it carries the trailing hyphen or the automatic space
    advances_from(startglyphs);
    pdf_tstate *ts = pdf_current_tstate(p);
    double sx = start == first ? x : ts->textx, sy = start == first ? y : ts->texty;
    double w = width, h = height;
    if (start != first)
        w = pdf_calculate_textwidth(p, text, start, last, mflags, to, &h);
    int spacefont = segfont;
    if (trailing == last && (flags & PDF_TF_AUTOSPACE) && last >= first)
        spacefont = code_font(p, segfont, spacegid);
    if (spacefont == segfont)
        put_segment(p, text, start, last, trailing, to, segfont, sx, sy, w, h, linefeed, wsadjust,
                    slant, flags);
    else
    {
        // the space has no code left in the font of the last glyph: it is a segment of its
        // own, which moves the text position no more than the space of an unsplit text
        put_segment(p, text, start, last, -1, to, segfont, sx, sy, w, h, linefeed, wsadjust,
                    slant, flags);
        advances_from(NX);
        ts = pdf_current_tstate(p);
        const pdc_ushort space[1] = {spacegid};
        put_segment(p, space, 0, 0, -1, to, spacefont, ts->textx, ts->texty, 0, 0, 0, 0, slant,
                    flags & ~(PDF_TF_NEXTLINE | PDF_TF_AUTOSPACE));
    }

    // the client's font stays the current one: the internal fonts never become its font
    to->xadvancelist = X;
    to->nxadvancelist = NX;
    if (curfont >= 0 && pdf_current_text_options(p)->font != curfont)
        pdf_set_tstate(p, curfont, to_font);
    to->font = own;
}

void pdf_place_text(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                    pdf_text_options *to, const pdf_decoration *const *decor, double width,
                    double height)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_tstate *ts = ppt->textstate;
    pdf_font *font = pdf_get_font(p, to->font);
    double d = ppt->ydir;

    trace_place(p, text, first, last, flags, to);
    int artifact = -1;
    if (flags & PDF_TF_SHADOW)
        artifact = pdf_tagged_begin_layout_artifact(p, nullptr);
    if (flags & PDF_TF_FALLBACK)
    {
        pdf_process_fallback_runs(p, text, first, last,
                                  (flags & ~PDF_TF_FALLBACK) | PDF_TF_PLACERUNS, to, decor,
                                  nullptr);
        if (artifact >= 0)
            pdf__end_item(p, artifact);
        return;
    }

    double x, y, linefeed;
    if (flags & PDF_TF_NEXTLINE)
    {
        x = ts->linestartx;
        y = ts->texty - d * to->leading;
        linefeed = d * to->leading;
    }
    else
    {
        x = ts->textx;
        y = ts->texty;
        linefeed = 0;
    }

    if (to->mask & (PDF_TO_BIT(to_fillcolor) | PDF_TO_BIT(to_strokecolor)))
        pdf_set_coloropts(p, (to->mask & PDF_TO_BIT(to_fillcolor)) ? &to->fillcolor : nullptr,
                          (to->mask & PDF_TO_BIT(to_strokecolor)) ? &to->strokecolor : nullptr);

    bool type3 = font->ft.m.type == fnt_Type3;
    bool strokebold = to->fakeboldwidth != 0 && !type3 && to->textrendering == 0;
    bool offsetbold = to->fakeboldwidth != 0 && !strokebold;

    if (to->mask & PDF_TO_BIT(to_dasharray))
        pdf_set_dasharray(p, to->dasharray, 2, 0);

    bool decorate = !(flags & PDF_TF_SHADOW) && fabs(width) >= PL_EPS &&
                    (to->underline || to->overline || to->strikeout);
    if (decorate && !to->decorationabove)
    {
        pdc_logg_cond(p->pdc, 3, trc_text, "\t\tdecoration below\n");
        pdf_draw_text_decorations(p, font, to, nullptr, x, y, width, height);
    }

    double oldwidth = 0;
    if (strokebold)
    {
        // the outline that thickens the glyphs takes the fill colour
        pdf__save(p);
        pdf_write_pending_color(p, pdf_stroke, pdf_fill);
        double w = fabs(to->horizscaling * to->fakeboldwidth);
        if (w > 0)
            pdf__setlinewidth(p, w);
    }
    else
    {
        int r = to->textrendering;
        if (r == 1 || r == 2 || r == 5 || r == 6)
        {
            oldwidth = pdf_current_gstate(p)->lwidth;
            double w;
            if (to->pcmask & PDF_TO_BIT(to_strokewidth))
                w = to->strokewidth * fabs(to->fontsize);
            else if (to->strokewidth != 0)
                w = to->strokewidth;
            else
                w = fabs(to->horizscaling * 0.03 * to->fontsize);
            if (w > 0)
                pdf__setlinewidth(p, w);
        }
    }

    double wsadjust = 0;
    if (fabs(to->wordspacing) >= PL_EPS)
    {
        wsadjust = to->wordspacing * 1000 / to->fontsize;
        if (font->ft.vertical || (flags & PDF_TF_VERTICAL))
            wsadjust = -wsadjust;
    }

    double slant = 0;
    if (fabs(to->italicangle) >= PL_EPS)
        slant = -d * to->italicangle;
    else if (font->propflags & 0x100)
        slant = 12 * d;
    if (font->ft.vertical && slant != 0)
    {
        pdc_warning(p->pdc, PDF_E_TEXT_OPTION_ITALICANGLE_NOT, nullptr, nullptr, nullptr, nullptr);
        slant = 0;
    }
    if (ts->horizscaling < 0)
        slant = -slant;

    int trailing = -1;
    if (pdf_tagged_is_active(p) && (flags & PDF_TF_LASTRUN) && last >= first)
    {
        int t = to->tagtrailinghyphen;
        int u = pdf_text_glyph2unicode(p, font, text[last]);
        bool shy = (flags & PDF_TF_SOFTHYPHEN) != 0;
        bool autosp = (flags & PDF_TF_AUTOSPACE) != 0;
        if (t == 0x00AD)
        {
            if (u == 0x00AD)
            {
                // the glyph of U+00AD is a visible hyphen to readers: at the end of a
                // hyphenated line it is tagged as the soft hyphen it stands for
                if (autosp || shy)
                    trailing = last;
                if (shy)
                    flags &= ~PDF_TF_AUTOSPACE;
            }
            else if (shy)
            {
                trailing = last;
                flags &= ~PDF_TF_AUTOSPACE;
            }
            else if (autosp)
                trailing = last;
        }
        else if (t == 0)
        {
            if (autosp)
                trailing = last;
        }
        else if (u == t)
        {
            trailing = last;
            flags &= ~PDF_TF_AUTOSPACE;
        }
        else if (autosp && !shy)
            trailing = last;
    }

    if (font->nextcode > -1)
    {
        // an automatic space needs its code before the text is cut into output fonts
        flags |= PDF_TF_CODESPLIT;
        if ((flags & PDF_TF_AUTOSPACE) && trailing == last && last >= first)
            code_font(p, to->font, font->spacegid);
    }
    if (to->nadvancelist > 0)
        flags |= PDF_TF_VOFFSETS;
    put_codesplit_text(p, text, first, last, trailing, to, x, y, width, height, linefeed, wsadjust,
                       slant, flags);

    // stroke-style bold placed the text one save level deeper
    double endx = 0, endy = 0, endstart = 0;
    if (strokebold || offsetbold)
    {
        ts = pdf_current_tstate(p);
        endx = ts->textx;
        endy = ts->texty;
        endstart = ts->linestartx;
    }
    if (offsetbold)
    {
        double dist = 0.03 * to->fontsize;
        for (int i = 0; i < 3; ++i)
        {
            double dx, dy;
            pdf_get_bold_delta(p, dist, &dx, &dy, i);
            pdf__set_text_pos(p, x + dx, y + dy);
            put_codesplit_text(p, text, first, last, trailing, to, x + dx, y + dy, width, height,
                               0, wsadjust, slant, flags & ~PDF_TF_NEXTLINE);
            if (decorate)
                pdf_draw_text_decorations(p, font, to, nullptr, x + dx, y + dy, width, height);
        }
    }
    else if (strokebold)
    {
        pdf__restore(p);
    }
    if ((strokebold || offsetbold) && to->textrendering < 4)
    {
        ts = pdf_current_tstate(p);
        ts->linestartx = endstart;
        ts->textx = endx;
        ts->texty = endy;
        ts->refx = endx;
        ts->refy = endy;
    }

    if (decorate && to->decorationabove)
    {
        pdc_logg_cond(p->pdc, 3, trc_text, "\t\tdecoration above\n");
        pdf_draw_text_decorations(p, font, to, decor, x, y, width, height);
    }
    if (oldwidth > 0)
        pdf__setlinewidth(p, oldwidth);
    if (artifact >= 0)
        pdf__end_item(p, artifact);
}
