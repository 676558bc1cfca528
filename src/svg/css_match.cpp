// Selector matching: right to left through a selector, the element's relatives reached only
// through the client operations, names compared as numbers.
#include "svg/css_parser.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_sort.h"
#include "svg/css_priv.h"

// Outcomes of matching a part of a selector. A failure tells the callers further left which
// other candidates can still succeed, so that matching stays linear in the tree's depth
// instead of retrying every combination of ancestors.
enum css_result
{
    CSS_MATCHED,
    CSS_RETRY_SIBLING,    // another earlier sibling may still match
    CSS_RETRY_DESCENDANT, // only another ancestor further up may
    CSS_FAILED            // nothing can
};

static bool css_is_ws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

static bool css_has_word(const char *text, const char *word)
{
    size_t n = strlen(word);
    if (n == 0)
        return false;
    for (const char *w = word; *w; w++)
        if (css_is_ws(*w))
            return false;
    for (const char *s = text; *s;)
    {
        while (css_is_ws(*s))
            s++;
        const char *e = s;
        while (*e && !css_is_ws(*e))
            e++;
        if (static_cast<size_t>(e - s) == n && memcmp(s, word, n) == 0)
            return true;
        s = e;
    }
    return false;
}

static bool css_match_conditions(css_parser *p, const css_simple_selector *s, void *elem)
{
    for (int i = 0; i < s->ncond; i++)
    {
        const css_condition *c = &s->cond[i];
        const char *v = nullptr;
        size_t vn = 0, an = 0;
        if (c->kind <= CSS_COND_DASH || (c->kind >= CSS_COND_PREFIX && c->kind <= CSS_COND_CONTAINS))
        {
            v = p->ops.get_attribute(p->client, elem, c->name);
            if (v == nullptr)
                return false;
            if (c->value != nullptr)
            {
                vn = strlen(v);
                an = strlen(c->value);
            }
        }
        bool ok = false;
        switch (c->kind)
        {
        case CSS_COND_HAS:
            ok = true;
            break;
        case CSS_COND_EQUALS:
            ok = strcmp(v, c->value) == 0;
            break;
        case CSS_COND_WORD:
            ok = css_has_word(v, c->value);
            break;
        case CSS_COND_DASH:
            ok = strncmp(v, c->value, an) == 0 && (v[an] == 0 || v[an] == '-');
            break;
        case CSS_COND_PREFIX:
            ok = an > 0 && strncmp(v, c->value, an) == 0;
            break;
        case CSS_COND_SUFFIX:
            ok = an > 0 && vn >= an && memcmp(v + vn - an, c->value, an) == 0;
            break;
        case CSS_COND_CONTAINS:
            ok = an > 0 && strstr(v, c->value) != nullptr;
            break;
        case CSS_COND_CLASS:
            ok = p->ops.has_class(p->client, elem, c->name) != 0;
            break;
        case CSS_COND_ID:
            ok = p->ops.has_id(p->client, elem, c->name) != 0;
            break;
        default: // pseudo-classes and pseudo-elements never hold
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The ids and classes of an element's ancestors as bits of a filter: a selector part that
// must match an ancestor and names an id or class no ancestor has fails without a walk
// through the ancestors. A bit stands for every name of its number modulo the size.
#define CSS_ANCESTOR_BITS 2048
struct css_ancestors
{
    bool valid;
    uint64_t bits[CSS_ANCESTOR_BITS / 64];
};

static void css_ancestor_set(css_ancestors *a, unsigned bit)
{
    bit %= CSS_ANCESTOR_BITS;
    a->bits[bit / 64] |= uint64_t(1) << (bit % 64);
}

static bool css_ancestor_has(const css_ancestors *a, unsigned bit)
{
    bit %= CSS_ANCESTOR_BITS;
    return (a->bits[bit / 64] >> (bit % 64)) & 1;
}

// Fills the filter from the client's names of each ancestor; invalid without those names.
static void css_collect_ancestors(css_parser *p, void *elem, css_ancestors *a)
{
    memset(a, 0, sizeof *a);
    if (p->ops.get_names == nullptr || !p->ix_ancestors)
        return;
    a->valid = true;
    for (void *cur = p->ops.find_ancestor(p->client, elem, -1); cur != nullptr;
         cur = p->ops.find_ancestor(p->client, cur, -1))
    {
        int id = -1;
        const int *classes = nullptr;
        int n = p->ops.get_names(p->client, cur, &id, &classes);
        if (id >= 0)
            css_ancestor_set(a, 2 * (unsigned)id);
        for (int i = 0; i < n; i++)
            if (classes[i] >= 0)
                css_ancestor_set(a, 2 * (unsigned)classes[i] + 1);
    }
}

// The first simple selector right of which a descendant or child combinator stands: it and
// every one left of it match ancestors of the element. -1 when there is none.
static int css_ancestor_part(const css_rule *r)
{
    for (int i = r->nsimple - 1; i > 0; i--)
        if (r->simple[i].combinator == CSS_COMB_DESCENDANT ||
            r->simple[i].combinator == CSS_COMB_CHILD)
            return i - 1;
    return -1;
}

// True when a part of the rule that matches an ancestor names an id or class that no
// ancestor has.
static bool css_ancestors_lack(const css_ancestors *a, const css_rule *r)
{
    if (!a->valid)
        return false;
    for (int i = css_ancestor_part(r); i >= 0; i--)
    {
        const css_simple_selector *s = &r->simple[i];
        for (int k = 0; k < s->ncond; k++)
        {
            const css_condition *c = &s->cond[k];
            if (c->name < 0)
                continue;
            if (c->kind == CSS_COND_ID && !css_ancestor_has(a, 2 * (unsigned)c->name))
                return true;
            if (c->kind == CSS_COND_CLASS && !css_ancestor_has(a, 2 * (unsigned)c->name + 1))
                return true;
        }
    }
    return false;
}

// elem is of the kind of simple selector i; matches its conditions and the part left of it.
static css_result css_match_from(css_parser *p, const css_rule *r, void *elem, int i)
{
    // every step counts against the budget; past it nothing matches any more
    if (++p->work > p->max_work)
        return CSS_FAILED;
    const css_simple_selector *s = &r->simple[i];
    if (!css_match_conditions(p, s, elem))
        return CSS_RETRY_SIBLING;
    if (i == 0)
        return CSS_MATCHED;
    int kind = r->simple[i - 1].kind;
    void *c = p->client;
    switch (s->combinator)
    {
    case CSS_COMB_CHILD:
    {
        void *next = p->ops.find_parent(c, elem, kind);
        if (next == nullptr)
            return p->ops.find_parent(c, elem, -1) != nullptr ? CSS_RETRY_DESCENDANT : CSS_FAILED;
        css_result res = css_match_from(p, r, next, i - 1);
        return res == CSS_MATCHED || res == CSS_FAILED ? res : CSS_RETRY_DESCENDANT;
    }
    case CSS_COMB_ADJACENT:
    {
        void *next = p->ops.find_prev_sibling(c, elem, kind);
        if (next == nullptr)
            return p->ops.find_prev_sibling(c, elem, -1) != nullptr ? CSS_RETRY_SIBLING
                                                                    : CSS_RETRY_DESCENDANT;
        return css_match_from(p, r, next, i - 1);
    }
    case CSS_COMB_DESCENDANT:
        for (void *cur = elem;;)
        {
            void *next = p->ops.find_ancestor(c, cur, kind);
            if (next == nullptr)
                return CSS_FAILED;
            css_result res = css_match_from(p, r, next, i - 1);
            if (res == CSS_MATCHED || res == CSS_FAILED)
                return res;
            cur = next;
        }
    case CSS_COMB_SIBLING:
        for (void *cur = elem;;)
        {
            void *next = p->ops.find_prev_sibling(c, cur, -1);
            if (next == nullptr)
                return CSS_RETRY_DESCENDANT;
            if (kind == -1 || p->ops.find_prev_sibling(c, cur, kind) != nullptr)
            {
                css_result res = css_match_from(p, r, next, i - 1);
                if (res != CSS_RETRY_SIBLING)
                    return res;
            }
            cur = next;
        }
    default:
        return CSS_FAILED;
    }
}

static bool css_match_selector(css_parser *p, const css_rule *r, void *elem, int kind)
{
    int last = r->nsimple - 1;
    if (r->simple[last].kind != -1 && r->simple[last].kind != kind)
        return false;
    return css_match_from(p, r, elem, last) == CSS_MATCHED;
}

// The bucket of a rule in the index: its rightmost simple selector's id, else its first
// class, else its element kind, else the universal bucket.
static int css_bucket(const css_parser *p, const css_rule *r)
{
    const css_simple_selector *s = &r->simple[r->nsimple - 1];
    int cls = -1;
    for (int i = 0; i < s->ncond; i++)
    {
        const css_condition *c = &s->cond[i];
        if (c->kind == CSS_COND_ID && c->name >= 0 && c->name < p->ix_nid)
            return c->name;
        if (c->kind == CSS_COND_CLASS && cls < 0 && c->name >= 0 && c->name < p->ix_nclass)
            cls = c->name;
    }
    if (cls >= 0)
        return p->ix_nid + cls;
    if (s->kind >= 0 && s->kind < p->ix_nkind)
        return p->ix_nid + p->ix_nclass + s->kind;
    return p->ix_nid + p->ix_nclass + p->ix_nkind;
}

// Puts the sorted rules into their buckets, each in precedence order. Raises 1000.
static void css_build_index(css_parser *p)
{
    static const char fn[] = "css_build_index";
    pdc_core *pdc = p->pdc;
    pdc_free(pdc, p->ix_pos);
    pdc_free(pdc, p->ix_off);
    p->ix_pos = p->ix_off = nullptr;
    p->ix_rules = -1;
    p->ix_nid = p->next_id;
    p->ix_nclass = p->next_class;
    p->ix_nkind = p->next_kind;
    size_t nb = (size_t)p->ix_nid + (size_t)p->ix_nclass + (size_t)p->ix_nkind + 1;
    p->ix_off = static_cast<int *>(pdc_calloc(pdc, pdc_mul_size(pdc, nb + 1, sizeof(int), fn), fn));
    p->ix_pos = static_cast<int *>(
        pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)p->nrules + 1, sizeof(int), fn), fn));
    for (int i = 0; i < p->nrules; i++)
        p->ix_off[css_bucket(p, p->rules[i]) + 1]++;
    for (size_t b = 0; b < nb; b++)
        p->ix_off[b + 1] += p->ix_off[b];
    // the starts serve as cursors, in rule order, so each bucket keeps precedence order;
    // afterwards each holds the start of the next bucket and they move back by one
    for (int i = 0; i < p->nrules; i++)
        p->ix_pos[p->ix_off[css_bucket(p, p->rules[i])]++] = i;
    p->ix_ancestors = false;
    for (int i = 0; i < p->nrules && !p->ix_ancestors; i++)
        for (int k = css_ancestor_part(p->rules[i]); k >= 0 && !p->ix_ancestors; k--)
            for (int c = 0; c < p->rules[i]->simple[k].ncond; c++)
            {
                int kind = p->rules[i]->simple[k].cond[c].kind;
                if (kind == CSS_COND_ID || kind == CSS_COND_CLASS)
                    p->ix_ancestors = true;
            }
    for (size_t b = nb; b > 0; b--)
        p->ix_off[b] = p->ix_off[b - 1];
    p->ix_off[0] = 0;
    p->ix_rules = p->nrules;
}

