// The textflow object: its handles, creation, appending and deletion, and the API entries.
#include "textflow/pdf_tf_priv.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"

namespace
{

// Fills a slot of the textflow vector before its first use. Zeroing covers the fields whose empty
// value is 0 or null; the lines after it set the ones that need another start value.
// lastbreak_index is -1 because 0 is a real index into bps.
void init_textflow(void *item)
{
    pdf_textflow *tf = static_cast<pdf_textflow *>(item);
    memset(tf, 0, sizeof *tf);
    tf->st.prevclass = PDF_CC_DEFAULT;
    tf->st.lastbreak_index = -1;
    pdf_init_textflow_fit(tf);
}

// Frees what the flow owns: attribute lists first, then the breakpoint array that points to them,
// and in the same way the macro strings before their two arrays. context is the PDF pointer that
// new_textflow gave to pdc_hvtr_new. The closing memset leaves no old pointers behind in the slot.
void release_textflow(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdc_core *pdc = p->pdc;
    pdf_textflow *tf = static_cast<pdf_textflow *>(item);
    // most breakpoints of a long text hold none: no call for them
    const pdf_breakpoint *bps = tf->bps;
    for (int i = 0, n = tf->nbps; i < n; ++i)
        if (bps[i].attrs != nullptr)
            pdf_free_textflow_attrlist(p, bps[i].attrs);
    pdc_free(pdc, tf->bps);
    pdc_free(pdc, tf->text);
    pdc_free(pdc, tf->sarestack);
    for (int i = 0; i < tf->macrocount; ++i)
    {
        pdc_free(pdc, tf->macronames[i]);
        pdc_free(pdc, tf->macrovalues[i]);
    }
    pdc_free(pdc, tf->macronames);
    pdc_free(pdc, tf->macrovalues);
    pdc_free(pdc, tf->charmaps);
    pdc_free(pdc, tf->charclasses);
    // Holds tables and strings that an add call replaced but that were not yet freed. The list is
    // empty again once a call has succeeded or been rolled back.
    for (int i = 0; i < tf->nretired; ++i)
        pdc_free(pdc, tf->retired[i]);
    pdc_free(pdc, tf->retired);
    pdf_cleanup_textflow_fit(p, tf);
    pdc_free(pdc, tf->shaped);
    memset(tf, 0, sizeof *tf);
}

constexpr pdc_ced textflow_ced = {sizeof(pdf_textflow), init_textflow, release_textflow, nullptr};

// Gives null until the first flow of the document is created and again after
// pdf_cleanup_textflows, so a caller without a checked handle must test the result.
pdc_hvtr *textflows(PDF *p)
{
    return static_cast<pdc_hvtr *>(*pdf_doc_module_state(p, pdf_mod_textflows));
}

// The vector is made on first demand, so a document without textflows holds none. The returned
// item index is the internal handle used throughout.
int new_textflow(PDF *p)
{
    void **slot = pdf_doc_module_state(p, pdf_mod_textflows);
    if (*slot == nullptr)
        *slot = pdc_hvtr_new(p->pdc, &textflow_ced, p, nullptr);
    return pdc_hvtr_reclaim_item(static_cast<pdc_hvtr *>(*slot));
}

} // namespace

pdf_textflow *pdf_get_textflow(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_textflowhandle);
    pdf_textflow *tf = pdc_hvtr_at<pdf_textflow>(textflows(p), handle);
    pdc_core *pdc = p->pdc;
    // The back pointer and the log flags are refreshed at each fetch, so a change of the logging
    // level takes effect at the next call that looks up the flow.
    tf->p = p;
    tf->logg1 = pdc_logg_is_enabled(pdc, 1, trc_textflow);
    tf->logg2 = pdc_logg_is_enabled(pdc, 2, trc_textflow);
    tf->logg3 = pdc_logg_is_enabled(pdc, 3, trc_textflow);
    tf->logg5 = pdc_logg_is_enabled(pdc, 5, trc_textflow);
    return tf;
}

