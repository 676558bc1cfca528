// Text analysis of textflows, line-break classes: the class of a character (the client's
// table, the font's class characters, the built-in rows, quotes by turns) and the pair test.
#include "textflow/pdf_tfanalyze_priv.h"

#include <stdio.h>

#include <unicode/uchar.h>

namespace pdf_tfan
{

// Indexed by the pair type when the result is logged, so the order of the names must follow the
// numeric values of the types.
constexpr const char *breaktype_names[] = {"none", "prohibited", "indirect", "direct"};

// Each code is a single bit, so a reason can hold several at once: 5 is 1 + 4 and reads "newattrs
// sfthyphen". The null entry ends the walk in pdf_reason_words.
constexpr pdc_keyword_entry reason_keylist[] = {
    {"newattrs", 1},  {"hortab", 2},    {"sfthyphen", 4}, {"breakopp", 8}, {"nextline", 16},
    {"nextpara", 32}, {"nextpage", 64}, {"return", 128},  {nullptr, 0}};

// The classes of the characters the analysis meets most: the rows that decide the pair
// table's answers; everything else takes its class from Unicode's line-break property.
static int builtin_class(int u)
{
    // Single characters come first because they are exceptions to the ranges below. The tab would
    // otherwise count as a letter with the other controls, and 0x2007 would get class 4 with the
    // spaces around it instead of 3.
    switch (u)
    {
    case 0x09:
        return 4;
    case 0x20:
        return PDF_CC_SPACE;
    case 0x21:
    case 0x3F:
    case 0x29:
    case 0x5D:
    case 0x7D:
    case 0xAB:
        return PDF_CC_CLOSE;
    case 0x22:
    case 0x27:
        return PDF_CC_QUOTE;
    case 0x23:
    case 0x24:
        return 8;
    case 0x25:
        return 7;
    case 0x26:
        return PDF_CC_LETTER;
    case 0x28:
    case 0x5B:
    case 0x7B:
        return PDF_CC_OPEN;
    case 0x5C:
    case 0x7C:
    case 0x7E:
        return PDF_CC_PUNCT;
    case 0x85:
        return PDF_CC_BREAKMAND;
    case 0xA0:
    case 0x2007:
    case 0x2011:
    case 0x202F:
        return 3;
    case 0xAD:
    case 0x2010:
    case 0x2012:
    case 0x2013:
    case 0x2027:
        return 4;
    case 0x2014:
        return 2;
    case 0x2018:
    case 0x201C:
        return PDF_CC_OPEN;
    case 0x201D:
        return PDF_CC_CLOSE;
    case 0x3001:
    case 0x3002:
    case 0x3009:
    case 0x300D:
    case 0xFF01:
    case 0xFF09:
        return PDF_CC_CLOSE;
    case 0x3008:
    case 0x300C:
    case 0xFF08:
        return PDF_CC_OPEN;
    case 0x3041:
    case 0x30FC:
        return PDF_CC_PUNCT;
    case 0xFFFE:
        return PDF_CC_BREAKMAND;
    case 0xFFFF:
        return PDF_CC_DEFAULT;
    default:
        break;
    }
    if (u < 0x20)
        return u >= 0x0A && u <= 0x0D ? PDF_CC_BREAKMAND : PDF_CC_LETTER;
    if (u >= 0x2A && u <= 0x2F)
        return PDF_CC_PUNCT;
    if (u >= 0x30 && u <= 0x39)
        return 5;
    if (u >= 0x3A && u <= 0x3E)
        return PDF_CC_PUNCT;
    // What is left of ASCII here: the letters, and signs such as 0x40 and 0x5F that no case or
    // range above took.
    if (u < 0x80)
        return PDF_CC_LETTER;
    if (u >= 0x2000 && u <= 0x200B)
        return 4;
    // The last range takes in the Hangul syllables too. Left to the property switch, they would
    // fall to its default and become letters.
    if ((u >= 0x2E80 && u <= 0x3000) || (u >= 0x3200 && u <= 0x4DBF) ||
        (u >= 0x4E00 && u <= 0xD7FF))
        return PDF_CC_IDEOGRAPHIC;
    // Unicode has more line-break classes than the pair table, so several share one result, and
    // those without a case, combining marks for instance, count as letters.
    switch (u_getIntPropertyValue(u, UCHAR_LINE_BREAK))
    {
    case U_LB_MANDATORY_BREAK:
    case U_LB_CARRIAGE_RETURN:
    case U_LB_LINE_FEED:
    case U_LB_NEXT_LINE:
        return PDF_CC_BREAKMAND;
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
    case U_LB_EXCLAMATION:
        return PDF_CC_CLOSE;
    case U_LB_OPEN_PUNCTUATION:
        return PDF_CC_OPEN;
    case U_LB_BREAK_BOTH:
        return 2;
    case U_LB_GLUE:
    case U_LB_WORD_JOINER:
        return 3;
    case U_LB_BREAK_AFTER:
    case U_LB_ZWSPACE:
        return 4;
    case U_LB_NUMERIC:
        return 5;
    case U_LB_POSTFIX_NUMERIC:
        return 7;
    case U_LB_PREFIX_NUMERIC:
        return 8;
    case U_LB_INFIX_NUMERIC:
    case U_LB_HYPHEN:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_NONSTARTER:
        return PDF_CC_PUNCT;
    case U_LB_IDEOGRAPHIC:
        return PDF_CC_IDEOGRAPHIC;
    default:
        return PDF_CC_LETTER;
    }
}

// Binary search, so the table must ascend by u. The result -3 means no entry, which is also the
// answer for a table of fewer than two entries.
static int lookup_class(const pdf_charclass_entry *t, int n, int u)
{
    if (n < 2)
        return -3;
    int lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (t[mid].u == u)
            return t[mid].cls;
        if (t[mid].u < u)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -3;
}

// Class of a BMP value under the current font and class tables, quotes not yet resolved.
int font_class(pdf_textflow *tf, int u)
{
    // a character of the font's own breaks like the character it stands for
    if (tf->cur.to.font >= 0)
        u = pdf_get_font_classchar(tf->p, pdf_get_font(tf->p, tf->cur.to.font), u);
    // The client's table wins over the built-in rows. An entry of PDF_CC_DEFAULT hands its
    // character back to them, just as a missing entry does.
    int cls = lookup_class(tf->charclasses, tf->ncharclasses, u);
    if (cls == -3 || cls == PDF_CC_DEFAULT)
        cls = builtin_class(u);
    return cls;
}

// A quote opens and closes by turns: the class it takes this time.
int quote_class(pdf_textflow *tf, int u, int cls)
{
    if (cls != PDF_CC_QUOTE)
        return cls;
    // The double quote 0x22 has its own state and all other quotes share the second, so an
    // apostrophe inside double quotes does not disturb their turns.
    int k = u == 0x22 ? 0 : 1;
    // With the state at 0 the first quote opens and sets it to 1, and the next closes and resets
    // it. The state outlives the call, so asking twice about the same quote puts the later ones
    // out of step.
    cls = tf->st.quotestate[k] ? PDF_CC_CLOSE : PDF_CC_OPEN;
    tf->st.quotestate[k] = !tf->st.quotestate[k];
    return cls;
}

} // namespace pdf_tfan

