// BMP images: Windows (40-byte info header) and OS/2 (12-byte core header) bitmaps of 1 to
// 32 bits per pixel, uncompressed, RLE8, RLE4 or with bit fields, decoded by us: colour
// indices under an Indexed space, deeper pixels as 8-bit RGB. Rows are delivered in file
// order; a bottom-up file gets a negative height, which the placement mirrors.
#include "image/pdf_raster.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"

namespace
{

// One colour channel of 16- and 32-bit pixels.
struct bmp_channel
{
    unsigned long mask;
    int shift;        // lowest set bit; 32 for an empty mask
    unsigned long max; // mask shifted down: the channel's largest value, 0 for an empty mask
};

bmp_channel make_channel(unsigned long mask)
{
    bmp_channel c = {mask & 0xFFFFFFFFul, 32, 0};
    for (int i = 0; i < 32; ++i)
        if (c.mask & (1ul << i))
        {
            c.shift = i;
            c.max = c.mask >> i;
            break;
        }
    return c;
}

pdc_byte channel_value(const bmp_channel &c, unsigned long px)
{
    if (c.max == 0)
        return 0;
    unsigned long long v = (px & c.mask) >> c.shift;
    return static_cast<pdc_byte>(v * 255 / c.max);
}

// Decodes RLE8 (bits 8) or RLE4 (bits 4) data into rows of rowbytes bytes (zeroed by the
// caller), rows in file order; deltas move right and on to later rows, the pixels they skip
// stay 0. 0 for damaged data: an escape or absolute run cut off by the end of the data, a
// delta below the last row.
int decode_rle(pdf_bytes *b, int bits, pdc_byte *out, size_t w, size_t rows, size_t rowbytes)
{
    size_t x = 0, y = 0;
    // pixels past the end of a row are dropped: encoders pad rows with them
    auto put = [&](int v) -> bool
    {
        if (x >= w)
            return true;
        pdc_byte *row = out + y * rowbytes;
        if (bits == 8)
            row[x] = static_cast<pdc_byte>(v);
        else
            row[x / 2] |= static_cast<pdc_byte>((x % 2 == 0 ? v << 4 : v) & (x % 2 == 0 ? 0xF0 : 0x0F));
        ++x;
        return true;
    };
    while (y < rows)
    {
        if (!pdf_bytes_left(b, 2))
            return 1; // data end without an end-of-bitmap escape: the rest stays 0
        int c = pdf_bytes_u8(b), d = pdf_bytes_u8(b);
        if (c > 0)
        {
            for (int i = 0; i < c; ++i)
                if (!put(bits == 8 ? d : (i % 2 == 0 ? d >> 4 : d & 0x0F)))
                    return 0;
            continue;
        }
        if (d == 0)
        {
            x = 0;
            ++y;
        }
        else if (d == 1)
        {
            return 1;
        }
        else if (d == 2)
        {
            if (!pdf_bytes_left(b, 2))
                return 0;
            size_t dx = static_cast<size_t>(pdf_bytes_u8(b)), dy = static_cast<size_t>(pdf_bytes_u8(b));
            if (y + dy > rows)
                return 0;
            x += dx;
            y += dy;
            continue;
        }
        else
        {
            size_t nbytes = bits == 8 ? static_cast<size_t>(d) : (static_cast<size_t>(d) + 1) / 2;
            if (!pdf_bytes_left(b, nbytes))
                return 0;
            const pdc_byte *src = b->data + b->pos;
            for (int i = 0; i < d; ++i)
                if (!put(bits == 8 ? src[i] : (i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F)))
                    return 0;
            b->pos += nbytes;
            if (nbytes % 2 == 1)
                pdf_bytes_skip(b, 1);
        }
    }
    return 1;
}

} // namespace

int pdf_is_BMP_file(PDF *, pdc_file *fp)
{
    return pdf_image_file_starts(fp, "BM", 2) ? 1 : 0;
}

