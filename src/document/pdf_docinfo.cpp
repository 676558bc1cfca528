// Document information entries and the /Info dictionary.
#include "document/pdf_docinfo.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_doc_priv.h"
#include "document/pdf_docxmp.h"
#include "document/pdf_navtext.h"
#include "output/pdc_output.h"
#include "xmp/pdc_xmp.h"

namespace
{
// Keys the library writes itself.
constexpr const char *forbidden_keys[] = {"Producer",        "CreationDate",        "ModDate",
                                          "GTS_PDFXVersion", "GTS_PDFXConformance", "ISO_PDFEVersion"};

// /GTS_PDFXVersion and /GTS_PDFXConformance by PDF/X keyword code (1 .. 9).
constexpr const char *pdfx_version[] = {nullptr,         "PDF/X-1:2001", "PDF/X-1a:2003",
                                        "PDF/X-2:2003",  "PDF/X-3:2002", "PDF/X-3:2003",
                                        "PDF/X-4",       "PDF/X-4p",     "PDF/X-5g",
                                        "PDF/X-5pg"};

// One information entry in a singly linked list. The entry owns both strings: store_entry frees a
// value when it replaces it, and pdf_cleanup_info frees the rest. A key occurs once, because
// store_entry looks for it before adding a record.
struct info_entry
{
    char *key;
    char *value; // UTF-8
    info_entry *next;
};
// The records come zeroed from pdc_calloc and go back through pdc_free without a destructor call,
// so no member may need one.
static_assert(std::is_trivially_destructible_v<info_entry>);

// The per-document state, held in the document's pdf_mod_info module slot. pdf__set_info fills the
// list, pdf_write_info writes it out and stamps the date, and pdf_cleanup_info frees it.
struct info_state
{
    info_entry *first; // most recently added key first
    // Empty, thanks to the zeroed allocation, until pdf_write_info fills it.
    char date[PDC_TIMESTR_SIZE];
};
static_assert(std::is_trivially_destructible_v<info_state>);

// With `create` the document record and the state are made on demand and the result is not null.
// Without it nothing is created, and null means that there is no document or that no state was
// made yet.
info_state *get_state(PDF *p, bool create)
{
    if (p->document == nullptr && !create)
        return nullptr;
    pdf_init_get_document(p);
    void **slot = pdf_doc_module_state(p, pdf_mod_info);
    if (*slot == nullptr && create)
        *slot = pdc_calloc(p->pdc, sizeof(info_state), "pdf__set_info");
    return static_cast<info_state *>(*slot);
}

// Accepts a null state, so callers can pass on the result of get_state unchecked. Keys are
// compared exactly, including case.
info_entry *find_entry(info_state *st, const char *key)
{
    for (info_entry *e = st != nullptr ? st->first : nullptr; e != nullptr; e = e->next)
        if (strcmp(e->key, key) == 0)
            return e;
    return nullptr;
}

int pdfx_code(PDF *p)
{
    return p->document != nullptr ? p->document->pdfx : 0;
}

// Raises 1206 for a value other than True, False and Unknown, 2724 for Unknown in PDF/X.
void check_trapped(PDF *p, const char *key, const char *converted, const char *value, int len)
{
    pdc_core *pdc = p->pdc;
    // Compares the converted text, but the message quotes the caller's bytes, limited by `len`
    // because they need not end in a null byte.
    if (strcmp(converted, "True") != 0 && strcmp(converted, "False") != 0 &&
        strcmp(converted, "Unknown") != 0)
        pdc_error(pdc, 1206, pdc_errprintf(pdc, "%.*s", len, value), key, nullptr, nullptr);
    if (pdfx_code(p) != 0 && strcmp(converted, "Unknown") == 0)
        pdc_error(pdc, PDF_E_PDFX_TRAPPED_INFO_FIELD, nullptr, nullptr, nullptr, nullptr);
}

// Gives `key` the value (taken over once nothing can fail any more). Raises 1000.
void store_entry(PDF *p, const char *key, char *value)
{
    pdc_core *pdc = p->pdc;
    info_state *st = get_state(p, true);
    info_entry *old = find_entry(st, key);
    // A known key keeps its place in the list and only its value changes.
    if (old != nullptr)
    {
        pdc_free(pdc, old->value);
        old->value = value;
        return;
    }
    // Comes before the allocation, so an error raised here leaves no record behind.
    pdc_try_room(pdc);
    // volatile, so that the pointer can be relied on after a longjmp back to the setjmp below.
    info_entry *volatile fresh =
        static_cast<info_entry *>(pdc_calloc(pdc, sizeof(info_entry), "pdf__set_info"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fresh->key = pdc_strdup(pdc, key);
    }
    // Only the key copy can have failed here. The record is not linked yet, and `value` still
    // belongs to the caller, which frees it.
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, fresh);
        pdc_rethrow(pdc);
        return;
    }
    // From here on nothing raises: the entry takes over the value and becomes visible in the list
    // in one go.
    fresh->value = value;
    fresh->next = st->first;
    st->first = fresh;
}
} // namespace

