// Matchboxes: parsing of the matchbox option list, the per-content-state list of recorded
// matchboxes, the fill and border decoration and PDF_info_matchbox.
#include "graphics/pdf_matchbox.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_strlist.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"

// Turns a matchbox option list into a pdf_mbox, paints its fill and border, records named boxes
// per content state and answers queries about them. A parsed box holds temporary strings and ends
// in pdf_delete_mbox, while a recorded one holds its own copies, released with its vector.
// Painting and queries both read the rectangle left by pdf_set_mbox_rect. A query runs from
// PDF_info_matchbox through pdf_find_mboxes to pdf_mbox_transform, which uses the matrix stored by
// pdf_add_mbox. The first record of a vector also carries the state of the name ranking, which
// adding a record resets.
#define MB_EPS 1e-6

static constexpr pdc_keyword_entry mb_boxheight_keylist[] = {
    {"none", PDF_FH_BASELINE},      {"baseline", PDF_FH_BASELINE},
    {"textrise", PDF_FH_TEXTRISE},  {"xheight", PDF_FH_XHEIGHT},
    {"descender", PDF_FH_DESCENDER}, {"capheight", PDF_FH_CAPHEIGHT},
    {"ascender", PDF_FH_ASCENDER},  {"fontsize", PDF_FH_FONTSIZE},
    {"leading", PDF_FH_LEADING},    {nullptr, 0}};
static constexpr pdc_keyword_entry mb_dasharray_keylist[] = {{"none", 2147483647},
                                                             {nullptr, 0}};
// pdf__info_matchbox calculates with these codes: 5 to 12 must stay consecutive and alternate
// between x and y, corner by corner.
static constexpr pdc_keyword_entry mb_info_keylist[] = {
    {"count", 0}, {"exists", 1}, {"name", 2},  {"width", 3},      {"height", 4},
    {"x1", 5},    {"y1", 6},     {"x2", 7},    {"y2", 8},         {"x3", 9},
    {"y3", 10},   {"x4", 11},    {"y4", 12},   {"rectangle", 13}, {"boundingbox", 14},
    {nullptr, 0}};
static constexpr pdc_keyword_entry mb_names_keylist[] = {{"all", -1}, {nullptr, 0}};
static_assert(pdc_keytable_ok(mb_boxheight_keylist) && pdc_keytable_ok(mb_dasharray_keylist) &&
              pdc_keytable_ok(mb_info_keylist) && pdc_keytable_ok(mb_names_keylist));

#define PCT PDC_OPTF_PERCENT
#define BOOL(name) {name, pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}
#define OFFSET(name)                                                                               \
    {                                                                                              \
        name, pdc_scalarlist, PCT, 1, 1, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0     \
    }

// Options with PCT accept percentages. Parsing only keeps the flag beside the value; the scaling
// waits until the width, height or font size is known.
static constexpr pdc_option_def pdf_create_mbox_options[] = {
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"boxheight", pdc_scalarlist, PCT, 2, 2, 0.0, PDC_FTOA_PDF_MAXVAL, mb_boxheight_keylist, 0},
    {"clipping", pdc_scalarlist, PCT, 4, 4, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    BOOL("end"),
    BOOL("createwrapbox"),
    {"boxwidth", pdc_scalarlist, PCT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"exceedlimit", pdc_scalarlist, PCT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    BOOL("innerbox"),
    BOOL("openrect"),
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, 127.0, nullptr, 0},
    {"borderwidth", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"linecap", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linecap_keylist, 0},
    {"linejoin", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linejoin_keylist, 0},
    {"dasharray", pdc_scalarlist, 0, 0, PDF_MBOX_MAXDASH, 1.5e-05, PDC_FTOA_PDF_MAXVAL,
     mb_dasharray_keylist, 0},
    {"shading", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"round", pdc_scalarlist, 0, 1, 1, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"doubleoffset", pdc_scalarlist, 0, 1, 1, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr,
     0},
    BOOL("doubleadapt"),
    BOOL("drawleft"),
    BOOL("drawbottom"),
    BOOL("drawright"),
    BOOL("drawtop"),
    OFFSET("margin"),
    OFFSET("offsetleft"),
    OFFSET("offsetbottom"),
    OFFSET("offsetright"),
    OFFSET("offsettop"),
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_create_mbox_options));
#undef PCT
#undef BOOL
#undef OFFSET

// Serves vector elements, whose strings come from pdc_strdup. The strings of a parsed box come
// from pdc_strdup_tmp and must go through pdf_delete_mbox instead.
static void mbox_release(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdf_mbox *mbox = static_cast<pdf_mbox *>(item);
    pdc_free(p->pdc, mbox->name);
    mbox->name = nullptr;
    pdc_free(p->pdc, mbox->tag);
    mbox->tag = nullptr;
    pdc_free(p->pdc, mbox->shading);
    mbox->shading = nullptr;
}

static void mbox_init_item(void *item)
{
    pdf_init_mbox(static_cast<pdf_mbox *>(item));
}

