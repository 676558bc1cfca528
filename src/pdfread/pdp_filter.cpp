// Decoding stages: Flate and LZW with the PNG and TIFF predictors, ASCIIHex, ASCII85 and
// RunLength.
#include <limits.h>
#include <string.h>

#include "core/pdc_util.h"
#include "pdfread/pdp_istr.h"

// ---- predictors --------------------------------------------------------------------------------

struct wex_pred
{
    // A zero-filled record with predictor 1 means data pass through unchanged, and the fields
    // below stay unused in that case.
    int predictor;
    int bpp;           // bytes per pixel of the PNG predictors
    int bpc, colors;   // TIFF predictor
    int columns;
    // Carries a partly delivered row from one fill call to the next, with rpos as the read
    // position in cur.
    size_t pending;    // bytes of the current row not yet delivered
    size_t rowlen;
    // Rows of rowlen bytes. For the PNG predictors the first bpp bytes are a margin that stays
    // zero, and prev holds the row decoded before cur.
    pdc_byte *cur, *prev;
    size_t rpos;
    // Last value of each colour component in the current row, used by tiff_row for depths other
    // than 8.
    uint16_t *tprev;
};

// The decoder beneath the predictor. It may deliver fewer than n bytes while data remain, and
// returns 0 at the end.
typedef int (*raw_fillproc)(wex_istr *s, pdc_byte *buf, int n);

int wex_predictor_supported(wex_context *ctx, int predictor)
{
    // 10 to 15 are treated alike, because each PNG row names its own filter in a leading tag byte.
    if (predictor == 1 || predictor == 2 || (predictor >= 10 && predictor <= 15))
        return 1;
    if (ctx->src != NULL)
        wex_set_errmsg(ctx, 4310, pdc_errprintf(ctx->pdc, "%d", predictor), NULL);
    return 0;
}

static void pred_init(wex_istr *s, wex_pred *p, const wex_dparms *dp)
{
    pdc_core *pdc = s->ctx->pdc;
    memset(p, 0, sizeof *p);
    p->predictor = dp->predictor;
    if (p->predictor == 1)
        return;
    // the row size comes from untrusted numbers: checked in 64 bits
    int64_t bits = (int64_t)dp->bpc * dp->colors;
    int64_t rowbits = bits * dp->columns;
    if (dp->colors < 1 || dp->colors > 256 || dp->columns < 1 || rowbits <= 0 ||
        rowbits > ((int64_t)1 << 31))
    {
        pdc_error(pdc, 4330, pdc_errprintf(pdc, "%d", dp->bpc), pdc_errprintf(pdc, "%d", dp->colors),
                  pdc_errprintf(pdc, "%d", s->objid), NULL);
        return;
    }
    p->bpc = dp->bpc;
    p->colors = dp->colors;
    p->columns = dp->columns;
    if (p->predictor == 2)
    {
        // Rows are rounded up to whole bytes: 4 bits, 3 colours and 5 columns make 60 bits, so 8
        // bytes with 4 padding bits.
        p->rowlen = (size_t)((rowbits + 7) / 8);
        p->cur = (pdc_byte *)pdc_calloc(pdc, p->rowlen, "wex_pred_init");
        p->tprev = (uint16_t *)pdc_calloc(pdc, (size_t)p->colors * 2, "wex_pred_init");
        return;
    }
    // Pixels smaller than a byte count as one byte, so the left neighbour is then the previous
    // byte. For 8-bit RGB with 100 columns, bpp is 3 and rowlen is 300 + 3.
    p->bpp = (int)((bits + 7) / 8);
    p->rowlen = (size_t)((rowbits + 7) / 8) + (size_t)p->bpp;
    p->cur = (pdc_byte *)pdc_calloc(pdc, p->rowlen, "wex_pred_init");
    // Must start zeroed: the first row has no row above it, and its filters have to read zeros
    // there.
    p->prev = (pdc_byte *)pdc_calloc(pdc, p->rowlen, "wex_pred_init");
}

static void pred_cleanup(pdc_core *pdc, wex_pred *p)
{
    pdc_free(pdc, p->cur);
    pdc_free(pdc, p->prev);
    pdc_free(pdc, p->tprev);
    p->cur = p->prev = NULL;
    p->tprev = NULL;
}

