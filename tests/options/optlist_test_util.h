// A core with a counting allocator for option-list tests, and small query helpers.
#ifndef VELLOX_TESTS_OPTIONS_OPTLIST_TEST_UTIL_H
#define VELLOX_TESTS_OPTIONS_OPTLIST_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "options/pdc_optlist.h"

namespace vtest
{

struct OptlistTest : CoreTest
{
    void SetUp() override
    {
        CoreTest::SetUp();
        ASSERT_NE(pdc, nullptr);
    }

    // Parses without raising; on failure returns null with the error recorded.
    pdc_option_result *Parse(const char *list, const pdc_option_def *table)
    {
        return pdc_parse_optionlist(pdc, list, table, pdc_false);
    }

    // The error a list gives ("" and 0 when it parses): "number: message".
    std::string Error(const char *list, const pdc_option_def *table)
    {
        pdc_reset_errnum(pdc);
        if (Parse(list, table) != nullptr)
            return "";
        return std::to_string(pdc_get_errnum(pdc)) + ": " + pdc_get_errmsg(pdc);
    }

    // Fails allocation n = 0, 1, 2 ... while parsing `list`: every run must end in success
    // or in the out-of-memory error, and leave nothing behind once the call's temporary
    // memory is gone.
    void ExpectOnlyOutOfMemory(const char *list, const pdc_option_def *table)
    {
        ASSERT_NE(Parse(list, table), nullptr) << pdc_get_errmsg(pdc);
        pdc_tmlist_cleanup(pdc);
        long baseline = env.live;
        bool done = false;
        for (long n = 0; !done && n < 5000; ++n)
        {
            env.calls = 0;
            env.fail_at = n;
            pdc_option_result *volatile r = nullptr;
            int errnum = VTEST_ERRNUM(pdc, r = Parse(list, table));
            env.fail_at = -1;
            if (errnum == 0)
            {
                EXPECT_NE(r, nullptr) << "allocation " << n;
                done = true;
            }
            else
                EXPECT_EQ(errnum, 1000) << "allocation " << n;
            pdc_tmlist_cleanup(pdc);
            EXPECT_EQ(env.live, baseline) << "allocation " << n;
        }
        EXPECT_TRUE(done);
    }

    // The single string of option `name`, or "<absent>".
    static std::string Str(pdc_option_result *r, const char *name)
    {
        char **s = nullptr;
        if (pdc_get_optvalues(name, r, nullptr, &s) != 1)
            return "<absent>";
        return s[0];
    }

    static std::vector<std::string> Strs(pdc_option_result *r, const char *name)
    {
        char **s = nullptr;
        int n = pdc_get_optvalues(name, r, nullptr, &s);
        return std::vector<std::string>(s, s + n);
    }

    template <typename T> static std::vector<T> Values(pdc_option_result *r, const char *name)
    {
        T *v = nullptr;
        int n = pdc_get_optvalues(name, r, nullptr, &v);
        return std::vector<T>(v, v + n);
    }
};

// One row of a table of lists and the error each gives ("" for none).
struct ErrorCase
{
    const char *what; // the fault the row shows
    const char *list;
    const char *error;
};

class ErrorCaseTest : public OptlistTest, public ::testing::WithParamInterface<ErrorCase>
{
};

inline std::string CaseIndex(const ::testing::TestParamInfo<ErrorCase> &info)
{
    return std::to_string(info.index);
}

} // namespace vtest

#endif
