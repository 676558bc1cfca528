// The standards a source document claims: PDF/A, PDF/VT, PDF/UA and PDF/E from its XMP
// metadata, PDF/X from XMP (PDF/X-4 and -5) or from /Info (the older levels). Read once per
// source on the first request.
#include "pdfread/pdp_reader.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_keyword.h"
#include "xmp/pdc_xmp.h"

namespace
{

// Works out which standards a source claims and keeps the answer in the context's conf. The first
// call of a getter fetches the XMP packet, runs the detectors over it and sets cached; later calls
// only copy the stored numbers. Each detector accepts a missing packet and writes a field of its
// own, with 0 for no claim. Only the PDF/X detector looks beyond XMP, falling back to /Info.
// Damaged metadata normally leads to a warning and no claim, but error 1000 is always passed on.
struct pdfx_row
{
    const char *id;
    int part, variant, year;
};

// The last row ends the search and also supplies the result for no claim: part 0, variant 0, but
// year 2001. Test the part, not the year.
constexpr pdfx_row pdfx_conformance_table[] = {
    {"PDF/X-1:2001", 1, 1, 2001}, {"PDF/X-1a:2001", 1, 2, 2001}, {"PDF/X-1a:2003", 1, 2, 2003},
    {"PDF/X-2:2003", 2, 0, 2003}, {"PDF/X-3:2002", 3, 0, 2002},  {"PDF/X-3:2003", 3, 0, 2003},
    {"PDF/X-4", 4, 3, 2004},      {"PDF/X-4p", 4, 4, 2004},      {"PDF/X-5g", 5, 5, 2004},
    {"PDF/X-5n", 5, 6, 2004},     {"PDF/X-5pg", 5, 7, 2004},     {nullptr, 0, 0, 2001}};

constexpr const char *valid_pdfx45_ids[] = {"PDF/X-4", "PDF/X-4p", "PDF/X-5g", "PDF/X-5n",
                                            "PDF/X-5pg"};
// Kept apart from the version list because the two /Info keys accept different identifiers:
// PDF/X-1a:2001 counts only as a conformance, PDF/X-1a:2003 only as a version.
constexpr const char *valid_conformance_ids[] = {"PDF/X-1:2001", "PDF/X-1a:2001"};
constexpr const char *valid_pdfxversion_ids[] = {"PDF/X-1:2001", "PDF/X-1a:2003", "PDF/X-2:2003",
                                                 "PDF/X-3:2002", "PDF/X-3:2003"};

constexpr pdc_keyword_entry pdfe_keylist[] = {{"PDF/E-1", 1}, {"PDF/E-2", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry pdfvt_keylist[] = {{"PDF/VT-1", 1}, {"PDF/VT-2", 2}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdfe_keylist) && pdc_keytable_ok(pdfvt_keylist));

constexpr const char ns_pdfx[] = "http://www.npes.org/pdfx/ns/id/";
constexpr const char ns_pdfvt[] = "http://www.npes.org/pdfvt/ns/id/";
constexpr const char ns_pdfua[] = "http://www.aiim.org/pdfua/ns/id/";
constexpr const char ns_pdfe[] = "http://www.aiim.org/pdfe/ns/id/";

// Returns the list's own constant rather than s, so the result stays valid after the token or XMP
// text it was compared with is gone.
template <int N> const char *find_in_list(const char *s, const char *const (&list)[N])
{
    if (s == NULL)
        return NULL;
    for (int i = 0; i < N; ++i)
        if (strcmp(s, list[i]) == 0)
            return list[i];
    return NULL;
}

int read_istr(void *source, char *buffer, int size)
{
    return wex_istr_read((wex_istr *)source, (pdc_byte *)buffer, size);
}

// A missing value and an unknown keyword both give 0, so callers can't tell them apart.
int keyword_code(const char *value, const pdc_keyword_entry *table)
{
    if (value == NULL)
        return 0;
    int code = pdc_get_keycode(value, table);
    return code == PDC_KEY_NOTFOUND ? 0 : code;
}

void detect_pdfe(wex_context *, pdc_xmp *xmp, wex_conformance *c)
{
    c->pdfe = xmp == NULL ? 0 : keyword_code(pdc_xmp_get_node_value(xmp, "ISO_PDFEVersion", ns_pdfe),
                                             pdfe_keylist);
}

// An /Info entry as text when it is a string, else null.
const char *info_text(wex_context *ctx, const char *path)
{
    if (!wex_goto_path(ctx, path) || wex_tok_type(ctx) != wex_t_stringv)
        return NULL;
    int len = 0;
    return wex_tok_textstring(ctx, &len);
}

// The older PDF/X level claimed in /Info, or null. A damaged /Info claims nothing: it is no
// reason to refuse the question, as the XMP claims stand on their own.
const char *info_pdfx_id(wex_context *ctx)
{
    pdc_core *pdc = ctx->pdc;
    // Volatile because it is assigned between setjmp and the catch; a plain local could hold an
    // indeterminate value after a jump.
    const char *volatile id = NULL;
    if (wex_get_srcfile(ctx)->info <= 0)
        return NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The conformance key goes first because it is more specific. With conformance
        // PDF/X-1a:2001 and version PDF/X-1:2001 the result is variant 2; reading the version
        // first would give variant 1.
        id = wex_check_pdfxconformance_id(info_text(ctx, "/Info/GTS_PDFXConformance"));
        if (id == NULL)
            id = wex_check_pdfxversion_id(info_text(ctx, "/Info/GTS_PDFXVersion"));
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return NULL;
        }
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        pdc_reset_errnum(pdc);
        id = NULL;
    }
    return id;
}

