// Table readers over small crafted fonts: kerning, variation sequences, a Macintosh-only
// 'cmap', the preferences of the 'name' reader and short 'hmtx' tables.
#include "fontfile/tt_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"
#include "support/warning_log.h"

namespace
{

std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/fontfile/" + name;
}

struct TablesTest : vtest::TTTest
{
};

// 'kern' gives its first horizontal subtable (the vertical one before it is passed over);
// GPOS gives glyph pairs and class pairs, and a glyph pair wins over a class pair for the
// same two glyphs. unitsPerEm is 2048.
TEST_F(TablesTest, KerningPairsOfKernAndGpos)
{
    int rc = fnt_read_tt_fontfile(pdc, Fixture("kern-gpos.ttf").c_str(), "font", &font, pdc_false);
    ASSERT_EQ(rc, 1);
    ttf = fnt_new_tt(pdc, &font);
    ttf->kerning = pdc_true;
    ASSERT_EQ(fnt_read_tt_tables(ttf), 1) << ErrMsg();
    enum { A = 1, V, W, T, o };
    struct
    {
        int left, right, value;
        const char *why;
    } pairs[] = {
        {A, V, -73, "kern -150: -73.24"},   {V, A, -75, "kern -153: -74.71"},
        {A, T, 0, "vertical subtable"},     {T, o, -39, "PairPos 1: -80"},
        {W, o, -49, "glyph pair over class pair"}, {A, o, -29, "class pair -60"},
        {o, A, 0, "no such pair"},
    };
    for (auto &p : pairs)
        EXPECT_EQ(fnt_get_kernvalue(&font, (pdc_ushort)p.left, (pdc_ushort)p.right), p.value)
            << p.why;
}

// 599 x 599 class pairs from 100 bytes of GPOS: the expansion stops at its budget.
TEST_F(TablesTest, ClassKerningExpansionIsCapped)
{
    ASSERT_EQ(fnt_read_tt_fontfile(pdc, Fixture("class-kerning-600x600.ttf").c_str(), "font", &font,
                                   pdc_false),
              1);
    ttf = fnt_new_tt(pdc, &font);
    ttf->kerning = pdc_true;
    ASSERT_EQ(fnt_read_tt_tables(ttf), 1) << ErrMsg();
    EXPECT_EQ(font.numkernpairs, 65536);
    EXPECT_EQ(fnt_get_kernvalue(&font, 1, 1), -10);
}

TEST_F(TablesTest, NoKerningUnlessAsked)
{
    ASSERT_EQ(Load(Fixture("kern-gpos.ttf")), 1) << ErrMsg();
    EXPECT_EQ(font.numkernpairs, 0);
}

TEST_F(TablesTest, VariationSequencesOfFormat14)
{
    ASSERT_EQ(Load(Fixture("uvs.ttf")), 1) << ErrMsg();
    ASSERT_EQ(ttf->n_uvs, 2);
    const tt_cmap14 &def = ttf->uvs[0];
    EXPECT_EQ(def.varSelector, 0xE0100u);
    ASSERT_EQ(def.numUnicodeValueRanges, 1u);
    EXPECT_EQ(def.defmin, 0x82A6u);
    EXPECT_EQ(def.defmax, 0x82A6u);
    EXPECT_EQ(def.numUVSMappings, 0u);
    const tt_cmap14 &alt = ttf->uvs[1];
    EXPECT_EQ(alt.varSelector, 0xE0101u);
    ASSERT_EQ(alt.numUVSMappings, 1u);
    EXPECT_EQ(alt.nonDefaultUVS[0].unicodeValue, 0x82A6u);
    EXPECT_EQ(alt.nonDefaultUVS[0].glyphID, 2);
    EXPECT_EQ(fnt_unicode2gid(&font, 0x82A6), 1) << "the picked subtable is read as well";

    fnt_delete_tt(ttf);
    ttf = fnt_new_tt(pdc, &font);
    ttf->readuvs = pdc_false;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(fnt_read_tt_fontfile(pdc, Fixture("uvs.ttf").c_str(), "font", &font, pdc_false), 1);
    ttf->img = font.img;
    ttf->len = (size_t)font.filelen;
    ASSERT_EQ(fnt_read_tt_tables(ttf), 1);
    EXPECT_EQ(ttf->n_uvs, 0) << "without the switch the format 14 subtable is ignored";
}

// A font with only a (1,0) format 6 subtable has a built-in encoding of byte codes, and
// its glyphs are found through the Macintosh Roman codes of the Unicode values.
TEST_F(TablesTest, MacintoshFormat6FontHasBuiltinByteCodes)
{
    ASSERT_EQ(Load(Fixture("mac-format6.ttf")), 1) << ErrMsg();
    EXPECT_TRUE(ttf->hascmap6);
    EXPECT_TRUE(ttf->cmap_bytecodes);
    EXPECT_EQ(ttf->enc, -2);
    EXPECT_EQ(fnt_unicode2gid(&font, '!'), 2);
    EXPECT_EQ(fnt_create_tt_encoding(ttf), 10) << "codes 32 to 41";
    EXPECT_EQ(font.code2gid[33], 2);
    EXPECT_EQ(font.code2gid[34], 1);
    EXPECT_EQ(font.code2gid[31], 0);
    EXPECT_EQ(font.code2gid[42], 0);
    EXPECT_EQ(font.gid2code[1], 41) << "the highest code of a shared glyph wins";
}

