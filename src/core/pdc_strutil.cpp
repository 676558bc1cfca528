// String utilities: copies, comparisons, trimming, renderings, list splitting, variable
// substitution, escape sequences, byte swapping and widening.
#include "core/pdc_util.h"

#include <string.h>

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"

// Collects stateless helpers for C strings that may hold bytes, UTF-8 or UTF-16, where a
// byte-order mark at the start often decides how a text is measured. Copies end in two zero bytes
// so that they are terminated in either width, and come from the heap or from temporary memory.
// List splitting and variable substitution are larger: a walk does the work while a protected
// wrapper around it cleans up when it raises and passes the raise on. Escape decoding, mark
// removal, trimming and case changes work in place in the caller's buffer.
constexpr pdc_keyword_entry pdc_strform_keylist[] = {{"readable", strform_readable},
                                                     {"readable0", strform_readable0},
                                                     {"octal", strform_octal},
                                                     {"hex", strform_hex},
                                                     {"java", strform_java},
                                                     {"cpp", strform_cpp},
                                                     {nullptr, 0}};

// Gives the code for escapes of a single character, so n yields 10. The entry for x does not serve
// as a character: pdc_subst_escape_sequences tests for x itself and then reads two hexadecimal
// digits.
constexpr pdc_keyword_entry pdc_ascii_escape_keylist[] = {
    {"\\", 92}, {"a", 7}, {"b", 8},  {"e", 27},  {"f", 12},   {"n", 10},
    {"r", 13},  {"t", 9}, {"v", 11}, {"x", 120}, {nullptr, 0}};

static_assert(pdc_keytable_ok(pdc_strform_keylist));
static_assert(pdc_keytable_ok(pdc_ascii_escape_keylist));

static const char hexdigits_lower[] = "0123456789abcdef";
static const char hexdigits_upper[] = "0123456789ABCDEF";

// A heap block, or temporary memory with PDC_CONV_TMPALLOC.
static char *alloc_by_flags(pdc_core *pdc, size_t size, int flags, const char *name)
{
    return static_cast<char *>((flags & PDC_CONV_TMPALLOC)
                                   ? pdc_malloc_tmp(pdc, size, name, nullptr, nullptr)
                                   : pdc_malloc(pdc, size, name));
}

// ---- lengths and copies ------------------------------------------------------------------------

size_t pdc_wstrlen(const char *str)
{
    size_t i = 0;
    // Both bytes of a unit must be zero to end the text, so 41 00 42 00 00 00 measures 4 bytes.
    // The text needs a zero unit at an even offset.
    while (str[i] != 0 || str[i + 1] != 0)
        i += 2;
    return i;
}

// strlen would stop at the first zero byte of a UTF-16 text, so a mark at the start selects the
// 16-bit count. The result is in bytes and includes the mark.
size_t pdc_strlen(const char *str)
{
    if (pdc_is_utf16_bom(str))
        return pdc_wstrlen(str);
    return strlen(str);
}

size_t pdc_strlen_cut(const char *str, size_t max)
{
    size_t len = pdc_strlen(str);
    if (len <= max)
        return len;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
    if (pdc_is_utf16_bom(str))
    {
        // Rounds down to whole units, so a max of 7 leaves 6 bytes.
        len = max & ~(size_t)1;
        if (len >= 2)
        {
            bool be = s[0] == 0xFE;
            unsigned u = be ? (unsigned)(s[len - 2] << 8 | s[len - 1])
                            : (unsigned)(s[len - 1] << 8 | s[len - 2]);
            // A high surrogate without its low half would be a broken character.
            if (u >= 0xD800 && u <= 0xDBFF)
                len -= 2;
        }
        return len;
    }
    // A UTF-8 sequence has at most three continuation bytes.
    len = max;
    // s[len] is the first byte left out. While it continues a character, the cut moves back
    // towards the start of that character. For 61 C3 A9 and max 2, s[2] is A9, so len becomes 1
    // and the split character is dropped whole.
    for (int k = 0; k < 3 && len > 0 && (s[len] & 0xC0) == 0x80; ++k)
        --len;
    return len;
}

// Settles the length and the mark of the copy first and then allocates once. The flags choose
// between heap and temporary memory, and name is what the allocation reports.
char *pdc_strdup_ext(pdc_core *pdc, const char *text, int flags, const char *name)
{
    if (text == nullptr)
        return nullptr;
    if (name == nullptr || *name == 0)
        name = "pdc_strdup_ext";

    size_t len = pdc_strlen(text);
    bool hasbom = pdc_is_utf8_bom(text);

    // ASCII text reads the same without a mark, so when the caller allows it the mark is dropped
    // or not added. The scan starts behind an existing mark, whose own bytes are above 127.
    if ((flags & PDC_CONV_ISASCII) && ((flags & PDC_CONV_WITHBOM) || hasbom))
    {
        const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
        bool ascii = true;
        for (size_t i = hasbom ? 3 : 0; i < len; ++i)
        {
            if (s[i] > 127)
            {
                ascii = false;
                break;
            }
        }
        if (ascii)
        {
            flags |= PDC_CONV_NOBOM;
            flags &= ~PDC_CONV_WITHBOM;
        }
    }
    // Texts copied for messages are cut on a character boundary.
    if (flags & PDC_CONV_MAXSTRLEN)
        len = pdc_strlen_cut(text, PDC_ERR_MAXSTRLEN);

    const char *src = text;
    bool addbom = false;
    if ((flags & PDC_CONV_NOBOM) && hasbom)
    {
        src += 3;
        len -= 3;
    }
    else if ((flags & PDC_CONV_WITHBOM) && !hasbom)
        addbom = true;

    // Two bytes for the terminator, and three more for an added mark: a text of two bytes that
    // gains a mark takes 7.
    size_t size = pdc_add_size(pdc, len, addbom ? 5 : 2, name);
    char *buf = alloc_by_flags(pdc, size, flags, name);
    if (buf == nullptr)
        return nullptr;
    char *d = buf;
    if (addbom)
    {
        memcpy(d, "\xEF\xBB\xBF", 3);
        d += 3;
    }
    memcpy(d, src, len);
    // Two zero bytes: a UTF-16 copy ends with a 16-bit zero unit too.
    d[len] = 0;
    d[len + 1] = 0;
    return buf;
}

