// Option values: splitting a value text into values, checking their number, converting
// each by the option's type and checking ranges, marks and handles.
#include "options/pdc_optlist.h"

#include <math.h>
#include <string.h>

#include "options/pdc_convert.h"

// Heap lists of the split that an out-of-memory unwinding must free.
struct optval_lists
{
    // Volatile because a longjmp may leave ordinary locals changed since setjmp with undefined
    // values, and the handler in pdc_parse_optval has to free exactly these pointers.
    char **volatile values; // the values of the option
    char **volatile path;   // the numbers of the polyline being converted
};

// Records the message and returns its number without throwing, so the converters can pass the
// number up and pdc_parse_optval can free its lists in the ordinary way.
static int optval_error(pdc_core *pdc, int errnum, const char *name, const char *p2, const char *p3)
{
    pdc_set_errmsg(pdc, errnum, name, p2, p3, nullptr);
    return errnum;
}

// The value as a message parameter: options that carry passwords show "***", so a bad
// password never reaches an error message or the log.
static const char *shown(const pdc_option_def *def, const char *text)
{
    return pdc_logg_is_secret_name(def->name) ? PDC_LOGG_SECRET : text;
}

static int keyword_code(const char *word, const pdc_option_def *def)
{
    return (def->flags & PDC_OPTF_CASESENSITIVE) ? pdc_get_keycode(word, def->keylist)
                                                 : pdc_get_keycode_ci(word, def->keylist);
}

// The inverse of the shift in convert_number: with hastobepos set, the caller's handles are one
// higher, so internal handle 0 is shown as 1.
int pdc_get_client_handle(pdc_core *pdc, int handle)
{
    return pdc->hastobepos ? handle + 1 : handle;
}

// Turns one or two position values into a horizontal and a vertical number, in place. The array
// must have room for two doubles even if count is 1, since both are written at the end.
void pdc_get_position_values(pdc_core *pdc, double *values, int count)
{
    // a percentage beyond what a PDF number holds cannot place anything
    constexpr double limit = 2147483647.0;
    double pos[2] = {0, 0};
    if (count > 2)
        count = 2;
    for (int i = 0; i < count; ++i)
    {
        double d = values[i];
        // The check comes before the cast to int below, which is undefined for a double outside
        // the int range. On this error the caller's values stay untouched.
        if (d > limit || d < -limit)
        {
            pdc_error(pdc, d > 0 ? 1418 : 1416, "position", pdc_errprintf(pdc, "%g", d),
                      pdc_errprintf(pdc, "%g", d > 0 ? limit : -limit), nullptr);
            return;
        }
        int code = (int) d;
        // A keyword picks its axis by itself, whatever its place, so "top right" and "right top"
        // give the same pair. A plain number takes the axis of its index.
        if (code == PDF_POS_LEFT || code == PDF_POS_RIGHT)
            pos[0] = d - PDF_POS_LEFT;
        else if (code == PDF_POS_BOTTOM || code == PDF_POS_TOP)
            pos[1] = d - PDF_POS_BOTTOM;
        else
            pos[i] = d;
        // A single value serves both axes: 30 becomes 30 30, and a lone vertical keyword copies
        // its number to the horizontal axis as well.
        if (count == 1)
            pos[0] = pos[1] = code == PDF_POS_BOTTOM || code == PDF_POS_TOP ? pos[1] : pos[0];
    }
    // auto is a horizontal choice; vertically it means bottom (0 %)
    if (pos[1] == PDF_POS_AUTO)
        pos[1] = 0;
    values[0] = pos[0];
    values[1] = pos[1];
}

