// The gzip reader: members of a gzip stream over raw inflate, read through a file object.
#include <limits.h>
#include <string.h>

#include <zlib.h>

#include "options/pdc_file.h"

// Decompresses a gzip file, which may hold several members back to back, and delivers their output
// as one stream. zlib is run on raw deflate data only, so header parsing, the CRC-32 check and the
// step from one member to the next are done here. Opening reads the first header and gives back
// null for a plain file as well as for a broken one. Reads then refill a shared input buffer,
// which the byte reader, the header check and the inflate loop all consume through the same zlib
// input pointers. The status left by one step decides whether later reads continue, end or fail.
#define GZ_BUFSIZE 16384

// Header flags.
#define GZ_HEAD_CRC 0x02
#define GZ_EXTRA_FIELD 0x04
#define GZ_ORIG_NAME 0x08
#define GZ_COMMENT 0x10
// A header with one of these top three flag bits set is rejected.
#define GZ_RESERVED 0xE0

struct gz_stream
{
    z_stream stream;
    pdc_zlib_mem zmem; // the stream's opaque pointer
    int z_err; // 0 ok, 1 end of the last member, negative: error
    int z_eof; // a read of the file returned nothing
    pdc_file *file;
    pdc_byte *inbuf;
    // Running CRC-32 of the current member's output, restarted for the next member.
    uLong crc;
    // 0 after a gzip header, 1 for input without the magic, 2 for fewer than two bytes.
    int transparent;
    pdc_bool inflating; // inflateInit2 succeeded
    pdc_off_t total;    // decompressed bytes delivered so far
    // Limits the output of all members together, since the total is not reset between them.
    pdc_off_t maxsize;
};
// The struct comes from pdc_calloc and goes with pdc_free, so no destructor would run.
static_assert(std::is_trivially_destructible_v<gz_stream>);

static int gz_get_byte(gz_stream *gz)
{
    // End of file is sticky: once a read returned nothing, the file is not asked again.
    if (gz->z_eof)
        return -1;
    if (gz->stream.avail_in == 0)
    {
        size_t n = pdc_fread(gz->inbuf, 1, GZ_BUFSIZE, gz->file);
        if (n == 0)
        {
            gz->z_eof = 1;
            if (pdc_ferror(gz->file))
                gz->z_err = Z_ERRNO;
            return -1;
        }
        gz->stream.avail_in = (uInt)n;
        gz->stream.next_in = gz->inbuf;
    }
    --gz->stream.avail_in;
    return *gz->stream.next_in++;
}

static uLong gz_getLong(gz_stream *gz)
{
    uLong x = 0;
    for (int i = 0; i < 4; ++i)
    {
        int c = gz_get_byte(gz);
        if (c < 0)
            gz->z_err = Z_DATA_ERROR;
        // Least significant byte first: 78 56 34 12 gives 0x12345678. At end of input c is -1 and
        // adds 0xFF, so the result counts only if z_err is still unchanged.
        x |= (uLong)(c & 0xFF) << (8 * i);
    }
    return x;
}

// Checks the header of the next member. Fewer than two bytes of input or input without the
// magic set `transparent` (to 2 for fewer than two bytes) and leave the status alone.
static void gz_check_header(gz_stream *gz)
{
    uInt len = gz->stream.avail_in;
    if (len < 2)
    {
        if (len == 1)
            gz->inbuf[0] = gz->stream.next_in[0];
        // A single leftover byte was moved to the front and is kept. The shift then halves the
        // request to 8192 bytes, so that reading from offset 1 stays inside the buffer.
        size_t n = pdc_fread(gz->inbuf + len, 1, GZ_BUFSIZE >> len, gz->file);
        if (n == 0 && pdc_ferror(gz->file))
            gz->z_err = Z_ERRNO;
        gz->stream.avail_in += (uInt)n;
        gz->stream.next_in = gz->inbuf;
        if (gz->stream.avail_in < 2)
        {
            gz->transparent = 2;
            return;
        }
    }
    if (gz->stream.next_in[0] != 0x1F || gz->stream.next_in[1] != 0x8B)
    {
        // After a finished member the status is still Z_STREAM_END, so trailing bytes without the
        // magic simply end the stream.
        gz->transparent = 1;
        return;
    }
    gz->stream.avail_in -= 2;
    gz->stream.next_in += 2;

    int method = gz_get_byte(gz);
    int flags = gz_get_byte(gz);
    // A negative flags value means the input ended within the header.
    if (method != Z_DEFLATED || flags < 0 || (flags & GZ_RESERVED) != 0)
    {
        gz->z_err = Z_DATA_ERROR;
        return;
    }
    for (int i = 0; i < 6; ++i)
        (void)gz_get_byte(gz);
    if ((flags & GZ_EXTRA_FIELD) != 0)
    {
        int lo = gz_get_byte(gz);
        int hi = gz_get_byte(gz);
        // The field length is little-endian: bytes 05 01 mean 261 bytes to skip. End of input
        // stops the loop early.
        unsigned n = (unsigned)(lo & 0xFF) | ((unsigned)(hi & 0xFF) << 8);
        while (n-- != 0 && gz_get_byte(gz) >= 0)
            ;
    }
    if ((flags & GZ_ORIG_NAME) != 0)
    {
        int c;
        // Stops at the terminating zero byte or at end of input.
        while ((c = gz_get_byte(gz)) > 0)
            ;
    }
    if ((flags & GZ_COMMENT) != 0)
    {
        int c;
        while ((c = gz_get_byte(gz)) > 0)
            ;
    }
    // The header checksum is skipped, not compared.
    if ((flags & GZ_HEAD_CRC) != 0)
    {
        (void)gz_get_byte(gz);
        (void)gz_get_byte(gz);
    }
    gz->z_err = gz->z_eof ? Z_DATA_ERROR : Z_OK;
}

