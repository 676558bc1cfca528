// Fitting a textflow: lines filled breakpoint by breakpoint, broken, adjusted and aligned,
// placed box after box, with the fit options and the wrap shapes.
#include "textflow/pdf_tf_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "document/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

#define PCT PDC_OPTF_PERCENT

constexpr pdc_keyword_entry tf_fitmethod_keylist[] = {
    {"nofit", 0}, {"clip", 1}, {"auto", 5}, {nullptr, 0}};
constexpr pdc_keyword_entry tf_maxlines_keylist[] = {{"auto", 2147483647}, {nullptr, 0}};
static_assert(pdc_keytable_ok(tf_fitmethod_keylist) && pdc_keytable_ok(tf_maxlines_keylist));

static constexpr pdc_option_def pdf_fit_textflow_options[] = {
    {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_fitmethod_keylist, 0},
    {"rotate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    {"orientate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_orientate_keylist, 0},
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wrap", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"verticalalign", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_verticalalign_keylist, 0},
    {"linespreadlimit", pdc_scalarlist, PCT, 1, 1, 1.0, 1e18, nullptr, 0},
    {"firstlinedist", pdc_scalarlist, PCT, 1, 1, 0.0, 1e18, pdf_firstline_keylist, 0},
    {"lastlinedist", pdc_scalarlist, PCT, 1, 1, 0.0, 1e18, pdf_lastline_keylist, 0},
    {"minfontsize", pdc_scalarlist, PCT, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"mingapwidth", pdc_scalarlist, PCT, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"maxlines", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, tf_maxlines_keylist, 0},
    {"returnatmark", pdc_integerlist, 0, 1, 1, -2147483647.0, 2147483647.0, nullptr, 0},
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"createfittext", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"avoidwordsplitting", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"truncatetrailingwhitespace", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontscale", pdc_scalarlist, PCT, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"rewind", pdc_integerlist, 0, 1, 1, -2.0, 1.0, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"stamp", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_stamp_keylist, 0},
    {"showtabs", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_showtabs_keylist, 0},
    {"createlastindent", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"exchangefillcolors", pdc_stringlist, 0, 2, 65535, 0.0, 127.0, nullptr, 0},
    {"exchangestrokecolors", pdc_stringlist, 0, 2, 65535, 0.0, 127.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_fit_textflow_options));

// One integer option of a fit option list, 0 when it is not given.
static int fit_option_value(PDF *p, const char *optlist, const char *name)
{
    pdc_option_result *res = pdc_parse_optionlist(p->pdc, optlist, pdf_fit_textflow_options, pdc_true);
    int v = 0;
    pdc_get_optvalues(name, res, &v, nullptr);
    pdc_cleanup_optionlist(p->pdc, res);
    return v;
}

int pdf_textflow_fit_shrinks(PDF *p, const char *optlist)
{
    return fit_option_value(p, optlist, "fitmethod") == 5;
}

int pdf_textflow_fit_orientate(PDF *p, const char *optlist)
{
    return fit_option_value(p, optlist, "orientate");
}

