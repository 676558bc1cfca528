// The end of a document: end options, every document-level object in its fixed order, the
// catalog, the cross-reference section, and the release of the per-document states.
#include "document/pdf_doc_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_strlist.h"
#include "document/pdf_docxmp.h"
#include "document/pdf_linearize.h"
#include "options/pdc_virtfile.h"


// Writes the modules of a phase outside object streams unless `kind` is placed in them.
static void run_phase_channel(PDF *p, int phase, int kind)
{
    // The decision is taken once and kept, so that the push and the pop stay paired whatever the
    // phase does.
    bool plain = !(p->objstm_flags & kind);
    if (plain)
        pdc_channel_push_plain(p->out);
    pdf_run_module_phase(p, phase);
    if (plain)
        pdc_channel_pop(p->out);
}

// The phases write their objects before the catalog is begun, because no other object can be
// written inside an open one. Modules keep the numbers they got, and their catalog hooks write the
// references: the metadata phase stores its stream's number and pdf_cat_metadata uses it. The
// result is the catalog's object number for the trailer.
static int write_catalog_group(PDF *p)
{
    pdc_output *out = p->out;
    pdf_document *doc = p->document;
    bool plain = !(p->objstm_flags & PDC_OBJSTM_PAGES);
    if (plain)
        pdc_channel_push_plain(out);
    int pages = pdf_write_pages(p);
    if (plain)
        pdc_channel_pop(out);
    int labels = pdf_write_pagelabels(p);
    pdf_run_module_phase(p, pdf_phase_form);
    pdf_run_module_phase(p, pdf_phase_collection);
    pdf_run_module_phase(p, pdf_phase_metadata);
    pdf_run_module_phase(p, pdf_phase_dpartroot);
    run_phase_channel(p, pdf_phase_nametrees, PDC_OBJSTM_NAMES);
    pdf_run_module_phase(p, pdf_phase_outputintents);
    pdf_run_module_phase(p, pdf_phase_structtree);
    pdf_run_module_phase(p, pdf_phase_optcontent);

    // the catalog never goes into an object stream
    pdc_channel_push_plain(out);
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Type/Catalog");
    pdc_write_extensions(out, p->compatibility);
    pdc_objref(out, "/Pages", pages);
    // A document without page labels gets -1 and no entry.
    if (labels != -1)
        pdc_objref(out, "/PageLabels", labels);
    pdf_run_module_catalog(p, pdf_cat_dpartroot);
    pdf_run_module_catalog(p, pdf_cat_names);
    pdf_run_module_catalog(p, pdf_cat_viewerprefs);
    if (doc->pagelayout != 0)
        pdc_printf(out, "/PageLayout/%s", pdc_get_keyword(doc->pagelayout, pdf_pagelayout_pdfkeylist));
    // The modes 0 and 1 write nothing, which leaves the viewer its default; the layout above is
    // left out only for 0.
    if (doc->openmode > 1)
        pdc_printf(out, "/PageMode/%s", pdc_get_keyword(doc->openmode, pdf_openmode_pdfkeylist));
    pdf_run_module_catalog(p, pdf_cat_outlines);
    pdf_run_module_catalog(p, pdf_cat_openaction);
    if (doc->uri != nullptr)
    {
        pdc_puts(out, "/URI<</Base");
        pdf_put_hypertext(p, doc->uri);
        pdc_puts(out, ">>");
    }
    pdf_run_module_catalog(p, pdf_cat_form);
    // Three cases: a language is written as text, an option given as an empty string becomes
    // /Lang(), and one not given leaves the key out.
    if (doc->lang[0] != 0)
    {
        pdc_puts(out, "/Lang");
        pdf_put_hypertext(p, doc->lang);
    }
    else if (doc->lang_given)
        pdc_puts(out, "/Lang()");
    pdf_run_module_catalog(p, pdf_cat_tagging);
    pdf_run_module_catalog(p, pdf_cat_outputintents);
    pdf_run_module_catalog(p, pdf_cat_search);
    pdf_run_module_catalog(p, pdf_cat_metadata);
    pdf_run_module_catalog(p, pdf_cat_af);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    pdc_channel_pop(out);
    return id;
}

