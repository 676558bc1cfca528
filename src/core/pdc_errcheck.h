// Compile-time shape check of an error table: numbers ascend within one block of
// thousands, and each message's highest placeholder equals its parameter count.
#ifndef VELLOX_PDC_ERRCHECK_H
#define VELLOX_PDC_ERRCHECK_H

#include "core/pdc_core.h"

// Highest $n of a template, -1 for a "$" that is no placeholder $1..$4.
constexpr int pdc_errcheck_highest(const char *s)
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

// Index of the first row that breaks a rule, -1 when all rows are sound.
template <int N>
constexpr int pdc_errcheck_first_bad(const pdc_error_info (&table)[N], int lowest, int highest)
{
    for (int i = 0; i < N; ++i)
    {
        const pdc_error_info &e = table[i];
        if (e.errnum < lowest || e.errnum > highest || (i > 0 && e.errnum <= table[i - 1].errnum))
            return i;
        if (e.errmsg == nullptr || pdc_errcheck_highest(e.errmsg) != e.nparms)
            return i;
    }
    return -1;
}

#endif
