// The renderer's calls into the generator: each traces itself in the graphic's log, names
// its operation in error messages, does nothing that writes while the graphic renders
// without output, and turns a failure into a report of the graphic (pdf_svg_error).
#include "vecgra/pdf_svg_ctx.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"
#include "interactive/pdf_interactive.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"

// Reports a failure of the graphic. A negative errnum keeps the message that the failed call left
// behind, and any other number sets a new one first. The class bit decides the weight: if cls is
// set in errreferences the report is an error, otherwise a warning.
void pdf_svg_error(pdf_vecgra *vg, int errnum, int cls, const char *parm1, const char *parm2)
{
    pdc_core *pdc = vg->p->pdc;
    if (errnum >= 0)
        pdc_set_errmsg(pdc, errnum, parm1, parm2, nullptr, nullptr);
    if (vg->errreferences & cls)
        pdc_error(pdc, -1, parm1, parm2, nullptr, nullptr);
    else
        pdc_warning(pdc, -1, parm1, parm2, nullptr, nullptr);
}

// Asked before each trace, so that arguments are formatted only when level 3 of the
// vector-graphics trace is on.
static bool traced(pdf_vecgra *vg)
{
    return pdc_logg_is_enabled(vg->p->pdc, 3, trc_vecgra);
}

// The end of a call with a result: its trace, and -1 reported unless output is off.
static int result_of(pdf_vecgra *vg, int result, bool report)
{
    pdc_core *pdc = vg->p->pdc;
    // Takes back the prefix the caller set, so a function that ends through result_of must not
    // reset it itself.
    pdc_reset_errmsg_prefix(pdc);
    if (traced(vg))
        pdc_logg(pdc, "\t\t\t==> %d\n", result);
    if (result == -1 && report && !vg->nooutput)
        pdf_svg_error(vg, -1, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
    return result;
}

// Without output no action is made, and the caller gets -1 with no report.
int pdf_svg_create_action(pdf_vecgra *vg, const char *type, const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, \"%s\", \"%s\")\n", "create_action", type, optlist);
    pdc_set_errmsg_prefix(p->pdc, "create_action");
    if (vg->nooutput)
        return result_of(vg, -1, false);
    return result_of(vg, pdf__create_action(p, type, optlist), true);
}

// Tells whether a link may be made here. Links on a group pass at once, since they are only saved
// for later; others need page scope, and a failed check is reported with the message it left.
bool pdf_svg_link_scope(pdf_vecgra *vg, bool ongroup)
{
    PDF *p = vg->p;
    if (ongroup)
        return true;
    pdc_set_errmsg_prefix(p->pdc, "create_annotation");
    bool page = pdf_check_scope(p, pdf_state_page, pdc_false);
    pdc_reset_errmsg_prefix(p->pdc);
    if (!page)
        pdf_svg_error(vg, -1, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
    return page;
}

// Brings the link's rectangle through the current matrix and the optional outer one, drops it
// unless it lies in box, and then either saves the link or creates the annotation at once.
void pdf_svg_create_annotation(pdf_vecgra *vg, const pdc_rectangle *box, const pdc_rectangle *rect,
                               const char *optlist, const pdc_matrix *outer)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    if (traced(vg))
        pdc_logg(pdc, "\t\t\t%s(p, %g, %g, %g, %g, \"Link\", \"%s\")\n", "create_annotation",
                 rect->llx, rect->lly, rect->urx, rect->ury, optlist);
    // The scope check comes second, so rendering without output reports nothing. It also resets
    // the prefix on its way, which is why the prefix is set after it.
    if (vg->nooutput || !pdf_svg_link_scope(vg, outer != nullptr))
        return;
    pdc_set_errmsg_prefix(pdc, "create_annotation");
    pdc_rectangle r = *rect, pr;
    // the current matrix first, then the placement of the forms around it
    pdc_matrix M = *pdf_current_ctm(p);
    if (outer != nullptr)
    {
        // The product replaces the second matrix, hence the copy of the caller's constant one. For
        // example, if the current matrix doubles and the outer one shifts by 10, x = 3 becomes 6
        // and then 16.
        pdc_matrix O = *outer;
        pdc_multiply_matrix(&M, &O);
        M = O;
    }
    pdc_rect_transform(&M, &r, &pr);
    // The comparison uses the transformed rectangle, so box must be in the same coordinates. A
    // link that fails it vanishes without a report.
    if (!pdc_rect_contains(box, &pr))
    {
        pdc_reset_errmsg_prefix(pdc);
        return;
    }
    if (p->pdfx != 0)
        pdf_check_pdfx_annot_rect(p, &pr);
    // a group's form is no page: its links wait for the end of the placement, as tagged
    // output's links wait for the structure element
    if (pdf_tagged_is_active(p) || outer != nullptr)
    {
        if (traced(vg))
            pdc_logg(pdc, "\t\t\tLink annotation will be saved\n");
        // The rectangle is saved already transformed, so the matrices must not be applied to it
        // again.
        pdf_vecgra_add_link(vg, &pr, optlist);
    }
    else
        pdf__create_annotation(p, pr.llx, pr.lly, pr.urx, pr.ury, "Link", optlist);
    pdc_reset_errmsg_prefix(pdc);
}

