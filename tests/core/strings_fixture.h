// A core for the string and utility tests: temporary memory is released and every block
// must be freed when the test ends.
#ifndef VELLOX_TESTS_CORE_STRINGS_FIXTURE_H
#define VELLOX_TESTS_CORE_STRINGS_FIXTURE_H

#include <gtest/gtest.h>

#include "core_test_util.h"

namespace vtest
{

struct CoreTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    void SetUp() override { pdc = env.NewCore(); }
    void TearDown() override
    {
        pdc_tmlist_cleanup(pdc);
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0) << "every block is released";
    }
};

} // namespace vtest

#endif
