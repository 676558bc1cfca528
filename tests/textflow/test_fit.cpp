// Fitting textflows into boxes: result strings, continuation over boxes, alignment, tabs,
// word splits, the fit options and the information query, read back by poppler and qpdf.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "textflow/pdf_textflow.h"

namespace
{

using Word = vtest::PdfWord;

// The words pdftotext -bbox finds on page `page`.
std::vector<Word> Words(const std::string &pdf, int page = 1)
{
    return vtest::PdfToTextWords(pdf, page);
}

// The text of a page as pdftotext -layout lays it out, lines trimmed on the right.
std::string Layout(const std::string &pdf, int page = 1)
{
    std::string out;
    // The same number goes to -f and -l, so the tool reads one page, and the final "-" sends the
    // text to standard output, where RunCommand collects it in out. ShellQuote keeps a path with
    // special characters one argument.
    vtest::RunCommand("pdftotext -layout -f " + std::to_string(page) + " -l " +
                          std::to_string(page) + " " + vtest::ShellQuote(pdf) + " -",
                      &out);
    return out;
}

// All words of a text, separated by single spaces.
std::string Squeeze(const std::string &s)
{
    // A run of white space is remembered as a pending flag and written as one space just before
    // the next visible character. Trailing white space therefore leaves nothing behind, and "a\n\n
    // b\f" becomes "a b".
    std::string r;
    bool space = false;
    for (char ch : s)
    {
        if (ch == ' ' || ch == '\n' || ch == '\f' || ch == '\t')
        {
            // While the result is still empty the flag stays false, so white space at the start is
            // dropped. The form feed counts as white space because pdftotext ends its pages with
            // one.
            space = !r.empty();
            continue;
        }
        if (space)
            r += ' ';
        space = false;
        r += ch;
    }
    return r;
}

// The words are separated by single spaces and contain no hyphen, so this text can be compared
// directly with what Squeeze returns. It has 52 words, which gives the word counts in the tests
// below: three copies are 156 words. The capitalised "Lorem" occurs once, so counting it counts
// how often the text was started.
const char kLorem[] =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
    "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure "
    "dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur.";

// The usual course of a test is Begin, then Create and Fit, then Info or matchbox queries while
// the document is open, then End, and last the readers, which work on the finished file at path. A
// test may run Begin and End several times on the same p; rows that need separate files pass a
// suffix to Begin.
struct FitTest : vtest::DocTest
{
    // Set by Begin and used by End, Content and the readers, so they all mean the document begun
    // last. A test with several documents reads each one before the next Begin.
    std::string path;
    // Begin loads the font anew for each document and stores the handle here. Font prints it into
    // the option list, so Font and Create need a preceding Begin or, as in the tagged test, a
    // direct assignment.
    int helv = -1;

    // A document with a page and Helvetica, written to a file named after the test (and
    // the suffix of a table row).
    void Begin(const std::string &suffix = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path("fit_" + std::string(info->name()) + suffix + ".pdf");
        // The ASSERT macros leave the function they stand in, which is why Begin and End must
        // return void. A failure here ends Begin, not the calling test.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        ASSERT_GE(helv, 0);
    }

    void End()
    {
        // The page must be closed before the document, and the file is complete after the second
        // call. The error number is checked before qpdf runs, so a library error is reported with
        // its own message and not as a damaged file.
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
    }

    std::string Font(double size = 12)
    {
        // The list ends in a space so that a caller can append further options directly: with
        // handle 0 and size 12 it is "font=0 fontsize=12 ". The %g format keeps whole sizes free
        // of decimals.
        char b[64];
        snprintf(b, sizeof b, "font=%d fontsize=%g ", helv, size);
        return b;
    }

    int Create(const std::string &text, const std::string &opts = "", double size = 12)
    {
        // The byte count is passed explicitly because a text may hold zero bytes, as the UTF-16
        // row does. The joined option string is a temporary that lives until the call has
        // returned, so its c_str() is valid throughout.
        int tf = PDF_create_textflow(p, text.data(), (int)text.size(), (Font(size) + opts).c_str());
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        return tf;
    }

    // The corners are absolute, lower left then upper right, not a width and height. A repeated
    // call with the same handle goes on with the text the last fit left, unless the options rewind
    // it.
    std::string Fit(int tf, double llx, double lly, double urx, double ury,
                    const std::string &opts = "")
    {
        const char *r = PDF_fit_textflow(p, tf, llx, lly, urx, ury, opts.c_str());
        // The result is copied into a std::string, so callers compare contents, not pointers. A
        // null pointer becomes a readable text, since building a std::string from null is
        // undefined.
        return r != nullptr ? r : "(null)";
    }

    // Each key answers with a double. For text values such as "returnreason" and "fittext" the
    // number is a string slot that PDF_get_string turns into text, and for "boundingbox" it is a
    // path handle.
    double Info(int tf, const char *key) { return PDF_info_textflow(p, tf, key); }

    std::string Content() { return vtest::QdfText(path); }
};

// ---- result strings ----------------------------------------------------------------------

struct ResultCase
{
    const char *what;
    // A std::string and not a C string, because the UTF-16 row has zero bytes between its letters
    // and a C string would end at the first of them.
    std::string text;
    const char *createopts;
    const char *fitopts;
    double w, h;                       // box of every fit
    // The length of this list decides how many fits are made. A repeated last entry such as
    // {"_stop", "_stop"} checks that fitting a finished or stuck text once more gives the same
    // answer.
    std::vector<std::string> results; // one per fit, in order
    const char *words;                // every word that must appear, in order
};

TEST_F(FitTest, ResultStringsAndContinuation)
{
    // The first lorem row gets 40 points of height and 12 per line, so each box takes three lines
    // and the fifth box ends the text. The UTF-16 row needs the explicit 14 because its seven
    // two-byte characters begin with a zero byte. In the last but one row 5 points are too low for
    // a line of 12, so the result repeats and no word appears.
    const ResultCase cases[] = {
        {"all text fits", "one two three", "", "", 200, 100, {"_stop"}, "one two three"},
        {"box too small continues in the next fit", kLorem, "", "", 150, 40,
         {"_boxfull", "_boxfull", "_boxfull", "_boxfull", "_stop"}, kLorem},
        // a form feed is the page break of a text (no inline option of that name exists)
        {"nextpage", "first\n\fsecond", "", "", 200, 100, {"_nextpage", "_stop"},
         "first second"},
        {"nextpage between words", "one\ftwo", "", "", 200, 100, {"_nextpage", "_stop"},
         "one two"},
        {"nextpage after a space", "one \ftwo", "", "", 200, 100, {"_nextpage", "_stop"},
         "one two"},
        {"nextpage in UTF-8", "one\ftwo", "textformat=utf8", "", 200, 100,
         {"_nextpage", "_stop"}, "one two"},
        {"nextpage in UTF-16", std::string("\0o\0n\0e\0\f\0t\0w\0o", 14),
         "textformat=utf16be textlen=14", "", 200, 100, {"_nextpage", "_stop"}, "one two"},
        {"mark with returnatmark", "alpha <mark=5>beta <mark=6>gamma", "", "returnatmark=5",
         200, 100, {"_mark5", "_stop"}, "alpha beta gamma"},
        {"return name", "alpha<return=abc>beta", "", "", 200, 100, {"abc", "_stop"},
         "alpha beta"},
        {"maxlines", "a\nb\nc\nd", "", "maxlines=2", 200, 100, {"_boxfull", "_stop"},
         "a b c d"},
        {"line grid too low for one line", "abc", "", "", 200, 5, {"_boxempty", "_boxempty"},
         ""},
        {"empty text", "", "", "", 200, 100, {"_stop", "_stop"}, ""},
    };
    for (const ResultCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The distance of the row from the start of the table is its index, which gives every row
        // a PDF of its own. Iterating by reference is needed for this; a copy would have an
        // unrelated address.
        Begin(std::to_string(&c - cases));
        int tf = Create(c.text, c.createopts);
        // Boxes go down the page with a gap of 10: for a height of 40 their tops are 800, 750,
        // 700, 650 and 600. This order lets pdftotext read the pieces in the order they were
        // placed.
        double x = 20, y = 800;
        for (const std::string &want : c.results)
        {
            EXPECT_EQ(want, Fit(tf, x, y - c.h, x + c.w, y, c.fitopts));
            y -= c.h + 10;
        }
        End();
        // Line and box breaks turn into single spaces here, so the comparison shows that no word
        // was lost, doubled or reordered across the fits, wherever the lines broke.
        EXPECT_EQ(c.words, Squeeze(Layout(path)));
    }
}

TEST_F(FitTest, DegenerateBoxWritesNothing)
{
    // Both texts are tried in a box of 0.0005 points: nothing to place counts as finished, while
    // "abc" has no room. The last fit uses the same handle and still finds the whole text, because
    // "_boxempty" consumed none of it.
    Begin();
    int empty = Create("");
    int text = Create("abc");
    EXPECT_EQ("_stop", Fit(empty, 100, 100, 100.0005, 100.0005));
    EXPECT_EQ("_boxempty", Fit(text, 100, 100, 100.0005, 100.0005));
    // nofit runs the normal fit: the text goes below the empty box
    EXPECT_EQ("_stop", Fit(text, 100, 500, 300, 500, "fitmethod=nofit"));
    End();
    EXPECT_EQ(1u, Words(path).size());
}

TEST_F(FitTest, GlyphWiderThanTheBoxEndsTheLoop)
{
    Begin();
    // refitting after "_boxempty" never puts the text outside the box
    int tf = Create("WWWW");
    // A Helvetica W at 12 points is about 11.3 wide and the box is 3, so not even one glyph fits.
    // Three identical results show that the position does not creep forward; a caller that loops
    // until "_stop" must test for "_boxempty" to end.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("_boxempty", Fit(tf, 50, 600, 53, 800)) << "fit " << i;
    EXPECT_EQ(0, Info(tf, "boxlinecount"));
    // a wider box then takes the whole text
    EXPECT_EQ("_stop", Fit(tf, 50, 400, 250, 500));
    End();
    EXPECT_EQ("WWWW", Squeeze(Layout(path)));
}

TEST_F(FitTest, CharactersSharingALookupSlotKeepTheirGlyphs)
{
    // pairs of values equal in their low byte, repeated by turns: a look-up remembered by
    // the low byte alone would show the first one's glyph for both
    Begin();
    // Each pair shares its low byte: U+0152 and "R" (0x52), U+0178 and "x" (0x78), U+0160 and the
    // backquote (0x60), U+017E and the tilde (0x7E). All of them exist in winansi, so a wrong
    // glyph would come from the look-up and not from a character the encoding lacks.
    const std::string text = "R\xC5\x92R\xC5\x92 x\xC5\xB8x\xC5\xB8 "
                             "\xC5\xA0`\xC5\xA0` ~\xC5\xBE~\xC5\xBE "
                             "\"q\" \"q\" R\xC5\x92";
    int tf = Create(text, "textformat=utf8");
    EXPECT_EQ("_stop", Fit(tf, 20, 600, 400, 800));
    End();
    EXPECT_EQ(text, Squeeze(Layout(path)));
}

// ---- alignment and adjustment --------------------------------------------------------------

TEST_F(FitTest, AlignmentEdges)
{
    Begin();
    struct Row
    {
        // The flags say which edge must hold for every line of the row's box. Justify sets both,
        // left and right set one, and centre tests the middle, since its edges depend on the
        // words.
        const char *align;
        bool leftedge, rightedge, centred;
    } rows[] = {
        {"left", true, false, false},
        {"right", false, true, false},
        {"center", false, false, true},
        {"justify", true, true, false},
    };
    // Four boxes of 60 points, each starting 100 below the last. A height of 60 holds five lines
    // of 12, and "_boxfull" proves that text is left over, so the last line of the paragraph,
    // which justify would not stretch, is not among them.
    double y = 820;
    for (const Row &r : rows)
    {
        int tf = Create(kLorem, std::string("alignment=") + r.align);
        EXPECT_EQ("_boxfull", Fit(tf, 100, y - 60, 400, y));
        y -= 100;
    }
    End();
    std::vector<Word> words = Words(path);
    // group the words into lines by their top
    for (size_t row = 0; row < 4; ++row)
    {
        SCOPED_TRACE(rows[row].align);
        // pdftotext measures downwards from the page top, so the box whose top is at 820 begins at
        // 842 - 820 = 22, and the next one at 122.
        double top = 842 - (820 - 100 * row);
        std::vector<std::pair<double, double>> lines; // (first x0, last x1) of full lines
        double cury = -1;
        for (const Word &w : words)
        {
            // The window is the box with 1 point to spare above and 5 below for descenders. The
            // next box starts 100 further down, so no word can belong to two rows.
            if (w.y0 < top - 1 || w.y1 > top + 65)
                continue;
            // A changed top means a new line. The start value -1 makes the first word open one, so
            // lines.back() in the other branch always has an element. Later words of the line move
            // its right end.
            if (fabs(w.y0 - cury) > 1)
            {
                lines.push_back({w.x0, w.x1});
                cury = w.y0;
            }
            else
                lines.back().second = w.x1;
        }
        ASSERT_EQ(5u, lines.size());
        for (auto &l : lines)
        {
            if (rows[row].leftedge)
            {
                EXPECT_NEAR(100, l.first, 0.05);
            }
            if (rows[row].rightedge)
            {
                EXPECT_NEAR(400, l.second, 0.05);
            }
            if (rows[row].centred)
            {
                // The box runs from 100 to 400, so its middle is 250, and a centred line must have
                // equal space on both sides of that point.
                EXPECT_NEAR(250, (l.first + l.second) / 2, 0.05);
            }
        }
    }
}

TEST_F(FitTest, JustifiedLinesSpreadTheirSpaces)
{
    Begin();
    // every letter 556 wide
    int tf = Create("aaa bbb ddd eee ggg hhh aaa bbb", "alignment=justify kerning=false");
    // Five words need 113.4 of the 120 points and a sixth would need about 137, so the line breaks
    // after "ggg" and three words are left for the last line.
    EXPECT_EQ("_stop", Fit(tf, 100, 700, 220, 800));
    End();
    std::string qdf = Content();
    // the first line of five words is stretched to 120: each of its four spaces takes a
    // quarter of the gap, written as word spacing; the last line keeps its natural spaces
    double natural = 5 * 3 * 556 * 0.012 + 4 * 278 * 0.012;
    // In numbers: natural is 100.08 for 15 letters plus 13.344 for four spaces, 113.424 together.
    // The gap of 6.576 gives 1.644 points per space, and 1.644 * 1000 / 12 = 137 in the
    // thousandths of the font size that a TJ array uses.
    double extra = (120 - natural) / 4 * 1000 / 12;
    size_t at = qdf.find("[(aaa )");
    ASSERT_NE(std::string::npos, at) << qdf;
    // "[(aaa )" is seven characters long, so atof starts at the number behind it. TJ subtracts its
    // numbers from the advance, and a wider space is therefore written as a negative value, here
    // near -137.
    EXPECT_NEAR(-extra, atof(qdf.c_str() + at + 7), 0.05);
    EXPECT_NE(std::string::npos, qdf.find("(bbb )", at));
    // The last line appears as a single string with Tj and no numbers inside, which shows that no
    // adjustment was made to it.
    EXPECT_NE(std::string::npos, qdf.find("(hhh aaa bbb)Tj"));
}

TEST_F(FitTest, LastAlignmentAndNextline)
{
    Begin();
    // an inline nextline carries new attributes: its line takes lastalignment like the end
    // of a paragraph and the end of the text
    int right = Create("aa bb cc dd ee ff<nextline>gg hh\nii jj",
                       "alignment=justify lastalignment=right");
    EXPECT_EQ("_stop", Fit(right, 100, 700, 400, 800));
    // lastalignment auto: justify becomes left, the line is not stretched
    int autol = Create("aa bb cc dd ee ff<nextline>gg hh", "alignment=justify");
    EXPECT_EQ("_stop", Fit(autol, 100, 500, 400, 600));
    End();
    std::vector<Word> w = Words(path);
    // The first flow has 6 + 2 + 2 words and the second 6 + 2. The fixed indexes below depend on
    // this: 5, 7 and 9 end the three lines of the first flow, 10 opens the second flow and 15 ends
    // its first line.
    ASSERT_EQ(18u, w.size());
    EXPECT_NEAR(400, w[5].x1, 0.05);
    EXPECT_NEAR(400, w[7].x1, 0.05);
    EXPECT_NEAR(400, w[9].x1, 0.05);
    EXPECT_NEAR(100, w[10].x0, 0.05);
    // Six words of two letters are far shorter than the 300 points of the box. A stretched line
    // would end at 400, so an end below 200 proves that the spaces kept their natural width.
    EXPECT_LT(w[15].x1, 200);
}

TEST_F(FitTest, SplitsAndHyphens)
{
    struct Row
    {
        // An empty layout selects the other check, in which the pieces are tested against the box
        // and joined again, because where a forced split falls depends on the glyph widths. The
        // split field is compared with what Info reports; a break at a soft hyphen is expected to
        // count as 0.
        const char *what;
        const char *text;
        const char *opts;
        double w;
        const char *layout; // words of the text as poppler reads it
        double split;
    } rows[] = {
        {"soft hyphen breaks with a hyphen", "Donau\xAD" "dampf\xAD" "schiff\xAD" "fahrt", "",
         80, "Donaudampf- schifffahrt", 0},
        {"long word split with a hyphen", "abcdefghijklmnopqrstuvwxyz", "adjustmethod=split",
         60, "", 1},
        {"shrink keeps the word on one line", "abcdefghij", "adjustmethod=shrink shrinklimit=50%",
         50, "abcdefghij", 0},
        {"nofit lets the word stick out", "abcdefghij", "adjustmethod=nofit", 50, "abcdefghij",
         0},
    };
    // The soft-hyphen text is written as adjacent literals because "\xAD" followed directly by "d"
    // or "f" would read those letters as further hex digits. In its row "Donaudampf-" is about 73
    // points wide and fits into 80, while adding "schiff" needs about 101, so the second soft
    // hyphen is the one that breaks and the others stay invisible.
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        int tf = Create(r.text, r.opts);
        EXPECT_EQ("_stop", Fit(tf, 100, 500, 100 + r.w, 800));
        EXPECT_EQ(r.split, Info(tf, "split"));
        End();
        std::string words = Squeeze(Layout(path));
        if (*r.layout != 0)
        {
            EXPECT_EQ(r.layout, words);
        }
        else
        {
            // every piece but the last ends in a hyphen, and each fits the box
            for (const Word &w : Words(path))
                EXPECT_LE(w.x1, 100 + r.w + 0.05) << w.text;
            // The source word has no hyphen, so a hyphen at the end of a piece was added by the
            // split and is cut off before joining. If a letter were lost or repeated at a break,
            // the result would differ from the source.
            std::string joined;
            for (const Word &w : Words(path))
                joined += w.text.back() == '-' ? w.text.substr(0, w.text.size() - 1) : w.text;
            EXPECT_EQ(r.text, joined);
        }
    }
}

