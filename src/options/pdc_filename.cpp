// File names: the file-name handling, conversions between client, internal and host forms,
// paths, temporary files and small file services.
#include "options/pdc_filename.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "options/pdc_codepage.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_file.h"
#include "core/pdc_keyword.h"

#include "options/pdc_unicode.h"

// ---- the file-name handling ---------------------------------------------------------------

static constexpr pdc_keyword_entry pdc_handling_keytable[] = {
    {"legacy", PDC_FNH_LEGACY},
    {"honorlang", PDC_FNH_HONORLANG},
    {"unicode", PDC_FNH_UNICODE},
    {nullptr, 0},
};
// The test runs at compile time, so a table that fails it stops the build instead of giving wrong
// lookups later.
static_assert(pdc_keytable_ok(pdc_handling_keytable));

// The name of a handling code for messages: a keyword, an encoding or a code page.
static const char *handling_name(pdc_core *pdc, int code)
{
    // Keywords are tried first; encoding codes and negated code pages match none of them and fall
    // through to the encoding names.
    const char *word = pdc_get_keyword(code, pdc_handling_keytable);
    if (word != nullptr)
        return word;
    return pdc_get_encoding_name(pdc, code, 0);
}

// Resolves the text in two stages: the keyword table first, then the encoding names. "legacy" and
// "honorlang" are replaced at once by the encoding they stand for at this moment, while "unicode"
// is stored as its keyword code. A null name is handled like an empty one.
void pdc_set_filenamehandling(pdc_core *pdc, const char *name)
{
    const char *text = name != nullptr ? name : "";
    int codepage = 0;
    int code = pdc_get_keycode(text, pdc_handling_keytable);
    if (code == PDC_FNH_LEGACY)
        code = pdc_get_encoding(pdc, "host", &codepage, pdc_true);
    else if (code == PDC_FNH_HONORLANG)
        code = pdc_get_locale_encoding(pdc, &codepage);
    else if (code == PDC_KEY_NOTFOUND)
    {
        // Empty text that matched no keyword is refused without a lookup, and 1047 then shows an
        // empty name. The return leaves the previous handling in place.
        code = *text != 0 ? pdc_get_encoding(pdc, text, &codepage, pdc_false) : pdc_invalidenc;
        if (code == pdc_invalidenc)
        {
            pdc_error(pdc, 1047, text, nullptr, nullptr, nullptr);
            return;
        }
    }
    // One integer field carries both kinds of result: a code page N at or above the limit is
    // stored as -N, anything else as the encoding code. Readers of the field therefore test the
    // sign or compare with PDC_CODEPAGE_CODE_MIN before using it as an encoding.
    pdc->filenamehandling = codepage >= PDC_CODEPAGE_NOTABLE ? -codepage : code;

    if (pdc_logg_is_enabled(pdc, 2, trc_filesearch))
    {
        pdc_logg(pdc, "\t\tset filename handling: \"%s\"", text);
        const char *stored = handling_name(pdc, pdc->filenamehandling);
        // The second half of the log line appears when the stored handling has another name than
        // the given text, as after "honorlang" was resolved to an encoding.
        if (strcmp(stored, text) != 0)
            pdc_logg(pdc, " -> \"%s\" (internal code=%d)", stored, pdc->filenamehandling);
        pdc_logg(pdc, "\n");
    }
}

const char *pdc_get_filenamehandling(pdc_core *pdc)
{
    // An unset handling is reported as its default, but the field is left unset, so asking for the
    // name does not fix the choice.
    int code = pdc->filenamehandling;
    return handling_name(pdc, code == PDC_FNH_UNSET ? pdc_default_filenamehandling(pdc) : code);
}

// Call this before using the field as an encoding code. It fills an unset field and turns the two
// keyword codes that depend on the environment into real encodings.
void pdc_check_filenamehandling(pdc_core *pdc)
{
    if (pdc->filenamehandling == PDC_FNH_UNSET)
        pdc_init_filenamehandling(pdc);
    // This is a separate test and not an else branch, so that a keyword code left by the
    // initialisation just above is resolved too.
    if (pdc->filenamehandling == PDC_FNH_LEGACY || pdc->filenamehandling == PDC_FNH_HONORLANG)
        pdc_set_filenamehandling(pdc,
                                 pdc_get_keyword(pdc->filenamehandling, pdc_handling_keytable));
}

