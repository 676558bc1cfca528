// Loading TrueType-family fonts for the tests: a core with the font-file errors, the
// fixture fonts of the Debian font packages, and patched copies of font images.
#ifndef VELLOX_TESTS_TT_TEST_UTIL_H
#define VELLOX_TESTS_TT_TEST_UTIL_H

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_test_util.h"
#include "support/pdf_check.h"
#include "fontfile/fnt_font.h"
#include "fontfile/tt_truetype.h"

namespace vtest
{

// A system font of a Debian package; tests skip naming the package when it is absent.
struct SystemFont
{
    const char *path;
    const char *package;
};

inline bool HaveFile(const char *path)
{
    return access(path, R_OK) == 0;
}

#define VTEST_REQUIRE_FONT(f)                                                                  \
    do                                                                                         \
    {                                                                                          \
        if (!vtest::HaveFile((f).path))                                                        \
            GTEST_SKIP() << (f).path << " missing: install the Debian package " << (f).package; \
    } while (0)

inline std::vector<unsigned char> ReadBytes(const std::string &path)
{
    std::vector<unsigned char> data;
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return data;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(fp);
    return data;
}

// A path in the test's own directory: tests running side by side never share a name.
inline std::string TmpPath(const std::string &name)
{
    return TempPath(name);
}

inline std::string WriteTmp(const std::string &name, const std::vector<unsigned char> &data)
{
    std::string path = TmpPath(name);
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp != nullptr)
    {
        fwrite(data.data(), 1, data.size(), fp);
        fclose(fp);
    }
    return path;
}

inline uint32_t GetBE32(const std::vector<unsigned char> &d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

inline void PutBE16(std::vector<unsigned char> &d, size_t at, unsigned v)
{
    d[at] = (unsigned char)(v >> 8);
    d[at + 1] = (unsigned char)v;
}

inline void PutBE32(std::vector<unsigned char> &d, size_t at, uint32_t v)
{
    PutBE16(d, at, v >> 16);
    PutBE16(d, at + 2, v & 0xFFFF);
}

// Offset of the directory entry of `tag` in a single-font image, 0 when absent.
inline size_t DirEntry(const std::vector<unsigned char> &d, const char *tag)
{
    unsigned n = (unsigned)d[4] << 8 | d[5];
    for (unsigned i = 0; i < n; ++i)
        if (memcmp(&d[12 + 16 * i], tag, 4) == 0)
            return 12 + 16 * i;
    return 0;
}

inline size_t TableOffset(const std::vector<unsigned char> &d, const char *tag)
{
    size_t e = DirEntry(d, tag);
    return e == 0 ? 0 : GetBE32(d, e + 8);
}

// A core with the font-file errors and one font-file record; the reader of the last load
// stays for inspection.
struct TTTest : CoreTest
{
    fnt_font font;
    tt_file *ttf = nullptr;
    bool subsetting = false; // the reader collects what a subset needs

    void SetUp() override
    {
        CoreTest::SetUp();
        fnt_register_errtab(pdc);
        fnt_init_font(pdc, &font);
    }
    void TearDown() override
    {
        fnt_delete_tt(ttf);
        fnt_cleanup_font(&font);
        CoreTest::TearDown();
    }

    // Reads the tables of the image now in the record: 1, or 0 with the message recorded.
    int ReadTables(bool vertical = false)
    {
        fnt_delete_tt(ttf);
        ttf = fnt_new_tt(pdc, &font);
        ttf->filename = font.filename;
        ttf->subsetting = subsetting;
        font.vertical = vertical;
        ttf->vertical = vertical;
        int rc = fnt_read_tt_tables(ttf);
        if (rc == 1)
        {
            fnt_set_tt_fontvalues(ttf);
            fnt_set_tt_fontnames(ttf);
        }
        return rc;
    }

    // Opens a file and reads its tables: the result of the first step that did not give 1.
    int Load(const std::string &path, const char *fontname = "font", bool vertical = false)
    {
        int rc = fnt_read_tt_fontfile(pdc, path.c_str(), fontname, &font, pdc_false);
        return rc != 1 ? rc : ReadTables(vertical);
    }

    // The same over a memory image that must outlive the record.
    int LoadImage(const std::vector<unsigned char> &data, const char *fontname = "font")
    {
        int rc = fnt_read_tt_image(pdc, data.data(), data.size(), "image.ttf", fontname, &font);
        if (rc != 1)
            return rc;
        font.filename = pdc_strdup(pdc, "image.ttf");
        return ReadTables();
    }

    std::string ErrMsg() { return pdc_get_errmsg(pdc); }
};

} // namespace vtest

#endif
