// Textflows: handles, option lists inline and outside, macros, character mappings, attribute
// lists with save and restore, breakpoints against Unicode's line breaking, and the errors.
#include <string.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include "../color/icc_test_util.h"
#include "../document/doc_test_util.h"
#include "textflow/pdf_textflow.h"

namespace
{

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kThai[] = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

bool Exists(const char *path)
{
    std::ifstream f(path);
    return f.good();
}

struct TextflowTest : vtest::DocTest
{
    std::string path;
    std::string logname;
    int helv = -1;

    void SetUp() override
    {
        DocTest::SetUp();
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string(info->name()) + ".pdf");
        logname = Path(std::string(info->name()) + ".log");
        Begin();
    }

    // A document with a page and Helvetica; again after Errnum renewed the object.
    void Begin()
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        ASSERT_GE(helv, 0);
    }

    // Ends the document and hands the file to qpdf.
    void End()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
    }

    std::string Font() { return "font=" + std::to_string(helv) + " fontsize=12"; }

    int Create(const std::string &text, const std::string &opts = "")
    {
        return PDF_create_textflow(p, text.data(), (int)text.size(), (Font() + " " + opts).c_str());
    }

    // "position:reason:spaces" of every breakpoint.
    std::string Bps(int tf)
    {
        int n = 0;
        const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + std::to_string(bp[i].position) + ":" +
                 std::to_string(bp[i].reason) + ":" + std::to_string(bp[i].numspaces);
        return s;
    }

    // Positions of the breakpoints with a break opportunity.
    std::set<int> BreakOpps(int tf)
    {
        int n = 0;
        const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
        std::set<int> s;
        for (int i = 0; i < n; ++i)
            if (bp[i].reason & PDF_BP_BREAKOPP)
                s.insert(bp[i].position);
        return s;
    }

    const pdf_breakpoint *Bp(int tf, int i)
    {
        int n = 0;
        const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
        return i < n ? &bp[i] : nullptr;
    }

    void StartLog(const char *classes)
    {
        PDF_set_option(p,
                       ("logging={filename={" + logname + "} classes={" + classes + "}}").c_str());
    }
    std::string StopLog()
    {
        PDF_set_option(p, "logging={disable}");
        return vtest::ReadFile(logname);
    }

    // A textflow of UTF-8 text in font f at size 12.
    int Utf8Flow(int f, const std::string &text, const std::string &extra = "")
    {
        std::string o = "font=" + std::to_string(f) + " fontsize=12 textformat=utf8 " + extra;
        return PDF_create_textflow(p, text.data(), (int)text.size(), o.c_str());
    }

    int Load(const char *file, const char *name, const char *opts = "")
    {
        PDF_set_option(p, (std::string("FontOutline={") + name + " {" + file + "}}").c_str());
        return PDF_load_font(p, name, 0, "unicode", opts);
    }
};

// Unicode's line-break opportunities of a UTF-8 text as text-unit positions: spaces are no
// units, so a boundary after spaces lands on the next stored character.
std::set<int> IcuBreaks(const std::string &utf8, const char *locale = "")
{
    std::vector<UChar> u(utf8.size() + 1);
    int32_t n = 0;
    UErrorCode st = U_ZERO_ERROR;
    u_strFromUTF8(u.data(), (int32_t)u.size(), &n, utf8.data(), (int32_t)utf8.size(), &st);
    std::vector<int> cursor(n + 1);
    int c = 0;
    for (int i = 0; i < n; ++i)
    {
        cursor[i] = c;
        if (u[i] != ' ')
            ++c;
    }
    cursor[n] = c;
    UBreakIterator *bi = ubrk_open(UBRK_LINE, locale, u.data(), n, &st);
    std::set<int> s;
    for (int b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi))
        if (b > 0 && b < n)
            s.insert(cursor[b]);
    ubrk_close(bi);
    return s;
}

TEST_F(TextflowTest, HandlesCountFromZeroAndAreReused)
{
    int a = Create("one");
    int b = Create("two");
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    PDF_delete_textflow(p, a);
    EXPECT_EQ(0, Create("three"));
    std::string msg;
    EXPECT_EQ(1118, Errnum([&] { PDF_delete_textflow(p, 7); }, &msg));
    EXPECT_EQ("Handle parameter or option of type 'Textflow' has bad value 7", msg);
}

TEST_F(TextflowTest, HandlesAreCheckedInAddToo)
{
    std::string msg;
    EXPECT_EQ(1118, Errnum([&] { PDF_add_textflow(p, 3, "x", 0, ""); }, &msg));
    EXPECT_EQ("Handle parameter or option of type 'Textflow' has bad value 3", msg);
}

// Each row: text, options, the error and its message. Under errorpolicy=return the call
// gives -1 and the message stays for PDF_get_errmsg.
struct ErrorRow
{
    const char *fault;
    std::string text;
    std::string opts;
    int errnum;
    std::string msg;
};

