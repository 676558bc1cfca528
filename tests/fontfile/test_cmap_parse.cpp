// The CMap parser on small texts: blocks, errors with their messages, the Unicode
// insertion rules, and the bounds on what a hostile text can make the parser store.
#include <string.h>

#include "cmap_test_util.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::CMapTest;

// Wraps a body in a complete CMap text. With the default ordering the body starts at byte 214, and
// error offsets count from the start of the whole text: in "/Self usecmap" the operator stands 6
// bytes into the body and is reported at offset 220. A change to this header changes that expected
// message.
std::string Cmap(const std::string &body, const char *ordering = "Japan1")
{
    // The declared codespace is one byte wide, yet bodies below use codes of up to four bytes and
    // expect to find them, so these tests count on lookups not being limited to it.
    return std::string("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (") +
           ordering + ") def /Supplement 2 def end def\n1 begincodespacerange <00> <ff> endcodespacerange\n" +
           body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// One parser run. The text goes in as it stands, without Cmap(), so the offset in the message
// counts from its own first byte.
struct ParseCase
{
    const char *fault;
    std::string text;
    // In these rows 0 goes with the cid operators and 2 with the bf operators; the first two rows
    // cross them to get 7102.
    int type;
    int errnum;          // 0: parsed
    const char *message; // the recorded message
};

// The reported offset is the start of the token at which parsing stopped, not of its block. In "1
// begincidchar <20> 1 <21> 2 endcidchar" the count of 1 is used up by the first entry, and <21>,
// at byte 22, stands where endcidchar was due. The opposite case is accepted: a block may announce
// 2 entries and hold 1.
TEST_F(CMapTest, ParseErrorsNameOperatorAndOffset)
{
    // The row "usecmap of itself" relies on Parse() calling the CMap 'Test', as the messages show.
    // The unclosed bfrange array is reported at byte 40, where endbfrange stands in place of the
    // bracket.
    const ParseCase cases[] = {
        {"bfchar in a code-to-CID CMap", "1 beginbfchar <20> <0020> endbfchar", 0, 7102,
         "CMap 'Test' at offset 2: Operator 'beginbfchar' not expected"},
        {"cidrange in a ToUnicode CMap", "1 begincidrange <20> <7e> 1 endcidrange", 2, 7102,
         "CMap 'Test' at offset 2: Operator 'begincidrange' not expected"},
        {"more entries than announced", "1 begincidchar <20> 1 <21> 2 endcidchar", 0, 7103,
         "CMap 'Test' at offset 22: Operator 'endcidchar' not found"},
        {"missing CID", "1 begincidchar <20> endcidchar", 0, 7104, "CMap 'Test' at offset 20: Illegal syntax"},
        {"negative CID", "1 begincidchar <20> -5 endcidchar", 0, 7104, "CMap 'Test' at offset 20: Illegal syntax"},
        {"range codes of unequal length", "1 begincidrange <20> <2000> 1 endcidrange", 0, 7104,
         "CMap 'Test' at offset 21: Illegal syntax"},
        {"odd bfchar destination", "1 beginbfchar <20> <002> endbfchar", 2, 7104,
         "CMap 'Test' at offset 19: Illegal syntax"},
        {"empty source code", "1 beginbfchar <> <0020> endbfchar", 2, 7104,
         "CMap 'Test' at offset 14: Illegal syntax"},
        {"bfrange array without ]", "1 beginbfrange <20> <21> [<0041> <0042> endbfrange", 2, 7104,
         "CMap 'Test' at offset 40: Illegal syntax"},
        {"scanner error", "@", 0, 7104, "CMap 'Test' at offset 0: Illegal syntax"},
        {"usecmap without a name", "usecmap", 0, 7104, "CMap 'Test' at offset 0: Illegal syntax"},
        {"usecmap of itself", "/Test usecmap", 0, 7104, "CMap 'Test' at offset 6: Illegal syntax"},
        {"block ended early", "2 begincidchar <20> 1 endcidchar", 0, 0, ""},
        {"no endcmap", "1 begincidchar <20> 1 endcidchar", 0, 0, ""},
    };
    for (const ParseCase &c : cases)
    {
        // Left uninitialised, so Parse() has to set up the record on success and on failure: the
        // cleanup below runs either way.
        fnt_cmap cmap;
        // Clears the number left by the row before; otherwise the first row that expects 0 would
        // still see 7104.
        pdc_reset_errnum(pdc);
        int ok = Parse(c.text, c.type, &cmap);
        EXPECT_EQ(ok, c.errnum == 0 ? 1 : 0) << c.fault;
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << c.fault;
        if (c.errnum != 0)
        {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.message) << c.fault;
            EXPECT_EQ(cmap.name, nullptr) << c.fault << ": the record is released";
        }
        // After a failed parse the record has been released already, so the cleanup has to accept
        // an emptied one.
        fnt_cleanup_cmap(pdc, &cmap);
    }
}

