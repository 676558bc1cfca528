// Selector matching: right to left through a selector, the element's relatives reached only
// through the client operations, names compared as numbers.
#include "svg/css_parser.h"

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

// elem is of the kind of simple selector i; matches its conditions and the part left of it.
static css_result css_match_from(css_parser *p, const css_rule *r, void *elem, int i)
{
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

int css_match_rules(css_parser *p, void *elem, int kind, css_rule *const **result)
{
    p->nresult = 0;
    for (int i = 0; i < p->nrules; i++)
        if (css_match_selector(p, p->rules[i], elem, kind))
        {
            pdc_grow(p->pdc, &p->result, &p->result_cap, static_cast<size_t>(p->nresult) + 1,
                     "css_match_rules");
            p->result[p->nresult++] = p->rules[i];
        }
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
    if (p->nrules > 1)
        pdc_qsort(p->rules, static_cast<size_t>(p->nrules), sizeof(css_rule *), css_rule_compare);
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