// ---- conversions -----------------------------------------------------------------------------

// A copy of an internal name without a leading UTF-8 mark: the host form where no encoding
// applies.
static char *plain_copy(pdc_core *pdc, const char *filename)
{
    return pdc_strdup_ext(pdc, filename, PDC_CONV_NOBOM, "pdc_get_char_filename");
}

// Well-formed UTF-8, tested without recording an error: a file search that records the first
// open failure must not see it replaced by a test of the next candidate's name.
static bool is_wellformed_utf8(const char *text, size_t len)
{
    const pdc_utf8 *src = reinterpret_cast<const pdc_utf8 *>(text);
    const pdc_utf8 *end = src + len;
    pdc_utf16 scratch[64];
    for (;;)
    {
        // The converted text is thrown away, so the same 64 units are refilled in each round while
        // src moves on. A name of 150 ASCII bytes takes three rounds of 64, 64 and 22 units; the
        // first two end with the target exhausted and the third decides. A sequence cut off at the
        // end gives another result and counts as malformed.
        pdc_utf16 *tgt = scratch;
        pdc_convers_result r = pdc_cvt_utf8_to_utf16(&src, end, &tgt, scratch + 64);
        if (r != pdc_targetExhausted)
            return r == pdc_conversionOK;
    }
}

// Returns a new string that the caller releases with pdc_free. Whenever the conversion is not
// possible the name comes back as its own bytes without the mark, so a caller gets a usable name
// and at worst a warning.
char *pdc_get_char_filename(pdc_core *pdc, const char *filename)
{
    // An unset handling is treated like unicode here and stays unset; the check further down is
    // reached with the other codes, to resolve the keywords.
    int code = pdc->filenamehandling;
    if (code == PDC_FNH_UNICODE || code == PDC_FNH_UNSET)
        return plain_copy(pdc, filename);
    pdc_check_filenamehandling(pdc);
    // The field is read again because the check may have replaced a keyword code by an encoding
    // code.
    code = pdc->filenamehandling;
    pdc_logg_cond(pdc, 3, trc_filesearch, "\t\tfilename \"%s\": try to convert to \"%s\"\n",
                  filename, handling_name(pdc, code));
    // A negative code is a code page without an encoding table, so there is nothing to convert
    // with.
    if (code < 0)
        return plain_copy(pdc, filename);

    // The three bytes of the mark are skipped before measuring, so a name made of the mark alone
    // has length 0 and takes the plain copy. The INT_MAX test below guards the cast of the length
    // for pdc_convert_string.
    const char *body = pdc_is_utf8_bom(filename) ? filename + 3 : filename;
    size_t len = strlen(body);
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, code);
    // Names that are no UTF-8 (built inside the library from raw bytes) have nothing to
    // convert and go to the system as they are.
    if (len == 0 || len > INT_MAX || ev == nullptr || !is_wellformed_utf8(body, len))
        return plain_copy(pdc, filename);

    int fmt = pdc_tf_utf16;
    pdc_byte *out = nullptr;
    int outlen = 0;
    // fmt goes in as UTF-16 and comes back as bytes when each character has a code in the
    // encoding; that returned format is the test of success, and in that case the output block
    // passes to the caller.
    pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr,
                       reinterpret_cast<const pdc_byte *>(body), (int)len, &fmt, ev, &out, &outlen,
                       PDC_CONV_TRY8BIT | PDC_CONV_NOBOM | PDC_CONV_NAME, pdc_true);
    if (fmt == pdc_tf_bytes)
        return reinterpret_cast<char *>(out);

    // Some character has no code in the encoding: the UTF-8 bytes are the best guess.
    pdc_free(pdc, out);
    // The message shows at most the first 256 bytes of the name.
    pdc_warning(pdc, 1051, pdc_errprintf(pdc, "%.*s", (int)(len < 256 ? len : 256), body),
                handling_name(pdc, code), nullptr, nullptr);
    return plain_copy(pdc, filename);
}

char *pdc_get_host_filename(pdc_core *pdc, const char *filename)
{
    return pdc_get_char_filename(pdc, filename);
}

