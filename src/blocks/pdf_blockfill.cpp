// The frame of every Block fill: the call's options split among the calls that do the work,
// the Block-level options, the placement of the Block in the coordinates of the placed page
// (background, border, graphics state) and the end of the fill.
#include "blocks/pdf_blocks_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "tagged/pdf_tagged.h"
#include "textflow/pdf_textflow.h"

// ---- option routing ----------------------------------------------------------------------------

unsigned pdf_block_route(const pdf_block *b, const char *name, size_t len)
{
    // The result has one bit per option list, not per callee: a name known to callees on lists 2
    // and 3 gives 4 | 8 = 12, and two callees sharing a list set the same bit. 0 means that no
    // callee takes the option, which split_call_options turns into error 1400.
    const pdf_block_fill *f = b->fill;
    unsigned mask = 0;
    for (int i = 0; i < f->ncallees; ++i)
        if (pdc_find_option_def(f->callees[i].defs, name, len, nullptr) != nullptr)
            mask |= 1u << f->callees[i].list;
    // the font is loaded once by the fill: its options reach no other callee, but for kerning,
    // which text lines and textflows read as a text option
    if ((mask & (1u << pdf_bl_font)) && !pdc_option_name_is(name, len, "kerning"))
        mask = 1u << pdf_bl_font;
    else if (pdc_option_name_is(name, len, "kerning"))
        mask &= ~(1u << pdf_bl_font);
    return mask;
}

// Answers from the givens that split_call_options recorded, so it knows the options routed to
// callees but not the Block-level ones. The first match wins when an option was given twice.
// *value may become null, for an option written without a value, and stays untouched when the
// result is 0.
int pdf_block_call_gave(const pdf_block *b, const char *name, const char **value)
{
    for (int i = 0; i < b->ngiven; ++i)
        if (pdc_option_name_is(name, strlen(name), b->givens[i].name))
        {
            if (value != nullptr)
                *value = b->givens[i].value;
            return 1;
        }
    return 0;
}

// `len` counts the bytes without the terminator, which is added here, so the source need not end
// with a null byte.
static char *tmp_copy(pdc_core *pdc, const char *text, size_t len)
{
    char *c = static_cast<char *>(pdc_malloc_tmp(pdc, pdc_add_size(pdc, len, 1, "pdf_block"),
                                                 "pdf_block", nullptr, nullptr));
    memcpy(c, text, len);
    c[len] = 0;
    return c;
}

// Splits the call's list: each option goes, with its value text exactly as the parser would
// read it, to the Block-level list or to the lists of the callees whose tables have it; one
// that no table has is 1400.
// A list the splitter cannot read: the parser raises its message. Both read one syntax, so
// a list the parser accepts here is a fault of ours.
static void malformed_list(pdc_core *pdc, pdf_block *b, const char *optlist)
{
    pdc_parse_optionlist(pdc, optlist, b->fill->blockopts, pdc_true);
    PDC_ASSERT(pdc, false);
}

