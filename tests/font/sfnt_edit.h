// A small editor of sfnt images for the hostile-font tests: tables are read from a real
// font, changed or damaged as bytes, and written back with a fresh directory.
#ifndef VELLOX_TESTS_FONT_SFNT_EDIT_H
#define VELLOX_TESTS_FONT_SFNT_EDIT_H

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/pdf_check.h"

namespace vtest
{

inline unsigned long GetBE(const std::string &d, size_t pos, int n)
{
    unsigned long v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(d[pos + i]);
    return v;
}

inline void PutBE(std::string &d, size_t pos, unsigned long v, int n)
{
    for (int i = n - 1; i >= 0; --i, v >>= 8)
        d[pos + i] = static_cast<char>(v & 0xFF);
}

struct Sfnt
{
    unsigned long version = 0x00010000;
    std::vector<std::pair<std::string, std::string>> tables;

    // The tables of a font file (empty when it cannot be read).
    static Sfnt Read(const std::string &path)
    {
        Sfnt s;
        std::string d = ReadFile(path);
        if (d.size() < 12)
            return s;
        s.version = GetBE(d, 0, 4);
        unsigned n = static_cast<unsigned>(GetBE(d, 4, 2));
        for (unsigned i = 0; i < n; ++i)
        {
            size_t e = 12 + 16 * i;
            size_t off = GetBE(d, e + 8, 4), len = GetBE(d, e + 12, 4);
            s.tables.emplace_back(d.substr(e, 4), d.substr(off, len));
        }
        return s;
    }

    std::string *Table(const std::string &tag)
    {
        for (auto &t : tables)
            if (t.first == tag)
                return &t.second;
        return nullptr;
    }

    void Remove(const std::string &tag)
    {
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i].first == tag)
                tables.erase(tables.begin() + static_cast<long>(i));
    }

    // The image with tables in tag order, four-byte aligned, with checksums.
    std::string Bytes() const
    {
        std::vector<std::pair<std::string, std::string>> t = tables;
        std::sort(t.begin(), t.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        unsigned n = static_cast<unsigned>(t.size());
        unsigned pow = 1, log = 0;
        while (pow * 2 <= n)
            pow *= 2, ++log;
        std::string out(12 + 16 * n, '\0');
        PutBE(out, 0, version, 4);
        PutBE(out, 4, n, 2);
        PutBE(out, 6, pow * 16, 2);
        PutBE(out, 8, log, 2);
        PutBE(out, 10, n * 16 - pow * 16, 2);
        for (unsigned i = 0; i < n; ++i)
        {
            std::string data = t[i].second;
            size_t off = out.size();
            std::string padded = data + std::string((4 - data.size() % 4) % 4, '\0');
            unsigned long sum = 0;
            for (size_t k = 0; k < padded.size(); k += 4)
                sum = (sum + GetBE(padded, k, 4)) & 0xFFFFFFFFul;
            size_t e = 12 + 16 * i;
            out.replace(e, 4, t[i].first);
            PutBE(out, e + 4, sum, 4);
            PutBE(out, e + 8, off, 4);
            PutBE(out, e + 12, data.size(), 4);
            out += padded;
        }
        return out;
    }

    // Writes the image to a temporary file and returns its path.
    std::string Write(const std::string &name) const
    {
        std::string path = TempPath(name);
        std::string b = Bytes();
        FILE *fp = fopen(path.c_str(), "wb");
        fwrite(b.data(), 1, b.size(), fp);
        fclose(fp);
        return path;
    }
};

} // namespace vtest

#endif
