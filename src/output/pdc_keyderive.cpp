// File keys, password entries and password checks of the Standard security handler.
#include "output/pdc_security.h"

#include <string.h>

#include "output/pdc_crypt.h"
#include "output/pdc_digest.h"

namespace
{

const pdc_byte kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                               0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                               0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The RC4 key length of revisions 2 to 4, kept inside the 16 bytes an MD5 digest has.
int rc4_keylen(const pdc_cryptdata *cd)
{
    int n = cd->keylen;
    return n < 5 ? 5 : n > 16 ? 16 : n;
}

// Comparison whose time does not depend on where the first difference is.
bool ct_equal(const pdc_byte *a, const pdc_byte *b, size_t n)
{
    unsigned diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= (unsigned)(a[i] ^ b[i]);
    return diff == 0;
}

size_t pw_length(const char *pw, size_t len)
{
    if (pw == nullptr)
        return 0;
    return len == PDC_PWD_STRLEN ? strlen(pw) : len;
}

void rc4_once(const pdc_byte *key, int keylen, pdc_byte *data, size_t len)
{
    pdc_rc4_state st;
    pdc_rc4_setup(&st, keylen, key);
    pdc_rc4_crypt(&st, len, data, data);
    pdc_wipe(&st, sizeof st);
}

// The 19 further RC4 passes of revisions 3 and 4, with the key XORed with i; `down`
// runs them from 19 to 1 for decryption.
void rc4_xor_rounds(const pdc_byte *key, int keylen, pdc_byte *data, size_t len, bool down)
{
    pdc_byte k[16];
    for (int r = 1; r <= 19; ++r)
    {
        int i = down ? 20 - r : r;
        for (int j = 0; j < keylen; ++j)
            k[j] = (pdc_byte)(key[j] ^ i);
        rc4_once(k, keylen, data, len);
    }
    pdc_wipe(k, sizeof k);
}

// From revision 3 the digests of the file key and of the owner key are rehashed 50 times,
// each time over the key's first bytes only: with a key shorter than 16 bytes, hashing
// the whole digest would give keys that no other reader or writer computes.
void rehash_key_digest(const pdc_cryptdata *cd, pdc_byte digest[16])
{
    if (cd->revision < 3)
        return;
    size_t n = (size_t)rc4_keylen(cd);
    pdc_MD5_CTX md5;
    for (int i = 0; i < 50; ++i)
    {
        pdc_MD5_Init(&md5);
        pdc_MD5_Update(&md5, digest, n);
        pdc_MD5_Final(digest, &md5);
    }
    pdc_wipe(&md5, sizeof md5);
}

// The RC4 key that encrypts /O: MD5 of the padded password, rehashed like the file key.
void owner_key(const pdc_cryptdata *cd, const char *pw, size_t len, pdc_byte digest[16])
{
    pdc_byte padded[32];
    pdc_pad_password(pw, padded, len);
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, padded, 32);
    pdc_MD5_Final(digest, &md5);
    rehash_key_digest(cd, digest);
    pdc_wipe(padded, sizeof padded);
}

// One digest of `data` into `out`; returns the digest length.
template <typename Ctx>
size_t digest_into(void (*init)(Ctx *), void (*update)(Ctx *, const void *, size_t),
                   void (*final)(unsigned char *, Ctx *), const pdc_byte *data, size_t n,
                   pdc_byte *out, size_t outlen)
{
    Ctx ctx;
    init(&ctx);
    update(&ctx, data, n);
    final(out, &ctx);
    return outlen;
}

// False (after raising 1926) for a revision or password length the hashes do not take.
bool check_r56(pdc_core *pdc, int revision, size_t pwlen)
{
    PDC_ASSERT(pdc, revision == 5 || revision == 6);
    PDC_ASSERT(pdc, pwlen <= PDC_PWD_MAXLEN_R56);
    return (revision == 5 || revision == 6) && pwlen <= PDC_PWD_MAXLEN_R56;
}

// The password hash of revisions 5 and 6 over password, salt and (owner) U.
void pwhash_r56(pdc_core *pdc, int revision, pdc_byte out[32], const char *pw, size_t len,
                const pdc_byte salt[8], const pdc_byte *U48)
{
    len = pw_length(pw, len);
    memset(out, 0, 32);
    if (!check_r56(pdc, revision, len))
        return;

    pdc_byte input[PDC_PWD_MAXLEN_R56 + 8 + 48];
    if (len != 0)
        memcpy(input, pw, len);
    size_t n = len;
    memcpy(input + n, salt, 8);
    n += 8;
    if (U48 != nullptr)
    {
        memcpy(input + n, U48, 48);
        n += 48;
    }
    if (revision == 5)
        digest_into(pdc_SHA256_Init, pdc_SHA256_Update, pdc_SHA256_Final, input, n, out, 32);
    else
    {
        pdc_hash_r6(pdc, out, input, n, pw, len, U48);
    }
    pdc_wipe(input, sizeof input);
}

