// TrueType and OpenType font files as PDF fonts: loading, the encoding and embedding
// decisions, the CID font objects and font programs, read back by poppler, qpdf and mutool.
#include "font_test_util.h"

#include <regex>
#include <sys/stat.h>
#include <vector>

#include "document/pdf_document.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"

using vtest::FontTest;

namespace
{

// Tests that read one of these system fonts check for it with REQUIRE_FONT, so a machine without
// the package skips them instead of failing.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char kNimbus[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char kIpaGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Only builds the name from the VELLOX_FIXTURES macro; a missing fixture shows up later, when the
// file is read or loaded.
std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/fontfile/" + name;
}

bool Exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body and not
// in a helper that returns a value. The package argument must be a string literal because it is
// joined to its neighbours at compile time. The caller's semicolon ends the streamed statement.
#define REQUIRE_FONT(path, package)                                                                \
    if (!Exists(path))                                                                             \
    GTEST_SKIP() << path << " missing (Debian package " package ")"


// Reads a big-endian value, as sfnt files store them: the bytes 01 02 give 258. The casts keep a
// byte of 0x80 or more from being sign-extended. Both pos and pos + 1 must lie inside the string.
unsigned Get16(const std::string &d, size_t pos)
{
    return (static_cast<unsigned char>(d[pos]) << 8) | static_cast<unsigned char>(d[pos + 1]);
}

// Offset of a table of an sfnt image (0 when absent).
size_t TableOffset(const std::string &d, const char *tag)
{
    // The sfnt header is 12 bytes with the table count at offset 4. The directory follows with 16
    // bytes per table: tag, checksum, offset, length.
    unsigned n = Get16(d, 4);
    for (unsigned i = 0; i < n; ++i)
        if (d.compare(12 + 16 * i, 4, tag) == 0)
        {
            // The offset field is 8 bytes into the record, behind tag and checksum. For the third
            // table (i = 2) the record starts at 44 and the field at 52.
            size_t e = 12 + 16 * i + 8;
            // The top byte is widened to size_t before the shift by 24, so a value of 0x80 or more
            // does not run into the sign bit of an int.
            return (static_cast<size_t>(static_cast<unsigned char>(d[e])) << 24) |
                   (static_cast<unsigned char>(d[e + 1]) << 16) |
                   (static_cast<unsigned char>(d[e + 2]) << 8) | static_cast<unsigned char>(d[e + 3]);
        }
    // No table can start at 0, where the header is, so 0 is free to mean absent. Callers here add
    // to the result without testing it, so they pass only tags that the font has.
    return 0;
}

// Overwrites two bytes in place, high byte first. The length stays the same and so do the offsets
// in the table directory; the table checksums are not recomputed.
void Put16(std::string &d, size_t pos, unsigned v)
{
    d[pos] = static_cast<char>(v >> 8);
    d[pos + 1] = static_cast<char>(v & 0xFF);
}

} // namespace

// Adds to FontTest the steps that most font tests share: name a font file, load it, show text with
// it, close the document and read the result back. A test either writes a whole file with
// WriteWith, or loads with LoadFontIn, looks at the pdf_font in memory and closes with EndScratch.
struct TTFontTest : FontTest
{
    // The document that the read-back helpers look at. WriteWith sets it; a test that opens its
    // own document for reading back sets it itself.
    std::string path;

    // Loads fonts by FontOutline resources named after their files.
    void AddOutline(const std::string &name, const std::string &file)
    {
        // The inner braces keep the file name together as one value inside the option list. The
        // resource has to be set before the load that asks for the name.
        PDF_set_option(p, ("FontOutline={" + name + " {" + file + "}}").c_str());
    }
    // The folder of the CMap files, which a font with a predefined CMap reads at its load.
    void UseCMaps() { PDF_set_option(p, "SearchPath={/usr/share/poppler/cMap}"); }

    // Shows `text` (ASCII) with the font on one page: glyphs marked used, codes written as
    // the font's output encoding wants them.
    void ShowText(int h, const std::string &text)
    {
        // The handle is used at once, so it must come from a successful load, and a page must be
        // open because operators are written to it.
        pdf_font *font = Font(h);
        // The text operators further down go straight to the output, so the font, and each glyph
        // in the loop, has to be marked as used by hand. Otherwise a subset would not know about
        // them.
        pdf_mark_font_used(p, h);
        std::string codes;
        char buf[8];
        for (char c : text)
        {
            int gid = pdf_unicode2gid(p, font, static_cast<unsigned char>(c));
            pdf_set_unicode_glyph_used(p, font, static_cast<unsigned char>(c), pdc_false);
            // Tested first, because codes handed out on demand depend neither on the character nor
            // on the glyph id but on the order of first use. For "Hello" in a fresh font they are
            // 01 02 03 03 04: the second l keeps the code of the first.
            if (font->nextcode >= 0)
            {
                // a code handed out on demand (the text stays inside the first font here)
                EXPECT_EQ(h, pdf_get_code_for_gid(p, h, gid));
                snprintf(buf, sizeof buf, "%02X", Font(h)->ft.gid2code[gid]);
            }
            else if (font->ft.outenc == pdc_unicode)
                snprintf(buf, sizeof buf, "%04X", static_cast<unsigned char>(c));
            else if (font->codesize == 2 || font->cidfont)
            {
                // a CID-keyed font shows CIDs
                int code = font->ft.iscidfont && font->ft.gid2cid != nullptr ? font->ft.gid2cid[gid]
                                                                              : gid;
                // Without a gid2cid table the glyph id itself is the CID: glyph 36 is written as
                // 0024. In a CID-keyed font the two can differ, so the table is asked.
                snprintf(buf, sizeof buf, "%04X", code);
            }
            else
                snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
            codes += buf;
        }
        // A hex string needs no escaping, whatever bytes the codes contain. The resource name is F
        // followed by the font handle.
        pdc_printf(p->out, "BT /F%d 24 Tf 72 700 Td <%s> Tj ET\n", h, codes.c_str());
    }

    // One document with one page that shows `text` in the font; returns its handle.
    int WriteWith(const std::string &name, const std::string &enc, const std::string &opts,
                  const std::string &text = "Hello", const std::string &docopts = "")
    {
        // The file is named after the running test, so tests do not overwrite each other's output.
        // Two calls within one test do write to the same file, so the first result must be read
        // before the second call.
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string("ttfont.") + info->name() + ".pdf");
        // Without object streams the dictionaries stand uncompressed in the file, which lets tests
        // search the raw bytes for keys such as /W or /FirstChar.
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ("objectstreams={none} " + docopts).c_str()));
        PDF_begin_page_ext(p, 595, 842, "");
        int h = PDF_load_font(p, name.c_str(), 0, enc.c_str(), opts.c_str());
        // EXPECT and not ASSERT: a fatal assertion cannot return from a function with an int
        // result, and the page and document still have to be closed after a failed load.
        EXPECT_GE(h, 0) << PDF_get_errmsg(p);
        if (h >= 0)
            ShowText(h, text);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        // By now the document is closed, so unless the font was loaded to outlive it the handle
        // only tells whether the load worked.
        return h;
    }

    // The pdffonts table has two header lines and then one line per font with name, type, encoding
    // and the yes/no columns for embedded, subset and ToUnicode. The regular expressions in the
    // tests follow that column order.
    std::string Fonts() { return vtest::ToolOutput("pdffonts", path); }

    // Loads a font inside a document that is thrown away.
    int LoadFontIn(const std::string &name, const std::string &enc, const std::string &opts)
    {
        // The document stays open on return, so that the font can be examined. EndScratch has to
        // follow before another document is begun.
        EXPECT_EQ(1, PDF_begin_document(p, Path("scratch.pdf").c_str(), 0, ""));
        int h = PDF_load_font(p, name.c_str(), 0, enc.c_str(), opts.c_str());
        EXPECT_GE(h, 0) << PDF_get_errmsg(p);
        return h;
    }

    // Ends the document that LoadFontIn began.
    void EndScratch()
    {
        // The callers have opened no page of their own, so the document gets one empty page before
        // it is closed.
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
};

