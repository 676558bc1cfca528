// The file object: memory, loaded and stdio files, seeking, writing, whole-file reads and
// the text-file reader.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_test_util.h"
#include "options/pdc_file.h"
#include "options/pdc_optlist.h"

#include "options/pdc_resource.h"

namespace
{

using vtest::FileTest;

class File : public FileTest
{
  protected:
    pdc_file *OpenMem(const std::string &data, int flags = PDC_FILE_READ)
    {
        keep_.push_back(data);
        const std::string &k = keep_.back();
        return pdc_fopen(pdc, "mem", nullptr, reinterpret_cast<const pdc_byte *>(k.data()),
                         k.size(), flags);
    }

    // The logical lines of a text as the reader gives them.
    std::vector<std::string> Lines(const std::string &text, int flags = 0, bool *utf8 = nullptr)
    {
        pdc_file *sfp = OpenMem(text);
        char **list = nullptr;
        int n = pdc_read_textfile(pdc, sfp, flags, &list);
        if (utf8 != nullptr)
            *utf8 = pdc_file_isutf8(sfp);
        std::vector<std::string> out(list, list + n);
        pdc_cleanup_split_stringlist(pdc, list);
        pdc_fclose(sfp);
        return out;
    }

    static std::string Contents(pdc_file *sfp)
    {
        size_t len = 0;
        const pdc_byte *data = pdc_freadall(sfp, &len);
        return std::string(reinterpret_cast<const char *>(data), len);
    }

    std::vector<std::string> keep_;
};

using L = std::vector<std::string>;

TEST_F(File, MemoryFileIsReadInPlace)
{
    static const pdc_byte data[] = "0123456789";
    pdc_file *sfp = pdc_fopen(pdc, "m", nullptr, data, 10, PDC_FILE_READ);
    ASSERT_NE(sfp, nullptr);
    EXPECT_TRUE(pdc_file_isvirtual(sfp));
    size_t len = 0;
    EXPECT_EQ(pdc_freadall(sfp, &len), data);
    EXPECT_EQ(len, 10u);

    // 10 items of 4 bytes with 6 bytes left: one whole item, 2 bytes stay.
    ASSERT_EQ(pdc_fseek(sfp, 4, 0), 0);
    char buf[40];
    EXPECT_EQ(pdc_fread(buf, 4, 10, sfp), 1u);
    EXPECT_EQ(pdc_ftell(sfp), 8);
    EXPECT_EQ(pdc_fgetc(sfp), '8');
    EXPECT_EQ(pdc_fgetc(sfp), '9');
    EXPECT_EQ(pdc_fgetc(sfp), -1);
    EXPECT_TRUE(pdc_feof(sfp));
    // An item count whose byte count overflows reads nothing.
    ASSERT_EQ(pdc_fseek(sfp, 0, 0), 0);
    EXPECT_EQ(pdc_fread(buf, SIZE_MAX / 2, 4, sfp), 0u);

    // Reading mode never grows: past the end is refused and the position stays.
    EXPECT_EQ(pdc_fseek(sfp, 11, 0), -1);
    EXPECT_EQ(pdc_fseek(sfp, -1, 0), -1);
    EXPECT_EQ(pdc_ftell(sfp), 0);
    EXPECT_EQ(pdc_fseek(sfp, 0, 2), 0);
    EXPECT_EQ(pdc_ftell(sfp), 10);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_fwrite_data(sfp, "x", 1)), 1952);
    pdc_fclose(sfp);
}

TEST_F(File, WritableMemoryFileGrowsAndSeeksWithZeros)
{
    pdc_file *sfp = pdc_fopen(pdc, nullptr, nullptr, nullptr, 100, PDC_FILE_WRITE);
    ASSERT_NE(sfp, nullptr);
    EXPECT_EQ(pdc_file_size(sfp), 0);
    std::string big(5000, 'a');
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(pdc_fwrite_data(sfp, big.data(), big.size()), big.size());
    EXPECT_EQ(pdc_file_size(sfp), 1500000);

    // Seeking past the end of a writable file extends it with zero bytes.
    ASSERT_EQ(pdc_fseek(sfp, 1500010, 0), 0);
    pdc_fwrite_data(sfp, "z", 1);
    size_t len = 0;
    const pdc_byte *all = pdc_freadall(sfp, &len);
    ASSERT_EQ(len, 1500011u);
    EXPECT_EQ(all[1499999], 'a');
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(all) + 1500000, 10),
              std::string(10, '\0'));
    EXPECT_EQ(all[1500010], 'z');

    // Overwriting in the middle keeps the length; reset empties the file.
    ASSERT_EQ(pdc_fseek(sfp, 1, 0), 0);
    pdc_fwrite_data(sfp, "bc", 2);
    EXPECT_EQ(pdc_file_size(sfp), 1500011);
    pdc_freset(sfp, 0);
    EXPECT_EQ(pdc_file_size(sfp), 0);
    pdc_fwrite_data(sfp, "q", 1);
    EXPECT_EQ(pdc_freadall(sfp, &len)[0], 'q');
    pdc_fclose(sfp);
}

