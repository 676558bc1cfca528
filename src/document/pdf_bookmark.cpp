// Bookmarks: creation with its options, the legacy calls, insertion by page order or
// position, visible-descendant counts, and the outline writer.
#include "document/pdf_bookmark.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_dest.h"
#include "document/pdf_doc_priv.h"
#include "document/pdf_document.h"
#include "document/pdf_navtext.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

struct pdf_outline
{
    int objid;
    char *text; // UTF-8 title
    int count;  // descendants visible through open entries
    int open;
    double textcolor[3];
    int fontstyle;
    pdf_dest *dest;
    char *action; // event list, null none
    int seid;
    int inorder; // its page agrees with the page order of its siblings
    int pageid;  // page current when it was created
    int prev, next, parent, first, last;
};
static_assert(std::is_trivially_destructible_v<pdf_outline>);

namespace
{
constexpr int outline_first_capacity = 256;

constexpr pdc_keyword_entry currenttag_keylist[] = {{"current", -1}, {nullptr, 0}};

constexpr pdc_option_def create_bookmark_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_hypertextformat_keylist, 0},
    {"textcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"fontstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fontstyle_pdfkeylist, 0},
    // checked against the bookmarks of the document, not by the handle validator
    {"parent", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"index", pdc_integerlist, 0, 1, 1, -1.0, 2147483647.0, nullptr, 0},
    {"open", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"destname", pdc_stringlist, PDC_OPTF_IGNOREDAFTERPREV, 1, 1, 0.0, 65535, nullptr, 0},
    {"action", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    // an item id fits an int
    {"item", pdc_integerlist, 0, 1, 1, -1.0, 2147483647.0, currenttag_keylist, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(create_bookmark_options));

// Where a new entry goes among the kids of its parent.
struct placement
{
    int before;  // the kid it precedes, 0 = after the last kid
    int inorder; // agrees with the page order of its siblings
};

pdf_outline *entry(PDF *p, int i)
{
    return &pdf_doc_state_of(p)->outlines[i];
}

// The page number of an entry's page; `notfound` when the page is gone. Searched from the
// last page down: the latest kids are mostly on the latest pages.
int entry_page(PDF *p, int i, int notfound)
{
    int pg = pdf_find_page_by_id_backwards(p, -1, entry(p, i)->pageid);
    return pg == -1 ? notfound : pg;
}

// The page of the nearest in-order kid from `k` backwards (prev links) or forwards; -1
// when there is none.
int inorder_page_back(PDF *p, int k)
{
    for (; k != 0; k = entry(p, k)->prev)
        if (entry(p, k)->inorder)
            return entry_page(p, k, INT_MAX);
    return -1;
}
int inorder_page_fwd(PDF *p, int k)
{
    for (; k != 0; k = entry(p, k)->next)
        if (entry(p, k)->inorder)
            return entry_page(p, k, INT_MAX);
    return -1;
}

// The position of a new entry on page `cp` among the kids of `parent`; index -2 asks for
// page order. Raises 1410 for an impossible index, before anything has changed.
placement find_place(PDF *p, int parent, int index, int cp)
{
    pdc_core *pdc = p->pdc;
    const pdf_outline *par = entry(p, parent);
    placement pl = {0, 1};
    if (par->first == 0)
    {
        if (index > 0)
            pdc_error(pdc, 1410, "index", pdc_errprintf(pdc, "%d", index), nullptr, nullptr);
        return pl;
    }
    // outside a page there is no page to order by: entries keep the order they are made in,
    // and take no part in the page order of later ones
    if (index == -2 && cp == 0)
    {
        pl.inorder = 0;
        return pl;
    }
    if (index == -2)
    {
        int last = inorder_page_back(p, par->last);
        if (cp < last)
        {
            int start = 1;
            for (int k = par->first; k != 0; k = entry(p, k)->next)
            {
                if (!entry(p, k)->inorder)
                    continue;
                int pg = pdf_find_page_by_id(p, start, entry(p, k)->pageid);
                if (pg == -1)
                    break;
                start = pg;
                if (pg > cp)
                {
                    pl.before = k;
                    break;
                }
            }
        }
        return pl;
    }
    if (index == -1)
    {
        int prev = inorder_page_back(p, par->last);
        pl.inorder = prev == -1 || prev <= cp;
        return pl;
    }
    int k = par->first;
    for (int s = 0; s < index; ++s)
    {
        if (k == par->last)
        {
            pdc_error(pdc, 1410, "index", pdc_errprintf(pdc, "%d", index), nullptr, nullptr);
            return pl;
        }
        k = entry(p, k)->next;
    }
    pl.before = k;
    int prev = inorder_page_back(p, entry(p, k)->prev);
    int next = inorder_page_fwd(p, k);
    pl.inorder = (prev == -1 || prev <= cp) && (next == -1 || next >= cp);
    return pl;
}

// Room for one more entry; the root is set up with the first bookmark. Raises 1000.
void reserve_entry(PDF *p)
{
    pdf_doc_state *ds = pdf_doc_state_of(p);
    pdc_core *pdc = p->pdc;
    if (ds->outlines_number == 0 && ds->outlines == nullptr)
    {
        ds->outlines = static_cast<pdf_outline *>(pdc_calloc(
            pdc, pdc_mul_size(pdc, outline_first_capacity, sizeof(pdf_outline), "pdf_insert_bookmark"),
            "pdf_insert_bookmark"));
        ds->outlines_capacity = outline_first_capacity;
        pdf_outline *root = entry(p, 0);
        root->objid = pdc_alloc_id(p->out);
        root->open = 1;
        root->seid = -1;
        root->pageid = -1;
        pdf_set_openmode_bookmarks(p);
    }
    else if (ds->outlines_number + 1 >= ds->outlines_capacity)
    {
        if (ds->outlines_capacity > INT_MAX / 2)
        {
            pdc_error(pdc, 1000, "pdf_insert_bookmark", nullptr, nullptr, nullptr);
            return;
        }
        int cap = ds->outlines_capacity * 2;
        ds->outlines = static_cast<pdf_outline *>(pdc_realloc(
            pdc, ds->outlines, pdc_mul_size(pdc, (size_t)cap, sizeof(pdf_outline), "pdf_insert_bookmark"),
            "pdf_insert_bookmark"));
        memset(ds->outlines + ds->outlines_capacity, 0,
               (size_t)(cap - ds->outlines_capacity) * sizeof(pdf_outline));
        ds->outlines_capacity = cap;
    }
}

void init_template(pdf_outline *t)
{
    memset(t, 0, sizeof *t);
    t->objid = -1;
    t->seid = -1;
    t->pageid = -1;
}

// The current page number, 0 outside a page.
int current_page(PDF *p)
{
    return pdf_get_state(p) == pdf_state_page ? pdf_current_page_number(p) : 0;
}

// Checks a parent handle: 0 (top level) to the number of bookmarks. Raises 1118.
void check_parent(PDF *p, int parent)
{
    pdf_doc_state *ds = pdf_doc_state_of(p);
    if (parent < 0 || parent > ds->outlines_number)
        pdc_error(p->pdc, 1118, "bookmark", pdc_errprintf(p->pdc, "%d", parent), nullptr, nullptr);
}
} // namespace

