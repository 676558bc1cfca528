// The document's XMP packet from begin to end.
#include "document/pdf_docxmp.h"

#include <string.h>

#include "document/pdf_doc_priv.h"
#include "document/pdf_docinfo.h"
#include "options/pdc_optlist.h"
#include "metadata/pdf_metadata.h"

namespace
{
// Holds one metadata state per document in a module slot and carries it from the begin options to
// the catalog. An option list is parked in the state first, and the begin or end step turns it
// into a packet or updates the existing one; without a list, autoxmp yields an automatic packet.
// With autoxmp on, the information entries and the identification of the claimed standards are
// then added and the packet is finished. Only after that may the stream be written, which stores
// the object number that the catalog step refers to. Cleanup releases the packet, any list still
// waiting and the state itself.
struct docxmp_state
{
    pdc_xmp *xmp;
    char *optlist; // metadata option list waiting for the metadata step
    int id;        // the metadata stream, -1 none
};
static_assert(std::is_trivially_destructible_v<docxmp_state>);

// The state is made lazily: with `create` false a document that never asked for metadata gets
// null, so callers test for it. With `create` true null comes back only when no document is open.
docxmp_state *get_state(PDF *p, bool create)
{
    if (p->document == nullptr)
        return nullptr;
    void **slot = pdf_doc_module_state(p, pdf_mod_metadata);
    if (*slot == nullptr && create)
    {
        docxmp_state *st = static_cast<docxmp_state *>(
            pdc_calloc(p->pdc, sizeof(docxmp_state), "pdf_set_doc_metadata_option"));
        // The zeroed memory would read as object 0, so the "no stream" mark is set before the
        // state becomes reachable through the slot.
        st->id = -1;
        *slot = st;
    }
    return static_cast<docxmp_state *>(*slot);
}

bool is_pdfa(PDF *p)
{
    // Codes outside 1 to 8 count as no PDF/A, which also keeps p->pdfa within the two tables
    // indexed by it below.
    return p->pdfa >= 1 && p->pdfa <= 8;
}

// The automatic packet of the document.
pdc_xmp *create_packet(PDF *p)
{
    pdc_bool pdfa = is_pdfa(p);
    // Codes 1 and 2 (part 1) give the arguments 1 and 3, codes 3 to 8 (parts 2 and 3) give 2 and
    // 3, and a document without PDF/A gives 1 and 2.
    return pdc_xmp_create_packet(p->pdc, PDC_XMP_DOCUMENT, p->pdfa >= 3 && pdfa ? 2 : 1,
                                 pdfa ? 3 : 2, pdfa);
}

// Runs the kept option list into the packet: a new one of `kind`, or the existing one.
void apply_option(PDF *p, docxmp_state *st, int kind)
{
    pdc_core *pdc = p->pdc;
    // The list is detached from the state before it is parsed, so it is run once: if it fails,
    // neither a later step nor the cleanup sees the freed text again.
    char *text = st->optlist;
    st->optlist = nullptr;
    pdc_xmp *volatile xmp = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_option_result *r = pdf_parse_metadata_optlist(p, nullptr, text);
        if (st->xmp == nullptr)
            xmp = pdf_process_metadata_option(p, r, pdc_true, kind);
        else
            xmp = pdf_update_metadata_option(p, st->xmp, nullptr, 0, r, pdc_true, kind);
    }
    // Success and failure both come through here, so the text is freed exactly once before the
    // error is passed on. After a failure st->xmp keeps the packet it had.
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, text);
    if (failed)
        pdc_rethrow(pdc);
    st->xmp = xmp;
}

// The levels whose packet carries the metadata date, version and rendition class.
constexpr bool pdfx_dated[] = {false, false, true, false, false, true, true, true, true, true};

// pdfaid:part and pdfaid:conformance by PDF/A code.
const char *const pdfa_parts[] = {nullptr, "1", "1", "2", "2", "2", "3", "3", "3"};
// Both tables are read with the same index: code 5 gives part 2 with conformance U, code 7 gives
// part 3 with B. Entry 0 is null and must not be reached, which the is_pdfa test ensures.
const char *const pdfa_conformances[] = {nullptr, "A", "B", "A", "B", "U", "A", "B", "U"};

void add(pdc_xmp *xmp, const char *prefix, const char *name, const char *value,
         const char *attributes = nullptr)
{
    pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DOCINFO, prefix, name, value, attributes);
}