TEST_F(FitTest, ShrinkScalesTheLine)
{
    Begin();
    // At size 12 these ten letters are about 54.7 points wide and the box is 50. A scale of about
    // 91 per cent is enough, well above the limit of 50, so the word stays in one piece.
    int tf = Create("abcdefghij", "adjustmethod=shrink shrinklimit=50%");
    EXPECT_EQ("_stop", Fit(tf, 100, 500, 150, 800));
    End();
    std::vector<Word> w = Words(path);
    ASSERT_EQ(1u, w.size());
    // The right end meets the box edge, so the line was shrunk just as far as needed. The search
    // for Tz then shows that it was done by horizontal scaling, not by a smaller font.
    EXPECT_NEAR(150, w[0].x1, 0.1);
    EXPECT_NE(std::string::npos, Content().find(" Tz"));
}

// ---- tabs and indents ----------------------------------------------------------------------

TEST_F(FitTest, TabStops)
{
    Begin();
    // Ruler positions count from the left edge of the box, which stands at 50, so the stops 100,
    // 200, 300 and 400 lie at 150, 250, 350 and 450 on the page.
    int tf = Create("a\tleft\tright\tcenter\t12.5\nb\tx\ty\tz\t1234.75",
                    "hortabmethod=ruler ruler={100 200 300 400} "
                    "tabalignment={left right center decimal}");
    EXPECT_EQ("_stop", Fit(tf, 50, 600, 550, 800));
    // The first letter is narrower than one step of 40, so each tab advances to the next multiple:
    // "r" starts at 50 + 40 = 90 and "s" at 130.
    int tw = Create("q\tr\ts", "hortabmethod=typewriter hortabsize=40");
    EXPECT_EQ("_stop", Fit(tw, 50, 400, 550, 500));
    // With no advance the two letters touch, and pdftotext reports them as the single word "mn".
    // That is why the look-up below asks for this text and not for the letters.
    int zero = Create("m\tn", "hortabmethod=typewriter hortabsize=0");
    EXPECT_EQ("_stop", Fit(zero, 50, 300, 550, 400));
    End();
    std::vector<Word> w = Words(path);
    // The lambda returns a copy, so both return statements have the same type. A word that is not
    // found records a failure and gives a default Word, and the test goes on to report its other
    // positions too.
    auto find = [&](const std::string &t) {
        for (const Word &x : w)
            if (x.text == t)
                return x;
        ADD_FAILURE() << "no word " << t;
        return Word{};
    };
    EXPECT_NEAR(150, find("left").x0, 0.05);
    EXPECT_NEAR(250, find("right").x1, 0.05);
    EXPECT_NEAR(350, (find("center").x0 + find("center").x1) / 2, 0.05);
    EXPECT_NEAR(150, find("x").x0, 0.05);
    EXPECT_NEAR(250, find("y").x1, 0.05);
    EXPECT_NEAR(350, (find("z").x0 + find("z").x1) / 2, 0.05);
    // the decimal points of both lines stand at 450
    double dot = 556 * 0.012 * 2; // width of "12"
    // A digit is 556 wide, so "12" takes 13.344 points and "1234" twice that. The words therefore
    // start at 436.656 and 423.312, and both points come to stand at the stop.
    EXPECT_NEAR(450 - dot, find("12.5").x0, 0.05);
    EXPECT_NEAR(450 - 2 * dot, find("1234.75").x0, 0.05);
    // typewriter tabs of 40 from the box edge; a size of 0 gives no advance
    EXPECT_NEAR(90, find("r").x0, 0.05);
    EXPECT_NEAR(130, find("s").x0, 0.05);
    Word ab = find("mn");
    EXPECT_NEAR(50, ab.x0, 0.05);
}

TEST_F(FitTest, IndentsAndLeading)
{
    Begin();
    int tf = Create("one two three four five six seven eight nine ten\npara two",
                    "leftindent=20 rightindent=30 parindent=15 leading=150%");
    EXPECT_EQ("_stop", Fit(tf, 100, 500, 250, 800));
    End();
    std::vector<Word> w = Words(path);
    ASSERT_GE(w.size(), 12u);
    // The box starts at 100: 100 + 20 + 15 = 135 for the first line of a paragraph. On the right
    // the limit is 250 - 30 = 220, which every word must keep.
    EXPECT_NEAR(135, w[0].x0, 0.05); // paragraph start: indent + parindent
    for (const Word &x : w)
        EXPECT_LE(x.x1, 220 + 0.05) << x.text;
    // lines 18 apart, the first baseline 18 below the top
    std::vector<double> tops;
    // Collects one top per line by taking a word's top when it differs from the last one by more
    // than a point. With a leading of 150 per cent of 12 neighbouring tops lie 18 apart, so two
    // lines cannot merge.
    for (const Word &x : w)
        if (tops.empty() || fabs(tops.back() - x.y0) > 1)
            tops.push_back(x.y0);
    ASSERT_GE(tops.size(), 3u);
    EXPECT_NEAR(18, tops[1] - tops[0], 0.01);
    // The start value is replaced by the first word whose top matches the second line. If none
    // matched, the check below would see 135 and fail.
    Word second_line = w[0];
    for (const Word &x : w)
        if (fabs(x.y0 - tops[1]) < 1)
        {
            second_line = x;
            break;
        }
    EXPECT_NEAR(120, second_line.x0, 0.05); // later lines: leftindent only
}

// ---- fit options ---------------------------------------------------------------------------

TEST_F(FitTest, BlindWritesNothingAndRewindRepeats)
{
    Begin();
    int tf = Create(kLorem);
    // The box is 60 high and takes five lines of 12. A blind fit computes its result and line
    // count like a real one, which is what makes it usable for measuring.
    EXPECT_EQ("_boxfull", Fit(tf, 100, 700, 300, 760, "blind"));
    double lines = Info(tf, "boxlinecount");
    EXPECT_EQ(5, lines);
    std::string before = Content();
    // rewind=-1 goes back to where the last fit began, so the same five lines are now placed for
    // real. rewind=1 in the fit after it goes back to the very start of the text, however many
    // fits there were.
    EXPECT_EQ("_boxfull", Fit(tf, 100, 700, 300, 760, "rewind=-1"));
    EXPECT_EQ(lines, Info(tf, "boxlinecount"));
    EXPECT_EQ("_boxfull", Fit(tf, 100, 500, 300, 560, "rewind=1"));
    End();
    std::vector<Word> w = Words(path);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ("Lorem", w[0].text);
    // both placed boxes begin with the text's first word
    int lorem = 0;
    // Adds 1 for each match. Two of the three fits write to the page; if the blind one did as
    // well, the count would be 3.
    for (const Word &x : w)
        lorem += x.text == "Lorem";
    EXPECT_EQ(2, lorem);
}

TEST_F(FitTest, FitmethodAutoShrinksTheFont)
{
    Begin();
    int tf = Create(kLorem);
    // A box of this size holds five lines at size 12 and is too small for the whole text, as the
    // blind test above shows with "_boxfull". Reaching "_stop" here is possible only because the
    // font was made smaller.
    EXPECT_EQ("_stop", Fit(tf, 100, 600, 300, 660, "fitmethod=auto"));
    double scale = Info(tf, "fontscale");
    EXPECT_LT(scale, 1);
    EXPECT_GT(scale, 0.3);
    // lastfontsize reports the size really used, so it must be the size given at creation times
    // the scale found by the fit.
    EXPECT_NEAR(12 * scale, Info(tf, "lastfontsize"), 1e-6);
    End();
    EXPECT_EQ(kLorem, Squeeze(Layout(path)));
    for (const Word &w : Words(path))
        EXPECT_GE(842 - w.y1, 600 - 0.05 - 12) << w.text; // within the box (descenders aside)
}

TEST_F(FitTest, VerticalAlignment)
{
    Begin();
    // One line of 12 in a box from 600 to 800. At the top its baseline is one leading down, at
    // 788; at the bottom it rests on the edge, at 600; centred it lies halfway, at 694.
    struct Row
    {
        const char *va;
        double baseline; // of the single line, from the page bottom
    } rows[] = {{"top", 800 - 12}, {"bottom", 600}, {"center", 700 - 6}};
    double x = 50;
    for (const Row &r : rows)
    {
        int tf = Create(r.va);
        EXPECT_EQ("_stop", Fit(tf, x, 600, x + 100, 800, std::string("verticalalign=") + r.va));
        EXPECT_NEAR(r.baseline, Info(tf, "textendy"), 1e-6) << r.va;
        x += 150;
    }
    // justify spreads the lines over the box
    int tf = Create("a\nb\nc");
    // The first baseline is at 788 and the last goes to 600, so three lines end up 94 apart. That
    // is nearly eight times the leading of 12, and the limit is raised to 1000% so that it does
    // not stop the spreading.
    EXPECT_EQ("_stop", Fit(tf, 500, 600, 590, 800, "verticalalign=justify linespreadlimit=1000%"));
    EXPECT_NEAR(600, Info(tf, "textendy"), 0.01);
    End();
}

TEST_F(FitTest, FirstAndLastLineDistances)
{
    Begin();
    int a = Create("x");
    // The ascender of Helvetica is 718, so at size 12 the first baseline is 8.616 below the top,
    // at 791.384, and not the full leading of 12.
    EXPECT_EQ("_stop", Fit(a, 50, 700, 150, 800, "firstlinedist=ascender"));
    EXPECT_NEAR(800 - 718 * 0.012, Info(a, "textendy"), 1e-6);
    EXPECT_NEAR(718 * 0.012, Info(a, "firstlinedist"), 1e-6);
    int b = Create("x\ny");
    // two lines need 24 plus the descender of 2.484: 26 is too little
    EXPECT_EQ("_boxfull", Fit(b, 200, 774, 300, 800, "lastlinedist=descender"));
    // The first attempt placed one line before it reported a full box, so rewind=1 is needed to
    // start again with both lines. The descender of 207 makes the distance 2.484 at size 12.
    EXPECT_EQ("_stop", Fit(b, 200, 600, 300, 800, "rewind=1 lastlinedist=descender"));
    EXPECT_NEAR(207 * 0.012, Info(b, "lastlinedist"), 1e-6);
    End();
}

TEST_F(FitTest, RotateAndShowborder)
{
    Begin();
    int tf = Create("rotated text");
    // For an angle of -90 the cosine is 0 and the sine -1, which gives the matrix 0 -1 1 0
    // searched for below, moved to the corner at 300, 300. Text and border are then drawn in the
    // turned system, so the border starts at 0 0 and keeps its 200 by 100.
    EXPECT_EQ("_stop", Fit(tf, 300, 300, 500, 400, "rotate=-90 showborder"));
    End();
    std::string qdf = Content();
    // -90 is stored as 270: the matrix turns the box about its lower left corner
    EXPECT_NE(std::string::npos, qdf.find("0 -1 1 0 300 300 cm")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("0 0 200 100 re"));
    EXPECT_EQ("rotated text", Squeeze(Layout(path)));
}

