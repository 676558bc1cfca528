// Destinations: option parsing by role, the destination array writer, named destinations
// and the document's open destination.
#include "document/pdf_dest.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_doc_priv.h"
#include "document/pdf_nametree.h"
#include "document/pdf_navtext.h"
#include "output/pdc_output.h"

// Serves two directions: parsing the "type" option, and turning a type back into its keyword for
// the messages of no_effect and check_destination.
constexpr pdc_keyword_entry pdf_type_keylist[] = {
    {"fixed", pdf_dest_fixed},
    {"fitwindow", pdf_dest_fitwindow},
    {"fitwidth", pdf_dest_fitwidth},
    {"fitheight", pdf_dest_fitheight},
    {"fitrect", pdf_dest_fitrect},
    {"fitvisible", pdf_dest_fitvisible},
    {"fitvisiblewidth", pdf_dest_fitvisiblewidth},
    {"fitvisibleheight", pdf_dest_fitvisibleheight},
    {"nameddest", pdf_dest_nameddest},
    {"file", pdf_dest_file},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdf_type_keylist) && pdc_keytable_ok(pdf_fontstyle_pdfkeylist));

namespace
{
// One table for every role: which options and types a link, bookmark or named destination may
// really use is decided later, in read_destination and check_destination. pdf__add_nameddest also
// parses its list with this table before converting the name.
constexpr pdc_option_def destination_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_hypertextformat_keylist, 0},
    {"fitbbox", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitheight", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitpage", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitwidth", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"retain", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_type_keylist, 0},
    {"name", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"page", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127, nullptr, 0},
    {"zoom", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, 10000, nullptr, 0},
    {"left", pdc_scalarlist, 0, 1, 1, 0.0, 32767, nullptr, 0},
    {"right", pdc_scalarlist, 0, 1, 1, 0.0, 32767, nullptr, 0},
    {"bottom", pdc_scalarlist, PDC_OPTF_NEEDEDAFTERPREV, 1, 1, 0.0, 32767, nullptr, 0},
    {"top", pdc_scalarlist, 0, 1, 1, 0.0, 32767, nullptr, 0},
    {"color", pdc_scalarlist, 0, 1, 3, 0.0, 1.0, nullptr, 0},
    {"fontstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fontstyle_pdfkeylist, 0},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(destination_options));

// Types for which an option has no effect, as bits of pdf_desttype.
constexpr int bit(int type)
{
    // The type is used as a shift count, so each pdf_desttype value has to stay below the number
    // of value bits of an int.
    return 1 << type;
}
// Must agree with pdf_write_destination: the types missing here (fixed, fitheight, fitrect,
// fitvisibleheight) are the ones whose view is written with `left`.
constexpr int no_left = bit(pdf_dest_fitwindow) | bit(pdf_dest_fitwidth) | bit(pdf_dest_fitvisible) |
                        bit(pdf_dest_fitvisiblewidth) | bit(pdf_dest_nameddest) | bit(pdf_dest_file);
// The counterpart for `top`, which is written for fixed, fitwidth, fitrect and fitvisiblewidth.
constexpr int no_top = bit(pdf_dest_fitwindow) | bit(pdf_dest_fitheight) | bit(pdf_dest_fitvisible) |
                       bit(pdf_dest_fitvisibleheight) | bit(pdf_dest_nameddest) | bit(pdf_dest_file);

char *dup_text(pdc_core *pdc, const char *s)
{
    return s != nullptr ? pdc_strdup(pdc, s) : nullptr;
}

// Only logs, so an option that does not fit the type never makes the call fail.
void no_effect(PDF *p, const char *option, int type)
{
    pdc_logg_warning(p->pdc, PDF_E_HYPER_OPTION_DESTINATION_TYPE, option,
                     pdc_get_keyword(type, pdf_type_keylist), nullptr, nullptr);
}

// Reads a scalar option into *value; warns when the type ignores it.
void read_coord(PDF *p, pdc_option_result *r, const char *option, double *value, int type,
                int ignoring)
{
    // The value is stored even when the type ignores it. With type fitwidth and left 50, d->left
    // becomes 50 and a warning is logged, but the writer emits only `top` for /FitH.
    if (pdc_get_optvalues(option, r, value, nullptr) && (ignoring & bit(type)))
        no_effect(p, option, type);
}
} // namespace

// -1 means "not set" for the coordinates, the zoom and the page id; apply_defaults and the writer
// test for exactly that value. The zeroed rest gives page 0, no remote page and null strings, so
// the result can go to pdf_cleanup_destination at any time.
pdf_dest *pdf_init_destination(PDF *p)
{
    pdf_dest *d = static_cast<pdf_dest *>(pdc_calloc(p->pdc, sizeof(pdf_dest), "pdf_init_destination"));
    d->type = pdf_dest_fitwindow;
    d->pageid = -1;
    d->zoom = -1;
    d->left = d->right = d->bottom = d->top = -1;
    return d;
}

pdf_dest *pdf_copy_destination(PDF *p, const pdf_dest *dest)
{
    pdc_core *pdc = p->pdc;
    pdf_dest *volatile copy = pdf_init_destination(p);
    *copy = *dest;
    // The struct assignment has just copied the source's string pointers. They are cleared before
    // anything can raise, otherwise the cleanup below would free strings that still belong to
    // `dest`.
    copy->name = nullptr;
    copy->filename = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        copy->name = dup_text(pdc, dest->name);
        copy->filename = dup_text(pdc, dest->filename);
    }
    // The success path runs through this test as well; the branch is taken only after a raise, and
    // frees whichever string was already duplicated.
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_destination(p, copy);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return copy;
}

