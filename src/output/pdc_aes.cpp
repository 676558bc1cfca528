// AES, table-driven: one lookup per byte in four round tables instead of separate
// SubBytes, ShiftRows and MixColumns. The tables are computed at compile time from the
// field arithmetic that defines the cipher.
#include "output/pdc_crypt.h"

#include <string.h>

namespace
{

// ---- tables ----------------------------------------------------------------------------------

constexpr unsigned gmul(unsigned a, unsigned b)
{
    // Multiplies in the AES field: for each set bit of b the matching multiple of a is added by
    // XOR, and a doubles each turn, with 0x1b folded in when bit 7 is shifted out. gmul(0x63, 3)
    // adds 0x63 and 0xc6, giving 0xa5.
    unsigned r = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (b & 1)
            r ^= a;
        bool hi = (a & 0x80) != 0;
        a = (a << 1) & 0xff;
        if (hi)
            a ^= 0x1b;
        b >>= 1;
    }
    return r;
}

// Doubling in the same field, equal to gmul(a, 2): 0x80 becomes 0x1b.
constexpr unsigned xtime(unsigned a)
{
    return ((a << 1) ^ ((a & 0x80) != 0 ? 0x1b : 0)) & 0xff;
}

constexpr unsigned rotl8(unsigned x, int n)
{
    return ((x << n) | (x >> (8 - n))) & 0xff;
}

constexpr pdc_uint32 word(unsigned b0, unsigned b1, unsigned b2, unsigned b3)
{
    return ((pdc_uint32)b0 << 24) | ((pdc_uint32)b1 << 16) | ((pdc_uint32)b2 << 8) | (pdc_uint32)b3;
}