TEST_F(File, AppendModeWritesAtTheEnd)
{
    static const pdc_byte start[] = "abc";
    pdc_file *sfp = pdc_fopen(pdc, nullptr, nullptr, start, 3, PDC_FILE_APPEND);
    ASSERT_EQ(pdc_fseek(sfp, 0, 0), 0);
    pdc_fwrite_data(sfp, "de", 2);
    EXPECT_EQ(Contents(sfp), "abcde");
    pdc_fclose(sfp);
}

TEST_F(File, UpdateModeNeverWritesPastTheClientBlock)
{
    char block[4] = {'w', 'x', 'y', 'z'};
    pdc_file *sfp =
        pdc_fopen(pdc, nullptr, nullptr, reinterpret_cast<pdc_byte *>(block), 4, PDC_FILE_UPDATE);
    pdc_fwrite_data(sfp, "W", 1);
    EXPECT_EQ(block[0], 'W');
    ASSERT_EQ(pdc_fseek(sfp, 3, 0), 0);
    pdc_fwrite_data(sfp, "ZZZZ", 4); // goes to a copy; the client block keeps its size
    EXPECT_EQ(std::string(block, 4), "Wxyz");
    EXPECT_EQ(Contents(sfp), "WxyZZZZ");
    pdc_fclose(sfp);
}

TEST_F(File, OpenErrorsAreRecordedNotRaised)
{
    std::string dir = vtest::MakeDir("adir");
    std::string fifo = vtest::TempPath("afifo");
    mkfifo(fifo.c_str(), 0600);
    struct Case
    {
        std::string name;
        int flags;
        int errnum;
        std::string msg;
    } cases[] = {
        {vtest::TempPath("missing.ttf"), PDC_FILE_READ, 1016,
         "Couldn't open font file '" + vtest::TempPath("missing.ttf") +
             "' for reading (no such regular file)"},
        {dir, PDC_FILE_READ, 1028,
         "Couldn't open font file '" + dir + "' for reading (is a directory)"},
        {dir, PDC_FILE_WRITE, 1030,
         "Couldn't open font file '" + dir + "' for writing (is a directory)"},
        // Special files other than character devices are refused before fopen, so a FIFO
        // without writer cannot block the process.
        {fifo, PDC_FILE_READ, 1016,
         "Couldn't open font file '" + fifo + "' for reading (no such regular file)"},
        {vtest::TempPath("nodir/x.pdf"), PDC_FILE_WRITE, 1018,
         "Couldn't open font file '" + vtest::TempPath("nodir/x.pdf") +
             "' for writing (no such directory)"},
    };
    for (const Case &c : cases)
    {
        pdc_file *sfp = nullptr;
        EXPECT_EQ(
            VTEST_ERRNUM(pdc, sfp = pdc_fopen(pdc, c.name.c_str(), "font ", nullptr, 0, c.flags)),
            0)
            << c.name;
        EXPECT_EQ(sfp, nullptr);
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << c.name;
        EXPECT_EQ(pdc_get_errmsg(pdc), c.msg);
    }
    EXPECT_EQ(pdc_file_notfound_status(pdc, 0), 0);
    pdc_fopen(pdc, cases[0].name.c_str(), nullptr, nullptr, 0, PDC_FILE_READ);
    EXPECT_EQ(pdc_file_notfound_status(pdc, 0), -1);
    EXPECT_EQ(pdc_file_notfound_status(pdc, 1), 0);

    // A character device opens.
    pdc_file *dev = pdc_fopen(pdc, "/dev/null", nullptr, nullptr, 0, PDC_FILE_READ);
    EXPECT_NE(dev, nullptr);
    pdc_fclose(dev);
}

