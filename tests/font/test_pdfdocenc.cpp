// The PDFDocEncoding dictionary that the fonts of one document share: one object per
// document, written once, its names read back by qpdf and poppler.
#include "font_test_util.h"

#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "font/pdf_font_priv.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"

namespace
{

// The object numbers that "/Encoding N 0 R" entries of the file's font dictionaries name.
std::vector<std::string> EncodingRefs(const std::string &qdf)
{
    // Duplicates stay in, one entry per match, so two fonts that share an object give its number
    // twice. An entry such as /Encoding /WinAnsiEncoding names no object and is passed over, as is
    // "/Type /Encoding".
    std::vector<std::string> refs;
    std::regex ref("/Encoding ([0-9]+) 0 R");
    for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), ref); it != std::sregex_iterator(); ++it)
        refs.push_back((*it)[1].str());
    return refs;
}

// The text of object `num` in a QDF file.
std::string Object(const std::string &qdf, const std::string &num)
{
    // The leading newline anchors the number at the start of a line: without it, a search for
    // object 5 would also hit "15 0 obj".
    size_t pos = qdf.find("\n" + num + " 0 obj\n");
    if (pos == std::string::npos)
        return "";
    // The text starts at that newline and stops before "endobj". If no "endobj" follows, the
    // length becomes huge and substr cuts it at the end of the file.
    return qdf.substr(pos, qdf.find("endobj", pos) - pos);
}

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// The bullet (0x80) and the ellipsis (0x83) exist in PDFDocEncoding only.
const char kLine[] = "\x80 dot \x83";
const char kLineUtf8[] = "\xE2\x80\xA2 dot \xE2\x80\xA6";

} // namespace

// A test calls Begin, Show and End in that order; qdf holds the document's text once End has
// closed the file. The round can be repeated on the same p, each time overwriting path and qdf.
struct PdfDocEncTest : vtest::FontTest
{
    std::string path, qdf;

    void Begin(const std::string &name)
    {
        path = Path("pdfdocenc." + name + ".pdf");
        // With object streams off, the dictionaries stand in the file as plain text, which the
        // search of the raw file in the "pending-alone" check relies on. A failed ASSERT leaves
        // Begin, not the calling test.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams={none}"));
        PDF_begin_page_ext(p, 400, 300, "");
    }

    void Show(int font, double y, const char *text = kLine)
    {
        PDF_setfont(p, font, 20);
        PDF_show_xy(p, text, 20, y);
    }

    void End()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        qdf = vtest::QdfText(path);
    }
};

TEST_F(PdfDocEncTest, FontsShareOneDictionaryWrittenOnce)
{
    Begin("shared");
    int helv = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "");
    int times = PDF_load_font(p, "Times-Roman", 0, "pdfdoc", "");
    int latin2 = PDF_load_font(p, "Courier", 0, "iso8859-2", "");
    ASSERT_GE(helv, 0);
    ASSERT_GE(times, 0);
    Show(helv, 200);
    Show(times, 150);
    // In ISO 8859-2 the byte 0xA3 is Lslash, U+0141, whose UTF-8 form C5 81 is looked for in the
    // extracted text below.
    Show(latin2, 100, "\xA3");
    End();

    std::vector<std::string> refs = EncodingRefs(qdf);
    ASSERT_EQ(3u, refs.size()) << qdf;
    EXPECT_EQ(2u, std::set<std::string>(refs.begin(), refs.end()).size()) << qdf;
    EXPECT_EQ(2u, Count(qdf, "/Type /Encoding")) << "the shared one and Courier's own";
    std::string shared;
    // The shared object is the one whose number two font entries name; Courier's number counts
    // once. If no number occurs twice, shared stays empty and the ASSERT below stops the test.
    for (const std::string &r : refs)
        if (Count(qdf, "/Encoding " + r + " 0 R") == 2)
            shared = Object(qdf, r);
    ASSERT_NE("", shared) << qdf;
    // no base: StandardEncoding, against which only the differing names are listed
    EXPECT_EQ(std::string::npos, shared.find("/BaseEncoding")) << shared;
    // Each of these sits at a code where StandardEncoding has another name or none. Code 0x27, for
    // example, is quotesingle here but quoteright there, so the name has to be listed.
    for (const char *name : {"/breve", "/quotesingle", "/grave", "/bullet", "/ellipsis", "/Euro",
                             "/Lslash", "/zcaron", "/copyright"})
        EXPECT_NE(std::string::npos, shared.find(name)) << name << "\n" << shared;
    // The newline ends the name, as "/A" alone would also match /AE or /Aacute. These names have
    // the same code in both encodings and must be absent.
    for (const char *name : {"/A\n", "/a\n", "/B\n", "/space", "/zero"})
        EXPECT_EQ(std::string::npos, shared.find(name)) << name << "\n" << shared;

    std::string text = vtest::PdfToText(path);
    EXPECT_EQ(2u, Count(text, kLineUtf8)) << text;
    EXPECT_NE(std::string::npos, text.find("\xC5\x81")) << "Courier's own dictionary: " << text;
}

