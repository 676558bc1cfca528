// Shadings: axial and radial blends with their function objects, shading patterns, the
// "sh" operator and the /Shading resource entry.
#include "color/pdf_color_priv.h"

#include <math.h>
#include <string.h>

#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "text/pdf_tstate.h"

// A shading's handle is its index in ids, so entries are only appended and keep their place until
// pdf_cleanup_shadings frees the list. The count is therefore also the next handle.
struct pdf_shading_list
{
    int *ids; // object id of each shading
    int count;
    int capacity;
};

#define PDF_SHADING_CHUNK 5

// The codes are PDF's own /ShadingType numbers, and pdf_write_shading writes them out unchanged.
static constexpr pdc_keyword_entry pdf_shading_keylist[] = {{"axial", 2}, {"radial", 3}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_shading_keylist));

// The options of PDF_shading, read by read_shading. The radii are not marked as required here,
// because only a radial shading needs them and the table cannot express that.
static constexpr pdc_option_def pdf_shading_options[] = {
    {"startcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"N", pdc_doublelist, PDC_OPTF_NONZERO, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"r0", pdc_doublelist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"r1", pdc_doublelist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"extend0", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"extend1", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"antialias", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"domain", pdc_doublelist, 0, 2, 2, 0.0, 1.0, nullptr, 0},
    {"boundingbox", pdc_doublelist, 0, 4, 4, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_shading_options));

static constexpr pdc_option_def pdf_shading_pattern_options[] = {
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_shading_pattern_options));

// The document's list, null while it has none (or there is no record). Does not raise.
static pdf_shading_list *list_of(PDF *p)
{
    return pdf_state_member(p->color_state, &pdf_color_state::shadings);
}

// Appends the object id and returns its index as the handle, making the list on the first call.
// The new list is zeroed, so its count equals its capacity and the first array is allocated by the
// same growth step as later ones: capacity goes 0, 5, 10.
static int new_shading(PDF *p, int objid)
{
    pdc_core *pdc = p->pdc;
    pdf_color_state *cs = pdf_color_state_of(p);
    pdf_shading_list *sl = cs->shadings;
    if (sl == nullptr)
    {
        sl = static_cast<pdf_shading_list *>(pdc_calloc(pdc, sizeof *sl, "pdf_new_shading"));
        cs->shadings = sl;
    }
    if (sl->count == sl->capacity)
    {
        size_t cap = pdc_add_size(pdc, (size_t) sl->capacity, PDF_SHADING_CHUNK, "pdf_new_shading");
        // The capacity is raised only after pdc_realloc has returned, so an error raised there
        // leaves ids, count and capacity in agreement.
        sl->ids = static_cast<int *>(pdc_realloc(
            pdc, sl->ids, pdc_mul_size(pdc, cap, sizeof(int), "pdf_new_shading"), "pdf_new_shading"));
        sl->capacity = (int) cap;
    }
    sl->ids[sl->count] = objid;
    return sl->count++;
}

// Returns 0 for a handle in range and the error number 1118 otherwise. A document without a list
// has no valid handle.
int pdf_validate_shading_handle(PDF *p, int handle)
{
    pdf_shading_list *sl = list_of(p);
    return sl != nullptr && handle >= 0 && handle < sl->count ? 0 : 1118;
}

void pdf_cleanup_shadings(PDF *p)
{
    pdf_shading_list *sl = list_of(p);
    if (sl == nullptr)
        return;
    pdc_free(p->pdc, sl->ids);
    pdc_free(p->pdc, sl);
    // Clearing the member makes a second call find nothing to free and list_of report no list.
    p->color_state->shadings = nullptr;
}

static void check_smooth_shadings(PDF *p)
{
    if (p->compatibility == 130)
        pdc_error(p->pdc, PDF_E_GSTATE_SMOOTH_SHADINGS_NOT, nullptr, nullptr, nullptr, nullptr);
}