// Works through the list one option a turn: scan the name, find its table row, read the value in
// the way its notation and type ask for, append it to the target lists and move `pos` past the
// separators. The lists of b->call must exist, so new_lists comes first.
static void split_call_options(PDF *p, pdf_block *b, const char *optlist, pdc_bstr *blocklevel)
{
    pdc_core *pdc = p->pdc;
    size_t len = strlen(optlist);
    pdc_bool ownlist = pdc_false, utf8 = pdc_false;
    size_t pos = pdc_optlist_start(optlist, len, &ownlist, &utf8);
    // Kept for pdf_block_optlist, which puts the UTF-8 mark in front of the callee lists it
    // builds, because the marks at the start of the call's list are skipped here and not copied
    // along.
    b->utf8list = utf8 ? 1 : 0;
    pdc_optlist_counting counting = pdc_optlist_count_mode(pdc, ownlist);
    // One buffer serves the name scan and the values of all options, so a value in it lasts only
    // until the next turn and has to be copied before that. `name` points into optlist instead and
    // is not terminated, hence the length that goes with it.
    char *buf = static_cast<char *>(
        pdc_malloc_tmp(pdc, pdc_add_size(pdc, len, 2, "pdf_block"), "pdf_block", nullptr, nullptr));
    while (pos < len)
    {
        size_t end, namelen;
        long prefix = 0;
        int err = pdc_optlist_name(optlist, len, pos, buf, &end, &namelen, &prefix);
        const char *name = optlist + pos;
        if (err != 0)
        {
            malformed_list(pdc, b, optlist);
            return;
        }
        // The Block-level table comes first: an option found there goes to no callee, even if a
        // callee's table has the same name.
        const pdc_option_def *row = pdc_find_option_def(b->fill->blockopts, name, namelen, nullptr);
        unsigned mask = row != nullptr ? 0 : pdf_block_route(b, name, namelen);
        if (row == nullptr && mask == 0)
        {
            pdc_error(pdc, 1400, pdc_errprintf(pdc, "%.*s", (int)namelen, name), nullptr, nullptr,
                      nullptr);
            return;
        }
        if (row == nullptr)
        {
            // Only the type of the row is needed below. A mask other than 0 means that at least
            // one callee table has the name, so the loop ends with a row; the first such callee
            // decides how the value is read.
            for (int i = 0; i < b->fill->ncallees && row == nullptr; ++i)
                row = pdc_find_option_def(b->fill->callees[i].defs, name, namelen, nullptr);
        }
        size_t vpos = end + static_cast<size_t>(pdc_count_optsep(optlist + end));
        const char *value = nullptr;
        size_t vlen = 0, vend = vpos;
        if (prefix > 0)
        {
            // A value with a length prefix is taken straight from optlist by its count, so it may
            // hold braces, spaces or separators without being scanned for them.
            size_t vstart;
            err = pdc_optlist_prefixed(optlist, len, vpos, prefix, counting, &vstart, &vlen, &vend);
            value = optlist + vstart;
        }
        else if (row->type == pdc_booleanlist)
        {
            // An option of this type may stand without a value. The text after it is read as its
            // value only if it starts with one of these words; otherwise `value` stays null and
            // vend stays at vpos, so the next turn reads that text as the name of the next option.
            static const char *const words[] = {"true", "false", "{true}", "{false}"};
            bool word = false;
            for (const char *w : words)
                word = word || pdc_strincmp(optlist + vpos, w, (int)strlen(w)) == 0;
            if (word)
            {
                err = pdc_optlist_scan(optlist, len, vpos, buf, nullptr, &vlen, &vend);
                value = buf;
            }
        }
        else if (vpos >= len)
        {
            // The list ends right after the name of an option that needs a value.
            pdc_error(pdc, 1406, pdc_errprintf(pdc, "%.*s", (int)namelen, name), nullptr, nullptr,
                      nullptr);
            return;
        }
        else
        {
            err = pdc_optlist_scan(optlist, len, vpos, buf, nullptr, &vlen, &vend);
            value = buf;
        }
        if (err != 0)
        {
            malformed_list(pdc, b, optlist);
            return;
        }
        if (mask == 0)
            pdf_optlist_add_text(blocklevel, name, namelen, value, vlen);
        // Each callee list with its bit set gets its own copy: a mask of 6 appends the option to
        // lists 1 and 2.
        for (int l = 0; l < pdf_bl_count; ++l)
            if (mask & (1u << l))
                pdf_optlist_add_text(b->call[l], name, namelen, value, vlen);
        if (mask != 0)
        {
            // The entry's address is taken after growing, since growing may move the array. Name
            // and value are copied because `name` is not terminated and `buf` is overwritten by
            // the next option.
            pdc_grow(pdc, &b->givens, &b->capgiven, (size_t)b->ngiven + 1, "pdf_block", true);
            pdf_block_given *g = &b->givens[b->ngiven++];
            g->name = tmp_copy(pdc, name, namelen);
            g->value = value != nullptr ? tmp_copy(pdc, value, vlen) : nullptr;
        }
        pos = vend + static_cast<size_t>(pdc_count_optsep(optlist + vend));
    }
}

