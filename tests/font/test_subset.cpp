// Rewriting TrueType and CFF font programs: the subsetting decision, the TrueType subset
// (glyph closure over composites, 'loca'/'glyf', tables kept, checksums), the CFF subset and
// the conversion to CID keying, the subset tag. Every program written is read back by
// fontTools, not by our own reader.
#include <stdio.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../fontfile/tt_test_util.h"
#include "../support/fault_sweep.h"
#include "../support/pdf_check.h"
#include "subset_test_util.h"
#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"
#include "font/pdf_subset.h"
#include "options/pdc_encoding.h"

namespace
{

const vtest::SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "fonts-dejavu-core"};
const vtest::SystemFont kDejaVuMono = {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                       "fonts-dejavu-core"};
const vtest::SystemFont kNimbus = {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                   "fonts-urw-base35"};

// Path of a file of the fuzz corpus, made by tools/make_subset_corpus.py. The file need not exist:
// tests check with HaveFile and skip themselves.
std::string Corpus(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/../../fuzz/corpus/fuzz_subset/" + name;
}

// What a command printed.
std::string RunCmd(const std::string &cmd)
{
    std::string out;
    vtest::RunCommand(cmd, &out);
    return out;
}

using vtest::FontToolsCheck;

// A PDF font record filled from a font file by the font-file reader, as the loader leaves it.
struct SubsetTest : vtest::CoreTest
{
    pdf_font pf;
    std::vector<unsigned char> image; // a patched image the record borrows

    void SetUp() override
    {
        CoreTest::SetUp();
        fnt_register_errtab(pdc);
        pdf_register_errtab(pdc);
        // The fields outside ft, such as opt, cff_offset and usedglyphs, have no initialiser of
        // their own here, so the record is zeroed before fnt_init_font sets up ft.
        memset(&pf, 0, sizeof pf);
        fnt_init_font(pdc, &pf.ft);
    }
    void TearDown() override
    {
        // The record is freed through pdc, so this has to come before the base class takes its
        // environment down.
        Release();
        CoreTest::TearDown();
    }
    // Frees the record and sets it up again, so that a test can load another font in a loop.
    // TearDown calls it once more after such a loop, so it has to leave a record that can be
    // released again.
    void Release()
    {
        pdc_free(pdc, pf.usedglyphs);
        pf.usedglyphs = nullptr;
        fnt_cleanup_font(&pf.ft);
        memset(&pf, 0, sizeof pf);
        fnt_init_font(pdc, &pf.ft);
    }

    // Loads a font file or the patched image; `type` is the PDF font type to write.
    bool Load(const std::string &path, int type, bool fromimage = false)
    {
        // The font is read in two steps. This one leaves the program in ft.img; the tt_file below
        // reads the tables to fill in the values and names. With fromimage, path is ignored and
        // the record borrows image, whose storage must then stay in place until Release.
        int rc = fromimage ? fnt_read_tt_image(pdc, image.data(), image.size(), "image.ttf",
                                               "font", &pf.ft)
                           : fnt_read_tt_fontfile(pdc, path.c_str(), "font", &pf.ft, pdc_false);
        if (rc != 1)
            return false;
        // The name is needed later: the subsetter's error text quotes it, as in "Corrupt TrueType
        // font file 'image.ttf'".
        if (pf.ft.filename == nullptr)
            pf.ft.filename = pdc_strdup(pdc, "image.ttf");
        tt_file *ttf = fnt_new_tt(pdc, &pf.ft);
        ttf->filename = pf.ft.filename;
        rc = fnt_read_tt_tables(ttf);
        if (rc == 1)
        {
            fnt_set_tt_fontvalues(ttf);
            fnt_set_tt_fontnames(ttf);
        }
        fnt_delete_tt(ttf);
        if (rc != 1)
            return false;
        pf.ft.m.type = type;
        pf.cidfont = type == fnt_CIDFontType2 || type == fnt_CIDFontType0;
        pf.opt.embedding = 1;
        pf.opt.subsetting = 1;
        pf.opt.subsetlimit = 1.0;
        // The mask bit marks subsetting as asked for explicitly; without it the decision depends
        // on subsetlimit, as the SubsettingDecision test shows.
        pf.opt.mask = PDF_FO_SUBSETTING;
        pf.ft.enc = pdc_unicode;
        // One bit per glyph, rounded up to whole bytes: 5 glyphs take (5 + 7) / 8 = 1 byte, 9 take
        // 2. Glyph 0 is marked right away and counted, so numusedglyphs starts at 1 and the counts
        // in the tests include .notdef.
        pf.usedglyphs = static_cast<pdc_byte *>(
            pdc_calloc(pdc, (size_t)(pf.ft.numglyphs + 7) / 8, "test"));
        pf.usedglyphs[0] = 1;
        pf.numusedglyphs = 1;
        return true;
    }