// Windows US English beats Macintosh English, the last of two equal records wins, "00" is
// no name and leaves room for the fallback pass, which takes any Windows language.
TEST_F(TablesTest, NameRecordPreferences)
{
    ASSERT_EQ(Load(Fixture("name-preferences.ttf")), 1) << ErrMsg();
    EXPECT_STREQ(ttf->fullname, "WinFull");
    EXPECT_STREQ(ttf->subfamilyname, "Kursiv");
    EXPECT_STREQ(ttf->producer, "Maker");
    EXPECT_STREQ(font.familyname, "Second");
    EXPECT_STREQ(font.name, "GermanPS");
    EXPECT_STREQ(font.m.name, "GermanPS");
}

TEST_F(TablesTest, OneLongMetricServesEveryGlyph)
{
    ASSERT_EQ(Load(Fixture("vertical-empty-last-glyph.ttf")), 1) << ErrMsg();
    ASSERT_NE(ttf->tab_hmtx, nullptr);
    EXPECT_EQ(ttf->tab_hmtx->n_metrics, 1);
    EXPECT_EQ(ttf->tab_hmtx->n_lsbs, 2);
    for (int g = 0; g < font.numglyphs; ++g)
        EXPECT_EQ(font.gid2width[g], 500);
    EXPECT_EQ(tt_gid2width(ttf, 1000), 500) << "a glyph past the metrics takes the last one";
}

} // namespace

namespace
{

// The glyphlet's full name comes from 'SING' and its em size replaces that of 'head'; the
// main glyph gets the base glyph name when it has none.
TEST_F(TablesTest, GlyphletFontTakesItsSingValues)
{
    ASSERT_EQ(Load(Fixture("glyphlet-sing.ttf")), 1) << ErrMsg();
    EXPECT_EQ(ttf->unitsPerEm, 2048);
    EXPECT_STREQ(ttf->fullname, "GlyphletOne");
    EXPECT_TRUE(font.issing);
    EXPECT_EQ(font.maingid, 1);
    EXPECT_EQ(font.gid2width[1], tt_round(500 * 1000.0 / 2048));
    ASSERT_NE(font.glyphnames, nullptr);
    EXPECT_STREQ(font.glyphnames[1], "g1") << "'post' named it first";
}

// A reserved name index in 'post' warns (7079) and leaves the font without glyph names.
TEST_F(TablesTest, PostWithReservedNameIndexWarns)
{
    std::vector<unsigned char> d = vtest::ReadBytes(Fixture("symbol-f020.ttf"));
    vtest::PutBE16(d, vtest::TableOffset(d, "post") + 36, 40000);
    ASSERT_EQ(LoadImage(d), 1) << ErrMsg();
    EXPECT_EQ(font.glyphnames, nullptr);
    EXPECT_EQ(ttf->tab_post->numberOfGlyphs, 3);
}

// An 'OS/2' table of version 0 has no code pages and no x or cap height; the collection of
// a format-2 'cmap' still counts.
TEST_F(TablesTest, Os2Version0)
{
    std::vector<unsigned char> d = vtest::ReadBytes(Fixture("cmap-format2.ttf"));
    vtest::PutBE16(d, vtest::TableOffset(d, "OS/2"), 0);
    ASSERT_EQ(LoadImage(d), 1) << ErrMsg();
    EXPECT_EQ(ttf->tab_OS_2->ulCodePageRange1, 0u);
    EXPECT_EQ(ttf->tab_OS_2->sxHeight, TT_UNSET);
    EXPECT_EQ(ttf->tab_OS_2->sCapHeight, TT_UNSET);
    EXPECT_EQ(font.m.capHeight, -32767);
    EXPECT_EQ(ttf->tab_OS_2->charcolls[1], 2) << "GB1 from the format-2 subtable";
    EXPECT_EQ(ttf->tab_OS_2->charcolls[0], 0);
}

} // namespace