// Cuts a trailing 'r' (relative) or '%' off a number and records the mark of number
// `bit`. 0, or the number of the error recorded.
static int take_mark(pdc_core *pdc, const pdc_option_def *def, pdc_resopt *ro, char *text, int bit,
                     bool *percent)
{
    size_t n = strlen(text);
    *percent = false;
    if (n == 0)
        return 0;
    char last = text[n - 1];
    // The mark is cut only if the row allows it; otherwise it stays in the text for the number
    // conversion to judge. The same flag made convert_values allocate the bitmap, so it is not
    // null here.
    if ((def->flags & PDC_OPTF_RELATIVE) && last == 'r')
    {
        // The bitmaps hold PDC_OPT_MAXMARKS bits, so a higher index would write past their end. A
        // number without a mark may have any index.
        if (bit >= PDC_OPT_MAXMARKS)
            return optval_error(pdc, 1457, def->name, "256", nullptr);
        text[n - 1] = 0;
        pdc_setbit(ro->relbits, bit);
    }
    else if ((def->flags & PDC_OPTF_PERCENT) && last == '%')
    {
        if (bit >= PDC_OPT_MAXMARKS)
            return optval_error(pdc, 1456, def->name, "256", nullptr);
        text[n - 1] = 0;
        pdc_setbit(ro->pctbits, bit);
        *percent = true;
    }
    return 0;
}

static int apply_percent(pdc_core *pdc, const pdc_option_def *def, const char *text, double *v)
{
    // The limits apply to the number as typed, before the division: 50 is stored as 0.5, and 120
    // is refused only for rows with this flag.
    if (def->flags & PDC_OPTF_PERCENTRANGE)
    {
        if (*v < 0)
            return optval_error(pdc, 1417, def->name, shown(def, text), nullptr);
        if (*v > 100)
            return optval_error(pdc, 1419, def->name, shown(def, text), nullptr);
    }
    *v /= 100;
    return 0;
}

static void store_number(int type, void *values, int i, double v, bool isunsigned)
{
    switch (type)
    {
    case pdc_doublelist:
    case pdc_scalarlist:
        static_cast<double *>(values)[i] = v;
        break;
    case pdc_floatlist:
        static_cast<float *>(values)[i] = static_cast<float>(v);
        break;
    default:
        // An unsigned value goes through pdc_uint32 because converting a double above the int
        // range straight to int is undefined. 4294967295 thus keeps its bit pattern and is read
        // back as -1 through an int.
        static_cast<int *>(values)[i] =
            isunsigned ? static_cast<int>(static_cast<pdc_uint32>(v)) : static_cast<int>(v);
        break;
    }
}

// Tests the final number against the row's limits. Handles differ: one below the minimum is
// reported as an invalid handle of its type, and the upper limit is the largest int, not the row's
// maxval.
static int range_error(pdc_core *pdc, const pdc_option_def *def, const char *text, double v)
{
    bool ishandle = def->type >= pdc_firsthandle;
    if (v < def->minval)
    {
        if (ishandle)
            return optval_error(pdc, 1434, def->name, shown(def, text),
                                pdc_get_handletype(def->type));
        return optval_error(pdc, 1416, def->name, shown(def, text),
                            pdc_errprintf(pdc, "%g", def->minval));
    }
    double maxval = ishandle ? 2147483647.0 : def->maxval;
    if (v > maxval)
        return optval_error(pdc, 1418, def->name, shown(def, text),
                            pdc_errprintf(pdc, "%g", maxval));
    return 0;
}

