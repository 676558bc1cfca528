// The output record of a document: its destinations, opening and closing, the flush
// policy and the in-memory output fetched by the client.
#include "output/pdc_output.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "output/pdc_output_priv.h"
#include "output/pdc_security.h"

pdc_output *pdc_boot_output(pdc_core *pdc)
{
    pdc_output *volatile out = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        out = static_cast<pdc_output *>(pdc_calloc(pdc, sizeof(pdc_output), "pdc_boot_output"));
        out->core = pdc;
        out->cos_list = nullptr;
        out->in_objstm = 0;
        out->objstm_kinds = 0;
        out->crypt = nullptr;
        pdc_membuf_boot(&out->buffer);
        pdc_membuf_boot(&out->memstream.buf);
        out->flags = PDC_OUT_LIMITCHECK;
        out->top = nullptr;
        out->memstream_state = 0;
        out->encrypt_id = -1;
        out->compresslevel = 6;
        out->objstm_max = 200;
        pdc_bs_boot(pdc, &out->id0);
        pdc_bs_boot(pdc, &out->id1);
        pdc_channel_stack_new(out);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, out);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return out;
}

void pdc_outctl_init(pdc_outctl *oc)
{
    memset(oc, 0, sizeof *oc);
    oc->limitcheck = 1;
    oc->flush = 1;
    oc->objstm_max = 200;
    oc->pdfx[2] = 2001;
    oc->passwordencoding = -9;
}

int pdc_open_outputfile(pdc_core *pdc, pdc_outctl *oc)
{
    if (oc->fp != nullptr || oc->writeproc != nullptr || oc->filename == nullptr ||
        *oc->filename == 0)
        return 1;
    if (strcmp(oc->filename, "-") == 0)
    {
        oc->fp = stdout;
        oc->fp_owned = 0;
        return 1;
    }
    // The destination is written through stdio; the checked open refuses directories and
    // special files and takes the name in its host form.
    FILE *fp = pdc_fopen_logg(pdc, oc->filename, "wb");
    if (fp == nullptr)
    {
        pdc_set_fopen_errmsg(pdc, pdc_get_fopen_errnum(pdc, 1012), "PDF ", oc->filename);
        return 0;
    }
    oc->fp = fp;
    oc->fp_owned = 1;
    return 1;
}

// Closes a stream only when the library opened it; a client's stream and standard output
// are flushed and left open.
// Returns 0 when buffered bytes could not be written.
static int close_fp(pdc_core *pdc, FILE *fp, int owned)
{
    if (fp == nullptr)
        return 1;
    if (owned)
        return pdc_fclose_logg(pdc, fp) == 0;
    return fflush(fp) == 0;
}

void pdc_outctl_close_fp(pdc_outctl *oc)
{
    if (oc->fp != nullptr && oc->fp_owned)
        fclose(oc->fp);
    oc->fp = nullptr;
    oc->fp_owned = 0;
}

int pdc_is_encrypt_requested(const char *a, const char *b, const char *c, int permissions)
{
    return (a != nullptr && *a != 0) || (b != nullptr && *b != 0) || (c != nullptr && *c != 0) ||
           permissions != 0;
}

int pdc_outctl_encrypt_requested(const pdc_outctl *oc)
{
    return pdc_is_encrypt_requested(oc->userpassword, oc->masterpassword, nullptr, oc->permissions);
}

static void cleanup_xref_crypt(pdc_output *out)
{
    pdc_xref_delete(out);
    pdc_free_cryptdata(out->core, out->crypt);
    out->crypt = nullptr;
}

static void remove_output_file(pdc_core *pdc, const char *filename);

// Gives up a destination (a failed set-up, an abandoned document): a stream the library
// opened is closed without a trace and the file it created removed; a client's stream stays
// open. Does not raise.
static void discard_destination(pdc_core *pdc, FILE *fp, int owned, const char *filename)
{
    if (fp == nullptr || !owned)
        return;
    fclose(fp);
    if (filename == nullptr || *filename == 0)
        return;
    // The check of the name can raise in its turn; the first error is the one reported.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        remove_output_file(pdc, filename);
    }
    pdc_catch_intern(pdc);
}

