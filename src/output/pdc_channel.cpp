// Memory buffers with their deflate and encryption state, the output channels and the one
// write entry through which every byte of a document passes.
#include "output/pdc_output_priv.h"

#include <string.h>

#include <libdeflate.h>

// ---- zlib through the core allocator ------------------------------------------------------------

static void zlib_error(pdc_core *pdc, const char *step)
{
    pdc_error(pdc, 1050, step, nullptr, nullptr, nullptr);
}

// Sets up deflate state z at the buffer's level, allocating through the core. Raises 1000
// when memory runs out, 1050 for any other failure; returns false then.
static bool deflate_init_state(pdc_core *pdc, pdc_membuf *buf, z_stream *z)
{
    memset(z, 0, sizeof *z);
    buf->zmem.pdc = pdc;
    buf->zmem.failed = 0;
    z->zalloc = pdc_zlib_alloc;
    z->zfree = pdc_zlib_free;
    // zlib keeps this address, and its state also points back to z. A buffer with a live deflate
    // state must therefore not be moved or copied to another address.
    z->opaque = &buf->zmem;
    if (deflateInit2(z, buf->level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        // zlib has freed what it got
        pdc_zlib_check_memory(pdc, &buf->zmem, "deflateInit");
        zlib_error(pdc, "deflateInit");
        return false;
    }
    return true;
}

// The full-size deflate state at the buffer's level. Raises 1000 or 1050.
static void deflate_start(pdc_core *pdc, pdc_membuf *buf)
{
    if (!deflate_init_state(pdc, buf, &buf->z))
        return;
    // Set only after success, because pdc_membuf_cleanup takes it as the order to call deflateEnd.
    // z_level remembers the level the state was built with.
    buf->deflate_ready = 1;
    buf->z_level = buf->level;
}

// ---- buffers ------------------------------------------------------------------------------------

void pdc_membuf_boot(pdc_membuf *buf)
{
    // The null pointers and the zero deflate_ready tell pdc_membuf_init and the cleanup what
    // exists. Calling it on a buffer that already owns memory would lose that memory.
    memset(buf, 0, sizeof *buf);
    buf->level_in_effect = -1;
    buf->objnum = -1;
}

static void membuf_set_crypt(pdc_output *out, pdc_membuf *buf)
{
    buf->encrypting = 0;
    // With attachmentsonly the streams stay plain by default, but the cipher context is made all
    // the same as soon as the document has encryption. It is kept from one stream to the next.
    buf->encrypt_streams = out->crypt != nullptr && !out->attachmentsonly;
    if (out->crypt != nullptr && buf->cryptctx == nullptr)
        buf->cryptctx = pdc_cryptctx_new(out->core);
}

// The per-stream state of a buffer as a document (or a memory stream) begins.
static void membuf_reset_stream(pdc_output *out, pdc_membuf *buf)
{
    membuf_set_crypt(out, buf);
    buf->objnum = -1;
    buf->gen = 0;
    buf->compressing = 0;
    buf->level = out->compresslevel;
    buf->level_in_effect = -1;
    // Only notes the difference. The streaming state is rebuilt when a stream really needs it, in
    // start_streaming.
    buf->level_changed = buf->level != buf->z_level;
}

void pdc_membuf_init(pdc_output *out, pdc_membuf *buf)
{
    pdc_core *pdc = out->core;
    buf->base =
        static_cast<pdc_byte *>(pdc_realloc(pdc, buf->base, PDC_MEMBUF_INIT, "pdc_membuf_init"));
    buf->cur = buf->base;
    buf->end = buf->base + PDC_MEMBUF_INIT;
    buf->incr = PDC_MEMBUF_INIT;
    if (buf->cryptbuf == nullptr)
    {
        buf->cryptbuf =
            static_cast<pdc_byte *>(pdc_malloc(pdc, PDC_CRYPTBUF_INIT, "pdc_membuf_init"));
        buf->cryptbuf_size = PDC_CRYPTBUF_INIT;
    }
    membuf_reset_stream(out, buf);
    if (!buf->deflate_ready)
        deflate_start(pdc, buf);
    // Computed again because deflate_start may just have set z_level. A fresh buffer at level 6
    // compared 6 with 0 in the reset above; now both are 6 and no rebuild is due.
    buf->level_changed = buf->level != buf->z_level;
}

// Prepares a used buffer for its next stream: the contents are dropped and memory that grew goes
// back to its initial size, while the deflate state, input stage and cipher context stay for
// reuse. It needs an earlier pdc_membuf_init.
void pdc_membuf_reinit(pdc_output *out, pdc_membuf *buf)
{
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, buf->base != nullptr && buf->cur != nullptr && buf->end != nullptr);
    if ((size_t)(buf->end - buf->base) > PDC_MEMBUF_INIT)
        buf->base = static_cast<pdc_byte *>(
            pdc_realloc(pdc, buf->base, PDC_MEMBUF_INIT, "pdc_membuf_reinit"));
    buf->cur = buf->base;
    buf->end = buf->base + PDC_MEMBUF_INIT;
    buf->incr = PDC_MEMBUF_INIT;
    PDC_OUT_ASSERT(pdc, buf->cryptbuf != nullptr);
    if (buf->cryptbuf_size > PDC_CRYPTBUF_INIT)
    {
        buf->cryptbuf = static_cast<pdc_byte *>(
            pdc_realloc(pdc, buf->cryptbuf, PDC_CRYPTBUF_INIT, "pdc_membuf_reinit"));
        buf->cryptbuf_size = PDC_CRYPTBUF_INIT;
    }
    membuf_reset_stream(out, buf);
}

