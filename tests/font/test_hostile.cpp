// Damaged font files loaded by a client: every fault is found when the font is loaded,
// reported by its number under errorpolicy=return, and the document goes on to a file that
// independent readers accept.
#include "font_test_util.h"
#include "sfnt_edit.h"

#include <sys/stat.h>

using vtest::FontTest;
using vtest::GetBE;
using vtest::PutBE;
using vtest::Sfnt;

namespace
{

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNimbus[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/fontfile/" + name;
}

bool Exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

#define REQUIRE_FONT(path, package)                                                                \
    if (!Exists(path))                                                                             \
    GTEST_SKIP() << path << " missing (Debian package " package ")"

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
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    Sfnt s = Sfnt::Read(kDejaVu);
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

    REQUIRE_FONT(kNimbus, "fonts-urw-base35");
    Sfnt cff = Sfnt::Read(kNimbus);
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
