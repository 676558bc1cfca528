// The ICC profile reader over small profiles built here byte by byte: header, directory and
// tag bounds, the text and numeric tag types with every error text, shared tags, legality.
#include <gtest/gtest.h>

#include <functional>

#include <stdint.h>
#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "color/pdf_icc.h"
#include "icc_test_util.h"

namespace
{

using namespace vtest::icc;

// Narrows 16-bit text for comparison with plain strings. It stops at the first zero unit, and a
// null pointer gives an empty string, so a text that was never set compares equal to "". Only the
// low byte of each unit is kept: 0x0141 would come out as 'A', which is enough for the ASCII test
// texts.
std::string Text(const uint16_t *u)
{
    std::string s;
    for (; u != nullptr && *u != 0; u++)
        s += (char)*u;
    return s;
}

// Fixture around one profile being read: the bytes, the memory file over them and the reader
// object. Read fills all three and TearDown frees the last two. A test that reads several profiles
// must delete icp and fp itself in between, and set them to null if no further read follows, or
// TearDown would free them a second time.
struct IccReaderTest : vtest::CoreTest
{
    icmFileMem *fp = nullptr;
    icc *icp = nullptr;
    Bytes bytes;

    void SetUp() override
    {
        vtest::CoreTest::SetUp();
        // the temporary list keeps its table once made: make it before blocks are counted
        pdc_free_tmp(pdc, pdc_malloc_tmp(pdc, 1, "IccReaderTest", nullptr, nullptr));
    }
    // Makes a reader over a copy of the bytes and returns the result of icc_read: 0 when header
    // and directory are accepted, 1 when they are refused. The copy is kept in the fixture because
    // the memory file is built on its address. Earlier objects are not freed here; the pointers
    // are simply overwritten.
    int Read(const Bytes &b)
    {
        bytes = b;
        fp = pdf_new_icmFileMem(pdc, bytes.data(), bytes.size());
        icp = new_icc(pdc);
        return icc_read(icp, fp, 0);
    }
    void TearDown() override
    {
        // The reader goes before the file it reads from, the order used throughout. Both calls
        // also get null pointers, after tests that have cleaned up for themselves.
        icc_delete(icp);
        pdf_icmFileMem_delete(fp);
        vtest::CoreTest::TearDown();
    }
};

TEST_F(IccReaderTest, HeaderFieldsAreDecoded)
{
    // The second version byte 0x2F splits into minor version 2 and fix level 15. The profile has
    // no tags, which is accepted: an empty directory is no fault.
    Bytes b = Profile({}, "prtr", "CMYK", 0x04, 0x2F);
    Put32(b, 44, 0x00010002);      // flags
    Put32(b, 64, 3);               // rendering intent
    // ICC numbers of this kind have 16 bits before and 16 after the point, so 0xF6D6 is 63190 /
    // 65536, about 0.9642.
    Put32(b, 68, 0x0000F6D6);      // illuminant X 0.9642
    Put32(b, 80, icm_string_to_sig("vlx "));
    // The year is a big-endian 16-bit number: 0x07EA is 2026.
    b[24] = 0x07, b[25] = 0xEA;    // year 2026
    ASSERT_EQ(Read(b), 0);
    EXPECT_EQ(icp->header.deviceClass, icm_string_to_sig("prtr"));
    EXPECT_EQ(icp->header.colorSpace, icm_string_to_sig("CMYK"));
    EXPECT_EQ(icp->header.majv, 4);
    EXPECT_EQ(icp->header.minv, 2);
    EXPECT_EQ(icp->header.bfv, 15) << "a fix level of 15 stays in its own field";
    EXPECT_EQ(icp->header.flags, 0x00010002u);
    EXPECT_EQ(icp->header.renderingIntent, 3u);
    EXPECT_NEAR(icp->header.illuminant.X, 0.9642, 1e-4);
    EXPECT_EQ(icp->header.creator, icm_string_to_sig("vlx "));
    EXPECT_EQ(icp->header.date[0], 2026u);
    EXPECT_EQ(icp->count, 0u);
    // The results of icc_find_tag differ: 0 for an entry that can be read, 1 for an entry of an
    // unhandled type, 2 for no entry. The failed read puts the same 2 into errc.
    EXPECT_EQ(icc_find_tag(icp, icm_string_to_sig("desc")), 2);
    EXPECT_EQ(icc_read_tag(icp, icm_string_to_sig("desc")), nullptr);
    EXPECT_STREQ(icc_get_err(icp), "icc_read_tag: Tag ''desc'' not found");
    EXPECT_EQ(icp->errc, 2);
}

// Header and directory faults; the counts that would wrap 4 + 12 * count in 32 bits and the
// offsets past the end are refused before anything is allocated for them.
TEST_F(IccReaderTest, DirectoryBoundsAreChecked)
{
    // The sizes behind the cases: 128 bytes of header, 4 of tag count, one 12-byte entry and a
    // 20-byte tag make 164.
    Bytes good = Profile({{"wtpt", Body("XYZ ", Bytes(12, 0))}});
    struct Case
    {
        const char *fault;
        Bytes bytes;
        const char *text;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than a header", Bytes(good.begin(), good.begin() + 100),
                     "fseek() or fread() failed"});
    Bytes magic = good;
    // The right value ends in 0x70, the 'p' of "acsp"; one bit is changed.
    Put32(magic, 36, 0x61637371);
    cases.push_back({"wrong magic", magic, " wrong magic number 0x61637371"});
    // the header's size says more than the data holds
    cases.push_back({"no tag count", Bytes(good.begin(), good.begin() + 130),
                     "icc_read: profile size 164 does not match the data"});
    Bytes wrap = good;
    Put32(wrap, 128, 0x15555556); // 4 + 12 * count wraps to 12 in 32 bits
    cases.push_back({"count wraps 32 bits", wrap, "icc_read: fseek() or fread() failed on tag table"});
    Bytes huge = good;
    Put32(huge, 128, 0xFFFFFFFF);
    cases.push_back({"huge count", huge, "icc_read: fseek() or fread() failed on tag table"});
    Bytes one_more = good;
    // After the count field 32 bytes remain, and 32 / 12 is 2, so the count becomes 3. Three
    // entries need 36 bytes, four more than there are. Two would still fit, although the second
    // would be made of tag data.
    Put32(one_more, 128, (uint32_t)((good.size() - 132) / 12 + 1));
    cases.push_back({"one entry past the data", one_more,
                     "icc_read: fseek() or fread() failed on tag table"});
    Bytes at_end = good;
    // The entry still has a size of 20, so a tag starting at 164 has all its bytes past the end.
    Put32(at_end, 136, (uint32_t)good.size());
    cases.push_back({"tag at the end", at_end, "icc_read: fseek() or fread() failed on tag headers"});
    Bytes wraps = good;
    // In 32 bits 0xFFFFFFFC + 20 is 16, a position inside the data. Comparing the sum without care
    // for the wrap would let the tag through.
    Put32(wraps, 136, 0xFFFFFFFC);
    cases.push_back({"tag offset wraps", wraps,
                     "icc_read: fseek() or fread() failed on tag headers"});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        long before = env.live;
        EXPECT_EQ(Read(c.bytes), 1);
        EXPECT_STREQ(icc_get_err(icp), c.text);
        // The tag header faults are found while going through the entries, when a directory may
        // already exist. The other faults must be found before that.
        if (strstr(c.text, "tag headers") == nullptr)
        {
            EXPECT_EQ(icp->data, nullptr) << "no directory allocated";
        }
        // Everything is freed before the count of live blocks is compared, so a block that a
        // refused read left behind shows up in the case that caused it.
        icc_delete(icp);
        pdf_icmFileMem_delete(fp);
        icp = nullptr, fp = nullptr;
        EXPECT_EQ(env.live, before);
    }
}

