// Names, PDF text strings, the API's Unicode conversions and the general conversion call.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "convert_test_util.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::Hex;
using vtest::U16;
using vtest::U16BE;
using vtest::U16LE;
using vtest::U32;

// Adds to the core fixture one name conversion that copies and frees its result, and the handle of
// the winansi encoding. The handle is looked up in the core of the running test, so it is not kept
// between tests.
class ApiText : public vtest::CoreTest
{
  protected:
    // A name conversion as text; the result is freed.
    std::string Name(const std::string &name, int enc, int flags, int len = 0)
    {
        // With the default length 0 the converter has to find the end of the name itself. UTF-16
        // text contains zero bytes, so it needs either a length or the code for zero-terminated
        // units.
        char *out = pdc_convert_name_ext(pdc, name.c_str(), len, enc, 0, flags);
        std::string r = out != nullptr ? out : "(null)";
        pdc_free(pdc, out);
        return r;
    }
    int Winansi() { return pdc_get_encoding(pdc, "winansi", nullptr, pdc_true); }
};

TEST_F(ApiText, Names)
{
    EXPECT_EQ(pdc_convert_name_ext(pdc, nullptr, 0, 0, 0, 0), nullptr);
    // The literal is split behind the mark because a hexadecimal escape takes as many hex digits
    // as follow: in "\xBFcaf" the letters c, a and f would become part of the escape.
    EXPECT_EQ(Name("\xEF\xBB\xBF"
                   "caf\xC3\xA9",
                   pdc_invalidenc, 0),
              "caf\xC3\xA9");
    EXPECT_EQ(Name("\xEF\xBB\xBF"
                   "caf\xC3\xA9",
                   pdc_invalidenc, PDC_CONV_WITHBOM),
              "\xEF\xBB\xBF"
              "caf\xC3\xA9");
    EXPECT_EQ(Name("caf\xC3\xA9", pdc_invalidenc, PDC_CONV_ISUTF8), "caf\xC3\xA9");
    // C3 opens a two-byte sequence, but 28 is no continuation byte, so the check raises 1507.
    EXPECT_EQ(VTEST_ERRNUM(pdc, Name("\xC3\x28", pdc_invalidenc, PDC_CONV_ISUTF8)), 1507);
    // the UTF-8 test may be skipped
    EXPECT_EQ(Name("\xC3\x28", pdc_invalidenc, PDC_CONV_ISUTF8 | PDC_CONV_NOUTF8CHECK), "\xC3\x28");

    // bytes in an encoding; the host encoding is iso8859-1
    EXPECT_EQ(Name("caf\xE9", Winansi(), 0), "caf\xC3\xA9");
    // The same byte shows which encoding was used: winansi has the euro sign at 0x80, while
    // without an encoding the host's iso8859-1 gives the control character U+0080, C2 80 in UTF-8.
    EXPECT_EQ(Name("\x80", Winansi(), 0), "\xE2\x82\xAC");
    EXPECT_EQ(Name("\x80", pdc_invalidenc, 0), "\xC2\x80");
    EXPECT_EQ(Name("abc", Winansi(), 0), "abc");
    // a byte without value becomes '?', which file-name mode refuses
    EXPECT_EQ(Name("a\x81", Winansi(), 0), "a?");
    EXPECT_EQ(VTEST_ERRNUM(pdc, Name("a\x81", Winansi(), PDC_CONV_FILENAME)), 1051);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "File name 'a\x81' contains illegal characters according to "
                                      "filenamehandling=winansi");

    // UTF-16 with a length, and up to its zero unit for the code -3
    const std::string u16 = U16({'x', 0x20AC, 0});
    // The string holds six bytes, and a length of 4 covers the two units before the zero unit.
    EXPECT_EQ(Name(u16, 0, 0, 4), "x\xE2\x82\xAC");
    EXPECT_EQ(Name(u16, pdc_unicode, 0), "x\xE2\x82\xAC");

    // the library-wide settings for references and escapes
    pdc->charref = pdc_true;
    // Both settings stay on for the rest of the test, so this step has to come last. The flags
    // argument below is 0, which shows that the replacements come from the core's settings alone.
    pdc->escapesequence = pdc_true;
    EXPECT_EQ(Name("a&amp;b\\x41", Winansi(), 0), "a&bA");
}