// Converts a client's name to the internal form. A handling other than PDC_FNH_UNSET is stored in
// the core and stays in force after the return, so later calls that pass PDC_FNH_UNSET use it too.
// The result must be released according to PDC_CONV_TMPALLOC in the flags.
char *pdc_convert_filename_ext(pdc_core *pdc, const char *filename, int len, const char *paramname,
                               int handling, int codepage, int flags)
{
    if (handling != PDC_FNH_UNSET)
    {
        int previous = pdc->filenamehandling;
        pdc->filenamehandling = handling;
        if (pdc_logg_is_enabled(pdc, 2, trc_filesearch))
        {
            pdc_logg(pdc, "\t\tfile name handling: \"%s\" (internal code=%d)",
                     handling_name(pdc, previous), previous);
            if (handling != previous)
                pdc_logg(pdc, " -> \"%s\" (internal code=%d)\n", handling_name(pdc, handling),
                         handling);
            else
                pdc_logg(pdc, "\n");
        }
    }
    // Keyword codes (also when given explicitly) become encoding codes first.
    pdc_check_filenamehandling(pdc);
    // After the check the code is unicode, an encoding or a negated code page, which are the cases
    // told apart below.
    const int code = pdc->filenamehandling;

    if (filename != nullptr && pdc_logg_is_enabled(pdc, 2, trc_filesearch))
    {
        if (len > 0)
            pdc_logg(pdc, "\n\t\tfilename \"%T\" will be converted to %s\n", filename, len, "utf8");
        else if (code == PDC_FNH_UNICODE)
            pdc_logg(pdc, "\n\t\tfilename \"%s\" will be kept\n", filename);
        else
            pdc_logg(pdc, "\n\t\tfilename \"%s\" will be converted from \"%s\" to \"%s\"\n",
                     filename, handling_name(pdc, code), "utf8");
    }

    // Under unicode and under a code page without table the bytes are the name already.
    flags |= PDC_CONV_FILENAME;
    // In the code-page case the UTF-8 check is switched off as well, because bytes of such a page
    // need not form valid UTF-8.
    if (code == PDC_FNH_UNICODE)
        flags |= PDC_CONV_ISUTF8;
    else if (code <= PDC_CODEPAGE_CODE_MIN)
        flags |= PDC_CONV_ISUTF8 | PDC_CONV_NOUTF8CHECK;
    char *result = pdc_convert_name_ext(pdc, filename, len, code, codepage, flags);

    // A name consisting of the UTF-8 mark alone counts as empty.
    if (result == nullptr || *result == 0 || (pdc_is_utf8_bom(result) && result[3] == 0))
    {
        if (result != nullptr)
        {
            // Temporary and ordinary blocks have different release functions, so the flag that
            // chose the allocation chooses the release. This happens before the error is raised,
            // since control may not come back from pdc_error.
            if (flags & PDC_CONV_TMPALLOC)
                pdc_free_tmp(pdc, result);
            else
                pdc_free(pdc, result);
        }
        pdc_error(pdc, 1100, paramname, nullptr, nullptr, nullptr);
        return nullptr;
    }
    return result;
}

char *pdc_convert_filename(pdc_core *pdc, const char *filename, int len, const char *paramname,
                           int flags)
{
    // A null name gives the same error as an empty one, with the parameter name in the message.
    if (filename == nullptr)
    {
        pdc_error(pdc, 1100, paramname, nullptr, nullptr, nullptr);
        return nullptr;
    }
    return pdc_convert_filename_ext(pdc, filename, len, paramname, PDC_FNH_UNSET, 0, flags);
}

// ---- full names and paths -------------------------------------------------------------------

// Length of dirname "/" basename; the directory counts only when it is not empty.
static size_t fullname_length(const char *dirname, const char *basename)
{
    // The terminating zero is not counted: "out" and "a.pdf" give 5 + 3 + 1 = 9, and callers add
    // the byte for the zero themselves.
    size_t n = strlen(basename);
    if (dirname != nullptr && *dirname != 0)
        n += strlen(dirname) + 1;
    return n;
}

// Must build exactly the length that fullname_length computes, since callers size or check their
// buffers with it. One separator is inserted even when the directory already ends in one.
static void write_fullname(char *buf, const char *dirname, const char *basename)
{
    size_t pos = 0;
    if (dirname != nullptr && *dirname != 0)
    {
        size_t d = strlen(dirname);
        memcpy(buf, dirname, d);
        buf[d] = PDC_PATHSEP[0];
        pos = d + 1;
    }
    strcpy(buf + pos, basename);
}

