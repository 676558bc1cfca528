// Files and small helpers of the writer. The file calls stand in for the
// core's file layer: stdio with the library's open and write error numbers.
#include "output/pdc_output_priv.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

FILE *pdc_out_fopen(pdc_core *pdc, const char *filename, const char *mode)
{
    errno = 0;
    struct stat st;
    if (stat(filename, &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            errno = EISDIR;
        else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
            errno = ENOENT;
    }
    else
    {
        errno = 0;
    }
    if (errno != 0)
        return nullptr;
    FILE *fp = fopen(filename, mode);
    pdc_logg_cond(pdc, 3, trc_filesearch, "\t\t%p opened, errno=%d\n", (void *)fp, errno);
    return fp;
}

int pdc_out_fopen_errnum(int base, int err)
{
    bool reading = base == 1010;
    switch (err)
    {
    case ENOENT:
        return reading ? 1016 : 1018;
    case EACCES:
        return reading ? 1020 : 1022;
    case EEXIST:
        return 1032;
    case EISDIR:
        return reading ? 1028 : 1030;
    case ENFILE:
    case EMFILE:
        return reading ? 1024 : 1026;
    case ENOSPC:
        return 1036;
    case EDQUOT:
        return reading ? 1064 : 1066;
    case ENAMETOOLONG:
        return 1034;
    default:
        return base;
    }
}

void pdc_out_set_fopen_errmsg(pdc_core *pdc, int base, const char *qualifier, const char *filename,
                              int err)
{
    int errnum = pdc_out_fopen_errnum(base, err);
    const char *name = pdc_errprintf(pdc, "%.256s", filename ? filename : "");
    if (errnum == base && err != 0)
    {
        const char *text = strerror(err);
        const char *code = pdc_errprintf(pdc, "%d", err);
        if (text != nullptr && *text != 0)
            pdc_set_errmsg(pdc, base == 1010 ? 1009 : 1015, qualifier, name, code, text);
        else
            pdc_set_errmsg(pdc, base == 1010 ? 1011 : 1013, qualifier, name, code, nullptr);
        return;
    }
    pdc_set_errmsg(pdc, errnum, qualifier, name, nullptr, nullptr);
}

void pdc_out_set_write_errmsg(pdc_core *pdc, const char *filename, int err)
{
    const char *text = err != 0 ? strerror(err) : nullptr;
    const char *code = pdc_errprintf(pdc, "%d", err);
    if (text != nullptr && *text != 0)
        pdc_set_errmsg(pdc, 1057, filename, code, text, nullptr);
    else
        pdc_set_errmsg(pdc, 1055, filename, code, nullptr, nullptr);
}

size_t pdc_out_fwrite(const void *data, size_t size, FILE *fp)
{
    // Pieces of at most 1 MB, so that a failing device is noticed early.
    const size_t piece = 1048576;
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size)
    {
        size_t n = size - done < piece ? size - done : piece;
        size_t w = fwrite(p + done, 1, n, fp);
        done += w;
        if (w != n)
            break;
    }
    return done;
}

void pdc_out_assert_fail(pdc_core *pdc, const char *file, int line)
{
    const char *base = strrchr(file, '/');
    pdc_error(pdc, 1926, base ? base + 1 : file, pdc_errprintf(pdc, "%d", line), nullptr, nullptr);
}
