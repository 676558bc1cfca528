// The trial placement behind "fittingpossible": a copy of the graphic placed on a page of a
// document that writes nothing, in the document part's throw-away library object, which
// mirrors what the current document demands (its version, PDF/A, PDF/X, PDF/UA, PDF/VT,
// tagging). An error there is the answer; it reaches the client's object recorded, never
// raised.
#include "vecgra/pdf_vgtrial.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "document/pdf_document.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "tagged/pdf_tagged.h"
#include "svg/svg_parser.h"
#include "text/pdf_text.h"
#include "vecgra/pdf_svg_ctx.h"

static constexpr pdc_option_def pdf_simulate_options[] = {
    {"setoption", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"begindocument", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"profilename", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"beginpage", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"fitgraphics", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_simulate_options));

namespace
{

// The options of one trial, each null when not given (texts of the parse result).
struct trial_options
{
    const char *setoption, *begindocument, *profilename, *beginpage, *fitgraphics;
};

const char *text_option(pdc_option_result *r, const char *name)
{
    char **values = nullptr;
    return pdc_get_optvalues(name, r, nullptr, &values) > 0 ? values[0] : nullptr;
}

// Appends " key=value" when the document has the standard, quoted as one option value.
void add_keyword(pdc_bstr *list, const char *key, int code, const pdc_keyword_entry *keys)
{
    const char *word = code != 0 ? pdc_get_keyword(code, keys) : nullptr;
    if (word == nullptr)
        return;
    pdc_bs_puts(list, " ");
    pdc_bs_puts(list, key);
    pdc_bs_puts(list, "={");
    pdc_bs_puts(list, word);
    pdc_bs_puts(list, "}");
}

// The nested document's begin options: what the current document demands of content.
void document_options(PDF *p, const trial_options &o, pdc_bstr *list)
{
    if (o.begindocument != nullptr)
        pdc_bs_puts(list, o.begindocument);
    else if (p->document != nullptr && pdf_get_state(p) != pdf_state_object)
    {
        const pdf_document *doc = p->document;
        add_keyword(list, "compatibility", doc->compatibility, pdf_compatibility_keylist);
        add_keyword(list, "pdfa", doc->pdfa, pdf_pdfa_keylist);
        add_keyword(list, "pdfx", doc->pdfx, pdf_pdfx_keylist);
        add_keyword(list, "pdfua", doc->pdfua, pdf_pdfua_keylist);
        add_keyword(list, "pdfvt", doc->pdfvt, pdf_pdfvt_keylist);
        if (doc->pdfvt != 0)
            pdc_bs_puts(list, " nodenamelist={a}");
        if (doc->tagged)
            pdc_bs_puts(list, " tagged=true");
    }
    pdc_bs_puts(list, " createoutput=false");
}

// A copy of the graphic for the nested object: the record's bytes with a render context of
// its own over the same parsed document. The copy frees none of what it shares.
int clone_vecgra(PDF *q, pdf_vecgra *vg)
{
    int handle = pdf_new_vecgra(q);
    pdf_vecgra *copy = pdf_get_vecgra(q, handle);
    int serial = copy->serial;
    *copy = *vg;
    copy->isclone = 1;
    copy->serial = serial;
    copy->p = q;
    copy->context = nullptr;
    copy->fallbackimage = nullptr;
    copy->gzfile = nullptr;
    copy->fp = nullptr;
    copy->parent = nullptr;
    copy->template_ = -1;
    copy->xobject = -1;
    copy->savedrgbspace = -1;
    copy->rgbspacesaved = 0;
    copy->nooutput = 0;
    copy->matchbox = nullptr;
    copy->tag = nullptr;
    copy->links = nullptr;
    if (vg->type == PDF_VG_SVG && vg->context != nullptr)
        pdf_svg_clone_context(copy, vg);
    return handle;
}

// The two option lists of the nested object, made before it exists: its document's begin
// options and the global options set in that document.
void trial_lists(PDF *p, const trial_options &o, pdc_bstr *doclist, pdc_bstr *globals)
{
    document_options(p, o, doclist);
    pdc_bs_puts(globals, "compress=0");
    const char *glyphcheck = pdc_get_keyword(p->glyphcheck, pdf_glyphcheck_text_keylist);
    if (glyphcheck != nullptr)
    {
        pdc_bs_puts(globals, " glyphcheck=");
        pdc_bs_puts(globals, glyphcheck);
    }
    if (!p->usehostfonts)
        pdc_bs_puts(globals, " usehostfonts=false");
    if (o.setoption != nullptr)
    {
        pdc_bs_puts(globals, " ");
        pdc_bs_puts(globals, o.setoption);
    }
}

// The placement in q. Raises in q whatever the placement meets.
void place_copy(PDF *p, PDF *q, const pdf_throwaway_document *td, pdf_vecgra *vg,
                const trial_options &o, const char *doclist, const char *globals,
                const char *fitopts)
{
    pdc_core *qdc = q->pdc;
    // the copy shares the parsed document: the reader's messages are not registered in q
    svg_init_errors(qdc);
    pdc_clone_filesystem(qdc, p->pdc);
    pdc_clone_reslist(qdc, p->pdc);
    td->set_option(q, "errorpolicy=exception");
    td->begin_document(q, "", 0, doclist);
    td->set_info(q, "Creator", "Vellox simulator");
    td->set_info(q, "Title", "Graphics file");
    td->set_option(q, globals);
    pdf_clone_iccprofiles(q, p);
    // an output intent of the trial's own is not built
    if (o.profilename != nullptr && o.begindocument == nullptr)
        pdc_error(qdc, 1439, "profilename", nullptr, nullptr, nullptr);

    pdf_document *qdoc = q->document;
    bool tagged = qdoc->tagged != 0;
    int docitem = tagged ? td->begin_item(q, "Document", "") : -1;
    int copy = clone_vecgra(q, vg);
    pdf_vecgra *cvg = pdf_get_vecgra(q, copy);
    if (cvg->loglevel >= 1)
        pdc_logg(p->pdc, "\n[Graphics cloned]\n[%d]\n", copy);
    if (cvg->templateatload && pdf_vecgra_create_template(q, copy) == -1)
        pdc_error(qdc, -1, nullptr, nullptr, nullptr, nullptr);
    bool vt = qdoc->pdfvt != 0;
    if (vt)
        td->begin_dpart(q, "");
    td->begin_page(q, 1000, 1000, o.beginpage != nullptr ? o.beginpage : "");
    if (tagged)
        pdf_clone_tagged_hierarchy(p, q);
    td->fit_graphics(q, copy, 0, 0, fitopts);
    if (tagged)
        pdf_tagged_end_cloned_items(q);
    td->end_page(q, "");
    if (vt)
        td->end_dpart(q, "");
    if (tagged)
        td->end_item(q, docitem);
    // a deferred template is made when the document ends
    if (pdf_get_vecgra(q, copy)->templatedeferred)
        td->end_document(q, "");
}

// The nested object's run: 1, or 0 with its error copied into the client's object. q owns
// everything the trial makes, the copy of the graphic included, and is deleted outside its
// try level.
int run_trial(PDF *p, const pdf_throwaway_document *td, pdf_vecgra *vg, const trial_options &o,
              const char *doclist, const char *globals, const char *fitopts)
{
    pdc_core *pdc = p->pdc;
    PDF *q = td->create(p);
    if (q == nullptr)
    {
        pdc_set_errmsg(pdc, 1000, "PDF_new", pdc_errprintf(pdc, "%d", (int) sizeof(PDF)),
                       nullptr, nullptr);
        return 0;
    }
    int result = 1;
    if (setjmp(td->jbuf(q)->jbuf) == 0)
        place_copy(p, q, td, vg, o, doclist, globals, fitopts);
    if (td->caught(q))
    {
        td->take_error(p, q);
        result = 0;
    }
    td->destroy(q);
    return result;
}

} // namespace

