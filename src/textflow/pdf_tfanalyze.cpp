// Text analysis of textflows: the text cut into fragments and the inline option lists between
// them, each fragment converted the plain way or the full way.
#include "textflow/pdf_tfanalyze_priv.h"

#include <string.h>

#include "options/pdc_encoding.h"

namespace pdf_tfan
{

// The byte that carries delimiter c in 8-bit text of the current font: its code in the
// font's encoding, else c itself when it fits a byte. False after a raise that returned.
// Raises 2243, 2244, 2248, 2249.
static bool byte_code(pdf_textflow *tf, pdc_ushort c, int begin, pdc_byte *out)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    int code = -1;
    int err = begin ? PDF_E_TEXT_BEGINCHAR_8BIT : PDF_E_TEXT_ENDCHAR_8BIT;
    pdf_font *font = tf->cur.to.font >= 0 ? pdf_get_font(p, tf->cur.to.font) : nullptr;
    pdc_encoding_vector *ev =
        font != nullptr && font->ft.enc >= 0 ? pdc_get_encoding_vector(pdc, font->ft.enc) : nullptr;
    if (ev != nullptr)
    {
        code = pdc_get_encoding_bytecode(pdc, ev, c);
    }
    else if (font != nullptr && font->codesize == 1)
    {
        // a font with codes of its own (a builtin encoding): the code of the character's glyph
        pdc_ushort g = fnt_unicode2gid(&font->ft, c);
        if (g != 0 && font->ft.gid2code != nullptr && g < font->ft.numglyphs)
            code = font->ft.gid2code[g];
        if (code <= 0)
            code = -1;
        err = begin ? PDF_E_TEXT_BEGINCHAR_NOTINENC : PDF_E_TEXT_ENDCHAR_NOTALLOWED;
    }
    if (code < 0 && c > 0xFF)
    {
        pdc_error(pdc, err, pdc_errprintf(pdc, "%04X", c), nullptr, nullptr, nullptr);
        return false;
    }
    *out = (pdc_byte)(code >= 0 ? code : c);
    return true;
}

// The value of a delimiter in the text's format: the bytes to look for.
static int delimiter_bytes(pdf_textflow *tf, int format, pdc_ushort c, int begin, pdc_byte *out)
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
        // the text is scanned byte by byte: the delimiter must be one byte of its own
        if (c > 0x7F)
            pdc_error(pdc, begin ? PDF_E_TEXT_BEGINCHAR_UTF8 : PDF_E_TEXT_ENDCHAR_UTF8, hex(),
                      nullptr, nullptr, nullptr);
        out[0] = (pdc_byte)c;
        return 1;
    default:
        out[0] = (pdc_byte)c;
        if (c == 0)
            return 1;
        return byte_code(tf, c, begin, out) ? 1 : 0;
    }
}
// Position of the delimiter at or after `from` (step of one unit), -1 when absent.
static long find_delimiter(const pdc_byte *s, long from, long len, const pdc_byte *d, int dn, int step)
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

static int fragment_format(pdf_textflow *tf, const pdc_byte *s, int len, int *bom)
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

// Whether the current font can take the flow's text: not a vertical one, and one that shapes
// where shaping is asked (the flow then lays shaped text out). False after a raise that
// returned. Raises the errors of a vertical font and of a font that cannot shape.
static bool check_text_font(pdf_textflow *tf)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    if (pair->to.font < 0)
        return true;
    pdf_font *font = pdf_get_font(p, pair->to.font);
    if (font->ft.vertical)
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_VERTICAL_WRITING_MODE, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    if (pair->to.shaping)
    {
        if (font->icufont == nullptr)
        {
            pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_MEET,
                      font->apiname != nullptr ? font->apiname : font->ft.name, nullptr, nullptr,
                      nullptr);
            return false;
        }
        tf->shaping = 1;
    }
    return true;
}

// The length of the fragment at byte off of s[0..len) in `format` (units of `step` bytes):
// the rest with `literal`, the textlen option's, or up to the next begin character, whose
// bytes go to beg (*beglen of them, 0 for none). -1 after a raise that returned. Raises the
// delimiter errors.
static long fragment_length(pdf_textflow *tf, const pdc_byte *s, long off, long len, int format,
                            int step, int bom, int literal, pdc_byte *beg, int *beglen)
{
    pdc_core *pdc = tf->p->pdc;
    const pdf_tf_pair *pair = &tf->cur;
    long remaining = len - off;
    long fraglen = remaining;
    if (literal)
    {
        fraglen = remaining;
    }
    else if ((pair->tf.setmask2 & (1u << 7)) && pair->tf.textlen >= 0)
    {
        fraglen = pair->tf.textlen;
        if (pair->tf.begoptlistchar != 0)
            *beglen = delimiter_bytes(tf, format, pair->tf.begoptlistchar, 1, beg);
        if (off + fraglen < len && (*beglen == 0 || off + fraglen + *beglen > len ||
                                    memcmp(s + off + fraglen, beg, (size_t)*beglen) != 0))
        {
            pdc_error(pdc, PDF_E_TEXT_BEGINCHAR_NOTFOUND,
                      pdc_errprintf(pdc, "%04X", pair->tf.begoptlistchar), nullptr, nullptr,
                      nullptr);
            return -1;
        }
    }
    else if (step == 2 && !bom && !pair->tf.fixedtextformat)
    {
        pdc_logg_cond(pdc, 1, trc_textflow, "\t\ttext fragment length must be specified.\n");
        pdc_error(pdc, PDF_E_TEXTFLOW_OPTION_TEXTLEN_MISSING_TEXTFORMAT, pdc_get_textformat(format),
                  nullptr, nullptr, nullptr);
        return -1;
    }
    else if (pair->tf.begoptlistchar != 0)
    {
        *beglen = delimiter_bytes(tf, format, pair->tf.begoptlistchar, 1, beg);
        long at = find_delimiter(s, off + (bom ? step : 0), len, beg, *beglen, step);
        if (at >= 0)
            fraglen = at - off;
    }
    return fraglen;
}