// Everything after the options; the output is closed at the end.
static void write_document_objects(PDF *p)
{
    pdc_output *out = p->out;
    pdf_document *doc = p->document;
    // In the error state the output is only closed; no object is written, since the document's
    // content may be incomplete.
    if (pdf_get_state(p) == pdf_state_error)
    {
        pdc_close_output(out, 0);
        return;
    }
    if (pdf_last_page_number(p) == 0)
    {
        pdc_error(p->pdc, PDF_E_DOC_GENERATED_DOCUMENT_NOT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // checked before anything is written, so that no invalid file is produced
    if (p->pdfua == 1 && !pdf_doc_has_title(p))
    {
        pdc_error(p->pdc, PDF_E_PDFUA_XMP_PROPERTY_DC, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // output intents come with the colour part, so a PDF/X document has none yet
    if (p->pdfx != 0 && p->outputintent == -1)
    {
        pdc_error(p->pdc, PDF_E_PDFX_NO_OUTPUT_INTENT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdf_run_module_phase(p, pdf_phase_attachments);
    pdf_run_module_phase(p, pdf_phase_vgtemplates);
    pdf_run_module_phase(p, pdf_phase_images);
    pdf_run_module_phase(p, pdf_phase_tagging);
    // The information comes before the catalog group because its entries are handed to the XMP
    // packet, which the metadata phase inside that group writes.
    run_phase_channel(p, pdf_phase_info, PDC_OBJSTM_DOCINFO);
    pdf_run_module_phase(p, pdf_phase_encoding);
    pdf_run_module_phase(p, pdf_phase_fonts);
    pdf_run_module_phase(p, pdf_phase_extgstates);
    int root = write_catalog_group(p);
    pdf_run_module_phase(p, pdf_phase_colorspaces);
    // The catalog is already written here, so a reference its outlines hook made can only name a
    // number assigned earlier.
    run_phase_channel(p, pdf_phase_outlines, PDC_OBJSTM_BOOKMARKS);
    // Objects still held back must be written before the cross-reference section, which records
    // where each object lies.
    pdc_cos_flush_all(out);
    pdc_write_xref_trailer(out, doc->info_id, root);
    pdc_close_output(out, 0);
}

void pdf__end_document(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_check_suspended_pages(p);
    pdf_document *doc0 = p->document;
    if (doc0->tag_item != -1)
    {
        int id = doc0->tag_item;
        // The item is cleared before the call, so a failure inside it cannot lead to the same item
        // being ended twice.
        doc0->tag_item = -1;
        pdf_doc_tagging_service(p)->end_document_item(p, id);
    }
    // With no options, or an empty string, the metadata end step is skipped too, and the packet
    // stays as the begin step left it.
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r =
            pdc_parse_optionlist(pdc, optlist, pdf_end_document_options_table(), pdc_true);
        pdf_set_document_options(p, r, -2);
        // Follows the options, because it reads the autoxmp setting and any metadata list as they
        // stand after them.
        pdf_doc_metadata_end(p);
    }
    // A document that fails while its objects are written leaves no partial file behind.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        write_document_objects(p);
        // Linearization works on the finished file, so it waits until the output is closed, and it
        // is skipped for a document in the error state. It runs under the same setjmp, so its
        // failure also discards the output.
        if (pdf_doc_state_of(p)->linstate != nullptr && pdf_get_state(p) != pdf_state_error)
            pdf_finish_linearization(p);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_abort_output(p->out);
        pdf_cleanup_linearization(p, 1);
        pdc_rethrow(pdc);
        return;
    }
    // The steps from here to the cleanup use the document's file name and the output buffer, so
    // they must come before pdf_cleanup_document deletes the document.
    pdf_document *doc = p->document;
    if (doc->createlorv)
    {
        long size = 0;
        const char *data = pdf__get_buffer(p, &size, 0);
        pdc__create_lorv(pdc, doc->filename, data, static_cast<size_t>(size), "copy");
    }
    if (doc->filename != nullptr && !pdc->smokerun && pdc_logg_is_enabled(pdc, 1, trc_api))
        pdc_logg(pdc, "[Size of document: %lld bytes]\n",
                 static_cast<long long>(pdc_get_output_written(p->out)));
    pdf_cleanup_document(p);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End document #%d]\n\n", p->doc_count);
}

void pdf_cleanup_document(PDF *p)
{
    pdf_cleanup_pages(p);
    pdf_delete_document(p);
    // utility strings and string lists live as long as the document
    pdf_cleanup_stringlists(p);
    if (p->pdf_state_info_stack != nullptr)
        pdc_vtr_resize(p->pdf_state_info_stack, 0);
    // Refreshed after the stack is emptied, since a cached top would otherwise still refer to a
    // removed entry.
    pdf_refresh_ppt_top(p);
    if (p->pdf_state_stack != nullptr)
    {
        pdc_vtr_resize(p->pdf_state_stack, 0);
        pdf_refresh_state_top(p);
        // The emptied stack gets the object state as its new bottom entry, so the next document
        // can be begun. The null tests let the cleanup run even when the stacks were never
        // created.
        pdf_push_state(p, pdf_state_object);
    }
}
