// PNG images: libpng decodes, we choose its transforms, map the colour model to a PDF colour
// space, turn tRNS into a colour key or a soft mask, split an alpha channel into a soft-mask
// image written first, and take resolution, ICC profile and sRGB intent from the file.
//
// libpng reports errors by longjmp to its own jump buffer. The two functions that call into
// it (png_phase_info, png_phase_read) hold no C++ objects and open no try level of ours; its
// callbacks never raise. Every error is recorded in the job and raised after libpng returns.
#include "image/pdf_png.h"
#include "image/pdf_raster.h"

#include <libdeflate.h>
#include <png.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"

// Bounds that keep a tiny file from asking for huge memory: libpng's own allocations, one
// chunk (the decoded raster has the bound of every loader, PDF_RASTER_MAX).
#define PNG_LIBPNG_BUDGET ((size_t) 64 * 1024 * 1024)
#define PNG_CHUNK_MAX ((png_alloc_size_t) 16 * 1024 * 1024)
#define PNG_DIM_MAX 1000000u

namespace
{

// What one load hands between our frames and libpng's; temporary memory.
struct png_job
{
    pdc_file *fp;
    png_structp png;
    png_infop info;
    size_t spent;      // bytes libpng holds
    int failed;        // libpng stopped with an error (or a short read)
    int nomem;         // it stopped because the budget ran out
    char msg[128];     // libpng's message, for the log
    // filled by png_phase_info
    png_uint_32 width, height;
    int bitdepth, colortype, interlace;
    int strip16;
    int ignoremask;
    int has_bkgd;
    png_color_16 bkgd;
    size_t rowbytes;
    int channels;      // after the transforms
    png_bytep trns_alpha;
    int trns_count;
    png_color_16 trns_color;
    int has_trns;
    png_colorp palette;
    int palette_count;
    png_bytep icc;
    png_uint_32 icc_len;
    int srgb_intent;   // -1 none
    png_uint_32 ppm_x, ppm_y;
    double aspect;
    // the passing routes' helpers (malloc'ed by libdeflate)
    libdeflate_decompressor *inflater;
    libdeflate_compressor *deflater;
};

// The allocator libpng uses: plain memory within a budget; never raises, returns null when
// the budget is spent so that libpng stops with an error.
png_voidp png_job_malloc(png_structp png, png_alloc_size_t size)
{
    png_job *job = static_cast<png_job *>(png_get_mem_ptr(png));
    if (size > PNG_LIBPNG_BUDGET - job->spent)
    {
        job->nomem = 1;
        return nullptr;
    }
    size_t *block = static_cast<size_t *>(malloc(size + sizeof(size_t) * 2));
    if (block == nullptr)
    {
        job->nomem = 1;
        return nullptr;
    }
    block[0] = size;
    job->spent += size;
    return block + 2;
}

void png_job_free(png_structp png, png_voidp ptr)
{
    if (ptr == nullptr)
        return;
    png_job *job = static_cast<png_job *>(png_get_mem_ptr(png));
    size_t *block = static_cast<size_t *>(ptr) - 2;
    job->spent -= block[0];
    free(block);
}

void png_job_error(png_structp png, png_const_charp msg)
{
    png_job *job = static_cast<png_job *>(png_get_error_ptr(png));
    job->failed = 1;
    snprintf(job->msg, sizeof job->msg, "%s", msg != nullptr ? msg : "");
    png_longjmp(png, 1);
}

void png_job_warning(png_structp, png_const_charp)
{
}

void png_job_read(png_structp png, png_bytep data, size_t length)
{
    png_job *job = static_cast<png_job *>(png_get_io_ptr(png));
    if (pdc_fread(data, 1, length, job->fp) != length)
        png_error(png, "file ends early");
}

// libpng's structures and the header with the transforms set; 0 when libpng failed.
int png_phase_info(png_job *job, int compatibility)
{
    job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, png_job_error, png_job_warning,
                                        job, png_job_malloc, png_job_free);
    if (job->png == nullptr)
        return 0;
    job->info = png_create_info_struct(job->png);
    if (job->info == nullptr)
        return 0;
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    png_set_user_limits(job->png, PNG_DIM_MAX, PNG_DIM_MAX);
    png_set_chunk_malloc_max(job->png, PNG_CHUNK_MAX);
    png_set_chunk_cache_max(job->png, 1000);
    png_set_read_fn(job->png, job, png_job_read);
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->bitdepth, &job->colortype,
                 &job->interlace, nullptr, nullptr);
    if (job->bitdepth == 16 && compatibility < 150)
    {
        png_set_strip_16(job->png);
        job->strip16 = 1;
    }
    if (job->ignoremask && (job->colortype & PNG_COLOR_MASK_ALPHA))
    {
        png_color_16p bk = nullptr;
        if (png_get_bKGD(job->png, job->info, &bk) && bk != nullptr)
        {
            job->has_bkgd = 1;
            job->bkgd = *bk;
            png_set_background(job->png, bk, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        }
        else
        {
            // the background is given in the file's sample depth
            png_uint_16 max = job->bitdepth == 16 ? 65535 : 255;
            png_color_16 white = {0, max, max, max, max};
            png_set_background(job->png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
    }
    png_set_interlace_handling(job->png);
    png_bytep ta = nullptr;
    int tn = 0;
    png_color_16p tc = nullptr;
    if (png_get_valid(job->png, job->info, PNG_INFO_tRNS) &&
        png_get_tRNS(job->png, job->info, &ta, &tn, &tc))
    {
        job->has_trns = 1;
        job->trns_alpha = ta;
        job->trns_count = tn;
        if (tc != nullptr)
            job->trns_color = *tc;
    }
    png_colorp pal = nullptr;
    int pn = 0;
    if (png_get_PLTE(job->png, job->info, &pal, &pn))
    {
        job->palette = pal;
        job->palette_count = pn;
    }
    png_charp name = nullptr;
    int comp = 0;
    png_bytep prof = nullptr;
    png_uint_32 plen = 0;
    if (png_get_valid(job->png, job->info, PNG_INFO_iCCP) &&
        png_get_iCCP(job->png, job->info, &name, &comp, &prof, &plen))
    {
        job->icc = prof;
        job->icc_len = plen;
    }
    int intent = -1;
    job->srgb_intent = -1;
    if (png_get_valid(job->png, job->info, PNG_INFO_sRGB) &&
        png_get_sRGB(job->png, job->info, &intent))
        job->srgb_intent = intent;
    job->ppm_x = png_get_x_pixels_per_meter(job->png, job->info);
    job->ppm_y = png_get_y_pixels_per_meter(job->png, job->info);
    job->aspect = png_get_pixel_aspect_ratio(job->png, job->info);
    png_read_update_info(job->png, job->info);
    job->rowbytes = png_get_rowbytes(job->png, job->info);
    job->channels = png_get_channels(job->png, job->info);
    return 1;
}

// Decodes the whole image into the rows; 0 when libpng failed.
int png_phase_read(png_job *job, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    png_read_image(job->png, rows);
    return 1;
}

void png_job_cleanup(void *, void *mem)
{
    png_job *job = static_cast<png_job *>(mem);
    if (job->png != nullptr)
        png_destroy_read_struct(&job->png, job->info != nullptr ? &job->info : nullptr, nullptr);
    job->png = nullptr;
    job->info = nullptr;
    if (job->inflater != nullptr)
        libdeflate_free_decompressor(job->inflater);
    if (job->deflater != nullptr)
        libdeflate_free_compressor(job->deflater);
    job->inflater = nullptr;
    job->deflater = nullptr;
}

} // namespace

int pdf_softmask_refusal(PDF *p)
{
    if (p->pdfa == 1 || p->pdfa == 2)
        return PDF_E_PDFA_SOFT_MASK_IMAGE;
    if (p->pdfx >= 1 && p->pdfx <= 3)
        return PDF_E_PDFX_SOFT_MASK_IMAGE;
    if (p->pdfvt != 0 && !pdf_get_usestransparency(p))
        return PDF_E_PDFVT_SOFT_MASK_IMAGE;
    if (p->compatibility < 140)
        return PDF_E_IMAGE_MORE_1_BIT;
    return 0;
}

int pdf_new_mask_image(PDF *p, int handle, int bpc)
{
    int mh = pdf_new_image(p);
    pdf_image *img = pdf_image_at(p, handle);
    pdf_image *m = pdf_image_at(p, mh);
    m->type = pdf_img_raw;
    m->width = img->width;
    m->height = img->height;
    m->width_opt = img->width_opt;
    m->height_opt = img->height_opt;
    m->orientation = img->orientation;
    m->bpc = bpc;
    m->components = 1;
    m->colorspace = 0;
    m->ignoremask = 1;
    m->infomode = img->infomode;
    const char *fn = img->filename != nullptr ? img->filename : "";
    size_t n = strlen(fn);
    m->filename = static_cast<char *>(pdc_malloc(p->pdc, n + 6, "pdf_new_mask_image"));
    memcpy(m->filename, fn, n);
    memcpy(m->filename + n, ".mask", 6);
    img = pdf_image_at(p, handle);
    img->mask = mh;
    img->mask_owned = 1;
    img->transparent = 1;
    return mh;
}

int pdf_indexed_colorspace(PDF *p, int base, pdc_byte *table, int n)
{
    pdf_colorspace cs = {};
    cs.type = pdf_cs_indexed;
    cs.u.indexed.base = base;
    cs.u.indexed.palette = table;
    cs.u.indexed.palette_size = n;
    cs.u.indexed.palette_id = -1;
    cs.obj_id = -1;
    return pdf_add_colorspace(p, &cs, 0);
}

namespace
{

// Records 2401 for the picture of the job; -1.
int too_large(PDF *p, const char *fname, const png_job *job)
{
    pdc_set_errmsg(p->pdc, PDF_E_IMAGE_TOO_LARGE, "PNG", fname,
                   pdc_errprintf(p->pdc, "%lu", static_cast<unsigned long>(job->width)),
                   pdc_errprintf(p->pdc, "%lu", static_cast<unsigned long>(job->height)));
    return -1;
}

// Checked product of two sizes; false on overflow.
bool mul(unsigned long long a, unsigned long long b, unsigned long long *r)
{
    return !__builtin_mul_overflow(a, b, r);
}

// Checks the signature and reads the header through libpng, its transforms set. 0, or -1
// with the error recorded; raises 1000 when libpng cannot set up.
int png_open(PDF *p, pdf_image *img, png_job *job, const char *fname)
{
    pdc_core *pdc = p->pdc;
    job->fp = img->fp;
    job->ignoremask = img->ignoremask;
    pdc_byte sig[8];
    pdc_fseek(img->fp, 0, 0);
    if (pdc_fread(sig, 1, 8, img->fp) != 8 || png_sig_cmp(sig, 0, 8) != 0)
    {
        pdc_set_errmsg(pdc, 1054, fname, "PNG", nullptr, nullptr);
        return -1;
    }
    pdc_fseek(img->fp, 0, 0);
    int ok = png_phase_info(job, p->compatibility);
    if (!ok && job->png == nullptr)
    {
        pdc_error(pdc, 1000, "pdf_process_PNG_data", "0", nullptr, nullptr);
        return -1;
    }
    if (!ok)
    {
        pdc_logg_cond(pdc, 5, trc_image, "\tlibpng error: %s\n", job->msg);
        pdc_set_errmsg(pdc, PDF_E_IMAGE_CORRUPT_FILE, "PNG", fname, nullptr, nullptr);
        return -1;
    }
    return 0;
}

// Components and colour space from the colour type (the palette as an Indexed space unless
// the options chose a separation), then what a stencil mask needs. 0, or -1 with the error
// recorded.
int png_colour_model(PDF *p, pdf_image *img, const png_job *job, const char *fname)
{
    pdc_core *pdc = p->pdc;
    if (job->colortype == PNG_COLOR_TYPE_PALETTE)
    {
        if (img->colorspace != -1 &&
            pdf_get_colorspace(p, img->colorspace)->type == pdf_cs_iccbased)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, fname, nullptr, nullptr, nullptr);
            return -1;
        }
        img->components = 1;
        if (img->imagemask)
            img->colorspace = 0;
        else if (img->colorspace == -1 ||
                 pdf_get_colorspace(p, img->colorspace)->type != pdf_cs_separation)
        {
            pdc_byte table[768];
            int n = job->palette_count > 256 ? 256 : job->palette_count;
            if (n < 1)
            {
                pdc_set_errmsg(pdc, PDF_E_IMAGE_CORRUPT_FILE, "PNG", fname, nullptr, nullptr);
                return -1;
            }
            for (int i = 0; i < n; ++i)
            {
                table[3 * i] = job->palette[i].red;
                table[3 * i + 1] = job->palette[i].green;
                table[3 * i + 2] = job->palette[i].blue;
            }
            img->colorspace = pdf_indexed_colorspace(p, 1, table, n);
        }
    }
    else
    {
        img->components = (job->colortype & PNG_COLOR_MASK_COLOR) ? 3 : 1;
        if (img->colorspace == -1)
            img->colorspace = img->components == 3 ? 1 : 0;
    }
    if (img->imagemask)
    {
        if (img->components != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_NOT_SUITABLE_MASK_MORE, fname, nullptr, nullptr,
                           nullptr);
            return -1;
        }
        if (p->compatibility <= 130 && img->bpc != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_MORE_1_BIT, fname, nullptr, nullptr, nullptr);
            return -1;
        }
        if (img->bpc > 1)
            img->imagemask = 0;
        img->colorspace = 0;
    }
    return 0;
}