// With keepbase the written bytes stay readable through base and cur, while all working state
// goes. Pointers and flags are cleared along with what they describe, so pdc_membuf_init can build
// the buffer up again.
void pdc_membuf_cleanup(pdc_core *pdc, pdc_membuf *buf, int keepbase)
{
    if (!keepbase)
    {
        pdc_free(pdc, buf->base);
        buf->base = buf->cur = buf->end = nullptr;
    }
    if (buf->cryptctx != nullptr)
    {
        pdc_cryptctx_delete(buf->cryptctx);
        buf->cryptctx = nullptr;
    }
    pdc_free(pdc, buf->cryptbuf);
    buf->cryptbuf = nullptr;
    buf->cryptbuf_size = 0;
    pdc_free(pdc, buf->zin);
    buf->zin = nullptr;
    buf->zin_len = 0;
    if (buf->deflate_ready)
    {
        deflateEnd(&buf->z);
        buf->deflate_ready = 0;
    }
    if (buf->whole != nullptr)
    {
        libdeflate_free_compressor(buf->whole);
        buf->whole = nullptr;
    }
    buf->zin_cap = 0;
    buf->zact = nullptr;
    buf->compressing = 0;
    buf->encrypting = 0;
    buf->level_in_effect = -1;
}

// A stream being gathered is still compressed at level_in_effect, fixed when it began. Only its
// change to streaming, or the next stream, picks up the new level.
void pdc_membuf_set_compresslevel(pdc_membuf *buf, int level)
{
    buf->level = level;
    buf->level_changed = level != buf->z_level;
}

// Does no bounds check: the caller has made room with pdc_membuf_ensure or tested it.
void pdc_membuf_put(pdc_membuf *buf, const void *data, size_t n)
{
    memcpy(buf->cur, data, n);
    buf->cur += n;
}

// Takes an offset because growing may move base. The range must lie within bytes already written.
void pdc_membuf_patch(pdc_membuf *buf, size_t offset, const void *data, size_t n)
{
    memcpy(buf->base + offset, data, n);
}

void pdc_membuf_grow(pdc_core *pdc, pdc_membuf *buf, size_t n)
{
    size_t len = pdc_membuf_len(buf);
    size_t size = (size_t)(buf->end - buf->base);
    // The increment doubles up to its maximum, so a long stream needs few reallocations. For a
    // size and increment of 100, with 90 bytes used and 350 wanted, newsize goes 200, 400, 800 and
    // the next growth starts with 800, if the maximum allows.
    size_t newsize = pdc_add_size(pdc, size, buf->incr, "pdc_membuf_grow");
    for (;;)
    {
        if (buf->incr < PDC_MEMBUF_MAXINCR)
            buf->incr *= 2;
        if (newsize - len >= n)
            break;
        newsize = pdc_add_size(pdc, newsize, buf->incr, "pdc_membuf_grow");
    }
    buf->base = static_cast<pdc_byte *>(pdc_realloc(pdc, buf->base, newsize, "pdc_membuf_grow"));
    // The block may have moved, so cur is rebuilt from the length saved at the start.
    buf->cur = buf->base + len;
    buf->end = buf->base + newsize;
}

void pdc_membuf_ensure(pdc_output *out, pdc_membuf *buf, size_t n)
{
    if (pdc_membuf_has_room(buf, n))
        return;
    // Only the main buffer can pass its bytes on to make room; a memory stream has to keep its
    // contents and grows. The second test covers a flush that did not free enough.
    if (buf == &out->buffer)
        pdc_flush_stream(out);
    if (!pdc_membuf_has_room(buf, n))
        pdc_membuf_grow(out->core, buf, n);
}

// The scratch block grows to exactly n and keeps that size for later steps, until
// pdc_membuf_reinit shrinks it.
void pdc_check_crypt_buf(pdc_core *pdc, pdc_membuf *buf, size_t n)
{
    if (buf->cryptbuf_size >= n)
        return;
    buf->cryptbuf =
        static_cast<pdc_byte *>(pdc_realloc(pdc, buf->cryptbuf, n, "pdc_check_crypt_buf"));
    buf->cryptbuf_size = n;
}