TEST_F(FitTest, TextPositionAfterTheFit)
{
    Begin();
    int tf = Create("abc");
    // PDF_show uses the font of the page, not the one named in the flow's options. It is set
    // before the fit, so the test also shows that the fit leaves it in force.
    PDF_setfont(p, helv, 12);
    EXPECT_EQ("_stop", Fit(tf, 100, 700, 300, 800));
    PDF_show(p, "def");
    End();
    std::vector<Word> w = Words(path);
    // "def" starts exactly where the flow ended, so the reader sees no gap and reports one word.
    // Any jump of the text position would give two words.
    ASSERT_EQ(1u, w.size());
    EXPECT_EQ("abcdef", w[0].text);
}

// ---- wrapping ----------------------------------------------------------------------------

// The x range of the triangle (a, b, c) at height y; false when the line misses it.
bool TriangleRange(const double *t, double y, double *lo, double *hi)
{
    *lo = 1e9;
    *hi = -1e9;
    // Each edge that touches height y contributes its crossing point, and lo and hi end as the
    // outermost of them. Edges with both ends on one side are skipped, and so are level ones,
    // whose ends belong to the other two edges anyway. For the triangle 250 600, 330 600, 290 700
    // the height 650 gives 270 to 310. With no crossing lo stays above hi and the result is false.
    for (int i = 0; i < 3; ++i)
    {
        double ax = t[2 * i], ay = t[2 * i + 1], bx = t[2 * ((i + 1) % 3)],
               by = t[2 * ((i + 1) % 3) + 1];
        if ((ay - y) * (by - y) > 0 || ay == by)
            continue;
        double x = ax + (y - ay) / (by - ay) * (bx - ax);
        *lo = std::min(*lo, x);
        *hi = std::max(*hi, x);
    }
    return *lo <= *hi;
}

// RGB of pixel (x, y) of a binary PPM (P6, 8 bits).
struct Ppm
{
    int w = 0, h = 0;
    std::string data;
    bool Load(const std::string &file)
    {
        std::string s = vtest::ReadFile(file);
        int maxv = 0, n = 0;
        // %n stores how many characters were read and does not count in the return value, so 3
        // means that width, height and maximum were all found. A header of any other form makes
        // Load return false.
        if (sscanf(s.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &n) != 3)
            return false;
        // One white space byte separates the header from the pixels, hence n + 1. The size check
        // then makes sure that every pixel At can address, three bytes each, is present.
        data = s.substr(n + 1);
        return data.size() >= (size_t)w * h * 3;
    }
    // Row 0 is the top of the page, so callers turn a PDF height y into 842 - y. At 72 dpi one
    // pixel is one point. The caller keeps x and y inside the image.
    const unsigned char *At(int x, int y) const
    {
        return reinterpret_cast<const unsigned char *>(data.data()) + ((size_t)y * w + x) * 3;
    }
};

// Page 1 at 72 dpi by pdftoppm and by mutool draw.
void RenderBoth(const std::string &path, Ppm imgs[2])
{
    // pdftoppm appends ".ppm" to the name it is given, and -singlefile leaves out the page number.
    // mutool chooses the format by the ending of the file name, so its ending must be written out.
    std::string png = path + "-pdftoppm", mu = path + "-mutool.ppm", out;
    ASSERT_EQ(0, vtest::RunCommand("pdftoppm -r 72 -singlefile " + vtest::ShellQuote(path) +
                                       " " + vtest::ShellQuote(png),
                                   &out));
    ASSERT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -o " + vtest::ShellQuote(mu) + " " +
                                       vtest::ShellQuote(path) + " 1",
                                   &out));
    ASSERT_TRUE(imgs[0].Load(png + ".ppm"));
    ASSERT_TRUE(imgs[1].Load(mu));
}

TEST_F(FitTest, WrapAroundShapesAndAnImage)
{
    Begin();
    // These corners must equal the polygon in the wrap option below, since they serve both for
    // drawing the triangle and for checking the words against it.
    const double tri[6] = {250, 600, 330, 600, 290, 700};
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 150, 650, 80, 60);
    PDF_fill(p);
    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    PDF_moveto(p, tri[0], tri[1]);
    PDF_lineto(p, tri[2], tri[3]);
    PDF_lineto(p, tri[4], tri[5]);
    PDF_closepath(p);
    PDF_fill(p);
    int img = PDF_load_image(p, "auto", (std::string(VELLOX_FIXTURES) + "/image/rgb8.png").c_str(),
                             0, "");
    ASSERT_GE(img, 0) << PDF_get_errmsg(p);
    // The image must be placed before the text, because usematchboxes refers to the name that this
    // call records.
    PDF_fit_image(p, img, 110, 520, "boxsize={60 40} fitmethod=entire matchbox={name=pic}");
    PDF_setcolor(p, "fill", "rgb", 0, 0, 0, 0);
    // Three copies are 156 words, so the check for more than 150 shows that nearly all of them
    // were found in the file. The smaller size of 10 leaves enough room beside the shapes for
    // "_stop".
    std::string text = std::string(kLorem) + " " + kLorem + " " + kLorem;
    int tf = Create(text, "alignment=justify", 10);
    std::string r = Fit(tf, 100, 450, 350, 800,
                        "showborder wrap={boxes={{150 650 230 710}} "
                        "polygons={{250 600 330 600 290 700}} usematchboxes={{pic}}}");
    EXPECT_EQ("_stop", r);
    End();
    std::vector<Word> words = Words(path);
    ASSERT_GT(words.size(), 150u);
    for (const Word &w : words)
    {
        // pdftotext's y grows downwards, so the smaller value y0 is the top edge of the word in
        // page coordinates. The margins of 0.01 in the tests below let a word touch a shape
        // without counting as an overlap.
        double top = 842 - w.y0, bottom = 842 - w.y1;
        // the rectangle and the image's matchbox
        bool inbox = w.x1 > 150.01 && w.x0 < 229.99 && top > 650.01 && bottom < 709.99;
        bool inimg = w.x1 > 110.01 && w.x0 < 169.99 && top > 520.01 && bottom < 559.99;
        EXPECT_FALSE(inbox) << w.text << " " << w.x0 << "," << bottom;
        EXPECT_FALSE(inimg) << w.text << " " << w.x0 << "," << bottom;
        // The triangle narrows upwards, so a word must be tested along its whole height. Steps of
        // half a point go from its lower to its upper edge, and TriangleRange skips the heights
        // outside the shape.
        for (double y = bottom; y <= top; y += 0.5)
        {
            double lo, hi;
            if (TriangleRange(tri, y, &lo, &hi))
            {
                EXPECT_FALSE(w.x1 > lo + 0.01 && w.x0 < hi - 0.01) << w.text << " at " << y;
            }
        }
    }
    // both renderers: the filled shapes show no text pixels
    Ppm imgs[2];
    RenderBoth(path, imgs);
    for (const Ppm &img : imgs)
    {
        int dark = 0;
        // The rectangle is pure red, so its red value is 255 while black text brings it near 0.
        // Two points are left out at each side because the blurred edge pixels would count as dark
        // too.
        for (int y = 842 - 708; y < 842 - 652; ++y)
            for (int x = 152; x < 228; ++x)
                dark += img.At(x, y)[0] < 200;
        for (int y = 842 - 690; y < 842 - 602; ++y)
        {
            double lo, hi;
            // The triangle is blue, so here the blue value is tested. Half a point is taken off
            // because the row's pixels have their centre there, and rows that miss the shape are
            // skipped.
            if (!TriangleRange(tri, 842 - y - 0.5, &lo, &hi))
                continue;
            for (int x = (int)lo + 2; x < (int)hi - 2; ++x)
                dark += img.At(x, y)[2] < 200;
        }
        EXPECT_EQ(0, dark);
    }
}

TEST_F(FitTest, WrapShapesFollowTheOrientation)
{
    // a west-oriented box: the shape given in page coordinates stays free of text
    Begin();
    // The text runs turned by a quarter, yet both the wrap rectangle and pdftotext's word boxes
    // are in page coordinates. They can therefore be compared without turning either of them.
    int tf = Create(std::string(kLorem) + " " + kLorem);
    EXPECT_EQ("_stop", Fit(tf, 100, 300, 300, 700,
                           "orientate=west wrap={boxes={{150 450 250 550}}} showborder"));
    End();
    std::vector<Word> words = Words(path);
    ASSERT_GT(words.size(), 20u);
    for (const Word &w : words)
    {
        double top = 842 - w.y0, bottom = 842 - w.y1;
        EXPECT_FALSE(w.x1 > 150.01 && w.x0 < 249.99 && top > 450.01 && bottom < 549.99)
            << w.text << " " << w.x0 << "," << bottom;
    }
}

TEST_F(FitTest, WrapPolygonInsideOneLine)
{
    // a polygon lower than a line band is taken by its extent, and the walk ends
    Begin();
    // The polygon is 2 points high and the lines are 12 apart, so a whole line band can contain
    // it. The words are checked against its bounding rectangle, 200 to 210 and 770 to 772.
    int tf = Create(kLorem);
    EXPECT_EQ("_stop", Fit(tf, 100, 400, 400, 800,
                           "wrap={polygons={{200 770 210 770 205 772}}}"));
    End();
    for (const Word &w : Words(path))
    {
        double top = 842 - w.y0, bottom = 842 - w.y1;
        EXPECT_FALSE(w.x1 > 200 && w.x0 < 210 && top > 770 && bottom < 772) << w.text;
    }
}

// Beside a wrap shape a word that fits a line of the box moves there whole, whatever the
// alignment: a strip too narrow for it stays empty, and a justified line that cannot spread
// its spaces ends before the word instead of splitting it. A word no line holds still splits.
TEST_F(FitTest, WrapStripsKeepWordsWhole)
{
    const std::string text = "Every client of the library sets its options once and gets what "
                             "it asked for on each page of the document.";
    struct Row
    {
        const char *what, *align, *wrap;
    } rows[] = {
        {"a strip of 35 points, justified", "justify", "{85 650 249.9 790}"},
        {"a strip of 35 points, left", "left", "{85 650 249.9 790}"},
        {"strips of 35 and 10 points, justified", "justify", "{85 650 240 790}"},
        {"strips of 35 and 10 points, left", "left", "{85 650 240 790}"},
    };
    // "of" and "the" occur twice, so a multiset is needed: a plain set would hide a word that was
    // lost once or printed twice. It also makes the comparison independent of the reading order.
    std::multiset<std::string> source;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        source.insert(w);
    // The box runs from 50 to 250, and the wrap shapes leave 35 points on the left and either 0.1
    // or 10 on the right. Below 650 the lines have the full width again, so every word finds a
    // place. All rows write the same file, which works because each is read before the next Begin.
    for (const Row &r : rows)
    {
        Begin();
        int tf = Create(text, std::string("alignment=") + r.align, 10);
        EXPECT_EQ("_stop", Fit(tf, 50, 500, 250, 800, std::string("wrap={boxes={") + r.wrap + "}}"))
            << r.what;
        End();
        // every word whole (the reader takes a strip's words in its own order)
        std::multiset<std::string> got;
        for (const Word &w : Words(path))
        {
            EXPECT_TRUE(source.count(w.text)) << r.what << ": '" << w.text << "'";
            got.insert(w.text);
        }
        EXPECT_EQ(source, got) << r.what;
    }
    // a word wider than the box is split all the same
    Begin();
    // The box is 100 wide and the word at size 10 is longer than that, so no line can hold it
    // whole. The hyphen found in the output shows that it was split.
    int tf = Create("Donaudampfschifffahrtsgesellschaft", "alignment=justify", 10);
    EXPECT_EQ("_stop", Fit(tf, 50, 500, 150, 800, "wrap={boxes={{85 650 149.9 790}}}"));
    End();
    EXPECT_NE(std::string::npos, Layout(path).find("-")) << Layout(path);
}

TEST_F(FitTest, WrapShapesWarnWhenFixedLeadingIsTurnedOff)
{
    Begin();
    struct Row
    {
        const char *what, *text, *createopts, *wrap;
        bool warned;
    } rows[] = {
        {"off at creation, with shapes", "one two three", "fixedleading=false",
         "wrap={boxes={{150 700 200 720}}}", true},
        {"off in an inline list, with shapes", "one <fixedleading=false>two three", "",
         "wrap={boxes={{150 700 200 720}}}", true},
        {"off, without shapes", "one two three", "fixedleading=false", "", false},
        {"not given, with shapes", "one two three", "", "wrap={boxes={{150 700 200 720}}}",
         false},
        {"on, with shapes", "one two three", "fixedleading=true",
         "wrap={boxes={{150 700 200 720}}}", false},
    };
    int n = 0;
    for (const Row &r : rows)
    {
        std::string log = Path("fixedleading-" + std::to_string(++n) + ".log");
        // A log left from an earlier run could contain the warning searched for below, so the file
        // is removed before logging to it starts.
        remove(log.c_str());
        int tf = Create(r.text, r.createopts);
        // Logging is switched on after Create and off right after the fit. The file then holds
        // what the fit reported, and the row that turns the option off at creation shows that the
        // warning comes from the fit.
        PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
        EXPECT_EQ("_stop", Fit(tf, 100, 500, 400, 800, r.wrap)) << r.what;
        PDF_set_option(p, "logging={disable}");
        std::string warnings = vtest::ReadFile(log);
        EXPECT_EQ(r.warned, warnings.find("2281") != std::string::npos) << r.what << "\n"
                                                                           << warnings;
        EXPECT_EQ(r.warned, warnings.find("Option 'fixedleading' will be forced to true if "
                                          "wrap shapes are present") != std::string::npos)
            << r.what;
    }
    End();
}

// ---- show_boxed's box mode ------------------------------------------------------------------

TEST_F(FitTest, ShowBoxedReturnsWhatDidNotFit)
{
    // Two words of three letters take 43.4 points at size 12 and three take 66.7, so a width of 60
    // gives two words a line. A height of 30 gives two lines, so four words are placed and the
    // return value is the length of the rest.
    Begin();
    PDF_setfont(p, helv, 12);
    // two lines of 12 fit into 30: "eee fff" (7 characters) is left
    EXPECT_EQ(7, PDF_show_boxed(p, "aaa bbb ccc ddd eee fff", 100, 700, 60, 30, "left", ""));
    EXPECT_EQ(0, PDF_show_boxed(p, "aaa bbb ccc ddd", 300, 700, 60, 30, "fulljustify", ""));
    EXPECT_EQ(7, PDF_show_boxed(p, "aaa bbb ccc ddd eee fff", 100, 500, 60, 30, "left",
                                "blind"));
    EXPECT_EQ(0, PDF_show_boxed(p, "a b", 400, 600, 100, 30, "right", ""));
    // the page's text state keeps its own word spacing and font
    EXPECT_EQ(0, PDF_get_value(p, "wordspacing", 0));
    End();
    std::vector<Word> w = Words(path);
    // Four words from the first call, four from the justified one and two from "a b". The blind
    // call returns 7 like the first, but adds nothing to the page.
    ASSERT_EQ(4u + 4u + 2u, w.size());
    EXPECT_NEAR(100, w[0].x0, 0.05);
    // The first baseline is 12 below the top of the box, at 718. pdftotext's lower edge lies at
    // the descender, so 2.484 is added to get back to the baseline.
    EXPECT_NEAR(700 + 30 - 12, 842 - w[0].y1 + 207 * 0.012, 0.05); // first baseline
    // fulljustify stretches the last line too: both lines of the box at 300 end at 360
    int ends = 0;
    for (const Word &x : w)
    {
        // Selects the words of the box at 300 and counts those that end at its right edge, 360.
        // One for each line means that the last line was stretched as well.
        if (x.x0 > 299 && x.x0 < 370 && fabs(x.x1 - 360) < 0.05)
            ++ends;
        if (x.text == "b")
        {
            EXPECT_NEAR(500, x.x1, 0.05);
        }
    }
    EXPECT_EQ(2, ends);
}

