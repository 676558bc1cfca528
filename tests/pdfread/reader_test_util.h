// Sources for the reader's in-process tests: PDFs built from a few objects and opened from
// memory through the client procedures, or written to a file and opened by name.
#ifndef VELLOX_TESTS_READER_TEST_UTIL_H
#define VELLOX_TESTS_READER_TEST_UTIL_H

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "options/pdc_file.h"
#include "pdfread/pdp_reader.h"
#include "support/pdf_check.h"

namespace rtest
{

// A catalog (object 1) and an empty page tree (object 2).
inline const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
inline const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// A PDF of objects 1..n (bodies without "N 0 obj"), a classic table and a trailer that has
// /Size and whatever `trailer` adds. `junk` goes before the header.
inline std::string Classic(const std::vector<std::string> &objs, const std::string &trailer,
                           const std::string &junk = "", const std::string &version = "1.4")
{
    std::string out = junk + "%PDF-" + version + "\n";
    size_t base = junk.size();
    std::vector<size_t> offs;
    for (size_t i = 0; i < objs.size(); ++i)
    {
        offs.push_back(out.size() - base);
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    size_t xref = out.size() - base;
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f\r\n";
    for (size_t o : offs)
    {
        char line[24];
        snprintf(line, sizeof line, "%010zu 00000 n\r\n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " " + trailer +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A cross-reference stream file: objects 1..n at file offsets, `compressed` entries (object
// number, object stream, index) of type 2, /W [1 4 2], the data unfiltered.
struct XsEntry
{
    int num, cosid, idx;
};
inline std::string XrefStreamFile(const std::vector<std::string> &objs,
                                  const std::vector<XsEntry> &compressed, const std::string &w = "[1 4 2]")
{
    std::string out = "%PDF-1.5\n";
    std::vector<size_t> offs;
    for (size_t i = 0; i < objs.size(); ++i)
    {
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    int xsnum = (int)objs.size() + 1;
    for (const XsEntry &e : compressed)
        if (e.num >= xsnum)
            xsnum = e.num + 1;
    size_t xspos = out.size();
    std::string data;
    auto entry = [&](int type, unsigned f2, unsigned f3)
    {
        data += (char)type;
        for (int k = 3; k >= 0; --k)
            data += (char)((f2 >> (8 * k)) & 255);
        data += (char)((f3 >> 8) & 255);
        data += (char)(f3 & 255);
    };
    for (int n = 0; n <= xsnum; ++n)
    {
        if (n == 0)
            entry(0, 0, 65535);
        else if (n <= (int)objs.size())
            entry(1, (unsigned)offs[(size_t)n - 1], 0);
        else if (n == xsnum)
            entry(1, (unsigned)xspos, 0);
        else
        {
            bool found = false;
            for (const XsEntry &e : compressed)
                if (e.num == n)
                {
                    entry(2, (unsigned)e.cosid, (unsigned)e.idx);
                    found = true;
                }
            if (!found)
                entry(0, 0, 0);
        }
    }
    out += std::to_string(xsnum) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xsnum + 1) +
           " /W " + w + " /Root 1 0 R /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream\nendobj\nstartxref\n" + std::to_string(xspos) + "\n%%EOF\n";
    return out;
}

// The file of Classic with the table entry of object n moved by `by` bytes.
inline std::string ShiftedEntry(std::string doc, int n, long by)
{
    size_t at = doc.find("\nxref\n") + 6;
    at = doc.find('\n', at) + 1 + 20 * (size_t)n;
    char line[12];
    snprintf(line, sizeof line, "%010ld", std::stol(doc.substr(at, 10)) + by);
    doc.replace(at, 10, line);
    return doc;
}

struct MemSource
{
    const std::string *data;
    size_t pos;
    size_t delivered = 0; // bytes handed to the reader
};
inline size_t MemRead(void *opaque, void *buf, size_t n)
{
    MemSource *m = static_cast<MemSource *>(opaque);
    size_t k = m->pos < m->data->size() ? m->data->size() - m->pos : 0;
    if (k > n)
        k = n;
    memcpy(buf, m->data->data() + m->pos, k);
    m->pos += k;
    m->delivered += k;
    return k;
}
inline int MemSeek(void *opaque, int64_t off)
{
    MemSource *m = static_cast<MemSource *>(opaque);
    if (off < 0)
        return -1;
    m->pos = (size_t)off;
    return 0;
}

// A core whose allocator also counts bytes, for the bomb and linear-memory checks.
struct ByteCountingEnv : vtest::CoreEnv
{
    size_t bytes = 0, peak = 0;
    static void *Alloc(void *opaque, size_t size, const char *caller)
    {
        ByteCountingEnv *env = static_cast<ByteCountingEnv *>(opaque);
        void *p = CoreEnv::Alloc(opaque, size + 16, caller);
        if (p == nullptr)
            return nullptr;
        *(size_t *)p = size;
        env->bytes += size;
        if (env->bytes > env->peak)
            env->peak = env->bytes;
        return (char *)p + 16;
    }
    static void *Realloc(void *opaque, void *mem, size_t size, const char *caller)
    {
        if (mem == nullptr)
            return Alloc(opaque, size, caller);
        ByteCountingEnv *env = static_cast<ByteCountingEnv *>(opaque);
        char *h = (char *)mem - 16;
        size_t old = *(size_t *)h;
        void *p = CoreEnv::Realloc(opaque, h, size + 16, caller);
        if (p == nullptr)
            return nullptr;
        *(size_t *)p = size;
        env->bytes = env->bytes - old + size;
        if (env->bytes > env->peak)
            env->peak = env->bytes;
        return (char *)p + 16;
    }
    static void Free(void *opaque, void *mem)
    {
        if (mem == nullptr)
            return;
        ByteCountingEnv *env = static_cast<ByteCountingEnv *>(opaque);
        char *h = (char *)mem - 16;
        env->bytes -= *(size_t *)h;
        CoreEnv::Free(opaque, h);
    }
    pdc_core *NewCore()
    {
        return pdc_new_core(Handler, Alloc, Realloc, Free, this, "Vellox", "9", "9.0.5");
    }
};

// A fresh core and import context per test; the source reads `data` from memory.
struct ReaderTest : ::testing::Test
{
    ByteCountingEnv env;
    pdc_core *pdc = nullptr;
    wex_context *ctx = nullptr;
    std::string data;
    MemSource mem{&data, 0};

    void SetUp() override
    {
        pdc = env.NewCore();
        ctx = wex_new(pdc);
    }
    void TearDown() override
    {
        wex_delete(ctx);
        pdc_tmlist_cleanup(pdc);
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0) << "every block is released";
    }
    // Opens `bytes` as a callback source; the error number raised, 0 for none.
    int Open(const std::string &bytes, int repair = wex_repair_auto, const char *pw = nullptr)
    {
        wex_delete_source(ctx);
        data = bytes;
        mem.pos = 0;
        mem.delivered = 0;
        return VTEST_ERRNUM(pdc, wex_open_source_callback(ctx, &mem, (int64_t)data.size(), MemRead,
                                                          MemSeek, pw, repair));
    }
    // The same from a file of that name in the test directory.
    int OpenFile(const std::string &path, int repair = wex_repair_auto, const char *pw = nullptr)
    {
        wex_delete_source(ctx);
        return VTEST_ERRNUM(pdc, {
            pdc_file *f = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY);
            if (f == nullptr)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            wex_open_source(ctx, f, pw, repair);
        });
    }
    std::string Msg() { return pdc_get_errmsg(pdc); }
};

inline std::string WriteTemp(const std::string &name, const std::string &bytes)
{
    std::string path = vtest::TempPath(name);
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

} // namespace rtest

#endif