void detect_pdfx(wex_context *ctx, pdc_xmp *xmp, wex_conformance *c)
{
    const char *id = NULL;
    if (xmp != NULL)
        id = wex_check_pdfx45_id(pdc_xmp_get_node_value(xmp, "GTS_PDFXVersion", ns_pdfx));
    // /Info is consulted only when XMP names no PDF/X-4 or PDF/X-5 level, so a valid XMP claim
    // wins over an older one in /Info.
    if (id == NULL)
        id = info_pdfx_id(ctx);
    const pdfx_row *row = pdfx_conformance_table;
    // A null id runs through to the closing row; testing it before strcmp keeps null out of the
    // comparison.
    while (row->id != NULL && (id == NULL || strcmp(row->id, id) != 0))
        ++row;
    c->pdfx[0] = row->part;
    c->pdfx[1] = row->variant;
    c->pdfx[2] = row->year;
}

void detect_pdfvt(wex_context *, pdc_xmp *xmp, wex_conformance *c)
{
    c->pdfvt = xmp == NULL ? 0
                           : keyword_code(pdc_xmp_get_node_value(xmp, "GTS_PDFVTVersion", ns_pdfvt),
                                          pdfvt_keylist);
}

void detect_pdfua(wex_context *, pdc_xmp *xmp, wex_conformance *c)
{
    const char *v = xmp == NULL ? NULL : pdc_xmp_get_node_value(xmp, "part", ns_pdfua);
    // The whole value has to be "1"; any other part counts as no PDF/UA claim.
    c->pdfua = v != NULL && strcmp(v, "1") == 0;
}

// Numbers the levels 1 to 8 in the order 1a, 1b, 2a, 2b, 2u, 3a, 3b, 3u. Part "2" with conformance
// "B" is folded to 'b' and gives 4. Both properties are required, and part 1 has no 'u', so that
// pair gives 0. The numbers are bit positions in pdfa_compatible of the import checks and must
// stay in step with it.
void detect_pdfa(wex_context *, pdc_xmp *xmp, wex_conformance *c)
{
    c->pdfa = 0;
    if (xmp == NULL)
        return;
    const char *part = pdc_xmp_get_schema_property_value(xmp, "part", "pdfaid");
    const char *conf = pdc_xmp_get_schema_property_value(xmp, "conformance", "pdfaid");
    if (part == NULL || conf == NULL)
        return;
    int letter = conf[0] >= 'A' && conf[0] <= 'Z' ? conf[0] - 'A' + 'a' : conf[0];
    switch (part[0])
    {
    case '1':
        c->pdfa = letter == 'a' ? 1 : letter == 'b' ? 2 : 0;
        break;
    case '2':
        c->pdfa = letter == 'a' ? 3 : letter == 'b' ? 4 : letter == 'u' ? 5 : 0;
        break;
    case '3':
        c->pdfa = letter == 'a' ? 6 : letter == 'b' ? 7 : letter == 'u' ? 8 : 0;
        break;
    default:
        break;
    }
}