TEST_F(ApiText, PdfTextStrings)
{
    int len = 0;
    // These bytes have no mark and fit PDFDocEncoding, so they come back unchanged.
    char *s = pdc_to_pdftextstring(pdc, "caf\xE9", 4, &len);
    EXPECT_EQ(std::string(s, len), "caf\xE9");
    pdc_free(pdc, s);
    // U+2022 has a PDFDocEncoding code, U+0410 has none
    s = pdc_to_pdftextstring(pdc, "\xEF\xBB\xBF\xE2\x80\xA2", 6, &len);
    // One byte is enough for the bullet, since PDFDocEncoding has it at 0x80. The Cyrillic letter
    // below has no such code and turns the whole text into UTF-16BE with a mark, FE FF 04 10.
    EXPECT_EQ(Hex(std::string(s, len)), "80");
    pdc_free(pdc, s);
    s = pdc_to_pdftextstring(pdc, "\xEF\xBB\xBF\xD0\x90", 5, &len);
    EXPECT_EQ(Hex(std::string(s, len)), Hex(U16BE({0xFEFF, 0x410})));
    pdc_free(pdc, s);
    const std::string be = U16BE({0xFEFF, 'A'});
    // Text that already comes as marked UTF-16BE stays so, although 'A' alone would fit into one
    // byte.
    s = pdc_to_pdftextstring(pdc, be.data(), (int)be.size(), &len);
    EXPECT_EQ(Hex(std::string(s, len)), Hex(U16BE({0xFEFF, 'A'})));
    pdc_free(pdc, s);
    // Texts of one to three bytes that begin like a mark stay inside their length (blocks of
    // exactly that size, so the sanitizers see a read past the end).
    struct
    {
        std::string in;
        bool valid;
    } shorts[] = {{"\xFE", true}, {"\xEF\xBB", true}, {"\xFE\xFF\x41", false}};
    for (const auto &t : shorts)
    {
        char *block = static_cast<char *>(malloc(t.in.size()));
        memcpy(block, t.in.data(), t.in.size());
        s = pdc_to_pdftextstring(pdc, block, (int)t.in.size(), &len);
        // The bound allows one two-byte unit for each input byte and two bytes for a mark, so
        // three bytes of input may give at most eight.
        EXPECT_LE((size_t)len, t.in.size() * 2 + 2) << Hex(t.in);
        pdc_free(pdc, s);
        // FE and EF BB are incomplete marks and count as ordinary single-byte text. FE FF 41 has
        // the full UTF-16 mark but only half a unit after it, which makes it invalid.
        EXPECT_EQ(t.valid, pdc_is_valid_textstring(pdc, block, (int)t.in.size())) << Hex(t.in);
        free(block);
    }

    // The expected texts are in host order and have no mark, whatever mark the input had. In the
    // last two rows C3 A9 comes without a mark, and the flag makes it the single character U+00E9;
    // as PDFDocEncoding it would be two characters.
    struct
    {
        const char *what;
        std::string in;
        int flags;
        std::string out;
    } cases[] = {
        {"PDFDocEncoding", "AB", 0, U16({'A', 'B'})},
        {"PDFDocEncoding bullet", "\x80", 0, U16({0x2022})},
        {"no value becomes U+FFFD", "a\x7F", 0, U16({'a', 0xFFFD})},
        {"language marks go", U16BE({0xFEFF, 0x1B, 'd', 'e', 0x1B, 'A'}), 0, U16({'A'})},
        {"UTF-16LE", U16LE({0xFEFF, 0x20AC}), 0, U16({0x20AC})},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xC3\xA9", 0, U16({0xE9})},
        {"UTF-8 by flag", "\xC3\xA9", PDC_CONV_ISUTF8, U16({0xE9})},
        {"only UTF-16 marks", "\xC3\xA9", PDC_CONV_UTF16BOMONLY, U16({0xE9})},
    };
    for (const auto &c : cases)
    {
        int outlen = 0;
        char *out = pdc_convert_pdftextstring(pdc, c.in.data(), (int)c.in.size(), pdc_tf_utf16,
                                              c.flags, &outlen);
        EXPECT_EQ(Hex(std::string(out, outlen)), Hex(c.out)) << c.what;
        pdc_free(pdc, out);
    }
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_convert_pdftextstring(pdc, "\xC3\x28", 2, pdc_tf_utf16,
                                                          PDC_CONV_ISUTF8, &len)),
              1507);

    EXPECT_TRUE(pdc_is_valid_textstring(pdc, "plain", 5));
    EXPECT_TRUE(pdc_is_valid_textstring(pdc, "plain", 0));
    // The length reaches past the zero byte, so the zero is part of the text and makes it invalid
    // instead of ending it.
    EXPECT_FALSE(pdc_is_valid_textstring(pdc, "pl\0in", 5));
    const std::string good = U16BE({0xFEFF, 'o', 'k'});
    // This text is well-formed UTF-16; it is refused for the control character U+0007. The next
    // one has a proper UTF-8 mark and fails on the sequence behind it.
    const std::string control = U16BE({0xFEFF, 'o', 7});
    const std::string broken = "\xEF\xBB\xBF\xC3\x28";
    EXPECT_TRUE(pdc_is_valid_textstring(pdc, good.data(), (int)good.size()));
    EXPECT_FALSE(pdc_is_valid_textstring(pdc, control.data(), (int)control.size()));
    EXPECT_FALSE(pdc_is_valid_textstring(pdc, broken.data(), (int)broken.size()));
}

