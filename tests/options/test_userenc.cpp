// User encodings set slot by slot, the hypertext encoding and the Unicode-CMap name test.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "../core/core_test_util.h"
#include "../core/fault_test_util.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_userenc.h"
#include "support/pdf_check.h"
#include "options/pdc_optlist.h"

namespace
{

using UserEncTest = vtest::CoreTest;

// Builds user encodings one slot at a time and checks the stored vector, the errors raised and the
// reverse lookup after changes, then resolves hypertext encoding names and tests the prefix of
// Unicode CMap names. SetChar makes a change and returns the error number, 0 on success; Vector
// then fetches the encoding by name, or null if there is none. The hypertext tests add a state
// whose CMap lookups are answered by a local callback, so their results do not depend on installed
// CMap resources.
pdc_encoding_vector *Vector(pdc_core *pdc, const char *name)
{
    int enc = pdc_find_encoding(pdc, name, nullptr);
    return enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
}

// The error is caught here and only its number returned; tests that need the text read it from the
// core with pdc_get_errmsg afterwards.
int SetChar(pdc_core *pdc, const char *enc, int slot, const char *name, int uv)
{
    return VTEST_ERRNUM(pdc, pdf__encoding_set_char(pdc, enc, slot, name, uv));
}

TEST_F(UserEncTest, FirstCallCreatesEncodingAndDerivesMissingHalves)
{
    // Each call supplies one half of the slot and the other is looked up: the name "A" with uv 0
    // gives 0x41, and 0x42 without a name gives "B".
    ASSERT_EQ(SetChar(pdc, "myenc", 65, "A", 0), 0) << pdc_get_errmsg(pdc);
    ASSERT_EQ(SetChar(pdc, "myenc", 66, nullptr, 0x42), 0) << pdc_get_errmsg(pdc);
    ASSERT_EQ(SetChar(pdc, "myenc", 67, "", 0x43), 0) << "an empty name counts as none";

    pdc_encoding_vector *ev = Vector(pdc, "myenc");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->flags, 0x188);
    EXPECT_EQ(ev->codes[65], 0x41);
    EXPECT_STREQ(ev->chars[65], "A");
    // given is 1 when the caller supplied the name and 0 when the name was derived from the value,
    // as for slot 66.
    EXPECT_EQ(ev->given[65], 1);
    EXPECT_EQ(ev->codes[66], 0x42);
    EXPECT_STREQ(ev->chars[66], "B");
    EXPECT_EQ(ev->given[66], 0);
    EXPECT_STREQ(ev->chars[67], "C");
    EXPECT_EQ(ev->codes[0], 0);
}

TEST_F(UserEncTest, BadArgumentsRaiseAndCreateNothing)
{
    struct Case
    {
        const char *enc;
        int slot;
        const char *name;
        int uv;
        int errnum;
        const char *message;
    };
    // Several cases sit just outside a range: 256 and -1 for the slots 0 to 255, and 0x10000 for
    // values up to 0xFFFF. A null or empty name together with uv 0 supplies neither half, which is
    // an error of its own.
    const Case cases[] = {
        {nullptr, 65, "A", 0, 1100, "Parameter 'encoding' is empty"},
        {"", 65, "A", 0, 1100, "Parameter 'encoding' is empty"},
        {"e", 256, "A", 0, 1106, "Integer parameter 'slot' has bad value 256"},
        {"e", -1, "A", 0, 1106, "Integer parameter 'slot' has bad value -1"},
        {"e", 65, "A", 0x10000, 1106, "Integer parameter 'uv' has bad value 65536"},
        {"e", 65, "A", -2, 1106, "Integer parameter 'uv' has bad value -2"},
        {"e", 65, nullptr, 0, 2616, "Glyph name or Unicode value required"},
        {"e", 65, "", 0, 2616, "Glyph name or Unicode value required"},
        {"e", 65, "A", 0xE000, 1562,
         "Unicode value U+E000 for glyph name 'A' differs from registered value U+0041"},
        {"winansi", 65, "A", 0, 2608, "Can't change encoding 'winansi'"},
        {"unicode", 65, "A", 0, 2608, "Can't change encoding 'unicode'"},
        {"cid", 65, "A", 0, 2608, "Can't change encoding 'cid'"},
        {"iso8859-2", 65, "A", 0, 2608, "Can't change encoding 'iso8859-2'"},
        {"auto", 65, "A", 0, 2608, "Can't change encoding 'auto'"},
        // a user encoding under these names could never be found again
        {"legacy", 65, "A", 0, 2608, "Can't change encoding 'legacy'"},
        {"invalid", 65, "A", 0, 2608, "Can't change encoding 'invalid'"},
    };
    for (const Case &c : cases)
    {
        // The label replaces a null name with text, because streaming a null char pointer is
        // undefined behaviour.
        EXPECT_EQ(SetChar(pdc, c.enc, c.slot, c.name, c.uv), c.errnum)
            << (c.enc ? c.enc : "(null)") << " " << c.slot;
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.message);
    }
    // Several failures above concern only the name and value, not the encoding name, and even
    // those must not leave an empty "e" behind.
    EXPECT_EQ(pdc_find_encoding(pdc, "e", nullptr), pdc_invalidenc);
}