TEST_F(PdfDocEncTest, DictionaryListsEveryNameThatDiffersFromStandardEncoding)
{
    Begin("content");
    int f = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "");
    Show(f, 100);
    End();
    std::vector<std::string> refs = EncodingRefs(qdf);
    ASSERT_EQ(1u, refs.size());
    std::string dict = Object(qdf, refs[0]);

    // the names by code as written, QDF puts one entry on a line
    std::map<int, std::string> listed;
    // Running code of the /Differences array: a number sets it, each name takes it and moves it up
    // by one. From "24 /breve /caron" come listed[24] = breve and listed[25] = caron.
    int code = -1;
    std::regex entry("^ *(?:([0-9]+)|/([^ \n]+))$");
    std::string body = dict.substr(dict.find("/Differences"));
    std::istringstream lines(body.substr(body.find('[') + 1, body.find(']') - body.find('[') - 1));
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch m;
        if (!std::regex_match(line, m, entry))
            continue;
        if (m[1].matched)
            code = std::stoi(m[1].str());
        else
            listed[code++] = m[2].str();
    }

    pdc_core *pdc = p->pdc;
    pdc_set_encoding_glyphnames(pdc, pdc_pdfdoc);
    pdc_set_encoding_glyphnames(pdc, pdc_stdenc);
    const pdc_encoding_vector *doc = pdc_get_encoding_vector(pdc, pdc_pdfdoc);
    const pdc_encoding_vector *std = pdc_get_encoding_vector(pdc, pdc_stdenc);
    for (int c = 0; c < 256; ++c)
    {
        const char *name = doc->chars[c];
        bool differs = name != nullptr && strcmp(name, ".notdef") != 0 &&
                       (std->chars[c] == nullptr || strcmp(std->chars[c], name) != 0);
        // Comparing through listed[c] inserts an empty string for a code that was not listed, so a
        // left-out name fails as the name against "". In the other branch count(c) is taken before
        // the message could insert anything.
        if (differs)
            EXPECT_EQ(name, listed[c]) << "code " << c;
        else
            EXPECT_EQ(0u, listed.count(c)) << "code " << c << " " << listed[c];
    }
    EXPECT_EQ("bullet", listed[0x80]);
    EXPECT_EQ("breve", listed[0x18]);
}

TEST_F(PdfDocEncTest, EveryDocumentGetsItsOwnAndKeptFontsFollow)
{
    // loaded in object scope: kept across documents
    int kept = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "");
    ASSERT_GE(kept, 0);
    for (int doc = 0; doc < 2; ++doc)
    {
        Begin("doc" + std::to_string(doc));
        int times = PDF_load_font(p, "Times-Roman", 0, "pdfdoc", "");
        Show(kept, 200);
        Show(times, 150);
        End();
        // Both fields are back at -1 and 0 once the document is closed. A number left over would
        // make the next document's fonts refer to an object that belongs to the previous file.
        EXPECT_EQ(-1, p->encoding_id);
        EXPECT_EQ(0, pdf_font_state_of(p)->encoding_written);
        std::vector<std::string> refs = EncodingRefs(qdf);
        ASSERT_EQ(2u, refs.size()) << qdf;
        // The font kept from object scope and the one loaded in this document name the same
        // object, so the kept font took the new document's number.
        EXPECT_EQ(refs[0], refs[1]);
        EXPECT_EQ(1u, Count(qdf, "/Type /Encoding")) << "document " << doc;
        EXPECT_EQ(2u, Count(vtest::PdfToText(path), kLineUtf8)) << "document " << doc;
    }
}