// An 8-bit encoding at load does not lead to an 8-bit font in the file: without the simplefont
// option the TrueType font is written as a composite font with two-byte codes.
TEST_F(TTFontTest, DejaVuWinAnsiBecomesEmbeddedIdentityCidFont)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    WriteWith("DejaVuSans", "winansi", "");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    // The last "yes" is the embedded column. The pattern is not tied to the start of the line, so
    // a subset tag in front of the name would match too.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("DejaVuSans +CID TrueType +Identity-H +yes")))
        << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello"));
    // the byte forms of the descendant array and of the two-byte code space
    std::string raw = vtest::ReadFile(path);
    EXPECT_TRUE(std::regex_search(raw, std::regex("/DescendantFonts\\[ [0-9]+ 0 R\\]>>\n"))) << raw;
    // The CMap sits in a stream, so it is searched in the QDF form, where streams are expanded.
    // The code space covers two full bytes because every code of this font has that length.
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos,
              qdf.find("1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n"))
        << qdf;
}

// readkerning reads the pair kerning of a GPOS font: A followed by V moves closer.
TEST_F(TTFontTest, GposKerningPairsOfDejaVu)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    int h = PDF_load_font(p, "DejaVuSans", 0, "unicode", "readkerning");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // Only the presence of pairs and the sign of the amount are tested, not exact values, which
    // belong to the installed version of the font.
    EXPECT_GT(PDF_info_font(p, h, "kerningpairs", ""), 0);
    // PDF_get_kern_amount takes glyph ids and not characters, so both letters are looked up first.
    int a = (int)PDF_info_font(p, h, "glyphid", "unicode=A");
    int v = (int)PDF_info_font(p, h, "glyphid", "unicode=V");
    EXPECT_LT(PDF_get_kern_amount(p, h, a, v), 0);
    EndScratch();
}

// DejaVu Sans with another embedding-permission word: a file of its own per value.
std::string DejaVuWithFsType(unsigned fstype)
{
    // The permission word is fsType, 8 bytes into the OS/2 table, behind the version, average
    // width, weight class and width class fields of two bytes each.
    std::string d = vtest::ReadFile(kDejaVu);
    size_t os2 = TableOffset(d, "OS/2");
    Put16(d, os2 + 8, fstype);
    char name[64];
    snprintf(name, sizeof name, "dejavu-fstype-%04x.ttf", fstype);
    return vtest::WriteTemp(name, d.data(), d.size());
}

// The rows show which bits decide. Restricted (0x0002) refuses the font unless a milder right is
// set beside it: 0x0006 and 0x000A load. The bits 0x0100 and 0x0200 do not lift the restriction.
TEST_F(TTFontTest, EmbeddingPermissionIsReadBitByBit)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    const std::string refused =
        "Font 'Permission' with encoding 'winansi': Font cannot be embedded due to licensing "
        "restrictions in the font file";
    struct Row
    {
        unsigned fstype;
        const char *opts;
        int errnum;
        // This field and the next one are compared only when errnum is 0; in the refused rows
        // their zeros have no meaning.
        int embedded;
        int wholefont;
    } rows[] = {
        {0x0000, "", 0, 1, 0},      // installable
        {0x0002, "", 7068, 0, 0},   // restricted
        {0x0102, "", 7068, 0, 0},   // restricted, no subsetting: was taken as embeddable
        {0x0202, "", 7068, 0, 0},   // restricted, bitmap only: was taken as embeddable
        {0x0200, "", 7068, 0, 0},   // bitmap embedding only: outlines may not be embedded
        {0x0006, "", 0, 1, 0},      // restricted bit with preview & print: embeddable
        {0x000A, "", 0, 1, 0},      // restricted bit with editable: embeddable
        {0x0100, "", 0, 1, 1},      // no subsetting: the whole font is embedded
        {0x0002, "skipembedding={fstype}", 0, 0, 0},
    };
    for (const Row &r : rows)
    {
        // Every row binds the same resource name to a different file, so the expected message text
        // can be one constant.
        std::string file = DejaVuWithFsType(r.fstype);
        AddOutline("Permission", file);
        std::string msg;
        int h = -1;
        int errnum = LoadErr("Permission", "winansi", r.opts, &msg, &h);
        EXPECT_EQ(r.errnum, errnum) << std::hex << r.fstype << " " << msg;
        if (r.errnum != 0)
        {
            EXPECT_EQ(refused, msg) << std::hex << r.fstype;
            continue;
        }
        ASSERT_GE(h, 0) << msg;
        EXPECT_EQ(r.embedded, Font(h)->opt.embedding) << std::hex << r.fstype;
        EXPECT_EQ(r.wholefont, Font(h)->wholefont) << std::hex << r.fstype;
        // A font that must not be subset is embedded whole, so the subsetting option has to be off
        // as well.
        if (r.wholefont)
        {
            EXPECT_EQ(0, Font(h)->opt.subsetting);
        }
        // Closed before the next row, which asks for the same name and encoding and could
        // otherwise be answered with this font instead of the new file.
        PDF_close_font(p, h);
    }
}

TEST_F(TTFontTest, SimpleFontWithoutEmbeddingStaysPlainTrueType)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    // Both options are needed for a plain TrueType font; the test after this one shows that
    // simplefont with embedding gives a CID font. The first load looks at the font in memory, the
    // second document at what is written.
    int h = LoadFontIn("DejaVuSans", "winansi", "simplefont embedding=false");
    EXPECT_EQ(nullptr, Font(h)->ft.img) << "a font that is not embedded gives its file back";
    EXPECT_EQ(fnt_TrueType, Font(h)->ft.m.type);
    EndScratch();
    WriteWith("DejaVuSans", "winansi", "simplefont embedding=false");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    // The newline in front of the name shows that no subset tag precedes it. The two "no" are the
    // embedded and subset columns.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nDejaVuSans +TrueType +WinAnsi +no +no ")))
        << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello"));
}

TEST_F(TTFontTest, SimpleFontWithEmbeddingIsStillIdentityCoded)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    int h = LoadFontIn("DejaVuSans", "winansi", "simplefont embedding=true");
    // Embedding outweighs simplefont here: the font type and the CMap name are those of a
    // composite font, despite the 8-bit encoding asked for.
    EXPECT_EQ(fnt_CIDFontType2, Font(h)->ft.m.type);
    EXPECT_STREQ("Identity-H", Font(h)->outcmapname);
    EndScratch();
}