// Pixels per metre, else the pixel aspect ratio as a negative resolution.
void png_resolution(pdf_image *img, const png_job *job)
{
    if (job->ppm_x != 0 && job->ppm_y != 0)
    {
        img->dpi_x = job->ppm_x * 0.0254;
        img->dpi_y = job->ppm_y * 0.0254;
    }
    else
    {
        img->dpi_y = -job->aspect;
        img->dpi_x = img->dpi_y != 0 ? -1.0 : 0.0;
    }
}

// The tRNS chunk as a colour key; a palette with several translucent entries gets the alpha
// of each index in `alphas` instead, for a soft mask: 1 then, else 0.
int png_transparency(PDF *p, pdf_image *img, const png_job *job, pdc_byte alphas[256])
{
    if (!job->has_trns || img->ignoremask)
        return 0;
    int ct = job->colortype;
    // the key of samples reduced to 8 bits is reduced as well
    int shift = job->strip16 ? 8 : 0;
    if (ct == PNG_COLOR_TYPE_GRAY)
    {
        img->colorkey = 1;
        img->colorkey_values[0] = static_cast<pdc_ushort>(job->trns_color.gray >> shift);
    }
    else if (ct == PNG_COLOR_TYPE_RGB)
    {
        img->colorkey = 1;
        img->colorkey_values[0] = static_cast<pdc_ushort>(job->trns_color.red >> shift);
        img->colorkey_values[1] = static_cast<pdc_ushort>(job->trns_color.green >> shift);
        img->colorkey_values[2] = static_cast<pdc_ushort>(job->trns_color.blue >> shift);
    }
    else if (ct == PNG_COLOR_TYPE_PALETTE && job->trns_alpha != nullptr)
    {
        int t = job->trns_count > 256 ? 256 : job->trns_count;
        int below = 0, last = -1, first128 = -1;
        for (int i = 0; i < t; ++i)
            if (job->trns_alpha[i] < 255)
            {
                ++below;
                last = i;
                if (first128 == -1 && job->trns_alpha[i] < 128)
                    first128 = i;
            }
        if (below == 1)
        {
            img->colorkey = 1;
            img->colorkey_values[0] = static_cast<pdc_ushort>(last);
        }
        else if (below > 1 && p->pdfx >= 1 && p->pdfx <= 3)
        {
            if (first128 != -1)
            {
                img->colorkey = 1;
                img->colorkey_values[0] = static_cast<pdc_ushort>(first128);
            }
        }
        else if (below > 1)
        {
            for (int i = 0; i < 256; ++i)
                alphas[i] = i < t ? job->trns_alpha[i] : 255;
            return 1;
        }
    }
    pdf_update_image_transparency(p, img);
    return 0;
}

