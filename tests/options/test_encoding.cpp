// Encoding vectors, the built-in encodings and the encoding list.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "options_test_util.h"
#include "options/pdc_codepage.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"

namespace
{

// Checks that encoding names turn into codes, and codes into vectors of 256 Unicode values, for
// built-in tables, encoding files and Unicode ranges. Non-negative codes index a list held by the
// core, while special names such as "unicode" have negative codes. A vector put into that list
// belongs to the core, whereas one made by the copy, new or parse calls stays with the test until
// it is inserted or deleted. Two tests repeat their work with one allocation failing in each
// round, to show that errors leak nothing.
class Enc : public vtest::CoreTest
{
  protected:
    // A lookup can append a built-in table to the list, so calling this may shift the codes that
    // later lookups hand out.
    pdc_encoding_vector *Vec(const char *name)
    {
        return pdc_get_encoding_vector(pdc, pdc_find_encoding(pdc, name, nullptr));
    }
};

using vtest::Lines;

TEST_F(Enc, FindEncodingCodes)
{
    EXPECT_EQ(pdc_find_encoding(pdc, "cp1252", nullptr), 0);
    int host = pdc_find_encoding(pdc, "host", nullptr);
    EXPECT_GE(host, 10);
    EXPECT_EQ(pdc_find_encoding(pdc, "auto", nullptr), host);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, host, 0), "iso8859-1");
    EXPECT_EQ(pdc_find_encoding(pdc, "unicode", nullptr), -3);
    EXPECT_EQ(pdc_find_encoding(pdc, "builtin", nullptr), -2);
    pdc_reset_errnum(pdc);
    // Finding reports a miss by -9 alone and sets no error, unlike pdc_get_encoding, which also
    // records 1552.
    EXPECT_EQ(pdc_find_encoding(pdc, "no-such-encoding", nullptr), -9);
    EXPECT_EQ(pdc_get_errnum(pdc), 0);
    // The next code after host shows that the special names and the failed lookup above took no
    // slot. Asking again must not add a second entry.
    EXPECT_EQ(pdc_find_encoding(pdc, "iso8859-2", nullptr), host + 1);
    EXPECT_EQ(pdc_find_encoding(pdc, "iso8859-2", nullptr), host + 1);
}

TEST_F(Enc, BuiltInTables)
{
    struct Case
    {
        const char *enc;
        int code;
        // Zero stands for a code without a character.
        int uv;
    } cases[] = {
        {"winansi", 0x80, 0x20AC},        {"winansi", 0x81, 0},
        {"macroman", 0xDB, 0x00A4},       {"macroman", 0xBD, 0},
        {"macroman_apple", 0xDB, 0x20AC}, {"macroman_apple", 0xBD, 0x2126},
        {"macroman_apple", 0xF0, 0xF8FF}, {"ebcdic", 0x15, 0x000A},
        {"ebcdic", 0x25, 0x0085},         {"ebcdic", 0xC1, 0x41},
        {"ebcdic_37", 0xC1, 0x41},        {"ebcdic_winansi", 0x20, 0x20AC},
        {"ebcdic_winansi", 0x15, 0x2026}, {"pdfdoc", 0x80, 0x2022},
        {"pdfdoc", 0x16, 0x16},           {"pdfdoc", 0x18, 0x02D8},
        {"pdfdoc", 0xA0, 0x20AC},         {"pdfdoc", 0xAD, 0},
        {"stdenc", 0x27, 0x2019},         {"stdenc", 0xAE, 0xFB01},
        {"stdenc", 0x85, 0x85},           {"iso8859-2", 0xD0, 0x00D0},
        {"iso8859-6", 0x31, 0x0661},      {"iso8859-7", 0xA4, 0},
        {"iso8859-15", 0xB7, 0x2022},     {"iso8859-15", 0xA4, 0x20AC},
        {"cp1253", 0xAA, 0x00AA},         {"cp1251", 0xC0, 0x0410},
        {"iso8859-1", 0x85, 0x85},        {"ascii", 0xE9, 0},
        {"basicebcdic", 0x4A, 0},         {"basicebcdic", 0xC1, 0x41},
    };
    for (const Case &c : cases)
    {
        pdc_encoding_vector *ev = Vec(c.enc);
        ASSERT_NE(ev, nullptr) << c.enc;
        EXPECT_EQ(ev->codes[c.code], c.uv) << c.enc << " " << c.code;
    }
    // Changes with the set of built-in tables, so adding or removing one means adjusting this
    // number too.
    EXPECT_EQ(pdc_enc_numbuiltin, 30);
}

