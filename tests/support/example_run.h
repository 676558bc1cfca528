// Example programs compiled into a test (their main renamed) run as a user runs them: from a
// directory of their own, where they write their files.
#ifndef VELLOX_TESTS_EXAMPLE_RUN_H
#define VELLOX_TESTS_EXAMPLE_RUN_H

#include <unistd.h>

#include <string>

#include "pdf_check.h"

namespace vtest
{

// Runs `example_main` in the fresh directory `name` under TempDir(); the directory, or ""
// with a test failure when it cannot be made or the program fails.
inline std::string RunExample(const std::string &name, int (*example_main)(void))
{
    std::string dir = TempDir() + "/" + name, out;
    char cwd[4096];
    if (RunCommand("mkdir -p " + ShellQuote(dir), &out) != 0 || getcwd(cwd, sizeof cwd) == nullptr ||
        chdir(dir.c_str()) != 0)
    {
        ADD_FAILURE() << "cannot run in " << dir << ": " << out;
        return "";
    }
    int status = example_main();
    if (chdir(cwd) != 0 || status != 0)
    {
        ADD_FAILURE() << name << " ended with " << status;
        return "";
    }
    return dir;
}

} // namespace vtest

#endif
