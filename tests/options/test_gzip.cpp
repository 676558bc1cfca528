// The gzip reader over memory files: plain input, members, headers, damage and size limits.
#include <string.h>

#include <string>

#include <zlib.h>

#include "../core/zlib_fault_util.h"
#include "../support/fault_sweep.h"
#include "file_test_util.h"
#include "options/pdc_file.h"

namespace
{

// A gzip member of `data` made by zlib itself (window bits 31).
std::string Gzip(const std::string &data)
{
    z_stream zs;
    // Zeroed allocator fields make zlib use its default allocation functions.
    memset(&zs, 0, sizeof zs);
    deflateInit2(&zs, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after deflateInit2, so it takes the chosen settings into account.
    // With room for the whole result, a single deflate call with Z_FINISH completes the member.
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = (uInt)data.size();
    zs.next_out = reinterpret_cast<Bytef *>(&out[0]);
    zs.avail_out = (uInt)out.size();
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Raw deflate data of `data`.
std::string Deflate(const std::string &data)
{
    // The header that zlib writes here has no optional fields and takes 10 bytes, and the trailer
    // takes 8, hence the 18 bytes cut off in total.
    std::string member = Gzip(data);
    return member.substr(10, member.size() - 18);
}

// Low byte first, as gzip stores its numbers: 0x01020304 becomes 04 03 02 01. Bits above the 32nd
// are dropped where uLong is wider.
std::string Le32(uLong v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The CRC comes first, then the length, both of the uncompressed data.
std::string Trailer(const std::string &data)
{
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(data.data()), (uInt)data.size());
    return Le32(crc) + Le32(data.size());
}

class Gz : public vtest::FileTest
{
  protected:
    // keep_ holds the bytes while the file is in use. The next call replaces them, so a test
    // closes its file before it opens another.
    pdc_file *Open(const std::string &bytes)
    {
        keep_ = bytes;
        return pdc_fopen(pdc, "input.svgz", nullptr,
                         reinterpret_cast<const pdc_byte *>(keep_.data()), keep_.size(),
                         PDC_FILE_READ);
    }

    // Everything the reader delivers, or "ERR" when a read fails.
    std::string ReadAll(gz_stream *gz, size_t chunk = 1 << 20)
    {
        std::string out;
        std::string buf(chunk, '\0');
        for (;;)
        {
            // A short read is not the end: the loop goes on until 0 is returned. A negative result
            // discards what was collected before it, so damage late in a stream also gives "ERR".
            long n = pdc_gzread(gz, &buf[0], chunk);
            if (n < 0)
                return "ERR";
            if (n == 0)
                return out;
            out.append(buf, 0, (size_t)n);
        }
    }

    std::string keep_;
};

TEST_F(Gz, PlainInputIsLeftAtItsStart)
{
    // Plain text, a single byte and an empty file are not gzip: the caller reads them as
    // they are.
    for (const std::string &plain : {std::string("<svg/>"), std::string("\x1F"), std::string()})
    {
        pdc_file *sfp = Open(plain);
        ASSERT_NE(sfp, nullptr);
        // Null together with error number 0 is how plain input is told from a damaged gzip file,
        // which also gives null but sets an error.
        EXPECT_EQ(pdc_gzopen(sfp), nullptr);
        EXPECT_EQ(pdc_get_errnum(pdc), 0);
        // The bytes examined for the signature must be given back, or the read below would miss
        // the start of the file.
        EXPECT_EQ(pdc_ftell(sfp), 0);
        char buf[16];
        EXPECT_EQ(pdc_fread(buf, 1, sizeof buf, sfp), plain.size());
        pdc_fclose(sfp);
    }
}

TEST_F(Gz, MembersAreReadAsOneStream)
{
    std::string a(100000, 'a');
    std::string b = "second member";
    // The text after the second member has no gzip signature. It ends the stream quietly, with no
    // output and no error.
    pdc_file *sfp = Open(Gzip(a) + Gzip(b) + "trailing bytes that are no member");
    gz_stream *gz = pdc_gzopen(sfp);
    ASSERT_NE(gz, nullptr);
    // One large read delivers both members.
    std::string buf(200000, '\0');
    // The read has to carry on past the end of the first member: 100000 + 13 bytes in one call.
    EXPECT_EQ(pdc_gzread(gz, &buf[0], buf.size()), (long)(a.size() + b.size()));
    EXPECT_EQ(buf.substr(a.size(), b.size()), b);
    EXPECT_EQ(pdc_gzread(gz, &buf[0], buf.size()), 0);
    EXPECT_EQ(pdc_gzclose(gz), Z_OK);
    pdc_fclose(sfp);

    // Small reads across the input buffer give the same bytes.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i * 7919) + ",";
    sfp = Open(Gzip(text));
    gz = pdc_gzopen(sfp);
    EXPECT_EQ(ReadAll(gz, 37), text);
    pdc_gzclose(gz);
    pdc_fclose(sfp);
}

TEST_F(Gz, OptionalHeaderFieldsAreSkipped)
{
    std::string data = "payload";
    // The flag byte is 0x1E, so all four optional fields follow the fixed ten bytes: an extra
    // field with its length 3 in two bytes, a name and a comment each ended by a zero, and two
    // bytes for the header checksum. "HC" is no computed checksum, so the field is skipped without
    // being verified. Explicit lengths keep the zero bytes that a plain literal would end at.
    std::string header = std::string("\x1F\x8B\x08", 3) +
                         static_cast<char>(0x02 | 0x04 | 0x08 | 0x10) + std::string(6, '\0') +
                         std::string("\x03\x00xyz", 5) + "name.svg" + std::string(1, '\0') +
                         "a comment" + std::string(1, '\0') + "HC";
    pdc_file *sfp = Open(header + Deflate(data) + Trailer(data));
    gz_stream *gz = pdc_gzopen(sfp);
    ASSERT_NE(gz, nullptr);
    EXPECT_EQ(ReadAll(gz), data);
    pdc_gzclose(gz);
    pdc_fclose(sfp);
}

TEST_F(Gz, DamagedInputIsReported)
{
    std::string data(5000, 'd');
    std::string good = Gzip(data);
    std::string badcrc = good;
    // The trailer is the last 8 bytes and starts with the CRC, so this changes the first CRC byte
    // and leaves the compressed data intact.
    badcrc[badcrc.size() - 8] ^= 0x55;
    std::string badmethod = good;
    badmethod[2] = 9;
    std::string badflags = good;
    badflags[3] = 0x20;
    // Faults in the header are found at opening, while a wrong CRC or a missing end shows up
    // during reading. The codes are zlib's: -3 for bad data and -5 for input that ends too early.
    struct Case
    {
        const char *what;
        std::string bytes;
        bool opens;
        std::string msg;
    } cases[] = {
        {"wrong CRC", badcrc, true, "Couldn't decompress file 'input.svgz' (flate error code -3)"},
        {"truncated", good.substr(0, good.size() / 2), true,
         "Couldn't decompress file 'input.svgz' (flate error code -5)"},
        {"header cut off", good.substr(0, 5), false,
         "Couldn't decompress file 'input.svgz' (flate error code -3)"},
        {"method 9", badmethod, false,
         "Couldn't decompress file 'input.svgz' (flate error code -3)"},
        {"reserved flag", badflags, false,
         "Couldn't decompress file 'input.svgz' (flate error code -3)"},
    };
    for (const Case &c : cases)
    {
        pdc_file *sfp = Open(c.bytes);
        gz_stream *gz = nullptr;
        // Damage is recorded in the core but not raised, so the number caught here is 0 while
        // pdc_get_errnum gives 1059 below.
        EXPECT_EQ(VTEST_ERRNUM(pdc, gz = pdc_gzopen(sfp)), 0) << c.what;
        if (c.opens)
        {
            ASSERT_NE(gz, nullptr) << c.what;
            EXPECT_EQ(ReadAll(gz), "ERR") << c.what;
            EXPECT_LT(pdc_gzclose(gz), 0);
        }
        else
        {
            EXPECT_EQ(gz, nullptr) << c.what;
            // A failed opening also leaves the file at its start.
            EXPECT_EQ(pdc_ftell(sfp), 0) << c.what;
        }
        EXPECT_EQ(pdc_get_errnum(pdc), 1059) << c.what;
        EXPECT_EQ(pdc_get_errmsg(pdc), c.msg) << c.what;
        pdc_fclose(sfp);
    }
}

TEST_F(Gz, DecompressedSizeIsCapped)
{
    // About 10 MB from some 10 kB of input.
    std::string data(10 << 20, '\0');
    std::string bomb = Gzip(data);
    ASSERT_LT(bomb.size(), 20000u);

    pdc_file *sfp = Open(bomb);
    gz_stream *gz = pdc_gzopen(sfp);
    ASSERT_NE(gz, nullptr);
    // The limit counts decompressed bytes and is set before the first read. 1 << 20 equals sixteen
    // reads of 65536 bytes, a tenth of what the stream holds.
    pdc_gzset_maxsize(gz, 1 << 20);
    EXPECT_EQ(ReadAll(gz, 65536), "ERR");
    EXPECT_EQ(pdc_get_errnum(pdc), 1059);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Couldn't decompress file 'input.svgz' (flate error code -4)");
    pdc_gzclose(gz);
    pdc_fclose(sfp);

    // A stream exactly at the limit is whole.
    sfp = Open(Gzip(std::string(4096, 'e')));
    gz = pdc_gzopen(sfp);
    pdc_gzset_maxsize(gz, 4096);
    // ReadAll reads again after the 4096 bytes, so this also checks that a stream that has used up
    // its limit exactly ends with 0 and not with an error.
    EXPECT_EQ(ReadAll(gz, 4096).size(), 4096u);
    pdc_gzclose(gz);
    pdc_fclose(sfp);
}

// zlib allocates through the core: its state and window fail like any allocation, as out
// of memory (not as a damaged or a plain stream), with nothing left.
TEST(GzSweep, OpenAndReadUnderFailingAllocations)
{
    std::string text(50000, 'z');
    std::string member = Gzip(text);
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdc_file *sfp = pdc_fopen(pdc, "swept.gz", nullptr,
                                      reinterpret_cast<const pdc_byte *>(member.data()),
                                      member.size(), PDC_FILE_READ);
            pdc_file *volatile vsfp = sfp;
            // gz is assigned inside the guarded block and needed after it, even if a raise cuts
            // the block short; volatile keeps its value reliable then.
            gz_stream *volatile gz = nullptr;
            int errnum = VTEST_ERRNUM(pdc, {
                gz = pdc_gzopen(sfp);
                EXPECT_NE(gz, nullptr);
                char buf[4096];
                long total = 0;
                for (long n; gz != nullptr && (n = pdc_gzread(gz, buf, sizeof buf)) > 0;)
                    total += n;
                EXPECT_EQ(total, (long)text.size());
            });
            // If opening raised, gz is still null here. The reader is closed before the file it
            // reads from.
            pdc_gzclose(gz);
            pdc_fclose(vsfp);
            // Passes the error on after the clean-up, so the sweep sees that this round failed.
            if (errnum != 0)
                pdc_rethrow(pdc);
        });
}

// zlib's own allocations fail: the inflate state when the reader opens, its window on the
// first read. Both are out of memory, not a damaged file.
TEST(GzMemory, OutOfMemoryInsideZlibIsReportedAsSuch)
{
    const std::string member = Gzip(std::string(5000, 'w'));
    // zlib_fail_at counts zlib's own allocations from 0: the first is made at opening, the second
    // during the first read.
    struct Case
    {
        long zlib_fail_at;
        bool opens;
        const char *caller;
    } cases[] = {
        {0, false, "inflateInit2"},
        {1, true, "inflate"},
    };
    for (const Case &c : cases)
    {
        vtest::ZlibFaultEnv env;
        env.zlib_fail_at = c.zlib_fail_at;
        pdc_core *pdc = env.NewCore();
        pdc_file *sfp = pdc_fopen(pdc, "input.svgz", nullptr,
                                  reinterpret_cast<const pdc_byte *>(member.data()),
                                  member.size(), PDC_FILE_READ);
        ASSERT_NE(sfp, nullptr);
        gz_stream *gz = nullptr;
        int errnum = VTEST_ERRNUM(pdc, gz = pdc_gzopen(sfp));
        if (c.opens)
        {
            ASSERT_EQ(errnum, 0) << c.caller;
            ASSERT_NE(gz, nullptr);
            // 256 bytes are far fewer than the 5000 in the stream, so zlib stops midway and has to
            // allocate its window to keep earlier output.
            char buf[256];
            long n = 0;
            EXPECT_EQ(VTEST_ERRNUM(pdc, n = pdc_gzread(gz, buf, sizeof buf)), 1000) << c.caller;
            // The raise leaves before the assignment, so n keeps its initial value.
            EXPECT_EQ(n, 0);
            pdc_gzclose(gz);
        }
        else
        {
            EXPECT_EQ(errnum, 1000) << c.caller;
            EXPECT_EQ(gz, nullptr);
        }
        EXPECT_TRUE(vtest::IsOutOfMemoryIn(pdc_get_errmsg(pdc), c.caller)) << pdc_get_errmsg(pdc);
        // Makes sure that zlib really got as far as the allocation meant to fail.
        EXPECT_GT(env.zlib_calls, c.zlib_fail_at) << "zlib allocates through the client";
        pdc_fclose(sfp);
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0) << c.caller;
    }
}

} // namespace