namespace
{

// The file header and the info header.
struct bmp_header
{
    unsigned long offset, infosize;
    long width, height;
    unsigned planes, bpp;
    unsigned long compression, bitmapsize, ncolors, important;
    long ppm_x, ppm_y;
    unsigned long masks[3];
    unsigned colsize; // bytes of a colour map entry
};

// Reads the headers up to the colour map and checks what the loader takes. 0, or -1 with
// the error recorded.
int bmp_read_header(PDF *p, const pdf_image *img, pdf_bytes *b, bmp_header *hd)
{
    pdc_core *pdc = p->pdc;
    pdf_bytes_skip(b, 10);
    hd->offset = pdf_bytes_le32(b);
    hd->infosize = pdf_bytes_le32(b);
    if (b->bad)
        return pdf_image_corrupt(p, img);
    if (hd->infosize != 12 && hd->infosize != 40)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_VERSION_BMP_FILE, pdf_get_image_filename(p, img), nullptr,
                       nullptr, nullptr);
        return -1;
    }
    if (hd->infosize == 12)
    {
        hd->width = static_cast<int16_t>(pdf_bytes_le16(b));
        hd->height = static_cast<int16_t>(pdf_bytes_le16(b));
        hd->planes = pdf_bytes_le16(b);
        hd->bpp = pdf_bytes_le16(b);
    }
    else
    {
        hd->width = static_cast<pdc_sint32>(pdf_bytes_le32(b));
        hd->height = static_cast<pdc_sint32>(pdf_bytes_le32(b));
        hd->planes = pdf_bytes_le16(b);
        hd->bpp = pdf_bytes_le16(b);
        hd->compression = pdf_bytes_le32(b);
        hd->bitmapsize = pdf_bytes_le32(b);
        hd->ppm_x = static_cast<pdc_sint32>(pdf_bytes_le32(b));
        hd->ppm_y = static_cast<pdc_sint32>(pdf_bytes_le32(b));
        hd->ncolors = pdf_bytes_le32(b);
        hd->important = pdf_bytes_le32(b);
        if (hd->compression == 3)
            for (unsigned long &m : hd->masks)
                m = pdf_bytes_le32(b);
    }
    if (b->bad)
        return pdf_image_corrupt(p, img);
    hd->colsize = hd->infosize == 12 ? 3 : 4;
    pdc_logg_cond(pdc, 5, trc_image,
                  "\t\t\tinfosize = %lu\n\t\t\twidth = %ld\n\t\t\theight = %ld\n\t\t\tplanes = %u\n"
                  "\t\t\tbpp = %u\n\t\t\tcompression = %lu\n\t\t\tbitmapsize = %lu (x%04lX)\n"
                  "\t\t\tdpi_x = %ld\n\t\t\tdpi_y = %ld\n\t\t\tncolors = %lu\n"
                  "\t\t\timportcolors = %lu\n\t\t\tcolsize = %u\n\t\t\tredmask   = 0x%08lX\n"
                  "\t\t\tgreenmask = 0x%08lX\n\t\t\tbluemask  = 0x%08lX\n",
                  hd->infosize, hd->width, hd->height, hd->planes, hd->bpp, hd->compression,
                  hd->bitmapsize, hd->bitmapsize, hd->ppm_x, hd->ppm_y, hd->ncolors, hd->important,
                  hd->colsize, hd->masks[0], hd->masks[1], hd->masks[2]);
    unsigned bpp = hd->bpp;
    unsigned long compression = hd->compression;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return pdf_image_corrupt(p, img);
    bool ok = compression == 0 || (compression == 1 && bpp == 8) ||
              (compression == 2 && bpp == 4) || (compression == 3 && (bpp == 16 || bpp == 32));
    if (!ok)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_COMPRESSION_BMP_FILE, pdf_get_image_filename(p, img),
                       nullptr, nullptr, nullptr);
        return -1;
    }
    // a negative height stores rows top-down; -2^31 has no positive counterpart
    if (hd->width <= 0 || hd->height == 0 || hd->height < -2147483647L)
        return pdf_image_corrupt(p, img);
    return 0;
}

