// Plain 8-bit text in a simple font goes the lean way of the show calls; any option, byte or
// font that asks for more goes the general way. Both must write the same content stream and
// move the text position by the same width: every row writes its texts twice, once as they
// come and once with charref=true, which forces the general way and changes nothing for texts
// without '&'. Widths are checked against PDF_stringwidth and PDF_info_textline too.
#include "text_test_util.h"

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace
{

struct FontCase
{
    const char *what;
    std::function<int(PDF *)> load; // the font handle, -1 to skip the row
    bool extractable;               // pdftotext reads the plain text back
    // charref=true converts its texts the same way (not so for a built-in encoding, whose
    // bytes then read as Latin-1): the general way is compared with the one it forces
    bool charref_neutral = true;
};

struct OptionCase
{
    const char *what;
    const char *options;     // text options set before the texts
    const char *docopts = ""; // with "tagged=true" the texts go into a P element
};

struct Text
{
    const char *what;
    std::string bytes;
};

const std::vector<Text> &Texts()
{
    static const std::vector<Text> texts = {
        {"plain words", "Hello World"},
        {"bytes the literal escapes", "a(b)c\\d(e"},
        {"bytes at and above 0x80", "\xE9t\xE9 \x80\x99\xFF\xA9"},
        {"no-break space and soft hyphen take the full mapping", "x\xA0y\xADz"},
        {"a zero byte", std::string("a\0b", 3)},
        {"a control character", "a\rb\tc"},
        {"one byte", "W"},
        {"escapes first, last and side by side", "((a))\\\\b("},
        {"bytes new to the font again after escapes", "zQzQ(zQ)zQ\\Qz"},
        {"eight bytes", "abcdefgh"},
        {"nine bytes", "abcdefghi"},
        {"fifteen bytes, an escape last", "abcdefghijklmn)"},
        {"kerned pairs", "AVATAR To Wave, Yes. LT"},
        {"kerned bytes above 0x80", "\xC0V \xC5T \xDDo"},
        {"kerned pairs at the lean length",
         []
         {
             std::string s;
             for (int i = 0; i < 128; ++i)
                 s += "AV";
             return s;
         }()},
        {"at the lean length", std::string(256, 'm')},
        {"one beyond it", std::string(257, 'w')},
        {"far beyond it", std::string(16000, 'i')},
    };
    return texts;
}

const FontCase kFonts[] = {
    {"standard font, winansi",
     [](PDF *p) { return PDF_load_font(p, "Helvetica", 0, "winansi", ""); }, true},
    {"standard font, macroman written as winansi",
     [](PDF *p) { return PDF_load_font(p, "Times-Roman", 0, "macroman", ""); }, true},
    {"standard font, iso8859-2 with an encoding of its own",
     [](PDF *p) { return PDF_load_font(p, "Courier", 0, "iso8859-2", ""); }, true},
    {"standard font, a user encoding",
     [](PDF *p)
     {
         const char *names[] = {
             "H",         "e",     "l",          "o", "space",     "W", "r",     "d", "a",
             "parenleft", "b",     "parenright", "c", "backslash", "A", "V",     "T", "R",
             "v",         "comma", "Y",          "s", "period",    "L", "eacute"};
         const int codes[] = {'H',  'e', 'l', 'o', ' ', 'W', 'r', 'd', 'a', '(', 'b', ')', 'c',
                              '\\', 'A', 'V', 'T', 'R', 'v', ',', 'Y', 's', '.', 'L', 0xE9};
         for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i)
             PDF_encoding_set_char(p, "leanenc", codes[i], names[i], 0);
         return PDF_load_font(p, "Helvetica", 0, "leanenc", "");
     },
     true},
    {"a second encoding of a font that has shown kerned text",
     [](PDF *p)
     {
         int first = PDF_load_font(p, "Helvetica", 0, "winansi", "");
         PDF_setfont(p, first, 10);
         PDF_show_xy(p, "AVATAR", 20, 820);
         return PDF_load_font(p, "Helvetica", 0, "iso8859-2", "");
     },
     true},
    {"symbol font with its built-in encoding",
     [](PDF *p) { return PDF_load_font(p, "Symbol", 0, "builtin", ""); }, false, false},
    {"TrueType font, winansi",
     [](PDF *p)
     {
         if (!vtest::HaveDejaVu())
             return -1;
         PDF_set_option(p, ("searchpath={" + std::string(vtest::kDejaVuDir) + "}").c_str());
         return PDF_load_font(p, "DejaVuSans", 0, "winansi", "");
     },
     true},
    {"a fallback font that takes some characters",
     [](PDF *p)
     {
         int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
         std::string opts =
             "fallbackfonts={{font=" + std::to_string(courier) + " forcechars={l o}}}";
         return PDF_load_font(p, "Helvetica", 0, "winansi", opts.c_str());
     },
     true},
};

