// Data sources: the pull interface through which bulk data reach stream objects, the
// memory and file sources, and the two copy functions.
#include "output/pdc_output_priv.h"

#include <string.h>

#include "options/pdc_file.h"
#include "options/pdc_resource.h"

void pdf_init_data_source(pdf_data_source *src, pdf_source_init_fp init, pdf_source_fill_fp fill,
                          pdf_source_term_fp terminate, pdc_byte *buffer_start,
                          pdc_sint32 buffer_length, void *private_data, int compute_md5)
{
    src->next_byte = nullptr;
    src->bytes_available = 0;
    src->init = init;
    src->fill = fill;
    src->terminate = terminate;
    src->buffer_start = buffer_start;
    src->buffer_length = buffer_length;
    src->private_data = private_data;
    src->offset = 0;
    src->total = 0;
    src->delivered = 0;
    src->compute_md5 = compute_md5;
    pdc_MD5_Init(&src->md5);
}

static void copy_pieces(pdc_output *out, pdf_data_source *src)
{
    while (src->fill(out, src))
    {
        pdc_write(out, src->next_byte, src->bytes_available);
        if (src->compute_md5)
            pdc_MD5_Update(&src->md5, src->next_byte, src->bytes_available);
    }
}

void pdf_copy_stream(pdc_output *out, pdf_data_source *src)
{
    if (src->init != nullptr)
        src->init(out, src);
    pdc_begin_stream_data(out);
    copy_pieces(out, src);
    pdc_end_stream_object(out, nullptr);
    if (src->terminate != nullptr)
        src->terminate(out, src);
}

void pdf_copy_pdfstream(pdc_output *out, pdf_data_source *src, int compress)
{
    int level = pdc_get_compresslevel(out);
    if (!compress)
        pdc_set_compresslevel(out, 0);
    if (src->init != nullptr)
        src->init(out, src);
    pdc_begin_pdfstream(out);
    copy_pieces(out, src);
    pdc_end_pdfstream(out, nullptr);
    if (src->terminate != nullptr)
        src->terminate(out, src);
    if (!compress)
        pdc_set_compresslevel(out, level);
}

void pdf_data_source_md5(pdf_data_source *src, pdc_byte digest[16])
{
    pdc_MD5_Final(digest, &src->md5);
}

int pdf_data_source_buf_fill(pdc_output *out, pdf_data_source *src)
{
    if (src->next_byte != nullptr)
        return 0;
    // The data go out in place; a null buffer is an empty one.
    static pdc_byte empty;
    PDC_OUT_ASSERT(out->core, src->buffer_length >= 0);
    src->next_byte = src->buffer_start != nullptr ? src->buffer_start : &empty;
    src->bytes_available = src->buffer_start != nullptr ? (size_t)src->buffer_length : 0;
    return 1;
}

static void file_seek(pdc_file *sfp, pdf_data_source *src)
{
    if (src->offset != 0)
        pdc_fseek(sfp, src->offset, 0);
    src->delivered = 0;
}

static int file_fill(pdc_file *sfp, pdf_data_source *src)
{
    pdc_off_t n = src->buffer_length;
    if (src->total != 0 && src->delivered + n > src->total)
        n = src->total - src->delivered;
    src->next_byte = src->buffer_start;
    size_t got = n > 0 ? pdc_fread(src->buffer_start, 1, (size_t)n, sfp) : 0;
    src->bytes_available = got;
    src->delivered += (pdc_off_t)got;
    return got > 0;
}

void pdf_data_source_file_init(pdc_output *, pdf_data_source *src)
{
    file_seek(static_cast<pdc_file *>(src->private_data), src);
}

int pdf_data_source_file_fill(pdc_output *, pdf_data_source *src)
{
    return file_fill(static_cast<pdc_file *>(src->private_data), src);
}

void pdf_data_source_file_terminate(pdc_output *out, pdf_data_source *src)
{
    if (src->total != 0 && src->delivered != src->total)
        pdc_error(out->core, 1056, "?", nullptr, nullptr, nullptr);
}

// The file opened by name hangs in temporary memory, so that an error during the copy still
// closes it.
struct named_file
{
    pdc_file *sfp;
};

static void close_named_file(void *, void *mem)
{
    named_file *nf = static_cast<named_file *>(mem);
    pdc_fclose(nf->sfp);
    nf->sfp = nullptr;
}

void pdf_data_source_filename_init(pdc_output *out, pdf_data_source *src)
{
    pdc_core *pdc = out->core;
    const char *name = static_cast<const char *>(src->private_data);
    named_file *nf = static_cast<named_file *>(pdc_malloc_tmp(
        pdc, sizeof(named_file), "pdf_data_source_filename_init", nullptr, close_named_file));
    // The cleanup runs if the search raises, so the record must be valid before it.
    nf->sfp = nullptr;
    // Virtual files first, then the name as given and the search path.
    nf->sfp =
        pdc_fsearch_fopen(pdc, name != nullptr ? name : "", nullptr, "embedded ", PDC_FILE_BINARY);
    if (nf->sfp == nullptr)
    {
        pdc_free_tmp(pdc, nf);
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    src->private_data = nf;
    file_seek(nf->sfp, src);
}

int pdf_data_source_filename_fill(pdc_output *, pdf_data_source *src)
{
    return file_fill(static_cast<named_file *>(src->private_data)->sfp, src);
}

void pdf_data_source_filename_terminate(pdc_output *out, pdf_data_source *src)
{
    pdc_free_tmp(out->core, src->private_data);
    src->private_data = nullptr;
    pdf_data_source_file_terminate(out, src);
}
