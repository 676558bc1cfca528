// The scope stack, the content-state stack and the scope names.
#include "api/pdf_api.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "api/pdf_errtab.h"
#include "api/pdf_functab.h"
#include "core/pdc_keyword.h"

// Serves both directions: names for messages and traces, and the check that a state is known. The
// null entry ends the list.
constexpr pdc_keyword_entry pdf_scope_keylist[] = {
    {"object", pdf_state_object},
    {"document", pdf_state_document},
    {"page", pdf_state_page},
    {"pattern", pdf_state_pattern},
    {"template", pdf_state_template},
    {"path", pdf_state_path},
    {"font", pdf_state_font},
    {"glyph", pdf_state_glyph},
    {"glyphignore", pdf_state_glyphignore},
    {"error", pdf_state_error},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdf_scope_keylist));

// A new element is all zero; the operation that pushes it sets its scope.
static void init_state_info(void *item)
{
    memset(item, 0, sizeof(pdf_state_info));
}

// Content states of pages belong to the page array; the others to their stack element, and
// the document part, which made them, releases them.
static void release_state_info(void *context, void *item)
{
    // The element's scope decides who owns the content state, so it must be set correctly before
    // the element is popped. For a scope not listed here the pointer is left alone.
    pdf_state_info *si = static_cast<pdf_state_info *>(item);
    switch (si->scope)
    {
    case pdf_state_document:
    case pdf_state_pattern:
    case pdf_state_template:
    case pdf_state_font:
    {
        PDF *p = static_cast<PDF *>(context);
        (*p->hooks.release_ppt)(p, si->ppt);
        si->ppt = nullptr;
        break;
    }
    default:
        break;
    }
}

// The scope stack holds plain ints, so its elements need neither set-up nor release.
const pdc_ced pdf_state_stack_ced = {sizeof(int), nullptr, nullptr, nullptr};
const pdc_ced pdf_state_info_stack_ced = {sizeof(pdf_state_info), init_state_info,
                                          release_state_info, nullptr};
const pdc_vtr_parms pdf_state_stack_parms = {0, 10, 3};
const pdc_vtr_parms pdf_state_info_stack_parms = {0, 10, 3};

// Name of the scope in the top content-state element, for the document trace.
static const char *ppt_scope_name(PDF *p)
{
    const pdf_state_info *si = pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack);
    if (si == nullptr)
        return "<none>";
    const char *name = pdc_get_keyword(si->scope, pdf_scope_keylist);
    return name != nullptr ? name : "<none>";
}

// p->state_top is a copy of the top stack element, and pdf_get_state reads only this copy. Code
// that changes the stack by other means than push and pop has to call this afterwards. A missing
// or empty stack gives 0.
void pdf_refresh_state_top(PDF *p)
{
    const int *top = p->pdf_state_stack != nullptr ? pdc_vtr_top<int>(p->pdf_state_stack) : nullptr;
    p->state_top = top != nullptr ? *top : 0;
}

void pdf_push_state(PDF *p, int state)
{
    int level = pdc_logg_get_level(p->pdc, trc_document);
    *pdc_vtr_push<int>(p->pdf_state_stack) = state;
    // The copy is updated together with the stack, so the trace below and later scope checks see
    // the new state.
    p->state_top = state;
    if (level >= 3)
        pdc_logg(p->pdc, "\tpdf_push_state(): pushed state '%s' new depth %d (ppt state '%s')\n",
                 pdf_get_scope_name(p, state), pdc_vtr_size(p->pdf_state_stack),
                 ppt_scope_name(p));
}

int pdf_pop_state(PDF *p)
{
    // The old state is read before the pop, since it is both returned and traced. It is 0 when the
    // stack is empty.
    const int *top = pdc_vtr_top<int>(p->pdf_state_stack);
    int old = top != nullptr ? *top : 0;
    int level = pdc_logg_get_level(p->pdc, trc_document);
    pdc_vtr_pop(p->pdf_state_stack);
    pdf_refresh_state_top(p);
    if (level >= 3)
        pdc_logg(p->pdc,
                 "\tpdf_pop_state(): old state '%s' new state '%s' new depth %d (ppt state '%s')\n",
                 pdf_get_scope_name(p, old), pdf_current_scope_name(p),
                 pdc_vtr_size(p->pdf_state_stack), ppt_scope_name(p));
    return old;
}