void pdf__set_info(PDF *p, const char *key, const char *value, int len)
{
    pdc_core *pdc = p->pdc;
    if (key == nullptr || *key == 0)
    {
        pdc_error(pdc, 1100, "key", nullptr, nullptr, nullptr);
        return;
    }
    len = pdc_check_text_length(pdc, &value, len, 65535);
    // An empty value is refused only for Creator and Title under PDF/X and for Title under PDF/UA;
    // other keys store an empty string.
    if (len == 0)
    {
        if (pdfx_code(p) != 0 && (strcmp(key, "Creator") == 0 || strcmp(key, "Title") == 0))
        {
            pdc_error(pdc, PDF_E_PDFX_DOCUMENT_INFO_FIELD, key, nullptr, nullptr, nullptr);
            return;
        }
        if (p->pdfua != 0 && strcmp(key, "Title") == 0)
        {
            pdc_error(pdc, PDF_E_PDFUA_XMP_PROPERTY_DC, nullptr, nullptr, nullptr, nullptr);
            return;
        }
    }
    for (const char *k : forbidden_keys)
        if (strcmp(key, k) == 0)
        {
            pdc_error(pdc, 1110, "key", key, nullptr, nullptr);
            return;
        }
    // with automatic XMP the key must be one XMP can carry
    if (pdf_get_doc_xmp(p) != nullptr && p->document->autoxmp)
        pdc_xmp_check_infokey(pdc, key, strlen(key));

    pdc_try_room(pdc);
    char *converted = nullptr;
    if (len > 0)
    {
        int outlen = 0;
        converted = pdf_nav_convert_text(p, value, len, nullptr, &outlen);
        if (converted == nullptr)
        {
            pdc_error(pdc, 1100, "value", nullptr, nullptr, nullptr);
            return;
        }
    }
    else
        converted = pdc_strdup(pdc, "");

    char *volatile held = converted;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // An empty value for Trapped ends here with 1206, since "" is none of the three words.
        if (strcmp(key, "Trapped") == 0)
            check_trapped(p, key, held, value, len);
        store_entry(p, key, held);
    }
    // Covers both calls above. store_entry does not keep the text when it raises, so freeing it
    // here cannot free it twice.
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, held);
        pdc_rethrow(pdc);
        return;
    }
}

// The text still belongs to the entry: it is valid until the same key is set again or the state is
// cleaned up. Null means the key was never set, "" that it was set empty.
const char *pdf_get_info(PDF *p, const char *key)
{
    info_entry *e = find_entry(get_state(p, false), key);
    return e != nullptr ? e->value : nullptr;
}

// Start with a null cursor. After setting Title and then Author, the calls yield Author, Title and
// then 0. The cursor is null again at that point, so a further call starts over.
int pdf_next_info(PDF *p, const void **cursor, const char **key, const char **value)
{
    const info_entry *e = static_cast<const info_entry *>(*cursor);
    if (e == nullptr)
    {
        info_state *st = get_state(p, false);
        e = st != nullptr ? st->first : nullptr;
    }
    else
        e = e->next;
    *cursor = e;
    if (e == nullptr)
        return 0;
    *key = e->key;
    *value = e->value;
    return 1;
}

