// Text analysis of textflows: inline option lists cut out of the text, fragments converted
// into glyph units, spaces and controls turned into breakpoints, line-break classes, macros
// and character mappings.
#include "textflow/pdf_tf_priv.h"

#include <string.h>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "font/pdf_font.h"
#include "options/pdc_convert.h"
#include "options/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "text/pdf_textconv.h"

namespace
{

// Break types of the pair table.
enum
{
    bt_none = 0,
    bt_prohibited = 1,
    bt_indirect = 2,
    bt_direct = 3
};
constexpr const char *breaktype_names[] = {"none", "prohibited", "indirect", "direct"};

// Row: class of the previous character, column: class of the current one; '%' indirect,
// '-' prohibited, '/' direct.
constexpr const char breakpairs[12][13] = {
    "%-/%-%/%%%//", // letter
    "/-/%-//-/%//", // close
    "/--%////////", // emdash
    "%-%%%%%-%%%%", // glue
    "/-/%%///////", // breakopp
    "%-/%-%/-/-//", // number
    "------------", // open
    "/-/%-//-/%//", // postfix
    "%-/%--%//-%%", // prefix
    "/-/%-%%//-//", // punct
    "/-/%-//%/-//", // ideographic
    "///%-//%/-//", // space
};

// The pair table as break types, indexed the same way.
struct pair_types
{
    pdc_byte t[12][12];
};
constexpr pair_types make_pair_types()
{
    pair_types r{};
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 12; ++k)
            r.t[i][k] = breakpairs[i][k] == '/'   ? bt_direct
                        : breakpairs[i][k] == '-' ? bt_prohibited
                                                  : bt_indirect;
    return r;
}
constexpr pair_types pairtypes = make_pair_types();

// Whether a pair of break type `type` with `spaces` spaces between them allows a break.
inline bool type_breaks(int type, int spaces)
{
    return type == bt_direct || (type == bt_indirect && spaces > 0);
}

// Whether classes prev and cur (both 0 to 11) with `spaces` spaces between them allow a break.
inline bool pair_breaks(int prev, int cur, int spaces)
{
    return type_breaks(pairtypes.t[prev][cur], spaces);
}

constexpr pdc_keyword_entry charclass_keylist[] = {
    {"default", -2}, {"breakmand", -1}, {"letter", 0},       {"close", 1}, {"emdash", 2},
    {"glue", 3},     {"breakopp", 4},   {"number", 5},       {"open", 6},  {"postfix", 7},
    {"prefix", 8},   {"punct", 9},      {"ideographic", 10}, {nullptr, 0}};
static_assert(pdc_keytable_ok(charclass_keylist));

constexpr pdc_keyword_entry none_keylist[] = {{"none", 0}, {nullptr, 0}};

constexpr pdc_keyword_entry reason_keylist[] = {
    {"newattrs", 1},  {"hortab", 2},    {"sfthyphen", 4}, {"breakopp", 8}, {"nextline", 16},
    {"nextpara", 32}, {"nextpage", 64}, {"return", 128},  {nullptr, 0}};

// The classes of the characters the analysis meets most: the rows that decide the pair
// table's answers; everything else takes its class from Unicode's line-break property.
int builtin_class(int u)
{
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
    if (u < 0x80)
        return PDF_CC_LETTER;
    if (u >= 0x2000 && u <= 0x200B)
        return 4;
    if ((u >= 0x2E80 && u <= 0x3000) || (u >= 0x3200 && u <= 0x4DBF) ||
        (u >= 0x4E00 && u <= 0xD7FF))
        return PDF_CC_IDEOGRAPHIC;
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

int lookup_class(const pdf_charclass_entry *t, int n, int u)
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

void log_breakpoint(pdf_textflow *tf, int i, const char *label)
{
    if (!tf->logg3)
        return;
    const pdf_breakpoint *bp = &tf->bps[i];
    char words[128];
    pdc_logg(tf->p->pdc,
             "\t\t\tbreakpoint[%d] [%s]:\n\t\t\t\treason     = %d (%s)\n\t\t\t\tnumspaces  = %d\n"
             "\t\t\t\ttextcursor = %d\n\t\t\t\tattributes = %s\n",
             i, label, bp->reason, pdf_reason_words(words, sizeof words, bp->reason), bp->numspaces,
             bp->position, bp->attrs != nullptr ? "yes" : "no");
}

void grow_text(pdf_textflow *tf, size_t need)
{
    pdc_core *pdc = tf->p->pdc;
    if (need <= (size_t)tf->text_capacity)
        return;
    if (need > (size_t)PDF_TF_MAXUNITS)
        pdc_error(pdc, 1117, pdc_errprintf(pdc, "%zu", need),
                  pdc_errprintf(pdc, "%d", PDF_TF_MAXUNITS), nullptr, nullptr);
    // doubling keeps a long text linear in its size
    size_t cap = (size_t)tf->text_capacity * 2;
    if (cap < need)
        cap = need;
    if (cap > (size_t)PDF_TF_MAXUNITS)
        cap = PDF_TF_MAXUNITS;
    if (cap < 64)
        cap = 64;
    tf->text = static_cast<pdc_ushort *>(
        pdc_realloc(pdc, tf->text, cap * sizeof(pdc_ushort), "pdf_textflow text"));
    tf->text_capacity = (int)cap;
}

void put_unit(pdf_textflow *tf, pdc_ushort u)
{
    if (tf->text_len >= tf->text_capacity)
        grow_text(tf, (size_t)tf->text_len + 1);
    tf->text[tf->text_len++] = u;
}

// The classes that break directly after class `prev`, one bit each.
struct direct_masks
{
    pdc_uint32 m[12];
};
constexpr direct_masks make_direct_masks()
{
    direct_masks r{};
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 12; ++k)
            if (pairtypes.t[i][k] == bt_direct)
                r.m[i] |= 1u << k;
    return r;
}
constexpr direct_masks directmasks = make_direct_masks();
constexpr direct_masks nomasks{}; // avoidbreak

// What one fragment already looked up, by value: its font and class tables stay the same
// over the fragment, and a text repeats few characters.
struct frag_memo
{
    int glyph[256]; // unit, -1 unknown
    int glyph_u[256];
    int wcls[256]; // word_class of glyph_u
    int cls_u[256]; // Unicode value, -1 unknown
    int cls[256];
};

// Pending state of one fragment. The previous class and the breakpoint of the last control are
// the flow's (tf->st), held here while the fragment is decomposed: begin_fragment and
// end_fragment move them.
struct frag_state
{
    int pending;
    int spaces;
    int glue;
    int prevclass;
    int lastbreak;
    bool avoid;              // avoidbreak
    const pdc_uint32 *masks; // direct breaks after each class, none under avoidbreak
    int prevchar;
    int repeat;
    frag_memo *memo;
};

void begin_fragment(const pdf_textflow *tf, frag_state *st)
{
    *st = frag_state{};
    st->prevclass = tf->st.prevclass;
    st->lastbreak = tf->st.lastbreak_index;
    st->avoid = tf->cur.tf.avoidbreak != 0;
    st->masks = st->avoid ? nomasks.m : directmasks.m;
    st->prevchar = -1;
}

void end_fragment(pdf_textflow *tf, const frag_state *st)
{
    tf->st.prevclass = st->prevclass;
    tf->st.lastbreak_index = st->lastbreak;
}

// After a stored character nothing is pending, so the characters that follow it in its word
// need no breakpoint work: a class from 0 to 11 that does not break directly after the class
// before it only becomes the previous class (`prev`, in and out; `masks` those of the
// fragment). `class_of(k)` gives that class of unit k, or a value above 11 for a unit that
// needs the full step; `take(k)` stores unit k; `take_run(i, c)` stores the units of class c
// that follow unit i and returns the index of the last one (i when none is). Returns the index
// of the last unit taken (i when none was).
template <typename ClassOf, typename Take, typename TakeRun>
int continue_word(int &prev, const pdc_uint32 *masks, int i, int end, ClassOf &&class_of,
                  Take &&take, TakeRun &&take_run)
{
    pdc_uint32 direct = prev >= 0 ? masks[prev] : 0;
    for (;;)
    {
        // a run of one class that does not break after itself needs no pair test
        if (prev >= 0 && !((direct >> prev) & 1))
            i = take_run(i, (unsigned)prev);
        if (i + 1 >= end)
            break;
        unsigned c = (unsigned)class_of(i + 1);
        if (c > 11 || (direct >> c) & 1)
            break;
        direct = masks[c];
        prev = (int)c;
        take(++i);
    }
    return i;
}

// continue_word with runs taken unit by unit.
template <typename ClassOf, typename Take>
int continue_word(int &prev, const pdc_uint32 *masks, int i, int end, ClassOf &&class_of,
                  Take &&take)
{
    auto take_run = [&](int k, unsigned c)
    {
        for (; k + 1 < end && (unsigned)class_of(k + 1) == c; ++k)
            take(k + 1);
        return k;
    };
    return continue_word(prev, masks, i, end, class_of, take, take_run);
}

