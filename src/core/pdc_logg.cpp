// Logging and API tracing: the log file of a core's logging object, entries with masked
// secrets, the header, the API trace and the dump helpers. Creating the object and applying
// logging option lists to it belong to the option floor.
#include "core/pdc_logg.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"
#include "core/pdc_loggdef.h"

using namespace pdc_secrets;

// ---- the logging object ------------------------------------------------------------------------

constexpr pdc_keyword_entry pdf_protoclass_keylist[] = {{"other", trc_other},
                                                        {"api", trc_api},
                                                        {"convert", trc_convert},
                                                        {"digsig", trc_digsig},
                                                        {"document", trc_document},
                                                        {"encoding", trc_encoding},
                                                        {"filesearch", trc_filesearch},
                                                        {"font", trc_font},
                                                        {"image", trc_image},
                                                        {"memory", trc_memory},
                                                        {"mt", trc_mt},
                                                        {"optlist", trc_optlist},
                                                        {"output", trc_output},
                                                        {"korb", trc_korb},
                                                        {"wex", trc_wex},
                                                        {"pdpage", trc_pdpage},
                                                        {"nubo", trc_nubo},
                                                        {"resource", trc_resource},
                                                        {"shadow", trc_shadow},
                                                        {"string", trc_string},
                                                        {"text", trc_text},
                                                        {"textflow", trc_textflow},
                                                        {"table", trc_table},
                                                        {"tagging", trc_tagging},
                                                        {"user", trc_user},
                                                        {"vecgra", trc_vecgra},
                                                        {"graphics", trc_vecgra},
                                                        {"warning", trc_warning},
                                                        {"wordfinder", trc_wordfinder},
                                                        {"xmp", trc_xmp},
                                                        {"zones", trc_zones},
                                                        {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_protoclass_keylist));

#if defined(__linux__)
#define PDC_LOGG_PLATFORM "Linux"
#elif defined(__APPLE__)
#define PDC_LOGG_PLATFORM "Darwin"
#elif defined(__FreeBSD__)
#define PDC_LOGG_PLATFORM "FreeBSD"
#else
#define PDC_LOGG_PLATFORM "Unix"
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define PDC_LOGG_BYTEORDER "be"
#define PDC_LOGG_ENDIANNESS "big-endian"
#else
#define PDC_LOGG_BYTEORDER "le"
#define PDC_LOGG_ENDIANNESS "little-endian"
#endif

bool pdc_logg_is_std_name(const char *name)
{
    return strcmp(name, "stdout") == 0 || strcmp(name, "stderr") == 0;
}

bool pdc_logg_is_std_stream(const FILE *fp)
{
    return fp == stdout || fp == stderr;
}

bool pdc_logg_plain_api_trace(const signed char *levels)
{
    for (int c = 0; c < trc_numclasses; ++c)
    {
        int want = (c == trc_api || c == trc_warning) ? 1 : 0;
        if (levels[c] != want)
            return false;
    }
    return true;
}

// "%sLOGGING" and "%sLOGFILE" with the upper-case product name.
void pdc_logg_env_name(pdc_core *pdc, char *buf, size_t size, const char *suffix)
{
    snprintf(buf, size, "%s%s", pdc->prodname != nullptr ? pdc->prodname : PDC_PRODUCT_NAME,
             suffix);
    pdc_strtoupper(buf);
}

// ---- the log file ------------------------------------------------------------------------------

static void remember_created(pdc_loggdef *logg, int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return;
    if (logg->ncreated == PDC_LOGG_MAXCREATED)
    {
        memmove(&logg->created[0], &logg->created[1],
                (PDC_LOGG_MAXCREATED - 1) * sizeof logg->created[0]);
        --logg->ncreated;
    }
    logg->created[logg->ncreated].dev = st.st_dev;
    logg->created[logg->ncreated].ino = st.st_ino;
    ++logg->ncreated;
}

