// The CSS parser object, its name maps and the reading of linked style-sheet files.
#include "svg/css_parser.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_hash.h"
#include "core/pdc_util.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_resource.h"
#include "svg/css_priv.h"

// ---- buffers -----------------------------------------------------------------------------

void css_buf_reset(css_buf *b)
{
    b->len = 0;
    // The memory stays, so a reset buffer can be refilled without a new allocation. A buffer never
    // written to still has null data here, which css_buf_text turns into an empty string.
    if (b->data != nullptr)
        b->data[0] = 0;
}

void css_buf_write(pdc_core *pdc, css_buf *b, const char *s, size_t n)
{
    // The extra byte is for the NUL, which len does not count. Callers that keep several strings
    // in one buffer pass n + 1 to store the terminator as part of the text.
    size_t need = pdc_add_size(pdc, pdc_add_size(pdc, b->len, n, "css_buf_write"), 1,
                               "css_buf_write");
    pdc_grow(pdc, &b->data, &b->cap, need, "css_buf_write");
    if (n > 0)
        memcpy(b->data + b->len, s, n);
    b->len += n;
    b->data[b->len] = 0;
}

void css_buf_putc(pdc_core *pdc, css_buf *b, int c)
{
    char ch = static_cast<char>(c);
    css_buf_write(pdc, b, &ch, 1);
}

const char *css_buf_text(pdc_core *pdc, css_buf *b)
{
    if (b->data == nullptr)
        css_buf_write(pdc, b, "", 0);
    return b->data;
}

// ---- name maps -----------------------------------------------------------------------------

static uint32_t css_hash_number(int n)
{
    // The multiplier is odd, which makes the product a one-to-one mapping modulo a power of two:
    // consecutive numbers start at different slots.
    return static_cast<uint32_t>(n) * 2654435761u;
}

int css_nid_lookup(const css_nid_map *m, const char *name, size_t len)
{
    if (m->nslots == 0)
        return -1;
    uint32_t h = pdc_hash_bytes(name, len);
    // Linear probing needs no other end than an empty slot, which exists because the tables are at
    // most half full. nslots is a power of two, so the mask acts as a remainder.
    for (uint32_t i = h & (m->nslots - 1);; i = (i + 1) & (m->nslots - 1))
    {
        int32_t e = m->by_name[i];
        if (e == 0)
            return -1;
        const css_nid_entry *ent = &m->entries[e - 1];
        // strncmp stops at the NUL of a shorter entry, so name[len] is read only when the entry
        // has at least len characters. That last test refuses longer entries, such as "fills" when
        // "fill" is looked up.
        if (ent->hash == h && strncmp(ent->name, name, len) == 0 && ent->name[len] == 0)
            return ent->number;
    }
}

const char *css_nid_name(const css_nid_map *m, int number)
{
    if (m->nslots == 0)
        return nullptr;
    for (uint32_t i = css_hash_number(number) & (m->nslots - 1);; i = (i + 1) & (m->nslots - 1))
    {
        int32_t e = m->by_number[i];
        if (e == 0)
            return nullptr;
        // When the client gives two element names the same kind, the name added first answers:
        // equal numbers follow the same probe sequence, and insertion takes the first free slot.
        if (m->entries[e - 1].number == number)
            return m->entries[e - 1].name;
    }
}

static void css_nid_insert_slots(css_nid_map *m, int index)
{
    const css_nid_entry *ent = &m->entries[index];
    uint32_t mask = static_cast<uint32_t>(m->nslots - 1);
    uint32_t i = ent->hash & mask;
    while (m->by_name[i] != 0)
        i = (i + 1) & mask;
    m->by_name[i] = index + 1;
    i = css_hash_number(ent->number) & mask;
    while (m->by_number[i] != 0)
        i = (i + 1) & mask;
    m->by_number[i] = index + 1;
}

