// Encrypted documents written through the writer at every PDF version, opened by qpdf and
// poppler with the user and the master password; the cipher brackets piece by piece; the
// permissions, errors and the /Encrypt dictionary of the setup.
#include <string.h>

#include <string>
#include <vector>

#include "crypto_test_util.h"
#include "output/pdc_crypt.h"
#include "output/pdc_encrypt.h"
#include "output/pdc_output_priv.h"
#include "security_test_util.h"
#include "writer_test_util.h"

namespace
{

using vtest::Bytes;
using vtest::DataBytes;
using vtest::EncDoc;
using vtest::EncDocObjects;
using vtest::Hex;
using vtest::kAttachment;
using vtest::kContent;
using vtest::kDataLen;
using vtest::QpdfWith;
using vtest::ShellResult;
using vtest::WriteEncDoc;
using vtest::WriterEnv;

// Returns what follows "key = " or "key: " up to the end of the line, since qpdf's report uses
// both forms. The first hit anywhere in the text counts, so the key has to be distinctive. An
// absent key gives "", which then differs from the value a test expects.
std::string Field(const std::string &text, const std::string &key)
{
    size_t p = text.find(key + " = ");
    if (p == std::string::npos)
        p = text.find(key + ": ");
    if (p == std::string::npos)
        return "";
    // Skips the key and its separator, two characters for ": " and three for " = ". With key "R"
    // and the line "R = 3", p moves from the R by 1 + 3 to the 3.
    p += key.size() + (text[p + key.size()] == ':' ? 2 : 3);
    return text.substr(p, text.find('\n', p) - p);
}

// The hexadecimal form of a string as qpdf shows it in a dictionary ("<...>" or "(...)").
std::string QpdfStringHex(const std::string &dict, const std::string &key)
{
    // The trailing space keeps a longer name that merely starts with the key from matching.
    size_t p = dict.find(key + " ");
    if (p == std::string::npos)
        return "";
    p += key.size() + 1;
    // Already in hexadecimal: the digits between the angle brackets are returned as they stand, so
    // the caller's Hex() result can be compared directly.
    if (dict[p] == '<')
        return dict.substr(p + 1, dict.find('>', p) - p - 1);
    std::string raw;
    // A literal string ends at the first bare ")". An escaped one doesn't end it, because the
    // backslash branch below steps past the escaped character.
    for (size_t i = p + 1; i < dict.size() && dict[i] != ')'; ++i)
    {
        char c = dict[i];
        if (c == '\\')
        {
            // Consumes the character after the backslash: n, r and t become control characters,
            // anything else, such as a parenthesis or a backslash, stands for itself.
            c = dict[++i];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        raw += c;
    }
    return Hex((const unsigned char *)raw.data(), raw.size());
}

// Everything a reader needs to find in the file, checked with one password.
void CheckOpensWith(const std::string &path, const std::string &password, bool owner,
                    const EncDocObjects &o, const EncDoc &d)
{
    SCOPED_TRACE("password " + password);
    // qpdf exits with 0 only when it found neither errors nor warnings (2 and 3 otherwise). The
    // ASSERTs further down leave just this function, so a caller still goes on to its next
    // password.
    ShellResult check = QpdfWith(password, "--check", path);
    EXPECT_EQ(check.rc, 0) << check.out;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;

    ShellResult enc = QpdfWith(password, "--show-encryption", path);
    ASSERT_EQ(enc.rc, 0) << enc.out;
    if (!d.attachmentsonly)
    {
        // qpdf says which of the two passwords matched, which proves that the /O and /U entries
        // are not swapped. Nothing is expected of this line in attachments-only documents.
        EXPECT_NE(enc.out.find(owner ? "Supplied password is owner password"
                                     : "Supplied password is user password"),
                  std::string::npos)
            << enc.out;
    }

    // Asks for the decrypted and unfiltered stream, so the same expectation holds for compressed
    // and uncompressed documents.
    std::string contents =
        QpdfWith(password,
                 "--show-object=" + std::to_string(o.contents) + " --filtered-stream-data", path)
            .out;
    EXPECT_EQ(contents, kContent);
    // The long binary stream runs through many cipher blocks. The comparison is wrapped in
    // EXPECT_TRUE so that a mismatch prints the size rather than the whole data.
    std::string data =
        QpdfWith(password, "--show-object=" + std::to_string(o.data) + " --filtered-stream-data",
                 path)
            .out;
    EXPECT_TRUE(data == DataBytes(kDataLen)) << "data stream differs, " << data.size() << " bytes";
    std::string info = QpdfWith(password, "--show-object=" + std::to_string(o.info), path).out;
    // The expected text is qpdf's escaped form of a string with parentheses and a final backslash.
    // Escaping and encryption have to be applied in the right order for it to come back intact.
    EXPECT_NE(info.find("/Producer (Vellox \\(encryption\\) test\\\\)"), std::string::npos) << info;
    // The title is 40 bytes of binary data. qpdf may print it in either string form, hence the
    // detour over hexadecimal on both sides.
    std::string title = DataBytes(40);
    EXPECT_EQ(QpdfStringHex(info, "/Title"), Hex((const unsigned char *)title.data(), 40));
    if (d.attachment)
    {
        EXPECT_EQ(QpdfWith(password, "--show-attachment=a.txt", path).out, kAttachment);
    }

    // The decrypted copy is a clean file with the same page text.
    std::string plain = path + "." + (owner ? "owner" : "user") + ".decrypted.pdf";
    // Here the input file is part of the arguments, and the output name takes the place where the
    // other calls pass the file to read. The "owner" or "user" in that name keeps the copies of
    // the two passwords apart.
    ShellResult dec = QpdfWith(password, "--decrypt " + vtest::ShellQuote(path), plain);
    ASSERT_EQ(dec.rc, 0) << dec.out;
    EXPECT_QPDF_OK(plain);
    EXPECT_EQ(QpdfWith("", "--show-encryption", plain).out, "File is not encrypted\n");
    EXPECT_NE(vtest::PdfToText(plain).find("Hello Vellox"), std::string::npos);
}

// One row of the version table: the PDF version to write and what qpdf and the raw file must then
// show for it.
struct VersionCase
{
    int compatibility;
    const char *R;
    const char *V;
    const char *method; // qpdf's name of the stream and string encryption method
    // A fragment searched for in the raw file. The encryption dictionary is itself never
    // encrypted, so its text can be found byte for byte, line ends included.
    const char *dictline;
    // Whether the document is written with object streams, which exist from PDF 1.5 on, so the 1.4
    // row has to leave this at 0.
    int objstm;
};

// The cipher changes with the version: 128-bit RC4 at 140, the same cipher behind a crypt filter
// at 150, AES-128 from 160 to 173 and AES-256 from 178. Each row checks a different fragment of
// the dictionary, so together they cover more of it than one row does.
const VersionCase kVersions[] = {
    {140, "3", "2", "RC4", "/V 2/R 3\n/Length 128\n", 0},
    {150, "4", "4", "RC4", "/V 4/R 4\n/Length 128\n/CF<</StdCF<<\n/Length 16/CFM/V2/", 1},
    {160, "4", "4", "AESv2", "/Length 16/CFM/AESV2/AuthEvent/DocOpen>>>>\n", 0},
    {170, "4", "4", "AESv2", "/StmF/StdCF/StrF/StdCF\n", 1},
    {173, "4", "4", "AESv2", "/V 4/R 4\n", 0},
    {178, "6", "5", "AESv3", "/V 5/R 6\n/Length 256\n", 1},
    {200, "6", "5", "AESv3", "/Length 32/CFM/AESV3/AuthEvent/DocOpen>>>>\n", 0},
};

TEST(EncryptDocs, EveryVersionOpensWithBothPasswordsInQpdfAndPoppler)
{
    for (const VersionCase &c : kVersions)
    {
        SCOPED_TRACE("compatibility " + std::to_string(c.compatibility));
        WriterEnv w;
        EncDoc d;
        d.compatibility = c.compatibility;
        d.objstm = c.objstm;
        std::string path = vtest::TempPath("enc-" + std::to_string(c.compatibility) + ".pdf");
        EncDocObjects o = WriteEncDoc(w, d, path);
        ASSERT_EQ(w.env.handler_calls, 0) << w.env.last_handler_msg;

        std::string file = vtest::ReadFile(path);
        // These checks read the raw bytes, with no password involved; the qpdf calls below look at
        // the decrypted side.
        EXPECT_NE(file.find(c.dictline), std::string::npos);
        EXPECT_EQ(file.find("Hello Vellox"), std::string::npos) << "content in the clear";
        EXPECT_EQ(file.find("encryption) test"), std::string::npos) << "string in the clear";

        ShellResult enc = QpdfWith("master", "--show-encryption", path);
        EXPECT_EQ(Field(enc.out, "R"), c.R) << enc.out;
        // No restriction leaves all permission bits set except the two lowest, which must be zero:
        // ...11111100 is -4 as a signed 32-bit number.
        EXPECT_EQ(Field(enc.out, "P"), "-4");
        if (c.compatibility < 178)
        {
            // Up to revision 4 the owner password recovers the user password.
            EXPECT_EQ(Field(enc.out, "User password"), "user");
        }
        // qpdf prints method lines only for files with crypt filters, that is from /V 4 on. The
        // 1.4 row has none, so its method is not compared.
        if (c.compatibility >= 150)
        {
            EXPECT_EQ(Field(enc.out, "stream encryption method"), c.method);
            EXPECT_EQ(Field(enc.out, "string encryption method"), c.method);
        }
        std::string dict = QpdfWith("master", "--show-object=trailer", path).out;
        EXPECT_NE(dict.find("/Encrypt "), std::string::npos);

        CheckOpensWith(path, "user", false, o, d);
        CheckOpensWith(path, "master", true, o, d);
        // Exit code 2 is qpdf's error result. The empty password must fail because the user
        // password isn't empty, and "users" must fail although the real password is its beginning.
        EXPECT_EQ(QpdfWith("", "--check", path).rc, 2) << "opens without a password";
        EXPECT_EQ(QpdfWith("users", "--check", path).rc, 2) << "opens with a wrong password";
        // Poppler derives the key with its own code, so text coming out here confirms the file
        // independently of qpdf.
        std::string upw = "pdftotext -upw user " + vtest::ShellQuote(path) + " -";
        EXPECT_NE(vtest::Shell(upw).out.find("Hello Vellox"), std::string::npos);
    }
}

TEST(EncryptDocs, UncompressedStreamsAndMasterPasswordOnly)
{
    WriterEnv w;
    EncDoc d;
    d.compatibility = 200;
    // Without compression the stream cipher gets the page text itself instead of deflated data.
    d.compress = 0;
    d.user = nullptr;
    std::string path = vtest::TempPath("enc-nouser.pdf");
    EncDocObjects o = WriteEncDoc(w, d, path);
    // Without a user password the file opens for everyone, with nothing restricted.
    CheckOpensWith(path, "", false, o, d);
    // The master password must still be recognised as the owner password, even though the empty
    // user password would open the file as well.
    CheckOpensWith(path, "master", true, o, d);
    EXPECT_EQ(Field(QpdfWith("", "--show-encryption", path).out, "P"), "-4");
}

// Each restriction clears bits of the unrestricted value -4, and the /P written must match
// exactly. Every file is then opened with the user password, for which the restrictions apply.
TEST(EncryptDocs, PermissionsBecomeP)
{
    // Some settings clear more than their own bit. "noforms" gives -4 - 256 - 32 - 8 = -300, so
    // annotating and modifying go as well; "noassemble" gives -4 - 1024 - 8 = -1036. All eight
    // together remove 4 + 8 + 16 + 32 + 256 + 512 + 1024 + 2048 = 3900, hence -3904.
    struct Case
    {
        const char *name;
        int permissions;
        const char *P;
        const char *denied; // a line of qpdf's report
    } cases[] = {
        {"noprint", PDC_PERM_NOPRINT, "-8", "print low resolution: not allowed"},
        {"nomodify nocopy", PDC_PERM_NOMODIFY | PDC_PERM_NOCOPY, "-28",
         "extract for any purpose: not allowed"},
        {"noforms", PDC_PERM_NOFORMS, "-300", "modify forms: not allowed"},
        {"noassemble", PDC_PERM_NOASSEMBLE, "-1036", "modify document assembly: not allowed"},
        {"all eight",
         PDC_PERM_NOPRINT | PDC_PERM_NOMODIFY | PDC_PERM_NOCOPY | PDC_PERM_NOANNOTS |
             PDC_PERM_NOFORMS | PDC_PERM_NOACCESSIBLE | PDC_PERM_NOASSEMBLE | PDC_PERM_NOHIRESPRINT,
         "-3904", "extract for accessibility: not allowed"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        WriterEnv w;
        EncDoc d;
        d.permissions = c.permissions;
        std::string path = vtest::TempPath(std::string("perm-") + c.name + ".pdf");
        WriteEncDoc(w, d, path);
        ShellResult enc = QpdfWith("user", "--show-encryption", path);
        EXPECT_EQ(Field(enc.out, "P"), c.P) << enc.out;
        // Checks that qpdf reads the number as the intended restriction, not only that the number
        // is the expected one.
        EXPECT_NE(enc.out.find(c.denied), std::string::npos) << enc.out;
        EXPECT_EQ(QpdfWith("user", "--check", path).rc, 0);
    }
}

TEST(EncryptDocs, PlainMetadataAndAttachmentsOnly)
{
    // With plain metadata, streams and strings still use the StdCF filter; only the metadata is
    // exempt.
    const char *plain = "/StmF/StdCF/StrF/StdCF/EncryptMetadata false\n";
    // In attachments-only mode, streams and strings pass through the Identity filter and only
    // embedded files use StdCF. That is why the rows for this mode expect the producer string
    // readable in the raw file.
    const char *eff = "/StmF/Identity/StrF/Identity/EFF/StdCF/EncryptMetadata false\n";
    // The attachment rows expect /P -1028, which is -4 - 1024: this mode clears the assembly bit
    // although no permission was requested.
    struct Case
    {
        const char *name;
        int compatibility, plainmetadata, attachmentsonly;
        std::vector<const char *> lines;
    } cases[] = {
        // qpdf derives the key with /EncryptMetadata false: the file only opens when ours
        // did the same.
        {"plainmetadata 1.7", 170, 1, 0, {plain}},
        {"plainmetadata 2.0", 200, 1, 0, {plain}},
        {"attachments 1.6",
         160,
         0,
         1,
         {"/Length 16/CFM/AESV2/AuthEvent/EFOpen>>>>\n", eff, "/P -1028\n",
          "(Vellox \\(encryption\\) test\\\\)"}},
        {"attachments 2.0",
         200,
         0,
         1,
         {"/Length 32/CFM/AESV3/AuthEvent/EFOpen>>>>\n", eff, "/P -1028\n",
          "(Vellox \\(encryption\\) test\\\\)"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        WriterEnv w;
        EncDoc d;
        d.compatibility = c.compatibility;
        d.plainmetadata = c.plainmetadata;
        d.attachmentsonly = c.attachmentsonly;
        // Every row embeds the attachment, since it must be encrypted in all of these modes,
        // whether or not the rest of the document is.
        d.attachment = 1;
        if (c.attachmentsonly)
            d.master = ""; // accepted in this mode
        std::string path = vtest::TempPath(std::string("mode-") + c.name + ".pdf");
        EncDocObjects o = WriteEncDoc(w, d, path);
        ASSERT_EQ(w.env.handler_calls, 0) << w.env.last_handler_msg;

        std::string file = vtest::ReadFile(path);
        for (const char *line : c.lines)
            EXPECT_NE(file.find(line), std::string::npos) << line;
        EXPECT_EQ(file.find(kAttachment), std::string::npos) << "attachment in the clear";
        CheckOpensWith(path, "user", false, o, d);
        // Attachments-only documents are written here with an empty master password, so there is
        // no owner password to try.
        if (!c.attachmentsonly)
            CheckOpensWith(path, "master", true, o, d);
    }
}

// Every allocation of an encrypted document fails in turn: each run ends in success or in
// the out-of-memory error, and nothing leaks.
TEST(EncryptDocs, AllocationFailuresLeakNothing)
{
    // One round with AES-128 and no compression, one with AES-256 and zlib at level 6, so that
    // zlib's allocations take their turn too.
    for (int compatibility : {170, 200})
    {
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.userpassword = "user";
        oc.masterpassword = "master";
        vtest::DocOptions o;
        o.compatibility = compatibility;
        o.compress = compatibility == 170 ? 0 : 6;
        // The loop has no upper limit. It ends at the first run that succeeds, so a document that
        // never succeeded would keep it going.
        for (long fail = 0;; fail++)
        {
            std::string pdf;
            // A negative result is passed over without any check, and the loop moves on to the
            // next allocation.
            int errnum = vtest::SmallDocFailingAt(fail, oc, compatibility, o, &pdf);
            if (errnum < 0)
                continue;
            // 1050: zlib reports its own allocation failure as a compression error
            EXPECT_TRUE(errnum == 0 || errnum == 1000 || errnum == 1050) << fail << ": " << errnum;
            if (errnum == 0)
            {
                // The run that finally succeeds must also produce a valid file, so its bytes go to
                // disk for qpdf.
                std::string path =
                    vtest::WriteTemp("oom-" + std::to_string(compatibility) + ".pdf", pdf);
                ShellResult check = QpdfWith("user", "--check", path);
                EXPECT_EQ(check.rc, 0) << check.out;
                // The small document's content stream has no encrypt flag: an Identity
                // stream, written and read in the clear.
                EXPECT_EQ(QpdfWith("user", "--show-object=5 --filtered-stream-data", path).out,
                          kContent);
                break;
            }
        }
    }
}

// The test-run mode fixes the document ID, never key material: the same document written
// twice is the same file unencrypted and two different files encrypted.
TEST(EncryptDocs, TestRunModeLeavesEncryptedFilesUnreproducible)
{
    // The cast gives both elements of the braced list the same type; a bare nullptr next to a
    // string literal would not compile here.
    for (const char *master : {(const char *)nullptr, "master"})
    {
        std::string docs[2];
        for (std::string &doc : docs)
        {
            WriterEnv w;
            // Set before the document is written, because the document ID is settled during
            // writing.
            w.pdc->ptfrun = pdc_true;
            pdc_outctl oc;
            pdc_outctl_init(&oc);
            oc.masterpassword = master;
            vtest::DocOptions o;
            o.compatibility = 200;
            vtest::WriteDocTo(w, oc, o);
            doc = w.Fetch();
            // A master password alone: the file opens without one.
            EXPECT_TRUE(vtest::QpdfCheckBuffer(doc.data(), doc.size()));
        }
        // Holds in both directions: equal files are required without a password, different ones
        // with it. Random keys, salts and initialization vectors make the encrypted pair differ.
        EXPECT_EQ(docs[0] == docs[1], master == nullptr);
    }
}

// ---- the cipher brackets -----------------------------------------------------------------------

struct CipherTest : vtest::CoreTest
{
    // Filled by hand through Use(), so the brackets can be tested with known keys and without any
    // password processing.
    pdc_cryptdata cd;
    pdc_cryptctx *ctx = nullptr;

    void SetUp() override
    {
        // The base class has to run first: it provides the core from which the context is created.
        vtest::CoreTest::SetUp();
        memset(&cd, 0, sizeof cd);
        ctx = pdc_cryptctx_new(pdc);
    }
    void TearDown() override
    {
        // Goes before the base class tears down the core that the context was made from.
        pdc_cryptctx_delete(ctx);
        vtest::CoreTest::TearDown();
    }
    // Fills all 32 key bytes whatever the length; keylen decides how many count. Other fields of
    // the record keep their value, so an attachmentsonly set in a test survives the next call.
    void Use(int revision, int keylen, int aes)
    {
        cd.revision = revision;
        cd.keylen = keylen;
        cd.aes = aes;
        for (int i = 0; i < 32; ++i)
            cd.key[i] = (pdc_byte)(0xA0 + i);
    }

    // Encrypts `data` for object 7 in pieces of the given lengths (the rest as a last piece).
    Bytes Encrypt(const std::string &data, const std::vector<size_t> &pieces, int obj = 7)
    {
        // Room for the IV and the padding, at most 32 bytes on top of the data, with a generous
        // reserve per piece.
        Bytes out(data.size() + 64 + 16 * pieces.size());
        // Each call returns the number of bytes it wrote, and n gathers them as the next output
        // position. For AES the first 16 are the IV; RC4 writes nothing here.
        size_t n = pdc_encrypt_begin(ctx, &cd, obj, 0, out.data());
        size_t pos = 0;
        for (size_t len : pieces)
        {
            n += pdc_encrypt_data(ctx, len, (const pdc_byte *)data.data() + pos, out.data() + n);
            pos += len;
        }
        // This length is zero when the pieces already cover the data, which makes an empty last
        // call part of the test.
        n += pdc_encrypt_data(ctx, data.size() - pos, (const pdc_byte *)data.data() + pos,
                              out.data() + n);
        // For AES this adds the final padded block. Without it the output would lack its last 1 to
        // 16 bytes of padding and any incomplete block before them.
        n += pdc_encrypt_end(ctx, out.data() + n);
        out.resize(n);
        return out;
    }

    // AES-CBC decryption with the object key straight through the block cipher, without the
    // context: the plaintext followed by the padding.
    Bytes RawAesDecrypt(const Bytes &enc, int obj = 7)
    {
        pdc_byte key[32];
        // Returns the key length in bytes, while the key schedule wants bits, hence n * 8.
        int n = pdc_begin_crypt(ctx, &cd, obj, 0, key);
        pdc_aes_schedule ks;
        pdc_aes_setup_decrypt(key, n * 8, &ks);
        pdc_byte iv[16];
        // A copy, because the CBC routine updates the vector as it goes. The input must hold at
        // least the 16 bytes of the IV.
        memcpy(iv, enc.data(), 16);
        Bytes plain(enc.size() - 16);
        pdc_aes_cbc(enc.data() + 16, plain.data(), plain.size(), &ks, iv, PDC_DECRYPT);
        return plain;
    }

    // Decrypts in pieces of `piece` bytes, which must not be 0 or the loop would never advance.
    // The AES tests use multiples of the block size, the RC4 tests odd sizes such as 7 and 13.
    std::string Decrypt(const Bytes &enc, size_t piece, int obj = 7)
    {
        size_t skip = pdc_decrypt_begin(ctx, &cd, obj, 0, enc.data(), enc.size());
        Bytes out(enc.size());
        size_t n = 0;
        for (size_t pos = skip; pos < enc.size(); pos += piece)
        {
            size_t len = std::min(piece, enc.size() - pos);
            // The last argument marks the final piece. Only then can AES know which block carries
            // the padding that has to be removed.
            n += pdc_decrypt_data(ctx, len, enc.data() + pos, out.data() + n,
                                  pos + len == enc.size());
        }
        return std::string((const char *)out.data(), n);
    }
};

TEST_F(CipherTest, AesPadsToWholeBlocksWhateverThePieces)
{
    // The total is the 16-byte IV plus the data rounded up to the next full block, with a whole
    // extra block when it already fits. So 15 bytes give 16 + 16 = 32, 16 bytes give 16 + 32 = 48
    // and 100 bytes give 16 + 112 = 128.
    struct Case
    {
        size_t len;
        // Lengths of the leading pieces; Encrypt() adds the remainder itself. For {50, 49} of 100
        // bytes a last piece of 1 byte follows.
        std::vector<size_t> pieces;
        size_t total;
    } cases[] = {
        {0, {}, 32},          {0, {0, 0}, 32},         {15, {}, 32},
        {16, {}, 48},         {16, {8, 8}, 48},        {17, {}, 48},
        {100, {}, 128},       {100, {1, 15, 84}, 128}, {100, {0, 16, 0}, 128},
        {100, {50, 49}, 128}, {100, {3, 3, 3}, 128},
    };
    for (int revision : {4, 6})
    {
        // Revision 4 encrypts with a 16-byte object key, revision 6 with the 32-byte file key.
        Use(revision, revision == 4 ? 16 : 32, 1);
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::to_string(revision) + ": " + std::to_string(c.len) + " bytes in " +
                         std::to_string(c.pieces.size() + 1) + " pieces");
            std::string data = DataBytes(c.len);
            Bytes enc = Encrypt(data, c.pieces);
            ASSERT_EQ(enc.size(), c.total);
            Bytes plain = RawAesDecrypt(enc);
            // Each padding byte holds the number of padding bytes: 128 - 16 - 100 = 12 for 100
            // bytes, and 16 for data that fills its blocks exactly or is empty.
            size_t pad = c.total - 16 - c.len;
            ASSERT_EQ(std::string((const char *)plain.data(), c.len), data);
            for (size_t i = c.len; i < plain.size(); ++i)
                EXPECT_EQ(plain[i], pad) << "padding byte " << i;
            EXPECT_EQ(Decrypt(enc, 16), data);
            // With 48-byte pieces, the 112 bytes behind the IV arrive as 48 + 48 + 16, so the
            // padding also has to be found in a short last piece.
            EXPECT_EQ(Decrypt(enc, 48), data);
        }
    }
}

TEST_F(CipherTest, EveryAesBracketDrawsAFreshIvAlsoInTestRunMode)
{
    Use(4, 16, 1);
    pdc->ptfrun = pdc_true;
    Bytes a = Encrypt("same", {}), b = Encrypt("same", {});
    // The first 16 bytes are the IV. Same text, key and object number, so a repeated vector would
    // give identical ciphertext and show that both texts are equal.
    EXPECT_NE(Hex(a.data(), 16), Hex(b.data(), 16));
    EXPECT_NE(Hex(a), Hex(b));
}

TEST_F(CipherTest, Rc4KeepsLengthAndRestartsItsKeystreamPerBracket)
{
    Use(3, 16, 0);
    std::string data = DataBytes(1000);
    Bytes whole = Encrypt(data, {});
    EXPECT_EQ(whole.size(), data.size());
    // Any split, including an empty piece, must give the bytes of the single call. It also shows
    // the restart: a keystream continued from the previous bracket would change the result.
    EXPECT_EQ(Hex(Encrypt(data, {1, 300, 0, 99})), Hex(whole));
    EXPECT_NE(Hex(Encrypt(data, {}, 8)), Hex(whole)) << "another object, another key";
    EXPECT_EQ(Decrypt(whole, 7), data);

    // A 40-bit file key gives a 10-byte RC4 key.
    Use(2, 5, 0);
    pdc_byte key[32];
    // The object key is five bytes longer than the file key, up to 16: 5 + 5 = 10.
    EXPECT_EQ(pdc_begin_crypt(ctx, &cd, 7, 0, key), 10);
    EXPECT_EQ(Decrypt(Encrypt(data, {500}), 13), data);
}

TEST_F(CipherTest, ObjectKeysTakeThreeBytesOfTheNumberAndTwoOfTheGeneration)
{
    Use(4, 16, 1);
    pdc_byte k1[32], k2[32];
    pdc_begin_crypt(ctx, &cd, 5, 1, k1);
    // Adds 2^24 to the object number and 2^16 to the generation. Both additions lie above the
    // bytes that enter the hash, so the key must stay the same.
    pdc_begin_crypt(ctx, &cd, 5 + 16777216, 1 + 65536, k2);
    EXPECT_EQ(Hex(k1, 16), Hex(k2, 16));
    pdc_begin_crypt(ctx, &cd, 6, 1, k2);
    EXPECT_NE(Hex(k1, 16), Hex(k2, 16));

    // Attachments-only documents derive object keys the same way: never the bare file key.
    cd.attachmentsonly = 1;
    pdc_begin_crypt(ctx, &cd, 5, 1, k2);
    EXPECT_EQ(Hex(k1, 16), Hex(k2, 16));
    // Compared with the file key itself, because the equality above would also hold if both calls
    // had returned it unchanged.
    EXPECT_NE(Hex(k2, 16), Hex(cd.key, 16));

    // AES-128 always takes the whole MD5 object key, also after a short file key.
    Use(4, 5, 1);
    // For RC4 the same 5-byte file key would give 10 bytes; AES-128 needs a full 16-byte key.
    EXPECT_EQ(pdc_begin_crypt(ctx, &cd, 5, 0, k1), 16);
    std::string data = DataBytes(33);
    EXPECT_EQ(Decrypt(Encrypt(data, {}), 32), data);

    // From revision 5 every object uses the 32-byte file key.
    Use(6, 32, 1);
    // Object number and generation play no part any more, so the function hands back the file key
    // as it is.
    EXPECT_EQ(pdc_begin_crypt(ctx, &cd, 5, 0, k1), 32);
    EXPECT_EQ(Hex(k1, 32), Hex(cd.key, 32));
}

// A ciphertext whose last block decrypts to `last`.
Bytes CraftLastBlock(CipherTest &t, const pdc_byte last[16])
{
    // Uses object 7 and the record set up by Use(), the same defaults as Decrypt(), so the result
    // can be fed straight to it.
    pdc_byte key[32];
    int n = pdc_begin_crypt(t.ctx, &t.cd, 7, 0, key);
    pdc_aes_schedule ks;
    pdc_aes_setup_encrypt(key, n * 8, &ks);
    Bytes enc(48, 0x11); // IV, one block of data, the crafted block
    pdc_byte iv[16];
    memcpy(iv, enc.data(), 16);
    // Encrypts the data block in place and leaves its ciphertext in iv. The next call continues
    // the chain from there; with the original IV the crafted block would decrypt to something
    // else.
    pdc_aes_cbc(enc.data() + 16, enc.data() + 16, 16, &ks, iv, PDC_ENCRYPT);
    pdc_aes_cbc(last, enc.data() + 32, 16, &ks, iv, PDC_ENCRYPT);
    return enc;
}

TEST_F(CipherTest, DamagedAesDataRaises1324AndLeavesTheContextUsable)
{
    Use(4, 16, 1);
    pdc_byte block[16];
    memset(block, 16, 16);
    EXPECT_EQ(Decrypt(CraftLastBlock(*this, block), 32), std::string(16, 0x11))
        << "a last block of sixteen 16s goes entirely";

    // Padding values run from 1 to 16, so 17 and 0 are the nearest illegal ones. The other two
    // rows have valid padding and are cut short instead: 47 - 16 = 31 is no multiple of 16, and 15
    // bytes cannot hold an IV.
    struct Case
    {
        const char *name;
        int lastbyte;
        size_t len; // of the data handed to the bracket
        const char *message;
    } cases[] = {
        {"padding 17", 17, 48, "Invalid AES-encrypted data (illegal value for padding)"},
        {"padding 0", 0, 48, "Invalid AES-encrypted data (illegal value for padding)"},
        {"no full block", 1, 47,
         "Invalid AES-encrypted data (length of data is not a multiple of the AES block size)"},
        {"no IV", 1, 15, "Invalid AES-encrypted data (not enough data for initialization vector)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        memset(block, 1, 16);
        block[15] = (pdc_byte)c.lastbyte;
        Bytes enc = CraftLastBlock(*this, block);
        enc.resize(c.len);
        // Only plain buffers in the frame the error unwinds.
        pdc_byte out[64];
        // Pointer and length are taken out beforehand, so the protected block works on plain
        // values and creates no object whose destructor an error would skip.
        const pdc_byte *in = enc.data();
        size_t len = enc.size();
        EXPECT_EQ(VTEST_ERRNUM(pdc,
                               {
                                   size_t skip = pdc_decrypt_begin(ctx, &cd, 7, 0, in, len);
                                   pdc_decrypt_data(ctx, len - skip, in + skip, out, 1);
                               }),
                  1324);
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.message);
        std::string data = DataBytes(20);
        // A complete round trip on the same context: the next bracket must not inherit anything
        // from the one the error broke off.
        EXPECT_EQ(Decrypt(Encrypt(data, {}), 16), data) << "context after the error";
    }
    // The last flagged piece of fewer than 16 bytes is empty.
    Bytes iv(16, 0);
    EXPECT_EQ(Decrypt(iv, 16), "");
}

// ---- setup and errors --------------------------------------------------------------------------

struct SetupTest : vtest::CoreTest
{
    // A fixed 16-byte document ID, so differences between two records come from the setup and not
    // from the ID.
    pdc_idstr id{(pdc_byte *)"0123456789abcdef", 16};

    // The defaults request PDF 1.7 without restrictions. The caller owns a record returned here
    // and releases it with pdc_free_cryptdata.
    pdc_cryptdata *Init(const char *user, const char *master, int permissions = 0,
                        int compatibility = 170, int attachmentsonly = 0, int encoding = -9)
    {
        return pdc_init_encrypt(pdc, &id, user, master, permissions, compatibility, 0,
                                attachmentsonly, encoding);
    }
};

TEST_F(SetupTest, ErrorsAndUnencryptedRequests)
{
    // Neither password nor permission means that no encryption was asked for: a null record and no
    // error.
    EXPECT_EQ(Init(nullptr, nullptr), nullptr);
    EXPECT_EQ(Init("", ""), nullptr);
    // Encoding tables and the Unicode library are set up once per core.
    pdc_free_cryptdata(pdc, Init("u", "m", 0, 200, 0, 0));
    pdc_free_cryptdata(pdc, Init("u", "m", 0, 170, 0, 0));
    // Temporary memory is released before the count is taken. Otherwise it would be part of the
    // baseline and hide a leak of the same size.
    pdc_tmlist_cleanup(pdc);
    long base = env.live;

    const std::string long32(32, 'p');
    struct Case
    {
        const char *name;
        const char *user, *master;
        int permissions, compatibility, attachmentsonly, encoding;
        int errnum;
        const char *message;
    } cases[] = {
        {"user only", "u", nullptr, 0, 170, 0, -9, 1302,
         "Empty master password not allowed (a user password or permissions need a master password: give option masterpassword)"},
        {"permissions only", nullptr, "", PDC_PERM_NOPRINT, 170, 0, -9, 1302,
         "Empty master password not allowed (a user password or permissions need a master password: give option masterpassword)"},
        {"same passwords", "pw", "pw", 0, 170, 0, -9, 1300,
         "User and master passwords must be different"},
        // Only the first 32 bytes count up to revision 4.
        {"same first 32 bytes", "pppppppppppppppppppppppppppppppp1",
         "pppppppppppppppppppppppppppppppp2", 0, 170, 0, -9, 1300,
         "User and master passwords must be different"},
        // SASLprep maps a no-break space to a space.
        {"same after preparation", "a b",
         "a\xC2\xA0"
         "b",
         0, 200, 0, -3, 1300, "User and master passwords must be different"},
        // ... and drops a soft hyphen.
        {"master empty after preparation", "u", "\xC2\xAD", 0, 200, 0, -3, 1302,
         "Empty master password not allowed (the master password is empty once prepared for encryption: give one of other characters)"},
        {"attachments at 1.5", "u", "m", 0, 150, 1, -9, 1308,
         "Encryption of embedded attachments requires PDF 1.6"},
        {"below 1.4", "u", "m", 0, 130, 0, -9, 1926, nullptr},
        {"tab in a winansi password", "a\tb", "m", 0, 170, 0, 0, 1310,
         "Invalid password (contains character with code x09 outside winansi encoding)"},
        {"prohibited character", "a\x01", "m", 0, 200, 0, 0, 1314,
         "Invalid password (contains characters prohibited by SASLprep profile)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VTEST_ERRNUM(pdc, Init(c.user, c.master, c.permissions, c.compatibility,
                                         c.attachmentsonly, c.encoding)),
                  c.errnum);
        // A null message stands for a row where the error number alone is checked.
        if (c.message != nullptr)
        {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.message);
        }
    }
    // The failed setups may leave temporary memory behind that belongs to the core; it has to go
    // before the live count can be compared.
    pdc_tmlist_cleanup(pdc);
    EXPECT_EQ(env.live, base) << "no record survives a failed setup";