// ---- encryption steps -------------------------------------------------------------------------

void pdc_membuf_begin_crypt(pdc_output *out, pdc_membuf *buf)
{
    // Writes at cur without checking for space, as do the two steps below; the caller reserves it
    // first. The return value is the number of bytes produced, which need not equal the input.
    buf->cur += pdc_encrypt_begin(buf->cryptctx, out->crypt, buf->objnum, buf->gen, buf->cur);
}

void pdc_membuf_put_encrypted(pdc_membuf *buf, const void *data, size_t n)
{
    buf->cur += pdc_encrypt_data(buf->cryptctx, n, static_cast<const pdc_byte *>(data), buf->cur);
}

void pdc_membuf_end_crypt(pdc_membuf *buf)
{
    buf->cur += pdc_encrypt_end(buf->cryptctx, buf->cur);
}

// ---- compression ------------------------------------------------------------------------------

void pdc_begin_compress(pdc_core *pdc, pdc_membuf *buf)
{
    // Starts a stream in gathering mode. Input collects in zin while zact is null; a non-null zact
    // means that zlib is already streaming. The stage is allocated once and reused by later
    // streams.
    PDC_OUT_ASSERT(pdc, buf->level >= 1 && buf->deflate_ready);
    buf->level_in_effect = buf->level;
    if (buf->zin == nullptr)
    {
        buf->zin = static_cast<pdc_byte *>(pdc_malloc(pdc, PDC_DEFLATE_STAGE, "pdc_begin_compress"));
        buf->zin_cap = PDC_DEFLATE_STAGE;
    }
    buf->zin_len = 0;
    buf->compressing = 1;
    // gathered whole until it outgrows what may be held
    buf->zact = nullptr;
}

// Ends a state whose level no longer applies; false with 1050 raised when zlib refuses.
static bool end_deflate_state(pdc_core *pdc, z_stream *z)
{
    // A stream abandoned by an error ends with Z_DATA_ERROR: that is no failure here.
    if (deflateEnd(z) == Z_STREAM_ERROR)
    {
        zlib_error(pdc, "deflateEnd");
        return false;
    }
    return true;
}

// The zlib state, freshly reset at the current level, for a stream that streams. Raises 1000
// or 1050.
static void start_streaming(pdc_core *pdc, pdc_membuf *buf)
{
    z_stream *z = &buf->z;
    // Stays true when an existing state is reused and must be reset. A newly built state is fresh
    // already.
    bool ready = true;
    if (buf->level_changed)
    {
        if (!end_deflate_state(pdc, z))
            return;
        // Cleared before the new state is built, so that if deflate_start raises, the ended state
        // is not taken for a live one.
        buf->deflate_ready = 0;
        deflate_start(pdc, buf);
        buf->level_changed = 0;
        ready = false;
    }
    if (ready && deflateReset(z) != Z_OK)
    {
        zlib_error(pdc, "deflateReset");
        return;
    }
    z->next_in = nullptr;
    z->avail_in = 0;
    // Set last: a null zact after the call tells pdc_membuf_write that streaming did not start.
    buf->zact = z;
}

static void deflate_plain(pdc_output *out, pdc_membuf *buf, size_t n)
{
    // An output window that still has space is used further, as cur equals next_out after each
    // step. A new one must be taken from cur after pdc_membuf_ensure, which may flush the buffer
    // or move it.
    if (buf->zact->avail_out == 0)
    {
        pdc_membuf_ensure(out, buf, n);
        size_t avail = pdc_membuf_avail(buf);
        buf->zact->next_out = buf->cur;
        // zlib counts output space in a 32-bit field, so a larger free area is offered in part.
        buf->zact->avail_out = avail > UINT32_MAX ? UINT32_MAX : (uInt)avail;
    }
    if (deflate(buf->zact, Z_NO_FLUSH) != Z_OK)
    {
        zlib_error(out->core, "Z_NO_FLUSH");
        return;
    }
    buf->cur = buf->zact->next_out;
}

static void deflate_crypt(pdc_output *out, pdc_membuf *buf, size_t n)
{
    // Compressed bytes go to the scratch block first and are then encrypted into the buffer;
    // encrypted data would hardly compress. Room for the result is made before deflate runs.
    pdc_membuf_ensure(out, buf, n + 16);
    pdc_check_crypt_buf(out->core, buf, n);
    buf->zact->next_out = buf->cryptbuf;
    buf->zact->avail_out = (uInt)n;
    if (deflate(buf->zact, Z_NO_FLUSH) != Z_OK)
    {
        zlib_error(out->core, "Z_NO_FLUSH");
        return;
    }
    pdc_membuf_put_encrypted(buf, buf->cryptbuf, (size_t)(buf->zact->next_out - buf->cryptbuf));
    // The window was the scratch buffer: the next step opens a new one.
    buf->zact->avail_out = 0;
}