// Accepts null, so callers can pass an empty slot or a destination that was never created. The
// struct itself is freed too, so a caller that keeps the pointer has to reset it.
void pdf_cleanup_destination(PDF *p, pdf_dest *dest)
{
    if (dest == nullptr)
        return;
    pdc_free(p->pdc, dest->name);
    pdc_free(p->pdc, dest->filename);
    pdc_free(p->pdc, dest);
}

// Fills `d` from the parse result (steps that may raise; the caller frees `d` then).
static void read_destination(PDF *p, pdf_dest *d, pdc_option_result *r, int role)
{
    pdc_core *pdc = p->pdc;
    static const struct
    {
        const char *option;
        int type;
    } legacy[] = {{"fitbbox", pdf_dest_fitvisible}, {"fitheight", pdf_dest_fitheight},
                  {"fitpage", pdf_dest_fitwindow},   {"fitwidth", pdf_dest_fitwidth},
                  {"retain", pdf_dest_fixed}};
    pdc_bool flag = pdc_false;
    // When several of these flags are true, the last one in table order wins, whatever their order
    // in the option list: fitbbox and retain together give the fixed type. A false flag changes
    // nothing.
    for (const auto &l : legacy)
        if (pdc_get_optvalues(l.option, r, &flag, nullptr) && flag)
            d->type = l.type;
    // Read after the flags, so an explicit type overrides them. The type is final from here on,
    // and the checks below rely on it.
    pdc_get_optvalues("type", r, &d->type, nullptr);
    int type = d->type;

    // The returned text is owned here: it either moves into `d`, which frees it later, or is freed
    // at once when the type has no use for a name.
    char *name = pdf_nav_get_opt_text(p, "name", r);
    if (name != nullptr)
    {
        if (type == pdf_dest_nameddest)
            d->name = name;
        else
        {
            pdc_free(pdc, name);
            no_effect(p, "name", type);
        }
    }

    if (pdc_get_optvalues("page", r, &d->page, nullptr) && type == pdf_dest_file)
        no_effect(p, "page", type);
    char **group = nullptr;
    // Has to follow "page": the number read there, or the caller's default page, goes in together
    // with the group name and is replaced by the result.
    if (pdc_get_optvalues("group", r, nullptr, &group))
        d->page = pdf_get_group_pagenumber(p, d->page, group[0]);

    if (pdc_get_optvalues("zoom", r, &d->zoom, nullptr))
    {
        if (type != pdf_dest_fixed)
            no_effect(p, "zoom", type);
    }
    read_coord(p, r, "left", &d->left, type, no_left);
    // The inverted mask covers every type but fitrect, the only one whose view has a right and a
    // bottom edge.
    read_coord(p, r, "right", &d->right, type, ~bit(pdf_dest_fitrect));
    read_coord(p, r, "bottom", &d->bottom, type, ~bit(pdf_dest_fitrect));
    read_coord(p, r, "top", &d->top, type, no_top);

    // Colour and font style do not belong to the destination array. They are kept for
    // pdf__add_bookmark, which copies them from the stored template into each new entry; for other
    // roles they are only logged.
    int n = pdc_get_optvalues("color", r, d->color, nullptr);
    if (n > 0 && role != pdf_bookmark)
        pdc_logg_warning(pdc, PDF_E_HYPER_OPTION_HYPERTEXT_FUNCTION, "color", nullptr, nullptr, nullptr);
    if (pdc_get_optvalues("fontstyle", r, &d->fontstyle, nullptr) && role != pdf_bookmark)
        pdc_logg_warning(pdc, PDF_E_HYPER_OPTION_HYPERTEXT_FUNCTION, "fontstyle", nullptr, nullptr,
                         nullptr);

    char **filename = nullptr;
    if (pdc_get_optvalues("filename", r, nullptr, &filename))
    {
        // `d` needs its own copy, because pdf_cleanup_destination frees the file name.
        if (type == pdf_dest_file)
            d->filename = pdc_strdup(pdc, filename[0]);
        else
            no_effect(p, "filename", type);
    }
}

