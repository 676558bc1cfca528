// SVG fonts made into fonts of the document: the font elements' processors, the colorized
// Type 3 font they define, the font files font-face-uri names, and the road by which the font
// loader turns an SVG file into a font.
#include "vecgra/pdf_svg_svgfont.h"
#include "vecgra/pdf_svg_paint.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_filename.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_resource.h"
#include "options/pdc_unicode.h"
#include "options/pdc_virtfile.h"
#include "svg/svg_values.h"

namespace
{

constexpr int kFontFace = 8, kGlyph = 12, kHkern = 13, kMissingGlyph = 20;
constexpr double kUnset = -32767.0;

const char *text_of(const node_pe *st, const char *name)
{
    const svg_an *v = pdf_svg_elem_attr(st, name);
    return v != nullptr && v->text != nullptr ? v->text : nullptr;
}

// The position of `node` among the document's SVG fonts, -1 when it is none of them.
int font_index(const pdf_svg_context *ctx, const svg_e_node *node)
{
    int n = svg_font_count(ctx->parser);
    for (int i = 0; i < n; ++i)
        if (svg_font_get(ctx->parser, i, nullptr) == node)
            return i;
    return -1;
}

// The parser's name of SVG font `index`, in the context's scratch text.
const char *description(pdf_svg_context *ctx, int index)
{
    pdc_bs_truncate(ctx->scratch, 0);
    svg_font_get(ctx->parser, index, ctx->scratch);
    return pdc_bs_get_cptr(ctx->scratch);
}

// The same as an owned copy, null for an empty name.
char *description_copy(pdf_svg_context *ctx, int index)
{
    const char *name = description(ctx, index);
    return *name != 0 ? pdc_strdup(ctx->core, name) : nullptr;
}

// Only the content of the font a request jumped to defines a font.
bool active(const pdf_svg_context *ctx)
{
    return ctx->fontactive && ctx->fontdescr != nullptr;
}

// The single code point of a UTF-8 text of one character, else -1.
long single_code(const char *text)
{
    if (text == nullptr || *text == 0)
        return -1;
    const pdc_utf8 *src = reinterpret_cast<const pdc_utf8 *>(text);
    const pdc_utf8 *end = src + strlen(text);
    pdc_utf32 out[2];
    pdc_utf32 *tgt = out;
    pdc_cvt_utf8_to_utf32(&src, end, &tgt, out + 2);
    return src == end && tgt == out + 1 ? static_cast<long>(out[0]) : -1;
}

// The position of the first code point at or above `code`.
int code_position(const pdf_svg_fontdescr *fd, unsigned code)
{
    return static_cast<int>(std::lower_bound(fd->codes, fd->codes + fd->ncodes, code) -
                            fd->codes);
}

// Remembers the code point of a glyph, kept ascending without duplicates.
void add_code(pdf_svg_context *ctx, pdf_svg_fontdescr *fd, unsigned code)
{
    int lo = code_position(fd, code);
    if (lo < fd->ncodes && fd->codes[lo] == code)
        return;
    pdc_grow(ctx->core, &fd->codes, &fd->codecap, static_cast<size_t>(fd->ncodes) + 1,
             "pdf_svg_fontdescr");
    memmove(fd->codes + lo + 1, fd->codes + lo, sizeof *fd->codes * (fd->ncodes - lo));
    fd->codes[lo] = code;
    ++fd->ncodes;
}

// ---- the Type 3 definition ---------------------------------------------------------------------

void log_ident(pdf_svg_context *ctx, const char *what, int handle)
{
    if (ctx->loglevel >= 5)
        pdc_logg(ctx->core, "\t\t\t%s Type 3 font with ident=%d-%d, handle=%d\n", what,
                 ctx->vecgra->serial, ctx->fontdescr->fontindex, handle);
}

void end_open_glyph(pdf_svg_context *ctx)
{
    if (ctx->glyphopen)
        pdf__end_glyph(ctx->p);
    ctx->glyphopen = 0;
}

// Warns that the font's name is taken and gives the name up: the font is not made.
void drop_taken_name(pdf_svg_context *ctx, pdf_svg_fontdescr *fd)
{
    pdc_core *pdc = ctx->core;
    pdc_push_errmsg(pdc, PDF_E_FONT_TYPE3_PREFIX, fd->fontname, nullptr, nullptr, nullptr);
    pdc_warning(pdc, PDF_E_FONT_ALREADY_EXISTS, nullptr, nullptr, nullptr, nullptr);
    pdc_pop_errmsg(pdc);
    pdc_free(pdc, fd->fontname);
    fd->fontname = nullptr;
}

// Ends the open glyph, or begins the font when none is open yet. False when the font cannot
// be begun: its name is taken by a font the document has already.
bool begin_font_or_end_glyph(pdf_svg_context *ctx, pdf_svg_fontdescr *fd)
{
    PDF *p = ctx->p;
    if (ctx->t3open)
    {
        end_open_glyph(ctx);
        return true;
    }
    // a name in use belongs to a font of the client or of another graphic: never extended
    if (pdf_find_t3_parent(p, fd->fontname) >= 0)
    {
        drop_taken_name(ctx, fd);
        return false;
    }
    double s = 1.0 / fd->unitsperem;
    pdf__begin_font(p, fd->fontname, s, 0, 0, s, 0, 0, "colorized");
    ctx->t3open = 1;
    ctx->glyphopen = 0;
    return true;
}

// Begins the glyph of a glyph or missing-glyph element before the element is processed, so
// that its own paint goes into the glyph. Output is on only while a glyph is open.
void open_glyph(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node)
{
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    ctx->output = 0;
    if (fd->fontname == nullptr || !begin_font_or_end_glyph(ctx, fd))
        return;
    node_pe gs = *st;
    gs.node = node;
    bool missing = node->type == kMissingGlyph;
    const char *name = missing ? pdc_get_notdef_glyphname() : text_of(&gs, "glyph-name");
    const char *unicode = missing ? nullptr : text_of(&gs, "unicode");
    double adv = pdf_svg_elem_number(&gs, "horiz-adv-x", fd->horizadvx);
    if (missing)
    {
        fd->missingadvx = adv;
        fd->hasmissing = 1;
    }
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tglyphname=\"%s\", unicode=\"%s\"\n", name ? name : "",
                 unicode ? unicode : "");
    ctx->glyphopen = pdf_begin_glyph_internal(ctx->p, name != nullptr ? name : "", unicode, -1,
                                              adv, 0, 0, 0, 0, pdc_false);
    if (!ctx->glyphopen)
        return;
    ctx->output = 1;
    long code = single_code(unicode);
    if (code >= 0)
        add_code(ctx, fd, static_cast<unsigned>(code));
    if ((unicode != nullptr && strcmp(unicode, " ") == 0) ||
        (name != nullptr && strcmp(name, "space") == 0))
        fd->hasspace = 1;
}

