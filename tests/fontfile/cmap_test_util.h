// CMap tests: a core with a CMap stack, virtual CMap files, and an independent reader of
// the code-to-CID and CID-to-Unicode lines of the system's CMap files.
#ifndef VELLOX_TESTS_FONTFILE_CMAP_TEST_UTIL_H
#define VELLOX_TESTS_FONTFILE_CMAP_TEST_UTIL_H

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/core_test_util.h"
#include "core/pdc_logg.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_errtab.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "support/warning_log.h"

namespace vtest
{

// Where Debian's poppler-data puts the CMap files.
inline const char *kCMapDir = "/usr/share/poppler/cMap";

inline bool HaveCMapFiles()
{
    std::ifstream f(std::string(kCMapDir) + "/Adobe-Japan1/90ms-RKSJ-H");
    return f.good();
}

#define VTEST_REQUIRE_CMAPS()                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (!vtest::HaveCMapFiles())                                                               \
            GTEST_SKIP() << "needs the Debian package poppler-data";                               \
    } while (0)

struct CMapTest : CoreTest
{
    fnt_cmapstack *stack = nullptr;
    void SetUp() override
    {
        CoreTest::SetUp();
        fnt_register_errtab(pdc);
        stack = fnt_new_cmapstack(pdc);
    }
    void TearDown() override
    {
        fnt_delete_cmapstack(stack);
        CoreTest::TearDown();
    }
    // Warnings go to the log only: a log of class warning in a file of the test's own.
    WarningLogFile warnings;
    void StartWarningLog() { warnings.Start(pdc); }
    std::string WarningLog() const { return warnings.Text(); }
    void UseSystemCMaps() { pdc_add_resource(pdc, pdc_SearchPath, kCMapDir, nullptr); }
    void VirtualFile(const char *name, const std::string &text)
    {
        pdc__create_lorv(pdc, name, text.data(), text.size(), "copy");
    }
    // Parses text as a fresh record of that name; the result of fnt_parse_cmap.
    int Parse(const std::string &text, int type, fnt_cmap *cmap, const char *name = "Test")
    {
        fnt_init_cmap(cmap);
        cmap->name = pdc_strdup(pdc, name);
        return fnt_parse_cmap(pdc, stack, text.data(), text.size(), type, cmap);
    }
    int Cid(const fnt_cmap *cmap, const std::string &bytes, int *advance = nullptr)
    {
        int pos = 0;
        int cid = fnt_cmap_code2cid(stack, cmap, reinterpret_cast<const pdc_byte *>(bytes.data()), &pos,
                                    (int) bytes.size());
        if (advance)
            *advance = pos;
        return cid;
    }
    std::vector<int> Units(const fnt_cmap *cmap, int value)
    {
        pdc_ushort u[8];
        int n = fnt_cmap_lookup_tounicode(pdc, cmap, value, u);
        return std::vector<int>(u, u + n);
    }
};

// One line of a code-to-CID or CID-to-Unicode block of a CMap file.
struct FileMapping
{
    std::string first, last; // code bytes
    long target;             // CID, or first Unicode unit
    bool range;
};

inline std::string HexBytes(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char) std::stoi(hex.substr(i, 2), nullptr, 16);
    return out;
}

// The cidchar/cidrange (or bfchar/bfrange with a single destination) lines of a file,
// read with regular expressions, independently of the library's parser.
inline std::vector<FileMapping> ReadFileMappings(const std::string &path, bool unicode)
{
    std::ifstream f(path);
    std::string line;
    std::vector<FileMapping> out;
    std::regex range(R"(^<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(<([0-9a-fA-F]{4})>|(\d+))\s*$)");
    std::regex single(R"(^<([0-9a-fA-F]+)>\s*(<([0-9a-fA-F]{4})>|(\d+))\s*$)");
    std::string block;
    while (std::getline(f, line))
    {
        std::smatch m;
        if (line.find("begin") != std::string::npos)
            block = line.substr(line.find("begin"));
        if (unicode != (block.find("bf") != std::string::npos))
            continue;
        if (block.find("notdef") != std::string::npos)
            continue;
        if (std::regex_match(line, m, range))
        {
            long t = unicode ? std::stol(m[4].str(), nullptr, 16) : std::stol(m[5].str());
            out.push_back({HexBytes(m[1]), HexBytes(m[2]), t, true});
        }
        else if (std::regex_match(line, m, single))
        {
            long t = unicode ? std::stol(m[3].str(), nullptr, 16) : std::stol(m[4].str());
            out.push_back({HexBytes(m[1]), HexBytes(m[1]), t, false});
        }
    }
    return out;
}

} // namespace vtest

#endif
