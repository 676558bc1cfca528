// The object creation calls: creating containers, inserting and removing typed values,
// deleting containers, and their API entries.
#include "nubo/pdf_nubo_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "document/pdf_docparts.h"
#include "options/pdc_optlist.h"

// Turns option lists into typed values held in arrays and dicts. The API entries wrap the internal
// calls, which work on 0-based handles. PDF_nubo_new and PDF_nubo_insert meet in do_insert, which
// checks the options against the container's type and usage, then takes the texts one at a time
// through convert_value, the cycle check and store_value. Up to store_value a value only borrows
// its text or colour; there the container gets its own copy. Insertion and removal first pass
// changeable_cntnr, which refuses a container already written into the current document, while
// deletion only asks that the handle exists.
#define NUBO_INSERT_OPTIONS                                                                        \
    {"direct", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                    \
        {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_nubo_insert_type, 0},                     \
        {"value", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                                \
        {"values", pdc_stringlist, 0, 1, 65535, 0.0, 65535, nullptr, 0},                           \
        {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},       \
        {"index", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},                        \
    {                                                                                              \
        "key", pdc_stringlist, 0, 1, 1, 0.0, PDF_NUBO_MAX_KEY, nullptr, 0                          \
    }

// Includes the insertion options, so one call can create a container and fill it. Since the
// options have the same names in the table of the insert call, do_insert can read a result parsed
// from either one.
constexpr pdc_option_def nubo_new_options[] = {
    {"containertype", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, pdf_nubo_new_type, 0},
    {"usage", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_nubo_usage_keys, 0},
    NUBO_INSERT_OPTIONS,
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(nubo_new_options));

constexpr pdc_option_def nubo_insert_options[] = {NUBO_INSERT_OPTIONS, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(nubo_insert_options));

constexpr pdc_option_def nubo_remove_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"index", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"key", pdc_stringlist, 0, 1, 1, 0.0, PDF_NUBO_MAX_KEY, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(nubo_remove_options));

constexpr pdc_option_def nubo_delete_options[] = {
    {"recursive", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(nubo_delete_options));

// A table of one option, used by convert_value to have the option parser split a colour text into
// its words: "rgb 1 0 0" becomes four values.
constexpr pdc_option_def nubo_color_options[] = {
    {"_color", pdc_stringlist, 0, 1, 6, 0.0, 127, nullptr, 0}, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(nubo_color_options));

// The unpaired quotes come out right only where the message itself puts quotes around its
// argument, giving 'value' | 'values'.
#define NUBO_MISSING_VALUE "value' | 'values"
// The highest handle given out. Where clients count from 1 it is shown as 2147483646, and the
// next_handle that follows it is 2147483646 too, so both still fit an int.
#define NUBO_LAST_HANDLE 2147483645

static const char *num(pdc_core *pdc, long n)
{
    return pdc_errprintf(pdc, "%ld", n);
}

// Where a value goes, for messages: an array position or a dict key.
struct nubo_place
{
    pdf_nubo_cntnr *into;
    // The option the text came from, "value" or "values", so that a message names what the client
    // wrote.
    const char *optname;
    // Null when the client gave no key. For a dict that is refused only in store_value, after the
    // value was converted, so code that reports a bad value has to allow for null.
    const char *key;
    // 0-based and used for arrays only; for a dict it stays 0.
    int pos;
};

// A number a PDF file holds: the value is refused when inserted, not when it is written at the
// end of a page, which would lose the document.
static bool number_fits(double d)
{
    return isfinite(d) && fabs(d) <= PDC_FTOA_PDF_MAXVAL;
}

// Reports a text that cannot be read as the type asked for. The place is named by position for an
// array and by key otherwise; a missing key is shown as an empty text, because the conversion runs
// before the key is required.
static void bad_value(PDF *p, const nubo_place *at, int type, const char *text)
{
    pdc_core *pdc = p->pdc;
    const char *word = pdc_get_keyword(type, pdf_nubo_insert_type);
    if (at->into->type == pdf_nubo_array)
        pdc_error(pdc, PDF_E_CONT_OPTION_BAD_VALUE_INDEX, at->optname, word, text,
                  num(pdc, at->pos));
    else
        pdc_error(pdc, PDF_E_CONT_OPTION_BAD_VALUE_KEY, at->optname, word, text,
                  at->key != nullptr ? at->key : "");
}

// The spot colour of the handle in *co by its name and alternate colour, which define it
// again in any document. Raises 1118 for a handle that names no spot colour, 1414 for one
// whose alternate no Block colour holds.
static void spot_by_name(PDF *p, const nubo_place *at, pdf_nubo_color *c)
{
    pdc_core *pdc = p->pdc;
    // The parsed colour carries the client's handle as a double in value[0] and the tint in
    // value[1]. Where clients count from 1, handle 3 means slot 2.
    double h = c->co.value[0] - (pdc->hastobepos ? 1 : 0);
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. A NaN fails both comparisons and ends as -1 as well.
    int slot = h >= 0 && h < 2147483647.0 ? (int)h : -1;
    // Comparing the slot with the double again refuses fractions: 2.5 gives slot 2, which differs
    // from 2.5.
    if (slot < 0 || (double)slot != h || pdf_validate_color_handle(p, slot) != 0)
    {
        pdc_error(pdc, 1118, "spot color", pdc_errprintf(pdc, "%.0f", c->co.value[0]), nullptr,
                  nullptr);
        return;
    }
    const pdf_colorspace *cs = pdf_get_colorspace(p, slot);
    const pdf_color *alt = &cs->u.sep.alternate;
    // The alternate colour spaces a container can keep, each with the matching colour option type
    // and its number of components. An alternate of another kind matches no row, leaves
    // c->alt.type at none and ends in error 1414 below.
    static const struct
    {
        int cstype, colortype, n;
    } kinds[] = {{pdf_cs_gray, color_gray, 1},
                 {pdf_cs_rgb, color_rgb, 3},
                 {pdf_cs_cmyk, color_cmyk, 4},
                 {pdf_cs_lab, color_lab, 3}};
    int alttype = pdf_get_colorspace(p, alt->cs)->type;
    pdf_init_coloropt(p, &c->alt);
    for (const auto &k : kinds)
        if (k.cstype == alttype)
        {
            c->alt.type = k.colortype;
            for (int i = 0; i < k.n; ++i)
                c->alt.value[i] = alt->v.val[i];
        }
    // The length test also protects the strcpy below, which copies the name into the colour
    // option's own name field.
    if (c->alt.type == color_none || strlen(cs->u.sep.name) > PDF_MAX_SPOTNAME)
    {
        pdc_error(pdc, 1414, at->optname, "spot", nullptr, nullptr);
        return;
    }
    // The tint is saved because c->co is initialised again before it becomes a colour by name. A
    // client's "spot 3 0.5" ends as the name of that spot colour with 0.5 in value[1], and the
    // handle 3 is gone.
    double tint = c->co.value[1];
    pdf_init_coloropt(p, &c->co);
    c->co.type = color_spotname;
    strcpy(c->co.name, cs->u.sep.name);
    c->co.value[1] = tint;
}

// The text as a value of `type` in *it; texts are borrowed, the colour goes to *c.
static void convert_value(PDF *p, const nubo_place *at, int type, const char *text,
                          pdf_nubo_item *it, pdf_nubo_color *c)
{
    pdc_core *pdc = p->pdc;
    switch (type)
    {
    case nubo_array:
    case nubo_dict:
    case nubo_stream:
    {
        // The text is a handle as the client counts: with handles from 1, "5" means container 4
        // and "0" becomes -1, which is unknown. A leading minus is refused before parsing, so the
        // subtraction below cannot start from the smallest int and overflow.
        int h = -1;
        if (text[0] == '-' || !pdc_str2integer(text, PDC_INT_DEC, &h))
            h = -1;
        else
            h -= pdc->hastobepos ? 1 : 0;
        pdf_nubo_cntnr *d = h < 0 ? nullptr : pdf_nubo_get_cntnr(p, h);
        if (d == nullptr)
        {
            pdc_error(pdc, 1118, "container", text, nullptr, nullptr);
            return;
        }
        int want = type == nubo_array  ? pdf_nubo_array
                   : type == nubo_dict ? pdf_nubo_dict
                                       : pdf_nubo_stream;
        // Messages show the handle as the client knows it, not the 0-based one used here.
        const char *client = num(pdc, pdc_get_client_handle(pdc, h));
        if (d->type != want)
        {
            if (at->into->type == pdf_nubo_array)
                pdc_error(pdc, PDF_E_CONT_TYPE_HANDLE_INSERTED_INDEX,
                          pdc_get_keyword(d->type, pdf_nubo_new_type), client, num(pdc, at->pos),
                          pdc_get_keyword(type, pdf_nubo_insert_type));
            else
                pdc_error(pdc, PDF_E_CONT_TYPE_HANDLE_INSERTED_KEY,
                          pdc_get_keyword(d->type, pdf_nubo_new_type), client,
                          at->key ? at->key : "", pdc_get_keyword(type, pdf_nubo_insert_type));
            return;
        }
        // The usages must be equal, with no exception for "any": a dict made for "any" cannot go
        // into an array made for "blocks", nor the other way round.
        if (d->usage != at->into->usage)
        {
            const char *mine = pdc_get_keyword(at->into->usage, pdf_nubo_usage_keys);
            const char *theirs = pdc_get_keyword(d->usage, pdf_nubo_usage_keys);
            if (at->into->type == pdf_nubo_array)
                pdc_error(pdc, PDF_E_CONT_USAGE_OPTIONS_INSERTED_INDEX, client, num(pdc, at->pos),
                          mine, theirs);
            else
                pdc_error(pdc, PDF_E_CONT_USAGE_OPTIONS_INSERTED_KEY, client,
                          at->key ? at->key : "", mine, theirs);
            return;
        }
        // Only the handle is kept, not a pointer, so the inserted container stays a container of
        // its own that can be changed or deleted separately.
        it->v.handle = h;
        return;
    }
    case nubo_boolean:
        if (pdc_stricmp(text, "true") == 0)
            it->v.i = 1;
        else if (pdc_stricmp(text, "false") == 0)
            it->v.i = 0;
        else
            bad_value(p, at, type, text);
        return;
    // Unlike the float and percentage cases there is no number_fits test, since an integer that
    // was parsed into an int is already in range.
    case nubo_integer:
        if (!pdc_str2integer(text, 0, &it->v.i))
            bad_value(p, at, type, text);
        return;
    case nubo_float:
        if (!pdc_str2double(text, &it->v.d) || !number_fits(it->v.d))
            bad_value(p, at, type, text);
        return;
    case nubo_percentage:
    {
        // The percent sign is required and is cut off in a temporary copy, because the text itself
        // is borrowed. "50%" is stored as 50, not as 0.5. For "50" or a lone "%" the copy is
        // emptied, so no number is left to parse.
        size_t n = strlen(text);
        char *head = (char *)pdc_malloc_tmp(pdc, n + 1, "convert_value", nullptr, nullptr);
        memcpy(head, text, n + 1);
        if (n >= 2 && head[n - 1] == '%')
            head[n - 1] = 0;
        else
            head[0] = 0;
        if (!pdc_str2double(head, &it->v.d) || !number_fits(it->v.d))
            bad_value(p, at, type, text);
        pdc_free_tmp(pdc, head);
        return;
    }
    case nubo_name:
        // Counts bytes of the converted text, not characters: a name of 100 characters that take
        // two bytes each has 200 bytes and is refused.
        if (strlen(text) > PDF_NUBO_MAX_KEY)
            pdc_error(pdc, 1468, at->optname, num(pdc, (long)strlen(text)), nullptr, nullptr);
        it->v.text = (char *)text;
        return;
    case nubo_string:
        it->v.text = (char *)text;
        return;
    case nubo_color:
    {
        const char *list = pdc_errprintf(pdc, "_color={%s}", text);
        pdc_option_result *r = pdc_parse_optionlist(pdc, list, nubo_color_options, pdc_true);
        char **values = nullptr;
        int n = pdc_get_optvalues("_color", r, nullptr, &values);
        pdf_coloropt *co = &c->co;
        // The alternate colour stays at none unless spot_by_name fills it below, so a spot colour
        // given by name is kept by that name alone.
        pdf_init_coloropt(p, &c->alt);
        pdf_parse_coloropt(p, at->optname, values, n, 15, co);
        pdc_cleanup_optionlist(pdc, r);
        // only colours that stand alone as a PDF array can be written
        bool ok = co->type == color_gray || co->type == color_rgb || co->type == color_cmyk ||
                  co->type == color_spotname || co->type == color_spot || co->type == color_lab;
        if (!ok)
        {
            // Only the first word of the text goes into the message, cut to 127 bytes to fit the
            // buffer with its final zero.
            size_t len = strcspn(text, " \t\r\n");
            char word[128];
            len = len < sizeof word ? len : sizeof word - 1;
            memcpy(word, text, len);
            word[len] = 0;
            pdc_error(pdc, 1414, at->optname, pdc_errprintf(pdc, "%s", word), nullptr, nullptr);
        }
        // A spot colour handle is valid only within its document while the container may outlive
        // it, so it is replaced by name and alternate colour before the value is stored.
        if (co->type == color_spot)
            spot_by_name(p, at, c);
        // Points at the caller's local colour. own_value has to replace it with a copy before the
        // item is kept in a container.
        it->v.color = c;
        return;
    }
    default:
        return;
    }
}

// The item's own copy of a borrowed text or colour. Raises 1000.
static void own_value(PDF *p, pdf_nubo_item *it)
{
    if (it->type == nubo_name || it->type == nubo_string)
        it->v.text = pdc_strdup(p->pdc, it->v.text);
    else if (it->type == nubo_color)
        it->v.color = pdf_nubo_color_dup(p, it->v.color);
}

// Puts a converted value at its place and gives the container its own copy of a text or colour.
// What was there before, at the same array position or under the same dict key, is released and
// replaced; nothing is shifted.
static void store_value(PDF *p, const nubo_place *at, const pdf_nubo_item *work)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_cntnr *c = at->into;
    if (c->type == pdf_nubo_array)
    {
        // Writing past the end fills the gap with direct nulls. With 2 items and position 5, items
        // 2 to 5 become nulls, the count becomes 6, and item 5 then gets the value. A zeroed item
        // has type nubo_null, so only `direct` has to be set.
        if (at->pos >= c->count)
        {
            pdf_nubo_reserve(p, c, at->pos + 1);
            for (int i = c->count; i <= at->pos; ++i)
            {
                memset(&c->items[i], 0, sizeof c->items[i]);
                c->items[i].direct = 1;
            }
            c->count = at->pos + 1;
        }
        pdf_nubo_item *dst = &c->items[at->pos];
        // The old value is released first, which leaves a direct null. The copy is made in a local
        // item and assigned last, so when the copy raises, the container holds that null and not a
        // pointer to borrowed memory.
        pdf_nubo_item_release(p, dst);
        pdf_nubo_item it = *work;
        own_value(p, &it);
        *dst = it;
        return;
    }
    const char *key = at->key;
    if (key == nullptr)
    {
        pdc_error(pdc, PDF_E_CONT_OPTION_KEY_REQUIRED_INSERTION, nullptr, nullptr, nullptr,
                  nullptr);
        return;
    }
    // The option table limits the key as the client wrote it; this limits its bytes after
    // conversion to UTF-8, which can be more.
    if (strlen(key) > PDF_NUBO_MAX_KEY)
        pdc_error(pdc, 1468, "key", num(pdc, (long)strlen(key)), nullptr, nullptr);
    // Runs before the search, so a key is checked when its value is replaced as well as when it is
    // new.
    if (c->usage == pdf_nubo_usage_dpm)
        pdf_dp_check_name(p, -1, key);
    int k = pdf_nubo_dict_find(c, key);
    if (k < 0)
    {
        pdf_nubo_reserve(p, c, c->count + 1);
        // The new entry is filled in beyond the count and counted only once its key is copied. If
        // the copy raises, the dict still has its old entries and no entry without a key.
        pdf_nubo_entry *e = &c->entries[c->count];
        memset(e, 0, sizeof *e);
        e->item.direct = 1;
        e->key = pdc_strdup(pdc, key);
        k = c->count++;
    }
    pdf_nubo_item *dst = &c->entries[k].item;
    pdf_nubo_item_release(p, dst);
    pdf_nubo_item it = *work;
    own_value(p, &it);
    *dst = it;
}

// Inserts the values of a parsed list; `insert` (from PDF_nubo_insert) requires one.
static void do_insert(PDF *p, pdc_option_result *r, pdf_nubo_cntnr *c, int insert)
{
    pdc_core *pdc = p->pdc;
    int cp = 0;
    // Encoding and code page come first because the reading of "key", "value" and "values" below
    // depends on them.
    int enc = pdf_get_hypertextencoding_opt(p, r, &cp, pdc_true);
    int direct = 1, hasdirect = pdc_get_optvalues("direct", r, &direct, nullptr);
    int index = 0, hasindex = pdc_get_optvalues("index", r, &index, nullptr);
    char *key = nullptr;
    pdf_get_opt_textlist(p, "key", r, enc, cp, &key, nullptr, 0);
    int type = nubo_null, hastype = pdc_get_optvalues("type", r, &type, nullptr);
    // Colours and percentages are accepted only in containers made for "blocks".
    if (c->usage != pdf_nubo_usage_blocks && (type == nubo_color || type == nubo_percentage))
        pdc_error(pdc, 1414, "type", pdc_get_keyword(type, pdf_nubo_insert_type), nullptr, nullptr);
    int hasvalue = pdc_get_optvalues("value", r, nullptr, nullptr);
    int hasvalues = pdc_get_optvalues("values", r, nullptr, nullptr);
    // A stream is left out here so that it gets the more exact error 1439 below instead of a
    // complaint about the missing type.
    if (insert && !hastype && c->type != pdf_nubo_stream)
        pdc_error(pdc, 1428, "type", nullptr, nullptr, nullptr);

    char **texts = nullptr;
    char *text = nullptr;
    int ntexts = 0;
    const char *optname = "value";
    int first = 0;
    if (c->type == pdf_nubo_array)
    {
        if (insert && !hasvalue && !hasvalues)
            pdc_error(pdc, 1428, NUBO_MISSING_VALUE, nullptr, nullptr, nullptr);
        if (hasvalue && hasvalues)
            pdc_error(pdc, 1450, "value", "values", nullptr, nullptr);
        if (hasvalues)
        {
            optname = "values";
            ntexts = pdf_get_opt_textlist(p, "values", r, enc, cp, nullptr, &texts, 0);
        }
        else if (hasvalue)
            ntexts = pdf_get_opt_textlist(p, "value", r, enc, cp, &text, nullptr, 0);
        // Without "index" the values are appended. With index 3 and two values, positions 3 and 4
        // are written and whatever they held is replaced.
        first = hasindex ? index : c->count;
    }
    else
    {
        // A dict entry holds one value, so a list is refused. An "index" given for a dict is read
        // but has no effect, as "key" has none for an array.
        if (hasvalues)
            pdc_error(pdc, PDF_E_CONT_OPTION_VALUES_ALLOWED, nullptr, nullptr, nullptr, nullptr);
        if (insert && !hasvalue)
            pdc_error(pdc, 1428, "value", nullptr, nullptr, nullptr);
        if (hasvalue)
            ntexts = pdf_get_opt_textlist(p, "value", r, enc, cp, &text, nullptr, 0);
    }
    // The normal way out for PDF_nubo_new without a value: the container stays empty, and neither
    // a type nor a key is asked for.
    if (ntexts == 0)
        return;
    // a stream has no writer, so nothing may be put into one or refer to one
    if (c->type == pdf_nubo_stream)
        pdc_error(pdc, 1439, "value' for a container of type 'stream", nullptr, nullptr, nullptr);
    // Still needed after the earlier test, which covers PDF_nubo_insert only: PDF_nubo_new may
    // leave out the type, but not when it brings a value.
    if (!hastype)
        pdc_error(pdc, 1428, "type", nullptr, nullptr, nullptr);
    if (type == nubo_stream)
        pdc_error(pdc, 1414, "type", "stream", nullptr, nullptr);
    // These arrays take plain values only: boolean, integer, float and string, so no names, nested
    // arrays or dicts.
    if (c->usage == pdf_nubo_usage_richmediaargs && type != nubo_boolean && type != nubo_integer &&
        type != nubo_float && type != nubo_string)
        pdc_error(pdc, 1414, "type", pdc_get_keyword(type, pdf_nubo_insert_type), nullptr, nullptr);
    // Only arrays and dicts can be stored as references. Other values are direct whatever the
    // client says, and "direct" set to false brings a warning, not an error.
    int isdirect = 1;
    if (type == nubo_array || type == nubo_dict)
        isdirect = direct;
    else if (hasdirect && !direct)
        pdc_warning(pdc, 1430, "direct", nullptr, nullptr, nullptr);

    for (int i = 0; i < ntexts; ++i)
    {
        // Each value is converted, checked and stored before the next one is looked at, so the
        // values before a refused one are already in the array.
        long pos = (long)first + i;
        // The highest position is 1048575. The test comes before the position is narrowed to int
        // and before store_value fills the gap up to it.
        if (c->type == pdf_nubo_array && pos >= PDF_NUBO_MAX_ARRAY)
        {
            pdc_error(pdc, 1418, "index", num(pdc, pos), num(pdc, PDF_NUBO_MAX_ARRAY - 1), nullptr);
            return;
        }
        nubo_place at = {c, optname, key, (int)pos};
        pdf_nubo_item work;
        pdf_nubo_color co;
        memset(&work, 0, sizeof work);
        work.type = type;
        work.direct = isdirect;
        convert_value(p, &at, type, texts != nullptr ? texts[i] : text, &work, &co);
        // An inline value is written inside its container, so a cycle of inline containers would
        // have no end: with B direct in A, putting A directly into B is refused. References are
        // not tested, as they name an object by its number and may point back.
        if (isdirect && (type == nubo_array || type == nubo_dict) &&
            pdf_nubo_would_cycle(p, c->handle, work.v.handle))
        {
            pdc_error(pdc, PDF_E_CONT_INSERTION_HANDLE_HANDLE,
                      num(pdc, pdc_get_client_handle(pdc, work.v.handle)),
                      num(pdc, pdc_get_client_handle(pdc, c->handle)), nullptr, nullptr);
            return;
        }
        store_value(p, &at, &work);
    }
    pdf_nubo_dump(p, "pdf_nubo_do_insert");
}

// Creates a container and inserts the values the same option list may bring; the values are
// optional here. The state is fetched first because the limit on handles is read from it.
int pdf__nubo_new(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_state *st = pdf_nubo_state_of(p);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, nubo_new_options, pdc_true);
    int type = pdf_nubo_array, usage = pdf_nubo_usage_any;
    pdc_get_optvalues("containertype", r, &type, nullptr);
    pdc_get_optvalues("usage", r, &usage, nullptr);
    // Only arrays can be made for "richmediaargs".
    if (usage == pdf_nubo_usage_richmediaargs && type != pdf_nubo_array)
        pdc_error(pdc, 1414, "type", pdc_get_keyword(type, pdf_nubo_new_type), nullptr, nullptr);
    // Tested before the container is made, so the call that hits the limit adds nothing to the
    // list.
    if (st->next_handle > NUBO_LAST_HANDLE)
        pdc_error(pdc, PDF_E_CONT_MAXIMUM_NUMBER_NUBO, nullptr, nullptr, nullptr, nullptr);
    pdf_nubo_cntnr *c = pdf_nubo_new_cntnr(p, type, usage);
    int handle = c->handle;
    do_insert(p, r, c, 0);
    pdc_cleanup_optionlist(pdc, r);
    return handle;
}

