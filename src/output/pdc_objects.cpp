// Indirect objects and stream objects: object numbers, cross-reference entries, stream
// dictionaries with their filters, and streams collected in memory.
#include "output/pdc_output_priv.h"

static constexpr pdc_ced xr_entry_ced = {sizeof(xr_entry), nullptr, nullptr, nullptr};
// Large chunks: a document may have millions of objects.
static constexpr pdc_vtr_parms xr_entry_parms = {0, 1024, 64};

// Any earlier table is dropped first, so numbering starts afresh.
void pdc_xref_new(pdc_output *out)
{
    pdc_xref_delete(out);
    out->xref = pdc_vtr_new(out->core, &xr_entry_ced, nullptr, &xr_entry_parms);
    // Object numbers start at 1: entry 0 heads the free list.
    xr_entry *e = pdc_vtr_push<xr_entry>(out->xref);
    e->type = xr_free;
    e->index = 0;
    e->offset = 0;
}

// The cleared pointer lets the assertion in pdc_alloc_id catch a number requested without a table.
void pdc_xref_delete(pdc_output *out)
{
    pdc_vtr_delete(out->xref);
    out->xref = nullptr;
}

// The new number is the table's size before the push, so an entry's index is its object number.
// Raw output keeps no entries here and gets 0.
int pdc_alloc_id(pdc_output *out)
{
    if (out->raw)
        return 0;
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, out->xref != nullptr);
    int n = pdc_xref_count(out);
    // The limit applies just to the listed PDF/A and PDF/X levels, and only with the check flag
    // set. Number 8388607 is still given out; the next one raises the error.
    if (n > 8388607 && (out->flags & PDC_OUT_LIMITCHECK) &&
        ((out->pdfa >= 1 && out->pdfa <= 8) || out->pdfx[0] == 4 || out->pdfx[0] == 5))
    {
        pdc_error(pdc, 1086, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    xr_entry *e = pdc_vtr_push<xr_entry>(out->xref);
    e->type = xr_inuse;
    e->index = 0;
    // No position yet: the number can already be referenced, and pdc_begin_obj fills in the offset
    // when the object is written.
    e->offset = -1;
    pdc_logg_cond(pdc, 3, trc_output, "\tnew ID: %ld\n", (long)n);
    return n;
}

// The entry stays in the table, and its number is not handed out again because pdc_alloc_id
// appends at the end. Entry 0 and numbers out of range are ignored.
void pdc_free_objid(pdc_output *out, int n)
{
    if (n <= 0 || n >= pdc_xref_count(out))
        return;
    xr_entry *e = pdc_xref_at(out, n);
    e->type = xr_free;
    e->offset = 0;
}

// Entry 0 is counted, so after three allocations this returns 4.
int pdc_get_objcount(pdc_output *out)
{
    return pdc_xref_count(out);
}

// Pass 0 for a fresh number, or one reserved earlier with pdc_alloc_id so that other objects could
// refer to it. The number used is returned.
int pdc_begin_obj(pdc_output *out, int n)
{
    if (n == 0)
        n = pdc_alloc_id(out);
    if (!out->raw)
    {
        PDC_OUT_ASSERT(out->core, n > 0 && n < pdc_xref_count(out));
        if (pdc_channel_kind(out->top) == pdc_chan_cos)
        {
            pdc_cos_place_obj(out, n);
            return n;
        }
        xr_entry *e = pdc_xref_at(out, n);
        e->type = xr_inuse;
        // Taken before the header is written, since a cross-reference entry must point at the
        // object number itself.
        e->offset = pdc_tell_out(out);
    }
    else if (pdc_channel_kind(out->top) == pdc_chan_cos)
    {
        return n;
    }
    // String literals in the body are encrypted with this number, so it must be set before any are
    // written.
    pdc_channel_membuf(out, out->top)->objnum = n;
    pdc_put_decimal(out, "", n, " 0 obj\n");
    return n;
}

void pdc_end_obj(pdc_output *out)
{
    if (out->in_objstm)
    {
        pdc_cos_end_overflow(out);
        return;
    }
    if (pdc_channel_kind(out->top) == pdc_chan_cos)
    {
        pdc_cos_end_obj(out);
        return;
    }
    // The leading line break separates the keyword from the last token, so bodies need not end
    // with one.
    pdc_puts(out, "\nendobj\n");
}

// The top channel of a stream step: plain or memory stream.
static pdc_channel *stream_top(pdc_output *out)
{
    pdc_channel *top = out->top;
    PDC_OUT_ASSERT(out->core, pdc_channel_kind(top) == pdc_chan_plain ||
                                  pdc_channel_kind(top) == pdc_chan_memstream);
    return top;
}

// Opens a channel and a dictionary and leaves both open, so the caller can add keys.
// pdc_begin_stream_data then closes the dictionary, and pdc_end_stream_object ends the object and
// removes the channel.
int pdc_begin_stream_dict(pdc_output *out, int n, int lengthid, int flags)
{
    pdc_core *pdc = out->core;
    if (flags & PDC_STREAM_INMEMORY)
    {
        // A stream in memory gets its number now but no header, because its file position is
        // unknown until pdc_end_stream_object copies it out.
        pdc_channel_push_memstream_internal(out, lengthid, flags);
        PDC_OUT_ASSERT(pdc, pdc_channel_kind(out->top) == pdc_chan_memstream);
        if (n == 0)
            n = pdc_alloc_id(out);
        pdc_memstream_channel *ms = reinterpret_cast<pdc_memstream_channel *>(out->top);
        // Kept twice: the channel's number is for the header written at the end, the buffer's for
        // encrypting strings.
        ms->objnum = n;
        ms->buf.objnum = n;
    }
    else
    {
        pdc_channel_push_plain_internal(out, lengthid, flags);
        PDC_OUT_ASSERT(pdc, pdc_channel_kind(out->top) == pdc_chan_plain);
        n = pdc_begin_obj(out, n);
    }

    pdc_puts(out, "<<");
    pdc_stream_info *info = pdc_channel_info(out, out->top);
    // The length is known only after the data, so the dictionary refers to an object written
    // later, as in /Length 13 0 R. An id of -1 means no such object.
    if (info->lengthid != -1)
        pdc_objref(out, "/Length", info->lengthid);

    bool deflate = (flags & PDC_STREAM_COMPRESS) && pdc_channel_membuf(out, out->top)->level > 0;
    if (out->crypt != nullptr && out->attachmentsonly && (flags & PDC_STREAM_ENCRYPT) &&
        (flags & PDC_STREAM_ATTACHMENT))
    {
        // Filters are listed in decoding order, decryption before inflating, the reverse of how
        // the data is produced. The null stands for the missing parameters of FlateDecode.
        if (deflate)
            pdc_puts(out, "/Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/StdCF>>null]");
        else
            pdc_puts(out, "/Filter/Crypt/DecodeParms<</Name/StdCF>>");
    }
    else if (out->crypt != nullptr && !out->attachmentsonly &&
             !(flags & (PDC_STREAM_ENCRYPT | PDC_STREAM_NOCRYPTFILTER)))
    {
        // The Identity filter named in an array: qpdf decrypts a bare /Crypt filter with the
        // document's default filter.
        pdc_puts(out, deflate ? "/Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/Identity>>null]"
                              : "/Filter[/Crypt]/DecodeParms[<</Name/Identity>>]");
    }
    else if (deflate && !(flags & PDC_STREAM_OWNFILTER))
    {
        pdc_puts(out, "/Filter/FlateDecode");
    }
    return n;
}

void pdc_begin_stream_data(pdc_output *out)
{
    pdc_channel *top = stream_top(out);
    pdc_puts(out, ">>");
    pdc_stream_info *info = pdc_channel_info(out, top);
    pdc_membuf *buf = pdc_channel_membuf(out, top);
    // Compression is switched off for this stream alone. A level of 6 is saved and restored by
    // pdc_end_stream_object; a saved 0 means nothing to restore.
    if (!info->compress && buf->level > 0)
    {
        info->savedlevel = buf->level;
        pdc_membuf_set_compresslevel(buf, 0);
    }
    else
    {
        info->savedlevel = 0;
    }
    if (out->crypt != nullptr)
    {
        // These settings hold for this stream; pdc_end_stream_object returns the buffer to the
        // document's default.
        if (!info->encrypt)
            buf->encrypt_streams = 0;
        if (out->attachmentsonly && info->encrypt && info->attachment)
            buf->encrypt_streams = 1;
    }
    pdc_begin_pdfstream(out);
}

void pdc_begin_pdfstream(pdc_output *out)
{
    pdc_channel *top = stream_top(out);
    pdc_puts(out, "\nstream\n");
    // Marked after the keyword and its line break, so the length counts from the first data byte.
    top->rtti->mark(out, top);
    pdc_membuf *buf = pdc_channel_membuf(out, top);
    // Without output no stream state may put bytes into the buffer behind the gate.
    if (out->flags & PDC_OUT_NOOUTPUT)
        return;
    if (buf->encrypt_streams && !buf->encrypting && buf->cryptctx != nullptr)
    {
        pdc_membuf_ensure(out, buf, 16);
        pdc_membuf_begin_crypt(out, buf);
        // While this is set, string literals inside the data are not encrypted on their own, which
        // would encrypt them twice.
        buf->encrypting = 1;
    }
    if (buf->level != 0)
        pdc_begin_compress(out->core, buf);
}

void pdc_end_pdfstream(pdc_output *out, pdc_off_t *length)
{
    pdc_channel *top = stream_top(out);
    pdc_membuf *buf = pdc_channel_membuf(out, top);
    // Compression ends first, because its last bytes must still pass through the cipher.
    pdc_end_compress(out, buf);
    if (buf->encrypting)
    {
        pdc_membuf_ensure(out, buf, 16);
        pdc_membuf_end_crypt(buf);
        buf->encrypting = 0;
    }
    // Measured once the cipher has finished and before the closing keyword, whose leading line
    // break is not part of the data.
    top->rtti->length(out, top);
    pdc_puts(out, "\nendstream");
    if (length != nullptr)
        *length = pdc_channel_info(out, top)->length;
}

static void write_length_object(pdc_output *out, int lengthid, pdc_off_t length)
{
    pdc_begin_obj(out, lengthid);
    pdc_put_decimal(out, "", length, "");
    pdc_end_obj(out);
}

void pdc_put_pdfstream_length(pdc_output *out, int lengthid)
{
    pdc_channel *top = out->top;
    int kind = pdc_channel_kind(top);
    PDC_OUT_ASSERT(out->core, kind == pdc_chan_plain || kind == pdc_chan_memstream);
    pdc_off_t length = pdc_channel_info(out, top)->length;
    if (kind == pdc_chan_plain)
    {
        write_length_object(out, lengthid, length);
        return;
    }
    // A temporary plain channel keeps the length object out of the memory stream's own buffer.
    pdc_channel_push_plain(out);
    write_length_object(out, lengthid, length);
    pdc_channel_pop(out);
}

void pdc_end_stream_object(pdc_output *out, pdc_off_t *length)
{
    pdc_channel *top = stream_top(out);
    pdc_end_pdfstream(out, length);
    pdc_membuf *buf = pdc_channel_membuf(out, top);
    // Back to the default: on when the whole document is encrypted, off when only attachments are.
    if (out->crypt != nullptr)
        buf->encrypt_streams = !out->attachmentsonly;
    pdc_stream_info *info = pdc_channel_info(out, top);
    if (info->savedlevel > 0)
        pdc_membuf_set_compresslevel(buf, info->savedlevel);
    // For a memory stream this still writes into its buffer, which then holds everything from the
    // dictionary to endobj.
    pdc_end_obj(out);

    if (pdc_channel_kind(top) == pdc_chan_memstream)
    {
        pdc_memstream_channel *ms = reinterpret_cast<pdc_memstream_channel *>(top);
        pdc_channel_push_plain(out);
        // Only now does the object get its header and its offset in the cross-reference table.
        pdc_begin_obj(out, ms->objnum);
        pdc_write(out, ms->buf.base, pdc_membuf_len(&ms->buf));
        pdc_channel_pop(out);
    }
    // Objects cannot nest, so the length object follows the finished stream. It must precede the
    // pop, as the length is read from the channel on top.
    if (info->lengthid != -1)
        pdc_put_pdfstream_length(out, info->lengthid);
    pdc_channel_pop(out);
}

// Takes effect for data only before pdc_begin_pdfstream, which reads the flag once; encryption
// already running continues. String literals written to this buffer also go out unencrypted.
void pdc_stream_crypt_off(pdc_output *out)
{
    pdc_channel_membuf(out, stream_top(out))->encrypt_streams = 0;
}

void pdc_stream_crypt_on(pdc_output *out)
{
    pdc_membuf *buf = pdc_channel_membuf(out, stream_top(out));
    if (out->crypt != nullptr)
        buf->encrypt_streams = 1;
}

int pdc_output_crypt_is_aes(pdc_output *out)
{
    return out->crypt != nullptr && pdc_crypt_is_aes(out->crypt);
}

int pdc_output_crypt_active(pdc_output *out)
{
    return out->crypt != nullptr;
}

// Any value other than 0 selects the second id. The pointer refers into out and is not the
// caller's to free.
const pdc_bstr *pdc_get_docid(pdc_output *out, int which)
{
    return which == 0 ? &out->id0 : &out->id1;
}

// Without encryption nothing is written and the stored id is returned unchanged.
int pdc_output_write_encrypt(pdc_output *out, int n)
{
    if (out->crypt != nullptr)
        out->encrypt_id = pdc_write_encrypt_dict(out, n);
    return out->encrypt_id;
}
