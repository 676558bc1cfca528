// Key derivation checked against qpdf in both directions: files that qpdf encrypts must
// open with our checks and yield qpdf's file key, and files that we encrypt must open in
// qpdf and poppler with both passwords.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "crypto_test_util.h"
#include "output/pdc_crypt.h"
#include "output/pdc_security.h"
#include "support/pdf_check.h"
#include "writer_test_util.h"

namespace
{

using vtest::Bytes;
using vtest::FromHex;
using vtest::Hex;
using vtest::PdfStringAfter;

using vtest::Shell;
using vtest::ShellQuote;
using vtest::ShellResult;

// The words in parentheses are what the pdftotext check near the end of the file searches for, so
// text and test must change together.
const char kContent[] = "BT /F1 18 Tf 20 100 Td (Secret text) Tj ET";

// Objects of a one-page document with a text content stream and an information string;
// `stream` and `title` are the (possibly encrypted) bytes of the content and of /Title.
std::string BuildPdf(const std::string &stream, const std::string &title,
                     const std::string &encrypt_dict, const std::string &id_hex)
{
    // An object's number is its index plus one, which makes the content stream 4, the information
    // dictionary 5 and the Encrypt dictionary 6. The references in these strings, the trailer and
    // the object numbers given to EncryptObject all rely on this order. /Length counts the bytes
    // as passed in, so for AES it includes the IV and the padding.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
        " >> >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Title <" + Hex((const unsigned char *)title.data(), title.size()) + "> >>",
    };
    // The dictionary goes last, so leaving it out for a plain file renumbers nothing.
    if (!encrypt_dict.empty())
        objs.push_back(encrypt_dict);
    // The four bytes above 127 in the second line mark the file as binary for tools that would
    // otherwise treat it as text.
    std::string out = "%PDF-1.7\n%\xE4\xE3\xCF\xD2\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i)
    {
        // The offset is taken before the object is appended, so it points at the first digit of "N
        // 0 obj", as the cross-reference table requires.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    // The count is one higher than the number of objects because entry 0 heads the list of free
    // objects. Six objects give "0 7".
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t off : offsets)
    {
        // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a
        // space, the letter, a space and the newline. Readers compute entry positions from that
        // size, so the space before the newline has to stay.
        snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R /Info 5 0 R";
    if (!encrypt_dict.empty())
        out += " /Encrypt 6 0 R";
    // Both halves of the ID are the same. Key derivation up to revision 4 hashes the first half,
    // so a caller that encrypts must derive its keys from the same bytes it passes here.
    out += " /ID [<" + id_hex + "><" + id_hex + ">] >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

void WriteFile(const std::string &path, const std::string &data)
{
    // Binary mode keeps newlines from being translated, which would shift every offset in the
    // table and alter encrypted bytes.
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), (std::streamsize)data.size());
}

// The Encrypt dictionary and file key of a file qpdf encrypted.
struct QpdfParams
{
    int revision = 0;
    pdc_sint32 P = 0;
    bool encrypt_metadata = true;
    // /OE, /UE and /Perms exist from revision 5 on. The key is the one qpdf reports, and it stays
    // empty when qpdf prints none.
    Bytes O, U, OE, UE, Perms, id, key;
};

// The number after `key` in qpdf's rendering of a dictionary, 0 when there is none.
long NumberField(const std::string &dict, const std::string &key)
{
    // The trailing space keeps a short name from matching a longer one: "/P " does not find
    // "/Perms ". strtol stops at the first non-digit, so "/Encrypt 6 0 R" gives 6 and "/P -4 /R 6"
    // gives -4 for /P.
    size_t pos = dict.find(key + " ");
    return pos == std::string::npos ? 0 : strtol(dict.c_str() + pos + key.size() + 1, nullptr, 10);
}

// Encrypts a fresh plain file with qpdf, then asks qpdf for the trailer, the Encrypt dictionary
// and the file key, and picks the values out of the printed text. A failing command is only
// recorded by EXPECT, so the result may be incomplete and callers assert on revision and key
// length before using it.
QpdfParams QpdfEncrypt(const std::string &name, const std::string &user, const std::string &owner,
                       const std::string &args)
{
    std::string in = vtest::TempPath(name + "-plain.pdf");
    std::string out = vtest::TempPath(name + "-qpdf.pdf");
    WriteFile(in, BuildPdf(kContent, "Vellox test", "", "00112233445566778899aabbccddeeff"));
    // qpdf needs the weak-crypto option to write RC4 files. User password comes before owner
    // password on this command line, the reverse of the order in pdc_compute_owner_value and
    // pdc_compute_keys_r56.
    ShellResult enc =
        Shell("qpdf --allow-weak-crypto --object-streams=disable --encrypt " + ShellQuote(user) +
              " " + ShellQuote(owner) + " " + args + " -- " + ShellQuote(in) + " " + ShellQuote(out));
    EXPECT_EQ(enc.rc, 0) << enc.out;

    std::string pw = " --password=" + ShellQuote(owner) + " ";
    std::string trailer = Shell("qpdf" + pw + "--show-object=trailer " + ShellQuote(out)).out;
    // The trailer holds an indirect reference, and its first number is the object to show next.
    long encobj = NumberField(trailer, "/Encrypt");
    std::string dict =
        Shell("qpdf" + pw + "--show-object=" + std::to_string(encobj) + " " + ShellQuote(out)).out;
    std::string keyinfo = Shell("qpdf" + pw + "--show-encryption-key --show-encryption " + ShellQuote(out)).out;

    QpdfParams p;
    p.revision = (int)NumberField(dict, "/R");
    p.P = (pdc_sint32)NumberField(dict, "/P");
    // The entry is optional and defaults to true, so only an explicit false counts.
    p.encrypt_metadata = dict.find("/EncryptMetadata false") == std::string::npos;
    p.O = PdfStringAfter(dict, "/O ");
    p.U = PdfStringAfter(dict, "/U ");
    p.OE = PdfStringAfter(dict, "/OE ");
    p.UE = PdfStringAfter(dict, "/UE ");
    p.Perms = PdfStringAfter(dict, "/Perms ");
    p.id = PdfStringAfter(trailer, "/ID");
    size_t k = keyinfo.find("Encryption key = ");
    // The hex digits run from behind the label to the end of the line. Without the label the key
    // stays empty, and the key length assertion of the calling test then fails.
    if (k != std::string::npos)
    {
        k += strlen("Encryption key = ");
        p.key = FromHex(keyinfo.substr(k, keyinfo.find('\n', k) - k));
    }
    return p;
}