// Loading errors behind the loader's prefix.
TEST_F(TTFontTest, LoadingErrors)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    // a two-glyph font cut to one glyph
    std::string two = vtest::ReadFile(Fixture("name-preferences.ttf"));
    // The glyph count is at offset 4 of maxp, behind the four-byte version. Set to 1 it leaves
    // only .notdef, which the loader reports as a font without outlines. The uncut file is loaded
    // too, to show that the cut is what makes the difference.
    std::string one = two;
    Put16(one, TableOffset(one, "maxp") + 4, 1);
    AddOutline("OneGlyph", vtest::WriteTemp("one-glyph.ttf", one.data(), one.size()));
    AddOutline("TwoGlyphs", Fixture("name-preferences.ttf"));
    AddOutline("DejaVuSans", kDejaVu);
    // Rows with errnum 0 are counterparts of failing ones: the same request with one thing
    // changed, such as compatibility 1.5 instead of 1.4, has to load.
    struct Row
    {
        const char *name, *enc, *opts, *docopts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"OneGlyph", "unicode", "", "", 7076,
         "Font 'OneGlyph' with encoding 'unicode': TrueType font does not contain any character "
         "outlines"},
        {"TwoGlyphs", "unicode", "", "", 0, ""},
        {"DejaVuSans", "builtin", "", "", 2502,
         "Font 'DejaVuSans' with encoding 'builtin': Font doesn't support encoding"},
        {"DejaVuSans", "winansi", "readfeatures=true", "", 2576,
         "Font 'DejaVuSans' with encoding 'winansi': Can't read feature tables (requirements for "
         "OpenType features not met)"},
        {"DejaVuSans", "unicode", "readfeatures=true", "", 0, ""},
        {"DejaVuSans", "UniJIS-UCS2-H", "", "", 2535,
         "Font 'DejaVuSans' with encoding 'UniJIS-UCS2-H': Font doesn't support predefined CMap"},
        {"DejaVuSans", "UniJIS-UTF16-H", "", "compatibility=1.4", 2104,
         "Font 'DejaVuSans' with encoding 'UniJIS-UTF16-H': UniJIS-UTF16-H not supported in PDF "
         "1.4"},
        {"HeiseiMin-W3", "UniJIS-UTF16-H", "", "compatibility=1.4", 2104,
         "Font 'HeiseiMin-W3' with encoding 'UniJIS-UTF16-H': UniJIS-UTF16-H not supported in PDF "
         "1.4"},
        {"HeiseiMin-W3", "UniJIS-UTF16-H", "", "compatibility=1.5", 0, ""},
        {"../dejavu/DejaVuSans", "unicode", "", "", 2516,
         "Font '../dejavu/DejaVuSans' with encoding 'unicode': Font file (AFM, PFM, TTF, OTF etc.) "
         "or host font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', "
         "or add its folder to 'SearchPath')"},
    };
    for (const Row &r : rows)
    {
        std::string doc = Path("loading-errors.pdf");
        // Every row has its own document, since the compatibility level is fixed when the document
        // begins.
        ASSERT_EQ(1, PDF_begin_document(p, doc.c_str(), 0, r.docopts));
        std::string msg;
        UseCMaps();
        // With errorpolicy=exception a failed load raises its error, number and message included,
        // instead of returning -1.
        int errnum = LoadErr(r.name, r.enc, std::string(r.opts) + " errorpolicy=exception", &msg);
        EXPECT_EQ(r.errnum, errnum) << r.name << " " << r.enc << " " << msg;
        if (r.errnum != 0)
        {
            EXPECT_EQ(r.msg, msg);
        }
        // A successful load leaves the document open, so it is closed here. After an error there
        // is nothing left to close, only resources to set again.
        if (errnum == 0)
        {
            EndScratch();
        }
        else
        {
            // a raise renewed the object: the resources come again
            AddOutline("OneGlyph", vtest::TempPath("one-glyph.ttf"));
            AddOutline("TwoGlyphs", Fixture("name-preferences.ttf"));
            AddOutline("DejaVuSans", kDejaVu);
        }
    }
}

TEST_F(TTFontTest, CjkFontFileWithPredefinedCMap)
{
    REQUIRE_FONT(kIpaGothic, "fonts-ipafont-gothic");
    REQUIRE_FONT("/usr/share/poppler/cMap/Adobe-GB1/UniGB-UCS2-H", "poppler-data");
    AddOutline("IPAGothic", kIpaGothic);
    UseCMaps();
    std::string msg;
    // The font is Japanese and the CMap belongs to the simplified Chinese collection, so the load
    // is refused although the CMap file itself exists.
    EXPECT_EQ(2531, LoadErr("IPAGothic", "UniGB-UCS2-H", "", &msg));
    EXPECT_EQ("Font 'IPAGothic' with encoding 'UniGB-UCS2-H': CJK font doesn't support encoding "
              "(use a compatible predefined CMap)",
              msg);
    // Outline and search path are set again because an error in the load before can have renewed
    // the object.
    AddOutline("IPAGothic", kIpaGothic);
    UseCMaps();
    WriteWith("IPAGothic", "UniJIS-UCS2-H", "", "Hello");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    // The font is written with Identity-H and not under the CMap name it was loaded with. The
    // three "yes" are embedded, subset and ToUnicode.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("CID TrueType +Identity-H +yes yes yes")))
        << fonts;
    // its notdef is 1000 units wide: no /DW
    std::string raw = vtest::ReadFile(path);
    // Cuts out the one CIDFont object, from its subtype to endobj, so that a key in another object
    // cannot satisfy or spoil the checks. /DW may be left out at 1000 because that is its default
    // in PDF.
    size_t dict = raw.find("/Subtype/CIDFontType2");
    ASSERT_NE(std::string::npos, dict);
    std::string cidfont = raw.substr(dict, raw.find("endobj", dict) - dict);
    EXPECT_EQ(std::string::npos, cidfont.find("/DW")) << cidfont;
    EXPECT_NE(std::string::npos, cidfont.find("/W[")) << cidfont;
}

TEST_F(TTFontTest, FontNamesThatLeaveTheSearchPathAreNotSearched)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    // Each name carries a folder part, absolute, upward or downward, with a slash or a backslash.
    // "dejavu/DejaVuSans" would even lead to a real file below the search path, so the refusal
    // comes from the form of the name and not from a missing file.
    for (const char *name : {"/usr/share/fonts/truetype/dejavu/DejaVuSans", "../DejaVuSans",
                             "dejavu/DejaVuSans", "..\\DejaVuSans"})
    {
        PDF_set_option(p, "SearchPath={{/usr/share/fonts/truetype}}");
        std::string msg;
        EXPECT_EQ(2516, LoadErr(name, "unicode", "", &msg)) << name << " " << msg;
    }
    // The counterpart: the bare name is found once the search path names the folder itself.
    PDF_set_option(p, "SearchPath={{/usr/share/fonts/truetype/dejavu}}");
    std::string msg;
    int h = -1;
    EXPECT_EQ(0, LoadErr("DejaVuSans", "unicode", "", &msg, &h)) << msg;
    EXPECT_GE(h, 0);
}

TEST_F(TTFontTest, CollectionMembersAndWoff)
{
    AddOutline("Pair", Fixture("two-members.ttc"));
    AddOutline("Woff", Fixture("symbol-f020.woff"));
    std::string msg;
    int first = -1, second = -1, woff = -1;
    // The number behind the colon picks the member of the collection, counted from 0.
    EXPECT_EQ(0, LoadErr("Pair:0", "unicode", "", &msg, &first)) << msg;
    EXPECT_EQ(0, LoadErr("Pair:1", "unicode", "", &msg, &second)) << msg;
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Different names show that the index was followed and that the second request was not
    // answered with the first font.
    EXPECT_STRNE(Font(first)->ft.name, Font(second)->ft.name);
    EXPECT_EQ(0, LoadErr("Woff", "builtin", "", &msg, &woff)) << msg;
    ASSERT_GE(woff, 0);
    EXPECT_EQ(pdc_builtin, Font(woff)->ft.outenc) << "a symbol font keeps its built-in codes";
}