const char *pdf_get_info_date(PDF *p)
{
    info_state *st = get_state(p, false);
    return st != nullptr ? st->date : "";
}

void pdf_write_info(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    // Creates the state even when no entry was set, because the date has to be stored in it.
    info_state *st = get_state(p, true);
    int pdfx = pdfx_code(p);
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");
    for (info_entry *e = st->first; e != nullptr; e = e->next)
    {
        pdc_put_pdfname(out, e->key, strlen(e->key));
        // Trapped is a PDF name, not a string. It can be printed directly because check_trapped
        // let only True, False or Unknown into the list.
        if (strcmp(e->key, "Trapped") == 0)
            pdc_printf(out, " /%s\n", e->value);
        else
        {
            pdc_puts(out, " ");
            pdf_nav_put_text(p, e->value);
            pdc_puts(out, "\n");
        }
    }
    int moddate = p->document->moddate;
    if (pdfx != 0)
    {
        if (find_entry(st, "Trapped") == nullptr)
            pdc_puts(out, "/Trapped /False\n");
        // pdf__set_info can refuse an empty value but cannot notice a key that was never set, so
        // that is checked here.
        if (find_entry(st, "Creator") == nullptr)
            pdc_error(pdc, PDF_E_PDFX_DOCUMENT_INFO_FIELD, "Creator", nullptr, nullptr, nullptr);
        if (find_entry(st, "Title") == nullptr)
            pdc_error(pdc, PDF_E_PDFX_DOCUMENT_INFO_FIELD, "Title", nullptr, nullptr, nullptr);
        // PDF/X asks for a modification date whatever the document option says; only the local
        // copy changes.
        moddate = 1;
        // Keeps the index inside the table. Code 2 writes PDF/X-1a:2003; code 1 writes
        // PDF/X-1:2001 and adds the conformance key.
        if (pdfx >= 1 && pdfx <= 9)
        {
            pdc_printf(out, "/GTS_PDFXVersion (%s)\n", pdfx_version[pdfx]);
            if (pdfx == 1)
                pdc_printf(out, "/GTS_PDFXConformance (%s)\n", "PDF/X-1a:2001");
        }
    }
    // Stamped even when the date keys are left out, since pdf_get_info_date and the XMP call below
    // use it. One stamp serves both dates, so they are identical.
    pdc_get_timestr_stamp(p->pdc, st->date);
    if (!p->avoiddatestamp)
    {
        pdc_puts(out, "/CreationDate ");
        pdf_nav_put_text(p, st->date);
        pdc_puts(out, "\n");
        if (moddate)
        {
            pdc_puts(out, "/ModDate ");
            pdf_nav_put_text(p, st->date);
            pdc_puts(out, "\n");
        }
    }
    pdc_puts(out, "/Producer ");
    pdf_nav_put_text(p, PDF_PRODUCER);
    pdc_puts(out, "\n>>\n");
    pdc_end_obj(out);
    pdf_set_info_id(p, id);
    // The last argument is true exactly when /ModDate was written above.
    pdf_doc_xmp_add_info(p, st->date, !p->avoiddatestamp && moddate);
}

const char *pdf_pdfx_version_text(int pdfx)
{
    return pdfx >= 1 && pdfx <= 9 ? pdfx_version[pdfx] : nullptr;
}

void pdf_cleanup_info(PDF *p)
{
    if (p->document == nullptr)
        return;
    void **slot = pdf_doc_module_state(p, pdf_mod_info);
    info_state *st = static_cast<info_state *>(*slot);
    if (st == nullptr)
        return;
    for (info_entry *e = st->first; e != nullptr;)
    {
        // Read before the entry is freed, as its link is gone afterwards.
        info_entry *next = e->next;
        pdc_free(p->pdc, e->key);
        pdc_free(p->pdc, e->value);
        pdc_free(p->pdc, e);
        e = next;
    }
    // The slot is cleared after this, so a second cleanup does nothing and a later get_state can
    // create a new state.
    pdc_free(p->pdc, st);
    *slot = nullptr;
}
