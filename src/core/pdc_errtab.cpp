// The core error table (table 0). Placeholder rows until the full table lands.
#include "core/pdc_core_priv.h"

const pdc_error_info pdc_core_errors[] = {
    {2, 1000, "Out of memory in function $1 (tried to allocate $2 bytes)", nullptr},
    {2, 1010, "Couldn't open $1file '$2' for reading", nullptr},
    {0, 1902, "Exception stack underflow", nullptr},
    {2, 1905, "Number precision $1 too large (> $2)", nullptr},
    {1, 1906, "Floating point number $1 too large for PDF", nullptr},
    {0, 1907, "Cannot write bad floating point number to PDF (not a number)", nullptr},
    {1, 1908, "Unknown printf format '$1'", nullptr},
    {0, 1909, "Buffer overflow in formatting function", nullptr},
    {1, 1910, "Tried to allocate 0 bytes in function $1", nullptr},
    {1, 1914, "Matrix [$1] not invertible", nullptr},
    {1, 1916, "Illegal call to realloc_tmp() in function $1", nullptr},
    {0, 1917, "Elliptical arc cannot be constructed (radii too small)", nullptr},
    {0, 1918, "Illegal call to free_tmp()", nullptr},
    {0, 1919, "Elliptical arc cannot be constructed (end point coincidence with current point)", nullptr},
    {2, 1922, "Illegal array index $1 in function $2", nullptr},
    {2, 1926, "Internal error: assertion failed in file '$1', line $2", nullptr},
    {1, 1928, "Stack underflow in function $1", nullptr},
    {4, 1962,
     "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while acquiring mutex: pthread "
     "error number $4",
     nullptr},
    {4, 1963,
     "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while releasing mutex: error "
     "number $4",
     nullptr},
    {1, 1968, "Initialization of shaping engine failed (status: $1)", nullptr},
};
const int pdc_core_errors_count = sizeof pdc_core_errors / sizeof pdc_core_errors[0];
