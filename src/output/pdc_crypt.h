// The symmetric ciphers of the security handler: AES (key schedules, single blocks, CBC
// and ECB) and RC4. Schedules, RC4 states and chaining values belong to the caller and
// carry over from call to call; nothing allocates, raises or logs.
#ifndef VELLOX_PDC_CRYPT_H
#define VELLOX_PDC_CRYPT_H

#include "core/pdc_core.h"

#define PDC_AES_BLOCK 16

// Expanded AES key: 4 * (rounds + 1) words are used (44, 52 or 60). A schedule from
// pdc_aes_setup_encrypt serves only encryption, one from pdc_aes_setup_decrypt (the
// equivalent inverse cipher) only decryption.
struct pdc_aes_schedule
{
    pdc_uint32 rk[60];
    int rounds; // 10, 12 or 14
};

struct pdc_rc4_state
{
    pdc_uint32 x;
    pdc_uint32 y;
    pdc_uint32 data[256]; // a permutation of 0..255
};

static_assert(std::is_trivially_destructible_v<pdc_aes_schedule>);
static_assert(std::is_trivially_destructible_v<pdc_rc4_state>);

// Direction argument of pdc_aes_cbc and pdc_aes_ecb: 1 encrypts, any other value decrypts.
#define PDC_ENCRYPT 1
#define PDC_DECRYPT 0

// 0, or -1 for a null key or schedule, or -2 for a length other than 128, 192, 256 bits.
int pdc_aes_setup_encrypt(const unsigned char *key, int keybits, pdc_aes_schedule *ks);
int pdc_aes_setup_decrypt(const unsigned char *key, int keybits, pdc_aes_schedule *ks);

// One block; in and out may be the same block.
void pdc_aes_encrypt_block(const unsigned char in[16], unsigned char out[16],
                           const pdc_aes_schedule *ks);
void pdc_aes_decrypt_block(const unsigned char in[16], unsigned char out[16],
                           const pdc_aes_schedule *ks);

// CBC over `length` bytes with the caller's chaining value `iv`, which is left at the last
// ciphertext block. Only whole blocks are processed: a trailing remainder of a length that
// is not a multiple of 16 is neither read nor written. In and out are the same buffer or
// do not overlap.
void pdc_aes_cbc(const unsigned char *in, unsigned char *out, size_t length,
                 const pdc_aes_schedule *ks, unsigned char iv[16], int direction);

// One block in the given direction, no chaining.
void pdc_aes_ecb(const unsigned char in[16], unsigned char out[16], const pdc_aes_schedule *ks,
                 int direction);

// Key of 1 to 256 bytes; longer keys use their first 256 bytes, a key length below 1
// leaves the identity permutation. Only the first `keylen` key bytes are read.
void pdc_rc4_setup(pdc_rc4_state *st, int keylen, const unsigned char *key);

// XORs `length` bytes with the next keystream bytes; in and out are the same buffer or do
// not overlap.
void pdc_rc4_crypt(pdc_rc4_state *st, size_t length, const unsigned char *in, unsigned char *out);

// Overwrites memory that held keys or passwords; the compiler cannot drop it.
void pdc_wipe(void *mem, size_t len);

#endif