// The embedded profile, else the sRGB chunk, as the record's colour space; an Indexed space
// keeps its palette over the profile. 0, or -1 with the error recorded.
int png_profile(PDF *p, int handle, const png_job *job, const char *fname)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    int icc = -1;
    bool cs_icc = img->colorspace != -1 &&
                  pdf_get_colorspace(p, img->colorspace)->type == pdf_cs_iccbased;
    bool indexed = img->colorspace != -1 &&
                   pdf_get_colorspace(p, img->colorspace)->type == pdf_cs_indexed;
    if (!cs_icc && img->honoriccprofile != 0 && job->icc != nullptr && job->icc_len > 0)
    {
        pdc_byte *copy = static_cast<pdc_byte *>(
            pdc_malloc_tmp(pdc, job->icc_len, "pdf_process_PNG_data", nullptr, nullptr));
        memcpy(copy, job->icc, job->icc_len);
        icc = pdf_load_embedded_iccprofile(p, copy, job->icc_len, fname);
        pdc_free_tmp(pdc, copy);
        if (icc == -1)
        {
            if (p->pdfa != 0 || p->pdfx != 0)
                return -1;
            img = pdf_image_at(p, handle);
            img->honoriccprofile = 0;
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        }
    }
    img = pdf_image_at(p, handle);
    if (!cs_icc && icc == -1 && img->honoriccprofile != 0 && job->srgb_intent != -1 &&
        (img->components == 3 || indexed))
    {
        icc = pdf_get_srgb_iccprofile(p);
        static const int intents[] = {4, 2, 3, 1};
        if (img->renderingintent == 0 && job->srgb_intent >= 0 && job->srgb_intent <= 3)
            img->renderingintent = intents[job->srgb_intent];
    }
    if (icc == -1)
        return 0;
    if (!indexed && pdf_get_iccprofile_n(p, icc) != img->components)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, fname, nullptr, nullptr, nullptr);
        return -1;
    }
    int slot = pdf_add_iccbasedcolor(p, icc, img->components == 3 || indexed ? 1 : 0);
    img = pdf_image_at(p, handle);
    if (indexed)
    {
        const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
        pdc_byte table[768];
        int n = cs->u.indexed.palette_size;
        memcpy(table, cs->u.indexed.palette, static_cast<size_t>(3 * n));
        img->colorspace = pdf_indexed_colorspace(p, slot, table, n);
    }
    else
        img->colorspace = slot;
    return 0;
}