    int Gid(int uv) { return fnt_unicode2gid(&pf.ft, uv); }
    bool Used(int gid) { return (pf.usedglyphs[gid / 8] >> (gid % 8)) & 1; }
    // Bitmap and counter have to agree, so a glyph already marked is not counted twice:
    // Use("Hello") adds four glyphs, not five.
    void UseGid(int gid)
    {
        if (!Used(gid))
        {
            pf.usedglyphs[gid / 8] |= (pdc_byte)(1 << (gid % 8));
            ++pf.numusedglyphs;
        }
    }
    void Use(const char *text)
    {
        for (const char *s = text; *s; ++s)
            UseGid(Gid((unsigned char)*s));
    }

    std::string Write(const std::string &name)
    {
        // For a CFF font the program may be a part of img that starts at cff_offset; a cff_length
        // of 0 means that no such part is set and filelen bytes are taken.
        std::vector<unsigned char> data(pf.ft.img + pf.cff_offset,
                                        pf.ft.img + pf.cff_offset +
                                            (pf.cff_length != 0 ? pf.cff_length : pf.ft.filelen));
        return vtest::WriteTmp(name, data);
    }

    // Subsets and returns the error number (0 for none); the result goes to *result.
    int Subset(int reasons, int *result)
    {
        // The assignment is part of the guarded expression: when an error is raised it does not
        // happen and *result keeps its old value. Otherwise it is 1 for a tagged subset and 0 when
        // the font got no tag.
        return VTEST_ERRNUM(pdc, *result = pdf_subset_font(pdc, &pf, reasons));
    }

    // Offset of the data of glyph `gid` in the patched image ('loca' of the long format).
    size_t GlyphOffset(int gid)
    {
        size_t loca = vtest::TableOffset(image, "loca"), glyf = vtest::TableOffset(image, "glyf");
        // Byte 51 is the low byte of indexToLocFormat in 'head'. Long entries are byte offsets;
        // short ones hold half the offset, so the bytes 00 20 mean 32 * 2 = 64.
        bool longfmt = image[vtest::TableOffset(image, "head") + 51] == 1;
        size_t off = longfmt ? vtest::GetBE32(image, loca + 4 * gid)
                             : 2 * ((size_t)image[loca + 2 * gid] << 8 | image[loca + 2 * gid + 1]);
        return glyf + off;
    }
};

TEST_F(SubsetTest, CidTrueTypeSubsetKeepsGlyphIdsAndOnlyAllowedTables)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    ASSERT_TRUE(Load(kDejaVu.path, fnt_CIDFontType2));
    int numglyphs = pf.ft.numglyphs;
    Use("Hello");
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(result, 1);
    std::string name = pf.ft.name;
    ASSERT_GT(name.size(), 7u);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(name[i] >= 'A' && name[i] <= 'Z') << name;
    EXPECT_EQ(name.substr(6), "+DejaVuSans");
    EXPECT_LT(pf.ft.filelen, 100000) << "the glyph data of unused glyphs is gone";

    std::string path = Write("subset-cid.ttf");
    auto kv = FontToolsCheck("sfnt", path,
                             std::to_string(Gid('H')) + " " + std::to_string(Gid('Z')));
    EXPECT_EQ(kv["tables"], "cvt,fpgm,glyf,head,hhea,hmtx,loca,maxp,prep") << kv["output"];
    EXPECT_EQ(kv["numGlyphs"], std::to_string(numglyphs));
    // Glyph ids are unchanged, so 'loca' still covers each glyph of the source, plus one closing
    // entry that gives the end of the last glyph.
    EXPECT_EQ(kv["loca"], std::to_string(numglyphs + 1));
    EXPECT_EQ(kv["checksum"], "ok");
    EXPECT_EQ(kv["tablesums"], "ok");
    EXPECT_NE(kv["glyph" + std::to_string(Gid('H'))], "0") << "a used glyph keeps its outline";
    EXPECT_EQ(kv["glyph" + std::to_string(Gid('Z'))], "0") << "an unused glyph is empty";
}

TEST_F(SubsetTest, SimpleTrueTypeSubsetKeepsOneCmapSubtableAndPostOnlyForBuiltin)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    struct Row
    {
        // A simple font's codes reach glyphs through 'cmap', which the CID test above does
        // without; 'post' with its glyph names is expected with the builtin encoding and left out
        // with winansi.
        int enc;
        const char *tables;
    } rows[] = {
        {pdc_winansi, "cmap,cvt,fpgm,glyf,head,hhea,hmtx,loca,maxp,prep"},
        {pdc_builtin, "cmap,cvt,fpgm,glyf,head,hhea,hmtx,loca,maxp,post,prep"},
    };
    for (const Row &row : rows)
    {
        ASSERT_TRUE(Load(kDejaVu.path, fnt_TrueType));
        pf.ft.enc = row.enc;
        Use("Ab");
        int result = -1;
        ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(result, 1);
        auto kv = FontToolsCheck("sfnt", Write("subset-simple.ttf"));
        EXPECT_EQ(kv["tables"], row.tables) << kv["output"];
        EXPECT_EQ(kv["cmapsubtables"], "1");
        EXPECT_EQ(kv["checksum"], "ok");
        Release();
    }
}

