// The legacy link, note and border calls, the launch-link parameters, and the link options
// of text lines: each builds its action and annotation on the current model.
#include "interactive/pdf_annot.h"

#include <string.h>

#include "api/pdf_hypertext.h"
#include "api/pdf_params.h"
#include "document/pdf_dest.h"
#include "document/pdf_document.h"
#include "attach/pdf_attach.h"
#include "options/pdc_optlist.h"

namespace
{
// Code 2 is the one pdf__attach_file starts from and compares with at its end, so the order of
// this table and that number have to change together.
constexpr pdc_keyword_entry attach_icons[] = {
    {"Graph", 0}, {"Paperclip", 1}, {"PushPin", 2}, {"Tag", 3}, {nullptr, 0}};
// Code 5 plays the same part for pdf__add_note.
constexpr pdc_keyword_entry note_icons[] = {
    {"Comment", 0}, {"Help", 1}, {"Key", 2}, {"Insert", 3}, {"NewParagraph", 4}, {"Note", 5},
    {"Paragraph", 6}, {nullptr, 0}};

// An option list the library builds from client texts: each value goes in with its byte
// length, so no text can close its braces or add options.
using optbuf = pdf_tmptext;

void ob_put(optbuf *b, const char *text, size_t n)
{
    pdf_tmptext_put(b, text, n);
}

// The marker byte has to be the first thing in the buffer, so start each list here and not from an
// empty optbuf.
optbuf ob_new(pdc_core *pdc)
{
    optbuf b = {pdc, nullptr, 0, 0};
    ob_put(&b, "\x01", 1); // counted in bytes
    return b;
}

// Appends one option and a separating space. The first pdc_optlist_counted call has no buffer and
// only yields the length n; the second one writes into a block of that size. The block is one byte
// larger than n, but only n bytes go into the list. `prefix` may be null; `len` counts the text
// without it.
void ob_text(optbuf *b, const char *name, const char *prefix, const char *text)
{
    pdc_core *pdc = b->pdc;
    size_t namelen = strlen(name), len = strlen(text);
    size_t n = pdc_optlist_counted(nullptr, name, namelen, prefix, text, len);
    char *value = static_cast<char *>(
        pdc_malloc_tmp(pdc, pdc_add_size(pdc, n, 1, "ob_text"), "ob_text", nullptr, nullptr));
    pdc_optlist_counted(value, name, namelen, prefix, text, len);
    ob_put(b, value, n);
    pdc_free_tmp(pdc, value);
    ob_put(b, " ", 1);
}

// The text is taken as option list syntax, braces and spaces included. Use it for fixed text or
// for a complete option list; a single client value belongs in ob_text.
void ob_raw(optbuf *b, const char *text)
{
    ob_put(b, text, strlen(text));
}

// Copies the border settings as they are now, so a later change of them does not reach annotations
// that already exist.
void apply_settings(PDF *p, pdf_annot *a)
{
    pdf_interactive_state *st = pdf_inter_state(p);
    a->borderstyle = st->border_style;
    a->linewidth = (int)st->border_width;
    a->annotcolor.type = color_rgb;
    for (int i = 0; i < 3; ++i)
        a->annotcolor.value[i] = st->border_color[i];
    // RGB uses three of the four components.
    a->annotcolor.value[3] = 0;
    a->dash[0] = st->border_dash[0];
    a->dash[1] = st->border_dash[1];
}

// A Link with the settings, printed only on screen.
pdf_annot *new_link(PDF *p, double llx, double lly, double urx, double ury)
{
    // The record is in the page's list from here on, while pdf_init_rectangle can still raise.
    // Callers therefore run check_rect first, so that a bad rectangle does not leave a half-filled
    // link on the page.
    pdf_annot *a = pdf_new_annot(p, ann_link);
    pdf_init_rectangle(p, a, llx, lly, urx, ury);
    apply_settings(p, a);
    // 4 is "noprint" in pdf_display_keylist.
    a->display = 4;
    return a;
}

// The action comes first: if none is created, the page gets no link. The link refers to it by the
// client's handle, in the same "activate" form that pdf_create_link puts into its option list.
void link_with_action(PDF *p, double llx, double lly, double urx, double ury, const char *type,
                      const char *optlist)
{
    int act = pdf__create_action(p, type, optlist);
    if (act < 0)
        return;
    pdf_annot *a = new_link(p, llx, lly, urx, ury);
    // "activate " takes 9 characters, a 32-bit int at most 11 and the terminator 1, so 21 bytes
    // are the most needed.
    char buf[64];
    snprintf(buf, sizeof buf, "activate %d", pdc_get_client_handle(p->pdc, act));
    a->action = pdc_strdup(p->pdc, buf);
}

// Also used for URLs; `parm` is the parameter name that the message shows.
void check_filename(PDF *p, const char *name, const char *parm)
{
    if (name == nullptr || *name == 0)
        pdc_error(p->pdc, 1100, parm, nullptr, nullptr, nullptr);
}

// Returns the address of the field, so that callers can replace or clear the text in place. Every
// row other than the first two ends at the default directory, so a row from outside must be
// checked beforehand, as pdf_set_launchlink_parameter does.
char **launch_slot(PDF *p, int row)
{
    pdf_interactive_settings *s = pdf_required_state(p, p->interactive_settings, "interactive");
    switch (row)
    {
    case PDF_PARM_LAUNCHLINK_PARAMETERS:
        return &s->launchlink_parameters;
    case PDF_PARM_LAUNCHLINK_OPERATION:
        return &s->launchlink_operation;
    default:
        return &s->launchlink_defaultdir;
    }
}
} // namespace