// The destination `make` returns (it may raise) while the title is held: the title is
// freed when it raises.
template <typename F> static pdf_dest *dest_holding_title(PDF *p, char *title, F make)
{
    pdc_core *pdc = p->pdc;
    char *volatile held = title;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_dest *d = make();
        pdc_exit_try(pdc);
        return d;
    }
    pdc_catch_intern(pdc);
    pdc_free(pdc, held);
    pdc_rethrow(pdc);
    return nullptr;
}

// Appends the template with its title (taken over, also on failure) and links it at
// `index` (-2 by page order). Returns the new handle. Raises 1000, 1410.
static int insert_bookmark(PDF *p, char *text, pdf_outline *tmpl, int index)
{
    pdf_doc_state *ds = pdf_doc_state_of(p);
    pdc_core *pdc = p->pdc;
    char *volatile title = text;
    pdf_dest *volatile dest = tmpl->dest;
    tmpl->dest = nullptr;
    char *volatile action = nullptr;
    int cp = current_page(p);
    int handle = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (tmpl->action != nullptr)
            action = pdc_strdup(pdc, tmpl->action);
        // everything that can fail comes before the entry is linked
        if (ds->outlines == nullptr && index > 0)
            pdc_error(pdc, 1410, "index", pdc_errprintf(pdc, "%d", index), nullptr, nullptr);
        reserve_entry(p);
        placement pl = find_place(p, tmpl->parent, index, cp);
        int pageid = pdf_get_page_id(p, cp != 0 ? cp : 1);
        int objid = pdc_alloc_id(p->out);
        if (dest == nullptr && action == nullptr)
            dest = pdf_init_destination(p);
        if (dest != nullptr && dest->type == pdf_dest_nameddest && (dest->name == nullptr || *dest->name == 0))
        {
            pdf_cleanup_destination(p, dest);
            dest = nullptr;
        }
        if (dest != nullptr && dest->type != pdf_dest_nameddest && dest->type != pdf_dest_file)
        {
            if (dest->page == 0)
                dest->page = cp != 0 ? cp : 1;
            if (dest->pageid == -1 && cp != 0)
                dest->pageid = pdf_get_page_id(p, dest->page);
        }
        pdc_exit_try(pdc);

        handle = ++ds->outlines_number;
        pdf_outline *e = entry(p, handle);
        *e = *tmpl;
        e->objid = objid;
        e->text = title;
        e->dest = dest;
        e->action = action;
        e->pageid = pageid;
        e->inorder = pl.inorder;
        pdf_outline *par = entry(p, e->parent);
        if (pl.before == 0)
        {
            e->prev = par->last;
            if (par->last != 0)
                entry(p, par->last)->next = handle;
            else
                par->first = handle;
            par->last = handle;
        }
        else
        {
            pdf_outline *b = entry(p, pl.before);
            e->next = pl.before;
            e->prev = b->prev;
            if (b->prev != 0)
                entry(p, b->prev)->next = handle;
            else
                par->first = handle;
            b->prev = handle;
        }
        for (int k = e->parent;; k = entry(p, k)->parent)
        {
            entry(p, k)->count++;
            if (k == 0 || !entry(p, k)->open)
                break;
        }
        return handle;
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, title);
        pdc_free(pdc, action);
        pdf_cleanup_destination(p, dest);
        pdc_rethrow(pdc);
    }
    return 0;
}

