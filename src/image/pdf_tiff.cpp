// TIFF images: libtiff parses the directories and decodes; we decide whether the file's
// compressed strips pass through under a PDF filter, map the colour model to a PDF colour
// space, hand JPEG data to the JPEG loader, and write a pass-through image of several
// strips as one XObject per strip. The load goes stage by stage; no raise crosses a
// libtiff frame (see pdf_tiffio.cpp).
#include "image/pdf_tiff.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "document/pdf_document.h"
#include "image/pdf_jpeg.h"
#include "image/pdf_photoshop.h"
#include "image/pdf_png.h"
#include "metadata/pdf_metadata.h"

// More strips than this are decoded rather than drawn one XObject each, when the image is
// small enough to decode.
#define TIFF_MAX_PASSTHROUGH_STRIPS 25
// Upper limit of width times height times samples per pixel for decoding an image merely because
// of its strip count. A 10000 by 10000 image of 4 samples gives 400000000 and is still decoded;
// 12000 by 12000 of 3 samples gives 432000000 and keeps its strips.
#define TIFF_DECODE_SAMPLES 402653184.0

namespace
{

// Indexed by the tag's value, so only 0 to 2 may be looked up; read_extra_samples tests for that
// before it logs a name.
const char *const extrasample_names[] = {"unspecified", "associated alpha", "unassociated alpha"};

// A stage returns this to go on; anything else is the result of the load.
constexpr int tiff_next = INT_MIN;

// What the stages of one load decide.
struct tiff_plan
{
    int exif_srgb; // the Exif directory names sRGB
    int use_raw;   // the file's strips pass through
    int tiled;
    bool jpeg;     // JPEG compressed, new or old style
    bool rawmode;  // decoded as samples rather than by libtiff's RGBA reader
    bool lab;      // the colour space is Lab from the file's samples
    // Both describe the colour space as choose_colorspace leaves it. embed_profile may later give
    // the image an ICC-based space of as many components without touching them.
    int ct, cn;    // type and components of the colour space
    int icc;       // the ICC profile, -1 none
};

// Exif colour space: the directory is read and left again.
int read_exif(pdf_tiff_job *job, tiff_plan *plan)
{
    pdc_core *pdc = job->p->pdc;
    TIFF *tif = job->tif;
    toff_t exif = 0;
    if (!pdf_image_at(job->p, job->handle)->honoriccprofile ||
        TIFFGetField(tif, TIFFTAG_EXIFIFD, &exif) != 1 || exif == 0)
        return tiff_next;
    // Reading the Exif directory makes it libtiff's current one. The index is kept so that the
    // image's own directory can be selected again; otherwise the later stages would look for
    // width, strips and colour tags in the Exif data.
    tdir_t cur = TIFFCurrentDirectory(tif);
    uint16_t ecs = 0;
    if (TIFFReadEXIFDirectory(tif, exif) && pdf_tiff_tag_u16(tif, EXIFTAG_COLORSPACE, &ecs))
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tFound ColorSpace tag in Exif IFD: %d\n", ecs);
        // Only the value 1 names sRGB in Exif; any other value leaves the choice of a profile to
        // the ICC tag alone.
        plan->exif_srgb = ecs == 1;
    }
    if (TIFFSetDirectory(tif, cur) != 1)
        return pdf_tiff_fail_corrupt(job);
    return tiff_next;
}

// The extra samples beyond the colour model: one channel record each.
void read_extra_samples(pdf_tiff_job *job)
{
    pdc_core *pdc = job->p->pdc;
    uint16_t nextra = 0, *extratypes = nullptr;
    TIFFGetFieldDefaulted(job->tif, TIFFTAG_EXTRASAMPLES, &nextra, &extratypes);
    // At least one sample must remain for colour. A file with 3 samples that declares 3 extra ones
    // is read as if it declared none, and its channel array stays null.
    if (nextra >= job->spp)
        nextra = 0;
    if (nextra == 0)
        return;
    job->nextra = nextra;
    job->channels = static_cast<pdf_tiff_channel *>(pdc_calloc_tmp(
        pdc, sizeof(pdf_tiff_channel) * nextra, "pdf_process_TIFF_data", nullptr, nullptr));
    for (int i = 0; i < nextra; ++i)
        job->channels[i].assoc = extratypes[i] == EXTRASAMPLE_ASSOCALPHA;
    if (pdc_logg_is_enabled(pdc, 1, trc_image))
    {
        pdc_logg(pdc, "\t%d extra channel(s): ", nextra);
        for (int i = 0; i < nextra; ++i)
            pdc_logg(pdc, "%d (%s), ", extratypes[i],
                     extratypes[i] < 3 ? extrasample_names[extratypes[i]] : "unknown");
        pdc_logg(pdc, "\n");
    }
}

// Changes the image's resolution only when both values are present and positive; otherwise the
// fields stay as they were. A missing unit tag counts as inches, the default that libtiff
// supplies.
void read_resolution(pdf_tiff_job *job, pdf_image *img)
{
    TIFF *tif = job->tif;
    float xres = 0, yres = 0;
    uint16_t unit = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) != 1 ||
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) != 1 ||
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit) != 1 || xres <= 0 || yres <= 0)
        return;
    if (unit == RESUNIT_INCH)
    {
        img->dpi_x = xres;
        img->dpi_y = yres;
    }
    else if (unit == RESUNIT_CENTIMETER)
    {
        // Pixels per centimetre become pixels per inch: 100 per centimetre is stored as 254 dpi.
        img->dpi_x = xres * 2.54;
        img->dpi_y = yres * 2.54;
    }
    else if (unit == RESUNIT_NONE)
    {
        // Without a unit the numbers give only the ratio of the pixel sides. They are stored
        // negated, so 2 and 1 become -2 and -1 and cannot be taken for real dpi values.
        img->dpi_x = -xres;
        img->dpi_y = -yres;
    }
    pdc_logg_cond(job->p->pdc, 1, trc_image, "\tx resolution: %g dpi\n\ty resolution: %g dpi\n",
                  img->dpi_x, img->dpi_y);
}

