// Stand-in for the security handler until it lands: no document is ever encrypted, and a
// request for encryption is refused instead of producing an unencrypted file.
#include "output/pdc_outcrypt.h"

#include <string.h>

#include "output/pdc_output_priv.h"

pdc_cryptctx *pdc_cryptctx_new(pdc_core *pdc)
{
    PDC_OUT_ASSERT(pdc, 0);
    return nullptr;
}

void pdc_cryptctx_delete(pdc_cryptctx *) {}

int pdc_crypt_is_aes(const pdc_cryptdata *)
{
    return 0;
}

size_t pdc_encrypt_begin(pdc_cryptctx *, const pdc_cryptdata *, int, int, pdc_byte *)
{
    return 0;
}

size_t pdc_encrypt_data(pdc_cryptctx *, size_t len, const pdc_byte *in, pdc_byte *out)
{
    memmove(out, in, len);
    return len;
}

size_t pdc_encrypt_end(pdc_cryptctx *, pdc_byte *)
{
    return 0;
}

pdc_cryptdata *pdc_init_encrypt(pdc_core *pdc, const pdc_idstr *, const char *userpassword,
                                const char *masterpassword, int permissions, int, int, int, int)
{
    if (pdc_is_encrypt_requested(userpassword, masterpassword, nullptr, permissions))
        PDC_OUT_ASSERT(pdc, !"encryption is not available");
    return nullptr;
}

pdc_cryptdata *pdc_dup_cryptdata(pdc_core *pdc, const pdc_cryptdata *)
{
    PDC_OUT_ASSERT(pdc, 0);
    return nullptr;
}

int pdc_write_encrypt_dict(pdc_output *out, int)
{
    PDC_OUT_ASSERT(out->core, 0);
    return -1;
}