char *pdc_strdup(pdc_core *pdc, const char *text)
{
    return pdc_strdup_ext(pdc, text, 0, "pdc_strdup");
}

char *pdc_strdup_tmp(pdc_core *pdc, const char *text)
{
    return pdc_strdup_ext(pdc, text, PDC_CONV_TMPALLOC, "pdc_strdup_tmp");
}

char *pdc_join_tmp(pdc_core *pdc, std::initializer_list<pdc_text_part> parts, const char *caller)
{
    // Starts at 1 for the single closing zero, so parts of 3 and 4 bytes need 8. The parts carry
    // their lengths and need no terminator of their own.
    size_t n = 1;
    for (const pdc_text_part &t : parts)
        n = pdc_add_size(pdc, n, t.n, caller);
    char *out = static_cast<char *>(pdc_malloc_tmp(pdc, n, caller, nullptr, nullptr));
    char *e = out;
    for (const pdc_text_part &t : parts)
    {
        memcpy(e, t.s, t.n);
        e += t.n;
    }
    *e = 0;
    return out;
}

char *pdc_strdup_withbom(pdc_core *pdc, const char *text)
{
    return pdc_strdup_ext(pdc, text, PDC_CONV_WITHBOM, "pdc_strdup_withbom");
}

char *pdc_strdup2(pdc_core *pdc, const char *text, size_t n)
{
    if (text == nullptr)
        return nullptr;
    char *buf =
        static_cast<char *>(pdc_malloc(pdc, pdc_add_size(pdc, n, 2, "pdc_strdup2"), "pdc_strdup2"));
    if (buf == nullptr)
        return nullptr;
    // Copies n bytes, zeros included, without looking for an end, so text must hold that many.
    memcpy(buf, text, n);
    buf[n] = 0;
    buf[n + 1] = 0;
    return buf;
}

int pdc_pstr_to_cstr(const unsigned char *pascal, char *buf)
{
    // The length is a single byte, so buf needs at most 256 bytes: 255 of text and the zero.
    int len = pascal[0];
    memcpy(buf, pascal + 1, (size_t)len);
    buf[len] = 0;
    return len;
}

// ---- comparison and search
// -------------------------------------------------------------------------

// Null ordering shared by the null-safe comparisons; 2 means "compare the texts".
static int null_order(const void *s1, const void *s2)
{
    // Equal pointers, two nulls among them, need no look at the text. Otherwise a null sorts
    // before a text.
    if (s1 == s2)
        return 0;
    if (s1 == nullptr)
        return -1;
    if (s2 == nullptr)
        return 1;
    return 2;
}

int pdc_strcmp(const char *s1, const char *s2)
{
    int r = null_order(s1, s2);
    return r != 2 ? r : strcmp(s1, s2);
}

int pdc_strincmp(const char *s1, const char *s2, int n)
{
    int r = null_order(s1, s2);
    if (r != 2)
        return r;
    const unsigned char *a = reinterpret_cast<const unsigned char *>(s1);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(s2);
    for (int i = 0; i < n; ++i)
    {
        int c1 = pdc_tolower(a[i]);
        int c2 = pdc_tolower(b[i]);
        if (c1 != c2)
            return c1 - c2;
        // The characters are equal here, so both texts end together. Had only one ended, the
        // difference above would have returned already, and neither text is read past its end.
        if (c1 == 0)
            return 0;
    }
    return 0;
}

int pdc_stricmp(const char *s1, const char *s2)
{
    // The limit is only formal: the terminating zero ends the comparison.
    return pdc_strincmp(s1, s2, INT32_MAX);
}

int pdc_stricmp_a(const char *s1, const char *s2)
{
    return pdc_stricmp(s1, s2);
}

int pdc_strincmp_a(const char *s1, const char *s2, int n)
{
    return pdc_strincmp(s1, s2, n);
}

