// Logging set-up of the option floor: the logging object with its file name from the
// environment, the logging option list, the secret masking of "%T" texts (read with the
// option parser's tokenizer), the API trace entry that applies the environment's list and
// the dump of Unicode texts.
#include "options/pdc_optlist.h"

#include <pthread.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "core/pdc_loggdef.h"
#include "options/pdc_filename.h"
#include "options/pdc_unicode.h"

using namespace pdc_secrets;

// Where the log goes when the client names no file. A fixed name in a shared directory
// could be planted by another user, so the default is a standard stream.
#define PDC_LOGG_DEFAULTNAME "stderr"

static constexpr pdc_option_def pdc_logg_options[] = {
    {"header", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"enable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"disable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"flush", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"remove", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"removeonsuccess", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"includepid", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"includetid", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"includeoid", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"restore", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"save", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"roundfloat", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    // a keyword of pdc_strform_keylist, looked up here: a table of another unit would make
    // the compile-time check of this one depend on the build
    {"stringformat", pdc_stringlist, 0, 1, 1, 1.0, 16.0, nullptr, 0},
    {"stringlimit", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"classes", pdc_stringlist, PDC_OPTF_OPTLISTSEP | PDC_OPTF_EVENCOUNT, 0, 62, 1.0, 64.0, nullptr,
     0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdc_logg_options));

// The host form of an internal file name, as temporary memory.
static const char *host_name_tmp(pdc_core *pdc, const char *name)
{
    char *volatile host = pdc_get_host_filename(pdc, name);
    const char *tmp = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tmp = pdc_strdup_tmp(pdc, host);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, host);
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_free(pdc, host);
    return tmp;
}

// ---- secrets -----------------------------------------------------------------------------------