    // Revision 6 counts beyond 32 bytes, so these differ there.
    pdc_cryptdata *cd = Init((long32 + "1").c_str(), (long32 + "2").c_str(), 0, 200);
    // The same two passwords without their common 32-byte start being decisive: at PDF 2.0 the
    // last character tells them apart and a record is returned.
    ASSERT_NE(cd, nullptr);
    pdc_free_cryptdata(pdc, cd);
}

TEST_F(SetupTest, RevisionAndPermissionsOfTheRecord)
{
    struct Case
    {
        int compatibility, revision, keylen, aes;
    } cases[] = {{140, 3, 16, 0}, {150, 4, 16, 0}, {160, 4, 16, 1}, {170, 4, 16, 1},
                 {173, 4, 16, 1}, {178, 6, 32, 1}, {200, 6, 32, 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.compatibility);
        // An empty user password is accepted next to a master password; only the reverse is an
        // error.
        pdc_cryptdata *cd = Init("", "m", PDC_PERM_NOCOPY, c.compatibility);
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(cd->revision, c.revision);
        EXPECT_EQ(cd->keylen, c.keylen);
        EXPECT_EQ(pdc_crypt_is_aes(cd), c.aes);
        // Forbidding copying clears the bit worth 16: -4 - 16 = -20, in every revision.
        EXPECT_EQ(cd->P, -20);
        pdc_free_cryptdata(pdc, cd);
    }
    pdc_cryptdata *cd = Init("u", "m", 0, 160, 1);
    EXPECT_EQ(cd->P, -1028);
    // Neither plain metadata nor a permission was requested here: attachments-only mode switches
    // on the first and clears the assembly bit in P (-4 - 1024).
    EXPECT_EQ(cd->plainmetadata, 1);
    EXPECT_EQ(cd->attachmentsonly, 1);
    pdc_cryptdata *copy = pdc_dup_cryptdata(pdc, cd);
    // The copy has to match byte for byte and is released separately from its source.
    EXPECT_EQ(memcmp(copy, cd, sizeof *cd), 0);
    pdc_free_cryptdata(pdc, copy);
    pdc_free_cryptdata(pdc, cd);
}

