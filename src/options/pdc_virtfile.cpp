// Virtual files: creation, lookup, locking, deletion, information and cloning.
#include "options/pdc_virtfile.h"

#include <string.h>
#include <strings.h>

static pdc_virtfile *get_list(pdc_core *pdc)
{
    if (pdc->filesystem == nullptr)
        pdc->filesystem =
            static_cast<pdc_virtfile *>(pdc_calloc(pdc, sizeof(pdc_virtfile), "pdc__create_lorv"));
    return pdc->filesystem;
}

static char *copy_text(pdc_core *pdc, const char *text, const char *caller)
{
    size_t n = strlen(text);
    char *copy = static_cast<char *>(pdc_malloc(pdc, n + 1, caller));
    memcpy(copy, text, n + 1);
    return copy;
}

// ---- the create options -----------------------------------------------------------------------

struct lorv_options
{
    pdc_bool deletedata;
    pdc_bool isebcdic;
    pdc_bool copy;
};

// The three boolean options of the create call: a name alone (or "no" and the name) or a
// name with true/false, optionally in braces and after "=".
static void parse_lorv_options(pdc_core *pdc, const char *optlist, lorv_options *opts)
{
    static const char *const names[] = {"deletedata", "isebcdic", "copy"};
    pdc_bool *values[] = {&opts->deletedata, &opts->isebcdic, &opts->copy};
    memset(opts, 0, sizeof *opts);
    if (optlist == nullptr)
        return;

    const char *p = optlist;
    auto skip = [&p]()
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v' ||
               *p == '=')
            ++p;
    };
    for (;;)
    {
        skip();
        if (*p == 0)
            return;
        const char *start = p;
        while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' &&
               *p != '\v' && *p != '=')
            ++p;
        size_t len = (size_t)(p - start);
        int row = -1;
        pdc_bool negated = pdc_false;
        for (int k = 0; k < 3 && row < 0; ++k)
        {
            size_t n = strlen(names[k]);
            if (len == n && strncasecmp(start, names[k], n) == 0)
                row = k;
            else if (len == n + 2 && strncasecmp(start, "no", 2) == 0 &&
                     strncasecmp(start + 2, names[k], n) == 0)
            {
                row = k;
                negated = pdc_true;
            }
        }
        if (row < 0)
        {
            pdc_error(pdc, 1400, pdc_errprintf(pdc, "%.*s", (int)(len > 256 ? 256 : len), start),
                      nullptr, nullptr, nullptr);
            return;
        }
        skip();
        pdc_bool value = pdc_true;
        static const struct
        {
            const char *word;
            pdc_bool value;
        } words[] = {
            {"{true}", pdc_true}, {"{false}", pdc_false}, {"true", pdc_true}, {"false", pdc_false}};
        for (const auto &w : words)
        {
            size_t n = strlen(w.word);
            if (strncasecmp(p, w.word, n) == 0)
            {
                value = w.value;
                p += n;
                break;
            }
        }
        *values[row] = negated ? !value : value;
    }
}

// ---- creating, finding, locking ----------------------------------------------------------------

pdc_lorv *pdc_find_lorv(pdc_core *pdc, const char *name, pdc_lorv **lastvfp)
{
    pdc_lorv *prev = nullptr;
    if (lastvfp != nullptr)
        *lastvfp = nullptr;
    if (pdc->filesystem == nullptr || name == nullptr)
        return nullptr;
    for (pdc_lorv *v = pdc->filesystem->head; v != nullptr; v = v->next)
    {
        if (v->name != nullptr && strcmp(v->name, name) == 0)
        {
            if (lastvfp != nullptr)
                *lastvfp = prev;
            pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" found\n", name);
            return v;
        }
        prev = v;
    }
    if (lastvfp != nullptr)
        *lastvfp = prev;
    return nullptr;
}

void pdc__create_lorv(pdc_core *pdc, const char *name, const void *data, size_t size,
                      const char *optlist)
{
    if (size == 0)
    {
        pdc_error(pdc, 1260, "size = 0", nullptr, nullptr, nullptr);
        return;
    }
    if (data == nullptr)
    {
        pdc_error(pdc, 1260, "data = NULL", nullptr, nullptr, nullptr);
        return;
    }
    if (name == nullptr || *name == 0)
    {
        pdc_error(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return;
    }
    lorv_options opts;
    parse_lorv_options(pdc, optlist, &opts);
    if (pdc_find_lorv(pdc, name, nullptr) != nullptr)
    {
        pdc_error(pdc, 1060, name, nullptr, nullptr, nullptr);
        return;
    }

    pdc_virtfile *list = get_list(pdc);
    pdc_lorv *v = static_cast<pdc_lorv *>(pdc_calloc(pdc, sizeof(pdc_lorv), "pdc__create_lorv"));
    pdc_lorv *volatile vv = v;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        v->name = copy_text(pdc, name, "pdc__create_lorv");
        if (opts.copy)
        {
            size_t n = pdc_add_size(pdc, size, 1, "pdc__create_lorv");
            pdc_byte *block = static_cast<pdc_byte *>(pdc_malloc(pdc, n, "pdc__create_lorv"));
            memcpy(block, data, size);
            block[size] = 0;
            v->data = block;
            v->iscopy = pdc_true;
        }
        else
            v->data = static_cast<const pdc_byte *>(data);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, vv->name);
        pdc_free(pdc, vv);
        pdc_rethrow(pdc);
        return;
    }
    v->size = size;
    v->deletedata = opts.deletedata;
    v->isebcdic = opts.isebcdic;
    if (list->tail != nullptr)
        list->tail->next = v;
    else
        list->head = v;
    list->tail = v;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" created\n", name);
}