int pdf_simulate_vecgra(pdf_vecgra *vg, const char *simopts, const char *fitopts)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    trial_options o = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (simopts != nullptr && *simopts != 0)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, simopts, pdf_simulate_options, pdc_true);
        o = {text_option(r, "setoption"), text_option(r, "begindocument"),
             text_option(r, "profilename"), text_option(r, "beginpage"),
             text_option(r, "fitgraphics")};
    }
    const pdf_throwaway_document *td = pdf_get_throwaway_document(p);
    if (vg->loglevel >= 1)
        pdc_logg(pdc, "\n\tSimulation runs ...\n");

    // the lists are the client object's, made before the trial: nothing of the client's
    // object is made while a raise of the nested one may unwind
    pdc_try_room(pdc);
    pdc_bstr *doclist = pdc_bs_new(pdc);
    pdc_bstr *globals = pdc_bs_new(pdc);
    pdc_bstr *volatile held[2] = {doclist, globals};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        trial_lists(p, o, doclist, globals);
    if (pdc_catch_intern(pdc))
    {
        pdc_bs_delete(held[0]);
        pdc_bs_delete(held[1]);
        pdc_rethrow(pdc);
    }

    const char *fit = o.fitgraphics != nullptr ? o.fitgraphics : fitopts;
    int result = run_trial(p, td, vg, o, pdc_bs_get_cptr(doclist), pdc_bs_get_cptr(globals),
                           fit != nullptr ? fit : "");
    pdc_bs_delete(doclist);
    pdc_bs_delete(globals);
    if (vg->loglevel >= 1)
        pdc_logg(pdc, "\tSimulation was %ssuccesful\n\n", result ? "" : "un");
    return result;
}
