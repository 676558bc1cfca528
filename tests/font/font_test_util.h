// Font tests: fonts loaded through the C API, their records read through the library's
// font vector, documents checked by qpdf and poppler.
#ifndef VELLOX_TESTS_FONT_TEST_UTIL_H
#define VELLOX_TESTS_FONT_TEST_UTIL_H

#include <sys/stat.h>

#include <string>

#include "../document/doc_test_util.h"
#include "font/pdf_font.h"

namespace vtest
{

// The DejaVu Sans of Debian's fonts-dejavu-core, for the tests that need a TrueType file.
inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline bool FileExists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

struct FontTest : DocTest
{
    pdf_font *Font(int handle) { return pdf_get_font(p, handle); }

    // The error number and message of one load (the object is renewed after a raise).
    int LoadErr(const std::string &name, const std::string &enc, const std::string &opts,
                std::string *msg, int *handle = nullptr)
    {
        int h = -2;
        int errnum = Errnum([&] { h = PDF_load_font(p, name.c_str(), 0, enc.c_str(), opts.c_str()); },
                            msg);
        if (handle != nullptr)
            *handle = h;
        if (errnum == 0 && h == -1)
        {
            errnum = PDF_get_errnum(p);
            *msg = PDF_get_errmsg(p);
        }
        return errnum;
    }
};

} // namespace vtest

#endif
