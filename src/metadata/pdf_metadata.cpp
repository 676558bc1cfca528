// The "metadata" option: an XMP file (or a packet found in an object's source) parsed into
// the object's XMP state, and the metadata streams written from the states.
#include "metadata/pdf_metadata.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_file.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "options/pdc_unicode.h"

namespace
{
constexpr pdc_keyword_entry inputformat_keylist[] = {
    {"auto", pdc_tf_auto},   {"auto2", pdc_tf_auto2}, {"bytes", pdc_tf_bytes},
    {"bytes2", pdc_tf_bytes2}, {"utf8", pdc_tf_utf8}, {"utf16", pdc_tf_utf16},
    {"utf16be", pdc_tf_utf16be}, {"utf16le", pdc_tf_utf16le}, {nullptr, 0},
};
static_assert(pdc_keytable_ok(inputformat_keylist));

constexpr pdc_option_def metadata_options[] = {
    {"filename", pdc_stringlist, 0, 1, 1, 1.0, 1024, nullptr, 0},
    {"inputencoding", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"inputformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, inputformat_keylist, 0},
    {"selfcontained", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"keepxmp", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"compress", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(metadata_options));

// What the option list asks for, read before anything is opened.
struct metadata_request
{
    char filename[1025];
    char encname[128];
    int infmt;
    int infmt_given;
    pdc_encoding_vector *inev;
    int codepage;
    int keepxmp; // -1 absent
    pdc_bool selfcontained;
    pdc_bool compress;
};

// Outside a document there are no parts, and nothing is asked of the document part.
bool has_document_parts(PDF *p)
{
    return p->document != nullptr &&
           pdf_required_service(p, p->metadata_document, "document parts")->has_parts(p);
}

// Reads and checks the options; raises 2642, 3338 and 2756 (and warns 1430).
void read_request(PDF *p, pdc_option_result *r, bool file, metadata_request *rq)
{
    pdc_core *pdc = p->pdc;
    memset(rq, 0, sizeof *rq);
    rq->infmt = pdc_tf_utf8;
    rq->keepxmp = -1;
    pdc_bool flag;
    if (pdc_get_optvalues("keepxmp", r, &flag, nullptr))
        rq->keepxmp = flag;
    if (file)
    {
        pdc_get_optvalues("filename", r, rq->filename, nullptr);
        if (pdc_get_optvalues("inputencoding", r, rq->encname, nullptr))
        {
            int enc = pdf_find_hypertextencoding(p, rq->encname, &rq->codepage, pdc_false);
            if (enc == pdc_invalidenc)
                pdc_error(pdc, 2642, rq->encname, nullptr, nullptr, nullptr);
            rq->inev = enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
            rq->infmt = pdc_tf_bytes;
        }
        if (pdc_get_optvalues("inputformat", r, &rq->infmt, nullptr))
            rq->infmt_given = 1;
        if (rq->keepxmp != -1)
            pdc_warning(pdc, 1430, "keepxmp", nullptr, nullptr, nullptr);
        if (pdc_get_optvalues("selfcontained", r, &flag, nullptr))
            rq->selfcontained = flag;
    }
    if (pdc_get_optvalues("compress", r, &flag, nullptr))
        rq->compress = flag;
    if (rq->compress)
    {
        int errnum = pdc_xmp_compressed_metadata_error(p->pdfa, p->pdfx != 0);
        if (errnum != 0)
            pdc_error(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
    }
}

// The whole file as new UTF-8 text (caller frees); raises 1056 for an empty file and the
// conversion errors.
char *read_xmp_file(pdc_core *pdc, pdc_file *fp, const metadata_request *rq, size_t *len)
{
    size_t flen = 0;
    const pdc_byte *data = pdc_file_size(fp) > 0 ? pdc_freadall(fp, &flen) : nullptr;
    if (data == nullptr || flen == 0 || flen > INT_MAX)
        pdc_error(pdc, 1056, rq->filename, nullptr, nullptr, nullptr);
    int outfmt = pdc_tf_utf8;
    pdc_byte *out = nullptr;
    int outlen = 0;
    pdc_convert_string(pdc, rq->infmt, rq->codepage, rq->inev, nullptr, data, (int)flen, &outfmt,
                       nullptr, &out, &outlen, PDC_CONV_NOBOM, pdc_true);
    *len = (size_t)outlen;
    return reinterpret_cast<char *>(out);
}

// Volatile members: the caller reads them after a raise, also when this is inlined.
struct metadata_work
{
    pdc_file *volatile fp;
    char *volatile converted;
    pdc_xmp *volatile created;
    pdc_xmp *volatile state;
};

// Reads the file (without a packet) and parses the packet into the state, with every
// error prefixed "XMP metadata: ".
void fill_state(PDF *p, metadata_work *w, const metadata_request *rq, const char *packet,
                size_t len, int kind, const pdc_byte *digest)
{
    pdc_core *pdc = p->pdc;
    // a source's own packet (an image's, a graphic's, an imported page's) is an editor's
    // work the client asked to keep: outside PDF/A it is repaired, as check level 1 does,
    // where a client's own packet must be right as given
    bool source = w->fp == nullptr && packet != nullptr;
    if (w->fp != nullptr)
    {
        w->converted = read_xmp_file(pdc, w->fp, rq, &len);
        pdc_fclose(w->fp);
        w->fp = nullptr;
        packet = w->converted;
    }
    pdc_bool pdfa = p->pdfa >= 1 && p->pdfa <= 8;
    int checklevel = pdfa ? 3 : source ? 1 : 2;
    int part = p->pdfa >= 3 && p->pdfa <= 8 ? 2 : 1;
    pdc_push_errmsg(pdc, 1701, nullptr, nullptr, nullptr, nullptr);
    if (w->state != nullptr)
        pdc_xmp_reset_packet(w->state, kind, part, checklevel, pdfa);
    else
        w->state = w->created = pdc_xmp_create_packet(pdc, kind, part, checklevel, pdfa);
    pdc_xmp_add_packet(w->state,
                       kind == PDC_XMP_DOCUMENT_END ? PDC_XMP_ORIGIN_CLIENT_END
                                                    : PDC_XMP_ORIGIN_CLIENT,
                       packet, len, "pdf_update_metadata_option");
    if (rq->selfcontained)
        pdc_xmp_check_selfcontained(w->state);
    pdc_xmp_set_compress(w->state, rq->compress);
    if (digest != nullptr)
        pdc_xmp_set_option_digest(w->state, digest);
}

// Writes the stream of a packet; *copy receives the packet copy taken from a state.
int write_stream(PDF *p, pdc_xmp *xmp, const char *packet, size_t len, pdc_bool unencrypted,
                 char *volatile *copy)
{
    pdc_core *pdc = p->pdc;
    pdc_bool compress = pdc_false;
    if (xmp != nullptr)
    {
        pdc_xmp_finish_packet(xmp, nullptr);
        char *text = nullptr;
        len = pdc_xmp_copy_xmlpacket(xmp, &text);
        *copy = text;
        packet = text;
        compress = pdc_xmp_get_compress(xmp);
    }
    if (packet == nullptr || len == 0)
        return -1;
    if (compress)
    {
        int errnum = pdc_xmp_compressed_metadata_error(p->pdfa, p->pdfx != 0);
        if (errnum != 0)
            pdc_error(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
    }
    return pdc_xmp_write_metadata_stream(p->out, unencrypted, compress, packet, len, 0, 0, nullptr);
}
} // namespace

pdc_option_result *pdf_parse_metadata_optlist(PDF *p, pdc_option_result *parent, const char *text)
{
    pdc_core *pdc = p->pdc;
    if (text == nullptr)
    {
        text = pdc_get_opt_utf8string("metadata", parent, 0);
        if (text == nullptr)
            return nullptr;
    }
    if (pdc_logg_is_enabled(pdc, 5, trc_xmp))
        pdc_logg_bytes(pdc, "Parse metadata", 2, text, (int)strlen(text));
    return pdc_parse_optionlist(pdc, text, metadata_options, pdc_true);
}

int pdf_get_metadata_keepxmp(PDF *, pdc_option_result *r)
{
    pdc_bool flag;
    return pdc_get_optvalues("keepxmp", r, &flag, nullptr) ? flag : -1;
}

pdc_xmp *pdf_process_metadata_option(PDF *p, pdc_option_result *r, pdc_bool raise, int kind)
{
    return pdf_update_metadata_option(p, nullptr, nullptr, 0, r, raise, kind);
}

pdc_xmp *pdf_update_metadata_option(PDF *p, pdc_xmp *xmp, const char *packet, size_t len,
                                    pdc_option_result *r, pdc_bool raise, int kind)
{
    pdc_core *pdc = p->pdc;
    bool dparts = has_document_parts(p);
    bool file = packet == nullptr;
    metadata_request rq;
    read_request(p, r, file, &rq);

    pdc_byte digest[16] = {0};
    if (dparts)
        pdc_xmp_make_option_digest(digest, file ? rq.filename : nullptr,
                                   rq.encname[0] != 0 ? rq.encname : nullptr,
                                   rq.infmt_given ? pdc_get_textformat(rq.infmt) : nullptr,
                                   rq.keepxmp, rq.selfcontained, rq.compress);
    pdc_cleanup_optionlist(pdc, r);

    // What a raise must release lives in memory, out of the registers longjmp restores.
    metadata_work w = {nullptr, nullptr, nullptr, xmp};
    if (file)
    {
        w.fp = pdc_fsearch_fopen(pdc, rq.filename, nullptr, "XMP ", PDC_FILE_BINARY);
        if (w.fp == nullptr)
        {
            if (raise)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return nullptr;
        }
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        fill_state(p, &w, &rq, packet, len, kind, dparts ? digest : nullptr);
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(w.fp);
        if (w.converted != nullptr)
            pdc_free(pdc, w.converted);
        pdc_xmp_delete(w.created);
        pdc_pop_errmsg(pdc);
        if (raise)
            pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_pop_errmsg(pdc);
    if (w.converted != nullptr)
        pdc_free(pdc, w.converted);
    return w.state;
}

int pdf_write_metadata(PDF *p, pdc_xmp *xmp, const char *packet, size_t len,
                       pdc_bool unencrypted)
{
    pdc_core *pdc = p->pdc;
    struct
    {
        char *volatile copy;
        volatile int n;
    } w = {nullptr, -1};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        w.n = write_stream(p, xmp, packet, len, unencrypted, &w.copy);
    bool failed = pdc_catch_intern(pdc);
    if (w.copy != nullptr)
        pdc_free(pdc, w.copy);
    if (failed)
        pdc_rethrow(pdc);
    return failed ? -1 : w.n;
}

void pdf_write_metadata_ref(PDF *p, int n)
{
    if (n != -1)
        pdc_objref(p->out, "/Metadata", n);
}
