// The core error table (table 0): messages of the core runtime, options, files, text
// conversion and XMP checks, which other subsystems raise as well. The numbers and texts
// are part of the library's interface.
#include "core/pdc_core_priv.h"

// Completes message 1940; a product build may set its own support address.
#ifndef VELLOX_SUPPORT_ADDRESS
#define VELLOX_SUPPORT_ADDRESS PDC_PRODUCT_NAME " support"
#endif

// One row a line, so that a message is found by its text.
// clang-format off
constexpr pdc_error_info pdc_core_errors[] = {
    {2, 1000, "Out of memory in function $1 (tried to allocate $2 bytes)", nullptr},
    {1, 1008, "Bad file name '$1'", nullptr},
    {4, 1009, "Couldn't open $1file '$2' for reading (system error code $3: $4)", nullptr},
    {2, 1010, "Couldn't open $1file '$2' for reading", nullptr},
    {3, 1011, "Couldn't open $1file '$2' for reading (system error code $3)", nullptr},
    {2, 1012, "Couldn't open $1file '$2' for writing", nullptr},
    {3, 1013, "Couldn't open $1file '$2' for writing (system error code $3)", nullptr},
    {4, 1015, "Couldn't open $1file '$2' for writing (system error code $3: $4)", nullptr},
    {2, 1016, "Couldn't open $1file '$2' for reading (no such regular file)", nullptr},
    {2, 1017, "Couldn't open $1file '$2' for reading (device (e.g. URL) not supported)", nullptr},
    {2, 1018, "Couldn't open $1file '$2' for writing (no such directory)", nullptr},
    {2, 1019, "Couldn't open $1file '$2' for writing (device (e.g. URL) not supported)", nullptr},
    {2, 1020, "Couldn't open $1file '$2' for reading (permission denied)", nullptr},
    {2, 1022, "Couldn't open $1file '$2' for writing (permission denied)", nullptr},
    {2, 1024, "Couldn't open $1file '$2' for reading (too many open files)", nullptr},
    {2, 1026, "Couldn't open $1file '$2' for writing (too many open files)", nullptr},
    {2, 1028, "Couldn't open $1file '$2' for reading (is a directory)", nullptr},
    {2, 1030, "Couldn't open $1file '$2' for writing (is a directory)", nullptr},
    {2, 1032, "Couldn't open $1file '$2' for writing (file already exists)", nullptr},
    {2, 1034, "Couldn't open $1file '$2' for writing (file name too long)", nullptr},
    {2, 1036, "Couldn't open $1file '$2' for writing (no space left on device)", nullptr},
    {2, 1037, "Couldn't open $1file '$2' for reading (file name syntax incorrect)", nullptr},
    {2, 1038, "Couldn't open $1file '$2' for writing (file name syntax incorrect)", nullptr},
    {2, 1040, "Couldn't open $1file '$2' for writing (file cannot be created)", nullptr},
    {2, 1042, "Couldn't open $1file '$2' for writing (path not found)", nullptr},
    {2, 1044, "Couldn't open $1file '$2' for reading (used by another process)", nullptr},
    {2, 1046, "Couldn't open $1file '$2' for writing (used by another process)", nullptr},
    {1, 1047, "Parameter 'filenamehandling' has bad keyword or encoding '$1'", nullptr},
    {0, 1048, "Unicode file names are not supported on this platform", nullptr},
    {0, 1049, "Unicode file names require PDF 1.7", nullptr},
    {1, 1050, "Compression error ($1)", nullptr},
    {2, 1051, "File name '$1' contains illegal characters according to filenamehandling=$2", nullptr},
    {0, 1052, "Don't fetch buffer contents when writing to file", nullptr},
    {2, 1054, "'$1' does not appear to be a $2 file", nullptr},
    {2, 1055, "Error writing data to file '$1' (system error code $2)", nullptr},
    {1, 1056, "Error reading data from file '$1'", nullptr},
    {3, 1057, "Error writing data to file '$1' (system error code $2: $3)", nullptr},
    {3, 1058, "$1file '$2': Syntax error in line $3", nullptr},
    {2, 1059, "Couldn't decompress file '$1' (flate error code $2)", nullptr},
    {1, 1060, "Couldn't create virtual file '$1' (name already exists)", nullptr},
    {1, 1061, "Virtual file '$1' not found", nullptr},
    {2, 1062, "$1file '$2' is empty", nullptr},
    {2, 1064, "Couldn't open $1file '$2' for reading (quota exceeded)", nullptr},
    {2, 1066, "Couldn't open $1file '$2' for writing (quota exceeded)", nullptr},
    {4, 1067, "System call '$1' failed for path '$2' (system error code $3: $4)", nullptr},
    {1, 1068, "Fully specified file name too long (>= 1024 bytes): '$1'", nullptr},
    {2, 1080, "Too few requested file handles $1 (< $2)", nullptr},
    {2, 1081, "Too many requested file handles $1 (> $2)", nullptr},
    {0, 1082, "File size exceeds 2GB", nullptr},
    {0, 1084, "PDF/A, PDF/X-4 and PDF/X-5 documents are limited to 2GB", nullptr},
    {0, 1086, "PDF/A, PDF/X-4 and PDF/X-5 documents are limited to 8.388.607 indirect objects", nullptr},
    {0, 1088, "Traditional xref offsets are limited to 10 digits (ca. 9.3 GB)", nullptr},
    {0, 1090, "File size exceeds 10^10 Bytes", nullptr},
    {3, 1092, "File '$1': Memory mapping failed (system call '$2', system error code $3)", nullptr},
    {2, 1094, "Couldn't stat file '$1' (system error code $2)", nullptr},
    {3, 1096, "Couldn't stat file '$1' (system error code $2: $3)", nullptr},
    {2, 1097, "Couldn't remove file '$1' (system error code $2)", nullptr},
    {3, 1098, "Couldn't remove file '$1' (system error code $2: $3)", nullptr},
    {1, 1100, "Parameter '$1' is empty", nullptr},
    {2, 1101, "Floating point parameter '$1' has bad value $2 (too close to 0)", nullptr},
    {2, 1104, "Boolean parameter '$1' has bad value '$2'", nullptr},
    {2, 1106, "Integer parameter '$1' has bad value $2", nullptr},
    {3, 1107, "Floating point parameter '$1' has bad value $2 (minimum $3)", nullptr},
    {2, 1108, "Floating-point parameter '$1' has bad value $2", nullptr},
    {3, 1109, "Floating point parameter '$1' has bad value $2 (maximum $3)", nullptr},
    {2, 1110, "String parameter '$1' has bad value '$2'", nullptr},
    {1, 1111, "Floating point parameter '$1' has bad value (not a number)", nullptr},
    {2, 1113, "Number parameter '$1' has bad value '$2' (maybe not initialized)", nullptr},
    {2, 1114, "Transformation matrix [$1] cannot be applied (components too small)", nullptr},
    {2, 1116, "String parameter '$1' is limited to $2 characters", nullptr},
    {2, 1117, "String length has bad value $1 (minimum 0, maximum $2)", nullptr},
    {2, 1118, "Handle parameter or option of type '$1' has bad value $2", nullptr},
    {1, 1122, "Unsupported language code '$1'", nullptr},
    {2, 1124, "Too many '$1' parameters (maximum $2)", nullptr},
    {2, 1126, "The '$1' option was already specified in $2(), may be specified only once", nullptr},
    {0, 1200, "Empty key", nullptr},
    {1, 1202, "Unknown key '$1'", nullptr},
    {0, 1204, "Empty parameter value", nullptr},
    {2, 1206, "Bad parameter '$1' for key '$2'", nullptr},
    {2, 1208, "Bad value $1 for key '$2'", nullptr},
    {2, 1214, "Parameter '$1' requires PDF $2", nullptr},
    {1, 1216, "Illegal attempt to set parameter '$1'", nullptr},
    {1, 1217, "Bad resource category '$1'", nullptr},
    {2, 1218, "Bad resource specification '$1' for category '$2'", nullptr},
    {3, 1219, "Bad resource specification '$1 = $2' for category '$3'", nullptr},
    {1, 1220, "Unknown or unsupported key '$1'", nullptr},
    {1, 1250, "Illegal section '$1'", nullptr},
    {1, 1260, "No data supplied ($1)", nullptr},
    {0, 1300, "User and master passwords must be different", nullptr},
    {0, 1302, "Empty master password not allowed", nullptr},
    {2, 1304, "Permission setting '$1' not supported in PDF $2", nullptr},
    {1, 1306, "Permission setting '$1' requires master password", nullptr},
    {0, 1308, "Encryption of embedded attachments requires PDF 1.6", nullptr},
    {0, 1309, "Password: ", nullptr},
    {2, 1310, "Invalid password (contains character with code $1 outside $2 encoding)", nullptr},
    {0, 1312, "Encrypted permission settings are invalid", nullptr},
    {0, 1314, "Invalid password (contains characters prohibited by SASLprep profile)", nullptr},
    {0, 1316, "Invalid password (contains unassigned characters prohibited bySASLprep profile)", nullptr},
    {0, 1318, "Invalid password (contains mix of bidi characters prohibited bySASLprep profile)", nullptr},
    {1, 1320, "Invalid password (SASLprep check returns '$1')", nullptr},
    {1, 1324, "Invalid AES-encrypted data ($1)", nullptr},
    {1, 1400, "Unknown option '$1'", nullptr},
    {2, 1402, "Option '$1' has too few values (< $2)", nullptr},
    {2, 1404, "Option '$1' has too many values (> $2)", nullptr},
    {1, 1406, "Option '$1' doesn't have any value", nullptr},
    {2, 1408, "Option '$1' has bad boolean value '$2'", nullptr},
    {2, 1410, "Option '$1' has bad integer value '$2'", nullptr},
    {2, 1412, "Option '$1' has bad number value '$2'", nullptr},
    {2, 1413, "Option '$1' has bad hexadecimal number value '$2'", nullptr},
    {2, 1414, "Option '$1' has bad keyword '$2'", nullptr},
    {2, 1415, "Option '$1' has bad Unicode value ($2)", nullptr},
    {3, 1416, "Value $2 for option '$1' is too small (minimum $3)", nullptr},
    {2, 1417, "Value $2% for option '$1' is too small (minimum 0%)", nullptr},
    {3, 1418, "Value $2 for option '$1' is too large (maximum $3)", nullptr},
    {2, 1419, "Value $2% for option '$1' is too large (maximum 100%)", nullptr},
    {2, 1420, "Option '$1' has bad value $2", nullptr},
    {3, 1422, "String value '$2' for option '$1' is too short (minimum $3)", nullptr},
    {3, 1424, "String value '$2' for option '$1' is too long (maximum $3)", nullptr},
    {2, 1426, "Option '$1' has bad string value '$2' (contains whitespaces)", nullptr},
    {1, 1428, "Required option '$1' is missing", nullptr},
    {1, 1430, "Option '$1' ignored (doesn't have any effect)", nullptr},
    {2, 1432, "Option '$1' is not supported in PDF $2", nullptr},
    {3, 1434, "Option '$1' has bad $3 handle $2", nullptr},
    {2, 1436, "Option '$1' will be ignored (specified option '$2' is dominant)", nullptr},
    {1, 1438, "Option '$1' not supported in this configuration", nullptr},
    {1, 1439, "Option '$1' not supported in this configuration", nullptr},
    {1, 1442, "Option '$1' has odd number of values", nullptr},
    {1, 1444, "Option '$1' has even number of values", nullptr},
    {1, 1446, "Option '$1' contains a bad combination of keywords", nullptr},
    {1, 1448, "Option '$1' contains bad 7-bit ASCII string", nullptr},
    {2, 1450, "Option '$1' must not be combined with option '$2'", nullptr},
    {2, 1452, "Option '$1' has bad box '$2' (!= 2 points)", nullptr},
    {2, 1453, "Option '$1' has bad box '$2' (degenerated)", nullptr},
    {2, 1454, "Option '$1' has bad expression '$2'", nullptr},
    {2, 1456, "Option '$1' contains too many percentage values (> $2)", nullptr},
    {2, 1457, "Option '$1' contains too many relative values (> $2)", nullptr},
    {3, 1458, "Option '$1' has bad closed path '$2' (too few points < $3)", nullptr},
    {2, 1460, "Option '$1' has bad circle '$2' (!= 2 points)", nullptr},
    {2, 1462, "Option '$1' has bad Bezier anchor point list '$2' (not multiple of 3 points)", nullptr},
    {2, 1463, "Number option '$1' has bad value '$2' (maybe not initialized)", nullptr},
    {1, 1464, "Option '$1': Illegal name syntax", nullptr},
    {2, 1466, "Option '$1': Illegal value length '$2'", nullptr},
    {2, 1468, "Option '$1': Too long value length '$2'", nullptr},
    {2, 1470, "Option '$1': Closing brace '}' is missing at the end of value '$2'", nullptr},
    {2, 1472, "Option '$1': Opening brace '{' is missing within the value '$2'", nullptr},
    {1, 1474, "Option '$1': Universal Container Format name must not contain any of the following characters in quotes: ':*\"<>|'", nullptr},
    {2, 1476, "Option '$1': Number of characters in Universal Container Format name must be between 1 and 255 (actual number is $2)", nullptr},
    {2, 1478, "Option '$1': Last character of Universal Container Format name must not be a full stop", nullptr},
    {3, 1480, "Option '$1': Braces in value '$2' nested more than $3 levels deep", nullptr},
    {1, 1490, "Option 'transform', function '$1': ", nullptr},
    {2, 1492, "$1. argument '$2': number is illegal", nullptr},
    {1, 1493, "illegal number of arguments ($1)", nullptr},
    {1, 1494, "illegal matrix [$1]", nullptr},
    {0, 1500, "Invalid UTF-16 string (odd byte count)", nullptr},
    {2, 1501, "Invalid UTF-16 surrogate pair <U+$1,U+$2>", nullptr},
    {0, 1502, "Out of memory in UTF string conversion", nullptr},
    {0, 1503, "Invalid UTF-32 string (byte count not a multiple of four)", nullptr},
    {1, 1504, "Invalid UTF-$1 string", nullptr},
    {1, 1505, "Invalid UTF-32 character U+$1", nullptr},
    {1, 1506, "Invalid text string according to the current codepage '$1'", nullptr},
    {2, 1507, "Invalid UTF-8 sequence $1 at byte index $2", nullptr},
    {1, 1508, "Multi byte text format (codepage $1) not supported on this platform", nullptr},
    {1, 1509, "Illegal UTF-16 character U+$1", nullptr},
    {2, 1510, "Buffer overflow while converting code to destination code list in file '$1' (line '$2')", nullptr},
    {1, 1512, "Invalid Unicode value '$1'", nullptr},
    {3, 1513, "Invalid code sequence '$1' at text position $2 for codeset '$3'", nullptr},
    {1, 1520, "Illegal character reference '$1' (too long)", nullptr},
    {1, 1521, "Illegal keyword or HTML character entity '$1' (illegal character code)", nullptr},
    {1, 1522, "Illegal HTML character entity '$1' (illegal character name)", nullptr},
    {1, 1523, "Illegal character reference '$1' (delimiter ';' missing)", nullptr},
    {1, 1524, "Illegal character reference '$1' (unknown glyph name)", nullptr},
    {1, 1525, "Illegal character reference '$1' (more than one Unicode value)", nullptr},
    {1, 1526, "Illegal character reference '$1' (illegal character code)", nullptr},
    {2, 1550, "Encoding name '$1' too long (max. $2)", nullptr},
    {2, 1551, "Syntax error in encoding file '$1' (line '$2')", nullptr},
    {1, 1552, "Couldn't find encoding '$1'", nullptr},
    {1, 1553, "Code page number '$1' is unknown", nullptr},
    {2, 1554, "Unicode U+$1 not defined in encoding '$2'", nullptr},
    {2, 1556, "Code $1 has no Unicode value in encoding '$2'", nullptr},
    {2, 1558, "Vellox PUA range (U+$1-U+$2) is completely exhausted", nullptr},
    {2, 1560, "Codeset '$1' in environment variable '$2' not supported", nullptr},
    {3, 1562, "Unicode value U+$1 for glyph name '$2' differs from registered value U+$3", nullptr},
    {1, 1564, "Invalid glyph ID $1", nullptr},
    {1, 1566, "Bad input encoding or textformat '$1'", nullptr},
    {2, 1570, "Glyph list file '$1': Syntax error in line '$2': ", nullptr},
    {3, 1571, "Glyph list file '$1': Glyph name '$3' already defined (line '$2')", nullptr},
    {2, 1572, "Syntax error in code list file '$1' (line '$2')", nullptr},
    {1, 1574, "Illegal escape sequence '$1'", nullptr},
    {1, 1575, "Encoding '$1' not supported in this configuration", nullptr},
    {1, 1576, "Illegal UTF-16 escape sequence (character U+$1 > U+00FF)", nullptr},
    {3, 1578, "Variable '$1' cannot be substituted (more than $2 nested or $3 total substitutions)", nullptr},
    {3, 1700, "Error parsing XML stream: $1 in line $2, column $3", nullptr},
    {0, 1701, "XMP metadata: ", nullptr},
    {2, 1702, "URI '$1' already used by schema '$2'", nullptr},
    {1, 1704, "PDF/A extension schema '$1' doesn't have description embedded", nullptr},
    {2, 1706, "Forbidden property '$1' in predefined schema '$2' for PDF/A", nullptr},
    {3, 1708, "Property '$1' in predefined XMP schema '$2' for PDF/A has wrong value type (must be '$3')", nullptr},
    {3, 1710, "Property '$1' in predefined XMP schema '$2'  has wrong value type (must be '$3')", nullptr},
    {1, 1712, "Required property '$1' missing in PDF/A Schema Value Type", nullptr},
    {1, 1714, "Required property '$1' missing in PDF/A Property Value Type", nullptr},
    {1, 1716, "Required property '$1' missing in PDF/A Type Value Type", nullptr},
    {1, 1718, "Required property '$1' missing in PDF/A Field Value Type", nullptr},
    {1, 1720, "Description of custom value type '$1' missing in PDF/A ValueType Value Type", nullptr},
    {1, 1722, "Description of custom value type '$1' missing in PDF/A Field Value Type", nullptr},
    {1, 1724, "Wrong namespace URI for '$1' value type", nullptr},
    {1, 1726, "Wrong namespace prefix for extension schema container schema: '$1'", nullptr},
    {3, 1728, "Description of extended property '$1:$2' missing in embedded extension schema '$3' description", nullptr},
    {3, 1730, "Description of extended property '$1:$2' missing in embedded extension of predefined schema '$3' description", nullptr},
    {4, 1732, "Wrong value type '$1:$2' for predefined property '$3' in schema '$4'", nullptr},
    {2, 1734, "Structured custom value type for property '$1:$2' not used correctly", nullptr},
    {3, 1736, "Wrong rdf:parseType='Resource' attribute for property node '$1:$2' in schema '$3'", nullptr},
    {2, 1738, "Custom property for predefined schema '$1' doesn't have description embedded", nullptr},
    {0, 1740, "Another XMP extension schema for PDF/A cannot be added to existing one", nullptr},
    {1, 1742, "Invalid element '$1' outside of rdf:RDF hierarchy", nullptr},
    {0, 1744, "Description node cannot be a direct child of another description node", nullptr},
    {1, 1746, "XMP Schema '$1' description node cannot be a direct child of another description node", nullptr},
    {0, 1748, "XMP metadata was not contained in <rdf:RDF> element (fixed)", nullptr},
    {2, 1750, "Invalid character '$1' in custom document info key '$2'", nullptr},
    {1, 1752, "Invalid text in non-text XMP node '$1'", nullptr},
    {3, 1754, "Property '$1' in predefined schema '$2' not allowed in $3", nullptr},
    {2, 1756, "Schema '$1' requires extension schema description in $2", nullptr},
    {3, 1757, "XMP parsing error: unsupported namespace definition for element '$1' (line $2, column $3)", nullptr},
    {2, 1758, "Namespace URI '$1' with prefix '$2' must end in '/' or '#' in PDF/A-2 and PDF/A-3", nullptr},
    {0, 1902, "Exception stack underflow", nullptr},
    {1, 1904, "Object $1 allocated but not used", nullptr},
    {2, 1905, "Number precision $1 too large (> $2)", nullptr},
    {1, 1906, "Floating point number $1 too large for PDF", nullptr},
    {0, 1907, "Cannot write bad floating point number to PDF (not a number)", nullptr},
    {1, 1908, "Unknown printf format '$1'", nullptr},
    {0, 1909, "Buffer overflow in formatting function", nullptr},
    {1, 1910, "Tried to allocate 0 bytes in function $1", nullptr},
    {1, 1914, "Matrix [$1] not invertible", nullptr},
    {2, 1915, "Object size is too small (width=$1, height=$2)", nullptr},
    {1, 1916, "Illegal call to realloc_tmp() in function $1", nullptr},
    {0, 1917, "Elliptical arc cannot be constructed (radii too small)", nullptr},
    {0, 1918, "Illegal call to free_tmp()", nullptr},
    {0, 1919, "Elliptical arc cannot be constructed (end point coincidence with current point)", nullptr},
    {2, 1920, "Unexpected switch value $1 in function $2", nullptr},
    {2, 1922, "Illegal array index $1 in function $2", nullptr},
    {1, 1924, "Invalid argument(s) in function $1", nullptr},
    {2, 1926, "Internal error: assertion failed in file '$1', line $2", nullptr},
    {1, 1928, "Stack underflow in function $1", nullptr},
    {0, 1930, "Too many save/restore operations", nullptr},
    {1, 1932, "Too many indirect objects (> $1)", nullptr},
    {1, 1934, "Text string too long (> $1)", nullptr},
    {1, 1936, "Error while scanning: Bad digit $1", nullptr},
    {1, 1937, "Error while scanning: Bad hexadecimal digit $1", nullptr},
    {1, 1938, "Error while scanning: Bad base number $1", nullptr},
    {1, 1940, "System IO error (file pointer = NULL, errno = 0); contact " VELLOX_SUPPORT_ADDRESS, nullptr},
    {1, 1950, "Long name is missing at index $1", nullptr},
    {0, 1952, "Can't write to file opened for reading", nullptr},
    {2, 1954, "Error while opening SASLprep profile '$1' (ICU error code $2)", nullptr},
    {4, 1962, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while acquiring mutex: pthread error number $4", nullptr},
    {4, 1963, "Process $1: Thread $2: Mutex '$3': pdc_mt_init_once(): Error while releasing mutex: error number $4", nullptr},
    {1, 1968, "Initialization of shaping engine failed (status: $1)", nullptr},
    {1, 1970, "Illegal document type '$1'", nullptr},
    {1, 1972, "Internal error evaluating checksum of '$1' (boundary error in cut_out())", nullptr},
    {1, 1976, "Internal error evaluating checksum of '$1' ('startxref' not found after trailer)", nullptr},
    {1, 1977, "Internal error evaluating checksum of '$1' (H entry in linearization parameter dictionary is broken)", nullptr},
    {1, 1978, "Internal error evaluating checksum of '$1' (no integer after 'startxref')", nullptr},
    {1, 1979, "Internal error evaluating checksum of '$1' (did not find 'xref' from start of file)", nullptr},
};
// clang-format on
const int pdc_core_errors_count = sizeof pdc_core_errors / sizeof pdc_core_errors[0];

// ---- shape of the table, proved at compile time
// --------------------------------------------------

namespace
{

// Derived from the array itself, so a row added to or removed from pdc_core_errors is covered by
// the three searches below with no second number to keep in step. It has to be a constant
// expression, because those searches run while the file is being compiled.
constexpr int core_errors_count = sizeof pdc_core_errors / sizeof pdc_core_errors[0];

// Rows whose parameter count is larger than the placeholders their text uses: callers
// pass those parameters anyway.
constexpr int given_count_rows[] = {1114, 1478, 1738, 1940};

// Tells first_bad_count which of its two rules applies to a row. A number belongs in
// given_count_rows only while the row's nparms is larger than the highest placeholder in its text:
// 1114 declares 2 parameters but prints only $1, and 1940 declares 1 and prints none. The lookup
// goes from row to list, so a listed number that no longer has a row in the table is never asked
// for and raises no complaint.
constexpr bool has_given_count(int errnum)
{
    // A plain scan needs no order in given_count_rows, so a new number can go anywhere in the
    // list. The scan runs for each table row that first_bad_count visits, but only during
    // compilation, so its cost falls on the build and not on the running library.
    for (int n : given_count_rows)
        if (n == errnum)
            return true;
    // The normal case: the row is held to the strict rule. Row 1116, for example, is not listed,
    // so its 2 parameters must be matched by a text whose highest placeholder is exactly $2.
    return false;
}

// Highest placeholder of a template, or -1 when a "$" is not followed by 1 to 4.
constexpr int highest_placeholder(const char *s)
{
    // Starting at 0 gives a text without placeholders the result 0, which is what a row with
    // nparms 0 needs. "Empty key" (1200) never changes this value, and 0 == 0 passes the count
    // check.
    int highest = 0;
    // Walks up to the terminating zero, so s must not be null. In a constant expression a null
    // pointer here would not give a result at all: the evaluation itself would be rejected by the
    // compiler. That is why first_bad_template tests errmsg before it calls this function.
    for (; *s != 0; ++s)
    {
        // Only "$" has a meaning in a template. Other signs, such as the "%" in "Value $2% for
        // option '$1'" (1417), are ordinary text here, just as make_errmsg copies them unchanged.
        if (*s != '$')
            continue;
        // Reading s[1] stays inside the string: after a final "$" it is the terminating zero,
        // which is below '1' and gives -1. The upper limit matches the four parameters that
        // make_errmsg takes; for "$5" it would print just the digit 5. "$$" is refused too,
        // although check_template accepts it at run time and make_errmsg would print one "$", so a
        // text in this table cannot show a literal dollar sign.
        if (s[1] < '1' || s[1] > '4')
            return -1;
        // Moves onto the digit, which the next test reads; the loop's own step then goes past it.
        // Without this move *s would still be "$", and in ASCII 36 - 48 = -12 would never exceed
        // highest, so each valid text would yield 0. Only one digit is taken: "$12" counts as $1
        // followed by the plain character 2, which is also how make_errmsg prints it.
        ++s;
        // Keeps the maximum and not the last number or the number of hits, since texts may use
        // their parameters in any order and more than once. Row 1434, "Option '$1' has bad $3
        // handle $2", takes highest through 1, 3 and 3, which matches its nparms of 3.
        if (*s - '0' > highest)
            highest = *s - '0';
    }
    // The range is 0 to 4, and a bad "$" has already left with -1. The value tells nothing about
    // gaps: a text that used $2 without $1 would also give 2.
    return highest;
}

// Index of the first row that breaks the rule, -1 when none does.
constexpr int first_bad_number()
{
    // Compares each row with the one before it, which is enough to prove the order of the whole
    // table. Numbers may be skipped, as from 1013 to 1015, because get_error_info searches by
    // comparing numbers and does not compute a row's position from its number.
    for (int i = 0; i < core_errors_count; ++i)
    {
        int n = pdc_core_errors[i].errnum;
        // Strict ascent also excludes duplicates. get_error_info needs it for its binary search,
        // and pdc_register_errtab stops at the first number that does not ascend, which would
        // leave that row and the later ones out of reach. The range keeps the table in one block:
        // 1979 / 1000 * 1000 is 1000, the same as for the first row. The i > 0 test must come
        // before the access to row i - 1, which row 0 does not have. With 1000, 1009, 1008 the
        // result would be 2, the later row of the wrong pair.
        if (n < 1000 || n > 1999 || (i > 0 && n <= pdc_core_errors[i - 1].errnum))
            return i;
    }
    // A row index cannot be negative, so -1 is distinct from each failing row. Index 0 is a real
    // failure, of the first row, so callers have to test for < 0 and not for zero.
    return -1;
}

// Checks each text on its own, without looking at nparms. first_bad_count builds on this result:
// it hands errmsg to highest_placeholder with no null test, and for the rows in given_count_rows
// it would let a -1 from a bad "$" pass.
constexpr int first_bad_template()
{
    // The rows are visited in table order, so the result names the earliest bad text. A second bad
    // row shows up only after the first has been put right.
    for (int i = 0; i < core_errors_count; ++i)
    {
        const pdc_error_info &e = pdc_core_errors[i];
        // The order of the tests matters: the null test has to end the condition before
        // highest_placeholder reads the text. ce_msg must be null because make_errmsg and
        // pdc_append_errmsg prefer it to errmsg when it is set; the text shown would then be one
        // that these checks never looked at. The limit is < 0 and not <= 0, since 0 is the proper
        // result for texts without parameters.
        if (e.errmsg == nullptr || e.ce_msg != nullptr || highest_placeholder(e.errmsg) < 0)
            return i;
    }
    // Each row now has a text that highest_placeholder can read to its end, and that text is the
    // one make_errmsg will use.
    return -1;
}

// Ties the declared parameter count to the text, so that changing one without the other stops the
// build. This is stricter than check_template, which at run time reports only placeholders above
// nparms and would accept a text that uses too few. pdc_errcheck_first_bad applies the same
// equality but knows no exceptions; on this table it would return the index of row 1114, which is
// why the table has searches of its own.
constexpr int first_bad_count()
{
    // Nothing is carried over from one row to the next: each is judged by its own number, count
    // and text, so moving a row cannot change the outcome here. Order is the concern of
    // first_bad_number alone.
    for (int i = 0; i < core_errors_count; ++i)
    {
        const pdc_error_info &e = pdc_core_errors[i];
        // Can be -1 when the text holds a bad "$". An ordinary row then fails below, as its nparms
        // is 0 or more, but a listed row would still pass, since -1 is less than its count. Such a
        // text is caught by first_bad_template.
        int highest = highest_placeholder(e.errmsg);
        // A listed row must declare strictly more parameters than it prints: 1738 gives 1 < 2 and
        // 1940 gives 0 < 1. If the text of 1738 came to use $2 as well, 2 < 2 would fail, and its
        // number would have to leave given_count_rows. The limit of 4 is spelled out only for
        // listed rows, because pdc_error and make_errmsg take four parameters; for the others it
        // follows from equality with a highest placeholder that cannot exceed 4. Row 1000, with $1
        // and $2 in its text, passes as 2 == 2.
        bool ok =
            has_given_count(e.errnum) ? highest < e.nparms && e.nparms <= 4 : highest == e.nparms;
        // Stops at the first mismatch. For a new row this means that either nparms or the text is
        // wrong, or that callers really pass an extra parameter and the number belongs in
        // given_count_rows.
        if (!ok)
            return i;
    }
    // From here on nparms can be relied on as an upper bound for the placeholders in each text, so
    // check_template finds nothing to report when this table is registered.
    return -1;
}

// The search is evaluated by the compiler and leaves no work for program start. The message names
// the rule but not the row; the index is the function's result. A new message has to be inserted
// at its place by number, not added at the end, and cannot use a number above 1999.
static_assert(first_bad_number() < 0, "error numbers must ascend within 1000 to 1999");
// Covers the finished texts, after the preprocessor has put VELLOX_SUPPORT_ADDRESS into row 1940.
// An address set by a product build is therefore checked as well: one with a "$" before a letter
// would stop the build here.
static_assert(first_bad_template() < 0, "every \"$\" must be a placeholder $1 to $4");
// The message states the general rule, while the rows in given_count_rows are held to their own:
// more parameters than placeholders, and four at most. This check is complete only together with
// the one before it, which rejects the bad "$" that a listed row could otherwise carry through.
static_assert(first_bad_count() < 0, "parameter count must equal the highest placeholder");

} // namespace