int pdc_wstrcmp(const char *s1, const char *s2, int detect)
{
    int r = null_order(s1, s2);
    if (r != 2)
        return r;
    // With detect each text is measured by its own mark; without it both are taken as 16-bit text.
    // Lengths are in bytes.
    size_t l1 = detect ? pdc_strlen(s1) : pdc_wstrlen(s1);
    size_t l2 = detect ? pdc_strlen(s2) : pdc_wstrlen(s2);
    size_t n = l1 < l2 ? l1 : l2;
    // The stored bytes are compared, not unit values: in little-endian text 0x0100, stored as 00
    // 01, sorts before 0x0041, stored as 41 00.
    r = n > 0 ? memcmp(s1, s2, n) : 0;
    if (r != 0)
        return r;
    return l1 == l2 ? 0 : (l1 < l2 ? -1 : 1);
}

const char *pdc_stristr_char(const char *s, int c)
{
    if (s == nullptr)
        return nullptr;
    int lc = pdc_tolower((unsigned char)c);
    // The loop ends before testing the terminator, so a search for 0 gives null, unlike strchr.
    for (; *s; ++s)
        if (pdc_tolower((unsigned char)*s) == lc)
            return s;
    return nullptr;
}

const char *pdc_stristr(const char *s, const char *needle)
{
    if (s == nullptr || needle == nullptr)
        return nullptr;
    size_t n = strlen(needle);
    if (n == 0)
        return s;
    // Each position is compared afresh. Near the end the comparison meets the terminator of s and
    // fails there, so it does not read beyond it.
    for (; *s; ++s)
        if (pdc_strincmp(s, needle, (int)(n > INT32_MAX ? INT32_MAX : n)) == 0)
            return s;
    return nullptr;
}

// ---- trimming and case
// -------------------------------------------------------------------------------

char *pdc_str_rtrim(char *str)
{
    size_t len = strlen(str);
    while (len > 0 && pdc_isspace((unsigned char)str[len - 1]))
        --len;
    str[len] = 0;
    return str;
}

char *pdc_str_trim(char *str)
{
    pdc_str_rtrim(str);
    size_t i = 0;
    while (str[i] != 0 && pdc_isspace((unsigned char)str[i]))
        ++i;
    // The rest moves to the front together with its terminator, so the result is the pointer
    // passed in and the owner can still free it. Trimming the end first keeps the move short and
    // already empties a text of blanks.
    if (i > 0)
        memmove(str, str + i, strlen(str + i) + 1);
    return str;
}

void pdc_strtoupper(char *str)
{
    for (; *str; ++str)
        *str = (char)pdc_toupper((unsigned char)*str);
}

char *pdc_strtolower(char *str)
{
    for (char *s = str; *s; ++s)
        *s = (char)pdc_tolower((unsigned char)*s);
    return str;
}

// ---- renderings
// ---------------------------------------------------------------------------------------

char *pdc_make_hexstring(pdc_core *pdc, const char *text, int len, const char *sep, int flags,
                         const char *name)
{
    if (text == nullptr)
        return nullptr;
    if (name == nullptr || *name == 0)
        name = "pdc_make_hexstring";
    // A positive len lets the data hold zero bytes; otherwise the first zero ends it.
    size_t n = len > 0 ? (size_t)len : strlen(text);
    size_t seplen = sep != nullptr ? strlen(sep) : 0;
    size_t size = pdc_mul_size(pdc, n, pdc_add_size(pdc, seplen, 2, name), name);
    size = pdc_add_size(pdc, size, 1, name);
    char *buf = alloc_by_flags(pdc, size, flags, name);
    if (buf == nullptr)
        return nullptr;
    char *d = buf;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; i < n; ++i)
    {
        // The separator comes before each byte, the first one included: "AB" with a blank gives "
        // 41 42", six characters in a buffer of 2 * 3 + 1 = 7.
        if (seplen > 0)
        {
            memcpy(d, sep, seplen);
            d += seplen;
        }
        *d++ = hexdigits_lower[s[i] >> 4];
        *d++ = hexdigits_lower[s[i] & 15];
    }
    *d = 0;
    return buf;
}

// Like the two writers below, stores at d and returns the position behind the last character,
// without a terminator. The value 10 becomes \x0A.
static char *put_hex2(char *d, unsigned v)
{
    *d++ = '\\';
    *d++ = 'x';
    *d++ = hexdigits_upper[(v >> 4) & 15];
    *d++ = hexdigits_upper[v & 15];
    return d;
}

// Writes three digits even for small values, so a digit that follows in the text is not taken into
// the sequence: 10 becomes \012.
static char *put_octal3(char *d, unsigned v)
{
    *d++ = '\\';
    *d++ = (char)('0' + ((v >> 6) & 7));
    *d++ = (char)('0' + ((v >> 3) & 7));
    *d++ = (char)('0' + (v & 7));
    return d;
}

static char *put_u4(char *d, unsigned v)
{
    *d++ = '\\';
    *d++ = 'u';
    // Takes four bits at a time from the top, so 0x41 gives the digits 0041.
    for (int shift = 12; shift >= 0; shift -= 4)
        *d++ = hexdigits_upper[(v >> shift) & 15];
    return d;
}

