// The text content model of SVG text: the pre-processors of text, tspan, tref and textPath
// turn character data into chunks with the explicit placements of their characters.
#include "vecgra/pdf_svg_text.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "graphics/pdf_path.h"
#include "options/pdc_convert.h"
#include "options/pdc_unicode.h"
#include "vecgra/pdf_svg_ctx.h"
#include "vecgra/pdf_svg_link.h"
#include "vecgra/pdf_svg_paintsrv.h"
#include "vecgra/pdf_svg_svgfont.h"

namespace
{

// Zero fits most fields of a new chunk, but not those where zero could pass for a real value.
// Handles and graphics states get -1 for "none", the adjustment gets its default key, and the
// matrix must be the identity because an all-zero one would collapse whatever it maps.
void chunk_init(void *item)
{
    pdf_svg_textchunk *c = static_cast<pdf_svg_textchunk *>(item);
    memset(c, 0, sizeof *c);
    c->lengthadjust = PDF_SVG_KW_SPACING;
    c->textpath = -1;
    c->fillgstate = c->strokegstate = -1;
    pdc_identity_matrix(&c->matrix);
}

// Frees what the chunk owns: its link, placements, option list, both strings and both buffers. The
// path handle is left alone, since the path belongs to ctx->tx.paths and several chunks may carry
// the same handle. A field that is added to the chunk and owns memory has to be freed here, and
// cleared where add_text_node copies a chunk.
void chunk_release(void *context, void *item)
{
    pdf_svg_context *ctx = static_cast<pdf_svg_context *>(context);
    pdf_svg_textchunk *c = static_cast<pdf_svg_textchunk *>(item);
    pdf_svg_delete_link(ctx, c->link);
    c->link = nullptr;
    pdc_vtr_delete(c->placements);
    c->placements = nullptr;
    pdc_bs_delete(c->optlist);
    c->optlist = nullptr;
    pdc_us_delete(c->text);
    c->text = nullptr;
    pdc_us_delete(c->result);
    c->result = nullptr;
    pdc_free(ctx->core, c->buffer1);
    c->buffer1 = nullptr;
    pdc_free(ctx->core, c->buffer2);
    c->buffer2 = nullptr;
}

// A slot starts as -1, so one whose path could not be created is skipped by textpath_release.
void textpath_init(void *item)
{
    *static_cast<int *>(item) = -1;
}

// The context here is the PDF and not the rendering context, because new_text_path creates the
// list with ctx->p. The existence test keeps a handle whose path is already gone from being
// released again.
void textpath_release(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    int *handle = static_cast<int *>(item);
    if (*handle != -1 && pdf_path_exists(p, *handle))
        pdf_release_path(p, *handle);
    *handle = -1;
}

const pdc_ced textpath_ced = {sizeof(int), textpath_init, textpath_release, nullptr};

// A new path object owned by the text in progress: its slot is taken first, so that the
// path is never without an owner. Raises 1000.
int new_text_path(pdf_svg_context *ctx)
{
    if (ctx->tx.paths == nullptr)
        ctx->tx.paths = pdc_vtr_new(ctx->core, &textpath_ced, ctx->p, nullptr);
    int *slot = pdc_vtr_push<int>(ctx->tx.paths);
    *slot = pdf_new_path(ctx->p);
    return *slot;
}

// Copies the three list pointers and clears the slot before deleting, so the slot never refers to
// a list that is being freed. An entry already emptied by pdf_svg_unpark_text has only null
// pointers left to hand on.
void parked_release(void *, void *item)
{
    pdf_svg_parkedtext *t = static_cast<pdf_svg_parkedtext *>(item);
    pdc_vtr *chunks = t->textchunks, *elems = t->textelems, *paths = t->paths;
    *t = {nullptr, nullptr, nullptr, 0, nullptr, 0};
    pdc_vtr_delete(chunks);
    pdc_vtr_delete(elems);
    pdc_vtr_delete(paths);
}

// x and y start as PDF_SVG_UNSET because 0 is a valid absolute position, while for dx, dy and
// rotate 0 simply means no change. place_characters then overwrites only the fields whose lists
// still have a value.
void glplace_init(void *item)
{
    pdf_svg_glplace *g = static_cast<pdf_svg_glplace *>(item);
    g->x = PDF_SVG_UNSET;
    g->y = PDF_SVG_UNSET;
    g->dx = 0;
    g->dy = 0;
    g->rotate = 0;
}

constexpr pdc_ced pdf_textchunk_ced = {sizeof(pdf_svg_textchunk), chunk_init, chunk_release,
                                       nullptr};
constexpr pdc_ced pdf_glplace_ced = {sizeof(pdf_svg_glplace), glplace_init, nullptr, nullptr};
// There is no init function, so pdf_svg_park_text assigns the whole entry directly after pushing
// it, with no step in between.
constexpr pdc_ced pdf_parkedtext_ced = {sizeof(pdf_svg_parkedtext), nullptr, parked_release,
                                        nullptr};

// The slot of a list by its attribute id.
pdf_svg_textpos *slot_of(pdf_svg_textstate *tx, int attr)
{
    switch (attr)
    {
    case PDF_SVG_TP_X:
        return &tx->xpos;
    case PDF_SVG_TP_Y:
        return &tx->ypos;
    case PDF_SVG_TP_DX:
        return &tx->dxpos;
    case PDF_SVG_TP_DY:
        return &tx->dypos;
    case PDF_SVG_TP_ROTATE:
        return &tx->rotatepos;
    default:
        return nullptr;
    }
}

// An empty list has index 0 and count 0 and so has no value. With count 2, indexes 0 and 1 have
// one and index 2 is past the end. The x, y, dx and dy indexes may run beyond count, so values
// must not be read without this test.
bool has_value(const pdf_svg_textpos &s)
{
    return s.index < s.count;
}

// The value of a slot that has one left, converted in `direction`.
double slot_value(pdf_svg_context *ctx, const node_pe *st, const pdf_svg_textpos &s,
                  int direction)
{
    return pdf_svg_convert_length(ctx, st, s.values[s.index], s.units[s.index], direction,
                                  nullptr);
}

// The names and ids are parallel arrays: entry i of one belongs to entry i of the other, and also
// to lists[i] in pdf_svg_set_text_positions. Reorder them only together.
constexpr const char *pos_names[5] = {"x", "y", "dx", "dy", "rotate"};
constexpr int pos_ids[5] = {PDF_SVG_TP_X, PDF_SVG_TP_Y, PDF_SVG_TP_DX, PDF_SVG_TP_DY,
                            PDF_SVG_TP_ROTATE};

// textLength and lengthAdjust of text, tspan and tref, after the font is known (ex units).
// An element's length covers the characters of its descendants too: one without a length of
// its own keeps the group it is in; one with a length starts a group inside that one.
void set_text_length(pdf_svg_context *ctx, node_pe *st)
{
    pdf_svg_textstate *tx = &st->tx;
    // Only a real text element restarts the numbering. A text reached through a tref belongs to
    // the element holding the tref, so a restart there would hand out group numbers already in
    // use.
    if (st->node != nullptr && st->node->type == SVG_T_TEXT && !(ctx->flags & PDF_SVG_RF_IN_TREF))
    {
        ctx->tx.lengthgroups = 0;
        tx->textlength = -1.0;
        tx->lengthgroup = tx->outergroup = -1;
        tx->lengthadjust = PDF_SVG_KW_SPACING;
    }
    const svg_an *tl = pdf_svg_elem_attr(st, "textLength");
    if (tl == nullptr)
        return;
    tx->textlength =
        pdf_svg_convert_length(ctx, st, tl->u.len.num, tl->unit, PDF_SVG_OTHER, nullptr);
    // The enclosing group has to be saved before lengthgroup is overwritten with the new number.
    tx->outergroup = tx->lengthgroup;
    // more groups than a text can number share the last one
    if (ctx->tx.lengthgroups < INT_MAX)
        ++ctx->tx.lengthgroups;
    tx->lengthgroup = ctx->tx.lengthgroups - 1;
    const svg_an *la = pdf_svg_elem_attr(st, "lengthAdjust");
    tx->lengthadjust = la != nullptr && la->u.key != 0 ? la->u.key : PDF_SVG_KW_SPACING;
}

// Steps shared by text, tspan and tref: positions, font, textLength and lengthAdjust.
void text_element_setup(pdf_svg_context *ctx, node_pe *st)
{
    const svg_an *lists[5];
    for (int i = 0; i < 5; ++i)
        lists[i] = pdf_svg_elem_attr(st, pos_names[i]);
    pdf_svg_set_text_positions(ctx, st, lists);
    pdf_svg_find_font(ctx, st);
    set_text_length(ctx, st);
}

// The target of a tref or textPath reference (`what` it jumps to, for the trace), or null
// after reporting it: data and file references (10010), a missing target (10012). Null
// silently without a reference.
const svg_e_node *reference_target(pdf_svg_context *ctx, const svg_an *href, const char *what)
{
    if (href == nullptr)
        return nullptr;
    if (href->link == SVG_LINK_LOCAL && href->target != nullptr && ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tjump to %s \"%s\"\n", what,
                 svg_nid_to_name(ctx->parser, href->target));
    switch (href->link)
    {
    case SVG_LINK_DATA:
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_INTERNAL,
                      pdf_svg_get_linktype(SVG_LINK_DATA), "");
        return nullptr;
    case SVG_LINK_FILE:
    {
        const char *file = svg_link_file(href);
        if (file == nullptr)
            return nullptr; // no name: no link
        // The file name goes in as an argument of "%s", so a percent sign in it is not read as a
        // conversion.
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_EXTERNAL,
                      pdf_svg_get_linktype(SVG_LINK_FILE), pdc_errprintf(ctx->core, "%s", file));
        return nullptr;
    }
    case SVG_LINK_LOCAL:
        if (href->target == nullptr)
        {
            pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
            return nullptr;
        }
        return href->target;
    default:
        return nullptr;
    }
}