// Removes `name` only when it is still the regular file this object created.
void pdc_logg_remove_if_created(pdc_loggdef *logg, const char *name)
{
    struct stat st;
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return;
    for (int k = 0; k < logg->ncreated; ++k)
    {
        if (logg->created[k].dev == st.st_dev && logg->created[k].ino == st.st_ino)
        {
            unlink(name);
            // the inode number may come back for another file
            memmove(&logg->created[k], &logg->created[k + 1],
                    (size_t)(logg->ncreated - k - 1) * sizeof logg->created[0]);
            --logg->ncreated;
            return;
        }
    }
}

// Opens a log file for appending, never through a symbolic link: a new file is created
// exclusively with mode 0600 and remembered as ours; an existing one is appended to.
static FILE *open_logfile(pdc_loggdef *logg, const char *name)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        bool created = true;
        int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
        {
            created = false;
            fd = open(name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
                continue; // removed in between: create it after all
        }
        if (fd < 0)
            return nullptr;
        if (created)
            remember_created(logg, fd);
        FILE *fp = fdopen(fd, "ab");
        if (fp == nullptr)
            close(fd);
        return fp;
    }
    return nullptr;
}

// Opens the log named by the object; a failure switches logging off and raises 1012.
void pdc_logg_open(pdc_core *pdc, pdc_loggdef *logg)
{
    const char *name = logg->filename;
    if (strcmp(name, "stdout") == 0)
        logg->fp = stdout;
    else if (strcmp(name, "stderr") == 0)
        logg->fp = stderr;
    else
        logg->fp = open_logfile(logg, name);
    if (logg->fp == nullptr)
    {
        logg->enabled = pdc_false;
        pdc_error(pdc, 1012, "log ", name, nullptr, nullptr);
    }
}

// Closes a log file; the standard streams stay as they are.
void pdc_logg_close(pdc_loggdef *logg)
{
    if (logg->fp != nullptr && !pdc_logg_is_std_stream(logg->fp))
    {
        fclose(logg->fp);
        logg->fp = nullptr;
    }
}

void pdc_delete_logg(pdc_core *pdc)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr)
        return;
    logg->enabled = pdc_false;
    pdc_logg_close(logg);
    if (logg->removeonsuccess && logg->filename != nullptr && !pdc_logg_is_std_name(logg->filename))
        pdc_logg_remove_if_created(logg, logg->filename);
    pdc->logg = nullptr;
    pdc_free(pdc, logg->filename);
    pdc_free(pdc, logg);
}

// ---- secrets -----------------------------------------------------------------------------------

namespace
{
constexpr unsigned lower_unit(unsigned c)
{
    return c < 128 ? (unsigned)pdc_tolower((int)c) : c;
}

} // namespace

bool pdc_secrets::has_password(const unit_view &v, size_t from, size_t to)
{
    static const char key[] = "password";
    const size_t klen = sizeof key - 1;
    for (size_t i = from; i + klen <= to; ++i)
    {
        size_t k = 0;
        while (k < klen && lower_unit(v.at(i + k)) == (unsigned char)key[k])
            ++k;
        if (k == klen)
            return true;
    }
    return false;
}


int pdc_logg_is_secret_name(const char *name)
{
    if (name == nullptr)
        return 0;
    unit_view v{reinterpret_cast<const unsigned char *>(name), strlen(name), units_bytes};
    return has_password(v, 0, v.size()) ? 1 : 0;
}

const char *pdc_logg_strprint(pdc_core *pdc, const char *str, int len)
{
    pdc_loggdef *logg = pdc->logg;
    const char *shown;
    if (logg == nullptr)
        shown = pdc_strprint(pdc, str, len, 0, strform_readable0);
    else
    {
        if (logg->busy && str != nullptr)
            str = (*logg->mask)(pdc, logg, str, &len);
        shown = pdc_strprint(pdc, str, len, logg->maxchar, logg->strform);
    }
    // a raise that returned (the core is in error) leaves no text
    return shown != nullptr ? shown : "";
}

