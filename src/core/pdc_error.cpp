// Numbered errors, message building and try levels.
#include "core/pdc_core.h"

#include <stdlib.h>
#include <string.h>

#include "core/pdc_core_priv.h"

// Internal failures (bad tables, unknown numbers, stack underflow) go straight to the handler.
static void internal_failure(pdc_core *pdc, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

static void internal_failure(pdc_core *pdc, const char *fmt, ...)
{
    pdc_core_priv *pr = pdc->pr;
    char text[PDC_ERRPARM_SIZE];
    va_list ap;
    va_start(ap, fmt);
    pdc_vsnprintf(pdc, text, sizeof text, fmt, ap);
    va_end(ap);
    strcpy(pr->errbuf, text);
    (*pr->errorhandler)(pr->opaque, PDC_ERRTYPE_EXCEPTION, pr->errbuf);
}

// ---- tables ----------------------------------------------------------------------------------

static void check_template(pdc_core *pdc, const pdc_error_info *ei)
{
    for (const char *s = ei->errmsg; (s = strchr(s, '$')) != nullptr;)
    {
        int c = (unsigned char)s[1];
        if (c == '$')
        {
            s += 2;
            continue;
        }
        if (c >= '1' && c <= '9')
        {
            if (c - '0' > ei->nparms)
                internal_failure(pdc, "illegal parameter '$%d' in error message %d", c - '0',
                                 ei->errnum);
        }
        else
            internal_failure(pdc, "illegal '$' in error message %d", ei->errnum);
        s += c ? 2 : 1;
    }
}

pdc_bool pdc_errtab_registered(pdc_core *pdc, int tabno)
{
    return pdc->pr->err_tables[tabno].blocks != nullptr;
}

void pdc_drop_other_errtab(pdc_core *pdc, int tabno, const pdc_error_info *ei)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_errtab *tab = &pr->err_tables[tabno];
    if (tab->blocks != nullptr && tab->blocks[0].ei != ei)
    {
        (*pr->freeproc)(pr->opaque, tab->blocks);
        tab->blocks = nullptr;
        tab->nblocks = 0;
    }
}

void pdc_register_errtab(pdc_core *pdc, int tabno, const pdc_error_info *ei, int n)
{
    pdc_core_priv *pr = pdc->pr;
    if (tabno < 0 || tabno >= PDC_ERRTAB_COUNT || n <= 0 || pr->err_tables[tabno].blocks)
        return;

    // Blocks cover one thousand numbers each: at most one per distinct thousand.
    int maxblocks = 1;
    for (int i = 1; i < n; ++i)
        if (ei[i].errnum / 1000 != ei[i - 1].errnum / 1000)
            ++maxblocks;
    pdc_errblock *blocks = static_cast<pdc_errblock *>((*pr->allocproc)(
        pr->opaque, (size_t)maxblocks * sizeof(pdc_errblock), "pdc_register_errtab"));
    if (blocks == nullptr)
        return;

    int nb = 0;
    blocks[0].first = (ei[0].errnum / 1000) * 1000;
    blocks[0].count = 1;
    blocks[0].ei = &ei[0];
    check_template(pdc, &ei[0]);
    for (int i = 1; i < n; ++i)
    {
        if (ei[i].errnum <= ei[i - 1].errnum)
        {
            internal_failure(pdc, "duplicate or misplaced error number %d", ei[i].errnum);
            // The table stays usable for the numbers registered so far.
            break;
        }
        if (ei[i].errnum / 1000 * 1000 > blocks[nb].first)
        {
            ++nb;
            blocks[nb].first = (ei[i].errnum / 1000) * 1000;
            blocks[nb].count = 0;
            blocks[nb].ei = &ei[i];
        }
        ++blocks[nb].count;
        check_template(pdc, &ei[i]);
    }
    pr->err_tables[tabno].blocks = blocks;
    pr->err_tables[tabno].nblocks = nb + 1;

    if (pdc->ptfrun)
    {
        for (int b = 0; b <= nb; ++b)
            for (int t = 0; t < PDC_ERRTAB_COUNT; ++t)
            {
                if (t == tabno)
                    continue;
                for (int k = 0; k < pr->err_tables[t].nblocks; ++k)
                    if (pr->err_tables[t].blocks[k].first == blocks[b].first)
                        internal_failure(pdc,
                                         "message block starting with number %d appears both "
                                         "in error table %d and %d",
                                         blocks[b].first, tabno, t);
            }
    }
}

