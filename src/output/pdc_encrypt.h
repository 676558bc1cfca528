// The Standard security handler as the writer and the parser use it: the running cipher
// state of one string or stream, and the crypt data of a generated document with its
// /Encrypt dictionary. Key derivation, password preparation and the crypt data of encrypted
// source documents (pdc_init_decrypt) are in pdc_security.h.
#ifndef VELLOX_PDC_ENCRYPT_H
#define VELLOX_PDC_ENCRYPT_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"
#include "output/pdc_outcrypt.h"
#include "output/pdc_security.h"

// ---- per-object encryption and decryption ------------------------------------------------------
// pdc_outcrypt.h declares the entries the writer calls: pdc_cryptctx_new (raises 1000),
// pdc_cryptctx_delete (wipes the context; null is ignored), pdc_crypt_is_aes, the
// encryption bracket, pdc_init_encrypt, pdc_dup_cryptdata and pdc_write_encrypt_dict.
//
// A context is the running cipher state of one string or stream, reused for every string
// or stream of the output or source document that owns it; brackets on one context may not
// overlap.
//
// Encryption of one string or stream: pdc_encrypt_begin, any number of pdc_encrypt_data
// pieces, pdc_encrypt_end; the bytes the three write at `out` (which never overlaps the
// input) form the encrypted data in order. Room needed: 16 at begin, len + 15 at each data
// call, 16 at end. They do not raise.

// The key of the strings and streams of object (objnum, gen) into `key`; returns the number
// of key bytes the cipher takes (min(keylen + 5, 16) for RC4, 16 for AES-128, 32 from
// revision 5). Does not raise.
int pdc_begin_crypt(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                    pdc_byte key[32]);

// Decryption of one string or stream. Begin sees the first bytes of the data and returns how
// many of them are the AES initialisation vector (16, or 0 for RC4); data then takes the
// rest in pieces of whole AES blocks, the last one flagged, and returns the plaintext bytes
// it wrote (in and out may be the same buffer). Raises 1324 for damaged AES data; the
// context stays usable for the next begin.
size_t pdc_decrypt_begin(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                         const pdc_byte *data, size_t len);
size_t pdc_decrypt_data(pdc_cryptctx *ctx, size_t len, const pdc_byte *in, pdc_byte *out,
                        pdc_bool last);

// ---- encryption setup and the /Encrypt dictionary ----------------------------------------------

// Permission keywords and the /P bits each clears (plainmetadata clears none: it stands for
// /EncryptMetadata false).
#define PDC_PERM_NOPRINT 4
#define PDC_PERM_NOMODIFY 8
#define PDC_PERM_NOCOPY 16
#define PDC_PERM_NOANNOTS 32
#define PDC_PERM_NOFORMS 296
#define PDC_PERM_NOACCESSIBLE 512
#define PDC_PERM_NOASSEMBLE 1032
#define PDC_PERM_NOHIRESPRINT 2048
#define PDC_PERM_PLAINMETADATA 1073741824

// The keywords of the "permissions" option, ended by a row whose word is null.
extern const pdc_keyword_entry pdc_permissions_keylist[];

// 1 when the permission mask can be expressed at PDF version `compatibility`.
int pdc_permissions_supported(int compatibility, int permissions);

// Raises 1304 naming the first keyword of the mask that PDF version `compatibility` cannot
// express; returns normally when all can.
void pdc_check_permissions(pdc_core *pdc, int compatibility, int permissions);

// pdc_init_encrypt gives the crypt data of a new document (pdc_free_cryptdata), or null
// when no encryption is requested; `id0` is the first element of the document's /ID and the
// passwords are converted strictly from `passwordencoding`. It raises 1300, 1302, 1308, the
// conversion errors 1310 to 1320 and 1954, 1926 below PDF 1.4, and 1000.
// pdc_dup_cryptdata copies crypt data for a further output of the same document (raises
// 1000). pdc_write_encrypt_dict writes the /Encrypt dictionary of the output's crypt data
// as object n (0: a new number) and returns its number; its strings are hexadecimal and
// never encrypted; it raises the output's errors and 1926 for an unknown revision.

// "/key<hex>\n".
void pdc_put_crypt_entry(pdc_output *out, const char *key, const pdc_byte *data, size_t len);

#endif