// A quoted text of a formatted argument trace, its content from `from` to `to`.
static size_t quoted_end(const char *s, size_t i)
{
    while (s[i] != 0 && s[i] != '"')
        i += (s[i] == '\\' && s[i + 1] != 0) ? 2 : 1;
    return i;
}

static bool is_secret_word(const char *s, size_t from, size_t to)
{
    unit_view v{reinterpret_cast<const unsigned char *>(s), to, units_bytes};
    for (size_t i = from; i < to; ++i)
    {
        unsigned c = v.at(i);
        if (is_optsep(c) || c == '{' || c == '}')
            return false;
    }
    return has_password(v, from, to);
}

// In an argument trace such as (p_0x1, "masterpassword", "abc"), the quoted text after a
// quoted secret name becomes "***". Returns the text to write: `text`, or a temporary copy.
static const char *mask_quoted_pairs(pdc_core *pdc, const char *text)
{
    size_t len = strlen(text);
    char *copy = nullptr;
    size_t out = 0;
    size_t done = 0; // text before this is copied
    bool after_secret = false;
    for (size_t i = 0; i < len;)
    {
        if (text[i] != '"')
        {
            ++i;
            continue;
        }
        size_t from = i + 1;
        size_t to = quoted_end(text, from);
        if (after_secret)
        {
            if (copy == nullptr)
            {
                size_t room = pdc_add_size(pdc, pdc_mul_size(pdc, len, 2, "pdc_enter_api_logg"), 4,
                                           "pdc_enter_api_logg");
                copy = static_cast<char *>(
                    pdc_malloc_tmp(pdc, room, "pdc_enter_api_logg", nullptr, nullptr));
                if (copy == nullptr)
                    return "";
            }
            memcpy(copy + out, text + done, from - done);
            out += from - done;
            memcpy(copy + out, PDC_LOGG_SECRET, sizeof PDC_LOGG_SECRET - 1);
            out += sizeof PDC_LOGG_SECRET - 1;
            done = to;
            after_secret = false;
        }
        else
            after_secret = is_secret_word(text, from, to);
        i = to < len ? to + 1 : to;
    }
    if (copy == nullptr)
        return text;
    memcpy(copy + out, text + done, len - done + 1);
    return copy;
}

// ---- writing entries ---------------------------------------------------------------------------

// Formats one entry to the stream or into the buffer. While it runs the log is closed to
// everything the formatting itself might log or raise; a raise is passed on after that.
static int format_entry(pdc_core *pdc, pdc_loggdef *logg, FILE *fp, char *buf, size_t size,
                        const char *fmt, va_list ap)
{
    int mode = fp != nullptr ? PDC_FMT_UNBOUNDED : PDC_FMT_CUT;
    volatile int n = 0;
    logg->busy = pdc_true;
    logg->mask_next = pdc_false;
    if (pdc_in_error(pdc))
    {
        // raises return at once now, and a try level would clear the pending error
        n = pdc_vxprintf(pdc, 0, mode, buf, size, fp, fmt, ap);
        logg->busy = pdc_false;
        return n;
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        n = pdc_vxprintf(pdc, 0, mode, buf, size, fp, fmt, ap);
    }
    if (pdc_catch_intern(pdc))
    {
        logg->busy = pdc_false;
        pdc_rethrow(pdc);
        return 0;
    }
    logg->busy = pdc_false;
    return n;
}

void pdc_logg_output(pdc_core *pdc, const char *fmt, va_list ap)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr || !logg->enabled || logg->busy || fmt == nullptr)
        return;
    if (logg->fp == nullptr)
    {
        pdc_logg_open(pdc, logg);
        if (logg->fp == nullptr)
            return;
    }
    format_entry(pdc, logg, logg->fp, nullptr, 0, fmt, ap);
    // flushed after each entry, so that the log is complete up to a crash
    if (logg->flush)
        pdc_logg_close(logg);
    if (logg->fp != nullptr)
        fflush(logg->fp);
}

