// Lossless JPEG transcoding: libjpeg reads the DCT coefficients of the file and writes them
// again as a baseline-compatible stream, without decoding pixels.
//
// libjpeg's error exit may not return; it jumps to the jump buffer of our error manager
// inside transcode_run, a function that holds no C++ objects and opens no try level of
// ours. Its source reads a block we read beforehand, its destination grows plain memory
// within a budget: nothing in its frames raises. Errors are raised after it returns.
#include "image/pdf_jpeg.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"

// Memory libjpeg may use (the loader passes larger images through), and the largest
// output it may write.
#define JPEG_TRANS_MEMORY (static_cast<long>(PDF_JPEG_TRANS_COEFFICIENTS) + 16L * 1024 * 1024)
#define JPEG_TRANS_OUTPUT ((size_t) 512 * 1024 * 1024)
// Scans a file may have: a progressive file needs a few dozen.
#define JPEG_TRANS_SCANS 1000

namespace
{

struct trans_error
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    char msg[JMSG_LENGTH_MAX];
    int failed;
};

struct trans_dest
{
    jpeg_destination_mgr pub;
    pdc_byte *data; // malloc'ed
    size_t len, cap;
    int full;
};

void on_error_exit(j_common_ptr cinfo)
{
    trans_error *e = reinterpret_cast<trans_error *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->msg);
    e->failed = 1;
    longjmp(e->jump, 1);
}

void on_message(j_common_ptr)
{
}

void src_init(j_decompress_ptr)
{
}

// The whole file is in the buffer from the start: asking for more is a premature end, and
// the picture would come out with its rest made up.
boolean src_fill(j_decompress_ptr cinfo)
{
    ERREXIT(cinfo, JWRN_JPEG_EOF);
    return FALSE;
}

void src_skip(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    size_t k = static_cast<size_t>(n);
    if (k > cinfo->src->bytes_in_buffer)
        k = cinfo->src->bytes_in_buffer;
    cinfo->src->next_input_byte += k;
    cinfo->src->bytes_in_buffer -= k;
}

void src_term(j_decompress_ptr)
{
}

// Grows the output by one buffer; false when the budget or memory ran out.
bool dest_grow(trans_dest *d)
{
    size_t cap = d->cap == 0 ? 65536 : d->cap * 2;
    if (cap > JPEG_TRANS_OUTPUT)
        return false;
    pdc_byte *n = static_cast<pdc_byte *>(realloc(d->data, cap));
    if (n == nullptr)
        return false;
    d->data = n;
    d->cap = cap;
    return true;
}

void dest_init(j_compress_ptr cinfo)
{
    trans_dest *d = reinterpret_cast<trans_dest *>(cinfo->dest);
    if (!dest_grow(d))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d->pub.next_output_byte = d->data;
    d->pub.free_in_buffer = d->cap;
}

boolean dest_empty(j_compress_ptr cinfo)
{
    trans_dest *d = reinterpret_cast<trans_dest *>(cinfo->dest);
    size_t used = d->cap;
    if (!dest_grow(d))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    d->pub.next_output_byte = d->data + used;
    d->pub.free_in_buffer = d->cap - used;
    return TRUE;
}

void dest_term(j_compress_ptr cinfo)
{
    trans_dest *d = reinterpret_cast<trans_dest *>(cinfo->dest);
    d->len = d->cap - d->pub.free_in_buffer;
}

void on_progress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JPEG_TRANS_SCANS)
        ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// Runs libjpeg over `size` bytes; 1 with the stream in *d, 0 with the message in e.