static const pdc_error_info *get_error_info(pdc_core *pdc, int errnum)
{
    pdc_core_priv *pr = pdc->pr;
    int first = (errnum / 1000) * 1000;
    for (int t = 0; t < PDC_ERRTAB_COUNT; ++t)
    {
        for (int b = 0; b < pr->err_tables[t].nblocks; ++b)
        {
            const pdc_errblock *blk = &pr->err_tables[t].blocks[b];
            if (blk->first != first)
                continue;
            int lo = 0, hi = blk->count - 1;
            while (lo <= hi)
            {
                int mid = (lo + hi) / 2;
                if (blk->ei[mid].errnum == errnum)
                    return &blk->ei[mid];
                if (blk->ei[mid].errnum < errnum)
                    lo = mid + 1;
                else
                    hi = mid - 1;
            }
        }
    }
    internal_failure(pdc, "Internal error: unknown error number %d", errnum);
    exit(99);
}

// ---- message building --------------------------------------------------------------------------

// Length of at most `max` bytes of `s` that does not split a UTF-8 sequence.
static size_t cut_at_char(const char *s, size_t max)
{
    size_t len = strlen(s);
    if (len <= max)
        return len;
    len = max;
    // Step back over continuation bytes so the cut ends on a whole character.
    while (len > 0 && ((unsigned char)s[len] & 0xC0) == 0x80)
        --len;
    return len;
}

static size_t append(char *buf, size_t pos, const char *text, size_t len)
{
    if (pos + len > PDC_ERRBUF_SIZE - 1)
        len = PDC_ERRBUF_SIZE - 1 - pos;
    memcpy(buf + pos, text, len);
    return pos + len;
}

// A piece (a text pushed in front of later messages, or one joined to the message) is made
// without the call's prefix: the message it becomes part of has it once.
static void make_errmsg(pdc_core *pdc, const pdc_error_info *ei, const char *parm1,
                        const char *parm2, const char *parm3, const char *parm4, pdc_bool popmsg,
                        bool piece = false)
{
    pdc_core_priv *pr = pdc->pr;
    const char *tmpl = ei->ce_msg ? ei->ce_msg : ei->errmsg;
    const char *parms[4] = {parm1, parm2, parm3, parm4};
    // Parameters may live in the error buffer itself (a rethrown text as a parameter).
    char out[PDC_ERRBUF_SIZE];
    size_t pos = 0;

    if (pr->prefix[0] && !piece)
    {
        pos = append(out, pos, pr->prefix, strlen(pr->prefix));
        pos = append(out, pos, ": ", 2);
    }
    if (pr->premsg != nullptr)
    {
        pos = append(out, pos, pr->premsg, strlen(pr->premsg));
        if (popmsg)
            pdc_pop_errmsg(pdc);
    }
    pr->epcount = 0;

    for (const char *s = tmpl; *s; ++s)
    {
        if (*s != '$')
        {
            const char *dollar = strchr(s, '$');
            size_t n = dollar ? (size_t)(dollar - s) : strlen(s);
            pos = append(out, pos, s, n);
            s += n - 1;
            continue;
        }
        char c = s[1];
        if (c == 0)
            break;
        ++s;
        if (c >= '1' && c <= '4')
        {
            const char *p = parms[c - '1'];
            if (p == nullptr)
                pos = append(out, pos, "?", 1);
            else
                pos = append(out, pos, p, cut_at_char(p, PDC_PARM_MAXLEN));
        }
        else
            pos = append(out, pos, &c, 1);
    }
    out[pos] = 0;
    // Pieces of the message may each carry a UTF-8 mark: keep one, in front.
    if (pdc->unicaplang)
        pos = (size_t)pdc_collect_utf8_boms(out, (int)pos, 0);
    memcpy(pr->errbuf, out, pos + 1);
}

// ---- raising and recording
// ------------------------------------------------------------------------