// AES-256 CBC with a zero IV over the 32-byte file key, in either direction.
void crypt_filekey(const pdc_byte hash[32], const pdc_byte *in, pdc_byte *out, int direction)
{
    pdc_aes_schedule ks;
    if (direction == PDC_ENCRYPT)
        pdc_aes_setup_encrypt(hash, 256, &ks);
    else
        pdc_aes_setup_decrypt(hash, 256, &ks);
    pdc_byte iv[16] = {0};
    pdc_aes_cbc(in, out, 32, &ks, iv, direction);
    pdc_wipe(&ks, sizeof ks);
}

// UE/OE in either direction: the intermediate key is the password hash with the key salt
// (and U for the owner).
void crypt_ue_oe(pdc_core *pdc, int revision, const char *pw, size_t len, const pdc_byte keysalt[8],
                 const pdc_byte *U48, const pdc_byte *in, pdc_byte *out, int direction)
{
    pdc_byte hash[32];
    pwhash_r56(pdc, revision, hash, pw, len, keysalt, U48);
    crypt_filekey(hash, in, out, direction);
    pdc_wipe(hash, sizeof hash);
}

// Checks a password against /U (U48 null) or /O of revisions 5 and 6: the hash with the
// validation salt must equal the entry's first 32 bytes; then the key salt decrypts /UE or
// /OE into cd->key.
int check_entry_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, size_t len,
                    const pdc_byte entry[48], const pdc_byte E[32], const pdc_byte *U48)
{
    pdc_byte hash[32];
    pwhash_r56(pdc, cd->revision, hash, pw, len, entry + 32, U48);
    int ok = ct_equal(hash, entry, 32);
    pdc_wipe(hash, sizeof hash);
    if (ok)
        crypt_ue_oe(pdc, cd->revision, pw, len, entry + 40, U48, E, cd->key, PDC_DECRYPT);
    return ok;
}

void fill_salts(pdc_core *pdc, pdc_byte entry[48])
{
    pdc_gen_rand(pdc, entry + 32, 8); // validation salt
    pdc_gen_rand(pdc, entry + 40, 8); // key salt
}

} // namespace

void pdc_free_cryptdata(pdc_core *pdc, pdc_cryptdata *cd)
{
    if (cd == nullptr)
        return;
    pdc_wipe(cd, sizeof *cd);
    pdc_free(pdc, cd);
}

void pdc_pad_password(const char *pw, pdc_byte out[32], size_t len)
{
    size_t n = pw_length(pw, len);
    if (n > 32)
        n = 32;
    if (n != 0)
        memcpy(out, pw, n);
    memcpy(out + n, kPadding, 32 - n);
}

void pdc_compute_key(const pdc_cryptdata *cd, const char *pw, size_t len, const pdc_byte *id,
                     size_t idlen, pdc_byte *out)
{
    int n = rc4_keylen(cd);
    pdc_byte padded[32], digest[16];
    pdc_pad_password(pw, padded, len);

    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, padded, 32);
    pdc_MD5_Update(&md5, cd->O, 32);
    pdc_byte p[4] = {(pdc_byte)cd->P, (pdc_byte)(cd->P >> 8), (pdc_byte)(cd->P >> 16),
                     (pdc_byte)(cd->P >> 24)};
    pdc_MD5_Update(&md5, p, 4);
    if (id != nullptr && idlen != 0)
        pdc_MD5_Update(&md5, id, idlen);
    if (cd->revision >= 4 && cd->plainmetadata)
    {
        static const pdc_byte ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        pdc_MD5_Update(&md5, ones, 4);
    }
    pdc_MD5_Final(digest, &md5);

    rehash_key_digest(cd, digest);
    memcpy(out, digest, (size_t)n);
    pdc_wipe(padded, sizeof padded);
    pdc_wipe(digest, sizeof digest);
}

