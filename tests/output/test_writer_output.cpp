// The output record: destinations, offsets, fetching memory output, flush policy, open and
// write errors, and what the library may close or delete.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "writer_test_util.h"

namespace
{

using vtest::DocOptions;
using vtest::WriterEnv;

// Offsets of the "n" lines of a classic cross-reference table.
std::vector<long long> XrefOffsets(const std::string &pdf)
{
    std::vector<long long> v;
    // The newline in front keeps the search from stopping at "startxref". A file without a classic
    // table gives an empty list.
    size_t pos = pdf.find("\nxref\n");
    if (pos == std::string::npos)
        return v;
    pos = pdf.find('\n', pos + 6) + 1; // the subsection line
    // Each entry has 20 bytes: ten digits of offset, a space, five of generation, a space, the
    // type letter at index 17 and a two-byte line end. The free entry of object 0 is skipped, so
    // index i of the result belongs to object i + 1. This assumes a single subsection.
    while (pos + 20 <= pdf.size() && pdf.compare(pos, 7, "trailer") != 0)
    {
        if (pdf[pos + 17] == 'n')
            v.push_back(atoll(pdf.substr(pos, 10).c_str()));
        pos += 20;
    }
    return v;
}

long long Startxref(const std::string &pdf)
{
    // The last occurrence counts, and the 10 skips the keyword with its newline.
    size_t pos = pdf.rfind("startxref\n");
    return pos == std::string::npos ? -1 : atoll(pdf.c_str() + pos + 10);
}

TEST(WriterOutput, ClientStreamWithBytesShiftsEveryOffset)
{
    WriterEnv fresh;
    // Both contexts get the same value, so this setting cannot make the two documents differ.
    fresh.pdc->ptfrun = 1;
    std::string plain = vtest::SmallDocInMemory(fresh, DocOptions());

    WriterEnv w;
    w.pdc->ptfrun = 1;
    std::string path = vtest::TempPath("prefixed.pdf");
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, fp);
    // A client stream that already holds a header of 100 bytes.
    std::string prefix = "%PDF-1.7\n%" + std::string(89, 'x') + "\n";
    ASSERT_EQ(100u, prefix.size());
    fwrite(prefix.data(), 1, prefix.size(), fp);
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.fp = fp;
    vtest::WriteDocTo(w, oc, DocOptions());
    // The test closes the stream itself, since a stream handed in by the client stays open after
    // the output ends.
    fclose(fp);

    // Without the prefix the text has the layout of the plain document, but its stored offsets
    // still count from the first byte of the whole file. Each must therefore be 100 higher.
    std::string shifted = vtest::ReadFile(path).substr(100);
    std::vector<long long> a = XrefOffsets(plain), b = XrefOffsets(shifted);
    ASSERT_EQ(7u, a.size());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_EQ(a[i] + 100, b[i]) << "object " << i + 1;
    EXPECT_EQ(Startxref(plain) + 100, Startxref(shifted));
    EXPECT_QPDF_OK(path);
}

TEST(WriterOutput, MemoryFetchedPieceByPieceConcatenatesToTheFile)
{
    WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    std::string pieces = w.Fetch(); // the header
    EXPECT_EQ(15u, pieces.size());
    int catalog = pdc_alloc_id(w.out), pages = pdc_alloc_id(w.out);
    for (int n : {catalog, pages})
    {
        // Each object is fetched as soon as it ends, so the buffer is emptied several times before
        // the cross-reference table is written.
        pdc_begin_obj(w.out, n);
        if (n == catalog)
            pdc_printf(w.out, "<</Type/Catalog/Pages %d 0 R>>", pages);
        else
            pdc_puts(w.out, "<</Type/Pages/Kids[]/Count 0>>");
        pdc_end_obj(w.out);
        pieces += w.Fetch();
    }
    EXPECT_FALSE(pdc_has_buffer_data(w.out));
    pdc_write_xref_trailer(w.out, -1, catalog);
    pdc_close_output(w.out, 0);
    pieces += w.Fetch();
    // The header has 15 bytes, so the first object starts at offset 15 of the joined pieces.
    EXPECT_EQ("1 0 obj\n", pieces.substr(15, 8));
    // Offsets count across all pieces.
    EXPECT_EQ(15, XrefOffsets(pieces).at(0));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pieces.data(), pieces.size()));
}

