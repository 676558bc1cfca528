// Damaged font files loaded by a client: every fault is found when the font is loaded,
// reported by its number under errorpolicy=return, and the document goes on to a file that
// independent readers accept.
#include "font_test_util.h"
#include "sfnt_edit.h"

#include "../fontfile/tt_test_util.h"

using vtest::FontTest;
using vtest::GetBE;
using vtest::PutBE;
using vtest::Sfnt;

namespace
{

const vtest::SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "fonts-dejavu-core"};
const vtest::SystemFont kNimbus = {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                   "fonts-urw-base35"};

std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/fontfile/" + name;
}

} // namespace

struct HostileFontTest : FontTest
{
    std::string path;

    // One document: the font file loaded under errorpolicy=return with `opts` and, when it
    // loads, `text` shown in it; then a line of Helvetica. Returns the load's result; the
    // load's error number goes to `errnum`. Nothing may be raised, and the file must pass qpdf.
    int LoadAndShow(const std::string &file, const std::string &opts, int *errnum,
                    std::string *msg = nullptr, const std::string &encoding = "winansi",
                    const std::string &text = "Hello")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        path = Path("hostile." + name + ".pdf");
        PDF_set_option(p, ("FontOutline={Hostile {" + file + "}}").c_str());
        int h = -2;
        *errnum = 0;
        int raised = Errnum([&] {
            PDF_begin_document(p, path.c_str(), 0, "");
            PDF_begin_page_ext(p, 595, 842, "");
            h = PDF_load_font(p, "Hostile", 0, encoding.c_str(), ("errorpolicy=return " + opts).c_str());
            if (h == -1)
            {
                *errnum = PDF_get_errnum(p);
                if (msg != nullptr)
                    *msg = PDF_get_errmsg(p);
            }
            else if (!text.empty())
            {
                PDF_setfont(p, h, 24);
                PDF_show_xy(p, text.c_str(), 72, 700);
            }
            int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_setfont(p, helv, 12);
            PDF_show_xy(p, "after the font", 72, 600);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_EQ(0, raised) << PDF_get_errmsg(p);
        if (raised == 0)
        {
            EXPECT_QPDF_OK(path);
        }
        return h;
    }
};

// ---- damaged TrueType tables ---------------------------------------------------------------------

struct TableDamage
{
    const char *fault;
    void (*damage)(Sfnt &s);
};

void SetLocaEntry(Sfnt &s, int g, unsigned long v)
{
    bool longfmt = GetBE(*s.Table("head"), 50, 2) == 1;
    if (longfmt)
        PutBE(*s.Table("loca"), 4 * static_cast<size_t>(g), v, 4);
    else
        PutBE(*s.Table("loca"), 2 * static_cast<size_t>(g), v / 2, 2);
}

const TableDamage kTableDamage[] = {
    {"glyf_empty", [](Sfnt &s) { s.Table("glyf")->clear(); }},
    {"loca_empty", [](Sfnt &s) { s.Table("loca")->clear(); }},
    {"head_empty", [](Sfnt &s) { s.Table("head")->clear(); }},
    {"hhea_empty", [](Sfnt &s) { s.Table("hhea")->clear(); }},
    {"hmtx_empty", [](Sfnt &s) { s.Table("hmtx")->clear(); }},
    {"maxp_empty", [](Sfnt &s) { s.Table("maxp")->clear(); }},
    {"unitsPerEm_1", [](Sfnt &s) { PutBE(*s.Table("head"), 18, 1, 2); }},
    {"unitsPerEm_15", [](Sfnt &s) { PutBE(*s.Table("head"), 18, 15, 2); }},
    {"unitsPerEm_65535", [](Sfnt &s) { PutBE(*s.Table("head"), 18, 65535, 2); }},
    {"loca_descending", [](Sfnt &s) { SetLocaEntry(s, 40, 0); }},
    {"loca_past_glyf",
     [](Sfnt &s)
     {
         size_t ng = GetBE(*s.Table("maxp"), 4, 2);
         SetLocaEntry(s, static_cast<int>(ng), s.Table("glyf")->size() + 1024);
     }},
    {"indexToLocFormat_wrong",
     [](Sfnt &s) { PutBE(*s.Table("head"), 50, 1 - GetBE(*s.Table("head"), 50, 2), 2); }},
    {"maxp_count_beyond_loca",
     [](Sfnt &s) { PutBE(*s.Table("maxp"), 4, GetBE(*s.Table("maxp"), 4, 2) + 100, 2); }},
};

void PrintTo(const TableDamage &d, std::ostream *os)
{
    *os << d.fault;
}

struct TableDamageTest : HostileFontTest, ::testing::WithParamInterface<TableDamage>
{
};

TEST_P(TableDamageTest, RefusedAtLoadAndTheDocumentGoesOn)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    Sfnt s = Sfnt::Read(kDejaVu.path);
    GetParam().damage(s);
    std::string file = s.Write(std::string("damaged-") + GetParam().fault + ".ttf");
    int errnum = 0;
    std::string msg;
    EXPECT_EQ(-1, LoadAndShow(file, "embedding", &errnum, &msg));
    EXPECT_EQ(7073, errnum) << msg;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("after the font"));
}

