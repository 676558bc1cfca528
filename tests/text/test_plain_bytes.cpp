// Plain 8-bit text takes a byte's own glyph without the general conversion only where the
// general one would take that glyph too. A user encoding can map a byte to a character the
// general conversion turns into a marker (joiners, direction marks and embeddings), a no-break
// space, a soft hyphen or a line separator, though the font has a glyph for it: shown with
// PDF_show_xy, PDF_fit_textline and in a textflow, every such text must write what the general
// conversion writes (forced by charref=true, or by a character mapping of a character the text
// does not hold).
#include "text_test_util.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

struct Slot
{
    int code;
    const char *glyph;
    int uv;
};

// Letters as a control, the rest characters DejaVu Sans has glyphs for.
const Slot kSlots[] = {
    {'a', "a", 'a'},           {'b', "b", 'b'},           {'c', "c", 'c'},
    {' ', "space", ' '},       {0x80, "uni200C", 0x200C}, {0x81, "uni200D", 0x200D},
    {0x82, "uni200E", 0x200E}, {0x83, "uni200F", 0x200F}, {0x84, "uni202A", 0x202A},
    {0x85, "uni202B", 0x202B}, {0x86, "uni202C", 0x202C}, {0x87, "uni202D", 0x202D},
    {0x88, "uni202E", 0x202E}, {0x89, "uni202F", 0x202F}, {0x8A, "uni200B", 0x200B},
    {0x8B, "uni2028", 0x2028}, {0x8C, "uni2029", 0x2029}, {0x8D, "uniFEFF", 0xFEFF},
    {0xA0, "uni00A0", 0xA0},   {0xAD, "uni00AD", 0xAD},   {'A', "A", 'A'},
    {'V', "V", 'V'},           {0x8E, "a", 'a'},          {0x01, "d", 'd'},
};

struct Row
{
    const char *what;
    std::string bytes; // octal escapes (\200 is 0x80): they end after three digits
};

const std::vector<Row> &Rows()
{
    static const std::vector<Row> rows = {
        {"letters only", "abc cab"},
        {"zero-width non-joiner and joiner", "a\200b\201c"},
        {"direction marks", "a\202b\203c"},
        {"embeddings, overrides and their end", "\204ab\206 \205c\206 \207a\210b\206"},
        {"narrow no-break space", "a\211b"},
        {"a marker first and last", "\202abc\203"},
        {"markers only", "\200\202\203\206"},
        {"zero-width space, not a marker", "a\212b"},
        {"line and paragraph separators", "a\213b\214c"},
        {"zero-width no-break space first", "\215abc"},
        {"zero-width no-break space inside", "ab\215c"},
        {"kerned pairs around markers", "AV A\202V V\200A"},
        {"a character at two bytes", "a\216a"},
        {"a control byte holding a letter", "a\001c"},
        {"no-break space and soft hyphen", "a\240b\255c"},
        {"every byte at once",
         "a\200\201\202\203\204\205\206\207\210\211\212\213\214\215\240\255b"},
    };
    return rows;
}

struct FontCase
{
    const char *what;
    std::function<int(PDF *)> load;
    std::vector<Row> rows;
};

// The font as glyph ids, or as a simple font of one byte a glyph, which the lean way of the
// show calls takes.
int LoadMarkEncoding(PDF *p, const char *fontopts)
{
    for (const Slot &s : kSlots)
        PDF_encoding_set_char(p, "markenc", s.code, s.glyph, s.uv);
    return PDF_load_font(p, "DejaVuSans", 0, "markenc", fontopts);
}

const char kSimpleFont[] = "simplefont=true embedding=false";

// Windows Arabic holds the joiners and direction marks among its letters.
const std::vector<Row> kArabicRows = {
    {"letters only", "abc cab"},
    {"zero-width non-joiner and joiner", "a\235b\236c"},
    {"direction marks", "a\375b\376c"},
    {"markers only", "\235\375\376"},
    {"kerned pairs around markers", "AV A\375V V\235A"},
};

// Forces the general way of a textflow and changes nothing else: no text holds U+2602.
const char kFlowFullWay[] = " charmapping={U+2602 U+2602}";