// A cid range adds the distance from its first code to its first CID, while a notdef range gives
// one CID to the whole span: <8141> is 633 + 1 = 634, but <1f> stays 1.
TEST_F(CMapTest, CodeBlocksFillTables)
{
    fnt_cmap cmap;
    ASSERT_EQ(Parse(Cmap("1 begincidrange <8140> <817e> 633 endcidrange\n"
                         "1 beginnotdefrange <00> <1f> 1 endnotdefrange\n"
                         "2 begincidchar <20> 5 <414243> 70000 endcidchar"),
                    0, &cmap),
              1);
    EXPECT_EQ(cmap.charcoll, 1);
    EXPECT_EQ(cmap.supplement, 2);
    // The index stands for the code length; two-byte ranges are at 1.
    EXPECT_EQ(cmap.ranges[1].count, 1);
    // The range ends at 633 + 62 = 695, so the highest CID comes from the <414243> entry, whose
    // 70000 is cut to 65535.
    EXPECT_EQ(cmap.highestcid, 65535) << "a three-byte code adds nothing but its CID counts, clamped";
    int adv = 0;
    EXPECT_EQ(Cid(&cmap, "\x81\x41", &adv), 634);
    EXPECT_EQ(adv, 2);
    // The explicit length keeps the zero byte; a plain literal would become an empty string.
    EXPECT_EQ(Cid(&cmap, std::string("\x00", 1)), 1);
    EXPECT_EQ(Cid(&cmap, "\x1f"), 1);
    EXPECT_EQ(Cid(&cmap, " "), 5);
    EXPECT_EQ(Cid(&cmap, "\x81"), -1) << "second byte past the end is not read";
    fnt_cleanup_cmap(pdc, &cmap);
}

// The range spans 2^32 codes, so it has to be kept as its two ends and a CID. Storing it code by
// code would exhaust time and memory.
TEST_F(CMapTest, HugeNotdefRangeIsOneEntry)
{
    fnt_cmap cmap;
    ASSERT_EQ(Parse(Cmap("1 beginnotdefrange <00000000> <ffffffff> 1 endnotdefrange"), 0, &cmap), 1);
    // Four-byte codes are at index 2, right after the two-byte ones at 1, so the index is not the
    // length minus one.
    EXPECT_EQ(cmap.notdefranges[2].count, 1);
    EXPECT_EQ(Cid(&cmap, "\x12\x34\x56\x78"), 1);
    fnt_cleanup_cmap(pdc, &cmap);
}

TEST_F(CMapTest, RangeCidsAreClampedAndWalksEnd)
{
    fnt_cmap cmap;
    // The first 536 codes get CIDs of their own, 65000 to 65000 + 535 = 65535. Later codes are
    // held at that limit instead of overflowing.
    ASSERT_EQ(Parse(Cmap("1 begincidrange <00000000> <ffffffff> 65000 endcidrange"), 0, &cmap), 1);
    EXPECT_EQ(cmap.highestcid, 65535);
    // 0x100 is 256, so the CID is 65000 + 256. The length is given because the code starts with
    // zero bytes.
    EXPECT_EQ(Cid(&cmap, std::string("\x00\x00\x01\x00", 4)), 65256);
    EXPECT_EQ(Cid(&cmap, "\xff\xff\xff\xff"), 65535);
    // The walk below addresses the CMap by its slot. After the insertion the test no longer cleans
    // up the record itself.
    int slot = fnt_insert_cmap(stack, &cmap);
    pdc_byte code[4];
    int len = 0, n = 0;
    // A value of -1 starts the walk, 0 continues it, and a negative result ends it. Without a stop
    // at the CID limit the loop would run through 2^32 codes.
    for (int r = -1; fnt_cmap_next_mapping(pdc, stack, slot, r, code, &len, nullptr, nullptr) >= 0; r = 0)
        ++n;
    EXPECT_EQ(n, 536) << "the walk stops where CIDs end";
}