// The directory's tags: size, samples, colour model, compression and resolution, and the
// refusal of what PDF cannot hold.
int read_directory(pdf_tiff_job *job, tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    TIFF *tif = job->tif;
    pdf_image *img = pdf_image_at(p, job->handle);
    // Pages count from 1 and libtiff directories from 0, so page 3 selects directory 2. Page 1
    // needs no move.
    if (img->page != 1 && TIFFSetDirectory(tif, static_cast<tdir_t>(img->page - 1)) != 1)
        return pdf_tiff_fail(job, PDF_E_IMAGE_REQUESTED_PAGE_NOT, pdc_errprintf(pdc, "%d", img->page),
                    "TIFF", pdf_tiff_fname(job));
    job->littleendian = !TIFFIsBigEndian(tif);
    int r = read_exif(job, plan);
    if (r != tiff_next)
        return r;

    // A value outside 1 to 8 is ignored and the image keeps the orientation it had.
    uint16_t orient = 1;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orient) == 1 && orient >= 1 && orient <= 8)
        img->orientation = orient;
    uint32_t w = 0, h = 0;
    if (!pdf_tiff_tag_u16(tif, TIFFTAG_COMPRESSION, &job->compression))
        job->compression = COMPRESSION_NONE;
    // A zero size is refused here because later stages rely on it: put_strips uses the height as
    // the rows per strip when the tag is of no use, and then divides by it.
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) != 1 ||
        w == 0 || h == 0)
        return pdf_tiff_fail_corrupt(job);
    job->width = w;
    job->height = h;
    img->width = w;
    img->height = h;
    // the image dictionary and the placement count pixels in int
    if (w > INT32_MAX || h > INT32_MAX)
        return pdf_tiff_too_large(job, pdf_tiff_fname(job));
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &job->bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &job->spp);
    // From here on the image's depth and components describe what the PDF will hold and may be
    // changed by later stages, while job->bps and job->spp keep what the file holds.
    img->bpc = job->bps;
    img->components = job->spp;
    // Needs the sample count just read, since the number of extra samples is checked against it.
    read_extra_samples(job);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &job->planar);
    // 255 marks a missing tag. It equals none of the colour models tested later, so the component
    // count alone then decides the colour space.
    if (!pdf_tiff_tag_u16(tif, TIFFTAG_PHOTOMETRIC, &job->photometric))
        job->photometric = 255;
    if (!pdf_tiff_tag_u16(tif, TIFFTAG_FILLORDER, &job->fillorder))
        job->fillorder = FILLORDER_MSB2LSB;
    uint16_t photometric = job->photometric, compression = job->compression;
    read_resolution(job, img);

    // These schemes are refused by number before any decision on pass-through, so neither the
    // strip path nor the decoding path has to deal with them.
    if (compression == 9 || compression == 10 || compression == 32809 || compression == 34661 ||
        compression == 34712 || compression == 34715)
        return pdf_tiff_fail(job, PDF_E_IMAGE_COMPRESSION_SCHEME_TIFF, pdc_errprintf(pdc, "%d", compression),
                    pdf_tiff_fname(job), nullptr);
    if (photometric == 9 || photometric == 10 || photometric == 32844 || photometric == 32845)
        return pdf_tiff_fail(job, PDF_E_IMAGE_COLOR_SPACE_PHOTOMETRIC, pdc_errprintf(pdc, "%d", photometric),
                    pdf_tiff_fname(job), nullptr);
    if (img->bpc != 1 && img->bpc != 2 && img->bpc != 4 && img->bpc != 8 && img->bpc != 16)
        return pdf_tiff_fail(job, PDF_E_IMAGE_TIFF_BITS_PER, pdf_tiff_fname(job), pdc_errprintf(pdc, "%d", img->bpc),
                    " (PDF)");
    // Samples of 16 bits exist in PDF only from version 1.5 on, for which the compatibility value
    // is 150.
    if (img->bpc == 16 && p->compatibility < 150)
        return pdf_tiff_fail_file(job, PDF_E_IMAGE_16_BIT_REQUIRES);
    return tiff_next;
}