TEST_F(ApiText, Utf16Orderings)
{
    // The rows show that upper and lower case are equal, that the two words may come in either
    // order, and that a string naming no byte order means UTF-16 in host order.
    struct
    {
        const char *ordering;
        int fmt;
        int flags;
    } cases[] = {
        {"", pdc_tf_utf16, 0},
        {"utf16", pdc_tf_utf16, 0},
        {"UTF16LE", pdc_tf_utf16le, 0},
        {"utf16be inflate", pdc_tf_utf16be, PDC_CONV_INFLATE},
        {"inflate utf16le", pdc_tf_utf16le, PDC_CONV_INFLATE},
        {"inflate", pdc_tf_utf16, PDC_CONV_INFLATE},
    };
    for (const auto &c : cases)
    {
        // Starting from 0 in each round makes sure that a flag seen afterwards was set by this
        // call and not left over from the row before.
        int flags = 0;
        EXPECT_EQ(pdc_get_utf16_ordering(pdc, c.ordering, &flags), c.fmt) << c.ordering;
        EXPECT_EQ(flags, c.flags) << c.ordering;
    }
    for (const char *bad : {"utf8", "utf16 bogus", "bytes inflate"})
    {
        // One good word does not save a bad one, and the message quotes the whole string, not just
        // the word that failed. The null pointer shows that a caller may leave out the flags.
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_utf16_ordering(pdc, bad, nullptr)), 1110) << bad;
        EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
                  std::string("String parameter 'format' has bad value '") + bad + "'");
    }
}