// Whether `node` is `st`'s element or one of its ancestors in the document.
bool is_self_or_ancestor(const svg_e_node *node, const svg_e_node *of)
{
    for (const svg_e_node *n = of; n != nullptr; n = n->parent)
        if (n == node)
            return true;
    return false;
}

// The path object of a path element's data (user units, before the element's transform), -1
// when the data records nothing. Raises the path errors and 1000.
int build_text_path(pdf_svg_context *ctx, const svg_e_node *target)
{
    const svg_an *d = svg_node_value(target, SVG_A_D);
    if (d == nullptr || d->path == nullptr || d->path->ncmds == 0)
        return -1;
    PDF *p = ctx->p;
    int path = -1;
    double sx = 0, sy = 0; // start of the open subpath
    for (int i = 0; i < d->path->ncmds; ++i)
    {
        const svg_pada &c = d->path->cmds[i];
        // a command holds its run of points: lines one each, curves three each
        switch (c.cmd)
        {
        case SVG_PADA_MOVETO:
            // Only the first point of a moveto starts a subpath; further points are lines. For
            // (0,0) (10,0) followed by a close, this gives a move to (0,0), a line to (10,0) and a
            // line back to (0,0).
            for (int k = 0; k < c.npoints; ++k)
            {
                const double *pt = &c.points[2 * k];
                if (k == 0)
                {
                    sx = pt[0];
                    sy = pt[1];
                }
                if (path == -1)
                    path = new_text_path(ctx);
                path = pdf__add_path_point(p, path, pt[0], pt[1], k == 0 ? "move" : "line", "");
            }
            break;
        case SVG_PADA_LINETO:
            for (int k = 0; k < c.npoints && path != -1; ++k)
                path = pdf__add_path_point(p, path, c.points[2 * k], c.points[2 * k + 1], "line",
                                           "");
            break;
        case SVG_PADA_CURVETO:
            // The bound k + 2 < npoints accepts complete triples only: 6 points give two curves, 5
            // points give one and the last two points are dropped.
            for (int k = 0; k + 2 < c.npoints && path != -1; k += 3)
            {
                const double *pt = &c.points[2 * k];
                path = pdf__add_path_point(p, path, pt[0], pt[1], "control", "");
                path = pdf__add_path_point(p, path, pt[2], pt[3], "control", "");
                path = pdf__add_path_point(p, path, pt[4], pt[5], "curve", "");
            }
            break;
        // Closing is an explicit line back to the start of the subpath, so the closing edge
        // becomes a segment of the path like the others. A lineto that follows directly then
        // continues from that start point.
        case SVG_PADA_CLOSE:
            if (path != -1)
                path = pdf__add_path_point(p, path, sx, sy, "line", "");
            break;
        default:
            break;
        }
    }
    return path;
}

} // namespace

