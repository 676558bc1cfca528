// The text of shaped lines as readers extract it: each shaped glyph stands for the characters
// of its cluster in the font's ToUnicode map, so contextual forms and ligatures read back as
// the letters they were made from; a glyph that would need two texts sends its line through
// ActualText.
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "shaping_test_util.h"
#include "text_test_util.h"

namespace
{

const char kNotoDeva[] = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

const char kSalam[] = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";                   // with lam-alef
const char kBayt[] = "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA";            // with harakat
const char kShalom[] = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
const char kKitab[] = "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC"; // i-matra

// The text without the bidi embedding controls a reader wraps runs in (U+202A..U+202E).
std::string WithoutEmbeddings(const std::string &s)
{
    return std::regex_replace(s, std::regex("\xE2\x80[\xAA-\xAE]"), "");
}

bool HasPresentationForms(const std::string &s)
{
    // U+FB50..U+FDFF and U+FE70..U+FEFF
    return std::regex_search(s, std::regex("\xEF(\xAD[\x90-\xBF]|[\xAE-\xB7][\x80-\xBF]|"
                                           "\xB9[\xB0-\xBF]|[\xBA\xBB][\x80-\xBF])"));
}

// PDFBox's text extraction (Debian's libpdfbox2-java), empty when it is not installed.
std::string PdfBoxText(const std::string &pdf)
{
    const std::string jars = "/usr/share/java/pdfbox2-tools.jar:/usr/share/java/pdfbox2.jar:"
                             "/usr/share/java/fontbox2.jar:/usr/share/java/commons-logging.jar";
    struct stat st;
    if (stat("/usr/share/java/pdfbox2-tools.jar", &st) != 0)
        return "";
    std::string out;
    if (vtest::RunCommand("java -cp " + jars + " org.apache.pdfbox.tools.ExtractText -console " +
                              vtest::ShellQuote(pdf) + " 2>/dev/null",
                          &out) != 0)
        return "";
    return out;
}

int Spans(const std::string &content)
{
    int n = 0;
    for (size_t at = content.find("/ActualText"); at != std::string::npos;
         at = content.find("/ActualText", at + 1))
        ++n;
    return n;
}

struct ShapedText : vtest::DejaVuTextTest
{
    // One line per text at 40 units apart, shaped in DejaVu Sans (or `fontname`).
    std::string Lines(const std::vector<std::pair<std::string, std::string>> &lines)
    {
        return Content([&] {
            PDF_set_option(p, "textformat=utf8");
            PDF_set_option(p, (std::string("FontOutline={NotoDeva {") + kNotoDeva + "}}").c_str());
            double y = 780;
            for (const auto &line : lines)
            {
                std::string opts = "encoding=unicode embedding fontsize=20 " + line.second;
                PDF_fit_textline(p, line.first.c_str(), 0, 50, y, opts.c_str());
                y -= 40;
            }
        });
    }
};

const char kShaped[] = "fontname=DejaVuSans shaping=true script=_auto";

TEST_F(ShapedText, ReadersGetTheLettersInLogicalOrder)
{
    struct stat st;
    bool deva = stat(kNotoDeva, &st) == 0;
    std::vector<std::pair<std::string, std::string>> lines = {
        {std::string(kSalam) + " " + kBayt, kShaped},
        {std::string("abc ") + kShalom + " def", kShaped},
        {std::string("abc ") + kSalam + " def", kShaped},
    };
    if (deva)
        lines.push_back({kKitab, "fontname=NotoDeva shaping=true script=_auto"});
    std::string content = Lines(lines);
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    // every glyph could take its cluster's letters: only the left-to-right Devanagari line,
    // whose matra is drawn before its consonant, needs an ActualText span
    EXPECT_EQ(deva ? 1 : 0, Spans(content)) << content;

    std::string text = WithoutEmbeddings(vtest::PdfToText(path));
    EXPECT_FALSE(HasPresentationForms(text)) << text;
    for (const char *word : {kSalam, kBayt, kShalom, "abc", "def"})
        EXPECT_NE(std::string::npos, text.find(word)) << word << " in\n" << text;
    if (deva)
    {
        EXPECT_NE(std::string::npos, text.find(kKitab)) << text;
    }

    // MuPDF gives the glyphs' texts in the order they stand: right to left, the reverse of
    // the letters, lam and alef included
    std::string visual = vtest::ToolOutput("mutool draw -q -F txt -o -", path);
    EXPECT_NE(std::string::npos,
              visual.find(vtest::ReversedUtf8(std::string(kSalam) + " " + kBayt)))
        << visual;

    std::string box = PdfBoxText(path);
    if (!box.empty())
    {
        EXPECT_NE(std::string::npos, box.find(std::string(kSalam) + " " + kBayt)) << box;
        EXPECT_NE(std::string::npos, box.find(std::string("abc ") + kShalom + " def")) << box;
    }
}

TEST_F(ShapedText, AGlyphThatWouldNeedTwoTextsSendsItsLineThroughActualText)
{
    struct Case
    {
        const char *fault;
        std::pair<std::string, std::string> first, second;
        const char *read_first, *read_second;
    } cases[] = {
        // the lam-alef glyph reads as lam and alef; the client's own ligature character
        // shaped into the same glyph cannot read as itself in the same font
        {"ligature character after the letters",
         {kSalam, kShaped},
         {"\xEF\xBB\xBC", kShaped},
         kSalam,
         "\xEF\xBB\xBC"},
        // an initial beh shown unshaped keeps its own value; shaped beh of the same glyph
        // reads as the letter through the line's ActualText
        {"presentation form shown unshaped first",
         {"\xEF\xBA\x91", "fontname=DejaVuSans"},
         {"\xD8\xA8\xD9\x8A\xD8\xAA", kShaped},
         "\xEF\xBA\x91",
         "\xD8\xA8\xD9\x8A\xD8\xAA"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string content = Lines({c.first, c.second});
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        // one span, the second line's
        EXPECT_EQ(1, Spans(content)) << content;
        EXPECT_LT(content.find("Tj"), content.find("/ActualText")) << content;
        std::string text = WithoutEmbeddings(vtest::PdfToText(path));
        size_t a = text.find(c.read_first), b = text.find(c.read_second, a + 1);
        EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << text;
    }
}

// The ActualText of a shaped line holds the client's characters: "ffi" made a ligature by a
// feature reads as the three letters, not as the ligature's compatibility character. The
// right-to-left run stands reversed in it: pdftotext and PDFBox give it back in logical order
// so, mutool gives the span as it stands.
TEST_F(ShapedText, ActualTextHoldsTheClientsCharacters)
{
    const std::string line = std::string("office ") + kShalom;
    Lines({{line, std::string(kShaped) + " features={liga}"}});
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    const std::string ffi = "\xEF\xAC\x83";
    std::string poppler = WithoutEmbeddings(vtest::PdfToText(path));
    EXPECT_NE(std::string::npos, poppler.find("office")) << poppler;
    EXPECT_EQ(std::string::npos, poppler.find(ffi)) << poppler;
    EXPECT_NE(std::string::npos, poppler.find(kShalom)) << poppler;
    std::string mutool;
    vtest::RunCommand("mutool draw -q -F text -o - " + vtest::ShellQuote(path) + " 2>/dev/null",
                      &mutool);
    EXPECT_NE(std::string::npos, mutool.find("office")) << mutool;
    EXPECT_EQ(std::string::npos, mutool.find(ffi)) << mutool;
    std::string pdfbox = WithoutEmbeddings(PdfBoxText(path));
    if (!pdfbox.empty())
    {
        EXPECT_NE(std::string::npos, pdfbox.find("office")) << pdfbox;
        EXPECT_EQ(std::string::npos, pdfbox.find(ffi)) << pdfbox;
        EXPECT_NE(std::string::npos, pdfbox.find(kShalom)) << pdfbox;
    }
    EXPECT_NE(std::string::npos, mutool.find(vtest::ReversedUtf8(kShalom))) << mutool;
}

TEST_F(ShapedText, AMeasuredLineLeavesTheGlyphTextsAlone)
{
    // measuring the letters first gives the lam-alef glyph no text: the ligature character
    // shown afterwards reads as itself without an ActualText span
    std::string content = Content([&] {
        PDF_set_option(p, "textformat=utf8");
        std::string opts = std::string("encoding=unicode embedding fontsize=20 ") + kShaped;
        EXPECT_GT(PDF_info_textline(p, kSalam, 0, "width", opts.c_str()), 0);
        PDF_fit_textline(p, "\xEF\xBB\xBC", 0, 50, 700, opts.c_str());
    });
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_EQ(0, Spans(content)) << content;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("\xEF\xBB\xBC"));
}

} // namespace
