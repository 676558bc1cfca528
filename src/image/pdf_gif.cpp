// GIF images: one image of a GIF87a or GIF89a file (option page), its LZW data decoded by
// us into one byte per pixel under an Indexed colour space, the transparency index of its
// graphic control extension as a colour key.
#include "image/pdf_raster.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"

namespace
{

#define GIF_MAX_CODES 4096
#define GIF_MAX_PIXELS_PER_BYTE (4 * (GIF_MAX_CODES + 1))

// Skips data sub-blocks up to and including the zero-length one. False when the file ends
// first.
bool skip_subblocks(pdf_bytes *b)
{
    for (;;)
    {
        if (!pdf_bytes_left(b, 1))
            return false;
        int n = pdf_bytes_u8(b);
        if (n == 0)
            return true;
        if (!pdf_bytes_left(b, static_cast<size_t>(n)))
        {
            b->pos = b->size;
            return false;
        }
        b->pos += static_cast<size_t>(n);
    }
}

// The LZW code reader over the sub-blocks of one image's data.
struct gif_lzw
{
    pdf_bytes *b;
    size_t block_left;  // bytes of the current sub-block not yet taken
    int ended;          // the zero-length sub-block has been read
    unsigned long bits; // bit buffer, least significant first
    int nbits;
    int damaged;
};

// The next code of `size` bits; -1 when the data end with fewer bits left than a code
// (the decoding ends there), -2 when they end with no bits left at all (damaged).
int next_code(gif_lzw *z, int size)
{
    while (z->nbits < size)
    {
        if (z->block_left == 0)
        {
            if (z->ended || !pdf_bytes_left(z->b, 1))
            {
                z->ended = 1;
                return z->nbits > 0 ? -1 : -2;
            }
            z->block_left = static_cast<size_t>(pdf_bytes_u8(z->b));
            if (z->block_left == 0)
            {
                z->ended = 1;
                continue;
            }
            if (!pdf_bytes_left(z->b, z->block_left))
            {
                // a sub-block shorter than its count
                z->damaged = 1;
                return -2;
            }
        }
        z->bits |= static_cast<unsigned long>(pdf_bytes_u8(z->b)) << z->nbits;
        z->nbits += 8;
        --z->block_left;
    }
    int code = static_cast<int>(z->bits & ((1ul << size) - 1));
    z->bits >>= size;
    z->nbits -= size;
    return code;
}

// Decodes the image data at the cursor into pixels (w x h, zeroed by the caller), rows in
// the interlaced order when asked. 1 on success, 0 for damaged data.
int decode_lzw(pdc_core *pdc, pdf_bytes *b, pdc_byte *pixels, size_t w, size_t h, int interlaced)
{
    int initsize = pdf_bytes_u8(b);
    if (b->bad || initsize < 1 || initsize > 11)
        return 0;
    pdc_ushort *prefix = static_cast<pdc_ushort *>(
        pdc_malloc_tmp(pdc, GIF_MAX_CODES * sizeof(pdc_ushort), "pdf_read_GIF_image", nullptr, nullptr));
    pdc_byte *suffix = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, GIF_MAX_CODES, "pdf_read_GIF_image", nullptr, nullptr));
    pdc_byte *stack = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, GIF_MAX_CODES + 1, "pdf_read_GIF_image", nullptr, nullptr));
    gif_lzw z = {b, 0, 0, 0, 0, 0};
    const int clear = 1 << initsize, end = clear + 1;
    for (int i = 0; i < clear; ++i)
    {
        prefix[i] = 0;
        suffix[i] = static_cast<pdc_byte>(i);
    }
    int codesize = initsize + 1, nextcode = clear + 2, oldcode = -1, firstcode = 0;
    int sp = 0;
    int ok = 1, done = 0;

    static const int pass_start[4] = {0, 4, 2, 1}, pass_step[4] = {8, 8, 4, 2};
    int pass = 0;
    size_t row = 0, x = 0;
    while (!done)
    {
        if (sp == 0)
        {
            int code = next_code(&z, codesize);
            if (code < 0)
            {
                ok = code == -1 && !z.damaged;
                break;
            }
            if (code == clear)
            {
                codesize = initsize + 1;
                nextcode = clear + 2;
                oldcode = -1;
                continue;
            }
            if (code == end)
                break;
            if (oldcode == -1)
            {
                // the first code after a clear code must be a literal
                if (code >= clear)
                {
                    ok = 0;
                    break;
                }
                firstcode = oldcode = code;
                stack[sp++] = static_cast<pdc_byte>(code);
            }
            else
            {
                if (code > nextcode || (code == nextcode && nextcode >= GIF_MAX_CODES))
                {
                    ok = 0;
                    break;
                }
                int in = code, c = code;
                if (c == nextcode)
                {
                    stack[sp++] = static_cast<pdc_byte>(firstcode);
                    c = oldcode;
                }
                // each entry's prefix is an older entry, so a chain is shorter than the table
                while (c >= clear)
                {
                    stack[sp++] = suffix[c];
                    c = prefix[c];
                }
                firstcode = suffix[c];
                stack[sp++] = static_cast<pdc_byte>(firstcode);
                if (nextcode < GIF_MAX_CODES)
                {
                    prefix[nextcode] = static_cast<pdc_ushort>(oldcode);
                    suffix[nextcode] = static_cast<pdc_byte>(firstcode);
                    ++nextcode;
                    if (nextcode == 1 << codesize && codesize < 12)
                        ++codesize;
                }
                oldcode = in;
            }
        }
        // deliver the stack, most recent value first
        while (sp > 0)
        {
            pixels[row * w + x] = stack[--sp];
            if (++x == w)
            {
                x = 0;
                if (!interlaced)
                    ++row;
                else
                {
                    row += static_cast<size_t>(pass_step[pass]);
                    while (row >= h && pass < 3)
                        row = static_cast<size_t>(pass_start[++pass]);
                }
                if (row >= h)
                {
                    done = 1;
                    sp = 0;
                    break;
                }
            }
        }
    }
    pdc_free_tmp(pdc, stack);
    pdc_free_tmp(pdc, suffix);
    pdc_free_tmp(pdc, prefix);
    return ok;
}

} // namespace