// Tag bodies: lengths below the type's minimum, bodies running past the data (checked before
// the buffer is sized from the length), wrong type bytes.
TEST_F(IccReaderTest, TagBoundsAndTypesAreChecked)
{
    Bytes b = Profile({{"wtpt", Body("XYZ ", Bytes(12, 0))},
                       {"bkpt", Body("ui16", Bytes(1, 0))},
                       {"calt", Body("dtim", Bytes(12, 0))},
                       {"rTRC", Body("curv", Bytes(4, 0))},
                       {"tiny", Body("dtim", Bytes(4, 0))}});
    // Byte 148 is the offset field of entry 1. What it points to is the tag's own type word, which
    // is changed from ui16 to ui32 before the profile is read.
    Put32(b, icm_read_UInt32(&b[132 + 12 * 1 + 4]), icm_string_to_sig("ui32"));
    ASSERT_EQ(Read(b), 0);
    // the object is made for the entry's type, the bytes say another one
    icp->data[1].ttype = icm_string_to_sig("ui16");
    // Three stages of refusal: the bytes disagree with the object's type, no reader exists for the
    // type, and the body is shorter than the type needs. The number in the second text is the word
    // 'curv' as a decimal. The tag "tiny" has 4 bytes where a date needs 12, and its size is
    // tested when the tag is read, not earlier.
    struct Case
    {
        const char *sig;
        const char *text;
    } cases[] = {
        {"bkpt", "Wrong tag type for icmUInt16Array"},
        {"rTRC", "icc_read_tag: Unhandled tag type '1668641398'"},
        {"tiny", "Tag too small to be legal"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.sig);
        EXPECT_EQ(icc_read_tag(icp, icm_string_to_sig(c.sig)), nullptr);
        EXPECT_STREQ(icc_get_err(icp), c.text);
        EXPECT_EQ(icp->errc, 1);
    }
    // The entry is there but its type is not handled, hence 1 and not 2. The profile as a whole
    // was accepted all the same.
    EXPECT_EQ(icc_find_tag(icp, icm_string_to_sig("rTRC")), 1);
    // A well-formed tag is still read after the three failures, so an error does not block the
    // reader.
    icmDateTimeNumber *d = (icmDateTimeNumber *)icc_read_tag(icp, icm_string_to_sig("calt"));
    ASSERT_NE(d, nullptr);
}

