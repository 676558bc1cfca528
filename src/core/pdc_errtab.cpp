// The core error table (table 0). Placeholder rows until the full table lands.
#include "core/pdc_core_priv.h"

const pdc_error_info pdc_core_errors[] = {
    {2, 1000, "Out of memory in function $1 (tried to allocate $2 bytes)", nullptr},
    {2, 1010, "Couldn't open $1file '$2' for reading", nullptr},
    {0, 1309, "Password: ", nullptr},
    {2, 1310, "Invalid password (contains character with code $1 outside $2 encoding)", nullptr},
    {0, 1312, "Encrypted permission settings are invalid", nullptr},
    {0, 1314, "Invalid password (contains characters prohibited by SASLprep profile)", nullptr},
    {0, 1316, "Invalid password (contains unassigned characters prohibited bySASLprep profile)", nullptr},
    {0, 1318, "Invalid password (contains mix of bidi characters prohibited bySASLprep profile)", nullptr},
    {1, 1320, "Invalid password (SASLprep check returns '$1')", nullptr},
    {2, 1507, "Invalid UTF-8 sequence $1 at byte index $2", nullptr},
    {2, 1554, "Unicode U+$1 not defined in encoding '$2'", nullptr},
    {2, 1556, "Code $1 has no Unicode value in encoding '$2'", nullptr},
    {0, 1902, "Exception stack underflow", nullptr},
    {1, 1910, "Tried to allocate 0 bytes in function $1", nullptr},
    {1, 1916, "Illegal call to realloc_tmp() in function $1", nullptr},
    {0, 1918, "Illegal call to free_tmp()", nullptr},
    {2, 1920, "Unexpected switch value $1 in function $2", nullptr},
    {2, 1922, "Illegal array index $1 in function $2", nullptr},
    {2, 1926, "Internal error: assertion failed in file '$1', line $2", nullptr},
    {1, 1928, "Stack underflow in function $1", nullptr},
    {2, 1954, "Error while opening SASLprep profile '$1' (ICU error code $2)", nullptr},
    {4, 1962, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while acquiring mutex: pthread error number $4", nullptr},
    {4, 1963, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while releasing mutex: error number $4", nullptr},
    {1, 1968, "Initialization of shaping engine failed (status: $1)", nullptr},
};
const int pdc_core_errors_count = sizeof pdc_core_errors / sizeof pdc_core_errors[0];
