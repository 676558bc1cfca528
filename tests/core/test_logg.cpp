// Logging: option lists, the log file and its safety rules, entries with masked secrets, the
// API trace and the dump helpers.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <utility>
#include <sstream>
#include <string>

#include "core_test_util.h"
#include "fault_test_util.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "support/pdf_check.h"

namespace
{

// Works only while a test is running, set-up and tear-down included; outside one there is no
// current test info to ask.
std::string TestName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Replaces what the file held before. A failed assertion leaves this function only; the calling
// test goes on.
void WriteFile(const std::string &path, const std::string &text)
{
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
}

// Environment variable set for one test and removed afterwards.
struct ScopedEnv
{
    std::string name;
    // The variable is unset at the end, not put back to an earlier value, so use names that the
    // test run does not need otherwise.
    ScopedEnv(const char *n, const std::string &value) : name(n) { setenv(n, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name.c_str()); }
};

// The API layer hands its arguments over as a va_list.
int EnterApi(pdc_core *pdc, const char *apiname, int enter, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The result is 1 for a call that was let in and 0 when the core is in its error state.
    int r = pdc_enter_api_logg(pdc, apiname, enter, fmt, ap);
    va_end(ap);
    return r;
}

// A core that logs into a file of its own; `Log()` is what has been written so far.
struct LoggTest : vtest::CoreTest
{
    // Named after the running test, so that tests do not write into each other's logs.
    std::string path;

    void SetUp() override
    {
        vtest::CoreTest::SetUp();
        path = vtest::TempPath(TestName() + ".log");
        // A file left by an earlier run would be appended to and would not count as created by
        // this core, which the removal tests depend on.
        unlink(path.c_str());
    }
    void TearDown() override
    {
        // The base class goes first, so that nothing it still does with the core can bring the
        // file back after the unlink.
        vtest::CoreTest::TearDown();
        unlink(path.c_str());
    }
    // Logging into `path` without header, with the given extra options.
    void Start(const std::string &extra = "")
    {
        // Without the header a test can compare the whole file with an exact text. The braces keep
        // the path one value, and the extra options come last.
        std::string list = "header=false filename={" + path + "} " + extra;
        ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0)
            << pdc_get_errmsg(pdc);
        pdc_tmlist_cleanup(pdc); // as the API call that applied the options would
    }
    // Reads the file by name while the core may still hold it open, so the tests rely on an entry
    // being in the file when the logging call returns.
    std::string Log() const { return vtest::ReadFile(path); }
};

// ---- option lists --------------------------------------------------------------------------

TEST_F(LoggTest, ClassesSetLevelsOtherFirstAndAliases)
{
    // Plain left-to-right order would end with api at 2, because "other" comes after it. The
    // expected 3 shows that "other" goes first. "graphics" is an alias that sets trc_vecgra.
    Start("classes={api 3 other 2 graphics 4}");
    // "other" sets every class before the pairs are applied in order
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_api), 3);
    // Font is not named in the list, so it has the level of "other".
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_font), 2);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_vecgra), 4);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_other), 2);
    // An entry is enabled when its level is not above that of its class. Memory got 2 from
    // "other", so 2 passes and 3 does not.
    EXPECT_TRUE(pdc_logg_is_enabled(pdc, 2, trc_memory));
    EXPECT_FALSE(pdc_logg_is_enabled(pdc, 3, trc_memory));
    // Class numbers just outside both ends of the table count as switched off.
    EXPECT_FALSE(pdc_logg_is_enabled(pdc, 1, -1));
    EXPECT_FALSE(pdc_logg_is_enabled(pdc, 1, trc_numclasses));
}

TEST_F(LoggTest, BadValuesRaise)
{
    Start();
    struct Case
    {
        const char *list;
        int errnum;
        // Null where only the error number is checked.
        const char *message;
    };
    const Case cases[] = {
        {"classes={bogus 1}", 1414, "Option 'classes' has bad keyword 'bogus'"},
        // levels above 127 used to read back as negative and switch the class off
        {"classes={api 128}", 1410, "Option 'api' has bad integer value '128'"},
        {"classes={api 255}", 1410, "Option 'api' has bad integer value '255'"},
        {"classes={font -1}", 1410, "Option 'font' has bad integer value '-1'"},
        {"classes={font x}", 1410, "Option 'font' has bad integer value 'x'"},
        {"classes={font 0x10}", 1410, "Option 'font' has bad integer value '0x10'"},
        {"classes={font}", 1442, nullptr},
        {"stringformat=bogus", 1414, "Option 'stringformat' has bad keyword 'bogus'"},
        {"stringlimit=-1", 1412, nullptr},
        {"nosuchoption", 1400, "Unknown option 'nosuchoption'"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, c.list)), c.errnum) << c.list;
        if (c.message != nullptr)
        {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.message);
        }
    }
    // The core still takes a good list after all the refused ones. 127 is the highest level
    // accepted, and the format keyword is found in capitals too.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "classes={font 127} stringformat=HEX")),
              0);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_font), 127);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_api), 1) << "refused pairs changed nothing";
}

TEST_F(LoggTest, SaveAndRestoreStackLevelTables)
{
    Start();
    // A restore with nothing saved raises the same error as one save too many.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "restore")), 1930);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Too many save/restore operations");

    // The save is done before the classes of the same list are applied, so the restore below
    // brings font back to 0, not 3.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "save classes={font 3}")), 0);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_font), 3);
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "restore")), 0);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_font), 0);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_api), 1);

    // The earlier save was undone, so this starts from an empty stack. PDC_LOGG_MAXSAVE - 1 saves
    // fit, and the next one raises.
    for (int i = 1; i < PDC_LOGG_MAXSAVE; ++i)
        ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "save")), 0) << i;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "save")), 1930);
}