namespace
{

bool bytes_have_password(const char *s, size_t from, size_t to)
{
    unit_view v{reinterpret_cast<const unsigned char *>(s), to, units_bytes};
    return has_password(v, from, to);
}

// Masking reads an option list with the parser's own tokenizer, so that the log hides
// exactly what the parser would take for the value of a secret option. The copy is built
// from the whole text: every range to hide, in positions of that text, becomes "***".
struct mask_job
{
    pdc_core *pdc;
    const char *text; // UTF-8 or bytes
    size_t len;
    char *out; // room for 3 * len + 1 bytes
    size_t nout;
    size_t done;   // the text before this is in the copy, or hidden
    char *scratch; // len + 1 bytes for the tokenizer
    bool failed;   // an allocation raised and returned: the copy is incomplete
};

void hide(mask_job *job, size_t from, size_t to)
{
    // the escapes of a brace that opens the value go with it
    while (from > job->done && job->text[from - 1] == '\\')
        --from;
    if (from < job->done)
        from = job->done;
    if (to <= from)
        return;
    memcpy(job->out + job->nout, job->text + job->done, from - job->done);
    job->nout += from - job->done;
    memcpy(job->out + job->nout, PDC_LOGG_SECRET, sizeof PDC_LOGG_SECRET - 1);
    job->nout += sizeof PDC_LOGG_SECRET - 1;
    job->done = to;
}

// Hides the secret values of the option list `list` (n bytes): the value after every name
// that holds "password", at any depth of braces. `at` gives the position in the whole
// text of each byte (null: the list is the whole text; else list and `at` are a working
// copy that nested groups are compacted into), `stop` the end there of the list.
// `pending`: a secret name came just before. Returns whether the list ends with a secret
// name and no value. Raises only out of memory.
bool mask_list(mask_job *job, const char *list, size_t n, size_t *at, size_t stop, int depth,
               bool pending)
{
    auto pos_of = [at](size_t i) { return at != nullptr ? at[i] : i; };
    auto end_of = [&](size_t e) { return pos_of(e - 1) + 1; }; // of a range ending before e
    pdc_bool ownlist, utf8;
    size_t pos = pdc_optlist_start(list, n, &ownlist, &utf8);
    const pdc_optlist_counting counting = pdc_optlist_count_mode(job->pdc, ownlist);
    long prefix = 0; // of the pending secret name
    while (pos < n)
    {
        unsigned char c = (unsigned char)list[pos];
        if (is_optsep(c))
        {
            ++pos;
            continue;
        }
        size_t vend;
        if (pending)
        {
            pending = false;
            size_t vstart, nbytes;
            int err = prefix > 0 ? pdc_optlist_prefixed(list, n, pos, prefix, counting, &vstart,
                                                        &nbytes, &vend)
                                 : pdc_optlist_scan(list, n, pos, nullptr, nullptr, nullptr, &vend);
            if (err != 0 && err != 1472)
            {
                // a value the parser refuses: nothing after the name is shown
                hide(job, pos_of(pos), stop);
                return false;
            }
            hide(job, pos_of(pos), end_of(vend));
            pos = vend;
            continue;
        }
        if (c == '}')
        {
            ++pos;
            continue;
        }
        if (c == '{')
        {
            // a group: the list inside as the parser of a nested list sees it
            size_t textlen;
            int err = pdc_optlist_scan(list, n, pos, nullptr, nullptr, &textlen, &vend);
            if (err == 1470 || err == 1480 || depth >= PDC_OPT_MAXDEPTH)
            {
                if (bytes_have_password(list, pos, n))
                    hide(job, pos_of(pos), stop);
                return false;
            }
            // dropping escapes never makes "password": a group without it is passed over
            if (textlen > 0 && bytes_have_password(list, pos, vend))
            {
                const size_t group_stop = end_of(vend);
                char *inner;
                size_t *inner_at;
                if (at == nullptr)
                {
                    // the first level inside the text: one copy, which the deeper levels
                    // compact in place, so that memory does not grow with the depth
                    inner = (char *)pdc_malloc_tmp(job->pdc, textlen + 1, "pdc_logg_strprint",
                                                   nullptr, nullptr);
                    inner_at = inner == nullptr
                                   ? nullptr
                                   : (size_t *)pdc_malloc_tmp(
                                         job->pdc,
                                         pdc_mul_size(job->pdc, textlen, sizeof(size_t),
                                                      "pdc_logg_strprint"),
                                         "pdc_logg_strprint", nullptr, nullptr);
                    if (inner_at == nullptr)
                    {
                        job->failed = true;
                        return false;
                    }
                    pdc_optlist_scan(list, n, pos, inner, inner_at, &textlen, &vend);
                }
                else
                {
                    size_t *from = (size_t *)pdc_malloc_tmp(
                        job->pdc,
                        pdc_mul_size(job->pdc, textlen, sizeof(size_t), "pdc_logg_strprint"),
                        "pdc_logg_strprint", nullptr, nullptr);
                    if (from == nullptr)
                    {
                        job->failed = true;
                        return false;
                    }
                    // below the first level the list is that copy: the group's text moves to
                    // its start, never ahead of what is still to be read (its "{" is dropped)
                    inner = const_cast<char *>(list) + pos;
                    pdc_optlist_scan(list, n, pos, inner, from, &textlen, &vend);
                    inner_at = at + pos;
                    for (size_t k = 0; k < textlen; ++k)
                        inner_at[k] = at[from[k]];
                    pdc_free_tmp(job->pdc, from);
                }
                pending = mask_list(job, inner, textlen, inner_at, group_stop, depth + 1, pending);
                if (at == nullptr)
                {
                    pdc_free_tmp(job->pdc, inner_at);
                    pdc_free_tmp(job->pdc, inner);
                }
            }
            pos = vend;
            continue;
        }
        size_t end, namelen;
        long n_prefix;
        int err = pdc_optlist_name(list, n, pos, job->scratch, &end, &namelen, &n_prefix);
        if (bytes_have_password(list, pos, end))
        {
            if (err != 0)
            {
                hide(job, end_of(end), stop);
                return false;
            }
            pending = true;
            prefix = n_prefix;
            pos = end;
            continue;
        }
        pos = end;
        if (err == 0 && n_prefix > 0)
        {
            // a length-prefixed value is raw text: its braces and blanks mean nothing
            size_t v = pos;
            while (v < n && is_optsep((unsigned char)list[v]))
                ++v;
            size_t vstart, nbytes;
            if (v < n &&
                pdc_optlist_prefixed(list, n, v, n_prefix, counting, &vstart, &nbytes, &vend) == 0)
                pos = vend;
        }
    }
    return pending;
}

} // namespace


