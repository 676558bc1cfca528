// The script, language-system and feature tags of OpenType layout and their codes, so that
// option lists and bit sets can carry them as small numbers.
#include "fontfile/tt_truetype.h"

#include <string.h>

// clang-format off
extern const pdc_keyword_entry fnt_script_keylist[] = {
    {"_auto", -1}, {"_none", 0}, {"zyyy", 0},
    {"qaai", 1}, {"arab", 2}, {"armn", 3}, {"beng", 4}, {"bopo", 5}, {"cher", 6}, {"copt", 7},
    {"cyrl", 8}, {"dsrt", 9}, {"deva", 10}, {"ethi", 11}, {"geor", 12}, {"goth", 13},
    {"grek", 14}, {"gujr", 15}, {"guru", 16}, {"hani", 17}, {"hang", 18}, {"hebr", 19},
    {"hira", 20}, {"knda", 21}, {"kana", 22}, {"khmr", 23}, {"laoo", 24}, {"latn", 25},
    {"mlym", 26}, {"mong", 27}, {"mymr", 28}, {"ogam", 29}, {"ital", 30}, {"orya", 31},
    {"runr", 32}, {"sinh", 33}, {"syrc", 34}, {"taml", 35}, {"telu", 36}, {"thaa", 37},
    {"thai", 38}, {"tibt", 39}, {"cans", 40}, {"yiii", 41}, {"tglg", 42}, {"hano", 43},
    {"buhd", 44}, {"tagb", 45}, {"brai", 46}, {"cprt", 47}, {"limb", 48}, {"linb", 49},
    {"osma", 50}, {"shaw", 51}, {"tale", 52}, {"ugar", 53}, {"hrkt", 54}, {"bugi", 55},
    {"glag", 56}, {"khar", 57}, {"sylo", 58}, {"talu", 59}, {"tfng", 60}, {"xpeo", 61},
    {"bali", 62}, {"batk", 63}, {"blis", 64}, {"brah", 65}, {"cham", 66}, {"cirt", 67},
    {"cyrs", 68}, {"egyd", 69}, {"egyh", 70}, {"egyp", 71}, {"geok", 72}, {"hans", 73},
    {"hant", 74}, {"hmng", 75}, {"hung", 76}, {"inds", 77}, {"java", 78}, {"kali", 79},
    {"latf", 80}, {"latg", 81}, {"lepc", 82}, {"lina", 83}, {"mand", 84}, {"maya", 85},
    {"mero", 86}, {"nkoo", 87}, {"orkh", 88}, {"perm", 89}, {"phag", 90}, {"phnx", 91},
    {"plrd", 92}, {"roro", 93}, {"sara", 94}, {"syre", 95}, {"syrj", 96}, {"syrn", 97},
    {"teng", 98}, {"vaii", 99}, {"visp", 100}, {"xsux", 101}, {"zxxx", 102}, {"zzzz", 103},
    {"cari", 104}, {"jpan", 105}, {"lana", 106}, {"lyci", 107}, {"lydi", 108}, {"olck", 109},
    {"rjng", 110}, {"saur", 111}, {"sgnw", 112}, {"sund", 113}, {"moon", 114}, {"mtei", 115},
    {"armi", 116}, {"avst", 117}, {"cakm", 118}, {"kore", 119}, {"kthi", 120}, {"mani", 121},
    {"phli", 122}, {"phlp", 123}, {"phlv", 124}, {"prti", 125}, {"samr", 126}, {"tavt", 127},
    {"zmth", 128}, {"zsym", 129},
    {nullptr, 0}};

// Codes run from 1 to 71 without a gap, and the null row ends the table. The tags are listed with
// three letters, without the blank that pads them to four bytes inside a font. Code 70 appears a
// second time in fnt_misnamed_language_keylist, so renumbering "TRK" here means changing the "TUR"
// row there as well.
extern const pdc_keyword_entry fnt_language_keylist[] = {
    {"_none", 0},
    {"ARA", 1}, {"ASM", 2}, {"BEN", 3}, {"FAR", 4}, {"GUJ", 5}, {"HIN", 6}, {"IWR", 7},
    {"JII", 8}, {"JAN", 9}, {"KAN", 10}, {"KOK", 11}, {"KOR", 12}, {"KSH", 13}, {"MAL", 14},
    {"MAR", 15}, {"MLR", 16}, {"MNI", 17}, {"ORI", 18}, {"SAN", 19}, {"SND", 20}, {"SNH", 21},
    {"SYR", 22}, {"TAM", 23}, {"TEL", 24}, {"THA", 25}, {"URD", 26}, {"ZHP", 27}, {"ZHS", 28},
    {"ZHT", 29}, {"AFK", 30}, {"BEL", 31}, {"BGR", 32}, {"CAT", 33}, {"CHE", 34}, {"COP", 35},
    {"CSY", 36}, {"DAN", 37}, {"DEU", 38}, {"DZN", 39}, {"ELL", 40}, {"ENG", 41}, {"ESP", 42},
    {"ETI", 43}, {"EUQ", 44}, {"FIN", 45}, {"FRA", 46}, {"GAE", 47}, {"HAU", 48}, {"HRV", 49},
    {"HUN", 50}, {"HYE", 51}, {"IND", 52}, {"ITA", 53}, {"KHM", 54}, {"MNG", 55}, {"MTS", 56},
    {"NEP", 57}, {"NLD", 58}, {"PAS", 59}, {"PLK", 60}, {"PTG", 61}, {"ROM", 62}, {"RUS", 63},
    {"SKY", 64}, {"SLV", 65}, {"SQI", 66}, {"SRB", 67}, {"SVE", 68}, {"TIB", 69}, {"TRK", 70},
    {"WEL", 71},
    {nullptr, 0}};