INSTANTIATE_TEST_SUITE_P(TrueType, TableDamageTest, ::testing::ValuesIn(kTableDamage),
                         [](const auto &info) { return std::string(info.param.fault); });

// ---- strings of the font file ------------------------------------------------------------------

// Replaces every `from` in the table by `to` of the same length.
void ReplaceAll(std::string *table, const std::string &from, const std::string &to)
{
    for (size_t pos = table->find(from); pos != std::string::npos; pos = table->find(from, pos + 1))
        table->replace(pos, from.size(), to);
}

// Names beginning like a UTF-16 mark are copied as the bytes they are: no reading past the
// string (the sanitizer build sees it), and the font still serves the document.
TEST_F(HostileFontTest, NamesBeginningLikeUtf16MarksAreBytes)
{
    Sfnt sing = Sfnt::Read(Fixture("glyphlet-sing.ttf"));
    std::string *t = sing.Table("SING");
    ASSERT_NE(nullptr, t);
    // a unique name filling all 28 bytes, after a mark
    t->replace(16, 28, "\xFE\xFF" + std::string(26, 'A'));
    int errnum = 0;
    LoadAndShow(sing.Write("sing-name-fe-ff.ttf"), "embedding", &errnum, nullptr, "unicode", "");
    EXPECT_EQ(0, errnum);

    VTEST_REQUIRE_FONT(kNimbus);
    Sfnt cff = Sfnt::Read(kNimbus.path);
    t = cff.Table("CFF ");
    ASSERT_NE(nullptr, t);
    ReplaceAll(t, "Nimbus Sans", "\xFE\xFFmbus Sans");
    ReplaceAll(t, "Copyright", "\xFF\xFEpyright");
    ReplaceAll(t, "Regular", "\xFE\xFFgular");
    std::string file = cff.Write("cff-names-fe-ff.otf");
    for (const char *opts : {"embedding", "embedding subsetting=false", ""})
    {
        SCOPED_TRACE(opts);
        LoadAndShow(file, opts, &errnum);
        EXPECT_EQ(0, errnum);
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello")) << path;
    }
}

// What mutool and poppler complain about when they draw the file.
std::string ReaderWarnings(const std::string &pdf)
{
    std::string out, all;
    vtest::RunCommand("mutool draw -q -o /dev/null " + vtest::ShellQuote(pdf) + " 2>&1", &out);
    // the Debian build has no colour management
    size_t icc = out.find("warning: ICC support is not available\n");
    if (icc != std::string::npos)
        out.erase(icc, strlen("warning: ICC support is not available\n"));
    all += out;
    vtest::RunCommand("pdftoppm -r 36 " + vtest::ShellQuote(pdf) + " 2>&1 >/dev/null", &out);
    all += out;
    vtest::RunCommand("pdffonts " + vtest::ShellQuote(pdf) + " 2>&1 >/dev/null", &out);
    return all + out;
}

