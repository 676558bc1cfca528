// Per-object encryption of strings and streams, the crypt data of a generated document and
// its /Encrypt dictionary.
#include "output/pdc_encrypt.h"

#include <string.h>

#include "output/pdc_crypt.h"
#include "output/pdc_output_priv.h"

// Encrypts and decrypts the strings and streams of PDF objects and prepares and writes the
// document's encryption data. A context serves one bracket at a time: a begin call derives the
// object key and sets up RC4 or AES, data calls then pass bytes through state kept in the context,
// and encryption of AES data ends with a padded block. pdc_init_encrypt turns passwords and
// permissions into the pdc_cryptdata from which those object keys come, and pdc_write_encrypt_dict
// prints its entries. The same record must serve both, or a reader cannot derive the matching
// keys.
struct pdc_cryptctx
{
    pdc_core *core;
    // Selects the live member of the union below; pdc_begin_crypt sets it anew for each bracket.
    int aes;
    union
    {
        pdc_rc4_state rc4;
        pdc_aes_schedule ks;
    } st;
    pdc_byte iv[16];    // CBC chaining value, first the initialisation vector
    pdc_byte block[16]; // encryption: bytes that do not fill a block yet
    // Between calls this stays within 0 to 15, because a full block is encrypted at once.
    int blocklen;
};
static_assert(std::is_trivially_destructible_v<pdc_cryptctx>);

// ---- per-object encryption ---------------------------------------------------------------------

pdc_cryptctx *pdc_cryptctx_new(pdc_core *pdc)
{
    // The zeroed memory means no cipher is set up yet; a begin call must come before any data
    // call.
    pdc_cryptctx *ctx =
        static_cast<pdc_cryptctx *>(pdc_calloc(pdc, sizeof(pdc_cryptctx), "pdc_cryptctx_new"));
    ctx->core = pdc;
    return ctx;
}

void pdc_cryptctx_delete(pdc_cryptctx *ctx)
{
    if (ctx == nullptr)
        return;
    // The core pointer is saved first because the wipe also clears ctx->core, which the free still
    // needs.
    pdc_core *pdc = ctx->core;
    pdc_wipe(ctx, sizeof *ctx);
    pdc_free(pdc, ctx);
}

int pdc_crypt_is_aes(const pdc_cryptdata *cd)
{
    return cd->aes;
}

// Returns the key length in bytes and leaves the key in the caller's buffer, which the caller has
// to wipe.
int pdc_begin_crypt(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                    pdc_byte key[32])
{
    ctx->aes = cd->aes;
    int n = pdc_compute_object_key(cd, objnum, gen, key);
    // AES-128 takes the whole 16-byte object key, whatever the file key's length.
    if (cd->aes && cd->revision < 5)
        n = 16;
    return n;
}

// Sets up the cipher of one bracket: the object key, then the RC4 state or the AES
// schedule of the direction asked. Returns whether the cipher is AES.
static int setup_cipher(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                        int direction)
{
    pdc_byte key[32];
    // This also sets ctx->aes, on which the choice below depends. The length is in bytes while the
    // AES schedules take bits, so 16 becomes 128.
    int n = pdc_begin_crypt(ctx, cd, objnum, gen, key);
    if (!ctx->aes)
        pdc_rc4_setup(&ctx->st.rc4, n, key);
    else if (direction == PDC_ENCRYPT)
        pdc_aes_setup_encrypt(key, n * 8, &ctx->st.ks);
    else
        pdc_aes_setup_decrypt(key, n * 8, &ctx->st.ks);
    pdc_wipe(key, sizeof key);
    // Bytes left by an earlier bracket must not lead the first block of this one.
    ctx->blocklen = 0;
    return ctx->aes;
}

// Returns the bytes written to out: 16 for AES, whose ciphertext starts with the initialisation
// vector, or 0 for RC4.
size_t pdc_encrypt_begin(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                         pdc_byte *out)
{
    if (!setup_cipher(ctx, cd, objnum, gen, PDC_ENCRYPT))
        return 0;
    pdc_gen_rand(ctx->core, ctx->iv, 16);
    // The copy has to be taken now, since the first block encrypted replaces ctx->iv with
    // ciphertext.
    memcpy(out, ctx->iv, 16);
    return 16;
}