// ---- variables -------------------------------------------------------------------------

TEST_F(FitTest, VariablesAreSubstituted)
{
    Begin();
    // The length 0 here means that the text ends at its zero byte, for the name as well as for the
    // value.
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "who", 0, "World", 0, ""));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "big", 0, "LOUD", 0,
                                           "textflow={fontsize=20}"));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "u8", 0, "caf\xC3\xA9", 0, "textformat=utf8"));
    struct Row
    {
        const char *what;
        const char *text;
        const char *opts;
        const char *layout;
    } rows[] = {
        {"defined variable", "Hello $(who)!", "substitute textformat=utf8", "Hello World!"},
        {"undefined name dropped", "a$(nosuch)b", "substitute textformat=utf8", "ab"},
        {"doubled dollar kept", "a $$(who) b", "substitute textformat=utf8", "a $$(who) b"},
        {"empty and unclosed references kept", "a $() b $(who", "substitute textformat=utf8",
         "a $() b $(who"},
        {"without substitute the text stays", "$(who)", "", "$(who)"},
        {"UTF-8 text", "x $(u8) y", "substitute textformat=utf8", "x caf\xC3\xA9 y"},
        {"variable with options", "say $(big) now", "substitute textformat=utf8", "say LOUD now"},
    };
    double y = 800;
    // Every row gets its own strip of 30 points, 40 apart, so the rows appear on the page in table
    // order. The search further down relies on that order.
    for (const Row &r : rows)
    {
        int tf = Create(r.text, r.opts);
        EXPECT_EQ("_stop", Fit(tf, 50, y - 30, 550, y)) << r.what;
        y -= 40;
    }
    // an added text takes plain variables
    int add = Create("first ", "substitute textformat=utf8");
    // The added text brings its own option list, and substitute must be named again in it. Its
    // result is checked after the loop by the search for "first World again".
    ASSERT_GE(PDF_add_textflow(p, add, "$(who) again", 0, (Font() + "substitute").c_str()), 0)
        << PDF_get_errmsg(p);
    EXPECT_EQ("_stop", Fit(add, 50, y - 30, 550, y));
    End();
    std::string text = Squeeze(Layout(path));
    size_t at = 0;
    for (const Row &r : rows)
    {
        // Each search starts behind the last match. Short results such as "ab" are thus looked for
        // after the rows before them and cannot match an earlier line.
        size_t pos = text.find(r.layout, at);
        EXPECT_NE(std::string::npos, pos) << r.what << "\n" << text;
        if (pos != std::string::npos)
            at = pos + strlen(r.layout);
    }
    EXPECT_NE(std::string::npos, text.find("first World again"));
    // the variable's options apply to its text only
    std::string qdf = Content();
    // The size 20 was given in the options of one variable and nowhere else in this test, so
    // finding it in the page content shows that those options reached the text.
    EXPECT_NE(std::string::npos, qdf.find("/F0 20 Tf")) << qdf;
}

TEST_F(FitTest, VariableLifetimeAndErrors)
{
    Begin();
    // Three lifetimes are set side by side: to the end of the page, to the end of the document,
    // and by default as long as the PDF object p. The two pages and the second document below each
    // take away one of them.
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "pg", 0, "PAGE", 0, "deletepolicy=endpage"));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "doc", 0, "DOC", 0, "deletepolicy=enddoc"));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "obj", 0, "OBJ", 0, ""));
    // redefinition replaces the text
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "obj", 0, "OBJECT", 0, ""));
    int a = Create("$(pg) $(doc) $(obj)", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(a, 50, 700, 550, 800));
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 595, 842, "");
    // An undefined variable leaves no text, so the brackets around it make its absence visible:
    // "[]" shows that the reference was dropped and the text around it kept.
    int b = Create("[$(pg)] $(doc) $(obj)", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(b, 50, 700, 550, 800));
    End();
    EXPECT_EQ("PAGE DOC OBJECT", Squeeze(Layout(path, 1)));
    EXPECT_EQ("[] DOC OBJECT", Squeeze(Layout(path, 2)));
    // the next document keeps only the object's variables
    Begin("2");
    // Begin changed path, so this reads the second file. Neither the page variable nor the
    // document variable exists now, and of the three references one gives text.
    int c = Create("$(pg)$(doc)$(obj)", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(c, 50, 700, 550, 800));
    End();
    EXPECT_EQ("OBJECT", Squeeze(Layout(path)));

    Begin("3");
    std::string msg;
    // a bad textflow list fails the call; errorpolicy=return gives -1 and keeps the message
    EXPECT_EQ(-1, PDF_set_textflow_variable(p, "x", 0, "y", 0,
                                            "errorpolicy=return textflow={fontsize=x}"));
    EXPECT_EQ(1412, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_EQ(1100, Errnum([&] { PDF_set_textflow_variable(p, "", 0, "y", 0, ""); }, &msg));
    EXPECT_EQ("Parameter 'varname' is empty", msg);
    // bad Block page, image and page handles and a text line without a font fail; a name
    // with braces could not stand in the reserved box's options
    struct Row
    {
        const char *name, *opts;
        int errnum;
    } rows[] = {
        {"x", "blockpage=1", 1434},
        {"x", "wexpage=1", 1434},
        {"x", "image=77", 1434},
        {"x", "fittextline={fontsize=8}", 2238},
        {"a}b", "fittextline={font=0 fontsize=8}", 1110},
    };
    for (const Row &r : rows)
    {
        // The suffixes "2" and "3" are taken above, so the rows count from 4. Every row begins a
        // document of its own and does not call End, since the raised error cuts its work short.
        Begin(std::to_string(4 + (&r - rows)));
        if (r.errnum == 1110)
            PDF_load_font(p, "Helvetica", 0, "winansi", "");
        EXPECT_EQ(r.errnum,
                  Errnum([&] { PDF_set_textflow_variable(p, r.name, 0, "y", 0, r.opts); }))
            << r.opts;
    }
}

// ---- rich text ---------------------------------------------------------------------------

std::string Utf8Of(const pdf_tf_richchunk &c)
{
    // textlen counts bytes, so half of it is the number of UTF-16 units. Characters outside ASCII
    // become "?", one for each unit, so the test strings compared with this result stay in ASCII.
    std::string s;
    for (int i = 0; i < c.textlen / 2; ++i)
        s += c.text[i] < 0x80 ? (char)c.text[i] : '?';
    return s;
}

// "P" paragraph, "N" newline, "T" tab, then the level and the text of every chunk.
std::string Chunks(PDF *p, int tf, double first = 0, double last = 0)
{
    int n = 0;
    // The array belongs to the caller and must be released with pdf_free_textflow_richtext and the
    // same count. The text is copied into s before that, so nothing points into the freed chunks.
    pdf_tf_richchunk *c = pdf_textflow_richtext(p, tf, first, last, &n);
    std::string s;
    // For "a\tb" this gives "P2[a] T0[b]": flags first, then the level, then the text in brackets.
    // Chunks are separated by one space, and the brackets keep spaces inside a chunk visible.
    for (int i = 0; i < n; ++i)
        s += std::string(i ? " " : "") + (c[i].nextparagraph ? "P" : "") +
             (c[i].newline ? "N" : "") + (c[i].tab ? "T" : "") +
             std::to_string(c[i].changelevel) + "[" + Utf8Of(c[i]) + "]";
    pdf_free_textflow_richtext(p, c, n);
    return s;
}

TEST_F(FitTest, RichTextChunks)
{
    Begin();
    struct Row
    {
        const char *what;
        const char *text;
        const char *opts;
        const char *chunks;
    } rows[] = {
        {"empty text", "", "", ""},
        {"colour change in a paragraph", "Hello <fillcolor=red>red\nNew para", "",
         "P2[Hello ] 2[red] P2[New para]"},
        {"text after a line break", "<nextline>abc", "", "P2[] N0[abc]"},
        {"tab", "a\tb", "", "P2[a] T0[b]"},
        {"empty paragraphs widen the space before", "\n\n\nb", "", "P2[b]"},
    };
    for (const Row &r : rows)
    {
        int tf = Create(r.text, r.opts);
        EXPECT_EQ(r.chunks, Chunks(p, tf)) << r.what;
    }
    // attributes of the chunks
    int tf = Create("x <fontsize=20 underline>big\ny", "alignment=center leading=150% "
                                                      "leftindent=10");
    // The two numbers passed are the space before the first chunk and after the last. The leading
    // is 150% of 12, so the first chunk reports 30 - 18 = 12 as its space before, and the 5
    // appears in the third chunk.
    int n = 0;
    pdf_tf_richchunk *c = pdf_textflow_richtext(p, tf, 30, 5, &n);
    ASSERT_EQ(3, n);
    EXPECT_EQ(helv, c[0].font);
    EXPECT_EQ(12, c[0].fontsize);
    EXPECT_EQ(18, c[0].leading);
    EXPECT_EQ(2, c[0].alignment);
    EXPECT_EQ(10, c[0].leftindent);
    EXPECT_EQ(30 - 18, c[0].spacebefore);
    EXPECT_EQ(20, c[1].fontsize);
    EXPECT_EQ(1, c[1].underline);
    EXPECT_EQ(5, c[2].spaceafter);
    pdf_free_textflow_richtext(p, c, n);
    // two paragraph breaks in a row: one leading more before the empty paragraph's text
    int e = Create("a\n\nb");
    // The variable is used again, so the earlier array had to be freed first. The second line
    // break in a row adds one leading of 12 before "b" and makes no chunk of its own.
    c = pdf_textflow_richtext(p, e, 0, 0, &n);
    ASSERT_EQ(2, n);
    EXPECT_EQ(12, c[1].spacebefore);
    pdf_free_textflow_richtext(p, c, n);
    // after a fit only the text not placed
    int f = Create("one two three four");
    // "one two" needs about 42 points and the box is 40 wide, and 20 points of height hold a
    // single line. One word is placed, and the chunks below begin with the second.
    EXPECT_EQ("_boxfull", Fit(f, 100, 780, 140, 800));
    EXPECT_EQ("P2[two three four]", Chunks(p, f));
    End();
}

// ---- information -------------------------------------------------------------------------

TEST_F(FitTest, InfoKeys)
{
    Begin();
    int tf = Create("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    // Before the first fit both keys answer 0 and raise no error, so a caller may ask at any time.
    EXPECT_EQ(0, Info(tf, "boxlinecount"));
    EXPECT_EQ(0, Info(tf, "used"));
    EXPECT_EQ("_boxfull", Fit(tf, 100, 760, 200, 800));
    const char *keys[] = {"textendx",   "textendy",      "minlinelength",      "minliney",
                          "maxlinelength", "maxliney",   "leftlinex",          "leftliney",
                          "rightlinex", "rightliney",    "lastmark",           "leading",
                          "remainchars", "used",         "firstparalinecount", "lastparalinecount",
                          "boxlinecount", "returnreason", "firstlinedist",     "lastlinedist",
                          "split",      "lastfont",      "lastfontsize",       "fittext",
                          "unmappedchars", "replacedchars", "unknownchars",    "fontscale",
                          "textwidth",  "textheight",    "x1",                 "y1",
                          "x2",         "y2",            "x3",                 "y3",
                          "x4",         "y4",            "boundingbox"};
    // Ties the list to the number of keys, so a key removed by mistake is noticed even though the
    // loop below would still pass.
    EXPECT_EQ(39u, sizeof keys / sizeof keys[0]);
    for (const char *k : keys)
    {
        std::string upper = k;
        for (char &ch : upper)
            ch = (char)toupper((unsigned char)ch);
        // Keys are accepted in upper case as well. These three are left out because they return a
        // handle or a string slot, and two calls need not give the same number.
        if (strcmp(k, "boundingbox") != 0 && strcmp(k, "returnreason") != 0 &&
            strcmp(k, "fittext") != 0)
        {
            EXPECT_EQ(Info(tf, k), Info(tf, upper.c_str())) << k;
        }
    }
    EXPECT_EQ(3, Info(tf, "boxlinecount"));
    EXPECT_EQ(12, Info(tf, "leading"));
    EXPECT_EQ(100, Info(tf, "x1"));
    EXPECT_EQ(800, Info(tf, "y3"));
    // Three lines of 12 reach from 800 down to 764. x1, y1 is the lower left corner of the text
    // and x3, y3 the upper right one, an order that the matchbox queries share.
    EXPECT_NEAR(800 - 36, Info(tf, "y1"), 1e-9);
    EXPECT_EQ(1, Info(tf, "fontscale"));
    EXPECT_EQ(12, Info(tf, "lastfontsize"));
    EXPECT_EQ(helv, Info(tf, "lastfont"));
    int slot = (int)Info(tf, "returnreason");
    EXPECT_STREQ("_boxfull", PDF_get_string(p, slot, ""));
    slot = (int)Info(tf, "fittext");
    EXPECT_STREQ("alpha beta gamma\ndelta epsilon zeta\neta theta iota",
                 PDF_get_string(p, slot, ""));
    // remainchars counts what is left, spaces included; used the share of the characters
    // placed, spaces not counted
    EXPECT_EQ((double)strlen("kappa lambda"), Info(tf, "remainchars"));
    // Without spaces the three lines have 14, 16 and 12 letters, 42 in all, and the 11 of "kappa
    // lambda" make 53. The share is therefore about 79.2 per cent.
    EXPECT_NEAR(42 * 100.0 / 53, Info(tf, "used"), 1e-9);
    int path_handle = (int)Info(tf, "boundingbox");
    EXPECT_NEAR(Info(tf, "textwidth"), PDF_info_path(p, path_handle, "width", ""), 1e-9);
    std::string msg;
    EXPECT_EQ(1110, Errnum([&] { Info(tf, "nosuchkey"); }, &msg));
    EXPECT_EQ("String parameter 'keyword' has bad value 'nosuchkey'", msg);
}

TEST_F(FitTest, InfoOfEmptyAndRemainingText)
{
    Begin();
    int empty = Create("");
    EXPECT_EQ(100, Info(empty, "used"));
    EXPECT_EQ(0, Info(empty, "remainchars"));
    // three spaces and a paragraph break stand for four characters
    int tf = Create("ab   \ncd");
    // The first line takes "ab" and also uses up the spaces and the break behind it, so 2
    // characters remain. In the next fit a height of 5 is too low for any line, and all 2 + 4 + 2
    // stay.
    EXPECT_EQ("_boxfull", Fit(tf, 100, 785, 200, 800, "maxlines=1"));
    EXPECT_EQ(2, Info(tf, "remainchars"));
    int tf2 = Create("ab   \ncd");
    EXPECT_EQ("_boxempty", Fit(tf2, 100, 795, 200, 800));
    EXPECT_EQ(2 + 4 + 2, Info(tf2, "remainchars"));
    End();
}

// ---- errors --------------------------------------------------------------------------------

TEST_F(FitTest, Errors)
{
    struct Row
    {
        const char *what;
        const char *text;
        const char *fitopts;
        // Added to the valid handle: an offset of 7 gives a number no flow was created for. All
        // other rows use 0, so their error must come from the fit options.
        int handle_offset;
        int errnum;
        const char *msg;
    } rows[] = {
        {"bad handle", "x", "", 7, 1118, nullptr},
        {"unknown fit option", "x", "nosuchoption=1", 0, 1400, nullptr},
        {"rewind out of range", "x", "rewind=2", 0, 1418, nullptr},
        {"a wildcard as the new colour", "x", "exchangefillcolors={red *}", 0, 2307, nullptr},
        {"an exchange colour that is none", "x", "exchangestrokecolors={red {rgb 1}}", 0, 1402,
         nullptr},
        {"a wrap path that is no path", "x", "wrap={paths={{path=0}}}", 0, 1434, nullptr},
        {"a wrap path list without path", "x", "wrap={paths={{refsize=1}}}", 0, 1428,
         "Required option 'path' is missing"},
        {"a Bezier outline of four points", "x", "wrap={beziers={{1 1 2 2 3 3 4 4}}}", 0, 1462,
         nullptr},
        {"createlastindent with a bad matchbox", "x",
         "createlastindent={rightindent=10 matchbox={nosuchoption=1}}", 0, 1400, nullptr},
        {"a polygon of two points", "x", "wrap={polygons={{1 1 2 2}}}", 0, 1458, nullptr},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        int tf = Create(r.text);
        std::string msg;
        // plain C texts only: the raise unwinds the lambda's frame
        EXPECT_EQ(r.errnum, Errnum([&] {
                      PDF_fit_textflow(p, tf + r.handle_offset, 0, 0, 100, 100, r.fitopts);
                  },
                                   &msg));
        // A row without a message checks the error number alone.
        if (r.msg != nullptr)
        {
            EXPECT_EQ(r.msg, msg);
        }
    }
}

// A page of 200 x 100 for import: its left half blue, "IMPORTED" on the right.
std::string ImportSource()
{
    // Works with a PDF object of its own, so it can be called before or between the documents of a
    // test. Each call writes the same file again.
    std::string path = vtest::TempPath("tfvar-import-source.pdf");
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, path.c_str(), 0, "");
        PDF_begin_page_ext(p, 200, 100, "");
        PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
        PDF_rect(p, 0, 0, 100, 100);
        PDF_fill(p);
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 16);
        // At size 16 the word is about 84 points wide, so it ends near 189 and stays inside the
        // white half. The blue half remains free of text for the pixel checks.
        PDF_show_xy(p, "IMPORTED", 105, 40);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        // The function returns a string, and the ASSERT macros work only in void functions.
        // ADD_FAILURE records the error and still lets the object be deleted.
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(path);
    return path;
}