// Whether the strips may pass through at all, from the colour model, samples, strips and
// the standards; the components the PDF image gets.
int allow_raw(pdf_tiff_job *job, tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    TIFF *tif = job->tif;
    pdf_image *img = pdf_image_at(p, job->handle);
    uint16_t photometric = job->photometric, compression = job->compression;
    // The client's wish is the starting point. Every rule here and in the later stages can only
    // turn pass-through off, so their order does not matter for the flag itself, and a new rule
    // must not turn it on again.
    int use_raw = img->passthrough != 0;
    plan->tiled = TIFFIsTiled(tif);
    // a tile is no strip: tiled data are always decoded
    if (plan->tiled)
        use_raw = 0;
    // Under PDF/A or PDF/X the LZW data are decoded, so that no LZW filter gets into the document.
    if ((p->pdfa != 0 || p->pdfx != 0) && compression == COMPRESSION_LZW)
        use_raw = 0;
    plan->jpeg = compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG;
    if (!plan->jpeg)
    {
        if (photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_MASK)
            use_raw = 0;
        // Lab passes only as uncompressed 8-bit samples: a* and b* are signed in the file but
        // unsigned in PDF, and their sign bits cannot be flipped inside compressed data.
        if (photometric == PHOTOMETRIC_CIELAB && (compression != COMPRESSION_NONE || img->bpc != 8))
            use_raw = 0;
    }
    if (job->nextra > 0)
    {
        // The strips hold the extra samples interleaved with the colour, or in planes of their
        // own, so they must be decoded to be separated. With 5 samples of which 1 is extra, the
        // image gets 4 components.
        use_raw = 0;
        img->components = job->spp - job->nextra;
    }
    else
    {
        // With separate planes a strip holds one component only, whereas a PDF image wants the
        // components of a pixel together. Old-style JPEG is exempt because pass_ojpeg may hand
        // over its whole JPEG stream instead of strips.
        if (job->planar == PLANARCONFIG_SEPARATE && job->spp > 1 && compression != COMPRESSION_OJPEG)
            use_raw = 0;
        // A fourth sample in RGB that was not accepted as an extra sample still has no place in a
        // three-component image, so it is dropped by decoding. The next test treats gray with two
        // samples alike.
        if (photometric == PHOTOMETRIC_RGB && job->spp == 4)
        {
            use_raw = 0;
            img->components = 3;
        }
        if ((photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
            job->spp == 2)
        {
            use_raw = 0;
            img->components = 1;
        }
    }
    job->nstrips = TIFFNumberOfStrips(tif);
    if (job->nstrips == 0 && !plan->tiled)
        return pdf_tiff_fail_corrupt(job);
    // Computed in floating point because the integer product could overflow: 70000 by 70000 pixels
    // already exceed 32 bits with a single sample.
    double samples = static_cast<double>(job->width) * job->height * job->spp;
    // A file with 26 strips is decoded where one with 25 passes through. If the image already has
    // an object id, two strips are enough, since one id cannot stand for several XObjects. JPEG,
    // palette and very large images keep their strips; put_strips refuses those that still have
    // several strips and a preset id.
    if ((job->nstrips > TIFF_MAX_PASSTHROUGH_STRIPS || (job->nstrips >= 2 && img->xobjid != -1)) &&
        !plan->jpeg && photometric != PHOTOMETRIC_PALETTE && samples < TIFF_DECODE_SAMPLES && use_raw)
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tdisabling passthrough mode because of strip count (%d)\n",
                      job->nstrips);
        use_raw = 0;
    }
    if (img->bpc == 16 && use_raw)
    {
        // PDF reads 16-bit samples with the high byte first. Bytes inside compressed data cannot
        // be swapped without decoding, so only uncompressed little-endian data stay eligible.
        if (job->littleendian && compression != COMPRESSION_NONE)
        {
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tdisabling passthrough mode because of 16-bit little-endian byte ordering\n");
            use_raw = 0;
        }
        // An indexed colour space in PDF has at most 256 entries, so 16-bit indices cannot be
        // kept.
        if (photometric == PHOTOMETRIC_PALETTE)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tdisabling passthrough mode because of 16-bit palette\n");
            use_raw = 0;
        }
    }
    plan->use_raw = use_raw;
    return tiff_next;
}

// The decode parameters of CCITT data passing through.
void set_ccitt_parms(pdf_tiff_job *job)
{
    pdc_core *pdc = job->p->pdc;
    uint16_t compression = job->compression;
    uint32_t t4 = 0;
    // The longest text built below is far shorter than 256 bytes, so the final strcat fits. K is
    // -1 for Group 4 and 1 for Group 3 with two-dimensional coding (T4Options bit 0); without it
    // the default of one-dimensional rows applies. EndOfBlock is false because the row count, not
    // an end marker, ends a strip. BlackIs1 is added for min-is-black data, where a black run
    // stands for bits of 1 and hence for white.
    char *dp = static_cast<char *>(pdc_malloc(pdc, 256, "pdf_process_TIFF_data"));
    if (compression == COMPRESSION_CCITTFAX4)
        snprintf(dp, 256, "/K -1/EndOfBlock false");
    else if (compression == COMPRESSION_CCITTFAX3)
        snprintf(dp, 256, "/EndOfBlock false%s",
                 TIFFGetField(job->tif, TIFFTAG_GROUP3OPTIONS, &t4) == 1 && (t4 & 1) ? "/K 1" : "");
    else
        snprintf(dp, 256, "/EndOfBlock false/EncodedByteAlign true");
    // Group 3 fill bits (T4Options bit 2) only pad before EOL codes, which every
    // decoder skips: EncodedByteAlign would make MuPDF misread such data
    if (job->photometric == PHOTOMETRIC_MINISBLACK)
        strcat(dp, "/BlackIs1 true");
    pdf_image *img = pdf_image_at(job->p, job->handle);
    // The image owns this string, so the earlier one is released before the new one is stored.
    // settle_decoding releases it again if the strips turn out to need decoding.
    pdc_free(pdc, img->decodeparms);
    img->decodeparms = dp;
    img->compression = pdf_comp_ccitt;
}

// JPEG data of one strip go to the JPEG loader with the file's tables: its result.
int pass_jpeg(pdf_tiff_job *job, tiff_plan *plan)
{
    pdc_core *pdc = job->p->pdc;
    TIFF *tif = job->tif;
    // Only a single strip can be handed over as one JPEG stream. For several strips or tiles the
    // client is warned, pass-through ends and the load goes on with decoding.
    if (job->nstrips > 1 || plan->tiled)
    {
        pdc_warning(pdc, PDF_E_IMAGE_NO_PASSTHROUGH_MODE, pdf_tiff_fname(job), nullptr, nullptr, nullptr);
        plan->use_raw = 0;
        return tiff_next;
    }
    uint32_t tlen = 0;
    const pdc_byte *tables = nullptr;
    void *tv = nullptr;
    if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tlen, &tv) == 1 && tv != nullptr && tlen > 0)
    {
        // The bytes returned for the tag belong to the open TIFF handle, so the tables are copied
        // to memory that does not depend on it.
        pdc_byte *copy = static_cast<pdc_byte *>(
            pdc_malloc_tmp(pdc, tlen, "pdf_process_TIFF_data", nullptr, nullptr));
        memcpy(copy, tv, tlen);
        tables = copy;
        pdc_logg_cond(pdc, 5, trc_image, "\tJPEG tables:\n\t\tbytecount = 0x%lX(%ld)\n",
                      (unsigned long) tlen, (long) tlen);
    }
    return pdf_tiff_hand_to_jpeg(job, tables, tlen, TIFFGetStrileOffset(tif, 0), TIFFGetStrileByteCount(tif, 0),
                        pdf_image_at(job->p, job->handle)->passthrough);
}