TEST_F(LoggTest, DisableWritesClosingLineAndQueriesReportOff)
{
    std::string list = "filename={" + path + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);
    EXPECT_EQ(pdc_logg_get_flush(pdc), 0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "disable")), 0);
    // The flush query has three answers: 1 in flush mode, 0 when logging without it, and -1 when
    // logging is off.
    EXPECT_EQ(pdc_logg_get_flush(pdc), -1);
    EXPECT_EQ(pdc_logg_get_level(pdc, trc_api), 0);
    EXPECT_FALSE(pdc_logg_is_enabled(pdc, 1, trc_api));
    pdc_logg(pdc, "not written\n");

    std::string log = Log();
    std::string sep = "[" + std::string(78, '-') + "]\n";
    // Guards the subtraction below, which would wrap round for a log shorter than the separator
    // and the newline ahead of it.
    ASSERT_GE(log.size(), sep.size() + 1);
    EXPECT_EQ(log.substr(log.size() - sep.size() - 1), "\n" + sep);
    EXPECT_EQ(log.find("not written"), std::string::npos);

    // switched on again: the same file, no second header
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "")), 0);
    pdc_logg(pdc, "again\n");
    EXPECT_NE(Log().find(sep + "again\n"), std::string::npos);
}

// Uses an environment of its own instead of the fixture, because the core must be deleted while
// standard error is still captured and its memory counted afterwards.
TEST(LoggDefault, EmptyListLogsToStandardErrorWithHeader)
{
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();
    ::testing::internal::CaptureStderr();
    // A null list is accepted and switches logging on with the default settings.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, nullptr)), 0);
    pdc_logg(pdc, "entry %d\n", 7);
    // Deleting the core writes the closing time stamp, so it has to come before the captured text
    // is fetched.
    pdc_delete_core(pdc);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(env.live, 0);

    // every header line is 80 characters wide and closed by "]"
    std::vector<std::string> lines;
    // Splits at the newlines. The text ends with one, so no empty last line is added.
    for (size_t pos = 0; pos < out.size();)
    {
        size_t nl = out.find('\n', pos);
        lines.push_back(out.substr(pos, nl - pos));
        pos = nl + 1;
    }
    // Seven header lines, the entry and the closing time stamp. An assertion, since the lines are
    // indexed below.
    ASSERT_EQ(lines.size(), 9u);
    std::string sep = "[" + std::string(78, '-') + "]";
    EXPECT_EQ(lines[0], sep);
    EXPECT_TRUE(std::regex_match(
        lines[1],
        std::regex(R"(\[ Vellox 9\.0\.5  on Linux \(le\) \d{4}-\d\d-\d\d \d\d:\d\d:\d\d +\])")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[ Classes: api=1 warning=1 +\])")))
        << lines[2];
    EXPECT_TRUE(lines[3].rfind("[ Enter in vi to compile it:", 0) == 0);
    EXPECT_TRUE(lines[4].rfind("[ %s/)$/);/g   and   %s/\"(NULL)\"/NULL/g   and   "
                               "%s/\\[[^]]*\\]//g",
                               0) == 0)
        << lines[4];
    EXPECT_TRUE(lines[5].rfind("[ Program should run on a little-endian platform", 0) == 0);
    EXPECT_EQ(lines[6], sep);
    EXPECT_EQ(lines[7], "entry 7");
    // the core's closing time stamp
    EXPECT_TRUE(std::regex_match(lines[8], std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\])")));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(lines[i].size(), 80u) << lines[i];
}

TEST_F(LoggTest, HeaderOmitsCompileHintsUnlessPlainApiTrace)
{
    // Raising font to 2 makes this more than a plain API trace, so the vi hints go. The class line
    // now names font, which is left out while it is at its default of 0.
    std::string list = "filename={" + path + "} classes={font 2}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);
    std::string log = Log();
    EXPECT_NE(log.find("[ Classes: api=1 font=2 warning=1 "), std::string::npos) << log;
    EXPECT_EQ(log.find("Enter in vi"), std::string::npos);
}

// ---- the log file ------------------------------------------------------------------------------

TEST_F(LoggTest, CreatedFileIsPrivateAndExistingFileIsAppendedTo)
{
    Start();
    pdc_logg(pdc, "one\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Log(), "one\n");

    std::string other = vtest::TempPath(TestName() + "-old.log");
    // The file must exist before the core opens it, or it would count as created by the core.
    WriteFile(other, "kept\n");
    std::string list = "filename={" + other + "}";
    // This list does not repeat header=false. The exact comparison below shows that the setting
    // from Start still holds.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);
    pdc_logg(pdc, "two\n");
    EXPECT_EQ(vtest::ReadFile(other), "kept\ntwo\n");
    // the old log is closed with its time stamp
    EXPECT_TRUE(std::regex_match(Log(), std::regex(R"(one\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\n)")))
        << Log();
    unlink(other.c_str());
}

TEST_F(LoggTest, SymbolicLinkIsNotFollowed)
{
    std::string target = vtest::TempPath(TestName() + "-target");
    WriteFile(target, "precious\n");
    // SetUp has removed any file at this path, so the link can take its name.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    std::string list = "filename={" + path + "}";
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 1012);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Couldn't open log file '" + path + "' for writing");
    // The failed open leaves logging off, and the target of the link keeps its text.
    EXPECT_FALSE(pdc_logg_is_enabled(pdc, 1, trc_api));
    EXPECT_EQ(vtest::ReadFile(target), "precious\n");
    unlink(target.c_str());
}

TEST_F(LoggTest, UnopenableFileRaisesAndLeavesLoggingOff)
{
    // The directory does not exist and the core does not create it, so opening the file fails.
    std::string list = "filename={" + vtest::TempPath("no-such-dir/x.log") + "}";
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 1012);
    EXPECT_EQ(pdc_logg_get_flush(pdc), -1);
}

