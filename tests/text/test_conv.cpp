// Conversion of client text into the glyphs of standard and standard CJK fonts: text formats,
// markers, glyph checks, replacements, normalisation, CMaps and the way back to Unicode.
#include <gtest/gtest.h>

#include <string.h>

#include <unicode/uscript.h>

#include "../fontfile/cmap_test_util.h"
#include "conv_test_util.h"
#include "fontfile/fnt_cmap.h"

namespace
{

using vtest::Converted;
using vtest::ConvTest;

// The format is worked out from code size, option and leading bytes alone, so no font or document
// is needed. With code size 1, auto finds a UTF-8 mark and auto2 a UTF-16 mark, while a named
// format such as utf8 or utf16be stands whatever the text begins with. With code size 2 a mark
// wins even over bytes or utf16.
TEST(TextFormat, EffectiveFormatByCodeSizeMarkAndOption)
{
    struct Case
    {
        int codesize;
        const char *text;
        // The length is given by hand because the UTF-16 texts contain zero bytes: strlen would
        // stop after the two mark bytes of FE FF 00 61 and report 2, not 4.
        int len;
        int textformat;
        int want;
        int bom;
    } cases[] = {
        {1,
         "\xEF\xBB\xBF"
         "a",
         4, pdc_tf_auto, pdc_tf_utf8, 1},
        {1, "\xEF\xBB", 2, pdc_tf_auto, pdc_tf_bytes, 0}, // a cut mark is no mark
        {1, "abc", 3, pdc_tf_auto, pdc_tf_bytes, 0},
        {1, "\xFE\xFF\0a", 4, pdc_tf_auto2, pdc_tf_utf16be, 1},
        {1,
         "\xFF\xFE"
         "a\0",
         4, pdc_tf_auto2, pdc_tf_utf16le, 1},
        {1, "a", 1, pdc_tf_auto2, pdc_tf_bytes2, 0},
        {2, "\xFE\xFF\0a", 4, pdc_tf_auto, pdc_tf_utf16be, 1},
        {2, "a\0", 2, pdc_tf_auto, pdc_tf_utf16, 0},
        {2,
         "\xEF\xBB\xBF"
         "a",
         4, pdc_tf_bytes, pdc_tf_utf8, 1},
        {2,
         "\xFF\xFE"
         "a\0",
         4, pdc_tf_utf16, pdc_tf_utf16le, 1},
        {1,
         "\xFF\xFE"
         "a\0",
         4, pdc_tf_utf8, pdc_tf_utf8, 0},
        {1,
         "\xEF\xBB\xBF"
         "a",
         4, pdc_tf_utf16be, pdc_tf_utf16be, 0},
    };
    for (const Case &c : cases)
    {
        // No row expects -1, so a call that left the output unset would fail the check below
        // instead of passing by chance.
        int bom = -1;
        EXPECT_EQ(c.want,
                  pdf_get_textstring_format(c.codesize, reinterpret_cast<const pdc_byte *>(c.text),
                                            c.len, c.textformat, &bom))
            << c.text << " format " << c.textformat;
        EXPECT_EQ(c.bom, bom) << c.text;
    }
}

// Follows a text to glyph ids and back to Unicode, then checks that a byte and the UTF-8 form of
// its character lead to the same glyph. The expected ids are looked up in the loaded font, so
// nothing here depends on how its glyphs are numbered.
TEST_F(ConvTest, WinAnsiTextBecomesGlyphsAndComesBackAsUnicode)
{
    int h = Load("Helvetica", "winansi");
    to.font = h;
    Converted c = Convert("Hello");
    ASSERT_EQ(0, c.errnum) << c.msg;
    EXPECT_EQ(0, c.flags);
    std::vector<pdc_ushort> want = {Glyph(h, 'H'), Glyph(h, 'e'), Glyph(h, 'l'), Glyph(h, 'l'),
                                    Glyph(h, 'o')};
    EXPECT_EQ(want, c.glyphs);
    // Equal vectors would also result if both sides held glyph 0, the notdef glyph; this rules
    // that out.
    for (pdc_ushort g : want)
        EXPECT_NE(0, g);

    // The count goes in as the number of glyphs and comes out as the number of Unicode values, so
    // the string below has to be built with n after the call.
    int n = (int)c.glyphs.size();
    const pdc_ushort *u = pdf_get_text_unicodes(p, Font(h), c.glyphs.data(), &n);
    EXPECT_EQ(std::u16string(u"Hello"), std::u16string(reinterpret_cast<const char16_t *>(u), n));

    // 0xE9 is e-acute in WinAnsi; with the UTF-8 mark the same character takes two bytes
    Converted bytes = Convert("\xE9");
    Converted utf8 = Convert("\xEF\xBB\xBF\xC3\xA9");
    ASSERT_EQ(1u, bytes.glyphs.size());
    EXPECT_EQ(Glyph(h, 0xE9), bytes.glyphs[0]);
    EXPECT_EQ(bytes.glyphs, utf8.glyphs);
    // without the mark the UTF-8 bytes are two WinAnsi characters
    EXPECT_EQ((std::vector<pdc_ushort>{Glyph(h, 0xC3), Glyph(h, 0xA9)}),
              Convert("\xC3\xA9").glyphs);

    // every WinAnsi code as a byte gives what its character gives as UTF-8, flags included
    pdc_encoding_vector *ev = pdc_get_encoding_vector(p->pdc, pdc_winansi);
    // Codes whose table entry is 0 have no character, hence no UTF-8 form to compare with, and are
    // left out.
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (ev->codes[c] != 0)
            all += (char)c;
    Converted asbytes = Convert(all);
    std::string alltext = "\xEF\xBB\xBF";
    // The loop variable is unsigned because it indexes codes[]: where plain char is signed, byte
    // 0xE9 would become -23 and read in front of the table.
    for (unsigned char c : all)
    {
        pdc_utf32 u = ev->codes[c];
        const pdc_utf32 *src = &u;
        pdc_utf8 buf[4];
        pdc_utf8 *dst = buf;
        // The converter moves dst past what it has written, so dst - buf is the length to append:
        // 2 for U+00E9 (C3 A9), 3 for U+20AC. Four bytes are enough for the longest UTF-8
        // sequence.
        pdc_cvt_utf32_to_utf8(&src, src + 1, &dst, buf + 4);
        alltext.append(reinterpret_cast<const char *>(buf), (size_t)(dst - buf));
    }
    Converted asutf8 = Convert(alltext);
    EXPECT_EQ(asutf8.glyphs, asbytes.glyphs);
    EXPECT_EQ(asutf8.flags, asbytes.flags);
    // The codes 0x20 to 0x7E are 95 characters (0x7E - 0x20 + 1) and stand first in the string.
    // Converted alone they must give the same glyphs as at the head of the long text, so the
    // characters after them have no influence.
    EXPECT_EQ(std::vector<pdc_ushort>(asbytes.glyphs.begin(), asbytes.glyphs.begin() + 95),
              Convert(all.substr(0, 95)).glyphs);
}

// Each row spells A followed by e-acute in another way. All of them must end at the same two glyph
// ids, so a difference points at the decoding and not at the font.
TEST_F(ConvTest, UnicodeFormatsAndCharacterReferencesGiveTheSameGlyphs)
{
    int h = Load("Helvetica", "winansi");
    to.font = h;
    std::vector<pdc_ushort> want = {Glyph(h, 'A'), Glyph(h, 0xE9)};
    struct Case
    {
        int textformat;
        int charref;
        // The UTF-16 rows pass a byte count, since a std::string made from a plain literal ends at
        // the first zero byte; the utf16be text would then be empty.
        std::string text;
    } cases[] = {
        {pdc_tf_utf8, 0, "A\xC3\xA9"},
        {pdc_tf_utf16be, 0, std::string("\0A\0\xE9", 4)},
        {pdc_tf_utf16le, 0, std::string("A\0\xE9\0", 4)},
        {pdc_tf_utf16, 0, std::string("A\0\xE9\0", 4)}, // host order, little-endian here
        {pdc_tf_auto2, 0, std::string("\xFE\xFF\0A\0\xE9", 6)},
        {pdc_tf_bytes, 1, "&#x41;&eacute;"},
    };
    for (const Case &c : cases)
    {
        // The option record lives on between rows, so both fields are written each time and no row
        // depends on the one before it.
        to.textformat = c.textformat;
        to.charref = c.charref;
        Converted r = Convert(c.text);
        EXPECT_EQ(0, r.errnum) << r.msg;
        EXPECT_EQ(want, r.glyphs) << "format " << c.textformat;
    }
}

// Each bad text is converted twice, first with raising switched off and then with it on, to pin
// down both ways in which a failure is reported.
TEST_F(ConvTest, BadInputFailsWithItsNumberOrReturnsTheFailureFlag)
{
    // Five bytes cannot be split into 16-bit units, which gives 1500. The bytes 00 DC read in
    // little-endian order are 0xDC00, a low surrogate with no high one before it, which gives
    // 1501; the message fills the second place of the pair with U+0000.
    struct Case
    {
        int textformat;
        std::string text;
        int errnum;
        const char *msg;
    } cases[] = {
        {pdc_tf_utf16, std::string("A\0B\0C", 5), 1500, "Invalid UTF-16 string (odd byte count)"},
        {pdc_tf_utf16, std::string("\x00\xDC", 2), 1501,
         "Invalid UTF-16 surrogate pair <U+DC00,U+0000>"},
    };
    for (const Case &c : cases)
    {
        // The second conversion of a row ends in an error, so the next row starts afresh and loads
        // its font again instead of reusing the old handle.
        Fresh();
        to.font = Load("Helvetica", "winansi");
        to.textformat = c.textformat;
        // The last argument 0 turns the exception into a returned flag. This call has to come
        // before the loud one, which ends in an error.
        Converted quiet = Convert(c.text, 0, nullptr, 0);
        EXPECT_EQ(0, quiet.errnum);
        EXPECT_EQ(PDF_TF_FAILED, quiet.flags);
        EXPECT_TRUE(quiet.glyphs.empty());
        Converted loud = Convert(c.text);
        EXPECT_EQ(c.errnum, loud.errnum);
        EXPECT_EQ(c.msg, loud.msg);
    }
}

TEST_F(ConvTest, ControlCharactersBecomeMarkersAsTheFlagsSay)
{
    int h = Load("Helvetica", "winansi");
    to.font = h;
    to.textformat = pdc_tf_utf8;
    // Without a glyph check a character that has no glyph becomes 0, which the last row of the
    // table relies on.
    to.glyphcheck = PDF_GLYPHCHECK_NONE;
    // A marker takes two entries: the glyph count, then the character. Glyph ids run from 0 to
    // numglyphs - 1, so the count cannot be mistaken for a glyph. For example a, U+00A0, b becomes
    // {a, n, 0xA0, b}, four entries for three characters.
    const pdc_ushort n = static_cast<pdc_ushort>(Font(h)->ft.numglyphs);
    const pdc_ushort a = Glyph(h, 'a'), b = Glyph(h, 'b');
    struct Case
    {
        // Several literals are split after a hex escape because a following b would be read as one
        // more hex digit of that escape.
        const char *text;
        int convflags;
        // With the line break flag CR and LF together give one marker with 0x0A, not two. With
        // PDF_TF_NOMARKERS the no-break space becomes the font's own glyph for it, a single entry.
        std::vector<pdc_ushort> want;
    } cases[] = {
        {"a\xC2\xA0"
         "b",
         0,
         {a, n, 0xA0, b}},
        {"a\xC2\xA0"
         "b",
         PDF_TF_NOMARKERS,
         {a, Font(h)->nbspgid, b}},
        {"a\xE2\x80\x8D"
         "b",
         0,
         {a, n, 0x200D, b}},
        {"a\r\nb", PDF_TF_LINEBREAKS, {a, n, 0x0A, b}},
        {"a\tb", PDF_TF_LINEBREAKS, {a, n, 0x09, b}},
        {"a\r\nb", 0, {a, 0, 0, b}}, // no glyph for CR and LF: glyph 0 each
    };
    for (const Case &c : cases)
    {
        Converted r = Convert(c.text, c.convflags);
        EXPECT_EQ(0, r.errnum) << r.msg;
        EXPECT_EQ(c.want, r.glyphs) << c.text << " flags " << c.convflags;
    }
    // control characters below U+0020 never ask for an ActualText
    EXPECT_EQ(0, Convert("a\r\nb").flags & PDF_TF_ACTUALTEXT);
    // The soft hyphen is reported when it ends the text, where a line could break after it, but
    // not when a letter follows. Masking keeps other flags out of both comparisons.
    EXPECT_EQ(PDF_TF_SOFTHYPHEN, Convert("ab\xC2\xAD").flags & PDF_TF_SOFTHYPHEN);
    EXPECT_EQ(0, Convert("a\xC2\xAD"
                         "b")
                         .flags &
                     PDF_TF_SOFTHYPHEN);
    // a text that is only a mark converts to nothing
    Converted empty = Convert("\xEF\xBB\xBF");
    // The flags are compared as a whole here, so nothing besides PDF_TF_EMPTY may be set.
    EXPECT_EQ(PDF_TF_EMPTY, empty.flags);
    EXPECT_TRUE(empty.glyphs.empty());
}

TEST_F(ConvTest, MissingGlyphsFollowTheGlyphCheckMode)
{
    int h = Load("Helvetica", "winansi");
    to.font = h;
    to.textformat = pdc_tf_utf8;
    const pdc_ushort a = Glyph(h, 'a');

    to.glyphcheck = PDF_GLYPHCHECK_NONE;
    pdf_fitres st{};
    // The record is set up again before each conversion that uses it, so the counts checked
    // afterwards belong to a single call.
    pdf_init_fitres(nullptr, &st);
    Converted none = Convert("a\xCE\xB1", 0, &st); // alpha: Helvetica has none
    EXPECT_EQ((std::vector<pdc_ushort>{a, 0}), none.glyphs);
    EXPECT_EQ(PDF_TF_ACTUALTEXT, none.flags);
    EXPECT_EQ(1, st.unknownchars);

    // the font's replacement character is the no-break space; the replacement is warned about
    std::string logname = Path("replace-warning.log");
    // Warnings go to a log file for just this conversion; logging is disabled again before the
    // file is read.
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
    to.glyphcheck = PDF_GLYPHCHECK_REPLACE;
    pdf_init_fitres(nullptr, &st);
    Converted repl = Convert("a\xCE\xB1", 0, &st);
    PDF_set_option(p, "logging={disable}");
    EXPECT_NE(std::string::npos,
              vtest::ReadFile(logname).find("Glyph for Unicode value U+03B1 not found in font "
                                            "'Helvetica' (Unicode will be replaced in text)"))
        << vtest::ReadFile(logname);
    EXPECT_EQ((std::vector<pdc_ushort>{a, Font(h)->nbspgid}), repl.glyphs);
    EXPECT_EQ(PDF_TF_ACTUALTEXT, repl.flags);
    // Falling back to the font's replacement character counts as unknown. The other counter is for
    // characters replaced by equivalent ones, as with the ligature below.
    EXPECT_EQ(1, st.unknownchars);
    EXPECT_EQ(0, st.replacedchars);

    // the fi ligature has a glyph but no WinAnsi code: its letters stand in
    pdf_init_fitres(nullptr, &st);
    // The replace mode set above is still in force. One character, U+FB01, becomes two glyphs, so
    // the glyph count may exceed the character count, and the whole ligature counts as one
    // replacement.
    Converted lig = Convert("\xEF\xAC\x81", 0, &st);
    EXPECT_EQ((std::vector<pdc_ushort>{Glyph(h, 'f'), Glyph(h, 'i')}), lig.glyphs);
    EXPECT_EQ(1, st.replacedchars);
    EXPECT_EQ(0, st.unknownchars);

    // The two numbers keep apart a character for which the font has no glyph (2590, alpha) and one
    // that the output encoding does not admit (2591, U+0141).
    struct Case
    {
        const char *text;
        int errnum;
        const char *msg;
    } errors[] = {
        {"\xCE\xB1", 2590, "Glyph for Unicode value U+03B1 not found in font 'Helvetica'"},
        {"\xC5\x81", 2591,
         "Unicode value U+0141 not allowed for output encoding of font 'Helvetica'"},
    };
    for (const Case &c : errors)
    {
        Fresh();
        to.font = Load("Helvetica", "winansi");
        to.textformat = pdc_tf_utf8;
        to.glyphcheck = PDF_GLYPHCHECK_ERROR;
        Converted r = Convert(c.text);
        EXPECT_EQ(c.errnum, r.errnum);
        EXPECT_EQ(c.msg, r.msg);
    }
}

// The replacement is a property of the font, given when it is loaded, while the check mode is a
// text option. Both halves therefore use the same mode and differ in the load option.
TEST_F(ConvTest, ReplacementCharacterOfTheFontDropsOrRefuses)
{
    to.textformat = pdc_tf_utf8;
    to.glyphcheck = PDF_GLYPHCHECK_REPLACE;
    to.font = Load("Helvetica", "winansi", "replacementchar=drop");
    const pdc_ushort a = Glyph(to.font, 'a');
    // Dropping leaves no entry behind, not even a 0: three characters go in and two glyphs come
    // out.
    EXPECT_EQ((std::vector<pdc_ushort>{a, a}), Convert("a\xCE\xB1"
                                                       "a")
                                                   .glyphs);

    Fresh();
    to.textformat = pdc_tf_utf8;
    to.glyphcheck = PDF_GLYPHCHECK_REPLACE;
    to.font = Load("Helvetica", "winansi", "replacementchar=error");
    // With this load option the replace mode fails with the same number and message as the error
    // mode does for a missing glyph.
    Converted r = Convert("a\xCE\xB1");
    EXPECT_EQ(2590, r.errnum);
    EXPECT_EQ("Glyph for Unicode value U+03B1 not found in font 'Helvetica'", r.msg);
}

TEST_F(ConvTest, NotdefIsRefusedWhereTheStandardForbidsIt)
{
    to.font = Load("Helvetica", "winansi");
    to.textformat = pdc_tf_utf8;
    // With the check off, alpha turns into glyph 0 without complaint, so it is the rule of the
    // standard that refuses the text and not the glyph check.
    to.glyphcheck = PDF_GLYPHCHECK_NONE;
    // the levels that forbid .notdef need embedded fonts, which only font files give: the
    // level is set on the object for this conversion alone
    struct Level
    {
        // Points into the PDF object, so one loop can set pdfua, pdfa or pdfx and put the field
        // back to 0 afterwards.
        int *field;
        int value;
    } levels[] = {{&p->pdfua, 1}, {&p->pdfa, 1}, {&p->pdfa, 2}, {&p->pdfa, 3},
                  {&p->pdfa, 8},  {&p->pdfx, 4}, {&p->pdfx, 5}};
    for (const Level &l : levels)
    {
        *l.field = l.value;
        // Raising is off, so the failure comes back as a flag and the same object can go on to the
        // next level. Number and message are still recorded on the object, where the checks below
        // read them.
        Converted r = Convert("\xCE\xB1", 0, nullptr, 0);
        *l.field = 0;
        EXPECT_EQ(PDF_TF_FAILED, r.flags);
        EXPECT_EQ(3345, PDF_get_errnum(p));
        EXPECT_STREQ("Glyph id 0 (notdef character) not allowed in PDF/A-2/3, PDF/UA and PDF/X-4/5",
                     PDF_get_errmsg(p));
    }
    // PDF/X-3 allows it
    p->pdfx = 3;
    EXPECT_EQ((std::vector<pdc_ushort>{0}), Convert("\xCE\xB1").glyphs);
    p->pdfx = 0;
}

// Compares a decomposed and a composed spelling of e-acute. Both give the same glyph under nfc,
// but an ActualText is asked for only where normalisation altered the text.
TEST_F(ConvTest, NormalisationChangesTheTextOnlyWhenItMust)
{
    int h = Load("Helvetica", "winansi");
    to.font = h;
    to.textformat = pdc_tf_utf8;
    to.actualtext = 1;
    to.normalize = 4; // nfc
    // The letter e and the combining acute U+0301 are two characters that compose to U+00E9, hence
    // one glyph.
    Converted composed = Convert("e\xCC\x81");
    EXPECT_EQ((std::vector<pdc_ushort>{Glyph(h, 0xE9)}), composed.glyphs);
    EXPECT_EQ(PDF_TF_ACTUALTEXT, composed.flags);
    int n = 0;
    // The text kept for ActualText is the normalised one: a single value 0xE9, not the two
    // characters the client passed.
    const pdc_ushort *at = pdf_get_actualtext_unicodes(p, &n);
    ASSERT_EQ(1, n);
    EXPECT_EQ(0xE9, at[0]);

    Converted same = Convert("\xC3\xA9");
    EXPECT_EQ(composed.glyphs, same.glyphs);
    // The input is already composed, so normalisation leaves it alone and no flag is raised.
    EXPECT_EQ(0, same.flags);

    // measuring keeps no ActualText
    Convert("\xC3\xA9", PDF_TF_MEASURE);
    // A null pointer is expected, not the text kept by an earlier conversion of this test.
    EXPECT_EQ(nullptr, pdf_get_actualtext_unicodes(p, &n));

    to.normalize = 1; // none
    // Just the count is checked: unnormalised, the letter and the accent stay two entries,
    // whatever the accent is turned into.
    EXPECT_EQ(2u, Convert("e\xCC\x81").glyphs.size());
}

TEST_F(ConvTest, ScriptsAreCountedForEveryIcuScriptCode)
{
    to.font = Load("Helvetica", "winansi");
    to.textformat = pdc_tf_utf8;
    pdf_fitres st{};
    pdf_init_fitres(nullptr, &st);
    // Greek, Cyrillic twice, Latin, and Adlam (an ICU code above 157)
    Convert("\xCE\xB1\xD0\xB4\xD0\xB6"
            "a\xF0\x9E\xA4\x80",
            0, &st);
    // The counts are indexed directly by the ICU script code, so the array has to reach past the
    // highest code that can occur, Adlam's included.
    EXPECT_EQ(1, st.scriptcounts[USCRIPT_GREEK]);
    EXPECT_EQ(2, st.scriptcounts[USCRIPT_CYRILLIC]);
    EXPECT_EQ(1, st.scriptcounts[USCRIPT_LATIN]);
    ASSERT_GT(USCRIPT_ADLAM, 157);
    EXPECT_EQ(1, st.scriptcounts[USCRIPT_ADLAM]);
    // Characters without a glyph are still counted for their script: alpha, the two Cyrillic
    // letters and the Adlam letter are unknown, while the Latin a is not.
    EXPECT_EQ(4, st.unknownchars);

    // The script with the highest count comes first: Cyrillic with 2, then Greek and Adlam with 1
    // each. Latin is counted but not listed. The function returns a string index, which
    // PDF_get_string turns into text.
    int idx = pdf_get_scriptlist(p, st.scriptcounts);
    EXPECT_STREQ("cyrl grek adlm", PDF_get_string(p, idx, 0));
    pdf_init_fitres(nullptr, &st);
    // With all counts at zero the list is a single space, not an empty string.
    EXPECT_STREQ(" ", PDF_get_string(p, pdf_get_scriptlist(p, st.scriptcounts), 0));
}

// CIDs of a Unicode value in a CMap file of poppler-data, read by the test's own reader.
long FileCid(const std::string &file, long code)
{
    for (const vtest::FileMapping &m : vtest::ReadFileMappings(file, false))
    {
        // The ends of an entry are byte strings and are folded into numbers with the first byte
        // highest: 82 A0 becomes 0x82 * 256 + 0xA0 = 0x82A0. The code length is lost in this, so a
        // one-byte 41 and a two-byte 00 41 compare as equal.
        long lo = 0, hi = 0;
        for (unsigned char b : m.first)
            lo = lo * 256 + b;
        for (unsigned char b : m.last)
            hi = hi * 256 + b;
        // The target of a range belongs to its first code and rises by one with each code. A range
        // 0x20 to 0x7E with target 1 would give A (0x41) the CID 1 + 0x21 = 34. The first entry
        // that covers the code wins.
        if (code >= lo && code <= hi)
            return m.target + (m.range ? code - lo : 0);
    }
    // Stands for a code that no entry covers. A caller that uses the result as an array index has
    // to rule this value out first.
    return -1;
}

TEST_F(ConvTest, StandardCjkFontsMapThroughTheirCMaps)
{
    VTEST_REQUIRE_POPPLER_CMAPS();
    int h = Load("STSong-Light", "UniGB-UCS2-H");
    to.font = h;
    to.textformat = pdc_tf_utf8;
    Converted uni = Convert("\xE4\xB8\xAD\xE6\x96\x87"); // U+4E2D U+6587
    ASSERT_EQ(0, uni.errnum) << uni.msg;
    std::string gb = std::string(vtest::kPopplerCMaps) + "/Adobe-GB1/UniGB-UCS2-H";
    EXPECT_EQ(
        (std::vector<pdc_ushort>{(pdc_ushort)FileCid(gb, 0x4E2D), (pdc_ushort)FileCid(gb, 0x6587)}),
        uni.glyphs);
    int n = 2;
    const pdc_ushort *u = pdf_get_text_unicodes(p, Font(h), uni.glyphs.data(), &n);
    ASSERT_EQ(2, n);
    EXPECT_EQ(0x4E2D, u[0]);
    EXPECT_EQ(0x6587, u[1]);

    // Shift-JIS codes through a CMap that is not Unicode: the font keeps the client's bytes,
    // measures them through the CMap and reads them back through it
    int k = Load("HeiseiMin-W3", "90ms-RKSJ-H");
    pdf_font *jf = Font(k);
    to.font = k;
    to.textformat = pdc_tf_bytes;
    // The checks that follow expect codes and not CIDs in the glyph array, so the test stops here
    // if the font does not work that way.
    ASSERT_TRUE(pdf_font_keeps_cmap_codes(jf));
    std::string rksj = std::string(vtest::kPopplerCMaps) + "/Adobe-Japan1/90ms-RKSJ-H";
    long cid_a = FileCid(rksj, 0x82A0), cid_A = FileCid(rksj, 'A');
    // Both CIDs index the width table further down, where the -1 of a failed lookup would read
    // outside it.
    ASSERT_GT(cid_a, 0);
    ASSERT_GT(cid_A, 0);
    pdc_ushort *g = nullptr;
    int count = 0;
    double width = 0;
    const pdc_ushort *back = nullptr;
    int nback = 0;
    // The three calls run inside the error-catching macro, and their results go to variables
    // declared outside it so that they can be checked afterwards. The count goes in through nback
    // and is overwritten there, so count itself stays untouched.
    ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, {
                  EXPECT_EQ(0, pdf_convert_textstring(p,
                                                      reinterpret_cast<const pdc_byte *>("\x82\xA0"
                                                                                         "A"),
                                                      3, 0, &to, nullptr, &g, &count, 1));
                  width = pdf_calculate_textwidth(p, g, 0, count - 1, 0, &to, nullptr);
                  nback = count;
                  back = pdf_get_text_unicodes(p, jf, g, &nback);
              }));
    ASSERT_EQ(2, count);
    EXPECT_EQ(0x82A0, g[0]);
    // A one-byte code is kept in the high byte: 41 becomes 0x4100, while the two-byte code 82 A0
    // fills the whole value.
    EXPECT_EQ(0x4100, g[1]);
    // Widths are stored by CID, so the kept codes must be mapped before the lookup; 0x82A0 itself
    // is not an index into this table. Dividing by 100 turns thousandths into a width at size 10.
    EXPECT_NEAR((jf->ft.gid2width[cid_a] + jf->ft.gid2width[cid_A]) / 100.0, width, 1e-9);
    ASSERT_EQ(2, nback);
    // In Shift-JIS the code 82 A0 is the hiragana letter U+3042, so the way back yields real
    // Unicode and not the kept code.
    EXPECT_EQ(0x3042, back[0]);
    EXPECT_EQ('A', back[1]);
    // another format is warned about and read as bytes
    std::string logname = Path("cmap-format.log");
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
    to.textformat = pdc_tf_utf8;
    EXPECT_EQ((std::vector<pdc_ushort>{0x4100}), Convert("A").glyphs);
    PDF_set_option(p, "logging={disable}");
    EXPECT_NE(std::string::npos,
              vtest::ReadFile(logname).find("Bad textformat 'utf8' (must be 'bytes')"))
        << vtest::ReadFile(logname);

    // a CMap font whose codes become CIDs (fonts from files with such CMaps)
    jf->unicodefont = 1;
    // The format goes back to bytes, since the case before left utf8 in the option record.
    to.textformat = pdc_tf_bytes;
    EXPECT_EQ((std::vector<pdc_ushort>{(pdc_ushort)cid_a, (pdc_ushort)cid_A}), Convert("\x82\xA0"
                                                                                       "A")
                                                                                   .glyphs);
    // without the flag CR and LF are codes of the CMap, with it one marker pair
    EXPECT_EQ(2u, Convert("\r\n").glyphs.size());
    const pdc_ushort n2 = static_cast<pdc_ushort>(jf->ft.numglyphs);
    // The marker starts with the glyph count, just as in a font without a CMap, and CR LF again
    // shrinks to one 0x0A.
    EXPECT_EQ((std::vector<pdc_ushort>{(pdc_ushort)cid_a, n2, 0x0A}),
              Convert("\x82\xA0\r\n", PDF_TF_LINEBREAKS).glyphs);
    // The flag was changed on the loaded font itself, so it is taken back before the font is used
    // again.
    jf->unicodefont = 0;

    // a byte sequence that is no code of the CMap
    Converted bad = Convert("A\x82");
    EXPECT_EQ(7105, bad.errnum);
    EXPECT_EQ("Illegal code sequence '\\x82' at text position 1 for CMap '90ms-RKSJ-H'", bad.msg);
}

