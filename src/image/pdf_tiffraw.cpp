// The raw mode of the TIFF loader: images libtiff's RGBA and scan-line readers cannot give us
// (16-bit samples, extra samples, separate planes, tiles of four-colour data) are read strip
// by strip or tile by tile into one buffer of colour samples in stored order, top row first,
// 16-bit samples high byte first. One extra sample becomes a soft-mask image of its own;
// palette indices become RGB.
//
// Every copy is bounded by the rows and columns of the picture, never by the byte counts
// libtiff returns, and a strip or tile shorter than its rows need is damage.
#include "image/pdf_tiff.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "image/pdf_png.h"

namespace
{

// What the readers need to place samples.
struct raw_layout
{
    size_t width, height;
    size_t spp;      // samples a pixel in the file
    size_t ncolor;   // colour samples kept
    size_t sb;       // bytes a sample (1 or 2); 0 for samples below 8 bits
    size_t bpp;      // bits a pixel of kept colour samples
    size_t rowbytes; // bytes a row of kept colour samples
    pdc_byte *raw;
    pdf_tiff_channel *mask; // the extra sample kept as mask, null none
    size_t mask_sample;     // its index in the pixel
};

// libtiff hands 16-bit samples in host order.
void to_big_endian(pdc_byte *buf, size_t len)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (size_t i = 0; i + 1 < len; i += 2)
    {
        pdc_byte t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
#else
    (void) buf;
    (void) len;
#endif
}

// `count` pixels of contiguous samples at `src`, the first of them at column x of row y.
void place_pixels(raw_layout *L, const pdc_byte *src, size_t y, size_t x, size_t count)
{
    pdc_byte *dst = L->raw + y * L->rowbytes;
    if (L->sb == 0)
    {
        // below 8 bits there are no extra samples and all samples are kept; x is a whole
        // number of bytes into the row
        memcpy(dst + x * L->bpp / 8, src, (count * L->bpp + 7) / 8);
        return;
    }
    if (L->ncolor == L->spp)
    {
        memcpy(dst + x * L->ncolor * L->sb, src, count * L->spp * L->sb);
        return;
    }
    size_t cbytes = L->ncolor * L->sb, pbytes = L->spp * L->sb;
    for (size_t i = 0; i < count; ++i)
    {
        const pdc_byte *px = src + i * pbytes;
        memcpy(dst + (x + i) * cbytes, px, cbytes);
        if (L->mask != nullptr)
        {
            size_t mb = static_cast<size_t>(L->mask->bpc / 8);
            pdc_byte *m = L->mask->data + (y * L->width + x + i) * mb;
            memcpy(m, px + L->mask_sample * L->sb, mb);
        }
    }
}

int corrupt(pdf_tiff_job *job)
{
    pdc_set_errmsg(job->p->pdc, PDF_E_IMAGE_CORRUPT_FILE, "TIFF",
                   pdf_get_image_filename(job->p, pdf_image_at(job->p, job->handle)), nullptr,
                   nullptr);
    return 0;
}

int bits_refused(pdf_tiff_job *job, const char *why)
{
    pdc_core *pdc = job->p->pdc;
    pdc_set_errmsg(pdc, PDF_E_IMAGE_TIFF_BITS_PER,
                   pdf_get_image_filename(job->p, pdf_image_at(job->p, job->handle)),
                   pdc_errprintf(pdc, "%d", job->bps), why, nullptr);
    return 0;
}

// The rows a strip has.
uint32_t strip_rows(pdf_tiff_job *job)
{
    uint32_t h = job->height, rps = h;
    if (TIFFGetFieldDefaulted(job->tif, TIFFTAG_ROWSPERSTRIP, &rps) != 1 || rps == 0 || rps > h)
        rps = h;
    return rps;
}

// A buffer for one strip of rows of `rowbytes` (temporary memory) and the rows a strip has;
// null with 2400 recorded when a strip cannot be that large.
pdc_byte *strip_buffer(pdf_tiff_job *job, size_t rowbytes, uint32_t *rps)
{
    *rps = strip_rows(job);
    size_t need = pdf_tiff_size(rowbytes, *rps);
    if (need == 0)
    {
        corrupt(job);
        return nullptr;
    }
    return static_cast<pdc_byte *>(pdc_malloc_tmp(job->p->pdc, need, "pdf_get_strip", nullptr, nullptr));
}

// Strip `row` of plane `sample` into buf, 16-bit samples most significant byte first when
// `wide`; 0 with 2400 recorded for a strip shorter than `want`.
int read_strip(pdf_tiff_job *job, uint32_t row, size_t sample, pdc_byte *buf, tmsize_t want,
               bool wide)
{
    TIFF *tif = job->tif;
    tmsize_t got =
        TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, static_cast<tsample_t>(sample)), buf, want);
    if (got < want)
        return corrupt(job);
    if (wide)
        to_big_endian(buf, static_cast<size_t>(want));
    return 1;
}