// One block, to be wrapped by Cmap(), with a code to look up and the UTF-16 units it must give.
struct UnicodeCase
{
    const char *fault;
    std::string block;
    int code;
    // Empty where the code has to stay unmapped.
    std::vector<int> units;
    // 0 means that the row must log nothing at all.
    int warning;
};

// Each row has to parse successfully: a warning shortens or drops a mapping but does not fail the
// CMap.
TEST_F(CMapTest, UnicodeBlocksFollowInsertionRules)
{
    // A bfrange adds the distance from its first code to the last unit kept: code 3 of <0001> to
    // <0003> turns DC00 into DC02. Three units are first cut to 0041 0042, then code 2 raises 0042
    // to 0043. The 0043 written in the text plays no part, as raising that one would give 0044.
    const UnicodeCase cases[] = {
        {"bfrange increments", "1 beginbfrange <0041> <0043> <0061> endbfrange", 0x42, {0x62}, 0},
        {"surrogate pair: low unit increments", "1 beginbfrange <0001> <0003> <D840DC00> endbfrange", 3,
         {0xD840, 0xDC02}, 0},
        {"three units keep two", "1 beginbfrange <0001> <0003> <004100420043> endbfrange", 2, {0x41, 0x43}, 0},
        {"ten units warn, keep eight", "1 beginbfchar <0005> <0041004200430044004500460047004800490050> endbfchar",
         5, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}, 7107},
        {"soft hyphens stripped", "1 beginbfchar <0006> <004100AD00AD> endbfchar", 6, {0x41}, 0},
        {"ligature decomposed", "1 beginbfchar <0007> <FB01> endbfchar", 7, {'f', 'i'}, 0},
        {"range first above last", "1 beginbfrange <0009> <0008> <0041> endbfrange", 8, {}, 7108},
        {"array destinations", "1 beginbfrange <0010> <0011> [<0030> <0031>] endbfrange", 0x11, {0x31}, 0},
        {"one-byte source code", "1 beginbfchar <41> <0058> endbfchar", 0x41, {0x58}, 0},
    };
    StartWarningLog();
    for (const UnicodeCase &c : cases)
    {
        fnt_cmap cmap;
        // The log grows from row to row. This marks where the row's own output starts, so that an
        // earlier warning does not fail a row that expects none.
        size_t logged = WarningLog().size();
        ASSERT_EQ(Parse(Cmap(c.block, "UCS"), 2, &cmap), 1) << c.fault;
        EXPECT_EQ(Units(&cmap, c.code), c.units) << c.fault;
        std::string log = WarningLog().substr(logged);
        if (c.warning)
        {
            EXPECT_NE(log.find("[Warning message " + std::to_string(c.warning)), std::string::npos) << c.fault;
        }
        else
        {
            EXPECT_EQ(log, "") << c.fault;
        }
        fnt_cleanup_cmap(pdc, &cmap);
    }
    // The numbers in the message are the reversed bounds <0009> and <0008>.
    EXPECT_NE(WarningLog().find("ToUnicode CMap 'Test': Illegal CIDs (9 > 8)"), std::string::npos);
}

// A repeated source code appends to its sequence instead of replacing it, so the 20 entries would
// give 20 units without the cap.
TEST_F(CMapTest, RepeatedCodesNeverYieldMoreThanEightUnits)
{
    // The announced count equals the number of entries written, so the block is not refused for
    // holding too many.
    std::string body = "20 beginbfchar\n";
    for (int i = 0; i < 20; ++i)
        body += "<0001> <0041>\n";
    body += "endbfchar";
    fnt_cmap cmap;
    ASSERT_EQ(Parse(Cmap(body, "UCS"), 2, &cmap), 1);
    EXPECT_EQ(Units(&cmap, 1).size(), 8u);
    fnt_cleanup_cmap(pdc, &cmap);
}