// Loads a font even while output is off. It does not end through result_of, because its trace
// names the attempt and its reports depend on the error number.
int pdf_svg_load_font(pdf_vecgra *vg, const char *fontname, const char *optlist, int attempt)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    if (traced(vg))
        pdc_logg(pdc, "\t\t\t%s(p, \"%s\", \"unicode\", \"%s\")\n", "load_font", fontname, optlist);
    pdc_set_errmsg_prefix(pdc, "load_font");
    int font = pdf__load_font(p, fontname, "unicode", optlist);
    pdc_reset_errmsg_prefix(pdc);
    if (traced(vg))
    {
        if (font == -1)
            pdc_logg(pdc, "\t\t\t==> %d, attempt %d failed\n", font, attempt);
        else
            pdc_logg(pdc, "\t\t\t==> %d\n", font);
    }
    if (font == -1)
    {
        // Error 2516 is the one failure kept quiet, so that the caller can go on to another
        // attempt. It is reported on attempt 1 alone, and then only if font errors are asked for;
        // on attempt 2 it just yields -1. Other errors are reported at every attempt.
        if (pdc_get_errnum(pdc) != 2516)
            pdf_svg_error(vg, -1, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        else if (attempt == 1 && (vg->errreferences & PDF_VG_ERR_FONT))
            pdf_svg_error(vg, PDF_E_SVG_REQUESTED_FONT_NOT, PDF_VG_ERR_FONT, fontname, nullptr);
    }
    return font;
}

// The profile is loaded with or without output; without it, result_of merely keeps a failure
// quiet.
int pdf_svg_load_iccprofile(pdf_vecgra *vg, const char *name, const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, \"%s\", \"%s\")\n", "load_iccprofile", name, optlist);
    pdc_set_errmsg_prefix(p->pdc, "load_iccprofile");
    return result_of(vg, pdf__load_iccprofile(p, name, optlist), true);
}

int pdf_svg_load_image(pdf_vecgra *vg, const char *type, const char *filename,
                       const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, \"%s\", \"%s\", \"%s\")\n", "load_image", type, filename,
                 optlist);
    pdc_set_errmsg_prefix(p->pdc, "load_image");
    // A statement of its own, because the order in which arguments are evaluated is not fixed and
    // the error number below must be read after the load.
    int im = pdf__load_image(p, type, filename, optlist);
    // Error 2434 is not reported here: the caller learns of it from the -1 and the error number.
    return result_of(vg, im, pdc_get_errnum(p->pdc) != 2434);
}

