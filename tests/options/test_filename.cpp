// File names: handling, conversion, full names, path cutting, temporary files and the small
// file services.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "file_test_util.h"
#include "options/pdc_encoding.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::FileTest;

// Follows a file name from the client's bytes to UTF-8, from there to the bytes the disk sees, and
// on through joining, cutting and the services that open or list files. The fixture adds nothing
// to its base, so the tests work on the inherited pdc and env. What ties the calls together is
// pdc->filenamehandling: it selects the encoding in both directions and stays set until something
// changes it, so the order of calls inside a test matters.
class Filename : public FileTest
{
};

TEST_F(Filename, HandlingDefaultKeywordsAndEncodings)
{
    // The core of the product starts with legacy: the encoding "host".
    EXPECT_EQ(pdc->filenamehandling, PDC_FNH_LEGACY);
    // The symbolic legacy value is replaced by the index of a real encoding, which is why the
    // field is no longer negative and can be passed to pdc_get_encoding_name.
    pdc_check_filenamehandling(pdc);
    EXPECT_GE(pdc->filenamehandling, 0);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, pdc->filenamehandling, 0), "iso8859-1");

    pdc_set_filenamehandling(pdc, "unicode");
    EXPECT_EQ(pdc->filenamehandling, PDC_FNH_UNICODE);
    pdc_set_filenamehandling(pdc, "winansi");
    EXPECT_EQ(pdc->filenamehandling, pdc_winansi);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_filenamehandling(pdc, "no-such-thing")), 1047);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Parameter 'filenamehandling' has bad keyword or encoding 'no-such-thing'");
    // Keywords are matched by case: "unicode" is accepted above and "Unicode" is not. A refused
    // value leaves the earlier handling in force.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_filenamehandling(pdc, "Unicode")), 1047);
    EXPECT_EQ(pdc->filenamehandling, pdc_winansi);

    // A core created with these arguments starts with another default than the fixture's core. It
    // belongs to this test, which has to delete it.
    pdc_core *other = pdc_new_core(vtest::CoreEnv::Handler, nullptr, nullptr, nullptr, &env,
                                   "Other", "1", "1.0.0");
    EXPECT_EQ(other->filenamehandling, PDC_FNH_HONORLANG);
    pdc_delete_core(other);
}

TEST_F(Filename, HostFormUnderEachHandling)
{
    struct Case
    {
        // Null keeps the handling of the row before, so the rows with null must stay first: they
        // rely on the legacy default of a new core.
        const char *handling;
        const char *name;
        const char *host;
        bool warned; // 1051: a character the encoding lacks, the UTF-8 bytes are used
    } cases[] = {
        // legacy is the encoding "host": iso8859-1 bytes for what it can carry
        {nullptr, "plain/a.pdf", "plain/a.pdf", false},
        {nullptr, "\xEF\xBB\xBF/tmp/caf\xC3\xA9.pdf", "/tmp/caf\xE9.pdf", false},
        {nullptr, "euro\xE2\x82\xAC.pdf", "euro\xE2\x82\xAC.pdf", true},
        // bytes that are no UTF-8 have nothing to convert
        {nullptr, "raw\xE9.pdf", "raw\xE9.pdf", false},
        {"unicode",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "caf\xC3\xA9", false},
        {"winansi", "euro\xE2\x82\xAC", "euro\x80", false},
        {"winansi", "\xE2\x82\xAC\xC4\x80", "\xE2\x82\xAC\xC4\x80", true},
        {"ebcdic", "AZ", "\xC1\xE9", false},
    };
    std::string log = vtest::TempPath("hostform.log");
    // The braces keep the path a single option value even if it contains blanks.
    std::string list = "header=false filename={" + log + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0);
    for (const Case &c : cases)
    {
        if (c.handling != nullptr)
            pdc_set_filenamehandling(pdc, c.handling);
        // Clears the recorded error so that the check for 0 at the end of the loop speaks of this
        // row's conversion only.
        pdc_set_errmsg(pdc, 0, nullptr, nullptr, nullptr, nullptr);
        // The log grows from row to row. Remembering its length lets the row look only at the text
        // it added itself.
        size_t before = vtest::ReadFile(log).size();
        // The fallback covers the whole name: under winansi the euro sign alone becomes 0x80, but
        // next to U+0100, which winansi lacks, it keeps its three UTF-8 bytes too. The two forms
        // are not mixed in one name.
        char *host = pdc_get_char_filename(pdc, c.name);
        EXPECT_STREQ(host, c.host) << c.name;
        pdc_free(pdc, host);
        std::string added = vtest::ReadFile(log).substr(before);
        EXPECT_EQ(added.find("[Warning message 1051:") != std::string::npos, c.warned)
            << c.name << ": " << added;
        // the search's recorded open errors must survive the host conversion
        EXPECT_EQ(pdc_get_errnum(pdc), 0) << c.name;
    }
    EXPECT_NE(vtest::ReadFile(log).find("contains illegal characters according to "
                                        "filenamehandling=winansi"),
              std::string::npos);
}

