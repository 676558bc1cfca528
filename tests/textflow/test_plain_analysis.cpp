// Plain 8-bit text is analysed byte by byte without the general conversion: every text here
// goes through that way and through the general one (a character mapping of a character the
// text does not hold forces it), and both must give the same units, breakpoints, counts and
// fitted page text.
#include <fstream>
#include <string>
#include <vector>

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
};

struct PlainAnalysisTest : vtest::DocTest
{
    std::string path;
    int page = 0;

    void SetUp() override
    {
        DocTest::SetUp();
        path = Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    }

    // Creates the textflow, records its analysis, fits it on a page of its own (boxes down the
    // page until it ends) and deletes it.
    Outcome Run(const std::string &text, const std::string &opts)
    {
        Outcome o;
        int tf = PDF_create_textflow(p, text.data(), (int)text.size(), opts.c_str());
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

    // The text pdftotext finds on page `n`.
    std::string PageText(int n)
    {
        std::string out;
        vtest::RunCommand("pdftotext -layout -f " + std::to_string(n) + " -l " +
                              std::to_string(n) + " " + vtest::ShellQuote(path) + " -",
                          &out);
        return out;
    }
};

struct PlainRow
{
    const char *what;
    std::string text;
    const char *opts;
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
         "breaking \xA0 x\xA0\xA0y",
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
    };
    const int fonts[] = {helv, latin2, dejavu};
    for (int f : fonts)
    {
        if (f < 0)
            continue;
        for (const PlainRow &r : rows)
        {
            SCOPED_TRACE(std::string(r.what) + ", font " + std::to_string(f));
            std::string opts = "font=" + std::to_string(f) + " fontsize=12 leading=14 " + r.opts;
            Outcome plain = Run(r.text, opts);
            Outcome full = Run(r.text, opts + kFullWay);
            EXPECT_EQ(full.bps, plain.bps);
            EXPECT_EQ(full.units, plain.units);
            EXPECT_EQ(full.results, plain.results);
        }
    }
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    // the pages come in pairs: the plain way, then the general one
    for (int n = 1; n < page; n += 2)
    {
        std::string a = PageText(n);
        EXPECT_EQ(PageText(n + 1), a) << "page " << n;
        if (n == 1)
        {
            EXPECT_NE(std::string::npos, a.find("1,000.50")) << a;
        }
    }
}

} // namespace