// The `n` units of a UTF-16 text in the byte order of `v` as UTF-8 (temporary memory, its
// length in *len), or null when they are not well-formed.
static char *utf16_to_utf8_tmp(pdc_core *pdc, const unit_view &v, size_t *len)
{
    size_t n = v.size();
    pdc_utf16 *units = (pdc_utf16 *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, n + 1, sizeof(pdc_utf16), "pdc_logg_strprint"), "pdc_logg_strprint",
        nullptr, nullptr);
    if (units == nullptr)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
        units[i] = (pdc_utf16)v.at(i);
    size_t room =
        pdc_add_size(pdc, pdc_mul_size(pdc, n, 3, "pdc_logg_strprint"), 1, "pdc_logg_strprint");
    char *text = (char *)pdc_malloc_tmp(pdc, room, "pdc_logg_strprint", nullptr, nullptr);
    if (text == nullptr)
        return nullptr;
    const pdc_utf16 *src = units;
    pdc_utf8 *dst = reinterpret_cast<pdc_utf8 *>(text);
    pdc_convers_result r = pdc_cvt_utf16_to_utf8(&src, units + n, &dst, dst + room - 1);
    pdc_free_tmp(pdc, units);
    if (r != pdc_conversionOK)
        return nullptr;
    *len = (size_t)(dst - reinterpret_cast<pdc_utf8 *>(text));
    text[*len] = 0;
    return text;
}

// The UTF-8 text as UTF-16 in the byte order `mode` (temporary memory, its length in bytes
// in *len), or null when it is not well-formed.
static char *utf8_to_utf16_tmp(pdc_core *pdc, const char *text, size_t n, unit_mode mode,
                               size_t *len)
{
    pdc_utf16 *units = (pdc_utf16 *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, n + 1, sizeof(pdc_utf16), "pdc_logg_strprint"), "pdc_logg_strprint",
        nullptr, nullptr);
    if (units == nullptr)
        return nullptr;
    const pdc_utf8 *src = reinterpret_cast<const pdc_utf8 *>(text);
    pdc_utf16 *dst = units;
    if (pdc_cvt_utf8_to_utf16(&src, src + n, &dst, units + n) != pdc_conversionOK)
        return nullptr;
    size_t count = (size_t)(dst - units);
    units[count] = 0;
    unsigned char *bytes = reinterpret_cast<unsigned char *>(units);
    for (size_t i = 0; i < count; ++i)
    {
        unsigned u = units[i];
        bytes[2 * i] = (unsigned char)(mode == units_le ? u : u >> 8);
        bytes[2 * i + 1] = (unsigned char)(mode == units_le ? u >> 8 : u);
    }
    *len = 2 * count;
    return reinterpret_cast<char *>(units);
}