// Colour indices: the colour map as an Indexed space, or what a stencil mask needs. 0, or
// -1 with the error recorded.
int bmp_palette(PDF *p, pdf_image *img, pdf_bytes *b, const bmp_header *hd)
{
    pdc_core *pdc = p->pdc;
    unsigned bpp = hd->bpp;
    unsigned long n = hd->ncolors == 0 || hd->infosize == 12 ? 1ul << bpp : hd->ncolors;
    unsigned long room = (hd->offset - 14 - hd->infosize) / hd->colsize;
    if (hd->offset < 14 + hd->infosize)
        room = 0;
    if (n > room || n > 256 || n == 0)
        return pdf_image_corrupt(p, img);
    pdc_byte table[768];
    for (unsigned long i = 0; i < n; ++i)
    {
        pdc_byte e[4];
        pdf_bytes_get(b, e, hd->colsize);
        table[3 * i] = e[2];
        table[3 * i + 1] = e[1];
        table[3 * i + 2] = e[0];
    }
    if (b->bad)
        return pdf_image_corrupt(p, img);
    pdc_logg_cond(pdc, 5, trc_image, "\t\t\tcolor map with %lu colors generated\n", n);
    img->components = 1;
    if (img->imagemask)
    {
        if (p->compatibility <= 130 && bpp != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_MORE_1_BIT, pdf_get_image_filename(p, img), nullptr,
                           nullptr, nullptr);
            return -1;
        }
        if (bpp > 1)
            img->imagemask = 0;
        img->colorspace = 0;
    }
    else if (!pdf_palette_colorspace(p, img, table, static_cast<int>(n)))
    {
        return -1;
    }
    return 0;
}

// Deeper pixels: 8-bit RGB, the channels of the bit fields (or the fixed ones) in ch. 0, or
// -1 with the error recorded.
int bmp_rgb(PDF *p, pdf_image *img, const bmp_header *hd, bmp_channel ch[3])
{
    pdc_core *pdc = p->pdc;
    if (img->imagemask)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_NOT_SUITABLE_MASK_MORE, pdf_get_image_filename(p, img),
                       nullptr, nullptr, nullptr);
        return -1;
    }
    img->bpc = 8;
    img->components = 3;
    if (img->colorspace != -1 && pdf_get_colorspace(p, img->colorspace)->type == pdf_cs_iccbased)
    {
        if (pdf_color_components(p, img->colorspace) != 3)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, pdf_get_image_filename(p, img),
                           nullptr, nullptr, nullptr);
            return -1;
        }
    }
    else
        img->colorspace = 1;
    unsigned long masks[3] = {hd->masks[0], hd->masks[1], hd->masks[2]};
    if (hd->compression != 3)
    {
        masks[0] = hd->bpp == 16 ? 0x7C00 : 0xFF0000;
        masks[1] = hd->bpp == 16 ? 0x03E0 : 0x00FF00;
        masks[2] = hd->bpp == 16 ? 0x001F : 0x0000FF;
    }
    for (int i = 0; i < 3; ++i)
        ch[i] = make_channel(masks[i]);
    return 0;
}

// Copies uncompressed rows from the file into out: indices as they are, deeper pixels as
// RGB.
void bmp_copy_rows(const pdf_bytes *b, const bmp_header *hd, const bmp_channel ch[3],
                   pdc_byte *out, size_t w, size_t rows, size_t rowbytes_pdf, size_t rowbytes_file)
{
    unsigned bpp = hd->bpp;
    for (size_t y = 0; y < rows; ++y)
    {
        const pdc_byte *src = b->data + hd->offset + y * rowbytes_file;
        pdc_byte *dst = out + y * rowbytes_pdf;
        if (bpp < 16)
        {
            memcpy(dst, src, rowbytes_pdf);
            continue;
        }
        for (size_t x = 0; x < w; ++x)
        {
            unsigned long px;
            if (bpp == 24)
            {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
                continue;
            }
            if (bpp == 16)
                px = src[2 * x] | static_cast<unsigned long>(src[2 * x + 1]) << 8;
            else
                px = src[4 * x] | static_cast<unsigned long>(src[4 * x + 1]) << 8 |
                     static_cast<unsigned long>(src[4 * x + 2]) << 16 |
                     static_cast<unsigned long>(src[4 * x + 3]) << 24;
            for (int c = 0; c < 3; ++c)
                dst[3 * x + static_cast<size_t>(c)] = channel_value(ch[c], px);
        }
    }
}

} // namespace