TEST_F(ApiText, UnicodeConversionCalls)
{
    int size = -1;
    // Results made with the ring flag are not freed here, so r can simply be overwritten by the
    // next call. Naming a byte order puts a mark in front of the text; the null format further
    // down gives host order without one.
    const char *r = pdc_utf8_to_utf16(pdc, "A\xC3\xA9", "utf16le", PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U16LE({0xFEFF, 'A', 0xE9})));
    // The terminator is two bytes wide and not counted in size.
    EXPECT_EQ(memcmp(r + size, "\0\0", 2), 0);
    EXPECT_EQ(pdc->lastoutformat, pdc_tf_utf16le);
    r = pdc_utf8_to_utf16(pdc, "A\xC3\xA9", "utf16be", PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U16BE({0xFEFF, 'A', 0xE9})));
    r = pdc_utf8_to_utf16(pdc, "A\xC3\xA9", nullptr, PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U16({'A', 0xE9})));
    EXPECT_EQ(pdc->lastoutformat, pdc_tf_utf16);
    // A lone E9 is not valid UTF-8. With "inflate" each byte becomes a unit of its own instead, so
    // E9 gives U+00E9; the same text without it raises 1507.
    r = pdc_utf8_to_utf16(pdc, "caf\xE9", "inflate", PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U16({'c', 'a', 'f', 0xE9})));
    EXPECT_EQ(
        VTEST_ERRNUM(pdc, pdc_utf8_to_utf16(pdc, "caf\xE9", nullptr, PDC_CONV_INRING, nullptr)),
        1507);

    // The surrogates D83D DE00 stand for 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F
    // 98 80 in UTF-8 and one value in UTF-32.
    const std::string u16 = U16({'A', 0xD83D, 0xDE00});
    r = pdc_utf16_to_utf8(pdc, u16.data(), (int)u16.size(), PDC_CONV_INRING, &size);
    EXPECT_EQ(std::string(r, size), "A\xF0\x9F\x98\x80");
    EXPECT_EQ(pdc->lastoutformat, pdc_tf_utf8);
    r = pdc_utf16_to_utf32(pdc, u16.data(), (int)u16.size(), "utf16be", PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U32({'A', 0x1F600})));
    EXPECT_EQ(memcmp(r + size, "\0\0\0\0", 4), 0);

    const std::string u32 = U32({'A', 0x1F600});
    // The format describes the output here: the single value 0x1F600 is split into two surrogates
    // again, and a big-endian mark goes in front.
    r = pdc_utf32_to_utf16(pdc, u32.data(), (int)u32.size(), "utf16be", PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U16BE({0xFEFF, 'A', 0xD83D, 0xDE00})));
    r = pdc_utf32_to_utf8(pdc, u32.data(), (int)u32.size(), PDC_CONV_INRING, &size);
    EXPECT_EQ(std::string(r, size), "A\xF0\x9F\x98\x80");
    r = pdc_utf8_to_utf32(pdc, "\xE2\x82\xAC", nullptr, PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U32({0x20AC})));
    r = pdc_utf8_to_utf32(pdc, "caf\xE9", "Inflate", PDC_CONV_INRING, &size);
    EXPECT_EQ(Hex(std::string(r, size)), Hex(U32({'c', 'a', 'f', 0xE9})));

    // without the ring the caller owns the result
    char *own = const_cast<char *>(pdc_utf8_to_utf16(pdc, "x", nullptr, 0, &size));
    EXPECT_EQ(Hex(std::string(own, size)), Hex(U16({'x'})));
    pdc_free(pdc, own);

    // The calls run while the array is being filled, and a braced list is evaluated from first to
    // last. The UTF-8 call is therefore the latest error when its message is compared below;
    // another order of rows would change that message.
    struct
    {
        const char *name;
        int errnum;
    } nulls[] = {
        {"utf16string", VTEST_ERRNUM(pdc, pdc_utf16_to_utf8(pdc, nullptr, 2, 0, nullptr))},
        {"utf32string", VTEST_ERRNUM(pdc, pdc_utf32_to_utf16(pdc, nullptr, 4, "", 0, nullptr))},
        {"utf8string", VTEST_ERRNUM(pdc, pdc_utf8_to_utf32(pdc, nullptr, "", 0, nullptr))},
    };
    for (const auto &n : nulls)
        EXPECT_EQ(n.errnum, 1100) << n.name;
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Parameter 'utf8string' is empty");

    // strings for the client's language
    EXPECT_STREQ(pdc_utf8_to_apitext(pdc, "plain"), "plain");
    EXPECT_EQ(pdc->lastoutformat, pdc_tf_utf8);
    pdc->apitextformat = pdc_tf_utf16;
    // This call reports no length, so the test has to know it: four units of two bytes make 8, and
    // the terminator follows there. The lone E9 is accepted although it is not valid UTF-8, and is
    // widened to U+00E9.
    r = pdc_utf8_to_apitext(pdc, "caf\xE9");
    EXPECT_EQ(Hex(std::string(r, 8)), Hex(U16({'c', 'a', 'f', 0xE9})));
    EXPECT_EQ(memcmp(r + 8, "\0\0", 2), 0);
    pdc->apitextformat = pdc_tf_utf32;
    r = pdc_utf8_to_apitext(pdc, "\xC3\xA9");
    EXPECT_EQ(Hex(std::string(r, 4)), Hex(U32({0xE9})));
    EXPECT_EQ(pdc->lastoutformat, pdc_tf_utf32);
}