// The end of the font element: the last glyph ended, a space added when there is none, the
// identity and metrics recorded, the font ended.
void finish_font(pdf_svg_context *ctx)
{
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    if (!ctx->t3open)
        return;
    PDF *p = ctx->p;
    end_open_glyph(ctx);
    if (!fd->hasspace &&
        pdf_begin_glyph_internal(p, "space", " ", -1, fd->missingadvx, 0, 0, 0, 0, pdc_false))
        pdf__end_glyph(p);
    pdf_set_t3font_svgsource(p, ctx->vecgra->serial, static_cast<pdc_uint32>(fd->fontindex));
    // characters without a glyph take the missing-glyph, not the replacement character
    if (fd->hasmissing)
        pdf_set_t3font_svgmissing(p);
    pdf_set_svgfont_metrics(p, fd->familyname, fd->slope, fd->underlineposition,
                            fd->underlinethickness, fd->ascent, fd->capheight, fd->xheight,
                            fd->descent);
    fd->handle = pdf_find_svgfont_slot(p, ctx->vecgra->serial,
                                       static_cast<pdc_uint32>(fd->fontindex));
    log_ident(ctx, "set", fd->handle);
    ctx->t3open = 0;
    pdf__end_font(p);
}

// Paint of the font's level that glyphs inherit is not in the glyph's content: a glyph's own
// colour is written even when it equals the inherited one.
void unmark_inherited_paint(node_pe *st)
{
    for (pdf_svg_paint *rec : {&st->pr.fill, &st->pr.stroke})
        if (rec->kind == SVG_PAINT_COLOR)
            rec->color = -2;
}