// Repeats raw until n bytes have arrived, since one call may stop short. A result below n means
// the data ended.
static int raw_full(wex_istr *s, raw_fillproc raw, pdc_byte *buf, size_t n)
{
    size_t got = 0;
    while (got < n)
    {
        size_t want = n - got > INT_MAX ? INT_MAX : n - got;
        int r = (*raw)(s, buf + got, (int)want);
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    return (int)got;
}

static void tiff_row(wex_pred *p)
{
    int bpc = p->bpc, nc = p->colors;
    // Differences restart at the left edge of each row, so nothing may carry over from the row
    // before.
    memset(p->tprev, 0, (size_t)nc * 2);
    if (bpc == 8)
    {
        // Works in place from left to right, so the byte nc back is already decoded. With 3
        // colours, byte 3 adds byte 0. The first pixel is stored as is.
        for (size_t i = (size_t)nc; i < p->rowlen; ++i)
            p->cur[i] = (pdc_byte)(p->cur[i] + p->cur[i - (size_t)nc]);
        return;
    }
    // the pixels of the row only: padding bits at its end stay as they are
    uint32_t mask = bpc == 16 ? 0xFFFF : (1u << bpc) - 1;
    size_t pixbits = (size_t)bpc * (size_t)nc;
    size_t nbits = pixbits * (size_t)p->columns;
    for (size_t bit = 0; bit + pixbits <= nbits; bit += pixbits)
        for (int k = 0; k < nc; ++k)
        {
            size_t b = bit + (size_t)k * (size_t)bpc;
            uint32_t v = 0;
            // Collects the sample bit by bit, highest bit first, because samples may straddle byte
            // borders.
            for (int j = 0; j < bpc; ++j)
                v = (v << 1) | ((p->cur[(b + (size_t)j) / 8] >> (7 - (b + (size_t)j) % 8)) & 1);
            // The sum wraps at the sample size: with 4 bits, 14 + 5 = 19 becomes 3.
            v = (v + p->tprev[k]) & mask;
            p->tprev[k] = (uint16_t)v;
            // Writes the sample back from its lowest bit, walking backwards over the positions
            // just read.
            for (int j = bpc - 1; j >= 0; --j)
            {
                size_t at = b + (size_t)j;
                pdc_byte m = (pdc_byte)(0x80 >> (at % 8));
                if (v & 1)
                    p->cur[at / 8] |= m;
                else
                    p->cur[at / 8] &= (pdc_byte)~m;
                v >>= 1;
            }
        }
}

// Delivers what is left of the current row, then decodes row by row until buf is full or the data
// end. A row may be spread over many calls with a small n.
static int pred_fill(wex_istr *s, wex_pred *p, pdc_byte *buf, int n, raw_fillproc raw)
{
    if (n < 1)
        return 0;
    int done = 0;
    for (;;)
    {
        if (p->pending > 0)
        {
            size_t k = p->pending < (size_t)(n - done) ? p->pending : (size_t)(n - done);
            memcpy(buf + done, p->cur + p->rpos, k);
            p->rpos += k;
            p->pending -= k;
            done += (int)k;
            if (done == n)
                return done;
        }
        if (p->predictor == 2)
        {
            int got = raw_full(s, raw, p->cur, p->rowlen);
            if (got <= 0)
                return done;
            tiff_row(p);
            p->rpos = 0;
            // A cut-off last row delivers just the bytes that arrived, although tiff_row runs over
            // the whole buffer.
            p->pending = (size_t)got;
            continue;
        }
        pdc_byte tag;
        if (raw_full(s, raw, &tag, 1) < 1)
            return done;
        // Swaps the buffers so that the row decoded last becomes the row above. This must come
        // before the read, which overwrites cur.
        pdc_byte *t = p->cur;
        p->cur = p->prev;
        p->prev = t;
        size_t bpp = (size_t)p->bpp;
        // The row goes in behind the margin, which keeps x[i - bpp] valid, and zero, for the first
        // pixel.
        int got = raw_full(s, raw, p->cur + bpp, p->rowlen - bpp);
        if (got <= 0)
            return done;
        pdc_byte *x = p->cur, *up = p->prev;
        size_t end = bpp + (size_t)got;
        switch (tag)
        {
        case 0: break;
        case 1:
            // Left neighbour: the ascending order matters, since each byte builds on one already
            // decoded.
            for (size_t i = bpp; i < end; ++i)
                x[i] = (pdc_byte)(x[i] + x[i - bpp]);
            break;
        case 2:
            for (size_t i = bpp; i < end; ++i)
                x[i] = (pdc_byte)(x[i] + up[i]);
            break;
        case 3:
            // The sum is formed as int, so it can reach 510 before it is halved; only the final
            // result is cut to a byte.
            for (size_t i = bpp; i < end; ++i)
                x[i] = (pdc_byte)(x[i] + ((x[i - bpp] + up[i]) >> 1));
            break;
        case 4:
            for (size_t i = bpp; i < end; ++i)
            {
                // Paeth: picks whichever of left, up and upper left is nearest to left + up -
                // upper left, ties going in that order. For a = 100, b = 110, c = 98 the estimate
                // is 112, the distances are 12, 2 and 14, and b is added.
                int a = x[i - bpp], b = up[i], c = up[i - bpp];
                int pp = a + b - c;
                int pa = pp > a ? pp - a : a - pp, pb = pp > b ? pp - b : b - pp,
                    pc = pp > c ? pp - c : c - pp;
                int pr = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                x[i] = (pdc_byte)(x[i] + pr);
            }
            break;
        default:
            pdc_error(s->ctx->pdc, 4328, pdc_errprintf(s->ctx->pdc, "%d", s->objid),
                      pdc_errprintf(s->ctx->pdc, "%d", tag), NULL, NULL);
            return done;
        }
        p->rpos = bpp;
        p->pending = (size_t)got;
    }
}

// ---- Flate -------------------------------------------------------------------------------------

struct flate_state
{
    // Must stay the first member, because predicted_fill casts s->st straight to wex_pred.
    wex_pred pred;
    int header; // bytes of the two-byte zlib header taken so far
    pdc_byte cmf;
    // Filled with up to s->refill bytes at a time, so refill must not exceed this size.
    pdc_byte in[512];
    z_stream own;
    pdc_zlib_mem ownmem;
    // The stream in use: either the one shared through the source or own. Null before setup and
    // again after flate_release.
    z_stream *zs;
    pdc_zlib_mem *zmem;
};

// Sets up a raw inflate stream that allocates through the pdc core. The stream keeps a pointer to
// zmem, so zmem must live as long as the stream does.
void wex_inflate_init(wex_context *ctx, z_stream *zs, pdc_zlib_mem *zmem)
{
    memset(zs, 0, sizeof *zs);
    zmem->pdc = ctx->pdc;
    zmem->failed = 0;
    zs->zalloc = pdc_zlib_alloc;
    zs->zfree = pdc_zlib_free;
    zs->opaque = zmem;
    // Raw inflate: the zlib header is checked by flate_header, and the trailing checksum,
    // which a reader tolerates anyway, is not computed.
    int rc = inflateInit2(zs, -MAX_WBITS);
    if (rc != Z_OK)
    {
        pdc_zlib_check_memory(ctx->pdc, zmem, "zlib");
        wex_error(ctx, 4204, zError(rc), "inflateInit");
    }
}

static void flate_release(wex_istr *s, flate_state *f)
{
    wex_source *src = s->ctx->src;
    // Makes a second call harmless: the stream is released at the end of data and flate_close
    // calls here again.
    if (f->zs == NULL)
        return;
    if (f->zs == &src->zs)
    {
        // The shared stream is reset and kept for the next stage. Its input pointer leads into
        // this stage's buffer, and leftover avail_in would make the next user decode foreign bytes
        // instead of reading its own.
        f->zs->next_in = NULL;
        f->zs->avail_in = 0;
        inflateReset(f->zs);
        src->zs_inuse = 0;
    }
    else
        inflateEnd(f->zs);
    f->zs = NULL;
}

// Takes the zlib header from the input as it comes and raises what zlib would raise for a
// bad one; returns false while more input is needed.
static bool flate_header(wex_istr *s, flate_state *f, z_stream *zs)
{
    // The two bytes may arrive in separate reads, so the count and the first byte are kept in the
    // state.
    while (f->header < 2 && zs->avail_in > 0)
    {
        pdc_byte b = *zs->next_in++;
        zs->avail_in--;
        if (f->header++ == 0)
        {
            f->cmf = b;
            continue;
        }
        const char *bad = NULL;
        // Example: 0x78 0x9C gives 120 * 256 + 156 = 30876 = 31 * 996. The low nibble 8 is
        // deflate, and the high nibble 7 gives a window of 7 + 8 = 15 bits.
        if ((f->cmf * 256 + b) % 31 != 0)
            bad = "incorrect header check";
        else if ((f->cmf & 0x0f) != Z_DEFLATED)
            bad = "unknown compression method";
        else if ((f->cmf >> 4) + 8 > MAX_WBITS)
            bad = "invalid window size";
        if (bad != NULL)
            wex_error(s->ctx, 4204, zError(Z_DATA_ERROR), bad);
        if (b & 0x20) // a preset dictionary, which PDF never gives
            wex_error(s->ctx, 4204, zError(Z_NEED_DICT), "no message");
    }
    return f->header == 2;
}

static int flate_raw_fill(wex_istr *s, pdc_byte *buf, int n)
{
    flate_state *f = (flate_state *)s->st;
    // Has to come before the stream is touched, because f->zs is null once the end was reached.
    if (s->eod || n == 0)
        return 0;
    z_stream *zs = f->zs;
    zs->next_out = buf;
    zs->avail_out = (uInt)n;
    for (;;)
    {
        if (zs->avail_in == 0)
        {
            int got = wex_istr_read(s->up, f->in, s->refill);
            // Input that stops without an end marker is treated as the end of data, and the bytes
            // decoded so far are still delivered.
            if (got <= 0)
                break;
            zs->next_in = f->in;
            zs->avail_in = (uInt)got;
        }
        if (f->header < 2 && !flate_header(s, f, zs))
            continue;
        int rc = inflate(zs, Z_SYNC_FLUSH);
        if (f->zmem->failed != 0)
            pdc_zlib_check_memory(s->ctx->pdc, f->zmem, "zlib");
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_OK)
        {
            // Unused input stays in f->in and is picked up by the next call through next_in and
            // avail_in.
            if (zs->avail_out == 0)
                return n;
            continue;
        }
        if (rc == Z_BUF_ERROR && zs->avail_in == 0)
            continue; // needs more input
        const char *msg = zs->msg != NULL ? zs->msg : "no message";
        wex_error(s->ctx, 4204, zError(rc), pdc_errprintf(s->ctx->pdc, "%s", msg));
        return 0;
    }
    // Gives the stream back at once rather than at close, so a stage opened later can take the
    // shared one.
    s->eod = 1;
    int got = n - (int)zs->avail_out;
    flate_release(s, f);
    return got;
}