// The codes double as bit numbers in feature sets: the highest one, 82, needs 83 bits counted from
// bit 0, hence at least 11 bytes. The assertion below compares two constants and does not look at
// this table, so a tag added with a higher code also needs FNT_MAX_FEATURE raised to match.
extern const pdc_keyword_entry fnt_feature_keylist[] = {
    {"_none", 0},
    {"afrc", 1}, {"c2pc", 2}, {"c2sc", 3}, {"calt", 4}, {"case", 5}, {"ccmp", 6}, {"clig", 7},
    {"cswh", 8}, {"dlig", 9}, {"dnom", 10}, {"expt", 11}, {"falt", 12}, {"fina", 13},
    {"frac", 14}, {"fwid", 15}, {"hist", 16}, {"hkna", 17}, {"hlig", 18}, {"hngl", 19},
    {"hojo", 20}, {"hwid", 21}, {"init", 22}, {"isol", 23}, {"ital", 24}, {"jp04", 25},
    {"jp78", 26}, {"jp83", 27}, {"jp90", 28}, {"liga", 29}, {"lnum", 30}, {"locl", 31},
    {"medi", 32}, {"mgrk", 33}, {"nalt", 34}, {"nlck", 35}, {"numr", 36}, {"onum", 37},
    {"ordn", 38}, {"ornm", 39}, {"pcap", 40}, {"pkna", 41}, {"pnum", 42}, {"pwid", 43},
    {"qwid", 44}, {"ruby", 45}, {"salt", 46}, {"sinf", 47}, {"smcp", 48}, {"smpl", 49},
    {"ss01", 50}, {"ss02", 51}, {"ss03", 52}, {"ss04", 53}, {"ss05", 54}, {"ss06", 55},
    {"ss07", 56}, {"ss08", 57}, {"ss09", 58}, {"ss10", 59}, {"ss11", 60}, {"ss12", 61},
    {"ss13", 62}, {"ss14", 63}, {"ss15", 64}, {"ss16", 65}, {"ss17", 66}, {"ss18", 67},
    {"ss19", 68}, {"ss20", 69}, {"subs", 70}, {"sups", 71}, {"swsh", 72}, {"titl", 73},
    {"tnam", 74}, {"tnum", 75}, {"trad", 76}, {"twid", 77}, {"unic", 78}, {"vert", 79},
    {"vkna", 80}, {"vrt2", 81}, {"zero", 82},
    {nullptr, 0}};

// Fonts that spell the Turkish language system "TUR" instead of "TRK".
extern const pdc_keyword_entry fnt_misnamed_language_keylist[] = {{"TUR", 70}, {nullptr, 0}};
// clang-format on

static_assert(FNT_FEATURE_BYTES * 8 > FNT_MAX_FEATURE, "feature bit sets hold every code");

// Shared lookup behind the three tag-to-code functions. It relies on each table passed in having a
// "_none" row with code 0, which is how a missing name becomes a valid code instead of a failed
// search.
static int fnt_tag_code(const char *name, const pdc_keyword_entry *table)
{
    // The null test comes first, so the first character is read only from a real string.
    return pdc_get_keycode_ci(name == NULL || *name == 0 ? "_none" : name, table);
}

// Null, an empty name, "_none" and "zyyy" all give 0, and "latn" gives 25. Only the script list
// has an "_auto" row, so -1 is a regular result here and must not be taken for a failure.
int fnt_get_script_code(const char *name)
{
    return fnt_tag_code(name, fnt_script_keylist);
}

// "DEU" gives 38. The spelling "TUR" has no row in this list; a caller that wants to accept it has
// to consult the separate list of misnamed languages.
int fnt_get_language_code(const char *name)
{
    return fnt_tag_code(name, fnt_language_keylist);
}

// "liga" gives 29. A code means nothing without its list: "ital" is feature 24 but script 30.
int fnt_get_feature_code(const char *name)
{
    return fnt_tag_code(name, fnt_feature_keylist);
}

// Reverse of fnt_get_script_code, except that two names share code 0; -1 gives "_auto".
const char *fnt_get_script_name(int code)
{
    // code 0 names "_none", the row before "zyyy"
    return pdc_get_keyword(code, fnt_script_keylist);
}

// Code 70 comes back as "TRK", since the list with the other spelling is not searched.
const char *fnt_get_language_name(int code)
{
    return pdc_get_keyword(code, fnt_language_keylist);
}

// Takes the same numbers that serve as bit positions, so a feature set can be listed by passing
// each set bit's number: 29 gives "liga".
const char *fnt_get_feature_name(int code)
{
    return pdc_get_keyword(code, fnt_feature_keylist);
}
