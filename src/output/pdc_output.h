// The PDF writer: the output record of a document and its destinations, indirect and
// stream objects, object streams, lexical primitives, the file header, the
// cross-reference section with trailer and document ID, shared XObject records and the
// data sources that feed stream data. This is the header other subsystems include.
#ifndef VELLOX_PDC_OUTPUT_H
#define VELLOX_PDC_OUTPUT_H

#include "core/pdc_core.h"
#include "options/pdc_optlist.h"
#include "output/pdc_digest.h"

struct pdc_output;
struct pdc_cosbuf;
struct pdc_cryptdata;

// Bytes leave the main buffer through this procedure; returns the bytes written.
typedef size_t (*pdc_writeproc_t)(pdc_output *out, void *data, size_t size);

// A borrowed view of a document ID string, as the security handler takes the first one.
struct pdc_idstr
{
    pdc_byte *data;
    size_t len;
};

// Object-stream categories of a document.
#define PDC_OBJSTM_BOOKMARKS 1
#define PDC_OBJSTM_DOCINFO 2
#define PDC_OBJSTM_FIELDS 4
#define PDC_OBJSTM_NAMES 8
#define PDC_OBJSTM_PAGES 16
#define PDC_OBJSTM_TAGS 32
#define PDC_OBJSTM_XREF 64
#define PDC_OBJSTM_DPARTDICTS 128
#define PDC_OBJSTM_DPARTARRAYS 256
#define PDC_OBJSTM_NUBO 512

// Flags of pdc_begin_stream_dict.
#define PDC_STREAM_COMPRESS 1
#define PDC_STREAM_ENCRYPT 2
#define PDC_STREAM_ATTACHMENT 4
#define PDC_STREAM_NOCRYPTFILTER 8
#define PDC_STREAM_INMEMORY 16
// Compressed, but the caller writes the /Filter entry (a filter cascade).
#define PDC_STREAM_OWNFILTER 32

// Output control record: filled by the document layer, handed to pdc_init_output.
struct pdc_outctl
{
    const char *filename; // "-" = standard output; null or empty = memory
    FILE *fp;             // an open stream, taken over by pdc_init_output
    pdc_writeproc_t writeproc;
    int nooutput;     // write nothing at all
    int limitcheck;   // object-count limit of PDF/A and PDF/X
    int flush;        // 0 none, 1 page, 2 content, 3 heavy
    int objstm_max;   // objects per object stream
    int objstm_kinds; // PDC_OBJSTM_* categories
    int pdfa;         // PDF/A conformance code 0..8
    int pdfx[3];      // PDF/X part, variant, year
    int reserved;
    int plainmetadata;
    int attachmentsonly;
    const char *userpassword;
    const char *masterpassword;
    int permissions;
    int passwordencoding; // -9: none given
    int raw;              // no header, no cross-reference bookkeeping
    const pdc_bstr *id0;  // document ID strings to use instead of the digest
    const pdc_bstr *id1;
    int fp_owned; // fp was opened by pdc_open_outputfile: the output closes it
};

// ---- output record and destinations --------------------------------------------------------

// A new output record (owned by the caller: pdc_cleanup_output, then pdc_free). Raises 1000.
pdc_output *pdc_boot_output(pdc_core *pdc);
void pdc_outctl_init(pdc_outctl *oc);
// Opens the file named in `oc` for writing into oc->fp. Returns 0 with the open error
// recorded (not raised) on failure, 1 otherwise (also when there is nothing to open).
int pdc_open_outputfile(pdc_core *pdc, pdc_outctl *oc);
// Closes a stream still held by `oc` when the output opened it; clears the field.
void pdc_outctl_close_fp(pdc_outctl *oc);
int pdc_outctl_encrypt_requested(const pdc_outctl *oc);
int pdc_is_encrypt_requested(const char *a, const char *b, const char *c, int permissions);
// Opens the output for a document and writes the file header. The stream in `oc` is taken
// over in any case; a file named in `oc` is opened last. On failure nothing is left: a
// stream the library opened is closed and its file removed, a client's stream stays open.
// Raises the open, output, security and compression errors (1012 family, 1050, 1055, 1057,
// 1300-1308).
void pdc_init_output(void *opaque, pdc_output *out, int compatibility, pdc_outctl *oc,
                     pdc_output *source);
