// The core error table (table 0). Placeholder rows until the full table lands.
#include "core/pdc_core_priv.h"

const pdc_error_info pdc_core_errors[] = {
    {2, 1000, "Out of memory in function $1 (tried to allocate $2 bytes)", nullptr},
    {2, 1010, "Couldn't open $1file '$2' for reading", nullptr},
    {2, 1101, "Floating point parameter '$1' has bad value $2 (too close to 0)", nullptr},
    {3, 1107, "Floating point parameter '$1' has bad value $2 (minimum $3)", nullptr},
    {3, 1109, "Floating point parameter '$1' has bad value $2 (maximum $3)", nullptr},
    {1, 1111, "Floating point parameter '$1' has bad value (not a number)", nullptr},
    {2, 1113, "Number parameter '$1' has bad value '$2' (maybe not initialized)", nullptr},
    {2, 1117, "String length has bad value $1 (minimum 0, maximum $2)", nullptr},
    {1, 1122, "Unsupported language code '$1'", nullptr},
    {2, 1410, "Option '$1' has bad integer value '$2'", nullptr},
    {2, 1414, "Option '$1' has bad keyword '$2'", nullptr},
    {1, 1574, "Illegal escape sequence '$1'", nullptr},
    {1, 1575, "Encoding '$1' not supported in this configuration", nullptr},
    {1, 1576, "Illegal UTF-16 escape sequence (character U+$1 > U+00FF)", nullptr},
    {3, 1578, "Variable '$1' cannot be substituted (more than $2 nested or $3 total substitutions)", nullptr},
    {0, 1902, "Exception stack underflow", nullptr},
    {1, 1910, "Tried to allocate 0 bytes in function $1", nullptr},
    {1, 1916, "Illegal call to realloc_tmp() in function $1", nullptr},
    {0, 1918, "Illegal call to free_tmp()", nullptr},
    {2, 1922, "Illegal array index $1 in function $2", nullptr},
    {1, 1924, "Invalid argument(s) in function $1", nullptr},
    {2, 1926, "Internal error: assertion failed in file '$1', line $2", nullptr},
    {1, 1936, "Error while scanning: Bad digit $1", nullptr},
    {1, 1937, "Error while scanning: Bad hexadecimal digit $1", nullptr},
    {1, 1938, "Error while scanning: Bad base number $1", nullptr},
    {4, 1962, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while acquiring mutex: pthread error number $4", nullptr},
    {4, 1963, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while releasing mutex: error number $4", nullptr},
    {1, 1968, "Initialization of shaping engine failed (status: $1)", nullptr},
};
const int pdc_core_errors_count = sizeof pdc_core_errors / sizeof pdc_core_errors[0];