TEST(WriterOutput, FlushModeNoneWritesNothingBeforeClose)
{
    WriterEnv w;
    std::string path = vtest::TempPath("noflush.pdf");
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.filename = path.c_str();
    oc.flush = 0;
    // The file name alone is enough: the output opens the file itself when no stream was opened
    // before.
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    // 200000 bytes in one write enlarge the buffer instead of flushing it.
    int n = pdc_begin_obj(w.out, 0);
    std::string big(200000, 'a');
    pdc_put_pdfstring(w.out, big.data(), big.size());
    pdc_end_obj(w.out);
    struct stat st;
    // The file already exists, but all output so far, including the large string, must still be in
    // memory.
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0, st.st_size);
    int catalog = pdc_begin_obj(w.out, 0);
    // The page tree is referenced before it exists. This holds only because the next object begun
    // with 0 gets the number after the catalog.
    pdc_printf(w.out, "<</Type/Catalog/Pages %d 0 R/Big %d 0 R>>", catalog + 1, n);
    pdc_end_obj(w.out);
    pdc_begin_obj(w.out, 0);
    pdc_puts(w.out, "<</Type/Pages/Kids[]/Count 0>>");
    pdc_end_obj(w.out);
    pdc_write_xref_trailer(w.out, -1, catalog);
    pdc_close_output(w.out, 0);
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_GT(st.st_size, 200000);
    EXPECT_QPDF_OK(path);
}

TEST(WriterOutput, LargeWriteToFileFlushesInOrder)
{
    WriterEnv w;
    std::string path = vtest::TempPath("bigflush.pdf");
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.filename = path.c_str();
    // Here the file is opened in a separate step, and the output then goes on with the stream
    // stored in oc.
    ASSERT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    int catalog = pdc_alloc_id(w.out), pages = pdc_alloc_id(w.out);
    // Without flags the stream has no filter, so its data can be searched for in the file as it
    // is.
    int blob = pdc_begin_stream_dict(w.out, 0, 0, 0);
    pdc_begin_stream_data(w.out);
    // The alphabet repeats over all 200000 bytes, so a lost or doubled piece at a flush boundary
    // would break the comparison below.
    std::string data;
    for (int i = 0; i < 200000; i++)
        data += (char)('a' + i % 26);
    pdc_write(w.out, data.data(), data.size());
    pdc_end_stream_object(w.out, nullptr);
    pdc_begin_obj(w.out, catalog);
    pdc_printf(w.out, "<</Type/Catalog/Pages %d 0 R/Blob %d 0 R>>", pages, blob);
    pdc_end_obj(w.out);
    pdc_begin_obj(w.out, pages);
    pdc_puts(w.out, "<</Type/Pages/Kids[]/Count 0>>");
    pdc_end_obj(w.out);
    pdc_write_xref_trailer(w.out, -1, catalog);
    pdc_close_output(w.out, 0);
    std::string file = vtest::ReadFile(path);
    EXPECT_NE(std::string::npos, file.find("stream\n" + data + "\nendstream"));
    EXPECT_QPDF_OK(path);
}

TEST(WriterOutput, OpenErrorsAreRecordedNotRaised)
{
    struct Case
    {
        const char *fault;
        std::string name;
        int errnum;
        std::string msg;
    };
    std::string dir = vtest::TempDir();
    const Case cases[] = {
        {"missing directory", dir + "/no/such/dir.pdf", 1018,
         "Couldn't open PDF file '" + dir + "/no/such/dir.pdf' for writing (no such directory)"},
        {"a directory", dir, 1030,
         "Couldn't open PDF file '" + dir + "' for writing (is a directory)"},
    };
    for (const Case &c : cases)
    {
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.filename = c.name.c_str();
        // The open function reports failure by returning 0 and leaves the number and message in
        // the context, so the caller can decide whether to go on. The stream pointer must stay
        // null.
        EXPECT_EQ(0, pdc_open_outputfile(w.pdc, &oc)) << c.fault;
        EXPECT_EQ(c.errnum, pdc_get_errnum(w.pdc)) << c.fault;
        EXPECT_EQ(c.msg, pdc_get_errmsg(w.pdc)) << c.fault;
        EXPECT_EQ(nullptr, oc.fp);
        // Opening the document with that name raises the same error.
        pdc_reset_errnum(w.pdc);
        EXPECT_EQ(c.errnum, VTEST_ERRNUM(w.pdc, pdc_init_output(&w, w.out, 170, &oc, nullptr)))
            << c.fault;
    }
}