namespace
{

pdf_textflow *get_textflow(PDF *p, int handle)
{
    return pdf_get_textflow(p, handle);
}

// Analyses the whole text of a create call.
void analyze_text(pdf_textflow *tf)
{
    // Ends because pdf_analyze_textflow moves fragment_offset forward; a call that consumed
    // nothing would loop here forever. With srclen 0 the body does not run.
    while (tf->fragment_offset < tf->srclen)
        pdf_analyze_textflow(tf, 0);
}

// What an add call may change, to be put back when it fails.
struct tf_snapshot
{
    int text_len;
    int nbps;
    // A copy of the last breakpoint that existed before the call, because the call may alter that
    // one in place as well as append new ones.
    pdf_breakpoint lastbp;
    pdf_tf_pair cur;
    pdf_tf_pair initopts;
    // The entries are copied, not just the pointer, because the call can pop and overwrite them
    // within the same array.
    pdf_tf_pair *sarestack; // temporary copy
    int sarecount;
    pdf_tf_state st;
    pdf_tf_fontstate fs;
    // For the macro tables and the two character tables below, the pointer and count are enough: a
    // call installs a new array instead of editing the old one, and the old one is kept in
    // tf->retired until the outcome is known.
    char **macronames;
    char **macrovalues;
    int macrocount;
    pdf_charmap_entry *charmaps;
    int ncharmaps;
    pdf_charclass_entry *charclasses;
    int ncharclasses;
    int replacedchars, unknownchars;
};

void take_snapshot(PDF *p, pdf_textflow *tf, tf_snapshot *s)
{
    s->text_len = tf->text_len;
    s->nbps = tf->nbps;
    if (tf->nbps > 0)
        s->lastbp = tf->bps[tf->nbps - 1];
    s->cur = tf->cur;
    s->initopts = tf->initopts;
    s->sarecount = tf->sarecount;
    s->sarestack = nullptr;
    if (tf->sarecount > 0)
    {
        size_t n = (size_t)tf->sarecount * sizeof(pdf_tf_pair);
        s->sarestack =
            static_cast<pdf_tf_pair *>(pdc_malloc_tmp(p->pdc, n, "tf snapshot", nullptr, nullptr));
        memcpy(s->sarestack, tf->sarestack, n);
    }
    s->st = tf->st;
    s->fs = tf->fs;
    s->macronames = tf->macronames;
    s->macrovalues = tf->macrovalues;
    s->macrocount = tf->macrocount;
    s->charmaps = tf->charmaps;
    s->ncharmaps = tf->ncharmaps;
    s->charclasses = tf->charclasses;
    s->ncharclasses = tf->ncharclasses;
    s->replacedchars = tf->replacedchars;
    s->unknownchars = tf->unknownchars;
    // room to keep every table and redefined macro the call may replace
    int need = 4 + 2 * tf->macrocount;
    // Example: with 3 macros need is 10, made of 6 slots for their name and value strings and 4
    // for the macronames, macrovalues, charmaps and charclasses arrays. The list is enlarged here,
    // before the call changes anything, and it does not shrink.
    if (need > tf->retiredcap)
    {
        tf->retired = static_cast<void **>(
            pdc_realloc(p->pdc, tf->retired, (size_t)need * sizeof(void *), "tf retired"));
        tf->retiredcap = need;
    }
    tf->nretired = 0;
    // Stays set until the add call either succeeds or is rolled back; both paths clear it together
    // with nretired.
    tf->retiring = 1;
}

// The textflow as it was before the failed call. Does not raise.
void roll_back(PDF *p, pdf_textflow *tf, const tf_snapshot *s)
{
    // a call only appends breakpoints (its line-break pass inserts only among its own)
    for (int i = s->nbps; i < tf->nbps; ++i)
    {
        pdf_free_textflow_attrlist(p, tf->bps[i].attrs);
        tf->bps[i].attrs = nullptr;
    }
    // Must follow the loop above, which needs the larger count to find the lists of the appended
    // breakpoints.
    tf->nbps = s->nbps;
    if (s->nbps > 0)
    {
        // The call may have given this older breakpoint a new attribute list. A pointer that
        // differs from the saved one belongs to the failed call and is freed before the saved
        // breakpoint is written back; an equal pointer is still in use and is kept.
        pdf_breakpoint *bp = &tf->bps[s->nbps - 1];
        if (bp->attrs != s->lastbp.attrs)
            pdf_free_textflow_attrlist(p, bp->attrs);
        *bp = s->lastbp;
    }
    // Shortening the count is enough to drop the appended characters. The buffer and its capacity
    // stay as they are and later text overwrites the rest.
    tf->text_len = s->text_len;
    tf->replacedchars = s->replacedchars;
    tf->unknownchars = s->unknownchars;
    tf->cur = s->cur;
    tf->initopts = s->initopts;
    // Writes the entries back into whatever array the flow has now, since the call may have moved
    // it. The saved pointer is null when the count was 0, hence the test.
    if (s->sarecount > 0)
        memcpy(tf->sarestack, s->sarestack, (size_t)s->sarecount * sizeof(pdf_tf_pair));
    tf->sarecount = s->sarecount;
    tf->st = s->st;
    tf->fs = s->fs;
    // tables the call installed go; the replaced ones come back
    pdc_core *pdc = p->pdc;
    // A changed pointer is the sign that the call installed its own table; an unchanged one needs
    // no work.
    if (tf->macronames != s->macronames)
    {
        // Stops at macro_new, not macrocount: the loop must not free strings that the restored
        // table still points to.
        for (int i = 0; i < tf->macro_new; ++i)
        {
            pdc_free(pdc, tf->macronames[i]);
            pdc_free(pdc, tf->macrovalues[i]);
        }
        pdc_free(pdc, tf->macronames);
        pdc_free(pdc, tf->macrovalues);
        tf->macronames = s->macronames;
        tf->macrovalues = s->macrovalues;
        tf->macrocount = s->macrocount;
    }
    if (tf->charmaps != s->charmaps)
    {
        pdc_free(pdc, tf->charmaps);
        tf->charmaps = s->charmaps;
        tf->ncharmaps = s->ncharmaps;
    }
    if (tf->charclasses != s->charclasses)
    {
        pdc_free(pdc, tf->charclasses);
        tf->charclasses = s->charclasses;
        tf->ncharclasses = s->ncharclasses;
    }
    // The retired entries are the tables and strings that have just been put back, so the list is
    // emptied without freeing them.
    tf->nretired = 0;
    tf->retiring = 0;
}

// After a failure: memory errors and the exception policy raise, "return" gives -1.
int fail(PDF *p, int policy)
{
    // Callers undo their work before coming here, because a rethrow leaves them without running
    // anything further.
    pdc_core *pdc = p->pdc;
    if (policy != 0 || pdc_get_errnum(pdc) == 1000)
        pdc_rethrow(pdc);
    return -1;
}

} // namespace