// The context mbox_release receives is the PDF pointer handed to pdc_vtr_new, so vectors with this
// descriptor must be created with p.
static constexpr pdc_ced pdf_mbox_ced = {sizeof(pdf_mbox), mbox_init_item, mbox_release,
                                         nullptr};
static constexpr pdc_vtr_parms pdf_mbox_parms = {0, 10, 10};

void pdf_init_mbox(pdf_mbox *mbox)
{
    // Clears everything first, so only defaults other than zero need a line below. The border
    // width stays 0, which means no border.
    memset(mbox, 0, sizeof *mbox);
    pdc_identity_matrix(&mbox->matrix);
    mbox->boxheight[0] = PDF_FH_CAPHEIGHT;
    mbox->boxheight[1] = PDF_FH_BASELINE;
    // Together with the percent flags this is the whole box: fractions 0 0 1 1 of a 200 by 100 box
    // give 0 0 200 100 in pdf_fit_mbox_clipping.
    mbox->clipping[2] = mbox->clipping[3] = 1.0;
    for (int &pc : mbox->clipping_pc)
        pc = 1;
    // -1 stands for no gstate, since 0 can be a handle; pdf_draw_mbox_rectangle tests for it.
    mbox->gstate = -1;
    mbox->fillcolor.type = color_none;
    mbox->strokecolor.type = color_none;
    mbox->doubleadapt = 1;
    mbox->drawleft = mbox->drawbottom = mbox->drawright = mbox->drawtop = 1;
}

// The value of a one-number option with its percent flag; 0 when absent.
static int get_pct(pdc_option_result *res, const char *name, double *value, int *pc)
{
    // When the option is absent, value and flag keep what they held, be it a default or what
    // "margin" has set. The percent flag belongs to the option read last, so it must be fetched
    // before the next one is read.
    if (!pdc_get_optvalues(name, res, value, nullptr))
        return 0;
    *pc = pdc_is_lastopt_percent(res, 0);
    return 1;
}

static void get_bool(pdc_option_result *res, const char *name, int *out)
{
    pdc_bool b = pdc_false;
    // An absent option leaves the field alone, which matters for the flags that start as 1, such
    // as drawleft.
    if (pdc_get_optvalues(name, res, &b, nullptr))
        *out = b ? 1 : 0;
}

// The caller owns the result and gives it back with pdf_delete_mbox. Strings are duplicated
// because the parse result they point into is cleaned up at the end.
pdf_mbox *pdf_parse_mbox_optlist(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_create_mbox_options, pdc_true);
    pdf_mbox *mbox = static_cast<pdf_mbox *>(
        pdc_malloc_tmp(pdc, sizeof *mbox, "pdf_parse_mbox_optlist", nullptr, nullptr));
    pdf_init_mbox(mbox);

    char **s = nullptr;
    if (pdc_get_optvalues("name", res, nullptr, &s) > 0)
        mbox->name = pdc_strdup_tmp(pdc, s[0]);
    if (pdc_get_optvalues("boxheight", res, mbox->boxheight, nullptr))
        for (int i = 0; i < 2; ++i)
            mbox->boxheight_pc[i] = pdc_is_lastopt_percent(res, i);
    if (pdc_get_optvalues("clipping", res, mbox->clipping, nullptr))
        for (int i = 0; i < 4; ++i)
            mbox->clipping_pc[i] = pdc_is_lastopt_percent(res, i);
    get_bool(res, "end", &mbox->end);
    get_bool(res, "createwrapbox", &mbox->createwrapbox);
    get_pct(res, "boxwidth", &mbox->boxwidth, &mbox->boxwidth_pc);
    get_pct(res, "exceedlimit", &mbox->exceedlimit, &mbox->exceedlimit_pc);
    get_bool(res, "innerbox", &mbox->innerbox);
    get_bool(res, "openrect", &mbox->openrect);
    pdc_get_optvalues("gstate", res, &mbox->gstate, nullptr);

    // Without this option the type stays color_none, and pdf_draw_mbox_rectangle then skips the
    // fill, even if a shading is given.
    int n = pdc_get_optvalues("fillcolor", res, nullptr, &s);
    if (n > 0)
        pdf_parse_coloropt(p, "fillcolor", s, n, color_lab + 1, &mbox->fillcolor);
    // the border is black unless the client says otherwise; nothing is filled by default
    pdf_set_default_color(p, &mbox->strokecolor, 0);
    n = pdc_get_optvalues("strokecolor", res, nullptr, &s);
    if (n > 0)
        pdf_parse_coloropt(p, "strokecolor", s, n, color_lab + 1, &mbox->strokecolor);

    pdc_get_optvalues("borderwidth", res, &mbox->borderwidth, nullptr);
    pdc_get_optvalues("linecap", res, &mbox->linecap, nullptr);
    pdc_get_optvalues("linejoin", res, &mbox->linejoin, nullptr);
    n = pdc_get_optvalues("dasharray", res, mbox->dasharray, nullptr);
    // "none" asks for a solid line
    mbox->dashcount = (n == 1 && mbox->dasharray[0] == 2147483647.0) ? 0 : n;
    pdc_get_optvalues("dashphase", res, &mbox->dashphase, nullptr);
    pdc_get_optvalues("round", res, &mbox->round, nullptr);
    pdc_get_optvalues("doubleoffset", res, &mbox->doubleoffset, nullptr);
    get_bool(res, "doubleadapt", &mbox->doubleadapt);
    get_bool(res, "drawleft", &mbox->drawleft);
    get_bool(res, "drawbottom", &mbox->drawbottom);
    get_bool(res, "drawright", &mbox->drawright);
    get_bool(res, "drawtop", &mbox->drawtop);

    double m = 0;
    int mpc = 0;
    // A margin moves the four edges inwards, hence the negative right and top: margin 5 gives left
    // 5, bottom 5, right -5, top -5.
    if (get_pct(res, "margin", &m, &mpc))
    {
        mbox->offsetleft = m;
        mbox->offsetbottom = m;
        mbox->offsetright = -m;
        mbox->offsettop = -m;
        mbox->offsetleft_pc = mbox->offsetbottom_pc = mbox->offsetright_pc =
            mbox->offsettop_pc = mpc;
    }
    // The single offsets are read after the margin so that they replace its value for their side:
    // margin 5 with offsetleft 2 leaves 2 on the left and 5 at the bottom.
    get_pct(res, "offsetleft", &mbox->offsetleft, &mbox->offsetleft_pc);
    get_pct(res, "offsetbottom", &mbox->offsetbottom, &mbox->offsetbottom_pc);
    get_pct(res, "offsetright", &mbox->offsetright, &mbox->offsetright_pc);
    get_pct(res, "offsettop", &mbox->offsettop, &mbox->offsettop_pc);
    if (pdc_get_optvalues("tag", res, nullptr, &s) > 0)
    {
        // The tag list is checked now but kept as text, because the item is only opened when the
        // box is drawn.
        pdf_check_tag_optlist(p, s[0]);
        mbox->tag = pdc_strdup_tmp(pdc, s[0]);
    }
    if (pdc_get_optvalues("shading", res, nullptr, &s) > 0)
    {
        // without a rectangle the shading code only checks the list
        pdf_create_box_shading(p, &mbox->fillcolor, nullptr, s[0]);
        mbox->shading = pdc_strdup_tmp(pdc, s[0]);
    }
    pdc_cleanup_optionlist(pdc, res);
    return mbox;
}