TEST_F(ConvTest, GlyphIdTextIsCheckedAgainstTheFont)
{
    int h = Load("Helvetica", "winansi");
    pdf_font *f = Font(h);
    // a font addressed by glyph ids: 16-bit values taken as they are
    f->ft.enc = pdc_glyphid;
    // Two bytes per value go with glyph id text, so the code size has to be changed together with
    // the encoding.
    f->codesize = 2;
    to.font = h;
    to.textformat = pdc_tf_utf16;
    const pdc_ushort n = static_cast<pdc_ushort>(f->ft.numglyphs);
    // Valid ids end at numglyphs - 1, so n is the first one the font does not have, while 5 lies
    // inside.
    pdc_ushort in[] = {5, n};
    // The string copies the array's memory, so its values are in host byte order, which is how the
    // utf16 format reads a text without a mark.
    std::string text(reinterpret_cast<const char *>(in), sizeof in);

    to.glyphcheck = PDF_GLYPHCHECK_NONE;
    EXPECT_EQ((std::vector<pdc_ushort>{5, 0}), Convert(text).glyphs);
    to.glyphcheck = PDF_GLYPHCHECK_REPLACE;
    EXPECT_EQ((std::vector<pdc_ushort>{5, f->nbspgid}), Convert(text).glyphs);
    to.glyphcheck = PDF_GLYPHCHECK_ERROR;
    // The error mode comes last because its exception ends the use of this object; the two modes
    // before it return normally.
    Converted r = Convert(text);
    EXPECT_EQ(2564, r.errnum);
    EXPECT_EQ("Glyph with id " + std::to_string(n) + " not found in font 'Helvetica'", r.msg);
}