static void pdc_gz_errmsg(gz_stream *gz)
{
    pdc_core *pdc = pdc_file_getpdc(gz->file);
    const char *name = pdc_file_name(gz->file);
    if (name == nullptr)
        name = "";
    if (gz->z_err == Z_ERRNO)
        pdc_set_errmsg(pdc, 1056, name, nullptr, nullptr, nullptr);
    else
        pdc_set_errmsg(pdc, 1059, name, pdc_errprintf(pdc, "%d", gz->z_err), nullptr, nullptr);
}

static int gz_destroy(gz_stream *gz)
{
    pdc_core *pdc = pdc_file_getpdc(gz->file);
    int err = Z_OK;
    // inflateEnd may only run on a stream that inflateInit2 set up. A stored read error takes
    // precedence over its result, and the file itself stays open for its owner.
    if (gz->inflating)
        err = inflateEnd(&gz->stream);
    if (gz->z_err < 0)
        err = gz->z_err;
    pdc_free(pdc, gz->inbuf);
    pdc_free(pdc, gz);
    return err;
}

gz_stream *pdc_gzopen(pdc_file *sfp)
{
    pdc_core *pdc = pdc_file_getpdc(sfp);
    // Volatile keeps the pointer valid after a longjmp, so the handler can free what was already
    // allocated.
    gz_stream *volatile vgz = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        vgz = static_cast<gz_stream *>(pdc_calloc(pdc, sizeof(gz_stream), "gz_open"));
        vgz->inbuf = static_cast<pdc_byte *>(pdc_malloc(pdc, GZ_BUFSIZE, "gz_open"));
    }
    if (pdc_catch_intern(pdc))
    {
        if (vgz != nullptr)
            pdc_free(pdc, vgz->inbuf);
        pdc_free(pdc, vgz);
        pdc_rethrow(pdc);
        return nullptr;
    }
    gz_stream *gz = vgz;
    gz->file = sfp;
    gz->crc = crc32(0L, Z_NULL, 0);
    gz->maxsize = PDC_GZ_MAXSIZE_DEFAULT;
    gz->stream.next_in = gz->inbuf;
    gz->zmem.pdc = pdc;
    gz->stream.zalloc = pdc_zlib_alloc;
    gz->stream.zfree = pdc_zlib_free;
    gz->stream.opaque = &gz->zmem;
    // Negative window bits select raw deflate, without a zlib header or trailer.
    int zrc = inflateInit2(&gz->stream, -MAX_WBITS);
    if (zrc != Z_OK)
    {
        // Out of memory is no damaged stream: it is raised, after zlib has returned and the
        // reader is gone.
        pdc_zlib_mem zmem = gz->zmem;
        if (zmem.failed == 0)
        {
            gz->z_err = zrc;
            pdc_gz_errmsg(gz);
        }
        // This frees the original zmem too, so the memory check below works on the copy.
        gz_destroy(gz);
        pdc_zlib_check_memory(pdc, &zmem, "inflateInit2");
        return nullptr;
    }
    gz->inflating = pdc_true;

    gz_check_header(gz);
    // An empty file is an empty plain file, not a broken gzip stream.
    if (gz->transparent != 0 || gz->z_err != Z_OK)
    {
        if (gz->z_err < 0)
            pdc_gz_errmsg(gz);
        gz_destroy(gz);
        // Rewinds so that the caller can read the file as plain data.
        pdc_fseek(sfp, 0, 0);
        return nullptr;
    }
    return gz;
}

