// Transparency of source pages: soft masks, constant alpha below 1 and blend modes in the
// resources of a page, its forms, Type 3 fonts, patterns and (on request) annotations.
#include "korb/korb_priv.h"

#include <string.h>

#include "core/pdc_core_priv.h"

namespace
{

#define TP_BUFLEN 4100

struct tp_state
{
    wex_korb *k;
    int annots;
    char *buf;
    unsigned char *seen; // forms, fonts and patterns examined in this check
};

// Writes a suffix behind the path of length len; 0 when it does not fit.
int put(tp_state *t, size_t len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int put(tp_state *t, size_t len, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(t->buf + len, TP_BUFLEN - len, fmt, ap);
    va_end(ap);
    return n >= 0 && (size_t)n < TP_BUFLEN - len;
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
    if (!put(t, len, "/ca"))
        return 0;
    if (type_of(t) != korb_t_null)
    {
        double v = korb_getnum(k, "%s", p);
        if (v < 1)
        {
            pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c2: %s=%g, level=%u\n", marker, p, v, level);
            return 2;
        }
    }
    if (!put(t, len, "/CA"))
        return 0;
    if (type_of(t) != korb_t_null)
    {
        double v = korb_getnum(k, "%s", p);
        if (v < 1)
        {
            pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c3: %s=%g, level=%u\n", marker, p, v, level);
            return 3;
        }
    }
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
    double id = korb_getnum(k, "korbid:%s", t->buf);
    if (id > 0 && id < k->sf->size && korb_visit(k, t->seen, (int)id))
        return 0;
    return scan(t, len, marker, level);
}

int scan(tp_state *t, size_t len, int marker, int level)
{
    wex_korb *k = t->k;
    pdc_core *pdc = k->pdc;
    char *p = t->buf;
    p[len] = 0;
    pdc_logg_cond(pdc, 3, trc_wex, "\tChecking resources for transparency: rp='%s' rp_end=%u level=%u\n",
                  p, (unsigned)len, (unsigned)level);
    if (len + 42 > TP_BUFLEN)
    {
        pdc_logg_cond(pdc, 3, trc_wex,
                      "\tStopping search for transparency, potential endless recursion detected: level=%u\n",
                      (unsigned)level);
        return 0;
    }
    if (len > 9 && strcmp(p + len - 9, "ExtGState") == 0)
    {
        if (type_of(t) != korb_t_dict || korb_getnum(k, "length:%s", p) < 1)
            return 0;
        return check_extgstate(t, len, marker, level);
    }
    int code;
    // ExtGState resources
    if (put(t, len, "/Resources/ExtGState") && type_of(t) == korb_t_dict)
    {
        size_t base = strlen(p);
        int n = (int)korb_getnum(k, "length:%s", p);
        for (int i = 0; i < n; ++i)
        {
            if (!put(t, base, "[%d]", i))
                break;
            size_t el = strlen(p);
            if (type_of(t) == korb_t_dict && (code = check_extgstate(t, el, marker, level)) != 0)
                return code;
        }
    }
    // images and forms
    if (put(t, len, "/Resources/XObject") && type_of(t) == korb_t_dict)
    {
        size_t base = strlen(p);
        int n = (int)korb_getnum(k, "length:%s", p);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < n; ++i)
            {
                if (!put(t, base, "[%d]", i))
                    break;
                size_t el = strlen(p);
                if (!put(t, el, "/Subtype") || type_of(t) != korb_t_name)
                    continue;
                const char *st = korb_getstr(k, "%s", p);
                if (pass == 0 && strcmp(st, "Image") == 0)
                {
                    if (put(t, el, "/SMask") && type_of(t) == korb_t_stream)
                    {
                        pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c5: %s=stream level=%u\n",
                                      marker, p, (unsigned)level);
                        return 1;
                    }
                    if (put(t, el, "/SMaskInData") && type_of(t) == korb_t_number &&
                        korb_getnum(k, "%s", p) > 0)
                    {
                        pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c6: %s=%d, level=%d\n",
                                      marker, p, (int)korb_getnum(k, "%s", p), level);
                        return 5;
                    }
                }
                else if (pass == 1 && strcmp(st, "Form") == 0)
                {
                    p[el] = 0;
                    if ((code = descend(t, el, 'B', level + 1)) != 0)
                        return code;
                }
            }
    }
    // Type 3 fonts
    if (put(t, len, "/Resources/Font") && type_of(t) == korb_t_dict)
    {
        size_t base = strlen(p);
        int n = (int)korb_getnum(k, "length:%s", p);
        for (int i = 0; i < n; ++i)
        {
            if (!put(t, base, "[%d]", i))
                break;
            size_t el = strlen(p);
            if (!put(t, el, "/Subtype") || type_of(t) != korb_t_name ||
                strcmp(korb_getstr(k, "%s", p), "Type3") != 0)
                continue;
            p[el] = 0;
            if ((code = descend(t, el, 'C', level + 1)) != 0)
                return code;
        }
    }
    // patterns
    if (put(t, len, "/Resources/Pattern") && type_of(t) == korb_t_dict)
    {
        size_t base = strlen(p);
        int n = (int)korb_getnum(k, "length:%s", p);
        for (int i = 0; i < n; ++i)
        {
            if (!put(t, base, "[%d]", i))
                break;
            size_t el = strlen(p);
            if (!put(t, el, "/PatternType") || type_of(t) != korb_t_number)
                continue;
            int pt = (int)korb_getnum(k, "%s", p);
            if (pt == 1)
            {
                p[el] = 0;
                code = descend(t, el, 'D', level + 1);
            }
            else if (pt == 2 && put(t, el, "/ExtGState"))
                code = scan(t, strlen(p), 'D', level + 1);
            else
                code = 0;
            if (code != 0)
                return code;
        }
    }
    // annotations
    if (t->annots == 1 && put(t, len, "/Annots") && type_of(t) == korb_t_array)
    {
        size_t base = strlen(p);
        int n = (int)korb_getnum(k, "length:%s", p);
        for (int i = 0; i < n; ++i)
        {
            if (!put(t, base, "[%d]", i))
                break;
            size_t el = strlen(p);
            if (put(t, el, "/CA") && type_of(t) == korb_t_number && korb_getnum(k, "%s", p) < 1)
            {
                pdc_logg_cond(pdc, 3, trc_wex, "\tFound transparency: %c7: %s=%d, level=%d\n", marker, p,
                              (int)korb_getnum(k, "%s", p), level);
                return 3;
            }
            if (!put(t, el, "/AP") || type_of(t) != korb_t_dict)
                continue;
            size_t ap = strlen(p);
            int na = (int)korb_getnum(k, "length:%s", p);
            for (int j = 0; j < na; ++j)
            {
                if (!put(t, ap, "[%d]", j))
                    break;
                size_t aj = strlen(p);
                double ty = type_of(t);
                if (ty == korb_t_stream)
                {
                    if ((code = descend(t, aj, 'E', level + 1)) != 0)
                        return code;
                }
                else if (ty == korb_t_dict)
                {
                    int ns = (int)korb_getnum(k, "length:%s", p);
                    for (int s = 0; s < ns; ++s)
                    {
                        if (!put(t, aj, "[%d]", s))
                            break;
                        size_t as = strlen(p);
                        if (type_of(t) == korb_t_stream && (code = descend(t, as, 'E', level + 1)) != 0)
                            return code;
                    }
                }
            }
        }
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
    t.seen = korb_visited_new(k);
    snprintf(t.buf, TP_BUFLEN, "pages[%d]", n);
    int code = scan(&t, strlen(t.buf), 'A', 0);
    pdc_free_tmp(k->pdc, t.seen);
    pdc_free_tmp(k->pdc, t.buf);
    return code;
}
