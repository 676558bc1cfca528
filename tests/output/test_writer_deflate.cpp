// Compressed streams of every size class: empty, tiny, page-sized, at and around the stage
// size and the largest stream held whole (one call of libdeflate), and far beyond it (zlib's
// streaming deflate), one after another in one document so that each state is reused. qpdf
// inflates every stream and must get the bytes back; no stream may compress much worse than
// plain level-6 zlib does.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "writer_test_util.h"

namespace
{

// Deterministic text like a page's content stream: words, numbers and operators.
std::string ContentLike(size_t n, unsigned seed)
{
    static const char *const words[] = {"lorem", "ipsum", "dolor", "sit",  "amet",  "font",
                                        "xref",  "Flate", "trailer", "0 -12 Td\n", ")Tj\n(", "e"};
    std::string s;
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < n)
    {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % (sizeof words / sizeof words[0])];
        s += (x & 0x100) ? ' ' : ',';
    }
    s.resize(n);
    return s;
}

// Deterministic text like the pages of the benchmark: coloured rectangles and lines of text
// placed with their numbers.
std::string PageLike(size_t n, unsigned seed)
{
    static const char *const words[] = {"the",   "writer",     "of",   "pages",  "and",
                                        "fonts", "compresses", "each", "stream", "once",
                                        "at",    "its",        "end"};
    std::string s;
    unsigned x = seed * 2654435761u + 7;
    auto next = [&](unsigned m)
    {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % m;
    };
    while (s.size() < n)
    {
        if (next(3) == 0)
        {
            s += "0." + std::to_string(next(1000)) + " 0." + std::to_string(next(1000)) + " 0." +
                 std::to_string(next(1000)) + " rg\n" + std::to_string(next(500)) + " " +
                 std::to_string(next(800)) + " " + std::to_string(next(90) + 10) + " " +
                 std::to_string(next(60) + 5) + " re\nB\n";
            continue;
        }
        s += "72 " + std::to_string(800 - (int)next(700)) + " Td\n(";
        for (unsigned w = next(6) + 4; w > 0; --w)
            s += std::string(words[next(sizeof words / sizeof words[0])]) + (w > 1 ? " " : "");
        s += ")Tj\n";
    }
    s.resize(n);
    return s;
}

size_t Level6Size(const std::string &data)
{
    uLongf n = compressBound((uLong)data.size());
    std::vector<Bytef> buf(n);
    compress2(buf.data(), &n, reinterpret_cast<const Bytef *>(data.data()), (uLong)data.size(), 6);
    return n;
}

// What qpdf inflates from object `obj` of the file; rc != 0 when it cannot.
vtest::ShellResult StreamBack(const std::string &path, int obj)
{
    return vtest::Shell("qpdf --show-object=" + std::to_string(obj) + " --filtered-stream-data " +
                        vtest::ShellQuote(path));
}

// The catalog keys /S0 … that keep the streams in the file.
std::string StreamKeys(const std::vector<int> &objs)
{
    std::string keys;
    for (size_t i = 0; i < objs.size(); ++i)
        keys += "/S" + std::to_string(i) + " " + std::to_string(objs[i]) + " 0 R";
    return keys;
}

struct StreamCase
{
    const char *what;
    size_t size;
    size_t piece; // bytes per write; 0: one write
};

// The data of case i: the even ones are like pages, the odd ones lists of a few words.
std::string CaseData(size_t i, size_t size)
{
    return i % 2 == 0 ? PageLike(size, (unsigned)i) : ContentLike(size, (unsigned)i);
}