void pdc_compute_owner_value(pdc_cryptdata *cd, const char *owner, const char *user)
{
    int n = rc4_keylen(cd);
    if (owner == nullptr || *owner == 0)
        owner = user;

    pdc_byte key[16];
    owner_key(cd, owner, PDC_PWD_STRLEN, key);

    pdc_byte value[32];
    pdc_pad_password(user, value, PDC_PWD_STRLEN);
    rc4_once(key, n, value, 32);
    if (cd->revision >= 3)
        rc4_xor_rounds(key, n, value, 32, false);
    memcpy(cd->O, value, 32);
    pdc_wipe(key, sizeof key);
    pdc_wipe(value, sizeof value);
}

void pdc_compute_user_value_r2(pdc_cryptdata *cd, const char *user, size_t len, const pdc_byte *id,
                               size_t idlen)
{
    pdc_byte key[16];
    pdc_compute_key(cd, user, len, id, idlen, key);
    memcpy(cd->U, kPadding, 32);
    rc4_once(key, rc4_keylen(cd), cd->U, 32);
    pdc_wipe(key, sizeof key);
}

void pdc_compute_user_value_r34(pdc_cryptdata *cd, const char *user, size_t len, const pdc_byte *id,
                                size_t idlen)
{
    int n = rc4_keylen(cd);
    pdc_byte key[16], digest[16];
    pdc_compute_key(cd, user, len, id, idlen, key);

    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, kPadding, 32);
    if (id != nullptr && idlen != 0)
        pdc_MD5_Update(&md5, id, idlen);
    pdc_MD5_Final(digest, &md5);

    rc4_once(key, n, digest, 16);
    rc4_xor_rounds(key, n, digest, 16, false);
    memcpy(cd->U, digest, 16);
    memcpy(cd->U + 16, kPadding, 16);
    pdc_wipe(key, sizeof key);
    pdc_wipe(digest, sizeof digest);
}

int pdc_check_user_password(pdc_cryptdata *cd, const char *pw, size_t len, const pdc_byte *docU,
                            const pdc_byte *id, size_t idlen)
{
    size_t cmplen;
    if (cd->revision == 2)
    {
        pdc_compute_user_value_r2(cd, pw, len, id, idlen);
        cmplen = 32;
    }
    else
    {
        pdc_compute_user_value_r34(cd, pw, len, id, idlen);
        cmplen = 16;
    }
    if (!ct_equal(cd->U, docU, cmplen))
        return 0;
    pdc_compute_key(cd, pw, len, id, idlen, cd->key);
    return 1;
}

int pdc_check_owner_password(pdc_cryptdata *cd, const char *pw, const pdc_byte *docU,
                             const pdc_byte *id, size_t idlen)
{
    int n = rc4_keylen(cd);
    pdc_byte key[16], user[32];
    owner_key(cd, pw, PDC_PWD_STRLEN, key);

    memcpy(user, cd->O, 32);
    if (cd->revision == 2)
    {
        rc4_once(key, n, user, 32);
    }
    else
    {
        rc4_xor_rounds(key, n, user, 32, true);
        rc4_once(key, n, user, 32);
    }
    int ok = pdc_check_user_password(cd, (const char *)user, 32, docU, id, idlen);
    pdc_wipe(key, sizeof key);
    pdc_wipe(user, sizeof user);
    return ok;
}

int pdc_compute_object_key(const pdc_cryptdata *cd, long objnum, long gennum, pdc_byte out[32])
{
    if (cd->revision >= 5)
    {
        memcpy(out, cd->key, 32);
        return 32;
    }
    int n = rc4_keylen(cd);
    pdc_byte tail[9] = {(pdc_byte)objnum,
                        (pdc_byte)(objnum >> 8),
                        (pdc_byte)(objnum >> 16),
                        (pdc_byte)gennum,
                        (pdc_byte)(gennum >> 8),
                        's',
                        'A',
                        'l',
                        'T'};
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, cd->key, (size_t)n);
    pdc_MD5_Update(&md5, tail, cd->aes ? 9 : 5);
    pdc_MD5_Final(out, &md5);
    return n + 5 < 16 ? n + 5 : 16;
}

int pdc_crypt_hash_len(int revision)
{
    return revision < 5 ? 32 : 48;
}

// ---- revisions 5 and 6 -------------------------------------------------------------------------