// The /W array of the written CIDFont dictionary, read from our bytes.
std::string WArray(const std::string &raw)
{
    // Returns the text between the outer brackets, or "" when the font has no /W.
    size_t w = raw.find("\n/W[");
    if (w == std::string::npos)
        return "";
    // A list inside the array has a bracket of its own, as in "36[684 686]", so the end is taken
    // at "]>>". That relies on /W being the last key of the dictionary. The 4 skips the newline
    // and "/W[".
    size_t end = raw.find("]>>", w);
    return raw.substr(w + 4, end - w - 4);
}

TEST_F(TTFontTest, WidthArrayForms)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    REQUIRE_FONT(kDejaVuMono, "fonts-dejavu-core");
    // DejaVu Sans: digits 0-9 are glyphs 19 to 28, all 636 units wide; .notdef is 600
    struct Row
    {
        // Expected text of /W: a run is "first last width" and a list is "first[w1 w2 ...]". Ten
        // digits from glyph 19 end at 19 + 10 - 1 = 28. Seven equal widths are the shortest run
        // here, six are still listed one by one.
        const char *font, *text;
        const char *w; // nullptr: no /W at all
    } rows[] = {
        {"DejaVuSans", "0123456789", "19 28 636\n"}, // a run of 10 equal widths
        {"DejaVuSans", "0123456", "19 25 636\n"},    // 7 is a run
        {"DejaVuSans", "012345", "19[636 636 636 636 636 636]\n"}, // 6 is a list
        {"DejaVuSans", "AB", "36[684 686]\n"},
        {"DejaVuSansMono", "Hello", nullptr}, // every width is the default
    };
    for (const Row &r : rows)
    {
        AddOutline("DejaVuSans", kDejaVu);
        AddOutline("DejaVuSansMono", kDejaVuMono);
        WriteWith(r.font, "unicode", "", r.text);
        ASSERT_QPDF_OK(path);
        std::string raw = vtest::ReadFile(path);
        if (r.w == nullptr)
        {
            // The default width is that of .notdef. In the monospaced font every used glyph has
            // the same 602 units, so nothing is left to list and only /DW is written.
            EXPECT_EQ("", WArray(raw)) << r.text;
            EXPECT_NE(std::string::npos, raw.find("/DW 602\n"));
        }
        else
        {
            EXPECT_EQ(r.w, WArray(raw)) << r.text;
            EXPECT_NE(std::string::npos, raw.find("/DW 600\n"));
        }
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find(r.text));
        // The next row starts with a new object, which is why the outlines are set inside the
        // loop.
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(TTFontTest, WidthArrayListsEveryCidInPdfA)
{
    REQUIRE_FONT(kDejaVuMono, "fonts-dejavu-core");
    // all used widths default: no /W, also in PDF/A
    AddOutline("DejaVuSansMono", kDejaVuMono);
    // Counterpart of the later PDF/A test with DejaVu Sans: there one width that differs from the
    // default makes the array cover the other CIDs as well, here none differs and the array is
    // left out.
    WriteWith("DejaVuSansMono", "unicode", "embedding", "Hi", "pdfa=PDF/A-2b");
    EXPECT_EQ("", WArray(vtest::ReadFile(path)));
}

TEST_F(TTFontTest, VerticalMetricsOriginIsHalfTheWidth)
{
    // every glyph of the fixture is 500 units wide and 1000 high
    AddOutline("VertEmpty", Fixture("vertical-empty-last-glyph.ttf"));
    // The "@" in front of the name asks for vertical writing, which gives Identity-V and the /W2
    // array.
    WriteWith("@VertEmpty", "unicode", "readverticalmetrics", "AB");
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    EXPECT_NE(std::string::npos, raw.find("/Encoding/Identity-V")) << raw.substr(0, 1500);
    size_t w2 = raw.find("\n/W2[");
    ASSERT_NE(std::string::npos, w2) << raw.substr(0, 1500);
    // The entries are plain number rows without inner brackets, so the first "]" ends the array.
    // The 5 skips the newline and "/W2[".
    std::string array = raw.substr(w2 + 5, raw.find("]", w2) - w2 - 5);
    // every used CID: first, last, -advance, vx = width / 2, origin y
    std::regex entry("  ([0-9]+) ([0-9]+) (-?[0-9]+) ([0-9]+) (-?[0-9]+)\n");
    int n = 0;
    for (std::sregex_iterator it(array.begin(), array.end(), entry), end; it != end; ++it, ++n)
    {
        int cid = std::stoi((*it)[1]);
        int vx = std::stoi((*it)[4]);
        // The vertical origin lies above the middle of the glyph: 500 / 2 = 250. The advance is
        // negative because vertical text runs downwards, by the 1000 units of the glyph height.
        EXPECT_EQ(250, vx) << "cid " << cid << ": vx is half the width, not 500";
        EXPECT_EQ("-1000", (*it)[3].str());
    }
    // Without this count the loop would pass silently if the pattern matched no row.
    EXPECT_GT(n, 0) << array;
}

// The PNG that mutool renders of the first page ("" when it fails).
std::string RenderedPixels(const std::string &pdf)
{
    // The picture is written next to the document at 36 dpi, which keeps it small. The caller only
    // tests that there is one, so this shows that a second reader can draw the page, not what it
    // looks like.
    std::string png = pdf + ".png";
    std::string out;
    if (vtest::RunCommand("mutool draw -q -r 36 -o " + vtest::ShellQuote(png) + " " +
                              vtest::ShellQuote(pdf) + " 1 2>&1",
                          &out) != 0)
        return "";
    return vtest::ReadFile(png);
}