// The result lies in temporary memory, so the caller does not free it. With a positive len zero
// bytes are rendered like others; otherwise the first zero ends the text. A limit below 1 shows
// everything.
const char *pdc_strprint(pdc_core *pdc, const char *str, int len, int limit, int mode)
{
    if (str == nullptr || (len <= 0 && *str == 0))
        return static_cast<const char *>(pdc_calloc_tmp(pdc, 1, "pdc_strprint", nullptr, nullptr));
    bool explicit_len = len > 0;
    size_t n = explicit_len ? (size_t)len : strlen(str);
    size_t size = pdc_mul_size(pdc, pdc_add_size(pdc, n, 4, "pdc_strprint"), 6, "pdc_strprint");
    char *buf = static_cast<char *>(pdc_calloc_tmp(pdc, size, "pdc_strprint", nullptr, nullptr));
    if (buf == nullptr)
        return nullptr;

    size_t shown = n;
    bool cut = false;
    if (limit >= 1 && (size_t)limit < n)
    {
        shown = (size_t)limit;
        cut = true;
    }
    // This form reads pairs of bytes, so it needs an even length given by the caller. In other
    // cases the readable form is used.
    if (mode == strform_java && !(explicit_len && n % 2 == 0))
        mode = strform_readable;

    const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
    char *d = buf;
    if (mode == strform_java)
    {
        // An odd limit would split a pair: a limit of 5 shows 4 bytes, which are two units, the
        // high byte first.
        shown &= ~(size_t)1;
        for (size_t i = 0; i < shown; i += 2)
            d = put_u4(d, (unsigned)(s[i] << 8 | s[i + 1]));
    }
    else
    {
        for (size_t i = 0; i < shown; ++i)
        {
            unsigned c = s[i];
            switch (mode)
            {
            case strform_hex:
                d = put_hex2(d, c);
                break;
            case strform_octal:
                d = put_octal3(d, c);
                break;
            default:
                // The special cases come before the test for printable characters, since they must
                // win over it. A quote or backslash gets a backslash in front, and what remains
                // unprintable becomes octal.
                if (mode == strform_readable0 && c == 0)
                    *d++ = ' ';
                else if (mode == strform_cpp && c > 127)
                    d = put_u4(d, c);
                else if (pdc_isprint((int)c))
                {
                    if (c == '"' || c == '\\')
                        *d++ = '\\';
                    *d++ = (char)c;
                }
                else
                    d = put_octal3(d, c);
                break;
            }
        }
    }
    if (cut)
    {
        // The dots use the rendering of the text, so cut hex output ends in \x2E\x2E\x2E and stays
        // uniform.
        for (int k = 0; k < 3; ++k)
        {
            switch (mode)
            {
            case strform_hex:
                d = put_hex2(d, '.');
                break;
            case strform_octal:
                d = put_octal3(d, '.');
                break;
            case strform_java:
                d = put_u4(d, '.');
                break;
            default:
                *d++ = '.';
                break;
            }
        }
    }
    *d = 0;
    return buf;
}

// ---- list splitting
// ------------------------------------------------------------------------------- The item pointers
// follow a hidden first slot that holds the shared item buffer, so that the buffer is found again
// whatever the first item points to.

#define SPLIT_CHUNK 16
static const char default_separators[] = " \f\n\r\t\v";

// What the walk allocates, kept where a raise can find it.
struct split_result
{
    char *volatile buf;
    char **volatile arr;
    volatile int count;
    volatile int depth;
};

