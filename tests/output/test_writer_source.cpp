// Data sources: memory and file sources through both copy functions, the digest over the
// delivered bytes, byte limits and the open error of a named file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "options/pdc_file.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "writer_test_util.h"

namespace
{

using vtest::WriterEnv;

std::string Md5Hex(const std::string &data)
{
    pdc_MD5_CTX ctx;
    pdc_MD5_Init(&ctx);
    pdc_MD5_Update(&ctx, data.data(), data.size());
    pdc_byte d[16];
    pdc_MD5_Final(d, &ctx);
    // Thirty-two digits and the final zero. Each snprintf writes two digits and a zero at 2 * i;
    // the next one overwrites that zero, and the last lands in hex[32].
    char hex[33];
    for (int i = 0; i < 16; i++)
        snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

// Reads the digest that the source gathered while it was copied, in the same lower-case form as
// Md5Hex. The callers pass 1 as the last argument of pdf_init_data_source and call this after the
// copy.
std::string DigestHex(pdf_data_source *src)
{
    pdc_byte d[16];
    pdf_data_source_md5(src, d);
    char hex[33];
    for (int i = 0; i < 16; i++)
        snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

// Finishes the document with the stream as /S of the catalog; returns the stream data as
// qpdf decodes it.
std::string FinishAndDecode(WriterEnv &w, int stream, const char *name)
{
    std::string pdf = vtest::FinishDoc(w, "/S " + std::to_string(stream) + " 0 R");
    std::string path = vtest::WriteTemp(name, pdf);
    EXPECT_QPDF_OK(path);
    return vtest::Qpdf("--show-object=" + std::to_string(stream) + " --filtered-stream-data", path);
}

TEST(WriterSource, MemorySourceWithDigestCompressedOrNot)
{
    std::string data;
    for (int i = 0; i < 5000; i++)
        data += std::to_string(i) + " ";
    for (int flags : {0, PDC_STREAM_COMPRESS})
    {
        WriterEnv w;
        vtest::OpenDoc(w);
        pdf_data_source src;
        // A memory source needs neither an init nor a terminate function here: the string itself
        // is the area and its length the area size. It must stay unchanged until the copy is done.
        pdf_init_data_source(&src, nullptr, pdf_data_source_buf_fill, nullptr,
                             reinterpret_cast<pdc_byte *>(&data[0]), (pdc_sint32)data.size(),
                             nullptr, 1);
        int n = pdc_begin_stream_dict(w.out, 0, 0, flags);
        pdf_copy_stream(w.out, &src);
        // The digest covers the bytes before compression, so both flags expect the same value.
        EXPECT_EQ(Md5Hex(data), DigestHex(&src)) << "flags " << flags;
        EXPECT_EQ(data, FinishAndDecode(w, n, "source-mem.pdf")) << "flags " << flags;
    }
}

TEST(WriterSource, EmptySourcesGiveEmptyStreams)
{
    std::string empty = vtest::WriteTemp("empty.bin", "");
    for (int kind : {0, 1})
    {
        WriterEnv w;
        vtest::OpenDoc(w);
        pdf_data_source src;
        pdc_byte area[1024];
        pdc_file *fp = nullptr;
        if (kind == 0)
        {
            pdf_init_data_source(&src, nullptr, pdf_data_source_buf_fill, nullptr, area, 0, nullptr,
                                 0);
        }
        else
        {
            fp = pdc_fopen(w.pdc, empty.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY);
            ASSERT_NE(fp, nullptr);
            pdf_init_data_source(&src, pdf_data_source_file_init, pdf_data_source_file_fill,
                                 pdf_data_source_file_terminate, area, sizeof area, fp, 0);
        }
        int n = pdc_begin_stream_dict(w.out, 0, 0, 0);
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdf_copy_stream(w.out, &src)));
        pdc_fclose(fp);
        EXPECT_EQ("", FinishAndDecode(w, n, "source-empty.pdf"));
    }
}

TEST(WriterSource, FileSourceHonoursTotalAndReportsShortFiles)
{
    std::string longfile = vtest::WriteTemp("long.bin", "0123456789abcdefghij");
    std::string shortfile = vtest::WriteTemp("short.bin", "wxyz");
    struct Case
    {
        const char *what;
        std::string path;
        pdc_off_t offset, total;
        std::string data;
        int errnum;
    };
    // A total of 0 reads to the end of the file. Offset 5 with total 4 starts at '5' and stops
    // after '8'. The last case asks for 10 bytes of a file of 4: the four are delivered, then the
    // copy raises 1056.
    const Case cases[] = {
        {"total within the file", longfile, 0, 10, "0123456789", 0},
        {"offset and total", longfile, 5, 4, "5678", 0},
        {"whole file", longfile, 0, 0, "0123456789abcdefghij", 0},
        {"file shorter than total", shortfile, 0, 10, "wxyz", 1056},
    };
    for (const Case &c : cases)
    {
        WriterEnv w;
        vtest::OpenDoc(w);
        pdf_data_source src;
        // Ten bytes need at least four fills, 3 + 3 + 3 + 1, so the total has to end inside an
        // area and not only between two.
        pdc_byte area[3]; // several fills per file
        std::string name = c.path;
        pdf_init_data_source(&src, pdf_data_source_filename_init, pdf_data_source_filename_fill,
                             pdf_data_source_filename_terminate, area, sizeof area, &name[0], 1);
        src.offset = c.offset;
        src.total = c.total;
        int n = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS);
        EXPECT_EQ(c.errnum, VTEST_ERRNUM(w.pdc, pdf_copy_stream(w.out, &src))) << c.what;
        // Checked in the failing case too: the digest then covers the four bytes 'wxyz' that were
        // delivered.
        EXPECT_EQ(Md5Hex(c.data), DigestHex(&src)) << c.what;
        if (c.errnum != 0)
        {
            // The stream was complete before the error.
            EXPECT_STREQ("Error reading data from file '?'", pdc_get_errmsg(w.pdc));
            pdc_reset_errnum(w.pdc);
        }
        EXPECT_EQ(c.data, FinishAndDecode(w, n, "source-file.pdf")) << c.what;
    }
}

