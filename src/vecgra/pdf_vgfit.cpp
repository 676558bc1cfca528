// Placing a graphic with the fitting options, the queries of PDF_info_graphics, closing, and
// what the end of a document means for the graphics' templates; the API entries.
#include "vecgra/pdf_vecgra.h"
#include "vecgra/pdf_vgtrial.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_params.h"
#include "api/pdf_strlist.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "image/pdf_image.h"
#include "interactive/pdf_interactive.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textline.h"
#include "vecgra/pdf_svg_ctx.h"

// Rotations smaller than this write no rotation matrix, and box sides smaller than this count as
// not given when clipping.
#define VG_EPS 1e-6

static constexpr pdc_keyword_entry pdf_vg_status_keylist[] = {
    {"active", 0}, {"ignore", 1}, {"static", 2}, {"ignoredefault", 3}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_vg_status_keylist));

// read_fit_options fetches values by these names, so a row and its reader must be renamed
// together. Callers of pdf_fit_graphics_optdefs check lists against the same rows, so both accept
// the same options.
static constexpr pdc_option_def pdf_fit_vecgra_options[] = {
    {"Rect", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},
    {"Status", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_vg_status_keylist, 0},
    {"backgroundcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"bordercolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"linewidth", pdc_scalarlist, 0, 1, 1, 1.5e-05, 1e18, nullptr, 0},
    {"wexwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"defaultgraphics", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    {"adjustpage", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"matchbox", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"refpoint", pdc_scalarlist, 0, 2, 2, -1e18, 1e18, nullptr, 0},
    {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, 1e18, nullptr, 0},
    {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_position_keylist, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    {"scale", pdc_scalarlist, PDC_OPTF_NONZERO, 1, 2, -1e18, 1e18, nullptr, 0},
    PDF_FIT_OPTION_ROWS,
    {"convertlinks", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_fit_vecgra_options));

const pdc_option_def *pdf_fit_graphics_optdefs()
{
    return pdf_fit_vecgra_options;
}

// The codes 15 to 22 must stay consecutive, in the order x then y for each corner, because
// pdf__info_graphics computes the corner from the code instead of listing the cases.
static constexpr pdc_keyword_entry pdf_info_keylist[] = {
    {"filename", 0},        {"title", 1},      {"description", 2},  {"metadata", 3},
    {"type", 4},            {"graphicswidth", 5}, {"graphicsheight", 6}, {"objectwidth", 7},
    {"objectheight", 8},    {"istemplate", 9}, {"xid", 10},         {"fitscalex", 11},
    {"fitscaley", 12},      {"width", 13},     {"height", 14},      {"x1", 15},
    {"y1", 16},             {"x2", 17},        {"y2", 18},          {"x3", 19},
    {"y3", 20},             {"x4", 21},        {"y4", 22},          {"boundingbox", 23},
    {"fittingpossible", 24}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_info_keylist));

pdc_option_result *pdf_parse_fit_graphics_options(PDF *p, const char *optlist)
{
    return pdc_parse_optionlist(p->pdc, optlist, pdf_fit_vecgra_options, pdc_true);
}

// ---- the fitting computation ---------------------------------------------------------------

// The fit options of one placement.
struct vg_fit
{
    // Width and height; a side left at 0 sets no limit when the box is used for clipping.
    double boxsize[2];
    // Percentages, divided by 100 in pdf_fit_vecgra and used for the box and the element alike, so
    // 50 becomes 0.5 of both.
    double position[2];
    double refpoint[2];
    // The magnitude sizes the element and the sign mirrors it; pdf_fit_vecgra treats the two
    // separately.
    double scale[2];
    double rotate;
    int fitmethod;
    int orientate;
    int adjustpage;
    int showborder;
    // Handle applied after the graphics state is reset, -1 for none.
    int gstate;
};

// Starts from defaults, which an option replaces only when it is given. What is needed after the
// fit (matchbox, convertlinks, tag) goes into the record, the rest into f. Options that would
// change the page are dropped with warning 1430 when the record is in query mode.
static void read_fit_options(pdf_vecgra *vg, pdc_option_result *r, double x, double y, vg_fit *f)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    *f = {{0, 0}, {0, 0}, {x, y}, {1, 1}, 0, 0, 0, 0, 0, -1};
    double dv[2];
    int n;
    pdc_get_optvalues("boxsize", r, f->boxsize, nullptr);
    // One value counts for both axes: "position 50" gives 50 and 50.
    if ((n = pdc_get_optvalues("position", r, dv, nullptr)) > 0)
    {
        pdc_get_position_values(p->pdc, dv, n);
        f->position[0] = dv[0];
        f->position[1] = n == 2 ? dv[1] : dv[0];
    }
    pdc_get_optvalues("refpoint", r, f->refpoint, nullptr);
    if ((n = pdc_get_optvalues("scale", r, dv, nullptr)) > 0)
    {
        f->scale[0] = dv[0];
        f->scale[1] = n == 2 ? dv[1] : dv[0];
    }
    if (pdc_get_optvalues("rotate", r, dv, nullptr))
        f->rotate = dv[0];
    pdc_get_optvalues("fitmethod", r, &f->fitmethod, nullptr);
    pdc_get_optvalues("orientate", r, &f->orientate, nullptr);
    pdc_get_optvalues("convertlinks", r, &vg->convertlinks, nullptr);
    char **s = nullptr;
    if (pdc_get_optvalues("matchbox", r, nullptr, &s) > 0)
        vg->matchbox = pdf_parse_mbox_optlist(p, s[0]);
    // A query opens no structure item, so it ignores the tag. The text is copied because the parse
    // result belongs to the temporary list, while the tag is used after the fit.
    if (!vg->nooutput && pdc_get_optvalues("tag", r, nullptr, &s) > 0)
    {
        pdf_check_tag_optlist(p, s[0]);
        vg->tag = pdc_strdup(pdc, s[0]);
    }
    bool blind = vg->nooutput != 0;
    if (pdc_get_optvalues("gstate", r, &f->gstate, nullptr) && blind)
    {
        pdc_warning(pdc, 1430, "gstate", nullptr, nullptr, nullptr);
        f->gstate = -1;
    }
    // Besides queries, a downward y axis and any scope other than page rule this option out. The
    // tests run only when the option is true, so "adjustpage false" gives no warning.
    if (pdc_get_optvalues("adjustpage", r, &f->adjustpage, nullptr) && f->adjustpage &&
        (blind || pdf_get_ydirection(p) < 0 || pdf_get_state(p) != pdf_state_page))
    {
        pdc_warning(pdc, 1430, "adjustpage", nullptr, nullptr, nullptr);
        f->adjustpage = 0;
    }
    if (pdc_get_optvalues("showborder", r, &f->showborder, nullptr) && f->showborder && blind)
    {
        pdc_warning(pdc, 1430, "showborder", nullptr, nullptr, nullptr);
        f->showborder = 0;
    }
}