struct PlainBytes : vtest::DejaVuTextTest
{
    // One page per row: the text shown, fitted as a text line and fitted as a textflow, with
    // the advance of the show, the width of the line and that of the flow. The general way
    // sets charref=true.
    std::string Write(const FontCase &fc, const std::string &textopts, bool general,
                      std::vector<double> *widths)
    {
        std::string out = Path(std::string("plainbytes-") + fc.what + "-" + textopts +
                               (general ? "-general.pdf" : ".pdf"));
        EXPECT_EQ(1, PDF_begin_document(p, out.c_str(), 0, ""));
        int f = fc.load(p);
        EXPECT_GE(f, 0) << PDF_get_errmsg(p);
        std::string fit = std::string("font=") + std::to_string(f) + " fontsize=12 " + textopts;
        std::string flow = fit + " leading=14";
        if (general)
        {
            fit += " charref=true";
            flow += kFlowFullWay;
        }
        for (const Row &r : fc.rows)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_setfont(p, f, 12);
            PDF_set_text_option(p, textopts.c_str());
            PDF_set_text_option(p, general ? "charref=true" : "charref=false");
            PDF_show_xy2(p, r.bytes.data(), (int)r.bytes.size(), 50, 800);
            widths->push_back(PDF_get_option(p, "textx", "") - 50);
            PDF_fit_textline(p, r.bytes.data(), (int)r.bytes.size(), 50, 700, fit.c_str());
            widths->push_back(
                PDF_info_textline(p, r.bytes.data(), (int)r.bytes.size(), "width", fit.c_str()));
            int tf = PDF_create_textflow(p, r.bytes.data(), (int)r.bytes.size(), flow.c_str());
            EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
            EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 400, 500, 600, ""));
            widths->push_back(PDF_info_textflow(p, tf, "textwidth"));
            PDF_delete_textflow(p, tf);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(out);
        return out;
    }

    // Both ways of every row write the same pages and measure the same widths, with each set
    // of text options; returns the file of the plain way without options.
    std::string Compare(const FontCase &fc)
    {
        std::string first;
        for (const char *opts : {"", "kerning=true", "charspacing=1 horizscaling=90"})
        {
            std::string plain = Compare(fc, opts);
            if (first.empty())
                first = plain;
        }
        return first;
    }

    std::string Compare(const FontCase &fc, const std::string &textopts)
    {
        SCOPED_TRACE(std::string(fc.what) + " / " + textopts);
        std::vector<double> plainw, generalw;
        std::string plain = Write(fc, textopts, false, &plainw);
        std::string general = Write(fc, textopts, true, &generalw);
        std::string pq = vtest::QdfText(plain);
        std::string gq = vtest::QdfText(general);
        EXPECT_EQ(generalw.size(), plainw.size());
        for (size_t i = 0; i < fc.rows.size() && 3 * i + 2 < plainw.size(); ++i)
        {
            SCOPED_TRACE(fc.rows[i].what);
            EXPECT_EQ(vtest::PageContent(gq, (int)i + 1), vtest::PageContent(pq, (int)i + 1));
            for (size_t k = 0; k < 3; ++k)
                EXPECT_DOUBLE_EQ(generalw[3 * i + k], plainw[3 * i + k]) << "measure " << k;
        }
        EXPECT_EQ(vtest::PdfToText(general), vtest::PdfToText(plain));
        return plain;
    }

    // A document with a page open and DejaVu Sans set at size 10 for Unicode text; the
    // font's handle, -1 when something failed.
    int BeginUnicodePage(const std::string &out)
    {
        if (PDF_begin_document(p, out.c_str(), 0, "") != 1)
            return -1;
        int f = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
        if (f < 0)
            return -1;
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_setfont(p, f, 10);
        return f;
    }

    // Ends the page and the document, which qpdf checks; the page's content stream.
    std::string EndPage(const std::string &out)
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(out);
        return vtest::PageContent(vtest::QdfText(out));
    }
};

TEST_F(PlainBytes, MarkerAndControlBytesWriteWhatTheGeneralConversionWrites)
{
    std::string plain =
        Compare({"user encoding", [](PDF *p) { return LoadMarkEncoding(p, ""); }, Rows()});
    std::string pq = vtest::QdfText(plain);
    // markers write no glyph of their own (the font's codes are glyph ids); the letters stay
    std::string joiners = vtest::PageContent(pq, 2);
    EXPECT_NE(std::string::npos, joiners.find("50 800 Td\n<004400450046>Tj")) << joiners;
    std::string marks = vtest::PageContent(pq, 7);
    EXPECT_NE(std::string::npos, marks.find("50 800 Td\n()Tj")) << marks;
    EXPECT_NE(std::string::npos, vtest::PdfToText(plain).find("abc cab"));

    plain = Compare({"user encoding, simple font",
                     [](PDF *p) { return LoadMarkEncoding(p, kSimpleFont); }, Rows()});
    joiners = vtest::PageContent(vtest::QdfText(plain), 2);
    EXPECT_NE(std::string::npos, joiners.find("50 800 Td\n(abc)Tj")) << joiners;

    plain =
        Compare({"windows arabic",
                 [](PDF *p) { return PDF_load_font(p, "DejaVuSans", 0, "cp1256", kSimpleFont); },
                 kArabicRows});
    joiners = vtest::PageContent(vtest::QdfText(plain), 2);
    EXPECT_NE(std::string::npos, joiners.find("50 800 Td\n(abc)Tj")) << joiners;
}

} // namespace

