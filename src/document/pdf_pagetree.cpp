// Page objects, the page tree and the page labels, written at the end of the document.
#include "document/pdf_doc_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "document/pdf_georef.h"


namespace
{
// Parses label options into page and group records, and turns the page records into PDF objects.
// pdf_write_pages first takes unmade pages out, then writes the page objects in page order, while
// get_pnode_id hands out the leaf node each belongs to; write_pnode afterwards writes those leaves
// under the same numbers and adds the levels above them. pdf_reserve_first_pnode_id must have run
// before that, since the first leaf's number comes from it. Page records are counted from 1, the
// keys of the label tree from 0.
constexpr pdc_keyword_entry labelstyle_keylist[] = {
    {"none", 0}, {"D", 1}, {"R", 2}, {"r", 3}, {"A", 4}, {"a", 5}, {nullptr, 0},
};
constexpr pdc_keyword_entry taborder_pdfkeylist[] = {{"R", 1}, {"C", 2}, {"S", 3}, {nullptr, 0}};

// The lower limit of 1 for start matters beyond parsing: a label_start of 0 in a page or group
// record means that the record has no label, so an accepted 0 would make the label vanish.
constexpr pdc_option_def pagelabel_options[] = {
    {"pagenumber", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127, nullptr, 0},
    {"style", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, labelstyle_keylist, 0},
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"prefix", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"start", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pagelabel_options));

// Serves page and group records alike through pointers to their label fields. It leaves start at 1
// or more, and that is what marks the record as labelled for pdf_write_pagelabels.
void set_label(PDF *p, int *style, char **prefix, int *start, pdc_option_result *r)
{
    *style = 0;
    pdc_get_optvalues("style", r, style, nullptr);
    char **text = nullptr;
    if (pdc_get_optvalues("prefix", r, nullptr, &text))
    {
        // a hypertext in the list's encoding, kept as UTF-8
        int codepage = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
        int len = 0;
        char *utf8 = pdf_convert_hypertext(p, text[0], (int) pdc_strlen(text[0]),
                                           p->hypertextformat, enc, codepage, &len, pdc_true);
        // The record owns its prefix, so the old string is released here. A null conversion result
        // is kept as an empty string, because write_label takes a null prefix to mean that none
        // was given.
        pdc_free(p->pdc, *prefix);
        *prefix = utf8 != nullptr ? utf8 : pdc_strdup(p->pdc, "");
    }
    *start = 1;
    pdc_get_optvalues("start", r, start, nullptr);
}
} // namespace

// The mode tells where the target comes from: -2 needs the pagenumber option and refuses group, -1
// needs group and refuses pagenumber, and any other value is itself the page number, with both
// options refused.
void pdf_parse_pagelabel_optlist(PDF *p, const char *optlist, int mode)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->document->pages;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pagelabel_options, pdc_true);
    int pageno = 0;
    char **group = nullptr;
    int has_page = pdc_get_optvalues("pagenumber", r, &pageno, nullptr);
    int has_group = pdc_get_optvalues("group", r, nullptr, &group);
    if (mode == -2)
    {
        if (has_group)
            pdc_error(pdc, PDF_E_DOC_LABEL_OPTION_NOT, "group", nullptr, nullptr, nullptr);
        if (!has_page)
            pdc_error(pdc, PDF_E_DOC_OPTION_LABELS_REQUIRES, "pagenumber", nullptr, nullptr, nullptr);
    }
    else if (mode == -1)
    {
        if (!has_group)
            pdc_error(pdc, PDF_E_DOC_OPTION_LABELS_REQUIRES, "group", nullptr, nullptr, nullptr);
        if (has_page)
            pdc_error(pdc, PDF_E_DOC_LABEL_OPTION_NOT, "pagenumber", nullptr, nullptr, nullptr);
    }
    else
    {
        if (has_group || has_page)
            pdc_error(pdc, PDF_E_DOC_LABEL_OPTION_NOT, has_group ? "group" : "pagenumber", nullptr,
                      nullptr, nullptr);
        pageno = mode;
    }
    // Without this flag pdf_write_pagelabels returns at once and no label tree is written.
    dp->have_labels = 1;
    if (has_group)
    {
        pdf_page_group *g = pdf_find_page_group(p, group[0]);
        set_label(p, &g->label_style, &g->label_prefix, &g->label_start, r);
        return;
    }
    if (pageno > dp->last_page)
    {
        pdc_error(pdc, PDF_E_DOC_PAGE_NUMBER_NOT_EXIST, pdc_errprintf(pdc, "%d", pageno), nullptr,
                  nullptr, nullptr);
        return;
    }
    pdf_page *pg = &dp->pages[pageno];
    set_label(p, &pg->label_style, &pg->label_prefix, &pg->label_start, r);
}