// ---- context ------------------------------------------------------------------------------------

void pdf_svg_text_init(pdf_svg_context *ctx)
{
    pdf_svg_textctx *t = &ctx->tx;
    t->textchunks = nullptr;
    t->fontcache = nullptr;
    t->fontindex = nullptr;
    t->familiescut = 0;
    t->fontmapped = 0;
    t->lengthgroups = 0;
    // Starts as if a space had just been written, so white space at the very beginning of a text
    // is dropped.
    t->pendingspace = 1;
    pdc_identity_matrix(&t->textpathmatrix);
    t->paths = nullptr;
    t->parked = nullptr;
    t->owner = nullptr;
}

// -1 stands for "none" in the index, handle and group fields. textlength also uses -1, so that a
// given length of 0 differs from no length.
void pdf_svg_textstate_init(pdf_svg_textstate *tx)
{
    memset(tx, 0, sizeof *tx);
    tx->chunkindex = -1;
    tx->textlength = -1.0;
    tx->lengthadjust = PDF_SVG_KW_SPACING;
    tx->lengthgroup = tx->outergroup = -1;
    tx->textpath = -1;
}

// Also frees the paths and forgets the owner, but leaves ctx->textelems alone. Elements point into
// their chunks, so they must not be used after this call, and callers that still have a list of
// them delete it as well.
void pdf_svg_delete_textchunks(pdf_svg_context *ctx)
{
    pdc_vtr_delete(ctx->tx.textchunks);
    ctx->tx.textchunks = nullptr;
    ctx->tx.owner = nullptr;
    pdc_vtr *paths = ctx->tx.paths;
    ctx->tx.paths = nullptr;
    pdc_vtr_delete(paths);
}

