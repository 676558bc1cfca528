// Marked content: the client's operators, the sequences of structure items with their
// MCIDs, and the content gate of the placing calls.
#include "tagged/pdf_tagged_priv.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "layers/pdf_layer.h"
#include "options/pdc_encoding.h"
#include "options/pdc_unicode.h"
#include "output/pdc_output.h"
#include "text/pdf_tstate.h"

#define PDF_MC_INIT 16

namespace
{
// The attribute list of one marked-content call, freed with the call's temporary memory.
void free_tmp_property_list(void *opaque, void *mem)
{
    pdf_item_attributes *list = static_cast<pdf_item_attributes *>(mem);
    pdf_free_item_properties(static_cast<pdc_core *>(opaque), list);
}

// Steps shared by begin and point: the tag, its category check and the attributes.
pdf_item_attributes *parse_mc(PDF *p, const char **tag, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_mc_options, pdc_true);
    int cat = tag_unknown;
    pdc_bool custom = 0;
    if (pdc_get_optvalues("customtag", r, &custom, nullptr) && custom)
        cat = tag_custom;
    if (pdc_get_optvalues("tagname", r, nullptr, nullptr))
    {
        int codepage = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
        char *conv = nullptr;
        pdf_get_opt_textlist(p, "tagname", r, enc, codepage, &conv, nullptr, 0);
        *tag = conv;
    }
    if (*tag == nullptr || (*tag)[0] == 0)
    {
        pdc_error(pdc, PDF_E_TAG_REQUIRED_TAG_NAME, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    *tag = pdc_strdup_tmp(pdc, *tag);
    if (!custom)
    {
        pdf_role_entry *e = pdf_tagged_find_role_map(p, *tag);
        cat = e != nullptr ? e->category : pdf_get_standard_tag_category(*tag, nullptr);
    }
    if (cat != tag_inline && cat != tag_pseudo && cat != tag_custom)
    {
        pdc_error(pdc, PDF_E_TAG_INVALID_MARKED_CONTENT, *tag, nullptr, nullptr, nullptr);
        return nullptr;
    }
    cat = tag_custom;
    pdf_item_attributes *list = static_cast<pdf_item_attributes *>(
        pdc_calloc_tmp(pdc, sizeof(pdf_item_attributes), "pdf__begin_mc", pdc, free_tmp_property_list));
    pdf_item_props props;
    int inlinevalue = 0;
    pdf_parse_item_property_options(p, *tag, r, &cat, &props, list, &inlinevalue);
    return list;
}

void put_mc_operator(PDF *p, const char *tag, const pdf_item_attributes *list, const char *plain,
                     const char *dict)
{
    pdc_output *out = p->out;
    pdf_put_pdfname(p, tag);
    if (list->count == 0)
    {
        pdc_puts(out, plain);
        return;
    }
    pdc_puts(out, "<<");
    pdf_put_item_properties(p, list, 1);
    pdc_puts(out, ">>");
    pdc_puts(out, dict);
}
} // namespace

namespace
{
// Writes a BMC or BDC; `client` counts it as the client's at the current save level. The
// library's own sequences (ActualText spans) nest by construction and are not counted.
void begin_sequence(PDF *p, const char *tag, const char *optlist, bool client)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 3, trc_tagging, "\tBegin mc item [%s]: optlist={%s}\n",
                  tag != nullptr ? tag : "", optlist != nullptr ? optlist : "");
    pdf_item_attributes *list = parse_mc(p, &tag, optlist);
    pdf_tagged_check_content(p, pdf_content_mc, "PDF_begin_mc");
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->in_text)
        pdf_end_text(p);
    // layer sequences nest inside structure sequences, never across them
    pdf_layer_suspend_mc(p);
    pdf_inc_mc_level(p);
    if (client)
    {
        pdf_ppt *ppt = pdf_current_ppt(p);
        ppt->client_mc[ppt->sl]++;
    }
    put_mc_operator(p, tag, list, " BMC\n", "BDC\n");
    pdf_layer_resume_mc(p);
}

