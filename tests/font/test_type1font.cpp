// Type 1 fonts through the C API: AFM and PFM metrics found by resources or the search path,
// PFB and PFA programs embedded with their three lengths, standard fonts with an outline,
// and the refusals; every document is read back by qpdf, poppler and MuPDF.
#include "font_test_util.h"

#include <unistd.h>

#include <regex>

#include "options/pdc_encoding.h"
#include "output/pdc_output.h"

namespace
{

// Starting from a std::string makes each + a string join; the macro and the literal alone could
// not be added as pointers.
std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/type1/" + name;
}

std::string Dir()
{
    return std::string(VELLOX_FIXTURES) + "/type1";
}

// Bytes of a PFB segment's length field.
long SegmentLength(const std::string &pfb, size_t at)
{
    // A segment opens with six bytes: the 0x80 marker at offset at, a type byte, then the length,
    // low byte first. The bytes 10 02 00 00 give 0x10 + 0x200 = 528. The cast to unsigned char
    // stops bytes above 0x7F from turning negative where char is signed. The string must reach at
    // least to at + 5.
    return (long) (unsigned char) pfb[at + 2] | (long) (unsigned char) pfb[at + 3] << 8 |
           (long) (unsigned char) pfb[at + 4] << 16 | (long) (unsigned char) pfb[at + 5] << 24;
}

// The value of an indirect length object ("/Length1 12 0 R") in a QDF text.
long IndirectValue(const std::string &qdf, const std::string &key)
{
    // Two steps: the regex takes the object number from the reference after the key, then the
    // object's own line is searched. The first match in the text counts, so this suits documents
    // with one embedded program. A missing key or object gives -1, which no real length equals, so
    // a test that expects 0 still fails.
    std::smatch m;
    if (!std::regex_search(qdf, m, std::regex(key + " ([0-9]+) 0 R")))
        return -1;
    std::smatch v;
    // The leading newline ties the number to the start of a line; without it a search for object 2
    // would also stop at "12 0 obj".
    std::string obj = "\n" + m[1].str() + " 0 obj\n";
    size_t pos = qdf.find(obj);
    if (pos == std::string::npos)
        return -1;
    // stol skips white space and stops at the first character that is no digit, so the rest of the
    // file after the number does no harm.
    return std::stol(qdf.substr(pos + obj.size()));
}

} // namespace

// Each test gets a context p with the fixture folder in its search path. Write() is the common
// route: it makes a one-page document and leaves the results in path and qdf for the checks. A
// test that replaces p with a new context loses the search path and has to set it again if it
// needs it.
struct Type1Test : vtest::FontTest
{
    // Both are set by Write(). After a failed load path already names the new file, while qdf
    // still holds the text of the last successful call.
    std::string path, qdf;

    void SetUp() override
    {
        // The base class comes first because the next line already uses p.
        vtest::FontTest::SetUp();
        PDF_set_option(p, ("SearchPath={{" + Dir() + "}}").c_str());
    }

    // A page that uses one font; the handle, or -1 with the load's error in *msg.
    int Write(const std::string &name, const std::string &enc, const std::string &opts,
              const std::string &text = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name keeps the files of different tests apart; a second Write() in the same
        // test overwrites the first file, so check one before writing the next.
        path = Path(std::string("type1.") + info->name() + ".pdf");
        if (PDF_begin_document(p, path.c_str(), 0, "objectstreams={none}") != 1)
        {
            ADD_FAILURE() << "begin_document: " << PDF_get_errmsg(p);
            return -1;
        }
        PDF_begin_page_ext(p, 300, 200, "");
        int h = PDF_load_font(p, name.c_str(), 0, enc.c_str(), opts.c_str());
        if (h >= 0)
        {
            // The font is marked by hand because the page never goes through the text calls, and
            // this happens even when there is no text. The text goes into a PDF string literal
            // unescaped, so it must not hold backslashes or unbalanced parentheses.
            pdf_mark_font_used(p, h);
            // the page shows the string through raw operators, not the text calls
            if (!text.empty())
                pdc_printf(p->out, "BT /F%d 40 Tf 10 80 Td (%s) Tj ET\n", h, text.c_str());
        }
        // The page and the document are closed after a failed load too, so the caller can go on
        // with the same context.
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        if (h >= 0)
            qdf = vtest::QdfText(path);
        return h;
    }
};

