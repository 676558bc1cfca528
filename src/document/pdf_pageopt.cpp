// Page options: the option tables of begin, end and resume page, page number and group of
// an option list, and the options shared by begin and end page.
#include "document/pdf_doc_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_print.h"
#include "document/pdf_georef.h"
#include "metadata/pdf_metadata.h"

namespace
{
// Defines which options begin, end and resume page accept, and carries the parsed values over to
// the page record. Begin page first gets the position from pdf_get_pagenumber_option, then, once
// the record is placed, applies separation info and the general options; end page applies the
// general options a second time, so a value given there replaces the earlier one. The functions
// work on the record at current_page, which must be set before they are called. Ranges in the
// tables catch simple errors, and rules that depend on the page or the document are checked in the
// functions.
constexpr pdc_keyword_entry pagedim_keylist[] = {
    {"a0.width", 2380},      {"a0.height", 3368},     {"a1.width", 1684},    {"a1.height", 2380},
    {"a2.width", 1190},      {"a2.height", 1684},     {"a3.width", 842},     {"a3.height", 1190},
    {"a4.width", 595},       {"a4.height", 842},      {"a5.width", 421},     {"a5.height", 595},
    {"a6.width", 297},       {"a6.height", 421},      {"b5.width", 501},     {"b5.height", 709},
    {"letter.width", 612},   {"letter.height", 792},  {"legal.width", 612},  {"legal.height", 1008},
    {"ledger.width", 1224},  {"ledger.height", 792},  {"11x17.width", 792},  {"11x17.height", 1224},
    {nullptr, 0},
};
// The negative codes mark named units and give how many of them make a metre; plain numbers start
// at 1, so the two cannot be confused. pdf_set_page_options does the conversion.
constexpr pdc_keyword_entry userunit_keylist[] = {{"mm", -1000}, {"cm", -100}, {"m", -1}, {nullptr, 0}};
constexpr pdc_keyword_entry taborder_keylist[] = {
    {"none", 0}, {"row", 1}, {"column", 2}, {"structure", 3}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pagedim_keylist));

#define PDF_UNSUPP PDC_OPTF_UNSUPPORTED
// Boxes, sizes and the duration are written as PDF numbers at the end of the document: larger
// ones are refused by the call that gives them.
#define PDF_NUM_MAX PDC_FTOA_PDF_MAXVAL

