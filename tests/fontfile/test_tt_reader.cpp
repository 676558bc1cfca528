// The bounded primitives of the TrueType reader and its checked writers.
#include "fontfile/tt_test_util.h"

namespace
{

struct ReaderTest : vtest::TTTest
{
    // All eight values differ, so a read at the wrong position or in the wrong byte order shows
    // up. The reader works on this array itself, not on a copy, so it must outlive the reader.
    unsigned char bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    // Overwrites ttf without deleting the reader it held, so a test that needs a second one must
    // call fnt_delete_tt first.
    tt_file *Reader(const char *filename)
    {
        ttf = fnt_new_tt_image(pdc, bytes, sizeof bytes, filename);
        return ttf;
    }
};

TEST_F(ReaderTest, ReadsBigEndianValuesAndOffsetsOfEachSize)
{
    tt_file *r = Reader("a.ttf");
    // The three reads take 2, 3 and 2 bytes in turn, each starting where the last one ended: 12
    // 34, then 56 78 9A, then BC DE, which is negative as a signed value.
    EXPECT_EQ(tt_get_ushort(r), 0x1234);
    EXPECT_EQ(tt_get_ulong3(r), 0x56789Au);
    EXPECT_EQ(tt_get_short(r), (pdc_short)0xBCDE);
    tt_seek(r, 0);
    EXPECT_EQ(tt_get_ulong(r), 0x12345678u);
    EXPECT_EQ(tt_get_long(r), (pdc_sint32)0x9ABCDEF0);
    tt_seek(r, 0);
    EXPECT_EQ(tt_get_offset(r, 0), 0u);
    EXPECT_EQ(tt_get_offset(r, 5), 0u);
    EXPECT_EQ(tt_tell(r), 0u) << "sizes 0 and 5 read nothing";
    EXPECT_EQ(tt_get_offset(r, 1), 0x12u);
    // The one-byte read before it moved the position to 1, so the three bytes are 34 56 78, giving
    // 0x345678.
    EXPECT_EQ(tt_get_offset(r, 3), 0x3456 * 256u + 0x78);
    EXPECT_FALSE(r->damaged);
}

// Every short read yields 0, marks the reader damaged for good, and the one check raises
// the corrupt-font error naming the file (or without a name, the plain message).
TEST_F(ReaderTest, ShortReadsAreZeroAndStickyUntilTheCheckRaises)
{
    tt_file *r = Reader("bad.ttf");
    tt_seek(r, 8);
    EXPECT_FALSE(r->damaged) << "the end itself is a valid position";
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_check(r)), 0);
    tt_seek(r, 7);
    EXPECT_EQ(tt_get_ushort(r), 0) << "one byte left for a u16";
    EXPECT_TRUE(r->damaged);
    // Seeking back to a valid position does not lift the mark: the byte there is 0x12, yet the
    // read gives 0.
    tt_seek(r, 0);
    EXPECT_EQ(tt_get_byte(r), 0) << "the mark is sticky";
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_check(r)), 7073);
    EXPECT_EQ(ErrMsg(), "Corrupt TrueType font file 'bad.ttf'");

    fnt_delete_tt(ttf);
    r = Reader(nullptr);
    // One past the end is already damage at the seek, before anything is read.
    tt_seek(r, 9);
    EXPECT_TRUE(r->damaged);
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_check(r)), 7071);
    EXPECT_EQ(ErrMsg(), "Corrupt TrueType font");
}