void *pdc_get_output_opaque(pdc_output *out);
pdc_core *pdc_get_output_core(pdc_output *out);
size_t pdc_writeproc_file(pdc_output *out, void *data, size_t size);
// Hands the main buffer to the destination. Raises 1055/1057, 1088.
void pdc_flush_stream(pdc_output *out);
pdc_off_t pdc_tell_out(pdc_output *out);
// The in-memory output since the last call; valid until the next write. Raises 1052.
const char *pdc_get_buffer(pdc_output *out, pdc_off_t *size);
int pdc_has_buffer_data(pdc_output *out);
void pdc_close_output(pdc_output *out, int remove);
// Gives up the document being written: a destination the output took over is released
// (a file it created is removed), open or not, and the bookkeeping dropped; the record can
// be initialised again. Does not raise.
void pdc_abort_output(pdc_output *out);
// Bytes of the document that reached the destination or the memory buffer so far.
pdc_off_t pdc_get_output_written(pdc_output *out);
void pdc_cleanup_stream(pdc_output *out, int keepbuffer);
void pdc_cleanup_output(pdc_output *out);
int pdc_get_flush(pdc_output *out);
void pdc_set_flush(pdc_output *out, int flush);
int pdc_get_objstm_kinds(pdc_output *out);
int pdc_is_raw(pdc_output *out);

// ---- channels and compression ----------------------------------------------------------------

// The one entry through which all bytes pass.
void pdc_write(pdc_output *out, const void *data, size_t size);
void pdc_channel_push_plain(pdc_output *out);
void pdc_channel_pop(pdc_output *out);
void pdc_set_compresslevel(pdc_output *out, int level);
int pdc_get_compresslevel(pdc_output *out);
// A capture collects the bytes written from now on in memory, neither compressed nor
// encrypted, for a stream whose first bytes depend on what follows them: the caller opens
// the stream when the capture is complete, copies the bytes into it and ends the capture.
// Raises 1000.
void pdc_begin_capture(pdc_output *out);
// The bytes the capture on top collected, borrowed until it ends. Does not raise.
const pdc_byte *pdc_capture_data(pdc_output *out, size_t *len);
// Drops the capture on top of the stack with its bytes. Does not raise.
void pdc_end_capture(pdc_output *out);

// ---- object streams ---------------------------------------------------------------------------

// A collecting buffer of `size` bytes on the output's list (owned by the caller:
// pdc_cos_deletebuf).
pdc_cosbuf *pdc_cos_newbuf(pdc_output *out, int size);
void pdc_cos_deletebuf(pdc_output *out, pdc_cosbuf *buf);
void pdc__channel_push_cos(pdc_output *out, pdc_cosbuf *buf);
void pdc_cos_flush_all(pdc_output *out);
void pdc_cos_flush_current(pdc_output *out);

// ---- indirect objects and streams --------------------------------------------------------------

// The next object number (0 in raw mode). Raises 1086.
int pdc_alloc_id(pdc_output *out);
void pdc_free_objid(pdc_output *out, int n);
int pdc_begin_obj(pdc_output *out, int n);
void pdc_end_obj(pdc_output *out);
int pdc_begin_stream_dict(pdc_output *out, int n, int lengthid, int flags);
void pdc_begin_stream_data(pdc_output *out);
void pdc_end_stream_object(pdc_output *out, pdc_off_t *length);
void pdc_begin_pdfstream(pdc_output *out);
void pdc_end_pdfstream(pdc_output *out, pdc_off_t *length);
void pdc_put_pdfstream_length(pdc_output *out, int lengthid);
void pdc_stream_crypt_off(pdc_output *out);
void pdc_stream_crypt_on(pdc_output *out);
int pdc_output_crypt_is_aes(pdc_output *out);
int pdc_output_write_encrypt(pdc_output *out, int n);
// Whether the output encrypts, and its document ID strings (0 first, 1 second), borrowed
// until the output changes them. Do not raise.
int pdc_output_crypt_active(pdc_output *out);
const pdc_bstr *pdc_get_docid(pdc_output *out, int which);
// Number of object numbers handed out so far (the trailer's /Size).
int pdc_get_objcount(pdc_output *out);

// ---- lexical primitives ---------------------------------------------------------------------