// Copies the items one behind another into a single buffer and records a pointer to each. With
// want false the same walk only counts: out stays null and nothing is allocated. The input must
// start at an item, not at a separator. The output position runs apart from the input position,
// because braces, quotes and escapes drop characters.
static void split_walk(pdc_core *pdc, const unsigned char *s, const char *sep, int flags, bool want,
                       split_result *res)
{
    // strchr also finds the terminating zero of sep. Without the first test the loop that skips
    // separators would run past the end of the text.
    auto issep = [sep](unsigned char c) { return c != 0 && strchr(sep, c) != nullptr; };
    const bool braces = (flags & PDC_SPLIT_ISOPTLIST) != 0;
    // Quotes group text only when braces are not asked for, so the two rules share depth without
    // mixing.
    const bool quotes = !braces && (flags & PDC_SPLIT_ISARGLIST) != 0;
    const bool marks = (flags & PDC_SPLIT_UTF8BOM) != 0;
    const size_t reserve = marks ? 3 : 0;

    char *out = nullptr;
    if (want)
    {
        // Items end in three zero bytes, so that an item which begins like UTF-16 (FE FF,
        // FF FE) still ends in a zero unit; with marks each item may also grow by three.
        size_t size =
            pdc_add_size(pdc, strlen(reinterpret_cast<const char *>(s)), 1, "pdc_split_stringlist");
        size = pdc_mul_size(pdc, size, marks ? 4 : 3, "pdc_split_stringlist");
        out = static_cast<char *>(pdc_calloc(pdc, size, "pdc_split_stringlist"));
        res->buf = out;
    }
    int cap = 0;
    int count = 0;
    int depth = 0;
    size_t op = reserve;  // output position
    size_t item_out = op; // where the current item starts in the output
    size_t item_in = 0;   // where it starts in the input

    for (size_t i = 0;; ++i)
    {
        unsigned char c = s[i];
        // The end of the text closes the last item at any depth, while separators inside braces or
        // quotes are data. After a stray closing brace depth is -1, and splitting goes on.
        if (c == 0 || (depth <= 0 && issep(c)))
        {
            if (out != nullptr)
            {
                out[op] = 0;
                char *item = out + item_out;
                if (marks && !pdc_is_utf8_bom(item))
                {
                    // The mark goes into the three bytes kept free before the item, and the item
                    // pointer moves back to it, so no text is shifted. An item without a byte
                    // above 127 gets none.
                    for (size_t k = item_out; k < op; ++k)
                    {
                        if ((unsigned char)out[k] > 127)
                        {
                            item -= 3;
                            memcpy(item, "\xEF\xBB\xBF", 3);
                            break;
                        }
                    }
                }
                if (count == cap)
                {
                    // One slot more than there are items, for the buffer pointer in slot 0: the
                    // first block has 17 slots for 16 items.
                    size_t bytes = pdc_mul_size(pdc, (size_t)cap + SPLIT_CHUNK + 1, sizeof(char *),
                                                "pdc_split_stringlist");
                    char **grown = static_cast<char **>(
                        pdc_realloc(pdc, res->arr, bytes, "pdc_split_stringlist"));
                    grown[0] = out;
                    res->arr = grown;
                    cap += SPLIT_CHUNK;
                }
                res->arr[count + 1] = item;
            }
            ++count;
            op += PDC_TEXT_TERMINATOR; // the buffer is zero-filled
            if (c == 0)
                break;
            // A run of separators counts as one, and separators at the end make no empty item: "a
            // b " gives two items.
            while (issep(s[i]))
                ++i;
            if (s[i] == 0)
                break;
            op += reserve;
            item_out = op;
            item_in = i;
            // The loop's own ++i would otherwise skip the first character of the next item.
            --i;
            continue;
        }

        bool brace = braces && (c == '{' || c == '}');
        bool quote = quotes && c == '"';
        if (brace || quote)
        {
            // Counts the backslashes directly before the character, but not beyond the start of
            // the item. An even number escape each other and leave the brace or quote active; an
            // odd number turn it into plain text.
            size_t k = 0;
            while (i - k > item_in && s[i - k - 1] == '\\')
                ++k;
            if (k % 2 == 0)
            {
                // Only the outermost braces are dropped, so {a {b c}} becomes the item a {b c}.
                // Quotes are dropped and just switch depth between 0 and 1.
                bool copy;
                if (quote)
                {
                    depth = depth ? 0 : 1;
                    copy = false;
                }
                else if (c == '{')
                    copy = ++depth != 1;
                else
                    copy = --depth != 0;
                if (!copy)
                    continue;
            }
            else if (depth < 2)
            {
                // Undo the escaping: of k backslashes (k - 1) / 2 remain.
                op -= k;
                // In \{ k is 1: the backslash goes, none is put back, and the brace follows as
                // text. Three backslashes leave one. At depth 2 and deeper the escapes stay, so
                // the inner list can be split in turn.
                for (size_t b = 0; b < (k - 1) / 2; ++b)
                {
                    if (out != nullptr)
                        out[op] = '\\';
                    ++op;
                }
            }
        }
        if (out != nullptr)
            out[op] = (char)c;
        ++op;
    }
    res->count = count;
    res->depth = depth;
}

// The walk inside a try level: a raise frees what it allocated.
static void split_protected(pdc_core *pdc, const unsigned char *s, const char *sep, int flags,
                            bool want, split_result *res)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        split_walk(pdc, s, sep, flags, want, res);
    }
    if (pdc_catch_intern(pdc))
    {
        if (res->arr != nullptr)
            pdc_free(pdc, res->arr);
        if (res->buf != nullptr)
            pdc_free(pdc, res->buf);
        res->arr = nullptr;
        res->buf = nullptr;
        pdc_rethrow(pdc);
    }
}

int pdc_split_stringlist(pdc_core *pdc, const char *text, const char *separators, int flags,
                         char ***list)
{
    const char *sep = separators != nullptr ? separators : default_separators;
    // Set before anything can return early or raise, so the caller holds null in those cases.
    if (list != nullptr)
        *list = nullptr;
    if (text == nullptr)
        return 0;

    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    // Separators are skipped both before and after a mark, because split_walk has to begin at an
    // item. A text of nothing else gives 0 and no list.
    while (*s != 0 && strchr(sep, *s) != nullptr)
        ++s;
    if (pdc_is_utf8_bom(reinterpret_cast<const char *>(s)))
    {
        s += 3;
        while (*s != 0 && strchr(sep, *s) != nullptr)
            ++s;
    }
    if (*s == 0)
        return 0;

    split_result res{nullptr, nullptr, 0, 0};
    split_protected(pdc, s, sep, flags, list != nullptr, &res);
    if (list != nullptr)
        *list = res.arr != nullptr ? res.arr + 1 : nullptr;
    // A negative count reports unbalanced braces or an open quote: with brace handling "{a b"
    // gives -1. The list is filled all the same and has to be released.
    return res.depth != 0 ? -res.count : res.count;
}

void pdc_cleanup_split_stringlist(pdc_core *pdc, char **list)
{
    if (list == nullptr)
        return;
    // Steps back to the hidden slot, so list must be the pointer that pdc_split_stringlist
    // delivered. The buffer is freed first because its address is stored in the array.
    char **arr = list - 1;
    pdc_free(pdc, arr[0]);
    pdc_free(pdc, arr);
}

