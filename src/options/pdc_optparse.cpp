// The option-list parser: splits a list into options, matches the names against an
// option table, applies version gates, deprecation notes and presence rules, and hands
// each value text to the value converter.
#include "options/pdc_optlist.h"

#include <stdio.h>
#include <string.h>

#include "options/pdc_unicode.h"

// The separators are the bytes 9 to 13, the space and "=", so "a=1", "a 1" and "a = 1" split
// alike. A comma is not one and stays part of a name or value.
static inline bool is_optsep(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == '=';
}

int pdc_count_optsep(const char *text)
{
    int n = 0;
    if (text == nullptr)
        return 0;
    // Needs terminated text: the closing 0 is no separator, so the loop stops there at the latest.
    while (is_optsep(static_cast<unsigned char>(text[n])))
        ++n;
    return n;
}

// Writes name[count]={prefix text}, where count is the byte length of prefix and text together, so
// a value with braces needs no escapes. Call it with a null out first: the result leaves out the
// terminator, so the buffer must have one byte more. For the name "font" and the text "a}b" it is
// 4 + 1 + 0 + 3 + 5 = 13, for font[3]={a}b}.
size_t pdc_optlist_counted(char *out, const char *name, size_t namelen, const char *prefix,
                           const char *text, size_t len)
{
    size_t plen = prefix != nullptr ? strlen(prefix) : 0;
    char count[24];
    size_t c = (size_t)snprintf(count, sizeof count, "%zu", plen + len);
    size_t n = namelen + c + plen + len + 5; // "[" "]={" "}"
    if (out == nullptr)
        return n;
    char *e = out;
    memcpy(e, name, namelen);
    e += namelen;
    *e++ = '[';
    memcpy(e, count, c);
    e += c;
    memcpy(e, "]={", 3);
    e += 3;
    // The length tests also keep null pointers away from memcpy, so a null prefix, or a null text
    // with len 0, is fine.
    if (plen > 0)
        memcpy(e, prefix, plen);
    e += plen;
    if (len > 0)
        memcpy(e, text, len);
    e += len;
    *e++ = '}';
    *e = 0;
    return n;
}

// Size of one element in a record's values array. Types not named here are stored as int, which
// trace_results relies on too when it prints them.
size_t pdc_opt_typesize(int type)
{
    switch (type)
    {
    case pdc_stringlist:
        return sizeof(char *);
    case pdc_doublelist:
    case pdc_scalarlist:
        return sizeof(double);
    case pdc_floatlist:
        return sizeof(float);
    case pdc_polylinelist:
        return sizeof(pdc_polyline);
    default:
        return sizeof(int);
    }
}

// name is a piece of the list with no terminator, so len alone bounds it, while rowname ends with
// 0. Only A-Z is folded; bytes above 127 must match exactly.
bool pdc_option_name_is(const char *name, size_t len, const char *rowname)
{
    for (size_t i = 0; i < len; ++i)
    {
        unsigned char a = static_cast<unsigned char>(name[i]);
        unsigned char b = static_cast<unsigned char>(rowname[i]);
        // Stops before the index runs past the end of a row name shorter than len.
        if (b == 0)
            return false;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b + 32);
        if (a != b)
            return false;
    }
    // Without this test a mere beginning would match: "font" against the row "fontsize" passes the
    // loop and is refused here.
    return rowname[len] == 0;
}

// Two passes over a table that ends with a null name. The full name is tried on all rows first, so
// a row whose own name begins with "no" wins over the negation of another row. Returns null when
// neither pass matches; negated may be null.
const pdc_option_def *pdc_find_option_def(const pdc_option_def *defs, const char *name,
                                          size_t len, bool *negated)
{
    if (negated != nullptr)
        *negated = false;
    // the first byte, without case, rules out most rows before the full compare
    unsigned char first = len > 0 ? static_cast<unsigned char>(name[0]) | 0x20 : 0;
    // Setting bit 0x20 also makes some unequal bytes look alike, such as "[" and "{". That is
    // harmless, as the full compare decides.
    for (const pdc_option_def *d = defs; d->name != nullptr; ++d)
        if ((static_cast<unsigned char>(d->name[0]) | 0x20) == first &&
            pdc_option_name_is(name, len, d->name))
            return d;
    // Only boolean rows can be negated: "nokerning" finds a boolean row "kerning" and sets
    // negated. At least one byte must follow the "no".
    if (len > 2 && pdc_option_name_is(name, 2, "no"))
        for (const pdc_option_def *d = defs; d->name != nullptr; ++d)
            if (d->type == pdc_booleanlist && pdc_option_name_is(name + 2, len - 2, d->name))
            {
                if (negated != nullptr)
                    *negated = true;
                return d;
            }
    return nullptr;
}