void pdf_write_stitching_function(PDF *p, const int *ids, int n, const double *bounds)
{
    pdc_output *out = p->out;
    pdc_puts(out, "<</FunctionType 3/Domain[0 1]/Encode[");
    for (int k = 0; k < n; ++k)
        pdc_puts(out, "0 1 ");
    pdc_puts(out, "]/Bounds[");
    for (int k = 0; k < n - 1; ++k)
        pdc_printf(out, "%f ", bounds[k]);
    pdc_puts(out, "]/Functions[");
    for (int k = 0; k < n; ++k)
        pdc_printf(out, " %d 0 R", ids[k]);
    pdc_puts(out, "]>>");
}

// Runs one function several times over 0 to 1 in equal steps. Spread 2 runs each cycle forward, 3
// alternates starting forward, 4 alternates starting reversed, and other values reverse them all.
// Three cycles with spread 3 give the Encode pairs 0 1, 1 0, 0 1 and bounds at one third and two
// thirds.
static void write_repeating_function(PDF *p, int inner, int cycles, int spread)
{
    pdc_output *out = p->out;
    pdc_puts(out, "<</FunctionType 3/Domain[0 1]/Encode[");
    for (int k = 0; k < cycles; ++k)
    {
        bool forward;
        switch (spread)
        {
        case 2:
            forward = true;
            break;
        case 3:
            forward = k % 2 == 0;
            break;
        case 4:
            forward = k % 2 == 1;
            break;
        default:
            forward = false;
            break;
        }
        pdc_puts(out, forward ? "0 1 " : "1 0 ");
    }
    pdc_puts(out, "]/Bounds[");
    for (int k = 1; k < cycles; ++k)
        pdc_printf(out, "%f ", k * (1.0 / cycles));
    pdc_puts(out, "]/Functions[");
    for (int k = 0; k < cycles; ++k)
        pdc_printf(out, " %d 0 R", inner);
    pdc_puts(out, "]>>");
}

// The id is one the caller got from pdc_alloc_id, so other objects can refer to the function
// before it is written.
static void write_type2_object(PDF *p, int id, const pdf_color *c0, const pdf_color *c1, double N)
{
    pdc_begin_obj(p->out, id);
    pdf_write_type2_function(p, c0, c1, N);
    pdc_puts(p->out, "\n");
    pdc_end_obj(p->out);
}