// The Block-level options of the call into the record.
static void take_block_options(PDF *p, pdf_block *b, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    // The bits in b->given tell a value set by the call from the default that pdf_block_new left
    // in the same field; pdf_locate_block, for one, fills in the reference point and box size only
    // where their bits are clear.
    if (pdc_get_optvalues("Rect", r, b->rect, nullptr))
        b->given |= PDF_BLOCK_RECT;
    if (pdc_get_optvalues("Status", r, &b->status, nullptr))
        b->given |= PDF_BLOCK_STATUS;
    char **strings = nullptr;
    int n = pdc_get_optvalues("backgroundcolor", r, nullptr, &strings);
    if (n > 0)
    {
        pdf_parse_coloropt(p, "backgroundcolor", strings, n, color_lab + 1, &b->bgcolor);
        b->given |= PDF_BLOCK_BGCOLOR;
    }
    n = pdc_get_optvalues("bordercolor", r, nullptr, &strings);
    if (n > 0)
    {
        pdf_parse_coloropt(p, "bordercolor", strings, n, color_lab + 1, &b->bordercolor);
        b->given |= PDF_BLOCK_BORDERCOLOR;
    }
    if (pdc_get_optvalues("linewidth", r, &b->linewidth, nullptr))
        b->given |= PDF_BLOCK_LINEWIDTH;
    if (pdc_get_optvalues("refpoint", r, b->refpoint, nullptr))
        b->given |= PDF_BLOCK_REFPOINT;
    if (pdc_get_optvalues("boxsize", r, b->boxsize, nullptr))
        b->given |= PDF_BLOCK_BOXSIZE;
    if (pdc_get_optvalues("rotate", r, &b->rotate, nullptr))
        b->given |= PDF_BLOCK_ROTATE;
    pdc_bool blind = pdc_false;
    if (pdc_get_optvalues("blind", r, &blind, nullptr))
        b->blind = blind ? 1 : 0;
    double margin[2];
    n = pdc_get_optvalues("margin", r, margin, nullptr);
    if (n > 0)
    {
        // A single value serves both entries: margin=5 gives {5, 5}, while margin={5 8} gives {5,
        // 8}.
        b->margin[0] = margin[0];
        b->margin[1] = n > 1 ? margin[1] : margin[0];
        b->given |= PDF_BLOCK_MARGIN;
    }
    if (b->fill->textflow_permitted)
    {
        // These two options are asked for only when the fill permits textflows; for other fills
        // the record keeps its defaults, tfhandle -32767 among them.
        pdc_bool tf = pdc_false;
        if (pdc_get_optvalues("textflow", r, &tf, nullptr))
        {
            b->textflow = tf ? 1 : 0;
            b->given |= PDF_BLOCK_TEXTFLOW;
        }
        if (pdc_get_optvalues("textflowhandle", r, &b->tfhandle, nullptr))
            b->given |= PDF_BLOCK_TFHANDLE;
    }
    if (pdc_get_optvalues("defaulttext", r, nullptr, &strings))
    {
        // The pointer is kept without a copy, so the option's string has to last as long as the
        // record uses it.
        b->defaulttext = strings[0];
        b->defaulttext_len = (int)strlen(strings[0]);
        b->defaulttext_call = 1;
        b->given |= PDF_BLOCK_DEFAULTTEXT;
    }
    // wexwarning only picks the default handed to pdf_get_errorpolicy: true gives the exception
    // policy, false or no wexwarning at all gives the return policy. The initial value of `warn`
    // has no effect when the option is absent.
    pdc_bool warn = pdc_true;
    int dflt = PDF_ERRPOL_RETURN;
    if (pdc_get_optvalues("wexwarning", r, &warn, nullptr))
        dflt = warn ? PDF_ERRPOL_EXCEPTION : PDF_ERRPOL_RETURN;
    b->errorpolicy = pdf_get_errorpolicy(p, r, dflt);
    (void)pdc;
}

