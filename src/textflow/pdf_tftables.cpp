// Text analysis of textflows, registered tables: the macros, character mappings and character
// classes option lists give, taken over all or nothing.
#include "textflow/pdf_tfanalyze_priv.h"

#include <string.h>

namespace pdf_tfan
{

// Turns the macro, charmapping and charclass option lists into the tables a textflow carries. Each
// option arrives as a flat list of pairs, which a register function checks and gathers in
// temporary memory together with the existing entries that still count. Only the finished result
// is copied into memory the textflow owns, and the table it replaces goes to
// pdf_retire_textflow_memory. A raise may jump out or return; the functions signal the second case
// with false, so that the caller stops.
constexpr pdc_keyword_entry none_keylist[] = {{"none", 0}, {nullptr, 0}};

// Replaces a table by an owned copy of `count` entries. Raises 1000 (the old table stays).
template <typename T>
static void install_table(pdf_textflow *tf, T *&table, int &n, const T *src, int count)
{
    pdc_core *pdc = tf->p->pdc;
    // The allocation comes first because it can raise: at that point table and n are still
    // untouched and agree with each other. The bytewise copy requires T to be a plain struct.
    T *owned = static_cast<T *>(pdc_malloc(pdc, (size_t)count * sizeof(T), "pdf_textflow table"));
    memcpy(owned, src, (size_t)count * sizeof(T));
    pdf_retire_textflow_memory(tf, table);
    table = owned;
    n = count;
}

// The Unicode value of a character option, or a raise of 1415.
static int option_unicode(pdc_core *pdc, const char *text, const char *option)
{
    int u = pdc_string2unicode(pdc, text, 0, nullptr, none_keylist);
    // 0 is refused here, although a mapping target may be 0. 0xFFFF is refused because the
    // character class table uses it as its end mark.
    if (u < 1 || u > 0xFFFE)
    {
        pdc_error(pdc, 1415, option,
                  u > 0xFFFE ? ">= FFFF" : pdc_errprintf(pdc, "%.256s", pdc_get_errmsg(pdc)),
                  nullptr, nullptr);
        return -1;
    }
    return u;
}

// ---- registered tables ------------------------------------------------------------------------

} // namespace pdf_tfan

using namespace pdf_tfan;

// Whether `name` is among names[0..n). Does not raise.
static bool redefined(char **names, int n, const char *name)
{
    // The comparison is case sensitive, so "Foo" does not replace "foo".
    for (int i = 0; i < n; ++i)
        if (strcmp(names[i], name) == 0)
            return true;
    return false;
}