int pdf_is_valid_textflow_handle(PDF *p, int handle)
{
    // The document is tested first because the vector lives in its module state. A document in
    // which no flow was created has a null vector, and then no handle is valid.
    if (p->document == nullptr || handle < 0)
        return 0;
    pdc_hvtr *v = textflows(p);
    return v != nullptr && pdc_hvtr_check_item(v, handle);
}

void pdf_cleanup_textflows(PDF *p)
{
    pdf_cleanup_textflow_variables(p, 1);
    void **slot = pdf_doc_module_state(p, pdf_mod_textflows);
    pdc_hvtr *v = static_cast<pdc_hvtr *>(*slot);
    *slot = nullptr;
    pdc_hvtr_delete(v);
}

void pdf_textflow_font_missing(PDF *p)
{
    // Where fonts must be embedded, the default font is loaded with the raising policy, so the
    // client sees the reason that load gives. The general message follows only if the load
    // unexpectedly works.
    if (pdf_fonts_need_embedding(p))
    {
        // the default font's own refusal, as an explicit Helvetica gets it
        if (pdf_load_default_font(p, "host", 1) >= 0)
            pdc_error(p->pdc, PDF_E_TEXTFLOW_FONT_NOT_SPECIFIED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdc_error(p->pdc, PDF_E_TEXTFLOW_FONT_NOT_SPECIFIED, nullptr, nullptr, nullptr, nullptr);
}

int pdf__create_textflow(PDF *p, const char *text, int len, const char *optlist)
{
    return pdf_create_textflow_pair(p, text, len, optlist, nullptr);
}

// When given is set it replaces the parsed options as a whole, but optlist is still parsed first,
// and the tables found in it are still registered.
int pdf_create_textflow_pair(PDF *p, const char *text, int len, const char *optlist,
                             const pdf_tf_pair *given)
{
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = static_cast<pdf_tf_pair *>(
        pdc_malloc_tmp(pdc, sizeof(pdf_tf_pair), "pdf__create_textflow", nullptr, nullptr));
    pdf_init_textflow_pair(p, pair);
    // Set after setjmp and read after a longjmp, so it must be volatile; otherwise its value in
    // the catch block would be indeterminate. -1 there means that no item was reclaimed.
    volatile int handle = -1;
    // Fetched before anything can fail, so the catch block has a valid policy even if the option
    // list was never parsed.
    pair->tf.errorpolicy = pdf_get_errorpolicy(p, nullptr, 1);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        len = pdc_check_text_length(pdc, &text, len, PDF_TF_MAXTEXTLEN);
        handle = new_textflow(p);
        pdf_textflow *tf = get_textflow(p, handle);
        pdc_logg_cond(pdc, 1, trc_textflow, "\tInitializing of Textflow...\n");
        pdc_option_result *res = pdf_parse_textflow_optlist(p, tf, optlist, pdf_tf_main, pair);
        if (given != nullptr)
            *pair = *given;
        // a flow that names no font starts in Helvetica; where the standards want every
        // font embedded it has none, and text that reaches no font of its own fails as an
        // explicit Helvetica would
        if (pair->to.font < 0 && !pdf_fonts_need_embedding(p))
        {
            // Under the "return" policy a failed load gives a negative font instead of raising. It
            // is turned into an exception here, so that the catch block releases the new item.
            int font = pdf_load_default_font(p, "host", pair->tf.errorpolicy);
            if (font < 0)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            pair->to.font = font;
            // Marks the font as set, as if the client had named it. This also makes to.mask
            // nonzero for the attrs test further down.
            pair->to.mask |= PDF_TO_BIT(to_font);
        }
        pdf_log_textflow_options(p, tf, pair, pdf_tf_main, optlist);
        pdf_textflow_options *o = &pair->tf;
        // A new flow has no open matchbox, so a request to end one (2) is refused, while 1 starts
        // the flow with one already open.
        if (o->matchbox == 2)
            pdc_error(pdc, PDF_E_TEXTFLOW_NO_MATCHBOX_OPEN, nullptr, nullptr, nullptr, nullptr);
        if (res != nullptr)
            pdf_register_textflow_tables(p, tf, res);
        tf->initopts = *pair;
        tf->cur = *pair;
        if (o->matchbox == 1)
        {
            tf->st.mboxopen = 1;
            tf->st.mboxcount = 1;
        }
        tf->fs.font = -1;
        pdf_calc_textflow_textstate(tf, 1);
        int first = pdf_add_breakpoint(tf, PDF_BP_NEXTPARA, 0, "at the very begining");
        bool attrs = o->setmask != 0 || o->setmask2 != 0 || pair->to.mask != 0;
        // Most flows need no list at the start, because initopts already holds their options. One
        // is attached when a matchbox, leader or shadow has to begin with the first breakpoint.
        if (attrs && (o->matchbox == 1 || tf->cur_leader != nullptr || tf->cur_shadow != nullptr))
        {
            pdf_new_textflow_attrlist(tf, first);
            tf->bps[first].reason |= PDF_BP_NEWATTRS;
        }
        // Substitution may return a different buffer and changes len through the pointer, so it
        // must come before src and srclen are set. The flow is then looked up again instead of
        // relying on the earlier pointer.
        if (pair->tf.substitute && len > 0)
        {
            text = pdf_substitute_textflow_text(p, nullptr, pair, text, &len);
            tf = get_textflow(p, handle);
        }
        // The flow borrows this text and does not own it, which is why src is reset to null once
        // the analysis is over.
        tf->src = text;
        tf->srclen = len;
        tf->fragment_offset = 0;
        if (len > 0)
        {
            pdc_logg_cond(pdc, 1, trc_textflow, "\tAnalizing the whole text...\n");
            analyze_text(tf);
        }
        else
        {
            pdc_logg_cond(pdc, 1, trc_textflow, "\tText is empty\n");
            pdf_add_breakpoint(tf, 0, 0, "because of empty text");
        }
        tf->src = nullptr;
    }
    if (pdc_catch_intern(pdc))
    {
        if (handle >= 0)
            pdc_hvtr_release_item(textflows(p), handle);
        // Released first, raised afterwards: under the exception policy nothing after this call
        // would run.
        return fail(p, pair->tf.errorpolicy);
    }
    return handle;
}

int pdf__add_textflow(PDF *p, int textflow, const char *text, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // -1 asks for a new flow. It is created empty and then filled by the ordinary add path, so
    // both cases share the same code and rollback.
    const int handle = textflow == -1 ? pdf__create_textflow(p, "", 0, "") : textflow;
    if (handle == -1)
        return -1;
    pdf_textflow *tf = get_textflow(p, handle);
    // After pdf_set_textflow_endmarker has run, the flow ends in its stop marker and its arrays
    // are trimmed, so nothing may be appended.
    if (tf->fitting_started)
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_NO_MORE_TEXT, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    tf_snapshot *snap = static_cast<tf_snapshot *>(
        pdc_malloc_tmp(pdc, sizeof(tf_snapshot), "pdf__add_textflow", nullptr, nullptr));
    // Taken before setjmp, so a failure while saving goes to the outer handler and roll_back is
    // not run on a half-filled snapshot.
    take_snapshot(p, tf, snap);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        len = pdc_check_text_length(pdc, &text, len, PDF_TF_MAXTEXTLEN);
        // The options go in first, without text, because the text format and the substitute
        // setting read below must already be those of this call.
        pdf_add_textflow_piece(tf, nullptr, 0, optlist);
        const int format = tf->cur.to.textformat;
        if (len > 0 && tf->cur.tf.substitute)
        {
            // two-byte codes are found and flow as the characters they stand for
            const char *utf8 = pdf_textflow_bytes2_utf8(p, &tf->cur, text, &len);
            if (utf8 != nullptr)
            {
                // The format is switched to match the converted bytes, for this text only; the
                // saved value is put back after the piece is added.
                text = utf8;
                tf->cur.to.textformat = pdc_tf_utf8;
            }
            text = pdf_substitute_textflow_text(p, tf, &tf->cur, text, &len);
            tf = get_textflow(p, handle);
        }
        pdf_add_textflow_piece(tf, text, len, nullptr);
        // the next add reads its text in the format this one was given
        tf->cur.to.textformat = format;
        // the call stands: what its tables replaced can go
        for (int i = 0; i < tf->nretired; ++i)
            pdc_free(pdc, tf->retired[i]);
        // The entries were just freed; without this reset release_textflow would free them a
        // second time.
        tf->nretired = 0;
        tf->retiring = 0;
    }
    if (pdc_catch_intern(pdc))
    {
        tf->src = nullptr;
        // Read before the rollback, which restores the older cur. This way an errorpolicy given in
        // the failed call's own option list still decides how the failure is reported.
        int policy = tf->cur.tf.errorpolicy;
        // Needed even for a flow that is released next, so that release_textflow finds one
        // consistent set of tables and an empty retired list.
        roll_back(p, tf, snap);
        // a flow the failed call made itself has no handle the client knows
        if (textflow == -1)
            pdc_hvtr_release_item(textflows(p), handle);
        return fail(p, policy);
    }
    return handle;
}