class ConvertToUnicode : public ApiText
{
  protected:
    // The result is copied with its reported length because UTF-16 and UTF-32 contain zero bytes
    // that would otherwise cut it short. A null result becomes "(null)", which keeps it apart from
    // an empty text.
    std::string Call(const char *inputformat, const std::string &text, const char *optlist,
                     int errpol = PDC_ERRPOL_EXCEPTION, int *highsize = nullptr)
    {
        int outlen = -1;
        const char *r = pdc_convert_to_unicode(pdc, inputformat, text.data(), (int)text.size(),
                                               &outlen, optlist, nullptr, errpol, highsize);
        if (r == nullptr)
            return "(null)";
        return std::string(r, outlen);
    }
};

TEST_F(ConvertToUnicode, FormatsAndOptions)
{
    int hs = 0;
    EXPECT_EQ(Hex(Call("utf8", "\xC3\xA9", nullptr, PDC_ERRPOL_EXCEPTION, &hs)), Hex(U16({0xE9})));
    // In these calls the size follows the unit of the output format: 2 for UTF-16, 1 for UTF-8 and
    // 4 for UTF-32. It is not the length of the character, since U+00E9 takes two bytes in UTF-8
    // and still gives 1.
    EXPECT_EQ(hs, 2);
    EXPECT_EQ(pdc->lastoutformat, pdc_tf_utf16);
    EXPECT_EQ(Call("utf8", "\xC3\xA9", "outputformat utf8", PDC_ERRPOL_EXCEPTION, &hs), "\xC3\xA9");
    EXPECT_EQ(hs, 1);
    EXPECT_EQ(Hex(Call("winansi", "\x80", "outputformat=utf32", PDC_ERRPOL_EXCEPTION, &hs)),
              Hex(U32({0x20AC})));
    EXPECT_EQ(hs, 4);
    // Three cases of the mark follow: "add" puts one in front of unmarked text, "keep" carries
    // over the one of the input, and without the option the input's mark is dropped.
    EXPECT_EQ(Hex(Call("utf16be", U16BE({'A'}), "bom add")), Hex(U16({0xFEFF, 'A'})));
    EXPECT_EQ(Hex(Call("utf8",
                       "\xEF\xBB\xBF"
                       "A",
                       "bom keep")),
              Hex(U16({0xFEFF, 'A'})));
    EXPECT_EQ(Hex(Call("utf8",
                       "\xEF\xBB\xBF"
                       "A",
                       nullptr)),
              Hex(U16({'A'})));
    EXPECT_EQ(Call("utf8", "A", "bom optimize outputformat utf8"), "A");
    // With "auto" a lone E9 has no mark and is read in the host encoding, while the leading EF BB
    // BF of the next text selects UTF-8 and is then removed.
    EXPECT_EQ(Call("auto", "\xE9", "outputformat utf8"), "\xC3\xA9");
    EXPECT_EQ(Call("auto", "\xEF\xBB\xBF\xC3\xA9", "outputformat utf8"), "\xC3\xA9");
    EXPECT_EQ(Call("utf8", "a&amp;b", "outputformat utf8 charref"), "a&b");
    EXPECT_EQ(Call("utf8", "a&amp;b", "outputformat utf8"), "a&amp;b");
    EXPECT_EQ(Call("utf8", "a\\x41", "outputformat utf8 escapesequence"), "aA");
    // The core's setting serves as the default when the option is absent, and an explicit "charref
    // false" overrides it. It stays on from here, which does not matter to the later texts as they
    // contain no reference.
    pdc->charref = pdc_true;
    EXPECT_EQ(Call("utf8", "a&amp;b", "outputformat utf8"), "a&b");
    EXPECT_EQ(Call("utf8", "a&amp;b", "outputformat utf8 charref false"), "a&amp;b");
    EXPECT_EQ(Call("utf8", "caf\xE9", "outputformat utf8 inflate"), "caf\xC3\xA9");
    // 0x80 alone is not valid UTF-8. The fallback yields U+2022, its meaning in PDFDocEncoding,
    // and not the euro sign that winansi has there.
    EXPECT_EQ(Call("utf8", "\x80", "outputformat utf8 trycodepages"), "\xE2\x80\xA2");
    EXPECT_EQ(Call("bytes2", U16({'A'}), "outputformat utf8"), "A");
}

