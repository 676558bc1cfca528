// Pages: the page array, page groups, the open page with its content sections, and
// begin, end, suspend and resume.
#include "document/pdf_doc_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_print.h"
#include "document/pdf_docparts.h"
#include "document/pdf_legacy.h"
#include "document/pdf_georef.h"
#include "metadata/pdf_metadata.h"

// Keeps the page records of a document and drives each page from begin to end. The records sit in
// one growable array indexed by page number from 1, and page groups are consecutive ranges of it.
// Begin places a record, puts a page state in curr_pg and opens a content stream; end applies late
// options, writes the page's objects and frees the state. Suspend parks the state in the record,
// and resume takes it back and opens a further stream. Growing or shifting the array moves
// records, so a pdf_page pointer must be fetched again afterwards.
const char *const pdf_box_names[pdf_box_count] = {"ArtBox", "BleedBox", "CropBox", "MediaBox",
                                                  "TrimBox"};

#define PDF_N_PAGES_INIT 512
#define PDF_N_CONTENTS_INIT 64
#define PDF_N_PNODES_INIT 64

static void reserve_group_pages(PDF *p, pdf_page_group *g, int k, int n);

// Gives null while there is no document or its page data is not set up; callers that can run at
// such a time test for it, the others rely on an open document.
static pdf_pages *pages_of(PDF *p)
{
    return p->document != nullptr ? p->document->pages : nullptr;
}

// Puts a record in the unused state without freeing what it held, so it is only for fresh memory
// or for a slot whose contents were moved elsewhere. After the memset, -1 marks ids, handles and
// settings as not given, since 0 is a real value for several of them.
static void init_page_record(pdf_page *pg)
{
    memset(pg, 0, sizeof *pg);
    pg->id = -1;
    pg->annots_id = -1;
    pg->contents_id = -1;
    pg->res_id = -1;
    pg->thumb_id = -1;
    pg->dpart_id = -1;
    pg->blk.blocks = -1;
    pg->blk.blocks_id = -1;
    pg->blk.imported_blocks = -1;
    pg->meta_id = -1;
    pg->structparents = -1;
    // The -1 in transition and duration lets the end of the page tell an unset value from a given
    // 0 and fill in the document default.
    pg->transition = -1;
    pg->duration = -1.0;
    pg->userunit = 1.0;
    pg->sep_spotcolor = -1;
    for (int &id : pg->action_ids)
        id = -1;
    pdc_init_transgroup(&pg->tgroup);
}

void pdf_init_pages(PDF *p, const char **groups, int n)
{
    pdc_core *pdc = p->pdc;
    pdf_document *doc = p->document;
    pdf_pages *dp = static_cast<pdf_pages *>(pdc_calloc(pdc, sizeof(pdf_pages), "pdf_init_pages"));
    // Attached to the document before anything else is allocated, so that pdf_cleanup_pages finds
    // the partly built structure if a later step fails.
    doc->pages = dp;
    dp->pages = static_cast<pdf_page *>(
        pdc_malloc(pdc, sizeof(pdf_page) * PDF_N_PAGES_INIT, "pdf_init_pages"));
    dp->pages_capacity = PDF_N_PAGES_INIT;
    // Every slot up to the capacity is initialised, not just those in use, because the cleanup
    // walks the whole capacity and frees the pointers it finds.
    for (int i = 0; i < PDF_N_PAGES_INIT; ++i)
        init_page_record(&dp->pages[i]);
    dp->pnodes = static_cast<int *>(
        pdc_malloc(pdc, sizeof(int) * PDF_N_PNODES_INIT, "pdf_init_pages"));
    dp->pnodes_capacity = PDF_N_PNODES_INIT;
    dp->current_pnode = 0;
    dp->current_pnode_kids = 0;
    // -1 means that no set of separation pages is in progress.
    dp->sep_start = -1;
    pdf_init_legacy_page_defaults(p);
    if (n > 0)
    {
        dp->groups = static_cast<pdf_page_group *>(
            pdc_calloc(pdc, pdc_mul_size(pdc, (size_t) n, sizeof(pdf_page_group), "pdf_init_pages"),
                       "pdf_init_pages"));
        for (int i = 0; i < n; ++i)
        {
            // Only the groups already stored are compared, so the second of two equal names is the
            // one reported.
            for (int j = 0; j < i; ++j)
                if (strcmp(groups[i], dp->groups[j].name) == 0)
                    pdc_error(pdc, PDF_E_DOC_DUPLICATE_DEFINITION_GROUP, groups[i], nullptr,
                              nullptr, nullptr);
            dp->groups[i].name = pdc_strdup(pdc, groups[i]);
            // An empty group has no entries, so all groups begin at page 1; reserve_group_pages
            // moves the later ones up as the earlier ones gain entries.
            dp->groups[i].start = 1;
            // Counted one by one after the name is stored, so that a cleanup after an error in
            // this loop visits just the finished groups.
            dp->n_groups = i + 1;
        }
        dp->have_groups = 1;
    }
}

// Frees a page state with its content state, option list copy and section ids; null is accepted.
// The caller must drop its own pointer, since a state is held either by curr_pg or by one record's
// suspended field.
static void free_page_state(PDF *p, pdf_page_state *ps)
{
    if (ps == nullptr)
        return;
    pdf_cleanup_ppt_contents(p, &ps->ppt);
    pdc_free(p->pdc, ps->optlist);
    pdc_free(p->pdc, ps->contents);
    pdc_free(p->pdc, ps);
}