int read_strips_contig(pdf_tiff_job *job, raw_layout *L)
{
    pdc_core *pdc = job->p->pdc;
    pdc_logg_cond(pdc, 1, trc_image, "\tRetrieving raw pixel data with pdf_get_strip_contig()...\n");
    size_t filerow = (L->width * L->spp * job->bps + 7) / 8;
    uint32_t rps = 0;
    pdc_byte *buf = strip_buffer(job, filerow, &rps);
    if (buf == nullptr)
        return 0;
    for (uint32_t row = 0; row < job->height; row += rps)
    {
        uint32_t rows = job->height - row < rps ? job->height - row : rps;
        if (!read_strip(job, row, 0, buf, static_cast<tmsize_t>(filerow * rows), job->bps == 16))
            return 0;
        for (uint32_t r = 0; r < rows; ++r)
            place_pixels(L, buf + r * filerow, row + r, 0, L->width);
    }
    pdc_free_tmp(pdc, buf);
    return 1;
}

int read_strips_separate(pdf_tiff_job *job, raw_layout *L)
{
    pdc_core *pdc = job->p->pdc;
    pdc_logg_cond(pdc, 1, trc_image, "\tRetrieving raw pixel data with pdf_get_strip_separate()...\n");
    if (L->sb == 0)
        return bits_refused(job, " (mask)");
    size_t prow = L->width * L->sb;
    uint32_t rps = 0;
    pdc_byte *buf = strip_buffer(job, prow, &rps);
    if (buf == nullptr)
        return 0;
    for (uint32_t row = 0; row < job->height; row += rps)
    {
        uint32_t rows = job->height - row < rps ? job->height - row : rps;
        tmsize_t want = static_cast<tmsize_t>(prow * rows);
        // each kept plane is read and its samples spread over their pixels
        for (size_t s = 0; s < L->spp; ++s)
        {
            bool isMask = L->mask != nullptr && s == L->mask_sample;
            if (s >= L->ncolor && !isMask)
                continue;
            if (!read_strip(job, row, s, buf, want, L->sb == 2))
                return 0;
            for (uint32_t r = 0; r < rows; ++r)
            {
                const pdc_byte *src = buf + r * prow;
                size_t y = row + r;
                if (isMask)
                {
                    size_t mb = static_cast<size_t>(L->mask->bpc / 8);
                    pdc_byte *m = L->mask->data + y * L->width * mb;
                    for (size_t x = 0; x < L->width; ++x)
                        memcpy(m + x * mb, src + x * L->sb, mb);
                    continue;
                }
                pdc_byte *dst = L->raw + y * L->rowbytes + s * L->sb;
                for (size_t x = 0; x < L->width; ++x)
                    memcpy(dst + x * L->ncolor * L->sb, src + x * L->sb, L->sb);
            }
        }
    }
    pdc_free_tmp(pdc, buf);
    return 1;
}

