// The file object: disk files through stdio, disk files loaded at opening, memory files;
// whole-file reads and the line reader of the library's text files.
#include "options/pdc_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "options/pdc_encoding.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"

#include "options/pdc_virtfile.h"

// One open file in one of three states: a stdio stream (fp set), a disk file loaded whole into
// memory (fp null, mapped 1), or a memory file (fp null, mapped 0). The reading, seeking and
// telling functions test fp first and fall back to the four block pointers. Without a stream the
// pointers keep data <= pos <= end <= limit, and code that moves one of them must preserve that
// order.
struct pdc_file
{
    pdc_core *pdc;
    // Own copy of the name, freed by free_record. pdc_fclose needs it to unlock the virtual file,
    // and it is null in records from pdc_alloc_aux_diskfile.
    char *filename;
    // The open stream, or null once the contents live in memory. free_record does not close it, so
    // whoever drops a record must have closed the stream first.
    FILE *fp;
    unsigned mode : 2;     // PDC_FILE_READ .. PDC_FILE_UPDATE
    unsigned mapped : 1;   // whole disk file held in memory since opening
    unsigned ownedbuf : 1; // data block belongs to the record
    unsigned locked : 1;   // holds a lock on the virtual file of its name
    pdc_byte *data;
    // One past the last valid byte. The file's length is end - data, and it grows when a write or
    // a seek passes it.
    pdc_byte *end;
    pdc_byte *pos;
    // One past the last allocated byte. The space from end to limit is spare room that pdc_fwrite
    // fills before it has to enlarge the block.
    pdc_byte *limit;
    // Growth step of pdc_fwrite. It is 0 for an update block and a loaded file, and pdc_fwrite
    // picks a value the first time such a block has to grow.
    size_t incr;
    // Set by pdc_read_textfile from the first line it reads; until then it holds the zero of the
    // allocation.
    pdc_bool isutf8;
};
// Records come zeroed from pdc_calloc and go through pdc_free, and a raised error leaves by
// longjmp. No destructor would ever run, so a member that needs one must not be added.
static_assert(std::is_trivially_destructible_v<pdc_file>);

#define PDC_FILE_MINCHUNK 1024

static const char *file_kind(const pdc_file *sfp)
{
    if (sfp->fp != nullptr)
        return "disk";
    return sfp->mapped ? "mapped" : "memory";
}

// The two headers each name the callback type for text lines. The check stops the build if they
// drift apart, since a function of one type is meant to be usable as the other.
static_assert(std::is_same_v<pdc_textline_source, pdc_line_source>);

static const char *nonnull(const char *s)
{
    return s != nullptr ? s : "";
}

// Records a failed system call on a file: `withtext` with the system's text of `err`, else
// `bare`; $1 the name, $2 the code, $3 the text.
static void set_syserr_msg(pdc_core *pdc, int withtext, int bare, const char *name, int err)
{
    // errno 0 (a short write of a client's procedure) has no system text worth showing
    const char *text = err != 0 ? strerror(err) : nullptr;
    const char *code = pdc_errprintf(pdc, "%d", err);
    if (text != nullptr)
        pdc_set_errmsg(pdc, withtext, name, code, text, nullptr);
    else
        pdc_set_errmsg(pdc, bare, name, code, nullptr, nullptr);
}

void pdc_set_fwrite_errmsg(pdc_core *pdc, const char *filename, int err)
{
    set_syserr_msg(pdc, 1057, 1055, filename, err);
}

// ---- open errors --------------------------------------------------------------------------------

int pdc_get_fopen_errnum(pdc_core *pdc, int errnum)
{
    // The base number tells the direction: 1010 stands for reading, anything else for writing.
    // Most cases then pick one of two messages, for example EACCES gives 1020 for reading and 1022
    // for writing.
    bool reading = errnum == 1010;
    switch (errno)
    {
    // errno 0 means that no system call has failed, so there is no reason to report and error 1940
    // is raised. Callers must therefore restore errno before they come here.
    case 0:
        pdc_error(pdc, 1940, nullptr, nullptr, nullptr, nullptr);
        return errnum;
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
        return errnum;
    }
}

void pdc_set_fopen_errmsg(pdc_core *pdc, int errnum, const char *qualifier, const char *filename)
{
    // errno is saved first because strerror and the formatting below may change it.
    int err = errno;
    const char *text = strerror(err);
    const char *code = pdc_errprintf(pdc, "%d", err);
    // Only the two general numbers are refined here, by whether the system has a text: 1010
    // becomes 1009 or 1011, and 1012 becomes 1015 or 1013. A specific number such as 1016 passes
    // through unchanged.
    if (errnum == 1010)
        errnum = text != nullptr ? 1009 : 1011;
    else if (errnum == 1012)
        errnum = text != nullptr ? 1015 : 1013;
    pdc_set_errmsg(pdc, errnum, nonnull(qualifier), filename, code, nonnull(text));
}

// ---- stdio
// ----------------------------------------------------------------------------------------

// `addr` is the stream's address as text: the stream may be closed already.
static void trace_stream(pdc_core *pdc, const char *addr, int fd, const char *what)
{
    // The logging calls may change errno, which callers still want to inspect, so it is saved here
    // and put back at the end.
    int err = errno;
    pdc_logg(pdc, "\t\t");
    pdc_logg_time(pdc);
    pdc_logg(pdc, "%s %s, fileno=%d, errno=%d\n", addr, what, fd, err);
    errno = err;
}

