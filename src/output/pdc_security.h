// The Standard security handler's key derivation, password entries and password checks
// (revisions 2 to 6), password preparation and random bytes. The key derivation works on
// plain buffers; nothing here logs passwords or keys, and every buffer that held them is
// wiped before it is released.
#ifndef VELLOX_PDC_SECURITY_H
#define VELLOX_PDC_SECURITY_H

#include "core/pdc_core.h"

// Crypt data of one encrypted document. A plain block without pointers: copied whole,
// released with pdc_free_cryptdata (which wipes it).
struct pdc_cryptdata
{
    int aes;          // 1 for AESV2/AESV3, 0 for RC4
    int revision;     // 2 to 6
    int keylen;       // file key bytes: 5 to 16 for revisions 2 to 4, 32 for 5 and 6
    pdc_byte key[32]; // file key
    pdc_byte U[48];   // 32 bytes below revision 5; else hash, validation salt, key salt
    pdc_byte UE[32];
    pdc_byte O[48];
    pdc_byte OE[32];
    pdc_byte Perms[16];
    pdc_sint32 P;
    int plainmetadata;
    int attachmentsonly;
    int masteraccess; // decryption: 1 when the owner password matched
};
static_assert(std::is_trivially_destructible_v<pdc_cryptdata>);

// Password length meaning "up to the terminating zero".
#define PDC_PWD_STRLEN ((size_t)-1)

// Longest prepared password of revisions 5 and 6, in bytes.
#define PDC_PWD_MAXLEN_R56 127

// Wipes and frees a crypt data record; null is ignored.
void pdc_free_cryptdata(pdc_core *pdc, pdc_cryptdata *cd);

// ---- revisions 2 to 4 (MD5 and RC4) ----------------------------------------------------------
// The file identifier is the first element of the document's /ID (null or length 0 when
// absent). The key length used is `keylen` limited to 5..16, so no key byte beyond the
// 16-byte digest is ever read.

// Up to 32 password bytes (none for null) followed by the start of the padding string.
void pdc_pad_password(const char *pw, pdc_byte out[32], size_t len);

// The file key of a password into `out` (keylen bytes).
void pdc_compute_key(const pdc_cryptdata *cd, const char *pw, size_t len, const pdc_byte *id,
                     size_t idlen, pdc_byte *out);

// /O from the owner password (the user password when the owner password is null or empty).
void pdc_compute_owner_value(pdc_cryptdata *cd, const char *owner, const char *user);

// /U of revision 2, respectively 3 and 4.
void pdc_compute_user_value_r2(pdc_cryptdata *cd, const char *user, size_t len, const pdc_byte *id,
                               size_t idlen);
void pdc_compute_user_value_r34(pdc_cryptdata *cd, const char *user, size_t len, const pdc_byte *id,
                                size_t idlen);

// 1 and the file key in cd->key when `pw` is the user password, else 0 (key unchanged).
// cd->U is overwritten with the candidate's /U either way.
int pdc_check_user_password(pdc_cryptdata *cd, const char *pw, size_t len, const pdc_byte *docU,
                            const pdc_byte *id, size_t idlen);

// 1 and the file key in cd->key when `pw` is the owner password (checked against cd->O).
int pdc_check_owner_password(pdc_cryptdata *cd, const char *pw, const pdc_byte *docU,
                             const pdc_byte *id, size_t idlen);

// The key for the strings and streams of object (objnum, gennum): for revisions 2 to 4
// the MD5 digest of the file key, the low three bytes of the object number, the low two
// of the generation number and, for AES, the salt "sAlT"; for revisions 5 and 6 the file
// key itself. Returns the number of key bytes to use (min(keylen + 5, 16), or 32).
int pdc_compute_object_key(const pdc_cryptdata *cd, long objnum, long gennum, pdc_byte out[32]);

// ---- revisions 5 and 6 (SHA-2 and AES) -----------------------------------------------------
// Passwords are prepared UTF-8 of at most 127 bytes; a longer one or a revision other than
// 5 or 6 raises 1926.

// The iterated hash of revision 6 of `input` (password, salt and, for the owner, the 48
// bytes of U), rounds fed with the password, the running hash and `U48` when not null.
void pdc_hash_r6(pdc_core *pdc, pdc_byte out[32], const pdc_byte *input, size_t inlen,
                 const char *pw, size_t pwlen, const pdc_byte *U48);

void pdc_user_pwhash_r56(pdc_core *pdc, int revision, pdc_byte out[32], const char *pw, size_t len,
                         const pdc_byte salt[8]);
void pdc_owner_pwhash_r56(pdc_core *pdc, int revision, pdc_byte out[32], const char *pw, size_t len,
                          const pdc_byte salt[8], const pdc_byte U48[48]);

// File key to /UE and /OE and back (AES-256, CBC, zero IV, no padding).
void pdc_encrypt_ue(pdc_core *pdc, int revision, const pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], pdc_byte UE[32]);
void pdc_decrypt_ue(pdc_core *pdc, int revision, pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], const pdc_byte UE[32]);
void pdc_encrypt_oe(pdc_core *pdc, int revision, const pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], const pdc_byte U48[48], pdc_byte OE[32]);
void pdc_decrypt_oe(pdc_core *pdc, int revision, pdc_byte key[32], const char *pw, size_t len,
                    const pdc_byte keysalt[8], const pdc_byte U48[48], const pdc_byte OE[32]);

