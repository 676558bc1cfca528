// The DCTDecode stage of input streams: JPEG data to pixel rows through libjpeg.
//
// libjpeg's error exit jumps to the buffer of our error manager, set by the functions
// below around each libjpeg call; they hold no C++ objects and open no try level. The
// input callback reads the upstream inside a try level of its own, so an error there
// becomes a jump too. Every error is raised after libjpeg has returned and the
// decompression object is destroyed.
#include "pdfread/pdp_filters.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

#include "core/pdc_logg.h"
#include "pdfread/pdp_istr.h"

// Memory libjpeg may use, and the largest image it may decode.
#define WEX_DCT_MEMORY (256L * 1024 * 1024)
#define WEX_DCT_MAX_SAMPLES ((uint64_t)1 << 30)

namespace
{

struct dct_error
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    wex_istr *stage;
    char msg[JMSG_LENGTH_MAX];
    int upstream_failed; // the upstream raised: its error is stored in the core
};

struct dct_state
{
    jpeg_decompress_struct cinfo;
    dct_error err;
    int pending;
    int rowlen;
    int rows_left;
    pdc_byte *row;
    int live; // cinfo is created and not yet destroyed
    int started;
};

struct dct_source
{
    jpeg_source_mgr pub;
    wex_istr *stage;
    JOCTET buf[512];
};

int korb_logging(pdc_core *pdc, int level)
{
    return pdc_logg_is_enabled(pdc, level, trc_korb);
}

void wex_dct_output_message(j_common_ptr cinfo)
{
    dct_error *e = reinterpret_cast<dct_error *>(cinfo->err);
    pdc_core *pdc = e->stage->ctx->pdc;
    if (korb_logging(pdc, 2))
    {
        char text[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, text);
        pdc_logg(pdc, "\tlibjpeg: %s\n", text);
    }
}

void wex_dct_error_exit(j_common_ptr cinfo)
{
    dct_error *e = reinterpret_cast<dct_error *>(cinfo->err);
    pdc_core *pdc = e->stage->ctx->pdc;
    wex_dct_output_message(cinfo);
    (*cinfo->err->format_message)(cinfo, e->msg);
    if (korb_logging(pdc, 1))
        pdc_logg(pdc, "\tlibjpeg called error_exit routine\n");
    longjmp(e->jump, 1);
}

void src_noop(j_decompress_ptr)
{
}

// Reads one block from the upstream; an error there is caught and ends libjpeg's call.
int read_block(dct_source *src, dct_error *e)
{
    wex_istr *s = src->stage;
    pdc_core *pdc = s->ctx->pdc;
    volatile int got = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        got = wex_istr_read(s->up, src->buf, s->refill);
    }
    if (pdc_catch_intern(pdc))
    {
        e->upstream_failed = 1;
        longjmp(e->jump, 1);
    }
    return got;
}

boolean wex_dct_fill_input_buffer(j_decompress_ptr cinfo)
{
    dct_source *src = reinterpret_cast<dct_source *>(cinfo->src);
    int got = read_block(src, reinterpret_cast<dct_error *>(cinfo->err));
    if (got <= 0)
    {
        cinfo->err->msg_code = JWRN_JPEG_EOF;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
        return FALSE;
    }
    src->pub.next_input_byte = src->buf;
    src->pub.bytes_in_buffer = (size_t)got;
    return TRUE;
}

void wex_dct_skip_input_data(j_decompress_ptr cinfo, long count)
{
    dct_source *src = reinterpret_cast<dct_source *>(cinfo->src);
    if (count < 1)
        return;
    size_t k = (size_t)count;
    while (k > src->pub.bytes_in_buffer)
    {
        k -= src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        int got = read_block(src, reinterpret_cast<dct_error *>(cinfo->err));
        if (got <= 0)
            return;
        src->pub.next_input_byte = src->buf;
        src->pub.bytes_in_buffer = (size_t)got;
    }
    src->pub.next_input_byte += k;
    src->pub.bytes_in_buffer -= k;
}

// The steps of the stage, each one libjpeg call under the error manager's jump buffer:
// 1 when it worked, 0 after an error (the decompression object is then destroyed).
enum dct_step
{
    step_create,
    step_header,
    step_row,
    step_finish
};

