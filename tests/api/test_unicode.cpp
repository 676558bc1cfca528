// The Unicode conversion calls from a client: formats and orderings, the refused orderings
// of the UTF-32 forms, missing arguments, the ring of returned texts, error policies, the
// bypass for clients that handle Unicode themselves, and their trace.
#include "api_test_util.h"

#include <string.h>

#include <string>

#include "api/pdf_api.h"

namespace
{

using vtest::ApiTest;
using vtest::TracedApiTest;

// Calls the conversions and compares exact bytes, lengths, format codes and errors. U16 and U32
// build the expected texts in the machine's own byte order, which is what an empty ordering
// yields; results in a named order are spelt out with their mark. Returned texts belong to the
// library and sit in a ring of ten places, so most tests copy or compare them at once. Later tests
// set fields of the object directly to reach error policies, character references and the bypass.
std::string U16(std::initializer_list<uint16_t> units)
{
    return std::string(reinterpret_cast<const char *>(units.begin()), units.size() * 2);
}

// The length is given in bytes, four for each unit, so the zero bytes inside the units are kept.
std::string U32(std::initializer_list<uint32_t> units)
{
    return std::string(reinterpret_cast<const char *>(units.begin()), units.size() * 4);
}

TEST_F(ApiTest, ConversionsBetweenTheForms)
{
    int size = -1;
    const std::string ae16 = U16({'A', 0xE9});
    const std::string ae32 = U32({'A', 0xE9});

    // C3 A9 decodes to (0x03 << 6) | 0x29 = 0xE9, the second unit of ae16. The size is in bytes: 4
    // here, and 6 with the mark in the next call.
    const char *r = PDF_utf8_to_utf16(p, "A\xC3\xA9", "", &size);
    EXPECT_EQ(std::string(r, size), ae16);
    // The query reports the form of the latest result: 7 here, 5 after the marked UTF-8 below and
    // 10 after UTF-32.
    EXPECT_EQ(PDF_get_unicode_format(p), 7);
    r = PDF_utf8_to_utf16(p, "A\xC3\xA9", "utf16be", &size);
    EXPECT_EQ(std::string(r, size), std::string("\xFE\xFF\0A\0\xE9", 6)) << "with its mark";

    // UTF-8 results begin with their byte-order mark
    r = PDF_utf16_to_utf8(p, ae16.data(), 4, &size);
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // "A" is one.
    EXPECT_EQ(std::string(r, size), "\xEF\xBB\xBF" "A\xC3\xA9");
    EXPECT_EQ(PDF_get_unicode_format(p), 5);
    EXPECT_STREQ(PDF_utf16_to_utf8(p, ae16.data(), 4, nullptr), "\xEF\xBB\xBF" "A\xC3\xA9")
        << "the size pointer is optional here";

    // A null ordering works like an empty one.
    r = PDF_utf8_to_utf32(p, "A\xC3\xA9", nullptr, &size);
    EXPECT_EQ(std::string(r, size), ae32);
    EXPECT_EQ(PDF_get_unicode_format(p), 10);
    r = PDF_utf32_to_utf8(p, ae32.data(), 8, &size);
    EXPECT_EQ(std::string(r, size), "\xEF\xBB\xBF" "A\xC3\xA9");
    r = PDF_utf16_to_utf32(p, ae16.data(), 4, "", &size);
    EXPECT_EQ(std::string(r, size), ae32);
    r = PDF_utf32_to_utf16(p, ae32.data(), 8, "utf16le", &size);
    EXPECT_EQ(std::string(r, size), std::string("\xFF\xFE" "A\0\xE9\0", 6));
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST(UnicodeCalls, RefusedOrderingsAndMissingArguments)
{
    const std::string a16 = U16({'A'});
    struct
    {
        const char *what;
        // A std::function and not a plain pointer, since some rows capture a16 by reference; a16
        // therefore has to outlive the loop.
        std::function<void(PDF *)> call;
        // 0 marks a call that must succeed: "inflate" is accepted as an ordering for UTF-32, where
        // "little" and "none" raise 2038.
        int errnum;
        const char *msg;
    } rows[] = {
        {"utf8 to utf32, little", [](PDF *p) { int n; PDF_utf8_to_utf32(p, "A", "little", &n); },
         2038, "Parameter 'ordering' for UTF-32 not supported"},
        {"utf16 to utf32, none",
         [&](PDF *p) { int n; PDF_utf16_to_utf32(p, a16.data(), 2, "none", &n); }, 2038,
         "Parameter 'ordering' for UTF-32 not supported"},
        {"utf8 to utf32, inflate", [](PDF *p) { int n; PDF_utf8_to_utf32(p, "A", "inflate", &n); },
         0, ""},
        {"utf8 to utf16 without size", [](PDF *p) { PDF_utf8_to_utf16(p, "A", "", nullptr); }, 1100,
         "Parameter 'size' is empty"},
        {"utf8 to utf32 without size", [](PDF *p) { PDF_utf8_to_utf32(p, "A", "", nullptr); }, 1100,
         "Parameter 'size' is empty"},
        {"utf16 to utf32 without size",
         [&](PDF *p) { PDF_utf16_to_utf32(p, a16.data(), 2, "", nullptr); }, 1100,
         "Parameter 'size' is empty"},
        {"utf32 to utf16 without size",
         [](PDF *p) { PDF_utf32_to_utf16(p, "A\0\0\0", 4, "", nullptr); }, 1100,
         "Parameter 'size' is empty"},
        {"no text", [](PDF *p) { int n; PDF_utf8_to_utf16(p, nullptr, "", &n); }, 1100,
         "Parameter 'utf8string' is empty"},
        {"convert without outputlen",
         [](PDF *p) { PDF_convert_to_unicode(p, "winansi", "a", 1, nullptr, ""); }, 1100,
         "Parameter 'outputlen' is empty"},
        {"unknown input format, legacy policy",
         [](PDF *p) { int n; PDF_convert_to_unicode(p, "nosuchencoding", "a", 1, &n, ""); }, 1552,
         "Couldn't find encoding 'nosuchencoding'"},
    };
    for (const auto &r : rows)
    {
        vtest::ClientEnv env;
        // A raised error leaves its object refusing further calls, so each row gets a new one. The
        // count after deletion shows that the refused call left no memory behind.
        PDF *p = env.New();
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, r.call(p)), r.errnum) << r.what;
        if (r.msg != nullptr)
        {
            EXPECT_STREQ(PDF_get_errmsg(p), r.msg) << r.what;
        }
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << r.what;
    }
}