// Old-style JPEG whose interchange format is the strip's data goes to the JPEG loader: its
// result.
int pass_ojpeg(pdf_tiff_job *job, tiff_plan *plan)
{
    TIFF *tif = job->tif;
    uint64_t jif = 0, jiflen = 0;
    uint64_t first = TIFFGetStrileOffset(tif, 0);
    // The stream is handed over only if it begins exactly where the first strip begins. With any
    // other offset, or none, libtiff decodes the image.
    if (TIFFGetField(tif, TIFFTAG_JPEGIFOFFSET, &jif) == 1 && jif != 0 && jif == first)
    {
        // the JPEG data end where their length says, else at the file's end
        if (TIFFGetField(tif, TIFFTAG_JPEGIFBYTECOUNT, &jiflen) != 1)
            jiflen = 0;
        pdc_logg_cond(job->p->pdc, 1, trc_image, "\tTIFF with OJPEG: switching to JPEG processing...\n");
        return pdf_tiff_hand_to_jpeg(job, nullptr, 0, jif, jiflen, 0);
    }
    plan->use_raw = 0;
    return tiff_next;
}

// The PDF filter of strips passing through, and whether their data suit it.
int choose_filter(pdf_tiff_job *job, tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    uint16_t photometric = job->photometric, compression = job->compression;
    pdf_image *img = pdf_image_at(p, job->handle);
    if (plan->use_raw)
    {
        uint16_t pred = 1;
        bool has_pred = pdf_tiff_tag_u16(job->tif, TIFFTAG_PREDICTOR, &pred);
        switch (compression)
        {
        case COMPRESSION_NONE:
            img->compression = pdf_comp_none;
            break;
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            // Predictor 2, horizontal differencing, means the same in TIFF and in PDF and is
            // carried over. Any value besides 1 and 2 has no counterpart used here, so the data
            // are decoded.
            if (has_pred && pred != 1 && pred != 2)
                plan->use_raw = 0;
            else if (has_pred)
                img->predictor = pred;
            // Set even if the predictor has just ruled out pass-through; settle_decoding resets
            // the filter in that case.
            img->compression = compression == COMPRESSION_LZW ? pdf_comp_lzw : pdf_comp_flate;
            break;
        case COMPRESSION_PACKBITS:
            img->compression = pdf_comp_runlength;
            break;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            set_ccitt_parms(job);
            img = pdf_image_at(p, job->handle);
            break;
        case COMPRESSION_JPEG:
        {
            int r = pass_jpeg(job, plan);
            if (r != tiff_next)
                return r;
            break;
        }
        case COMPRESSION_OJPEG:
        {
            int r = pass_ojpeg(job, plan);
            if (r != tiff_next)
                return r;
            break;
        }
        default:
            plan->use_raw = 0;
            break;
        }
        // Tested again because the cases above may have cleared the flag. In min-is-white data 0
        // is white, while 0 is black in PDF gray, so the inversion is toggled; toggling lets an
        // inversion asked for by the client cancel out. CCITT data are left alone, since a black
        // run already decodes to 0 when BlackIs1 is absent.
        if (plan->use_raw && photometric == PHOTOMETRIC_MINISWHITE && img->compression != pdf_comp_ccitt)
            img->invert = !img->invert;
    }
    if (plan->use_raw && !plan->tiled)
    {
        // The scan has three outcomes: -1 ends the load as corrupt, 0 sends the image to decoding,
        // and anything else lets the strips pass.
        int scan = pdf_tiff_scan_strips(job, compression);
        if (scan == -1)
            return pdf_tiff_fail_corrupt(job);
        if (scan == 0)
        {
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tdisabling passthrough mode: strip data that PDF filters read otherwise\n");
            plan->use_raw = 0;
            if (photometric == PHOTOMETRIC_MINISWHITE)
                img->invert = !img->invert;
        }
    }
    return tiff_next;
}