namespace
{

// ---- 'CFF ' ---------------------------------------------------------------------------------

struct CffTest : TablesTest
{
    std::vector<unsigned char> otf = vtest::ReadBytes(Fixture("cff-small.otf"));
    size_t cff = vtest::TableOffset(otf, "CFF ");
};

TEST_F(CffTest, CharsetNamesTheGlyphsAndTopDictGivesNames)
{
    ASSERT_EQ(LoadImage(otf), 1) << ErrMsg();
    ASSERT_NE(ttf->tab_CFF_, nullptr);
    EXPECT_FALSE(ttf->tab_CFF_->iscid);
    EXPECT_EQ(font.numglyphs, 3);
    ASSERT_NE(font.glyphnames, nullptr);
    EXPECT_STREQ(font.glyphnames[1], "A");
    EXPECT_STREQ(font.glyphnames[2], "Bcustom") << "a string of the font's own";
    EXPECT_STREQ(ttf->fullname, "CffSmall Regular");
    EXPECT_STREQ(font.outlineformat, "OTF");
}

struct CffFault
{
    const char *fault;
    size_t at; // offset inside the 'CFF ' table
    int value;
    int errnum;
};

TEST_F(CffTest, DamagedCffTablesFailTheFont)
{
    const CffFault cases[] = {
        {"two fonts in the Name INDEX", 5, 2, 7081},
        {"INDEX offsets not starting at 1", 7, 0, 7073},
        {"INDEX offsets descending", 8, 0, 7073},
        {"INDEX offsets leaving the table", 8, 0xF0, 7073},
        {"INDEX offset size 5", 6, 5, 7073},
    };
    const std::vector<unsigned char> orig = otf;
    for (const CffFault &c : cases)
    {
        SCOPED_TRACE(c.fault);
        otf = orig;
        otf[cff + c.at] = (unsigned char)c.value;
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        EXPECT_EQ(LoadImage(otf), 0);
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << ErrMsg();
    }
}

TEST(CffDict, OperandsAndOperators)
{
    struct
    {
        std::vector<unsigned char> bytes;
        int result;
        pdc_uint32 charset;
        int bbox0;
        double italic;
    } cases[] = {
        {{}, 1, 0, 0, 0},
        {{139, 15}, 1, 0, 0, 0},
        {{28, 1, 0, 15}, 1, 256, 0, 0},
        {{127, 12, 2}, 1, 0, 0, -12.0},
        {{30, 0x1F, 12, 2}, 1, 0, 0, 0.0},
        {{0x8B - 50, 0x8B, 0x8B, 0x8B, 5}, 1, 0, -50, 0},
        {{139}, 0, 0, 0, 0},
        {{139, 12}, 1, 0, 0, 0},
    };
    for (auto &c : cases)
    {
        tt_cff_dict d;
        memset(&d, 0, sizeof d);
        EXPECT_EQ(tt_parse_dict_data(nullptr, c.bytes.data(), c.bytes.size(), &d, nullptr), c.result);
        EXPECT_EQ(d.charset, c.charset);
        EXPECT_EQ(d.fontbbox[0], c.bbox0);
        EXPECT_EQ(d.italicangle, c.italic);
    }
    // 49 integers: the 49th restarts the stack and the operator sees one operand
    std::vector<unsigned char> many(49, 139 + 7);
    many.push_back(15);
    tt_cff_dict d;
    memset(&d, 0, sizeof d);
    EXPECT_EQ(tt_parse_dict_data(nullptr, many.data(), many.size(), &d, nullptr), 1);
    EXPECT_EQ(d.charset, 7u);
}

} // namespace

namespace
{

// A CID-keyed CFF font: its charset gives CIDs, which map to glyphs and back.
TEST_F(CffTest, CidKeyedFontMapsCidsToGlyphs)
{
    ASSERT_EQ(Load(Fixture("cid-keyed.otf")), 1) << ErrMsg();
    ASSERT_NE(ttf->tab_CFF_, nullptr);
    EXPECT_TRUE(ttf->tab_CFF_->iscid);
    EXPECT_TRUE(ttf->regisadobe);
    EXPECT_EQ(ttf->charcoll, 5) << "Identity";
    EXPECT_EQ(ttf->supplement, 0);
    EXPECT_EQ(font.iscidfont, 1);
    EXPECT_EQ(font.numglyphs, 3);
    ASSERT_EQ(font.numcids, 6);
    EXPECT_EQ(font.cid2gid[1], 1);
    EXPECT_EQ(font.cid2gid[5], 2);
    EXPECT_EQ(font.cid2gid[3], 0);
    EXPECT_EQ(font.gid2cid[2], 5);
    EXPECT_EQ(fnt_unicode2gid(&font, 'B'), 2);
    EXPECT_EQ(font.glyphnames, nullptr) << "CIDs are no glyph names";
}

} // namespace