// Together the ranges ask for 100 * 65536 = 6,553,600 entries. The parse has to fail with 7104,
// not cut the table short and report success.
TEST_F(CMapTest, BfrangesAreBoundedInTimeAndMemory)
{
    // Each line asks for 65536 entries; the table bound stops it long before memory runs out.
    std::string body = "100 beginbfrange\n";
    // The ranges repeat the same codes: a bound on distinct codes would see no growth after the
    // first range.
    for (int i = 0; i < 100; ++i)
        body += "<0000> <ffff> <4e00>\n";
    body += "endbfrange";
    fnt_cmap cmap;
    EXPECT_EQ(Parse(Cmap(body, "UCS"), 2, &cmap), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 7104);
    fnt_cleanup_cmap(pdc, &cmap);
}

// Loading CycA leads to CycB, which asks for CycA while that is still being loaded. This is a
// syntax error at usecmap, like the direct use of itself.
TEST_F(CMapTest, UsecmapCyclesAreRefused)
{
    VirtualFile("CycA", Cmap("/CycB usecmap"));
    VirtualFile("CycB", Cmap("/CycA usecmap"));
    VirtualFile("Self", Cmap("/Self usecmap"));
    for (const char *name : {"CycA", "Self"})
    {
        EXPECT_EQ(fnt_load_cmap(stack, name, fnt_cid2unicode), -1) << name;
        EXPECT_EQ(pdc_get_errnum(pdc), 7104) << name;
    }
    // The name loaded last decides which message remains, so "Self" has to stay at the end of the
    // loop.
    EXPECT_STREQ(pdc_get_errmsg(pdc), "CMap 'Self' at offset 220: Illegal syntax");
    EXPECT_EQ(stack->count, 0);
    // Back at 0, which shows that the nested loads were unwound after the error.
    EXPECT_EQ(stack->nloading, 0);
}

TEST_F(CMapTest, UsedCMapLosesToOwnMappings)
{
    // The ordering "Identity" lets the load succeed here, where no search path is set. With Japan1
    // it would also need Adobe-Japan1-UCS2 and fail with 1016.
    VirtualFile("Base", Cmap("2 begincidchar <20> 1 <21> 2 endcidchar", "Identity"));
    VirtualFile("Top", Cmap("/Base usecmap 1 begincidchar <21> 9 endcidchar", "Identity"));
    int slot = fnt_load_cmap(stack, "Top", fnt_code2cid);
    ASSERT_GE(slot, 0);
    const fnt_cmap *top = fnt_get_cmap(stack, slot);
    // Code 0x21 has CID 2 in Base and 9 in Top, and the own entry wins. Code 0x20 is in Base alone
    // and is found through it.
    EXPECT_EQ(Cid(top, "!"), 9);
    EXPECT_EQ(Cid(top, " "), 1);
    EXPECT_STREQ(fnt_get_usecmap_name(stack, slot), "Base");
    // The walk yields the used CMap's mappings, then the own ones, then ends; again.
    pdc_byte code[4];
    int len;
    // The second round checks that a finished walk starts afresh from -1, with no position left
    // over.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<int> cids;
        for (int r = -1, cid; (cid = fnt_cmap_next_mapping(pdc, stack, slot, r, code, &len, nullptr, nullptr)) >= 0;
             r = 0)
            cids.push_back(cid);
        // The walk does not apply the lookup's precedence: 0x21 comes twice, as 2 and then as 9. A
        // caller that fills a table from it agrees with the lookup if later entries overwrite
        // earlier ones.
        EXPECT_EQ(cids, (std::vector<int>{1, 2, 9}));
    }
}