void pdf_svg_fit_image(pdf_vecgra *vg, int image, double x, double y, const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, %d, %g, %g, \"%s\")\n", "fit_image", image, x, y, optlist);
    // Leaves before the prefix is set, so there is nothing to reset.
    if (vg->nooutput)
        return;
    pdc_set_errmsg_prefix(p->pdc, "fit_image");
    pdf__fit_image(p, image, x, y, optlist);
    pdc_reset_errmsg_prefix(p->pdc);
}

int pdf_svg_load_graphics(pdf_vecgra *vg, const char *type, const char *filename,
                          const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, \"%s\", \"%s\", \"%s\")\n", "load_graphics", type, filename,
                 optlist);
    pdc_set_errmsg_prefix(p->pdc, "load_graphics");
    // Loading goes ahead without output too; it is pdf_svg_fit_graphics that holds back the
    // drawing.
    return result_of(vg, pdf__load_graphics(p, type, filename, optlist), true);
}

void pdf_svg_fit_graphics(pdf_vecgra *vg, int graphics, double x, double y, const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, %d, %g, %g, \"%s\")\n", "fit_graphics", graphics, x, y,
                 optlist);
    if (vg->nooutput)
        return;
    pdc_set_errmsg_prefix(p->pdc, "fit_graphics");
    pdf__fit_graphics(p, graphics, x, y, optlist);
    pdc_reset_errmsg_prefix(p->pdc);
}

int pdf_svg_begin_pattern(pdf_vecgra *vg, const pdc_rectangle *box, const pdc_matrix *m,
                          double xstep, double ystep)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, %p, %p, %g. %g)\n", "begin_pattern",
                 static_cast<const void *>(box), static_cast<const void *>(m), xstep, ystep);
    pdc_set_errmsg_prefix(p->pdc, "begin_pattern");
    if (vg->nooutput)
        return result_of(vg, -1, false);
    int h = pdf_begin_pattern_internal(p, box, m, xstep, ystep, 1.0, 1, 1);
    // the pattern matrix flips the cell: text in it must be set top-down like the graphic
    pdf_set_ydirection(p, -1);
    // Must follow pdf_begin_pattern_internal, as it changes the content state that is current at
    // this moment.
    pdf_set_tstate_topdown(p, pdf_current_ppt(p));
    return result_of(vg, h, true);
}

void pdf_svg_end_pattern(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p)\n", "end_pattern");
    if (vg->nooutput)
        return;
    pdc_set_errmsg_prefix(p->pdc, "end_pattern");
    pdf__end_pattern(p);
    pdc_reset_errmsg_prefix(p->pdc);
    // Ending the pattern brings back the surrounding content, which goes on in the graphic's
    // direction, -1.
    pdf_set_ydirection(p, -1);
}

// Opens a template with the direction at 1 and leaves with it at -1, whether the call succeeds,
// fails or is skipped. pdf_svg_end_template brackets its call in the same way.
int pdf_svg_begin_template(pdf_vecgra *vg, double width, double height, const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, %g, %g, \"%s\")\n", "begin_template", width, height,
                 optlist);
    pdf_set_ydirection(p, 1);
    pdc_set_errmsg_prefix(p->pdc, "begin_template");
    if (vg->nooutput)
    {
        pdf_set_ydirection(p, -1);
        return result_of(vg, -1, false);
    }
    int t = pdf__begin_template_ext(p, width, height, optlist, -1);
    // the new content state draws top-down like the graphic
    pdf_set_ydirection(p, -1);
    // After a failure the current content state is not a new form's, so its text state must stay
    // as it is.
    if (t != -1)
        pdf_set_tstate_topdown(p, pdf_current_ppt(p));
    return result_of(vg, t, true);
}

