// The Standard security handler as the writer and the parser use it: the running cipher
// state of one string or stream, and the crypt data of a generated document with its
// /Encrypt dictionary. Key derivation, password preparation and the crypt data of encrypted
// source documents (pdc_init_decrypt) are in pdc_security.h.
#ifndef VELLOX_PDC_ENCRYPT_H
#define VELLOX_PDC_ENCRYPT_H

#include "core/pdc_core.h"
#include "output/pdc_security.h"

struct pdc_output;
struct pdc_idstr;

// Running cipher state of one string or stream; reused for every string or stream of the
// output or source document that owns it. Brackets on one context may not overlap.
struct pdc_cryptctx;

// ---- per-object encryption and decryption ----------------------------------------------------

// A new context (pdc_cryptctx_delete). Raises 1000.
pdc_cryptctx *pdc_cryptctx_new(pdc_core *pdc);
// Wipes and frees the context; null is ignored.
void pdc_cryptctx_delete(pdc_cryptctx *ctx);

int pdc_crypt_is_aes(const pdc_cryptdata *cd);

// The key of the strings and streams of object (objnum, gen) into `key`; returns the number
// of key bytes the cipher takes (min(keylen + 5, 16) for RC4, 16 for AES-128, 32 from
// revision 5). Does not raise.
int pdc_begin_crypt(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                    pdc_byte key[32]);

// Encryption of one string or stream: begin, any number of data pieces, end; the bytes the
// three write at `out` (which never overlaps the input) form the encrypted data in order.
// Room needed: 16 at begin, len + 15 at each data call, 16 at end. Does not raise.
size_t pdc_encrypt_begin(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                         pdc_byte *out);
size_t pdc_encrypt_data(pdc_cryptctx *ctx, size_t len, const pdc_byte *in, pdc_byte *out);
size_t pdc_encrypt_end(pdc_cryptctx *ctx, pdc_byte *out);

// Decryption of one string or stream. Begin sees the first bytes of the data and returns how
// many of them are the AES initialisation vector (16, or 0 for RC4); data then takes the
// rest in pieces of whole AES blocks, the last one flagged, and returns the plaintext bytes
// it wrote (in and out may be the same buffer). Raises 1324 for damaged AES data; the
// context stays usable for the next begin.
size_t pdc_decrypt_begin(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                         const pdc_byte *data, size_t len);
size_t pdc_decrypt_data(pdc_cryptctx *ctx, size_t len, const pdc_byte *in, pdc_byte *out,
                        pdc_bool last);

// ---- encryption setup and the /Encrypt dictionary
// ------------------------------------------------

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

struct pdc_permission_keyword
{
    const char *word;
    int code;
};

// The keywords of the "permissions" option, ended by a row whose word is null.
extern const pdc_permission_keyword pdc_permissions_keylist[];

// 1 when the permission mask can be expressed at PDF version `compatibility`.
int pdc_permissions_supported(int compatibility, int permissions);

// The crypt data of a new document (pdc_free_cryptdata), or null when no encryption is
// requested. `id0` is the first element of the document's /ID. Passwords are converted
// strictly from `passwordencoding`. Raises 1300, 1302, 1308, the conversion errors 1310
// to 1320 and 1954, 1926 below PDF 1.4, and 1000.
pdc_cryptdata *pdc_init_encrypt(pdc_core *pdc, const pdc_idstr *id0, const char *userpassword,
                                const char *masterpassword, int permissions, int compatibility,
                                int plainmetadata, int attachmentsonly, int passwordencoding);

// A copy of crypt data for a further output of the same document (pdc_free_cryptdata).
// Raises 1000.
pdc_cryptdata *pdc_dup_cryptdata(pdc_core *pdc, const pdc_cryptdata *cd);

// Writes the /Encrypt dictionary of the output's crypt data as object n (0: a new number);
// returns the object number. Its strings are hexadecimal and never encrypted. Raises the
// output's errors and 1926 for an unknown revision.
int pdc_write_encrypt_dict(pdc_output *out, int n);

// "/key<hex>\n".
void pdc_put_crypt_entry(pdc_output *out, const char *key, const pdc_byte *data, size_t len);

#endif