// The macro definitions of the name and value pairs v[0..n) (comments left out) taken over
// all or nothing, ahead of the macros they do not redefine. False when a raise returned.
// Raises 1000.
static bool register_macros(PDF *p, pdf_textflow *tf, char **v, int n)
{
    pdc_core *pdc = p->pdc;
    // Worst case: every pair is a definition and no old macro is redefined. The two arrays are
    // filled in step, with names[i] belonging to values[i].
    int cap = n / 2 + tf->macrocount;
    char **names = static_cast<char **>(
        pdc_calloc_tmp(pdc, (size_t)cap * sizeof(char *), "tf macros", nullptr, nullptr));
    char **values = static_cast<char **>(
        pdc_calloc_tmp(pdc, (size_t)cap * sizeof(char *), "tf macros", nullptr, nullptr));
    volatile int count = 0;
    for (int i = 0; i + 1 < n; i += 2)
    {
        if (pdc_stricmp(v[i], "comment") == 0)
            continue;
        const char *val = v[i + 1];
        // White space around the value is dropped, inside it is kept: " a b \n" becomes "a b" with
        // vl 3. A value of white space alone ends up as an empty string, since val then stands on
        // the terminator and vl is 0.
        while (*val == ' ' || *val == '\t' || *val == '\n' || *val == '\r')
            ++val;
        size_t vl = strlen(val);
        while (vl > 0 && (val[vl - 1] == ' ' || val[vl - 1] == '\t' || val[vl - 1] == '\n' ||
                          val[vl - 1] == '\r'))
            --vl;
        names[count] = pdc_strdup_tmp(pdc, v[i]);
        values[count] =
            static_cast<char *>(pdc_malloc_tmp(pdc, vl + 1, "tf macro", nullptr, nullptr));
        memcpy(values[count], val, vl);
        values[count][vl] = 0;
        ++count;
    }
    // everything copied: now move into owned memory, all or nothing
    int keep = 0;
    // Old macros that survive are counted before allocating, so the new arrays get their exact
    // size. With old macros a, b and new ones b, c, count is 2, keep is 1 and total is 3; the
    // resulting order is b, c, a.
    for (int m = 0; m < tf->macrocount; ++m)
    {
        keep += !redefined(names, count, tf->macronames[m]);
    }
    int total = count + keep;
    pdc_try_room(pdc);
    char **newnames = static_cast<char **>(
        pdc_calloc(pdc, (size_t)(total > 0 ? total : 1) * sizeof(char *), "tf macros"));
    // Volatile because it is assigned after setjmp and read again in the catch branch; without it
    // the value would be indeterminate after a longjmp. newnames is set before setjmp and not
    // changed later, so it needs no such care.
    char **volatile newvalues = nullptr;
    const int nnew = count;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        newvalues = static_cast<char **>(
            pdc_calloc(pdc, (size_t)(total > 0 ? total : 1) * sizeof(char *), "tf macros"));
        int k = 0;
        for (int i = 0; i < nnew; ++i, ++k)
        {
            newnames[k] = pdc_strdup(pdc, names[i]);
            newvalues[k] = pdc_strdup(pdc, values[i]);
        }
        for (int m = 0; m < tf->macrocount; ++m)
        {
            if (!redefined(names, nnew, tf->macronames[m]))
            {
                // Surviving strings are moved, not copied: the new arrays take over the old
                // pointers. For that reason only the strings of redefined macros are retired
                // below, and the old arrays themselves after the block.
                newnames[k] = tf->macronames[m];
                newvalues[k++] = tf->macrovalues[m];
            }
        }
        for (int m = 0; m < tf->macrocount; ++m)
        {
            if (redefined(names, nnew, tf->macronames[m]))
            {
                pdf_retire_textflow_memory(tf, tf->macronames[m]);
                pdf_retire_textflow_memory(tf, tf->macrovalues[m]);
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // only the new copies are ours; the old macros were not moved yet
        for (int i = 0; i < nnew; ++i)
        {
            pdc_free(pdc, newnames[i]);
            if (newvalues != nullptr)
                pdc_free(pdc, newvalues[i]);
        }
        pdc_free(pdc, newnames);
        pdc_free(pdc, newvalues);
        pdc_rethrow(pdc);
        return false;
    }
    pdf_retire_textflow_memory(tf, tf->macronames);
    pdf_retire_textflow_memory(tf, tf->macrovalues);
    // The first macro_new entries are those from the current option list; the ones carried over
    // follow them.
    tf->macro_new = nnew;
    tf->macronames = newnames;
    tf->macrovalues = newvalues;
    tf->macrocount = total;
    if (tf->logg2)
    {
        pdc_logg(pdc, "\t\tMacro definitions:\n");
        for (int m = 0; m < tf->macrocount; ++m)
            pdc_logg(pdc, "\t\t\t%s = {%s}\n", tf->macronames[m], tf->macrovalues[m]);
    }
    return true;
}

// The character mappings of the pairs v[0..n) ahead of the old ones they do not replace.
// False when a raise returned. Raises 1415, 1454, 1000.
static bool register_charmaps(PDF *p, pdf_textflow *tf, char **v, int n)
{
    pdc_core *pdc = p->pdc;
    int cap = n / 2 + tf->ncharmaps;
    pdf_charmap_entry *e = static_cast<pdf_charmap_entry *>(pdc_malloc_tmp(
        pdc, (size_t)cap * sizeof(pdf_charmap_entry), "tf charmapping", nullptr, nullptr));
    int count = 0;
    for (int i = 0; i + 1 < n; i += 2)
    {
        int from = option_unicode(pdc, v[i], "charmapping");
        char **parts = nullptr;
        // The value holds the target character and, optionally, a count.
        int np = pdc_split_stringlist(pdc, v[i + 1], nullptr, 0, &parts);
        if (np < 1 || np > 2)
        {
            // The parts are released before raising, since pdc_error may not come back. The
            // message therefore quotes the unsplit value v[i + 1].
            pdc_cleanup_split_stringlist(pdc, parts);
            pdc_error(pdc, 1454, "charmapping", pdc_errprintf(pdc, "%.256s", v[i + 1]), nullptr,
                      nullptr);
            return false;
        }
        int to = pdc_string2unicode(pdc, parts[0], 0, nullptr, none_keylist);
        // Without a second part the count is 1, a plain replacement.
        int count16 = 1;
        bool bad = to < 0 || to > 0xFFFE;
        if (!bad && np == 2)
        {
            int c = 0;
            // The limits make the count fit the short it is stored in, and its negation too.
            bad = !pdc_str2integer(parts[1], PDC_INT_DEC, &c) || c < -32767 || c > 32767;
            count16 = c;
        }
        pdc_cleanup_split_stringlist(pdc, parts);
        if (bad)
        {
            if (to > 0xFFFE)
                pdc_error(pdc, 1415, "charmapping", ">= FFFF", nullptr, nullptr);
            pdc_error(pdc, 1454, "charmapping", pdc_errprintf(pdc, "%.256s", v[i + 1]), nullptr,
                      nullptr);
            return false;
        }
        e[count].from = (pdc_ushort)from;
        // Target 0 keeps the character itself, so that just the count takes effect: from U+0020
        // with target 0 and count -1 is stored as U+0020 to U+0020, reduced to one occurrence.
        e[count].to = (pdc_ushort)(to == 0 ? from : to);
        e[count].count = (short)count16;
        ++count;
    }
    for (int m = 0; m < tf->ncharmaps; ++m)
    {
        bool dup = false;
        // count grows as old entries are kept, so the search covers those as well: of several old
        // entries with the same from, only the first survives.
        for (int i = 0; i < count; ++i)
            dup |= e[i].from == tf->charmaps[m].from;
        if (!dup)
            e[count++] = tf->charmaps[m];
    }
    install_table(tf, tf->charmaps, tf->ncharmaps, e, count);
    const pdf_charmap_entry *owned = tf->charmaps;
    if (tf->logg2)
    {
        pdc_logg(pdc, "\t\tCharacter mappings:\n");
        for (int m = 0; m < count; ++m)
        {
            const pdf_charmap_entry *c = &owned[m];
            pdc_logg(pdc, "\t\t\tU+%04X", c->from);
            if (c->to != c->from)
                pdc_logg(pdc, " ==> U+%04X", c->to);
            if (c->count > 1)
                pdc_logg(pdc, " at least %d occurrences", c->count);
            else if (c->count == 0)
                pdc_logg(pdc, " will be removed");
            else if (c->count < 0)
                pdc_logg(pdc, " will be reduced to %d occurrences", -c->count);
            pdc_logg(pdc, "\n");
        }
    }
    return true;
}

// The character classes of the pairs v[0..n) (class, characters) merged into the sorted class
// table. False when a raise returned. Raises 1414, 1415, 1454, 1000.
static bool register_charclasses(PDF *p, pdf_textflow *tf, char **v, int n)
{
    pdc_core *pdc = p->pdc;
    // Upper bound for the merged table including its end mark, which ncharclasses already counts;
    // an empty table needs 1 for it. Three characters plus the mark and two new characters give 4
    // + 2 = 6.
    int total = tf->ncharclasses > 0 ? tf->ncharclasses : 1;
    // The first pass rejects unknown classes and empty character lists and adds up the room
    // needed, before anything is allocated. The second pass can thus look up the class without
    // checking it again.
    for (int i = 0; i + 1 < n; i += 2)
    {
        if (pdc_get_keycode_ci(v[i], charclass_keylist) == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1414, "charclass", pdc_errprintf(pdc, "%.256s", v[i]), nullptr,
                      nullptr);
            return false;
        }
        char **parts = nullptr;
        int np = pdc_split_stringlist(pdc, v[i + 1], nullptr, 0, &parts);
        pdc_cleanup_split_stringlist(pdc, parts);
        if (np < 1)
        {
            pdc_error(pdc, 1454, "charclass", pdc_errprintf(pdc, "%.256s", v[i + 1]), nullptr,
                      nullptr);
            return false;
        }
        total += np;
    }
    pdf_charclass_entry *t = static_cast<pdf_charclass_entry *>(pdc_malloc_tmp(
        pdc, (size_t)total * sizeof(pdf_charclass_entry), "tf charclass", nullptr, nullptr));
    int count = 0;
    // The old end mark is left out, otherwise new characters would be appended behind it. A fresh
    // one is written after sorting.
    for (int m = 0; m < tf->ncharclasses; ++m)
        if (tf->charclasses[m].u != 0xFFFF)
            t[count++] = tf->charclasses[m];
    for (int i = 0; i + 1 < n; i += 2)
    {
        int cls = pdc_get_keycode_ci(v[i], charclass_keylist);
        char **parts = nullptr;
        int np = pdc_split_stringlist(pdc, v[i + 1], nullptr, 0, &parts);
        for (int k = 0; k < np; ++k)
        {
            int u = pdc_string2unicode(pdc, parts[k], 0, nullptr, nullptr);
            if (u < 1 || u > 0xFFFE)
            {
                pdc_cleanup_split_stringlist(pdc, parts);
                option_unicode(pdc, parts[k], "charclass");
                return false;
            }
            // An existing entry for the character is overwritten, so the last class given wins and
            // each character occurs once. If none is found, j equals count and the entry is
            // appended.
            int j = 0;
            while (j < count && t[j].u != u)
                ++j;
            t[j].u = (pdc_ushort)u;
            t[j].cls = cls;
            if (j == count)
                ++count;
        }
        pdc_cleanup_split_stringlist(pdc, parts);
    }
    // insertion sort: the table is small and mostly sorted already
    for (int i = 1; i < count; ++i)
    {
        pdf_charclass_entry x = t[i];
        int j = i - 1;
        while (j >= 0 && t[j].u > x.u)
        {
            t[j + 1] = t[j];
            --j;
        }
        t[j + 1] = x;
    }
    // The mark is greater than any accepted character, so the table stays in ascending order with
    // it at the end.
    t[count].u = 0xFFFF;
    t[count].cls = PDF_CC_DEFAULT;
    ++count;
    install_table(tf, tf->charclasses, tf->ncharclasses, t, count);
    const pdf_charclass_entry *owned = tf->charclasses;
    if (tf->logg2)
    {
        pdc_logg(pdc, "\t\tCharacter classifying:\n");
        for (int m = 0; m < count; ++m)
            pdc_logg(pdc, "\t\t\tU+%04X: %s\n", owned[m].u, pdf_charclass_name(owned[m].cls));
    }
    return true;
}

// The tables are installed one after another, so a failure in charclass leaves macros and mappings
// from the same option list in place. An option with fewer than two values holds no pair and
// leaves its table as it was.
void pdf_register_textflow_tables(PDF *p, pdf_textflow *tf, pdc_option_result *res)
{
    char **v = nullptr;
    int n = pdc_get_optvalues("macro", res, nullptr, &v);
    if (n > 1 && !register_macros(p, tf, v, n))
        return;
    n = pdc_get_optvalues("charmapping", res, nullptr, &v);
    if (n > 1 && !register_charmaps(p, tf, v, n))
        return;
    n = pdc_get_optvalues("charclass", res, nullptr, &v);
    if (n > 1)
        register_charclasses(p, tf, v, n);
}
