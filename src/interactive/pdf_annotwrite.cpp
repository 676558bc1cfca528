// Writing annotations at page end: the /Annots array, each annotation's dictionary with
// its colours, dates, custom and type entries, and the appearances of templates.
#include "interactive/pdf_annot.h"
#include "interactive/pdf_field.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "document/pdf_dest.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "image/pdf_image.h"
#include "attach/pdf_attach.h"
#include "layers/pdf_layer.h"
#include "media/pdf_media.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

namespace
{
// Turns the annotations collected for a page into PDF objects. The page's end calls
// pdf_write_page_annots, which writes the array of references, then each annotation's dictionary
// through write_annot, and last the files and rich media those dictionaries refer to. Object
// numbers are settled before the array is written, so popups, parents and replies can refer to
// annotations that come later. Appearances take two passes of pdf_annot_appearance: one with write
// 0 reserves an object number and may change the rectangle, and one with write 1, inside
// write_annot, puts out /AP.
constexpr const char *borderstyle_names[] = {"S", "D", "B", "I", "U"};
constexpr const char *highlight_names[] = {"N", "I", "O", "P"};
// Annotation types are single bits, so one & tests a type against a whole group such as this one.
constexpr int textmarkup = ann_highlight | ann_underline | ann_squiggly | ann_strikeout;
// Types with a bit in this mask get /CreationDate besides /M in write_annot. Of the low sixteen
// bits only 0x2 and 0x4000 are left out.
constexpr int markup_mask = 0xBFFD;

// The keyword gives -1, the same value parse_templates starts from, so further on it counts as no
// template.
constexpr pdc_keyword_entry template_keylist[] = {{"viewer", -1}, {nullptr, 0}};
constexpr pdc_option_def template_options[] = {
    {"normal", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, template_keylist, 0},
    {"rollover", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, template_keylist, 0},
    {"down", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, template_keylist, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_position_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(template_options));

// The parsed template option list of one annotation. The first three are template handles, with -1
// for none.
struct appearances
{
    int normal, rollover, down, fitmethod;
    double position[2]; // percentages of the rectangle
};

appearances parse_templates(PDF *p, const char *list)
{
    // Fit method 4 with position 0 0 means that the rectangle stays as the client gave it;
    // fit_to_template tests for exactly these values.
    appearances ap = {-1, -1, -1, 4, {0, 0}};
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, list, template_options, pdc_true);
    pdc_get_optvalues("normal", r, &ap.normal, nullptr);
    pdc_get_optvalues("rollover", r, &ap.rollover, nullptr);
    pdc_get_optvalues("down", r, &ap.down, nullptr);
    pdc_get_optvalues("fitmethod", r, &ap.fitmethod, nullptr);
    int n = pdc_get_optvalues("position", r, ap.position, nullptr);
    if (n > 0)
    {
        pdc_get_position_values(p->pdc, ap.position, n);
        // A single value counts for both directions: 50 becomes 50 50.
        if (n == 1)
            ap.position[1] = ap.position[0];
    }
    if (ap.normal >= 0)
    {
        if (ap.rollover == -1)
            ap.rollover = ap.normal;
        if (ap.down == -1)
            ap.down = ap.normal;
    }
    return ap;
}

// Gray and CMYK below PDF 1.7, where only three numbers are read, become their RGB values.
void write_color(PDF *p, const char *key, const pdf_coloropt *c)
{
    pdc_output *out = p->out;
    const double *v = c->value;
    if (c->type == color_none)
        return;
    // From PDF 1.7 on the colour keeps its own space; a reader tells gray, RGB and CMYK apart by
    // the one, three or four numbers in the array.
    if (p->compatibility >= 170)
    {
        if (c->type == color_gray)
            pdc_printf(out, "%s[%f]", key, v[0]);
        else if (c->type == color_rgb)
            pdc_printf(out, "%s[%f %f %f]", key, v[0], v[1], v[2]);
        else if (c->type == color_cmyk)
            pdc_printf(out, "%s[%f %f %f %f]", key, v[0], v[1], v[2], v[3]);
        else
            pdc_error(p->pdc, 1926, "pdf_write_annot_color", "colour type", nullptr, nullptr);
        return;
    }
    // The values are copied because the conversion below overwrites them while still reading the
    // source. CMYK 0.2 0.4 0 0.5 becomes 0.8*0.5, 0.6*0.5 and 1*0.5, that is RGB 0.4 0.3 0.5.
    double rgb[3] = {v[0], v[1], v[2]};
    if (c->type == color_gray)
        rgb[1] = rgb[2] = v[0];
    else if (c->type == color_cmyk)
        for (int i = 0; i < 3; ++i)
            rgb[i] = (1.0 - v[i]) * (1.0 - v[3]);
    pdc_printf(out, "%s[%f %f %f]", key, rgb[0], rgb[1], rgb[2]);
}

// Indexed by the codes in activate3d: this table by elements 0 and 2, the state names by 1 and 3.
// The empty strings only keep the later codes in their places.
constexpr const char *enable_names[] = {"PO", "PV", "XA", "", "", "PC", "PI"};
constexpr const char *state_names[] = {"", "", "", "I", "L", "", "", "U"};
constexpr const char *playmode_names[] = {"Once", "Open", "Repeat", "Palindrome"};

// The stream's object number comes from write_annot, which fetches it before the annotation's
// object is opened.
void write_3d_entries(PDF *p, const pdf_annot *a, int stream)
{
    pdc_output *out = p->out;
    pdc_objref(out, "/3DD", stream);
    // Two negative codes select a view by name, L or D, and values from 0 are view handles. With
    // any other negative value /3DV is left out and the viewer uses its default.
    if (a->view3d == -2)
        pdc_puts(out, "/3DV/L");
    else if (a->view3d == -5)
        pdc_puts(out, "/3DV/D");
    else if (a->view3d >= 0)
        pdc_objref(out, "/3DV", pdf_get_3dview_objid(p, a->view3d));
    const int *act = a->activate3d;
    // The values 2, 4, 6 and 7 stand for the PDF defaults XA, L, PI and U. The dictionary appears
    // only if something differs from its default: codes 0 4 6 7 with the toolbar on and no model
    // tree give /3DA<</A/PO>>.
    if (act[0] != 2 || act[1] != 4 || act[2] != 6 || act[3] != 7 || a->modeltree || !a->toolbar)
    {
        pdc_puts(out, "/3DA<<");
        if (act[0] != 2)
            pdc_printf(out, "/A/%s", enable_names[act[0]]);
        if (act[1] != 4)
            pdc_printf(out, "/AIS/%s", state_names[act[1]]);
        // Code 2 means XA when activating but XD when deactivating, so it can't be taken from the
        // shared table here.
        if (act[2] != 6)
            pdc_printf(out, "/D/%s", act[2] == 2 ? "XD" : enable_names[act[2]]);
        if (act[3] != 7)
            pdc_printf(out, "/DIS/%s", state_names[act[3]]);
        if (a->modeltree)
            pdc_puts(out, "/NP true");
        if (!a->toolbar)
            pdc_puts(out, "/TB false");
        pdc_puts(out, ">>");
    }
    if (!a->interactive3d)
        pdc_puts(out, "/3DI false");
    if (a->has3dbox)
        pdc_printf(out, "/3DB[%f %f %f %f]", a->box3d[0], a->box3d[1], a->box3d[2], a->box3d[3]);
}

// The window scale as numerator and denominator: the fewest decimal places that hold it,
// at most five.
void scale_fraction(double s, long *num, long *den)
{
    // Full screen is a marker and not a ratio; it goes out as 999 to 1 without entering the loop.
    if (s == pdf_movie_fullscreen)
    {
        *num = 999;
        *den = 1;
        return;
    }
    long d = 1;
    long n = (long)s;
    // Each round adds a decimal place until the fraction matches within a relative 1e-9. 1.5 stops
    // at 15/10; one third never matches and ends after five rounds as 33333/100000.
    for (int i = 0; i < 5 && fabs((double)n - s * (double)d) > 1e-9 * s * (double)d; ++i)
    {
        d *= 10;
        // The cast cuts off decimals, so the small addition is needed: 0.29 * 100 is slightly
        // below 29 in floating point and would become 28.
        n = (long)(s * (double)d + 1e-9 * s * (double)d);
    }
    *num = n;
    *den = d;
}

void write_movie_entries(PDF *p, const pdf_annot *a)
{
    pdc_output *out = p->out;
    pdc_puts(out, "/Movie<</F");
    // Without an asset the file is named by a plain file specification; with one, the attachment's
    // own specification and object number are used.
    if (a->asset == -1)
    {
        pdc_puts(out, "<</Type/Filespec/F");
        pdf_put_pdffilename(p, a->moviefile);
        if (p->compatibility >= 170)
        {
            pdc_puts(out, "/UF");
            pdf_put_pdfunifilename(p, a->moviefile);
        }
        pdc_puts(out, ">>");
    }
    else
        pdf_write_attachment_filespec(p, pdf_get_asset_attachment(p, a->asset), pdf_get_asset_objid(p, a->asset));
    // The value -2 asks for the poster from the movie itself. From 0 on it is already an object
    // number and is written without a lookup.
    if (a->poster == -2)
        pdc_puts(out, "/Poster true");
    else if (a->poster >= 0)
        pdc_objref(out, "/Poster", a->poster);
    pdc_puts(out, ">>");
    // If no activation option is set there is nothing to say about playing, and /A is left out
    // altogether.
    if (pdf_movie_activation_option(a) == nullptr)
        return;
    pdc_puts(out, "/A<<");
    // Volume 1, no controls and mode Once are the PDF defaults, so only other values are written.
    if (a->volume != 1)
        pdc_printf(out, "/Volume %f", a->volume);
    if (a->showcontrols)
        pdc_puts(out, "/ShowControls true");
    if (a->playmode != 0)
        pdc_printf(out, "/Mode/%s", playmode_names[a->playmode]);
    // A scale of 0 means no floating window. The position is nested here because it has a meaning
    // only for such a window.
    if (a->windowscale != 0)
    {
        long num = 0, den = 1;
        scale_fraction(a->windowscale, &num, &den);
        pdc_printf(out, "/FWScale[%ld %ld]", num, den);
        // Percentages become fractions, and the vertical one is turned round: 25 25 is written as
        // 0.25 0.75. The centre, 50 50, is the default and is omitted.
        if (a->windowpos[0] != 50 || a->windowpos[1] != 50)
            pdc_printf(out, "/FWPosition[%f %f]", a->windowpos[0] / 100, 1 - a->windowpos[1] / 100);
    }
    pdc_puts(out, ">>");
}

// Gives the object number of the first annotation on this page with exactly this name, or -1. An
// empty name matches nothing, and annotations on other pages are not found.
int find_named_on_page(const pdf_annot_list *list, const char *name)
{
    if (name == nullptr || *name == 0)
        return -1;
    for (int i = 0; i < list->n; ++i)
        if (list->items[i].name != nullptr && strcmp(list->items[i].name, name) == 0)
            return list->items[i].objid;
    return -1;
}

int flags_of(const pdf_annot *a)
{
    // The values are the bits of the PDF /F entry. Print, NoZoom and NoRotate are set by the
    // absence of a property: display 0 with zoom and rotate on gives 4, and adding readonly gives
    // 68. A result of 0 makes write_annot leave out /F.
    int f = 0;
    if (a->display & 2)
        f |= 2;
    if (!(a->display & 4))
        f |= 4;
    if (!a->zoom)
        f |= 8;
    if (!a->rotate)
        f |= 16;
    if (a->display & 8)
        f |= 32;
    if (a->readonly)
        f |= 64;
    if (a->locked)
        f |= 128;
    if (a->lockedcontents)
        f |= 512;
    return f;
}

void write_points(PDF *p, const pdf_annot *a)
{
    pdc_output *out = p->out;
    int t = a->type;
    if (t & (textmarkup | ann_link))
    {
        pdc_puts(out, "/QuadPoints[");
        for (int i = 0; i < a->npolylines; ++i)
        {
            int n = a->polylines[i].np;
            // A quadrilateral is four points, eight numbers. Of the first polyline, points after
            // the fourth are not written.
            if (i == 0 && n > 4)
                n = 4;
            for (int k = 0; k < n; ++k)
                pdc_printf(out, "%f %f ", a->polylines[i].p[k].x, a->polylines[i].p[k].y);
        }
        pdc_puts(out, "]");
    }
    else if (t == ann_ink)
    {
        // Ink needs one inner array per stroke, otherwise separate strokes would run together. The
        // vertices further down form a single flat list.
        pdc_puts(out, "/InkList[");
        for (int i = 0; i < a->npolylines; ++i)
        {
            pdc_puts(out, "[");
            for (int k = 0; k < a->polylines[i].np; ++k)
                pdc_printf(out, "%f %f ", a->polylines[i].p[k].x, a->polylines[i].p[k].y);
            pdc_puts(out, "]");
        }
        pdc_puts(out, "]");
    }
    else
    {
        pdc_puts(out, "/Vertices[");
        for (int i = 0; i < a->npolylines; ++i)
            for (int k = 0; k < a->polylines[i].np; ++k)
                pdc_printf(out, "%f %f ", a->polylines[i].p[k].x, a->polylines[i].p[k].y);
        pdc_puts(out, "]");
    }
}

// Entries that depend on the type, up to the geometry. They go into the dictionary write_annot has
// open, so nothing here may start an object.
void write_first_group(PDF *p, const pdf_annot *a)
{
    pdc_output *out = p->out;
    int t = a->type;
    if (t == ann_text && a->state != 0)
    {
        // For these two pairs of model and state only /StateModel is written, and /State is left
        // out.
        bool neutral = (a->statemodel == 2 && a->state == 3) || (a->statemodel == 1 && a->state == 8);
        if (!neutral)
        {
            pdc_puts(out, "/State");
            pdf_put_hypertext(p, pdc_get_keyword(a->state, pdf_state_pdfkeylist));
        }
        pdc_puts(out, "/StateModel");
        pdf_put_hypertext(p, pdc_get_keyword(a->statemodel, pdf_statemodel_pdfkeylist));
    }
    if ((t & (ann_text | ann_popup)) && a->open)
        pdc_puts(out, "/Open true");
    if (t == ann_freetext)
    {
        if (a->alignment != 0)
            pdc_printf(out, "/Q %d", a->alignment);
        pdf_write_annot_da(p, a);
        if (p->compatibility >= 150)
            pdf_write_default_style(p, a);
        // nline counts numbers and not points, so a callout line of three points has nline 6.
        if (a->nline > 0)
        {
            pdc_puts(out, "/CL[");
            for (int i = 0; i < a->nline; ++i)
                pdc_printf(out, "%f ", a->line[i]);
            // Free text takes one ending as a plain name, whereas lines and polylines take a pair
            // in write_second_group.
            pdc_printf(out, "]/LE/%s", pdc_get_keyword(a->endings[0], pdf_endingstyles_pdfkeylist));
            if (p->compatibility >= 160)
                pdc_puts(out, "/IT/FreeTextCallout");
        }
    }
    if (t == ann_line)
    {
        pdc_printf(out, "/L[%f %f %f %f]", a->line[0], a->line[1], a->line[2], a->line[3]);
        // Remembers whether leader lines, their offset or a moved caption was written, as these
        // make the line a dimension line. A caption in its normal place does not.
        bool dimension = false;
        // A leader length may be negative, for the other side of the line, hence fabs. The
        // extension /LLE is written only together with /LL, which it requires.
        if (fabs(a->leader[0]) >= 1e-6)
        {
            pdc_printf(out, "/LL %f", a->leader[0]);
            if (a->leader[1] != 0)
                pdc_printf(out, "/LLE %f", a->leader[1]);
            dimension = true;
        }
        if (a->leaderoffset >= 1e-6)
        {
            pdc_printf(out, "/LLO %f", a->leaderoffset);
            dimension = true;
        }
        if (a->showcaption)
        {
            pdc_puts(out, "/Cap true");
            if (a->captionposition == 1)
                pdc_puts(out, "/CP/Top");
            if (fabs(a->captionoffset[0]) >= 1e-6 || fabs(a->captionoffset[1]) >= 1e-6)
            {
                pdc_printf(out, "/CO[%f %f]", a->captionoffset[0], a->captionoffset[1]);
                dimension = true;
            }
        }
        if (p->compatibility >= 160)
        {
            // Dimension wins over arrow: a line with leader length 10 and arrow heads gets
            // LineDimension.
            if (dimension)
                pdc_puts(out, "/IT/LineDimension");
            else if (a->endings[0] != 0 || a->endings[1] != 0)
                pdc_puts(out, "/IT/LineArrow");
        }
    }
    // A link needs its outline only when rotated, since /Rect then covers more than the active
    // area. Links may have /QuadPoints from PDF 1.6 on.
    if ((t & (textmarkup | ann_ink | ann_polygon | ann_polyline)) ||
        (t == ann_link && a->rotated && p->compatibility >= 160))
        write_points(p, a);
}

void write_second_group(PDF *p, const pdf_annot *a)
{
    pdc_output *out = p->out;
    int t = a->type;
    if (t == ann_link)
    {
        if (a->dest != nullptr)
        {
            pdc_puts(out, "/Dest");
            pdf_write_destination(p, a->dest);
        }
        // Code 1 is I, invert, which a viewer assumes without /H.
        if (a->highlight != 1)
            pdc_printf(out, "/H/%s", highlight_names[a->highlight]);
    }
    if ((t & (ann_freetext | ann_stamp)) && a->orientate != 0)
        pdc_printf(out, "/Rotate %d", a->orientate);
    // The array always holds both ends, so one set ending is enough to write the two.
    if ((t & (ann_line | ann_polyline)) && (a->endings[0] != 0 || a->endings[1] != 0))
        pdc_printf(out, "/LE[/%s /%s]", pdc_get_keyword(a->endings[0], pdf_endingstyles_pdfkeylist),
                   pdc_get_keyword(a->endings[1], pdf_endingstyles_pdfkeylist));
}

// Writes one annotation as an indirect object. Everything that creates objects of its own is done
// before pdc_begin_obj, since indirect objects can't be nested; what can't be done earlier, such
// as embedding a file, is left to pdf_write_page_annots.
void write_annot(PDF *p, const pdf_annot_list *list, pdf_annot *a)
{
    pdc_output *out = p->out;
    int t = a->type;
    pdf_check_pdfx_annot_rect(p, &a->rect);
    // Filled only if there is an action list; the later use for /A and /AA makes the same test.
    int ids[PDF_MAX_EVENTS];
    if (a->action != nullptr)
        pdf_parse_event_optlist(p, pdf_event_annotation, ids, a->action);
    int stream3d = t == ann_3d ? pdf_get_3ddata_objid(p, a->data3d, a->shared3d) : -1;
    // The number was reserved by pdf_annot_appearance with write 0. The form takes the rectangle
    // as it is after any fitting to a template.
    if (a->ownap != -1)
        pdf_write_annot_form_xobject(p, a->ownap, &a->rect);

    pdc_begin_obj(out, a->objid);
    pdc_printf(out, "<</Type/Annot/Subtype/%s", pdc_get_keyword(t, pdf_annottype_pdfkeylist));
    if (a->structparent >= 0)
        pdc_printf(out, "/StructParent %d", a->structparent);
    if (a->contents != nullptr)
    {
        pdc_puts(out, "/Contents");
        if (t == ann_freetext)
            pdf_put_fieldtext(p, a->contents);
        else
            pdf_put_hypertext(p, a->contents);
    }
    // Refers to the current page, so the annotations must be written before another page becomes
    // current.
    pdc_objref(out, "/P", pdf_get_curpage_id(p));
    pdc_printf(out, "/Rect[%f %f %f %f]", a->rect.llx, a->rect.lly, a->rect.urx, a->rect.ury);
    if (a->name != nullptr)
    {
        pdc_puts(out, "/NM");
        pdf_put_hypertext(p, a->name);
    }
    int f = flags_of(a);
    if (f != 0)
        pdc_printf(out, "/F %d", f);
    // The border is given twice: viewers that know /BS ignore /Border, older ones read only
    // /Border. Both must carry the same width and dashes: width 2 dashed 3 3 gives /W 2/S/D/D[3 3]
    // and [0 0 2[3 3]].
    pdc_printf(out, "/BS<</W %d/S/%s", a->linewidth, borderstyle_names[a->borderstyle]);
    if (a->borderstyle == 1)
        pdc_printf(out, "/D[%f %f]", a->dash[0], a->dash[1]);
    pdc_printf(out, ">>/Border[0 0 %f", (double)a->linewidth);
    if (a->borderstyle == 1)
        pdc_printf(out, "[%f %f]", a->dash[0], a->dash[1]);
    pdc_puts(out, "]");
    write_color(p, "/C", &a->annotcolor);
    if (a->title != nullptr && *a->title != 0)
    {
        pdc_puts(out, "/T");
        pdf_put_hypertext(p, a->title);
    }
    if (a->subject != nullptr && *a->subject != 0)
    {
        pdc_puts(out, "/Subj");
        pdf_put_hypertext(p, a->subject);
    }
    // A popup name that isn't found on this page leaves out the entry without an error.
    int popup = find_named_on_page(list, a->popup);
    if (popup != -1)
        pdc_objref(out, "/Popup", popup);
    if (a->iconname != nullptr && *a->iconname != 0)
        pdc_printf(out, "/Name/%s", a->iconname);
    // The clock is read once, so /M and /CreationDate are equal. When date stamps are switched off
    // neither is written, and the dictionary does not depend on the time of the run.
    if (a->createdate && !p->avoiddatestamp && !p->pdc->ptfrun)
    {
        char date[PDC_TIMESTR_SIZE];
        pdc_get_timestr_now(date);
        pdc_puts(out, "/M");
        pdf_put_hypertext(p, date);
        pdc_puts(out, "\n");
        if (t & markup_mask)
        {
            pdc_puts(out, "/CreationDate");
            pdf_put_hypertext(p, date);
            pdc_puts(out, "\n");
        }
    }
    if (a->opacity != 1.0)
        pdc_printf(out, "/CA %f", a->opacity);
    // /RT is written for a group only; a plain reply is the PDF default.
    if (a->inreplyto_id != -1)
    {
        pdc_objref(out, "/IRT", a->inreplyto_id);
        if (a->replyto == 1)
            pdc_puts(out, "/RT/Group");
    }
    if (a->action != nullptr)
        pdf_write_action_entries(p, pdf_event_annotation, ids);
    pdf_annot_custom_entries(p, a, 1);
    write_first_group(p, a);
    write_second_group(p, a);
    // A value of -1 means no cloudy border. 0 still writes the effect, but without /I, whose
    // default is 0.
    if ((t & (ann_freetext | ann_square | ann_circle | ann_polygon)) && a->cloudy > -1)
    {
        pdc_puts(out, "/BE<</S/C");
        if (a->cloudy > 0)
            pdc_printf(out, "/I %f", a->cloudy);
        pdc_puts(out, ">>");
    }
    if (t & (ann_line | ann_square | ann_circle | ann_polyline))
        write_color(p, "/IC", &a->interiorcolor);
    if (t == ann_fileattachment)
    {
        pdc_puts(out, "/FS");
        if (a->asset != -1)
            pdf_write_attachment_filespec(p, pdf_get_asset_attachment(p, a->asset),
                                          pdf_get_asset_objid(p, a->asset));
        else
        {
            // Only the number is reserved here. pdf_write_page_annots sees that embedid is no
            // longer -1 and writes the file under it once this object is closed.
            a->embedid = pdc_alloc_id(out);
            pdf_write_attachment_filespec(p, a->att, a->embedid);
        }
    }
    if (t == ann_3d)
        write_3d_entries(p, a, stream3d);
    if (t == ann_movie)
        write_movie_entries(p, a);
    if (t == ann_richmedia)
        pdf_rm_write_annot_entries(p, a->richmedia);
    if (t == ann_popup)
    {
        int parent = find_named_on_page(list, a->parentname);
        if (parent != -1)
            pdc_objref(out, "/Parent", parent);
    }
    if (a->richtext != nullptr)
    {
        pdc_puts(out, "/RC");
        pdf_put_hypertext(p, a->richtext);
    }
    if (a->layer >= 0)
        pdc_objref(out, "/OC", pdf_get_layer_objid(p, a->layer));
    // The second pass, which puts /AP into the open dictionary.
    pdf_annot_appearance(p, a, 1);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}
// A fit method other than entire, or a position, places the template's box in the rectangle
// as elements are placed into fit boxes; that box becomes the rectangle.
void fit_to_template(PDF *p, pdf_annot *a, const appearances &ap)
{
    bool placed = ap.fitmethod != 4 || ap.position[0] != 0 || ap.position[1] != 0;
    if (!placed || (ap.normal < 0 && ap.rollover < 0 && ap.down < 0))
        return;
    // The same order of preference as for /N in pdf_annot_appearance, so the rectangle fits the
    // template that is shown first.
    int first = ap.normal >= 0 ? ap.normal : ap.rollover >= 0 ? ap.rollover : ap.down;
    double w = 0, h = 0;
    pdf_get_image_size(p, first, &w, &h);
    // A template without extent can't be scaled; the rectangle stays unchanged.
    if (w <= 0 || h <= 0)
        return;
    // the rectangle is in page coordinates already: top-down content counts the vertical
    // position from the top
    pdc_vector size = {w, h}, pos = {ap.position[0] / 100, ap.position[1] / 100}, scale;
    // A position of 25 percent from the top becomes 0.75 from the bottom.
    if (pdf_get_ydirection(p) < 0)
        pos.y = 1 - pos.y;
    pdc_rectangle box;
    pdc_place_element(ap.fitmethod, 1.0, &a->rect, &pos, &size, &pos, 1, &box, &scale);
    // the box becomes rectangle and outline as it stands, not transformed again
    int user = a->usercoordinates;
    // Cleared for this one call only, and then restored to the client's setting.
    a->usercoordinates = 0;
    pdf_init_rectangle(p, a, box.llx, box.lly, box.urx, box.ury);
    a->usercoordinates = user;
}
} // namespace