TEST_F(SubsetTest, CompositeComponentsJoinTheSubset)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    ASSERT_TRUE(Load(kDejaVu.path, fnt_CIDFontType2));
    int aacute = Gid(0xC1), a = Gid('A');
    UseGid(aacute);
    int before = pf.numusedglyphs;
    // If A were marked already, the check after the call would prove nothing about the components.
    ASSERT_FALSE(Used(a));
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_TRUE(Used(a)) << "the base letter of a used composite is used";
    EXPECT_GT(pf.numusedglyphs, before);
    auto kv = FontToolsCheck("sfnt", Write("subset-composite.ttf"),
                             std::to_string(aacute) + " " + std::to_string(a));
    // -1 is the contour count that marks a composite in 'glyf': Aacute stays a composite and needs
    // the outline of A beside it.
    EXPECT_EQ(kv["glyph" + std::to_string(aacute)], "-1") << kv["output"];
    EXPECT_NE(kv["glyph" + std::to_string(a)], "0");
}

TEST_F(SubsetTest, CraftedCompositeChainClosesInOnePassOverTheWorklist)
{
    std::string path = Corpus("composite-chain.ttf");
    if (!vtest::HaveFile(path.c_str()))
        GTEST_SKIP() << "run tools/make_subset_corpus.py";
    ASSERT_TRUE(Load(path, fnt_CIDFontType2));
    // glyph n is a composite of glyph n-1, ..., glyph 1 a simple glyph; the highest is used
    UseGid(pf.ft.numglyphs - 1);
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    // Each component has a lower id than its composite, so a single upward walk over the bitmap
    // would find just the next link. The whole chain must be reached; glyph 0 was marked by Load.
    EXPECT_EQ(pf.numusedglyphs, pf.ft.numglyphs) << "every link of the chain is used";
    auto kv = FontToolsCheck("sfnt", Write("subset-chain.ttf"), "1");
    EXPECT_NE(kv["glyph1"], "0") << kv["output"];
    EXPECT_EQ(kv["checksum"], "ok");
}

TEST_F(SubsetTest, CompositeLoopEndsAndComponentOutsideTheFontIsIgnored)
{
    std::string path = Corpus("composite-loop.ttf");
    if (!vtest::HaveFile(path.c_str()))
        GTEST_SKIP() << "run tools/make_subset_corpus.py";
    ASSERT_TRUE(Load(path, fnt_CIDFontType2));
    // b and c name each other; d names glyph 0x7FFF of a font of 5 glyphs
    UseGid(2);
    UseGid(4);
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_TRUE(Used(3)) << "the other half of the loop";
    EXPECT_FALSE(Used(1)) << "no glyph is taken in for the bad component";
    // Glyph 0 from Load, 2 and 4 from the test and 3 through the loop make four; glyph 4's bad
    // component adds none.
    EXPECT_EQ(pf.numusedglyphs, 4);
    auto kv = FontToolsCheck("sfnt", Write("subset-loop.ttf"));
    EXPECT_EQ(kv["loca"], "6") << kv["output"];
    EXPECT_EQ(kv["checksum"], "ok");
}

TEST_F(SubsetTest, DamagedLocaIsRefused)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    image = vtest::ReadBytes(kDejaVu.path);
    size_t loca = vtest::TableOffset(image, "loca");
    // A table directory entry has 16 bytes: tag, checksum, offset and length, four bytes each. At
    // +12 is therefore the length, read here for 'glyf' and patched for 'loca' in the third row.
    size_t locaentry = vtest::DirEntry(image, "loca");
    size_t glyflen = vtest::GetBE32(image, vtest::DirEntry(image, "glyf") + 12);
    bool longfmt = image[vtest::TableOffset(image, "head") + 51] == 1;
    ASSERT_TRUE(longfmt) << "the patches below write long 'loca' entries";
    std::vector<unsigned char> orig = image;

    struct Row
    {
        const char *fault;
        int errnum;
    } rows[] = {{"loca entries descend", 7073},
                {"the last loca entry lies behind glyf", 7073},
                {"loca shorter than the glyph count", 7073}};
    for (const Row &row : rows)
    {
        // Start over from the intact bytes so that each row has one fault. In the first, entry 40
        // is raised to 0xFFFF, above the entry that follows.
        image = orig;
        if (std::string(row.fault) == "loca entries descend")
            vtest::PutBE32(image, loca + 4 * 40, 0xFFFF);
        else if (std::string(row.fault) == "the last loca entry lies behind glyf")
        {
            unsigned n = (unsigned)image[vtest::TableOffset(image, "maxp") + 4] << 8 |
                         image[vtest::TableOffset(image, "maxp") + 5];
            // Entry n, with n the glyph count from 'maxp', is the end of the glyph data; glyflen +
            // 4 puts it four bytes behind the table.
            vtest::PutBE32(image, loca + 4 * n, (uint32_t)glyflen + 4);
        }
        else
            vtest::PutBE32(image, locaentry + 12, 16);
        // Loading has to succeed in spite of the damage: the error is expected when the subset is
        // made. A length of 16, the third fault, leaves room for four long entries.
        ASSERT_TRUE(Load("", fnt_CIDFontType2, true)) << row.fault;
        Use("Hi");
        int result = -1;
        EXPECT_EQ(Subset(0, &result), row.errnum) << row.fault;
        EXPECT_EQ(std::string(pdc_get_errmsg(pdc)), "Corrupt TrueType font file 'image.ttf'");
        Release();
    }
}