// Returns the bytes written, which for AES can be fewer or more than len: with 15 bytes held, one
// more byte yields 16. With 10 held and 30 new ones, 6 complete the held block, 16 are encrypted
// directly and 8 are kept, so 32 are written. While bytes are held, output runs ahead of input, so
// in and out must not be the same buffer.
size_t pdc_encrypt_data(pdc_cryptctx *ctx, size_t len, const pdc_byte *in, pdc_byte *out)
{
    if (!ctx->aes)
    {
        pdc_rc4_crypt(&ctx->st.rc4, len, in, out);
        return len;
    }
    size_t blen = (size_t)ctx->blocklen;
    if (blen + len < 16)
    {
        // With no input, in may be null, which memcpy does not allow even for a length of 0.
        if (len != 0)
            memcpy(ctx->block + blen, in, len);
        ctx->blocklen = (int)(blen + len);
        return 0;
    }
    size_t written = 0;
    if (blen != 0)
    {
        // The test above ensures that len is at least this large, so the subtraction below cannot
        // wrap.
        size_t fill = 16 - blen;
        memcpy(ctx->block + blen, in, fill);
        pdc_aes_cbc(ctx->block, out, 16, &ctx->st.ks, ctx->iv, PDC_ENCRYPT);
        in += fill;
        len -= fill;
        written = 16;
    }
    // Rounds down to whole blocks, 24 to 16 for example; 0 makes the CBC call do nothing.
    size_t whole = len & ~(size_t)15;
    pdc_aes_cbc(in, out + written, whole, &ctx->st.ks, ctx->iv, PDC_ENCRYPT);
    written += whole;
    ctx->blocklen = (int)(len - whole);
    if (ctx->blocklen != 0)
        memcpy(ctx->block, in + whole, (size_t)ctx->blocklen);
    return written;
}

// Must be called once after the last data call. AES padding consists of 1 to 16 bytes that each
// hold the padding length: 10 held bytes get six bytes of value 6, and an empty block gets sixteen
// of value 16. Padding is added even to whole blocks, because decryption takes the last byte as a
// count. RC4 needs none.
size_t pdc_encrypt_end(pdc_cryptctx *ctx, pdc_byte *out)
{
    if (!ctx->aes)
        return 0;
    int pad = 16 - ctx->blocklen;
    memset(ctx->block + ctx->blocklen, pad, (size_t)pad);
    pdc_aes_cbc(ctx->block, out, 16, &ctx->st.ks, ctx->iv, PDC_ENCRYPT);
    pdc_wipe(ctx->block, sizeof ctx->block);
    return 16;
}

// ---- per-object decryption ---------------------------------------------------------------------

static void bad_aes_data(pdc_core *pdc, const char *why)
{
    pdc_error(pdc, 1324, why, nullptr, nullptr, nullptr);
}

// Returns how many leading bytes of data the caller must skip before decrypting: the 16 of the
// vector for AES, none for RC4.
size_t pdc_decrypt_begin(pdc_cryptctx *ctx, const pdc_cryptdata *cd, int objnum, int gen,
                         const pdc_byte *data, size_t len)
{
    // Tests cd->aes, as ctx->aes still describes the previous bracket until setup_cipher runs.
    if (cd->aes && len < 16)
    {
        bad_aes_data(ctx->core, "not enough data for initialization vector");
        return 0;
    }
    if (!setup_cipher(ctx, cd, objnum, gen, PDC_DECRYPT))
        return 0;
    memcpy(ctx->iv, data, 16);
    return 16;
}

// Unlike encryption, this holds no partial blocks back, so AES input must come in multiples of 16.
// The final ciphertext block has to arrive in the call with last set, as only that call removes
// padding.
size_t pdc_decrypt_data(pdc_cryptctx *ctx, size_t len, const pdc_byte *in, pdc_byte *out,
                        pdc_bool last)
{
    if (!ctx->aes)
    {
        pdc_rc4_crypt(&ctx->st.rc4, len, in, out);
        return len;
    }
    if (len % 16 != 0)
    {
        bad_aes_data(ctx->core, "length of data is not a multiple of the AES block size");
        return 0;
    }
    if (!last)
    {
        pdc_aes_cbc(in, out, len, &ctx->st.ks, ctx->iv, PDC_DECRYPT);
        return len;
    }
    if (len < 16)
        return 0;
    // The final block is decrypted into a local buffer so that padding never reaches out. For 32
    // bytes with a padding of 6, the first 16 go straight to out, 10 more are copied from tail,
    // and 26 is returned.
    size_t head = len - 16;
    pdc_byte tail[16];
    pdc_aes_cbc(in, out, head, &ctx->st.ks, ctx->iv, PDC_DECRYPT);
    pdc_aes_cbc(in + head, tail, 16, &ctx->st.ks, ctx->iv, PDC_DECRYPT);
    int pad = tail[15];
    if (pad < 1 || pad > 16)
    {
        // The plaintext is wiped before the error call, which may leave this function by a jump.
        pdc_wipe(tail, sizeof tail);
        bad_aes_data(ctx->core, "illegal value for padding");
        return 0;
    }
    memcpy(out + head, tail, (size_t)(16 - pad));
    pdc_wipe(tail, sizeof tail);
    return len - (size_t)pad;
}

