// The writer's deflate state comes from the client's allocator; running out of memory while
// zlib sets it up is out of memory, not a compression error.
#include <gtest/gtest.h>

#include "../core/zlib_fault_util.h"
#include "output/pdc_output.h"

namespace
{

TEST(WriterZlib, OutOfMemoryInDeflateInitIsReportedAsSuch)
{
    // Each of zlib's allocations in turn: the state and its buffers.
    for (long n = 0;; ++n)
    {
        vtest::ZlibFaultEnv env;
        env.zlib_fail_at = n;
        pdc_core *pdc = env.NewCore();
        pdc_output *out = pdc_boot_output(pdc);
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.raw = 1;
        oc.flush = 0;
        int errnum = VTEST_ERRNUM(pdc, pdc_init_output(nullptr, out, 170, &oc, nullptr));
        bool failed = env.zlib_calls > n;
        if (failed)
        {
            EXPECT_EQ(errnum, 1000) << "zlib allocation " << n;
            EXPECT_TRUE(vtest::IsOutOfMemoryIn(pdc_get_errmsg(pdc), "deflateInit"))
                << pdc_get_errmsg(pdc);
        }
        else
        {
            EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
            EXPECT_GE(n, 2) << "deflate allocates through the client";
        }
        pdc_cleanup_output(out);
        pdc_free(pdc, out);
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0) << "zlib allocation " << n;
        if (!failed)
            break;
    }
}

} // namespace
