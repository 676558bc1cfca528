// TIFF files through libtiff: its client procedures over our file object, the data source
// of pass-through strips and decoded samples, the checks of strips before they pass
// through, the JPEG hand-off and the decoding readers.
//
// libtiff reports through the handlers of its open options, which take the library object
// as user data, only log and return 1; its reads go through our file object, which never
// raises. No raise crosses a libtiff frame: its failures come back as results and are
// recorded after it returns.
#include "image/pdf_tiff.h"

#include <stdarg.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "image/pdf_jpeg.h"

namespace
{

// ---- libtiff's client procedures and handlers ---------------------------------------------

tmsize_t tiff_read(thandle_t fd, void *buf, tmsize_t size)
{
    if (size <= 0)
        return 0;
    return static_cast<tmsize_t>(pdc_fread(buf, 1, static_cast<size_t>(size), static_cast<pdc_file *>(fd)));
}

tmsize_t tiff_write(thandle_t, void *, tmsize_t)
{
    return -1;
}

toff_t tiff_seek(thandle_t fd, toff_t off, int whence)
{
    pdc_file *fp = static_cast<pdc_file *>(fd);
    if (off > static_cast<toff_t>(INT64_MAX))
        return static_cast<toff_t>(-1);
    if (pdc_fseek(fp, static_cast<pdc_off_t>(off), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(pdc_ftell(fp));
}

int tiff_close(thandle_t)
{
    return 0;
}

toff_t tiff_size(thandle_t fd)
{
    return static_cast<toff_t>(pdc_file_size(static_cast<pdc_file *>(fd)));
}

int tiff_map(thandle_t, void **, toff_t *)
{
    return 0;
}

void tiff_unmap(thandle_t, void *, toff_t)
{
}

int tiff_message(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    pdc_core *pdc = static_cast<PDF *>(user)->pdc;
    if (pdc_logg_is_enabled(pdc, 5, trc_image))
    {
        char buf[512];
        pdc_vsnprintf(pdc, buf, sizeof buf, fmt, ap);
        pdc_logg(pdc, "\tlibtiff(%s): %s\n", module != nullptr ? module : "", buf);
    }
    return 1;
}

} // namespace

// A libtiff handle over the file, its messages going to the library object's log; null when
// libtiff refuses the file (rewound then). Does not raise.
TIFF *pdf_tiff_open(PDF *p, pdc_file *fp)
{
    pdc_fseek(fp, 0, 0);
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    if (opts == nullptr)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, PDF_TIFF_LIBTIFF_ALLOC);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiff_message, p);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiff_message, p);
    // "c": every strip of the file stays one strip, so that it can pass through whole
    TIFF *tif = TIFFClientOpenExt(pdc_file_name(fp), "rcm", fp, tiff_read, tiff_write, tiff_seek,
                                  tiff_close, tiff_size, tiff_map, tiff_unmap, opts);
    TIFFOpenOptionsFree(opts);
    if (tif == nullptr)
        pdc_fseek(fp, 0, 0);
    return tif;
}

void pdf_tiff_job_cleanup(void *, void *mem)
{
    pdf_tiff_job *job = static_cast<pdf_tiff_job *>(mem);
    if (job->tif != nullptr)
        TIFFClose(job->tif);
    job->tif = nullptr;
}

const char *pdf_tiff_fname(pdf_tiff_job *job)
{
    return pdf_get_image_filename(job->p, pdf_image_at(job->p, job->handle));
}

int pdf_tiff_fail(pdf_tiff_job *job, int num, const char *a, const char *b, const char *c)
{
    pdc_set_errmsg(job->p->pdc, num, a, b, c, nullptr);
    return -1;
}

int pdf_tiff_fail_file(pdf_tiff_job *job, int num)
{
    return pdf_tiff_fail(job, num, pdf_tiff_fname(job), nullptr, nullptr);
}

int pdf_tiff_fail_corrupt(pdf_tiff_job *job)
{
    return pdf_tiff_fail(job, PDF_E_IMAGE_CORRUPT_FILE, "TIFF", pdf_tiff_fname(job), nullptr);
}