TEST_F(Filename, DiskNamesFollowTheHandling)
{
    std::string dir = vtest::MakeDir("hostnames");
    // Under legacy the client byte E9 becomes C3 A9 here, and the file functions turn it back into
    // E9 when they reach the disk. The stat call below therefore looks for the raw byte.
    char *name = pdc_convert_filename(pdc, (dir + "/caf\xE9.txt").c_str(), 0, "filename", 0);
    EXPECT_EQ(std::string(name), dir + "/caf\xC3\xA9.txt") << "8-bit client names are iso8859-1";
    ASSERT_EQ(pdc_write_file(pdc, name, nullptr, reinterpret_cast<const pdc_byte *>("x"), 1,
                             PDC_FILE_WRITE),
              1u);
    struct stat st;
    EXPECT_EQ(stat((dir + "/caf\xE9.txt").c_str(), &st), 0);
    EXPECT_EQ(pdc_check_file(pdc, name), 2);
    pdc_free(pdc, name);

    pdc_set_filenamehandling(pdc, "unicode");
    // With unicode the disk name is the UTF-8 name itself, so this is a second file beside the
    // first. The size of 2 tells it from the one-byte file written before.
    name = pdc_convert_filename(pdc, (dir + "/caf\xC3\xA9.txt").c_str(), 0, "filename", 0);
    ASSERT_EQ(pdc_write_file(pdc, name, nullptr, reinterpret_cast<const pdc_byte *>("yy"), 2,
                             PDC_FILE_WRITE),
              2u);
    EXPECT_EQ(stat((dir + "/caf\xC3\xA9.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2);
    pdc_free(pdc, name);
}

TEST_F(Filename, ClientNamesBecomeUtf8)
{
    char *name = pdc_convert_filename(pdc, "a.pdf", 0, "filename", 0);
    EXPECT_STREQ(name, "a.pdf");
    pdc_free(pdc, name);

    // UTF-16 with a length, host order or with either byte-order mark.
    const pdc_utf16 host[] = {'x', 0xE9, '.', 'p'};
    // The length counts bytes, so four UTF-16 units are 8. A length of 0, as above, stands for a
    // null-terminated string.
    name = pdc_convert_filename(pdc, reinterpret_cast<const char *>(host), 8, "filename", 0);
    EXPECT_STREQ(name, "x\xC3\xA9.p");
    pdc_free(pdc, name);
    // A byte-order mark of the input stays as UTF-8 mark unless the caller drops it.
    const pdc_utf16 swapped[] = {0xFFFE, 0x7800, 0xE900};
    name = pdc_convert_filename(pdc, reinterpret_cast<const char *>(swapped), 6, "filename", 0);
    EXPECT_STREQ(name, "\xEF\xBB\xBFx\xC3\xA9");
    pdc_free(pdc, name);
    name = pdc_convert_filename(pdc, reinterpret_cast<const char *>(swapped), 6, "filename",
                                PDC_CONV_NOBOM);
    EXPECT_STREQ(name, "x\xC3\xA9");
    pdc_free(pdc, name);

    // 8-bit names come from the handling's encoding; UTF-8 is kept and checked.
    struct Conv
    {
        int handling;
        const char *text;
        const char *utf8;
        // 0 means the conversion succeeds. Rows that expect an error have a null utf8, as there is
        // no result to compare.
        int errnum;
    } convs[] = {
        {pdc_winansi, "\x80.pdf", "\xE2\x82\xAC.pdf", 0},
        {pdc_winansi, "a\x81", nullptr, 1051}, // no character in winansi
        {PDC_FNH_UNICODE, "caf\xC3\xA9", "caf\xC3\xA9", 0},
        {PDC_FNH_UNICODE, "bad\xC3\x28", nullptr, 1507},
        {pdc_winansi, "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9", 0},
    };
    for (const Conv &c : convs)
    {
        // The assignment happens inside the checked expression, so it stays null in a row whose
        // conversion raises.
        char *volatile got = nullptr;
        EXPECT_EQ(VTEST_ERRNUM(pdc, got = pdc_convert_filename_ext(pdc, c.text, 0, "filename",
                                                                   c.handling, 0, PDC_CONV_NOBOM)),
                  c.errnum)
            << c.text;
        if (c.utf8 != nullptr)
        {
            EXPECT_STREQ(got, c.utf8) << c.text;
        }
        pdc_free(pdc, got);
    }
    // The handling passed in each row became the core's own, and the last row left it at winansi.
    // The calls below use the core's handling, so it is put back first.
    pdc_set_filenamehandling(pdc, "legacy");

    struct Case
    {
        const char *text;
        int len;
        // Null, an empty string and a lone UTF-8 mark all count as an empty name. The message
        // names the parameter given by the caller, here fontname.
        int errnum;
    } bad[] = {{nullptr, 0, 1100}, {"", 0, 1100}, {"\xEF\xBB\xBF", 0, 1100}};
    for (const Case &c : bad)
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_convert_filename(pdc, c.text, c.len, "fontname", 0)),
                  c.errnum);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Parameter 'fontname' is empty");
    // A high surrogate must be followed by a low one. Here an a follows, so the text is not valid
    // UTF-16.
    const pdc_utf16 lone[] = {0xD800, 'a'};
    EXPECT_NE(VTEST_ERRNUM(pdc, pdc_convert_filename(pdc, reinterpret_cast<const char *>(lone), 4,
                                                     "filename", 0)),
              0);

    // An explicit handling becomes the core's handling.
    name = pdc_convert_filename_ext(pdc, "b", 0, "filename", PDC_FNH_UNICODE, 0, 0);
    EXPECT_EQ(pdc->filenamehandling, PDC_FNH_UNICODE);
    pdc_free(pdc, name);
}

TEST_F(Filename, FullNamesAndTheirLimit)
{
    char buf[PDC_FILENAMELEN];
    pdc_file_fullname(pdc, "/a", "b", buf);
    EXPECT_STREQ(buf, "/a/b");
    pdc_file_fullname(pdc, "", "b", buf);
    EXPECT_STREQ(buf, "b");
    pdc_file_fullname(pdc, nullptr, "b", buf);
    EXPECT_STREQ(buf, "b");

    // 1018 characters, one separator and 4 more make 1023, the longest result shown to fit with
    // its terminator. 1020 + 1 + 5 = 1026 is refused, and so is 1018 + 1 + 4 + 2 = 1025 with an
    // extension.
    std::string d1018(1018, 'd');
    pdc_file_fullname(pdc, d1018.c_str(), "nnnn", buf);
    EXPECT_EQ(strlen(buf), 1023u);
    std::string d1020(1020, 'd');
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_file_fullname(pdc, d1020.c_str(), "nnnnn", buf)), 1068);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_file_concat_buf(pdc, buf, d1018.c_str(), "nnnn", ".x")), 1068);

    // The form that allocates its result is not bound by the buffer size and returns all 1026
    // characters. The caller frees it.
    char *m = pdc_file_fullname_mem(pdc, d1020.c_str(), "nnnnn");
    EXPECT_EQ(strlen(m), 1026u);
    pdc_free(pdc, m);
    m = pdc_file_concat(pdc, "dir", "name", ".txt");
    EXPECT_STREQ(m, "dir/name.txt");
    pdc_free(pdc, m);
    EXPECT_STREQ(pdc_file_concat_buf(pdc, buf, nullptr, "cp936", ".txt"), "cp936.txt");
}