// Writes M (or, without output, applies it to the record's matrix); M becomes the identity.
static void write_matrix(pdf_vecgra *vg, pdc_matrix *M)
{
    PDF *p = vg->p;
    // Either way vg->ctm ends as the product of M and the previous matrix, so the computations
    // after a call are the same for a placement and a query. Clearing M keeps factors already
    // applied from being applied again with the next ones.
    if (vg->nooutput)
        pdc_multiply_matrix(M, &vg->ctm);
    else
    {
        pdf_concat_raw(p, M);
        vg->ctm = *pdf_current_ctm(p);
    }
    pdc_identity_matrix(M);
}

// Puts T in front of M, so T acts on a point first, as a later concatenation in a content stream
// would. Calls therefore run from the outermost step to the innermost: a translation by (10, 20)
// preceded by a scaling of 2 takes (1, 1) to (2, 2) and then to (12, 22).
static void precede(pdc_matrix *M, const pdc_matrix &T)
{
    pdc_multiply_matrix(&T, M);
}

// Sizes the element, lets pdc_place_element put it into the box, then builds the matrix in stages,
// since border, clip and matchbox each need the coordinate system of their own stage. Leaves
// fitscalex, fitscaley, fitbox, ctm and matchbox in the record for the caller. With output it
// changes the graphics state, so the caller brackets it with save and restore.
void pdf_fit_vecgra(pdf_vecgra *vg, double x, double y, const char *optlist)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    bool out = !vg->nooutput;
    pdf_reset_vecgra_placement(vg);
    bool content = p->ppt_top != nullptr;
    if (content)
        vg->ctm = *pdf_current_ctm(p);
    // The sign of the y axis, negative when y grows downward. Heights and angles below are
    // multiplied by it, so that the element still stands upward from the reference point and turns
    // the same way.
    double d = content ? pdf_get_ydirection(p) : 1;
    pdc_option_result *r = pdf_parse_fit_graphics_options(p, optlist);
    vg_fit f;
    read_fit_options(vg, r, x, y, &f);
    double bw = f.boxsize[0], bh = f.boxsize[1];

    bool clip = f.fitmethod == pdc_clip || f.fitmethod == pdc_slice;
    // Must come before width and height are read, as it may set them. A graphic that took its size
    // from the box has no extent of its own, so it is clipped to the box whatever the fit method.
    if (pdf_vecgra_set_size(vg, f.fitmethod, bw, bh))
        clip = true;
    pdc_rectangle mclipr = {0, 0, vg->width, vg->height};
    bool mclip = vg->matchbox != nullptr &&
                 pdf_fit_mbox_clipping(p, vg->matchbox, vg->width, vg->height, &mclipr) != 0;
    double sx = f.scale[0], sy = f.scale[1];
    pdc_logg_cond(pdc, 3, trc_vecgra,
                  "\t\t\tfitbox size:  width=%g, height=%g\n\t\t\telement size: width=%g, "
                  "height=%g\n\t\t\telement scaling: scalex=%g, scaley=%g\n",
                  bw, bh, vg->width, vg->height, sx, sy);
    if (mclip)
        pdc_logg_cond(pdc, 3, trc_vecgra, "\t\t\tclip box: llx=%g, lly=%g, urx=%g, ury=%g\n",
                      mclipr.llx, mclipr.lly, mclipr.urx, mclipr.ury);
    // A matchbox that clips makes only its part of the graphic count as the element: with llx 10
    // and urx 60 the fitted width is 50 instead of the full width.
    double ew = mclip ? fabs(mclipr.urx - mclipr.llx) : vg->width;
    double eh = mclip ? fabs(mclipr.ury - mclipr.lly) : vg->height;
    ew *= fabs(sx);
    eh *= fabs(sy);
    pdc_logg_cond(pdc, 3, trc_vecgra, "\t\t\telement size: width=%g, height=%g  (scaled)\n", ew,
                  eh);
    // How many corners the origin moves along the outline of the placed rectangle because of
    // negative scales: 0 for none, 1 for x only, 2 for both, 3 for y only.
    int mirror = sx >= 0 && sy >= 0 ? 0 : sx < 0 && sy < 0 ? 2 : sx < 0 ? 1 : 3;
    int q = f.orientate / 90;
    // After an odd number of quarter turns the element's width lies along the box's height, so a
    // 200 by 100 element is fitted as 100 by 200.
    if (q % 2)
    {
        double t = ew;
        ew = eh;
        eh = t;
    }

    pdc_rectangle box = {0, 0, bw, bh}, P;
    pdc_vector pos = {f.position[0] / 100.0, f.position[1] / 100.0};
    pdc_vector esize = {ew, eh}, fs = {1, 1};
    // P receives the placed rectangle in box coordinates with y upward, fs the factors along the
    // axes of the box. The same position is passed for box and element, so equal fractions of both
    // are brought together.
    pdc_place_element(f.fitmethod, 1.0, &box, &pos, &esize, &pos, 1, &P, &fs);
    vg->fitscalex = fs.x;
    vg->fitscaley = fs.y;
    double fsx = fs.x, fsy = fs.y;

    double rx = f.refpoint[0], ry = f.refpoint[1];
    if (f.adjustpage)
    {
        double X, Y;
        // Leaves the reference point's offset as a margin on both sides: with the reference point
        // (20, 30) and P ending at (200, 100) the page becomes 240 by 160, before the current
        // matrix is applied. This has to happen while vg->ctm is still the matrix from before the
        // placement.
        pdc_transform_point(&vg->ctm, 2 * rx + P.urx, 2 * ry + P.ury, &X, &Y);
        double W = fabs(X), H = fabs(Y);
        pdc_logg_cond(pdc, 3, trc_vecgra, "\t\t\tnew page size: %g x %g\n", W, H);
        // A size out of range only warns; the page gets it all the same.
        if (W < 3 || W > 14400 || H < 3 || H > 14400)
            pdc_warning(pdc, PDF_E_DOC_PAGE_SIZE_INCOMPATIBLE, nullptr, nullptr, nullptr, nullptr);
        pdf_set_pagebox(p, 3, 0, 0, W, H);
        for (int b : {0, 1, 2, 4})
            pdf_set_pagebox(p, b, 0, 0, 0, 0);
    }

    pdc_matrix M, T;
    // From here M collects factors that are not yet written: first the reference point, then the
    // free rotation about it.
    pdc_translation_matrix(rx, ry, &M);
    if (fabs(f.rotate) >= VG_EPS)
    {
        pdc_rotation_matrix(d * f.rotate, &T);
        precede(&M, T);
    }
    pdc_matrix C = vg->ctm;
    pdc_rectangle K = {0, 0, 0, 0};
    // Border and clip belong to the box, so the matrix is written before the element's own offset
    // joins it. C keeps this system, in which the box starts at the origin with straight sides,
    // for cutting the fitbox later.
    if (f.showborder || clip)
    {
        write_matrix(vg, &M);
        C = vg->ctm;
        if (f.showborder && out)
            pdf_draw_border_rect(p, 0, 0, bw, bh);
        if (clip)
        {
            // A missing side becomes 14400, so a box with only a width clips in x and leaves y
            // practically open.
            double cw = bw < VG_EPS ? 14400 : bw, ch = bh < VG_EPS ? 14400 : bh;
            if (out)
            {
                pdf__rect(p, 0, 0, cw, ch);
                pdf__clip(p);
            }
            K = {0, 0, cw, d * ch};
        }
    }

    // With a downward y axis the rectangle gets negative heights: a height of 50 becomes -50. fh
    // below then carries that sign, and d * fh is positive again.
    P.lly *= d;
    P.ury *= d;
    pdc_vector corners[5];
    pdc_rect2polyline(nullptr, &P, corners);
    // The corner where the graphic's own origin has to land. Turned by 90 degrees the graphic
    // extends to the left of its origin, so q = 1 picks the lower right corner; turned by 270 and
    // mirrored in x, (3 + 1) % 4 returns to the first.
    pdc_vector c = corners[(q + mirror) % 4];
    pdc_translation_matrix(c.x, c.y, &T);
    precede(&M, T);
    double fw = P.urx - P.llx, fh = P.ury - P.lly;
    if (f.orientate != 0)
    {
        pdc_rotation_matrix(d * f.orientate, &T);
        precede(&M, T);
        // From the box's axes back to the graphic's own, for the lengths and the fit factors
        // alike. The factor d moves the sign along with the role of height: with d = -1, fw = 100
        // and fh = -50 become 50 and -100.
        if (q % 2)
        {
            double t = fw;
            fw = d * fh;
            fh = d * t;
            t = fsx;
            fsx = fsy;
            fsy = t;
        }
    }
    // Only the signs go in here. The magnitudes wait for the last matrix, so fitbox and the
    // matchbox are measured in fitted lengths and not in the graphic's units.
    pdc_scale_matrix(sx < 0 ? -1 : 1, sy < 0 ? -1 : 1, &T);
    precede(&M, T);
    write_matrix(vg, &M);
    vg->fitbox = {0, 0, fw, d * fh};
    pdc_check_fitbox(&vg->fitbox, 0);

    // Brings the clip rectangle K from the system C into the current one and cuts fitbox with it.
    // Only a shift, quarter turns and mirroring lie between the two, so the bounding rectangle of
    // the transformed corners is exact. Without an intersection fitbox stays uncut.
    if (clip)
    {
        pdc_matrix inv, TT;
        pdc_invert_matrix(pdc, &inv, &vg->ctm);
        pdc_multiply_matrix3(&TT, &C, &inv);
        pdc_vector kp[5];
        pdc_rect2polyline(&TT, &K, kp);
        pdc_rectangle kr, cut;
        pdc_polyline2rect(kp, 4, &kr);
        if (pdc_rect_intersect(&cut, &vg->fitbox, &kr))
            vg->fitbox = cut;
    }
    // Comes after the cut, so the matchbox covers the visible part, and before the drawing, so its
    // fill lies under the graphic. A query passes its own matrix, because the page's current one
    // was never changed.
    if (vg->matchbox != nullptr)
    {
        pdf_set_mbox_rect(p, vg->matchbox, &vg->fitbox, 0);
        if (out)
            pdf_draw_mbox_rectangle(p, vg->matchbox, PDF_MBOX_FILL | PDF_MBOX_STROKE);
        pdf_add_mbox(p, vg->matchbox, out ? nullptr : &vg->ctm);
    }
    // Fitted length of one unit of the graphic: a scale of -0.5 with a fit factor of 3 gives 1.5,
    // the sign being applied already.
    double ux = fabs(sx) * fsx, uy = fabs(sy) * fsy;
    // Shifts the lower left corner of the matchbox's clip to the origin; with llx = 10 and ux = 2
    // that is a shift by -20. The shift stays in M, unwritten, so the clipping rectangle below is
    // still drawn at the unshifted origin.
    if (mclip)
    {
        pdc_translation_matrix(-mclipr.llx * ux, -d * mclipr.lly * uy, &T);
        precede(&M, T);
        if (out)
        {
            pdf__rect(p, 0, 0, fw, d * fh);
            pdf__clip(p);
        }
    }
    // A query stops here, so that vg->ctm stays in the units of fitbox; pdf__info_graphics
    // combines the two.
    if (!out)
        return;
    // The last factor goes from the graphic's units to fitted lengths; d turns the y axis upward
    // again, so the drawing is not upside down on a page that counts downward.
    pdc_scale_matrix(ux, d * uy, &T);
    precede(&M, T);
    write_matrix(vg, &M);
    // The graphic starts from a reset state, not from the client's settings. The gstate option has
    // to follow, or the reset would undo it.
    pdf_reset_gstate(p);
    pdf_reinit_tstate(p);
    if (f.gstate != -1)
        pdf__set_gstate(p, f.gstate);
}