// Damage renderers refuse is refused when the directory is read: a header size that does not
// fit the data, tags too small for their type or past the profile, a tag twice, a matrix/TRC
// profile without one of its tags.
TEST_F(IccReaderTest, DirectoryDamageIsRefusedAtRead)
{
    // Builds a complete matrix profile and optionally falsifies the size of the red curve, entry
    // 5. Its true size is 8 + 4 = 12, so the argument 12 leaves the profile as it is. The entry
    // order is relied on below: rXYZ is entry 2, gTRC entry 6 and bTRC entry 7.
    auto rgb = [](uint32_t rtrc_size) {
        Bytes b = Profile({{"desc", Desc(std::string("RGB\0", 4), 4, EmptyTail())},
                           {"wtpt", Body("XYZ ", Bytes(12, 0))},
                           {"rXYZ", Body("XYZ ", Bytes(12, 0))},
                           {"gXYZ", Body("XYZ ", Bytes(12, 0))},
                           {"bXYZ", Body("XYZ ", Bytes(12, 0))},
                           {"rTRC", Body("curv", Bytes(4, 0))},
                           {"gTRC", Body("curv", Bytes(4, 0))},
                           {"bTRC", Body("curv", Bytes(4, 0))}},
                          "mntr", "RGB ");
        if (rtrc_size != 12)
            Put32(b, 132 + 12 * 5 + 8, rtrc_size);
        return b;
    };
    // The unchanged profile must be accepted first. Otherwise the refusals below could come from
    // something all the profiles share.
    ASSERT_EQ(Read(rgb(12)), 0) << icc_get_err(icp);
    icc_delete(icp);
    pdf_icmFileMem_delete(fp);
    icp = nullptr, fp = nullptr;

    Bytes padded = rgb(12);
    padded.resize(3000, 0);
    Put32(padded, 0, 130);
    Bytes rxyz_small = rgb(12);
    // An XYZ tag needs 8 bytes of type header and 12 for one value, so a size of 12 is too small
    // even though the bytes lie within the profile.
    Put32(rxyz_small, 132 + 12 * 2 + 8, 12);
    Bytes missing = rgb(12);
    Put32(missing, 132 + 12 * 7, icm_string_to_sig("cprt")); // bTRC renamed
    Bytes twice = rgb(12);
    // Renaming the last curve makes gTRC appear twice and also removes bTRC. The expected text
    // shows that the duplicate is reported before the missing tag.
    Put32(twice, 132 + 12 * 7, icm_string_to_sig("gTRC"));
    struct Case
    {
        const char *fault;
        Bytes bytes;
        const char *text;
    } cases[] = {
        {"header size 130 of 3000 bytes", padded, "icc_read: profile size 130 does not match the data"},
        {"rTRC of size 0", rgb(0), "icc_read: tag 'rTRC' has size 0"},
        {"rTRC of size 4", rgb(4), "icc_read: tag 'rTRC' has size 4"},
        {"rTRC of size 0xFFFFFFF0", rgb(0xFFFFFFF0), "icc_read: tag 'rTRC' has size 4294967280"},
        {"rXYZ shorter than its type", rxyz_small, "icc_read: tag 'rXYZ' has size 12"},
        {"bTRC missing", missing, "icc_read: required tag bTRC is missing"},
        {"gTRC twice", twice, "icc_read: tag 'gTRC' appears twice"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        long before = env.live;
        EXPECT_EQ(Read(c.bytes), 1);
        EXPECT_STREQ(icc_get_err(icp), c.text);
        icc_delete(icp);
        pdf_icmFileMem_delete(fp);
        icp = nullptr, fp = nullptr;
        EXPECT_EQ(env.live, before);
    }
}

TEST_F(IccReaderTest, NumericTagsDecode)
{
    // Three signed 16.16 numbers: 0x00018000 is 1.5, 0xFFFF8000 is -0.5 and 0x80000000 is -32768,
    // the lowest value possible. The thirteenth byte begins an element that is not complete.
    Bytes xyz = Body("XYZ ", {0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00,
                              0xAA});
    Bytes u64 = Body("ui64", {0, 0, 0, 1, 0, 0, 0, 2});
    Bytes uf = Body("uf32", {0x00, 0x01, 0x80, 0x00});
    // Three bytes hold one 16-bit number and half of another. The half is dropped without an
    // error.
    Bytes u16 = Body("ui16", {0x12, 0x34, 0x56});
    Bytes u8 = Body("ui08", {});
    Bytes dt = Body("dtim", Be16({2026, 13, 0, 25, 61, 99}));
    ASSERT_EQ(Read(Profile({{"wtpt", xyz}, {"a64 ", u64}, {"af  ", uf}, {"a16 ", u16},
                            {"a8  ", u8}, {"calt", dt}})),
              0);
    icmArray *a = (icmArray *)icc_read_tag(icp, icm_string_to_sig("wtpt"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size, 1u) << "the trailing byte is not an element";
    icmXYZNumber *n = (icmXYZNumber *)a->data;
    EXPECT_EQ(n->X, 1.5);
    EXPECT_EQ(n->Y, -0.5);
    EXPECT_EQ(n->Z, -32768.0);
    // The size is computed from the elements, 8 + 12 = 20, not taken from the directory, which
    // says 21 because of the extra byte.
    EXPECT_EQ(a->head.get_size(&a->head), 20u);
    a = (icmArray *)icc_read_tag(icp, icm_string_to_sig("a64 "));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(((icmUInt64 *)a->data)[0].h, 1u);
    EXPECT_EQ(((icmUInt64 *)a->data)[0].l, 2u);
    a = (icmArray *)icc_read_tag(icp, icm_string_to_sig("af  "));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(((double *)a->data)[0], 1.5);
    a = (icmArray *)icc_read_tag(icp, icm_string_to_sig("a16 "));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size, 1u);
    // Elements are widened on reading: 16-bit values are stored as 32-bit ones, so the array must
    // be accessed with this type.
    EXPECT_EQ(((uint32_t *)a->data)[0], 0x1234u);
    a = (icmArray *)icc_read_tag(icp, icm_string_to_sig("a8  "));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, 0u);
    // An array without elements is valid but has no data pointer, so callers must look at size
    // first. Its size is the 8-byte type header alone.
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->head.get_size(&a->head), 8u);
    icmDateTimeNumber *d = (icmDateTimeNumber *)icc_read_tag(icp, icm_string_to_sig("calt"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->year, 2026u);
    EXPECT_EQ(d->month, 13u) << "no range test";
    EXPECT_EQ(d->day, 0u);
}

