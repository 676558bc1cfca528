// Finding and loading CMaps and code lists onto the CMap stack.
#include "fontfile/fnt_cmap.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "options/pdc_file.h"
#include "options/pdc_resource.h"

// A name that is to become a file name below the search path: a plain file name, which
// cannot reach another directory. Names given by a resource entry are trusted instead.
static bool is_plain_filename(const char *name)
{
    // The two dot names contain no separator, so the test below would let them through although
    // they denote directories.
    if (name == nullptr || *name == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    // Both separators are refused on every platform, so a name such as "a\b" fails even where a
    // backslash is an ordinary character.
    return strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr;
}

// The collection folder in which the system's CMap files keep a CMap, or NULL.
static const char *collection_folder(const char *name)
{
    // The index is the collection number; slot 0 has no folder, which is why the loop starts at 1
    // and the return tests the range.
    static const char *const folders[] = {nullptr, "Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1"};
    int cc = fnt_get_predefined_cmap(name, nullptr);
    if (cc == 0 && fnt_is_adobe_cmapname(name))
    {
        // The dash must follow the prefix at once: "Adobe-GB1-2" selects folder 2, while
        // "Adobe-GB12" selects none.
        for (int i = 1; i <= 4; ++i)
            if (strncmp(name, folders[i], strlen(folders[i])) == 0 && name[strlen(folders[i])] == '-')
                cc = i;
    }
    return cc >= 1 && cc <= 4 ? folders[cc] : nullptr;
}

// Returns the whole file as a block that the caller frees with pdc_free, its size in *len, or NULL
// when no file could be opened. A resource entry for the name decides alone; without one the name
// itself is searched, then the same name inside its collection folder. An error while reading is
// passed on after the file is closed.
char *fnt_read_cmap_file(pdc_core *pdc, const char *name, size_t *len)
{
    char fullname[PDC_FILENAMELEN];
    *len = 0;
    pdc_file *fp = nullptr;
    const char *res = pdc_find_resource(pdc, pdc_CMap, name);
    if (res != nullptr)
    {
        // A resource entry that cannot be opened ends the search. Falling back to the plain name
        // could load another file than the configured one.
        fp = pdc_fsearch_fopen(pdc, res, fullname, "CMap ", PDC_FILE_BINARY);
        if (fp == nullptr)
            return nullptr;
    }
    else
    {
        if (!is_plain_filename(name))
        {
            pdc_set_errmsg(pdc, 1008, name ? name : "", nullptr, nullptr, nullptr);
            return nullptr;
        }
        fp = pdc_fsearch_fopen(pdc, name, fullname, "CMap ", PDC_FILE_BINARY);
        const char *folder = fp == nullptr ? collection_folder(name) : nullptr;
        // Only error 1016 from the first search leads to the second try; after another error the
        // folder is not searched and that error stands.
        if (folder != nullptr && pdc_get_errnum(pdc) == 1016)
        {
            // The layout of the system's CMap files: one folder per collection.
            char sub[PDC_FILENAMELEN];
            snprintf(sub, sizeof sub, "%s/%s", folder, name);
            fp = pdc_fsearch_fopen(pdc, sub, fullname, "CMap ", PDC_FILE_BINARY);
            // The message is set again with the requested name, so that it does not show the
            // folder path tried last.
            if (fp == nullptr && pdc_get_errnum(pdc) == 1016)
                pdc_set_errmsg(pdc, 1016, "CMap ", name, nullptr, nullptr);
        }
        if (fp == nullptr)
        {
            // A name in neither table of known CMaps gets error 7106 in place of the search error;
            // a known name keeps the error of the search.
            if (fnt_find_predefined_cmap(name) < 0 && fnt_get_adobe_cmap_index(name) < 0)
                pdc_set_errmsg(pdc, 7106, name, nullptr, nullptr, nullptr);
            return nullptr;
        }
    }
    pdc_logg_cond(pdc, 1, trc_encoding, "\tRead CMap file \"%s\"\n", fullname);
    // Volatile, because the handle is read again after a jump back to setjmp, where an ordinary
    // local may have lost its value.
    pdc_file *volatile vfp = fp;
    char *text = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        text = reinterpret_cast<char *>(pdc_freadall_copy(vfp, len));
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vfp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_fclose(vfp);
    return text;
}

// Parses text into a fresh record of that name, tracking the name while it loads, so that
// a CMap that uses itself is found. 1 with the record filled, 0 with the error recorded.
static int parse_named(fnt_cmapstack *stack, const char *name, const char *text, size_t len, int type,
                       fnt_cmap *cmap, const char *usename, const char *usetext, size_t uselen)
{
    pdc_core *pdc = stack->pdc;
    // The record is emptied before anything can raise, since the failure paths hand it to
    // fnt_cleanup_cmap.
    fnt_init_cmap(cmap);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        cmap->name = pdc_strdup(pdc, name);
        cmap->vertical = fnt_is_vertical_cmapname(name);
        if (usename != nullptr && usetext != nullptr && uselen > 0)
        {
            cmap->usecmapname = pdc_strdup(pdc, usename);
            // The text of the used CMap is kept as a pointer and not copied, so the caller's
            // buffer must last until parsing has ended.
            cmap->usecmapdata = usetext;
            cmap->usecmaplen = (int) uselen;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        fnt_cleanup_cmap(pdc, cmap);
        pdc_rethrow(pdc);
        return 0;
    }
    // This test must come before the push below, as nloading is the index of the next free place
    // in the loading array.
    if (stack->nloading >= FNT_MAX_USECMAP_DEPTH)
    {
        pdc_set_errmsg(pdc, 7104, name, "0", nullptr, nullptr);
        fnt_cleanup_cmap(pdc, cmap);
        return 0;
    }
    // The old depth is remembered and put back rather than counted down, so it is right on every
    // way out, also after a raise from a nested load. The array borrows the record's name, which
    // is why it has to be taken off before the record goes away.
    int depth = stack->nloading;
    stack->loading[stack->nloading++] = cmap->name;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ok = fnt_parse_cmap(pdc, stack, text, len, type, cmap);
    }
    if (pdc_catch_intern(pdc))
    {
        // No cleanup of the record here: fnt_parse_cmap has already released it, both after a
        // raise and when it returns 0.
        stack->nloading = depth;
        pdc_rethrow(pdc);
        return 0;
    }
    stack->nloading = depth;
    return ok;
}