namespace
{

// ---- the data source ------------------------------------------------------------------------

void src_init(pdc_output *, pdf_data_source *src)
{
    pdf_tiff_job *job = static_cast<pdf_tiff_job *>(src->private_data);
    job->samples_at = 0;
    job->strip_left = 0;
    if (job->samples == nullptr)
    {
        uint64_t off = TIFFGetStrileOffset(job->tif, job->curstrip);
        job->strip_left = TIFFGetStrileByteCount(job->tif, job->curstrip);
        if (pdc_fseek(job->fp, static_cast<pdc_off_t>(off), 0) != 0)
            job->strip_left = 0;
    }
}

// Decoded samples in pieces, or the current strip of the file, chunk by chunk, as PDF wants
// its bytes: 16-bit samples high byte first, bits in their order, Lab a* and b* unsigned.
int src_fill(pdc_output *, pdf_data_source *src)
{
    pdf_tiff_job *job = static_cast<pdf_tiff_job *>(src->private_data);
    if (job->samples != nullptr)
    {
        if (job->samples_at >= job->samples_len)
            return 0;
        size_t n = job->samples_len - job->samples_at;
        if (n > PDC_FILE_BUFSIZE)
            n = PDC_FILE_BUFSIZE;
        src->next_byte = const_cast<pdc_byte *>(job->samples + job->samples_at);
        src->bytes_available = n;
        job->samples_at += n;
        return 1;
    }
    if (job->strip_left == 0)
        return 0;
    size_t want = job->strip_left < PDF_TIFF_CHUNK ? static_cast<size_t>(job->strip_left) : PDF_TIFF_CHUNK;
    size_t got = pdc_fread(job->chunk, 1, want, job->fp);
    if (got < want)
    {
        // the sizes were checked against the file: a short read is damage found while writing
        pdf_image_at(job->p, job->handle)->corrupt = 1;
        job->strip_left = 0;
        if (got == 0)
            return 0;
    }
    else
        job->strip_left -= got;
    pdf_image *img = pdf_image_at(job->p, job->handle);
    if (job->littleendian && img->compression == pdf_comp_none && img->bpc == 16)
        for (size_t i = 0; i + 1 < got; i += 2)
        {
            pdc_byte t = job->chunk[i];
            job->chunk[i] = job->chunk[i + 1];
            job->chunk[i + 1] = t;
        }
    if (job->fillorder == FILLORDER_LSB2MSB)
        pdf_reverse_bit_order(job->chunk, got);
    if (job->lab)
        for (size_t i = 0; i + 2 < got; i += 3)
        {
            job->chunk[i + 1] ^= 0x80;
            job->chunk[i + 2] ^= 0x80;
        }
    src->next_byte = job->chunk;
    src->bytes_available = got;
    return 1;
}

} // namespace

void pdf_tiff_install_source(pdf_tiff_job *job, int handle)
{
    pdf_init_data_source(&pdf_image_at(job->p, handle)->src, src_init, src_fill, nullptr, nullptr,
                         0, job, 0);
}

// ---- checks of the strips before they pass through --------------------------------------------