int transcode_run(const pdc_byte *data, size_t size, trans_dest *d, trans_error *e,
                  trans_error *ce)
{
    jpeg_decompress_struct din;
    jpeg_compress_struct cout;
    jpeg_source_mgr src;
    jpeg_progress_mgr progress;
    memset(&din, 0, sizeof din);
    memset(&cout, 0, sizeof cout);
    din.err = jpeg_std_error(&e->pub);
    e->pub.error_exit = on_error_exit;
    e->pub.output_message = on_message;
    cout.err = jpeg_std_error(&ce->pub);
    ce->pub.error_exit = on_error_exit;
    ce->pub.output_message = on_message;
    if (setjmp(e->jump) || setjmp(ce->jump))
    {
        jpeg_destroy_compress(&cout);
        jpeg_destroy_decompress(&din);
        return 0;
    }
    jpeg_create_decompress(&din);
    jpeg_create_compress(&cout);
    din.mem->max_memory_to_use = JPEG_TRANS_MEMORY;
    cout.mem->max_memory_to_use = JPEG_TRANS_MEMORY;
    progress.progress_monitor = on_progress;
    din.progress = &progress;
    src.init_source = src_init;
    src.fill_input_buffer = src_fill;
    src.skip_input_data = src_skip;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = src_term;
    src.next_input_byte = data;
    src.bytes_in_buffer = size;
    din.src = &src;
    d->pub.init_destination = dest_init;
    d->pub.empty_output_buffer = dest_empty;
    d->pub.term_destination = dest_term;
    cout.dest = &d->pub;
    if (jpeg_read_header(&din, TRUE) != JPEG_HEADER_OK)
        ERREXIT(&din, JERR_NO_IMAGE);
    jvirt_barray_ptr *coef = jpeg_read_coefficients(&din);
    if (coef == nullptr)
        ERREXIT(&din, JERR_NO_IMAGE);
    jpeg_copy_critical_parameters(&din, &cout);
    jpeg_write_coefficients(&cout, coef);
    jpeg_finish_compress(&cout);
    jpeg_finish_decompress(&din);
    int warnings = static_cast<int>(ce->pub.num_warnings);
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    if (warnings > 0)
    {
        snprintf(ce->msg, sizeof ce->msg, "%d warning(s) for output", warnings);
        ce->failed = 1;
        return 0;
    }
    return 1;
}

void free_dest(void *, void *mem)
{
    trans_dest *d = static_cast<trans_dest *>(mem);
    free(d->data);
    d->data = nullptr;
}

int trans_fill(pdc_output *, pdf_data_source *src)
{
    trans_dest *d = static_cast<trans_dest *>(src->private_data);
    if (src->next_byte != nullptr || d->len == 0)
        return 0;
    src->next_byte = d->data;
    src->bytes_available = d->len;
    return 1;
}

} // namespace

int pdf_transcode_JPEG(PDF *p, pdf_image *img, pdc_off_t soi, pdf_data_source *src)
{
    pdc_core *pdc = p->pdc;
    const char *fname = pdf_get_image_filename(p, img);
    pdc_fseek(img->fp, 0, 0);
    size_t size = 0;
    const pdc_byte *data = pdc_freadall(img->fp, &size);
    trans_dest *d = static_cast<trans_dest *>(
        pdc_calloc_tmp(pdc, sizeof(trans_dest), "pdf_transcode_JPEG_data", nullptr, free_dest));
    trans_error *e = static_cast<trans_error *>(
        pdc_calloc_tmp(pdc, 2 * sizeof(trans_error), "pdf_transcode_JPEG_data", nullptr, nullptr));
    // libjpeg wants the marker as the first bytes: junk in front of it is left out, as
    // pass-through leaves it out
    size_t skip = soi > 0 ? static_cast<size_t>(soi) : 0;
    if (data == nullptr || size <= skip ||
        !transcode_run(data + skip, size - skip, d, &e[0], &e[1]))
    {
        const char *msg = e[0].failed ? e[0].msg : e[1].failed ? e[1].msg : "no data";
        pdc_set_errmsg(pdc, PDF_E_IMAGE_PROBLEMS_DURING_JPEG, fname, pdc_errprintf(pdc, "%s", msg),
                       nullptr, nullptr);
        return 0;
    }
    pdf_init_data_source(src, nullptr, trans_fill, nullptr, nullptr, 0, d, 0);
    src->next_byte = nullptr;
    return 1;
}
