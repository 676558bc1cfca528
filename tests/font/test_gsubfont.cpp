// OpenType substitution and variation sequences of PDF fonts: the info_font keywords that
// read them, the choice of lookups for a text's features, ligatures applied to glyph lists
// and shown on a page whose text reads back through the ToUnicode mapping.
#include <regex>
#include <vector>

#include "font_test_util.h"
#include "../fontfile/tt_test_util.h"
#include "core/pdc_util.h"
#include "fontfile/tt_truetype.h"
#include "output/pdc_output.h"

using vtest::FontTest;

namespace
{

const vtest::SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "fonts-dejavu-core"};
const vtest::SystemFont kIpamj = {"/usr/share/fonts/truetype/ipamj/ipamjm.ttf",
                                  "fonts-ipamj-mincho"};

std::string GsubFixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/gsub/" + name;
}

// A feature request of text options: the named features and the change marker.
struct Features
{
    char bits[FNT_FEATURE_BYTES] = {};
    Features() { pdc_setbit(bits, 0); }
    explicit Features(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            pdc_setbit(bits, fnt_get_feature_code(n));
        pdc_setbit(bits, 0);
    }
};

} // namespace

struct GsubFontTest : FontTest
{
    std::string log;

    void AddOutline(const std::string &name, const std::string &file)
    {
        PDF_set_option(p, ("FontOutline={" + name + " {" + file + "}}").c_str());
    }

    // Warnings go to a log that Warnings() reads back.
    void LogWarnings()
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        log = Path(std::string("gsubfont.") + info->name() + ".log");
        PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
    }
    std::string Warnings()
    {
        PDF_set_option(p, "logging={disable}");
        return vtest::ReadFile(log);
    }

    std::string Text(int h, const char *kw, const char *opts)
    {
        double s = PDF_info_font(p, h, kw, opts);
        EXPECT_GE(s, 0) << kw << " " << opts;
        return s >= 0 ? PDF_get_string(p, static_cast<int>(s), "") : "";
    }

    std::vector<pdc_ushort> Gids(int h, const std::u32string &text)
    {
        std::vector<pdc_ushort> g;
        for (char32_t c : text)
            g.push_back(pdf_unicode2gid(p, Font(h), static_cast<int>(c)));
        return g;
    }

    // The list after the selected features of `f` are applied; *changed whether a lookup
    // substituted something.
    std::vector<pdc_ushort> Apply(int h, Features f, const std::vector<pdc_ushort> &in,
                                  int *changed = nullptr)
    {
        int maxlookup = pdf_select_gsub_features(p, Font(h), f.bits, 0, 0);
        const pdc_ushort *out = nullptr;
        int outlen = 0;
        int c = pdf_apply_gsub(p, Font(h), maxlookup, in.data(), static_cast<int>(in.size()),
                               &out, &outlen);
        if (changed != nullptr)
            *changed = c;
        return std::vector<pdc_ushort>(out, out + outlen);
    }

    std::u16string GlyphText(int h, pdc_ushort gid)
    {
        pdc_ushort buf[8];
        int n = pdf_get_glyph_utf16(p, Font(h), gid, buf);
        return std::u16string(buf, buf + n);
    }

    // One page that shows the glyphs of font h by their codes; the glyphs are marked used.
    void ShowGlyphs(int h, const std::vector<pdc_ushort> &gids)
    {
        pdf_font *font = Font(h);
        pdf_mark_font_used(p, h);
        std::string codes;
        char buf[8];
        for (pdc_ushort g : gids)
        {
            pdf_add_subset_glyph(p, font, g);
            int code = font->ft.iscidfont && font->ft.gid2cid != nullptr ? font->ft.gid2cid[g] : g;
            snprintf(buf, sizeof buf, "%04X", code);
            codes += buf;
        }
        pdc_printf(p->out, "BT /F%d 24 Tf 72 700 Td <%s> Tj ET\n", h, codes.c_str());
    }
};