// Whether every strip lies inside the file. Old-style LZW (a strip starting 00 01) is not PDF's
// LZW and PackBits' no-op byte 128 ends RunLengthDecode data: strips of those decode instead.
// 1 pass through, 0 decode, -1 damaged.
int pdf_tiff_scan_strips(pdf_tiff_job *job, int compression)
{
    for (uint32_t s = 0; s < job->nstrips; ++s)
    {
        uint64_t off = TIFFGetStrileOffset(job->tif, s);
        uint64_t n = TIFFGetStrileByteCount(job->tif, s);
        uint64_t size = static_cast<uint64_t>(job->filesize);
        if (n == 0 || off > size || n > size - off)
            return -1;
        if (compression != COMPRESSION_LZW && compression != COMPRESSION_PACKBITS)
            continue;
        if (pdc_fseek(job->fp, static_cast<pdc_off_t>(off), 0) != 0)
            return -1;
        if (compression == COMPRESSION_LZW)
        {
            pdc_byte head[2] = {0, 0};
            if (pdc_fread(head, 1, 2, job->fp) == 2 && head[0] == 0 && (head[1] & 1))
                return 0;
            continue;
        }
        // a run header is followed by its literal bytes or by one repeated byte
        uint64_t pos = 0, base = 0;
        size_t have = 0;
        while (pos < n)
        {
            if (pos >= base + have)
            {
                base += have;
                size_t want = n - base < PDF_TIFF_CHUNK ? static_cast<size_t>(n - base) : PDF_TIFF_CHUNK;
                have = pdc_fread(job->chunk, 1, want, job->fp);
                if (have != want)
                    return -1;
            }
            int h = job->chunk[pos - base];
            if (h == 128)
                return 0;
            pos += h < 128 ? static_cast<uint64_t>(h) + 2 : 2;
        }
    }
    return 1;
}

namespace
{

// ---- the JPEG hand-off ------------------------------------------------------------------

// An Adobe marker stating that the components are not transformed: the one statement of RGB
// samples that every reader of JPEG data heeds (some ignore /ColorTransform).
constexpr pdc_byte adobe_rgb[16] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b',
                                    'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};

// The one-strip JPEG data as a JPEG file: the tables without their end marker, then the strip
// without its start marker; without tables the strip (from `off` to the file's end when `n`
// is 0). RGB data get an Adobe marker after the start marker; a marker of the data's own
// comes later and wins. `*block` is temporary memory. 0, or the error number.
int assemble_jpeg(pdf_tiff_job *job, const pdc_byte *tables, uint32_t tlen, uint64_t off,
                  uint64_t n, pdc_byte **block, size_t *len)
{
    pdc_core *pdc = job->p->pdc;
    uint64_t size = static_cast<uint64_t>(job->filesize);
    if (off >= size)
        return PDF_E_IMAGE_CORRUPT_FILE;
    if (n == 0 && tables == nullptr)
        n = size - off;
    if (n < 2 || n > size - off || n > PDF_TIFF_RASTER_MAX)
        return PDF_E_IMAGE_CORRUPT_FILE;
    if (tables != nullptr && (tlen < 4 || tables[0] != 0xFF || tables[1] != 0xD8 ||
                              tables[tlen - 2] != 0xFF || tables[tlen - 1] != 0xD9))
        return PDF_E_IMAGE_CORRUPT_FILE;
    size_t head = tables != nullptr ? tlen - 2 : 0;
    size_t body = static_cast<size_t>(n) - (tables != nullptr ? 2 : 0);
    const size_t adobe =
        job->photometric == PHOTOMETRIC_RGB && job->compression == COMPRESSION_JPEG ? sizeof adobe_rgb : 0;
    pdc_logg_cond(pdc, 5, trc_image,
                  "\tUsing JPEG-in-TIFF data segment:\n\t\toffset = 0x%llX(%llu)\n"
                  "\t\tbytecount = 0x%llX(%llu)\n",
                  (unsigned long long) off, (unsigned long long) off, (unsigned long long) n,
                  (unsigned long long) n);
    *block = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, adobe + head + body, "pdf_create_jpeg_from_tiff", nullptr, nullptr));
    pdc_byte soi[2] = {0, 0};
    if (pdc_fseek(job->fp, static_cast<pdc_off_t>(off), 0) != 0 ||
        pdc_fread(soi, 1, 2, job->fp) != 2)
        return 1056;
    if (soi[0] != 0xFF || soi[1] != 0xD8)
        return PDF_E_IMAGE_CORRUPT_FILE;
    // SOI, the Adobe marker, the rest of the tables, the strip after its SOI
    pdc_byte *dst = *block;
    memcpy(dst, soi, 2);
    dst += 2;
    memcpy(dst, adobe_rgb, adobe);
    dst += adobe;
    if (head > 0)
    {
        memcpy(dst, tables + 2, head - 2);
        dst += head - 2;
    }
    size_t rest = static_cast<size_t>(n) - 2;
    if (pdc_fread(dst, 1, rest, job->fp) != rest)
        return 1056;
    *len = adobe + head + body;
    return 0;
}

} // namespace