TEST_F(LoggTest, IncludedIdsGoBeforeTheExtensionOfTheLastComponent)
{
    char pid[32];
    snprintf(pid, sizeof pid, "_pid%08lX", (unsigned long)getpid());
    char oid[32];
    // The width of 8 is a minimum: a longer address is written in full. Even 16 digits fit, as
    // "_oid", the digits and the terminator need 21 of the 32 bytes.
    snprintf(oid, sizeof oid, "_oid%08lX", (unsigned long)(uintptr_t)pdc);
    // The directory name has a dot of its own. For "trace", which has no extension, the id must go
    // to the end of the path, not in front of this ".d".
    std::string dir = vtest::TempPath(TestName() + ".d");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    struct Case
    {
        std::string name, options, expect;
    };
    // In "a.b.log" only the last dot starts the extension. The process id comes before the object
    // id, whatever the order of the options.
    const Case cases[] = {
        {dir + "/trace.log", "includepid", dir + "/trace" + pid + ".log"},
        {dir + "/trace", "includepid", dir + "/trace" + pid},
        {dir + "/a.b.log", "includeoid includepid", dir + "/a.b" + pid + oid + ".log"},
    };
    for (const Case &c : cases)
    {
        std::string list = "header=false filename={" + c.name + "} " + c.options;
        ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0)
            << pdc_get_errmsg(pdc);
        pdc_logg(pdc, "x\n");
        EXPECT_EQ(vtest::ReadFile(c.expect), "x\n") << c.expect;
        // The name without ids must not be created on the side.
        EXPECT_FALSE(Exists(c.name));
    }
    // The directory must be empty before rmdir. The core may still hold the last file open, but
    // unlinking takes the name away at once.
    for (const Case &c : cases)
        unlink(c.expect.c_str());
    rmdir(dir.c_str());
}

TEST_F(LoggTest, RemoveDeletesOnlyFilesThisCoreCreated)
{
    std::string other = vtest::TempPath(TestName() + "-client.log");
    WriteFile(other, "client data\n");

    Start();
    pdc_logg(pdc, "first\n");
    // The core found this file in place, so "remove" leaves it and the new entry is appended.
    std::string to_other = "remove filename={" + other + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, to_other.c_str())), 0);
    pdc_logg(pdc, "appended\n");
    EXPECT_EQ(vtest::ReadFile(other), "client data\nappended\n") << "not ours: not removed";

    // The core created this file in Start, so "remove" deletes it first. Both "first" and the time
    // stamp written on leaving it are gone, and only "fresh" is in the log.
    std::string back = "header=false remove filename={" + path + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, back.c_str())), 0);
    pdc_logg(pdc, "fresh\n");
    EXPECT_EQ(Log(), "fresh\n") << "ours: removed before it was opened again";
    unlink(other.c_str());
}

TEST_F(LoggTest, RemoveOnSuccessUnlessAnExceptionReachedTheClient)
{
    Start("removeonsuccess");
    pdc_logg(pdc, "x\n");
    // The file is removed when the core is deleted, so the test has to do that itself. It then
    // makes a new core, because the fixture still needs one in TearDown.
    pdc_delete_core(pdc);
    pdc = env.NewCore();
    EXPECT_FALSE(Exists(path));

    Start("removeonsuccess");
    // an error at the outermost try level reaches the client
    if (setjmp(pdc_jbuf(pdc, 1)) == 0)
    {
        // Sets the function name that the closing line "Last exception 1100 in PDF_call" reports.
        // The null format means there are no arguments to trace.
        EnterApi(pdc, "PDF_call", 1, nullptr);
        // Does not return: it jumps back to the setjmp above, whose second return skips this
        // block.
        pdc_error(pdc, 1100, "x", nullptr, nullptr, nullptr);
    }
    pdc_catch_extern(pdc);
    pdc_delete_core(pdc);
    pdc = env.NewCore();
    EXPECT_TRUE(Exists(path));
    EXPECT_NE(Log().find("[Last exception 1100 in PDF_call][\"Parameter 'x' is empty\"]"),
              std::string::npos)
        << Log();

    // an existing file is never removed
    Start("removeonsuccess");
    // No error this time, yet the file stays, because it was left by the core before and this core
    // only appended to it.
    pdc_delete_core(pdc);
    pdc = env.NewCore();
    EXPECT_TRUE(Exists(path));
}

TEST_F(LoggTest, FlushModeKeepsNoStreamOpenBetweenEntries)
{
    Start("flush");
    EXPECT_EQ(pdc_logg_get_flush(pdc), 1);
    pdc_logg(pdc, "one\n");
    // a file removed between entries comes back: each entry opens it by name
    unlink(path.c_str());
    // Only "two" is in the log, since the file with "one" was deleted and this entry made a new
    // one.
    pdc_logg(pdc, "two\n");
    EXPECT_EQ(Log(), "two\n");

    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "flush=false")), 0);
    // Writing first makes sure the stream is open before its name is removed. "four" then goes to
    // the nameless file and nothing appears at the path.
    pdc_logg(pdc, "three\n");
    unlink(path.c_str());
    pdc_logg(pdc, "four\n");
    EXPECT_FALSE(Exists(path)) << "outside flush mode the open stream is kept";
}

