// Plain 8-bit text is analysed byte by byte without the general conversion, and the general
// analysis takes the rest of a word without the per-character steps. Every text here goes
// through those ways and through the per-character one (a character mapping of a character
// the text does not hold forces it), and both must give the same units, breakpoints, counts
// and fitted page text.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/utf8.h>

#include "../document/doc_test_util.h"
#include "textflow/pdf_textflow.h"

namespace
{

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Takes the general way and changes nothing else: U+2602 is in none of the texts.
const char kFullWay[] = " charmapping={U+2602 U+2602}";

struct Outcome
{
    std::string bps;
    std::vector<pdc_ushort> units;
    std::string results; // fit results, then the counts of the last fit
    std::string log;     // the warnings, and with a trace the breakpoints as they were made
};

// The lines of a log that both ways write alike: warnings and breakpoint records, not the
// option lists (which differ by the option that forces the general way).
std::string LogLines(const std::string &log)
{
    std::string out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        for (const char *key : {"breakpoint[", "reason", "numspaces", "textcursor", "attributes",
                                "too many spaces"})
            if (line.find(key) != std::string::npos)
            {
                out += line + "\n";
                break;
            }
    return out;
}

struct PlainAnalysisTest : vtest::DocTest
{
    std::string path;
    int page = 0;
    int runs = 0;

    void SetUp() override
    {
        DocTest::SetUp();
        path = Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    }

    // Creates the textflow (its text in one create call, then one add call for each of `more`,
    // all with the options), records its analysis and the log of the calls (warnings, and the
    // trace classes given), fits it on a page of its own (boxes down the page until it ends)
    // and deletes it.
    Outcome Run(const std::string &text, const std::string &opts,
                const std::vector<std::string> &more = {}, const char *trace = "")
    {
        Outcome o;
        std::string log = Path("run" + std::to_string(++runs) + ".log");
        PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1 " + trace + "}}")
                              .c_str());
        int tf = PDF_create_textflow(p, text.data(), (int)text.size(), opts.c_str());
        for (const std::string &t : more)
            tf = PDF_add_textflow(p, tf, t.data(), (int)t.size(), opts.c_str());
        PDF_set_option(p, "logging={disable}");
        o.log = LogLines(vtest::ReadFile(log));
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        if (tf < 0)
            return o;
        int n = 0;
        const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
        for (int i = 0; i < n; ++i)
            o.bps += std::to_string(bp[i].position) + ":" + std::to_string(bp[i].reason) + ":" +
                     std::to_string(bp[i].numspaces) + " ";
        const pdc_ushort *u = pdf_get_textflow_text(p, tf, &n);
        o.units.assign(u, u + n);
        PDF_begin_page_ext(p, 595, 842, "");
        ++page;
        for (double top = 800; top > 100; top -= 180)
        {
            std::string r = PDF_fit_textflow(p, tf, 50, top - 170, 350, top, "");
            o.results += r + " ";
            if (r != "_boxfull" && r != "_nextpage")
                break;
        }
        for (const char *key : {"remainchars", "replacedchars", "unknownchars", "boxlinecount"})
            o.results += std::string(key) + "=" +
                         std::to_string((int)PDF_info_textflow(p, tf, key)) + " ";
        PDF_end_page_ext(p, "");
        PDF_delete_textflow(p, tf);
        return o;
    }
};

// The characters of Windows-1252 text as UTF-8 (0x81 and its unassigned neighbours stay C1
// controls).
std::string Cp1252ToUtf8(const std::string &in)
{
    static const unsigned short high[32] = {
        0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
        0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    std::string out;
    for (unsigned char c : in)
    {
        UChar32 u = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
        uint8_t buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, u);
        out.append(reinterpret_cast<const char *>(buf), (size_t)n);
    }
    return out;
}

struct PlainRow
{
    const char *what;
    std::string text;
    const char *opts;
    std::vector<std::string> more = {}; // texts of add calls after the create call
};