void pdc_logg(pdc_core *pdc, const char *fmt, ...)
{
    const pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr || !logg->enabled || logg->busy)
        return;
    va_list ap;
    va_start(ap, fmt);
    pdc_logg_output(pdc, fmt, ap);
    va_end(ap);
}

void pdc_logg_cond(pdc_core *pdc, int level, int pclass, const char *fmt, ...)
{
    if (!pdc_logg_is_enabled(pdc, level, pclass))
        return;
    va_list ap;
    va_start(ap, fmt);
    pdc_logg_output(pdc, fmt, ap);
    va_end(ap);
}

// ---- queries -----------------------------------------------------------------------------------

int pdc_logg_is_enabled(pdc_core *pdc, int level, int pclass)
{
    const pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr || !logg->enabled || logg->busy || pclass < 0 || pclass >= trc_numclasses)
        return 0;
    return level <= logg->classlist[logg->sri][pclass] ? 1 : 0;
}

int pdc_logg_is_active(pdc_core *pdc)
{
    const pdc_loggdef *logg = pdc->logg;
    return logg != nullptr && logg->enabled ? 1 : 0;
}

int pdc_logg_get_level(pdc_core *pdc, int pclass)
{
    const pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr || !logg->enabled || pclass < 0 || pclass >= trc_numclasses)
        return 0;
    return logg->classlist[logg->sri][pclass];
}

int pdc_logg_get_flush(pdc_core *pdc)
{
    const pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr || !logg->enabled)
        return -1;
    return logg->flush;
}

void pdc_logg_set_enabled(pdc_core *pdc, int enabled)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg != nullptr && logg->filename != nullptr)
        logg->enabled = enabled ? pdc_true : pdc_false;
}

void pdc_logg_cancel_remove(pdc_core *pdc)
{
    if (pdc->logg != nullptr)
        pdc->logg->removeonsuccess = pdc_false;
}

const char *pdc_logg_getenv(pdc_core *pdc)
{
    char name[64];
    pdc_logg_env_name(pdc, name, sizeof name, "LOGGING");
    pdc->loggenv = pdc_true;
    return pdc_getenv(pdc, name);
}

// ---- header ------------------------------------------------------------------------------------

// One header line: padded with blanks to 79 characters and closed with "]".
static void header_line(pdc_core *pdc, const char *text)
{
    int pad = 79 - (int)strlen(text);
    pdc_logg(pdc, "%s%*s]\n", text, pad > 0 ? pad : 0, "");
}

void pdc_logg_header_separator(pdc_core *pdc)
{
    char line[80];
    line[0] = '[';
    memset(line + 1, '-', 78);
    line[79] = 0;
    header_line(pdc, line);
}

void pdc_logg_write_header(pdc_core *pdc, const pdc_loggdef *logg)
{
    char line[1024];
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);

    pdc_logg_header_separator(pdc);
    char binding[256] = "";
    if (pdc->binding != nullptr)
        snprintf(binding, sizeof binding, "%s binding ", pdc->binding);
    snprintf(line, sizeof line, "[ %s %s  %son %s (%s) %04d-%02d-%02d %02d:%02d:%02d",
             pdc->prodname, pdc->version != nullptr ? pdc->version : "", binding, PDC_LOGG_PLATFORM,
             PDC_LOGG_BYTEORDER, lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
             lt.tm_min, lt.tm_sec);
    header_line(pdc, line);

    size_t pos = (size_t)snprintf(line, sizeof line, "[ Classes:");
    const signed char *levels = logg->classlist[logg->sri];
    for (int c = 0; c < trc_numclasses && pos < sizeof line; ++c)
    {
        const char *word = pdc_get_keyword(c, pdf_protoclass_keylist);
        if (word != nullptr && levels[c] != 0)
            pos += (size_t)snprintf(line + pos, sizeof line - pos, " %s=%d", word, levels[c]);
    }
    header_line(pdc, line);

    if (logg->classapi)
    {
        header_line(pdc, "[ Enter in vi to compile it:");
        header_line(pdc, "[ %s/)$/);/g   and   %s/\"(NULL)\"/NULL/g   and   %s/\\[[^]]*\\]//g");
        header_line(pdc, "[ Program should run on a " PDC_LOGG_ENDIANNESS " platform");
    }
    pdc_logg_header_separator(pdc);
}

