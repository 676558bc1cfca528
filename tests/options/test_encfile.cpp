// Encoding files and code-page files loaded by name through the resources and the search.
#include <stdio.h>

#include <string>

#include "file_test_util.h"
#include "options/pdc_codepage.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

namespace
{

class EncFile : public vtest::FileTest
{
};

TEST_F(EncFile, EncodingFileNamedByTheResourceCategory)
{
    std::string path = vtest::TempPath("myenc.enc");
    vtest::WriteFile(path, "% glyph-name form\n"
                           "A 0x41\n"
                           "Euro 128 20AC % trailing comment\n"
                           "quotedblleft \\\n  147\n"
                           "space <20>\n");
    pdc_add_resource(pdc, pdc_Encoding, "myenc", path.c_str());
    int cp = -1;
    int enc = pdc_get_encoding(pdc, "myenc", &cp, pdc_true);
    ASSERT_GE(enc, pdc_firstvarenc);
    EXPECT_EQ(cp, 0);
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    EXPECT_EQ(ev->codes[0x41], 0x41);
    EXPECT_EQ(ev->codes[128], 0x20AC);
    EXPECT_EQ(ev->codes[147], 0x201C);
    EXPECT_EQ(ev->codes[32], 0x20);
    EXPECT_STREQ(ev->chars[128], "Euro");
    EXPECT_EQ(ev->flags & PDC_ENC_FILE, PDC_ENC_FILE);
    // Loaded once: the second lookup finds the list entry.
    EXPECT_EQ(pdc_get_encoding(pdc, "myenc", &cp, pdc_true), enc);
}

TEST_F(EncFile, EncodingFileFromAVirtualFileAndItsErrors)
{
    static const char unicode_form[] = "0x0041 65\n0x00C4 0xC4\nA 66\n";
    pdc__create_lorv(pdc, "uni.enc", unicode_form, sizeof unicode_form - 1, "");
    pdc_add_resource(pdc, pdc_Encoding, "uni=uni.enc", nullptr);
    int cp = 0;
    int enc = pdc_get_encoding(pdc, "uni", &cp, pdc_false);
    ASSERT_GE(enc, pdc_firstvarenc);
    EXPECT_EQ(pdc_get_encoding_vector(pdc, enc)->codes[0xC4], 0xC4);
    EXPECT_EQ(pdc_get_encoding_vector(pdc, enc)->codes[66], 0x0A);
    EXPECT_EQ(pdc__info_lorv(pdc, "uni.enc", "lockcount"), 0);

    static const char bad[] = "0x0041 65\nAring 197\n";
    pdc__create_lorv(pdc, "bad.enc", bad, sizeof bad - 1, "");
    pdc_add_resource(pdc, pdc_Encoding, "badenc", "bad.enc");
    EXPECT_EQ(pdc_get_encoding(pdc, "badenc", &cp, pdc_false), pdc_invalidenc);
    EXPECT_EQ(pdc_get_errnum(pdc), 1551);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Syntax error in encoding file 'bad.enc' (line 'Aring 197')");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_encoding(pdc, "badenc", &cp, pdc_true)), 1551);

    // A resource naming a missing file ends the lookup with the search's error.
    pdc_add_resource(pdc, pdc_Encoding, "gone", "gone.enc");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_encoding(pdc, "gone", &cp, pdc_true)), 1016);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Couldn't open encoding file 'gone.enc' for reading (no such regular file)");

    // An empty file is no error of its own: the lookup goes on and fails as unknown.
    static const char comments[] = "% nothing\n";
    pdc__create_lorv(pdc, "empty.enc", comments, sizeof comments - 1, "");
    pdc_add_resource(pdc, pdc_Encoding, "empty", "empty.enc");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_encoding(pdc, "empty", &cp, pdc_true)), 1552);
}