TEST_F(SubsetTest, ComponentOutsideTheFontIsIgnoredWithAWarning)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    image = vtest::ReadBytes(kDejaVu.path);
    {
        // find the record's composite A-acute and point its first component far away
        ASSERT_TRUE(Load("", fnt_CIDFontType2, true));
        int aacute = Gid(0xC1);
        // Load served to look up the glyph id. The record borrows image, so it is released before
        // the bytes are patched, and the font is loaded anew afterwards.
        Release();
        size_t at = GlyphOffset(aacute);
        ASSERT_EQ(image[at], 0xFF);
        ASSERT_EQ(image[at + 1], 0xFF);
        // A glyph starts with a 10-byte header whose first two bytes, 0xFFFF, say composite. The
        // first component follows with two bytes of flags and then, at 12, its glyph id: 0xFFF0 is
        // 65520, beyond the font's last glyph.
        vtest::PutBE16(image, at + 12, 0xFFF0);
    }
    ASSERT_TRUE(Load("", fnt_CIDFontType2, true));
    UseGid(Gid(0xC1));
    int used = pf.numusedglyphs;
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(result, 1);
    // One more is allowed, as the accent, the other component, may still join.
    EXPECT_LE(pf.numusedglyphs, used + 1) << "the bad component adds nothing";
    auto kv = FontToolsCheck("sfnt", Write("subset-badcomponent.ttf"));
    EXPECT_EQ(kv["checksum"], "ok") << kv["output"];
}

TEST_F(SubsetTest, CmapSubtableOutsideItsTableIsKeptWhole)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    image = vtest::ReadBytes(kDejaVu.path);
    size_t cmapentry = vtest::DirEntry(image, "cmap");
    size_t cmaplen = vtest::GetBE32(image, cmapentry + 12);
    ASSERT_TRUE(Load("", fnt_TrueType, true));
    pf.ft.enc = pdc_winansi;
    Use("Ab");
    // the picked subtable now claims to end behind the table
    tt_file *ttf = fnt_new_tt(pdc, &pf.ft);
    int ok = fnt_read_offset_tab(ttf);
    tt_get_tab_cmap(ttf);
    ASSERT_TRUE(ok && ttf->tab_cmap != nullptr);
    size_t sub = vtest::TableOffset(image, "cmap") + ttf->tab_cmap->suboffset;
    int format = ttf->tab_cmap->format;
    fnt_delete_tt(ttf);
    ASSERT_EQ(format, 4);
    // A format 4 subtable has its length at offset 2. It starts suboffset bytes into 'cmap', so a
    // length equal to the whole table's makes it end that many bytes behind it. The patch is made
    // in place, so the loaded record sees it.
    vtest::PutBE16(image, sub + 2, (unsigned)cmaplen);
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    auto kv = FontToolsCheck("sfnt", Write("subset-cmap-outside.ttf"));
    EXPECT_NE(kv["tables"].find("cmap"), std::string::npos) << kv["output"];
    EXPECT_EQ(kv["checksum"], "ok");
}