// The record's option lists, the properties' starting with the fill's defaults. Raises 1000.
static void new_lists(pdc_core *pdc, pdf_block *b)
{
    // These strings are not temporary memory: every way out of a fill, also after an error, has to
    // pass through pdf_block_free_lists. A fill without defaults for a list leaves its property
    // list empty, which pdf_place_block tests for the graphics state.
    b->scratch = pdc_bs_new(pdc);
    for (int l = 0; l < pdf_bl_count; ++l)
    {
        b->props[l] = pdc_bs_new(pdc);
        b->call[l] = pdc_bs_new(pdc);
        if (b->fill->leads[l] != nullptr)
            pdc_bs_puts(b->props[l], b->fill->leads[l]);
    }
}

// 2261 for a Block of another kind than the record's fill takes.
static void check_block_kind(PDF *p, const pdf_block *b)
{
    if (b->subtype == b->fill->kind)
        return;
    // A subtype without a keyword is shown as "?" in the message.
    const char *kw = pdc_get_keyword(b->subtype, pdf_block_kind_keylist);
    pdc_error(p->pdc, PDF_E_BLOCK_FUNCTION_FILL_BLOCKS, b->fill->kindname, b->name,
              kw != nullptr ? kw : "?", nullptr);
}

// Raises on failure, so the caller needs a try level and has to end with pdf_block_end or, after
// an error, pdf_block_fail. The state to go back to is saved before anything that can fail on the
// call's input, and the call's options are taken before the Block is looked up and its properties
// are read.
void pdf_block_begin(PDF *p, pdf_block *b, const pdf_block_page *pg, const char *name,
                     const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_ppt *ppt = pdf_current_ppt(p);
    // Without a current page state the level is -1. The saved y direction also serves as a sign:
    // 0, as allocated, tells pdf_block_fail that the fill did not get this far and there is no
    // direction to put back.
    b->saved_level = ppt != nullptr ? ppt->sl : -1;
    b->saved_mboxes = ppt != nullptr && ppt->mboxes != nullptr ? pdc_vtr_size(ppt->mboxes) : 0;
    b->saved_ydir = (int)pdf_get_ydirection(p);
    new_lists(pdc, b);
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_bstr *blocklevel = pdc_bs_new(pdc);
        // the text is kept in temporary memory: no try level for the string
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            pdc_bs_puts(blocklevel, "\x01");
            if (b->utf8list)
                pdc_bs_puts(blocklevel, "\xEF\xBB\xBF");
            split_call_options(p, b, optlist, blocklevel);
            const char *text = pdc_bs_get_cptr(blocklevel);
            b->callres = pdc_parse_optionlist(pdc, text, b->fill->blockopts, pdc_true);
        }
        if (pdc_catch_intern(pdc))
        {
            // The string belongs to this function alone, so it is deleted both here before the
            // error goes on and on the normal path below.
            pdc_bs_delete(blocklevel);
            pdc_rethrow(pdc);
            return;
        }
        pdc_bs_delete(blocklevel);
        take_block_options(p, b, b->callres);
    }
    // With `required` set a missing Block raises, so the result needs no test. The lookup stores
    // the Block's position and key index in the record before its properties are read, and the
    // kind can be checked only after that, since the subtype starts as -1.
    pdf_find_block(p, b, pg, name, 1);
    pdf_read_block_props_kept(p, b);
    check_block_kind(p, b);
}