int pdf_is_GIF_file(PDF *, pdc_file *fp)
{
    return pdf_image_file_starts(fp, "GIF", 3) ? 1 : 0;
}

namespace
{

// The image the loader takes, as its descriptor and the extension before it give it.
struct gif_frame
{
    size_t w, h;
    int interlaced;
    int key; // transparency index, -1 none
};

// The header and the logical screen: the global colour map into table (entries of it),
// the aspect ratio as a negative resolution. 0, or -1 with the error recorded.
int gif_read_screen(PDF *p, pdf_image *img, pdf_bytes *b, pdc_byte table[768], int *entries)
{
    pdc_core *pdc = p->pdc;
    pdc_byte head[13];
    pdf_bytes_get(b, head, 13);
    if (b->bad || (memcmp(head + 3, "87a", 3) != 0 && memcmp(head + 3, "89a", 3) != 0))
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tUnknown GIF version number '%.3s'.\n",
                      b->bad ? "" : reinterpret_cast<const char *>(head + 3));
        pdc_set_errmsg(pdc, 1054, pdf_get_image_filename(p, img), "GIF", nullptr, nullptr);
        return -1;
    }
    memset(table, 0, 768);
    *entries = 2 << (head[10] & 7);
    if (head[10] & 0x80)
    {
        pdf_bytes_get(b, table, static_cast<size_t>(3 * *entries));
        if (b->bad)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_READ_COLORMAP, pdf_get_image_filename(p, img),
                           nullptr, nullptr, nullptr);
            return -1;
        }
    }
    if (head[12] != 0)
    {
        // the byte is width over height of a pixel; as densities the wider pixel has the
        // smaller count per unit
        img->dpi_x = -1;
        img->dpi_y = -(head[12] + 15) / 64.0;
    }
    return 0;
}