// The parameter of 1068: as much of the would-be name as the message can show.
static const char *fullname_shown(pdc_core *pdc, const char *dirname, const char *basename)
{
    // Each part is cut to 1000 bytes, so that a name refused for its length still gives a message
    // of bounded size.
    const char *sep = dirname != nullptr && *dirname != 0 ? PDC_PATHSEP : "";
    return pdc_errprintf(pdc, "%.*s%s%.*s", 1000, dirname != nullptr ? dirname : "", sep, 1000,
                         basename);
}

static void fullname_too_long(pdc_core *pdc, const char *dirname, const char *basename)
{
    pdc_error(pdc, 1068, fullname_shown(pdc, dirname, basename), nullptr, nullptr, nullptr);
}

void pdc_file_fullname(pdc_core *pdc, const char *dirname, const char *basename, char *fullname)
{
    // The buffer is emptied first, so that after an error it holds an empty string and not old
    // contents. It must have room for PDC_FILENAMELEN bytes.
    fullname[0] = 0;
    // The length leaves out the terminating zero, hence >=: the longest accepted name has
    // PDC_FILENAMELEN - 1 bytes.
    if (fullname_length(dirname, basename) >= PDC_FILENAMELEN)
    {
        fullname_too_long(pdc, dirname, basename);
        return;
    }
    write_fullname(fullname, dirname, basename);
}

bool pdc_file_fullname_noraise(pdc_core *pdc, const char *dirname, const char *basename,
                               char *fullname)
{
    fullname[0] = 0;
    if (fullname_length(dirname, basename) >= PDC_FILENAMELEN)
    {
        // The error is recorded but not raised, so a caller trying several names can go on with
        // the next one.
        pdc_set_errmsg(pdc, 1068, fullname_shown(pdc, dirname, basename), nullptr, nullptr,
                       nullptr);
        return false;
    }
    write_fullname(fullname, dirname, basename);
    return true;
}

char *pdc_file_fullname_mem(pdc_core *pdc, const char *dirname, const char *basename)
{
    // The 32 extra bytes cover the terminating zero, which the length leaves out. No
    // PDC_FILENAMELEN limit applies here, as the block is sized to the name; the caller owns it.
    size_t n = pdc_add_size(pdc, fullname_length(dirname, basename), 32, "pdc_file_fullname_mem");
    char *buf = static_cast<char *>(pdc_malloc(pdc, n, "pdc_file_fullname_mem"));
    write_fullname(buf, dirname, basename);
    return buf;
}

char *pdc_file_concat(pdc_core *pdc, const char *dirname, const char *basename,
                      const char *extension)
{
    // One allocation of the final size: nothing to lose when it raises.
    size_t e = extension != nullptr ? strlen(extension) : 0;
    size_t n = fullname_length(dirname, basename);
    char *name = static_cast<char *>(
        pdc_malloc(pdc, pdc_add_size(pdc, n, e + 1, "pdc_file_concat"), "pdc_file_concat"));
    // The extension is appended as given, without adding a dot. With "out", "a" and ".pdf" the
    // length n is 5 and e is 4: ten bytes are allocated, the extension starts at index 5 and the
    // zero goes to index 9.
    write_fullname(name, dirname, basename);
    if (e > 0)
        memcpy(name + n, extension, e);
    name[n + e] = 0;
    return name;
}

const char *pdc_file_concat_buf(pdc_core *pdc, char *buf, const char *dirname, const char *basename,
                                const char *extension)
{
    size_t e = extension != nullptr ? strlen(extension) : 0;
    buf[0] = 0;
    // The extension counts towards the limit here, although the name shown in the error leaves it
    // out.
    if (fullname_length(dirname, basename) + e >= PDC_FILENAMELEN)
    {
        fullname_too_long(pdc, dirname, basename);
        return buf;
    }
    write_fullname(buf, dirname, basename);
    if (e > 0)
        strcat(buf, extension);
    return buf;
}

static bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Judges a relative name by its components. "a/../b" is refused at its second component, even
// though it would lead back below the start, while "..a" and "a..b" pass because their components
// are 3 and 4 bytes long. An empty name passes.
bool pdc_name_stays_below(const char *name)
{
    if (is_separator(name[0]))
        return false;
    for (const char *c = name; *c != 0;)
    {
        // A component ends at either kind of slash or at the end of the string. Doubled separators
        // give components of length 0, which are skipped.
        size_t n = strcspn(c, "/\\");
        if (n == 2 && c[0] == '.' && c[1] == '.')
            return false;
        c += n;
        if (*c != 0)
            ++c;
    }
    return true;
}

// Returns a pointer into the given string, not a copy, so it lives as long as that string. "dir/"
// gives the empty string and a name without separators comes back whole.
const char *pdc_file_strip_dirs(const char *pathname)
{
    const char *last = pathname;
    for (const char *s = pathname; *s != 0; ++s)
        if (is_separator(*s))
            last = s + 1;
    return last;
}

char *pdc_file_strip_dirs_bom(const char *pathname, char *buf)
{
    const char *base = pdc_file_strip_dirs(pathname);
    size_t pos = 0;
    // The mark stands at the start of the path and is lost with the directories, so it is put back
    // in front of the base name. Without a separator the base is the whole path and still has its
    // mark; adding another would double it. The result is never longer than the path, so
    // strlen(pathname) + 1 bytes suffice.
    if (pdc_is_utf8_bom(pathname) && base != pathname)
    {
        memcpy(buf, "\xEF\xBB\xBF", 3);
        pos = 3;
    }
    strcpy(buf + pos, base);
    return buf;
}

char *pdc_file_strip_name(char *pathname)
{
    char *last = nullptr;
    for (char *s = pathname; *s != 0; ++s)
        if (is_separator(*s))
            last = s;
    // The string is cut in place at the last separator: "a/b/c" becomes "a/b". A name without a
    // directory becomes empty, not ".".
    if (last != nullptr)
        *last = 0;
    else
        pathname[0] = 0;
    return pathname;
}

char *pdc_file_strip_ext(char *filename)
{
    // Just the last extension goes: "a.tar.gz" becomes "a.tar". A string without a dot is left as
    // it is.
    char *dot = strrchr(filename, '.');
    if (dot != nullptr)
        *dot = 0;
    return filename;
}

char *pdc_file_fix_separators(char *pathname)
{
    for (char *s = pathname; *s != 0; ++s)
        if (*s == '\\')
            *s = '/';
    return pathname;
}

// ---- temporary files -------------------------------------------------------------------------

// Creates the temporary file in `tmpdir`: see pdc_temppath; with `fdout` the file stays open
// for reading and writing and its descriptor goes there.
static char *temppath_in(pdc_core *pdc, char *outbuf, const char *tmpdir, int *fdout)
{
    char name[32];
    char full[PDC_FILENAMELEN];
    // Once the file exists, every failure removes it again: the name is held until the end.
    char *volatile host = nullptr;
    // host, created and result change after setjmp and are read after it returns a second time or
    // at the end; volatile keeps their values defined after the jump.
    volatile bool created = false;
    char *volatile result = outbuf;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int attempt = 0;; ++attempt)
        {
            // Thirteen random bytes become the letters A to Z, for example 27 % 26 = 1 gives "B".
            // With ".TMP" and the zero the name takes 18 of the 32 bytes.
            unsigned char bytes[13];
            pdc_get_random_bytes(pdc, bytes, sizeof bytes);
            for (int k = 0; k < 13; ++k)
                name[k] = (char)('A' + bytes[k] % 26);
            strcpy(name + 13, ".TMP");
            pdc_file_fullname(pdc, tmpdir, name, full);

            // The host form is what the system sees, so it is kept for the unlink in the error
            // path, while full stays the form for messages and for the caller.
            host = pdc_get_char_filename(pdc, full);
            // O_EXCL makes an existing name fail with EEXIST instead of opening it, and mode 0600
            // limits access to the owner. Access is read-write if the caller wants the descriptor,
            // since it is later wrapped in a stream for both directions.
            int fd = open(host, (fdout != nullptr ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL |
                                    O_CLOEXEC | O_NOFOLLOW,
                          0600);
            // Saved at once, because the calls that follow may change errno.
            int err = errno;
            if (fd >= 0)
            {
                created = true;
                if (fdout != nullptr)
                    *fdout = fd;
                else
                    close(fd);
                break;
            }
            pdc_free(pdc, host);
            // Cleared after the release so that the error path does not free the same block twice.
            host = nullptr;
            // A name collision is the one failure worth another random name; with attempts counted
            // from 0 this allows 101 tries. Other errors, such as a missing directory, end the
            // loop at once.
            if (err != EEXIST || attempt >= 100)
            {
                // pdc_get_fopen_errnum works from the current errno, so the saved value is put
                // back first.
                errno = err;
                pdc_set_fopen_errmsg(pdc, pdc_get_fopen_errnum(pdc, 1012), "temporary ", full);
                pdc_rethrow(pdc);
            }
        }

        pdc_logg_bytes(pdc, "temporary file name", 2, full, (int)strlen(full));
        // With no buffer the caller gets a new block to free; a buffer it passes in must hold
        // PDC_FILENAMELEN bytes. The allocation can raise after the file exists, which is why it
        // sits inside the try level.
        if (outbuf == nullptr)
            result = pdc_file_fullname_mem(pdc, nullptr, full);
        else
            strcpy(outbuf, full);
    }
    if (pdc_catch_intern(pdc))
    {
        // Nothing is removed unless this call created the file, so a file that merely had the same
        // name is left alone.
        if (created)
        {
            unlink(host);
            if (fdout != nullptr)
            {
                // The descriptor is closed here and set to -1, so the caller is not left with a
                // number that the system may give to another file.
                close(*fdout);
                *fdout = -1;
            }
        }
        pdc_free(pdc, host);
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_free(pdc, host);
    return result;
}

