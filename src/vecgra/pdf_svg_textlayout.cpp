// Layout of SVG text: every chunk of a text element gets a text-line option list of its own
// and is measured blind; its converted codes are cut into elements at explicit positions and
// rotations (at every code in vertical writing), the groups that begin at an absolute position
// are anchored, the boxes go into the graphic's box and linked chunks get their annotations.
#include "vecgra/pdf_svg_textlayout.h"

#include <math.h>
#include <setjmp.h>
#include <string.h>

#include "api/pdf_api.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "options/pdc_optlist.h"
#include "text/pdf_textconv.h"
#include "vecgra/pdf_svg_link.h"
#include "vecgra/pdf_svg_text.h"

// Keyword numbers of the text properties the layout tests (svg_keywords[n - 1]).
enum : int
{
    kw_bidi_override = 18,
    kw_embed = 32,
    kw_end = 33,
    kw_ltr = SVG_KW_LTR,
    kw_middle = 60,
    kw_normal = SVG_KW_NORMAL,
    kw_rtl = 81,
    kw_start = SVG_KW_START,
    kw_tb = 112,
    kw_tb_rl = 113,
    kw_visible = SVG_KW_VISIBLE,
};

// A pattern handle that stands for a gradient no pattern could be made for: paint nothing.
#define TL_NO_PATTERN (-1234567890)
#define TL_EPS 1e-6

// ---- the element list ---------------------------------------------------------------------------

static void textelem_init(void *item)
{
    pdf_svg_textelem *el = static_cast<pdf_svg_textelem *>(item);
    memset(el, 0, sizeof *el);
    el->textpath = -1;
    el->visible = 1;
}

const pdc_ced pdf_textelem_ced = {sizeof(pdf_svg_textelem), textelem_init, nullptr, nullptr};

pdf_svg_textelem *pdf_svg_new_textelem(pdf_svg_context *ctx)
{
    if (ctx->textelems == nullptr)
        ctx->textelems = pdc_vtr_new(ctx->core, &pdf_textelem_ced, ctx->p, nullptr);
    return pdc_vtr_push<pdf_svg_textelem>(ctx->textelems);
}

// ---- the option list of a chunk -----------------------------------------------------------------

// Appends a number option; a value that is not finite is left out (the parser would refuse
// its text, and no value of a chunk may change what the list says).
static void put_number(pdc_core *pdc, pdc_bstr *o, const char *fmt, double v)
{
    if (isfinite(v))
        pdc_bs_puts(o, pdc_errprintf(pdc, fmt, v));
}

// The colour option of one paint: an RGB colour, a pattern, "none" for a gradient without a
// pattern, or nothing.
static void put_paint(pdf_svg_context *ctx, pdc_bstr *o, const char *name, int32_t rgb,
                      int pattern)
{
    pdc_core *pdc = ctx->core;
    if (rgb != -1)
        pdf_append_rgb_option(ctx->p, o, name, ctx->colortype, rgb);
    else if (pattern == TL_NO_PATTERN)
        pdc_bs_puts(o, pdc_errprintf(pdc, " %s=none", name));
    else if (pattern != -1)
        pdc_bs_puts(o, pdc_errprintf(pdc, " %s={pattern %d}", name,
                                     pdc_get_client_handle(pdc, pattern)));
}

// What one chunk is laid out with.
struct chunk_metrics
{
    pdf_font *font;
    double fontsize;   // used: after font-size-adjust
    double xheight;    // of the font, per unit of size
    int vertical;      // PDF_TF_VERTICAL for vertical writing, else 0
    double shift;      // the baseline shift
};

// How a chunk meets the textLength of its group: extra spacing after every glyph, or a box
// its glyphs are scaled to (0 none).
struct chunk_fit
{
    double spacing;
    double box;
};