TEST_F(UserEncTest, NameThatDiffersFromStandardNameWarnsAndIsKept)
{
    std::string path = vtest::TempPath("userenc-warning.log");
    // The whole log is compared below, so text left by an earlier run has to go first.
    unlink(path.c_str());
    std::string list = "header=false filename={" + path + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);
    // U+0042 has the standard name "B", yet the pair is stored as given and only a warning is
    // logged. The same name with 0xE000 is refused with error 1562 in the test above.
    ASSERT_EQ(SetChar(pdc, "myenc", 10, "A", 0x42), 0);
    pdc_encoding_vector *ev = Vector(pdc, "myenc");
    EXPECT_STREQ(ev->chars[10], "A");
    EXPECT_EQ(ev->codes[10], 0x42);
    EXPECT_EQ(vtest::ReadFile(path), "[Warning message 2618: \"Glyph name 'A' for Unicode value "
                                     "U+0042 differs from AGL name 'B'\"]\n");
    unlink(path.c_str());
}

TEST_F(UserEncTest, PrivateNamesAndValuesAreRegistered)
{
    // A name with no known value receives a private one, counted up from 0xF200 in the order of
    // registration, so the next new name gets 0xF201.
    ASSERT_EQ(SetChar(pdc, "myenc", 1, "vtestglyph", 0), 0);
    ASSERT_EQ(SetChar(pdc, "myenc", 2, "vtestother", 0), 0);
    pdc_encoding_vector *ev = Vector(pdc, "myenc");
    EXPECT_EQ(ev->codes[1], 0xF200);
    EXPECT_EQ(ev->codes[2], 0xF201);
    // a name paired with a value that has none is known afterwards
    ASSERT_EQ(SetChar(pdc, "myenc", 3, "vtestpaired", 0xE123), 0);
    // The pair must be found in both directions, from name to value and from value to name.
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "vtestpaired"), 0xE123);
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xE123), "vtestpaired");
}

TEST_F(UserEncTest, EncodingUsedByFontCannotChange)
{
    ASSERT_EQ(SetChar(pdc, "myenc", 65, "A", 0), 0);
    // The flag is set by hand, so the test needs no font to put the encoding into the used state.
    Vector(pdc, "myenc")->flags |= PDC_ENC_USED;
    EXPECT_EQ(SetChar(pdc, "myenc", 66, "B", 0), 2610);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Encoding 'myenc' can't be changed since it has already been used");
    // The refusal must come before the slot is written, so slot 66 still holds 0.
    EXPECT_EQ(Vector(pdc, "myenc")->codes[66], 0);
}

TEST_F(UserEncTest, ReverseLookupSeesChangedSlots)
{
    ASSERT_EQ(SetChar(pdc, "myenc", 10, "A", 0), 0);
    pdc_encoding_vector *ev = Vector(pdc, "myenc");
    // Lookups alternate with changes on purpose: an answer kept from an earlier lookup would show
    // up as stale in the later ones. The vector pointer is fetched once and stays in use across
    // the changes.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x41), 10);
    ASSERT_EQ(SetChar(pdc, "myenc", 11, nullptr, 0x43), 0);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x43), 11);
    ASSERT_EQ(SetChar(pdc, "myenc", 10, nullptr, 0x42), 0);
    // Slot 10 was the only one holding 0x41, so once it is overwritten with 0x42 the old value has
    // no slot and gives -1.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x41), -1);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x42), 10);
    EXPECT_STREQ(ev->chars[10], "B");
}

TEST(UserEncMemory, EveryFailingAllocationEndsInOutOfMemoryWithoutLeaks)
{
    vtest::ExpectOnlyOutOfMemory(
        [](pdc_core *pdc)
        {
            // The three calls take different paths: creating the encoding with an unknown name,
            // replacing that slot by a value alone, and pairing a new name with a private value.
            // They bypass SetChar, which would catch the error itself.
            pdf__encoding_set_char(pdc, "myenc", 65, "vtestglyph", 0);
            pdf__encoding_set_char(pdc, "myenc", 65, nullptr, 0x263A);
            pdf__encoding_set_char(pdc, "myenc", 66, "vtestpair", 0xE001);
        });
}

// ---- hypertext encoding ------------------------------------------------------------------------

