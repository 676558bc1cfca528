// The pattern list of a document: tiling patterns defined between begin and end, shading
// patterns, and the /Pattern resource entry.
#include "color/pdf_color_priv.h"

#include <string.h>

#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_tstate.h"

// One pattern. Its index in the list is the handle that callers get, while obj_id is the number of
// the PDF object.
struct pdf_pattern
{
    int obj_id;
    int painttype; // 1 coloured, 2 uncoloured
    int transparent;
};

// Created with the first pattern. Handles stay valid while the list grows, but pointers into items
// do not, because growing may move the array.
struct pdf_pattern_list
{
    pdf_pattern *items;
    int count;
    int capacity;
};
// The list is allocated and freed as raw memory, so no destructor would ever run for it.
static_assert(std::is_trivially_destructible_v<pdf_pattern_list>);

// Number of records added each time the list is full.
#define PDF_PATTERN_CHUNK 5
// Stream flags of content streams: compressed, encrypted, built in memory.
#define PDF_CONTENT_STREAM_FLAGS (PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT | PDC_STREAM_INMEMORY)

static constexpr pdc_keyword_entry pdf_painttype_keylist[] = {
    {"colored", 1}, {"uncolored", 2}, {nullptr, 0}};
static constexpr pdc_keyword_entry pdf_tilingtype_keylist[] = {
    {"constantspacing", 1}, {"nodistortion", 2}, {"fastertiling", 3}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_painttype_keylist) && pdc_keytable_ok(pdf_tilingtype_keylist));

