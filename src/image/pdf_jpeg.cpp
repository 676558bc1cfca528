// JPEG images: the marker scan that takes size, precision, components, resolution and colour
// information from the segments of the file, the list of byte ranges the PDF stream copies,
// and the data source that copies them. The image data are never decoded.
#include "image/pdf_jpeg.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "image/pdf_exif.h"
#include "image/pdf_photoshop.h"
#include "metadata/pdf_metadata.h"

struct pdf_jpeg_segment
{
    pdc_off_t pos;
    pdc_off_t len;
};
static_assert(std::is_trivially_destructible_v<pdf_jpeg_segment>);

// Largest piece one fill delivers, and the buffer that holds it.
#define JPEG_PIECE 65535
// How far the type check looks for the start of image, and where it may lie at most.
#define JPEG_SOI_SCAN 1024
#define JPEG_SOI_MAX 768
// Coefficients any file may make the transcoder hold, whatever its size.
#define JPEG_SMALL_COEFFICIENTS ((size_t) 16 * 1024 * 1024)

namespace
{

PDF *pdf_of(pdc_output *out)
{
    return static_cast<PDF *>(pdc_get_output_opaque(out));
}

// The position of the SOI marker within the first bytes of the file, -1 none; the file
// is positioned there on success.
pdc_off_t find_soi(pdc_file *fp)
{
    pdc_fseek(fp, 0, 0);
    pdc_byte buf[JPEG_SOI_SCAN + 1];
    size_t n = pdc_fread(buf, 1, sizeof buf, fp);
    for (size_t i = 0; i + 1 < n && i <= JPEG_SOI_MAX; ++i)
    {
        if (buf[i] != 0xFF)
            continue;
        size_t j = i + 1;
        while (j < n && buf[j] == 0xFF)
            ++j;
        if (j < n && buf[j] == 0xD8 && j - 1 <= JPEG_SOI_MAX)
        {
            pdc_fseek(fp, static_cast<pdc_off_t>(j - 1), 0);
            return static_cast<pdc_off_t>(j - 1);
        }
        i = j;
    }
    pdc_fseek(fp, 0, 0);
    return -1;
}

// What the scan of one file learns; lives in temporary memory for the call.
struct jpeg_scan
{
    PDF *p;
    pdf_image *img;
    pdc_file *fp;
    pdc_off_t size;
    pdc_off_t soi;   // position of the SOI marker, -1 none
    pdc_off_t pos;   // position of the next byte to read
    int errnum;      // 0 none yet
    const char *errparm;
    int optimize;    // drop APPn other than APP1 and COM
    int stop;        // the rest of the file is one range
    int multiscan;   // the first scan covers fewer components than the frame
    int subsampled;
    int have_sof;
    pdc_byte comp_id[4];
    pdc_byte hsamp[4], vsamp[4]; // sampling factors of the first four components
    double jfif_x, jfif_y;
    int exif_seen;
    pdf_exif_info exif;
    int adobe_seen, adobe_transform, adobe_flags0;
    pdc_byte *icc; // ICC chunks in file order, temporary memory
    size_t icc_len, icc_cap;
    pdc_byte *ps; // Photoshop resources in file order, temporary memory
    size_t ps_len, ps_cap;
    pdc_byte *xmp; // the first XMP packet, temporary memory
    size_t xmp_len, xmp_cap;
    pdc_byte *buf; // one segment's payload
};

void keep(jpeg_scan *s, pdc_off_t pos, pdc_off_t len)
{
    pdf_image *img = s->img;
    pdc_logg_cond(s->p->pdc, 5, trc_image,
                  "\t\tKeep segment, position = 0x%llX, length = 0x%llX(%lld)\n",
                  (unsigned long long) pos, (unsigned long long) len, (long long) len);
    if (len <= 0)
        return;
    int n = img->fmt.jpeg.count;
    if (n > 0)
    {
        // adjacent ranges become one: a file without dropped segments is one range
        pdf_jpeg_segment *last = &img->fmt.jpeg.segs[n - 1];
        if (last->pos + last->len == pos)
        {
            last->len += len;
            return;
        }
    }
    if (n == img->fmt.jpeg.capacity)
    {
        int cap = n + 64;
        img->fmt.jpeg.segs = static_cast<pdf_jpeg_segment *>(pdc_realloc(
            s->p->pdc, img->fmt.jpeg.segs, sizeof(pdf_jpeg_segment) * static_cast<size_t>(cap),
            "pdf_register_JPEG_segment"));
        img->fmt.jpeg.capacity = cap;
    }
    img->fmt.jpeg.segs[n] = {pos, len};
    img->fmt.jpeg.count = n + 1;
}

int fail(jpeg_scan *s, int errnum)
{
    if (s->errnum == 0)
        s->errnum = errnum;
    return 0;
}

int getbyte(jpeg_scan *s)
{
    int c = pdc_fgetc(s->fp);
    if (c != EOF)
        s->pos++;
    return c;
}

// Reads `n` bytes of the current segment into s->buf; 0 on a short read.
int readbytes(jpeg_scan *s, size_t n)
{
    if (pdc_fread(s->buf, 1, n, s->fp) != n)
        return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
    s->pos += static_cast<pdc_off_t>(n);
    return 1;
}

unsigned be16(const pdc_byte *b)
{
    return static_cast<unsigned>(b[0] << 8 | b[1]);
}

int on_sof(jpeg_scan *s, size_t len)
{
    pdf_image *img = s->img;
    const pdc_byte *b = s->buf;
    if (len < 6 || len < 6 + 3 * static_cast<size_t>(b[5]))
        return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
    if (s->have_sof)
        return 1; // a second frame header (hierarchical files are refused before)
    s->have_sof = 1;
    img->bpc = b[0];
    img->height = be16(b + 1);
    img->width = be16(b + 3);
    img->components = b[5];
    pdc_logg_cond(s->p->pdc, 5, trc_image,
                  "\t\tbpc = %d\n\t\theight = %g\n\t\twidth = %g\n\t\tcomponents = %d\n", img->bpc,
                  img->height, img->width, img->components);
    for (int i = 0; i < img->components && i < 4; ++i)
    {
        const pdc_byte *c = b + 6 + 3 * i;
        s->comp_id[i] = c[0];
        s->hsamp[i] = static_cast<pdc_byte>(c[1] >> 4);
        s->vsamp[i] = static_cast<pdc_byte>(c[1] & 15);
        for (int k = 0; k < i; ++k)
            if (s->comp_id[k] == c[0])
            {
                pdc_logg_cond(s->p->pdc, 5, trc_image,
                              "\t\tcomponent %d has invalid ID (same as for component %d)!\n", i,
                              k);
                return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
            }
        if (img->components > 1 && ((c[1] >> 4) > 1 || (c[1] & 15) > 1))
            s->subsampled = 1;
    }
    if (img->components == 1)
        s->stop = 1;
    return 1;
}

void on_jfif(jpeg_scan *s, size_t len)
{
    const pdc_byte *b = s->buf;
    if (len < 12 || memcmp(b, "JFIF", 4) != 0)
        return;
    int unit = b[7];
    double x = be16(b + 8), y = be16(b + 10);
    pdc_logg_cond(s->p->pdc, 5, trc_image, "\t\tJFIF marker found\n\t\tJFIF density unit: %d\n",
                  unit);
    if (unit == 2)
    {
        x *= 2.54;
        y *= 2.54;
    }
    else if (unit == 0)
    {
        // a negative pair is an aspect ratio only
        x = -x;
        y = -y;
    }
    if (pdf_check_image_resolution(s->p, x, y))
        x = y = 0;
    s->jfif_x = x;
    s->jfif_y = y;
}

// The namespace that starts an XMP packet in APP1, with its terminating zero.
constexpr char xmp_namespace[] = "http://ns.adobe.com/xap/1.0/";
static_assert(sizeof xmp_namespace == 29);

void append(jpeg_scan *s, pdc_byte **block, size_t *len, size_t *cap, const pdc_byte *data,
            size_t n, size_t first_cap);

void on_exif(jpeg_scan *s, size_t len)
{
    if (len >= 29 && memcmp(s->buf, xmp_namespace, 29) == 0 && s->xmp == nullptr &&
        s->img->metadata_opts != nullptr)
    {
        append(s, &s->xmp, &s->xmp_len, &s->xmp_cap, s->buf + 29, len - 29, len - 29);
        return;
    }
    if (s->exif_seen || len < 6 || memcmp(s->buf, "Exif", 4) != 0)
        return;
    s->exif_seen = 1;
    pdc_logg_cond(s->p->pdc, 5, trc_image, "\t\tExif marker found\n");
    // a block that cannot be parsed is ignored
    pdf_exif_read(s->buf + 6, len - 6, &s->exif);
    if (s->exif.orientation != 0 && !s->img->ignoreorientation)
        s->img->orientation = s->exif.orientation;
}

// Appends `n` bytes to a block in temporary memory that grows by what it needs.
void append(jpeg_scan *s, pdc_byte **block, size_t *len, size_t *cap, const pdc_byte *data,
            size_t n, size_t first_cap)
{
    if (*len + n > *cap)
    {
        size_t c = *cap == 0 ? first_cap : *cap + n;
        if (c < *len + n)
            c = *len + n;
        if (c == 0)
            c = 1;
        *block = static_cast<pdc_byte *>(
            *block == nullptr ? pdc_malloc_tmp(s->p->pdc, c, "pdf_process_JPEG_data", nullptr, nullptr)
                              : pdc_realloc_tmp(s->p->pdc, *block, c, "pdf_process_JPEG_data"));
        *cap = c;
    }
    if (n > 0)
        memcpy(*block + *len, data, n);
    *len += n;
}

int on_icc(jpeg_scan *s, size_t len)
{
    pdf_image *img = s->img;
    if (img->honoriccprofile == 0 ||
        (img->colorspace != -1 &&
         pdf_get_colorspace(s->p, img->colorspace)->type == pdf_cs_iccbased))
        return 1;
    if (len < 14 || memcmp(s->buf, "ICC_PROFILE", 11) != 0)
        return 1;
    size_t n = len - 14;
    pdc_logg_cond(s->p->pdc, 5, trc_image, "\t\tICC profile segment %d of %d\n", s->buf[12],
                  s->buf[13]);
    // chunks arrive in file order; a later, longer chunk grows the block
    append(s, &s->icc, &s->icc_len, &s->icc_cap, s->buf + 14, n,
           n * (s->buf[13] > 0 ? s->buf[13] : 1));
    return 1;
}

void on_photoshop(jpeg_scan *s, size_t len)
{
    if (len < 14 || memcmp(s->buf, "Photoshop", 9) != 0)
        return;
    pdc_logg_cond(s->p->pdc, 5, trc_image, "\t\tPhotoshop marker found\n");
    append(s, &s->ps, &s->ps_len, &s->ps_cap, s->buf + 14, len - 14, len - 14);
}

bool is_adobe(const jpeg_scan *s, size_t len)
{
    return len >= 12 && memcmp(s->buf, "Adobe", 5) == 0;
}

void on_adobe(jpeg_scan *s, size_t len)
{
    if (!is_adobe(s, len))
        return;
    if (s->adobe_seen)
    {
        pdc_logg_cond(s->p->pdc, 5, trc_image, "\t\tDuplicate Adobe marker ignored\n");
        return;
    }
    s->adobe_seen = 1;
    s->adobe_flags0 = static_cast<int>(be16(s->buf + 7));
    s->adobe_transform = s->buf[11];
    pdc_logg_cond(s->p->pdc, 5, trc_image, "\t\tAdobe marker found\n\t\tcolor transform = 0x%02X\n",
                  s->adobe_transform);
}

// Scans the markers from the SOI at the current position; 0 with s->errnum set.
int scan_markers(jpeg_scan *s)
{
    pdc_core *pdc = s->p->pdc;
    for (;;)
    {
        if (s->stop)
        {
            keep(s, s->pos, s->size - s->pos);
            return 1;
        }
        int c = getbyte(s);
        if (c == EOF)
            return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
        if (c != 0xFF)
            continue; // stray bytes between segments
        while ((c = getbyte(s)) == 0xFF)
        {
        }
        if (c == EOF)
            return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
        if (c == 0x00)
            continue;
        pdc_off_t pos = s->pos - 2;
        pdc_logg_cond(pdc, 5, trc_image, "\tMarker 0x%X found\n", c);
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD9))
        {
            keep(s, pos, 2);
            if (c == 0xD9)
                return 1;
            continue;
        }
        if (c == 0xC3 || (c >= 0xC5 && c <= 0xC7) || c == 0xC9 || c == 0xCB || (c >= 0xCD && c <= 0xCF))
        {
            char parm[32];
            snprintf(parm, sizeof parm, "0x%02x (SOF%d)", c, c - 0xC0);
            s->errparm = pdc_errprintf(pdc, "%s", parm);
            return fail(s, PDF_E_IMAGE_JPEG_COMPRESSION_SCHEME);
        }
        pdc_byte lb[2];
        if (pdc_fread(lb, 1, 2, s->fp) != 2)
            return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
        s->pos += 2;
        size_t seglen = be16(lb);
        // a length below its own two bytes, or beyond the file, would make the rest
        // negative and the scan run backwards
        if (seglen < 2 || s->pos - 2 + static_cast<pdc_off_t>(seglen) > s->size)
            return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
        size_t payload = seglen - 2;
        pdc_off_t end = pos + 2 + static_cast<pdc_off_t>(seglen);
        bool handled = c == 0xC0 || c == 0xC1 || c == 0xC2 || c == 0xCA || c == 0xDA ||
                       c == 0xE0 || c == 0xE1 || c == 0xE2 || c == 0xED || c == 0xEE;
        if (handled)
        {
            if (!readbytes(s, payload))
                return 0;
        }
        // the Adobe segment stays: it tells how the components are transformed and
        // whether CMYK samples are inverted
        bool app = (c >= 0xE0 && c <= 0xEF && c != 0xE1) || c == 0xFE;
        if (!app || !s->optimize || (c == 0xEE && is_adobe(s, payload)))
            keep(s, pos, end - pos);
        else
            pdc_logg_cond(pdc, 5, trc_image, "\t\tSkip segment, position=0x%llX, length=0x%zX\n",
                          (unsigned long long) pos, seglen + 2);
        if (handled)
        {
            int ok = 1;
            switch (c)
            {
            case 0xDA:
                if (payload < 1)
                    return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
                if (s->buf[0] < s->img->components)
                    s->multiscan = 1;
                s->stop = 1;
                break;
            case 0xE0:
                on_jfif(s, payload);
                break;
            case 0xE1:
                on_exif(s, payload);
                break;
            case 0xE2:
                ok = on_icc(s, payload);
                break;
            case 0xED:
                on_photoshop(s, payload);
                break;
            case 0xEE:
                on_adobe(s, payload);
                break;
            default:
                ok = on_sof(s, payload);
                break;
            }
            if (!ok)
                return 0;
        }
        else if (pdc_fseek(s->fp, end, 0) != 0)
        {
            return fail(s, PDF_E_IMAGE_CORRUPT_FILE);
        }
        s->pos = end;
    }
}