struct KeyDeriveTest : vtest::CoreTest
{
    // A generated revision 6 record with owner password "o" and user password "u".
    pdc_cryptdata NewR6(pdc_sint32 P)
    {
        pdc_cryptdata cd;
        // Clearing the record first gives every flag that is not set here, such as plainmetadata,
        // a defined value of zero.
        memset(&cd, 0, sizeof cd);
        cd.revision = 6;
        cd.P = P;
        pdc_compute_keys_r56(pdc, &cd, "o", "u");
        return cd;
    }

    // Fills in just what a check needs to know beforehand. The key, O, U and masteraccess start at
    // zero. Tests build a new record for each attempt because a check writes its results into the
    // record, and leftovers could hide a failure.
    pdc_cryptdata CryptDataFor(const QpdfParams &p, int keylen) const
    {
        pdc_cryptdata cd;
        memset(&cd, 0, sizeof cd);
        cd.revision = p.revision;
        cd.keylen = keylen;
        cd.P = p.P;
        // The record stores the opposite of the dictionary entry: metadata left in plain text, not
        // metadata encrypted.
        cd.plainmetadata = !p.encrypt_metadata;
        // The revision is enough to tell the cipher here because the qpdf cases use RC4 only for
        // revisions 2 and 3.
        cd.aes = p.revision >= 4;
        return cd;
    }

    // Returns 1 when the password matches as owner or user password and 0 otherwise. On a match
    // the file key and masteraccess are left in cd. U and UE come before O and OE in the call, and
    // swapping the pairs would still compile.
    int Authenticate(pdc_cryptdata *cd, const QpdfParams &p, const char *pw)
    {
        return pdc_authenticate_password(pdc, cd, pw, p.U.data(), p.UE.data(), p.O.data(),
                                         p.OE.data(), p.Perms.data(), p.Perms.size(), p.id.data(),
                                         p.id.size());
    }
};

// One way of calling qpdf with the result expected of it. Key lengths are in bytes, while the
// numbers in args are bits. The wrong passwords are mostly near misses: other case, one character
// missing, or a trailing space.
struct QpdfCase
{
    const char *name;
    const char *args;
    int revision;
    int keylen;
    const char *user, *owner;
    const char *not_a_password;
};