const OptionCase kOptions[] = {
    {"no option: the lean way", "kerning=false"},
    {"spacing, scaling and rise", "kerning=false charspacing=1.5 horizscaling=90 textrise=2"},
    {"decorations and colours",
     "kerning=false underline=true strikeout=true fillcolor={rgb 1 0 0}"},
    {"slanted text", "kerning=false italicangle=-12"},
    {"outlined text", "kerning=false textrendering=1"},
    {"kerning", "kerning=true"},
    {"kerning with spacing, scaling and rise",
     "kerning=true charspacing=1.5 horizscaling=90 textrise=2"},
    {"kerning and word spacing", "kerning=true wordspacing=3"},
    {"kerning in tagged text", "kerning=true", "tagged=true"},
    {"word spacing", "kerning=false wordspacing=3"},
    {"word spacing whose adjustment has decimals", "kerning=false wordspacing=0.1234"},
    {"simulated bold", "kerning=false fakebold=true"},
    {"character references", "kerning=false charref=true"},
    {"tagged text", "kerning=false", "tagged=true"},
};

struct Written
{
    std::string content;
    std::string path;
    std::vector<double> advances;      // of the text position, per text
    std::vector<double> stringwidths;  // PDF_stringwidth of each text
    std::vector<double> linewidths;    // PDF_info_textline width of each text
    bool lean_tables = false;          // the font made its lean tables
    bool lean_kerning = false;         // and its kerning table
    double usedglyphs = 0;             // glyphs of the font marked for subsets and widths
};

struct TextFast : vtest::TextTest
{
    // text tracing keeps every lean way shut: the writer of the general way runs alone
    bool traced = false;

    // One page with every text shown at its own line, then continued once; returns the
    // content stream, the text-position advances and the measured widths.
    Written Write(const FontCase &fc, const OptionCase &oc, bool general, const std::string &name)
    {
        Written w;
        w.path = Path(name);
        bool tagged = std::string(oc.docopts) == "tagged=true";
        if (PDF_begin_document(p, w.path.c_str(), 0, oc.docopts) != 1)
        {
            ADD_FAILURE() << PDF_get_errmsg(p);
            return w;
        }
        if (tagged)
            PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 595, 842, "");
        // a font row may show text while loading: that text belongs in the P element too
        int item = tagged ? PDF_begin_item(p, "P", "") : -1;
        int f = fc.load(p);
        if (f < 0)
        {
            if (item >= 0)
                PDF_end_item(p, item);
            PDF_end_page_ext(p, "");
            if (tagged)
                PDF_end_item(p, 0);
            PDF_end_document(p, "");
            return w;
        }
        PDF_set_text_option(p, oc.options);
        if (general)
            PDF_set_text_option(p, "charref=true");
        if (traced)
            PDF_set_option(
                p, ("logging={filename={" + Path(name + ".log") + "} classes={text=1}}").c_str());
        PDF_setfont(p, f, 10);
        double y = 800;
        for (const Text &t : Texts())
        {
            PDF_show_xy2(p, t.bytes.data(), (int)t.bytes.size(), 20, y);
            double x0 = 20;
            w.advances.push_back(PDF_get_option(p, "textx", "") - x0);
            PDF_continue_text2(p, t.bytes.data(), (int)t.bytes.size());
            w.stringwidths.push_back(PDF_stringwidth2(p, t.bytes.data(), (int)t.bytes.size(), f, 10));
            if (t.bytes.size() < 1000)
                w.linewidths.push_back(PDF_info_textline(p, t.bytes.data(), (int)t.bytes.size(),
                                                         "width", ""));
            y -= 30;
        }
        PDF_show_xy2(p, "", 0, 20, 100);
        PDF_continue_text2(p, "", 0);
        if (item >= 0)
            PDF_end_item(p, item);
        w.lean_tables = Font(f)->leanready != 0;
        w.lean_kerning = w.lean_tables && Font(f)->leankernready != 0;
        w.usedglyphs = PDF_info_font(p, f, "numusedglyphs", "");
        if (traced)
            PDF_set_option(p, "logging={disable}");
        PDF_end_page_ext(p, "");
        if (tagged)
            PDF_end_item(p, 0);
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(w.path);
        w.content = vtest::PageContent(vtest::QdfText(w.path));
        return w;
    }
};