// ---- font files --------------------------------------------------------------------------------

// The font file F is loaded by the name the descriptor keeps: the name F already has as a
// FontOutline resource, else a name of this graphic's own, which no client font has.
void register_font_file(pdf_svg_context *ctx, pdf_svg_fontdescr *fd, const char *file)
{
    pdc_core *pdc = ctx->core;
    const char *known = pdc_find_resource_name(pdc, pdc_FontOutline, file);
    char own[64];
    if (known == nullptr)
    {
        snprintf(own, sizeof own, "SVGFont-%d-%d", ctx->vecgra->serial, fd->fontindex);
        if (pdc_find_resource(pdc, pdc_FontOutline, own) == nullptr)
            pdc_add_resource(pdc, pdc_FontOutline, own, file);
        known = own;
    }
    char *copy = pdc_strdup(pdc, known);
    pdc_free(pdc, fd->filefont);
    fd->filefont = copy;
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tfont file \"%s\" loaded as \"%s\"\n", file, fd->filefont);
}

void font_src(pdf_svg_context *ctx, const svg_an *href, const char *base)
{
    pdf_vecgra *vg = ctx->vecgra;
    pdc_core *pdc = ctx->core;
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    switch (href->link)
    {
    case SVG_LINK_LOCAL:
        pdf_svg_error(vg, SVG_E_LINK, PDF_VG_ERR_INTERNAL, "element", "");
        return;
    case SVG_LINK_DATA:
        if (href->vfile != nullptr && pdc_find_lorv(pdc, href->vfile, nullptr) != nullptr)
        {
            if (ctx->loglevel >= 3)
                pdc_logg(pdc, "\t\t\tvirtual font file \"%s\" found\n", href->vfile);
            register_font_file(ctx, fd, href->vfile);
        }
        else
            pdf_svg_error(vg, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return;
    case SVG_LINK_FILE:
    {
        const char *file = svg_link_file(href);
        if (file == nullptr || *file == 0)
            return;
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\turi=\"%s\"\n", file);
        char *name = pdc_strdup_tmp(pdc, file);
        char *hash = strchr(name, '#');
        if (hash != nullptr)
            *hash = 0;
        // the font loader opens the file again by the name it was found under
        char *found = static_cast<char *>(
            pdc_malloc_tmp(pdc, PDC_FILENAMELEN, "pdf_svg_font_face_uri", nullptr, nullptr));
        pdc_file *fp = pdc_open_document_file(pdc, vg->dirname, base, name, "font ",
                                              PDF_VG_MAX_FILE_SIZE, found, nullptr);
        pdc_free_tmp(pdc, name);
        if (fp == nullptr)
        {
            pdf_svg_error(vg, -1, PDF_VG_ERR_FONT, nullptr, nullptr);
            return;
        }
        pdc_fclose(fp);
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tpathname=\"%s\"\n", found);
        register_font_file(ctx, fd, found);
        return;
    }
    default:
        return;
    }
}

// ---- kerning -----------------------------------------------------------------------------------

// One side of a kerning pair: a glyph name, a Unicode text, or a range of code points.
struct kern_side
{
    const char *name;
    const char *text;
    unsigned first, last;
    bool range;
};