TEST_F(ConvertToUnicode, Refusals)
{
    struct
    {
        const char *what;
        const char *inputformat;
        const char *optlist;
        int errnum;
        const char *msg;
    } cases[] = {
        {"empty input format", "", nullptr, 1100, "Parameter 'inputformat' is empty"},
        {"bytes", "bytes", nullptr, 1110, "String parameter 'inputformat' has bad value 'bytes'"},
        {"auto2", "auto2", nullptr, 1110, "String parameter 'inputformat' has bad value 'auto2'"},
        {"output format bytes", "utf8", "outputformat bytes", 1414,
         "Option 'outputformat' has bad keyword 'bytes'"},
        {"builtin without font", "builtin", nullptr, 1110,
         "String parameter 'inputformat' has bad value 'builtin'"},
        {"glyphid without font", "glyphid", nullptr, 1110,
         "String parameter 'inputformat' has bad value 'glyphid'"},
        {"unknown encoding", "nosuchencoding", nullptr, 1552,
         "Couldn't find encoding 'nosuchencoding'"},
        {"no text encoding", "cid", nullptr, 1566, "Bad input encoding or textformat 'cid'"},
        {"bad option", "utf8", "nosuchoption", 1400, "Unknown option 'nosuchoption'"},
        {"bad UTF-8", "utf8", nullptr, 1507, "Invalid UTF-8 sequence"},
    };
    for (const auto &c : cases)
    {
        // The same text, itself invalid UTF-8, goes into each row. Only the last row expects the
        // error of the text, so the others also show that a bad format or option is reported ahead
        // of it.
        EXPECT_EQ(VTEST_ERRNUM(pdc, Call(c.inputformat, "\xC3\x28", c.optlist)), c.errnum)
            << c.what;
        // Just the beginning of the message is compared, so a message may go on after the expected
        // words.
        EXPECT_EQ(std::string(pdc_get_errmsg(pdc)).compare(0, strlen(c.msg), c.msg), 0)
            << c.what << ": " << pdc_get_errmsg(pdc);
    }

    // under "return" the failures of the lookup and the conversion give null
    EXPECT_EQ(Call("nosuchencoding", "x", nullptr, PDC_ERRPOL_RETURN), "(null)");
    EXPECT_EQ(Call("utf8", "\xC3\x28", nullptr, PDC_ERRPOL_RETURN), "(null)");
    // The option wins over the argument in both directions: here it turns the default exception
    // into a null result, and below it raises although the argument asks for a return.
    EXPECT_EQ(Call("utf8", "\xC3\x28", "errorpolicy return"), "(null)");
    EXPECT_NE(pdc_get_errnum(pdc), 0) << "the reason stays readable";
    EXPECT_EQ(
        VTEST_ERRNUM(pdc, Call("utf8", "\xC3\x28", "errorpolicy exception", PDC_ERRPOL_RETURN)),
        1507);
    // under "return" a character without value is replaced; without a record by U+FFFD
    EXPECT_EQ(Hex(Call("winansi", "a\x81", nullptr, PDC_ERRPOL_RETURN)), Hex(U16({'a', 0xFFFD})));

    // the languages with Unicode strings get UTF-16 without marks only, C++ gets all
    pdc->unicaplang = pdc_true;
    // The string is allocated with the core's own allocator because it is released with pdc_free
    // before the binding is replaced.
    pdc->binding = pdc_strdup(pdc, "Ruby");
    EXPECT_EQ(VTEST_ERRNUM(pdc, Call("utf8", "x", "outputformat utf8")), 1414);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'outputformat' has bad keyword 'utf8'");
    EXPECT_EQ(VTEST_ERRNUM(pdc, Call("utf8", "x", "bom add")), 1414);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'bom' has bad keyword 'add'");
    EXPECT_EQ(Hex(Call("utf8", "x", "outputformat utf16 bom none")), Hex(U16({'x'})));
    pdc_free(pdc, pdc->binding);
    pdc->binding = pdc_strdup(pdc, "C++");
    // The Unicode setting is still true here, so it is the binding's name that makes the
    // difference: the same option gave 1414 for Ruby.
    EXPECT_EQ(Call("utf8", "x", "outputformat utf8"), "x");
}