void add_identification(PDF *p, pdc_xmp *xmp, const char *date)
{
    pdf_document *doc = p->document;
    // The word is only ever extended with |=, so a document claiming several standards keeps the
    // earlier bits: PDF/A together with PDF/UA ends with both set.
    pdc_uint32 word = pdc_xmp_get_conformance(xmp);
    if (doc->pdfx >= 1 && doc->pdfx <= 9)
    {
        pdc_xmp_set_conformance(xmp, word |= PDC_XMP_CONF_PDFX);
        // The default is added only when the information has no such key; otherwise add_entry
        // supplies the value and the property would appear twice.
        if (pdf_get_info(p, "Trapped") == nullptr)
            add(xmp, "pdf", "Trapped", "False");
        add(xmp, "pdfxid", "GTS_PDFXVersion", pdf_pdfx_version_text(doc->pdfx));
        if (doc->pdfx == 1)
            add(xmp, "pdfx", "GTS_PDFXConformance", "PDF/X-1a:2001");
        // The table is true for the codes 2 and 5 to 9. Its ten entries match the range 1 to 9
        // tested above, so a new code needs a new entry and a wider test.
        if (pdfx_dated[doc->pdfx])
        {
            add(xmp, "xmp", "MetadataDate", date);
            add(xmp, "xmpMM", "VersionID", "1");
            add(xmp, "xmpMM", "RenditionClass", "default");
        }
    }
    if (is_pdfa(p))
    {
        pdc_xmp_set_conformance(xmp, word |= PDC_XMP_CONF_PDFA);
        add(xmp, "pdfaid", "part", pdfa_parts[p->pdfa]);
        add(xmp, "pdfaid", "conformance", pdfa_conformances[p->pdfa]);
    }
    if (p->pdfvt == 1 || p->pdfvt == 2)
    {
        pdc_xmp_set_conformance(xmp, word |= PDC_XMP_CONF_PDFVT);
        add(xmp, "pdfvtid", "GTS_PDFVTVersion", p->pdfvt == 1 ? "PDF/VT-1" : "PDF/VT-2");
        add(xmp, "pdfvtid", "GTS_PDFVTModDate", date);
    }
    if (p->pdfua == 1)
    {
        pdc_xmp_set_conformance(xmp, word |= PDC_XMP_CONF_PDFUA);
        add(xmp, "pdfuaid", "part", "1");
    }
}

// The schema prefix of a standard information key; null for custom keys.
const char *info_prefix(const char *key)
{
    // The comparison is exact and case-sensitive, so "title" counts as a custom key.
    static const char *const rows[][2] = {{"Author", "dc"},   {"Creator", "xmp"},
                                          {"Keywords", "pdf"}, {"Subject", "dc"},
                                          {"Title", "dc"},    {"Trapped", "pdf"}};
    for (const auto &row : rows)
        if (strcmp(key, row[0]) == 0)
            return row[1];
    return nullptr;
}

void add_entry(PDF *p, pdc_xmp *xmp, const char *key, const char *value)
{
    pdc_core *pdc = p->pdc;
    // a key set while no packet was asked for is checked when the packet is made
    if (info_prefix(key) == nullptr)
        pdc_xmp_check_infokey(pdc, key, strlen(key));
    // A raise between the duplication and the setjmp would lose the copy, hence this call comes
    // before it.
    pdc_try_room(pdc);
    char *volatile copy = pdc_strdup(pdc, value);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char *text = copy;
        pdc_xmp_escape_value(pdc, &text, pdc_true);
        // Escaping may put another pointer into `text`. It is stored back into the volatile
        // `copy`, whose value survives a longjmp, so that the release below gets the current
        // string.
        copy = text;
        // XMP holds the Dublin Core title and description as language alternatives, which need a
        // default language; the author, though also "dc", is not one.
        bool lang = strcmp(key, "Title") == 0 || strcmp(key, "Subject") == 0;
        pdc_logg_cond(pdc, 3, trc_xmp, "\t\t%s: %s\n", key, text);
        add(xmp, info_prefix(key), key, text, lang ? "xml:lang=\"x-default\"" : nullptr);
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, copy);
    if (failed)
        pdc_rethrow(pdc);
}
} // namespace

// The automatic packet into the state. The state comes first: the right side of an
// assignment is evaluated before its left, so a state allocation failing after the packet
// was made would lose the packet.
static void set_auto_packet(PDF *p)
{
    docxmp_state *st = get_state(p, true);
    st->xmp = create_packet(p);
}