kern_side side_of(pdc_core *pdc, bool unicode, const char *entry)
{
    kern_side s = {nullptr, nullptr, 0, 0, false};
    if (!unicode)
        s.name = entry;
    else if (svg_parse_unicode_range(pdc, entry, &s.first, &s.last) && s.first <= s.last)
        s.range = true;
    else
        s.text = entry;
    return s;
}

void encode(unsigned code, char out[8])
{
    pdc_utf32 in = code;
    const pdc_utf32 *src = &in;
    pdc_utf8 *tgt = reinterpret_cast<pdc_utf8 *>(out);
    if (pdc_cvt_utf32_to_utf8(&src, &in + 1, &tgt, reinterpret_cast<pdc_utf8 *>(out) + 7) !=
        pdc_conversionOK)
        tgt = reinterpret_cast<pdc_utf8 *>(out);
    *tgt = 0;
}

// The code points of a range that a glyph of the font has: the positions [*from, *to).
void codes_in(const pdf_svg_fontdescr *fd, const kern_side &s, int *from, int *to)
{
    *from = code_position(fd, s.first);
    *to = s.last == 0xFFFFFFFFu ? fd->ncodes : code_position(fd, s.last + 1);
}

// False once the font has as many pairs as it may.
bool add_pair(pdf_svg_context *ctx, const char *n1, const char *u1, const char *n2,
              const char *u2, double k)
{
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    if (fd->kernpairs >= PDF_SVG_MAX_KERNPAIRS)
    {
        if (!fd->kernwarned)
            pdc_warning(ctx->core, 1124, "hkern",
                        pdc_errprintf(ctx->core, "%d", PDF_SVG_MAX_KERNPAIRS), nullptr, nullptr);
        fd->kernwarned = 1;
        return false;
    }
    ++fd->kernpairs;
    pdf_add_svgfont_kernpair(ctx->p, n1, u1, n2, u2, -k);
    return true;
}

// The pairs of one entry on each side; a range stands for the code points of it that have
// glyphs, so that no range makes more pairs than the font has glyphs.
bool add_kernpairs(pdf_svg_context *ctx, bool uni1, const char *e1, bool uni2, const char *e2,
                   double k)
{
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    kern_side a = side_of(ctx->core, uni1, e1);
    kern_side b = side_of(ctx->core, uni2, e2);
    int af = 0, at = 1, bf = 0, bt = 1;
    if (a.range)
        codes_in(fd, a, &af, &at);
    if (b.range)
        codes_in(fd, b, &bf, &bt);
    char ta[8], tb[8];
    for (int i = af; i < at; ++i)
    {
        if (a.range)
            encode(fd->codes[i], ta);
        for (int j = bf; j < bt; ++j)
        {
            if (b.range)
                encode(fd->codes[j], tb);
            if (!add_pair(ctx, a.name, a.range ? ta : a.text, b.name, b.range ? tb : b.text, k))
                return false;
        }
    }
    return true;
}

const svg_namelist *names_of(const node_pe *st, const char *name)
{
    const svg_an *v = pdf_svg_elem_attr(st, name);
    return v != nullptr ? &v->u.names : nullptr;
}

} // namespace

// ---- the descriptor ----------------------------------------------------------------------------

pdf_svg_fontdescr *pdf_svg_init_fontdescr(pdf_svg_context *ctx)
{
    if (ctx->fontdescr != nullptr)
        return ctx->fontdescr;
    pdf_svg_fontdescr *fd = static_cast<pdf_svg_fontdescr *>(
        pdc_calloc(ctx->core, sizeof *fd, "pdf_svg_init_fontdescr"));
    fd->fontindex = -1;
    fd->handle = -1;
    fd->underlineposition = -100.0;
    fd->underlinethickness = 50.0;
    fd->unitsperem = 1000.0;
    fd->ascent = fd->capheight = fd->xheight = fd->descent = kUnset;
    ctx->fontdescr = fd;
    return fd;
}