TEST_F(PdfDocEncTest, NoDictionaryWithoutAUsedPdfDocFont)
{
    Begin("none");
    PDF_load_font(p, "Helvetica", 0, "pdfdoc", ""); // never used
    Show(PDF_load_font(p, "Times-Roman", 0, "winansi", ""), 100, "plain");
    End();
    EXPECT_EQ(std::string::npos, qdf.find("/Type /Encoding")) << qdf;
    EXPECT_EQ(std::string::npos, qdf.find("/Differences")) << qdf;
}

TEST_F(PdfDocEncTest, NumberTakenBeforeTheFontsIsWrittenAtTheDocumentEnd)
{
    // form fields take the number while the document runs; the fonts then refer to it
    Begin("pending");
    // Reserving a number and storing it in encoding_id by hand plays the part of the form field;
    // the Helvetica font loaded afterwards finds a number already set.
    int taken = pdc_alloc_id(p->out);
    p->encoding_id = taken;
    Show(PDF_load_font(p, "Helvetica", 0, "pdfdoc", ""), 100);
    End();
    std::vector<std::string> refs = EncodingRefs(qdf);
    ASSERT_EQ(1u, refs.size());
    EXPECT_EQ(1u, Count(qdf, "/Type /Encoding")) << qdf;
    EXPECT_EQ(1u, Count(vtest::PdfToText(path), kLineUtf8));

    // nothing uses it: the dictionary is still written, so the number names an object
    Begin("pending-alone");
    p->encoding_id = pdc_alloc_id(p->out);
    Show(PDF_load_font(p, "Courier", 0, "winansi", ""), 100, "plain");
    End();
    // qpdf --qdf leaves out objects nothing refers to: look at the file itself
    EXPECT_EQ(1u, Count(vtest::ReadFile(path), "/Type/Encoding/Differences["));
}

TEST_F(PdfDocEncTest, Type3FontKeepsItsOwnCompleteList)
{
    // a Type 3 font has no base encoding: the shared list, which leaves out the names equal
    // to StandardEncoding, would leave its letters without glyphs
    Begin("type3");
    PDF_begin_font(p, "Boxes", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph_ext(p, 0, "width=600");
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'A', "code=65 width=600 boundingbox={100 0 500 700}");
    PDF_rect(p, 100, 0, 400, 700);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_end_font(p);
    int t3 = PDF_load_font(p, "Boxes", 0, "pdfdoc", "");
    int helv = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "");
    ASSERT_GE(t3, 0) << PDF_get_errmsg(p);
    // shown through raw operators, as the Type 3 tests do
    pdf_mark_font_used(p, t3);
    pdf_font *f = pdf_get_font(p, t3);
    int gid = f->ft.code2gid['A'];
    // The raw operators below bypass PDF_show, so the glyph is marked by hand: one bit per glyph
    // id, id 1 being bit 1 of byte 0.
    f->usedglyphs[gid / 8] |= static_cast<pdc_byte>(1 << (gid % 8));
    pdc_printf(p->out, "BT /F%d 20 Tf 20 200 Td (A) Tj ET\n", t3);
    Show(helv, 100);
    End();
    std::vector<std::string> refs = EncodingRefs(qdf);
    ASSERT_EQ(2u, refs.size()) << qdf;
    EXPECT_NE(refs[0], refs[1]);
    EXPECT_EQ(2u, Count(qdf, "/Type /Encoding"));
    // The shared dictionary lists /bullet, while the Boxes font has no such glyph; the object
    // without that name is therefore the Type 3 font's.
    std::string t3enc = Object(qdf, refs[0]).find("/bullet") == std::string::npos ? Object(qdf, refs[0])
                                                                                   : Object(qdf, refs[1]);
    // the list runs from code 0 without gaps, and code 65 names the font's own glyph
    std::istringstream list(t3enc.substr(t3enc.find('[') + 1));
    // Entry 0 is the start code, so the name for code c stands at index c + 1: code 65 is entry
    // 66, which is why more than 66 entries are needed.
    std::vector<std::string> entries{std::istream_iterator<std::string>(list), {}};
    ASSERT_GT(entries.size(), 66u) << t3enc;
    EXPECT_EQ("0", entries[0]);
    EXPECT_EQ("/G1", entries[66]) << t3enc;
}

