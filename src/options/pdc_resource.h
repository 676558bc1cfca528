// Resource categories, the resource file, the SearchPath and the file search that every
// reader of the library uses: virtual files first, then the name as given, then every
// SearchPath directory from the last added to the first.
#ifndef VELLOX_PDC_RESOURCE_H
#define VELLOX_PDC_RESOURCE_H

#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"

struct pdc_file;

enum pdc_rescategory
{
    pdc_SearchPath = 0,
    pdc_Encoding = 1,
    pdc_FontAFM = 2,
    pdc_FontPFM = 3,
    pdc_FontOutline = 4,
    pdc_FontnameAlias = 5,
    pdc_HostFont = 6,
    pdc_ICCProfile = 7,
    pdc_StandardOutputIntent = 8,
    pdc_CMap = 9,
    pdc_CodeList = 10,
    pdc_GlyphList = 11,
    pdc_GlyphMapping = 12,
    pdc_rescategory_count = 13
};

// The category name of a code, or null.
const char *pdc_get_rescategory_name(int rescat);
// The code of a category name (any case), or -1.
int pdc_get_rescategory_code(const char *name);

// The resource state, created when missing. Raises out-of-memory.
pdc_reslist *pdc_get_reslist(pdc_core *pdc);
// Frees the resource state; nothing when there is none.
void pdc_delete_reslist(pdc_core *pdc);

// Adds, replaces or (with name and value both empty) removes the whole category. Without a
// value, "name=value" is split for the categories that store one; a name defined again gets
// the new value. `handling` and `codepage` choose the conversion of file names (PDC_FNH_UNSET:
// the core's own); `flags` PDC_CONV_ISUTF8 says the entry is UTF-8 (a marked resource file).
// Raises 1218 and 1219 for bad entries, 1100 from the file-name conversion.
void pdc_add_resource_ext(pdc_core *pdc, int rescat, const char *name, const char *value,
                          int handling, int codepage, int flags);
void pdc_add_resource(pdc_core *pdc, int rescat, const char *name, const char *value);

// The value of the entry of that name (empty for categories without values), or null.
const char *pdc_find_resource(pdc_core *pdc, int rescat, const char *name);
// The name of the first entry with that value, or null.
const char *pdc_find_resource_name(pdc_core *pdc, int rescat, const char *value);
// The name of the first entry whose name equals `name` when spaces and ASCII case are
// ignored ("DejaVu Sans" for DejaVuSans), or null. Borrowed: valid while the entry is.
const char *pdc_find_resource_loosely(pdc_core *pdc, int rescat, const char *name);
// Entry `nr` (from 1) as "name = value" or the name alone, in a rotating parameter buffer;
// an empty text when there is none.
const char *pdc_find_resource_nr(pdc_core *pdc, int rescat, int nr);
// Number of entries of a category (after the resource file was read).
int pdc_get_resource_count(pdc_core *pdc, int rescat);

// The parameter "resourcefile": a non-empty name replaces the stored one and has the file
// read (again) at the next resource operation.
void pdc_set_resourcefile(pdc_core *pdc, const char *filename);
const char *pdc_get_resourcefile(pdc_core *pdc);

// Reads the resource file once (after each setting of its name): `filename`, else the
// environment variable VELLOXRESOURCEFILE, else vellox.upr through the file search, whose
// absence is no error. Adds the default SearchPath entries once before. All or nothing: a
// read that fails leaves every category as it was and is tried again (and fails again) at
// the next resource operation. Raises the open error of a named file that cannot be found,
// 1218 and 1219 for bad entries, 1000.
void pdc_read_resourcefile(pdc_core *pdc, const char *filename);

// Writes every entry in resource-file form so that the reader gives them back. Raises the
// open error, 1219 for an entry that the format cannot carry (a "=" in a name or value, a
// line break), and write errors.
void pdc_write_resourcefile(pdc_core *pdc, const char *filename);

// Calls pdc_find_files for every SearchPath directory, last entry first.
void pdc_enumerate_searchpath(pdc_core *pdc, void *arg1, void *arg2, pdc_find_files_cb cb);

// Copies every entry of `src` into `pdc` (a new core), which then reads no resource file.
void pdc_clone_reslist(pdc_core *pdc, pdc_core *src);

// Finds and opens a file: a virtual file of that name, the name as given, then name below
// every SearchPath directory (last added first). `fullname` (PDC_FILENAMELEN bytes, or null)
// receives the name found or last tried. Null when nothing opens, with the error recorded
// and not raised: 1008 for an empty name, "." or "..", 1068 for a name (or a directory and
// the name) of 1024 bytes or more, else the open error, normally 1016.
pdc_file *pdc_fsearch_fopen(pdc_core *pdc, const char *filename, char *fullname,
                            const char *qualifier, int flags);

// Whether pdc_fsearch_fopen may find a file whose name begins with `prefix`: false only when
// no virtual file, no entry of the current directory and none of a SearchPath directory
// begins so (ignoring ASCII case), so that a reader trying many extensions of a name no file
// has can skip them. The directories' entries are kept and read again once a directory
// changed. Raises 1000.
pdc_bool pdc_fsearch_may_find(pdc_core *pdc, const char *prefix);

// pdc_fsearch_fopen for readers that take a whole file: a disk file found must be a regular
// file (devices and pipes never end), checked on the stream opened, and no file may exceed
// `maxsize` bytes. Null otherwise, with 1016 recorded for the qualifier and `filename`;
// *toolarge (when given) tells that the file was refused for its size.
pdc_file *pdc_fsearch_fopen_regular(pdc_core *pdc, const char *filename, char *fullname,
                                    const char *qualifier, int flags, pdc_off_t maxsize,
                                    pdc_bool *toolarge);

// Opens a file that a document names (an image, a style sheet, a nested graphic, a font, a
// colour profile): `name` with the base `base` (an xml:base, or null) applied, looked for
// below `docdir` (the directory of the document's file, "" or null for the current one),
// then as it stands (virtual files, the current directory and the search path). The rule
// that keeps a document to its own directory: an absolute name or a parent step names only
// a virtual file, a file: URL nothing; a disk file must be a regular file of at most
// `maxsize` bytes and, found beside the document or in the current directory, must lie
// inside that directory once symbolic links are resolved. Returns the open file (owned by
// the caller) with the name found in `found` (PDC_FILENAMELEN bytes); null with the error
// recorded, not raised: 1008 for a name that leaves the directory, 1068 for one too long,
// 1016 for a missing file, no regular file or one beyond the cap (*toolarge, when given,
// tells the last), else the open error. Raises 1000.
pdc_file *pdc_open_document_file(pdc_core *pdc, const char *docdir, const char *base,
                                 const char *name, const char *qualifier, pdc_off_t maxsize,
                                 char *found, pdc_bool *toolarge);

// Finds a text file with the file search (`qualifier` names it in messages), reads its
// logical lines (pdc_read_textfile `flags`) and hands them to `parse` with `arg`; returns
// what parse returns. Null when the file holds no lines, or when it is not found: *found
// (when given) is then false and the search's error stays recorded. `fullname`
// (PDC_FILENAMELEN bytes, or null) receives the path found.
void *pdc_parse_textfile(pdc_core *pdc, const char *filename, const char *qualifier, int flags,
                         char *fullname, pdc_bool *found, pdc_textfile_parser parse, void *arg);

// Searches dirname/name (binary reading): the full name found as temporary memory, or null.
// With `pfp` the file stays open and is handed back, else it is closed. Raises 1068.
const char *pdc_detect_filename(pdc_core *pdc, const char *dirname, const char *name,
                                const char *qualifier, pdc_file **pfp);

#endif
