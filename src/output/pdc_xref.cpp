// The end of a file: null objects for unused numbers, the cross-reference table or stream,
// the trailer with the document ID, "startxref" and the end marker; and the two digests.
#include "output/pdc_output_priv.h"

#include <string.h>
#include <time.h>

// "<", two upper-case hexadecimal digits per byte, ">" in temporary memory.
static char *hex_tmp(pdc_core *pdc, pdc_bstr *bs)
{
    static const char hex[] = "0123456789ABCDEF";
    const pdc_byte *p = reinterpret_cast<const pdc_byte *>(pdc_bs_get_cptr(bs));
    const size_t n = pdc_bs_length(bs);
    char *buf = static_cast<char *>(pdc_malloc_tmp(
        pdc, pdc_add_size(pdc, pdc_mul_size(pdc, n, 2, "pdc_put_docid"), 3, "pdc_put_docid"),
        "pdc_put_docid", nullptr, nullptr));
    if (buf == nullptr)
        return nullptr;
    size_t k = 0;
    buf[k++] = '<';
    for (size_t i = 0; i < n; i++)
    {
        buf[k++] = hex[p[i] >> 4];
        buf[k++] = hex[p[i] & 0x0F];
    }
    buf[k++] = '>';
    buf[k] = 0;
    return buf;
}

void pdc_put_docid(pdc_output *out)
{
    pdc_core *pdc = out->core;
    if (pdc_logg_is_enabled(pdc, 1, trc_api))
    {
        char *id0 = hex_tmp(pdc, &out->id0);
        char *id1 = hex_tmp(pdc, &out->id1);
        if (id0 != nullptr && id1 != nullptr)
        {
            pdc_logg(pdc, "[Document ID: %s %s]\n", id0, id1);
            pdc_free_tmp(pdc, id1);
            pdc_free_tmp(pdc, id0);
        }
    }
    pdc_puts(out, "/ID[");
    pdc_put_hexstring(out, pdc_bs_get_cptr(&out->id0), pdc_bs_length(&out->id0));
    pdc_put_hexstring(out, pdc_bs_get_cptr(&out->id1), pdc_bs_length(&out->id1));
    pdc_puts(out, "]");
}

void pdc_put_trailer_keys(pdc_output *out, int info, int root)
{
    pdc_printf(out, "/Size %ld", (long)pdc_xref_count(out));
    pdc_objref(out, "/Root", root);
    if (info != -1)
        pdc_objref(out, "/Info", info);
    if (out->crypt != nullptr)
        pdc_objref(out, "/Encrypt", out->encrypt_id);
    pdc_put_docid(out);
}

void pdc_put_eof(pdc_output *out)
{
    pdc_puts(out, "%%EOF\n");
}

void pdc_put_xrefstm_row(pdc_byte *row, int type, pdc_off_t field2, int field3, int w)
{
    row[0] = (pdc_byte)type;
    for (int i = w; i >= 1; i--)
    {
        row[i] = (pdc_byte)(field2 & 0xFF);
        field2 >>= 8;
    }
    row[w + 1] = (pdc_byte)((field3 >> 8) & 0xFF);
    row[w + 2] = (pdc_byte)(field3 & 0xFF);
}

static int bytes_needed(pdc_off_t v)
{
    int n = 1;
    for (v >>= 8; v > 0; v >>= 8)
        n++;
    return n;
}

// Rows of the cross-reference stream, predicted against the previous row when compressed.
static void write_xref_rows(pdc_output *out, int w, int highest_free)
{
    const int cols = w + 3;
    const bool predict = pdc_get_compresslevel(out) != 0;
    pdc_byte prev[16] = {0};
    pdc_byte row[16];
    pdc_byte line[17];
    pdc_byte chunk[4096];
    size_t fill = 0;
    int lastfree = 0;
    const int count = pdc_xref_count(out);
    for (int n = 0; n < count; n++)
    {
        const xr_entry *e = pdc_xref_at(out, n);
        if (n == 0)
            pdc_put_xrefstm_row(row, 0, highest_free, 65535, w);
        else if (e->type == xr_free)
        {
            pdc_put_xrefstm_row(row, 0, lastfree, 1, w);
            lastfree = n;
        }
        else if (e->type == xr_objstm)
            pdc_put_xrefstm_row(row, 2, e->offset, e->index, w);
        else
            pdc_put_xrefstm_row(row, 1, e->offset, 0, w);

        size_t len = 0;
        if (predict)
        {
            line[len++] = 2;
            for (int i = 0; i < cols; i++)
                line[len++] = (pdc_byte)(row[i] - prev[i]);
            memcpy(prev, row, (size_t)cols);
        }
        else
        {
            memcpy(line, row, (size_t)cols);
            len = (size_t)cols;
        }
        if (fill + len > sizeof chunk)
        {
            pdc_write(out, chunk, fill);
            fill = 0;
        }
        memcpy(chunk + fill, line, len);
        fill += len;
    }
    pdc_write(out, chunk, fill);
}

