// Object streams: limits per stream, separators between collected objects, objects larger
// than the collecting buffer, and misuse of the object-stream channel.
#include "writer_test_util.h"

namespace
{

using vtest::WriterEnv;

// Opens an uncompressed in-memory document collecting into a buffer of `size` bytes.
pdc_cosbuf *OpenObjstmDoc(WriterEnv &w, int size)
{
    // The caller owns the returned buffer and deletes it after FinishDoc, because objects still
    // collected at that point are written from it. Level 0 keeps the object streams readable, so
    // tests can search the file for their content.
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.objstm_kinds = PDC_OBJSTM_PAGES;
    vtest::OpenDoc(w, oc);
    pdc_set_compresslevel(w.out, 0);
    pdc_cosbuf *cos = pdc_cos_newbuf(w.out, size);
    pdc__channel_push_cos(w.out, cos);
    return cos;
}

int WriteObj(pdc_output *out, const std::string &text)
{
    // The text must not be empty, since an object without content raises an internal error.
    int n = pdc_begin_obj(out, 0);
    pdc_puts(out, text.c_str());
    pdc_end_obj(out);
    return n;
}

std::string ShowObject(const std::string &path, int n)
{
    std::string s = vtest::Qpdf("--show-object=" + std::to_string(n), path);
    // The trailing newline and spaces of the qpdf output are removed so that tests can compare the
    // value exactly. An empty answer is returned as it is.
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

int Count(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + 1))
        n++;
    return n;
}

TEST(WriterObjstm, TwoHundredAndFirstObjectStartsANewStream)
{
    WriterEnv w;
    // At most three digits and a separator per object stay far below 40000 bytes, so the stream is
    // closed by the number of objects and not by a full buffer.
    pdc_cosbuf *cos = OpenObjstmDoc(w, 40000);
    int first = 0, last = 0;
    // 199 objects and the catalog make 200; the page tree is the 201st.
    for (int i = 0; i < 199; i++)
    {
        // Each object holds its own index, so the first must read back as 0 and the last as 198.
        // An index error in the stream header would show as a wrong value.
        last = WriteObj(w.out, std::to_string(i));
        if (i == 0)
            first = last;
    }
    std::string pdf = vtest::FinishDoc(w);
    pdc_cos_deletebuf(w.out, cos);
    // The slash after the number matters: without it, "/N 1" would also match "/N 199" or any
    // other count starting with 1.
    EXPECT_EQ(1, Count(pdf, "/Type/ObjStm/N 200/"));
    EXPECT_EQ(1, Count(pdf, "/Type/ObjStm/N 1/"));
    std::string path = vtest::WriteTemp("objstm-201.pdf", pdf);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("0", ShowObject(path, first));
    EXPECT_EQ("198", ShowObject(path, last));
}

TEST(WriterObjstm, AdjacentTokensAreSeparatedOnlyWhereNeeded)
{
    WriterEnv w;
    pdc_cosbuf *cos = OpenObjstmDoc(w, 40000);
    int one = WriteObj(w.out, "1");
    int two = WriteObj(w.out, "2");
    int dict = WriteObj(w.out, "<</A 1>>");
    int name = WriteObj(w.out, "/Name");
    int t = WriteObj(w.out, "true");
    std::string pdf = vtest::FinishDoc(w);
    pdc_cos_deletebuf(w.out, cos);
    // Two numbers need a space, or 1 and 2 would read as 12. The brackets and the slash are
    // delimiters and need none in front. A space follows /Name, because true would otherwise
    // become part of the name.
    EXPECT_NE(std::string::npos, pdf.find("1 2<</A 1>>/Name true"));
    std::string path = vtest::WriteTemp("objstm-sep.pdf", pdf);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("1", ShowObject(path, one));
    EXPECT_EQ("2", ShowObject(path, two));
    EXPECT_EQ("<< /A 1 >>", ShowObject(path, dict));
    EXPECT_EQ("/Name", ShowObject(path, name));
    EXPECT_EQ("true", ShowObject(path, t));
}