// A null box is accepted. The strings are freed before the struct that holds their pointers. Not
// for records in a vector, whose strings are allocated differently.
void pdf_delete_mbox(PDF *p, pdf_mbox *mbox)
{
    if (mbox == nullptr)
        return;
    if (mbox->name != nullptr)
        pdc_free_tmp(p->pdc, mbox->name);
    if (mbox->tag != nullptr)
        pdc_free_tmp(p->pdc, mbox->tag);
    if (mbox->shading != nullptr)
        pdc_free_tmp(p->pdc, mbox->shading);
    pdc_free_tmp(p->pdc, mbox);
}

// Appends a copy of the box to vtr, or to a new vector when vtr is null, and returns the vector
// used. The source box keeps its own strings.
pdc_vtr *pdf_new_mboxes(PDF *p, const pdf_mbox *mbox, pdc_vtr *vtr)
{
    pdc_core *pdc = p->pdc;
    bool created = vtr == nullptr;
    pdc_try_room(pdc);
    pdc_vtr *const out = created ? pdc_vtr_new(pdc, &pdf_mbox_ced, p, &pdf_mbox_parms) : vtr;
    // Volatile because the pointers are set after setjmp and read after a jump back; ordinary
    // locals would have indeterminate values then.
    char *volatile name = nullptr;
    char *volatile tag = nullptr;
    char *volatile shading = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // the copies of the strings exist before the element, so a failed push leaks nothing
        if (mbox->name != nullptr)
            name = pdc_strdup(pdc, mbox->name);
        if (mbox->tag != nullptr)
            tag = pdc_strdup(pdc, mbox->tag);
        if (mbox->shading != nullptr)
            shading = pdc_strdup(pdc, mbox->shading);
        pdf_mbox *e = pdc_vtr_push<pdf_mbox>(out);
        *e = *mbox;
        // The struct copy has just brought in the source's pointers. They must be replaced, or the
        // record and the source would both free the same strings.
        e->name = name;
        e->tag = tag;
        e->shading = shading;
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, name);
        pdc_free(pdc, tag);
        pdc_free(pdc, shading);
        // Only a vector made in this call is deleted; one passed in still belongs to the caller
        // and keeps its earlier records.
        if (created)
            pdc_vtr_delete(out);
        pdc_rethrow(pdc);
    }
    return out;
}

