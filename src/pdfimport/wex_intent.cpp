// Output intents of source documents: the component count of their profile, the copy of an
// output intent dictionary into the output, and the action "copyoutputintent" with the
// checks it shares with the page import.
#include "pdfimport/wex_intent.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "korb/korb.h"
#include "output/pdc_output.h"
#include "pdfimport/wex_import.h"
#include "pdfimport/wex_priv.h"

namespace
{

// Brings the output intent of a source document into PDF/A or PDF/X output. pdf_copy_output_intent
// first turns away cases where no copy may be made, then has prepare_copy run the profile and
// reference checks and fetch the ICC bytes. Only after that does it call wex_copy_outputintent,
// once per standard the output follows, and hand the new object numbers to the PDF object. If no
// matching dictionary was copied, the fetched profile is embedded instead. The result of the
// profile check is kept in the pdf_wex, so later callers get it without a second check.
constexpr const char *oi_subtypes[] = {"GTS_PDFA1", "GTS_PDFX"};

constexpr const char dest_profile[] = "/Root/OutputIntents[0]/DestOutputProfile";

// Whether a PDF/X identification {part, variant, year} refers to its output profile instead
// of embedding it: PDF/X-4p and PDF/X-5pg.
bool pdfx_references_profile(int part, int variant)
{
    // A source with x = {4, 4, year} or {5, 7, year} counts as referencing; {4, 0, year} does not.
    return (part == 4 && variant == 4) || (part == 5 && variant == 7);
}

bool source_references_profile(wex_context *ctx)
{
    int x[3];
    wex_get_pdfx_conformance(ctx, x);
    return pdfx_references_profile(x[0], x[1]);
}

bool output_references_profile(const PDF *p)
{
    return pdfx_references_profile(p->pdfx, p->pdfx_sublevel);
}

const char *file_of(pdf_wex *d)
{
    return wex_get_filename(d->ctx);
}

} // namespace

int wex_outprof_type(wex_context *ctx)
{
    // A referencing source is judged by the /ProfileCS string of its reference dictionary, all
    // others by /N of the embedded profile stream.
    if (source_references_profile(ctx))
    {
        if (!wex_goto_path(ctx, "/Root/OutputIntents[0]/DestOutputProfileRef"))
            return 0;
        if (!wex_dict_get(ctx, "ProfileCS") || wex_tok_type(ctx) != wex_t_stringv)
        {
            wex_error(ctx, 4366, "ProfileCS", "output profile");
            return 0;
        }
        int len = 0;
        const pdc_byte *cs = wex_tok_bytes(ctx, &len);
        // The signatures are four bytes long and padded with blanks, so "RGB " gives 3, while a
        // three-byte "RGB" matches nothing and ends in error 4394.
        static const struct
        {
            const char sig[5];
            int n;
        } map[] = {{"GRAY", 1}, {"RGB ", 3}, {"CMYK", 4}};
        for (const auto &m : map)
            if (len == 4 && memcmp(cs, m.sig, 4) == 0)
                return m.n;
        wex_error(ctx, 4394, pdc_errprintf(ctx->pdc, "%.*s", len > 64 ? 64 : len, (const char *)cs),
                  NULL);
        return 0;
    }
    // Without an embedded profile, a named printing condition alone counts as four components;
    // with neither, the result is 0.
    if (!wex_goto_path(ctx, dest_profile))
        return wex_goto_path(ctx, "/Root/OutputIntents[0]/OutputConditionIdentifier") ? 4 : 0;
    if (!wex_dict_get(ctx, "N"))
    {
        wex_error(ctx, 4366, "N", "output profile");
        return 0;
    }
    // A value that is not an integer becomes 0 and so fails the range test below, just as 2 or 5
    // does.
    int n = wex_tok_type(ctx) == wex_t_integer ? wex_tok_int(ctx) : 0;
    if (n != 1 && n != 3 && n != 4)
    {
        wex_error(ctx, 4370, NULL, NULL);
        return 0;
    }
    return n;
}