void pdc_error(pdc_core *pdc, int errnum, const char *parm1, const char *parm2, const char *parm3,
               const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;

    if (errnum == -1)
    {
        pr->in_error = 1;
        pr->x_thrown = 1;
    }
    else
    {
        if (pr->in_error)
            return;
        pr->in_error = 1;
        pr->x_thrown = 1;
        make_errmsg(pdc, get_error_info(pdc, errnum), parm1, parm2, parm3, parm4, pdc_true);
        pr->errnum = errnum;
    }

    if (pr->x_sp <= pr->x_sp0)
    {
        pdc_logg(pdc, "[Last exception %d in %s]", pr->errnum, pr->errnum == 0 ? "" : pdc_current_apiname(pdc));
        pdc_logg(pdc, "[\"%s\"]\n\n", pr->errbuf);
        pdc_logg_cancel_remove(pdc);
    }
    else if (pdc_logg_is_enabled(pdc, 2, trc_warning))
    {
        pdc_logg(pdc, "[Nested exception %d in %s]", pr->errnum,
                 pr->errnum == 0 ? "" : pdc_current_apiname(pdc));
        pdc_logg(pdc, "[\"%s\"]\n\n", pr->errbuf);
    }

    if (pr->x_sp >= 0)
    {
        int external = pr->x_stack[pr->x_sp].external;
        pdc_logg_cond(pdc, 3, trc_api, external ? "[LONGJMP external]\n" : "[LONGJMP internal]\n");
        longjmp(pr->x_stack[pr->x_sp].jbuf, 1);
    }

    char text[PDC_ERRBUF_SIZE + 64];
    const char *apiname = pdc_current_apiname(pdc);
    if (apiname[0])
        snprintf(text, sizeof text, "[%d] %s: %s", pr->errnum, apiname, pr->errbuf);
    else
        snprintf(text, sizeof text, "%s", pr->errbuf);
    (*pr->errorhandler)(pr->opaque, PDC_ERRTYPE_EXCEPTION, text);
    exit(99);
}

void pdc_rethrow(pdc_core *pdc)
{
    pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
}

void pdc_check_rethrow(pdc_core *pdc)
{
    if (pdc->pr->errnum == 1000)
        pdc_rethrow(pdc);
}

void pdc_set_errmsg(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                    const char *parm3, const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;
    if (errnum == 0)
    {
        pr->errnum = 0;
        return;
    }
    make_errmsg(pdc, get_error_info(pdc, errnum), parm1, parm2, parm3, parm4, pdc_false);
    pr->errnum = errnum;
    pdc_logg_cond(pdc, 2, trc_warning, "[Reason for error message %d: \"%s\"]\n", errnum,
                  pr->errbuf);
}

// Copies `src` into the fixed buffer `dst` of `size` bytes, cut to fit; `src` may lie in
// `dst` (a message set again from the buffer itself).
static void copy_cut(char *dst, size_t size, const char *src)
{
    size_t n = strlen(src);
    if (n > size - 1)
        n = size - 1;
    memmove(dst, src, n);
    dst[n] = 0;
}

void pdc_set_errstate(pdc_core *pdc, const char *apiname, int errnum, const char *msg)
{
    pdc_core_priv *pr = pdc->pr;
    copy_cut(pr->apiname, sizeof pr->apiname, apiname);
    pr->apiname_from = nullptr;
    pr->apiname_due = false;
    copy_cut(pr->errbuf, sizeof pr->errbuf, msg);
    pr->errnum = errnum;
}

void pdc_append_errmsg(pdc_core *pdc, int errnum)
{
    pdc_core_priv *pr = pdc->pr;
    const pdc_error_info *ei = get_error_info(pdc, errnum);
    const char *tmpl = ei->ce_msg ? ei->ce_msg : ei->errmsg;
    size_t len = strlen(pr->errbuf);
    size_t add = cut_at_char(tmpl, PDC_PARM_MAXLEN);
    if (len + add > PDC_ERRBUF_SIZE - 1)
        add = PDC_ERRBUF_SIZE - 1 - len;
    memcpy(pr->errbuf + len, tmpl, add);
    pr->errbuf[len + add] = 0;
    pr->errnum = errnum;
}