TEST_F(TextflowTest, BadInputGivesItsNumberedError)
{
    const ErrorRow rows[] = {
        {"unclosed inline list", "ab <fontsize=12", "", 2246,
         "End character '>' for inline option list not found"},
        {"fontname without encoding", "x", "fontname=Helvetica", 1428,
         "Required option 'encoding' is missing"},
        {"encoding without fontname", "x", "encoding=winansi", 1428,
         "Required option 'fontname' is missing"},
        {"reserved return string", "a<return=_stop>b", "", 2298,
         "Return string '_stop' must not start with an underscore character '_'"},
        {"unknown macro", "a<&zz>b", "macro={known {fontsize=8}}", 2292,
         "Unknown macro 'zz' in Textflow"},
        {"restore without save", "a<restore>b", "", 2202,
         "Invalid restore (no matching save level)"},
        {"nested matchboxes", "<matchbox={boxheight={ascender descender}}>a<matchbox={}>b", "",
         2293, "Matchboxes cannot be nested"},
        {"matchbox end without one", "a<matchbox=end>b", "", 2291, "No matchbox open"},
        {"brace as end character", "a<b}", "endoptlistchar=U+007D", 2248,
         "End character U+007D for inline option list not allowed"},
        {"begin character outside the encoding", "a", "begoptlistchar=U+4E00", 2243,
         "Begin character U+4E00 for inline option list must be 8-bit"},
        {"textlen beyond the text", "abc", "textlen=10", 2283,
         "Option 'textlen' has bad value 10 (> 3, actual text length)"},
        {"textlen not ending at a list", "abc<textlen=1>xyz", "", 2245,
         "Begin character U+003C for inline option list not found"},
        {"UTF-16 without a length", std::string("\0a", 2), "textformat=utf16be", 2285,
         "Option 'textlen' missing (required for current textformat 'utf16be')"},
        {"shaping in a font without layout tables", "abc", "shaping=true", 2581,
         "Couldn't perform text shaping (font 'Helvetica' doesn't meet requirements for shaping)"},
        {"charmapping to U+FFFF", "abc", "charmapping={U+FFFF x}", 1415,
         "Option 'charmapping' has bad Unicode value (>= FFFF)"},
        {"charmapping with three values", "abc", "charmapping={a {b 1 2}}", 1454,
         "Option 'charmapping' has bad expression 'b 1 2'"},
        {"unknown class word", "abc", "charclass={vowel {a}}", 1414,
         "Option 'charclass' has bad keyword 'vowel'"},
        {"bad shadow list", "abc", "shadow={nosuchoption=1}", 1400,
         "Unknown option 'nosuchoption'"},
        {"bad leader list", "abc", "leader={nosuchoption=1}", 1400,
         "Unknown option 'nosuchoption'"},
    };
    for (const ErrorRow &r : rows)
    {
        std::string opts = Font() + " errorpolicy=return " + r.opts;
        int h = PDF_create_textflow(p, r.text.data(), (int)r.text.size(), opts.c_str());
        EXPECT_EQ(-1, h) << r.fault;
        EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << r.fault << ": " << PDF_get_errmsg(p);
        if (!r.msg.empty())
        {
            EXPECT_EQ(r.msg, PDF_get_errmsg(p)) << r.fault;
        }
    }
    // the exception policy raises the same error
    std::string msg;
    const std::string font = Font();
    EXPECT_EQ(2246,
              Errnum([&] { PDF_create_textflow(p, "ab <fontsize=12", 0, font.c_str()); }, &msg));
    EXPECT_EQ("End character '>' for inline option list not found", msg);
}

// The error policy the client set holds for adding as for creating: a bad list gives -1 with
// its error from PDF_create_textflow, from PDF_add_textflow with -1 and from an add to a flow
// that stands, which keeps its text; the exception policy raises from each.
TEST_F(TextflowTest, AddFailsAsCreateDoesUnderTheClientsPolicy)
{
    const ErrorRow rows[] = {
        {"a font that is not there", "x", "fontname=NoSuchFont encoding=winansi fontsize=12",
         2516,
         "Font 'NoSuchFont' with encoding 'winansi': Font file (AFM, PFM, TTF, OTF etc.) or host "
         "font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', or "
         "add its folder to 'SearchPath')"},
        {"fontname without encoding", "x", "fontname=Helvetica fontsize=12", 1428,
         "Required option 'encoding' is missing"},
        {"a font size that is no number", "x", "fontsize=x", 1412,
         "Option 'fontsize' has bad number value 'x'"},
        {"an unknown option", "x", "nosuchoption=1", 1400, "Unknown option 'nosuchoption'"},
    };
    PDF_set_option(p, "errorpolicy=return");
    const std::string good = Font();
    int kept = PDF_create_textflow(p, "kept text", 0, good.c_str());
    ASSERT_GE(kept, 0) << PDF_get_errmsg(p);
    for (const ErrorRow &r : rows)
        for (int call = 0; call < 3; ++call)
        {
            const char *calls[] = {"create", "add to -1", "add to a flow"};
            SCOPED_TRACE(std::string(r.fault) + ", " + calls[call]);
            int errnum = -2, h = -2;
            errnum = VTEST_PDF_ERRNUM(p, {
                h = call == 0 ? PDF_create_textflow(p, r.text.c_str(), 0, r.opts.c_str())
                              : PDF_add_textflow(p, call == 1 ? -1 : kept, r.text.c_str(), 0,
                                                 r.opts.c_str());
            });
            ASSERT_EQ(0, errnum) << "raised " << PDF_get_errmsg(p);
            EXPECT_EQ(-1, h);
            EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            if (!r.msg.empty())
            {
                EXPECT_EQ(r.msg, PDF_get_errmsg(p));
            }
        }
    // the failed adds to -1 left no flow behind: the next one takes the slot after kept
    EXPECT_EQ(kept + 1, PDF_create_textflow(p, "", 0, ""));
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, kept, 50, 700, 500, 800, ""));
    End();
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("kept text"));
    PDF_set_option(p, "errorpolicy=exception");
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    EXPECT_EQ(2516, Errnum([&] { PDF_add_textflow(p, -1, "x", 0, rows[0].opts.c_str()); }));
}

