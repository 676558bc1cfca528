// Tolerant comparison of XMP names and the predefined value types of PDF/A extension
// schemas.
#include "xmp/pdc_xmp_priv.h"

#include <stdio.h>
#include <string.h>

// Bytes 0..32 are skipped on both sides; bytes from 128 up take part like any other, so a
// non-ASCII name never equals its ASCII remnant. Two texts without any compared byte are
// not equal.
pdc_bool pdc_xmp_compare_text(const char *a, const char *b, int casesensitive)
{
    // A null text equals nothing, not even another null, so callers may pass an absent name.
    if (a == nullptr || b == nullptr)
        return pdc_false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    int pairs = 0;
    for (;;)
    {
        while (*p != 0 && *p <= 32)
            ++p;
        while (*q != 0 && *q <= 32)
            ++q;
        // Both texts must run out together and at least one pair must have been compared. "Lang
        // Alt" and "langalt" match without case after seven pairs, while "Text" against "Text 1"
        // stops with "1" left over and fails.
        if (*p == 0 || *q == 0)
            return *p == 0 && *q == 0 && pairs > 0;
        int x = *p++, y = *q++;
        if (!casesensitive)
        {
            x = pdc_tolower(x);
            y = pdc_tolower(y);
        }
        if (x != y)
            return pdc_false;
        ++pairs;
    }
}

namespace
{

// Bit 0x001 marks a valid row and 0x002 asks for a comparison with case. Bits 0x010, 0x020 and
// 0x040 admit the forms "Choice of", "Open Choice of" and "Closed Choice of"; 0x100, 0x200 and
// 0x400 admit alt, bag and seq arrays. 0x771 therefore takes all these forms, 0x701 takes arrays
// without choices, and 0x101 takes alt only. A row's position is the index the search returns.
constexpr pdc_xmp_type_entry xmp_standard_types_list[] = {
    {"Text", 0x771},
    {"Date", 0x771},
    {"Integer", 0x771},
    {"AgentName", 0x701},
    {"Boolean", 0x001},
    {"Choice", 0x001},
    {"Alt", 0x001},
    {"Bag", 0x001},
    {"Seq", 0x001},
    {"Lang Alt", 0x101},
    {"Rational", 0x771},
    {"Real", 0x771},
    {"URI", 0x771},
    {"URL", 0x771},
    {"Version", 0x771},
    {"XPath", 0x771},
    {"CFAPattern", 0x701},
    {"DeviceSettings", 0x701},
    {"Dimensions", 0x701},
    {"Flash", 0x701},
    {"GPSCoordinate", 0x701},
    {"Job", 0x701},
    {"Locale", 0x701},
    {"MIMEType", 0x701},
    {"OECF_SFR", 0x701},
    {"ProperName", 0x771},
    {"RenditionClass", 0x701},
    {"ResourceEvent", 0x701},
    {"ResourceRef", 0x701},
    {"Thumbnail", 0x771},
    {"", 0},
};

// The search loop has no bound but mask 0, so a row with mask 0 before the end would hide the rows
// behind it, and a missing terminator would let the loop run past the array.
constexpr bool types_end_in_terminator()
{
    int n = sizeof xmp_standard_types_list / sizeof xmp_standard_types_list[0];
    for (int i = 0; i < n - 1; ++i)
        if ((xmp_standard_types_list[i].mask & 1) == 0)
            return false;
    return xmp_standard_types_list[n - 1].mask == 0;
}
static_assert(types_end_in_terminator(), "every type row is valid and the list ends in mask 0");

// Compares "<a> <b> <c>" (null parts left out) with text; the candidate is built in a
// local buffer, names longer than it never match.
bool match_candidate(const char *text, const char *p1, const char *p2, const char *p3,
                     const char *name, int mask)
{
    char buf[512];
    // For the parts "alt", null and "Choice of" with the name "Text" this yields "alt Choice of
    // Text". The result n is the full length wanted, so a cut-off candidate is recognised by n
    // reaching the buffer size.
    int n = snprintf(buf, sizeof buf, "%s%s%s%s%s%s%s", p1 ? p1 : "", p1 ? " " : "", p2 ? p2 : "",
                     p2 ? " " : "", p3 ? p3 : "", p3 ? " " : "", name);
    if (n < 0 || (size_t)n >= sizeof buf)
        return false;
    return pdc_xmp_compare_text(buf, text, mask & 0x002);
}

// The prefix is null for a plain choice or the array kind for an array of choices, so "Open Choice
// of Integer" and "seq Open Choice of Integer" pass through the same three tests.
bool match_choice(const char *prefix, const pdc_xmp_type_entry *e, const char *text)
{
    if ((e->mask & 0x010) && match_candidate(text, prefix, nullptr, "Choice of", e->name, e->mask))
        return true;
    if ((e->mask & 0x020) && match_candidate(text, prefix, "Open", "Choice of", e->name, e->mask))
        return true;
    if ((e->mask & 0x040) && match_candidate(text, prefix, "Closed", "Choice of", e->name, e->mask))
        return true;
    return false;
}

bool match_array_choice(const pdc_xmp_type_entry *e, const char *text)
{
    return ((e->mask & 0x100) && match_choice("alt", e, text)) ||
           ((e->mask & 0x200) && match_choice("bag", e, text)) ||
           ((e->mask & 0x400) && match_choice("seq", e, text));
}

} // namespace

pdc_bool pdc_xmp_match_array_type(pdc_xmp *, const pdc_xmp_type_entry *e, const char *text)
{
    return ((e->mask & 0x100) &&
            match_candidate(text, "alt", nullptr, nullptr, e->name, e->mask)) ||
           ((e->mask & 0x200) &&
            match_candidate(text, "bag", nullptr, nullptr, e->name, e->mask)) ||
           ((e->mask & 0x400) && match_candidate(text, "seq", nullptr, nullptr, e->name, e->mask));
}

// Index of the first predefined value type that accepts the text, or -1. Does not raise.
int pdc_xmp_find_standard_type(pdc_xmp *xmp, const char *text)
{
    if (text == nullptr)
        return -1;
    for (int i = 0; xmp_standard_types_list[i].mask != 0; ++i)
    {
        const pdc_xmp_type_entry *e = &xmp_standard_types_list[i];
        if (pdc_xmp_compare_text(text, e->name, e->mask & 0x002))
            return i;
        // An array of choices needs a bit from both groups, which is why it is tried only inside
        // this branch. "Seq Choice of Date" fails on the Text row and is accepted by the Date row,
        // giving 1.
        if (e->mask & 0x0F0)
        {
            if (match_choice(nullptr, e, text))
                return i;
            if ((e->mask & 0xF00) &&
                (match_array_choice(e, text) || pdc_xmp_match_array_type(xmp, e, text)))
                return i;
        }
        else if ((e->mask & 0xF00) && pdc_xmp_match_array_type(xmp, e, text))
            return i;
    }
    return -1;
}