TEST_F(Enc, WinansiPdfAndAscii)
{
    EXPECT_EQ(pdc_find_encoding(pdc, "winansi_pdf", nullptr), 9);
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, 9);
    // winansi leaves 0x81 at zero, but winansi_pdf puts a bullet there and at the other codes of
    // this list.
    for (int c : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
    {
        EXPECT_EQ(ev->codes[c], 0x2022);
        EXPECT_STREQ(ev->chars[c], "bullet");
    }
    EXPECT_STREQ(pdc_get_pdfencoding_name(9), "WinAnsiEncoding");

    // The copy is not in the list, so the test has to delete it. An unknown name gives null and
    // leaves nothing to free.
    pdc_encoding_vector *ascii = pdc_copy_core_encoding(pdc, "ascii");
    EXPECT_EQ(ascii->flags, 0x281);
    EXPECT_EQ(ascii->codes[0xE9], 0);
    EXPECT_STREQ(ascii->chars[0xE9], ".notdef");
    EXPECT_STREQ(ascii->chars[0x41], "A");
    pdc_delete_encoding(pdc, ascii);
    EXPECT_EQ(pdc_copy_core_encoding(pdc, "nothing"), nullptr);
}

TEST_F(Enc, ReverseLookup)
{
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, 0);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x41), 0x41);
    // Must stand before the next lookup: 0x41 sits at its own code and is found directly, while
    // 0x20AC sits at 0x80 and makes the lookup build the sorted table.
    EXPECT_EQ(ev->sortedslots, nullptr);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x20AC), 0x80);
    EXPECT_NE(ev->sortedslots, nullptr);
    // Zero marks empty slots, so it is never found as a character.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0), -1);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x100), -1);

    pdc_encoding_vector *dup = pdc_new_encoding(pdc, "dup");
    dup->codes[0xE1] = 0x0391;
    dup->codes[0xC1] = 0x0391;
    dup->codes[0x20] = 0x0392;
    // 0x0391 stands at both 0xC1 and 0xE1; the lower code wins.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, dup, 0x0391), 0xC1);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, dup, 0x0392), 0x20);
    // The byte code belongs to the second vector and the result to the first. 0x41 is A in
    // winansi, which dup does not hold, and the answer is then 0, not -1.
    EXPECT_EQ(pdc_transform_bytecode(pdc, dup, ev, 0x41), 0);
    pdc_encoding_vector *iso2 = Vec("iso8859-2");
    EXPECT_EQ(pdc_transform_bytecode(pdc, iso2, ev, 0x8A), 0xA9); // S caron
    // Codes that ascii leaves empty, such as 0xE9, do not count against it.
    EXPECT_TRUE(pdc_is_encoding_subset(pdc, Vec("ascii"), ev));
    EXPECT_FALSE(pdc_is_encoding_subset(pdc, iso2, ev));
    pdc_delete_encoding(pdc, dup);
}