using namespace pdf_tfan;

const char *pdf_charclass_name(int cls)
{
    if (cls == PDF_CC_SPACE)
        return "space";
    const char *w = pdc_get_keyword(cls, charclass_keylist);
    return w != nullptr ? w : "?";
}

// The buffer needs room for at least the terminating zero, which is written before size is looked
// at.
const char *pdf_reason_words(char *buf, size_t size, int reason)
{
    buf[0] = 0;
    size_t o = 0;
    for (const pdc_keyword_entry *k = reason_keylist; k->word != nullptr; ++k)
        if (reason & k->code)
        {
            int w = snprintf(buf + o, size - o, "%s%s", o > 0 ? " " : "", k->word);
            // snprintf returns the length it wanted, so a result that reaches the room left means
            // the word was cut. The text stays terminated: with size 10 and reason 3, "newattrs"
            // takes 8 and only the blank of " hortab" still fits.
            if (w < 0 || (size_t)w >= size - o)
                break;
            o += (size_t)w;
        }
    return buf;
}

// Not a plain query: a quote advances the state in tf, so call it once per character, in text
// order.
int pdf_get_charclass(pdf_textflow *tf, int u)
{
    // Values beyond the BMP skip the font and the class tables altogether.
    if (u >= 0x10000)
        return PDF_CC_LETTER;
    return quote_class(tf, u, font_class(tf, u));
}

int pdf_check_class_pair(pdf_textflow *tf, int prev, int cur, int spaces, int log)
{
    // Stands when either class lies outside 0 to 11, which also keeps the table from being indexed
    // out of bounds.
    int type = bt_indirect;
    if (cur >= 0 && cur <= 11 && prev >= 0 && prev <= 11)
        type = pairtypes.t[prev][cur];
    // The log argument only picks the lead-in, a new indented entry or a continuation after a
    // comma; whether anything is written depends on logg5.
    if (tf->logg5)
        pdc_logg(tf->p->pdc, "%sclass pair [%s,%d,%s] ==> %s break\n", log ? "\t\t\t" : ", ",
                 pdf_charclass_name(prev), spaces, pdf_charclass_name(cur), breaktype_names[type]);
    return type_breaks(type, spaces);
}