// The bucket of a name's first byte in an option-table index: names match without the case
// of A-Z, so a letter's rows are those of both cases.
static inline int index_letter(unsigned char c)
{
    // Setting bit 0x20 maps A-Z onto a-z. Whatever is then not a letter, digits included, shares
    // the last bucket.
    c = static_cast<unsigned char>(c | 0x20);
    return c >= 'a' && c <= 'z' ? c - 'a' : PDC_OPTINDEX_LETTERS - 1;
}

// The core's index of `defopt`, made when the table is new to it (taking the slot of the
// table met longest ago); null for a table of more rows than an index holds. *nrows and
// *presence tell the rows and whether a row has a presence rule in either case.
static const pdc_optindex *table_index(pdc_core *pdc, const pdc_option_def *defopt, int *nrows,
                                       bool *presence)
{
    // the library's tables are constant; a table made anew where an old one was (a test's)
    // is told apart by the name of its first row
    for (pdc_optindex &x : pdc->optindex)
        if (x.table == defopt && x.first == defopt[0].name)
        {
            *nrows = x.nrows;
            *presence = x.presence != 0;
            return &x;
        }
    int n = 0;
    bool pres = false;
    unsigned short count[PDC_OPTINDEX_LETTERS] = {};
    for (; defopt[n].name != nullptr; ++n)
    {
        if (defopt[n].flags & PDC_OPTF_PRESENCE)
            pres = true;
        // The whole table is walked for its row count and presence flag, but rows beyond the index
        // size are not counted into buckets; such a table gets no index anyway.
        if (n < PDC_OPTINDEX_ROWS)
            ++count[index_letter(static_cast<unsigned char>(defopt[n].name[0]))];
    }
    *nrows = n;
    *presence = pres;
    // Comes after both outputs are set, because the caller needs the row count and the presence
    // flag even when it has to search row by row.
    if (n > PDC_OPTINDEX_ROWS)
        return nullptr;
    // Slots are refilled in turn. A hit in the search above does not move the counter, so a slot's
    // age runs from when its index was built, not from its last use.
    pdc_optindex *x = &pdc->optindex[pdc->optindexnext++ % PDC_OPTINDEX_TABLES];
    x->start[0] = 0;
    // Running sums turn the counts into ranges: bucket l is order[start[l]] up to, but without,
    // order[start[l + 1]]. For the rows border, align, author the counts are a=2 and b=1, so start
    // begins 0, 2, 3 and order becomes 1, 2, 0.
    for (int l = 0; l < PDC_OPTINDEX_LETTERS; ++l)
        x->start[l + 1] = static_cast<unsigned short>(x->start[l] + count[l]);
    unsigned short fill[PDC_OPTINDEX_LETTERS];
    // The fill positions move while rows are placed, so they work on a copy; start must keep the
    // bucket limits for the lookups.
    memcpy(fill, x->start, sizeof fill);
    // Rows are placed in table order, which keeps that order inside each bucket. If two rows had
    // the same name, the lookup would still find the first, as the row-by-row search does.
    for (int k = 0; k < n; ++k)
        x->order[fill[index_letter(static_cast<unsigned char>(defopt[k].name[0]))]++] =
            static_cast<unsigned short>(k);
    x->table = defopt;
    x->first = defopt[0].name;
    x->nrows = n;
    x->presence = pres;
    return x;
}

// pdc_find_option_def through the index `x` of the table (null: row by row).
static const pdc_option_def *find_indexed(const pdc_option_def *defopt, const pdc_optindex *x,
                                          const char *name, size_t len, bool *negated)
{
    // An empty name has no first byte to choose a bucket by. On the indexed path below negated is
    // written without a test, so it must not be null.
    if (x == nullptr || len == 0)
        return pdc_find_option_def(defopt, name, len, negated);
    *negated = false;
    int l = index_letter(static_cast<unsigned char>(name[0]));
    for (int i = x->start[l]; i < x->start[l + 1]; ++i)
        if (pdc_option_name_is(name, len, defopt[x->order[i]].name))
            return &defopt[x->order[i]];
    // The exact search looked in the bucket of "n"; the negated name has to be looked up by its
    // third byte, so "nokerning" goes to the bucket of "k".
    if (len > 2 && pdc_option_name_is(name, 2, "no"))
    {
        l = index_letter(static_cast<unsigned char>(name[2]));
        for (int i = x->start[l]; i < x->start[l + 1]; ++i)
        {
            const pdc_option_def *d = &defopt[x->order[i]];
            if (d->type == pdc_booleanlist && pdc_option_name_is(name + 2, len - 2, d->name))
            {
                *negated = true;
                return d;
            }
        }
    }
    return nullptr;
}