TEST_F(File, DiskFileReadWriteAndWholeReads)
{
    std::string path = vtest::TempPath("disk.bin");
    pdc_file *out = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_WRITE);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(pdc_file_isvirtual(out));
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i * 7);
    EXPECT_EQ(pdc_fwrite_data(out, content.data(), content.size()), content.size());
    pdc_fclose(out);

    for (int flags : {PDC_FILE_BINARY, PDC_FILE_BINARY | PDC_FILE_MMAP})
    {
        pdc_file *in = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, flags);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(pdc_file_size(in), 200000);
        ASSERT_EQ(pdc_fseek(in, 100, 0), 0);
        EXPECT_EQ(pdc_fgetc(in), (unsigned char)content[100]);
        size_t len = 0;
        pdc_byte *copy = pdc_freadall_copy(in, &len);
        ASSERT_EQ(len, content.size());
        EXPECT_EQ(memcmp(copy, content.data(), len), 0);
        pdc_free(pdc, copy);
        const pdc_byte *all = pdc_freadall(in, &len);
        ASSERT_EQ(len, content.size());
        EXPECT_EQ(memcmp(all, content.data(), len), 0);
        pdc_fclose(in);
    }

    // Above the mapping limit the file goes through stdio and still reads whole.
    pdc->mmiolimit = 1000;
    pdc_file *in = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_MMAP);
    ASSERT_NE(in, nullptr);
    size_t len = 0;
    EXPECT_EQ(memcmp(pdc_freadall(in, &len), content.data(), content.size()), 0);
    EXPECT_EQ(len, content.size());
    pdc_fclose(in);

    // Loading is asked for in reading mode only.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0,
                                          PDC_FILE_WRITE | PDC_FILE_MMAP)),
              1926);
    pdc_file *w = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_APPEND);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_freadall_copy(w, &len)), 1926);
    pdc_fclose(w);
}

TEST_F(File, MappingLimitFromTheGlobalOption)
{
    static constexpr pdc_option_def global[] = {
        {"mmiolimit", pdc_integerlist, 0, 1, 1, 0.0, 4095.0, nullptr, 0},
        PDC_OPT_TERMINATE,
    };
    pdc_set_mmiolimit(pdc, pdc_parse_optionlist(pdc, "mmiolimit 3", global, pdc_true));
    EXPECT_EQ(pdc->mmiolimit, 3u * 1048576);
    pdc_set_mmiolimit(pdc, pdc_parse_optionlist(pdc, "", global, pdc_true));
    EXPECT_EQ(pdc->mmiolimit, 3u * 1048576);
    pdc_tmlist_cleanup(pdc);
}

TEST_F(File, LoadedFileSurvivesTruncationByAnotherWriter)
{
    std::string path = vtest::TempPath("truncated.bin");
    vtest::WriteFile(path, std::string(64 * 1024, 'k'));
    pdc_file *in = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_MMAP);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    // A mapping would fault here; the loaded copy reads on.
    ASSERT_EQ(pdc_fseek(in, 60000, 0), 0);
    EXPECT_EQ(pdc_fgetc(in), 'k');
    size_t len = 0;
    const pdc_byte *all = pdc_freadall(in, &len);
    EXPECT_EQ(len, 64u * 1024);
    EXPECT_EQ(all[len - 1], 'k');
    pdc_fclose(in);
}

TEST_F(File, GetlineSplitsAtEveryLineEnd)
{
    pdc_file *sfp = OpenMem("a\r\nb\rc\n\nd");
    char buf[8];
    std::vector<std::string> got;
    while (pdc_fgetline(buf, sizeof buf, sfp) != nullptr)
        got.push_back(buf);
    EXPECT_EQ(got, (L{"a", "b", "c", "", "d"}));
    pdc_fclose(sfp);

    // A long line comes in pieces of size - 1 bytes.
    sfp = OpenMem("abcdefghij\nk");
    got.clear();
    while (pdc_fgetline(buf, 4, sfp) != nullptr)
        got.push_back(buf);
    EXPECT_EQ(got, (L{"abc", "def", "ghi", "j", "k"}));
    pdc_fclose(sfp);
}

TEST_F(File, TextReaderCommentsContinuationsAndTrimming)
{
    struct Case
    {
        const char *text;
        int flags;
        L lines;
    } cases[] = {
        {"  one  \n\n% comment\n\t two\t\n", 0, {"one", "two"}},
        {"a \\\nb\n", 0, {"a b"}},
        {"a \\\nb\n", PDC_FILE_KEEPLF, {"a \nb"}},
        {"a\\\n  b  \\\n c\n", 0, {"a  b   c"}},
        // An even run of backslashes at the end stays and joins nothing; an odd run keeps
        // half of its pairs.
        {"x\\\\\ny\n", 0, {"x\\\\", "y"}},
        {"x\\\\\\\ny\n", 0, {"x\\y"}},
        // An escaped comment character stays, the next one starts a comment; the blank
        // before it remains.
        {"x \\% y %z\n", 0, {"x % y "}},
        {"x \\\\% y\n", 0, {"x \\\\"}},
        {"x \\\\\\% y\n", 0, {"x \\% y"}},
        // A continuation into a comment line ends the logical line.
        {"a\\\n% c\nb\n", 0, {"a", "b"}},
        {"# not % yes\n% no # x\n", PDC_FILE_HASHCMT, {"% no "}},
        {"a\\tb\\x41\\101\n", PDC_FILE_BSSUBST, {"a\tbAA"}},
        {"\r\n \n", 0, {}},
        {"", 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Lines(c.text, c.flags), c.lines) << c.text;

    bool utf8 = false;
    EXPECT_EQ(Lines("\xEF\xBB\xBF"
                    "first\nsecond\n",
                    0, &utf8),
              (L{"first", "second"}));
    EXPECT_TRUE(utf8);
    EXPECT_EQ(Lines("first\n", 0, &utf8), (L{"first"}));
    EXPECT_FALSE(utf8);

    pdc_file *sfp = OpenMem("bad \\q escape\n");
    char **list = nullptr;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_read_textfile(pdc, sfp, PDC_FILE_BSSUBST, &list)), 1574);
    EXPECT_EQ(list, nullptr);
    pdc_fclose(sfp);
}

