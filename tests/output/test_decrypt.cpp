// Source documents that qpdf encrypted with every revision: the decryption setup finds the
// owner and the user password (also typed in another encoding, also empty), and the
// strings and streams read from the file decrypt to what was put in.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto_test_util.h"
#include "output/pdc_encrypt.h"
#include "security_test_util.h"
#include "writer_test_util.h"

namespace
{

using vtest::Bytes;
using vtest::PdfStringAfter;
using vtest::QpdfWith;
using vtest::ShellQuote;
using vtest::ShellResult;

std::string Hex(const std::string &s)
{
    return vtest::Hex((const unsigned char *)s.data(), s.size());
}

const std::string kTitle = vtest::DataBytes(40);

// The writer's test document, unencrypted and uncompressed, for qpdf to encrypt.
void WritePlain(const std::string &path)
{
    vtest::WriterEnv w;
    vtest::EncDoc d;
    d.user = d.master = nullptr;
    d.compress = 0;
    vtest::WriteEncDoc(w, d, path);
    EXPECT_QPDF_OK(path);
}

// The /Encrypt values and the encrypted objects of a file qpdf wrote, read from its bytes
// the way a parser would.
struct Source
{
    int revision = 0, keylen = 0, aes = 0, plainmetadata = 0;
    pdc_sint32 P = 0;
    Bytes O, U, OE, UE, Perms, id;
    int title_obj = 0, content_obj = 0, data_obj = 0;
    Bytes title, content, data; // raw encrypted bytes
};

long Number(const std::string &dict, const std::string &key, long dflt)
{
    size_t p = dict.find(key + " ");
    return p == std::string::npos ? dflt : strtol(dict.c_str() + p + key.size() + 1, nullptr, 10);
}

// A buffer of at least `n` bytes (the setup reads /U and /O as 48 bytes, /UE and /OE as 32).
Bytes Padded(Bytes b, size_t n)
{
    if (b.size() < n)
        b.resize(n, 0);
    return b;
}

// The number of the object whose text contains `marker`, and its text.
int FindObject(const std::string &file, const std::string &marker, std::string *text)
{
    size_t m = file.find(marker);
    if (m == std::string::npos)
        return 0;
    size_t start = file.rfind(" 0 obj", m);
    size_t numstart = file.rfind('\n', start) + 1;
    *text = file.substr(start, file.find("endobj", m) - start);
    return atoi(file.c_str() + numstart);
}

Bytes StreamBytes(const std::string &file, const std::string &tag, int *obj)
{
    std::string text;
    *obj = FindObject(file, "/VelloxTag /" + tag, &text);
    size_t m = file.find("/VelloxTag /" + tag);
    size_t dictstart = file.rfind("<<", m);
    long len = Number(file.substr(dictstart, m - dictstart + 64), "/Length", -1);
    size_t s = file.find("stream", m) + 6;
    if (file[s] == '\r')
        ++s;
    ++s;
    return Bytes(file.begin() + (long)s, file.begin() + (long)s + len);
}

Source QpdfEncrypted(const std::string &name, const std::string &user, const std::string &owner,
                     const std::string &args)
{
    std::string in = vtest::TempPath(name + "-plain.pdf");
    std::string out = vtest::TempPath(name + "-enc.pdf");
    WritePlain(in);
    ShellResult r = vtest::Shell("qpdf --allow-weak-crypto --object-streams=disable "
                                 "--compress-streams=n --decode-level=none --encrypt " +
                                 ShellQuote(user) + " " + ShellQuote(owner) + " " + args + " -- " +
                                 ShellQuote(in) + " " + ShellQuote(out));
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(QpdfWith(owner, "--check", out).rc == 0);

    std::string file = vtest::ReadFile(out);
    Source s;
    std::string trailer = file.substr(file.rfind("trailer"));
    s.id = PdfStringAfter(trailer, "/ID");
    std::string head = "\n" + std::to_string(Number(trailer, "/Encrypt", 0)) + " 0 obj";
    size_t at = file.find(head);
    EXPECT_NE(at, std::string::npos);
    std::string dict = file.substr(at, file.find("endobj", at) - at);
    s.revision = (int)Number(dict, "/R", 0);
    s.P = (pdc_sint32)Number(dict, "/P", 0);
    s.plainmetadata = dict.find("/EncryptMetadata false") != std::string::npos;
    s.aes = dict.find("/AESV") != std::string::npos;
    // The key length follows the filter; the crypt filter's own /Length comes before it.
    std::string top = dict.substr(dict.find("/Filter /Standard"));
    s.keylen = s.revision >= 5 ? 32 : (int)Number(top, "/Length", 40) / 8;
    s.O = Padded(PdfStringAfter(dict, "/O "), 48);
    s.U = Padded(PdfStringAfter(dict, "/U "), 48);
    s.OE = Padded(PdfStringAfter(dict, "/OE "), 32);
    s.UE = Padded(PdfStringAfter(dict, "/UE "), 32);
    s.Perms = PdfStringAfter(dict, "/Perms ");

    std::string info;
    s.title_obj = FindObject(file, "/Title <", &info);
    s.title = PdfStringAfter(info, "/Title ");
    s.content = StreamBytes(file, "content", &s.content_obj);
    s.data = StreamBytes(file, "data", &s.data_obj);
    return s;
}

struct DecryptTest : vtest::CoreTest
{
    pdc_cryptdata *Open(const Source &s, const char *pw)
    {
        return pdc_init_decrypt(pdc, pw, s.revision, s.keylen, s.U.data(), s.UE.data(), s.O.data(),
                                s.OE.data(), s.Perms.data(), s.Perms.size(), s.P, s.id.data(),
                                s.id.size(), s.plainmetadata, 0, s.aes);
    }