void pdc_push_errmsg(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                     const char *parm3, const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_pop_errmsg(pdc);
    make_errmsg(pdc, get_error_info(pdc, errnum), parm1, parm2, parm3, parm4, pdc_false, true);
    size_t n = strlen(pr->errbuf) + 1;
    pr->premsg = static_cast<char *>(pdc_malloc(pdc, n, "pdc_push_errmsg"));
    memcpy(pr->premsg, pr->errbuf, n);
    pr->errnum = 0;
}

void pdc_push2_errmsg(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                      const char *parm3, const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;
    char old[PDC_ERRBUF_SIZE];
    strcpy(old, pr->errbuf);
    make_errmsg(pdc, get_error_info(pdc, errnum), parm1, parm2, parm3, parm4, pdc_false, true);
    char joined[PDC_ERRBUF_SIZE];
    size_t a = strlen(old);
    size_t b = strlen(pr->errbuf);
    if (a + b > PDC_ERRBUF_SIZE - 1)
        b = PDC_ERRBUF_SIZE - 1 - a;
    memcpy(joined, old, a);
    memcpy(joined + a, pr->errbuf, b);
    joined[a + b] = 0;
    memcpy(pr->errbuf, joined, a + b + 1);
}

void pdc_pop_errmsg(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    if (pr->premsg != nullptr)
    {
        char *m = pr->premsg;
        pr->premsg = nullptr;
        pdc_free(pdc, m);
    }
}

void pdc_set_errmsg_prefix(pdc_core *pdc, const char *name)
{
    copy_cut(pdc->pr->prefix, sizeof pdc->pr->prefix, name);
}

void pdc_reset_errmsg_prefix(pdc_core *pdc)
{
    pdc->pr->prefix[0] = 0;
}

const char *pdc_errprintf(pdc_core *pdc, const char *fmt, ...)
{
    pdc_core_priv *pr = pdc->pr;
    if (pr->epcount < 0 || pr->epcount >= PDC_ERRPARM_COUNT)
        pr->epcount = 0;
    char *buf = pr->errparms[pr->epcount++];
    va_list ap;
    va_start(ap, fmt);
    pdc_vsnprintf(pdc, buf, PDC_ERRPARM_SIZE, fmt, ap);
    va_end(ap);
    return buf;
}

static void log_warning(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                        const char *parm3, const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;
    if (!pdc_logg_is_enabled(pdc, 1, trc_warning))
        return;
    char saved[PDC_ERRBUF_SIZE];
    strcpy(saved, pr->errbuf);
    int number = pr->errnum;
    if (errnum != -1)
    {
        make_errmsg(pdc, get_error_info(pdc, errnum), parm1, parm2, parm3, parm4, pdc_false);
        number = errnum;
    }
    pdc_logg_cond(pdc, 1, trc_warning, "[Warning message %d: \"%s\"]\n", number, pr->errbuf);
    strcpy(pr->errbuf, saved);
}

void pdc_warning(pdc_core *pdc, int errnum, const char *parm1, const char *parm2, const char *parm3,
                 const char *parm4)
{
    // the stored error issued as a warning last stays readable after the call succeeds
    pdc_core_priv *pr = pdc->pr;
    if (errnum == -1 && pr->errnum != 0)
    {
        pr->warnnum = pr->errnum;
        strcpy(pr->warnbuf, pr->errbuf);
    }
    if (pdc->smokerun)
        return;
    log_warning(pdc, errnum, parm1, parm2, parm3, parm4);
}

void pdc_logg_warning(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                      const char *parm3, const char *parm4)
{
    log_warning(pdc, errnum, parm1, parm2, parm3, parm4);
}

// ---- queries ------------------------------------------------------------------------------------

int pdc_get_errnum(pdc_core *pdc)
{
    return pdc->pr->errnum;
}

const char *pdc_get_errmsg(pdc_core *pdc)
{
    return pdc->pr->errnum == 0 ? "" : pdc->pr->errbuf;
}

const char *pdc_get_apiname(pdc_core *pdc)
{
    return pdc_current_apiname(pdc);
}

void pdc_reset_errnum(pdc_core *pdc)
{
    pdc->pr->errnum = 0;
}

void pdc_clear_passed_error(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    if (pr->in_error)
        return;
    pr->errnum = pr->warnnum;
    if (pr->warnnum != 0)
        strcpy(pr->errbuf, pr->warnbuf);
}

pdc_bool pdc_in_error(pdc_core *pdc)
{
    return pdc->pr->in_error;
}

