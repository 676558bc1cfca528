// Object streams: objects begun under the object-stream channel are collected in a
// buffer and written together as one compressed /ObjStm stream.
#include "output/pdc_output_priv.h"

#include <string.h>

static constexpr pdc_ced cos_entry_ced = {sizeof(cos_entry), nullptr, nullptr, nullptr};
static constexpr pdc_vtr_parms cos_entry_parms = {0, 256, 10};

pdc_cosbuf *pdc_cos_newbuf(pdc_output *out, int size)
{
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, size > 0);
    pdc_try_room(pdc);
    pdc_cosbuf *volatile buf =
        static_cast<pdc_cosbuf *>(pdc_calloc(pdc, sizeof(pdc_cosbuf), "pdc_cos_newbuf"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        buf->base = static_cast<pdc_byte *>(pdc_malloc(pdc, (size_t)size, "pdc_cos_newbuf"));
        buf->entries = pdc_vtr_new(pdc, &cos_entry_ced, nullptr, &cos_entry_parms);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, buf->base);
        pdc_free(pdc, buf);
        pdc_rethrow(pdc);
        return nullptr;
    }
    buf->objnum = -1;
    buf->size = size;
    buf->cur = buf->base;
    buf->end = buf->base + size;
    buf->sepneeded = 0;
    buf->next = out->cos_list;
    out->cos_list = buf;
    return buf;
}

void pdc_cos_deletebuf(pdc_output *out, pdc_cosbuf *buf)
{
    if (buf == nullptr)
        return;
    for (pdc_cosbuf **p = &out->cos_list; *p != nullptr; p = &(*p)->next)
    {
        if (*p == buf)
        {
            *p = buf->next;
            break;
        }
    }
    pdc_vtr_delete(buf->entries);
    pdc_free(out->core, buf->base);
    pdc_free(out->core, buf);
}

void pdc__channel_push_cos(pdc_output *out, pdc_cosbuf *buf)
{
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, !out->in_objstm);
    pdc_cos_channel *ch = static_cast<pdc_cos_channel *>(
        pdc_malloc(pdc, sizeof(pdc_cos_channel), "pdc__channel_push_cos"));
    ch->ch.rtti = &pdc_cos_rtti;
    ch->cos = buf;
    pdc_channel_push(out, &ch->ch);
    pdc_logg_cond(pdc, 3, trc_output, "\tpdc__channel_push_cos end new %p count %d\n", (void *)ch,
                  pdc_vtr_size(out->channels));
}

static pdc_cosbuf *cos_of(pdc_output *out, pdc_channel *ch)
{
    PDC_OUT_ASSERT(out->core, ch != nullptr && pdc_channel_kind(ch) == pdc_chan_cos);
    return reinterpret_cast<pdc_cos_channel *>(ch)->cos;
}

static int decimal_len(long v)
{
    int n = 1;
    for (; v >= 10; v /= 10)
        n++;
    return n;
}