// The same content stream, the same glyphs marked used and the same text-position moves.
void ExpectSameOutput(const Written &lean, const Written &general)
{
    EXPECT_TRUE(lean.content == general.content)
        << "lean:\n" << lean.content.substr(0, 2000) << "\ngeneral:\n"
        << general.content.substr(0, 2000);
    EXPECT_EQ(general.usedglyphs, lean.usedglyphs);
    ASSERT_EQ(lean.advances.size(), general.advances.size());
    for (size_t i = 0; i < lean.advances.size(); ++i)
        EXPECT_DOUBLE_EQ(general.advances[i], lean.advances[i]) << Texts()[i].what;
}

TEST_F(TextFast, LeanAndGeneralWaysWriteAndMeasureTheSame)
{
    int row = 0;
    for (const FontCase &fc : kFonts)
        for (const OptionCase &oc : kOptions)
        {
            ++row;
            SCOPED_TRACE(std::string(fc.what) + " / " + oc.what);
            Written lean = Write(fc, oc, false, "textfast-" + std::to_string(row) + "-a.pdf");
            if (lean.content.empty() && lean.advances.empty())
                continue; // font not installed
            ASSERT_FALSE(lean.content.empty());
            if (fc.charref_neutral)
            {
                Written general =
                    Write(fc, oc, true, "textfast-" + std::to_string(row) + "-b.pdf");
                ExpectSameOutput(lean, general);
            }
            // rows with simulated bold compare the two ways only
            if (std::string(oc.options).find("fakebold") == std::string::npos)
            {
                for (size_t i = 0; i < lean.advances.size(); ++i)
                    EXPECT_DOUBLE_EQ(lean.stringwidths[i], lean.advances[i]) << Texts()[i].what;
            }
            if (std::string(oc.options) == "kerning=false" ||
                std::string(oc.options) == "kerning=true")
            {
                for (size_t i = 0; i < lean.linewidths.size(); ++i)
                    EXPECT_NEAR(lean.stringwidths[i], lean.linewidths[i], 1e-9)
                        << Texts()[i].what;
            }
            if (fc.extractable && (std::string(oc.options) == "kerning=false" ||
                                   std::string(oc.options) == "kerning=true"))
            {
                std::string text = vtest::PdfToText(lean.path);
                EXPECT_NE(std::string::npos, text.find("AVATAR To Wave, Yes. LT"))
                    << text.substr(0, 300);
                EXPECT_NE(std::string::npos, text.find("Hello World")) << text.substr(0, 300);
                EXPECT_NE(std::string::npos, text.find("a(b)c\\d(e")) << text.substr(0, 300);
            }
        }
}