TEST_F(SubsetTest, SubsettingDecision)
{
    VTEST_REQUIRE_FONT(kDejaVuMono);
    struct Row
    {
        const char *name;
        bool explicit_opt;
        double limit;
        int used_percent; // of the glyphs
        int embedding;
        int embedopentype;
        // 1 for a subset, 0 when the font has to stay as it was: no glyph is unused, the limit is
        // exceeded, the font is not embedded, or embedopentype is set.
        int result;
    } rows[] = {
        {"explicit, every glyph used", true, 1.0, 100, 1, 0, 0},
        {"explicit, some glyphs used", true, 1.0, 10, 1, 0, 1},
        {"automatic, limit 100%", false, 1.0, 99, 1, 0, 1},
        {"automatic, above the limit", false, 0.5, 60, 1, 0, 0},
        {"automatic, at the limit", false, 0.5, 50, 1, 0, 1},
        {"not embedded", true, 1.0, 10, 0, 0, 0},
        {"embedopentype", true, 1.0, 10, 1, 1, 0},
    };
    for (const Row &row : rows)
    {
        ASSERT_TRUE(Load(kDejaVuMono.path, fnt_CIDFontType2));
        int filelen = pf.ft.filelen;
        pf.opt.mask = row.explicit_opt ? PDF_FO_SUBSETTING : 0;
        pf.opt.subsetlimit = row.limit;
        pf.opt.embedding = row.embedding;
        pf.opt.embedopentype = row.embedopentype;
        // Rounds down, which keeps the 50% row at or under the limit: of 201 glyphs, 100 are
        // marked. Glyph 0 is among the first n and was marked by Load, so the total is n.
        int n = (int)((long)pf.ft.numglyphs * row.used_percent / 100);
        for (int g = 0; g < n; ++g)
            UseGid(g);
        int result = -1;
        ASSERT_EQ(Subset(0, &result), 0) << row.name << ": " << pdc_get_errmsg(pdc);
        EXPECT_EQ(result, row.result) << row.name;
        if (row.result == 0)
        {
            EXPECT_EQ(pf.ft.filelen, filelen) << row.name << ": the font is unchanged";
            EXPECT_EQ(std::string(pf.ft.name), "DejaVuSansMono") << row.name;
        }
        Release();
    }
}

TEST_F(SubsetTest, FontWithoutNameIsSubsetWithoutTag)
{
    VTEST_REQUIRE_FONT(kDejaVuMono);
    ASSERT_TRUE(Load(kDejaVuMono.path, fnt_CIDFontType2));
    int filelen = pf.ft.filelen;
    pdc_free(pdc, pf.ft.name);
    pf.ft.name = nullptr;
    Use("a b");
    int space = Gid(' ');
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    // 0 says that no tag was put on, not that nothing was done: the length below has shrunk.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pf.ft.name, nullptr);
    EXPECT_LT(pf.ft.filelen, filelen) << "the program is subset all the same";
    EXPECT_TRUE(Used(space)) << "a used glyph without outline stays used";
    auto kv = FontToolsCheck("sfnt", Write("subset-noname.ttf"), std::to_string(space));
    EXPECT_EQ(kv["glyph" + std::to_string(space)], "0") << kv["output"];
    EXPECT_EQ(kv["checksum"], "ok");
}

TEST_F(SubsetTest, TestRunModeGivesTheSameTagForTheSameGlyphs)
{
    VTEST_REQUIRE_FONT(kDejaVuMono);
    pdc->ptfrun = pdc_true;
    std::string names[3];
    const char *texts[3] = {"abc", "abc", "abd"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Load(kDejaVuMono.path, fnt_CIDFontType2));
        Use(texts[i]);
        int result = -1;
        ASSERT_EQ(Subset(0, &result), 0);
        names[i] = pf.ft.name;
        Release();
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_NE(names[0], names[2]) << "another glyph set, another tag";
}

TEST_F(SubsetTest, WidthsAreWrittenIntoHmtx)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    ASSERT_TRUE(Load(kDejaVu.path, fnt_CIDFontType2));
    pf.opt.subsetting = 0;
    // The width array may not belong to this record alone; it is made its own before an entry is
    // changed.
    fnt_make_arrays_owned(&pf.ft, FNT_GID2WIDTH);
    int a = Gid('A');
    // Widths are in 1/1000 of the em. With 2048 units per em, 500 becomes 500 * 2048 / 1000 = 1024
    // in 'hmtx', the number printed below.
    pf.ft.gid2width[a] = 500;
    int result = -1;
    ASSERT_EQ(Subset(PDF_REWRITE_TOHMTXUPD, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(result, 0) << "no subset, no tag";
    std::string path = Write("hmtx-update.ttf");
    std::string out = RunCmd("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f=TTFont('" +
                          path + "'); print(f['hmtx'][f.getGlyphOrder()[" + std::to_string(a) +
                          "]][0], f['head'].unitsPerEm)\"");
    EXPECT_EQ(out, "1024 2048\n");
}

TEST_F(SubsetTest, TablesReadAgainAreNotLoggedTwice)
{
    VTEST_REQUIRE_FONT(kDejaVuMono);
    ASSERT_TRUE(Load(kDejaVuMono.path, fnt_TrueType));
    Use("ab");
    std::string log = vtest::TmpPath("subset.log");
    remove(log.c_str());
    // Logging is switched on after Load, so the messages come from the rereading done by the
    // subsetter.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(
                                    pdc, ("header=false filename={" + log + "} classes={font 1}").c_str())),
              0);
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_font), 1) << "the level is given back";
    pdc_delete_logg(pdc);
    std::string text = vtest::ReadFile(log);
    EXPECT_NE(text.find("\tLoading font \"DejaVuSansMono\" again\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tFont loaded successfully\n"), std::string::npos);
    EXPECT_NE(text.find("\tSubset font name: \""), std::string::npos);
    EXPECT_EQ(text.find("Picked cmap entry"), std::string::npos) << "the reader stays quiet";
}