// Releases all page data, also for a document that stopped halfway: the open page's state,
// suspended states, and whatever a page that never ended still holds. Calling it again does
// nothing, because the document's pointer is cleared at the end.
void pdf_cleanup_pages(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    if (dp == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < dp->n_groups; ++i)
    {
        pdc_free(pdc, dp->groups[i].name);
        pdc_free(pdc, dp->groups[i].label_prefix);
    }
    pdc_free(pdc, dp->groups);
    free_page_state(p, dp->curr_pg);
    if (dp->pages != nullptr)
    {
        // Runs over the capacity because records beyond last_page can be in use too, for example
        // as forward references; untouched ones hold null pointers.
        for (int i = 0; i < dp->pages_capacity; ++i)
        {
            pdf_page *pg = &dp->pages[i];
            pdc_free(pdc, pg->label_prefix);
            pdc_free(pdc, pg->sep_spotname);
            pdc_free(pdc, pg->action);
            pdf_doc_delete_annots(p, pg->annots);
            free_page_state(p, pg->suspended);
            pdc_xmp_delete(pg->xmp);
            pdf_doc_delete_assocfiles(p, &pg->assocfiles);
            pdf_delete_viewports(p, pg->viewports);
            pg->viewports = nullptr;
            for (int b = 0; b < pdf_box_count; ++b)
                pdc_free(pdc, pg->boxes[b]);
        }
        pdc_free(pdc, dp->pages);
    }
    pdc_free(pdc, dp->pnodes);
    pdc_free(pdc, dp->unmade_ids);
    pdc_free(pdc, dp);
    p->document->pages = nullptr;
}

pdf_page_blocks *pdf_current_page_blocks(PDF *p)
{
    return &pdf_page_at(p, p->document->pages->current_page)->blk;
}

const pdf_page_blocks_ops *pdf_page_blocks_service(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->page_blocks, "Blocks");
}

// Accepts each index inside the array, including slot 0 and reserved records of pages not begun
// yet. The pointer is good only until the array next grows or shifts.
pdf_page *pdf_page_at(PDF *p, int n)
{
    pdf_pages *dp = pages_of(p);
    PDC_ASSERT(p->pdc, dp != nullptr && n >= 0 && n < dp->pages_capacity);
    return &dp->pages[n];
}

// Makes index n usable by doubling the capacity until it exceeds n: from 512, a request for page
// 1500 goes through 1024 to 2048, and one for page 512 gives 1024. Does nothing when n already
// fits. The realloc may move the array, which invalidates pointers into it.
void pdf_grow_pages_to(PDF *p, int n)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    if (n < dp->pages_capacity)
        return;
    size_t cap = (size_t) dp->pages_capacity;
    while (cap <= (size_t) n)
        cap = pdc_mul_size(pdc, cap, 2, "pdf_grow_pages");
    // page numbers are ints: the array never needs more entries than that
    if (cap > 2147483647u)
        cap = 2147483647u;
    dp->pages = static_cast<pdf_page *>(
        pdc_realloc(pdc, dp->pages, pdc_mul_size(pdc, cap, sizeof(pdf_page), "pdf_grow_pages"),
                    "pdf_grow_pages"));
    // Only the added slots are initialised; the older ones keep their contents across the realloc.
    for (size_t i = (size_t) dp->pages_capacity; i < cap; ++i)
        init_page_record(&dp->pages[i]);
    dp->pages_capacity = (int) cap;
}

int pdf_current_page_number(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    return dp != nullptr ? dp->current_page : 0;
}

int pdf_last_page_number(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    return dp != nullptr ? dp->last_page : 0;
}

// Returns the object id of a page, also of one not begun yet, so that links can refer ahead. The
// id is made on first request and kept in the record; begin page reuses it. Number 0 stands for
// the current page, or page 1 before a page has begun.
int pdf_get_page_id(PDF *p, int pageno)
{
    pdf_pages *dp = pages_of(p);
    PDC_ASSERT(p->pdc, dp != nullptr);
    if (pageno == 0)
        pageno = dp->current_page != 0 ? dp->current_page : 1;
    // a forward reference grows the array: bounded so that a wild number fails clearly
    if (pageno < 1 || pageno - dp->last_page > PDF_MAX_FORWARD_PAGES)
    {
        pdc_error(p->pdc, PDF_E_DOC_PAGE_NUMBER_NOT_EXIST, pdc_errprintf(p->pdc, "%d", pageno),
                  nullptr, nullptr, nullptr);
        return -1;
    }
    pdf_grow_pages_to(p, pageno);
    // counted among the records, so that an inserted page moves it along with the others
    if (pageno > dp->max_page)
        dp->max_page = pageno;
    pdf_page *pg = &dp->pages[pageno];
    if (pg->id == -1)
        pg->id = pdc_alloc_id(p->out);
    return pg->id;
}

int pdf_get_curpage_id(PDF *p)
{
    return pdf_get_page_id(p, 0);
}

