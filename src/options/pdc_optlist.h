// Option lists: the option tables of the calls, the parser that checks a list against
// a table, and the parse result that the calls query by option name.
#ifndef VELLOX_PDC_OPTLIST_H
#define VELLOX_PDC_OPTLIST_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"

struct pdc_convert_record;

// ---- value types ---------------------------------------------------------------------------
// The codes are those of the keyword tables pdc_generictypes and pdc_handletypes.

enum pdc_opttype
{
    pdc_booleanlist = 0,
    pdc_stringlist = 1,
    pdc_keywordlist = 2,
    pdc_integerlist = 3,
    pdc_floatlist = 4,
    pdc_doublelist = 5,
    pdc_scalarlist = 6,
    pdc_unicharlist = 7,
    pdc_polylinelist = 8,
    pdc_novaluelist = 9, // no value stored; the values stay zero

    pdc_3ddatahandle = 10,
    pdc_3dviewhandle = 11,
    pdc_actionhandle = 12,
    pdc_assethandle = 13,
    pdc_bookmarkhandle = 14,
    pdc_colorhandle = 15,
    pdc_documenthandle = 16,
    pdc_folderhandle = 17,
    pdc_fonthandle = 18,
    pdc_graphicshandle = 19,
    pdc_gstatehandle = 20,
    pdc_iccprofilehandle = 21,
    pdc_imagehandle = 22,
    pdc_layerhandle = 23,
    pdc_pagehandle = 24,
    pdc_pathhandle = 25,
    pdc_patternhandle = 26,
    pdc_containerhandle = 27,
    pdc_shadinghandle = 28,
    pdc_stringhandle = 29,
    pdc_tablehandle = 30,
    pdc_templatehandle = 31,
    pdc_textflowhandle = 32,

    pdc_firsthandle = pdc_3ddatahandle,
    pdc_lasthandle = pdc_textflowhandle
};

// Size in bytes of one stored value of a type (strings are pointers, polylines records).
size_t pdc_opt_typesize(int type);

// ---- option flags ---------------------------------------------------------------------------

#define PDC_OPTF_NONZERO (1u << 0)          // |number| < 1e-6 is rejected (1420)
#define PDC_OPTF_NOSPACE (1u << 1)          // string without white space (1426)
#define PDC_OPTF_REQUIRED (1u << 2)         // option must be given (1428)
#define PDC_OPTF_BITMASK (1u << 3)          // all codes ORed into one value
#define PDC_OPTF_KEYWORDONLY (1u << 4)      // number option takes only its keywords (1410)
#define PDC_OPTF_IGNOREDAFTERPREV (1u << 5) // dropped (1436) when the row before is given
#define PDC_OPTF_RELATIVE (1u << 6)         // numbers may end in 'r'
#define PDC_OPTF_MARKRESULT (1u << 7)       // sets PDC_OPT_HASMARKED in the result
#define PDC_OPTF_UNSUPPORTED (1u << 8)      // refused (1439)
#define PDC_OPTF_NEEDEDAFTERPREV (1u << 9)  // required when the row before is given (1428)
#define PDC_OPTF_DEPRECATED8 (1u << 10)     // deprecation note, version 8
#define PDC_OPTF_EVENCOUNT (1u << 11)       // even number of values (1442)
#define PDC_OPTF_ODDCOUNT (1u << 12)        // odd number of values (1444)
#define PDC_OPTF_DEPRECATED9 (1u << 13)     // deprecation note, version 9
#define PDC_OPTF_PDF14 (1u << 14)           // needs PDF 1.4
#define PDC_OPTF_PDF15 (1u << 15)           // needs PDF 1.5
#define PDC_OPTF_PDF16 (1u << 16)           // needs PDF 1.6
#define PDC_OPTF_PDF17 (1u << 17)           // needs PDF 1.7
#define PDC_OPTF_PDF17EXT3 (1u << 18)       // needs PDF 1.7 extension level 3
#define PDC_OPTF_PDF20 (1u << 19)           // needs PDF 2.0
#define PDC_OPTF_CASESENSITIVE (1u << 20)   // keywords matched byte for byte
#define PDC_OPTF_PERCENT (1u << 21)         // numbers may end in '%'
#define PDC_OPTF_KEEPTEXT (1u << 22)        // the whole value text is kept
#define PDC_OPTF_OPTLISTSEP (1u << 23)      // values split at white space and '='
#define PDC_OPTF_NAME (1u << 24)            // string values converted as names
#define PDC_OPTF_BOX (1u << 25)             // polyline must be a box
#define PDC_OPTF_PERCENTRANGE (1u << 26)    // percentages within 0..100
#define PDC_OPTF_KEYWORDFIRST (1u << 27)    // only the first value may be a keyword
#define PDC_OPTF_CLOSED (1u << 28)          // polylines are closed paths
#define PDC_OPTF_BEZIER (1u << 29)          // polylines are Bezier anchor lists
#define PDC_OPTF_CIRCLE (1u << 30)          // polyline must be a circle
#define PDC_OPTF_DEPRECATED7 (1u << 31)     // deprecation note, version 7