// Converts the fragment s[0..fraglen) (fraglen > 0) into text units and breakpoints, the plain
// way where it can; *pending and *spaces get what it leaves for its last breakpoint. False
// after a raise that returned. Raises the analysis and conversion errors.
// The warning on unshaped right-to-left text for a fragment of plain 8-bit bytes, which reach
// their glyphs through no Unicode conversion: said once a flow. Does not raise.
static void warn_plain_rtl(pdf_textflow *tf, const pdc_byte *s, long len)
{
    PDF *p = tf->p;
    const pdf_text_options *to = &tf->cur.to;
    const pdf_font *font = pdf_get_font(p, to->font);
    if (tf->rtlwarned || to->shaping || font->ft.enc < 0)
        return;
    const pdc_encoding_vector *ev = pdc_get_encoding_vector(p->pdc, font->ft.enc);
    for (long i = 0; i < len; ++i)
        if (pdf_warn_unshaped_rtl_char(p, ev->codes[s[i]]))
        {
            tf->rtlwarned = 1;
            return;
        }
}

static bool convert_fragment(pdf_textflow *tf, const pdc_byte *s, long fraglen, int *pending,
                             int *spaces)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    if (pair->to.font < 0)
    {
        pdf_textflow_font_missing(p);
        return false;
    }
    if (pair->to.fontsize == PDF_FONTSIZE_UNSET)
    {
        pdc_error(pdc, 2237, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    pair->to.text = reinterpret_cast<const char *>(s);
    pair->to.textlen = (int)fraglen;
    if (analyze_plain_bytes(tf, s, (int)fraglen, pending, spaces))
    {
        warn_plain_rtl(tf, s, fraglen);
        return true;
    }
    pdc_ushort *g = nullptr;
    int n = 0;
    // the counts of replaced and unknown characters are the flow's information
    pdf_fitres stats;
    pdf_init_fitres(&pair->to, &stats);
    int flags = pdf_convert_textstring(p, s, (int)fraglen, PDF_TF_LINEBREAKS, &pair->to, &stats,
                                       &g, &n, 1);
    tf->replacedchars += stats.replacedchars;
    tf->unknownchars += stats.unknownchars;
    if (!(flags & PDF_TF_EMPTY) && n > 0)
    {
        // said once a flow: its right-to-left text stays in the order given
        if (!tf->rtlwarned && pdf_warn_unshaped_rtl(p, &pair->to, g, n))
            tf->rtlwarned = 1;
        if (tf->text == nullptr)
            grow_text(tf, (size_t)n > (size_t)fraglen * 2
                              ? (size_t)n
                              : ((size_t)fraglen * 2 < (size_t)PDF_TF_MAXUNITS
                                     ? (size_t)fraglen * 2
                                     : (size_t)PDF_TF_MAXUNITS));
        decompose(tf, g, n, pending, spaces);
    }
    return true;
}

// The inline option list at byte off of s[0..len), up to the end character, processed into
// the current pair; the next fragment starts after it. Raises the delimiter errors and those of
// the option list.
static void inline_list(pdf_textflow *tf, const pdc_byte *s, long off, long len, int format,
                        int step)
{
    pdc_core *pdc = tf->p->pdc;
    const pdf_tf_pair *pair = &tf->cur;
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

} // namespace pdf_tfan

using namespace pdf_tfan;

void pdf_analyze_textflow(pdf_textflow *tf, int literal)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    const pdc_byte *s = reinterpret_cast<const pdc_byte *>(tf->src);
    long len = tf->srclen;
    long off = tf->fragment_offset;
    long remaining = len - off;

    if (!check_text_font(tf))
        return;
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
    int beglen = 0;
    pdc_byte beg[4];
    long fraglen = fragment_length(tf, s, off, len, format, step, bom, literal, beg, &beglen);
    if (fraglen < 0)
        return;
    int pending = 0;
    int spaces = 0;
    if (fraglen > 0 && !convert_fragment(tf, s + off, fraglen, &pending, &spaces))
        return;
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
    inline_list(tf, s, off, len, format, step);
}

void pdf_add_textflow_piece(pdf_textflow *tf, const char *text, int len, const char *optlist)
{
    if (optlist != nullptr && *optlist != 0)
    {
        // a list after an empty text gets a breakpoint of its own: it would replace the
        // attributes of the list before it
        if (tf->st.pending_empty)
            pdf_add_breakpoint(tf, 0, 0, "because of empty text");
        pdf_process_textflow_optlist(tf, optlist, pdf_tf_add);
        tf->st.pending_empty = 1;
    }
    if (len > 0)
    {
        tf->src = text;
        tf->srclen = len;
        tf->fragment_offset = 0;
        // the text of an add call is taken literally
        pdf_analyze_textflow(tf, 1);
        tf->src = nullptr;
        tf->st.pending_empty = 0;
    }
}