// The samples the PDF image gets when decoded, and how they are read.
int settle_decoding(pdf_tiff_job *job, tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    TIFF *tif = job->tif;
    uint16_t photometric = job->photometric;
    pdf_image *img = pdf_image_at(p, job->handle);
    if (plan->use_raw)
    {
        // Each strip becomes an XObject of its own, so the strip count is also the number of
        // XObjects that put_strips writes.
        img->strips = static_cast<int>(job->nstrips);
        pdc_logg_cond(pdc, 1, trc_image, "\tpassthrough mode...\n");
    }
    else
    {
        if (job->planar == PLANARCONFIG_SEPARATE && plan->jpeg)
            return pdf_tiff_fail_file(job, PDF_E_IMAGE_CANNOT_OPEN_TIFF);
        // Undoes what choose_filter may have set for the strips: decoded samples have no file
        // filter, predictor or decode parameters any more.
        img->compression = pdf_comp_none;
        img->predictor = 1;
        pdc_free(pdc, img->decodeparms);
        img->decodeparms = nullptr;
        // One component keeps a depth of 1 or 16, and 2 or 4 bits are widened to 8. Several
        // components get 16 if the file has 16, else 8. With extra samples the depth stays as in
        // the file.
        if (job->nextra == 0)
        {
            if (img->components == 1)
                img->bpc = img->bpc == 1 || img->bpc == 16 ? img->bpc : 8;
            else
                img->bpc = img->bpc == 16 ? 16 : 8;
        }
        img->strips = 1;
        // The palette is resolved while decoding, so a 4-bit indexed image becomes 8-bit with 3
        // components. This must be settled before choose_colorspace, which goes by the component
        // count.
        if (img->components == 1 && photometric == PHOTOMETRIC_PALETTE && job->bps <= 8)
        {
            uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) == 1)
            {
                img->bpc = 8;
                img->components = 3;
            }
        }
        pdc_logg_cond(pdc, 1, trc_image, "\tno passthrough mode...\n");
    }
    img->use_raw = plan->use_raw;
    // libtiff's RGBA reader misreads uncompressed tiles of files it cannot map, and turns Lab
    // into RGB by a white point of its own: those are read as samples too
    plan->rawmode = !plan->use_raw && (job->bps == 16 || job->nextra > 0 ||
                                       (job->planar == PLANARCONFIG_SEPARATE && job->spp > 1) ||
                                       plan->tiled || photometric == PHOTOMETRIC_CIELAB);
    // raw samples of these models are no PDF colour: YCbCr other than JPEG's is refused
    // a* and b* change sign by whole bytes
    if (plan->rawmode && photometric == PHOTOMETRIC_CIELAB && job->bps != 8 && job->bps != 16)
        return pdf_tiff_fail(job, PDF_E_IMAGE_TIFF_BITS_PER, pdf_tiff_fname(job), pdc_errprintf(pdc, "%d", job->bps),
                    " (PDF)");
    if (plan->rawmode && photometric == PHOTOMETRIC_YCBCR)
    {
        if (job->compression != COMPRESSION_JPEG)
            return pdf_tiff_fail(job, PDF_E_IMAGE_COLOR_SPACE_PHOTOMETRIC, pdc_errprintf(pdc, "%d", photometric),
                        pdf_tiff_fname(job), nullptr);
        // Makes libtiff's JPEG decoder convert to RGB itself, so the samples read later already
        // fit the three-component colour space.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }

    // colorize and masks
    if (img->colorspace != -1 && pdf_tiff_cs_type(p, img->colorspace) == pdf_cs_separation &&
        img->components != 1)
        return pdf_tiff_fail_file(job, PDF_E_IMAGE_CANNOT_COLORIZE_MORE);
    if (img->imagemask)
    {
        if (img->components != 1)
            return pdf_tiff_fail_file(job, PDF_E_IMAGE_NOT_SUITABLE_MASK_MORE);
        if (p->compatibility <= 130 && img->bpc != 1)
            return pdf_tiff_fail_file(job, PDF_E_IMAGE_MORE_1_BIT);
        // A mask deeper than 1 bit cannot be a stencil mask and goes on as an ordinary
        // one-component image. That needs more than PDF 1.3: an 8-bit mask is refused at
        // compatibility 130 and continues here at 140.
        if (img->bpc > 1)
            img->imagemask = 0;
    }
    // A mask belongs to a single image XObject, and an image passing through in several strips has
    // several.
    if (img->mask != -1 && img->strips != 1)
        return pdf_tiff_fail_file(job, PDF_E_IMAGE_CANNOT_MASK_MULTI);
    return tiff_next;
}

// The colour space from the components and the colour model, unless the client gave one.
int choose_colorspace(pdf_tiff_job *job, tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    uint16_t photometric = job->photometric;
    pdf_image *img = pdf_image_at(p, job->handle);
    // True when the file's own sample values reach the PDF. Otherwise libtiff's RGBA reader or the
    // scanlines supply them, and Lab in particular would no longer be Lab.
    bool samples = plan->use_raw || plan->rawmode;
    bool lab = false;
    if (img->colorspace == -1)
    {
        switch (img->components)
        {
        case 1:
            img->colorspace = 0;
            break;
        case 3:
            if (photometric == PHOTOMETRIC_CIELAB && samples)
            {
                if (p->pdfx == 1)
                    return pdf_tiff_fail_file(job, PDF_E_PDFX_TIFF_IMAGE_LAB);
                pdf_colorspace cs = {};
                cs.type = pdf_cs_lab;
                cs.obj_id = -1;
                int slot = pdf_add_colorspace(p, &cs, 0);
                // The image is fetched again after the call that adds a colour space, and the slot
                // waits in a local until then, so the write does not rest on a pointer taken
                // earlier. The other stages do the same after calls into other parts.
                img = pdf_image_at(p, job->handle);
                img->colorspace = slot;
                lab = true;
            }
            else
                img->colorspace = 1;
            break;
        case 4:
            if (photometric == PHOTOMETRIC_SEPARATED)
            {
                uint16_t inkset = INKSET_CMYK;
                TIFFGetFieldDefaulted(job->tif, TIFFTAG_INKSET, &inkset);
                if (inkset != INKSET_CMYK)
                    return pdf_tiff_fail(job, PDF_E_IMAGE_CANNOT_OPEN_TIFF_UNSUPPORTED, pdf_tiff_fname(job),
                                pdc_errprintf(pdc, "%d", inkset), nullptr);
                img->colorspace = 2;
            }
            else
            {
                // Four components that are not separated inks cannot be taken as CMYK, so the
                // image is treated as RGB with 3 components.
                img->colorspace = 1;
                img->components = 3;
            }
            break;
        default:
            return pdf_tiff_fail(job, PDF_E_IMAGE_BAD_NUMBER_COLOR, pdc_errprintf(pdc, "%d", img->components),
                        pdf_tiff_fname(job), nullptr);
        }
    }
    else if (photometric == PHOTOMETRIC_CIELAB && samples)
        lab = true;
    plan->lab = lab;
    // Set for pass-through only, because put_decoded flips the sign bits of decoded Lab samples
    // itself.
    job->lab = lab && plan->use_raw;
    plan->ct = pdf_tiff_cs_type(p, img->colorspace);
    plan->cn = pdf_color_components(p, img->colorspace);
    int ct = plan->ct, cn = plan->cn;
    // palette indices of any depth are expanded to 8-bit colour
    if (!plan->use_raw && (ct == pdf_cs_rgb || ct == pdf_cs_cmyk || (ct == pdf_cs_iccbased && cn >= 3)) &&
        job->bps < 8 && photometric != PHOTOMETRIC_PALETTE)
        return pdf_tiff_fail(job, PDF_E_IMAGE_TIFF_BITS_PER, pdf_tiff_fname(job), pdc_errprintf(pdc, "%d", job->bps),
                    cn == 3 ? " (RGB with passthrough=false)" : " (CMYK with passthrough=false)");
    return tiff_next;
}

