// The Exif reader: the few tags of a TIFF-structured Exif block that matter for placing an
// image (orientation, resolution and its unit, the colour space of the Exif sub-directory).
// It works on a block held in memory and never reads outside it.
#include "image/pdf_exif.h"

#include <string.h>

namespace
{

struct exif_cursor
{
    const pdc_byte *data;
    size_t len;
    bool le; // byte order "II"
};

bool get16(const exif_cursor *c, size_t at, unsigned *v)
{
    if (at > c->len || c->len - at < 2)
        return false;
    const pdc_byte *b = c->data + at;
    *v = c->le ? (unsigned) (b[0] | b[1] << 8) : (unsigned) (b[0] << 8 | b[1]);
    return true;
}

bool get32(const exif_cursor *c, size_t at, uint32_t *v)
{
    if (at > c->len || c->len - at < 4)
        return false;
    const pdc_byte *b = c->data + at;
    *v = c->le ? (uint32_t) b[0] | (uint32_t) b[1] << 8 | (uint32_t) b[2] << 16 | (uint32_t) b[3] << 24
               : (uint32_t) b[0] << 24 | (uint32_t) b[1] << 16 | (uint32_t) b[2] << 8 | (uint32_t) b[3];
    return true;
}

// Type codes of the directory entries read here.
enum
{
    EXIF_SHORT = 3,
    EXIF_LONG = 4,
    EXIF_RATIONAL = 5
};

// The entry of `tag` in the directory at `ifd`, its offset in *entry; false when absent or
// the directory does not fit the block.
bool find_tag(const exif_cursor *c, size_t ifd, unsigned tag, size_t *entry)
{
    unsigned n = 0;
    if (!get16(c, ifd, &n))
        return false;
    // a count that runs past the block reads only the entries the block holds
    for (unsigned i = 0; i < n; ++i)
    {
        size_t e = ifd + 2 + (size_t) i * 12;
        unsigned t = 0;
        if (!get16(c, e, &t) || c->len - e < 12)
            return false;
        if (t == tag)
        {
            *entry = e;
            return true;
        }
    }
    return false;
}

// A SHORT or LONG value of at most `max`.
bool get_int(const exif_cursor *c, size_t ifd, unsigned tag, uint32_t max, uint32_t *v)
{
    size_t e = 0;
    unsigned type = 0, s = 0;
    uint32_t l = 0;
    if (!find_tag(c, ifd, tag, &e) || !get16(c, e + 2, &type))
        return false;
    if (type == EXIF_SHORT && get16(c, e + 8, &s))
        l = s;
    else if (type != EXIF_LONG || !get32(c, e + 8, &l))
        return false;
    if (l > max)
        return false;
    *v = l;
    return true;
}

bool get_rational(const exif_cursor *c, size_t ifd, unsigned tag, double *v)
{
    size_t e = 0;
    unsigned type = 0;
    uint32_t off = 0, num = 0, den = 0;
    if (!find_tag(c, ifd, tag, &e) || !get16(c, e + 2, &type) || type != EXIF_RATIONAL ||
        !get32(c, e + 8, &off) || !get32(c, off, &num) || !get32(c, (size_t) off + 4, &den) ||
        den == 0)
        return false;
    *v = (double) num / (double) den;
    return true;
}

} // namespace

int pdf_exif_read(const pdc_byte *data, size_t len, pdf_exif_info *info)
{
    memset(info, 0, sizeof *info);
    exif_cursor c = {data, len, false};
    if (len < 8)
        return 0;
    if (memcmp(data, "II*\0", 4) == 0)
        c.le = true;
    else if (memcmp(data, "MM\0*", 4) != 0)
        return 0;
    uint32_t ifd0 = 0;
    if (!get32(&c, 4, &ifd0) || ifd0 >= len)
        return 0;

    uint32_t v = 0;
    if (get_int(&c, ifd0, 0x0112, 0xFFFF, &v) && v >= 1 && v <= 8)
        info->orientation = (int) v;
    double rx = 0, ry = 0;
    if (get_rational(&c, ifd0, 0x011A, &rx) && rx > 0 && get_rational(&c, ifd0, 0x011B, &ry) &&
        ry > 0)
    {
        uint32_t unit = 2;
        get_int(&c, ifd0, 0x0128, 0xFFFF, &unit);
        if (unit == 3)
        {
            rx *= 2.54;
            ry *= 2.54;
        }
        info->resx = rx;
        info->resy = ry;
    }
    // a missing colour-space tag counts as sRGB, like a tag of value 1
    info->srgb = 1;
    uint32_t sub = 0;
    if (get_int(&c, ifd0, 0x8769, 0xFFFFFFFF, &sub) && sub < len &&
        get_int(&c, sub, 0xA001, 0xFFFF, &v))
        info->srgb = v == 1;
    return 1;
}
