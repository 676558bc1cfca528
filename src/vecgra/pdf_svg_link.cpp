// Links of SVG graphics: an `a` element whose content is drawn becomes a Link annotation over
// the box of that content, with a URI action for a web address or a GoTo action to the
// rectangle of a `view` element of the graphic.
#include "vecgra/pdf_svg_link.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "options/pdc_optlist.h"

namespace
{

// The bytes of `text` without leading and trailing white space.
void trimmed(const char *text, const char **start, size_t *len)
{
    const char *s = text;
    while (pdc_isspace(*s))
        ++s;
    size_t n = strlen(s);
    while (n > 0 && pdc_isspace(s[n - 1]))
        --n;
    *start = s;
    *len = n;
}

// Appends ` name[N]={text}` to the temporary buffer `buf` of *used bytes: the length prefix
// lets any byte, a brace included, stand in the value, so document text cannot add options.
char *add_text_option(pdc_core *pdc, char *buf, size_t *used, const char *name,
                      const char *prefix, const char *text, size_t len)
{
    size_t namelen = strlen(name);
    size_t n = pdc_optlist_counted(nullptr, name, namelen, prefix, text, len);
    size_t need = pdc_add_size(pdc, pdc_add_size(pdc, *used, n, "link"), 2, "link");
    buf = static_cast<char *>(pdc_realloc_tmp(pdc, buf, need, "pdf_svg_create_link"));
    buf[*used] = ' ';
    pdc_optlist_counted(buf + *used + 1, name, namelen, prefix, text, len);
    *used += n + 1;
    return buf;
}

// A temporary buffer holding `text`, the start of an option list built here.
char *new_optlist(pdc_core *pdc, const char *text, size_t *used)
{
    *used = strlen(text);
    char *buf = static_cast<char *>(pdc_malloc_tmp(pdc, *used + 1, "pdf_svg_create_link",
                                                   nullptr, nullptr));
    memcpy(buf, text, *used + 1);
    return buf;
}

// The URL of a web link, trimmed.
void link_url(const pdf_svg_link *link, const char **url, size_t *len)
{
    const char *file = svg_link_file(link->href);
    trimmed(file != nullptr ? file : "", url, len);
}

} // namespace

bool pdf_svg_link_scheme_allowed(const char *url)
{
    static const char *const schemes[] = {"http:", "https:", "mailto:"};
    const char *s;
    size_t n;
    trimmed(url, &s, &n);
    for (const char *scheme : schemes)
    {
        size_t k = strlen(scheme);
        if (n >= k && pdc_strincmp(s, scheme, k) == 0)
            return true;
    }
    return false;
}