// Tests the rules of bucket b against the element and notes the positions that match. A
// test is one step, each step through a relative one more, and a match a step for each of
// its declarations, which the element's cascade then takes.
static void css_match_bucket(css_parser *p, int b, void *elem, int kind,
                             const css_ancestors *anc)
{
    for (int k = p->ix_off[b]; k < p->ix_off[b + 1] && p->work <= p->max_work; k++)
    {
        int pos = p->ix_pos[k];
        const css_rule *r = p->rules[pos];
        if (css_ancestors_lack(anc, r))
        {
            ++p->work;
            continue;
        }
        if (css_match_selector(p, r, elem, kind))
        {
            p->work += r->block != nullptr ? r->block->count : 0;
            pdc_grow(p->pdc, &p->cand, &p->cand_cap, static_cast<size_t>(p->nresult) + 1,
                     "css_match_rules");
            p->cand[p->nresult++] = pos;
        }
    }
}

static int css_int_compare(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? -1 : x > y;
}

int css_match_rules(css_parser *p, void *elem, int kind, css_rule *const **result)
{
    p->nresult = 0;
    *result = p->result;
    if (p->work > p->max_work)
        return -1;
    if (p->nsorted != p->nrules)
        css_sort_rules(p);
    if (p->ix_rules != p->nrules)
        css_build_index(p);
    int universal = p->ix_nid + p->ix_nclass + p->ix_nkind;
    ++p->elements;
    css_ancestors anc;
    css_collect_ancestors(p, elem, &anc);
    if (p->ops.get_names == nullptr)
    {
        for (int b = 0; b <= universal; b++)
            css_match_bucket(p, b, elem, kind, &anc);
    }
    else
    {
        int id = -1;
        const int *classes = nullptr;
        int nclasses = p->ops.get_names(p->client, elem, &id, &classes);
        if (id >= 0 && id < p->ix_nid)
            css_match_bucket(p, id, elem, kind, &anc);
        for (int i = 0; i < nclasses; i++)
            if (classes[i] >= 0 && classes[i] < p->ix_nclass)
            {
                // a class the element lists twice is one bucket, not two
                bool seen = false;
                for (int j = 0; j < i && !seen; j++)
                    seen = classes[j] == classes[i];
                if (!seen)
                    css_match_bucket(p, p->ix_nid + classes[i], elem, kind, &anc);
            }
        if (kind >= 0 && kind < p->ix_nkind)
            css_match_bucket(p, p->ix_nid + p->ix_nclass + kind, elem, kind, &anc);
        css_match_bucket(p, universal, elem, kind, &anc);
    }
    if (p->work > p->max_work)
    {
        p->nresult = 0;
        return -1;
    }
    // the buckets' matches back into the order of the rule list; each bucket's are in order,
    // so the matches of one bucket need no sort
    bool sorted = true;
    for (int i = 1; i < p->nresult && sorted; i++)
        sorted = p->cand[i - 1] < p->cand[i];
    if (!sorted)
        pdc_qsort(p->cand, static_cast<size_t>(p->nresult), sizeof(int), css_int_compare);
    if (p->nresult > 0)
        pdc_grow(p->pdc, &p->result, &p->result_cap, static_cast<size_t>(p->nresult),
                 "css_match_rules");
    for (int i = 0; i < p->nresult; i++)
        p->result[i] = p->rules[p->cand[i]];
    *result = p->result;
    return p->nresult;
}