// Writes the chunk's option list into its optlist, the chunk fitted as `fit` says (null: not
// at all), and puts the bidi control character in front of its text when the font shapes.
static void build_optlist(pdf_svg_context *ctx, pdf_svg_textchunk *c, int index,
                          double startoffset, int startpc, const chunk_metrics *m,
                          const chunk_fit *fit)
{
    pdc_core *pdc = ctx->core;
    PDF *p = ctx->p;
    if (c->optlist == nullptr)
        c->optlist = pdc_bs_new(pdc);
    pdc_bstr *o = c->optlist;
    pdc_bs_truncate(o, 0);
    bool fontvertical = m->font->ft.vertical || m->vertical;

    pdc_bs_puts(o, pdc_errprintf(pdc, " font=%d", pdc_get_client_handle(pdc, c->font)));
    put_number(pdc, o, " fontsize=%g", m->fontsize);
    bool kernauto = c->kerning == PDF_SVG_UNSET;
    if (kernauto)
        pdc_bs_puts(o, " kerning");
    else if (c->kerning == 0)
        pdc_bs_puts(o, " nokerning");
    // a kerning length is extra spacing between the characters
    double kernextra = kernauto ? 0 : c->kerning;
    double spacing = c->letterspacing + kernextra + (fit != nullptr ? fit->spacing : 0);
    if (spacing != 0)
        put_number(pdc, o, " charspacing=%g", spacing);
    if (c->wordspacing != 0)
        put_number(pdc, o, " wordspacing=%g", c->wordspacing);
    if (c->textpath != -1)
    {
        pdc_bs_puts(o, pdc_errprintf(pdc, " textpath={path=%d",
                                     pdc_get_client_handle(pdc, c->textpath)));
        if (pdf_get_ydirection(p) == -1.0)
            pdc_bs_puts(o, " scale={1 -1}");
        const pdc_matrix &t = c->matrix;
        if (!pdc_is_identity_matrix(&t))
            pdc_bs_puts(o, pdc_errprintf(pdc, " transform={%g %g %g %g %g %g}", t.a, t.b, t.c,
                                         t.d, t.e, t.f));
        pdc_bs_puts(o, pdc_errprintf(pdc, " startoffset=%g%s}",
                                     isfinite(startoffset) ? startoffset : 0.0,
                                     startpc ? "%" : ""));
    }
    pdc_bs_puts(o, " features={");
    if (c->fontvariant != kw_normal)
        pdc_bs_puts(o, " smcp");
    if (m->vertical)
        pdc_bs_puts(o, " vert vrt2");
    pdc_bs_puts(o, "}");
    if (!fontvertical && m->shift != 0)
        put_number(pdc, o, " textrise=%g", m->shift);
    if (!fontvertical && fit != nullptr && fit->box > 0)
    {
        put_number(pdc, o, " boxsize={%g", fit->box);
        put_number(pdc, o, " %g}", m->fontsize);
        pdc_bs_puts(o, " fitmethod=auto justifymethod=horizscaling");
    }
    pdc_bs_puts(o, " normalize=nfc");
    if (m->font->icufont != nullptr)
    {
        pdc_bs_puts(o, " shaping script=_auto");
        uint16_t mark = 0;
        bool rtl = c->direction == kw_rtl;
        if (c->unicodebidi == kw_embed)
            mark = rtl ? 0x202B : 0x202A;
        else if (c->unicodebidi == kw_bidi_override)
            mark = rtl ? 0x202E : 0x202D;
        else if (rtl)
            mark = 0x200F;
        if (mark != 0)
        {
            pdc_ustr *t = pdc_us_new(pdc, &mark, 1);
            pdc_us_concat(t, c->text);
            pdc_us_delete(c->text);
            c->text = t;
        }
    }
    pdc_bs_puts(o, " decorationabove");
    // a paint server's pattern is set when the text is drawn
    bool filled = c->fillrgb != -1 || c->fillserver != nullptr;
    bool stroked = c->strokewidth != 0 && (c->strokergb != -1 || c->strokeserver != nullptr);
    int mode = pdf_svg_text_mode(filled, stroked);
    // text of a clip path adds its outlines to the clip
    if (ctx->cliplevel != 0)
        mode = 7;
    if (mode != 0)
        pdc_bs_puts(o, pdc_errprintf(pdc, " textrendering=%d", mode));
    put_paint(ctx, o, "fillcolor", c->fillrgb, c->fillpattern);
    put_paint(ctx, o, "strokecolor", c->strokergb, c->strokepattern);
    if (c->strokewidth != 0)
        put_number(pdc, o, " strokewidth=%g", c->strokewidth);
    if (ctx->loglevel > 2)
        pdc_logg(pdc, "\t\t\ttextchunk %d: optlist=\"%s\"\n", index, pdc_bs_get_cptr(o));
    pdc_bs_puts(o, " errorpolicy=return glyphcheck=replace textformat=utf16 inittextstate");
}

// ---- measuring -----------------------------------------------------------------------------------

// What the measurement of a chunk leaves: the records, the line and its converted codes.
struct chunk_line
{
    pdf_text_options to;
    pdf_fit_options fit;
    pdf_fitres fr;
    double ascender, descender; // scaled by the line's fitting
    int counted, glyphs;        // the glyphs of codes 0 .. counted - 1 of the converted text
};
static_assert(std::is_trivially_destructible_v<chunk_line>);