namespace
{

// The Encoding of a CFF font: StandardEncoding by default, else a table of the font's own
// that the built-in encoding takes.
TEST_F(CffTest, EncodingsOfCffFonts)
{
    ASSERT_EQ(Load(Fixture("cff-small.otf")), 1) << ErrMsg();
    EXPECT_EQ(ttf->enc, 7) << "stdenc";
    EXPECT_EQ(ttf->tab_CFF_->code2gid, nullptr);
    EXPECT_GT(fnt_create_tt_encoding(ttf), 0);
    EXPECT_EQ(font.enc, 7);
    EXPECT_EQ(font.code2gid['A'], 1);

    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(Load(Fixture("cff-custom-encoding.otf")), 1) << ErrMsg();
    EXPECT_EQ(ttf->enc, -2);
    EXPECT_EQ(fnt_create_tt_encoding(ttf), 2);
    EXPECT_EQ(font.code2gid[0x61], 1);
    EXPECT_EQ(font.code2gid[0x62], 2);
    EXPECT_EQ(font.code2gid[0x41], 0) << "the CFF table wins over the cmap";
    EXPECT_EQ(font.gid2code[2], 0x62);
}

} // namespace

namespace
{

// Real numbers in a DICT: one operand each, read as 0, ending only at a low 0xF nibble; a
// real longer than its text buffer is cut and decoding goes on behind it.
TEST(CffDict, RealNumbers)
{
    struct
    {
        const char *what;
        std::vector<unsigned char> bytes;
        int result;
        pdc_ushort private_size;
        pdc_uint32 private_offset;
    } cases[] = {
        {"0xF in a high nibble does not end it", {30, 0xF1, 0x2F, 28, 1, 0, 18}, 1, 0, 256},
        {"real, then an integer", {30, 0x1A, 0x5F, 139 + 5, 18}, 1, 0, 5},
        {"cut at the length of its text", {}, 1, 0, 5},
        {"cut off by the end of the data", {139 + 3, 30, 0x12}, 0, 0, 0},
    };
    cases[2].bytes.push_back(30);
    cases[2].bytes.insert(cases[2].bytes.end(), 27, 0x11);
    cases[2].bytes.push_back(139 + 5);
    cases[2].bytes.push_back(18);
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        tt_cff_dict d;
        memset(&d, 0, sizeof d);
        EXPECT_EQ(tt_parse_dict_data(nullptr, c.bytes.data(), c.bytes.size(), &d, nullptr), c.result);
        EXPECT_EQ(d.private_size, c.private_size);
        EXPECT_EQ(d.private_offset, c.private_offset);
    }
}

// The Top DICT entries a subset copies: buffer A holds what a rebuilt DICT keeps, buffer B
// every entry but the offsets; a buffer never overflows and its fill stays exact.
TEST(CffDict, SubsetEntryBuffers)
{
    const std::vector<unsigned char> dict = {
        28, 0x01, 0x86, 4,       // Weight SID 390 (standard): A and B
        28, 0x01, 0x87, 4,       // Weight SID 391: weight_sid, B only
        139 + 2, 15,             // charset: never copied
        139 + 3, 16,             // Encoding
        139 + 4, 17,             // CharStrings: its offset is noted
        139 + 5, 139 + 6, 18,    // Private
        139 + 7, 12, 36,         // FDArray
        139 + 8, 12, 37,         // FDSelect
        139 + 9, 1,              // Notice: its SID only
        139 + 1, 12, 1,          // isFixedPitch: A and B
    };
    tt_cff_dict d;
    memset(&d, 0, sizeof d);
    tt_cff_subset sub;
    memset(&sub, 0, sizeof sub);
    ASSERT_EQ(tt_parse_dict_data(nullptr, dict.data(), dict.size(), &d, &sub), 1);
    const std::vector<unsigned char> a = {28, 0x01, 0x86, 4, 139 + 1, 12, 1};
    const std::vector<unsigned char> b = {28, 0x01, 0x86, 4, 28, 0x01, 0x87, 4,
                                          139 + 9, 1, 139 + 1, 12, 1};
    EXPECT_EQ(std::vector<unsigned char>(sub.dict_a, sub.dict_a + sub.dict_a_len), a);
    EXPECT_EQ(std::vector<unsigned char>(sub.dict_b, sub.dict_b + sub.dict_b_len), b);
    EXPECT_EQ(sub.weight_sid, 391);
    EXPECT_EQ(sub.notice_sid, 9);
    EXPECT_EQ(sub.charstrings_offset, 4u);
    EXPECT_EQ(sub.private_length, 5u);
    EXPECT_EQ(sub.private_offset, 6u);
    EXPECT_FALSE(sub.dict_overflow);

    // 60 FontBBox entries of 5 bytes: 51 fit below 256, the rest are left out whole
    std::vector<unsigned char> big;
    for (int i = 0; i < 60; ++i)
        big.insert(big.end(), {139, 139, 139, 139, 5});
    memset(&sub, 0, sizeof sub);
    ASSERT_EQ(tt_parse_dict_data(nullptr, big.data(), big.size(), &d, &sub), 1);
    EXPECT_EQ(sub.dict_a_len, 255);
    EXPECT_EQ(sub.dict_b_len, 255);
    EXPECT_TRUE(sub.dict_overflow);
}