struct Box
{
    double x0, y0, x1, y1; // PDF coordinates
};

Box MatchBox(PDF *p, const char *name, int n = 1)
{
    // The parts of a matchbox are numbered from 1. The corners must be asked for while the
    // document is open, so callers do this before End.
    return {PDF_info_matchbox(p, name, 0, n, "x1"), PDF_info_matchbox(p, name, 0, n, "y1"),
            PDF_info_matchbox(p, name, 0, n, "x3"), PDF_info_matchbox(p, name, 0, n, "y3")};
}

// The word lies inside the box (pdftotext measures from the top of a 842 high page).
bool Inside(const Word &w, const Box &b)
{
    // 842 - y1 is the lower edge of the word and 842 - y0 its upper edge. Half a point is allowed
    // on each side for rounding and for glyph boxes that are slightly larger than the ink.
    return w.x0 >= b.x0 - 0.5 && w.x1 <= b.x1 + 0.5 && 842 - w.y1 >= b.y0 - 0.5 &&
           842 - w.y0 <= b.y1 + 0.5;
}


TEST(FitSweep, FitWrapInfoVariablesRichTextAndShowBoxed)
{
    // The file to import is made once, outside the callback, so making it is not part of what the
    // sweep runs.
    std::string src = ImportSource();
    std::string path = vtest::TempPath("fit-sweep.pdf");
    vtest::AllocationSweep(
        path, 20000,
        [&](PDF *p)
        {
            return VTEST_PDF_ERRNUM(
                p,
                [&]
                {
                    // If no document was opened there is nothing to draw into, so the run ends
                    // here and returns its error number to the sweep.
                    if (PDF_begin_document(p, path.c_str(), 0, "removefragments") != 1)
                        return;
                    PDF_begin_page_ext(p, 595, 842, "");
                    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
                    PDF_set_textflow_variable(p, "v", 0, "value", 0, "textflow={fontsize=14}");
                    // The option lists are built in plain arrays and not in std::string objects. A
                    // raised error can leave this function in the middle, and an array needs no
                    // destructor to run.
                    char o[128];
                    snprintf(o, sizeof o, "fittextline={font=%d fontsize=8} matchbox={}", f);
                    PDF_set_textflow_variable(p, "lab", 0, "label", 0, o);
                    snprintf(o, sizeof o, "font=%d fontsize=10 alignment=justify substitute textformat=utf8", f);
                    int h = PDF_create_textflow(
                        p, "One $(v) two\tthree four $(lab) five six seven eight nine ten eleven", 0,
                        o);
                    PDF_fit_textflow(p, h, 50, 700, 120, 760,
                                     "wrap={boxes={{60 720 80 740}} polygons={{90 700 110 700 "
                                     "100 720}}} showborder");
                    PDF_get_string(p, (int)PDF_info_textflow(p, h, "fittext"), "");
                    PDF_info_textflow(p, h, "boundingbox");
                    int n = 0;
                    pdf_tf_richchunk *rt = pdf_textflow_richtext(p, h, 0, 0, &n);
                    pdf_free_textflow_richtext(p, rt, n);
                    PDF_fit_textflow(p, h, 50, 500, 300, 600, "fitmethod=auto rotate=10");
                    int d = PDF_create_textflow(
                        p,
                        "a <matchbox={name=m fillcolor=red createwrapbox}>b c d e<matchbox=end> "
                        "<shadow={fillcolor=blue}>f<leader={text=.}>\tg",
                        0, o);
                    PDF_fit_textflow(p, d, 50, 300, 90, 400,
                                     "exchangefillcolors={* green} wrap={boxes={{0% 0% 10% 10%}} "
                                     "creatematchboxes={{name=c fillcolor=red}}}");
                    PDF_fit_textflow(p, d, 50, 200, 200, 280,
                                     "showtabs=validarea createlastindent={rightindent=10 "
                                     "matchbox={fillcolor=red}}");
                    PDF_fit_textflow(p, d, 50, 100, 200, 180, "rewind=1 stamp=ul2lr");
                    // From here on path is the handle of a path object and hides the file name of
                    // the same name. The first call passes -1 to start a new path, and later calls
                    // pass the handle.
                    int path = PDF_add_path_point(p, -1, 0, 0, "move", "");
                    PDF_add_path_point(p, path, 20, 20, "line", "");
                    PDF_add_path_point(p, path, 0, 20, "line", "");
                    char w[160];
                    snprintf(w, sizeof w,
                             "rewind=1 wrap={inversefill fillrule=winding lineheight={5 5} "
                             "beziers={{10 10 20 20 30 30 40 10 30 0 20 0}} paths={{path=%d}}}",
                             path);
                    PDF_fit_textflow(p, d, 50, 10, 200, 90, w);
                    PDF_setfont(p, f, 10);
                    PDF_show_boxed(p, "boxed text in two lines", 300, 300, 60, 30, "justify", "");
                    // The imported page stays open until the fit that places it is done. A page
                    // closed before its fit raises the handle error, as a test further down
                    // checks.
                    int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
                    int pg = PDF_open_wex_page(p, doc, 1, "");
                    snprintf(o, sizeof o,
                             "wexpage=%d fitwexpage={showborder} fittextline={font=%d fontsize=8} "
                             "matchbox={boxheight={20 0}}",
                             pg, f);
                    PDF_set_textflow_variable(p, "pg", 0, "label", 0, o);
                    // Two steps meet in this value: the byte 0x80 goes through the encoding, and
                    // the C++ literal "\\101" is the escape sequence for "A". The next call stores
                    // other contents under the same name.
                    PDF_set_textflow_variable(p, "enc", 0, "\x80\\101", 0,
                                              "encoding=winansi escapesequence");
                    // redefined: the old contents go
                    PDF_set_textflow_variable(p, "enc", 0, "\x8E", 0, "encoding=macroman");
                    snprintf(o, sizeof o, "font=%d fontsize=10 substitute textformat=utf8", f);
                    int e = PDF_create_textflow(p, "One $(pg) two $(enc) three", 0, o);
                    PDF_fit_textflow(p, e, 300, 600, 550, 760, "");
                    PDF_close_wex_page(p, pg);
                    PDF_close_wex_document(p, doc);
                    PDF_end_page_ext(p, "");
                    PDF_end_document(p, "");
                }());
        });
}

} // namespace

// ---- decorations of the text ------------------------------------------------------------

namespace
{

// The word of pdftotext -bbox with this text, or a word at x -1.
Word FindWord(const std::vector<Word> &words, const std::string &text, int nth = 0)
{
    // The counter goes down only on words whose text matches, since && stops before it otherwise.
    // nth = 1 therefore gives the second occurrence.
    for (const Word &w : words)
        if (w.text == text && nth-- == 0)
            return w;
    // A missing word is not reported here. Its x0 of -1 lies outside the page, and callers that
    // depend on the word check for x0 >= 0.
    return {-1, -1, -1, -1, text};
}

bool IsColor(const unsigned char *px, int r, int g, int b)
{
    // Each channel may differ by up to 39, so slightly blended pixels still match while pure
    // colours stay apart.
    return abs(px[0] - r) < 40 && abs(px[1] - g) < 40 && abs(px[2] - b) < 40;
}

} // namespace

TEST_F(FitTest, InlineMatchboxesFollowTheirText)
{
    Begin();
    int tf = Create("Plain words <matchbox={name=hl fillcolor={rgb 1 1 0} strokecolor={rgb 0 0 1} "
                    "borderwidth=2 openrect boxheight={ascender descender}}>marked words that run on "
                    "over the end of the line<matchbox=end> and "
                    "<matchbox={name=two fillcolor={rgb 0 1 0}}>more<matchbox=end> plain.");
    EXPECT_EQ("_stop", Fit(tf, 100, 600, 300, 800));
    // Part number 0 with the key "count" asks how many parts there are. All of this is read before
    // End, because the matchboxes belong to the open document.
    int pieces = (int)PDF_info_matchbox(p, "hl", 0, 0, "count");
    double hl[4][4], two[4] = {};
    // At most four parts are stored, whatever the count. The assertion of exactly two parts after
    // End guards the later use of hl[0] and hl[1]. The columns are left, bottom, right and top.
    for (int i = 0; i < pieces && i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const char *key[] = {"x1", "y1", "x3", "y3"};
            hl[i][j] = PDF_info_matchbox(p, "hl", 0, i + 1, key[j]);
        }
    EXPECT_EQ(1, PDF_info_matchbox(p, "two", 0, 0, "count"));
    for (int j = 0; j < 4; ++j)
    {
        const char *key[] = {"x1", "y1", "x3", "y3"};
        two[j] = PDF_info_matchbox(p, "two", 0, 1, key[j]);
    }
    End();
    // the marked text runs over two lines: one piece each
    ASSERT_EQ(2, pieces);
    std::vector<Word> words = Words(path);
    Word marked = FindWord(words, "marked"), line = FindWord(words, "line"),
         more = FindWord(words, "more");
    ASSERT_GE(marked.x0, 0);
    ASSERT_GE(more.x0, 0);
    EXPECT_NEAR(marked.x0, hl[0][0], 0.5);
    // The second part starts with its line, so its left side is the left edge of the box. It ends
    // with "line", the last word before the matchbox is closed.
    EXPECT_NEAR(100, hl[1][0], 0.01);
    EXPECT_NEAR(line.x1, hl[1][2], 0.5);
    // ascender to descender of Helvetica 12 around the baselines of the lines
    EXPECT_NEAR(842 - marked.y1, hl[0][1], 1.5);
    // Ascender and descender add up to 0.925 of the size, 11.1 points. That is less than the
    // spacing of 12, so the parts of neighbouring lines do not overlap, which the next check
    // relies on.
    EXPECT_NEAR(12 * (0.718 + 0.207), hl[0][3] - hl[0][1], 0.3);
    EXPECT_LT(hl[1][3], hl[0][1] + 0.01);
    // several boxes in one line: the second box lies on the line the first one ends in
    EXPECT_NEAR(more.x0, two[0], 0.5);
    EXPECT_NEAR(more.x1, two[2], 0.5);
    EXPECT_NEAR(hl[1][1], two[1], 3);
    Ppm imgs[2];
    RenderBoth(path, imgs);
    for (const Ppm &img : imgs)
    {
        // fill under the text of each piece, nothing under the plain words
        auto count = [&](double x0, double y0, double x1, double y1, int r, int g, int b) {
            int n = 0;
            for (int y = (int)(842 - y1) + 1; y < (int)(842 - y0); ++y)
                for (int x = (int)x0 + 1; x < (int)x1; ++x)
                    n += IsColor(img.At(x, y), r, g, b);
            return n;
        };
        EXPECT_GT(count(hl[0][0], hl[0][1], hl[0][2], hl[0][3], 255, 255, 0), 300);
        // The area left of the first part must show no yellow. It ends 2 points early because the
        // border, 2 wide, reaches one point beyond the box.
        EXPECT_EQ(0, count(100, hl[0][1], hl[0][0] - 2, hl[0][3], 255, 255, 0));
        int y1 = (int)(842 - (hl[1][1] + hl[1][3]) / 2);
        int yellow = 0, green = 0, blue = 0, openblue = 0;
        for (int x = 101; x < (int)hl[1][2]; ++x)
            yellow += IsColor(img.At(x, y1), 255, 255, 0);
        for (int x = (int)two[0] + 1; x < (int)two[2]; ++x)
            green += IsColor(img.At(x, y1), 0, 255, 0);
        // the border: closed at the left of the first piece, open at its right
        for (int y = (int)(842 - hl[0][3]) + 2; y < (int)(842 - hl[0][1]) - 1; ++y)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const unsigned char *l = img.At((int)hl[0][0] + dx, y);
                const unsigned char *r = img.At((int)hl[0][2] + 1 + dx, y);
                // Blue clearly above red can only be the border here: the yellow fill has no blue
                // and white has both alike. Three neighbouring columns are looked at, since the
                // line may fall between pixels.
                blue += l[2] > l[0] + 80;
                openblue += r[2] > r[0] + 80;
            }
        EXPECT_GT(yellow, 10);
        EXPECT_GT(green, 3);
        EXPECT_GT(blue, 5);
        EXPECT_EQ(0, openblue);
    }
}