int pdf_get_state(PDF *p)
{
    return p->state_top;
}

// Expects a single state, not a mask of several. An unknown value is reported through pdc_error
// with its hexadecimal form, and the empty string only serves a return from that call.
const char *pdf_get_scope_name(PDF *p, int state)
{
    const char *name = pdc_get_keyword(state, pdf_scope_keylist);
    if (name == nullptr)
    {
        pdc_error(p->pdc, PDF_E_INT_BADSCOPE,
                  pdc_errprintf(p->pdc, " (0x%08X)", static_cast<unsigned>(state)), nullptr, nullptr,
                  nullptr);
        return "";
    }
    return name;
}

const char *pdf_current_scope_name(PDF *p)
{
    return pdf_get_scope_name(p, pdf_get_state(p));
}

namespace
{

// How a scope is entered (the call that begins it; its mask says from where) and left.
struct scope_way
{
    int scope;
    pdf_function begin;
    const char *end;
};

// Both glyph scopes share one begin call, so find_route never offers the glyphignore row as a
// scope to begin. The row is still needed by way_of, to name the call that ends that scope.
constexpr scope_way scope_ways[] = {
    {pdf_state_document, pdf_fn_PDF_begin_document, "PDF_end_document"},
    {pdf_state_page, pdf_fn_PDF_begin_page_ext, "PDF_end_page_ext"},
    {pdf_state_template, pdf_fn_PDF_begin_template_ext, "PDF_end_template_ext"},
    {pdf_state_pattern, pdf_fn_PDF_begin_pattern_ext, "PDF_end_pattern"},
    {pdf_state_font, pdf_fn_PDF_begin_font, "PDF_end_font"},
    {pdf_state_glyph, pdf_fn_PDF_begin_glyph_ext, "PDF_end_glyph"},
    {pdf_state_glyphignore, pdf_fn_PDF_begin_glyph_ext, "PDF_end_glyph"},
    {pdf_state_path, pdf_fn_PDF_moveto, "PDF_fill, PDF_stroke or PDF_endpath"},
};

// Scopes a hint names: the ignored glyph is a glyph to the client, the error state no scope.
constexpr int named_scopes = pdf_state_object | pdf_state_document | pdf_state_page |
                             pdf_state_pattern | pdf_state_template | pdf_state_path |
                             pdf_state_font | pdf_state_glyph;

const scope_way *way_of(int scope)
{
    for (const scope_way &w : scope_ways)
        if (w.scope == scope)
            return &w;
    return nullptr;
}

// The cheapest way from the scope stack to a scope of `mask`: `pops` scopes ended, then the
// scopes begun by `push` (at most two). Ending a scope costs less than beginning one, so that
// a path is ended rather than a template begun inside it. False when none is near.
struct scope_route
{
    int pops;
    int npush;
    const scope_way *push[2];
};

// Tries every number k of ended scopes from the top down, with zero, one or two scopes begun from
// the level then reached. The costs limit the search to 8: four ends, two ends and one begin (2*2
// + 3 = 7), or one end and two begins (2 + 6 = 8). `best` is written only when a route is found.
bool find_route(PDF *p, int mask, scope_route *best)
{
    constexpr int pop_cost = 2, push_cost = 3, max_cost = 4 * pop_cost;
    int depth = pdc_vtr_size(p->pdf_state_stack);
    int cost = max_cost + 1;
    auto take = [&cost, best](int c, const scope_route &r)
    {
        // The strict comparison keeps the first of two equally cheap routes. As k grows from 0,
        // two begins without an end (cost 6) win over three ends (also 6).
        if (c < cost)
        {
            cost = c;
            *best = r;
        }
    };
    // k stays below the depth, so the bottom element of the stack is never among the ended scopes.
    // The loop stops as soon as the ends alone cost as much as the best route.
    for (int k = 0; k < depth && k * pop_cost < cost; ++k)
    {
        int level = *pdc_vtr_at<int>(p->pdf_state_stack, depth - 1 - k);
        if (level & mask)
            take(k * pop_cost, {k, 0, {nullptr, nullptr}});
        for (const scope_way &w1 : scope_ways)
        {
            // A begin call is possible only where its own API mask admits the level reached, so
            // the hints follow the function table.
            if ((pdf_functions[w1.begin].mask & level) == 0 || w1.scope == pdf_state_glyphignore)
                continue;
            if (w1.scope & mask)
                take(k * pop_cost + push_cost, {k, 1, {&w1, nullptr}});
            for (const scope_way &w2 : scope_ways)
                if ((pdf_functions[w2.begin].mask & w1.scope) && (w2.scope & mask) &&
                    w2.scope != pdf_state_glyphignore)
                    take(k * pop_cost + 2 * push_cost, {k, 2, {&w1, &w2}});
        }
    }
    return cost <= max_cost;
}

} // namespace

