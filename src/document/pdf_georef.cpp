// Geospatial measures (/Measure /Subtype/GEO) of images, templates and page viewports, and
// the viewports of a page (/VP).
#include "document/pdf_georef.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "core/pdc_geom.h"
#include "document/pdf_navtext.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

namespace
{
// Turns "georeference" and "viewports" option lists into records and writes those records as PDF
// objects. Parsing builds zeroed heap records that own their strings and point arrays; on an error
// the partial record is deleted and the error raised again. Writing emits coordinate systems
// first, then the measure that refers to them, then the viewport that refers to the measure. The
// viewport's object number stays in its record, so pdf_write_viewports must run before
// pdf_write_page_viewports. The caller deletes the records, and deleting a viewport list also
// deletes the georeferences in it.
constexpr pdc_keyword_entry coosystype_keylist[] = {{"geographic", 1}, {"projected", 2}, {nullptr, 0}};
// Indexed by the codes of coosystype_keylist, so the two must keep the same order: "projected"
// gives 2, which gives PROJCS. Entry 0 only fills the slot of an unset type.
constexpr const char *coosystype_names[] = {"", "GEOGCS", "PROJCS"};
// The codes in the three unit lists are stored in the record and turned back into names on
// writing. The defaults in pdf_parse_georeference are codes from here too, so renumbering a list
// means changing them as well.
constexpr pdc_keyword_entry linearunit_keylist[] = {
    {"M", 3}, {"KM", 4}, {"FT", 5}, {"USFT", 6}, {"MI", 7}, {"NM", 8}, {nullptr, 0}};
constexpr pdc_keyword_entry areaunit_keylist[] = {
    {"SQM", 9}, {"HA", 10}, {"SQKM", 11}, {"SQFT", 12}, {"A", 13}, {"SQMI", 14}, {nullptr, 0}};
constexpr pdc_keyword_entry angularunit_keylist[] = {{"degree", 15}, {"grad", 16}, {nullptr, 0}};
// Same codes as angularunit_keylist but with the names the PDF takes: "degree" is parsed to 15 and
// 15 is written as DEG. A new angular unit needs an entry in both lists.
constexpr pdc_keyword_entry angularunit_pdfkeylist[] = {{"DEG", 15}, {"GRD", 16}, {nullptr, 0}};

// Neither epsg nor wkt is marked as required, because either one will do; parse_coosys checks that
// at least one is there.
constexpr pdc_option_def coosys_options[] = {
    {"type", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, coosystype_keylist, 0},
    {"epsg", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"wkt", pdc_stringlist, 0, 1, 1, 1.0, 1024, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(coosys_options));

// The point lists are flat x y sequences, hence the even count; with the limit of 8191 the longest
// usable list has 8190 numbers, or 4095 points. worldsystem and displaysystem are strings that
// hold an option list of their own, parsed with coosys_options.
constexpr pdc_option_def georeference_options[] = {
    {"bounds", pdc_scalarlist, PDC_OPTF_EVENCOUNT, 4, 8191, -1e18, 1e18, nullptr, 0},
    {"worldpoints", pdc_scalarlist, PDC_OPTF_REQUIRED | PDC_OPTF_EVENCOUNT, 4, 8191, -1e18, 1e18,
     nullptr, 0},
    {"mappoints", pdc_scalarlist, PDC_OPTF_REQUIRED | PDC_OPTF_EVENCOUNT, 4, 8191, -1e18, 1e18,
     nullptr, 0},
    {"worldsystem", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    {"displaysystem", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"linearunit", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, linearunit_keylist, 0},
    {"areaunit", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, areaunit_keylist, 0},
    {"angularunit", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, angularunit_keylist, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(georeference_options));

constexpr pdc_option_def viewport_options[] = {
    {"boundingbox", pdc_scalarlist, PDC_OPTF_REQUIRED, 4, 4, -1e18, 1e18, nullptr, 0},
    {"name", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"georeference", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(viewport_options));

struct coosys
{
    int type; // 0 none
    int epsg; // -1 none
    char *wkt;
};
} // namespace

// Each array index has a fixed meaning shared by the parser and the writer. A polyline with np 0
// was not given.
struct pdf_georeference
{
    pdc_polyline points[3]; // bounds, world points (/GPTS), map points (/LPTS)
    coosys sys[2];          // world (/GCS), display (/DCS)
    int units[3];           // linear, area, angular
};
// The record comes from pdc_calloc and goes through pdc_free with no destructor run, so a member
// that needs one would leak.
static_assert(std::is_trivially_destructible_v<pdf_georeference>);

struct viewport
{
    pdc_rectangle bbox;
    char *name; // UTF-8 or null
    pdf_georeference *geo;
    // -1 until pdf_write_viewports has written the object.
    long objid;
};

struct pdf_viewports
{
    viewport *v;
    // Counts the entries cleanup has to visit, which during parsing includes the one being filled.
    int n;
};
static_assert(std::is_trivially_destructible_v<pdf_viewports>);

void pdf_delete_georeference(PDF *p, pdf_georeference *geo)
{
    if (geo == nullptr)
        return;
    // Points or text that were never set are null here, as the record starts zeroed.
    for (pdc_polyline &pl : geo->points)
        pdc_free(p->pdc, pl.p);
    for (coosys &s : geo->sys)
        pdc_free(p->pdc, s.wkt);
    pdc_free(p->pdc, geo);
}

// The points of option `name` into a polyline of the record. Raises 1000.
static void take_points(PDF *p, pdc_option_result *r, const char *name, pdc_polyline *pl)
{
    double *v = nullptr;
    int n = pdc_get_optvalues(name, r, nullptr, &v);
    if (n == 0)
        return;
    pl->p = static_cast<pdc_vector *>(
        pdc_malloc(p->pdc, pdc_mul_size(p->pdc, (size_t) (n / 2), sizeof(pdc_vector), "take_points"),
                   "take_points"));
    // Set only after the allocation succeeded, so a count above 0 means that p points to that many
    // points.
    pl->np = n / 2;
    for (int i = 0; i < n / 2; ++i)
    {
        // The numbers 1 2 3 4 become the points (1,2) and (3,4).
        pl->p[i].x = v[2 * i];
        pl->p[i].y = v[2 * i + 1];
    }
}

// Expects epsg preset to -1 and wkt to null, since those values mean "not given" in the check at
// the end. An epsg of 0 therefore counts as given.
static void parse_coosys(PDF *p, const char *optlist, coosys *s)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, coosys_options, pdc_true);
    pdc_get_optvalues("type", r, &s->type, nullptr);
    pdc_get_optvalues("epsg", r, &s->epsg, nullptr);
    char **wkt = nullptr;
    if (pdc_get_optvalues("wkt", r, nullptr, &wkt))
        s->wkt = pdc_strdup(pdc, wkt[0]);
    if (s->epsg == -1 && s->wkt == nullptr)
        pdc_error(pdc, 1428, "epsg' | 'wkt", nullptr, nullptr, nullptr);
}

pdf_georeference *pdf_parse_georeference(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, georeference_options, pdc_true);
    double *world = nullptr;
    double *map = nullptr;
    int nw = pdc_get_optvalues("worldpoints", r, nullptr, &world);
    int nm = pdc_get_optvalues("mappoints", r, nullptr, &map);
    // Compares counts of numbers, not points: four world points against three map points is
    // reported as 8 and 6. It comes before the record is allocated, so there is nothing to
    // release. The bounds may differ in length.
    if (nw != nm)
    {
        pdc_error(pdc, PDF_E_GSTATE_SIZE_GEOPOINTS_LIST, pdc_errprintf(pdc, "%d", nw),
                  pdc_errprintf(pdc, "%d", nm), nullptr, nullptr);
        return nullptr;
    }
    // Volatile because it is assigned after setjmp and read after a longjmp; otherwise its value
    // there would be indeterminate. If the allocation itself fails it is still null, which the
    // delete accepts.
    pdf_georeference *volatile geo = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        geo = static_cast<pdf_georeference *>(
            pdc_calloc(pdc, sizeof(pdf_georeference), "pdf_parse_georeference"));
        geo->sys[0].epsg = geo->sys[1].epsg = -1;
        // Metres, square metres and degrees, kept when the unit options are absent.
        geo->units[0] = 3;
        geo->units[1] = 9;
        geo->units[2] = 15;
        take_points(p, r, "bounds", &geo->points[0]);
        take_points(p, r, "worldpoints", &geo->points[1]);
        take_points(p, r, "mappoints", &geo->points[2]);
        pdc_get_optvalues("linearunit", r, &geo->units[0], nullptr);
        pdc_get_optvalues("areaunit", r, &geo->units[1], nullptr);
        pdc_get_optvalues("angularunit", r, &geo->units[2], nullptr);
        static const char *const systems[] = {"worldsystem", "displaysystem"};
        for (int i = 0; i < 2; ++i)
        {
            char **list = nullptr;
            // Stored directly in the record, so if displaysystem fails, the text already copied
            // for worldsystem is freed with it.
            if (pdc_get_optvalues(systems[i], r, nullptr, &list))
                parse_coosys(p, list[0], &geo->sys[i]);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_delete_georeference(p, geo);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return geo;
}

// Whether a polyline is the unit square in the order the bounds default to.
static bool is_unit_square(const pdc_polyline &pl)
{
    static const double sq[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    if (pl.np != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (pl.p[i].x != sq[i][0] || pl.p[i].y != sq[i][1])
            return false;
    return true;
}

long pdf_write_georeference(PDF *p, const pdf_georeference *geo)
{
    if (geo == nullptr)
        return -1;
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    long sysid[2] = {-1, -1};
    for (int i = 0; i < 2; ++i)
    {
        const coosys &s = geo->sys[i];
        if (s.epsg == -1 && s.wkt == nullptr)
            continue;
        sysid[i] = pdc_begin_obj(out, 0);
        pdc_printf(out, "<</Type/%s\n", coosystype_names[s.type]);
        // When both were given, the WKT text wins and the EPSG code is not written.
        if (s.wkt != nullptr)
        {
            pdc_puts(out, "/WKT");
            pdc_put_pdfstring(out, s.wkt, strlen(s.wkt));
            pdc_puts(out, "\n");
        }
        else
            pdc_printf(out, "/EPSG %d\n", s.epsg);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
    long id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Type/Measure\n/Subtype/GEO\n");
    if (sysid[0] != -1)
        pdc_objref(out, "/GCS", sysid[0]);
    if (sysid[1] != -1)
        pdc_objref(out, "/DCS", sysid[1]);
    // Points get 12 digits, unless ptfrun is set, so that coordinates keep their precision. The
    // setting is shared by the whole core, so it is put back right after the loop.
    int digits = pdc->floatdigits;
    if (!pdc->ptfrun)
        pdc->floatdigits = 12;
    static const char *const keys[] = {"Bounds", "GPTS", "LPTS"};
    for (int k = 0; k < 3; ++k)
    {
        const pdc_polyline &pl = geo->points[k];
        // Bounds equal to the default are left out, as are lists that were not given.
        if (pl.np == 0 || (k == 0 && is_unit_square(pl)))
            continue;
        pdc_printf(out, "/%s[", keys[k]);
        // Pairs go out in the order of the option list; no axes are swapped.
        for (int i = 0; i < pl.np; ++i)
            pdc_printf(out, "%s%f %f", i > 0 ? " " : "", pl.p[i].x, pl.p[i].y);
        pdc_puts(out, "]");
    }
    pdc->floatdigits = digits;
    pdc_printf(out, "/PDU[/%s/%s/%s]>>\n", pdc_get_keyword(geo->units[0], linearunit_keylist),
               pdc_get_keyword(geo->units[1], areaunit_keylist),
               pdc_get_keyword(geo->units[2], angularunit_pdfkeylist));
    pdc_end_obj(out);
    return id;
}

// ---- viewports -----------------------------------------------------------------------------------

void pdf_delete_viewports(PDF *p, pdf_viewports *vp)
{
    if (vp == nullptr)
        return;
    for (int i = 0; i < vp->n; ++i)
    {
        pdc_free(p->pdc, vp->v[i].name);
        pdf_delete_georeference(p, vp->v[i].geo);
    }
    pdc_free(p->pdc, vp->v);
    pdc_free(p->pdc, vp);
}

pdf_viewports *pdf_parse_viewports(PDF *p, char **optlists, int n)
{
    pdc_core *pdc = p->pdc;
    if (n <= 0)
        return nullptr;
    // Volatile for the same reason as the record in pdf_parse_georeference.
    pdf_viewports *volatile vp = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        vp = static_cast<pdf_viewports *>(pdc_calloc(pdc, sizeof(pdf_viewports), "pdf_parse_viewports"));
        vp->v = static_cast<viewport *>(pdc_calloc(
            pdc, pdc_mul_size(pdc, (size_t) n, sizeof(viewport), "pdf_parse_viewports"),
            "pdf_parse_viewports"));
        for (int i = 0; i < n; ++i)
        {
            viewport *v = &vp->v[i];
            v->objid = -1;
            // Raised before the entry is parsed, so that cleanup reaches a half-filled one. If the
            // third of five lists fails, n is 3: two full entries and one partial entry are freed,
            // and fields not yet set are null.
            vp->n = i + 1;
            pdc_option_result *r = pdc_parse_optionlist(pdc, optlists[i], viewport_options, pdc_true);
            double box[4];
            pdc_get_optvalues("boundingbox", r, box, nullptr);
            v->bbox = {box[0], box[1], box[2], box[3]};
            v->name = pdf_nav_get_opt_text(p, "name", r);
            char **geo = nullptr;
            pdc_get_optvalues("georeference", r, nullptr, &geo);
            // This call has its own error frame: it frees its partial record and raises again,
            // which lands in the handler below, with v->geo still null.
            v->geo = pdf_parse_georeference(p, geo[0]);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_delete_viewports(p, vp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return vp;
}

void pdf_write_viewports(PDF *p, pdf_viewports *vp)
{
    if (vp == nullptr)
        return;
    pdc_output *out = p->out;
    for (int i = 0; i < vp->n; ++i)
    {
        viewport *v = &vp->v[i];
        // Written before the viewport object is opened, as indirect objects cannot be nested. The
        // result is a real object number, since each parsed viewport has a georeference.
        long m = pdf_write_georeference(p, v->geo);
        v->objid = pdc_begin_obj(out, 0);
        pdc_puts(out, "<</Type/Viewport\n");
        pdc_printf(out, "/BBox[%f %f %f %f]\n", v->bbox.llx, v->bbox.lly, v->bbox.urx, v->bbox.ury);
        if (v->name != nullptr)
        {
            pdc_puts(out, "/Name");
            pdf_put_hypertext(p, v->name);
            pdc_puts(out, "\n");
        }
        pdc_objref(out, "/Measure", m);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
}

void pdf_write_page_viewports(PDF *p, const pdf_viewports *vp)
{
    if (vp == nullptr || vp->n == 0)
        return;
    pdc_puts(p->out, "/VP[");
    // If numbering is consecutive from 10 and each viewport has only a world system, the system,
    // measure and viewport take 10, 11 and 12, the next viewport gets 15, and the array reads /VP[
    // 12 0 R 15 0 R].
    for (int i = 0; i < vp->n; ++i)
        pdc_printf(p->out, " %ld 0 R", vp->v[i].objid);
    pdc_puts(p->out, "]");
}
