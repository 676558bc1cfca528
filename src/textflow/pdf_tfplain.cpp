// Text analysis of textflows, plain 8-bit text: a fragment whose bytes each map straight to a
// glyph, a space or a control, analysed in one pass over the bytes.
#include "textflow/pdf_tfanalyze_priv.h"

#include <string.h>

namespace pdf_tfan
{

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
static int look_at_byte(pdf_textflow *tf, const pdf_lean_byte *lean, const pdc_ushort *codes, int b,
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
static inline int byte_kind(pdf_textflow *tf, const pdf_lean_byte *lean, const pdc_ushort *codes, int b,
                     plain_bytes *t)
{
    return t->kind[b] == pb_unseen ? look_at_byte(tf, lean, codes, b, t) : t->kind[b];
}

// Whether bytes `from` to len - 1 are all plain.
static bool rest_is_plain(pdf_textflow *tf, const pdf_lean_byte *lean, const pdc_ushort *codes,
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

static void save_plain_undo(const pdf_textflow *tf, plain_undo *u)
{
    u->text_len = tf->text_len;
    u->nbps = tf->nbps;
    u->st = tf->st;
    u->lastreason = tf->nbps > 0 ? tf->bps[tf->nbps - 1].reason : 0;
    u->breakreason = tf->st.lastbreak_index >= 0 ? tf->bps[tf->st.lastbreak_index].reason : 0;
}

static void undo_plain(pdf_textflow *tf, const plain_undo *u)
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
    pdf_forget_cjkcode(tf->p);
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

} // namespace pdf_tfan