void pdf_add_mbox(PDF *p, pdf_mbox *mbox, const pdc_matrix *M)
{
    // Stored even for an unnamed box. It fixes the coordinate system the rectangle belongs to, so
    // that a later query can convert the corners after the current matrix has changed.
    mbox->matrix = M != nullptr ? *M : *pdf_current_ctm(p);
    // unnamed matchboxes are drawn, not recorded
    if (mbox->name == nullptr || *mbox->name == 0)
        return;
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr)
        return;
    pdc_vtr *v = ppt->mboxes;
    if (v == nullptr)
    {
        // the vector belongs to the content state from the moment it exists
        ppt->mboxes = v = pdc_vtr_new(p->pdc, &pdf_mbox_ced, p, &pdf_mbox_parms);
    }
    pdf_new_mboxes(p, mbox, v);
    // a copy holds no ranks of its own, and those of the distinct names are made again
    // when next asked for
    pdf_mbox *e = pdc_vtr_at<pdf_mbox>(v, pdc_vtr_size(v) - 1);
    e->name_rank = e->ranked = e->ranked_names = 0;
    // The ranking covers the whole vector and its state sits in element 0, so clearing that one
    // field makes rank_names start again.
    pdc_vtr_at<pdf_mbox>(v, 0)->ranked = 0;
}

namespace
{
struct name_index
{
    const char *name;
    int index;
};

// Equal names are ordered by index because qsort does not promise to keep their order. The first
// entry of a run of equal names is therefore the earliest record.
int compare_names(const void *a, const void *b)
{
    const name_index *x = static_cast<const name_index *>(a), *y = static_cast<const name_index *>(b);
    int c = strcmp(x->name, y->name);
    return c != 0 ? c : (x->index > y->index) - (x->index < y->index);
}
} // namespace

// Counts for each record the names among the records up to it, which grows by one at the
// first record of each name: one sort, after which the n-th name is found by bisection.
// Returns the number of names. Raises 1000.
static int rank_names(PDF *p, pdc_vtr *vtr, int size)
{
    pdf_mbox *first = pdc_vtr_at<pdf_mbox>(vtr, 0);
    // The ranks hold as long as the vector has the size they were made for. The caller makes sure
    // that size is not 0, as element 0 is read here.
    if (first->ranked == size)
        return first->ranked_names;
    pdc_core *pdc = p->pdc;
    name_index *v = static_cast<name_index *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) size, sizeof(name_index), "pdf_find_mboxes"),
        "pdf_find_mboxes", nullptr, nullptr));
    for (int i = 0; i < size; ++i)
    {
        pdf_mbox *e = pdc_vtr_at<pdf_mbox>(vtr, i);
        v[i] = {e->name != nullptr ? e->name : "", i};
        e->name_rank = 0;
    }
    qsort(v, (size_t) size, sizeof *v, compare_names);
    // Marks the earliest record of each name. Names a, b, a, c get the marks 1, 1, 0, 1.
    for (int i = 0; i < size; ++i)
        if (i == 0 || strcmp(v[i - 1].name, v[i].name) != 0)
            pdc_vtr_at<pdf_mbox>(vtr, v[i].index)->name_rank = 1;
    pdc_free_tmp(pdc, v);
    int rank = 0;
    // Running sum of the marks: 1, 1, 0, 1 becomes 1, 2, 2, 3, and 3 is the number of names. The
    // ranks never fall, which the bisection in pdf_find_mboxes depends on.
    for (int i = 0; i < size; ++i)
    {
        pdf_mbox *e = pdc_vtr_at<pdf_mbox>(vtr, i);
        if (e->name_rank != 0)
            ++rank;
        e->name_rank = rank;
    }
    first->ranked = size;
    first->ranked_names = rank;
    return rank;
}

// With count set, it stores the number of matches and returns null; otherwise it returns the n-th
// match, counted from 1, or null. A null vtr means the list of the current content state. A null
// or empty name matches each record, "*" each distinct name once, and other names match exactly.
pdf_mbox *pdf_find_mboxes(PDF *p, pdc_vtr *vtr, const char *name, int n, int *count)
{
    if (vtr == nullptr)
    {
        pdf_ppt *ppt = pdf_current_ppt(p);
        vtr = ppt != nullptr ? ppt->mboxes : nullptr;
    }
    int size = vtr != nullptr ? pdc_vtr_size(vtr) : 0;
    bool all = name == nullptr || *name == 0;
    bool distinct = !all && strcmp(name, "*") == 0;
    // With no records "*" drops through to the loop below, which finds nothing and yields a count
    // of 0.
    if (distinct && size > 0)
    {
        // "*" counts each name once, at its first matchbox
        int names = rank_names(p, vtr, size);
        if (count != nullptr)
        {
            *count = names;
            return nullptr;
        }
        if (n < 1 || n > names)
            return nullptr;
        // the first record whose count reaches n
        int lo = 0, hi = size - 1;
        // With ranks 1, 2, 2, 3 and n = 2, mid 1 has rank 2 and hi becomes 1; mid 0 has rank 1 and
        // lo becomes 1. Index 1 is the first record of the second name. The range check on n
        // guarantees a hit.
        while (lo < hi)
        {
            int mid = lo + (hi - lo) / 2;
            if (pdc_vtr_at<pdf_mbox>(vtr, mid)->name_rank >= n)
                hi = mid;
            else
                lo = mid + 1;
        }
        return pdc_vtr_at<pdf_mbox>(vtr, lo);
    }
    int matches = 0;
    for (int i = 0; i < size; ++i)
    {
        pdf_mbox *e = pdc_vtr_at<pdf_mbox>(vtr, i);
        bool match = all;
        if (!all)
        {
            match = strcmp(e->name, name) == 0;
        }
        // The increment must stand before the test of count, since matches has to grow in counting
        // mode too.
        if (match && ++matches == n && count == nullptr)
            return e;
    }
    if (count != nullptr)
        *count = matches;
    return nullptr;
}

