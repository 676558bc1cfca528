// Inside the textflow fitting: the fit's working records and what its stages share.
#ifndef VELLOX_PDF_TFFIT_PRIV_H
#define VELLOX_PDF_TFFIT_PRIV_H

#include "textflow/pdf_tf_priv.h"

#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

#define TF_HUGE 1e18
#define TF_EPS 0.001

namespace pdf_tffit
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
    // otherwise), its glyph count and space glyph; `kern`: the font, where its widths take
    // the kerning of each pair of glyphs too (null: plain widths)
    const pdc_ushort *widths;
    fnt_font *kern;
    unsigned nglyphs;
    unsigned spacegid;
    // the font's entry in the fit state (null, key 0: none), with the key of the segment sums
    // kept for it and its width and space table
    pdf_tf_plainfont *plain;
    pdc_ushort segkey;
    const uint64_t *wtab;
};
static_assert(std::is_trivially_destructible_v<tf_opts>);

// The kerning amounts of the pairs of the n glyphs at g (glyphs of the font of oc, which has
// `kern`), with the glyph before g too where `before`.
inline long pdf_tf_kerning(const tf_opts *oc, const pdc_ushort *g, int n, bool before)
{
    long sum = 0;
    int i = before ? 0 : 1;
    fnt_kernrows kr = {};
    if (fnt_get_kernrows(oc->kern, &kr))
    {
        for (; i < n; ++i)
        {
            unsigned a = g[i - 1], b = g[i];
            if (a >= kr.cols || b >= kr.cols)
                break;
            sum += kr.at(a, b);
        }
    }
    for (; i < n; ++i)
        sum += (long)fnt_kernvalue(oc->kern, g[i - 1], g[i]);
    return sum;
}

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

// A segment of a line since its last break opportunity: breakpoint, first text position,
// attribute list and where it begins in the line.
struct tf_wseg
{
    int k, first, attr;
    double x;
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
    double voff;   // how far the text lies below the box's top by verticalalign
    int keeptrailing;
    int ucache_font;
    int ucache[256]; // fitted-text entries (fittext_entry) of glyphs 0..255 of ucache_font, -1 not known yet
    tf_opts cache[tf_cachesize];
    int cachenext;
    tf_opts *lastopts; // the entry found last: lines and their runs ask for it again and again
    pdc_ushort *buf; // run glyphs
    int bufcap;
    int fullwidth;  // measure long segments in full, not only as far as the line reaches
    int skipfrom, skipto, skipattr; // the stretch of breakpoints next_stop found last
    tf_wseg *wsegs; // of the line being measured, since its last break opportunity
    int nwsegs, wsegcap;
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
    int bands; // lines beside wrap shapes that took text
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

// The attribute pair in force after breakpoint attr (-1: the create call's). Does not raise.
inline const pdf_tf_pair *pair_of(const pdf_textflow *tf, int attr)
{
    return attr < 0 ? &tf->initopts : &tf->bps[attr].attrs->pair;
}

// Resolves a textflow length against the box width by its percent bit.
inline double box_value(const tf_ctx *c, const pdf_textflow_options *o, double v, int bit)
{
    return (o->percentmask & (1u << bit)) ? v * c->fbw : v;
}

// The option space of the options oc, which an attribute list that gives it adds before its
// text: a percentage of the font size, or scaled with the fit's font scale.
inline double space_value(const tf_ctx *c, const tf_opts *oc)
{
    const pdf_textflow_options *o = oc->o;
    return (o->percentmask & (1u << 13)) ? o->space * oc->to.fontsize : o->space * c->scale;
}

// The reason bits of breakpoint k, with the return of returnatmark. Does not raise.
inline int reason_of(const tf_ctx *c, int k)
{
    int r = c->tf->bps[k].reason;
    if (k == c->tf->fs_fit.markbreak)
        r |= PDF_BP_RETURN;
    return r;
}

// The alignment of the text after tab i. Does not raise.
inline int tab_alignment(const tf_opts *oc, int i)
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

// Opens the region of tab i, whose stop is at `stop`, after text that ends at `before`.
inline void begin_tab(tf_tab *t, const tf_opts *oc, int i, double stop, double before)
{
    t->active = 1;
    t->align = tab_alignment(oc, i);
    t->stop = stop;
    t->before = before;
    t->width = 0;
    t->predec = -1;
}

// Where the text of the region begins.
inline double tab_start(const tf_tab *t)
{
    double lead = t->align == 3   ? t->width
                  : t->align == 2 ? t->width * 0.5
                  : t->align == 7 ? (t->predec >= 0 ? t->predec : t->width)
                                  : 0;
    double s = t->stop - lead;
    return s < t->before ? t->before : s;
}

// Line width with the open tab region resolved.
inline double eff_width(const tf_tab *t, double x)
{
    if (!t->active || t->align == 1)
        return x;
    return tab_start(t) + t->width;
}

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
    int tabbed; // a tab follows it
};

// ---- measuring (pdf_tfmeasure.cpp) ------------------------------------------------------------