void pdf_svg_text_cleanup(pdf_svg_context *ctx)
{
    pdf_svg_delete_textchunks(ctx);
    // Parked texts are still here when rendering ends before they were taken back. The list is
    // detached from the context first, and its release function then frees the lists of each
    // entry.
    pdc_vtr *parked = ctx->tx.parked;
    ctx->tx.parked = nullptr;
    pdc_vtr_delete(parked);
    pdf_svg_delete_fontcache(ctx);
}

// Moves the lists of the current text onto a stack and does not copy them. The context pointers
// are cleared so that the lists have one owner and the next text starts with empty ones. With
// untildrawn set, textlevel stays in force; otherwise it becomes 0, as if no text were in
// progress.
void pdf_svg_park_text(pdf_svg_context *ctx, int untildrawn)
{
    if (ctx->tx.parked == nullptr)
        ctx->tx.parked = pdc_vtr_new(ctx->core, &pdf_parkedtext_ced, ctx, nullptr);
    pdf_svg_parkedtext *t = pdc_vtr_push<pdf_svg_parkedtext>(ctx->tx.parked);
    *t = {ctx->tx.textchunks, ctx->textelems, ctx->tx.paths, ctx->textlevel, ctx->tx.owner,
          untildrawn};
    ctx->tx.textchunks = nullptr;
    ctx->textelems = nullptr;
    ctx->tx.paths = nullptr;
    ctx->tx.owner = nullptr;
    if (!untildrawn)
        ctx->textlevel = 0;
}

void pdf_svg_delete_textelems(pdf_svg_context *ctx)
{
    pdc_vtr *elems = ctx->textelems;
    ctx->textelems = nullptr;
    pdc_vtr_delete(elems);
}

// The stack must hold at least one entry, which is not tested here. The lists now in the context
// are deleted first, because overwriting their pointers would leak them.
void pdf_svg_unpark_text(pdf_svg_context *ctx)
{
    pdf_svg_delete_textchunks(ctx);
    pdf_svg_delete_textelems(ctx);
    pdf_svg_parkedtext *t = pdc_vtr_top<pdf_svg_parkedtext>(ctx->tx.parked);
    ctx->tx.textchunks = t->textchunks;
    ctx->textelems = t->textelems;
    ctx->tx.paths = t->paths;
    ctx->textlevel = t->textlevel;
    ctx->tx.owner = t->owner;
    *t = {nullptr, nullptr, nullptr, 0, nullptr, 0};
    pdc_vtr_pop(ctx->tx.parked);
}

// The innermost parked text, if it waits for its drawing and is `node`'s.
static bool parked_until_drawn(const pdf_svg_context *ctx, const svg_e_node *node)
{
    pdc_vtr *v = ctx->tx.parked;
    if (v == nullptr || pdc_vtr_size(v) == 0)
        return false;
    const pdf_svg_parkedtext *t = pdc_vtr_top<pdf_svg_parkedtext>(v);
    return t->untildrawn && t->owner == node;
}

// Returns true if the lists of `node` were taken back from the stack, and false if the context was
// left as it is.
bool pdf_svg_unpark_drawn_text(pdf_svg_context *ctx, const svg_e_node *node)
{
    if (!parked_until_drawn(ctx, node))
        return false;
    pdf_svg_unpark_text(ctx);
    return true;
}

// ---- chunks and placements ----------------------------------------------------------------------

