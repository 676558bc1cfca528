// Bounded primitives of the TrueType reader, the table lookup and the checked writers.
#include "fontfile/tt_truetype.h"

#include <math.h>
#include <string.h>

#include "core/pdc_util.h"

// Raises 7073 with the file name, or 7071 when the font has none.
void tt_error_corrupt(tt_file *ttf)
{
    if (ttf->filename != NULL)
        pdc_error(ttf->pdc, 7073, ttf->filename, NULL, NULL, NULL);
    else
        pdc_error(ttf->pdc, 7071, NULL, NULL, NULL, NULL);
}

// The getters only mark damage and return zeros. Callers read a run of fields, then call this
// once, before they use any of the values.
void tt_check(tt_file *ttf)
{
    if (ttf->damaged)
        tt_error_corrupt(ttf);
}

// A position behind the end counts as nothing left; a plain subtraction would wrap to a huge size.
size_t tt_remaining(tt_file *ttf)
{
    return ttf->pos <= ttf->len ? ttf->len - ttf->pos : 0;
}

// Raises at once, so it belongs in front of allocations sized by font data. With 10 bytes left and
// size 4 the limit is 10 / 4 = 2, so a count of 3 is refused.
void tt_need(tt_file *ttf, size_t count, size_t size)
{
    // no product: a count above what remains divided by the size cannot fit
    if (size != 0 && count > tt_remaining(ttf) / size)
    {
        ttf->damaged = pdc_true;
        tt_error_corrupt(ttf);
    }
}

// An offset equal to the length is accepted. One beyond it only marks damage, which makes the next
// reads yield zeros.
void tt_seek(tt_file *ttf, pdc_uint32 offset)
{
    if (offset > ttf->len)
    {
        ttf->damaged = pdc_true;
        ttf->pos = ttf->len;
        return;
    }
    ttf->pos = offset;
}

size_t tt_tell(tt_file *ttf)
{
    return ttf->pos;
}

// The next n bytes, or null (damaged mark set, position at the end) when fewer remain.
static const pdc_byte *tt_take(tt_file *ttf, size_t n)
{
    // The mark is sticky: after one failure every later read fails too, even if its bytes exist.
    if (ttf->damaged || n > tt_remaining(ttf))
    {
        ttf->damaged = pdc_true;
        ttf->pos = ttf->len;
        return NULL;
    }
    const pdc_byte *p = ttf->img + ttf->pos;
    ttf->pos += n;
    return p;
}

// Zero-fills the buffer on failure, so fields are defined until tt_check raises.
void tt_read(tt_file *ttf, void *buf, size_t n)
{
    const pdc_byte *p = tt_take(ttf, n);
    if (p != NULL)
        memcpy(buf, p, n);
    else if (n > 0)
        memset(buf, 0, n);
}

pdc_byte tt_get_byte(tt_file *ttf)
{
    const pdc_byte *p = tt_take(ttf, 1);
    return p != NULL ? p[0] : 0;
}

pdc_ushort tt_get_ushort(tt_file *ttf)
{
    const pdc_byte *p = tt_take(ttf, 2);
    return p != NULL ? pdc_get_be_ushort(p) : 0;
}

pdc_short tt_get_short(tt_file *ttf)
{
    const pdc_byte *p = tt_take(ttf, 2);
    return p != NULL ? pdc_get_be_short(p) : 0;
}

pdc_uint32 tt_get_ulong3(tt_file *ttf)
{
    const pdc_byte *p = tt_take(ttf, 3);
    return p != NULL ? pdc_get_be_ulong3(p) : 0;
}

pdc_uint32 tt_get_ulong(tt_file *ttf)
{
    const pdc_byte *p = tt_take(ttf, 4);
    return p != NULL ? pdc_get_be_ulong(p) : 0;
}

pdc_sint32 tt_get_long(tt_file *ttf)
{
    const pdc_byte *p = tt_take(ttf, 4);
    return p != NULL ? pdc_get_be_long(p) : 0;
}

// Other sizes give 0 without moving the position or marking damage.
pdc_uint32 tt_get_offset(tt_file *ttf, int offsize)
{
    switch (offsize)
    {
    case 1:
        return tt_get_byte(ttf);
    case 2:
        return tt_get_ushort(ttf);
    case 3:
        return tt_get_ulong3(ttf);
    case 4:
        return tt_get_ulong(ttf);
    default:
        return 0;
    }
}

pdc_uint32 tt_add_offset(tt_file *ttf, pdc_uint32 a, pdc_uint32 b)
{
    // In 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass the limit.
    uint64_t sum = (uint64_t)a + b;
    if (sum >= TT_MAX_OFFSET)
    {
        ttf->damaged = pdc_true;
        tt_error_corrupt(ttf);
        return 0;
    }
    return (pdc_uint32)sum;
}

void tt_read_dirent(tt_dirent *dirent, tt_file *ttf)
{
    tt_read(ttf, dirent->tag, 4);
    // Ends the four tag bytes for the strcmp in tt_tag2idx.
    dirent->tag[4] = 0;
    dirent->checksum = tt_get_ulong(ttf);
    dirent->offset = tt_get_ulong(ttf);
    dirent->length = tt_get_ulong(ttf);
}