// DejaVu Sans lists its features, tests single ones, and warns about names it does not know.
TEST_F(GsubFontTest, FeatureKeywordsOfDejaVu)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    AddOutline("DejaVuSans", kDejaVu.path);
    int h = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    int win = PDF_load_font(p, "DejaVuSans", 0, "winansi", "");
    ASSERT_GE(win, 0) << PDF_get_errmsg(p);

    EXPECT_EQ("case ccmp dlig fina hlig init liga locl medi salt ", Text(h, "featurelist", ""));
    EXPECT_EQ("", Text(win, "featurelist", "")) << "an 8-bit encoding reads no features";

    LogWarnings();
    struct Row
    {
        int font;
        const char *opts;
        double expect;
        const char *warning; // "" for none
    } rows[] = {
        {h, "name=liga", 1, ""},
        {h, "name=liga script=latn", 1, ""},
        {h, "name=smcp", 0, ""},
        {h, "name=_none", 0, ""},
        {h, "name=kern", 0, "Option 'name' has bad keyword 'kern'"},
        {h, "name=liga script=qqqq", 0, "Option 'script' has bad keyword 'qqqq'"},
        {h, "name=liga language=QQQ", 0, "Option 'language' has bad keyword 'QQQ'"},
        {win, "name=liga", -1, ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.expect, PDF_info_font(p, r.font, "feature", r.opts)) << r.opts;
    std::string w = Warnings();
    for (const Row &r : rows)
        if (*r.warning)
        {
            EXPECT_NE(std::string::npos, w.find(std::string("[Warning message 1414: \"") + r.warning))
                << r.warning << "\n" << w;
        }

    // without the table (the cache would hand back the font above: a new object)
    PDF_delete(p);
    p = env.New();
    AddOutline("DejaVuSans", kDejaVu.path);
    int off = PDF_load_font(p, "DejaVuSans", 0, "unicode", "readfeatures=false");
    ASSERT_GE(off, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(nullptr, Font(off)->gsub);
    EXPECT_EQ("", Text(off, "featurelist", ""));
    EXPECT_EQ(-1, PDF_info_font(p, off, "feature", "name=liga"));
}

// IPAmj Mincho resolves sequences of its format 14 data through info_font.
TEST_F(GsubFontTest, SelectorKeywordsOfIpamj)
{
    VTEST_REQUIRE_FONT(kIpamj);
    AddOutline("IPAmj", kIpamj.path);
    int h = PDF_load_font(p, "IPAmj", 0, "unicode", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // U+4E3D with U+E0100 has a glyph of its own (hb-shape shows glyph 8184 for it, 8185
    // for the character alone)
    EXPECT_EQ(8185, PDF_info_font(p, h, "glyphid", "unicode=U+4E3D"));
    EXPECT_EQ(8184, PDF_info_font(p, h, "glyphid", "unicode=U+4E3D selector=U+E0100"));
    std::string list = Text(h, "selectorlist", "");
    EXPECT_TRUE(std::regex_match(list, std::regex("0FE00 0FE01 E0100 (E01[0-9A-E][0-9A-F] )*")))
        << list;

    struct Row
    {
        const char *kw, *opts;
        double expect;
    } rows[] = {
        {"selector", "index=0", 0xFE00},
        {"selector", "index=2", 0xE0100},
        {"selector", "index=65535", -1},
        {"glyphid", "unicode=U+4E3D selector=U+E01EF", -1}, // a selector the font lacks
        {"glyphid", "unicode=A selector=U+E0100", -1},      // a base it does not cover
        {"minuvsunicode", "selector=U+E01EF", -1},
        {"maxuvsunicode", "selector=U+E01EF", -1},
        {"minuvsunicode", "", 0x3404},
        {"maxuvsunicode", "", 0x2EB79},
        {"minuvsunicode", "selector=U+E0100", 0x3404},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.expect, PDF_info_font(p, h, r.kw, r.opts)) << r.kw << " " << r.opts;

    // the internal call tells the kind of each sequence
    struct Seq
    {
        int uv, vs, gid, uvout, kind;
    } seqs[] = {
        {0x4E3D, 0xE0100, 8184, static_cast<int>(Font(h)->ft.gid2unicode[8184]), 1},
        {0x4E3D, 0xE0101, 8185, 0x4E3D, 1}, // listed with the base glyph
        {0x4E3D, 0xE01EF, 0, 0, -1},
        {'A', 0xE0100, 0, 0, -1},
    };
    for (const Seq &q : seqs)
    {
        int uv = -5, kind = -5;
        EXPECT_EQ(q.gid, pdf_get_ivs_glyph(p, Font(h), q.uv, q.vs, &uv, &kind)) << std::hex << q.uv << " " << q.vs;
        EXPECT_EQ(q.uvout, uv) << std::hex << q.uv << " " << q.vs;
        EXPECT_EQ(q.kind, kind) << std::hex << q.uv << " " << q.vs;
    }

    PDF_delete(p);
    p = env.New();
    AddOutline("IPAmj", kIpamj.path);
    int off = PDF_load_font(p, "IPAmj", 0, "unicode", "readselectors=false");
    ASSERT_GE(off, 0) << PDF_get_errmsg(p);
    EXPECT_EQ("", Text(off, "selectorlist", ""));
    EXPECT_EQ(-1, PDF_info_font(p, off, "glyphid", "unicode=U+4E3D selector=U+E0100"));
    EXPECT_EQ(-1, PDF_info_font(p, off, "minuvsunicode", ""));
}

// liga turns f, f, i of DejaVu Sans into its ffi ligature; a request that did not change
// keeps the selection, and a font that cannot substitute warns.
TEST_F(GsubFontTest, LigatureOfDejaVu)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    AddOutline("DejaVuSans", kDejaVu.path);
    int h = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    std::vector<pdc_ushort> ffi = Gids(h, U"ffi");
    int changed = 0;
    std::vector<pdc_ushort> out = Apply(h, Features({"liga"}), ffi, &changed);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1, changed);
    EXPECT_EQ(pdf_unicode2gid(p, Font(h), 0xFB03), out[0]);
    EXPECT_EQ(u"ffi", GlyphText(h, out[0])) << "U+FB03 stands for its components";

    // unchanged request: the same selection
    char again[FNT_FEATURE_BYTES] = {};
    pdc_setbit(again, fnt_get_feature_code("liga"));
    int maxlookup = Font(h)->gidsubst->maxlookup;
    EXPECT_EQ(maxlookup, pdf_select_gsub_features(p, Font(h), again, 0, 0));
    // no features, or only "vert" for a horizontal font: nothing to apply
    EXPECT_EQ(-1, pdf_select_gsub_features(p, Font(h), Features().bits, 0, 0));
    Features vert({"vert"});
    EXPECT_EQ(-1, pdf_select_gsub_features(p, Font(h), vert.bits, 0, 0));
    EXPECT_EQ(0, pdc_getbit(vert.bits, FNT_FEATURE_VERT));
    EXPECT_EQ(0, pdc_getbit(vert.bits, 0)) << "the change marker is taken";
    std::vector<pdc_ushort> same = Apply(h, Features({"smcp"}), ffi, &changed);
    EXPECT_EQ(ffi, same) << "a feature the font lacks substitutes nothing";
    EXPECT_EQ(0, changed);

    LogWarnings();
    int win = PDF_load_font(p, "DejaVuSans", 0, "winansi", "");
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    EXPECT_EQ(-1, pdf_select_gsub_features(p, Font(win), Features({"liga"}).bits, 0, 0));
    EXPECT_EQ(-1, pdf_select_gsub_features(p, Font(helv), Features({"liga"}).bits, 0, 0));
    EXPECT_EQ(-1, pdf_select_gsub_features(p, Font(helv), Features().bits, 0, 0));
    Features marked;
    pdc_setbit(marked.bits, 84); // a caller's mark above the feature codes asks for nothing
    EXPECT_EQ(-1, pdf_select_gsub_features(p, Font(helv), marked.bits, 0, 0));
    std::string w = Warnings();
    EXPECT_NE(std::string::npos,
              w.find("[Warning message 2588: \"Font 'DejaVuSans' with encoding 'winansi' doesn't "
                     "support OpenType features\"]"))
        << w;
    EXPECT_NE(std::string::npos,
              w.find("Font 'Helvetica' with encoding 'winansi' doesn't support OpenType features"))
        << w;
    size_t n = 0;
    for (size_t at = w.find("Warning message"); at != std::string::npos; at = w.find("Warning message", at + 1))
        ++n;
    EXPECT_EQ(2u, n) << "no warning without features\n" << w;
}