static void css_nid_add(pdc_core *pdc, css_nid_map *m, const char *name, size_t len, int number)
{
    // the tables stay at most half full
    if (2 * (m->count + 1) > m->nslots)
    {
        // The first name makes 64 slots, enough for 32 names. The 33rd gives 2 * 33 = 66 > 64 and
        // doubles them to 128, so the size stays the power of two that the masks need.
        int n = m->nslots == 0 ? 64 : 2 * m->nslots;
        // one block for both tables, so that a failure leaves the old ones intact
        size_t bytes = pdc_mul_size(pdc, static_cast<size_t>(n), 2 * sizeof(int32_t), "css_nid_add");
        int32_t *a = static_cast<int32_t *>(pdc_calloc(pdc, bytes, "css_nid_add"));
        pdc_free(pdc, m->by_name);
        m->by_name = a;
        m->by_number = a + n;
        m->nslots = n;
        // A slot depends on the table size, so the entries are placed anew. Index order keeps the
        // earliest of several names with one number in front.
        for (int i = 0; i < m->count; i++)
            css_nid_insert_slots(m, i);
    }
    pdc_grow(pdc, &m->entries, &m->cap, static_cast<size_t>(m->count) + 1, "css_nid_add");
    css_nid_entry *ent = &m->entries[m->count];
    ent->name = pdc_strdup2(pdc, name, len);
    ent->hash = pdc_hash_bytes(name, len);
    ent->number = static_cast<int16_t>(number);
    css_nid_insert_slots(m, m->count);
    // The count goes up last. If copying the name raises, the unfinished entry lies outside the
    // map and css_nid_map_free does not touch it.
    m->count++;
}

void css_nid_map_free(pdc_core *pdc, css_nid_map *m)
{
    for (int i = 0; i < m->count; i++)
        pdc_free(pdc, m->entries[i].name);
    pdc_free(pdc, m->entries);
    // by_number points into the same allocation and must not be freed by itself. The memset then
    // leaves an empty map on which the lookups still work.
    pdc_free(pdc, m->by_name);
    memset(m, 0, sizeof *m);
}

int css_nid_number(css_parser *p, css_nid_map *m, const char *name, size_t len, int *counter)
{
    int n = css_nid_lookup(m, name, len);
    if (n >= 0)
        return n;
    // Numbers run from 0 to CSS_MAX_NAMES, the largest value the int16_t fields can store. Names
    // already in the map are still found after the counter has passed the limit.
    if (*counter > CSS_MAX_NAMES)
        return -1;
    n = *counter;
    css_nid_add(p->pdc, m, name, len, n);
    (*counter)++;
    return n;
}

int css_elem_number(css_parser *p, const char *name, size_t len)
{
    int n = css_nid_lookup(&p->elems, name, len);
    if (n >= 0)
        return n;
    // the token buffer holds the name NUL-terminated
    n = p->ops.elemname_to_kind(p->client, name);
    if (n < 0)
    {
        if (p->next_kind > CSS_MAX_NAMES)
            return -1;
        // Unknown names get numbers too, so that their selectors stay distinct. next_kind starts
        // at maxkind + 1, above the kinds of the client's own table.
        n = p->next_kind++;
    }
    else if (n > CSS_MAX_NAMES)
        return -1;
    css_nid_add(p->pdc, &p->elems, name, len, n);
    return n;
}

int css_attr_name_id(css_parser *p, const char *name)
{
    return css_nid_lookup(&p->attrs, name, strlen(name));
}

int css_class_name_id(css_parser *p, const char *name)
{
    return css_nid_lookup(&p->classes, name, strlen(name));
}

int css_elem_name_id(css_parser *p, const char *name)
{
    return css_nid_lookup(&p->elems, name, strlen(name));
}

int css_id_name_id(css_parser *p, const char *name)
{
    return css_nid_lookup(&p->ids, name, strlen(name));
}

// ---- the object ----------------------------------------------------------------------------

css_parser *css_parser_new(pdc_core *pdc, void *client, const css_client_ops *ops, int maxkind)
{
    css_parser *p = static_cast<css_parser *>(pdc_calloc(pdc, sizeof *p, "css-parser"));
    p->pdc = pdc;
    p->client = client;
    p->ops = *ops;
    p->loglevel = pdc_logg_get_level(pdc, trc_vecgra);
    p->next_kind = maxkind + 1;
    // Zero would mean an index built for no rules, so the zeroed memory is not enough here.
    p->ix_rules = -1;
    p->max_work = CSS_MAX_MATCH_WORK;
    return p;
}

