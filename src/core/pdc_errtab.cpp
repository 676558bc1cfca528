// The core error table (table 0). Placeholder rows until the full table lands.
#include "core/pdc_core_priv.h"

const pdc_error_info pdc_core_errors[] = {
    {2, 1000, "Out of memory in function $1 (tried to allocate $2 bytes)", nullptr},
    {2, 1010, "Couldn't open $1file '$2' for reading", nullptr},
    {2, 1501, "Invalid UTF-16 surrogate pair <U+$1,U+$2>", nullptr},
    {1, 1505, "Invalid UTF-32 character U+$1", nullptr},
    {1, 1506, "Invalid text string according to the current codepage '$1'", nullptr},
    {2, 1507, "Invalid UTF-8 sequence $1 at byte index $2", nullptr},
    {2, 1510, "Buffer overflow while converting code to destination code list in file '$1' (line '$2')", nullptr},
    {2, 1551, "Syntax error in encoding file '$1' (line '$2')", nullptr},
    {1, 1552, "Couldn't find encoding '$1'", nullptr},
    {1, 1553, "Code page number '$1' is unknown", nullptr},
    {2, 1556, "Code $1 has no Unicode value in encoding '$2'", nullptr},
    {2, 1558, "Vellox PUA range (U+$1-U+$2) is completely exhausted", nullptr},
    {2, 1560, "Codeset '$1' in environment variable '$2' not supported", nullptr},
    {1, 1566, "Bad input encoding or textformat '$1'", nullptr},
    {1, 1575, "Encoding '$1' not supported in this configuration", nullptr},
    {0, 1902, "Exception stack underflow", nullptr},
    {1, 1910, "Tried to allocate 0 bytes in function $1", nullptr},
    {1, 1916, "Illegal call to realloc_tmp() in function $1", nullptr},
    {0, 1918, "Illegal call to free_tmp()", nullptr},
    {2, 1926, "Internal error: assertion failed in file '$1', line $2", nullptr},
    {1, 1934, "Text string too long (> $1)", nullptr},
    {4, 1962, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while acquiring mutex: pthread error number $4", nullptr},
    {4, 1963, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while releasing mutex: error number $4", nullptr},
    {1, 1968, "Initialization of shaping engine failed (status: $1)", nullptr},
};
const int pdc_core_errors_count = sizeof pdc_core_errors / sizeof pdc_core_errors[0];