// A CMap stack that knows two predefined CMaps; Identity CMaps are never taken.
int FakeCmaps(void *, const char *name, pdc_bool)
{
    // The name must not be null, since std::string cannot be built from a null pointer. The result
    // is -1 for an unknown CMap, 0 for one that leads to pdc_unicode, and a positive code page for
    // one that leads to pdc_cid.
    std::string n(name);
    if (n == "UniGB-UCS2-H")
        return 0;
    if (n == "GB-EUC-H")
        return 3;
    return -1;
}

struct HypertextTest : vtest::CoreTest
{
    pdf_hypertext_state hs;
    void SetUp() override
    {
        // The order matters: the base SetUp provides pdc, the state is initialised with it, and
        // the callback is installed last so that initialising cannot replace it.
        vtest::CoreTest::SetUp();
        pdf_init_hypertext_state(&hs, pdc);
        hs.get_hypertext_cmap = FakeCmaps;
    }
};

TEST_F(HypertextTest, NamesResolveToEncodingCodes)
{
    struct Case
    {
        const char *name;
        int enc, codepage, errnum;
    };
    const Case cases[] = {
        {"", pdc_unicode, 0, 0},
        {nullptr, pdc_unicode, 0, 0},
        {"winansi", pdc_winansi, 0, 0},
        {"unicode", pdc_unicode, 0, 0},
        {"builtin", pdc_invalidenc, 0, 2642},
        {"glyphid", pdc_invalidenc, 0, 2642},
        {"UniGB-UCS2-H", pdc_unicode, 0, 0},
        {"GB-EUC-H", pdc_cid, 3, 0},
        {"Identity-H", pdc_invalidenc, 0, 1552},
    };
    for (const Case &c : cases)
    {
        // A quiet lookup records its error without raising it, so the number is cleared before
        // each case; otherwise the 2642 of one case could be read as the result of the next.
        pdc_reset_errnum(pdc);
        // No case expects -7, so the comparison proves that the code page is written even when the
        // lookup fails.
        int codepage = -7;
        EXPECT_EQ(pdf_get_hypertextencoding(&hs, c.name, &codepage, pdc_false), c.enc)
            << (c.name ? c.name : "(null)");
        EXPECT_EQ(codepage, c.codepage);
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum);
    }
    // This reads the message of the last case in the table, so "Identity-H" has to stay last.
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't find encoding 'Identity-H'");
    pdc_reset_errnum(pdc);
    pdf_get_hypertextencoding(&hs, "builtin", nullptr, pdc_false);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Bad encoding 'builtin'");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdf_get_hypertextencoding(&hs, "nosuchenc", nullptr, pdc_true)),
              1552)
        << "verbose lookups raise";
}

TEST_F(HypertextTest, AutoIsResolvedOnceAndLogged)
{
    std::string path = vtest::TempPath("hypertext.log");
    unlink(path.c_str());
    std::string list = "header=false filename={" + path + "} classes={encoding 3}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);

    int codepage = -1;
    int enc = pdf_get_hypertext_encoding(&hs, &codepage);
    EXPECT_GE(enc, pdc_firstvarenc);
    EXPECT_EQ(codepage, 0);
    // The resolved encoding is written back into the state, which is why the second call below
    // returns it without adding another entry to the encoding stack.
    EXPECT_EQ(hs.hypertextencoding, enc);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, enc, 0), "iso8859-1");
    int size = pdc_get_encodingstack_size(pdc);
    EXPECT_EQ(pdf_get_hypertext_encoding(&hs, nullptr), enc);
    EXPECT_EQ(pdc_get_encodingstack_size(pdc), size) << "resolved once";

    std::string line =
        "\t\thypertextformat=auto\n\t\thypertextencoding=iso8859-1\n\t\thypertextcodepage=0\n";
    std::string log = vtest::ReadFile(path);
    // Only the end of the log is compared, as other lines may come before. Without this check a
    // shorter log would make the unsigned subtraction wrap, and substr would throw.
    ASSERT_GE(log.size(), line.size());
    EXPECT_EQ(log.substr(log.size() - line.size()), line);
    unlink(path.c_str());
}

TEST(CmapName, UnicodeCmapsBeginWithUni)
{
    // Only the first three characters count, and their case matters: "Uni" alone is enough, while
    // "uni...", the shorter "Un" and a null name are not.
    EXPECT_TRUE(fnt_is_uni_cmapname("UniJIS-UTF16-H"));
    EXPECT_TRUE(fnt_is_uni_cmapname("Uni"));
    EXPECT_FALSE(fnt_is_uni_cmapname("uniJIS-UTF16-H"));
    EXPECT_FALSE(fnt_is_uni_cmapname("Un"));
    EXPECT_FALSE(fnt_is_uni_cmapname("90ms-RKSJ-H"));
    EXPECT_FALSE(fnt_is_uni_cmapname(nullptr));
}

} // namespace