// Bytes taken by `units` UTF-16 units (UTF-32 values when utf32) of the UTF-8 text at
// s. -1: the text ends first; -2: malformed, or the count ends inside a character.
static long utf8_units_to_bytes(const char *s, size_t avail, long units, bool utf32)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    size_t pos = 0;
    // Decodes one character per pass and takes its width off units. With 3 UTF-16 units, an "a"
    // followed by a character above U+FFFF takes 1 + 2 units and 1 + 4 bytes, so the result is 5.
    // With 2 units the count would end inside the second character, which gives -2; in UTF-32 mode
    // the same 2 units give 5 bytes.
    while (units > 0)
    {
        pdc_utf32 cp;
        if (pos == avail)
            return -1;
        const pdc_utf8 *src = u + pos;
        pdc_utf32 *tgt = &cp;
        // The target has room for a single value, so the converter may report it as full when more
        // text follows. That counts as success here as long as a value was written.
        pdc_convers_result r = pdc_cvt_utf8_to_utf32(&src, u + avail, &tgt, &cp + 1);
        if (tgt == &cp || (r != pdc_conversionOK && r != pdc_targetExhausted))
            return -2;
        size_t n = static_cast<size_t>(src - (u + pos));
        long need = (!utf32 && cp >= 0x10000) ? 2 : 1;
        if (need > units)
            return -2;
        units -= need;
        pos += n;
    }
    return static_cast<long>(pos);
}

// PDF version code that the row's version flag requires, or 0.
static int required_version(pdc_uint32 flags)
{
    // The flags are tested from the lowest version up, so a row with several of them gets the
    // lowest. The codes grow with the version, which lets the parser compare them with a plain
    // "<".
    if (flags & PDC_OPTF_PDF14)
        return 140;
    if (flags & PDC_OPTF_PDF15)
        return 150;
    if (flags & PDC_OPTF_PDF16)
        return 160;
    if (flags & PDC_OPTF_PDF17)
        return 170;
    if (flags & PDC_OPTF_PDF17EXT3)
        return 173;
    if (flags & PDC_OPTF_PDF20)
        return 200;
    return 0;
}

static int resopt_of_row(pdc_option_result *result, int k)
{
    // Compares the row stored in the record, not its position, so it works before and after
    // sort_records has moved the records.
    for (int i = 0; i < result->count; ++i)
        if (result->recs[i].index == k)
            return i;
    return -1;
}

static bool starts_ci(const char *s, const char *word)
{
    // word must be in lower case, since only s is folded. A shorter s ends the loop by itself: its
    // 0 differs from the next byte of word.
    for (; *word; ++s, ++word)
    {
        unsigned char c = static_cast<unsigned char>(*s);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        if (c != static_cast<unsigned char>(*word))
            return false;
    }
    return true;
}

// The value scan, built for each use: copying the text or not, recording origins or not.
template <bool copy, bool track>
static int scan_value(const char *list, size_t len, size_t pos, char *buf, size_t *origin,
                      size_t *textlen, size_t *end)
{
    // depth counts the open braces. At depth 0 a separator ends the value; the outermost pair is
    // dropped and inner pairs are kept, so {a {b c}} gives a {b c}. A closed outer pair does not
    // end the value by itself: {a}b gives ab.
    int depth = 0;
    size_t nbs = 0; // backslashes directly before the current character
    size_t out = 0;
    size_t i = pos;
    // out grows even when nothing is stored, so a pure length scan gives the same length as a
    // copy. It can't exceed the number of bytes read, so len - pos + 1 bytes are enough for buf.
    auto put = [&](char c)
    {
        if (copy)
            buf[out] = c;
        if (track)
            origin[out] = i;
        ++out;
    };
    for (; i < len; ++i)
    {
        char c = list[i];
        if (depth == 0 && is_optsep(static_cast<unsigned char>(c)))
            break;
        // An odd run of backslashes escapes the brace. The run was already copied, so out steps
        // back over the escaping backslash and half of the others: one backslash and "{" leave
        // "{", three leave one backslash and "{". After an even run the brace opens or closes a
        // level and the backslashes stay.
        if ((c == '{' || c == '}') && (nbs & 1))
        {
            // an escaped brace; a nested list keeps its escapes for its own parse
            if (depth <= 1)
                out -= (nbs - 1) / 2 + 1;
            put(c);
            nbs = 0;
            continue;
        }
        if (c == '{')
        {
            // Leaves i on the brace that is one level too deep; the test after the loop uses this
            // to tell the case from a list that simply ended at full depth.
            if (depth == PDC_OPT_MAXDEPTH)
                break;
            if (++depth != 1)
                put(c);
            nbs = 0;
            continue;
        }
        if (c == '}')
        {
            --depth;
            nbs = 0;
            if (depth < 0)
            {
                // The surplus brace is kept and stepped over, so that the text up to *end, which
                // the parser quotes in its message, includes it.
                put(c);
                ++i;
                break;
            }
            if (depth > 0)
                put(c);
            continue;
        }
        nbs = (c == '\\') ? nbs + 1 : 0;
        put(c);
    }
    if (copy)
        buf[out] = 0;
    // The length and the end are set before the error checks, so they are valid for a failed scan
    // too.
    if (textlen != nullptr)
        *textlen = out;
    *end = i;
    // Must come before the general depth test, which would otherwise report 1470, a missing
    // closing brace, for too deep a nesting.
    if (depth == PDC_OPT_MAXDEPTH && i < len && list[i] == '{')
        return 1480;
    if (depth > 0)
        return 1470;
    if (depth < 0)
        return 1472;
    return 0;
}