void pdf_create_interactive_settings(PDF *p)
{
    pdf_create_state(p, &p->interactive_settings, "pdf_create_interactive_settings");
}

void pdf_delete_interactive_settings(PDF *p)
{
    pdf_interactive_settings *s = p->interactive_settings;
    if (s == nullptr)
        return;
    // The settings own these texts, so they go before the structure that holds the pointers.
    for (char *text : {s->launchlink_parameters, s->launchlink_operation, s->launchlink_defaultdir})
        pdc_free(p->pdc, text);
    pdf_delete_state(p, &p->interactive_settings);
}

// The result tells whether the row belongs here: 0 leaves it to the caller, 1 means it was dealt
// with, also after a refused value.
int pdf_set_launchlink_parameter(PDF *p, int row, const char *value)
{
    if (row != PDF_PARM_LAUNCHLINK_PARAMETERS && row != PDF_PARM_LAUNCHLINK_OPERATION &&
        row != PDF_PARM_LAUNCHLINK_DEFAULTDIR)
        return 0;
    // a launch action opens or prints: another operation is refused here, not by the link
    // that would use it
    static constexpr pdc_keyword_entry launch_operations[] = {
        {"open", 1}, {"print", 2}, {nullptr, 0}};
    // The keyword is only checked; what gets stored is the client's text, not the code.
    if (row == PDF_PARM_LAUNCHLINK_OPERATION &&
        pdc_get_keycode_ci(value, launch_operations) == PDC_KEY_NOTFOUND)
    {
        pdc_error(p->pdc, 1414, "operation", pdc_errprintf(p->pdc, "%.256s", value), nullptr,
                  nullptr);
        return 1;
    }
    char **slot = launch_slot(p, row);
    // Copying before freeing keeps the old setting intact if the copy fails.
    char *copy = pdc_strdup(p->pdc, value);
    pdc_free(p->pdc, *slot);
    *slot = copy;
    return 1;
}

namespace
{
// The rectangle of a legacy call, refused before the call takes anything (an action, a
// destination, the launch settings). Raises 1107, 1109, 1111.
void check_rect(PDF *p, double llx, double lly, double urx, double ury)
{
    pdc_rectangle r = {llx, lly, urx, ury};
    // Only the local copy is transformed. The callers pass their original numbers on to
    // pdf_init_rectangle, which does its own transformation; handing it this result would apply
    // the matrix twice.
    if (p->usercoordinates)
        pdc_rect_transform(pdf_current_ctm(p), &r, nullptr);
    pdf_check_annot_rect(p, &r);
}
} // namespace

void pdf__add_weblink(PDF *p, double llx, double lly, double urx, double ury, const char *url)
{
    check_rect(p, llx, lly, urx, ury);
    check_filename(p, url, "url");
    optbuf b = ob_new(p->pdc);
    ob_text(&b, "url", nullptr, url);
    link_with_action(p, llx, lly, urx, ury, "URI", b.data);
}

void pdf__add_pdflink(PDF *p, double llx, double lly, double urx, double ury, const char *filename,
                      int page, const char *optlist)
{
    check_rect(p, llx, lly, urx, ury);
    check_filename(p, filename, "filename");
    optbuf b = ob_new(p->pdc);
    ob_text(&b, "filename", nullptr, filename);
    // the client's destination list keeps its own options; the page comes last and wins
    const char *dest = pdc_errprintf(p->pdc, "%s page %d", optlist != nullptr ? optlist : "", page);
    // With the options "type fitwidth" and page 3 the value is "type fitwidth page 3". It is
    // counted as a whole, so it stays one value of "destination".
    ob_text(&b, "destination", nullptr, dest);
    link_with_action(p, llx, lly, urx, ury, "GoToR", b.data);
}