void pdf_svg_free_fontdescr(pdf_svg_context *ctx)
{
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    if (fd == nullptr)
        return;
    pdc_free(ctx->core, fd->fontname);
    pdc_free(ctx->core, fd->familyname);
    pdc_free(ctx->core, fd->filefont);
    pdc_free(ctx->core, fd->codes);
    pdc_free(ctx->core, fd);
    ctx->fontdescr = nullptr;
}

// ---- element processors ------------------------------------------------------------------------

void pdf_svg_epr_font(pdf_svg_context *ctx, node_pe *st)
{
    if (!active(ctx) || ctx->fontjump != st->node)
        return;
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    fd->horizadvx = pdf_svg_elem_number(st, "horiz-adv-x", 0);
    fd->horizoriginx = pdf_svg_elem_number(st, "horiz-origin-x", 0);
    fd->horizoriginy = pdf_svg_elem_number(st, "horiz-origin-y", 0);
    int output = ctx->output;
    node_pe gs = *st;
    unmark_inherited_paint(&gs);
    // the definition is made here; the pass's own visit of the children finds it done
    for (const svg_e_node *c = st->node->first_child; c != nullptr; c = c->next)
    {
        if (c->type != kFontFace && c->type != kGlyph && c->type != kHkern &&
            c->type != kMissingGlyph)
            continue;
        if (c->type == kGlyph || c->type == kMissingGlyph)
            open_glyph(ctx, &gs, c);
        else
            ctx->output = 0;
        pdf_svg_process_element(ctx, &gs, c);
    }
    finish_font(ctx);
    ctx->output = output;
    ctx->fontactive = 0;
}

void pdf_svg_epr_font_face(pdf_svg_context *ctx, node_pe *st)
{
    if (!active(ctx))
        return;
    pdc_core *pdc = ctx->core;
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    if (fd->fontnode == nullptr)
        fd->fontnode = st->node;
    const svg_an *family = pdf_svg_elem_attr(st, "font-family");
    if (family != nullptr && family->u.names.count > 0 && family->u.names.names != nullptr &&
        family->u.names.names[0] != nullptr && fd->familyname == nullptr)
        fd->familyname = pdc_strdup(pdc, family->u.names.names[0]);
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tfamilyname=\"%s\" of font with ident=%d-%d\n",
                 fd->familyname != nullptr ? fd->familyname : "", ctx->vecgra->serial,
                 fd->fontindex);
    if (fd->fontname == nullptr && family != nullptr)
    {
        fd->fontname = description_copy(ctx, fd->fontindex);
        if (ctx->loglevel >= 3 && fd->fontname != nullptr)
            pdc_logg(pdc, "\t\t\tfontname=\"%s\"\n", fd->fontname);
    }
    fd->slope = pdf_svg_elem_number(st, "slope", 0);
    fd->underlineposition = pdf_svg_elem_number(st, "underline-position", fd->underlineposition);
    fd->underlinethickness = pdf_svg_elem_number(st, "underline-thickness", fd->underlinethickness);
    fd->unitsperem = pdf_svg_elem_number(st, "units-per-em", 1000);
    // a font without units would have no widths
    if (!(fd->unitsperem > 1e-6) || !isfinite(fd->unitsperem))
        fd->unitsperem = 1000;
    fd->ascent = pdf_svg_elem_number(st, "ascent", fd->ascent);
    fd->capheight = pdf_svg_elem_number(st, "cap-height", fd->capheight);
    fd->xheight = pdf_svg_elem_number(st, "x-height", fd->xheight);
    fd->descent = pdf_svg_elem_number(st, "descent", fd->descent);
    if (fd->fontname != nullptr &&
        pdf_find_svgfont_slot(ctx->p, ctx->vecgra->serial,
                              static_cast<pdc_uint32>(fd->fontindex)) >= 0)
        drop_taken_name(ctx, fd);
}