TEST_F(SetupTest, KeysAndSaltsDifferInEveryRunAlsoInTestRunMode)
{
    pdc->ptfrun = pdc_true;
    pdc_cryptdata *a = Init("u", "m", 0, 200);
    pdc_cryptdata *b = Init("u", "m", 0, 200);
    EXPECT_NE(Hex(a->key, 32), Hex(b->key, 32));
    // At revision 6, U and O each hold a 32-byte hash followed by two 8-byte salts, so offset 32
    // and length 16 cover exactly the salts.
    EXPECT_NE(Hex(a->U + 32, 16), Hex(b->U + 32, 16));
    EXPECT_NE(Hex(a->O + 32, 16), Hex(b->O + 32, 16));
    pdc_free_cryptdata(pdc, a);
    pdc_free_cryptdata(pdc, b);
}

TEST_F(SetupTest, OutOfMemoryAtEveryAllocation)
{
    for (int compatibility : {170, 200})
    {
        bool done = false;
        for (long n = 0; !done && n < 200; ++n)
        {
            SCOPED_TRACE(n);
            // A new core for each round, so tables that are set up once per core are allocated
            // again and get their turn to fail.
            pdc_core *core = env.NewCore();
            // Counting starts after the core exists, so its own allocations neither count nor
            // fail.
            env.calls = 0;
            env.fail_at = n;
            pdc_cryptdata *cd = nullptr;
            int err = VTEST_ERRNUM(
                core, cd = pdc_init_encrypt(core, &id, "u\xE9", "m", 4, compatibility, 0, 0, 0));
            // Switched off before anything else allocates, in particular the next round's core.
            env.fail_at = -1;
            if (err == 0)
            {
                done = true;
                pdc_free_cryptdata(core, cd);
            }
            else
                EXPECT_EQ(err, 1000);
            pdc_delete_core(core);
        }
        // Reaching 200 rounds without a success would mean the loop stopped before every
        // allocation had been tried.
        EXPECT_TRUE(done);
    }
}