// n must lie in 1..31, since a shift by 32 is undefined for this type. The calls use 8, 16 and 24.
constexpr pdc_uint32 rotr(pdc_uint32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Te0 to Te3 and Td0 to Td3 join the S-box with the column mix, one table per byte position. Te4
// and Td4 repeat the plain S-box value in all four bytes, so that a mask can pick it at any
// position.
struct AesTables
{
    pdc_uint32 Te0[256], Te1[256], Te2[256], Te3[256], Te4[256];
    pdc_uint32 Td0[256], Td1[256], Td2[256], Td3[256], Td4[256];
    pdc_uint32 rcon[10];
};

constexpr AesTables make_tables()
{
    AesTables t{};
    // Inverses through powers of the generator 3: a^-1 = 3^(255 - log a). Far fewer steps than
    // a^254 by repeated multiplication, which no compiler's default constexpr budget allows.
    unsigned exp3[255] = {}, log3[256] = {};
    // Each step multiplies g by 3, as g plus 2g: 1, 3, 5, 0x0f and so on through all 255 nonzero
    // values. Zero has no logarithm and is handled apart below.
    unsigned g = 1;
    for (unsigned i = 0; i < 255; ++i)
    {
        exp3[i] = g;
        log3[g] = i;
        g ^= xtime(g);
    }
    unsigned s[256] = {}, si[256] = {};
    for (unsigned b = 0; b < 256; ++b)
    {
        // Zero has no inverse and stays 0 by definition of the cipher. The modulus serves b = 1,
        // whose logarithm 0 would otherwise index exp3[255], one past the end.
        unsigned v = b == 0 ? 0 : exp3[(255 - log3[b]) % 255];
        // The affine step of the S-box. For b = 1 the inverse is 1, the rotations XOR to 0x1f, and
        // with 0x63 that gives 0x7c.
        s[b] = v ^ rotl8(v, 1) ^ rotl8(v, 2) ^ rotl8(v, 3) ^ rotl8(v, 4) ^ 0x63;
        si[s[b]] = b;
    }
    // A loop of its own, because si is filled in the order of the S-box outputs and is complete
    // only after the first loop.
    for (unsigned b = 0; b < 256; ++b)
    {
        unsigned x = s[b], y = si[b];
        // The column that one input byte adds to the round output, with factors 2, 1, 1, 3. For b
        // = 0 the S-box gives 0x63 and the word is 0xc66363a5. The other three tables hold the
        // same column rotated for bytes 1 to 3.
        t.Te0[b] = word(gmul(x, 2), x, x, gmul(x, 3));
        t.Te1[b] = rotr(t.Te0[b], 8);
        t.Te2[b] = rotr(t.Te0[b], 16);
        t.Te3[b] = rotr(t.Te0[b], 24);
        t.Te4[b] = word(x, x, x, x);
        t.Td0[b] = word(gmul(y, 14), gmul(y, 9), gmul(y, 13), gmul(y, 11));
        t.Td1[b] = rotr(t.Td0[b], 8);
        t.Td2[b] = rotr(t.Td0[b], 16);
        t.Td3[b] = rotr(t.Td0[b], 24);
        t.Td4[b] = word(y, y, y, y);
    }
    unsigned r = 1;
    for (int i = 0; i < 10; ++i)
    {
        // Powers of two in the field, in the top byte: 1, 2, 4 up to 0x80, then 0x1b and 0x36.
        t.rcon[i] = (pdc_uint32)r << 24;
        r = gmul(r, 2);
    }
    return t;
}

constexpr AesTables T = make_tables();

// Checked by the compiler, so a slip in the field arithmetic stops the build instead of producing
// wrong ciphertext.
static_assert(T.Te4[0x00] == 0x63636363 && T.Te4[0x53] == 0xedededed);
static_assert(T.Te4[0x01] == 0x7c7c7c7c && T.Te4[0xff] == 0x16161616 && T.Te0[0] == 0xc66363a5);
static_assert(T.Td4[0x63] == 0 && T.rcon[9] == 0x36000000);

inline pdc_uint32 load_be32(const unsigned char *p)
{
    return ((pdc_uint32)p[0] << 24) | ((pdc_uint32)p[1] << 16) | ((pdc_uint32)p[2] << 8) |
           (pdc_uint32)p[3];
}

inline void store_be32(unsigned char *p, pdc_uint32 v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

inline unsigned b0(pdc_uint32 w)
{
    return w >> 24;
}
inline unsigned b1(pdc_uint32 w)
{
    return (w >> 16) & 0xff;
}
inline unsigned b2(pdc_uint32 w)
{
    return (w >> 8) & 0xff;
}
inline unsigned b3(pdc_uint32 w)
{
    return w & 0xff;
}

inline pdc_uint32 subword(pdc_uint32 w)
{
    return (T.Te4[b0(w)] & 0xff000000) ^ (T.Te4[b1(w)] & 0x00ff0000) ^ (T.Te4[b2(w)] & 0x0000ff00) ^
           (T.Te4[b3(w)] & 0x000000ff);
}

// Works byte by byte at equal offsets, so dst may be the same block as a or b; CBC relies on that.
inline void xor_block(unsigned char *dst, const unsigned char *a, const unsigned char *b)
{
    for (int i = 0; i < PDC_AES_BLOCK; ++i)
        dst[i] = a[i] ^ b[i];
}

// The block function of either direction. Encryption: output column j takes byte 0 of
// column j, byte 1 of j+1, byte 2 of j+2 and byte 3 of j+3 (ShiftRows); decryption takes
// them from j, j-1, j-2, j-3. Two rounds per loop iteration; all input is read before the
// first output byte is written.
template <bool Enc>
inline void aes_block(const unsigned char *in, unsigned char *out, const pdc_aes_schedule *ks)
{
    const pdc_uint32 *t0 = Enc ? T.Te0 : T.Td0, *t1 = Enc ? T.Te1 : T.Td1;
    const pdc_uint32 *t2 = Enc ? T.Te2 : T.Td2, *t3 = Enc ? T.Te3 : T.Td3;
    const pdc_uint32 *t4 = Enc ? T.Te4 : T.Td4;
    // Column offsets are taken modulo 4, so 3 stands for -1. Swapping 1 and 3 is what turns the
    // row shift round for decryption.
    constexpr int o1 = Enc ? 1 : 3, o3 = Enc ? 3 : 1;
    const pdc_uint32 *rk = ks->rk;

    pdc_uint32 s[4], t[4];
    for (int j = 0; j < 4; ++j)
        s[j] = load_be32(in + 4 * j) ^ rk[j];

    // i and o must be different arrays, since each output column reads all four input columns.
    // Hence the alternation between s and t.
    auto round = [&](pdc_uint32 *o, const pdc_uint32 *i, const pdc_uint32 *k)
    {
        for (int j = 0; j < 4; ++j)
            o[j] = t0[b0(i[j])] ^ t1[b1(i[(j + o1) & 3])] ^ t2[b2(i[(j + 2) & 3])] ^
                   t3[b3(i[(j + o3) & 3])] ^ k[j];
    };
    // For 10 rounds r starts at 5: the first call runs five times and the second four, which makes
    // nine. The loop leaves in the middle with the state in t and rk at the last round key, word
    // 40.
    for (int r = ks->rounds >> 1;;)
    {
        round(t, s, rk + 4);
        rk += 8;
        if (--r == 0)
            break;
        round(s, t, rk);
    }
    // The last round has no column mix, so it takes bare S-box bytes from t4.
    for (int j = 0; j < 4; ++j)
        s[j] = (t4[b0(t[j])] & 0xff000000) ^ (t4[b1(t[(j + o1) & 3])] & 0x00ff0000) ^
               (t4[b2(t[(j + 2) & 3])] & 0x0000ff00) ^ (t4[b3(t[(j + o3) & 3])] & 0x000000ff) ^
               rk[j];
    for (int j = 0; j < 4; ++j)
        store_be32(out + 4 * j, s[j]);
}

} // namespace

// Returns 0, -1 for a null pointer or -2 for a key length other than 128, 192 or 256 bits. Both
// errors leave the schedule untouched.
int pdc_aes_setup_encrypt(const unsigned char *key, int keybits, pdc_aes_schedule *ks)
{
    if (key == nullptr || ks == nullptr)
        return -1;
    int nk;
    switch (keybits)
    {
    case 128:
        nk = 4;
        break;
    case 192:
        nk = 6;
        break;
    case 256:
        nk = 8;
        break;
    default:
        return -2;
    }
    ks->rounds = nk + 6;
    pdc_uint32 *rk = ks->rk;
    for (int i = 0; i < nk; ++i)
        rk[i] = load_be32(key + 4 * i);

    // One four-word key per round plus the initial one: 44, 52 or 60 words.
    int total = 4 * (ks->rounds + 1);
    for (int i = nk; i < total; ++i)
    {
        // Every nk-th word is rotated, substituted and given a round constant; 256-bit keys
        // substitute once more halfway. The constant index peaks at 9, for nk = 4 and i = 40, the
        // last entry of rcon.
        pdc_uint32 temp = rk[i - 1];
        if (i % nk == 0)
            temp = subword((temp << 8) | (temp >> 24)) ^ T.rcon[i / nk - 1];
        else if (nk == 8 && i % nk == 4)
            temp = subword(temp);
        rk[i] = rk[i - nk] ^ temp;
    }
    return 0;
}

int pdc_aes_setup_decrypt(const unsigned char *key, int keybits, pdc_aes_schedule *ks)
{
    int rc = pdc_aes_setup_encrypt(key, keybits, ks);
    if (rc < 0)
        return rc;

    pdc_uint32 *rk = ks->rk;
    int nr = ks->rounds;
    // Decryption uses the round keys in reverse order. With 10 rounds the swaps pair words 0 and
    // 40, then 4 and 36, until both indices meet at 20, whose key stays in place.
    for (int i = 0, j = 4 * nr; i < j; i += 4, j -= 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            pdc_uint32 t = rk[i + k];
            rk[i + k] = rk[j + k];
            rk[j + k] = t;
        }
    }
    // InvMixColumns on all round keys but the first and the last.
    for (int i = 4; i < 4 * nr; ++i)
    {
        pdc_uint32 w = rk[i];
        // The Td tables include the inverse S-box. Looking each byte up in Te4 first cancels it,
        // which leaves just the inverse column mix.
        rk[i] = T.Td0[T.Te4[b0(w)] & 0xff] ^ T.Td1[T.Te4[b1(w)] & 0xff] ^
                T.Td2[T.Te4[b2(w)] & 0xff] ^ T.Td3[T.Te4[b3(w)] & 0xff];
    }
    return 0;
}

