// Message digests: MD5 for the security handler of revisions 2 to 4 and for fingerprints
// of records and data, SHA-256/384/512 for the password hashes of revisions 5 and 6.
// Plain functions over caller-owned contexts: nothing allocates, nothing raises.
#ifndef VELLOX_PDC_DIGEST_H
#define VELLOX_PDC_DIGEST_H

#include "core/pdc_core.h"

struct pdc_file;

#define PDC_MD5_DIGEST_LEN 16
#define PDC_SHA256_DIGEST_LEN 32
#define PDC_SHA384_DIGEST_LEN 48
#define PDC_SHA512_DIGEST_LEN 64

// MD5 context; often embedded in a larger record.
struct pdc_MD5_CTX
{
    pdc_uint32 state[4];      // chaining words A, B, C, D
    pdc_uint32 count[2];      // message length in bits, low word first
    unsigned char buffer[64]; // partial block
};

struct pdc_SHA256_CTX
{
    pdc_uint32 state[8];
    pdc_uint32 count[2]; // message length in bits, low word first
    unsigned char buffer[64];
    unsigned int buflen;    // bytes in buffer
    unsigned int digestlen; // 32
};

// Shared by SHA-384 and SHA-512.
struct pdc_SHA512_CTX
{
    uint64_t state[8];
    uint64_t count[2]; // message length in bits, low word first
    unsigned char buffer[128];
    unsigned int buflen;
    unsigned int digestlen; // 64 for SHA-512, 48 for SHA-384
};

static_assert(std::is_trivially_destructible_v<pdc_MD5_CTX>);
static_assert(std::is_trivially_destructible_v<pdc_SHA256_CTX>);
static_assert(std::is_trivially_destructible_v<pdc_SHA512_CTX>);

// Update accepts any length including 0; Final writes the digest (digest first, context
// second) and leaves the context unusable until the next Init.
void pdc_MD5_Init(pdc_MD5_CTX *ctx);
void pdc_MD5_Update(pdc_MD5_CTX *ctx, const void *data, size_t len);
// Also clears the whole context to zero.
void pdc_MD5_Final(unsigned char digest[PDC_MD5_DIGEST_LEN], pdc_MD5_CTX *ctx);

void pdc_SHA256_Init(pdc_SHA256_CTX *ctx);
void pdc_SHA256_Update(pdc_SHA256_CTX *ctx, const void *data, size_t len);
void pdc_SHA256_Final(unsigned char digest[PDC_SHA256_DIGEST_LEN], pdc_SHA256_CTX *ctx);

void pdc_SHA384_Init(pdc_SHA512_CTX *ctx);
void pdc_SHA384_Update(pdc_SHA512_CTX *ctx, const void *data, size_t len);
void pdc_SHA384_Final(unsigned char digest[PDC_SHA384_DIGEST_LEN], pdc_SHA512_CTX *ctx);

void pdc_SHA512_Init(pdc_SHA512_CTX *ctx);
void pdc_SHA512_Update(pdc_SHA512_CTX *ctx, const void *data, size_t len);
void pdc_SHA512_Final(unsigned char digest[PDC_SHA512_DIGEST_LEN], pdc_SHA512_CTX *ctx);

// Typed updates for fingerprints. The byte forms are the contract: integers as 4 bytes,
// most significant first; numbers scaled by 10000 and truncated toward zero to 32 bits
// (NaN feeds 0, values beyond the 32-bit range feed the nearest limit).
void pdc_MD5_Update_int(pdc_sint32 value, pdc_MD5_CTX *ctx);
void pdc_MD5_Update_uint(pdc_uint32 value, pdc_MD5_CTX *ctx);
void pdc_MD5_Update_double(double value, pdc_MD5_CTX *ctx);
// The characters without the terminating zero; a null or empty string feeds nothing.
void pdc_MD5_Update_string(pdc_core *pdc, const char *str, pdc_MD5_CTX *ctx);
void pdc_MD5_Update_digest(const unsigned char digest[PDC_MD5_DIGEST_LEN], pdc_MD5_CTX *ctx);
// The whole file from its start in blocks of up to 1024 bytes; the file is left at its start.
// Raises nothing of its own.
void pdc_MD5_Update_file(pdc_core *pdc, pdc_file *sfp, pdc_MD5_CTX *ctx);

#endif