TEST_F(Enc, EncodingFiles)
{
    // The first line selects the Unicode form for the whole file, so the A in "A 66" is the hex
    // value 0x0A and not the glyph name.
    Lines uni{{"0x0041 65", "", "A 66", "0x20AC 0x80"}};
    pdc_encoding_vector *ev =
        pdc_parse_encoding_lines(pdc, "mine", "/x/mine.enc", Lines::Next, &uni);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->codes[65], 0x41);
    EXPECT_EQ(ev->codes[66], 0x0A);
    EXPECT_EQ(ev->codes[0x80], 0x20AC);
    EXPECT_STREQ(ev->chars[0x80], "Euro");
    EXPECT_EQ(ev->flags, 0x082);
    pdc_delete_encoding(pdc, ev);

    // After a first line in Unicode form, "Aring" is no hex number. The parse gives null, and the
    // message quotes the offending line.
    Lines bad{{"0x0041 65", "Aring 197"}};
    EXPECT_EQ(pdc_parse_encoding_lines(pdc, "mine", "/x/mine.enc", Lines::Next, &bad), nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1551);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Syntax error in encoding file '/x/mine.enc' (line 'Aring 197')");

    // In the glyph-name form a code is read as decimal if it can be: 41 is slot 41, but A1 is hex
    // and means 161, as <80> means 128. A third field gives the Unicode value; an unknown name
    // without one gets a private value, starting at 0xF200.
    Lines names{{"", "A 41", "Aacute A1", "Euro <80> 20AC", "myglyph 200", "A 42", "B 42"}};
    ev = pdc_parse_encoding_lines(pdc, "g", "g.enc", Lines::Next, &names);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->flags, 0x182);
    EXPECT_EQ(ev->codes[41], 0x41);
    EXPECT_EQ(ev->codes[161], 0xC1);
    EXPECT_EQ(ev->codes[0x80], 0x20AC);
    EXPECT_EQ(ev->codes[200], 0xF200); // registered
    EXPECT_STREQ(ev->chars[42], "B");  // the later line wins
    EXPECT_EQ(ev->given[42], 1);
    pdc_delete_encoding(pdc, ev);

    // Slots run from 0 to 255, so 256 is a syntax error.
    Lines code256{{"A 256"}};
    EXPECT_EQ(pdc_parse_encoding_lines(pdc, "g", "g.enc", Lines::Next, &code256), nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1551);
    Lines none{{}};
    // Clears the 1551 left by the previous parse; a file without lines also gives null but sets no
    // error, which is how the two cases are told apart.
    pdc_reset_errnum(pdc);
    EXPECT_EQ(pdc_parse_encoding_lines(pdc, "g", "g.enc", Lines::Next, &none), nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 0);
}

TEST_F(Enc, EncodingFileUnderFailingAllocator)
{
    for (long failat = 0;; ++failat)
    {
        vtest::CoreEnv fenv;
        pdc_core *fp = fenv.NewCore();
        // Counts from the calls already made by NewCore, so round 0 fails the first allocation of
        // the parse, round 1 the second, until a round gets through without an error.
        fenv.fail_at = fenv.calls + failat;
        Lines names{{"A 41", "myglyph 200", "other 201"}};
        // Stays null when the parse fails, and the delete below is then called with null.
        pdc_encoding_vector *volatile ev = nullptr;
        int err =
            VTEST_ERRNUM(fp, ev = pdc_parse_encoding_lines(fp, "g", "g.enc", Lines::Next, &names));
        EXPECT_TRUE(err == 0 || err == 1000);
        pdc_delete_encoding(fp, ev);
        pdc_delete_core(fp);
        EXPECT_EQ(fenv.live, 0) << failat;
        if (err == 0)
            break;
    }
}

TEST_F(Enc, UnicodeRanges)
{
    int cp = 0;
    int enc = pdc_get_encoding(pdc, "U+0400", &cp, pdc_false);
    ASSERT_GE(enc, 10);
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    // One start value fills all 256 slots in sequence: 0x0400 + 255 = 0x04FF.
    EXPECT_EQ(ev->codes[0], 0x0400);
    EXPECT_EQ(ev->codes[255], 0x04FF);
    EXPECT_EQ(ev->flags & 0x0A0, 0x0A0);
    EXPECT_EQ(pdc_get_encoding(pdc, "U+0400", &cp, pdc_false), enc);

    // Two start values share the slots, 128 each: 0x41 + 127 = 0xC0 in slot 127, and 0x0391 + 127
    // = 0x0410 in slot 255.
    ev = pdc_new_unicoderange_encoding(pdc, "U+0041 U+0391");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->codes[127], 0xC0);
    EXPECT_EQ(ev->codes[128], 0x0391);
    EXPECT_EQ(ev->codes[255], 0x0410);
    EXPECT_STREQ(ev->chars[128], "Alpha");
    pdc_delete_encoding(pdc, ev);
    // 0xFF01 + 255 = 0x10000 no longer fits into 16 bits, so the range is refused.
    EXPECT_EQ(pdc_new_unicoderange_encoding(pdc, "U+FF01"), nullptr);
    EXPECT_EQ(pdc_new_unicoderange_encoding(pdc, "U+12G4"), nullptr);
    EXPECT_EQ(pdc_new_unicoderange_encoding(pdc, "U+0041 U+0391 U+0400"), nullptr);
}