// The value of a delimiter in the text's format: the bytes to look for.
int delimiter_bytes(pdf_textflow *tf, int format, pdc_ushort c, int begin, pdc_byte *out)
{
    pdc_core *pdc = tf->p->pdc;
    // every fragment looks its delimiters up again: the message text only when it raises
    auto hex = [&]() { return pdc_errprintf(pdc, "%04X", c); };
    if (!begin && (c == '{' || c == '}'))
        pdc_error(pdc, PDF_E_TEXT_ENDCHAR_NOTALLOWED, hex(), nullptr, nullptr, nullptr);
    switch (format)
    {
    case pdc_tf_utf16:
    case pdc_tf_utf16be:
    case pdc_tf_utf16le:
    case pdc_tf_bytes2:
    {
        bool le = format == pdc_tf_utf16le;
        out[0] = le ? (pdc_byte)(c & 0xFF) : (pdc_byte)(c >> 8);
        out[1] = le ? (pdc_byte)(c >> 8) : (pdc_byte)(c & 0xFF);
        return 2;
    }
    case pdc_tf_utf8:
    {
        // a character beyond ASCII is searched as its UTF-8 sequence
        if (c >= 0xD800 && c <= 0xDFFF)
            pdc_error(pdc, begin ? PDF_E_TEXT_BEGINCHAR_UTF8 : PDF_E_TEXT_ENDCHAR_UTF8, hex(),
                      nullptr, nullptr, nullptr);
        return pdf_tf_encode_utf8(c, reinterpret_cast<char *>(out));
    }
    default:
        if (c > 0xFF)
            pdc_error(pdc, begin ? PDF_E_TEXT_BEGINCHAR_8BIT : PDF_E_TEXT_ENDCHAR_8BIT, hex(),
                      nullptr, nullptr, nullptr);
        out[0] = (pdc_byte)c;
        return 1;
    }
}

// Position of the delimiter at or after `from` (step of one unit), -1 when absent.
long find_delimiter(const pdc_byte *s, long from, long len, const pdc_byte *d, int dn, int step)
{
    if (step == 1)
    {
        // a long text without inline lists is searched once to its end
        for (long i = from; i + dn <= len; ++i)
        {
            const void *at = memchr(s + i, d[0], (size_t)(len - dn + 1 - i));
            if (at == nullptr)
                return -1;
            i = static_cast<const pdc_byte *>(at) - s;
            if (dn == 1 || memcmp(s + i, d, (size_t)dn) == 0)
                return i;
        }
        return -1;
    }
    for (long i = from; i + dn <= len; i += step)
        if (s[i] == d[0] && (dn == 1 || memcmp(s + i, d, (size_t)dn) == 0))
            return i;
    return -1;
}

int fragment_format(pdf_textflow *tf, const pdc_byte *s, int len, int *bom)
{
    pdf_text_options *to = &tf->cur.to;
    int codesize = 1;
    if (to->font >= 0)
        codesize = pdf_get_font(tf->p, to->font)->codesize;
    int f = pdf_get_textstring_format(codesize, s, len, to->textformat, bom);
    if (f == pdc_tf_auto || f == pdc_tf_auto2)
        f = pdc_tf_bytes;
    return f;
}

// Class of a BMP value under the current font and class tables, quotes not yet resolved.
int font_class(pdf_textflow *tf, int u)
{
    // a character of the font's own breaks like the character it stands for
    if (tf->cur.to.font >= 0)
        u = pdf_get_font_classchar(tf->p, pdf_get_font(tf->p, tf->cur.to.font), u);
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
    int k = u == 0x22 ? 0 : 1;
    cls = tf->st.quotestate[k] ? PDF_CC_CLOSE : PDF_CC_OPEN;
    tf->st.quotestate[k] = !tf->st.quotestate[k];
    return cls;
}

// Makes room for more breakpoints. Raises 1000, 1117.
void grow_breakpoints(pdf_textflow *tf)
{
    pdc_core *pdc = tf->p->pdc;
    if (tf->bpcap >= 0x3FFFFFFF)
        pdc_error(pdc, PDF_E_TEXTFLOW_TOO_MANY_BREAKPOINTS, pdc_errprintf(pdc, "%d", tf->bpcap),
                  nullptr, nullptr, nullptr);
    int cap = tf->bpcap < 256 ? 256 : tf->bpcap * 2;
    tf->bps = static_cast<pdf_breakpoint *>(pdc_realloc(
        pdc, tf->bps, (size_t)cap * sizeof(pdf_breakpoint), "pdf_textflow breakpoints"));
    tf->bpcap = cap;
}

// Appends one breakpoint of at most 255 spaces at the text cursor; returns its index.
// Raises 1000, 1117.
inline int append_breakpoint(pdf_textflow *tf, int reason, int ns, const char *label)
{
    if (tf->nbps == tf->bpcap)
        grow_breakpoints(tf);
    int last = tf->nbps++;
    pdf_breakpoint *bp = &tf->bps[last];
    bp->position = tf->text_len;
    bp->reason = (pdc_byte)reason;
    bp->numspaces = (pdc_byte)ns;
    bp->attrs = nullptr;
    log_breakpoint(tf, last, label);
    return last;
}

// pdf_add_breakpoint, the common case of a few spaces without a call.
inline int add_breakpoint(pdf_textflow *tf, int reason, int numspaces, const char *label)
{
    if (numspaces > 255)
        return pdf_add_breakpoint(tf, reason, numspaces, label);
    tf->st.numspaces_total += numspaces;
    return append_breakpoint(tf, reason, numspaces, label);
}

// The pair test of a character of class `cls` (quotes resolved) against the previous class.
inline void mark_break(pdf_textflow *tf, frag_state *st, int cls)
{
    if (cls == PDF_CC_BREAKMAND)
    {
        st->pending |= PDF_BP_NEXTLINE;
        cls = -1;
    }
    else if (st->prevclass >= 0 && !st->avoid && !st->glue && cls >= 0)
    {
        int spaces = st->spaces;
        if (st->lastbreak >= 0)
            spaces += tf->bps[st->lastbreak].numspaces;
        if (tf->logg5 ? pdf_check_class_pair(tf, st->prevclass, cls, spaces, 1)
                      : pair_breaks(st->prevclass, cls, spaces))
            st->pending |= PDF_BP_BREAKOPP;
    }
    st->prevclass = cls;
}

// The breakpoint before a stored character: its spaces, or the break opportunity its pair
// test found, merged into the breakpoint the text's last control made.
__attribute__((always_inline)) inline void break_before(pdf_textflow *tf, frag_state *st)
{
    if (st->spaces > 0)
    {
        add_breakpoint(tf, st->pending, st->spaces, "between characters");
    }
    else if (st->pending & PDF_BP_BREAKOPP)
    {
        if (st->lastbreak >= 0)
        {
            tf->bps[st->lastbreak].reason |= (pdc_byte)st->pending;
            log_breakpoint(tf, st->lastbreak, "merged breakpoint");
        }
        else
        {
            add_breakpoint(tf, st->pending, 0, "between characters");
        }
    }
}

// After a stored character nothing is pending.
inline void char_stored(frag_state *st)
{
    st->pending = 0;
    st->spaces = 0;
    st->glue = 0;
    st->lastbreak = -1;
}

// Class of a value with its pair test against the previous class.
void classify(pdf_textflow *tf, frag_state *st, int u)
{
    int cls;
    frag_memo *m = st->memo;
    if (m != nullptr && u >= 0 && u < 0x10000)
    {
        int k = u & 0xFF;
        if (m->cls_u[k] != u)
        {
            m->cls_u[k] = u;
            m->cls[k] = font_class(tf, u);
        }
        cls = quote_class(tf, u, m->cls[k]);
    }
    else
        cls = pdf_get_charclass(tf, u);
    mark_break(tf, st, cls);
}

// One stored character: breakpoint before it, then its units.
void store_char(pdf_textflow *tf, frag_state *st, int u, pdc_ushort u0, int n, pdc_ushort u1)
{
    classify(tf, st, u);
    break_before(tf, st);
    put_unit(tf, u0);
    if (n == 2)
        put_unit(tf, u1);
    if (tf->logg5)
        pdc_logg(tf->p->pdc, "\t\t\tGID:%d,U+%04X at %d\n", u0, u, tf->text_len - n);
    char_stored(st);
}