void pdf_svg_epr_font_face_uri(pdf_svg_context *ctx, node_pe *st)
{
    if (!active(ctx))
        return;
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    const svg_an *href = pdf_svg_elem_attr(st, "xlink:href");
    // a font file is for the graphic's text; a font loaded from the file needs glyphs
    if (ctx->fontmode || fd->fontname == nullptr || fd->filefont != nullptr || href == nullptr)
        return;
    font_src(ctx, href, st->pr.xmlbase);
}

// The glyph was begun before the element was processed; its outline is drawn here.
static void draw_glyph(pdf_svg_context *ctx, node_pe *st)
{
    if (!active(ctx) || !ctx->glyphopen)
        return;
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    const svg_an *d = pdf_svg_elem_attr(st, "d");
    const svg_path *path = d != nullptr ? d->path : nullptr;
    if (ctx->loglevel >= 3)
    {
        if (path == nullptr)
            pdc_logg(ctx->core, "\t\t\t[no path data]\n");
        else
            pdc_logg(ctx->core, "\t\t\t[path data stack with %d entries and %d vertices]\n",
                     path->ncmds, path->nvertices);
    }
    if (!ctx->output || path == nullptr || path->nvertices < 2)
        return;
    int n = path->nvertices;
    if (pdf_svg_get_paintmode(ctx, st, -n) == 0)
        return;
    // the glyph's origin in font units goes to the text position
    if (fd->horizoriginx != 0 || fd->horizoriginy != 0)
        pdf__translate(ctx->p, -fd->horizoriginx, -fd->horizoriginy);
    pdf_svg_process_pathdata(ctx, st, 3, path);
    pdf_svg_paint_path(ctx, st, 3, n);
}

void pdf_svg_epr_glyph(pdf_svg_context *ctx, node_pe *st)
{
    draw_glyph(ctx, st);
}

void pdf_svg_epr_missing_glyph(pdf_svg_context *ctx, node_pe *st)
{
    draw_glyph(ctx, st);
}

void pdf_svg_epr_hkern(pdf_svg_context *ctx, node_pe *st)
{
    if (!active(ctx) || !ctx->t3open)
        return;
    double k = pdf_svg_elem_number(st, "k", 0);
    const svg_namelist *g1 = names_of(st, "g1"), *g2 = names_of(st, "g2");
    const svg_namelist *u1 = names_of(st, "u1"), *u2 = names_of(st, "u2");
    const svg_namelist *firsts[2] = {g1, u1}, *seconds[2] = {g2, u2};
    for (int f = 0; f < 2; ++f)
    {
        const svg_namelist *l1 = firsts[f];
        for (int i = 0; l1 != nullptr && l1->names != nullptr && i < l1->count; ++i)
        {
            if (l1->names[i] == nullptr)
                continue;
            for (int s = 0; s < 2; ++s)
            {
                const svg_namelist *l2 = seconds[s];
                for (int j = 0; l2 != nullptr && l2->names != nullptr && j < l2->count; ++j)
                    if (l2->names[j] != nullptr &&
                        !add_kernpairs(ctx, f == 1, l1->names[i], s == 1, l2->names[j], k))
                        return;
            }
        }
    }
}

// ---- requests ----------------------------------------------------------------------------------