// Hands `len` bytes to zlib's streaming deflate, the output going to the buffer.
static void deflate_input(pdc_output *out, pdc_membuf *buf, const pdc_byte *p, size_t len)
{
    // A guess at the compressed size, not a limit: deflate is called again while input remains. An
    // input of 1000 bytes asks for 266 bytes of space, provided the cap is not lower.
    size_t window = len / 4 + 16;
    if (window > PDC_MEMBUF_INIT)
        window = PDC_MEMBUF_INIT;
    buf->zact->next_in = const_cast<pdc_byte *>(p);
    // Pieces above the width of zlib's counter go in turn.
    size_t rest = len;
    // Forces a new window, since other writes or a flush may have moved cur since the last call.
    buf->zact->avail_out = 0;
    do
    {
        // 3 GiB, for example, go in as three pieces of 1 GiB. The loop runs at least once, so len
        // must not be 0: deflate reports an error when it can make no progress. The callers test
        // for that.
        uInt chunk = rest > 0x40000000 ? 0x40000000 : (uInt)rest;
        buf->zact->avail_in = chunk;
        rest -= chunk;
        do
        {
            if (buf->encrypting)
                deflate_crypt(out, buf, window);
            else
                deflate_plain(out, buf, window);
        } while (buf->zact->avail_in > 0);
    } while (rest > 0);
}

// The libdeflate level of a zlib level: one above it compresses page contents, vectors,
// fonts and profiles smaller than zlib and at less cost; at the same level libdeflate
// writes some texts up to 4 % larger (bench/README).
static int whole_level(int level)
{
    // Level 6 becomes 7; 8 and 9 both become 9.
    return level < 9 ? level + 1 : 9;
}

// Compresses the gathered stream in one call. Raises 1000 or 1050.
static void deflate_whole(pdc_output *out, pdc_membuf *buf)
{
    pdc_core *pdc = out->core;
    int level = whole_level(buf->level_in_effect);
    // A libdeflate compressor is tied to its level, so the kept one serves as long as the level
    // matches and is replaced otherwise.
    if (buf->whole != nullptr && buf->whole_level != level)
    {
        libdeflate_free_compressor(buf->whole);
        buf->whole = nullptr;
    }
    if (buf->whole == nullptr)
    {
        // libdeflate's only allocator hook is process-wide and may be set only while no
        // compressor exists anywhere in the process (libtiff uses it too): the compressor
        // comes from malloc, a failure is ours to report
        buf->whole = libdeflate_alloc_compressor(level);
        if (buf->whole == nullptr)
        {
            pdc_error(pdc, 1000, "libdeflate_alloc_compressor", "a compressor's", nullptr, nullptr);
            return;
        }
        buf->whole_level = level;
    }
    size_t bound = libdeflate_zlib_compress_bound(buf->whole, buf->zin_len);
    size_t n;
    if (buf->encrypting)
    {
        // The scratch block must hold the worst case, but the output buffer needs room just for
        // the n bytes that came out, plus 16 for the cipher.
        pdc_check_crypt_buf(pdc, buf, bound);
        n = libdeflate_zlib_compress(buf->whole, buf->zin, buf->zin_len, buf->cryptbuf, bound);
        if (n != 0)
        {
            pdc_membuf_ensure(out, buf, n + 16);
            pdc_membuf_put_encrypted(buf, buf->cryptbuf, n);
        }
    }
    else
    {
        // Compresses straight into the buffer, so the worst case must fit there before the size is
        // known. Only n bytes are then taken; the rest of the room stays free.
        pdc_membuf_ensure(out, buf, bound);
        n = libdeflate_zlib_compress(buf->whole, buf->zin, buf->zin_len, buf->cur,
                                     pdc_membuf_avail(buf));
        buf->cur += n;
    }
    // the bound always fits
    if (n == 0)
        zlib_error(pdc, "libdeflate_zlib_compress");
}