TEST_F(TextFast, PlainTextTakesTheLeanWayAndItsBytesAreExact)
{
    // what the lean way writes for bytes that need escapes, and that it made its tables
    FontCase helvetica = kFonts[0];
    Written w = Write(helvetica, kOptions[0], false, "textfast-exact.pdf");
    EXPECT_TRUE(w.lean_tables);
    EXPECT_NE(std::string::npos, w.content.find("20 800 Td\n(Hello World)Tj\n(Hello World)'\n"))
        << w.content.substr(0, 400);
    EXPECT_NE(std::string::npos, w.content.find("(a\\(b\\)c\\\\d\\(e)Tj\n")) << w.content;
    // qpdf shows strings with bytes above 0x7E in hexadecimal
    EXPECT_NE(std::string::npos, w.content.find("<e974e92080" "99ffa9>Tj\n"));
    EXPECT_NE(std::string::npos, w.content.find("(W)Tj\n(W)'\n"));
    EXPECT_NE(std::string::npos, w.content.find("(\\(\\(a\\)\\)\\\\\\\\b\\()Tj\n")) << w.content;
    EXPECT_NE(std::string::npos, w.content.find("(zQzQ\\(zQ\\)zQ\\\\Qz)Tj\n"));
    EXPECT_NE(std::string::npos, w.content.find("(abcdefghijklmn\\))Tj\n"));
    EXPECT_NE(std::string::npos, w.content.find("(" + std::string(256, 'm') + ")Tj\n"));
    // the empty show writes nothing, the empty continue_text moves down with an empty string
    EXPECT_EQ(")'\n0 -190 Td\n()Tj\nET\n", w.content.substr(w.content.size() - 21));
    // the general way leaves the tables alone
    Written g = Write(helvetica, kOptions[0], true, "textfast-exact-general.pdf");
    EXPECT_FALSE(g.lean_tables);
    EXPECT_FALSE(g.lean_kerning);

    // kerned pairs with the amounts of the font's metrics: a kerned text is an array, which
    // has no next-line operator of its own
    Written k = Write(helvetica, kOptions[5], false, "textfast-exact-kerned.pdf");
    EXPECT_TRUE(k.lean_kerning);
    const std::string kerned = "[(A)70(V)80(A)120(T)120(AR )50(T)120(o )40(W)40(a)20(v)25(e)15(, )"
                               "90(Y)140(es)15(.)60( L)110(T)]TJ\n";
    EXPECT_NE(std::string::npos, k.content.find(kerned + "0 -10 Td\n" + kerned)) << k.content;
    EXPECT_NE(std::string::npos, k.content.find("[<c0>70<5620c5>120(T )90<dd>140(o)]TJ\n"));
    // no pair kerned: a plain string with the next-line operator
    EXPECT_NE(std::string::npos, k.content.find("(a\\(b\\)c\\\\d\\(e)Tj\n(a\\(b\\)c\\\\d\\(e)'\n"));
}

} // namespace

namespace
{

TEST_F(TextFast, TextOfMarksOnlyWritesTheEmptyString)
{
    // direction marks have no glyph: the string of their codes is empty, not what the
    // stack held before
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false textformat=utf8");
            PDF_setfont(p, font, 10);
            PDF_show_xy(p, "\xE2\x80\x8E\xE2\x80\x8F", 20, 700);
            PDF_show(p, "ok");
        });
    EXPECT_EQ("BT\n/F0 10 Tf\n10 TL\n20 700 Td\n()Tj\n(ok)Tj\nET\n", content);
}

} // namespace

namespace
{

TEST_F(TextFast, RepeatedMovesFollowTheNumberSettingsOfTheirTime)
{
    // the same move, once with the places of each setting: a move written before is not
    // taken over when the places changed in between, nor a move that differs in a bit
    auto lines = [&](bool general)
    {
        PDF_set_text_option(p, general ? "kerning=false charref=true" : "kerning=false");
        PDF_setfont(p, font, 10);
        PDF_show_xy(p, "a", 20.0625, 700);
        PDF_show_xy(p, "b", 40.125, 700);
        PDF_set_option(p, "floatdigits=3");
        PDF_show_xy(p, "c", 60.1875, 700);
        PDF_show_xy(p, "d", 80.25, 700);
        PDF_set_option(p, "floatdigits=4");
        PDF_show_xy(p, "e", 100.3125, 700);
        PDF_show_xy(p, "f", 120.375 + 1e-12, 700);
    };
    std::string lean = Content([&] { lines(false); });
    EXPECT_EQ("BT\n/F0 10 Tf\n10 TL\n20.0625 700 Td\n(a)Tj\n20.0625 0 Td\n(b)Tj\n20.063 0 Td\n"
              "(c)Tj\n20.063 0 Td\n(d)Tj\n20.0625 0 Td\n(e)Tj\n20.0625 0 Td\n(f)Tj\nET\n",
              lean);
    EXPECT_EQ(lean, Content([&] { lines(true); }));
}

} // namespace

namespace
{

TEST_F(TextFast, LeanGlyphStringsWriteAsTheGeneralWriter)
{
    // converted glyphs of a simple font go out in one write, word spacing formatted once; the
    // general writer, alone under the text trace, must write the same bytes and mark the
    // same glyphs
    int row = 0;
    for (const FontCase &fc : kFonts)
        for (const OptionCase &oc : kOptions)
        {
            ++row;
            SCOPED_TRACE(std::string(fc.what) + " / " + oc.what);
            traced = false;
            Written lean = Write(fc, oc, true, "textglyphs-" + std::to_string(row) + "-a.pdf");
            if (lean.content.empty() && lean.advances.empty())
                continue; // font not installed
            traced = true;
            Written general = Write(fc, oc, true, "textglyphs-" + std::to_string(row) + "-b.pdf");
            traced = false;
            ASSERT_FALSE(lean.content.empty());
            ExpectSameOutput(lean, general);
        }
}

} // namespace