// The chunk keeps its measured records for all its elements: the text options with the
// decorations its records ask for switched on, the fitting options with the path's parse
// result of the measurement.
static void keep_records(pdf_svg_context *ctx, pdf_svg_textchunk *c, const chunk_line *L)
{
    pdc_core *pdc = ctx->core;
    pdc_free(pdc, c->buffer1);
    c->buffer1 = nullptr;
    pdc_free(pdc, c->buffer2);
    c->buffer2 = nullptr;
    pdf_text_options *to = static_cast<pdf_text_options *>(
        pdc_malloc(pdc, sizeof *to, "pdf_svg_layout_text"));
    c->buffer1 = to;
    pdf_fit_options *fit = static_cast<pdf_fit_options *>(
        pdc_malloc(pdc, sizeof *fit, "pdf_svg_layout_text"));
    c->buffer2 = fit;
    *to = L->to;
    // the placement draws the decoration records of the kinds its text options switch on
    for (const text_deco *td : c->decoration)
    {
        if (td == nullptr)
            continue;
        if (td->kind == PDF_SVG_DECO_UNDERLINE)
            to->underline = 1;
        else if (td->kind == PDF_SVG_DECO_OVERLINE)
            to->overline = 1;
        else if (td->kind == PDF_SVG_DECO_LINETHROUGH)
            to->strikeout = 1;
    }
    *fit = L->fit;
    if (fit->textpath != -1)
    {
        fit->textpathopts = static_cast<pdc_option_result *>(L->fr.pathoptions);
        // where an element stands along its path is the anchor's business alone (measuring
        // puts right-to-left text at the end of its box)
        fit->position[0] = 0;
    }
}

void pdf_svg_shift_advances(pdf_text_options *to, int g)
{
    if (g <= 0)
        return;
    to->xadvancelist =
        to->xadvancelist != nullptr && g < to->nxadvancelist ? to->xadvancelist + g : nullptr;
    to->nxadvancelist = to->xadvancelist != nullptr ? to->nxadvancelist - g : 0;
    to->advancelist =
        to->advancelist != nullptr && g < to->nadvancelist ? to->advancelist + g : nullptr;
    to->nadvancelist = to->advancelist != nullptr ? to->nadvancelist - g : 0;
    // only the line's first glyph takes the lead
    to->leadoffset = 0;
}

// Measures the chunk blind. 1 with the chunk's result holding the converted codes; 0 when
// the text gave nothing to place. Raises the error the measurement reports, with the prefix
// of the blind text line.
static int measure_chunk(pdf_svg_context *ctx, pdf_svg_textchunk *c, const chunk_metrics *m,
                         chunk_line *L)
{
    pdc_core *pdc = ctx->core;
    PDF *p = ctx->p;
    const char *text = reinterpret_cast<const char *>(pdc_us_get_cptr(c->text));
    size_t units = pdc_us_length(c->text);
    if (units > PDF_TEXTLINE_MEASURE_MAX / 2)
        units = PDF_TEXTLINE_MEASURE_MAX / 2;
    volatile int r = 0;
    pdc_set_errmsg_prefix(pdc, "fit_textline(blind)");
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        r = pdf_measure_textline(p, text, (int) (units * 2), PDF_TF_KEEPADVANCES | PDF_TF_PATHSTART,
                                 &L->fr, &L->to, &L->fit, pdc_bs_get_cptr(c->optlist));
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_reset_errmsg_prefix(pdc);
        pdc_rethrow(pdc);
        return 0;
    }
    int errnum = pdc_get_errnum(pdc);
    if (ctx->loglevel > 4)
        pdc_logg(pdc, "\t\t\tretval=%d, errnum=%d\n", (int) r, errnum);
    pdc_reset_errmsg_prefix(pdc);
    pdc_us_delete(c->text);
    c->text = nullptr;
    pdc_bs_delete(c->optlist);
    c->optlist = nullptr;
    if (r == 0)
    {
        if (errnum != 0)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    if (L->fr.pathglyphs == nullptr || L->fr.npathglyphs <= 0)
        return 0;
    double scale = fabs(L->fr.fitscaley) > TL_EPS ? L->fr.fitscaley : 1.0;
    const char *sizeopt = pdc_errprintf(pdc, "fontsize=%g", m->fontsize);
    L->ascender = pdf__info_font(p, c->font, "ascender", sizeopt) * scale;
    L->descender = pdf__info_font(p, c->font, "descender", sizeopt) * scale;
    c->result = pdc_us_new(pdc, L->fr.pathglyphs, (size_t) L->fr.npathglyphs);
    keep_records(ctx, c, L);
    return 1;
}

// ---- the walk over the chunks -------------------------------------------------------------------