// A flow that names no font starts in Helvetica, one font for all such flows, written only
// when text uses it; the font size has no default.
TEST_F(TextflowTest, WithoutAFontTheFlowStartsInHelvetica)
{
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    ASSERT_GE(courier, 0) << PDF_get_errmsg(p);
    // a font given inline takes over: the default font stays unused
    std::string inl = "<font=" + std::to_string(courier) + ">mono";
    int c = PDF_create_textflow(p, inl.c_str(), 0, "fontsize=12");
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, c, 50, 760, 300, 800, ""));
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 595, 842, "");
    int a = PDF_create_textflow(p, "first flow", 0, "fontsize=12");
    ASSERT_GE(a, 0) << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
    int b = PDF_create_textflow(p, "second flow", 0, "fontsize=10 fillcolor=red");
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, a, 50, 700, 300, 800, ""));
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, b, 50, 600, 300, 700, ""));
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    std::istringstream lines(fonts);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Helvetica", 0) == 0 || line.rfind("Courier", 0) == 0)
            names.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ((std::vector<std::string>{"Courier", "Helvetica"}), names) << fonts;
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(std::string::npos, text.find("first flow")) << text;
    EXPECT_NE(std::string::npos, text.find("second flow")) << text;
    Begin();
    std::string o = "errorpolicy=return font=" + std::to_string(helv);
    EXPECT_EQ(-1, PDF_create_textflow(p, "abc", 0, o.c_str()));
    EXPECT_EQ(2237, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    // options before the text may supply them
    EXPECT_GE(PDF_create_textflow(p, ("<" + Font() + ">abc").c_str(), 0, ""), 0);
    // a textflow of empty text needs neither
    EXPECT_GE(PDF_create_textflow(p, "", 0, ""), 0);
    End();
}

// The font a flow starts in when it names none is refused where an explicit Helvetica is:
// under every standard that needs embedded fonts the call fails with the same error and
// message, which says what to load instead; a flow whose text names its font first is
// fine there.
TEST_F(TextflowTest, StandardsRefuseTheDefaultFontAsTheyRefuseHelvetica)
{
    const struct
    {
        const char *what, *docopts;
    } rows[] = {
        {"PDF/A-1b", "pdfa=PDF/A-1b:2005"}, {"PDF/A-2b", "pdfa=PDF/A-2b"},
        {"PDF/A-3b", "pdfa=PDF/A-3b"},      {"PDF/UA-1", "pdfua=PDF/UA-1 tagged=true lang=en"},
        {"PDF/X-1a", "pdfx=PDF/X-1a:2003"}, {"PDF/X-4", "pdfx=PDF/X-4"},
    };
    const std::string outline = std::string("FontOutline={Sans {") + kDejaVu + "}}";
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        PDF_delete(p);
        p = env.New();
        PDF_set_option(p, "errorpolicy=return");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, r.docopts)) << PDF_get_errmsg(p);
        if (strstr(r.docopts, "tagged") != nullptr)
            PDF_begin_item(p, "Document", "");
        if (strstr(r.docopts, "pdfx") != nullptr)
            ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, Path("press.icc"))) << PDF_get_errmsg(p);
        PDF_begin_page_ext(p, 595, 842, "");
        EXPECT_EQ(-1, PDF_load_font(p, "Helvetica", 0, "host", ""));
        const int errnum = PDF_get_errnum(p);
        const std::string msg = PDF_get_errmsg(p);
        EXPECT_NE(0, errnum);
        EXPECT_NE(std::string::npos, msg.find("'embedding'")) << msg;
        EXPECT_NE(std::string::npos, msg.find("FontOutline")) << msg;

        EXPECT_EQ(-1, PDF_create_textflow(p, "no font given", 0, "fontsize=12"));
        EXPECT_EQ(errnum, PDF_get_errnum(p));
        EXPECT_EQ(msg, PDF_get_errmsg(p));

        if (!Exists(kDejaVu))
            continue;
        PDF_set_option(p, outline.c_str());
        int sans = PDF_load_font(p, "Sans", 0, "unicode", "embedding");
        ASSERT_GE(sans, 0) << PDF_get_errmsg(p);
        std::string inl = "<font=" + std::to_string(sans) + ">its own font";
        EXPECT_GE(PDF_create_textflow(p, inl.c_str(), 0, "textformat=utf8 fontsize=12"), 0)
            << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    p = env.New();
    Begin();
    End();
}

TEST_F(TextflowTest, FontByNameAndEncodingLoadsIt)
{
    int h = PDF_create_textflow(p, "abc", 0, "fontname=Courier encoding=winansi fontsize=10");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    int n = 0;
    pdf_get_textflow_text(p, h, &n);
    EXPECT_EQ(3, n);
    End();
}

// Each row: text, options, the breakpoints (position:reason:spaces).
struct BreakRow
{
    const char *what;
    std::string text;
    const char *opts;
    const char *bps;
};