// Puts a parsed record on the stack; a code-to-CID CMap first gets the Unicode tables of
// its collection, and when they cannot be had the record is dropped. The slot or -1.
static int insert_merged(fnt_cmapstack *stack, fnt_cmap *cmap, int type)
{
    pdc_core *pdc = stack->pdc;
    volatile int ucs2 = -1;
    // Other types get no name here. That also ends the recursion below, because the nested load
    // asks for fnt_cid2unicode.
    const char *ucs2name = type == fnt_code2cid ? fnt_get_ucs2_cmapname(cmap->charcoll) : nullptr;
    if (ucs2name != nullptr)
    {
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            ucs2 = fnt_load_cmap_internal(stack, ucs2name, fnt_cid2unicode);
        }
        if (pdc_catch_intern(pdc))
        {
            fnt_cleanup_cmap(pdc, cmap);
            pdc_rethrow(pdc);
            return -1;
        }
        if (ucs2 < 0)
        {
            fnt_cleanup_cmap(pdc, cmap);
            return -1;
        }
    }
    volatile int slot = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Once this returns, the contents of the record belong to the stack, so the caller's local
        // copy must not be cleaned up any more.
        slot = fnt_insert_cmap(stack, cmap);
    }
    if (pdc_catch_intern(pdc))
    {
        fnt_cleanup_cmap(pdc, cmap);
        pdc_rethrow(pdc);
        return -1;
    }
    if (ucs2 >= 0)
    {
        // Both pointers are taken after the insertion, because adding a record may move the array
        // they point into.
        fnt_cmap *rec = &stack->records[slot];
        const fnt_cmap *uni = &stack->records[ucs2];
        // The tables are shared and stay the property of the Unicode record; the flag keeps
        // fnt_adapt_cmap_tables from sorting or shrinking them through this one. Nothing is lost
        // by overwriting the two tables, as parse_block refuses bfchar and bfrange blocks in a
        // code-to-CID CMap.
        rec->borrowed = 1;
        rec->single = uni->single;
        rec->range = uni->range;
        pdc_logg_cond(pdc, 1, trc_encoding, "\tMerging CMap \"%s\" to \"%s\"\n", uni->name, rec->name);
    }
    pdc_logg_cond(pdc, 1, trc_encoding, "\tCMap handle: %d\n", slot);
    return slot;
}