static void write_xref_stream(pdc_output *out, int info, int root, pdc_off_t startxref,
                              int highest_free)
{
    pdc_core *pdc = out->core;
    // Field 2 holds offsets, object-stream numbers and free-list numbers: it is as wide as
    // the largest of them.
    pdc_off_t widest = startxref;
    const int count = pdc_xref_count(out);
    for (int n = 0; n < count; n++)
    {
        const xr_entry *e = pdc_xref_at(out, n);
        if (e->type == xr_objstm && e->offset > widest)
            widest = e->offset;
    }
    if (highest_free > widest)
        widest = highest_free;
    int w = bytes_needed(widest);

    int n = pdc_alloc_id(out);
    pdc_begin_stream_dict(out, n, -1, PDC_STREAM_COMPRESS | PDC_STREAM_NOCRYPTFILTER);
    PDC_OUT_ASSERT(pdc, pdc_channel_kind(out->top) == pdc_chan_plain);
    pdc_printf(out, "/Type/XRef/W[1 %d 2]", w);
    pdc_put_trailer_keys(out, info, root);
    if (pdc_get_compresslevel(out) != 0)
        pdc_printf(out, "/DecodeParms<</Columns %d/Predictor 12>>", w + 3);

    out->flush = 0;
    pdc_puts(out, "/Length ");
    size_t placeholder = pdc_membuf_len(&out->buffer);
    pdc_puts(out, "          ");

    pdc_begin_stream_data(out);
    write_xref_rows(out, w, highest_free);
    pdc_off_t length = 0;
    pdc_end_pdfstream(out, &length);
    char num[24];
    int len = snprintf(num, sizeof num, "%lld", (long long)length);
    pdc_membuf_patch(&out->buffer, placeholder, num, (size_t)len);
    pdc_end_obj(out);
    if (out->crypt != nullptr)
        out->buffer.encrypt_streams = !out->attachmentsonly;
    pdc_channel_pop(out);
}

// One 20-byte table line: ten digits, blank, the generation, blank, the letter, blank, LF.
static void xref_line(char *p, long long value, const char *gen, char type)
{
    for (int i = 9; i >= 0; i--)
    {
        p[i] = (char)('0' + value % 10);
        value /= 10;
    }
    p[10] = ' ';
    memcpy(p + 11, gen, 5);
    p[16] = ' ';
    p[17] = type;
    p[18] = ' ';
    p[19] = '\n';
}

static void write_xref_table(pdc_output *out, int info, int root, int highest_free)
{
    const int count = pdc_xref_count(out);
    pdc_printf(out, "xref\n0 %ld\n", (long)count);
    char lines[20 * 64];
    size_t fill = 0;
    xref_line(lines, highest_free, "65535", 'f');
    fill += 20;
    int lastfree = 0;
    for (int n = 1; n < count; n++)
    {
        const xr_entry *e = pdc_xref_at(out, n);
        if (e->type == xr_free)
        {
            xref_line(lines + fill, lastfree, "00001", 'f');
            lastfree = n;
        }
        else
        {
            xref_line(lines + fill, e->offset, "00000", 'n');
        }
        fill += 20;
        if (fill == sizeof lines)
        {
            pdc_write(out, lines, fill);
            fill = 0;
        }
        if (n % 3000 == 0)
            pdc_flush_stream(out);
    }
    pdc_write(out, lines, fill);
    pdc_puts(out, "trailer\n");
    pdc_puts(out, "<<");
    pdc_put_trailer_keys(out, info, root);
    pdc_puts(out, ">>");
    pdc_puts(out, "\n");
}