TEST_F(TextflowTest, BreakpointsOfSpacesControlsAndClasses)
{
    const BreakRow rows[] = {
        {"space between letters", "a b", "", "0:32:0 1:8:1 2:0:0"},
        {"no-break space glues",
         "a\xA0"
         "b",
         "", "0:32:0 1:0:1 2:0:0"},
        {"three spaces", "a   b", "", "0:32:0 1:8:3 2:0:0"},
        {"hyphen then letter", "a-b", "", "0:32:0 2:8:0 3:0:0"},
        {"nothing after an opening parenthesis", "( a", "", "0:32:0 1:0:1 2:0:0"},
        {"nothing before a closing parenthesis", "a )", "", "0:32:0 1:0:1 2:0:0"},
        {"digits around a comma", "1,5", "", "0:32:0 3:0:0"},
        {"line feed", "a\nb", "", "0:32:0 1:32:0 2:0:0"},
        {"form feed after a line feed", "a\n\fb", "", "0:32:0 1:96:0 2:0:0"},
        {"tab", "a\tb", "", "0:32:0 1:10:0 2:0:0"},
        {"soft hyphen",
         "ab\xAD"
         "cd",
         "", "0:32:0 2:12:0 4:0:0"},
        {"trailing spaces", "ab  ", "", "0:32:0 2:8:2"},
        {"avoidbreak keeps the space", "a b", "avoidbreak", "0:32:0 1:0:1 2:0:0"},
        {"quotes open then close", "a\"b\" c", "", "0:32:0 1:8:0 4:8:1 5:0:0"},
        {"two inline lists at one place", "a<fontsize=8><fontsize=9>b", "",
         "0:32:0 1:1:0 1:1:0 2:0:0"},
        {"begoptlistchar none: punct before a letter", "a<b", "begoptlistchar=none",
         "0:32:0 2:8:0 3:0:0"},
        {"nextline inline", "a<nextline>b", "", "0:32:0 1:17:0 2:0:0"},
        {"empty text", "", "", "0:32:0 0:0:0"},
        {"class from the option", "a+b", "charclass={breakopp {+}}", "0:32:0 2:8:0 3:0:0"},
        {"tab mapped to four spaces", "a\tb", "charmapping={U+0009 {U+0020 4}}",
         "0:32:0 1:8:4 2:0:0"},
        {"removed character", "axxb", "charmapping={x {x 0}}", "0:32:0 2:0:0"},
        {"reduced run", "a---b", "charmapping={- {- -1}}", "0:32:0 2:8:0 3:0:0"},
        // copies are stored at once once one made no breakpoint: the same as one by one
        {"multiplied letter", "axb", "charmapping={x {x 5}}", "0:32:0 7:0:0"},
        {"multiplied hyphen", "a-b", "charmapping={- {- 4}}", "0:32:0 5:8:0 6:0:0"},
        {"multiplied slash after a space", "a /b", "charmapping={/ {/ 4}}",
         "0:32:0 1:8:1 5:8:0 6:0:0"},
        {"multiplied quote", "a\"b", "charmapping={U+0022 {U+0022 3}}",
         "0:32:0 1:8:0 3:8:0 5:0:0"},
    };
    for (const BreakRow &r : rows)
    {
        int h = Create(r.text, r.opts);
        ASSERT_GE(h, 0) << r.what << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(r.bps, Bps(h)) << r.what;
        PDF_delete_textflow(p, h);
    }
    End();
}

TEST_F(TextflowTest, ManySpacesSplitIntoBreakpointsWithAWarning)
{
    StartLog("warning=1");
    int h = Create("a" + std::string(300, ' ') + "b");
    std::string log = StopLog();
    EXPECT_EQ("0:32:0 1:8:255 1:8:45 2:0:0", Bps(h));
    EXPECT_NE(std::string::npos, log.find("Text contains too many spaces (> 255) between words"))
        << log;
    EXPECT_EQ(302, pdf_get_textflow_charcount(p, h));
    End();
}