#define PDC_OPTF_PDFVERSIONS                                                                       \
    (PDC_OPTF_PDF14 | PDC_OPTF_PDF15 | PDC_OPTF_PDF16 | PDC_OPTF_PDF17 | PDC_OPTF_PDF17EXT3 |      \
     PDC_OPTF_PDF20)
#define PDC_OPTF_PRESENCE (PDC_OPTF_REQUIRED | PDC_OPTF_IGNOREDAFTERPREV | PDC_OPTF_NEEDEDAFTERPREV)

// ---- option tables ----------------------------------------------------------------------------

// One row of an option table; a row with a null name ends the table.
struct pdc_option_def
{
    const char *name;
    int type;         // pdc_opttype
    pdc_uint32 flags; // PDC_OPTF_*
    int minnum;       // least number of values (0 allows an empty list)
    int maxnum;       // greatest number of values
    double minval;    // numbers: range; strings: length in bytes; handles: minval only
    double maxval;
    const pdc_keyword_entry *keylist; // keyword, unichar and number options; or null
    int reserved;                     // 0
};

#define PDC_OPT_TERMINATE                                                                          \
    {                                                                                              \
        nullptr, 0, 0, 0, 0, 0.0, 0.0, nullptr, 0                                                  \
    }

namespace pdc_optdef_check
{
constexpr char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// a equals prefix + b, ignoring the case of A-Z.
constexpr bool equal_ci(const char *a, const char *prefix, const char *b)
{
    for (; *prefix; ++a, ++prefix)
        if (lower(*a) != lower(*prefix))
            return false;
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == 0 && *b == 0;
}

constexpr bool one_bit_at_most(pdc_uint32 v)
{
    return (v & (v - 1)) == 0;
}

constexpr bool row_ok(const pdc_option_def &d)
{
    if (d.name == nullptr || d.name[0] == 0 || d.type < pdc_booleanlist ||
        d.type > pdc_lasthandle || d.reserved != 0)
        return false;
    if (d.minnum < 0 || d.minnum > d.maxnum)
        return false;
    // handle rows use only minval
    if (d.type < pdc_firsthandle && !(d.minval <= d.maxval))
        return false;
    if (d.type == pdc_keywordlist && d.keylist == nullptr)
        return false;
    if ((d.flags & PDC_OPTF_KEYWORDONLY) && d.keylist == nullptr)
        return false;
    return one_bit_at_most(d.flags & PDC_OPTF_PDFVERSIONS);
}
} // namespace pdc_optdef_check

// Compile-time shape check of an option table: terminator row present and last, every
// row sane (value counts, range, keyword table where needed, at most one version gate)
// and every name, also "no" + the name of a boolean row, unique ignoring case.
// Use: static_assert(pdc_check_option_table(my_options));
template <size_t N> constexpr bool pdc_check_option_table(const pdc_option_def (&defs)[N])
{
    using namespace pdc_optdef_check;
    if (defs[N - 1].name != nullptr)
        return false;
    for (size_t i = 0; i + 1 < N; ++i)
    {
        if (!row_ok(defs[i]))
            return false;
        for (size_t j = 0; j < i; ++j)
        {
            if (equal_ci(defs[i].name, "", defs[j].name))
                return false;
            if (defs[j].type == pdc_booleanlist && equal_ci(defs[i].name, "no", defs[j].name))
                return false;
            if (defs[i].type == pdc_booleanlist && equal_ci(defs[j].name, "no", defs[i].name))
                return false;
        }
    }
    return true;
}

// ---- parse results ----------------------------------------------------------------------------

// Flags of a result and of a record.
#define PDC_OPT_HASMARKED 0x80 // an option flagged PDC_OPTF_MARKRESULT was given
#define PDC_OPT_UTF8 0x200     // string values are UTF-8