// The TIFF file of the record replaced by the JPEG data, loaded by the JPEG loader.
int pdf_tiff_hand_to_jpeg(pdf_tiff_job *job, const pdc_byte *tables, uint32_t tlen, uint64_t off,
                 uint64_t n, int passthrough)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    pdc_byte *block = nullptr;
    size_t len = 0;
    int err = assemble_jpeg(job, tables, tlen, off, n, &block, &len);
    TIFFClose(job->tif);
    job->tif = nullptr;
    if (err == PDF_E_IMAGE_CORRUPT_FILE)
        return pdf_tiff_fail_corrupt(job);
    if (err != 0)
        return pdf_tiff_fail_file(job, err);
    pdf_image *img = pdf_image_at(p, job->handle);
    pdc_file *jf = pdc_fopen(pdc, "__tiff__jpeg__data__", "JPEG ", block, len, PDC_FILE_BINARY);
    if (jf == nullptr)
        return -1;
    pdc_logg_cond(pdc, 5, trc_image, "\tVirtual JPEG file %s created, length = 0x%lX(%ld)\n",
                  "__tiff__jpeg__data__", (unsigned long) len, (long) len);
    pdc_fclose(img->fp);
    img->fp = jf;
    job->fp = jf;
    img->passthrough = passthrough;
    if (job->photometric == PHOTOMETRIC_MINISWHITE)
    {
        pdc_logg_cond(pdc, 1, trc_image,
                      "\tinverting JPEG-compressed TIFF with photometric==MINISWHITE\n");
        img->invert = !img->invert;
    }
    if (job->photometric == PHOTOMETRIC_RGB && job->compression == COMPRESSION_JPEG)
    {
        // the data carry no marker that says RGB: readers would take them for YCbCr
        pdc_free(pdc, img->decodeparms);
        img->decodeparms = nullptr;
        img->decodeparms = pdc_strdup(pdc, "/ColorTransform 0");
    }
    pdc_logg_cond(pdc, 1, trc_image,
                  "\tTIFF with standalone JPEG data: switching to JPEG processing...\n");
    // the file's own size, resolution and colour model are the JPEG data's
    img->bpc = img->components = -1;
    return pdf_process_JPEG_data(p, job->handle);
}

// ---- small readers ------------------------------------------------------------------------

bool pdf_tiff_tag_u16(TIFF *tif, uint32_t tag, uint16_t *v)
{
    return TIFFGetField(tif, tag, v) == 1;
}

// The palette of 2^bps entries, each reduced to 8 bits; false when the file has none.
bool pdf_tiff_read_palette(pdf_tiff_job *job, pdc_byte *table, int *n)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (job->bps > 8 || TIFFGetField(job->tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1 ||
        r == nullptr || g == nullptr || b == nullptr)
        return false;
    int count = 1 << job->bps;
    int shift = 0;
    for (int i = 0; i < count; ++i)
        if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256)
            shift = 8;
    for (int i = 0; i < count; ++i)
    {
        table[3 * i] = static_cast<pdc_byte>(r[i] >> shift);
        table[3 * i + 1] = static_cast<pdc_byte>(g[i] >> shift);
        table[3 * i + 2] = static_cast<pdc_byte>(b[i] >> shift);
    }
    *n = count;
    return true;
}

int pdf_tiff_cs_type(PDF *p, int slot)
{
    return slot < 0 ? -1 : pdf_get_colorspace(p, slot)->type;
}

// ---- decoding ---------------------------------------------------------------------------------

