// SHA-256, SHA-384 and SHA-512. The block functions are unrolled: the revision 6 password
// hash runs them thousands of times per password check.
#include "output/pdc_digest.h"

#include <string.h>

namespace
{

// Assembles the word byte by byte, so neither the alignment of p nor the byte order of the machine
// matters. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
// overflow a signed int. Bytes 61 62 63 80 give 0x61626380.
inline pdc_uint32 load_be32(const unsigned char *p)
{
    return ((pdc_uint32)p[0] << 24) | ((pdc_uint32)p[1] << 16) | ((pdc_uint32)p[2] << 8) |
           (pdc_uint32)p[3];
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
inline uint64_t load_be64(const unsigned char *p)
{
    return ((uint64_t)load_be32(p) << 32) | load_be32(p + 4);
}

inline void store_be32(unsigned char *p, pdc_uint32 v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

inline void store_be64(unsigned char *p, uint64_t v)
{
    store_be32(p, (pdc_uint32)(v >> 32));
    store_be32(p + 4, (pdc_uint32)v);
}

// n must lie in 1 to 31: with 0 the left shift would be by the full word width, which is
// undefined. The traits pass 2 to 25. The 64-bit variant has the same rule with 1 to 63.
inline pdc_uint32 rotr32(pdc_uint32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}
inline uint64_t rotr64(uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

// One constant per round, read as k[i] in SHA2_ROUND, so the order of the entries matters. Each
// entry equals the high half of the K512 entry with the same index.
constexpr pdc_uint32 K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t K512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// One block function for both word sizes; the traits give the word type, the constants
// and the rotation amounts of each function.
struct Sha256Traits
{
    // Has to match the element type of the state array in the context, and its size also sets the
    // stride with which sha2_blocks loads a block.
    typedef pdc_uint32 Word;
    static constexpr int rounds = 64;
    // Sixteen words of four bytes; the same value is passed as BlockLen to sha_update and sha_pad,
    // and the two must agree.
    static constexpr size_t blocklen = 64;
    static const Word *k() { return K256; }
    static Word load(const unsigned char *p) { return load_be32(p); }
    // Sig0 and Sig1 mix the working variables in each round, while sig0 and sig1 extend the
    // message schedule and end in a plain shift, not a rotation. The names differ only in case, so
    // a mix-up still compiles and yields wrong digests.
    static Word Sig0(Word x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
    static Word Sig1(Word x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
    static Word sig0(Word x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
    static Word sig1(Word x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }
};

struct Sha512Traits
{
    typedef uint64_t Word;
    static constexpr int rounds = 80;
    // Sixteen words of eight bytes, matching the 128 given to sha_update and sha_pad for SHA-384
    // and SHA-512.
    static constexpr size_t blocklen = 128;
    static const Word *k() { return K512; }
    static Word load(const unsigned char *p) { return load_be64(p); }
    static Word Sig0(Word x) { return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39); }
    static Word Sig1(Word x) { return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41); }
    static Word sig0(Word x) { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
    static Word sig1(Word x) { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }
};

// Each bit of x selects the bit of y (1) or of z (0), without needing a complement of x.
#define SHA2_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA2_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))

// Message word i of the schedule, kept in a ring of 16.
#define SHA2_W(i) w[(i)&15]
// Slot i & 15 still holds word i - 16, and offsets 14, 9 and 1 reach words i - 2, i - 7 and i - 15
// modulo 16. For i = 16, slot 0 holds word 0 and gains sig1(word 14), word 9 and sig0(word 1). The
// macro updates the ring, so it must be evaluated exactly once per round and in ascending order.
#define SHA2_EXPAND(i)                                                                             \
    (SHA2_W(i) += T::sig1(SHA2_W((i) + 14)) + SHA2_W((i) + 9) + T::sig0(SHA2_W((i) + 1)))

// Expects Word, T and k in the enclosing scope. The argument wi appears only once in the body,
// because SHA2_EXPAND has a side effect. Only d and h change: under the next round's naming they
// become e and a.
#define SHA2_ROUND(a, b, c, d, e, f, g, h, i, wi)                                                  \
    do                                                                                             \
    {                                                                                              \
        Word t1 = (h) + T::Sig1(e) + SHA2_CH((e), (f), (g)) + k[i] + (wi);                         \
        Word t2 = T::Sig0(a) + SHA2_MAJ((a), (b), (c));                                            \
        (d) += t1;                                                                                 \
        (h) = t1 + t2;                                                                             \
    } while (0)

// Eight rounds with the working variables renamed instead of moved.
#define SHA2_8ROUNDS(i, W)                                                                         \
    SHA2_ROUND(a, b, c, d, e, f, g, h, (i) + 0, W((i) + 0));                                       \
    SHA2_ROUND(h, a, b, c, d, e, f, g, (i) + 1, W((i) + 1));                                       \
    SHA2_ROUND(g, h, a, b, c, d, e, f, (i) + 2, W((i) + 2));                                       \
    SHA2_ROUND(f, g, h, a, b, c, d, e, (i) + 3, W((i) + 3));                                       \
    SHA2_ROUND(e, f, g, h, a, b, c, d, (i) + 4, W((i) + 4));                                       \
    SHA2_ROUND(d, e, f, g, h, a, b, c, (i) + 5, W((i) + 5));                                       \
    SHA2_ROUND(c, d, e, f, g, h, a, b, (i) + 6, W((i) + 6));                                       \
    SHA2_ROUND(b, c, d, e, f, g, h, a, (i) + 7, W((i) + 7))

template <typename T>
void sha2_blocks(typename T::Word state[8], const unsigned char *p, size_t nblocks)
{
    typedef typename T::Word Word;
    const Word *k = T::k();
    for (; nblocks > 0; --nblocks, p += T::blocklen)
    {
        // The schedule needs no more than 16 words at a time, as each new word replaces the one 16
        // rounds older.
        Word w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = T::load(p + sizeof(Word) * i);

        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];

        // Rounds 0 to 15 use the loaded words as they are; from round 16 on, SHA2_EXPAND replaces
        // each slot just before its use. After every group of eight the names a to h are back in
        // their starting roles, so the groups can follow one another unchanged.
        SHA2_8ROUNDS(0, SHA2_W);
        SHA2_8ROUNDS(8, SHA2_W);
        SHA2_8ROUNDS(16, SHA2_EXPAND);
        SHA2_8ROUNDS(24, SHA2_EXPAND);
        SHA2_8ROUNDS(32, SHA2_EXPAND);
        SHA2_8ROUNDS(40, SHA2_EXPAND);
        SHA2_8ROUNDS(48, SHA2_EXPAND);
        SHA2_8ROUNDS(56, SHA2_EXPAND);
        // Decided at compile time, so the SHA-256 instance contains no code for rounds 64 to 79
        // and never indexes past the 64 entries of K256.
        if constexpr (T::rounds == 80)
        {
            SHA2_8ROUNDS(64, SHA2_EXPAND);
            SHA2_8ROUNDS(72, SHA2_EXPAND);
        }

        // Adds the block's result to the state it started from, and the next block begins with
        // that sum. The additions wrap modulo the word size, as the algorithm requires.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

void sha256_blocks(pdc_uint32 state[8], const unsigned char *p, size_t nblocks)
{
    sha2_blocks<Sha256Traits>(state, p, nblocks);
}

void sha512_blocks(uint64_t state[8], const unsigned char *p, size_t nblocks)
{
    sha2_blocks<Sha512Traits>(state, p, nblocks);
}

// Buffers a partial block and runs whole blocks straight from the caller's data. The
// byte count goes into `count` (bits, two words low first) before the data is absorbed.
template <typename Ctx, typename Word, size_t BlockLen, typename BlockFn>
void sha_update(Ctx *ctx, const void *data, size_t len, BlockFn blocks)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    // Converts bytes to bits; the bits lost at the top of the word are recovered for count[1]
    // below.
    Word add = (Word)len << 3;
    Word lo = ctx->count[0] + add;
    // The comparison detects a carry out of the low word, and the shift by 29 or 61 supplies the
    // bits that len << 3 pushed out. With 32-bit words a len of 0x20000000 makes add 0 and the
    // high word grows by 1.
    ctx->count[1] += (Word)(lo < ctx->count[0]) + (Word)((uint64_t)len >> (sizeof(Word) * 8 - 3));
    ctx->count[0] = lo;

    // buflen stays below BlockLen between calls, because a block that becomes full is processed at
    // once. With 60 bytes buffered and 100 new ones in SHA-256, 4 complete the block, 64 run
    // directly and 32 are kept.
    if (ctx->buflen != 0)
    {
        size_t room = BlockLen - ctx->buflen;
        if (len < room)
        {
            memcpy(ctx->buffer + ctx->buflen, p, len);
            ctx->buflen += (unsigned int)len;
            return;
        }
        memcpy(ctx->buffer + ctx->buflen, p, room);
        blocks(ctx->state, ctx->buffer, 1);
        ctx->buflen = 0;
        p += room;
        len -= room;
    }
    if (len >= BlockLen)
    {
        blocks(ctx->state, p, len / BlockLen);
        // p has to move before len is reduced, as the step is computed from the old len: 300 bytes
        // with 128-byte blocks advance by 256 and leave 44.
        p += len - len % BlockLen;
        len %= BlockLen;
    }
    if (len != 0)
    {
        // The buffer is empty at this point, either from the start or after the flush above, so
        // the remainder goes to its beginning.
        memcpy(ctx->buffer, p, len);
        ctx->buflen = (unsigned int)len;
    }
}

// Pads with 0x80, zeros and the bit count as two big-endian words, high first.
template <typename Ctx, typename Word, size_t BlockLen, typename BlockFn>
void sha_pad(Ctx *ctx, BlockFn blocks)
{
    constexpr size_t lenbytes = 2 * sizeof(Word);
    size_t n = ctx->buflen;
    // There is room for this byte since sha_update leaves buflen below BlockLen.
    ctx->buffer[n++] = 0x80;
    // If the length field no longer fits behind the marker, this block is filled with zeros and
    // processed, and the length goes into a second one. In SHA-256, 55 buffered bytes give n = 56
    // and still fit, while 56 give n = 57 and need the extra block.
    if (n > BlockLen - lenbytes)
    {
        memset(ctx->buffer + n, 0, BlockLen - n);
        blocks(ctx->state, ctx->buffer, 1);
        n = 0;
    }
    memset(ctx->buffer + n, 0, BlockLen - lenbytes - n);
    unsigned char *lp = ctx->buffer + BlockLen - lenbytes;
    for (size_t i = 0; i < lenbytes; ++i)
    {
        // count holds the low word first but the padding wants the high word first, hence index 1
        // for the first half. With 32-bit words the shift runs 24, 16, 8, 0 in each half; a
        // three-byte message has 24 bits, so the last byte is 0x18.
        Word word = ctx->count[i < sizeof(Word) ? 1 : 0];
        int shift = (int)(8 * (sizeof(Word) - 1 - i % sizeof(Word)));
        lp[i] = (unsigned char)(word >> shift);
    }
    blocks(ctx->state, ctx->buffer, 1);
}

// Shared by SHA-384 and SHA-512, which differ only in the start values and in digestlen, the
// number of bytes sha512_final hands out.
void sha512_init(pdc_SHA512_CTX *ctx, const uint64_t iv[8], unsigned int digestlen)
{
    memcpy(ctx->state, iv, sizeof ctx->state);
    ctx->count[0] = ctx->count[1] = 0;
    ctx->buflen = 0;
    ctx->digestlen = digestlen;
}

void sha512_final(unsigned char *digest, pdc_SHA512_CTX *ctx)
{
    sha_pad<pdc_SHA512_CTX, uint64_t, 128>(ctx, sha512_blocks);
    // All eight words are written here first, because the caller's SHA-384 buffer has no room for
    // the last two.
    unsigned char full[PDC_SHA512_DIGEST_LEN];
    for (int i = 0; i < 8; ++i)
        store_be64(full + 8 * i, ctx->state[i]);
    memcpy(digest, full, ctx->digestlen);
    // explicit_bzero is used because a plain memset of memory that is not read again may be
    // optimised away.
    explicit_bzero(full, sizeof full);
    // The wipe also clears the state and digestlen, so the context needs a new Init before it is
    // used again.
    explicit_bzero(ctx, sizeof *ctx);
}

} // namespace

// Must run before the first Update, and again after a Final, which leaves the context zeroed.
void pdc_SHA256_Init(pdc_SHA256_CTX *ctx)
{
    static const pdc_uint32 iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(ctx->state, iv, sizeof ctx->state);
    ctx->count[0] = ctx->count[1] = 0;
    ctx->buflen = 0;
    ctx->digestlen = PDC_SHA256_DIGEST_LEN;
}

void pdc_SHA256_Update(pdc_SHA256_CTX *ctx, const void *data, size_t len)
{
    sha_update<pdc_SHA256_CTX, pdc_uint32, 64>(ctx, data, len, sha256_blocks);
}

// Pads, writes the eight state words big-endian and wipes the context. Since padding alters the
// state and the buffer, a digest of the data so far can't be taken from a context that is to
// continue, except by finishing a copy of it.
void pdc_SHA256_Final(unsigned char digest[PDC_SHA256_DIGEST_LEN], pdc_SHA256_CTX *ctx)
{
    sha_pad<pdc_SHA256_CTX, pdc_uint32, 64>(ctx, sha256_blocks);
    for (int i = 0; i < 8; ++i)
        store_be32(digest + 4 * i, ctx->state[i]);
    explicit_bzero(ctx, sizeof *ctx);
}

void pdc_SHA384_Init(pdc_SHA512_CTX *ctx)
{
    static const uint64_t iv[8] = {
        0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
        0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};
    sha512_init(ctx, iv, PDC_SHA384_DIGEST_LEN);
}

// The variant was fixed by the Init call, so absorbing data is identical to SHA-512.
void pdc_SHA384_Update(pdc_SHA512_CTX *ctx, const void *data, size_t len)
{
    pdc_SHA512_Update(ctx, data, len);
}

// The number of bytes written comes from the context, not from this function: ctx must have been
// set up by pdc_SHA384_Init, as one from pdc_SHA512_Init would write the longer digest.
void pdc_SHA384_Final(unsigned char digest[PDC_SHA384_DIGEST_LEN], pdc_SHA512_CTX *ctx)
{
    sha512_final(digest, ctx);
}

void pdc_SHA512_Init(pdc_SHA512_CTX *ctx)
{
    static const uint64_t iv[8] = {
        0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
        0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
    sha512_init(ctx, iv, PDC_SHA512_DIGEST_LEN);
}

void pdc_SHA512_Update(pdc_SHA512_CTX *ctx, const void *data, size_t len)
{
    sha_update<pdc_SHA512_CTX, uint64_t, 128>(ctx, data, len, sha512_blocks);
}

// Needs a context from pdc_SHA512_Init; one from pdc_SHA384_Init would fill only the first 48
// bytes of digest.
void pdc_SHA512_Final(unsigned char digest[PDC_SHA512_DIGEST_LEN], pdc_SHA512_CTX *ctx)
{
    sha512_final(digest, ctx);
}
