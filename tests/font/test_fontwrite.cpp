// The font objects of a document: dictionaries, widths, encodings, ToUnicode CMaps and
// descriptors of the standard fonts, read back through qpdf and poppler.
#include "font_test_util.h"

#include <array>
#include <regex>
#include <sstream>
#include <vector>

using vtest::FontTest;

namespace
{

// A QDF object found by a text it contains ("" when none).
std::string ObjectWith(const std::string &qdf, const std::string &needle)
{
    // Only the first match counts, so the needle must be specific enough to pick the wanted
    // object.
    size_t pos = qdf.find(needle);
    if (pos == std::string::npos)
        return "";
    // Searching backwards finds the header of the object that holds the match. The result starts
    // after the object's number, which is therefore not part of it.
    size_t start = qdf.rfind(" 0 obj\n", pos);
    size_t end = qdf.find("endobj", pos);
    return qdf.substr(start, end - start);
}

// The stream data of the first stream object after `needle` (in a QDF text).
std::string StreamAfter(const std::string &qdf, const std::string &needle)
{
    size_t pos = qdf.find(needle);
    if (pos == std::string::npos)
        return "";
    pos = qdf.find("stream\n", pos);
    size_t end = qdf.find("endstream", pos);
    // 7 is the length of "stream\n", so the result starts at the first byte of the data.
    return qdf.substr(pos + 7, end - pos - 7);
}

} // namespace

// Writes a small document with the given fonts and keeps it in two forms. `path` leads to the
// bytes as the library wrote them, with keys run together as in "/Encoding/WinAnsiEncoding". `qdf`
// is the text qpdf makes of them, with a space between key and value. A needle must follow the
// form it is searched in, or it is never found, and a test that expects absence would then pass
// for the wrong reason.
struct FontWriteTest : FontTest
{
    std::string path, qdf;

    // One page that uses the fonts (name, encoding, options) loaded inside the document.
    void Write(const std::vector<std::array<const char *, 3>> &fonts, const std::string &doc_opts = "")
    {
        // The running test's name goes into the file name, so tests of this fixture do not
        // overwrite each other's files.
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string("fontwrite.") + info->name() + ".pdf");
        // objects stay outside object streams, so that their bytes can be read
        std::string opts = "objectstreams={none} " + doc_opts;
        // A failed `ASSERT` in here ends only this function; the calling test goes on with an
        // empty `qdf`.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, opts.c_str()));
        // the CMaps of the standard CJK fonts
        PDF_set_option(p, "SearchPath={/usr/share/poppler/cMap}");
        PDF_begin_page_ext(p, 595, 842, "");
        for (const auto &f : fonts)
        {
            int h = PDF_load_font(p, f[0], 0, f[1], f[2]);
            ASSERT_GE(h, 0) << f[0];
            // No text is shown on the page, so the font has to be marked as used, or its objects
            // would not be written.
            pdf_mark_font_used(p, h);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        qdf = vtest::QdfText(path);
    }
};