// The title colour of the "textcolor" option: none, gray or rgb, kept as RGB (a gray level
// on all three). Raises the colour option errors.
static void parse_textcolor(PDF *p, pdc_option_result *r, double *rgb)
{
    char **values = nullptr;
    int n = pdc_get_optvalues("textcolor", r, nullptr, &values);
    if (n == 0)
        return;
    pdf_doc_colors_service(p)->textcolor(p, values, n, rgb);
}

int pdf__create_bookmark(PDF *p, const char *text, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    len = pdc_check_text_length(pdc, &text, len, 65535);
    if (len == 0)
    {
        pdc_error(pdc, 1100, "text", nullptr, nullptr, nullptr);
        return 0;
    }
    pdf_outline tmpl;
    init_template(&tmpl);
    int index = -2;
    pdc_option_result *r = nullptr;
    if (optlist != nullptr && *optlist != 0)
    {
        r = pdc_parse_optionlist(pdc, optlist, create_bookmark_options, pdc_true);
        parse_textcolor(p, r, tmpl.textcolor);
        pdc_get_optvalues("fontstyle", r, &tmpl.fontstyle, nullptr);
        if (pdc_get_optvalues("parent", r, &tmpl.parent, nullptr))
            check_parent(p, tmpl.parent);
        pdc_get_optvalues("index", r, &index, nullptr);
        pdc_bool open = pdc_false;
        if (pdc_get_optvalues("open", r, &open, nullptr))
            tmpl.open = open;
    }
    int outlen = 0;
    char *title = pdf_nav_convert_text(p, text, len, r, &outlen);
    if (title == nullptr)
        return 0;
    // the destination is parsed last, so that nothing else can fail while it is held
    char **destopt = nullptr;
    if (r != nullptr && pdc_get_optvalues("destination", r, nullptr, &destopt))
        tmpl.dest = dest_holding_title(p, title, [&] {
            return pdf_parse_destination_optlist(p, destopt[0], 0, pdf_bookmark);
        });
    else if (r != nullptr)
        tmpl.dest = dest_holding_title(p, title, [&] { return pdf_get_destname_opt(p, r); });
    char **action = nullptr;
    if (r != nullptr && pdc_get_optvalues("action", r, nullptr, &action))
    {
        // the actions replace a destination
        if (tmpl.dest != nullptr)
        {
            pdc_warning(pdc, 1436, destopt != nullptr ? "destination" : "destname", "action",
                        nullptr, nullptr);
            pdf_cleanup_destination(p, tmpl.dest);
            tmpl.dest = nullptr;
        }
        tmpl.action = pdc_strdup_tmp(pdc, action[0]);
        dest_holding_title(p, title, [&] {
            pdf_doc_interactive_service(p)->parse_events(p, pdf_event_bookmark, nullptr,
                                                         tmpl.action);
            return static_cast<pdf_dest *>(nullptr);
        });
    }
    int handle = insert_bookmark(p, title, &tmpl, index);
    int item = 0;
    if (handle != 0 && r != nullptr && pdc_get_optvalues("item", r, &item, nullptr))
    {
        // the entry stands already: a bad item leaves it without structure element
        int seid = pdf_doc_tagging_service(p)->item_objid(p, item);
        if (seid == -1)
        {
            pdc_error(p->pdc, PDF_E_TAG_INVALID_STRUCTURE_ELEMENT,
                      pdc_errprintf(p->pdc, "%d", item), nullptr, nullptr, nullptr);
            return 0;
        }
        pdf_set_bookmark_item(p, handle, seid);
    }
    return handle;
}