void pdc_hash_r6(pdc_core *pdc, pdc_byte out[32], const pdc_byte *input, size_t inlen,
                 const char *pw, size_t pwlen, const pdc_byte *U48)
{
    PDC_ASSERT(pdc, pwlen <= PDC_PWD_MAXLEN_R56);
    if (pwlen > PDC_PWD_MAXLEN_R56)
        return;

    // One round buffer of the largest size: 64 * (password + 64-byte hash + U), encrypted
    // in place.
    pdc_byte buf[64 * (PDC_PWD_MAXLEN_R56 + 64 + 48)];
    pdc_byte K[64];
    size_t klen = 32;
    size_t ulen = U48 != nullptr ? 48 : 0;

    digest_into(pdc_SHA256_Init, pdc_SHA256_Update, pdc_SHA256_Final, input, inlen, K, 32);

    pdc_aes_schedule ks;
    for (int round = 1;; ++round)
    {
        size_t unit = pwlen + klen + ulen;
        if (pwlen != 0)
            memcpy(buf, pw, pwlen);
        memcpy(buf + pwlen, K, klen);
        if (ulen != 0)
            memcpy(buf + pwlen + klen, U48, ulen);
        for (int i = 1; i < 64; ++i)
            memcpy(buf + i * unit, buf, unit);
        size_t total = 64 * unit;

        pdc_byte iv[16];
        memcpy(iv, K + 16, 16);
        pdc_aes_setup_encrypt(K, 128, &ks);
        pdc_aes_cbc(buf, buf, total, &ks, iv, PDC_ENCRYPT);

        // The first 16 bytes as a big number modulo 3 equal their sum modulo 3.
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += buf[i];
        switch (sum % 3)
        {
        case 0:
            klen = digest_into(pdc_SHA256_Init, pdc_SHA256_Update, pdc_SHA256_Final, buf, total, K,
                               PDC_SHA256_DIGEST_LEN);
            break;
        case 1:
            klen = digest_into(pdc_SHA384_Init, pdc_SHA384_Update, pdc_SHA384_Final, buf, total, K,
                               PDC_SHA384_DIGEST_LEN);
            break;
        default:
            klen = digest_into(pdc_SHA512_Init, pdc_SHA512_Update, pdc_SHA512_Final, buf, total, K,
                               PDC_SHA512_DIGEST_LEN);
            break;
        }
        if (round >= 64 && buf[total - 1] <= round - 32)
            break;
    }
    memcpy(out, K, 32);
    pdc_wipe(buf, sizeof buf);
    pdc_wipe(K, sizeof K);
    pdc_wipe(&ks, sizeof ks);
}

void pdc_user_pwhash_r56(pdc_core *pdc, int revision, pdc_byte out[32], const char *pw, size_t len,
                         const pdc_byte salt[8])
{
    pwhash_r56(pdc, revision, out, pw, len, salt, nullptr);
}

void pdc_owner_pwhash_r56(pdc_core *pdc, int revision, pdc_byte out[32], const char *pw, size_t len,
                          const pdc_byte salt[8], const pdc_byte U48[48])
{
    pwhash_r56(pdc, revision, out, pw, len, salt, U48);
}

void pdc_encrypt_ue(pdc_core *pdc, int revision, const pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], pdc_byte UE[32])
{
    crypt_ue_oe(pdc, revision, pw, len, keysalt, nullptr, key, UE, PDC_ENCRYPT);
}

void pdc_decrypt_ue(pdc_core *pdc, int revision, pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], const pdc_byte UE[32])
{
    crypt_ue_oe(pdc, revision, pw, len, keysalt, nullptr, UE, key, PDC_DECRYPT);
}

void pdc_encrypt_oe(pdc_core *pdc, int revision, const pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], const pdc_byte U48[48], pdc_byte OE[32])
{
    crypt_ue_oe(pdc, revision, pw, len, keysalt, U48, key, OE, PDC_ENCRYPT);
}

void pdc_decrypt_oe(pdc_core *pdc, int revision, pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], const pdc_byte U48[48], const pdc_byte OE[32])
{
    crypt_ue_oe(pdc, revision, pw, len, keysalt, U48, OE, key, PDC_DECRYPT);
}

void pdc_compute_user_values_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *user, size_t len)
{
    fill_salts(pdc, cd->U);
    pdc_user_pwhash_r56(pdc, cd->revision, cd->U, user, len, cd->U + 32);
    pdc_encrypt_ue(pdc, cd->revision, cd->key, user, len, cd->U + 40, cd->UE);
}

void pdc_compute_owner_values_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *owner, size_t len)
{
    fill_salts(pdc, cd->O);
    pdc_owner_pwhash_r56(pdc, cd->revision, cd->O, owner, len, cd->O + 32, cd->U);
    pdc_encrypt_oe(pdc, cd->revision, cd->key, owner, len, cd->O + 40, cd->U, cd->OE);
}