static constexpr pdc_option_def tf_createlastindent_options[] = {
    {"rightindent", pdc_scalarlist, PCT, 1, 1, 0.0, 1e18, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(tf_createlastindent_options));
#undef PCT

#define TF_HUGE 1e18
#define TF_EPS 0.001
// Passes of the font-size search and of the vertical spreading: each halves the interval.
#define TF_MAXPASSES 24
// Shapes of one kind in a wrap list, and the points of the polygon a circle becomes.
#define PDF_TF_MAXSHAPES 256
#define PDF_TF_MAXCIRCLEPOINTS 64

namespace
{

// Reason bits the line filling adds while it decides a line.
constexpr int reason_mandatory = PDF_BP_NEXTLINE | PDF_BP_NEXTPARA | PDF_BP_NEXTPAGE |
                                 PDF_BP_RETURN;

// Options of one attribute list, scaled by the fit's font scale, with the widths of the
// characters line filling needs.
struct tf_opts
{
    int attr;
    double scale;
    pdf_text_options to;
    const pdf_textflow_options *o;
    pdc_ushort spacecode, hyphencode, tabaligncode;
    double spacewidth, hyphenwidth, minspace, maxspace, spreadlimit;
    double leading, ascender, descender, capheight, xheight;
    // the font's width table where its glyphs measure plainly without word spacing (null
    // otherwise), its glyph count and space glyph
    const pdc_ushort *widths;
    unsigned nglyphs;
    unsigned spacegid;
    // the font's entry in the fit state (null, key 0: none), with the key of the segment sums
    // kept for it and its width and space table
    pdf_tf_plainfont *plain;
    pdc_ushort segkey;
    const uint64_t *wtab;
};
static_assert(std::is_trivially_destructible_v<tf_opts>);

constexpr int tf_cachesize = 4;

// A line as the breaking decided it.
struct tf_line
{
    int endbp;  // breakpoint that ends the line
    int endpos; // text position where the line's glyphs end
    int split;  // the line ends inside the segment of endbp, at endpos
    int hyphen; // a hyphen glyph follows the last glyph
    int reason; // reason bits of endbp (0 after a split)
    int align;  // output alignment
    int clip;
    int splitfail; // not one glyph had room
    double width;
    double wsratio, hscale, csadd;
    int adjust_from; // the adjustment applies to segments after this breakpoint
    double spacing;  // largest leading of the line
    pdf_tf_fitpos next;
    int visible; // something with width was collected
    int nonempty;
    double mboxadd; // room its matchboxes need below the line spacing
};

// Free intervals of a line.
struct tf_interval
{
    double x0, x1;
};

// One wrap shape in box coordinates: a rectangle, or a polygon with its bounding box.
struct tf_shape
{
    double llx, lly, urx, ury;
    int npoints;
    double *pts; // x, y pairs; null for a rectangle
    int sign, crossings; // of the winding rule's sweep
};

// Fit options only textflows read: the colour pairs of exchangefillcolors and
// exchangestrokecolors (type -2 is the wildcard) and the matchbox of createlastindent.
struct tf_extra
{
    pdf_coloropt *fill;
    int nfill;
    pdf_coloropt *stroke;
    int nstroke;
    const char *lastindent_mbox;
};

// A point of the tab markers: a line begins at it, or runs to it.
struct tf_tabpoint
{
    double x, y;
    int begin;
};

struct tf_ctx
{
    PDF *p;
    pdf_textflow *tf;
    pdf_fit_options *fit;
    int place;     // write to the page
    int collect;   // the final pass: collect the fitted text
    double scale;  // font scale of the pass
    double minsize;
    int nofit;
    double fbw, fbh;  // box size
    double left, top; // box corner in placement coordinates
    double ydir;
    double vextra; // extra line spacing of verticalalign justify
    int keeptrailing;
    int forceglyph; // place one glyph even where none has room
    int ucache_font;
    int ucache[256]; // fitted-text entries (fittext_entry) of glyphs 0..255 of ucache_font, -1 not known yet
    tf_opts cache[tf_cachesize];
    int cachenext;
    tf_opts *lastopts; // the entry found last: lines and their runs ask for it again and again
    pdc_ushort *buf; // run glyphs
    int bufcap;
    struct tf_run *runs; // of the line being placed
    int runcap;
    struct tf_leadergap *leaders; // of the line being placed
    int leadercap;
    tf_shape *shapes;
    int nshapes;
    int nshapes_fixed; // the wrap option's; matchbox pieces with createwrapbox follow
    int shapecap;
    double wrapoffset;
    double lineheight[2]; // above and below the baseline: distances or font-height codes
    int inversefill;
    int fillrule; // 0 winding, 1 even-odd
    struct tf_xswap *xs;
    int nxs, xscap;
    double mingap;
    int mingap_pc;
    int orientate;   // degrees of the option orientate
    double w0, h0;   // the box before orientate swapped its sides
    const pdf_tf_bpdecor *decor; // null without matchboxes and shadows in the text
    pdf_mbox **mboxes;           // matchbox n at n - 1, parsed when first needed
    int shadow_bp;               // breakpoint of the shadow parsed last, -1 none
    pdf_shadow *shadow;
    const tf_extra *xc;
    int lastline;       // the line that takes the right indent of createlastindent, -1 none
    double lastrindent;
    tf_tabpoint *tabpts; // markers of showtabs, recorded while placing
    int ntabpts, tabptcap;
};

// What a pass of the line filling reached.
struct tf_pass
{
    pdf_tf_fitpos end;
    char result[32];
    int lines, firstparalines, lastparalines, split;
    double firstlinedist, linespacing, lastlinedist;
    double depth; // of the last baseline
    double minlen, maxlen, minliney, maxliney;
    double leftx, lefty, rightx, righty;
    double endx, endy; // placement coordinates
    int lastfont;
    double lastfontsize;
    int splitfail;
    int placed;
};

const pdf_tf_pair *pair_of(const pdf_textflow *tf, int attr)
{
    return attr < 0 ? &tf->initopts : &tf->bps[attr].attrs->pair;
}

double font_metric(int v, double size)
{
    return v * size / 1000.0;
}

// The fitted text of a glyph's Unicode value u: the UTF-16 unit in the low 16 bits, above them
// the number of units it adds; values without a character (0, -1) and those beyond UTF-16
// units add none.
int fittext_entry(int u)
{
    return (u & 0xFFFF) | ((unsigned)u - 1 < 0xFFFF ? 0x10000 : 0);
}

constexpr uint64_t tf_spacemark = (uint64_t)1 << 40;
// Segments up to this length keep their sums: 16-bit widths sum below 2^32 and the space mark.
constexpr int tf_keptlen = 0x10000;

void free_plainfont(PDF *p, pdf_tf_plainfont *pf)
{
    pdc_free(p->pdc, pf->wtab);
    pdc_free(p->pdc, pf->ftext);
    pf->wtab = nullptr;
    pf->ftext = nullptr;
}

// The fit state's entry for the plain font of e, made when the text is long enough for its
// tables to pay: it gives e the entry, the key of the segment sums kept for the font and its
// width table (the fitted text's is made when a fit first collects text in the font).
// An entry made while the font was not in use yet serves only the call that made it (the
// font could be closed and its handle given to another one); a used font is never closed.
// Raises 1000.
void plain_font(tf_ctx *c, tf_opts *e, pdf_font *font)
{
    PDF *p = c->p;
    pdf_textflow *tf = c->tf;
    pdf_tf_fitstate *fs = &tf->fs_fit;
    unsigned n = e->nglyphs;
    if (n == 0 || (size_t)tf->text_len < 4 * (size_t)n)
        return;
    pdf_tf_plainfont *pf = nullptr, *spare = nullptr;
    for (pdf_tf_plainfont &f : fs->plainfonts)
    {
        if (f.wtab != nullptr && f.font == e->to.font)
            pf = &f;
        else if (f.wtab == nullptr && spare == nullptr)
            spare = &f;
    }
    if (pf != nullptr && !pf->stable && pf->call != fs->calls)
    {
        free_plainfont(p, pf);
        spare = pf;
        pf = nullptr;
    }
    if (pf == nullptr)
    {
        // each entry takes a key of its own, so that no sum of a font closed since is read;
        // when they are used up, sums are no longer kept
        if (spare == nullptr || fs->lastkey == 0xFFFF)
            return;
        pdc_core *pdc = p->pdc;
        if (fs->segsums == nullptr)
            fs->segsums = static_cast<pdf_tf_segsum *>(pdc_calloc(
                pdc, pdc_mul_size(pdc, (size_t)tf->nbps, sizeof(pdf_tf_segsum), "textflow"),
                "pdf_textflow sums"));
        pf = spare;
        free_plainfont(p, pf);
        uint64_t *wt = static_cast<uint64_t *>(pdc_malloc(
            pdc, pdc_mul_size(pdc, n, sizeof(uint64_t), "textflow"), "pdf_textflow widths"));
        for (unsigned g = 0; g < n; ++g)
            wt[g] = e->widths[g] + (g == e->spacegid ? tf_spacemark : 0);
        pf->font = e->to.font;
        pf->stable = pdf_font_is_used(p, font);
        pf->call = fs->calls;
        pf->key = ++fs->lastkey;
        pf->wtab = wt;
    }
    e->plain = pf;
    e->segkey = pf->key;
    e->wtab = pf->wtab;
}

tf_opts *opts_of(tf_ctx *c, int attr)
{
    tf_opts *l = c->lastopts;
    if (l != nullptr && l->attr == attr && l->scale == c->scale)
        return l;
    for (tf_opts &e : c->cache)
        if (e.o != nullptr && e.attr == attr && e.scale == c->scale)
            return c->lastopts = &e;
    tf_opts *e = &c->cache[c->cachenext];
    c->cachenext = (c->cachenext + 1) % tf_cachesize;
    PDF *p = c->p;
    const pdf_tf_pair *pair = pair_of(c->tf, attr);
    e->attr = attr;
    e->scale = c->scale;
    e->to = pair->to;
    e->o = &pair->tf;
    e->to.mask = ~PDF_TO_BIT(to_gstate);
    if (e->to.font < 0 || e->to.fontsize == PDF_FONTSIZE_UNSET)
    {
        pdc_error(p->pdc, e->to.font < 0 ? PDF_E_TEXTFLOW_FONT_NOT_SPECIFIED : 2237, nullptr,
                  nullptr, nullptr, nullptr);
        return e;
    }
    pdf_calculate_text_options(p, &e->to, 1, c->scale, c->minsize, 0, 0);
    e->to.mask = ~PDF_TO_BIT(to_gstate);
    pdf_font *font = pdf_get_font(p, e->to.font);
    const pdf_textflow_options *o = e->o;
    double size = e->to.fontsize;
    e->spacecode = pdf_text_unicode2glyph(p, font, 0x20, 0);
    e->hyphencode =
        o->hyphenchar != 0 ? pdf_textflow_char_code(p, font, &e->to, o->hyphenchar) : 0;
    e->tabaligncode = pdf_textflow_char_code(p, font, &e->to, o->tabalignchar);
    e->spacewidth = e->spacecode != 0 ? pdf_get_char_width(p, e->spacecode, &e->to) : 0;
    e->hyphenwidth = e->hyphencode != 0 ? pdf_get_char_width(p, e->hyphencode, &e->to) : 0;
    e->minspace = (o->percentmask & (1u << 7)) ? o->minspacing * e->spacewidth : o->minspacing;
    e->maxspace = (o->percentmask & (1u << 8)) ? o->maxspacing * e->spacewidth : o->maxspacing;
    e->spreadlimit = (o->percentmask & (1u << 19)) ? o->spreadlimit * size : o->spreadlimit;
    e->leading = (o->percentmask & (1u << 16)) ? o->leading * size : o->leading * c->scale;
    e->ascender = font_metric(font->ft.m.ascender, size);
    e->descender = fabs(font_metric(font->ft.m.descender, size));
    e->capheight = font_metric(font->ft.m.capHeight, size);
    e->xheight = font_metric(font->ft.m.xHeight, size);
    // the text trace asks for every measurement: it goes the general way then
    e->widths = fabs(e->to.wordspacing) > 1e-6 || pdc_logg_is_enabled(p->pdc, 1, trc_text)
                    ? nullptr
                    : pdf_plain_width_table(p, &e->to);
    e->nglyphs = (unsigned)font->ft.numglyphs;
    e->spacegid = font->spacegid;
    e->plain = nullptr;
    e->segkey = 0;
    e->wtab = nullptr;
    if (e->widths != nullptr && c->tf->shaped == nullptr)
        plain_font(c, e, font);
    c->lastopts = e;
    return e;
}

// Resolves a textflow length against the box width by its percent bit.
double box_value(const tf_ctx *c, const pdf_textflow_options *o, double v, int bit)
{
    return (o->percentmask & (1u << bit)) ? v * c->fbw : v;
}

// The table widths of text[first..end) summed into *sum, for a font with a width table;
// false when an entry lies beyond the font's glyphs.
bool plain_sum(const tf_opts *oc, const pdc_ushort *text, int first, int end, long *sum)
{
    long s = 0;
    for (int i = first; i < end; ++i)
    {
        if (text[i] >= oc->nglyphs)
            return false;
        s += oc->widths[text[i]];
    }
    *sum = s;
    return true;
}

// The plain sum of text[first..end) into *sum and, with its space glyphs, into *sg for the key
// of oc, from the width and space table of oc; false when a glyph lies beyond the font's
// glyphs. Fewer than tf_keptlen glyphs: sums and counts fit the kept fields.
inline bool keep_sum(const tf_opts *oc, const pdc_ushort *text, int first, int end,
                     pdf_tf_segsum *sg, long *sum)
{
    // widths below the space mark, space glyphs above it
    const uint64_t *wt = oc->wtab;
    const unsigned nglyphs = oc->nglyphs;
    uint64_t acc = 0;
    const pdc_ushort *t = text + first, *te = text + end;
    for (; t < te && *t < nglyphs; ++t)
        acc += wt[*t];
    if (t < te)
        return false;
    uint64_t ws = acc & (tf_spacemark - 1);
    *sum = (long)ws;
    *sg = {(pdc_uint32)ws, oc->segkey, (pdc_ushort)(acc >> 40)};
    return true;
}

// The plain sum of text[first..end), the segment before breakpoint k, into *sum: kept in
// segs[k] for the font of oc, where segs is the fit state's (null: none kept). False when a
// glyph lies beyond the font's glyphs.
inline bool kept_sum(pdf_tf_segsum *segs, const tf_opts *oc, const pdc_ushort *text, int k,
                     int first, int end, long *sum)
{
    if (segs == nullptr || end - first >= tf_keptlen)
        return plain_sum(oc, text, first, end, sum);
    pdf_tf_segsum *s = &segs[k];
    if (s->key == oc->segkey)
    {
        *sum = s->sum;
        return true;
    }
    return keep_sum(oc, text, first, end, s, sum);
}

// The width of text[first..end) in the options of oc, as pdf_calculate_textwidth measures it.
double seg_width(tf_ctx *c, tf_opts *oc, int first, int end)
{
    if (end <= first)
        return 0;
    const pdf_textflow *tf = c->tf;
    long sum;
    // plain glyphs: their widths summed here, at no call per word
    if (oc->widths != nullptr && tf->shaped == nullptr && plain_sum(oc, tf->text, first, end, &sum))
        return pdf_plain_spaced_width(&oc->to, sum, end - first, 0);
    pdf_text_options shaped, *to = &oc->to;
    if (tf->shaped != nullptr)
    {
        shaped = oc->to;
        pdf_textflow_shaped_range(tf, first, end, &shaped);
        to = &shaped;
    }
    return pdf_calculate_textwidth(c->p, tf->text, first, end - 1, 0, to, nullptr);
}

// seg_width of the segment before breakpoint k, from its kept sum where the segment is whole
// and its font keeps sums.
double segment_width(tf_ctx *c, tf_opts *oc, int k, int first, int end)
{
    const pdf_textflow *tf = c->tf;
    long sum;
    if (oc->segkey != 0 && end > first && first == tf->bps[k - 1].position &&
        kept_sum(tf->fs_fit.segsums, oc, tf->text, k, first, end, &sum))
        return pdf_plain_spaced_width(&oc->to, sum, end - first, 0);
    return seg_width(c, oc, first, end);
}

// Matchbox n of the text (1-based), parsed from the list that began it (temporary memory).
pdf_mbox *mbox_of(tf_ctx *c, int n)
{
    if (c->mboxes[n - 1] == nullptr)
    {
        const pdf_tf_attrlist *al = c->tf->bps[c->tf->fs_fit.mbbegin[n - 1]].attrs;
        c->mboxes[n - 1] = pdf_parse_mbox_optlist(c->p, al->matchbox);
    }
    return c->mboxes[n - 1];
}

// The extents of a matchbox above and below the baseline for the text options `to`.
void mbox_extents(PDF *p, pdf_mbox *mb, const pdf_text_options *to, double *h1, double *h2)
{
    pdf_text_options lt = *to;
    pdf_get_mbox_boxheight(p, mb, &lt, h1, h2);
    *h1 = fabs(*h1);
    *h2 = fabs(*h2);
}

// The extents of matchbox n above and below the baseline for the options of a run.
void mbox_heights(tf_ctx *c, int n, const pdf_text_options *to, double *h1, double *h2)
{
    mbox_extents(c->p, mbox_of(c, n), to, h1, h2);
}

// The width a matchbox that begins at breakpoint k reserves in the line: its boxwidth, a
// percentage of its height.
double mbox_gap(tf_ctx *c, int k, const tf_opts *oc)
{
    const pdf_breakpoint *bp = &c->tf->bps[k];
    if (c->decor == nullptr || bp->attrs == nullptr || bp->attrs->pair.tf.matchbox != 1)
        return 0;
    int n = c->decor[k].mbox;
    double v = 0;
    int pc = pdf_get_mbox_value(c->p, mbox_of(c, n), &v);
    if (!(v > 0))
        return 0;
    if (pc)
    {
        double h1, h2;
        mbox_heights(c, n, &oc->to, &h1, &h2);
        v *= h1 + h2;
    }
    return v;
}

// How far matchbox n reaches below the baseline beyond its exceed limit.
double mbox_depth(tf_ctx *c, int n, const tf_opts *oc)
{
    double h1, h2, exceed = 0;
    mbox_heights(c, n, &oc->to, &h1, &h2);
    if (pdf_get_mbox_exceedlimit(c->p, mbox_of(c, n), &exceed))
        exceed *= h1 + h2;
    return h2 - exceed;
}

int reason_of(const tf_ctx *c, int k)
{
    int r = c->tf->bps[k].reason;
    if (k == c->tf->fs_fit.markbreak)
        r |= PDF_BP_RETURN;
    return r;
}

// A typewriter tab of size 0 has no stop: the text stays where it is.
double tab_position(const tf_ctx *c, const tf_opts *oc, int i, double x)
{
    const pdf_textflow_options *o = oc->o;
    double s = box_value(c, o, o->hortabsize, 9);
    switch (o->hortabmethod)
    {
    case 0:
        return x + s;
    case 1:
        if (s <= 0)
            return x;
        return (trunc((x + 0.001) / s) + 1) * s;
    case 2: {
        double pos;
        if (i < o->rulercount)
            pos = (o->rulerpercent & (1 << i)) ? o->ruler[i] * c->fbw : o->ruler[i];
        else
            pos = (i + 1) * s;
        return pos < x ? x : pos;
    }
    default:
        return x;
    }
}

int tab_alignment(const tf_opts *oc, int i)
{
    if (oc->o->hortabmethod != 2)
        return 1;
    return oc->o->tabalignment[i < PDF_TF_MAXRULER ? i : PDF_TF_MAXRULER - 1];
}

// Tab region: text after a ruler tab that aligns right, centred or at its decimal character.
struct tf_tab
{
    int active;
    int align;
    double stop;    // the tab stop
    double before;  // end of the text before the tab
    double width;   // text since the tab
    double predec;  // width before the decimal character, -1 not found
};

// Where the text of the region begins.
double tab_start(const tf_tab *t)
{
    double lead = t->align == 3   ? t->width
                  : t->align == 2 ? t->width * 0.5
                  : t->align == 7 ? (t->predec >= 0 ? t->predec : t->width)
                                  : 0;
    double s = t->stop - lead;
    return s < t->before ? t->before : s;
}

// Line width with the open tab region resolved.
double eff_width(const tf_tab *t, double x)
{
    if (!t->active || t->align == 1)
        return x;
    return tab_start(t) + t->width;
}

// Searches the decimal character in a segment; the width before it, -1 when absent.
double decimal_offset(tf_ctx *c, tf_opts *oc, int first, int end)
{
    for (int i = first; i < end; ++i)
        if (c->tf->text[i] == oc->tabaligncode && oc->tabaligncode != 0)
            return seg_width(c, oc, first, i);
    return -1;
}

struct tf_cand
{
    int k;
    double width;    // without trailing spaces, with hyphen
    double spacesum; // space widths before it (after the last tab)
    double maxsum, minsum;
    int chars;       // glyphs and spaces after the last tab
    double hyphen;
    double spacing;
    int reason;
    int attr;
};

// The plain breakpoints of a line from breakpoint k on: words of glyphs from the width table
// and their spaces, that end in nothing but a break opportunity and still fit, outside tab
// regions, without kerning. The same sums and candidates as the general loop of measure_line
// make, without its other decisions. Returns the first breakpoint it leaves to that loop.
int plain_words(tf_ctx *c, const pdf_tf_fitpos *start, double L, const tf_opts *oc, int k,
                double *x, double *spacesum, double *maxsum, double *minsum, int *chars,
                double *spacing, int fixed, int *visible, int *prevg, tf_cand *last, int attr)
{
    const pdf_textflow *tf = c->tf;
    const pdc_ushort *text = tf->text;
    const pdf_breakpoint *bps = tf->bps;
    const int kend = tf->nbps - 1, mark = tf->fs_fit.markbreak, kfirst = start->bp + 1;
    const double sw = oc->spacewidth, maxsp = oc->maxspace, minsp = oc->minspace;
    const double limit = L + TF_EPS;
    pdf_tf_segsum *segs = oc->segkey != 0 ? tf->fs_fit.segsums : nullptr;
    // the running sums in locals, which the candidate's stores cannot alias
    double xx = *x, ss = *spacesum, mx = *maxsum, mn = *minsum, sp = *spacing;
    int ch = *chars, vis = *visible, pg = *prevg;
    for (; k < kend; ++k)
    {
        const pdf_breakpoint *bp = &bps[k];
        int reason = bp->reason;
        if ((reason & ~PDF_BP_BREAKOPP) != 0 || k == mark)
            break;
        int first = bps[k - 1].position, end = bp->position;
        // the rest of a split word has no kept sum
        bool split = k == kfirst && start->pos != first;
        if (split)
            first = start->pos;
        double w = 0;
        if (end > first)
        {
            long sum;
            if (!kept_sum(split ? nullptr : segs, oc, text, k, first, end, &sum))
                break;
            w = pdf_plain_spaced_width(&oc->to, sum, end - first, 0);
        }
        double xend = xx + w;
        // the general loop adds the (absent) hyphen
        double W = xend + 0.0;
        if (W > limit)
            break;
        if (w > TF_EPS || end > first)
        {
            vis = 1;
            if (!fixed && oc->leading > sp)
                sp = oc->leading;
        }
        ch += end - first;
        if (reason != 0)
            *last = {k, W, ss, mx, mn, ch, 0, sp, reason, attr};
        int ns = bp->numspaces;
        pg = ns > 0 ? oc->spacecode : end > first ? text[end - 1] : pg;
        xx = xend + ns * sw;
        ss += ns * sw;
        mx += ns * maxsp;
        mn += ns * minsp;
        ch += ns;
    }
    *x = xx;
    *spacesum = ss;
    *maxsum = mx;
    *minsum = mn;
    *spacing = sp;
    *chars = ch;
    *visible = vis;
    *prevg = pg;
    return k;
}

// Decides the line that starts at `start` in the interval of length L beginning at x0 (box
// coordinates of the line's left edge, indents applied).
void measure_line(tf_ctx *c, const pdf_tf_fitpos *start, double L, tf_line *ln)
{
    pdf_textflow *tf = c->tf;
    memset(ln, 0, sizeof *ln);
    ln->hscale = 1.0;
    int attr = start->attr;
    tf_opts *oc = opts_of(c, attr);
    int justify = oc->o->alignment == 4;
    double x = 0, spacesum = 0, maxsum = 0, minsum = 0;
    int chars = 0;
    int adjust_from = start->bp;
    double tabx = 0; // tab stop of the last tab
    tf_tab tab = {};
    int ntabs = 0;
    tf_cand last = {};
    last.k = -1;
    int firstover = -1, overattr = attr, overpos = 0;
    double overx = 0;
    double spacing = oc->leading;
    int fixed = oc->o->fixedleading || c->nshapes > 0;
    int visible = 0;
    int nbps = tf->nbps;
    int prevg = -1; // last glyph before the segment, for kerning at the join
    double mbdepth = 0;
    if (c->decor != nullptr && c->decor[start->bp].mbox != 0)
        mbdepth = mbox_depth(c, c->decor[start->bp].mbox, oc);
    int k;
    for (k = start->bp + 1; k < nbps; ++k)
    {
        if (oc->widths != nullptr && tf->shaped == nullptr && !oc->to.kerning && !tab.active)
            k = plain_words(c, start, L, oc, k, &x, &spacesum, &maxsum, &minsum, &chars,
                            &spacing, fixed, &visible, &prevg, &last, attr);
        const pdf_breakpoint *bp = &tf->bps[k];
        int first = k == start->bp + 1 ? start->pos : tf->bps[k - 1].position;
        int end = bp->position;
        int reason = reason_of(c, k);
        double w = segment_width(c, oc, k, first, end);
        if (prevg >= 0 && end > first && oc->to.kerning)
            w += pdf_get_kerning_width(c->p, (pdc_ushort)prevg, tf->text[first], &oc->to);
        if (w > TF_EPS || (end > first))
        {
            visible = 1;
            if (!fixed && oc->leading > spacing)
                spacing = oc->leading;
        }
        if (tab.active && tab.align == 7 && tab.predec < 0 && end > first)
        {
            double d = decimal_offset(c, oc, first, end);
            if (d >= 0)
                tab.predec = tab.width + d;
        }
        double hyph = (reason & PDF_BP_SFTHYPHEN) ? oc->hyphenwidth : 0;
        double xend = x + w;
        if (tab.active)
            tab.width += w;
        double W = eff_width(&tab, xend) + hyph;
        chars += end - first;
        if (firstover < 0 && W > L + TF_EPS)
        {
            firstover = k;
            overx = eff_width(&tab, x);
            overattr = attr;
            overpos = first;
        }
        int mandatory = (reason & reason_mandatory) || k == nbps - 1;
        if (reason >= PDF_BP_BREAKOPP || mandatory)
        {
            if (W <= L + TF_EPS)
            {
                if (mandatory)
                {
                    ln->endbp = k;
                    ln->endpos = end;
                    ln->reason = reason;
                    ln->width = W;
                    ln->hyphen = hyph > 0;
                    // a bare nextline keeps the alignment (unstretched); every other end
                    // takes lastalignment, auto meaning the alignment without justify
                    int align = oc->o->alignment;
                    if (reason != PDF_BP_NEXTLINE)
                    {
                        int la = oc->o->lastalignment;
                        align = la == 5 ? (align == 4 ? 1 : align) : la;
                    }
                    ln->align = align;
                    if (align == 4)
                    {
                        double G = L - W;
                        if (fabs(G) >= 1e-6 && spacesum >= 1e-6 && G <= maxsum - spacesum)
                            ln->wsratio = G / spacesum;
                        else if (chars - 1 > 0 && G / (chars - 1) <= oc->spreadlimit)
                            ln->csadd = G / (chars - 1);
                    }
                    else if ((align == 2 || align == 3) && bp->numspaces > 0)
                    {
                        ln->width += bp->numspaces * oc->spacewidth;
                    }
                    break;
                }
                if (reason < PDF_BP_NEXTLINE)
                    last = {k, W, spacesum, maxsum, minsum, chars, hyph, spacing, reason, attr};
            }
            else
            {
                // the line overflows here: the last candidate, squeezed spaces or an adjust method
                double wl = 0, wc = 0, stretch = 0, squeeze = 0;
                double hw = oc->hyphenwidth;
                if (last.k >= 0)
                {
                    double g = L - last.width;
                    if (!justify)
                        wl = 20 - 10 * g / (L > 0 ? L : 1) - (hw > 0 ? last.hyphen / hw : 0);
                    else if (last.spacesum > 0 && g <= last.maxsum - last.spacesum)
                    {
                        wl = 20 - 10 * g / L - (hw > 0 ? last.hyphen / hw : 0);
                        stretch = g / last.spacesum;
                    }
                    if (wl <= 0 && !justify)
                        wl = 1e-9;
                }
                double O = W - L;
                if (spacesum > 0 && O <= spacesum - minsum)
                {
                    squeeze = -O / spacesum;
                    wc = 20 - 10 * O / L - (hw > 0 ? hyph / hw : 0) + (mandatory ? 1 : 0);
                }
                int klast = justify ? wl > wc : wl > 0;
                int adjust = 0;
                if (klast)
                {
                    if (justify)
                        ln->wsratio = stretch;
                }
                else if (wc > 0)
                {
                    ln->wsratio = squeeze;
                }
                else
                {
                    int method = oc->o->adjustmethod;
                    adjust = method;
                    int done = 0;
                    double T = tabx;
                    if (method == 2 || method == 5)
                    {
                        if (W - T > TF_EPS && (L - T) / (W - T) >= oc->o->shrinklimit)
                        {
                            ln->hscale = (L - T) / (W - T);
                            adjust = 0;
                            done = 1;
                        }
                    }
                    if (!done && (method == 4 || method == 5) && last.k >= 0)
                    {
                        double gap = L - last.width;
                        int m = last.chars - 1;
                        if (gap > 0 && m > 0 && gap / m <= oc->spreadlimit)
                        {
                            ln->csadd = gap / m;
                            klast = 1;
                            adjust = 0;
                            done = 1;
                        }
                    }
                    if (!done)
                    {
                        double limit = box_value(c, oc->o, oc->o->nofitlimit, 20);
                        if (last.k >= 0 && L - last.width > 0 && last.width >= limit)
                        {
                            klast = 1;
                            adjust = 0;
                        }
                        else if (method == 5)
                            adjust = 3;
                        else if (method == 2 || method == 4)
                            adjust = 0;
                    }
                }
                if (!klast && adjust == 0 && L <= 0)
                    adjust = 3;
                if (klast)
                {
                    int lk = last.k;
                    ln->endbp = lk;
                    ln->endpos = tf->bps[lk].position;
                    ln->reason = last.reason;
                    ln->width = last.width;
                    ln->hyphen = last.hyphen > 0;
                    spacing = last.spacing;
                    attr = last.attr;
                }
                else if (adjust == 3)
                {
                    // word split: the longest prefix of the first overflowing segment
                    int sk = firstover >= 0 ? firstover : k;
                    tf_opts *so = opts_of(c, overattr);
                    int sfirst = firstover >= 0 ? overpos : first;
                    int send = tf->bps[sk].position;
                    double B = (firstover >= 0 ? overx : eff_width(&tab, x)) + so->hyphenwidth;
                    int n = 0;
                    double acc = 0;
                    for (int i = sfirst; i < send; ++i)
                    {
                        double cw = seg_width(c, so, i, i + 1);
                        if (B + acc + cw > L + TF_EPS)
                            break;
                        acc += cw;
                        ++n;
                    }
                    if (n == 0 && c->forceglyph && send > sfirst)
                    {
                        acc = seg_width(c, so, sfirst, sfirst + 1);
                        n = 1;
                    }
                    if (sfirst + n == send)
                    {
                        // the forced glyph was the segment's last: the line ends at sk
                        ln->endbp = sk;
                        ln->endpos = send;
                        ln->reason = reason_of(c, sk);
                        ln->width = B - so->hyphenwidth + acc;
                        ln->align = oc->o->alignment == 4 ? 1 : oc->o->alignment;
                        attr = overattr;
                        break;
                    }
                    ln->split = 1;
                    ln->endbp = sk;
                    ln->endpos = sfirst + n;
                    ln->hyphen = n > 0 && so->hyphenwidth > 0 && sfirst + n < send;
                    ln->width = B - so->hyphenwidth + acc + (ln->hyphen ? so->hyphenwidth : 0);
                    ln->splitfail = n == 0 && send > sfirst;
                    ln->align = oc->o->alignment == 4 ? 1 : oc->o->alignment;
                    attr = overattr;
                    ln->next.bp = sk - 1;
                    ln->next.pos = sfirst + n;
                    ln->next.attr = overattr;
                    ln->next.parastart = 0;
                    ln->adjust_from = adjust_from;
                    ln->spacing = spacing;
                    ln->visible = visible || n > 0;
                    ln->mboxadd = mbdepth > spacing ? mbdepth - spacing : 0;
                    return;
                }
                else
                {
                    ln->endbp = k;
                    ln->endpos = end;
                    ln->reason = reason;
                    ln->width = W;
                    ln->hyphen = hyph > 0;
                    ln->clip = adjust == 1;
                }
                ln->align = oc->o->alignment;
                break;
            }
        }
        // the breakpoint's spaces, tab and options
        int ns = bp->numspaces;
        if (ns > 0 && end > first && oc->to.kerning)
            xend += pdf_get_kerning_width(c->p, tf->text[end - 1], oc->spacecode, &oc->to);
        prevg = ns > 0 ? oc->spacecode : end > first ? tf->text[end - 1] : prevg;
        x = xend + ns * oc->spacewidth;
        if (tab.active)
            tab.width += ns * oc->spacewidth;
        spacesum += ns * oc->spacewidth;
        maxsum += ns * oc->maxspace;
        minsum += ns * oc->minspace;
        chars += ns;
        if (reason & PDF_BP_HORTAB)
        {
            double abs = eff_width(&tab, x);
            double indent = 0;
            double stop = tab_position(c, oc, ntabs, abs + indent);
            tab.active = 1;
            tab.align = tab_alignment(oc, ntabs);
            tab.stop = stop;
            tab.before = abs;
            tab.width = 0;
            tab.predec = -1;
            x = tab.align == 1 ? stop : abs;
            if (tab.align == 1)
                tab.active = 0;
            tabx = stop;
            ++ntabs;
            adjust_from = k;
            spacesum = maxsum = minsum = 0;
            chars = 0;
        }
        if (reason & PDF_BP_HORTAB)
            prevg = -1;
        if (bp->attrs != nullptr && (reason & PDF_BP_NEWATTRS))
        {
            attr = k;
            oc = opts_of(c, attr);
            prevg = -1;
            justify = oc->o->alignment == 4;
            double gap = mbox_gap(c, k, oc);
            if (c->decor != nullptr && bp->attrs->pair.tf.matchbox == 1)
            {
                double dm = mbox_depth(c, c->decor[k].mbox, oc);
                mbdepth = dm > mbdepth ? dm : mbdepth;
            }
            if (bp->attrs->pair.tf.setmask & (1u << 13))
            {
                const pdf_textflow_options *o = oc->o;
                gap += (o->percentmask & (1u << 13)) ? o->space * oc->to.fontsize
                                                     : o->space * c->scale;
            }
            x += gap;
            if (tab.active)
                tab.width += gap;
            if ((bp->attrs->pair.tf.setmask & (1u << 17)) && !(reason & PDF_BP_HORTAB))
            {
                double li = box_value(c, oc->o, oc->o->leftindent, 17);
                double cur = eff_width(&tab, x);
                tab.active = 0;
                if (li > cur)
                {
                    x = li;
                    adjust_from = k;
                    spacesum = maxsum = minsum = 0;
                    chars = 0;
                    tabx = li;
                }
            }
        }
    }
    if (k >= nbps)
    {
        k = nbps - 1;
        ln->endbp = k;
        ln->endpos = tf->bps[k].position;
        ln->reason = reason_of(c, k);
        ln->width = eff_width(&tab, x);
        ln->align = oc->o->alignment == 4 ? 1 : oc->o->alignment;
    }
    ln->adjust_from = adjust_from;
    ln->spacing = spacing;
    ln->visible = visible;
    ln->mboxadd = mbdepth > spacing ? mbdepth - spacing : 0;
    int e = ln->endbp;
    const pdf_breakpoint *eb = &tf->bps[e];
    ln->next.bp = e;
    ln->next.pos = eb->position;
    ln->next.attr = (eb->attrs != nullptr && (eb->reason & PDF_BP_NEWATTRS)) ? e : attr;
    ln->next.parastart = (ln->reason & PDF_BP_NEXTPARA) != 0;
}

// ---- output -------------------------------------------------------------------------------

// Text options a run writes to the page.
constexpr pdc_uint32 tf_runmask =
    PDF_TO_BIT(to_charspacing) | PDF_TO_BIT(to_fillcolor) | PDF_TO_BIT(to_font) |
    PDF_TO_BIT(to_fontsize) | PDF_TO_BIT(to_horizscaling) | PDF_TO_BIT(to_italicangle) |
    PDF_TO_BIT(to_fakebold) | PDF_TO_BIT(to_strokecolor) | PDF_TO_BIT(to_strokewidth) |
    PDF_TO_BIT(to_textrendering) | PDF_TO_BIT(to_textrise) | PDF_TO_BIT(to_wordspacing);

// A piece of a line in one set of options: glyphs g0..g1 of the line buffer.
struct tf_run
{
    int attr;
    int g0, g1;
    int t0; // text position of its first glyph
    double x, width;
    int adjusted;
    int region; // index of the tab region, -1 none
    int mbox;   // number of the matchbox it lies in, 0 none
    double pre; // width its matchbox reserves before it
    int shadow; // breakpoint of its shadow list, -1 none
    int order;  // 0 its levels decide; 1, 2: a left-to-right, right-to-left piece of the line
    int plain;  // all its entries are glyphs of a plainly measured font: their widths sum
    long wsum;  // to wsum, wspaces of them are space glyphs
    int wspaces;
};

// A leader to draw in a line: from the end of the text to a tab stop, the start of an
// aligned tab region or the end of the line.
struct tf_leadergap
{
    int bp; // breakpoint of the leader list
    int attr;
    double x0, x1;
    int region; // x1 is the start of this tab region, -1 none
};

void grow_buf(tf_ctx *c, int need)
{
    if (need <= c->bufcap)
        return;
    size_t cap = c->bufcap > 0 ? (size_t)c->bufcap : 256;
    while (cap < (size_t)need)
        cap *= 2;
    pdc_ushort *b = static_cast<pdc_ushort *>(pdc_malloc_tmp(
        c->p->pdc, cap * sizeof(pdc_ushort), "pdf_textflow line", nullptr, nullptr));
    if (c->buf != nullptr)
        memcpy(b, c->buf, (size_t)c->bufcap * sizeof(pdc_ushort));
    c->buf = b;
    c->bufcap = (int)cap;
}

void fittext_reserve(tf_ctx *c, int n)
{
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    if (fs->fittext_len + n <= fs->fittext_cap)
        return;
    size_t cap = fs->fittext_cap > 0 ? (size_t)fs->fittext_cap : 256;
    while (cap < (size_t)fs->fittext_len + (size_t)n)
        cap *= 2;
    fs->fittext = static_cast<pdc_ushort *>(
        pdc_realloc(c->p->pdc, fs->fittext, cap * sizeof(pdc_ushort), "pdf_textflow fittext"));
    fs->fittext_cap = (int)cap;
}

// The fitted text of a run of a shaped flow: its glyphs give the characters they came from,
// the spaces and the hyphen the line added their own.
void add_shaped_fittext(tf_ctx *c, const tf_run *r, pdf_font *font, const tf_opts *oc)
{
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    const pdf_textflow *tf = c->tf;
    int t = r->t0;
    for (int i = r->g0; i < r->g1; ++i)
    {
        pdc_ushort g = c->buf[i];
        const pdc_ushort *u;
        int n;
        // the glyphs from the text follow it one after the other (as the line output maps them)
        if (t < tf->text_len && g == tf->text[t] && pdf_textflow_glyph_chars(tf, t++, &u, &n))
        {
            fittext_reserve(c, n);
            for (int k = 0; k < n; ++k)
                fs->fittext[fs->fittext_len++] = u[k];
            continue;
        }
        int v = g == oc->spacecode ? 0x20 : pdf_text_glyph2unicode(c->p, font, g);
        fittext_reserve(c, 1);
        if (v > 0 && v < 0x10000)
            fs->fittext[fs->fittext_len++] = (pdc_ushort)v;
    }
}

// The fitted text of every glyph of the plain font of oc, made once for its entry in the fit
// state (null without the entry); the space glyph of its options stands for the space.
// Raises 1000.
const int *font_ftext(tf_ctx *c, const tf_opts *oc, pdf_font *font)
{
    pdf_tf_plainfont *pf = oc->plain;
    if (pf == nullptr)
        return nullptr;
    if (pf->ftext == nullptr)
    {
        PDF *p = c->p;
        unsigned n = oc->nglyphs;
        int *ft = static_cast<int *>(pdc_malloc(
            p->pdc, pdc_mul_size(p->pdc, n, sizeof(int), "textflow"), "pdf_textflow fittext"));
        for (unsigned g = 0; g < n; ++g)
            ft[g] = fittext_entry(pdf_text_glyph2unicode(p, font, (int)g));
        if (oc->spacecode < n)
            ft[oc->spacecode] = fittext_entry(0x20);
        pf->ftext = ft;
    }
    return pf->ftext;
}

void add_fittext(tf_ctx *c, const tf_run *r, pdf_font *font, const tf_opts *oc)
{
    if (!c->fit->createfittext)
        return;
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    fittext_reserve(c, r->g1 - r->g0);
    if (c->tf->shaped != nullptr)
    {
        add_shaped_fittext(c, r, font, oc);
        return;
    }
    const int *ft = r->plain && oc->segkey != 0 ? font_ftext(c, oc, font) : nullptr;
    if (ft != nullptr)
    {
        // every glyph of a plain run has its entry in the font's table
        pdc_ushort *out = fs->fittext + fs->fittext_len;
        for (const pdc_ushort *g = c->buf + r->g0, *gend = c->buf + r->g1; g < gend; ++g)
        {
            int e = ft[*g];
            *out = (pdc_ushort)e;
            out += e >> 16;
        }
        fs->fittext_len = (int)(out - fs->fittext);
        return;
    }
    const unsigned space = oc->spacecode;
    if (c->ucache_font != oc->to.font)
    {
        // the Unicode values of the first 256 glyphs of the run's font, found once; the
        // space glyph of the font's options stands for the space
        c->ucache_font = oc->to.font;
        for (int &u : c->ucache)
            u = -1;
        if (space < 256)
            c->ucache[space] = fittext_entry(0x20);
    }
    const pdc_ushort *buf = c->buf;
    pdc_ushort *out = fs->fittext + fs->fittext_len;
    int *ucache = c->ucache;
    for (int i = r->g0; i < r->g1; ++i)
    {
        unsigned g = buf[i];
        int e;
        if (g < 256)
        {
            e = ucache[g];
            if (e < 0)
                e = ucache[g] = fittext_entry(pdf_text_glyph2unicode(c->p, font, (int)g));
        }
        else if (g == space)
            e = fittext_entry(0x20);
        else
            e = fittext_entry(pdf_text_glyph2unicode(c->p, font, (int)g));
        *out = (pdc_ushort)e;
        out += e >> 16;
    }
    fs->fittext_len = (int)(out - fs->fittext);
}

void add_fittext_char(tf_ctx *c, pdc_ushort u)
{
    if (!c->fit->createfittext)
        return;
    fittext_reserve(c, 1);
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    fs->fittext[fs->fittext_len++] = u;
}

// The partner of the first pair whose old colour is the wildcard or equals *co replaces it.
void exchange_color(const pdf_coloropt *pairs, int n, pdf_coloropt *co)
{
    for (int i = 0; i + 1 < n; i += 2)
        if (pairs[i].type == -2 || pdf_coloropt_equal(&pairs[i], co))
        {
            *co = pairs[i + 1];
            return;
        }
}

// The character and word spacing and the horizontal scaling of a run of the options oc, with
// the line's adjustment applied to an adjusted run.
struct tf_spacing
{
    double cs, ws, hs;
};
inline tf_spacing run_spacing(const tf_opts *oc, const tf_line *ln, const tf_run *r)
{
    tf_spacing v = {oc->to.charspacing, oc->to.wordspacing, oc->to.horizscaling};
    if (r->adjusted)
    {
        v.cs += ln->csadd;
        v.ws += ln->wsratio * oc->spacewidth / v.hs;
        v.hs *= ln->hscale;
    }
    return v;
}

// The run's options with the line's adjustment applied.
void run_options(tf_ctx *c, const tf_line *ln, const tf_run *r, pdf_text_options *to)
{
    tf_opts *oc = opts_of(c, r->attr);
    *to = oc->to;
    if (r->adjusted)
    {
        tf_spacing v = run_spacing(oc, ln, r);
        to->charspacing = v.cs;
        to->wordspacing = v.ws;
        to->horizscaling = v.hs;
    }
    if (c->xc != nullptr)
    {
        exchange_color(c->xc->fill, c->xc->nfill, &to->fillcolor);
        exchange_color(c->xc->stroke, c->xc->nstroke, &to->strokecolor);
    }
    to->mask = tf_runmask | (pair_of(c->tf, r->attr)->to.mask & ~PDF_TO_BIT(to_gstate) &
                             ~PDF_TO_BIT(to_leading) & ~PDF_TO_BIT(to_dasharray));
    if (c->tf->shaped != nullptr)
        pdf_textflow_shaped_run(c->p, c->tf, c->buf, r->g0, r->g1, r->t0, to);
}

double run_width(tf_ctx *c, const tf_line *ln, const tf_run *r)
{
    if (r->g1 <= r->g0)
        return 0;
    if (r->plain)
    {
        // only the spacing and scaling of the run's options count here: no copy of them
        const tf_opts *oc = opts_of(c, r->attr);
        tf_spacing v = run_spacing(oc, ln, r);
        return pdf_scale_spaced_width(oc->to.fontsize, oc->to.fakeboldwidth, v.cs, v.ws, v.hs,
                                      (double)r->wsum, 0, r->g1 - r->g0, r->wspaces, false,
                                      nullptr);
    }
    pdf_text_options to;
    run_options(c, ln, r, &to);
    return pdf_calculate_textwidth(c->p, c->buf, r->g0, r->g1 - 1, 0, &to, nullptr);
}

// Appends `n` copies of glyph g (n >= 1) or, with `from`, text[g..g + n) to the line buffer
// and the width sums of run r.
void add_run_glyphs(tf_ctx *c, const tf_opts *oc, tf_run *r, int *ng, const pdc_ushort *from,
                    int g, int n)
{
    pdc_ushort *b = c->buf + *ng;
    *ng += n;
    if (from == nullptr)
    {
        for (int i = 0; i < n; ++i)
            b[i] = (pdc_ushort)g;
        if (r->plain && (unsigned)g < oc->nglyphs)
        {
            r->wsum += (long)n * oc->widths[g];
            r->wspaces += (unsigned)g == oc->spacegid ? n : 0;
        }
        else
            r->plain = 0;
        return;
    }
    from += g;
    if (!r->plain)
    {
        memcpy(b, from, (size_t)n * sizeof *b);
        return;
    }
    long sum = 0;
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        unsigned v = from[i];
        b[i] = (pdc_ushort)v;
        if (v >= oc->nglyphs)
        {
            memcpy(b + i, from + i, (size_t)(n - i) * sizeof *b);
            r->plain = 0;
            return;
        }
        sum += oc->widths[v];
        k += v == oc->spacegid;
    }
    r->wsum += sum;
    r->wspaces += k;
}

// Copies n units; the lengths of most words in two overlapping moves, without a call.
inline void copy_units(pdc_ushort *to, const pdc_ushort *from, int n)
{
    if (n >= 4 && n <= 8)
    {
        uint64_t a, z;
        memcpy(&a, from, 8);
        memcpy(&z, from + n - 4, 8);
        memcpy(to, &a, 8);
        memcpy(to + n - 4, &z, 8);
    }
    else if (n >= 2 && n < 4)
    {
        uint32_t a, z;
        memcpy(&a, from, 4);
        memcpy(&z, from + n - 2, 4);
        memcpy(to, &a, 4);
        memcpy(to + n - 2, &z, 4);
    }
    else
        memcpy(to, from, (size_t)n * sizeof *to);
}

// Appends the glyphs text[first..end) of the segment before breakpoint k to the line buffer
// and the width sums of run r: a copy with the sums the measuring kept where it kept them.
void add_segment_glyphs(tf_ctx *c, const tf_opts *oc, tf_run *r, int *ng, int k, int first,
                        int end)
{
    const pdf_textflow *tf = c->tf;
    const pdf_tf_segsum *s = oc->segkey != 0 ? &tf->fs_fit.segsums[k] : nullptr;
    if (s != nullptr && r->plain && s->key == oc->segkey && first == tf->bps[k - 1].position &&
        end == tf->bps[k].position)
    {
        copy_units(c->buf + *ng, tf->text + first, end - first);
        *ng += end - first;
        r->wsum += s->sum;
        r->wspaces += s->spaces;
        return;
    }
    add_run_glyphs(c, oc, r, ng, tf->text, first, end - first);
}

// The plain words and their spaces that continue run r from breakpoint k on, before the
// line's last breakpoint endbp: copies with the width sums the measuring kept, as the loop of
// output_line adds them. Returns the first breakpoint it leaves to that loop.
int plain_run_words(tf_ctx *c, const tf_opts *oc, tf_run *r, int *ngp, int k, int endbp)
{
    const pdf_textflow *tf = c->tf;
    const pdf_breakpoint *bps = tf->bps;
    const pdf_tf_segsum *segs = tf->fs_fit.segsums;
    const pdc_ushort key = oc->segkey;
    const unsigned space = oc->spacecode;
    if (space >= oc->nglyphs)
        return k;
    const long spw = oc->widths[space];
    const int spk = space == oc->spacegid;
    int ng = *ngp, wspaces = r->wspaces;
    long wsum = r->wsum;
    for (; k < endbp; ++k)
    {
        const pdf_breakpoint *bp = &bps[k];
        const pdf_tf_segsum *sg = &segs[k];
        if ((bp->reason & (PDF_BP_HORTAB | PDF_BP_NEWATTRS)) != 0 || sg->key != key)
            break;
        int first = bps[k - 1].position, n = bp->position - first, ns = bp->numspaces;
        if (ng + n + ns + 1 > c->bufcap)
            grow_buf(c, ng + n + ns + 1);
        pdc_ushort *b = c->buf + ng;
        copy_units(b, tf->text + first, n);
        b[n] = (pdc_ushort)space; // room for one more is kept
        for (int i = 1; i < ns; ++i)
            b[n + i] = (pdc_ushort)space;
        ng += n + ns;
        wsum += sg->sum + ns * spw;
        wspaces += sg->spaces + ns * spk;
    }
    *ngp = ng;
    r->wsum = wsum;
    r->wspaces = wspaces;
    return k;
}

void place_run(tf_ctx *c, const tf_line *ln, tf_run *r, double x, double y)
{
    PDF *p = c->p;
    if (r->g1 <= r->g0)
        return;
    pdf_text_options to;
    run_options(c, ln, r, &to);
    if (pdf_tagged_is_active(p))
        pdf_tagged_check_content(p, pdf_content_text, "pdf_output_textline");
    if (r->shadow >= 0)
    {
        if (c->shadow_bp != r->shadow)
        {
            c->shadow = pdf_parse_shadow_optlist(p, nullptr, c->tf->bps[r->shadow].attrs->shadow);
            c->shadow_bp = r->shadow;
        }
        pdf_shadow *sh = c->shadow;
        if (sh != nullptr)
        {
            // the copy first, in the shadow's looks, under the text
            double sx = x, sy = y;
            pdf_begin_shadow(p, &sx, &sy, sh, &to);
            pdf_set_text_options(p, &to, 0);
            pdf__set_text_pos(p, sx, sy);
            pdf_place_text(p, c->buf, r->g0, r->g1 - 1, PDF_TF_LASTRUN | PDF_TF_SHADOW, &to,
                           nullptr, r->width, 0);
            pdf_end_shadow(p, sh, &to);
        }
    }
    pdf_set_text_options(p, &to, 0);
    pdf__set_text_pos(p, x, y);
    // shaped text is kept in logical order: the run is placed in visual order
    const pdc_ushort *g = c->buf + r->g0;
    int span = 0;
    if (c->tf->shaped != nullptr)
        g = pdf_textflow_visual_run(p, c->tf, c->buf, r->g0, r->g1, r->t0, ln->endpos, r->order,
                                    &to, &span);
    pdf_place_text(p, g, 0, r->g1 - r->g0 - 1, PDF_TF_LASTRUN, &to, nullptr, r->width, 0);
    if (span == 1)
        pdf__end_mc(p);
}

// Draws the leader of breakpoint `bp` from x0 to x1 on the baseline y, in the looks of the
// text options of attribute list `attr`.
void place_leader(tf_ctx *c, int bp, int attr, double x0, double x1, double y)
{
    PDF *p = c->p;
    if (x1 - x0 <= TF_EPS)
        return;
    pdf_fit_options *lf = static_cast<pdf_fit_options *>(
        pdc_calloc_tmp(p->pdc, sizeof(pdf_fit_options), "pdf_textflow leader", nullptr, nullptr));
    pdf_init_fit_options(p, 1, lf);
    lf->kind |= PDF_FIT_TEXTFLOW;
    pdf_parse_leader_optlist(p, lf, c->tf->bps[bp].attrs->leader);
    pdf_leader *ld = lf->leader;
    if (ld == nullptr)
        return;
    pdf_text_options to = opts_of(c, attr)->to;
    to.mask = tf_runmask;
    ld->yposition = pdf_get_textfont_height(p, &to, ld->yposition);
    // one gap, after the text, aligned by the leader's first alignment
    ld->alignment[1] = ld->alignment[0];
    ld->alignment[0] = 0;
    pdf_create_leaders(p, 0, 0, x0, x1, y, &to, lf, 1);
    pdf_cleanup_fit_options(p, lf);
}

void add_shape(tf_ctx *c, const pdc_vector *pts, int n, int polygon);

// Room for `need` more elements in a growing array of the call's temporary memory. Raises
// 1000.
template <typename T> void grow_tmp(tf_ctx *c, T **arr, int *cap, int used, int need)
{
    if (used + need <= *cap)
        return;
    int n = *cap > 0 ? 2 * *cap : 64;
    while (n < used + need)
        n *= 2;
    pdc_core *pdc = c->p->pdc;
    T *a = static_cast<T *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)n, sizeof(T), "textflow"), "pdf_textflow", nullptr, nullptr));
    if (used > 0)
        memcpy(static_cast<void *>(a), *arr, (size_t)used * sizeof(T));
    *arr = a;
    *cap = n;
}