// Bits of the soft mask made from the alpha channel: 16-bit alpha keeps its high bytes
// only with downsamplemask.
int png_alpha_bpc(const pdf_image *img)
{
    return img->bpc == 16 && img->downsamplemask ? 8 : img->bpc;
}

// Splits the alpha channel off the decoded rows in place, colour samples to the front of
// their row, and writes it as the soft mask; the bytes of a colour row.
size_t png_write_alpha_mask(PDF *p, int handle, png_bytepp rows, pdc_byte *pixels, size_t w,
                            size_t h)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    size_t bytes = static_cast<size_t>(img->bpc / 8); // 1 or 2
    size_t mbytes = static_cast<size_t>(png_alpha_bpc(img) / 8);
    size_t ncolor = static_cast<size_t>(img->components);
    size_t maskrow = w * mbytes;
    size_t colorbytes = w * ncolor * bytes;
    pdc_byte *mask = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, maskrow * h > 0 ? maskrow * h : 1, "pdf_proc_PNG_alpha", nullptr, nullptr));
    for (size_t r = 0; r < h; ++r)
    {
        const pdc_byte *src = rows[r];
        pdc_byte *dst = pixels + r * colorbytes;
        pdc_byte *ma = mask + r * maskrow;
        if (bytes == 1 && ncolor == 3)
        {
            // the usual picture, without a call a sample
            for (size_t x = 0; x < w; ++x, src += 4, dst += 3)
            {
                pdc_byte cr = src[0], cg = src[1], cb = src[2], ca = src[3];
                dst[0] = cr;
                dst[1] = cg;
                dst[2] = cb;
                ma[x] = ca;
            }
            continue;
        }
        for (size_t x = 0; x < w; ++x)
        {
            const pdc_byte *px = src + x * (ncolor + 1) * bytes;
            pdc_byte tmp[8];
            memcpy(tmp, px, (ncolor + 1) * bytes);
            memcpy(dst + x * ncolor * bytes, tmp, ncolor * bytes);
            // samples are big-endian: the high byte comes first
            memcpy(ma + x * mbytes, tmp + ncolor * bytes, mbytes);
        }
    }
    int mh = pdf_new_mask_image(p, handle, png_alpha_bpc(img));
    pdf_put_image_samples(p, mh, mask, maskrow * h);
    pdc_free_tmp(pdc, mask);
    return colorbytes;
}

