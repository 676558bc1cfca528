// Reading inputs: whole disk files through stdio and loaded at opening, the text-file
// reader, the gzip reader and the file search.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <zlib.h>

#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "options/pdc_resource.h"

namespace
{

pdc_core *NewCore()
{
    return pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
}

// A file of `size` bytes in a private directory, removed at exit.
std::string MakeFile(const std::string &name, const std::string &content)
{
    // The directory is made on the first call and shared by all later calls in the process.
    static std::string dir;
    if (dir.empty())
    {
        // mkdtemp writes the final name over the XXXXXX, so this must be a writable array.
        char templ[] = "/tmp/vellox-bench-XXXXXX";
        dir = mkdtemp(templ);
    }
    std::string path = dir + "/" + name;
    FILE *fp = fopen(path.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), fp);
    fclose(fp);
    return path;
}

void BM_ReadWholeFile(benchmark::State &state)
{
    // Static, so the 8 MiB file is written once although the function is entered for each
    // argument, and may be entered again while the iteration count is sought.
    static const std::string path = MakeFile("whole.bin", std::string(8 << 20, 'w'));
    pdc_core *pdc = NewCore();
    int flags = PDC_FILE_BINARY | (int)state.range(0);
    for (auto _ : state)
    {
        // Opening belongs in the loop, as a file loaded at opening has its cost here rather than
        // in pdc_freadall.
        pdc_file *sfp = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, flags);
        size_t len = 0;
        benchmark::DoNotOptimize(pdc_freadall(sfp, &len));
        pdc_fclose(sfp);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(8 << 20));
    pdc_delete_core(pdc);
}
BENCHMARK(BM_ReadWholeFile)->Arg(0)->Arg(PDC_FILE_MMAP);

void BM_ReadTextFile(benchmark::State &state)
{
    std::string text;
    // Every seventh entry ends in a comment; of the rest, every multiple of 11 is continued on a
    // second line by a backslash. Entry 22 thus takes two physical lines, while 77 gets the
    // comment, since 7 is tested first.
    for (int i = 0; i < 20000; ++i)
        text += "glyph" + std::to_string(i) + " " + std::to_string(i % 256) +
                (i % 7 == 0    ? " % comment\n"
                 : i % 11 == 0 ? " \\\n  continued\n"
                               : "\n");
    pdc_core *pdc = NewCore();
    for (auto _ : state)
    {
        pdc_file *sfp =
            pdc_fopen(pdc, "t", nullptr, reinterpret_cast<const pdc_byte *>(text.data()),
                      text.size(), PDC_FILE_READ);
        char **lines = nullptr;
        benchmark::DoNotOptimize(pdc_read_textfile(pdc, sfp, 0, &lines));
        pdc_cleanup_split_stringlist(pdc, lines);
        pdc_fclose(sfp);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_ReadTextFile);

void BM_Gunzip(benchmark::State &state)
{
    std::string data;
    for (int i = 0; i < 200000; ++i)
        data += "<path d=\"M" + std::to_string(i % 977) + " 0\"/>";
    // compressBound allows for the zlib wrapper; the 64 extra bytes cover the larger gzip header
    // and trailer, so one deflate call can finish the stream.
    uLongf cap = compressBound(data.size()) + 64;
    std::string gz(cap, '\0');
    z_stream zs;
    // Zeroed allocator fields make zlib use its default allocation.
    memset(&zs, 0, sizeof zs);
    // 31 is a 15-bit window plus 16, which asks zlib for a gzip wrapper.
    deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef *>(&data[0]);
    zs.avail_in = (uInt)data.size();
    zs.next_out = reinterpret_cast<Bytef *>(&gz[0]);
    zs.avail_out = (uInt)cap;
    deflate(&zs, Z_FINISH);
    gz.resize(zs.total_out);
    deflateEnd(&zs);

    pdc_core *pdc = NewCore();
    std::string out(65536, '\0');
    for (auto _ : state)
    {
        pdc_file *sfp = pdc_fopen(pdc, "g", nullptr, reinterpret_cast<const pdc_byte *>(gz.data()),
                                  gz.size(), PDC_FILE_READ);
        gz_stream *z = pdc_gzopen(sfp);
        long n;
        while ((n = pdc_gzread(z, &out[0], out.size())) > 0)
            benchmark::DoNotOptimize(n);
        // z was opened on sfp, so it is closed first.
        pdc_gzclose(z);
        pdc_fclose(sfp);
    }
    // Throughput is given in unpacked bytes.
    state.SetBytesProcessed(state.iterations() * (int64_t)data.size());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_Gunzip);

void BM_SearchPath(benchmark::State &state)
{
    std::string path = MakeFile("found.afm", "x");
    std::string dir = path.substr(0, path.rfind('/'));
    pdc_core *pdc = NewCore();
    // Twenty directories that are not expected to exist go in before the real one, so a search in
    // the order of adding has twenty misses before its hit.
    for (int i = 0; i < 20; ++i)
        pdc_add_resource(pdc, pdc_SearchPath, ("/nonexistent/dir" + std::to_string(i)).c_str(),
                         nullptr);
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    for (auto _ : state)
    {
        pdc_file *sfp = pdc_fsearch_fopen(pdc, "found.afm", nullptr, "AFM ", 0);
        benchmark::DoNotOptimize(sfp);
        pdc_fclose(sfp);
    }
    pdc_delete_core(pdc);
}
BENCHMARK(BM_SearchPath);

} // namespace
