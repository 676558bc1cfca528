// Inside the textflow analysis: the pair table, the state of a fragment and the breakpoint
// steps its files share.
#ifndef VELLOX_PDF_TFANALYZE_PRIV_H
#define VELLOX_PDF_TFANALYZE_PRIV_H

#include "textflow/pdf_tf_priv.h"

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "font/pdf_font.h"
#include "options/pdc_convert.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "text/pdf_textconv.h"

namespace pdf_tfan
{

// Break types of the pair table.
enum
{
    bt_none = 0,
    bt_prohibited = 1,
    bt_indirect = 2,
    bt_direct = 3
};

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

inline void begin_fragment(const pdf_textflow *tf, frag_state *st)
{
    *st = frag_state{};
    st->prevclass = tf->st.prevclass;
    st->lastbreak = tf->st.lastbreak_index;
    st->avoid = tf->cur.tf.avoidbreak != 0;
    st->masks = st->avoid ? nomasks.m : directmasks.m;
    st->prevchar = -1;
}

inline void end_fragment(pdf_textflow *tf, const frag_state *st)
{
    tf->st.prevclass = st->prevclass;
    // spaces that end a fragment (between two inline lists) separate the words around them:
    // the breakpoint the fragment ends on takes the next character's break, unless the last
    // space glues
    tf->st.lastbreak_index = st->spaces > 0 && !st->glue ? -1 : st->lastbreak;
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


// ---- the text and the breakpoints (pdf_tfbreak.cpp) -------------------------------------------

// Writes breakpoint i into the log. Does not raise.
void write_breakpoint_log(pdf_textflow *tf, int i, const char *label);
// Writes breakpoint i into the log at level 3: every breakpoint asks. Does not raise.
inline void log_breakpoint(pdf_textflow *tf, int i, const char *label)
{
    if (tf->logg3)
        write_breakpoint_log(tf, i, label);
}
// Room for `need` text units (doubling, at most PDF_TF_MAXUNITS). Raises 1117 beyond that, 1000.
void grow_text(pdf_textflow *tf, size_t need);
// Room for more breakpoints. Raises 1000, 1117.
void grow_breakpoints(pdf_textflow *tf);
// A control character or a space of the fragment: its pending reasons, a breakpoint for them.
// Raises 1000, 1117.
void control_char(pdf_textflow *tf, frag_state *st, int u);
// Decomposes converted units into text units and breakpoints; *pending and *spaces get what
// the fragment leaves for its last breakpoint. Raises 1000, 1117 and the Unicode errors.
void decompose(pdf_textflow *tf, const pdc_ushort *g, int n, int *pending, int *spaces);

// ---- classes (pdf_tfclass.cpp) ------------------------------------------------------------------

// Class of a BMP value under the current font and class tables, quotes not yet resolved. Does
// not raise.
int font_class(pdf_textflow *tf, int u);
// A quote opens and closes by turns: the class it takes this time. Does not raise.
int quote_class(pdf_textflow *tf, int u, int cls);

// ---- plain 8-bit text (pdf_tfplain.cpp) -----------------------------------------------------------

// Analyses a fragment of plain 8-bit text in one pass; false, with nothing changed, when some
// byte or the flow's options need the full way. Raises 1000, 1117.
bool analyze_plain_bytes(pdf_textflow *tf, const pdc_byte *s, int len, int *pending, int *spaces);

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

} // namespace pdf_tfan

#endif