TEST_F(Type1Test, PfbWithAfmIsEmbeddedWithItsSegmentLengths)
{
    PDF_set_option(p, ("FontAFM={NimbusSans-Cut {" + Fixture("NimbusSans-Cut.afm") + "}} FontOutline={NimbusSans-Cut {" +
                       Fixture("NimbusSans-Cut.pfb") + "}}").c_str());
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "HeVo"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string pfb = vtest::ReadFile(Fixture("NimbusSans-Cut.pfb"));
    // Each header adds six bytes to the offset of the next. With l1 = 1000 and l2 = 5000 the
    // headers sit at 0, 1006 and 6012. This holds only for a file with exactly one segment for
    // each of its three parts.
    long l1 = SegmentLength(pfb, 0);
    long l2 = SegmentLength(pfb, 6 + l1);
    long l3 = SegmentLength(pfb, 12 + l1 + l2);
    EXPECT_EQ(l1, IndirectValue(qdf, "/Length1"));
    EXPECT_EQ(l2, IndirectValue(qdf, "/Length2"));
    EXPECT_EQ(l3, IndirectValue(qdf, "/Length3"));
    // The blank after the key matters: it keeps /FontFile2 and /FontFile3, the keys for other font
    // formats, from matching.
    EXPECT_NE(std::string::npos, qdf.find("/FontFile ")) << qdf;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    // The embedded font carries the name from the AFM file, not the name it was requested by.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Regular +Type 1 +WinAnsi +yes")))
        << fonts;
}

TEST_F(Type1Test, PfaFoundBesideTheMetricsHasNoTrailer)
{
    // the search path finds NimbusSans-Cut.afm and then NimbusSans-Cut.pfa
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "World"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string pfa = vtest::ReadFile(Fixture("NimbusSans-Cut.pfa"));
    // 18 is the length of "currentfile eexec" plus its newline, so clear is both the offset of the
    // first encrypted digit and the length of the clear text.
    size_t clear = pfa.find("currentfile eexec\n") + 18;
    // A run of zeros marks the start of the trailer, which ends the encrypted part.
    size_t zeros = pfa.find("0000000000000000", clear);
    size_t digits = 0;
    // Only hex digits count; line breaks between them are not data. Two digits make one byte, so
    // 128 digits on two lines stand for a Length2 of 64.
    for (size_t i = clear; i < zeros; ++i)
        digits += isxdigit((unsigned char) pfa[i]) != 0;
    EXPECT_EQ((long) clear, IndirectValue(qdf, "/Length1"));
    EXPECT_EQ((long) digits / 2, IndirectValue(qdf, "/Length2"));
    // The zeros after the encrypted part are left out of the embedded program, hence a third
    // length of 0 and not -1, which would mean that the key is absent.
    EXPECT_EQ(0, IndirectValue(qdf, "/Length3"));
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Regular +Type 1 +WinAnsi +yes"))) << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("World"));
}

TEST_F(Type1Test, LoadedTwiceIsOneFont)
{
    // the metrics name the font NimbusSans-Regular; the request's name finds it again
    int a = PDF_load_font(p, "NimbusSans-Cut", 0, "winansi", "embedding");
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(a, PDF_load_font(p, "NimbusSans-Cut", 0, "winansi", "embedding"));
    // a request that does not ask for embedding takes the embedded font
    EXPECT_EQ(a, PDF_load_font(p, "NimbusSans-Cut", 0, "winansi", ""));
    // The encoding is part of what identifies a loaded font, so another one gives a new handle
    // even for the same program.
    EXPECT_NE(a, PDF_load_font(p, "NimbusSans-Cut", 0, "iso8859-2", "embedding"));
}