// A container the client changes: 3900 for an unknown handle, `frozen_error` (3904 or
// 3905) for one already written into the current document.
static pdf_nubo_cntnr *changeable_cntnr(PDF *p, int handle, int frozen_error)
{
    pdc_core *pdc = p->pdc;
    // Creates the state on first use, before the lookup, so a call on a library object without
    // containers has an empty list to search.
    pdf_nubo_state_of(p);
    pdf_nubo_cntnr *c = pdf_nubo_cntnr_of(p, handle);
    // A written container stays frozen until pdf_nubo_end_document clears the flag; after that it
    // can be changed again and used for the next document.
    if (c != nullptr && c->frozen)
        pdc_error(pdc, frozen_error, pdc_get_keyword(c->type, pdf_nubo_new_type),
                  num(pdc, pdc_get_client_handle(pdc, handle)), nullptr, nullptr);
    return c;
}

// Adds values to an existing container. A null or empty option list is refused before parsing,
// because an insertion needs at least a value.
void pdf__nubo_insert(PDF *p, int handle, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_cntnr *c = changeable_cntnr(p, handle, PDF_E_CONT_CANNOT_INSERT_VALUE);
    if (c == nullptr)
        return;
    if (optlist == nullptr || *optlist == 0)
        pdc_error(pdc, 1428, NUBO_MISSING_VALUE, nullptr, nullptr, nullptr);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, nubo_insert_options, pdc_true);
    do_insert(p, r, c, 1);
    pdc_cleanup_optionlist(pdc, r);
}