void pdc_aes_encrypt_block(const unsigned char in[16], unsigned char out[16],
                           const pdc_aes_schedule *ks)
{
    aes_block<true>(in, out, ks);
}

void pdc_aes_decrypt_block(const unsigned char in[16], unsigned char out[16],
                           const pdc_aes_schedule *ks)
{
    aes_block<false>(in, out, ks);
}

// Handles whole blocks only: of 40 bytes, 32 are processed and 8 ignored. iv leaves holding the
// last ciphertext block, so a message can be passed in several calls.
void pdc_aes_cbc(const unsigned char *in, unsigned char *out, size_t length,
                 const pdc_aes_schedule *ks, unsigned char iv[16], int direction)
{
    size_t nblocks = length / PDC_AES_BLOCK;
    if (nblocks == 0)
        return;

    if (direction == PDC_ENCRYPT)
    {
        const unsigned char *chain = iv;
        for (size_t i = 0; i < nblocks; ++i, in += 16, out += 16)
        {
            xor_block(out, in, chain);
            pdc_aes_encrypt_block(out, out, ks);
            chain = out;
        }
        memcpy(iv, chain, PDC_AES_BLOCK);
    }
    else if (in != out)
    {
        // The chain points into the input, which must stay intact until the next block is done.
        // Decryption in place would overwrite it, so that case saves each ciphertext block first.
        const unsigned char *chain = iv;
        for (size_t i = 0; i < nblocks; ++i, in += 16, out += 16)
        {
            pdc_aes_decrypt_block(in, out, ks);
            xor_block(out, out, chain);
            chain = in;
        }
        memcpy(iv, chain, PDC_AES_BLOCK);
    }
    else
    {
        unsigned char saved[PDC_AES_BLOCK];
        for (size_t i = 0; i < nblocks; ++i, out += 16)
        {
            memcpy(saved, out, PDC_AES_BLOCK);
            pdc_aes_decrypt_block(out, out, ks);
            xor_block(out, out, iv);
            memcpy(iv, saved, PDC_AES_BLOCK);
        }
    }
}

void pdc_aes_ecb(const unsigned char in[16], unsigned char out[16], const pdc_aes_schedule *ks,
                 int direction)
{
    if (direction == PDC_ENCRYPT)
        pdc_aes_encrypt_block(in, out, ks);
    else
        pdc_aes_decrypt_block(in, out, ks);
}

// explicit_bzero is not dropped by the optimizer, as a memset on memory that is not read again may
// be.
void pdc_wipe(void *mem, size_t len)
{
    if (mem != nullptr && len != 0)
        explicit_bzero(mem, len);
}
