// Compile-time shape checks of error tables: numbers ascend within the table's ranges, every
// "$" is a placeholder $1 to $4 and a row's parameter count is its highest placeholder.
#ifndef VELLOX_PDC_ERRCHECK_H
#define VELLOX_PDC_ERRCHECK_H

#include <stddef.h>

#include "core/pdc_core.h"

namespace pdc_errcheck
{

// Highest placeholder of a template, or -1 when a "$" is not followed by 1 to 4.
constexpr int highest_placeholder(const char *s)
{
    int highest = 0;
    for (; *s != 0; ++s)
    {
        if (*s != '$')
            continue;
        if (s[1] < '1' || s[1] > '4')
            return -1;
        ++s;
        if (*s - '0' > highest)
            highest = *s - '0';
    }
    return highest;
}

// A range of numbers a table may use, both ends included.
struct range
{
    int first;
    int last;
};

// Index of the first row outside the ranges or not above its predecessor, -1 when none is.
template <size_t N, size_t R>
constexpr int first_bad_number(const pdc_error_info (&tab)[N], const range (&ranges)[R])
{
    for (size_t i = 0; i < N; ++i)
    {
        int n = tab[i].errnum;
        bool inside = false;
        for (const range &r : ranges)
            inside = inside || (n >= r.first && n <= r.last);
        if (!inside || (i > 0 && n <= tab[i - 1].errnum))
            return static_cast<int>(i);
    }
    return -1;
}

// Index of the first row without a template, with a second template or a stray "$".
template <size_t N> constexpr int first_bad_template(const pdc_error_info (&tab)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        const pdc_error_info &e = tab[i];
        if (e.errmsg == nullptr || e.ce_msg != nullptr || highest_placeholder(e.errmsg) < 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Index of the first row whose parameter count is not its highest placeholder. The rows
// listed in `given` may declare more parameters (callers pass them anyway), up to four.
template <size_t N>
constexpr int first_bad_count(const pdc_error_info (&tab)[N], const int *given = nullptr,
                              size_t ngiven = 0)
{
    for (size_t i = 0; i < N; ++i)
    {
        const pdc_error_info &e = tab[i];
        bool listed = false;
        for (size_t k = 0; k < ngiven; ++k)
            listed = listed || given[k] == e.errnum;
        int highest = highest_placeholder(e.errmsg);
        if (!(listed ? highest < e.nparms && e.nparms <= 4 : highest == e.nparms))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace pdc_errcheck

#endif