// Searches upward from start, with values below 1 taken as 1, and gives -1 when no page up to
// last_page has the id. Forward references beyond last_page are not found.
int pdf_find_page_by_id(PDF *p, int start, int id)
{
    pdf_pages *dp = pages_of(p);
    if (dp == nullptr)
        return -1;
    for (int i = start < 1 ? 1 : start; i <= dp->last_page; ++i)
        if (dp->pages[i].id == id)
            return i;
    return -1;
}

int pdf_find_page_by_id_backwards(PDF *p, int start, int id)
{
    pdf_pages *dp = pages_of(p);
    if (dp == nullptr)
        return -1;
    // -1 asks for a search from the last page; a start past the end is cut to it, so reserved
    // records are skipped.
    if (start == -1 || start > dp->last_page)
        start = dp->last_page;
    for (int i = start; i >= 1; --i)
        if (dp->pages[i].id == id)
            return i;
    return -1;
}

// Needs a current page with a media box, which begin page creates before it applies options. The
// result is 0 while the height is still open.
double pdf_get_page_height(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    const pdc_rectangle *box = dp->pages[dp->current_page].boxes[pdf_mediabox];
    return box->ury - box->lly;
}

void pdf_set_page_transparency(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    dp->pages[dp->current_page].usestransparency = 1;
}

// Maps 1, 3 or 4 colour components to slot 0, 1 or 2 of the open page's defaults. The result -1
// means no default, whether no page is open, the count is another one, or the slot was left unset
// by begin page.
int pdf_get_page_default_colorspace(PDF *p, int components)
{
    pdf_pages *dp = pages_of(p);
    if (dp == nullptr || dp->curr_pg == nullptr)
        return -1;
    switch (components)
    {
    case 1:
        return dp->curr_pg->default_cs[0];
    case 3:
        return dp->curr_pg->default_cs[1];
    case 4:
        return dp->curr_pg->default_cs[2];
    default:
        return -1;
    }
}

void pdf_check_suspended_pages(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    if (dp == nullptr)
        return;
    // Goes up to max_page rather than last_page, so the whole range of records is covered,
    // including reserved group entries.
    for (int i = 1; i <= dp->max_page; ++i)
        if (dp->pages[i].suspended != nullptr)
            pdc_error(p->pdc, PDF_E_DOC_PAGE_STILL_SUSPENDED, pdc_errprintf(p->pdc, "%d", i),
                      nullptr, nullptr, nullptr);
}

pdf_page_group *pdf_find_page_group(PDF *p, const char *name)
{
    pdf_pages *dp = pages_of(p);
    for (int i = 0; i < dp->n_groups; ++i)
        if (strcmp(dp->groups[i].name, name) == 0)
            return &dp->groups[i];
    pdc_error(p->pdc, PDF_E_DOC_UNKNOWN_PAGE_GROUP, name, nullptr, nullptr, nullptr);
    return nullptr;
}

// Turns a number inside a group into a document page number, reserving entries when the group is
// too short. For a group with start 11 and capacity 3, page 5 reserves two entries at 14 and gives
// 15. Without a group the number comes back unchanged, but in a document with groups only 0 is
// accepted that way.
int pdf_get_group_pagenumber(PDF *p, int pageno, const char *group)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    if (group == nullptr || *group == 0)
    {
        if (dp->have_groups && pageno != 0)
            pdc_error(pdc, PDF_E_DOC_NO_PAGE_GROUP, nullptr, nullptr, nullptr, nullptr);
        return pageno;
    }
    pdf_page_group *g = pdf_find_page_group(p, group);
    if (pageno < 1)
    {
        pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_GROUP_EXIST, pdc_errprintf(pdc, "%d", pageno),
                  g->name, nullptr, nullptr);
        return -1;
    }
    // Limits how far ahead of the group's existing pages a reference may reach, since each number
    // in between costs a record.
    if (pageno > PDF_MAX_FORWARD_PAGES + g->n_pages)
    {
        pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_GROUP_EXIST, pdc_errprintf(pdc, "%d", pageno),
                  g->name, nullptr, nullptr);
        return -1;
    }
    if (g->capacity < pageno)
        reserve_group_pages(p, g, g->start + g->capacity, pageno - g->capacity);
    return g->start + pageno - 1;
}

// Sets the transition for pages that give none themselves; null or an empty name selects code 0.
// An unknown name, or one the document's version does not support, leaves the earlier default in
// place.
void pdf_set_transition(PDF *p, const char *type)
{
    pdc_core *pdc = p->pdc;
    int code = 0;
    if (type != nullptr && *type != 0)
    {
        code = pdc_get_keycode_ci(type, pdf_transition_keylist);
        if (code == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1206, type, "transition", nullptr, nullptr);
            return;
        }
        // before a document the version is not known yet: the begin checks it
        if (code > 7 && pages_of(p) != nullptr && p->compatibility < 150)
        {
            pdc_error(pdc, PDF_E_DOC_PAGE_TRANSITION_REQUIRES, type, nullptr, nullptr, nullptr);
            return;
        }
    }
    // before a document the record keeps it for the pages made at begin
    if (pages_of(p) == nullptr)
        pdf_init_get_document(p)->transition = code;
    else
        pages_of(p)->default_transition = code;
}

void pdf_set_duration(PDF *p, double t)
{
    if (pages_of(p) == nullptr)
        pdf_init_get_document(p)->duration = t;
    else
        pages_of(p)->default_duration = t;
}