    std::string DecryptString(pdc_cryptdata *cd, int obj, const Bytes &enc)
    {
        pdc_cryptctx *ctx = pdc_cryptctx_new(pdc);
        size_t skip = pdc_decrypt_begin(ctx, cd, obj, 0, enc.data(), enc.size());
        Bytes out(enc.size());
        size_t n = pdc_decrypt_data(ctx, enc.size() - skip, enc.data() + skip, out.data(), 1);
        pdc_cryptctx_delete(ctx);
        return std::string((const char *)out.data(), n);
    }

    // A stream as a parser reads it: the first 16 bytes at begin, then pieces of 64 bytes,
    // decrypted in place.
    std::string DecryptStream(pdc_cryptdata *cd, int obj, Bytes enc)
    {
        pdc_cryptctx *ctx = pdc_cryptctx_new(pdc);
        size_t pos =
            pdc_decrypt_begin(ctx, cd, obj, 0, enc.data(), enc.size() < 16 ? enc.size() : 16);
        std::string plain;
        while (pos < enc.size())
        {
            size_t len = enc.size() - pos > 64 ? 64 : enc.size() - pos;
            size_t n = pdc_decrypt_data(ctx, len, enc.data() + pos, enc.data() + pos,
                                        pos + len == enc.size());
            plain.append((const char *)enc.data() + pos, n);
            pos += len;
        }
        pdc_cryptctx_delete(ctx);
        return plain;
    }