void pdf_check_pdfx_annot_rect(PDF *p, const pdc_rectangle *r)
{
    if (p->pdfx == 0)
        return;
    // the box a printer cuts to: no annotation may reach into it
    pdc_rectangle box = pdf_get_pagebox(p, 1);
    // A box without width counts as not set, and the next one is tried. If the last is empty too,
    // the test below is skipped.
    if (box.urx <= box.llx)
        box = pdf_get_pagebox(p, 4);
    if (box.urx <= box.llx)
        box = pdf_get_pagebox(p, 0);
    // The comparisons are strict, so an annotation that only touches an edge passes: with the box
    // ending at 595, one starting at 595 is accepted.
    if (box.urx > box.llx && r->llx < box.urx && r->urx > box.llx && r->lly < box.ury && r->ury > box.lly)
        pdc_error(p->pdc, PDF_E_PDFX_ANNOTATIONS_INSIDE_BLEEDBOX, nullptr, nullptr, nullptr, nullptr);
}

// Returns the object number of the array, or -1 if the page has neither annotations nor fields and
// needs no /Annots.
int pdf_write_page_annots(PDF *p, pdf_annot_list *list)
{
    pdc_output *out = p->out;
    if (list == nullptr || (list->n == 0 && (list->fields == nullptr || list->fields->n == 0)))
        return -1;
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "[");
    for (int i = 0; i < list->n; ++i)
        pdc_printf(out, " %d 0 R", list->items[i].objid);
    pdf_write_page_field_refs(p, list->fields);
    pdc_puts(out, "]\n");
    pdc_end_obj(out);
    // Must run before the loop that embeds files, because write_annot assigns the embedid tested
    // there.
    for (int i = 0; i < list->n; ++i)
        write_annot(p, list, &list->items[i]);
    // the files the dictionaries refer to
    for (int i = 0; i < list->n; ++i)
    {
        pdf_annot *a = &list->items[i];
        if (a->embedid != -1)
            pdf_embed_named_file(p, a->embedid, a->att->openfilename, a->att->mimetype,
                                 a->att->filesize, nullptr, nullptr, nullptr);
        // a replica's rich media is its original's, written with it
        if (a->richmedia != nullptr && !a->replica)
            pdf_rm_write_objects(p, a->richmedia);
    }
    pdf_write_page_fields(p, list->fields);
    return id;
}