// ---- variable substitution
// ------------------------------------------------------------------------

// The text still to scan: a stack of pieces, the innermost inserted value on top and the
// rest of the enclosing values and of the text below it. Scanning a value in place of
// rebuilding the text keeps the work linear in the result.
struct subst_state
{
    // The unread rest of a text. It points into the caller's text or values, which must stay in
    // place during the walk.
    struct piece
    {
        const char *p;
        size_t n;
    } pieces[PDC_SUBST_MAXDEPTH + 1];
    // The piece at npieces - 1 is scanned next. The array has one slot for the original text and
    // one for each level of nesting.
    int npieces;
    pdc_bstr out;
    pdc_bstr name;
};

// The next byte to scan without consuming it, or -1 at the end.
static int subst_peek(subst_state *st, int skip)
{
    // Used-up pieces are passed over, so a doubled variable character may lie half at the end of a
    // value and half in the text behind it. With $ as the character and a = "x$", the text "$a$c"
    // gives "x$c".
    int k = st->npieces - 1;
    for (; k >= 0; --k)
    {
        if ((size_t)skip < st->pieces[k].n)
            return (unsigned char)st->pieces[k].p[skip];
        skip -= (int)st->pieces[k].n;
    }
    return -1;
}

static void subst_advance(subst_state *st)
{
    while (st->npieces > 0 && st->pieces[st->npieces - 1].n == 0)
        --st->npieces;
    if (st->npieces > 0)
    {
        subst_state::piece *top = &st->pieces[st->npieces - 1];
        ++top->p;
        --top->n;
    }
}

static void subst_walk(pdc_core *pdc, subst_state *st, char vchar, const char *delimiters,
                       const char **varnames, const char **varvalues, int nvars, int *errinfo)
{
    long count = 0;
    for (;;)
    {
        // Finished values leave the stack before the depth is taken, so values that follow one
        // another do not add up as nesting.
        while (st->npieces > 0 && st->pieces[st->npieces - 1].n == 0)
            --st->npieces;
        if (st->npieces == 0)
            return;
        subst_state::piece *top = &st->pieces[st->npieces - 1];
        if (*top->p != vchar)
        {
            // Text up to the next variable character is copied in one go.
            const char *hit = static_cast<const char *>(memchr(top->p, vchar, top->n));
            size_t run = hit != nullptr ? (size_t)(hit - top->p) : top->n;
            pdc_bs_write(&st->out, top->p, run);
            top->p += run;
            top->n -= run;
            continue;
        }

        // The number of values around this reference is its nesting depth.
        const int depth = st->npieces - 1;
        const size_t refpos = pdc_bs_length(&st->out);
        subst_advance(st);
        if (subst_peek(st, 0) == (unsigned char)vchar)
        {
            // A doubled variable character stands for one.
            pdc_bs_putc(&st->out, vchar);
            subst_advance(st);
            continue;
        }
        pdc_bs_rewrite(&st->name);
        // The name ends before a delimiter, another variable character or the end of the text. The
        // delimiter is not consumed, so it reaches the output: with ; as delimiter and a = "1",
        // "$a;b" gives "1;b".
        for (int c; (c = subst_peek(st, 0)) != -1 && c != (unsigned char)vchar &&
                    strchr(delimiters, c) == nullptr;)
        {
            pdc_bs_putc(&st->name, c);
            subst_advance(st);
        }
        size_t nlen = pdc_bs_length(&st->name);
        const char *name = pdc_bs_get_cptr(&st->name);
        int v = -1;
        // Lengths are compared first, so a name that is only the beginning of another does not
        // match. Among equal names the first wins.
        for (int k = 0; k < nvars; ++k)
        {
            if (strlen(varnames[k]) == nlen && memcmp(varnames[k], name, nlen) == 0)
            {
                v = k;
                break;
            }
        }
        if (v < 0)
        {
            // The text stays as it is from the reference on.
            errinfo[0] = refpos > (size_t)INT32_MAX ? INT32_MAX : (int)refpos;
            // The position counts bytes of the result, not of the input, and the length includes
            // the variable character. For "ab$x c" with a blank as delimiter and x undefined, the
            // pair is 2 and 2.
            errinfo[1] = nlen + 1 > (size_t)INT32_MAX ? INT32_MAX : (int)(nlen + 1);
            pdc_bs_putc(&st->out, vchar);
            pdc_bs_write(&st->out, name, nlen);
            // The innermost rest lies on top, so writing from the top down restores the reading
            // order. References in it are not replaced any more.
            for (int k = st->npieces - 1; k >= 0; --k)
                pdc_bs_write(&st->out, st->pieces[k].p, st->pieces[k].n);
            return;
        }
        // A value that refers to itself would go on without end, so nesting is limited, and count
        // limits the replacements as a whole. The depth test also keeps the push below inside the
        // pieces array.
        if (depth >= PDC_SUBST_MAXDEPTH || count >= PDC_SUBST_MAXCOUNT)
        {
            pdc_error(
                pdc, 1578,
                pdc_errprintf(pdc, "%.*s", (int)pdc_strlen_cut(name, PDC_ERR_MAXSTRLEN), name),
                pdc_errprintf(pdc, "%d", PDC_SUBST_MAXDEPTH),
                pdc_errprintf(pdc, "%d", PDC_SUBST_MAXCOUNT), nullptr);
            return;
        }
        // Scanning goes on at the start of the value: values may hold references.
        st->pieces[st->npieces].p = varvalues[v];
        st->pieces[st->npieces].n = strlen(varvalues[v]);
        ++st->npieces;
        ++count;
    }
}