    void ExpectDecrypts(pdc_cryptdata *cd, const Source &s)
    {
        std::string title, content, data;
        ASSERT_EQ(VTEST_ERRNUM(pdc, title = DecryptString(cd, s.title_obj, s.title);
                               content = DecryptStream(cd, s.content_obj, s.content);
                               data = DecryptStream(cd, s.data_obj, s.data)),
                  0)
            << pdc_get_errmsg(pdc);
        EXPECT_EQ(Hex(title), Hex(kTitle));
        EXPECT_EQ(content, vtest::kContent);
        EXPECT_TRUE(data == vtest::DataBytes(vtest::kDataLen));
    }
};

struct Case
{
    const char *name;
    const char *args;
    int revision;
    const char *user, *owner;
};

const Case kCases[] = {
    {"r2", "40", 2, "user", "owner"},
    {"r3", "128 --use-aes=n", 3, "user", "owner"},
    {"r3-empty-user", "128 --use-aes=n", 3, "", "owner"},
    {"r4-rc4", "128 --use-aes=n --force-V4", 4, "user", "owner"},
    {"r4-aes", "128 --use-aes=y", 4, "user", "owner"},
    {"r4-aes-plainmeta", "128 --use-aes=y --cleartext-metadata", 4, "user", "owner"},
    {"r4-aes-empty-user", "128 --use-aes=y", 4, "", "owner"},
    {"r5", "256 --force-R5", 5, "user", "owner"},
    {"r6", "256", 6, "user", "owner"},
    {"r6-empty-user", "256", 6, "", "owner"},
    {"r6-empty-both", "256", 6, "", ""},
};

// qpdf lists a string of random bytes as hexadecimal or, when they are mostly printable, as a
// literal: the setups above read both, and a literal's escapes give back its bytes.
TEST(QpdfListing, StringsReadInEitherForm)
{
    const struct
    {
        const char *text, *key;
        Bytes bytes;
    } rows[] = {
        {"/ID [ <00ff10> <aa> ]", "/ID", {0x00, 0xFF, 0x10}},
        {"/U (a\\(b\\)\\\\c\\n\\r\\t\\b\\f\\101\\0x\\\n) /UE <01>", "/U ",
         {'a', '(', 'b', ')', '\\', 'c', '\n', '\r', '\t', '\b', '\f', 'A', 0, 'x'}},
        {"/O (x(y)z\r\n\xe9)", "/O ", {'x', '(', 'y', ')', 'z', '\n', 0xE9}},
        {"/ID [ (\\377\\3770) ]", "/ID", {0xFF, 0xFF, '0'}},
        {"/P -4", "/U ", {}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(PdfStringAfter(r.text, r.key), r.bytes) << r.text;
}

TEST_F(DecryptTest, QpdfFilesOpenWithEitherPasswordAndDecrypt)
{
    for (const Case &c : kCases)
    {
        SCOPED_TRACE(c.name);
        Source s = QpdfEncrypted(c.name, c.user, c.owner, c.args);
        ASSERT_EQ(s.revision, c.revision);
        ASSERT_GT(s.title.size(), 0u);

        bool empty_user = *c.user == 0, empty_owner = *c.owner == 0;
        if (!empty_owner)
        {
            pdc_cryptdata *cd = Open(s, c.owner);
            ASSERT_NE(cd, nullptr);
            EXPECT_EQ(pdc_crypt_owner_access(cd), 1);
            ExpectDecrypts(cd, s);
            pdc_free_cryptdata(pdc, cd);
        }
        // Null and "" both stand for no password, at every revision.
        for (const char *pw : {c.user, empty_user ? (const char *)nullptr : c.user})
        {
            pdc_cryptdata *cd = Open(s, pw);
            ASSERT_NE(cd, nullptr);
            EXPECT_EQ(pdc_crypt_owner_access(cd), empty_owner ? 1 : 0);
            ExpectDecrypts(cd, s);
            pdc_free_cryptdata(pdc, cd);
        }
        EXPECT_EQ(Open(s, "wrong"), nullptr);
        if (!empty_user)
        {
            EXPECT_EQ(Open(s, nullptr), nullptr);
        }

        EXPECT_EQ(pdc_test_empty_user_password(pdc, s.revision, s.keylen, s.U.data(), s.UE.data(),
                                               s.O.data(), s.P, s.id.data(), s.id.size(),
                                               s.plainmetadata),
                  empty_user ? 1 : 0);
        EXPECT_EQ(pdc_test_empty_owner_password(pdc, s.revision, s.keylen, s.U.data(), s.UE.data(),
                                                s.O.data(), s.OE.data(), s.P, s.id.data(),
                                                s.id.size(), s.plainmetadata),
                  empty_owner ? 1 : 0);
        EXPECT_EQ(env.handler_calls, 0);
    }
}

TEST_F(DecryptTest, PasswordsTypedInAnotherEncoding)
{
    // qpdf stores the e acute of revision 4 as PDFDocEncoding E9 and that of revision 6 as
    // UTF-8.
    Source r4 = QpdfEncrypted("enc-r4", "\xC3\xA9", "owner", "128 --use-aes=y");
    Source r6 = QpdfEncrypted("enc-r6", "\xC3\xA9", "owner", "256");
    struct Row
    {
        const Source *s;
        const char *pw;
        bool opens;
    } rows[] = {
        {&r4, "\xE9", true},                 // winansi, also the bytes as given
        {&r4, "\xC3\xA9", true},             // UTF-8, found as unicode
        {&r4, "\xEF\xBB\xBF\xC3\xA9", true}, // with a byte-order mark
        {&r4, "\x8E", true},                 // macroman
        {&r6, "\xE9", true},                 // winansi, prepared
        {&r6, "\xC3\xA9", true},             // unicode
        {&r6, "e", false},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(Hex(r.pw));
        pdc_cryptdata *cd = Open(*r.s, r.pw);
        EXPECT_EQ(cd != nullptr, r.opens);
        if (cd != nullptr)
        {
            EXPECT_EQ(pdc_crypt_owner_access(cd), 0);
            ExpectDecrypts(cd, *r.s);
        }
        pdc_free_cryptdata(pdc, cd);
    }
}

TEST_F(DecryptTest, PreparationErrorsEndTheSetupAndDamagedPermsStillOpen)
{
    Source s = QpdfEncrypted("r6-errors", "user", "owner", "256");
    // An unassigned code point ends the search instead of trying further encodings.
    EXPECT_EQ(VTEST_ERRNUM(pdc, Open(s, "\xCD\xB8")), 1316);
    // A prohibited character only rules out the encoding that produced it.
    pdc_cryptdata *cd = nullptr;
    EXPECT_EQ(VTEST_ERRNUM(pdc, cd = Open(s, "\x01")), 0);
    EXPECT_EQ(cd, nullptr);

    Source damaged = s;
    damaged.Perms[3] ^= 0x40;
    cd = Open(damaged, "user");
    ASSERT_NE(cd, nullptr) << "a /Perms that does not fit only warns";
    ExpectDecrypts(cd, s);
    pdc_free_cryptdata(pdc, cd);
}

} // namespace