void pdc_write_xref_trailer(pdc_output *out, int info, int root)
{
    pdc_core *pdc = out->core;
    // Objects still collected must be in the file before the table lists them.
    pdc_cos_flush_all(out);
    pdc_channel_push_plain(out);

    if (out->crypt != nullptr)
        out->encrypt_id = pdc_write_encrypt_dict(out, 0);

    for (int n = 1; n < pdc_xref_count(out); n++)
    {
        const xr_entry *e = pdc_xref_at(out, n);
        if (e->type == xr_inuse && e->offset == -1)
        {
            pdc_warning(pdc, 1904, pdc_errprintf(pdc, "%d", n), nullptr, nullptr, nullptr);
            pdc_begin_obj(out, n);
            pdc_printf(out, "null %% unused object\n");
            pdc_end_obj(out);
        }
    }

    int highest_free = 0;
    for (int n = pdc_xref_count(out) - 1; n > 0; n--)
    {
        if (pdc_xref_at(out, n)->type == xr_free)
        {
            highest_free = n;
            break;
        }
    }

    pdc_off_t startxref = pdc_tell_out(out);
    if (out->objstm_kinds & PDC_OBJSTM_XREF)
    {
        write_xref_stream(out, info, root, startxref, highest_free);
    }
    else
    {
        write_xref_table(out, info, root, highest_free);
    }
    pdc_printf(out, "startxref\n%lld\n", (long long)startxref);
    pdc_put_eof(out);
    pdc_channel_pop(out);
}

// ---- digests -------------------------------------------------------------------------------

static void logg_hexbytes(pdc_core *pdc, const pdc_byte *data, size_t len)
{
    if (!pdc_logg_is_enabled(pdc, 1, trc_output))
        return;
    char buf[2 * 64 + 3];
    size_t n = 0;
    buf[n++] = '<';
    for (size_t i = 0; i < len && i < 64; i++)
    {
        static const char hex[] = "0123456789ABCDEF";
        buf[n++] = hex[data[i] >> 4];
        buf[n++] = hex[data[i] & 0x0F];
    }
    buf[n++] = '>';
    buf[n] = 0;
    pdc_logg_cond(pdc, 1, trc_output, "%s\n", buf);
}

void pdc_init_digest(pdc_output *out)
{
    pdc_logg_cond(out->core, 1, trc_output, "\tInit digest\n");
    pdc_MD5_Init(&out->md5);
    pdc_bs_rewrite(&out->id0);
    pdc_bs_rewrite(&out->id1);
}

void pdc_update_digest(pdc_output *out, const void *data, size_t len)
{
    if (pdc_logg_is_enabled(out->core, 3, trc_output))
        pdc_logg_bytes(out->core, "Update digest with", 1, static_cast<const char *>(data),
                       (int)(len > 4096 ? 4096 : len));
    pdc_MD5_Update(&out->md5, static_cast<const pdc_byte *>(data), len);
}

void pdc_finish_digest(pdc_output *out, int addtime)
{
    pdc_core *pdc = out->core;
    // Test-run mode keeps the ID a function of the fed bytes alone.
    if (addtime && !pdc->ptfrun)
    {
        pdc_uint32 t = (pdc_uint32)time(nullptr);
        pdc_byte be[4] = {(pdc_byte)(t >> 24), (pdc_byte)(t >> 16), (pdc_byte)(t >> 8),
                          (pdc_byte)t};
        pdc_MD5_Update(&out->md5, be, sizeof be);
        // The clock alone repeats within a second: fresh random bytes keep IDs unique.
        pdc_byte rnd[16];
        pdc_get_random_bytes(pdc, rnd, sizeof rnd);
        pdc_MD5_Update(&out->md5, rnd, sizeof rnd);
    }
    pdc_logg_cond(pdc, 1, trc_output, "\tFinish digest: ");
    pdc_byte digest[16];
    pdc_MD5_Final(digest, &out->md5);
    pdc_bs_write(&out->id1, digest, sizeof digest);
    logg_hexbytes(pdc, digest, 16);
}

const pdc_bstr *pdc_get_digest_string(pdc_output *out)
{
    return &out->id1;
}

void pdc_init_outdigest(pdc_output *out)
{
    pdc_MD5_Init(&out->outdigest);
    out->outdigest_on = 1;
}

void pdc_stop_outdigest(pdc_output *out)
{
    out->outdigest_on = 0;
}

void pdc_finish_outdigest(pdc_output *out, pdc_byte digest[16])
{
    pdc_MD5_Final(digest, &out->outdigest);
}