// Writes the collected objects as a stream that stays open: bytes of an overflowing
// object may follow.
static void cos_write_objstm(pdc_output *out, pdc_cosbuf *buf)
{
    out->in_objstm = 1;
    const int count = pdc_vtr_size(buf->entries);
    int first = 0;
    for (int i = 0; i < count; i++)
    {
        const cos_entry *e = pdc_vtr_at<cos_entry>(buf->entries, i);
        first += decimal_len(e->objnum) + 1 + decimal_len(e->offset) + 1;
    }
    pdc_begin_stream_dict(out, buf->objnum, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_printf(out, "/Type/ObjStm/N %d/First %d", count, first);
    pdc_begin_stream_data(out);
    for (int i = 0; i < count; i++)
    {
        const cos_entry *e = pdc_vtr_at<cos_entry>(buf->entries, i);
        pdc_put_decimal(out, "", e->objnum, " ");
        pdc_put_decimal(out, "", e->offset, "\n");
    }
    pdc_write(out, buf->base, (size_t)(buf->cur - buf->base));
}

static void cos_end_objstm(pdc_output *out, pdc_cosbuf *buf)
{
    out->in_objstm = 0;
    pdc_end_stream_object(out, nullptr);
    pdc_vtr_resize(buf->entries, 0);
    buf->objnum = -1;
    buf->cur = buf->base;
}

static void cos_do_flush(pdc_output *out, pdc_cosbuf *buf)
{
    if (pdc_vtr_size(buf->entries) == 0)
    {
        pdc_logg_cond(out->core, 3, trc_output, "\tpdc_cos_do_flush: nothing to flush \n");
        return;
    }
    pdc_logg_cond(out->core, 3, trc_output, "\tpdc_cos_do_flush: flushing %d entries \n",
                  pdc_vtr_size(buf->entries));
    cos_write_objstm(out, buf);
    cos_end_objstm(out, buf);
}

void pdc_cos_flush_all(pdc_output *out)
{
    PDC_OUT_ASSERT(out->core, !out->in_objstm);
    // The buffers stay listed: an object collected after this flush is written by the
    // next one instead of being lost.
    for (pdc_cosbuf *buf = out->cos_list; buf != nullptr; buf = buf->next)
        cos_do_flush(out, buf);
}

void pdc_cos_flush_current(pdc_output *out)
{
    pdc_core *pdc = out->core;
    pdc_cosbuf *buf = cos_of(out, out->top);
    PDC_OUT_ASSERT(pdc, !out->in_objstm);
    cos_do_flush(out, buf);
    PDC_OUT_ASSERT(pdc, pdc_vtr_size(buf->entries) == 0 && buf->objnum == -1);
}

void pdc_cos_place_obj(pdc_output *out, int n)
{
    pdc_cosbuf *buf = cos_of(out, out->top);
    if (pdc_vtr_size(buf->entries) >= out->objstm_max)
        pdc_cos_flush_current(out);
    // Objects in object streams can only be found through a cross-reference stream.
    out->objstm_kinds |= PDC_OBJSTM_XREF;
    if (buf->objnum == -1)
    {
        buf->objnum = pdc_alloc_id(out);
        buf->cur = buf->base;
        buf->sepneeded = 0;
    }
    cos_entry *e = pdc_vtr_push<cos_entry>(buf->entries);
    e->objnum = n;
    e->offset = (int)(buf->cur - buf->base);
    xr_entry *x = pdc_xref_at(out, n);
    x->type = xr_objstm;
    x->offset = buf->objnum;
    x->index = pdc_vtr_size(buf->entries) - 1;
}

void pdc_cos_write(pdc_output *out, pdc_channel *ch, const void *data, size_t len)
{
    pdc_core *pdc = out->core;
    pdc_cosbuf *buf = cos_of(out, ch);
    PDC_OUT_ASSERT(pdc, pdc_vtr_size(buf->entries) > 0);
    const pdc_byte *p = static_cast<const pdc_byte *>(data);
    if (len == 0)
        return;

    // The separator rule holds on both paths: two tokens of adjacent objects never fuse.
    bool sep = buf->sepneeded && !pdc_is_ws_or_delim(p[0]);
    cos_entry *last = pdc_vtr_top<cos_entry>(buf->entries);

    if (len + 1 >= (size_t)(buf->end - buf->cur))
    {
        // Too large for the buffer: the stream is written now and this object goes on
        // as its last entry, straight into the stream data.
        buf->sepneeded = 0;
        if (sep)
            last->offset++;
        cos_write_objstm(out, buf);
        pdc_membuf *mb = pdc_channel_membuf(out, out->top);
        if (sep)
            pdc_membuf_write(out, mb, " ", 1);
        pdc_membuf_write(out, mb, p, len);
        return;
    }

    if (buf->sepneeded)
    {
        buf->sepneeded = 0;
        if (sep)
        {
            *buf->cur++ = ' ';
            last->offset++;
        }
    }
    memcpy(buf->cur, p, len);
    buf->cur += len;
}

void pdc_cos_end_obj(pdc_output *out)
{
    pdc_cosbuf *buf = cos_of(out, out->top);
    if (out->flags & PDC_OUT_NOOUTPUT)
        return;
    const cos_entry *last = pdc_vtr_top<cos_entry>(buf->entries);
    PDC_OUT_ASSERT(out->core, last != nullptr && buf->cur - buf->base > last->offset);
    buf->sepneeded = !pdc_is_ws_or_delim(buf->cur[-1]);
}

void pdc_cos_end_overflow(pdc_output *out)
{
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, pdc_channel_kind(out->top) == pdc_chan_plain);
    pdc_channel *below = pdc_channel_below_top(out);
    pdc_cosbuf *buf = cos_of(out, below);
    cos_end_objstm(out, buf);
    PDC_OUT_ASSERT(pdc, !out->in_objstm && out->top == below);
}