TEST(WriterOutput, WriteFailuresRaiseAndStopOutput)
{
    // A device that refuses every byte: the error names the file and the system error.
    {
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.filename = "/dev/full";
        // The device can be opened like any file, and the failure shows only when data is written.
        // For that reason the error is expected from the close and not from the init call.
        ASSERT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
        pdc_init_output(&w, w.out, 170, &oc, nullptr);
        EXPECT_EQ(1057, VTEST_ERRNUM(w.pdc, pdc_close_output(w.out, 1)));
        // Code 28 is "no space left on device" on Linux. The text is taken from strerror so that
        // the check does not depend on its wording.
        EXPECT_EQ(std::string("Error writing data to file '/dev/full' (system error code 28: ") +
                      strerror(28) + ")",
                  pdc_get_errmsg(w.pdc));
        struct stat st;
        EXPECT_EQ(0, stat("/dev/full", &st)) << "a device is never removed";
        // The error has already been raised once, so a second close must end quietly.
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdc_close_output(w.out, 1)));
    }
    // A write procedure that takes nothing on the first flush.
    {
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        // The procedure returns how many bytes it took, and anything short of the full size counts
        // as a failure.
        oc.writeproc = [](pdc_output *, void *, size_t) -> size_t { return 0; };
        pdc_init_output(&w, w.out, 170, &oc, nullptr);
        EXPECT_EQ(1055, VTEST_ERRNUM(w.pdc, pdc_flush_stream(w.out)));
        // A write procedure has no file name, so a question mark stands in its place, and code 0
        // means that no system error was involved.
        EXPECT_STREQ("Error writing data to file '?' (system error code 0)", pdc_get_errmsg(w.pdc));
        // Nothing more reaches the destination; closing twice is harmless.
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdc_puts(w.out, "more")));
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdc_close_output(w.out, 0)));
        EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdc_close_output(w.out, 0)));
    }
}

TEST(WriterOutput, FetchingWhileWritingToAProcedureRaises)
{
    WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.writeproc = WriterEnv::SinkProc;
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    // With a procedure as destination the buffer is not meant for the caller, so it is reported as
    // having nothing to fetch.
    EXPECT_FALSE(pdc_has_buffer_data(w.out));
    EXPECT_EQ(1052, VTEST_ERRNUM(w.pdc, pdc_get_buffer(w.out, nullptr)));
    EXPECT_STREQ("Don't fetch buffer contents when writing to file", pdc_get_errmsg(w.pdc));
    pdc_close_output(w.out, 0);
}

TEST(WriterOutput, NoOutputWritesNotASingleByte)
{
    WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.writeproc = WriterEnv::SinkProc;
    oc.nooutput = 1;
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    // The digest is started before the document, so any byte counted in spite of nooutput would
    // change the result.
    pdc_init_outdigest(w.out);
    DocOptions o;
    // A complete document is written in the usual way, which shows that callers need no special
    // path when output is switched off.
    vtest::WriteSmallDoc(w.out, o);
    EXPECT_EQ("", w.sink);
    // The output digest saw nothing either: it is the MD5 of no bytes.
    pdc_byte digest[16];
    pdc_finish_outdigest(w.out, digest);
    // The MD5 of empty input starts with d4 and ends with 7e, and only these two bytes are
    // compared.
    EXPECT_EQ(0xd4, digest[0]);
    EXPECT_EQ(0x7e, digest[15]);
}

TEST(WriterOutput, AbortRemovesOnlyFilesTheOutputCreated)
{
    std::string own = vtest::TempPath("aborted.pdf");
    std::string client = vtest::TempPath("client-aborted.pdf");
    {
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.filename = own.c_str();
        pdc_init_output(&w, w.out, 170, &oc, nullptr);
        // The 1 aborts the output, which closes the file and removes it from the disk, since the
        // output created it.
        pdc_close_output(w.out, 1);
    }
    EXPECT_NE(0, access(own.c_str(), F_OK));
    {
        WriterEnv w;
        FILE *fp = fopen(client.c_str(), "wb");
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        // Name and stream are both set. The stream makes the file the client's, so the abort must
        // neither remove the file nor close the stream.
        oc.filename = client.c_str();
        oc.fp = fp;
        pdc_init_output(&w, w.out, 170, &oc, nullptr);
        pdc_close_output(w.out, 1);
        fclose(fp);
    }
    EXPECT_EQ(0, access(client.c_str(), F_OK));
}

TEST(WriterOutput, ClassicTableRefusesFilesBeyondTenDigits)
{
    std::string path = vtest::TempPath("sparse.pdf");
    WriterEnv w;
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, fp);
    // A sparse file whose write position is just below 10^10 bytes.
    ASSERT_EQ(0, fseeko(fp, 9999999990LL, SEEK_SET));
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.fp = fp;
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    // The position is 10000000005, which has 11 digits, while an entry of the classic table has
    // room for ten. The header alone crosses the limit, but the init call still succeeds because
    // the check comes with the flush.
    EXPECT_EQ(9999999990LL + 15, pdc_tell_out(w.out));
    EXPECT_EQ(1088, VTEST_ERRNUM(w.pdc, pdc_flush_stream(w.out)));
    EXPECT_STREQ("Traditional xref offsets are limited to 10 digits (ca. 9.3 GB)",
                 pdc_get_errmsg(w.pdc));
    // The close after the error must not raise again, and it leaves the stream for the test to
    // close.
    pdc_close_output(w.out, 0);
    fclose(fp);
    // The file is removed at once, since its nominal size can be close to 10 GB even though it
    // takes little space on disk.
    unlink(path.c_str());
}

} // namespace