// ---- API trace ---------------------------------------------------------------------------------

// Writes the argument trace, with the quoted text after a quoted secret name masked.
void pdc_logg_write_api_args(pdc_core *pdc, pdc_loggdef *logg, const char *fmt, va_list args)
{
    char stackbuf[2048];
    va_list ap;
    va_copy(ap, args);
    int n = format_entry(pdc, logg, nullptr, stackbuf, sizeof stackbuf, fmt, ap);
    va_end(ap);
    char *text = stackbuf;
    if (n >= (int)sizeof stackbuf)
    {
        size_t size = pdc_add_size(pdc, (size_t)n, 1, "pdc_enter_api_logg");
        char *big =
            static_cast<char *>(pdc_malloc_tmp(pdc, size, "pdc_enter_api_logg", nullptr, nullptr));
        if (big != nullptr)
        {
            va_copy(ap, args);
            format_entry(pdc, logg, nullptr, big, size, fmt, ap);
            va_end(ap);
            text = big;
        }
    }
    pdc_logg(pdc, "%s", mask_quoted_pairs(pdc, text));
}

int pdc_enter_api_untraced(pdc_core *pdc, const char *apiname)
{
    if (!pdc->loggenv)
        return -1;
    pdc_loggdef *logg = pdc->logg;
    if (logg != nullptr && logg->enabled && logg->classlist[logg->sri][trc_api] >= 1)
        return -1;
    if (!pdc_enter_api(pdc, apiname))
        return 0;
    if (logg != nullptr)
        logg->busy = pdc_false;
    return 1;
}

void pdc_logg_exit_api(pdc_core *pdc, int cleanup, const char *fmt, ...)
{
    if (fmt != nullptr && pdc_logg_is_enabled(pdc, 1, trc_api))
    {
        va_list ap;
        va_start(ap, fmt);
        pdc_logg_output(pdc, fmt, ap);
        va_end(ap);
    }
    if (cleanup)
        pdc_tmlist_cleanup(pdc);
}

void pdc_logg_time(pdc_core *pdc)
{
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    pdc_logg(pdc, "[%02d:%02d:%02d] ", lt.tm_hour, lt.tm_min, lt.tm_sec);
}

// ---- dump helpers ------------------------------------------------------------------------------

#define PDC_LOGG_MAXINDENT 16

static const char *indent_text(char *buf, int indent)
{
    if (indent < 0)
        indent = 0;
    if (indent > PDC_LOGG_MAXINDENT)
        indent = PDC_LOGG_MAXINDENT;
    memset(buf, '\t', (size_t)indent);
    buf[indent] = 0;
    return buf;
}

bool pdc_logg_is_on(pdc_core *pdc)
{
    const pdc_loggdef *logg = pdc->logg;
    return logg != nullptr && logg->enabled && !logg->busy;
}

