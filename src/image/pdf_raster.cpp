// Helpers of the GIF, BMP, JPEG 2000 and JBIG2 loaders: the byte cursor, decoded samples
// handed to the writer, colour-table spaces and the two errors every loader records.
#include "image/pdf_raster.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"

// A read is all or nothing: asking for 4 bytes with 3 left gives four zeros, not three bytes and a
// zero. Moving to the end makes later reads of one byte or more fail too, so a loader can read a
// whole header and test `bad` once.
void pdf_bytes_get(pdf_bytes *b, pdc_byte *dst, size_t n)
{
    if (!pdf_bytes_left(b, n))
    {
        b->bad = 1;
        memset(dst, 0, n);
        b->pos = b->size;
        return;
    }
    memcpy(dst, b->data + b->pos, n);
    b->pos += n;
}

void pdf_bytes_skip(pdf_bytes *b, size_t n)
{
    // Skipping exactly the bytes that remain is allowed and leaves `bad` alone.
    if (!pdf_bytes_left(b, n))
    {
        b->bad = 1;
        b->pos = b->size;
        return;
    }
    b->pos += n;
}

bool pdf_image_file_starts(pdc_file *fp, const void *sig, size_t n)
{
    pdc_byte buf[16];
    if (n > sizeof buf)
        return false;
    pdc_fseek(fp, 0, 0);
    // A file shorter than n bytes fails the count, so the unfilled part of buf is not compared.
    bool is = pdc_fread(buf, 1, n, fp) == n && memcmp(buf, sig, n) == 0;
    pdc_fseek(fp, 0, 0);
    return is;
}

void pdf_bytes_of_image(PDF *, pdf_image *img, pdf_bytes *b)
{
    size_t len = 0;
    pdc_fseek(img->fp, 0, 0);
    b->data = pdc_freadall(img->fp, &len);
    b->size = len;
    b->pos = 0;
    b->bad = 0;
}

namespace
{
struct sample_source
{
    const pdc_byte *data;
    size_t len;
    size_t at;
};

// Hands out the samples in windows of at most 1 MiB without copying them: 2.5 MiB goes out as 1, 1
// and 0.5 MiB, then 0 tells the writer that the data has ended.
int sample_fill(pdc_output *, pdf_data_source *src)
{
    sample_source *m = static_cast<sample_source *>(src->private_data);
    if (m->at >= m->len)
        return 0;
    size_t n = m->len - m->at;
    if (n > 1 << 20)
        n = 1 << 20;
    src->next_byte = const_cast<pdc_byte *>(m->data + m->at);
    src->bytes_available = n;
    m->at += n;
    return 1;
}
} // namespace

void pdf_put_image_samples(PDF *p, int handle, const pdc_byte *data, size_t len)
{
    // The zeroed allocation starts `at` at 0, the first sample.
    sample_source *m = static_cast<sample_source *>(
        pdc_calloc_tmp(p->pdc, sizeof(sample_source), "pdf_put_image_samples", nullptr, nullptr));
    m->data = data;
    m->len = len;
    pdf_image *img = pdf_image_at(p, handle);
    // The record's source points at m, which is freed below, so it must not be read after
    // pdf_put_image returns.
    pdf_init_data_source(&img->src, nullptr, sample_fill, nullptr, nullptr, 0, m, 0);
    pdf_put_image(p, handle, 1);
    pdc_free_tmp(p->pdc, m);
}

int pdf_palette_colorspace(PDF *p, pdf_image *img, const pdc_byte *table, int n)
{
    int base = 1;
    if (img->colorspace != -1)
    {
        const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
        // The indices serve directly as tints here, so the colour table is not used.
        if (cs->type == pdf_cs_separation)
            return 1;
        if (cs->type == pdf_cs_iccbased)
        {
            // The table holds three bytes per entry, which only a three-component base can
            // interpret.
            if (pdf_color_components(p, img->colorspace) != 3)
            {
                pdc_set_errmsg(p->pdc, PDF_E_IMAGE_ICC_PROFILE_FILE,
                               pdf_get_image_filename(p, img), nullptr, nullptr, nullptr);
                return 0;
            }
            base = img->colorspace;
        }
    }
    pdf_colorspace cs = {};
    cs.type = pdf_cs_indexed;
    cs.u.indexed.base = base;
    cs.u.indexed.palette = const_cast<pdc_byte *>(table);
    cs.u.indexed.palette_size = n;
    cs.u.indexed.palette_id = -1;
    cs.obj_id = -1;
    // This replaces the image's own space; a profile stays reachable as the base of the new one.
    img->colorspace = pdf_add_colorspace(p, &cs, 0);
    return 1;
}

int pdf_image_corrupt(PDF *p, const pdf_image *img)
{
    pdc_set_errmsg(p->pdc, PDF_E_IMAGE_CORRUPT_FILE, pdf_image_upper_names[img->type],
                   pdf_get_image_filename(p, img), nullptr, nullptr);
    return -1;
}

int pdf_image_too_large(PDF *p, const pdf_image *img, unsigned long long w, unsigned long long h)
{
    pdc_core *pdc = p->pdc;
    pdc_set_errmsg(pdc, PDF_E_IMAGE_TOO_LARGE, pdf_image_upper_names[img->type],
                   pdf_get_image_filename(p, img), pdc_errprintf(pdc, "%llu", w),
                   pdc_errprintf(pdc, "%llu", h));
    return -1;
}