typedef void (*detector_fp)(wex_context *ctx, pdc_xmp *xmp, wex_conformance *c);
// The loop in wex_get_conformances runs whatever is listed here, so a new standard needs its
// detector added to this table.
constexpr detector_fp detectors[] = {detect_pdfe, detect_pdfx, detect_pdfvt, detect_pdfua,
                                     detect_pdfa};

} // namespace

const char *wex_check_pdfx45_id(const char *s)
{
    return find_in_list(s, valid_pdfx45_ids);
}

const char *wex_check_pdfxconformance_id(const char *s)
{
    return find_in_list(s, valid_conformance_ids);
}

const char *wex_check_pdfxversion_id(const char *s)
{
    return find_in_list(s, valid_pdfxversion_ids);
}

// Returns a packet the caller must delete, or null when there is no metadata stream or it can't be
// read.
pdc_xmp *wex_get_document_xmp_packet(wex_context *ctx)
{
    pdc_core *pdc = ctx->pdc;
    wex_istr *volatile in = NULL;
    pdc_xmp *volatile xmp = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_goto_path(ctx, "/Root/Metadata"))
        {
            in = wex_istr_open(ctx, 0);
            if (in != NULL)
            {
                xmp = pdc_xmp_create_packet(pdc, PDC_XMP_SOURCE, 3, 0, pdc_false);
                pdc_xmp_add_packet_stream(xmp, PDC_XMP_ORIGIN_IMPORT, in, read_istr,
                                          wex_get_filename(ctx));
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // A packet whose parsing failed halfway is discarded, so callers see either a complete one
        // or null.
        pdc_xmp_delete(xmp);
        xmp = NULL;
        if (pdc_get_errnum(pdc) == 1000)
        {
            // The rethrow leaves the function before the common cleanup below, so the input stream
            // has to be closed here as well.
            wex_istr_delete(in);
            pdc_rethrow(pdc);
        }
        // unreadable metadata is no reason to refuse the document
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        pdc_reset_errnum(pdc);
    }
    wex_istr_delete(in);
    return xmp;
}

// Fills the cache once per context. A document that claims nothing is cached too, so its metadata
// isn't parsed again.
void wex_get_conformances(wex_context *ctx)
{
    pdc_core *pdc = ctx->pdc;
    wex_conformance *c = &ctx->conf;
    if (c->cached)
    {
        pdc_logg_cond(pdc, 1, trc_wex, "\tusing cached standard conformances...\n");
        return;
    }
    // Fetched outside the guarded block, as the function handles its own errors and leaves nothing
    // to free when it raises.
    pdc_xmp *volatile xmp = wex_get_document_xmp_packet(ctx);
    pdc_logg_cond(pdc, 1, trc_wex, "\tretrieving standard conformances...\n");
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (detector_fp d : detectors)
            d(ctx, xmp, c);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_xmp_delete(xmp);
        pdc_rethrow(pdc);
    }
    pdc_xmp_delete(xmp);
    // Set only after every detector has finished: if one raises, the results stay uncached and the
    // next request starts over.
    c->cached = 1;
}

void wex_get_pdfa_conformance(wex_context *ctx, int *out)
{
    wex_get_conformances(ctx);
    *out = ctx->conf.pdfa;
}

// Fills three elements of out: part, variant and year. PDF/X-4 gives 4, 3, 2004.
void wex_get_pdfx_conformance(wex_context *ctx, int *out)
{
    wex_get_conformances(ctx);
    out[0] = ctx->conf.pdfx[0];
    out[1] = ctx->conf.pdfx[1];
    out[2] = ctx->conf.pdfx[2];
}

void wex_get_pdfvt_conformance(wex_context *ctx, int *out)
{
    wex_get_conformances(ctx);
    *out = ctx->conf.pdfvt;
}

void wex_get_pdfua_conformance(wex_context *ctx, int *out)
{
    wex_get_conformances(ctx);
    *out = ctx->conf.pdfua;
}

// Gives 1 or 2 for PDF/E-1 or PDF/E-2, and 0 without a recognised claim.
void wex_get_pdfe_conformance(wex_context *ctx, int *out)
{
    wex_get_conformances(ctx);
    *out = ctx->conf.pdfe;
}