// Writes the shading dictionary and its functions as separate objects and returns the new handle,
// or -1 for a refused cycle count. There are ncolors stops and ncolors - 2 inner bounds, so with
// two stops bounds is not read and may be null. All stops must share one colour space, because the
// dictionary names only one.
int pdf_write_shading(PDF *p, int type, int spread, int cycles, const pdf_color *colors,
                      int ncolors, const double *bounds, const pdc_rectangle *bbox, int hasbbox,
                      double N, double x0, double y0, double x1, double y1, double r0, double r1,
                      const double *domain, int extend0, int extend1, int antialias)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, ncolors >= 2 && (type == 2 || type == 3));
    // the repeating wrapper writes a pair and a reference per cycle
    if (cycles < 1 || cycles > PDF_MAX_SHADING_CYCLES)
    {
        pdc_error(pdc, 1106, "cycles", pdc_errprintf(pdc, "%d", cycles), nullptr, nullptr);
        return -1;
    }
    // The number of blends between neighbouring stops: two colours give one, four give three.
    int s = ncolors - 1;
    // object ids of the segments; temporary, so a raise while writing frees it
    int *seg = static_cast<int *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) s, sizeof(int), "pdf_write_shading"), "pdf_write_shading",
        nullptr, nullptr));
    pdc_output *out = p->out;
    // Objects cannot be written in the middle of a page's content stream, so the content is
    // suspended and a plain channel pushed. The end of the function undoes the two in reverse
    // order.
    int suspended = pdf_suspend_page_content(p);
    pdc_channel_push_plain(out);
    int id = pdc_begin_obj(out, 0);
    int h = new_shading(p, id);
    pdc_printf(out, "<</ShadingType %d/ColorSpace", type);
    pdf_write_colorspace(p, colors[1].cs, 0);
    if (hasbbox)
        pdc_printf(out, "/BBox[%f %f %f %f]", bbox->llx, bbox->lly, bbox->urx, bbox->ury);
    // PDF takes 0 to 1 as the default domain, so the entry is left out when both ends are within
    // 1e-6 of that. Anti-aliasing and extension default to false and are likewise written only
    // when set.
    if (!(fabs(domain[0]) < 1e-6 && fabs(domain[1] - 1) < 1e-6))
        pdc_printf(out, "/Domain[%f %f]", domain[0], domain[1]);
    if (antialias)
        pdc_puts(out, "/AntiAlias true");
    if (extend0 || extend1)
        pdc_printf(out, "/Extend[%s %s]", extend0 ? "true" : "false", extend1 ? "true" : "false");
    // An axial shading takes two points. A radial one takes each radius right after its centre, an
    // order that differs from this function's parameters.
    if (type == 2)
        pdc_printf(out, "/Coords[%f %f %f %f]", x0, y0, x1, y1);
    else
        pdc_printf(out, "/Coords[%f %f %f %f %f %f]", x0, y0, r0, x1, y1, r1);
    // The number is reserved now so that the dictionary can refer to it, and the function is
    // written once the dictionary is closed, as objects cannot nest. Each branch below must write
    // object f exactly once.
    int f = pdc_alloc_id(out);
    pdc_objref(out, "/Function", f);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);

    // A single blend run once needs no wrapper, so f is the blend itself.
    if (s == 1 && cycles == 1)
    {
        write_type2_object(p, f, &colors[0], &colors[1], N);
    }
    else if (s == 1)
    {
        // Here f is the repeating wrapper and the blend gets a number of its own. The wrapper
        // refers to that one object in each cycle.
        int inner = pdc_alloc_id(out);
        write_type2_object(p, inner, &colors[0], &colors[1], N);
        pdc_begin_obj(out, f);
        write_repeating_function(p, inner, cycles, spread);
        pdc_puts(out, "\n");
        pdc_end_obj(out);
    }
    else
    {
        // Segment k runs from stop k to stop k + 1, so neighbours meet in the same colour at their
        // common bound. The exponent N applies to each segment separately.
        for (int k = 0; k < s; ++k)
        {
            seg[k] = pdc_alloc_id(out);
            write_type2_object(p, seg[k], &colors[k], &colors[k + 1], N);
        }
        // With one cycle the stitched function is f. With more it is an inner object that f
        // repeats: three stops and two cycles give two segments, the stitching function and f,
        // four function objects in all.
        int stitch = cycles == 1 ? f : pdc_alloc_id(out);
        pdc_begin_obj(out, stitch);
        pdf_write_stitching_function(p, seg, s, bounds);
        pdc_puts(out, "\n");
        pdc_end_obj(out);
        if (cycles > 1)
        {
            pdc_begin_obj(out, f);
            write_repeating_function(p, stitch, cycles, spread);
            pdc_puts(out, "\n");
            pdc_end_obj(out);
        }
    }
    pdc_free_tmp(pdc, seg);
    pdc_channel_pop(out);
    pdf_resume_page_content(p, suspended);
    return h;
}

// The end colour's components that the start colour's space uses, checked as the colour
// setter checks them, so that a value the output cannot write never stops it halfway
// through a function object.
static void check_end_color(PDF *p, const pdf_color *start, double c1, double c2, double c3,
                            double c4)
{
    pdc_core *pdc = p->pdc;
    // The end colour is read in the start colour's space, so the start colour must be settled
    // before this is called. Both callers resolve it first.
    const pdf_colorspace *cs = pdf_get_colorspace(p, start->cs);
    switch (cs->type)
    {
    case pdf_cs_gray:
    case pdf_cs_rgb:
    case pdf_cs_cmyk:
        pdf_check_color_values(p, cs->type, c1, c2, c3, c4);
        break;
    case pdf_cs_lab:
        // The shared check limits only the first Lab value, so the other two are held here to the
        // range that can be written as a PDF number.
        pdf_check_color_values(p, pdf_cs_lab, c1, c2, c3, c4);
        pdc_check_number_limits(pdc, "c2", c2, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL);
        pdc_check_number_limits(pdc, "c3", c3, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL);
        break;
    case pdf_cs_separation:
        // The tint of a spot colour is in c2, as in the setter's color_spot case, and c1 is not
        // looked at.
        pdc_check_number_limits(pdc, "c2", c2, 0.0, PDF_COLOR_MAX);
        break;
    default:
        // Indexed, Pattern and the rest: refused by pdf_set_color2
        break;
    }
}