TEST_F(TTFontTest, OpenTypeCffFonts)
{
    REQUIRE_FONT(kNimbus, "fonts-urw-base35");
    struct Row
    {
        // The last field is a regular expression for the pdffonts line, so the parentheses of
        // "(OT)" are escaped.
        const char *name, *enc, *opts, *pdffonts;
    } rows[] = {
        // a name-keyed CFF font with an 8-bit encoding stays a simple font (without its
        // program a reader sees a Type 1 font)
        {"NimbusSans", "winansi", "", "NimbusSans-Regular +Type 1 +WinAnsi +no +no "},
        {"NimbusSans", "winansi", "embedding", "NimbusSans-Regular +Type 1C +WinAnsi +yes "},
        // Unicode text and glyph ids: codes handed out on demand, a custom encoding
        {"NimbusSans", "unicode", "embedding", "NimbusSans-Regular +Type 1C +Custom +yes "},
        {"NimbusSans", "glyphid", "embedding", "NimbusSans-Regular +Type 1C +Custom +yes "},
        // the whole OpenType file as the program
        {"NimbusSans", "winansi", "embedding embedopentype",
         "NimbusSans-Regular +Type 1C \\(OT\\) +WinAnsi +yes "},
        // vertical: a CID font whose program becomes CID-keyed
        {"@NimbusSans", "winansi", "embedding", "NimbusSans-Regular +CID Type 0C +Identity-V +yes "},
    };
    // Each row gets a new object, so a font loaded with other options in the row before cannot be
    // reused.
    for (const Row &r : rows)
    {
        AddOutline("NimbusSans", kNimbus);
        WriteWith(r.name, r.enc, r.opts, "Hello");
        ASSERT_QPDF_OK(path);
        std::string fonts = Fonts();
        EXPECT_TRUE(std::regex_search(fonts, std::regex(r.pdffonts)))
            << r.name << " " << r.enc << " " << r.opts << "\n"
            << fonts;
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello")) << r.name << " " << r.enc;
        EXPECT_NE("", RenderedPixels(path)) << r.enc << " " << r.opts;
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(TTFontTest, CffFontWithoutTheEncodingsGlyphNamesGetsItsOwnEncoding)
{
    // three glyphs: WinAnsiEncoding names a reader would not find in the charset
    AddOutline("Small", Fixture("cff-small.otf"));
    std::string msg;
    int h = -1;
    ASSERT_EQ(0, LoadErr("Small", "winansi", "embedding", &msg, &h)) << msg;
    // The font asked for with winansi gets a custom encoding, built for the few glyphs it has. The
    // next load makes the same request with a full Latin font, where the standard encoding is
    // kept.
    EXPECT_EQ(pdc_custom, Font(h)->ft.outenc);
    REQUIRE_FONT(kNimbus, "fonts-urw-base35");
    AddOutline("NimbusSans", kNimbus);
    ASSERT_EQ(0, LoadErr("NimbusSans", "winansi", "embedding", &msg, &h)) << msg;
    EXPECT_EQ(pdc_winansi, Font(h)->ft.outenc) << "a full Latin charset keeps WinAnsiEncoding";
}

TEST_F(TTFontTest, CidKeyedOpenTypeFont)
{
    AddOutline("CidKeyed", Fixture("cid-keyed.otf"));
    // In this fixture glyph ids and CIDs differ, so ShowText takes the codes from gid2cid: B is
    // written as 0005. A mix-up of the two would give wrong text or width.
    WriteWith("CidKeyed", "unicode", "", "AB");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    EXPECT_TRUE(std::regex_search(fonts, std::regex("CID Type 0C +Identity-H +yes"))) << fonts;
    std::string raw = vtest::ReadFile(path);
    EXPECT_NE(std::string::npos, raw.find("/Subtype/CIDFontType0C")) << "FontFile3 of the CFF table";
    EXPECT_NE(std::string::npos, raw.find("/FontFile3 ")) << raw.substr(0, 1500);
    // B is CID 5: its width and text are found under that CID
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("AB"));
}

TEST_F(TTFontTest, CodesOnDemandAndSubsequentFonts)
{
    REQUIRE_FONT(kNimbus, "fonts-urw-base35");
    AddOutline("NimbusSans", kNimbus);
    path = Path("ttfont.subsequent.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int h = PDF_load_font(p, "NimbusSans", 0, "unicode", "embedding");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // The loop asks for glyphs 1 to 300, so the installed font must have that many.
    ASSERT_GT(Font(h)->ft.numglyphs, 301);
    // Zero means that codes are handed out on demand and none has been given yet. ShowText treats
    // a negative value as a font without such codes.
    EXPECT_EQ(0, Font(h)->nextcode);
    std::vector<int> slots;
    // A simple font has one-byte codes and hands out 1 to 255 here, so glyph 256 is the first that
    // needs another font.
    for (int gid = 1; gid <= 300; ++gid)
        slots.push_back(pdf_get_code_for_gid(p, h, gid));
    int next = Font(h)->nextsubfont;
    ASSERT_GE(next, 0) << "255 codes used up: a subsequent font";
    for (int gid = 1; gid <= 300; ++gid)
    {
        int slot = slots[gid - 1];
        EXPECT_EQ(gid <= 255 ? h : next, slot) << gid;
        // Counting starts again in the second font: glyph 255 has code 255 in the first one, glyph
        // 256 has code 1 and glyph 260 code 5 in the second.
        EXPECT_EQ(gid <= 255 ? gid : gid - 255, Font(slot)->ft.gid2code[gid]) << gid;
    }
    EXPECT_EQ(h, pdf_get_code_for_gid(p, h, 7)) << "a glyph with a code keeps it";
    EXPECT_EQ(next, pdf_get_code_for_gid(p, h, 260)) << "found again through the chain";
    // nextcode holds the last code given: 300 - 255 = 45.
    EXPECT_EQ(45, Font(next)->nextcode);
    EXPECT_EQ(-1, Font(next)->nextsubfont) << "no third font while the second has codes";
    // The two flags tell the roles apart: the second font is a copy, the first one has copies.
    EXPECT_TRUE(Font(next)->usage & PDF_FONT_ISCOPY);
    EXPECT_TRUE(Font(h)->usage & PDF_FONT_HASCOPIES);
    // No text is shown in this document, so both fonts are marked by hand; the count further down
    // expects both in the file.
    pdf_mark_font_used(p, h);
    pdf_mark_font_used(p, next);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    // Two header lines are subtracted, so four line ends in the pdffonts output mean two fonts.
    EXPECT_EQ(2u, std::count(fonts.begin(), fonts.end(), '\n') - 2) << fonts;
}

TEST_F(TTFontTest, FirstUnicodeValueOfAGlyph)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    int h = LoadFontIn("DejaVuSans", "unicode", "");
    pdf_font *font = Font(h);
    int gid = pdf_unicode2gid(p, font, 'A');
    // The return value is 0 when the Unicode value was recorded for the glyph and nonzero when the
    // glyph is taken already. A second value for the same glyph is therefore refused and the table
    // keeps the first.
    EXPECT_EQ(0, pdf_check_glyph_bitarray(p, font, gid, 0xE000)) << "first value is recorded";
    EXPECT_EQ(0xE000, font->ft.gid2unicode[gid]);
    EXPECT_NE(0, pdf_check_glyph_bitarray(p, font, gid, 0xE001)) << "the first value stays";
    EXPECT_EQ(0xE000, font->ft.gid2unicode[gid]);
    // The flag says that the array of checked glyphs belongs to this font.
    EXPECT_TRUE(font->owned & PDF_OWN_CHECKEDGLYPHS);
    int b = pdf_unicode2gid(p, font, 'B');
    // B never had a value recorded here; being in the subset is enough to have it count as taken.
    pdf_add_subset_glyph(p, font, b);
    EXPECT_NE(0, pdf_check_glyph_bitarray(p, font, b, 0xE002)) << "a glyph already in the subset";
    EndScratch();
}

TEST_F(TTFontTest, InitialSubset)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    struct Row
    {
        const char *opts;
        // The counts include .notdef: A to Z gives 26 + 1 = 27, both alphabets give 52 + 1 = 53.
        // With "empty" in front the range adds nothing and only .notdef is left.
        int used;     // glyphs in the set, .notdef included; -1: the load fails
        // Compared only in the rows with used -1; the row with the empty range loads and its
        // warning is not read.
        int warning;  // the error number of the refused entry
    } rows[] = {
        {"", 1, 0},
        {"initialsubset={U+0041-U+005A}", 27, 0},
        {"initialsubset={A-Z a-z}", 53, 0},
        {"initialsubset={empty U+0041-U+005A}", 1, 0},
        {"initialsubset={Z-A}", 1, 0}, // an empty range only warns
        {"initialsubset={A-B-C}", -1, 2575},
        // neither a character nor an encoding: the character error stands
        {"initialsubset={nosuchencoding}", -1, 1522},
    };
    for (const Row &r : rows)
    {
        AddOutline("DejaVuSans", kDejaVu);
        std::string msg;
        int h = -1;
        // The exception policy makes a refused entry arrive as an error number that can be
        // compared.
        int errnum = LoadErr("DejaVuSans", "unicode", std::string(r.opts) + " errorpolicy=exception",
                             &msg, &h);
        if (r.used < 0)
        {
            EXPECT_EQ(r.warning, errnum) << r.opts << " " << msg;
            continue;
        }
        ASSERT_EQ(0, errnum) << r.opts << " " << msg;
        EXPECT_EQ(r.used, Font(h)->numusedglyphs) << r.opts;
        // Glyph 0 is the lowest bit of byte 0 in this set. The /CIDSet stream in the file counts
        // the other way, from the highest bit.
        EXPECT_EQ(1, Font(h)->usedglyphs[0] & 1) << ".notdef is always in the set";
        // Closing makes the next row load the font anew instead of getting this one with its set
        // already filled.
        PDF_close_font(p, h);
    }
    // winansi adds every character of the encoding that the font has
    AddOutline("DejaVuSans", kDejaVu);
    std::string msg;
    int h = -1;
    ASSERT_EQ(0, LoadErr("DejaVuSans", "unicode", "initialsubset={winansi}", &msg, &h)) << msg;
    // A lower bound instead of an exact number, because the result depends on which characters the
    // installed font has.
    EXPECT_GT(Font(h)->numusedglyphs, 200);
}