// Writes the alpha of each palette index of the decoded rows as an 8-bit soft mask, which
// takes the place of a colour key.
void png_write_palette_mask(PDF *p, int handle, png_bytepp rows, const pdc_byte *alphas,
                            size_t w, size_t h)
{
    pdc_core *pdc = p->pdc;
    int b = pdf_image_at(p, handle)->bpc;
    pdc_byte *mask = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, w * h > 0 ? w * h : 1, "pdf_proc_PNG_trns_plte", nullptr, nullptr));
    int k = 8 / b;
    for (size_t r = 0; r < h; ++r)
        for (size_t x = 0; x < w; ++x)
        {
            int byte = rows[r][x / static_cast<size_t>(k)];
            int shift = 8 - b * (static_cast<int>(x % static_cast<size_t>(k)) + 1);
            mask[r * w + x] = alphas[(byte >> shift) & ((1 << b) - 1)];
        }
    int mh = pdf_new_mask_image(p, handle, 8);
    pdf_put_image_samples(p, mh, mask, w * h);
    pdc_free_tmp(pdc, mask);
    pdf_image_at(p, handle)->colorkey = 0;
}

// Bytes of IDAT data in the file, from a walk over the chunk headers; the file position is
// kept. Does not raise.
unsigned long long png_idat_bytes(pdc_file *fp)
{
    pdc_off_t at = pdc_ftell(fp), size = pdc_file_size(fp), pos = 8;
    unsigned long long total = 0;
    pdc_byte head[8];
    while (size - pos >= 8 && pdc_fseek(fp, pos, 0) == 0 && pdc_fread(head, 1, 8, fp) == 8)
    {
        pdc_off_t len = static_cast<pdc_off_t>(static_cast<unsigned long>(head[0]) << 24 |
                                               head[1] << 16 | head[2] << 8 | head[3]);
        pdc_off_t left = size - pos - 8;
        if (memcmp(head + 4, "IDAT", 4) == 0)
            total += static_cast<unsigned long long>(len < left ? len : left);
        if (memcmp(head + 4, "IEND", 4) == 0 || len > left)
            break;
        pos += 12 + len;
    }
    pdc_fseek(fp, at, 0);
    return total;
}

// Whether the IDAT data can inflate to the file's rows: a Deflate match of 258 bytes costs
// two bits or more. Does not raise.
bool png_data_can_fill(const png_job *job)
{
    static const unsigned long long samples[7] = {1, 0, 3, 1, 2, 0, 4};
    unsigned long long rowbits = static_cast<unsigned long long>(job->width) *
                                 samples[job->colortype & 7] * static_cast<unsigned>(job->bitdepth);
    unsigned long long need = (rowbits + 7) / 8 * job->height;
    return png_idat_bytes(job->fp) * 1032 >= need;
}

// Decodes the picture (raster bytes) and writes it, its soft mask first. The handle, or -1
// with the error recorded; raises 1000 when libpng runs out of memory.
int png_decode_and_write(PDF *p, int handle, png_job *job, unsigned long long raster,
                         bool alpha, int palette_mask, const pdc_byte *alphas, const char *fname)
{
    pdc_core *pdc = p->pdc;
    size_t h = job->height, w = job->width;
    pdc_byte *pixels = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, raster > 0 ? raster : 1, "pdf_process_PNG_data", nullptr, nullptr));
    png_bytepp rows = static_cast<png_bytepp>(
        pdc_malloc_tmp(pdc, sizeof(png_bytep) * h, "pdf_process_PNG_data", nullptr, nullptr));
    for (size_t r = 0; r < h; ++r)
        rows[r] = pixels + r * job->rowbytes;
    if (!png_phase_read(job, rows))
    {
        pdc_logg_cond(pdc, 5, trc_image, "\tlibpng error: %s\n", job->msg);
        if (job->nomem)
        {
            pdc_error(pdc, 1000, "libpng", "0", nullptr, nullptr);
            return -1;
        }
        pdc_set_errmsg(pdc, PDF_E_IMAGE_CORRUPT_FILE, "PNG", fname, nullptr, nullptr);
        return -1;
    }
    size_t colorbytes = job->rowbytes;
    if (alpha)
        colorbytes = png_write_alpha_mask(p, handle, rows, pixels, w, h);
    else if (palette_mask)
        png_write_palette_mask(p, handle, rows, alphas, w, h);
    pdf_put_image_samples(p, handle, pixels, colorbytes * h);
    pdc_free_tmp(pdc, rows);
    pdc_free_tmp(pdc, pixels);
    return handle;
}