void pdc_end_compress(pdc_output *out, pdc_membuf *buf)
{
    if (buf->compressing && buf->level_in_effect > 0 && buf->deflate_ready)
    {
        // The stream never outgrew the stage, so zlib was not involved and there is nothing to
        // finish.
        if (buf->zact == nullptr)
        {
            deflate_whole(out, buf);
            buf->zin_len = 0;
            buf->level_in_effect = -1;
            buf->compressing = 0;
            return;
        }
        // Small pieces may still wait in the stage; they are part of the stream and must go in
        // before Z_FINISH.
        if (buf->zin_len > 0)
        {
            deflate_input(out, buf, buf->zin, buf->zin_len);
            buf->zin_len = 0;
        }
        int rc;
        z_stream *z = buf->zact;
        do
        {
            if (buf->encrypting)
            {
                // 128 bytes of compressed output plus 16 for the cipher.
                pdc_membuf_ensure(out, buf, 144);
                pdc_check_crypt_buf(out->core, buf, 128);
                z->next_out = buf->cryptbuf;
                z->avail_out = 128;
            }
            else
            {
                // the rest straight into the buffer, in few steps
                pdc_membuf_ensure(out, buf, 1024);
                size_t avail = pdc_membuf_avail(buf);
                z->next_out = buf->cur;
                z->avail_out = avail > UINT32_MAX ? UINT32_MAX : (uInt)avail;
            }
            // Z_OK means that the output space ran out first, so the loop opens another window and
            // calls again until Z_STREAM_END.
            rc = deflate(z, Z_FINISH);
            if (rc != Z_OK && rc != Z_STREAM_END)
            {
                zlib_error(out->core, "Z_FINISH");
                return;
            }
            if (buf->encrypting)
                pdc_membuf_put_encrypted(buf, buf->cryptbuf,
                                         (size_t)(z->next_out - buf->cryptbuf));
            else
                buf->cur = z->next_out;
        } while (rc != Z_STREAM_END);
        buf->level_in_effect = -1;
    }
    // Also reached when no compression was under way, so the call is harmless for an uncompressed
    // stream.
    buf->compressing = 0;
}

// Whether `len` more bytes keep the stream whole: the stage grows for them up to the limit.
// A document that passes its output on early holds no more than the stage; a memory stream
// is held whole anyway. Raises 1000.
static bool gather_whole(pdc_output *out, pdc_membuf *buf, size_t len)
{
    size_t limit = buf != &out->buffer || out->flush < 2 ? PDC_DEFLATE_WHOLE : PDC_DEFLATE_STAGE;
    // Subtracting from the limit avoids an overflow in zin_len + len. It relies on zin_len not
    // exceeding the limit, which holds because no more than that is gathered.
    if (len > limit - buf->zin_len)
        return false;
    size_t need = buf->zin_len + len;
    if (need > buf->zin_cap)
    {
        size_t cap = buf->zin_cap;
        // Doubling starts from the stage size, so cap is not 0. From 100 with 350 needed it goes
        // 200, 400; a limit of 380 would cut that to 380, still enough because need is within the
        // limit.
        while (cap < need)
            cap *= 2;
        if (cap > limit)
            cap = limit;
        buf->zin = static_cast<pdc_byte *>(pdc_realloc(out->core, buf->zin, cap, "gather_whole"));
        buf->zin_cap = cap;
    }
    return true;
}

void pdc_membuf_write(pdc_output *out, pdc_membuf *buf, const void *data, size_t len)
{
    const pdc_byte *p = static_cast<const pdc_byte *>(data);
    if (len == 0)
        return; // deflate refuses a step without input
    if (!buf->compressing || !buf->deflate_ready)
    {
        if (!buf->encrypting && pdc_membuf_has_room(buf, len))
        {
            memcpy(buf->cur, p, len);
            buf->cur += len;
            return;
        }
        while (len > 0)
        {
            // Pieces of limited size let pdc_membuf_ensure flush the main buffer between them
            // instead of growing it to hold the whole input.
            size_t n = len < PDC_MEMBUF_INIT ? len : PDC_MEMBUF_INIT;
            if (buf->encrypting)
            {
                pdc_membuf_ensure(out, buf, n + 16);
                pdc_membuf_put_encrypted(buf, p, n);
            }
            else
            {
                pdc_membuf_ensure(out, buf, n);
                pdc_membuf_put(buf, p, n);
            }
            p += n;
            len -= n;
        }
        return;
    }

    if (buf->zact == nullptr)
    {
        if (gather_whole(out, buf, len))
        {
            memcpy(buf->zin + buf->zin_len, p, len);
            buf->zin_len += len;
            return;
        }
        // too large to hold: zlib streams it from here, beginning with what was gathered
        start_streaming(out->core, buf);
        if (buf->zact == nullptr)
            return;
        // The gathered bytes precede the new ones in the stream, so zlib has to get them first.
        if (buf->zin_len > 0)
        {
            deflate_input(out, buf, buf->zin, buf->zin_len);
            buf->zin_len = 0;
        }
    }
    // small pieces wait in the stage; a large one goes straight in after what waits
    if (len < PDC_DEFLATE_STAGE)
    {
        // While zlib streams, the stage is emptied as soon as the next piece would take it past
        // PDC_DEFLATE_STAGE, even if its block grew larger during gathering.
        if (buf->zin_len + len > PDC_DEFLATE_STAGE)
        {
            deflate_input(out, buf, buf->zin, buf->zin_len);
            buf->zin_len = 0;
        }
        memcpy(buf->zin + buf->zin_len, p, len);
        buf->zin_len += len;
        return;
    }
    if (buf->zin_len > 0)
    {
        deflate_input(out, buf, buf->zin, buf->zin_len);
        buf->zin_len = 0;
    }
    deflate_input(out, buf, p, len);
}

// ---- channels --------------------------------------------------------------------------------

