// Output of SVG text: the elements the layout prepared for a text element drawn one after
// the other with their own text options, rotated about their position or along their path;
// then the text records of the element are freed.
#include "vecgra/pdf_svg_textlayout.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "graphics/pdf_gstate.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv.h"
#include "vecgra/pdf_svg_link.h"
#include "vecgra/pdf_svg_paintsrv.h"
#include "vecgra/pdf_svg_text.h"

// The decoration records of an element in the form the text placement paints them (temporary
// memory); entries stay null where the element has none.
static void element_decorations(pdf_svg_context *ctx, const pdf_svg_textelem *el,
                                pdf_decoration **out)
{
    for (int i = 0; i < PDF_DECORATION_KINDS; ++i)
    {
        out[i] = nullptr;
        const text_deco *td = el->decoration[i];
        if (td == nullptr)
            continue;
        pdf_decoration *d = static_cast<pdf_decoration *>(
            pdc_calloc_tmp(ctx->core, sizeof *d, "pdf_svg_epr_text", nullptr, nullptr));
        // the SVG decoration kinds share their numbers with the text bits of the lines
        d->kind = td->kind;
        d->colorflag = td->colortype;
        d->fillpattern = td->fillpattern;
        d->fillcolor = td->fillcolor;
        d->fillopacity = td->fillopacity;
        d->strokepattern = td->strokepattern;
        d->strokecolor = td->strokecolor;
        d->strokeopacity = td->strokeopacity;
        d->strokewidth = td->strokewidth;
        d->dasharray = td->dasharray;
        d->ndash = td->dashcount;
        d->dashphase = td->dashoffset;
        out[i] = d;
    }
}
static_assert(PDF_SVG_DECO_UNDERLINE == to_underline && PDF_SVG_DECO_OVERLINE == to_overline &&
              PDF_SVG_DECO_LINETHROUGH == to_strikeout);

// Draws one visible element with `to`, its text options; `decorate` false leaves out its
// decorations (a second drawing of the same glyphs).
static void draw_element(pdf_svg_context *ctx, pdf_svg_textelem *el, pdf_text_options *to,
                         int index, bool decorate)
{
    PDF *p = ctx->p;
    pdc_core *pdc = ctx->core;
    pdf_decoration *decor[PDF_DECORATION_KINDS];
    element_decorations(ctx, el, decor);
    if (!decorate)
        for (pdf_decoration *&d : decor)
            d = nullptr;
    if (el->textpath != -1)
    {
        if (ctx->loglevel > 2)
            pdc_logg(pdc, "\t\t\ttext element %d on path %d\n", index,
                     pdc_get_client_handle(pdc, el->textpath));
        pdf_fit_options fit = *el->fitopts;
        fit.position[0] = el->pathpos;
        pdf_fit_textline_on_path(p, el->glyphs, el->first, el->last,
                                 PDF_TF_PATHSTART | PDF_TF_FALLBACK, to, &fit, el->width,
                                 el->height, el->dx, el->dy);
        return;
    }
    bool rotated = el->rotate != 0;
    double x = el->x, y = el->y;
    if (rotated)
    {
        pdf_svg_save(ctx->vecgra);
        pdc_matrix T, R;
        pdc_translation_matrix(el->x, el->y, &T);
        pdc_rotation_matrix(el->rotate, &R);
        pdc_multiply_matrix(&R, &T); // the rotation first, then the translation
        pdf_concat_raw(p, &T);
        x = 0;
        y = 0;
    }
    if (ctx->loglevel > 2)
        pdc_logg(pdc, "\t\t\ttext element %d at x=%g, y=%g\n", index, x, y);
    pdf__set_text_pos(p, x, y);
    pdf_place_text(p, el->glyphs, el->first, el->last, PDF_TF_FALLBACK, to, decor, el->width,
                   el->height);
    if (rotated)
        pdf_svg_restore(ctx->vecgra);
}