int wex_copy_outputintent(wex_context *ctx, pdc_output *out, int strict, int subtype, int *found,
                          int want_ref)
{
    pdc_core *pdc = ctx->pdc;
    // The subtype code is used directly as the index, so the order of oi_subtypes must follow the
    // wex_oi_ codes: 0 for PDF/A, 1 for PDF/X.
    const char *wanted = oi_subtypes[subtype];
    ctx->strict = strict;
    // Volatile because it changes after setjmp; a plain local would be indeterminate after a
    // longjmp.
    volatile int n = -1;
    *found = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fileloc dict;
        int hit = 0;
        // Tries the array entries in turn. With a PDF/X intent at [0] and a PDF/A one at [1], a
        // search for PDF/A misses at i = 0 and hits at i = 1. The first index that is missing or
        // holds no dictionary ends the search, and n stays -1.
        for (int i = 0; !hit; ++i)
        {
            char path[64];
            snprintf(path, sizeof path, "/Root/OutputIntents[%d]", i);
            if (!wex_goto_path(ctx, path) || wex_tok_type(ctx) != wex_t_dict_open)
                break;
            // Remembered before the lookup of /S moves the reader, so that the copy can return to
            // the start of the dictionary.
            wex_get_fileloc(ctx, &dict);
            if (!wex_dict_get(ctx, "S") || wex_tok_type(ctx) != wex_t_name)
                wex_error(ctx, 4366, "S", "output intent subtype");
            const char *s = wex_tok_string(ctx);
            pdc_logg_cond(pdc, 1, trc_wex, "\t'%s': looking for '%s', found '%.64s'\n", path,
                          wanted, s);
            hit = strcmp(s, wanted) == 0;
        }
        if (hit)
        {
            pdc_logg_cond(pdc, 1, trc_wex, "\tCopying output intent objects...\n");
            wex_set_fileloc(ctx, &dict);
            *found = wex_dict_find(ctx, want_ref ? "DestOutputProfileRef" : "DestOutputProfile");
            // The key search above has moved the reader; the copy has to start at the dictionary
            // again.
            wex_set_fileloc(ctx, &dict);
            n = pdc_begin_obj(out, 0);
            wex_copy_value(out, ctx, wex_num_output, 0);
            pdc_end_obj(out);
            // Copied objects can refer to further ones, so this repeats until nothing is pending.
            while (wex_copy_pending(out, ctx) != 0)
                ;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // Must come before the rethrow, which leaves this function; the object numbers taken for
        // unfinished copies are given back here.
        wex_copy_release_pending(out, ctx);
        pdc_rethrow(pdc);
        return -1;
    }
    return n;
}

int pdf_check_wex_oi_profile(PDF *p, int doc)
{
    pdc_core *pdc = p->pdc;
    pdf_wex *d = wex_doc(p, doc);
    // 0 means not checked yet. Returning the stored state also keeps the warning below from
    // appearing twice.
    if (d->profile_state != 0)
        return d->profile_state;
    wex_korb *k = d->korb;
    int state = 1;
    if (k != NULL && korb_getnum(k, "korbmode") == 2 &&
        korb_getnum(k, "type:%s", dest_profile) == korb_t_stream)
    {
        // Inconsistent until proven otherwise: a missing /N or an empty stream keeps state 3 and
        // leads to the warning as well.
        state = 3;
        if (korb_getnum(k, "type:%s/N", dest_profile) == korb_t_number)
        {
            d->profile_n = (int)korb_getnum(k, "%s/N", dest_profile);
            int len = 0;
            const pdc_byte *data = korb_getstream(k, &len, NULL, "%s", dest_profile);
            if (data != NULL && len > 0)
                state = pdf_check_outputintent_components(p, data, (size_t)len, d->profile_n,
                                                          &d->profile_components);
        }
        if (state == 3)
            pdc_warning(pdc, PDF_E_PDFA_INCONSISTENT_OUTPUT_INTENT,
                        pdc_errprintf(pdc, "%.256s", file_of(d)),
                        pdc_errprintf(pdc, "%d", d->profile_components),
                        pdc_errprintf(pdc, "%d", d->profile_n), NULL);
    }
    d->profile_state = state;
    return state;
}