TEST_F(Type1Test, PfaWithCrLfLineEndsGivesTheSameClearTextLength)
{
    // Only the outline is named here; the metrics still come from the search path.
    PDF_set_option(p, ("FontOutline={NimbusSans-Cut {" + Fixture("NimbusSans-Cut-crlf.pfa") + "}}").c_str());
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "Hello"), 0) << PDF_get_errnum(p) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string pfa = vtest::ReadFile(Fixture("NimbusSans-Cut.pfa"));
    // The expected value is taken from the file with plain newlines. Each CR LF pair must
    // therefore count as one byte; keeping the CRs would make Length1 larger by one for every line
    // of clear text.
    EXPECT_EQ((long) (pfa.find("currentfile eexec\n") + 18), IndirectValue(qdf, "/Length1"));
    EXPECT_EQ(0, IndirectValue(qdf, "/Length3"));
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello"));
}

// Dark pixels of page 1 rendered by poppler and by MuPDF.
static void ExpectRendered(const std::string &pdf)
{
    // pdftoppm adds ".pgm" to the name it is given, so mutool is told the full name and both
    // commands write the same file. That lets one piece of code read either result.
    for (const std::string &cmd : {std::string("pdftoppm -r 30 -gray -singlefile ") + vtest::ShellQuote(pdf) + " " +
                                       vtest::ShellQuote(pdf + ".poppler"),
                                   std::string("mutool draw -q -r 30 -o ") + vtest::ShellQuote(pdf + ".poppler.pgm") +
                                       " " + vtest::ShellQuote(pdf)})
    {
        std::string out;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(0, vtest::RunCommand(cmd, &out)) << cmd << out;
        std::string pgm = vtest::ReadFile(pdf + ".poppler.pgm");
        size_t header = 0;
        // A binary PGM starts with three lines (the type, the size, the maximum value), and the
        // pixels follow the third newline.
        for (int lines = 0; lines < 3 && header != std::string::npos; ++lines)
            header = pgm.find('\n', header) + 1;
        long dark = 0;
        // The pixels are one byte each, 0 for black and 255 for white.
        for (size_t i = header; i < pgm.size(); ++i)
            dark += (unsigned char) pgm[i] < 128;
        // At 30 dpi the 300 x 200 point page is about 125 x 83 pixels and the 40 point text about
        // 17 pixels high. A few letters pass 20 dark pixels easily, while a page without glyphs
        // has none.
        EXPECT_GT(dark, 20) << cmd;
        // Removed after each pass, so that a second renderer that writes nothing cannot be judged
        // by the first one's image.
        remove((pdf + ".poppler.pgm").c_str());
    }
}

TEST_F(Type1Test, EmbeddedProgramsRender)
{
    // Naming the PFB makes this render the binary form; the search path alone would lead to the
    // PFA.
    PDF_set_option(p, ("FontOutline={NimbusSans-Cut {" + Fixture("NimbusSans-Cut.pfb") + "}}").c_str());
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "HeVo"), 0) << PDF_get_errmsg(p);
    ExpectRendered(path);
}