// ---- CFF ----------------------------------------------------------------------------------

TEST(CffOperands, IntegersTakeTheShortestFormAndLargeValuesThe32BitForm)
{
    // One byte holds -107 to 107 as value + 139. Two bytes reach 1131: 1131 - 108 = 1023 gives 247
    // + 3 = 250 and 255; negative values use 251 to 254 the same way. 28 leads a 16-bit and 29 a
    // 32-bit number. With fixed set, even 5 takes the 28 form.
    struct Row
    {
        pdc_sint32 value;
        pdc_bool fixed;
        std::vector<unsigned char> bytes;
    } rows[] = {
        {0, pdc_false, {139}},
        {-107, pdc_false, {32}},
        {107, pdc_false, {246}},
        {108, pdc_false, {247, 0}},
        {1131, pdc_false, {250, 255}},
        {-108, pdc_false, {251, 0}},
        {-1131, pdc_false, {254, 255}},
        {1132, pdc_false, {28, 0x04, 0x6C}},
        {32767, pdc_false, {28, 0x7F, 0xFF}},
        {40000, pdc_false, {29, 0x00, 0x00, 0x9C, 0x40}}, // a CIDCount above 32767
        {-40000, pdc_false, {29, 0xFF, 0xFF, 0x63, 0xC0}},
        {5, pdc_true, {28, 0x00, 0x05}},
    };
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();
    for (const Row &row : rows)
    {
        unsigned char buf[8];
        tt_outbuf out = {pdc, buf, sizeof buf, 0};
        cff_put_integer(&out, row.value, row.fixed);
        EXPECT_EQ(std::vector<unsigned char>(buf, buf + out.pos), row.bytes) << row.value;
    }
    pdc_delete_core(pdc);
}

struct CffSubsetTest : SubsetTest
{
};

TEST_F(CffSubsetTest, NameKeyedSubsetKeepsUsedGlyphsInSourceOrder)
{
    VTEST_REQUIRE_FONT(kNimbus);
    ASSERT_TRUE(Load(kNimbus.path, fnt_Type1C));
    // b is used before a, yet the charset below has a first: the order comes from the source font.
    // Three glyphs are expected because .notdef is kept.
    Use("ba");
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(result, 1);
    // The result is a bare CFF program: the OpenType file around it is gone, so it starts at
    // offset 0.
    EXPECT_EQ(pf.cff_offset, 0u);
    auto kv = FontToolsCheck("cff", Write("subset-namekeyed.cff"));
    EXPECT_EQ(kv["cid"], "0") << kv["output"];
    EXPECT_EQ(kv["glyphs"], "3");
    EXPECT_EQ(kv["charset"], ".notdef,a,b");
    EXPECT_EQ(kv["encoding"], "0");
    EXPECT_EQ(kv["drawn"], "3");
}