// Chooses the variant by which of buf and origin is null, so the loop carries no test for them per
// character. textlen may be null, end may not.
int pdc_optlist_scan(const char *list, size_t len, size_t pos, char *buf, size_t *origin,
                     size_t *textlen, size_t *end)
{
    if (origin != nullptr)
        return buf != nullptr ? scan_value<true, true>(list, len, pos, buf, origin, textlen, end)
                              : scan_value<false, true>(list, len, pos, buf, origin, textlen, end);
    return buf != nullptr ? scan_value<true, false>(list, len, pos, buf, origin, textlen, end)
                          : scan_value<false, false>(list, len, pos, buf, origin, textlen, end);
}

// Takes the optional marks in a fixed order: separators, the byte 1 for a list made by the
// library, the UTF-8 byte order mark, separators again. A byte 1 after the byte order mark is not
// recognised. An empty list returns len with both flags false.
size_t pdc_optlist_start(const char *list, size_t len, pdc_bool *ownlist, pdc_bool *utf8)
{
    size_t pos = 0;
    while (pos < len && is_optsep(static_cast<unsigned char>(list[pos])))
        ++pos;
    *ownlist = pdc_false;
    *utf8 = pdc_false;
    if (pos < len)
    {
        if (list[pos] == '\x01')
        {
            *ownlist = pdc_true;
            ++pos;
        }
        if (len - pos >= 3 && memcmp(list + pos, "\xEF\xBB\xBF", 3) == 0)
        {
            *utf8 = pdc_true;
            pos += 3;
        }
        while (pos < len && is_optsep(static_cast<unsigned char>(list[pos])))
            ++pos;
    }
    return pos;
}

pdc_optlist_counting pdc_optlist_count_mode(pdc_core *pdc, pdc_bool ownlist)
{
    // characters rather than bytes: the client's own Unicode units
    if (ownlist || !pdc->unicaplang ||
        (pdc->binding != nullptr && strcmp(pdc->binding, "C++") == 0 && pdc->apitextformat == 0))
        return pdc_count_bytes;
    // The modes differ only for text beyond ASCII: a character above U+FFFF counts as 4 in bytes,
    // 2 in UTF-16 and 1 in UTF-32. pdc_optlist_counted writes byte counts, so its output fits the
    // byte mode.
    return pdc->apitextformat == 10 ? pdc_count_utf32 : pdc_count_utf16;
}

// pos must be on the first byte of a name. That byte is taken without a look, so a name has at
// least one byte and a "[" in first place does not open a length. For "text[12]={...}" namelen is
// 4 and prefix 12; with no bracket prefix is 0.
int pdc_optlist_name(const char *list, size_t len, size_t pos, char *scratch, size_t *end,
                     size_t *namelen, long *prefix)
{
    // a brace does not end a name
    size_t e = pos + 1;
    size_t bracket = 0;
    bool hasbracket = false;
    while (e < len && !is_optsep(static_cast<unsigned char>(list[e])))
    {
        if (list[e] == '[')
        {
            // Overwritten by each further "[", so the last one in the token opens the length.
            bracket = e;
            hasbracket = true;
        }
        ++e;
    }
    *end = e;
    *namelen = e - pos;
    *prefix = 0;
    if (!hasbracket)
        return 0;
    if (list[e - 1] != ']')
        return 1464;
    // Can't wrap below zero: the last byte is "]" and so lies after the bracket. "name[]" gives 0
    // and an empty scratch text. scratch needs nlen + 1 bytes.
    size_t nlen = e - 1 - bracket - 1;
    memcpy(scratch, list + bracket + 1, nlen);
    scratch[nlen] = 0;
    int n = 0;
    // On failure scratch keeps the text between the brackets, which the parser quotes in its
    // message. A length of 0 is accepted, but the parser then reads the value as one without a
    // length.
    if (!pdc_str2integer(scratch, 0, &n) || n < 0)
        return 1466;
    *prefix = n;
    *namelen = bracket - pos;
    return 0;
}