TEST_F(Filename, FullNamesThatOnlyRecordTheirLimit)
{
    char buf[PDC_FILENAMELEN];
    EXPECT_TRUE(pdc_file_fullname_noraise(pdc, "/a", "b", buf));
    EXPECT_STREQ(buf, "/a/b");
    EXPECT_TRUE(pdc_file_fullname_noraise(pdc, nullptr, "b", buf));
    EXPECT_STREQ(buf, "b");
    std::string d1018(1018, 'd');
    EXPECT_TRUE(pdc_file_fullname_noraise(pdc, d1018.c_str(), "nnnn", buf));
    EXPECT_EQ(strlen(buf), 1023u);

    // too long: false, nothing raised, 1068 recorded as the raising form reports it
    std::string d1020(1020, 'd');
    // Without this reset, the 1068 found below could not be credited to the call under test.
    pdc_reset_errnum(pdc);
    bool ok = true;
    EXPECT_EQ(VTEST_ERRNUM(pdc, ok = pdc_file_fullname_noraise(pdc, d1020.c_str(), "nnnnn", buf)),
              0);
    EXPECT_FALSE(ok);
    // The buffer still held the 1023-character path from the call before. It is emptied on
    // failure, so a caller that overlooks the result does not go on with an old name.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(pdc_get_errnum(pdc), 1068);
    // Copied into a string because the raising call below records its own message.
    std::string recorded = pdc_get_errmsg(pdc);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_file_fullname(pdc, d1020.c_str(), "nnnnn", buf)), 1068);
    EXPECT_EQ(recorded, pdc_get_errmsg(pdc));
    EXPECT_NE(recorded.find("'dddd"), std::string::npos) << recorded;
}