TEST_F(CffSubsetTest, NameKeyedFontBecomesCidKeyed)
{
    VTEST_REQUIRE_FONT(kNimbus);
    struct Row
    {
        bool subset;
        const char *glyphs;
    } rows[] = {{true, "3"}, {false, nullptr}};
    for (const Row &row : rows)
    {
        ASSERT_TRUE(Load(kNimbus.path, fnt_CIDFontType0));
        int numglyphs = pf.ft.numglyphs;
        pf.opt.subsetting = row.subset;
        Use("ba");
        int a = Gid('a'), b = Gid('b');
        int result = -1;
        ASSERT_EQ(Subset(PDF_REWRITE_TOCIDFONT, &result), 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(result, row.subset ? 1 : 0);
        auto kv = FontToolsCheck("cff", Write("subset-tocid.cff"));
        EXPECT_EQ(kv["cid"], "1") << kv["output"];
        EXPECT_EQ(kv["ros"], "Adobe-Identity-0");
        // CIDs are the old glyph ids, so the count stays that of the source even when three glyphs
        // are left; a smaller one could fall below the highest CID.
        EXPECT_EQ(kv["cidcount"], std::to_string(numglyphs));
        EXPECT_EQ(kv["fdcount"], "1");
        if (row.subset)
        {
            char expect[64];
            snprintf(expect, sizeof expect, ".notdef,cid%05d,cid%05d", a < b ? a : b, a < b ? b : a);
            EXPECT_EQ(kv["glyphs"], "3");
            EXPECT_EQ(kv["charset"], expect) << "CIDs are the glyph ids of the source";
        }
        else
            EXPECT_EQ(kv["glyphs"], std::to_string(numglyphs));
        EXPECT_EQ(kv["drawn"], kv["glyphs"]);
        Release();
    }
}

TEST_F(CffSubsetTest, CidKeyedSubsetKeepsCidsAndFontDicts)
{
    std::string path = Corpus("cidkeyed.otf");
    if (!vtest::HaveFile(path.c_str()))
        GTEST_SKIP() << "run tools/make_subset_corpus.py";
    ASSERT_TRUE(Load(path, fnt_CIDFontType0));
    // glyphs 2 and 3 use Font DICT 0, glyph 6 Font DICT 1
    UseGid(2);
    UseGid(3);
    UseGid(6);
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(result, 1);
    auto kv = FontToolsCheck("cff", Write("subset-cidkeyed.cff"));
    EXPECT_EQ(kv["cid"], "1") << kv["output"];
    EXPECT_EQ(kv["ros"], "Adobe-Identity-0");
    EXPECT_EQ(kv["cidcount"], "9") << "the CID count of the source stays";
    EXPECT_EQ(kv["charset"], ".notdef,cid00002,cid00003,cid00006");
    EXPECT_EQ(kv["fdcount"], "2");
    // One entry per kept glyph, in the order 0, 2, 3, 6: the last uses the second Font DICT.
    EXPECT_EQ(kv["fdselect"], "0,0,0,1");
    EXPECT_EQ(kv["drawn"], "4");
}

TEST_F(CffSubsetTest, AccentedCharacterEndcharKeepsItsPartsOrFailsTheCidConversion)
{
    std::string path = Corpus("seac.otf");
    if (!vtest::HaveFile(path.c_str()))
        GTEST_SKIP() << "run tools/make_subset_corpus.py";
    ASSERT_TRUE(Load(path, fnt_Type1C));
    UseGid(pf.ft.numglyphs - 1); // the accented glyph
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    // An endchar with four operands builds the glyph from a base and an accent, named by their
    // StandardEncoding codes. The base has to join the subset, though the test marked just the
    // accented glyph.
    EXPECT_TRUE(Used(Gid('A'))) << "the base letter stays";
    auto kv = FontToolsCheck("cff", Write("subset-seac.cff"));
    EXPECT_NE(kv["charset"].find("A"), std::string::npos) << kv["output"];
    Release();

    ASSERT_TRUE(Load(path, fnt_CIDFontType0));
    UseGid(pf.ft.numglyphs - 1);
    // A CID-keyed font has no glyph names through which those codes could be resolved, so the
    // conversion ends in an error instead of writing a glyph without its parts.
    EXPECT_EQ(Subset(PDF_REWRITE_TOCIDFONT, &result), 2990);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Accented characters not supported for vertical SID fonts");
}

// Runs the corpus script to make a font too large for the corpus; empty when it cannot.
std::string MakeLargeFont(const char *what, const char *name)
{
    std::string path = vtest::TmpPath(name);
    std::string script = std::string(VELLOX_FIXTURES) + "/../../tools/make_subset_corpus.py";
    std::string out;
    // A non-zero exit gives an empty path, which the callers turn into a failed test, not a skip.
    if (vtest::RunCommand("/usr/bin/python3 '" + script + "' " + what + " '" + path + "'", &out) != 0)
        return "";
    return path;
}

TEST_F(CffSubsetTest, CidCountAbove32767TakesThe32BitOperand)
{
    VTEST_REQUIRE_FONT(kNimbus); // fontTools and the URW fonts come together in install-deps
    std::string path = MakeLargeFont("--many-glyphs", "many-glyphs.otf");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Load(path, fnt_CIDFontType0));
    // 33000 does not fit the 16-bit operand, where it would read as 33000 - 65536 = -32536; the
    // exact glyph count makes sure that this case is reached.
    ASSERT_EQ(pf.ft.numglyphs, 33000);
    UseGid(1);
    UseGid(32999);
    int result = -1;
    ASSERT_EQ(Subset(PDF_REWRITE_TOCIDFONT, &result), 0) << pdc_get_errmsg(pdc);
    auto kv = FontToolsCheck("cff", Write("subset-many.cff"));
    EXPECT_EQ(kv["cidcount"], "33000") << kv["output"];
    EXPECT_EQ(kv["charset"], ".notdef,cid00001,cid32999");
    EXPECT_EQ(kv["drawn"], "3");
}

TEST_F(CffSubsetTest, TopDictAbove255BytesGetsAWiderIndex)
{
    VTEST_REQUIRE_FONT(kNimbus);
    // An INDEX holds offsets counted from 1, so one-byte offsets end at 254 bytes of data. A
    // longer Top DICT needs two-byte offsets, and a wrong width would make a reader miss what
    // comes behind it.
    std::string path = MakeLargeFont("--large-topdict", "large-topdict.otf");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Load(path, fnt_Type1C));
    Use("B");
    int result = -1;
    ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
    auto kv = FontToolsCheck("cff", Write("subset-large-topdict.cff"));
    EXPECT_EQ(kv["xuid"], "60") << kv["output"];
    EXPECT_EQ(kv["charset"], ".notdef,B");
    EXPECT_EQ(kv["drawn"], "2");
}