int pdf_check_wex_oi_reference(PDF *p, int doc)
{
    pdc_core *pdc = p->pdc;
    pdf_wex *d = wex_doc(p, doc);
    const char *fname = pdc_errprintf(pdc, "%.256s", file_of(d));
    const bool srcref = source_references_profile(d->ctx);
    // Comes before the PDF/X rules, so output that is both PDF/A and PDF/X-4p refuses a referenced
    // profile too.
    if (p->pdfa != 0 && srcref)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFA_CANNOT_COPY_OUTPUT_REFERENCED, fname, NULL, NULL, NULL);
        return 0;
    }
    // Both sides must agree: referencing output needs a referencing source, and embedding output
    // needs one that does not reference its profile.
    if (output_references_profile(p))
    {
        if (srcref)
            return 1;
        pdc_set_errmsg(pdc, PDF_E_PDFX_CANNOT_COPY_OUTPUT_WITHOUT, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (srcref)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFX_CANNOT_COPY_OUTPUT_NOT, NULL, NULL, NULL, NULL);
        return 0;
    }
    // In PDF/X-4 or PDF/X-5 output that embeds its profile, a printing condition named without a
    // profile is not enough.
    if ((p->pdfx == 4 || p->pdfx == 5) &&
        korb_getnum(d->korb, "type:%s", dest_profile) == korb_t_null)
    {
        pdc_set_errmsg(pdc, PDF_E_COLOR_CANNOT_COPY_OUTPUT, fname, NULL, NULL, NULL);
        return 0;
    }
    return 1;
}

namespace
{

// The checks of a copy and the profile it brings: 1 with the profile bytes (temporary memory,
// null when the source has none), 2 when there is nothing to copy, or 0 with the reason
// recorded.
int prepare_copy(PDF *p, int doc, int raise, pdc_byte **profile, size_t *plen)
{
    pdc_core *pdc = p->pdc;
    pdf_wex *d = wex_doc(p, doc);
    *profile = NULL;
    *plen = 0;
    // Runs first because it also fills the two component counts used in the message.
    if (pdf_check_wex_oi_profile(p, doc) == 3)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFA_CANNOT_COPY_OUTPUT_BECAUSE,
                       pdc_errprintf(pdc, "%.256s", file_of(d)),
                       pdc_errprintf(pdc, "%d", d->profile_components),
                       pdc_errprintf(pdc, "%d", d->profile_n), NULL);
        return 0;
    }
    if (!pdf_check_wex_oi_reference(p, doc))
        return 0;
    // nothing to take over: PDF/X output needs an intent, PDF/A output stays as it is
    if (korb_getnum(d->korb, "type:/Root/OutputIntents[0]") == korb_t_null)
    {
        if (p->pdfx == 0)
            return 2;
        pdc_set_errmsg(pdc, PDF_E_PDFX_NO_OUTPUT_INTENT_INPUT, NULL, NULL, NULL, NULL);
        return 0;
    }
    // The reference check has passed, so the source references its profile as well. There are no
    // bytes to fetch: only the component count is taken over and *profile stays null.
    if (output_references_profile(p))
    {
        pdf_set_outputintent_components(p, wex_outprof_type(d->ctx));
        return 1;
    }
    // A condition named without a profile counts as four components, as in wex_outprof_type.
    if (korb_getnum(d->korb, "type:%s", dest_profile) == korb_t_null)
    {
        pdf_set_outputintent_components(p, 4);
        return 1;
    }
    int len = 0;
    const pdc_byte *data = korb_getstream(d->korb, &len, NULL, "%s", dest_profile);
    if (data == NULL || len <= 0)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_NO_DATA_CONTAINED, NULL, NULL, NULL, NULL);
        return 0;
    }
    // the next stream request of the query reuses its buffer
    *profile = (pdc_byte *)pdc_malloc_tmp(pdc, (size_t)len, "pdf_copy_output_intent", NULL, NULL);
    memcpy(*profile, data, (size_t)len);
    *plen = (size_t)len;
    // The result of loading becomes the result of the preparation; the caller goes on to the copy
    // only with 1.
    return pdf_load_wex_iccprofile(p, *profile, *plen, raise);
}

} // namespace