// The font's record comes through the record's font callback.
struct FontRecords
{
    // Get hands out the address of this member, so the object must outlive the conversions, and
    // what they write into the record can be seen by the test.
    pdc_convert_record font;
    // The value -1 means that no font has been asked for yet.
    int asked = -1;
    static pdc_convert_record *Get(void *ctx, int handle)
    {
        FontRecords *f = static_cast<FontRecords *>(ctx);
        f->asked = handle;
        return &f->font;
    }
    // The two lookups report a missing value differently: 0 for a code and -1 for a glyph id. The
    // test reaches both cases, with the code 'b' and with an unknown glyph id.
    static int Code(void *, pdc_ushort code) { return code == 'a' ? 0x3B1 : 0; }
    static int Gid(void *, pdc_ushort gid) { return gid == 3 ? 0x3B2 : -1; }
};

TEST_F(ConvertToUnicode, FontRecord)
{
    FontRecords f;
    // Clearing comes first, since it would wipe the callbacks and settings made below. The same
    // holds for the second record.
    pdc_clear_convert_record(&f.font);
    f.font.code2unicode = FontRecords::Code;
    f.font.glyphid2unicode = FontRecords::Gid;
    f.font.isbytes8 = 1;
    f.font.replacechar = '?';
    pdc_convert_record api;
    pdc_clear_convert_record(&api);
    // The context is handed back to Get as its untyped pointer, so it has to be the address of a
    // FontRecords.
    api.context = &f;
    api.get_fontconv = FontRecords::Get;

    int outlen = 0;
    // The handle 4 travels from the option list to Get, and the record returned there does the
    // mapping: 'a' becomes U+03B1, and 'b' has no value and becomes the font's replacement
    // character '?'.
    const char *r = pdc_convert_to_unicode(pdc, "builtin", "ab", 2, &outlen, "font 4", &api,
                                           PDC_ERRPOL_RETURN, nullptr);
    EXPECT_EQ(f.asked, 4);
    EXPECT_EQ(Hex(std::string(r, outlen)), Hex(U16({0x3B1, '?'})));
    EXPECT_EQ(f.font.glyphcheck, PDC_GLYPHCHECK_REPLACE);

    // Glyph ids are two-byte units in host order, so two ids make the four bytes passed as the
    // length.
    const std::string gids = U16({3, 3});
    r = pdc_convert_to_unicode(pdc, "glyphid", gids.data(), 4, &outlen, "font 4", &api,
                               PDC_ERRPOL_RETURN, nullptr);
    EXPECT_EQ(Hex(std::string(r, outlen)), Hex(U16({0x3B2, 0x3B2})));
    // The two bytes are glyph id 9 on a little-endian host and 0x0900 on a big-endian one. Gid
    // knows neither, so under the exception policy 1564 is raised on both.
    EXPECT_EQ(
        VTEST_ERRNUM(pdc, pdc_convert_to_unicode(pdc, "glyphid", "\x09\x00", 2, &outlen, "font 4",
                                                 &api, PDC_ERRPOL_EXCEPTION, nullptr)),
        1564);
}