// Joins the property list, the call's list and `extra` in that order into temporary memory, so the
// text outlives pdf_block_free_lists. Properties and call options need no separator between them,
// because the writers start each option with a space; `extra` gets one of its own.
const char *pdf_block_optlist(PDF *p, pdf_block *b, int list, const char *extra)
{
    pdc_core *pdc = p->pdc;
    size_t np = pdc_bs_length(b->props[list]), nc = pdc_bs_length(b->call[list]);
    size_t ne = extra != nullptr ? strlen(extra) : 0;
    // The 8 bytes cover the leading mark, three bytes of UTF-8 mark, the space and the terminator.
    // With 20 bytes of properties, 10 of call options and 5 of extra, 43 are allocated and at most
    // 41 used.
    size_t n = pdc_add_size(pdc, pdc_add_size(pdc, np, nc, "pdf_block_optlist"), ne + 8,
                            "pdf_block_optlist");
    char *out = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_block_optlist", nullptr, nullptr));
    size_t k = 0;
    // an own list: its length prefixes count bytes
    out[k++] = '\x01';
    if (b->utf8list)
    {
        memcpy(out + k, "\xEF\xBB\xBF", 3);
        k += 3;
    }
    memcpy(out + k, pdc_bs_get_cptr(b->props[list]), np);
    k += np;
    memcpy(out + k, pdc_bs_get_cptr(b->call[list]), nc);
    k += nc;
    out[k++] = ' ';
    if (ne > 0)
        memcpy(out + k, extra, ne);
    k += ne;
    out[k] = 0;
    // Logged from the second byte, to leave out the unprintable mark.
    pdc_logg_cond(pdc, 3, trc_wex, "\tBlock '%s' options for list %d: \"%s\"\n",
                  b->name != nullptr ? b->name : "", list, out + 1);
    return out;
}

// ---- placement ------------------------------------------------------------------------------

// Whether a box at (x, y) of size w x h has corners and sides that PDF numbers hold.
static bool fits_pdf(double x, double y, double w, double h)
{
    // Both the corner and the far side are tested, as x and w can each be within the limit while x
    // + w is beyond it. Width and height need only the upper bound because the callers pass
    // differences of maximum and minimum or absolute values. A NaN fails the comparisons and so
    // does not fit.
    const double m = PDC_FTOA_PDF_MAXVAL;
    return fabs(x) <= m && fabs(y) <= m && w <= m && h <= m && fabs(x + w) <= m &&
           fabs(y + h) <= m;
}

// Brings the Block into the coordinates of the placed page. The Rect goes through the page's
// matrix P, while a reference point or box size that the call gave is in the user's coordinates
// and goes through U. Afterwards refpoint and boxsize are both set.
void pdf_locate_block(PDF *p, pdf_block *b)
{
    // The values are converted in place, so a second run would convert them twice.
    if (b->located)
        return;
    pdc_core *pdc = p->pdc;
    const pdc_matrix M = b->pg->M, P = b->pg->P;
    pdc_matrix Minv;
    pdc_invert_matrix(pdc, &Minv, &M);
    pdc_matrix C = *pdf_current_ctm(p);
    // the call's user coordinates (also top-down ones) to the placed page's
    pdc_matrix U;
    // First the current matrix, then the inverse of the page's. If the current matrix shifts x by
    // 100 and M scales by 2, a user x of 20 becomes 120 and then 60 on the page.
    pdc_multiply_matrix3(&U, &C, &Minv);

    double x1, y1, x2, y2;
    pdc_transform_point(&P, b->rect[0], b->rect[1], &x1, &y1);
    pdc_transform_point(&P, b->rect[2], b->rect[3], &x2, &y2);
    // P may turn or mirror the page, and a Rect may name its corners in any order, so the corners
    // are sorted again. With P the identity, the corners (10, 700) and (110, 650) give the origin
    // (10, 650) and the size 100 x 50.
    double minx = fmin(x1, x2), maxx = fmax(x1, x2), miny = fmin(y1, y2), maxy = fmax(y1, y2);
    const char *unfit = fits_pdf(minx, miny, maxx - minx, maxy - miny) ? nullptr : "Rect";
    if (b->given & PDF_BLOCK_REFPOINT)
        pdc_transform_point(&U, b->refpoint[0], b->refpoint[1], &b->refpoint[0], &b->refpoint[1]);
    else
    {
        b->refpoint[0] = minx;
        b->refpoint[1] = miny;
        b->given |= PDF_BLOCK_REFPOINT;
    }
    if (b->given & PDF_BLOCK_BOXSIZE)
    {
        // A size is a distance, so it is converted as a vector and not as a point. A mirrored
        // axis, as with top-down coordinates, would make it negative, hence the absolute values.
        pdc_vector v = {b->boxsize[0], b->boxsize[1]}, out;
        pdc_transform_rvector(&U, &v, &out);
        b->boxsize[0] = fabs(out.x);
        b->boxsize[1] = fabs(out.y);
    }
    else
    {
        b->boxsize[0] = maxx - minx;
        b->boxsize[1] = maxy - miny;
        b->given |= PDF_BLOCK_BOXSIZE;
    }
    // Tested only if the Rect fits, so that the message names the Rect when both are out of range.
    if (unfit == nullptr && !fits_pdf(b->refpoint[0], b->refpoint[1], b->boxsize[0], b->boxsize[1]))
        unfit = "refpoint";
    // a box that no PDF number describes fails before anything is written, under the call's
    // error policy, not in the first operator that writes it
    if (unfit != nullptr)
    {
        pdc_error(pdc, PDF_E_BLOCK_INVALID_VALUE_PROPERTY, b->name, unfit, pdf_block_filename(b),
                  pdf_block_pagetext(p, b));
        return;
    }
    b->located = 1;
}