TEST_F(ConvTest, ResultRecordStartsEmptyAndBboxCallsLeaveItsCorners)
{
    pdf_fitres fr;
    // Filling the record with a non-zero pattern first makes a field that the set-up skips show up
    // as rubbish instead of as a lucky 0.
    memset(&fr, 0x5A, sizeof fr);
    pdf_init_fitres(nullptr, &fr);
    EXPECT_EQ((pdc_uint32)PDF_TF_MEASURE, fr.flags);
    EXPECT_EQ(1, fr.raiseerrors);
    EXPECT_EQ(0, fr.replacedchars + fr.unknownchars + fr.righttoleft);
    EXPECT_EQ(0.0, fr.width + fr.height + fr.pathlength);
    for (int c : fr.scriptcounts)
        ASSERT_EQ(0, c);
    // Without options the record asks for errors to be raised; with options it follows
    // textwarning, here 0.
    to.textwarning = 0;
    pdf_init_fitres(&to, &fr);
    EXPECT_EQ(0, fr.raiseerrors);

    pdc_vector corners[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    memcpy(fr.corners, corners, sizeof corners);
    // Doubles both axes and shifts x by 1: x 0 and 10 become 1 and 21, y 5 becomes 10.
    pdc_matrix twice = {2, 0, 0, 2, 1, 0};
    pdc_rectangle r;
    pdf_get_fitres_bbox(p, &fr, &twice, &r);
    EXPECT_EQ(1, r.llx);
    EXPECT_EQ(21, r.urx);
    EXPECT_EQ(10, r.ury);
    // a second query transforms the same corners again, not the first result
    pdf_get_fitres_bbox(p, &fr, &twice, &r);
    EXPECT_EQ(1, r.llx);
    EXPECT_EQ(21, r.urx);
    EXPECT_EQ(10, r.ury);
    // The stored corner still has its x of 10; had the result been written back it would be 21,
    // and each further query would move the box again.
    EXPECT_EQ(10, fr.corners[2].x);
    // without a matrix: into the current user coordinates
    PDF_translate(p, 100, 0);
    // The origin now lies 100 to the right, so the corner at x 0 has the user coordinate -100.
    pdf_get_fitres_bbox(p, &fr, nullptr, &r);
    EXPECT_EQ(-100, r.llx);
}

// Every text format and font kind written by show and read back by poppler.
TEST(ConvRoundTrip, TextFormatsAndFontKindsReadBackThroughPdftotext)
{
    struct Case
    {
        const char *font, *encoding, *textoptions;
        // A std::string and not a char pointer, because the UTF-16 rows contain zero bytes and the
        // show call is given the full size.
        std::string text;
        const char *want; // UTF-8
        bool cmaps;
    } cases[] = {
        {"Helvetica", "winansi", "textformat=bytes",
         "Gr\xFC\xDF"
         "e",
         "Grüße", false},
        {"Helvetica", "winansi", "textformat=utf8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         "Grüße €", false},
        {"Helvetica", "winansi", "textformat=auto",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "café", false},
        {"Helvetica", "winansi", "textformat=utf16be", std::string("\0G\0r\0\xFC\0\xDF\0e", 10),
         "Grüße", false},
        {"Helvetica", "winansi", "textformat=utf16le", std::string("G\0r\0\xFC\0\xDF\0e\0", 10),
         "Grüße", false},
        {"Helvetica", "winansi", "textformat=utf8 charref=true", "&lt;na&iuml;ve&gt; &#x20AC;",
         "<naïve> €", false},
        {"Times-Roman", "macroman", "textformat=bytes", "Caf\x8E", "Café", false},
        {"Helvetica", "iso8859-2", "textformat=utf8",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "Łódź", false},
        {"STSong-Light", "UniGB-UCS2-H", "textformat=utf8", "\xE4\xB8\xAD\xE6\x96\x87", "中文",
         true},
        {"HeiseiMin-W3", "90ms-RKSJ-H", "textformat=bytes", "\x82\xA0\x82\xA2", "あい", true},
    };
    for (const Case &c : cases)
    {
        // Only the CJK rows depend on the CMap files; the others run without them.
        if (c.cmaps && !vtest::HavePopplerCMaps())
            continue;
        vtest::ClientEnv env;
        PDF *p = env.New();
        // The name is built from the encoding alone, so the winansi rows write to the same path
        // one after the other. This works because each file is read back before the next row
        // starts.
        std::string path = vtest::TempPath(std::string("roundtrip-") + c.encoding + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        // The path has to be known before the font is loaded, since the CJK encodings are CMaps
        // looked up by name.
        PDF_set_option(p, (std::string("searchpath={") + vtest::kPopplerCMaps + "}").c_str());
        PDF_begin_page_ext(p, 595, 842, "");
        int errnum = VTEST_PDF_ERRNUM(p, {
            int h = PDF_load_font(p, c.font, 0, c.encoding, "errorpolicy=exception");
            PDF_setfont(p, h, 12);
            PDF_set_text_option(p, c.textoptions);
            PDF_show_xy2(p, c.text.data(), (int)c.text.size(), 50, 700);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        // The message is read from p, so this check must come before PDF_delete.
        EXPECT_EQ(0, errnum) << c.encoding << " " << c.textoptions << ": " << PDF_get_errmsg(p);
        PDF_delete(p);
        // After an error the document was not finished, so there is nothing to read back.
        if (errnum != 0)
            continue;
        EXPECT_QPDF_OK(path);
        std::string text = vtest::PdfToText(path);
        // pdftotext ends a page with line and form feeds; they are cut off so that want holds just
        // the text itself.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\f'))
            text.pop_back();
        EXPECT_EQ(c.want, text) << c.font << " " << c.encoding << " " << c.textoptions;
    }
}

} // namespace