// Writes the EMC of the innermost sequence that is not a layer's. The caller has checked that
// the sequence is there. Does not raise.
void put_emc(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->in_text)
        pdf_end_text(p);
    pdc_puts(p->out, "EMC\n");
    pdf_dec_mc_level(p);
    // the layer's content goes on after the structure sequence
    pdf_layer_resume_mc(p);
}
} // namespace

void pdf__begin_mc(PDF *p, const char *tag, const char *optlist)
{
    begin_sequence(p, tag, optlist, true);
}

void pdf__end_mc(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 3, trc_tagging, "\tEnd mc item\n");
    // an open layer sequence is no sequence of the client's to end
    pdf_layer_suspend_mc(p);
    if (pdf_get_mc_level(p) == 0)
    {
        pdc_error(pdc, PDF_E_TAG_INVALID_END_MARKED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // q, Q, BMC and EMC must nest: a sequence begun below the current save level ends after
    // the restore that leaves the level
    pdf_ppt *ppt = pdf_current_ppt(p);
    int below = 0;
    for (int l = 0; l < ppt->sl; ++l)
        below += ppt->client_mc[l];
    if (ppt->client_mc[ppt->sl] == 0 && below > 0)
    {
        pdf_layer_resume_mc(p);
        pdc_error(pdc, PDF_E_TAG_END_MARKED_OTHER_LEVEL, pdc_errprintf(pdc, "%d", ppt->sl),
                  nullptr, nullptr, nullptr);
        return;
    }
    if (ppt->client_mc[ppt->sl] > 0)
        ppt->client_mc[ppt->sl]--;
    put_emc(p);
}

void pdf_tagged_end_own_mc(PDF *p)
{
    pdc_logg_cond(p->pdc, 3, trc_tagging, "\tEnd own mc item\n");
    pdf_layer_suspend_mc(p);
    if (pdf_get_mc_level(p) == 0)
    {
        pdf_layer_resume_mc(p);
        return;
    }
    put_emc(p);
}

void pdf_tagged_close_open_mc(PDF *p, const char *what)
{
    int open = pdf_get_mc_level(p);
    if (open <= 0)
        return;
    // the client's begin had no end: the stream must not end inside the sequence
    pdc_warning(p->pdc, PDF_E_TAG_MARKED_CONTENT_LEFT_OPEN, pdc_errprintf(p->pdc, "%d", open),
                what, nullptr, nullptr);
    pdf_end_text(p);
    for (int i = 0; i < open; ++i)
    {
        pdc_puts(p->out, "EMC\n");
        pdf_dec_mc_level(p);
    }
    pdf_ppt *ppt = pdf_current_ppt(p);
    memset(ppt->client_mc, 0, sizeof ppt->client_mc);
}

void pdf__mc_point(PDF *p, const char *tag, const char *optlist)
{
    pdf_item_attributes *list = parse_mc(p, &tag, optlist);
    pdf_end_text(p);
    put_mc_operator(p, tag, list, " MP\n", "DP\n");
}

int pdf_tagged_begin_actualtext(PDF *p, const char *text, int len)
{
    pdc_core *pdc = p->pdc;
    if (pdf_tagged_has_alt_or_actualtext(p) != nullptr)
        return 0;
    if (text == nullptr || len <= 0 || len % 2 != 0)
        return 0;
    for (int i = 0; i < len; i += 2)
        if (text[i] == 0 && text[i + 1] == 0)
            return 0;
    // the list is taken before the conversion: nothing may raise while the converted text is
    // held, or it would be lost (a UTF-16 unit gives at most 3 bytes of UTF-8)
    size_t total = 4 + 32 + (size_t) len / 2 * 3 + 2;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, total, "pdf_tagged_begin_actualtext", nullptr, nullptr));
    int m = 0;
    char *utf8 = pdf_convert_hypertext(p, text, len, pdc_tf_utf16be, pdc_invalidenc, 0, &m, pdc_true);
    if (utf8 == nullptr || (size_t) m > (size_t) len / 2 * 3)
    {
        pdc_free(pdc, utf8);
        pdc_free_tmp(pdc, list);
        return 0;
    }
    // the length prefix lets the parser take the text verbatim, braces included
    size_t n = 0;
    list[n++] = '\x01';
    list[n++] = '\xEF';
    list[n++] = '\xBB';
    list[n++] = '\xBF';
    pdc_optlist_counted(list + n, "ActualText", strlen("ActualText"), nullptr, utf8, (size_t) m);
    pdc_free(pdc, utf8);
    begin_sequence(p, "Span", list, false);
    return 1;
}

