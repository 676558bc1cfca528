// Indirect objects and stream objects: numbers, /Length objects, filters and compression
// levels per stream, channel misuse and the object-count limit of PDF/A and PDF/X.
#include <zlib.h>

#include "writer_test_util.h"

namespace
{

using vtest::WriterEnv;

// The result is limited to 1 MB, since uncompress fails when the output does not fit. A failure
// gives a marker text, so the comparison in the calling test fails and shows the reason.
std::string Inflate(const std::string &data)
{
    std::string out(1 << 20, '\0');
    // This goes in as the room available and comes back as the number of bytes produced, to which
    // the string is then cut.
    uLongf len = out.size();
    if (uncompress(reinterpret_cast<Bytef *>(&out[0]), &len,
                   reinterpret_cast<const Bytef *>(data.data()), data.size()) != Z_OK)
        return "<inflate failed>";
    out.resize(len);
    return out;
}

// The data between "stream\n" and "\nendstream" of object n.
std::string StreamData(const std::string &pdf, int n)
{
    // The newline in front keeps object 5 from matching inside "15 0 obj".
    size_t obj = pdf.find("\n" + std::to_string(n) + " 0 obj\n");
    // The 7 skips the keyword and its newline. Object n must be a stream, because the search does
    // not stop at endobj and would go on to a later stream.
    size_t start = pdf.find("stream\n", obj) + 7;
    size_t end = pdf.find("\nendstream", start);
    return pdf.substr(start, end - start);
}

// Gives the dictionary as written, from its opening brackets up to the line with the stream
// keyword, so that tests can compare the exact key order and spacing. As in StreamData, n must be
// a stream object.
std::string Dict(const std::string &pdf, int n)
{
    size_t obj = pdf.find("\n" + std::to_string(n) + " 0 obj\n");
    size_t start = pdf.find("<<", obj);
    return pdf.substr(start, pdf.find("\nstream\n", start) - start);
}

TEST(WriterObjects, NumbersAreAllocatedOnFirstUseAndWrittenOnce)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    // This only reserves a number. The object begun next with 0 gets the following one, although
    // it is written first.
    int later = pdc_alloc_id(w.out);
    int fresh = pdc_begin_obj(w.out, 0);
    EXPECT_EQ(later + 1, fresh);
    pdc_puts(w.out, "(fresh)");
    pdc_end_obj(w.out);
    // The offset is taken before the object starts, so it marks the place in the finished file
    // where the reserved object must begin.
    pdc_off_t at = pdc_tell_out(w.out);
    EXPECT_EQ(later, pdc_begin_obj(w.out, later));
    pdc_puts(w.out, "(later)");
    pdc_end_obj(w.out);
    std::string pdf = vtest::FinishDoc(w);
    // 23 is the full length for a one-digit number: 8 bytes for "N 0 obj" and its newline, 8 for
    // "(later)" and 7 for "endobj". A number of two digits would need 24.
    EXPECT_EQ(std::to_string(later) + " 0 obj\n(later)\nendobj\n", pdf.substr((size_t)at, 23));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

TEST(WriterObjects, RawModeKeepsNoBookkeeping)
{
    WriterEnv w;
    w.OpenRaw();
    // Without bookkeeping there is no next number, so raw callers must number their objects
    // themselves, as with 12 below.
    EXPECT_EQ(0, pdc_alloc_id(w.out));
    EXPECT_EQ(0, pdc_tell_out(w.out)); // no header either
    pdc_begin_obj(w.out, 12);
    pdc_puts(w.out, "null");
    pdc_end_obj(w.out);
    EXPECT_EQ("12 0 obj\nnull\nendobj\n", w.Fetch());
}

TEST(WriterObjects, StreamFiltersFollowFlagsAndLevel)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    const std::string data = "0 0 m 100 100 l S\n";
    // Writes the same data with the given flags and returns the object number with the length that
    // the writer reports. A lengthid of 0 lets the writer allocate a length object, and -1 leaves
    // the /Length key to the caller.
    auto stream = [&](int flags, int lengthid)
    {
        int n = pdc_begin_stream_dict(w.out, 0, lengthid, flags);
        // The caller's own key has to go between the two begin calls, while the dictionary is
        // still open.
        if (lengthid == -1)
            pdc_printf(w.out, "/Length %d", (int)data.size());
        pdc_begin_stream_data(w.out);
        pdc_write(w.out, data.data(), data.size());
        pdc_off_t len = 0;
        pdc_end_stream_object(w.out, &len);
        return std::make_pair(n, len);
    };
    auto plain = stream(0, 0);
    auto zipped = stream(PDC_STREAM_COMPRESS, 0);
    auto own_length = stream(0, -1);
    // The level is changed only now, so the three streams before it are still written at the
    // document's own level.
    pdc_set_compresslevel(w.out, 0);
    auto level0 = stream(PDC_STREAM_COMPRESS, 0);
    std::string keys = "/A " + std::to_string(plain.first) + " 0 R/B " +
                       std::to_string(zipped.first) + " 0 R/C " + std::to_string(own_length.first) +
                       " 0 R/D " + std::to_string(level0.first) + " 0 R";
    std::string pdf = vtest::FinishDoc(w, keys);
    ASSERT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));

    // Without flag 1 no filter and the data unchanged, although the level is 6.
    EXPECT_EQ("<</Length " + std::to_string(plain.first - 1) + " 0 R>>", Dict(pdf, plain.first));
    EXPECT_EQ(data, StreamData(pdf, plain.first));
    EXPECT_EQ((pdc_off_t)data.size(), plain.second);
    // The next stream with flag 1 is compressed again at the document level.
    EXPECT_EQ("<</Length " + std::to_string(zipped.first - 1) + " 0 R/Filter/FlateDecode>>",
              Dict(pdf, zipped.first));
    EXPECT_EQ(data, Inflate(StreamData(pdf, zipped.first)));
    // The reported length counts the bytes in the file after compression, not the bytes passed in.
    EXPECT_EQ((pdc_off_t)StreamData(pdf, zipped.first).size(), zipped.second);
    // Its length object, allocated before it, holds the compressed size.
    EXPECT_NE(std::string::npos, pdf.find(std::to_string(zipped.first - 1) + " 0 obj\n" +
                                          std::to_string(zipped.second) + "\nendobj\n"));
    // Length -1: the writer adds no /Length and allocates no length object.
    EXPECT_EQ("<</Length " + std::to_string(data.size()) + ">>", Dict(pdf, own_length.first));
    EXPECT_EQ(own_length.first + 2, level0.first); // the next length object comes between
    // Document level 0 writes no /Filter even with flag 1.
    EXPECT_EQ(std::string::npos, Dict(pdf, level0.first).find("/Filter"));
}

