// Allocation failures anywhere in opening and reading a source of each kind end in the
// out-of-memory error with every block released.
#include <limits.h>

#include "../support/fault_sweep.h"
#include "reader_test_util.h"
#include "reader_walk.h"

namespace
{

// Opens the bytes and reads every object and stream; releases everything on the way out.
void OpenAndReadAll(pdc_core *pdc, const std::string *bytes, const char *pw, int repair)
{
    // volatile because it is assigned after setjmp and read after a longjmp; without it the value
    // in the catch branch would be indeterminate. It starts as null, so a failure inside wex_new
    // leaves null for the cleanup.
    wex_context *volatile ctx = nullptr;
    rtest::MemSource mem{bytes, 0};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        wex_open_source_callback(ctx, &mem, (int64_t)bytes->size(), rtest::MemRead, rtest::MemSeek,
                                 pw, repair);
        // Entry 0 heads the free list in a PDF cross-reference table and holds no object, so
        // reading starts at 1.
        for (int n = 1; n < wex_xref_count(ctx); ++n)
            rwalk::ReadObject(ctx, n, LONG_MAX);
    }
    if (pdc_catch_intern(pdc))
    {
        // The context has to go before the rethrow, because control passes to the caller's handler
        // there and nothing later in this function runs.
        wex_delete(ctx);
        pdc_rethrow(pdc);
        return;
    }
    wex_delete(ctx);
}

TEST(ReaderSweep, OpeningAndReadingSurvivesEveryFailedAllocation)
{
    std::string dir = vtest::TempPath("reader-sweep");
    std::string out;
    ASSERT_EQ(vtest::RunCommand("python3 " VELLOX_SOURCE_DIR "/tools/make_reader_fixtures.py " +
                                    vtest::ShellQuote(dir),
                                &out),
              0)
        << out;
    struct
    {
        const char *file;
        const char *pw;
        int repair;
    } rows[] = {
        {"qpdf-objstm.pdf", nullptr, wex_repair_none},
        {"incremental.pdf", nullptr, wex_repair_none},
        {"hybrid.pdf", nullptr, wex_repair_none},
        {"enc-aes-128.pdf", "user", wex_repair_none},
        {"enc-aes-256-objstm.pdf", "owner", wex_repair_none},
        {"enc-rc4-40.pdf", "user", wex_repair_none},
        {"damaged-table-filters.pdf", nullptr, wex_repair_auto},
        {"damaged-table-hybrid.pdf", nullptr, wex_repair_force},
    };
    for (auto &r : rows)
    {
        std::string bytes = vtest::ReadFile(dir + "/" + r.file);
        ASSERT_FALSE(bytes.empty()) << r.file;
        SCOPED_TRACE(r.file);
        // The bytes are loaded once, outside the swept function, and passed by pointer, so they
        // must outlive the sweep. Each call builds its own MemSource at position 0, so no run
        // inherits the read position of an aborted one.
        vtest::SweepAllocationFailures([&](pdc_core *pdc)
                                       { OpenAndReadAll(pdc, &bytes, r.pw, r.repair); });
    }
}

} // namespace