// Stages whose state begins with the predictor state deliver through it.
static int predicted_fill(wex_istr *s, pdc_byte *buf, int n, raw_fillproc raw)
{
    wex_pred *p = (wex_pred *)s->st;
    if (p->predictor == 1)
        return (*raw)(s, buf, n);
    return pred_fill(s, p, buf, n, raw);
}

static int flate_fill(wex_istr *s, pdc_byte *buf, int n)
{
    return predicted_fill(s, buf, n, flate_raw_fill);
}

static void flate_close(wex_istr *s)
{
    flate_state *f = (flate_state *)s->st;
    wex_istr_delete(s->up);
    // The state can be missing, since the close procedure is installed before the state is
    // allocated.
    if (f != NULL)
    {
        pred_cleanup(s->ctx->pdc, &f->pred);
        flate_release(s, f);
        pdc_free(s->ctx->pdc, f);
    }
}

void wex_init_flate(wex_istr *s, const wex_dparms *dp)
{
    wex_source *src = s->ctx->src;
    s->kind = wex_kind_flate;
    s->refill = 512;
    s->fill = flate_fill;
    s->close = flate_close;
    flate_state *f = (flate_state *)pdc_calloc(s->ctx->pdc, sizeof *f, "wex_init_flate");
    // Stored before pred_init, which can raise an error; flate_close then finds the state and
    // frees it.
    s->st = f;
    pred_init(s, &f->pred, dp);
    // One stage at a time can hold the shared stream. A second Flate stage active at the same time
    // gets its own.
    if (src->zs_init && !src->zs_inuse)
    {
        src->zs_inuse = 1;
        f->zs = &src->zs;
        f->zmem = &src->zmem;
    }
    else
    {
        wex_inflate_init(s->ctx, &f->own, &f->ownmem);
        // Set after the init has succeeded, so that flate_release does not end a stream that was
        // never set up.
        f->zs = &f->own;
        f->zmem = &f->ownmem;
    }
}