// The state of the layout of one text element.
struct layout_state
{
    double x, y;              // current text position
    double along, across;     // offsets along and across a path
    double widthsum, heightsum; // of the current anchor group
    pdc_rectangle box;        // text box of the current anchor group
    int groupelem;            // first element of the current anchor group
    int groupchunk;           // first chunk of the current anchor group
    int groupdir, nextdir;    // direction of the current group and of the next one
    double pathcarry;         // path length covered by earlier chunks on the same path
    double trailing;          // textLength spacing after the current chunk's last glyph
};

static bool has_box(const pdc_rectangle *r)
{
    return r->llx <= r->urx && r->lly <= r->ury;
}

static void move_box(pdc_rectangle *r, double mx, double my)
{
    if (!has_box(r))
        return;
    r->llx += mx;
    r->urx += mx;
    r->lly += my;
    r->ury += my;
}

static pdf_svg_textchunk *chunk_at(pdf_svg_context *ctx, int i)
{
    return pdc_vtr_at<pdf_svg_textchunk>(ctx->tx.textchunks, i);
}

static const pdf_svg_glplace *placement_at(const pdf_svg_textchunk *c, int i)
{
    if (c->placements == nullptr || i >= pdc_vtr_size(c->placements))
        return nullptr;
    return pdc_vtr_at<pdf_svg_glplace>(c->placements, i);
}

static bool gives_position(const pdf_svg_glplace *e)
{
    return e != nullptr && (e->x != PDF_SVG_UNSET || e->y != PDF_SVG_UNSET);
}

// Moves the group from its first element to the last one made by its anchor, adds its box to
// the graphic's box and starts the next group.
static void anchor_group(pdf_svg_context *ctx, layout_state *s, const pdf_svg_textchunk *c,
                         int chunkindex, int nextchunk, int vertical)
{
    pdc_core *pdc = ctx->core;
    int n = pdc_vtr_size(ctx->textelems);
    double rel = 0;
    if (c->textanchor == kw_middle)
        rel = 0.5;
    else if ((c->textanchor == kw_end && s->groupdir != kw_rtl) ||
             (c->textanchor == kw_start && s->groupdir == kw_rtl))
        rel = 1.0;
    // a textLength counts up to the end of the last glyph, without the spacing after it
    double mx = vertical ? 0 : -rel * (s->widthsum - s->trailing);
    double my = vertical ? -rel * s->heightsum : 0;
    if (ctx->loglevel > 2)
        pdc_logg(pdc,
                 "\t\t\t%d textelems: direction=%d, relpos=%g, mx=%g, my=%g, widthsum=%g, "
                 "heightsum=%g\n",
                 n, s->groupdir, rel, mx, my, s->widthsum, s->heightsum);
    bool onpath = c->textpath != -1;
    if (rel != 0)
    {
        for (int i = s->groupelem; i < n; ++i)
        {
            pdf_svg_textelem *el = pdc_vtr_at<pdf_svg_textelem>(ctx->textelems, i);
            if (el->textpath == -1)
            {
                el->x += mx;
                el->y += my;
            }
            else
            {
                el->pathpos = rel * 100;
            }
        }
        if (!onpath)
        {
            move_box(&s->box, mx, my);
            for (int i = s->groupchunk; i <= chunkindex; ++i)
            {
                pdf_svg_textchunk *g = chunk_at(ctx, i);
                if (g->link != nullptr)
                    move_box(&g->link->box, mx, my);
            }
        }
    }
    if (!onpath && has_box(&s->box))
    {
        pdf_svg_bbox_add_point(ctx, s->box.llx, s->box.lly);
        pdf_svg_bbox_add_point(ctx, s->box.urx, s->box.ury);
        if (ctx->loglevel > 2)
            pdc_logg(pdc, "\t\t\ttext boundingbox: %g,%g  %g,%g\n", ctx->bbox.llx, ctx->bbox.lly,
                     ctx->bbox.urx, ctx->bbox.ury);
    }
    pdc_rect_init_minmax(&s->box);
    s->widthsum = s->heightsum = 0;
    s->groupdir = s->nextdir;
    s->groupelem = n;
    s->groupchunk = nextchunk;
}

// Adds the corners of a box rotated by `angle` degrees about (x, y) to `r`.
static void add_rotated_box(pdc_rectangle *r, const pdc_rectangle *b, double x, double y,
                            double angle)
{
    pdc_matrix M, R, T;
    pdc_translation_matrix(-x, -y, &M);
    pdc_rotation_matrix(angle, &R);
    pdc_multiply_matrix(&M, &R); // R = M × R: the translation first
    pdc_translation_matrix(x, y, &T);
    pdc_multiply_matrix(&R, &T);
    pdc_rectangle out;
    pdc_rect_transform_into(&T, b, &out);
    pdc_rect_add_xy(r, out.llx, out.lly);
    pdc_rect_add_xy(r, out.urx, out.ury);
}