static const char *tempdir_or_default(const char *dirname)
{
    if (dirname == nullptr || *dirname == 0)
    {
        // An empty TMPDIR counts as not set. The string belongs to the environment or to the
        // caller and must not be freed.
        dirname = getenv("TMPDIR");
        if (dirname == nullptr || *dirname == 0)
            dirname = "/tmp";
    }
    return dirname;
}

// Names come from the system's random source and the file is created with O_EXCL, so no
// other process can predict the name or put a file or link there first.
char *pdc_temppath(pdc_core *pdc, char *outbuf, const char *inbuf, size_t inlen,
                   const char *dirname)
{
    (void)inbuf;
    (void)inlen;
    // Without a place for the descriptor the file is created empty and closed again, which
    // reserves the name. The two input arguments have no influence on it.
    return temppath_in(pdc, outbuf, tempdir_or_default(dirname), nullptr);
}

// On success the caller owns both the stream and the name in *name; closing the stream does not
// delete the file. *name is not touched on failure.
FILE *pdc_tempfile_open(pdc_core *pdc, const char *dirname, char **name)
{
    int fd = -1;
    char *volatile full = temppath_in(pdc, nullptr, tempdir_or_default(dirname), &fd);
    // fdopen does not truncate or reopen anything; the mode has to agree with the O_RDWR with
    // which the descriptor was opened.
    FILE *fp = fdopen(fd, "w+b");
    if (fp == nullptr)
    {
        int err = errno;
        close(fd);
        // The name is converted a second time because temppath_in has already freed its host form.
        char *host = pdc_get_char_filename(pdc, full);
        unlink(host);
        pdc_free(pdc, host);
        errno = err;
        pdc_set_fopen_errmsg(pdc, pdc_get_fopen_errnum(pdc, 1012), "temporary ", full);
        pdc_free(pdc, full);
        // The number -1 raises the error recorded two steps earlier, which lets the name be freed
        // in between.
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    *name = full;
    return fp;
}

// ---- small services ---------------------------------------------------------------------------

// ---- small services ---------------------------------------------------------------------------

size_t pdc_write_file(pdc_core *pdc, const char *filename, const char *qualifier,
                      const pdc_byte *content, size_t len, int flags)
{
    // Comes before the open, so that no file is held if it raises.
    pdc_try_room(pdc);
    pdc_file *sfp = pdc_fopen(pdc, filename, qualifier, nullptr, 0, flags);
    // The open error is recorded but not raised. The result 0 also arises when len is 0, so it
    // does not by itself prove a failure.
    if (sfp == nullptr)
        return 0;
    pdc_file *volatile vsfp = sfp;
    size_t written = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        written = pdc_fwrite(content, 1, len, sfp);
    }
    // A failed write raises inside pdc_fwrite; the file is closed here before the error goes on to
    // the caller.
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vsfp);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_fclose(sfp);
    return written;
}