TEST_F(PlainAnalysisTest, PlainTextAnalysesAsTheGeneralWayDoes)
{
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int latin2 = PDF_load_font(p, "Times-Roman", 0, "iso8859-2", "");
    ASSERT_GE(helv, 0);
    ASSERT_GE(latin2, 0);
    int dejavu = -1;
    if (std::ifstream(kDejaVu).good())
    {
        PDF_set_option(p, (std::string("FontOutline={PlainDejaVu {") + kDejaVu + "}}").c_str());
        dejavu = PDF_load_font(p, "PlainDejaVu", 0, "winansi", "");
    }
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += i % 7 == 6 ? "justified, words. " : "lorem ipsum ";
    const PlainRow rows[] = {
        {"words, punctuation and numbers",
         "Plain words; digits 1,000.50 (paren) [bracket] {brace} a-b a/b 50% $5 #1 x!y? a:b", ""},
        {"quotes open and close by turns", "\"one\" 'two' \"three 'four' five\" ' x \" y", ""},
        {"line feed, CR LF, lone CR, vertical tab, form feed and tab",
         "line\none\r\ntwo\rthree\x0B"
         "four\x0C"
         "five\tsix\r",
         ""},
        {"soft hyphens and no-break spaces",
         "hy\xADphen\xAD non\xA0"
         "breaking \xA0 x\xA0\xA0y a\xA0"
         "b",
         ""},
        {"more than 255 spaces", "a" + std::string(300, ' ') + "b c", ""},
        {"spaces around the text", "   lead and trail   ", ""},
        {"controls after spaces", "a  \nb \tc  \x0C  d", ""},
        {"inline lists between fragments",
         "<fontsize=10>a \"b<fontsize=12> c\" d <avoidbreak=true>kept together "
         "here<avoidbreak=false> e<nextline>f <nextparagraph> g",
         ""},
        {"characters beyond Latin-1 in the encoding",
         "\x93quoted\x94 \x96 dash \x97 emdash\x97x \x85 ellipsis \x91x\x92 \x80 5 \x84low\x93", ""},
        {"a byte without a glyph takes its fragment the general way",
         "fast <fontsize=11>slow \x81 byte<fontsize=12> fast again", ""},
        {"classes of the option", "a-b a/b c+d (e)f", "charclass={letter {- /} breakopp {+ (}}"},
        {"avoidbreak for the whole text", "no break anywhere - at all", "avoidbreak"},
        {"justified lines over several boxes", words, "alignment=justify"},
        {"empty fragments", "<fontsize=10><fontsize=11>", ""},
        {"Unicode line breaking on top", "see: a-b (c) 12/3 x/y http://a.b/c?d=e \"q\"r",
         "advancedlinebreak"},
        // the one pass looks bytes up as it meets them and undoes what it did when one needs
        // the general way
        {"a byte without a glyph after quotes, controls and merged breakpoints",
         "<fontsize=10>\tq\"uo\"te\n\xAD x \xA0y\x0C 'z \x81", ""},
        {"more than 255 spaces before a byte without a glyph (one warning)",
         "a" + std::string(300, ' ') + "b \x81", ""},
        {"CR LF before any line feed of its own", "a\r\nb\nc\r\r\nd\r", ""},
        {"a CR before a byte without a glyph", "a\r\x81", ""},
        // runs of one class within words
        {"numbers with separators", "1,000.50 12:30 2/3 1.5% $5 -7 +8 3-4 (9) 10x", ""},
        {"classes that break within their run", "abc defa cab:bca a-b",
         "charclass={ideographic {a b c}}"},
        {"class changes at the ends of runs", "amet, elit. x-y a/b,c ab12cd 7z! (q)r [s]t", ""},
        {"a word of more than 255 bytes", std::string(300, 'w') + " " + std::string(150, 'x') +
                                              "-" + std::string(150, 'y') + ", z",
         ""},
        {"fragments of several add calls", "first wor", "", {"d se", "cond, ", "\"q\" ", "x"}},
        {"fragments of several add calls under avoidbreak", "one two", "avoidbreak",
         {" three", "-four"}},
    };
    // the 8-bit fonts read the bytes; the Unicode fonts read the same characters as UTF-8,
    // which the general conversion takes, word by word after the first character
    int helvu = PDF_load_font(p, "Helvetica", 0, "unicode", "");
    int dejavuu = dejavu >= 0 ? PDF_load_font(p, "PlainDejaVu", 0, "unicode", "") : -1;
    ASSERT_GE(helvu, 0);
    const int fonts[] = {helv, latin2, dejavu, helvu, dejavuu};
    for (int f : fonts)
    {
        if (f < 0)
            continue;
        bool utf8 = f == helvu || f == dejavuu;
        for (const PlainRow &r : rows)
        {
            SCOPED_TRACE(std::string(r.what) + ", font " + std::to_string(f));
            std::string opts = "font=" + std::to_string(f) + " fontsize=12 leading=14 " + r.opts +
                               (utf8 ? " textformat=utf8" : "");
            std::string text = utf8 ? Cp1252ToUtf8(r.text) : r.text;
            std::vector<std::string> more;
            for (const std::string &m : r.more)
                more.push_back(utf8 ? Cp1252ToUtf8(m) : m);
            Outcome plain = Run(text, opts, more);
            Outcome full = Run(text, opts + kFullWay, more);
            EXPECT_EQ(full.bps, plain.bps);
            EXPECT_EQ(full.units, plain.units);
            EXPECT_EQ(full.results, plain.results);
            EXPECT_EQ(full.log, plain.log);
        }
    }
    // a trace of the breakpoints shows each once, also where a late byte needs the general way
    for (const char *text : {"quote\" a\tb \xAD c\n\"d", "quote\" a\tb \xAD c\n\"d \x81"})
    {
        SCOPED_TRACE(text);
        std::string opts = "font=" + std::to_string(helv) + " fontsize=12 leading=14";
        Outcome plain = Run(text, opts, {}, "textflow=3");
        Outcome full = Run(text, opts + kFullWay, {}, "textflow=3");
        EXPECT_NE(std::string::npos, plain.log.find("breakpoint[")) << plain.log;
        EXPECT_EQ(full.log, plain.log);
        EXPECT_EQ(full.bps, plain.bps);
    }
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    // the pages come in pairs: the plain way, then the general one
    std::string all = vtest::PdfToText(path);
    std::vector<std::string> pages;
    for (size_t start = 0, end; (end = all.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(all.substr(start, end - start));
    ASSERT_EQ((size_t)page, pages.size());
    EXPECT_NE(std::string::npos, pages[0].find("1,000.50")) << pages[0];
    for (size_t n = 0; n + 1 < pages.size(); n += 2)
        EXPECT_EQ(pages[n + 1], pages[n]) << "page " << n + 1;
}

// Both ways share the step from class to class within a word, so their agreement alone would
// not show a wrong step: these breakpoints are the pair table's. Each text comes twice: the
// first time its bytes are new to the one pass, which ends a word at a byte not seen yet.
TEST_F(PlainAnalysisTest, ClassPairsBreakWithinWords)
{
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    ASSERT_GE(helv, 0);
    const struct
    {
        const char *what, *text, *opts, *bps;
    } rows[] = {
        {"after punctuation before a letter", "a,b a,b", "", "0:32:0 2:8:0 3:8:1 5:8:0 6:0:0"},
        {"none within a number with separators", "1,000.50 1,000.50", "", "0:32:0 8:8:1 16:0:0"},
        {"after a closing parenthesis", "a)b a)b", "", "0:32:0 2:8:0 3:8:1 5:8:0 6:0:0"},
        {"before an opening parenthesis only", "a(b a(b", "", "0:32:0 1:8:0 3:8:1 4:8:0 6:0:0"},
        {"after a postfix, not within prefix and number", "$5%x $5%x", "",
         "0:32:0 3:8:0 4:8:1 7:8:0 8:0:0"},
        {"around an em dash", "x\x97y x\x97y", "", "0:32:0 1:8:0 2:8:0 3:8:1 4:8:0 5:8:0 6:0:0"},
        {"between ideographs", "abc abc", "charclass={ideographic {a b c}}",
         "0:32:0 1:8:0 2:8:0 3:8:1 4:8:0 5:8:0 6:0:0"},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string opts = "font=" + std::to_string(helv) + " fontsize=12 " + r.opts;
        EXPECT_EQ(std::string(r.bps) + " ", Run(r.text, opts).bps);
        EXPECT_EQ(std::string(r.bps) + " ", Run(r.text, opts + kFullWay).bps);
    }
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
}

} // namespace