int read_tiles(pdf_tiff_job *job, raw_layout *L)
{
    pdc_core *pdc = job->p->pdc;
    pdc_logg_cond(pdc, 1, trc_image, "\tRetrieving raw pixel data with pdf_get_tile_contig()...\n");
    TIFF *tif = job->tif;
    uint32_t tw = 0, th = 0;
    if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) != 1 || TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) != 1 ||
        tw == 0 || th == 0 || (L->sb == 0 && tw * L->bpp % 8 != 0))
        return corrupt(job);
    size_t trow = (static_cast<size_t>(tw) * L->spp * job->bps + 7) / 8;
    size_t need = pdf_tiff_size(trow, th);
    // libtiff fills a whole tile of its own size
    tmsize_t tilesize = TIFFTileSize(tif);
    if (need == 0 || tilesize < static_cast<tmsize_t>(need) ||
        pdf_tiff_size(static_cast<unsigned long long>(tilesize), 1) == 0)
        return corrupt(job);
    pdc_byte *buf = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, static_cast<size_t>(tilesize), "pdf_get_tile_contig", nullptr, nullptr));
    for (uint32_t y = 0; y < job->height; y += th)
        for (uint32_t x = 0; x < job->width; x += tw)
        {
            tmsize_t got = TIFFReadTile(tif, buf, x, y, 0, 0);
            if (got < static_cast<tmsize_t>(need))
                return corrupt(job);
            if (job->bps == 16)
                to_big_endian(buf, need);
            // the part of the tile inside the picture
            uint32_t rows = job->height - y < th ? job->height - y : th;
            uint32_t cols = job->width - x < tw ? job->width - x : tw;
            for (uint32_t r = 0; r < rows; ++r)
                place_pixels(L, buf + r * trow, y + r, x, cols);
        }
    pdc_free_tmp(pdc, buf);
    return 1;
}