// Steps may be negative but not zero. transform takes pairs of a key and a value, hence the even
// count, and boundingbox needs exactly four numbers.
static constexpr pdc_option_def pdf_pattern_options[] = {
    {"xstep", pdc_doublelist, PDC_OPTF_NONZERO, 1, 1, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL,
     nullptr, 0},
    {"ystep", pdc_doublelist, PDC_OPTF_NONZERO, 1, 1, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL,
     nullptr, 0},
    {"boundingbox", pdc_doublelist, 0, 4, 4, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"transform", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 65535, 0.0, 65535.0, nullptr, 0},
    {"topdown", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"painttype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_painttype_keylist, 0},
    {"tilingtype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_tilingtype_keylist, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_pattern_options));

// Closes the page's content section if one is open and returns 1 in that case, else 0. The result
// is what pdf_resume_page_content expects as `suspended`.
int pdf_suspend_page_content(PDF *p)
{
    if (pdf_get_state(p) != pdf_state_page || !pdf_page_content_started(p))
        return 0;
    pdf_end_contents_section(p);
    return 1;
}

void pdf_resume_page_content(PDF *p, int suspended)
{
    if (suspended)
        pdf_begin_contents_section(p);
}

// The document's list, null while it has none (or there is no record). Does not raise.
static pdf_pattern_list *list_of(PDF *p)
{
    return pdf_state_member(p->color_state, &pdf_color_state::patterns);
}

// Appends a pattern and returns its index as the handle, so the first pattern of a document gets
// 0.
int pdf_new_pattern(PDF *p, int objid, int painttype)
{
    pdc_core *pdc = p->pdc;
    pdf_color_state *cs = pdf_color_state_of(p);
    pdf_pattern_list *pl = cs->patterns;
    if (pl == nullptr)
    {
        // Zeroed memory gives null items with count and capacity 0, so the first append takes the
        // growing branch below.
        pl = static_cast<pdf_pattern_list *>(pdc_calloc(pdc, sizeof *pl, "pdf_new_pattern"));
        cs->patterns = pl;
    }
    // With five patterns stored, count and capacity are both 5 and the sixth raises the capacity
    // to 10. The new capacity is stored only after the reallocation, so the list never claims room
    // it does not have.
    if (pl->count == pl->capacity)
    {
        size_t cap = pdc_add_size(pdc, (size_t) pl->capacity, PDF_PATTERN_CHUNK, "pdf_new_pattern");
        pl->items = static_cast<pdf_pattern *>(pdc_realloc(
            pdc, pl->items, pdc_mul_size(pdc, cap, sizeof(pdf_pattern), "pdf_new_pattern"),
            "pdf_new_pattern"));
        pl->capacity = (int) cap;
    }
    pdf_pattern *r = &pl->items[pl->count];
    r->obj_id = objid;
    r->painttype = painttype;
    r->transparent = 0;
    return pl->count++;
}

// Resets the list pointer, after which every handle is invalid and a new pattern would start a
// fresh list at 0.
void pdf_cleanup_patterns(PDF *p)
{
    pdf_pattern_list *pl = list_of(p);
    if (pl == nullptr)
        return;
    pdc_free(p->pdc, pl->items);
    pdc_free(p->pdc, pl);
    p->color_state->patterns = nullptr;
}

// Returns 0 for a valid handle and the error number 1118 otherwise, so the result must not be read
// as a truth value.
int pdf_validate_pattern_handle(PDF *p, int handle)
{
    pdf_pattern_list *pl = list_of(p);
    return pl != nullptr && handle >= 0 && handle < pl->count ? 0 : 1118;
}

// Handle of the pattern being defined, taken from the owner that pdf_begin_pattern_internal
// stored, or -1 outside a pattern definition.
int pdf_current_pattern(PDF *p)
{
    if (pdf_get_state(p) != pdf_state_pattern)
        return -1;
    return pdf_current_ppt(p)->owner;
}

// Turns a handle or PDF_CURRENT_PATTERN into its record. Outside a definition the latter becomes
// -1 and fails the assertion. The pointer must not be kept across pdf_new_pattern, which may move
// the records.
static pdf_pattern *pattern_of(PDF *p, int h)
{
    if (h == PDF_CURRENT_PATTERN)
        h = pdf_current_pattern(p);
    pdf_pattern_list *pl = list_of(p);
    PDC_ASSERT(p->pdc, pl != nullptr && h >= 0 && h < pl->count);
    return &pl->items[h];
}

// Unlike the other accessors, this one accepts PDF_CURRENT_PATTERN with no pattern open and
// answers 0, which is neither paint type.
int pdf_get_pattern_painttype(PDF *p, int pattern)
{
    if (pattern == PDF_CURRENT_PATTERN && pdf_current_pattern(p) == -1)
        return 0;
    return pattern_of(p, pattern)->painttype;
}

int pdf_pattern_is_transparent(PDF *p, int pattern)
{
    return pattern_of(p, pattern)->transparent;
}

void pdf_mark_pattern_transparent(PDF *p, int pattern)
{
    pattern_of(p, pattern)->transparent = 1;
}

int pdf_get_pattern_objid(PDF *p, int pattern)
{
    return pattern_of(p, pattern)->obj_id;
}

// Opens the pattern's content stream and registers the pattern under the stream's object number.
// Later page operators go into the stream until pdf__end_pattern closes it. Returns the new
// handle, or -1 for a bad paint type.
int pdf_begin_pattern_internal(PDF *p, const pdc_rectangle *bbox, const pdc_matrix *matrix,
                               double xstep, double ystep, double ydir, int painttype,
                               int tilingtype)
{
    pdc_core *pdc = p->pdc;
    // pdf__begin_pattern passes painttype on unchecked. The test comes before the page content is
    // suspended or anything is pushed, so a refusal has nothing to undo.
    if (painttype != 1 && painttype != 2)
    {
        pdc_error(pdc, 1106, "painttype", pdc_errprintf(pdc, "%d", painttype), nullptr, nullptr);
        return -1;
    }
    pdc_output *out = p->out;
    // the end opens the page's next content section
    pdf_suspend_page_content(p);
    // The ppt is pushed before the state; pdf__end_pattern pops them in the reverse order.
    pdf_ppt *ppt = pdf_push_pattern_ppt(p, ydir);
    pdf_push_state(p, pdf_state_pattern);
    int id = pdc_begin_stream_dict(out, 0, 0, PDF_CONTENT_STREAM_FLAGS);
    int h = pdf_new_pattern(p, id, painttype);
    // Lets pdf_current_pattern and pdf__end_pattern find the handle again.
    ppt->owner = h;
    // The resources used are known only once the content is complete, so just the object number is
    // reserved here. pdf__end_pattern writes the dictionary under it.
    ppt->resource_id = pdc_alloc_id(out);
    pdc_printf(out, "/PatternType 1/PaintType %d/TilingType %d", painttype, tilingtype);
    pdc_printf(out, "/BBox[%f %f %f %f]", bbox->llx, bbox->lly, bbox->urx, bbox->ury);
    // /Matrix defaults to the identity in PDF, so it can be left out then.
    if (matrix != nullptr && !pdc_is_identity_matrix(matrix))
        pdc_printf(out, "/Matrix[%f %f %f %f %f %f]", matrix->a, matrix->b, matrix->c, matrix->d,
                   matrix->e, matrix->f);
    pdc_printf(out, "/XStep %f/YStep %f", xstep, ystep);
    pdc_objref(out, "/Resources", ppt->resource_id);
    // The stream dictionary ends here. Its entries must all come before this line, and the matrix
    // and colour set below become part of the content.
    pdc_begin_stream_data(out);
    // Passes the height of the cell: a box from 10 to 60 gives 50.
    pdf_set_topdown_matrix(p, bbox->ury - bbox->lly);
    // An uncoloured pattern gets its colour where it is painted, and its content must not set one.
    if (painttype == 1)
        pdf_set_default_color(p, nullptr, 0);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin pattern %d]\n", h);
    return h;
}

// What pdf__begin_pattern_ext begins with, checked before anything is written.
struct pattern_args
{
    // The caller's arguments, packed because read_pattern_args receives a single pointer; the
    // other members are its results.
    struct
    {
        double width, height;
        const char *optlist;
    } in;
    pdc_rectangle box;
    pdc_matrix m;
    double xstep, ystep, ydir;
    int painttype, tilingtype;
};

// Checks the arguments and fills in the results without starting any output. Defaults are set
// first, and an option that is given overwrites its own.
static void read_pattern_args(PDF *p, void *args)
{
    pdc_core *pdc = p->pdc;
    pattern_args *a = static_cast<pattern_args *>(args);
    double width = a->in.width, height = a->in.height;
    const char *optlist = a->in.optlist;
    // The lower limit of 1e-6 rules out zero and negative sizes.
    pdc_check_number_limits(pdc, "width", width, 1e-6, PDC_FTOA_PDF_MAXVAL);
    pdc_check_number_limits(pdc, "height", height, 1e-6, PDC_FTOA_PDF_MAXVAL);
    pdc_rectangle &box = a->box;
    pdc_rect_init(&box, 0, 0, width, height);
    a->xstep = width;
    a->ystep = height;
    a->ydir = p->ydirection;
    pdc_identity_matrix(&a->m);
    a->painttype = 1;
    a->tilingtype = 1;
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_pattern_options, pdc_true);
        double b[4];
        if (pdc_get_optvalues("boundingbox", r, b, nullptr))
        {
            pdc_rect_init(&box, b[0], b[1], b[2], b[3]);
            // corners in either order on both sides; a cell without area cannot be tiled
            if (!pdc_check_fitbox(&box, 1.0))
            {
                pdc_error(pdc, 1453, "boundingbox",
                          pdc_errprintf(pdc, "llx=%g, lly=%g, urx=%g, ury=%g", b[0], b[1], b[2], b[3]),
                          nullptr, nullptr);
                return;
            }
            // The step reaches from the origin, or from the left edge if that is negative, to the
            // right edge. A box from -10 to 90 gives 100, while one from 10 to 90 gives 90, not
            // 80. The vertical step follows the same rule.
            a->xstep = box.urx - (box.llx < 0 ? box.llx : 0);
            a->ystep = box.ury - (box.lly < 0 ? box.lly : 0);
        }
        // Read after boundingbox, so that explicit steps win over those derived from the box.
        pdc_get_optvalues("xstep", r, &a->xstep, nullptr);
        pdc_get_optvalues("ystep", r, &a->ystep, nullptr);
        char **strings = nullptr;
        int n = pdc_get_optvalues("transform", r, nullptr, &strings);
        if (n > 0)
        {
            pdf_parse_transform_option(p, &a->m, strings, n);
            pdf_check_matrix(p, &a->m);
        }
        pdc_bool topdown;
        // Replaces the document's own y direction for this pattern: -1 counts downwards, 1
        // upwards.
        if (pdc_get_optvalues("topdown", r, &topdown, nullptr))
            a->ydir = topdown ? -1.0 : 1.0;
        pdc_get_optvalues("painttype", r, &a->painttype, nullptr);
        pdc_get_optvalues("tilingtype", r, &a->tilingtype, nullptr);
    }
}