// What pdf__shading writes, checked before anything is written.
struct shading_spec
{
    // The inputs travel in the struct because pdf_run_refusable hands its callback a single
    // pointer. The members after this one are results, which read_shading fills in.
    struct
    {
        const char *shtype;
        const double *vals; // x0, y0, x1, y1, c1 to c4
        const char *optlist;
    } in;
    int type;
    double N, r0, r1, domain[2];
    pdc_bool extend0, extend1, antialias;
    int hasbbox;
    pdc_rectangle box;
    pdf_color colors[2];
};

// Reads the arguments and options of one shading into the spec. It runs to its end before
// pdf_write_shading starts, so a refused argument leaves no half-written object. Defaults are set
// first and overwritten by the options present, so an absent option needs no further handling.
static void read_shading(PDF *p, void *args)
{
    pdc_core *pdc = p->pdc;
    shading_spec *s = static_cast<shading_spec *>(args);
    const char *shtype = s->in.shtype, *optlist = s->in.optlist;
    const double *vals = s->in.vals;
    check_smooth_shadings(p);
    // A null type is handled like an unknown keyword, and the message then shows an empty string.
    int type = shtype != nullptr ? pdc_get_keycode_ci(shtype, pdf_shading_keylist) : PDC_KEY_NOTFOUND;
    if (type == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "type", pdc_errprintf(pdc, "%.256s", shtype != nullptr ? shtype : ""),
                  nullptr, nullptr);
        return;
    }
    s->type = type;
    const char *names[] = {"x0", "y0", "x1", "y1", "c1", "c2", "c3", "c4"};
    // the points are written as given; the colour values have their own ranges below
    for (int i = 0; i < 8; ++i)
        if (i < 4)
            pdc_check_pdf_number(pdc, names[i], vals[i]);
        else
            pdc_check_number(pdc, names[i], vals[i]);

    double &N = s->N, &r0 = s->r0, &r1 = s->r1, *domain = s->domain;
    N = 1;
    r0 = r1 = 0;
    domain[0] = 0;
    domain[1] = 1;
    s->extend0 = s->extend1 = s->antialias = 0;
    s->hasbbox = 0;
    pdc_rect_init(&s->box, 0, 0, 0, 0);
    pdf_color *colors = s->colors;
    // The current fill colour is the start of the blend unless the startcolor option replaces it
    // further down.
    colors[0] = *pdf_get_cstate(p, pdf_fill);
    pdc_option_result *r = nullptr;
    if (optlist != nullptr && *optlist != 0)
        r = pdc_parse_optionlist(pdc, optlist, pdf_shading_options, pdc_true);
    if (r != nullptr)
    {
        pdc_get_optvalues("N", r, &N, nullptr);
        pdc_get_optvalues("antialias", r, &s->antialias, nullptr);
    }
    static const char *const radii[] = {"r0", "r1"};
    // A radial shading needs both radii, so calling without options is an error too; the digit in
    // name[1] tells r0 from r1. An axial shading has no use for them, so there they only cause a
    // warning and both stay 0.
    if (type == 3)
    {
        for (const char *name : radii)
        {
            if (r == nullptr || !pdc_get_optvalues(name, r, name[1] == '0' ? &r0 : &r1, nullptr))
            {
                pdc_error(pdc, 1428, name, nullptr, nullptr, nullptr);
                return;
            }
        }
    }
    else if (r != nullptr)
    {
        for (const char *name : radii)
            if (pdc_get_optvalues(name, r, nullptr, nullptr))
                pdc_warning(pdc, 1430, name, nullptr, nullptr, nullptr);
    }
    if (r != nullptr)
    {
        pdc_get_optvalues("extend0", r, &s->extend0, nullptr);
        pdc_get_optvalues("extend1", r, &s->extend1, nullptr);
        char **strings = nullptr;
        int n = pdc_get_optvalues("startcolor", r, nullptr, &strings);
        if (n > 0)
        {
            pdf_coloropt co;
            pdf_init_coloropt(p, &co);
            pdf_parse_coloropt(p, "startcolor", strings, n, color_lab + 1, &co);
            pdf_set_coloropt_ext(p, pdf_fill, &co, &colors[0]);
        }
        double b[4];
        if (pdc_get_optvalues("boundingbox", r, b, nullptr))
        {
            pdc_rect_init(&s->box, b[0], b[1], b[2], b[3]);
            s->hasbbox = 1;
        }
        pdc_get_optvalues("domain", r, domain, nullptr);
    }
    const double *c = vals + 4;
    // This has to follow the startcolor option, since the start colour's space decides how c1 to
    // c4 are read. After an RGB start c1 to c3 are checked and c4 is ignored.
    check_end_color(p, &colors[0], c[0], c[1], c[2], c[3]);
    // The end colour begins as a copy, so it already has the start colour's space when
    // pdf_set_color2 is given its values.
    colors[1] = colors[0];
    pdf_set_color2(p, &colors[0], c[0], c[1], c[2], c[3], &colors[1]);
}