TEST_F(TTFontTest, AutomaticSubsettingByFileSize)
{
    // the fixture has 736 bytes: 0.71875 KB
    std::string file = Fixture("name-preferences.ttf");
    // The rows below are computed from this size, so a changed fixture should fail here first. 736
    // / 1024 = 0.71875 is 23/32, exact in binary, which makes the comparison at the limit exact
    // too. At 0.72 the limit is 737.28 bytes and the file is too small.
    ASSERT_EQ(736u, vtest::ReadFile(file).size());
    struct Row
    {
        const char *opts;
        int subsetting;
    } rows[] = {
        {"subsetminsize=0.71875", 1},          // exactly the file size
        {"subsetminsize=0.72", 0},             // one step above it
        {"subsetminsize=0 subsetlimit=0", 0},  // the limit 0 disables the rule
        {"subsetminsize=0 autosubsetting=false", 0},
        {"subsetminsize=0 subsetting=false", 0}, // an explicit no is not overridden
        {"subsetting=true", 1},
        // a TrueType font that is not embedded cannot be subset
        {"subsetting=true embedding=false", 0},
    };
    for (const Row &r : rows)
    {
        AddOutline("Prefs", file);
        std::string msg;
        int h = -1;
        ASSERT_EQ(0, LoadErr("Prefs", "unicode", r.opts, &msg, &h)) << r.opts << " " << msg;
        EXPECT_EQ(r.subsetting, Font(h)->opt.subsetting) << r.opts;
        PDF_close_font(p, h);
    }
}

TEST(TTFontFaults, AllocationFailureSweepOverLoadingAndWriting)
{
    std::string path = vtest::TempPath("ttfontsweep.pdf");
    std::string opts = "FontOutline={Kern {" + Fixture("kern-gpos.ttf") + "} Small {" +
                       Fixture("cff-small.otf") + "}}";
    // Two fonts take the work through both paths: a TrueType font with kerning and an initial
    // subset, and a CFF font that hands out codes on demand. The count returned at the end shows
    // how far the sweep got.
    long swept = vtest::AllocationSweep(path, 40000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, opts.c_str());
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // PDF_begin_document reports this failure by its return value and does not raise.
                // The error number is read first, and pdf_exit_try has to run before the return
                // because that leaves the try block early.
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int tt = PDF_load_font(p, "Kern", 0, "winansi",
                                   "errorpolicy=exception initialsubset={A-C}");
            int cff = PDF_load_font(p, "Small", 0, "unicode", "embedding errorpolicy=exception");
            pdf_set_unicode_glyph_used(p, pdf_get_font(p, tt), 'A', pdc_false);
            pdf_get_code_for_gid(p, cff, 1);
            pdf_mark_font_used(p, tt);
            pdf_mark_font_used(p, cff);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 300) << "the sweep reached the fonts";
}

TEST_F(TTFontTest, LoadedFontFileIsFoundInTheCache)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("Sans", kDejaVu);
    int a = LoadFontIn("Sans", "unicode", "");
    // The same handle comes back for both names. No outline is called "DejaVuSans" here, so the
    // second request can only be met by the font that is already loaded.
    EXPECT_EQ(a, PDF_load_font(p, "Sans", 0, "unicode", "")) << "by the name it was asked for";
    EXPECT_EQ(a, PDF_load_font(p, "DejaVuSans", 0, "unicode", "")) << "by its PostScript name";
    int b = PDF_load_font(p, "Sans", 0, "winansi", "");
    EXPECT_NE(a, b) << "another encoding is another font";
    EndScratch();
}

TEST_F(TTFontTest, NativeCodesThroughThePredefinedCMap)
{
    REQUIRE_FONT(kIpaGothic, "fonts-ipafont-gothic");
    REQUIRE_FONT("/usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H", "poppler-data");
    PDF_set_option(p, "SearchPath={{/usr/share/poppler/cMap/Adobe-Japan1} {/usr/share/poppler/cMap}}");
    AddOutline("IPAGothic", kIpaGothic);
    // keepnative leaves the text in the codes of the CMap, so the font is written under
    // UniJIS-UCS2-H and not Identity-H.
    int h = LoadFontIn("IPAGothic", "UniJIS-UCS2-H", "keepnative=true");
    ASSERT_GE(h, 0);
    pdf_font *font = Font(h);
    // Japan1 CID 34 is "A"
    int gidA = pdf_unicode2gid(p, font, 'A');
    ASSERT_GT(gidA, 0);
    EXPECT_EQ(gidA, font->ft.cid2gid[34]);
    // The codes are Unicode values, so ShowText writes A as 0041; the CMap turns that into CID 34
    // and cid2gid leads on to the glyph.
    EXPECT_EQ(pdc_unicode, font->ft.outenc);
    EndScratch();

    // Path and outline are set again for the second document, which tests the written file after
    // the first tested the font in memory.
    PDF_set_option(p, "SearchPath={{/usr/share/poppler/cMap/Adobe-Japan1} {/usr/share/poppler/cMap}}");
    AddOutline("IPAGothic", kIpaGothic);
    WriteWith("IPAGothic", "UniJIS-UCS2-H", "keepnative=true", "AB");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    EXPECT_TRUE(std::regex_search(fonts, std::regex("IPAGothic +CID TrueType +UniJIS-UCS2-H +no ")))
        << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("AB"));
    // the CIDToGIDMap stream: two bytes per CID, CID 34 at offset 68
    std::string qdf = vtest::QdfText(path);
    // The match refers into qdf and does not copy it, so that string must stay alive and unchanged
    // while m is used.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(qdf, m, std::regex("/CIDToGIDMap ([0-9]+) 0 R"))) << qdf.substr(0, 3000);
    std::string map;
    // The object number was found in the QDF text, so the stream is fetched from the QDF file.
    // Numbers in the document itself can be different.
    vtest::RunCommand("qpdf --show-object=" + m[1].str() + " --filtered-stream-data " +
                          vtest::ShellQuote(path + ".qdf"),
                      &map);
    ASSERT_GT(map.size(), 70u);
    // Entry 34 starts at 2 * 34 = 68 with the high byte first. The size check before it covers
    // bytes 68 and 69.
    EXPECT_EQ(gidA, (static_cast<unsigned char>(map[68]) << 8) | static_cast<unsigned char>(map[69]));
}