// Flags of a record: what the caller has taken over.
#define PDC_OPT_SAVEALL 0x1   // the value array and everything in it
#define PDC_OPT_SAVE1ELEM 0x2 // the first string
#define PDC_OPT_SAVEORIG 0x4  // the kept value text

// Take-over modes of pdc_save_lastopt.
#define PDC_SAVE_ALLVALUES 1
#define PDC_SAVE_FIRSTSTRING 2
#define PDC_SAVE_VALUETEXT 4
#define PDC_SAVE_STRINGCOPY 8
#define PDC_SAVE_ALLVALUES2 16 // same as PDC_SAVE_ALLVALUES

// Number of values of one option that can carry a "%" or "r" mark.
#define PDC_OPT_MAXMARKS 256

// One option present in a list.
struct pdc_resopt
{
    int index;        // row of the option table
    const char *name; // the row's name (the table's text); "" once emptied
    int flags;        // PDC_OPT_SAVE*, PDC_OPT_UTF8
    int count;        // number of values
    void *values;     // count values of the type's size
    char *keeptext;   // whole value text under PDC_OPTF_KEEPTEXT
    char *relbits;    // bit i: value i ended in 'r' (PDC_OPTF_RELATIVE)
    char *pctbits;    // bit i: value i ended in '%' (PDC_OPTF_PERCENT)
};
static_assert(std::is_trivially_destructible_v<pdc_resopt>);

// Records of the first record array, and bytes of the result's own room for the marks of
// numbers.
#define PDC_OPT_FIRSTRECS 8
#define PDC_OPT_ARENA 256

// The parse result; temporary memory of the API call that parsed it.
struct pdc_option_result
{
    pdc_core *pdc;
    const pdc_option_def *defopt;
    char *found;       // bit k set while row k is present
    char *buffer;      // current value text, strlen(list) + 6 bytes
    pdc_resopt *recs;  // the records, sorted by name after parsing
    int cap;           // records recs holds
    int count;         // records in recs
    int flags;         // PDC_OPT_UTF8, PDC_OPT_HASMARKED
    int lastind;       // record of the last successful lookup, -1 = none
    uint64_t namemask; // pdc_optname_bit of each record's name: a query of another fails at once
    size_t arenaused;  // bytes of `arena` taken
    alignas(double) char arena[PDC_OPT_ARENA];
};
static_assert(std::is_trivially_destructible_v<pdc_option_result>);

// The bit of a name in pdc_option_result.namemask: its first two bytes. Does not raise.
inline uint64_t pdc_optname_bit(const char *name)
{
    unsigned h = static_cast<unsigned char>(name[0]) * 7u;
    if (name[0] != 0)
        h += static_cast<unsigned char>(name[1]);
    return static_cast<uint64_t>(1) << (h & 63);
}

// ---- parsing ------------------------------------------------------------------------------------

// Parses `list` (null = empty) against the table `defopt`. Returns the result, owned by
// the temporary memory of the API call, or null after a failure: with `throwerr` the
// failure is raised, else only recorded (pdc_set_errmsg). Raises or records the option
// errors 1400-1480; out of memory always raises. The core keeps an index of the tables it
// met by their address: a table lives as long as the core (the library's are constant).
pdc_option_result *pdc_parse_optionlist_ext(pdc_core *pdc, const char *list,
                                            const pdc_option_def *defopt,
                                            pdc_convert_record *clientdata, pdc_bool throwerr);
pdc_option_result *pdc_parse_optionlist(pdc_core *pdc, const char *list,
                                        const pdc_option_def *defopt, pdc_bool throwerr);

// True when the `len` bytes at `name` are the row name `rowname`, ignoring the case of A-Z.
bool pdc_option_name_is(const char *name, size_t len, const char *rowname);

// The row of `defs` named by the `len` bytes at `name`; a boolean row also takes "no" + its
// whole name, which sets *negated (when not null). A row's own name wins over a negated
// form. Null for no row. Does not raise.
const pdc_option_def *pdc_find_option_def(const pdc_option_def *defs, const char *name,
                                          size_t len, bool *negated);

// Number of option-list separators (TAB LF VT FF CR, space, '=') at the start of `text`.
int pdc_count_optsep(const char *text);

// The counted form of a text value, `name[N]={prefix text}`, N being the bytes of `prefix`
// (may be null) and the `len` bytes of `text` together: the count lets any byte, a brace
// included, stand in the value, so a text cannot add options. Writes it and a zero byte into
// `out`, or only measures it when `out` is null; returns its length without the zero byte.
// Does not raise.
size_t pdc_optlist_counted(char *out, const char *name, size_t namelen, const char *prefix,
                           const char *text, size_t len);

