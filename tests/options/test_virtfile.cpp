// Virtual files: creation, options, locks through open files, information and clones.
#include <string.h>

#include <string>

#include "file_test_util.h"
#include "options/pdc_file.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

namespace
{

// Exercises named memory blocks that a core holds as files, following each from creation through
// use to deletion. Tests create a file, open or clone it, and read its state back through Info.
// The lock count links these steps: opening a virtual file raises it, closing lowers it, and a
// clone in another core holds a lock on its source. Deletion returns 1 when the name is gone and
// -1 while a lock remains, so users must be released before their file.
class Virt : public vtest::FileTest
{
  protected:
    double Info(const char *name, const char *key) { return pdc__info_lorv(pdc, name, key); }
};

TEST_F(Virt, CreateRefusesMissingDataAndDuplicateNames)
{
    static const char data[] = "%PDF-1.7";
    struct Case
    {
        const void *data;
        size_t size;
        int errnum;
        const char *msg;
    } bad[] = {
        {data, 0, 1260, "No data supplied (size = 0)"},
        {nullptr, 8, 1260, "No data supplied (data = NULL)"},
    };
    for (const Case &c : bad)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc__create_lorv(pdc, "f.pdf", c.data, c.size, "")), c.errnum);
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
    }
    // A refused creation leaves no entry behind, so the name "f.pdf" is still free for the next
    // call.
    EXPECT_EQ(Info(nullptr, "filecount"), 0);

    pdc__create_lorv(pdc, "f.pdf", data, 8, nullptr);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc__create_lorv(pdc, "f.pdf", data, 8, "")), 1060);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't create virtual file 'f.pdf' (name already exists)");
    EXPECT_EQ(Info(nullptr, "filecount"), 1);
    EXPECT_EQ(pdc__delete_lorv(pdc, "f.pdf"), 1);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc__create_lorv(pdc, "f.pdf", data, 8, "")), 0);
    // Names compare exactly.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc__create_lorv(pdc, "F.pdf", data, 8, "")), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc__create_lorv(pdc, "g", data, 8, "nosuchoption")), 1400);
    // An unknown option makes the creation fail as a whole; the file is not kept with default
    // settings.
    EXPECT_EQ(Info("g", "exists"), 0);
    // Deleting a name that does not exist also returns 1: only a locked file makes the deletion
    // fail.
    EXPECT_EQ(pdc__delete_lorv(pdc, "never-created"), 1);
}

TEST_F(Virt, OpenFilesLockTheirVirtualFile)
{
    static const char data[] = "font bytes";
    pdc__create_lorv(pdc, "font.ttf", data, 10, "");
    // The caller passes the bytes itself, yet the open file takes a lock because its name matches
    // an existing virtual file.
    pdc_file *sfp = pdc_fopen(pdc, "font.ttf", "font ", reinterpret_cast<const pdc_byte *>(data),
                              10, PDC_FILE_READ);
    ASSERT_NE(sfp, nullptr);
    EXPECT_EQ(Info("font.ttf", "lockcount"), 1);
    EXPECT_EQ(pdc__delete_lorv(pdc, "font.ttf"), -1);
    EXPECT_EQ(Info("font.ttf", "exists"), 1);
    pdc_fclose(sfp);
    EXPECT_EQ(Info("font.ttf", "lockcount"), 0);
    EXPECT_EQ(pdc__delete_lorv(pdc, "font.ttf"), 1);

    // A memory file whose name only later becomes a virtual file took no lock and gives
    // none back.
    sfp = pdc_fopen(pdc, "late", nullptr, reinterpret_cast<const pdc_byte *>(data), 10,
                    PDC_FILE_READ);
    pdc__create_lorv(pdc, "late", data, 10, "");
    // This lock makes a wrong release visible: if closing sfp unlocked by name alone, the count
    // would fall from 1 to 0.
    pdc_lock_lorv(pdc, "late");
    pdc_fclose(sfp);
    EXPECT_EQ(Info("late", "lockcount"), 1);
    pdc_unlock_lorv(pdc, "late");
    // Unlocking an unknown name returns false and raises nothing.
    EXPECT_FALSE(pdc_unlock_lorv(pdc, "nothing"));
}