// ---- placing -------------------------------------------------------------------------------

void pdf_vecgra_create_links(pdf_vecgra *vg)
{
    // Leaves before the parent is checked, so a graphic without links causes no warning.
    if (vg->links == nullptr || pdc_vtr_size(vg->links) == 0)
        return;
    PDF *p = vg->p;
    if (!pdf_tagged_check_annot_parent(p, 7))
    {
        // an element that takes no annotations (a grouping element, an artifact): the links
        // go, the document stays
        const char *parent = pdf_get_activeitemname(p);
        pdc_warning(p->pdc, PDF_E_TAG_ELEMENT_TYPE_NOT, parent != nullptr ? parent : "",
                    "annotation", "Link", nullptr);
        return;
    }
    int n = pdc_vtr_size(vg->links);
    for (int i = 0; i < n; ++i)
    {
        tagged_link *l = pdc_vtr_at<tagged_link>(vg->links, i);
        pdf__create_annotation(p, l->rect.llx, l->rect.lly, l->rect.urx, l->rect.ury, "Link",
                               l->optlist);
    }
}

// The graphic's template in this document, made on first use: for a blank templateoptions
// at the first placement, for one given while loading again in every later document.
static int current_template(PDF *p, int graphics, pdf_vecgra *vg)
{
    // The result -1 has two meanings, no template wanted or its creation failed; place_graphics
    // tells them apart by istemplate.
    if (vg->template_ != -1 || !vg->istemplate)
        return vg->template_;
    return pdf_vecgra_create_template(p, graphics);
}

