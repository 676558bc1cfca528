// Text analysis of textflows, option lists: an inline (or add call's) option list with its
// macros substituted, applied to the current pair and recorded on the last breakpoint, and the
// text state it leaves.
#include "textflow/pdf_tfanalyze_priv.h"

#include <string.h>

namespace pdf_tfan
{

// Replaces "&name" references by the macros' values into temporary memory. Raises 2292.
static const char *substitute_macros(pdf_textflow *tf, const char *list)
{
    pdc_core *pdc = tf->p->pdc;
    // Without macros or without an '&' the caller's own pointer comes back, not a copy, so the
    // result must never be freed through this function's callers.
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
            // The name runs up to white space, '=', a brace, another '&' or the end of the list.
            // In "&big fontsize=9" it is "big": nlen is 3 and adv becomes 4, so copying goes on at
            // the space.
            while (e < len && strchr("\f\n\r\t\v ={}&", list[e]) == nullptr)
                ++e;
            size_t nlen = e - i - 1;
            // The loop does not stop at a hit, so of two macros with the same name the later one
            // counts. The value is copied as it is: an '&' inside it is not substituted again.
            for (int m = 0; m < tf->macrocount; ++m)
                if (strlen(tf->macronames[m]) == nlen &&
                    memcmp(tf->macronames[m], list + i + 1, nlen) == 0)
                    val = tf->macrovalues[m];
            // A lone '&' ends here as well, with nlen 0, unless a macro has an empty name.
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
        // The 1 is room for the final zero. With a list of 10 characters cap is 11; a value of 30
        // at o = 4 needs 35, so the buffer grows to 70.
        if (o + add + 1 > cap)
        {
            size_t ncap = (o + add + 1) * 2;
            // The doubled size is what gets tested, so growing for a need above 32 MiB already
            // raises.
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

} // namespace pdf_tfan

using namespace pdf_tfan;

// Derives the character codes and widths in tf->fs from the current pair. Nothing is done while
// font or size is unset, nor, without force, when neither they nor the characters changed.
void pdf_calc_textflow_textstate(pdf_textflow *tf, int force)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_text_options *to = &tf->cur.to;
    const pdf_textflow_options *o = &tf->cur.tf;
    pdf_tf_fontstate *fs = &tf->fs;
    if (to->font < 0 || to->fontsize == PDF_FONTSIZE_UNSET)
        return;
    // Either of these setmask bits forces the calculation even with the same font and size, which
    // alone do not show that the codes are out of date.
    bool chars = (o->setmask & ((1u << 2) | (1u << 3))) != 0;
    if (!force && !chars && fs->font == to->font && fs->fontsize == to->fontsize)
        return;
    pdf_font *font = pdf_get_font(p, to->font);
    // The order counts: 0 is the space, 1 the hyphen, 2 the tab alignment character. A character
    // of 0 means none is wanted; its code stays 0 without a message.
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
            // fs is written only after all three codes are known, so leaving here keeps the
            // previous state whole.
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
    // With the percent bit the option is a factor of the space width, which must therefore be set
    // first: 0.5 at a space width of 3 gives 1.5. Without it the value is taken as an absolute
    // width.
    fs->minspacewidth =
        (o->percentmask & (1u << 7)) ? o->minspacing * fs->spacewidth : o->minspacing;
    fs->maxspacewidth =
        (o->percentmask & (1u << 8)) ? o->maxspacing * fs->spacewidth : o->maxspacing;
    // The percent form relates to the font size here, not to the space width: 0.05 at size 12
    // gives 0.6.
    fs->spreadlimit =
        (o->percentmask & (1u << 19)) ? o->spreadlimit * to->fontsize : o->spreadlimit;
    if (tf->logg3)
        pdc_logg(pdc, "\t\t\tspacewidth=%g, hyphenwidth=%g, minspacing=%g, maxspacing=%g\n",
                 fs->spacewidth, fs->hyphenwidth, fs->minspacewidth, fs->maxspacewidth);
}

// Returns the font's own glyph for u or, only when the glyph check is replace, the first nonzero
// glyph among the alternatives. 0 means that none was found, and callers must expect it.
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

// Takes over mem: it is parked in tf->retired while retiring is on and the list has room, and
// freed at once otherwise. The caller cannot tell which happened and must treat the pointer as
// gone.
void pdf_retire_textflow_memory(pdf_textflow *tf, void *mem)
{
    if (mem == nullptr)
        return;
    if (tf->retiring && tf->nretired < tf->retiredcap)
        tf->retired[tf->nretired++] = mem;
    else
        pdc_free(tf->p->pdc, mem);
}

// Gives breakpoint i a new attribute list, a snapshot of the current pair, and frees the one it
// had. The breakpoint owns the result.
pdf_tf_attrlist *pdf_new_textflow_attrlist(pdf_textflow *tf, int i)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    // Allocated before the old list is freed, so a raise here leaves the breakpoint with its old
    // list. The zeroed memory keeps texts that are not set null.
    pdf_tf_attrlist *al = static_cast<pdf_tf_attrlist *>(
        pdc_calloc(pdc, sizeof(pdf_tf_attrlist), "pdf_textflow attributes"));
    pdf_free_textflow_attrlist(p, tf->bps[i].attrs);
    // Attached before the texts are duplicated, so that a raise in pdc_strdup leaves the list
    // reachable from its breakpoint.
    tf->bps[i].attrs = al;
    al->pair = tf->cur;
    // the borrowed texts belong to the call
    al->pair.to.text = nullptr;
    al->pair.to.link = nullptr;
    al->pair.to.linktype = nullptr;
    // The texts are duplicated because the cur_ pointers are reset with the next option list,
    // while the attribute list stays.
    if (tf->cur_matchbox != nullptr)
        al->matchbox = pdc_strdup(pdc, tf->cur_matchbox);
    if (tf->cur_leader != nullptr)
        al->leader = pdc_strdup(pdc, tf->cur_leader);
    if (tf->cur_shadow != nullptr)
        al->shadow = pdc_strdup(pdc, tf->cur_shadow);
    return al;
}

