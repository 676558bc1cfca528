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

constexpr unsigned ginv(unsigned a)
{
    // a^254 is the inverse in GF(2^8); 0 maps to 0.
    unsigned r = 1;
    for (int i = 0; i < 254; ++i)
        r = gmul(r, a);
    return a == 0 ? 0 : r;
}

constexpr unsigned rotl8(unsigned x, int n)
{
    return ((x << n) | (x >> (8 - n))) & 0xff;
}

constexpr pdc_uint32 word(unsigned b0, unsigned b1, unsigned b2, unsigned b3)
{
    return ((pdc_uint32)b0 << 24) | ((pdc_uint32)b1 << 16) | ((pdc_uint32)b2 << 8) | (pdc_uint32)b3;
}

constexpr pdc_uint32 rotr(pdc_uint32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

struct AesTables
{
    pdc_uint32 Te0[256], Te1[256], Te2[256], Te3[256], Te4[256];
    pdc_uint32 Td0[256], Td1[256], Td2[256], Td3[256], Td4[256];
    pdc_uint32 rcon[10];
};

constexpr AesTables make_tables()
{
    AesTables t{};
    unsigned s[256] = {}, si[256] = {};
    for (unsigned b = 0; b < 256; ++b)
    {
        unsigned v = ginv(b);
        s[b] = v ^ rotl8(v, 1) ^ rotl8(v, 2) ^ rotl8(v, 3) ^ rotl8(v, 4) ^ 0x63;
        si[s[b]] = b;
    }
    for (unsigned b = 0; b < 256; ++b)
    {
        unsigned x = s[b], y = si[b];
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
        t.rcon[i] = (pdc_uint32)r << 24;
        r = gmul(r, 2);
    }
    return t;
}

constexpr AesTables T = make_tables();

static_assert(T.Te4[0x00] == 0x63636363 && T.Te4[0x53] == 0xedededed);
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

inline void xor_block(unsigned char *dst, const unsigned char *a, const unsigned char *b)
{
    for (int i = 0; i < PDC_AES_BLOCK; ++i)
        dst[i] = a[i] ^ b[i];
}

// One encryption round: column j takes byte 0 of column j, byte 1 of j+1, byte 2 of j+2
// and byte 3 of j+3 (ShiftRows), then the round key.
#define AES_EROUND(o, i, rk)                                                                       \
    o##0 = T.Te0[b0(i##0)] ^ T.Te1[b1(i##1)] ^ T.Te2[b2(i##2)] ^ T.Te3[b3(i##3)] ^ (rk)[0];        \
    o##1 = T.Te0[b0(i##1)] ^ T.Te1[b1(i##2)] ^ T.Te2[b2(i##3)] ^ T.Te3[b3(i##0)] ^ (rk)[1];        \
    o##2 = T.Te0[b0(i##2)] ^ T.Te1[b1(i##3)] ^ T.Te2[b2(i##0)] ^ T.Te3[b3(i##1)] ^ (rk)[2];        \
    o##3 = T.Te0[b0(i##3)] ^ T.Te1[b1(i##0)] ^ T.Te2[b2(i##1)] ^ T.Te3[b3(i##2)] ^ (rk)[3]

// Inverse ShiftRows takes the bytes from columns j, j-1, j-2, j-3.
#define AES_DROUND(o, i, rk)                                                                       \
    o##0 = T.Td0[b0(i##0)] ^ T.Td1[b1(i##3)] ^ T.Td2[b2(i##2)] ^ T.Td3[b3(i##1)] ^ (rk)[0];        \
    o##1 = T.Td0[b0(i##1)] ^ T.Td1[b1(i##0)] ^ T.Td2[b2(i##3)] ^ T.Td3[b3(i##2)] ^ (rk)[1];        \
    o##2 = T.Td0[b0(i##2)] ^ T.Td1[b1(i##1)] ^ T.Td2[b2(i##0)] ^ T.Td3[b3(i##3)] ^ (rk)[2];        \
    o##3 = T.Td0[b0(i##3)] ^ T.Td1[b1(i##2)] ^ T.Td2[b2(i##1)] ^ T.Td3[b3(i##0)] ^ (rk)[3]

inline pdc_uint32 last_word(const pdc_uint32 *tab, pdc_uint32 a, pdc_uint32 b, pdc_uint32 c,
                            pdc_uint32 d, pdc_uint32 rk)
{
    return (tab[b0(a)] & 0xff000000) ^ (tab[b1(b)] & 0x00ff0000) ^ (tab[b2(c)] & 0x0000ff00) ^
           (tab[b3(d)] & 0x000000ff) ^ rk;
}

} // namespace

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

    int total = 4 * (ks->rounds + 1);
    for (int i = nk; i < total; ++i)
    {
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
        rk[i] = T.Td0[T.Te4[b0(w)] & 0xff] ^ T.Td1[T.Te4[b1(w)] & 0xff] ^
                T.Td2[T.Te4[b2(w)] & 0xff] ^ T.Td3[T.Te4[b3(w)] & 0xff];
    }
    return 0;
}

void pdc_aes_encrypt_block(const unsigned char in[16], unsigned char out[16],
                           const pdc_aes_schedule *ks)
{
    const pdc_uint32 *rk = ks->rk;
    pdc_uint32 s0 = load_be32(in) ^ rk[0];
    pdc_uint32 s1 = load_be32(in + 4) ^ rk[1];
    pdc_uint32 s2 = load_be32(in + 8) ^ rk[2];
    pdc_uint32 s3 = load_be32(in + 12) ^ rk[3];
    pdc_uint32 t0, t1, t2, t3;

    // Two rounds per iteration; the last full round and the final round follow.
    for (int r = ks->rounds >> 1;;)
    {
        AES_EROUND(t, s, rk + 4);
        rk += 8;
        if (--r == 0)
            break;
        AES_EROUND(s, t, rk);
    }
    store_be32(out, last_word(T.Te4, t0, t1, t2, t3, rk[0]));
    store_be32(out + 4, last_word(T.Te4, t1, t2, t3, t0, rk[1]));
    store_be32(out + 8, last_word(T.Te4, t2, t3, t0, t1, rk[2]));
    store_be32(out + 12, last_word(T.Te4, t3, t0, t1, t2, rk[3]));
}

void pdc_aes_decrypt_block(const unsigned char in[16], unsigned char out[16],
                           const pdc_aes_schedule *ks)
{
    const pdc_uint32 *rk = ks->rk;
    pdc_uint32 s0 = load_be32(in) ^ rk[0];
    pdc_uint32 s1 = load_be32(in + 4) ^ rk[1];
    pdc_uint32 s2 = load_be32(in + 8) ^ rk[2];
    pdc_uint32 s3 = load_be32(in + 12) ^ rk[3];
    pdc_uint32 t0, t1, t2, t3;

    for (int r = ks->rounds >> 1;;)
    {
        AES_DROUND(t, s, rk + 4);
        rk += 8;
        if (--r == 0)
            break;
        AES_DROUND(s, t, rk);
    }
    store_be32(out, last_word(T.Td4, t0, t3, t2, t1, rk[0]));
    store_be32(out + 4, last_word(T.Td4, t1, t0, t3, t2, rk[1]));
    store_be32(out + 8, last_word(T.Td4, t2, t1, t0, t3, rk[2]));
    store_be32(out + 12, last_word(T.Td4, t3, t2, t1, t0, rk[3]));
}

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

void pdc_wipe(void *mem, size_t len)
{
    if (mem != nullptr && len != 0)
        explicit_bzero(mem, len);
}