namespace
{

// Glyph strings of fitted lines take each glyph's code from a table of the font that learns
// the code once the glyph is marked used; what the table follows (the used-glyph set, the
// code tables and code map, the space glyph, the master a copy shares it with) must never
// leave an entry in use that the general writer would not write. Every row is written twice,
// the lean way and under the text trace, and all its documents must be the same.
struct GlyphTable : vtest::TextTest
{
    bool general = false;
    std::vector<std::string> paths;
    std::vector<double> used; // numusedglyphs of each font at each document's end

    int Load(const char *name, const char *enc, const std::string &opts = "")
    {
        int f = PDF_load_font(p, name, 0, enc, opts.c_str());
        EXPECT_GE(f, 0) << name << ": " << PDF_get_errmsg(p);
        return f;
    }

    // Fits `text` box after box, two boxes of `width` on a page, until it ends.
    void Fit(int font, const std::string &text, const std::string &opts, double width)
    {
        std::string o = "font=" + std::to_string(font) + " fontsize=10 kerning=false " + opts;
        int tf = PDF_create_textflow(p, text.data(), (int)text.size(), o.c_str());
        ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
        std::string r = "_boxfull";
        for (int page = 0; page < 20 && r == "_boxfull"; ++page)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            for (int box = 0; box < 2 && r == "_boxfull"; ++box)
                r = PDF_fit_textflow(p, tf, 30, 700 - box * 300, 30 + width, 820 - box * 300,
                                     "");
            PDF_end_page_ext(p, "");
        }
        EXPECT_EQ("_stop", r);
        PDF_delete_textflow(p, tf);
    }

    // Three documents, each loading the font with `opts`; the later ones show glyphs the
    // first marked, and new ones.
    void NextDocuments(const std::string &name, const char *opts)
    {
        for (int doc = 0; doc < 3; ++doc)
        {
            Begin(name + std::to_string(doc));
            int f = Load("NimbusSans-Regular", "winansi", opts);
            Fit(f, doc == 0 ? "abc def ghi jkl mno pqr" : "abc xyz (uvw) def QRS tuv",
                "alignment=justify", 90);
            End({f});
        }
    }

    void Begin(const std::string &name)
    {
        paths.push_back(Path(name + (general ? "-general.pdf" : "-lean.pdf")));
        ASSERT_EQ(1, PDF_begin_document(p, paths.back().c_str(), 0, ""));
        if (general)
            PDF_set_option(p, ("logging={filename={" + paths.back() + ".log} classes={text=1}}")
                                  .c_str());
    }

    // Ends the document; the first font's glyph table (its master's for a copy) is made
    // the lean way only.
    void End(std::initializer_list<int> fonts)
    {
        for (int f : fonts)
            used.push_back(PDF_info_font(p, f, "numusedglyphs", ""));
        const pdf_font *font = Font(*fonts.begin());
        if (font->masterfont >= 0)
            font = Font(font->masterfont);
        EXPECT_EQ(!general, font->leanglyphsready != 0) << paths.back();
        if (general)
            PDF_set_option(p, "logging={disable}");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    }
};

const char kEscapes[] = "(a) b\\c d) (e f( g\\ \\h i) j (k) l\\m (n) o) p( q\\r s (t) u) v w\\x";

struct GlyphTableCase
{
    const char *what;
    bool nimbus; // needs the Type 1 font of Nimbus Sans, "NimbusSans-Regular", embedded
    std::function<void(GlyphTable &)> write;
};