TEST(WriterObjects, NestedMemoryStreamsBothReachTheFile)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    int outer = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS | PDC_STREAM_INMEMORY);
    pdc_begin_stream_data(w.out);
    pdc_puts(w.out, "outer data");
    // A second memory stream while the first collects: a channel of its own.
    int inner = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS | PDC_STREAM_INMEMORY);
    pdc_begin_stream_data(w.out);
    pdc_puts(w.out, "inner data");
    // Ending a stream closes the innermost one, so the text written next goes to the outer stream
    // again. The outer stream must come out as "outer data continued", with nothing of the inner
    // one in it.
    pdc_end_stream_object(w.out, nullptr);
    pdc_puts(w.out, " continued");
    pdc_end_stream_object(w.out, nullptr);
    // The embedded channel is reused by the next one.
    int third = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_INMEMORY);
    pdc_begin_stream_data(w.out);
    pdc_puts(w.out, "third");
    pdc_end_stream_object(w.out, nullptr);
    std::string keys = "/O " + std::to_string(outer) + " 0 R/I " + std::to_string(inner) +
                       " 0 R/T " + std::to_string(third) + " 0 R";
    std::string pdf = vtest::FinishDoc(w, keys);
    std::string path = vtest::WriteTemp("memstreams.pdf", pdf);
    ASSERT_QPDF_OK(path);
    // Both streams are compressed, so qpdf has to undo the filter before the text can be compared.
    EXPECT_EQ(
        "outer data continued",
        vtest::Qpdf("--show-object=" + std::to_string(outer) + " --filtered-stream-data", path));
    EXPECT_EQ(
        "inner data",
        vtest::Qpdf("--show-object=" + std::to_string(inner) + " --filtered-stream-data", path));
    // The third stream has no compress flag, so its text can be read directly from the file.
    EXPECT_EQ("third", StreamData(pdf, third));
}

TEST(WriterObjects, ObjectCountLimitOfPdfAAndPdfX)
{
    struct Case
    {
        const char *what;
        int pdfa, pdfx, limitcheck;
        int errnum;
    };
    // The limit needs both a PDF/A or PDF/X conformance and limitcheck. Dropping either one lets
    // the allocation pass.
    const Case cases[] = {
        {"PDF/A-2b", 4, 0, 1, 1086},
        {"PDF/X-4", 0, 4, 1, 1086},
        {"PDF/A-2b without limit check", 4, 0, 0, 0},
        {"plain PDF", 0, 0, 1, 0},
    };
    for (const Case &c : cases)
    {
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.pdfa = c.pdfa;
        oc.pdfx[0] = c.pdfx;
        oc.limitcheck = c.limitcheck;
        oc.flush = 0;
        oc.raw = 0;
        pdc_init_output(&w, w.out, 170, &oc, nullptr);
        int last = 0;
        // The loop makes 8388607 allocations, and as numbers start at 1 the last one is 8388607,
        // or 2^23 - 1. That number is still allowed, and the next allocation is the first one
        // refused.
        for (int i = 1; i < 8388608; i++)
            last = pdc_alloc_id(w.out);
        EXPECT_EQ(8388607, last);
        EXPECT_EQ(c.errnum, VTEST_ERRNUM(w.pdc, pdc_alloc_id(w.out))) << c.what;
        if (c.errnum != 0)
        {
            EXPECT_STREQ("PDF/A, PDF/X-4 and PDF/X-5 documents are limited to 8.388.607 "
                         "indirect objects",
                         pdc_get_errmsg(w.pdc));
        }
        pdc_close_output(w.out, 0);
    }
}

TEST(WriterObjects, StreamStepsNeedAStreamChannel)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    pdc_cosbuf *cos = pdc_cos_newbuf(w.out, 1000);
    // A collecting buffer is now the top channel. It is not a stream, so the three stream calls
    // below must each fail with an internal error instead of working on it.
    pdc__channel_push_cos(w.out, cos);
    EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, pdc_end_stream_object(w.out, nullptr)));
    EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, pdc_begin_pdfstream(w.out)));
    EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, pdc_stream_crypt_off(w.out)));
    // The channel is popped before its buffer is deleted, so no channel is left that refers to
    // released memory.
    pdc_channel_pop(w.out);
    pdc_cos_deletebuf(w.out, cos);
    // These two calls raise nothing in this document: the first answers 0 and the second returns
    // -1 in place of an object number.
    EXPECT_EQ(0, pdc_output_crypt_is_aes(w.out));
    EXPECT_EQ(-1, pdc_output_write_encrypt(w.out, 0));
    // The document can still be finished, so the refused calls have left the channels and the
    // object table intact.
    std::string pdf = vtest::FinishDoc(w);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

} // namespace