static void place_graphics(PDF *p, int graphics, double x, double y, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
    vg->loglevel = pdc_logg_get_level(pdc, trc_vecgra);
    int t = current_template(p, graphics, vg);
    // Fetched again by handle: an image element of the SVG can load further graphics into the same
    // table while the template is made, so the earlier pointer is not relied on.
    vg = pdf_get_vecgra(p, graphics);
    if (vg->istemplate && t == -1)
        return; // the template failed under the error policy "return"
    // A save is not allowed inside a text object, so the text ends first. The save encloses the
    // matrices, clips and state changes of the fit and the drawing, up to the restore at the end.
    pdf_end_text(p);
    pdf__save(p);
    vg->nooutput = 0;
    pdf_fit_vecgra(vg, x, y, optlist);
    int item = -1;
    // Follows the fit, which reads the tag option and computes the box handed over here.
    if (pdf_tagged_is_active(p))
    {
        // an error here leaves the client's handle alone
        if (vg->tag != nullptr)
            item = pdf__begin_item(p, "", vg->tag);
        pdf_tagged_update_item_bbox(p, &vg->fitbox, &vg->ctm);
        pdf_tagged_check_content(p, pdf_content_vecgra, "pdf__fit_graphics");
    }
    if (t != -1)
        pdf_draw_xobject(p, vg->xobject);
    else
    {
        // A direct drawing replaces the default RGB space; pdf__fit_graphics puts it back after
        // success and failure alike.
        pdf_svg_write_srgb_profile(vg);
        pdf_svg_render_template(vg);
    }
    vg = pdf_get_vecgra(p, graphics);
    // the links go into the graphic's element when it takes them (P), else beside it once
    // it ends (a Figure or Artifact takes no annotations)
    if (item != -1 && !pdf_tagged_check_annot_parent(p, 7))
    {
        pdf__end_item(p, item);
        item = -1;
    }
    pdf_vecgra_create_links(vg);
    if (item != -1)
        pdf__end_item(p, item);
    pdf__restore(p);
    // placed: the client reads the last warning of the drawing (characters no font could
    // show, a family not found), not what a later text line or a font search recorded
    pdc_clear_passed_error(pdc);
}