TEST_F(ApiTest, TenResultsStayValid)
{
    const char *results[11];
    char text[3] = "a0";
    int size;
    for (int i = 0; i < 11; ++i)
    {
        text[0] = static_cast<char>('a' + i / 10);
        text[1] = static_cast<char>('0' + i % 10);
        // The pointers are kept uncopied on purpose. The input is a temporary that ends with this
        // statement, so the results must not depend on it.
        results[i] = PDF_utf16_to_utf8(p, U16({(uint16_t)text[0], (uint16_t)text[1]}).c_str(), 4,
                                       &size);
    }
    // Starts at 1, because the eleventh result has overwritten the first: i = 3 gives "a3", i = 10
    // gives "b0". These plain ASCII results are expected without the byte-order mark that the
    // texts with U+00E9 carry.
    for (int i = 1; i < 11; ++i)
    {
        char expected[3] = {static_cast<char>('a' + i / 10), static_cast<char>('0' + i % 10), 0};
        EXPECT_STREQ(results[i], expected) << i;
    }
    // Compares addresses, not texts.
    EXPECT_EQ(results[10], results[0]) << "the eleventh takes the place of the first";
    EXPECT_STREQ(results[0], "b0");
}

TEST_F(ApiTest, GeneralConversionAndItsErrorPolicy)
{
    int outlen = -1;
    const char *r = PDF_convert_to_unicode(p, "winansi", "\x80", 1, &outlen, "");
    // Byte 80 is the euro sign in WinAnsi, U+20AC. With no output format given, the result is
    // UTF-16 in the machine's order.
    EXPECT_EQ(std::string(r, outlen), U16({0x20AC}));
    r = PDF_convert_to_unicode(p, "utf8", "\xC3\xA9", 2, &outlen, "outputformat=utf32");
    EXPECT_EQ(std::string(r, outlen), U32({0xE9}));

    p->errorpolicy = 0; // return
    EXPECT_EQ(PDF_convert_to_unicode(p, "nosuchencoding", "a", 1, &outlen, ""), nullptr);
    EXPECT_NE(PDF_get_errnum(p), 0) << "the reason stays readable";
    // C3 opens a two-byte sequence and needs a byte from 80 to BF next; 28 is outside that range,
    // so the text is invalid UTF-8.
    EXPECT_EQ(PDF_convert_to_unicode(p, "utf8", "\xC3\x28", 2, &outlen, ""), nullptr);

    p->errorpolicy = 2; // exception_forced beats the call's option
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_convert_to_unicode(p, "utf8", "\xC3\x28", 2, &outlen,
                                                        "errorpolicy=return")),
              1507);
    // The raise has left the object in its error state, and a new one also starts without the
    // forced policy.
    PDF_delete(p);
    p = env.New();
    EXPECT_EQ(PDF_convert_to_unicode(p, "utf8", "\xC3\x28", 2, &outlen, "errorpolicy=return"),
              nullptr)
        << "without a forced policy the call's option holds";
}