// Gives a record already on the stack the Unicode tables of its collection. A collection without
// such a CMap is no error and returns the slot unchanged; -1 means that the slot is invalid or the
// Unicode CMap could not be loaded, and the record then keeps its tables.
int fnt_merge_ucs2_cmap(fnt_cmapstack *stack, int slot)
{
    fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    if (cmap == nullptr)
        return -1;
    const char *ucs2name = fnt_get_ucs2_cmapname(cmap->charcoll);
    if (ucs2name == nullptr)
        return slot;
    int ucs2 = fnt_load_cmap_internal(stack, ucs2name, fnt_cid2unicode);
    if (ucs2 < 0)
        return -1;
    // Fetched again, since the load above may have added records and moved the array.
    cmap = &stack->records[slot];
    // Tables the record owns are released before they are replaced; borrowed ones belong to
    // another record and must survive.
    if (!cmap->borrowed)
    {
        pdc_free(stack->pdc, cmap->single.entries);
        pdc_free(stack->pdc, cmap->range.entries);
    }
    cmap->borrowed = 1;
    cmap->single = stack->records[ucs2].single;
    cmap->range = stack->records[ucs2].range;
    return slot;
}

// Looks on the stack first and reads a file only when the name is new. parse_usecmap and
// insert_merged call it again for the CMaps that a CMap depends on, so one call can add several
// records. Returns the slot or -1.
int fnt_load_cmap_internal(fnt_cmapstack *stack, const char *name, int type)
{
    pdc_core *pdc = stack->pdc;
    pdc_logg_cond(pdc, 1, trc_encoding, "\tSearching for CMap \"%s\"\n\tCMap type: %s\n", name ? name : "",
                  pdc_get_keyword(type, fnt_cmaptype_keylist));
    if (name == nullptr)
        return -1;
    // The match is by name alone: the requested type is not compared with that of the record
    // found.
    int slot = fnt_find_cmap(stack, name);
    if (slot >= 0)
    {
        pdc_logg_cond(pdc, 1, trc_encoding, "\tCMap handle: %d\n", slot);
        return slot;
    }
    size_t len = 0;
    char *volatile text = fnt_read_cmap_file(pdc, name, &len);
    if (text == nullptr)
        return -1;
    fnt_cmap cmap;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_logg_cond(pdc, 1, trc_encoding, "\tParsing CMap file \"%s\"\n", name);
        ok = parse_named(stack, name, text, len, type, &cmap, nullptr, nullptr, 0);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, text);
        pdc_rethrow(pdc);
        return -1;
    }
    // The text can go as soon as parsing ends, because the record holds copied names and numeric
    // entries and no pointers into it.
    pdc_free(pdc, text);
    if (!ok)
        return -1;
    return insert_merged(stack, &cmap, type);
}

int fnt_load_cmap(fnt_cmapstack *stack, const char *name, int type)
{
    return fnt_load_cmap_internal(stack, name, type);
}

// Unlike the load by name this does not look for an existing record, so the same name is parsed
// and inserted anew on each call. If a text for the used CMap is given, parse_usecmap takes it
// instead of searching for a file.
int fnt_load_embedded_cmap(fnt_cmapstack *stack, const char *name, const char *text, size_t len,
                           const char *usename, const char *usetext, size_t uselen)
{
    pdc_logg_cond(stack->pdc, 1, trc_encoding, "\tParsing embedded CMap \"%s\"\n", name ? name : "");
    if (name == nullptr || text == nullptr)
        return -1;
    fnt_cmap cmap;
    if (!parse_named(stack, name, text, len, fnt_code2cid, &cmap, usename, usetext, uselen))
        return -1;
    return insert_merged(stack, &cmap, fnt_code2cid);
}