// The text to print in place of `str` while an entry is written: a copy with the secrets
// masked (temporary memory, *len adjusted), or `str` itself when it holds none. A UTF-16
// text (with an explicit length, in either byte order) is masked as the UTF-8 text the
// parser would read.
static const char *mask_secrets(pdc_core *pdc, pdc_loggdef *logg, const char *str, int *len)
{
    if (logg->mask_next)
    {
        logg->mask_next = pdc_false;
        *len = 0;
        return PDC_LOGG_SECRET;
    }
    const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
    size_t bytes = *len > 0 ? (size_t)*len : strlen(str);
    unit_view v{s, bytes, units_bytes};
    const char *text = str;
    size_t n = bytes;
    if (!has_password(v, 0, v.size()))
    {
        if (*len <= 0 || bytes % 2 != 0)
            return str;
        v.mode = units_le;
        if (!has_password(v, 0, v.size()))
        {
            v.mode = units_be;
            if (!has_password(v, 0, v.size()))
                return str;
        }
        text = utf16_to_utf8_tmp(pdc, v, &n);
        if (text == nullptr)
        {
            *len = 0;
            return PDC_LOGG_SECRET;
        }
    }

    // each hidden value of at least one byte grows by at most two bytes
    size_t room =
        pdc_add_size(pdc, pdc_mul_size(pdc, n, 3, "pdc_logg_strprint"), 1, "pdc_logg_strprint");
    char *out = (char *)pdc_malloc_tmp(pdc, room, "pdc_logg_strprint", nullptr, nullptr);
    char *scratch = out != nullptr
                        ? (char *)pdc_malloc_tmp(pdc, n + 1, "pdc_logg_strprint", nullptr, nullptr)
                        : nullptr;
    if (scratch == nullptr)
    {
        *len = 0;
        return PDC_LOGG_SECRET;
    }
    mask_job job = {pdc, text, n, out, 0, 0, scratch, false};
    bool pending = mask_list(&job, text, n, nullptr, n, 0, false);
    if (job.failed)
    {
        *len = 0;
        return PDC_LOGG_SECRET;
    }
    logg->mask_next = pending ? pdc_true : pdc_false;
    memcpy(out + job.nout, text + job.done, n - job.done);
    job.nout += n - job.done;
    out[job.nout] = 0;
    pdc_free_tmp(pdc, scratch);
    if (v.mode == units_bytes)
    {
        *len = *len <= 0 ? 0 : (int)job.nout;
        return out;
    }
    size_t outlen = 0;
    const char *wide = utf8_to_utf16_tmp(pdc, out, job.nout, v.mode, &outlen);
    if (wide == nullptr)
    {
        *len = 0;
        return PDC_LOGG_SECRET;
    }
    *len = (int)outlen;
    return wide;
}

pdc_loggdef *pdc_new_logg(pdc_core *pdc)
{
    pdc_loggdef *logg = static_cast<pdc_loggdef *>(pdc_calloc(pdc, sizeof *logg, "pdc_new_logg"));
    logg->header = pdc_true;
    logg->classlist[0][trc_api] = 1;
    logg->classlist[0][trc_warning] = 1;
    logg->classapi = pdc_true;
    logg->mask = mask_secrets;
    pdc->logg = logg;

    char name[64];
    pdc_logg_env_name(pdc, name, sizeof name, "LOGFILE");
    char *value = pdc_getenv(pdc, name);
    if (value != nullptr)
    {
        logg->filename = pdc_strdup(pdc, host_name_tmp(pdc, value));
        logg->fromenviron = -1;
        pdc_free_tmp(pdc, value);
    }
    return logg;
}

pdc_loggdef *pdc_get_logg(pdc_core *pdc)
{
    if (pdc->logg == nullptr)
        return pdc_new_logg(pdc);
    return pdc->logg;
}

// ---- options -----------------------------------------------------------------------------------

static bool read_level(const char *text, int *level)
{
    int v = 0;
    if (!pdc_str2integer(text, PDC_INT_DEC, &v) || v < 0 || v > PDC_LOGG_MAXLEVEL)
        return false;
    *level = v;
    return true;
}

