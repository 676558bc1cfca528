// Reading a TrueType, a WOFF and a collection font while the Nth allocation fails, for
// every N until the read succeeds: each run ends in success or in the out-of-memory error,
// with no block and no file left behind.
#include <dirent.h>

#include "fontfile/tt_test_util.h"

namespace
{

int OpenDescriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    while (readdir(d) != nullptr)
        ++n;
    closedir(d);
    return n;
}

struct AllocSweep : vtest::TTTest, ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(AllocSweep, EveryFailureIsOutOfMemoryAndLeavesNothing)
{
    std::string path = std::string(VELLOX_FIXTURES) + "/fontfile/" + GetParam().first;
    const char *fontname = GetParam().second;
    // CFF fonts are read with the subsetting record, so that its allocations are swept too
    subsetting = strstr(GetParam().first, ".otf") != nullptr;
    // one full read first: the core keeps what it creates on first use (its temporary list,
    // the encodings the readers look up)
    ASSERT_EQ(Load(path, fontname, true), 1) << ErrMsg();
    fnt_delete_tt(ttf);
    ttf = nullptr;
    fnt_cleanup_font(&font);
    fnt_init_font(pdc, &font);
    pdc_tmlist_cleanup(pdc);
    long baseline = env.live;
    int fds = OpenDescriptors();
    bool done = false;
    for (long n = 0; n < 5000 && !done; ++n)
    {
        SCOPED_TRACE("failing allocation " + std::to_string(n));
        env.calls = 0;
        env.fail_at = n;
        int rc = -2;
        int err = VTEST_ERRNUM(pdc, rc = Load(path, fontname, true));
        env.fail_at = -1;
        if (err == 0)
        {
            ASSERT_EQ(rc, 1) << ErrMsg();
            done = true;
        }
        else
            ASSERT_EQ(err, 1000) << ErrMsg();
        fnt_delete_tt(ttf);
        ttf = nullptr;
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        pdc_tmlist_cleanup(pdc);
        ASSERT_EQ(env.live, baseline) << "every block is released";
        ASSERT_EQ(OpenDescriptors(), fds) << "the font file is closed";
    }
    EXPECT_TRUE(done);
}

INSTANTIATE_TEST_SUITE_P(Fonts, AllocSweep,
                         ::testing::Values(std::make_pair("vertical-empty-last-glyph.ttf", "font"),
                                           std::make_pair("symbol-f020.woff", "font"),
                                           std::make_pair("cff-small.otf", "font"),
                                           std::make_pair("cff-private.otf", "font"),
                                           std::make_pair("cid-two-fds.otf", "font"),
                                           std::make_pair("cid-fd-subrs.otf", "font"),
                                           std::make_pair("two-members.ttc", "CmapTwo")));

} // namespace