// The defaults of the types with a rectangle or a single coordinate.
static void apply_defaults(pdf_dest *d)
{
    // Runs after the options are read, so only values still at -1 are filled in. A fitrect with
    // left 50 and top 700 gets bottom 0 and right 1000, and is written as 50, 0, 1000, 700.
    switch (d->type)
    {
    case pdf_dest_fitwidth:
        if (d->top == -1)
            d->top = 10000;
        break;
    case pdf_dest_fitheight:
    case pdf_dest_fitrect:
    case pdf_dest_fitvisiblewidth:
    case pdf_dest_fitvisibleheight:
        if (d->left == -1)
            d->left = 0;
        if (d->bottom == -1)
            d->bottom = 0;
        if (d->right == -1)
            d->right = 1000;
        if (d->top == -1)
            d->top = 1000;
        break;
    // The fixed type stays at -1 on purpose: the writer turns an unset coordinate or zoom into
    // null.
    default:
        break;
    }
}

// The checks by type and page, and the page lookup (may raise; the caller frees `d`).
static void check_destination(PDF *p, pdf_dest *d, int role)
{
    pdc_core *pdc = p->pdc;
    const char *typename_ = pdc_get_keyword(d->type, pdf_type_keylist);
    if (d->type == pdf_dest_nameddest)
    {
        // A named destination may not be defined by another name; it has to lead to a page.
        if (role == pdf_nameddest)
            pdc_error(pdc, 1414, "type", typename_, nullptr, nullptr);
        if (d->name == nullptr)
            pdc_error(pdc, 1428, "name", nullptr, nullptr, nullptr);
    }
    if (d->type == pdf_dest_file)
    {
        // Only the bookmark writer can handle a file, as a launch action instead of a destination
        // array.
        if (role != pdf_bookmark)
            pdc_error(pdc, 1414, "type", typename_, nullptr, nullptr);
        if (d->filename == nullptr)
            pdc_error(pdc, 1428, "filename", nullptr, nullptr, nullptr);
    }
    // Page 0 stands for the current page in these two roles. Outside a page it stays 0, so a named
    // destination without a page number then fails the range check below with 1118.
    if ((role == pdf_locallink || role == pdf_nameddest) && d->page == 0)
        d->page = pdf_get_state(p) == pdf_state_page ? pdf_current_page_number(p) : 0;
    // A bookmark may keep page 0, because insert_bookmark later puts in the current page, or 1
    // outside a page. The test on `role` compares enum values, so reordering the roles changes
    // which of them are checked.
    int least = role == pdf_bookmark ? 0 : 1;
    if (role <= pdf_nameddest && d->page < least)
        pdc_error(pdc, 1118, "page", pdc_errprintf(pdc, "%d", d->page), nullptr, nullptr);
    // A remote page lies in another document and has no object here, so just its number is kept.
    // For an open action the page id stays -1 and is looked up when the catalog is written; other
    // roles bind to the page id now.
    if (role == pdf_remotelink)
        d->remotepage = d->page;
    else if (role != pdf_openaction && d->page != 0 && d->type != pdf_dest_nameddest &&
             d->type != pdf_dest_file)
        d->pageid = pdf_get_page_id(p, d->page);
}