// ---- the segment source ----------------------------------------------------------------------

void segments_init(pdc_output *out, pdf_data_source *src)
{
    pdf_image *img = static_cast<pdf_image *>(src->private_data);
    src->buffer_start = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdf_of(out)->pdc, JPEG_PIECE, "pdf_data_source_JPEG_init", nullptr, nullptr));
    src->buffer_length = JPEG_PIECE;
    src->bytes_available = 0;
    img->fmt.jpeg.next = 0;
    img->fmt.jpeg.done = 0;
}

// One piece of at most 64 KiB per call. A short read ends the stream and marks the
// record corrupt, so that the loader does not report a cut image as loaded.
int segments_fill(pdc_output *, pdf_data_source *src)
{
    pdf_image *img = static_cast<pdf_image *>(src->private_data);
    auto &j = img->fmt.jpeg;
    if (img->corrupt || j.next >= j.count)
        return 0;
    const pdf_jpeg_segment *seg = &j.segs[j.next];
    pdc_off_t left = seg->len - j.done;
    size_t want = left < JPEG_PIECE ? static_cast<size_t>(left) : JPEG_PIECE;
    size_t got = 0;
    if (pdc_fseek(img->fp, seg->pos + j.done, 0) == 0)
        got = pdc_fread(src->buffer_start, 1, want, img->fp);
    if (got < want)
        img->corrupt = 1;
    if (got == 0)
        return 0;
    j.done += static_cast<pdc_off_t>(got);
    if (j.done >= seg->len)
    {
        j.next++;
        j.done = 0;
    }
    src->next_byte = src->buffer_start;
    src->bytes_available = got;
    return 1;
}