// Stages that decode in pieces: `drain` moves what is decoded into buf from `done` on and
// returns the new count, `more` decodes the next piece and returns 0 at the end of data.
typedef int (*drain_fp)(wex_istr *s, pdc_byte *buf, int done, int n);
typedef int (*more_fp)(wex_istr *s);

static int piece_fill(wex_istr *s, pdc_byte *buf, int n, drain_fp drain, more_fp more)
{
    if (s->eod)
        return 0;
    if (n < 1)
        return n;
    int done = 0;
    for (;;)
    {
        // Drains first, so `more` runs only when the previous piece is used up and buf has room
        // left. The decoders rely on this: lzw_more starts with an empty stack, and eod is never
        // set while bytes are waiting.
        done = (*drain)(s, buf, done, n);
        if (done == n || !(*more)(s))
            return done;
    }
}

// ---- LZW ----------------------------------------------------------------------------------------

#define LZW_TABLE 4100
// Limits the length of the string a single code can expand to.
#define LZW_STACK 4096

struct lzw_state
{
    wex_pred pred;
    // Entry k stands for the string of code prefix[k] followed by the byte suffix[k]. Entries from
    // 258 up to next - 1 are valid.
    uint16_t prefix[LZW_TABLE];
    pdc_byte suffix[LZW_TABLE];
    int next;
    int codelen;
    uint32_t bits;
    int nbits;
    // A string is pushed from its last byte to its first, so popping in lzw_drain restores the
    // order.
    pdc_byte stack[LZW_STACK];
    int sp;
    // The code before this one; 256 means none since the last clear, so no table entry can be
    // formed yet.
    int prev;
    int firstbyte;
    // 1 when codes grow one entry early: 10-bit codes then begin once next is 511 rather than 512.
    int early;
};