// The pieces of the line's matchboxes: filled, stroked and recorded before its text when
// placing; in every pass a piece of a matchbox with createwrapbox becomes a wrap shape for
// the lines after it.
void mbox_pieces(tf_ctx *c, const pdf_tf_fitpos *start, const tf_line *ln,
                       const tf_run *runs, int nruns, double lx, double y)
{
    PDF *p = c->p;
    const pdf_textflow *tf = c->tf;
    int after = c->decor[ln->split ? ln->endbp - 1 : ln->endbp].mbox;
    for (int i = 0; i < nruns; ++i)
    {
        int n = runs[i].mbox;
        if (n == 0)
            continue;
        int j = i;
        while (j + 1 < nruns && runs[j + 1].mbox == n)
            ++j;
        pdf_mbox *mb = mbox_of(c, n);
        // a piece that goes on from the line before, or on to the next, is open there
        int b = tf->fs_fit.mbbegin[n - 1];
        int leftopen = c->decor[start->bp].mbox == n &&
                       (b != start->bp || start->pos != tf->bps[b].position);
        int rightopen = after == n;
        double h1, h2;
        mbox_heights(c, n, &opts_of(c, runs[i].attr)->to, &h1, &h2);
        pdc_rectangle r = {lx + runs[i].x - runs[i].pre, y - c->ydir * h2,
                           lx + runs[j].x + runs[j].width, y + c->ydir * h1};
        pdf_set_mbox_rect(p, mb, &r,
                          (leftopen ? PDF_MBOX_NOLEFT : 0) | (rightopen ? PDF_MBOX_NORIGHT : 0));
        if (c->place)
        {
            pdf_draw_mbox_rectangle(p, mb,
                                    PDF_MBOX_DRAWALL | (leftopen ? 1 : 0) | (rightopen ? 2 : 0));
            pdf_add_mbox(p, mb, nullptr);
        }
        if (mb->createwrapbox)
        {
            double bottom = c->top - c->ydir * c->fbh;
            pdc_vector q[2] = {{mb->rect.llx - c->left, c->ydir * (mb->rect.lly - bottom)},
                               {mb->rect.urx - c->left, c->ydir * (mb->rect.ury - bottom)}};
            add_shape(c, q, 2, 0);
        }
        i = j;
    }
}