// Pairs of class word and level: "other" first sets every class, then each pair in order.
// Raises 1414 for an unknown class and 1410 for a level outside 0..127.
static void apply_classes(pdc_core *pdc, pdc_loggdef *logg, char **pairs, int n)
{
    signed char *levels = logg->classlist[logg->sri];
    for (int i = 0; i + 1 < n; i += 2)
    {
        if (pdc_stricmp(pairs[i], "other") == 0)
        {
            int level;
            if (read_level(pairs[i + 1], &level))
                memset(levels, level, trc_numclasses);
            break;
        }
    }
    for (int i = 0; i + 1 < n; i += 2)
    {
        int code = pdc_get_keycode_ci(pairs[i], pdf_protoclass_keylist);
        if (code == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1414, "classes", pairs[i], nullptr, nullptr);
            return;
        }
        int level;
        if (!read_level(pairs[i + 1], &level))
        {
            pdc_error(pdc, 1410, pairs[i], pairs[i + 1], nullptr, nullptr);
            return;
        }
        levels[code] = (signed char)level;
    }
}

static pdc_bool opt_flag(pdc_option_result *res, const char *name, int *value)
{
    return pdc_get_optvalues(name, res, value, nullptr) > 0 ? pdc_true : pdc_false;
}

// The log file name asked for in host form, with "_pid", "_tid" and "_oid" parts before the
// extension of its last component (temporary memory).
static const char *make_logname(pdc_core *pdc, pdc_option_result *res, const char *name)
{
    int pid = 0, tid = 0, oid = 0;
    opt_flag(res, "includepid", &pid);
    opt_flag(res, "includetid", &tid);
    opt_flag(res, "includeoid", &oid);
    if (pdc_logg_is_std_name(name))
        return pdc_strdup_tmp(pdc, name);
    name = host_name_tmp(pdc, name);
    if (!(pid || tid || oid))
        return name;

    size_t len = strlen(name);
    const char *slash = strrchr(name, '/');
    const char *dot = strrchr(slash != nullptr ? slash + 1 : name, '.');
    size_t base = dot != nullptr ? (size_t)(dot - name) : len;
    size_t room = pdc_add_size(pdc, len, 3 * (4 + 2 * sizeof(unsigned long)) + 1, "pdc_logg_name");
    char *buf = static_cast<char *>(pdc_malloc_tmp(pdc, room, "pdc_logg_name", nullptr, nullptr));
    memcpy(buf, name, base);
    size_t pos = base;
    if (pid)
        pos += (size_t)snprintf(buf + pos, room - pos, "_pid%08lX", (unsigned long)getpid());
    if (tid)
        pos += (size_t)snprintf(buf + pos, room - pos, "_tid%08lX", (unsigned long)pthread_self());
    if (oid)
        pos += (size_t)snprintf(buf + pos, room - pos, "_oid%08lX", (unsigned long)(uintptr_t)pdc);
    memcpy(buf + pos, name + base, len - base + 1);
    return buf;
}