// ---- permissions -------------------------------------------------------------------------------

const pdc_keyword_entry pdc_permissions_keylist[] = {
    {"noprint", PDC_PERM_NOPRINT},
    {"nomodify", PDC_PERM_NOMODIFY},
    {"nocopy", PDC_PERM_NOCOPY},
    {"noannots", PDC_PERM_NOANNOTS},
    {"noforms", PDC_PERM_NOFORMS},
    {"noaccessible", PDC_PERM_NOACCESSIBLE},
    {"noassemble", PDC_PERM_NOASSEMBLE},
    {"nohiresprint", PDC_PERM_NOHIRESPRINT},
    {"plainmetadata", PDC_PERM_PLAINMETADATA},
    {nullptr, 0},
};

// The order of the tests matters: from 150 on everything is accepted, at 140 everything but
// plainmetadata, and only lower versions reach the bit tests.
int pdc_permissions_supported(int compatibility, int permissions)
{
    if (compatibility >= 150)
        return 1;
    if (permissions & PDC_PERM_PLAINMETADATA)
        return 0;
    if (compatibility >= 140)
        return 1;
    // Before PDF 1.4 only the first four permission bits exist.
    if ((permissions & 256) && (permissions & 32))
        return 0;
    if (permissions & 1024)
        return (permissions & (2048 | 512 | 8)) == 0;
    return (permissions & (2048 | 512)) == 0;
}

void pdc_check_permissions(pdc_core *pdc, int compatibility, int permissions)
{
    if (pdc_permissions_supported(compatibility, permissions))
        return;
    // Each refused combination is refused for one keyword alone already.
    const char *word = "";
    for (const pdc_keyword_entry *k = pdc_permissions_keylist; k->word != nullptr; ++k)
    {
        // The whole code must be present, since a code may combine several bits and a single
        // shared bit would name a keyword that was not given. The first match in list order is
        // reported.
        if ((permissions & k->code) == k->code &&
            !pdc_permissions_supported(compatibility, k->code))
        {
            word = k->word;
            break;
        }
    }
    char version[8];
    pdc_error(pdc, 1304, word, pdc_pdfversion_numstring(version, compatibility), nullptr, nullptr);
}

// ---- encryption setup --------------------------------------------------------------------------

namespace
{

bool is_empty(const char *pw)
{
    return pw == nullptr || *pw == 0;
}

// Revision, key length and cipher of a generated document's PDF version.
void choose_revision(pdc_core *pdc, pdc_cryptdata *cd, int compatibility)
{
    PDC_ASSERT(pdc, compatibility >= 140);
    if (compatibility == 140)
    {
        // The cipher flag keeps the zero set by the caller, which means RC4.
        cd->revision = 3;
        cd->keylen = 16;
    }
    else if (compatibility <= 173)
    {
        cd->revision = 4;
        cd->keylen = 16;
        // Of the versions in this range, 150 gets RC4 and 160, for example, gets AES.
        cd->aes = compatibility != 150;
    }
    else
    {
        cd->revision = 6;
        cd->keylen = 32;
        cd->aes = 1;
    }
}

// Whether two prepared passwords give the same entries: revisions 3 and 4 see only the
// first 32 bytes.
bool same_effective_password(int revision, const char *a, const char *b)
{
    if (revision >= 5)
        return strcmp(a, b) == 0;
    pdc_byte pa[32], pb[32];
    pdc_pad_password(a, pa, PDC_PWD_STRLEN);
    pdc_pad_password(b, pb, PDC_PWD_STRLEN);
    // Two 40-character passwords that differ only after the 32nd character therefore count as the
    // same.
    bool same = memcmp(pa, pb, 32) == 0;
    pdc_wipe(pa, sizeof pa);
    pdc_wipe(pb, sizeof pb);
    return same;
}

// A null password is treated as an empty one. The result is temporary memory that the caller
// releases with pdc_free_tmp.
char *convert_strict(pdc_core *pdc, int revision, const char *pw, int encoding)
{
    if (pw == nullptr)
        pw = "";
    return revision >= 5 ? pdc_convert_password_uc(pdc, pw, encoding, 1)
                         : pdc_convert_password_pdfdoc(pdc, pw, encoding, 1);
}

} // namespace