void pdf__delete_textflow(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_textflowhandle);
    pdc_hvtr_release_item(textflows(p), handle);
}

// Closes the flow for further text on the first call; later calls just store the new fitstate.
void pdf_set_textflow_endmarker(PDF *p, int handle, int fitstate)
{
    pdc_core *pdc = p->pdc;
    pdf_textflow *tf = get_textflow(p, handle);
    if (!tf->fitting_started)
    {
        // An open matchbox is ended through the ordinary add path. That path refuses flows whose
        // fitting has started, so this has to come before fitting_started is set.
        if (tf->st.mboxopen)
            pdf__add_textflow(p, handle, "", 0, "matchbox=end");
        tf = get_textflow(p, handle);
        // the layout changes nothing when it fails: a later fit starts here again
        pdf_textflow_shape_layout(tf);
        // With bit 13 of setmask set, the last existing breakpoint is turned into the end marker;
        // otherwise a new one is appended.
        int spaceset = (tf->cur.tf.setmask & (1u << 13)) != 0;
        int last =
            spaceset && tf->nbps > 0 ? tf->nbps - 1 : pdf_add_breakpoint(tf, 0, 0, "as end marker");
        // Taken after the last call that can add a breakpoint, since adding may move the array.
        pdf_breakpoint *bp = &tf->bps[last];
        // the reserved return string cannot come from a client list
        tf->cur_matchbox = tf->cur_leader = tf->cur_shadow = nullptr;
        pdf_tf_attrlist *al = pdf_new_textflow_attrlist(tf, last);
        // The masks are reset so that, of all the options in the list, just the return string
        // counts as set.
        al->pair.to.mask = 0;
        al->pair.tf.setmask = 1u << 21;
        al->pair.tf.setmask2 = 0;
        strcpy(al->pair.tf.returnstr, "_stop");
        // Assigned, not combined, so a reused breakpoint loses its former reason.
        bp->reason = PDF_BP_RETURN | PDF_BP_NEWATTRS;
        if (tf->logg3)
            pdc_logg(pdc, "\t\t\tresulting last breakpoint: position %d, reason %d\n", bp->position,
                     bp->reason);
        // A flow without text still gets one zero element, so the text pointer is not null during
        // fitting although text_len stays 0.
        if (tf->text == nullptr)
        {
            tf->text =
                static_cast<pdc_ushort *>(pdc_calloc(pdc, sizeof(pdc_ushort), "pdf_textflow text"));
            tf->text_capacity = 1;
        }
        else if (tf->text_len > 0 && tf->text_len < tf->text_capacity)
        {
            // Gives back spare room: 300 characters in an array for 1024 are cut to 300. The
            // text_len > 0 test avoids a realloc to size 0.
            tf->text = static_cast<pdc_ushort *>(pdc_realloc(
                pdc, tf->text, (size_t)tf->text_len * sizeof(pdc_ushort), "pdf_textflow text"));
            tf->text_capacity = tf->text_len;
        }
        if (tf->nbps < tf->bpcap)
        {
            // The end marker guarantees nbps of at least 1. The array may move here, so bp must
            // not be used after this point.
            tf->bps = static_cast<pdf_breakpoint *>(
                pdc_realloc(pdc, tf->bps, (size_t)tf->nbps * sizeof(pdf_breakpoint),
                            "pdf_textflow breakpoints"));
            tf->bpcap = tf->nbps;
        }
        // Set last, so that a failure in any step above leaves the flow open and the whole closing
        // work is tried again at the next fit.
        tf->fitting_started = 1;
    }
    tf->fitstate = fitstate;
}