// Moves the decoded bytes on the stack into buf from `done` on; returns the new count.
static int lzw_drain(wex_istr *s, pdc_byte *buf, int done, int n)
{
    lzw_state *z = (lzw_state *)s->st;
    while (z->sp > 0 && done < n)
        buf[done++] = z->stack[--z->sp];
    return done;
}

// Decodes the next code onto the stack: 1, or 0 at the end of data.
static int lzw_more(wex_istr *s)
{
    lzw_state *z = (lzw_state *)s->st;
    // Codes are packed highest bit first. Fewer than codelen bits are left over, so with 12-bit
    // codes at most 11 + 8 = 19 are held and the 32-bit store suffices; older bits are masked off
    // below.
    while (z->nbits < z->codelen)
    {
        pdc_byte b;
        if (wex_istr_read(s->up, &b, 1) < 1)
            wex_format_error(s->ctx, "pdp_filter", 1);
        z->bits = (z->bits << 8) | b;
        z->nbits += 8;
    }
    int code = (int)((z->bits >> (z->nbits - z->codelen)) & ((1u << z->codelen) - 1));
    z->nbits -= z->codelen;
    if (code == 257)
    {
        s->eod = 1;
        return 0;
    }
    if (code == 256)
    {
        // Old entries need no wiping, since next decides which ones count. Returning 1 with an
        // empty stack just makes piece_fill ask again.
        z->codelen = 9;
        z->next = 258;
        z->prev = 256;
        return 1;
    }
    if (z->prev == 256)
    {
        // With no previous code there is no string to refer to, so the first code must be a plain
        // byte.
        if (code > 255)
            wex_format_error(s->ctx, "pdp_filter", 2);
        z->stack[z->sp++] = (pdc_byte)code;
        z->firstbyte = code;
        z->prev = code;
        return 1;
    }
    int c = code;
    // The code names the entry about to be made: the previous string plus its own first byte.
    // After a clear, codes 65 and 258 yield 65, then 65 65. The extra byte comes last, so it is
    // pushed first.
    if (c >= z->next)
    {
        z->stack[z->sp++] = (pdc_byte)z->firstbyte;
        c = z->prev;
    }
    // Follows the prefix chain down to a plain byte, which is the first byte of the string.
    while (c > 256)
    {
        if (c >= z->next)
            wex_format_error(s->ctx, "pdp_filter", 3);
        if (z->sp >= LZW_STACK)
            wex_format_error(s->ctx, "pdp_filter", 4);
        z->stack[z->sp++] = z->suffix[c];
        c = z->prefix[c];
    }
    if (z->sp >= LZW_STACK)
        wex_format_error(s->ctx, "pdp_filter", 4);
    z->stack[z->sp++] = (pdc_byte)c;
    z->firstbyte = c;
    // The new entry is the previous string plus the first byte of the current one, so it can be
    // filled in only after the chain has been walked.
    z->suffix[z->next] = (pdc_byte)c;
    z->prefix[z->next] = (uint16_t)z->prev;
    z->prev = code;
    ++z->next;
    if (z->next >= LZW_TABLE)
        wex_error(s->ctx, 4380, NULL, NULL);
    // Stays at 12 bits once reached. Entries may still be added after that, until the table size
    // check above raises an error.
    if (z->next == (1 << z->codelen) - z->early && z->codelen < 12)
        ++z->codelen;
    return 1;
}