// A ligature glyph in the Private Use Area gets the text of its components, and a page that
// shows it reads back as that text; the font's glyph names are skipped, so only the recorded
// text can give it.
TEST_F(GsubFontTest, PuaLigatureReadsBackAsItsComponents)
{
    std::string path = Path("gsubfont.pua-ligature.pdf");
    AddOutline("GsubPua", GsubFixture("gsub-ligature-in-pua.ttf"));
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int h = PDF_load_font(p, "GsubPua", 0, "unicode", "embedding skipposttable");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    std::vector<pdc_ushort> ffi = Gids(h, U"affi");
    std::vector<pdc_ushort> out = Apply(h, Features({"liga"}), ffi);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(ffi[0], out[0]);
    EXPECT_EQ(pdf_unicode2gid(p, Font(h), 0xE000), out[1]);
    EXPECT_EQ(u"ffi", GlyphText(h, out[1]));
    ShowGlyphs(h, out);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("affi")) << vtest::PdfToText(path);
}

// The same for DejaVu Sans, whose ligature glyph is the character U+FB03: the page gives back
// f, f, i rather than the compatibility character.
TEST_F(GsubFontTest, DejaVuLigatureOnAPage)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::string path = Path("gsubfont.dejavu-ligature.pdf");
    AddOutline("DejaVuSans", kDejaVu.path);
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int h = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    std::vector<pdc_ushort> out = Apply(h, Features({"liga"}), Gids(h, U"ffi"));
    ASSERT_EQ(1u, out.size());
    ShowGlyphs(h, out);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string text = vtest::PdfToText(path);
    EXPECT_EQ("ffi", text.substr(0, text.find_first_of("\n\f"))) << text;
}

