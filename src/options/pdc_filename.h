// File names: the file-name handling, client names to internal UTF-8 and internal names to
// the host form, joining and cutting paths, temporary files and small file services.
#ifndef VELLOX_PDC_FILENAME_H
#define VELLOX_PDC_FILENAME_H

#include <sys/stat.h>

#include "core/pdc_core.h"

// Longest full file name with its terminating 0.
#define PDC_FILENAMELEN 1024

// Directory separator written between a directory and a name.
#define PDC_PATHSEP "/"

// The parameter "filenamehandling": a keyword (legacy, honorlang, unicode) or an encoding
// name. Raises 1047 for anything else.
void pdc_set_filenamehandling(pdc_core *pdc, const char *name);

// The name of the current handling (a keyword, an encoding or a code page), the default
// when none is set. Does not raise beyond out-of-memory.
const char *pdc_get_filenamehandling(pdc_core *pdc);

// Runs the default when unset and resolves the keyword codes into encoding codes.
void pdc_check_filenamehandling(pdc_core *pdc);

// A client file name (8-bit in the handling's encoding, UTF-8 with or without mark, or
// UTF-16 with `len` > 0) as internal UTF-8, a new heap text owned by the caller.
// `handling` other than -9 becomes the core's handling. Raises 1100 (naming `paramname`)
// for a null or empty name.
char *pdc_convert_filename_ext(pdc_core *pdc, const char *filename, int len, const char *paramname,
                               int handling, int codepage, int flags);
char *pdc_convert_filename(pdc_core *pdc, const char *filename, int len, const char *paramname,
                           int flags);

// The host form of an internal name: a new heap text the caller frees (pdc_free). Every
// system call on a file name goes through it. Does not raise beyond out-of-memory.
char *pdc_get_char_filename(pdc_core *pdc, const char *filename);
char *pdc_get_host_filename(pdc_core *pdc, const char *filename);

// dirname "/" basename (the name alone without a directory) into fullname[PDC_FILENAMELEN].
// Raises 1068 for a result of 1024 bytes or more, before anything is copied.
void pdc_file_fullname(pdc_core *pdc, const char *dirname, const char *basename, char *fullname);
// The same, but a name too long is only recorded as 1068 (fullname empty) and gives false.
bool pdc_file_fullname_noraise(pdc_core *pdc, const char *dirname, const char *basename,
                               char *fullname);
// The same as a new heap text owned by the caller.
char *pdc_file_fullname_mem(pdc_core *pdc, const char *dirname, const char *basename);
// dirname "/" basename extension as a new heap text owned by the caller.
char *pdc_file_concat(pdc_core *pdc, const char *dirname, const char *basename,
                      const char *extension);
// The same into buf[PDC_FILENAMELEN]; raises 1068 when it does not fit.
const char *pdc_file_concat_buf(pdc_core *pdc, char *buf, const char *dirname, const char *basename,
                                const char *extension);

// True when `name` stays below the directory it is looked up in: not absolute (no leading
// "/" or "\") and no ".." component between either separator. Does not raise.
bool pdc_name_stays_below(const char *name);

// In place: the last component; the last component behind a kept UTF-8 mark (into buf of at
// least the path's length + 4); the directory part (empty without separator); the name cut
// at its last period; backslashes turned into slashes.
const char *pdc_file_strip_dirs(const char *pathname);
char *pdc_file_strip_dirs_bom(const char *pathname, char *buf);
char *pdc_file_strip_name(char *pathname);
char *pdc_file_strip_ext(char *filename);
char *pdc_file_fix_separators(char *pathname);

// A new temporary file, created empty and exclusively (mode 0600) in `dirname`, else in
// TMPDIR, else in /tmp; returns its full name in `outbuf` (PDC_FILENAMELEN bytes) or, when
// that is null, as a new heap text. The name is 13 random capital letters and ".TMP".
// Raises 1068 for a name too long and 1012-family open errors when it cannot be created.
char *pdc_temppath(pdc_core *pdc, char *outbuf, const char *inbuf, size_t inlen,
                   const char *dirname);
// The same file kept open for reading and writing: the stream is the caller's (fclose), as
// is the name in *name (pdc_free; the caller removes the file). Raises as pdc_temppath; a
// failure leaves no file behind.
FILE *pdc_tempfile_open(pdc_core *pdc, const char *dirname, char **name);

// Writes a block to a new file: bytes written, 0 when it cannot be opened (error recorded).
size_t pdc_write_file(pdc_core *pdc, const char *filename, const char *qualifier,
                      const pdc_byte *content, size_t len, int flags);
// Size of a disk file, 0 (with a warning) when it cannot be opened.
pdc_off_t pdc_file_size_byname(pdc_core *pdc, const char *filename, const char *qualifier);

// stat of the host form of a name: 0, or errno.
int pdc_stat_filename(pdc_core *pdc, const char *filename, struct stat *st);

// 0 stat failed otherwise, 1 missing, 2 regular file, 3 directory, 4 anything else.
int pdc_check_file(pdc_core *pdc, const char *filename);
// 1 on success, 0 with 1067 recorded.
int pdc_mkdir(pdc_core *pdc, const char *path);
// Records 1067 for a failed system call on a path.
void pdc_set_syscall_errmsg(pdc_core *pdc, const char *syscall, const char *path);

// Calls `cb` (arg1, arg2, entry name) for every entry of a directory but "." and "..", until
// it returns non-zero; returns that result (0 for none or a directory that cannot be read).
typedef int (*pdc_find_files_cb)(void *arg1, void *arg2, const char *name);
int pdc_find_files(pdc_core *pdc, const char *dirname, void *arg1, void *arg2,
                   pdc_find_files_cb cb);

#endif