// The page's matchboxes back to the count when the fill began (none before it began).
static void drop_mboxes(PDF *p, const pdf_block *b)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt != nullptr && ppt->mboxes != nullptr && b->saved_mboxes >= 0 &&
        pdc_vtr_size(ppt->mboxes) > b->saved_mboxes)
        pdc_vtr_resize(ppt->mboxes, b->saved_mboxes);
}

// Ends a measurement of the content: matchboxes recorded since the fill began are dropped, so that
// they are not there twice once the content is really placed, and the matrix that would scale by
// sx and sy at the reference point is checked.
void pdf_block_end_trial(PDF *p, const pdf_block *b, double sx, double sy)
{
    drop_mboxes(p, b);
    const pdc_matrix S = {sx, 0, 0, sy, b->refpoint[0], b->refpoint[1]};
    pdf_check_matrix(p, &S);
}

// Switches to the placed page's coordinates, turns them by the Block's rotation and paints
// background and border. pdf_block_end or pdf_block_fail undoes the switch, guided by b->placed
// and b->blind.
void pdf_place_block(PDF *p, pdf_block *b)
{
    pdf_locate_block(p, b);
    if (!b->located)
        return;
    const pdc_matrix M = b->pg->M;
    pdc_matrix C = *pdf_current_ctm(p);

    // from here on errors reach the client whatever the call's error policy
    b->errorpolicy = PDF_ERRPOL_EXCEPTION;
    if (!b->blind)
    {
        pdf__save(p);
        // Set directly after the save, so that an error in the next step already counts as placed.
        b->placed = 1;
        pdf_set_ctm(p, &M);
    }
    else
    {
        // A blind fill writes no operators: only the current matrix in memory is exchanged, and
        // the old one is kept to be put back at the end.
        b->saved_ctm = C;
        b->placed = 1;
        *pdf_current_ctm(p) = M;
    }
    // Reference point and box are now in page coordinates with y going up, whatever direction the
    // client uses; the client's direction returns with saved_ydir.
    pdf_set_ydirection(p, 1.0);

    if (fabs(b->rotate) > 0.000001)
    {
        // around the reference point; the content is then fitted unrotated
        pdc_matrix T1, R, T2, A, RR;
        // Shift the reference point to the origin, turn, shift back. With the point at (100, 50),
        // a counterclockwise quarter turn takes (110, 50) to (10, 0), (0, 10) and finally (100,
        // 60), while the reference point itself stays where it is.
        pdc_translation_matrix(-b->refpoint[0], -b->refpoint[1], &T1);
        pdc_rotation_matrix(b->rotate, &R);
        pdc_translation_matrix(b->refpoint[0], b->refpoint[1], &T2);
        pdc_multiply_matrix3(&A, &T1, &R);
        pdc_multiply_matrix3(&RR, &A, &T2);
        if (!b->blind)
            pdf_concat_raw(p, &RR);
        else
            pdc_multiply_matrix(&RR, pdf_current_ctm(p));
        b->rotate = 0;
    }
    if (b->blind)
        return;
    // The bit alone is not enough, since a color can also be given as none.
    bool bg = (b->given & PDF_BLOCK_BGCOLOR) && b->bgcolor.type != color_none;
    bool border = (b->given & PDF_BLOCK_BORDERCOLOR) && b->bordercolor.type != color_none;
    if (bg || border)
    {
        pdc_rectangle r;
        pdc_rect_init(&r, b->refpoint[0], b->refpoint[1], b->refpoint[0] + b->boxsize[0],
                      b->refpoint[1] + b->boxsize[1]);
        // In tagged output the decoration is a layout artifact and not part of the content. -1
        // means that no item was opened, so none is closed below.
        int item = pdf_tagged_begin_layout_artifact(p, &r);
        if (bg)
        {
            pdf_set_coloropt(p, pdf_fill, &b->bgcolor);
            pdf__rect(p, b->refpoint[0], b->refpoint[1], b->boxsize[0], b->boxsize[1]);
            pdf__fill(p);
        }
        if (border)
        {
            // Stroked after the fill, so the border lies on top of the background. The line is
            // centered on the edge of the box: with a width of 4, 2 units fall inside and 2
            // outside.
            pdf__setlinewidth(p, b->linewidth);
            pdf_set_coloropt(p, pdf_stroke, &b->bordercolor);
            pdf__rect(p, b->refpoint[0], b->refpoint[1], b->boxsize[0], b->boxsize[1]);
            pdf__stroke(p);
        }
        if (item != -1)
            pdf__end_item(p, item);
    }
    if (pdc_bs_length(b->props[pdf_bl_gstate]) > 0)
    {
        // opacity and blend mode apply to the content, not to background and border
        int gs = pdf__create_gstate(p, pdf_block_optlist(p, b, pdf_bl_gstate, nullptr));
        pdf__set_gstate(p, gs);
    }
}