TEST_F(File, TextReaderTakesLinesLongerThanItsBuffer)
{
    // Every 1023-byte piece of a long line is a line of its own with its own terminator:
    // more terminators than the file has bytes once the lines are long and many.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(1023 * 3, static_cast<char>('a' + i % 26)) + "\n";
    L lines = Lines(text);
    ASSERT_EQ(lines.size(), 120u);
    for (const std::string &l : lines)
        EXPECT_EQ(l.size(), 1023u);
    EXPECT_EQ(lines.back(), std::string(1023, 'n'));

    // A piece that ends in a continuation mark continues into the next piece.
    std::string joined = std::string(1022, 'x') + "\\" + "yz\n";
    EXPECT_EQ(Lines(joined), (L{std::string(1022, 'x') + "yz"}));
}

TEST_F(File, TextReaderUnderFailingAllocations)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + " \\\n continued\n";
    for (long fail = 0;; ++fail)
    {
        pdc_file *sfp = OpenMem(text);
        env.calls = 0;
        env.fail_at = fail;
        char **list = nullptr;
        int n = -1;
        int err = VTEST_ERRNUM(pdc, n = pdc_read_textfile(pdc, sfp, 0, &list));
        env.fail_at = -1;
        pdc_fclose(sfp);
        if (err == 0)
        {
            EXPECT_EQ(n, 300);
            EXPECT_STREQ(list[299], "line 299  continued");
            pdc_cleanup_split_stringlist(pdc, list);
            break;
        }
        ASSERT_EQ(err, 1000) << fail;
    }
}

TEST_F(File, StatDateOfExistingAndMissingFiles)
{
    std::string path = vtest::TempPath("dated.txt");
    vtest::WriteFile(path, "x");
    char date[PDC_TIMESTR_SIZE];
    ASSERT_TRUE(pdc_file_stat_date(pdc, path.c_str(), date));
    EXPECT_EQ(std::string(date, 2), "D:");
    EXPECT_GE(strlen(date), 17u);

    EXPECT_FALSE(pdc_file_stat_date(pdc, vtest::TempPath("undated").c_str(), date));
    EXPECT_EQ(pdc_get_errnum(pdc), 1096);

    pdc_remove_file(pdc, path.c_str());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    pdc_remove_file(pdc, path.c_str()); // a failure is only logged
}

} // namespace

namespace
{

using vtest::FileTest;

class PackedTexts : public FileTest
{
};

// Texts packed into one block (text-file lines, split items) may begin like UTF-16; their
// UTF-16 length must stop inside the text's own terminator, not run into the next one.
TEST_F(PackedTexts, TextsThatBeginLikeUtf16StayInsideTheirTerminator)
{
    static const char data[] = "\xFE\xFF\x41\nsecond line\n\xFF\xFE\x42\x43\n";
    pdc_file *sfp = pdc_fopen(pdc, "mem", nullptr, reinterpret_cast<const pdc_byte *>(data),
                              sizeof data - 1, PDC_FILE_READ);
    char **lines = nullptr;
    ASSERT_EQ(pdc_read_textfile(pdc, sfp, 0, &lines), 3);
    for (int i = 0; i < 3; ++i)
    {
        size_t n = pdc_strlen(lines[i]);
        EXPECT_LE(n, strlen(lines[i]) + 2) << "line " << i;
        char *copy = pdc_strdup_ext(pdc, lines[i], 0, "test");
        EXPECT_EQ(memcmp(copy, lines[i], strlen(lines[i])), 0);
        pdc_free(pdc, copy);
    }
    EXPECT_STREQ(lines[1], "second line");
    pdc_cleanup_split_stringlist(pdc, lines);
    pdc_fclose(sfp);

    char **items = nullptr;
    ASSERT_EQ(pdc_split_stringlist(pdc, "\xFE\xFF\x41 {b c} \xFF\xFE", nullptr,
                                   PDC_SPLIT_ISOPTLIST, &items),
              3);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(pdc_strlen(items[i]), strlen(items[i]) + 2) << "item " << i;
    EXPECT_STREQ(items[1], "b c");
    pdc_cleanup_split_stringlist(pdc, items);
}

} // namespace