// The walk and the copy of its result inside a try level; both scratch strings are shut
// down either way.
static char *subst_protected(pdc_core *pdc, subst_state *st, char vchar, const char *delimiters,
                             const char **varnames, const char **varvalues, int nvars, int *errinfo)
{
    char *volatile result = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        subst_walk(pdc, st, vchar, delimiters, varnames, varvalues, nvars, errinfo);
        // The copy must be made before the scratch strings are shut down, since the text lies in
        // one of them.
        result = pdc_strdup2(pdc, pdc_bs_get_cptr(&st->out), pdc_bs_length(&st->out));
    }
    pdc_bs_shutdown(&st->out);
    pdc_bs_shutdown(&st->name);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return nullptr;
    }
    return result;
}

char *pdc_substitute_variables(pdc_core *pdc, const char *text, char vchar, const char *delimiters,
                               const char **varnames, const char **varvalues, int nvars,
                               int *errinfo)
{
    // A position of -1 means that no undefined variable was met.
    errinfo[0] = -1;
    errinfo[1] = 0;
    if (text == nullptr)
        return nullptr;
    subst_state st;
    st.pieces[0].p = text;
    st.pieces[0].n = strlen(text);
    st.npieces = 1;
    pdc_bs_boot(pdc, &st.out);
    pdc_bs_boot(pdc, &st.name);
    // Without delimiters a name runs up to the next variable character or the end of the text.
    return subst_protected(pdc, &st, vchar, delimiters != nullptr ? delimiters : "", varnames,
                           varvalues, nvars, errinfo);
}

// ---- escape sequences
// ----------------------------------------------------------------------------

int pdc_get_text_unit(const char *text, int i, int charlen, int swap)
{
    if (charlen == 1)
        return (unsigned char)text[i];
    uint16_t u;
    // The index counts units, not bytes. memcpy reads the unit at any alignment, and swapping
    // turns 0x4100 into 0x0041.
    memcpy(&u, text + 2 * (size_t)i, 2);
    if (swap)
        u = (uint16_t)(u >> 8 | u << 8);
    return u;
}

// Has two ways of working. With stopchar 0 it decodes the text in place and returns the new length
// in bytes. Otherwise it leaves the text alone and returns the byte offset of the first stopchar,
// plain or escaped, or the whole length if there is none; stoppos is then required. A malformed
// sequence gives -1.
int pdc_subst_escape_sequences(pdc_core *pdc, char *text, int len, int textformat, int flags,
                               int stopchar, int *stoppos, int verbose)
{
    const int usize = textformat == PDC_TF_UTF16 ? 2 : 1;
    const int swap = usize == 2 && (flags & PDC_CONV_SWAPPED) != 0;
    const int n = len / usize;
    if (stoppos != nullptr)
        *stoppos = 0;

    auto unit = [&](int k) { return pdc_get_text_unit(text, k, usize, swap); };
    auto put = [&](int k, int value)
    {
        if (usize == 1)
            text[k] = (char)value;
        else
        {
            uint16_t u = (uint16_t)value;
            memcpy(text + 2 * (size_t)k, &u, 2);
        }
    };

    int errnum = 0;
    int badunit = 0;
    char parm[8]; // the backslash and what was read of the sequence
    // A sequence of two or four units yields one, so the write position o does not pass the read
    // position i, and unread text is not overwritten.
    int o = 0;
    int i = 0;
    while (i < n)
    {
        int u = unit(i);
        if (u != '\\')
        {
            if (stopchar != 0 && u == stopchar)
            {
                *stoppos = i * usize;
                return i * usize;
            }
            if (stopchar == 0)
                put(o++, u);
            ++i;
            continue;
        }

        // Up to three units after the backslash; each must be a byte.
        const int start = i;
        int plen = 1;
        parm[0] = '\\';
        int want = 1;
        // The bound may grow from 1 to 3 during the loop, once the first unit is known: \n takes
        // one unit after the backslash, \x41 and \101 take three.
        for (int k = 0; k < want && i + 1 + k < n; ++k)
        {
            int c = unit(i + 1 + k);
            if (c > 255)
            {
                errnum = 1576;
                badunit = c;
                break;
            }
            parm[plen++] = (char)c;
            if (k == 0)
            {
                char word[2] = {(char)c, 0};
                // A keyword character stands alone; "x" and octal digits take three units.
                if (c == 'x' || pdc_get_keycode(word, pdc_ascii_escape_keylist) == PDC_KEY_NOTFOUND)
                    want = 3;
            }
        }
        parm[plen] = 0;
        if (errnum != 0)
            break;
        // A text that ends in \x4 gives plen 3 where 4 is needed.
        if (plen < want + 1)
        {
            errnum = 1574; // cut off by the end of the text
            break;
        }

        int code;
        if (want == 1)
            code = pdc_get_keycode(parm + 1, pdc_ascii_escape_keylist);
        else
        {
            // Digits only: the parser alone would take a sign as well.
            bool hex = parm[1] == 'x';
            bool digits =
                hex ? pdc_isxdigit(parm[2]) && pdc_isxdigit(parm[3])
                    : pdc_isodigit(parm[1]) && pdc_isodigit(parm[2]) && pdc_isodigit(parm[3]);
            unsigned short value = 0;
            const int base = hex ? PDC_INT_HEXADEC : PDC_INT_OCTAL;
            int ok = digits &&
                     pdc_str2integer(hex ? parm + 2 : parm + 1,
                                     base | PDC_INT_DEC | PDC_INT_UNSIGNED | PDC_INT_SHORT, &value);
            // The octal sequence \777 is 511: too large for byte text, but a valid 16-bit unit.
            if (!ok || (usize == 1 && value > 255))
            {
                errnum = 1574;
                break;
            }
            code = value;
        }
        i += want + 1;
        if (stopchar != 0 && code == stopchar)
        {
            *stoppos = (i - 1) * usize;
            // Returns where the sequence starts, while stoppos names its last unit. In the byte
            // text ab\x41c with stopchar A the result is 2 and stoppos is 5, so a caller can go on
            // behind the sequence.
            return start * usize;
        }
        if (stopchar == 0)
            put(o++, code);
    }

    // The message is stored in any case but raised only with verbose. When decoding in place, the
    // text before the bad sequence has already been rewritten.
    if (errnum != 0)
    {
        if (errnum == 1576)
            pdc_set_errmsg(pdc, 1576, pdc_errprintf(pdc, "%04X", badunit), nullptr, nullptr,
                           nullptr);
        else
            pdc_set_errmsg(pdc, 1574, parm, nullptr, nullptr, nullptr);
        if (verbose)
            pdc_rethrow(pdc);
        return -1;
    }
    if (stopchar != 0)
        return n * usize;
    // Without escapes o equals n, so the buffer needs room for one more unit behind the len bytes.
    put(o, 0);
    return o * usize;
}

