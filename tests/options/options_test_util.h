// Shared fixtures of the option-subsystem tests.
#ifndef VELLOX_TESTS_OPTIONS_TEST_UTIL_H
#define VELLOX_TESTS_OPTIONS_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/core_test_util.h"

namespace vtest
{

// Fixed lines in the form the file readers get them (comments already removed).
struct Lines
{
    std::vector<std::string> lines;
    size_t next = 0;
    static const char *Next(void *opaque)
    {
        Lines *l = static_cast<Lines *>(opaque);
        return l->next < l->lines.size() ? l->lines[l->next++].c_str() : nullptr;
    }
};

} // namespace vtest

#endif