// The charstring scan over programs in memory: the width operand, stem hints and their mask
// bytes, and the endchar accent form, also through a global subroutine.
TEST_F(CffTest, CharstringScanWidthsHintsAndAccentForm)
{
    tt_tab_CFF_ cff;
    memset(&cff, 0, sizeof cff);
    cff.global_subr_count = 1;
    cff.global_bias = 107;
    tt_file ttf;
    memset(&ttf, 0, sizeof ttf);
    ttf.pdc = pdc;
    ttf.tab_CFF_ = &cff;
    const int none = -32767;
    struct
    {
        const char *what;
        std::vector<unsigned char> cs;
        int width, result;
        bool seac;
    } cases[] = {
        {"even count at rmoveto: no width", {239, 139, 21, 14}, none, 0, false},
        {"odd count at rmoveto", {189, 239, 139, 21, 14}, 50, 0, false},
        {"hmoveto with one operand: no width", {159, 22, 14}, none, 0, false},
        {"hmoveto with two", {189, 159, 22, 14}, 50, 0, false},
        {"stems: the width, then two hints", {169, 139, 159, 1, 189, 149, 3, 14}, 30, 0, false},
        {"callsubr first: no width", {32, 10, 14}, none, 0, false},
        {"endchar accent form", {139, 139, 139 + 65, 139 + 66, 14}, none, 1, true},
        {"endchar with a width and the accent form", {189, 139, 139, 139 + 65, 139 + 66, 14}, 50, 1, true},
        {"lone endchar", {14}, none, 0, false},
        {"endchar not the last byte", {139, 139, 139 + 65, 139 + 66, 14, 14}, none, 0, false},
        // three hints: one mask byte, here one that would read as a fourth operand
        {"hintmask skips its mask", {139, 149, 159, 169, 179, 189, 18, 19, 139, 139, 204, 205, 14},
         none, 0, true},
        // nine hints: two mask bytes (the second would be endchar)
        {"hintmask of nine hints", {139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150,
                                    151, 152, 153, 154, 155, 156, 1, 19, 0xFF, 14, 139, 139,
                                    139 + 65, 139 + 66, 14},
         none, 1, true},
        {"cut-off number acts as an operator", {28, 1}, none, 0, false},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ttf.hasseac = pdc_false;
        pdc_short w = (pdc_short)none;
        EXPECT_EQ(tt_parse_charstrings_data(&ttf, c.cs.data(), c.cs.size(), &w, nullptr), c.result);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(ttf.hasseac != 0, c.seac);
    }

    // a global subroutine leaving the accent operands: a glyph ending in its call has them
    const std::vector<unsigned char> glyph = {139 - 107, 29, 14};
    ttf.hasseac = pdc_false;
    EXPECT_EQ(tt_parse_charstrings_data(&ttf, glyph.data(), glyph.size(), nullptr, nullptr), 0);
    EXPECT_FALSE(ttf.hasseac) << "nothing registered";
    const std::vector<unsigned char> subr = {139, 139, 139 + 65, 139 + 66, 11};
    tt_gsstack gs = {0, 0, nullptr};
    pdc_sint32 values[48];
    tt_parse_charstrings_data(&ttf, subr.data(), subr.size(), nullptr, &gs);
    ASSERT_EQ(gs.count, 4);
    memcpy(values, gs.values, sizeof(pdc_sint32) * 4);
    pdc_free(pdc, gs.values);
    EXPECT_EQ(values[2], 65);
    gs.values = values;
    cff.gsstack = &gs;
    cff.gsstack_count = 1;
    EXPECT_EQ(tt_parse_charstrings_data(&ttf, glyph.data(), glyph.size(), nullptr, nullptr), 1);
    EXPECT_TRUE(ttf.hasseac);

    // a glyph opening with a call finds its width inside the subroutine, within the budget
    const unsigned char image[] = {0, 1, 1, 1, 5, 139 + 10, 139 + 20, 1, 11};
    ttf.img = image;
    ttf.len = sizeof image;
    cff.global_index.count = 1;
    cff.global_index.offsize = 1;
    cff.global_index.offsets = 3;
    cff.global_index.base = 4;
    cff.global_index.end = sizeof image;
    cff.gsstack_count = 0;
    const std::vector<unsigned char> calls = {189, 139 - 107, 29, 14};
    for (size_t budget : {(size_t)100, (size_t)2})
    {
        SCOPED_TRACE(budget);
        cff.probe_budget = budget;
        pdc_short w = (pdc_short)none;
        tt_parse_charstrings_data(&ttf, calls.data(), calls.size(), &w, nullptr);
        EXPECT_EQ(w, budget == 2 ? none : 50);
    }

    // a second return replaces what the first left, without losing its copy
    const std::vector<unsigned char> tworeturns = {139, 11, 139, 139, 11};
    tt_gsstack gs2 = {0, 0, nullptr};
    tt_parse_charstrings_data(&ttf, tworeturns.data(), tworeturns.size(), nullptr, &gs2);
    EXPECT_EQ(gs2.count, 2);
    pdc_free(pdc, gs2.values);
}

} // namespace

