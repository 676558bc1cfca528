// Inside the CSS engine: the parser object, name maps and growing buffers.
#ifndef VELLOX_CSS_PRIV_H
#define VELLOX_CSS_PRIV_H

#include "svg/css_parser.h"

#include "core/pdc_core.h"

// A growing byte buffer, always NUL-terminated once it exists.
struct css_buf
{
    char *data;
    int cap;
    size_t len;
};

void css_buf_reset(css_buf *b);
void css_buf_putc(pdc_core *pdc, css_buf *b, int c);
void css_buf_write(pdc_core *pdc, css_buf *b, const char *s, size_t n);
const char *css_buf_text(pdc_core *pdc, css_buf *b);

struct css_nid_entry
{
    char *name;
    uint32_t hash;
    int16_t number;
};

// Names to numbers and back, hashed both ways.
struct css_nid_map
{
    css_nid_entry *entries;
    int count, cap;
    int32_t *by_name; // entry index + 1, 0 empty; size nslots
    int32_t *by_number;
    int nslots;
};

struct css_scratch_simple
{
    int kind, combinator, first_cond, ncond;
};

struct css_scratch_cond
{
    int kind, name;
    size_t value; // offset into the values buffer, SIZE_MAX for none
};

struct css_scratch_decl
{
    size_t name, value; // offsets into decl_text
    int important, dropped;
};

struct css_parser
{
    pdc_core *pdc;
    void *client;
    css_client_ops ops;
    int loglevel;
    css_warning_fp warn;
    int nwarnings;

    // the text being parsed and where warnings are counted from
    const unsigned char *start, *pos;
    const unsigned char *line_pos; // last position whose line is known
    int line;
    const unsigned char *line_start;

    // scratch of the rule set being read: owned here, so an error leaves nothing behind
    css_scratch_simple *simple;
    int nsimple, simple_cap;
    css_scratch_cond *cond;
    int ncond, cond_cap;
    int32_t *sel_first; // first simple selector of each selector of the set
    int nsel, sel_cap;
    css_buf values; // attribute values of the set, NUL-separated
    css_buf token;
    css_buf propname, propvalue;
    void **handles;
    int nhandles, handles_cap;
    css_scratch_decl *decls; // parallel to the handles
    int decls_cap;
    css_buf decl_text; // property names and values, NUL-separated

    css_rule **rules;
    int nrules, rules_cap;
    int32_t nselectors; // selectors made into rules (the order numbers)
    css_decl_block **blocks;
    int nblocks, blocks_cap;
    css_rule **result;
    int nresult, result_cap;
    int nsorted; // rules [0, nsorted) are in precedence order, later ones not yet merged in

    // The sorted rules by the rightmost simple selector's id, else class, else element kind,
    // else universal: positions in the rule list, bucket by bucket (ids, classes, kinds, the
    // universal ones last), each bucket in precedence order. Built for ix_rules rules.
    int *ix_pos;
    int *ix_off; // first position of each bucket, one more for the end
    int ix_nid, ix_nclass, ix_nkind;
    int ix_rules; // -1: not built
    int *cand;    // positions of the rules an element matched
    int cand_cap;

    bool ix_ancestors; // a rule names ids or classes of ancestors: elements collect theirs
    long long work, max_work; // matching steps taken and allowed in the parser's life
    long long elements;       // calls of css_match_rules

    int next_attr, next_class, next_kind, next_id;
    css_nid_map attrs, classes, elems, ids;
};

// -1 when absent.
int css_nid_lookup(const css_nid_map *m, const char *name, size_t len);
const char *css_nid_name(const css_nid_map *m, int number);
// The number of the name, made from *counter when new; -1 when the counter is exhausted.
int css_nid_number(css_parser *p, css_nid_map *m, const char *name, size_t len, int *counter);
int css_elem_number(css_parser *p, const char *name, size_t len);
void css_nid_map_free(pdc_core *pdc, css_nid_map *m);

// Reports a warning at text position `at` (null: no location).
void css_warn(css_parser *p, const unsigned char *at, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Brings rules added since the last call into precedence order: sorts them and merges them
// with the rules already in order. Raises 1000.
void css_sort_rules(css_parser *p);

#endif