static void stream_write(pdc_output *out, pdc_channel *, const void *data, size_t len)
{
    // The channel is ignored: all plain channels write to the one main buffer and differ only in
    // their stream info.
    pdc_membuf_write(out, &out->buffer, data, len);
}

static pdc_stream_info *stream_info_of(pdc_output *out, pdc_channel *ch)
{
    PDC_OUT_ASSERT(out->core, pdc_channel_kind(ch) == pdc_chan_plain);
    // The cast relies on the channel header being at the start of the larger struct; the assertion
    // above checks the kind first.
    return &reinterpret_cast<pdc_plain_channel *>(ch)->info;
}

static void stream_mark(pdc_output *out, pdc_channel *ch)
{
    stream_info_of(out, ch)->start = pdc_tell_out(out);
}

static void stream_length(pdc_output *out, pdc_channel *ch)
{
    pdc_stream_info *info = stream_info_of(out, ch);
    // The difference of two output positions, so it counts bytes after compression and encryption.
    // stream_mark must have run before.
    info->length = pdc_tell_out(out) - info->start;
}

static pdc_membuf *stream_membuf(pdc_output *out, pdc_channel *ch)
{
    PDC_OUT_ASSERT(out->core, pdc_channel_kind(ch) == pdc_chan_plain);
    return &out->buffer;
}

static pdc_memstream_channel *memstream_of(pdc_output *out, pdc_channel *ch)
{
    PDC_OUT_ASSERT(out->core, pdc_channel_kind(ch) == pdc_chan_memstream);
    return reinterpret_cast<pdc_memstream_channel *>(ch);
}

static void memstream_write(pdc_output *out, pdc_channel *ch, const void *data, size_t len)
{
    pdc_membuf_write(out, &reinterpret_cast<pdc_memstream_channel *>(ch)->buf, data, len);
}

static void memstream_mark(pdc_output *out, pdc_channel *ch)
{
    pdc_memstream_channel *ms = memstream_of(out, ch);
    // Positions of a memory stream count from the start of its own buffer, not from the start of
    // the output.
    ms->info.start = (pdc_off_t)pdc_membuf_len(&ms->buf);
}

static void memstream_length(pdc_output *out, pdc_channel *ch)
{
    pdc_memstream_channel *ms = memstream_of(out, ch);
    ms->info.length = (pdc_off_t)pdc_membuf_len(&ms->buf) - ms->info.start;
}

static void memstream_cleanup(pdc_output *out, pdc_channel *ch)
{
    pdc_membuf_cleanup(out->core, &memstream_of(out, ch)->buf, 0);
}

static pdc_stream_info *memstream_info(pdc_output *out, pdc_channel *ch)
{
    return &memstream_of(out, ch)->info;
}

static pdc_membuf *memstream_membuf(pdc_output *out, pdc_channel *ch)
{
    return &memstream_of(out, ch)->buf;
}

// The null entry is the cleanup: a plain channel owns nothing but its own struct, which
// pdc_channel_release frees.
static const pdc_channel_rtti pdc_stream_rtti = {
    pdc_chan_plain, stream_write,   stream_mark,   stream_length,
    nullptr,        stream_info_of, stream_membuf,
};

static const pdc_channel_rtti pdc_memstream_rtti = {
    pdc_chan_memstream, memstream_write, memstream_mark,   memstream_length,
    memstream_cleanup,  memstream_info,  memstream_membuf,
};

const pdc_channel_rtti pdc_cos_rtti = {
    pdc_chan_cos, pdc_cos_write, nullptr, nullptr, nullptr, nullptr, nullptr,
};

pdc_stream_info *pdc_channel_info(pdc_output *out, pdc_channel *ch)
{
    // Channels with pdc_cos_rtti have neither info nor membuf, so callers must know the kind
    // before they ask.
    PDC_OUT_ASSERT(out->core, ch->rtti->info != nullptr);
    return ch->rtti->info(out, ch);
}

pdc_membuf *pdc_channel_membuf(pdc_output *out, pdc_channel *ch)
{
    PDC_OUT_ASSERT(out->core, ch->rtti->membuf != nullptr);
    return ch->rtti->membuf(out, ch);
}