// The embedded ICC profile, or sRGB by the Exif colour space.
int embed_profile(pdf_tiff_job *job, tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    int handle = job->handle;
    pdf_image *img = pdf_image_at(p, handle);
    // An ICC-based colour space chosen by the client wins: its profile is taken and the one in the
    // file is not even read.
    int icc = plan->ct == pdf_cs_iccbased ? pdf_get_colorspace(p, img->colorspace)->u.icc : -1;
    uint32_t icclen = 0;
    void *iccdata = nullptr;
    if (icc == -1 && img->honoriccprofile &&
        TIFFGetField(job->tif, TIFFTAG_ICCPROFILE, &icclen, &iccdata) == 1 && iccdata != nullptr &&
        icclen > 0)
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tICC profile of length %d found\n\tICC profile will be embedded\n",
                      static_cast<int>(icclen));
        pdc_byte *copy = static_cast<pdc_byte *>(
            pdc_malloc_tmp(pdc, icclen, "pdf_process_TIFF_data", nullptr, nullptr));
        memcpy(copy, iccdata, icclen);
        icc = pdf_load_embedded_iccprofile(p, copy, icclen, pdf_tiff_fname(job));
        pdc_free_tmp(pdc, copy);
        img = pdf_image_at(p, handle);
        // A profile that cannot be loaded ends the load under PDF/A or PDF/X. Otherwise it is
        // dropped with a warning; icc stays -1, so the Exif test below may still choose sRGB.
        if (icc == -1)
        {
            if (p->pdfa != 0 || p->pdfx != 0)
                return -1;
            img->honoriccprofile = 0;
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            pdc_logg_cond(pdc, 1, trc_image, "\tEmbedded ICC profile in image '%s' is damaged; ignored\n",
                          pdf_tiff_fname(job));
        }
        else
        {
            if (pdf_get_iccprofile_n(p, icc) != img->components)
                return pdf_tiff_fail_file(job, PDF_E_IMAGE_ICC_PROFILE_FILE);
            // The same numbering as the slots in choose_colorspace: 0 for one component, 1 for
            // three, 2 for four.
            int kind = img->components == 4 ? 2 : img->components == 3 ? 1 : 0;
            img->colorspace = pdf_add_iccbasedcolor(p, icc, kind);
        }
    }
    if (icc == -1 && plan->exif_srgb)
    {
        if (img->components == 3)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tsRGB profile will be embedded because of Exif ColorSpace tag\n");
            icc = pdf_get_srgb_iccprofile(p);
            img = pdf_image_at(p, handle);
            img->colorspace = pdf_add_iccbasedcolor(p, icc, 1);
        }
        else
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tIgnoring sRGB profile named by Exif ColorSpace tag because image has %d components\n",
                          img->components);
    }
    img = pdf_image_at(p, handle);
    // Repeated for the profiles that did not come through the branch above, such as that of a
    // colour space given by the client.
    if (icc != -1 && pdf_get_iccprofile_n(p, icc) != img->components)
        return pdf_tiff_fail_file(job, PDF_E_IMAGE_ICC_PROFILE_FILE);
    plan->icc = icc;
    return tiff_next;
}

// Photoshop resources (clipping path, resolution, channel names) and XMP metadata.
int read_resources(pdf_tiff_job *job)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    TIFF *tif = job->tif;
    pdf_image *img = pdf_image_at(p, job->handle);
    uint32_t pslen = 0;
    void *psdata = nullptr;
    // A missing tag is treated as an empty resource block. The code below can then still run for a
    // clipping path asked for by name, and report that it is not found.
    if (TIFFGetField(tif, TIFFTAG_PHOTOSHOP, &pslen, &psdata) != 1 || psdata == nullptr)
        pslen = 0;
    // a clipping path asked for by name must be found, resources or none
    bool named = img->honorclippingpath && img->clippingpathname != nullptr;
    if ((pslen > 0 && (img->honorclippingpath || pdf_check_image_resolution(p, img->dpi_x, img->dpi_y) ||
                       (job->nextra > 0 && !img->ignoremask))) ||
        named)
    {
        const pdc_byte *ps = static_cast<const pdc_byte *>(psdata);
        for (int i = 0; i < job->nextra; ++i)
            pdf_photoshop_channel_info(ps, pslen, i, job->channels[i].name,
                                       sizeof job->channels[i].name, &job->channels[i].kind);
        if (!pdf_parse_photoshop_resources(p, img, ps, pslen,
                                           img->honorclippingpath ? img->clippingpathname : ""))
            return pdf_tiff_fail(job, PDF_E_IMAGE_CANNOT_FIND_CLIPPING, img->clippingpathname, pdf_tiff_fname(job),
                        nullptr);
        img = pdf_image_at(p, job->handle);
    }
    uint32_t xmplen = 0;
    void *xmpdata = nullptr;
    // XMP already attached to the image takes precedence over the packet in the file. If the
    // packet is read but gives no result, the load ends with -1.
    if (img->xmp == nullptr && TIFFGetField(tif, TIFFTAG_XMLPACKET, &xmplen, &xmpdata) == 1 &&
        xmpdata != nullptr && xmplen > 0)
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tXMP metadata of length %d found\n", static_cast<int>(xmplen));
        pdc_option_result *mr = pdf_parse_metadata_optlist(p, nullptr, img->metadata_opts);
        pdc_xmp *x = pdf_update_metadata_option(p, nullptr, static_cast<const char *>(xmpdata),
                                                xmplen, mr, pdc_false, PDC_XMP_IMAGE);
        img = pdf_image_at(p, job->handle);
        img->xmp = x;
        if (x == nullptr)
            return -1;
    }
    return tiff_next;
}

