// fontTools as the independent reader of font programs the subsetter wrote.
#ifndef VELLOX_TESTS_SUBSET_TEST_UTIL_H
#define VELLOX_TESTS_SUBSET_TEST_UTIL_H

#include <map>
#include <string>

#include "../support/pdf_check.h"

namespace vtest
{

// The "key=value" lines of tests/font/subset_check.py for `mode` (sfnt or cff); other lines
// are collected under "output".
inline std::map<std::string, std::string> FontToolsCheck(const std::string &mode,
                                                         const std::string &path,
                                                         const std::string &args = "")
{
    std::string script = std::string(VELLOX_FIXTURES) + "/../font/subset_check.py";
    std::string out;
    RunCommand("/usr/bin/python3 '" + script + "' " + mode + " '" + path + "' " + args, &out);
    std::map<std::string, std::string> kv;
    size_t pos = 0;
    while (pos < out.size())
    {
        size_t nl = out.find('\n', pos);
        std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            kv[line.substr(0, eq)] = line.substr(eq + 1);
        else if (!line.empty())
            kv["output"] += line + "\n";
        pos = nl == std::string::npos ? out.size() : nl + 1;
    }
    return kv;
}

} // namespace vtest

#endif