void pdc_write(pdc_output *out, const void *data, size_t size)
{
    if (out->flags & PDC_OUT_NOOUTPUT)
        return;
    // Taken before the bytes reach a channel, so the digest covers the data before compression and
    // encryption.
    if (out->outdigest_on)
        pdc_MD5_Update(&out->outdigest, static_cast<const pdc_byte *>(data), size);
    // The plain channel is the common case: straight into the main buffer.
    pdc_channel *top = out->top;
    pdc_membuf *buf = &out->buffer;
    if (top->rtti == &pdc_stream_rtti)
    {
        // Repeats the short paths of pdc_membuf_write inline, to spare small writes the indirect
        // call. The conditions must agree with those there, or the bytes would get out of order.
        if (!buf->compressing && !buf->encrypting && pdc_membuf_has_room(buf, size))
        {
            memcpy(buf->cur, data, size);
            buf->cur += size;
            return;
        }
        // a compressed stream: small pieces wait in the stage
        if (buf->compressing && buf->deflate_ready && size < PDC_DEFLATE_STAGE &&
            buf->zin_len + size <= PDC_DEFLATE_STAGE)
        {
            // Right both while gathering and while streaming: the stage block holds at least
            // PDC_DEFLATE_STAGE bytes, and zin is handed over before anything that follows it.
            memcpy(buf->zin + buf->zin_len, data, size);
            buf->zin_len += size;
            return;
        }
    }
    top->rtti->write(out, top, data, size);
}

void pdc_stream_info_init(pdc_output *out, pdc_stream_info *info, int lengthid, int flags)
{
    info->compress = (flags & PDC_STREAM_COMPRESS) != 0;
    info->encrypt = (flags & PDC_STREAM_ENCRYPT) != 0;
    info->attachment = (flags & PDC_STREAM_ATTACHMENT) != 0;
    info->savedlevel = -1;
    // A lengthid of 0 asks for a new object id, while any other value, -1 included, is stored as
    // it is.
    info->lengthid = lengthid == 0 ? pdc_alloc_id(out) : lengthid;
    info->length = -1;
    info->start = -1;
}

static void pdc_channel_init(void *item)
{
    *static_cast<pdc_channel **>(item) = nullptr;
}

static void pdc_channel_release_item(void *context, void *item)
{
    pdc_channel_release(static_cast<pdc_output *>(context), *static_cast<pdc_channel **>(item));
}

static constexpr pdc_ced pdf_channel_ced = {sizeof(pdc_channel *), pdc_channel_init,
                                            pdc_channel_release_item, nullptr};
static constexpr pdc_vtr_parms pdf_channel_parms = {0, 20, 10};

void pdc_channel_stack_new(pdc_output *out)
{
    out->channels = pdc_vtr_new(out->core, &pdf_channel_ced, out, &pdf_channel_parms);
    out->top = nullptr;
}

void pdc_channel_stack_delete(pdc_output *out)
{
    // The channels go while the vector and the output object are still whole, since releasing them
    // uses both.
    pdc_channel_stack_reset(out);
    pdc_vtr_delete(out->channels);
    out->channels = nullptr;
}

// Takes ownership of ch even on failure: if the vector cannot take it, the channel is released
// before the error goes on. top changes only after success, so it does not point to a channel that
// is gone.
void pdc_channel_push(pdc_output *out, pdc_channel *ch)
{
    pdc_core *pdc = out->core;
    pdc_channel *volatile pushed = ch;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        *pdc_vtr_push<pdc_channel *>(out->channels) = ch;
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_channel_release(out, pushed);
        pdc_rethrow(pdc);
        return;
    }
    out->top = ch;
}

void pdc_channel_push_plain_internal(pdc_output *out, int lengthid, int flags)
{
    pdc_core *pdc = out->core;
    // Done before the channel is allocated, so an error from pdc_alloc_id leaves no channel
    // behind.
    if (lengthid == 0)
        lengthid = pdc_alloc_id(out);
    pdc_plain_channel *ch = static_cast<pdc_plain_channel *>(
        pdc_malloc(pdc, sizeof(pdc_plain_channel), "pdc_channel_push_plain_internal"));
    ch->ch.rtti = &pdc_stream_rtti;
    pdc_stream_info_init(out, &ch->info, lengthid, flags);
    pdc_channel_push(out, &ch->ch);
    pdc_logg_cond(pdc, 3, trc_output, "\tpdc_channel_push_plain_internal end new %p count %d\n",
                  (void *)ch, pdc_vtr_size(out->channels));
}

void pdc_channel_push_plain(pdc_output *out)
{
    pdc_channel_push_plain_internal(out, -1, 0);
}

static void memstream_init(pdc_output *out, int lengthid, int flags, pdc_memstream_channel *ms)
{
    ms->ch.rtti = &pdc_memstream_rtti;
    ms->out = out;
    ms->objnum = 0;
    // Comes before the steps that can raise, so a cleanup after a failure finds null pointers
    // instead of leftovers.
    pdc_membuf_boot(&ms->buf);
    pdc_stream_info_init(out, &ms->info, lengthid, flags);
    pdc_membuf_init(out, &ms->buf);
}