// Palette indices replaced by RGB: 16-bit entries for 16-bit indices, else 8-bit ones (the
// high bytes when the map holds 16-bit values). Null with the error recorded.
pdc_byte *expand_palette(pdf_tiff_job *job, const raw_layout *L, size_t *len)
{
    pdc_core *pdc = job->p->pdc;
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(job->tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1 || r == nullptr || g == nullptr ||
        b == nullptr)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_READ_COLORMAP,
                       pdf_get_image_filename(job->p, pdf_image_at(job->p, job->handle)), nullptr,
                       nullptr, nullptr);
        return nullptr;
    }
    const bool wide = job->bps == 16;
    size_t pixels = L->width * L->height;
    size_t total = pdf_tiff_size(pixels, wide ? 6 : 3);
    if (total == 0)
    {
        pdf_tiff_too_large(job, pdf_get_image_filename(job->p, pdf_image_at(job->p, job->handle)));
        return nullptr;
    }
    int entries = 1 << job->bps, shift = 0, bits = job->bps;
    if (!wide)
        for (int i = 0; i < entries; ++i)
            if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256)
                shift = 8;
    const uint16_t *maps[3] = {r, g, b};
    pdc_byte *out = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, total, "pdf_cnvt_tiff_idx_RGB", nullptr, nullptr));
    pdc_byte *o = out;
    for (size_t y = 0; y < L->height; ++y)
    {
        const pdc_byte *row = L->raw + y * L->rowbytes;
        for (size_t x = 0; x < L->width; ++x)
        {
            int idx;
            if (wide)
                idx = row[2 * x] << 8 | row[2 * x + 1];
            else
            {
                size_t bit = x * static_cast<size_t>(bits);
                idx = (row[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & (entries - 1);
            }
            for (int c = 0; c < 3; ++c)
            {
                if (wide)
                    *o++ = static_cast<pdc_byte>(maps[c][idx] >> 8);
                *o++ = static_cast<pdc_byte>(maps[c][idx] >> (wide ? 0 : shift));
            }
        }
    }
    *len = total;
    return out;
}

// Divides the colour samples of associated (premultiplied) alpha by the mask, so that the
// soft mask does not weigh them a second time; 16-bit samples are big-endian here.
void unpremultiply(const raw_layout *L)
{
    const pdf_tiff_channel *m = L->mask;
    unsigned long long max = L->sb == 2 ? 65535 : 255;
    size_t pixels = L->width * L->height;
    for (size_t i = 0; i < pixels; ++i)
    {
        unsigned long long a = m->bpc == 16 ? (m->data[2 * i] << 8 | m->data[2 * i + 1])
                                            : m->data[i];
        if (m->bpc == 8 && L->sb == 2)
            a *= 257; // a 16-bit mask reduced to 8 bits
        if (a == max)
            continue;
        pdc_byte *px = L->raw + i * L->ncolor * L->sb;
        for (size_t c = 0; c < L->ncolor; ++c)
        {
            unsigned long long v = L->sb == 2 ? (px[2 * c] << 8 | px[2 * c + 1]) : px[c];
            v = a == 0 ? 0 : (v * max + a / 2) / a;
            if (v > max)
                v = max;
            if (L->sb == 2)
            {
                px[2 * c] = static_cast<pdc_byte>(v >> 8);
                px[2 * c + 1] = static_cast<pdc_byte>(v);
            }
            else
                px[c] = static_cast<pdc_byte>(v);
        }
    }
}

// The extra sample that becomes the soft mask, -1 none.
int choose_mask(pdf_tiff_job *job)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, job->handle);
    if (job->nextra == 0)
        return -1;
    int chosen = 0;
    if (job->nextra == 1)
        pdc_logg_cond(pdc, 1, trc_image, "\tUsing extra channel 1\n");
    else if (img->alphachannelname != nullptr)
    {
        chosen = -1;
        for (int i = 0; i < job->nextra && chosen == -1; ++i)
            if (strcmp(job->channels[i].name, img->alphachannelname) == 0)
                chosen = i;
        if (chosen != -1)
            pdc_logg_cond(pdc, 1, trc_image, "\tFound matching alpha channel name '%s'\n",
                          img->alphachannelname);
        else
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tNo alpha channel matching '%s' found; using channel 1\n",
                          img->alphachannelname);
            chosen = 0;
        }
    }
    // a mask the client gave with the option masked wins over the file's own
    if (img->ignoremask || img->mask != -1)
        return -1;
    if (job->channels[chosen].kind >= 2)
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tIgnoring extra channel %d because of channel type %d\n",
                      chosen + 1, job->channels[chosen].kind);
        return -1;
    }
    return chosen;
}

} // namespace

