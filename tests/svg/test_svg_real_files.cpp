// The SVG files the system ships (icon themes and documentation installed by
// scripts/install-deps): each is read without an error, holds as many elements as xmllint
// counts, and its gzip-compressed copy gives the same tree.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "support/pdf_check.h"
#include "svg_dump.h"

namespace
{

struct Counted
{
    std::string path;
    long elements;
};

// Every shipped SVG with the element count xmllint gives it; files xmllint itself refuses
// are no evidence either way and are left out.
std::vector<Counted> ShippedSvgs()
{
    std::string list = vtest::TempPath("shipped-svgs.txt");
    std::string out;
    std::string cmd =
        "find /usr/share -name '*.svg' -type f 2>/dev/null | sort | while IFS= read -r f; do "
        "n=$(xmllint --nonet --xpath 'count(//*)' \"$f\" 2>/dev/null) && "
        "printf '%s\\t%s\\n' \"$n\" \"$f\"; done > " +
        vtest::ShellQuote(list);
    vtest::RunCommand(cmd, &out);
    std::vector<Counted> files;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line))
    {
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            files.push_back({line.substr(tab + 1), std::stol(line.substr(0, tab))});
    }
    return files;
}

std::string ReadAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct SvgRealFiles : vtest::CoreTest
{
};

TEST_F(SvgRealFiles, ShippedSvgsAgreeWithXmllint)
{
    std::vector<Counted> files = ShippedSvgs();
    ASSERT_GE(files.size(), 100u) << "install the SVG packages of scripts/install-deps";
    int failures = 0;
    for (const Counted &f : files)
    {
        std::string bytes = ReadAll(f.path);
        vtest::SvgParse plain = vtest::ParseSvg(pdc, bytes, f.path);
        EXPECT_EQ(plain.errnum, 0) << f.path << ": " << plain.errmsg;
        EXPECT_EQ(plain.elements, f.elements) << f.path;
        vtest::SvgParse packed = vtest::ParseSvg(pdc, vtest::GzipBytes(bytes), f.path);
        EXPECT_TRUE(packed.tree == plain.tree) << f.path; // trees of real files are long
        if (::testing::Test::HasFailure() && ++failures > 10)
            break;
    }
}

} // namespace