TEST_F(PdfDocEncTest, FontWithOtherGlyphNamesKeepsItsOwnDictionary)
{
    // the bullet is named uni2022 here: the shared dictionary's /bullet would miss it
    const char afm[] = "StartFontMetrics 3.0\nFontName OddNames\nEncodingScheme FontSpecific\n"
                       "FontBBox 0 0 600 700\nCapHeight 700\nXHeight 500\nAscender 700\n"
                       "Descender 0\nStartCharMetrics 3\n"
                       "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
                       "C 65 ; WX 600 ; N A ; B 0 0 600 700 ;\n"
                       "C -1 ; WX 500 ; N uni2022 ; B 50 200 450 500 ;\n"
                       "EndCharMetrics\nEndFontMetrics\n";
    std::string afmpath = vtest::WriteTemp("OddNames.afm", afm, sizeof afm - 1);
    PDF_set_option(p, ("FontAFM={OddNames {" + afmpath + "}}").c_str());
    Begin("oddnames");
    int odd = PDF_load_font(p, "OddNames", 0, "pdfdoc", "");
    ASSERT_GE(odd, 0) << PDF_get_errmsg(p);
    // The name uni2022 in place of bullet turns pdfdoc into a custom encoding for this font, while
    // Helvetica keeps the predefined one and with it the shared dictionary.
    EXPECT_EQ(pdc_custom, Font(odd)->ft.outenc);
    int helv = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "");
    EXPECT_EQ(pdc_pdfdoc, Font(helv)->ft.outenc);
    Show(odd, 200, "A \x80");
    Show(helv, 100);
    End();
    std::vector<std::string> refs = EncodingRefs(qdf);
    ASSERT_EQ(2u, refs.size()) << qdf;
    EXPECT_NE(refs[0], refs[1]);
    std::string own = Object(qdf, refs[0]).find("/uni2022") != std::string::npos ? Object(qdf, refs[0])
                                                                                  : Object(qdf, refs[1]);
    EXPECT_TRUE(std::regex_search(own, std::regex("\\s128\\s+/uni2022\\s"))) << own;
    EXPECT_NE(std::string::npos, own.find("/BaseEncoding /WinAnsiEncoding")) << own;
    std::string text = vtest::PdfToText(path);
    EXPECT_TRUE(std::regex_search(text, std::regex("A ?\xE2\x80\xA2"))) << text;
    EXPECT_NE(std::string::npos, text.find(kLineUtf8)) << text;
}

TEST(PdfDocEncFaults, AllocationFailureSweepOverTwoPdfDocFonts)
{
    std::string path = vtest::TempPath("pdfdocenc-sweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        // Gives the error number of the run. errorpolicy=exception makes a failed font load raise
        // an error, so a and b do not reach PDF_setfont as -1.
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // PDF_begin_document reports this failure by its return value, so the number is
                // read by hand. pdf_exit_try has to come before the return, which would otherwise
                // leave the protected block without closing it.
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int a = PDF_load_font(p, "Helvetica", 0, "pdfdoc", "errorpolicy=exception");
            int b = PDF_load_font(p, "Times-Roman", 0, "pdfdoc", "errorpolicy=exception");
            PDF_setfont(p, a, 12);
            PDF_show_xy(p, kLine, 10, 10);
            PDF_setfont(p, b, 12);
            PDF_show_xy(p, kLine, 10, 30);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 100) << "the sweep reached the fonts";
}