// Defines the font of `font` (a font or lone font-face element) in the state `st`: the
// descriptor it leaves tells the result. Raises what the definition raises.
static void define_font(pdf_svg_context *ctx, node_pe *st, const svg_e_node *font)
{
    pdf_svg_fontdescr *fd = ctx->fontdescr;
    if (fd != nullptr && fd->fontnode != font)
        pdf_svg_free_fontdescr(ctx);
    fd = pdf_svg_init_fontdescr(ctx);
    fd->fontnode = font;
    fd->fontindex = font_index(ctx, font);
    // a font loaded as a file is named by its description, an id will do
    if (ctx->fontmode && fd->fontname == nullptr)
        fd->fontname = description_copy(ctx, fd->fontindex);
    const svg_e_node *jump = ctx->fontjump;
    int output = ctx->output;
    ctx->fontjump = font;
    ctx->fontactive = 1;
    // a definition an error broke off is never continued
    ctx->t3open = 0;
    ctx->glyphopen = 0;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tjump to font elem %d\n", fd->fontindex);
    pdf_svg_jump_to_element(ctx, st, font);
    // a lone font-face defines no glyphs
    finish_font(ctx);
    ctx->fontactive = 0;
    ctx->fontjump = jump;
    ctx->output = output;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\treturn\n");
}

// A definition is made only where no font definition is open: inside the client's own Type 3
// glyph, a font would be nested in the client's font.
static bool in_font_definition(PDF *p)
{
    return (pdf_get_state(p) & (pdf_state_font | pdf_state_glyph | pdf_state_glyphignore)) != 0;
}

// Where a font definition may begin: outside any other.
static const char *outside_font_hint(PDF *p)
{
    return pdf_scope_hint(p, ~(pdf_state_object | pdf_state_font | pdf_state_glyph |
                               pdf_state_glyphignore | pdf_state_error));
}

static bool may_define(pdf_svg_context *ctx)
{
    if (!in_font_definition(ctx->p))
        return true;
    pdf_svg_error(ctx->vecgra, PDF_E_DOC_SCOPE, PDF_VG_ERR_FONT,
                  pdf_current_scope_name(ctx->p), outside_font_hint(ctx->p));
    return false;
}

// Text in a glyph of the SVG font being made may not use an SVG font: its definition would
// take over the one descriptor the outer font is being made in (also when the font it names
// exists already, its use would release that descriptor).
static bool may_use(pdf_svg_context *ctx)
{
    if (ctx->fontjump == nullptr)
        return true;
    pdf_svg_error(ctx->vecgra, PDF_E_DOC_SCOPE, PDF_VG_ERR_FONT, "glyph",
                  "a glyph of an SVG font may not use an SVG font");
    return false;
}

char *pdf_svg_find_type3_font(pdf_svg_context *ctx, node_pe *st, const svg_e_node *font)
{
    PDF *p = ctx->p;
    pdc_core *pdc = ctx->core;
    int index = font_index(ctx, font);
    if (index < 0 || !may_use(ctx))
        return nullptr;
    int slot = pdf_find_svgfont_slot(p, ctx->vecgra->serial, static_cast<pdc_uint32>(index));
    if (ctx->loglevel >= 5)
        pdc_logg(pdc, "\t\t\tfind Type 3 font with ident=%d-%d => handle=%d\n",
                 ctx->vecgra->serial, index, slot);
    char *result = nullptr;
    if (slot < 0)
    {
        if (!may_define(ctx))
            return nullptr;
        define_font(ctx, st, font);
        pdf_svg_fontdescr *fd = ctx->fontdescr;
        if (fd->handle >= 0)
            slot = fd->handle;
        else if (fd->filefont != nullptr)
            result = pdc_strdup_tmp(pdc, fd->filefont);
    }
    if (slot >= 0)
    {
        const char *name = pdf_get_font(p, slot)->apiname;
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tType 3 font \"%s\" found (handle %d)\n", name, slot);
        result = pdc_strdup_tmp(pdc, name);
    }
    pdf_svg_free_fontdescr(ctx);
    return result;
}