// Gives a copy, with all corners 0 for a box that is not set, so callers need no null test but
// cannot tell an unset box from an all-zero one.
pdc_rectangle pdf_get_pagebox(PDF *p, int box)
{
    pdf_pages *dp = pages_of(p);
    const pdc_rectangle *r = dp->pages[dp->current_page].boxes[box];
    pdc_rectangle result;
    pdc_rect_init(&result, 0, 0, 0, 0);
    return r != nullptr ? *r : result;
}

// Raises 2112 for box `box` of corners `r`.
static void refuse_box(PDF *p, int box, const pdc_rectangle *r)
{
    pdc_error(p->pdc, PDF_E_DOC_INVALID, pdf_box_names[box],
              pdc_errprintf(p->pdc, "%f %f %f %f", r->llx, r->lly, r->urx, r->ury), nullptr, nullptr);
}

// Sets one box of the current page. The check comes before the record is touched, so a refused box
// leaves the old corners in place; the rectangle is allocated on first use and reused after that.
void pdf_set_pagebox(PDF *p, int box, double llx, double lly, double urx, double ury)
{
    pdf_pages *dp = pages_of(p);
    PDC_ASSERT(p->pdc, box >= 0 && box < pdf_box_count);
    pdc_rectangle given;
    pdc_rect_init(&given, llx, lly, urx, ury);
    // a page size made by a placement is refused by that placement, not at the end; only
    // the media box may still wait for a size
    if (!pdf_pagebox_writable(p, &given, box == pdf_mediabox))
    {
        refuse_box(p, box, &given);
        return;
    }
    // A reference to the record's pointer, so that the allocation below is stored in the record
    // itself.
    pdc_rectangle *&r = dp->pages[dp->current_page].boxes[box];
    if (r == nullptr)
        r = static_cast<pdc_rectangle *>(pdc_malloc(p->pdc, sizeof(pdc_rectangle), "pdf_set_pagebox"));
    pdc_rect_init(r, llx, lly, urx, ury);
}

void pdf_set_page_rotate(PDF *p, int degrees)
{
    pdf_pages *dp = pages_of(p);
    dp->pages[dp->current_page].rotate = degrees;
}

// Builds the box that would result from changing one corner coordinate, without storing it; coord
// 0 to 3 means llx, lly, urx, ury. With a media box of 0 0 595 842 and no crop box, setting
// coordinate 0 of the crop box to 50 gives 50 0 595 842.
pdc_rectangle pdf_pagebox_with_coord(PDF *p, int box, int coord, double value)
{
    PDC_ASSERT(p->pdc, coord >= 0 && coord < 4);
    pdf_pages *dp = pages_of(p);
    // a box given in part takes the rest from the media box, never from zero
    pdc_rectangle r = pdf_get_pagebox(p, dp->pages[dp->current_page].boxes[box] != nullptr ? box
                                                                                          : pdf_mediabox);
    double v[4] = {r.llx, r.lly, r.urx, r.ury};
    v[coord] = value;
    pdc_rect_init(&r, v[0], v[1], v[2], v[3]);
    return r;
}

// Each single change is checked as a whole box, so the order of calls matters. To move a crop box
// from 0 0 100 100 to the range 200 to 300, urx must be raised before llx, or the step in between
// has its left edge right of its right edge and is refused.
void pdf_set_pagebox_coord(PDF *p, int box, int coord, double value)
{
    pdc_rectangle r = pdf_pagebox_with_coord(p, box, coord, value);
    pdf_set_pagebox(p, box, r.llx, r.lly, r.urx, r.ury);
}

// Whether the writer keeps `lo` below `hi`: equal texts would make the side empty.
static bool side_writable(PDF *p, double lo, double hi, bool open)
{
    // Equal ends stand for a size not given yet, which is allowed only while the box is open.
    if (open && lo == hi)
        return true;
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(hi > lo))
        return false;
    char a[PDC_FTOA_PDF_MAXLEN + 1], b[PDC_FTOA_PDF_MAXLEN + 1];
    char *ea = pdc_ftoa_pdf(p->pdc, -1, a, lo);
    char *eb = pdc_ftoa_pdf(p->pdc, -1, b, hi);
    // Compares the formatted texts, since two different doubles can be rounded to the same digits;
    // both the length and the bytes must agree for them to count as equal.
    return ea - a != eb - b || memcmp(a, b, (size_t)(ea - a)) != 0;
}

bool pdf_pagebox_writable(PDF *p, const pdc_rectangle *r, bool open_size)
{
    const double v[4] = {r->llx, r->lly, r->urx, r->ury};
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0)
        return true; // not written
    // Range and finiteness are tested before the sides, because side_writable formats the numbers
    // and expects them to be within the writer's limits.
    for (double d : v)
        if (!isfinite(d) || fabs(d) > PDC_FTOA_PDF_MAXVAL)
            return false;
    return side_writable(p, r->llx, r->urx, open_size) && side_writable(p, r->lly, r->ury, open_size);
}