void pdc_logg_bytes(pdc_core *pdc, const char *label, int indent, const char *bytes, int n)
{
    if (!pdc_logg_is_on(pdc))
        return;
    char ind[PDC_LOGG_MAXINDENT + 1];
    indent_text(ind, indent);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    if (n == 1)
    {
        pdc_logg(pdc, "%s%s: %02X '%c'\n", ind, label, b[0], pdc_isprint(b[0]) ? b[0] : '.');
        return;
    }
    pdc_logg(pdc, "%s%s [%d]:\n", ind, label, n);
    static const char hex[] = "0123456789ABCDEF";
    for (int row = 0; row < n; row += 16)
    {
        char line[PDC_LOGG_MAXINDENT + 16 * 3 + 1 + 16 + 2];
        size_t pos = strlen(ind);
        memcpy(line, ind, pos);
        for (int k = 0; k < 16; ++k)
        {
            if (row + k < n)
            {
                line[pos++] = hex[b[row + k] >> 4];
                line[pos++] = hex[b[row + k] & 15];
                line[pos++] = ' ';
            }
            else
            {
                memcpy(line + pos, "   ", 3);
                pos += 3;
            }
        }
        line[pos++] = ' ';
        for (int k = 0; k < 16 && row + k < n; ++k)
            line[pos++] = pdc_isprint(b[row + k]) ? (char)b[row + k] : '.';
        line[pos++] = '\n';
        line[pos] = 0;
        pdc_logg(pdc, "%s", line);
    }
}

void pdc_logg_bitarr(pdc_core *pdc, const char *label, int indent, const char *bytes, int n)
{
    if (!pdc_logg_is_on(pdc))
        return;
    char ind[PDC_LOGG_MAXINDENT + 1];
    indent_text(ind, indent);
    if (n <= 0)
    {
        pdc_logg(pdc, "%s%s:\n", ind, label);
        return;
    }
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    int missing = (4 - n % 4) % 4;

    // one row: indent, blanks for missing bytes, four bytes of bits, "  x" and their hex
    char line[PDC_LOGG_MAXINDENT + 4 * 9 + 1 + 3 + 8 + 2];
    size_t pos = 0;
    if (n > 4)
        pdc_logg(pdc, "%s%s:\n", ind, label);
    else
        pdc_logg(pdc, "%s%s: ", ind, label);
    if (n > 4)
    {
        memcpy(line, ind, strlen(ind));
        pos = strlen(ind);
    }
    memset(line + pos, ' ', (size_t)missing * 9);
    pos += (size_t)missing * 9;
    line[pos++] = '|';

    static const char hex[] = "0123456789ABCDEF";
    int inrow = missing;
    int top = n - 1; // highest byte of the row
    for (int i = n - 1; i >= 0; --i)
    {
        for (int bit = 7; bit >= 0; --bit)
            line[pos++] = (b[i] >> bit) & 1 ? '1' : '0';
        line[pos++] = '|';
        if (++inrow < 4)
            continue;
        memcpy(line + pos, "  x", 3);
        pos += 3;
        if (top == n - 1)
        {
            memset(line + pos, '0', (size_t)missing * 2);
            pos += (size_t)missing * 2;
        }
        for (int k = top; k >= i; --k)
        {
            line[pos++] = hex[b[k] >> 4];
            line[pos++] = hex[b[k] & 15];
        }
        line[pos++] = '\n';
        line[pos] = 0;
        pdc_logg(pdc, "%s", line);
        inrow = 0;
        top = i - 1;
        pos = strlen(ind);
        memcpy(line, ind, pos);
        line[pos++] = '|';
    }
}

void pdc_logg_unichar(pdc_core *pdc, int unichar, int kfill, int newline)
{
    if (!pdc_logg_is_on(pdc))
        return;
    char buf[32];
    size_t pos;
    if (unichar < 0x10000)
    {
        pos = (size_t)snprintf(buf, sizeof buf, "U+%04X", (unsigned)unichar);
        if (unichar >= 32 && unichar <= 255 && !(unichar >= 127 && unichar <= 159))
            pos += (size_t)snprintf(buf + pos, sizeof buf - pos, " [%c]", unichar);
        else if (kfill)
            pos += (size_t)snprintf(buf + pos, sizeof buf - pos, "    ");
    }
    else
        pos = (size_t)snprintf(buf, sizeof buf, "U+%05X", (unsigned)unichar);
    if (newline)
        snprintf(buf + pos, sizeof buf - pos, "\n");
    pdc_logg(pdc, "%s", buf);
}