void segments_terminate(pdc_output *out, pdf_data_source *src)
{
    pdc_free_tmp(pdf_of(out)->pdc, src->buffer_start);
    src->buffer_start = nullptr;
    src->buffer_length = 0;
}

// Bytes of the DCT coefficients libjpeg holds while it transcodes: a block of 64 16-bit
// values for every block of each component, its rows and columns rounded up to whole MCUs.
size_t coefficient_bytes(const jpeg_scan *s)
{
    const pdf_image *img = s->img;
    int n = img->components < 4 ? img->components : 4;
    unsigned hmax = 1, vmax = 1;
    for (int i = 0; i < n; ++i)
    {
        hmax = s->hsamp[i] > hmax ? s->hsamp[i] : hmax;
        vmax = s->vsamp[i] > vmax ? s->vsamp[i] : vmax;
    }
    // sides are at most 65535 and factors at most 15: no product overflows
    size_t w = static_cast<size_t>(img->width), h = static_cast<size_t>(img->height), total = 0;
    for (int i = 0; i < n; ++i)
    {
        size_t hs = s->hsamp[i] > 0 ? s->hsamp[i] : 1, vs = s->vsamp[i] > 0 ? s->vsamp[i] : 1;
        size_t bw = (w * hs + 8 * hmax - 1) / (8 * hmax);
        size_t bh = (h * vs + 8 * vmax - 1) / (8 * vmax);
        bw = (bw + hs - 1) / hs * hs;
        bh = (bh + vs - 1) / vs * vs;
        total += bw * bh * 128;
    }
    return total;
}