void pdf__add_launchlink(PDF *p, double llx, double lly, double urx, double ury,
                         const char *filename)
{
    check_rect(p, llx, lly, urx, ury);
    check_filename(p, filename, "filename");
    optbuf b = ob_new(p->pdc);
    ob_text(&b, "filename", nullptr, filename);
    static const struct
    {
        int row;
        const char *name;
    } launch[] = {{PDF_PARM_LAUNCHLINK_PARAMETERS, "parameters"},
                  {PDF_PARM_LAUNCHLINK_OPERATION, "operation"},
                  {PDF_PARM_LAUNCHLINK_DEFAULTDIR, "defaultdir"}};
    for (const auto &l : launch)
    {
        // A null slot means the setting was not given, and its option is left out.
        char **slot = launch_slot(p, l.row);
        if (*slot == nullptr)
            continue;
        // the setting applies to this link only
        ob_text(&b, l.name, nullptr, *slot);
        // The text is already copied into the list. Clearing the slot keeps it from the next link
        // and from a second free in pdf_delete_interactive_settings. This happens before the
        // action is created, so the settings are used up even if that fails.
        pdc_free(p->pdc, *slot);
        *slot = nullptr;
    }
    link_with_action(p, llx, lly, urx, ury, "Launch", b.data);
}

void pdf__add_locallink(PDF *p, double llx, double lly, double urx, double ury, int page,
                        const char *optlist)
{
    check_rect(p, llx, lly, urx, ury);
    // Parsed before the link exists, so an error in the options adds nothing to the page.
    pdf_dest *dest = pdf_parse_destination_optlist(p, optlist, page, pdf_locallink);
    pdf_annot *a = new_link(p, llx, lly, urx, ury);
    a->dest = dest;
    // Page 0 stands for the current page: called on page 7, the link leads to page 7. A named
    // destination is found by its name and keeps its page as it is.
    if (dest->type != pdf_dest_nameddest && dest->page == 0)
        dest->page = pdf_current_page_number(p);
}

void pdf__add_note(PDF *p, double llx, double lly, double urx, double ury, const char *contents,
                   int clen, const char *title, int tlen, const char *icon, int open)
{
    check_rect(p, llx, lly, urx, ury);
    pdc_core *pdc = p->pdc;
    // Used when no icon is given. An unknown icon is refused before the record is created.
    int code = 5;
    if (icon != nullptr && *icon != 0)
    {
        code = pdc_get_keycode_ci(icon, note_icons);
        if (code == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1110, "icon", pdc_errprintf(pdc, "%.256s", icon), nullptr, nullptr);
            return;
        }
    }
    pdf_annot *a = pdf_new_annot(p, ann_text);
    pdf_init_rectangle(p, a, llx, lly, urx, ury);
    apply_settings(p, a);
    int outlen = 0;
    if (contents != nullptr && *contents != 0)
        a->contents = pdf_convert_hypertext_depr(p, contents, clen, &outlen, pdc_true);
    if (title != nullptr && *title != 0)
        a->title = pdf_convert_hypertext_depr(p, title, tlen, &outlen, pdc_true);
    // iconname stays unset for the default icon, even if the client named it. Otherwise the
    // table's spelling is stored, so "key" becomes "Key".
    if (code != 5)
        a->iconname = pdc_strdup(pdc, pdc_get_keyword(code, note_icons));
    a->display = 4;
    a->open = open != 0;
}