TEST_F(FitTest, LeadersAndShadowsInTheText)
{
    Begin();
    // leaders to a right-aligned and to a left-aligned tab stop (in a colour of its own),
    // and one to the end of the line
    int tf = Create("Intro<leader={text=.}>\t7\nChapter\tleft<leader={text=- fillcolor={rgb 1 0 0}}>\tx\n"
                    "End<leader={text=*}>\n"
                    "<shadow={offset={2 -2} fillcolor={rgb 0 0 1}}>Shadowed<shadow={disable}> plain",
                    "hortabmethod=ruler ruler={200 230} tabalignment={right left}");
    EXPECT_EQ("_stop", Fit(tf, 50, 600, 300, 800));
    End();
    std::string content = Content();
    std::vector<Word> w = Words(path);
    Word seven = FindWord(w, "7"), intro = FindWord(w, "Intro"), x = FindWord(w, "x");
    // The box starts at 50, so the stops 200 and 230 lie at 250 and 280. The number ends at the
    // first and "x" starts at the second.
    EXPECT_NEAR(250, seven.x1, 0.05);
    EXPECT_NEAR(280, x.x0, 0.05);
    // the dots run from the text to the tab, on the grid of their own width
    std::smatch m;
    std::regex dots("\\(\\.+\\)");
    ASSERT_TRUE(std::regex_search(content, m, dots)) << content;
    // The match includes both parentheses, so two are taken off to get the number of dots. One dot
    // is 3.336 wide, and the count may differ by two because the dots sit on a grid and need not
    // touch the words.
    size_t ndots = m.str().size() - 2;
    double dotw = 0.278 * 12;
    EXPECT_NEAR((seven.x0 - intro.x1) / dotw, (double)ndots, 2.0);
    EXPECT_NE(std::string::npos, content.find("1 0 0 rg")) << content;
    // the leader of a line without a tab fills it to its end
    std::regex stars("\\(\\*+\\)");
    ASSERT_TRUE(std::regex_search(content, m, stars)) << content;
    // About 228 points are left behind the word in a box of 250, and a star advances 4.668, which
    // makes about 49 stars.
    EXPECT_NEAR((300 - 50 - 0.722 * 12 - 0.556 * 24) / (0.389 * 12), (double)m.str().size() - 2,
                2.0);
    // the shadow: the word twice, the copy in blue moved by (2, -2), the next word once
    EXPECT_NE(std::string::npos, content.find("0 0 1 rg")) << content;
    std::string text = vtest::PdfToText(path);
    // The shadow is real text, so the word is found twice, while "plain" after the disabled shadow
    // is found once.
    size_t first = text.find("Shadowed");
    ASSERT_NE(std::string::npos, first) << text;
    EXPECT_NE(std::string::npos, text.find("Shadowed", first + 1)) << text;
    size_t plain = text.find("plain");
    ASSERT_NE(std::string::npos, plain);
    EXPECT_EQ(std::string::npos, text.find("plain", plain + 1)) << text;
    Ppm imgs[2];
    RenderBoth(path, imgs);
    Word sh = FindWord(w, "Shadowed", 1);
    for (const Ppm &img : imgs)
    {
        int blue = 0, dashes = 0;
        // The shadow is moved 2 to the right and 2 down. The area is widened by 3 on these two
        // sides, so it contains the blue copy whichever of the two words FindWord returned.
        for (int y = (int)sh.y0; y < (int)sh.y1 + 3; ++y)
            for (int px = (int)sh.x0; px < (int)sh.x1 + 3; ++px)
                blue += IsColor(img.At(px, y), 0, 0, 255);
        Word left = FindWord(w, "left");
        for (int y = (int)left.y0; y < (int)left.y1; ++y)
            for (int px = (int)left.x1 + 1; px < 279; ++px)
                dashes += img.At(px, y)[0] > img.At(px, y)[1] + 60;
        EXPECT_GT(blue, 20);
        EXPECT_GT(dashes, 10);
    }
}

TEST_F(FitTest, ExchangedColours)
{
    Begin();
    // pairs are tried in order: red becomes green, every other fill colour blue
    int tf = Create("black <fillcolor={rgb 1 0 0}>red<fillcolor={rgb 0 0 0}> black "
                    "<strokecolor={rgb 1 0 0} textrendering=1>outline");
    EXPECT_EQ("_stop", Fit(tf, 50, 700, 500, 800,
                           "exchangefillcolors={{rgb 1 0 0} {rgb 0 1 0} * {rgb 0 0 1}} "
                           "exchangestrokecolors={{rgb 1 0 0} {rgb 1 0 1}}"));
    End();
    std::string content = Content();
    EXPECT_NE(std::string::npos, content.find("0 1 0 rg")) << content;
    EXPECT_NE(std::string::npos, content.find("0 0 1 rg")) << content;
    EXPECT_NE(std::string::npos, content.find("1 0 1 RG")) << content;
    // The original red must be gone from both operators, rg for filling and RG for stroking. This
    // shows that it was replaced and not painted over.
    EXPECT_EQ(std::string::npos, content.find("1 0 0 rg")) << content;
    EXPECT_EQ(std::string::npos, content.find("1 0 0 RG")) << content;
    Ppm imgs[2];
    RenderBoth(path, imgs);
    Word red = FindWord(Words(path), "red");
    for (const Ppm &img : imgs)
    {
        int green = 0;
        for (int y = (int)red.y0; y < (int)red.y1; ++y)
            for (int x = (int)red.x0; x < (int)red.x1; ++x)
                green += img.At(x, y)[1] > img.At(x, y)[0] + 80;
        EXPECT_GT(green, 5);
    }
}

TEST_F(FitTest, MatchboxesThatTheTextWrapsAround)
{
    Begin();
    // an inline matchbox that reserves room and becomes a wrap shape for the lines below it
    int tf = Create("<matchbox={name=drop createwrapbox boxwidth=60 boxheight={12 40} "
                    "fillcolor={rgb 0 0 1}}><matchbox=end>" +
                    std::string(kLorem));
    EXPECT_EQ("_stop", Fit(tf, 50, 500, 300, 800));
    // a box of the wrap option with its own matchbox; a blind fit records none
    int tw = Create(std::string(kLorem) + " " + kLorem, "", 10);
    EXPECT_EQ("_stop", Fit(tw, 320, 500, 560, 800,
                           "wrap={boxes={{400 650 480 720}} "
                           "creatematchboxes={{name=cut fillcolor={rgb 1 0 0}}}}"));
    int tb = Create("x");
    // The result of the blind fit does not matter here. The name is the same as in the fit before,
    // so the later count of 1 shows that the blind fit recorded no matchbox.
    Fit(tb, 320, 100, 560, 200, "blind wrap={boxes={{0% 0% 50% 50%}} creatematchboxes={{name=cut}}}");
    double drop[4], cut[4];
    const char *key[] = {"x1", "y1", "x3", "y3"};
    for (int j = 0; j < 4; ++j)
    {
        drop[j] = PDF_info_matchbox(p, "drop", 0, 1, key[j]);
        cut[j] = PDF_info_matchbox(p, "cut", 0, 1, key[j]);
    }
    EXPECT_EQ(1, PDF_info_matchbox(p, "cut", 0, 0, "count"));
    End();
    // The reserved box starts at the left edge of the flow, 50, and is 60 wide, so it ends at 110.
    // Its height is 12 + 40 = 52.
    EXPECT_NEAR(50, drop[0], 0.01);
    EXPECT_NEAR(110, drop[2], 0.01);
    EXPECT_NEAR(52, drop[3] - drop[1], 0.01);
    EXPECT_NEAR(400, cut[0], 0.01);
    EXPECT_NEAR(650, cut[1], 0.01);
    EXPECT_NEAR(480, cut[2], 0.01);
    EXPECT_NEAR(720, cut[3], 0.01);
    int beside = 0;
    for (const Word &w : Words(path))
    {
        double top = 842 - w.y0, bottom = 842 - w.y1;
        // Picks the words of the left flow that share some height with the reserved box. They must
        // start to the right of it, and the count makes sure that there are such words at all.
        if (w.x1 < 300 && top > drop[1] + 0.01 && bottom < drop[3] - 0.01)
        {
            EXPECT_GE(w.x0, drop[2] - 0.01) << w.text;
            ++beside;
        }
        EXPECT_FALSE(w.x1 > 400.01 && w.x0 < 479.99 && top > 650.01 && bottom < 719.99) << w.text;
    }
    EXPECT_GE(beside, 4);
    Ppm imgs[2];
    RenderBoth(path, imgs);
    for (const Ppm &img : imgs)
    {
        EXPECT_TRUE(IsColor(img.At(80, 842 - (int)(drop[1] + 5)), 0, 0, 255));
        // The wrap box goes from 400 to 480 and from 650 to 720, so this pixel is its centre. Text
        // kept out of it leaves the red fill untouched.
        EXPECT_TRUE(IsColor(img.At(440, 842 - 685), 255, 0, 0));
    }
}

TEST_F(FitTest, StampAlongTheDiagonal)
{
    struct Row
    {
        const char *what;
        const char *stamp;
        double w, h; // the box at (100, 300)
    } rows[] = {
        {"lower left to upper right", "ll2ur", 400, 100},
        {"upper left to lower right", "ul2lr", 400, 100},
        {"a text narrower than the box keeps the box", "ll2ur", 100, 400},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        // one line of ten glyphs of 0.667 em: a text box of 66.7 by 10
        int tf = Create("XXXXXXXXXX", "", 10);
        EXPECT_EQ("_stop", Fit(tf, 100, 300, 100 + r.w, 300 + r.h,
                               std::string("showborder stamp=") + r.stamp));
        // The corners are read before End because they belong to the open document. They are given
        // in page coordinates even though the text is turned.
        double x2 = Info(tf, "x2"), y2 = Info(tf, "y2"), x1 = Info(tf, "x1"), y1 = Info(tf, "y1");
        End();
        std::string content = Content();
        double ratio = 66.7 / 10, W = r.w, H = r.h;
        if (ratio <= W / H)
        {
            // no rotation: the text sits at the top left of the box itself
            EXPECT_EQ(std::string::npos, content.find(" cm")) << content;
            Word w = FindWord(Words(path), "XXXXXXXXXX");
            EXPECT_NEAR(100, w.x0, 0.05);
            continue;
        }
        // The largest rectangle with the text's proportions that fits turned into the box touches
        // the lower edge at c and the right edge at e. For 400 by 100 and a ratio of 6.67, c is
        // 6.14 and e is 59.05. Its long side is then (393.86, 40.95) and its short side (-6.14,
        // 59.05), and their lengths, 396 and 59.4, have that ratio.
        double c = (ratio * H - W) / (ratio * ratio - 1), e = (ratio * W - H) / (ratio * ratio - 1);
        double sign = r.stamp[0] == 'l' ? 1 : -1;
        // both renderers: the ink inside the box (the text and the border of the turned
        // rectangle) stands lower in the box's left half than in its right half for ll2ur,
        // higher for ul2lr
        Ppm imgs[2];
        RenderBoth(path, imgs);
        for (const Ppm &img : imgs)
        {
            double sum[2] = {0, 0};
            int n[2] = {0, 0};
            // Three points along the box's edge are left out. The mean row of the dark pixels in
            // each half then tells which way the text runs, without finding single letters.
            for (int y = 842 - 300 - (int)H + 3; y < 842 - 300 - 3; ++y)
                for (int x = 103; x < 100 + (int)W - 3; ++x)
                    if (img.At(x, y)[0] < 128)
                    {
                        int half = x < 100 + W / 2 ? 0 : 1;
                        sum[half] += y;
                        ++n[half];
                    }
            ASSERT_GT(n[0], 10);
            ASSERT_GT(n[1], 10);
            double left = sum[0] / n[0], right = sum[1] / n[1]; // image rows grow downwards
            if (sign > 0)
            {
                EXPECT_GT(left, right + 5);
            }
            else
            {
                EXPECT_LT(left + 5, right);
            }
        }
        // With the numbers above the angle is about 5.9 degrees. For the box of 100 by 400 the
        // roles of c and e change and it is about 84.1. Running down instead of up changes the
        // sign.
        double angle = atan2(sign * (H - e), W - c);
        std::smatch m;
        std::regex cm("([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) cm");
        ASSERT_TRUE(std::regex_search(content, m, cm)) << content;
        // The matrix starts with cosine and sine and ends with the shift, so groups 1, 2, 5 and 6
        // are compared. With ul2lr the shift is the point on the left edge, 300 + H - e, about 341
        // for the first box size.
        EXPECT_NEAR(cos(angle), atof(m[1].str().c_str()), 1e-3);
        EXPECT_NEAR(sin(angle), atof(m[2].str().c_str()), 1e-3);
        // rotated about the stamp rectangle's corner on the box's edge
        EXPECT_NEAR(sign > 0 ? 100 + c : 100, atof(m[5].str().c_str()), 0.01);
        EXPECT_NEAR(sign > 0 ? 300 : 300 + H - e, atof(m[6].str().c_str()), 0.01);
        // the placed text lies inside the box
        for (double v : {x1, x2})
        {
            EXPECT_GE(v, 100 - 0.01);
            EXPECT_LE(v, 100 + W + 0.01);
        }
        for (double v : {y1, y2})
        {
            EXPECT_GE(v, 300 - 0.01);
            EXPECT_LE(v, 300 + H + 0.01);
        }
    }
}

TEST_F(FitTest, TaggedFitsMakeStructureItems)
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Begin is not used because the document needs the tagged option, and the Document item has to
    // open before the page and close after it. End would not close that item, so its checks are
    // repeated below.
    path = Path("fit_" + std::string(info->name()) + ".pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true lang=en"));
    int doc = PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 595, 842, "");
    helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    // The first box is 30 high and takes two lines, which leaves "other." for the second. One flow
    // therefore makes two P items, and each must hold its own part of the sentence.
    int tf = Create("First paragraph, placed in two boxes one after the other.", "", 12);
    EXPECT_EQ("_boxfull", Fit(tf, 50, 770, 200, 800, "tag={tagname=P}"));
    EXPECT_EQ("_stop", Fit(tf, 50, 600, 200, 700, "tag={tagname=P}"));
    int th = Create("A heading", "", 16);
    EXPECT_EQ("_stop", Fit(th, 300, 700, 500, 800, "tag={tagname=H1}"));
    // a blind fit makes no item
    int tb = Create("Measured only");
    Fit(tb, 300, 500, 500, 600, "blind tag={tagname=P}");
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    std::string tree = vtest::ToolOutput("pdfinfo -struct-text", path);
    // one item per fit, each holding the text of its box
    std::regex item("(P|H1) \\(block\\)\\n\\s+\"([^\"]*)\"");
    std::vector<std::string> items;
    for (std::sregex_iterator it(tree.begin(), tree.end(), item), end; it != end; ++it)
        items.push_back((*it)[1].str() + ": " + (*it)[2].str());
    ASSERT_EQ(3u, items.size()) << tree;
    EXPECT_EQ(0u, items[0].find("P: First paragraph")) << tree;
    EXPECT_EQ("P: other.", items[1]) << tree;
    EXPECT_EQ("H1: A heading", items[2]) << tree;
    EXPECT_EQ(std::string::npos, tree.find("Measured")) << tree;
}