// The coefficients a file of `size` bytes may make libjpeg hold. Baseline data spend at
// least two bits on a block of 128 bytes of coefficients: a file that claims many more blocks
// than that is truncated, or progressive with scans left out, and would take memory out of
// proportion to its size.
size_t coefficient_limit(pdc_off_t size)
{
    size_t bound = size > 0 ? static_cast<size_t>(size) : 0;
    bound = bound > PDF_JPEG_TRANS_COEFFICIENTS / 1024 ? PDF_JPEG_TRANS_COEFFICIENTS : bound * 1024;
    return bound > JPEG_SMALL_COEFFICIENTS ? bound : JPEG_SMALL_COEFFICIENTS;
}

// The colour space of the record from its components, the embedded profile and Exif;
// 0 with the error recorded.
int set_colorspace(jpeg_scan *s)
{
    PDF *p = s->p;
    pdc_core *pdc = p->pdc;
    pdf_image *img = s->img;
    const char *fname = pdf_get_image_filename(p, img);
    int kind = img->components == 4 ? 2 : img->components == 3 ? 1 : 0;
    if (s->icc_len > 0)
    {
        int h = pdf_load_embedded_iccprofile(p, s->icc, s->icc_len, fname);
        if (h != -1 && pdf_get_iccprofile_n(p, h) == img->components)
        {
            img->colorspace = pdf_add_iccbasedcolor(p, h, kind);
        }
        else
        {
            if (h != -1)
                pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, fname, nullptr, nullptr,
                               nullptr);
            if (p->pdfa != 0 || p->pdfx != 0)
                return 0;
            img->honoriccprofile = 0;
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tEmbedded ICC profile in image '%s' is damaged; ignored\n", fname);
        }
    }
    else if (s->exif_seen && s->exif.srgb && img->honoriccprofile != 0 && img->components == 3 &&
             img->colorspace == -1)
    {
        pdc_logg_cond(pdc, 5, trc_image,
                      "\tAssigning sRGB profile because Exif colorspace tag specifies sRGB\n");
        img->colorspace = pdf_add_iccbasedcolor(p, pdf_get_srgb_iccprofile(p), 1);
    }
    if (img->colorspace != -1)
    {
        const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
        if (cs->type == pdf_cs_iccbased &&
            pdf_color_components(p, img->colorspace) != img->components)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, fname, nullptr, nullptr, nullptr);
            return 0;
        }
        if (cs->type == pdf_cs_separation && img->components != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_COLORIZE_MORE, fname, nullptr, nullptr,
                           nullptr);
            return 0;
        }
    }
    if (img->components != 1 && img->components != 3 && img->components != 4)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_BAD_NUMBER_COLOR,
                       pdc_errprintf(pdc, "%d", img->components), fname, nullptr, nullptr);
        return 0;
    }
    if (img->colorspace == -1)
        img->colorspace = kind;
    return pdf_color_admitted(p, img->colorspace);
}

} // namespace