// Takes a value out by index from an array and by key from a dict or stream. An index past the end
// or a key that is not there is no error and changes nothing, while leaving out the index or key
// is one.
void pdf__nubo_remove(PDF *p, int handle, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_cntnr *c = changeable_cntnr(p, handle, PDF_E_CONT_CANNOT_REMOVE_VALUE);
    if (c == nullptr)
        return;
    pdc_option_result *r = nullptr;
    int index = 0, hasindex = 0;
    char *key = nullptr;
    if (optlist != nullptr && *optlist != 0)
    {
        r = pdc_parse_optionlist(pdc, optlist, nubo_remove_options, pdc_true);
        int cp = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &cp, pdc_true);
        hasindex = pdc_get_optvalues("index", r, &index, nullptr);
        pdf_get_opt_textlist(p, "key", r, enc, cp, &key, nullptr, 0);
    }
    if (c->type == pdf_nubo_array)
    {
        // The item becomes a direct null and the array keeps its length, so other positions do not
        // move: removing index 1 from [a b c] leaves [a null c]. The option table admits no
        // negative index, so only the upper bound is tested.
        if (!hasindex)
            pdc_error(pdc, PDF_E_CONT_OPTION_INDEX_REQUIRED, nullptr, nullptr, nullptr, nullptr);
        else if (index < c->count)
            pdf_nubo_item_release(p, &c->items[index]);
    }
    else
    {
        if (key == nullptr)
            pdc_error(pdc, PDF_E_CONT_OPTION_KEY_REQUIRED_REMOVING, nullptr, nullptr, nullptr,
                      nullptr);
        int k = key == nullptr ? -1 : pdf_nubo_dict_find(c, key);
        if (k >= 0)
        {
            // The last entry moves into the gap, which changes the order: removing A from A, B, C,
            // D leaves D, B, C. Key and value are freed before the slot is overwritten, and the
            // moved entry's old slot lies beyond the new count, so its texts keep one owner.
            // Removing the last entry just copies it onto itself and drops it from the count.
            pdc_free(pdc, c->entries[k].key);
            pdf_nubo_item_release(p, &c->entries[k].item);
            c->entries[k] = c->entries[--c->count];
        }
    }
    pdc_cleanup_optionlist(pdc, r);
}