// A control character or a space: pending reasons.
void control_char(pdf_textflow *tf, frag_state *st, int u)
{
    switch (u)
    {
    case 0x0A:
    case 0x0D:
    case 0x85:
    case 0x2029:
        st->pending |= PDF_BP_NEXTPARA;
        st->prevclass = PDF_CC_BREAKMAND;
        break;
    case 0x0B:
    case 0x2028:
        st->pending |= PDF_BP_NEXTLINE;
        st->prevclass = PDF_CC_BREAKMAND;
        break;
    case 0x0C:
        st->pending |= PDF_BP_NEXTPAGE;
        st->prevclass = PDF_CC_BREAKMAND;
        break;
    case 0x09:
        st->pending |= PDF_BP_HORTAB;
        st->prevclass = PDF_CC_DEFAULT;
        break;
    case 0xAD:
        st->pending |= PDF_BP_SFTHYPHEN;
        st->prevclass = PDF_CC_DEFAULT;
        break;
    default:
        return;
    }
    int only = st->pending & ~(PDF_BP_HORTAB | PDF_BP_SFTHYPHEN | PDF_BP_BREAKOPP);
    if (only == 0 && !st->avoid)
    {
        st->pending |= PDF_BP_BREAKOPP;
        if (st->lastbreak >= 0)
        {
            pdf_breakpoint *bp = &tf->bps[st->lastbreak];
            bp->reason |= PDF_BP_BREAKOPP | (st->pending & PDF_BP_SFTHYPHEN);
            st->pending &= ~PDF_BP_SFTHYPHEN;
            if (st->spaces == 0)
                st->pending &= ~PDF_BP_BREAKOPP;
            log_breakpoint(tf, st->lastbreak, "merged breakpoint");
        }
    }
    else if ((st->pending & PDF_BP_NEXTPAGE) && tf->nbps > 0 &&
             (tf->bps[tf->nbps - 1].reason & PDF_BP_NEXTPARA) && st->spaces == 0)
    {
        tf->bps[tf->nbps - 1].reason |= PDF_BP_NEXTPAGE;
        st->pending &= ~PDF_BP_NEXTPAGE;
        log_breakpoint(tf, tf->nbps - 1, "merged breakpoint");
    }
    if (st->pending != 0)
    {
        st->lastbreak =
            pdf_add_breakpoint(tf, st->pending, st->spaces, "at control character");
        st->pending = 0;
        st->spaces = 0;
    }
    st->glue = 0;
}

// Character mapping of a value: how many copies to store (0 removes it), the glyph in *g.
int map_char(pdf_textflow *tf, pdf_font *font, frag_state *st, int *u, pdc_ushort *g)
{
    for (int i = 0; i < tf->ncharmaps; ++i)
    {
        const pdf_charmap_entry *e = &tf->charmaps[i];
        if (e->from != *u)
            continue;
        if (e->to != e->from)
        {
            pdc_ushort ng = pdf_text_unicode2glyph(tf->p, font, e->to, 0);
            if (ng == 0)
            {
                pdc_warning(tf->p->pdc, 2590, pdc_errprintf(tf->p->pdc, "%04X", e->to),
                            font->apiname != nullptr ? font->apiname : font->ft.name, nullptr,
                            nullptr);
            }
            else
            {
                *u = e->to;
                *g = ng;
            }
        }
        if (e->count < 0)
        {
            if (st->prevchar == *u)
                ++st->repeat;
            else
                st->repeat = 1;
            return st->repeat <= -e->count ? 1 : 0;
        }
        return e->count;
    }
    return 1;
}

// The Unicode value of a unit of the font (its space glyph, a marker value or a glyph).
int unit_unicode(PDF *p, pdf_font *font, pdc_ushort g)
{
    int u = pdf_text_glyph2unicode(p, font, g);
    return u < 0 ? 0xFFFD : u;
}

// Break opportunities of Unicode's line-break rules over one fragment's characters: every
// boundary ICU reports where the analysis found none gets one, in a single merge pass.
void add_icu_breaks(pdf_textflow *tf, const pdc_ushort *chars, const int *cursor, int nchars,
                    int firstbp)
{
    pdc_core *pdc = tf->p->pdc;
    if (nchars < 2)
        return;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *bi = ubrk_open(UBRK_LINE, tf->cur.tf.locale[0] ? tf->cur.tf.locale : "",
                                   reinterpret_cast<const UChar *>(chars), nchars, &status);
    if (U_FAILURE(status))
    {
        if (bi != nullptr)
            ubrk_close(bi);
        return;
    }
    int *pos = static_cast<int *>(
        pdc_malloc_tmp(pdc, (size_t)nchars * sizeof(int), "tf icu breaks", nullptr, nullptr));
    int npos = 0;
    for (int b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi))
        if (b > 0 && b < nchars && ubrk_getRuleStatus(bi) < UBRK_LINE_HARD)
            pos[npos++] = cursor[b];
    ubrk_close(bi);
    if (npos == 0)
        return;
    // merge: the fragment's breakpoints and ICU's positions are both in text order
    int oldn = tf->nbps;
    int extra = 0;
    for (int i = 0, k = firstbp; i < npos; ++i)
    {
        while (k < oldn && tf->bps[k].position < pos[i])
            ++k;
        if (!(k < oldn && tf->bps[k].position == pos[i]) && (i == 0 || pos[i] != pos[i - 1]))
            ++extra;
    }
    if (extra == 0)
    {
        for (int i = 0, k = firstbp; i < npos; ++i)
        {
            while (k < oldn && tf->bps[k].position < pos[i])
                ++k;
            if (k < oldn && tf->bps[k].position == pos[i])
                tf->bps[k].reason |= PDF_BP_BREAKOPP;
        }
        return;
    }
    size_t total = (size_t)oldn + (size_t)extra;
    pdf_breakpoint *nb = static_cast<pdf_breakpoint *>(
        pdc_malloc(pdc, total * sizeof(pdf_breakpoint), "pdf_textflow breakpoints"));
    size_t o = 0;
    int k = 0;
    for (; k < firstbp; ++k)
        nb[o++] = tf->bps[k];
    for (int i = 0; i < npos; ++i)
    {
        if (i > 0 && pos[i] == pos[i - 1])
            continue;
        while (k < oldn && tf->bps[k].position < pos[i])
            nb[o++] = tf->bps[k++];
        if (k < oldn && tf->bps[k].position == pos[i])
        {
            tf->bps[k].reason |= PDF_BP_BREAKOPP;
            continue;
        }
        nb[o].position = pos[i];
        nb[o].reason = PDF_BP_BREAKOPP;
        nb[o].numspaces = 0;
        nb[o].attrs = nullptr;
        ++o;
    }
    while (k < oldn)
        nb[o++] = tf->bps[k++];
    pdc_free(pdc, tf->bps);
    tf->bps = nb;
    tf->nbps = (int)o;
    tf->bpcap = (int)total;
    if (tf->st.lastbreak_index >= 0)
        tf->st.lastbreak_index = tf->nbps - 1;
}

// The class a character continues a word with, -1 for a space, a control or a class the pair
// test does not take as it stands.
int word_class(pdf_textflow *tf, int u)
{
    if (u == 0x20 || u >= 0x10000 || pdc_is_textcontrol_char(u, 2) != 0)
        return -1;
    int cls = font_class(tf, u);
    return cls >= 0 && cls <= 11 ? cls : -1;
}

// Decomposes converted units into text units and breakpoints.
void decompose(pdf_textflow *tf, const pdc_ushort *g, int n, int *pending, int *spaces)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, tf->cur.to.font);
    const int marker = font->ft.numglyphs;
    const pdf_fallbackfont *fb = nullptr;
    int nfb = pdf_get_fallback_fonts(p, font, &fb);
    frag_state st;
    begin_fragment(tf, &st);
    // a fragment between two inline lists is often a word: no allocation for its memo
    frag_memo memo_space;
    frag_memo *memo = &memo_space;
    memset(memo->glyph, 0xFF, sizeof memo->glyph);
    memset(memo->cls_u, 0xFF, sizeof memo->cls_u);
    st.memo = memo;

    // characters for the Unicode line breaking, with the text position before each
    pdc_ushort *chars = nullptr;
    int *cursor = nullptr;
    int nchars = 0;
    int firstbp = tf->nbps;
    if (tf->cur.tf.advancedlinebreak)
    {
        chars = static_cast<pdc_ushort *>(
            pdc_malloc_tmp(pdc, (size_t)n * sizeof(pdc_ushort), "tf chars", nullptr, nullptr));
        cursor = static_cast<int *>(
            pdc_malloc_tmp(pdc, (size_t)n * sizeof(int), "tf cursor", nullptr, nullptr));
    }
    for (int i = 0; i < n; ++i)
    {
        pdc_ushort unit = g[i];
        int u;
        int nunits = 1;
        pdc_ushort second = 0;
        if (unit == marker && i + 1 < n)
        {
            u = g[++i];
        }
        else if (unit > marker && i + 1 < n)
        {
            // a glyph of a fallback font stays behind its selector
            int k = 65535 - unit;
            pdc_ushort fg = g[++i];
            u = 0xFFFD;
            if (k >= 0 && k < nfb)
                u = unit_unicode(p, pdf_get_font(p, fb[k].font), fg);
            nunits = 2;
            second = fg;
        }
        else
        {
            int k = unit & 0xFF;
            if (memo->glyph[k] != unit)
            {
                memo->glyph[k] = unit;
                memo->glyph_u[k] = unit_unicode(p, font, unit);
                memo->wcls[k] = word_class(tf, memo->glyph_u[k]);
            }
            u = memo->glyph_u[k];
        }
        if (unit == marker && u == 0x202F)
            u = 0xA0;
        if (tf->ncharmaps > 0)
        {
            int copies = map_char(tf, font, &st, &u, &unit);
            if (copies == 0)
                continue;
            if (copies > 1 && u != 0x20 && u != 0xA0)
            {
                // each copy is checked against the text's capacity
                for (int c = 1; c < copies; ++c)
                    store_char(tf, &st, u, unit, nunits, second);
            }
            else if (copies > 1)
            {
                st.spaces += copies - 1;
            }
        }
        st.prevchar = u;
        if (chars != nullptr)
        {
            chars[nchars] = (pdc_ushort)(u > 0xFFFF ? 0xFFFD : u);
            cursor[nchars++] = tf->text_len;
        }
        if (u == 0x20 || u == 0xA0)
        {
            ++st.spaces;
            st.glue = u == 0xA0;
            continue;
        }
        if (u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 ||
            u == 0x2028 || u == 0x2029 || u == 0xAD)
        {
            control_char(tf, &st, u);
            continue;
        }
        if (unit == marker)
        {
            // an invisible format character keeps its marker pair
            store_char(tf, &st, u, (pdc_ushort)marker, 2, (pdc_ushort)u);
            continue;
        }
        store_char(tf, &st, u, unit, nunits, second);
        if (tf->ncharmaps > 0 || tf->logg5)
            continue;
        // plain glyphs already looked up, while the text has room
        auto class_of = [&](int k)
        {
            pdc_ushort v = g[k];
            int slot = v & 0xFF;
            if (v >= marker || memo->glyph[slot] != v || tf->text_len >= tf->text_capacity)
                return -1;
            return memo->wcls[slot];
        };
        auto take = [&](int k)
        {
            int slot = g[k] & 0xFF;
            if (chars != nullptr)
            {
                chars[nchars] = (pdc_ushort)memo->glyph_u[slot];
                cursor[nchars++] = tf->text_len;
            }
            tf->text[tf->text_len++] = g[k];
        };
        i = continue_word(st.prevclass, st.masks, i, n, class_of, take);
    }
    end_fragment(tf, &st);
    *pending = st.pending;
    *spaces = st.spaces;
    if (chars != nullptr)
    {
        tf->advlinebreak = 1;
        add_icu_breaks(tf, chars, cursor, nchars, firstbp);
    }
}