// Applies liga to f, f, i and marks the result used.
static void ShowLigature(PDF *p, int h)
{
    pdf_font *font = pdf_get_font(p, h);
    pdc_ushort f = pdf_unicode2gid(p, font, 'f');
    pdc_ushort glyphs[] = {f, f, pdf_unicode2gid(p, font, 'i')};
    Features liga({"liga"});
    int maxlookup = pdf_select_gsub_features(p, font, liga.bits, 0, 0);
    const pdc_ushort *out = nullptr;
    int outlen = 0;
    pdf_apply_gsub(p, font, maxlookup, glyphs, 3, &out, &outlen);
    pdf_mark_font_used(p, h);
    for (int k = 0; k < outlen; ++k)
        pdf_add_subset_glyph(p, font, out[k]);
}

// Every allocation of loading a font with its features, applying a ligature and writing the
// page can fail: the run ends in 1000 with nothing leaked, or completes.
TEST(GsubFontFaults, AllocationFailureSweepOverFeatures)
{
    std::string path = vtest::TempPath("gsubfontsweep.pdf");
    std::string opts = "FontOutline={GsubPua {" + GsubFixture("gsub-ligature-in-pua.ttf") + "}}";
    long swept = vtest::AllocationSweep(path, 40000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, opts.c_str());
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int h = PDF_load_font(p, "GsubPua", 0, "unicode",
                                  "readfeatures errorpolicy=exception skipposttable");
            ShowLigature(p, h);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 100) << "the sweep reached the font";
}

