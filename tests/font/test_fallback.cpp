// Fallback fonts and forced characters: the lists a load builds from its fallbackfonts
// option, the run-time additions, the lookups of the glyph mapping, the errors of the
// option lists, and documents that use a fallback font read back by qpdf and pdffonts.
#include "font_test_util.h"

#include "options/pdc_encoding.h"

using vtest::FontTest;

namespace
{

const char *const kDejaVu = vtest::kDejaVuSans;

// Joins a fixture's folder and file name to the VELLOX_FIXTURES root, so the files do not depend
// on the working directory of the test run.
std::string Fixture(const char *dir, const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/" + dir + "/" + name;
}

} // namespace

// Gives each test a library object in which the name DejaVuSans already leads to a TrueType file.
// The standard fonts such as Helvetica and Symbol are loaded by name with no outline set.
struct FallbackTest : FontTest
{
    void SetUp() override
    {
        FontTest::SetUp();
        // GTEST_SKIP returns from SetUp, so the outline is not set, and googletest then does not
        // run the test body either. The tests of this fixture therefore need no check of their own
        // for the file.
        if (!vtest::FileExists(kDejaVu))
            GTEST_SKIP() << kDejaVu << " missing (Debian package fonts-dejavu-core)";
        AddOutline("DejaVuSans", kDejaVu);
    }

    // Ties a font name to a file through the FontOutline option. The setting belongs to the
    // current library object, so it has to be made again once a raised error has replaced that
    // object.
    void AddOutline(const std::string &name, const std::string &file)
    {
        PDF_set_option(p, ("FontOutline={" + name + " {" + file + "}}").c_str());
    }

    // The warnings of `body`, as the log writes them.
    template <typename F> std::string Warnings(F &&body)
    {
        // Logging is switched on just before the body and off just after it, with warning as the
        // one class named, so the text returned covers this body's calls and not the setup before
        // them.
        std::string logname = Path("fallback-warnings.log");
        PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
        body();
        PDF_set_option(p, "logging={disable}");
        return vtest::ReadFile(logname);
    }

    // The result is a double even where it stands for a font handle. The callers compare it with
    // int handles or cast it, and -1 means that no font supplies the character.
    double Info(int font, const char *kw, const char *opts)
    {
        return PDF_info_font(p, font, kw, opts);
    }
};

// Entry 0 is Symbol with the small Greek letters forced, entry 1 is DejaVu Sans with nothing
// forced. Forced characters come from entry 0 even though entry 1 has them too; other characters
// missing from the main font are looked for in the entries in order.
const char kGreekAndDejaVu[] = "fallbackfonts={{fontname=Symbol encoding=builtin "
                               "forcechars={U+03B1-U+03C9}} {fontname=DejaVuSans encoding=unicode}}";