FILE *pdc_fopen_logg(pdc_core *pdc, const char *filename, const char *mode)
{
    // Logging can raise: the host name and the stream are held under a try level.
    char *volatile host = nullptr;
    // These locals change after setjmp and are read after a longjmp. Without volatile their values
    // would be indeterminate in the catch block, and the stream or the name could leak.
    FILE *volatile fp = nullptr;
    volatile int err = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        host = pdc_get_char_filename(pdc, filename);
        struct stat st;
        errno = 0;
        // fopen can succeed on a directory when reading, so the kind of file is checked
        // beforehand. Directories give EISDIR, and anything but a regular file or a character
        // device gives ENOENT; in both cases fopen is skipped and null is returned with that
        // errno.
        if (stat(host, &st) == 0)
        {
            if (S_ISDIR(st.st_mode))
                errno = EISDIR;
            else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
                errno = ENOENT;
        }
        else
            errno = 0;

        // A failing stat is not treated as an error, because a file opened for writing may not
        // exist yet. errno is back at 0 then, and fopen itself decides and sets the final reason.
        if (errno == 0)
        {
            pdc_logg_cond(pdc, 3, trc_filesearch, "open file \"%s\":\n", filename);
            fp = fopen(host, mode);
        }
        // Taken right after the attempt, since tracing and freeing the name follow. It is put back
        // just before the return, and pdc_fopen builds its message from it.
        err = errno;
        if (pdc_logg_is_enabled(pdc, 3, trc_filesearch))
        {
            char addr[32];
            snprintf(addr, sizeof addr, "%p", (void *)fp);
            trace_stream(pdc, addr, fp != nullptr ? fileno(fp) : -1, "opened");
        }
    }
    if (pdc_catch_intern(pdc))
    {
        if (fp != nullptr)
            fclose(fp);
        pdc_free(pdc, host);
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_free(pdc, host);
    errno = err;
    return fp;
}

int pdc_fclose_logg(pdc_core *pdc, FILE *fp)
{
    bool trace = pdc_logg_is_enabled(pdc, 3, trc_filesearch);
    char addr[32];
    // The descriptor number and the address text are taken while the stream is still open; after
    // fclose neither fileno nor the pointer may be used.
    int fd = fileno(fp);
    if (trace)
        snprintf(addr, sizeof addr, "%p", (void *)fp);
    int rc = fclose(fp);
    if (trace)
        trace_stream(pdc, addr, fd, "closed");
    return rc;
}

// Moves size * nmemb bytes in pieces of at most PDC_FILE_BUFSIZE, stopping at the first
// short piece; the number of bytes moved.
template <typename Byte, typename Op>
static size_t transfer(Byte *p, size_t size, size_t nmemb, FILE *fp, Op op)
{
    // If size * nmemb does not fit into size_t, nothing is moved and the result is 0, instead of a
    // wrapped, too small amount being moved.
    size_t total;
    if (__builtin_mul_overflow(size, nmemb, &total))
        return 0;
    size_t done = 0;
    while (done < total)
    {
        size_t piece = total - done < PDC_FILE_BUFSIZE ? total - done : PDC_FILE_BUFSIZE;
        // The item size passed on is 1, so the item count returned by fread or fwrite is a byte
        // count and can be added to done directly.
        size_t moved = op(p + done, 1, piece, fp);
        done += moved;
        if (moved < piece)
            break;
    }
    return done;
}

size_t pdc__fread(void *ptr, size_t size, size_t nmemb, FILE *fp)
{
    return transfer(static_cast<char *>(ptr), size, nmemb, fp, fread);
}

size_t pdc__fwrite(const void *ptr, size_t size, size_t nmemb, FILE *fp)
{
    return transfer(static_cast<const char *>(ptr), size, nmemb, fp, fwrite);
}

// ---- loading a disk file at opening
// ---------------------------------------------------------------

// Reads a regular file up to the mapping limit into a block the record owns. A real mapping
// would crash the process with SIGBUS when another process truncates the file while it is
// read; a copy taken once is immune, and only the bytes actually read count. 1 on success;
// 0 (with warning 1092 for a failing system call) sends the caller on to stdio.
static pdc_bool load_file(pdc_core *pdc, pdc_file *sfp, const char *filename)
{
    // The descriptor and the host name are held across allocations, traces and a warning,
    // all of which can raise; the block belongs to the record as soon as it exists.
    char *volatile host = nullptr;
    // Descriptor 0 is valid, so -1 marks "not open" and both clean-up paths test for fd >= 0.
    volatile int fd = -1;
    volatile pdc_bool ok = pdc_false;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        host = pdc_get_char_filename(pdc, filename);
        pdc_logg_cond(pdc, 3, trc_filesearch, "\t\tmapping file \"%s\" into memory\n", host);

        // Names the system call that failed. It stays null for a file that is merely unsuitable
        // (not regular, or above the limit), which is logged but gives no warning.
        const char *failed = nullptr;
        int syserr = 0;
        fd = open(host, O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0)
        {
            failed = "open";
            syserr = errno;
        }
        else if (fstat(fd, &st) != 0)
        {
            failed = "fstat";
            syserr = errno;
        }
        else if (!S_ISREG(st.st_mode))
            pdc_logg_cond(pdc, 1, trc_filesearch, "\t\tmap file \"%s\": not a regular file\n",
                          host);
        else if ((uint64_t)st.st_size > pdc->mmiolimit)
            pdc_logg_cond(pdc, 1, trc_filesearch,
                          "\t\tmap file \"%s\": not mapping because file is too big "
                          "(file size %zu, mmio limit %zu)\n",
                          host, (size_t)st.st_size, (size_t)pdc->mmiolimit);
        else
        {
            size_t size = (size_t)st.st_size;
            size_t got = 0;
            int err = 0;
            // One byte more than the file size, for the zero byte set after the last byte read.
            // That byte lies outside the length, as end points at it. It also keeps the request
            // above zero for an empty file.
            pdc_byte *buf = static_cast<pdc_byte *>(pdc_malloc(pdc, size + 1, "pdc_map_file"));
            // The record takes the block over before the first read, so that free_record releases
            // it if a later trace raises and pdc_fopen cleans up.
            sfp->data = buf;
            sfp->ownedbuf = 1;
            while (got < size)
            {
                // read may deliver less than asked for, so the loop goes on until size bytes have
                // arrived. An interrupted call is repeated, and a result of 0 means the file has
                // become shorter, in which case got becomes the length.
                ssize_t n = read(fd, buf + got, size - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                {
                    err = errno;
                    break;
                }
                if (n == 0)
                    break;
                got += (size_t)n;
            }
            if (err != 0)
            {
                // The record is returned to its empty state before the block is freed. pdc_fopen
                // goes on to use it with a stdio stream, and free_record would otherwise free the
                // block a second time.
                sfp->data = nullptr;
                sfp->ownedbuf = 0;
                pdc_free(pdc, buf);
                syserr = err;
                failed = "read";
            }
            else
            {
                buf[got] = 0;
                sfp->pos = buf;
                sfp->end = sfp->limit = buf + got;
                ok = pdc_true;
                pdc_logg_cond(pdc, 3, trc_filesearch,
                              "\t\tmapped file \"%s\" successfully into memory at %p\n", host,
                              (void *)buf);
            }
        }
        if (failed != nullptr)
            pdc_warning(pdc, 1092, filename, failed, pdc_errprintf(pdc, "%d", syserr), nullptr);
    }
    if (pdc_catch_intern(pdc))
    {
        if (fd >= 0)
            close(fd);
        pdc_free(pdc, host);
        pdc_rethrow(pdc);
        return pdc_false;
    }
    if (fd >= 0)
        close(fd);
    pdc_free(pdc, host);
    return ok;
}