// Pass-through: the palette as an indexed colour space, then one XObject per strip.
int put_strips(pdf_tiff_job *job, const tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    int handle = job->handle;
    uint32_t h = job->height;
    pdf_image *img = pdf_image_at(p, handle);
    if (job->photometric == PHOTOMETRIC_PALETTE)
    {
        // Room for 256 entries of three bytes, the most an 8-bit index can address; allow_raw has
        // already kept 16-bit palettes out of this path.
        pdc_byte table[768];
        int n = 0;
        if (!pdf_tiff_read_palette(job, table, &n))
            return pdf_tiff_fail_file(job, PDF_E_IMAGE_CANNOT_READ_COLORMAP);
        // set_ccitt_parms adds BlackIs1 only for min-is-black, so here a black run decodes to 0
        // although it stands for palette index 1. The inversion swaps the two indices back.
        if (img->compression == pdf_comp_ccitt)
        {
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tinverting colors for CCITT-compressed image with palette...\n");
            img->invert = !img->invert;
        }
        // The palette's colours belong to the profile's space if there is one, else to slot 1, the
        // one used for RGB. For a separation colour no indexed space is built and the samples
        // serve as tints.
        int base = plan->icc != -1 ? img->colorspace : 1;
        img->components = 1;
        if (pdf_tiff_cs_type(p, img->colorspace) != pdf_cs_separation)
        {
            int slot = pdf_indexed_colorspace(p, base, table, n);
            img = pdf_image_at(p, handle);
            img->colorspace = slot;
        }
    }
    // Asked only now, when the palette step has settled the final colour space.
    if (!pdf_color_admitted(p, img->colorspace))
        return -1;
    img = pdf_image_at(p, handle);
    uint32_t rps = h;
    if (TIFFGetFieldDefaulted(job->tif, TIFFTAG_ROWSPERSTRIP, &rps) != 1 || rps == 0xFFFFFFFFu ||
        rps == 0 || rps > h)
        rps = h;
    // the strips the file has are the strips the rows give: anything else is damage
    uint32_t expected = h / rps + (h % rps != 0);
    // A height of 1000 with 300 rows per strip gives 3 full strips and 1 for the remaining 100
    // rows, so the file must have exactly 4. Because the counts agree, k * rps in the loop below
    // stays under the height and cannot overflow.
    if (expected != job->nstrips)
        return pdf_tiff_fail_corrupt(job);
    img->rows_per_strip = static_cast<int>(rps);
    if (job->nstrips > 1 && img->xobjid != -1)
        return pdf_tiff_fail_file(job, PDF_E_IMAGE_CANNOT_WRITTEN_DEFERRED);
    if (!img->infomode)
    {
        for (uint32_t k = 0; k < job->nstrips; ++k)
        {
            img = pdf_image_at(p, handle);
            uint32_t rows = h - k * rps < rps ? h - k * rps : rps;
            // pdf_put_image takes the height from the image, so it temporarily holds the rows of
            // one strip: 300, 300, 300 and 100 in the example above. The full height is put back
            // after the loop.
            img->height = rows;
            // Must be set before the put call, which is not told the strip's index otherwise.
            job->curstrip = k;
            pdf_put_image(p, handle, k == 0);
            if (pdf_image_at(p, handle)->corrupt)
                break;
        }
        img = pdf_image_at(p, handle);
        // After the loop the number is that of the last strip, and the image must refer to the
        // first. With 4 strips ending at number 13 it becomes 10, which relies on the strips being
        // numbered consecutively.
        img->no = img->no - static_cast<int>(job->nstrips) + 1;
    }
    img->height = h;
    return tiff_next;
}