// What a byte of plain 8-bit text is to the analysis.
enum : pdc_byte
{
    pb_glyph,   // a glyph of its own
    pb_space,   // U+0020 with a glyph
    pb_nbsp,    // U+00A0: a space that glues
    pb_control, // a line-break control, tab or soft hyphen
    pb_full,    // needs the full conversion (missing glyph, marker, no character)
    pb_unseen = 0xFF,
};

// The bytes of one fragment as the conversion and decomposition would see them, looked up as
// they are met.
struct plain_bytes
{
    pdc_byte word[256]; // the class of a glyph that can continue a word (0 to 11), else 0xFF
    pdc_byte kind[256];
    pdc_ushort glyph[256];
    signed char cls[256]; // class of a glyph before quotes are resolved
    pdc_ushort u[256];
};

// Fills the entry of byte b and returns its kind.
int look_at_byte(pdf_textflow *tf, const pdf_lean_byte *lean, const pdc_ushort *codes, int b,
                 plain_bytes *t)
{
    int u = codes[b];
    pdc_ushort glyph = lean[b].glyph;
    int word = 0xFF;
    int kind = pb_glyph;
    t->u[b] = (pdc_ushort)u;
    t->cls[b] = 0;
    // the order of the conversion: control characters first, then the glyph
    int control = u != 0 ? pdc_is_textcontrol_char(u, 2) : 0;
    if (control == 2)
        kind = pb_control;
    else if (u == 0xA0)
        kind = pb_nbsp;
    else if (control != 0 || glyph == 0)
        kind = pb_full;
    else if (u == 0x20)
        kind = pb_space;
    else
    {
        int cls = font_class(tf, u);
        t->cls[b] = (signed char)cls;
        if (cls >= 0 && cls <= 11)
            word = cls;
    }
    t->glyph[b] = glyph;
    t->word[b] = (pdc_byte)word;
    t->kind[b] = (pdc_byte)kind;
    return kind;
}

// The kind of byte b, looked up when not seen yet.
inline int byte_kind(pdf_textflow *tf, const pdf_lean_byte *lean, const pdc_ushort *codes, int b,
                     plain_bytes *t)
{
    return t->kind[b] == pb_unseen ? look_at_byte(tf, lean, codes, b, t) : t->kind[b];
}

// Whether bytes `from` to len - 1 are all plain.
bool rest_is_plain(pdf_textflow *tf, const pdf_lean_byte *lean, const pdc_ushort *codes,
                   const pdc_byte *s, int from, int len, plain_bytes *t)
{
    for (int i = from; i < len; ++i)
        if (byte_kind(tf, lean, codes, s[i], t) == pb_full)
            return false;
    return true;
}

// What a fragment of plain bytes changes in the flow while a later byte may still send it the
// full way: the text and breakpoints it added, the state, the reasons it merged into the
// breakpoints before it.
struct plain_undo
{
    int text_len;
    int nbps;
    pdf_tf_state st;
    pdc_byte lastreason;  // of the flow's last breakpoint
    pdc_byte breakreason; // of the breakpoint of its last control
};

void save_plain_undo(const pdf_textflow *tf, plain_undo *u)
{
    u->text_len = tf->text_len;
    u->nbps = tf->nbps;
    u->st = tf->st;
    u->lastreason = tf->nbps > 0 ? tf->bps[tf->nbps - 1].reason : 0;
    u->breakreason = tf->st.lastbreak_index >= 0 ? tf->bps[tf->st.lastbreak_index].reason : 0;
}

void undo_plain(pdf_textflow *tf, const plain_undo *u)
{
    tf->text_len = u->text_len;
    tf->nbps = u->nbps;
    tf->st = u->st;
    if (u->nbps > 0)
        tf->bps[u->nbps - 1].reason = u->lastreason;
    if (u->st.lastbreak_index >= 0)
        tf->bps[u->st.lastbreak_index].reason = u->breakreason;
}

// Analyses a fragment of plain 8-bit text whose bytes each map straight to a glyph, a space or
// a control: the units, breakpoints and state the conversion and decomposition would give, in
// one pass over the bytes. False, with nothing changed, when some byte or the flow's options
// need the full way. Kept out of its caller, whose registers its loop would share.
__attribute__((noinline)) bool analyze_plain_bytes(pdf_textflow *tf, const pdc_byte *s, int len,
                                                   int *pending, int *spaces)
{
    // the full way logs every character, maps characters and collects them for ICU
    if (tf->logg5 || tf->ncharmaps > 0 || tf->cur.tf.advancedlinebreak || tf->cur.to.shaping)
        return false;
    const pdc_ushort *codes = nullptr;
    const pdf_lean_byte *lean = pdf_plain_text_glyphs(tf->p, &tf->cur.to, s, len, &codes);
    if (lean == nullptr || (size_t)tf->text_len + (size_t)len > (size_t)PDF_TF_MAXUNITS)
        return false;
    plain_bytes t;
    memset(t.word, 0xFF, sizeof t.word);
    memset(t.kind, pb_unseen, sizeof t.kind);
    // bytes are looked up as the pass meets them, and a byte that needs the full way undoes
    // the pass; what cannot be undone waits until every byte is known: a logged breakpoint
    // (trace level 3) and the warning of more than 255 spaces
    bool known = tf->logg3;
    if (known && !rest_is_plain(tf, lean, codes, s, 0, len, &t))
        return false;
    // a byte stores at most one unit; the first fragment leaves the full way's room
    size_t need = (size_t)tf->text_len + (size_t)len;
    if (tf->text == nullptr && (size_t)len * 2 <= (size_t)PDF_TF_MAXUNITS)
        need = (size_t)len * 2;
    grow_text(tf, need);
    plain_undo undo;
    save_plain_undo(tf, &undo);
    tf->p->cjkcode_bytes = -1;
    frag_state st;
    begin_fragment(tf, &st);
    // the state the pass changes most stays in locals; `st` takes it for the general steps,
    // which also see the text's length
    pdc_ushort *text = tf->text;
    int n = tf->text_len;
    int nspaces = 0;
    bool glue = false;
    int prev = st.prevclass;
    int lastbreak = st.lastbreak;
    auto to_state = [&]()
    {
        tf->text_len = n;
        st.spaces = nspaces;
        st.glue = glue;
        st.prevclass = prev;
        st.lastbreak = lastbreak;
    };
    auto from_state = [&]()
    {
        nspaces = st.spaces;
        glue = st.glue != 0;
        prev = st.prevclass;
        lastbreak = st.lastbreak;
    };
    for (int i = 0; i < len; ++i)
    {
        int b = s[i];
        int cls = t.word[b];
        if (cls <= 11)
        {
            if (nspaces > 0 && nspaces <= 255 && !glue && prev >= 0)
            {
                // the common start of a word after a few spaces: nothing is pending, the
                // spaces make a breakpoint of their own, and a pair breaks there unless it is
                // prohibited
                int reason = !st.avoid && pairtypes.t[prev][cls] != bt_prohibited
                                 ? PDF_BP_BREAKOPP
                                 : 0;
                tf->text_len = n;
                add_breakpoint(tf, reason, nspaces, "between characters");
            }
            else
            {
                to_state();
                mark_break(tf, &st, cls);
                break_before(tf, &st);
                char_stored(&st);
            }
            nspaces = 0;
            glue = false;
            lastbreak = -1;
            prev = cls;
            text[n++] = t.glyph[b];
            // a byte not seen yet (class 0xFF) ends the word like a space
            i = continue_word(
                prev, st.masks, i, len, [&](int k) { return t.word[s[k]]; },
                [&](int k) { text[n++] = t.glyph[s[k]]; },
                [&](int k, unsigned c)
                {
                    const pdc_byte *q = s + k + 1;
                    const pdc_byte *qend = s + len;
                    pdc_ushort *out = text + n;
                    for (; q < qend && t.word[*q] == c; ++q)
                        *out++ = t.glyph[*q];
                    n = (int)(out - text);
                    return (int)(q - s) - 1;
                });
            // most words end in one space
            if (i + 1 < len && t.kind[s[i + 1]] == pb_space)
            {
                ++i;
                nspaces = 1;
            }
            continue;
        }
        int kind = t.kind[b];
        if (kind == pb_space || kind == pb_nbsp)
        {
            if (++nspaces > 255 && !known)
            {
                if (!rest_is_plain(tf, lean, codes, s, i + 1, len, &t))
                {
                    undo_plain(tf, &undo);
                    return false;
                }
                known = true;
            }
            glue = kind == pb_nbsp;
            continue;
        }
        if (kind == pb_unseen)
        {
            if (look_at_byte(tf, lean, codes, b, &t) == pb_full)
            {
                undo_plain(tf, &undo);
                return false;
            }
            // the byte again, as it is now known
            --i;
            continue;
        }
        if (kind == pb_glyph)
        {
            // a glyph whose class ends words: a quote, a mandatory break, the default
            cls = t.cls[b];
            if (cls == PDF_CC_QUOTE)
                cls = quote_class(tf, t.u[b], cls);
            to_state();
            mark_break(tf, &st, cls);
            break_before(tf, &st);
            char_stored(&st);
            from_state();
            text[n++] = t.glyph[b];
            continue;
        }
        if (kind != pb_control)
        {
            // a byte that needs the full way is never stored as seen
            undo_plain(tf, &undo);
            return false;
        }
        // CR LF converts to one line feed
        if (t.u[b] == 0x0D && i + 1 < len)
        {
            if (byte_kind(tf, lean, codes, s[i + 1], &t) == pb_full)
            {
                undo_plain(tf, &undo);
                return false;
            }
            if (t.u[s[i + 1]] == 0x0A)
                continue;
        }
        to_state();
        control_char(tf, &st, t.u[b]);
        from_state();
    }
    to_state();
    end_fragment(tf, &st);
    *pending = st.pending;
    *spaces = st.spaces;
    return true;
}