// Rows shared by begin and end page.
#define PDF_PAGE_COMMON_OPTIONS                                                                    \
    {"action", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},                                  \
        {"artbox", pdc_scalarlist, 0, 4, 4, -PDF_NUM_MAX, PDF_NUM_MAX, nullptr, 0},                \
        {"bleedbox", pdc_scalarlist, 0, 4, 4, -PDF_NUM_MAX, PDF_NUM_MAX, nullptr, 0},              \
        {"cropbox", pdc_scalarlist, 0, 4, 4, -PDF_NUM_MAX, PDF_NUM_MAX, nullptr, 0},               \
        {"mediabox", pdc_scalarlist, 0, 4, 4, -PDF_NUM_MAX, PDF_NUM_MAX, nullptr, 0},              \
        {"trimbox", pdc_scalarlist, 0, 4, 4, -PDF_NUM_MAX, PDF_NUM_MAX, nullptr, 0},               \
        {"blocks", pdc_containerhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                            \
        {"duration", pdc_scalarlist, 0, 1, 1, 0.0, PDF_NUM_MAX, nullptr, 0},                       \
        {"height", pdc_scalarlist, 0, 1, 1, 0.0, PDF_NUM_MAX, pagedim_keylist, 0},                 \
        {"width", pdc_scalarlist, 0, 1, 1, 0.0, PDF_NUM_MAX, pagedim_keylist, 0},                  \
        {"label", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                                \
        {"metadata", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 0.0, 1e9, nullptr, 0},                  \
        {"viewports", pdc_stringlist, PDC_OPTF_PDF17EXT3, 0, 8191, 0.0, 65535,                     \
         nullptr, 0},                                                                              \
        {"rotate", pdc_integerlist, 0, 1, 1, 0.0, 270, nullptr, 0},                                \
        {"transition", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_transition_keylist, 0},             \
        {"transparencygroup", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 1.0, 65535, nullptr, 0},       \
        {"taborder", pdc_keywordlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, taborder_keylist, 0},        \
        {"userunit", pdc_scalarlist, PDC_OPTF_PDF16, 1, 1, 1.0, 75000, userunit_keylist, 0},       \
        {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0}

// Holds the options that only make sense before the page has content, followed by the shared rows.
// The range of pagenumber lets values below 1 through, so that pdf_get_pagenumber_option can
// refuse them with its own message.
constexpr pdc_option_def begin_page_ext_options[] = {
    {"topdown", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"defaultgray", pdc_iccprofilehandle, 0, 1, 1, 0.0, 0.0, pdf_srgb_keylist, 0},
    {"defaultrgb", pdc_iccprofilehandle, 0, 1, 1, 0.0, 0.0, pdf_srgb_keylist, 0},
    {"defaultcmyk", pdc_iccprofilehandle, 0, 1, 1, 0.0, 0.0, pdf_srgb_keylist, 0},
    {"separationinfo", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127, nullptr, 0},
    {"pagenumber", pdc_integerlist, 0, 1, 1, -2147483647.0, 2147483647.0, nullptr, 0},
    PDF_PAGE_COMMON_OPTIONS,
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(begin_page_ext_options));

// Only the shared rows: direction, default colour spaces, separation info and page position are
// fixed once the page has begun.
constexpr pdc_option_def end_page_ext_options[] = {
    PDF_PAGE_COMMON_OPTIONS,
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(end_page_ext_options));

constexpr pdc_option_def resume_page_options[] = {
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127, nullptr, 0},
    {"pagenumber", pdc_integerlist, 0, 1, 1, -2147483647.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(resume_page_options));

constexpr pdc_option_def sepinfo_options[] = {
    {"pages", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"spotname", pdc_stringlist, 0, 1, 1, 1.0, 127, nullptr, 0},
    {"spotcolor", pdc_colorhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(sepinfo_options));
} // namespace

const pdc_option_def *const pdf_begin_page_ext_optdefs = begin_page_ext_options;
const pdc_option_def *const pdf_end_page_ext_optdefs = end_page_ext_options;
const pdc_option_def *const pdf_resume_page_optdefs = resume_page_options;

// Reads position options for begin and resume. Returns the group, or null without one, and sets
// pageno to the given number or to -1 when there is none. With a group the number counts within
// that group. A given number must belong to an existing page, so a page can be inserted before a
// present one but not beyond the end.
pdf_page_group *pdf_get_pagenumber_option(PDF *p, pdc_option_result *r, int *pageno)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->document->pages;
    *pageno = -1;
    int n = -1;
    if (pdc_get_optvalues("pagenumber", r, &n, nullptr))
    {
        if (n < 1)
            pdc_error(pdc, PDF_E_DOC_INVALID_PAGE_NUMBER, pdc_errprintf(pdc, "%d", n), nullptr,
                      nullptr, nullptr);
        *pageno = n;
    }
    char **names = nullptr;
    if (pdc_get_optvalues("group", r, nullptr, &names))
    {
        pdf_page_group *g = pdf_find_page_group(p, names[0]);
        if (n > g->n_pages)
            pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_GROUP_EXIST, pdc_errprintf(pdc, "%d", n),
                      g->name, nullptr, nullptr);
        return g;
    }
    // Once groups are defined, a document-wide number is not enough to place a page, so the group
    // option becomes mandatory.
    if (dp->have_groups)
        pdc_error(pdc, PDF_E_DOC_NO_PAGE_GROUP, nullptr, nullptr, nullptr, nullptr);
    if (n > dp->last_page)
        pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_NOT_EXIST, pdc_errprintf(pdc, "%d", n), nullptr,
                  nullptr, nullptr);
    return nullptr;
}