size_t pdf_proc_TIFF_raw(pdf_tiff_job *job, pdc_byte **out)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, job->handle);
    bool palette = job->photometric == PHOTOMETRIC_PALETTE;
    raw_layout L = {};
    L.width = job->width;
    L.height = job->height;
    L.spp = job->spp;
    L.ncolor = palette ? 1 : static_cast<size_t>(img->components);
    if (L.ncolor + static_cast<size_t>(job->nextra) > L.spp || L.ncolor == 0)
        return static_cast<size_t>(corrupt(job));
    L.sb = job->bps >= 8 ? job->bps / 8 : 0;
    if (job->nextra > 0 && L.sb == 0)
        return static_cast<size_t>(bits_refused(job, " (mask)"));
    // samples below 8 bits are copied as whole pixels: none may be dropped
    if (L.sb == 0 && L.ncolor != L.spp)
        return static_cast<size_t>(bits_refused(job, " (PDF)"));
    L.bpp = L.ncolor * job->bps;
    size_t pixels = pdf_tiff_size(L.width, L.height);
    L.rowbytes = (L.width * L.bpp + 7) / 8;
    size_t total = pdf_tiff_size(L.rowbytes, L.height);
    if (pixels == 0 || total == 0)
        return static_cast<size_t>(pdf_tiff_too_large(job, pdf_get_image_filename(p, img)) + 1);

    int chosen = choose_mask(job);
    pdf_tiff_channel *ch = chosen != -1 ? &job->channels[chosen] : nullptr;
    if (ch != nullptr)
    {
        ch->bpc = job->bps;
        if (img->downsamplemask && job->bps == 16)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\t\tReducing 16-bit mask to work around Acrobat bug\n");
            ch->bpc = 8;
        }
        ch->size = pdf_tiff_size(pixels, static_cast<unsigned long long>(ch->bpc / 8));
        if (ch->size == 0)
            return static_cast<size_t>(pdf_tiff_too_large(job, pdf_get_image_filename(p, img)) + 1);
    }
    // every buffer the decode holds at once: samples, mask, the strip or tile read, and the
    // samples a palette expands to
    bool separate = job->planar == PLANARCONFIG_SEPARATE && job->spp > 1;
    tmsize_t tile = TIFFIsTiled(job->tif) ? TIFFTileSize(job->tif) : 0;
    unsigned long long piece =
        TIFFIsTiled(job->tif) ? static_cast<unsigned long long>(tile > 0 ? tile : 0)
        : separate ? static_cast<unsigned long long>(L.width) * L.sb * strip_rows(job)
                   : (static_cast<unsigned long long>(L.width) * L.spp * job->bps + 7) / 8 *
                         strip_rows(job);
    unsigned long long sizes[4] = {total, ch != nullptr ? ch->size : 0, piece,
                                   palette ? static_cast<unsigned long long>(pixels) *
                                                 (job->bps == 16 ? 6 : 3)
                                           : 0};
    if (!pdf_tiff_within_budget(job, sizes, 4))
        return 0;
    if (!pdf_tiff_data_can_fill(job))
        return static_cast<size_t>(pdf_tiff_fail_corrupt(job) + 1);
    if (ch != nullptr)
    {
        ch->data = static_cast<pdc_byte *>(
            pdc_calloc_tmp(pdc, ch->size, "pdf_proc_TIFF_raw", nullptr, nullptr));
        L.mask = ch;
        L.mask_sample = L.spp - static_cast<size_t>(job->nextra) + static_cast<size_t>(chosen);
    }
    L.raw = static_cast<pdc_byte *>(pdc_calloc_tmp(pdc, total, "pdf_proc_TIFF_raw", nullptr, nullptr));
    int ok;
    if (TIFFIsTiled(job->tif))
    {
        if (job->planar == PLANARCONFIG_SEPARATE && job->spp > 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_OPEN_TIFF_TILES, pdf_get_image_filename(p, img),
                           nullptr, nullptr, nullptr);
            return 0;
        }
        ok = read_tiles(job, &L);
    }
    else if (job->planar == PLANARCONFIG_SEPARATE && job->spp > 1)
        ok = read_strips_separate(job, &L);
    else
        ok = read_strips_contig(job, &L);
    if (!ok)
        return 0;
    // Lab's signed a* and b* and palette indices are not scaled by coverage
    if (L.mask != nullptr && L.mask->assoc && !palette && job->photometric != PHOTOMETRIC_CIELAB)
        unpremultiply(&L);

    img = pdf_image_at(p, job->handle);
    img->bpc = job->bps;
    pdc_byte *data = L.raw;
    size_t len = total;
    if (palette)
    {
        data = expand_palette(job, &L, &len);
        if (data == nullptr)
            return 0;
        pdc_free_tmp(pdc, L.raw);
        img = pdf_image_at(p, job->handle);
        img->components = 3;
        img->colorspace = 1;
        img->bpc = job->bps == 16 ? 16 : 8;
    }
    if (L.mask != nullptr)
    {
        int mh = pdf_new_mask_image(p, job->handle, L.mask->bpc);
        if (!pdf_image_at(p, mh)->infomode)
            pdf_tiff_put_samples(job, mh, L.mask->data, L.mask->size);
    }
    *out = data;
    return len;
}