void pdf_set_mbox_rect(PDF *p, pdf_mbox *mbox, const pdc_rectangle *r, int flags)
{
    mbox->rect = *r;
    double d = pdf_get_ydirection(p);
    pdc_rectangle *b = &mbox->rect;
    // With y pointing down, the bottom edge is the one with the larger y. Edges 100 and 200 are
    // swapped to lly = 200 and ury = 100, so that lly stays the visual bottom.
    if (d == -1 && b->ury > b->lly)
    {
        double t = b->lly;
        b->lly = b->ury;
        b->ury = t;
    }
    // Width and height are taken before an edge moves, so percentages on opposite sides refer to
    // the same size.
    double w = b->urx - b->llx, h = fabs(b->ury - b->lly);
    if (!(flags & PDF_MBOX_NOLEFT))
        b->llx += mbox->offsetleft_pc ? mbox->offsetleft * w : mbox->offsetleft;
    // The factor d makes a positive offset point up in both systems: with d = -1, lly = 200 and
    // offset 5 the bottom edge moves to 195. The flags leave single edges where they are.
    if (!(flags & PDF_MBOX_NOBOTTOM))
        b->lly += d * (mbox->offsetbottom_pc ? mbox->offsetbottom * h : mbox->offsetbottom);
    if (!(flags & PDF_MBOX_NORIGHT))
        b->urx += mbox->offsetright_pc ? mbox->offsetright * w : mbox->offsetright;
    if (!(flags & PDF_MBOX_NOTOP))
        b->ury += d * (mbox->offsettop_pc ? mbox->offsettop * h : mbox->offsettop);
}

void pdf_get_mbox_boxheight(PDF *p, const pdf_mbox *mbox, const pdf_text_options *to,
                            double *top, double *bottom)
{
    double v[2] = {PDF_FH_CAPHEIGHT, PDF_FH_BASELINE};
    if (mbox != nullptr)
    {
        // A percentage becomes a share of the font size, so 50% at size 12 gives 6. Other values,
        // keyword codes included, go on unchanged to pdf_get_textfont_height.
        for (int i = 0; i < 2; ++i)
            v[i] = mbox->boxheight_pc[i] ? mbox->boxheight[i] * to->fontsize
                                         : mbox->boxheight[i];
    }
    *top = pdf_get_textfont_height(p, to, v[0]);
    *bottom = pdf_get_textfont_height(p, to, v[1]);
}

// Takes one side at a time: 1 left, 2 right, 4 bottom, 8 top, as in the openrect flags of
// pdf_draw_mbox_rectangle. The mask of stroke_sides is numbered differently, so the two must not
// be mixed. A combination of bits gives 0.
int pdf_mbox_draw_side(PDF *p, const pdf_mbox *mbox, int side)
{
    (void) p;
    if (mbox->borderwidth <= 0 || mbox->strokecolor.type == color_none)
        return 0;
    switch (side)
    {
    case 1:
        return mbox->drawleft;
    case 2:
        return mbox->drawright;
    case 4:
        return mbox->drawbottom;
    case 8:
        return mbox->drawtop;
    default:
        return 0;
    }
}

// Goes through the matrix stored with the box and back through the inverse of the current one,
// which gives the corners in today's user coordinates. If the matrix has not changed since, they
// equal the rectangle's own corners. pts needs room for five points: lower left, lower right,
// upper right, upper left and the first again.
void pdf_mbox_transform(PDF *p, const pdf_mbox *mbox, pdc_vector *pts)
{
    pdc_matrix inv, X;
    pdc_invert_matrix(p->pdc, &inv, pdf_current_ctm(p));
    pdc_multiply_matrix3(&X, &mbox->matrix, &inv);
    const pdc_rectangle *r = &mbox->rect;
    pts[0] = pdc_transform_xy(&X, r->llx, r->lly);
    pts[1] = pdc_transform_xy(&X, r->urx, r->lly);
    pts[2] = pdc_transform_xy(&X, r->urx, r->ury);
    pts[3] = pdc_transform_xy(&X, r->llx, r->ury);
    pts[4] = pts[0];
}