// ---- opening and closing
// -------------------------------------------------------------------------

static void free_record(pdc_file *sfp)
{
    // The core pointer is copied out first because the last call frees the record that holds it. A
    // block of the caller (ownedbuf 0) is left alone.
    pdc_core *pdc = sfp->pdc;
    if (sfp->ownedbuf)
        pdc_free(pdc, sfp->data);
    pdc_free(pdc, sfp->filename);
    pdc_free(pdc, sfp);
}

pdc_file *pdc_fopen(pdc_core *pdc, const char *filename, const char *qualifier,
                    const pdc_byte *data, size_t size, int flags)
{
    // Clears the recorded error, so that after a null result the error found there belongs to this
    // call.
    pdc_set_errmsg(pdc, 0, nullptr, nullptr, nullptr, nullptr);
    int mode = flags & PDC_FILE_MODEMASK;
    // Loading into memory is a read-only service: writes to the copy would never reach the disk.
    // The combination with another mode raises 1926.
    if ((flags & PDC_FILE_MMAP) != 0 && mode != PDC_FILE_READ)
    {
        pdc_error(pdc, 1926, "pc_file", pdc_errprintf(pdc, "%d", __LINE__), nullptr, nullptr);
        return nullptr;
    }

    pdc_file *sfp = nullptr;
    // The catch block may rely only on this volatile copy. It is reset to null together with sfp
    // once the record is freed, otherwise a raise while the error message is built would free the
    // record twice.
    pdc_file *volatile vsfp = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        sfp = static_cast<pdc_file *>(pdc_calloc(pdc, sizeof(pdc_file), "pdc_fopen"));
        vsfp = sfp;
        sfp->pdc = pdc;
        sfp->filename = pdc_strdup_ext(pdc, filename, 0, "pdc_fopen");
        sfp->mode = (unsigned)mode;

        // A block or a nonzero size selects a memory file, and the name is then only a label. With
        // null and 0 the name is opened on disk.
        if (data != nullptr || size > 0)
        {
            if (mode == PDC_FILE_WRITE || mode == PDC_FILE_APPEND)
            {
                // At least one byte is allocated, so data is not null even for an empty memory
                // file. Initial contents are copied and the position is set behind them, so the
                // first write adds to them in both modes.
                size_t cap = size > 0 ? size : 1;
                sfp->data = static_cast<pdc_byte *>(pdc_calloc(pdc, cap, "pdc_fopen"));
                sfp->ownedbuf = 1;
                sfp->pos = sfp->end = sfp->data;
                if (data != nullptr)
                {
                    memcpy(sfp->data, data, size);
                    sfp->pos = sfp->end = sfp->data + size;
                }
                sfp->limit = sfp->data + cap;
                // For example, 300 initial bytes give a step of 1024, and 5000 initial bytes give
                // a step of 5000.
                sfp->incr = size > PDC_FILE_MINCHUNK ? size : PDC_FILE_MINCHUNK;
            }
            else
            {
                // Reading and updating work on the caller's block: there must be one.
                if (data == nullptr)
                    pdc_error(pdc, 1926, "pc_file", pdc_errprintf(pdc, "%d", __LINE__), nullptr,
                              nullptr);
                // The caller's block is used in place and must outlive the record. The const is
                // cast away for update mode, where pdc_fwrite may change bytes within the block;
                // read mode refuses writes.
                sfp->data = sfp->pos = const_cast<pdc_byte *>(data);
                sfp->end = sfp->limit = sfp->data + size;
                // The lock is the last step of this branch, and its result is remembered so that
                // pdc_fclose unlocks just what was locked here.
                if (mode == PDC_FILE_READ && filename != nullptr)
                    sfp->locked = pdc_lock_lorv(pdc, filename) ? 1 : 0;
            }
        }
        else if ((flags & PDC_FILE_MMAP) != 0 && filename != nullptr &&
                 load_file(pdc, sfp, filename))
        {
            sfp->mapped = 1;
        }
        else
        {
            // Indexed by mode, so the order must follow the mode constants: read, write, append,
            // update. Reading is the one mode with a text form, which PDC_FILE_BINARY turns into
            // "rb".
            static const char *const stdio_modes[] = {"r", "wb", "ab", "rb+"};
            const char *smode =
                mode == PDC_FILE_READ && (flags & PDC_FILE_BINARY) != 0 ? "rb" : stdio_modes[mode];
            sfp->fp = filename != nullptr ? pdc_fopen_logg(pdc, filename, smode) : nullptr;
            if (sfp->fp == nullptr)
            {
                // Without a name no system call was made, so ENOENT is supplied as the reason. The
                // value is kept across free_record and restored, because the two message functions
                // below read errno.
                int err = filename != nullptr ? errno : ENOENT;
                free_record(sfp);
                sfp = nullptr;
                vsfp = nullptr;
                errno = err;
                int base = mode == PDC_FILE_READ ? 1010 : 1012;
                pdc_set_fopen_errmsg(pdc, pdc_get_fopen_errnum(pdc, base), qualifier,
                                     nonnull(filename));
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        if (vsfp != nullptr)
            free_record(vsfp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return sfp;
}

void pdc_fclose(pdc_file *sfp)
{
    if (sfp == nullptr)
        return;
    pdc_core *pdc = sfp->pdc;
    // The traces of closing and unlocking can raise: the record goes in any case.
    pdc_file *volatile vsfp = sfp;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The stream is detached from the record before it is closed. pdc_fclose_logg calls fclose
        // before it traces, so when the trace raises the stream is already gone and only the
        // record is left to free.
        FILE *fp = sfp->fp;
        sfp->fp = nullptr;
        if (fp != nullptr)
            pdc_fclose_logg(pdc, fp);
        else if (sfp->locked)
        {
            sfp->locked = 0;
            pdc_unlock_lorv(pdc, sfp->filename);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        free_record(vsfp);
        pdc_rethrow(pdc);
        return;
    }
    free_record(sfp);
}

// An empty record for streams opened elsewhere: no name, no block, and read mode until
// pdc_set_aux_diskfile fills it in.
pdc_file *pdc_alloc_aux_diskfile(pdc_core *pdc)
{
    pdc_file *sfp = static_cast<pdc_file *>(pdc_calloc(pdc, sizeof(pdc_file), "pdc_fopen"));
    sfp->pdc = pdc;
    return sfp;
}

// Points the record at another stream and can be called repeatedly. The previous stream is not
// closed here and stays with the caller.
void pdc_set_aux_diskfile(pdc_file *sfp, FILE *fp, int flags)
{
    sfp->fp = fp;
    sfp->mode = (unsigned)(flags & PDC_FILE_MODEMASK);
    sfp->mapped = (flags & PDC_FILE_MMAP) != 0;
}

// ---- reading
// --------------------------------------------------------------------------------------

size_t pdc_fread(void *ptr, size_t size, size_t nmemb, pdc_file *sfp)
{
    if (sfp->fp != nullptr)
        return pdc__fread(ptr, size, nmemb, sfp->fp);

    size_t total;
    // An exhausted file, a zero item size and an overflowing product give 0 and leave the position
    // alone. The test for size also protects the division below.
    if (sfp->pos >= sfp->end || size == 0 || __builtin_mul_overflow(size, nmemb, &total))
        return 0;
    size_t left = (size_t)(sfp->end - sfp->pos);
    if (total > left)
    {
        // Only whole items are delivered. With 10 bytes left, size 4 and nmemb 5, nmemb becomes 2
        // and 8 bytes are copied; the last 2 bytes stay unread.
        nmemb = left / size;
        total = nmemb * size;
    }
    if (total > 0)
        memcpy(ptr, sfp->pos, total);
    sfp->pos += total;
    return nmemb;
}

int pdc_fgetc(pdc_file *sfp)
{
    if (sfp->fp != nullptr)
        return fgetc(sfp->fp);
    if (sfp->pos >= sfp->end)
        return -1;
    return *sfp->pos++;
}

int pdc_feof(pdc_file *sfp)
{
    if (sfp->fp != nullptr)
        return feof(sfp->fp);
    // Without a stream this is true as soon as the last byte has been taken, whereas feof turns
    // true only after a read has run into the end. Loops should therefore test the read result
    // rather than rely on this.
    return sfp->pos >= sfp->end;
}

int pdc_ferror(pdc_file *sfp)
{
    if (sfp->fp != nullptr)
        return ferror(sfp->fp);
    return 0;
}

// ---- memory-file growth -----------------------------------------------------------------------

// Makes the block at least `needed` bytes long (capacity end moved as given), keeping the
// data. A client block of mode update is copied first: the library never writes past the end
// of a block it does not own.
static void resize_block(pdc_file *sfp, size_t newcap)
{
    pdc_core *pdc = sfp->pdc;
    // The positions are kept as offsets, because the block may move and the old pointers are then
    // invalid. newcap must not be below the used length: the callers pass a larger one, or empty
    // the file first.
    size_t endoff = (size_t)(sfp->end - sfp->data);
    size_t posoff = (size_t)(sfp->pos - sfp->data);
    pdc_byte *block;
    if (sfp->ownedbuf)
        block = static_cast<pdc_byte *>(pdc_realloc(pdc, sfp->data, newcap, "pdc_fwrite"));
    else
    {
        block = static_cast<pdc_byte *>(pdc_malloc(pdc, newcap, "pdc_fwrite"));
        if (endoff > 0)
            memcpy(block, sfp->data, endoff);
        // From here on the record has its own copy: the caller's block no longer sees further
        // writes, and free_record releases the copy.
        sfp->ownedbuf = 1;
    }
    sfp->data = block;
    sfp->end = block + endoff;
    sfp->pos = block + posoff;
    sfp->limit = block + newcap;
}

// ---- seeking ------------------------------------------------------------------------------------

int pdc_fseek(pdc_file *sfp, pdc_off_t offset, int origin)
{
    if (sfp->fp != nullptr)
        return fseeko(sfp->fp, (off_t)offset, origin);

    pdc_off_t length = (pdc_off_t)(sfp->end - sfp->data);
    // Origin 0 counts from the start and 1 from the current position, like SEEK_SET and SEEK_CUR;
    // any other value counts from the end.
    pdc_off_t base = origin == 0 ? 0 : origin == 1 ? (pdc_off_t)(sfp->pos - sfp->data) : length;
    pdc_off_t target;
    // A sum that overflows or lies before the start is refused, and the position stays as it was.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return -1;
    if (target <= length)
    {
        sfp->pos = sfp->data + target;
        return 0;
    }
    // Seeking past the end enlarges a writable memory file, but fails for a file opened for
    // reading.
    if (sfp->mode == PDC_FILE_READ || (uint64_t)target > SIZE_MAX)
        return -1;

    size_t newend = (size_t)target;
    size_t oldend = (size_t)length;
    if (newend > (size_t)(sfp->limit - sfp->data) || !sfp->ownedbuf)
        resize_block(sfp, newend);
    // The gap is filled with zeros, since fresh or reused memory may hold anything. With 10 bytes
    // of data a seek to 25 clears bytes 10 to 24, and end and pos both become 25.
    memset(sfp->data + oldend, 0, newend - oldend);
    sfp->end = sfp->pos = sfp->data + newend;
    return 0;
}

pdc_off_t pdc_ftell(pdc_file *sfp)
{
    if (sfp->fp != nullptr)
        return (pdc_off_t)ftello(sfp->fp);
    return (pdc_off_t)(sfp->pos - sfp->data);
}

pdc_off_t pdc_file_size(pdc_file *sfp)
{
    if (sfp->fp != nullptr)
    {
        // The size is found by seeking to the end, so the position is remembered and restored for
        // the reads that follow.
        off_t here = ftello(sfp->fp);
        if (fseeko(sfp->fp, 0, SEEK_END) != 0)
            return -1;
        off_t size = ftello(sfp->fp);
        fseeko(sfp->fp, here, SEEK_SET);
        return (pdc_off_t)size;
    }
    return (pdc_off_t)(sfp->end - sfp->data);
}

// ---- writing
// ---------------------------------------------------------------------------------------

size_t pdc_fwrite(const void *ptr, size_t size, size_t nmemb, pdc_file *sfp)
{
    pdc_core *pdc = sfp->pdc;
    size_t total;
    if (__builtin_mul_overflow(size, nmemb, &total))
        return 0;
    if (sfp->mode == PDC_FILE_READ)
    {
        pdc_error(pdc, 1952, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }

    if (sfp->fp != nullptr)
    {
        size_t written = pdc__fwrite(ptr, size, nmemb, sfp->fp);
        // A short write to disk is not returned to the caller: it is recorded with the system's
        // reason and raised. errno has to be read before any other call can change it.
        if (written < total)
        {
            pdc_set_fwrite_errmsg(pdc, nonnull(sfp->filename), errno);
            pdc_rethrow(pdc);
        }
        return written;
    }

    // In append mode each write goes to the end, even after a seek to somewhere else.
    if (sfp->mode == PDC_FILE_APPEND)
        sfp->pos = sfp->end;
    size_t posoff = (size_t)(sfp->pos - sfp->data);
    // The capacity needed counts from the current position, not from the end: overwriting bytes in
    // the middle needs no room, and end moves only if the write passes it.
    size_t need = pdc_add_size(pdc, posoff, total, "pdc_fwrite");
    size_t cap = (size_t)(sfp->limit - sfp->data);
    if (need > cap)
    {
        if (sfp->incr == 0)
            sfp->incr = cap > PDC_FILE_MINCHUNK ? cap : PDC_FILE_MINCHUNK;
        size_t newcap = pdc_add_size(pdc, cap, sfp->incr, "pdc_fwrite");
        // The step doubles until it reaches PDC_FILE_BUFSIZE, which keeps the number of
        // reallocations low for many small writes. With that constant above 1024, an empty file
        // (capacity 1, step 1024) that needs 2000 bytes first tries 1025, doubles the step to 2048
        // and settles on 3073.
        for (;;)
        {
            if (sfp->incr < PDC_FILE_BUFSIZE)
                sfp->incr *= 2;
            if (need <= newcap)
                break;
            newcap = pdc_add_size(pdc, newcap, sfp->incr, "pdc_fwrite");
        }
        resize_block(sfp, newcap);
    }

    // sfp->pos is read only now because resize_block may have moved the block. The test avoids
    // passing a null pointer to memcpy for an empty write.
    if (total > 0)
        memcpy(sfp->pos, ptr, total);
    sfp->pos += total;
    if (sfp->pos > sfp->end)
        sfp->end = sfp->pos;
    return nmemb;
}

size_t pdc_fwrite_data(pdc_file *sfp, const void *data, size_t len)
{
    return pdc_fwrite(data, 1, len, sfp);
}

// Empties a writable memory file for reuse and, with a nonzero size, gives it that capacity. Size
// 0 keeps the present block. Streams, loaded files and files opened for reading are left
// untouched.
void pdc_freset(pdc_file *sfp, size_t size)
{
    if (sfp->fp != nullptr || sfp->mapped || sfp->mode == PDC_FILE_READ)
        return;
    size_t cap = (size_t)(sfp->limit - sfp->data);
    if (size != 0 && size != cap)
    {
        // Emptied before resizing, so that a smaller size cannot leave end or pos beyond the new
        // block.
        sfp->pos = sfp->end = sfp->data;
        resize_block(sfp, size);
    }
    sfp->pos = sfp->end = sfp->data;
    sfp->incr = size > PDC_FILE_MINCHUNK ? size : PDC_FILE_MINCHUNK;
}

// ---- whole files
// ------------------------------------------------------------------------------------

pdc_byte *pdc_read_file(pdc_core *pdc, FILE *fp, pdc_off_t *filelen, pdc_bool allocate)
{
    *filelen = 0;
    if (fseeko(fp, 0, SEEK_END) != 0)
        return nullptr;
    off_t len = ftello(fp);
    fseeko(fp, 0, SEEK_SET);
    if (len < 0)
        return nullptr;
    // Without allocation the caller just wants the length: it is in *filelen, and the null result
    // does not mean failure here.
    if (!allocate)
    {
        *filelen = (pdc_off_t)len;
        return nullptr;
    }
    // One more byte is needed for the terminator, so a length of SIZE_MAX would already wrap the
    // allocation size to 0.
    if ((uint64_t)len >= SIZE_MAX)
    {
        pdc_error(pdc, 1000, "pdc_read_file", pdc_errprintf(pdc, "%lld", (long long)len), nullptr,
                  nullptr);
        return nullptr;
    }
    pdc_byte *content = static_cast<pdc_byte *>(pdc_malloc(pdc, (size_t)len + 1, "pdc_read_file"));
    size_t got = pdc__fread(content, 1, (size_t)len, fp);
    // Nothing read from a file that has a length counts as failure. A partial read is accepted
    // with its real length, and an empty file gives a valid block that holds just the zero byte.
    if (len > 0 && got == 0)
    {
        pdc_free(pdc, content);
        return nullptr;
    }
    content[got] = 0;
    *filelen = (pdc_off_t)got;
    return content;
}

// Returns a block that stays with the record and is gone after pdc_fclose; a caller who needs it
// longer uses pdc_freadall_copy. A stream opened for reading is read whole and turned into an
// in-memory record, while other records simply hand out their present block.
const pdc_byte *pdc_freadall(pdc_file *sfp, size_t *filelen)
{
    pdc_core *pdc = sfp->pdc;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tAttempting to read whole file \"%s\"\n",
                  nonnull(sfp->filename));
    // Determined before the stream is closed below, since the log line should name where the bytes
    // came from.
    const char *kind = file_kind(sfp);
    if (sfp->fp != nullptr && sfp->mode == PDC_FILE_READ)
    {
        pdc_off_t len = 0;
        pdc_byte *content = pdc_read_file(pdc, sfp->fp, &len, pdc_true);
        if (content != nullptr)
        {
            // The record owns the contents before the traced close, which can raise.
            FILE *fp = sfp->fp;
            sfp->fp = nullptr;
            sfp->data = content;
            // The position goes to the end, as if the stream had been read through. A later
            // pdc_fgetc needs a pdc_fseek first.
            sfp->end = sfp->pos = sfp->limit = content + len;
            sfp->ownedbuf = 1;
            pdc_fclose_logg(pdc, fp);
        }
    }
    if (sfp->data == nullptr && sfp->end == nullptr)
    {
        pdc_error(pdc, 1926, "pc_file", pdc_errprintf(pdc, "%d", __LINE__), nullptr, nullptr);
        return nullptr;
    }
    *filelen = (size_t)(sfp->end - sfp->data);
    pdc_logg_cond(pdc, 1, trc_filesearch, "\t%zu bytes read from %s file, contents=%p\n", *filelen,
                  kind, (void *)sfp->data);
    return sfp->data;
}

// Returns a separate block that the caller must free with pdc_free. Unlike pdc_freadall it keeps
// the stream open, and it raises 1926 for files not opened for reading.
pdc_byte *pdc_freadall_copy(pdc_file *sfp, size_t *filelen)
{
    pdc_core *pdc = sfp->pdc;
    if (sfp->mode != PDC_FILE_READ)
    {
        pdc_error(pdc, 1926, "pc_file", pdc_errprintf(pdc, "%d", __LINE__), nullptr, nullptr);
        return nullptr;
    }
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tAttempting to create copy of whole file \"%s\"\n",
                  nonnull(sfp->filename));
    pdc_byte *content;
    if (sfp->fp != nullptr)
    {
        pdc_off_t len = 0;
        content = pdc_read_file(pdc, sfp->fp, &len, pdc_true);
        *filelen = (size_t)len;
    }
    else
    {
        size_t len = (size_t)(sfp->end - sfp->data);
        content = static_cast<pdc_byte *>(pdc_malloc(pdc, len + 1, "pdc_freadall_copy"));
        if (len > 0)
            memcpy(content, sfp->data, len);
        content[len] = 0;
        *filelen = len;
    }
    pdc_logg_cond(pdc, 1, trc_filesearch, "\t%zu bytes copied from %s file, contents=%p\n",
                  *filelen, file_kind(sfp), (void *)content);
    return content;
}

// ---- text files ---------------------------------------------------------------------------------

char *pdc_fgetline(char *s, int size, pdc_file *sfp)
{
    int c = pdc_fgetc(sfp);
    if (c == EOF)
        return nullptr;
    int i = 0;
    for (;;)
    {
        if (c == '\n')
            break;
        if (c == '\r')
        {
            c = pdc_fgetc(sfp);
            // A CR on its own also ends a line, so the character read after it belongs to the next
            // line and is put back. In memory it is enough to step pos back, because that
            // character was just taken from there.
            if (c != '\n' && c != EOF)
            {
                if (sfp->fp != nullptr)
                    ungetc(c, sfp->fp);
                else
                    --sfp->pos;
            }
            break;
        }
        s[i++] = (char)c;
        if (i >= size - 1)
            break;
        c = pdc_fgetc(sfp);
        if (c == EOF)
            break;
    }
    s[i] = 0;
    return s;
}

// Applies comments and the continuation mark to one piece in place. Returns its new length
// and sets *continued when the piece ends in an escaped line break.
static size_t scan_piece(char *s, size_t n, char comment, bool keeplf, bool *continued)
{
    *continued = false;
    size_t i = 0;
    while (i < n)
    {
        if (s[i] != '\\' && s[i] != comment)
        {
            ++i;
            continue;
        }
        // Counts the backslashes in a row, since their parity decides: an odd run escapes what
        // follows it, an even run is just pairs of literal backslashes.
        size_t run = 0;
        while (i + run < n && s[i + run] == '\\')
            ++run;
        size_t next = i + run;
        if (next < n && s[next] == comment)
        {
            // After an even run the comment character is active and the piece ends before it. The
            // backslashes in front of it are kept as they are.
            if (run % 2 == 0)
            {
                n = next;
                s[n] = 0;
                break;
            }
            // Each pair of backslashes becomes one, the escaping backslash goes.
            size_t drop = run / 2 + 1;
            // With '%' as the comment character, an "a" followed by three backslashes and "%" has
            // run 3 and next 4, so drop is 2 and one backslash and the "%" remain. The moved
            // length includes the terminating zero, and i continues behind the "%" so that it is
            // not taken for a comment.
            memmove(s + next - drop, s + next, n - next + 1);
            n -= drop;
            i = next - drop + 1;
            continue;
        }
        // An odd run at the very end escapes the line break. For "ab" and three backslashes n goes
        // from 5 to 4; the last place then becomes the line feed if that is to be kept, or is cut
        // off, which leaves "ab" and one backslash.
        if (next == n && run % 2 == 1)
        {
            n -= run / 2;
            if (keeplf)
                s[n - 1] = '\n';
            else
                --n;
            s[n] = 0;
            *continued = true;
            break;
        }
        i = next;
    }
    return n;
}

int pdc_read_textfile(pdc_core *pdc, pdc_file *sfp, int flags, char ***linelist)
{
    *linelist = nullptr;
    pdc_off_t filesize = pdc_file_size(sfp);
    if (filesize <= 0)
        return 0;

    char comment = (flags & PDC_FILE_HASHCMT) != 0 ? '#' : '%';
    bool keeplf = (flags & PDC_FILE_KEEPLF) != 0;

    // Lines are collected as offsets into one growing block and turned into pointers at the
    // end, so the block may move while it grows: a file of long lines cut into pieces needs
    // more terminators than the file has bytes.
    char *volatile block = nullptr;
    // offsets[0] is kept for the block itself (the split-list layout), the lines' offsets
    // into the block follow until the end.
    char **volatile offsets = nullptr;
    size_t used = 0;
    // A first estimate for the text block: the file size plus one, capped at half the address
    // range so that adding half of it during growth cannot overflow.
    size_t cap = (size_t)filesize < SIZE_MAX / 2 ? (size_t)filesize + 1 : SIZE_MAX / 2;
    int nlines = 0;
    int maxlines = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char buf[PDC_FILE_LINEBUFSIZE];
        bool continuing = false;
        bool first = true;
        block = static_cast<char *>(pdc_calloc(pdc, cap, "pdc_read_textfile"));

        while (pdc_fgetline(buf, PDC_FILE_LINEBUFSIZE, sfp) != nullptr)
        {
            char *s = buf;
            if (first)
            {
                first = false;
                // The byte order mark can only stand at the start of the first line. It is skipped
                // before trimming and before the comment test, which would otherwise not see a
                // comment character in the first column.
                sfp->isutf8 = strncmp(s, "\xEF\xBB\xBF", 3) == 0;
                if (sfp->isutf8)
                    s += 3;
            }
            // A continuation piece is trimmed on the right only, so its leading blanks stay as the
            // separator from the text before. s is used further on, so trimming has to leave the
            // text at s.
            size_t n = strlen(continuing ? pdc_str_rtrim(s) : pdc_str_trim(s));
            // An empty line or a comment line also ends an open continuation: the next piece
            // starts a new line.
            if (n == 0 || *s == comment)
            {
                continuing = false;
                continue;
            }

            bool continued;
            n = scan_piece(s, n, comment, keeplf, &continued);
            // Escape sequences are replaced after scan_piece, which has to see the original
            // backslashes to recognise escaped comment characters and line breaks.
            if ((flags & PDC_FILE_BSSUBST) != 0)
                n = (size_t)pdc_subst_escape_sequences(pdc, s, (int)n, pdc_tf_bytes, 0, 0, nullptr,
                                                       pdc_true);

            size_t need = pdc_add_size(pdc, used, n + PDC_TEXT_TERMINATOR, "pdc_read_textfile");
            if (need > cap)
            {
                // Grows by half, or straight to the need plus one line buffer if that is not
                // enough. From 100 bytes, a need of 120 gives 150, and a need of 200 gives 200 +
                // PDC_FILE_LINEBUFSIZE.
                size_t newcap = cap + cap / 2 > need ? cap + cap / 2 : need + PDC_FILE_LINEBUFSIZE;
                block = static_cast<char *>(pdc_realloc(pdc, block, newcap, "pdc_read_textfile"));
                cap = newcap;
            }
            if (continuing)
            {
                // Append to the open line: its terminator gives way.
                used -= PDC_TEXT_TERMINATOR;
            }
            else
            {
                if (nlines == maxlines)
                {
                    // One slot more than maxlines is allocated for the reserved slot 0, so the
                    // first round gives 257 slots for 256 lines.
                    maxlines += 256;
                    offsets = static_cast<char **>(
                        pdc_realloc(pdc, offsets,
                                    pdc_mul_size(pdc, (size_t)maxlines + 1, sizeof(char *),
                                                 "pdc_read_textfile"),
                                    "pdc_read_textfile"));
                }
                // A line is logged only when the next one begins, because continuations may still
                // have been added to it. The last line is logged after the loop.
                if (nlines > 0)
                    pdc_logg_cond(pdc, 2, trc_filesearch, "\t\tLine %d: \"%s\"\n", nlines,
                                  block + (uintptr_t)offsets[nlines]);
                // The pointer slot holds a plain offset for now and must not be dereferenced. If
                // "abc" is stored at 0, three terminating bytes bring used to 6, which is the next
                // line's offset; a continuation would go back to 3 instead.
                offsets[++nlines] = reinterpret_cast<char *>((uintptr_t)used);
            }
            memcpy(block + used, s, n);
            used += n;
            // Three zero bytes: a line that begins like UTF-16 still ends in a zero unit.
            memset(block + used, 0, PDC_TEXT_TERMINATOR);
            used += PDC_TEXT_TERMINATOR;
            continuing = continued;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, block);
        pdc_free(pdc, offsets);
        pdc_rethrow(pdc);
        return 0;
    }

    // A file with nothing but blank lines and comments ends here, and *linelist remains null, so
    // the caller has nothing to free.
    if (nlines == 0)
    {
        pdc_free(pdc, block);
        pdc_free(pdc, offsets);
        return 0;
    }
    pdc_logg_cond(pdc, 2, trc_filesearch, "\t\tLine %d; \"%s\"\n", nlines,
                  block + (uintptr_t)offsets[nlines]);

    // The split-list layout: the block in the slot before line 0, freed with
    // pdc_cleanup_split_stringlist.
    char **lines = offsets + 1;
    // The block no longer moves, so the offsets can now become real addresses.
    for (int i = 0; i < nlines; ++i)
        lines[i] = block + reinterpret_cast<uintptr_t>(lines[i]);
    offsets[0] = block;
    *linelist = lines;
    return nlines;
}

// ---- accessors and small services ---------------------------------------------------------------

const char *pdc_file_name(pdc_file *sfp)
{
    return sfp->filename;
}

pdc_core *pdc_file_getpdc(pdc_file *sfp)
{
    return sfp->pdc;
}

// True for a memory file only; a disk file loaded at opening has no stream either, but carries the
// mapped mark.
pdc_bool pdc_file_isvirtual(pdc_file *sfp)
{
    return sfp->fp == nullptr && !sfp->mapped;
}

pdc_bool pdc_file_isregular(pdc_file *sfp)
{
    // Contents in memory count as regular, since they can be sought and measured like a regular
    // file. Only a stream has to be asked through fstat.
    if (sfp->fp == nullptr)
        return pdc_true;
    struct stat st;
    return fstat(fileno(sfp->fp), &st) == 0 && S_ISREG(st.st_mode);
}

// Device and inode together identify a disk file whatever name it was opened by. Without a stream,
// or when fstat fails, the result is false and both outputs stay unchanged.
pdc_bool pdc_file_identity(pdc_file *sfp, unsigned long long *dev, unsigned long long *ino)
{
    struct stat st;
    if (sfp->fp == nullptr || fstat(fileno(sfp->fp), &st) != 0)
        return pdc_false;
    *dev = static_cast<unsigned long long>(st.st_dev);
    *ino = static_cast<unsigned long long>(st.st_ino);
    return pdc_true;
}

// Meaningful only after pdc_read_textfile has read a line; it reports whether the file began with
// a UTF-8 byte order mark.
pdc_bool pdc_file_isutf8(pdc_file *sfp)
{
    return sfp->isutf8;
}

int pdc_file_notfound_status(pdc_core *pdc, int flag)
{
    // 1016 is the number pdc_get_fopen_errnum gives for a file missing on reading. Only that error
    // together with flag 0 yields -1, so the call must come before another error is recorded.
    return flag == 0 && pdc_get_errnum(pdc) == 1016 ? -1 : 0;
}

pdc_bool pdc_file_stat_date(pdc_core *pdc, const char *filename, char *date)
{
    // The host form, like every other system call on a name.
    struct stat st;
    int err = pdc_stat_filename(pdc, filename, &st);
    if (err != 0)
    {
        // A failing stat is recorded but not raised, and date is not written in that case.
        set_syserr_msg(pdc, 1096, 1094, filename, err);
        pdc_logg_cond(pdc, 3, trc_filesearch, "stat of file \"%s\" failed\n", filename);
        return pdc_false;
    }

    pdc_time pt;
    pdc_localtime(st.st_mtime, &pt);
    pdc_get_timestr(&pt, date);
    pdc_logg_cond(pdc, 3, trc_filesearch, "stat of file \"%s\" succeeded\n", filename);
    return pdc_true;
}

// Failure is neither returned nor raised, only logged when one of the two trace classes is active.
void pdc_remove_file(pdc_core *pdc, const char *filename)
{
    pdc_logg_cond(pdc, 3, trc_filesearch, "remove file \"%s\":\n", filename);
    char *host = pdc_get_char_filename(pdc, filename);
    int rc = remove(host);
    // Saved before pdc_free, which might change errno.
    int err = errno;
    pdc_free(pdc, host);
    if (rc != 0 &&
        (pdc_logg_is_enabled(pdc, 1, trc_warning) || pdc_logg_is_enabled(pdc, 3, trc_filesearch)))
    {
        const char *text = strerror(err);
        pdc_logg(pdc, "removal of file \"%s\" failed (system error code %d", filename, err);
        if (text != nullptr)
            pdc_logg(pdc, ": %s", text);
        pdc_logg(pdc, ")\n");
    }
}

void pdc_set_mmiolimit(pdc_core *pdc, pdc_option_result *resopts)
{
    int megabytes = 0;
    // A missing or negative value leaves the present limit in place. load_file compares with
    // "greater than", so a file of exactly the limit is still loaded, and a limit of 0 admits only
    // files of size 0.
    if (pdc_get_optvalues("mmiolimit", resopts, &megabytes, nullptr) > 0 && megabytes >= 0)
        pdc->mmiolimit = (uint64_t)megabytes * 1048576u; // 4096 MB and more need 64 bits
}