// Numbers and handles: value i of the option.
static int convert_number(pdc_core *pdc, const pdc_option_def *def, pdc_resopt *ro, int i,
                          char *text)
{
    int type = def->type;
    bool ishandle = type >= pdc_firsthandle;
    bool percent = false;
    int err;

    if (type != pdc_stringhandle)
    {
        // Keywords are tried before numbers. With PDC_OPTF_KEYWORDFIRST only value 0 may be one,
        // and later values go straight to the number conversion.
        if (def->keylist != nullptr && (!(def->flags & PDC_OPTF_KEYWORDFIRST) || i == 0))
        {
            int code = keyword_code(text, def);
            if (code != PDC_KEY_NOTFOUND)
            {
                // A keyword's code is stored as it is: the range, nonzero and handle checks below
                // apply only to typed numbers.
                store_number(type, ro->values, i, code, false);
                return 0;
            }
            if (def->flags & PDC_OPTF_KEYWORDONLY)
                return optval_error(pdc, 1410, def->name, shown(def, text), nullptr);
        }
        if ((err = take_mark(pdc, def, ro, text, i, &percent)) != 0)
            return err;
    }

    double v;
    bool isunsigned = false;
    if (type == pdc_floatlist || type == pdc_doublelist || type == pdc_scalarlist)
    {
        if (!pdc_str2double(text, &v))
            return optval_error(pdc, 1412, def->name, shown(def, text), nullptr);
    }
    else if (def->minval >= 0)
    {
        pdc_uint32 u;
        if (!pdc_str2integer(text, 1, &u))
            return optval_error(pdc, 1412, def->name, shown(def, text), nullptr);
        v = u;
        isunsigned = true;
    }
    else
    {
        int s;
        if (!pdc_str2integer(text, 0, &s))
            return optval_error(pdc, 1412, def->name, shown(def, text), nullptr);
        v = s;
    }

    // Handles shown to the caller start at 1 in this mode, so 3 becomes 2 inside. A typed 0
    // becomes -1, which the range check then refuses if the row's minimum is 0. Bookmark and
    // string handles are not shifted.
    if (ishandle && type != pdc_bookmarkhandle && type != pdc_stringhandle && pdc->hastobepos)
        v -= 1;
    // The division comes before the range check, so for a percentage the row's minval and maxval
    // are compared with the fraction: 50% is tested as 0.5.
    if (percent && (err = apply_percent(pdc, def, text, &v)) != 0)
        return err;
    if ((err = range_error(pdc, def, text, v)) != 0)
        return err;
    // The tolerance also refuses tiny values that would act as zero, such as 0.0000005.
    if ((def->flags & PDC_OPTF_NONZERO) && fabs(v) < 1e-6)
        return optval_error(pdc, 1420, def->name, shown(def, text), nullptr);
    // The validator below reports a refused handle by a nonzero result. That refusal is waived for
    // a negative number the row itself permits: with minval -1, the value -1 passes as a handle
    // that names no object.
    store_number(type, ro->values, i, v, isunsigned);

    // without an API layer there is no validator yet: handles are checked for range only
    if (ishandle && pdc->validator != nullptr &&
        (*pdc->validator)(pdc->validator_arg, static_cast<int>(v), type) != 0 &&
        !(def->minval < 0 && v >= def->minval && v < 0))
        return optval_error(pdc, 1434, def->name, shown(def, text), pdc_get_handletype(type));
    return 0;
}

// The Unicode value that a text names (a byte, a keyword of the row, U+XXXX, a number, a
// character or a character reference, resolved with the caller's record), or -1.
static int unichar_value(pdc_core *pdc, const pdc_option_def *def, const char *text,
                         pdc_convert_record *clientdata)
{
    int flags = (def->flags & PDC_OPTF_CASESENSITIVE) ? PDC_UNICHAR_CASESENS : 0;
    return pdc_string2unicode(pdc, text, flags, clientdata, def->keylist);
}

static int convert_unichar(pdc_core *pdc, const pdc_option_def *def, pdc_resopt *ro, int i,
                           const char *text, pdc_convert_record *clientdata)
{
    int *values = static_cast<int *>(ro->values);
    // The row's keywords win over the general reading of the text, and their codes skip the range
    // check, so a code may lie outside the Unicode range.
    if (def->keylist != nullptr)
    {
        int code = keyword_code(text, def);
        if (code != PDC_KEY_NOTFOUND)
        {
            values[i] = code;
            return 0;
        }
    }
    int u = unichar_value(pdc, def, text, clientdata);
    // A negative result means the text names no character; it must be caught before it is compared
    // with the row's limits.
    if (u < 0)
        return optval_error(pdc, 1415, def->name, shown(def, text), nullptr);
    int err = range_error(pdc, def, text, u);
    if (err)
        return err;
    values[i] = u;
    return 0;
}

