// Opening the output is all-or-nothing: a set-up that fails keeps no descriptor and leaves
// no file the library created; allocation-failure sweeps over the set-up and a document run.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "../support/fault_sweep.h"
#include "output/pdc_output.h"
#include "writer_test_util.h"

namespace
{

using vtest::OpenDescriptorCount;

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Runs `body` on a new output record of `pdc`, which is cleaned up and freed whether the
// body raises or not; a raise is passed on.
template <typename Body> void WithOutput(pdc_core *pdc, Body body)
{
    pdc_output *volatile out = nullptr;
    int errnum = VTEST_ERRNUM(pdc, {
        out = pdc_boot_output(pdc);
        body(out);
    });
    if (out != nullptr)
    {
        pdc_cleanup_output(out);
        pdc_free(pdc, out);
    }
    if (errnum != 0)
        pdc_rethrow(pdc);
}

TEST(WriterSetup, RefusedSecuritySettingsLeaveNoDescriptorAndNoFile)
{
    struct Case
    {
        const char *fault;
        const char *user;
        const char *master;
        int attachmentsonly;
        int compatibility;
        int errnum;
    };
    const Case cases[] = {
        {"user password without master password", "user", nullptr, 0, 170, 1302},
        {"the same password twice", "same", "same", 0, 170, 1300},
        {"attachments only below PDF 1.6", nullptr, nullptr, 1, 150, 1308},
    };
    std::string path = vtest::TempPath("refused.pdf");
    for (const Case &c : cases)
    {
        // Named only, or already opened by pdc_open_outputfile: the file is the library's.
        for (bool opened_before : {false, true})
        {
            SCOPED_TRACE(std::string(c.fault) + (opened_before ? ", opened before" : ""));
            unlink(path.c_str());
            int fds = OpenDescriptorCount();
            {
                vtest::WriterEnv w;
                pdc_outctl oc;
                pdc_outctl_init(&oc);
                oc.filename = path.c_str();
                oc.userpassword = c.user;
                oc.masterpassword = c.master;
                oc.attachmentsonly = c.attachmentsonly;
                if (opened_before)
                {
                    ASSERT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
                }
                EXPECT_EQ(c.errnum, VTEST_ERRNUM(w.pdc, pdc_init_output(&w, w.out, c.compatibility,
                                                                          &oc, nullptr)));
                EXPECT_EQ(nullptr, oc.fp);
                EXPECT_EQ(OpenDescriptorCount(), fds);
                EXPECT_FALSE(Exists(path));
                // The output record is usable again.
                pdc_outctl_init(&oc);
                EXPECT_EQ(0, VTEST_ERRNUM(w.pdc, pdc_init_output(&w, w.out, 170, &oc, nullptr)));
            }
            EXPECT_EQ(OpenDescriptorCount(), fds);
        }
    }

    // A client's stream is neither closed nor removed.
    std::string client = vtest::TempPath("client-refused.pdf");
    FILE *fp = fopen(client.c_str(), "wb");
    ASSERT_NE(nullptr, fp);
    {
        vtest::WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.filename = client.c_str();
        oc.fp = fp;
        oc.userpassword = "user";
        EXPECT_EQ(1302, VTEST_ERRNUM(w.pdc, pdc_init_output(&w, w.out, 170, &oc, nullptr)));
    }
    EXPECT_EQ(0, fputs("still open", fp) < 0);
    EXPECT_EQ(0, fclose(fp));
    EXPECT_TRUE(Exists(client));
}

// Opening on a named file, plain and encrypted, then a whole document: every failing
// allocation ends in out-of-memory with no descriptor, no block and no file left, and the
// run that succeeds writes a file that qpdf accepts.
TEST(WriterSetup, OpenAndDocumentRunUnderFailingAllocations)
{
    struct Case
    {
        const char *what;
        const char *user;
        const char *master;
        bool opened_before;
    };
    const Case cases[] = {
        {"plain, opened by the set-up", nullptr, nullptr, false},
        {"encrypted, opened before", "user", "master", true},
    };
    std::string path = vtest::TempPath("swept.pdf");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        vtest::SweepAllocationFailures(
            [&](pdc_core *pdc)
            {
                WithOutput(pdc,
                           [&](pdc_output *out)
                           {
                               pdc_outctl oc;
                               pdc_outctl_init(&oc);
                               oc.filename = path.c_str();
                               oc.userpassword = c.user;
                               oc.masterpassword = c.master;
                               if (c.opened_before && pdc_open_outputfile(pdc, &oc) == 0)
                                   pdc_rethrow(pdc);
                               pdc_init_output(nullptr, out, 170, &oc, nullptr);
                               vtest::WriteSmallDoc(out, vtest::DocOptions());
                           });
            },
            vtest::NoStep(),
            [&](pdc_core *pdc, int errnum)
            {
                if (errnum != 0)
                {
                    EXPECT_FALSE(Exists(path)) << "a failed run leaves its file: " << errnum << " "
                                               << pdc_get_errmsg(pdc);
                    return;
                }
                if (c.user == nullptr)
                    EXPECT_QPDF_OK(path);
                else
                    EXPECT_EQ(0, vtest::QpdfWith("master", "--check", path).rc);
                unlink(path.c_str());
            });
    }
}

// A stream copied from a file that the data source opens by name: the file is closed on
// every failure, also when the search runs out of memory before the file is open (its
// cleanup once closed an uninitialised pointer).
TEST(WriterSetup, NamedFileSourceUnderFailingAllocations)
{
    std::string path = vtest::WriteTemp("source-swept.bin", std::string(5000, 's'));
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            WithOutput(pdc,
                       [&](pdc_output *out)
                       {
                           pdc_outctl oc;
                           pdc_outctl_init(&oc);
                           pdc_init_output(nullptr, out, 170, &oc, nullptr);
                           pdf_data_source src;
                           pdc_byte area[512];
                           pdf_init_data_source(&src, pdf_data_source_filename_init,
                                                pdf_data_source_filename_fill,
                                                pdf_data_source_filename_terminate, area,
                                                sizeof area, const_cast<char *>(path.c_str()), 0);
                           pdc_begin_stream_dict(out, 0, 0, PDC_STREAM_COMPRESS);
                           pdf_copy_stream(out, &src);
                       });
        },
        vtest::NoStep(), vtest::NoStep());
}

} // namespace