// No virtual file holds Parent, so CID 7 for 'A' has to come from the second text passed in. The
// parent's name given to the loader matches the one before usecmap.
TEST_F(CMapTest, EmbeddedCMapUsesItsEmbeddedParent)
{
    std::string parent = Cmap("1 begincidchar <41> 7 endcidchar", "Identity");
    std::string child = Cmap("/Parent usecmap 1 begincidchar <42> 8 endcidchar", "Identity");
    int slot = fnt_load_embedded_cmap(stack, "Child", child.data(), child.size(), "Parent", parent.data(),
                                      parent.size());
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Cid(fnt_get_cmap(stack, slot), "A"), 7);
    EXPECT_EQ(Cid(fnt_get_cmap(stack, slot), "B"), 8);
}

TEST_F(CMapTest, ToUnicodeCMapStaysOffTheStack)
{
    std::string text = Cmap("1 beginbfchar <01> <0041> endbfchar", "UCS");
    // The record comes back by pointer, not by slot, and belongs to the caller.
    fnt_cmap *cmap = fnt_load_tounicode_cmap(stack, "F1", text.data(), text.size());
    ASSERT_NE(cmap, nullptr);
    EXPECT_EQ(stack->count, 0);
    EXPECT_EQ(Units(cmap, 1), std::vector<int>{0x41});
    // The order matters: the cleanup releases what the record holds, and after it the record
    // itself can be freed.
    fnt_cleanup_cmap(pdc, cmap);
    pdc_free(pdc, cmap);
}

TEST_F(CMapTest, CodeListsMapCodesToSequences)
{
    // Codes are hexadecimal, written plain, with 0x or in angle brackets. A value above U+FFFF
    // becomes a surrogate pair: 1F600 - 10000 = F600, whose upper ten bits give D800 + 3D = D83D
    // and whose lower ten give DC00 + 200 = DE00.
    VirtualFile("good.cl", "% a code list\n8140 3000 3001\n0x41 1F600\n<42> 41\n");
    // The second line has a code but no destination, which fails the whole list although its first
    // line is good.
    VirtualFile("bad.cl", "8140 3000\n8141\n");
    VirtualFile("empty.cl", "% only comments\n");
    int slot = fnt_load_tounicode_codelist(stack, "good", pdc_false);
    ASSERT_GE(slot, 0);
    const fnt_cmap *cl = fnt_get_cmap(stack, slot);
    EXPECT_EQ(Units(cl, 0x8140), (std::vector<int>{0x3000, 0x3001}));
    EXPECT_EQ(Units(cl, 0x41), (std::vector<int>{0xD83D, 0xDE00}));
    EXPECT_EQ(Units(cl, 0x42), std::vector<int>{0x41});
    // Loading the same name again returns the slot in use instead of adding a record.
    EXPECT_EQ(fnt_load_tounicode_codelist(stack, "good", pdc_false), slot);

    // The last argument chooses how a failure is told: with pdc_false the call returns -1, with
    // pdc_true it raises the error, here 1572.
    EXPECT_EQ(fnt_load_tounicode_codelist(stack, "bad", pdc_false), -1);
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_load_tounicode_codelist(stack, "bad", pdc_true)), 1572);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Syntax error in code list file 'bad.cl' (line '8141')");
    // Drops the 1572, so that the 0 expected below speaks for the empty list.
    pdc_reset_errnum(pdc);
    // A list without entries gives -1 but raises no error, even with pdc_true.
    EXPECT_EQ(fnt_load_tounicode_codelist(stack, "empty", pdc_true), -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_load_tounicode_codelist(stack, "missing", pdc_true)), 1016);
    EXPECT_EQ(stack->count, 1);
}