// ---- the option-list tokenizer, shared by the parser and the log's secret masking -----------

// Deepest nesting of braces in one value; deeper is error 1480.
#define PDC_OPT_MAXDEPTH 64

// How length prefixes "[N]" count: bytes, UTF-16 units or UTF-32 units of the UTF-8 list.
enum pdc_optlist_counting
{
    pdc_count_bytes,
    pdc_count_utf16,
    pdc_count_utf32
};

// Where the first option of the `len` bytes of `list` starts: after separators, the mark
// 0x01 of a list built by the library itself (*ownlist) and a UTF-8 mark (*utf8), and the
// separators after them. Does not raise.
size_t pdc_optlist_start(const char *list, size_t len, pdc_bool *ownlist, pdc_bool *utf8);

// How the core's settings count the length prefixes of a list (`ownlist`: it had the mark
// 0x01). Does not raise.
pdc_optlist_counting pdc_optlist_count_mode(pdc_core *pdc, pdc_bool ownlist);

// One name token from `pos` to *end (the first separator or the end of the list), the name
// without a length prefix being *namelen bytes and the prefix *prefix (0 without). Returns
// 0, 1464 (a "[" without a final "]") or 1466 (no integer of at least 0 in the brackets).
// `scratch` holds end - pos + 1 bytes. Does not raise.
int pdc_optlist_name(const char *list, size_t len, size_t pos, char *scratch, size_t *end,
                     size_t *namelen, long *prefix);

// A value of `n` counted units (n > 0) at `pos`, raw, in braces when it begins with "{":
// its bytes from *vstart, *nbytes of them, and the end of the value (after the closing
// brace) in *vend. Returns 0, 1466 (the count ends inside a character or meets bad
// UTF-8), 1468 (the list ends first) or 1470 (no "}" after the bytes; the positions are
// set). Does not raise.
int pdc_optlist_prefixed(const char *list, size_t len, size_t pos, long n,
                         pdc_optlist_counting mode, size_t *vstart, size_t *nbytes, size_t *vend);

// A value scanned from `pos` by its braces and escapes; its text goes to `buf` (room for
// len - pos + 1 bytes, or null) and is *textlen bytes long (`textlen` may be null), and with
// `origin` the position in `list` of every byte of it is stored. *end is where the value
// ends. Returns 0, 1470 (a brace left open), 1472 (a stray closing brace; the value ends
// after it) or 1480 (braces nested more than PDC_OPT_MAXDEPTH deep; the value ends at the
// brace too many). Does not raise.
int pdc_optlist_scan(const char *list, size_t len, size_t pos, char *buf, size_t *origin,
                     size_t *textlen, size_t *end);

// Converts and checks the value text in result->buffer for row k into `resopt`. Returns
// 0, or the number of the error it recorded (not raised). Raises only out of memory.
int pdc_parse_optval(pdc_option_result *result, int k, pdc_resopt *resopt, int polarity,
                     pdc_convert_record *clientdata);

// The handle as the client counts it ("hastobepos" counts from 1). Does not raise.
int pdc_get_client_handle(pdc_core *pdc, int handle);

// Position keywords: left/right and bottom/top carry their axis in the code.
#define PDF_POS_LEFT 1000
#define PDF_POS_RIGHT 1100
#define PDF_POS_BOTTOM 2000
#define PDF_POS_TOP 2100
#define PDF_POS_AUTO (-1000)

// Converts one or two position values (keyword codes included) into percentages in place.
// Raises 1416 and 1418 for a value beyond the range of a PDF number.
void pdc_get_position_values(pdc_core *pdc, double *values, int count);

// ---- queries
// --------------------------------------------------------------------------------------

// Number of values of option `name` (spelled as in the table) in `result`; 0 when the
// result is null or the option absent or empty. A failed lookup forgets the last option.
// `buffer`, when given, receives the values: it must hold maxnum values of the row's
// type, for a single string maxval + 1 bytes; the copy never writes more than that.
// `values`, when given, is the address of a pointer that receives the value array
// (owned by the result). Does not raise.
int pdc_get_optvalues_lookup(const char *name, pdc_option_result *result, void *buffer,
                             void *values);
