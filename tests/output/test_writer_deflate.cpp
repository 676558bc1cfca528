// Compressed streams of every size class: empty, tiny, page-sized, at and around the size the
// writer gathers before deflate first sees a stream, and far beyond it, one after another in
// one document so that each state is reused. qpdf inflates every stream and must get the
// bytes back; page-sized streams must not compress worse than plain level-6 zlib does.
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

TEST(WriterDeflate, StreamsOfEverySizeRoundTrip)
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
    };
    vtest::WriterEnv w;
    vtest::OpenDoc(w);
    std::vector<int> objs;
    std::vector<pdc_off_t> lengths;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        const StreamCase &c = cases[i];
        std::string data = ContentLike(c.size, (unsigned)i);
        objs.push_back(pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS));
        pdc_begin_stream_data(w.out);
        size_t step = c.piece == 0 ? (data.empty() ? 1 : data.size()) : c.piece;
        for (size_t at = 0; at < data.size(); at += step)
            pdc_write(w.out, data.data() + at, std::min(step, data.size() - at));
        pdc_off_t len = 0;
        pdc_end_stream_object(w.out, &len);
        lengths.push_back(len);
    }
    std::string pdf = vtest::FinishDoc(w, StreamKeys(objs));
    std::string path = vtest::WriteTemp("deflate-sizes.pdf", pdf);
    ASSERT_QPDF_OK(path);
    for (size_t i = 0; i < objs.size(); ++i)
    {
        const StreamCase &c = cases[i];
        std::string data = ContentLike(c.size, (unsigned)i);
        vtest::ShellResult r = StreamBack(path, objs[i]);
        ASSERT_EQ(0, r.rc) << c.what << ": " << r.out.substr(0, 200);
        EXPECT_TRUE(r.out == data) << c.what << ": " << r.out.size() << " bytes back of "
                                   << data.size();
        if (c.size >= 1000 && c.size <= PDC_DEFLATE_STAGE)
        {
            EXPECT_LE((size_t)lengths[i], Level6Size(data) + Level6Size(data) / 200) << c.what;
        }
    }
}

TEST(WriterDeflate, LevelChangesReachBothStates)
{
    // a small and a large stream at level 1, then both again at level 9 and at level 6
    vtest::WriterEnv w;
    vtest::OpenDoc(w);
    std::vector<int> objs;
    std::vector<std::string> datas;
    const int levels[] = {1, 9, 6};
    for (int level : levels)
    {
        pdc_set_compresslevel(w.out, level);
        for (size_t size : {(size_t)3000, (size_t)100000})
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