// A name that holds a slash or backslash, or is "..", is refused with 1008. That includes
// "Adobe-Japan1/H", which has no ".." in it.
TEST_F(CMapTest, NamesFromOutsideStayInsideTheSearchPath)
{
    // The file lies in a subdirectory, so the plain name "Trusted" reaches it through the resource
    // entry added below.
    VirtualFile("inner/Trusted", Cmap("1 begincidchar <41> 3 endcidchar", "Identity"));
    for (const char *name : {"../Adobe-Japan1/90ms-RKSJ-H", "/etc/passwd", "Adobe-Japan1/H", "..", "a\\b"})
    {
        pdc_reset_errnum(pdc);
        EXPECT_EQ(fnt_load_cmap(stack, name, fnt_code2cid), -1) << name;
        EXPECT_EQ(pdc_get_errnum(pdc), 1008) << name;
        EXPECT_EQ(fnt_load_tounicode_codelist(stack, name, pdc_false), -1) << name;
    }
    // A resource entry may name any file.
    pdc_add_resource(pdc, pdc_CMap, "Trusted", "inner/Trusted");
    EXPECT_GE(fnt_load_cmap(stack, "Trusted", fnt_code2cid), 0);
    // A used CMap named in a file is checked the same way.
    VirtualFile("Sneaky", Cmap("/..\\Trusted usecmap"));
    // The backslash is part of the PostScript name, so the parser hands on ..\Trusted whole, and
    // the load of Sneaky fails with the inner error.
    EXPECT_EQ(fnt_load_cmap(stack, "Sneaky", fnt_code2cid), -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 1008);
}

// Two different failures: a name that is neither predefined nor found as a file is unknown, while
// a predefined name is accepted and fails when its file cannot be opened.
TEST_F(CMapTest, UnknownAndMissingCMaps)
{
    EXPECT_EQ(fnt_load_cmap(stack, "NoSuchCMap", fnt_code2cid), -1);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Predefined CMap 'NoSuchCMap' unknown");
    EXPECT_EQ(fnt_load_cmap(stack, "GBK-EUC-H", fnt_code2cid), -1);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't open CMap file 'GBK-EUC-H' for reading (no such regular file)");
}

TEST_F(CMapTest, FailedUnicodeMergeLeavesNothingBehind)
{
    // A Japan1 CMap whose Adobe-Japan1-UCS2 cannot be found (no search path here).
    VirtualFile("Lonely", Cmap("1 begincidchar <41> 3 endcidchar"));
    // The second attempt would find a record left by the first and could return its slot, as a
    // repeated load of a code list does.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ(fnt_load_cmap(stack, "Lonely", fnt_code2cid), -1);
        EXPECT_EQ(pdc_get_errnum(pdc), 1016);
        EXPECT_EQ(stack->count, 0) << "no half-loaded record stays";
    }
}

TEST_F(CMapTest, StringConversionAndItsErrors)
{
    // The notdef range maps to CID 0, which still has to count as a mapping.
    VirtualFile("Conv", Cmap("2 begincidchar <41> 1 <8140> 2 endcidchar 1 beginnotdefrange <00> <1f> 0 endnotdefrange",
                             "Identity"));
    int slot = fnt_load_cmap(stack, "Conv", fnt_code2cid);
    ASSERT_GE(slot, 0);
    int outlen = 0;
    // 0x41 maps to 1 and 0x0A to the notdef CID 0, so the conversion stops at 0x99, index 2. Nine
    // bytes remain there; the message shows eight of them and then dots.
    const pdc_byte bad[] = {0x41, 0x0A, 0x99, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(fnt_convert_cmapstring(stack, slot, bad, (int) sizeof bad, &outlen), nullptr);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal code sequence '\\x99\\x01\\x02\\x03\\x04\\x05\\x06\\x07...' at text position 2 for CMap 'Conv'");
    // With length 3 the 0x99 is the last byte and is shown alone. Bytes past the given length stay
    // out of the message.
    EXPECT_EQ(fnt_convert_cmapstring(stack, slot, bad, 3, &outlen), nullptr);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal code sequence '\\x99' at text position 2 for CMap 'Conv'");
}

} // namespace