static pdf_dest *legacy_template(PDF *p)
{
    if (p->document == nullptr)
        return nullptr;
    return static_cast<pdf_dest *>(*pdf_doc_module_state(p, pdf_mod_outlines));
}

int pdf__add_bookmark(PDF *p, const char *text, int len, int parent, int open)
{
    pdc_core *pdc = p->pdc;
    len = pdc_check_text_length(pdc, &text, len, 65535);
    if (len == 0)
    {
        pdc_error(pdc, 1100, "text", nullptr, nullptr, nullptr);
        return 0;
    }
    if (parent != 0)
        check_parent(p, parent);
    pdf_outline tmpl;
    init_template(&tmpl);
    tmpl.parent = parent;
    tmpl.open = open != 0;
    const pdf_dest *bd = legacy_template(p);
    if (bd != nullptr)
    {
        memcpy(tmpl.textcolor, bd->color, sizeof tmpl.textcolor);
        tmpl.fontstyle = bd->fontstyle;
    }
    int outlen = 0;
    char *title = pdf_nav_convert_text(p, text, len, nullptr, &outlen);
    if (title == nullptr)
        return 0;
    if (bd != nullptr)
        tmpl.dest = dest_holding_title(p, title, [&] { return pdf_copy_destination(p, bd); });
    return insert_bookmark(p, title, &tmpl, -1);
}

void pdf_set_bookmarkdest(PDF *p, const char *optlist)
{
    pdf_dest *dest = pdf_parse_destination_optlist(p, optlist, 0, pdf_bookmark);
    void **slot = pdf_doc_module_state(p, pdf_mod_outlines);
    pdf_cleanup_destination(p, static_cast<pdf_dest *>(*slot));
    *slot = dest;
}

void pdf_set_bookmark_item(PDF *p, int bookmark, int seid)
{
    if (bookmark == 0)
        return;
    check_parent(p, bookmark);
    entry(p, bookmark)->seid = seid;
}

// ---- writing ---------------------------------------------------------------------------------

