// CMaps of the system's CMap files (poppler-data): loading, merging, usecmap, conversions
// checked line by line against the files, names and tables of the predefined CMaps, and an
// allocation-failure sweep over loading a CJK CMap.
#include <filesystem>
#include "cmap_test_util.h"
#include "support/fault_sweep.h"
#include "support/pdf_check.h"

namespace
{

using vtest::CMapTest;

// None of these calls takes a core or a stack, so the test runs without the fixture and without
// CMap files on the system.
TEST(CMapNames, PredefinedTablesAndNames)
{
    EXPECT_EQ(fnt_num_predefined_cmaps, 62);
    // A supplement of -1 asks for the highest CID without naming a supplement; the next two calls
    // name theirs.
    EXPECT_EQ(fnt_get_maxcid(1, -1), 23057);
    EXPECT_EQ(fnt_get_maxcid(2, 5), 30283);
    EXPECT_EQ(fnt_get_maxcid(4, 1), 18154);
    EXPECT_EQ(fnt_get_maxcid(5, 0), 30000);
    EXPECT_EQ(fnt_get_maxcid(0, 3), 0);
    fnt_cmap_info info;
    ASSERT_EQ(fnt_get_predefined_cmap("UniJIS-UCS2-H", &info), 1);
    // The answer depends on the second argument as well as on the CMap: it steps from 2 to 4 to 6
    // and stays the same between 140 and 150. These checks must precede the next look-up, which
    // refills info.
    EXPECT_EQ(fnt_get_supplement(&info, 130), 2);
    EXPECT_EQ(fnt_get_supplement(&info, 140), 4);
    EXPECT_EQ(fnt_get_supplement(&info, 150), 4);
    EXPECT_EQ(fnt_get_supplement(&info, 170), 6);
    EXPECT_EQ(fnt_get_predefined_cmap("Identity-V", &info), 5);
    EXPECT_EQ(info.vertical, 1);
    // A null info is accepted, and 0 reports that the name is unknown.
    EXPECT_EQ(fnt_get_predefined_cmap("Nope", nullptr), 0);
    EXPECT_STREQ(fnt_get_unicode_cmapname(3, 1, 150), "UniCNS-UTF16-V");
    // The third argument picks the encoding of the name returned: 150 gives the UTF16 CMap, 140
    // the UCS2 one.
    EXPECT_STREQ(fnt_get_unicode_cmapname(3, 1, 140), "UniCNS-UCS2-V");
    EXPECT_EQ(fnt_get_unicode_cmapname(5, 0, 170), nullptr);
    EXPECT_STREQ(fnt_get_codepage_cmapname("cp936", 1), "GB-EUC-V");
    // A code page without a CJK CMap comes back under its own name, not as null.
    EXPECT_STREQ(fnt_get_codepage_cmapname("cp1252", 0), "cp1252");
    EXPECT_STREQ(fnt_get_codepage_cmapname("cp437", 0), "cp437");
    EXPECT_EQ(fnt_search_predefined_cmap("font-UniJIS-UCS2-HW-H-x", &info), 1);
    // "UniJIS-UCS2-H" is also a prefix of the text searched, so a search that settled for the
    // shorter name would return the wrong CMap here.
    EXPECT_STREQ(info.name, "UniJIS-UCS2-HW-H");
    EXPECT_EQ(fnt_search_predefined_cmap("H V", nullptr), 0);
    struct
    {
        const char *name;
        int vertical;
    } vert[] = {{"V", 1}, {"UniJIS-UCS2-V", 1}, {"H", 0}, {"", 0}, {"Identity-H", 0}};
    for (auto &v : vert)
        EXPECT_EQ(fnt_is_vertical_cmapname(v.name), v.vertical) << v.name;
    // The table's vertical flag and the rule that works from the name alone must agree, so a new
    // table entry has to satisfy both.
    for (int i = 0; i < fnt_num_predefined_cmaps; ++i)
    {
        const char *n = fnt_predefined_cmaps[i].name;
        EXPECT_EQ(fnt_predefined_cmaps[i].vertical, fnt_is_vertical_cmapname(n)) << n;
    }
    EXPECT_EQ(fnt_get_charcoll("Korea1"), 4);
    // The spelling is case-sensitive: the lower-case name gets a different number from "Korea1",
    // not an error.
    EXPECT_EQ(fnt_get_charcoll("korea1"), 6);
    EXPECT_STREQ(fnt_get_ucs2_cmapname(2), "Adobe-GB1-UCS2");
}

TEST_F(CMapTest, StackSlots)
{
    // Failed loads return a negative slot, so a look-up with one has to give null, just as a slot
    // beyond the count does.
    EXPECT_EQ(fnt_get_cmap(stack, -1), nullptr);
    EXPECT_EQ(fnt_get_cmap(stack, 0), nullptr);
    fnt_cmap_info info = {};
    EXPECT_EQ(fnt_get_cmap_info(stack, 0, &info), 0);
    for (int i = 0; i < 6; ++i)
    {
        fnt_cmap c;
        fnt_init_cmap(&c);
        c.name = pdc_strdup(pdc, ("N" + std::to_string(i)).c_str());
        // Slots are handed out in order of insertion from 0, so the sixth CMap ends up in slot 5
        // and slot 6 is still empty.
        EXPECT_EQ(fnt_insert_cmap(stack, &c), i);
    }
    EXPECT_STREQ(fnt_get_cmap_name(stack, 5), "N5");
    EXPECT_EQ(fnt_get_cmap(stack, 6), nullptr);
}

TEST_F(CMapTest, ShiftJisLoadsAndMergesItsUnicodeTables)
{
    VTEST_REQUIRE_CMAPS();
    UseSystemCMaps();
    int slot = fnt_load_cmap(stack, "90ms-RKSJ-H", fnt_code2cid);
    ASSERT_GE(slot, 0) << pdc_get_errmsg(pdc);
    // One load call leaves two records: the CMap asked for and the Unicode CMap of its collection.
    ASSERT_EQ(stack->count, 2);
    const fnt_cmap *sjis = fnt_get_cmap(stack, slot);
    int ucs2 = fnt_find_cmap(stack, "Adobe-Japan1-UCS2");
    ASSERT_GE(ucs2, 0);
    EXPECT_EQ(sjis->borrowed, 1);
    // Comparing the pointers shows that the Unicode table is shared between the two records, not
    // copied, which is what the borrowed flag marks.
    EXPECT_EQ(sjis->single.entries, fnt_get_cmap(stack, ucs2)->single.entries);
    EXPECT_EQ(sjis->charcoll, 1);
    // The name decides even though this call asks for the other kind of CMap; nothing is loaded
    // twice.
    EXPECT_EQ(fnt_load_cmap(stack, "90ms-RKSJ-H", fnt_cid2unicode), slot) << "found by name";

    int adv = 0;
    EXPECT_EQ(Cid(sjis, "\x82\xa0", &adv), 843);
    EXPECT_EQ(adv, 2);
    EXPECT_EQ(Cid(sjis, "A", &adv), 264);
    EXPECT_EQ(adv, 1);
    EXPECT_EQ(fnt_cmap_cid2unicode(pdc, sjis, 264), 0x41);
    EXPECT_EQ(fnt_cmap_cid2unicode(pdc, sjis, 843), 0x3042);

    // "Aあ\n" in Shift-JIS to UTF-16BE.
    const pdc_byte text[] = {'A', 0x82, 0xa0, 0x0a};
    int outlen = 0;
    pdc_byte *u = fnt_convert_cmapstring(stack, slot, text, 4, &outlen);
    ASSERT_NE(u, nullptr);
    // The explicit length 6 is needed because the expected bytes start with a zero, where a plain
    // C string would end. The line feed is converted to a unit like the other characters.
    EXPECT_EQ(std::string((char *) u, (size_t) outlen), std::string("\x00\x41\x30\x42\x00\x0a", 6));
}

// Every line of the files' code-to-CID blocks gives the CID the file states, at both ends
// of each range, and every CID-to-Unicode line the stated unit.
TEST_F(CMapTest, ConversionsAgreeWithTheFiles)
{
    VTEST_REQUIRE_CMAPS();
    UseSystemCMaps();
    for (const char *name : {"90ms-RKSJ-H", "GBK-EUC-H", "ETen-B5-H", "KSCms-UHC-H", "UniJIS-UCS2-H"})
    {
        int slot = fnt_load_cmap(stack, name, fnt_code2cid);
        ASSERT_GE(slot, 0) << name << ": " << pdc_get_errmsg(pdc);
        const fnt_cmap *cmap = fnt_get_cmap(stack, slot);
        std::string folder = std::string("Adobe-") + fnt_get_charcoll_name(cmap->charcoll);
        auto lines = vtest::ReadFileMappings(std::string(vtest::kCMapDir) + "/" + folder + "/" + name, false);
        // Without a minimum number of lines, a reader that found nothing would let the loop below
        // pass with no comparison made.
        ASSERT_GT(lines.size(), 100u) << name;
        int bad = 0;
        for (const auto &m : lines)
        {
            // The span is taken from the last byte alone, which suits ranges whose ends differ
            // just there. For <8140> <817e> 633 it is 0x7e - 0x40 = 62, so the last code must give
            // CID 695.
            int span = (int) ((unsigned char) m.last.back() - (unsigned char) m.first.back());
            bad += Cid(cmap, m.first) != m.target;
            bad += Cid(cmap, m.last) != m.target + span;
        }
        EXPECT_EQ(bad, 0) << name;
    }
    for (const char *coll : {"Japan1", "GB1", "CNS1", "Korea1"})
    {
        std::string ucs2 = std::string("Adobe-") + coll + "-UCS2";
        int slot = fnt_load_cmap(stack, ucs2.c_str(), fnt_cid2unicode);
        ASSERT_GE(slot, 0) << ucs2;
        const fnt_cmap *cmap = fnt_get_cmap(stack, slot);
        auto lines = vtest::ReadFileMappings(std::string(vtest::kCMapDir) + "/Adobe-" + coll + "/" + ucs2, true);
        ASSERT_GT(lines.size(), 100u) << ucs2;
        int bad = 0, checked = 0;
        for (const auto &m : lines)
        {
            long u = m.target;
            // Characters the library decomposes into their parts.
            if ((u >= 0xF600 && u <= 0xF8FF) || (u >= 0xFB00 && u <= 0xFB17) || (u >= 0x203C && u <= 0x2049))
                continue;
            int cid = (unsigned char) m.first[0] << 8 | (unsigned char) m.first[1];
            auto units = Units(cmap, cid);
            // An empty result counts as a mismatch, and of several units the first one is
            // compared.
            bad += units.empty() || units[0] != u;
            ++checked;
        }
        EXPECT_EQ(bad, 0) << ucs2 << " of " << checked;
    }
}

TEST_F(CMapTest, HalfWidthCMapUsesTheUnicodeCMap)
{
    VTEST_REQUIRE_CMAPS();
    UseSystemCMaps();
    int slot = fnt_load_cmap(stack, "UniJIS-UCS2-HW-H", fnt_code2cid);
    ASSERT_GE(slot, 0) << pdc_get_errmsg(pdc);
    const fnt_cmap *hw = fnt_get_cmap(stack, slot);
    EXPECT_STREQ(fnt_get_usecmap_name(stack, slot), "UniJIS-UCS2-H");
    int base = fnt_find_cmap(stack, "UniJIS-UCS2-H");
    ASSERT_GE(base, 0);
    // Own half-width mapping for "A", the used CMap's for HIRAGANA A.
    EXPECT_EQ(fnt_cmap_unicode2cid(stack, hw, 0x41), 231 + 0x21);
    EXPECT_EQ(fnt_cmap_unicode2cid(stack, hw, 0x3042), fnt_cmap_unicode2cid(stack, fnt_get_cmap(stack, base), 0x3042));
    // Pins the actual value, since the comparison above would also hold if both look-ups failed
    // with -1.
    EXPECT_EQ(fnt_cmap_unicode2cid(stack, fnt_get_cmap(stack, base), 0x3042), 843);
    // 0x110000 is one past the last Unicode code point.
    EXPECT_EQ(fnt_cmap_unicode2cid(stack, hw, 0x110000), -1);
}

TEST_F(CMapTest, AllPredefinedCMapsLoad)
{
    VTEST_REQUIRE_CMAPS();
    UseSystemCMaps();
    for (int i = 0; i < fnt_num_predefined_cmaps; ++i)
    {
        const fnt_cmap_info &info = fnt_predefined_cmaps[i];
        int slot = fnt_load_cmap(stack, info.name, fnt_code2cid);
        ASSERT_GE(slot, 0) << info.name << ": " << pdc_get_errmsg(pdc);
        const fnt_cmap *cmap = fnt_get_cmap(stack, slot);
        EXPECT_EQ(cmap->charcoll, info.charcoll) << info.name;
        EXPECT_EQ(cmap->vertical, info.vertical) << info.name;
        // A CMap may hold no CIDs of its own and take them all from the one it uses, so either
        // sign of content will do.
        EXPECT_TRUE(cmap->highestcid > 0 || cmap->usecmap >= 0) << info.name;
        if (info.charcoll != fnt_cc_identity)
        {
            EXPECT_GT(cmap->single.count + cmap->range.count, 0) << info.name << " has Unicode tables";
        }
    }
    // This CMap is not requested by name in the loop; it arrives as the companion of the GB1
    // CMaps.
    EXPECT_EQ(fnt_find_cmap(stack, "Adobe-GB1-UCS2") >= 0, true);
}

TEST_F(CMapTest, IdentityAddsNoUnicodeCMap)
{
    VTEST_REQUIRE_CMAPS();
    UseSystemCMaps();
    ASSERT_GE(fnt_load_cmap(stack, "Identity-H", fnt_code2cid), 0);
    EXPECT_EQ(stack->count, 1);
}

TEST_F(CMapTest, TryConversionFallsBackToTheNextCodePage)
{
    VTEST_REQUIRE_CMAPS();
    UseSystemCMaps();
    // GB 2312 row 16: no Shift-JIS code (second byte above 0xFC), a hanzi in GB-EUC.
    const pdc_byte text[] = {0xB0, 0xFE};
    int outlen = 0;
    // Slot -1 names no CMap to start from, so the conversion has to find a fitting one itself.
    pdc_byte *u = fnt_try_convert_cmapstring(stack, -1, text, 2, &outlen);
    ASSERT_NE(u, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(outlen, 2);
    EXPECT_EQ(u[0] << 8 | u[1], 0x5265);
    // The CMap left on the stack shows which code page produced the result.
    EXPECT_GE(fnt_find_cmap(stack, "GB-EUC-H"), 0);
}

// Loading a CMap that uses another and merges its collection's Unicode CMap, through the
// search path, failing each allocation in turn.
TEST(CMapSweep, LoadingCjkCMapUnderAllocationFailures)
{
    // The three callbacks below share this pointer. The second creates the stack, the first loads
    // into it and the third deletes it, whatever the order of the arguments.
    static fnt_cmapstack *stack;
    std::string dir = vtest::TempPath("cmapsweep");
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    auto write = [&](const char *name, const std::string &body, const char *ordering)
    {
        FILE *f = fopen((dir + "/" + name).c_str(), "w");
        fprintf(f, "/CIDInit /ProcSet findresource begin begincmap /CIDSystemInfo 3 dict dup begin "
                   "/Registry (Adobe) def /Ordering (%s) def /Supplement 2 def end def\n%s\nendcmap\n",
                ordering, body.c_str());
        // Closing flushes the text to disk, which must happen before the sweep loads the file.
        fclose(f);
    };
    // The last range overlaps the first, so the look-up index is built too.
    write("Sweep-Base", "3 begincidrange <8140> <817e> 633 <20> <7e> 1 <8140> <8150> 5000 endcidrange", "Japan1");
    write("Sweep-H", "/Sweep-Base usecmap 1 beginnotdefrange <00> <1f> 1 endnotdefrange "
                     "1 begincidchar <8141> 9 endcidchar", "Japan1");
    write("Adobe-Japan1-UCS2", "2 beginbfchar <0001> <0020> <0009> <3001> endbfchar "
                               "1 beginbfrange <0002> <0060> <0021> endbfrange", "Adobe_Japan1_UCS2");
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            int slot = fnt_load_cmap(stack, "Sweep-H", fnt_code2cid);
            // A failed load is reported by its return value, so it is raised as an error here;
            // otherwise the look-ups below would run with a negative slot.
            if (slot < 0)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            pdc_byte code[2] = {0x81, 0x41};
            int pos = 0;
            // The CMap's own line for <8141> wins over the base, whose first range would give 633
            // + 1 = 634.
            EXPECT_EQ(fnt_cmap_code2cid(stack, fnt_get_cmap(stack, slot), code, &pos, 2), 9);
            pdc_byte inbase[2] = {0x81, 0x45};
            pos = 0;
            // <8145> has no line in Sweep-H, so the base answers: 633 + 5 = 638 from its first
            // range, not 5005 from the overlapping one. The position is reset before the call
            // because a look-up advances it.
            EXPECT_EQ(fnt_cmap_code2cid(stack, fnt_get_cmap(stack, slot), inbase, &pos, 2), 638);
        },
        [&](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
            stack = fnt_new_cmapstack(pdc);
        },
        [&](pdc_core *, int errnum)
        {
            if (errnum != 0)
            {
                // Only completely loaded CMaps stay: the top one with its base and Unicode CMap,
                // or none of it.
                for (int i = 0; i < stack->count; ++i)
                    EXPECT_NE(stack->records[i].name, nullptr);
                // A load broken off by an error must still be taken off the count of loads in
                // progress.
                EXPECT_EQ(stack->nloading, 0);
            }
            // The stack is deleted after failed runs too, so what a broken load left behind must
            // be fit for the normal clean-up.
            fnt_delete_cmapstack(stack);
            stack = nullptr;
        });
}

} // namespace