void pdf_svg_end_template(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, %p, %p)\n", "end_template", nullptr, nullptr);
    // Comes before the change of direction, so this early exit has nothing to put back.
    if (vg->nooutput)
        return;
    pdf_set_ydirection(p, 1);
    pdc_set_errmsg_prefix(p->pdc, "end_template");
    pdf__end_template_ext(p, 0, 0);
    pdc_reset_errmsg_prefix(p->pdc);
    pdf_set_ydirection(p, -1);
}

// Creates a graphics state and applies it in one go. Creation happens even without output, only
// the setting is left out. A failure is returned as -1 and not reported here.
int pdf_svg_create_gstate(pdf_vecgra *vg, const char *optlist)
{
    PDF *p = vg->p;
    if (traced(vg))
        pdc_logg(p->pdc, "\t\t\t%s(p, \"%s\")\n", "create_gstate", optlist);
    pdc_set_errmsg_prefix(p->pdc, "create_gstate");
    int gs = pdf__create_gstate(p, optlist);
    if (gs != -1 && !vg->nooutput)
    {
        pdc_set_errmsg_prefix(p->pdc, "set_gstate");
        pdf__set_gstate(p, gs);
    }
    return result_of(vg, gs, false);
}

// Opens a form whose drawing continues with the line style, colors and text options in force
// outside it. The form starts with size 0 by 0, so its geometry has to be set before it ends.
// Returns the form's handle, or -1.
int pdf_svg_begin_inline_form(pdf_vecgra *vg, const char *optlist)
{
    PDF *p = vg->p;
    const pdf_ppt *outer = p->ppt_top != nullptr ? pdf_current_ppt(p) : nullptr;
    // With no content state there is nothing to carry over, and without output the call below just
    // gives -1.
    if (outer == nullptr || vg->nooutput)
        return pdf_svg_begin_template(vg, 0, 0, optlist);
    // the new content state may move the current one: copies
    pdf_gstate gs = outer->gstate[outer->sl];
    // Noted now, because outer must not be read once the form has been opened.
    bool colors = outer->cstate != nullptr, text = outer->textstate != nullptr;
    pdf_cstate cs = colors ? outer->cstate[outer->sl] : pdf_cstate{};
    pdf_text_options to = text ? *static_cast<const pdf_text_options *>(outer->textstate)
                               : pdf_text_options{};
    int t = pdf_svg_begin_template(vg, 0, 0, optlist);
    if (t == -1)
        return -1;
    // Asked for again after the begin: the current content state is now the form's.
    pdf_ppt *inner = pdf_current_ppt(p);
    pdf_gstate *g = &inner->gstate[inner->sl];
    // Copied field by field, so that the rest of the form's graphics state, such as its matrix,
    // stays as the form began it.
    g->lwidth = gs.lwidth;
    g->lcap = gs.lcap;
    g->ljoin = gs.ljoin;
    g->miter = gs.miter;
    g->flatness = gs.flatness;
    g->dashed = gs.dashed;
    // Colors and text options are taken over whole, provided both sides have them.
    if (colors && inner->cstate != nullptr)
        inner->cstate[inner->sl] = cs;
    if (text && inner->textstate != nullptr)
        *static_cast<pdf_text_options *>(inner->textstate) = to;
    return t;
}

// Opens a form to go on in where the current content stream has no save level left. The
// form's handle, or -1.
static int open_depth_form(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    // At most PDF_VG_MAX_DEPTHFORMS forms can be open at once, the size the two arrays are filled
    // to. A -1 makes pdf_svg_save skip the save.
    if (vg->nooutput || vg->ndepthforms >= PDF_VG_MAX_DEPTHFORMS)
        return -1;
    int t = pdf_svg_begin_inline_form(vg, "notopdown");
    if (t == -1)
        return -1;
    vg->depthform[vg->ndepthforms] = t;
    // The stack size is taken after the form has been opened, so it includes the form's own state.
    // close_depth_form waits for exactly this size.
    vg->depthformstate[vg->ndepthforms++] = pdc_vtr_size(p->pdf_state_stack);
    pdc_logg_cond(p->pdc, 3, trc_vecgra, "\t\t\tsave levels go on in form %d\n",
                  pdc_get_client_handle(p->pdc, t));
    return t;
}