// Returns a record the caller owns, or null without an error when no encryption is requested. The
// passwords are checked twice, first as given and again after preparation, because preparation can
// change them. With attachmentsonly, the permissions argument and the master password checks are
// skipped.
pdc_cryptdata *pdc_init_encrypt(pdc_core *pdc, const pdc_idstr *id0, const char *userpassword,
                                const char *masterpassword, int permissions, int compatibility,
                                int plainmetadata, int attachmentsonly, int passwordencoding)
{
    if (attachmentsonly)
    {
        // From 160 on choose_revision picks AES in each case, which the attachment entries of the
        // dictionary rely on.
        if (compatibility < 160)
        {
            pdc_error(pdc, 1308, nullptr, nullptr, nullptr, nullptr);
            return nullptr;
        }
    }
    else
    {
        if (!pdc_is_encrypt_requested(userpassword, masterpassword, nullptr, permissions))
            return nullptr;
        if (is_empty(masterpassword))
        {
            pdc_error(pdc, 1302,
                      "a user password or permissions need a master password: give option "
                      "masterpassword",
                      nullptr, nullptr, nullptr);
            return nullptr;
        }
        if (!is_empty(userpassword) && strcmp(userpassword, masterpassword) == 0)
        {
            pdc_error(pdc, 1300, nullptr, nullptr, nullptr, nullptr);
            return nullptr;
        }
    }

    pdc_cryptdata cd;
    memset(&cd, 0, sizeof cd);
    cd.attachmentsonly = attachmentsonly ? 1 : 0;
    if (attachmentsonly)
    {
        cd.plainmetadata = 1;
        // Equals what the formula below gives for a permissions value of 1024: -4 with that bit
        // cleared.
        cd.P = -1028;
    }
    else
    {
        // The plainmetadata keyword is no /P bit: the top bits stay set as required.
        cd.plainmetadata = plainmetadata || (permissions & PDC_PERM_PLAINMETADATA) ? 1 : 0;
        // Permissions are given as prohibitions, while /P has a set bit for what is allowed, hence
        // the inversion. Starting from -4 keeps the two lowest bits clear: 0 gives -4, and 4 gives
        // -8.
        cd.P = (pdc_sint32)(-4 & ~(permissions & ~PDC_PERM_PLAINMETADATA));
    }
    choose_revision(pdc, &cd, compatibility);

    // The prepared passwords live in wiped temporary memory; the entries are computed on
    // the stack so that a failure leaves no key material behind.
    pdc_cryptdata *volatile result = nullptr;
    // Errors raised inside the block jump back here, so that the wipe below runs before they
    // travel on. Locals changed after setjmp are indeterminate after such a jump unless volatile;
    // cd is then only wiped.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        const char *user = convert_strict(pdc, cd.revision, userpassword, passwordencoding);
        const char *master = convert_strict(pdc, cd.revision, masterpassword, passwordencoding);
        // Preparation can empty a master password (SASLprep drops some characters) or make
        // it equal to the user password, which would give the user password owner access.
        if (!attachmentsonly && *master == 0)
            pdc_error(pdc, 1302,
                      "the master password is empty once prepared for encryption: give one "
                      "of other characters",
                      nullptr, nullptr, nullptr);
        if (!attachmentsonly && *user != 0 && same_effective_password(cd.revision, user, master))
            pdc_error(pdc, 1300, nullptr, nullptr, nullptr, nullptr);

        if (cd.revision >= 5)
        {
            pdc_compute_keys_r56(pdc, &cd, master, user);
        }
        else
        {
            const pdc_byte *id = id0 != nullptr ? id0->data : nullptr;
            size_t idlen = id0 != nullptr ? id0->len : 0;
            // The owner value has to come first: in the standard security handler the file key,
            // and with it the user value, is hashed from /O, /P and the document ID as well as the
            // password.
            pdc_compute_owner_value(&cd, master, user);
            if (cd.revision == 2)
                pdc_compute_user_value_r2(&cd, user, PDC_PWD_STRLEN, id, idlen);
            else
                pdc_compute_user_value_r34(&cd, user, PDC_PWD_STRLEN, id, idlen);
            pdc_compute_key(&cd, user, PDC_PWD_STRLEN, id, idlen, cd.key);
        }
        pdc_free_tmp(pdc, const_cast<char *>(master));
        pdc_free_tmp(pdc, const_cast<char *>(user));

        result = static_cast<pdc_cryptdata *>(
            pdc_malloc(pdc, sizeof(pdc_cryptdata), "pdc_init_encrypt"));
        memcpy(result, &cd, sizeof cd);
    }
    // Runs on success and failure alike, and must precede the rethrow, which leaves the function.
    pdc_wipe(&cd, sizeof cd);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return nullptr;
    }
    return result;
}