TEST_F(TTFontTest, KeptFontIsSubsetAgainInEveryDocument)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    // Loaded before any document begins and with keepfont, so the handle stays valid across both
    // documents of the loop.
    int h = PDF_load_font(p, "DejaVuSans", 0, "unicode", "keepfont");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    const pdc_byte *img = Font(h)->ft.img;
    // The name is copied into a string because writing a subset puts a tag in front of it; the
    // copy is what the font must have again afterwards. The program is compared by address.
    std::string name = Font(h)->ft.name;
    for (const char *text : {"Hello", "World"})
    {
        path = Path(std::string("ttfont.kept.") + text + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        ShowText(h, text);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        // the font gets its own name and program back for the next document
        EXPECT_EQ(img, Font(h)->ft.img);
        EXPECT_EQ(name, Font(h)->ft.name);
        std::string fonts = Fonts();
        // A subset tag is six capital letters and a plus sign. Finding it in the second document
        // as well shows that the font was subset again for "World".
        EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DejaVuSans +CID TrueType"))) << fonts;
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find(text));
    }
}

TEST_F(TTFontTest, GlyphletFontIsAlwaysEmbeddedAndNeverSubset)
{
    AddOutline("Glyphlet", Fixture("glyphlet-sing.ttf"));
    std::string msg;
    int h = -1;
    // The options ask for the opposite of both expected values, so the test cannot pass by
    // defaults.
    ASSERT_EQ(0, LoadErr("Glyphlet", "unicode", "embedding=false subsetting=true", &msg, &h)) << msg;
    EXPECT_EQ(1, Font(h)->opt.embedding);
    EXPECT_EQ(0, Font(h)->opt.subsetting);
}

TEST_F(TTFontTest, PdfA1ListsTheSubsetGlyphsInACidSet)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    WriteWith("DejaVuSans", "unicode", "embedding", "AB", "pdfa=PDF/A-1b:2005");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(qdf, m, std::regex("/CIDSet ([0-9]+) 0 R"))) << qdf.substr(0, 3000);
    std::string set;
    vtest::RunCommand("qpdf --show-object=" + m[1].str() + " --filtered-stream-data " +
                          vtest::ShellQuote(path + ".qdf"),
                      &set);
    // DejaVu: A is glyph 36, B glyph 37; CID 0 is the most significant bit of byte 0
    ASSERT_GE(set.size(), 5u);
    // Only CID 0 of the first eight is present: .notdef is in the subset although the text does
    // not use it.
    EXPECT_EQ(0x80, static_cast<unsigned char>(set[0]));
    // 36 / 8 is byte 4 with remainder 4, so A is 0x80 >> 4 = 0x08 and B is 0x04, together 0x0C.
    EXPECT_EQ(0x0C, static_cast<unsigned char>(set[4])) << "bits of CIDs 36 and 37";
    // With the identity map the CIDs are the glyph ids, so the bits above can be computed from
    // glyph numbers.
    EXPECT_NE(std::string::npos, qdf.find("/CIDToGIDMap /Identity"));
}

TEST_F(TTFontTest, WidthArrayListsEveryCidInPdfAOnceItIsWritten)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    WriteWith("DejaVuSans", "unicode", "embedding", "AB", "pdfa=PDF/A-2b");
    ASSERT_QPDF_OK(path);
    std::string w = WArray(vtest::ReadFile(path));
    // the default widths around A (36) and B (37) are written as runs, not left out
    EXPECT_EQ(0u, w.find("0 35 600\n36[684 686]\n38 ")) << w;
}