// Walks the blocks to the descriptor of the requested image, skipping the others, and
// leaves the cursor at its data; a local colour map replaces the table. 0, or -1 with the
// error recorded.
int gif_find_image(PDF *p, const pdf_image *img, pdf_bytes *b, pdc_byte table[768],
                   int *entries, gif_frame *fr)
{
    pdc_core *pdc = p->pdc;
    int images = 0, pending_key = -1;
    for (;;)
    {
        if (!pdf_bytes_left(b, 1))
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tFailed to read GIF block identifier.\n");
            pdc_set_errmsg(pdc, 1056, pdf_get_image_filename(p, img), nullptr, nullptr, nullptr);
            return -1;
        }
        int id = pdf_bytes_u8(b);
        if (id == 0x3B)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tFound GIF trailer.\n");
            if (images == 0)
                return pdf_image_corrupt(p, img);
            pdc_set_errmsg(pdc, PDF_E_IMAGE_REQUESTED_PAGE_NOT, pdc_errprintf(pdc, "%d", img->page),
                           "GIF", pdf_get_image_filename(p, img), nullptr);
            return -1;
        }
        if (id == 0x21)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tFound GIF extension.\n");
            if (!pdf_bytes_left(b, 1))
            {
                pdc_set_errmsg(pdc, 1056, pdf_get_image_filename(p, img), nullptr, nullptr, nullptr);
                return -1;
            }
            int label = pdf_bytes_u8(b);
            if (label == 0xF9 && pdf_bytes_left(b, 1))
            {
                size_t n = b->data[b->pos];
                if (n >= 4 && pdf_bytes_left(b, 1 + n))
                {
                    // applies to the image descriptor that follows it
                    const pdc_byte *gce = b->data + b->pos + 1;
                    pending_key = (gce[0] & 1) ? gce[3] : -1;
                }
            }
            skip_subblocks(b);
            continue;
        }
        if (id != 0x2C)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tIgnoring unknown GIF block start character 0x%x.\n",
                          id);
            continue;
        }
        pdc_byte desc[9];
        pdf_bytes_get(b, desc, 9);
        if (b->bad)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tFailed to read GIF left/top/width/height.\n");
            pdc_set_errmsg(pdc, 1056, pdf_get_image_filename(p, img), nullptr, nullptr, nullptr);
            return -1;
        }
        ++images;
        int local = (desc[8] & 0x80) ? 2 << (desc[8] & 7) : 0;
        if (images != img->page)
        {
            pending_key = -1;
            pdf_bytes_skip(b, static_cast<size_t>(3 * local));
            pdf_bytes_skip(b, 1);
            skip_subblocks(b);
            continue;
        }
        fr->w = desc[4] | static_cast<size_t>(desc[5]) << 8;
        fr->h = desc[6] | static_cast<size_t>(desc[7]) << 8;
        fr->interlaced = (desc[8] & 0x40) != 0;
        fr->key = pending_key;
        if (local != 0)
        {
            *entries = local;
            memset(table, 0, 768);
            pdf_bytes_get(b, table, static_cast<size_t>(3 * *entries));
            if (b->bad)
            {
                pdc_logg_cond(pdc, 1, trc_image, "\tFailed to read GIF local color map.\n");
                pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_READ_COLORMAP,
                               pdf_get_image_filename(p, img), nullptr, nullptr, nullptr);
                return -1;
            }
        }
        return 0;
    }
}

// The Indexed space of the colour map (or the indices as a soft mask's values), the
// transparency index as a colour key. 0, or -1 with the error recorded.
int gif_colour_model(PDF *p, int handle, const pdc_byte *table, int entries, int key)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    if (img->imagemask)
    {
        if (p->compatibility <= 130)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_MORE_1_BIT, pdf_get_image_filename(p, img), nullptr,
                           nullptr, nullptr);
            return -1;
        }
        // the 8-bit indices serve as a soft mask
        img->imagemask = 0;
        img->colorspace = 0;
    }
    else if (!pdf_palette_colorspace(p, img, table, entries))
    {
        return -1;
    }
    img = pdf_image_at(p, handle);
    if (!pdf_color_admitted(p, img->colorspace))
        return -1;
    if (key != -1 && !img->ignoremask)
    {
        img->colorkey = 1;
        img->colorkey_values[0] = static_cast<pdc_ushort>(key);
        pdf_update_image_transparency(p, img);
    }
    return 0;
}

} // namespace

int pdf_process_GIF_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    if (!pdf_is_GIF_file(p, img->fp))
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tNot a GIF file.\n");
        pdc_set_errmsg(pdc, 1054, pdf_get_image_filename(p, img), "GIF", nullptr, nullptr);
        return -1;
    }
    pdf_bytes b;
    pdf_bytes_of_image(p, img, &b);
    img = pdf_image_at(p, handle);
    pdc_byte table[768];
    int entries = 0;
    if (gif_read_screen(p, img, &b, table, &entries) == -1)
        return -1;
    gif_frame fr = {0, 0, 0, -1};
    if (gif_find_image(p, img, &b, table, &entries, &fr) == -1)
        return -1;
    size_t w = fr.w, h = fr.h;
    if (w == 0 || h == 0)
        return pdf_image_corrupt(p, img);
    if (w * h > PDF_RASTER_MAX)
        return pdf_image_too_large(p, img, w, h);
    // a code of at least 2 bits yields at most 4097 pixels: a file too small to hold its
    // picture is refused before the raster is made
    if (w * h / GIF_MAX_PIXELS_PER_BYTE > b.size - b.pos)
        return pdf_image_corrupt(p, img);
    img->width = static_cast<double>(w);
    img->height = static_cast<double>(h);
    img->bpc = 8;
    img->components = 1;
    img->compression = pdf_comp_none;
    img->use_raw = 0;
    if (gif_colour_model(p, handle, table, entries, fr.key) == -1)
        return -1;
    img = pdf_image_at(p, handle);
    if (img->infomode)
        return handle;

    pdc_byte *pixels =
        static_cast<pdc_byte *>(pdc_calloc_tmp(pdc, w * h, "pdf_process_GIF_data", nullptr, nullptr));
    if (!decode_lzw(pdc, &b, pixels, w, h, fr.interlaced))
    {
        pdc_free_tmp(pdc, pixels);
        return pdf_image_corrupt(p, pdf_image_at(p, handle));
    }
    pdf_put_image_samples(p, handle, pixels, w * h);
    pdc_free_tmp(pdc, pixels);
    return handle;
}