// ---- item sequences --------------------------------------------------------------------------------

int pdf_tagged_is_mc_open(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return 0;
    pdf_tagged_state *t = p->tagged_state;
    if (t->page_flag)
        return 1;
    if (pdf_get_page_mcid(p, 0) == -1)
        return 1;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    if (it == nullptr || it->mc_count == 0)
        return 0;
    return !it->mc[it->mc_count - 1].closed;
}

void pdf_tagged_item_begin_mc(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    pdf_tagged_state *t = p->tagged_state;
    int id = t->active;
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr)
        return;
    pdf_tagged_grow_t(p, &it->mc, &it->mc_capacity, it->mc_count, PDF_MC_INIT,
                      "pdf_tagged_item_begin_mc");
    const char *tag = it->tagname;
    int code = tc_unknown;
    int cat = tag_unknown;
    pdf_role_entry *e = pdf_tagged_find_role_map(p, tag);
    if (e != nullptr)
    {
        tag = e->mapped;
        if (e->category != tag_unknown)
        {
            code = e->code;
            cat = e->category;
        }
    }
    if (e == nullptr || e->category == tag_unknown)
        cat = pdf_get_standard_tag_category(it->tagname, &code);
    // every block-level sequence gets an identifier, whatever the category of its tag: a
    // sequence without one could only be referred to by an invalid MCR
    bool mcid = !it->inline_flag;
    (void) cat;
    // the record is appended before anything is written: the kid-kind list must follow it
    pdf_add_child_category(p, id, kid_mc);
    it = pdf_item_at(p, id);
    pdf_mc_sequence *s = &it->mc[it->mc_count];
    s->page = pdf_get_curpage_id(p);
    s->stream = -1;
    s->mcid = mcid ? pdf_get_page_mcid(p, 1) : -1;
    s->closed = 0;
    s->ppt = pdf_current_ppt(p);
    s->level = s->ppt->sl;
    it->mc_count++;
    if (code == tc_ASpan || code == tc_VloxASpan)
        tag = "Span";
    if (!t->in_text)
        pdf_end_text(p);
    pdf_layer_suspend_mc(p);
    pdf_inc_mc_level(p);
    pdc_output *out = p->out;
    pdf_put_pdfname(p, tag);
    if (s->mcid >= 0)
        pdc_printf(out, "<</MCID %d>>BDC\n", s->mcid);
    else if (it->attrs.count == 0)
        pdc_puts(out, " BMC\n");
    else
    {
        pdc_puts(out, "<<");
        pdf_put_item_properties(p, &it->attrs, 1);
        pdc_puts(out, ">>BDC\n");
    }
    pdf_layer_resume_mc(p);
}

void pdf_tagged_item_end_mc(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    pdf_struct_item *it = pdf_item_at(p, p->tagged_state->active);
    if (it == nullptr || it->mc_count == 0 || it->mc[it->mc_count - 1].closed)
        return;
    it->mc[it->mc_count - 1].closed = 1;
    pdf_tagged_end_own_mc(p);
}