// Finds the limits of a value by its count, without looking at braces or backslashes inside. For
// "{a}b}" and n = 3 in byte mode the value starts at pos + 1, takes the 3 bytes a}b and ends at
// pos + 5, behind the closing brace. The braces may be missing; then the n units start at pos
// itself.
int pdc_optlist_prefixed(const char *list, size_t len, size_t pos, long n,
                         pdc_optlist_counting mode, size_t *vstart, size_t *nbytes, size_t *vend)
{
    size_t brace = pos < len && list[pos] == '{' ? 1 : 0;
    size_t start = pos + brace;
    long bytes = n;
    if (mode != pdc_count_bytes)
    {
        bytes = utf8_units_to_bytes(list + start, len - start, n, mode == pdc_count_utf32);
        if (bytes == -2)
            return 1466;
    }
    // Takes in the -1 of a text that ends too soon. Adding brace reserves a byte for the closing
    // brace, so the last line can read it inside the list.
    if (bytes < 0 || static_cast<size_t>(bytes) + brace > len - start)
        return 1468;
    size_t nb = static_cast<size_t>(bytes);
    *vstart = start;
    *nbytes = nb;
    *vend = start + nb + brace;
    // The outputs are already set, so the caller can quote the bytes taken when the closing brace
    // is not where the count puts it.
    return brace && list[start + nb] != '}' ? 1470 : 0;
}

static void trace_results(pdc_core *pdc, pdc_option_result *result)
{
    const pdc_option_def *defopt = result->defopt;
    bool full = pdc_logg_is_enabled(pdc, 5, trc_optlist) != 0;

    pdc_logg(pdc, "\tParsing results:\n");
    // Walks the table, so the log follows the row order although the records are sorted by name by
    // now.
    for (int k = 0; defopt[k].name != nullptr; ++k)
    {
        int i = pdc_getbit(result->found, k) ? resopt_of_row(result, k) : -1;
        if (i < 0)
        {
            if (full)
                pdc_logg(pdc, "\t\t\"%s\" not specified\n", defopt[k].name);
            continue;
        }
        const pdc_resopt *ro = pdc_resopt_at(result, i);
        int type = defopt[k].type;
        pdc_logg(pdc, "\tOption \"%s\": %d value%s found\n", defopt[k].name, ro->count,
                 ro->count == 1 ? "" : "s");
        // For these types the log gives just the number of values.
        if (type == pdc_assethandle || type == pdc_graphicshandle || type == pdc_containerhandle ||
            type == pdc_novaluelist)
            continue;
        for (int j = 0; j < ro->count; ++j)
        {
            switch (type)
            {
            case pdc_booleanlist:
                pdc_logg(pdc, "\tValue %d: {%s}\n", j + 1,
                         static_cast<int *>(ro->values)[j] ? "true" : "false");
                break;
            case pdc_stringlist:
                // Values of options with a secret name are masked here, as they are in the
                // parser's own trace and messages.
                if (pdc_logg_is_secret_name(defopt[k].name))
                    pdc_logg(pdc, "\tValue %d: {%s}\n", j + 1, PDC_LOGG_SECRET);
                else
                    pdc_logg(pdc, "\tValue %d: {%T}\n", j + 1, static_cast<char **>(ro->values)[j],
                             0);
                break;
            case pdc_floatlist:
                pdc_logg(pdc, "\tValue %d: %f\n", j + 1,
                         static_cast<double>(static_cast<float *>(ro->values)[j]));
                break;
            case pdc_doublelist:
            case pdc_scalarlist:
                pdc_logg(pdc, "\tValue %d: %f\n", j + 1, static_cast<double *>(ro->values)[j]);
                break;
            case pdc_polylinelist:
            {
                const pdc_polyline *pl = &static_cast<pdc_polyline *>(ro->values)[j];
                pdc_logg(pdc, "\t\t#%d: ", j + 1);
                for (int n = 0; n < pl->np; ++n)
                    pdc_logg(pdc, "%f,%f  ", pl->p[n].x, pl->p[n].y);
                pdc_logg(pdc, "\n");
                break;
            }
            default:
                pdc_logg(pdc, "\tValue %d: %d\n", j + 1, static_cast<int *>(ro->values)[j]);
                break;
            }
        }
    }
}