// Makes the element of codes f..l of the chunk at the current position.
static void make_element(pdf_svg_context *ctx, layout_state *s, pdf_svg_textchunk *c,
                         const chunk_metrics *m, chunk_line *L, int f, int l, int fallback,
                         double rotate, int groupstart, double *w, double *h)
{
    pdc_core *pdc = ctx->core;
    PDF *p = ctx->p;
    double ydir = pdf_get_ydirection(p);
    const pdc_ushort *codes = pdc_us_get_cptr(c->result);
    pdf_svg_textelem *el = pdf_svg_new_textelem(ctx);
    el->textopts = static_cast<const pdf_text_options *>(c->buffer1);
    el->chunk = c;
    el->fitopts = static_cast<const pdf_fit_options *>(c->buffer2);
    el->textpath = el->fitopts->textpath;
    // the advances of shaped text belong to glyphs: an element later in the line starts its
    // lists at its own first glyph
    L->glyphs += pdf_count_text_glyphs(m->font, codes + L->counted, f - L->counted);
    L->counted = f;
    el->glyphoffset = L->glyphs;
    memcpy(el->decoration, c->decoration, sizeof el->decoration);
    el->visible = c->visibility == kw_visible ? 1 : 0;
    int flags = m->vertical | (fallback ? PDF_TF_FALLBACK : 0);
    double vh = 0;
    pdf_text_options to = *el->textopts;
    pdf_svg_shift_advances(&to, el->glyphoffset);
    *w = pdf_calculate_textwidth(p, codes, f, l, flags, &to, &vh);
    *h = vh;
    bool onpath = el->textpath != -1;
    if (s->x == PDF_SVG_UNSET)
        s->x = 0;
    if (s->y == PDF_SVG_UNSET)
        s->y = 0;
    if (!onpath)
    {
        if (m->vertical)
        {
            el->x = s->x + m->shift - *w * 0.5;
            el->y = s->y - ydir * vh;
        }
        else
        {
            el->x = s->x;
            el->y = s->y;
        }
        el->rotate = rotate;
    }
    else
    {
        el->x = s->x;
        el->y = s->y;
        el->dx = s->along + s->pathcarry;
        el->dy = ydir * s->across;
    }
    el->height = m->vertical ? vh : (onpath ? 0 : L->fr.textheight);
    el->width = *w;
    el->glyphs = codes;
    el->first = f;
    el->last = l;
    if (ctx->loglevel > 2)
        pdc_logg(pdc,
                 "\t\t\ttextelem %d: x=%g, y=%g, dx=%g, dy=%g, rotate=%g, width=%g, height=%g, "
                 "ascender=%g, descender=%g, iga=%d, ige=%d, text_anchor=%d, nextchunk=%d, "
                 "path=%d\n",
                 pdc_vtr_size(ctx->textelems), el->x, el->y, el->dx, el->dy, el->rotate,
                 el->width, el->height, L->ascender, L->descender, f, l, c->textanchor,
                 groupstart, c->textpath != -1 ? pdc_get_client_handle(pdc, c->textpath) : -1);
    if (onpath)
        return;
    s->widthsum += *w;
    s->heightsum += vh;
    pdc_rectangle b;
    pdc_rect_init(&b, el->x, el->y + ydir * L->descender, el->x + *w,
                  el->y + ydir * L->ascender);
    pdc_rect_normalize(&b);
    pdc_rectangle r;
    pdc_rect_init_minmax(&r);
    if (fabs(el->rotate) >= TL_EPS)
    {
        add_rotated_box(&r, &b, el->x, el->y, el->rotate);
    }
    else
    {
        r = b;
    }
    if (c->link != nullptr)
    {
        pdc_rect_add_xy(&c->link->box, r.llx, r.lly);
        pdc_rect_add_xy(&c->link->box, r.urx, r.ury);
    }
    pdc_rect_add_xy(&s->box, r.llx, r.lly);
    pdc_rect_add_xy(&s->box, r.urx, r.ury);
}

// Makes code k the last of the pending run; a code past the font's glyphs takes the next
// code with it, drawn by fallback. Returns the index of the run's last code.
static int join_code(const pdc_ushort *codes, int k, int n, const pdf_font *font, int *l,
                     int *fallback)
{
    if (codes[k] >= font->ft.numglyphs && k + 1 < n)
    {
        ++k;
        *fallback = 1;
    }
    *l = k;
    return k;
}