inline int pdc_get_optvalues(const char *name, pdc_option_result *result, void *buffer,
                             void *values)
{
    // most queries ask for options a list does not have: answered in line, the filter bit of
    // a constant name folded by the compiler (a query for the value array clears it there)
    if (values == nullptr && result != nullptr && name != nullptr &&
        (result->namemask & pdc_optname_bit(name)) == 0)
    {
        result->lastind = -1;
        return 0;
    }
    return pdc_get_optvalues_lookup(name, result, buffer, values);
}

// As pdc_get_optvalues, with the buffer size in bytes: only whole values that fit are
// copied, a single string is cut on a character boundary and terminated.
int pdc_get_optvalues_sized(const char *name, pdc_option_result *result, void *buffer,
                            size_t bufsize, void *values);

// Hands values of the last option found over to the caller (PDC_SAVE_*); null when
// there is no such option or the mode does not apply. With PDC_SAVE_STRINGCOPY the
// copy is new; the other modes transfer what they return. Raises only out of memory.
void *pdc_save_lastopt(pdc_option_result *result, int mode);

// Marks of value i of the last option found; 0 without a last option. Do not raise.
int pdc_is_lastopt_relative(pdc_option_result *result, int i);
int pdc_is_lastopt_percent(pdc_option_result *result, int i);
int pdc_is_lastopt_utf8(pdc_option_result *result);

// The strings of option `name`, given a UTF-8 mark when the result or option is UTF-8,
// then pdc_save_lastopt(mode). Returns the number of strings. Raises only out of memory.
int pdc_get_opt_utf8strings(const char *name, pdc_option_result *result, int mode, char ***strings);
char *pdc_get_opt_utf8string(const char *name, pdc_option_result *result, int mode);

// The first string of option `name` as an internal file name (new heap text, owned by
// the caller), or null when the option has no value. Raises only out of memory.
char *pdc_get_opt_filename(const char *name, pdc_option_result *result, int flags);

// Nonzero when the list held an option flagged PDC_OPTF_MARKRESULT. Does not raise.
int pdc_has_marked_option(pdc_option_result *result);

// Frees the result now; null is ignored.
void pdc_cleanup_optionlist(pdc_core *pdc, pdc_option_result *result);

// Copies the option "shutdownstrategy" (integer 0..1) of a parse result into the core.
void pdc_set_shutdownstrategy(pdc_core *pdc, pdc_option_result *result);

// ---- records (used by the parser)
// ----------------------------------------------------------------

// Zeroed room of `size` bytes in the result's own space, or on the heap when it is full;
// pdc_opt_free_room gives back either. Raises 1000.
void *pdc_opt_room(pdc_option_result *result, size_t size);
void pdc_opt_free_room(pdc_option_result *result, void *mem);

// Record i of the result (raises 1922 for a bad index).
pdc_resopt *pdc_resopt_at(pdc_option_result *result, int i);
// Appends a record for row k and marks the row present. Raises only out of memory.
pdc_resopt *pdc_resopt_add(pdc_option_result *result, int k);
// Element release: frees what the record still owns and empties it (context = result).
void pdc_resopt_release(void *context, void *item);
// Destructor of a result in the temporary-memory list.
void pdc_optionlist_destroy(void *opaque, void *mem);

// ---- PDF versions
// --------------------------------------------------------------------------------

extern const pdc_keyword_entry pdc_compatibility_keylist[];

// The text of a PDF version code ("1.7ext3"), or "Unknown PDF version". Static; does
// not raise.
const char *pdc_get_pdfversion(int compatibility);

// ---- the logging option list -------------------------------------------------------------------

// The logging object of a core, created on the first application of logging options.
// pdc_new_logg returns the new object (the core owns it); pdc_get_logg returns the object,
// creating it when missing. Both raise 1000.
pdc_loggdef *pdc_new_logg(pdc_core *pdc);
pdc_loggdef *pdc_get_logg(pdc_core *pdc);
// Applies a logging option list (null or empty: logging on, to the current file or to
// standard error). Raises the option errors, 1410 and 1414 for bad "classes" pairs, 1930 for
// unbalanced "save" and "restore", 1012 when the log file cannot be opened, and 1000.
void pdc_set_logg_options(pdc_core *pdc, const char *optlist);
// The entry of the API trace, after the logging option list of the environment is applied
// at the first call. It returns 0 when `enter_api` is set and the core refuses the call,
// else 1. In the argument trace a quoted text that is a secret name (see
// pdc_logg_is_secret_name) makes the next quoted text "***", whatever conversion wrote it.
int pdc_enter_api_logg(pdc_core *pdc, const char *apiname, int enter_api, const char *fmt,
                       va_list args);

#endif