void pdf_tagged_check_content(PDF *p, int kind, const char *caller)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    pdc_logg_cond(pdc, 3, trc_tagging, "\tContent kind %d from %s\n", kind,
                  caller != nullptr ? caller : "");
    if (kind == pdf_content_xobject && t->import_pending)
    {
        // once: the page's own marked content is what the XObject draws
        t->import_pending = 0;
        // drawn into a template, the page brings its structure where the template is placed
        if (pdf_tagged_defer_import_to_template(p, t->import_doc, t->import_pageno,
                                                t->import_xobject))
            return;
        if (pdf_tagged_import_placed_page(p, t->import_doc, t->import_pageno, t->import_xobject,
                                          t->import_docname))
            return;
    }
    if (it == nullptr || it->tagname == nullptr)
        return;
    // asked without recording a scope error: content in other scopes is no fault
    if (pdf_get_state(p) == pdf_state_page && t->checktags != 0)
    {
        int code = 0;
        int cat = pdf_tagged_item_category(p, it->tagname, &code);
        if (!pdf_tagged_check_direct_content(p, cat, code, it->tagname))
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        if (code == tc_Clip)
            return;
        if (pdf_tagged_is_pdfua(p))
        {
            bool lang_check = (kind == pdf_content_text &&
                               cat != tag_inline && cat != tag_illustration && cat != tag_pseudo) ||
                              (kind == pdf_content_vgtext && cat != tag_inline && cat != tag_pseudo);
            if (lang_check && pdf_get_doc_lang(p)[0] == 0)
            {
                static const char *const names[] = {"Lang"};
                if (pdf_tagged_find_inherited_attribute(p, names, 1) == nullptr)
                {
                    pdc_error(pdc, PDF_E_PDFUA_DECLARATION_NATURAL_LANGUAGE, nullptr, nullptr,
                              nullptr, nullptr);
                    return;
                }
            }
            if ((kind == pdf_content_path || kind == pdf_content_image) && code != tc_Figure &&
                code != tc_Formula && code != tc_Artifact)
            {
                pdc_error(pdc, PDF_E_PDFUA_IMAGES_GRAPHICS_TAGGED, nullptr, nullptr, nullptr, nullptr);
                return;
            }
        }
    }
    it = pdf_item_at(p, t->active);
    if (!pdf_tagged_is_mc_open(p) && !it->closed && !it->deactivated && it->enclosing_artifact < 0)
        pdf_tagged_item_begin_mc(p);
}

int pdf_tagged_check_annot_parent(PDF *p, int kind)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !pdf_tagged_items_enabled(p) || t->checktags == 0 || (kind != 6 && kind != 7))
        return 1;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    if (it == nullptr || it->tagname == nullptr)
        return 1;
    int code = 0;
    int cat = pdf_tagged_item_category(p, it->tagname, &code);
    if (cat == tag_grouping || cat == tag_japanese || cat == tag_pseudo)
        return 0;
    if (cat == tag_inline && it->objid < 0)
        return 0;
    if (cat == tag_illustration && !(kind == 6 && code == tc_Form))
        return 0;
    if (code == tc_Table || code == tc_TR || code == tc_THead || code == tc_TBody || code == tc_TFoot)
        return 0;
    return 1;
}

void pdf_tagged_close_item_mc(PDF *p)
{
    if (pdf_tagged_is_active(p) && pdf_tagged_is_mc_open(p))
        pdf_tagged_item_end_mc(p);
}

namespace
{
// The active item's last sequence when it is open and began in the current content stream,
// with the item in *item; null otherwise. Does not raise.
const pdf_mc_sequence *open_sequence_here(PDF *p, const pdf_struct_item **item)
{
    if (!pdf_tagged_is_active(p) || !pdf_tagged_items_enabled(p))
        return nullptr;
    const pdf_struct_item *it = pdf_item_at(p, p->tagged_state->active);
    if (it == nullptr || it->mc_count == 0)
        return nullptr;
    const pdf_mc_sequence *s = &it->mc[it->mc_count - 1];
    if (s->closed || s->ppt != pdf_current_ppt(p))
        return nullptr;
    *item = it;
    return s;
}
} // namespace

bool pdf_tagged_sequence_open_below(PDF *p)
{
    const pdf_struct_item *it = nullptr;
    const pdf_mc_sequence *s = open_sequence_here(p, &it);
    return s != nullptr && s->level < pdf_current_ppt(p)->sl;
}

bool pdf_tagged_sequence_ends_here(PDF *p)
{
    const pdf_struct_item *it = nullptr;
    const pdf_mc_sequence *s = open_sequence_here(p, &it);
    return s == nullptr ||
           (s->level == pdf_current_ppt(p)->sl && pdf_get_mc_level(p) == it->mc_level + 1);
}