// Tracks a run of pages that are separations of one composite page. The first page gives the
// number of pages and the later ones must leave it out. With pages 4 on page 7, sep_start becomes
// 7, pages 7 to 10 get index 0 to 3, and index 3 closes the run. While a run is open, a page
// without the option is an error.
void pdf_set_separation_info(PDF *p, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->document->pages;
    int pageno = dp->current_page;
    char **text = nullptr;
    if (!pdc_get_optvalues("separationinfo", r, nullptr, &text))
    {
        if (dp->sep_start != -1)
            pdc_error(pdc, PDF_E_DOC_OPTION_SEPARATIONINFO_MISSING, nullptr, nullptr, nullptr,
                      nullptr);
        return;
    }
    pdc_option_result *sr = pdc_parse_optionlist(pdc, text[0], sepinfo_options, pdc_true);
    int pages = 0;
    int sep_pages = 0;
    if (pdc_get_optvalues("pages", sr, &pages, nullptr))
    {
        if (dp->sep_start != -1)
            pdc_error(pdc, PDF_E_DOC_OPTION_SEPARATIONINFO_NOT, nullptr, nullptr, nullptr,
                      nullptr);
        sep_pages = pages;
    }
    else
    {
        if (dp->sep_start == -1)
            pdc_error(pdc, PDF_E_DOC_OPTION_SEPARATIONINFO_REQUIRES_PAGES, nullptr, nullptr,
                      nullptr, nullptr);
        // Later pages of a run take the total from the record of its first page.
        sep_pages = dp->pages[dp->sep_start].sep_pages;
    }
    int spotcolor = -1;
    char **name = nullptr;
    // One of spotcolor and spotname is required; when both are given, the colour handle is used
    // and the name is not read.
    if (pdc_get_optvalues("spotcolor", sr, &spotcolor, nullptr))
    {
        // the colorant of the entry is the name of a Separation space
        if (pdf_doc_colors_service(p)->colorspace_name(p, spotcolor) == nullptr)
            pdc_error(pdc, 1434, "spotcolor",
                      pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, spotcolor)),
                      "spot color", nullptr);
    }
    else if (!pdc_get_optvalues("spotname", sr, nullptr, &name))
        pdc_error(pdc, PDF_E_DOC_OPTION_SEPARATIONINFO_REQUIRES_SPOTNAME, nullptr, nullptr,
                  nullptr, nullptr);
    // everything is checked: the page record takes the values
    pdf_page *pg = &dp->pages[pageno];
    // The copy is made before the old name is freed, so a failed allocation leaves the record with
    // a valid name.
    char *copy = name != nullptr ? pdc_strdup(pdc, name[0]) : nullptr;
    pdc_free(pdc, pg->sep_spotname);
    pg->sep_spotname = copy;
    pg->sep_spotcolor = spotcolor;
    if (dp->sep_start == -1)
        dp->sep_start = pageno;
    pg->sep_pages = sep_pages;
    pg->sep_index = pageno - dp->sep_start;
    // The last index is one less than the total, so a run of one page is closed at once by index
    // 0.
    if (pg->sep_index >= sep_pages - 1)
        dp->sep_start = -1;
    pdc_cleanup_optionlist(pdc, sr);
}

// Stores the corners without judging them; begin and end page check all boxes together after the
// options have been applied.
static void set_box(PDF *p, pdf_page *pg, int box, const double *v)
{
    if (pg->boxes[box] == nullptr)
        pg->boxes[box] =
            static_cast<pdc_rectangle *>(pdc_malloc(p->pdc, sizeof(pdc_rectangle), "pdf_set_pagebox"));
    pdc_rect_init(pg->boxes[box], v[0], v[1], v[2], v[3]);
}

// A size from corner `from`: the corner it gives must be a PDF number too. Raises 1418.
static double size_from(pdc_core *pdc, const char *option, double from, double size)
{
    // The message names the largest size that would still fit, so a left edge of 100 allows
    // PDF_NUM_MAX less 100.
    if (from + size > PDF_NUM_MAX)
        pdc_error(pdc, 1418, option, pdc_errprintf(pdc, "%g", size),
                  pdc_errprintf(pdc, "%g", PDF_NUM_MAX - from), nullptr);
    return size;
}

