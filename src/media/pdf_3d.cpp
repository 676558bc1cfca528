// 3D artwork: U3D and PRC data written at once as 3D streams with their views and default
// view, 3D view dictionaries with camera, background, render mode and lighting, and the
// shared /3DRef of a stream. Only object numbers and types stay in memory afterwards.
#include "media/pdf_media.h"
#include "attach/pdf_attach.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_functab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "color/pdf_tgroup.h"
#include "color/pdf_color.h"
#include "core/pdc_vector.h"
#include "document/pdf_navtext.h"
#include "interactive/pdf_interactive.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

// The 3D records in the library object; they belong to the document being written and go
// with it (pdf_cleanup_3d).
struct pdf_media_state
{
    pdc_vtr *data;  // data_rec by 3D data handle, null before the first
    pdc_vtr *views; // view_rec by 3D view handle, null before the first
};
// The vectors are plain pointers that the record does not free by itself. pdf_cleanup_3d has to
// release them before pdf_delete_media_state drops the record, or no pointer to them remains.
static_assert(std::is_trivially_destructible_v<pdf_media_state>);

namespace
{
// Used in both directions: the option parser turns the keyword into the type number, and the error
// messages turn the number back into the keyword.
constexpr pdc_keyword_entry type_keylist[] = {{"U3D", pdf_3d_u3d}, {"PRC", pdf_3d_prc}, {nullptr, 0}};
// Negative numbers keep the keywords apart from view handles, which count from 0. The value of
// "first" is also the starting value in load_data, so naming it and leaving the option out have
// the same result.
constexpr pdc_keyword_entry defaultview_keylist[] = {{"first", -1}, {"last", -2}, {nullptr, 0}};
// The numbers stay internal. write_view looks the keyword up again and writes it as the /Subtype
// name, so a changed spelling here changes the output. "Artwork" shares -1 with "option not
// given", and both leave /RM out.
constexpr pdc_keyword_entry rendermode_pdfkeylist[] = {
    {"Artwork", -1},
    {"Solid", 0},
    {"SolidWireframe", 1},
    {"Transparent", 2},
    {"TransparentWireframe", 3},
    {"BoundingBox", 4},
    {"TransparentBoundingBox", 5},
    {"TransparentBoundingBoxOutline", 6},
    {"Wireframe", 7},
    {"ShadedWireframe", 8},
    {"HiddenWireframe", 9},
    {"Vertices", 10},
    {"ShadedVertices", 11},
    {"Illustration", 12},
    {"SolidOutline", 13},
    {"ShadedIllustration", 14},
    {nullptr, 0}};
constexpr pdc_keyword_entry lighting_pdfkeylist[] = {
    {"Artwork", -1}, {"None", 15}, {"White", 16}, {"Day", 17},     {"Night", 18},
    {"Hard", 19},    {"Primar", 20}, {"Blue", 21}, {"Red", 22},    {"Cube", 23},
    {"CAD", 24},     {"Headlamp", 25}, {nullptr, 0}};
static_assert(pdc_keytable_ok(type_keylist) && pdc_keytable_ok(rendermode_pdfkeylist) &&
              pdc_keytable_ok(lighting_pdfkeylist));

// Must stay equal to the number of "Illustration" in rendermode_pdfkeylist, because
// read_view_options accepts a face colour for that mode alone.
constexpr int render_illustration = 12;

constexpr pdc_option_def load_3ddata_options[] = {
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, type_keylist, 0},
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"defaultview", pdc_3dviewhandle, 0, 1, 1, 0.0, 0.0, defaultview_keylist, 0},
    {"script", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"views", pdc_3dviewhandle, 0, 1, 8191, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(load_3ddata_options));

// background, rendermode and lighting each arrive as one string that holds an option list of its
// own, parsed later with the tables below. The lower limit of cameradistance is above zero, which
// lets a distance of 0 in view_opts mean "not given".
constexpr pdc_option_def create_3dview_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_hypertextformat_keylist, 0},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"background", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"camera2world", pdc_scalarlist, 0, 12, 12, -1e18, 1e18, nullptr, 0},
    {"cameradistance", pdc_scalarlist, 0, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"U3Dpath", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"rendermode", pdc_stringlist, PDC_OPTF_PDF17, 1, 1, 0.0, 65535, nullptr, 0},
    {"lighting", pdc_stringlist, PDC_OPTF_PDF17, 1, 1, 0.0, 65535, nullptr, 0},
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, type_keylist, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(create_3dview_options));