// Highest precedence first: important, then specificity, then the later rule.
static int css_rule_compare(const void *a, const void *b)
{
    const css_rule *x = *static_cast<css_rule *const *>(a);
    const css_rule *y = *static_cast<css_rule *const *>(b);
    if (x->important != y->important)
        return y->important - x->important;
    if (x->a != y->a)
        return y->a - x->a;
    if (x->b != y->b)
        return y->b - x->b;
    if (x->c != y->c)
        return y->c - x->c;
    return y->order - x->order;
}

void css_sort_rules(css_parser *p)
{
    int old = p->nsorted, n = p->nrules;
    if (old >= n)
    {
        p->nsorted = n;
        return;
    }
    // Only the new rules are sorted; sheet after sheet, a sort of all of them would cost
    // each sheet the whole list again.
    css_rule **r = p->rules;
    if (n - old > 1)
        pdc_qsort(r + old, static_cast<size_t>(n - old), sizeof(css_rule *), css_rule_compare);
    if (old > 0 && css_rule_compare(&r[old - 1], &r[old]) > 0)
    {
        css_rule **tmp = static_cast<css_rule **>(pdc_malloc_tmp(
            p->pdc, pdc_mul_size(p->pdc, (size_t)old, sizeof(css_rule *), "css_sort_rules"),
            "css_sort_rules", nullptr, nullptr));
        memcpy(tmp, r, (size_t)old * sizeof(css_rule *));
        int i = 0, j = old, k = 0;
        while (i < old && j < n)
            r[k++] = css_rule_compare(&r[j], &tmp[i]) < 0 ? r[j++] : tmp[i++];
        while (i < old)
            r[k++] = tmp[i++];
        pdc_free_tmp(p->pdc, tmp);
    }
    p->nsorted = n;
}

