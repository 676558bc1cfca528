// The file object through which every reader of the library reads its input: a disk file
// read through stdio with 64-bit offsets, a disk file loaded into memory at opening, or a
// block of memory (a virtual file, a client buffer, or a buffer the library writes into);
// the line reader of the library's text files; and the gzip reader over such a file.
#ifndef VELLOX_PDC_FILE_H
#define VELLOX_PDC_FILE_H

#include "core/pdc_core.h"

struct pdc_file;

// Open flags: bits 0-1 the mode, then markers.
#define PDC_FILE_READ 0
#define PDC_FILE_WRITE 1
#define PDC_FILE_APPEND 2
#define PDC_FILE_UPDATE 3
#define PDC_FILE_MODEMASK 3
#define PDC_FILE_TEXT 4    // text file at the caller; no effect on opening
#define PDC_FILE_BINARY 16 // stdio mode "rb" instead of "r" for reading
#define PDC_FILE_MMAP 32   // read mode only: load a disk file below the mapping limit at once

// Flags of pdc_read_textfile.
#define PDC_FILE_BSSUBST 1 // resolve backslash escape sequences in every line
#define PDC_FILE_KEEPLF 2  // join continued lines with a line feed
#define PDC_FILE_HASHCMT 4 // "#" starts a comment instead of "%"

// Transfers of disk files are split into pieces of this size.
#define PDC_FILE_BUFSIZE 1048576

// Line buffer of the text-file reader.
#define PDC_FILE_LINEBUFSIZE 1024

// ---- opening and closing --------------------------------------------------------------------

// Opens a file. With data or a size other than 0 it is a memory file (read mode uses the
// block in place and locks the virtual file of that name; write and append copy it into an
// owned growing block), else a disk file. `qualifier` ("font ", "UPR ", or null) is put
// before "file" in messages. Null on failure with the open error recorded, not raised
// (1009..1066, see pdc_get_fopen_errnum). Raises 1926 for PDC_FILE_MMAP with another mode.
pdc_file *pdc_fopen(pdc_core *pdc, const char *filename, const char *qualifier,
                    const pdc_byte *data, size_t size, int flags);

// Closes and frees the file; null does nothing. Does not raise.
void pdc_fclose(pdc_file *sfp);

// The checked stdio open: refuses directories (EISDIR) and anything that is neither a
// regular file nor a character device (ENOENT) before fopen. Null with errno set on failure.
FILE *pdc_fopen_logg(pdc_core *pdc, const char *filename, const char *mode);
// The result of fclose (0, or EOF when buffered bytes could not be written).
int pdc_fclose_logg(pdc_core *pdc, FILE *fp);

// A zeroed record holding only the core, for a stream opened elsewhere (the log file).
pdc_file *pdc_alloc_aux_diskfile(pdc_core *pdc);
void pdc_set_aux_diskfile(pdc_file *sfp, FILE *fp, int flags);

// ---- reading and writing ---------------------------------------------------------------------

size_t pdc_fread(void *ptr, size_t size, size_t nmemb, pdc_file *sfp);
// Raises 1952 for a file opened for reading, 1057/1055 when a disk write falls short.
size_t pdc_fwrite(const void *ptr, size_t size, size_t nmemb, pdc_file *sfp);
size_t pdc_fwrite_data(pdc_file *sfp, const void *data, size_t len);
int pdc_fgetc(pdc_file *sfp);
int pdc_feof(pdc_file *sfp);
int pdc_ferror(pdc_file *sfp);

// stdio transfers in pieces of at most PDC_FILE_BUFSIZE; the number of bytes moved.
size_t pdc__fread(void *ptr, size_t size, size_t nmemb, FILE *fp);
size_t pdc__fwrite(const void *ptr, size_t size, size_t nmemb, FILE *fp);

// origin 0 start, 1 current, 2 end. 0 or -1. Memory files in read mode do not grow.
int pdc_fseek(pdc_file *sfp, pdc_off_t offset, int origin);
pdc_off_t pdc_ftell(pdc_file *sfp);
pdc_off_t pdc_file_size(pdc_file *sfp);

// Empties a writable memory file; a size other than 0 sets its capacity.
void pdc_freset(pdc_file *sfp, size_t size);

// ---- whole files -------------------------------------------------------------------------------

// The whole contents, owned by the file (freed by pdc_fclose). A disk file in read mode is
// read into memory and its stream closed. Raises 1926 when no data results.
const pdc_byte *pdc_freadall(pdc_file *sfp, size_t *filelen);