// The result is not put on the stack: it is a separate block owned by the caller, together with
// the tables it points to. Returns NULL when the name or text is missing or parsing fails.
fnt_cmap *fnt_load_tounicode_cmap(fnt_cmapstack *stack, const char *name, const char *text, size_t len)
{
    pdc_core *pdc = stack->pdc;
    pdc_logg_cond(pdc, 1, trc_encoding, "\tParsing ToUnicode CMap for font \"%s\"\n", name ? name : "");
    if (name == nullptr || text == nullptr)
        return nullptr;
    fnt_cmap cmap;
    if (!parse_named(stack, name, text, len, fnt_code2unicode, &cmap, nullptr, nullptr, 0))
        return nullptr;
    fnt_cmap *rec = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Allocated after parsing, so a failed parse has no block to release; if this allocation
        // raises, the tables of the local record are released instead. The plain structure copy
        // afterwards hands the tables over.
        rec = static_cast<fnt_cmap *>(pdc_malloc(pdc, sizeof *rec, "fnt_load_tounicode_cmap"));
    }
    if (pdc_catch_intern(pdc))
    {
        fnt_cleanup_cmap(pdc, &cmap);
        pdc_rethrow(pdc);
        return nullptr;
    }
    *rec = cmap;
    return rec;
}

// ---- code lists ---------------------------------------------------------------------------