TEST_F(Filename, CuttingPaths)
{
    EXPECT_STREQ(pdc_file_strip_dirs("\\a\\b/c"), "c");
    EXPECT_STREQ(pdc_file_strip_dirs("plain"), "plain");
    char buf[64];
    // The mark at the front survives the cut: it is put before the last component although the
    // directories between them are gone.
    EXPECT_STREQ(pdc_file_strip_dirs_bom("\xEF\xBB\xBF/d/n\xC3\xA9", buf), "\xEF\xBB\xBFn\xC3\xA9");
    struct Case
    {
        const char *in;
        // What is left once the last component is cut off, without its separator; a name with no
        // directory gives an empty string.
        const char *name_part;
        // Only the last extension goes: x.y.z becomes x.y.
        const char *without_ext;
        const char *fixed;
    } cases[] = {
        {"c", "", "c", "c"},
        {"/a/b.c", "/a", "/a/b", "/a/b.c"},
        {"x.y.z", "", "x.y", "x.y.z"},
        {"d\\e\\f.g", "d\\e", "d\\e\\f", "d/e/f.g"},
    };
    for (const Case &c : cases)
    {
        // The three functions change the text they are given, so each one needs its own writable
        // copy.
        std::string a = c.in, b = c.in, d = c.in;
        EXPECT_STREQ(pdc_file_strip_name(&a[0]), c.name_part) << c.in;
        EXPECT_STREQ(pdc_file_strip_ext(&b[0]), c.without_ext) << c.in;
        EXPECT_STREQ(pdc_file_fix_separators(&d[0]), c.fixed) << c.in;
    }
}