void pdf__fit_graphics(PDF *p, int graphics, double x, double y, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // Called for its check alone: a dead handle raises 1118 before the coordinates are looked at.
    pdf_get_vecgra(p, graphics);
    pdc_check_number_limits(pdc, "x", x, -1e18, 1e18);
    pdc_check_number_limits(pdc, "y", y, -1e18, 1e18);
    // Kept for the error path, where a jump out of the drawing can skip the code that would reset
    // it. It is not changed after setjmp, so its value is defined when the jump arrives.
    int clamp = pdc->clampreals;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        place_graphics(p, graphics, x, y, optlist);
    if (pdc_catch_intern(pdc))
    {
        pdc->clampreals = clamp;
        // the default RGB space is the client's again, whatever failed
        if (pdf_vecgra_is_valid(p, graphics))
        {
            pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
            pdf_svg_restore_rgb_space(vg);
            vg->matchbox = nullptr;
        }
        pdc_rethrow(pdc);
        return;
    }
    // The rest of the clean-up after success; the record is looked up anew, since drawing may have
    // loaded other graphics.
    pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
    pdf_svg_restore_rgb_space(vg);
    if (vg->matchbox != nullptr)
        pdf_delete_mbox(p, vg->matchbox);
    vg->matchbox = nullptr;
}