// 40 characters, eight more than the 32 that revisions 2 to 4 use.
const char kLong40[] = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
// 62 characters in the first literal and 38 in the second make 100, which is beyond 32 but within
// the 127 bytes that revision 6 accepts.
const char kLong100[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                        "0123456789abcdefghijklmnopqrstuvwxyz!!";

// Two tests share this table; Rc4EntriesEqualQpdfs skips the rows above revision 4. The print,
// modify and extract options are there to vary /P, which enters the file key up to revision 4 and
// the /Perms block later. In the last row kLong100 + 1 is the password without its first
// character.
const QpdfCase kQpdfCases[] = {
    {"rc4-40", "40", 2, 5, "user", "owner", "User"},
    {"rc4-128", "128 --use-aes=n", 3, 16, "user", "owner", "owne"},
    {"aes-128", "128 --use-aes=y", 4, 16, "user", "owner", "user "},
    {"aes-128-plainmeta", "128 --use-aes=y --cleartext-metadata --print=none", 4, 16, "user",
     "owner", ""},
    {"rc4-128-empty-user", "128 --use-aes=n", 3, 16, "", "owner", "user"},
    {"aes-256-r5", "256 --force-R5", 5, 32, "user", "owner", "wrong"},
    {"aes-256", "256", 6, 32, "user", "owner", "userx"},
    {"aes-256-empty-user", "256 --modify=none", 6, 32, "", "owner", "owner2"},
    {"aes-256-plainmeta", "256 --cleartext-metadata --extract=n", 6, 32, "u", "o", "U"},
    // Revision 6 counts every byte of a long password.
    {"aes-256-long", "256", 6, 32, kLong100, "owner", kLong100 + 1},
};

TEST_F(KeyDeriveTest, QpdfFilesAuthenticateBothPasswordsWithQpdfsKey)
{
    for (const QpdfCase &c : kQpdfCases)
    {
        SCOPED_TRACE(c.name);
        QpdfParams p = QpdfEncrypt(c.name, c.user, c.owner, c.args);
        // These two are assertions because everything below depends on them: the revision selects
        // the algorithm, and the key length says how many bytes are compared.
        ASSERT_EQ(p.revision, c.revision);
        ASSERT_EQ((int)p.key.size(), c.keylen);

        pdc_cryptdata cd = CryptDataFor(p, c.keylen);
        ASSERT_EQ(Authenticate(&cd, p, c.owner), 1);
        EXPECT_EQ(cd.masteraccess, 1);
        EXPECT_EQ(Hex(cd.key, (size_t)c.keylen), Hex(p.key.data(), p.key.size()));

        // A new record has a zero key, so the key compared below must come from the user password
        // and cannot be left over from the owner check.
        cd = CryptDataFor(p, c.keylen);
        ASSERT_EQ(Authenticate(&cd, p, c.user), 1);
        EXPECT_EQ(cd.masteraccess, 0);
        EXPECT_EQ(Hex(cd.key, (size_t)c.keylen), Hex(p.key.data(), p.key.size()));
        if (*c.user == 0)
        {
            // An empty user password opens the file with no password at all.
            cd = CryptDataFor(p, c.keylen);
            EXPECT_EQ(Authenticate(&cd, p, nullptr), 1);
            EXPECT_EQ(cd.masteraccess, 0);
        }

        cd = CryptDataFor(p, c.keylen);
        // The fill pattern makes any write to the key visible after the failed check.
        memset(cd.key, 0xAB, sizeof cd.key);
        EXPECT_EQ(Authenticate(&cd, p, c.not_a_password), 0);
        EXPECT_EQ(cd.key[0], 0xAB) << "a failed check leaves the key alone";
        // A wrong password is an ordinary result reported by the return value, so the error
        // handler must not have been called for it.
        EXPECT_EQ(env.handler_calls, 0);
    }
}

// Revisions 2 to 4 use only the first 32 bytes of a password, revision 6 all of them.
TEST_F(KeyDeriveTest, HowMuchOfALongPasswordCounts)
{
    QpdfParams p = QpdfEncrypt("rc4-long", kLong40, "owner", "128 --use-aes=n");
    pdc_cryptdata cd = CryptDataFor(p, 16);
    std::string prefix(kLong40, 32);
    // The first 32 characters open a file that was encrypted with all 40, and they give the same
    // key.
    ASSERT_EQ(Authenticate(&cd, p, prefix.c_str()), 1);
    EXPECT_EQ(Hex(cd.key, 16), Hex(p.key.data(), 16));
    cd = CryptDataFor(p, 16);
    // With 31 characters the last place is filled from the padding string, whose first byte is
    // 0x28, where the real password has 'v'. The padded passwords differ, and so do the keys.
    EXPECT_EQ(Authenticate(&cd, p, prefix.substr(0, 31).c_str()), 0);

    p = QpdfEncrypt("aes256-long-prefix", kLong100, "owner", "256");
    std::string all(kLong100);
    // Neither the 32 bytes that would do for older revisions nor 99 of the 100 characters may open
    // the file.
    for (size_t len : {(size_t)32, all.size() - 1})
    {
        cd = CryptDataFor(p, 32);
        EXPECT_EQ(Authenticate(&cd, p, all.substr(0, len).c_str()), 0) << len << " bytes";
    }
    cd = CryptDataFor(p, 32);
    EXPECT_EQ(Authenticate(&cd, p, all.c_str()), 1);
}

// Our /O and /U for revisions 2 to 4 are deterministic and must equal qpdf's.
TEST_F(KeyDeriveTest, Rc4EntriesEqualQpdfs)
{
    for (const QpdfCase &c : kQpdfCases)
    {
        // From revision 5 on the entries contain random salts, so two programs never agree on them
        // byte for byte.
        if (c.revision > 4)
            continue;
        SCOPED_TRACE(c.name);
        QpdfParams p = QpdfEncrypt(c.name, c.user, c.owner, c.args);
        pdc_cryptdata cd = CryptDataFor(p, c.keylen);
        // The owner value has to come first. The user value and the key are derived from /O, which
        // those functions read from cd instead of taking it as an argument.
        pdc_compute_owner_value(&cd, c.owner, c.user);
        EXPECT_EQ(Hex(cd.O, 32), Hex(p.O.data(), 32));
        if (c.revision == 2)
        {
            pdc_compute_user_value_r2(&cd, c.user, PDC_PWD_STRLEN, p.id.data(), p.id.size());
            EXPECT_EQ(Hex(cd.U, 32), Hex(p.U.data(), 32));
        }
        else
        {
            pdc_compute_user_value_r34(&cd, c.user, PDC_PWD_STRLEN, p.id.data(), p.id.size());
            EXPECT_EQ(Hex(cd.U, 16), Hex(p.U.data(), 16)) << "only 16 bytes are defined";
        }
        // 16 bytes are enough because the loop has skipped the revisions with 32-byte keys.
        pdc_byte key[16];
        pdc_compute_key(&cd, c.user, PDC_PWD_STRLEN, p.id.data(), p.id.size(), key);
        EXPECT_EQ(Hex(key, (size_t)c.keylen), Hex(p.key.data(), p.key.size()));
    }
}

// ---- decryption setup -----------------------------------------------------------------------

struct DecryptCase
{
    const char *name;
    const char *args;
    int keylen;
    const char *qpdf_user, *qpdf_owner; // what qpdf encrypts with (UTF-8)
    const char *client;                 // what the client gives us
    int master;                         // expected masteraccess, -1: no match
};

// The case with both passwords empty expects owner access: a password that is valid in both roles
// counts as the owner password. The master column holds 1 for owner access, 0 for user access and
// -1 when the setup has to return null.
const DecryptCase kDecryptCases[] = {
    {"rc4-empty-user", "128 --use-aes=n", 16, "", "owner", nullptr, 0},
    {"rc4-empty-user-owner", "128 --use-aes=n", 16, "", "owner", "owner", 1},
    {"rc4-both-empty", "128 --use-aes=n", 16, "", "", nullptr, 1},
    // e acute: the winansi byte is the PDFDocEncoding byte; the UTF-8 bytes fail as given
    // and in every 8-bit encoding, and succeed when read as UTF-8.
    {"aes128-eacute-winansi", "128 --use-aes=y", 16, "\xC3\xA9", "owner", "\xE9", 0},
    {"aes128-eacute-utf8", "128 --use-aes=y", 16, "\xC3\xA9", "owner", "\xC3\xA9", 0},
    {"aes128-wrong", "128 --use-aes=y", 16, "user", "owner", "usr", -1},
    // Revision 6 passwords are prepared first: a winansi password reaches the UTF-8 one.
    {"aes256-winansi", "256", 32, "p\xC3\xA4ss", "owner", "p\xE4ss", 0},
    {"aes256-owner", "256", 32, "p\xC3\xA4ss", "owner", "owner", 1},
    // An empty password string is the empty password for revision 6 too.
    {"aes256-empty-user-string", "256", 32, "", "owner", "", 0},
    {"aes256-empty-user-null", "256", 32, "", "owner", nullptr, 0},
    {"aes256-needs-password", "256", 32, "user", "owner", nullptr, -1},
    {"aes256-wrong", "256", 32, "user", "owner", "User", -1},
};

TEST_F(KeyDeriveTest, DecryptSetupTriesThePasswordAndItsEncodings)
{
    for (const DecryptCase &c : kDecryptCases)
    {
        SCOPED_TRACE(c.name);
        QpdfParams p = QpdfEncrypt(c.name, c.qpdf_user, c.qpdf_owner, c.args);
        // Revisions before 5 have no /UE and /OE. Resizing gives both pointers 32 readable bytes
        // in every case.
        p.UE.resize(32);
        p.OE.resize(32);
        // Unlike Authenticate, this allocates the record itself, and takes the client's password
        // unconverted, trying it in several encodings. It returns null if none of them matches.
        pdc_cryptdata *cd = pdc_init_decrypt(pdc, c.client, p.revision, c.keylen, p.U.data(),
                                             p.UE.data(), p.O.data(), p.OE.data(), p.Perms.data(),
                                             p.Perms.size(), p.P, p.id.data(), p.id.size(),
                                             !p.encrypt_metadata, pdc_false, p.revision >= 4);
        if (c.master < 0)
        {
            EXPECT_EQ(cd, nullptr);
            continue;
        }
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(pdc_crypt_owner_access(cd), c.master);
        EXPECT_EQ(Hex(cd->key, (size_t)c.keylen), Hex(p.key));
        // The record belongs to the caller and must be given back through this function, which
        // also wipes the key in it.
        pdc_free_cryptdata(pdc, cd);

        // These two probes take no password, so their results depend on how qpdf encrypted the
        // file and not on what the client supplied. Each must be 1 exactly when the corresponding
        // qpdf password is empty.
        int empty_user = pdc_test_empty_user_password(pdc, p.revision, c.keylen, p.U.data(),
                                                      p.UE.data(), p.O.data(), p.P, p.id.data(),
                                                      p.id.size(), !p.encrypt_metadata);
        int empty_owner = pdc_test_empty_owner_password(
            pdc, p.revision, c.keylen, p.U.data(), p.UE.data(), p.O.data(), p.OE.data(), p.P,
            p.id.data(), p.id.size(), !p.encrypt_metadata);
        EXPECT_EQ(empty_user, *c.qpdf_user == 0);
        EXPECT_EQ(empty_owner, *c.qpdf_owner == 0);
    }
}

TEST_F(KeyDeriveTest, DecryptSetupStopsAtAnUnassignedCharacter)
{
    QpdfParams p = QpdfEncrypt("aes256-unassigned", "user", "owner", "256");
    // The pointer itself is volatile because it is assigned inside the macro and read afterwards,
    // also when an error has cut the call short.
    pdc_cryptdata *volatile cd = nullptr;
    // The password is a byte-order mark and U+0221, which Unicode 3.2 does not assign. That raises
    // an error instead of ending as "no match". Passing no file ID is fine because revision 6 does
    // not use it.
    EXPECT_EQ(VTEST_ERRNUM(pdc, cd = pdc_init_decrypt(pdc, "\xEF\xBB\xBF\xC8\xA1", 6, 32,
                                                      p.U.data(), p.UE.data(), p.O.data(),
                                                      p.OE.data(), p.Perms.data(), 16, p.P, nullptr,
                                                      0, pdc_false, pdc_false, pdc_true)),
              1316);
    EXPECT_EQ(cd, nullptr);
    // A prohibited character only skips the encodings that produce it.
    EXPECT_EQ(
        VTEST_ERRNUM(pdc, cd = pdc_init_decrypt(pdc, "a\x07", 6, 32, p.U.data(), p.UE.data(),
                                                p.O.data(), p.OE.data(), p.Perms.data(), 16, p.P,
                                                nullptr, 0, pdc_false, pdc_false, pdc_true)),
        0);
    EXPECT_EQ(cd, nullptr);
}

// ---- files we encrypt ---------------------------------------------------------------------

// Encrypts one string or stream of object `objnum` as the writer will: RC4 under the
// object key, or AES-CBC with a random IV in front and PKCS#5 padding.
std::string EncryptObject(pdc_core *pdc, const pdc_cryptdata &cd, long objnum,
                          const std::string &plain)
{
    pdc_byte key[32];
    // The generation number is 0 for all objects that BuildPdf writes. The returned length is in
    // bytes and can be longer than the file key.
    int keylen = pdc_compute_object_key(&cd, objnum, 0, key);
    Bytes data(plain.begin(), plain.end());
    if (!cd.aes)
    {
        // RC4 works in place and keeps the length, so the output is as long as the input.
        pdc_rc4_state st;
        pdc_rc4_setup(&st, keylen, key);
        pdc_rc4_crypt(&st, data.size(), data.data(), data.data());
        return std::string(data.begin(), data.end());
    }
    // The padding is 1 to 16 bytes and never 0. The 11 bytes of the title get five bytes of value
    // 5, the 42 bytes of the content get six of value 6, and a multiple of 16 would get a whole
    // extra block. A reader needs this to know how much to remove.
    size_t pad = 16 - data.size() % 16;
    data.insert(data.end(), pad, (unsigned char)pad);
    pdc_aes_schedule ks;
    // The AES setup counts key length in bits, the rest of this code in bytes.
    pdc_aes_setup_encrypt(key, keylen * 8, &ks);
    pdc_byte iv[16];
    pdc_gen_rand(pdc, iv, 16);
    // The IV is copied to the output before encryption, so the file gets the starting value
    // whatever the call does to its iv buffer.
    std::string out((const char *)iv, 16);
    pdc_aes_cbc(data.data(), data.data(), data.size(), &ks, iv, PDC_ENCRYPT);
    return out + std::string(data.begin(), data.end());
}

// Writes the dictionary a reader needs to repeat the derivation. Its strings stay unencrypted,
// because they must be readable before any key is known.
std::string EncryptDict(const pdc_cryptdata &cd)
{
    std::string d = "<< /Filter /Standard";
    switch (cd.revision)
    {
    case 2:
        d += " /V 1 /R 2 /Length 40";
        break;
    case 3:
        // /Length is in bits here: 5, 7 and 15 bytes are written as 40, 56 and 120.
        d += " /V 2 /R 3 /Length " + std::to_string(cd.keylen * 8);
        break;
    case 4:
        d += " /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen"
             " /Length 16 >> >> /StmF /StdCF /StrF /StdCF";
        break;
    // Everything else is written as revision 6, the only higher revision in kOwnCases. Revision 5
    // would need its own case.
    default:
        d += " /V 5 /R 6 /Length 256 /CF << /StdCF << /CFM /AESV3 /AuthEvent /DocOpen"
             " /Length 32 >> >> /StmF /StdCF /StrF /StdCF";
        d += " /OE <" + Hex(cd.OE, 32) + "> /UE <" + Hex(cd.UE, 32) + "> /Perms <" +
             Hex(cd.Perms, 16) + ">";
        break;
    }
    // The /O and /U strings grow from 32 bytes to 48 with revision 5, where two salts of 8 bytes
    // follow the hash.
    size_t hlen = (size_t)pdc_crypt_hash_len(cd.revision);
    // /P must be the same value the keys were computed with. Up to revision 4 a reader hashes it
    // into the file key, and in revision 6 it compares it with /Perms.
    d += " /O <" + Hex(cd.O, hlen) + "> /U <" + Hex(cd.U, hlen) + "> /P " + std::to_string(cd.P);
    if (cd.plainmetadata)
        d += " /EncryptMetadata false";
    return d + " >>";
}

struct OwnCase
{
    const char *name;
    int revision, keylen, aes;
    const char *user, *owner;
    pdc_sint32 P;
};

// qpdf writes revision 3 only with 16-byte keys; the shorter keys of revision 3 files made
// elsewhere show whether the owner key is rehashed over the key's bytes alone.
const OwnCase kOwnCases[] = {
    {"own-rc4-40", 2, 5, 0, "user", "owner", -4},
    {"own-rc4-40bit-r3", 3, 5, 0, "user", "owner", -3904},
    {"own-rc4-56bit-r3", 3, 7, 0, "user", "owner", -3904},
    {"own-rc4-120bit-r3", 3, 15, 0, "user", "owner", -3904},
    {"own-rc4-40bit-r3-empty-owner", 3, 5, 0, "user", "", -3904},
    {"own-rc4-128", 3, 16, 0, "user", "owner", -3904},
    {"own-aes-128", 4, 16, 1, "user", "owner", -4},
    {"own-aes-128-empty-owner", 4, 16, 1, "user", "", -4},
    {"own-aes-256", 6, 32, 1, "user", "owner", -4},
    {"own-aes-256-empty-user", 6, 32, 1, "", "owner", -3392},
};

TEST_F(KeyDeriveTest, OwnEncryptedFilesOpenInQpdfAndPoppler)
{
    const std::string id_hex = "8d5d5dd7e2b3417f9c0a6f2b33a1c4e0";
    // The raw bytes go into the key derivation and the hex form into the trailer; both must be the
    // same ID.
    Bytes id = FromHex(id_hex);
    for (const OwnCase &c : kOwnCases)
    {
        SCOPED_TRACE(c.name);
        pdc_cryptdata cd;
        memset(&cd, 0, sizeof cd);
        cd.revision = c.revision;
        cd.keylen = c.keylen;
        cd.aes = c.aes;
        cd.P = c.P;
        if (c.revision >= 5)
        {
            // For revision 6 a single call produces the file key and all dictionary entries.
            pdc_compute_keys_r56(pdc, &cd, c.owner, c.user);
        }
        else
        {
            pdc_compute_owner_value(&cd, c.owner, c.user);
            if (c.revision == 2)
                pdc_compute_user_value_r2(&cd, c.user, PDC_PWD_STRLEN, id.data(), id.size());
            else
                pdc_compute_user_value_r34(&cd, c.user, PDC_PWD_STRLEN, id.data(), id.size());
            // The file key is stored in the record because EncryptObject derives the object keys
            // from there.
            pdc_compute_key(&cd, c.user, PDC_PWD_STRLEN, id.data(), id.size(), cd.key);
        }

        // The numbers 4 and 5 must be the places of the content and the information dictionary in
        // BuildPdf. Up to revision 4 the object number is part of the key, so a mismatch would
        // decrypt to garbage.
        std::string pdf =
            BuildPdf(EncryptObject(pdc, cd, 4, kContent), EncryptObject(pdc, cd, 5, "Vellox test"),
                     EncryptDict(cd), id_hex);
        std::string path = vtest::TempPath(std::string(c.name) + ".pdf");
        WriteFile(path, pdf);

        // An empty owner password makes the user password the owner password too.
        const char *owner = *c.owner != 0 ? c.owner : c.user;
        for (const char *pw : {c.user, owner})
        {
            ShellResult check = Shell("qpdf --check --password=" + ShellQuote(pw) + " " + ShellQuote(path));
            EXPECT_EQ(check.rc, 0) << "password '" << pw << "': " << check.out;
            EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;

            std::string info =
                Shell("qpdf --show-encryption-key --show-encryption --password=" + ShellQuote(pw) +
                      " " + ShellQuote(path))
                    .out;
            EXPECT_NE(info.find("Encryption key = " + Hex(cd.key, (size_t)c.keylen)),
                      std::string::npos)
                << info;
            // The text is compared, not the pointer. With an empty owner password both rounds of
            // the loop use the same password, and both must be reported as owner.
            bool is_owner = strcmp(pw, owner) == 0;
            EXPECT_NE(info.find(is_owner ? "Supplied password is owner password"
                                         : "Supplied password is user password"),
                      std::string::npos)
                << info;
        }
        // pdftotext has to decrypt the content stream and pdfinfo the title string, so together
        // they cover streams and strings.
        std::string text = Shell("pdftotext -q -upw " + ShellQuote(c.user) + " " + ShellQuote(path) + " -").out;
        EXPECT_NE(text.find("Secret text"), std::string::npos) << text;
        std::string title = Shell("pdfinfo -upw " + ShellQuote(c.user) + " " + ShellQuote(path)).out;
        EXPECT_NE(title.find("Vellox test"), std::string::npos) << title;

        EXPECT_NE(Shell("qpdf --check --password=" + ShellQuote("not it") + " " + ShellQuote(path)).rc, 0)
            << "a wrong password must not open the file";

        // Our own checks accept both passwords too, and give the file key with either.
        for (const char *pw : {c.user, owner})
        {
            // The copy keeps the dictionary values but loses its key, so the key compared below
            // was recovered from the password.
            pdc_cryptdata check = cd;
            memset(check.key, 0, sizeof check.key);
            ASSERT_EQ(pdc_authenticate_password(pdc, &check, pw, cd.U, cd.UE, cd.O, cd.OE, cd.Perms,
                                                16, id.data(), id.size()),
                      1)
                << "password '" << pw << "'";
            EXPECT_EQ(check.masteraccess, strcmp(pw, owner) == 0 ? 1 : 0) << pw;
            // All 32 bytes are compared, also for short keys. With a 5-byte key the 27 bytes
            // behind it must agree as well.
            EXPECT_EQ(Hex(check.key, 32), Hex(cd.key, 32));
        }
    }
}

// ---- edge cases of the algorithms -------------------------------------------------------------

TEST_F(KeyDeriveTest, Padding)
{
    static const char pad[] = "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a";
    pdc_byte out[32];
    // A null password pads like an empty one, to the whole padding string.
    pdc_pad_password(nullptr, out, PDC_PWD_STRLEN);
    EXPECT_EQ(Hex(out, 32), pad);
    pdc_pad_password("", out, PDC_PWD_STRLEN);
    EXPECT_EQ(Hex(out, 32), pad);
    pdc_pad_password("ab", out, PDC_PWD_STRLEN);
    // Two password bytes leave room for 30 bytes of padding, which are 60 hex digits.
    EXPECT_EQ(Hex(out, 32), "6162" + std::string(pad, 60));
    pdc_pad_password("abcdef", out, 3); // explicit length wins over the terminator
    EXPECT_EQ(Hex(out, 32), "616263" + std::string(pad, 58));
    pdc_pad_password(kLong40, out, PDC_PWD_STRLEN);
    // A password of 32 or more characters fills the buffer completely. No terminator follows, so
    // the string is built with an explicit length.
    EXPECT_EQ(std::string((const char *)out, 32), std::string(kLong40, 32));
}

TEST_F(KeyDeriveTest, EmptyOwnerPasswordUsesTheUserPassword)
{
    pdc_cryptdata a, b;
    memset(&a, 0, sizeof a);
    a.revision = 3;
    a.keylen = 16;
    // Copied after the revision and key length are set, so that only the passwords can make a
    // difference.
    b = a;
    pdc_compute_owner_value(&a, "", "secret");
    pdc_compute_owner_value(&b, "secret", "secret");
    EXPECT_EQ(Hex(a.O, 32), Hex(b.O, 32));
    pdc_compute_owner_value(&b, nullptr, "secret");
    EXPECT_EQ(Hex(a.O, 32), Hex(b.O, 32));
}

TEST_F(KeyDeriveTest, FailedUserCheckKeepsKeyButOverwritesU)
{
    pdc_cryptdata cd;
    memset(&cd, 0, sizeof cd);
    cd.revision = 3;
    cd.keylen = 16;
    cd.P = -4;
    pdc_compute_owner_value(&cd, "o", "u");
    pdc_compute_user_value_r34(&cd, "u", PDC_PWD_STRLEN, nullptr, 0);
    // Stands for the /U of a document. It has to be a separate copy because the check computes its
    // own value into cd.U.
    pdc_byte docU[32];
    memcpy(docU, cd.U, 32);
    memset(cd.key, 0x77, sizeof cd.key);

    EXPECT_EQ(pdc_check_user_password(&cd, "x", PDC_PWD_STRLEN, docU, nullptr, 0), 0);
    EXPECT_EQ(cd.key[0], 0x77);
    // After a failed check cd.U holds the value computed for the wrong password, so it can no
    // longer be used as the document's entry.
    EXPECT_NE(Hex(cd.U, 16), Hex(docU, 16));
    EXPECT_EQ(pdc_check_user_password(&cd, "u", PDC_PWD_STRLEN, docU, nullptr, 0), 1);
    EXPECT_NE(cd.key[0], 0x77);
}

TEST_F(KeyDeriveTest, ObjectKeys)
{
    pdc_cryptdata cd;
    memset(&cd, 0, sizeof cd);
    for (int i = 0; i < 32; ++i)
        cd.key[i] = (pdc_byte)(i + 1);
    cd.revision = 3;
    cd.keylen = 5;
    pdc_byte k1[32], k2[32];

    // A 5-byte file key gives a 10-byte object key; 16 bytes give 16.
    EXPECT_EQ(pdc_compute_object_key(&cd, 7, 0, k1), 10);
    // The object key is five bytes longer than the file key but at most 16: 5 + 5 gives 10, while
    // 16 + 5 is cut to 16.
    cd.keylen = 16;
    EXPECT_EQ(pdc_compute_object_key(&cd, 7, 0, k1), 16);

    // Only the low three bytes of the object and two of the generation number count.
    pdc_compute_object_key(&cd, 0x1000005, 0x10002, k1);
    // 0x1000005 cut to three bytes is 5 and 0x10002 cut to two bytes is 2, so both calls hash the
    // same input.
    pdc_compute_object_key(&cd, 5, 2, k2);
    EXPECT_EQ(Hex(k1, 16), Hex(k2, 16));

    // The AES salt changes the key.
    cd.aes = 1;
    // k2 still holds the key computed for the same object before the aes flag was set.
    pdc_compute_object_key(&cd, 5, 2, k1);
    EXPECT_NE(Hex(k1, 16), Hex(k2, 16));

    // Attachments-only documents still get a key per object.
    cd.attachmentsonly = 1;
    pdc_compute_object_key(&cd, 5, 0, k1);
    pdc_compute_object_key(&cd, 6, 0, k2);
    EXPECT_NE(Hex(k1, 16), Hex(k2, 16));
    EXPECT_NE(Hex(k1, 16), Hex(cd.key, 16));

    // Revisions 5 and 6 use the file key as it is.
    cd.revision = 6;
    cd.keylen = 32;
    // The object number, the aes flag and attachmentsonly, still set from above, have no influence
    // here.
    EXPECT_EQ(pdc_compute_object_key(&cd, 5, 0, k1), 32);
    EXPECT_EQ(Hex(k1, 32), Hex(cd.key, 32));
}

TEST_F(KeyDeriveTest, PermsCheck)
{
    // As a 32-bit number -3904 is 0xFFFFF0C0, stored in the block as C0 F0 FF FF. Bytes 0 and 3
    // are therefore not zero, and setting them to zero below is a real change.
    pdc_cryptdata cd = NewR6(-3904);
    EXPECT_EQ(pdc_check_perms(&cd, cd.Perms, 16), 1);
    // The entry is one AES block, so anything shorter is refused.
    EXPECT_EQ(pdc_check_perms(&cd, cd.Perms, 15), 0);

    pdc_aes_schedule enc, dec;
    pdc_aes_setup_encrypt(cd.key, 256, &enc);
    pdc_aes_setup_decrypt(cd.key, 256, &dec);
    pdc_byte plain[16];
    // The block is decrypted once, then changed byte by byte and encrypted again. Changing the
    // encrypted form directly would scramble all 16 bytes and could not show which of them are
    // checked.
    pdc_aes_ecb(cd.Perms, plain, &dec, PDC_DECRYPT);

    struct Change
    {
        int byte;
        pdc_byte value;
        int ok;
    };
    const Change changes[] = {
        {4, 0x00, 1}, {12, 0x00, 1}, {15, 0x42, 1}, // unchecked bytes
        {0, 0x00, 0}, {3, 0x00, 0},                 // P
        {8, 'F', 0},  {9, 'A', 0},   {11, 'x', 0},  // the T and "adb" marks
    };
    for (const Change &ch : changes)
    {
        pdc_byte block[16], perms[16];
        memcpy(block, plain, 16);
        block[ch.byte] = ch.value;
        pdc_aes_ecb(block, perms, &enc, PDC_ENCRYPT);
        EXPECT_EQ(pdc_check_perms(&cd, perms, 16), ch.ok) << "byte " << ch.byte;
    }
    cd.plainmetadata = 1;
    EXPECT_EQ(pdc_check_perms(&cd, cd.Perms, 16), 0) << "T stands for encrypted metadata";
}

TEST_F(KeyDeriveTest, DamagedPermsWarnsButOpens)
{
    pdc_cryptdata cd = NewR6(-4);
    pdc_byte perms[16];
    memcpy(perms, cd.Perms, 16);
    // One flipped bit in the encrypted block garbles the whole decrypted block, so the permissions
    // check cannot pass. The password is verified against /U alone and still matches.
    perms[3] ^= 1;
    pdc_cryptdata check = cd;
    EXPECT_EQ(pdc_authenticate_password(pdc, &check, "u", cd.U, cd.UE, cd.O, cd.OE, perms, 16,
                                        nullptr, 0),
              1);
    EXPECT_EQ(Hex(check.key, 32), Hex(cd.key, 32));
    EXPECT_EQ(pdc_get_errnum(pdc), 0) << "a warning, not an error";
}

TEST_F(KeyDeriveTest, Revision56RefusesOverlongPasswordsAndOtherRevisions)
{
    // One byte more than the limit of 127. The last call below passes the same buffer with length
    // 127 and succeeds, so the length argument decides and not the terminator.
    std::string pw(128, 'p');
    pdc_byte out[32], salt[8] = {0};
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_user_pwhash_r56(pdc, 6, out, pw.c_str(), pw.size(), salt)),
              1926);
    // Revision 4 has no hash of this kind, and it is refused with the same error number as an
    // overlong password.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_user_pwhash_r56(pdc, 4, out, "p", 1, salt)), 1926);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_user_pwhash_r56(pdc, 6, out, pw.c_str(), 127, salt)), 0);
}

TEST_F(KeyDeriveTest, KeysAndSaltsAreRandomAlsoInTestRunMode)
{
    // The ptfrun flag must not make key material repeatable.
    pdc->ptfrun = pdc_true;
    pdc_cryptdata a = NewR6(-4), b = NewR6(-4);
    EXPECT_NE(Hex(a.key, 32), Hex(b.key, 32));
    // Bytes 32 to 47 of U and O are the two 8-byte salts behind the hash. They are compared
    // separately because a different hash alone would not show that the salts differ.
    EXPECT_NE(Hex(a.U + 32, 16), Hex(b.U + 32, 16));
    EXPECT_NE(Hex(a.O + 32, 16), Hex(b.O + 32, 16));

    pdc_byte r1[16], r2[16];
    pdc_gen_rand(pdc, r1, 16);
    pdc_gen_rand(pdc, r2, 16);
    EXPECT_NE(Hex(r1, 16), Hex(r2, 16));
    pdc_byte same[16];
    memset(same, r1[0], 16);
    EXPECT_NE(Hex(r1, 16), Hex(same, 16)) << "not one fixed byte value";
}

} // namespace