TEST_F(LoggTest, EnvironmentFileNameWinsOverOption)
{
    // Must be set before the options are applied, since that is when the log file is chosen.
    ScopedEnv file("VELLOXLOGFILE", path);
    std::string other = vtest::TempPath(TestName() + "-ignored.log");
    std::string list = "header=false filename={" + other + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);
    pdc_logg(pdc, "here\n");
    EXPECT_EQ(Log(), "here\n");
    EXPECT_FALSE(Exists(other));
}

TEST_F(LoggTest, EnvironmentVariablesFoundAreLogged)
{
    Start("classes={filesearch 1}");
    ScopedEnv var("VTEST_LOGG_VAR", "value 1");
    char *v = pdc_getenv(pdc, "VTEST_LOGG_VAR");
    ASSERT_NE(v, nullptr);
    // The value is a temporary copy owned by the caller, who gives it back with pdc_free_tmp.
    pdc_free_tmp(pdc, v);
    // A variable that is not set gives null and writes no entry, as the exact comparison below
    // shows.
    EXPECT_EQ(pdc_getenv(pdc, "VTEST_LOGG_UNSET_VAR"), nullptr);
    EXPECT_EQ(Log(), "\tEnvironment variable \"VTEST_LOGG_VAR=value 1\"\n");
}

// ---- entries -----------------------------------------------------------------------------------

TEST_F(LoggTest, EntriesFollowLevelsAndPrintableForms)
{
    // Of the three conditional entries only the first is written: 2 is not above the font level of
    // 2, 3 is, and image is still at 0.
    Start("classes={font 2} stringlimit=4");
    pdc_logg_cond(pdc, 2, trc_font, "font %d\n", 2);
    pdc_logg_cond(pdc, 3, trc_font, "font %d\n", 3);
    pdc_logg_cond(pdc, 1, trc_image, "image\n");
    // %T takes two arguments, the text and its length; 0 means that the text ends at its zero
    // byte. With a limit of 4, "abcdefgh" becomes "abcd" and three dots.
    pdc_logg(pdc, "[%T]\n", "abcdefgh", 0);
    pdc_logg(pdc, "[%T]\n", "a\"b", 0);
    // A limit of 0 does not mean that nothing is kept: both bytes of "AB" are written.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, "stringformat=hex stringlimit=0")), 0);
    pdc_logg(pdc, "[%T]\n", "AB", 0);
    EXPECT_EQ(Log(), "font 2\n[abcd...]\n[a\\\"b]\n[\\x41\\x42]\n");
}

TEST_F(LoggTest, SecretsInTracedTextsAreMasked)
{
    Start();
    struct Case
    {
        const char *text, *shown;
    };
    // The mask is three stars whatever the length of the value. An escaped brace does not close a
    // group, so "a\} s3cret" is one value. "password abc" is exactly 12 characters and belongs to
    // "text", so it is no option name and stays readable, while names inside a nested list such as
    // "encryption" are found.
    const Case cases[] = {
        {"masterpassword s3cret", "masterpassword ***"},
        {"userpassword={s3 cret} compress=true", "userpassword=*** compress=true"},
        {"MasterPassword=s3cret", "MasterPassword=***"},
        {"encryption {masterpassword s3cret permissions {noprint}}",
         "encryption {masterpassword *** permissions {noprint}}"},
        {"password {a\\} s3cret} x 1", "password *** x 1"},
        // a length prefix counts raw characters, braces included
        {"userpassword[1] {{} next 1", "userpassword[1] *** next 1"},
        {"text[12] {password abc} userpassword s3cret", "text[12] {password abc} userpassword ***"},
        {"fontsize 12 kerning", "fontsize 12 kerning"},
    };
    for (const Case &c : cases)
        pdc_logg(pdc, "%T\n", c.text, 0);
    std::string expect;
    for (const Case &c : cases)
        expect += std::string(c.shown) + "\n";
    EXPECT_EQ(Log(), expect);
}

// The bytes of a text as the hex string format writes them.
std::string HexForm(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    // The bytes must be unsigned here: a negative char shifted right would give a negative index
    // into the digits. 0x2A becomes "\x2A".
    for (unsigned char c : bytes)
        h += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    return h;
}