constexpr pdc_option_def background_options[] = {
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"entire", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(background_options));

constexpr pdc_option_def rendermode_options[] = {
    {"type", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, rendermode_pdfkeylist, 0},
    {"crease", pdc_scalarlist, 0, 1, 1, 0.0, 180.0, nullptr, 0},
    {"opacity", pdc_scalarlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    {"facecolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"rendercolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(rendermode_options));

constexpr pdc_option_def lighting_options[] = {
    {"type", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, lighting_pdfkeylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(lighting_options));

// What stays of 3D data and views once written.
struct data_rec
{
    // The 3D stream; -1 until write_stream begins it.
    int objid;
    int refid; // the shared /3DRef, -1 until asked for
    int type;
};
struct view_rec
{
    // The /3DView dictionary, which 3D streams refer to from /VA and /DV.
    int objid;
    // load_data compares this with the type of the data when the view is listed in "views".
    int type;
};
static_assert(std::is_trivially_destructible_v<data_rec> && std::is_trivially_destructible_v<view_rec>);

// The -1 in refid is what pdf_get_3ddata_objid tests to decide whether the /3DRef still has to be
// written, so a new record must not start with any other value.
void init_data(void *item)
{
    data_rec *d = static_cast<data_rec *>(item);
    d->objid = d->refid = -1;
    d->type = pdf_3d_u3d;
}
void init_view(void *item)
{
    view_rec *v = static_cast<view_rec *>(item);
    v->objid = -1;
    v->type = pdf_3d_u3d;
}
constexpr pdc_ced data_ced = {sizeof(data_rec), init_data, nullptr, nullptr};
constexpr pdc_ced view_ced = {sizeof(view_rec), init_view, nullptr, nullptr};
constexpr pdc_vtr_parms parms = {0, 16, 10};

pdc_vtr *datas(PDF *p)
{
    return pdf_state_member(p->media_state, &pdf_media_state::data);
}
pdc_vtr *views(PDF *p)
{
    return pdf_state_member(p->media_state, &pdf_media_state::views);
}

// The record, or 1439 in an object made without the row of layers and media.
pdf_media_state *media_of(PDF *p)
{
    return pdf_required_state(p, p->media_state, "3D");
}

// A new last record of the vector at `slot`, created on first use; returns its index.
int push_record(PDF *p, pdc_vtr **slot, const pdc_ced *ced)
{
    // The slot is the field inside the media record, so the new vector is stored there and later
    // calls find it. The first record gets index 0, and that index is the handle.
    if (*slot == nullptr)
        *slot = pdc_vtr_new(p->pdc, ced, p, &parms);
    pdc__vtr_push(*slot);
    return pdc_vtr_size(*slot) - 1;
}

// A failed call leaves the numbering as it was: the next handle is the same again.
void drop_record(pdc_vtr **slot)
{
    // Removes the last record whichever it is. This is right only while the failing call's own
    // record is last, so nothing may push to the same vector between push_record and fail.
    pdc_vtr *v = *slot;
    if (v != nullptr && pdc_vtr_size(v) > 0)
        pdc_vtr_pop(v);
}

void check_version(PDF *p)
{
    if (p->compatibility < 160)
        pdc_error(p->pdc, PDF_E_ACTION_3D_ARTWORK_REQUIRES, nullptr, nullptr, nullptr, nullptr);
}

// Failures the error policy "return" turns into -1: the file, its bytes, the views, the
// user name; option and version errors always raise.
bool recoverable(int errnum)
{
    // The range takes in 1056 for a file without data and 1054 for data that does not begin as
    // PRC. The version error 1432 lies outside it and is raised under either policy.
    return (errnum >= 1008 && errnum <= 1068) || errnum == PDF_E_ACTION_TYPE_3D_VIEW || errnum == 1100 ||
           errnum == 1450;
}

// Ends a failed call: the record goes, the error is raised unless the policy returns.
int fail(PDF *p, pdc_vtr **slot, int errpol)
{
    // The record has to go first, since a rethrow does not come back here.
    drop_record(slot);
    if (errpol != 0 || !recoverable(pdc_get_errnum(p->pdc)))
        pdc_rethrow(p->pdc);
    return -1;
}

// Components of a colour as the /DeviceRGB values the 3D dictionaries take.
void rgb_of(const pdf_coloropt *c, double rgb[3])
{
    // A gray of 0.3 becomes 0.3 0.3 0.3. For color_none the result means nothing, so write_view
    // also tests the type before it prints.
    for (int i = 0; i < 3; ++i)
        rgb[i] = c->type == color_gray ? c->value[0] : c->value[i];
}

// Colours of the 3D sub-lists: none, gray or rgb.
void parse_color(PDF *p, pdc_option_result *r, const char *name, pdf_coloropt *out)
{
    // Without the option n is 0 and *out keeps what the caller put there: white for the
    // background, black for the render colour.
    char **values = nullptr;
    int n = pdc_get_optvalues(name, r, nullptr, &values);
    if (n > 0)
        pdf_parse_coloropt(p, name, values, n, color_rgb, out);
}

// The view options that the writer reads.
struct view_opts
{
    int type;
    char *xn; // UTF-8
    char *in;
    char *u3dpath;
    // 1 once camera2world was given; it selects the matrix form of /MS in write_view.
    int camera;
    double c2w[12];
    double distance;
    // Whether /BG is written at all; a fill colour or a true "entire" sets it.
    int background;
    int entire;
    pdf_coloropt bg;
    int rendermode;
    double crease;
    double opacity;
    // 1 leaves /FC out, so that faces take the background colour, which is the PDF default; 0
    // means that `face` holds a colour.
    int face_is_bg;
    pdf_coloropt face;
    pdf_coloropt ambient;
    int lighting;
};

// Fills only what the options name; the other fields keep the defaults set by pdf__create_3dview.
// Nothing is written here, so an error found in a sub-list leaves no half-written view object
// behind.
void read_view_options(PDF *p, pdc_option_result *r, int enc, int cp, view_opts *v)
{
    pdc_core *pdc = p->pdc;
    pdc_get_optvalues("type", r, &v->type, nullptr);
    pdf_get_opt_textlist(p, "name", r, enc, cp, &v->in, nullptr, 0);
    // The matrix takes precedence: when it is given, U3Dpath is not looked at, and cameradistance
    // is read only together with it. A path without a matrix is accepted for U3D views alone and
    // raises 1450 for others.
    if (pdc_get_optvalues("camera2world", r, v->c2w, nullptr))
    {
        v->camera = 1;
        pdc_get_optvalues("cameradistance", r, &v->distance, nullptr);
    }
    else if (pdf_get_opt_textlist(p, "U3Dpath", r, enc, cp, &v->u3dpath, nullptr, 0) && v->type != pdf_3d_u3d)
    {
        pdc_error(pdc, 1450, "U3Dpath", pdc_errprintf(pdc, "type=%s", pdc_get_keyword(v->type, type_keylist)),
                  nullptr, nullptr);
        return;
    }
    char **s = nullptr;
    if (pdc_get_optvalues("background", r, nullptr, &s))
    {
        pdc_option_result *b = pdc_parse_optionlist(pdc, s[0], background_options, pdc_true);
        pdc_get_optvalues("entire", b, &v->entire, nullptr);
        // An empty sub-list, or "entire" set to false, leaves this 0 and no /BG is written. With
        // "entire" true and no fillcolor the colour stays white, and /BG carries only /EA.
        v->background = v->entire;
        v->bg.type = color_rgb;
        v->bg.value[0] = v->bg.value[1] = v->bg.value[2] = v->bg.value[3] = 1.0;
        if (pdc_get_optvalues("fillcolor", b, nullptr, nullptr))
        {
            v->background = 1;
            parse_color(p, b, "fillcolor", &v->bg);
        }
    }
    if (pdc_get_optvalues("rendermode", r, nullptr, &s))
    {
        pdc_option_result *m = pdc_parse_optionlist(pdc, s[0], rendermode_options, pdc_true);
        pdc_get_optvalues("type", m, &v->rendermode, nullptr);
        pdc_get_optvalues("crease", m, &v->crease, nullptr);
        pdc_get_optvalues("opacity", m, &v->opacity, nullptr);
        char **fc = nullptr;
        int n = pdc_get_optvalues("facecolor", m, nullptr, &fc);
        // The single word "backgroundcolor", in any case, asks for the default and so needs no
        // action. It is tested before the colour parser sees it, because it is a keyword of this
        // option and not a colour.
        if (n > 0 && !(n == 1 && pdc_stricmp(fc[0], "backgroundcolor") == 0))
        {
            // In other modes the colour is dropped with a warning, and the rest of the render mode
            // still applies.
            if (v->rendermode == render_illustration)
            {
                v->face_is_bg = 0;
                pdf_parse_coloropt(p, "facecolor", fc, n, color_rgb, &v->face);
            }
            else
                pdc_warning(pdc, 1430, "facecolor", nullptr, nullptr, nullptr);
        }
        parse_color(p, m, "rendercolor", &v->ambient);
    }
    if (pdc_get_optvalues("lighting", r, nullptr, &s))
    {
        pdc_option_result *l = pdc_parse_optionlist(pdc, s[0], lighting_options, pdc_true);
        pdc_get_optvalues("type", l, &v->lighting, nullptr);
    }
}

// Writes the whole view as one object. Entries that equal the PDF default are left out, so the
// defaults in pdf__create_3dview and the tests here have to change together.
void write_view(PDF *p, int objid, const view_opts *v)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdc_begin_obj(out, objid);
    pdc_puts(out, "<</Type/3DView/XN");
    pdf_put_hypertext(p, v->xn);
    if (v->in != nullptr)
    {
        pdc_puts(out, "/IN");
        pdf_put_hypertext(p, v->in);
    }
    // Three cases: a matrix gives /MS/M, a U3D view without one gives /MS/U3D with the optional
    // path, and a PRC view without a matrix gets no /MS.
    if (!v->camera && v->type == pdf_3d_u3d)
    {
        pdc_puts(out, "/MS/U3D");
        if (v->u3dpath != nullptr)
        {
            pdc_puts(out, "/U3DPath");
            pdf_put_hypertext(p, v->u3dpath);
        }
    }
    else if (v->camera)
    {
        // the matrix needs more digits than page coordinates; test runs keep their output
        int digits = pdc->floatdigits;
        if (!pdc->ptfrun)
            pdc->floatdigits = 12;
        pdc_puts(out, "/MS/M/C2W[");
        for (int i = 0; i < 12; ++i)
            pdc_printf(out, " %f", v->c2w[i]);
        pdc_puts(out, "]");
        if (v->distance > 0)
            pdc_printf(out, "/CO %f", v->distance);
        // The number of digits belongs to the library object and not to this view, so it is put
        // back before the colours and whatever is written later.
        pdc->floatdigits = digits;
    }
    double rgb[3];
    if (v->background)
    {
        pdc_puts(out, "/BG<</Type/3DBG");
        rgb_of(&v->bg, rgb);
        // White is the PDF default for the background and is not written. A fill colour of 1 1 1
        // therefore gives a /BG without /C, while 1 1 0.5 is printed.
        if (v->bg.type != color_none && (rgb[0] != 1 || rgb[1] != 1 || rgb[2] != 1))
            pdc_printf(out, "/C[%f %f %f]", rgb[0], rgb[1], rgb[2]);
        if (v->entire)
            pdc_puts(out, "/EA true");
        pdc_puts(out, ">>");
    }
    if (v->rendermode != -1)
    {
        pdc_printf(out, "/RM<</Type/3DRenderMode/Subtype/%s",
                   pdc_get_keyword(v->rendermode, rendermode_pdfkeylist));
        // 45 degrees and, below, an opacity of 0.5 are the PDF defaults and also the preset
        // values, so an omitted option and an explicit default give the same output.
        if (v->crease != 45)
            pdc_printf(out, "/CV %f", v->crease);
        if (v->opacity != 0.5)
            pdc_printf(out, "/O %f", v->opacity);
        if (!v->face_is_bg && v->face.type != color_none)
        {
            rgb_of(&v->face, rgb);
            pdc_printf(out, "/FC[/DeviceRGB %f %f %f]", rgb[0], rgb[1], rgb[2]);
        }
        // The preset gray 0 expands to 0 0 0 and prints nothing, as black is the PDF default. A
        // gray of 0.2 prints /AC[/DeviceRGB 0.2 0.2 0.2].
        rgb_of(&v->ambient, rgb);
        if (v->ambient.type != color_none && (rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0))
            pdc_printf(out, "/AC[/DeviceRGB %f %f %f]", rgb[0], rgb[1], rgb[2]);
        pdc_puts(out, ">>");
    }
    if (v->lighting != -1)
        pdc_printf(out, "/LS<</Type/3DLightingScheme/Subtype/%s>>",
                   pdc_get_keyword(v->lighting, lighting_pdfkeylist));
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}

// The data options that the stream writer reads.
struct data_opts
{
    int type;
    // -1 for the first view or no option, -2 for the last, from 0 on a view handle.
    int defaultview;
    // Handles in the order of the option. write_stream keeps that order in /VA, and a number in
    // /DV counts positions in it.
    const int *views;
    int nviews;
    // Object number of the script stream, -1 without a script.
    int scriptid;
};

// Writes the stream dictionary and the data in one go. The views and the script must already have
// object numbers, since the dictionary refers to them.
void write_stream(PDF *p, data_rec *d, const data_opts *o, const pdc_byte *data, size_t len)
{
    pdc_output *out = p->out;
    // PRC data stays readable without a filter, as viewers expect
    int flags = PDC_STREAM_ENCRYPT | (o->type == pdf_3d_u3d ? PDC_STREAM_COMPRESS : 0);
    d->objid = pdc_begin_stream_dict(out, 0, 0, flags);
    pdc_printf(out, "/Type/3D/Subtype/%s", o->type == pdf_3d_prc ? "PRC" : "U3D");
    if (o->nviews > 0)
    {
        pdc_puts(out, "/VA[");
        for (int i = 0; i < o->nviews; ++i)
            pdc_printf(out, " %d 0 R", pdf_get_3dview_objid(p, o->views[i]));
        pdc_puts(out, "]");
    }
    // Nothing is written for -1, because a missing /DV already means the first view.
    if (o->defaultview == -2)
        pdc_puts(out, "/DV/L");
    else if (o->defaultview >= 0)
    {
        // Looks for the default view in the list, to name it by position. With views 5 7 9, a
        // default of 7 gives /DV 1, and 5 is at position 0, which is the PDF default, so nothing
        // is written. A default of 3 is not in the list and is written as a reference to its view
        // object.
        int at = -1;
        for (int i = 0; i < o->nviews && at == -1; ++i)
            if (o->views[i] == o->defaultview)
                at = i;
        if (at > 0)
            pdc_printf(out, "/DV %d", at);
        else if (at == -1)
            pdc_objref(out, "/DV", pdf_get_3dview_objid(p, o->defaultview));
    }
    if (o->scriptid != -1)
        pdc_objref(out, "/OnInstantiate", o->scriptid);
    pdc_begin_stream_data(out);
    pdc_write(out, data, len);
    pdc_end_stream_object(out, nullptr);
}

// Reads the open file and the options, then writes the script and the stream. Raises the
// recoverable failures (bytes, views) and the version and option errors.
void load_data(PDF *p, int handle, pdc_file *fp, const char *fullname, const char *filename,
               pdc_option_result *r, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    data_opts o = {pdf_3d_u3d, -1, nullptr, 0, -1};
    pdc_get_optvalues("type", r, &o.type, nullptr);
    size_t len = 0;
    // An empty file is not read at all; data stays null and the call ends with 1056, like a read
    // that yields no bytes.
    const pdc_byte *data = pdc_file_size(fp) > 0 ? pdc_freadall(fp, &len) : nullptr;
    if (data == nullptr || len == 0)
    {
        pdc_error(pdc, 1056, pdc_errprintf(pdc, "%.1024s", fullname), nullptr, nullptr, nullptr);
        return;
    }
    if (o.type == pdf_3d_prc)
    {
        if (p->compatibility < 173)
        {
            pdc_error(pdc, 1432, "type=PRC", pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
            return;
        }
        // The length is tested first so that the comparison does not read past the end of very
        // short data.
        if (len < 3 || memcmp(data, "PRC", 3) != 0)
        {
            pdc_error(pdc, 1054, pdc_errprintf(pdc, "%.1024s", filename), "PRC", nullptr, nullptr);
            return;
        }
    }
    pdc_get_optvalues("defaultview", r, &o.defaultview, nullptr);
    char *script = nullptr;
    pdf_get_opt_textlist(p, "script", r, enc, cp, &script, nullptr, 0);
    int *vs = nullptr;
    o.nviews = pdc_get_optvalues("views", r, nullptr, &vs);
    o.views = vs;
    // The first view of a different type ends the call. The message shows the handle as the client
    // knows it, which pdc_get_client_handle derives from the internal one. Without the option
    // nviews is 0, the loop does not run and no /VA is written.
    for (int i = 0; i < o.nviews; ++i)
    {
        int vt = pdf_get_3dview_type(p, vs[i]);
        if (vt != o.type)
        {
            pdc_error(pdc, PDF_E_ACTION_TYPE_3D_VIEW, pdc_get_keyword(vt, type_keylist),
                      pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, vs[i])),
                      pdc_get_keyword(o.type, type_keylist), nullptr);
            return;
        }
    }
    data_rec *d = pdc_vtr_at<data_rec>(datas(p), handle);
    d->type = o.type;
    // The checks above come before this point, so data they reject leaves no object in the output.
    // The returned value must go back to pdf_content_after_objects once the objects are written.
    int suspended = pdf_objects_around_content(p);
    // The script is a stream object of its own and cannot be written inside another one. It goes
    // first, which also gives the number that /OnInstantiate needs.
    if (script != nullptr)
        o.scriptid = pdf_write_text_stream(p, script);
    write_stream(p, d, &o, data, len);
    pdf_content_after_objects(p, suspended);
}
} // namespace