TEST_F(ApiTest, CharacterReferencesFollowTheGlobalSetting)
{
    int size;
    p->pdc->charref = pdc_true;
    const char *r = PDF_utf8_to_utf16(p, "&#x41;", "", &size);
    EXPECT_EQ(std::string(r, size), U16({'A'}));
    const std::string ref32 = U32({'&', '#', 'x', '4', '1', ';'});
    r = PDF_utf32_to_utf16(p, ref32.data(), (int)ref32.size(), "", &size);
    // Six characters stay six: 24 bytes of UTF-32 become 12 of UTF-16. Had the reference been
    // resolved to "A", the size would be 2.
    EXPECT_EQ(size, 12) << "UTF-32 input is taken as it stands";
}

TEST_F(TracedApiTest, ClientsHandlingUnicodeBypassTheFrame)
{
    int size = 0;
    // Puts the object into its error state, in which an ordinary call does nothing and returns an
    // empty string.
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, pdf_throw(p, "C", "f", "boom")), 2914);
    EXPECT_STREQ(PDF_utf8_to_utf16(p, "A", "", &size), "") << "refused in the error state";
    // With this flag the same call works even in the error state.
    p->pdc->unicaplang = pdc_true;
    const char *r = PDF_utf8_to_utf16(p, "A", "", &size);
    EXPECT_EQ(std::string(r, size), U16({'A'}));

    const std::string ff = U16({'A', 0xFF});
    int high = -1;
    // Each 16-bit unit is narrowed to one byte, so FF is the largest that fits. 0x100 makes the
    // call return null and reports that value through `high`, which success sets to 0.
    EXPECT_STREQ(PDF_deflate_unicode(p, ff.data(), 4, 2, &high), "A\xFF");
    EXPECT_EQ(high, 0);
    const std::string wide = U16({'A', 0x100});
    EXPECT_EQ(PDF_deflate_unicode(p, wide.data(), 4, 2, &high), nullptr);
    EXPECT_EQ(high, 0x100);
    // Covers the refused call as well as the bypassing one: neither leaves a line in the trace.
    EXPECT_EQ(Log().find("PDF_utf8_to_utf16"), std::string::npos) << Log();

    p->pdc->unicaplang = pdc_false;
    EXPECT_STREQ(PDF_deflate_unicode(p, ff.data(), 4, 2, &high), "") << "only for those clients";
}

TEST_F(TracedApiTest, ConversionsAreTracedInComments)
{
    PDF_delete(p);
    {
        vtest::LoggingEnv logging("filename={" + logname + "} flush classes={api 2}");
        p = env.New();
    }
    int size;
    PDF_utf8_to_utf16(p, "Ab", "", &size);
    const std::string ab = U16({'A', 'b'});
    // Without a size pointer the trace still prints a size, as 0.
    PDF_utf16_to_utf8(p, ab.data(), 4, nullptr);
    int outlen;
    PDF_convert_to_unicode(p, "winansi", "x", 1, &outlen, "");

    char ptr[64];
    // The trace prints pointers as addresses, so the expected lines are built with %p from the
    // same variables. The escaped UTF-16 bytes are expected low byte first, the order of a
    // little-endian machine.
    snprintf(ptr, sizeof ptr, "%p", static_cast<void *>(p));
    char sz[64];
    snprintf(sz, sizeof sz, "%p", static_cast<void *>(&size));
    std::string log = Log();
    // at level 2 a time stamp follows the opening of the comment
    for (const std::string &line :
         {std::string("PDF_utf8_to_utf16(p_") + ptr + ", \"Ab\", \"\", &size_" + sz + ") */\n",
          std::string("[Function \"PDF_utf8_to_utf16\" is deprecated since Vellox 8.1]\n"),
          std::string("/* [\"A\\000b\\000\", size=4] */\n"),
          std::string("PDF_utf16_to_utf8(p_") + ptr + ", \"A\\000b\\000\", 4, NULL) */\n",
          std::string("/* [\"Ab\", size=0] */\n"),
          std::string("PDF_convert_to_unicode(p_") + ptr + ", \"winansi\", \"x\", 1, &outputlen_",
          std::string("/* [\"x\\000\", outputlen=2] */\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(UnicodeCalls, FormatQueryChecksItsPointer)
{
    // With a null pointer there is no object to hold the error, so the complaint goes to stderr,
    // which must be captured before the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PDF_get_unicode_format(nullptr), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is invalid"), std::string::npos);
}

} // namespace