TEST_F(TextflowTest, LogShowsBreakpointsWithTheirReasons)
{
    StartLog("textflow=3");
    int h = Create("one <fontsize=14>two");
    std::string log = StopLog();
    ASSERT_GE(h, 0);
    EXPECT_NE(std::string::npos, log.find("reason     = 9 (newattrs breakopp)")) << log;
    EXPECT_NE(std::string::npos, log.find("[at the very begining]")) << log;
    EXPECT_NE(std::string::npos, log.find("Inline option list: \"fontsize=14\"")) << log;
    // Helvetica's space is 278 and its hyphen 333 thousandths; spacing limits 50 % and 500 %
    EXPECT_NE(std::string::npos,
              log.find("spacewidth=3.336, hyphenwidth=3.996, minspacing=1.668, maxspacing=16.68"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("spacewidth=3.892, hyphenwidth=4.662, minspacing=1.946, maxspacing=19.46"))
        << "the inline size 14 changes the widths";
    End();
}

TEST_F(TextflowTest, InlineListCharacters)
{
    // « and » as delimiters of 8-bit text
    std::string t = "ab\xAB"
                    "fontsize=20\xBB"
                    "cd";
    int h = PDF_create_textflow(p, t.data(), (int)t.size(),
                                "fontname=Helvetica encoding=winansi fontsize=10 "
                                "begoptlistchar=U+00AB endoptlistchar=U+00BB");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    EXPECT_EQ("0:32:0 2:1:0 4:0:0", Bps(h));
    const pdf_breakpoint *bp = Bp(h, 1);
    ASSERT_NE(nullptr, bp->attrs);
    EXPECT_EQ(20.0, bp->attrs->pair.to.fontsize);
    // a surrogate is no delimiter
    EXPECT_EQ(1415, Errnum(
                        [&]
                        {
                            PDF_create_textflow(p, "ab", 0,
                                                "fontname=Helvetica encoding=unicode fontsize=10 "
                                                "textformat=utf8 begoptlistchar=U+D800");
                        }));
    Begin();
    // an explicit textlen lets a fragment hold the begin character
    int k = Create("a<b<fontsize=9>c", "textlen=3");
    ASSERT_GE(k, 0) << PDF_get_errmsg(p);
    int n = 0;
    pdf_get_textflow_text(p, k, &n);
    EXPECT_EQ(4, n);
    // UTF-16 text with its list converted for the parser
    const char u16[] = "\0a\0<\0f\0o\0n\0t\0s\0i\0z\0e\0=\0"
                       "9\0>\0b";
    int w = PDF_create_textflow(p, u16, (int)sizeof u16 - 1,
                                "fontname=Helvetica encoding=unicode fontsize=10 "
                                "textformat=utf16be fixedtextformat=true");
    ASSERT_GE(w, 0) << PDF_get_errmsg(p);
    EXPECT_EQ("0:32:0 1:1:0 2:0:0", Bps(w));
    End();
}

TEST_F(TextflowTest, MacrosExpandInsideInlineLists)
{
    int h =
        Create("a<&big>b<&small>c", "macro={comment {x} big {  fontsize=20  } small {fontsize=6}}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(20.0, Bp(h, 1)->attrs->pair.to.fontsize);
    EXPECT_EQ(6.0, Bp(h, 2)->attrs->pair.to.fontsize);
    // a later list redefines one macro and keeps the others
    int k = Create("a<macro={big {fontsize=30}}>b<&big>c<&small>d",
                   "macro={big {fontsize=20} small {fontsize=6}}");
    ASSERT_GE(k, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(30.0, Bp(k, 2)->attrs->pair.to.fontsize);
    EXPECT_EQ(6.0, Bp(k, 3)->attrs->pair.to.fontsize);
    // macro values with braces and backslashes of client text stay one option value
    StartLog("textflow=2");
    int m = Create("a<&t>b", "macro={t {return={x\\\\y}}}");
    std::string log = StopLog();
    ASSERT_GE(m, 0) << PDF_get_errmsg(p);
    EXPECT_NE(std::string::npos, log.find("t = {return={x\\\\y}}")) << log;
    End();
}

TEST_F(TextflowTest, SaveAndRestoreBringBackTheOptions)
{
    // a save keeps the options from before its own list
    int h = Create("a<fontsize=10>b<save fontsize=20>c<save fontsize=30>d<restore>e<restore>f");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    const double want[] = {10, 20, 30, 20, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(want[i], Bp(h, i + 1)->attrs->pair.to.fontsize) << i;
    End();
}

TEST_F(TextflowTest, OptionRecordsKeepTheirCountsAndMasks)
{
    int h = Create("a<tabalignment={right decimal} leading=150% leftindent=10>b");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    const pdf_textflow_options &o = Bp(h, 1)->attrs->pair.tf;
    EXPECT_EQ(2, o.rulercount);
    EXPECT_EQ(3, o.tabalignment[0]);
    EXPECT_EQ(7, o.tabalignment[1]);
    EXPECT_EQ(7, o.tabalignment[31]);
    EXPECT_DOUBLE_EQ(1.5, o.leading);
    EXPECT_TRUE(o.percentmask & (1u << 16));
    EXPECT_DOUBLE_EQ(10.0, o.leftindent);
    EXPECT_FALSE(o.percentmask & (1u << 17));
    // exactly the list's options are marked
    EXPECT_EQ((1u << 12) | (1u << 16) | (1u << 17), o.setmask);
    // a fresh record holds the defaults
    int k = Create("x");
    const pdf_breakpoint *bp = Bp(k, 0);
    EXPECT_EQ(nullptr, bp->attrs);
    End();
}

TEST_F(TextflowTest, CharacterMappingsRemoveAndMultiplyUnits)
{
    int n = 0;
    int h = Create("axxb", "charmapping={x {x 0}}");
    pdf_get_textflow_text(p, h, &n);
    EXPECT_EQ(2, n);
    // the largest count is checked unit by unit against the text's room
    int big = Create("x", "charmapping={x {x 32767}}");
    ASSERT_GE(big, 0) << PDF_get_errmsg(p);
    pdf_get_textflow_text(p, big, &n);
    EXPECT_EQ(32767, n);
    EXPECT_EQ(-1, Create("x", "errorpolicy=return charmapping={x {x 40000}}"));
    EXPECT_EQ(1454, PDF_get_errnum(p));
    End();
}

TEST_F(TextflowTest, AddAppendsWithItsOwnOptions)
{
    int h = PDF_add_textflow(p, -1, "", 0, "");
    ASSERT_EQ(0, h) << PDF_get_errmsg(p);
    EXPECT_EQ(0, pdf_get_textflow_charcount(p, h));
    EXPECT_EQ(h, PDF_add_textflow(p, h, "one <two>", 0, Font().c_str()));
    EXPECT_EQ(h, PDF_add_textflow(p, h, "three", 0, "fontsize=20"));
    int n = 0;
    pdf_get_textflow_text(p, h, &n);
    EXPECT_EQ(13, n) << "inline characters of an add call are text";
    // the empty text's breakpoint takes the next list; "<" and ">" are punctuation here
    EXPECT_EQ("0:32:0 0:1:0 3:8:1 4:8:0 8:9:0 13:0:0", Bps(h));
    EXPECT_EQ(20.0, Bp(h, 4)->attrs->pair.to.fontsize);
    // an empty add with options, then text: two breakpoints for the two lists
    int k = Create("a");
    PDF_add_textflow(p, k, "", 0, "fontsize=8");
    PDF_add_textflow(p, k, "b", 0, "fontsize=9");
    EXPECT_EQ("0:32:0 1:1:0 1:1:0 2:0:0", Bps(k));
    End();
}

TEST_F(TextflowTest, FailedAddKeepsTheClientsTextflow)
{
    // the textflow's own policy covers lists that fail before their policy is read
    int h = Create("one two", "errorpolicy=return macro={small {fontsize=6}}");
    std::string before = Bps(h);
    EXPECT_EQ(-1, PDF_add_textflow(p, h, "three", 0, "errorpolicy=return restore"));
    EXPECT_EQ(2202, PDF_get_errnum(p));
    EXPECT_EQ(before, Bps(h));
    EXPECT_EQ(-1, PDF_add_textflow(p, h, "three", 0, "errorpolicy=return shaping=true"));
    EXPECT_EQ(2581, PDF_get_errnum(p));
    EXPECT_EQ(before, Bps(h));
    int n = 0;
    pdf_get_textflow_text(p, h, &n);
    EXPECT_EQ(6, n);
    // tables the failed list registered are gone again
    EXPECT_EQ(-1, PDF_add_textflow(p, h, "xy", 0,
                                   "errorpolicy=return macro={big {fontsize=20}} "
                                   "charmapping={x {x 0}} charclass={breakopp {y}} shaping=true"));
    EXPECT_EQ(2581, PDF_get_errnum(p));
    EXPECT_EQ(before, Bps(h));
    EXPECT_EQ(-1, PDF_add_textflow(p, h, "x", 0, "&big"));
    EXPECT_EQ(2292, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_EQ(before, Bps(h));
    // still usable afterwards
    EXPECT_EQ(h, PDF_add_textflow(p, h, " fox", 0, ""));
    EXPECT_EQ(before + " 6:8:1 9:0:0", Bps(h)) << "no mapping removes the x";
    End();
}

TEST_F(TextflowTest, EndMarkerClosesTheTextForFitting)
{
    int h = Create("ab <matchbox={boxheight={ascender descender}}>cd");
    pdf_set_textflow_endmarker(p, h, 1);
    EXPECT_EQ(1, pdf_get_textflow_fitstate(p, h));
    int n = 0;
    const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, h, &n);
    ASSERT_NE(nullptr, bp[n - 1].attrs);
    EXPECT_EQ(PDF_BP_RETURN | PDF_BP_NEWATTRS, bp[n - 1].reason);
    EXPECT_STREQ("_stop", bp[n - 1].attrs->pair.tf.returnstr);
    EXPECT_EQ(2, bp[n - 2].attrs->pair.tf.matchbox) << "the open matchbox was ended";
    // a second call keeps the marker and only stores the state
    pdf_set_textflow_endmarker(p, h, 0);
    int m = 0;
    pdf_get_textflow_breakpoints(p, h, &m);
    EXPECT_EQ(n, m);
    std::string msg;
    EXPECT_EQ(2288, Errnum([&] { PDF_add_textflow(p, h, "more", 0, ""); }, &msg));
    EXPECT_EQ("No more text can be added (text fitting has started)", msg);
}

TEST_F(TextflowTest, LatinBreaksAgreeWithUnicodeLineBreaking)
{
    const char *texts[] = {"Hello world, this is a test-case.", "one (two) three! four?",
                           "price $5 or 10% off"};
    for (const char *t : texts)
    {
        int h = Create(t);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(IcuBreaks(t), BreakOpps(h)) << t;
        // the Unicode pass adds nothing the table did not find
        int k = Create(t, "advancedlinebreak");
        EXPECT_EQ(IcuBreaks(t), BreakOpps(k)) << t;
    }
    End();
}

TEST_F(TextflowTest, CjkBreaksBetweenIdeographsNotBeforeClosingPunctuation)
{
    if (!Exists("/usr/share/poppler/cMap/Adobe-GB1/UniGB-UCS2-H"))
        GTEST_SKIP() << "needs poppler-data";
    PDF_set_option(p, "searchpath={/usr/share/poppler/cMap}");
    int f = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-H", "");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    // 中文文字。测试（一）
    std::string t = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97\xE3\x80\x82"
                    "\xE6\xB5\x8B\xE8\xAF\x95";
    int h = Utf8Flow(f, t);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    std::set<int> got = BreakOpps(h);
    EXPECT_EQ(IcuBreaks(t, "zh"), got);
    EXPECT_EQ(0u, got.count(4)) << "no break before the ideographic full stop";
    EXPECT_EQ(1u, got.count(1)) << "a break between two ideographs";
    // a vertical CMap cannot be set as a textflow
    int v = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-V", "");
    ASSERT_GE(v, 0) << PDF_get_errmsg(p);
    std::string ov = "errorpolicy=return font=" + std::to_string(v) + " fontsize=12";
    EXPECT_EQ(-1, PDF_create_textflow(p, "ab", 0, ov.c_str()));
    EXPECT_EQ(2297, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    End();
}

TEST_F(TextflowTest, ThaiBreaksComeFromUnicodeLineBreaking)
{
    if (!Exists(kThai))
        GTEST_SKIP() << "needs fonts-noto-core";
    int f = Load(kThai, "Thai");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    std::string t = "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"
                    "\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A"; // สวัสดีครับ
    int plain = Utf8Flow(f, t);
    ASSERT_GE(plain, 0) << PDF_get_errmsg(p);
    EXPECT_TRUE(BreakOpps(plain).empty()) << "the pair table finds no Thai words";
    int adv = Utf8Flow(f, t, "advancedlinebreak");
    ASSERT_GE(adv, 0) << PDF_get_errmsg(p);
    std::set<int> want = IcuBreaks(t, "th");
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(want, BreakOpps(adv));
    End();
}

TEST_F(TextflowTest, MegabyteTextKeepsPositionsBeyond16Bits)
{
    std::string t;
    while (t.size() < 1000000)
        t += "word ";
    int h = Create(t);
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    int n = 0;
    const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, h, &n);
    ASSERT_EQ(200001, n);
    EXPECT_EQ(800000, bp[n - 1].position);
    EXPECT_EQ(100000 * 4 + 4, bp[100001].position) << bp[100001].position;
    End();
}

TEST_F(TextflowTest, OptionsWithoutTheirSubsystemAreRefused)
{
    // two-byte codes of a CMap hold no characters to find variable names in
    EXPECT_EQ(-1, Create(std::string("\0a", 2), "errorpolicy=return substitute=true "
                                                "textformat=bytes2 textlen=2"));
    EXPECT_EQ(2287, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    // a fragment length given with substitution is dropped (warned), not an error
    EXPECT_LE(0, Create(std::string("\0a", 2), "errorpolicy=return substitute=true "
                                               "textformat=utf16be textlen=2"))
        << PDF_get_errmsg(p);
    // mapping counts that would multiply a text beyond the unit limit stop with 1117
    std::string many(3000, 'x');
    EXPECT_EQ(-1, Create(many, "errorpolicy=return charmapping={x {x 32767}}"));
    EXPECT_EQ(1117, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    End();
}

// resetfont goes back to the font and size of the create call; a size given in the same
// list stays.
TEST_F(TextflowTest, ResetfontReturnsToTheCreateFont)
{
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    ASSERT_GE(courier, 0);
    std::string c = "font=" + std::to_string(courier);
    int tf = Create("a<" + c + " fontsize=20>b<resetfont fontsize=16>c<" + c + ">d<resetfont>e");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 500, 500, 800, ""));
    // a flow whose create call names no font returns to the font its text began with
    std::string t = "<" + c + " fontsize=10>x<fontsize=14>y<resetfont>z";
    int plain = PDF_create_textflow(p, t.data(), (int)t.size(), "");
    ASSERT_GE(plain, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, plain, 50, 300, 500, 450, ""));
    End();
    // the fonts and sizes of the runs in order: a b c d e, then x y z
    std::string qdf = vtest::QdfText(path);
    std::vector<std::string> tfs;
    std::regex re("/F[0-9]+ [0-9.]+ Tf");
    for (std::sregex_iterator it(qdf.begin(), qdf.end(), re), end; it != end; ++it)
        tfs.push_back(it->str());
    ASSERT_GE(tfs.size(), 5u) << qdf;
    EXPECT_EQ(tfs[0].substr(tfs[0].find(' ')), " 12 Tf");
    EXPECT_EQ(tfs[1].substr(tfs[1].find(' ')), " 20 Tf");
    EXPECT_EQ(tfs[2], tfs[0].substr(0, tfs[0].find(' ')) + " 16 Tf");
    EXPECT_EQ(tfs[3].substr(0, tfs[3].find(' ')), tfs[1].substr(0, tfs[1].find(' ')));
    EXPECT_EQ(tfs[4], tfs[0]);
    EXPECT_EQ(tfs.back().substr(tfs.back().find(' ')), " 10 Tf") << qdf;
}

// The log writes the options each list set, in the lines of the option log; at level 6
// every option, set or not.
TEST_F(TextflowTest, OptionLogShowsTheOptionsOfEachList)
{
    StartLog("textflow=2");
    int tf = Create("a<leading=150% alignment=center hyphenchar=U+002D>b<fontsize=14 "
                    "fillcolor=red>c<nextline>d");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    std::string log = StopLog();
    for (const char *line :
         {"\t\tNew textflow options:\n\t\t\talignment = center\n\t\t\thyphenchar = U+002D",
          "\t\t\tleading = 150%\n\t\t\ttextwarning = ", "\t\tNo new text options\n",
          "\t\tNew text options:\n\t\t\tfillcolor = {rgb 1.0000 0.0000 0.0000}\n\t\t\tfontsize = "
          "14\n",
          "\t\tNo new textflow options\n\t\t\ttextwarning = ", "\t\t\tnextline\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    // an inline list writes only what it set
    size_t inl = log.find("Inline option list: \"fontsize=14");
    ASSERT_NE(std::string::npos, inl) << log;
    std::string block = log.substr(inl, log.find("Inline option list", inl + 1) - inl);
    EXPECT_EQ(std::string::npos, block.find("\t\t\tshrinklimit")) << block;
    EXPECT_EQ(std::string::npos, block.find("\t\t\tleading")) << block;
    StartLog("textflow=6");
    ASSERT_GE(Create("x", "shrinklimit=50%"), 0) << PDF_get_errmsg(p);
    log = StopLog();
    for (const char *line :
         {"\t\tTextflow options:\n", "\t\tText options:\n", "\t\t\tshrinklimit = 50%\n",
          "\t\t\tminspacing = 50%\n", "\t\t\tadjustmethod = auto\n", "\t\t\tunderline = false\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    End();
}

// A glyph that a stylistic set puts in place of "(" has no character of its own: it takes
// the line-break class of "(" from its font, so the break before it stays.
TEST_F(TextflowTest, SubstituteBreaksLikeItsCharacter)
{
    int f =
        Load((std::string(VELLOX_FIXTURES) + "/gsub/gsub-substitute-without-character.ttf").c_str(),
             "GsubClass");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    int plain = Utf8Flow(f, "xx(yy");
    int styled = Utf8Flow(f, "xx(yy", "features={ss01}");
    ASSERT_GE(plain, 0) << PDF_get_errmsg(p);
    ASSERT_GE(styled, 0) << PDF_get_errmsg(p);
    int n = 0;
    const pdc_ushort *a = pdf_get_textflow_text(p, plain, &n);
    std::vector<int> units(a, a + n);
    const pdc_ushort *b = pdf_get_textflow_text(p, styled, &n);
    ASSERT_EQ((int)units.size(), n);
    EXPECT_NE(units[2], b[2]) << "the stylistic set substitutes the parenthesis";
    EXPECT_EQ(std::set<int>{2}, BreakOpps(plain));
    EXPECT_EQ(BreakOpps(plain), BreakOpps(styled));
    End();
}

// Characters the font lacks are counted as the flow's replaced and unknown characters; the
// characters of line filling (hyphen) follow the glyph check: replace takes a similar one,
// error fails the call.
TEST_F(TextflowTest, MissingCharactersFollowTheGlyphCheck)
{
    struct Case
    {
        const char *what;
        const char *text; // UTF-8
        const char *opts;
        int replaced, unknown, errnum;
    } cases[] = {
        {"all characters present", "caf\xC3\xA9", "", 0, 0, 0},
        {"similar character",
         "a\xE2\x88\x92"
         "b",
         "glyphcheck=replace", 1, 0, 0},
        {"no similar character",
         "a\xE4\xB8\x80"
         "b",
         "glyphcheck=replace", 0, 1, 0},
        {"hyphen replaced", "ab", "glyphcheck=replace hyphenchar=U+2010", 0, 0, 0},
        {"hyphen missing is an error", "ab", "glyphcheck=error hyphenchar=U+2010", 0, 0, 2590},
        {"hyphen missing ignored", "ab", "glyphcheck=none hyphenchar=U+2010", 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        int tf = Create(c.text, std::string("textformat=utf8 errorpolicy=return ") + c.opts);
        if (c.errnum != 0)
        {
            EXPECT_EQ(-1, tf);
            EXPECT_EQ(c.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            continue;
        }
        ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(c.replaced, (int)PDF_info_textflow(p, tf, "replacedchars"));
        EXPECT_EQ(c.unknown, (int)PDF_info_textflow(p, tf, "unknownchars"));
    }
    // the replaced hyphen ends a split word
    int tf = Create("abcdefghijklmnop", "glyphcheck=replace hyphenchar=U+2010 adjustmethod=split");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 500, 100, 800, ""));
    End();
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("-)")) << qdf;
}

// UTF-16 in either byte order, by its byte-order mark or in the host's order.
std::string Utf16(const std::u16string &s, int order, bool bom)
{
    std::string out;
    auto put = [&](char16_t u)
    {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        out += order == 0 ? hi : lo;
        out += order == 0 ? lo : hi;
    };
    if (bom)
        put(0xFEFF);
    for (char16_t u : s)
        put(u);
    return out;
}

// Variables go into UTF-16 texts in the text's own byte order: names and values beyond
// ASCII, a value outside the basic plane, and the options of a variable inside its own
// delimiters.
TEST_F(TextflowTest, Utf16TextsTakeVariables)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    int f = Load(kDejaVu, "Sans");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "who", 0, "W\xC3\xB6rld", 0, "textformat=utf8"));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "\xEF\xBB\xBFn\xC3\xA4me", 0, "\xCE\xB1\xCE\xB2", 0,
                                           "textformat=utf8"));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "big", 0, "LOUD", 0, "textflow={fontsize=20}"));
    // host order: the low byte first on this machine
    const char16_t one = 1;
    int host = *reinterpret_cast<const unsigned char *>(&one) == 1 ? 1 : 0;
    struct Row
    {
        const char *what;
        std::u16string text;
        const char *format;
        int order;
        bool bom;
        const char *want;
    } rows[] = {
        {"big endian", u"Hello $(who)!", "utf16be", 0, false, "Hello W\xC3\xB6rld!"},
        {"little endian", u"Hello $(who)!", "utf16le", 1, false, "Hello W\xC3\xB6rld!"},
        {"byte-order mark", u"Hello $(who)!", "utf16", 1, true, "Hello W\xC3\xB6rld!"},
        {"host order", u"Hello $(who)!", "utf16", host, false, "Hello W\xC3\xB6rld!"},
        {"name beyond ASCII", u"a $(n\u00e4me) b", "utf16be", 0, false, "a \xCE\xB1\xCE\xB2 b"},
        {"doubled dollar and unclosed kept", u"a $$(who) b $(who", "utf16le", 1, false,
         "a $$(who) b $(who"},
        {"options of the variable", u"say $(big) now", "utf16be", 0, false, "say LOUD now"},
    };
    int y = 800;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string t = Utf16(r.text, r.order, r.bom);
        std::string o = "font=" + std::to_string(f) +
                        " fontsize=12 substitute fixedtextformat textformat=" + r.format;
        int tf = PDF_create_textflow(p, t.data(), (int)t.size(), o.c_str());
        ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, y - 30, 550, y, ""));
        y -= 40;
    }
    End();
    // the larger size of LOUD gives it a line of its own in pdftotext
    std::string text;
    bool space = false;
    for (char ch : vtest::PdfToText(path))
    {
        if (ch == '\n' || ch == ' ' || ch == '\f')
            space = true;
        else
        {
            if (space && !text.empty())
                text += ' ';
            text += ch;
            space = false;
        }
    }
    for (const Row &r : rows)
        EXPECT_NE(std::string::npos, text.find(r.want)) << r.what << "\n" << text;
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find(" 20 Tf")) << qdf;
}