// Records a tab marker at x for the line of baseline y and line spacing h: a line of the box
// height or of the line's; markers of consecutive lines at the same x join.
void add_tabpoint(tf_ctx *c, double x, double y, double h)
{
    if (!c->place || c->fit->showtabs == 0)
        return;
    double top = c->fit->showtabs == 1 ? c->top : y + c->ydir * h;
    double bottom = c->fit->showtabs == 1 ? c->top - c->ydir * c->fbh : y;
    grow_tmp(c, &c->tabpts, &c->tabptcap, c->ntabpts, 2);
    const tf_tabpoint *last = c->ntabpts > 0 ? &c->tabpts[c->ntabpts - 1] : nullptr;
    if (last == nullptr || fabs(last->x - x) > 1e-6 || fabs(last->y - top) > 1e-6)
        c->tabpts[c->ntabpts++] = {x, top, 1};
    c->tabpts[c->ntabpts++] = {x, bottom, 0};
}

// Strokes the tab markers, as a layout artifact in tagged output.
void draw_tabpoints(tf_ctx *c)
{
    PDF *p = c->p;
    if (c->ntabpts == 0)
        return;
    pdc_rectangle r;
    pdc_rect_init_minmax(&r);
    for (int i = 0; i < c->ntabpts; ++i)
    {
        pdc_vector v = {c->tabpts[i].x, c->tabpts[i].y};
        pdc_rect_add_point(&r, &v);
    }
    int art = pdf_tagged_is_active(p) ? pdf_tagged_begin_layout_artifact(p, &r) : -1;
    for (int i = 0; i < c->ntabpts; ++i)
    {
        if (c->tabpts[i].begin)
            pdf__moveto(p, c->tabpts[i].x, c->tabpts[i].y);
        else
            pdf__lineto(p, c->tabpts[i].x, c->tabpts[i].y);
    }
    pdf__stroke(p);
    if (art != -1)
        pdf__end_item(p, art);
}

// The runs of a line with right-to-left text split where their bidi levels change and put
// into visual order, one after the other from the line's start; each run's gap before it
// stays before its first piece. Returns the number of pieces (temporary memory, *out), 0 when
// the runs stand in logical order. Raises 1000.
int visual_runs(tf_ctx *c, const tf_line *ln, const tf_run *runs, int nruns, int ng, tf_run **out)
{
    pdc_core *pdc = c->p->pdc;
    int *rg0 = static_cast<int *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, 3 * (size_t)nruns, sizeof(int), "pdf_textflow runs"),
                       "pdf_textflow runs", nullptr, nullptr));
    int *rt0 = rg0 + nruns;
    int *used = rt0 + nruns;
    for (int i = 0; i < nruns; ++i)
    {
        rg0[i] = runs[i].g0;
        rt0[i] = runs[i].t0;
        used[i] = 0;
    }
    pdf_tf_piece *pc = nullptr;
    int n = pdf_textflow_line_pieces(c->p, c->tf, c->buf, ng, rg0, rt0, nruns, &pc);
    if (n == 0)
        return 0;
    tf_run *v = static_cast<tf_run *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(tf_run), "pdf_textflow runs"),
                       "pdf_textflow runs", nullptr, nullptr));
    double x = runs[0].x;
    for (int k = 0; k < n; ++k)
    {
        int ri = pc[k].run;
        const tf_run *r = &runs[ri];
        if (!used[ri] && ri > 0)
        {
            double gap = r->x - (runs[ri - 1].x + runs[ri - 1].width);
            if (gap > 0)
                x += gap;
        }
        used[ri] = 1;
        v[k] = *r;
        v[k].g0 = pc[k].g0;
        v[k].g1 = pc[k].g1;
        v[k].t0 = pc[k].t0;
        v[k].order = pc[k].rtl ? 2 : 1;
        v[k].pre = 0;
        v[k].x = x;
        v[k].width = run_width(c, ln, &v[k]);
        x += v[k].width;
    }
    *out = v;
    return n;
}