// Sequences of crafted format 14 records attached to a loaded font: a default sequence whose
// base has no glyph records 2590, a glyph in the Private Use Area takes the sequence as its
// text, and info_font answers through the same records.
TEST_F(GsubFontTest, CraftedSequencesOfALoadedFont)
{
    AddOutline("GsubPua", GsubFixture("gsub-ligature-in-pua.ttf"));
    int h = PDF_load_font(p, "GsubPua", 0, "unicode", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    pdf_font *font = Font(h);
    ASSERT_EQ(0, font->nuvs) << "the fixture has no format 14 data";
    ASSERT_EQ(0, pdf_unicode2gid(p, font, 'e'));
    const pdc_ushort f_f_i = pdf_unicode2gid(p, font, 0xE000);
    tt_uvs_range def_fe00[1] = {{'a', 0}};
    tt_uvs_range def_fe01[1] = {{'e', 0}};
    tt_uvs_mapping nondef_e0100[1] = {{'y', f_f_i}};
    tt_cmap14 records[3] = {
        {0xFE00, def_fe00, 1, 'a', 'a', nullptr, 0, 0, 0},
        {0xFE01, def_fe01, 1, 'e', 'e', nullptr, 0, 0, 0},
        {0xE0100, nullptr, 0, 0, 0, nondef_e0100, 1, 'y', 'y'},
    };
    // borrowed: the owned bit stays clear, so the release leaves them alone
    font->uvs = records;
    font->nuvs = 3;

    int uv = -5, kind = -5;
    EXPECT_EQ(pdf_unicode2gid(p, font, 'a'), pdf_get_ivs_glyph(p, font, 'a', 0xFE00, &uv, &kind));
    EXPECT_EQ('a', uv);
    EXPECT_EQ(0, kind);
    EXPECT_EQ(0, pdf_get_ivs_glyph(p, font, 'e', 0xFE01, &uv, &kind));
    EXPECT_EQ(0, kind);
    EXPECT_EQ(2590, PDF_get_errnum(p));
    EXPECT_STREQ("Glyph for Unicode value U+0065 not found in font 'GsubPua'", PDF_get_errmsg(p));
    EXPECT_EQ(f_f_i, pdf_get_ivs_glyph(p, font, 'y', 0xE0100, &uv, &kind));
    EXPECT_EQ(0xE000, uv);
    EXPECT_EQ(1, kind);
    EXPECT_EQ(u"y\U000E0100", GlyphText(h, f_f_i));

    EXPECT_EQ(f_f_i, PDF_info_font(p, h, "glyphid", "unicode=y selector=U+E0100"));
    EXPECT_EQ(0xE000, PDF_info_font(p, h, "unicode", "unicode=y selector=U+E0100"));
    EXPECT_EQ("0FE00 0FE01 E0100 ", Text(h, "selectorlist", ""));
    EXPECT_EQ(0xE0100, PDF_info_font(p, h, "selector", "index=2"));
    EXPECT_EQ('a', PDF_info_font(p, h, "minuvsunicode", ""));
    EXPECT_EQ('y', PDF_info_font(p, h, "maxuvsunicode", ""));
    EXPECT_EQ('e', PDF_info_font(p, h, "maxuvsunicode", "selector=U+FE01"));
    EXPECT_EQ(-1, PDF_info_font(p, h, "minuvsunicode", "selector=U+E0101"));
    font->uvs = nullptr;
    font->nuvs = 0;
}

// A vertical font gets its vertical forms without asking for any feature (hb-shape with
// direction ttb shows glyphs 7380 and 7372 for U+FF08 and U+30FC); the same font written
// horizontally keeps its glyphs.
TEST_F(GsubFontTest, VerticalFontAppliesVert)
{
    const vtest::SystemFont ipag = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                    "fonts-ipafont-gothic"};
    VTEST_REQUIRE_FONT(ipag);
    AddOutline("IPAGothic", ipag.path);
    int v = PDF_load_font(p, "IPAGothic", 0, "unicode", "vertical");
    ASSERT_GE(v, 0) << PDF_get_errmsg(p);
    int hz = PDF_load_font(p, "IPAGothic", 0, "unicode", "");
    ASSERT_GE(hz, 0) << PDF_get_errmsg(p);
    ASSERT_NE(v, hz);
    std::vector<pdc_ushort> in = Gids(hz, U"\uFF08\u30FC");
    ASSERT_EQ((std::vector<pdc_ushort>{429, 415}), in);
    EXPECT_EQ((std::vector<pdc_ushort>{7380, 7372}), Apply(v, Features(), in));
    EXPECT_EQ(in, Apply(hz, Features({"vert"}), in));
}