namespace
{

// The same over a real CJK CMap of the system's files and its Unicode CMap.
TEST(CMapSweep, LoadingShiftJisUnderAllocationFailures)
{
    VTEST_REQUIRE_CMAPS();
    // Being static, the pointer can be used by the lambdas without a capture.
    static fnt_cmapstack *stack;
    vtest::SweepAllocationFailures(
        [](pdc_core *pdc)
        {
            int slot = fnt_load_cmap(stack, "90ms-RKSJ-H", fnt_code2cid);
            if (slot < 0)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            // A run that gets this far must hold both the CMap and its Unicode CMap.
            EXPECT_EQ(stack->count, 2);
        },
        [](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            pdc_add_resource(pdc, pdc_SearchPath, vtest::kCMapDir, nullptr);
            stack = fnt_new_cmapstack(pdc);
        },
        [](pdc_core *, int errnum)
        {
            // After a failure the look-up by name is compared with 0 because it returns a slot: 0
            // means found in the first slot, not missing.
            if (errnum != 0)
            {
                // At most the Unicode CMap, complete, stays: never the half-merged CMap.
                EXPECT_TRUE(stack->count == 0 || (stack->count == 1 && fnt_find_cmap(stack, "Adobe-Japan1-UCS2") == 0));
            }
            fnt_delete_cmapstack(stack);
            stack = nullptr;
        });
}

} // namespace