// How the picture reaches the PDF: decoded by libpng and compressed again; its data passed
// through as they are (the PNG row filters are a Flate predictor); or, for an alpha channel,
// inflated once and split into colour and alpha rows that keep their filters.
enum png_route
{
    route_decode,
    route_pass,
    route_split
};

png_route png_choose_route(PDF *p, const pdf_image *img, const png_job *job, bool alpha,
                           int palette_mask)
{
    // interlaced rows, reduced samples and palette masks need the decoded pixels; inline and
    // external images keep the plain way
    if (img->passthrough != 1 || img->infomode || job->interlace != PNG_INTERLACE_NONE ||
        job->strip16 || palette_mask || img->imagemask || img->doinline ||
        img->reftype != pdf_ref_direct)
        return route_decode;
    if (!(job->colortype & PNG_COLOR_MASK_ALPHA))
        return route_pass;
    // an ignored alpha channel is composed over the background; a 16-bit mask reduced to 8
    // bits and an uncompressed document need the samples
    if (!alpha || png_alpha_bpc(img) != img->bpc || pdc_get_compresslevel(p->out) == 0)
        return route_decode;
    return route_split;
}

// The IDAT chunks of the file: their data in order.
struct png_idat
{
    const pdc_byte **data;
    size_t *len;
    size_t count;
    size_t total;
    size_t next; // chunk the data source hands out next
};

unsigned long png_be32(const pdc_byte *b)
{
    return static_cast<unsigned long>(b[0]) << 24 | static_cast<unsigned long>(b[1]) << 16 |
           static_cast<unsigned long>(b[2]) << 8 | b[3];
}

// Finds the IDAT chunks of the whole file and checks what libpng would check of them before
// anyone inflates them: one run of chunks whose checksums hold, beginning with a zlib header
// of a Deflate stream without a preset dictionary. False where the file is not so: libpng's
// decoding then reports what it finds.
bool png_find_idat(pdc_core *pdc, const pdc_byte *file, size_t size, png_idat *idat)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        size_t pos = 8, k = 0;
        int state = 0; // before the data, in them, after them
        for (;;)
        {
            if (size - pos < 12)
                return false;
            unsigned long len = png_be32(file + pos);
            const pdc_byte *type = file + pos + 4;
            if (len > 0x7fffffffUL || len > size - pos - 12)
                return false;
            if (memcmp(type, "IDAT", 4) == 0)
            {
                if (state == 2)
                    return false;
                state = 1;
                if (pass == 0 && libdeflate_crc32(0, type, len + 4) != png_be32(type + 4 + len))
                    return false;
                if (pass == 1)
                {
                    idat->data[k] = type + 4;
                    idat->len[k] = len;
                    idat->total += len;
                }
                ++k;
            }
            else
            {
                if (state == 1)
                    state = 2;
                if (memcmp(type, "IEND", 4) == 0)
                    break;
            }
            pos += 12 + len;
        }
        if (k == 0)
            return false;
        if (pass == 0)
        {
            idat->data = static_cast<const pdc_byte **>(pdc_malloc_tmp(
                pdc, k * sizeof(pdc_byte *), "pdf_process_PNG_data", nullptr, nullptr));
            idat->len = static_cast<size_t *>(
                pdc_malloc_tmp(pdc, k * sizeof(size_t), "pdf_process_PNG_data", nullptr, nullptr));
            idat->count = k;
            idat->total = 0;
            idat->next = 0;
        }
    }
    // the zlib header: Deflate, a window PDF readers take, no dictionary, its check
    if (idat->total < 2)
        return false;
    pdc_byte h[2];
    size_t at = 0;
    for (size_t c = 0; c < idat->count && at < 2; ++c)
        for (size_t i = 0; i < idat->len[c] && at < 2; ++i)
            h[at++] = idat->data[c][i];
    return (h[0] & 0x0f) == 8 && (h[0] >> 4) <= 7 && !(h[1] & 0x20) && (h[0] * 256 + h[1]) % 31 == 0;
}

int png_idat_fill(pdc_output *, pdf_data_source *src)
{
    png_idat *d = static_cast<png_idat *>(src->private_data);
    while (d->next < d->count && d->len[d->next] == 0)
        ++d->next;
    if (d->next >= d->count)
        return 0;
    src->next_byte = const_cast<pdc_byte *>(d->data[d->next]);
    src->bytes_available = d->len[d->next];
    ++d->next;
    return 1;
}

// The record's data are a Flate stream whose rows carry their PNG filter bytes.
void png_mark_filtered(pdf_image *img)
{
    img->use_raw = 1;
    img->compression = pdf_comp_flate;
    img->predictor = 15;
}

// The libdeflate level of the split rows at a document's compression level: up to the
// default the fastest, which takes about half the instructions of the next level on large
// pictures for some percent more bytes (bench/README); above it what the document asks.
int png_split_level(int level)
{
    return level <= 6 ? 1 : level;
}