void pdc_gzset_maxsize(gz_stream *gz, pdc_off_t maxsize)
{
    // May be set between reads; a limit below the total already delivered makes the next byte an
    // error.
    gz->maxsize = maxsize;
}

static long gz_read(gz_stream *gz, pdc_byte *buf, size_t len)
{
    if (gz->z_err == Z_DATA_ERROR || gz->z_err == Z_ERRNO)
        return -1;
    if (gz->z_err == Z_STREAM_END)
        return 0;

    // One byte beyond the limit is asked for, so that a stream that goes on past it shows.
    pdc_off_t room = gz->maxsize - gz->total;
    if (room < 0)
        room = 0;
    // With a limit of 100, 90 delivered and 50 asked for, room is 10 and len becomes 11. Ten bytes
    // pass; an eleventh proves the stream too long.
    if ((uint64_t)len > (uint64_t)room + 1)
        len = (size_t)room + 1;
    if (len > UINT_MAX)
        len = UINT_MAX;

    const pdc_byte *start = buf;
    gz->stream.next_out = buf;
    gz->stream.avail_out = (uInt)len;
    while (gz->stream.avail_out != 0)
    {
        if (gz->stream.avail_in == 0 && !gz->z_eof)
        {
            size_t n = pdc_fread(gz->inbuf, 1, GZ_BUFSIZE, gz->file);
            if (n == 0)
            {
                gz->z_eof = 1;
                if (pdc_ferror(gz->file))
                {
                    gz->z_err = Z_ERRNO;
                    break;
                }
            }
            gz->stream.avail_in = (uInt)n;
            gz->stream.next_in = gz->inbuf;
        }
        gz->z_err = inflate(&gz->stream, Z_NO_FLUSH);
        if (gz->z_err == Z_STREAM_END)
        {
            gz->crc = crc32(gz->crc, start, (uInt)(gz->stream.next_out - start));
            // Output from here on belongs to the next member, so one call can span members without
            // mixing their checksums.
            start = gz->stream.next_out;
            // The trailer: CRC-32, then the length, which is not compared.
            uLong crc = gz_getLong(gz);
            if (gz->z_err == Z_STREAM_END)
                (void)gz_getLong(gz);
            if (crc != gz->crc)
                gz->z_err = Z_DATA_ERROR;
            if (gz->z_err == Z_STREAM_END)
            {
                gz->transparent = 0;
                gz_check_header(gz);
                if (gz->z_err == Z_OK)
                {
                    inflateReset(&gz->stream);
                    gz->crc = crc32(0L, Z_NULL, 0);
                }
            }
        }
        // At end of file a truncated member stops here, instead of looping without input.
        if (gz->z_err != Z_OK || gz->z_eof)
            break;
    }
    gz->crc = crc32(gz->crc, start, (uInt)(gz->stream.next_out - start));

    size_t produced = len - gz->stream.avail_out;
    if ((pdc_off_t)produced > room)
    {
        gz->z_err = Z_MEM_ERROR;
        return -1;
    }
    gz->total += (pdc_off_t)produced;
    if (produced == 0 && (gz->z_err == Z_DATA_ERROR || gz->z_err == Z_ERRNO))
        return -1;
    return (long)produced;
}

long pdc_gzread(gz_stream *gz, void *buf, size_t len)
{
    long n = gz_read(gz, static_cast<pdc_byte *>(buf), len);
    // Tested before z_err, so that a failed allocation is not reported as a bad stream.
    if (gz->zmem.failed != 0)
    {
        // zlib's window could not be allocated: out of memory, not a damaged stream
        pdc_zlib_mem zmem = gz->zmem;
        // Cleared first, so that a later read does not find the old failure still set.
        gz->zmem.failed = 0;
        pdc_zlib_check_memory(pdc_file_getpdc(gz->file), &zmem, "inflate");
        return -1;
    }
    if (gz->z_err < 0)
    {
        pdc_gz_errmsg(gz);
        return -1;
    }
    return n;
}

int pdc_gzclose(gz_stream *gz)
{
    if (gz == nullptr)
        return Z_STREAM_ERROR;
    return gz_destroy(gz);
}