// Value texts are C strings even when they begin with FE FF or FF FE: copied by their C
// length, with zero bytes enough that a UTF-16 length of the copy ends inside it.
static char *copy_value_text(pdc_core *pdc, const char *text)
{
    // With n = 5 the copy has 8 bytes: the pair at offset 4 takes the last byte and a zero, and
    // the pair at 6 is the terminator. Two spare bytes would cut that last pair in half.
    size_t n = strlen(text);
    char *copy = static_cast<char *>(
        pdc_calloc(pdc, pdc_add_size(pdc, n, 3, "pdc_parse_optval"), "pdc_parse_optval"));
    memcpy(copy, text, n);
    return copy;
}

static int convert_string(pdc_core *pdc, pdc_option_result *result, const pdc_option_def *def,
                          pdc_resopt *ro, int i, const char *text)
{
    // The split is asked only for its count, without a list to free; more than one part means the
    // value contains separators.
    if ((def->flags & PDC_OPTF_NOSPACE) && pdc_split_stringlist(pdc, text, nullptr, 0, nullptr) > 1)
        return optval_error(pdc, 1426, def->name, shown(def, text), nullptr);
    // For strings the row's minval and maxval bound the length, counted in bytes and not in
    // characters.
    double len = static_cast<double>(strlen(text));
    if (len < def->minval)
        return optval_error(pdc, 1422, def->name, shown(def, text),
                            pdc_errprintf(pdc, "%.0f", def->minval));
    if (len > def->maxval)
        return optval_error(pdc, 1424, def->name, shown(def, text),
                            pdc_errprintf(pdc, "%.0f", def->maxval));

    char *copy;
    if (def->flags & PDC_OPTF_NAME)
        copy = pdc_convert_name_ext(pdc, text, 0, pdc_invalidenc, 0,
                                    ((result->flags | ro->flags) & PDC_OPT_UTF8)
                                        ? PDC_CONV_OPTVALUE | PDC_CONV_ISUTF8
                                        : PDC_CONV_OPTVALUE);
    else
        copy = copy_value_text(pdc, text);
    // Stored at once, so the record owns the copy and pdc_resopt_release frees it even if a later
    // value fails.
    static_cast<char **>(ro->values)[i] = copy;
    return 0;
}

