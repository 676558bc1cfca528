// Helpers of the file, file-name, resource and gzip tests: files on disk, a directory of
// one's own, and environment variables set for the length of a test.
#ifndef VELLOX_TESTS_OPTIONS_FILE_TEST_UTIL_H
#define VELLOX_TESTS_OPTIONS_FILE_TEST_UTIL_H

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "../support/pdf_check.h"
#include "options_test_util.h"

namespace vtest
{

inline void WriteFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A new empty directory below the test directory.
inline std::string MakeDir(const std::string &name)
{
    std::string dir = TempPath(name);
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Sets (or, with null, unsets) an environment variable and restores it at the end.
class ScopedEnv
{
  public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        const char *old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// A core whose resource lookups see no resource file and no home directory of the user
// running the tests.
class FileTest : public CoreTest
{
  protected:
    ScopedEnv resfile{"VELLOXRESOURCEFILE", nullptr};
    ScopedEnv home{"HOME", nullptr};
};

} // namespace vtest

#endif