// A sparse file a little over 2 GiB with a marker near its end; removed by the destructor.
struct SparseFile
{
    // The cast comes before the shift because 1 << 31 does not fit a 32-bit int. The marker starts
    // at 2147483656 and the size is 2147483712, so it begins 56 bytes before the end.
    static constexpr pdc_off_t marker_at = ((pdc_off_t)1 << 31) + 8;
    static constexpr pdc_off_t size = ((pdc_off_t)1 << 31) + 64;
    std::string path = vtest::TempPath("sparse-2g.bin");

    // ftruncate sets the size without writing the 2 GiB, and pwrite fills in only the eight marker
    // bytes; the rest reads as zeros. Failures are reported with EXPECT, as the fatal ASSERT
    // macros cannot be used in a constructor.
    SparseFile()
    {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, ftruncate(fd, size));
        EXPECT_EQ(8, pwrite(fd, "marker!!", 8, marker_at));
        close(fd);
    }
    ~SparseFile() { unlink(path.c_str()); }
};

TEST(WriterSource, FileSourcesReachAndCountBeyond2GiB)
{
    SparseFile sparse;
    {
        // An offset past 2 GiB: the marker goes into a stream that qpdf decodes.
        WriterEnv w;
        vtest::OpenDoc(w);
        pdf_data_source src;
        pdc_byte area[1024];
        std::string name = sparse.path;
        pdf_init_data_source(&src, pdf_data_source_filename_init, pdf_data_source_filename_fill,
                             pdf_data_source_filename_terminate, area, sizeof area, &name[0], 0);
        // This offset exceeds 2147483647, so it would be lost if it passed through a signed 32-bit
        // value on the way to the seek.
        src.offset = SparseFile::marker_at;
        src.total = 8;
        int n = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS);
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdf_copy_stream(w.out, &src)));
        EXPECT_EQ("marker!!", FinishAndDecode(w, n, "source-sparse.pdf"));
    }
    {
        // The whole file as the total: the delivered count passes 2 GiB and matches it.
        WriterEnv w;
        w.OpenRaw();
        // 16 MiB go 128 times into 2 GiB, which leaves 64 bytes for the last fill when the others
        // are full.
        std::vector<pdc_byte> area(16 << 20);
        pdc_file *fp = pdc_fopen(w.pdc, sparse.path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY);
        ASSERT_NE(fp, nullptr);
        pdf_data_source src;
        pdf_init_data_source(&src, pdf_data_source_file_init, pdf_data_source_file_fill,
                             pdf_data_source_file_terminate, area.data(), (pdc_sint32)area.size(),
                             fp, 0);
        src.total = SparseFile::size;
        pdc_off_t sum = 0;
        std::string tail;
        // Calls the source functions by hand in the order they need: init, fill until it returns
        // 0, terminate. Nothing is copied to the output, so no 2 GiB stream is built.
        int errnum = VTEST_ERRNUM(w.pdc, {
            src.init(w.out, &src);
            while (src.fill(w.out, &src))
            {
                sum += (pdc_off_t)src.bytes_available;
                tail.assign(reinterpret_cast<const char *>(src.next_byte), src.bytes_available);
            }
            src.terminate(w.out, &src);
        });
        pdc_fclose(fp);
        EXPECT_EQ(0, errnum) << pdc_get_errmsg(w.pdc);
        EXPECT_EQ(SparseFile::size, sum);
        EXPECT_EQ(SparseFile::size, src.delivered);
        // The marker starts 56 bytes before the end of the file; with a last fill of 64 bytes that
        // is index 8 of the tail.
        EXPECT_EQ("marker!!", tail.substr(tail.size() - 56, 8));
    }
}

