// Open and set-up calls of files, names, virtual files, temporary files, the log and the
// resource file under failing allocations and raising traces: nothing is left behind.
#include <dirent.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/fault_sweep.h"
#include "file_test_util.h"
#include "options/pdc_encoding.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::FileTest;
using vtest::OpenDescriptorCount;
using vtest::SweepAllocationFailures;

// Names of the entries of a directory, without "." and "..".
std::vector<std::string> DirEntries(const std::string &dir)
{
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return out;
    while (struct dirent *de = readdir(d))
        if (strcmp(de->d_name, ".") != 0 && strcmp(de->d_name, "..") != 0)
            out.push_back(de->d_name);
    closedir(d);
    return out;
}

// The lowest descriptor number that is free.
int LowestFreeDescriptor()
{
    int fd = dup(0);
    close(fd);
    return fd;
}

// Lowers the soft limit of open descriptors for the length of a scope, so that only
// descriptor numbers below `limit` can be opened.
class DescriptorLimit
{
  public:
    explicit DescriptorLimit(int limit)
    {
        getrlimit(RLIMIT_NOFILE, &old_);
        struct rlimit now = old_;
        now.rlim_cur = (rlim_t)limit;
        setrlimit(RLIMIT_NOFILE, &now);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &old_); }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;

  private:
    struct rlimit old_;
};

class OpenFailures : public FileTest
{
  protected:
    // A log of file searches that is opened again for every entry: an entry fails to open
    // it (1012) as soon as no descriptor is left.
    void LogFileSearchReopening()
    {
        std::string opts = "filename {" + vtest::TempPath("opens.log") +
                           "} flush=true classes={filesearch=3}";
        pdc_set_logg_options(pdc, opts.c_str());
    }
};

// A trace that raises while an open holds a host name, a descriptor or a stream: the
// descriptor limit lets the traced open take the last free descriptor, so that the next
// log entry finds none.
TEST_F(OpenFailures, RaisingTraceReleasesWhatTheOpenHolds)
{
    std::string path = vtest::TempPath("traced.txt");
    vtest::WriteFile(path, "contents");
    struct Case
    {
        const char *open;
        int flags;
    };
    const Case cases[] = {
        {"through stdio", PDC_FILE_BINARY},
        {"loaded at opening", PDC_FILE_BINARY | PDC_FILE_MMAP},
    };
    LogFileSearchReopening();
    for (const Case &c : cases)
    {
        int fds = OpenDescriptorCount();
        long live = env.live;
        int errnum;
        {
            DescriptorLimit limit(LowestFreeDescriptor() + 1);
            errnum = VTEST_ERRNUM(pdc, pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, c.flags));
        }
        EXPECT_EQ(errnum, 1012) << c.open;
        EXPECT_EQ(OpenDescriptorCount(), fds) << c.open;
        EXPECT_EQ(env.live, live) << c.open;
        pdc_logg_set_enabled(pdc, 1);
    }

    // Closing: the trace after the stream is closed raises; the record goes all the same.
    pdc_file *sfp = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY);
    ASSERT_NE(sfp, nullptr);
    long live = env.live;
    {
        DescriptorLimit limit(LowestFreeDescriptor() - 1);
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_fclose(sfp)), 1012);
    }
    EXPECT_LT(env.live, live);
}