int pdf__shading(PDF *p, const char *shtype, double x0, double y0, double x1, double y1, double c1,
                 double c2, double c3, double c4, const char *optlist)
{
    // The order must match the names in read_shading: four coordinates, then the colour values
    // from index 4 on.
    const double vals[] = {x0, y0, x1, y1, c1, c2, c3, c4};
    shading_spec s;
    s.in = {shtype, vals, optlist};
    // Only the inputs are set at this point. After a refusal the other members may be unset, so
    // the function has to return before reading them.
    if (pdf_run_refusable(p, read_shading, &s) == -1)
        return -1;
    // With two colours and one cycle neither the bounds nor the spread is used, which is why
    // bounds can be null.
    return pdf_write_shading(p, s.type, 1, 1, s.colors, 2, nullptr, &s.box, s.hasbbox, s.N, x0, y0,
                             x1, y1, s.r0, s.r1, s.domain, s.extend0, s.extend1, s.antialias);
}

// Writes a pattern dictionary around an existing shading and returns the pattern's handle, which
// is a different number from the shading's. A null matrix writes no /Matrix, and gstate -1 means
// no graphics state.
int pdf_write_shading_pattern(PDF *p, int shading, const pdc_matrix *matrix, int gstate)
{
    check_smooth_shadings(p);
    pdf_check_handle(p, shading, pdc_shadinghandle);
    pdc_output *out = p->out;
    int suspended = pdf_suspend_page_content(p);
    pdc_channel_push_plain(out);
    int id = pdc_begin_obj(out, 0);
    int h = pdf_new_pattern(p, id, 1);
    pdc_printf(out, "<</PatternType 2");
    // Reading the list without a null test relies on the handle check above, as a valid handle
    // implies that the list exists.
    pdc_objref(out, "/Shading", list_of(p)->ids[shading]);
    // PDF treats a missing /Matrix as the identity, so leaving an identity matrix out does not
    // move the pattern. Below compatibility 170 it is still written.
    if (matrix != nullptr && !(p->compatibility >= 170 && pdc_is_identity_matrix(matrix)))
        pdc_printf(out, "/Matrix[%f %f %f %f %f %f]", matrix->a, matrix->b, matrix->c, matrix->d,
                   matrix->e, matrix->f);
    if (gstate != -1)
    {
        pdc_objref(out, "/ExtGState", pdf_use_extgstate(p, gstate));
        // A transparent graphics state makes the pattern transparent as well. The mark goes on the
        // pattern because it matters where the pattern is used: the colour setter asks
        // pdf_pattern_is_transparent when it selects one.
        if (pdf_extgstate_has_transparency(p, gstate))
        {
            pdc_logg_cond(p->pdc, 3, trc_document,
                          "\tMarking pattern %d as containing transparency\n", h);
            pdf_mark_pattern_transparent(p, h);
        }
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    pdc_channel_pop(out);
    pdf_resume_page_content(p, suspended);
    return h;
}

int pdf__shading_pattern(PDF *p, int shading, const char *optlist)
{
    // Stays -1, for no graphics state, when the option is absent.
    int gstate = -1;
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r =
            pdc_parse_optionlist(p->pdc, optlist, pdf_shading_pattern_options, pdc_true);
        pdc_get_optvalues("gstate", r, &gstate, nullptr);
    }
    return pdf_write_shading_pattern(p, shading, nullptr, gstate);
}