// Value i of a polyline option: one path. `mark` counts the numbers of the option's
// earlier paths, the index of their "%" and "r" marks.
static int convert_polyline(pdc_core *pdc, const pdc_option_def *def, pdc_resopt *ro, int i,
                            const char *text, int *mark, optval_lists *lists)
{
    pdc_uint32 flags = def->flags;
    bool closed = (flags & PDC_OPTF_CLOSED) != 0;
    bool bezier = (flags & PDC_OPTF_BEZIER) != 0;
    char **nums = nullptr;
    int c = pdc_split_stringlist(pdc, text, nullptr, 0, &nums);
    // Noted before any check can return or throw, so the caller or its exception handler can free
    // the split list.
    lists->path = nums;

    int err = 0;
    if (c % 2)
        err = 1442;
    else if ((flags & PDC_OPTF_BOX) && c != 4)
        err = 1452;
    else if ((flags & PDC_OPTF_CIRCLE) && c != 4)
        err = 1460;
    else if (bezier && c % 6)
        err = 1462;
    // For a closed path with so few numbers, the missing points are the more useful message, so
    // three numbers are reported as too few points and not as an odd count.
    if (err && closed && c <= 4)
        return optval_error(pdc, 1458, def->name, shown(def, text), bezier ? "6" : "3");
    if (err)
        return optval_error(pdc, err, def->name, shown(def, text), nullptr);
    // A closed Bézier path needs two curves of three points each, so 12 numbers; a closed straight
    // path needs three points, so 6.
    if (closed && bezier && c < 12)
        return optval_error(pdc, 1458, def->name, shown(def, text), "6");
    if (closed && !bezier && c < 6)
        return optval_error(pdc, 1458, def->name, shown(def, text), "3");

    pdc_polyline *pl = &static_cast<pdc_polyline *>(ro->values)[i];
    // A closed straight path gets one extra point to repeat the first: 6 numbers give 4 points. A
    // closed Bézier path gets none.
    int np = c / 2 + ((closed && !bezier) ? 1 : 0);
    // An empty open path is valid and leaves the zeroed polyline from the allocation, with no
    // points.
    if (np == 0)
        return 0;
    pdc_modify_polyline(pdc, nullptr, np, pl);

    // Marks are numbered across all paths of the option, and the closing point counts too: after a
    // closed path of 6 numbers the next one starts at 8, not 6.
    int base = *mark;
    for (int j = 0; j < c; ++j)
    {
        double v;
        int code = def->keylist != nullptr ? keyword_code(nums[j], def) : PDC_KEY_NOTFOUND;
        // A keyword may stand for a coordinate; its code is used directly, with no mark and no
        // percent scaling.
        if (code != PDC_KEY_NOTFOUND)
            v = code;
        else
        {
            bool percent;
            if ((err = take_mark(pdc, def, ro, nums[j], base + j, &percent)) != 0)
                return err;
            if (!pdc_str2double(nums[j], &v))
                return optval_error(pdc, 1412, def->name, nums[j], nullptr);
            if (percent && (err = apply_percent(pdc, def, nums[j], &v)) != 0)
                return err;
        }
        // Numbers alternate between x and y, so j = 5 is the y of point 2.
        if (j % 2)
            pl->p[j / 2].y = v;
        else
            pl->p[j / 2].x = v;
    }

    if (np > c / 2)
    {
        // the closing point repeats the first one with its marks
        pl->p[np - 1] = pl->p[0];
        for (int j = 0; j < 2; ++j)
        {
            // The closing point's numbers follow the c typed ones: with base 0 and c = 6, marks 0
            // and 1 are copied to 6 and 7.
            int from = base + j, to = base + c + j;
            char *bits[2] = {ro->relbits, ro->pctbits};
            for (char *b : bits)
                if (b != nullptr && from < PDC_OPT_MAXMARKS && pdc_getbit(b, from))
                {
                    // All typed numbers may fit while the repeated point does not, so the limit is
                    // tested again before the bit is set.
                    if (to >= PDC_OPT_MAXMARKS)
                        return optval_error(pdc, b == ro->relbits ? 1457 : 1456, def->name, "256",
                                            nullptr);
                    pdc_setbit(b, to);
                }
        }
    }
    *mark = base + 2 * np;

    if ((flags & PDC_OPTF_BOX) && np == 2)
    {
        pdc_rectangle box;
        pdc_rect_init(&box, pl->p[0].x, pl->p[0].y, pl->p[1].x, pl->p[1].y);
        if (!pdc_check_fitbox(&box, 0))
            return optval_error(pdc, 1453, def->name,
                                pdc_errprintf(pdc, "llx=%g, lly=%g, urx=%g, ury=%g", box.llx,
                                              box.lly, box.urx, box.ury),
                                nullptr);
        // The corners are written back from the box after the check, so readers of the path get
        // point 0 as lower left and point 1 as upper right.
        pl->p[0].x = box.llx;
        pl->p[0].y = box.lly;
        pl->p[1].x = box.urx;
        pl->p[1].y = box.ury;
    }
    return 0;
}