pdf_dest *pdf_parse_destination_optlist(PDF *p, const char *optlist, int page, int role)
{
    pdc_core *pdc = p->pdc;
    pdf_dest *volatile d = pdf_init_destination(p);
    d->page = page;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Without options the result is a fitwindow destination on `page`, still subject to the
        // checks below.
        if (optlist != nullptr && *optlist != 0)
        {
            pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, destination_options, pdc_true);
            read_destination(p, d, r, role);
        }
        apply_defaults(d);
        check_destination(p, d, role);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_destination(p, d);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return d;
}

pdf_dest *pdf_get_destname_opt(PDF *p, pdc_option_result *r)
{
    char *name = pdf_nav_get_opt_text(p, "destname", r);
    if (name == nullptr)
        return nullptr;
    pdf_dest *d = nullptr;
    // Guards the name while the struct is allocated. The success path leaves with pdc_exit_try
    // because, unlike in the functions above, it does not pass through pdc_catch_intern.
    if (setjmp(pdc_jbuf(p->pdc, 0)) == 0)
    {
        d = pdf_init_destination(p);
        pdc_exit_try(p->pdc);
    }
    else
    {
        pdc_catch_intern(p->pdc);
        pdc_free(p->pdc, name);
        pdc_rethrow(p->pdc);
        return nullptr;
    }
    d->type = pdf_dest_nameddest;
    d->name = name;
    return d;
}

bool pdf_dest_page_missing(PDF *p, const pdf_dest *dest)
{
    // These destinations do not refer to a page object of this document, so there is nothing to
    // look for.
    if (dest->type == pdf_dest_nameddest || dest->type == pdf_dest_file || dest->remotepage != 0)
        return false;
    // A known page id is asked for directly; otherwise the number decides: page 7 in a document
    // whose last page is 5 is missing.
    bool missing = dest->pageid != -1 ? pdf_page_id_unmade(p, dest->pageid)
                                      : dest->page > pdf_last_page_number(p);
    if (missing)
        pdc_warning(p->pdc, PDF_E_DOC_PAGE_NUMBER_NOT_EXIST, pdc_errprintf(p->pdc, "%d", dest->page),
                    nullptr, nullptr, nullptr);
    return missing;
}

// Not read-only: a page id found here is stored in `dest`.
void pdf_write_destination(PDF *p, pdf_dest *dest)
{
    pdc_output *out = p->out;
    // A name is written as a bare string without an array, which is why pdf_opendest_catalog has
    // to wrap it in an action.
    if (dest->type == pdf_dest_nameddest)
    {
        pdf_nav_put_text(p, dest->name != nullptr ? dest->name : "");
        return;
    }
    pdc_puts(out, "[");
    // Remote pages are numbered from 0 in the PDF file, so page 3 is written as 2.
    if (dest->remotepage != 0)
        pdc_printf(out, "%d", dest->remotepage - 1);
    else
    {
        // looked up at the end of the document: a page never made is a null page, which
        // the callers that can leave the destination out ask about first
        if (dest->pageid == -1 && dest->page <= pdf_last_page_number(p))
            dest->pageid = pdf_get_page_id(p, dest->page);
        if (dest->pageid == -1)
            pdc_puts(out, "null");
        else
            pdc_printf(out, " %d 0 R", dest->pageid);
    }
    switch (dest->type)
    {
    // The order is left, top, zoom. In PDF a null here tells the viewer to keep its current value.
    case pdf_dest_fixed:
        pdc_puts(out, "/XYZ ");
        if (dest->left != -1)
            pdc_printf(out, "%f ", dest->left);
        else
            pdc_puts(out, "null ");
        if (dest->top != -1)
            pdc_printf(out, "%f ", dest->top);
        else
            pdc_puts(out, "null ");
        if (dest->zoom != -1)
            pdc_printf(out, "%f", dest->zoom);
        else
            pdc_puts(out, "null");
        break;
    case pdf_dest_fitwindow:
        pdc_puts(out, "/Fit");
        break;
    case pdf_dest_fitwidth:
        pdc_printf(out, "/FitH %f", dest->top);
        break;
    case pdf_dest_fitheight:
        pdc_printf(out, "/FitV %f", dest->left);
        break;
    case pdf_dest_fitrect:
        // PDF expects left, bottom, right, top in this order.
        pdc_printf(out, "/FitR %f %f %f %f", dest->left, dest->bottom, dest->right, dest->top);
        break;
    case pdf_dest_fitvisible:
        pdc_puts(out, "/FitB");
        break;
    case pdf_dest_fitvisiblewidth:
        pdc_printf(out, "/FitBH %f", dest->top);
        break;
    case pdf_dest_fitvisibleheight:
        pdc_printf(out, "/FitBV %f", dest->left);
        break;
    default:
        break;
    }
    pdc_puts(out, "]");
}

