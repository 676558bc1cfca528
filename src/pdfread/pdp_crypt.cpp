// Encrypted source documents: the /Encrypt dictionary decides the algorithm, the security
// handler opens the document with the password, strings and streams decrypt afterwards.
#include <string.h>

#include "pdfread/pdp_priv.h"

struct encrypt_dict
{
    int filter;     // 0 none, 1 Standard, 2 PPKLite, 3 APS, 4 EBX, 5 PubSec, 6 other
    int V, R, P;
    int haveV, haveR, haveP, haveO, haveU;
    int length;
    pdc_byte O[48], U[48], OE[32], UE[32], Perms[16];
    int Olen, Ulen, OElen, UElen, Permslen;
};

static void get_fixed(wex_context *ctx, pdc_byte *dst, int cap, int *len, int exact)
{
    int n;
    const pdc_byte *b = wex_get_string(ctx, &n);
    if (exact && n != cap)
        return;
    *len = n < cap ? n : cap;
    memset(dst, 0, (size_t)cap);
    memcpy(dst, b, (size_t)*len);
}

static void read_encrypt_dict(wex_context *ctx, encrypt_dict *d)
{
    wex_source *s = ctx->src;
    if (s->type != wex_t_dict_open)
        wex_token_error(ctx, wex_t_dict_open);
    wex_next_token(ctx);
    while (s->type == wex_t_name)
    {
        char key[32];
        int klen;
        const pdc_byte *k = wex_tok_bytes(ctx, &klen);
        if (klen >= (int)sizeof key)
            klen = (int)sizeof key - 1;
        memcpy(key, k, (size_t)klen);
        key[klen] = 0;
        wex_next_token(ctx);
        if (strcmp(key, "Filter") == 0)
        {
            int len;
            const pdc_byte *b = wex_get_name(ctx, &len);
            const char *n = (const char *)b;
            d->filter = strcmp(n, "Standard") == 0        ? 1
                        : strcmp(n, "Adobe.PPKLite") == 0 ? 2
                        : strcmp(n, "Adobe.APS") == 0     ? 3
                        : strcmp(n, "EBX_HANDLER") == 0   ? 4
                        : strcmp(n, "Adobe.PubSec") == 0  ? 5
                                                          : 6;
        }
        else if (strcmp(key, "Length") == 0)
        {
            int v = wex_get_int(ctx);
            if (v % 8 != 0)
                wex_format_error(ctx, "pdp_crypt", 1);
            d->length = v;
        }
        else if (strcmp(key, "O") == 0)
            get_fixed(ctx, d->O, 48, &d->Olen, 0), d->haveO = 1;
        else if (strcmp(key, "U") == 0)
            get_fixed(ctx, d->U, 48, &d->Ulen, 0), d->haveU = 1;
        else if (strcmp(key, "OE") == 0)
            get_fixed(ctx, d->OE, 32, &d->OElen, 1);
        else if (strcmp(key, "UE") == 0)
            get_fixed(ctx, d->UE, 32, &d->UElen, 1);
        else if (strcmp(key, "Perms") == 0)
            get_fixed(ctx, d->Perms, 16, &d->Permslen, 1);
        else if (strcmp(key, "V") == 0)
            d->V = wex_get_int(ctx), d->haveV = 1;
        else if (strcmp(key, "R") == 0)
            d->R = wex_get_int(ctx), d->haveR = 1;
        else if (strcmp(key, "P") == 0)
            d->P = wex_get_int(ctx), d->haveP = 1;
        else if (strcmp(key, "EFF") == 0)
        {
            if (s->type == wex_t_name && strcmp(wex_tok_string(ctx), "StdCF") == 0)
                s->file.attachments_only = 1;
            wex_skip_object(ctx, NULL);
        }
        else if (strcmp(key, "EncryptMetadata") == 0)
        {
            if (s->type == wex_t_false)
                s->file.plain_metadata = 1;
            else if (s->type != wex_t_true)
                wex_format_error(ctx, "pdp_crypt", 2);
            wex_next_token(ctx);
        }
        else
            wex_skip_object(ctx, NULL);
    }
    if (s->type != wex_t_dict_close)
        wex_token_error(ctx, wex_t_dict_close);
}

// 4388 names the file and the numbers as read; raised through the core, not as a file error.
static void unsupported(wex_context *ctx, const encrypt_dict *d)
{
    wex_source *s = ctx->src;
    s->file.cryptcode = -1;
    s->file.access = 0;
    pdc_set_errmsg(ctx->pdc, 4388, s->filename, pdc_errprintf(ctx->pdc, "%d", d->V),
                   pdc_errprintf(ctx->pdc, "%d", d->R), NULL);
}