pdf_svg_textchunk *pdf_svg_add_textchunk(pdf_svg_context *ctx, node_pe *st)
{
    if (ctx->tx.textchunks == nullptr)
        ctx->tx.textchunks = pdc_vtr_new(ctx->core, &pdf_textchunk_ced, ctx, nullptr);
    pdf_svg_textchunk *c = pdc_vtr_push<pdf_svg_textchunk>(ctx->tx.textchunks);
    st->tx.chunkindex = pdc_vtr_size(ctx->tx.textchunks) - 1;
    if (ctx->loglevel >= 5)
        pdc_logg(ctx->core, "\t\t\tadd textchunk %d\n", st->tx.chunkindex);
    const pdf_svg_props &pr = st->pr;
    c->textlength = st->tx.textlength;
    c->lengthadjust = st->tx.lengthadjust;
    c->lengthgroup = st->tx.lengthgroup;
    c->outergroup = st->tx.outergroup;
    c->textpath = st->tx.textpath;
    c->startoffset = st->tx.startoffset;
    c->startoffsetunit = st->tx.startoffsetunit;
    // Copied from the context and not from the element, so a chunk outside a path may carry the
    // matrix of an earlier textPath; its textpath is then -1.
    c->matrix = ctx->tx.textpathmatrix;
    c->font = pr.font;
    c->fontsizeadjust = pr.fontsizeadjust;
    c->fontsize = pr.fontsize;
    c->fontvariant = pr.fontvariant;
    c->baselineshift = pr.baselineshift;
    c->direction = pr.direction;
    c->kerning = pr.kerning;
    c->letterspacing = pr.letterspacing;
    c->textanchor = pr.textanchor;
    for (int i = 0; i < 3; ++i)
        c->decoration[i] = pr.textdeco[i];
    c->unicodebidi = pr.unicodebidi;
    c->wordspacing = pr.wordspacing;
    c->writingmode = pr.writingmode;
    c->visibility = pr.visibility;
    c->fillrgb = pr.fillrgb;
    c->fillpattern = pr.fillpattern;
    c->opacitygstate = pr.opacitygstate;
    c->opacity = pr.opacity;
    c->fillopacity = pr.fillopacity;
    c->strokeopacity = pr.strokeopacity;
    c->strokergb = pr.strokergb;
    c->strokepattern = pr.strokepattern;
    // A server is recorded only if the url paint has a resolved target that is a paint server. In
    // other cases fillserver stays null from chunk_init and the fallback is not copied; the stroke
    // below works the same way.
    if (pr.fill.kind == SVG_PAINT_URL && pr.fill.target != nullptr &&
        pdf_svg_is_paint_server(pr.fill.target))
    {
        c->fillserver = pr.fill.target;
        c->fillfallback = pr.fill.fallback;
    }
    if (pr.stroke.kind == SVG_PAINT_URL && pr.stroke.target != nullptr &&
        pdf_svg_is_paint_server(pr.stroke.target))
    {
        c->strokeserver = pr.stroke.target;
        c->strokefallback = pr.stroke.fallback;
    }
    c->strokewidth = pr.strokewidth;
    return c;
}

// The list is made on first use, so null placements mean that no character of the chunk has an
// explicit position or angle.
pdf_svg_glplace *pdf_svg_add_glplace(pdf_svg_context *ctx, pdf_svg_textchunk *chunk)
{
    if (chunk->placements == nullptr)
        chunk->placements = pdc_vtr_new(ctx->core, &pdf_glplace_ced, ctx, nullptr);
    return pdc_vtr_push<pdf_svg_glplace>(chunk->placements);
}

// ---- position lists -----------------------------------------------------------------------------

void pdf_svg_set_text_positions(pdf_svg_context *ctx, node_pe *st, const svg_an *const lists[5])
{
    for (int i = 0; i < 5; ++i)
    {
        pdf_svg_textpos *s = slot_of(&st->tx, pos_ids[i]);
        const svg_an *v = lists[i];
        if (v != nullptr && v->u.list.count > 0 && v->u.list.nums != nullptr &&
            v->u.list.units != nullptr)
        {
            s->values = v->u.list.nums;
            s->units = v->u.list.units;
            s->index = 0;
            s->count = v->u.list.count;
        }
        else if (st->parent != nullptr && st->parent != st &&
                 has_value(*slot_of(&st->parent->tx, pos_ids[i])))
        {
            *s = *slot_of(&st->parent->tx, pos_ids[i]);
        }
        else
        {
            s->index = 0;
            s->count = 0;
        }
        if (ctx->loglevel >= 3)
        {
            pdc_logg(ctx->core, "\t\t\t%s=\"", pos_names[i]);
            for (int k = 0; k < s->count; ++k)
                pdc_logg(ctx->core, "%s%g", k == 0 ? "" : " ", s->values[k]);
            pdc_logg(ctx->core, "\", [%d]\n", s->index);
        }
    }
}

// Moves the index in the ancestors too, so a character inside a tspan uses up a value of the
// enclosing lists even when the tspan has its own. Example: for x="10 20 30" on a text, one
// character followed by a tspan of one character leaves the text's index at 2, and the next
// character gets 30.
void pdf_svg_advance_text_position(pdf_svg_context *, node_pe *st, int attr)
{
    for (node_pe *n = st; n != nullptr; n = n->parent == n ? nullptr : n->parent)
    {
        pdf_svg_textpos *s = slot_of(&n->tx, attr);
        if (s == nullptr)
            return;
        if (attr != PDF_SVG_TP_ROTATE)
            ++s->index;
        else if (s->index < s->count - 1)
            ++s->index; // the last angle applies to all remaining characters
    }
}