// The selected sides (1 bottom, 2 right, 4 top, 8 left) as connected line runs; all four
// sides make one closed path.
static void stroke_sides(PDF *p, const pdc_rectangle *r, int mask, double radius)
{
    // Rounded corners are left to the path code. "close" is added only for four sides, since a
    // partial border has open ends.
    if (radius != 0)
    {
        char opts[64];
        snprintf(opts, sizeof opts, "round=%g stroke%s", radius, mask == 15 ? " close" : "");
        pdf_draw_mbox_path(p, r, mask, 1, opts);
        return;
    }
    // Side i runs from c[i] to c[(i + 1) % 4], so bit and corner numbers must keep this order.
    pdc_vector c[4] = {{r->llx, r->lly}, {r->urx, r->lly}, {r->urx, r->ury}, {r->llx, r->ury}};
    if (mask == 15)
    {
        pdf__moveto(p, c[0].x, c[0].y);
        for (int i = 1; i < 4; ++i)
            pdf__lineto(p, c[i].x, c[i].y);
        pdf__closepath_stroke(p);
        return;
    }
    // start each run after a gap so that joined sides stay one run
    int start = 0;
    // Moves on while the side before start is selected. Mask 9, bottom and left, stops at 2; the
    // left side is then drawn first and continues into the bottom as one run with a proper join. A
    // mask of 15 would never stop, but it has returned above.
    while (mask & (1 << ((start + 3) % 4)))
        ++start;
    bool open = false;
    for (int k = 0; k < 4; ++k)
    {
        int side = (start + k) % 4;
        if (!(mask & (1 << side)))
        {
            open = false;
            continue;
        }
        // A new subpath starts only after a gap. Moving at each side would split the corner and
        // give two line caps in place of a join.
        if (!open)
            pdf__moveto(p, c[side].x, c[side].y);
        pdf__lineto(p, c[(side + 1) % 4].x, c[(side + 1) % 4].y);
        open = true;
    }
    pdf__stroke(p);
}

void pdf_draw_mbox_rectangle(PDF *p, pdf_mbox *mbox, int flags)
{
    const pdc_rectangle *r = &mbox->rect;
    bool rounded = mbox->round != 0;
    // A rectangle without width or height has nothing to fill, but its border may still be drawn,
    // as the border test does not look at the size.
    bool fill = (flags & PDF_MBOX_FILL) && mbox->fillcolor.type != color_none &&
                fabs(r->llx - r->urx) >= MB_EPS && fabs(r->lly - r->ury) >= MB_EPS;
    bool border = (flags & PDF_MBOX_STROKE) && mbox->strokecolor.type != color_none &&
                  fabs(mbox->borderwidth) >= MB_EPS;
    bool save = (flags & PDF_MBOX_SAVE) && (fill || border);
    // in tagged output the decoration is the structure item its tag names, else a Layout
    // artifact: never part of the content's own item; its marked content encloses the
    // saved state, so that the two nest
    int artifact = -1;
    if ((fill || border) && pdf_tagged_is_active(p))
    {
        if (mbox->tag != nullptr)
        {
            artifact = pdf__begin_item(p, "", mbox->tag);
            pdf_tagged_update_item_bbox(p, r, nullptr);
        }
        else
        {
            artifact = pdf_tagged_begin_layout_artifact(p, r);
        }
        pdf_tagged_check_content(p, pdf_content_mboxborder, "pdf_draw_mbox_rectangle");
    }
    if (save)
        pdf__save(p);
    // Set after the save, so that the restore below takes it back when the state was saved.
    if (mbox->gstate != -1)
        pdf__set_gstate(p, mbox->gstate);
    // The fill comes before the border; the other way round it would cover the inner half of the
    // lines.
    if (fill)
    {
        pdf_set_coloropt(p, pdf_fill, &mbox->fillcolor);
        if (mbox->shading != nullptr)
        {
            // This time the real rectangle is passed, unlike during parsing. A result of -1 means
            // there is no shading to paint.
            int sh = pdf_create_box_shading(p, &mbox->fillcolor, r, mbox->shading);
            if (sh != -1)
                pdf__shfill(p, sh);
        }
        else if (rounded)
        {
            char opts[64];
            snprintf(opts, sizeof opts, "round=%g fill close", mbox->round);
            pdf_draw_mbox_path(p, r, 15, 1, opts);
        }
        else
        {
            pdf__moveto(p, r->llx, r->lly);
            pdf__lineto(p, r->urx, r->lly);
            pdf__lineto(p, r->urx, r->ury);
            pdf__lineto(p, r->llx, r->ury);
            pdf__lineto(p, r->llx, r->lly);
            pdf__fill(p);
        }
    }
    int mask = 0;
    if (border)
    {
        // With openrect the low flag bits drop single sides: 1 left, 2 right, 4 bottom, 8 top.
        // Flag 2 removes the right line of an open box and does nothing to a closed one. The mask
        // uses the numbering of stroke_sides.
        bool o = mbox->openrect != 0;
        if (mbox->drawbottom && !(o && (flags & 4)))
            mask |= 1;
        if (mbox->drawright && !(o && (flags & 2)))
            mask |= 2;
        if (mbox->drawtop && !(o && (flags & 8)))
            mask |= 4;
        if (mbox->drawleft && !(o && (flags & 1)))
            mask |= 8;
    }
    if (mask != 0)
    {
        pdf_set_coloropt(p, pdf_stroke, &mbox->strokecolor);
        pdf__setlinewidth(p, mbox->borderwidth);
        // Called for a solid border too: a dashcount of 0 switches off a dash left by the
        // surrounding content.
        pdf_set_dasharray(p, mbox->dasharray, mbox->dashcount, mbox->dashphase);
        pdf__setlinecap(p, mbox->linecap);
        pdf__setlinejoin(p, mbox->linejoin);
        stroke_sides(p, r, mask, mbox->round);
        double d = mbox->doubleoffset;
        if (d != 0)
        {
            pdc_rectangle q = *r;
            double y = pdf_get_ydirection(p);
            // With doubleadapt only the edges of drawn sides move, so the second border ends level
            // with the first at an open side. Without it the four edges move.
            bool all = !mbox->doubleadapt;
            if (all || (mask & 8))
                q.llx -= d;
            if (all || (mask & 1))
                q.lly -= y * d;
            // A positive offset goes outwards: 0 0 100 50 with d = 3 and four sides becomes -3 -3
            // 103 53 when y points up. The factor y keeps that true when it points down.
            if (all || (mask & 2))
                q.urx += d;
            if (all || (mask & 4))
                q.ury += y * d;
            // The radius grows with the offset, so the arcs share their centers: 10 and an offset
            // of 3 give 13. A box with sharp corners keeps them.
            stroke_sides(p, &q, mask, rounded ? mbox->round + d : 0);
        }
    }
    // Closed in reverse order of opening: first the saved state, then the item around it.
    if (save)
        pdf__restore(p);
    if (artifact != -1)
        pdf__end_item(p, artifact);
}