pdc_cryptdata *pdc_dup_cryptdata(pdc_core *pdc, const pdc_cryptdata *cd)
{
    pdc_cryptdata *copy =
        static_cast<pdc_cryptdata *>(pdc_malloc(pdc, sizeof(pdc_cryptdata), "pdc_dup_cryptdata"));
    // A flat copy including the key; a pointer field added to the record would end up shared by
    // both.
    memcpy(copy, cd, sizeof *cd);
    return copy;
}

// ---- the /Encrypt dictionary -------------------------------------------------------------------

void pdc_put_crypt_entry(pdc_output *out, const char *key, const pdc_byte *data, size_t len)
{
    // The value is written as it is, without per-object encryption, because a reader needs these
    // entries before it can derive any key.
    pdc_printf(out, "/%s", key);
    pdc_put_hexstring(out, reinterpret_cast<const char *>(data), len);
    pdc_puts(out, "\n");
}

// Returns the object number obtained from pdc_begin_obj, which the caller needs to refer to the
// dictionary.
int pdc_write_encrypt_dict(pdc_output *out, int n)
{
    pdc_core *pdc = out->core;
    const pdc_cryptdata *cd = out->crypt;
    PDC_ASSERT(pdc, cd != nullptr && cd->revision >= 2 && cd->revision <= 6);

    n = pdc_begin_obj(out, n);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Filter/Standard\n");
    switch (cd->revision)
    {
    case 2:
        pdc_puts(out, "/V 1/R 2\n");
        break;
    case 3:
        pdc_puts(out, "/V 2/R 3\n");
        pdc_printf(out, "/Length %d\n", cd->keylen * 8);
        break;
    case 4:
        pdc_puts(out, "/V 4/R 4\n");
        // Written in bits, 128 for a 16-byte key, whereas the crypt filter below gives its length
        // as 16.
        pdc_printf(out, "/Length %d\n", cd->keylen * 8);
        pdc_puts(out, "/CF<</StdCF<<\n");
        // Tested before the cipher, since attachment encryption differs in its event: the password
        // is asked for when an attachment is opened, not the document.
        if (cd->attachmentsonly)
            pdc_puts(out, "/Length 16/CFM/AESV2/AuthEvent/EFOpen>>>>\n");
        else if (cd->aes)
            pdc_puts(out, "/Length 16/CFM/AESV2/AuthEvent/DocOpen>>>>\n");
        else
            pdc_puts(out, "/Length 16/CFM/V2/AuthEvent/DocOpen>>>>\n");
        break;
    default:
        pdc_printf(out, "/V 5/R %d\n", cd->revision);
        pdc_printf(out, "/Length %d\n", cd->keylen * 8);
        pdc_puts(out, "/CF<</StdCF<<\n");
        if (cd->attachmentsonly)
            pdc_puts(out, "/Length 32/CFM/AESV3/AuthEvent/EFOpen>>>>\n");
        else
            pdc_puts(out, "/Length 32/CFM/AESV3/AuthEvent/DocOpen>>>>\n");
        break;
    }
    if (cd->revision >= 4)
    {
        // Identity leaves ordinary streams and strings unencrypted, so that only embedded files
        // use the StdCF filter.
        if (cd->attachmentsonly)
            pdc_puts(out, "/StmF/Identity/StrF/Identity/EFF/StdCF");
        else
            pdc_puts(out, "/StmF/StdCF/StrF/StdCF");
        // Written only when false, as a reader assumes true if the entry is absent.
        if (cd->plainmetadata)
            pdc_puts(out, "/EncryptMetadata false");
        pdc_puts(out, "\n");
    }
    size_t hlen = (size_t)pdc_crypt_hash_len(cd->revision);
    pdc_put_crypt_entry(out, "O", cd->O, hlen);
    pdc_put_crypt_entry(out, "U", cd->U, hlen);
    if (cd->revision >= 5)
    {
        // Revisions 5 and 6 store the file key itself, encrypted once under each password, and an
        // encrypted copy of the permissions.
        pdc_put_crypt_entry(out, "OE", cd->OE, 32);
        pdc_put_crypt_entry(out, "UE", cd->UE, 32);
        pdc_put_crypt_entry(out, "Perms", cd->Perms, 16);
    }
    // Printed as a signed number, so the set top bits appear as a negative value such as -4.
    pdc_printf(out, "/P %d\n", (int)cd->P);
    pdc_puts(out, ">>");
    pdc_end_obj(out);
    return n;
}
