// MD5 and the typed updates used for fingerprints.
#include "output/pdc_digest.h"

#include <math.h>
#include <string.h>

#include "options/pdc_file.h"

namespace
{

// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value. The steps below use 4 to 23.
inline pdc_uint32 rotl32(pdc_uint32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Built from single bytes, so neither host byte order nor alignment matters: 78 56 34 12 gives
// 0x12345678. The casts come before the shifts because a byte of 0x80 or more shifted by 24 does
// not fit a signed int.
inline pdc_uint32 load_le32(const unsigned char *p)
{
    return (pdc_uint32)p[0] | ((pdc_uint32)p[1] << 8) | ((pdc_uint32)p[2] << 16) |
           ((pdc_uint32)p[3] << 24);
}

inline void store_le32(unsigned char *p, pdc_uint32 v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// A bitwise choice: y where x has a 1, z where it has a 0. With x=1, y=1, z=0 the result is 0 ^ (1
// & 1) = 1.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same choice with z as the selector: x where z has a 1, y where it has a 0.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it needs braces under an if or a loop, and its first argument must
// be a plain variable because it is evaluated repeatedly. Sums wrap modulo 2^32, as MD5 requires.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                           \
    (a) += f((b), (c), (d)) + (x) + (pdc_uint32)(t);                                               \
    (a) = rotl32((a), (s)) + (b)

// Processes whole 64-byte blocks.
void md5_blocks(pdc_uint32 state[4], const unsigned char *p, size_t nblocks)
{
    // The state is loaded once and stored after the last block, so nblocks 0 leaves it unchanged.
    pdc_uint32 a = state[0], b = state[1], c = state[2], d = state[3];

    for (; nblocks > 0; --nblocks, p += 64)
    {
        pdc_uint32 x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load_le32(p + 4 * i);
        pdc_uint32 aa = a, bb = b, cc = c, dd = d;

        // The register names rotate from step to step (a, d, c, b) instead of the values being
        // moved. Each step reads the result of the one before, so the lines cannot be reordered.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // From here the word index starts at 1 and grows by 5 modulo 16: 1, 6, 11, 0.
        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // Word index from 5, growing by 3 modulo 16: 5, 8, 11, 14, 1.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // Word index from 0, growing by 7 modulo 16: 0, 7, 14, 5.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        // Adding the values from before the block chains it to its predecessors.
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

// High byte first, unlike the words MD5 loads itself: 1 is hashed as 00 00 00 01 on every host,
// which keeps fingerprints portable.
void md5_feed_be32(pdc_uint32 v, pdc_MD5_CTX *ctx)
{
    unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 8), (unsigned char)v};
    pdc_MD5_Update(ctx, b, sizeof b);
}

} // namespace

// The buffer needs no clearing, since a count of 0 means that none of its bytes are pending.
void pdc_MD5_Init(pdc_MD5_CTX *ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count[0] = 0;
    ctx->count[1] = 0;
}

// Tops up a pending partial block, hashes whole blocks straight from the caller's memory and keeps
// the rest. How the input is split over calls does not affect the digest.
void pdc_MD5_Update(pdc_MD5_CTX *ctx, const void *data, size_t len)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    // Bytes pending in the buffer, taken before the count changes: after 70 bytes the count is 560
    // bits, and 70 & 63 is 6.
    size_t used = (ctx->count[0] >> 3) & 63;

    // 64-bit bit count kept as two words, low first.
    uint64_t bits = ((uint64_t)ctx->count[1] << 32 | ctx->count[0]) + ((uint64_t)len << 3);
    ctx->count[0] = (pdc_uint32)bits;
    ctx->count[1] = (pdc_uint32)(bits >> 32);

    if (used != 0)
    {
        size_t room = 64 - used;
        // With 60 bytes pending, 3 more are only stored, while 4 complete the block and get it
        // hashed.
        if (len < room)
        {
            memcpy(ctx->buffer + used, p, len);
            return;
        }
        memcpy(ctx->buffer + used, p, room);
        md5_blocks(ctx->state, ctx->buffer, 1);
        p += room;
        len -= room;
    }
    if (len >= 64)
    {
        md5_blocks(ctx->state, p, len / 64);
        // For 200 bytes, three blocks are hashed, p moves on by 192 and 8 bytes remain.
        p += len & ~(size_t)63;
        len &= 63;
    }
    if (len != 0)
        memcpy(ctx->buffer, p, len);
}

void pdc_MD5_Final(unsigned char digest[PDC_MD5_DIGEST_LEN], pdc_MD5_CTX *ctx)
{
    static const unsigned char padding[64] = {0x80};
    unsigned char lenbytes[8];
    // The length is saved before padding, because pdc_MD5_Update counts the padding bytes too.
    store_le32(lenbytes, ctx->count[0]);
    store_le32(lenbytes + 4, ctx->count[1]);

    size_t used = (ctx->count[0] >> 3) & 63;
    // Padding is 1 to 64 bytes and ends at position 56, so the 8 length bytes complete the last
    // block: 55 pending bytes take 1, but 56 take 64 and spill into another block.
    size_t padlen = used < 56 ? 56 - used : 120 - used;
    pdc_MD5_Update(ctx, padding, padlen);
    pdc_MD5_Update(ctx, lenbytes, 8);

    for (int i = 0; i < 4; ++i)
        store_le32(digest + 4 * i, ctx->state[i]);
    // The context is wiped and needs pdc_MD5_Init before it is used again.
    explicit_bzero(ctx, sizeof *ctx);
}

void pdc_MD5_Update_int(pdc_sint32 value, pdc_MD5_CTX *ctx)
{
    md5_feed_be32((pdc_uint32)value, ctx);
}

void pdc_MD5_Update_uint(pdc_uint32 value, pdc_MD5_CTX *ctx)
{
    md5_feed_be32(value, ctx);
}

// Hashes the value in units of 1/10000, so smaller differences vanish: 1.23456 and 1.23459 both
// become 12345.
void pdc_MD5_Update_double(double value, pdc_MD5_CTX *ctx)
{
    double scaled = value * 10000.0;
    pdc_sint32 v;
    // NaN is tested first because it fails both range comparisons and would reach the cast. Values
    // out of range are clamped, since converting them to an integer is undefined.
    if (isnan(scaled))
        v = 0;
    else if (scaled >= 2147483647.0)
        v = INT32_MAX;
    else if (scaled <= -2147483648.0)
        v = INT32_MIN;
    else
        v = (pdc_sint32)scaled; // truncates toward zero
    md5_feed_be32((pdc_uint32)v, ctx);
}

// Neither length nor terminator is hashed: "ab" followed by "c" equals "abc", and null or empty
// text adds nothing.
void pdc_MD5_Update_string(pdc_core *, const char *str, pdc_MD5_CTX *ctx)
{
    if (str != nullptr && *str != 0)
        pdc_MD5_Update(ctx, str, strlen(str));
}

void pdc_MD5_Update_digest(const unsigned char digest[PDC_MD5_DIGEST_LEN], pdc_MD5_CTX *ctx)
{
    pdc_MD5_Update(ctx, digest, PDC_MD5_DIGEST_LEN);
}

// Hashes from offset 0 whatever the current position, and seeks back there afterwards, so the
// caller's old position is lost. A short read is hashed as it is; just a count of 0 ends the loop.
void pdc_MD5_Update_file(pdc_core *, pdc_file *sfp, pdc_MD5_CTX *ctx)
{
    unsigned char block[1024];
    pdc_fseek(sfp, 0, 0);
    for (;;)
    {
        size_t n = pdc_fread(block, 1, sizeof block, sfp);
        if (n == 0)
            break;
        pdc_MD5_Update(ctx, block, n);
    }
    pdc_fseek(sfp, 0, 0);
}