void css_parser_delete(css_parser *p)
{
    if (p == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    // css_make_rule and css_make_block place a record with its arrays and texts in one allocation,
    // so one free per record is enough. Blocks are shared between rules and are therefore freed
    // from their own list.
    for (int i = 0; i < p->nrules; i++)
        pdc_free(pdc, p->rules[i]);
    for (int i = 0; i < p->nblocks; i++)
        pdc_free(pdc, p->blocks[i]);
    void *arrays[] = {p->simple,  p->cond,      p->sel_first,      p->values.data,
                      p->token.data, p->propname.data, p->propvalue.data, p->handles,
                      p->decls,   p->decl_text.data, p->rules, p->blocks, p->result,
                      p->ix_pos, p->ix_off, p->cand};
    for (void *a : arrays)
        pdc_free(pdc, a);
    css_nid_map_free(pdc, &p->attrs);
    css_nid_map_free(pdc, &p->classes);
    css_nid_map_free(pdc, &p->elems);
    css_nid_map_free(pdc, &p->ids);
    pdc_free(pdc, p);
}

void css_parser_set_warning_handler(css_parser *p, css_warning_fp fn)
{
    p->warn = fn;
}

int css_parser_warnings(const css_parser *p)
{
    return p->nwarnings;
}

int css_parser_rule_count(const css_parser *p)
{
    return p->nrules;
}

long long css_parser_matched_elements(const css_parser *p)
{
    return p->elements;
}

void css_parser_set_match_budget(css_parser *p, long long steps)
{
    p->max_work = steps > 0 ? steps : CSS_MAX_MATCH_WORK;
}

int css_get_rules(css_parser *p, css_rule *const **rules)
{
    // Newly parsed rules stand at the end of the array until they are merged in. A later css_parse
    // can move the array, so the pointer handed out should not be kept across one.
    css_sort_rules(p);
    *rules = p->rules;
    return p->nrules;
}

void css_warn(css_parser *p, const unsigned char *at, const char *fmt, ...)
{
    // The count goes on past the limit, so css_parser_warnings reports the silent ones as well.
    if (++p->nwarnings > CSS_MAX_WARNINGS)
        return;
    char msg[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    // warnings come in text order: count lines from the last one
    int line = 0, column = 0;
    if (at != nullptr)
    {
        if (p->line_pos == nullptr || at < p->line_pos)
        {
            p->line_pos = p->line_start = p->start;
            p->line = 1;
        }
        for (const unsigned char *s = p->line_pos; s < at; s++)
            if (*s == '\n')
            {
                p->line++;
                p->line_start = s + 1;
            }
        p->line_pos = at;
        line = p->line;
        // Columns count bytes from 1: a position right after a line end gives column 1.
        column = static_cast<int>(at - p->line_start) + 1;
    }
    pdc_logg_cond(p->pdc, 1, trc_warning, "[CSS line %d, column %d: %s]\n", line, column, msg);
    if (p->warn != nullptr)
        p->warn(p->client, line, column, msg);
}

// ---- linked style sheets -------------------------------------------------------------------

static void log_too_large(pdc_core *pdc, const char *fullname)
{
    pdc_logg_cond(pdc, 1, trc_warning, "[CSS file '%s' is larger than %d bytes and was not read]\n",
                  fullname, CSS_MAX_FILE_SIZE);
}

// The size is checked at opening, and again while reading: the file may grow meanwhile.
char *css_read_file(pdc_core *pdc, const char *link, const char *dirname, int loglevel)
{
    char fullname[PDC_FILENAMELEN];
    pdc_bool toolarge;
    pdc_file *sfp = pdc_open_document_file(pdc, dirname, nullptr, link, "CSS ", CSS_MAX_FILE_SIZE,
                                           fullname, &toolarge);
    if (sfp == nullptr)
    {
        if (toolarge)
            log_too_large(pdc, fullname);
        else
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    if (loglevel >= 3)
        pdc_logg_cond(pdc, loglevel, trc_vecgra, "\tReading CSS file \"%s\"\n", fullname);
    // read in pieces, never more than the cap and one byte
    size_t cap = static_cast<size_t>(CSS_MAX_FILE_SIZE) + 1;
    size_t len = 0;
    // Volatile because it changes between setjmp and a possible longjmp; the cleanup below must
    // see the latest block.
    char *volatile text = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        text = static_cast<char *>(pdc_malloc(pdc, 65536 + 1, "css_read_file"));
        size_t room = 65536;
        for (;;)
        {
            size_t want = room - len;
            // When 16777216 bytes have been read, one more byte is asked for. If it arrives, len
            // reaches cap and the file is refused below.
            if (len + want > cap)
                want = cap - len;
            size_t got = pdc_fread(text + len, 1, want, sfp);
            len += got;
            if (got < want || len >= cap)
                break;
            room *= 2;
            text = static_cast<char *>(pdc_realloc(pdc, text, room + 1, "css_read_file"));
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, text);
        pdc_fclose(sfp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    pdc_fclose(sfp);
    if (len >= cap)
    {
        pdc_free(pdc, text);
        log_too_large(pdc, fullname);
        return nullptr;
    }
    text[len] = 0;
    if (loglevel >= 3)
        pdc_logg_cond(pdc, loglevel, trc_vecgra, "\tExternal style sheet read\n");
    return text;
}