// Lays the decided line out in runs and places them at baseline y; x0 and L describe the
// interval. Updates the pass's extents.
void output_line(tf_ctx *c, const pdf_tf_fitpos *start, tf_line *ln, double x0, double L,
                 double y, tf_pass *ps)
{
    PDF *p = c->p;
    pdf_textflow *tf = c->tf;
    int nb = ln->endbp - start->bp + 1;
    grow_tmp(c, &c->runs, &c->runcap, 0, nb);
    tf_run *runs = c->runs;
    int nruns = 0, ng = 0;
    int attr = start->attr;
    tf_opts *oc = opts_of(c, attr);
    double x = 0;
    tf_tab tab = {};
    int region = -1, ntabs = 0;
    double regstart[64];
    int regbase[64];
    int nreg = 0;
    tf_run *cur = nullptr;
    double pre = 0;
    int leader = -1, nleaders = 0;
    tf_leadergap *leaders = nullptr;
    for (int k = start->bp + 1; k <= ln->endbp; ++k)
    {
        // a run goes on: its plain words in a loop of their own
        if (cur != nullptr && cur->plain && oc->segkey != 0 &&
            !(tab.active && tab.align == 7 && tab.predec < 0))
            k = plain_run_words(c, oc, cur, &ng, k, ln->endbp);
        const pdf_breakpoint *bp = &tf->bps[k];
        int first = k == start->bp + 1 ? start->pos : tf->bps[k - 1].position;
        int end = bp->position;
        int last = k == ln->endbp;
        if (last)
            end = ln->endpos;
        int ns = last ? 0 : bp->numspaces;
        if (last && !ln->split && (ln->reason & reason_mandatory) &&
            (ln->align == 2 || ln->align == 3))
            ns = bp->numspaces;
        if (cur == nullptr)
        {
            cur = &runs[nruns++];
            memset(cur, 0, sizeof *cur);
            cur->attr = attr;
            cur->g0 = cur->g1 = ng;
            cur->t0 = first;
            cur->x = x;
            cur->adjusted = k > ln->adjust_from;
            cur->region = region;
            cur->mbox = c->decor != nullptr ? c->decor[k - 1].mbox : 0;
            cur->shadow = c->decor != nullptr ? c->decor[k - 1].shadow : -1;
            cur->pre = cur->mbox != 0 ? pre : 0;
            cur->plain = oc->widths != nullptr && tf->shaped == nullptr;
            pre = 0;
        }
        grow_buf(c, ng + (end - first) + ns + 1);
        if (tab.active && tab.align == 7 && tab.predec < 0 && end > first)
        {
            double d = decimal_offset(c, oc, first, end);
            if (d >= 0)
                tab.predec = cur->x + run_width(c, ln, cur) - tab.before + d;
        }
        if (end > first)
            add_segment_glyphs(c, oc, cur, &ng, k, first, end);
        if (ns > 0)
            add_run_glyphs(c, oc, cur, &ng, nullptr, oc->spacecode, ns);
        if (last && ln->hyphen && oc->hyphencode != 0)
            add_run_glyphs(c, oc, cur, &ng, nullptr, oc->hyphencode, 1);
        cur->g1 = ng;
        if (last)
            break;
        int reason = reason_of(c, k);
        int newattrs = bp->attrs != nullptr && (reason & PDF_BP_NEWATTRS);
        if (!(reason & PDF_BP_HORTAB) && !newattrs)
            continue;
        // the run ends here
        cur->width = run_width(c, ln, cur);
        x = cur->x + cur->width;
        if (tab.active)
            tab.width = x - tab.before;
        cur = nullptr;
        if (newattrs && bp->attrs->leader != nullptr)
            leader = k;
        if (reason & PDF_BP_HORTAB)
        {
            double abs = eff_width(&tab, x);
            if (tab.active && region >= 0)
                regstart[region] = tab_start(&tab);
            double stop = tab_position(c, oc, ntabs, abs);
            if (oc->o->hortabmethod != 0)
                add_tabpoint(c, c->left + x0 + stop, y, ln->spacing);
            tab.active = 1;
            tab.align = tab_alignment(oc, ntabs);
            tab.stop = stop;
            tab.before = abs;
            tab.width = 0;
            tab.predec = -1;
            ++ntabs;
            if (tab.align == 1 || nreg >= 64)
            {
                tab.active = 0;
                x = stop;
                region = -1;
            }
            else
            {
                region = nreg++;
                regbase[region] = nruns;
                x = abs;
            }
            if (leader >= 0 && c->place)
            {
                // the gap of this tab takes the leader
                if (leaders == nullptr)
                {
                    grow_tmp(c, &c->leaders, &c->leadercap, 0, nb);
                    leaders = c->leaders;
                }
                tf_leadergap *g = &leaders[nleaders++];
                g->bp = leader;
                g->attr = attr;
                g->x0 = abs;
                g->x1 = stop;
                g->region = region;
                leader = -1;
            }
        }
        if (newattrs)
        {
            attr = k;
            oc = opts_of(c, attr);
            pre = mbox_gap(c, k, oc);
            x += pre;
            if (bp->attrs->pair.tf.setmask & (1u << 13))
            {
                const pdf_textflow_options *o = oc->o;
                x += (o->percentmask & (1u << 13)) ? o->space * oc->to.fontsize
                                                   : o->space * c->scale;
            }
            if ((bp->attrs->pair.tf.setmask & (1u << 17)) && !(reason & PDF_BP_HORTAB))
            {
                double li = box_value(c, oc->o, oc->o->leftindent, 17);
                add_tabpoint(c, c->left + x0 + li, y, ln->spacing);
                if (tab.active && region >= 0)
                    regstart[region] = tab_start(&tab);
                double curx = eff_width(&tab, x);
                tab.active = 0;
                region = -1;
                x = li > curx ? li : curx;
            }
        }
    }
    if (cur != nullptr)
    {
        cur->width = run_width(c, ln, cur);
        x = cur->x + cur->width;
        if (tab.active)
            tab.width = x - tab.before;
    }
    if (tab.active && region >= 0)
        regstart[region] = tab_start(&tab);
    // the runs of aligned tab regions move to the region's start
    for (int i = 0; i < nruns; ++i)
    {
        tf_run *r = &runs[i];
        if (r->region >= 0)
            r->x = regstart[r->region] + (r->x - runs[regbase[r->region]].x);
    }
    for (int i = 0; i < nleaders; ++i)
        if (leaders[i].region >= 0)
            leaders[i].x1 = regstart[leaders[i].region];
    // right-to-left text is placed in the line's visual order across its runs; lines with
    // tab stops keep each region's runs where the tabs put them
    tf_run *vis = runs;
    int nvis = nruns;
    if (tf->shaped != nullptr && nruns > 1 && ntabs == 0)
    {
        tf_run *pieces = nullptr;
        int n = visual_runs(c, ln, runs, nruns, ng, &pieces);
        if (n > 0)
        {
            vis = pieces;
            nvis = n;
        }
    }
    double width = nvis > 0 ? vis[nvis - 1].x + vis[nvis - 1].width : 0;
    if (nvis > 0)
    {
        tf_opts *lo = opts_of(c, vis[nvis - 1].attr);
        width = pdf_remove_last_charspacing(width, &lo->to);
    }
    double shift = 0;
    if (ln->align == 2)
        shift = (L - width) * 0.5;
    else if (ln->align == 3)
        shift = L - width;
    if (shift < 0)
        shift = 0;
    double lx = c->left + x0 + shift;
    int clip = ln->clip && c->place;
    if (clip)
    {
        // the band of the line, in the box
        double h = ln->spacing > 0 ? ln->spacing : 1;
        pdf__save(p);
        pdf__rect(p, c->left + x0, c->ydir > 0 ? y - h * 0.5 : y - h, L, h * 1.5);
        pdf__clip(p);
    }
    int placed = 0;
    if (c->decor != nullptr)
        mbox_pieces(c, start, ln, vis, nvis, lx, y);
    if (c->collect)
        add_fittext_char(c, 0x0A);
    if (c->place)
        for (int i = 0; i < nvis; ++i)
            place_run(c, ln, &vis[i], lx + vis[i].x, y);
    // the fitted text and the last font follow the logical order
    for (int i = 0; i < nruns; ++i)
    {
        tf_run *r = &runs[i];
        if (r->g1 <= r->g0)
            continue;
        tf_opts *ro = opts_of(c, r->attr);
        if (c->collect)
            add_fittext(c, r, pdf_get_font(p, ro->to.font), ro);
        placed = 1;
        ps->lastfont = ro->to.font;
        ps->lastfontsize = ro->to.fontsize;
    }
    if (c->place)
    {
        for (int i = 0; i < nleaders; ++i)
            place_leader(c, leaders[i].bp, leaders[i].attr, lx + leaders[i].x0,
                         lx + leaders[i].x1, y);
        // a leader no tab took runs to the end of the line
        if (leader >= 0)
            place_leader(c, leader, attr, lx + width, c->left + x0 + L, y);
    }
    if (clip)
        pdf__restore(p);
    double endx = lx + width;
    ps->endx = endx;
    ps->endy = y;
    if (placed && width > 0)
    {
        double d = width;
        if (d <= ps->minlen)
        {
            ps->minlen = d;
            ps->minliney = y;
        }
        if (d >= ps->maxlen)
        {
            ps->maxlen = d;
            ps->maxliney = y;
        }
        if (lx < ps->leftx)
        {
            ps->leftx = lx;
            ps->lefty = y;
        }
        if (endx > ps->rightx)
        {
            ps->rightx = endx;
            ps->righty = y;
        }
        ps->placed = 1;
    }
}

// ---- wrap shapes --------------------------------------------------------------------------

// A crossing of the band's sweep: the edge of a shape's piece inside the band.
struct tf_xswap
{
    double x;
    int cls;   // 0 the shape spans the band's height, 1 it reaches in partly, 2 it crosses it
    int state; // +1 the piece's left edge, -1 its right edge
    int elem;  // the shape, -1 the band itself
};

void add_xswap(tf_ctx *c, double x0, double x1, int cls, int elem)
{
    grow_tmp(c, &c->xs, &c->xscap, c->nxs, 2);
    c->xs[c->nxs++] = {x0, cls, 1, elem};
    c->xs[c->nxs++] = {x1, cls, -1, elem};
}

// The pieces of a polygon inside the band from bot to top (y up): the outline is walked from
// a point outside the band, with its crossings of the band's edges inserted; each run of
// points inside gives its x extent, a crossing piece when it leaves on the other side.
void polygon_pieces(tf_ctx *c, const tf_shape *s, int elem, double bot, double top)
{
    const double tol = 1e-6;
    int n = s->npoints;
    auto side = [&](double y) { return y > top + tol ? 1 : y < bot - tol ? -1 : 0; };
    int j0 = -1;
    for (int j = 0; j < n && j0 < 0; ++j)
        if (side(s->pts[2 * j + 1]) != 0)
            j0 = j;
    if (j0 < 0)
    {
        // inside the band within the tolerance: its extent
        add_xswap(c, s->llx, s->urx, 1, elem);
        return;
    }
    int prev = side(s->pts[2 * j0 + 1]), inrun = 0, entry = 0;
    double lo = 0, hi = 0;
    auto point = [&](double x, int sd) {
        if (sd == 0)
        {
            if (!inrun)
            {
                inrun = 1;
                entry = prev;
                lo = hi = x;
            }
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
            return;
        }
        if (inrun)
            add_xswap(c, lo, hi, sd == entry ? 1 : 2, elem);
        inrun = 0;
        prev = sd;
    };
    for (int e = 0; e < n; ++e)
    {
        int a = (j0 + e) % n, b = (j0 + e + 1) % n;
        double ax = s->pts[2 * a], ay = s->pts[2 * a + 1];
        double bx = s->pts[2 * b], by = s->pts[2 * b + 1];
        double t[2];
        int nt = 0;
        for (double yl : {top, bot})
            if ((ay - yl) * (by - yl) < 0)
                t[nt++] = (yl - ay) / (by - ay);
        if (nt == 2 && t[0] > t[1])
        {
            double h = t[0];
            t[0] = t[1];
            t[1] = h;
        }
        for (int k = 0; k < nt; ++k)
            point(ax + t[k] * (bx - ax), 0);
        point(bx, side(by));
    }
}

// Free intervals of [a, b] in the band between depths d0 and d1 (from the box's top): the
// edges of the band and of every shape reaching into it, swept by x under the fill rule;
// returns their number (at most `max`).
int line_intervals(tf_ctx *c, double a, double b, double d0, double d1, double mingap,
                   tf_interval *out, int max)
{
    if (b - a <= 0)
        return 0;
    double top = c->fbh - d0, bot = c->fbh - d1;
    if (top <= bot)
    {
        // a band outside the box: no shape reaches it
        if (c->inversefill)
            return 0;
        out[0] = {a, b};
        return 1;
    }
    c->nxs = 0;
    add_xswap(c, a, b, 0, -1);
    for (int i = 0; i < c->nshapes; ++i)
    {
        tf_shape *s = &c->shapes[i];
        s->sign = s->crossings = -1;
        if (!(s->ury > bot && s->lly < top))
            continue;
        if (s->pts == nullptr)
            add_xswap(c, s->llx, s->urx, s->ury >= top && s->lly <= bot ? 0 : 1, i);
        else if (s->ury < top && s->lly > bot)
            add_xswap(c, s->llx, s->urx, 1, i);
        else
            polygon_pieces(c, s, i, bot, top);
    }
    tf_xswap *xs = c->xs;
    std::sort(xs, xs + c->nxs, [](const tf_xswap &u, const tf_xswap &v) { return u.x < v.x; });
    // the inner crossings of each group of four of a shape are skipped under the winding
    // rule (the other half when inverted)
    static const int skiplist[8] = {0, 1, 1, 0, 1, 0, 0, 1};
    int winding = c->fillrule == 0, inv = c->inversefill;
    int dir = winding && inv ? -1 : 1, skipoff = winding && inv ? 4 : 0;
    int S = winding && inv ? -1 : 0;
    int A = !winding && inv ? 1 : 0;
    int P = 0, prevA = 0, prevP = 0, stripsign = inv ? -1 : 1, n = 0;
    double start = a, off = c->wrapoffset;
    for (int k = 0; k < c->nxs; ++k)
    {
        const tf_xswap *r = &xs[k];
        tf_shape *sh = r->elem >= 0 ? &c->shapes[r->elem] : nullptr;
        int cls = r->cls;
        if (cls == 1)
        {
            if (!(winding && inv))
                P += r->state;
        }
        else if (cls == 2 && !winding)
        {
            P += r->state;
            if (r->state == -1)
                A = 1 - A;
        }
        else
        {
            if (cls == 2)
            {
                sh->crossings = sh->crossings + 1 == 4 ? 0 : sh->crossings + 1;
                if (skiplist[sh->crossings + skipoff])
                    continue;
            }
            if (winding)
            {
                int *sg = sh != nullptr ? &sh->sign : &stripsign;
                int sv = *sg;
                *sg = -sv;
                S += sv * dir;
                if (S == 1)
                    A = 1;
                else if (S == 0)
                    A = 0;
                else
                    continue;
            }
            else
            {
                A = 1 - A;
            }
        }
        int isfree = P == 0 && A == 1, wasfree = prevP == 0 && prevA == 1;
        double x = r->x;
        if (isfree && !wasfree)
        {
            start = x > a ? x + off : x;
        }
        else if (wasfree && !isfree)
        {
            double end = x < b ? x - off : x;
            double s0 = start > a ? start : a, e0 = end < b ? end : b;
            if (e0 > s0 + TF_EPS)
            {
                if (n > 0 && s0 <= out[n - 1].x1 + TF_EPS)
                    out[n - 1].x1 = e0;
                else if (e0 - s0 >= mingap && n < max)
                    out[n++] = {s0, e0};
            }
        }
        prevA = A;
        prevP = P;
    }
    return n;
}

double first_distance(tf_ctx *c, tf_opts *oc, double spacing)
{
    double v = c->fit->firstlinedist;
    if (v >= 0)
        return (c->fit->pcmask & PDF_FIT_FIRSTLINEDIST) ? v * oc->to.fontsize : v * c->scale;
    switch ((int)v)
    {
    case PDF_FH_ASCENDER:
        return oc->ascender;
    case PDF_FH_CAPHEIGHT:
        return oc->capheight;
    case PDF_FH_XHEIGHT:
        return oc->xheight;
    default:
        return spacing;
    }
}

double last_distance(tf_ctx *c, tf_opts *oc)
{
    double v = c->fit->lastlinedist;
    if (v >= 0)
        return (c->fit->pcmask & PDF_FIT_LASTLINEDIST) ? v * oc->to.fontsize : v * c->scale;
    return oc->descender;
}

void set_result(tf_ctx *c, tf_pass *ps, int k)
{
    const pdf_breakpoint *bp = &c->tf->bps[k];
    if (k == c->tf->fs_fit.markbreak)
        snprintf(ps->result, sizeof ps->result, "_mark%d", c->fit->returnatmark);
    else if (bp->attrs != nullptr)
        snprintf(ps->result, sizeof ps->result, "%s", bp->attrs->pair.tf.returnstr);
    if (ps->result[0] == 0)
        strcpy(ps->result, "_stop");
}

// 1 when nothing but the end marker follows the position: no text, no forced break.
int rest_is_empty(const pdf_textflow *tf, const pdf_tf_fitpos *pos)
{
    for (int k = pos->bp + 1; k < tf->nbps - 1; ++k)
        if ((tf->bps[k].reason & reason_mandatory) || tf->bps[k].position > pos->pos)
            return 0;
    return 1;
}