// A UTF-8 text as UTF-16 bytes in the given byte order (BMP characters only).
std::string Utf16Bytes(const std::u16string &text, bool big_endian)
{
    std::string b;
    for (char16_t u : text)
    {
        // U+00E4 gives 00 E4 in big-endian order and E4 00 in little-endian. No byte order mark is
        // put in front, so the logging code has to tell the order without one.
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        b += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return b;
}

TEST_F(LoggTest, SecretsAreMaskedAsTheParserReadsThem)
{
    Start("stringformat=hex stringlimit=0");
    struct Case
    {
        // Decides what a length prefix counts: characters when true, bytes when false.
        bool unicaplang;
        std::u16string text, shown; // the UTF-8 form is logged as well
        const char *what;
    };
    // The three umlauts are 3 characters but 6 bytes in UTF-8. Counted in bytes, a length of 3
    // ends in the middle of the second one, so the parser refuses it and everything after the name
    // is hidden. The same is done when braces go too deep: if the text cannot be read the way the
    // parser would, the rest is masked.
    const Case cases[] = {
        {true, u"userpassword[3] {\u00E4\u00F6\u00FC} x 1", u"userpassword[3] *** x 1",
         "length in characters"},
        {false, u"userpassword[6] {\u00E4\u00F6\u00FC} x 1", u"userpassword[6] *** x 1",
         "length in bytes"},
        {false, u"userpassword[3] {\u00E4\u00F6\u00FC} x 1", u"userpassword[3] ***",
         "byte length that the parser refuses hides the rest"},
        {true, u"masterpassword[2] \u00E4\u00F6kerning", u"masterpassword[2] ***kerning",
         "length without braces"},
        {true, u"encryption {permissions {noprint} userpassword {a {b} c}} masterpassword s3",
         u"encryption {permissions {noprint} userpassword ***} masterpassword ***",
         "nested braces"},
        {true, u"a {b {c {userpassword {s3 \\{x\\}} y}}} z", u"a {b {c {userpassword *** y}}} z",
         "groups inside groups"},
        {true, u"opts {userpassword \\{s3 cr3t\\}} x 1", u"opts {userpassword ***} x 1",
         "escaped braces become a group of the nested list"},
        {true, u"userpassword a userpassword b masterpassword[1] c",
         u"userpassword *** userpassword *** masterpassword[1] ***", "repeated options"},
        {true, u"x " + std::u16string(70, u'{') + u"userpassword s3" + std::u16string(70, u'}'),
         u"x ***", "braces deeper than the parser takes"},
    };
    // Handles code points below U+0800 only, which covers the cases above. U+00E4 gives 0xC0 | 3 =
    // C3 and 0x80 | 0x24 = A4.
    auto utf8 = [](const std::u16string &t)
    {
        std::string b;
        for (char16_t u : t)
        {
            if (u < 0x80)
                b += (char)u;
            else
            {
                b += (char)(0xC0 | (u >> 6));
                b += (char)(0x80 | (u & 0x3F));
            }
        }
        return b;
    };
    std::string expect;
    for (const Case &c : cases)
    {
        pdc->unicaplang = c.unicaplang;
        std::string in8 = utf8(c.text);
        pdc_logg(pdc, "%T\n", in8.c_str(), 0);
        expect += HexForm(utf8(c.shown)) + "\n";
        for (bool be : {false, true})
        {
            std::string in16 = Utf16Bytes(c.text, be);
            // Passed with its length, because UTF-16 text holds zero bytes that would otherwise
            // end it.
            pdc_logg(pdc, "%T\n", in16.data(), (int)in16.size());
            expect += HexForm(Utf16Bytes(c.shown, be)) + "\n";
        }
    }
    pdc->unicaplang = pdc_false;
    std::string log = Log();
    // Compared line by line, so that a mismatch names its case and form. Each case wrote three
    // lines in the order of the loop below, and the hex form keeps each entry on one line.
    std::istringstream got(log), want(expect);
    std::string g, w;
    for (const Case &c : cases)
        for (const char *form : {"UTF-8", "UTF-16LE", "UTF-16BE"})
        {
            std::getline(got, g);
            std::getline(want, w);
            EXPECT_EQ(g, w) << c.what << " (" << form << ")";
        }
}

// Random option lists in which only secret values hold the letters Q and U+03A9: where the
// parser takes every such letter for part of a password, the log shows none of them.
struct SecretListGen
{
    // The fixed seed gives the same lists in each run, so a failure can be repeated.
    std::mt19937 rng{20261227};
    bool chars = false; // length prefixes count characters

    // A number from 0 to n - 1; n must be above 0.
    int Pick(int n) { return (int)(rng() % (unsigned)n); }
    // Joins one to four parts. Without blanks only the first two parts are drawn, so the value is
    // a single word that needs no braces; otherwise blanks, groups and escaped braces may occur
    // too.
    std::string Secret(bool blanks)
    {
        static const char *const parts[] = {"Q", "\xCE\xA9", "Q", " ", "{Q}", "\\{", "\\}"};
        std::string v;
        for (int i = 1 + Pick(4); i > 0; --i)
        {
            std::string p = parts[Pick(blanks ? 7 : 2)];
            v += p;
        }
        return v;
    }
    size_t Count(const std::string &raw)
    {
        if (!chars)
            return raw.size();
        size_t n = 0;
        for (unsigned char c : raw)
            n += (c & 0xC0) != 0x80;
        return n;
    }
    std::string Option(int depth)
    {
        // The nested "opts" case can be drawn only at depths 0 and 1, which ends the recursion
        // with List.
        switch (Pick(depth < 2 ? 6 : 5))
        {
        case 0:
            // The other non-ASCII letter is C3 A4 in UTF-8, which shares no byte with U+03A9, so
            // it cannot be taken for a secret one.
            return "text " + std::string(Pick(2) ? "a\xC3\xA4" : "{a b}");
        case 1:
            return "kerning";
        case 2:
            return "userpassword " + (Pick(2) ? Secret(false) : "{" + Secret(true) + "}");
        case 3:
        {
            std::string raw = Secret(true);
            // In one draw out of four the length may be off by one. Many such lists are refused or
            // move a secret letter out of the password, and SecretsOnlyInPasswords sorts those
            // out.
            long n = (long)Count(raw) + (Pick(4) == 0 ? Pick(3) - 1 : 0);
            std::string value = Pick(2) ? "{" + raw + "}" : raw + " ";
            return "userpassword[" + std::to_string(n) + "] " + value;
        }
        case 4:
            return "UserPassword=" + Secret(false);
        default:
            return "opts {" + List(depth + 1) + "}";
        }
    }
    std::string List(int depth)
    {
        // a repeated "opts" would replace the earlier one, whose nested list then goes
        // unchecked
        std::string list;
        bool nested = false;
        for (int i = 1 + Pick(3); i > 0; --i)
        {
            std::string option = Option(depth);
            // The exchange runs only for an "opts" option and returns the old flag, so the first
            // one is kept and later ones are dropped.
            if (option.compare(0, 4, "opts") == 0 && std::exchange(nested, true))
                continue;
            list += option + (Pick(2) ? " " : "  ");
        }
        return list;
    }
};

bool HasSecretLetter(const std::string &s)
{
    // The two bytes of U+03A9 are searched for one by one, so half a character cut off by a wrong
    // length is found as well.
    return s.find('Q') != std::string::npos || s.find("\xCE") != std::string::npos ||
           s.find("\xA9") != std::string::npos;
}

// Whether the parser accepts the list (and the lists nested in "opts") and puts every
// secret letter into a password value.
bool SecretsOnlyInPasswords(pdc_core *pdc, const std::string &list)
{
    static constexpr pdc_option_def table[] = {
        {"text", pdc_stringlist, 0, 1, 1, 0.0, 1e6, nullptr, 0},
        {"kerning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
        {"userpassword", pdc_stringlist, 0, 1, 1, 0.0, 1e6, nullptr, 0},
        {"opts", pdc_stringlist, 0, 1, 1, 0.0, 1e6, nullptr, 0},
        PDC_OPT_TERMINATE};
    // With pdc_false a list that the parser refuses comes back as null instead of raising an
    // error.
    pdc_option_result *r = pdc_parse_optionlist(pdc, list.c_str(), table, pdc_false);
    if (r == nullptr)
        return false;
    char **s = nullptr;
    bool ok = true;
    // A secret letter here means that a wrong length moved part of a password into the next
    // option.
    if (pdc_get_optvalues("text", r, nullptr, &s) == 1 && HasSecretLetter(s[0]))
        ok = false;
    // Copied, because the parse result is released before the nested list is checked.
    std::string nested;
    if (pdc_get_optvalues("opts", r, nullptr, &s) == 1)
        nested = s[0];
    pdc_cleanup_optionlist(pdc, r);
    return ok && (nested.empty() || SecretsOnlyInPasswords(pdc, nested));
}

TEST_F(LoggTest, NoSecretLetterOfARandomListReachesTheLog)
{
    Start("stringformat=hex stringlimit=0");
    SecretListGen gen;
    int checked = 0;
    for (bool chars : {false, true})
    {
        pdc->unicaplang = chars;
        // The generator must count lengths the way the parser does, or most prefixed values would
        // be refused.
        gen.chars = chars;
        for (int i = 0; i < 2000; ++i)
        {
            std::string list = gen.List(0);
            // Where a secret letter lies outside a password value the log may show it, so such a
            // list proves nothing.
            if (!SecretsOnlyInPasswords(pdc, list))
                continue;
            ++checked;
            // Turns the list into UTF-16. The generator makes only one-byte and two-byte
            // characters, so one step ahead takes the second byte: CE A9 gives (0x0E << 6) | 0x29
            // = 0x3A9.
            std::u16string wide;
            for (size_t k = 0; k < list.size(); ++k)
            {
                unsigned char c = (unsigned char)list[k];
                if (c < 0x80)
                    wide += (char16_t)c;
                else
                    wide += (char16_t)(((c & 0x1F) << 6) | ((unsigned char)list[++k] & 0x3F));
            }
            std::string in16(reinterpret_cast<const char *>(wide.data()), 2 * wide.size());
            // Empties the file, so that the log holds just this entry and a hit belongs to the
            // list at hand.
            ASSERT_EQ(truncate(path.c_str(), 0), 0);
            pdc_logg(pdc, "%T\n%T\n", list.c_str(), 0, in16.data(), (int)in16.size());
            // No API call ends here, so the temporary memory of each round is released by hand
            // rather than piling up over 4000 rounds.
            pdc_tmlist_cleanup(pdc);
            std::string shown = Log();
            // Q is 51 in both encodings. U+03A9 is CE A9 in UTF-8 and the bytes 03 and A9 in
            // UTF-16, so A9 catches it in either form. No other text in the lists yields these
            // bytes.
            EXPECT_EQ(shown.find("\\x51"), std::string::npos) << list << "\n" << shown;
            EXPECT_EQ(shown.find("\\xCE"), std::string::npos) << list << "\n" << shown;
            EXPECT_EQ(shown.find("\\xA9"), std::string::npos) << list << "\n" << shown;
        }
    }
    pdc->unicaplang = pdc_false;
    // Guards against a test that passes because nearly all lists were skipped.
    EXPECT_GT(checked, 500) << "the generator makes lists the parser accepts";
}

TEST_F(LoggTest, SecretNameMasksTheNextTextOfTheEntryOnly)
{
    Start();
    // The name and its value are two separate texts of one entry, so the name has to be remembered
    // until the next %T. The entry after it starts afresh.
    pdc_logg(pdc, "(\"%T\", \"%T\")\n", "masterpassword", 0, "s3cret", 0);
    pdc_logg(pdc, "(\"%T\")\n", "visible", 0);
    // UTF-16 with an explicit length, in host order
    const char16_t u16[] = u"userpassword s3";
    // The length leaves out the terminator: 15 units, thus 30 bytes.
    pdc_logg(pdc, "%T\n", reinterpret_cast<const char *>(u16), (int)(sizeof u16 - 2));
    std::string log = Log();
    EXPECT_EQ(log.rfind("(\"masterpassword\", \"***\")\n(\"visible\")\n", 0), 0u) << log;
    // Zero bytes are written as \000, so an unmasked "s3" would read s\0003. The mask is in UTF-16
    // too, which puts a \000 after each star.
    EXPECT_EQ(log.find("s\\0003"), std::string::npos) << log;
    EXPECT_NE(log.find("*\\000*\\000*\\000"), std::string::npos) << log;
}

TEST_F(LoggTest, HexFormatShowsMaskNotSecret)
{
    Start("stringformat=hex");
    // The name and the mask are both written in hex, and the mask keeps its three stars though the
    // value has two characters.
    pdc_logg(pdc, "%T\n", "password ab", 0);
    // "password ***"
    EXPECT_EQ(Log(), "\\x70\\x61\\x73\\x73\\x77\\x6F\\x72\\x64\\x20\\x2A\\x2A\\x2A\n");
}

TEST_F(LoggTest, OptionListTracesMaskPasswordValues)
{
    static constexpr pdc_option_def opts[] = {
        {"masterpassword", pdc_stringlist, 0, 1, 1, 0.0, 128.0, nullptr, 0},
        {"title", pdc_stringlist, 0, 1, 1, 0.0, 128.0, nullptr, 0},
        PDC_OPT_TERMINATE};
    // At this level the parser traces the whole list, each value it detects and each stored value,
    // so the password could show in three places. The title must stay readable.
    Start("classes={optlist 5}");
    pdc_option_result *res =
        pdc_parse_optionlist(pdc, "title={Hello} masterpassword={s3cret}", opts, pdc_true);
    ASSERT_NE(res, nullptr);
    pdc_cleanup_optionlist(pdc, res);
    std::string log = Log();
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_NE(log.find("Option list: \"title={Hello} masterpassword=***\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("value {***} detected"), std::string::npos);
    EXPECT_NE(log.find("Value 1: {***}"), std::string::npos);
    EXPECT_NE(log.find("Value 1: {Hello}"), std::string::npos);
}

TEST_F(LoggTest, FailedFormattingRaisesAndLeavesLoggingUsable)
{
    Start();
    // Setting fail_at to the number of calls so far makes the very next allocation fail; -1 below
    // ends that before anything else allocates.
    env.fail_at = env.calls; // the printable copy of the text
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_logg(pdc, "%T\n", "text", 0)), 1000);
    env.fail_at = -1;
    pdc_logg(pdc, "after\n");
    EXPECT_TRUE(pdc_logg_is_enabled(pdc, 1, trc_api));
    EXPECT_NE(Log().find("after\n"), std::string::npos);
}

TEST(LoggMemory, EveryFailingAllocationEndsInOutOfMemoryWithoutLeaks)
{
    std::string path = vtest::TempPath("fault-injection.log");
    std::string list = "filename={" + path + "} classes={other 1 optlist 5} save stringlimit=20";
    vtest::ExpectOnlyOutOfMemory(
        [&](pdc_core *pdc)
        {
            // The body can run many times, so each run begins without the file of the run before.
            // What is read at the end is thus from the last run that made a file.
            unlink(path.c_str());
            pdc_set_logg_options(pdc, list.c_str());
            pdc_logg(pdc, "%T\n", "userpassword {s3cret} title x", 0);
            // nested groups take working copies of their own
            pdc_logg(pdc, "%T\n", "opts {a {b {userpassword s3cret}}} x", 0);
            const char16_t wide[] = u"opts {a {userpassword s3cret}}";
            pdc_logg(pdc, "%T\n", reinterpret_cast<const char *>(wide), (int)(sizeof wide - 2));
            EnterApi(pdc, "PDF_set_parameter", 1, "(\"%T\", \"%s\")\n", "masterpassword", 0, "x");
        });
    EXPECT_EQ(vtest::ReadFile(path).find("s3cret"), std::string::npos);
    unlink(path.c_str());
}

// ---- API trace ---------------------------------------------------------------------------------

TEST_F(LoggTest, ApiTraceWritesCallAndResultAndFreesCallMemory)
{
    Start();
    // Taken after Start, so that memory held for logging itself is not counted.
    long before = env.live;
    ASSERT_EQ(
        EnterApi(pdc, "PDF_fit_textline", 1, "(p_%p, \"%T\", %d)\n", (void *)0x10, "Hi", 0, 5), 1);
    EXPECT_STREQ(pdc_get_apiname(pdc), "PDF_fit_textline");
    // Left unfreed on purpose: the end of the API call must release it, which the count of live
    // blocks then shows.
    pdc_malloc_tmp(pdc, 16, "test", nullptr, nullptr);
    pdc_logg_exit_api(pdc, 1, "[%d]\n", 1);
    EXPECT_EQ(env.live, before);
    EXPECT_EQ(Log(), "PDF_fit_textline(p_0x10, \"Hi\", 5)\n[1]\n");
}

TEST_F(LoggTest, ApiTraceAtLevelTwoHasTimeStamp)
{
    Start("classes={api 2}");
    // The newline in front of the name is written ahead of the time stamp, not between the stamp
    // and the name.
    EnterApi(pdc, "\nPDF_begin_page", 1, "(p_%p)\n", (void *)0x20);
    EXPECT_TRUE(
        std::regex_match(Log(), std::regex(R"(\n\[\d\d:\d\d:\d\d\] PDF_begin_page\(p_0x20\)\n)")))
        << Log();
}

TEST_F(LoggTest, ApiTraceMasksValueAfterQuotedSecretName)
{
    Start();
    // Here the name and its value come through %s, so the mask depends on the quoted name in front
    // of the value. The second call shows that it does not carry over to an ordinary parameter.
    EnterApi(pdc, "PDF_set_parameter", 1, "(p_%p, \"%s\", \"%s\")\n", (void *)0x30, "userpassword",
             "s3cret");
    EnterApi(pdc, "PDF_set_parameter", 1, "(p_%p, \"%s\", \"%s\")\n", (void *)0x30, "compress",
             "5");
    EXPECT_EQ(Log(), "PDF_set_parameter(p_0x30, \"userpassword\", \"***\")\n"
                     "PDF_set_parameter(p_0x30, \"compress\", \"5\")\n");
}

TEST_F(LoggTest, ApiEntryIsRefusedInErrorState)
{
    Start();
    if (setjmp(pdc_jbuf(pdc, 1)) == 0)
        pdc_error(pdc, 1100, "x", nullptr, nullptr, nullptr);
    pdc_catch_extern(pdc);
    ASSERT_TRUE(pdc_in_error(pdc));
    // The error may have been logged itself, so the size is taken only now; the refused call must
    // add nothing to it.
    size_t before = Log().size();
    EXPECT_EQ(EnterApi(pdc, "PDF_foo", 1, "(p_%p)\n", (void *)0x40), 0);
    EXPECT_EQ(Log().size(), before);
}

TEST_F(LoggTest, EnvironmentOptionListAppliedAtFirstApiCall)
{
    // The core already exists at this point: the variable is read at the first API call, not when
    // the core is made.
    ScopedEnv opts("VELLOXLOGGING", "header=false filename={" + path + "}");
    EXPECT_FALSE(pdc->loggenv);
    EnterApi(pdc, "PDF_new", 0, "()\n");
    EXPECT_TRUE(pdc->loggenv);
    EXPECT_EQ(Log(), "PDF_new()\n");
}

// ---- dump helpers ------------------------------------------------------------------------------

TEST_F(LoggTest, ByteAndBitDumps)
{
    Start();
    const char one[] = {'A'};
    pdc_logg_bytes(pdc, "b", 0, one, 1);
    const char ctl[] = {'\x01'};
    // The number after the name is the indent in tabs, and a byte that cannot be printed is shown
    // as a dot.
    pdc_logg_bytes(pdc, "c", 1, ctl, 1);
    char many[18];
    // Fills in 0x40 to 0x51. With 16 bytes to a row the last two go to a second row, whose 14
    // missing bytes are padded with 3 blanks each so that the text column lines up.
    for (int i = 0; i < 18; ++i)
        many[i] = (char)(0x40 + i);
    many[1] = '\n';
    pdc_logg_bytes(pdc, "m", 0, many, 18);
    const char two[] = {'\x01', '\x80'};
    // The highest byte comes first, so 01 80 reads as 8001. Each of the two missing bytes takes 9
    // blanks, which gives the 18 below.
    pdc_logg_bitarr(pdc, "bits", 0, two, 2);
    const char six[] = {0, 1, 2, 3, 4, 5};
    // Rows hold four bytes and start from the top: bytes 5 and 4 come first, then 3 to 0.
    pdc_logg_bitarr(pdc, "six", 1, six, 6);

    std::string expect = "b: 41 'A'\n\tc: 01 '.'\nm [18]:\n"
                         "40 0A 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F  @.BCDEFGHIJKLMNO\n"
                         "50 51 " +
                         std::string(14 * 3, ' ') + " PQ\n";
    expect += "bits: " + std::string(18, ' ') + "|10000000|00000001|  x00008001\n";
    expect += "\tsix:\n\t" + std::string(18, ' ') + "|00000101|00000100|  x00000504\n" +
              "\t|00000011|00000010|00000001|00000000|  x03020100\n";
    EXPECT_EQ(Log(), expect);
}

TEST_F(LoggTest, UnicodeDumps)
{
    Start();
    pdc_logg_unichar(pdc, 0x41, 1, 0);
    // A control character has no printable form, so four blanks fill the place that " [A]" takes
    // in the line before.
    pdc_logg_unichar(pdc, 0x85, 1, 0);
    pdc_logg_unichar(pdc, 0x4E2D, 0, 0);
    pdc_logg_unichar(pdc, 0x1F600, 1, 1);
    const unsigned short units[] = {0x09, 0xE9, 0x4E2D, 0x1B, 0x85, 0xFF};
    pdc_logg_unitext(pdc, units, 6, 0, 1);
    pdc_logg_unitext(pdc, reinterpret_cast<const unsigned short *>("a\xC3\xA9\xFF"), 0, 0, 1);
    EXPECT_EQ(Log(), "U+0041 [A]U+0085    U+4E2DU+1F600\n"
                     "\"\\t\xC3\xA9\\u4E2D\\e\\x85\\xFF\"\n"
                     "\"a\xC3\xA9\\uFFFD\"\n");
}

} // namespace