// ---- try levels
// -----------------------------------------------------------------------------------

void pdc_logg_cond_noraise(pdc_core *pdc, int level, int pclass, const char *fmt, ...)
{
    if (!pdc_logg_is_enabled(pdc, level, pclass))
        return;
    pdc_core_priv *pr = pdc->pr;
    // In the error state raises return at once and change nothing; a log that cannot be
    // opened is then just switched off.
    int in_error = pr->in_error;
    pr->in_error = 1;
    va_list ap;
    va_start(ap, fmt);
    pdc_logg_output(pdc, fmt, ap);
    va_end(ap);
    pr->in_error = in_error;
}

// One level too many: raised to the innermost level, which exists since the stack is full.
static void try_overflow(pdc_core *pdc)
{
    pdc_error(pdc, 1926, "pc_core", pdc_errprintf(pdc, "%d", __LINE__), nullptr, nullptr);
    // Already in the error state (a cleanup nesting too deep): the pending error goes on.
    pdc_rethrow(pdc);
}

// The client nests deeper than it may: raised to its innermost level, which exists.
static void client_overflow(pdc_core *pdc)
{
    pdc_error(pdc, 1903, pdc_errprintf(pdc, "%d", PDC_CLIENT_TRY_LEVELS), nullptr, nullptr,
              nullptr);
    pdc_rethrow(pdc);
}

// The levels are allocated with the core: opening one never allocates. Nothing here raises
// but the overflows: the client's, and the whole stack's, which is a fault of the library.
pdc_setjmp_buf pdc_jbuf(pdc_core *pdc, pdc_bool external)
{
    pdc_core_priv *pr = pdc->pr;
    if (external && pr->x_clients >= PDC_CLIENT_TRY_LEVELS)
    {
        client_overflow(pdc);
        exit(99); // not reached: a level is open
    }
    if (pr->x_sp >= PDC_TRY_LEVELS - 1)
    {
        try_overflow(pdc);
        exit(99); // not reached: a level is open
    }
    pdc_logg_cond_noraise(pdc, 3, trc_api, "[TRY to level %d]\n", pr->x_sp + 1);
    ++pr->x_sp;
    pr->x_stack[pr->x_sp].external = external ? 1 : 0;
    if (external)
        ++pr->x_clients;
    pr->x_thrown = 0;
    return pr->x_stack[pr->x_sp].jbuf;
}

void pdc_try_room(pdc_core *pdc)
{
    if (pdc->pr->x_sp >= PDC_TRY_LEVELS - 1)
        try_overflow(pdc);
}

static pdc_bool stack_underflow(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    if (pr->x_sp >= 0)
        return pdc_false;
    pr->errnum = 1902;
    strcpy(pr->errbuf, "exception stack underflow");
    (*pr->errorhandler)(pr->opaque, PDC_ERRTYPE_EXCEPTION, pr->errbuf);
    return pdc_true;
}

void pdc_exit_try(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_logg_cond_noraise(pdc, 3, trc_api, "[EXIT_TRY at level %d]\n", pr->x_sp);
    if (stack_underflow(pdc))
        return;
    pr->x_clients -= pr->x_stack[pr->x_sp].external;
    --pr->x_sp;
}

// Closes the innermost level; returns whether an error was raised since it was opened.
// An internal catch of a raised error also leaves the error state, an external one keeps it
// for the client; a level that caught nothing leaves an earlier error state alone.
static pdc_bool catch_level(pdc_core *pdc, pdc_bool external)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_logg_cond_noraise(pdc, 3, trc_api,
                          external ? "[CATCH at level %d]\n" : "[CATCH intern at level %d]\n",
                          pr->x_sp);
    if (stack_underflow(pdc))
        return pr->x_thrown;
    pr->x_clients -= pr->x_stack[pr->x_sp].external;
    --pr->x_sp;
    pdc_bool result = pr->x_thrown;
    if (!external && result)
        pr->in_error = 0;
    pr->x_thrown = 0;
    return result;
}

pdc_bool pdc_catch_intern(pdc_core *pdc)
{
    return catch_level(pdc, pdc_false);
}

pdc_bool pdc_catch_extern(pdc_core *pdc)
{
    return catch_level(pdc, pdc_true);
}
