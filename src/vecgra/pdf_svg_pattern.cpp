// Patterns as coloured tiling patterns with constant spacing. The tile is laid out in user
// space of the painted element (box units scale by its bounding box); the content of the
// nearest pattern of the reference chain that has any is drawn into it.
#include "vecgra/pdf_svg_paintsrv.h"

#include <math.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "svg/svg_values.h"

// The largest tile side in user units.
#define PDF_SVG_MAX_TILE 1e9

#define PDF_SVG_P_UNITS 0x0001
#define PDF_SVG_P_CUNITS 0x0002
#define PDF_SVG_P_X 0x0004
#define PDF_SVG_P_Y 0x0008
#define PDF_SVG_P_WIDTH 0x0010
#define PDF_SVG_P_HEIGHT 0x0020
#define PDF_SVG_P_TRANSFORM 0x0040
#define PDF_SVG_P_VIEWBOX 0x0080
#define PDF_SVG_P_ASPECT 0x0100

namespace
{

// The attributes of a pattern, collected along its reference chain.
struct pattern_rec
{
    int given;
    int units, contentunits;
    double x, y, width, height;
    pdc_matrix ptrans;
    const svg_an *viewbox;
    const svg_an *par;
};

bool has_content(const svg_e_node *node)
{
    for (const svg_e_node *c = node->first_child; c != nullptr; c = c->next)
        if (c->type != SVG_T_CHARDATA)
            return true;
    return false;
}

// Takes the attribute `name` when the chain has not settled it: its value, or null.
const svg_an *take(const svg_e_node *node, const char *name, int bit, int *given)
{
    const svg_an *v = pdf_svg_node_value(node, name);
    if ((*given & bit) || v == nullptr)
        return nullptr;
    *given |= bit;
    return v;
}

double take_length(pdf_svg_context *ctx, node_pe *st, const svg_an *v, int dir, int units)
{
    static const double one = 1.0;
    if (v->u.len.key != 0)
        return 0;
    return pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, dir,
                                  units == SVG_KW_OBJECTBOUNDINGBOX ? &one : nullptr);
}

// Collects the pattern attributes along the chain; returns the pattern whose content is
// drawn (null when none has content).
const svg_e_node *collect(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node, pattern_rec *r)
{
    memset(r, 0, sizeof *r);
    r->units = SVG_KW_OBJECTBOUNDINGBOX;
    r->contentunits = SVG_KW_USERSPACEONUSE;
    pdc_identity_matrix(&r->ptrans);
    const svg_e_node *chain[PDF_SVG_MAX_SERVER_CHAIN];
    const svg_e_node *content = nullptr;
    int n = 0;
    for (const svg_e_node *e = node; e != nullptr; e = pdf_svg_next_server(ctx, e, chain, n))
    {
        chain[n++] = e;
        if (content == nullptr && has_content(e))
            content = e;
        const svg_an *v;
        if ((v = take(e, "patternUnits", PDF_SVG_P_UNITS, &r->given)) != nullptr && v->u.key)
            r->units = v->u.key;
        if ((v = take(e, "patternContentUnits", PDF_SVG_P_CUNITS, &r->given)) != nullptr &&
            v->u.key)
            r->contentunits = v->u.key;
        if ((v = take(e, "x", PDF_SVG_P_X, &r->given)) != nullptr)
            r->x = take_length(ctx, st, v, PDF_SVG_HORIZONTAL, r->units);
        if ((v = take(e, "y", PDF_SVG_P_Y, &r->given)) != nullptr)
            r->y = take_length(ctx, st, v, PDF_SVG_VERTICAL, r->units);
        if ((v = take(e, "width", PDF_SVG_P_WIDTH, &r->given)) != nullptr)
            r->width = take_length(ctx, st, v, PDF_SVG_HORIZONTAL, r->units);
        if ((v = take(e, "height", PDF_SVG_P_HEIGHT, &r->given)) != nullptr)
            r->height = take_length(ctx, st, v, PDF_SVG_VERTICAL, r->units);
        if ((v = take(e, "patternTransform", PDF_SVG_P_TRANSFORM, &r->given)) != nullptr)
            pdf_svg_get_transform(ctx, &r->ptrans, v);
        if ((v = take(e, "viewBox", PDF_SVG_P_VIEWBOX, &r->given)) != nullptr)
            r->viewbox = v;
        if ((v = take(e, "preserveAspectRatio", PDF_SVG_P_ASPECT, &r->given)) != nullptr)
            r->par = v;
    }
    return content;
}