// Ends the form of the innermost depth form once its content is back at its first level,
// and draws it where it was opened.
static void close_depth_form(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    // Runs after each restore, and mostly there is nothing to close. With a recorded size of 4, a
    // template opened inside the form makes the stack larger, so a restore in there leaves the
    // form open until the size is 4 again.
    if (vg->ndepthforms == 0 ||
        vg->depthformstate[vg->ndepthforms - 1] != pdc_vtr_size(p->pdf_state_stack) ||
        pdf_current_ppt(p)->sl != 0)
        return;
    int t = vg->depthform[--vg->ndepthforms];
    // the content keeps to the graphic's clip: the form's box takes whatever it draws
    pdc_rectangle box = {-32767, -32767, 32767, 32767};
    pdc_matrix m;
    pdc_identity_matrix(&m);
    // The form was begun with size 0 by 0, so without this box its content would not show. The
    // identity matrix keeps its coordinates equal to those around it.
    pdf_set_template_geometry(p, t, &box, &m);
    pdf_svg_end_template(vg);
    // Comes after the end, when the outer content is current again, so the form appears in the
    // right drawing order.
    pdf_draw_xobject(p, pdf_get_image(p, t)->no);
}

// Saves the graphics state in one of three ways: directly, inside a newly opened depth form if the
// current content has no level left, or not at all, in which case the save is counted so that its
// restore can be passed over.
void pdf_svg_save(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    pdc_set_errmsg_prefix(pdc, "save");
    // The form is tried only if the level check fails. When it opens, pdf__save below works in the
    // form's content, and the matching restore lets close_depth_form end it.
    if (pdf_check_save_level(p) || open_depth_form(vg) != -1)
    {
        if (pdc_logg_is_enabled(pdc, 5, trc_vecgra))
            pdc_logg(pdc, "\t\t\t%s(p)\n", "save");
        // Set a second time because opening a depth form replaces and resets the prefix.
        pdc_set_errmsg_prefix(pdc, "save");
        pdf__save(p);
        pdc_reset_errmsg_prefix(pdc);
        return;
    }
    pdc_reset_errmsg_prefix(pdc);
    ++vg->skippedsaves;
    // 999 skipped saves that are open together are put up with; the 1000th raises the error.
    if (vg->skippedsaves > 999)
    {
        pdc_error(pdc, PDF_E_SVG_INFINITE_LOOP_THREATENS,
                  pdc_errprintf(pdc, "%d save levels skipped", vg->skippedsaves), nullptr,
                  nullptr, nullptr);
        return;
    }
    // Reports the skipped save with the message left by the failed attempt.
    pdf_svg_error(vg, -1, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
    pdc_logg_cond(pdc, 1, trc_warning, "[Program will be continued]\n");
}

// Undoes the innermost pdf_svg_save, so calls must pair up with it.
void pdf_svg_restore(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    // Skipped saves are the innermost ones and are used up first. If the last two of three saves
    // were skipped, two restores just count down and the third reaches pdf__restore.
    if (vg->skippedsaves > 0)
    {
        // the restore of a skipped save
        --vg->skippedsaves;
        return;
    }
    pdc_set_errmsg_prefix(pdc, "restore");
    if (pdc_logg_is_enabled(pdc, 5, trc_vecgra))
        pdc_logg(pdc, "\t\t\t%s(p)\n", "restore");
    if (pdf_check_restore_level(p))
    {
        pdf__restore(p);
        pdc_reset_errmsg_prefix(pdc);
        // Must follow the restore, which may have brought a depth form back to its first level.
        close_depth_form(vg);
        return;
    }
    pdc_reset_errmsg_prefix(pdc);
    // A restore without a level to go back to changes nothing and is reported with the message of
    // the check.
    pdf_svg_error(vg, -1, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
}