int pdf_get_textflow_fitstate(PDF *p, int handle)
{
    return get_textflow(p, handle)->fitstate;
}

const pdf_breakpoint *pdf_get_textflow_breakpoints(PDF *p, int handle, int *count)
{
    // The result is the flow's own array: the caller must not free it, and adding text or setting
    // the end marker may move it.
    pdf_textflow *tf = get_textflow(p, handle);
    *count = tf->nbps;
    return tf->bps;
}

const pdc_ushort *pdf_get_textflow_text(PDF *p, int handle, int *count)
{
    // Also the flow's own memory. It has no terminator, so count is the only limit, and it can be
    // null while the flow has no text.
    pdf_textflow *tf = get_textflow(p, handle);
    *count = tf->text_len;
    return tf->text;
}

int pdf_get_textflow_charcount(PDF *p, int handle)
{
    pdf_textflow *tf = get_textflow(p, handle);
    // Example: 90 stored characters and a numspaces_total of 10 give 100, so the result can exceed
    // the count from pdf_get_textflow_text.
    return tf->text_len + tf->st.numspaces_total;
}

// ---- API entries ---------------------------------------------------------------------------

extern "C" int PDF_create_textflow(PDF *p, const char *text, int len, const char *optlist)
{
    // Each %T takes two arguments, a pointer and a length. So text and len feed the first, the
    // second len feeds %d, and optlist with 0 feeds the last; the order must match the format.
    if (!pdf_enter_api(p, pdf_fn_PDF_create_textflow, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_create_textflow);
    int handle = pdf__create_textflow(p, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_create_textflow, handle);
}

extern "C" int PDF_add_textflow(PDF *p, int textflow, const char *text, int len,
                                const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_textflow, "(p_%p, %d, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), textflow, text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_add_textflow);
    // -1 is a request for a new flow and not a handle, so it bypasses pdf_handle_arg.
    int h = textflow == -1 ? -1 : pdf_handle_arg(p, textflow);
    int handle = pdf__add_textflow(p, h, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_textflow, handle);
}

extern "C" void PDF_delete_textflow(PDF *p, int textflow)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_delete_textflow, "(p_%p, %d)\n", static_cast<void *>(p),
                       textflow))
        return;
    pdf__delete_textflow(p, pdf_handle_arg(p, textflow));
    pdf_exit_api(p, pdf_fn_PDF_delete_textflow);
}