// Refuses a box of page `pg` that the end of the document could not write: 2112 with the
// box and its corners. Only the media box may still lack a size when `open_size`.
static void check_page_boxes(PDF *p, const pdf_page *pg, bool open_size)
{
    for (int b = 0; b < pdf_box_count; ++b)
    {
        const pdc_rectangle *r = pg->boxes[b];
        if (r != nullptr && !pdf_pagebox_writable(p, r, open_size && b == pdf_mediabox))
        {
            refuse_box(p, b, r);
            return;
        }
    }
}

// ---- placement ------------------------------------------------------------------------------------

// Moves records k .. max_page up by n and initialises the freed ones.
static void shift_pages(PDF *p, int k, int n)
{
    pdf_pages *dp = pages_of(p);
    pdf_grow_pages_to(p, dp->max_page + n);
    if (k <= dp->max_page)
    {
        memmove(&dp->pages[k + n], &dp->pages[k], sizeof(pdf_page) * (size_t)(dp->max_page - k + 1));
        for (int i = k; i < k + n; ++i)
            init_page_record(&dp->pages[i]);
    }
}

// Reserves n entries for group g at page number k.
static void reserve_group_pages(PDF *p, pdf_page_group *g, int k, int n)
{
    pdf_pages *dp = pages_of(p);
    shift_pages(p, k, n);
    dp->max_page += n;
    // last_page and current_page shift only when their record was among those moved, so both keep
    // naming the same page as before.
    if (dp->last_page >= k)
        dp->last_page += n;
    if (dp->current_page >= k)
        dp->current_page += n;
    g->capacity += n;
    // Groups lie in the array in the order they were defined, so those after g begin n entries
    // later; g itself and the groups before it stay where they are.
    for (pdf_page_group *h = g + 1; h < dp->groups + dp->n_groups; ++h)
        h->start += n;
}

// Places a new page and returns its number; pageno -1 appends.
static int place_page(PDF *p, pdf_page_group *g, int pageno)
{
    pdf_pages *dp = pages_of(p);
    if (g == nullptr)
    {
        if (dp->last_page == 2147483646)
            pdc_error(p->pdc, 1000, "pdf_begin_page", nullptr, nullptr, nullptr);
        if (pageno == -1)
        {
            // The slot after last_page may already carry an id from a forward reference; it is
            // used as it is, and max_page rises only when the slot is new.
            pdf_grow_pages_to(p, dp->last_page + 1);
            dp->last_page++;
            if (dp->last_page > dp->max_page)
                dp->max_page = dp->last_page;
            return dp->last_page;
        }
        // An insertion moves the page now at this number and all after it up by one, together with
        // their ids, so references already written still point to the same pages.
        shift_pages(p, pageno, 1);
        dp->last_page++;
        dp->max_page++;
        return pageno;
    }
    // The position is worked out before n_pages is raised: an append takes the entry just after
    // the group's present pages.
    int n = pageno == -1 ? g->start + g->n_pages : g->start + pageno - 1;
    g->n_pages++;
    if (g->n_pages > g->capacity)
        reserve_group_pages(p, g, n, 1);
    else if (n < g->start + g->n_pages - 1)
    {
        // A spare entry at the group's end absorbs the move, so other groups stay put. With start
        // 11, three pages, capacity 5 and an insertion at page 2, n is 12 and last is 14: records
        // 12 and 13 go to 13 and 14, and 12 is initialised. An append moves nothing and keeps its
        // reserved record.
        int last = g->start + g->n_pages - 1;
        memmove(&dp->pages[n + 1], &dp->pages[n], sizeof(pdf_page) * (size_t)(last - n));
        init_page_record(&dp->pages[n]);
    }
    // reserve_group_pages raises last_page only for entries at or before it, so a page placed past
    // the end has to extend it here.
    int glast = g->start + g->n_pages - 1;
    if (dp->last_page < glast)
        dp->last_page = glast;
    return n;
}

// ---- content sections -------------------------------------------------------------------------