// ---- selector text -------------------------------------------------------------------------

struct css_out
{
    char *buf;
    size_t size, len;
};

static void css_out_put(css_out *o, const char *fmt, const char *a, const char *b)
{
    if (o->len + 1 >= o->size)
        return;
    int n = snprintf(o->buf + o->len, o->size - o->len, fmt, a ? a : "?", b ? b : "?");
    if (n > 0)
        o->len += static_cast<size_t>(n);
    if (o->len >= o->size)
        o->len = o->size - 1;
}

char *css_format_selector(css_parser *p, const css_rule *rule, char *buf, size_t size)
{
    css_out o{buf, size, 0};
    if (size == 0)
        return buf;
    buf[0] = 0;
    static const char *const combs[] = {"", " ", " > ", " + ", " ~ "};
    static const char *const ops[] = {"", "=", "~=", "|=", "", "", "", "^=", "$=", "*="};
    for (int i = 0; i < rule->nsimple; i++)
    {
        const css_simple_selector *s = &rule->simple[i];
        css_out_put(&o, "%s", combs[s->combinator], nullptr);
        if (s->kind != -1)
            css_out_put(&o, "%s", css_nid_name(&p->elems, s->kind), nullptr);
        else if (s->ncond == 0)
            css_out_put(&o, "*", nullptr, nullptr);
        for (int j = 0; j < s->ncond; j++)
        {
            const css_condition *c = &s->cond[j];
            switch (c->kind)
            {
            case CSS_COND_CLASS:
                css_out_put(&o, ".%s", css_nid_name(&p->classes, c->name), nullptr);
                break;
            case CSS_COND_ID:
                css_out_put(&o, "#%s", css_nid_name(&p->ids, c->name), nullptr);
                break;
            case CSS_COND_PSEUDO:
                css_out_put(&o, ":pseudo", nullptr, nullptr);
                break;
            case CSS_COND_PSEUDO_ELEMENT:
                css_out_put(&o, "::pseudo", nullptr, nullptr);
                break;
            case CSS_COND_HAS:
                css_out_put(&o, "[%s]", css_nid_name(&p->attrs, c->name), nullptr);
                break;
            default:
                css_out_put(&o, "[%s", css_nid_name(&p->attrs, c->name), nullptr);
                css_out_put(&o, "%s\"%s\"]", ops[c->kind], c->value);
                break;
            }
        }
    }
    return buf;
}
