/*
 * Converts passwords from several encodings, to PDFDocEncoding for the older revisions and to
 * prepared UTF-8 for revision 6, and compares the resulting bytes or the exact error text with
 * tables. The table tests go through PasswordTest::Convert, which turns an error into a string, so
 * that a single comparison covers success and failure. Other tests authenticate against files
 * encrypted by qpdf, search freed memory for remains of a password, and make one allocation after
 * another fail. Converted strings live in the core's temporary memory, which is why the tests
 * don't free them.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>

#include "../core/core_test_util.h"
#include "crypto_test_util.h"
#include "output/pdc_security.h"
#include "support/pdf_check.h"

using vtest::CoreEnv;
using vtest::Hex;

namespace
{

// Values for the enc argument of both converters. With kNone the bytes are read as winansi unless
// they start with a byte-order mark, and kUnicode takes them as UTF-8 without a mark.
const int kWinansi = 0, kMacroman = 2, kEbcdic = 3, kEbcdic37 = 4, kEbcdicWinansi = 5, kPdfdoc = 6,
          kUnicode = -3, kNone = -9;

// A macro and not a constant, so that it joins with the string literal that follows it.
#define BOM "\xEF\xBB\xBF"

struct PasswordTest : vtest::CoreTest
{
    // The converted password, or "#<error number>: <message>".
    std::string Convert(bool uc, const char *pw, int enc, bool strict)
    {
        // Assigned inside the macro and read after it, so the pointer is volatile to have a
        // defined value when an error ends the call early.
        char *volatile out = nullptr;
        int err = VTEST_ERRNUM(pdc, out = uc ? pdc_convert_password_uc(pdc, pw, enc, strict)
                                             : pdc_convert_password_pdfdoc(pdc, pw, enc, strict));
        // After an error there is no result to return. The leading '#' also lets a test recognise
        // a failure without knowing its number.
        if (err != 0)
            return "#" + std::to_string(err) + ": " + pdc_get_errmsg(pdc);
        return out;
    }
};

struct Case
{
    const char *what;
    const char *pw;
    int enc;
    // For PDFDocEncoding, false replaces bad characters by spaces. For the prepared form it mainly
    // switches off the bidi check.
    bool strict;
    const char *expected; // converted bytes, or "#num: message"
};

// Expected codes follow the character, not the byte: the euro is 0x80 in winansi, 0xDB in macroman
// and 0xA0 in PDFDocEncoding. The byte index in the UTF-8 error counts the mark, so three bytes of
// BOM and "ab" put the bad byte at 5. In lenient mode each byte of an ill-formed sequence becomes
// a space, which gives three for ED A0 BD.
const Case kPdfdocCases[] = {
    {"plain ASCII", "secret", kWinansi, true, "secret"},
    {"empty", "", kWinansi, true, ""},
    {"winansi e acute", "\xE9t\xE9", kWinansi, true, "\xE9t\xE9"},
    {"no encoding means winansi", "\xE9", kNone, true, "\xE9"},
    {"tab is outside winansi", "a\tb", kWinansi, true,
     "#1310: Invalid password (contains character with code x09 outside winansi encoding)"},
    {"lenient tab becomes a space", "a\tb", kWinansi, false, "a b"},
    {"macroman e acute", "\x8E", kMacroman, true, "\xE9"},
    {"winansi euro and bullet", "\x80\x95", kWinansi, true, "\xA0\x80"},
    {"Apple macroman euro", "\xDB", kMacroman, true, "\xA0"},
    {"unassigned winansi byte", "\x81", kWinansi, true,
     "#1310: Invalid password (contains character with code x81 outside winansi encoding)"},
    {"unassigned winansi byte, lenient", "a\x81", kWinansi, false, "a "},
    {"UTF-8 breve and fi ligature", BOM "\xCB\x98\xEF\xAC\x81", kNone, true, "\x18\x93"},
    {"ebcdic letters", "\xC1\xC2\x81", kEbcdic, true, "ABa"},
    {"ebcdic byte below 64", "\xC1\x3F", kEbcdic, true,
     "#1310: Invalid password (contains character with code x3F outside ebcdic encoding)"},
    {"ebcdic_37 lenient", "\x3F\xC1", kEbcdic37, false, " A"},
    {"ebcdic_winansi letters", "\xC1\x51", kEbcdicWinansi, true, "A\xE9"},
    {"pdfdoc kept as it is", "\x18\xE9z", kPdfdoc, true, "\x18\xE9z"},
    {"pdfdoc below 24", "\x17", kPdfdoc, true,
     "#1310: Invalid password (contains character with code x17 outside pdfdoc encoding)"},
    {"byte-order mark wins over winansi", BOM "\xC3\xA9", kWinansi, true, "\xE9"},
    {"unicode without mark", "\xC3\xA9t\xC3\xA9", kUnicode, true, "\xE9t\xE9"},
    {"UTF-8 character without a PDFDocEncoding code", BOM "a\xE4\xB8\xAD", kNone, true,
     "#1554: Password: Unicode U+4E2D not defined in encoding 'pdfdoc'"},
    {"lenient: space for it", BOM "a\xE4\xB8\xAD", kNone, false, "a "},
    {"UTF-8 control checked as pdfdoc", BOM "\x09", kNone, true,
     "#1310: Invalid password (contains character with code x09 outside pdfdoc encoding)"},
    {"ill-formed UTF-8", BOM "ab\xC3", kNone, true,
     "#1507: Password: Invalid UTF-8 sequence \\xC3 at byte index 5"},
    {"ill-formed UTF-8, lenient",
     "a\xED\xA0\xBD"
     "b",
     kUnicode, false, "a   b"},
    {"unknown encoding", "x", 7, true,
     "#1920: Unexpected switch value 7 in function pdc_convert_password_pdfdoc"},
};

TEST_F(PasswordTest, PdfdocConversion)
{
    for (const Case &c : kPdfdocCases)
        EXPECT_EQ(Convert(false, c.pw, c.enc, c.strict), c.expected) << c.what;
}

// Longer than the 127 bytes that a prepared password may have.
const std::string k200(200, 'x');

// Prohibited and unassigned characters are errors in both modes; only the bidi rule depends on
// strict. Some literals are split because a hex escape takes in all hex digits that follow: "\xAD"
// directly before a "c" would be read as one number.
const Case kSaslCases[] = {
    {"ASCII unchanged", "Secret1", kWinansi, true, "Secret1"},
    {"winansi to UTF-8", "p\xE4ss", kWinansi, true, "p\xC3\xA4ss"},
    {"no-break space maps to space, soft hyphen to nothing",
     BOM "a\xC2\xA0"
         "b\xC2\xAD"
         "c",
     kNone, true, "a bc"},
    {"the same without the bidi check",
     "a\xC2\xA0"
     "b\xC2\xAD"
     "c",
     kUnicode, false, "a bc"},
    {"control character", "a\x07", kWinansi, true,
     "#1314: Invalid password (contains characters prohibited by SASLprep profile)"},
    {"control character, lenient", "a\x07", kWinansi, false,
     "#1314: Invalid password (contains characters prohibited by SASLprep profile)"},
    {"code point unassigned in Unicode 3.2", BOM "\xC8\xA1", kNone, true,
     "#1316: Invalid password (contains unassigned characters prohibited bySASLprep profile)"},
    {"unassigned, lenient", BOM "\xC8\xA1", kNone, false,
     "#1316: Invalid password (contains unassigned characters prohibited bySASLprep profile)"},
    {"Hebrew and Latin mixed",
     BOM "\xD7\x90"
         "a",
     kNone, true,
     "#1318: Invalid password (contains mix of bidi characters prohibited bySASLprep profile)"},
    {"mixed is fine without the bidi check",
     BOM "\xD7\x90"
         "a",
     kNone, false,
     "\xD7\x90"
     "a"},
    {"a letter whose decomposition ends in a mark, no bidi check", BOM "\xEF\xAC\x9D", kNone, false,
     "\xD7\x99\xD6\xB4"},
    {"prohibited is still prohibited without the bidi check", BOM "\xD7\x90\xEE\x80\x80", kNone,
     false, "#1314: Invalid password (contains characters prohibited by SASLprep profile)"},
};

TEST_F(PasswordTest, SaslprepConversion)
{
    for (const Case &c : kSaslCases)
        EXPECT_EQ(Convert(true, c.pw, c.enc, c.strict), c.expected) << c.what;
}

TEST_F(PasswordTest, PreparedPasswordsAreCutAt127Bytes)
{
    for (bool strict : {true, false})
    {
        EXPECT_EQ(Convert(true, k200.c_str(), kWinansi, strict), std::string(127, 'x'));
        std::string e64;
        // 64 characters of two bytes each make 128 bytes, one too many.
        for (int i = 0; i < 64; ++i)
            e64 += "\xC3\xA9";
        std::string got = Convert(true, e64.c_str(), kUnicode, strict);
        ASSERT_EQ(got.size(), 127u);
        EXPECT_EQ(got.substr(0, 126), e64.substr(0, 126));
        // The limit counts bytes, not characters. 63 whole characters fill 126 bytes, and byte 127
        // is the first half of the next one, so the result may end in incomplete UTF-8.
        EXPECT_EQ((unsigned char)got[126], 0xC3) << "the last character is cut in half";
    }
}

// Where the bidi rule holds, the preparation without it gives the profile's own result.
TEST_F(PasswordTest, NoBidiPreparationAgreesWithTheProfile)
{
    const char *samples[] = {
        "\xEF\xAC\x81"
        "x",                        // fi ligature
        "\xE2\x85\xA8",             // Roman numeral nine
        "e\xCC\x81",                // e and combining acute compose
        "\xEF\xBC\xA1\xEF\xBC\xA2", // fullwidth A B
        "x\xE2\x80\x8By",           // zero-width space maps to nothing
        "\xE2\x80\x83"
        "a",                    // em space maps to space
        "\xD7\x90\xD7\x91",     // Hebrew only
        "\xEF\xB7\xBA",         // Arabic ligature of a phrase
        "\xE1\xBA\xA1\xCC\x82", // a with dot below and circumflex
        "Stra\xC3\x9F"
        "e", // sharp s stays
    };
    for (const char *s : samples)
    {
        std::string strict = Convert(true, s, kUnicode, true);
        // The strict result has to be a success first. Otherwise two equal error messages would
        // count as agreement.
        EXPECT_EQ(strict.find('#'), std::string::npos) << s << ": " << strict;
        EXPECT_EQ(Convert(true, s, kUnicode, false), strict) << s;
    }
}

TEST_F(PasswordTest, UnknownEncodingAndNullPassword)
{
    EXPECT_EQ(Convert(true, "x", 8, true),
              "#1920: Unexpected switch value 8 in function pdc_convert_password_uc");
    // A null password is converted like an empty one and raises no error.
    EXPECT_EQ(Convert(true, nullptr, kWinansi, true), "");
    EXPECT_EQ(Convert(false, nullptr, kWinansi, true), "");
    // An unassigned winansi byte cannot be prepared in strict mode and is dropped otherwise.
    EXPECT_EQ(Convert(true, "a\x81", kWinansi, true),
              "#1556: Password: Code x81 has no Unicode value in encoding 'winansi'");
    EXPECT_EQ(Convert(true, "a\x81", kWinansi, false), "a");
}

// A counting allocator that also looks into every block it frees for the password.
struct SpyEnv : CoreEnv
{
    // The size of each live block, needed because Free receives only the pointer.
    std::map<void *, size_t> sizes;
    std::string secret;
    // Counts blocks that contain the secret, not how often it occurs in them.
    int leaked = 0;

    static void *Alloc(void *opaque, size_t size, const char *caller)
    {
        SpyEnv *env = static_cast<SpyEnv *>(opaque);
        void *mem = CoreEnv::Alloc(opaque, size, caller);
        if (mem != nullptr)
            env->sizes[mem] = size;
        return mem;
    }
    static void *Realloc(void *opaque, void *mem, size_t size, const char *caller)
    {
        SpyEnv *env = static_cast<SpyEnv *>(opaque);
        void *p = CoreEnv::Realloc(opaque, mem, size, caller);
        // When realloc fails the old block stays valid, so its entry is kept. On success the old
        // entry is erased before the new one is written, because both addresses can be the same.
        if (p != nullptr)
        {
            env->sizes.erase(mem);
            env->sizes[p] = size;
        }
        return p;
    }
    static void Free(void *opaque, void *mem)
    {
        SpyEnv *env = static_cast<SpyEnv *>(opaque);
        auto it = env->sizes.find(mem);
        if (it != env->sizes.end())
        {
            // The search must come before the block is handed back, while its memory may still be
            // read. The explicit length makes it cover the whole block, zero bytes included.
            std::string block((const char *)mem, it->second);
            if (!env->secret.empty() && block.find(env->secret) != std::string::npos)
                ++env->leaked;
            env->sizes.erase(it);
        }
        CoreEnv::Free(opaque, mem);
    }
};

TEST(PasswordWipe, BuffersAreWipedWhenFreed)
{
    SpyEnv env;
    // Only the beginning of the password used below, so that a block wiped in part is noticed too.
    env.secret = "Tr0ub4dor";
    pdc_core *pdc = pdc_new_core(CoreEnv::Handler, SpyEnv::Alloc, SpyEnv::Realloc, SpyEnv::Free,
                                 &env, "Vellox", "9", "9.0.5");
    ASSERT_NE(pdc, nullptr);
    char pw[] = "Tr0ub4dor&3";
    // An ASCII password comes out unchanged from all three conversions, so every copy made on the
    // way contains the text being searched for.
    EXPECT_STREQ(pdc_convert_password_pdfdoc(pdc, pw, kWinansi, pdc_true), pw);
    EXPECT_STREQ(pdc_convert_password_uc(pdc, pw, kWinansi, pdc_true), pw);
    EXPECT_STREQ(pdc_convert_password_uc(pdc, pw, kWinansi, pdc_false), pw);

    pdc_cryptdata *cd = (pdc_cryptdata *)pdc_calloc(pdc, sizeof *cd, "test");
    // Puts the searched text into the key field, so the record counts as leaked unless
    // pdc_free_cryptdata wipes it before freeing.
    memcpy(cd->key, pw, strlen(pw));
    pdc_free_cryptdata(pdc, cd);

    // The converted strings are released here. Without this step they would not have passed
    // through Free when the count is checked.
    pdc_tmlist_cleanup(pdc);
    EXPECT_EQ(env.leaked, 0) << "freed blocks still held the password";
    pdc_delete_core(pdc);
}

// Passwords with characters outside ASCII reach the same keys as qpdf's.
TEST_F(PasswordTest, ConvertedPasswordsOpenQpdfFiles)
{
    std::string in = vtest::TempPath("pw-plain.pdf");
    {
        std::string pdf = "%PDF-1.4\n";
        // The smallest file that serves the purpose: a catalog and an empty page tree. With two
        // objects in the source, the Encrypt dictionary is looked up as object 3 in qpdf's output.
        std::string objs[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [] /Count 0 >>"};
        size_t off[2];
        for (int i = 0; i < 2; ++i)
        {
            // Taken before the object is appended, so that the table points at its first byte.
            off[i] = pdf.size();
            pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
        }
        size_t xref = pdf.size();
        char line[64];
        pdf += "xref\n0 3\n0000000000 65535 f \n";
        for (size_t o : off)
        {
            snprintf(line, sizeof line, "%010zu 00000 n \n", o);
            pdf += line;
        }
        pdf +=
            "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        FILE *f = fopen(in.c_str(), "wb");
        fwrite(pdf.data(), 1, pdf.size(), f);
        fclose(f);
    }
    struct QCase
    {
        const char *args;
        int revision, keylen;
    };
    const QCase cases[] = {{"128 --use-aes=y", 4, 16}, {"256", 6, 32}};
    // The same word in two encodings: C3 A4 and C3 B6 here are E4 and F6 in winansi. Both must
    // lead to the same key.
    const char *utf8_user = "p\xC3\xA4ssw\xC3\xB6rd"; // what qpdf is given
    const char *winansi_user = "p\xE4ssw\xF6rd";      // what our client types
    for (const QCase &q : cases)
    {
        SCOPED_TRACE(q.args);
        std::string out = vtest::TempPath("pw-" + std::to_string(q.revision) + ".pdf");
        std::string msg;
        ASSERT_EQ(vtest::RunCommand(std::string("qpdf --allow-weak-crypto --encrypt '") +
                                        utf8_user + "' owner " + q.args + " -- " + vtest::ShellQuote(in) + " " + vtest::ShellQuote(out),
                                    &msg),
                  0)
            << msg;
        std::string dict, key;
        vtest::RunCommand("qpdf --password=owner --show-object=3 " + vtest::ShellQuote(out), &dict);
        vtest::RunCommand("qpdf --password=owner --show-encryption-key --show-encryption " + vtest::ShellQuote(out),
                          &key);
        std::string id;
        vtest::RunCommand("qpdf --password=owner --show-object=trailer " + vtest::ShellQuote(out), &id);
        auto field = [&dict](const char *k) { return vtest::PdfStringAfter(dict, k); };
        vtest::Bytes U = field("/U "), O = field("/O "), UE = field("/UE "), OE = field("/OE "),
                     perms = field("/Perms "), fid = vtest::PdfStringAfter(id, "/ID");
        // Stops here if object 3 was not the Encrypt dictionary, before the pointers are used.
        ASSERT_FALSE(U.empty()) << dict;

        pdc_cryptdata cd;
        memset(&cd, 0, sizeof cd);
        cd.revision = q.revision;
        cd.keylen = q.keylen;
        cd.aes = 1;
        // The 3 skips "/P " itself, so that strtol starts at the sign or the first digit.
        cd.P = (pdc_sint32)strtol(dict.c_str() + dict.find("/P ") + 3, nullptr, 10);
        // Revision 5 and above hash UTF-8, older revisions PDFDocEncoding, so the revision has to
        // select the converter. Authentication takes the password as it is and converts nothing.
        const char *prepared =
            q.revision >= 5 ? pdc_convert_password_uc(pdc, winansi_user, kWinansi, pdc_true)
                            : pdc_convert_password_pdfdoc(pdc, winansi_user, kWinansi, pdc_true);
        ASSERT_EQ(pdc_authenticate_password(pdc, &cd, prepared, U.data(), UE.data(), O.data(),
                                            OE.data(), perms.data(), perms.size(), fid.data(),
                                            fid.size()),
                  1);
        // The user password was given, so owner access must not be granted.
        EXPECT_EQ(cd.masteraccess, 0);
        EXPECT_NE(key.find(Hex(cd.key, (size_t)q.keylen)), std::string::npos) << key;
    }
}

} // namespace

namespace
{

// Every allocation that fails ends the call with 1000 and leaves nothing behind.
TEST(PasswordFaults, OutOfMemoryAtEveryAllocation)
{
    struct Step
    {
        const char *what;
        std::function<void(pdc_core *)> run;
    };
    // The passwords contain characters outside ASCII, so the conversions have real work to do
    // while allocations fail.
    const Step steps[] = {
        {"pdfdoc",
         [](pdc_core *pdc) { pdc_convert_password_pdfdoc(pdc, BOM "p\xC3\xA4ss", kNone, 1); }},
        {"saslprep",
         [](pdc_core *pdc) { pdc_convert_password_uc(pdc, "p\xE4ss\xA0x", kWinansi, 1); }},
        {"saslprep without bidi check",
         [](pdc_core *pdc) { pdc_convert_password_uc(pdc, "p\xE4ss\xA0x", kWinansi, 0); }},
        {"decryption setup",
         [](pdc_core *pdc)
         {
             pdc_cryptdata cd;
             memset(&cd, 0, sizeof cd);
             cd.revision = 6;
             cd.P = -4;
             // The keys are made from the UTF-8 form, while the setup below gets the winansi form.
             // It can only succeed by converting the password, which brings those allocations into
             // the test.
             pdc_compute_keys_r56(pdc, &cd, "owner", "p\xC3\xA4ss");
             pdc_cryptdata *got =
                 pdc_init_decrypt(pdc, "p\xE4ss", 6, 32, cd.U, cd.UE, cd.O, cd.OE, cd.Perms, 16,
                                  cd.P, nullptr, 0, pdc_false, pdc_false, pdc_true);
             ASSERT_NE(got, nullptr);
             pdc_free_cryptdata(pdc, got);
         }},
    };
    for (const Step &step : steps)
    {
        // There is no upper limit for n. The loop ends with the first n that the step does not
        // reach, because then nothing fails and the error number is 0.
        for (long n = 0;; ++n)
        {
            SCOPED_TRACE(std::string(step.what) + ", failing allocation " + std::to_string(n));
            // Each round starts with a new environment and core, so a failed call cannot influence
            // the next one.
            CoreEnv env;
            pdc_core *pdc = env.NewCore();
            // Counted from the calls already made, so that creating the core always succeeds and n
            // = 0 fails the first allocation of the step itself.
            env.fail_at = env.calls + n;
            int err = VTEST_ERRNUM(pdc, step.run(pdc));
            // The core is deleted before live blocks are counted, since temporary memory belongs
            // to it until then.
            pdc_delete_core(pdc);
            EXPECT_EQ(env.live, 0);
            if (err == 0)
                break;
            // An assertion, because an error other than 1000 could come back for every n and the
            // loop would never end.
            ASSERT_EQ(err, 1000);
        }
    }
}

} // namespace