void pdf__shfill(PDF *p, int shading)
{
    check_smooth_shadings(p);
    pdf_check_handle(p, shading, pdc_shadinghandle);
    // The sh operator is not allowed inside a text object, so an open one is ended first.
    pdf_end_text(p);
    // Handle 3 is painted as /Sh3. The prefix must match the one in pdf_write_shading_resources,
    // and the shading must be marked as used so that the name gets its resource entry.
    pdc_printf(p->out, "/Sh%d sh\n", shading);
    pdf_set_resource_used(p, pdf_res_shading, shading);
}

// Gives pdf_write_resource_entries the object id for a handle, or -1 past the end of the list. It
// does not test for a missing list, because pdf_write_shading_resources passes it on only when
// there is one.
static int shading_objid(PDF *p, int h)
{
    pdf_shading_list *sl = list_of(p);
    return h < sl->count ? sl->ids[h] : -1;
}

void pdf_write_shading_resources(PDF *p)
{
    if (list_of(p) != nullptr)
        pdf_write_resource_entries(p, pdf_res_shading, "/Shading", "Sh", shading_objid);
}

// ---- box shadings ------------------------------------------------------------------------

static constexpr pdc_option_def pdf_box_shading_options[] = {
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_shading_keylist, 0},
    {"endcolor", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 5, 0.0, 127.0, nullptr, 0},
    {"start", pdc_doublelist, PDC_OPTF_RELATIVE | PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 2, 2,
     -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"end", pdc_doublelist, PDC_OPTF_RELATIVE | PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 2, 2,
     -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"N", pdc_doublelist, PDC_OPTF_NONZERO, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"antialias", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"domain", pdc_doublelist, 0, 2, 2, 0.0, 1.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_box_shading_options));

// Where a point of the option lies: given as is, relative to the box origin, or a fraction
// of the box.
enum
{
    point_plain,
    point_relative,
    point_percent
};

// Reads a two-value option and notes for each coordinate separately how it was given, so x may be
// a fraction while y is relative. If the option is absent both become the fraction dflt: 0 is the
// box's lower left corner and 1 its upper right.
static void read_point(pdc_option_result *r, const char *name, double v[2], int kind[2],
                       double dflt)
{
    if (!pdc_get_optvalues(name, r, v, nullptr))
    {
        v[0] = v[1] = dflt;
        kind[0] = kind[1] = point_percent;
        return;
    }
    // These queries refer to the option fetched last, so they must come before any other option is
    // read.
    for (int i = 0; i < 2; ++i)
        kind[i] = pdc_is_lastopt_relative(r, i)  ? point_relative
                  : pdc_is_lastopt_percent(r, i) ? point_percent
                                                 : point_plain;
}

// With origin 100 and size 200, a relative 25 gives 125, a fraction of 0.25 gives 150 and a plain
// 25 stays 25.
static double place(double v, int kind, double origin, double size)
{
    if (kind == point_relative)
        return origin + v;
    if (kind == point_percent)
        return origin + v * size;
    return v;
}