TEST(OpenSweeps, FilesOpenAndCloseUnderFailingAllocations)
{
    std::string path = vtest::TempPath("swept.txt");
    vtest::WriteFile(path, "line one\nline two\n");
    std::string log = vtest::TempPath("swept.log");
    struct Case
    {
        const char *open;
        int flags;
        bool logged;
    };
    const Case cases[] = {
        {"stdio", PDC_FILE_BINARY, false},
        {"loaded", PDC_FILE_BINARY | PDC_FILE_MMAP, false},
        {"stdio, traced", PDC_FILE_BINARY, true},
        {"loaded, traced", PDC_FILE_BINARY | PDC_FILE_MMAP, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.open);
        SweepAllocationFailures(
            [&](pdc_core *pdc)
            {
                pdc_file *sfp = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, c.flags);
                ASSERT_NE(sfp, nullptr);
                size_t len = 0;
                pdc_file *volatile vsfp = sfp;
                int errnum = VTEST_ERRNUM(pdc, pdc_freadall(sfp, &len));
                pdc_fclose(vsfp);
                if (errnum != 0)
                    pdc_rethrow(pdc);
            },
            [&](pdc_core *pdc)
            {
                if (c.logged)
                {
                    std::string opts = "filename {" + log + "} classes={filesearch=3}";
                    pdc_set_logg_options(pdc, opts.c_str());
                }
            });
    }
}

TEST(OpenSweeps, SearchDetectAndVirtualFilesUnderFailingAllocations)
{
    vtest::ScopedEnv resfile("VELLOXRESOURCEFILE", nullptr);
    vtest::ScopedEnv home("HOME", nullptr);
    std::string dir = vtest::MakeDir("sweep-search");
    vtest::WriteFile(dir + "/found.cmap", "cmap");
    static const pdc_byte data[] = "virtual";
    SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
            pdc_file *sfp = pdc_fsearch_fopen(pdc, "found.cmap", nullptr, "CMap ", 0);
            ASSERT_NE(sfp, nullptr);
            pdc_fclose(sfp);
            pdc_file *kept = nullptr;
            pdc_detect_filename(pdc, nullptr, "found.cmap", "", &kept);
            ASSERT_NE(kept, nullptr);
            pdc_fclose(kept);
            pdc__create_lorv(pdc, "v.dat", data, sizeof data - 1, "copy=true");
            sfp = pdc_fsearch_fopen(pdc, "v.dat", nullptr, "", 0);
            ASSERT_NE(sfp, nullptr);
            pdc_fclose(sfp);
            EXPECT_EQ(pdc__delete_lorv(pdc, "v.dat"), 1);
            // A callback that allocates, so that the directory walk fails inside it.
            pdc_enumerate_searchpath(pdc, pdc, nullptr,
                                     [](void *core, void *, const char *name) -> int
                                     {
                                         pdc_core *p = static_cast<pdc_core *>(core);
                                         pdc_free(p, pdc_strdup(p, name));
                                         return 0;
                                     });
        },
        [&](pdc_core *pdc)
        {
            std::string opts = "filename {" + vtest::TempPath("search.log") +
                               "} classes={filesearch=3 resource=1}";
            pdc_set_logg_options(pdc, opts.c_str());
        });
}

TEST(OpenSweeps, LogOpenUnderFailingAllocations)
{
    // Built outside the swept call: a raise must not cross a frame that holds a string.
    std::string opts = "filename {" + vtest::TempPath("opened.log") +
                       "} includepid classes={api=2 filesearch=1}";
    SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdc_set_logg_options(pdc, opts.c_str());
            pdc_logg(pdc, "entry\n");
        });
}

// The name of a concatenation is made in one piece: a failing allocation loses nothing.
TEST(OpenSweeps, ConcatenatedNamesUnderFailingAllocations)
{
    SweepAllocationFailures(
        [](pdc_core *pdc)
        {
            char *name = pdc_file_concat(pdc, "some/dir", "name", ".afm");
            EXPECT_STREQ(name, "some/dir/name.afm");
            pdc_free(pdc, name);
            name = pdc_file_concat(pdc, nullptr, "bare", nullptr);
            EXPECT_STREQ(name, "bare");
            pdc_free(pdc, name);
        });
}