TEST_F(FontWriteTest, HelveticaWinAnsi)
{
    Write({{"Helvetica", "winansi", ""}});
    std::string dict = ObjectWith(qdf, "/BaseFont /Helvetica");
    EXPECT_NE(std::string::npos, dict.find("/Subtype /Type1")) << dict;
    EXPECT_NE(std::string::npos, dict.find("/Encoding /WinAnsiEncoding")) << dict;
    EXPECT_NE(std::string::npos, dict.find("/FirstChar 0")) << dict;
    EXPECT_NE(std::string::npos, dict.find("/LastChar 255")) << dict;
    EXPECT_EQ(std::string::npos, dict.find("/ToUnicode")) << dict;

    // our own bytes: a line break before each code that is a multiple of 16
    std::string raw = vtest::ReadFile(path);
    size_t w = raw.find("/Widths[\n");
    ASSERT_NE(std::string::npos, w);
    // 9 is the length of "/Widths[\n". The cut starts after that line break, so the first line
    // read below is already the row of codes 0 to 15.
    std::string widths = raw.substr(w + 9, raw.find("]", w) - w - 9);
    std::vector<std::vector<int>> rows;
    std::istringstream lines(widths);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream vals(line);
        rows.emplace_back();
        int v;
        while (vals >> v)
            rows.back().push_back(v);
    }
    // 16 rows of 16 widths cover the codes 0 to 255, matching /FirstChar and /LastChar above.
    ASSERT_EQ(16u, rows.size());
    for (const auto &r : rows)
        EXPECT_EQ(16u, r.size());
    // The row is the code divided by 16 and the column is the remainder: 32 is row 2, column 0,
    // and 65 is row 4, column 1.
    EXPECT_EQ(278, rows[2][0]);  // code 32, space
    EXPECT_EQ(667, rows[4][1]);  // code 65, A

    // the dictionary and the descriptor byte for byte
    size_t body = raw.rfind("obj\n", w) + 4;
    // `body` is the first byte after the header of the object that holds the widths. A match at
    // exactly that position proves that the dictionary starts with these keys in this order.
    EXPECT_EQ(body, raw.find("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor ", body));
    EXPECT_NE(std::string::npos, raw.find("]\n/Encoding/WinAnsiEncoding>>\n", w));
    EXPECT_NE(std::string::npos,
              raw.find("<</Type/FontDescriptor/Flags 32/Ascent 718/CapHeight 718/Descent -207"
                       "/FontBBox[-665 -325 2028 1037]/FontName/Helvetica/ItalicAngle 0/StemV 88"
                       "/XHeight 523>>\n"));

    std::string desc = ObjectWith(qdf, "/Type /FontDescriptor");
    EXPECT_NE(std::string::npos, desc.find("/Flags 32")) << desc;
    EXPECT_NE(std::string::npos, desc.find("/StemV 88")) << desc;
    EXPECT_NE(std::string::npos, desc.find("/Ascent 718")) << desc;
    EXPECT_NE(std::string::npos, desc.find("/Descent -207")) << desc;
    EXPECT_NE(std::string::npos, desc.find("/FontName /Helvetica")) << desc;
    // The font is not embedded, so its descriptor must not point to a font file.
    EXPECT_EQ(std::string::npos, desc.find("/FontFile")) << desc;

    std::string fonts = vtest::ToolOutput("pdffonts", path);
    // The three "no" are the columns of `pdffonts` for embedded, subset and ToUnicode.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nHelvetica +Type 1 +WinAnsi +no +no +no ")))
        << fonts;
}

TEST_F(FontWriteTest, StyleAndEncodings)
{
    Write({{"Helvetica,Bold", "winansi", ""},
           {"Times-Roman", "winansi", "fontstyle=bold"},
           {"Courier", "iso8859-15", ""},
           {"Times-Italic", "winansi", ""}});
    EXPECT_NE(std::string::npos, qdf.find("/BaseFont /Helvetica-Bold"));
    EXPECT_NE(std::string::npos, qdf.find("/BaseFont /Times-Bold"));
    // every character of iso8859-15 has a WinAnsi code: the font is written as WinAnsi
    std::string courier = ObjectWith(qdf, "/BaseFont /Courier");
    EXPECT_NE(std::string::npos, courier.find("/Encoding /WinAnsiEncoding")) << courier;
    EXPECT_EQ(std::string::npos, courier.find("/ToUnicode")) << courier;
    // the angle is a real number, not truncated to -16
    std::string raw = vtest::ReadFile(path);
    // The slash of the next key closes the needle, so the number must end after exactly three
    // decimals.
    EXPECT_NE(std::string::npos, raw.find("/FontName/Times-Italic/ItalicAngle -16.333/")) << raw;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nCourier +Type 1 +WinAnsi +no "))) << fonts;
}