TEST(WriterSource, MissingNamedFileFailsBeforeTheDictionaryCloses)
{
    WriterEnv w;
    w.OpenRaw();
    pdf_data_source src;
    pdc_byte area[1024];
    std::string name = vtest::TempPath("does-not-exist.bin");
    pdf_init_data_source(&src, pdf_data_source_filename_init, pdf_data_source_filename_fill,
                         pdf_data_source_filename_terminate, area, sizeof area, &name[0], 0);
    pdc_begin_stream_dict(w.out, 7, -1, 0);
    EXPECT_EQ(1016, VTEST_ERRNUM(w.pdc, pdf_copy_stream(w.out, &src)));
    EXPECT_EQ("Couldn't open embedded file '" + name + "' for reading (no such regular file)",
              pdc_get_errmsg(w.pdc));
    // The object and its dictionary were begun, but neither '>>' nor 'stream' follows: the source
    // is opened before the copy function closes the dictionary.
    EXPECT_EQ("7 0 obj\n<<", w.Fetch());
}

TEST(WriterSource, CopyPdfstreamRestoresTheLevel)
{
    std::string data(3000, 'q');
    for (int compress : {0, 1})
    {
        WriterEnv w;
        vtest::OpenDoc(w);
        pdf_data_source src;
        pdf_init_data_source(&src, nullptr, pdf_data_source_buf_fill, nullptr,
                             reinterpret_cast<pdc_byte *>(&data[0]), (pdc_sint32)data.size(),
                             nullptr, 0);
        int n = pdc_begin_obj(w.out, 0);
        // The length is known only after the copy, so the dictionary refers to an object whose
        // number is reserved here and whose value is written at the end.
        int length = pdc_alloc_id(w.out);
        // The dictionary is written by hand, so /Filter has to agree with the compress argument
        // below; otherwise qpdf would not decode the data correctly.
        pdc_printf(w.out, "<</Length %d 0 R%s>>", length, compress ? "/Filter/FlateDecode" : "");
        pdf_copy_pdfstream(w.out, &src, compress);
        // The level is back at 6 after either run, so the copy does not change how later streams
        // are compressed.
        EXPECT_EQ(6, pdc_get_compresslevel(w.out));
        pdc_end_obj(w.out);
        // Comes after pdc_end_obj because the length is an indirect object of its own and objects
        // cannot be nested.
        pdc_put_pdfstream_length(w.out, length);
        EXPECT_EQ(data, FinishAndDecode(w, n, "source-pdfstream.pdf"));
    }
}

TEST(WriterSource, NamedFileIsFoundAsVirtualFileAndOnTheSearchPath)
{
    std::string dir = vtest::TempPath("srcdir");
    mkdir(dir.c_str(), 0700);
    vtest::WriteTemp("srcdir/asset.bin", "from the search path");
    struct Case
    {
        const char *what;
        const char *name;
        std::string data;
    };
    const Case cases[] = {
        {"virtual file", "virtual.bin", "in memory"},
        {"search path", "asset.bin", "from the search path"},
    };
    for (const Case &c : cases)
    {
        WriterEnv w;
        vtest::OpenDoc(w);
        // Both the virtual file and the search path entry are set up in each case, so the deletion
        // below returns 1 in both.
        pdc__create_lorv(w.pdc, "virtual.bin", "in memory", 9, nullptr);
        pdc_add_resource(w.pdc, pdc_SearchPath, dir.c_str(), nullptr);
        pdf_data_source src;
        pdc_byte area[4];
        std::string name = c.name;
        pdf_init_data_source(&src, pdf_data_source_filename_init, pdf_data_source_filename_fill,
                             pdf_data_source_filename_terminate, area, sizeof area, &name[0], 1);
        int n = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS);
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdf_copy_stream(w.out, &src))) << c.what;
        EXPECT_EQ(Md5Hex(c.data), DigestHex(&src)) << c.what;
        // the file is closed: the virtual file is no longer locked
        EXPECT_EQ(pdc__delete_lorv(w.pdc, "virtual.bin"), 1) << c.what;
        EXPECT_EQ(c.data, FinishAndDecode(w, n, "source-search.pdf")) << c.what;
    }
}

TEST(WriterSource, Md5OfAWholeFile)
{
    // The length leaves one byte after two blocks of 1024, and the 'y' makes the second block
    // differ from the first, so blocks read in the wrong order change the digest.
    std::string big(2049, 'x');
    big[1024] = 'y';
    for (const std::string &data : {std::string(), std::string("abc"), big})
    {
        WriterEnv w;
        std::string path = vtest::WriteTemp("md5file.bin", data);
        pdc_file *sfp = pdc_fopen(w.pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY);
        ASSERT_NE(sfp, nullptr);
        pdc_fseek(sfp, 2, 0); // any position: the digest starts at the beginning
        pdc_MD5_CTX ctx;
        pdc_MD5_Init(&ctx);
        pdc_MD5_Update_file(w.pdc, sfp, &ctx);
        EXPECT_EQ(pdc_ftell(sfp), 0) << data.size();
        pdc_byte d[16];
        pdc_MD5_Final(d, &ctx);
        char hex[33];
        for (int i = 0; i < 16; i++)
            snprintf(hex + 2 * i, 3, "%02x", d[i]);
        EXPECT_EQ(Md5Hex(data), hex) << data.size();
        pdc_fclose(sfp);
    }
}

} // namespace