// Compresses `len` bytes into temporary memory; its length in `out_len`. Raises 1000.
pdc_byte *png_deflate(PDF *p, png_job *job, const pdc_byte *data, size_t len, size_t *out_len)
{
    pdc_core *pdc = p->pdc;
    if (job->deflater == nullptr)
    {
        // libdeflate's allocator hook is process-wide: its state comes from malloc
        job->deflater = libdeflate_alloc_compressor(png_split_level(pdc_get_compresslevel(p->out)));
        if (job->deflater == nullptr)
        {
            pdc_error(pdc, 1000, "libdeflate_alloc_compressor", "a compressor's", nullptr, nullptr);
            return nullptr;
        }
    }
    size_t bound = libdeflate_zlib_compress_bound(job->deflater, len);
    pdc_byte *out = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, bound, "pdf_process_PNG_data", nullptr, nullptr));
    *out_len = libdeflate_zlib_compress(job->deflater, data, len, out, bound);
    return out;
}

// The data inflated once into temporary memory: null where they do not fill the rows of
// `rowbytes` exactly or a row names an unknown filter (libpng's decoding then reports what
// it finds). Raises 1000.
pdc_byte *png_inflate_rows(PDF *p, png_job *job, const png_idat *idat, size_t rowbytes)
{
    pdc_core *pdc = p->pdc;
    const char *fn = "pdf_process_PNG_data";
    size_t h = job->height, need = (1 + rowbytes) * h;
    const pdc_byte *in = idat->data[0];
    if (idat->count > 1)
    {
        pdc_byte *all = static_cast<pdc_byte *>(pdc_malloc_tmp(pdc, idat->total, fn, nullptr, nullptr));
        size_t at = 0;
        for (size_t c = 0; c < idat->count; ++c)
        {
            memcpy(all + at, idat->data[c], idat->len[c]);
            at += idat->len[c];
        }
        in = all;
    }
    if (job->inflater == nullptr)
    {
        // libdeflate's allocator hook is process-wide: its state comes from malloc
        job->inflater = libdeflate_alloc_decompressor();
        if (job->inflater == nullptr)
        {
            pdc_error(pdc, 1000, "libdeflate_alloc_decompressor", "a decompressor's", nullptr, nullptr);
            return nullptr;
        }
    }
    pdc_byte *raw = static_cast<pdc_byte *>(pdc_malloc_tmp(pdc, need, fn, nullptr, nullptr));
    size_t got = 0;
    bool ok = libdeflate_zlib_decompress(job->inflater, in, idat->total, raw, need, &got) ==
                  LIBDEFLATE_SUCCESS &&
              got == need;
    for (size_t r = 0; ok && r < h; ++r)
        ok = raw[r * (1 + rowbytes)] <= 4;
    if (in != idat->data[0])
        pdc_free_tmp(pdc, const_cast<pdc_byte *>(in));
    if (!ok)
    {
        pdc_free_tmp(pdc, raw);
        return nullptr;
    }
    return raw;
}

// Moves the alpha samples of every inflated row into rows of their own (each keeps the
// row's filter byte: a PNG filter predicts every sample from the same channel) and writes
// both as filtered Flate streams, the soft mask first. Raises 1000.
void png_split_alpha(PDF *p, int handle, png_job *job, pdc_byte *raw)
{
    pdc_core *pdc = p->pdc;
    const char *fn = "pdf_process_PNG_data";
    pdf_image *img = pdf_image_at(p, handle);
    size_t w = job->width, h = job->height;
    size_t bytes = static_cast<size_t>(job->bitdepth / 8);
    size_t ncolor = static_cast<size_t>(img->components);
    size_t rowin = 1 + w * (ncolor + 1) * bytes, crow = 1 + w * ncolor * bytes, arow = 1 + w * bytes;
    pdc_byte *alpha = static_cast<pdc_byte *>(pdc_malloc_tmp(pdc, arow * h, fn, nullptr, nullptr));
    for (size_t r = 0; r < h; ++r)
    {
        // the colour rows move to the front of the buffer: every byte goes to or below its
        // place, after its pixel's alpha was taken
        const pdc_byte *s = raw + r * rowin;
        pdc_byte *d = raw + r * crow, *a = alpha + r * arow;
        *d++ = *s++;
        *a++ = s[-1];
        if (bytes == 1 && ncolor == 3)
            for (size_t x = 0; x < w; ++x, s += 4, d += 3)
            {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                a[x] = s[3];
            }
        else
            for (size_t x = 0; x < w; ++x)
            {
                for (size_t c = 0; c < ncolor * bytes; ++c)
                    *d++ = *s++;
                for (size_t c = 0; c < bytes; ++c)
                    *a++ = *s++;
            }
    }
    pdc_logg_cond(pdc, 1, trc_image, "\talpha channel split from the filtered rows\n");
    size_t alen = 0, clen = 0;
    pdc_byte *az = png_deflate(p, job, alpha, arow * h, &alen);
    int mh = pdf_new_mask_image(p, handle, job->bitdepth);
    png_mark_filtered(pdf_image_at(p, mh));
    pdf_put_image_samples(p, mh, az, alen);
    pdc_free_tmp(pdc, az);
    pdc_free_tmp(pdc, alpha);
    pdc_byte *cz = png_deflate(p, job, raw, crow * h, &clen);
    pdc_free_tmp(pdc, raw);
    png_mark_filtered(pdf_image_at(p, handle));
    pdf_put_image_samples(p, handle, cz, clen);
    pdc_free_tmp(pdc, cz);
}