// Decoding: the samples from the raw reader, the scanlines or libtiff's RGBA reader, then
// one XObject.
int put_decoded(pdf_tiff_job *job, const tiff_plan *plan)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    int handle = job->handle;
    int ct = plan->ct, cn = plan->cn;
    pdf_image *img = pdf_image_at(p, handle);
    // an extra channel becomes a soft mask: refused before anything else of the document
    if (plan->rawmode && job->nextra > 0 && !img->ignoremask && img->mask == -1 &&
        pdf_softmask_refusal(p) != 0)
        return pdf_tiff_fail_file(job, pdf_softmask_refusal(p));
    if (!pdf_color_admitted(p, img->colorspace))
        return -1;
    pdc_byte *data = nullptr;
    size_t len = 0;
    if (plan->rawmode)
    {
        pdc_logg_cond(pdc, 1, trc_image,
                      job->bps == 16 ? "\tRetrieving raw pixel data for 16-bit image...\n"
                                     : "\tRetrieving raw pixel data (extra samples, separate, tiles or Lab)...\n");
        // The raw reader delivers the file's own values, so min-is-white data need the inversion
        // that choose_filter applies to strips passing through.
        if (job->photometric == PHOTOMETRIC_MINISWHITE)
            img->invert = !img->invert;
        len = pdf_proc_TIFF_raw(job, &data);
        if (len == 0)
            return -1;
        img = pdf_image_at(p, handle);
        if (plan->lab)
        {
            // a* and b* are signed in the file, unsigned in PDF
            size_t step = static_cast<size_t>(img->bpc / 8);
            for (size_t i = 0; i + 3 * step <= len; i += 3 * step)
            {
                // Flipping the top bit adds 128 to a signed value: -128 becomes 0, 0 becomes 128
                // and 127 becomes 255. For 16-bit samples step is 2 and the byte changed is the
                // first of each pair, the high one in PDF order. L* at offset 0 stays as it is.
                data[i + step] ^= 0x80;
                data[i + 2 * step] ^= 0x80;
            }
        }
    }
    else if (img->infomode)
        len = 1;
    else if (ct == pdf_cs_cmyk || (ct == pdf_cs_iccbased && cn == 4))
        len = pdf_tiff_decode_scanlines(job, &data);
    else
        len = pdf_tiff_decode_rgba(job, &data);
    // Zero length means that reading failed. Info mode without raw reading sets the length to 1
    // although nothing was decoded, just to get past this test.
    if (len == 0)
        return -1;
    img = pdf_image_at(p, handle);
    // A mask deeper than 1 bit acts as a soft mask and makes the image transparent, which the
    // document's settings may forbid. A 1-bit mask does not come under this rule.
    if (img->mask != -1 && pdf_image_at(p, img->mask)->bpc > 1 && !img->ignoremask &&
        !img->infomode)
    {
        int refusal = pdf_softmask_refusal(p);
        if (refusal != 0)
            return pdf_tiff_fail_file(job, refusal);
        img->transparent = 1;
    }
    if (!img->infomode)
        pdf_tiff_put_samples(job, handle, data, len);
    return tiff_next;
}

} // namespace

// ---- the loader ---------------------------------------------------------------------------------

int pdf_is_TIFF_file(PDF *p, pdc_file *fp)
{
    // The byte-order mark, II or MM, is tested first so that other formats are turned away without
    // libtiff. A matching mark is not enough: the file counts as TIFF only if libtiff can open it.
    pdc_byte sig[4];
    pdc_fseek(fp, 0, 0);
    size_t got = pdc_fread(sig, 1, 4, fp);
    pdc_fseek(fp, 0, 0);
    if (got != 4 || !((sig[0] == 'I' && sig[1] == 'I') || (sig[0] == 'M' && sig[1] == 'M')))
        return 0;
    TIFF *tif = pdf_tiff_open(p, fp);
    if (tif == nullptr)
        return 0;
    TIFFClose(tif);
    pdc_fseek(fp, 0, 0);
    return 1;
}

// JPEG data from a TIFF may have been handed to the JPEG loader, so its cleanup is what the image
// needs. What belongs to the load itself is released by pdf_tiff_job_cleanup.
void pdf_cleanup_tiff(PDF *p, pdf_image *img)
{
    pdf_cleanup_jpeg(p, img);
}

// Returns the image's handle, the JPEG loader's result if the data were handed to it, or the
// result of the stage that failed.
int pdf_process_TIFF_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    // The job is registered together with its cleanup function, which is why the many early
    // returns below release nothing themselves.
    pdf_tiff_job *job = static_cast<pdf_tiff_job *>(
        pdc_calloc_tmp(pdc, sizeof(pdf_tiff_job), "pdf_process_TIFF_data", nullptr, pdf_tiff_job_cleanup));
    job->fp = img->fp;
    job->filesize = pdc_file_size(img->fp);
    job->p = p;
    job->handle = handle;
    job->tif = pdf_tiff_open(p, img->fp);
    if (job->tif == nullptr)
        return pdf_tiff_fail_corrupt(job);

    tiff_plan plan = {};
    // Zero could be a real profile handle, so "none" has to be set explicitly.
    plan.icc = -1;
    int r = read_directory(job, &plan);
    if (r == tiff_next)
        r = allow_raw(job, &plan);
    if (r != tiff_next)
        return r;
    job->chunk = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, PDF_TIFF_CHUNK, "pdf_process_TIFF_data", nullptr, nullptr));
    // The order matters. choose_filter may still turn pass-through off, settle_decoding then fixes
    // depth and components, choose_colorspace goes by those components, and embed_profile compares
    // a profile with them. read_resources needs the resolution and the channels read from the
    // directory.
    r = choose_filter(job, &plan);
    if (r == tiff_next)
        r = settle_decoding(job, &plan);
    if (r == tiff_next)
        r = choose_colorspace(job, &plan);
    if (r == tiff_next)
        r = embed_profile(job, &plan);
    if (r == tiff_next)
        r = read_resources(job);
    if (r != tiff_next)
        return r;
    // Installed once pass-through is finally decided and before either writer runs.
    pdf_tiff_install_source(job, handle);
    r = plan.use_raw ? put_strips(job, &plan) : put_decoded(job, &plan);
    if (r != tiff_next)
        return r;
    // Damage found while the data were being written shows only in this flag, so it is tested
    // after the writers have returned normally. put_strips leaves its loop early for the same flag
    // and relies on this test to fail the load.
    if (pdf_image_at(p, handle)->corrupt)
        return pdf_tiff_fail_corrupt(job);
    return handle;
}