void log_matrix(pdf_svg_context *ctx, const char *fmt, const pdc_rectangle *box,
                const pdc_matrix *m)
{
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, fmt, box->llx, box->lly, box->urx, box->ury, m->a, m->b, m->c, m->d,
                 m->e, m->f);
}

pdc_matrix translation(double x, double y)
{
    pdc_matrix T;
    pdc_translation_matrix(x, y, &T);
    return T;
}

// A applied first, then B.
pdc_matrix then(const pdc_matrix &A, const pdc_matrix &B)
{
    pdc_matrix R = B;
    pdc_multiply_matrix(&A, &R);
    return R;
}

} // namespace

int pdf_svg_make_pattern(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node)
{
    pattern_rec r;
    const svg_e_node *content = collect(ctx, st, node, &r);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tpattern: units=%d, cunits=%d\n", r.units, r.contentunits);

    // the tile in the painted element's user space
    const pdc_rectangle &b = ctx->bbox;
    bool boxunits = r.units == SVG_KW_OBJECTBOUNDINGBOX;
    bool boxcontent = r.contentunits == SVG_KW_OBJECTBOUNDINGBOX;
    bool usable = (boxunits || boxcontent) && pdf_svg_check_bbox(ctx->core, &b);
    double bw = usable ? b.urx - b.llx : 1, bh = usable ? b.ury - b.lly : 1;
    double X = r.x, Y = r.y, W = r.width, H = r.height;
    if (boxunits && usable)
    {
        X = b.llx + r.x * bw;
        Y = b.lly + r.y * bh;
        W = r.width * bw;
        H = r.height * bh;
    }
    // a tile beyond any page cannot be written as a number a reader takes
    if (!(W > 1e-6) || !(H > 1e-6) || W > PDF_SVG_MAX_TILE || H > PDF_SVG_MAX_TILE ||
        content == nullptr)
    {
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\tpattern is empty, cannot be created.\n");
        return -1;
    }

    // content space to tile space, whose origin is the tile's corner: the viewBox fitted
    // into the tile, or box units scaled by the box
    pdc_matrix M;
    pdc_identity_matrix(&M);
    if (r.viewbox != nullptr)
    {
        pdc_placement pl;
        pdf_svg_calc_viewport(ctx, r.par, r.viewbox, 0, 0, W, H, 1.0, &pl);
        M = pl.matrix;
    }
    else if (boxcontent && usable)
        pdc_scale_matrix(bw, bh, &M);
    // tile space to the default space of the content being drawn
    pdc_matrix P = then(then(translation(X, Y), r.ptrans), *pdf_current_ctm(ctx->p));
    pdc_rectangle tile = {0, 0, W, H};
    log_matrix(ctx, "\t\t\tpattern boundingbox: %g,%g  %g,%g, matrix=[%g,%g,%g,%g,%g,%g]\n", &tile,
               &P);
    int handle = pdf_svg_begin_pattern(ctx->vecgra, &tile, &P, W, H);
    if (handle < 0)
        return -1;
    // whatever the pattern's content starts with (a top-down flip) is undone
    pdc_matrix undo;
    pdc_invert_matrix(ctx->core, &undo, pdf_current_ctm(ctx->p));
    M = then(M, undo);
    pdf_concat_raw(ctx->p, &M);
    // the content with the properties its own ancestors give it, guarded against a content
    // that paints with this pattern again
    ctx->flags |= PDF_SVG_RF_REFERENCED;
    pdf_svg_jump_to_element(ctx, st, content);
    ctx->flags &= ~PDF_SVG_RF_REFERENCED;
    pdf_svg_end_pattern(ctx->vecgra);
    return handle;
}

void pdf_svg_epr_pattern(pdf_svg_context *, node_pe *) {}