// Every seed of the font readers' fuzz corpora, loaded as a PDF font and written: a numbered
// error or a document that qpdf accepts.
TEST_F(TTFontTest, FuzzSeedsLoadOrFailWithANumberedError)
{
    // The corpus folder is reached from the fixtures folder, so both have to keep their places
    // relative to each other.
    std::string corpus = std::string(VELLOX_FIXTURES) + "/../../fuzz/corpus/";
    std::vector<std::string> seeds;
    for (const char *dir : {"fuzz_truetype", "fuzz_woff", "fuzz_ttc", "fuzz_subset"})
    {
        std::string out;
        // The listing is split at line ends. A missing folder gives an empty listing because its
        // message is dropped; the count below then catches an empty corpus.
        vtest::RunCommand("ls " + vtest::ShellQuote(corpus + dir) + " 2>/dev/null", &out);
        size_t pos = 0;
        while (pos < out.size())
        {
            size_t nl = out.find('\n', pos);
            // The last name counts even when no line end follows it.
            if (nl == std::string::npos)
                nl = out.size();
            if (nl > pos)
                seeds.push_back(corpus + dir + "/" + out.substr(pos, nl - pos));
            pos = nl + 1;
        }
    }
    ASSERT_GT(seeds.size(), 20u);
    for (const std::string &seed : seeds)
        for (const char *enc : {"unicode", "winansi"})
        {
            path = Path("ttfont.seed.pdf");
            int errnum = Errnum([&] {
                // Set inside the call and for every seed, since an error in the round before
                // renews the object and drops its resources.
                AddOutline("Seed", seed);
                PDF_begin_document(p, path.c_str(), 0, "");
                PDF_begin_page_ext(p, 595, 842, "");
                // ":0" picks the first member, which the collection seeds need. With the exception
                // policy a failed load leaves the block at once, so ShowText gets only valid
                // handles.
                int h = PDF_load_font(p, "Seed:0", 0, enc, "embedding errorpolicy=exception");
                ShowText(h, "AB");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
            // Accepted are success, the ranges 2500 to 2599 and 7000 to 7999, and 1016. Any other
            // number fails the test, with the seed and the encoding in the message.
            EXPECT_TRUE(errnum == 0 || (errnum >= 2500 && errnum < 2600) ||
                        (errnum >= 7000 && errnum < 8000) || errnum == 1016)
                << seed << " " << enc << ": " << errnum;
            if (errnum == 0)
            {
                EXPECT_QPDF_OK(path) << seed;
            }
        }
}

TEST_F(TTFontTest, EmbeddedSimpleFontWritesTheUsedCodeRange)
{
    REQUIRE_FONT(kNimbus, "fonts-urw-base35");
    AddOutline("NimbusSans", kNimbus);
    // subset: only H, e, l, o count; H is 72, o is 111
    WriteWith("NimbusSans", "winansi", "embedding subsetting", "Hello");
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    // The lowest and highest used codes bound the array, so it has 111 - 72 + 1 = 40 entries, the
    // unused codes in between included. Codes outside the range fall to /MissingWidth.
    EXPECT_NE(std::string::npos, raw.find("/FirstChar 72/LastChar 111/Widths[")) << raw.substr(0, 800);
    EXPECT_TRUE(std::regex_search(raw, std::regex("/MissingWidth [0-9]+"))) << raw.substr(0, 1500);
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello"));
}

TEST_F(TTFontTest, SubstitutionAndVariationSequenceDataStayWithTheFont)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    int embedded = LoadFontIn("DejaVuSans", "unicode", "");
    pdf_font *font = Font(embedded);
    ASSERT_NE(nullptr, font->gsub);
    EXPECT_GT(font->gsublength, 0u);
    // With its file kept in memory the font points into that image, so gsub must not be freed on
    // its own; the cleared PDF_OWN_GSUB flag says so.
    EXPECT_TRUE(font->gsub >= font->ft.img && font->gsub < font->ft.img + font->ft.filelen)
        << "an embedded font refers to its own table";
    EXPECT_FALSE(font->owned & PDF_OWN_GSUB);
    // Copied before the font is closed, because the pointer leads into the file image of that
    // font.
    std::string table(reinterpret_cast<const char *>(font->gsub), font->gsublength);
    // the embedded font would answer the next request
    PDF_close_font(p, embedded);
    int loose = PDF_load_font(p, "DejaVuSans", 0, "unicode", "embedding=false");
    ASSERT_GE(loose, 0);
    // The file image is given back when the font is not embedded, so the table has to be a copy
    // with the owner flag set. Its bytes are compared with those saved from the first font.
    EXPECT_EQ(nullptr, Font(loose)->ft.img);
    EXPECT_TRUE(Font(loose)->owned & PDF_OWN_GSUB) << "a font without its file keeps a copy";
    ASSERT_EQ(table.size(), Font(loose)->gsublength);
    EXPECT_EQ(0, memcmp(table.data(), Font(loose)->gsub, Font(loose)->gsublength));
    int plain = PDF_load_font(p, "DejaVuSans", 0, "winansi", "");
    EXPECT_EQ(nullptr, Font(plain)->gsub) << "no features for an 8-bit encoding";

    AddOutline("Uvs", Fixture("uvs.ttf"));
    int uvs = PDF_load_font(p, "Uvs", 0, "unicode", "");
    ASSERT_GE(uvs, 0) << PDF_get_errmsg(p);
    EXPECT_GT(Font(uvs)->nuvs, 0);
    EXPECT_TRUE(Font(uvs)->owned & PDF_OWN_UVS);
    EndScratch();
}

// DejaVu Sans with its PostScript name replaced by one of the same length everywhere in
// the 'name' table (ASCII and UTF-16 records).
std::string DejaVuNamed(const std::string &name)
{
    std::string d = vtest::ReadFile(kDejaVu);
    // The search starts at the name table, so the bytes in front of it stay untouched. The new
    // name needs the same 10 characters as the old one, because it is written in place and read by
    // the same index.
    size_t start = TableOffset(d, "name");
    std::string from = "DejaVuSans", from16, to16;
    for (size_t i = 0; i < from.size(); ++i)
    {
        // UTF-16 in big-endian order puts a zero byte before each ASCII letter. The byte comes
        // from the (count, char) constructor because a "\0" literal would give an empty string.
        from16 += std::string(1, '\0') + from[i];
        to16 += std::string(1, '\0') + name[i];
    }
    for (const auto &pair : {std::make_pair(from, name), std::make_pair(from16, to16)})
        for (size_t pos = d.find(pair.first, start); pos != std::string::npos;
             pos = d.find(pair.first, pos + 1))
            d.replace(pos, pair.first.size(), pair.second);
    // The first six characters keep the file names of the two rows apart: "DejaVu" and "DejaV+".
    return vtest::WriteTemp(name.substr(0, 6) + "-named.ttf", d.data(), d.size());
}

TEST_F(TTFontTest, FontThatIsASubsetAlreadyIsNotSubsetAgain)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    struct Row
    {
        const char *name;
        // 1 when the name counts as tagged. The plus sign must stand in seventh place; the letters
        // in front may be of either case, as "DejaVu+ans" shows.
        int tagged;
    } rows[] = {
        {"DejaVu+ans", 1}, // six letters and "+"
        {"DejaV+Sans", 0}, // the plus sign in sixth place
    };
    for (const Row &r : rows)
    {
        AddOutline("Tagged", DejaVuNamed(r.name));
        std::string msg;
        int h = -1;
        ASSERT_EQ(0, LoadErr("Tagged", "unicode", "subsetting", &msg, &h)) << msg;
        EXPECT_STREQ(r.name, Font(h)->ft.name);
        EXPECT_EQ(r.tagged, Font(h)->subsettagged) << r.name;
        // Subsetting was asked for in both rows, so the tagged one shows that the option is
        // switched off.
        EXPECT_EQ(!r.tagged, Font(h)->opt.subsetting) << r.name;
        PDF_close_font(p, h);
    }
}

TEST_F(TTFontTest, VerticalFontsReadNoKerningUnlessAsked)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    int horizontal = LoadFontIn("DejaVuSans", "unicode", "");
    int vertical = PDF_load_font(p, "@DejaVuSans", 0, "unicode", "");
    ASSERT_GE(vertical, 0);
    // Both fonts come from one file and one document, so the difference in kerning pairs is due to
    // the "@" alone. The later load with readkerning shows that the pairs can still be had for
    // vertical writing.
    EXPECT_GT(Font(horizontal)->ft.numkernpairs, 0);
    EXPECT_EQ(0, Font(vertical)->ft.numkernpairs);
    EXPECT_STREQ("Identity-V", Font(vertical)->outcmapname);
    EndScratch();
    // a new document: the fonts of the last one are gone
    AddOutline("DejaVuSans", kDejaVu);
    int asked = LoadFontIn("@DejaVuSans", "unicode", "readkerning");
    EXPECT_GT(Font(asked)->ft.numkernpairs, 0);
    EndScratch();
}

TEST_F(TTFontTest, SymbolFontWithAutoEncodingKeepsItsBuiltinCodes)
{
    AddOutline("Symbol020", Fixture("symbol-f020.ttf"));
    std::string msg;
    int h = -1;
    ASSERT_EQ(0, LoadErr("Symbol020", "auto", "", &msg, &h)) << msg;
    // "auto" has been resolved to the built-in encoding, for the encoding of the font as well as
    // for the codes written out.
    EXPECT_EQ(pdc_builtin, Font(h)->ft.enc);
    EXPECT_EQ(pdc_builtin, Font(h)->ft.outenc);
    EXPECT_GE(Font(h)->numusableglyphs, 2);
}

TEST_F(TTFontTest, FileSearchGoesOnPastFilesOfAnotherKind)
{
    // Mixed.ttf is no font at all; Mixed.otf is the one the search finds
    std::string dir = vtest::TempPath("mixed-fonts");
    // The result is not tested, so a folder left by an earlier run will do; both files are written
    // anew with "wb".
    mkdir(dir.c_str(), 0700);
    std::string text = "%!PS-AdobeFont-1.0: not a TrueType font\n";
    FILE *fp = fopen((dir + "/Mixed.ttf").c_str(), "wb");
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    std::string otf = vtest::ReadFile(Fixture("cff-small.otf"));
    fp = fopen((dir + "/Mixed.otf").c_str(), "wb");
    fwrite(otf.data(), 1, otf.size(), fp);
    fclose(fp);
    // The path holds only this folder, so the two files with the base name Mixed are the
    // candidates that matter.
    PDF_set_option(p, ("SearchPath={{" + dir + "}}").c_str());
    std::string msg;
    int h = -1;
    ASSERT_EQ(0, LoadErr("Mixed", "unicode", "", &msg, &h)) << msg;
    // The file name and the CFF type together show that the search passed over Mixed.ttf and
    // loaded the OpenType file.
    EXPECT_NE(std::string::npos, std::string(Font(h)->ft.filename).find("Mixed.otf"));
    EXPECT_EQ(fnt_Type1C, Font(h)->ft.m.type);
}