void pdf_annot_appearance(PDF *p, pdf_annot *a, int write)
{
    // 3D and rich media show an empty form until they are activated
    bool own = (a->type & (ann_3d | ann_richmedia)) != 0;
    appearances ap = {-1, -1, -1, 4, {0, 0}};
    if (a->tmpl != nullptr)
        ap = parse_templates(p, a->tmpl);
    // Past this point an annotation without a form of its own has at least one template, which the
    // choice of /N relies on.
    if (!own && ap.normal < 0 && ap.rollover < 0 && ap.down < 0)
        return;
    if (!write)
    {
        // The empty form is needed only if no normal template takes its place; a rollover or down
        // template alone doesn't replace it.
        if (own && ap.normal < 0)
            a->ownap = pdc_alloc_id(p->out);
        // Has to happen in this pass, before /Rect and the form's /BBox are written from the
        // rectangle.
        fit_to_template(p, a, ap);
        return;
    }
    pdc_output *out = p->out;
    // /N is required wherever /AP is written: without a normal appearance of the client's the
    // rollover appearance stands in, else the down appearance
    int shown = ap.normal >= 0 ? ap.normal : ap.rollover >= 0 ? ap.rollover : ap.down;
    int normal = ap.normal >= 0 || !own ? pdf_get_image_xobject(p, shown) : a->ownap;
    // Fails if an annotation that needs its own form was never taken through the pass with write
    // 0, as ownap would still be -1.
    PDC_ASSERT(p->pdc, normal != -1);
    pdc_puts(out, "/AP<<");
    pdc_objref(out, "/N", normal);
    if (ap.rollover >= 0)
        pdc_objref(out, "/R", pdf_get_image_xobject(p, ap.rollover));
    if (ap.down >= 0)
        pdc_objref(out, "/D", pdf_get_image_xobject(p, ap.down));
    pdc_puts(out, ">>");
}