// The picture through libtiff's RGBA reader, as rows of gray (1 or 8 bits) or RGB, top row
// first in stored order: libtiff is asked for the orientation the file has, so that it flips
// nothing, and the placement applies the tag as for every other mode (or ignores it). The
// rows are made in place of the raster, each no longer than its raster row. The byte count,
// 0 with the error recorded.
size_t pdf_tiff_decode_rgba(pdf_tiff_job *job, pdc_byte **out)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, job->handle);
    size_t w = job->width, h = job->height;
    int comps = img->components, bpc = img->bpc;
    size_t rowbytes = bpc == 1 ? (w + 7) / 8 : w * static_cast<size_t>(comps);
    size_t pixels = pdf_tiff_size(w, h);
    if (pixels == 0 || pdf_tiff_size(pixels, 4) == 0)
        return static_cast<size_t>(pdf_tiff_too_large(job, pdf_tiff_fname(job)) + 1);
    // libtiff's reader holds a strip or tile of its own (one a sample for separate planes)
    tmsize_t piece = TIFFIsTiled(job->tif) ? TIFFTileSize(job->tif) : TIFFStripSize(job->tif);
    unsigned long long sizes[2] = {
        static_cast<unsigned long long>(pixels) * 4,
        static_cast<unsigned long long>(piece > 0 ? piece : 0) *
            (job->planar == PLANARCONFIG_SEPARATE ? job->spp : 1)};
    if (!pdf_tiff_within_budget(job, sizes, 2))
        return 0;
    if (!pdf_tiff_data_can_fill(job))
        return static_cast<size_t>(pdf_tiff_fail_corrupt(job) + 1);
    int o = img->orientation >= 1 && img->orientation <= 8 ? img->orientation : 1;
    pdc_logg_cond(pdc, 1, trc_image,
                  "\tRetrieving converted RGB pixel data (pixel mode), image orientation=%d\n", o);
    uint32_t *raster = static_cast<uint32_t *>(
        pdc_malloc_tmp(pdc, pixels * 4, "pdf_process_TIFF_data", nullptr, nullptr));
    if (!TIFFReadRGBAImageOriented(job->tif, job->width, job->height, raster, o, 1))
    {
        pdf_tiff_fail_file(job, 1056);
        return 0;
    }
    pdc_byte *rows = reinterpret_cast<pdc_byte *>(raster);
    for (size_t r = 0; r < h; ++r)
    {
        const uint32_t *src = raster + r * w;
        pdc_byte *dst = rows + r * rowbytes;
        for (size_t x = 0; x < w; ++x)
        {
            // read before written: every byte written lies at or before the pixel read
            uint32_t px = src[x];
            if (bpc == 1)
            {
                if (x % 8 == 0)
                    dst[x / 8] = 0;
                if (TIFFGetR(px) != 0)
                    dst[x / 8] |= static_cast<pdc_byte>(0x80 >> (x % 8));
            }
            else if (comps == 1)
                dst[x] = static_cast<pdc_byte>(TIFFGetR(px));
            else
            {
                dst[3 * x] = static_cast<pdc_byte>(TIFFGetR(px));
                dst[3 * x + 1] = static_cast<pdc_byte>(TIFFGetG(px));
                dst[3 * x + 2] = static_cast<pdc_byte>(TIFFGetB(px));
            }
        }
    }
    *out = rows;
    return rowbytes * h;
}

// 8-bit four-sample scan lines as the file has them. The byte count, 0 with the error recorded.
size_t pdf_tiff_decode_scanlines(pdf_tiff_job *job, pdc_byte **out)
{
    pdc_core *pdc = job->p->pdc;
    tmsize_t line = TIFFScanlineSize(job->tif);
    size_t need = static_cast<size_t>(job->width) * 4;
    if (line <= 0 || static_cast<size_t>(line) != need)
    {
        pdf_tiff_fail_corrupt(job);
        return 0;
    }
    size_t total = pdf_tiff_size(need, job->height);
    if (total == 0)
        return static_cast<size_t>(pdf_tiff_too_large(job, pdf_tiff_fname(job)) + 1);
    if (!pdf_tiff_data_can_fill(job))
        return static_cast<size_t>(pdf_tiff_fail_corrupt(job) + 1);
    pdc_logg_cond(pdc, 1, trc_image, "\tRetrieving full scan lines in native color space...\n");
    pdc_byte *rows = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, total, "pdf_process_TIFF_data", nullptr, nullptr));
    for (uint32_t r = 0; r < job->height; ++r)
        if (TIFFReadScanline(job->tif, rows + r * need, r, 0) == -1)
        {
            pdf_tiff_fail_file(job, 1056);
            return 0;
        }
    *out = rows;
    return total;
}