const char kNimbusType1[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular";

const GlyphTableCase kGlyphTableCases[] = {
    {"escaped codes, bytes above 0x7F and the space glyph with and without adjustment", false,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-escapes");
         int f = t.Load("Helvetica", "winansi");
         std::string text = std::string(kEscapes) + " caf\xE9 na\xEFve \xA9 \xBD \xFC\xDF";
         t.Fit(f, text, "alignment=justify", 90);
         // lines without word spacing, and lines that keep their trailing spaces
         t.Fit(f, text, "alignment=left", 90);
         t.Fit(f, "right (a)   \nside\\  \nof ( the   \nbox", "alignment=right wordspacing=2", 150);
         t.End({f});
     }},
    {"kerned pairs, with and without word spacing, beside escaped codes", false,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-kerned");
         int f = t.Load("Helvetica", "winansi");
         std::string text = std::string("AVATAR To Wave, Yes. LT (AV) T\\Vo ") + kEscapes;
         t.Fit(f, text, "kerning=true alignment=justify", 90);
         t.Fit(f, text, "kerning=true alignment=left", 90);
         t.Fit(f, "Te (Wa)  \nVo\\  \nAV ( Ty  \nYo", "kerning=true alignment=right wordspacing=2",
               150);
         t.End({f});
     }},
    {"a code map between the encoding and the written codes, to glyphs above 255", false,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-codemap");
         int f = t.Load("Helvetica", "iso8859-15");
         EXPECT_NE(nullptr, t.Font(f)->codemap);
         EXPECT_GT(t.Font(f)->ft.code2gid[0xA4], 255);
         t.Fit(f, std::string(kEscapes) + " \xA4\xA6 \xA8\xB4 \xB8\xBC \xBD\xBE \xA4(\xA6) \xE9",
               "alignment=justify", 90);
         t.End({f});
     }},
    {"glyphs above 255 of an embedded font", true,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-highglyphs");
         int f = t.Load("NimbusSans-Regular", "winansi", "embedding");
         std::string high;
         for (int c = 0x80; c < 0x100; ++c)
             if (t.Font(f)->ft.code2gid[c] > 255)
                 high += (char)c;
         EXPECT_GE(high.size(), 5u);
         std::string text;
         for (size_t i = 0; i < high.size(); ++i)
             text += std::string("w") + high[i] + (i % 3 == 2 ? ") " : " ");
         t.Fit(f, text + kEscapes, "alignment=justify", 90);
         t.End({f});
     }},
    {"the used-glyph set of a font loaded again in the next document", true,
     [](GlyphTable &t) { t.NextDocuments("glyphtable-nextdoc", "embedding"); }},
    {"the used-glyph set cleared while the table holds its marks", true,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-cleared");
         int f = t.Load("NimbusSans-Regular", "winansi", "embedding");
         t.Fit(f, "abc def ghi jkl mno pqr", "alignment=justify", 90);
         // the font's own set-up starts the set again
         t.Font(f)->usage &= ~PDF_FONT_SUBSETSETUP;
         pdf_set_initial_subset(t.p, t.Font(f));
         EXPECT_EQ(1, PDF_info_font(t.p, f, "numusedglyphs", ""));
         t.Fit(f, "abc def ghi jkl mno pqr", "alignment=justify", 90);
         t.End({f});
     }},
    {"a font kept for the next document", true,
     [](GlyphTable &t) { t.NextDocuments("glyphtable-kept", "embedding keepfont"); }},
    {"a style copy marks glyphs in its master's set", true,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-zombie");
         int m = t.Load("NimbusSans-Regular", "winansi", "embedding");
         int z = t.Load("NimbusSans-Regular", "winansi", "embedding fontstyle=bold");
         EXPECT_EQ(m, t.Font(z)->masterfont);
         t.Fit(z, "abc def (ghi) jkl mno", "alignment=justify", 60);
         t.Fit(m, "abc xyz def uvw (ghi) QRS", "alignment=justify", 60);
         t.Fit(z, "xyz QRS abc ABC", "alignment=justify", 60);
         t.End({m, z});
     }},
    {"a fallback font that takes some characters", false,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-fallback");
         int courier = t.Load("Courier", "winansi");
         int f = t.Load("Helvetica", "winansi",
                        "fallbackfonts={{font=" + std::to_string(courier) + " forcechars={l o}}}");
         t.Fit(f, std::string("Hello World ") + kEscapes + " hello world", "alignment=justify",
               90);
         t.End({f, courier});
     }},
    {"codes handed out on demand, in subsequent fonts", false,
     [](GlyphTable &t)
     {
         t.Begin("glyphtable-ondemand");
         int f = t.Load("Helvetica", "unicode");
         std::string text;
         // '<' would begin an inline option list
         std::vector<int> chars;
         for (int u = 0x21; u < 0x17F; ++u)
             if ((u < 0x7F && u != '<') || u >= 0xA1)
                 chars.push_back(u);
         for (int u = 0x2013; u <= 0x203A; ++u)
             chars.push_back(u);
         for (int u : {0x0192, 0x02C6, 0x02C7, 0x02D8, 0x02D9, 0x02DA, 0x02DB, 0x02DC, 0x02DD,
                       0x20AC, 0x2122, 0x2212, 0xFB01, 0xFB02})
             chars.push_back(u);
         for (int u : chars)
             text += vtest::Utf8(u) + (u % 7 == 0 ? " (" : u % 5 == 0 ? ") " : "");
         t.Fit(f, text + " " + text, "alignment=justify textformat=utf8", 120);
         EXPECT_GE(t.Font(f)->nextsubfont, 0);
         t.End({f});
     }},
};