static int lzw_raw_fill(wex_istr *s, pdc_byte *buf, int n)
{
    return piece_fill(s, buf, n, lzw_drain, lzw_more);
}

static int lzw_fill(wex_istr *s, pdc_byte *buf, int n)
{
    return predicted_fill(s, buf, n, lzw_raw_fill);
}

static void lzw_close(wex_istr *s)
{
    lzw_state *z = (lzw_state *)s->st;
    wex_istr_delete(s->up);
    if (z != NULL)
    {
        pred_cleanup(s->ctx->pdc, &z->pred);
        pdc_free(s->ctx->pdc, z);
    }
}

void wex_init_lzw(wex_istr *s, const wex_dparms *dp)
{
    s->kind = wex_kind_lzw;
    s->fill = lzw_fill;
    s->close = lzw_close;
    lzw_state *z = (lzw_state *)pdc_calloc(s->ctx->pdc, sizeof *z, "wex_init_lzw");
    s->st = z;
    // The same state a clear code produces, so data that do not begin with 256 decode as well.
    z->next = 258;
    z->codelen = 9;
    z->prev = 256;
    z->early = dp->earlychange != 0 ? 1 : 0;
    pred_init(s, &z->pred, dp);
}

// ---- ASCIIHex, ASCII85, RunLength -------------------------------------------------------------

static void close_upstream(wex_istr *s)
{
    wex_istr_delete(s->up);
    pdc_free(s->ctx->pdc, s->st);
}

// The next byte from upstream as 0 to 255, or -1 when none could be read.
static int up_getc(wex_istr *s)
{
    pdc_byte b;
    return wex_istr_read(s->up, &b, 1) < 1 ? -1 : b;
}

static int ahx_fill(wex_istr *s, pdc_byte *buf, int n)
{
    if (s->eod || n < 1)
        return 0;
    int done = 0;
    while (done < n)
    {
        int c;
        do
            c = up_getc(s);
        while (pdc_isPSspace(c));
        // The end of the input counts as the end marker here, so a missing > is tolerated.
        if (c == '>' || c < 0)
        {
            s->eod = 1;
            return done;
        }
        int d1 = pdc_hexdigit(c);
        if (d1 < 0)
            wex_error(s->ctx, 4378, NULL, NULL);
        do
            c = up_getc(s);
        while (pdc_isPSspace(c));
        if (c == '>' || c < 0)
        {
            // An odd last digit is completed with 0: "7>" gives 0x70.
            buf[done++] = (pdc_byte)(d1 * 16);
            s->eod = 1;
            return done;
        }
        int d2 = pdc_hexdigit(c);
        if (d2 < 0)
            wex_error(s->ctx, 4378, NULL, NULL);
        buf[done++] = (pdc_byte)(d1 * 16 + d2);
    }
    return done;
}

void wex_init_ahx(wex_istr *s)
{
    s->kind = wex_kind_ahx;
    s->fill = ahx_fill;
    s->close = close_upstream;
}

struct a85_state
{
    pdc_byte group[4];
    int pending; // bytes of the group not yet delivered, at its end
};