namespace
{

// Hides a table from the reader by renaming its directory entry.
void HideTable(std::vector<unsigned char> &otf, const char *tag)
{
    size_t e = vtest::DirEntry(otf, tag);
    ASSERT_NE(e, 0u) << tag;
    otf[e + 3] = 'X';
}

// Widths from the charstrings when the font has no 'hmtx': nominalWidthX plus the width
// operand, defaultWidthX without one; 'hmtx' wins when present. The accent form sets the
// flag the subsetter consults.
TEST_F(CffTest, CharstringWidthsAndAccentFlag)
{
    std::vector<unsigned char> img = vtest::ReadBytes(Fixture("cff-private.otf"));
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    EXPECT_EQ(font.gid2width[1], 999) << "'hmtx' wins";
    EXPECT_EQ(ttf->tab_CFF_->widths, nullptr);
    EXPECT_TRUE(ttf->hasseac);

    HideTable(img, "hmtx");
    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    const int expect[] = {600, 550, 480, 600, 600, 600};
    ASSERT_EQ(font.numglyphs, 6);
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(font.gid2width[g], expect[g]) << "glyph " << g;
    EXPECT_EQ(ttf->tab_CFF_->local_subr_count, 1);
    EXPECT_EQ(ttf->tab_CFF_->local_subrs, nullptr) << "kept only for a subset";

    // a self-calling subroutine ends the search at its depth cap: no width, the font reads
    img = vtest::ReadBytes(Fixture("cff-recursive-subr.otf"));
    HideTable(img, "hmtx");
    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    EXPECT_EQ(font.gid2width[0], 700);
    EXPECT_EQ(font.gid2width[1], 700);
}

// The subsetting record of a name-keyed font: the real start and size of the Top DICT, the
// strings it names, the kept subroutines and the global subroutine that leaves operands.
TEST_F(CffTest, SubsettingRecordOfANameKeyedFont)
{
    std::vector<unsigned char> img = vtest::ReadBytes(Fixture("cff-private.otf"));
    size_t tab = vtest::TableOffset(img, "CFF ");
    subsetting = true;
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    const tt_tab_CFF_ *cff = ttf->tab_CFF_;
    ASSERT_NE(cff->subset, nullptr);
    const tt_cff_subset *sub = cff->subset;
    EXPECT_STREQ(sub->name, "CffPrivate");
    EXPECT_STREQ(sub->weight, "Heavy");
    EXPECT_GE(sub->weight_sid, 391);
    // the recorded range parses to the same Top DICT
    tt_cff_dict d;
    memset(&d, 0, sizeof d);
    ASSERT_LE(tab + sub->top_dict_offset + sub->top_dict_length, img.size());
    EXPECT_EQ(tt_parse_dict_data(ttf, img.data() + tab + sub->top_dict_offset, sub->top_dict_length,
                                 &d, nullptr),
              1);
    EXPECT_EQ(d.charstrings, cff->charstrings);
    EXPECT_EQ(sub->charstrings_offset, cff->charstrings);
    EXPECT_EQ(sub->private_offset, d.private_offset);
    EXPECT_EQ(sub->private_length, d.private_size);
    EXPECT_EQ(sub->strings_offset + sub->strings_length, sub->gsubrs_offset);
    EXPECT_GT(sub->charstrings_length, 6u * 2);
    EXPECT_EQ(sub->fd_count, 0u);
    EXPECT_EQ(sub->fdselect_count, 0u);
    ASSERT_NE(cff->global_subrs, nullptr);
    EXPECT_EQ(cff->global_subrs[0].len, 6u) << "0 0 65 194 return";
    ASSERT_NE(cff->local_subrs, nullptr);
    EXPECT_EQ(cff->local_subrs[0].len, 4u);
    EXPECT_GT(sub->lsubrs_length, 0u);
    ASSERT_EQ(cff->gsstack_count, 1);
    EXPECT_EQ(cff->gsstack[0].count, 4);
    EXPECT_EQ(cff->gsstack[0].values[3], 194);
}

// The Top DICT INDEX written with offSize 2: the record still names where the DICT data
// really start and how long they are.
TEST_F(CffTest, TopDictRecordDoesNotDependOnOffSize)
{
    std::vector<unsigned char> img = vtest::ReadBytes(Fixture("cff-private.otf"));
    size_t e = vtest::DirEntry(img, "CFF ");
    size_t tab = vtest::GetBE32(img, e + 8);
    std::vector<unsigned char> cff(img.begin() + tab, img.begin() + tab + vtest::GetBE32(img, e + 12));
    // header 4, Name INDEX 15 bytes; the Top DICT INDEX at 19 holds one DICT of 17 bytes
    ASSERT_EQ(cff[19 + 2], 1);
    ASSERT_EQ(cff[19 + 4], 1 + 17);
    std::vector<unsigned char> dict(cff.begin() + 24, cff.begin() + 41);
    // everything behind moves by two bytes: charset, Private and CharStrings offsets grow
    ASSERT_EQ(dict[10], 15);
    dict[9] += 2;
    ASSERT_EQ(dict[14], 18);
    dict[13] += 2;
    ASSERT_EQ(dict[16], 17);
    dict[15] += 2;
    std::vector<unsigned char> wide(cff.begin(), cff.begin() + 19);
    wide.insert(wide.end(), {0, 1, 2, 0, 1, 0, 1 + 17});
    wide.insert(wide.end(), dict.begin(), dict.end());
    wide.insert(wide.end(), cff.begin() + 41, cff.end());
    vtest::PutBE32(img, e + 8, (uint32_t)img.size());
    vtest::PutBE32(img, e + 12, (uint32_t)wide.size());
    img.insert(img.end(), wide.begin(), wide.end());

    subsetting = true;
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    const tt_cff_subset *sub = ttf->tab_CFF_->subset;
    EXPECT_EQ(sub->top_dict_offset, 26u);
    EXPECT_EQ(sub->top_dict_length, 17u);
    EXPECT_EQ(font.numglyphs, 6);
    EXPECT_STREQ(font.glyphnames[5], "Aacute");
}

// A CID-keyed font with two Font DICTs: widths from the first non-zero defaultWidthX, the
// Font DICT entries, FDSelect in range form and the region of the Private DICTs.
TEST_F(CffTest, CidKeyedFontWithTwoFontDicts)
{
    std::vector<unsigned char> img = vtest::ReadBytes(Fixture("cid-two-fds.otf"));
    HideTable(img, "hmtx");
    subsetting = true;
    ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
    EXPECT_EQ(ttf->charcoll, 1) << "Japan1";
    EXPECT_EQ(ttf->supplement, 4);
    EXPECT_EQ(font.gid2width[0], 1000);
    EXPECT_EQ(font.gid2width[1], 1000) << "the first Private DICT's default for every glyph";
    EXPECT_EQ(font.gid2width[2], 40);
    const tt_cff_subset *sub = ttf->tab_CFF_->subset;
    ASSERT_EQ(sub->fd_count, 2u);
    EXPECT_EQ(sub->fds[0].private_size, 5);
    EXPECT_EQ(sub->fds[1].private_offset, 143u);
    ASSERT_EQ(sub->fdselect_count, 3u);
    const int fds[] = {0, 1, 1, 0};
    for (int i = 0; i <= 3; ++i)
    {
        EXPECT_EQ(sub->fdselect[i].first, i);
        EXPECT_EQ(sub->fdselect[i].fd, fds[i]);
    }
    // both Private DICTs and the Local Subrs of the second: 143 + 5 + an 8-byte INDEX
    EXPECT_EQ(sub->private_offset, 130u);
    EXPECT_EQ(sub->private_length, 156u - 130u);
    EXPECT_EQ(ttf->tab_CFF_->local_subrs, nullptr);

    // an FDSelect naming a third Font DICT fails the font
    size_t tab = vtest::TableOffset(img, "CFF ");
    img[tab + 92 + 1 + 2] = 2;
    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    EXPECT_EQ(LoadImage(img), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 7071) << ErrMsg();
}

// The ordering of the ROS names the character collection; one the library does not know
// (Adobe-Japan2 is real) is kept as Unknown and the font still loads.
TEST_F(CffTest, OrderingGivesTheCharacterCollection)
{
    const std::vector<unsigned char> orig = vtest::ReadBytes(Fixture("cid-two-fds.otf"));
    const std::string japan1 = "Japan1";
    auto at = std::search(orig.begin(), orig.end(), japan1.begin(), japan1.end());
    ASSERT_NE(at, orig.end());
    const struct
    {
        const char *ordering;
        int charcoll;
    } cases[] = {{"Japan1", 1}, {"Korea1", 4}, {"Japan2", 6}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.ordering);
        std::vector<unsigned char> img = orig;
        memcpy(&img[(size_t)(at - orig.begin())], c.ordering, 6);
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        ASSERT_EQ(LoadImage(img), 1) << ErrMsg();
        EXPECT_EQ(ttf->charcoll, c.charcoll);
        EXPECT_EQ(ttf->supplement, 4);
    }
}