void pdf_begin_contents_section(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    pdf_page_state *ps = dp->curr_pg;
    PDC_ASSERT(pdc, pdf_get_state(p) == pdf_state_page && ps != nullptr);
    if (ps->contents_count == ps->contents_capacity)
    {
        size_t cap = pdc_mul_size(pdc, (size_t) ps->contents_capacity, 2, "pdf_begin_contents_section");
        ps->contents = static_cast<int *>(pdc_realloc(
            pdc, ps->contents, pdc_mul_size(pdc, cap, sizeof(int), "pdf_begin_contents_section"),
            "pdf_begin_contents_section"));
        ps->contents_capacity = (int) cap;
    }
    int id = pdc_alloc_id(p->out);
    ps->contents[ps->contents_count++] = id;
    pdc_begin_stream_dict(p->out, id, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_begin_stream_data(p->out);
}

int pdf_get_page_thumb(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    return dp != nullptr && dp->curr_pg != nullptr ? dp->pages[dp->current_page].thumb_id : -1;
}

void pdf_set_page_thumb(PDF *p, int objid)
{
    pdf_pages *dp = pages_of(p);
    if (dp != nullptr && dp->curr_pg != nullptr)
        dp->pages[dp->current_page].thumb_id = objid;
}

pdf_annot_list *pdf_get_page_annots(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    return dp != nullptr && dp->curr_pg != nullptr ? dp->pages[dp->current_page].annots : nullptr;
}

// Stores the list in the open page's record, which then owns it: the end of the page writes and
// deletes it, or the document cleanup does. Without an open page nothing is stored.
void pdf_set_page_annots(PDF *p, pdf_annot_list *list)
{
    pdf_pages *dp = pages_of(p);
    if (dp != nullptr && dp->curr_pg != nullptr)
        dp->pages[dp->current_page].annots = list;
}

// True from the first content section until the page ends or is suspended, also between two
// sections.
int pdf_page_content_started(PDF *p)
{
    pdf_pages *dp = pages_of(p);
    return dp != nullptr && dp->curr_pg != nullptr && dp->curr_pg->contents_count > 0;
}

void pdf_end_contents_section(PDF *p)
{
    PDC_ASSERT(p->pdc, pdf_get_state(p) == pdf_state_page);
    // Has to run before the stream is closed, while the section can still take output.
    pdf_run_page_rows(p, pdf_page_row_section_text, pdf_page_row_section_text);
    pdc_end_stream_object(p->out, nullptr);
}

// ---- begin, end, suspend, resume --------------------------------------------------------------

void pdf__begin_page_ext(PDF *p, double width, double height, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    double ydir = p->ydirection;
    // the media box is written at the end of the document: refused here, not there
    pdc_check_number_limits(pdc, "width", width, 0.0, PDC_FTOA_PDF_MAXVAL);
    pdc_check_number_limits(pdc, "height", height, 0.0, PDC_FTOA_PDF_MAXVAL);

    pdc_option_result *r = nullptr;
    pdf_page_group *g = nullptr;
    int pageno = -1;
    if (optlist != nullptr && *optlist != 0)
    {
        r = pdc_parse_optionlist(pdc, optlist, pdf_begin_page_ext_optdefs, pdc_true);
        if (pdc_get_optvalues("pagenumber", r, nullptr, nullptr))
            pdf_dp_check_page_option(p, "pagenumber");
        // Number, group and direction are needed early: the first two decide where the record
        // goes, and the direction goes into the content state pushed before the other options are
        // applied.
        g = pdf_get_pagenumber_option(p, r, &pageno);
        pdc_bool topdown;
        if (pdc_get_optvalues("topdown", r, &topdown, nullptr))
            ydir = topdown ? -1.0 : 1.0;
    }

    pdf_dp_check_begin_page(p);
    pdf_run_page_rows(p, pdf_page_row_begin_tagged, pdf_page_row_begin_tagged);
    // Held by the page state from here on, so that the cleanup of the document frees it
    // whatever fails next.
    pdf_page_state *ps =
        static_cast<pdf_page_state *>(pdc_calloc(pdc, sizeof(pdf_page_state), "pdf_begin_page_ext"));
    // End and suspend both clear curr_pg, so this frees something only when an earlier page did
    // not get that far.
    free_page_state(p, dp->curr_pg);
    dp->curr_pg = ps;
    ps->contents =
        static_cast<int *>(pdc_malloc(pdc, sizeof(int) * PDF_N_CONTENTS_INIT, "pdf_begin_page_ext"));
    ps->contents_capacity = PDF_N_CONTENTS_INIT;
    if (optlist != nullptr && *optlist != 0)
        ps->optlist = pdc_strdup(pdc, optlist);
    ps->default_cs[0] = ps->default_cs[1] = ps->default_cs[2] = -1;

    int n = place_page(p, g, pageno);
    dp->current_page = n;
    // Fetched after place_page, which may have moved the array.
    pdf_page *pg = &dp->pages[n];
    // A page that was referred to in advance already has its id and must keep it, or those
    // references would lead nowhere.
    if (pg->id == -1)
        pg->id = pdc_alloc_id(p->out);
    pg->dpart_id = pdf_dp_register_page(p, pg->id);
    // readers tab through a tagged page in structure order unless the page says otherwise
    pg->taborder = pdf_doc_tagging_active(p) && p->compatibility >= 150 ? 3 : 0;

    pdf_push_state(p, pdf_state_page);
    pdf_push_new_page_ppt(p, &ps->ppt, n, ydir);

    // The media box must exist before the options are applied, since width, height and mediabox
    // change it in place.
    pg->boxes[pdf_mediabox] = static_cast<pdc_rectangle *>(
        pdc_malloc(pdc, sizeof(pdc_rectangle), "pdf_begin_page_ext"));
    pdc_rect_init(pg->boxes[pdf_mediabox], 0, 0, width, height);

    if (r != nullptr)
    {
        pdf_set_separation_info(p, r);
        pdf_set_page_options(p, r, 0);
    }
    // a size may still come at the end of the page; a box that cannot be written may not
    check_page_boxes(p, pg, true);

    // The graphics rows below need the open stream, and the stream needs the page scope and
    // curr_pg set above.
    pdf_begin_contents_section(p);
    // a top-down page's flip matrix; a PDF/A or PDF/X page starts in the document's default
    // black
    pdf_run_page_rows(p, pdf_page_row_open_graphics, pdf_page_row_open_color);
    ps->next_mcid = 0;
    pdc_logg_cond(pdc, 1, trc_api, "[Begin page #%d]\n", n);
}

// In a document with page groups each page has to name its group, which this call has no option
// list to do.
void pdf__begin_page(PDF *p, double width, double height)
{
    pdf_pages *dp = pages_of(p);
    if (dp->have_groups)
    {
        pdc_error(p->pdc, PDF_E_DOC_NO_PAGE_GROUP_USE, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdf__begin_page_ext(p, width, height, nullptr);
}

// Touching edges count as inside, so a box contains an identical one.
static bool box_contains(const pdc_rectangle *outer, const pdc_rectangle *inner)
{
    return inner->llx >= outer->llx && inner->lly >= outer->lly && inner->urx <= outer->urx &&
           inner->ury <= outer->ury;
}

// PDF/X: one of TrimBox and ArtBox (the TrimBox by default), inside the BleedBox and the
// CropBox. Raises 2700, 2702.
static void apply_pdfx_box_rules(PDF *p, pdf_page *pg)
{
    pdc_core *pdc = p->pdc;
    pdc_rectangle **boxes = pg->boxes;
    if (boxes[pdf_trimbox] != nullptr && boxes[pdf_artbox] != nullptr)
    {
        pdc_error(pdc, PDF_E_PDFX_SETTING_BOTH_TRIMBOX, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (boxes[pdf_trimbox] == nullptr && boxes[pdf_artbox] == nullptr)
    {
        // The default TrimBox copies the CropBox if there is one, otherwise the MediaBox. A page
        // with only a media box of 0 0 595 842 thus gets a TrimBox with the same corners.
        const pdc_rectangle *from =
            boxes[pdf_cropbox] != nullptr ? boxes[pdf_cropbox] : boxes[pdf_mediabox];
        boxes[pdf_trimbox] =
            static_cast<pdc_rectangle *>(pdc_malloc(pdc, sizeof(pdc_rectangle), "pdf_end_page_ext"));
        *boxes[pdf_trimbox] = *from;
    }
    // Exactly one of the two boxes is set at this point, so the choice is unambiguous; outer boxes
    // that are not set are skipped.
    int inner = boxes[pdf_trimbox] != nullptr ? pdf_trimbox : pdf_artbox;
    static const int outers[] = {pdf_bleedbox, pdf_cropbox};
    for (int outer : outers)
        if (boxes[outer] != nullptr && !box_contains(boxes[outer], boxes[inner]))
        {
            pdc_error(pdc, PDF_E_PDFX_NOT_EXTEND_BEYOND, pdf_box_names[inner],
                      pdf_box_names[outer], nullptr, nullptr);
            return;
        }
}

// Leaves the page scope and its content state; the scope below must be document.
static void leave_page(PDF *p)
{
    pdf_pop_ppt(p);
    pdf_pop_state(p);
    PDC_ASSERT(p->pdc, pdf_get_state(p) == pdf_state_document);
}

// Finishes the open page. The checks come first, then the content is closed, and only after that
// are the objects that depend on it written. The results are ids in the page record, while the
// page state is freed at the end.
void pdf__end_page_ext(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    pdf_page_state *ps = dp->curr_pg;
    pdf_page *pg = &dp->pages[dp->current_page];

    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r =
            pdc_parse_optionlist(pdc, optlist, pdf_end_page_ext_optdefs, pdc_true);
        pdf_set_page_options(p, r, 1);
    }
    const pdc_rectangle *mb = pg->boxes[pdf_mediabox];
    double w = mb->urx - mb->llx, h = mb->ury - mb->lly;
    if (w == 0 || h == 0)
    {
        pdc_error(pdc, PDF_E_DOC_NO_DIMENSIONS_SPECIFIED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Sizes outside 3 to 14400 units raise only a warning, and the page is still written.
    if (w < 3 || w > 14400 || h < 3 || h > 14400)
        pdc_warning(pdc, PDF_E_DOC_PAGE_SIZE_INCOMPATIBLE, nullptr, nullptr, nullptr, nullptr);
    // The size can no longer be left open here, so the media box is held to the same rule as the
    // others.
    check_page_boxes(p, pg, false);
    if (ps->ppt.sl > 0)
    {
        pdc_error(pdc, PDF_E_GSTATE_UNMATCHED_SAVE_LEVEL, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // These rows run while the content section is still open; the textflow row below runs once it
    // is closed.
    pdf_run_page_rows(p, pdf_page_row_close_layers, pdf_page_row_close_tagged);
    pdf_end_contents_section(p);
    pdf_run_page_rows(p, pdf_page_row_closed_textflow, pdf_page_row_closed_textflow);

    if (p->pdfx != 0)
        apply_pdfx_box_rules(p, pg);
    // The comparison with -1.0 is exact because it tests the marker set by init_page_record; the
    // duration option accepts no negative value.
    if (pg->duration == -1.0)
        pg->duration = dp->default_duration;
    if (pg->transition == -1)
        pg->transition = dp->default_transition;

    pdc_output *out = p->out;
    // A single stream is referred to directly. A page that was resumed gets an array object
    // instead, such as [ 7 0 R 9 0 R], listing its sections in the order they were opened.
    if (ps->contents_count == 1)
        pg->contents_id = ps->contents[0];
    else
    {
        pg->contents_id = pdc_begin_obj(out, 0);
        pdc_puts(out, "[");
        for (int i = 0; i < ps->contents_count; ++i)
            pdc_printf(out, " %d 0 R", ps->contents[i]);
        pdc_puts(out, "]\n");
        pdc_end_obj(out);
    }
    if (pg->xmp != nullptr)
    {
        // After writing, the packet is deleted and the pointer cleared, so the document cleanup
        // does not free it again; the action string and the annotations below follow the same
        // pattern.
        pg->meta_id = pdf_write_metadata(p, pg->xmp, nullptr, 0, pdc_false);
        pdc_xmp_delete(pg->xmp);
        pg->xmp = nullptr;
    }
    if (pg->action != nullptr)
    {
        pdf_doc_interactive_service(p)->parse_events(p, pdf_event_page, pg->action_ids, pg->action);
        pdc_free(pdc, pg->action);
        pg->action = nullptr;
    }
    if (pg->annots != nullptr)
    {
        const pdf_doc_interactive *inter = pdf_doc_interactive_service(p);
        pg->annots_id = inter->write_page_annots(p, pg->annots);
        inter->delete_annot_list(p, pg->annots);
        pg->annots = nullptr;
    }
    // Reads the default colour spaces from the page state, so it has to come before the state is
    // freed.
    pg->res_id = pdf_write_resource_dict(p, 0, ps->default_cs);
    pdf_write_viewports(p, pg->viewports);
    if (pg->blk.blocks != -1 || pg->blk.imported_blocks != -1)
        pdf_page_blocks_service(p)->write_object(p, &pg->blk);
    // the structure elements complete with this page are written now
    pg->structparents = pdf_doc_tagging_service(p)->write_page_structure(p);

    int n = dp->current_page;
    // The content state pushed at begin is part of ps, so it is popped before ps is freed, and
    // curr_pg is cleared in between so that it never points to freed memory.
    leave_page(p);
    dp->curr_pg = nullptr;
    free_page_state(p, ps);
    if (p->flush != 0)
        pdc_flush_stream(out);
    pdc_logg_cond(pdc, 1, trc_api, "[End page #%d]\n", n);
}

// Closes the current content section and sets the page aside so that another can begin. The option
// list has no keywords of its own.
void pdf__suspend_page(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    static const pdc_option_def no_options[] = {PDC_OPT_TERMINATE};
    if (optlist != nullptr && *optlist != 0)
        pdc_parse_optionlist(pdc, optlist, no_options, pdc_true);
    PDC_ASSERT(pdc, pdf_get_state(p) == pdf_state_page && dp->curr_pg != nullptr);
    pdf_run_page_rows(p, pdf_page_row_suspend_tagged, pdf_page_row_suspend_layers);
    pdf_end_contents_section(p);
    int n = dp->current_page;
    // Ownership of the state passes from curr_pg to the record. Just one of them may hold it,
    // since the cleanup frees both.
    dp->pages[n].suspended = dp->curr_pg;
    dp->curr_pg = nullptr;
    leave_page(p);
    pdc_logg_cond(pdc, 1, trc_api, "[Suspend page #%d]\n", n);
}

// Reopens a suspended page: the last page of the document by default, the last of a group when
// only the group is given, or the page named by number. With a group start of 11 and four pages,
// the group alone selects page 14.
void pdf__resume_page(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = pages_of(p);
    int n = dp->last_page;
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r =
            pdc_parse_optionlist(pdc, optlist, pdf_resume_page_optdefs, pdc_true);
        int pageno = -1;
        pdf_page_group *g = pdf_get_pagenumber_option(p, r, &pageno);
        if (g != nullptr)
        {
            if (pageno == -1)
                pageno = g->n_pages;
            n = g->start + pageno - 1;
            // An empty group gives page number 0 here; it is tested first, so the record before
            // the group is not looked at.
            if (pageno < 1 || dp->pages[n].suspended == nullptr)
            {
                pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_GROUP_SUSPENDED,
                          pdc_errprintf(pdc, "%d", pageno), g->name, nullptr, nullptr);
                return;
            }
        }
        else if (pageno != -1)
            n = pageno;
    }
    if (n < 1 || dp->pages[n].suspended == nullptr)
    {
        pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_NOT_SUSPENDED, pdc_errprintf(pdc, "%d", n), nullptr,
                  nullptr, nullptr);
        return;
    }
    pdf_page_state *ps = dp->pages[n].suspended;
    // The scope and curr_pg must be in place before the new section opens, since
    // pdf_begin_contents_section asserts both. All checks are done by now, so a refused call
    // leaves the suspended page untouched.
    pdf_push_state(p, pdf_state_page);
    pdf_push_resumption_page_ppt(p, &ps->ppt, n);
    dp->curr_pg = ps;
    dp->pages[n].suspended = nullptr;
    dp->current_page = n;
    pdf_begin_contents_section(p);
    pdc_logg_cond(pdc, 1, trc_api, "[Resume page #%d]\n", n);
}

// Gives the next marked-content id of the open page, and uses it up when take is nonzero. The
// counter lives in the page state, so numbering goes on after a resume. The result is -1 when no
// page is open or another scope lies on top of the page.
int pdf_get_page_mcid(PDF *p, int take)
{
    pdf_document *doc = p->document;
    if (doc == nullptr || doc->pages == nullptr || doc->pages->curr_pg == nullptr ||
        pdf_get_state(p) != pdf_state_page)
        return -1;
    pdf_page_state *ps = doc->pages->curr_pg;
    return take ? ps->next_mcid++ : ps->next_mcid;
}
