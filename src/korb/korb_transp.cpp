// Transparency of source pages: soft masks, constant alpha below 1 and blend modes in the
// resources of a page, its forms, Type 3 fonts, patterns and (on request) annotations.
#include "korb/korb_priv.h"

#include <string.h>


namespace
{

#define TP_BUFLEN 4100
// Nesting of forms, fonts and patterns examined (each level one object of the file).
#define TP_MAX_LEVEL 128

struct tp_state
{
    wex_korb *k;
    int annots;
    char *buf;  // the path being examined; the paths of the entries below follow it
    size_t cap; // bytes from buf to the end of the buffer
    unsigned char *seen; // forms, fonts and patterns examined in this check
};

// Writes a suffix behind the path of length len; 0 when it does not fit.
int put(tp_state *t, size_t len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int put(tp_state *t, size_t len, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    if (len >= t->cap)
    {
        va_end(ap);
        return 0;
    }
    int n = vsnprintf(t->buf + len, t->cap - len, fmt, ap);
    va_end(ap);
    return n >= 0 && (size_t)n < t->cap - len;
}

double type_of(tp_state *t)
{
    return korb_getnum(t->k, "type:%s", t->buf);
}

// The first name of a blend mode given as a name or an array of names.
const char *blend_mode(tp_state *t, size_t len)
{
    wex_korb *k = t->k;
    if (type_of(t) == korb_t_array)
    {
        if (!put(t, len, "/BM[0]") || type_of(t) != korb_t_name)
            return NULL;
        return korb_getstr(k, "%s", t->buf);
    }
    return korb_getstr(k, "%s", t->buf);
}

// `code` when the constant alpha `key` of the ExtGState at the path exists and is below 1.
int alpha_below_one(tp_state *t, size_t len, const char *key, int code, int marker, int level)
{
    if (!put(t, len, "%s", key) || type_of(t) == korb_t_null)
        return 0;
    double v = korb_getnum(t->k, "%s", t->buf);
    if (v >= 1)
        return 0;
    pdc_logg_cond(t->k->pdc, 3, trc_wex, "\tFound transparency: %c%d: %s=%g, level=%u\n", marker, code,
                  t->buf, v, (unsigned)level);
    return code;
}

int check_extgstate(tp_state *t, size_t len, int marker, int level)
{
    wex_korb *k = t->k;
    pdc_core *pdc = k->pdc;
    char *p = t->buf;
    if (!put(t, len, "/SMask"))
        return 0;
    if (type_of(t) == korb_t_dict)
    {
        pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c1: %s=dict, level=%u\n", marker, p, level);
        return 1;
    }
    int code;
    if ((code = alpha_below_one(t, len, "/ca", 2, marker, level)) != 0 ||
        (code = alpha_below_one(t, len, "/CA", 3, marker, level)) != 0)
        return code;
    if (!put(t, len, "/BM"))
        return 0;
    if (type_of(t) != korb_t_null)
    {
        const char *bm = blend_mode(t, len);
        if (bm != NULL && strcmp(bm, "Normal") != 0 && strcmp(bm, "Compatible") != 0)
        {
            pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c4: %s=%s, level=%u\n", marker, p, bm, level);
            return 4;
        }
    }
    return 0;
}

int scan(tp_state *t, size_t len, int marker, int level);

// Examines entry i of a resource dictionary path once per check (by object number).
int descend(tp_state *t, size_t len, int marker, int level)
{
    wex_korb *k = t->k;
    t->buf[len] = 0;
    double id = korb_getnum(k, "korbid:%s", t->buf);
    if (id > 0 && id < k->sf->size && korb_visit(k, t->seen, (int)id))
        return 0;
    return scan(t, len, marker, level);
}

// Text of the name at the path plus `key` when it is a name, else null.
const char *name_at(tp_state *t, size_t len, const char *key)
{
    if (!put(t, len, "%s", key) || type_of(t) != korb_t_name)
        return NULL;
    return korb_getstr(t->k, "%s", t->buf);
}

// What one entry of a resource dictionary contributes: 0, or the code of a feature found.
typedef int (*tp_visit)(tp_state *t, size_t el, int marker, int level);

int visit_extgstate(tp_state *t, size_t el, int marker, int level)
{
    return type_of(t) == korb_t_dict ? check_extgstate(t, el, marker, level) : 0;
}

int visit_image(tp_state *t, size_t el, int marker, int level)
{
    const char *st = name_at(t, el, "/Subtype");
    if (st == NULL || strcmp(st, "Image") != 0)
        return 0;
    if (put(t, el, "/SMask") && type_of(t) == korb_t_stream)
    {
        pdc_logg_cond(t->k->pdc, 3, trc_wex, "\tFound transparency: %c5: %s=stream level=%u\n", marker,
                      t->buf, (unsigned)level);
        return 1;
    }
    if (put(t, el, "/SMaskInData") && type_of(t) == korb_t_number)
    {
        double v = korb_getnum(t->k, "%s", t->buf);
        if (v > 0)
        {
            pdc_logg_cond(t->k->pdc, 3, trc_wex, "\tFound transparency: %c6: %s=%d, level=%d\n", marker,
                          t->buf, (int)v, level);
            return 5;
        }
    }
    return 0;
}

int visit_form(tp_state *t, size_t el, int, int level)
{
    const char *st = name_at(t, el, "/Subtype");
    if (st == NULL || strcmp(st, "Form") != 0)
        return 0;
    return descend(t, el, 'B', level + 1);
}

int visit_type3(tp_state *t, size_t el, int, int level)
{
    const char *st = name_at(t, el, "/Subtype");
    if (st == NULL || strcmp(st, "Type3") != 0)
        return 0;
    return descend(t, el, 'C', level + 1);
}

int visit_pattern(tp_state *t, size_t el, int, int level)
{
    if (!put(t, el, "/PatternType") || type_of(t) != korb_t_number)
        return 0;
    int pt = (int)korb_getnum(t->k, "%s", t->buf);
    if (pt == 1)
        return descend(t, el, 'D', level + 1);
    if (pt == 2 && put(t, el, "/ExtGState"))
        return scan(t, strlen(t->buf), 'D', level + 1);
    return 0;
}

// Visits each entry of the dictionary or array at the path plus `sub` in order; the first
// non-zero code ends the walk. The reader walks the entries once, and the visitor finds the
// entry's identity ("objects[id]") in the buffer: a path by index would walk the entries
// before it again for every entry.
int walk_entries(tp_state *t, size_t len, const char *sub, int want, tp_visit visit, int marker, int level)
{
    wex_korb *k = t->k;
    wex_context *ctx = k->ctx;
    if (!put(t, len, "%s", sub) || type_of(t) != want)
        return 0;
    int id = (int)korb_getnum(k, "korbid:%s", t->buf);
    if (id >= k->firstid && id < k->firstid + k->nids)
    {
        wex_set_fileloc(ctx, &k->ids[id - k->firstid]);
        wex_deref(ctx, NULL);
    }
    else if (!wex_goto_object(ctx, id))
        return 0;
    if (wex_tok_type(ctx) != (want == korb_t_dict ? wex_t_dict_open : wex_t_arr_open))
        return 0;
    wex_next_token(ctx);
    for (;;)
    {
        if (want == korb_t_dict ? wex_tok_type(ctx) == wex_t_dict_close : wex_at_array_end(ctx))
            return 0;
        fileloc at, next;
        wex_get_fileloc(ctx, &at);
        if (want == korb_t_dict)
        {
            wex_skip_value(ctx);
            wex_get_fileloc(ctx, &next);
            wex_set_fileloc(ctx, &at);
            wex_next_token(ctx);
        }
        else
        {
            wex_skip_object(ctx, NULL);
            wex_get_fileloc(ctx, &next);
            wex_set_fileloc(ctx, &at);
        }
        wex_deref(ctx, NULL);
        int entry = wex_korb_getid(k);
        // the entry's path goes behind the container's, which the walk still needs
        size_t shift = strlen(t->buf) + 1;
        if (!put(t, shift, "objects[%d]", entry))
            return 0;
        char *buf = t->buf;
        t->buf += shift;
        t->cap -= shift;
        int code = visit(t, strlen(t->buf), marker, level);
        t->buf = buf;
        t->cap += shift;
        if (code != 0)
            return code;
        wex_set_fileloc(ctx, &next);
    }
}

// A damaged entry ends the walk of its dictionary with a warning, as a damaged value ends a
// request by path.
int each_entry(tp_state *t, size_t len, const char *sub, int want, tp_visit visit, int marker, int level)
{
    pdc_core *pdc = t->k->pdc;
    char *buf = t->buf;
    size_t cap = t->cap;
    volatile int code = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        code = walk_entries(t, len, sub, want, visit, marker, level);
    }
    if (pdc_catch_intern(pdc))
    {
        t->buf = buf;
        t->cap = cap;
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return 0;
        }
        pdc_warning(pdc, -1, NULL, NULL, NULL, NULL);
        code = 0;
    }
    return code;
}