// Makes row k present, reusing the record of an earlier occurrence: the last one wins.
static pdc_resopt *record_for_row(pdc_option_result *result, int k, bool trace)
{
    // "a=1 a=2" ends with one record that holds 2. "kerning" and "nokerning" meet in the same
    // record too, since both lead to one row.
    if (pdc_getbit(result->found, k))
    {
        int i = resopt_of_row(result, k);
        if (i >= 0)
        {
            if (trace)
                pdc_logg(result->pdc, "\t\t\tprevious option found, will be removed\n");
            pdc_resopt *ro = pdc_resopt_at(result, i);
            pdc_resopt_release(result, ro);
            // The index, name and found bit are set anew, so the record stands for row k whatever
            // the release has cleared.
            ro->index = k;
            ro->name = result->defopt[k].name;
            pdc_setbit(result->found, k);
            return ro;
        }
    }
    return pdc_resopt_add(result, k);
}

// The records sorted by name for the queries (few: insertion), and the filter of the names.
static void sort_records(pdc_option_result *result)
{
    pdc_resopt *r = result->recs;
    for (int i = 1; i < result->count; ++i)
    {
        pdc_resopt t = r[i];
        int j = i;
        // Moves larger names up until the place of t is free. The names are the table's spelling,
        // and strcmp orders them with case.
        for (; j > 0 && strcmp(r[j - 1].name, t.name) > 0; --j)
            r[j] = r[j - 1];
        r[j] = t;
    }
    // Built from zero over the final records, so a name whose bit is missing from the mask belongs
    // to none of them.
    result->namemask = 0;
    for (int i = 0; i < result->count; ++i)
        if (r[i].name[0] != 0)
            result->namemask |= pdc_optname_bit(r[i].name);
}

// Presence rules of the table; 0 or the number of the error recorded.
static int check_presence(pdc_option_result *result)
{
    pdc_core *pdc = result->pdc;
    const pdc_option_def *defopt = result->defopt;
    for (int k = 0; defopt[k].name != nullptr; ++k)
    {
        pdc_uint32 flags = defopt[k].flags;
        // The "after previous" rules refer to the row directly above, so inserting or moving rows
        // in a table can change which option a rule depends on. The first row has no previous one.
        bool prev = k > 0 && pdc_getbit(result->found, k - 1);
        // When both options are given, the later row gives way: a warning is issued, its value is
        // released and the parse still succeeds.
        if ((flags & PDC_OPTF_IGNOREDAFTERPREV) && prev && pdc_getbit(result->found, k))
        {
            pdc_warning(pdc, 1436, defopt[k].name, defopt[k - 1].name, nullptr, nullptr);
            // repeated options share one record, so there is one to empty
            int i = resopt_of_row(result, k);
            if (i >= 0)
                pdc_resopt_release(result, pdc_resopt_at(result, i));
        }
        if (pdc_getbit(result->found, k))
            continue;
        // The first missing option ends the check, so one message is reported even if several
        // options are absent.
        if ((flags & PDC_OPTF_REQUIRED) || ((flags & PDC_OPTF_NEEDEDAFTERPREV) && prev))
        {
            pdc_set_errmsg(pdc, 1428, defopt[k].name, nullptr, nullptr, nullptr);
            return 1428;
        }
    }
    return 0;
}