int dct_run(dct_state *d, dct_step step, int *rows)
{
    jpeg_decompress_struct *cinfo = &d->cinfo;
    if (setjmp(d->err.jump))
    {
        jpeg_destroy_decompress(cinfo);
        d->live = 0;
        return 0;
    }
    switch (step)
    {
    case step_create:
    {
        jpeg_create_decompress(cinfo);
        d->live = 1;
        cinfo->mem->max_memory_to_use = WEX_DCT_MEMORY;
        dct_source *src = (dct_source *)(*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(dct_source));
        memset(src, 0, sizeof *src);
        src->pub.init_source = src_noop;
        src->pub.fill_input_buffer = wex_dct_fill_input_buffer;
        src->pub.skip_input_data = wex_dct_skip_input_data;
        src->pub.resync_to_restart = jpeg_resync_to_restart;
        src->pub.term_source = src_noop;
        src->stage = d->err.stage;
        cinfo->src = &src->pub;
        break;
    }
    case step_header:
        jpeg_read_header(cinfo, TRUE);
        jpeg_calc_output_dimensions(cinfo);
        if ((uint64_t)cinfo->output_width * cinfo->output_height *
                (uint64_t)cinfo->output_components > WEX_DCT_MAX_SAMPLES)
            ERREXIT(cinfo, JERR_WIDTH_OVERFLOW);
        jpeg_start_decompress(cinfo);
        d->started = 1;
        break;
    case step_row:
    {
        JSAMPROW row = d->row;
        *rows = (int)jpeg_read_scanlines(cinfo, &row, 1);
        break;
    }
    case step_finish:
        jpeg_finish_decompress(cinfo);
        break;
    }
    return 1;
}

// Raises the error that ended a step, after libjpeg returned.
void dct_raise(wex_istr *s, dct_state *d)
{
    if (d->err.upstream_failed)
        pdc_rethrow(s->ctx->pdc);
    else
        wex_error(s->ctx, 4392, d->err.msg, NULL);
}

int wex_dct_fill(wex_istr *s, pdc_byte *buf, int n)
{
    dct_state *d = (dct_state *)s->st;
    if (n < 1)
        return 0;
    int done = 0;
    for (;;)
    {
        if (d->pending > 0)
        {
            int k = n - done < d->pending ? n - done : d->pending;
            memcpy(buf + done, d->row + (d->rowlen - d->pending), (size_t)k);
            done += k;
            d->pending -= k;
            if (done == n)
                return n;
        }
        if (d->rows_left <= 0 || !d->live)
            return done;
        int rows = 0;
        if (!dct_run(d, step_row, &rows))
        {
            dct_raise(s, d);
            return done;
        }
        if (rows != 1)
            return done;
        --d->rows_left;
        d->pending = d->rowlen;
    }
}

// A release never raises: a stage left before its last row is aborted, not finished.
void wex_dct_close(wex_istr *s)
{
    dct_state *d = (dct_state *)s->st;
    if (d != NULL)
    {
        if (d->live && d->started && d->rows_left == 0)
            dct_run(d, step_finish, NULL); // an error here only ends the object
        if (d->live)
        {
            jpeg_destroy_decompress(&d->cinfo);
            d->live = 0;
        }
        pdc_free(s->ctx->pdc, d->row);
        pdc_free(s->ctx->pdc, d);
        s->st = NULL;
    }
    wex_istr_delete(s->up);
    s->up = NULL;
}

} // namespace

void wex_init_dct(wex_istr *s)
{
    wex_context *ctx = s->ctx;
    pdc_core *pdc = ctx->pdc;
    fileloc saved;
    wex_get_fileloc(ctx, &saved);
    s->kind = wex_kind_dct;
    s->refill = 512;
    s->fill = wex_dct_fill;
    s->close = wex_dct_close;
    dct_state *d = (dct_state *)pdc_calloc(pdc, sizeof *d, "wex_init_dct");
    s->st = d;
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = wex_dct_error_exit;
    d->err.pub.output_message = wex_dct_output_message;
    d->err.stage = s;
    if (korb_logging(pdc, 2))
        d->err.pub.trace_level = 5;
    if (!dct_run(d, step_create, NULL) || !dct_run(d, step_header, NULL))
    {
        wex_set_fileloc(ctx, &saved);
        dct_raise(s, d);
        return;
    }
    wex_set_fileloc(ctx, &saved);
    d->rowlen = (int)(d->cinfo.output_width * (JDIMENSION)d->cinfo.output_components);
    d->rows_left = (int)d->cinfo.output_height;
    d->row = (pdc_byte *)pdc_malloc(pdc, (size_t)d->rowlen, "wex_init_dct");
}