// Count checks, allocation and conversion of the split values.
static int convert_values(pdc_core *pdc, pdc_option_result *result, const pdc_option_def *def,
                          pdc_resopt *ro, char **items, int ns, int polarity, optval_lists *lists,
                          pdc_convert_record *clientdata)
{
    pdc_uint32 flags = def->flags;
    int type = def->type;

    // Copied before any conversion, because for a single value items[0] is this very buffer and
    // take_mark shortens it: "50%" would be kept as "50".
    if (flags & PDC_OPTF_KEEPTEXT)
        ro->keeptext = copy_value_text(pdc, result->buffer);

    if (ns < def->minnum)
        return optval_error(pdc, 1402, def->name, pdc_errprintf(pdc, "%d", def->minnum), nullptr);
    if (ns > def->maxnum)
        return optval_error(pdc, 1404, def->name, pdc_errprintf(pdc, "%d", def->maxnum), nullptr);
    if ((flags & PDC_OPTF_EVENCOUNT) && (ns % 2))
        return optval_error(pdc, 1442, def->name, nullptr, nullptr);
    // Zero is even, so an empty value fails here if the row demands an odd count, even when its
    // minimum is 0.
    if ((flags & PDC_OPTF_ODDCOUNT) && !(ns % 2))
        return optval_error(pdc, 1444, def->name, nullptr, nullptr);
    // No values are allowed if the row's minimum is 0; the record then has count 0 and no array.
    if (ns == 0)
        return 0;

    size_t size =
        pdc_mul_size(pdc, static_cast<size_t>(ns), pdc_opt_typesize(type), "pdc_parse_optval");
    // a block of its own: callers take value arrays over
    ro->values = pdc_calloc(pdc, size, "pdc_parse_optval");
    // The count is set before the conversion, so if a value fails halfway, pdc_resopt_release
    // still visits the strings and paths made so far. Slots not reached hold null from the zeroed
    // allocation.
    ro->count = ns;
    // Bits are addressed by value index, or by number index for polylines. The bitmaps can come
    // from the arena because, unlike the values, they are not handed over to callers.
    if (flags & PDC_OPTF_RELATIVE)
        ro->relbits = static_cast<char *>(pdc_opt_room(result, PDC_OPT_MAXMARKS / 8));
    if (flags & PDC_OPTF_PERCENT)
        ro->pctbits = static_cast<char *>(pdc_opt_room(result, PDC_OPT_MAXMARKS / 8));

    int mark = 0;
    for (int i = 0; i < ns; ++i)
    {
        char *text = items[i];
        int err = 0;
        switch (type)
        {
        case pdc_booleanlist:
            // Polarity 1 stores true as 1; polarity 0 inverts the value, so "true" stores 0 and
            // "false" stores 1.
            if (pdc_stricmp(text, "true") == 0)
                static_cast<int *>(ro->values)[i] = polarity;
            else if (pdc_stricmp(text, "false") == 0)
                static_cast<int *>(ro->values)[i] = !polarity;
            else
                err = optval_error(pdc, 1408, def->name, shown(def, text), nullptr);
            break;
        case pdc_stringlist:
            err = convert_string(pdc, result, def, ro, i, text);
            break;
        case pdc_keywordlist:
        {
            int code = keyword_code(text, def);
            if (code == PDC_KEY_NOTFOUND)
                err = optval_error(pdc, 1414, def->name, shown(def, text), nullptr);
            else
                static_cast<int *>(ro->values)[i] = code;
            break;
        }
        case pdc_unicharlist:
            err = convert_unichar(pdc, def, ro, i, text, clientdata);
            break;
        case pdc_polylinelist:
            err = convert_polyline(pdc, def, ro, i, text, &mark, lists);
            // The split list is freed after each path, whether it converted or failed. The pointer
            // is then nulled, or the exception handler would free the same list again when a later
            // value throws.
            pdc_cleanup_split_stringlist(pdc, lists->path);
            lists->path = nullptr;
            break;
        case pdc_novaluelist:
            break;
        default:
            err = convert_number(pdc, def, ro, i, text);
            break;
        }
        if (err)
            return err;
    }

    if ((flags & PDC_OPTF_BITMASK) && ns > 1)
    {
        // The values are merged into the first one and the count drops to 1: 1, 4 and 8 are
        // returned as the single value 13.
        int *values = static_cast<int *>(ro->values);
        for (int i = 1; i < ns; ++i)
            values[0] |= values[i];
        ro->count = 1;
    }
    return 0;
}