// Lays out one measured chunk: its codes cut into elements, anchored where groups end.
static void layout_chunk(pdf_svg_context *ctx, layout_state *s, int ci, const chunk_metrics *m,
                         chunk_line *L)
{
    PDF *p = ctx->p;
    double ydir = pdf_get_ydirection(p);
    pdf_svg_textchunk *c = chunk_at(ctx, ci);
    int nchunks = pdc_vtr_size(ctx->tx.textchunks);
    const pdc_ushort *codes = pdc_us_get_cptr(c->result);
    int n = (int) pdc_us_length(c->result);
    bool onpath = L->fit.textpath != -1;
    int f = 0, l = -1, next = 0, fallback = 0;
    double w = 0, h = 0, rotate = 0;
    for (int k = 0; k <= n; ++k)
    {
        const pdf_svg_glplace *e = placement_at(c, next);
        int groupstart = 0;
        if (e != nullptr)
        {
            ++next;
            if (gives_position(e))
            {
                groupstart = 1;
                s->nextdir = c->direction;
                if (ctx->textelems == nullptr || pdc_vtr_size(ctx->textelems) == 0)
                    s->groupdir = c->direction;
            }
        }
        else if (k == n)
        {
            if (ci == nchunks - 1)
            {
                groupstart = 1;
                s->groupdir = s->nextdir;
            }
            else if (gives_position(placement_at(chunk_at(ctx, ci + 1), 0)))
            {
                groupstart = 1;
                s->nextdir = c->direction;
            }
        }
        else if (!m->vertical)
        {
            // the code joins the pending run
            k = join_code(codes, k, n, m->font, &l, &fallback);
            continue;
        }

        if (f <= l)
        {
            make_element(ctx, s, c, m, L, f, l, fallback, rotate, groupstart, &w, &h);
            if (groupstart)
                anchor_group(ctx, s, c, ci, k == n ? ci + 1 : ci, m->vertical);
            fallback = 0;
            f = l + 1;
        }

        bool ygiven = false;
        if (e != nullptr && onpath)
        {
            s->along += e->dx + w;
            s->across += e->dy;
            if (!m->vertical)
                s->x += w;
        }
        else if (e != nullptr)
        {
            if (e->x == PDF_SVG_UNSET)
            {
                if (s->x == PDF_SVG_UNSET)
                    s->x = 0;
                s->x += e->dx + (m->vertical ? 0 : w);
            }
            else
            {
                s->x = e->x + e->dx;
            }
            if (e->y != PDF_SVG_UNSET)
            {
                s->y = e->y;
                ygiven = true;
            }
            if (s->y == PDF_SVG_UNSET)
                s->y = 0;
            s->y += e->dy;
            rotate = e->rotate;
        }
        else if (!m->vertical && s->x != PDF_SVG_UNSET)
        {
            s->x += w;
        }
        if (m->vertical && !ygiven && s->y != PDF_SVG_UNSET)
            s->y -= ydir * h;

        if (k < n)
            k = join_code(codes, k, n, m->font, &l, &fallback);
    }
}

// The chunk's font quantities, or false for a chunk that places nothing.
static bool chunk_metrics_of(pdf_svg_context *ctx, const pdf_svg_textchunk *c, chunk_metrics *m)
{
    if (c->text == nullptr || pdc_us_length(c->text) == 0 || !(c->fontsize >= TL_EPS))
        return false;
    m->font = pdf_get_font(ctx->p, c->font);
    m->xheight = m->font->ft.m.xHeight / 1000.0;
    m->fontsize = c->fontsize;
    // a font without an x-height cannot be adjusted to one
    if (c->fontsizeadjust != 0 && m->xheight > TL_EPS)
        m->fontsize = c->fontsize * c->fontsizeadjust / m->xheight;
    m->vertical = c->writingmode == kw_tb || c->writingmode == kw_tb_rl ? PDF_TF_VERTICAL : 0;
    if (c->baselineshift == PDF_SVG_UNSET)
        m->shift = -c->fontsize * m->xheight;
    else if (c->baselineshift == -PDF_SVG_UNSET)
        m->shift = c->fontsize * m->xheight;
    else
        m->shift = c->baselineshift;
    return isfinite(m->fontsize) && m->fontsize < 1e9;
}

// ---- textLength over several chunks ------------------------------------------------------------

