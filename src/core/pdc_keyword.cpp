// Keyword tables: lookups by word, by prefix, by code, bit masks and words with numbers.
#include "core/pdc_keyword.h"

#include <string.h>

#include "core/pdc_core.h"

constexpr pdc_keyword_entry pdc_handletypes[] = {
    {"3D", 10},     {"3D view", 11},      {"action", 12},         {"asset", 13},   {"bookmark", 14},
    {"color", 15},  {"WEX document", 16}, {"folder", 17},         {"font", 18},    {"graphics", 19},
    {"gstate", 20}, {"ICC profile", 21},  {"image", 22},          {"layer", 23},   {"WEX page", 24},
    {"path", 25},   {"pattern", 26},      {"NUBO container", 27}, {"shading", 28}, {"string", 29},
    {"table", 30},  {"template", 31},     {"Textflow", 32},       {nullptr, 0}};

constexpr pdc_keyword_entry pdc_generictypes[] = {
    {"boolean", 0}, {"string", 1}, {"keyword", 2}, {"integer", 3},  {"float", 4},
    {"double", 5},  {"scalar", 6}, {"unichar", 7}, {"polyline", 8}, {nullptr, 0}};

static_assert(pdc_keytable_ok(pdc_handletypes));
static_assert(pdc_keytable_ok(pdc_generictypes));

int pdc_get_keycode(const char *word, const pdc_keyword_entry *keyconn)
{
    for (int i = 0; keyconn[i].word != nullptr; ++i)
        if (strcmp(word, keyconn[i].word) == 0)
            return keyconn[i].code;
    return PDC_KEY_NOTFOUND;
}

int pdc_get_keycode_ci(const char *word, const pdc_keyword_entry *keyconn)
{
    const char *found = pdc_find_keyword_ci(word, keyconn);
    if (found == nullptr)
        return PDC_KEY_NOTFOUND;
    for (int i = 0;; ++i)
        if (keyconn[i].word == found)
            return keyconn[i].code;
}

int pdc_get_required_keycode(pdc_core *pdc, const char *param, const char *word,
                             const pdc_keyword_entry *keyconn)
{
    if (word == nullptr || *word == 0)
    {
        pdc_error(pdc, 1100, param, nullptr, nullptr, nullptr);
        return PDC_KEY_NOTFOUND;
    }
    int code = pdc_get_keycode_ci(word, keyconn);
    if (code == PDC_KEY_NOTFOUND)
        pdc_error(pdc, 1110, param, word, nullptr, nullptr);
    return code;
}

const char *pdc_find_keyword_ci(const char *word, const pdc_keyword_entry *keyconn)
{
    for (int i = 0; keyconn[i].word != nullptr; ++i)
        if (pdc_stricmp(word, keyconn[i].word) == 0)
            return keyconn[i].word;
    return nullptr;
}

int pdc_get_keycode_unique(const char *word, const pdc_keyword_entry *keyconn)
{
    size_t n = strlen(word);
    for (int i = 0; keyconn[i].word != nullptr; ++i)
    {
        if (strncmp(word, keyconn[i].word, n) != 0)
            continue;
        for (int k = i + 1; keyconn[k].word != nullptr; ++k)
            if (strncmp(word, keyconn[k].word, n) == 0)
                return PDC_KEY_NOTUNIQUE;
        return keyconn[i].code;
    }
    return PDC_KEY_NOTFOUND;
}

// A message parameter of at most 256 bytes of a word, cut on a character boundary.
static const char *word_parm(pdc_core *pdc, const char *word)
{
    return pdc_errprintf(pdc, "%.*s", (int)pdc_strlen_cut(word, PDC_ERR_MAXSTRLEN), word);
}

int pdc_get_keymask(pdc_core *pdc, const char *option, const char *text,
                    const pdc_keyword_entry *keyconn)
{
    char **words = nullptr;
    int n = pdc_split_stringlist(pdc, text, nullptr, 0, &words);
    int mask = 0;
    for (int i = 0; i < n; ++i)
    {
        const char *found = pdc_find_keyword_ci(words[i], keyconn);
        if (found == nullptr)
        {
            const char *parm = word_parm(pdc, words[i]);
            pdc_cleanup_split_stringlist(pdc, words);
            pdc_set_errmsg(pdc, 1414, option, parm, nullptr, nullptr);
            return PDC_KEY_NOTFOUND;
        }
        mask |= pdc_get_keycode(found, keyconn);
    }
    pdc_cleanup_split_stringlist(pdc, words);
    return mask;
}

int pdc_get_keycode_num(pdc_core *pdc, const char *option, const char *word, int flags,
                        const pdc_keyword_entry *keyconn, int *num)
{
    const bool exact = (flags & PDC_INT_CASESENS) != 0;
    int code = exact ? pdc_get_keycode(word, keyconn) : pdc_get_keycode_ci(word, keyconn);
    if (code != PDC_KEY_NOTFOUND)
        return code;

    char *copy = pdc_strdup_ext(pdc, word, 0, "pdc_get_keycode_num");
    *num = -1;
    char *digit = copy;
    while (*digit != 0 && !pdc_isdigit(*digit))
        ++digit;
    if (*digit != 0)
    {
        // Parsed in the width the flags ask for, then widened.
        union
        {
            int8_t i8;
            uint8_t u8;
            int16_t i16;
            uint16_t u16;
            int32_t i32;
            uint32_t u32;
        } value;
        if (pdc_str2integer(digit, flags, &value))
        {
            const bool uns = (flags & PDC_INT_UNSIGNED) != 0;
            if (flags & PDC_INT_CHAR)
                *num = uns ? value.u8 : value.i8;
            else if (flags & PDC_INT_SHORT)
                *num = uns ? value.u16 : value.i16;
            else
                *num = uns ? (int)value.u32 : value.i32;
            *digit = 0;
        }
        else
            pdc_set_errmsg(pdc, 1410, option, word_parm(pdc, digit), nullptr, nullptr);
    }
    code = exact ? pdc_get_keycode(copy, keyconn) : pdc_get_keycode_ci(copy, keyconn);
    if (code == PDC_KEY_NOTFOUND)
        pdc_set_errmsg(pdc, 1414, option, word_parm(pdc, copy), nullptr, nullptr);
    pdc_free(pdc, copy);
    return code;
}

const char *pdc_get_keyword(int keycode, const pdc_keyword_entry *keyconn)
{
    for (int i = 0; keyconn[i].word != nullptr; ++i)
        if (keyconn[i].code == keycode)
            return keyconn[i].word;
    return nullptr;
}

const char *pdc_get_handletype(int htype)
{
    return pdc_get_keyword(htype, pdc_handletypes);
}

void pdc_cleanup_stringlist(pdc_core *pdc, char **stringlist, int n)
{
    if (stringlist == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        if (stringlist[i] != nullptr)
            pdc_free(pdc, stringlist[i]);
    pdc_free(pdc, stringlist);
}