// ---- character data -----------------------------------------------------------------------------

namespace
{

// Where each position list puts its value in a placement, and the direction it converts in.
struct place_field
{
    int attr;
    double pdf_svg_glplace::*field;
    int direction;
};
// One row per list, so place_characters can handle all five in a single loop. Horizontal and
// vertical matter to the length conversion, while the angle has no direction.
constexpr place_field place_fields[] = {
    {PDF_SVG_TP_X, &pdf_svg_glplace::x, PDF_SVG_HORIZONTAL},
    {PDF_SVG_TP_Y, &pdf_svg_glplace::y, PDF_SVG_VERTICAL},
    {PDF_SVG_TP_DX, &pdf_svg_glplace::dx, PDF_SVG_HORIZONTAL},
    {PDF_SVG_TP_DY, &pdf_svg_glplace::dy, PDF_SVG_VERTICAL},
    {PDF_SVG_TP_ROTATE, &pdf_svg_glplace::rotate, PDF_SVG_OTHER},
};

// The placements of the characters of `chunk` that the position lists of `st` still reach.
void place_characters(pdf_svg_context *ctx, node_pe *st, pdf_svg_textchunk *chunk,
                      const pdc_utf16 *units, int nunits)
{
    // Placement k belongs to character k of the chunk, since characters without one occur only
    // after the lists have run out. Example: x="10 20" on "abc" gives two placements and none for
    // c. With rotate="45" added, c gets one as well, with x unset and rotate 45.
    pdf_svg_textstate *tx = &st->tx;
    for (int i = 0; i < nunits; ++i)
    {
        // The index is passed by address so that the decoder can step over the second unit of a
        // surrogate pair, which makes placements count characters and not UTF-16 units.
        pdc_char16_to_char32(ctx->core, units, &i, nunits, pdc_false);
        if (!has_value(tx->xpos) && !has_value(tx->ypos) && !has_value(tx->dxpos) &&
            !has_value(tx->dypos) && tx->rotatepos.count == 0)
            continue;
        pdf_svg_glplace *g = pdf_svg_add_glplace(ctx, chunk);
        for (const place_field &f : place_fields)
        {
            const pdf_svg_textpos *s = slot_of(tx, f.attr);
            if (!has_value(*s))
                continue;
            g->*f.field = slot_value(ctx, st, *s, f.direction);
            pdf_svg_advance_text_position(ctx, st, f.attr);
        }
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core,
                     "\t\t\ttext placing attributes at %d: x=%g, y=%g, dx=%g, dy=%g, "
                     "rotate=%g\n",
                     i, g->x, g->y, g->dx, g->dy, g->rotate);
    }
}

} // namespace