// Builds the sentence in two parts: the scopes in which the call is allowed, then the calls that
// lead there. In page scope, for a call allowed in document scope only, it reads "it belongs in
// 'document' scope: call PDF_end_page_ext first".
const char *pdf_scope_hint(PDF *p, int mask)
{
    char text[512];
    size_t n = 0;
    auto add = [&text, &n](const char *s)
    {
        // snprintf returns the length the text would have had. The cap at 511 keeps n on the final
        // null byte, so once the buffer is full further parts are dropped without a write past its
        // end.
        int w = snprintf(text + n, sizeof text - n, "%s", s);
        n = w < 0 ? n : std::min(sizeof text - 1, n + static_cast<size_t>(w));
    };
    int named = mask & named_scopes;
    if (named == (named_scopes & ~pdf_state_object))
        add("it belongs in any scope but 'object'");
    else
    {
        add("it belongs in ");
        int count = 0, total = 0;
        for (int bit = 1; bit <= named; bit <<= 1)
            total += (named & bit) != 0;
        // The total is counted beforehand so that the last name can be joined with "or". Three
        // allowed scopes give the form 'a', 'b' or 'c'.
        for (int bit = 1; bit <= named; bit <<= 1)
        {
            if ((named & bit) == 0)
                continue;
            ++count;
            add(count == 1 ? "'" : count == total ? "' or '" : "', '");
            add(pdf_get_scope_name(p, bit));
        }
        add("' scope");
    }
    scope_route r = {0, 0, {nullptr, nullptr}};
    // A route without steps means the current scope already fits, and then no calls are named.
    if (find_route(p, mask, &r) && r.pops + r.npush > 0)
    {
        int depth = pdc_vtr_size(p->pdf_state_stack);
        int step = 0;
        add(": call ");
        for (int k = 0; k < r.pops; ++k, ++step)
        {
            // Scopes are ended from the top of the stack downwards, the order in which the client
            // has to make the calls.
            const scope_way *w = way_of(*pdc_vtr_at<int>(p->pdf_state_stack, depth - 1 - k));
            add(step > 0 ? ", then " : "");
            add(w != nullptr ? w->end : "?");
        }
        for (int k = 0; k < r.npush; ++k, ++step)
        {
            add(step > 0 ? ", then " : "");
            add(pdf_functions[r.push[k]->begin].name);
        }
        add(step == 1 ? " first" : "");
    }
    return pdc_errprintf(p->pdc, "%s", text);
}

// The message is set whether or not the caller wants a raise, so with `raise` false the caller
// gets pdc_false and can still raise the stored error later.
pdc_bool pdf_check_scope(PDF *p, int mask, pdc_bool raise)
{
    if (pdf_get_state(p) & mask)
        return pdc_true;
    pdc_set_errmsg(p->pdc, PDF_E_DOC_SCOPE, pdf_current_scope_name(p), pdf_scope_hint(p, mask),
                   nullptr, nullptr);
    if (raise)
        pdc_rethrow(p->pdc);
    return pdc_false;
}
