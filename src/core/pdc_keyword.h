// Keyword tables: the words a client may write, mapped to integer codes and back.
#ifndef VELLOX_PDC_KEYWORD_H
#define VELLOX_PDC_KEYWORD_H

struct pdc_core;

// One row; a table is a static array ended by a row whose word is null.
struct pdc_keyword_entry
{
    const char *word;
    int code;
};

// Reserved codes, never stored in a table.
#define PDC_KEY_NOTFOUND -1234567890
#define PDC_KEY_NOTUNIQUE -1234567891

// Compile-time shape check of a table: a terminator row ends it, no row carries a reserved
// code. Use as static_assert(pdc_keytable_ok(my_keylist)).
template <int N> constexpr bool pdc_keytable_ok(const pdc_keyword_entry (&table)[N])
{
    if (table[N - 1].word != nullptr || table[N - 1].code != 0)
        return false;
    for (int i = 0; i < N - 1; ++i)
    {
        if (table[i].word == nullptr)
            return false;
        if (table[i].code == PDC_KEY_NOTFOUND || table[i].code == PDC_KEY_NOTUNIQUE)
            return false;
    }
    return true;
}

extern const pdc_keyword_entry pdc_handletypes[];
extern const pdc_keyword_entry pdc_generictypes[];

// Lookups never raise and never copy or free the table.
// Code of the first row whose word equals `word` byte for byte; PDC_KEY_NOTFOUND otherwise.
int pdc_get_keycode(const char *word, const pdc_keyword_entry *keyconn);
// The same, folding only the ASCII letters.
int pdc_get_keycode_ci(const char *word, const pdc_keyword_entry *keyconn);
// Code of the only row that begins with `word`; PDC_KEY_NOTUNIQUE for several.
int pdc_get_keycode_unique(const char *word, const pdc_keyword_entry *keyconn);
// OR of the codes of the words of `text`; an unknown word gives PDC_KEY_NOTFOUND with error
// 1414 recorded (not raised). Raises 1000 only.
int pdc_get_keymask(pdc_core *pdc, const char *option, const char *text,
                    const pdc_keyword_entry *keyconn);
// Code of the word, or of the word without a trailing number, which then goes to *num (-1
// for none). Flag PDC_INT_CASESENS selects byte-exact words; the other flags are those of
// pdc_str2integer. Records 1410 and 1414 and gives PDC_KEY_NOTFOUND. Raises 1000 only.
int pdc_get_keycode_num(pdc_core *pdc, const char *option, const char *word, int flags,
                        const pdc_keyword_entry *keyconn, int *num);
// Code of a keyword parameter `param` of an API call, folding the ASCII letters: raises 1100
// for a null or empty word and 1110 for an unknown one (PDC_KEY_NOTFOUND when pdc_error
// returns).
int pdc_get_required_keycode(pdc_core *pdc, const char *param, const char *word,
                             const pdc_keyword_entry *keyconn);
// Word of the first row with that code; null if none.
const char *pdc_get_keyword(int keycode, const pdc_keyword_entry *keyconn);
// The table's own word of the first row that matches ignoring case; null if none.
const char *pdc_find_keyword_ci(const char *word, const pdc_keyword_entry *keyconn);
// Name of a handle type for messages.
const char *pdc_get_handletype(int htype);

// Frees the first n non-null strings, then the array (n < 1: only the array); null is
// ignored. Does not raise.
void pdc_cleanup_stringlist(pdc_core *pdc, char **stringlist, int n);

#endif