// Writes the picture from the file's own data by `route`: true, or false with nothing
// written (and the file where libpng left it) when libpng must decode instead. Raises 1000.
bool png_write_filtered(PDF *p, int handle, png_job *job, png_route route)
{
    pdc_core *pdc = p->pdc;
    pdc_off_t at = pdc_ftell(job->fp);
    size_t size = 0;
    const pdc_byte *file = pdc_freadall(job->fp, &size);
    png_idat *idat = static_cast<png_idat *>(
        pdc_calloc_tmp(pdc, sizeof(png_idat), "pdf_process_PNG_data", nullptr, nullptr));
    pdc_byte *raw = nullptr;
    if (png_find_idat(pdc, file, size, idat))
        raw = png_inflate_rows(p, job, idat, job->rowbytes);
    if (raw == nullptr)
    {
        pdc_fseek(job->fp, at, 0);
        return false;
    }
    if (route == route_split)
    {
        png_split_alpha(p, handle, job, raw);
        return true;
    }
    // the data checked fill the rows: they go as they are
    pdc_free_tmp(pdc, raw);
    pdc_logg_cond(pdc, 1, trc_image, "\tpassthrough mode...\n");
    pdf_image *img = pdf_image_at(p, handle);
    png_mark_filtered(img);
    pdf_init_data_source(&img->src, nullptr, png_idat_fill, nullptr, nullptr, 0, idat, 0);
    pdf_put_image(p, handle, 1);
    return true;
}

} // namespace

int pdf_process_PNG_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    const char *fname = pdf_get_image_filename(p, img);
    png_job *job = static_cast<png_job *>(
        pdc_calloc_tmp(pdc, sizeof(png_job), "pdf_process_PNG_data", nullptr, png_job_cleanup));
    if (png_open(p, img, job, fname) == -1)
        return -1;
    img = pdf_image_at(p, handle);
    int ct = job->colortype;
    img->width = job->width;
    img->height = job->height;
    img->bpc = job->strip16 ? 8 : job->bitdepth;
    bool alpha = (ct & PNG_COLOR_MASK_ALPHA) && !img->ignoremask;
    pdc_logg_cond(pdc, 1, trc_image, "\tbpc=%d\n\tPNG color type=%d\n", img->bpc, ct);

    // raster size first: nothing is decoded for a picture too large for memory
    unsigned long long raster = 0;
    if (!mul(job->rowbytes, job->height, &raster) || raster > PDF_RASTER_MAX)
    {
        return too_large(p, fname, job);
    }

    // a palette mask has a byte per pixel, more than the packed raster
    unsigned long long pixels_count = 0;
    if (!mul(job->width, job->height, &pixels_count) || pixels_count > PDF_RASTER_MAX)
    {
        return too_large(p, fname, job);
    }
    if (png_colour_model(p, img, job, fname) == -1)
        return -1;
    png_resolution(img, job);
    pdc_byte alphas[256];
    int palette_mask = png_transparency(p, img, job, alphas);
    // every buffer of the decode at once: the raster, its row addresses and the soft mask
    // made from the alpha channel or the palette
    unsigned long long maskbytes =
        alpha ? pixels_count * static_cast<unsigned>(png_alpha_bpc(img) / 8)
              : palette_mask ? pixels_count : 0;
    if (raster + sizeof(png_bytep) * job->height + maskbytes > PDF_RASTER_MAX)
        return too_large(p, fname, job);
    if (png_profile(p, handle, job, fname) == -1)
        return -1;
    img = pdf_image_at(p, handle);
    if (alpha || palette_mask)
    {
        int refusal = pdf_softmask_refusal(p);
        if (refusal != 0)
        {
            pdc_set_errmsg(pdc, refusal, fname, nullptr, nullptr, nullptr);
            return -1;
        }
    }
    if (!pdf_color_admitted(p, img->colorspace))
        return -1;
    if (img->infomode)
    {
        // no pixels are decoded: the mask handle is made, nothing is written
        if (alpha || palette_mask)
            pdf_new_mask_image(p, handle, alpha ? png_alpha_bpc(img) : 8);
        return handle;
    }
    if (!png_data_can_fill(job))
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tIDAT data too short for the rows declared\n");
        pdc_set_errmsg(pdc, PDF_E_IMAGE_CORRUPT_FILE, "PNG", fname, nullptr, nullptr);
        return -1;
    }
    png_route route = png_choose_route(p, img, job, alpha, palette_mask);
    if (route != route_decode && png_write_filtered(p, handle, job, route))
        return handle;
    return png_decode_and_write(p, handle, job, raster, alpha, palette_mask, alphas, fname);
}