// A binary part in several segments is one part: its length is their sum, and the trailer
// after it keeps its own length. The program stream is written as it stands, uncompressed.
TEST_F(Type1Test, SegmentsOfOnePartAddUp)
{
    std::string pfb = vtest::ReadFile(Fixture("NimbusSans-Cut.pfb"));
    long l1 = SegmentLength(pfb, 0);
    long l2 = SegmentLength(pfb, 6 + l1);
    long l3 = SegmentLength(pfb, 12 + l1 + l2);
    // the binary segment cut in three
    auto header = [](int type, long len) {
        // The braces build a string of exactly two characters, the marker and the segment type.
        std::string h = {'\x80', static_cast<char>(type)};
        // Writes the length low byte first, the inverse of SegmentLength(): 528 becomes 10 02 00
        // 00.
        for (int i = 0; i < 4; ++i)
            h += static_cast<char>((len >> (8 * i)) & 0xFF);
        return h;
    };
    // The data of the binary segment without its header, which is replaced by three new ones.
    std::string bin = pfb.substr(12 + l1, l2);
    // Integer division leaves a remainder, and the last piece takes it: 1000 bytes are cut into
    // 333, 333 and 334.
    long a = l2 / 3, b = l2 / 3;
    // The clear text and the trailer are copied with their own headers. The split file is 12 bytes
    // longer than the fixture, for the two added headers; those bytes must not reach Length2,
    // which is still expected to be l2.
    std::string split = pfb.substr(0, 6 + l1) + header(2, a) + bin.substr(0, a) + header(2, b) +
                        bin.substr(a, b) + header(2, l2 - a - b) + bin.substr(a + b) +
                        pfb.substr(12 + l1 + l2);
    std::string file = vtest::WriteTemp("binary-in-three-segments.pfb", split.data(), split.size());
    PDF_set_option(p, ("FontAFM={NimbusSans-Cut {" + Fixture("NimbusSans-Cut.afm") +
                       "}} FontOutline={NimbusSans-Cut {" + file + "}}").c_str());
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "HeVo"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ(l1, IndirectValue(qdf, "/Length1"));
    EXPECT_EQ(l2, IndirectValue(qdf, "/Length2"));
    EXPECT_EQ(l3, IndirectValue(qdf, "/Length3"));
    // The file itself is read here and not qdf, because the QDF form uncompresses streams and
    // would hide a /Filter.
    std::string raw = vtest::ReadFile(path);
    // Searching backwards from /Length1 finds the "<<" that opens the program's stream dictionary.
    size_t dict = raw.rfind("<<", raw.find("/Length1"));
    ASSERT_NE(std::string::npos, dict);
    // Cut at the stream keyword, so a /Filter of some later object is not seen.
    std::string d = raw.substr(dict, raw.find("stream", dict) - dict);
    EXPECT_EQ(std::string::npos, d.find("/Filter")) << d;
    ExpectRendered(path);
    std::string out;
    // The exit status is not checked, because it is grep's, which is 1 when no line is left. The
    // test is that MuPDF prints nothing beyond the filtered message.
    vtest::RunCommand("mutool draw -q -o /dev/null " + vtest::ShellQuote(path) +
                          " 2>&1 | grep -v 'ICC support'",
                      &out);
    EXPECT_EQ("", out);
}

TEST_F(Type1Test, FontsWithTheirOwnEncodingArrays)
{
    // "a" is alpha in the symbol font's own encoding, "a1" sits at code 0x21 in the dingbats
    struct
    {
        const char *font;
        const char *text;
        int code;
        const char *glyph;
    } cases[] = {
        {"StandardSymbolsPS-Cut", "abg", 'a', "alpha"},
        {"D050000L-Cut", "!\"#", 0x21, "a1"},
    };
    // Each case uses two contexts, one to write and render the embedded font and one to look into
    // its tables, and leaves a third for the next case.
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.font);
        int h = Write(c.font, "builtin", "embedding", c.text);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
        std::string fonts = vtest::ToolOutput("pdffonts", path);
        EXPECT_TRUE(std::regex_search(fonts, std::regex("Type 1 +Builtin +yes"))) << fonts;
        ExpectRendered(path);
        // A fresh context is needed: in the old one a load without embedding could be answered
        // with the font already embedded, and its own path would not be tested.
        PDF_delete(p);
        p = env.New();
        PDF_set_option(p, ("SearchPath={{" + Dir() + "}}").c_str());
        h = PDF_load_font(p, c.font, 0, "builtin", "");
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        fnt_font *ft = &Font(h)->ft;
        EXPECT_EQ(pdc_builtin, ft->enc);
        // Glyph 0 means that the code has no glyph, so it is ruled out before the name is looked
        // up.
        pdc_ushort gid = ft->code2gid[c.code];
        ASSERT_NE(0, gid);
        EXPECT_STREQ(c.glyph, ft->glyphnames[gid]);
        PDF_delete(p);
        p = env.New();
        PDF_set_option(p, ("SearchPath={{" + Dir() + "}}").c_str());
    }
}