// Option values of names and Unicode characters go through the converter.
TEST_F(ApiText, OptionValues)
{
    // Each option takes exactly one value. The upper limit of "char" is 1114111, which is
    // 0x10FFFF, the last Unicode code point.
    static constexpr pdc_option_def options[] = {
        {"name", pdc_stringlist, PDC_OPTF_NAME, 1, 1, 0.0, 64.0, nullptr, 0},
        {"char", pdc_unicharlist, 0, 1, 1, 0.0, 1114111.0, nullptr, 0},
        PDC_OPT_TERMINATE,
    };
    // Parses with errors raised, so that a conversion error inside a value reaches the surrounding
    // macro. The value is copied into a string before it is returned and does not depend on the
    // parse result afterwards.
    auto name = [&](const char *list) -> std::string
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, list, options, pdc_true);
        char **values = nullptr;
        if (pdc_get_optvalues("name", r, nullptr, &values) != 1)
            return "(none)";
        return values[0];
    };
    // Parses without raising: a bad value gives -1, and its error number stays in the core, where
    // the test reads it after the last call.
    auto unichar = [&](const char *list) -> int
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, list, options, pdc_false);
        int value = -1;
        if (r == nullptr || pdc_get_optvalues("char", r, &value, nullptr) != 1)
            return -1;
        return value;
    };
    // The value has no mark and is therefore read in the host encoding, giving C3 A9 for E9. The
    // marked value after it is already UTF-8 and just loses its mark.
    EXPECT_EQ(name("name caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(name("name {\xEF\xBB\xBF"
                   "caf\xC3\xA9}"),
              "caf\xC3\xA9");
    EXPECT_EQ(name("name {a&amp;b}"), "a&amp;b");
    pdc->charref = pdc_true;
    EXPECT_EQ(name("name {a&amp;b}"), "a&b");
    EXPECT_EQ(VTEST_ERRNUM(pdc, name("name {\xEF\xBB\xBF\xC3\x28}")), 1507);

    // The spellings tried are a character name, the same kind of name after a dot, a hexadecimal
    // number after '#x' and the U+ form.
    EXPECT_EQ(unichar("char euro"), 0x20AC);
    EXPECT_EQ(unichar("char amp"), '&');
    EXPECT_EQ(unichar("char .Aacute"), 0xC1);
    EXPECT_EQ(unichar("char #x41"), 'A');
    EXPECT_EQ(unichar("char U+20AC"), 0x20AC);
    EXPECT_EQ(unichar("char bogus"), -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 1415);
    // Neither helper releases its parse results, so the temporary memory is cleared once at the
    // end, after the last value has been read.
    pdc_tmlist_cleanup(pdc);
}

} // namespace