// ---- byte-order marks, swapping and widening
// -----------------------------------------------------

int pdc_collect_utf8_boms(char *text, int len, int none)
{
    size_t n = len > 0 ? (size_t)len : strlen(text);
    size_t o = 0;
    bool found = false;
    for (size_t i = 0; i < n;)
    {
        // The test for i + 2 keeps the three-byte comparison inside the text.
        if (i + 2 < n && pdc_is_utf8_bom(text + i))
        {
            found = true;
            i += 3;
            continue;
        }
        text[o++] = text[i++];
    }
    if (found && !none)
    {
        // At least one mark was taken out, so the three bytes needed at the front are free. A
        // mark, a, a mark and b, 8 bytes in all, shrink to "ab" and end as 5 bytes with one mark.
        memmove(text + 3, text, o);
        memcpy(text, "\xEF\xBB\xBF", 3);
        o += 3;
    }
    // Without any mark o equals n, so the buffer must have a byte behind the text.
    text[o] = 0;
    return (int)o;
}

// Reverses the bytes of every N-byte unit, into `out` or in place.
template <int N> static void swap_units(const char *in, int inlen, char *out)
{
    if (in == nullptr || inlen < N)
        return;
    if (out == nullptr)
        out = const_cast<char *>(in);
    // An incomplete unit at the end is neither swapped nor copied: of 5 bytes with N 2, the last
    // is left out.
    for (int i = 0; i + N - 1 < inlen; i += N)
    {
        char unit[N];
        // The unit is saved first, because in place the writes would overwrite bytes still to be
        // read.
        memcpy(unit, in + i, N);
        for (int k = 0; k < N; ++k)
            out[i + k] = unit[N - 1 - k];
    }
}

void pdc_swap_bytes2(const char *instring, int inlen, char *outstring)
{
    swap_units<2>(instring, inlen, outstring);
}

void pdc_swap_bytes4(const char *instring, int inlen, char *outstring)
{
    swap_units<4>(instring, inlen, outstring);
}

// Widens each byte to a unit of the same value and writes no terminator. The output needs two
// bytes per input byte, or four for UTF-32. A length of 0 measures the text, and a negative one
// does nothing.
void pdc_inflate_ascii(const char *instring, int inlen, char *outstring, int textformat)
{
    if (inlen < 0)
        return;
    size_t n = inlen > 0 ? (size_t)inlen : strlen(instring);
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char b = (unsigned char)instring[i];
        switch (textformat)
        {
        case PDC_TF_UTF16:
        {
            // The byte is unsigned, so E9 becomes 0x00E9 without sign extension. This case and the
            // next store in host order; the later ones fix the order by writing the bytes singly.
            uint16_t u = b;
            memcpy(outstring, &u, 2);
            outstring += 2;
            break;
        }
        case PDC_TF_UTF32:
        {
            uint32_t u = b;
            memcpy(outstring, &u, 4);
            outstring += 4;
            break;
        }
        case PDC_TF_UTF16BE:
            *outstring++ = 0;
            *outstring++ = (char)b;
            break;
        // Any other format gets the low byte first.
        default:
            *outstring++ = (char)b;
            *outstring++ = 0;
            break;
        }
    }
}