// An annotation: its constant alpha, and the streams of its appearance dictionary (each
// entry a stream, or a dictionary of state streams).
int visit_appearance_state(tp_state *t, size_t el, int, int level)
{
    return type_of(t) == korb_t_stream ? descend(t, el, 'E', level + 1) : 0;
}

int visit_appearance(tp_state *t, size_t el, int marker, int level)
{
    double ty = type_of(t);
    if (ty == korb_t_stream)
        return descend(t, el, 'E', level + 1);
    if (ty == korb_t_dict)
        return each_entry(t, el, "", korb_t_dict, visit_appearance_state, marker, level);
    return 0;
}

int visit_annot(tp_state *t, size_t el, int marker, int level)
{
    if (put(t, el, "/CA") && type_of(t) == korb_t_number)
    {
        double v = korb_getnum(t->k, "%s", t->buf);
        if (v < 1)
        {
            pdc_logg_cond(t->k->pdc, 3, trc_wex, "\tFound transparency: %c7: %s=%d, level=%d\n", marker,
                          t->buf, (int)v, level);
            return 3;
        }
    }
    return each_entry(t, el, "/AP", korb_t_dict, visit_appearance, marker, level);
}

int scan(tp_state *t, size_t len, int marker, int level)
{
    pdc_core *pdc = t->k->pdc;
    char *p = t->buf;
    p[len] = 0;
    pdc_logg_cond(pdc, 3, trc_wex, "\tChecking resources for transparency: rp='%s' rp_end=%u level=%u\n",
                  p, (unsigned)len, (unsigned)level);
    if (len + 42 > t->cap || level > TP_MAX_LEVEL)
    {
        pdc_logg_cond(pdc, 3, trc_wex,
                      "\tStopping search for transparency, potential endless recursion detected: level=%u\n",
                      (unsigned)level);
        return 0;
    }
    if (len > 9 && strcmp(p + len - 9, "ExtGState") == 0)
    {
        if (type_of(t) != korb_t_dict || korb_getnum(t->k, "length:%s", p) < 1)
            return 0;
        return check_extgstate(t, len, marker, level);
    }
    struct
    {
        const char *sub;
        int want;
        tp_visit visit;
    } steps[] = {
        {"/Resources/ExtGState", korb_t_dict, visit_extgstate},
        {"/Resources/XObject", korb_t_dict, visit_image},
        {"/Resources/XObject", korb_t_dict, visit_form},
        {"/Resources/Font", korb_t_dict, visit_type3},
        {"/Resources/Pattern", korb_t_dict, visit_pattern},
        {"/Annots", korb_t_array, visit_annot},
    };
    for (const auto &st : steps)
    {
        if (st.visit == visit_annot && t->annots != 1)
            continue;
        int code = each_entry(t, len, st.sub, st.want, st.visit, marker, level);
        if (code != 0)
            return code;
    }
    p[len] = 0;
    return 0;
}

} // namespace

int wex_page_uses_transparency(wex_korb *k, int n, int annots)
{
    tp_state t;
    t.k = k;
    t.annots = annots;
    t.buf = (char *)pdc_malloc_tmp(k->pdc, TP_BUFLEN, "wex_page_uses_transparency", NULL, NULL);
    t.cap = TP_BUFLEN;
    t.seen = korb_visited_new(k);
    snprintf(t.buf, TP_BUFLEN, "pages[%d]", n);
    int nids = k->nids;
    int code = scan(&t, strlen(t.buf), 'A', 0);
    // the identities of direct values the check took are seen by nobody else
    k->nids = nids;
    pdc_free_tmp(k->pdc, t.seen);
    pdc_free_tmp(k->pdc, t.buf);
    return code;
}