TEST_F(FontWriteTest, DifferencesAndToUnicode)
{
    Write({{"Helvetica", "iso8859-2", ""}});
    std::string raw = vtest::ReadFile(path);
    // With WinAnsi as the base, only codes whose glyph names differ from it are listed.
    size_t enc = raw.find("<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences[");
    ASSERT_NE(std::string::npos, enc) << raw;
    std::string diffs = raw.substr(enc, raw.find(">>", enc) - enc);
    // U+0104 at 0xA1, U+02D8 at 0xA2 and U+0141 at 0xA3 run on from 0xA0; 0xA4 has the
    // WinAnsi name and breaks the run; nine names run over a line break
    EXPECT_NE(std::string::npos, diffs.find("[\n160 /nbspace/Aogonek/breve/Lslash\n165 /Lcaron"))
        << diffs;
    // Codes 185 to 192 form one run. 193 and 194, Aacute and Acircumflex, are the same in both
    // encodings and are skipped, so the next run has to name its start, 195.
    EXPECT_NE(std::string::npos,
              diffs.find("\n185 /scaron/scedilla/tcaron/zacute/hungarumlaut/zcaron/zdotaccent/Racute\n195 "))
        << diffs;
    // 253, yacute, is also the same in WinAnsi. The last run therefore starts at 254 and ends with
    // 255.
    EXPECT_NE(std::string::npos, diffs.find("\n254 /tcedilla/dotaccent]")) << diffs;
    // Code 65 is A in both encodings and must not be listed.
    EXPECT_EQ(std::string::npos, diffs.find("/A/")) << diffs;

    std::string dict = ObjectWith(qdf, "/BaseFont /Helvetica");
    EXPECT_NE(std::string::npos, dict.find("/ToUnicode")) << dict;
    size_t ref = dict.find("/ToUnicode ");
    ASSERT_NE(std::string::npos, ref);
    // 11 is the length of "/ToUnicode " with its space. `std::stoi` stops at the first character
    // that is no digit, which leaves the object number of the reference.
    int id = std::stoi(dict.substr(ref + 11));
    // The leading line break keeps number 5 from matching inside "15 0 obj".
    std::string cmap = StreamAfter(qdf, "\n" + std::to_string(id) + " 0 obj\n");
    // Position 0 means that the stream begins with this text. The range starts at code 0x20, so
    // its first entry is the space, U+0020.
    EXPECT_EQ(0u, cmap.find("/CIDInit/ProcSet findresource begin\n12 dict begin begincmap\n"
                            "/CMapName/Adobe-Identity-UCS def\n/CIDSystemInfo<</Registry(Adobe)"
                            "/Ordering(UCS)/Supplement 0>>def\n/CMapType 2 def\n"
                            "1 begincodespacerange\n<00><FF>endcodespacerange\n"
                            "1 beginbfrange\n<20><FF>[\n<0020>"))
        << cmap;
    // These are the characters of codes 0xA1 to 0xA3, the same three that the Differences array
    // names Aogonek, breve and Lslash.
    EXPECT_NE(std::string::npos, cmap.find("<0104><02D8><0141>")) << cmap;
    EXPECT_NE(std::string::npos,
              cmap.find("]endbfrange\nendcmap\nCMapName currentdict /CMap defineresource pop end end\n"))
        << cmap;
    // a line break before every code that is a multiple of 8
    EXPECT_NE(std::string::npos, cmap.find("<0027>\n<0028>")) << cmap;
    std::string text = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(text, std::regex("\nHelvetica +Type 1 +Custom +no +no +yes "))) << text;
}

TEST_F(FontWriteTest, SymbolFontsWithBuiltinEncoding)
{
    Write({{"ZapfDingbats", "builtin", ""}, {"Symbol", "builtin", ""}});
    std::string zadb = ObjectWith(qdf, "/BaseFont /ZapfDingbats");
    std::string sym = ObjectWith(qdf, "/BaseFont /Symbol");
    EXPECT_NE(std::string::npos, zadb.find("/ToUnicode")) << zadb;
    // With the builtin encoding no /Encoding is written, and the codes are those of the font
    // itself. The two symbol fonts differ only in that ZapfDingbats also gets a ToUnicode CMap.
    EXPECT_EQ(std::string::npos, zadb.find("/Encoding")) << zadb;
    EXPECT_EQ(std::string::npos, sym.find("/ToUnicode")) << sym;
    EXPECT_EQ(std::string::npos, sym.find("/Encoding")) << sym;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nZapfDingbats +Type 1 +ZapfDingbats +no +no +yes ")))
        << fonts;
}

TEST_F(FontWriteTest, UnicodemapOffWritesNoToUnicode)
{
    Write({{"Helvetica", "iso8859-2", "unicodemap=false"}});
    // The option drops only the map back to Unicode. The Differences array must stay, because it
    // decides which glyph each code shows.
    EXPECT_EQ(std::string::npos, qdf.find("/ToUnicode"));
    EXPECT_NE(std::string::npos, qdf.find("/Differences"));
}