// A file destination is a launch action: a /Dest array needs a page and a view.
static void put_target(PDF *p, pdf_outline *e, const int *ids)
{
    pdc_output *out = p->out;
    pdf_dest *d = e->dest;
    if (d == nullptr)
    {
        if (e->action != nullptr)
            pdf_doc_interactive_service(p)->write_action_entries(p, pdf_event_bookmark, ids);
        return;
    }
    if (d->type == pdf_dest_file)
    {
        pdc_puts(out, "/A<</S/Launch/F");
        pdc_put_pdffilename(out, d->filename, strlen(d->filename));
        pdc_puts(out, ">>");
        return;
    }
    // a bookmark to a page never made stays, without a target
    if (pdf_dest_page_missing(p, d))
        return;
    pdc_puts(out, "/Dest");
    pdf_write_destination(p, d);
}

static void write_entry(PDF *p, int i)
{
    static const int style_flags[] = {0, 2, 1, 3}; // Normal, Bold, Italic, BoldItalic
    pdc_output *out = p->out;
    pdf_outline *e = entry(p, i);
    int ids[PDF_MAX_EVENTS];
    if (e->dest == nullptr && e->action != nullptr)
        pdf_doc_interactive_service(p)->parse_events(p, pdf_event_bookmark, ids, e->action);
    pdc_begin_obj(out, e->objid);
    pdc_puts(out, "<<");
    pdc_objref(out, "/Parent", entry(p, e->parent)->objid);
    if (e->seid != -1)
        pdc_objref(out, "/SE", e->seid);
    put_target(p, e, ids);
    pdc_puts(out, "/Title");
    pdf_nav_put_text(p, e->text);
    if (e->prev != 0)
        pdc_objref(out, "/Prev", entry(p, e->prev)->objid);
    if (e->next != 0)
        pdc_objref(out, "/Next", entry(p, e->next)->objid);
    if (e->first != 0)
    {
        pdc_objref(out, "/First", entry(p, e->first)->objid);
        pdc_objref(out, "/Last", entry(p, e->last)->objid);
    }
    if (e->count != 0)
        pdc_printf(out, "/Count %d", e->open ? e->count : -e->count);
    if (e->textcolor[0] != 0 || e->textcolor[1] != 0 || e->textcolor[2] != 0)
        pdc_printf(out, "/C[%f %f %f]", e->textcolor[0], e->textcolor[1], e->textcolor[2]);
    if (e->fontstyle > 0 && e->fontstyle < 4)
        pdc_printf(out, "/F %d", style_flags[e->fontstyle]);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}

void pdf_write_outlines(PDF *p)
{
    pdf_doc_state *ds = pdf_doc_state_of(p);
    if (ds->outlines_number == 0)
        return;
    pdc_output *out = p->out;
    pdf_outline *root = entry(p, 0);
    pdc_begin_obj(out, root->objid);
    pdc_puts(out, "<<");
    if (root->count != 0)
        pdc_printf(out, "/Count %d", root->count);
    pdc_objref(out, "/First", entry(p, root->first)->objid);
    pdc_objref(out, "/Last", entry(p, root->last)->objid);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    for (int i = 1; i <= ds->outlines_number; ++i)
    {
        // large outlines do not pile up in the output buffer
        if (i % 1000 == 0)
            pdc_flush_stream(out);
        write_entry(p, i);
    }
}

void pdf_outlines_catalog(PDF *p)
{
    pdf_doc_state *ds = pdf_doc_state_of(p);
    if (ds->outlines_number == 0)
        return;
    pdc_objref(p->out, "/Outlines", entry(p, 0)->objid);
}

void pdf_cleanup_outlines(PDF *p)
{
    pdf_doc_state *ds = p->doc_state;
    if (ds != nullptr)
    {
        if (ds->outlines != nullptr)
        {
            for (int i = 1; i <= ds->outlines_number; ++i)
            {
                pdf_outline *e = &ds->outlines[i];
                pdc_free(p->pdc, e->text);
                pdc_free(p->pdc, e->action);
                pdf_cleanup_destination(p, e->dest);
            }
            pdc_free(p->pdc, ds->outlines);
        }
        ds->outlines = nullptr;
        ds->outlines_capacity = 0;
        ds->outlines_number = 0;
    }
    if (p->document != nullptr)
    {
        void **slot = pdf_doc_module_state(p, pdf_mod_outlines);
        pdf_cleanup_destination(p, static_cast<pdf_dest *>(*slot));
        *slot = nullptr;
    }
}