void pdc_puts(pdc_output *out, const char *text);
void pdc_putc(pdc_output *out, char c);
// At most 4096 bytes of formatted text; more raises 1909.
void pdc_printf(pdc_output *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void pdc_vprintf(pdc_output *out, const char *fmt, va_list ap);
// An object reference "key n 0 R".
void pdc_objref(pdc_output *out, const char *key, long objnum);
// `head`, `value` in decimal and `tail`: what pdc_printf writes for "%s%lld%s", without the
// format engine that every object number and length would pass through otherwise.
void pdc_put_decimal(pdc_output *out, const char *head, int64_t value, const char *tail);
// "v0 v1 ... op\n": up to 8 numbers in their PDF form and an operator, without the format
// parser (path and text operators are written for every point). Does not raise for a value.
void pdc_put_operands(pdc_output *out, const double *v, int n, const char *op);
// One number in its PDF form with `precision` decimals (-1: the core's), without the format
// parser (the numbers of TJ arrays are written for every word). Does not raise for a value.
void pdc_put_number(pdc_output *out, double v, int precision);
// `len` 0: up to the zero byte. A name with a zero byte in it raises 1110 before anything is
// written.
void pdc_put_pdfname(pdc_output *out, const char *name, size_t len);
// `len` 0: up to the zero byte. Raises 1934 for strings over the version limits.
void pdc_put_pdfstring(pdc_output *out, const char *data, size_t len);
void pdc_put_hexstring(pdc_output *out, const char *data, size_t len);
// The letter after the backslash for bytes a string literal escapes, 0 for the others.
struct pdc_literal_escapes
{
    char e[256];
    constexpr pdc_literal_escapes() : e()
    {
        e[static_cast<unsigned char>('\r')] = 'r';
        e[static_cast<unsigned char>('\n')] = 'n';
        e[static_cast<unsigned char>('(')] = '(';
        e[static_cast<unsigned char>(')')] = ')';
        e[static_cast<unsigned char>('\\')] = '\\';
    }
};
inline constexpr pdc_literal_escapes pdc_literal_escape_table{};
// The letter after the backslash with which a string literal writes byte c, 0 when it writes
// the byte as it is; inline, since writers of text ask it for every byte. Does not raise.
inline char pdc_literal_escape(pdc_byte c)
{
    return pdc_literal_escape_table.e[c];
}
// Whether a literal of `len` bytes written now is its escaped bytes between parentheses and
// nothing else: no encryption applies and no version limit is near. Does not raise.
bool pdc_literal_is_plain(pdc_output *out, size_t len);
// File names and text strings; an empty result is the empty string. Raise 1934 and the
// converter's errors.
void pdc_put_pdffilename(pdc_output *out, const char *name, size_t len);
void pdc_put_winfilename(pdc_output *out, const char *name, size_t len);
void pdc_put_utf8_textstring(pdc_output *out, const char *text, size_t len);
// A C text (it ends at its first zero byte, also when it begins with FE FF).
void pdc_put_host_textstring(pdc_output *out, const char *text);

// ---- versions and header ----------------------------------------------------------------------

int pdc_pdfversion_base(int code);
int pdc_pdfversion_extlevel(int code);
// "%d.%d" into `buf` (at least 8 bytes); returns buf.
char *pdc_pdfversion_numstring(char *buf, int code);
int pdc_parse_pdfversion(const char *text, int extlevel);
void pdc_write_pdfheader(pdc_output *out, int code);
void pdc_write_extensions(pdc_output *out, int code);
void pdc_write_extension_entry(pdc_output *out, const char *prefix, int code);

// ---- cross-reference section, trailer, digests -------------------------------------------------

void pdc_write_xref_trailer(pdc_output *out, int info, int root);
void pdc_put_trailer_keys(pdc_output *out, int info, int root);
void pdc_put_docid(pdc_output *out);
void pdc_put_eof(pdc_output *out);
void pdc_put_xrefstm_row(pdc_byte *row, int type, pdc_off_t field2, int field3, int w);
void pdc_init_digest(pdc_output *out);
void pdc_update_digest(pdc_output *out, const void *data, size_t len);
// addtime: mixes the clock and fresh random bytes in (never in test-run mode).
void pdc_finish_digest(pdc_output *out, int addtime);
// The second document ID string (the digest), valid until the output changes it.
const pdc_bstr *pdc_get_digest_string(pdc_output *out);
void pdc_init_outdigest(pdc_output *out);
void pdc_stop_outdigest(pdc_output *out);
void pdc_finish_outdigest(pdc_output *out, pdc_byte digest[16]);

// ---- transparency groups and PDF/VT XObject properties
// -------------------------------------------

struct pdc_transgroup
{
    int colorspace; // -1/-2 none, -3 no colour space, -4 gray, -5 RGB, -6 CMYK, -7 object
    int cs_objnum;
    int isolated;
    int knockout;
};

struct pdc_vt_xobj_properties
{
    int scope; // 0 unset, 1 singleuse, 2 record, 3 file, 4 stream, 5 global
    char *environment;
    pdc_byte xid[16];
    int encapsulated;
};

struct pdc_xobj_extrec
{
    int word1;
    int word2;
    int word3;
};

void pdc_init_transgroup(pdc_transgroup *tg);
void pdc_write_transgroup(pdc_output *out, const pdc_transgroup *tg);
pdc_vt_xobj_properties *pdc_vt_xobj_properties_new(pdc_output *out);
void pdc_vt_xobj_properties_set(pdc_output *out, pdc_vt_xobj_properties *rec, int scope,
                                const char *environment, int encapsulated);
void pdc_vt_xobj_properties_delete(pdc_output *out, pdc_vt_xobj_properties *rec);
void pdc_vt_set_encapsulated(pdc_vt_xobj_properties *rec, int flag);
int pdc_vt_get_encapsulated(const pdc_vt_xobj_properties *rec);
int pdc_vt_get_scope(const pdc_vt_xobj_properties *rec);
pdc_byte *pdc_vt_xobj_props_xid(pdc_vt_xobj_properties *rec);
void pdc_vt_set_xid(pdc_vt_xobj_properties *rec, const pdc_byte *xid);
void pdc_vt_finish_xid(pdc_vt_xobj_properties *rec, pdc_MD5_CTX *md5);
int pdc_vt_is_plain_file_scope(const pdc_vt_xobj_properties *rec);
// A new copy (pdc_free) of the XID in "uuid:" form.
char *pdc_vt_get_xid(pdc_output *out, const pdc_vt_xobj_properties *rec);
void pdc_write_vt_xobj_properties(pdc_output *out, const pdc_vt_xobj_properties *rec, int withxid,
                                  int xid_objnum);
// 36 characters of the 8-4-4-4-12 form and a terminator into `buf`.
char *pdc_format_uuid(char buf[37], const pdc_byte *xid);
void pdc_put_uuid(pdc_output *out, const pdc_byte *xid);
void pdc_put_urn_uuid(pdc_output *out, const pdc_byte *xid);
void pdc_clear_xobj_extrec(pdc_xobj_extrec *rec);

// ---- data sources ---------------------------------------------------------------------------
// Until the library object exists, the operations receive the output record; its opaque
// pointer (pdc_get_output_opaque) is the library object.

struct pdf_data_source;
typedef void (*pdf_source_init_fp)(pdc_output *out, pdf_data_source *src);
typedef int (*pdf_source_fill_fp)(pdc_output *out, pdf_data_source *src);
typedef void (*pdf_source_term_fp)(pdc_output *out, pdf_data_source *src);

struct pdf_data_source
{
    pdc_byte *next_byte;
    size_t bytes_available;
    pdf_source_init_fp init;
    pdf_source_fill_fp fill;
    pdf_source_term_fp terminate;
    pdc_byte *buffer_start;
    pdc_sint32 buffer_length;
    void *private_data;
    // File sources: 64-bit, so that parts of files beyond 2 GiB are read and counted.
    pdc_off_t offset;
    pdc_off_t total;
    pdc_off_t delivered;
    int compute_md5;
    pdc_MD5_CTX md5;
};

void pdf_init_data_source(pdf_data_source *src, pdf_source_init_fp init, pdf_source_fill_fp fill,
                          pdf_source_term_fp terminate, pdc_byte *buffer_start,
                          pdc_sint32 buffer_length, void *private_data, int compute_md5);
// Completes a stream object whose dictionary the caller has begun. Raises what the
// source's operations and the output raise.
void pdf_copy_stream(pdc_output *out, pdf_data_source *src);
// Writes only the data between the stream keywords.
void pdf_copy_pdfstream(pdc_output *out, pdf_data_source *src, int compress);
// The 16-byte MD5 of every byte the source delivered (compute_md5 set).
void pdf_data_source_md5(pdf_data_source *src, pdc_byte digest[16]);

int pdf_data_source_buf_fill(pdc_output *out, pdf_data_source *src);
// Over an open stdio file (private_data); the caller closes it.
void pdf_data_source_file_init(pdc_output *out, pdf_data_source *src);
int pdf_data_source_file_fill(pdc_output *out, pdf_data_source *src);
void pdf_data_source_file_terminate(pdc_output *out, pdf_data_source *src);
// Over a file named by private_data; raises the open error (1010 family).
void pdf_data_source_filename_init(pdc_output *out, pdf_data_source *src);
int pdf_data_source_filename_fill(pdc_output *out, pdf_data_source *src);
void pdf_data_source_filename_terminate(pdc_output *out, pdf_data_source *src);

static_assert(std::is_trivially_destructible_v<pdf_data_source>);
static_assert(std::is_trivially_destructible_v<pdc_outctl>);

#endif