// ---- queries ---------------------------------------------------------------------------------

static double text_result(PDF *p, const char *s)
{
    // Null and empty texts both give -1, so a client cannot tell a missing title from an empty
    // one.
    return s != nullptr && *s != 0 ? pdf_insert_utilstring(p, s, 1) : -1;
}

// Answers in three ways: stored properties come straight from the record, "fittingpossible" runs a
// trial, and the geometric keywords compute a placement at (0, 0) without output and measure it.
// That computation overwrites the placement results in the record.
double pdf__info_graphics(PDF *p, int graphics, const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
    vg->loglevel = pdc_logg_get_level(pdc, trc_vecgra);
    int code = pdc_get_required_keycode(pdc, "keyword", keyword, pdf_info_keylist);
    if (code == PDC_KEY_NOTFOUND)
        return 0;
    switch (code)
    {
    case 0:
        return text_result(p, vg->filename);
    case 1:
        return text_result(p, pdf_svg_get_title(vg));
    case 2:
        return text_result(p, pdf_svg_get_description(vg));
    case 3:
        return text_result(p, pdf_svg_get_metadata(vg));
    case 4:
        return text_result(p, "auto");
    case 5:
        return vg->graphicswidth;
    case 6:
        return vg->graphicsheight;
    case 7:
        return vg->width;
    case 8:
        return vg->height;
    case 9:
        return vg->istemplate;
    case 10:
    {
        // the identifier of the template in this document, PDF/VT only
        if (vg->template_ == -1)
            return -1;
        pdc_try_room(pdc);
        char *xid = pdf_image_vt_xid(p, pdf_get_image(p, vg->template_));
        if (xid == nullptr)
            return -1;
        // The identifier must be freed even if storing it raises, so the error is caught, the text
        // freed and the error raised again. index is written after setjmp and is therefore
        // volatile.
        char *volatile held = xid;
        volatile double index = -1;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            index = pdf_insert_utilstring(p, held, 1);
        pdc_free(pdc, held);
        if (pdc_catch_intern(pdc))
            pdc_rethrow(pdc);
        return index;
    }
    case 24:
        // the list is checked here, so that only what the placement meets is the trial's
        pdf_parse_fit_graphics_options(p, optlist);
        return pdf_simulate_vecgra(vg, nullptr, optlist);
    default:
        break;
    }
    // Cleared again on both ways out, so the record does not stay in query mode.
    vg->nooutput = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        pdf_fit_vecgra(vg, 0, 0, optlist);
    if (pdc_catch_intern(pdc))
    {
        vg = pdf_get_vecgra(p, graphics);
        vg->nooutput = 0;
        vg->matchbox = nullptr;
        pdc_rethrow(pdc);
        return 0;
    }
    vg = pdf_get_vecgra(p, graphics);
    vg->nooutput = 0;
    if (vg->matchbox != nullptr)
        pdf_delete_mbox(p, vg->matchbox);
    vg->matchbox = nullptr;
    pdc_matrix T = vg->ctm;
    // Inside a content stream vg->ctm includes the page's current matrix, which the query left
    // unchanged. Multiplying by its inverse leaves the placement alone, so the corners come out in
    // the client's coordinates.
    if (p->ppt_top != nullptr)
    {
        pdc_matrix inv;
        pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
        pdc_multiply_matrix3(&T, &vg->ctm, &inv);
    }
    pdc_vector c[5];
    pdc_rect2polyline(&T, &vg->fitbox, c);
    switch (code)
    {
    case 11:
        return vg->fitscalex;
    case 12:
        return vg->fitscaley;
    case 13:
        // Distances between corners and not differences of coordinates, so a rotated placement
        // still reports its true width: corners (0, 0) and (30, 40) give 50.
        return pdc_get_distance(&c[0], &c[1]);
    case 14:
        return pdc_get_distance(&c[0], &c[3]);
    case 23:
    {
        int path = pdf_new_query_quad_path(p, c);
        // Clients that need positive handles get numbers from 1, so the first path is not returned
        // as 0.
        return pdc->hastobepos ? path + 1 : path;
    }
    default:
        break;
    }
    // For "y3" the code is 20: 5 / 2 picks c[2], and the odd remainder picks y.
    int i = (code - 15) / 2;
    return (code - 15) % 2 ? c[i].y : c[i].x;
}