// The crypt filter named by /StmF or /StrF: 1 Identity, 2 StdCF, 0 unsupported.
static int crypt_filter(wex_context *ctx, const char *path)
{
    wex_source *s = ctx->src;
    wex_goto_encrypt(ctx);
    if (!wex_goto_path(ctx, path) || s->type != wex_t_name)
        return 2;
    const char *n = wex_tok_string(ctx);
    return strcmp(n, "StdCF") == 0 ? 2 : strcmp(n, "Identity") == 0 ? 1 : 0;
}

void wex_encrypt_init(wex_context *ctx, const char *password)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    encrypt_dict d;
    memset(&d, 0, sizeof d);
    d.length = 40;
    s->file.access = 0;
    s->file.cryptcode = -1;
    s->file.permissions = 0;
    s->file.empty_userpw = s->file.empty_ownerpw = s->file.plain_metadata = 0;
    wex_goto_encrypt(ctx);
    s->decrypt_strings = 0;
    read_encrypt_dict(ctx, &d);
    s->decrypt_strings = 1;

    int code = 0;
    if (d.filter == 2)
        code = d.V == 2 ? 5 : d.V == 4 ? 6 : d.V == 5 ? 10 : 0;
    else if (d.filter == 5 && d.V == 5)
        code = 10;
    else if (d.filter == 3)
        code = 7;
    else if (d.filter == 4)
        code = 8;
    if (code != 0 || d.filter != 1)
    {
        s->file.foreign_handler = 1;
        s->file.cryptcode = code;
        s->file.access = 0;
        unsupported(ctx, &d);
        return;
    }
    if (!d.haveR || !d.haveO || !d.haveU || !d.haveP)
        wex_format_error(ctx, "pdp_crypt", 3);
    int keylen = d.length;
    if (d.V == 4 && d.R == 4)
        keylen = 128;
    if (d.V == 5 && d.R == 5)
        keylen = 256;
    if (d.V == 1)
        keylen = 40;
    int ok = 1;
    if (d.V == 5 && d.R == 5 && (d.Olen != 48 || d.OElen != 32 || d.Ulen != 48 || d.UElen != 32))
        ok = 0;
    if (!(d.V == 5 && (d.R == 5 || d.R == 6)) && d.Olen != 32)
        ok = 0;
    if (keylen < 40 || keylen > 256)
        ok = 0;
    int sf = 2, tf = 2;
    if (ok)
    {
        if ((d.V == 1 && (d.R == 2 || d.R == 3)) || (keylen == 40 && d.V == 2 && d.R == 2))
            code = 1;
        else if (d.V == 2 && d.R == 3)
            code = 2;
        else if ((d.V == 4 && d.R == 4) || (d.V == 5 && (d.R == 5 || d.R == 6)))
        {
            wex_goto_encrypt(ctx);
            if (wex_goto_path(ctx, "CF/StdCF/CFM"))
            {
                const char *n = s->type == wex_t_name ? wex_tok_string(ctx) : "";
                code = strcmp(n, "V2") == 0      ? 3
                       : strcmp(n, "AESV2") == 0 ? 4
                       : strcmp(n, "AESV3") == 0 ? (d.R == 6 ? 11 : 9)
                                                 : -1;
                if (code != -1)
                {
                    sf = crypt_filter(ctx, "StmF");
                    tf = crypt_filter(ctx, "StrF");
                    if (sf == 0 || tf == 0)
                        code = -1;
                }
            }
            else
                code = 3;
        }
        else
            code = -1;
    }
    else
        code = -1;
    s->file.cryptcode = code;
    if (code == -1)
    {
        unsupported(ctx, &d);
        return;
    }
    s->file.keylen = keylen;
    s->file.permissions = d.P;
    s->file.stream_filter = sf;
    s->file.string_filter = tf;
    int aes = code == 4 || code == 9 || code == 11;
    int keybytes = d.R >= 5 ? 32 : keylen / 8;
    s->file.empty_userpw =
        pdc_test_empty_user_password(pdc, d.R, keybytes, d.U, d.UE, d.O, d.P, s->id,
                                     (size_t)s->idlen, s->file.plain_metadata);
    s->file.empty_ownerpw =
        pdc_test_empty_owner_password(pdc, d.R, keybytes, d.U, d.UE, d.O, d.OE, d.P, s->id,
                                      (size_t)s->idlen, s->file.plain_metadata);
    s->cd = pdc_init_decrypt(pdc, password, d.R, keybytes, d.U, d.UE, d.O, d.OE, d.Perms,
                             (size_t)d.Permslen, d.P, s->id, (size_t)s->idlen,
                             s->file.plain_metadata, s->file.attachments_only, aes);
    if (s->cd != NULL)
    {
        if (s->file.attachments_only)
            s->file.access = 3;
        else
        {
            s->cctx = pdc_cryptctx_new(pdc);
            s->file.access = pdc_crypt_owner_access(s->cd) ? 2 : 1;
        }
        return;
    }
    if (s->file.attachments_only)
    {
        if (password != NULL && *password != 0)
            pdc_error(pdc, 4542, s->filename, NULL, NULL, NULL);
        s->file.access = 2;
    }
}