int pdf__load_3ddata(PDF *p, const char *filename, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    check_version(p);
    // Option errors are raised here, before a record is pushed and outside the setjmp block, so
    // there is nothing to undo and the error policy does not apply to them.
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, load_3ddata_options, pdc_true);
    int errpol = pdf_get_errorpolicy(p, r, 1);
    int cp = 0;
    int enc = pdf_get_hypertextencoding_opt(p, r, &cp, pdc_true);
    pdc_vtr **slot = &media_of(p)->data;
    int handle = push_record(p, slot, &data_ced);
    // Both variables change after setjmp and are read after a possible longjmp. Without volatile
    // their values would be indeterminate there.
    pdc_file *volatile fp = nullptr;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char fullname[PDC_FILENAMELEN];
        const char *name = filename != nullptr ? filename : "";
        fp = pdf_open_attachment_file(p, name, "3D ", fullname);
        // The failed open has left its error in the core; raising it again inside the block sends
        // it through the same clean-up and policy as the other failures.
        if (fp == nullptr)
            pdc_rethrow(pdc);
        load_data(p, handle, fp, fullname, name, r, enc, cp);
        ok = 1;
    }
    // the level is closed before the file: closing opens a level of its own
    bool failed = pdc_catch_intern(pdc);
    pdc_fclose(fp);
    if (failed)
        return fail(p, slot, errpol);
    return ok ? handle : -1;
}