int tt_tag2idx(tt_file *ttf, const char *tag)
{
    for (int i = 0; i < ttf->n_tables; ++i)
        if (strcmp(ttf->dir[i].tag, tag) == 0)
            return i;
    return -1;
}

// An absent and an empty table both give 0; tt_tag2idx tells them apart.
pdc_uint32 tt_has_tab(tt_file *ttf, const char *tag)
{
    int idx = tt_tag2idx(ttf, tag);
    return idx < 0 ? 0 : ttf->dir[idx].length;
}

// The size picks the result: 0 a pointer into the image, which must not be freed, -1 an owned
// copy, or null for an empty table, and a positive size a zeroed record. In each case the position
// is left at the table start.
void *tt_get_tab(tt_file *ttf, const char *tag, int size, pdc_uint32 *offset)
{
    pdc_core *pdc = ttf->pdc;
    int idx = tt_tag2idx(ttf, tag);
    pdc_bool logg = pdc_logg_is_enabled(pdc, 2, trc_font);

    if (logg)
        pdc_logg(pdc, "\tReading table \"%s\"", tag);
    if (idx < 0)
    {
        if (logg)
            pdc_logg(pdc, " - not available!\n");
        return NULL;
    }
    if (logg)
        pdc_logg(pdc, "\n");

    const tt_dirent *d = &ttf->dir[idx];
    // the directory reader has checked that every table lies inside the image
    if ((uint64_t)d->offset + d->length > ttf->len)
    {
        ttf->damaged = pdc_true;
        tt_error_corrupt(ttf);
        return NULL;
    }
    tt_seek(ttf, d->offset);
    if (offset != NULL)
        *offset = d->offset;

    if (size == 0)
        return (void *)(ttf->img + d->offset);
    if (size == -1)
    {
        if (d->length == 0)
            return NULL;
        void *copy = pdc_malloc(pdc, d->length, "tt_get_tab");
        memcpy(copy, ttf->img + d->offset, d->length);
        return copy;
    }
    // The caller fills the record with getters; fields an older table version lacks stay 0.
    return pdc_calloc(pdc, (size_t)size, "tt_get_tab");
}

void *tt_load_tab(tt_file *ttf, const char *tag, pdc_bool copy)
{
    return tt_get_tab(ttf, tag, copy ? -1 : 0, NULL);
}

// ---- writers --------------------------------------------------------------------------------

static pdc_byte *tt_put_room(tt_outbuf *out, size_t n)
{
    // Testing n against the capacity first keeps the subtraction from wrapping. With capacity 10
    // and position 8, three bytes fail because 8 > 7.
    if (n > out->cap || out->pos > out->cap - n)
    {
        pdc_error(out->pdc, 1926, __FILE__, pdc_errprintf(out->pdc, "%d", __LINE__), NULL, NULL);
        return NULL;
    }
    pdc_byte *p = out->data + out->pos;
    out->pos += n;
    return p;
}

void tt_put_byte(tt_outbuf *out, unsigned int value)
{
    pdc_byte *p = tt_put_room(out, 1);
    if (p != NULL)
        p[0] = (pdc_byte)value;
}

// Big-endian, low 16 bits only: 0x12345 is written as 23 45.
void tt_put_ushort(tt_outbuf *out, unsigned int value)
{
    pdc_byte *p = tt_put_room(out, 2);
    if (p != NULL)
    {
        p[0] = (pdc_byte)(value >> 8);
        p[1] = (pdc_byte)value;
    }
}

void tt_put_ulong3(tt_outbuf *out, pdc_uint32 value)
{
    pdc_byte *p = tt_put_room(out, 3);
    if (p != NULL)
    {
        p[0] = (pdc_byte)(value >> 16);
        p[1] = (pdc_byte)(value >> 8);
        p[2] = (pdc_byte)value;
    }
}

void tt_put_ulong(tt_outbuf *out, pdc_uint32 value)
{
    pdc_byte *p = tt_put_room(out, 4);
    if (p != NULL)
    {
        p[0] = (pdc_byte)(value >> 24);
        p[1] = (pdc_byte)(value >> 16);
        p[2] = (pdc_byte)(value >> 8);
        p[3] = (pdc_byte)value;
    }
}

void tt_put_bytes(tt_outbuf *out, const pdc_byte *data, size_t len)
{
    // Returns before memcpy, so data may be null when len is 0.
    if (len == 0)
        return;
    pdc_byte *p = tt_put_room(out, len);
    if (p != NULL)
        memcpy(p, data, len);
}

// The terminating zero is not written.
void tt_put_string(tt_outbuf *out, const char *text)
{
    tt_put_bytes(out, (const pdc_byte *)text, strlen(text));
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int tt_round(double x)
{
    return (int)(x < 0 ? ceil(x - 0.5) : floor(x + 0.5));
}