void pdf_tagged_before_restore(PDF *p)
{
    const pdf_struct_item *it = nullptr;
    const pdf_mc_sequence *s = open_sequence_here(p, &it);
    // a sequence begun inside the level ends with it: q, Q, BDC and EMC must nest; the item's
    // next content opens a sequence of its own
    if (s != nullptr && s->level >= pdf_current_ppt(p)->sl)
        pdf_tagged_item_end_mc(p);
}

void pdf_tagged_before_save(PDF *p)
{
    const pdf_struct_item *it = nullptr;
    const pdf_mc_sequence *s = open_sequence_here(p, &it);
    // an item may end inside the level the client opens: its sequence ends before the q, the
    // item's content inside the level opens one of its own. Only a sequence that is the
    // innermost marked content ends here; one with the client's or a layer's inside it stays.
    if (s != nullptr && pdf_tagged_sequence_ends_here(p))
        pdf_tagged_item_end_mc(p);
}

void pdf_tagged_end_page_mc(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (!pdf_tagged_is_active(p))
        return;
    t->page_flag = 1;
    if (pdf_tagged_is_mc_open(p))
        pdf_tagged_item_end_mc(p);
    if (!pdf_tagged_check_open_items(p))
    {
        t->page_flag = 0;
        pdc_error(p->pdc, PDF_E_TAG_INLINE_ITEMS_CLOSED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    t->page_flag = 0;
}

// ---- a failed placing call --------------------------------------------------------------------

void pdf_tagged_mark_state(PDF *p, pdf_tagged_mark *m)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    m->ppt = ppt;
    m->sl = ppt != nullptr ? ppt->sl : 0;
    m->mc_level = pdf_get_mc_level(p);
    m->active = -1;
    m->active_mc = 0;
    m->serial = 0;
    if (!pdf_tagged_items_enabled(p))
        return;
    pdf_tagged_state *t = p->tagged_state;
    m->active = t->active;
    m->serial = t->begun;
    const pdf_struct_item *it = pdf_item_at(p, t->active);
    m->active_mc = it != nullptr ? it->mc_count : 0;
}

namespace
{
// Closes the items begun since the mark, innermost first, without the checks of their end
// (those are what failed): their content stays theirs, nothing more goes into them.
void abandon_items(PDF *p, const pdf_tagged_mark *m)
{
    pdf_tagged_state *t = p->tagged_state;
    for (int guard = t->item_count; guard > 0; --guard)
    {
        pdf_struct_item *it = pdf_item_at(p, t->active);
        if (it == nullptr || it->tagname == nullptr || it->serial < m->serial || t->active == m->active)
            break;
        if (it->mc_count > 0)
            it->mc[it->mc_count - 1].closed = 1;
        it->closed = 1;
        it->deactivated = 0;
        it->auto_child = -1;
        t->active = it->enclosing_artifact >= 0                          ? it->enclosing_artifact
                    : it->code == tc_Artifact && it->interrupted_item >= 0 ? it->interrupted_item
                    : it->parent >= 0 && it->parent != t->active           ? it->parent
                                                                           : it->pseudo_predecessor;
    }
    t->active = m->active;
    pdf_struct_item *act = pdf_item_at(p, m->active);
    if (act == nullptr)
        return;
    act->auto_child = -1;
    // a sequence of the item that was active is the call's when the call began it
    if (act->mc_count > m->active_mc)
        act->mc[act->mc_count - 1].closed = 1;
}

void put_own_emc(PDF *p)
{
    pdc_puts(p->out, "EMC\n");
    pdf_dec_mc_level(p);
}
} // namespace

void pdf_tagged_unwind(PDF *p, const pdf_tagged_mark *m)
{
    if (pdf_tagged_items_enabled(p) && m->active >= 0)
        abandon_items(p, m);
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt != m->ppt)
        return;
    pdf_end_text(p);
    // innermost first: the sequences begun inside a level end before its Q
    while (ppt->sl > m->sl)
    {
        while (ppt->mc_level > ppt->mc_at_save[ppt->sl] && ppt->mc_level > m->mc_level)
            put_own_emc(p);
        ppt->client_mc[ppt->sl] = 0;
        pdf__restore(p);
    }
    while (ppt->mc_level > m->mc_level)
        put_own_emc(p);
}