// True when the text is one word of printable ASCII without braces or separators, which the
// value split gives back as it is.
static bool is_single_word(const char *text, const char *seps)
{
    // An empty text is not a word: it goes to the real split, which decides how many values it
    // has.
    if (*text == 0)
        return false;
    // Read as unsigned so that bytes of 0x80 and above compare as large and are turned away,
    // rather than as negative numbers.
    for (const unsigned char *u = reinterpret_cast<const unsigned char *>(text); *u != 0; ++u)
        if (*u <= ' ' || *u >= 0x7F || *u == '{' || *u == '}' || strchr(seps, *u) != nullptr)
            return false;
    return true;
}

// Converts the text in result->buffer for row k into the record ro. It returns 0 or the number of
// the recorded error; either way, what was allocated stays with the record.
int pdc_parse_optval(pdc_option_result *result, int k, pdc_resopt *ro, int polarity,
                     pdc_convert_record *clientdata)
{
    pdc_core *pdc = result->pdc;
    const pdc_option_def *def = &result->defopt[k];
    char *text = result->buffer;

    if (def->flags & PDC_OPTF_MARKRESULT)
        result->flags |= PDC_OPT_HASMARKED;
    // The byte order mark only sets the flag here and stays in the text. The flag must be set
    // before the conversion, because convert_string reads it for names.
    if (def->type == pdc_stringlist && strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        ro->flags |= PDC_OPT_UTF8;

    if (def->type == pdc_stringlist && def->maxnum <= 1)
    {
        // one string, blanks and all
        char *single[1] = {text};
        // The item list lives on the stack and the values belong to the record, so an exception
        // leaves no list to free and no setjmp is needed.
        optval_lists none = {nullptr, nullptr};
        return convert_values(pdc, result, def, ro, single, 1, polarity, &none, clientdata);
    }

    const char *seps = (def->flags & PDC_OPTF_OPTLISTSEP) ? "\t\n\v\f\r =" : " \f\n\r\t\v";
    // Polylines are kept out even when they are one word: convert_polyline makes a split list of
    // its own, which only the handler further down can free after an exception.
    if (def->type != pdc_polylinelist && is_single_word(text, seps))
    {
        // one plain word splits into itself: no list to build
        char *single[1] = {text};
        optval_lists none = {nullptr, nullptr};
        return convert_values(pdc, result, def, ro, single, 1, polarity, &none, clientdata);
    }

    optval_lists lists = {nullptr, nullptr};
    char **items = nullptr;
    int ns = pdc_split_stringlist(
        pdc, text, (def->flags & PDC_OPTF_OPTLISTSEP) ? "\t\n\v\f\r =" : nullptr, 1, &items);
    lists.values = items;

    // Changed after setjmp and read afterwards, so it must be volatile to keep its value.
    volatile int errnum = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        errnum = convert_values(pdc, result, def, ro, items, ns, polarity, &lists, clientdata);
    }
    // The lists are freed before the exception travels on, since no outer handler knows of them.
    // The path is null unless a polyline was being converted.
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_split_stringlist(pdc, lists.path);
        pdc_cleanup_split_stringlist(pdc, lists.values);
        pdc_rethrow(pdc);
        return 1000;
    }
    // Reached on success and on a recorded error alike; the values were copied or converted, so
    // nothing in the record points into the split list.
    pdc_cleanup_split_stringlist(pdc, lists.values);
    return errnum;
}