int pdf__create_3dview(PDF *p, const char *username, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    check_version(p);
    // A null name is refused before the options are parsed, so errorpolicy has no influence on it.
    // An empty name is found later, inside the setjmp block, and can end as -1.
    if (username == nullptr)
    {
        pdc_error(pdc, 1100, "username", nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, create_3dview_options, pdc_true);
    int errpol = pdf_get_errorpolicy(p, r, 1);
    int cp = 0;
    int enc = pdf_get_hypertextencoding_opt(p, r, &cp, pdc_true);
    pdc_vtr **slot = &media_of(p)->views;
    int handle = push_record(p, slot, &view_ced);
    // Volatile for use after a longjmp: the converted name must be freed on success and on
    // failure. The view only borrows the pointer, and write_view is done with it by then.
    char *volatile xn = nullptr;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        view_opts v;
        // Zero stands for "not given" in the strings, the camera, its distance and the background.
        // The assignments that follow set the fields for which zero would be a real value or the
        // wrong default.
        memset(&v, 0, sizeof v);
        v.rendermode = v.lighting = -1;
        v.crease = 45;
        v.opacity = 0.5;
        v.face_is_bg = 1;
        v.bg.type = v.face.type = color_none;
        v.ambient.type = color_gray; // black: written only when set otherwise
        int n = 0;
        xn = pdf_nav_convert_text(p, username, len, r, &n);
        v.xn = xn;
        if (v.xn == nullptr || n == 0)
            pdc_error(pdc, 1100, "username", nullptr, nullptr, nullptr);
        read_view_options(p, r, enc, cp, &v);
        view_rec *rec = pdc_vtr_at<view_rec>(views(p), handle);
        rec->type = v.type;
        int suspended = pdf_objects_around_content(p);
        // The number is stored in the record as well as used for the object, since load_data needs
        // it later to refer to the view.
        rec->objid = pdc_alloc_id(p->out);
        write_view(p, rec->objid, &v);
        pdf_content_after_objects(p, suspended);
        ok = 1;
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, xn);
    if (failed)
        return fail(p, slot, errpol);
    return ok ? handle : -1;
}