TEST_F(Type1Test, PfmMetricsWithTheProgram)
{
    PDF_set_option(p, ("FontPFM={NimbusSans-Cut {" + Fixture("NimbusSans-Cut.pfm") + "}} FontOutline={NimbusSans-Cut {" +
                       Fixture("NimbusSans-Cut.pfb") + "}}").c_str());
    // the width of "A" from the PFM width table, the pair A V from its kerning table
    int h = PDF_load_font(p, "NimbusSans-Cut", 0, "winansi", "embedding readkerning");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    fnt_font *ft = &Font(h)->ft;
    // 0x41 is "A" and 0x56 is "V" in winansi.
    pdc_ushort a = ft->code2gid[0x41], v = ft->code2gid[0x56];
    // Widths and kerning are in thousandths of the font size: at 40 points "A" advances 26.68
    // points, and the pair moves "V" 2.8 points closer.
    EXPECT_EQ(667, ft->gid2width[a]);
    EXPECT_EQ(-70, fnt_get_kernvalue(ft, a, v));
    EXPECT_STREQ("PFB", ft->outlineformat);

    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding readkerning", "AVo"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    // With PFM metrics the font appears as NimbusSans-Cut, whereas the AFM tests see
    // NimbusSans-Regular for the same program.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Cut +Type 1 +WinAnsi +yes"))) << fonts;
    EXPECT_NE(std::string::npos, qdf.find("/FontFile ")) << qdf;
    ExpectRendered(path);
}