void pdf_svg_add_text_node(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node)
{
    if (st->tx.nopath)
        return;
    pdc_core *pdc = ctx->core;
    // The scratch buffer is shared by the whole context, so its content has to be converted before
    // other code can reuse it.
    pdc_bstr *out = ctx->scratch;
    pdc_bs_truncate(out, 0);
    const unsigned char *text = reinterpret_cast<const unsigned char *>(node->text);
    size_t len = text != nullptr ? strlen(node->text) : 0;
    bool last = (node->flags & SVG_NF_LASTTEXT) != 0;
    // Collapses white space across node borders through ctx->tx.pendingspace, which is 1 while the
    // last output was a space or nothing has been written yet. Example: "a " followed by " b" in
    // the next node gives "a " and "b".
    if (st->pr.xmlspace == 0)
    {
        // White space at the end of the last text node is cut before the loop, so that no final
        // space is written for it.
        if (last)
            while (len > 0 && pdc_isPSspace(text[len - 1]))
                --len;
        for (size_t i = 0; i < len; ++i)
        {
            unsigned char c = text[i];
            // "a\nb" becomes "ab", but "a\n b" becomes "a b", because the space after the line
            // feed still counts. In "a \n b" the first space is written and the inner loop below
            // skips the rest of the run.
            if (c == '\n')
                continue; // a line feed leaves no trace
            if (pdc_isPSspace(c))
            {
                if (ctx->tx.pendingspace == 0)
                {
                    pdc_bs_putc(out, ' ');
                    ctx->tx.pendingspace = 1;
                }
                while (i + 1 < len && pdc_isPSspace(text[i + 1]))
                    ++i;
                continue;
            }
            pdc_bs_putc(out, c);
            ctx->tx.pendingspace = 0;
        }
    }
    else
    {
        // Preserved text keeps its length: a tab or line feed becomes one space, and the other
        // bytes are copied unchanged.
        for (size_t i = 0; i < len; ++i)
            pdc_bs_putc(out, text[i] == '\t' || text[i] == '\n' ? ' ' : text[i]);
    }
    // Has to come before the return on empty output, because a last node made of white space alone
    // must also reset the state for the next text.
    if (last)
        ctx->tx.pendingspace = 1;
    size_t n = pdc_bs_length(out);
    if (n == 0)
        return;
    if (ctx->loglevel >= 3)
    {
        pdc_logg(pdc, "\t\ttext[%d]=", static_cast<int>(n));
        pdc_logg_unitext(pdc, reinterpret_cast<const unsigned short *>(pdc_bs_get_cptr(out)), 0, 0,
                         1);
    }

    int oututf = pdc_tf_utf16;
    pdc_byte *u16 = nullptr;
    int u16len = 0;
    // The result is temporary memory without a byte order mark, so the first unit already belongs
    // to the text and gets the first placement. Its length is in bytes, hence the division by 2.
    pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr,
                       reinterpret_cast<const pdc_byte *>(pdc_bs_get_cptr(out)),
                       static_cast<int>(n), &oututf, nullptr, &u16, &u16len,
                       PDC_CONV_TMPALLOC | PDC_CONV_NOBOM | PDC_CONV_NOLOG, pdc_true);
    int nunits = u16len / 2;
    if (u16 == nullptr || nunits == 0)
        return;
    const pdc_utf16 *units = reinterpret_cast<const pdc_utf16 *>(u16);

    pdf_svg_textchunk *chunk = pdf_svg_add_textchunk(ctx, st);
    if (ctx->flags & PDF_SVG_RF_IN_TREF)
    {
        // the characters of a tref's target take the tref's properties: its chunk's
        int k = pdc_vtr_size(ctx->tx.textchunks) - 2;
        if (k >= 0)
        {
            *chunk = *pdc_vtr_at<pdf_svg_textchunk>(ctx->tx.textchunks, k);
            // These pointers belong to the chunk copied from. If both chunks kept them,
            // chunk_release would free them twice.
            chunk->link = nullptr;
            chunk->placements = nullptr;
            chunk->text = nullptr;
        }
    }
    // Has to follow the copy above, which would otherwise overwrite the link. From here on the
    // chunk owns it.
    chunk->link = pdf_svg_take_link(ctx);
    if (chunk->link != nullptr && ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tlink attributes\n");
    // Uses up values of the position lists, so text nodes have to arrive in document order.
    place_characters(ctx, st, chunk, units, nunits);
    chunk->text = pdc_us_new(pdc, units, static_cast<size_t>(nunits));
    pdc_free_tmp(pdc, u16);

    if (chunk->placements == nullptr)
    {
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tno placing attributes\n");
        if (pdc_vtr_size(ctx->tx.textchunks) == 1)
        {
            if (ctx->loglevel >= 3)
                pdc_logg(pdc, "\t\t\ttextchunk will be removed\n");
            pdc_vtr_pop(ctx->tx.textchunks);
            st->tx.chunkindex = -1;
        }
    }
}

// ---- pre-processors -----------------------------------------------------------------------------

void pdf_svg_epp_text(pdf_svg_context *ctx, node_pe *st, int)
{
    if (ctx->flags & PDF_SVG_RF_IN_TREF)
        return; // only its character data take part, with the tref's properties
    // A level other than textlevel means that this text is nested in the processing of another
    // one. The owner is null after parking or deletion, and then there is nothing to park.
    if (ctx->textlevel != 0 && ctx->level != ctx->textlevel)
    {
        // in a mask or clip path of the text being processed: that text's lists wait
        if (ctx->tx.owner != nullptr)
            pdf_svg_park_text(ctx, 1);
    }
    else if (parked_until_drawn(ctx, st->node))
    {
        // parked by an earlier pass of this text that was never drawn: they go
        pdf_svg_unpark_text(ctx);
        pdf_svg_delete_textelems(ctx);
    }
    pdf_svg_delete_textchunks(ctx);
    text_element_setup(ctx, st);
}

// Unlike a text element, a tspan keeps the chunks collected so far, because its characters
// continue the same text.
void pdf_svg_epp_tspan(pdf_svg_context *ctx, node_pe *st, int)
{
    if (ctx->flags & PDF_SVG_RF_IN_TREF)
        return;
    text_element_setup(ctx, st);
}