// Writes one key and value pair of the label tree; key is the page index counted from 0. Entries
// that equal the PDF defaults are left out: style 0 gives no /S, a start of 1 no /St. For page 5
// with style 3, no prefix and start 3, the result is 4<</S/r/St 3>>.
static void write_label(PDF *p, int key, int style, const char *prefix, int start)
{
    pdc_output *out = p->out;
    pdc_printf(out, "%d<<", key);
    if (style != 0)
        pdc_printf(out, "/S/%s", pdc_get_keyword(style, labelstyle_keylist));
    if (prefix != nullptr)
    {
        pdc_puts(out, "/P");
        pdf_put_hypertext(p, prefix);
    }
    if (start != 1)
        pdc_printf(out, "/St %d", start);
    pdc_puts(out, ">>");
}

// Returns the object number of the label tree, or -1 when there are no labels or no pages, in
// which case no object is begun.
int pdf_write_pagelabels(PDF *p)
{
    pdf_pages *dp = p->document->pages;
    if (!dp->have_labels || dp->last_page == 0)
        return -1;
    pdc_output *out = p->out;
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Nums[");
    const pdf_page *pg1 = &dp->pages[1];
    bool group_first = dp->n_groups > 0 && dp->groups[0].label_start != 0;
    // A PDF label tree must have an entry for page index 0. If neither page 1 nor the first group
    // has a label, plain decimal numbering fills that place.
    if (pg1->label_start == 0 && !group_first)
        pdc_puts(out, "0<</S/D>>");
    if (dp->n_groups == 0)
    {
        for (int i = 1; i <= dp->last_page; ++i)
        {
            const pdf_page *pg = &dp->pages[i];
            if (pg->label_start != 0)
                write_label(p, i - 1, pg->label_style, pg->label_prefix, pg->label_start);
        }
    }
    else
    {
        for (int k = 0; k < dp->n_groups; ++k)
        {
            const pdf_page_group *g = &dp->groups[k];
            // A label on the group's first page replaces the group's own, because both would get
            // the key start - 1 and keys in a number tree must be unique. A label further inside
            // the group takes over from its page on.
            if (g->label_start != 0 && g->n_pages > 0 && dp->pages[g->start].label_start == 0)
                write_label(p, g->start - 1, g->label_style, g->label_prefix, g->label_start);
            for (int i = g->start; i < g->start + g->n_pages; ++i)
            {
                const pdf_page *pg = &dp->pages[i];
                if (pg->label_start != 0)
                    write_label(p, i - 1, pg->label_style, pg->label_prefix, pg->label_start);
            }
        }
    }
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
    return id;
}

// Needs room for at least one entry in pnodes. The kid count starts at 0, so the first ten pages
// go to this node.
void pdf_reserve_first_pnode_id(PDF *p)
{
    pdf_pages *dp = p->document->pages;
    dp->pnodes[0] = pdc_alloc_id(p->out);
    dp->current_pnode = 0;
    dp->current_pnode_kids = 0;
}

// The leaf node that receives the next page object.
static int get_pnode_id(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->document->pages;
    // A leaf is filled with ten pages before the next begins, since write_pnode finds the leaf for
    // a page by dividing by ten. The eleventh call finds ten kids, moves to entry 1 and starts its
    // count at 1 for the page being placed.
    if (dp->current_pnode_kids == 10)
    {
        // The index is raised before the test, so the array grows just before an entry at its end
        // would be written: with a capacity of 4, reaching index 4 doubles it to 8.
        if (++dp->current_pnode == dp->pnodes_capacity)
        {
            size_t cap = pdc_mul_size(pdc, (size_t) dp->pnodes_capacity, 2, "pdf_get_pnode_id");
            dp->pnodes = static_cast<int *>(pdc_realloc(
                pdc, dp->pnodes, pdc_mul_size(pdc, cap, sizeof(int), "pdf_get_pnode_id"),
                "pdf_get_pnode_id"));
            dp->pnodes_capacity = (int) cap;
        }
        dp->pnodes[dp->current_pnode] = pdc_alloc_id(p->out);
        dp->current_pnode_kids = 1;
    }
    else
        ++dp->current_pnode_kids;
    return dp->pnodes[dp->current_pnode];
}

// A null or all-zero rectangle counts as not set and writes nothing. Any other rectangle must have
// positive width and height, otherwise the error names the box and its four numbers.
static void write_box(PDF *p, int box, const pdc_rectangle *r)
{
    if (r == nullptr || (r->llx == 0 && r->lly == 0 && r->urx == 0 && r->ury == 0))
        return;
    if (r->urx <= r->llx || r->ury <= r->lly)
    {
        pdc_core *pdc = p->pdc;
        pdc_error(pdc, PDF_E_DOC_INVALID, pdf_box_names[box],
                  pdc_errprintf(pdc, "%f %f %f %f", r->llx, r->lly, r->urx, r->ury), nullptr,
                  nullptr);
        return;
    }
    // the numbers as "%f" writes them, without the format engine that every page pays for
    const char *name = pdf_box_names[box];
    size_t len = strlen(name);
    // The + 1 for each number holds the bracket or space before it. The slash, a name of up to 16
    // characters and the closing bracket need 18 of the remaining 32 bytes, so a longer box name
    // calls for a new look at this size.
    char buf[4 * (PDC_FTOA_PDF_MAXLEN + 1) + 32];
    PDC_ASSERT(p->pdc, len <= 16); // the fixed box names
    char *end = buf;
    *end++ = '/';
    memcpy(end, name, len);
    end += len;
    const double v[4] = {r->llx, r->lly, r->urx, r->ury};
    for (int i = 0; i < 4; ++i)
    {
        *end++ = i == 0 ? '[' : ' ';
        end = pdc_ftoa_pdf(p->pdc, -1, end, v[i]);
    }
    *end++ = ']';
    pdc_write(p->out, buf, (size_t)(end - buf));
}

// The separation group of page n: its pages (only those the document has) and colorant.
static void write_separation_info(PDF *p, int n, const pdf_page *pg)
{
    pdc_output *out = p->out;
    pdf_pages *dp = p->document->pages;
    pdc_puts(out, "/SeparationInfo<</Pages[");
    // sep_index is the page's position in its group, counted from 0. Page 7 with index 2 in a
    // group of 4 gives first = 5 and the pages 5 to 8; if the document ends at page 7, the list
    // stops there.
    int first = n - pg->sep_index;
    for (int k = first; k < first + pg->sep_pages && k <= dp->last_page; ++k)
        pdc_printf(out, " %d 0 R", dp->pages[k].id);
    pdc_puts(out, "]/DeviceColorant");
    // With -1 there is no spot colour slot, so the colorant is given by its stored name alone and
    // no /ColorSpace is written.
    if (pg->sep_spotcolor != -1)
    {
        const pdf_doc_colors *colors = pdf_doc_colors_service(p);
        pdc_put_pdfname(out, colors->colorspace_name(p, pg->sep_spotcolor), 0);
        pdc_objref(out, "/ColorSpace", colors->colorspace_objid(p, pg->sep_spotcolor));
    }
    else
        pdc_put_pdfname(out, pg->sep_spotname, 0);
    pdc_puts(out, ">>");
}

// The keys go in one fixed order, so that files from the same calls compare byte for byte.
static void write_page(PDF *p, int n)
{
    pdc_output *out = p->out;
    pdf_page *pg = &p->document->pages->pages[n];
    pdc_begin_obj(out, pg->id);
    pdc_puts(out, "<</Type/Page");
    // get_pnode_id advances the leaf count on each call, so it must be called exactly once per
    // page and in ascending page order. A second call would shift the later pages to leaves that
    // do not list them as kids.
    pdc_objref(out, "/Parent", get_pnode_id(p));
    if (pg->annots_id != -1)
        pdc_objref(out, "/Annots", pg->annots_id);
    if (pg->contents_id != -1)
        pdc_objref(out, "/Contents", pg->contents_id);
    if (pg->res_id != -1)
        pdc_objref(out, "/Resources", pg->res_id);
    if (pg->thumb_id != -1)
        pdc_objref(out, "/Thumb", pg->thumb_id);
    if (pg->dpart_id != -1)
        pdc_objref(out, "/DPart", pg->dpart_id);
    if (pg->blk.blocks_id != -1)
        pdf_page_blocks_service(p)->write_refs(p, &pg->blk);
    if (pg->duration > 0)
        pdc_printf(out, "/Dur %f", pg->duration);
    if (pg->taborder != 0)
        pdc_printf(out, "/Tabs/%s", pdc_get_keyword(pg->taborder, taborder_pdfkeylist));
    if (pg->userunit != 1.0)
        pdc_printf(out, "/UserUnit %f", pg->userunit);
    if (pg->rotate > 0)
        pdc_printf(out, "/Rotate %d", pg->rotate);
    // One set entry is enough: the service receives the whole array, so the loop stops after the
    // first hit to keep the entries from being written twice.
    for (int id : pg->action_ids)
        if (id != -1)
        {
            pdf_doc_interactive_service(p)->write_action_entries(p, pdf_event_page, pg->action_ids);
            break;
        }
    if (pg->meta_id != -1)
        pdc_objref(out, "/Metadata", pg->meta_id);
    pdf_write_page_viewports(p, pg->viewports);
    if (pg->sep_pages > 0)
        write_separation_info(p, n, pg);
    if (pg->transition > 0)
        pdc_printf(out, "/Trans<</S/%s>>", pdc_get_keyword(pg->transition, pdf_transition_pdfkeylist));
    pdc_write_transgroup(out, &pg->tgroup);
    // 0 is a valid key here, which is why absence is marked by -1.
    if (pg->structparents != -1)
        pdc_printf(out, "/StructParents %d", pg->structparents);
    for (int b = 0; b < pdf_box_count; ++b)
        write_box(p, b, pg->boxes[b]);
    if (pg->assocfiles != nullptr)
        pdf_doc_assocfiles_service(p)->write(p, pg->assocfiles);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}

// Writes the node for `count` pages from page `first` (leaf entry `leaf`), below `parent`
// (-1 for the root); returns its object number.
static int write_pnode(PDF *p, int first, int count, int leaf, int parent)
{
    pdc_output *out = p->out;
    pdf_pages *dp = p->document->pages;
    // The leaf's number was given out by get_pnode_id, so it matches the /Parent already written
    // in its pages. This holds as long as leaf equals (first - 1) / 10. A document without pages
    // also ends here, with an empty node under the reserved number.
    if (count <= 10)
    {
        int id = dp->pnodes[leaf];
        pdc_begin_obj(out, id);
        pdc_printf(out, "<</Type/Pages/Count %d", count);
        if (parent != -1)
            pdc_objref(out, "/Parent", parent);
        pdc_puts(out, "/Kids[");
        for (int i = first; i < first + count; ++i)
            pdc_printf(out, " %d 0 R", dp->pages[i].id);
        pdc_puts(out, "]>>\n");
        pdc_end_obj(out);
        return id;
    }
    // The number is taken before the recursion because the kids name this node as parent, while
    // the node itself can be written only after their numbers are known.
    int id = pdc_alloc_id(out);
    int chunk = 10;
    // Finds the smallest power of ten that needs at most ten kids. For 250 pages chunk becomes
    // 100: two kids of 100 start at leaves 0 and 10, and the remaining 50 pages start at leaf 20.
    // For exactly 100 it stays 10 and gives ten leaves. The product is taken in long long because
    // it can exceed int for very large counts.
    while ((long long) chunk * 10 < count)
        chunk *= 10;
    int kids[11];
    int nkids = 0;
    int q = count / chunk;
    for (int k = 0; k < q; ++k)
        kids[nkids++] = write_pnode(p, first + k * chunk, chunk, leaf + k * chunk / 10, id);
    if (count - q * chunk != 0)
        kids[nkids++] = write_pnode(p, first + q * chunk, count - q * chunk, leaf + q * chunk / 10, id);
    pdc_begin_obj(out, id);
    pdc_printf(out, "<</Type/Pages/Count %d", count);
    if (parent != -1)
        pdc_objref(out, "/Parent", parent);
    pdc_puts(out, "/Kids[");
    for (int i = 0; i < nkids; ++i)
        pdc_printf(out, " %d 0 R", kids[i]);
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
    return id;
}

// Takes entry i, reserved for a group page that was named but never made, out of the
// pages: the later ones move down, and the record goes behind the last page, where the
// cleanup finds it. Does not raise.
static void drop_reserved_page(pdf_pages *dp, int i)
{
    pdf_page gone = dp->pages[i];
    // With last_page 5 and i = 3, records 4 and 5 move to 3 and 4, and the removed one goes to 5.
    // Each record still exists exactly once, so what its pointers own is neither lost nor held
    // twice.
    memmove(&dp->pages[i], &dp->pages[i + 1], sizeof(pdf_page) * (size_t)(dp->last_page - i));
    dp->pages[dp->last_page] = gone;
    --dp->last_page;
    for (int g = 0; g < dp->n_groups; ++g)
    {
        pdf_page_group *grp = &dp->groups[g];
        // Groups behind the page move down by one; the group whose reserved range holds it loses
        // one place. A group at start 4 with capacity 3 that loses page 5 keeps its start and is
        // left with capacity 2.
        if (grp->start > i)
            --grp->start;
        else if (i < grp->start + grp->capacity)
            --grp->capacity;
    }
}

// A page that destinations named but that never came costs only those destinations: it
// leaves the page tree with warning 2178, and its object number is kept so that what
// referred to it already refers to a null object. Raises 1000.
static void drop_unmade_pages(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->document->pages;
    int dropped = 0;
    // Goes from the end because a removal shifts the records behind it. Going down, the entries
    // still to be looked at keep their places, so none is skipped and the warning shows the number
    // the page had before any removal.
    for (int i = dp->last_page; i >= 1; --i)
        if (dp->pages[i].contents_id == -1)
        {
            // the entries a reference reserved before its own are named by nothing
            if (dp->pages[i].id != -1)
                pdc_warning(pdc, PDF_E_DOC_LINK_ANNOTATION_REFERS, pdc_errprintf(pdc, "%d", i),
                            nullptr, nullptr, nullptr);
            drop_reserved_page(dp, i);
            ++dropped;
        }
    int n = 0;
    // Besides the records just moved out, this finds entries past the former last page that a
    // reference gave an object number. Unused entries must hold -1 up to pages_capacity.
    for (int i = dp->last_page + 1; i < dp->pages_capacity; ++i)
        n += dp->pages[i].id != -1;
    if (n == 0)
        return;
    dp->unmade_ids = static_cast<int *>(
        pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(int), "pdf_write_pages"), "pdf_write_pages"));
    for (int i = dp->last_page + 1; i < dp->pages_capacity; ++i)
        if (dp->pages[i].id != -1)
        {
            // The first dropped entries behind last_page were warned about in the loop above.
            // Those further back have not been moved, so i is still the number they were referred
            // to by.
            if (i > dp->last_page + dropped)
                pdc_warning(pdc, PDF_E_DOC_LINK_ANNOTATION_REFERS, pdc_errprintf(pdc, "%d", i),
                            nullptr, nullptr, nullptr);
            dp->unmade_ids[dp->n_unmade++] = dp->pages[i].id;
        }
}

// The list is filled by drop_unmade_pages, so a dropped page's number is found only once
// pdf_write_pages has got that far. Without a document the answer is false.
bool pdf_page_id_unmade(PDF *p, int id)
{
    pdf_pages *dp = p->document != nullptr ? p->document->pages : nullptr;
    if (dp == nullptr)
        return false;
    for (int i = 0; i < dp->n_unmade; ++i)
        if (dp->unmade_ids[i] == id)
            return true;
    return false;
}

// Unmade pages must go first, since page objects, leaves and counts all rely on the final
// numbering. The tree comes last, when every leaf in use has its number. Returns the object number
// of the root.
int pdf_write_pages(PDF *p)
{
    pdf_pages *dp = p->document->pages;
    drop_unmade_pages(p);
    for (int i = 1; i <= dp->last_page; ++i)
        write_page(p, i);
    pdc_output *out = p->out;
    for (int i = 0; i < dp->n_unmade; ++i)
    {
        pdc_begin_obj(out, dp->unmade_ids[i]);
        pdc_puts(out, "null\n");
        pdc_end_obj(out);
    }
    return write_pnode(p, 1, dp->last_page, 0, -1);
}