// Does the checks under pdf_run_refusable. If that reports -1, no pattern has been begun and -1
// goes back to the caller.
int pdf__begin_pattern_ext(PDF *p, double width, double height, const char *optlist)
{
    pattern_args a;
    // Only the inputs are set here; the remaining members have no value until read_pattern_args
    // has succeeded.
    a.in = {width, height, optlist};
    if (pdf_run_refusable(p, read_pattern_args, &a) == -1)
        return -1;
    return pdf_begin_pattern_internal(p, &a.box, &a.m, a.xstep, a.ystep, a.ydir, a.painttype,
                                      a.tilingtype);
}

// The form without options: the box starts at the origin, there is no matrix, and the tiling type
// is 1. The steps are checked here because no option table does it.
int pdf__begin_pattern(PDF *p, double width, double height, double xstep, double ystep,
                       int painttype)
{
    pdc_core *pdc = p->pdc;
    pdc_check_number_limits(pdc, "width", width, 1e-6, PDC_FTOA_PDF_MAXVAL);
    pdc_check_number_limits(pdc, "height", height, 1e-6, PDC_FTOA_PDF_MAXVAL);
    // A zero step is refused, but a negative one within the number limits passes.
    pdc_check_number_zero(pdc, "xstep", xstep);
    pdc_check_number_zero(pdc, "ystep", ystep);
    pdc_check_pdf_number(pdc, "xstep", xstep);
    pdc_check_pdf_number(pdc, "ystep", ystep);
    pdc_rectangle box;
    pdc_rect_init(&box, 0, 0, width, height);
    return pdf_begin_pattern_internal(p, &box, nullptr, xstep, ystep, p->ydirection, painttype, 1);
}