// One pass of the line filling from `start`: measures, and with c->place also writes.
void fill_lines(tf_ctx *c, const pdf_tf_fitpos *start, tf_pass *ps)
{
    pdf_textflow *tf = c->tf;
    memset(ps, 0, sizeof *ps);
    ps->end = *start;
    ps->minlen = TF_HUGE;
    ps->maxlen = -TF_HUGE;
    ps->leftx = TF_HUGE;
    ps->rightx = -TF_HUGE;
    ps->endx = c->left;
    ps->endy = c->top;
    ps->lastfont = -1;
    pdf_tf_fitpos pos = *start;
    int nbps = tf->nbps;
    c->nshapes = c->nshapes_fixed;
    if ((!c->keeptrailing && tf->text_len == 0) || pos.bp >= nbps - 1)
    {
        strcpy(ps->result, "_stop");
        return;
    }
    double depth = 0;
    int lines = 0;
    int paradone = 0;
    int maxlines = c->fit->maxlines;
    for (;;)
    {
        if (pos.bp >= nbps - 1)
        {
            set_result(c, ps, nbps - 1);
            break;
        }
        if (pos.pos >= tf->text_len && rest_is_empty(tf, &pos))
        {
            // only the end marker is left: no empty line after the last one
            pos.bp = nbps - 1;
            set_result(c, ps, nbps - 1);
            break;
        }
        if (lines >= maxlines)
        {
            strcpy(ps->result, "_boxfull");
            break;
        }
        tf_opts *so = opts_of(c, pos.attr);
        const pdf_textflow_options *o = so->o;
        double indent = box_value(c, o, o->leftindent, 17);
        if (pos.parastart)
            indent += box_value(c, o, o->parindent, 14);
        if (indent < 0)
            indent = 0;
        double rindent = box_value(c, o, o->rightindent, 18);
        if (lines == c->lastline)
            rindent += c->lastrindent;
        tf_line ln;
        double spacing, dist;
        int ended = 0;
        if (c->nshapes == 0)
        {
            double L = c->fbw - indent - rindent;
            measure_line(c, &pos, L, &ln);
            spacing = ln.spacing + c->vextra;
            dist = lines == 0 ? first_distance(c, so, ln.spacing) : spacing;
            double lastd = last_distance(c, so);
            double need = depth + dist + lastd + ln.mboxadd;
            int nomore = (ln.reason & reason_mandatory) && !ln.split;
            if (ps->lastparalines == 0 && !nomore && o->minlinecount > 1)
                need += (o->minlinecount - 1) * spacing;
            if (!c->nofit && need > c->fbh + TF_EPS)
            {
                strcpy(ps->result, lines == 0 ? "_boxempty" : "_boxfull");
                break;
            }
            if (ln.splitfail)
            {
                // not one glyph has room in the line
                strcpy(ps->result, "_boxempty");
                ps->lines = 0;
                ps->splitfail = 1;
                ps->end = pos;
                return;
            }
            double y = c->top - c->ydir * (depth + dist);
            if (ln.visible || ln.nonempty || !(lines == 0 && o->avoidemptybegin))
            {
                output_line(c, &pos, &ln, indent, L, y, ps);
                depth += dist;
                ps->lastlinedist = lastd;
                if (lines == 0)
                    ps->firstlinedist = dist;
                ps->linespacing = ln.spacing;
                ++lines;
            }
            pos = ln.next;
            ps->split |= ln.split;
        }
        else
        {
            // wrap shapes: the line takes every free interval of its band in turn
            spacing = so->leading + c->vextra;
            dist = lines == 0 ? first_distance(c, so, so->leading) : spacing;
            double lastd = last_distance(c, so);
            if (!c->nofit && depth + dist + lastd > c->fbh + TF_EPS)
            {
                strcpy(ps->result, lines == 0 ? "_boxempty" : "_boxfull");
                break;
            }
            tf_interval iv[64];
            double mingap = c->mingap_pc ? c->mingap * so->to.fontsize : c->mingap;
            // the band of the line: lineheight above and below the baseline, in the box
            double bd = depth + dist, rise = so->to.textrise;
            double h1 = fabs(pdf_get_textfont_height(c->p, &so->to, c->lineheight[0]));
            double h2 = fabs(pdf_get_textfont_height(c->p, &so->to, c->lineheight[1]));
            double d0 = bd - (rise > 0 ? rise : 0) - h1, d1 = bd + (rise < 0 ? -rise : 0) + h2;
            d0 = (d0 > 0 ? d0 : 0) + TF_EPS;
            d1 = (d1 < c->fbh ? d1 : c->fbh) - TF_EPS;
            int niv = line_intervals(c, indent, c->fbw - rindent, d0, d1, mingap, iv, 64);
            double y = c->top - c->ydir * (depth + dist);
            int any = 0;
            for (int i = 0; i < niv && !ended; ++i)
            {
                double L = iv[i].x1 - iv[i].x0;
                measure_line(c, &pos, L, &ln);
                if (ln.splitfail)
                    continue;
                output_line(c, &pos, &ln, iv[i].x0, L, y, ps);
                any = 1;
                pos = ln.next;
                ps->split |= ln.split;
                if ((ln.reason & reason_mandatory) && !ln.split)
                    ended = 1;
                if (pos.bp >= nbps - 1)
                    ended = 1;
            }
            depth += dist;
            ps->lastlinedist = lastd;
            if (lines == 0)
                ps->firstlinedist = dist;
            ps->linespacing = so->leading;
            ++lines;
            if (!any)
            {
                // nothing had room in this band: the text moves down a line, but below the
                // box no shape makes room any more
                if (depth > c->fbh)
                {
                    strcpy(ps->result, ps->placed ? "_boxfull" : "_boxempty");
                    break;
                }
                continue;
            }
            if (!ended)
                continue;
        }
        ps->lines = lines;
        if (!paradone && ln.visible)
            ++ps->firstparalines;
        if (ln.next.parastart)
        {
            paradone = 1;
            ps->lastparalines = 0;
        }
        else
        {
            ++ps->lastparalines;
        }
        int r = ln.split ? 0 : ln.reason;
        if (r & PDF_BP_RETURN)
        {
            set_result(c, ps, ln.endbp);
            if (ln.endbp < nbps - 1 || true)
                break;
        }
        if (r & PDF_BP_NEXTPAGE)
        {
            strcpy(ps->result, "_nextpage");
            break;
        }
    }
    ps->lines = lines;
    ps->depth = depth;
    ps->end = pos;
}

// ---- wrap list ----------------------------------------------------------------------------

constexpr pdc_keyword_entry tf_lineheight_keylist[] = {
    {"none", PDF_FH_BASELINE},       {"baseline", PDF_FH_BASELINE},
    {"textrise", PDF_FH_TEXTRISE},   {"xheight", PDF_FH_XHEIGHT},
    {"descender", PDF_FH_DESCENDER}, {"capheight", PDF_FH_CAPHEIGHT},
    {"ascender", PDF_FH_ASCENDER},   {"fontsize", PDF_FH_FONTSIZE},
    {"leading", PDF_FH_LEADING},     {nullptr, 0}};
constexpr pdc_keyword_entry tf_wrapfillrule_keylist[] = {
    {"default", -1}, {"winding", 0}, {"evenodd", 1}, {nullptr, 0}};
static_assert(pdc_keytable_ok(tf_lineheight_keylist) && pdc_keytable_ok(tf_wrapfillrule_keylist));

constexpr pdc_option_def pdf_wrappath_options[] = {
    PDF_PATH_FIT_OPTION_ROWS,
    {"refpoint", pdc_scalarlist, PDC_OPTF_PERCENT, 2, 2, -1e18, 1e18, nullptr, 0},
    {"refsize", pdc_scalarlist, 0, 1, 1, 1e-6, 1e18, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_wrappath_options));

constexpr pdc_option_def pdf_wrap_options[] = {
    {"offset", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, -1e18, 1e18, nullptr, 0},
    {"lineheight", pdc_scalarlist, 0, 2, 2, 0.0, 1e18, tf_lineheight_keylist, 0},
    {"addfitbox", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"inversefill", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fillrule", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_wrapfillrule_keylist, 0},
    {"beziers", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_CLOSED | PDC_OPTF_BEZIER, 1,
     PDF_TF_MAXSHAPES, -1e18, 1e18, nullptr, 0},
    {"boxes", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_BOX, 1, PDF_TF_MAXSHAPES, -1e18, 1e18,
     nullptr, 0},
    {"circles", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_CIRCLE, 1, PDF_TF_MAXSHAPES, -1e18,
     1e18, nullptr, 0},
    {"polygons", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_CLOSED, 1, PDF_TF_MAXSHAPES, -1e18,
     1e18, nullptr, 0},
    {"paths", pdc_stringlist, 0, 1, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"usematchboxes", pdc_stringlist, 0, 1, PDF_TF_MAXSHAPES, 0.0, 2147483647.0, nullptr, 0},
    {"creatematchboxes", pdc_stringlist, 0, 1, PDF_TF_MAXSHAPES, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_wrap_options));

// A point of the box before the orientation in the oriented text's box: the text's origin
// is corner orientate/90 of the box, turned by the orientation.
pdc_vector orient_point(const tf_ctx *c, pdc_vector r)
{
    int k = c->orientate / 90;
    if (k == 0)
        return r;
    const double cx[4] = {0, c->w0, c->w0, 0}, cy[4] = {0, 0, c->h0, c->h0};
    double dx = r.x - cx[k], dy = r.y - cy[k];
    const int cs[4] = {1, 0, -1, 0}, sn[4] = {0, 1, 0, -1};
    return {cs[k] * dx + sn[k] * dy, -sn[k] * dx + cs[k] * dy};
}

void add_shape(tf_ctx *c, const pdc_vector *pts, int n, int polygon)
{
    PDF *p = c->p;
    grow_tmp(c, &c->shapes, &c->shapecap, c->nshapes, 1);
    tf_shape *s = &c->shapes[c->nshapes++];
    memset(s, 0, sizeof *s);
    s->llx = s->lly = TF_HUGE;
    s->urx = s->ury = -TF_HUGE;
    for (int i = 0; i < n; ++i)
    {
        s->llx = pts[i].x < s->llx ? pts[i].x : s->llx;
        s->urx = pts[i].x > s->urx ? pts[i].x : s->urx;
        s->lly = pts[i].y < s->lly ? pts[i].y : s->lly;
        s->ury = pts[i].y > s->ury ? pts[i].y : s->ury;
    }
    if (polygon)
    {
        s->npoints = n;
        s->pts = static_cast<double *>(
            pdc_malloc_tmp(p->pdc, pdc_mul_size(p->pdc, (size_t)n, 2 * sizeof(double), "textflow"),
                           "pdf_textflow wrap", nullptr, nullptr));
        for (int i = 0; i < n; ++i)
        {
            s->pts[2 * i] = pts[i].x;
            s->pts[2 * i + 1] = pts[i].y;
        }
    }
}

// Box-relative coordinates (x right, y up from the box's bottom edge) of a point given in the
// fit's coordinates or, with percent marks, in fractions of the box.
pdc_vector wrap_point(const tf_ctx *c, pdc_option_result *res, int mark, pdc_vector v,
                      double ox, double oy)
{
    pdc_vector r;
    r.x = pdc_is_lastopt_percent(res, mark) ? v.x * c->w0 : v.x - ox;
    r.y = pdc_is_lastopt_percent(res, mark + 1) ? v.y * c->h0 : c->ydir * (v.y - oy);
    return orient_point(c, r);
}

// The tolerance of flattening curves: finer for small text and under fitmethod auto.
double wrap_tolerance(const tf_ctx *c)
{
    double size = c->tf->initopts.to.fontsize;
    double t = c->fit->fontscale * (size > 0 ? size : 12);
    if (c->fit->fitmethod == 5)
        t = 0.1 * t < 1.0 ? 0.1 * t : 1.0;
    return t > 1e-3 ? t : 1e-3;
}

// Closed Bezier outlines: the outline starts at its last point, each three points make a
// segment (two control points and the end point), flattened into a polygon.
void add_bezier_shapes(tf_ctx *c, pdc_option_result *res, double ox, double oy)
{
    pdc_core *pdc = c->p->pdc;
    pdc_polyline *pl = nullptr;
    int n = pdc_get_optvalues("beziers", res, nullptr, &pl);
    double t = wrap_tolerance(c);
    int mark = 0;
    for (int i = 0; i < n; ++i)
    {
        int np = pl[i].np, nseg = np / 3;
        pdc_vector *v = static_cast<pdc_vector *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)np, sizeof(pdc_vector), "textflow"), "pdf_textflow wrap",
            nullptr, nullptr));
        for (int j = 0; j < np; ++j)
            v[j] = wrap_point(c, res, mark + 2 * j, pl[i].p[j], ox, oy);
        mark += 2 * np;
        // the steps of every segment, bounded so that one outline stays a modest polygon
        int total = 1;
        for (int k = 0; k < nseg; ++k)
        {
            const pdc_vector *P0 = k == 0 ? &v[np - 1] : &v[3 * k - 1];
            total += pdc_get_curve_steps(P0, &v[3 * k + 2], t) - 1;
        }
        double cut = total > 65536 ? 65536.0 / total : 1.0;
        pdc_vector *out = static_cast<pdc_vector *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)total + 1, sizeof(pdc_vector), "textflow"),
            "pdf_textflow wrap", nullptr, nullptr));
        int m = 0;
        out[m++] = v[np - 1];
        for (int k = 0; k < nseg; ++k)
        {
            const pdc_vector *P0 = k == 0 ? &v[np - 1] : &v[3 * k - 1];
            int steps = (int)(pdc_get_curve_steps(P0, &v[3 * k + 2], t) * cut);
            steps = steps < 3 ? 3 : steps;
            if (m + steps - 1 > total + 1)
                steps = total + 2 - m;
            if (steps < 2)
                break;
            // the first point of each segment is the end of the one before
            pdc_bezier_to_polyline(P0, &v[3 * k], &v[3 * k + 1], &v[3 * k + 2], steps, out + m - 1);
            m += steps - 1;
        }
        add_shape(c, out, m, 1);
    }
}

// The subpaths of a path placed at (x, y) with the options of pr, flattened with tolerance t
// into *list (temporary memory); their number. Raises the placement errors and 2207.
int flatten_wrap_path(PDF *p, int handle, double x, double y, pdc_option_result *pr, double t,
                      pdc_polyline **list)
{
    pdc_core *pdc = p->pdc;
    pdf_path_options opts;
    pdf_path *volatile placed = nullptr;
    volatile int npl = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_path *path = pdf_fit_path(p, handle, x, y, pr, &opts, 0, &placed);
        npl = pdf_path2polylines(path, list, nullptr, t);
    }
    pdf_cleanup_path_drawing(placed);
    pdf_release_path_copy(placed);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return 0;
    }
    return npl;
}

// The subpaths of path objects placed at their refpoints (percentages of the box), each
// flattened into a polygon. Raises 1428 without path, 2207 beyond 1024 subpaths and the path
// placement errors.
void add_path_shapes(tf_ctx *c, pdc_option_result *res, double ox, double oy)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    char **lists = nullptr;
    int n = pdc_get_optvalues("paths", res, nullptr, &lists);
    double t = wrap_tolerance(c) / 2;
    for (int i = 0; i < n; ++i)
    {
        pdc_option_result *pr = pdc_parse_optionlist(pdc, lists[i], pdf_wrappath_options, pdc_true);
        int handle = -1;
        pdc_get_optvalues("path", pr, &handle, nullptr);
        double rp[2] = {0, 0};
        double dx = 0, dy = 0;
        if (pdc_get_optvalues("refpoint", pr, rp, nullptr))
        {
            // the placement takes the values as they stand: the path moves by what the
            // percentages add
            double x = pdc_is_lastopt_percent(pr, 0) ? ox + rp[0] * c->w0 : rp[0];
            double y = pdc_is_lastopt_percent(pr, 1) ? oy + c->ydir * rp[1] * c->h0 : rp[1];
            dx = x - rp[0];
            dy = y - rp[1];
        }
        // a reference size given once stays the tolerance of the lists after it
        double refsize = 0;
        if (pdc_get_optvalues("refsize", pr, &refsize, nullptr))
            t = refsize;
        pdc_polyline *list = nullptr;
        int npl = flatten_wrap_path(p, handle, ox, oy, pr, t, &list);
        for (int k = 0; k < npl; ++k)
        {
            int np = list[k].np;
            if (np < 2)
                continue;
            pdc_vector *v = static_cast<pdc_vector *>(pdc_malloc_tmp(
                pdc, pdc_mul_size(pdc, (size_t)np, sizeof(pdc_vector), "textflow"),
                "pdf_textflow wrap", nullptr, nullptr));
            for (int j = 0; j < np; ++j)
                v[j] = orient_point(
                    c, {list[k].p[j].x + dx - ox, c->ydir * (list[k].p[j].y + dy - oy)});
            add_shape(c, v, np, 1);
        }
    }
}

// One matchbox per list of creatematchboxes on the box of the same position, drawn and
// recorded unless the fit is blind.
void create_wrap_mboxes(tf_ctx *c, pdc_option_result *res, double ox, double oy)
{
    PDF *p = c->p;
    char **lists = nullptr;
    pdc_polyline *pl = nullptr;
    int nl = pdc_get_optvalues("creatematchboxes", res, nullptr, &lists);
    int nb = pdc_get_optvalues("boxes", res, nullptr, &pl);
    for (int i = 0; i < nl && i < nb; ++i)
    {
        if (lists[i][0] == 0)
            continue;
        pdf_mbox *mb = pdf_parse_mbox_optlist(p, lists[i]);
        if (!c->fit->blind)
        {
            // the box in the coordinates of the fit call
            double v[4];
            for (int j = 0; j < 2; ++j)
            {
                int mark = 4 * i + 2 * j;
                pdc_vector q = pl[i].p[j];
                v[2 * j] = pdc_is_lastopt_percent(res, mark) ? ox + q.x * c->w0 : q.x;
                v[2 * j + 1] =
                    pdc_is_lastopt_percent(res, mark + 1) ? oy + c->ydir * q.y * c->h0 : q.y;
            }
            pdc_rectangle r = {v[0] < v[2] ? v[0] : v[2], v[1] < v[3] ? v[1] : v[3],
                               v[0] < v[2] ? v[2] : v[0], v[1] < v[3] ? v[3] : v[1]};
            pdf_set_mbox_rect(p, mb, &r, 0);
            pdf_draw_mbox_rectangle(p, mb, PDF_MBOX_DRAWALL);
            pdf_add_mbox(p, mb, nullptr);
        }
        pdf_delete_mbox(p, mb);
    }
}