pdc_off_t pdc_file_size_byname(pdc_core *pdc, const char *filename, const char *qualifier)
{
    pdc_file *sfp = pdc_fopen(pdc, filename, qualifier, nullptr, 0, PDC_FILE_BINARY);
    if (sfp == nullptr)
    {
        // The number -1 turns the recorded open error into a warning. The caller then gets 0, the
        // same as for an empty file.
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    pdc_off_t size = pdc_file_size(sfp);
    pdc_fclose(sfp);
    return size;
}

int pdc_stat_filename(pdc_core *pdc, const char *filename, struct stat *st)
{
    char *host = pdc_get_char_filename(pdc, filename);
    int rc = stat(host, st);
    // Taken before the release of the name, which could change errno. The caller gets 0 or the
    // error number as the result and need not look at errno.
    int err = rc != 0 ? errno : 0;
    pdc_free(pdc, host);
    return err;
}

// Result codes: 1 the file does not exist, 2 a regular file, 3 a directory, 4 anything else, 0
// when stat failed for another reason, such as EACCES. Since stat follows symbolic links, a link
// is classed by its target.
int pdc_check_file(pdc_core *pdc, const char *filename)
{
    struct stat st;
    int err = pdc_stat_filename(pdc, filename, &st);
    if (err != 0)
        return err == ENOENT ? 1 : 0;
    if (S_ISREG(st.st_mode))
        return 2;
    if (S_ISDIR(st.st_mode))
        return 3;
    return 4;
}

void pdc_set_syscall_errmsg(pdc_core *pdc, const char *syscall, const char *path)
{
    // Must run right after the failed call, or with errno restored as pdc_mkdir does, and reads it
    // before anything else can change it. The error is recorded, not raised.
    int err = errno;
    const char *text = strerror(err);
    pdc_set_errmsg(pdc, 1067, syscall, path, pdc_errprintf(pdc, "%d", err),
                   text != nullptr ? text : "");
}

int pdc_mkdir(pdc_core *pdc, const char *path)
{
    char *host = pdc_get_char_filename(pdc, path);
    // The process umask takes bits away from 0777. A directory that already exists counts as a
    // failure (EEXIST), and missing parents are not created.
    int rc = mkdir(host, 0777);
    int err = errno;
    pdc_free(pdc, host);
    if (rc != 0)
    {
        errno = err;
        pdc_set_syscall_errmsg(pdc, "mkdir", path);
        return 0;
    }
    return 1;
}

// Calls cb for each entry except "." and "..". A result other than 0 stops the walk and is
// returned; 0 means that no callback stopped it, which includes a directory that could not be
// opened.
int pdc_find_files(pdc_core *pdc, const char *dirname, void *arg1, void *arg2, pdc_find_files_cb cb)
{
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tFind files in \"%s\"\n", dirname);
    // The directory stream is taken inside the try level: the callback can raise.
    char *volatile host = nullptr;
    DIR *volatile dir = nullptr;
    int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        host = pdc_get_char_filename(pdc, dirname);
        dir = opendir(host);
        pdc_free(pdc, host);
        // Cleared so that an error raised by a callback does not free the name again.
        host = nullptr;
        while (dir != nullptr)
        {
            errno = 0;
            struct dirent *de = readdir(dir);
            if (de == nullptr)
                break;
            if (strcmp(de->d_name, ".") == 0 || strcmp(de->d_name, "..") == 0)
                continue;
            // The entry name is passed as the system delivers it, without the directory and
            // without conversion. It lies in readdir's storage, so a callback that needs it later
            // must copy it.
            result = cb(arg1, arg2, de->d_name);
            if (result != 0)
                break;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // An error from a callback ends up here, and the stream is closed before it is passed on;
        // otherwise each such error would leak a descriptor.
        if (dir != nullptr)
            closedir(dir);
        pdc_free(pdc, host);
        pdc_rethrow(pdc);
        return 0;
    }
    if (dir != nullptr)
        closedir(dir);
    return result;
}