// Replaces "&name" references by the macros' values into temporary memory. Raises 2292.
const char *substitute_macros(pdf_textflow *tf, const char *list)
{
    pdc_core *pdc = tf->p->pdc;
    if (tf->macrocount == 0 || strchr(list, '&') == nullptr)
        return list;
    pdc_logg_cond(pdc, 1, trc_textflow, "\tSubstitute macro names...\n");
    size_t len = strlen(list);
    size_t cap = len + 1;
    char *out = static_cast<char *>(pdc_malloc_tmp(pdc, cap, "tf macros", nullptr, nullptr));
    size_t o = 0;
    for (size_t i = 0; i < len;)
    {
        const char *val = nullptr;
        size_t adv = 1;
        if (list[i] == '&')
        {
            size_t e = i + 1;
            while (e < len && strchr("\f\n\r\t\v ={}&", list[e]) == nullptr)
                ++e;
            size_t nlen = e - i - 1;
            for (int m = 0; m < tf->macrocount; ++m)
                if (strlen(tf->macronames[m]) == nlen &&
                    memcmp(tf->macronames[m], list + i + 1, nlen) == 0)
                    val = tf->macrovalues[m];
            if (val == nullptr)
            {
                pdc_error(pdc, PDF_E_TEXTFLOW_UNKNOWN_MACRO,
                          pdc_errprintf(pdc, "%.*s", (int)(nlen > 256 ? 256 : nlen), list + i + 1),
                          nullptr, nullptr, nullptr);
                return list;
            }
            adv = e - i;
        }
        size_t add = val != nullptr ? strlen(val) : 1;
        if (o + add + 1 > cap)
        {
            size_t ncap = (o + add + 1) * 2;
            if (ncap > (size_t)64 * 1024 * 1024)
                pdc_error(pdc, 1117, pdc_errprintf(pdc, "%zu", ncap), "67108864", nullptr, nullptr);
            char *n = static_cast<char *>(pdc_malloc_tmp(pdc, ncap, "tf macros", nullptr, nullptr));
            memcpy(n, out, o);
            pdc_free_tmp(pdc, out);
            out = n;
            cap = ncap;
        }
        if (val != nullptr)
            memcpy(out + o, val, add);
        else
            out[o] = list[i];
        o += add;
        i += adv;
    }
    out[o] = 0;
    return out;
}

// Replaces a table by an owned copy of `count` entries. Raises 1000 (the old table stays).
template <typename T>
void install_table(pdf_textflow *tf, T *&table, int &n, const T *src, int count)
{
    pdc_core *pdc = tf->p->pdc;
    T *owned = static_cast<T *>(pdc_malloc(pdc, (size_t)count * sizeof(T), "pdf_textflow table"));
    memcpy(owned, src, (size_t)count * sizeof(T));
    pdf_retire_textflow_memory(tf, table);
    table = owned;
    n = count;
}

// The Unicode value of a character option, or a raise of 1415.
int option_unicode(pdc_core *pdc, const char *text, const char *option)
{
    int u = pdc_string2unicode(pdc, text, 0, nullptr, none_keylist);
    if (u < 1 || u > 0xFFFE)
    {
        pdc_error(pdc, 1415, option,
                  u > 0xFFFE ? ">= FFFF" : pdc_errprintf(pdc, "%.256s", pdc_get_errmsg(pdc)),
                  nullptr, nullptr);
        return -1;
    }
    return u;
}

} // namespace

const char *pdf_charclass_name(int cls)
{
    if (cls == PDF_CC_SPACE)
        return "space";
    const char *w = pdc_get_keyword(cls, charclass_keylist);
    return w != nullptr ? w : "?";
}

const char *pdf_reason_words(char *buf, size_t size, int reason)
{
    buf[0] = 0;
    size_t o = 0;
    for (const pdc_keyword_entry *k = reason_keylist; k->word != nullptr; ++k)
        if (reason & k->code)
        {
            int w = snprintf(buf + o, size - o, "%s%s", o > 0 ? " " : "", k->word);
            if (w < 0 || (size_t)w >= size - o)
                break;
            o += (size_t)w;
        }
    return buf;
}

int pdf_get_charclass(pdf_textflow *tf, int u)
{
    if (u >= 0x10000)
        return PDF_CC_LETTER;
    return quote_class(tf, u, font_class(tf, u));
}

int pdf_check_class_pair(pdf_textflow *tf, int prev, int cur, int spaces, int log)
{
    int type = bt_indirect;
    if (cur >= 0 && cur <= 11 && prev >= 0 && prev <= 11)
        type = pairtypes.t[prev][cur];
    if (tf->logg5)
        pdc_logg(tf->p->pdc, "%sclass pair [%s,%d,%s] ==> %s break\n", log ? "\t\t\t" : ", ",
                 pdf_charclass_name(prev), spaces, pdf_charclass_name(cur), breaktype_names[type]);
    return type_breaks(type, spaces);
}

int pdf_add_breakpoint(pdf_textflow *tf, int reason, int numspaces, const char *label)
{
    if (numspaces > 255)
        pdc_warning(tf->p->pdc, PDF_E_TEXTFLOW_TEXT_CONTAINS_TOO, nullptr, nullptr, nullptr,
                    nullptr);
    tf->st.numspaces_total += numspaces;
    int last = -1;
    do
    {
        int ns = numspaces > 255 ? 255 : numspaces;
        numspaces -= ns;
        last = append_breakpoint(tf, reason, ns, label);
    } while (numspaces > 0);
    return last;
}

void pdf_calc_textflow_textstate(pdf_textflow *tf, int force)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_text_options *to = &tf->cur.to;
    const pdf_textflow_options *o = &tf->cur.tf;
    pdf_tf_fontstate *fs = &tf->fs;
    if (to->font < 0 || to->fontsize == PDF_FONTSIZE_UNSET)
        return;
    bool chars = (o->setmask & ((1u << 2) | (1u << 3))) != 0;
    if (!force && !chars && fs->font == to->font && fs->fontsize == to->fontsize)
        return;
    pdf_font *font = pdf_get_font(p, to->font);
    const int uv[3] = {0x20, o->hyphenchar, o->tabalignchar};
    pdc_ushort code[3];
    for (int i = 0; i < 3; ++i)
    {
        code[i] = uv[i] != 0 ? pdf_text_unicode2glyph(p, font, uv[i], 1) : 0;
        if (code[i] != 0 || uv[i] == 0 || to->glyphcheck == PDF_GLYPHCHECK_NONE)
            continue;
        // a missing character is an error only where the glyph check says so; replace takes
        // a similar character of the font, warned while the text is analysed
        if (to->glyphcheck == PDF_GLYPHCHECK_ERROR)
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        pdc_append_errmsg(pdc, PDF_E_FONT_UNICODE_REPLACED_TEXT);
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        code[i] = pdf_textflow_char_code(p, font, to, uv[i]);
    }
    if (tf->logg3 && (code[0] != fs->spacecode || code[1] != fs->hyphencode ||
                      code[2] != fs->tabaligncode || fs->font != to->font))
        pdc_logg(pdc, "\t\t\tstate=%d, font=%d: space=%d, hyphen=%d, period=%d\n", 0,
                 pdc_get_client_handle(pdc, to->font), code[0], code[1], code[2]);
    fs->font = to->font;
    fs->fontsize = to->fontsize;
    fs->spacecode = code[0];
    fs->hyphencode = code[1];
    fs->tabaligncode = code[2];
    if (code[0] != 0)
        fs->spacewidth = pdf_get_char_width(p, code[0], to);
    fs->hyphenwidth = code[1] != 0 ? pdf_get_char_width(p, code[1], to) : 0;
    fs->minspacewidth =
        (o->percentmask & (1u << 7)) ? o->minspacing * fs->spacewidth : o->minspacing;
    fs->maxspacewidth =
        (o->percentmask & (1u << 8)) ? o->maxspacing * fs->spacewidth : o->maxspacing;
    fs->spreadlimit =
        (o->percentmask & (1u << 19)) ? o->spreadlimit * to->fontsize : o->spreadlimit;
    if (tf->logg3)
        pdc_logg(pdc, "\t\t\tspacewidth=%g, hyphenwidth=%g, minspacing=%g, maxspacing=%g\n",
                 fs->spacewidth, fs->hyphenwidth, fs->minspacewidth, fs->maxspacewidth);
}