TEST(Permissions, SupportedByVersion)
{
    // A mask is supported only if all its bits are: the first row holds everything PDF 1.3 knows,
    // and each of the next four a single setting it lacks.
    struct Case
    {
        int compatibility, mask, ok;
    } cases[] = {
        {130, PDC_PERM_NOPRINT | PDC_PERM_NOMODIFY | PDC_PERM_NOCOPY | PDC_PERM_NOANNOTS, 1},
        {130, PDC_PERM_NOFORMS, 0},
        {130, PDC_PERM_NOASSEMBLE, 0},
        {130, PDC_PERM_NOHIRESPRINT, 0},
        {130, PDC_PERM_NOACCESSIBLE, 0},
        {140, PDC_PERM_NOFORMS | PDC_PERM_NOASSEMBLE | PDC_PERM_NOHIRESPRINT, 1},
        {140, PDC_PERM_PLAINMETADATA, 0},
        {150, PDC_PERM_PLAINMETADATA | PDC_PERM_NOFORMS, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_permissions_supported(c.compatibility, c.mask), c.ok)
            << c.compatibility << " " << c.mask;
}

TEST_F(SetupTest, UnsupportedPermissionRaises1304WithItsKeyword)
{
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_permissions(pdc, 130, PDC_PERM_NOPRINT)), 0);
    // The mask mixes a supported and an unsupported setting; the message must name the unsupported
    // one, not simply the first bit set.
    EXPECT_EQ(
        VTEST_ERRNUM(pdc, pdc_check_permissions(pdc, 130, PDC_PERM_NOPRINT | PDC_PERM_NOFORMS)),
        1304);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Permission setting 'noforms' not supported in PDF 1.3");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_permissions(pdc, 140, PDC_PERM_PLAINMETADATA)), 1304);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Permission setting 'plainmetadata' not supported in PDF 1.4");
}

