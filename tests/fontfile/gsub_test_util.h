// Glyph substitution over fixture fonts: the font read into a record, its 'GSUB' table kept
// apart as the font layer keeps it, and the substitution state over that copy.
#ifndef VELLOX_TESTS_GSUB_TEST_UTIL_H
#define VELLOX_TESTS_GSUB_TEST_UTIL_H

#include <fstream>
#include <initializer_list>
#include <sstream>

#include "core/pdc_logg.h"
#include "fontfile/tt_test_util.h"
#include "support/warning_log.h"

namespace vtest
{

inline std::string GsubFixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/gsub/" + name;
}

// The bytes of one table of a single-font file, empty when absent.
inline std::vector<unsigned char> TableBytes(const std::string &path, const char *tag)
{
    std::vector<unsigned char> d = ReadBytes(path);
    size_t e = d.size() >= 12 ? DirEntry(d, tag) : 0;
    if (e == 0)
        return {};
    uint32_t off = GetBE32(d, e + 8), len = GetBE32(d, e + 12);
    return std::vector<unsigned char>(d.begin() + off, d.begin() + off + len);
}

struct GsubTest : TTTest
{
    std::vector<unsigned char> table;
    fnt_gidsubst *gs = nullptr;

    void TearDown() override
    {
        fnt_delete_gidsubst(gs);
        gs = nullptr;
        TTTest::TearDown();
    }

    // Reads the font and creates the state: the error raised, 0 for none.
    int Open(const std::string &path)
    {
        if (Load(path) != 1)
            return -1;
        table = TableBytes(path, "GSUB");
        return VTEST_ERRNUM(pdc, gs = fnt_create_gidsubst(pdc, &font, table.data(), table.size()));
    }

    static void SetFeatures(char *set, std::initializer_list<const char *> names)
    {
        memset(set, 0, FNT_FEATURE_BYTES);
        for (const char *n : names)
        {
            int code = fnt_get_feature_code(n);
            EXPECT_GE(code, 0) << n;
            if (code >= 0)
                pdc_setbit(set, code);
        }
        pdc_setbit(set, 0); // the request changed
    }

    // Selects the features for the script and language names and applies them.
    std::vector<int> Shape(std::initializer_list<const char *> features,
                           const std::vector<int> &glyphs, const char *script = "_none",
                           const char *language = "_none", int *substituted = nullptr)
    {
        char set[FNT_FEATURE_BYTES];
        SetFeatures(set, features);
        std::vector<pdc_ushort> in(glyphs.begin(), glyphs.end());
        std::vector<int> result;
        auto run = [&]()
        {
            int max = fnt_select_gsub_features(gs, set, fnt_get_script_code(script),
                                               fnt_get_language_code(language));
            int n = 0, sub = 0;
            const pdc_ushort *out = fnt_apply_gsub(gs, in.data(), (int)in.size(), max, &n, &sub);
            result.assign(out, out + n);
            if (substituted != nullptr)
                *substituted = sub;
        };
        int err = VTEST_ERRNUM(pdc, run());
        EXPECT_EQ(err, 0) << ErrMsg();
        return result;
    }

    WarningLogFile warnings;
    void StartWarningLog() { warnings.Start(pdc); }
    std::string WarningLog() const { return warnings.Text(); }
    static int Count(const std::string &text, const std::string &what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

} // namespace vtest

#endif