// Applies the options shared by begin and end page to the current page; end is nonzero for the
// latter. Options that are not given leave the record as it is, so settings from begin survive.
void pdf_set_page_options(PDF *p, pdc_option_result *r, int end)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->document->pages;
    int pageno = dp->current_page;
    pdf_page *pg = &dp->pages[pageno];
    double v[4];

    // The position of a name in this list is also its box index, in the order of pdf_box_names.
    // The media box comes fourth there and is handled further down, which is why the trim box has
    // its own lookup.
    static const char *const boxopts[] = {"artbox", "bleedbox", "cropbox"};
    for (int b = 0; b < 3; ++b)
        if (pdc_get_optvalues(boxopts[b], r, v, nullptr))
            set_box(p, pg, b, v);
    if (pdc_get_optvalues("trimbox", r, v, nullptr))
        set_box(p, pg, pdf_trimbox, v);

    // Bundles the fields that the table-driven options write to. The default colour spaces belong
    // to the page state rather than the record, so they are null without an open page.
    const pdf_page_option_target target = {dp->curr_pg != nullptr ? dp->curr_pg->default_cs
                                                                  : nullptr,
                                           &pg->action, &pg->tgroup};
    pdf_apply_page_option(p, pdf_page_option_row_defaultspaces, r, &target);

    int taborder;
    if (pdc_get_optvalues("taborder", r, &taborder, nullptr))
    {
        // PDF/UA-1 pages must be tabbed in structure order, so any other choice is refused.
        if (p->pdfua == 1 && taborder != 3)
            pdc_error(pdc, 12020, "taborder", "structure", nullptr, nullptr);
        pg->taborder = taborder;
    }
    if (pdc_get_optvalues("duration", r, v, nullptr))
        pg->duration = v[0];
    // A user unit is counted in points of 1/72 inch. For mm the code is -1000, and 72 / (1000 *
    // 0.0254) gives about 2.835 points; a plain number is taken as it is.
    if (pdc_get_optvalues("userunit", r, v, nullptr))
        pg->userunit = v[0] < 0 ? 72.0 / (-v[0] * 0.0254) : v[0];

    int blocks;
    if (pdc_get_optvalues("blocks", r, &blocks, nullptr))
    {
        // Checked here so that a bad handle is reported by the call that gives it; the dictionary
        // itself is written at the end of the page.
        pdf_page_blocks_service(p)->check(p, blocks);
        pg->blk.blocks = blocks;
    }

    pdf_apply_page_option(p, pdf_page_option_row_action, r, &target);
    char **text = nullptr;
    if (pdc_get_optvalues("label", r, nullptr, &text))
        pdf_parse_pagelabel_optlist(p, text[0], pageno);
    pdf_apply_page_option(p, pdf_page_option_row_transparencygroup, r, &target);
    char **viewports = nullptr;
    int nvp = pdc_get_opt_utf8strings("viewports", r, 0, &viewports);
    if (pdc_get_optvalues("viewports", r, nullptr, nullptr) || nvp > 0)
    {
        // The new list is parsed before the old one is deleted, so an error in it leaves the
        // record with a valid pointer. The metadata below is replaced in the same order.
        pdf_viewports *vp = pdf_parse_viewports(p, viewports, nvp);
        pdf_delete_viewports(p, pg->viewports);
        pg->viewports = vp;
    }
    pdf_doc_assocfiles_service(p)->parse(p, r, &pg->assocfiles);
    char *metadata = pdc_get_opt_utf8string("metadata", r, 0);
    if (metadata != nullptr && *metadata != 0)
    {
        pdc_option_result *mr = pdf_parse_metadata_optlist(p, nullptr, metadata);
        pdc_xmp *xmp = pdf_process_metadata_option(p, mr, pdc_true, PDC_XMP_PAGE);
        pdc_xmp_delete(pg->xmp);
        pg->xmp = xmp;
    }

    pdc_rectangle *mb = pg->boxes[pdf_mediabox];
    int sized = 0;
    if (pdc_get_optvalues("width", r, v, nullptr))
    {
        // The width is counted from the left edge, which need not be 0: with llx 10, a4.width puts
        // the right edge at 605. Height works the same way from lly.
        mb->urx = mb->llx + size_from(pdc, "width", mb->llx, v[0]);
        sized = 1;
    }
    if (pdc_get_optvalues("height", r, v, nullptr))
    {
        mb->ury = mb->lly + size_from(pdc, "height", mb->lly, v[0]);
        sized = 1;
    }
    // Read after width and height, so a media box in the same option list overrides both.
    if (pdc_get_optvalues("mediabox", r, v, nullptr))
    {
        pdc_rect_init(mb, v[0], v[1], v[2], v[3]);
        sized = 1;
    }
    // A top-down page is flipped by its height when it begins, so the size must be known then and
    // may not change at the end. Bottom-up pages skip this block and have their size checked at
    // the end of the page.
    if (dp->curr_pg != nullptr && dp->curr_pg->ppt.ydir == -1.0)
    {
        if (end && sized)
            pdc_error(pdc, PDF_E_DOC_PAGE_SIZE_CANNOT, nullptr, nullptr, nullptr, nullptr);
        double w = mb->urx - mb->llx, h = mb->ury - mb->lly;
        if (!end && (w == 0 || h == 0))
            pdc_error(pdc, PDF_E_DOC_SPECIFY_PAGE_DIMENSIONS, nullptr, nullptr, nullptr, nullptr);
        if (!end && (w < 3 || w > 14400 || h < 3 || h > 14400))
            pdc_warning(pdc, PDF_E_DOC_PAGE_SIZE_INCOMPATIBLE, nullptr, nullptr, nullptr, nullptr);
    }

    int rotate;
    if (pdc_get_optvalues("rotate", r, &rotate, nullptr))
    {
        // Together with the table's range of 0 to 270 this leaves 0, 90, 180 and 270.
        if (rotate % 90 != 0)
            pdc_error(pdc, PDF_E_DOC_OPTION_ROTATE_INVALID, pdc_errprintf(pdc, "%d", rotate),
                      nullptr, nullptr, nullptr);
        pg->rotate = rotate;
    }
    int transition;
    if (pdc_get_optvalues("transition", r, &transition, nullptr))
    {
        // Codes above 7 need PDF 1.5, the same limit that pdf_set_transition applies to the
        // document default.
        if (transition > 7 && p->compatibility < 150)
            pdc_error(pdc, PDF_E_DOC_PAGE_TRANSITION_REQUIRES,
                      pdc_get_keyword(transition, pdf_transition_keylist), nullptr, nullptr,
                      nullptr);
        pg->transition = transition;
    }
}