TEST_F(FitTest, TabMarkersAndTheLastLinesIndent)
{
    Begin();
    // markers of tab stops at the same x in consecutive lines join into one line
    int tf = Create("a\tb\nc\td\ne", "hortabmethod=ruler ruler={100}");
    EXPECT_EQ("_stop", Fit(tf, 50, 700, 300, 800, "showtabs=validarea"));
    // With showtabs=fitbox the marker is as high as the box, from 600 down to 500, and stands at
    // 50 + 50 = 100.
    int tb = Create("f\tg", "hortabmethod=ruler ruler={50}");
    EXPECT_EQ("_stop", Fit(tb, 50, 500, 300, 600, "showtabs=fitbox"));
    // the last line keeps half the box free, and the matchbox fills the freed room
    int tl = Create(kLorem);
    // 50% of the box width of 240 is 120, so the last line may not pass 440. The matchbox begins
    // where the text ends, at textendx and textendy, and is 120 wide.
    EXPECT_EQ("_stop", Fit(tl, 320, 500, 560, 800,
                           "createlastindent={rightindent=50% "
                           "matchbox={name=li fillcolor={rgb 1 0 0}}}"));
    double endx = Info(tl, "textendx"), endy = Info(tl, "textendy");
    double li[4];
    const char *key[] = {"x1", "y1", "x3", "y3"};
    for (int j = 0; j < 4; ++j)
        li[j] = PDF_info_matchbox(p, "li", 0, 1, key[j]);
    // without a fit option the same text runs to the box's right edge
    int tn = Create(kLorem);
    EXPECT_EQ("_stop", Fit(tn, 320, 100, 560, 400));
    End();
    std::string content = Content();
    // one marker from the first line's top down to the second line's baseline
    EXPECT_NE(std::string::npos, content.find("150 800 m\n150 788 l\n150 776 l\n")) << content;
    EXPECT_NE(std::string::npos, content.find("100 600 m\n100 500 l\n")) << content;
    EXPECT_NEAR(endx, li[0], 0.01);
    EXPECT_NEAR(endx + 120, li[2], 0.01);
    EXPECT_NEAR(endy, li[1], 0.01);
    std::vector<Word> words = Words(path);
    double lastright = 0, lasty = 0, plainright = 0;
    for (const Word &w : words)
    {
        // Finds the right end of the lowest line in the upper box: a word lying lower than all
        // before starts a new line and clears the maximum. Heights below 362 belong to the box at
        // 500 to 800, and those above 422 to the comparison text at the bottom.
        if (w.x0 >= 320 && w.y1 < 842 - 480 && w.y1 > lasty)
            lasty = w.y1, lastright = 0;
        if (w.x0 >= 320 && w.y1 < 842 - 480 && w.y1 == lasty)
            lastright = std::max(lastright, w.x1);
        if (w.x0 >= 320 && w.y1 > 842 - 420)
            plainright = std::max(plainright, w.x1);
    }
    EXPECT_LE(lastright, 440 + 0.01);
    EXPECT_GT(plainright, 500);
    Ppm imgs[2];
    RenderBoth(path, imgs);
    for (const Ppm &img : imgs)
    {
        int dark = 0;
        // These 20 rows contain the baseline at 788, where the two markers meet. More than 15 dark
        // pixels mean that the line goes on there.
        for (int y = 842 - 798; y < 842 - 778; ++y)
            dark += img.At(150, y)[0] < 160;
        EXPECT_GT(dark, 15);
        EXPECT_TRUE(IsColor(img.At((int)(li[0] + li[2]) / 2, 842 - (int)(li[1] + 3)), 255, 0, 0));
    }
}

// The words of a fit into (50, 400)-(300, 800) with a wrap list: all of them, in pdftotext's
// boxes turned to page coordinates (y up).
struct WrapCase
{
    const char *what;
    const char *wrap;
    // a word box that violates the case
    bool (*bad)(double x0, double y0, double x1, double y1);
};

TEST_F(FitTest, WrapFillRulesLineHeightCurvesAndPaths)
{
    // two boxes overlapping in 150..200 x 600..650
    const char *two = "boxes={{100 550 200 650} {150 600 250 700}}";
    // These tests ask whether a word overlaps the rectangle, not whether it lies inside. Touching
    // within 0.01 is allowed.
    auto inA = [](double x0, double y0, double x1, double y1) {
        return x1 > 100.01 && x0 < 199.99 && y1 > 550.01 && y0 < 649.99;
    };
    auto inB = [](double x0, double y0, double x1, double y1) {
        return x1 > 150.01 && x0 < 249.99 && y1 > 600.01 && y0 < 699.99;
    };
    auto inOverlap = [](double x0, double y0, double x1, double y1) {
        return x1 > 150.01 && x0 < 199.99 && y1 > 600.01 && y0 < 649.99;
    };
    struct Row
    {
        // bad describes a word in a forbidden place and some a word that must occur at least once.
        // A null some asks for nothing, so it is tested before it is called.
        const char *what;
        std::string wrap;
        std::function<bool(double, double, double, double)> bad;
        std::function<bool(double, double, double, double)> some; // at least one word so
    } rows[] = {
        {"winding: the union blocks", std::string("fillrule=winding ") + two,
         [&](double a, double b, double c, double d) { return inA(a, b, c, d) || inB(a, b, c, d); },
         nullptr},
        {"evenodd: the overlap is free again", std::string("fillrule=evenodd ") + two,
         [&](double a, double b, double c, double d) {
             // A word that reaches into the overlap is accepted even if it also touches one of the
             // boxes, because the overlap is where text may stand under the evenodd rule.
             return (inA(a, b, c, d) || inB(a, b, c, d)) && !inOverlap(a, b, c, d);
         },
         inOverlap},
        {"inversefill: the text flows inside the shape", "inversefill boxes={{100 500 250 700}}",
         [](double x0, double y0, double x1, double y1) {
             return x0 < 100 - 0.01 || x1 > 250.01 || y0 < 500 - 3 || y1 > 700.01;
         },
         nullptr},
        {"lineheight: the band reaches 20 above and below the baseline",
         "lineheight={20 20} boxes={{50 600 200 640}}",
         [](double x0, double y0, double x1, double) {
             // pdftotext's lower edge is the descender
             double base = y0 + 0.207 * 12;
             // With {20 20} the band of a line goes from 20 below its baseline to 20 above it.
             // Words beside the box at 600 to 640 must stay out even when the glyphs themselves
             // would pass it.
             return x0 < 199.99 && x1 > 50.01 && base + 20 > 600.01 && base - 20 < 639.99;
         },
         nullptr},
        {"percentages of the box", "boxes={{0% 0% 50% 100%}}",
         [](double x0, double, double, double) { return x0 < 175 - 0.01; }, nullptr},
        // a triangle drawn as Bezier segments whose control points lie on its edges
        {"a Bezier outline", "beziers={{166.667 500 233.333 500 300 500 266.667 566.667 "
                             "233.333 633.333 200 700 166.667 633.333 133.333 566.667 100 500}}",
         [](double x0, double y0, double x1, double y1) {
             // The nine points form three closed segments, with the last point as the start, and
             // describe the triangle 100 500, 300 500, 200 700. At height 600 it covers 150 to
             // 250, and each word is checked in half-point steps.
             for (double y = y0; y <= y1; y += 0.5)
             {
                 if (y <= 500 || y >= 700)
                     continue;
                 double lo = 100 + (y - 500) / 2, hi = 300 - (y - 500) / 2;
                 if (x1 > lo + 0.5 && x0 < hi - 0.5)
                     return true;
             }
             return false;
         },
         nullptr},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        int tf = Create(std::string(kLorem) + " " + kLorem + " " + kLorem);
        std::string res = Fit(tf, 50, 400, 300, 800, "showborder wrap={" + r.wrap + "}");
        // Some shapes leave too little room for three copies of the text, so both results are
        // accepted. What counts is where the placed words stand.
        EXPECT_TRUE(res == "_stop" || res == "_boxfull") << res;
        End();
        std::vector<Word> words = Words(path);
        ASSERT_GT(words.size(), 20u);
        int some = 0;
        for (const Word &w : words)
        {
            double x0 = w.x0, x1 = w.x1, y0 = 842 - w.y1, y1 = 842 - w.y0;
            EXPECT_FALSE(r.bad(x0, y0, x1, y1)) << w.text << " " << x0 << "," << y0;
            if (r.some && r.some(x0, y0, x1, y1))
                ++some;
        }
        if (r.some)
        {
            EXPECT_GT(some, 0);
        }
    }
}

TEST_F(FitTest, WrapAroundAPathObject)
{
    Begin();
    // a diamond path placed at the box's centre by percentages
    int diamond = PDF_add_path_point(p, -1, 0, -80, "move", "");
    // The handle returned by the first call is passed on, so each call adds a corner to the same
    // path. The diamond is centred on 0, 0, and the fit moves it.
    diamond = PDF_add_path_point(p, diamond, 80, 0, "line", "");
    diamond = PDF_add_path_point(p, diamond, 0, 80, "line", "");
    diamond = PDF_add_path_point(p, diamond, -80, 0, "line", "");
    PDF_add_path_point(p, diamond, 0, -80, "line", "");
    std::string text = kLorem;
    for (int i = 0; i < 5; ++i)
        text = text + " " + kLorem;
    int tf = Create(text, "", 10);
    // 50% of a box from 50 to 350 and from 400 to 800 is the point 200, 600, the centre used by
    // the checks below.
    EXPECT_EQ("_stop", Fit(tf, 50, 400, 350, 800,
                           "wrap={paths={{path=" + std::to_string(diamond) +
                               " refpoint={50% 50%}}}} showborder"));
    End();
    std::vector<Word> words = Words(path);
    ASSERT_GT(words.size(), 100u);
    int beside = 0;
    for (const Word &w : words)
    {
        double y0 = 842 - w.y1, y1 = 842 - w.y0;
        for (double y = y0; y <= y1; y += 0.5)
        {
            // The half width of the diamond falls by one point for each point of distance from
            // 600: at 630 it is 50, so 150 to 250 must be free of words. Near the tips there is
            // too little width to test.
            double half = 80 - fabs(y - 600);
            if (half <= 0.5)
                continue;
            EXPECT_FALSE(w.x1 > 200 - half + 0.5 && w.x0 < 200 + half - 0.5)
                << w.text << " " << w.x0 << "," << y;
        }
        beside += y0 > 570 && y1 < 630;
    }
    // the lines beside the diamond take text on both sides
    EXPECT_GT(beside, 8);
}

TEST_F(FitTest, MatchboxesBelowTheLineNeedRoomInTheBox)
{
    // a box 40 deep below the baseline in a line of 12: 28 more than the line spacing
    struct Row
    {
        const char *what;
        const char *mbox;
        double h;
        const char *result;
    } rows[] = {
        {"the box does not fit below the line", "boxheight={10 40}", 30, "_boxempty"},
        {"the box fits below the line", "boxheight={10 40}", 45, "_stop"},
        {"the exceed limit lets it reach beyond", "boxheight={10 40} exceedlimit=30", 30, "_stop"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        // The line itself takes 12 and the matchbox 28 more, so about 40 points are needed. A box
        // of 30 is too low, 45 is enough, and 30 with a limit of 30 beyond the edge is accepted.
        int tf = Create(std::string("<matchbox={") + r.mbox + "}>x<matchbox=end> more");
        EXPECT_EQ(r.result, Fit(tf, 50, 700, 300, 700 + r.h));
        End();
    }
}

TEST_F(FitTest, VariablesPlaceTheirContentsIntoReservedBoxes)
{
    Begin();
    int img = PDF_load_image(p, "auto", (std::string(VELLOX_FIXTURES) + "/image/rgb8.png").c_str(),
                             0, "");
    ASSERT_GE(img, 0) << PDF_get_errmsg(p);
    // The proportions are read from the loaded image and not written down, so the expected width
    // of 20 * ratio holds for whatever the fixture measures.
    double ratio = PDF_info_image(p, img, "imagewidth", "") / PDF_info_image(p, img, "imageheight", "");
    // an image in a box of its proportions, a line of text in a box of its own
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "pic", 0, "", 0,
                                           ("image=" + std::to_string(img) +
                                            " matchbox={boxheight={20 0}}")
                                               .c_str()));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "tag", 0, "LABEL", 0,
                                           ("fittextline={font=" + std::to_string(helv) +
                                            " fontsize=20} matchbox={boxheight={20 0}}")
                                               .c_str()));
    int tf = Create("Before $(pic) between $(tag) after.", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(tf, 50, 700, 500, 800));
    double pic[4], tag[4];
    const char *key[] = {"x1", "y1", "x3", "y3"};
    // The boxes are queried under the names of the variables, and before the second flow places
    // another "pic" further down.
    for (int j = 0; j < 4; ++j)
    {
        pic[j] = PDF_info_matchbox(p, "pic", 0, 1, key[j]);
        tag[j] = PDF_info_matchbox(p, "tag", 0, 1, key[j]);
    }
    // a second fit fills only its own boxes
    int t2 = Create("again $(pic)", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(t2, 50, 500, 500, 600));
    End();
    EXPECT_NEAR(20 * ratio, pic[2] - pic[0], 0.01);
    EXPECT_NEAR(20, pic[3] - pic[1], 0.01);
    std::vector<Word> words = Words(path);
    Word before = FindWord(words, "Before"), between = FindWord(words, "between"),
         label = FindWord(words, "LABEL");
    EXPECT_GT(pic[0], before.x1);
    EXPECT_LT(pic[2], between.x0);
    // the text line stands in its box, which the flow's words leave free
    ASSERT_GE(label.x0, 0);
    // The label has a font size of 20 in a box 20 high, and it must not leave its box to the
    // sides. The words of the flow then have to keep clear of the same range.
    EXPECT_GE(label.x0, tag[0] - 0.5);
    EXPECT_LE(label.x1, tag[2] + 0.5);
    EXPECT_GT(between.x1, 0);
    EXPECT_LT(between.x1, tag[0]);
    std::string list;
    vtest::RunCommand("pdfimages -list " + vtest::ShellQuote(path), &list);
    // the header, its rule and one placement per reserved box
    int rows = 0;
    for (char ch : list)
        rows += ch == '\n';
    // pdfimages prints two header lines and one line for each image drawn, so two reserved boxes
    // make four lines. Drawing the boxes of the first flow again in the second fit would give
    // more.
    EXPECT_EQ(2 + 2, rows) << list;
}


// ---- imported pages, encodings and escape sequences of variables ---------------------------