// Frees the list with its texts but does not clear the breakpoint's pointer; whoever holds it must
// replace it.
void pdf_free_textflow_attrlist(PDF *p, pdf_tf_attrlist *al)
{
    if (al == nullptr)
        return;
    pdc_free(p->pdc, al->matchbox);
    pdc_free(p->pdc, al->leader);
    pdc_free(p->pdc, al->shadow);
    pdc_free(p->pdc, al);
}

// Checks the font of a list that breaks a line or resets the font, then takes resetfont's
// font of the create call (a size the list gives itself stays). False after a raise that
// returned. Raises the font-not-specified error and 2237; warns 1430.
static bool list_font(pdf_textflow *tf, int hadfont)
{
    pdc_core *pdc = tf->p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    const pdf_textflow_options *o = &pair->tf;
    if ((o->nextline || o->nextparagraph || o->resetfont) &&
        (pair->to.font < 0 || pair->to.fontsize == PDF_FONTSIZE_UNSET))
    {
        // No font before the list and none now gives the missing-font error; otherwise 2237 is
        // raised.
        if (!hadfont && pair->to.font < 0)
            pdf_textflow_font_missing(tf->p);
        else
            pdc_error(pdc, 2237, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    if (!o->resetfont)
        return true;
    const pdf_text_options *r = &tf->initopts.to;
    // Without a complete font to go back to, resetfont is only warned about, and the rest of the
    // list still takes effect.
    if (r->font < 0 || r->fontsize == PDF_FONTSIZE_UNSET)
    {
        pdc_warning(pdc, 1430, "resetfont", nullptr, nullptr, nullptr);
        return true;
    }
    pair->to.font = r->font;
    // Marking the font as set makes the mask nonzero, so list_breakpoint records an attribute list
    // for it.
    pair->to.mask |= PDF_TO_BIT(to_font);
    if (!(pair->to.mask & PDF_TO_BIT(to_fontsize)))
    {
        // Size, mode and percent bit move together, since the number alone does not tell how it is
        // meant. Only the size's bit of pcmask is replaced.
        pair->to.fontsize = r->fontsize;
        pair->to.fontsize_pc = r->fontsize_pc;
        pair->to.fontsizemode = r->fontsizemode;
        pair->to.pcmask = (pair->to.pcmask & ~PDF_TO_BIT(to_fontsize)) |
                          (r->pcmask & PDF_TO_BIT(to_fontsize));
        pair->to.mask |= PDF_TO_BIT(to_fontsize);
    }
    return true;
}

// A matchbox the list begins or ends: matchboxes do not nest. False after a raise that
// returned. Raises the nested-matchbox and no-open-matchbox errors.
static bool list_matchbox(pdf_textflow *tf)
{
    pdc_core *pdc = tf->p->pdc;
    const pdf_textflow_options *o = &tf->cur.tf;
    if (o->matchbox == 1)
    {
        if (tf->st.mboxopen)
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_MATCHBOXES_CANNOT_NESTED, nullptr, nullptr, nullptr,
                      nullptr);
            return false;
        }
        // The flag lives in tf->st, so a matchbox may begin in one list and end in a later one.
        // The count is not lowered at the end; without nesting it is the number of the box opened
        // last.
        tf->st.mboxopen = 1;
        ++tf->st.mboxcount;
        pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tbegin matchbox #%d\n", tf->st.mboxcount);
    }
    else if (o->matchbox == 2)
    {
        if (!tf->st.mboxopen)
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_NO_MATCHBOX_OPEN, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        tf->st.mboxopen = 0;
        pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tend matchbox #%d\n", tf->st.mboxcount);
    }
    return true;
}