// ---- shared with the raw decoder ----------------------------------------------------------------

int pdf_tiff_too_large(pdf_tiff_job *job, const char *fname)
{
    pdc_core *pdc = job->p->pdc;
    pdc_set_errmsg(pdc, PDF_E_IMAGE_TOO_LARGE, "TIFF", fname,
                   pdc_errprintf(pdc, "%lu", static_cast<unsigned long>(job->width)),
                   pdc_errprintf(pdc, "%lu", static_cast<unsigned long>(job->height)));
    return -1;
}

bool pdf_tiff_within_budget(pdf_tiff_job *job, const unsigned long long *sizes, int n)
{
    unsigned long long sum = 0;
    for (int i = 0; i < n; ++i)
        if (__builtin_add_overflow(sum, sizes[i], &sum) || sum > PDF_TIFF_RASTER_MAX)
        {
            pdf_tiff_too_large(job, pdf_tiff_fname(job));
            return false;
        }
    return true;
}

// Bytes of samples one compressed byte can give at the most; 0 when not known.
static unsigned long long tiff_max_yield(uint16_t compression, unsigned long long rowbytes)
{
    switch (compression)
    {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // a repeat of two bytes gives 128
    case COMPRESSION_LZW:
        return 4096; // a code of 9 bits or more gives at most a table entry of 4096
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032; // a match of 258 bytes costs two bits or more
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return 8 * rowbytes; // a row costs a bit or more
    case COMPRESSION_JPEG:
        return 2048; // a block of 64 samples costs a bit or more, chroma subsampled 4 x 4
    default:
        // old-style JPEG data may lie outside the strips
        return 0;
    }
}

bool pdf_tiff_data_can_fill(pdf_tiff_job *job)
{
    TIFF *tif = job->tif;
    // called once the pixel count is within the decode limit: these products cannot overflow
    unsigned long long rowbytes =
        (static_cast<unsigned long long>(job->width) * job->spp * job->bps + 7) / 8;
    unsigned long long ratio = tiff_max_yield(job->compression, rowbytes);
    if (ratio == 0)
        return true;
    unsigned long long need = rowbytes * job->height;
    uint64_t size = static_cast<uint64_t>(job->filesize);
    // an entry of the offsets takes four bytes of the file: striles past them have no data
    uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t entries = n < size / 4 + 1 ? n : size / 4 + 1;
    unsigned long long yield = 0;
    for (uint32_t i = 0; i < entries && yield < need; ++i)
    {
        uint64_t off = TIFFGetStrileOffset(tif, i), count = TIFFGetStrileByteCount(tif, i);
        if (off >= size)
            continue;
        if (count > size - off)
            count = size - off;
        unsigned long long more = 0;
        if (__builtin_mul_overflow(count, ratio, &more) ||
            __builtin_add_overflow(yield, more, &yield))
            return true;
    }
    if (yield >= need)
        return true;
    pdc_logg_cond(job->p->pdc, 1, trc_image,
                  "\tcompressed data give at most %llu of %llu bytes of samples\n", yield, need);
    return false;
}

size_t pdf_tiff_size(unsigned long long a, unsigned long long b)
{
    unsigned long long r = 0;
    if (__builtin_mul_overflow(a, b, &r) || r > PDF_TIFF_RASTER_MAX)
        return 0;
    return static_cast<size_t>(r);
}

void pdf_tiff_put_samples(pdf_tiff_job *job, int handle, const pdc_byte *data, size_t len)
{
    job->samples = data;
    job->samples_len = len;
    pdf_tiff_install_source(job, handle);
    pdf_put_image(job->p, handle, 1);
    job->samples = nullptr;
}