void parse_wrap(tf_ctx *c, const char *optlist, double ox, double oy)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_wrap_options, pdc_true);
    if (res == nullptr)
        return;
    double offset = 0;
    if (pdc_get_optvalues("offset", res, &offset, nullptr) && pdc_is_lastopt_percent(res, 0))
        offset *= c->fbw;
    // the distance is kept at the edges of the free intervals
    c->wrapoffset = offset;
    offset = 0;
    pdc_get_optvalues("lineheight", res, c->lineheight, nullptr);
    pdc_bool inv = pdc_false;
    if (pdc_get_optvalues("inversefill", res, &inv, nullptr))
        c->inversefill = inv ? 1 : 0;
    int rule = -1;
    if (pdc_get_optvalues("fillrule", res, &rule, nullptr))
        c->fillrule = rule == 0 ? 0 : 1;
    pdc_vector *tmp = static_cast<pdc_vector *>(pdc_malloc_tmp(
        pdc, PDF_TF_MAXCIRCLEPOINTS * sizeof(pdc_vector), "pdf_textflow wrap", nullptr, nullptr));
    for (const char *name : {"boxes", "polygons", "circles"})
    {
        pdc_polyline *pl = nullptr;
        int n = pdc_get_optvalues(name, res, nullptr, &pl);
        int mark = 0;
        for (int i = 0; i < n; ++i)
        {
            int np = pl[i].np;
            if (name[0] == 'b')
            {
                pdc_vector a = wrap_point(c, res, mark, pl[i].p[0], ox, oy);
                pdc_vector b = wrap_point(c, res, mark + 2, pl[i].p[1], ox, oy);
                pdc_vector q[2] = {{a.x - offset, a.y - offset}, {b.x + offset, b.y + offset}};
                if (a.x > b.x)
                {
                    q[0].x = b.x - offset;
                    q[1].x = a.x + offset;
                }
                if (a.y > b.y)
                {
                    q[0].y = b.y - offset;
                    q[1].y = a.y + offset;
                }
                add_shape(c, q, 2, 0);
            }
            else if (name[0] == 'p')
            {
                pdc_vector *v = static_cast<pdc_vector *>(pdc_malloc_tmp(
                    pdc, (size_t)np * sizeof(pdc_vector), "pdf_textflow wrap", nullptr, nullptr));
                for (int j = 0; j < np; ++j)
                    v[j] = wrap_point(c, res, mark + 2 * j, pl[i].p[j], ox, oy);
                add_shape(c, v, np, 1);
            }
            else
            {
                // a circle becomes a polygon of fixed resolution
                pdc_vector m0 = wrap_point(c, res, mark, pl[i].p[0], ox, oy);
                pdc_vector m1 = wrap_point(c, res, mark + 2, pl[i].p[1], ox, oy);
                double r = hypot(m1.x - m0.x, m1.y - m0.y) + offset;
                for (int j = 0; j < PDF_TF_MAXCIRCLEPOINTS; ++j)
                {
                    double a = 2 * M_PI * j / PDF_TF_MAXCIRCLEPOINTS;
                    tmp[j] = {m0.x + r * cos(a), m0.y + r * sin(a)};
                }
                add_shape(c, tmp, PDF_TF_MAXCIRCLEPOINTS, 1);
            }
            mark += 2 * np;
        }
    }
    create_wrap_mboxes(c, res, ox, oy);
    add_bezier_shapes(c, res, ox, oy);
    add_path_shapes(c, res, ox, oy);
    char **names = nullptr;
    int nn = pdc_get_optvalues("usematchboxes", res, nullptr, &names);
    for (int i = 0; i < nn; ++i)
    {
        int firstn = 1, lastn = 1;
        char *name = pdf_parse_mbox_names(p, "usematchboxes", names[i], &firstn, &lastn);
        int count = 0;
        pdf_find_mboxes(p, nullptr, name, 0, &count);
        if (lastn > count)
            lastn = count;
        for (int k = firstn; k <= lastn; ++k)
        {
            pdf_mbox *mb = pdf_find_mboxes(p, nullptr, name, k, nullptr);
            if (mb == nullptr)
                continue;
            pdc_vector pts[5];
            pdf_mbox_transform(p, mb, pts);
            pdc_vector q[4];
            for (int j = 0; j < 4; ++j)
                q[j] = orient_point(c, {pts[j].x - ox, c->ydir * (pts[j].y - oy)});
            add_shape(c, q, 4, 0);
        }
    }
}

} // namespace

// ---- fit state ----------------------------------------------------------------------------

void pdf_init_textflow_fit(pdf_textflow *tf)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    memset(fs, 0, sizeof *fs);
    fs->next.attr = -1;
    for (pdf_tf_fitpos &s : fs->starts)
        s = fs->next;
    fs->markbreak = -1;
    fs->emptypos = -1;
    fs->fontscale = 1.0;
    fs->lastfont = -1;
    pdc_identity_matrix(&fs->matrix);
    fs->minlinelength = fs->leftlinex = TF_HUGE;
    fs->maxlinelength = fs->rightlinex = -TF_HUGE;
}

pdf_textflow_place pdf_get_textflow_laststart(PDF *p, int handle)
{
    const pdf_tf_fitpos &s = pdf_get_textflow(p, handle)->fs_fit.starts[2];
    return {s.bp, s.pos, s.attr, s.parastart};
}

void pdf_set_textflow_next(PDF *p, int handle, const pdf_textflow_place *place)
{
    pdf_tf_fitstate *fs = &pdf_get_textflow(p, handle)->fs_fit;
    fs->next = {place->bp, place->pos, place->attr, place->parastart};
}

void pdf_cleanup_textflow_fit(PDF *p, pdf_textflow *tf)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    pdc_free(p->pdc, fs->fittext);
    fs->fittext = nullptr;
    pdc_free(p->pdc, fs->decor);
    fs->decor = nullptr;
    pdc_free(p->pdc, fs->mbbegin);
    fs->mbbegin = nullptr;
    pdc_free(p->pdc, fs->segsums);
    fs->segsums = nullptr;
    for (pdf_tf_plainfont &f : fs->plainfonts)
        free_plainfont(p, &f);
}

// Which matchbox is open and which shadow applies after each breakpoint, made once: the
// text is closed by the first fit. Raises 1000.
static void build_textflow_decor(PDF *p, pdf_textflow *tf)
{
    pdf_tf_fitstate *fs = &tf->fs_fit;
    fs->decor_done = 1;
    int nmb = 0, any = 0;
    for (int k = 0; k < tf->nbps; ++k)
    {
        const pdf_tf_attrlist *al = tf->bps[k].attrs;
        if (al == nullptr || !(tf->bps[k].reason & PDF_BP_NEWATTRS))
            continue;
        nmb += al->pair.tf.matchbox == 1;
        any |= al->pair.tf.matchbox == 1 || al->shadow != nullptr;
    }
    if (!any)
        return;
    fs->decor = static_cast<pdf_tf_bpdecor *>(pdc_malloc(
        p->pdc, pdc_mul_size(p->pdc, (size_t)tf->nbps, sizeof(pdf_tf_bpdecor), "textflow"),
        "textflow decorations"));
    if (nmb > 0)
        fs->mbbegin = static_cast<int *>(pdc_malloc(
            p->pdc, pdc_mul_size(p->pdc, (size_t)nmb, sizeof(int), "textflow"),
            "textflow matchboxes"));
    fs->nmboxes = nmb;
    pdf_tf_bpdecor d = {0, -1};
    int n = 0;
    for (int k = 0; k < tf->nbps; ++k)
    {
        const pdf_tf_attrlist *al = tf->bps[k].attrs;
        if (al != nullptr && (tf->bps[k].reason & PDF_BP_NEWATTRS))
        {
            if (al->pair.tf.matchbox == 1)
            {
                fs->mbbegin[n] = k;
                d.mbox = ++n;
            }
            else if (al->pair.tf.matchbox == 2)
            {
                d.mbox = 0;
            }
            if (al->shadow != nullptr)
                d.shadow = k;
        }
        fs->decor[k] = d;
    }
}

// ---- the fit ------------------------------------------------------------------------------

namespace
{

pdf_tf_fitpos text_start(const pdf_textflow *tf)
{
    pdf_tf_fitpos s = {0, 0, -1, 1};
    if (tf->nbps > 0 && tf->bps[0].attrs != nullptr && (tf->bps[0].reason & PDF_BP_NEWATTRS))
        s.attr = 0;
    return s;
}

// The matchbox of createlastindent in the room the indent left after the text's end: its
// boxwidth wide, or the indent's.
void place_lastindent_mbox(tf_ctx *c, const char *optlist, const tf_pass *ps,
                           const pdc_matrix *C)
{
    PDF *p = c->p;
    pdf_mbox *mb = pdf_parse_mbox_optlist(p, optlist);
    pdf_text_options to = opts_of(c, ps->end.attr)->to;
    if (ps->lastfont >= 0)
    {
        to.font = ps->lastfont;
        to.fontsize = ps->lastfontsize;
    }
    double a1, a2, w = 0;
    mbox_extents(p, mb, &to, &a1, &a2);
    if (pdf_get_mbox_value(p, mb, &w))
        w *= a1 + a2;
    if (!(w > 0))
        w = c->lastrindent;
    pdc_rectangle r = {ps->endx, ps->endy - c->ydir * a2, ps->endx + w, ps->endy + c->ydir * a1};
    pdf_set_mbox_rect(p, mb, &r, 0);
    if (c->fit->blind)
    {
        pdf_add_mbox(p, mb, C);
    }
    else
    {
        pdf_draw_mbox_rectangle(p, mb, PDF_MBOX_DRAWALL);
        pdf_add_mbox(p, mb, nullptr);
    }
    pdf_delete_mbox(p, mb);
}

int pass_fits(const tf_pass *ps, const pdf_fit_options *fit)
{
    if (strcmp(ps->result, "_boxfull") == 0 || strcmp(ps->result, "_boxempty") == 0)
        return 0;
    return !(fit->avoidwordsplitting && ps->split);
}

void run_pass(tf_ctx *c, const pdf_tf_fitpos *start, double scale, tf_pass *ps)
{
    c->scale = scale;
    fill_lines(c, start, ps);
}

} // namespace

static const char *fit_textflow(PDF *p, pdf_textflow *tf, pdf_fit_options *fit, double llx,
                                double lly, double urx, double ury, const char *wrap,
                                const tf_extra *xc)
{
    pdc_core *pdc = p->pdc;
    pdf_tf_fitstate *fs = &tf->fs_fit;
    fs->lastresult[0] = 0;
    if (fit->fitmethod != 0 && fabs(urx - llx) < TF_EPS && fabs(ury - lly) < TF_EPS)
    {
        strcpy(fs->lastresult, tf->text_len == 0 ? "_stop" : "_boxempty");
        return fs->lastresult;
    }
    double ydir = pdf_get_ydirection(p);
    tf_ctx *c = static_cast<tf_ctx *>(
        pdc_calloc_tmp(pdc, sizeof(tf_ctx), "pdf__fit_textflow", nullptr, nullptr));
    c->p = p;
    c->tf = tf;
    c->fit = fit;
    c->ydir = ydir;
    c->nofit = fit->fitmethod == 0;
    c->keeptrailing = fit->keeptrailingwhitespace;
    c->ucache_font = -1;
    c->decor = fs->decor;
    ++fs->calls;
    c->shadow_bp = -1;
    c->xc = xc->nfill + xc->nstroke > 0 ? xc : nullptr;
    c->lastline = -1;
    c->lineheight[0] = PDF_FH_ASCENDER;
    c->lineheight[1] = PDF_FH_DESCENDER;
    c->fillrule = 1;
    if (fs->nmboxes > 0)
        c->mboxes = static_cast<pdf_mbox **>(pdc_calloc_tmp(
            pdc, (size_t)fs->nmboxes * sizeof(pdf_mbox *), "pdf__fit_textflow", nullptr, nullptr));
    double x0 = llx < urx ? llx : urx;
    double w = fabs(urx - llx), h = fabs(ury - lly);
    double ybot = ydir > 0 ? (lly < ury ? lly : ury) : (lly > ury ? lly : ury);
    c->fbw = w;
    c->fbh = h;
    c->left = x0;
    c->top = ybot + ydir * h;
    c->minsize = (fit->pcmask & PDF_FIT_MINFONTSIZE) ? fit->minfontsize * h : fit->minfontsize;

    // placement matrix: rotation about the lower left corner, then the orientation
    pdc_matrix M;
    pdc_identity_matrix(&M);
    int moved = 0;
    if (fabs(fit->rotate) > 1e-6 || fit->orientate != 0)
    {
        pdc_matrix T, R, X;
        pdc_translation_matrix(x0, ybot, &T);
        pdc_rotation_matrix(ydir * fit->rotate, &R);
        pdc_multiply_matrix3(&X, &R, &T);
        M = X;
        int k = fit->orientate / 90;
        if (k != 0)
        {
            double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
            pdc_translation_matrix(cx[k], ydir * cy[k], &T);
            pdc_rotation_matrix(ydir * fit->orientate, &R);
            pdc_multiply_matrix3(&X, &R, &T);
            pdc_matrix Y;
            pdc_multiply_matrix3(&Y, &X, &M);
            M = Y;
            if (k % 2)
            {
                c->fbw = h;
                c->fbh = w;
            }
        }
        c->left = 0;
        c->top = ydir * c->fbh;
        moved = 1;
    }
    if (wrap != nullptr)
    {
        // shapes are given in the fit's coordinates; lines work relative to the box
        c->orientate = fit->orientate;
        c->w0 = w;
        c->h0 = h;
        parse_wrap(c, wrap, x0, ybot);
        c->nshapes_fixed = c->nshapes;
    }

    pdf_tf_fitpos start;
    if (fs->fits == 0)
        fs->starts[0] = fs->starts[1] = fs->starts[2] = fs->next = text_start(tf);
    switch (fit->rewind)
    {
    case 1:
        start = fs->starts[0];
        break;
    case -1:
        start = fs->starts[2];
        break;
    case -2:
        start = fs->starts[1];
        break;
    default:
        start = fs->next;
        break;
    }
    // the return of the previous fit's mark is passed now
    fs->markbreak = -1;
    if (fit->mask & PDF_FIT_RETURNATMARK)
    {
        for (int i = start.bp + 1; i < tf->nbps; ++i)
        {
            const pdf_breakpoint *bp = &tf->bps[i];
            if (bp->attrs != nullptr && (bp->reason & PDF_BP_NEWATTRS) &&
                (bp->attrs->pair.tf.setmask & (1u << 24)) &&
                bp->attrs->pair.tf.mark == fit->returnatmark)
            {
                if (!(bp->reason & PDF_BP_RETURN))
                    fs->markbreak = i;
                break;
            }
        }
    }
    c->forceglyph = fs->emptypos >= 0 && fs->emptypos == start.pos;

    // measuring passes
    double scale = fit->fontscale;
    tf_pass *ps = static_cast<tf_pass *>(
        pdc_calloc_tmp(pdc, sizeof(tf_pass), "pdf__fit_textflow", nullptr, nullptr));
    if (fit->fitmethod == 5)
    {
        run_pass(c, &start, scale, ps);
        if (!pass_fits(ps, fit))
        {
            double lo = 0, hi = scale;
            for (int i = 0; i < TF_MAXPASSES && hi - lo > 1e-4 * hi; ++i)
            {
                double mid = (lo + hi) * 0.5;
                run_pass(c, &start, mid, ps);
                if (pass_fits(ps, fit))
                    lo = mid;
                else
                    hi = mid;
            }
            scale = lo > 0 ? lo : hi;
        }
    }
    if (fit->verticalalign != 8)
    {
        run_pass(c, &start, scale, ps);
        double used = ps->depth + ps->lastlinedist;
        double free = c->fbh - used;
        if (ps->lines > 0 && free > TF_EPS)
        {
            if (fit->verticalalign == 2)
                c->top -= ydir * free * 0.5;
            else if (fit->verticalalign == 9)
                c->top -= ydir * free;
            else if (fit->verticalalign == 4 && ps->lines > 1)
            {
                double extra = (free - TF_EPS) / (ps->lines - 1);
                double limit = (fit->linespreadlimit - 1) * ps->linespacing;
                if (extra > limit)
                    extra = limit > 0 ? limit : 0;
                int lines = ps->lines;
                c->vextra = extra;
                run_pass(c, &start, scale, ps);
                if (ps->lines != lines)
                    c->vextra = 0;
            }
        }
    }

    // the line that takes createlastindent's indent, as a measuring pass finds it
    if (fit->lastrightindent > 0)
    {
        c->lastrindent = (fit->pcmask & PDF_FIT_LASTRIGHTINDENT) ? fit->lastrightindent * c->fbw
                                                                 : fit->lastrightindent;
        run_pass(c, &start, scale, ps);
        c->lastline = ps->lines - 1;
    }

    // final pass
    int blind = fit->blind;
    c->place = !blind;
    c->collect = 1;
    fs->fittext_len = 0;
    if (!fit->createfittext)
    {
        pdc_free(pdc, fs->fittext);
        fs->fittext = nullptr;
        fs->fittext_cap = 0;
    }
    if (!blind)
    {
        pdf__save(p);
        if (moved)
            pdf_concat_raw(p, &M);
        if (fit->gstate >= 0)
            pdf__set_gstate(p, fit->gstate);
        if (fit->showborder)
        {
            pdf__rect(p, c->left, ydir > 0 ? c->top - c->fbh : c->top, c->fbw, c->fbh);
            for (int i = 0; i < c->nshapes; ++i)
            {
                const tf_shape *s = &c->shapes[i];
                double bx = c->left, by = c->top - ydir * c->fbh;
                if (s->pts == nullptr)
                {
                    pdf__rect(p, bx + s->llx, by + ydir * s->lly, s->urx - s->llx,
                              s->ury - s->lly);
                }
                else
                {
                    for (int j = 0; j < s->npoints; ++j)
                    {
                        double px = bx + s->pts[2 * j], py = by + ydir * s->pts[2 * j + 1];
                        if (j == 0)
                            pdf__moveto(p, px, py);
                        else
                            pdf__lineto(p, px, py);
                    }
                    pdf__lineto(p, bx + s->pts[0], by + ydir * s->pts[1]);
                }
            }
            pdf__stroke(p);
        }
    }
    if (!blind)
        pdf_mark_varmap_boxes(p);
    // the structure item of the placed text holds everything the final pass writes
    int item = -1;
    if (!blind && fit->tag != nullptr && pdf_tagged_is_active(p))
        item = pdf__begin_item(p, "", fit->tag);
    run_pass(c, &start, scale, ps);
    if (ps->splitfail && !c->forceglyph)
        fs->emptypos = start.pos;
    else
        fs->emptypos = -1;
    pdc_matrix C = *pdf_current_ctm(p);
    if (blind && moved)
    {
        pdc_matrix X;
        pdc_multiply_matrix3(&X, &M, &C);
        C = X;
    }
    // the box of the placed text
    double tb[4];
    if (ps->leftx != TF_HUGE && ps->rightx != -TF_HUGE)
    {
        tb[0] = ps->leftx;
        tb[2] = ps->rightx;
        tb[3] = c->top;
        tb[1] = c->top - ydir * (ps->depth + ps->lastlinedist);
        if (ydir < 0)
        {
            double t = tb[1];
            tb[1] = tb[3];
            tb[3] = t;
        }
    }
    else
    {
        tb[0] = tb[2] = c->left;
        tb[1] = tb[3] = c->top;
    }
    if (fit->matchbox != nullptr && ps->placed)
    {
        pdc_rectangle r = {tb[0], tb[1], tb[2], tb[3]};
        pdf_place_textline_mbox(p, fit->matchbox, &r, blind, blind ? &C : nullptr);
    }
    if (ps->placed && xc->lastindent_mbox != nullptr)
        place_lastindent_mbox(c, xc->lastindent_mbox, ps, &C);
    if (!blind)
        draw_tabpoints(c);
    pdc_vector end = pdc_transform_xy(&C, ps->endx, ps->endy);
    if (item != -1)
    {
        pdc_rectangle r = {tb[0], tb[1], tb[2], tb[3]};
        pdf_tagged_update_item_bbox(p, &r, nullptr);
    }
    if (!blind)
        pdf__restore(p);
    if (item != -1)
        pdf__end_item(p, item);
    if (!blind && ps->placed)
        pdf_create_varmap_contents(p);

    // commit
    if (fit->rewind != -1)
    {
        fs->starts[1] = fs->starts[2];
        fs->starts[2] = start;
    }
    ++fs->fits;
    fs->next = ps->end;
    snprintf(fs->lastresult, sizeof fs->lastresult, "%s", ps->result);
    fs->matrix = C;
    memcpy(fs->fitbox, tb, sizeof tb);
    fs->curx = end.x;
    fs->cury = end.y;
    fs->minlinelength = ps->minlen;
    fs->minliney = ps->minliney;
    fs->maxlinelength = ps->maxlen;
    fs->maxliney = ps->maxliney;
    fs->leftlinex = ps->leftx;
    fs->leftliney = ps->lefty;
    fs->rightlinex = ps->rightx;
    fs->rightliney = ps->righty;
    fs->boxlinecount = strcmp(ps->result, "_boxempty") == 0 ? 0 : ps->lines;
    fs->firstparalinecount = ps->firstparalines;
    fs->lastparalinecount = ps->lastparalines;
    fs->firstlinedist = ps->firstlinedist;
    fs->lastlinedist = ps->lastlinedist;
    fs->linespacing = ps->linespacing;
    fs->hadtosplit = ps->split;
    if (ps->lastfont >= 0)
    {
        fs->lastfont = ps->lastfont;
        fs->lastfontsize = ps->lastfontsize;
    }
    fs->fontscale = scale;
    const pdf_tf_pair *pair = pair_of(tf, ps->end.attr);
    fs->lastmark = pair->tf.mark;
    if (!blind)
    {
        pdc_matrix inv;
        pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
        pdc_vector P = pdc_transform_xy(&inv, end.x, end.y);
        pdf__set_text_pos(p, P.x, P.y);
    }
    return fs->lastresult;
}

