// Small ICC profiles built byte by byte for the reader and loader tests.
#ifndef VELLOX_TESTS_COLOR_ICC_TEST_UTIL_H
#define VELLOX_TESTS_COLOR_ICC_TEST_UTIL_H

#include <stdint.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <stdio.h>

#include "color/pdf_icc.h"
#include "vellox.h"

namespace vtest
{
namespace icc
{

typedef std::vector<unsigned char> Bytes;

inline void Put32(Bytes &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    b[at] = (unsigned char)(v >> 24);
    b[at + 1] = (unsigned char)(v >> 16);
    b[at + 2] = (unsigned char)(v >> 8);
    b[at + 3] = (unsigned char)v;
}

inline void Append(Bytes &b, const std::string &s)
{
    b.insert(b.end(), s.begin(), s.end());
}

inline Bytes Be16(std::initializer_list<unsigned> units)
{
    Bytes b;
    for (unsigned u : units)
    {
        b.push_back((unsigned char)(u >> 8));
        b.push_back((unsigned char)u);
    }
    return b;
}

struct Tag
{
    std::string sig;
    Bytes body;
    int share = -1; // index of an earlier tag whose bytes this entry points to
};

// A profile: 128-byte header, the directory and the tag bodies, 4-byte aligned.
inline Bytes Profile(const std::vector<Tag> &tags, const char *cls = "mntr", const char *cs = "GRAY",
              unsigned char major = 2, unsigned char minor = 0x10)
{
    Bytes b(128, 0);
    b[8] = major;
    b[9] = minor;
    Put32(b, 12, icm_string_to_sig(cls));
    Put32(b, 16, icm_string_to_sig(cs));
    Put32(b, 20, icm_string_to_sig("XYZ "));
    Put32(b, 36, icm_string_to_sig("acsp"));
    Put32(b, 128, (uint32_t)tags.size());
    size_t at = 132 + 12 * tags.size();
    std::vector<std::pair<uint32_t, uint32_t>> placed;
    for (size_t i = 0; i < tags.size(); i++)
    {
        uint32_t off, len;
        if (tags[i].share >= 0)
            off = placed[tags[i].share].first, len = placed[tags[i].share].second;
        else
        {
            at = (at + 3) & ~(size_t)3;
            off = (uint32_t)at;
            len = (uint32_t)tags[i].body.size();
            b.resize(at);
            b.insert(b.end(), tags[i].body.begin(), tags[i].body.end());
            at += len;
        }
        placed.push_back({off, len});
        Put32(b, 132 + 12 * i, icm_string_to_sig(tags[i].sig.c_str()));
        Put32(b, 136 + 12 * i, off);
        Put32(b, 140 + 12 * i, len);
    }
    Put32(b, 0, (uint32_t)b.size());
    return b;
}

// A textDescriptionType body; `tail` follows the ASCII part (Unicode and ScriptCode fields).
inline Bytes Desc(const std::string &ascii, uint32_t count, const Bytes &tail)
{
    Bytes b;
    Append(b, "desc");
    b.resize(8, 0);
    Put32(b, 8, count);
    Append(b, ascii);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Unicode language and count 0, ScriptCode 0 and count 0, and the 67-byte field.
inline Bytes EmptyTail(size_t field = 67)
{
    Bytes b(8 + 3 + field, 0);
    return b;
}

inline Bytes Mluc(uint32_t n, uint32_t rsize, const std::vector<std::array<uint32_t, 2>> &recs,
           const Bytes &texts)
{
    Bytes b;
    Append(b, "mluc");
    b.resize(8, 0);
    Put32(b, 8, n);
    Put32(b, 12, rsize);
    for (size_t i = 0; i < recs.size(); i++)
    {
        size_t at = 16 + 12 * i;
        Put32(b, at, 0x656E5553); // en US
        Put32(b, at + 4, recs[i][0]);
        Put32(b, at + 8, recs[i][1]);
    }
    b.insert(b.end(), texts.begin(), texts.end());
    return b;
}

inline Bytes Body(const char *type, const Bytes &payload)
{
    Bytes b;
    Append(b, type);
    b.resize(8, 0);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A small output profile described "Test press", with the tags PDF/X-1a:2001 asks for.
inline Bytes PressProfile(const char *cs = "CMYK", const char *cls = "prtr",
                          unsigned char major = 2, unsigned char minor = 0x10)
{
    return Profile({{"desc", Desc(std::string("Test press\0", 11), 11, EmptyTail())},
                    {"A2B1", Body("mft2", Bytes(40, 0))},
                    {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                   cls, cs, major, minor);
}

// An XMP packet for profile metadata whose one property is dc:source "profile maker".
inline std::string SourcePacket()
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
           "<dc:source>profile maker</dc:source>\n"
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

// Writes a small CMYK output-device profile to `path`; false when it cannot be written.
inline bool WriteCmykProfile(const std::string &path)
{
    Bytes b = PressProfile();
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    fwrite(b.data(), 1, b.size(), fp);
    fclose(fp);
    return true;
}

// Writes that profile to `path` (kept by the caller) and loads it as the output intent of
// the open document; returns the handle (0) or -1. Nothing with a destructor lives across
// the load, which may raise.
inline int LoadCmykOutputIntent(PDF *p, const std::string &path)
{
    if (!WriteCmykProfile(path))
        return -1;
    return PDF_load_iccprofile(p, path.c_str(), 0, "usage=outputintent");
}

} // namespace icc
} // namespace vtest

#endif
