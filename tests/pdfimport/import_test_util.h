// Sources for the page-tree, copier and claims tests, and an output to copy into.
#ifndef VELLOX_TESTS_IMPORT_TEST_UTIL_H
#define VELLOX_TESTS_IMPORT_TEST_UTIL_H

#include <string>
#include <vector>

#include "../pdfread/reader_test_util.h"
#include "output/pdc_output.h"
#include "pdfimport/wex_import.h"

namespace itest
{

// A reader test with an output record: raw for value texts, or a document in memory.
struct ImportTest : rtest::ReaderTest
{
    pdc_output *out = nullptr;

    void TearDown() override
    {
        if (out != nullptr)
        {
            pdc_cleanup_output(out);
            pdc_free(pdc, out);
        }
        rtest::ReaderTest::TearDown();
    }
    void OpenOutput(bool raw)
    {
        out = pdc_boot_output(pdc);
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.raw = raw ? 1 : 0;
        oc.flush = 0;
        if (!raw)
        {
            pdc_init_digest(out);
            pdc_update_digest(out, "seed", 4);
            pdc_finish_digest(out, 0);
        }
        pdc_init_output(this, out, 170, &oc, nullptr);
    }
    std::string Fetch()
    {
        pdc_off_t size = 0;
        const char *p = pdc_get_buffer(out, &size);
        return std::string(p, (size_t)size);
    }
    // The text wex_copy_value writes for the value of object n in numbering mode 0; the
    // error number instead when one is raised.
    std::string CopyText(int n, int flags = 0)
    {
        if (out == nullptr)
            OpenOutput(true);
        Fetch();
        int err = VTEST_ERRNUM(pdc, {
            wex_goto_object(ctx, n);
            wex_copy_value(out, ctx, wex_num_source, flags);
        });
        std::string text = Fetch();
        return err != 0 ? "error " + std::to_string(err) : text;
    }
};

} // namespace itest

#endif