// Finishes the pattern: closes its stream, writes its resources, and goes back to the enclosing
// state.
void pdf__end_pattern(PDF *p)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, pdf_get_state(p) == pdf_state_pattern);
    pdf_ppt *ppt = pdf_current_ppt(p);
    // A save without its restore is reported before anything is closed, so the pattern is still
    // open at that point.
    if (ppt->sl > 0)
    {
        pdc_error(pdc, PDF_E_GSTATE_UNMATCHED_SAVE_LEVEL, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Open marked content and text must be closed while the stream still accepts operators.
    pdf_tagged_close_open_mc(p, "pattern");
    pdf_end_text(p);
    pdc_output *out = p->out;
    pdc_end_stream_object(out, nullptr);
    // Taken before the ppt is popped, as the log line below still needs it.
    int h = ppt->owner;
    pdc_channel_push_plain(out);
    pdf_write_resource_dict(p, ppt->resource_id, nullptr);
    pdc_channel_pop(out);
    pdf_pop_state(p);
    pdf_pop_ppt(p);
    // Comes after both pops, because only then does pdf_get_state show where the pattern was
    // begun. Outside a page there is no content section to open.
    pdf_resume_page_content(p, pdf_get_state(p) == pdf_state_page);
    if (p->flush == 2 || p->flush == 3)
        pdc_flush_stream(out);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End pattern %d]\n", h);
}

// Callback that maps a handle to its object number, with -1 for a handle past the end. It uses the
// list without a null test, which holds because pdf_write_pattern_resources passes it on only when
// a list exists.
static int pattern_objid(PDF *p, int h)
{
    pdf_pattern_list *pl = list_of(p);
    return h < pl->count ? pl->items[h].obj_id : -1;
}

void pdf_write_pattern_resources(PDF *p)
{
    if (list_of(p) != nullptr)
        pdf_write_resource_entries(p, pdf_res_pattern, "/Pattern", "P", pattern_objid);
}

// ---- API entries ----------------------------------------------------------------------------

extern "C" int PDF_begin_pattern(PDF *p, double width, double height, double xstep, double ystep,
                                 int painttype)
{
    // A refused call never reaches pdf__begin_pattern, so pdf_refused_int supplies the result.
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_pattern, "(p_%p, %f, %f, %f, %f, %d)\n",
                       static_cast<void *>(p), width, height, xstep, ystep, painttype))
        return pdf_refused_int(p, pdf_fn_PDF_begin_pattern);
    int retval = pdf__begin_pattern(p, width, height, xstep, ystep, painttype);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_pattern, retval);
}

extern "C" int PDF_begin_pattern_ext(PDF *p, double width, double height, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_pattern_ext, "(p_%p, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), width, height, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_begin_pattern_ext);
    int retval = pdf__begin_pattern_ext(p, width, height, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_pattern_ext, retval);
}

extern "C" void PDF_end_pattern(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_pattern, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_pattern(p);
    pdf_exit_api(p, pdf_fn_PDF_end_pattern);
}