int pdf_svg_has_font(pdf_vecgra *vg)
{
    pdc_core *pdc = vg->p->pdc;
    pdf_svg_context *ctx = vg->context;
    if (ctx != nullptr && svg_font_count(ctx->parser) > 0)
    {
        if (pdc_logg_is_enabled(pdc, 1, trc_font))
            pdc_logg(pdc, "\tSVG font \"%s\" found\n", description(ctx, 0));
        return 1;
    }
    pdc_set_errmsg(pdc, PDF_E_FONT_SVG_NOT_FOUND, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

int pdf_svg_render_font(pdf_vecgra *vg)
{
    pdf_svg_context *ctx = vg->context;
    pdc_core *pdc = ctx->core;
    const svg_e_node *font = svg_first_font(ctx->parser, nullptr);
    if (font == nullptr)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_SVG_NOT_FOUND, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (in_font_definition(ctx->p))
    {
        pdc_set_errmsg(pdc, PDF_E_DOC_SCOPE, pdf_current_scope_name(ctx->p),
                       outside_font_hint(ctx->p), nullptr, nullptr);
        return -1;
    }
    ctx->fontmode = 1;
    ctx->output = 0;
    ctx->visits = 0;
    ctx->refdepth = 0;
    ctx->level = 0;
    node_pe st;
    pdf_svg_init_state(ctx, &st);
    define_font(ctx, &st, font);
    ctx->fontmode = 0;
    int handle = ctx->fontdescr->handle;
    pdf_svg_free_fontdescr(ctx);
    if (handle < 0)
        pdc_set_errmsg(pdc, PDF_E_FONT_SVG_NOT_FOUND, nullptr, nullptr, nullptr, nullptr);
    return handle;
}

// ---- the font loader's SVG files ---------------------------------------------------------------

int pdf_vecgra_load_svgfont(PDF *p, const char *filename, int *graphics, int flag)
{
    pdc_core *pdc = p->pdc;
    volatile int handle = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        handle = pdf_vecgra_load_file(p, filename, "errorpolicy=return devicergb");
    if (pdc_catch_intern(pdc))
    {
        // a file that cannot be used is a failed load; the memory's and the library's own
        // faults unwind
        int errnum = pdc_get_errnum(pdc);
        if (errnum == 1000 || (errnum >= 1900 && errnum < 2000))
            pdc_rethrow(pdc);
        return 0;
    }
    if (handle == -1)
        return pdc_get_errnum(pdc) == 1016 && !flag ? -1 : 0;
    pdf_vecgra *vg = pdf_get_vecgra(p, handle);
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading SVG file: \"%s\"\n", vg->filename);
    if (!pdf_svg_has_font(vg))
    {
        pdf_delete_vecgra(p, handle);
        return flag ? 0 : -1;
    }
    *graphics = handle;
    return 1;
}

int pdf_vecgra_fetch_svgfont(PDF *p, int graphics, pdf_font *font, const char *fontname,
                             int enc)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 1, trc_font, "\tSVG font will be fetched...\n");
    volatile int result = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
        int slot = pdf_svg_render_font(vg);
        if (slot >= 0)
        {
            pdf_font *parent = pdf_get_font(p, slot);
            if (parent->ft.filename == nullptr)
                parent->ft.filename = pdc_strdup(pdc, vg->filename);
            result = pdf_find_t3font(p, font, parent, enc);
            // the client's name stands for the font from now on
            if (result >= 0 && fontname != nullptr && strcmp(fontname, parent->apiname) != 0)
                pdc_add_resource(pdc, pdc_FontnameAlias, fontname, parent->apiname);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_delete_vecgra(p, graphics);
        pdc_rethrow(pdc);
    }
    pdf_delete_vecgra(p, graphics);
    return result;
}

// The font loader's hook: an SVG file made into a Type 3 font.
int pdf_vecgra_svg_font(PDF *p, const char *filename, pdf_font *font, int enc, int *slot)
{
    int graphics = -1;
    int rc = pdf_vecgra_load_svgfont(p, filename, &graphics, 0);
    if (rc != 1)
        return rc;
    *slot = pdf_vecgra_fetch_svgfont(p, graphics, font, font->apiname, enc);
    return *slot >= 0 ? 1 : 0;
}
