// The TIFF loader's row of the loader table, and what its two files share.
#ifndef VELLOX_PDF_TIFF_H
#define VELLOX_PDF_TIFF_H

#include <tiffio.h>

#include "image/pdf_image_priv.h"

// Nonzero when libtiff accepts the file as TIFF; the file is rewound. Does not raise.
int pdf_is_TIFF_file(PDF *p, pdc_file *fp);
// Loads directory `page` of the open TIFF file of the record (see the loader contract): the
// handle, or -1 with 1056, 2400-2403, 2406, 2408, 2410, 2412, 2414, 2418, 2443, 2483-2488,
// 2493, 2499, 2748, 3312, 2731, 3630 or the profile, metadata and JPEG loader's errors
// recorded. Raises 1000 and the writer's errors.
int pdf_process_TIFF_data(PDF *p, int handle);
// Frees what a JPEG hand-off left in the record. Does not raise.
void pdf_cleanup_tiff(PDF *p, pdf_image *img);

// ---- the job the loader, libtiff's side and the raw decoder share ------------------------

// Largest decoded picture (bytes) and largest block libtiff may allocate at once.
#define PDF_TIFF_RASTER_MAX ((unsigned long long) 1 << 30)
#define PDF_TIFF_LIBTIFF_ALLOC ((tmsize_t) 256 * 1024 * 1024)

// Bytes a pass-through fill hands out at once: a multiple of 6, so that 16-bit pairs and
// Lab triples never straddle two fills.
#define PDF_TIFF_CHUNK 262140

// One extra sample of the file split off into a plane of its own.
struct pdf_tiff_channel
{
    pdc_byte *data; // one sample per pixel, top row first, 16-bit most significant byte first
    size_t size;
    int bpc;        // 8 or 16
    char name[256]; // from the Photoshop channel names, "" none
    int kind;       // Photoshop display kind: 2 and up spot colour
    int assoc;      // associated alpha: the colour samples are multiplied by it
};

// What one load holds; temporary memory whose cleanup closes the libtiff handle.
struct pdf_tiff_job
{
    PDF *p;
    pdc_file *fp;
    TIFF *tif;
    pdc_off_t filesize;
    int handle;
    uint32_t width, height; // as the file has them
    uint16_t compression, photometric, planar, spp, bps, fillorder;
    int nextra;
    pdf_tiff_channel *channels; // nextra records
    int littleendian;
    uint32_t nstrips;
    // pass-through delivery
    uint32_t curstrip;
    uint64_t strip_left;
    int lab; // a* and b* change sign in delivered data
    pdc_byte *chunk;
    // decoded samples handed out by the sample source
    const pdc_byte *samples;
    size_t samples_len, samples_at;
};

// ---- between the loader and libtiff (pdf_tiffio.cpp) ---------------------------------------

// A libtiff handle over the file, its messages going to the library object's log; null when
// libtiff refuses the file (rewound then). Does not raise.
TIFF *pdf_tiff_open(PDF *p, pdc_file *fp);
// The temporary-memory destructor of a job: closes its libtiff handle. Does not raise.
void pdf_tiff_job_cleanup(void *opaque, void *mem);
// The file name of the job's record for messages. Does not raise.
const char *pdf_tiff_fname(pdf_tiff_job *job);
// Record error num with its parameters (the file name; 2400 for a damaged file); -1. None
// raises.
int pdf_tiff_fail(pdf_tiff_job *job, int num, const char *a, const char *b, const char *c);
int pdf_tiff_fail_file(pdf_tiff_job *job, int num);
int pdf_tiff_fail_corrupt(pdf_tiff_job *job);
// Installs the job as the data source of record `handle`: the current strip of the file, or
// the decoded samples the job holds. Does not raise.
void pdf_tiff_install_source(pdf_tiff_job *job, int handle);
// Whether every strip lies inside the file and reads as the PDF filter reads it: 1 pass
// through, 0 decode, -1 damaged. Does not raise.
int pdf_tiff_scan_strips(pdf_tiff_job *job, int compression);
// The TIFF file of the record replaced by the JPEG data, loaded by the JPEG loader: its
// result, or -1 with the error recorded. Raises what the JPEG loader raises.
int pdf_tiff_hand_to_jpeg(pdf_tiff_job *job, const pdc_byte *tables, uint32_t tlen, uint64_t off,
                          uint64_t n, int passthrough);
// A 16-bit tag; false when the directory has none. Does not raise.
bool pdf_tiff_tag_u16(TIFF *tif, uint32_t tag, uint16_t *v);
// The palette of 2^bps entries, each reduced to 8 bits; false when the file has none. Does
// not raise.
bool pdf_tiff_read_palette(pdf_tiff_job *job, pdc_byte *table, int *n);
// The type of colour space slot, -1 for none. Does not raise.
int pdf_tiff_cs_type(PDF *p, int slot);
// The picture through libtiff's RGBA reader, or the 8-bit four-sample scan lines as the
// file has them, in *out (temporary memory): the byte count, 0 with the error recorded.
// Both raise 1000.
size_t pdf_tiff_decode_rgba(pdf_tiff_job *job, pdc_byte **out);
size_t pdf_tiff_decode_scanlines(pdf_tiff_job *job, pdc_byte **out);

// ---- between the loader and the raw decoder ----------------------------------------------

// Records 2401 for the job's picture; -1. Does not raise.
int pdf_tiff_too_large(pdf_tiff_job *job, const char *fname);
// The product of two sizes within PDF_TIFF_RASTER_MAX, else 0 (nothing in the file fits it).
size_t pdf_tiff_size(unsigned long long a, unsigned long long b);

// Whether the compressed strips or tiles can yield the samples the picture declares, at
// the most any of their compressions expands to (compressions without a known bound pass):
// checked before anything of the picture's size is taken. Does not raise.
bool pdf_tiff_data_can_fill(pdf_tiff_job *job);
// Whether buffers of `total` bytes, summed over a decode, stay within PDF_TIFF_RASTER_MAX;
// 2401 recorded otherwise. Does not raise.
bool pdf_tiff_within_budget(pdf_tiff_job *job, const unsigned long long *sizes, int n);

// Raw mode: the samples of every strip or tile, extra samples split off (one of them becomes
// the soft mask), palette indices expanded, in `*out` (temporary memory). The number of
// bytes, or 0 with the error recorded. Raises 1000 and the writer's errors (the mask).
size_t pdf_proc_TIFF_raw(pdf_tiff_job *job, pdc_byte **out);

// Writes record `handle` from `len` bytes of samples through the job's sample source.
// Raises the writer's errors.
void pdf_tiff_put_samples(pdf_tiff_job *job, int handle, const pdc_byte *data, size_t len);

#endif