// The first write of an object overflows the buffer right after an object that ended in
// a digit: the two numbers must not fuse into one.
TEST(WriterObjstm, OverflowOnFirstWriteKeepsTheSeparator)
{
    // Level 0 shows the raw bytes, and level 6 sends the same overflow through the compressor,
    // where only qpdf can check the result.
    for (int compress : {0, 6})
    {
        WriterEnv w;
        // The buffer holds 8 bytes. The first object takes 1, the separator 1 and "1000000"
        // another 7, which makes 9 and forces the overflow in the first write of the second
        // object.
        pdc_cosbuf *cos = OpenObjstmDoc(w, 8);
        pdc_set_compresslevel(w.out, compress);
        int one = WriteObj(w.out, "1");
        int big = WriteObj(w.out, "1000000");
        int after = WriteObj(w.out, "7");
        std::string pdf = vtest::FinishDoc(w);
        pdc_cos_deletebuf(w.out, cos);
        if (compress == 0)
        {
            // The keyword endstream follows the large number directly, so the object that
            // overflowed is the last of its stream and the 7 goes elsewhere.
            EXPECT_NE(std::string::npos, pdf.find("1 1000000\nendstream")) << pdf;
        }
        std::string path = vtest::WriteTemp("objstm-overflow.pdf", pdf);
        ASSERT_QPDF_OK(path);
        EXPECT_EQ("1", ShowObject(path, one));
        EXPECT_EQ("1000000", ShowObject(path, big));
        EXPECT_EQ("7", ShowObject(path, after));
    }
}

TEST(WriterObjstm, ObjectLargerThanTheBufferEndsItsStream)
{
    WriterEnv w;
    pdc_cosbuf *cos = OpenObjstmDoc(w, 64);
    int small = WriteObj(w.out, "(a)");
    int big = pdc_begin_obj(w.out, 0);
    pdc_puts(w.out, "[");
    // The numbers 0 to 49, each with a space, take 10 * 2 + 40 * 3 = 140 bytes. The 64-byte buffer
    // therefore overflows in the middle of the array, after part of it has been collected.
    for (int i = 0; i < 50; i++)
        pdc_printf(w.out, "%d ", i);
    pdc_puts(w.out, "]");
    pdc_end_obj(w.out);
    int next = WriteObj(w.out, "(b)");
    std::string pdf = vtest::FinishDoc(w);
    pdc_cos_deletebuf(w.out, cos);
    // The stream of the big object holds it as its last entry; "(b)" starts a new one.
    EXPECT_NE(std::string::npos, pdf.find("/Type/ObjStm/N 2/"));
    std::string path = vtest::WriteTemp("objstm-big.pdf", pdf);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("(a)", ShowObject(path, small));
    // Only the start is compared, and 0 means that the text begins with it. The spaces inside the
    // bracket come from the way qpdf prints arrays.
    EXPECT_EQ(0u, ShowObject(path, big).find("[ 0 1 2 3 "));
    EXPECT_EQ("(b)", ShowObject(path, next));
}

TEST(WriterObjstm, FlushWithNothingCollectedWritesNothing)
{
    WriterEnv w;
    pdc_cosbuf *cos = OpenObjstmDoc(w, 1000);
    // An unchanged offset shows that the flush does not write an object stream with no entries.
    pdc_off_t before = pdc_tell_out(w.out);
    pdc_cos_flush_all(w.out);
    EXPECT_EQ(before, pdc_tell_out(w.out));
    std::string pdf = vtest::FinishDoc(w);
    pdc_cos_deletebuf(w.out, cos);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

TEST(WriterObjstm, MisuseIsAnInternalError)
{
    struct Case
    {
        const char *fault;
        void (*run)(pdc_output *out);
    };
    // The functions capture nothing, so they convert to plain function pointers, and each must
    // leave its error to the caller. Every case gets a new document, because the failed call may
    // leave an object or stream open.
    const Case cases[] = {
        {"empty object",
         [](pdc_output *out)
         {
             pdc_begin_obj(out, 0);
             pdc_end_obj(out);
         }},
        {"memory stream while an object stream is written",
         [](pdc_output *out)
         {
             pdc_begin_obj(out, 0);
             pdc_puts(out, std::string(200, 'x').c_str()); // overflows: stream in writing
             pdc_begin_stream_dict(out, 0, 0, PDC_STREAM_INMEMORY);
         }},
        {"stream data with the object-stream channel on top",
         [](pdc_output *out) { pdc_begin_stream_data(out); }},
    };
    for (const Case &c : cases)
    {
        WriterEnv w;
        pdc_cosbuf *cos = OpenObjstmDoc(w, 100);
        EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, c.run(w.out))) << c.fault;
        EXPECT_EQ(0u, std::string(pdc_get_errmsg(w.pdc)).find("Internal error: assertion failed"))
            << c.fault;
        // The document is not finished after the error, so only the buffer created for this case
        // is released here.
        pdc_cos_deletebuf(w.out, cos);
    }
    // Flushing the current stream needs the object-stream channel on top.
    WriterEnv w;
    vtest::OpenDoc(w);
    // No buffer has been pushed in this document, so the top channel is the ordinary output.
    EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, pdc_cos_flush_current(w.out)));
}

} // namespace