// How many earlier chunks with paints served for them a chunk looks for its own paint in.
#define TEXT_SERVED_CACHE 8

// Whether chunk `e` had side `which` served for what chunk `c` names there: the same server
// with the same fallback and opacities (the box is the whole text's for both).
static bool serves_alike(const pdf_svg_textchunk *e, const pdf_svg_textchunk *c, int which)
{
    bool same = which == 1
                    ? e->fillserver == c->fillserver && e->fillfallback == c->fillfallback
                    : e->strokeserver == c->strokeserver && e->strokefallback == c->strokefallback;
    return same && e->opacity == c->opacity && e->fillopacity == c->fillopacity &&
           e->strokeopacity == c->strokeopacity;
}

static void take_fill(pdf_svg_textchunk *c, int pattern, int32_t rgb, int gstate)
{
    c->fillpattern = pattern;
    c->fillrgb = rgb;
    c->fillgstate = gstate;
}

static void take_stroke(pdf_svg_textchunk *c, int pattern, int32_t rgb, int gstate)
{
    c->strokepattern = pattern;
    c->strokergb = rgb;
    c->strokegstate = gstate;
}

// The paint servers of the chunks made for the box of the whole text, as shapes get them for
// their own box, with the opacities of the chunk's own element: the chunk's pattern or, for a
// pattern never made, its fallback colour, and the graphics state each side needs. A chunk
// that names what one of the last chunks served takes that chunk's paint.
static void serve_chunks(pdf_svg_context *ctx, node_pe *st)
{
    pdc_vtr *chunks = ctx->tx.textchunks;
    int n = chunks != nullptr ? pdc_vtr_size(chunks) : 0;
    pdc_rectangle box = ctx->bbox;
    // a pattern's content may hold text, which would take this text's lists
    bool park = false;
    for (int i = 0; i < n && !park; ++i)
    {
        const pdf_svg_textchunk *c = pdc_vtr_at<pdf_svg_textchunk>(chunks, i);
        park = (c->fillserver != nullptr && c->fillserver->type == SVG_T_PATTERN) ||
               (c->strokeserver != nullptr && c->strokeserver->type == SVG_T_PATTERN);
    }
    if (park)
        pdf_svg_park_text(ctx, 0);
    int cache[TEXT_SERVED_CACHE];
    int ncache = 0, nextslot = 0;
    for (int i = 0; i < n; ++i)
    {
        pdf_svg_textchunk *c = pdc_vtr_at<pdf_svg_textchunk>(chunks, i);
        bool fill = c->fillserver != nullptr, stroke = c->strokeserver != nullptr;
        for (int k = 0; k < ncache && (fill || stroke); ++k)
        {
            const pdf_svg_textchunk *e = pdc_vtr_at<pdf_svg_textchunk>(chunks, cache[k]);
            if (fill && serves_alike(e, c, 1))
            {
                take_fill(c, e->fillpattern, e->fillrgb, e->fillgstate);
                fill = false;
            }
            if (stroke && serves_alike(e, c, 2))
            {
                take_stroke(c, e->strokepattern, e->strokergb, e->strokegstate);
                stroke = false;
            }
        }
        if (!fill && !stroke)
            continue;
        node_pe one = *st;
        pdf_svg_props *pr = &one.pr;
        pr->fill = {fill ? SVG_PAINT_URL : SVG_PAINT_NONE, 0, c->fillserver, c->fillfallback};
        pr->stroke = {stroke ? SVG_PAINT_URL : SVG_PAINT_NONE, 0, c->strokeserver,
                      c->strokefallback};
        pr->opacity = c->opacity;
        pr->fillopacity = c->fillopacity;
        pr->strokeopacity = c->strokeopacity;
        pdf_svg_serve_paints_in_box(ctx, &one, &box);
        if (fill)
            take_fill(c, pr->fillpattern, pr->fillrgb, pr->fillgstate);
        if (stroke)
            take_stroke(c, pr->strokepattern, pr->strokergb, pr->strokegstate);
        cache[nextslot] = i;
        nextslot = (nextslot + 1) % TEXT_SERVED_CACHE;
        ncache = ncache < TEXT_SERVED_CACHE ? ncache + 1 : ncache;
    }
    if (park)
        pdf_svg_unpark_text(ctx);
    ctx->bbox = box;
}