// ---- names the file gives -------------------------------------------------------------------------

// A 'name' table of Windows Unicode records: family (1), full name (4), PostScript name (6).
std::string NameTable(const std::u16string &family, const std::u16string &psname)
{
    std::vector<std::pair<int, std::u16string>> recs = {{1, family}, {4, family}, {6, psname}};
    std::string head(6 + 12 * recs.size(), '\0'), storage;
    PutBE(head, 2, recs.size(), 2);
    PutBE(head, 4, head.size(), 2);
    for (size_t i = 0; i < recs.size(); ++i)
    {
        size_t r = 6 + 12 * i;
        PutBE(head, r, 3, 2);
        PutBE(head, r + 2, 1, 2);
        PutBE(head, r + 4, 0x409, 2);
        PutBE(head, r + 6, static_cast<unsigned long>(recs[i].first), 2);
        PutBE(head, r + 8, 2 * recs[i].second.size(), 2);
        PutBE(head, r + 10, storage.size(), 2);
        for (char16_t c : recs[i].second)
        {
            storage += static_cast<char>(c >> 8);
            storage += static_cast<char>(c & 0xFF);
        }
    }
    return head + storage;
}

// The name pdffonts lists for the first font, without a subset tag.
std::string FirstFontName(const std::string &pdf)
{
    std::string out = vtest::ToolOutput("pdffonts", pdf);
    size_t line = out.find('\n', out.find("----"));
    if (line == std::string::npos)
        return "";
    std::string name = out.substr(line + 1, out.find(' ', line + 1) - line - 1);
    return name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
}

// A PostScript name from the file is written only when it is a sound PDF name; otherwise one
// is derived from its printable bytes, or from the client's name.
TEST_F(HostileFontTest, UnsoundFontNamesAreReplaced)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::u16string copyright = u"Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.\n";
    while (copyright.size() < 975)
        copyright += u"Permission is hereby granted, free of charge, to any person. ";
    struct Case
    {
        const char *fault;
        std::u16string psname;
        std::string written;
    } cases[] = {
        {"sound", u"Sound-Name_1.2", "Sound-Name_1.2"},
        {"delimiters", u"My Font (Bold) <x> [y] {z} /%#", "MyFontBoldxyz"},
        {"copyright", copyright, "Copyrightc2003byBitstream,Inc.AllRightsReserved.Permissionisher"},
        {"high bytes", u"Caf\u00E9 Gr\u00FC\u00DFe", "CafGre"},
        {"only delimiters", u"() <>", "Hostile"},
        {"64 bytes", std::u16string(64, u'N'), std::string(63, 'N')},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Sfnt s = Sfnt::Read(kDejaVu.path);
        *s.Table("name") = NameTable(u"Family", c.psname);
        int errnum = 0;
        LoadAndShow(s.Write("font-name.ttf"), "embedding", &errnum);
        ASSERT_EQ(0, errnum);
        EXPECT_EQ(c.written, FirstFontName(path));
        EXPECT_EQ("", ReaderWarnings(path));
    }
}

// ---- tables read when a text asks for them -------------------------------------------------------