// Follows one load through each way of asking: the arrays of the font record first, then the
// fallbackfont keyword, then the lookup functions that the glyph mapping uses. All of them have to
// name the same fallback font for a character.
TEST_F(FallbackTest, LoadBuildsTheListsAndInfoFontAnswersWhichFontSuppliesACharacter)
{
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", kGreekAndDejaVu);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    pdf_font *font = Font(h);
    ASSERT_EQ(2, font->nfallbackfonts);
    // An entry holds the handle of a font that is loaded in its own right, so its record can be
    // fetched like that of the main font.
    int sym = font->fallbackfonts[0].font;
    int dejavu = font->fallbackfonts[1].font;
    EXPECT_STREQ("Symbol", Font(sym)->ft.name);
    EXPECT_STREQ("DejaVuSans", Font(dejavu)->ft.name);

    // alpha to omega from Symbol, sorted; Symbol's mu is U+00B5, so U+03BC is skipped
    ASSERT_EQ(24, font->nforcechars);
    // The range has 25 values and one is skipped, which leaves 24. Index 10 is U+03BB; index 11
    // would be U+03BC, so from there on one is added: index 11 gives U+03BD and index 23 gives
    // U+03C9.
    for (int i = 0; i < font->nforcechars; ++i)
    {
        const pdf_forcechar &fc = font->forcechars[i];
        EXPECT_EQ(0x03B1 + i + (i >= 11 ? 1 : 0), fc.unicode);
        // This field is the position in the fallbackfonts array, not a font handle. The handle is
        // found through that entry, and the glyph number below counts in the fallback font, not in
        // the main font.
        EXPECT_EQ(0, fc.fallback);
        EXPECT_EQ(static_cast<pdc_uint32>(fnt_unicode2gid(&Font(sym)->ft, fc.unicode)), fc.gid);
    }
    EXPECT_STREQ("alpha", font->forcechars[0].glyphname);

    // The expected value is a handle: that of a fallback font, that of the main font itself when
    // it has the character, or -1.
    struct Case
    {
        const char *why, *opts;
        int expect;
    } cases[] = {
        {"a forced character", "unicode=U+03B1", sym},
        {"the last forced character", "unicode=U+03C9", sym},
        {"the font's own character", "unicode=A", h},
        {"U+0000 is the font's own", "unicode=U+0000", h},
        {"only the second fallback font has it", "unicode=U+0416", dejavu},
        {"a capital Greek letter is not forced: DejaVu has it", "unicode=U+0394", dejavu},
        {"no font has it", "unicode=U+4E00", -1},
        {"no Unicode value asked", "", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expect, Info(h, "fallbackfont", c.opts)) << c.why;

    // the text output reads the same list through its seam
    const pdf_fallbackfont *entries = nullptr;
    // The call returns the number of entries and points at the font's own array. The addresses are
    // compared, so a copy with equal contents would fail here.
    EXPECT_EQ(2, pdf_get_fallback_fonts(p, font, &entries));
    EXPECT_EQ(static_cast<const void *>(font->fallbackfonts), static_cast<const void *>(entries));

    pdc_ushort gid = 0;
    // Searches the forced characters alone and returns the position of the fallback entry, here 0
    // for Symbol. Capital alpha, U+0391, is not in the forced range and gives -1, although DejaVu
    // Sans has it. The glyph pointer may be null when just the position is wanted.
    EXPECT_EQ(0, pdf_find_glyph_interval(font, 0x03C0, &gid));
    EXPECT_EQ(fnt_unicode2gid(&Font(sym)->ft, 0x03C0), gid);
    EXPECT_EQ(-1, pdf_find_glyph_interval(font, 0x0391, nullptr));
    // The general search goes through the entries by their own glyphs and returns the position of
    // the one that has the character: 1 is DejaVu Sans. For U+4E00 no entry has a glyph and the
    // result is -1.
    EXPECT_EQ(1, pdf_find_fallback_glyph(p, font, 0x0416, 0, &gid));
    EXPECT_EQ(fnt_unicode2gid(&Font(dejavu)->ft, 0x0416), gid);
    EXPECT_EQ(-1, pdf_find_fallback_glyph(p, font, 0x4E00, 0, &gid));
}

// A copy made for another encoding answers from the fallback lists of the font it was copied from,
// before and after an addition.
TEST_F(FallbackTest, CopiesUseTheListsOfTheirMaster)
{
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", kGreekAndDejaVu);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    int cp = 0;
    int copy = pdf_copy_simple_font(p, nullptr, Font(h), pdc_find_encoding(p->pdc, "iso8859-2", &cp));
    ASSERT_GE(copy, 0) << PDF_get_errmsg(p);
    int sym = Font(h)->fallbackfonts[0].font;
    EXPECT_EQ(sym, Info(copy, "fallbackfont", "unicode=U+03B1"));
    const pdf_fallbackfont *entries = nullptr;
    EXPECT_EQ(2, pdf_get_fallback_fonts(p, Font(copy), &entries));

    // an addition through the copy goes to the master, whose array moves
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    int add[] = {courier};
    pdf_add_fallbackfonts(p, copy, add, 1, "forcechars={U+0040}", 1, 0);
    EXPECT_EQ(3, Font(h)->nfallbackfonts);
    // The array may have moved while it grew, so the pointer fetched earlier is no longer to be
    // used and is asked for again.
    EXPECT_EQ(3, pdf_get_fallback_fonts(p, Font(copy), &entries));
    // The commercial at is an ordinary character of Helvetica in this encoding, yet Courier is the
    // answer: a forced character goes before the main font's own glyph.
    EXPECT_EQ(courier, Info(copy, "fallbackfont", "unicode=U+0040"));
    // The characters forced at load time still lead to Symbol after the addition has put new ones
    // into the list.
    EXPECT_EQ(sym, Info(h, "fallbackfont", "unicode=U+03C9"));
}

// Handles that cross the API start at 1 in this mode, while the font records keep slots that start
// at 0. The test checks each crossing: the load's result, the font option, and the answer of
// PDF_info_font.
TEST_F(FallbackTest, OneBasedClientsSeeOneBasedHandles)
{
    p->pdc->hastobepos = pdc_true;
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    ASSERT_EQ(1, courier);
    int h = PDF_load_font(p, "Helvetica", 0, "winansi",
                          "fallbackfonts={{font=1 forcechars={U+0040}} "
                          "{fontname=Symbol encoding=builtin}}");
    ASSERT_GE(h, 1) << PDF_get_errmsg(p);
    // Font() takes the slot, so the one-based handle is lowered by one before the record is
    // fetched.
    pdf_font *font = Font(h - 1);
    EXPECT_EQ(0, font->fallbackfonts[0].font) << "stored as the slot";
    EXPECT_EQ(1, Info(h, "fallbackfont", "unicode=U+0040"));
    EXPECT_EQ(h, Info(h, "fallbackfont", "unicode=A"));
    EXPECT_EQ(font->fallbackfonts[1].font + 1, Info(h, "fallbackfont", "unicode=U+2200"));
    // The answer for no font stays -1; the shift by one applies to real handles and must not turn
    // it into 0.
    EXPECT_EQ(-1, Info(h, "fallbackfont", "unicode=U+4E00"));
}

// Sizes and rises are stored as one number with a flag that tells how to read it. With the
// relative flag 80% is kept as 0.8 and -20% as -0.2; without it the number 10 is kept as 10.0.
TEST_F(FallbackTest, SizeRiseAndTheFontOption)
{
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    struct Case
    {
        const char *why, *entry;
        double size, rise;
        pdc_uint32 flags;
    } cases[] = {
        {"no size: the size of the text", "fontname=Symbol encoding=builtin", 1.0, 0.0,
         PDF_FB_RELFONTSIZE},
        {"a percentage is relative", "fontname=Symbol encoding=builtin fontsize=80%", 0.8, 0.0,
         PDF_FB_RELFONTSIZE},
        {"a number is absolute", "fontname=Symbol encoding=builtin fontsize=10", 10.0, 0.0, 0},
        {"a relative rise", "fontname=Symbol encoding=builtin textrise=-20%", 1.0, -0.2,
         PDF_FB_RELFONTSIZE | PDF_FB_RELTEXTRISE},
        {"an absolute rise", "fontname=Symbol encoding=builtin textrise=3 fontsize=50%", 0.5, 3.0,
         PDF_FB_RELFONTSIZE},
    };
    // Each turn loads a new Helvetica with its own list and closes it again, so the rows do not
    // build on each other.
    for (const Case &c : cases)
    {
        int h = PDF_load_font(p, "Helvetica", 0, "winansi",
                              (std::string("fallbackfonts={{") + c.entry + "}}").c_str());
        ASSERT_GE(h, 0) << c.why << ": " << PDF_get_errmsg(p);
        const pdf_fallbackfont &fb = Font(h)->fallbackfonts[0];
        EXPECT_DOUBLE_EQ(c.size, fb.fontsize) << c.why;
        EXPECT_DOUBLE_EQ(c.rise, fb.textrise) << c.why;
        EXPECT_EQ(c.flags, fb.flags) << c.why;
        PDF_close_font(p, h);
    }

    // a font handle wins over a font name, with a warning
    int h = -1;
    std::string log = Warnings([&] {
        h = PDF_load_font(p, "Helvetica", 0, "winansi",
                          ("fallbackfonts={{font=" + std::to_string(courier) +
                           " fontname=Symbol encoding=builtin}}").c_str());
    });
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(courier, Font(h)->fallbackfonts[0].font);
    EXPECT_NE(std::string::npos,
              log.find("Option list of fallback font 0: Option 'fontname' will be ignored "
                       "(specified option 'font' is dominant)"))
        << log;
}

// Covers what goes into the forced list: ranges with gaps, the keyword all, and values that are
// named more than once. It ends with how fonts with such lists stand apart in the font cache.
TEST_F(FallbackTest, ForcedRangesAndAll)
{
    // Symbol has no glyph for U+03A2 (unassigned) and U+0394 (its Delta is U+2206)
    int h = PDF_load_font(p, "Helvetica", 0, "winansi",
                          "fallbackfonts={{fontname=Symbol encoding=builtin "
                          "forcechars={U+0391-U+03A8 U+2200}}}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // U+0391 to U+03A8 are 24 values; two have no glyph in Symbol and U+2200 adds one, which makes
    // 23. Both ends of the range must have glyphs, because a missing end is an error and not a
    // gap.
    EXPECT_EQ(24 - 2 + 1, Font(h)->nforcechars) << "gaps inside a range are skipped";
    EXPECT_EQ(0, pdf_find_glyph_interval(Font(h), 0x2200, nullptr));
    EXPECT_EQ(-1, pdf_find_glyph_interval(Font(h), 0x03A2, nullptr));

    // "all": one entry per glyph from glyph 1 on, sorted afterwards
    std::string uvs = Fixture("fontfile", "uvs.ttf");
    AddOutline("UvsTest", uvs);
    int all = PDF_load_font(p, "Helvetica", 0, "winansi",
                            "fallbackfonts={{fontname=UvsTest encoding=unicode forcechars=all}}");
    ASSERT_GE(all, 0) << PDF_get_errmsg(p);
    pdf_font *fb = Font(Font(all)->fallbackfonts[0].font);
    ASSERT_EQ(fb->ft.numglyphs - 1, Font(all)->nforcechars);
    // Entries are made for glyphs here, not for distinct characters, so neighbours may have the
    // same Unicode value. The order has to be ascending for the lookup but need not be strict.
    for (int i = 1; i < Font(all)->nforcechars; ++i)
        EXPECT_LE(Font(all)->forcechars[i - 1].unicode, Font(all)->forcechars[i].unicode);
    EXPECT_EQ(Font(all)->fallbackfonts[0].font, Info(all, "fallbackfont", "unicode=U+82A6"));

    // repeated and overlapping values are walked once: one entry per character
    std::string once = "fallbackfonts={{fontname=DejaVuSans encoding=unicode forcechars={U+0020-U+FFFD}}}";
    // The keyword is given twice and the large range 500 times, each time with a small range that
    // lies inside it.
    std::string many = "fallbackfonts={{fontname=DejaVuSans encoding=unicode forcechars={all all";
    for (int i = 0; i < 500; ++i)
        many += " U+0020-U+FFFD U+0041-U+0042";
    many += "}}}";
    int one = PDF_load_font(p, "Times-Roman", 0, "winansi", once.c_str());
    int rep = PDF_load_font(p, "Courier", 0, "winansi", many.c_str());
    ASSERT_GE(one, 0) << PDF_get_errmsg(p);
    ASSERT_GE(rep, 0) << PDF_get_errmsg(p);
    int dvglyphs = Font(Font(rep)->fallbackfonts[0].font)->ft.numglyphs;
    // Guards the comparison after it: if the range had produced few or no entries, equal counts
    // would prove little.
    EXPECT_GT(Font(one)->nforcechars, 3000);
    // The keyword adds one entry for each glyph except glyph 0, and the ranges add what the single
    // range added in the other font. Any value walked twice would make the sum larger.
    EXPECT_EQ(Font(one)->nforcechars + dvglyphs - 1, Font(rep)->nforcechars);

    // fonts with fallback lists are not taken from the cache, nor handed to plain requests
    EXPECT_NE(h, all);
    int plain = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    EXPECT_NE(h, plain);
    EXPECT_NE(all, plain);
    EXPECT_EQ(0, Font(plain)->nfallbackfonts);
    // A second plain request gets the first plain font back, which shows that the cache does work
    // for this name and encoding and that the fallback lists made the difference above.
    EXPECT_EQ(plain, PDF_load_font(p, "Helvetica", 0, "winansi", ""));
}

// Provokes the errors one by one and compares number and full text, then checks how the error
// policy of the main load reaches the fallback fonts. The number in the messages is the position
// of the list, counted from 0.
TEST_F(FallbackTest, Errors)
{
    std::string full = Fixture("font", "full-glyph-range.ttf");
    AddOutline("FullGlyphRange", full);
    // the same font one glyph short: room for exactly one fallback font
    std::string data = vtest::ReadFile(full);
    // The table directory stands before the tables, so the first match is the directory record.
    // Its tag and checksum take eight bytes, and the big-endian file offset of the table follows
    // in bytes 8 to 11.
    size_t maxp = data.find("maxp");
    ASSERT_NE(std::string::npos, maxp);
    // The casts to unsigned char keep bytes above 0x7F from being widened as negative numbers. The
    // top byte is widened to size_t first, so that the shift by 24 cannot reach the sign bit of an
    // int.
    size_t off = (static_cast<size_t>(static_cast<unsigned char>(data[maxp + 8])) << 24) |
                 (static_cast<unsigned char>(data[maxp + 9]) << 16) |
                 (static_cast<unsigned char>(data[maxp + 10]) << 8) |
                 static_cast<unsigned char>(data[maxp + 11]);
    // The glyph count is the two-byte field at offset 4 of this table and becomes 0xFFFE, or
    // 65534. The limit is 65535 for glyphs and fallback fonts together: 65535 - 65534 leaves one
    // place, and the unchanged file leaves none.
    data[off + 4] = static_cast<char>(0xFF);
    data[off + 5] = static_cast<char>(0xFE);
    // The size is passed along because the font data contains zero bytes.
    std::string short1 = vtest::WriteTemp("glyph-range-one-short.ttf", data.data(), data.size());
    AddOutline("OneShort", short1);

    struct Case
    {
        const char *why, *font, *opts;
        int errnum;
        const char *msg;
    } cases[] = {
        {"no font and no font name", "Helvetica", "fallbackfonts={{encoding=winansi}}", 1428,
         "Option list of fallback font 0: Required option 'fontname' is missing"},
        {"no encoding", "Helvetica", "fallbackfonts={{fontname=Courier} {fontname=Symbol}}", 1428,
         "Option list of fallback font 0: Required option 'encoding' is missing"},
        {"the index of the failing list", "Helvetica",
         "fallbackfonts={{fontname=Courier encoding=winansi} {fontname=Symbol}}", 1428,
         "Option list of fallback font 1: Required option 'encoding' is missing"},
        {"an option a fallback list does not have", "Helvetica",
         "fallbackfonts={{fontname=Symbol encoding=builtin fallbackfonts={}}}", 1400,
         "Option list of fallback font 0: Unknown option 'fallbackfonts'"},
        {"a bad font handle", "Helvetica", "fallbackfonts={{font=77}}", 1434,
         "Option list of fallback font 0: Option 'font' has bad font handle 77"},
        {"a bad range", "Helvetica",
         "fallbackfonts={{fontname=Symbol encoding=builtin forcechars={U+0041-U+0042-U+0043}}}",
         2575, "Option list of fallback font 0: Invalid Unicode range 'U+0041-U+0042-U+0043'"},
        {"a fontsize below 0", "Helvetica",
         "fallbackfonts={{fontname=Symbol encoding=builtin fontsize=-1}}", 1416,
         "Option list of fallback font 0: Value -1 for option 'fontsize' is too small (minimum 0)"},
        {"the first character of a range has no glyph", "Helvetica",
         "fallbackfonts={{fontname=Symbol encoding=builtin forcechars={U+03A2-U+03A9}}}", 2590,
         "Option list of fallback font 0: Glyph for Unicode value U+03A2 not found in font "
         "'Symbol'"},
        {"the last character of a range has no glyph", "Helvetica",
         "fallbackfonts={{fontname=Symbol encoding=builtin forcechars={U+0391-U+03A2}}}", 2590,
         "Option list of fallback font 0: Glyph for Unicode value U+03A2 not found in font "
         "'Symbol'"},
        {"a fallback font that cannot be loaded", "Helvetica",
         "fallbackfonts={{fontname=NoSuchFont encoding=winansi}}", 2516,
         "Font 'NoSuchFont' with encoding 'winansi': Font file (AFM, PFM, TTF, OTF etc.) or host "
         "font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', or add "
         "its folder to 'SearchPath')"},
        {"65535 glyphs leave no room", "FullGlyphRange",
         "fallbackfonts={{fontname=Symbol encoding=builtin}}", 2524,
         "Font 'FullGlyphRange' with encoding 'unicode': Fallback fonts are not possible"},
        {"room for one fallback font", "OneShort",
         "fallbackfonts={{fontname=Symbol encoding=builtin} {fontname=Courier encoding=winansi}}",
         2525, "Font 'OneShort' with encoding 'unicode': Only 1 fallback fonts are possible"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        // The two TrueType files are loaded with the encoding unicode, which their expected
        // messages name as well.
        const char *enc = strcmp(c.font, "Helvetica") == 0 ? "winansi" : "unicode";
        EXPECT_EQ(c.errnum, LoadErr(c.font, enc, std::string(c.opts) + " errorpolicy=exception", &msg))
            << c.why << ": " << msg;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg) << c.why;
        }
        // a raise renews the library object
        AddOutline("FullGlyphRange", full);
        AddOutline("OneShort", short1);
        AddOutline("DejaVuSans", kDejaVu);
    }
    // one fallback font fits beside 65534 glyphs
    EXPECT_GE(PDF_load_font(p, "OneShort", 0, "unicode", "fallbackfonts={{fontname=Symbol encoding=builtin}}"), 0)
        << PDF_get_errmsg(p);
    // with errorpolicy=return the load gives -1 and keeps the message
    EXPECT_EQ(-1, PDF_load_font(p, "Helvetica", 0, "winansi",
                                "errorpolicy=return fallbackfonts={{fontname=Symbol encoding=builtin "
                                "forcechars={U+03A2}}}"));
    EXPECT_EQ(2590, PDF_get_errnum(p));
    // the main font's policy holds for the fallback font it loads
    EXPECT_EQ(-1, PDF_load_font(p, "Helvetica", 0, "winansi",
                                "errorpolicy=return fallbackfonts={{fontname=NoSuchFont encoding=winansi}}"));
    EXPECT_EQ(2516, PDF_get_errnum(p));
    // The global policy now says raise while the load says return. The load's own option must win,
    // for the main font and for the fallback font loaded on its behalf.
    PDF_set_option(p, "errorpolicy=exception");
    // Starts at a value the load does not give, so the -1 checked below shows that the call came
    // back instead of being left by a raise.
    int h = -2;
    EXPECT_EQ(0, Errnum([&] {
        h = PDF_load_font(p, "Helvetica", 0, "winansi",
                          "errorpolicy=return fallbackfonts={{fontname=NoSuchFont encoding=winansi}}");
    }));
    EXPECT_EQ(-1, h);
    EXPECT_EQ(2516, PDF_get_errnum(p));
}

// The later calls use plain numbers as handles: each is the position of the font in the names
// array, and font 5, Courier-Bold, is the one that receives the additions.
TEST_F(FallbackTest, AddedAtRunTimeWithoutRepeats)
{
    int fonts[6];
    const char *names[] = {"Helvetica", "Courier", "Times-Roman", "Symbol", "Helvetica-Bold",
                           "Courier-Bold"};
    for (int i = 0; i < 6; ++i)
        fonts[i] = PDF_load_font(p, names[i], 0, i == 3 ? "builtin" : "winansi", "");
    // The object is new, so six loads must give the handles 0 to 5. The rest of the test rests on
    // this, hence an assertion that stops it.
    ASSERT_EQ(5, fonts[5]);

    // Of these three handles one is left: 5 is the receiving font itself and the second 3 repeats
    // the first.
    int handles[] = {3, 5, 3};
    pdf_add_fallbackfonts(p, 5, handles, 3, nullptr, 0.5, 0);
    pdf_font *font = Font(5);
    ASSERT_EQ(1, font->nfallbackfonts);
    EXPECT_EQ(3, font->fallbackfonts[0].font);
    EXPECT_DOUBLE_EQ(0.5, font->fallbackfonts[0].fontsize);
    int again[] = {3};
    pdf_add_fallbackfonts(p, 5, again, 1, nullptr, 0.5, 0);
    EXPECT_EQ(1, font->nfallbackfonts);

    // an option list adds forced characters; the x-height ratio scales the size
    int two[] = {2, 1};
    pdf_add_fallbackfonts(p, 5, two, 2, "forcechars={U+0041-U+0043}", 1.0, 2.0);
    ASSERT_EQ(3, font->nfallbackfonts);
    EXPECT_EQ(2, font->fallbackfonts[1].font);
    EXPECT_EQ(1, font->fallbackfonts[2].font);
    // each list gives its own entry the characters; the lookup finds either entry
    EXPECT_EQ(6, font->nforcechars);
    int k = pdf_find_glyph_interval(font, 'B', nullptr);
    EXPECT_TRUE(k == 1 || k == 2) << k;
    // The list names no size and so gives its default of 1.0. The ratio of 2.0 passed in the same
    // call has no effect on an entry set up by an option list.
    EXPECT_DOUBLE_EQ(1.0, font->fallbackfonts[1].fontsize) << "the option list sets the size";

    int scaled[] = {0};
    pdf_add_fallbackfonts(p, 5, scaled, 1, nullptr, 10.0, 0.5);
    // Without an option list and with a ratio that is not 0, the size is multiplied by the ratio
    // and by the x-height of the receiving font in thousandths. An x-height of 500 would give 10 *
    // 0.5 * 0.5 = 2.5.
    EXPECT_DOUBLE_EQ(10.0 * 0.5 * Font(5)->ft.m.xHeight / 1000.0, font->fallbackfonts[3].fontsize);

    // a bad list raises with its entry's index
    int bad[] = {4};
    std::string msg;
    // The raise replaces the library object, so the font pointer taken above must not be used from
    // here on.
    EXPECT_EQ(2590, Errnum([&] { pdf_add_fallbackfonts(p, 5, bad, 1, "forcechars={U+4E00}", 1, 0); },
                           &msg));
    EXPECT_EQ("Option list of fallback font 4: Glyph for Unicode value U+4E00 not found in font "
              "'Helvetica-Bold'",
              msg);
}

// An entry stores just a handle, and handles are used again after a font is closed. Closing a font
// therefore has to clear it from the lists of other fonts, both on an explicit close and at the
// end of a document.
TEST_F(FallbackTest, AClosedFallbackFontIsForgotten)
{
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", kGreekAndDejaVu);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    int sym = Font(h)->fallbackfonts[0].font;
    PDF_close_font(p, sym);
    // The entry is marked with -1 and stays in its place. DejaVu Sans keeps position 1, so
    // positions stored elsewhere still point at the right entry.
    EXPECT_EQ(-1, Font(h)->fallbackfonts[0].font);
    for (int i = 0; i < Font(h)->nforcechars; ++i)
        EXPECT_EQ(nullptr, Font(h)->forcechars[i].glyphname) << "no name of a freed font";
    // the slot is taken by another font, which does not become a fallback font
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    // Courier gets the handle that Symbol had. Had the old number stayed in the list, Courier
    // would now be asked for the Greek letters.
    EXPECT_EQ(sym, courier);
    EXPECT_EQ(static_cast<int>(Font(h)->fallbackfonts[1].font), Info(h, "fallbackfont", "unicode=U+03B1"))
        << "DejaVu Sans, the other fallback font, has alpha";
    pdc_ushort gid = 0;
    EXPECT_EQ(1, pdf_find_fallback_glyph(p, Font(h), 0x03B1, 0, &gid));

    // fonts of a document go at its end, kept fonts stay: a kept font forgets the others
    std::string path = Path("fallback-kept.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // The option keepfont is given for Times-Roman and not inside the fallback list, so Symbol
    // goes when the document ends and Times-Roman remains.
    int kept = PDF_load_font(p, "Times-Roman", 0, "winansi",
                             "keepfont fallbackfonts={{fontname=Symbol encoding=builtin "
                             "forcechars={U+03B1}}}");
    ASSERT_GE(kept, 0) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    // Checked first, since the record of a font that had been released could not be read in the
    // next line.
    ASSERT_TRUE(pdf_font_is_valid(p, kept));
    EXPECT_EQ(-1, Font(kept)->fallbackfonts[0].font);
    EXPECT_EQ(-1, Info(kept, "fallbackfont", "unicode=U+03B1"));
}

// No text is shown. The used marks are set by hand on the main font, the fallback font and one
// glyph, and they decide which fonts reach the file.
TEST_F(FallbackTest, DocumentWithAFallbackFontUsed)
{
    std::string path = Path("fallback-used.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", kGreekAndDejaVu);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // The handle comes from the same question a client would ask, so the test does not depend on
    // the order of the entries.
    int dejavu = static_cast<int>(Info(h, "fallbackfont", "unicode=U+0416"));
    ASSERT_GE(dejavu, 0);
    pdf_font *fb = Font(dejavu);
    pdf_mark_font_used(p, h);
    pdf_mark_font_used(p, dejavu);
    pdf_set_unicode_glyph_used(p, fb, 0x0416, pdc_false);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_TRUE(vtest::QpdfCheck(path)) << path;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_NE(std::string::npos, fonts.find("Helvetica")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("DejaVuSans")) << fonts;
    EXPECT_EQ(std::string::npos, fonts.find("Symbol")) << "an unused fallback font is not written\n"
                                                       << fonts;
}

// A plain test without the fixture, because the sweep hands its own library object to the
// function. Loading, adding at run time and writing the document all happen inside, so that a
// failing allocation can hit any of these stages.
TEST(FallbackFaults, AllocationFailuresWhileLoadingWithTwoFallbackFonts)
{
    if (!vtest::FileExists(kDejaVu))
        GTEST_SKIP() << kDejaVu << " missing (Debian package fonts-dejavu-core)";
    std::string path = vtest::TempPath("fallback-sweep.pdf");
    std::string opts = std::string("FontOutline={DejaVuSans {") + kDejaVu + "}}";
    // built here: a raise would skip the destructor of a temporary inside the try level
    std::string loadopts = std::string(kGreekAndDejaVu) + " errorpolicy=exception";
    long swept = vtest::AllocationSweep(path, 40000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, opts.c_str());
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // A failed start of the document is reported by the return value here, not by a
                // raise, so the error number is fetched by hand.
                int recorded = PDF_get_errnum(p);
                // Returning from inside the try level would leave it open; it has to be closed
                // explicitly before the early return.
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int h = PDF_load_font(p, "Helvetica", 0, "winansi", loadopts.c_str());
            int courier = PDF_load_font(p, "Courier", 0, "winansi", "errorpolicy=exception");
            int add[] = {courier};
            pdf_add_fallbackfonts(p, h, add, 1, "forcechars={U+0040-U+0041}", 1, 0);
            pdf_mark_font_used(p, h);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 100) << "the sweep reached the fallback fonts";
}