// A 'GSUB' table whose lookup list lies past its end is found at load and dropped: a later
// query of the features does not raise.
TEST_F(GsubFontTest, DamagedTableIsDroppedAtLoad)
{
    std::vector<unsigned char> d = vtest::ReadBytes(GsubFixture("gsub-ligature-in-pua.ttf"));
    size_t gsub = vtest::TableOffset(d, "GSUB");
    ASSERT_NE(0u, gsub);
    vtest::PutBE16(d, gsub + 8, 0xFFF0);
    AddOutline("Damaged", vtest::WriteTmp("gsub-lookuplist-past-end.ttf", d));
    int h = PDF_load_font(p, "Damaged", 0, "unicode", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // the table was dropped at load: the font has no features to list
    std::string msg;
    EXPECT_EQ(0, Errnum([&] { PDF_info_font(p, h, "featurelist", ""); }, &msg)) << msg;
}

// A font with fixed 8-bit codes refuses a default sequence whose base glyph has no code
// (2591), and then takes the record's own glyph for the sequence when it lists one.
TEST_F(GsubFontTest, DefaultSequenceOfAGlyphWithoutCode)
{
    AddOutline("GsubPua", GsubFixture("gsub-ligature-in-pua.ttf"));
    int h = PDF_load_font(p, "GsubPua", 0, "winansi", "simplefont");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    pdf_font *font = Font(h);
    ASSERT_EQ(-1, font->nextcode) << "codes are fixed";
    const pdc_ushort f_f_i = pdf_unicode2gid(p, font, 0xE000);
    const pdc_ushort a = pdf_unicode2gid(p, font, 'a');
    ASSERT_NE(0, f_f_i);
    ASSERT_EQ(0, font->ft.gid2code[f_f_i]) << "U+E000 has no code in winansi";
    tt_uvs_range def[1] = {{0xE000, 0}};
    tt_uvs_mapping nondef[1] = {{0xE000, a}};
    tt_cmap14 records[2] = {
        {0xFE00, def, 1, 0xE000, 0xE000, nullptr, 0, 0, 0},
        {0xFE01, def, 1, 0xE000, 0xE000, nondef, 1, 0xE000, 0xE000},
    };
    font->uvs = records;
    font->nuvs = 2;
    int uv = -5, kind = -5;
    EXPECT_EQ(0, pdf_get_ivs_glyph(p, font, 0xE000, 0xFE00, &uv, &kind));
    EXPECT_EQ(0, kind);
    EXPECT_EQ(2591, PDF_get_errnum(p));
    EXPECT_STREQ("Unicode value U+E000 not allowed for output encoding of font 'GsubPua'",
                 PDF_get_errmsg(p));
    EXPECT_EQ(a, pdf_get_ivs_glyph(p, font, 0xE000, 0xFE01, &uv, &kind));
    EXPECT_EQ(1, kind);
    EXPECT_EQ('a', uv);
    font->uvs = nullptr;
    font->nuvs = 0;
}