// The stream is opened and closed without data, so the form draws nothing and only its box
// matters.
void pdf_write_annot_form_xobject(PDF *p, int objid, const pdc_rectangle *r)
{
    pdc_output *out = p->out;
    pdc_begin_stream_dict(out, objid, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_printf(out, "/Type/XObject/Subtype/Form/Resources<<>>/BBox[%f %f %f %f]", r->llx, r->lly, r->urx,
               r->ury);
    if (p->compatibility < 170)
        pdc_puts(out, "/FormType 1");
    pdc_begin_stream_data(out);
    pdc_end_stream_object(out, nullptr);
}

void pdf_write_annot_da(PDF *p, const pdf_annot *a)
{
    // Without a font there is no valid text setting, and /DA is left out.
    if (a->font < 0)
        return;
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, a->font);
    char buf[256];
    // The length returned is where the colour operator is appended. A font named F1 at size 12
    // with red gives "/F1 12 Tf 1 0 0 rg"; with no colour the string ends after Tf.
    int n = pdc_sprintf(pdc, PDC_FMT_PDFNUM, buf, sizeof buf, "/%s %f Tf", font->apiname, a->fontsize);
    const double *v = a->fillcolor.value;
    if (a->fillcolor.type == color_gray)
        pdc_sprintf(pdc, PDC_FMT_PDFNUM, buf + n, sizeof buf - (size_t)n, " %f g", v[0]);
    else if (a->fillcolor.type == color_rgb)
        pdc_sprintf(pdc, PDC_FMT_PDFNUM, buf + n, sizeof buf - (size_t)n, " %f %f %f rg", v[0], v[1], v[2]);
    else if (a->fillcolor.type == color_cmyk)
        pdc_sprintf(pdc, PDC_FMT_PDFNUM, buf + n, sizeof buf - (size_t)n, " %f %f %f %f k", v[0], v[1], v[2], v[3]);
    pdc_puts(p->out, "/DA");
    pdf_put_hypertext(p, buf);
}