// Clears the pointers too, so the record holds no deleted string. Texts already built from the
// lists are copies and stay usable.
void pdf_block_free_lists(pdf_block *b)
{
    pdc_bs_delete(b->scratch);
    b->scratch = nullptr;
    for (int l = 0; l < pdf_bl_count; ++l)
    {
        pdc_bs_delete(b->props[l]);
        pdc_bs_delete(b->call[l]);
        b->props[l] = b->call[l] = nullptr;
    }
}

void pdf_block_end(PDF *p, pdf_block *b)
{
    pdf_block_free_lists(b);
    // Done before the test of b->placed, because the direction was saved for the whole fill and
    // not only for the placement.
    pdf_set_ydirection(p, (double)b->saved_ydir);
    if (!b->placed)
        return;
    b->placed = 0;
    if (b->blind)
    {
        *pdf_current_ctm(p) = b->saved_ctm;
        return;
    }
    pdf_ppt *ppt = pdf_current_ppt(p);
    // Restores down to the level at the start of the fill and not just once, which also closes
    // saves the content left open: from level 4 with a saved level of 2 it restores twice.
    while (ppt != nullptr && ppt->sl > b->saved_level)
        pdf__restore(p);
}

// For use after a caught error. Lists, y direction and a blind fill's matrix are put back first,
// because the rethrows below may leave the function. Under the return policy the error stays
// recorded and the fill returns -1.
int pdf_block_fail(PDF *p, pdf_block *b)
{
    pdc_core *pdc = p->pdc;
    pdf_block_free_lists(b);
    if (b->saved_ydir != 0)
        pdf_set_ydirection(p, (double)b->saved_ydir);
    if (b->placed && b->blind)
        *pdf_current_ctm(p) = b->saved_ctm;
    pdc_check_rethrow(pdc);
    // pdf_place_block changes the policy to exception before it writes anything, so an error
    // during the placement is raised again here even if the call asked for a return value.
    if (b->errorpolicy != PDF_ERRPOL_RETURN)
    {
        pdc_rethrow(pdc);
        return -1;
    }
    if (b->placed && !b->blind)
    {
        pdf_ppt *ppt = pdf_current_ppt(p);
        while (ppt != nullptr && ppt->sl > b->saved_level && pdf_check_restore_level(p))
            pdf__restore(p);
    }
    b->placed = 0;
    // what a measurement of the content recorded before it failed
    drop_mboxes(p, b);
    return -1;
}