// Returns nonzero if r differs from the full box of w by h and clipping is thus needed. Without a
// matchbox r is the full box.
int pdf_fit_mbox_clipping(PDF *p, const pdf_mbox *mbox, double w, double h, pdc_rectangle *r)
{
    if (mbox == nullptr)
    {
        pdc_rect_init(r, 0, 0, w, h);
        return 0;
    }
    double v[4];
    // Even entries are x values and scale with w, odd ones are y values and scale with h.
    for (int i = 0; i < 4; ++i)
        v[i] = mbox->clipping_pc[i] ? mbox->clipping[i] * (i % 2 == 0 ? w : h)
                                    : mbox->clipping[i];
    pdc_rect_init(r, v[0], v[1], v[2], v[3]);
    if (!pdc_check_fitbox(r, 1))
    {
        pdc_core *pdc = p->pdc;
        pdc_error(pdc, 1453, "clipping",
                  pdc_errprintf(pdc, "llx=%g, lly=%g, urx=%g, ury=%g", r->llx, r->lly, r->urx,
                                r->ury),
                  nullptr, nullptr);
    }
    // Exact comparison works for the default, because 0 and 1 times a size give exactly 0 and the
    // size.
    return r->llx != 0 || r->lly != 0 || r->urx != w || r->ury != h;
}

// Reads a box name and an optional second word, a number or "all", and sets the range first to
// last. The returned name is a temporary string for the caller to free. Null means no particular
// name, with the empty range 1 to 0.
char *pdf_parse_mbox_names(PDF *p, const char *optname, const char *text, int *first,
                           int *last)
{
    pdc_core *pdc = p->pdc;
    *first = 1;
    *last = 0;
    char **words = nullptr;
    int n = pdc_split_stringlist(pdc, text, nullptr, 0, &words);
    if (n < 1 || *words[0] == 0 || strcmp(words[0], "*") == 0)
    {
        pdc_cleanup_split_stringlist(pdc, words);
        return nullptr;
    }
    char *volatile name = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        name = pdc_strdup_tmp(pdc, words[0]);
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_split_stringlist(pdc, words);
        pdc_rethrow(pdc);
        return nullptr;
    }
    int count = 0;
    // The number of boxes recorded under this name, used as the upper end of the range.
    pdf_find_mboxes(p, nullptr, name, 0, &count);
    *last = count;
    if (n == 2)
    {
        // the message keeps at most 256 characters of the word
        char word[257];
        snprintf(word, sizeof word, "%s", words[1]);
        // The word has been copied, so the list can go before one of the errors below is raised.
        pdc_cleanup_split_stringlist(pdc, words);
        int num = 0;
        // With three boxes, number 2 gives the range 2 to 2, while number 5 gives 5 to 3, which is
        // empty. The word "all" keeps 1 to 3.
        if (pdc_str2integer(word, PDC_INT_DEC, &num))
        {
            if (num <= 0)
                pdc_error(pdc, 1410, optname, word, nullptr, nullptr);
            *first = num;
            *last = num < count ? num : count;
        }
        else if (pdc_get_keycode_ci(word, mb_names_keylist) == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1414, optname, word, nullptr, nullptr);
        }
        return name;
    }
    pdc_cleanup_split_stringlist(pdc, words);
    return name;
}