// A 'GSUB' table whose offsets point outside it is found at load: the font loads without its
// features (with a warning) and a text asking for them is set without them.
TEST_F(HostileFontTest, BrokenGsubIsDroppedAtLoad)
{
    const std::string fixture = std::string(VELLOX_FIXTURES) + "/gsub/gsub-lookups.ttf";
    struct Case
    {
        const char *fault;
        void (*damage)(std::string &gsub);
    } cases[] = {
        {"lookup list beyond the table", [](std::string &g) { PutBE(g, 8, 0xFFF0, 2); }},
        {"subtable beyond the table",
         [](std::string &g)
         {
             size_t list = GetBE(g, 8, 2);
             size_t lookup = list + GetBE(g, list + 2, 2);
             PutBE(g, lookup + 6, 0xFFF0, 2);
         }},
        {"lookup count beyond the table",
         [](std::string &g) { PutBE(g, GetBE(g, 8, 2), 0x7FFF, 2); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Sfnt s = Sfnt::Read(fixture);
        c.damage(*s.Table("GSUB"));
        std::string file = s.Write(std::string("gsub-broken-") + std::to_string(&c - cases) + ".ttf");
        std::string log = Path(std::string("gsub-broken-") + std::to_string(&c - cases) + ".log");
        remove(log.c_str());
        path = Path("gsub-broken.pdf");
        PDF_set_option(p, ("FontOutline={Hostile {" + file + "}}").c_str());
        int raised = Errnum([&] {
            PDF_begin_document(p, path.c_str(), 0, "");
            PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
            PDF_begin_page_ext(p, 595, 842, "");
            int h = PDF_load_font(p, "Hostile", 0, "unicode", "errorpolicy=return embedding");
            EXPECT_GE(h, 0) << PDF_get_errmsg(p);
            PDF_fit_textline(p, "fifl", 0, 72, 700,
                             ("textformat=utf8 fontsize=24 features={liga} font=" + std::to_string(h)).c_str());
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
            PDF_set_option(p, "logging={disable}");
        });
        EXPECT_EQ(0, raised) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("fifl"));
        EXPECT_NE(std::string::npos, vtest::ReadFile(log).find("7073")) << vtest::ReadFile(log);
    }
}

// A 'GPOS' table of a few kilobytes whose pair sets are all one: every covered glyph kerns
// with every glyph of the set. Kerning is read by default, so the pairs are bounded by the
// table's size, not by the product.
TEST_F(HostileFontTest, SharedPairSetsAreBoundedByTheTableSize)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    const unsigned n = 2000, m = 2000;
    std::string g(44, '\0');
    PutBE(g, 0, 0x00010000, 4);
    PutBE(g, 4, 10, 2);  // ScriptList
    PutBE(g, 6, 30, 2);  // FeatureList
    PutBE(g, 8, 44, 2);  // LookupList
    g += std::string(4, '\0');
    std::string script("\x00\x01" "DFLT" "\x00\x08" "\x00\x04\x00\x00"
                       "\x00\x00\xFF\xFF\x00\x01\x00\x00", 20);
    g.replace(10, 20, script);
    std::string feature("\x00\x01" "kern" "\x00\x08" "\x00\x00\x00\x01\x00\x00", 14);
    g.replace(30, 14, feature);
    std::string lookups("\x00\x01\x00\x04" "\x00\x02\x00\x00\x00\x01\x00\x08", 12);
    g.replace(44, 12, lookups);
    g.resize(56);
    // PairPos format 1: n pair sets, every offset the same set of m pairs
    std::string pp(10 + 2 * n, '\0');
    PutBE(pp, 0, 1, 2);
    PutBE(pp, 2, 10 + 2 * n, 2);
    PutBE(pp, 4, 4, 2);
    PutBE(pp, 8, n, 2);
    for (unsigned i = 0; i < n; ++i)
        PutBE(pp, 10 + 2 * i, 14 + 4 * n, 2);
    std::string cov(4 + 2 * n, '\0');
    PutBE(cov, 0, 1, 2);
    PutBE(cov, 2, n, 2);
    for (unsigned i = 0; i < n; ++i)
        PutBE(cov, 4 + 2 * i, 1 + i, 2);
    std::string set(2 + 4 * m, '\0');
    PutBE(set, 0, m, 2);
    for (unsigned j = 0; j < m; ++j)
    {
        PutBE(set, 2 + 4 * j, 1 + j, 2);
        PutBE(set, 4 + 4 * j, static_cast<unsigned long>(-50) & 0xFFFF, 2);
    }
    g += pp + cov + set;
    Sfnt s = Sfnt::Read(kDejaVu.path);
    s.Remove("GPOS");
    s.Remove("kern");
    s.tables.emplace_back("GPOS", g);
    std::string file = s.Write("gpos-shared-pair-sets.ttf");
    PDF_set_option(p, ("FontOutline={Hostile {" + file + "}}").c_str());
    int h = PDF_load_font(p, "Hostile", 0, "unicode", "errorpolicy=return");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    double pairs = PDF_info_font(p, h, "kerningpairs", "");
    EXPECT_GT(pairs, 0);
    EXPECT_LE(pairs, 64.0 * static_cast<double>(g.size()));
}