// A hexadecimal number, optionally "0x", "x" or in angle brackets; -1 when it is none.
static long parse_hex(const char *word)
{
    size_t n = strlen(word);
    // One notation is removed at most: "<41>", "0x41", "x41" and "41" all give 65, while "<0x41>"
    // fails at its "x".
    if (n >= 2 && word[0] == '<' && word[n - 1] == '>')
    {
        ++word;
        n -= 2;
    }
    else if (n >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    {
        word += 2;
        n -= 2;
    }
    else if (n >= 1 && (word[0] == 'x' || word[0] == 'X'))
    {
        ++word;
        --n;
    }
    // Refuses what is empty after removing the notation, such as "<>" or "0x", and more than eight
    // digits.
    if (n == 0 || n > 8)
        return -1;
    long v = 0;
    for (size_t i = 0; i < n; ++i)
    {
        int c = word[i], d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Inserts the mapping of one line; false for a bad line.
static bool codelist_line(pdc_core *pdc, fnt_cmap *cmap, char **words, int nwords)
{
    // The first word is the code, the others are its Unicode values.
    if (nwords < 2 || nwords > 9)
        return false;
    long code = parse_hex(words[0]);
    if (code < 0 || code > 0xFFFF)
        return false;
    pdc_ushort units[FNT_MAX_TOUNICODE_UNITS];
    int n = 0;
    for (int i = 1; i < nwords; ++i)
    {
        long uv = parse_hex(words[i]);
        // Surrogates are refused as values; a character above U+FFFF is written as one number and
        // split below.
        if (uv < 0 || n >= FNT_MAX_TOUNICODE_UNITS - 1 || uv > 0x10FFFF || (uv >= 0xD800 && uv <= 0xDFFF))
            return false;
        pdc_utf16 u16[2];
        // Gives one unit, or two for a supplementary character: 1F600 becomes D83D DE00.
        int k = pdc_char32_to_char16(pdc, (int) uv, u16, pdc_false);
        if (k <= 0 || n + k > FNT_MAX_TOUNICODE_UNITS)
            return false;
        for (int j = 0; j < k; ++j)
            units[n++] = u16[j];
    }
    return fnt_insert_cmap_bfchar_entry(pdc, (pdc_ushort) code, nullptr, 0, units, n, cmap) != 0;
}

// Reads a text file with one code and its Unicode values per line into a record on the stack, or
// returns the slot of a record of that name. With raise set, a file that cannot be found or a bad
// line raises an error; otherwise the result is -1.
int fnt_load_tounicode_codelist(fnt_cmapstack *stack, const char *name, pdc_bool raise)
{
    pdc_core *pdc = stack->pdc;
    pdc_logg_cond(pdc, 1, trc_encoding, "\tSearching for code list \"%s\"\n", name ? name : "");
    if (name == nullptr)
        return -1;
    int slot = fnt_find_cmap(stack, name);
    if (slot >= 0)
    {
        pdc_logg_cond(pdc, 1, trc_encoding, "\tCodelist handle: %d\n", slot);
        return slot;
    }
    char filename[PDC_FILENAMELEN];
    const char *res = pdc_find_resource(pdc, pdc_CodeList, name);
    // The four characters are ".cl" and the closing zero, so the file name built below is not cut.
    if (res != nullptr)
        snprintf(filename, sizeof filename, "%s", res);
    else if (!is_plain_filename(name) || strlen(name) + 4 > sizeof filename)
    {
        pdc_set_errmsg(pdc, 1008, name, nullptr, nullptr, nullptr);
        if (raise)
            pdc_rethrow(pdc);
        return -1;
    }
    else
        snprintf(filename, sizeof filename, "%s.cl", name);
    pdc_logg_cond(pdc, 1, trc_encoding, "\tReading code list file \"%s\"\n", filename);
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, nullptr, "code list ", 0);
    if (fp == nullptr)
    {
        if (raise)
            pdc_rethrow(pdc);
        return -1;
    }

    pdc_file *volatile vfp = fp;
    char **volatile lines = nullptr;
    char **volatile words = nullptr;
    fnt_cmap cmap;
    fnt_init_cmap(&cmap);
    int nlines = 0;
    volatile int vslot = -1;
    // Points into the lines, which therefore have to stay allocated until the error message has
    // been built.
    const char *volatile badline = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char **list = nullptr;
        nlines = pdc_read_textfile(pdc, fp, PDC_FILE_BSSUBST, &list);
        lines = list;
        pdc_fclose(fp);
        // Cleared right after closing, so that the handler does not close the file a second time.
        vfp = nullptr;
        if (nlines > 0)
        {
            cmap.name = pdc_strdup(pdc, name);
            cmap.vertical = fnt_is_vertical_cmapname(name);
        }
        for (int i = 0; i < nlines && badline == nullptr; ++i)
        {
            char **w = nullptr;
            int nw = pdc_split_stringlist(pdc, lines[i], " \t", 0, &w);
            // Recorded for the handler, which releases the words if inserting the line raises.
            words = w;
            // A line without words is skipped; the first bad line ends the loop.
            if (nw > 0 && !codelist_line(pdc, &cmap, w, nw))
                badline = lines[i];
            pdc_cleanup_split_stringlist(pdc, w);
            words = nullptr;
        }
        if (nlines > 0 && badline == nullptr)
        {
            // Sorting must precede the insertion, which copies the tables' pointers and counts
            // into the stack's record.
            fnt_adapt_cmap_tables(pdc, &cmap);
            vslot = fnt_insert_cmap(stack, &cmap);
        }
        else if (badline != nullptr && raise)
        {
            char cut[PDC_ERR_MAXSTRLEN + 1];
            snprintf(cut, sizeof cut, "%s", badline);
            pdc_error(pdc, 1572, filename, cut, nullptr, nullptr);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vfp);
        pdc_cleanup_split_stringlist(pdc, words);
        pdc_cleanup_split_stringlist(pdc, lines);
        // With a slot assigned the stack owns the tables, and only a record that was not inserted
        // is released here.
        if (vslot < 0)
            fnt_cleanup_cmap(pdc, &cmap);
        pdc_rethrow(pdc);
        return -1;
    }
    pdc_cleanup_split_stringlist(pdc, lines);
    slot = vslot;
    // Reached for an empty file or, without raise, for a bad line; entries collected so far are
    // dropped.
    if (slot < 0)
    {
        fnt_cleanup_cmap(pdc, &cmap);
        return -1;
    }
    pdc_logg_cond(pdc, 1, trc_encoding, "\tCodelist handle: %d\n", slot);
    return slot;
}