void pdf__attach_file(PDF *p, double llx, double lly, double urx, double ury, const char *filename,
                      const char *description, int dlen, const char *author, int alen,
                      const char *mimetype, const char *icon)
{
    check_rect(p, llx, lly, urx, ury);
    pdc_core *pdc = p->pdc;
    volatile int code = 2;
    if (icon != nullptr && *icon != 0)
    {
        code = pdc_get_keycode_ci(icon, attach_icons);
        if (code == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1110, "icon", pdc_errprintf(pdc, "%.256s", icon), nullptr, nullptr);
            return;
        }
    }
    // Both conformance checks come before the attachment is created, so a refusal has nothing to
    // release.
    if (p->pdfa == 1 || p->pdfa == 2)
    {
        pdc_error(pdc, 3302, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (p->pdfx >= 1 && p->pdfx <= 3)
    {
        pdc_error(pdc, 2707, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // the file is found before the annotation exists; the attachment is the record's then
    pdf_attachment *volatile att = pdf_new_attachment(p);
    // Needs no volatile, unlike the two locals above: it is assigned inside the setjmp block but
    // read only when that block ended normally.
    pdf_annot *a = nullptr;
    // Until the last statement of this block the attachment belongs to this function, and the
    // handler below deletes it on any error. The handover to the record comes last and cannot
    // raise, so the two do not both own it. Later errors leave it to the record.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        att->filename = pdc_strdup(pdc, filename);
        pdf_read_attachment_file(p, att, filename);
        // "docs/plan.txt" is named "plan.txt"; a name without a slash is used whole.
        const char *base = strrchr(filename, '/');
        att->name = pdc_strdup(pdc, base != nullptr ? base + 1 : filename);
        if (mimetype != nullptr && *mimetype != 0)
            att->mimetype = pdc_strdup(pdc, mimetype);
        a = pdf_new_annot(p, ann_fileattachment);
        a->att = att;
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_delete_attachment(p, att);
        pdc_rethrow(pdc);
        return;
    }
    a->zoom = a->rotate = 0;
    pdf_init_rectangle(p, a, llx, lly, urx, ury);
    // display is not set to 4 here as it is for links and notes; it stays as pdf_new_annot left
    // it.
    apply_settings(p, a);
    int outlen = 0;
    if (description != nullptr && *description != 0)
        a->contents = pdf_convert_hypertext_depr(p, description, dlen, &outlen, pdc_true);
    if (author != nullptr && *author != 0)
        a->title = pdf_convert_hypertext_depr(p, author, alen, &outlen, pdc_true);
    if (code != 2)
        a->iconname = pdc_strdup(pdc, pdc_get_keyword(code, attach_icons));
}

// A null or empty style selects 0, solid. Style and width are both checked before either is
// stored, so a refused call changes nothing.
void pdf__set_border_style(PDF *p, const char *style, double width)
{
    pdc_core *pdc = p->pdc;
    int code = 0;
    if (style != nullptr && *style != 0)
    {
        code = pdc_get_keycode_ci(style, pdf_borderstyle_keylist);
        if (code == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1110, "style", pdc_errprintf(pdc, "%.256s", style), nullptr, nullptr);
            return;
        }
    }
    pdc_check_number_limits(pdc, "width", width, 0.0, 1e18);
    pdf_interactive_state *st = pdf_inter_state(p);
    st->border_style = code;
    st->border_width = width;
}

void pdf__set_border_color(PDF *p, double red, double green, double blue)
{
    pdc_core *pdc = p->pdc;
    // All three are checked first, so an error in blue does not leave a new red behind.
    pdc_check_number_limits(pdc, "red", red, 0.0, 1.0);
    pdc_check_number_limits(pdc, "green", green, 0.0, 1.0);
    pdc_check_number_limits(pdc, "blue", blue, 0.0, 1.0);
    pdf_interactive_state *st = pdf_inter_state(p);
    st->border_color[0] = red;
    st->border_color[1] = green;
    st->border_color[2] = blue;
}

// Sets the dash lengths only; the border style stays as it is, dashed or not.
void pdf__set_border_dash(PDF *p, double b, double w)
{
    pdc_core *pdc = p->pdc;
    pdc_check_number_limits(pdc, "b", b, 0.0, 1e18);
    pdc_check_number_limits(pdc, "w", w, 0.0, 1e18);
    pdf_interactive_state *st = pdf_inter_state(p);
    st->border_dash[0] = b;
    st->border_dash[1] = w;
}

void pdf_create_link(PDF *p, const char *type, double llx, double lly, double urx, double ury,
                     const char *annopts, const char *target, int len)
{
    pdc_core *pdc = p->pdc;
    const char *name = pdf_convert_name(p, target, len, 0);
    optbuf b = ob_new(pdc);
    // The type is compared without regard to case, and whatever is neither URI nor GoTo is treated
    // as a link to a file. The prefix is the UTF-8 byte order mark, which marks the name as UTF-8.
    if (pdc_stricmp(type, "URI") == 0)
        ob_text(&b, "url", "\xEF\xBB\xBF", name);
    else if (pdc_stricmp(type, "GoTo") == 0)
        ob_text(&b, "destname", "\xEF\xBB\xBF", name);
    else
    {
        // The file opens at its first page, as this call has no page parameter.
        ob_raw(&b, "destination={page 1} ");
        ob_text(&b, "filename", "\xEF\xBB\xBF", name);
    }
    int act = pdf__create_action(p, type, b.data);
    if (act < 0)
        return;
    optbuf a = ob_new(pdc);
    ob_raw(&a, pdc_errprintf(pdc, "action={activate %d} usercoordinates ",
                             pdc_get_client_handle(pdc, act)));
    // Goes in raw because it is an option list itself; the space at the end of the text before it
    // keeps its first option apart.
    if (annopts != nullptr)
        ob_raw(&a, annopts);
    pdf__create_annotation(p, llx, lly, urx, ury, "Link", a.data);
}