pdc_ushort pdf_textflow_char_code(PDF *p, pdf_font *font, const pdf_text_options *to, int u)
{
    pdc_ushort g = pdf_text_unicode2glyph(p, font, u, 0);
    if (g != 0 || to->glyphcheck != PDF_GLYPHCHECK_REPLACE)
        return g;
    pdc_ushort alts[PDC_GLYPH_SEQ_LIMIT], gids[PDC_GLYPH_SEQ_LIMIT];
    int n = pdf_get_alternative_codes(p, font, u, alts, gids);
    for (int k = 0; k < n && g == 0; ++k)
        g = gids[k];
    return g;
}

void pdf_retire_textflow_memory(pdf_textflow *tf, void *mem)
{
    if (mem == nullptr)
        return;
    if (tf->retiring && tf->nretired < tf->retiredcap)
        tf->retired[tf->nretired++] = mem;
    else
        pdc_free(tf->p->pdc, mem);
}

pdf_tf_attrlist *pdf_new_textflow_attrlist(pdf_textflow *tf, int i)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_attrlist *al = static_cast<pdf_tf_attrlist *>(
        pdc_calloc(pdc, sizeof(pdf_tf_attrlist), "pdf_textflow attributes"));
    pdf_free_textflow_attrlist(p, tf->bps[i].attrs);
    tf->bps[i].attrs = al;
    al->pair = tf->cur;
    // the borrowed texts belong to the call
    al->pair.to.text = nullptr;
    al->pair.to.link = nullptr;
    al->pair.to.linktype = nullptr;
    if (tf->cur_matchbox != nullptr)
        al->matchbox = pdc_strdup(pdc, tf->cur_matchbox);
    if (tf->cur_leader != nullptr)
        al->leader = pdc_strdup(pdc, tf->cur_leader);
    if (tf->cur_shadow != nullptr)
        al->shadow = pdc_strdup(pdc, tf->cur_shadow);
    return al;
}

void pdf_free_textflow_attrlist(PDF *p, pdf_tf_attrlist *al)
{
    if (al == nullptr)
        return;
    pdc_free(p->pdc, al->matchbox);
    pdc_free(p->pdc, al->leader);
    pdc_free(p->pdc, al->shadow);
    pdc_free(p->pdc, al);
}

void pdf_process_textflow_optlist(pdf_textflow *tf, const char *optlist, int kind)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    int hadfont = pair->to.font >= 0;
    int hadsize = pair->to.fontsize != PDF_FONTSIZE_UNSET;
    int oldavoid = pair->tf.avoidbreak;
    int oldtextlen = pair->tf.textlen;
    pdc_logg_cond(pdc, 1, trc_textflow, "\tParsing option list...\n");
    optlist = substitute_macros(tf, optlist);
    tf->cur_matchbox = tf->cur_leader = tf->cur_shadow = nullptr;
    pdc_option_result *res = pdf_parse_textflow_optlist(p, tf, optlist, kind, pair);
    if (kind == pdf_tf_artificial)
        pair->tf.textlen = oldtextlen;
    pdf_textflow_options *o = &pair->tf;
    if ((o->nextline || o->nextparagraph || o->resetfont) &&
        (pair->to.font < 0 || pair->to.fontsize == PDF_FONTSIZE_UNSET))
    {
        pdc_error(pdc, !hadfont && pair->to.font < 0 ? PDF_E_TEXTFLOW_FONT_NOT_SPECIFIED : 2237,
                  nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (o->resetfont)
    {
        // back to the font of the create call; a size the list gives itself stays
        const pdf_text_options *r = &tf->initopts.to;
        if (r->font < 0 || r->fontsize == PDF_FONTSIZE_UNSET)
        {
            pdc_warning(pdc, 1430, "resetfont", nullptr, nullptr, nullptr);
        }
        else
        {
            pair->to.font = r->font;
            pair->to.mask |= PDF_TO_BIT(to_font);
            if (!(pair->to.mask & PDF_TO_BIT(to_fontsize)))
            {
                pair->to.fontsize = r->fontsize;
                pair->to.fontsize_pc = r->fontsize_pc;
                pair->to.fontsizemode = r->fontsizemode;
                pair->to.pcmask = (pair->to.pcmask & ~PDF_TO_BIT(to_fontsize)) |
                                  (r->pcmask & PDF_TO_BIT(to_fontsize));
                pair->to.mask |= PDF_TO_BIT(to_fontsize);
            }
        }
    }
    if (o->matchbox == 1)
    {
        if (tf->st.mboxopen)
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_MATCHBOXES_CANNOT_NESTED, nullptr, nullptr, nullptr,
                      nullptr);
            return;
        }
        tf->st.mboxopen = 1;
        ++tf->st.mboxcount;
        pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tbegin matchbox #%d\n", tf->st.mboxcount);
    }
    else if (o->matchbox == 2)
    {
        if (!tf->st.mboxopen)
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_NO_MATCHBOX_OPEN, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        tf->st.mboxopen = 0;
        pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tend matchbox #%d\n", tf->st.mboxcount);
    }
    if (res != nullptr)
        pdf_register_textflow_tables(p, tf, res);
    pdf_calc_textflow_textstate(tf, 0);
    pdf_log_textflow_options(p, tf, pair, kind, optlist);

    if (tf->nbps == 0)
        return;
    int bi = tf->nbps - 1;
    int R = tf->bps[bi].reason;
    bool any = o->setmask != 0 || o->setmask2 != 0 || pair->to.mask != 0;
    if (any)
    {
        pdf_new_textflow_attrlist(tf, bi);
        R |= PDF_BP_NEWATTRS;
        if (!hadfont || !hadsize)
        {
            if (pair->to.font >= 0 && tf->initopts.to.font < 0)
                tf->initopts.to.font = pair->to.font;
            if (pair->to.fontsize != PDF_FONTSIZE_UNSET &&
                tf->initopts.to.fontsize == PDF_FONTSIZE_UNSET)
                tf->initopts.to.fontsize = pair->to.fontsize;
        }
    }
    if (o->nextline)
        R |= PDF_BP_NEXTLINE;
    if (o->nextparagraph)
        R |= PDF_BP_NEXTPARA;
    bool forcing = (o->setmask & (1u << 13)) || tf->cur_leader != nullptr ||
                   (o->matchbox == 1 && tf->text_len > tf->bps[bi].position);
    if (R >= PDF_BP_BREAKOPP)
    {
        if (R >= PDF_BP_NEXTLINE)
            tf->st.prevclass = PDF_CC_LETTER;
    }
    else
    {
        if (o->avoidbreak && !oldavoid && tf->st.prevclass >= 0)
        {
            pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tsetting break opportunity\n");
            if (pdf_check_class_pair(tf, tf->st.prevclass, PDF_CC_LETTER, tf->bps[bi].numspaces, 0))
                R |= PDF_BP_BREAKOPP;
            tf->st.prevclass = PDF_CC_LETTER;
        }
        if (!(R & PDF_BP_BREAKOPP) && forcing)
        {
            R |= PDF_BP_BREAKOPP;
            tf->st.prevclass = PDF_CC_PUNCT;
            pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tenforcing break opportunity\n");
        }
    }
    if (o->setmask & (1u << 21))
    {
        if (bi > 0 && (tf->bps[bi - 1].reason & PDF_BP_NEXTPARA))
        {
            tf->bps[bi - 1].reason &= (pdc_byte)~PDF_BP_NEXTPARA;
            R |= PDF_BP_NEXTPARA;
        }
        R |= PDF_BP_RETURN;
    }
    tf->bps[bi].reason = (pdc_byte)R;
    log_breakpoint(tf, bi, "after option list");
    if (!o->avoidbreak && ((o->setmask & (1u << 13)) || tf->cur_leader != nullptr))
    {
        if (tf->st.prevclass == PDF_CC_DEFAULT)
            tf->st.prevclass = PDF_CC_PUNCT;
        pdf_add_breakpoint(tf, PDF_BP_BREAKOPP, 0, "after symbol character");
    }
    int last = tf->bps[tf->nbps - 1].reason & ~PDF_BP_RETURN;
    if (last >= PDF_BP_NEXTLINE)
        tf->st.lastbreak_index = -1;
    else if (tf->st.lastbreak_index == -1)
        tf->st.lastbreak_index = tf->nbps - 1;
}

