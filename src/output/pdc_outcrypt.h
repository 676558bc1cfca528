// The security handler's entry points that the writer calls: the per-object encryption
// bracket, the crypt data of a document and its /Encrypt dictionary.
#ifndef VELLOX_PDC_OUTCRYPT_H
#define VELLOX_PDC_OUTCRYPT_H

#include "core/pdc_core.h"

struct pdc_output;
struct pdc_idstr;
struct pdc_cryptdata;
struct pdc_cryptctx;

pdc_cryptctx *pdc_cryptctx_new(pdc_core *pdc);
void pdc_cryptctx_delete(pdc_cryptctx *ctx);
int pdc_crypt_is_aes(const pdc_cryptdata *cd);
// Each returns the bytes it wrote at `out`: begin 16 (AES) or 0, data at most len + 15,
// end 16 (AES) or 0.
size_t pdc_encrypt_begin(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                         pdc_byte *out);
size_t pdc_encrypt_data(pdc_cryptctx *ctx, size_t len, const pdc_byte *in, pdc_byte *out);
size_t pdc_encrypt_end(pdc_cryptctx *ctx, pdc_byte *out);

// The crypt data of a new document (null when no encryption is requested).
pdc_cryptdata *pdc_init_encrypt(pdc_core *pdc, const pdc_idstr *id0, const char *userpassword,
                                const char *masterpassword, int permissions, int compatibility,
                                int plainmetadata, int attachmentsonly, int passwordencoding);
pdc_cryptdata *pdc_dup_cryptdata(pdc_core *pdc, const pdc_cryptdata *cd);
// Writes the /Encrypt dictionary as object n (0: a new number); returns its number.
int pdc_write_encrypt_dict(pdc_output *out, int n);

#endif
