// The font-file scanner over a directory made by the test: Type 1 programs with the metrics
// beside them, TrueType fonts, files of other kinds and a damaged font, which does not stop
// the walk.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "support/fault_sweep.h"
#include "support/pdf_check.h"
#include "support/warning_log.h"
#include "tt_test_util.h"
#include "type1_test_util.h"
#include "options/pdc_resource.h"

namespace
{

const vtest::SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"};

std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/type1/" + name;
}

// A directory with one font of each kind and two files that are no fonts.
std::string MakeFontDir()
{
    std::string dir = vtest::TmpPath("fontscan");
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/subdir").c_str(), 0700);
    vtest::WriteTmp("fontscan/Nimbus.pfb", vtest::ReadBytes(Fixture("NimbusSans-Cut.pfb")));
    vtest::WriteTmp("fontscan/Nimbus.AFM", vtest::ReadBytes(Fixture("NimbusSans-Cut.afm")));
    vtest::WriteTmp("fontscan/Nimbus.pfm", vtest::ReadBytes(Fixture("NimbusSans-Cut.pfm")));
    std::vector<unsigned char> ttf = vtest::ReadBytes(kDejaVu.path);
    vtest::WriteTmp("fontscan/DejaVuSans-Bold.ttf", ttf);
    // the table directory promises tables beyond the cut
    ttf.resize(600);
    vtest::WriteTmp("fontscan/0-truncated.ttf", ttf);
    std::string text = "%!PS-Adobe-3.0\nnot a font\n";
    vtest::WriteTmp("fontscan/notes.ps", std::vector<unsigned char>(text.begin(), text.end()));
    vtest::WriteTmp("fontscan/tiny", std::vector<unsigned char>{0x80, 0x01});
    return dir;
}

struct FontScanTest : vtest::FontRecordTest
{
};

TEST_F(FontScanTest, RegistersFontsAndPassesOverTheRest)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::string dir = MakeFontDir();
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    ASSERT_EQ(0, VTEST_ERRNUM(pdc, fnt_enumerate_fonts(pdc))) << pdc_get_errmsg(pdc);

    // the Type 1 program under its family name, its metrics beside it (.AFM when no .afm)
    const char *outline = pdc_find_resource(pdc, pdc_FontOutline, "Nimbus Sans");
    ASSERT_NE(nullptr, outline);
    EXPECT_EQ(dir + "/Nimbus.pfb", outline);
    const char *afm = pdc_find_resource(pdc, pdc_FontAFM, "Nimbus Sans");
    ASSERT_NE(nullptr, afm);
    EXPECT_EQ(dir + "/Nimbus.AFM", afm);
    const char *pfm = pdc_find_resource(pdc, pdc_FontPFM, "Nimbus Sans");
    ASSERT_NE(nullptr, pfm);
    EXPECT_EQ(dir + "/Nimbus.pfm", pfm);
    EXPECT_STREQ("Nimbus Sans", pdc_find_resource(pdc, pdc_FontnameAlias, "NimbusSans-Regular"));

    // the TrueType font under family and style, aliases for its other names
    const char *bold = pdc_find_resource(pdc, pdc_FontOutline, "DejaVu Sans,Bold");
    ASSERT_NE(nullptr, bold);
    EXPECT_EQ(dir + "/DejaVuSans-Bold.ttf", bold);
    EXPECT_STREQ("DejaVu Sans,Bold", pdc_find_resource(pdc, pdc_FontnameAlias, "DejaVuSans-Bold"));

    // nothing for the damaged font, the text file, the short file and the directory
    EXPECT_EQ(2, pdc_get_resource_count(pdc, pdc_FontOutline));
}

// A directory holding one fixture of tests/fixtures/fontfile under `name`.
std::string OneFontDir(const std::string &fixture, const std::string &name)
{
    std::string dir = vtest::TmpPath("fontscan-" + name);
    mkdir(dir.c_str(), 0700);
    vtest::WriteTmp("fontscan-" + name + "/" + name,
                    vtest::ReadBytes(std::string(VELLOX_FIXTURES) + "/fontfile/" + fixture));
    return dir;
}

TEST_F(FontScanTest, CollectionMembers)
{
    // each member under its own name with the collection's path
    std::string dir = OneFontDir("two-members.ttc", "fonts.ttc");
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    ASSERT_EQ(0, VTEST_ERRNUM(pdc, fnt_enumerate_fonts(pdc))) << pdc_get_errmsg(pdc);
    EXPECT_EQ(2, pdc_get_resource_count(pdc, pdc_FontOutline));
    EXPECT_STREQ((dir + "/fonts.ttc").c_str(), pdc_find_resource(pdc, pdc_FontOutline, "SymF020"));
    EXPECT_STREQ((dir + "/fonts.ttc").c_str(), pdc_find_resource(pdc, pdc_FontOutline, "CmapTwo"));
}

TEST_F(FontScanTest, WoffFont)
{
    std::string dir = OneFontDir("symbol-f020.woff", "symbol.woff");
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    ASSERT_EQ(0, VTEST_ERRNUM(pdc, fnt_enumerate_fonts(pdc))) << pdc_get_errmsg(pdc);
    EXPECT_EQ(1, pdc_get_resource_count(pdc, pdc_FontOutline));
    EXPECT_STREQ((dir + "/symbol.woff").c_str(), pdc_find_resource(pdc, pdc_FontOutline, "SymF020"));
}

TEST(FontScanSweep, AllocationFailuresWithADamagedFont)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    std::string dir = MakeFontDir();
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            pdf_register_errtab(pdc);
            fnt_register_errtab(pdc);
            pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
            fnt_enumerate_fonts(pdc);
        });
}

// ctest -j runs every test in a process of its own, side by side: each helper that names a
// file a test writes puts it in the process's private directory, never in the shared one,
// where the scanner tests once rewrote each other's fonts.
struct TestFiles : vtest::CoreTest
{
};

TEST_F(TestFiles, HelpersNameFilesInTheTestsOwnDirectory)
{
    const char *shared = getenv("VELLOX_TEST_TMP");
    std::string own = vtest::TempDir();
    EXPECT_NE(std::string(shared != nullptr ? shared : "/tmp"), own);
    struct stat st;
    ASSERT_EQ(0, stat(own.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);

    vtest::WarningLogFile log;
    log.Start(pdc);
    const std::string paths[] = {vtest::TmpPath("fontscan"), vtest::TestTmpDir() + "/x.log",
                                 log.path};
    for (const std::string &path : paths)
        EXPECT_EQ(own + "/", path.substr(0, own.size() + 1)) << path;
}

} // namespace