void pdf_analyze_textflow(pdf_textflow *tf, int literal)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    const pdc_byte *s = reinterpret_cast<const pdc_byte *>(tf->src);
    long len = tf->srclen;
    long off = tf->fragment_offset;
    long remaining = len - off;

    if (pair->to.font >= 0)
    {
        pdf_font *font = pdf_get_font(p, pair->to.font);
        if (font->ft.vertical)
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_VERTICAL_WRITING_MODE, nullptr, nullptr, nullptr,
                      nullptr);
            return;
        }
        if (pair->to.shaping)
        {
            if (font->icufont == nullptr)
            {
                pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_MEET,
                          font->apiname != nullptr ? font->apiname : font->ft.name, nullptr,
                          nullptr, nullptr);
                return;
            }
            tf->shaping = 1;
        }
    }
    if ((pair->tf.setmask2 & (1u << 7)) && pair->tf.textlen > remaining)
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_OPTION_TEXTLEN_BAD,
                  pdc_errprintf(pdc, "%d", pair->tf.textlen), pdc_errprintf(pdc, "%ld", remaining),
                  nullptr, nullptr);
        return;
    }
    pdc_logg_cond(pdc, 1, trc_textflow,
                  "\n\t----------------------------------------------\n\tAnalyzing next text "
                  "fragment from byte %ld:\n\t\tremaining text length: %ld\n",
                  off, remaining);
    int bom = 0;
    int format = fragment_format(tf, s + off, (int)remaining, &bom);
    int step = (format == pdc_tf_utf16 || format == pdc_tf_utf16be || format == pdc_tf_utf16le ||
                format == pdc_tf_bytes2)
                   ? 2
                   : 1;
    long fraglen = remaining;
    int beglen = 0;
    pdc_byte beg[4];
    if (literal)
    {
        fraglen = remaining;
    }
    else if ((pair->tf.setmask2 & (1u << 7)) && pair->tf.textlen >= 0)
    {
        fraglen = pair->tf.textlen;
        if (pair->tf.begoptlistchar != 0)
            beglen = delimiter_bytes(tf, format, pair->tf.begoptlistchar, 1, beg);
        if (off + fraglen < len && (beglen == 0 || off + fraglen + beglen > len ||
                                    memcmp(s + off + fraglen, beg, (size_t)beglen) != 0))
        {
            pdc_error(pdc, PDF_E_TEXT_BEGINCHAR_NOTFOUND,
                      pdc_errprintf(pdc, "%04X", pair->tf.begoptlistchar), nullptr, nullptr,
                      nullptr);
            return;
        }
    }
    else if (step == 2 && !bom && !pair->tf.fixedtextformat)
    {
        pdc_logg_cond(pdc, 1, trc_textflow, "\t\ttext fragment length must be specified.\n");
        pdc_error(pdc, PDF_E_TEXTFLOW_OPTION_TEXTLEN_MISSING_TEXTFORMAT, pdc_get_textformat(format),
                  nullptr, nullptr, nullptr);
        return;
    }
    else if (pair->tf.begoptlistchar != 0)
    {
        beglen = delimiter_bytes(tf, format, pair->tf.begoptlistchar, 1, beg);
        long at = find_delimiter(s, off + (bom ? step : 0), len, beg, beglen, step);
        if (at >= 0)
            fraglen = at - off;
    }
    int pending = 0;
    int spaces = 0;
    if (fraglen > 0)
    {
        if (pair->to.font < 0)
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_FONT_NOT_SPECIFIED, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        if (pair->to.fontsize == PDF_FONTSIZE_UNSET)
        {
            pdc_error(pdc, 2237, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        pair->to.text = reinterpret_cast<const char *>(s + off);
        pair->to.textlen = (int)fraglen;
    }
    if (fraglen > 0 && !analyze_plain_bytes(tf, s + off, (int)fraglen, &pending, &spaces))
    {
        pdc_ushort *g = nullptr;
        int n = 0;
        // the counts of replaced and unknown characters are the flow's information
        pdf_fitres stats;
        pdf_init_fitres(&pair->to, &stats);
        int flags = pdf_convert_textstring(p, s + off, (int)fraglen, PDF_TF_LINEBREAKS, &pair->to,
                                           &stats, &g, &n, 1);
        tf->replacedchars += stats.replacedchars;
        tf->unknownchars += stats.unknownchars;
        if (!(flags & PDF_TF_EMPTY) && n > 0)
        {
            if (tf->text == nullptr)
                grow_text(tf, (size_t)n > (size_t)fraglen * 2
                                  ? (size_t)n
                                  : ((size_t)fraglen * 2 < (size_t)PDF_TF_MAXUNITS
                                         ? (size_t)fraglen * 2
                                         : (size_t)PDF_TF_MAXUNITS));
            decompose(tf, g, n, &pending, &spaces);
        }
    }
    // every fragment ends on a breakpoint: the inline list's or the text's end
    int last = pdf_add_breakpoint(tf, pending, spaces, "before option list");
    if (tf->st.lastbreak_index == -1 && (pending & ~PDF_BP_RETURN) < PDF_BP_NEXTLINE)
        tf->st.lastbreak_index = last;
    off += fraglen;
    if (off < len && beglen > 0)
        off += beglen;
    tf->fragment_offset = (int)off;
    if (off >= len || literal)
    {
        tf->fragment_offset = (int)len;
        if (tf->nbps > 0 && tf->bps[tf->nbps - 1].numspaces > 0 && !pair->tf.avoidbreak &&
            tf->bps[tf->nbps - 1].position == tf->text_len)
            tf->bps[tf->nbps - 1].reason |= PDF_BP_BREAKOPP;
        if (tf->nbps > 0)
            log_breakpoint(tf, tf->nbps - 1, "no more option list available");
        return;
    }
    // the inline option list
    pdc_logg_cond(pdc, 1, trc_textflow,
                  "\tSearching for the content of option list from byte %ld\n", off);
    pdc_byte end[4];
    int endlen = delimiter_bytes(tf, format, pair->tf.endoptlistchar, 0, end);
    long at = find_delimiter(s, off, len, end, endlen, step);
    if (at < 0)
    {
        const char *shown = step == 1 && pair->tf.endoptlistchar < 0x80
                                ? pdc_errprintf(pdc, "'%c'", pair->tf.endoptlistchar)
                                : pdc_errprintf(pdc, "U+%04X", pair->tf.endoptlistchar);
        pdc_error(pdc, PDF_E_TEXT_ENDCHAR_NOTFOUND, shown, nullptr, nullptr, nullptr);
        return;
    }
    long L = at - off;
    // most inline lists are short: their copy needs no allocation
    char small[256];
    size_t room = step == 2 ? (size_t)L * 2 + 4 : (size_t)L + 1;
    char *list = room <= sizeof small ? small
                                      : static_cast<char *>(pdc_malloc_tmp(
                                            pdc, room, "tf inline list", nullptr, nullptr));
    if (step == 2)
    {
        // 2-byte lists are read as UTF-8
        size_t o = 0;
        for (long i = 0; i + 1 < L + 1 && i < L; i += 2)
        {
            int u = format == pdc_tf_utf16le ? (s[off + i] | (s[off + i + 1] << 8))
                                             : ((s[off + i] << 8) | s[off + i + 1]);
            o += (size_t)pdf_tf_encode_utf8(u, list + o);
        }
        list[o] = 0;
    }
    else
    {
        memcpy(list, s + off, (size_t)L);
        list[L] = 0;
    }
    tf->fragment_offset = (int)(at + endlen);
    pdf_process_textflow_optlist(tf, list, pdf_tf_inline);
    if (list != small)
        pdc_free_tmp(pdc, list);
}

// ---- registered tables ------------------------------------------------------------------------

void pdf_register_textflow_tables(PDF *p, pdf_textflow *tf, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    char **v = nullptr;
    int n = pdc_get_optvalues("macro", res, nullptr, &v);
    if (n > 1)
    {
        int cap = n / 2 + tf->macrocount;
        char **names = static_cast<char **>(
            pdc_calloc_tmp(pdc, (size_t)cap * sizeof(char *), "tf macros", nullptr, nullptr));
        char **values = static_cast<char **>(
            pdc_calloc_tmp(pdc, (size_t)cap * sizeof(char *), "tf macros", nullptr, nullptr));
        volatile int count = 0;
        for (int i = 0; i + 1 < n; i += 2)
        {
            if (pdc_stricmp(v[i], "comment") == 0)
                continue;
            const char *val = v[i + 1];
            while (*val == ' ' || *val == '\t' || *val == '\n' || *val == '\r')
                ++val;
            size_t vl = strlen(val);
            while (vl > 0 && (val[vl - 1] == ' ' || val[vl - 1] == '\t' || val[vl - 1] == '\n' ||
                              val[vl - 1] == '\r'))
                --vl;
            names[count] = pdc_strdup_tmp(pdc, v[i]);
            values[count] =
                static_cast<char *>(pdc_malloc_tmp(pdc, vl + 1, "tf macro", nullptr, nullptr));
            memcpy(values[count], val, vl);
            values[count][vl] = 0;
            ++count;
        }
        // everything copied: now move into owned memory, all or nothing
        int keep = 0;
        for (int m = 0; m < tf->macrocount; ++m)
        {
            bool redefined = false;
            for (int i = 0; i < count; ++i)
                redefined |= strcmp(names[i], tf->macronames[m]) == 0;
            keep += !redefined;
        }
        int total = count + keep;
        pdc_try_room(pdc);
        char **newnames = static_cast<char **>(
            pdc_calloc(pdc, (size_t)(total > 0 ? total : 1) * sizeof(char *), "tf macros"));
        char **volatile newvalues = nullptr;
        const int nnew = count;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            newvalues = static_cast<char **>(
                pdc_calloc(pdc, (size_t)(total > 0 ? total : 1) * sizeof(char *), "tf macros"));
            int k = 0;
            for (int i = 0; i < nnew; ++i, ++k)
            {
                newnames[k] = pdc_strdup(pdc, names[i]);
                newvalues[k] = pdc_strdup(pdc, values[i]);
            }
            for (int m = 0; m < tf->macrocount; ++m)
            {
                bool redefined = false;
                for (int i = 0; i < nnew; ++i)
                    redefined |= strcmp(names[i], tf->macronames[m]) == 0;
                if (!redefined)
                {
                    newnames[k] = tf->macronames[m];
                    newvalues[k++] = tf->macrovalues[m];
                }
            }
            for (int m = 0; m < tf->macrocount; ++m)
            {
                bool redefined = false;
                for (int i = 0; i < nnew; ++i)
                    redefined |= strcmp(names[i], tf->macronames[m]) == 0;
                if (redefined)
                {
                    pdf_retire_textflow_memory(tf, tf->macronames[m]);
                    pdf_retire_textflow_memory(tf, tf->macrovalues[m]);
                }
            }
        }
        if (pdc_catch_intern(pdc))
        {
            // only the new copies are ours; the old macros were not moved yet
            for (int i = 0; i < nnew; ++i)
            {
                pdc_free(pdc, newnames[i]);
                if (newvalues != nullptr)
                    pdc_free(pdc, newvalues[i]);
            }
            pdc_free(pdc, newnames);
            pdc_free(pdc, newvalues);
            pdc_rethrow(pdc);
            return;
        }
        pdf_retire_textflow_memory(tf, tf->macronames);
        pdf_retire_textflow_memory(tf, tf->macrovalues);
        tf->macro_new = nnew;
        tf->macronames = newnames;
        tf->macrovalues = newvalues;
        tf->macrocount = total;
        if (tf->logg2)
        {
            pdc_logg(pdc, "\t\tMacro definitions:\n");
            for (int m = 0; m < tf->macrocount; ++m)
                pdc_logg(pdc, "\t\t\t%s = {%s}\n", tf->macronames[m], tf->macrovalues[m]);
        }
    }

    n = pdc_get_optvalues("charmapping", res, nullptr, &v);
    if (n > 1)
    {
        int cap = n / 2 + tf->ncharmaps;
        pdf_charmap_entry *e = static_cast<pdf_charmap_entry *>(pdc_malloc_tmp(
            pdc, (size_t)cap * sizeof(pdf_charmap_entry), "tf charmapping", nullptr, nullptr));
        int count = 0;
        for (int i = 0; i + 1 < n; i += 2)
        {
            int from = option_unicode(pdc, v[i], "charmapping");
            char **parts = nullptr;
            int np = pdc_split_stringlist(pdc, v[i + 1], nullptr, 0, &parts);
            if (np < 1 || np > 2)
            {
                pdc_cleanup_split_stringlist(pdc, parts);
                pdc_error(pdc, 1454, "charmapping", pdc_errprintf(pdc, "%.256s", v[i + 1]), nullptr,
                          nullptr);
                return;
            }
            int to = pdc_string2unicode(pdc, parts[0], 0, nullptr, none_keylist);
            int count16 = 1;
            bool bad = to < 0 || to > 0xFFFE;
            if (!bad && np == 2)
            {
                int c = 0;
                bad = !pdc_str2integer(parts[1], PDC_INT_DEC, &c) || c < -32767 || c > 32767;
                count16 = c;
            }
            pdc_cleanup_split_stringlist(pdc, parts);
            if (bad)
            {
                if (to > 0xFFFE)
                    pdc_error(pdc, 1415, "charmapping", ">= FFFF", nullptr, nullptr);
                pdc_error(pdc, 1454, "charmapping", pdc_errprintf(pdc, "%.256s", v[i + 1]), nullptr,
                          nullptr);
                return;
            }
            e[count].from = (pdc_ushort)from;
            e[count].to = (pdc_ushort)(to == 0 ? from : to);
            e[count].count = (short)count16;
            ++count;
        }
        for (int m = 0; m < tf->ncharmaps; ++m)
        {
            bool dup = false;
            for (int i = 0; i < count; ++i)
                dup |= e[i].from == tf->charmaps[m].from;
            if (!dup)
                e[count++] = tf->charmaps[m];
        }
        install_table(tf, tf->charmaps, tf->ncharmaps, e, count);
        const pdf_charmap_entry *owned = tf->charmaps;
        if (tf->logg2)
        {
            pdc_logg(pdc, "\t\tCharacter mappings:\n");
            for (int m = 0; m < count; ++m)
            {
                const pdf_charmap_entry *c = &owned[m];
                pdc_logg(pdc, "\t\t\tU+%04X", c->from);
                if (c->to != c->from)
                    pdc_logg(pdc, " ==> U+%04X", c->to);
                if (c->count > 1)
                    pdc_logg(pdc, " at least %d occurrences", c->count);
                else if (c->count == 0)
                    pdc_logg(pdc, " will be removed");
                else if (c->count < 0)
                    pdc_logg(pdc, " will be reduced to %d occurrences", -c->count);
                pdc_logg(pdc, "\n");
            }
        }
    }

    n = pdc_get_optvalues("charclass", res, nullptr, &v);
    if (n > 1)
    {
        int total = tf->ncharclasses > 0 ? tf->ncharclasses : 1;
        for (int i = 0; i + 1 < n; i += 2)
        {
            if (pdc_get_keycode_ci(v[i], charclass_keylist) == PDC_KEY_NOTFOUND)
            {
                pdc_error(pdc, 1414, "charclass", pdc_errprintf(pdc, "%.256s", v[i]), nullptr,
                          nullptr);
                return;
            }
            char **parts = nullptr;
            int np = pdc_split_stringlist(pdc, v[i + 1], nullptr, 0, &parts);
            pdc_cleanup_split_stringlist(pdc, parts);
            if (np < 1)
            {
                pdc_error(pdc, 1454, "charclass", pdc_errprintf(pdc, "%.256s", v[i + 1]), nullptr,
                          nullptr);
                return;
            }
            total += np;
        }
        pdf_charclass_entry *t = static_cast<pdf_charclass_entry *>(pdc_malloc_tmp(
            pdc, (size_t)total * sizeof(pdf_charclass_entry), "tf charclass", nullptr, nullptr));
        int count = 0;
        for (int m = 0; m < tf->ncharclasses; ++m)
            if (tf->charclasses[m].u != 0xFFFF)
                t[count++] = tf->charclasses[m];
        for (int i = 0; i + 1 < n; i += 2)
        {
            int cls = pdc_get_keycode_ci(v[i], charclass_keylist);
            char **parts = nullptr;
            int np = pdc_split_stringlist(pdc, v[i + 1], nullptr, 0, &parts);
            for (int k = 0; k < np; ++k)
            {
                int u = pdc_string2unicode(pdc, parts[k], 0, nullptr, nullptr);
                if (u < 1 || u > 0xFFFE)
                {
                    pdc_cleanup_split_stringlist(pdc, parts);
                    option_unicode(pdc, parts[k], "charclass");
                    return;
                }
                int j = 0;
                while (j < count && t[j].u != u)
                    ++j;
                t[j].u = (pdc_ushort)u;
                t[j].cls = cls;
                if (j == count)
                    ++count;
            }
            pdc_cleanup_split_stringlist(pdc, parts);
        }
        // insertion sort: the table is small and mostly sorted already
        for (int i = 1; i < count; ++i)
        {
            pdf_charclass_entry x = t[i];
            int j = i - 1;
            while (j >= 0 && t[j].u > x.u)
            {
                t[j + 1] = t[j];
                --j;
            }
            t[j + 1] = x;
        }
        t[count].u = 0xFFFF;
        t[count].cls = PDF_CC_DEFAULT;
        ++count;
        install_table(tf, tf->charclasses, tf->ncharclasses, t, count);
        const pdf_charclass_entry *owned = tf->charclasses;
        if (tf->logg2)
        {
            pdc_logg(pdc, "\t\tCharacter classifying:\n");
            for (int m = 0; m < count; ++m)
                pdc_logg(pdc, "\t\t\tU+%04X: %s\n", owned[m].u, pdf_charclass_name(owned[m].cls));
        }
    }
}