// ---- textflow variables ----------------------------------------------------------------------

int pdf_block_begin_tfvar(PDF *p, pdf_block *b, const pdf_block_page *pg, const char *name,
                          int required)
{
    // Takes no call options and saves no page state, so such a record is finished with
    // pdf_block_free_lists or pdf_block_tfvar_caught and not with pdf_block_end. The lists exist
    // even when the result is 0 for a Block that was not found, and the caller has to free them
    // then too.
    pdc_core *pdc = p->pdc;
    b->tfvar = 1;
    // a variable's content goes into its box as the fill puts it into the Block's
    new_lists(pdc, b);
    if (!pdf_find_block(p, b, pg, name, required))
        return 0;
    pdf_read_block_props(p, b);
    // a record that only asks for the kind takes any
    if (b->fill->kind >= 0)
        check_block_kind(p, b);
    return 1;
}

int pdf_block_tfvar_caught(PDF *p, pdf_block *b)
{
    // Freed first, as the next call may raise the error again and not return.
    pdf_block_free_lists(b);
    pdc_check_rethrow(p->pdc);
    return -1;
}

// Unlike pdf_block_optlist, this leaves out the call's list and the leading marks, so the text can
// be joined with other options into a longer list.
const char *pdf_block_tfvar_list(PDF *p, pdf_block *b, int list, const char *extra)
{
    pdc_core *pdc = p->pdc;
    const char *out = pdc_join_tmp(
        pdc,
        {{pdc_bs_get_cptr(b->props[list]), pdc_bs_length(b->props[list])}, " ",
         extra != nullptr ? extra : ""},
        "pdf_block_tfvar_list");
    pdc_logg_cond(pdc, 3, trc_wex, "\tBlock '%s' options for a variable: \"%s\"\n", b->name, out);
    return out;
}

// Gives one of the PDF_TFVAR kinds, 0 if the page has no Block of that name, or -1 with the error
// recorded.
int pdf_get_block_type(PDF *p, const pdf_block_page *pg, const char *name)
{
    pdc_core *pdc = p->pdc;
    // Kind -1 lets pdf_block_begin_tfvar accept a Block of any kind, and without callees or
    // default options the property lists start empty.
    static const pdf_block_fill kind_query = {-1, "", nullptr, nullptr, 0, 0, {}};
    pdf_block *b = pdf_block_new(p, &kind_query);
    b->kindonly = 1;
    volatile int kind = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // No return from inside the try: pdc_catch_intern below has to run on the normal path as
        // well, to close the try level.
        if (pdf_block_begin_tfvar(p, b, pg, name, 0))
        {
            switch (b->subtype)
            {
            case pdf_block_text:
                // Text Blocks are the only kind split further, by their textflow setting.
                kind = b->textflow ? PDF_TFVAR_TEXTFLOW : PDF_TFVAR_TEXTLINE;
                break;
            case pdf_block_image:
                kind = PDF_TFVAR_IMAGE;
                break;
            case pdf_block_pdf:
                kind = PDF_TFVAR_PDF;
                break;
            default:
                kind = PDF_TFVAR_GRAPHICS;
                break;
            }
        }
    }
    if (pdc_catch_intern(pdc))
        return pdf_block_tfvar_caught(p, b);
    // Reached for a found and for a missing Block alike, as the lists were made before the lookup.
    pdf_block_free_lists(b);
    return kind;
}