// Codes are indexes into the list: they stay valid and keep their vectors while the list
// grows over many chunks.
TEST_F(Enc, ListGrowsAndCodesStay)
{
    std::vector<int> codes;
    for (int i = 0; i < 40; ++i)
    {
        // The decimal digits are read as hex: the names run from U+1000 to U+4900, and the ranges
        // lie 0x100 apart without overlapping.
        std::string name = "U+" + std::to_string(1000 + 100 * i);
        codes.push_back(pdc_get_encoding(pdc, name.c_str(), nullptr, pdc_false));
    }
    for (int i = 0; i < 40; ++i)
    {
        std::string name = "U+" + std::to_string(1000 + 100 * i);
        EXPECT_EQ(codes[i], codes[0] + i);
        EXPECT_EQ(pdc_find_encoding(pdc, name.c_str(), nullptr), codes[i]);
        EXPECT_STREQ(pdc_get_encoding_name(pdc, codes[i], 0), name.c_str());
        unsigned first = (unsigned)strtoul(name.c_str() + 2, nullptr, 16);
        EXPECT_EQ(pdc_get_encoding_vector(pdc, codes[i])->codes[0], first);
    }
    ASSERT_GE(codes[0], 10);
    // The size is one more than the last code, so the element at that index is already out of
    // range and gives null.
    EXPECT_EQ(pdc_get_encodingstack_size(pdc), codes[0] + 40);
    EXPECT_EQ(pdc_get_encoding_elem(pdc, codes[0] + 40), nullptr);
    EXPECT_EQ(pdc_get_encoding_elem(pdc, -1), nullptr);
}

// The list takes a vector over also when it cannot hold it: nothing leaks when growing the
// list fails, and the codes handed out before stay good.
TEST(EncodingList, InsertUnderFailingAllocator)
{
    for (long failat = 0;; ++failat)
    {
        vtest::CoreEnv fenv;
        pdc_core *fp = fenv.NewCore();
        int before = -1;
        ASSERT_EQ(VTEST_ERRNUM(fp, before = pdc_find_encoding(fp, "iso8859-2", nullptr)), 0);
        // 20 elements: the next one needs a new chunk
        for (int i = 0; i < 9; ++i)
            ASSERT_EQ(VTEST_ERRNUM(fp, pdc_insert_encoding_vector(
                                           fp, pdc_new_encoding(fp, "filler"), nullptr)),
                      0);
        // Set only after the list is full, so the failure hits either the creation of "last" or
        // its insertion.
        fenv.fail_at = fenv.calls + failat;
        int err =
            VTEST_ERRNUM(fp, pdc_insert_encoding_vector(fp, pdc_new_encoding(fp, "last"), nullptr));
        EXPECT_TRUE(err == 0 || err == 1000) << err;
        // Switches the failure off so that the checks below run undisturbed.
        fenv.fail_at = -1;
        EXPECT_EQ(pdc_find_encoding(fp, "iso8859-2", nullptr), before);
        // Before the last insert the list holds the ten fixed codes, iso8859-2 and nine fillers,
        // 20 in all. Equal names do not share a slot.
        EXPECT_EQ(pdc_get_encodingstack_size(fp), err == 0 ? 21 : 20);
        pdc_delete_core(fp);
        EXPECT_EQ(fenv.live, 0) << failat;
        if (err == 0)
            break;
    }
}

