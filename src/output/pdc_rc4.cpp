// RC4 key scheduling and keystream.
#include "output/pdc_crypt.h"

// Starts from the identity permutation and swaps every entry once under control of the key bytes,
// leaving the state that pdc_rc4_crypt consumes.
void pdc_rc4_setup(pdc_rc4_state *st, int keylen, const unsigned char *key)
{
    pdc_uint32 *d = st->data;
    st->x = 0;
    st->y = 0;
    for (int i = 0; i < 256; ++i)
        d[i] = (pdc_uint32)i;
    // Without a usable key the function returns here with the identity permutation still in place,
    // so st is initialised on every path.
    if (keylen < 1 || key == nullptr)
        return;
    if (keylen > 256)
        keylen = 256;

    pdc_uint32 j = 0;
    int k = 0;
    for (int i = 0; i < 256; ++i)
    {
        pdc_uint32 t = d[i];
        j = (j + t + key[k]) & 0xff;
        d[i] = d[j];
        d[j] = t;
        // The key repeats over the 256 swaps: with keylen 5, k runs 0 to 4 and starts again at 0.
        if (++k == keylen)
            k = 0;
    }
}

// Works on the caller's locals x, y, d, in and out. in[n] is read before out[n] is written, so in
// and out may be the same buffer.
#define RC4_STEP(n)                                                                                \
    do                                                                                             \
    {                                                                                              \
        x = (x + 1) & 0xff;                                                                        \
        pdc_uint32 tx = d[x];                                                                      \
        y = (y + tx) & 0xff;                                                                       \
        pdc_uint32 ty = d[y];                                                                      \
        d[x] = ty;                                                                                 \
        d[y] = tx;                                                                                 \
        out[n] = (unsigned char)(in[n] ^ d[(tx + ty) & 0xff]);                                     \
    } while (0)

void pdc_rc4_crypt(pdc_rc4_state *st, size_t length, const unsigned char *in, unsigned char *out)
{
    pdc_uint32 *d = st->data;
    pdc_uint32 x = st->x, y = st->y;

    // Eight bytes per iteration, then the rest one by one.
    for (; length >= 8; length -= 8, in += 8, out += 8)
    {
        RC4_STEP(0);
        RC4_STEP(1);
        RC4_STEP(2);
        RC4_STEP(3);
        RC4_STEP(4);
        RC4_STEP(5);
        RC4_STEP(6);
        RC4_STEP(7);
    }
    for (; length > 0; --length, ++in, ++out)
        RC4_STEP(0);

    // Storing both indices lets the next call continue the keystream, so data split over several
    // calls gives the same output as one call.
    st->x = x;
    st->y = y;
}