// ---- named destinations ---------------------------------------------------------------------

void pdf__add_nameddest(PDF *p, const char *name, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    len = pdc_check_text_length(pdc, &name, len, 65535);
    if (len == 0)
    {
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
        return;
    }
    pdc_option_result *r = nullptr;
    // This first parse only supplies the text options for converting the name;
    // pdf_parse_destination_optlist parses the same list again for the destination itself.
    if (optlist != nullptr && *optlist != 0)
        r = pdc_parse_optionlist(pdc, optlist, destination_options, pdc_true);
    int outlen = 0;
    char *text = pdf_nav_convert_text(p, name, len, r, &outlen);
    pdc_cleanup_optionlist(pdc, r);
    if (text == nullptr || outlen == 0)
    {
        // Freed before the error is reported, since a raise does not come back to this function.
        pdc_free(pdc, text);
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
        return;
    }
    char *volatile held = text;
    // Assigned between setjmp and a possible longjmp, so it must be volatile: otherwise its value
    // in the handler would be indeterminate.
    pdf_dest *volatile dest = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        dest = pdf_parse_destination_optlist(p, optlist, 0, pdf_nameddest);
        // a page's content stream is open: the object goes between two of its sections
        bool in_page = pdf_get_state(p) == pdf_state_page;
        if (in_page)
            pdf_end_contents_section(p);
        pdc_output *out = p->out;
        // Id 0 asks for a new object; the id returned is what the name tree entry refers to.
        int id = pdc_begin_obj(out, 0);
        pdc_puts(out, "<</D");
        pdf_write_destination(p, dest);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
        if (in_page)
            pdf_begin_contents_section(p);
        // Entered last, so a raise in the steps above leaves no name that points to an unfinished
        // object.
        pdf_insert_name(p, held, (size_t)outlen, pdf_names_destination, id, 0);
    }
    if (pdc_catch_intern(pdc))
    {
        // Still null if parsing raised, which the cleanup accepts.
        pdf_cleanup_destination(p, dest);
        pdc_free(pdc, held);
        pdc_rethrow(pdc);
        return;
    }
    pdf_cleanup_destination(p, dest);
    pdc_free(pdc, text);
}

// ---- the open destination ------------------------------------------------------------------

void pdf_set_open_destination(PDF *p, pdf_dest *dest)
{
    // The slot takes over `dest` and frees its predecessor first, so the destination already
    // stored must not be passed in again. Null just empties the slot.
    void **slot = pdf_doc_module_state(p, pdf_mod_opendest);
    pdf_cleanup_destination(p, static_cast<pdf_dest *>(*slot));
    *slot = dest;
}

void pdf_opendest_catalog(PDF *p)
{
    pdf_dest *dest = static_cast<pdf_dest *>(*pdf_doc_module_state(p, pdf_mod_opendest));
    // If the page was never made, the whole entry is left out and the document opens without a
    // destination.
    if (dest == nullptr || pdf_dest_page_missing(p, dest))
        return;
    pdc_puts(p->out, "/OpenAction");
    // an open action is an array or an action: a name goes into a GoTo action
    bool named = dest->type == pdf_dest_nameddest;
    if (named)
        pdc_puts(p->out, "<</S/GoTo/D");
    pdf_write_destination(p, dest);
    if (named)
        pdc_puts(p->out, ">>");
}

void pdf_cleanup_opendest(PDF *p)
{
    // The slot is reached through the document, so without one there is nothing to free. Resetting
    // it afterwards makes a second call harmless.
    if (p->document == nullptr)
        return;
    void **slot = pdf_doc_module_state(p, pdf_mod_opendest);
    pdf_cleanup_destination(p, static_cast<pdf_dest *>(*slot));
    *slot = nullptr;
}