TEST_F(CffSubsetTest, FdSelectFormatFollowsTheGlyphCount)
{
    VTEST_REQUIRE_FONT(kNimbus);
    std::string path = MakeLargeFont("--cid-many", "cid-many.otf");
    ASSERT_FALSE(path.empty());
    // glyphs below 750 use Font DICT 0, the others Font DICT 1
    struct Row
    {
        int used; // with .notdef: glyphs 1 .. used / 2, the rest from glyph 750 on
        const char *format;
        const char *fd1; // glyphs mapped to Font DICT 1
    } rows[] = {{1000, "0", "499"}, {1001, "3", "500"}, {1200, "3", "599"}};
    // Row 1000 marks glyphs 1 to 500, then 1000 - 1 - 500 = 499 from 750 on, plus .notdef. The
    // first half ends at 600 at most, below 750, so the second half alone gives the fd1 number.
    // Format 0 is expected at 1000 glyphs, format 3 from 1001.
    for (const Row &row : rows)
    {
        ASSERT_TRUE(Load(path, fnt_CIDFontType0));
        for (int i = 1; i <= row.used / 2; ++i)
            UseGid(i);
        for (int i = 0; i < row.used - 1 - row.used / 2; ++i)
            UseGid(750 + i);
        int result = -1;
        ASSERT_EQ(Subset(0, &result), 0) << pdc_get_errmsg(pdc);
        auto kv = FontToolsCheck("cff", Write("subset-cid-many.cff"));
        EXPECT_EQ(kv["glyphs"], std::to_string(pf.numusedglyphs)) << kv["output"];
        EXPECT_EQ(kv["fdselectformat"], row.format) << row.used;
        EXPECT_EQ(kv["fdselectsum"], row.fd1) << row.used;
        EXPECT_EQ(kv["drawn"], kv["glyphs"]);
        Release();
    }
}

// ---- allocation failures ----------------------------------------------------------------------

// Loads a font into a record on the sweep's core and subsets it; the record is released
// whatever happened.
struct SweepFont
{
    const char *path;
    int type;
    int reasons;
    pdf_font pf;

    // Does much of the work of SubsetTest::Load for a core that the sweep hands in. A failed
    // ASSERT returns from Prepare alone.
    void Prepare(pdc_core *pdc)
    {
        fnt_register_errtab(pdc);
        pdf_register_errtab(pdc);
        memset(&pf, 0, sizeof pf);
        fnt_init_font(pdc, &pf.ft);
        ASSERT_EQ(fnt_read_tt_fontfile(pdc, path, "font", &pf.ft, pdc_false), 1);
        tt_file *ttf = fnt_new_tt(pdc, &pf.ft);
        ASSERT_EQ(fnt_read_tt_tables(ttf), 1);
        fnt_delete_tt(ttf);
        pf.ft.m.type = type;
        pf.cidfont = 1;
        pf.opt.embedding = 1;
        pf.opt.subsetting = 1;
        pf.opt.mask = PDF_FO_SUBSETTING;
        pf.usedglyphs = static_cast<pdc_byte *>(
            pdc_calloc(pdc, (size_t)(pf.ft.numglyphs + 7) / 8, "test"));
        for (const char *s = "Vellox"; *s; ++s)
        {
            int g = fnt_unicode2gid(&pf.ft, *s);
            pf.usedglyphs[g / 8] |= (pdc_byte)(1 << (g % 8));
        }
        pf.usedglyphs[0] |= 1;
        pf.numusedglyphs = 7;
    }
    // Has to cope with a record in whatever state the subsetter left it when an allocation failed.
    void Cleanup(pdc_core *pdc)
    {
        pdc_free(pdc, pf.usedglyphs);
        fnt_cleanup_font(&pf.ft);
    }
};

TEST(SubsetAllocation, EveryFailureEndsInOutOfMemoryWithNothingLeft)
{
    // One font goes through the TrueType rewriting, the other through the CFF conversion to CID
    // keying.
    SweepFont fonts[] = {{kDejaVuMono.path, fnt_CIDFontType2, 0, {}},
                         {kNimbus.path, fnt_CIDFontType0, PDF_REWRITE_TOCIDFONT, {}}};
    for (SweepFont &f : fonts)
    {
        // An absent font is passed over without failing the test; the other is still swept.
        if (!vtest::HaveFile(f.path))
            continue;
        vtest::SweepAllocationFailures([&](pdc_core *pdc) { pdf_subset_font(pdc, &f.pf, f.reasons); },
                                       [&](pdc_core *pdc) { f.Prepare(pdc); },
                                       [&](pdc_core *pdc, int) { f.Cleanup(pdc); });
    }
}

} // namespace