namespace
{

// A name token whose bytes begin like UTF-16 text (FE FF) is a name of single bytes: copied,
// traced and used as a CMap name without reading past its end.
TEST_F(CMapTest, NameStartingLikeUtf16IsReadAsBytes)
{
    // Level 5 traces name tokens, so the name also goes through the trace's string output.
    vtest::WarningLogFile trace;
    trace.Start(pdc, "encoding 5");
    fnt_cmap cmap;
    // No operator uses the name here; it has to be read over and the block behind it still parsed.
    EXPECT_EQ(Parse("/\xfe\xff\xff\xff\xff 1 begincidchar <20> 1 endcidchar endcmap", 0, &cmap), 1);
    fnt_cleanup_cmap(pdc, &cmap);
    // no such CMap: the search for the used CMap reports it
    EXPECT_EQ(Parse("/\xfe\xffX usecmap", 0, &cmap), 0);
    // 7106 rather than 7104 shows that the name was scanned as one token and looked up. No cleanup
    // follows, as the failed parse has released the record.
    EXPECT_EQ(pdc_get_errnum(pdc), 7106) << pdc_get_errmsg(pdc);
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
    EXPECT_NE(trace.Text().find("\t\tname string: \""), std::string::npos);
}

// The encoding trace at level 5: every token and block entry as the parser reads it, then
// the tables; at level 1 the loader's steps.
TEST_F(CMapTest, TraceShowsEveryEntryFromTheLog)
{
    vtest::WarningLogFile trace;
    trace.Start(pdc, "encoding 5");
    VirtualFile("Trace-H", Cmap("1 begincidchar <20> 1 endcidchar\n"
                                "1 begincidrange <8140> <817e> 633 endcidrange\n"
                                "1 beginnotdefchar <7f> 5 endnotdefchar\n"
                                "1 beginnotdefrange <00> <1f> 1 endnotdefrange",
                                "Identity"));
    ASSERT_GE(fnt_load_cmap(stack, "Trace-H", fnt_code2cid), 0) << pdc_get_errmsg(pdc);
    fnt_cmap uni;
    // An array destination is traced with one line for each element and its own code: 0x60 is 96
    // and 0x61 is 97.
    ASSERT_EQ(Parse(Cmap("2 beginbfchar <0041> <0061> <0042> <FB01> endbfchar\n"
                         "2 beginbfrange <0050> <0052> <0070> <0060> <0061> [<0030> <00310032>] endbfrange",
                         "UCS"),
                    fnt_code2unicode, &uni, "Trace-U"),
              1);
    fnt_cleanup_cmap(pdc, &uni);
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
    std::string log = trace.Text();
    // Each string is searched for on its own, so their order is not checked, but the lines inside
    // one string have to follow each other. The entry trace keeps FB01 as written, while the table
    // shows what was stored: two entries for code 0042, with 0066 and 0069. Range entries print
    // just the first byte of a code, hence 81 for both 8140 and 817e.
    for (const char *line : {
             "\tSearching for CMap \"Trace-H\"\n\tCMap type: Code->CID\n",
             "\tParsing CMap file \"Trace-H\"\n",
             "\t\tname string: \"Ordering\"\n",
             "\t\tOrdering: \"Identity\"\n",
             "\t\tSupplement: 2\n",
             "\t\tinteger: 1\n",
             "\t\tbegincidchar\n",
             "\t\tbegincidchar: len=1, code=20, cid=1\n",
             "\t\tbegincidrange: len_s=2, code_s=81, code_e=81, cid=633\n",
             "\t\tbeginnotdefchar: len=1, code=7F, cid=5\n",
             "\t\tbeginnotdefrange: len_s=1, code_s=00, code_e=1F, cid=1\n",
             "\t\tCMap \"Trace-H\":\n",
             // The core's formatter writes hexadecimal digits in capitals.
             "\t\tSingle byte code:\n\t\t\t<20> 1\n\t\t\t<7F> 5\n",
             "\t\tDouble byte code range:\n\t\t\t<8140> <817E> 633\n",
             "\tCMap handle: 0\n",
             "\t\tbeginbfchar: len=2, string=<0061>, cid=65\n",
             "\t\tbeginbfchar: len=2, string=<FB01>, cid=66\n",
             "\t\tbeginbfrange: len=2, string=<0070>, cid_s=80, cid_e=82\n",
             "\t\tbeginbfrange: len=2, string=<0030>, cid=96\n",
             "\t\tbeginbfrange: len=2, string=<00310032>, cid=97\n",
             "\t\tnbfchar CID code:\n\t\t\t<0041> <0061>\n\t\t\t<0042> <0066>\n\t\t\t<0042> <0069>\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << log.substr(0, 4000);
}

} // namespace