TEST_F(Enc, GetEncodingErrors)
{
    // A nonzero start value shows that the failing call itself sets the code page to 0.
    int cp = 5;
    EXPECT_EQ(pdc_get_encoding(pdc, "nonexistent", &cp, pdc_false), -9);
    EXPECT_EQ(cp, 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 1552);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't find encoding 'nonexistent'");
    // A name of the form cpNNN leads to a code-page file, so the missing file gives the search's
    // error 1016 instead of 1552.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_encoding(pdc, "cp936", &cp, pdc_true)), 1016);
    int temp = pdc_get_encoding(pdc, "__temp__enc__", &cp, pdc_false);
    EXPECT_GE(temp, 10);
    EXPECT_EQ(pdc_get_encoding_vector(pdc, temp)->flags & 0x800, 0x800);
}

TEST_F(Enc, Names)
{
    EXPECT_STREQ(pdc_get_encoding_name(pdc, -3, 0), "unicode");
    EXPECT_STREQ(pdc_get_encoding_name(pdc, -7, 0), "");
    // With a code page given, the name comes from it and not from the code.
    EXPECT_STREQ(pdc_get_encoding_name(pdc, -3, 932), "cp932");
    EXPECT_STREQ(pdc_get_encoding_name(pdc, -16777216, 0), "cp16777216");
    EXPECT_STREQ(pdc_get_encoding_name(pdc, 1, 0), "macroman");
    EXPECT_STREQ(pdc_get_pdfencoding_name(10), "");
    EXPECT_STREQ(pdc_get_pdfencoding_name(7), "StandardEncoding");
    EXPECT_STREQ(pdc_get_fixed_encoding_name(-10), "honorlang");
    EXPECT_STREQ(pdc_get_fixed_encoding_name(-8), "");
    EXPECT_STREQ(pdc_subst_encoding_name(pdc, "cp1252"), "winansi");
    pdc_tmlist_cleanup(pdc);
}

TEST_F(Enc, StdLatinAndControls)
{
    EXPECT_TRUE(pdc_is_std_latin_encoding(pdc, 0));
    int enc = pdc_find_encoding(pdc, "cp1251", nullptr);
    EXPECT_FALSE(pdc_is_std_latin_encoding(pdc, enc));

    pdc_encoding_vector *ev = pdc_new_encoding(pdc, "latin");
    for (pdc_ushort &uv : ev->codes)
        uv = 0x41;
    ev->codes[0x42] = 0xE9;
    ev->codes[5] = 0xF005;
    ev->codes[6] = 0;
    ev->flags = PDC_ENC_EXPORTCTRL;
    // The list takes the vector over and fills in the missing glyph names, such as eacute for
    // 0xE9. ev remains usable, but the test must not delete it.
    int code = pdc_insert_encoding_vector(pdc, ev, nullptr);
    // the empty slot is named .notdef, which is no standard Latin name
    EXPECT_EQ(ev->flags & PDC_ENC_STDNAMES, 0);
    EXPECT_STREQ(ev->chars[0x42], "eacute");
    EXPECT_NE(ev->flags & PDC_ENC_SETNAMES, 0);
    pdc_set_encoding_controls(pdc, code);
    // Both the private value and the empty slot are replaced by the control code itself, while
    // slot 33 keeps its value.
    EXPECT_EQ(ev->codes[5], 5);
    EXPECT_EQ(ev->codes[6], 6);
    EXPECT_EQ(ev->codes[33], 0x41);

    pdc_encoding_vector *all = pdc_new_encoding(pdc, "allA");
    // Every slot gets 0xE9, whatever the vector's name says. With no empty slot and thus no
    // .notdef, all names are standard Latin.
    for (pdc_ushort &uv : all->codes)
        uv = 0xE9;
    code = pdc_insert_encoding_vector(pdc, all, nullptr);
    EXPECT_TRUE(pdc_is_std_latin_encoding(pdc, code));
}

} // namespace