int pdf_svg_check_link(pdf_svg_context *ctx, node_pe *st, pdf_svg_link *link)
{
    pdf_vecgra *vg = ctx->vecgra;
    // the content of clip paths and masks is never seen: it has nothing to click
    if (!ctx->output || !vg->convertlinks || ctx->cliplevel > 0 ||
        (ctx->flags & PDF_SVG_RF_IN_MASK))
        return 0;
    const svg_an *href = pdf_svg_elem_attr(st, "xlink:href");
    if (href == nullptr)
        return 0;
    switch (href->link)
    {
    case SVG_LINK_DATA:
        pdf_svg_error(vg, SVG_E_LINK, PDF_VG_ERR_INTERNAL, pdf_svg_get_linktype(href->link), "");
        return 0;
    case SVG_LINK_LOCAL:
        if (href->target == nullptr || href->target->type != SVG_T_VIEW)
        {
            pdf_svg_error(vg, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
            return 0;
        }
        break;
    case SVG_LINK_FILE:
    {
        const char *file = svg_link_file(href);
        // only web and mail addresses: script, data and file URLs never become actions
        if (file == nullptr || !pdf_svg_link_scheme_allowed(file))
        {
            pdf_svg_error(vg, SVG_E_INVALID_LINK, PDF_VG_ERR_EXTERNAL, nullptr, nullptr);
            return 0;
        }
        break;
    }
    default:
        pdf_svg_error(vg, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return 0;
    }
    link->href = href;
    link->title = pdf_svg_elem_attr(st, "xlink:title");
    link->state = *st;
    link->state.slots = nullptr;
    pdc_rect_init_minmax(&link->box);
    return 1;
}

void pdf_svg_create_link(pdf_svg_context *ctx, pdf_svg_link *link)
{
    pdc_core *pdc = ctx->core;
    pdf_vecgra *vg = ctx->vecgra;
    // outside a page there is nothing to annotate: a GoTo action to the current page would
    // fail for want of one. Inside a group's form the page is further out.
    pdc_matrix outer;
    bool grouped = pdf_svg_group_outer_matrix(ctx, &outer);
    if (vg->nooutput || !pdf_svg_link_scope(vg, grouped))
        return;
    bool web = link->href->link == SVG_LINK_FILE;
    const char *target;
    size_t targetlen;
    if (web)
    {
        link_url(link, &target, &targetlen);
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tcreate web link \"%.*s\"\n", static_cast<int>(targetlen), target);
    }
    else
    {
        target = svg_nid_to_name(ctx->parser, link->href->target);
        targetlen = strlen(target);
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tjump to view \"%s\"\n", target);
        if (ctx->vp == nullptr)
            return;
        const svg_an *slots[PDF_SVG_MAX_SLOTS] = {};
        link->state.slots = slots;
        ctx->flags |= PDF_SVG_RF_IN_LINK;
        pdf_svg_process_element(ctx, &link->state, link->href->target);
        ctx->flags &= ~PDF_SVG_RF_IN_LINK;
        link->state.slots = nullptr;
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\treturn\n\t\t\tcreate local link\n");
    }
    if (!pdf_svg_check_bbox(pdc, &ctx->bbox))
        return;
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\ttransformed boundingbox: %g,%g  %g,%g\n", ctx->bbox.llx,
                 ctx->bbox.lly, ctx->bbox.urx, ctx->bbox.ury);

    const char *contents = target;
    size_t contentslen = targetlen;
    if (link->title != nullptr && link->title->text != nullptr)
    {
        contents = link->title->text;
        contentslen = strlen(contents);
    }

    size_t used;
    int action;
    // lists built here carry the mark of the library's own lists: prefixes count bytes
    if (web)
    {
        char *list = new_optlist(pdc, "\x01", &used);
        list = add_text_option(pdc, list, &used, "url", "", target, targetlen);
        action = pdf_svg_create_action(vg, "URI", list);
        pdc_free_tmp(pdc, list);
    }
    else
    {
        pdc_rectangle b = ctx->vp->box;
        if (!pdf_svg_check_bbox(pdc, &b))
            return;
        // a destination lies on the page: a view reaching past its edges (the graphic
        // placed there, rotated or mirrored) shows the part on it
        for (double *v : {&b.llx, &b.lly, &b.urx, &b.ury})
            *v = *v < 0 ? 0 : *v > 32767 ? 32767 : *v;
        char list[256];
        snprintf(list, sizeof list,
                 "destination={type=fitrect page=0 left=%g bottom=%g right=%g top=%g}", b.llx,
                 b.lly, b.urx, b.ury);
        action = pdf_svg_create_action(vg, "GoTo", list);
    }
    if (action == -1)
        return;
    char head[128];
    snprintf(head, sizeof head, "\x01" "action={activate=%d} linewidth=0 usercoordinates=false",
             pdc_get_client_handle(pdc, action));
    char *list = new_optlist(pdc, head, &used);
    list = add_text_option(pdc, list, &used, "contents", "\xEF\xBB\xBF", contents, contentslen);
    pdf_svg_create_annotation(vg, &ctx->rootbox, &ctx->bbox, list, grouped ? &outer : nullptr);
    pdc_free_tmp(pdc, list);
}

pdf_svg_link *pdf_svg_take_link(pdf_svg_context *ctx)
{
    pdf_svg_link *link = ctx->link;
    ctx->link = nullptr;
    return link;
}

void pdf_svg_delete_link(pdf_svg_context *ctx, pdf_svg_link *link)
{
    if (link != nullptr)
        pdc_free(ctx->core, link);
}

void pdf_svg_epp_a(pdf_svg_context *ctx, node_pe *st, int modes)
{
    pdf_svg_link link;
    if ((modes & PDF_SVG_PP_TEXT) && (modes & PDF_SVG_PP_NESTED) &&
        pdf_svg_check_link(ctx, st, &link))
    {
        if (ctx->link == nullptr)
            ctx->link = static_cast<pdf_svg_link *>(
                pdc_malloc(ctx->core, sizeof *ctx->link, "pdf_svg_epp_a"));
        *ctx->link = link;
        return;
    }
    pdf_svg_delete_link(ctx, pdf_svg_take_link(ctx));
}

void pdf_svg_epr_a(pdf_svg_context *ctx, node_pe *st)
{
    pdf_svg_link link;
    if (pdf_svg_check_link(ctx, st, &link))
        pdf_svg_create_link(ctx, &link);
}

void pdf_svg_reset_structures(pdf_svg_context *ctx)
{
    pdf_svg_delete_link(ctx, pdf_svg_take_link(ctx));
    pdc_vtr_delete(ctx->tgroups);
    ctx->tgroups = nullptr;
    ctx->cliplevel = 0;
    ctx->clipfill = 0;
    ctx->cliptemplate = -1;
    ctx->masktemplate = -1;
    ctx->profiledepth = 0;
}