// A served paint in the text options of an element, none when nothing was made.
static void served_color(pdf_svg_context *ctx, pdf_coloropt *co, int bit, int pattern, int32_t rgb,
                         pdf_text_options *to)
{
    memset(co, 0, sizeof *co);
    if (pattern >= 0)
    {
        co->type = color_pattern;
        co->value[0] = pdc_get_client_handle(ctx->core, pattern);
    }
    else if (rgb >= 0)
    {
        co->type = color_rgb;
        co->value[0] = ((rgb >> 16) & 0xff) / 255.0;
        co->value[1] = ((rgb >> 8) & 0xff) / 255.0;
        co->value[2] = (rgb & 0xff) / 255.0;
    }
    else
        co->type = color_none;
    to->mask |= PDF_TO_BIT(bit);
}

// The rendering mode 0 to 3 with the fill or the stroke taken out.
static int mode_without(int mode, bool nofill, bool nostroke)
{
    bool fill = (mode == 0 || mode == 2) && !nofill;
    bool stroke = (mode == 1 || mode == 2) && !nostroke;
    return pdf_svg_text_mode(fill, stroke);
}

static void set_mode(pdf_text_options *to, int mode)
{
    to->textrendering = mode;
    to->mask |= PDF_TO_BIT(to_textrendering);
}

// Draws a visible element: inside a save level of its own when its chunk's opacities differ
// from the text's, or a served paint needs a graphics state; fill and stroke apart when each
// needs another one.
static void draw_painted(pdf_svg_context *ctx, node_pe *st, pdf_svg_textelem *el,
                         pdf_text_options *to, int index)
{
    const pdf_svg_textchunk *c = el->chunk;
    int own = -1, fg = -1, sg = -1;
    if (c != nullptr && ctx->cliplevel == 0)
    {
        own = c->opacitygstate != st->pr.opacitygstate ? c->opacitygstate : -1;
        fg = c->fillgstate;
        sg = c->strokegstate;
    }
    int mode = to->textrendering;
    bool both = mode == 2 && fg != sg;
    for (int pass = 0; pass < (both ? 2 : 1); ++pass)
    {
        int served = both ? (pass == 0 ? fg : sg) : mode == 1 ? sg : mode == 3 ? -1 : fg;
        bool level = own >= 0 || served >= 0;
        if (level)
        {
            pdf_svg_save(ctx->vecgra);
            if (own >= 0)
                pdf__set_gstate(ctx->p, own);
            if (served >= 0)
                pdf__set_gstate(ctx->p, served);
        }
        if (both)
        {
            pdf_text_options side = *to;
            set_mode(&side, pass == 0 ? 0 : 1);
            pdf_set_text_options(ctx->p, &side, 0);
            draw_element(ctx, el, &side, index, pass == 0);
        }
        else
            draw_element(ctx, el, to, index, true);
        if (level)
            pdf_svg_restore(ctx->vecgra);
    }
    if (both)
        pdf_set_text_options(ctx->p, to, 0);
}