// The advance of chunk ci without a textLength, and its glyph count; 0 when it places nothing.
// Measures a copy: the chunk's own text and option list are the layout's.
static double natural_width(pdf_svg_context *ctx, int ci, const chunk_metrics *m, int *glyphs)
{
    pdc_core *pdc = ctx->core;
    const pdf_svg_textchunk *c = pdc_vtr_at<pdf_svg_textchunk>(ctx->tx.textchunks, ci);
    pdf_svg_textchunk *t = static_cast<pdf_svg_textchunk *>(
        pdc_malloc_tmp(pdc, sizeof *t, "pdf_svg_layout_text", nullptr, nullptr));
    chunk_line *L = static_cast<chunk_line *>(
        pdc_calloc_tmp(pdc, sizeof *L, "pdf_svg_layout_text", nullptr, nullptr));
    *t = *c;
    t->link = nullptr;
    t->placements = nullptr;
    t->optlist = nullptr;
    t->text = nullptr;
    t->result = nullptr;
    t->buffer1 = t->buffer2 = nullptr;
    volatile double w = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        t->text = pdc_us_new(pdc, pdc_us_get_cptr(c->text), pdc_us_length(c->text));
        chunk_metrics mm = *m;
        mm.shift = 0;
        build_optlist(ctx, t, ci, 0, 0, &mm, nullptr);
        if (measure_chunk(ctx, t, &mm, L))
        {
            w = L->fr.width;
            *glyphs = pdf_count_text_glyphs(m->font, pdc_us_get_cptr(t->result),
                                            (int) pdc_us_length(t->result));
        }
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_bs_delete(t->optlist);
    pdc_us_delete(t->text);
    pdc_us_delete(t->result);
    pdc_free(pdc, t->buffer1);
    pdc_free(pdc, t->buffer2);
    pdc_free_tmp(pdc, t);
    pdc_free_tmp(pdc, L);
    if (failed)
    {
        pdc_rethrow(pdc);
        return 0;
    }
    return isfinite(w) && w > 0 ? w : 0;
}

// What the chunks of one textLength group hold: the group's length, the natural advance and
// the glyphs of its own chunks, and the lengths of the groups inside it.
struct length_group
{
    double length;
    double natural;
    int glyphs;
    double inner;
    int adjust;
};
static_assert(std::is_trivially_destructible_v<length_group>);

// A zeroed temporary array of n > 0 items. Raises 1000.
template <typename T> static T *tmp_array(pdc_core *pdc, int n)
{
    size_t size = pdc_mul_size(pdc, (size_t) n, sizeof(T), "pdf_svg_layout_text");
    return static_cast<T *>(pdc_calloc_tmp(pdc, size, "pdf_svg_layout_text", nullptr, nullptr));
}

// How each chunk is fitted, in temporary memory, or null when no element of the text has a
// textLength. A group's length less the lengths of the groups inside it is shared by its own
// chunks: spacing adds the same amount after every glyph, so that the last glyph of the group
// ends at the length; spacingAndGlyphs scales them all alike.
static chunk_fit *chunk_fits(pdf_svg_context *ctx, int nchunks)
{
    pdc_core *pdc = ctx->core;
    int ngroups = ctx->tx.lengthgroups;
    if (ngroups <= 0)
        return nullptr;
    chunk_fit *fits = tmp_array<chunk_fit>(pdc, nchunks);
    double *natural = tmp_array<double>(pdc, nchunks);
    length_group *g = tmp_array<length_group>(pdc, ngroups);
    // a group inside another counts there once with its length
    int *outer = tmp_array<int>(pdc, ngroups);
    int *glyphs = tmp_array<int>(pdc, nchunks);
    for (int k = 0; k < ngroups; ++k)
    {
        g[k].length = -1;
        outer[k] = -1;
    }
    for (int ci = 0; ci < nchunks; ++ci)
    {
        natural[ci] = -1;
        const pdf_svg_textchunk *c = chunk_at(ctx, ci);
        int k = c->lengthgroup;
        chunk_metrics m;
        if (k < 0 || k >= ngroups || !(c->textlength > 0) || !chunk_metrics_of(ctx, c, &m) ||
            m.font->ft.vertical || m.vertical)
            continue;
        natural[ci] = natural_width(ctx, ci, &m, &glyphs[ci]);
        g[k].length = c->textlength;
        g[k].adjust = c->lengthadjust;
        g[k].natural += natural[ci];
        g[k].glyphs += glyphs[ci];
        if (c->outergroup >= 0 && c->outergroup < ngroups)
            outer[k] = c->outergroup;
    }
    for (int k = 0; k < ngroups; ++k)
        if (outer[k] >= 0 && g[k].length > 0)
            g[outer[k]].inner += g[k].length;
    for (int ci = 0; ci < nchunks; ++ci)
    {
        double w = natural[ci];
        if (!(w > 0))
            continue;
        const length_group &G = g[chunk_at(ctx, ci)->lengthgroup];
        double own = G.length - G.inner;
        if (!(own > 0) || !(G.natural > 0))
            continue;
        if (G.adjust != PDF_SVG_KW_SPACING)
            fits[ci].box = w * own / G.natural;
        else if (G.glyphs > 1)
            fits[ci].spacing = (own - G.natural) / (G.glyphs - 1);
    }
    pdc_free_tmp(pdc, glyphs);
    pdc_free_tmp(pdc, outer);
    pdc_free_tmp(pdc, natural);
    pdc_free_tmp(pdc, g);
    return fits;
}