// Writes every case into one document, plain or encrypted (a master password only, so qpdf
// opens it without one), and checks what qpdf inflates.
void RoundTripEverySize(bool encrypt)
{
    const StreamCase cases[] = {
        {"page-sized, gathered from operator pieces", 2500, 37},
        {"empty", 0, 0},
        {"one byte", 1, 0},
        {"far above the stage, in pieces", 1 << 20, 1000},
        {"exactly the stage", PDC_DEFLATE_STAGE, 64},
        {"one byte above the stage", PDC_DEFLATE_STAGE + 1, 64},
        {"page-sized again after a large one", 2500, 0},
        {"one byte below the stage", PDC_DEFLATE_STAGE - 1, 1},
        {"far above the stage in one write", 1 << 20, 0},
        {"as large as the stage in one write", PDC_DEFLATE_STAGE, 0},
        {"exactly the largest whole stream, in pieces", PDC_DEFLATE_WHOLE, 4096},
        {"one byte above it, in pieces", PDC_DEFLATE_WHOLE + 1, 4096},
        {"page-sized after a streamed one", 3000, 100},
        {"one byte above the largest whole stream in one write", PDC_DEFLATE_WHOLE + 1, 0},
        {"above the stage, below the largest whole stream, in one write", 200000, 0},
        {"the largest whole stream after a small piece", PDC_DEFLATE_WHOLE, 999},
    };
    vtest::WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    if (encrypt)
        oc.masterpassword = "master";
    vtest::OpenDoc(w, oc);
    std::vector<int> objs;
    std::vector<pdc_off_t> lengths;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        const StreamCase &c = cases[i];
        std::string data = CaseData(i, c.size);
        objs.push_back(pdc_begin_stream_dict(
            w.out, 0, 0, PDC_STREAM_COMPRESS | (encrypt ? PDC_STREAM_ENCRYPT : 0)));
        pdc_begin_stream_data(w.out);
        size_t step = c.piece == 0 ? (data.empty() ? 1 : data.size()) : c.piece;
        for (size_t at = 0; at < data.size(); at += step)
            pdc_write(w.out, data.data() + at, std::min(step, data.size() - at));
        pdc_off_t len = 0;
        pdc_end_stream_object(w.out, &len);
        lengths.push_back(len);
    }
    std::string pdf = vtest::FinishDoc(w, StreamKeys(objs));
    std::string path =
        vtest::WriteTemp(encrypt ? "deflate-sizes-aes.pdf" : "deflate-sizes.pdf", pdf);
    ASSERT_QPDF_OK(path);
    if (encrypt)
    {
        vtest::ShellResult enc = vtest::Shell("qpdf --show-encryption " + vtest::ShellQuote(path));
        EXPECT_NE(std::string::npos, enc.out.find("stream encryption method: AESv2")) << enc.out;
    }
    for (size_t i = 0; i < objs.size(); ++i)
    {
        const StreamCase &c = cases[i];
        std::string data = CaseData(i, c.size);
        vtest::ShellResult r = StreamBack(path, objs[i]);
        ASSERT_EQ(0, r.rc) << c.what << ": " << r.out.substr(0, 200);
        EXPECT_TRUE(r.out == data) << c.what << ": " << r.out.size() << " bytes back of "
                                   << data.size();
        // on texts of a dozen words zlib's longer match search wins on small streams: up to
        // 1 % on these pages, 2 % on the word lists (real pages compress smaller, bench/README)
        if (c.size >= 1000 && !encrypt)
        {
            size_t zlib = Level6Size(data);
            EXPECT_LE((size_t)lengths[i], zlib + zlib / (i % 2 == 0 ? 100 : 50))
                << c.what << ": zlib " << zlib;
        }
    }
}

TEST(WriterDeflate, StreamsOfEverySizeRoundTrip)
{
    RoundTripEverySize(false);
}

TEST(WriterDeflate, EncryptedStreamsOfEverySizeRoundTrip)
{
    RoundTripEverySize(true);
}

TEST(WriterDeflate, EarlyFlushModesPassOnStreamsAboveTheStage)
{
    // content and heavy flushing pass a large stream on while it is written; page flushing
    // holds it whole until it ends
    for (int flush : {1, 2, 3})
    {
        SCOPED_TRACE("flush " + std::to_string(flush));
        vtest::WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.writeproc = vtest::WriterEnv::SinkProc;
        oc.flush = flush;
        vtest::OpenDoc(w, oc);
        std::string data = PageLike(900000, (unsigned)flush);
        int obj = pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS);
        pdc_begin_stream_data(w.out);
        size_t before = w.sink.size();
        for (size_t at = 0; at < data.size(); at += 1000)
            pdc_write(w.out, data.data() + at, std::min((size_t)1000, data.size() - at));
        size_t during = w.sink.size() - before;
        pdc_end_stream_object(w.out, nullptr);
        if (flush >= 2)
            EXPECT_GT(during, (size_t)PDC_MEMBUF_INIT);
        else
            EXPECT_EQ((size_t)0, during);
        std::string path =
            vtest::WriteTemp("deflate-flush.pdf", vtest::FinishDoc(w, StreamKeys({obj})));
        ASSERT_QPDF_OK(path);
        vtest::ShellResult r = StreamBack(path, obj);
        EXPECT_TRUE(r.rc == 0 && r.out == data) << r.out.size();
    }
}

TEST(WriterDeflate, LevelChangesReachBothStates)
{
    // a stream held whole and a streamed one at level 1, then both again at level 9 and 6
    vtest::WriterEnv w;
    vtest::OpenDoc(w);
    std::vector<int> objs;
    std::vector<std::string> datas;
    const int levels[] = {1, 9, 6};
    for (int level : levels)
    {
        pdc_set_compresslevel(w.out, level);
        for (size_t size : {(size_t)3000, (size_t)PDC_DEFLATE_WHOLE + 5000})
        {
            datas.push_back(ContentLike(size, (unsigned)(size + level)));
            objs.push_back(pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS));
            pdc_begin_stream_data(w.out);
            pdc_write(w.out, datas.back().data(), datas.back().size());
            pdc_end_stream_object(w.out, nullptr);
        }
    }
    std::string pdf = vtest::FinishDoc(w, StreamKeys(objs));
    std::string path = vtest::WriteTemp("deflate-levels.pdf", pdf);
    ASSERT_QPDF_OK(path);
    for (size_t i = 0; i < objs.size(); ++i)
    {
        vtest::ShellResult r = StreamBack(path, objs[i]);
        EXPECT_TRUE(r.rc == 0 && r.out == datas[i]) << "stream " << i;
    }
}

} // namespace