void pdc_set_logg_options(pdc_core *pdc, const char *optlist)
{
    pdc_loggdef *logg = pdc_get_logg(pdc);
    const char *newname = nullptr;
    pdc_bool enable = pdc_true;
    int remfile = 0;

    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdc_logg_options, pdc_true);
        int v;
        if (opt_flag(res, "flush", &v))
        {
            if (v && !logg->flush)
                pdc_logg_close(logg);
            logg->flush = v;
        }
        if (opt_flag(res, "save", &v) && v)
        {
            if (logg->sri + 1 >= PDC_LOGG_MAXSAVE)
            {
                pdc_error(pdc, 1930, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            memcpy(logg->classlist[logg->sri + 1], logg->classlist[logg->sri], trc_numclasses);
            ++logg->sri;
        }
        if (opt_flag(res, "restore", &v) && v)
        {
            if (logg->sri == 0)
            {
                pdc_error(pdc, 1930, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            --logg->sri;
        }
        if (opt_flag(res, "disable", &v) && v)
            enable = pdc_false;
        if (opt_flag(res, "header", &v))
            logg->header = v;
        opt_flag(res, "remove", &remfile);
        if (opt_flag(res, "removeonsuccess", &v))
            logg->removeonsuccess = v;
        if (opt_flag(res, "roundfloat", &v))
            pdc->roundfloat = v;
        char **strings = nullptr;
        if (logg->fromenviron == 0 && pdc_get_optvalues("filename", res, nullptr, &strings) > 0)
            newname = make_logname(pdc, res, strings[0]);
        if (pdc_get_optvalues("stringformat", res, nullptr, &strings) > 0)
        {
            int code = pdc_get_keycode_ci(strings[0], pdc_strform_keylist);
            if (code == PDC_KEY_NOTFOUND)
            {
                pdc_error(pdc, 1414, "stringformat", strings[0], nullptr, nullptr);
                return;
            }
            logg->strform = code;
        }
        if (opt_flag(res, "stringlimit", &v))
            logg->maxchar = v;
        int n = pdc_get_optvalues("classes", res, nullptr, &strings);
        if (n > 0)
            apply_classes(pdc, logg, strings, n);
        pdc_cleanup_optionlist(pdc, res);
    }
    // "save", "restore" and "classes" may all have changed the table in use
    logg->classapi = pdc_logg_plain_api_trace(logg->classlist[logg->sri]);

    if (newname == nullptr)
    {
        if (logg->filename != nullptr)
        {
            newname = logg->filename;
            if (logg->fromenviron == -1)
                logg->fromenviron = 1;
        }
        else if (!enable)
        {
            logg->enabled = pdc_false;
            return;
        }
        else
            newname = PDC_LOGG_DEFAULTNAME;
    }

    if (logg->enabled && logg->header && !enable && !pdc->smokerun)
    {
        pdc_logg(pdc, "\n");
        pdc_logg_header_separator(pdc);
    }

    if (logg->filename != nullptr && strcmp(newname, logg->filename) == 0)
    {
        logg->enabled = enable;
        if (logg->enabled && !logg->flush && logg->fp == nullptr)
            pdc_logg_open(pdc, logg);
        return;
    }

    if (logg->fp != nullptr && !pdc_logg_is_std_stream(logg->fp) && logg->filename != nullptr)
    {
        time_t now = time(nullptr);
        struct tm lt;
        localtime_r(&now, &lt);
        fprintf(logg->fp, "[%04d-%02d-%02d %02d:%02d:%02d]\n", lt.tm_year + 1900, lt.tm_mon + 1,
                lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    }
    pdc_logg_close(logg);
    logg->fp = nullptr;
    logg->enabled = pdc_false;
    if (remfile && !pdc_logg_is_std_name(newname))
        pdc_logg_remove_if_created(logg, newname);
    char *copy = pdc_strdup(pdc, newname);
    pdc_free(pdc, logg->filename);
    logg->filename = copy;
    if (!logg->flush)
        pdc_logg_open(pdc, logg);
    logg->enabled = enable;

    if (logg->enabled && logg->header && pdc->prodname != nullptr && !pdc->smokerun)
        pdc_logg_write_header(pdc, logg);
}

// ---- API trace ---------------------------------------------------------------------------------

int pdc_enter_api_logg(pdc_core *pdc, const char *apiname, int enter_api, const char *fmt,
                       va_list args)
{
    int retval = pdc_true;
    if (enter_api)
    {
        retval = pdc_enter_api(pdc, apiname);
        if (!retval)
            return retval;
    }
    if (!pdc->loggenv)
    {
        const char *env = pdc_logg_getenv(pdc);
        if (env != nullptr)
            pdc_set_logg_options(pdc, env);
    }

    pdc_loggdef *logg = pdc->logg;
    if (logg == nullptr)
        return retval;
    // no entry is being written when a call starts, whatever unwound an earlier one
    logg->busy = pdc_false;
    if (!pdc_logg_is_enabled(pdc, 1, trc_api))
        return retval;
    if (pdc_logg_is_enabled(pdc, 2, trc_api))
    {
        if (*apiname == '\n')
        {
            pdc_logg(pdc, "\n");
            ++apiname;
        }
        pdc_logg_time(pdc);
    }
    pdc_logg(pdc, "%s", apiname);
    if (fmt != nullptr)
        pdc_logg_write_api_args(pdc, logg, fmt, args);
    return retval;
}

// ---- dump helpers ------------------------------------------------------------------------------

// UTF-8 as UTF-16 in host order (temporary memory); an ill-formed byte becomes U+FFFD.
static const pdc_utf16 *utf8_to_units(pdc_core *pdc, const char *text, int *nunits)
{
    size_t len = strlen(text);
    pdc_utf16 *units = static_cast<pdc_utf16 *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, len + 1, sizeof(pdc_utf16), "pdc_logg_unitext"),
                       "pdc_logg_unitext", nullptr, nullptr));
    if (units == nullptr)
        return nullptr;
    const pdc_utf8 *src = reinterpret_cast<const pdc_utf8 *>(text);
    const pdc_utf8 *end = src + len;
    pdc_utf16 *tgt = units;
    while (src < end)
    {
        pdc_convers_result r = pdc_cvt_utf8_to_utf16(&src, end, &tgt, units + len);
        if (r == pdc_conversionOK)
            break;
        if (tgt == units + len)
            break;
        *tgt++ = PDC_UNICODE_REPLCHAR;
        ++src;
    }
    *nunits = (int)(tgt - units);
    return units;
}