// Allocation failures anywhere in creating a textflow with macros, mappings, save levels and
// a shaped Arabic run end in 1000 with nothing leaked.
TEST(TextflowSweep, CreateWithMacrosMappingsAndArabic)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    std::string path = vtest::TempPath("textflow-sweep.pdf");
    // no object with a destructor may live in a frame a raise unwinds
    const std::string outline = std::string("FontOutline={Sans {") + kDejaVu + "}}";
    const std::string t = "Hello\t<&b>\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85<restore shaping=true> "
                          "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85<shaping=false>!";
    vtest::AllocationSweep(
        path, 20000,
        [&](PDF *p)
        {
            return VTEST_PDF_ERRNUM(
                p,
                [&]
                {
                    if (PDF_begin_document(p, path.c_str(), 0, "removefragments") != 1)
                        return;
                    PDF_begin_page_ext(p, 595, 842, "");
                    PDF_set_option(p, outline.c_str());
                    int f = PDF_load_font(p, "Sans", 0, "unicode", "");
                    char o[256];
                    snprintf(o, sizeof o,
                             "font=%d fontsize=12 textformat=utf8 macro={b {fontsize=14 save}} "
                             "charmapping={U+0009 {U+0020 2}}",
                             f);
                    int h = PDF_create_textflow(p, t.data(), (int)t.size(), o);
                    PDF_add_textflow(p, h, " more", 0,
                                     "fontsize=9 macro={b {fontsize=8}} charmapping={e {e 2}} "
                                     "charclass={breakopp {r}}");
                    PDF_delete_textflow(p, h);
                    PDF_create_textflow(p, "kept", 0, o);
                    PDF_end_page_ext(p, "");
                    PDF_end_document(p, "");
                }());
        });
}

} // namespace