TEST_F(GlyphTable, LeanStringsFollowWhatTheTableLearned)
{
    bool nimbus = vtest::HaveFile(std::string(kNimbusType1) + ".t1") &&
                  vtest::HaveFile(std::string(kNimbusType1) + ".afm");
    if (!nimbus)
        std::cerr << "[ SKIPPED ] rows with " << kNimbusType1
                  << ".t1 and .afm (Debian package fonts-urw-base35)\n";
    // each way on an object of its own: a kept font would carry its marks over
    auto run = [&](const GlyphTableCase &c, bool gen)
    {
        PDF_delete(p);
        p = env.New();
        std::string base = kNimbusType1;
        PDF_set_option(p, ("FontAFM={NimbusSans-Regular {" + base + ".afm}} "
                           "FontOutline={NimbusSans-Regular {" + base + ".t1}}")
                              .c_str());
        paths.clear();
        used.clear();
        general = gen;
        c.write(*this);
    };
    for (const GlyphTableCase &c : kGlyphTableCases)
    {
        SCOPED_TRACE(c.what);
        if (c.nimbus && !nimbus)
            continue;
        run(c, false);
        std::vector<std::string> lean = paths;
        std::vector<double> leanused = used;
        run(c, true);
        ASSERT_EQ(lean.size(), paths.size());
        EXPECT_EQ(leanused, used);
        for (size_t i = 0; i < lean.size(); ++i)
        {
            EXPECT_QPDF_OK(lean[i]);
            EXPECT_QPDF_OK(paths[i]);
            EXPECT_TRUE(vtest::StableQdf(lean[i]) == vtest::StableQdf(paths[i])) << lean[i];
            // the subset holds what the strings draw
            EXPECT_EQ(vtest::PdfToText(paths[i]), vtest::PdfToText(lean[i])) << lean[i];
        }
    }
}

} // namespace

namespace
{

// A client allocator that refuses the glyph table alone.
struct TableRefusal
{
    static inline long live = 0;
    static inline int refused = 0;
    static void *Alloc(PDF *, size_t size, const char *caller)
    {
        if (caller != nullptr && strcmp(caller, "lean_glyph_table") == 0)
        {
            ++refused;
            return nullptr;
        }
        ++live;
        return malloc(size);
    }
    static void *Realloc(PDF *p, void *mem, size_t size, const char *caller)
    {
        if (mem == nullptr)
            return Alloc(p, size, caller);
        return realloc(mem, size);
    }
    static void Free(PDF *, void *mem)
    {
        if (mem != nullptr)
            --live;
        free(mem);
    }
};

TEST(GlyphTableMemory, ARefusedTableRaisesOutOfMemoryAndLeavesNothingBehind)
{
    TableRefusal::live = 0;
    TableRefusal::refused = 0;
    PDF *p = PDF_new2(nullptr, TableRefusal::Alloc, TableRefusal::Realloc, TableRefusal::Free,
                      nullptr);
    ASSERT_NE(nullptr, p);
    std::string path = vtest::TempPath("glyphtable-refused.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int tf = PDF_create_textflow(
        p, "abc def ghi jkl mno pqr",  0,
        ("font=" + std::to_string(f) + " fontsize=10 kerning=false alignment=justify").c_str());
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    int errnum = VTEST_PDF_ERRNUM(p, PDF_fit_textflow(p, tf, 30, 700, 120, 820, ""));
    EXPECT_EQ(1000, errnum) << PDF_get_errmsg(p);
    EXPECT_EQ(1, TableRefusal::refused);
    PDF_delete(p);
    EXPECT_EQ(0, TableRefusal::live);
}

} // namespace