// A copy of the whole contents (a 0 byte follows the data), owned by the caller. Raises 1926
// for a file not opened for reading.
pdc_byte *pdc_freadall_copy(pdc_file *sfp, size_t *filelen);

// With `allocate`, a new block with the rest of the stream from its start and a 0 byte after
// it (owned by the caller), or null when a non-empty stream yields nothing; without, only
// the length. Raises out-of-memory.
pdc_byte *pdc_read_file(pdc_core *pdc, FILE *fp, pdc_off_t *filelen, pdc_bool allocate);

// ---- text files
// ----------------------------------------------------------------------------------

// One physical line (without CR or LF) of at most size - 1 bytes, or null at the end.
char *pdc_fgetline(char *s, int size, pdc_file *sfp);

// Reads the logical lines of a text file (comments, continuations, trimming; see the flags).
// Returns their number and stores the list in *linelist (null when there are none); free it
// with pdc_cleanup_split_stringlist, like a split string list. Raises out-of-memory and the
// escape errors with PDC_FILE_BSSUBST.
int pdc_read_textfile(pdc_core *pdc, pdc_file *sfp, int flags, char ***linelist);

// Gives the next line of a text file to a parser, null at the end.
typedef const char *(*pdc_textline_source)(void *opaque);
// A parser of the lines of a text file found at `path`; `isutf8` tells that the file began
// with a UTF-8 byte-order mark.
typedef void *(*pdc_textfile_parser)(pdc_core *pdc, const char *path, pdc_bool isutf8,
                                     pdc_textline_source next, void *opaque, void *arg);

// ---- accessors and small services ------------------------------------------------------------

const char *pdc_file_name(pdc_file *sfp);
pdc_core *pdc_file_getpdc(pdc_file *sfp);
pdc_bool pdc_file_isvirtual(pdc_file *sfp);
// True for a file held in memory, and for a disk stream that is a regular file (checked on the
// stream itself, not on its name).
pdc_bool pdc_file_isregular(pdc_file *sfp);
pdc_bool pdc_file_isutf8(pdc_file *sfp);
// The device and inode of a disk stream, to tell which file a name led to: false for a file
// held in memory. Does not raise.
pdc_bool pdc_file_identity(pdc_file *sfp, unsigned long long *dev, unsigned long long *ino);

// -1 when `flag` is 0 and the last error is 1016 (file not found), else 0.
int pdc_file_notfound_status(pdc_core *pdc, int flag);

// 1 with the modification time as a PDF date in `date` (at least 32 bytes) when the file
// exists; 0 with 1096/1094 recorded otherwise.
pdc_bool pdc_file_stat_date(pdc_core *pdc, const char *filename, char *date);

// Removes a disk file; failures are only logged.
void pdc_remove_file(pdc_core *pdc, const char *filename);

// The error number for the current errno after a failed open (base 1010 reading, 1012
// writing). Raises 1940 when errno is 0.
int pdc_get_fopen_errnum(pdc_core *pdc, int errnum);
// Records the open error of `filename` without raising it.
void pdc_set_fopen_errmsg(pdc_core *pdc, int errnum, const char *qualifier, const char *filename);
// Records 1057 (1055 without system text) for a write to `filename` that failed with `err`.
void pdc_set_fwrite_errmsg(pdc_core *pdc, const char *filename, int err);

// Sets the mapping limit from the option "mmiolimit" (megabytes) of a parse result.
struct pdc_option_result;
void pdc_set_mmiolimit(pdc_core *pdc, pdc_option_result *resopts);

// ---- gzip reader --------------------------------------------------------------------------------

struct gz_stream;

// Decompressed bytes one reader delivers at most unless set otherwise: an input that
// inflates beyond it is refused as damaged.
#define PDC_GZ_MAXSIZE_DEFAULT ((pdc_off_t)256 * 1024 * 1024)

// A reader when the file is a gzip stream; null when it is not (or is empty), the file then
// at its start again, or when its header is unusable (1059 recorded, the file at its start).
// Raises 1000 (zlib's state too).
gz_stream *pdc_gzopen(pdc_file *sfp);
// Bytes delivered (0 at the end), or -1 with 1056 or 1059 recorded. Raises 1000 when zlib's
// window cannot be allocated.
long pdc_gzread(gz_stream *gz, void *buf, size_t len);
// The limit of decompressed bytes; reading past it fails with 1059 (code -4).
void pdc_gzset_maxsize(gz_stream *gz, pdc_off_t maxsize);
// Frees the reader (the file stays open) and returns its last status.
int pdc_gzclose(gz_stream *gz);

#endif