TEST_F(Virt, CopyAndDeletedataOptions)
{
    char block[6] = "hello";
    pdc__create_lorv(pdc, "copy", block, 5, "copy");
    // The caller's block is overwritten after the creation, so reading "hello" below proves that
    // the file has bytes of its own.
    memcpy(block, "XXXXX", 5);
    size_t size = 0;
    const pdc_byte *data = pdc_get_lorv_data(pdc, "copy", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), size), "hello");
    EXPECT_EQ(Info("copy", "iscopy"), 1);
    EXPECT_EQ(Info("copy", "deldata"), 0);

    // deletedata hands the block to the library, which frees it through the core.
    char *owned = static_cast<char *>(pdc_malloc(pdc, 4, "test"));
    memcpy(owned, "abcd", 4);
    // A boolean option can be written with a value or as a bare name, which switches it on, as
    // "deletedata" alone does further down.
    pdc__create_lorv(pdc, "owned", owned, 4, "deletedata=true isebcdic");
    EXPECT_EQ(Info("owned", "deldata"), 1);
    EXPECT_EQ(Info("owned", "iscopy"), 0);
    // Keywords are compared without regard to case, unlike file names.
    EXPECT_EQ(Info("owned", "SIZE"), 4);
    EXPECT_EQ(pdc__delete_lorv(pdc, "owned"), 1);
    // A second owned block stays for the core deletion, which frees it too (no leak).
    owned = static_cast<char *>(pdc_malloc(pdc, 4, "test"));
    pdc__create_lorv(pdc, "owned2", owned, 4, "deletedata");
}

TEST_F(Virt, InformationQueries)
{
    pdc__create_lorv(pdc, "a", "abc", 3, "");
    // For a missing file "exists" gives 0, while size, lockcount and iscopy give -1, which keeps a
    // missing file apart from one whose count is 0. "filecount" concerns the whole core and needs
    // no name.
    struct Case
    {
        const char *name;
        const char *key;
        double value;
    } cases[] = {
        {nullptr, "filecount", 1}, {"a", "exists", 1},  {"b", "exists", 0},
        {"a", "size", 3},          {"b", "size", -1},   {"b", "lockcount", -1},
        {"a", "LockCount", 0},     {"b", "iscopy", -1}, {"", "filecount", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Info(c.name, c.key), c.value) << c.key;

    // Bad arguments raise instead of returning -1: an empty, null or unknown keyword, and a
    // missing file name for a query about a single file.
    struct Bad
    {
        const char *name;
        const char *key;
        int errnum;
        const char *msg;
    } bad[] = {
        {"a", "", 1100, "Parameter 'keyword' is empty"},
        {"a", nullptr, 1100, "Parameter 'keyword' is empty"},
        {"a", "length", 1110, "String parameter 'keyword' has bad value 'length'"},
        {"", "size", 1100, "Parameter 'filename' is empty"},
        {nullptr, "exists", 1100, "Parameter 'filename' is empty"},
    };
    for (const Bad &b : bad)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, Info(b.name, b.key)), b.errnum);
        EXPECT_STREQ(pdc_get_errmsg(pdc), b.msg);
    }
}

TEST_F(Virt, ClonesKeepTheirSourceAlive)
{
    char *block = static_cast<char *>(pdc_malloc(pdc, 5, "test"));
    memcpy(block, "clone", 5);
    pdc__create_lorv(pdc, "shared", block, 5, "deletedata");

    pdc_core *target = env.NewCore();
    pdc_clone_filesystem(target, pdc);
    size_t size = 0;
    const pdc_byte *data = pdc_get_lorv_data(target, "shared", &size);
    // The clone shares the source's bytes instead of copying them, so the two pointers are equal.
    // This is why the source has to outlive the clone.
    EXPECT_EQ(data, reinterpret_cast<const pdc_byte *>(block));
    EXPECT_EQ(pdc__info_lorv(target, "shared", "lockcount"), 0);
    // The source stays the owner of the block. Were deldata also 1 in the target, both cores would
    // free the same memory.
    EXPECT_EQ(pdc__info_lorv(target, "shared", "deldata"), 0);

    // While the clone exists the source cannot go.
    EXPECT_EQ(pdc__delete_lorv(pdc, "shared"), -1);
    // No data is passed here, so the content can come only from the cloned file, found by its
    // name.
    pdc_file *sfp = pdc_fsearch_fopen(target, "shared", nullptr, nullptr, 0);
    ASSERT_NE(sfp, nullptr);
    EXPECT_EQ(pdc_fgetc(sfp), 'c');
    pdc_fclose(sfp);

    // The clone has to go first: its deletion gives back the lock on the source, and only then
    // does the second deletion return 1 instead of -1.
    EXPECT_EQ(pdc__delete_lorv(target, "shared"), 1);
    EXPECT_EQ(pdc__delete_lorv(pdc, "shared"), 1);

    // Deleting the target core gives its locks back as well.
    pdc__create_lorv(pdc, "again", "x", 1, "");
    pdc_clone_filesystem(target, pdc);
    // The lock of the clone is counted in the source core, whereas the clone's own count started
    // at 0 above.
    EXPECT_EQ(pdc__info_lorv(pdc, "again", "lockcount"), 1);
    pdc_delete_core(target);
    EXPECT_EQ(pdc__delete_lorv(pdc, "again"), 1);
}

} // namespace