// Every error text of the version-2 description, and the cases that decode.
TEST_F(IccReaderTest, TextDescriptionParse)
{
    // The part after the ASCII text: 4 bytes of language code, the count 3, three 16-bit letters,
    // then the ScriptCode header of 3 bytes. The resize adds the fixed field of 67 bytes. The
    // count covers the letters but no zero.
    Bytes ucABC = {0, 0, 0, 0, 0, 0, 0, 3, 0, 'A', 0, 'B', 0, 'C', 0, 0, 0};
    ucABC.resize(ucABC.size() + 67, 0);
    // Four units, A, zero, C, zero. The text ends at the first zero, and the reader continues from
    // there, so the units that follow are taken as the ScriptCode header.
    Bytes ucA0C0 = {0, 0, 0, 0, 0, 0, 0, 4, 0, 'A', 0, 0, 0, 'C', 0, 0};
    // The lengths are chosen to hit one test each. 0x80000001 Unicode units need 0x100000002
    // bytes, which is 2 in 32 bits. With 10 bytes after the ASCII text, the language code and
    // count use 8 and leave 2 of the 3 header bytes. A ScriptCode length of 68 is one above its
    // field of 67, and a length of 20 has only 6 bytes behind it.
    struct Case
    {
        const char *fault;
        Bytes body;
        const char *text; // null: decodes
        const char *ascii;
        std::string uc;
    } cases[] = {
        {"all counts 0, field missing", Desc("", 0, Bytes(11, 0)), nullptr, nullptr, ""},
        {"ascii with its terminator inside the count", Desc(std::string("ab\0cd", 5), 5, EmptyTail()),
         nullptr, "ab", ""},
        {"ascii without terminator", Desc("abcde", 5, EmptyTail()),
         "icmTextDescription_read: ascii string is not terminated", nullptr, ""},
        {"ascii count beyond the data", Desc(std::string("ab\0", 3), 0xFFFFFFF0, EmptyTail()),
         "icmTextDescription_read: Data to short to read Ascii string", nullptr, ""},
        {"unicode without terminator", Desc("", 0, ucABC), nullptr, nullptr, "ABC"},
        {"unicode count beyond the data",
         Desc("", 0, Bytes{0, 0, 0, 0, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "icmTextDescription_read: Data too short to read Unicode string", nullptr, ""},
        {"ScriptCode header missing", Desc(std::string(1, '\0'), 1, Bytes(10, 0)),
         "icmTextDescription_read: Data too short to read ScriptCode header", nullptr, ""},
        {"script code too long", Desc("", 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 68, 0, 0, 0, 0, 0, 0}),
         "icmTextDescription_read: ScriptCode string too long", nullptr, ""},
        {"script code beyond data", Desc("", 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 'a', 'b', 0, 0, 0, 0}),
         "icmTextDescription_read: Data too short to read ScriptCode string", nullptr, ""},
        {"too small", Body("desc", Bytes(10, 0)), "icmTextDescription_read: Tag too small to be legal",
         nullptr, ""},
    };
    icmTextDescription *t = nullptr;
    // a ScriptCode of 67 bytes without a zero, and of 4 letters then a zero byte
    Bytes sc67 = Desc("", 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 67});
    sc67.resize(sc67.size() + 67, 'x');
    // The length 4 leaves out the zero that follows the letters. The 5 bytes here and 62 more fill
    // the field of 67.
    Bytes sc4 = Desc("", 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 'a', 'b', 'c', 'd', 0});
    sc4.resize(sc4.size() + 62, 0);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        long before = env.live;
        // A damaged description does not stop the profile from being read. The text is parsed when
        // the tag is asked for, and there the error appears.
        ASSERT_EQ(Read(Profile({{"desc", c.body}})), 0);
        icmTextDescription *t = (icmTextDescription *)icc_read_tag(icp, icm_string_to_sig("desc"));
        if (c.text != nullptr)
        {
            EXPECT_EQ(t, nullptr);
            EXPECT_STREQ(icc_get_err(icp), c.text);
        }
        else
        {
            ASSERT_NE(t, nullptr) << icc_get_err(icp);
            if (c.ascii != nullptr)
                EXPECT_STREQ(t->ascii_desc, c.ascii);
            else
                EXPECT_EQ(t->ascii_desc, nullptr);
            // An expected empty text also covers a description without Unicode part, because Text
            // returns "" for a null pointer.
            EXPECT_EQ(Text(t->uc_desc), c.uc);
        }
        icc_delete(icp);
        pdf_icmFileMem_delete(fp);
        icp = nullptr, fp = nullptr;
        EXPECT_EQ(env.live, before);
    }
    ASSERT_EQ(Read(Profile({{"desc", sc67},
                            {"dmnd", sc4},
                            {"dmdd", Desc("", 0, ucABC)},
                            {"scrd", Desc("", 0, ucA0C0)},
                            {"vued", Body("text", Bytes(20, 0))}})),
              0);
    t = (icmTextDescription *)icc_read_tag(icp, icm_string_to_sig("scrd"));
    ASSERT_NE(t, nullptr) << icc_get_err(icp);
    EXPECT_EQ(Text(t->uc_desc), "A");
    EXPECT_EQ(t->sc_code, 'C') << "the ScriptCode header is read from the unit after the zero";
    // The type in the directory decides which object is made, so changing it sends a 'text' tag to
    // the description reader, which then compares the type word in the bytes.
    icp->data[4].ttype = icm_string_to_sig("desc");
    EXPECT_EQ(icc_read_tag(icp, icm_string_to_sig("vued")), nullptr);
    EXPECT_STREQ(icc_get_err(icp),
                 "icmTextDescription_read: Wrong tag type (''text'') for icmTextDescription");
    EXPECT_EQ(icc_read_tag(icp, icm_string_to_sig("desc")), nullptr);
    EXPECT_STREQ(icc_get_err(icp), "icmTextDescription_read: ScriptCode string is not terminated");
    t = (icmTextDescription *)icc_read_tag(icp, icm_string_to_sig("dmnd"));
    ASSERT_NE(t, nullptr);
    // The length 4 from the file has become 5: the zero right behind the letters is counted in,
    // which makes the string a terminated one.
    EXPECT_EQ(t->sc_count, 5);
    t = (icmTextDescription *)icc_read_tag(icp, icm_string_to_sig("dmdd"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->uc_count, 4u) << "an unterminated string gets room for its end";
    // The size follows from the counts, so they can be set by hand: 8 type header, 4 count, 10
    // ASCII bytes, 8 language code and count, 2 * 5 Unicode bytes, and 3 + 67 for the ScriptCode
    // make 110.
    t->ascii_count = 10, t->uc_count = 5;
    EXPECT_EQ(t->head.get_size(&t->head), 110u);
}

