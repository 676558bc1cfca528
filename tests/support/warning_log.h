// Warnings of a test core written to a log file of the test's own, to be read back.
#ifndef VELLOX_TESTS_SUPPORT_WARNING_LOG_H
#define VELLOX_TESTS_SUPPORT_WARNING_LOG_H

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/core_test_util.h"
#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"
#include "support/pdf_check.h"

namespace vtest
{

struct WarningLogFile
{
    std::string path;

    // Sends the warnings of pdc (or the given log classes) to a fresh file named after the
    // running test, written through at once.
    void Start(pdc_core *pdc, const char *classes = "warning 1")
    {
        // suite and test name: a program that runs several tests keeps their logs apart
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        path = TempPath(std::string(test->test_suite_name()) + "." + test->name() + ".log");
        unlink(path.c_str());
        std::string list =
            "header=false flush=true filename={" + path + "} classes={" + classes + "}";
        ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0)
            << pdc_get_errmsg(pdc);
        pdc_tmlist_cleanup(pdc);
    }
    std::string Text() const
    {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

} // namespace vtest

#endif