int pdf_is_JPEG_file(PDF *p, pdc_file *fp)
{
    pdc_logg_cond(p->pdc, 1, trc_image, "\tChecking image type JPEG...\n");
    int ok = find_soi(fp) != -1;
    pdc_fseek(fp, 0, 0);
    return ok;
}

void pdf_cleanup_jpeg(PDF *p, pdf_image *img)
{
    pdc_free(p->pdc, img->fmt.jpeg.segs);
    img->fmt.jpeg.segs = nullptr;
    img->fmt.jpeg.count = img->fmt.jpeg.capacity = 0;
}

int pdf_process_JPEG_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    img->compression = pdf_comp_dct;
    img->use_raw = 1;
    if (img->reftype != pdf_ref_direct)
    {
        if (img->colorspace != -1 && !pdf_color_admitted(p, img->colorspace))
            return -1;
        if (img->infomode)
            return handle;
        pdf_put_image(p, handle, 1);
        return handle;
    }
    jpeg_scan *s = static_cast<jpeg_scan *>(
        pdc_calloc_tmp(pdc, sizeof(jpeg_scan), "pdf_process_JPEG_data", nullptr, nullptr));
    s->p = p;
    s->img = img;
    s->fp = img->fp;
    s->size = pdc_file_size(img->fp);
    s->buf = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, 65536, "pdf_process_JPEG_data", nullptr, nullptr));
    s->optimize = img->jpegoptimize;
    pdc_logg_cond(pdc, 5, trc_image, "\tjpegoptimize = %s\n", s->optimize ? "true" : "false");
    pdc_logg_cond(pdc, 5, trc_image, img->passthrough == 0 ? "\ttranscoding...\n"
                                     : "\ttranscoding disabled by passthrough option\n");

    s->soi = s->pos = find_soi(img->fp);
    if (s->pos > 0)
        pdc_logg_cond(pdc, 5, trc_image, "\t0x%llX(%lld) bytes garbage at start of image\n",
                      (unsigned long long) s->pos, (long long) s->pos);
    int ok = s->pos != -1 ? scan_markers(s) : fail(s, PDF_E_IMAGE_CORRUPT_FILE);
    const char *fname = pdf_get_image_filename(p, img);
    if (ok && (!s->have_sof || img->width <= 0 || img->height <= 0 || img->components <= 0))
        ok = fail(s, PDF_E_IMAGE_CORRUPT_FILE);
    if (ok && img->bpc != 8)
    {
        s->errparm = pdc_errprintf(pdc, "%d", img->bpc);
        ok = fail(s, PDF_E_IMAGE_BAD_NUMBER_BITS);
    }
    if (!ok)
    {
        if (s->errnum == PDF_E_IMAGE_CORRUPT_FILE)
            pdc_set_errmsg(pdc, s->errnum, "JPEG", fname, nullptr, nullptr);
        else
            pdc_set_errmsg(pdc, s->errnum, s->errparm, fname, nullptr, nullptr);
        return -1;
    }
    pdc_logg_cond(pdc, 5, trc_image, "\tEnd of image\n");
    if (s->jfif_x != 0 && s->jfif_y != 0)
    {
        img->dpi_x = s->jfif_x;
        img->dpi_y = s->jfif_y;
    }
    else if (s->exif.resx > 0 && s->exif.resy > 0 &&
             !pdf_check_image_resolution(p, s->exif.resx, s->exif.resy))
    {
        img->dpi_x = s->exif.resx;
        img->dpi_y = s->exif.resy;
    }
    if ((s->ps_len > 0 || img->clippingpathname != nullptr) &&
        !pdf_parse_photoshop_resources(p, img, s->ps, s->ps_len,
                                       img->honorclippingpath ? img->clippingpathname : ""))
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_FIND_CLIPPING, img->clippingpathname, fname,
                       nullptr, nullptr);
        return -1;
    }
    if (s->xmp_len > 0)
    {
        pdc_logg_cond(pdc, 1, trc_image, "\t\tXMP metadata of length %zu found\n", s->xmp_len);
        pdc_option_result *mr = pdf_parse_metadata_optlist(p, nullptr, img->metadata_opts);
        img->xmp = pdf_update_metadata_option(p, nullptr, reinterpret_cast<const char *>(s->xmp),
                                              s->xmp_len, mr, pdc_false, PDC_XMP_IMAGE);
        img = pdf_image_at(p, handle);
        if (img->xmp == nullptr)
            return -1;
    }
    if (!set_colorspace(s))
        return -1;
    if (img->imagemask)
    {
        if (img->components != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_NOT_SUITABLE_MASK_MORE, fname, nullptr, nullptr,
                           nullptr);
            return -1;
        }
        if (p->compatibility <= 130)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_MORE_1_BIT, fname, nullptr, nullptr, nullptr);
            return -1;
        }
        // an 8-bit mask is a soft mask
        img->imagemask = 0;
    }
    if (img->components == 4 && s->adobe_seen)
    {
        // Adobe CMYK data are stored inverted
        img->invert = !img->invert;
        pdc_logg_cond(pdc, 5, trc_image, "\tinverting color components of 4-component JPEG\n");
    }
    // readers of some PDF versions fail on a first scan without every component and on
    // CMYK data as some writers store them: these are always rewritten
    if (s->multiscan && img->passthrough != 0)
    {
        img->passthrough = 0;
        pdc_logg_cond(pdc, 5, trc_image, "\ttranscoding because of multiscan\n");
    }
    if (img->components == 4 && img->passthrough != 0)
    {
        img->passthrough = 0;
        pdc_logg_cond(pdc, 5, trc_image, "\ttranscoding image because of 4 components\n");
    }
    bool transcode = img->passthrough == 0;
    size_t coef = coefficient_bytes(s);
    if (transcode && coef > coefficient_limit(s->size))
    {
        // libjpeg holds every coefficient of the image: one too large for that memory, or
        // for its file, passes through as it stands, with the same Decode array
        transcode = false;
        pdc_logg_cond(pdc, 5, trc_image,
                      "\ttranscoding needs %zu bytes of coefficients; passed through\n", coef);
    }
    if (img->infomode)
        return handle;
    if (transcode)
    {
        pdc_logg_cond(pdc, 5, trc_image, "\tcalling libjpeg for transcoding\n");
        if (!pdf_transcode_JPEG(p, img, s->soi, &img->src))
            return -1;
        img = pdf_image_at(p, handle);
    }
    else
    {
        pdf_init_data_source(&img->src, segments_init, segments_fill, segments_terminate, nullptr,
                             0, img, 0);
    }
    int result = pdf_write_loaded_image(p, handle);
    pdf_cleanup_jpeg(p, pdf_image_at(p, handle));
    return result;
}
