// PDF version codes and their texts.
#include "options/pdc_optlist.h"

// Turns a numeric PDF version code into its text through a keyword table, where 1.7 with extension
// level 3 is 173 and 2.0 is 200.
const pdc_keyword_entry pdc_compatibility_keylist[] = {
    {"1.0", 100},     {"1.1", 110},     {"1.2", 120},     {"1.3", 130},     {"1.4", 140},
    {"1.5", 150},     {"1.6", 160},     {"1.7", 170},     {"1.7ext1", 171}, {"1.7ext2", 172},
    {"1.7ext3", 173}, {"1.7ext4", 174}, {"1.7ext5", 175}, {"1.7ext6", 176}, {"1.7ext7", 177},
    {"1.7ext8", 178}, {"1.7ext9", 179}, {"2.0", 200},     {nullptr, 0},
};

const char *pdc_get_pdfversion(int compatibility)
{
    const char *text = pdc_get_keyword(compatibility, pdc_compatibility_keylist);
    // A code outside the table, such as 180, gives the fixed text instead of null.
    return text != nullptr ? text : "Unknown PDF version";
}