namespace
{

struct KerningRow
{
    const char *what;
    std::string marked; // UTF-8
    std::string plain;  // the same text without its invisible characters
};

TEST_F(PlainBytes, InvisibleCharactersBetweenKernedGlyphsChangeNeitherKerningNorAdvance)
{
    // a marker writes no glyph: the pair around it kerns as it does without it, and the text
    // position moves by what the string draws
    const KerningRow rows[] = {
        {"direction mark", "A\u200EV", "AV"},
        {"joiners and an embedding", "A\u200C\u200DV \u202AT\u202Co", "AV To"},
        {"a mark first and last", "\u200FAV\u200E", "AV"},
        {"only the pair across a mark kerns", "x\u200EAV\u200Fy", "xAVy"},
    };
    std::string out = Path("plainbytes-kerning.pdf");
    int f = BeginUnicodePage(out);
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    PDF_set_text_option(p, "kerning=true textformat=utf8");
    double y = 800;
    std::vector<std::pair<double, double>> advances;
    for (const KerningRow &r : rows)
    {
        for (const std::string *t : {&r.marked, &r.plain})
        {
            PDF_show_xy2(p, t->data(), (int)t->size(), 50, y);
            double adv = PDF_get_option(p, "textx", "") - 50;
            EXPECT_DOUBLE_EQ(PDF_stringwidth2(p, t->data(), (int)t->size(), f, 10), adv) << r.what;
            y -= 20;
            if (t == &r.marked)
                advances.emplace_back(adv, 0);
            else
                advances.back().second = adv;
        }
        // as a text line too
        PDF_fit_textline(p, r.marked.data(), (int)r.marked.size(), 50, y, "");
        PDF_fit_textline(p, r.plain.data(), (int)r.plain.size(), 50, y - 20, "");
        y -= 40;
    }
    std::string content = EndPage(out);
    // the strings of each pair of shows and of text lines are the same
    std::vector<std::string> strings;
    for (size_t at = 0; (at = content.find('\n', at)) != std::string::npos; ++at)
    {
        size_t end = content.find('\n', at + 1);
        std::string line = content.substr(at + 1, end - at - 1);
        if (line.size() > 2 && (line.compare(line.size() - 2, 2, "TJ") == 0 ||
                                line.compare(line.size() - 2, 2, "Tj") == 0))
            strings.push_back(line);
    }
    ASSERT_EQ(4 * sizeof rows / sizeof rows[0], strings.size()) << content;
    for (size_t i = 0; i < strings.size(); i += 2)
        EXPECT_EQ(strings[i + 1], strings[i]) << rows[i / 4].what;
    EXPECT_NE(std::string::npos, strings[0].find("]TJ")) << strings[0];
    for (size_t i = 0; i < advances.size(); ++i)
        EXPECT_DOUBLE_EQ(advances[i].second, advances[i].first) << rows[i].what;
}

TEST_F(PlainBytes, NoBreakSpaceKernsAsItsOwnGlyph)
{
    // the font kerns no pair with its no-break space, but its glyph 160 (Thorn) before a full
    // stop, a colon and a low quote: kerning on writes what kerning off writes
    const char *texts[] = {"x\u00A0.", "x\u00A0:", "x\u00A0\u201E", "\u00A0."};
    std::string out = Path("plainbytes-nbsp.pdf");
    int f = BeginUnicodePage(out);
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    double y = 800;
    for (const char *t : texts)
    {
        double adv[2];
        for (int kerning = 0; kerning < 2; ++kerning)
        {
            PDF_set_text_option(p, kerning ? "kerning=true textformat=utf8"
                                           : "kerning=false textformat=utf8");
            PDF_show_xy(p, t, 50, y);
            adv[kerning] = PDF_get_option(p, "textx", "") - 50;
            y -= 20;
        }
        EXPECT_DOUBLE_EQ(adv[0], adv[1]) << t;
    }
    std::string content = EndPage(out);
    EXPECT_EQ(std::string::npos, content.find("TJ")) << content;
}

} // namespace