double pdf__info_matchbox(PDF *p, const char *boxname, int num, const char *keyword)
{
    pdc_core *pdc = p->pdc;
    int code = pdc_get_required_keycode(pdc, "keyword", keyword, mb_info_keylist);
    if (code == PDC_KEY_NOTFOUND)
        return 0;
    // Answered before num is checked, as the count does not depend on it.
    if (code == 0)
    {
        int count = 0;
        pdf_find_mboxes(p, nullptr, boxname, 0, &count);
        return count;
    }
    if (num < 1)
    {
        pdc_error(pdc, 1106, "num", pdc_errprintf(pdc, "%d", num), nullptr, nullptr);
        return 0;
    }
    pdf_mbox *mbox = pdf_find_mboxes(p, nullptr, boxname, num, nullptr);
    // A missing box is no error: keywords that return a string or path handle give -1, the others
    // 0.
    if (mbox == nullptr)
        return (code == 2 || code == 13 || code == 14) ? -1 : 0;
    if (code == 1)
        return 1;
    if (code == 2)
        return pdf_insert_utilstring(p, mbox->name, 1);
    pdc_vector pt[5];
    pdf_mbox_transform(p, mbox, pt);
    switch (code)
    {
    // Measured along the bottom edge, so the result also holds for a rotated box: from 0 0 to 3 4
    // the width is 5.
    case 3:
        return hypot(pt[1].x - pt[0].x, pt[1].y - pt[0].y);
    case 4:
        return hypot(pt[3].x - pt[0].x, pt[3].y - pt[0].y);
    case 13:
    case 14:
    {
        pdc_vector c[4] = {pt[0], pt[1], pt[2], pt[3]};
        // The bounding box has sides parallel to the current axes, while "rectangle" keeps the
        // corners as transformed, possibly slanted.
        if (code == 14)
        {
            pdc_rectangle b;
            pdc_polyline2rect(pt, 4, &b);
            c[0] = {b.llx, b.lly};
            c[1] = {b.urx, b.lly};
            c[2] = {b.urx, b.ury};
            c[3] = {b.llx, b.ury};
        }
        int path = pdf_new_path(p);
        pdf_mark_path_internal(p, path, 1);
        pdf_add_path_vertex(p, path, c[0].x, c[0].y, pdf_vt_move);
        for (int i = 1; i < 4; ++i)
            pdf_add_path_vertex(p, path, c[i].x, c[i].y, pdf_vt_line);
        return pdc_get_client_handle(pdc, path);
    }
    default:
    {
        // Corner coordinates: y3 has code 10, so k is 5; being odd it selects y, and 5 / 2 = 2
        // selects the third corner.
        int k = code - 5;
        return (k % 2) == 0 ? pt[k / 2].x : pt[k / 2].y;
    }
    }
}

extern "C" double PDF_info_matchbox(PDF *p, const char *boxname, int len, int num,
                                    const char *keyword)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_matchbox, "(p_%p, \"%T\", /*c*/%d, %d, \"%s\")\n",
                       static_cast<void *>(p), boxname, len, len, num, keyword, 0))
        return pdf_refused_double(pdf_fn_PDF_info_matchbox);
    // A null name is passed on as null, which pdf_find_mboxes treats as a match for each record.
    const char *name = boxname != nullptr ? pdf_convert_name(p, boxname, len, 0) : nullptr;
    double v = pdf__info_matchbox(p, name, num, keyword);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_matchbox, v);
}

// The return value tells how to read the stored one: nonzero means a fraction of a size the caller
// must supply, 0 an absolute length.
int pdf_get_mbox_value(PDF *p, const pdf_mbox *mbox, double *value)
{
    (void) p;
    *value = mbox->boxwidth;
    return mbox->boxwidth_pc;
}

// Same convention as pdf_get_mbox_value: a nonzero result marks the limit as a fraction.
int pdf_get_mbox_exceedlimit(PDF *p, const pdf_mbox *mbox, double *value)
{
    (void) p;
    *value = mbox->exceedlimit;
    return mbox->exceedlimit_pc;
}

// Looks a flag up by its option name. An unknown or null key gives 0, which the caller cannot tell
// from a flag that is off.
double pdf_get_mbox_flag(PDF *p, const pdf_mbox *mbox, const char *key)
{
    (void) p;
    if (key == nullptr)
        return 0;
    if (strcmp(key, "end") == 0)
        return mbox->end;
    if (strcmp(key, "createwrapbox") == 0)
        return mbox->createwrapbox;
    if (strcmp(key, "openrect") == 0)
        return mbox->openrect;
    if (strcmp(key, "innerbox") == 0)
        return mbox->innerbox;
    return 0;
}