// Fill U/UE, O/OE and Perms of a generated document from cd->key, cd->P and
// cd->plainmetadata; salts and the random tail of /Perms from pdc_gen_rand.
void pdc_compute_user_values_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *user, size_t len);
void pdc_compute_owner_values_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *owner, size_t len);
void pdc_compute_perms(pdc_core *pdc, pdc_cryptdata *cd);
// A random file key, then the three steps above; null passwords count as empty.
void pdc_compute_keys_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *owner, const char *user);

// 1 and the file key in cd->key when `pw` matches, else 0 (key unchanged).
int pdc_check_user_password_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, size_t len,
                                const pdc_byte U48[48], const pdc_byte UE[32]);
int pdc_check_owner_password_r56(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, size_t len,
                                 const pdc_byte O48[48], const pdc_byte OE[32],
                                 const pdc_byte U48[48]);

// 1 when /Perms (16 bytes) decrypted under cd->key agrees with cd->P and cd->plainmetadata.
int pdc_check_perms(const pdc_cryptdata *cd, const pdc_byte *perms, size_t len);

// Length of /O and /U: 32 below revision 5, 48 from revision 5.
int pdc_crypt_hash_len(int revision);

// Owner first, then user: 1 and cd->key, cd->masteraccess set on a match, else 0. /U and
// /O are copied into cd. For revisions 5 and 6 a /Perms that does not fit warns 1312 and
// the match stands. A null password is the empty password.
int pdc_authenticate_password(pdc_core *pdc, pdc_cryptdata *cd, const char *pw, const pdc_byte *U,
                              const pdc_byte *UE, const pdc_byte *O, const pdc_byte *OE,
                              const pdc_byte *perms, size_t permslen, const pdc_byte *id,
                              size_t idlen);

// ---- decryption setup of source documents -----------------------------------------------
// /U and /O are 48-byte buffers (32 bytes used below revision 5), /UE and /OE 32 bytes;
// the file identifier is used below revision 5 only.

// A new crypt data record (owned by the caller, released with pdc_free_cryptdata) with
// `key` and `masteraccess` set, or null when the password opens nothing. The password is
// tried as given (null or empty as the empty password, for every revision), then
// converted from winansi, macroman, ebcdic, ebcdic_37, ebcdic_winansi and UTF-8. Raises
// 1316, 1318, 1320 and 1954 from the preparation of a revision 5 or 6 password, and 1000.
pdc_cryptdata *pdc_init_decrypt(pdc_core *pdc, const char *pw, int revision, int keylen,
                                const pdc_byte *U, const pdc_byte *UE, const pdc_byte *O,
                                const pdc_byte *OE, const pdc_byte *perms, size_t permslen,
                                pdc_sint32 P, const pdc_byte *id, size_t idlen,
                                pdc_bool plainmetadata, pdc_bool attachmentsonly, pdc_bool aes);

// 1 when the empty password is the owner password, respectively the user password (the
// document opens without a password).
int pdc_test_empty_owner_password(pdc_core *pdc, int revision, int keylen, const pdc_byte *U,
                                  const pdc_byte *UE, const pdc_byte *O, const pdc_byte *OE,
                                  pdc_sint32 P, const pdc_byte *id, size_t idlen,
                                  pdc_bool plainmetadata);
int pdc_test_empty_user_password(pdc_core *pdc, int revision, int keylen, const pdc_byte *U,
                                 const pdc_byte *UE, const pdc_byte *O, pdc_sint32 P,
                                 const pdc_byte *id, size_t idlen, pdc_bool plainmetadata);

// 1 when the owner password opened the document.
int pdc_crypt_owner_access(const pdc_cryptdata *cd);

// ---- random bytes --------------------------------------------------------------------------

// Random bytes for keys, salts and initialisation vectors, from getrandom; never
// constant, also in the test-run mode. 1926 when the system has no source.
void pdc_gen_rand(pdc_core *pdc, pdc_byte *buf, size_t count);

// ---- password preparation ----------------------------------------------------------------
// Results are zero-terminated strings in temporary memory, wiped when freed.

// The password as PDFDocEncoding bytes for revisions 2 to 4. `enc` is the source encoding
// code (winansi 0, macroman 2, ebcdic 3, ebcdic_37 4, ebcdic_winansi 5, pdfdoc 6, unicode
// -3, none -9); a UTF-8 byte-order mark makes the password UTF-8. Strict mode raises 1310
// for a character outside the encoding (lenient mode makes it a space) and 1920 for an
// unknown encoding code.
char *pdc_convert_password_pdfdoc(pdc_core *pdc, const char *pw, int enc, pdc_bool strict);

// The password prepared with SASLprep (strict: the full profile; lenient: without the
// bidirectional check) as UTF-8 of at most 127 bytes. Raises 1314, 1316, 1318, 1320 or 1954.
char *pdc_convert_password_uc(pdc_core *pdc, const char *pw, int enc, pdc_bool strict);

// The Unicode values of the 256 codes of a password encoding (0 where a code is
// unassigned), from the built-in encoding tables. 1920 for an encoding that is not a
// password encoding.
void pdc_password_encoding_table(pdc_core *pdc, int enc, pdc_ushort uv[256]);

#endif