int pdf_process_BMP_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    if (!pdf_is_BMP_file(p, img->fp))
    {
        pdc_set_errmsg(pdc, 1054, pdf_get_image_filename(p, img), "BMP", nullptr, nullptr);
        return -1;
    }
    pdf_bytes b;
    pdf_bytes_of_image(p, img, &b);
    img = pdf_image_at(p, handle);
    bmp_header hd = {};
    if (bmp_read_header(p, img, &b, &hd) == -1)
        return -1;
    unsigned bpp = hd.bpp;
    unsigned long compression = hd.compression, offset = hd.offset;
    unsigned long long w = static_cast<unsigned long long>(hd.width);
    unsigned long long rows = static_cast<unsigned long long>(hd.height < 0 ? -hd.height : hd.height);
    unsigned bpp_pdf = bpp >= 16 ? 24 : bpp;
    unsigned long long rowbytes_pdf = (bpp_pdf * w + 7) / 8;
    unsigned long long rowbytes_file = (bpp * w + 31) / 32 * 4;
    if (rowbytes_pdf * rows > PDF_RASTER_MAX || rowbytes_file > PDF_RASTER_MAX)
        return pdf_image_too_large(p, img, w, rows);
    img->width = static_cast<double>(w);
    img->height = static_cast<double>(-hd.height);
    img->bpc = static_cast<int>(bpp);
    if (hd.ppm_x > 0 && hd.ppm_y > 0)
    {
        img->dpi_x = hd.ppm_x * 0.0254;
        img->dpi_y = hd.ppm_y * 0.0254;
    }

    bmp_channel ch[3];
    if ((bpp < 16 ? bmp_palette(p, img, &b, &hd) : bmp_rgb(p, img, &hd, ch)) == -1)
        return -1;
    img = pdf_image_at(p, handle);
    if (!pdf_color_admitted(p, img->colorspace))
        return -1;

    // the pixel data: uncompressed rows must all be in the file (the last one may lack
    // its padding); run-length data are bounded by the file
    if (offset > b.size)
        return pdf_image_corrupt(p, img);
    b.pos = offset;
    unsigned long long rowbytes_buf = (bpp * w + 7) / 8;
    if (compression != 1 && compression != 2 &&
        b.size - offset < rowbytes_file * (rows - 1) + rowbytes_buf)
        return pdf_image_corrupt(p, img);
    // run-length data reach at most 64 rows a byte (a delta escape of 4 bytes moves 255 rows)
    // and give at most 128 pixels a byte (a run of 2 bytes gives 255): pixels that rows
    // ended early or escapes skipped would only make the picture large, not its content
    if ((compression == 1 || compression == 2) &&
        (rows / 64 > b.size - offset || w * rows / 128 > b.size - offset))
        return pdf_image_corrupt(p, img);
    if (img->infomode)
        return handle;

    size_t total = static_cast<size_t>(rowbytes_pdf * rows);
    pdc_byte *out =
        static_cast<pdc_byte *>(pdc_calloc_tmp(pdc, total, "pdf_process_BMP_data", nullptr, nullptr));
    if (compression == 1 || compression == 2)
    {
        if (hd.bitmapsize != 0 && hd.bitmapsize < b.size - offset)
            b.size = offset + hd.bitmapsize;
        if (!decode_rle(&b, compression == 1 ? 8 : 4, out, static_cast<size_t>(w),
                        static_cast<size_t>(rows), static_cast<size_t>(rowbytes_pdf)))
        {
            pdc_free_tmp(pdc, out);
            return pdf_image_corrupt(p, pdf_image_at(p, handle));
        }
    }
    else
    {
        bmp_copy_rows(&b, &hd, ch, out, static_cast<size_t>(w), static_cast<size_t>(rows),
                      static_cast<size_t>(rowbytes_pdf), static_cast<size_t>(rowbytes_file));
    }
    pdf_put_image_samples(p, handle, out, total);
    pdc_free_tmp(pdc, out);
    return handle;
}