// The highest valid handle, or -1 when there is none, so that a range from 0 to this value is
// empty.
int pdf_get_max_3ddata_handle(PDF *p)
{
    return datas(p) != nullptr ? pdc_vtr_size(datas(p)) - 1 : -1;
}

int pdf_get_max_3dview_handle(PDF *p)
{
    return views(p) != nullptr ? pdc_vtr_size(views(p)) - 1 : -1;
}

// Returns the stream itself or, with `shared`, a /3DRef to it. The first shared request writes
// that object and later ones return the same number. It is written on the spot, so the caller must
// not have another object open at that moment. The handle must lie between 0 and
// pdf_get_max_3ddata_handle.
int pdf_get_3ddata_objid(PDF *p, int handle, pdc_bool shared)
{
    data_rec *d = pdc_vtr_at<data_rec>(datas(p), handle);
    if (!shared)
        return d->objid;
    if (d->refid == -1)
    {
        pdc_output *out = p->out;
        int id = pdc_begin_obj(out, 0);
        pdc_puts(out, "<</Type/3DRef");
        pdc_objref(out, "/3DD", d->objid);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
        d->refid = id;
    }
    return d->refid;
}

// The handle must lie between 0 and pdf_get_max_3dview_handle; the same holds for
// pdf_get_3dview_type.
int pdf_get_3dview_objid(PDF *p, int handle)
{
    return pdc_vtr_at<view_rec>(views(p), handle)->objid;
}