// Everything of the set-up that can fail, before the destination is taken.
static void prepare_output(void *opaque, pdc_output *out, int compatibility, pdc_outctl *oc,
                           pdc_output *source)
{
    pdc_core *pdc = out->core;
    out->pdfa = oc->pdfa;
    memcpy(out->pdfx, oc->pdfx, sizeof out->pdfx);

    out->flags &= ~(PDC_OUT_WARNED_2GB | PDC_OUT_WARNED_10G | PDC_OUT_NOOUTPUT |
                    PDC_OUT_LIMITCHECK | PDC_OUT_OPEN);
    if (oc->nooutput & 1)
        out->flags |= PDC_OUT_NOOUTPUT;
    if (oc->limitcheck & 1)
        out->flags |= PDC_OUT_LIMITCHECK;

    if (oc->id1 != nullptr)
        pdc_bs_copy(&out->id1, oc->id1);
    if (pdc_bs_length(&out->id1) == 0)
    {
        // No digest was run: the ID comes from fresh random bytes (none in test-run mode).
        pdc_init_digest(out);
        pdc_finish_digest(out, !pdc->ptfrun);
    }
    pdc_bs_copy(&out->id0, oc->id0 != nullptr ? oc->id0 : &out->id1);

    out->encrypt_id = -1;
    out->attachmentsonly = oc->attachmentsonly;
    if (source != nullptr && source->crypt != nullptr)
        out->crypt = pdc_dup_cryptdata(pdc, source->crypt);
    else
    {
        // The security handler reads the first ID string through a borrowed view.
        pdc_idstr id0 = {
            reinterpret_cast<pdc_byte *>(const_cast<char *>(pdc_bs_get_cptr(&out->id0))),
            pdc_bs_length(&out->id0)};
        out->crypt = pdc_init_encrypt(pdc, &id0, oc->userpassword, oc->masterpassword,
                                      oc->permissions, compatibility, oc->plainmetadata,
                                      oc->attachmentsonly, oc->passwordencoding);
    }

    if (oc->filename != nullptr)
    {
        size_t len = strlen(oc->filename);
        out->filename = static_cast<char *>(pdc_malloc(pdc, len + 1, "pdc_init_output"));
        memcpy(out->filename, oc->filename, len + 1);
    }
    out->opaque = opaque;

    out->compresslevel = 6;
    out->raw = oc->raw;
    out->flush = oc->flush;
    out->objstm_max = oc->objstm_max > 0 ? oc->objstm_max : 200;
    out->cos_list = nullptr;
    out->in_objstm = 0;

    out->objstm_kinds = oc->objstm_kinds;
    if (out->objstm_kinds & ~PDC_OBJSTM_XREF)
        out->objstm_kinds |= PDC_OBJSTM_XREF;

    out->outdigest_on = 0;

    if (!out->raw)
        pdc_xref_new(out);

    pdc_membuf_cleanup(pdc, &out->buffer, 0);
    pdc_membuf_init(out, &out->buffer);
    out->flushed = 0;

    pdc_channel_stack_reset(out);
    pdc_channel_push_plain(out);

    // The header waits in the buffer: without a destination yet, nothing is flushed.
    if (!out->raw)
    {
        static const pdc_byte binary_line[6] = {0x25, 0xE4, 0xE3, 0xCF, 0xD2, 0x0A};
        pdc_write_pdfheader(out, compatibility);
        pdc_write(out, binary_line, sizeof binary_line);
    }
}

void pdc_init_output(void *opaque, pdc_output *out, int compatibility, pdc_outctl *oc,
                     pdc_output *source)
{
    pdc_core *pdc = out->core;

    pdc_cleanup_stream(out, 0);
    if (out->filename != nullptr)
    {
        pdc_free(pdc, out->filename);
        out->filename = nullptr;
    }
    out->flags &= ~PDC_OUT_OPEN;
    out->fp = nullptr;
    out->fp_owned = 0;
    out->writeproc = nullptr;

    // A stream already open is the output's from here on, also when the set-up fails; a
    // file that nobody opened yet is opened last, when nothing else can fail.
    FILE *volatile fp = oc->fp;
    volatile int owned = oc->fp_owned;
    oc->fp = nullptr;
    oc->fp_owned = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        prepare_output(opaque, out, compatibility, oc, source);
        // a document without output never touches the named file
        if (fp == nullptr && oc->writeproc == nullptr && !(oc->nooutput & 1))
        {
            if (!pdc_open_outputfile(pdc, oc))
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            fp = oc->fp;
            owned = oc->fp_owned;
            oc->fp = nullptr;
            oc->fp_owned = 0;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        cleanup_xref_crypt(out);
        pdc_free(pdc, out->filename);
        out->filename = nullptr;
        discard_destination(pdc, fp, owned, oc->filename);
        pdc_rethrow(pdc);
        return;
    }

    out->fp = fp;
    out->fp_owned = owned;
    out->writeproc = fp != nullptr ? pdc_writeproc_file : oc->writeproc;
    if (fp != nullptr)
    {
        off_t pos = ftello(fp);
        out->flushed = pos > 0 ? (pdc_off_t)pos : 0;
    }
    out->flags |= PDC_OUT_OPEN;
}