void pdc_compute_perms(pdc_core *pdc, pdc_cryptdata *cd)
{
    pdc_byte block[16] = {(pdc_byte)cd->P,
                          (pdc_byte)(cd->P >> 8),
                          (pdc_byte)(cd->P >> 16),
                          (pdc_byte)(cd->P >> 24),
                          0xFF,
                          0xFF,
                          0xFF,
                          0xFF,
                          (pdc_byte)(cd->plainmetadata ? 'F' : 'T'),
                          'a',
                          'd',
                          'b'};
    pdc_gen_rand(pdc, block + 12, 4);
    pdc_aes_schedule ks;
    pdc_aes_setup_encrypt(cd->key, 256, &ks);
    pdc_aes_ecb(block, cd->Perms, &ks, PDC_ENCRYPT);
    pdc_wipe(&ks, sizeof ks);
    pdc_wipe(block, sizeof block);
}

void pdc_compute_keys_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *owner, const char *user)
{
    cd->keylen = 32;
    pdc_gen_rand(pdc, cd->key, 32);
    pdc_compute_user_values_r56(pdc, cd, user != nullptr ? user : "", PDC_PWD_STRLEN);
    pdc_compute_owner_values_r56(pdc, cd, owner != nullptr ? owner : "", PDC_PWD_STRLEN);
    pdc_compute_perms(pdc, cd);
}

int pdc_check_user_password_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, size_t len,
                                const pdc_byte U48[48], const pdc_byte UE[32])
{
    return check_entry_r56(pdc, cd, pw, len, U48, UE, nullptr);
}

int pdc_check_owner_password_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, size_t len,
                                 const pdc_byte O48[48], const pdc_byte OE[32],
                                 const pdc_byte U48[48])
{
    return check_entry_r56(pdc, cd, pw, len, O48, OE, U48);
}

int pdc_check_perms(const pdc_cryptdata *cd, const pdc_byte *perms, size_t len)
{
    if (perms == nullptr || len != 16)
        return 0;
    pdc_aes_schedule ks;
    pdc_byte block[16];
    pdc_aes_setup_decrypt(cd->key, 256, &ks);
    pdc_aes_ecb(perms, block, &ks, PDC_DECRYPT);
    pdc_uint32 p = (pdc_uint32)block[0] | ((pdc_uint32)block[1] << 8) |
                   ((pdc_uint32)block[2] << 16) | ((pdc_uint32)block[3] << 24);
    int ok = block[8] == (cd->plainmetadata ? 'F' : 'T') && block[9] == 'a' && block[10] == 'd' &&
             block[11] == 'b' && p == (pdc_uint32)cd->P;
    pdc_wipe(&ks, sizeof ks);
    pdc_wipe(block, sizeof block);
    return ok;
}

int pdc_authenticate_password(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, const pdc_byte *U,
                              const pdc_byte *UE, const pdc_byte *O, const pdc_byte *OE,
                              const pdc_byte *perms, size_t permslen, const pdc_byte *id,
                              size_t idlen)
{
    if (pw == nullptr)
        pw = "";
    size_t hlen = (size_t)pdc_crypt_hash_len(cd->revision);
    int matched;

    memcpy(cd->U, U, hlen);
    memcpy(cd->O, O, hlen);
    if (cd->revision >= 5)
    {
        size_t len = strlen(pw);
        if (pdc_check_owner_password_r56(pdc, cd, pw, len, O, OE, U))
        {
            cd->masteraccess = 1;
            matched = 1;
        }
        else
        {
            memcpy(cd->U, U, hlen);
            memcpy(cd->O, O, hlen);
            matched = pdc_check_user_password_r56(pdc, cd, pw, len, U, UE);
            if (matched)
                cd->masteraccess = 0;
        }
        if (matched)
        {
            memcpy(cd->UE, UE, 32);
            memcpy(cd->OE, OE, 32);
            if (!pdc_check_perms(cd, perms, permslen))
                pdc_warning(pdc, 1312, nullptr, nullptr, nullptr, nullptr);
            else
                memcpy(cd->Perms, perms, 16);
        }
        return matched;
    }

    if (pdc_check_owner_password(cd, pw, U, id, idlen))
    {
        cd->masteraccess = 1;
        return 1;
    }
    memcpy(cd->U, U, hlen);
    memcpy(cd->O, O, hlen);
    if (pdc_check_user_password(cd, pw, PDC_PWD_STRLEN, U, id, idlen))
    {
        cd->masteraccess = 0;
        return 1;
    }
    return 0;
}