void pdf_svg_layout_text(pdf_svg_context *ctx, node_pe *st, int modes)
{
    pdc_core *pdc = ctx->core;
    if (ctx->loglevel > 2)
        pdc_logg(pdc, "\t\ttext output preprocess (pp=%d)\n", modes);
    pdf_svg_delete_textelems(ctx);
    if (ctx->tx.textchunks == nullptr || pdc_vtr_size(ctx->tx.textchunks) == 0)
        return;
    int nchunks = pdc_vtr_size(ctx->tx.textchunks);
    if (ctx->loglevel > 2)
        pdc_logg(pdc, "\t\t\tprocess %d text chunks\n", nchunks);

    layout_state s;
    s.x = s.y = PDF_SVG_UNSET;
    s.along = s.across = 0;
    s.widthsum = s.heightsum = 0;
    pdc_rect_init_minmax(&s.box);
    s.groupelem = 0;
    s.groupchunk = 0;
    s.groupdir = s.nextdir = kw_ltr;
    s.pathcarry = 0;
    s.trailing = 0;
    int prevpath = -1;
    double startoffset = 0;
    int startpc = 0;
    double shift = 0;
    chunk_line *L = static_cast<chunk_line *>(
        pdc_malloc_tmp(pdc, sizeof *L, "pdf_svg_layout_text", nullptr, nullptr));
    const chunk_fit *fits = chunk_fits(ctx, nchunks);
    for (int ci = 0; ci < nchunks; ++ci)
    {
        pdf_svg_textchunk *c = chunk_at(ctx, ci);
        // only the first chunk of a run on one path brings its start offset; the later ones
        // continue where the one before ended
        if (c->textpath != prevpath)
        {
            prevpath = c->textpath;
            startoffset = c->startoffset;
            startpc = c->startoffsetunit;
            s.pathcarry = 0;
        }
        chunk_metrics m;
        if (!chunk_metrics_of(ctx, c, &m))
            continue;
        // a shift of a vertical column moves it sideways; one written as text rise leaves
        // the column where it was
        bool fontvertical = m.font->ft.vertical || m.vertical;
        if (c->baselineshift == 0)
            shift = 0;
        else if (fontvertical)
            shift = m.shift;
        chunk_metrics mm = m;
        mm.shift = fontvertical ? 0 : m.shift;
        build_optlist(ctx, c, ci, startoffset, startpc, &mm,
                      fits != nullptr ? &fits[ci] : nullptr);
        mm.shift = shift;
        memset(L, 0, sizeof *L);
        if (!measure_chunk(ctx, c, &mm, L))
            continue;
        s.trailing = fits != nullptr ? fits[ci].spacing : 0;
        layout_chunk(ctx, &s, ci, &mm, L);
        if (L->fit.textpath != -1)
            s.pathcarry += L->fr.pathlength;
    }

    // every linked chunk gets its own annotation over the boxes of its elements, once: the
    // layout that the pre-pass of an enclosing element runs only collects boxes, the text's
    // own processing lays it out again; nothing of it is left to be drawn
    if (modes & PDF_SVG_PP_NESTED)
    {
        pdf_svg_delete_textchunks(ctx);
        pdf_svg_delete_textelems(ctx);
        ctx->tx.pendingspace = 1;
        return;
    }
    ctx->tx.owner = st->node;
    // the boxes are in the text's coordinates, the content does not have its own
    // transformation yet
    pdc_matrix own;
    pdc_identity_matrix(&own);
    const svg_an *tr = st->node != nullptr ? svg_node_value(st->node, SVG_A_TRANSFORM) : nullptr;
    if (tr != nullptr && !pdf_svg_get_transform(ctx, &own, tr))
        return; // a degenerate transformation draws nothing
    for (int ci = 0; ci < nchunks; ++ci)
    {
        pdf_svg_textchunk *c = chunk_at(ctx, ci);
        if (c->link == nullptr)
            continue;
        pdc_rectangle saved = ctx->bbox;
        if (pdc_logg_is_enabled(pdc, 1, trc_vecgra))
            pdc_logg(pdc, "\t\t\tlink boundingbox: %g,%g  %g,%g\n", c->link->box.llx,
                     c->link->box.lly, c->link->box.urx, c->link->box.ury);
        if (has_box(&c->link->box))
        {
            pdc_rect_transform_into(&own, &c->link->box, &ctx->bbox);
            pdf_svg_create_link(ctx, c->link);
        }
        ctx->bbox = saved;
    }
}
