// Files a document names: the one place where a name taken from a document's text (an image,
// a style sheet, a nested graphic, a font, a colour profile) becomes an open file, under the
// rule that keeps the document inside its own directory.
#include "options/pdc_resource.h"

#include <limits.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "core/pdc_util.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_virtfile.h"

namespace
{

// A URL of the file scheme names a place on the machine, never one relative to the
// document.
bool is_file_url(const char *name)
{
    return pdc_strincmp_a(name, "file:", 5) == 0;
}

// Whether the disk file `sfp`, found under `found`, lies inside the directory `root` ("" the
// current one) once every symbolic link is resolved, and is the file that was opened (the
// name could have been pointed elsewhere since). Raises 1000.
bool stays_inside(pdc_core *pdc, pdc_file *sfp, const char *root, const char *found)
{
    char *hostroot = pdc_get_char_filename(pdc, *root != 0 ? root : ".");
    char *volatile hostfound = nullptr;
    volatile bool inside = false;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        hostfound = pdc_get_char_filename(pdc, found);
        char realroot[PATH_MAX], realfound[PATH_MAX];
        struct stat st;
        unsigned long long dev = 0, ino = 0;
        if (realpath(hostroot, realroot) != nullptr && realpath(hostfound, realfound) != nullptr &&
            stat(realfound, &st) == 0 && pdc_file_identity(sfp, &dev, &ino) &&
            dev == (unsigned long long)st.st_dev && ino == (unsigned long long)st.st_ino)
        {
            size_t n = strlen(realroot);
            // the root "/" ends in its separator already
            inside = strncmp(realfound, realroot, n) == 0 &&
                     (realfound[n] == '/' || (n > 0 && realroot[n - 1] == '/'));
        }
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, hostroot);
    pdc_free(pdc, hostfound);
    if (failed)
    {
        pdc_rethrow(pdc);
        return false;
    }
    return inside;
}

// Records 1008 for the name, as the search itself does for names it refuses.
pdc_file *refuse(pdc_core *pdc, const char *name)
{
    pdc_set_errmsg(pdc, 1008, pdc_errprintf(pdc, "%.256s", name), nullptr, nullptr, nullptr);
    return nullptr;
}

} // namespace

pdc_file *pdc_open_document_file(pdc_core *pdc, const char *docdir, const char *base,
                                 const char *name, const char *qualifier, pdc_off_t maxsize,
                                 char *found, pdc_bool *toolarge)
{
    found[0] = 0;
    if (toolarge != nullptr)
        *toolarge = pdc_false;
    char joined[PDC_FILENAMELEN];
    // a name too long is recorded, not raised: it is reported like a missing file
    if (!pdc_file_fullname_noraise(pdc, base, name, joined))
        return nullptr;
    if (is_file_url(name) || is_file_url(joined))
        return refuse(pdc, joined);
    // the directories the name is tried in, in their order: the document's, then the name as
    // it stands (virtual files, the current directory and the search path)
    char names[2][PDC_FILENAMELEN];
    int n = 0;
    if (!pdc_name_stays_below(joined))
    {
        // an absolute name or a parent step is taken only as the name of a virtual file
        if (pdc_find_lorv(pdc, joined, nullptr) == nullptr)
            return refuse(pdc, joined);
    }
    else if (docdir != nullptr && docdir[0] != 0 &&
             pdc_file_fullname_noraise(pdc, docdir, joined, names[n]))
        ++n;
    memcpy(names[n], joined, strlen(joined) + 1);
    ++n;
    size_t tail = strlen(joined);
    for (int i = 0; i < n; ++i)
    {
        pdc_bool big = pdc_false;
        pdc_file *sfp =
            pdc_fsearch_fopen_regular(pdc, names[i], found, qualifier, PDC_FILE_BINARY, maxsize,
                                      &big);
        if (sfp == nullptr)
        {
            if (toolarge != nullptr)
                *toolarge = big;
            // a name that is there but no regular file (a directory) is not searched further
            if (pdc_get_errnum(pdc) != 1016)
                return nullptr;
            continue;
        }
        // Found as it was asked for, on disk: inside the directory the name was joined to.
        // A file of the search path lies in a directory the client chose.
        if (pdc_file_isvirtual(sfp) || strcmp(found, names[i]) != 0)
            return sfp;
        char root[PDC_FILENAMELEN];
        size_t rootlen = strlen(names[i]) - tail;
        memcpy(root, names[i], rootlen);
        root[rootlen] = 0;
        volatile bool inside = false;
        pdc_file *volatile vsfp = sfp;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            inside = stays_inside(pdc, vsfp, root, found);
        if (pdc_catch_intern(pdc))
        {
            pdc_fclose(vsfp);
            pdc_rethrow(pdc);
            return nullptr;
        }
        if (inside)
            return vsfp;
        pdc_fclose(vsfp);
        return refuse(pdc, joined);
    }
    return nullptr;
}