// ---- closing -----------------------------------------------------------------------------

void pdf__close_graphics(PDF *p, int graphics)
{
    // Raises 1118 for a dead handle; pdf_delete_vecgra itself does not raise.
    pdf_get_vecgra(p, graphics);
    pdf_delete_vecgra(p, graphics);
}

void pdf_write_pending_graphics(PDF *p)
{
    pdc_hvtr *v = p->vecgra != nullptr ? p->vecgra->graphics : nullptr;
    if (v == nullptr)
        return;
    int end = pdc_hvtr_end(v);
    // Closed handles leave gaps in the table, so each slot is tested first.
    for (int h = 0; h < end; ++h)
        if (pdc_hvtr_check_item(v, h))
        {
            pdf_vecgra *vg = pdc_hvtr_at<pdf_vecgra>(v, h);
            // With -1 here current_template makes a new template when the graphic is placed in the
            // next document, instead of drawing an XObject of the finished one.
            vg->template_ = -1;
            vg->xobject = -1;
        }
}

// ---- API entries -----------------------------------------------------------------------------

extern "C" int PDF_load_graphics(PDF *p, const char *type, const char *filename, int len,
                                 const char *optlist)
{
    // Each %T takes a text and its length, so len is passed twice, once for %T and once for the %d
    // after it.
    if (!pdf_enter_api(p, pdf_fn_PDF_load_graphics, "(p_%p, \"%s\", \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), type, filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_load_graphics);
    const char *name =
        filename != nullptr ? pdf_convert_filename(p, filename, len, 0) : nullptr;
    int h = pdf__load_graphics(p, type, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_load_graphics, h);
}

extern "C" void PDF_fit_graphics(PDF *p, int graphics, double x, double y, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_graphics, "(p_%p, %d, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), graphics, x, y, optlist, 0))
        return;
    pdf__fit_graphics(p, pdf_handle_arg(p, graphics), x, y, optlist);
    pdf_exit_api(p, pdf_fn_PDF_fit_graphics);
}

extern "C" double PDF_info_graphics(PDF *p, int graphics, const char *keyword,
                                    const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_graphics, "(p_%p, %d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), graphics, keyword, optlist, 0))
        return pdf_refused_double(pdf_fn_PDF_info_graphics);
    double v = pdf__info_graphics(p, pdf_handle_arg(p, graphics), keyword, optlist);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_graphics, v);
}

extern "C" void PDF_close_graphics(PDF *p, int graphics)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close_graphics, "(p_%p, %d)\n", static_cast<void *>(p),
                       graphics))
        return;
    pdf__close_graphics(p, pdf_handle_arg(p, graphics));
    pdf_exit_api(p, pdf_fn_PDF_close_graphics);
}