const pdc_byte *pdc_get_lorv_data(pdc_core *pdc, const char *name, size_t *size)
{
    pdc_lorv *v = pdc_find_lorv(pdc, name, nullptr);
    if (size != nullptr)
        *size = v != nullptr ? v->size : 0;
    return v != nullptr ? v->data : nullptr;
}

pdc_bool pdc_lock_lorv(pdc_core *pdc, const char *name)
{
    pdc_lorv *v = pdc_find_lorv(pdc, name, nullptr);
    if (v == nullptr)
        return pdc_false;
    ++v->lockcount;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" locked\n", name);
    return pdc_true;
}

pdc_bool pdc_unlock_lorv(pdc_core *pdc, const char *name)
{
    pdc_lorv *v = pdc_find_lorv(pdc, name, nullptr);
    if (v == nullptr)
        return pdc_false;
    if (v->lockcount > 0)
        --v->lockcount;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" unlocked\n", name);
    return pdc_true;
}

// ---- deleting ---------------------------------------------------------------------------------

static void free_lorv(pdc_core *pdc, pdc_lorv *v)
{
    if (v->srccore != nullptr)
    {
        pdc_unlock_lorv(v->srccore, v->srcname);
        pdc_free(pdc, v->srcname);
    }
    else if (v->iscopy || v->deletedata)
        pdc_free(pdc, const_cast<pdc_byte *>(v->data));
    pdc_free(pdc, v->name);
    pdc_free(pdc, v);
}

int pdc__delete_lorv(pdc_core *pdc, const char *name)
{
    pdc_lorv *prev;
    pdc_lorv *v = pdc_find_lorv(pdc, name, &prev);
    if (v == nullptr)
        return 1;
    if (v->lockcount > 0)
        return -1;

    pdc_virtfile *list = pdc->filesystem;
    if (prev != nullptr)
        prev->next = v->next;
    else
        list->head = v->next;
    if (list->tail == v)
        list->tail = prev;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" deleted\n", name);
    free_lorv(pdc, v);
    return 1;
}

void pdc_delete_filesystem(pdc_core *pdc)
{
    if (pdc->filesystem == nullptr)
        return;
    pdc_lorv *v = pdc->filesystem->head;
    while (v != nullptr)
    {
        pdc_lorv *next = v->next;
        free_lorv(pdc, v);
        v = next;
    }
    pdc_free(pdc, pdc->filesystem);
    pdc->filesystem = nullptr;
}

// ---- information -------------------------------------------------------------------------------

enum lorv_info
{
    lorv_filecount,
    lorv_exists,
    lorv_size,
    lorv_deldata,
    lorv_iscopy,
    lorv_lockcount
};

static constexpr struct
{
    const char *word;
    lorv_info code;
} pdc_lorv_info_keylist[] = {
    {"filecount", lorv_filecount}, {"exists", lorv_exists}, {"size", lorv_size},
    {"deldata", lorv_deldata},     {"iscopy", lorv_iscopy}, {"lockcount", lorv_lockcount},
};

double pdc__info_lorv(pdc_core *pdc, const char *name, const char *keyword)
{
    if (keyword == nullptr || *keyword == 0)
    {
        pdc_error(pdc, 1100, "keyword", nullptr, nullptr, nullptr);
        return -1;
    }
    int code = -1;
    for (const auto &k : pdc_lorv_info_keylist)
        if (strcasecmp(k.word, keyword) == 0)
            code = k.code;
    if (code < 0)
    {
        pdc_error(pdc, 1110, "keyword", keyword, nullptr, nullptr);
        return -1;
    }
    if (code == lorv_filecount)
    {
        int n = 0;
        if (pdc->filesystem != nullptr)
            for (pdc_lorv *v = pdc->filesystem->head; v != nullptr; v = v->next)
                ++n;
        return n;
    }
    if (name == nullptr || *name == 0)
    {
        pdc_error(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_lorv *v = pdc_find_lorv(pdc, name, nullptr);
    if (code == lorv_exists)
        return v != nullptr;
    if (v == nullptr)
        return -1;
    switch (code)
    {
    case lorv_size:
        return (double)v->size;
    case lorv_deldata:
        return v->deletedata;
    case lorv_iscopy:
        return v->iscopy;
    default:
        return v->lockcount;
    }
}

// ---- cloning ------------------------------------------------------------------------------------

void pdc_clone_filesystem(pdc_core *pdc, pdc_core *src)
{
    if (src->filesystem == nullptr)
        return;
    pdc_virtfile *list = get_list(pdc);
    for (pdc_lorv *s = src->filesystem->head; s != nullptr; s = s->next)
    {
        pdc_lorv *v =
            static_cast<pdc_lorv *>(pdc_calloc(pdc, sizeof(pdc_lorv), "pdc__create_lorv"));
        // Linked first so that a failing copy of a name leaves nothing unowned.
        if (list->tail != nullptr)
            list->tail->next = v;
        else
            list->head = v;
        list->tail = v;
        v->name = copy_text(pdc, s->name, "pdc__create_lorv");
        v->srcname = copy_text(pdc, s->name, "pdc__create_lorv");
        v->data = s->data;
        v->size = s->size;
        v->srccore = src;
        ++s->lockcount;
    }
}