void pdf_set_doc_metadata_option(PDF *p, const char *optlist)
{
    docxmp_state *st = get_state(p, true);
    // The copy is made before the old list is freed, so a failed allocation leaves the old list in
    // place. A second call replaces the first list and does not append to it.
    char *copy = pdc_strdup(p->pdc, optlist);
    if (st->optlist != nullptr)
        pdc_free(p->pdc, st->optlist);
    st->optlist = copy;
}

void pdf_doc_metadata_begin(PDF *p)
{
    // A kept list takes precedence over autoxmp, so no automatic packet is made beside the one
    // from the list.
    docxmp_state *st = get_state(p, false);
    if (st != nullptr && st->optlist != nullptr)
        apply_option(p, st, PDC_XMP_DOCUMENT);
    else if (p->document->autoxmp)
        set_auto_packet(p);
}

void pdf_doc_metadata_end(PDF *p)
{
    // A list given at the end updates the packet from the beginning, or makes one if there was
    // none. Autoxmp fills in only when no packet exists, so an earlier one is not replaced.
    docxmp_state *st = get_state(p, false);
    if (st != nullptr && st->optlist != nullptr)
        apply_option(p, st, PDC_XMP_DOCUMENT_END);
    else if (p->document->autoxmp && (st == nullptr || st->xmp == nullptr))
        set_auto_packet(p);
}

pdc_xmp *pdf_get_doc_xmp(PDF *p)
{
    docxmp_state *st = get_state(p, false);
    return st != nullptr ? st->xmp : nullptr;
}

pdc_bool pdf_doc_has_title(PDF *p)
{
    // An empty title in the information does not count; the packet is asked next.
    const char *title = pdf_get_info(p, "Title");
    if (title != nullptr && *title != 0)
        return pdc_true;
    pdc_xmp *xmp = pdf_get_doc_xmp(p);
    if (xmp == nullptr)
        return pdc_false;
    return pdc_xmp_has_schema_property(xmp, "Title", "dc");
}

void pdf_doc_xmp_add_info(PDF *p, const char *date, int moddate)
{
    pdc_xmp *xmp = pdf_get_doc_xmp(p);
    if (xmp == nullptr || !p->document->autoxmp)
        return;
    add_identification(p, xmp, date);
    // PDF/A-1 knows pdf:Trapped only from a description of its own
    if ((p->pdfa == 1 || p->pdfa == 2) && pdf_get_info(p, "Trapped") != nullptr)
        pdc_xmp_describe_trapped(xmp);
    add(xmp, "xmp", "CreationDate", date);
    if (moddate)
        add(xmp, "xmp", "ModDate", date);
    add(xmp, "pdf", "Producer", PDF_PRODUCER);
    pdc_logg_cond(p->pdc, 3, trc_xmp, "\tInfo keys for XMP:\n");
    const void *cursor = nullptr;
    const char *key = nullptr, *value = nullptr;
    while (pdf_next_info(p, &cursor, &key, &value))
        add_entry(p, xmp, key, value);
    // This has to stay last, since it serialises what the calls above have added.
    pdc_xmp_finish_packet(xmp, date);
}

void pdf_write_doc_metadata(PDF *p)
{
    docxmp_state *st = get_state(p, false);
    if (st != nullptr && st->xmp != nullptr)
        st->id = pdf_write_metadata(p, st->xmp, nullptr, 0, pdf_get_plainmetadata(p));
}

void pdf_doc_metadata_catalog(PDF *p)
{
    // Runs after pdf_write_doc_metadata, which sets the number; until then `id` is still -1.
    docxmp_state *st = get_state(p, false);
    if (st != nullptr)
        pdf_write_metadata_ref(p, st->id);
}

void pdf_cleanup_doc_metadata(PDF *p)
{
    if (p->document == nullptr)
        return;
    // The slot is read directly because a missing state must not be created here. It is reset at
    // the end, so a repeated call finds nothing to release.
    void **slot = pdf_doc_module_state(p, pdf_mod_metadata);
    docxmp_state *st = static_cast<docxmp_state *>(*slot);
    if (st == nullptr)
        return;
    pdc_xmp_delete(st->xmp);
    if (st->optlist != nullptr)
        pdc_free(p->pdc, st->optlist);
    pdc_free(p->pdc, st);
    *slot = nullptr;
}