// The predefined Expert and ExpertSubset charsets name the glyphs.
TEST_F(CffTest, ExpertCharsetsNameTheGlyphs)
{
    struct
    {
        int charset;
        const char *name2;
    } cases[] = {{1, "exclamsmall"}, {2, "dollaroldstyle"}};
    // the charset entry of the fixture's Top DICT is the one-byte operand 91 and operator 15
    size_t at = 0;
    for (size_t i = cff; i + 1 < otf.size(); ++i)
        if (otf[i] == 139 + 91 && otf[i + 1] == 15)
        {
            at = i;
            break;
        }
    ASSERT_NE(at, 0u);
    const std::vector<unsigned char> orig = otf;
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.charset);
        otf = orig;
        otf[at] = (unsigned char)(139 + c.charset);
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        ASSERT_EQ(LoadImage(otf), 1) << ErrMsg();
        ASSERT_NE(font.glyphnames, nullptr);
        EXPECT_STREQ(font.glyphnames[1], "space");
        EXPECT_STREQ(font.glyphnames[2], c.name2);
    }
}

} // namespace

namespace
{

// The DICT dump at font log level 5: integers, real numbers as text, names of offset
// operators with the offset, operators without a name, operands left over.
TEST_F(CffTest, DictDumpInTheFontLog)
{
    std::string path = vtest::TempPath("cff-dict.log");
    unlink(path.c_str());
    std::string list = "header=false filename={" + path + "} classes={font 5}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0) << ErrMsg();
    tt_file r;
    memset(&r, 0, sizeof r);
    r.pdc = pdc;
    // -2.25 ItalicAngle; 28 0x0100 CharStrings; 7 and escape 40 (no name); 1 left over
    const std::vector<unsigned char> dict = {30, 0xE2, 0xA2, 0x5F, 12, 2, 28, 1, 0, 17,
                                             139 + 7, 12, 40, 139 + 1};
    tt_cff_dict d;
    memset(&d, 0, sizeof d);
    EXPECT_EQ(tt_parse_dict_data(&r, dict.data(), dict.size(), &d, nullptr), 0);
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "      -2.25 ItalicAngle\n"
                        "      256 (x0100) CharStrings\n"
                        "      7 unknown operator 12 40\n"
                        "      1  corrupt operanden stack\n");
}

} // namespace