int pdf_get_3dview_type(PDF *p, int handle)
{
    return pdc_vtr_at<view_rec>(views(p), handle)->type;
}

// Setting the pointers to null makes push_record create new vectors for the next document, whose
// handles start again at 0. It also makes the highest handles -1 in between.
void pdf_cleanup_3d(PDF *p)
{
    pdf_media_state *ms = p->media_state;
    if (ms == nullptr)
        return;
    pdc_vtr_delete(ms->data);
    ms->data = nullptr;
    pdc_vtr_delete(ms->views);
    ms->views = nullptr;
}

void pdf_create_media_state(PDF *p)
{
    pdf_create_state(p, &p->media_state, "pdf_create_media_state");
}

void pdf_delete_media_state(PDF *p)
{
    pdf_delete_state(p, &p->media_state);
}

// ---- API entries ---------------------------------------------------------------------------------

extern "C" int PDF_load_3ddata(PDF *p, const char *filename, int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_load_3ddata, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_load_3ddata);
    // A missing file name is passed on as null and not converted; pdf__load_3ddata then tries to
    // open an empty name, so the failure follows the error policy like that of any other file.
    const char *name = filename != nullptr ? pdf_convert_filename(p, filename, len, 0) : nullptr;
    int h = pdf__load_3ddata(p, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_load_3ddata, h);
}

extern "C" int PDF_create_3dview(PDF *p, const char *username, int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_create_3dview, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), username, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_create_3dview);
    // The name goes on unconverted with its length, because its encoding depends on options that
    // are parsed only in pdf__create_3dview.
    int h = pdf__create_3dview(p, username, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_create_3dview, h);
}