TEST_F(IccReaderTest, MultiLocalizedUnicodeParse)
{
    // Five units, 10 bytes. With one record the text starts at 28: 8 bytes of type header, 4 of
    // record count, 4 of record size and 12 for the record. The pairs below give length and offset
    // of a text in that order.
    Bytes ab0cd = Be16({'A', 'B', 0, 'C', 'D'});
    // The units include the ending zero, so "AB" gives 3 and an empty text 1. Offset 28 and length
    // 10 end exactly at the tag's 38 bytes; offset 29 is one too many. In the case of eight
    // records each text lies within the tag, 112 + 200 = 312, but together they would need 1600
    // bytes, more than the tag holds. In the last length case 0xFFFFFFF0 + 0x20 wraps to 16.
    struct Case
    {
        const char *fault;
        Bytes body;
        const char *text;
        std::string first;
        uint32_t units;
    } cases[] = {
        {"zero unit ends the text", Mluc(1, 12, {{{10, 28}}}, ab0cd), nullptr, "AB", 3},
        {"empty text", Mluc(1, 12, {{{0, 28}}}, Bytes(2, 0)), nullptr, "", 1},
        {"text ends at the tag end", Mluc(1, 12, {{{10, 28}}}, Be16({'A', 'B', 'C', 'D', 'E'})),
         nullptr, "ABCDE", 6},
        {"text one byte past the end", Mluc(1, 12, {{{10, 29}}}, Be16({'A', 'B', 'C', 'D', 'E'})),
         "icmMultiLocalizedUnicode_read: Data to short to read  localized Unicode name", "", 0},
        {"odd length", Mluc(1, 12, {{{5, 28}}}, ab0cd),
         "icmMultiLocalizedUnicode_read: Odd number of bytes in localized Unicode name", "", 0},
        {"no records", Mluc(0, 12, {{{0, 0}}}, Bytes()),
         "icmMultiLocalizedUnicode_read: Number of name records is 0", "", 0},
        {"huge count", Mluc(0xFFFFFFFF, 12, {{{0, 0}}}, Bytes()),
         "icmMultiLocalizedUnicode_read: Data to short to read name records", "", 0},
        {"overlapping records beyond the data", Mluc(1000000, 0, {{{0, 0}}}, Bytes()),
         "icmMultiLocalizedUnicode_read: Data to short to read name records", "", 0},
        {"many records sharing one long text", Mluc(8, 12, std::vector<std::array<uint32_t, 2>>(8, {{200, 112}}), Bytes(200, 'A')),
         "icmMultiLocalizedUnicode_read: Data to short to read  localized Unicode name", "", 0},
        {"huge record size", Mluc(2, 0xFFFFFFFF, {{{0, 0}}}, Bytes()),
         "icmMultiLocalizedUnicode_read: Data to short to read name records", "", 0},
        {"offset and length wrap", Mluc(1, 12, {{{0xFFFFFFF0, 0x20}}}, Bytes(2, 0)),
         "icmMultiLocalizedUnicode_read: Data to short to read  localized Unicode name", "", 0},
        {"wrong type", Body("desc", Bytes(20, 0)),
         "icmMultiLocalizedUnicode_read: Wrong tag type (''desc'') for icmMultiLocalizedUnicode", "", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        long before = env.live;
        Bytes body = c.body;
        // the tag is read as mluc whatever its first bytes say
        ASSERT_EQ(Read(Profile({{"desc", body}})), 0);
        icmTagObject *obj = nullptr;
        if (icp->count > 0)
        {
            // The change must come after the read, which fills the type from the tag's bytes. It
            // is what sends the 'desc' bytes of the last case to this reader.
            icp->data[0].ttype = icm_string_to_sig("mluc");
            obj = icc_read_tag(icp, icm_string_to_sig("desc"));
        }
        if (c.text != nullptr)
        {
            EXPECT_EQ(obj, nullptr);
            EXPECT_STREQ(icc_get_err(icp), c.text);
        }
        else
        {
            ASSERT_NE(obj, nullptr) << icc_get_err(icp);
            icmMultiLocalizedUnicode *m = (icmMultiLocalizedUnicode *)obj;
            EXPECT_EQ(Text(m->names[0].text), c.first);
            EXPECT_EQ(m->names[0].count, c.units);
            // No size is computed for this type; 0 is the answer even for a tag that was read
            // without error.
            EXPECT_EQ(obj->get_size(obj), 0u);
        }
        icc_delete(icp);
        pdf_icmFileMem_delete(fp);
        icp = nullptr, fp = nullptr;
        EXPECT_EQ(env.live, before);
    }
    // a record size of 0 makes both records read the same 12 bytes
    ASSERT_EQ(Read(Profile({{"desc", Mluc(2, 0, {{{4, 16}}}, Bytes(12, 0))}})), 0);
    icmMultiLocalizedUnicode *m =
        (icmMultiLocalizedUnicode *)icc_read_tag(icp, icm_string_to_sig("desc"));
    ASSERT_NE(m, nullptr) << icc_get_err(icp);
    EXPECT_EQ(m->count, 2u);
}

TEST_F(IccReaderTest, SharedTagsAreCountedByReference)
{
    Bytes curv = Body("ui16", Bytes{0, 1});
    // The last number of an entry names an earlier entry whose data it shares, so all three curves
    // point at the same tag bytes.
    ASSERT_EQ(Read(Profile({{"rTRC", curv}, {"gTRC", {}, 0}, {"bTRC", {}, 0}})), 0);
    icmTagObject *r = icc_read_tag(icp, icm_string_to_sig("rTRC"));
    ASSERT_NE(r, nullptr);
    // The same pointer comes back because the entries have the same place in the file. The object
    // now has two users, although it was read once.
    EXPECT_EQ(icc_read_tag(icp, icm_string_to_sig("gTRC")), r);
    EXPECT_EQ(r->refcount, 2);
    // Gives up one of the two references. The object lives on for gTRC, but the rTRC entry counts
    // as not loaded, which is why a second attempt is refused with 2.
    EXPECT_EQ(icc_unread_tag(icp, icm_string_to_sig("rTRC")), 0);
    EXPECT_EQ(icc_read_tag(icp, icm_string_to_sig("gTRC")), r) << "the other entry keeps it";
    EXPECT_EQ(icc_unread_tag(icp, icm_string_to_sig("rTRC")), 2);
    EXPECT_STREQ(icc_get_err(icp), "icc_unread_tag: Tag ''rTRC'' not currently loaded");
    // Loads rTRC again and bTRC for the first time, so the deletion that follows takes away an
    // entry whose object has other users.
    EXPECT_EQ(icc_read_all_tags(icp), 0);
    EXPECT_EQ(icc_delete_tag(icp, icm_string_to_sig("gTRC")), 0);
    // Deleting removes the entry itself, not just the loaded object: the directory shrinks and the
    // signature can no longer be found.
    EXPECT_EQ(icp->count, 2u);
    EXPECT_EQ(icc_find_tag(icp, icm_string_to_sig("gTRC")), 2);
    EXPECT_EQ(icc_delete_tag(icp, icm_string_to_sig("gTRC")), 2);
    EXPECT_STREQ(icc_get_err(icp), "icc_delete_tag: Tag ''gTRC'' not found");
}

// Adding, linking and renaming directory entries: the signature's allowed types, the known
// types, duplicates; a link shares the loaded object and is counted once by the size.
TEST_F(IccReaderTest, DirectoryEditsCheckSignaturesAndTypes)
{
    Bytes xyz = Body("XYZ ", Bytes(12, 0));
    ASSERT_EQ(Read(Profile({{"wtpt", xyz}, {"rTRC", Body("ui16", Bytes{0, 1})}})), 0);
    auto sig = [](const char *s) { return icm_string_to_sig(s); };
    struct Case
    {
        const char *fault;
        // Adding and linking return an object, renaming a code. Each call is wrapped so that the
        // table sees one form: 0 for success, otherwise the error code, taken from errc where the
        // function returned null.
        std::function<int()> call; // 0 success
        int code;
        const char *text;
    };
    // Each case passes the tests that come before the one it is meant for. wtpt with 'XYZ ' has an
    // allowed type, so what remains is the duplicate. A missing entry gives code 1 when linking
    // but 2 when renaming.
    const Case cases[] = {
        {"type not allowed for the signature",
         [&] { return icc_add_tag(icp, sig("bkpt"), sig("desc")) ? 0 : icp->errc; }, 1,
         "icc_add_tag: wrong tag type for signature"},
        {"unknown type", [&] { return icc_add_tag(icp, sig("zzzz"), sig("qqqq")) ? 0 : icp->errc; },
         1, "icc_add_tag: unsupported tag type"},
        {"signature present",
         [&] { return icc_add_tag(icp, sig("wtpt"), sig("XYZ ")) ? 0 : icp->errc; }, 1,
         "icc_add_tag: Already have tag ''wtpt'' in profile"},
        {"link to a missing entry",
         [&] { return icc_link_tag(icp, sig("bkpt"), sig("lumi")) ? 0 : icp->errc; }, 1,
         "icc_link_tag: Can't find existing tag ''lumi''"},
        {"link to an entry not loaded",
         [&] { return icc_link_tag(icp, sig("bkpt"), sig("wtpt")) ? 0 : icp->errc; }, 1,
         "icc_link_tag: Existing tag ''wtpt'' isn't loaded"},
        {"rename of a missing entry", [&] { return icc_rename_tag(icp, sig("lumi"), sig("bkpt")); },
         2, "icc_rename_tag: Tag ''lumi'' not found"},
        {"rename to a signature that refuses the type",
         [&] { return icc_rename_tag(icp, sig("wtpt"), sig("desc")); }, 1,
         "icc_rename_tag: wrong signature for tag type"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(c.call(), c.code);
        EXPECT_STREQ(icc_get_err(icp), c.text);
        EXPECT_EQ(icp->count, 2u) << "a refused edit leaves the directory";
    }
    icmTagObject *w = icc_read_tag(icp, sig("wtpt"));
    ASSERT_NE(w, nullptr);
    // The link needs the object, not merely the entry, so wtpt has been read first. The same call
    // was refused in the table while it was not loaded.
    EXPECT_EQ(icc_link_tag(icp, sig("bkpt"), sig("wtpt")), w);
    EXPECT_EQ(w->refcount, 2);
    EXPECT_EQ(icc_link_tag(icp, sig("lumi"), sig("rTRC")), nullptr);
    // The entry is not loaded and its type is wrong too. The first of these is reported; once the
    // tag is read, the same link fails for its type.
    EXPECT_STREQ(icc_get_err(icp), "icc_link_tag: Existing tag ''rTRC'' isn't loaded");
    ASSERT_NE(icc_read_tag(icp, sig("rTRC")), nullptr);
    EXPECT_EQ(icc_link_tag(icp, sig("lumi"), sig("rTRC")), nullptr) << "'ui16' is no XYZ type";
    EXPECT_STREQ(icc_get_err(icp), "icc_link_tag: wrong tag type for signature");
    icmTagObject *d = icc_add_tag(icp, sig("dmnd"), sig("desc"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ttype, sig("desc"));
    EXPECT_EQ(d->refcount, 1);
    EXPECT_EQ(icc_add_tag(icp, sig("A2B0"), sig("mft2")), nullptr) << "never loaded: no object";
    EXPECT_EQ(icc_rename_tag(icp, sig("dmnd"), sig("dmdd")), 0);
    EXPECT_EQ(icc_find_tag(icp, sig("dmdd")), 0);
    EXPECT_EQ(icc_find_tag(icp, sig("dmnd")), 2);
    EXPECT_EQ(icc_rename_tag(icp, sig("rTRC"), sig("zzzz")), 0)
        << "unlisted signatures take any type";
    // Two entries from the profile, the link bkpt and the added description. The refused addition
    // of A2B0 left no entry behind, and renaming did not change the number.
    EXPECT_EQ(icp->count, 4u);
    // w may still be looked at after this, because the bkpt entry holds the second reference.
    // Without the link the object would be gone.
    EXPECT_EQ(icc_delete_tag(icp, sig("wtpt")), 0);
    EXPECT_EQ(w->refcount, 1) << "the link keeps the object";
}

TEST_F(IccReaderTest, LegalityBySizeAndClass)
{
    Bytes xyz = Body("XYZ ", Bytes(12, 0));
    Bytes desc = Desc(std::string("g\0", 2), 2, EmptyTail());
    ASSERT_EQ(Read(Profile({{"desc", desc}, {"kTRC", Body("ui16", Bytes{0, 1})}, {"wtpt", xyz}})),
              0);
    EXPECT_EQ(icc_check_legal(icp), 1);
    EXPECT_STREQ(icc_get_err(icp), "icc_check_legal: deviceClass 'mntr' is missing required tag 'A2B0'") << "the one-channel row lets the search go on";
    EXPECT_EQ(icc_get_size(icp), 0u);
    // The pointers are not set to null here because Read assigns both right away.
    icc_delete(icp);
    pdf_icmFileMem_delete(fp);
    ASSERT_EQ(Read(Profile({{"desc", desc},
                            {"kTRC", Body("ui16", Bytes{0, 1})},
                            {"wtpt", xyz},
                            {"cprt", desc},
                            {"bkpt", {}, 2}})),
              0);
    EXPECT_EQ(icc_check_legal(icp), 0);
    // The legality check works on the directory alone, so it succeeds with nothing loaded. The
    // size needs the tag objects and gives 0 with an error text until they are read.
    EXPECT_EQ(icc_get_size(icp), 0u);
    EXPECT_STREQ(icc_get_err(icp), "icc_get_size: Internal error - NULL tag element");
    ASSERT_EQ(icc_read_all_tags(icp), 0);
    // header and directory 192, desc 92 twice, kTRC 10 (to 12), wtpt 20 shared once
    EXPECT_EQ(icc_get_size(icp), 192u + 92 + 12 + 20 + 92);
}

TEST(IccHelpers, SignaturesChannelsRanges)
{
    // The longest result is "0x" with eight hex digits, 10 characters and the ending zero.
    char buf[11];
    // Readable signatures come back in quotes of their own, which explains the doubled quotes in
    // the reader's messages. A single unprintable byte, such as the 0x7F below, turns the whole
    // signature into hex.
    EXPECT_STREQ(icm_sig_to_string(icm_string_to_sig("desc"), buf), "'desc'");
    EXPECT_STREQ(icm_sig_to_string(1, buf), "0x1");
    EXPECT_STREQ(icm_sig_to_string(0x4142437F, buf), "0x4142437f");
    // In the CLR names the first character is a hex digit, so F means 15. A result of 0 means the
    // signature is not known as a colour space, as for 1CLR and MCH9.
    struct
    {
        const char *cs;
        int n;
    } chans[] = {{"4CLR", 4}, {"CMYK", 4}, {"FCLR", 15}, {"MCH9", 0}, {"1CLR", 0}, {"GRAY", 1}};
    for (const auto &c : chans)
        EXPECT_EQ(icm_colorspace_channels(icm_string_to_sig(c.cs)), c.n) << c.cs;
    // Room for 15 channels, the largest number a colour space signature can give.
    double mn[15], mx[15];
    ASSERT_EQ(icc_get_colorrange(icm_string_to_sig("Lab "), mn, mx), 0);
    EXPECT_EQ(mn[0], 0);
    // The upper ends are those of the 16-bit Lab encoding: 100 + 100 / 256 for lightness, and 128
    // - 1 / 256 for the two colour axes.
    EXPECT_EQ(mx[0], 100.390625);
    EXPECT_EQ(mn[2], -128);
    EXPECT_EQ(mx[2], 127.99609375);
    ASSERT_EQ(icc_get_colorrange(icm_string_to_sig("CMYK"), mn, mx), 0);
    EXPECT_EQ(mx[3], 1);
    // The result 1 means no range is known, and the arrays are then not to be used.
    EXPECT_EQ(icc_get_colorrange(icm_string_to_sig("YCbr"), mn, mx), 1);
    EXPECT_EQ(icc_get_colorrange(icm_string_to_sig("MCH5"), mn, mx), 1);
}

// The real profiles Debian ships read with all their tags.
TEST_F(IccReaderTest, DebianProfilesRead)
{
    for (const char *name : {"sRGB.icc", "Gray.icc"})
    {
        SCOPED_TRACE(name);
        std::string path = std::string(VELLOX_FIXTURES "/../../fuzz/corpus/fuzz_icc/") + name;
        FILE *f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        // The buffer takes up to 65,536 bytes and is cut to what was read. A longer file would
        // lose its end and fail the size test in icc_read, so it could not pass unnoticed.
        Bytes b(1 << 16);
        b.resize(fread(b.data(), 1, b.size(), f));
        fclose(f);
        ASSERT_EQ(Read(b), 0) << icc_get_err(icp);
        EXPECT_EQ(icc_find_tag(icp, icm_string_to_sig("desc")), 0);
        EXPECT_NE(icc_read_tag(icp, icm_string_to_sig("desc")), nullptr) << icc_get_err(icp);
        EXPECT_NE(icc_read_tag(icp, icm_string_to_sig("wtpt")), nullptr) << icc_get_err(icp);
        icc_delete(icp);
        pdf_icmFileMem_delete(fp);
        icp = nullptr, fp = nullptr;
    }
}

// The built-in sRGB profile as the loader joins it: the properties documents rely on.
TEST_F(IccReaderTest, BuiltInSrgbProfile)
{
    Bytes b;
    // The profile is stored in pieces, and a length of 0 ends the list. The pieces must be joined
    // in order, since the directory's offsets count from the start of the whole.
    for (int i = 0; pdf_srgb_profile_len[i] != 0; i++)
        b.insert(b.end(), pdf_srgb_profile[i], pdf_srgb_profile[i] + pdf_srgb_profile_len[i]);
    ASSERT_EQ(b.size(), (size_t)PDF_SRGB_PROFILE_SIZE);
    ASSERT_EQ(Read(b), 0) << icc_get_err(icp);
    EXPECT_EQ(icp->header.size, 3144u);
    EXPECT_EQ(icp->header.majv, 2);
    EXPECT_EQ(icp->header.minv, 1);
    EXPECT_EQ(icp->header.bfv, 0);
    EXPECT_EQ(icp->header.deviceClass, icm_string_to_sig("mntr"));
    EXPECT_EQ(icp->header.colorSpace, icm_string_to_sig("RGB "));
    EXPECT_EQ(icp->header.pcs, icm_string_to_sig("XYZ "));
    ASSERT_EQ(icp->count, 17u);
    // The 16 bytes from 84 to 99 are the place of the profile ID, which version 2 profiles leave
    // at zero.
    for (int i = 84; i < 100; i++)
        EXPECT_EQ(b[i], 0) << "no profile ID";
    icmTextDescription *d = (icmTextDescription *)icc_read_tag(icp, icm_string_to_sig("desc"));
    ASSERT_NE(d, nullptr) << icc_get_err(icp);
    EXPECT_STREQ(d->ascii_desc, "sRGB IEC61966-2.1");
    // the three curves are one 2,060-byte tag of 1024 entries
    const icmTag *r = &icp->data[14];
    EXPECT_EQ(r->sig, icm_string_to_sig("rTRC"));
    EXPECT_EQ(r->size, 2060u);
    EXPECT_EQ(icp->data[15].offset, r->offset);
    EXPECT_EQ(icp->data[16].offset, r->offset);
    // A curve tag is 8 bytes of type header, a 4-byte count and 2 bytes for each entry: 12 + 2 *
    // 1024 = 2060. The last entry starts at 12 + 2 * 1023 and must be full scale, so that 1 maps
    // to 1.
    EXPECT_EQ(icm_read_UInt32(&b[r->offset + 8]), 1024u);
    EXPECT_EQ(icm_read_UInt16(&b[r->offset + 12 + 2 * 1023]), 65535u);
    // D50-adapted colourants add up to the connection-space white
    double sum[3] = {0, 0, 0};
    for (const char *sig : {"rXYZ", "gXYZ", "bXYZ"})
    {
        // Each colourant tag holds one XYZ value. The sum over red, green and blue is the colour
        // of full white, so an error in one of the nine numbers shows in one of the three sums.
        icmArray *a = (icmArray *)icc_read_tag(icp, icm_string_to_sig(sig));
        ASSERT_NE(a, nullptr) << sig;
        const icmXYZNumber *v = (const icmXYZNumber *)a->data;
        sum[0] += v->X, sum[1] += v->Y, sum[2] += v->Z;
    }
    EXPECT_NEAR(sum[0], 0.9642, 1e-4);
    EXPECT_NEAR(sum[1], 1.0, 1e-4);
    EXPECT_NEAR(sum[2], 0.8249, 1e-4);
    double mn[15], mx[15];
    ASSERT_EQ(icc_get_colorrange(icp->header.colorSpace, mn, mx), 0);
    EXPECT_EQ(mx[2], 1.0);
}

// Every allocation may fail: each run ends in the out-of-memory error or success, and
// nothing leaks.
TEST_F(IccReaderTest, AllocationFailures)
{
    // The profile reaches each kind of allocation: a version 2 description, a multi-language text
    // and an array of two XYZ values.
    Bytes b = Profile({{"desc", Desc(std::string("g\0", 2), 2, EmptyTail())},
                       {"dscm", Mluc(1, 12, {{{4, 28}}}, Be16({'A', 'B'}))},
                       {"wtpt", Body("XYZ ", Bytes(24, 0))}});
    bytes = b;
    // Run n lets allocation n fail, starting with the first. The loop has no fixed end: it stops
    // at the first run that needs fewer allocations than n and therefore succeeds.
    for (long n = 0;; n++)
    {
        SCOPED_TRACE(n);
        long before = env.live;
        env.calls = 0;
        env.fail_at = env.calls + n;
        // Volatile because the raise jumps out of the block. Ordinary local variables changed
        // since the jump point was set could have any value afterwards, and the cleanup needs the
        // pointers. They stay null if the failure came before they were set.
        icmFileMem *volatile f = nullptr;
        icc *volatile ic = nullptr;
        volatile int read_rc = -1;
        int rc = VTEST_ERRNUM(pdc, {
            f = pdf_new_icmFileMem(pdc, bytes.data(), bytes.size());
            ic = new_icc(pdc);
            read_rc = icc_read(ic, f, 0);
            if (read_rc == 0)
            {
                ic->data[1].ttype = icm_string_to_sig("mluc");
                // All tags must be loaded before the edits, since linking bkpt is refused while
                // wtpt has no object.
                read_rc = icc_read_all_tags(ic);
            }
            // the directory grows entry by entry
            if (read_rc == 0 && (icc_add_tag(ic, icm_string_to_sig("dmdd"),
                                             icm_string_to_sig("desc")) == nullptr ||
                                 icc_link_tag(ic, icm_string_to_sig("bkpt"),
                                              icm_string_to_sig("wtpt")) == nullptr))
                read_rc = -2;
        });
        // Failing is switched off before the cleanup. The temporary list is emptied first, because
        // a raise leaves blocks there that would otherwise count as lost.
        env.fail_at = -1;
        pdc_tmlist_cleanup(pdc);
        icc_delete(ic);
        pdf_icmFileMem_delete(f);
        EXPECT_EQ(env.live, before);
        if (rc == 0)
        {
            EXPECT_EQ(read_rc, 0);
            break;
        }
        // Any other error ends the test at once. This also keeps the loop from running on forever
        // when a failure has nothing to do with memory.
        ASSERT_EQ(rc, 1000);
    }
}

} // namespace