// Frees the tables of a plain-font entry of the fit state. Does not raise.
void free_plainfont(PDF *p, pdf_tf_plainfont *pf);
// opts_of for an attribute list that is not the one found last: from the cache, or made
// (replacing the oldest entry). Raises 1000, 2237 and the font-not-specified error.
tf_opts *find_opts(tf_ctx *c, int attr);
// The options of attribute list attr for the pass's font scale (borrowed from the context's
// cache); lines and their runs ask for the same entry again and again. Raises as find_opts.
inline tf_opts *opts_of(tf_ctx *c, int attr)
{
    tf_opts *l = c->lastopts;
    if (l != nullptr && l->attr == attr && l->scale == c->scale)
        return l;
    return find_opts(c, attr);
}
// The position of tab stop i for text that has reached x. Does not raise.
double tab_position(const tf_ctx *c, const tf_opts *oc, int i, double x);
// The width before the decimal character in text[first..end), -1 when absent. Raises as the
// width measuring.
double decimal_offset(tf_ctx *c, tf_opts *oc, int first, int end);
// Decides the line that starts at `start` in an interval of length L. Raises as the width
// measuring and opts_of.
void measure_line(tf_ctx *c, const pdf_tf_fitpos *start, double L, tf_line *ln);

// ---- output (pdf_tfoutput.cpp) ----------------------------------------------------------------

// Lays the decided line out in runs and places them at baseline y; x0 and L describe the
// interval. Updates the pass's extents. Raises 1000 and the text output's errors.
void output_line(tf_ctx *c, const pdf_tf_fitpos *start, tf_line *ln, double x0, double L,
                 double y, tf_pass *ps);

// ---- decorations (pdf_tfdecor.cpp) ------------------------------------------------------------

// Matchbox n of the text (1-based), parsed when first needed (temporary memory). Raises the
// matchbox option errors.
pdf_mbox *mbox_of(tf_ctx *c, int n);
// The extents of a matchbox above and below the baseline for the text options `to`.
void mbox_extents(PDF *p, pdf_mbox *mb, const pdf_text_options *to, double *h1, double *h2);
// The width a matchbox that begins at breakpoint k reserves in the line (0 for none).
double mbox_gap(tf_ctx *c, int k, const tf_opts *oc);
// How far matchbox n reaches below the baseline beyond its exceed limit.
double mbox_depth(tf_ctx *c, int n, const tf_opts *oc);
// Draws the leader of breakpoint `bp` from x0 to x1 on the baseline y. Raises the leader
// option errors.
void place_leader(tf_ctx *c, int bp, int attr, double x0, double x1, double y);
// The pieces of the line's matchboxes: drawn and recorded when placing, wrap shapes for the
// later lines with createwrapbox. Raises 1000.
void mbox_pieces(tf_ctx *c, const pdf_tf_fitpos *start, const tf_line *ln, const tf_run *runs,
                 int nruns, double lx, double y);
// Records a tab marker of showtabs while placing. Raises 1000.
void add_tabpoint(tf_ctx *c, double x, double y, double h);
// Strokes the recorded tab markers. Does not raise.
void draw_tabpoints(tf_ctx *c);
// Makes the fit state's matchbox and shadow table of the breakpoints (once). Raises 1000.
void build_decor(PDF *p, pdf_textflow *tf);
// Places the matchbox of createlastindent after the text's end. Raises the matchbox errors.
void place_lastindent_mbox(tf_ctx *c, const char *optlist, const tf_pass *ps,
                           const pdc_matrix *C);

// ---- wrap shapes (pdf_tfwrap.cpp) -------------------------------------------------------------

// Appends a wrap shape of n points (a polygon, or the bounding box of the points). Raises
// 1000.
void add_shape(tf_ctx *c, const pdc_vector *pts, int n, int polygon);
// The free intervals of [a, b] in the band between depths d0 and d1, at most `max` into
// `out`; returns their number. Raises 1000.
int line_intervals(tf_ctx *c, double a, double b, double d0, double d1, double mingap,
                   tf_interval *out, int max);
// Reads the wrap option list into the context's shapes. Raises the option errors and 1000.
void parse_wrap(tf_ctx *c, const char *optlist, double ox, double oy);

// ---- filling (pdf_tffill.cpp) -----------------------------------------------------------------

// One pass of the line filling from `start` at font scale `scale`: measures, and with
// c->place also writes. Raises as measuring and output.
void run_pass(tf_ctx *c, const pdf_tf_fitpos *start, double scale, tf_pass *ps);
// 1 when the pass found room for the text (no full or empty box, no split it must avoid).
int pass_fits(const tf_pass *ps, const pdf_fit_options *fit);

// ---- options (pdf_tffitopt.cpp) ---------------------------------------------------------------

// Reads the fit option list into the record (textflow defaults first) and the textflow's own
// fit options into xc (temporary memory); returns the wrap list as a string of the parse
// result, or null. Raises the option errors.
const char *parse_fit_optlist(PDF *p, pdf_fit_options *fit, const char *optlist, tf_extra *xc);

} // namespace pdf_tffit

#endif