TEST_F(Type1Test, PfmMetricsTakeTheGlyphNamesOfTheProgram)
{
    // the PFM's builtin character set names no glyphs; the program's Encoding array does,
    // also when the program is not embedded
    PDF_set_option(p, ("FontPFM={StandardSymbolsPS-Cut {" + Fixture("StandardSymbolsPS-Cut.pfm") + "}}").c_str());
    for (const char *opts : {"embedding", ""})
    {
        SCOPED_TRACE(opts);
        int h = PDF_load_font(p, "StandardSymbolsPS-Cut", 0, "builtin", opts);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        fnt_font *ft = &Font(h)->ft;
        EXPECT_EQ(2, Font(h)->t1metrics);
        pdc_ushort g = ft->code2gid[0x61];
        // The glyph numbers follow the codes from 32 upwards and start at 1, as 0 is kept for
        // codes without a glyph: "a" is 97 - 32 + 1 = 66.
        EXPECT_EQ('a' - 32 + 1, g);
        EXPECT_STREQ("alpha", ft->glyphnames[g]);
        // U+03B1 is the Greek small letter alpha, so the Unicode value follows from the glyph name
        // and not from the code of "a".
        EXPECT_EQ(0x03B1, ft->gid2unicode[g]);
        EXPECT_EQ(600, ft->gid2width[g]);
        EXPECT_EQ(*opts != 0, ft->img != nullptr) << "the program stays only for embedding";
        // Closed before the next pass, or the load without embedding could get the embedded font
        // back, whose img is still set.
        PDF_close_font(p, h);
    }
    ASSERT_GE(Write("StandardSymbolsPS-Cut", "builtin", "embedding", "abg"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    ExpectRendered(path);
}

TEST_F(Type1Test, PfmWithAnUnknownCharacterSetWarnsAndIsBuiltin)
{
    std::string logname = Path("charset-128.log");
    // Logging has to be on before the load, since the warning is given while the PFM is read. The
    // load still succeeds.
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
    PDF_set_option(p, ("FontPFM={Greekish {" + Fixture("charset-128.pfm") + "}}").c_str());
    int h = PDF_load_font(p, "Greekish", 0, "auto", "");
    PDF_set_option(p, "logging={disable}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(pdc_builtin, Font(h)->ft.enc);
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(std::string::npos, log.find("[Warning message 2550: \"Font 'Greekish' with encoding 'auto': Character set 128 in PFM file unknown. "
                                          "Encoding 'builtin' assumed.)\"]")) << log;
}

TEST_F(Type1Test, RefusedFontsAndFiles)
{
    // Kept in a variable because the same resources are set again after every refused load.
    // OnlyOutline names a program that is itself damaged, yet the expected error is the missing
    // metrics: that check comes before the program is read.
    std::string res = "FontPFM={V300 {" + Fixture("version-0300.pfm") + "} Backwards {" +
                      Fixture("firstchar-above-lastchar.pfm") + "}} FontOutline={OnlyOutline {" +
                      Fixture("segment-without-marker.pfb") + "}} FontAFM={NoOutline {" +
                      Fixture("NimbusSans-Cut.afm") + "} Cid {" + Fixture("cid-font.afm") + "}}";
    PDF_set_option(p, res.c_str());
    struct
    {
        const char *name;
        const char *opts;
        int errnum;
        std::string msg;
    } cases[] = {
        {"V300", "", 2500, "Font 'V300' with encoding 'winansi': Corrupt PFM font file " + Fixture("version-0300.pfm")},
        {"Backwards", "", 2500,
         "Font 'Backwards' with encoding 'winansi': Corrupt PFM font file " + Fixture("firstchar-above-lastchar.pfm")},
        {"OnlyOutline", "", 2515, "Font 'OnlyOutline' with encoding 'winansi': AFM or PFM font metrics file is missing"},
        {"NoOutline", "embedding", 2517,
         "Font 'NoOutline' with encoding 'winansi': Font cannot be embedded (PFA or PFB font file not found)"},
        {"Cid", "", 2551, "Font 'Cid' with encoding 'winansi': 'CID font' metrics file type not supported"},
        // names from the client that would leave the search path are not tried
        {"../type1/NimbusSans-Cut", "", 2516,
         "Font '../type1/NimbusSans-Cut' with encoding 'winansi': Font file (AFM, PFM, TTF, OTF etc.) or host font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', or add its folder to 'SearchPath')"},
    };
    for (auto &c : cases)
    {
        std::string msg;
        // The number and the whole message are compared, including the file's path where the
        // message has one.
        EXPECT_EQ(c.errnum, LoadErr(c.name, "winansi", std::string("errorpolicy=exception ") + c.opts, &msg)) << c.name;
        EXPECT_EQ(c.msg, msg);
        // The next case needs the search path and the resources in place again after the
        // exception.
        PDF_set_option(p, ("SearchPath={{" + Dir() + "}} " + res).c_str());
    }
    // an absolute path made from a font name is refused alike
    std::string msg;
    // The files exist under this very path, so the refusal comes from the form of the name and not
    // from a missing file.
    std::string abs = Dir() + "/NimbusSans-Cut";
    EXPECT_EQ(2516, LoadErr(abs, "winansi", "errorpolicy=exception", &msg));
    PDF_set_option(p, ("SearchPath={{" + Dir() + "}} " + res).c_str());
    // without embedding, or with metricsonly, the missing outline is no error
    EXPECT_GE(PDF_load_font(p, "NoOutline", 0, "winansi", ""), 0) << PDF_get_errmsg(p);
    int h = PDF_load_font(p, "NoOutline", 0, "winansi", "embedding skipembedding={metricsonly}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // metricsonly turns the embedding request off in the loaded font instead of failing with 2517
    // as the NoOutline case above does.
    EXPECT_EQ(0, Font(h)->opt.embedding);
}

TEST_F(Type1Test, DamagedProgramsFailTheirLoad)
{
    struct
    {
        const char *file;
        const char *type;
    } cases[] = {
        {"segment-length-beyond-file.pfb", "PFB"},
        {"segment-without-marker.pfb", "PFB"},
        {"hex-broken-after-start.pfa", "PFA"},
    };
    for (auto &c : cases)
    {
        // The same font name gets another outline in each pass. The message must name the current
        // file, so the newer entry has to take the place of the older one.
        PDF_set_option(p, ("SearchPath={{" + Dir() + "}} FontOutline={NimbusSans-Cut {" + Fixture(c.file) + "}}").c_str());
        std::string msg;
        // the program is read when the font is loaded for embedding, not when it is written
        int errnum = LoadErr("NimbusSans-Cut", "winansi", "embedding errorpolicy=return", &msg);
        EXPECT_EQ(2500, errnum) << c.file;
        EXPECT_EQ(std::string("Font 'NimbusSans-Cut' with encoding 'winansi': Corrupt ") + c.type + " font file " +
                      Fixture(c.file),
                  msg);
    }
}

TEST_F(Type1Test, StandardFontWithAnOutline)
{
    // Helvetica keeps its built-in metrics and embeds the program named for it
    PDF_set_option(p, ("FontOutline={Helvetica {" + Fixture("NimbusSans-Cut.pfb") + "}}").c_str());
    ASSERT_GE(Write("Helvetica", "winansi", "embedding", "HeVo"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    // The name stays Helvetica although the program's own name differs.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("Helvetica +Type 1 +WinAnsi +yes"))) << fonts;
    ExpectRendered(path);
    // without an outline a standard font with embedding is refused
    PDF_delete(p);
    // The new context has neither resources nor a search path, so nothing can supply an outline
    // for Courier.
    p = env.New();
    std::string msg;
    EXPECT_EQ(2517, LoadErr("Courier", "winansi", "embedding errorpolicy=exception", &msg));
    // PDF/A wants the metrics that belong to the program
    PDF_set_option(p, ("FontOutline={Helvetica {" + Fixture("NimbusSans-Cut.pfb") + "}}").c_str());
    ASSERT_EQ(1, PDF_begin_document(p, Path("type1-pdfa.pdf").c_str(), 0, "pdfa=PDF/A-1b:2005"));
    PDF_begin_page_ext(p, 300, 200, "");
    // The same outline that was accepted above is refused here, because the built-in metrics do
    // not count as a metrics file.
    EXPECT_EQ(3346, LoadErr("Helvetica", "winansi", "embedding", &msg));
    EXPECT_EQ("Font 'Helvetica' with encoding 'winansi': A font outline file can only be loaded together with a "
              "font metrics file in PDF/A and PDF/X",
              msg);
}

TEST_F(Type1Test, BinaryEncryptedPartAfterHexHeaderWarns)
{
    // the URW .t1 files are PFA text whose encrypted part is binary
    static const char kNimbus[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    // The fonts come from a system package, so their absence skips the test and does not fail it.
    if (access(kNimbus, R_OK) != 0)
        GTEST_SKIP() << kNimbus << " missing: install the Debian package fonts-urw-base35";
    std::string logname = Path("binary-eexec.log");
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
    PDF_set_option(p, "FontAFM={NimbusSans-Regular /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm} "
                      "FontOutline={NimbusSans-Regular /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1}");
    ASSERT_GE(Write("NimbusSans-Regular", "winansi", "embedding", "Binary"), 0) << PDF_get_errmsg(p);
    PDF_set_option(p, "logging={disable}");
    ASSERT_QPDF_OK(path);
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(std::string::npos, log.find("Corrupt PFA font data (invalid hex code after 'currentfile eexec')"));
    std::string t1 = vtest::ReadFile(kNimbus);
    // The search text has no line end, 17 characters; the 18th is the single line-end byte after
    // it, which belongs to the clear text.
    size_t clear = t1.find("currentfile eexec") + 18;
    size_t zeros = t1.find("0000000000000000", clear);
    EXPECT_EQ((long) clear, IndirectValue(qdf, "/Length1"));
    // The bytes are already binary, so the distance is the length itself and is not halved as it
    // is for hex digits.
    EXPECT_EQ((long) (zeros - clear), IndirectValue(qdf, "/Length2"));
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Binary"));
    ExpectRendered(path);
}

// No fixture class here: the sweep hands its own context to the callback, so the search path and
// resources are set inside it.
TEST(Type1Sweep, AllocationFailuresWhileLoadingAndWriting)
{
    std::string path = vtest::TempPath("type1-sweep.pdf");
    // SymPfm pairs a PFM with a PFB under a name of its own, so the three loads below cover AFM
    // metrics with winansi, AFM metrics with a builtin encoding, and PFM metrics.
    std::string res = "SearchPath={{" + Dir() + "}} FontPFM={SymPfm {" + Fixture("StandardSymbolsPS-Cut.pfm") +
                      "}} FontOutline={SymPfm {" + Fixture("StandardSymbolsPS-Cut.pfb") + "}}";
    long swept = vtest::AllocationSweep(path, 40000, [&](PDF *p) {
        // The loads use errorpolicy=exception, so a failure leaves the block at once and no handle
        // of -1 reaches pdf_mark_font_used. PDF_begin_document can return -1 instead and is
        // handled by hand.
        return VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, res.c_str());
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // The error number is saved first; pdf_exit_try then has to run because the return
                // leaves the guarded block early.
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int a = PDF_load_font(p, "NimbusSans-Cut", 0, "winansi", "embedding readkerning errorpolicy=exception");
            int b = PDF_load_font(p, "StandardSymbolsPS-Cut", 0, "builtin", "embedding errorpolicy=exception");
            int c = PDF_load_font(p, "SymPfm", 0, "builtin", "embedding errorpolicy=exception");
            pdf_mark_font_used(p, a);
            pdf_mark_font_used(p, b);
            pdf_mark_font_used(p, c);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    // Without this a sweep that ended after a few allocations would pass without having tested any
    // font code.
    EXPECT_GT(swept, 100) << "the sweep reached the fonts";
}

TEST_F(Type1Test, EnumeratedFontsLoadByTheirRegisteredNames)
{
    // a directory with a Type 1 font, its metrics and a damaged TrueType font before them
    std::string dir = Path("enumerated"), out;
    // The copies get the neutral name ns, so the font cannot be found later through a file name
    // that matches the request.
    ASSERT_EQ(0, vtest::RunCommand("mkdir -p " + vtest::ShellQuote(dir) + " && cp " +
                                       vtest::ShellQuote(Fixture("NimbusSans-Cut.pfb")) + " " +
                                       vtest::ShellQuote(dir + "/ns.pfb") + " && cp " +
                                       vtest::ShellQuote(Fixture("NimbusSans-Cut.afm")) + " " +
                                       vtest::ShellQuote(dir + "/ns.afm"),
                                   &out));
    // The length 12 must be given because the literal begins with a zero byte and would otherwise
    // make an empty string. With the four letters the file is 16 bytes long.
    std::string damaged = std::string("\0\1\0\0\0\x20\0\0\0\0\0\0", 12) + "glyf";
    // This writes into the folder made above, so the mkdir has to come first.
    vtest::WriteTemp("enumerated/0-damaged.ttf", damaged.data(), damaged.size());
    // only this directory in the search path
    PDF_delete(p);
    p = env.New();
    // The order inside the option string counts: the search path must be set before enumeratefonts
    // walks it.
    PDF_set_option(p, ("SearchPath={{" + dir + "}} enumeratefonts").c_str());
    std::string entry = PDF_get_parameter(p, "FontOutline", 1);
    // The entry is registered under the font's own name and not the file's. Being entry 1, it also
    // shows that the damaged file neither got an entry nor stopped the walk.
    EXPECT_EQ("Nimbus Sans = " + dir + "/ns.pfb", entry);
    // the legacy parameter walks the same way; entries found again stay single
    PDF_set_parameter(p, "enumeratefonts", "true");
    // An empty string for index 2 means that the list still ends after one entry.
    EXPECT_STREQ("", PDF_get_parameter(p, "FontOutline", 2));
    // The registered name alone must lead to both ns.pfb and the metrics beside it.
    ASSERT_GE(Write("Nimbus Sans", "winansi", "embedding", "HeVo"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Regular +Type 1 +WinAnsi +yes"))) << fonts;
}