// Decodes the next group into the state; returns its byte count.
static int a85_group(wex_istr *s, a85_state *a)
{
    if (s->eod)
        return 0;
    uint32_t v = 0;
    int c = 0;
    for (;;)
    {
        int ch = up_getc(s);
        if (ch < 0)
            break;
        if (pdc_isPSspace(ch))
            continue;
        if (ch == 'z')
        {
            // z is shorthand for a group of four zero bytes.
            memset(a->group, 0, 4);
            return 4;
        }
        // The > of the end marker is left unread in the upstream stage.
        if (ch == '~')
        {
            s->eod = 1;
            break;
        }
        if (ch < '!' || ch > 'u')
            wex_format_error(s->ctx, "pdp_filter", 5);
        // Five base-85 digits make one 32-bit value, highest digit first: "87cUR" has the digits
        // 23, 22, 66, 52, 49, which give 0x48656C6C, the bytes "Hell".
        v = v * 85 + (uint32_t)(ch - '!');
        if (++c == 5)
        {
            for (int i = 0; i < 4; ++i)
                a->group[i] = (pdc_byte)(v >> (24 - 8 * i));
            return 4;
        }
    }
    if (c == 0)
        return 0;
    // One digit carries less than a byte, so a final group needs at least two.
    if (c == 1)
        wex_format_error(s->ctx, "pdp_filter", 6);
    // Pads with the highest digit, so that the cut-off low digits cannot pull the kept bytes down:
    // "5l" gives 1090685999, whose top byte is 65. Padding with zeros would give 64.
    for (int i = c; i < 5; ++i)
        v = v * 85 + 84;
    for (int i = 0; i < 4; ++i)
        a->group[i] = (pdc_byte)(v >> (24 - 8 * i));
    // Needed when the input ended without ~, so that the next call does not read upstream again.
    s->eod = 1;
    return c - 1;
}

static int a85_fill(wex_istr *s, pdc_byte *buf, int n)
{
    a85_state *a = (a85_state *)s->st;
    int done = 0;
    for (;;)
    {
        while (a->pending > 0 && done < n)
        {
            // Undelivered bytes always sit at the end of the group, so the index follows from
            // pending alone: 4 pending starts at 0, 1 pending at 3.
            buf[done++] = a->group[4 - a->pending];
            --a->pending;
        }
        if (done >= n)
            return done;
        int k = a85_group(s, a);
        if (k == 0)
            return done;
        // a short final group keeps its first bytes at the front
        if (k < 4)
            memmove(a->group + 4 - k, a->group, (size_t)k);
        a->pending = k;
    }
}

void wex_init_a85(wex_istr *s)
{
    s->kind = wex_kind_a85;
    s->fill = a85_fill;
    s->close = close_upstream;
    // Zeroed state means nothing is pending, so the first fill begins by decoding a group.
    s->st = pdc_calloc(s->ctx->pdc, sizeof(a85_state), "wex_init_a85");
}

struct rl_state
{
    // Holds the byte to repeat. At most one of repeat and literal is above zero, because rl_more
    // runs only after both are used up.
    int byte;
    int repeat;
    int literal;
};

// Moves the pending literal or repeated bytes into buf from `done` on; returns the new count.
static int rl_drain(wex_istr *s, pdc_byte *buf, int done, int n)
{
    rl_state *r = (rl_state *)s->st;
    if (r->literal > 0)
    {
        int k = r->literal < n - done ? r->literal : n - done;
        // Literal bytes go from upstream straight into the caller's buffer. Running out inside a
        // run is an error, unlike an end before a length byte.
        if (wex_istr_read_full(s->up, buf + done, k) < k)
            wex_error(s->ctx, 4326, NULL, NULL);
        r->literal -= k;
        done += k;
    }
    while (r->repeat > 0 && done < n)
    {
        buf[done++] = (pdc_byte)r->byte;
        --r->repeat;
    }
    return done;
}

// Reads the next length byte: 1, or 0 at the end of data.
static int rl_more(wex_istr *s)
{
    rl_state *r = (rl_state *)s->st;
    int len = up_getc(s);
    if (len < 0 || len == 128)
    {
        s->eod = 1;
        return 0;
    }
    // 0 to 127 announce 1 to 128 literal bytes, which rl_drain fetches later: a length byte of 2
    // means 3 bytes follow.
    if (len < 128)
        r->literal = len + 1;
    else
    {
        r->byte = up_getc(s);
        if (r->byte < 0)
            wex_error(s->ctx, 4326, NULL, NULL);
        // 129 to 255 give 128 down to 2 copies: 254 repeats the next byte 3 times.
        r->repeat = 257 - len;
    }
    return 1;
}

static int rl_fill(wex_istr *s, pdc_byte *buf, int n)
{
    return piece_fill(s, buf, n, rl_drain, rl_more);
}

void wex_init_rl(wex_istr *s)
{
    s->kind = wex_kind_rl;
    s->fill = rl_fill;
    s->close = close_upstream;
    s->st = pdc_calloc(s->ctx->pdc, sizeof(rl_state), "wex_init_rl");
}