TEST(EncryptDocs, SecondOutputOfTheSameDocumentKeepsTheKeys)
{
    WriterEnv w, w2;
    std::string first = vtest::TempPath("dup-first.pdf");
    std::string second = vtest::TempPath("dup-second.pdf");
    pdc_outctl oc, oc2;
    pdc_outctl_init(&oc);
    pdc_outctl_init(&oc2);
    oc.filename = first.c_str();
    oc.userpassword = "user";
    oc.masterpassword = "master";
    // The second output gets a file name but no passwords, so whatever encrypts it has to come
    // from the first.
    oc2.filename = second.c_str();
    ASSERT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
    ASSERT_EQ(1, pdc_open_outputfile(w2.pdc, &oc2));
    vtest::OpenDoc(w, oc, 200);
    // Runs after the first document is open, because it takes the encryption setup from w.out.
    pdc_init_output(&w2, w2.out, 200, &oc2, w.out);

    // Both outputs receive the same objects, each through its own writer, so their encryption
    // dictionaries can be compared afterwards.
    for (WriterEnv *e : {&w, &w2})
    {
        int info = pdc_begin_obj(e->out, 0);
        pdc_puts(e->out, "<</Producer");
        pdc_put_pdfstring(e->out, "two outputs", 0);
        pdc_puts(e->out, ">>");
        pdc_end_obj(e->out);
        vtest::FinishDoc(*e, "", info);
    }
    std::string entries[2];
    int i = 0;
    for (const std::string &path : {first, second})
    {
        SCOPED_TRACE(path);
        for (const char *pw : {"user", "master"})
        {
            ShellResult r = QpdfWith(pw, "--check", path);
            EXPECT_EQ(r.rc, 0) << r.out;
        }
        std::string trailer = QpdfWith("user", "--show-object=trailer", path).out;
        size_t p = trailer.find("/Encrypt ");
        ASSERT_NE(p, std::string::npos);
        // Cuts the object number out of the reference: "/Encrypt " is 9 characters long, so
        // "/Encrypt 12 0 R" gives "12".
        std::string num = trailer.substr(p + 9, trailer.find(' ', p + 9) - p - 9);
        entries[i++] = QpdfWith("user", "--show-object=" + num, path).out;
        p = trailer.find("/Info ");
        ASSERT_NE(p, std::string::npos);
        num = trailer.substr(p + 6, trailer.find(' ', p + 6) - p - 6);
        // The string was encrypted separately in each file, so reading it back shows that the
        // second output really encrypts with the keys its dictionary describes.
        std::string info = QpdfWith("user", "--show-object=" + num, path).out;
        EXPECT_NE(info.find("/Producer (two outputs)"), std::string::npos) << info;
    }
    // At PDF 2.0 a new setup would draw new salts and a new file key, so equal dictionaries prove
    // that the second output reuses the first one's record.
    EXPECT_EQ(entries[0], entries[1]);
}

} // namespace