// Reads the fit option list into the record (textflow defaults first); the wrap list is
// returned as a string of the parse result, or null. Raises the option errors.
// Places the text along a diagonal of the box: a blind fit without limits measures the
// text's box, whose proportions give the rectangle along the diagonal and its angle; the
// fit into that rectangle places the same text again.
static const char *fit_stamp(PDF *p, pdf_textflow *tf, pdf_fit_options *fit, double llx,
                             double lly, double urx, double ury, const char *wrap,
                             const tf_extra *xc)
{
    double d = pdf_get_ydirection(p);
    double W = urx - llx, H = fabs(ury - lly);
    int blind = fit->blind, method = fit->fitmethod, valign = fit->verticalalign;
    double rotate = fit->rotate;
    fit->blind = 1;
    fit->verticalalign = 8;
    fit->fitmethod = 0;
    fit->rotate = 0;
    fit_textflow(p, tf, fit, 0, 0, 10 * W, 10 * d * H, nullptr, xc);
    const double *tb = tf->fs_fit.fitbox;
    double w = tb[2] - tb[0], h = fabs(tb[3] - tb[1]);
    double box[4] = {llx, lly, urx, ury};
    if (w > TF_EPS && h > TF_EPS && W > TF_EPS && H > TF_EPS)
    {
        double r = w / h, a, b, c, e;
        if (r <= W / H + 1e-6)
        {
            a = W, b = H, c = 0, e = H;
        }
        else if (r <= H / W + 1e-6)
        {
            a = H, b = W, c = W, e = 0;
        }
        else
        {
            c = (r * H - W) / (r * r - 1);
            e = (r * W - H) / (r * r - 1);
            a = sqrt((W - c) * (W - c) + (H - e) * (H - e));
            b = sqrt(c * c + e * e);
        }
        double ox = fit->stamp == 1 ? llx + c : llx;
        double oy = fit->stamp == 1 ? lly : lly + d * (H - e);
        box[0] = ox;
        box[1] = oy;
        box[2] = ox + a;
        box[3] = oy + d * b;
        rotate = atan2(fit->stamp * (H - e), W - c) / 0.0174532925199433;
        if (rotate < 0)
            rotate += 360;
        if (fit->showborder && !blind)
        {
            pdf__save(p);
            pdf__rect(p, llx, lly, W, d * H);
            pdf__stroke(p);
            pdf__restore(p);
        }
    }
    fit->blind = blind;
    fit->fitmethod = method;
    fit->verticalalign = valign;
    fit->rotate = rotate;
    fit->rewind = -1;
    return fit_textflow(p, tf, fit, box[0], box[1], box[2], box[3], wrap, xc);
}

// The colour pairs of an exchange option into temporary memory; an old colour "*" is the
// wildcard. Raises the colour parser's errors.
static void parse_exchange_colors(PDF *p, pdc_option_result *res, const char *name,
                                  pdf_coloropt **out, int *count)
{
    char **values = nullptr;
    int n = pdc_get_optvalues(name, res, nullptr, &values);
    if (n <= 0)
        return;
    pdf_coloropt *co = static_cast<pdf_coloropt *>(pdc_calloc_tmp(
        p->pdc, (size_t)n * sizeof(pdf_coloropt), "pdf_get_exchange_colors", nullptr, nullptr));
    for (int i = 0; i < n; ++i)
    {
        // a value is at most 127 bytes: its words are split in place, with no allocation a
        // raise could lose
        char buf[128];
        snprintf(buf, sizeof buf, "%s", values[i]);
        char *words[8];
        int nw = 0;
        for (char *t = strtok(buf, " \t"); t != nullptr && nw < 8; t = strtok(nullptr, " \t"))
            words[nw++] = t;
        if (i % 2 == 0 && nw == 1 && words[0][0] == '*')
        {
            pdf_init_coloropt(p, &co[i]);
            co[i].type = -2;
            continue;
        }
        pdf_parse_coloropt(p, name, words, nw, color_lab + 1, &co[i]);
    }
    *out = co;
    *count = n;
}

static const char *parse_fit_optlist(PDF *p, pdf_fit_options *fit, const char *optlist,
                                     tf_extra *xc)
{
    pdc_core *pdc = p->pdc;
    pdf_init_fit_options(p, 1, fit);
    fit->kind |= PDF_FIT_TEXTFLOW;
    if (optlist == nullptr || *optlist == 0)
        return nullptr;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_fit_textflow_options, pdc_true);
    if (res == nullptr)
        return nullptr;
    pdf_get_fit_options(p, 1, 0, fit, res);
    double dv = 0;
    int iv = 0;
    auto scalar = [&](const char *name, double *field, pdc_uint32 bit) {
        if (pdc_get_optvalues(name, res, &dv, nullptr))
        {
            *field = dv;
            fit->mask |= bit;
            if (pdc_is_lastopt_percent(res, 0))
                fit->pcmask |= bit;
            else
                fit->pcmask &= ~bit;
        }
    };
    scalar("linespreadlimit", &fit->linespreadlimit, PDF_FIT_LINESPREADLIMIT);
    scalar("firstlinedist", &fit->firstlinedist, PDF_FIT_FIRSTLINEDIST);
    scalar("lastlinedist", &fit->lastlinedist, PDF_FIT_LASTLINEDIST);
    scalar("minfontsize", &fit->minfontsize, PDF_FIT_MINFONTSIZE);
    scalar("mingapwidth", &fit->mingapwidth, PDF_FIT_MINGAPWIDTH);
    // the font scale of a percentage is its fraction
    if (pdc_get_optvalues("fontscale", res, &dv, nullptr))
        fit->fontscale = dv;
    auto integer = [&](const char *name, int *field, pdc_uint32 bit) {
        if (pdc_get_optvalues(name, res, &iv, nullptr))
        {
            *field = iv;
            fit->mask |= bit;
        }
    };
    integer("verticalalign", &fit->verticalalign, PDF_FIT_VERTICALALIGN);
    integer("maxlines", &fit->maxlines, PDF_FIT_MAXLINES);
    integer("returnatmark", &fit->returnatmark, PDF_FIT_RETURNATMARK);
    integer("gstate", &fit->gstate, PDF_FIT_GSTATE);
    pdc_bool b = pdc_false;
    if (pdc_get_optvalues("createfittext", res, &b, nullptr))
        fit->createfittext = b ? 1 : 0;
    if (pdc_get_optvalues("avoidwordsplitting", res, &b, nullptr))
        fit->avoidwordsplitting = b ? 1 : 0;
    if (pdc_get_optvalues("truncatetrailingwhitespace", res, &b, nullptr))
        fit->keeptrailingwhitespace = b ? 0 : 1;
    if (pdc_get_optvalues("rewind", res, &iv, nullptr))
        fit->rewind = iv;
    if (pdc_get_optvalues("showtabs", res, &iv, nullptr))
        fit->showtabs = iv;
    char **cli = nullptr;
    if (pdc_get_optvalues("createlastindent", res, nullptr, &cli) > 0)
    {
        pdc_option_result *lr =
            pdc_parse_optionlist(pdc, cli[0], tf_createlastindent_options, pdc_true);
        if (pdc_get_optvalues("rightindent", lr, &dv, nullptr))
        {
            fit->lastrightindent = dv;
            fit->mask |= PDF_FIT_LASTRIGHTINDENT;
            if (pdc_is_lastopt_percent(lr, 0))
                fit->pcmask |= PDF_FIT_LASTRIGHTINDENT;
        }
        char **mb = nullptr;
        if (fit->lastrightindent > 0 && pdc_get_optvalues("matchbox", lr, nullptr, &mb) > 0)
        {
            // checked now, placed after the fit
            pdf_delete_mbox(p, pdf_parse_mbox_optlist(p, mb[0]));
            xc->lastindent_mbox = mb[0];
            fit->mask |= PDF_FIT_LASTINDENTMBOX;
        }
    }
    parse_exchange_colors(p, res, "exchangefillcolors", &xc->fill, &xc->nfill);
    parse_exchange_colors(p, res, "exchangestrokecolors", &xc->stroke, &xc->nstroke);
    char **wrap = nullptr;
    if (pdc_get_optvalues("wrap", res, nullptr, &wrap) > 0)
        return wrap[0];
    return nullptr;
}

const char *pdf__fit_textflow(PDF *p, int handle, double llx, double lly, double urx,
                              double ury, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_textflow *tf = pdf_get_textflow(p, handle);
    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);
    if (tf->fitstate != 0)
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_ALREADY_USED_TABLE, nullptr, nullptr, nullptr, nullptr);
        return "";
    }
    pdf_set_textflow_endmarker(p, handle, 0);
    tf = pdf_get_textflow(p, handle);
    if (!tf->fs_fit.decor_done)
        build_textflow_decor(p, tf);
    pdf_fit_options *fit = static_cast<pdf_fit_options *>(
        pdc_calloc_tmp(pdc, sizeof(pdf_fit_options), "pdf__fit_textflow", nullptr, nullptr));
    const char *volatile result = "";
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tf_extra *xc = static_cast<tf_extra *>(
            pdc_calloc_tmp(pdc, sizeof(tf_extra), "pdf__fit_textflow", nullptr, nullptr));
        const char *wrap = parse_fit_optlist(p, fit, optlist, xc);
        const tf_extra *xcp = xc;
        if (fit->stamp != 0)
            result = fit_stamp(p, tf, fit, llx, lly, urx, ury, wrap, xcp);
        else
            result = fit_textflow(p, tf, fit, llx, lly, urx, ury, wrap, xcp);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_fit_options(p, fit);
        pdc_rethrow(pdc);
        return "";
    }
    pdf_cleanup_fit_options(p, fit);
    return result;
}

extern "C" const char *PDF_fit_textflow(PDF *p, int textflow, double llx, double lly, double urx,
                                        double ury, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_textflow, "(p_%p, %d, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), textflow, llx, lly, urx, ury, optlist, 0))
        return "";
    const char *r = pdf__fit_textflow(p, pdf_handle_arg(p, textflow), llx, lly, urx, ury, optlist);
    return pdf_exit_string_api(p, pdf_fn_PDF_fit_textflow, r);
}

int pdf_show_boxed_textflow(PDF *p, const char *text, int len, double left, double bottom,
                            double width, double height, int align, int blind)
{
    pdc_core *pdc = p->pdc;
    const pdf_text_options *c = pdf_current_text_options(p);
    pdf_tf_pair *pair = static_cast<pdf_tf_pair *>(
        pdc_malloc_tmp(pdc, sizeof(pdf_tf_pair), "pdf_show_boxed_textflow", nullptr, nullptr));
    pdf_init_textflow_pair(p, pair);
    // a copy: what the textflow does to its options stays away from the page's
    pair->to = *c;
    pair->to.wordspacing = 0;
    pair->to.mask |= PDF_TO_BIT(to_font) | PDF_TO_BIT(to_fontsize);
    pair->to.text = nullptr;
    pair->to.link = nullptr;
    pair->to.linktype = nullptr;
    pdf_textflow_options *o = &pair->tf;
    o->alignment = align == 6 ? 4 : align;
    if (align == 6)
        o->lastalignment = 4;
    o->minspacing = 1.0;
    o->maxspacing = 100.0;
    o->nofitlimit = 1.0;
    o->shrinklimit = 1.0;
    o->leading = (c->pcmask & PDF_TO_BIT(to_leading)) ? c->leading_pc * c->fontsize : c->leading;
    o->percentmask &= ~(1u << 16);
    int handle = pdf_create_textflow_pair(p, text, len, nullptr, pair);
    if (handle < 0)
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    volatile int remain = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        double ydir = pdf_get_ydirection(p);
        pdf__fit_textflow(p, handle, left, bottom, left + width, bottom + ydir * height,
                          blind ? "blind" : "");
        remain = (int)pdf__info_textflow(p, handle, "remainchars");
    }
    if (pdc_catch_intern(pdc))
    {
        pdf__delete_textflow(p, handle);
        pdc_rethrow(pdc);
        return 0;
    }
    pdf__delete_textflow(p, handle);
    return remain;
}
