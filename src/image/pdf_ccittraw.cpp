// CCITT fax data and raw samples: two formats without a header, described entirely by the
// load options. CCITT data pass through under their own filter, raw samples are compressed
// like any other decoded image data.
#include "image/pdf_image_priv.h"

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"

// Bytes delivered per fill: the file is streamed, never held whole.
#define CCITT_RAW_CHUNK 65536

// Streams header-less CCITT and raw image files into the PDF in chunks, after checking them
// against the load options. The two process functions at the end set the compression and bit
// order, then share one routine that checks file size and colour space and hands the image to the
// writer. For directly referenced data that routine registers the init, fill and terminate
// callbacks, which find the image through private_data and share its open file and its corrupt
// flag.
static PDF *pdf_of(pdc_output *out)
{
    return static_cast<PDF *>(pdc_get_output_opaque(out));
}

void pdf_image_file_source_init(pdc_output *out, pdf_data_source *src)
{
    PDF *p = pdf_of(out);
    src->buffer_start = static_cast<pdc_byte *>(
        pdc_malloc_tmp(p->pdc, CCITT_RAW_CHUNK, "pdf_data_source_CCITT_init", nullptr, nullptr));
    src->buffer_length = CCITT_RAW_CHUNK;
    src->bytes_available = 0;
    src->delivered = 0;
    pdf_image *img = static_cast<pdf_image *>(src->private_data);
    // Reading starts at the first byte, wherever earlier use of the file left the position.
    pdc_fseek(img->fp, 0, 0);
}

int pdf_image_file_source_fill(pdc_output *, pdf_data_source *src)
{
    pdf_image *img = static_cast<pdf_image *>(src->private_data);
    // With a total of 150000 bytes, successive fills deliver 65536, 65536 and 18928 bytes; the
    // next finds nothing left and returns 0.
    pdc_off_t left = src->total - src->delivered;
    if (left <= 0 || img->corrupt)
        return 0;
    size_t want = left < CCITT_RAW_CHUNK ? static_cast<size_t>(left) : CCITT_RAW_CHUNK;
    size_t got = pdc_fread(src->buffer_start, 1, want, img->fp);
    // A short read marks the image corrupt, but the bytes that did arrive are still delivered; the
    // following call then stops on the flag.
    if (got < want)
        img->corrupt = 1;
    if (got == 0)
        return 0;
    // The reversal happens in place, so it must run once per chunk, before the buffer is handed
    // out.
    if (img->type == pdf_img_ccitt && img->fmt.ccitt.bitreverse)
        pdf_reverse_bit_order(src->buffer_start, got);
    src->next_byte = src->buffer_start;
    src->bytes_available = got;
    src->delivered += static_cast<pdc_off_t>(got);
    return 1;
}

void pdf_image_file_source_terminate(pdc_output *out, pdf_data_source *src)
{
    pdc_free_tmp(pdf_of(out)->pdc, src->buffer_start);
    src->buffer_start = nullptr;
    src->buffer_length = 0;
}

// Bytes of height rows of width pixels of `components` samples of `bpc` bits, each row
// padded to whole bytes; false when the product does not fit 64 bits.
static bool raw_size(const pdf_image *img, unsigned long long *size)
{
    unsigned long long bits = 0, rowbytes = 0;
    if (__builtin_mul_overflow(static_cast<unsigned long long>(img->width_opt),
                               static_cast<unsigned long long>(img->components * img->bpc), &bits))
        return false;
    // Rounds up without adding 7 first, which could wrap near the 64-bit limit. Ten pixels of 3
    // components at 1 bit make 30 bits, so 4 bytes a row.
    rowbytes = bits / 8 + (bits % 8 != 0);
    return !__builtin_mul_overflow(rowbytes, static_cast<unsigned long long>(img->height_opt), size);
}

static int process_ccitt_raw(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    const char *fname = pdf_get_image_filename(p, img);
    if (img->fp != nullptr)
    {
        pdc_off_t size = pdc_file_size(img->fp);
        img->fmt.ccitt.size = size;
        unsigned long long need = 0;
        // Only uncompressed samples have a length that follows from the options, and it must match
        // exactly: a longer file is refused like a shorter one. CCITT data skip this test.
        if (img->compression == pdf_comp_none &&
            (!raw_size(img, &need) || size < 0 || static_cast<unsigned long long>(size) != need))
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_SIZE_BYTES_RAW,
                           pdc_errprintf(pdc, "%lld", static_cast<long long>(size)), fname, nullptr,
                           nullptr);
            return -1;
        }
    }
    if (img->colorspace != -1)
    {
        const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
        // A separation space has a single colorant, so it can only colour one-component samples.
        if (cs->type == pdf_cs_separation && img->components != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_CANNOT_COLORIZE_MORE, fname, nullptr, nullptr, nullptr);
            return -1;
        }
        if (cs->type == pdf_cs_iccbased && pdf_color_components(p, img->colorspace) != img->components)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, fname, nullptr, nullptr, nullptr);
            return -1;
        }
    }
    // Info mode ends here, after the checks but before anything is written.
    if (img->infomode)
        return handle;
    if (img->reftype == pdf_ref_direct)
    {
        pdf_init_data_source(&img->src, pdf_image_file_source_init, pdf_image_file_source_fill,
                             pdf_image_file_source_terminate, nullptr, 0, img, 0);
        // The fill callback counts down from this total, so it must be set before the image is
        // written.
        img->src.total = img->fmt.ccitt.size;
    }
    return pdf_write_loaded_image(p, handle);
}

int pdf_process_CCITT_data(PDF *p, int handle)
{
    pdf_image *img = pdf_image_at(p, handle);
    img->compression = pdf_comp_ccitt;
    img->use_raw = 1;
    img->fmt.ccitt.bitreverse = img->bitreverse;
    return process_ccitt_raw(p, handle);
}

int pdf_process_RAW_data(PDF *p, int handle)
{
    pdf_image *img = pdf_image_at(p, handle);
    img->compression = pdf_comp_none;
    img->fmt.ccitt.bitreverse = 0;
    return process_ccitt_raw(p, handle);
}