void pdf_svg_epp_tref(pdf_svg_context *ctx, node_pe *st, int modes)
{
    text_element_setup(ctx, st);
    const svg_e_node *target =
        reference_target(ctx, pdf_svg_elem_attr(st, "xlink:href"), "text");
    if (target == nullptr)
        return;
    // only elements that hold character data; one that holds the tref itself would take
    // its own text again
    int type = target->type;
    if ((type != SVG_T_TEXT && type != SVG_T_TSPAN && type != SVG_T_TEXTPATH) ||
        is_self_or_ancestor(target, st->node))
    {
        pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return;
    }
    // This chunk gets no text of its own. It holds the tref's properties for add_text_node to copy
    // and must therefore be pushed before the target is processed.
    pdf_svg_add_textchunk(ctx, st);
    // The earlier state of the flag is put back and not just cleared: when a tref is met inside
    // the target of another one, the outer target is still being processed and needs the flag to
    // stay set.
    int intref = ctx->flags & PDF_SVG_RF_IN_TREF;
    ctx->flags |= PDF_SVG_RF_IN_TREF;
    pdf_svg_preprocess_element(ctx, st, target, modes | PDF_SVG_PP_NESTED);
    ctx->flags = (ctx->flags & ~PDF_SVG_RF_IN_TREF) | intref;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\treturn\n");
}

void pdf_svg_epp_textpath(pdf_svg_context *ctx, node_pe *st, int)
{
    pdf_svg_find_font(ctx, st);
    const svg_an *so = pdf_svg_elem_attr(st, "startOffset");
    // The reference value for percentages. With it "25%" converts to 25, and startoffsetunit marks
    // the number as a percentage instead of a length.
    const double hundred = 100.0;
    st->tx.startoffset =
        so != nullptr ? pdf_svg_convert_length(ctx, st, so->u.len.num, so->unit, PDF_SVG_OTHER,
                                               &hundred)
                      : 0.0;
    if (so != nullptr && so->unit == SVG_U_PERCENT)
        st->tx.startoffsetunit = 1;

    // a textPath without a usable path draws none of its text (after the report)
    st->tx.nopath = 1;
    const svg_e_node *target =
        reference_target(ctx, pdf_svg_elem_attr(st, "xlink:href"), "path");
    if (target == nullptr)
        return;
    if (target->type != SVG_T_PATH)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return;
    }
    // The matrix lives in the context and may still hold the transform of an earlier textPath,
    // which would remain in force for a target without a transform attribute.
    pdc_identity_matrix(&ctx->tx.textpathmatrix);
    ctx->flags |= PDF_SVG_RF_PATH_TRANSFORM;
    const svg_an *tr = svg_node_value(target, SVG_A_TRANSFORM);
    if (tr != nullptr)
        pdf_svg_get_transform(ctx, &ctx->tx.textpathmatrix, tr);
    // The points are recorded without the target's transform. The matrix goes separately into each
    // chunk made by pdf_svg_add_textchunk.
    int path = build_text_path(ctx, target);
    ctx->flags &= ~PDF_SVG_RF_PATH_TRANSFORM;
    // A path element without a usable moveto is reported in the same way as a reference to the
    // wrong kind of element.
    if (path == -1)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return;
    }
    st->tx.textpath = path;
    st->tx.nopath = 0;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\treturn\n");
}

// Runs after the descendants have added their chunks. With a layout hook set, the chunks stay for
// it to use, and it decides what becomes of them.
void pdf_svg_epp_end_text(pdf_svg_context *ctx, node_pe *st, int modes)
{
    if (ctx->tx.layout != nullptr)
    {
        ctx->tx.layout(ctx, st, modes);
        return;
    }
    // Without a layout the chunks cannot be drawn: they go, with their paths, and the text
    // element is reported as the renderer reports any element it cannot draw.
    pdf_svg_delete_textchunks(ctx);
    // One bit per element type makes the report appear once per context, however many texts it
    // meets. The 64-bit constant keeps the shift valid for type numbers beyond the range of an
    // int.
    uint64_t bit = uint64_t(1) << SVG_T_TEXT;
    if (!(ctx->unsupported_elems & bit))
    {
        ctx->unsupported_elems |= bit;
        pdf_svg_error(ctx->vecgra, SVG_E_ELEMENT, PDF_VG_ERR_INTERNAL, svg_elem_table[SVG_T_TEXT].name,
                      nullptr);
    }
}

// The text element draws the chunks of its tspan, tref and textPath descendants.
void pdf_svg_epr_tspan(pdf_svg_context *, node_pe *)
{
}

void pdf_svg_epr_tref(pdf_svg_context *, node_pe *)
{
}

void pdf_svg_epr_textpath(pdf_svg_context *, node_pe *)
{
}