TEST_F(EncFile, EncodingFileWithLinesLongerThanTheLineBuffer)
{
    // Long lines come in pieces of 1023 bytes, each a line with its terminator: more
    // terminators than the file has bytes. The damaged file is a syntax error, not a heap
    // overflow.
    std::string text = std::string(3000, ' ') + "B 66\n";
    for (int i = 0; i < 40; ++i)
        text += std::string(3069, 'g') + "\n";
    pdc__create_lorv(pdc, "long.enc", text.data(), text.size(), "copy");
    pdc_add_resource(pdc, pdc_Encoding, "long", "long.enc");
    int cp = 0;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_encoding(pdc, "long", &cp, pdc_true)), 1551);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Syntax error in encoding file 'long.enc' (line '" + std::string(256, 'g') + "')");
}

TEST_F(EncFile, CodePageFileFoundThroughTheSearchPath)
{
    std::string dir = vtest::MakeDir("codepages");
    vtest::WriteFile(dir + "/cp936.txt", "% code page\n41 0041\n8140 3000\n8141 3001\n");
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);

    int cp = 0;
    EXPECT_EQ(pdc_get_encoding(pdc, "cp936", &cp, pdc_true), pdc_unicode);
    EXPECT_EQ(cp, 936);
    const char text[] = "\x81\x40"
                        "A";
    pdc_utf16 *out = nullptr;
    size_t outlen = 0;
    int page = 936;
    ASSERT_TRUE(pdc_convert_byte_string(pdc, "cp936", &page, nullptr, text, 3, &out, &outlen,
                                        PDC_CONV_TMPALLOC));
    ASSERT_EQ(outlen, 4u);
    EXPECT_EQ(out[0], 0x3000);
    EXPECT_EQ(out[1], 0x41);

    // A malformed code-page file names its line.
    vtest::WriteFile(dir + "/cp950.txt", "8140 3000 3001\n");
    EXPECT_EQ(pdc_get_encoding(pdc, "cp950", &cp, pdc_false), pdc_invalidenc);
    EXPECT_EQ(pdc_get_errnum(pdc), 1551);
    EXPECT_STREQ(
        pdc_get_errmsg(pdc),
        ("Syntax error in encoding file '" + dir + "/cp950.txt' (line '8140 3000 3001')").c_str());
    // A missing one fails with the search's error, naming the double-byte encoding file.
    EXPECT_EQ(pdc_get_encoding(pdc, "cp949", &cp, pdc_false), pdc_invalidenc);
    EXPECT_EQ(pdc_get_errnum(pdc), 1016);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't open double-byte encoding file 'cp949.txt' for "
                                      "reading (no such regular file)");
    EXPECT_EQ(cp, 0);
    pdc_tmlist_cleanup(pdc);
}

TEST_F(EncFile, OverwrittenLinesRegisterNoPrivateNames)
{
    // every line of a long file names code 65 anew; only the last one counts
    std::string glyphs;
    for (int i = 0; i < 1000; ++i)
        glyphs += "g" + std::to_string(i) + " 65\n";
    glyphs += "zz 5\nyy 1\n";
    pdc__create_lorv(pdc, "many.enc", glyphs.data(), glyphs.size(), "");
    pdc_add_resource(pdc, pdc_Encoding, "many", "many.enc");
    int cp = 0;
    int enc = pdc_get_encoding(pdc, "many", &cp, pdc_true);
    ASSERT_GE(enc, pdc_firstvarenc);
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    EXPECT_STREQ(ev->chars[65], "g999");
    // private values follow the order of the lines that stay
    EXPECT_EQ(ev->codes[65], 0xF200);
    EXPECT_EQ(ev->codes[5], 0xF201);
    EXPECT_EQ(ev->codes[1], 0xF202);
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "g0"), -1);
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "g998"), -1);

    std::string values;
    for (int i = 0; i < 1000; ++i)
    {
        char line[32];
        snprintf(line, sizeof line, "0x%04X 66\n", 0xE000 + i);
        values += line;
    }
    pdc__create_lorv(pdc, "values.enc", values.data(), values.size(), "");
    pdc_add_resource(pdc, pdc_Encoding, "values", "values.enc");
    enc = pdc_get_encoding(pdc, "values", &cp, pdc_true);
    ASSERT_GE(enc, pdc_firstvarenc);
    ev = pdc_get_encoding_vector(pdc, enc);
    EXPECT_EQ(ev->codes[66], 0xE3E7);
    EXPECT_STREQ(ev->chars[66], "uniE3E7");
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "uniE000"), -1);
}

} // namespace