// ---- truncated files ----------------------------------------------------------------------------

// A font file cut short is a damaged font (7073), however early it ends, and a Type 1
// program whose segments end early fails its load when it is to be embedded (2500), not the
// end of the document.
TEST_F(HostileFontTest, TruncatedFilesFailTheirLoad)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::string font = vtest::ReadFile(kDejaVu.path);
    for (size_t n : {size_t(4), size_t(10), size_t(20), font.size() / 2})
    {
        SCOPED_TRACE(n);
        std::string file = vtest::WriteTemp("truncated-" + std::to_string(n) + ".ttf", font.data(), n);
        int errnum = 0;
        std::string msg;
        EXPECT_EQ(-1, LoadAndShow(file, "", &errnum, &msg));
        EXPECT_EQ(7073, errnum) << msg;
    }

    const std::string dir = std::string(VELLOX_FIXTURES) + "/type1/";
    std::string pfb = vtest::ReadFile(dir + "NimbusSans-Cut.pfb");
    std::string cut = vtest::WriteTemp("nimbus-cut-short.pfb", pfb.data(), pfb.size() / 2);
    PDF_set_option(p, ("FontAFM={Hostile {" + dir + "NimbusSans-Cut.afm}}").c_str());
    int errnum = 0;
    std::string msg;
    EXPECT_EQ(-1, LoadAndShow(cut, "embedding", &errnum, &msg));
    EXPECT_EQ(2500, errnum) << msg;
    // without embedding the metrics serve and the program is not read
    EXPECT_LE(0, LoadAndShow(cut, "", &errnum, &msg)) << msg;
}

// ---- CMaps ----------------------------------------------------------------------------------------

// A damaged CMap file for a CJK font is parsed when the font is loaded: the load fails by its
// number under errorpolicy=return, not the first text in the font.
TEST_F(HostileFontTest, DamagedCMapFailsTheLoad)
{
    const std::string head = "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n"
                             "12 dict begin\nbegincmap\n/CMapName /UniJIS-UCS2-H def\n"
                             "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    struct Case
    {
        const char *fault;
        std::string body;
    } cases[] = {
        {"range closed by the wrong operator", "1 begincidrange\n<0041> <0042> 34\nendbfchar\n"},
        {"range without its CID", "1 begincidrange\n<0041> <0042>\nendcidrange\n"},
        {"range never closed", "1 begincidrange\n<0041> <0042> 34\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string text = head + c.body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        std::string file = vtest::WriteTemp("damaged.cmap", text.data(), text.size());
        PDF_set_option(p, ("CMap={UniJIS-UCS2-H {" + file + "}}").c_str());
        path = Path("damaged-cmap.pdf");
        int errnum = -1;
        std::string msg;
        int raised = Errnum([&] {
            PDF_begin_document(p, path.c_str(), 0, "");
            PDF_begin_page_ext(p, 595, 842, "");
            int h = PDF_load_font(p, "HeiseiMin-W3", 0, "UniJIS-UCS2-H", "errorpolicy=return");
            errnum = h == -1 ? PDF_get_errnum(p) : 0;
            msg = PDF_get_errmsg(p);
            if (h >= 0)
            {
                PDF_setfont(p, h, 24);
                PDF_show_xy(p, "\x00\x41", 72, 700);
            }
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_EQ(0, raised) << PDF_get_errmsg(p);
        EXPECT_TRUE(errnum >= 7102 && errnum <= 7106) << errnum << " " << msg;
        if (raised == 0)
        {
            EXPECT_QPDF_OK(path);
        }
        PDF_delete(p);
        p = env.New();
    }
}