// Inside the text's own opacity group the group's form carries the text's opacity: each
// chunk keeps only what its own opacity adds to it, with its fill and stroke opacities.
static void chunks_in_group(pdf_svg_context *ctx, node_pe *st)
{
    double g = pdf_svg_own_group_opacity(ctx, st);
    pdc_vtr *chunks = ctx->tx.textchunks;
    if (!(g < 1) || chunks == nullptr)
        return;
    int n = pdc_vtr_size(chunks);
    for (int i = 0; i < n; ++i)
    {
        pdf_svg_textchunk *c = pdc_vtr_at<pdf_svg_textchunk>(chunks, i);
        double o = g > 0 ? fmin(1.0, c->opacity / g) : 1.0;
        c->opacity = o;
        if (o == 1 && c->fillopacity == st->pr.fillopacity &&
            c->strokeopacity == st->pr.strokeopacity)
            c->opacitygstate = st->pr.opacitygstate;
        else
            c->opacitygstate = pdf_set_opacity(ctx->p, o * c->strokeopacity, o * c->fillopacity, 0);
    }
}

void pdf_svg_epr_text(pdf_svg_context *ctx, node_pe *st)
{
    PDF *p = ctx->p;
    pdc_core *pdc = ctx->core;
    // a text in this text's mask or clip path had its lists parked
    pdf_svg_unpark_drawn_text(ctx, st->node);
    int n = ctx->textelems != nullptr ? pdc_vtr_size(ctx->textelems) : 0;
    if (ctx->loglevel > 2)
    {
        pdc_logg(pdc, "\t\ttext output process\n");
        pdc_logg(pdc, "\t\t\t%d text elements will be placed\n", n);
    }
    // the next text element begins as a new one: its leading white space goes
    ctx->tx.pendingspace = 1;
    // in a clip path's soft mask the text is filled white, its clip matrix kept to itself
    bool masked = ctx->output == 1 && ctx->cliplevel != 0 && ctx->clipfill;
    if (masked)
        pdf_svg_save(ctx->vecgra);
    if (ctx->output == 1)
    {
        if (ctx->cliplevel != 0 && !pdc_is_identity_matrix(&st->pr.cliptrafo))
            pdf_concat_raw(p, &st->pr.cliptrafo);
        if (ctx->cliplevel == 0 && !ctx->vecgra->nooutput)
        {
            chunks_in_group(ctx, st);
            serve_chunks(ctx, st);
        }
        if (pdf_tagged_is_active(p))
            pdf_tagged_check_content(p, pdf_content_text, "pdf_svg_epr_text");
        for (int i = 0; i < n; ++i)
        {
            pdf_svg_textelem *el = pdc_vtr_at<pdf_svg_textelem>(ctx->textelems, i);
            pdf_text_options to = *el->textopts;
            pdf_svg_shift_advances(&to, el->glyphoffset);
            const pdf_svg_textchunk *c = el->chunk;
            if (c != nullptr && ctx->cliplevel == 0)
            {
                bool fill = c->fillserver != nullptr, stroke = c->strokeserver != nullptr;
                if (fill)
                    served_color(ctx, &to.fillcolor, to_fillcolor, c->fillpattern, c->fillrgb, &to);
                if (stroke)
                    served_color(ctx, &to.strokecolor, to_strokecolor, c->strokepattern,
                                 c->strokergb, &to);
                // a server that made nothing leaves its side unpainted
                bool nofill = fill && c->fillpattern < 0 && c->fillrgb < 0;
                bool nostroke = stroke && c->strokepattern < 0 && c->strokergb < 0;
                if (nofill || nostroke)
                    set_mode(&to, mode_without(to.textrendering, nofill, nostroke));
            }
            if (masked)
            {
                served_color(ctx, &to.fillcolor, to_fillcolor, -1, 0xffffff, &to);
                set_mode(&to, 0);
            }
            // the text state follows every element, also the hidden ones
            pdf_set_text_options(p, &to, 0);
            if (el->visible)
                draw_painted(ctx, st, el, &to, i);
        }
    }
    if (masked)
        pdf_svg_restore(ctx->vecgra);
    // a clip path of text alone adds the outlines through its rendering mode, not a path
    if (ctx->cliplevel != 0)
        ctx->clipexcuse = 1;
    ctx->textlevel = 0;
    pdf_svg_delete_textchunks(ctx);
    pdf_svg_delete_textelems(ctx);
}