namespace
{

// The reader's dump at font log level 6: the structure of the 'CFF ' table (INDEXes,
// charset, Encoding, Font DICTs, FDSelect) and every charstring with its operators.
TEST_F(CffTest, ReaderDumpInTheFontLog)
{
    vtest::WarningLogFile trace;
    trace.Start(pdc, "font 6");
    std::vector<unsigned char> cid = vtest::ReadBytes(Fixture("cid-fd-subrs.otf"));
    subsetting = true;
    ASSERT_EQ(LoadImage(cid), 1) << ErrMsg();
    subsetting = false;
    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    std::vector<unsigned char> named = vtest::ReadBytes(Fixture("cff-private.otf"));
    ASSERT_EQ(LoadImage(named), 1) << ErrMsg();
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
    std::string log = trace.Text();
    for (const char *line : {
             "===========================================\n   Number of glyphs (TT table maxp): 5\n",
             "   major: 1\n   minor: 0\n   hdrSize: 4\n",
             "   count: 1 (number of fonts)\n",
             "      [0] offset: 1\n      [1] offset: 11\n   last data (fontname): CidFdSubrs\n",
             "Read Font DICT Data at offset x",
             "Private region from x",
             "CID font: Registry(Adobe) Ordering(Identity) Supplement 0\n",
             "   Number of glyphs: 5\n",
             "   count: 2 (number of Font DICTS)\n",
             "Private DICT Data at offset x",
             "Local Subrs INDEX at offset x",
             "   Subr number bias: 107\n",
             "      [3] CID: 3 -> GID: 3\n",
             "   format: 3\n   nRanges: 3 (number of ranges)\n      first GID: 0 -> FD: 0\n"
             "      first GID: 2 -> FD: 1\n      first GID: 4 -> FD: 0\n      sentinel GID: 5\n",
             // each glyph's call goes to its own Font DICT's subroutines, found with the width
             "   Charstring for GID 1:\n      -107 callsubr  (local subr 0)      endchar\n      width diff: 50:\n",
             "   Charstring for GID 2:\n      -107 callsubr  (local subr 0)      endchar\n      width diff: 250:\n",
             "   Charstring for GID 3:\n      -106 callsubr  (local subr 1)      endchar\n      width diff: -60:\n",
             "   Charstring for GID 4:\n      30 10 0 rmoveto      endchar\n      width diff: 30:\n",
             "   encodingID: 0 (StandardEncoding)\n",
             // the name-keyed font
             "      [1] SID: 34 -> GID: 1  A\n",
             "   Charstring for global subr 0:\n      0 0 65 194 return\n",
             "   Charstring for GID 3:\n      -107 callsubr  (local subr 0)      endchar\n",
             // the accent form through a global subroutine; base A is GID 1, acute is absent
             "   Charstring for GID 4:\n      -107 callgsubr  (global subr 0)      endchar      0 0 65 194 "
             "endchar (complete stack)\n      0 0 0 1 0 endchar (in GIDs)\n",
             "   encodingID: 0 (StandardEncoding)\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line;
    EXPECT_EQ(log.find("WRONG subr"), std::string::npos);
}

} // namespace