// Slash and backslash both separate components. A name is refused when it starts with a separator
// or when a component is exactly two dots, even in a/.. which would only lead back to the
// directory itself. Longer components such as ..a or three dots pass, and so does the empty name.
TEST_F(Filename, NamesConfinedBelowTheirDirectory)
{
    struct Case
    {
        const char *name;
        bool below;
    } cases[] = {
        {"a.pdf", true},
        {"sub/dir/a.pdf", true},
        {"sub\\a.pdf", true},
        {"..a/b..", true},
        {"a/.../b", true},
        {"", true},
        {"/etc/passwd", false},
        {"\\share\\x", false},
        {"..", false},
        {"../a", false},
        {"a/../../b", false},
        {"a\\..\\b", false},
        {"a/..", false},
        {"a/..\\b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_name_stays_below(c.name), c.below) << c.name;
}

TEST_F(Filename, TemporaryFilesAreCreatedExclusivelyAndPrivately)
{
    std::string dir = vtest::MakeDir("tmpdir");
    vtest::ScopedEnv tmpdir("TMPDIR", dir.c_str());
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i)
    {
        char buf[PDC_FILENAMELEN];
        // With a buffer the name is written there and the buffer returned. With null, as further
        // down, the result is allocated and has to be freed.
        ASSERT_EQ(pdc_temppath(pdc, buf, nullptr, 0, nullptr), buf);
        std::string name = buf;
        ASSERT_EQ(name.rfind(dir + "/", 0), 0u) << name;
        std::string base = name.substr(dir.size() + 1);
        // 13 capital letters and the 4 characters of .TMP make 17.
        ASSERT_EQ(base.size(), 17u);
        EXPECT_EQ(base.substr(13), ".TMP");
        for (int k = 0; k < 13; ++k)
            EXPECT_TRUE(base[k] >= 'A' && base[k] <= 'Z');
        struct stat st;
        // lstat does not follow a symbolic link, so this proves that the entry itself is a regular
        // file.
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(name);
    }
    // Names asked for in the same second differ.
    EXPECT_EQ(names.size(), 20u);

    // An explicit directory wins; without TMPDIR the names go to /tmp, never the current
    // directory.
    std::string other = vtest::MakeDir("tmpother");
    char *heap = pdc_temppath(pdc, nullptr, "seed", 4, other.c_str());
    EXPECT_EQ(std::string(heap).rfind(other + "/", 0), 0u);
    pdc_free(pdc, heap);
    // Takes TMPDIR out of the environment for the rest of the test, to reach the fallback to /tmp.
    vtest::ScopedEnv notmp("TMPDIR", nullptr);
    std::string nodir = vtest::TempPath("no/such/dir");
    heap = pdc_temppath(pdc, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(std::string(heap).rfind("/tmp/", 0), 0u);
    // The call has already created the file, and this one lies in the shared /tmp instead of a
    // directory made for the test.
    unlink(heap);
    pdc_free(pdc, heap);

    // The file is created along with the name, so a missing directory raises an error instead of
    // yielding an unusable name.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_temppath(pdc, nullptr, nullptr, 0, nodir.c_str())), 1018);
}

TEST_F(Filename, SmallFileServices)
{
    std::string dir = vtest::MakeDir("services");
    std::string file = dir + "/data.bin";
    EXPECT_EQ(pdc_write_file(pdc, file.c_str(), nullptr,
                             reinterpret_cast<const pdc_byte *>("12345"), 5, PDC_FILE_WRITE),
              5u);
    EXPECT_EQ(pdc_file_size_byname(pdc, file.c_str(), nullptr), 5);
    // A missing file gives 0, the same as an empty one, so the size alone cannot show whether the
    // file exists.
    EXPECT_EQ(pdc_file_size_byname(pdc, (dir + "/none").c_str(), nullptr), 0);
    // Failing to open is recorded and reported as 0 bytes written; the error number has to be
    // asked for separately.
    EXPECT_EQ(pdc_write_file(pdc, (dir + "/no/x").c_str(), nullptr,
                             reinterpret_cast<const pdc_byte *>("1"), 1, PDC_FILE_WRITE),
              0u);
    EXPECT_EQ(pdc_get_errnum(pdc), 1018);

    // The results tell the kinds of path apart: 1 nothing there, 2 a regular file, 3 a directory,
    // 4 a character device.
    EXPECT_EQ(pdc_check_file(pdc, (dir + "/none").c_str()), 1);
    EXPECT_EQ(pdc_check_file(pdc, file.c_str()), 2);
    EXPECT_EQ(pdc_check_file(pdc, dir.c_str()), 3);
    EXPECT_EQ(pdc_check_file(pdc, "/dev/null"), 4);

    EXPECT_EQ(pdc_mkdir(pdc, (dir + "/sub").c_str()), 1);
    // An existing directory counts as a failure, which is returned as 0 and recorded but not
    // raised.
    EXPECT_EQ(pdc_mkdir(pdc, (dir + "/sub").c_str()), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 1067);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)).rfind("System call 'mkdir' failed for path '", 0),
              0u);

    struct Seen
    {
        std::set<std::string> names;
        // 0 lets the search run to its end.
        int stop_after = 0;
        static int Cb(void *arg1, void *, const char *name)
        {
            Seen *s = static_cast<Seen *>(arg1);
            s->names.insert(name);
            // A nonzero result stops the search and becomes the result of pdc_find_files; 7 is
            // only a value that is easy to recognise.
            return s->stop_after > 0 && (int)s->names.size() >= s->stop_after ? 7 : 0;
        }
    };
    Seen all;
    EXPECT_EQ(pdc_find_files(pdc, dir.c_str(), &all, nullptr, Seen::Cb), 0);
    // The directory's own entries . and .. are not reported.
    EXPECT_EQ(all.names, (std::set<std::string>{"data.bin", "sub"}));
    Seen one;
    one.stop_after = 1;
    EXPECT_EQ(pdc_find_files(pdc, dir.c_str(), &one, nullptr, Seen::Cb), 7);
    // Which entry comes first depends on the file system, so only the count is checked.
    EXPECT_EQ(one.names.size(), 1u);
    // A directory that does not exist gives the same 0 as a search that ran to its end.
    EXPECT_EQ(pdc_find_files(pdc, (dir + "/none").c_str(), &all, nullptr, Seen::Cb), 0);
}

} // namespace