// The largest sum accepted is 1999999999; one more raises the corrupt-font error.
TEST_F(ReaderTest, OffsetSumsAndCountsAreBoundedBeforeUse)
{
    tt_file *r = Reader("a.ttf");
    pdc_uint32 sum = 0;
    EXPECT_EQ(VTEST_ERRNUM(pdc, sum = tt_add_offset(r, 1999999998u, 1)), 0);
    EXPECT_EQ(sum, 1999999999u);
    // The mark is sticky, so it is cleared by hand to let the next call be judged on its own.
    r->damaged = pdc_false;
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_add_offset(r, 1999999999u, 1)), 7073);
    r->damaged = pdc_false;
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_add_offset(r, 0xFFFFFFFFu, 0xFFFFFFFFu)), 7073)
        << "the exact sum, not modulo 2^32";
    r->damaged = pdc_false;
    // From position 0, four items of two bytes fill the 8-byte image exactly and pass; five would
    // need 10.
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_need(r, 4, 2)), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_need(r, 5, 2)), 7073);
    r->damaged = pdc_false;
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_need(r, SIZE_MAX / 2, 4)), 7073) << "no product overflows";
}

TEST_F(ReaderTest, TablesAreFoundByTheirFullTagAndLength)
{
    // The last two numbers are offset and length: "CFF " covers the first four bytes, and glyf
    // starts at 4 with no data.
    tt_dirent dir[2] = {{"CFF ", 0, 0, 4}, {"glyf", 0, 4, 0}};
    tt_file *r = Reader("a.ttf");
    // The reader stays in the fixture's ttf after this function returns, so it gets a heap copy
    // and not the address of the local array.
    r->dir = (tt_dirent *)pdc_malloc(pdc, sizeof dir, "test");
    memcpy(r->dir, dir, sizeof dir);
    r->n_tables = 2;
    EXPECT_EQ(tt_tag2idx(r, "CFF "), 0);
    EXPECT_EQ(tt_tag2idx(r, "CFF"), -1);
    EXPECT_EQ(tt_has_tab(r, "CFF "), 4u);
    EXPECT_EQ(tt_has_tab(r, "glyf"), 0u) << "a present empty table counts as absent";
    EXPECT_EQ(tt_has_tab(r, "head"), 0u);
    const unsigned char *p = (const unsigned char *)tt_get_tab(r, "CFF ", 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, bytes);
    EXPECT_EQ(tt_get_tab(r, "glyf", -1, nullptr), nullptr) << "a copy of nothing is null";
    r->dir[0].offset = 6; // 6 + 4 > 8: outside the image
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_get_tab(r, "CFF ", 0, nullptr)), 7073);
}

TEST_F(ReaderTest, WritersCheckTheCapacityBeforeEveryByte)
{
    // The ninth byte lies outside the capacity of 8 given to the writer and must stay 0.
    unsigned char buf[9] = {0};
    tt_outbuf out = {pdc, buf, 8, 0};
    tt_put_ushort(&out, 0x1234);
    tt_put_ulong3(&out, 0x56789A);
    tt_put_byte(&out, 0xBC);
    // Adds two bytes without a terminator, so 2 + 3 + 1 + 2 fills the capacity exactly.
    tt_put_string(&out, "de");
    EXPECT_EQ(out.pos, 8u);
    EXPECT_EQ(memcmp(buf, "\x12\x34\x56\x78\x9A\xBC" "de", 8), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_put_byte(&out, 1)), 1926);
    EXPECT_EQ(buf[8], 0) << "nothing written past the capacity";
    // Two bytes are free but four are needed. The position stays at 6, so a value that does not
    // fit does not advance it.
    out.pos = 6;
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_put_ulong(&out, 1)), 1926);
    EXPECT_EQ(out.pos, 6u);
}

// The case -0.5 tells this rule from floor(x + 0.5), which would give 0, and 500.98 tells it from
// plain truncation, which would give 500.
TEST(TTRound, HalvesGoAwayFromZero)
{
    struct
    {
        double in;
        int out;
    } cases[] = {{600.09, 600}, {500.49, 500}, {500.98, 501}, {-100.098, -100},
                 {-500.48, -500}, {-0.5, -1}, {0.5, 1}, {799.8, 800}};
    for (auto &c : cases)
        EXPECT_EQ(tt_round(c.in), c.out) << c.in;
}

} // namespace