void *pdc_get_output_opaque(pdc_output *out)
{
    return out->opaque;
}

pdc_core *pdc_get_output_core(pdc_output *out)
{
    return out->core;
}

size_t pdc_writeproc_file(pdc_output *out, void *data, size_t size)
{
    size_t n = pdc__fwrite(data, 1, size, out->fp);
    // Bytes kept by stdio would fail unseen: a full device is reported at this flush.
    if (n == size && fflush(out->fp) != 0)
        return 0;
    return n;
}

pdc_off_t pdc_tell_out(pdc_output *out)
{
    return out->flushed + (pdc_off_t)pdc_membuf_len(&out->buffer);
}

static void check_size(pdc_output *out)
{
    pdc_core *pdc = out->core;
    pdc_off_t pos = pdc_tell_out(out);
    if (pos <= 2147483647LL)
        return;
    if (!(out->flags & PDC_OUT_WARNED_2GB))
    {
        out->flags |= PDC_OUT_WARNED_2GB;
        bool limited = (out->pdfa >= 1 && out->pdfa <= 8) || out->pdfx[0] == 4 || out->pdfx[0] == 5;
        pdc_warning(pdc, limited ? 1084 : 1082, nullptr, nullptr, nullptr, nullptr);
    }
    if (pos > 9999999999LL)
    {
        if (!(out->objstm_kinds & PDC_OBJSTM_XREF))
        {
            pdc_error(pdc, 1088, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        if (!(out->flags & PDC_OUT_WARNED_10G))
        {
            out->flags |= PDC_OUT_WARNED_10G;
            pdc_warning(pdc, 1090, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

void pdc_flush_stream(pdc_output *out)
{
    if (out->writeproc == nullptr || out->flush == 0)
        return;
    if (out->top != nullptr && pdc_channel_kind(out->top) == pdc_chan_memstream)
        return;
    size_t len = pdc_membuf_len(&out->buffer);
    if (len == 0)
        return;

    errno = 0;
    size_t written = out->writeproc(out, out->buffer.base, len);
    if (written != len)
    {
        int err = errno;
        pdc_core *pdc = out->core;
        pdc_membuf_cleanup(pdc, &out->buffer, 0);
        out->writeproc = nullptr;
        pdc_set_fwrite_errmsg(pdc, out->filename ? out->filename : "?", err);
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    out->flushed += (pdc_off_t)len;
    pdc_membuf_rewind(&out->buffer);
    check_size(out);
}

const char *pdc_get_buffer(pdc_output *out, pdc_off_t *size)
{
    if (out->writeproc != nullptr)
    {
        pdc_error(out->core, 1052, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    size_t len = pdc_membuf_len(&out->buffer);
    if (size != nullptr)
        *size = (pdc_off_t)len;
    out->flushed += (pdc_off_t)len;
    pdc_membuf_rewind(&out->buffer);
    return reinterpret_cast<const char *>(out->buffer.base);
}

int pdc_has_buffer_data(pdc_output *out)
{
    if (out->writeproc != nullptr)
        return 0;
    return pdc_membuf_len(&out->buffer) > 0;
}

static void close_stream(pdc_output *out)
{
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, pdc_vtr_size(out->channels) >= 1);
    out->top = *pdc_vtr_at<pdc_channel *>(out->channels, 0);
    pdc_vtr_resize(out->channels, 1);
    PDC_OUT_ASSERT(pdc, pdc_channel_kind(out->top) == pdc_chan_plain);

    out->flush = 3;
    pdc_flush_stream(out);

    FILE *fp = out->fp;
    out->fp = nullptr;
    if (fp != nullptr)
    {
        errno = 0;
        int ok = close_fp(pdc, fp, out->fp_owned);
        if (out->writeproc == pdc_writeproc_file)
            out->writeproc = nullptr;
        if (!ok)
        {
            pdc_set_fwrite_errmsg(pdc, out->filename ? out->filename : "?", errno);
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return;
        }
    }
}

// Deletes a partial output file; only a regular file that the output created itself, never
// standard output, a client's file or a device.
static void remove_output_file(pdc_core *pdc, const char *filename)
{
    if (pdc_check_file(pdc, filename) != 2)
    {
        pdc_logg_cond(pdc, 1, trc_filesearch, "\tcouldn't remove file \"%s\"\n", filename);
        return;
    }
    pdc_remove_file(pdc, filename);
}

void pdc_close_output(pdc_output *out, int remove)
{
    if (!(out->flags & PDC_OUT_OPEN))
        return;
    out->flags &= ~PDC_OUT_OPEN;

    pdc_core *pdc = out->core;
    // The file is released and the bookkeeping dropped even when the last flush fails.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        close_stream(out);
    }
    bool failed = pdc_catch_intern(pdc);
    if (failed && out->fp != nullptr)
    {
        // untraced: a trace could raise again in the middle of this cleanup
        if (out->fp_owned)
            fclose(out->fp);
        out->fp = nullptr;
    }
    if (out->filename != nullptr)
    {
        if (remove && out->fp_owned)
            remove_output_file(pdc, out->filename);
        pdc_free(pdc, out->filename);
        out->filename = nullptr;
    }
    out->fp_owned = 0;
    cleanup_xref_crypt(out);
    if (failed)
        pdc_rethrow(pdc);
}

void pdc_abort_output(pdc_output *out)
{
    pdc_core *pdc = out->core;
    out->flags &= ~PDC_OUT_OPEN;
    if (out->fp != nullptr)
    {
        close_fp(pdc, out->fp, out->fp_owned);
        out->fp = nullptr;
        if (out->filename != nullptr && out->fp_owned)
            remove_output_file(pdc, out->filename);
    }
    out->fp_owned = 0;
    out->writeproc = nullptr;
    pdc_free(pdc, out->filename);
    out->filename = nullptr;
    pdc_channel_stack_reset(out);
    pdc_cleanup_stream(out, 0);
}

pdc_off_t pdc_get_output_written(pdc_output *out)
{
    return pdc_tell_out(out);
}

void pdc_cleanup_stream(pdc_output *out, int keepbuffer)
{
    pdc_membuf_cleanup(out->core, &out->buffer, keepbuffer);
    cleanup_xref_crypt(out);
}

void pdc_cleanup_output(pdc_output *out)
{
    pdc_core *pdc = out->core;
    if (out->flags & PDC_OUT_OPEN)
    {
        // An abandoned document: release the destination without raising.
        out->flags &= ~PDC_OUT_OPEN;
        FILE *fp = out->fp;
        out->fp = nullptr;
        if (fp != nullptr && !out->fp_owned)
            fflush(fp);
        discard_destination(pdc, fp, out->fp_owned, out->filename);
    }
    pdc_bs_shutdown(&out->id0);
    pdc_bs_shutdown(&out->id1);
    pdc_channel_stack_delete(out);
    // object-stream buffers of an abandoned document
    while (out->cos_list != nullptr)
        pdc_cos_deletebuf(out, out->cos_list);
    if (out->memstream_state == 1 || out->memstream_state == 2)
    {
        pdc_membuf_cleanup(pdc, &out->memstream.buf, 0);
        out->memstream_state = 0;
    }
    pdc_membuf_cleanup(pdc, &out->buffer, 0);
    cleanup_xref_crypt(out);
    pdc_free(pdc, out->filename);
    out->filename = nullptr;
}

int pdc_get_flush(pdc_output *out)
{
    return out->flush;
}

void pdc_set_flush(pdc_output *out, int flush)
{
    out->flush = flush;
}

int pdc_get_objstm_kinds(pdc_output *out)
{
    return out->objstm_kinds;
}

int pdc_is_raw(pdc_output *out)
{
    return out->raw;
}