pdc_option_result *pdc_parse_optionlist_ext(pdc_core *pdc, const char *list,
                                            const pdc_option_def *defopt,
                                            pdc_convert_record *clientdata, pdc_bool throwerr)
{
    // A null list is parsed as an empty one and still goes through the presence rules, so a
    // required option is reported as missing.
    if (list == nullptr)
        list = "";
    size_t len = strlen(list);
    bool trace = pdc_logg_is_enabled(pdc, 5, trc_optlist) != 0;

    if (pdc_logg_is_enabled(pdc, 1, trc_optlist))
        pdc_logg(pdc, "\n\tOption list: \"%T\"\n", list, 0);

    pdc_bool ownlist; // built by the library itself
    pdc_bool utf8;
    size_t pos = pdc_optlist_start(list, len, &ownlist, &utf8);
    // A core set to Unicode or UTF-8 marks the text as UTF-8 even when the list has no byte order
    // mark.
    if (pdc->unicaplang || pdc->utf8)
        utf8 = pdc_true;

    int nrows;
    bool presence;
    const pdc_optindex *index = table_index(pdc, defopt, &nrows, &presence);

    pdc_option_result *result = static_cast<pdc_option_result *>(
        pdc_malloc_tmp(pdc, sizeof(pdc_option_result), "pdc_parse_optionlist", pdc,
                       pdc_optionlist_destroy));
    // Clears the fields in front of arena before the next allocations, so the destructor
    // registered above would meet null pointers, not leftover bytes, if one of them failed.
    memset(result, 0, offsetof(pdc_option_result, arena));
    result->pdc = pdc;
    result->defopt = defopt;
    result->lastind = -1;
    // The extra bit keeps the size above zero for a table without rows.
    result->found = pdc_bitarr_new(pdc, nrows + 1);
    // No value is longer than the list, and the 6 extra bytes hold the terminator and, for even
    // the shortest list, the word "false" that a bare negated boolean writes.
    result->buffer = static_cast<char *>(
        pdc_malloc(pdc, pdc_add_size(pdc, len, 6, "pdc_parse_optionlist"), "pdc_parse_optionlist"));
    if (utf8)
        result->flags |= PDC_OPT_UTF8;

    const pdc_optlist_counting counting = pdc_optlist_count_mode(pdc, ownlist);

    char *buf = result->buffer;
    int errnum = 0;
    // Each pass takes one option and starts with pos on the first byte of its name. Errors found
    // here leave by break; one from the value converter ends the loop through errnum.
    while (pos < len && errnum == 0)
    {
        size_t start = pos, end, namelen;
        long vlen;
        // buf serves as scratch for the length text first and takes the value later in the same
        // pass, so the 1466 message must be built before anything else is written to it.
        errnum = pdc_optlist_name(list, len, pos, buf, &end, &namelen, &vlen);
        int toklen = static_cast<int>(end - start);
        const char *token = list + start;
        if (errnum == 1464)
        {
            pdc_set_errmsg(pdc, errnum, pdc_errprintf(pdc, "%.*s", toklen, token), nullptr, nullptr,
                           nullptr);
            break;
        }
        if (errnum == 1466)
        {
            pdc_set_errmsg(pdc, errnum, pdc_errprintf(pdc, "%.*s", toklen, token),
                           pdc_errprintf(pdc, "%s", buf), nullptr, nullptr);
            break;
        }

        // messages name the option as the list writes it
        auto written = [&]()
        { return pdc_errprintf(pdc, "%.*s", static_cast<int>(namelen), token); };
        bool negated;
        const pdc_option_def *row = find_indexed(defopt, index, token, namelen, &negated);
        int k = row != nullptr ? static_cast<int>(row - defopt) : -1;
        if (k < 0)
        {
            errnum = 1400;
            pdc_set_errmsg(pdc, errnum, written(), nullptr, nullptr, nullptr);
            break;
        }
        const pdc_option_def *def = &defopt[k];
        if (trace)
        {
            pdc_logg(pdc, "\t\tname \"%.*s\" detected\n", static_cast<int>(namelen), token);
            pdc_logg(pdc, "\t\t\ttype: %s\n",
                     def->type >= pdc_firsthandle ? pdc_get_handletype(def->type)
                                                  : pdc_get_keyword(def->type, pdc_generictypes));
        }

        size_t vpos = end + static_cast<size_t>(pdc_count_optsep(list + end));
        // Only a boolean may stand at the end of the list without a value.
        if (def->type != pdc_booleanlist && vpos >= len)
        {
            errnum = 1406;
            pdc_set_errmsg(pdc, errnum, written(), nullptr, nullptr, nullptr);
            break;
        }

        // The version and support checks come before the value is read, so a refused option is
        // reported as such even if its value is malformed too.
        int needed = required_version(def->flags);
        if (needed)
        {
            if (trace)
                pdc_logg(pdc, "\t\t\tsupported for version >= %s (allowed highest version: %s)\n",
                         pdc_get_pdfversion(needed), pdc_get_pdfversion(pdc->compatibility));
            if (pdc->compatibility < needed)
            {
                errnum = 1432;
                pdc_set_errmsg(pdc, errnum, written(), pdc_get_pdfversion(pdc->compatibility),
                               nullptr, nullptr);
                break;
            }
        }
        // Deprecation is only logged and the option still takes effect, unlike an unsupported one,
        // which ends the parse.
        if (def->flags & PDC_OPTF_DEPRECATED7)
            pdc_logg_cond(pdc, 2, trc_api, "[Option \"%s\" is deprecated since Vellox 7]\n",
                          def->name);
        if (def->flags & PDC_OPTF_DEPRECATED8)
            pdc_logg_cond(pdc, 2, trc_api, "[Option \"%s\" is deprecated since Vellox 8]\n",
                          def->name);
        if (def->flags & PDC_OPTF_DEPRECATED9)
            pdc_logg_cond(pdc, 2, trc_api, "[Option \"%s\" is deprecated since Vellox 9]\n",
                          def->name);
        if (def->flags & PDC_OPTF_UNSUPPORTED)
        {
            if (trace)
                pdc_logg(pdc, "\t\t\tunsupported!\n");
            errnum = 1439;
            pdc_set_errmsg(pdc, errnum, written(), nullptr, nullptr, nullptr);
            break;
        }

        size_t vend;
        int polarity = negated ? 0 : 1;
        if (vlen > 0)
        {
            // length-prefixed: the bytes are taken as they are
            size_t vstart, n;
            errnum = pdc_optlist_prefixed(list, len, vpos, vlen, counting, &vstart, &n, &vend);
            if (errnum == 1466)
            {
                pdc_set_errmsg(pdc, errnum, pdc_errprintf(pdc, "%.*s", toklen, token),
                               pdc_errprintf(pdc, "%ld", vlen), nullptr, nullptr);
                break;
            }
            if (errnum == 1468)
            {
                pdc_set_errmsg(pdc, errnum, written(), pdc_errprintf(pdc, "%ld", vlen), nullptr,
                               nullptr);
                break;
            }
            if (errnum == 1470)
            {
                // the "{" and the bytes the length takes
                pdc_set_errmsg(
                    pdc, errnum, written(),
                    pdc_logg_is_secret_name(written())
                        ? PDC_LOGG_SECRET
                        : pdc_errprintf(pdc, "%.*s", static_cast<int>(n + 1), list + vpos),
                    nullptr, nullptr);
                break;
            }
            // n was checked against the list length, so it fits buf. Backslashes are copied
            // unchanged, while pdc_optlist_scan would resolve those that escape a brace.
            memcpy(buf, list + vstart, n);
            buf[n] = 0;
        }
        else if (def->type == pdc_booleanlist && !starts_ci(list + vpos, "true") &&
                 !starts_ci(list + vpos, "false") && !starts_ci(list + vpos, "{true}") &&
                 !starts_ci(list + vpos, "{false}"))
        {
            // a bare boolean: the next option starts at the value position
            strcpy(buf, negated ? "false" : "true");
            // The negation is already in the text, so it must not be handed over a second time.
            // "nokerning" alone gives "false" with polarity 1, while "nokerning=false" gives
            // "false" with polarity 0.
            polarity = 1;
            // Nothing is consumed: in "kerning fontsize=12" the next pass starts at "fontsize".
            // The loop still advances, since the name took at least one byte.
            vend = vpos;
        }
        else
        {
            errnum = pdc_optlist_scan(list, len, vpos, buf, nullptr, nullptr, &vend);
            if (errnum)
            {
                pdc_set_errmsg(
                    pdc, errnum, written(),
                    pdc_logg_is_secret_name(written())
                        ? PDC_LOGG_SECRET
                        : pdc_errprintf(pdc, "%.*s", static_cast<int>(vend - vpos), list + vpos),
                    errnum == 1480 ? pdc_errprintf(pdc, "%d", PDC_OPT_MAXDEPTH) : nullptr, nullptr);
                break;
            }
        }
        // a nested option list may hold a password of its own
        if (trace)
            pdc_logg(pdc, "\t\t\tvalue {%s} detected\n",
                     pdc_logg_is_secret_name(def->name) || pdc_logg_is_secret_name(buf)
                         ? PDC_LOGG_SECRET
                         : buf);

        pdc_resopt *ro = record_for_row(result, k, trace);
        // The value text is not passed as an argument; the converter has it through
        // result->buffer, which buf points to.
        errnum = pdc_parse_optval(result, k, ro, polarity, clientdata);

        // After a counted value the next name may follow without a separator, as vend is already
        // behind its closing brace.
        pos = vend + static_cast<size_t>(pdc_count_optsep(list + vend));
    }

    if (errnum == 0 && presence)
        errnum = check_presence(result);

    if (errnum != 0)
    {
        // the message is built; nothing of the partial result is of use
        pdc_free_tmp(pdc, result);
        // The partial result is freed first, since a rethrow does not come back here. Without
        // throwerr the caller gets null and the message stays recorded in the core.
        if (throwerr)
            pdc_rethrow(pdc);
        return nullptr;
    }

    // Sorting waits until all options are read, so that the order and the name mask cover the
    // final set of records.
    sort_records(result);

    if (pdc_logg_is_enabled(pdc, 1, trc_optlist))
        trace_results(pdc, result);
    return result;
}

pdc_option_result *pdc_parse_optionlist(pdc_core *pdc, const char *list,
                                        const pdc_option_def *defopt, pdc_bool throwerr)
{
    return pdc_parse_optionlist_ext(pdc, list, defopt, nullptr, throwerr);
}