void pdc_logg_unitext(pdc_core *pdc, const unsigned short *ustext, int len, int, int newline)
{
    if (!pdc_logg_is_on(pdc) || ustext == nullptr)
        return;
    const pdc_utf16 *units = ustext;
    int n = len;
    if (len == 0)
    {
        units = utf8_to_units(pdc, reinterpret_cast<const char *>(ustext), &n);
        if (units == nullptr)
            return;
    }
    if (n < 0)
        n = 0;
    // at most six characters a unit ("\uXXXX"), two quotes, a newline and the terminator
    size_t room = pdc_add_size(pdc, pdc_mul_size(pdc, (size_t)n, 6, "pdc_logg_unitext"), 4,
                               "pdc_logg_unitext");
    char *buf =
        static_cast<char *>(pdc_malloc_tmp(pdc, room, "pdc_logg_unitext", nullptr, nullptr));
    if (buf == nullptr)
        return;
    static const char hex[] = "0123456789ABCDEF";
    size_t pos = 0;
    buf[pos++] = '"';
    for (int i = 0; i < n; ++i)
    {
        unsigned u = units[i];
        const char *esc = u < 32 ? pdc_get_keyword((int)u, pdc_ascii_escape_keylist) : nullptr;
        if (esc != nullptr)
        {
            buf[pos++] = '\\';
            buf[pos++] = esc[0];
        }
        else if (u < 32 || (u >= 127 && u <= 159) || u == 255)
        {
            buf[pos++] = '\\';
            buf[pos++] = 'x';
            buf[pos++] = hex[u >> 4];
            buf[pos++] = hex[u & 15];
        }
        else if (u < 127)
            buf[pos++] = (char)u;
        else if (u < 255)
        {
            buf[pos++] = (char)(0xC0 | (u >> 6));
            buf[pos++] = (char)(0x80 | (u & 0x3F));
        }
        else
        {
            buf[pos++] = '\\';
            buf[pos++] = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                buf[pos++] = hex[(u >> shift) & 15];
        }
    }
    buf[pos++] = '"';
    if (newline)
        buf[pos++] = '\n';
    buf[pos] = 0;
    pdc_logg(pdc, "%s", buf);
    pdc_free_tmp(pdc, buf);
    if (units != ustext)
        pdc_free_tmp(pdc, const_cast<pdc_utf16 *>(units));
}