TEST_F(FitTest, ImportedPagesFillTheirReservedBoxes)
{
    std::string src = ImportSource();
    Begin();
    int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
    ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
    int page = PDF_open_wex_page(p, doc, 1, "");
    ASSERT_GE(page, 0) << PDF_get_errmsg(p);
    int img = PDF_load_image(p, "auto", (std::string(VELLOX_FIXTURES) + "/image/rgb8.png").c_str(),
                             0, "");
    ASSERT_GE(img, 0) << PDF_get_errmsg(p);
    std::string pg = std::to_string(page);
    // The page is 200 by 100, so a box 50 high has to be 100 wide. No width is given; it follows
    // from the contents.
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "pg", 0, "", 0,
                                           ("wexpage=" + pg + " matchbox={boxheight={50 0}}").c_str()));
    // one box for a text line, an image and a page: the widest of them, the line's
    std::string line = "font=" + std::to_string(helv) + " fontsize=20";
    ASSERT_EQ(1, PDF_set_textflow_variable(
                     p, "all", 0, "A WIDE LABEL", 0,
                     ("fittextline={" + line + "} image=" + std::to_string(img) + " wexpage=" + pg +
                      " fitwexpage={showborder} matchbox={boxheight={30 0}}")
                         .c_str()));
    // The width of the text line divided by its height. Times the box height of 30 this gives the
    // width the line needs, and the shared box must have it because the line is the widest of its
    // contents.
    double lineratio = PDF_info_textline(p, "A WIDE LABEL", 0, "width", line.c_str()) /
                       PDF_info_textline(p, "A WIDE LABEL", 0, "height", line.c_str());
    int tf = Create("Before $(pg) between $(all) after.", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(tf, 50, 600, 545, 800));
    Box pgbox = MatchBox(p, "pg"), allbox = MatchBox(p, "all");
    End();
    // the page's proportions 2:1
    EXPECT_NEAR(100, pgbox.x1 - pgbox.x0, 0.01);
    EXPECT_NEAR(50, pgbox.y1 - pgbox.y0, 0.01);
    EXPECT_NEAR(30 * lineratio, allbox.x1 - allbox.x0, 0.01);
    std::vector<Word> words = Words(path);
    // The word is on the imported page, which is placed twice. The first occurrence belongs to the
    // box of "pg" and the second to the shared box, in the order of the references in the text.
    Word first = FindWord(words, "IMPORTED", 0), second = FindWord(words, "IMPORTED", 1);
    ASSERT_GE(first.x0, 0);
    ASSERT_GE(second.x0, 0);
    EXPECT_TRUE(Inside(first, pgbox)) << first.x0 << " " << first.y0;
    EXPECT_TRUE(Inside(second, allbox)) << second.x0 << " " << second.y0;
    EXPECT_LT(FindWord(words, "Before").x1, pgbox.x0);
    EXPECT_GT(FindWord(words, "between").x0, pgbox.x1);
    // the line stands on the box's bottom edge: only its descenders go below
    for (const char *w : {"A", "WIDE", "LABEL"})
    {
        Word word = FindWord(words, w);
        EXPECT_GE(word.x0, allbox.x0 - 0.5) << w;
        EXPECT_LE(word.x1, allbox.x1 + 0.5) << w;
        EXPECT_LE(842 - word.y0, allbox.y1 + 0.5) << w;
    }
    std::string list;
    vtest::RunCommand("pdfimages -list " + vtest::ShellQuote(path), &list);
    EXPECT_NE(std::string::npos, list.find("image")) << list;
    // the page scaled to its box: the left half blue, the right half white
    Ppm imgs[2];
    RenderBoth(path, imgs);
    for (const Ppm &im : imgs)
    {
        int y = 842 - (int)((pgbox.y0 + pgbox.y1) / 2);
        EXPECT_TRUE(IsColor(im.At((int)(pgbox.x0 + 25), y), 0, 0, 255));
        // Two points right of the middle and 5 below the top the page is white: at half scale its
        // text starts at 52.5 but reaches up to about 26 of 50.
        EXPECT_TRUE(IsColor(im.At((int)(pgbox.x0 + 52), 842 - (int)(pgbox.y1 - 5)), 255, 255, 255));
        // the page in the shared box is centred at the bottom, its border drawn
        double h = allbox.y1 - allbox.y0, cx = (allbox.x0 + allbox.x1) / 2;
        // In the shared box the page is 30 high and 60 wide around the centre cx. Half the height
        // to the left of cx is the middle of its blue half.
        EXPECT_TRUE(IsColor(im.At((int)(cx - h / 2), 842 - (int)(allbox.y0 + h / 2)), 0, 0, 255));
    }
}

TEST_F(FitTest, ContentsAFlowingTextExcludesAreWarned)
{
    std::string src = ImportSource();
    Begin();
    std::string log = Path("tfvar-warnings.log");
    remove(log.c_str());
    int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
    int page = PDF_open_wex_page(p, doc, 1, "");
    ASSERT_GE(page, 0) << PDF_get_errmsg(p);
    std::string pg = std::to_string(page);
    // Logging covers the definitions of the variables and stops before the flow is created, so the
    // four warnings counted below come from PDF_set_textflow_variable.
    PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
    struct Row
    {
        const char *what, *name;
        std::string opts;
        const char *warned;
    } rows[] = {
        {"a page with a textflow", "t1", "textflow={fontsize=14} wexpage=" + pg, "wexpage"},
        {"page options with a textflow", "t2", "textflow={fontsize=14} fitwexpage={scale=2}",
         "fitwexpage"},
        {"page options without a page", "t3", "fitwexpage={scale=2}", "fitwexpage"},
        {"a text line with a textflow", "t4",
         "textflow={fontsize=14} fittextline={fontsize=8 font=" + std::to_string(helv) + "}",
         "fittextline"},
    };
    // Every variable has its own name as its text, so the page shows which of them were placed.
    // The calls succeed although an option is ignored.
    for (const Row &r : rows)
        EXPECT_EQ(1, PDF_set_textflow_variable(p, r.name, 0, r.name, 0, r.opts.c_str())) << r.what;
    PDF_set_option(p, "logging={disable}");
    // the variables flow as text and reserve no box
    int tf = Create("$(t1) $(t2) $(t3) $(t4)", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(tf, 50, 600, 545, 800));
    EXPECT_EQ(0, PDF_info_matchbox(p, "t1", 0, 0, "count"));
    End();
    std::string warnings = vtest::ReadFile(log);
    int n = 0;
    // Counts each occurrence of the number and moves on by one character after a hit. One warning
    // for each row is expected.
    for (size_t at = 0; (at = warnings.find("1430", at)) != std::string::npos; ++at)
        ++n;
    EXPECT_EQ(4, n) << warnings;
    for (const Row &r : rows)
        EXPECT_NE(std::string::npos,
                  warnings.find(std::string("Option '") + r.warned + "' ignored"))
            << r.what << "\n" << warnings;
    EXPECT_EQ("t1 t2 t3 t4", Squeeze(Layout(path)));
}

// A page or image closed before the fit, or its handle taken by another object since, places
// nothing: the fit raises the handle error.
TEST_F(FitTest, ClosedContentOfAVariableIsAHandleError)
{
    std::string src = ImportSource();
    const std::string png = std::string(VELLOX_FIXTURES) + "/image/rgb8.png";
    const std::string bmp = std::string(VELLOX_FIXTURES) + "/image/bmp24-10x5.bmp";
    // Four cases: a page or an image, each once closed and once closed with its handle given to
    // something else.
    for (bool page : {true, false})
        for (bool reopen : {false, true})
        {
            SCOPED_TRACE(std::string(page ? "page" : "image") + (reopen ? " taken again" : ""));
            Begin(std::string(page ? "page" : "image") + (reopen ? "reopen" : ""));
            int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
            int h = page ? PDF_open_wex_page(p, doc, 1, "")
                         : PDF_load_image(p, "auto", png.c_str(), 0, "");
            ASSERT_GE(h, 0) << PDF_get_errmsg(p);
            ASSERT_EQ(1, PDF_set_textflow_variable(
                             p, "v", 0, "", 0,
                             ((page ? "wexpage=" : "image=") + std::to_string(h)).c_str()));
            if (page)
                PDF_close_wex_page(p, h);
            else
                PDF_close_image(p, h);
            if (reopen)
            {
                // The new object gets the same number but differs from the first, by its forced
                // box or its file. The assertion stops the test if the number is not used again,
                // as the case would then check nothing more than a closed handle.
                ASSERT_EQ(h, page ? PDF_open_wex_page(p, doc, 1, "forcebox={0 0 50 50}")
                                  : PDF_load_image(p, "auto", bmp.c_str(), 0, ""))
                    << "the test needs the handle taken again";
            }
            int tf = Create("a $(v) b", "substitute textformat=utf8");
            std::string msg;
            // This is the number a wrong textflow handle gives as well. It is raised by the fit,
            // since the variable was defined while the object was still open.
            EXPECT_EQ(1118, Errnum([&] { Fit(tf, 50, 600, 545, 800); }, &msg)) << msg;
        }
}

TEST_F(FitTest, VariableTextEncodings)
{
    // The CMaps and the Japanese font belong to the system and may be missing. Rows that need them
    // are then skipped, and the other encodings are still tested.
    const bool cmaps = access("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H", R_OK) == 0;
    const char *ipa = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    const bool jpfont = access(ipa, R_OK) == 0;
    Begin();
    if (cmaps)
        PDF_set_option(p, "searchpath={/usr/share/poppler/cMap}");
    const char16_t host[] = u"caf\u00e9";
    // Four units of two bytes in the byte order of the machine, without a byte order mark and
    // without the final zero. The length is needed because every ASCII letter has a zero byte.
    std::string utf16(reinterpret_cast<const char *>(host), 8);
    struct Row
    {
        const char *what;
        std::string text;
        const char *opts;
        const char *shown; // UTF-8
        bool needs_cmaps;
    } rows[] = {
        {"WinAnsi bytes", "\x80 \x93q\x94", "encoding=winansi", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D",
         false},
        {"Mac Roman bytes", "\x8E", "encoding=macroman", "\xC3\xA9", false},
        {"bytes without an encoding are Latin-1", "\xE9", "", "\xC3\xA9", false},
        {"an empty encoding is none", "\xE9", "encoding={}", "\xC3\xA9", false},
        {"UTF-16 of the named Unicode encoding", utf16, "encoding=unicode", "caf\xC3\xA9", false},
        {"UTF-16 of a Unicode CMap", utf16, "encoding=UniJIS-UCS2-H", "caf\xC3\xA9", true},
        {"Shift-JIS through its CMap", "\x93\xFA\x96\x7B\x8C\xEA", "encoding=90ms-RKSJ-H",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},
    };
    int jp = -1;
    if (jpfont)
    {
        PDF_set_option(p, (std::string("FontOutline={IPAGothic ") + ipa + "}").c_str());
        jp = PDF_load_font(p, "IPAGothic", 0, "unicode", "embedding");
        ASSERT_GE(jp, 0) << PDF_get_errmsg(p);
    }
    std::vector<std::string> expected;
    double y = 800;
    for (const Row &r : rows)
    {
        if (r.needs_cmaps && !cmaps)
            continue;
        bool cjk = strstr(r.opts, "RKSJ") != nullptr;
        // Japanese characters do not exist in the Helvetica loaded by Begin, so this row also
        // needs the font and is left out without it.
        if (cjk && !jpfont)
            continue;
        ASSERT_EQ(1, PDF_set_textflow_variable(p, "v", 0, r.text.data(), (int)r.text.size(), r.opts))
            << r.what << ": " << PDF_get_errmsg(p);
        std::string o = "substitute textformat=utf8";
        // This font option comes after the one that Create writes in front, and is meant to take
        // its place for the whole text.
        if (cjk)
            o += " font=" + std::to_string(jp);
        int tf = Create("[$(v)]", o);
        EXPECT_EQ("_stop", Fit(tf, 50, y - 30, 550, y)) << r.what;
        // Filled only for rows that really ran, so the final search does not ask for text that was
        // skipped. The brackets show where a value begins and ends.
        expected.push_back(std::string("[") + r.shown + "]");
        y -= 40;
    }
    // an unknown name fails and leaves the variable as it was
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "keep", 0, "OLD", 0, ""));
    // Two different failures follow each other, a bad encoding and a text line without a font. The
    // old text must survive both, so a definition may not change the variable before everything
    // was checked.
    EXPECT_EQ(-1, PDF_set_textflow_variable(p, "keep", 0, "NEW", 0,
                                            "errorpolicy=return encoding=nosuchencoding"));
    EXPECT_EQ(2642, PDF_get_errnum(p));
    EXPECT_STREQ("Bad encoding 'nosuchencoding'", PDF_get_errmsg(p));
    EXPECT_EQ(-1, PDF_set_textflow_variable(p, "keep", 0, "NEW", 0,
                                            "errorpolicy=return fittextline={fontsize=8}"));
    EXPECT_EQ(2238, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    int tf = Create("[$(keep)]", "substitute textformat=utf8");
    EXPECT_EQ("_stop", Fit(tf, 50, y - 30, 550, y));
    expected.push_back("[OLD]");
    End();
    std::string text = Layout(path);
    // Searches the text as laid out, because the WinAnsi row has a space inside its brackets. The
    // order of the rows does not matter here.
    for (const std::string &e : expected)
        EXPECT_NE(std::string::npos, text.find(e)) << e << "\n" << text;
}

TEST_F(FitTest, VariableEscapeSequences)
{
    Begin();
    struct Row
    {
        // In these C++ literals "\\" is one backslash, so the library receives x\101y. Octal 101
        // is "A" and 102 is "B". Squeeze turns the tab of the third row into a space.
        const char *what, *text, *opts, *shown;
    } rows[] = {
        {"octal", "x\\101y", "escapesequence", "xAy"},
        {"backslash", "p\\\\q", "escapesequence=true", "p\\q"},
        {"tab separates the words", "m\\tn", "escapesequence", "m n"},
        {"off keeps the backslashes", "x\\101y \\t", "escapesequence=false", "x\\101y \\t"},
        {"the global setting is the default", "g\\102h", "", "gBh"},
        {"the option overrides the global setting", "g\\102h", "escapesequence=false",
         "g\\102h"},
    };
    double y = 800;
    for (const Row &r : rows)
    {
        // The label itself decides this: rows whose what contains "global" run with the setting
        // switched on. Rewording a label can therefore change what its row tests.
        PDF_set_option(p, strstr(r.what, "global") != nullptr ? "escapesequence=true"
                                                              : "escapesequence=false");
        ASSERT_EQ(1, PDF_set_textflow_variable(p, "v", 0, r.text, 0, r.opts)) << r.what;
        // Switched off again before Create, so the setting acts on the definition of the variable
        // and not on the text that refers to it.
        PDF_set_option(p, "escapesequence=false");
        int tf = Create("[$(v)]", "substitute textformat=utf8");
        EXPECT_EQ("_stop", Fit(tf, 50, y - 30, 550, y)) << r.what;
        y -= 40;
    }
    End();
    std::string text = Squeeze(Layout(path));
    size_t at = 0;
    for (const Row &r : rows)
    {
        // The search goes forward from the last hit, so two rows with similar results each need
        // their own place on the page, in table order.
        size_t pos = text.find(std::string("[") + r.shown + "]", at);
        EXPECT_NE(std::string::npos, pos) << r.what << "\n" << text;
        if (pos != std::string::npos)
            at = pos + 1;
    }
}