// Records the list just processed on the last breakpoint: its attribute list, the reasons
// its options give, a break opportunity where avoidbreak ends or a symbol character follows.
// Raises 1000, 1117.
static void list_breakpoint(pdf_textflow *tf, int hadfont, int hadsize, int oldavoid)
{
    pdc_core *pdc = tf->p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    const pdf_textflow_options *o = &pair->tf;
    // Needs at least one breakpoint; pdf_process_textflow_optlist returns before this call when
    // there is none.
    int bi = tf->nbps - 1;
    int R = tf->bps[bi].reason;
    bool any = o->setmask != 0 || o->setmask2 != 0 || pair->to.mask != 0;
    if (any)
    {
        pdf_new_textflow_attrlist(tf, bi);
        R |= PDF_BP_NEWATTRS;
        // When no font or size was in force before, the first ones given inline fill what the
        // create call left unset, so a later resetfont has something to return to. Values already
        // there are not replaced.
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
    // A break is wanted before a leader, with setmask bit 13, or where a matchbox begins after
    // text that follows the breakpoint.
    bool forcing = (o->setmask & (1u << 13)) || tf->cur_leader != nullptr ||
                   (o->matchbox == 1 && tf->text_len > tf->bps[bi].position);
    // The reason is compared as a number: a value from PDF_BP_BREAKOPP up needs no further
    // opportunity, one from PDF_BP_NEXTLINE up is a forced break, after which the class pairs
    // start afresh from a letter.
    if (R >= PDF_BP_BREAKOPP)
    {
        if (R >= PDF_BP_NEXTLINE)
            tf->st.prevclass = PDF_CC_LETTER;
    }
    else
    {
        // Runs when the list switches avoidbreak on after it was off, and a character class is
        // known. The class pair, with a letter assumed next, decides whether a break is allowed
        // here.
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
        // The paragraph end moves from the breakpoint before to this one, so that it is not
        // counted twice: with bi = 7 the flag leaves breakpoint 6 and is set on 7.
        if (bi > 0 && (tf->bps[bi - 1].reason & PDF_BP_NEXTPARA))
        {
            tf->bps[bi - 1].reason &= (pdc_byte)~PDF_BP_NEXTPARA;
            R |= PDF_BP_NEXTPARA;
        }
        R |= PDF_BP_RETURN;
    }
    // Stored before pdf_add_breakpoint is called below; after that call the last breakpoint may be
    // another one, so its index is taken anew.
    tf->bps[bi].reason = (pdc_byte)R;
    log_breakpoint(tf, bi, "after option list");
    if (!o->avoidbreak && ((o->setmask & (1u << 13)) || tf->cur_leader != nullptr))
    {
        if (tf->st.prevclass == PDF_CC_DEFAULT)
            tf->st.prevclass = PDF_CC_PUNCT;
        pdf_add_breakpoint(tf, PDF_BP_BREAKOPP, 0, "after symbol character");
    }
    // PDF_BP_RETURN is masked out so that it cannot pass for a forced break in the comparison.
    // lastbreak_index is -1 after a forced break, then keeps the first breakpoint recorded after
    // it.
    int last = tf->bps[tf->nbps - 1].reason & ~PDF_BP_RETURN;
    if (last >= PDF_BP_NEXTLINE)
        tf->st.lastbreak_index = -1;
    else if (tf->st.lastbreak_index == -1)
        tf->st.lastbreak_index = tf->nbps - 1;
}

void pdf_process_textflow_optlist(pdf_textflow *tf, const char *optlist, int kind)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_tf_pair *pair = &tf->cur;
    // These four values must be saved before parsing, which writes into the same pair.
    int hadfont = pair->to.font >= 0;
    int hadsize = pair->to.fontsize != PDF_FONTSIZE_UNSET;
    int oldavoid = pair->tf.avoidbreak;
    int oldtextlen = pair->tf.textlen;
    pdc_logg_cond(pdc, 1, trc_textflow, "\tParsing option list...\n");
    optlist = substitute_macros(tf, optlist);
    // Cleared so that texts of the previous list are not recorded again with this one.
    tf->cur_matchbox = tf->cur_leader = tf->cur_shadow = nullptr;
    pdc_option_result *res = pdf_parse_textflow_optlist(p, tf, optlist, kind, pair);
    if (kind == pdf_tf_artificial)
        pair->tf.textlen = oldtextlen;
    // The font comes first; the matchbox state is not touched when it fails. Either failure leaves
    // the breakpoint without a record of the list.
    if (!list_font(tf, hadfont) || !list_matchbox(tf))
        return;
    if (res != nullptr)
        pdf_register_textflow_tables(p, tf, res);
    // Must follow list_font, since resetfont may just have changed the font and size.
    pdf_calc_textflow_textstate(tf, 0);
    pdf_log_textflow_options(p, tf, pair, kind, optlist);
    // Before the first breakpoint there is nothing to attach to: the options act through tf->cur
    // alone.
    if (tf->nbps == 0)
        return;
    list_breakpoint(tf, hadfont, hadsize, oldavoid);
}