int pdf_copy_output_intent(PDF *p, int doc, int raise, int strict)
{
    pdc_core *pdc = p->pdc;
    pdf_wex *d = wex_doc(p, doc);
    // An intent set by any route blocks the copy, including one left by an earlier call of this
    // action.
    if (pdf_get_outputcondition_components(p) > 0 || pdf_get_pdfx_oi_object(p) != -1 ||
        pdf_get_pdfa_oi_object(p) != -1)
    {
        if (p->pdfa != 0)
        {
            pdc_error(pdc, PDF_E_PDFA_OUTPUT_INTENT_SPECIFIED, NULL, NULL, NULL, NULL);
            return 0;
        }
        if (p->pdfx != 0)
        {
            pdc_error(pdc, PDF_E_PDFX_OUTPUT_INTENT_SPECIFIED, NULL, NULL, NULL, NULL);
            return 0;
        }
    }
    if (p->pdfa == 0 && p->pdfx == 0)
    {
        pdc_warning(pdc, PDF_E_PDFA_OUTPUT_INTENT_NOT, NULL, NULL, NULL, NULL);
        return 1;
    }
    // the intent and its profile come from the objects of the document
    if (d->infomode || d->korb == NULL)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_INPUT_PDF_DOCUMENT_OPENED,
                       pdc_errprintf(pdc, "%.256s", file_of(d)), NULL, NULL, NULL);
        return 0;
    }
    // These outlive the setjmp block, so they are volatile. prepare_copy needs plain pointers and
    // therefore fills the locals prof and len, which are copied over once it has returned.
    pdc_byte *volatile profile = NULL;
    volatile size_t plen = 0;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_byte *prof = NULL;
        size_t len = 0;
        ok = prepare_copy(p, doc, raise, &prof, &len);
        profile = prof;
        plen = len;
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        return 0;
    }
    // 2 means there was nothing to take over and is reported as success; any other value here is a
    // failure.
    if (ok != 1)
        return ok == 2;

    // from here the output holds objects of the copy: failures raise
    const struct
    {
        int subtype;
        bool wanted;
        void (*set)(PDF *p, int objnum);
    } rows[] = {{wex_oi_pdfx, p->pdfx != 0, pdf_set_pdfx_oi_object},
                {wex_oi_pdfa, p->pdfa != 0, pdf_set_pdfa_oi_object}};
    // Needs a matching pop on both ways out, after an error as well as after success.
    pdc_channel_push_plain(p->out);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (const auto &row : rows)
        {
            if (!row.wanted)
                continue;
            int found = 0;
            int id = wex_copy_outputintent(d->ctx, p->out, strict, row.subtype, &found,
                                           output_references_profile(p));
            // With -1 the setter is not called, so the document's object number stays -1 and the
            // test after the loop can fall back to embedding.
            if (id != -1)
            {
                row.set(p, id);
                if (found)
                    pdf_mark_outputintent_embedded(p);
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_channel_pop(p->out);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_channel_pop(p->out);
    // a source without an intent of the output's own subtype: the document writes its own
    // dictionary around the profile taken over
    int own = p->pdfx != 0 ? pdf_get_pdfx_oi_object(p) : pdf_get_pdfa_oi_object(p);
    // A null profile means a referenced profile or a bare named condition, where there are no
    // bytes to embed.
    if (own == -1 && profile != NULL)
        pdf_embed_wex_iccprofile(p, profile, plen);
    if (profile != NULL)
        pdc_free_tmp(pdc, profile);
    return 1;
}