// Makes a shading clipped to the box and returns its handle. By default the blend is axial and
// runs from the lower left to the upper right corner. A null startcolor, or one of type
// color_none, starts from the current fill colour.
int pdf_create_box_shading(PDF *p, pdf_coloropt *startcolor, const pdc_rectangle *box,
                           const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // the scopes of the drawing calls, and the document for the callers' option checks
    pdf_check_scope(p, pdf_state_document | pdf_state_page | pdf_state_pattern |
                           pdf_state_template | pdf_state_font | pdf_state_glyph,
                    pdc_true);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_box_shading_options, pdc_true);
    int type = 2;
    pdc_get_optvalues("type", r, &type, nullptr);
    char **strings = nullptr;
    // The table marks endcolor as required, so once parsing has succeeded there are strings to
    // read.
    int n = pdc_get_optvalues("endcolor", r, nullptr, &strings);
    pdf_coloropt end;
    pdf_init_coloropt(p, &end);
    pdf_parse_coloropt(p, "endcolor", strings, n, color_lab + 1, &end);
    double s[2], e[2];
    int sk[2], ek[2];
    read_point(r, "start", s, sk, 0.0);
    read_point(r, "end", e, ek, 1.0);
    double N = 1, domain[2] = {0, 1};
    pdc_bool antialias = 0;
    pdc_get_optvalues("N", r, &N, nullptr);
    pdc_get_optvalues("antialias", r, &antialias, nullptr);
    pdc_get_optvalues("domain", r, domain, nullptr);
    // Without a box the call only checks the options and writes nothing. The 0 is then not a
    // handle, although a document's first shading has that number too.
    if (box == nullptr)
        return 0;

    pdf_color colors[2];
    if (startcolor == nullptr || startcolor->type == color_none)
        colors[0] = *pdf_get_cstate(p, pdf_fill);
    else
        pdf_set_coloropt_ext(p, pdf_fill, startcolor, &colors[0]);
    double w = box->urx - box->llx, h = box->ury - box->lly;
    double x0 = place(s[0], sk[0], box->llx, w), y0 = place(s[1], sk[1], box->lly, h);
    double x1 = place(e[0], ek[0], box->llx, w), y1 = place(e[1], ek[1], box->lly, h);
    double r0 = 0, r1 = 0;
    if (type == 3)
    {
        // The radial blend grows from radius 0 at the start point to the circle through the end
        // point, with both circles on one centre. The radius must be taken before x1 and y1 are
        // overwritten, or it would be 0. On a box of 300 by 400 with the default points r1 is 500.
        r1 = hypot(x1 - x0, y1 - y0);
        x1 = x0;
        y1 = y0;
    }
    const double *v = end.value;
    check_end_color(p, &colors[0], v[0], v[1], v[2], v[3]);
    colors[1] = colors[0];
    pdf_set_color2(p, &colors[0], v[0], v[1], v[2], v[3], &colors[1]);
    // Extending at both ends carries the end colours on past the blend, so the whole box is
    // covered, and passing the box as /BBox keeps them from painting outside it.
    return pdf_write_shading(p, type, 1, 1, colors, 2, nullptr, box, 1, N, x0, y0, x1, y1, r0, r1,
                             domain, 1, 1, antialias);
}

// ---- API entries ----------------------------------------------------------------------------

extern "C" int PDF_shading(PDF *p, const char *shtype, double x0, double y0, double x1, double y1,
                           double c1, double c2, double c3, double c4, const char *optlist)
{
    // The trace prints an empty string for a null type, but the pointer itself is passed on
    // unchanged, so read_shading can still report it.
    if (!pdf_enter_api(p, pdf_fn_PDF_shading, "(p_%p, \"%s\", %f, %f, %f, %f, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), shtype != nullptr ? shtype : "", x0, y0, x1, y1, c1,
                       c2, c3, c4, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_shading);
    int retval = pdf__shading(p, shtype, x0, y0, x1, y1, c1, c2, c3, c4, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_shading, retval);
}

extern "C" int PDF_shading_pattern(PDF *p, int shading, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_shading_pattern, "(p_%p, %d, \"%T\")\n",
                       static_cast<void *>(p), shading, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_shading_pattern);
    // The client's handle is converted here, so the functions below work with plain list indexes
    // counted from zero.
    int retval = pdf__shading_pattern(p, pdf_handle_arg(p, shading), optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_shading_pattern, retval);
}

extern "C" void PDF_shfill(PDF *p, int shading)
{
    // no shading in an uncoloured pattern or an uncolorised glyph
    int mask = pdf_functions[pdf_fn_PDF_shfill].mask;
    // Taking the current state out of the mask makes the entry check refuse the call as it would
    // in a wrong scope. The pointer and its magic number are tested first, because this reads the
    // state before pdf_enter_api_mask has looked at p.
    if (p != nullptr && p->magic == PDF_MAGIC && !pdf_content_can_have_color(p))
        mask &= ~pdf_get_state(p);
    if (!pdf_enter_api_mask(p, pdf_fn_PDF_shfill, mask, "(p_%p, %d)\n", static_cast<void *>(p),
                            shading))
        return;
    pdf__shfill(p, pdf_handle_arg(p, shading));
    pdf_exit_api(p, pdf_fn_PDF_shfill);
}