TEST_F(FontWriteTest, KeptFontGetsANumberInEachDocument)
{
    // Loaded before any document is open, so the font outlives both documents below.
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    for (int doc = 0; doc < 2; ++doc)
    {
        std::string file = Path("kept_used" + std::to_string(doc) + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, file.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        pdf_mark_font_used(p, h);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(file);
        std::string q = vtest::QdfText(file);
        // The resource name carries the handle, 0 here, and is the same in each document.
        EXPECT_NE(std::string::npos, q.find("/F0 ")) << q;
        EXPECT_NE(std::string::npos, q.find("/BaseFont /Helvetica")) << doc;
        // The object number belonged to the document just ended. It must be back at -1, or the
        // next document would refer to a number it never gave out.
        EXPECT_EQ(-1, Font(h)->obj_id);
    }
}

// Uses no fixture, because the sweep hands its own object to the function it runs.
TEST(FontFaults, AllocationFailureSweepOverLoadingAndWriting)
{
    std::string path = vtest::TempPath("fontsweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        // The loads use `errorpolicy=exception`, so that a failed one leaves the block with an
        // error instead of returning -1, which would then be passed on as a handle. The block
        // mixes a font kept from object scope, one used inside the document and one that is loaded
        // but never used.
        return VTEST_PDF_ERRNUM(p, {
            int kept = PDF_load_font(p, "Times-Roman", 0, "winansi", "errorpolicy=exception");
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // The failed begin only returned -1, so its error number is fetched from the
                // object here.
                int recorded = PDF_get_errnum(p);
                // The `return` below leaves the try block early, and the library must be told so
                // first, or its exception state would no longer match the call stack.
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int a = PDF_load_font(p, "Helvetica", 0, "iso8859-2", "errorpolicy=exception");
            PDF_load_font(p, "Courier", 0, "winansi", "errorpolicy=exception");
            pdf_mark_font_used(p, a);
            pdf_mark_font_used(p, kept);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    // A small count would mean that the sweep ended before it got to the loading and writing of
    // fonts.
    EXPECT_GT(swept, 100) << "the sweep reached the fonts";
}

TEST_F(FontWriteTest, StandardCjkFont)
{
    Write({{"HeiseiMin-W3", "UniJIS-UCS2-H", ""}, {"STSong-Light", "UniGB-UCS2-H", ""}});
    // A font with a predefined CMap is written as a Type0 font whose name joins the font's and the
    // CMap's name, with the real font below it as its descendant.
    std::string type0 = ObjectWith(qdf, "/BaseFont /HeiseiMin-W3-UniJIS-UCS2-H");
    EXPECT_NE(std::string::npos, type0.find("/Subtype /Type0")) << type0;
    EXPECT_NE(std::string::npos, type0.find("/Encoding /UniJIS-UCS2-H")) << type0;
    std::string raw = vtest::ReadFile(path);
    // The supplement number is left open; only registry and ordering are fixed.
    EXPECT_TRUE(std::regex_search(
        raw, std::regex("/Subtype/CIDFontType0/BaseFont/HeiseiMin-W3/CIDSystemInfo<</Registry\\(Adobe\\)"
                        "/Ordering\\(Japan1\\)/Supplement [0-9]+>>")))
        << raw;
    EXPECT_NE(std::string::npos, raw.find("/Ordering(GB1)"));
    EXPECT_TRUE(std::regex_search(raw, std::regex("/DescendantFonts\\[ [0-9]+ 0 R\\]>>\n"))) << raw;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\\nHeiseiMin-W3-UniJIS-UCS2-H +CID Type 0 +UniJIS-UCS2-H +no ")))
        << fonts;
}

// The width data of a standard CJK font is written in pieces: each piece ends a number, so
// the array keeps its values where two pieces meet (… 556 833 …).
TEST_F(FontWriteTest, StandardCjkWidthsKeepTheirNumbers)
{
    Write({{"HeiseiKakuGo-W5", "UniJIS-UCS2-H", ""}});
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_NE(std::string::npos, fonts.find("HeiseiKakuGo-W5-UniJIS-UCS2-H")) << fonts;
    std::string cid = ObjectWith(qdf, "/Subtype /CIDFontType0");
    EXPECT_EQ(std::string::npos, cid.find("556833")) << cid;
    // qpdf puts each array element on a line of its own, so every number must follow a line break
    // and spaces.
    EXPECT_TRUE(std::regex_search(cid, std::regex("\\n +611\\n +778\\n +722\\n +278\\n +500\\n +667"
                                                  "\\n +556\\n +833\\n +722\\n")))
        << cid;
}

// The width arrays of standard CJK fonts carry the entries their rows are known by: where
// a row begins, entries inside it and the entries that end it.
TEST_F(FontWriteTest, StandardCjkWidthsHaveTheirKnownEntries)
{
    Write({{"HeiseiKakuGo-W5", "UniJIS-UCS2-H", ""},
           {"AdobeSongStd-Light", "UniGB-UCS2-H", ""},
           {"AdobeMingStd-Light-Acro", "UniCNS-UCS2-H", ""}});
    const struct
    {
        // `begins` must match exactly where the array starts, while `contains` and `ends` may
        // match anywhere in the object; `ends` includes the closing bracket.
        const char *font, *begins, *contains, *ends; // flattened as qpdf writes the array
    } rows[] = {
        {"HeiseiKakuGo-W5", "/W [ 1 [ 278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 ",
         " ] 97 [ 278 ] ", " 231 632 500 8718 8719 500 ]"},
        {"AdobeSongStd-Light", "/W [ 1 [ 250 ", " 541 ] 22353 ",
         " 22353 [ 462 462 500 500 500 ] 29064 30283 550 ]"},
        {"AdobeMingStd-Light-Acro", "/W [ 0 [ 1000 ", " 17601 [ 639 ] ", " 541 ] 17601 [ 639 ] ]"},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.font);
        // The line break after the name picks the CIDFont. The Type0 font's name goes on with "-"
        // and the CMap's name, so it cannot match.
        std::string cid = ObjectWith(qdf, "/BaseFont /" + std::string(row.font) + "\n");
        ASSERT_NE("", cid);
        // Folds qpdf's line breaks and indentation into single spaces, so that the rows can be
        // written as plain text.
        cid = std::regex_replace(cid, std::regex("\\s+"), " ");
        size_t w = cid.find("/W [");
        ASSERT_NE(std::string::npos, w) << cid;
        // The needle starts with "/W [" itself, so an equal position means that the array opens
        // with these values.
        EXPECT_EQ(w, cid.find(row.begins)) << cid;
        EXPECT_NE(std::string::npos, cid.find(row.contains)) << cid;
        EXPECT_NE(std::string::npos, cid.find(row.ends)) << cid;
    }
}

TEST_F(FontTest, StandardCjkFontErrors)
{
    PDF_set_option(p, "SearchPath={/usr/share/poppler/cMap}");
    std::string msg;
    // a Japanese font with a Chinese CMap
    EXPECT_EQ(2531, LoadErr("HeiseiMin-W3", "UniGB-UCS2-H", "", &msg));
    EXPECT_EQ("Font 'HeiseiMin-W3' with encoding 'UniGB-UCS2-H': CJK font doesn't support encoding "
              "(use a compatible predefined CMap)",
              msg);
    int h = PDF_load_font(p, "HeiseiMin-W3", 0, "UniJIS-UCS2-H", "");
    // The cache serves CJK fonts as well: the same name and CMap give the same handle.
    EXPECT_EQ(h, PDF_load_font(p, "HeiseiMin-W3", 0, "UniJIS-UCS2-H", ""));
    EXPECT_EQ(1, Font(h)->cidfont);
    EXPECT_EQ(1, PDF_info_font(p, h, "cidfont", ""));
    // the encoding is the CMap's name
    EXPECT_STREQ("UniJIS-UCS2-H",
                 PDF_get_string(p, static_cast<int>(PDF_info_font(p, h, "encoding", "")), ""));
    // a vertical CMap makes the font vertical
    int v = PDF_load_font(p, "HeiseiMin-W3", 0, "UniJIS-UCS2-V", "");
    // No option and no "@" was given; the "-V" CMap alone made the font vertical.
    EXPECT_EQ(1, Font(v)->ft.vertical);
}