// A memory-stream channel of its own, for a stream opened while the embedded one is busy.
static pdc_memstream_channel *new_memstream(pdc_output *out, int lengthid, int flags)
{
    pdc_core *pdc = out->core;
    pdc_try_room(pdc);
    pdc_memstream_channel *volatile ms = static_cast<pdc_memstream_channel *>(
        pdc_calloc(pdc, sizeof(pdc_memstream_channel), "pdc_channel_push_memstream"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        memstream_init(out, lengthid, flags, ms);
    }
    if (pdc_catch_intern(pdc))
    {
        // The buffer may be half set up; pdc_membuf_cleanup releases the parts that exist. The
        // struct goes last because it contains the buffer.
        pdc_membuf_cleanup(pdc, &ms->buf, 0);
        pdc_free(pdc, ms);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return ms;
}

void pdc_channel_push_memstream_internal(pdc_output *out, int lengthid, int flags)
{
    pdc_core *pdc = out->core;
    PDC_OUT_ASSERT(pdc, !out->in_objstm);
    if (lengthid == 0)
        lengthid = pdc_alloc_id(out);
    pdc_memstream_channel *ms;
    // State 0 means that the embedded channel is not set up yet, 1 that it is set up and free, 2
    // that it is in use. A nested memory stream finds 2 and gets a channel of its own.
    if (out->memstream_state == 2)
    {
        ms = new_memstream(out, lengthid, flags);
    }
    else
    {
        ms = &out->memstream;
        int state = out->memstream_state;
        out->memstream_state = 2;
        if (state == 1)
        {
            // The buffers of the last use are still there and are just reset, which saves setting
            // up deflate again.
            pdc_stream_info_init(out, &ms->info, lengthid, flags);
            pdc_membuf_reinit(out, &ms->buf);
            ms->objnum = 0;
        }
        else
        {
            PDC_OUT_ASSERT(pdc, state == 0);
            memstream_init(out, lengthid, flags, ms);
        }
    }
    pdc_channel_push(out, &ms->ch);
    pdc_logg_cond(pdc, 3, trc_output, "\tpdc_channel_push_memstream_internal end new %p count %d\n",
                  (void *)ms, pdc_vtr_size(out->channels));
}

void pdc_begin_capture(pdc_output *out)
{
    // a memory stream whose data step never begins: bytes stay as written
    pdc_channel_push_memstream_internal(out, -1, 0);
}

const pdc_byte *pdc_capture_data(pdc_output *out, size_t *len)
{
    // The top channel must be a memory stream. The pointer leads into its buffer, so any further
    // write may move it, and pdc_end_capture ends its use.
    pdc_memstream_channel *ms = memstream_of(out, out->top);
    *len = pdc_membuf_len(&ms->buf);
    return ms->buf.base;
}

void pdc_end_capture(pdc_output *out)
{
    PDC_OUT_ASSERT(out->core, pdc_channel_kind(out->top) == pdc_chan_memstream);
    pdc_channel_pop(out);
}

void pdc_channel_release(pdc_output *out, pdc_channel *ch)
{
    if (ch == nullptr)
        return;
    if (pdc_channel_kind(ch) == pdc_chan_memstream &&
        reinterpret_cast<pdc_memstream_channel *>(ch) == &out->memstream)
    {
        int state = out->memstream_state;
        // The embedded memory stream is part of the output object and must not be freed. It goes
        // back to state 1 and keeps its buffers for the next push.
        out->memstream_state = 1;
        PDC_OUT_ASSERT(out->core, state == 2);
        return;
    }
    if (ch->rtti->cleanup != nullptr)
        ch->rtti->cleanup(out, ch);
    pdc_free(out->core, ch);
}

void pdc_channel_pop(pdc_output *out)
{
    // The bottom channel cannot be popped this way; pdc_channel_stack_reset clears the whole
    // stack.
    pdc_channel *below = pdc_channel_below_top(out);
    PDC_OUT_ASSERT(out->core, below != nullptr);
    // Moved down before the pop, so top no longer points to the channel being removed.
    out->top = below;
    pdc_vtr_pop(out->channels);
    pdc_logg_cond(out->core, 3, trc_output, "\tpdc_channel_pop end count %d\n",
                  pdc_vtr_size(out->channels));
}

pdc_channel *pdc_channel_below_top(pdc_output *out)
{
    int n = pdc_vtr_size(out->channels);
    return n >= 2 ? *pdc_vtr_at<pdc_channel *>(out->channels, n - 2) : nullptr;
}

void pdc_channel_stack_reset(pdc_output *out)
{
    if (out->channels != nullptr)
        pdc_vtr_resize(out->channels, 0);
    out->top = nullptr;
}

void pdc_set_compresslevel(pdc_output *out, int level)
{
    // The stored level serves streams that begin later. The main buffer is set whatever is on top,
    // and a memory stream on top gets the level as well; memory streams lower in the stack keep
    // theirs.
    out->compresslevel = level;
    if (out->top != nullptr && pdc_channel_kind(out->top) != pdc_chan_cos)
        pdc_membuf_set_compresslevel(pdc_channel_membuf(out, out->top), level);
    pdc_membuf_set_compresslevel(&out->buffer, level);
}

int pdc_get_compresslevel(pdc_output *out)
{
    return out->compresslevel;
}