// Deletes one container or, with "recursive", also those it reaches. There is no test of the
// frozen flag, so a container written into the current document can be deleted although it cannot
// be changed.
void pdf__nubo_delete(PDF *p, int handle, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_state_of(p);
    int recursive = 0;
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, nubo_delete_options, pdc_true);
        pdc_get_optvalues("recursive", r, &recursive, nullptr);
        pdc_cleanup_optionlist(pdc, r);
    }
    // Raises 3900 for an unknown handle, so pdf_nubo_find_cntnr below is not asked for a container
    // that does not exist and its -1 does not reach the deletion.
    if (pdf_nubo_cntnr_of(p, handle) == nullptr)
        return;
    if (recursive)
        pdf_nubo_do_recursive_delete(p, handle);
    else
        pdf_nubo_delete_cntnr_at(p, pdf_nubo_find_cntnr(p, handle));
}

// ---- API entries ----------------------------------------------------------------------------

extern "C" int PDF_nubo_new(PDF *p, const char *optlist)
{
    // A refused call goes out through pdf_refused_int without reaching the internal call or the
    // normal exit.
    if (!pdf_enter_api(p, pdf_fn_PDF_nubo_new, "(p_%p, \"%T\")\n", static_cast<void *>(p), optlist,
                       0))
        return pdf_refused_int(p, pdf_fn_PDF_nubo_new);
    int handle = pdf__nubo_new(p, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_nubo_new, handle);
}

// The entries on one container: the same frame around each internal call.
static void container_entry(PDF *p, pdf_function fn, int container, const char *optlist,
                            void (*call)(PDF *p, int handle, const char *optlist))
{
    if (!pdf_enter_api(p, fn, "(p_%p, %d, \"%T\")\n", static_cast<void *>(p), container, optlist,
                       0))
        return;
    // The trace above shows the handle as the client passed it; here it is converted to the
    // 0-based handle the internal calls expect.
    call(p, pdf_handle_arg(p, container), optlist);
    pdf_exit_api(p, fn);
}

extern "C" void PDF_nubo_insert(PDF *p, int container, const char *optlist)
{
    container_entry(p, pdf_fn_PDF_nubo_insert, container, optlist, pdf__nubo_insert);
}

extern "C" void PDF_nubo_remove(PDF *p, int container, const char *optlist)
{
    container_entry(p, pdf_fn_PDF_nubo_remove, container, optlist, pdf__nubo_remove);
}

extern "C" void PDF_nubo_delete(PDF *p, int container, const char *optlist)
{
    container_entry(p, pdf_fn_PDF_nubo_delete, container, optlist, pdf__nubo_delete);
}