// A temporary file that was created is removed again when the call fails after it.
TEST(OpenSweeps, TemporaryFilesUnderFailingAllocations)
{
    std::string dir = vtest::MakeDir("sweep-temp");
    SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            char *name = pdc_temppath(pdc, nullptr, nullptr, 0, dir.c_str());
            EXPECT_EQ(unlink(name), 0);
            pdc_free(pdc, name);
        },
        vtest::NoStep(),
        [&](pdc_core *, int errnum)
        {
            EXPECT_EQ(DirEntries(dir), std::vector<std::string>()) << "error " << errnum;
            for (const std::string &e : DirEntries(dir))
                unlink((dir + "/" + e).c_str());
        });
}

// An encoding file found through the resource category and the search: read as a text
// file and closed on every failure.
TEST(OpenSweeps, EncodingFileLoadUnderFailingAllocations)
{
    vtest::ScopedEnv resfile("VELLOXRESOURCEFILE", nullptr);
    vtest::ScopedEnv home("HOME", nullptr);
    std::string path = vtest::TempPath("swept.enc");
    vtest::WriteFile(path, "A 0x41\nEuro 128 20AC\nspace <20>\n");
    SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdc_add_resource(pdc, pdc_Encoding, "sweptenc", path.c_str());
            int cp = -1;
            int enc = pdc_get_encoding(pdc, "sweptenc", &cp, pdc_true);
            EXPECT_GE(enc, pdc_firstvarenc);
        });
}

// ---- the resource file ---------------------------------------------------------------------

// The value of an entry as a copy of the lists shows it, without reading any file.
std::string ClonedValue(pdc_core *pdc, int cat, const char *name)
{
    vtest::CoreEnv env;
    pdc_core *copy = env.NewCore();
    pdc_clone_reslist(copy, pdc);
    const char *value = pdc_find_resource(copy, cat, name);
    std::string out = value != nullptr ? value : "(none)";
    pdc_delete_core(copy);
    return out;
}

TEST(OpenSweeps, ResourceFileReadUnderFailingAllocations)
{
    vtest::ScopedEnv home("HOME", nullptr);
    vtest::ScopedEnv resfile("VELLOXRESOURCEFILE", nullptr);
    std::string first = vtest::TempPath("first.upr");
    std::string second = vtest::TempPath("second.upr");
    vtest::WriteFile(first, ".\nFontOutline\nArial=a.ttf\nArial=b.ttf\n");
    vtest::WriteFile(second, ".\nFontOutline\nArial=c.ttf\nNew=n.ttf\n.\nSearchPath\n/x\n");
    SweepAllocationFailures(
        [](pdc_core *pdc) { EXPECT_STREQ(pdc_find_resource(pdc, pdc_FontOutline, "Arial"), "c.ttf"); },
        [&](pdc_core *pdc)
        {
            pdc_set_resourcefile(pdc, first.c_str());
            pdc_add_resource(pdc, pdc_FontOutline, "Kept", "kept.ttf");
            pdc_set_resourcefile(pdc, second.c_str());
        },
        [](pdc_core *pdc, int errnum)
        {
            if (errnum == 0)
                return;
            EXPECT_EQ(ClonedValue(pdc, pdc_FontOutline, "Arial"), "b.ttf");
            EXPECT_EQ(ClonedValue(pdc, pdc_FontOutline, "New"), "(none)");
            EXPECT_EQ(ClonedValue(pdc, pdc_FontOutline, "Kept"), "kept.ttf");
        });
}

TEST(OpenSweeps, ResourceFileWriteUnderFailingAllocations)
{
    vtest::ScopedEnv home("HOME", nullptr);
    vtest::ScopedEnv resfile("VELLOXRESOURCEFILE", nullptr);
    std::string path = vtest::TempPath("written.upr");
    SweepAllocationFailures(
        [&](pdc_core *pdc) { pdc_write_resourcefile(pdc, path.c_str()); },
        [](pdc_core *pdc)
        {
            pdc_add_resource(pdc, pdc_FontOutline, "Arial", "arial.ttf");
            pdc_add_resource(pdc, pdc_SearchPath, "/some/dir", nullptr);
        });
}

} // namespace
