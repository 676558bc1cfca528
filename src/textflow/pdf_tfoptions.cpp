// Textflow options: the one option table of every textflow option list, the records'
// defaults, and parsing a list into an option pair.
#include "textflow/pdf_tf_priv.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "fontfile/tt_truetype.h"
#include "font/pdf_font.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "graphics/pdf_matchbox.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

namespace
{

// Each keyword stands for the number stored in the options struct, and the same tables turn that
// number back into a word for the log. The starting values in pdf_init_textflow_pair use these
// codes too: adjustmethod 5 is "auto", alignment 1 is "left". Renumbering an entry means changing
// those values with it.
constexpr pdc_keyword_entry tf_adjustmethod_keylist[] = {{"nofit", 0}, {"clip", 1},   {"shrink", 2},
                                                         {"split", 3}, {"spread", 4}, {"auto", 5},
                                                         {nullptr, 0}};
// Shared by alignment and lastalignment, so a keyword added here is accepted for both.
constexpr pdc_keyword_entry tf_alignment_keylist[] = {{"left", 1},    {"center", 2}, {"right", 3},
                                                      {"justify", 4}, {"auto", 5},   {nullptr, 0}};
// The codes for left, center and right match those of tf_alignment_keylist, but "decimal" is 7 and
// there is no "justify" or "auto".
constexpr pdc_keyword_entry tf_tabalignment_keylist[] = {
    {"left", 1}, {"center", 2}, {"right", 3}, {"decimal", 7}, {nullptr, 0}};
constexpr pdc_keyword_entry tf_hortabmethod_keylist[] = {
    {"relative", 0}, {"typewriter", 1}, {"ruler", 2}, {nullptr, 0}};
// Lets begoptlistchar and hyphenchar be given as "none", stored as character 0. The rows of
// endoptlistchar and tabalignchar have no such keyword and start their range at 1, so those two
// cannot be switched off this way.
constexpr pdc_keyword_entry tf_charname_keylist[] = {{"none", 0}, {nullptr, 0}};
// "all" yields -1, which lies below the numeric range of the textlen row and so cannot be mistaken
// for a length. take_text_format doubles positive lengths alone, so -1 passes through unchanged.
constexpr pdc_keyword_entry tf_textlen_keylist[] = {{"all", -1}, {nullptr, 0}};
// Names for the list kinds in the log line of pdf_parse_textflow_optlist. The numbers are looked
// up with the kind argument, so they have to agree with the pdf_tf_ kind constants.
constexpr pdc_keyword_entry tf_optkind_keylist[] = {
    {"Main", 0}, {"Add", 1}, {"Inline", 2}, {"Artificial", 3}, {nullptr, 0}};
// A keyword table that fails the check stops the build instead of misbehaving at run time.
static_assert(pdc_keytable_ok(tf_adjustmethod_keylist) && pdc_keytable_ok(tf_alignment_keylist) &&
              pdc_keytable_ok(tf_tabalignment_keylist) &&
              pdc_keytable_ok(tf_hortabmethod_keylist) && pdc_keytable_ok(tf_charname_keylist) &&
              pdc_keytable_ok(tf_textlen_keylist) && pdc_keytable_ok(tf_optkind_keylist));

#define PCT PDC_OPTF_PERCENT
#define TFBOOL(name)                                                                               \
    {                                                                                              \
        name, pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0                                       \
    }
// A single number that may also be written as a percentage. The lower bound is a parameter because
// parindent may be negative, while the other rows built with this macro start at 0.
#define TFSCALAR(name, lo)                                                                         \
    {                                                                                              \
        name, pdc_scalarlist, PCT, 1, 1, lo, PDC_FTOA_PDF_MAXVAL, nullptr, 0                       \
    }

// The shared font and text rows stand in the same table because one parse result serves everybody:
// pdf_parse_text_optlist and pdf_load_textline_font read their options from the result that
// take_values and the other steps here read. A name must match the string used in the lookup
// exactly. The array bounds for ruler and tabalignment equal the local buffers in take_ruler, so
// raising one without the other would overrun them.
constexpr pdc_option_def tf_options[] = {
    PDF_FONT_LOAD_OPTION_ROWS,
    PDF_TEXT_OPTION_ROWS,
    PDF_TEXT_SHAPING_OPTION_ROWS,
    // the textflow's own options
    {"adjustmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_adjustmethod_keylist, 0},
    {"alignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_alignment_keylist, 0},
    {"begoptlistchar", pdc_unicharlist, 0, 1, 1, 0.0, 65535.0, tf_charname_keylist, 0},
    {"endoptlistchar", pdc_unicharlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"hyphenchar", pdc_unicharlist, 0, 1, 1, 0.0, 65535.0, tf_charname_keylist, 0},
    {"tabalignchar", pdc_unicharlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"charmapping", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 65534, 0.0, 65535.0, nullptr, 0},
    {"charclass", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 65534, 0.0, 65535.0, nullptr, 0},
    {"comment", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"macro", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 65534, 0.0, 65535.0, nullptr, 0},
    {"minlinecount", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TFSCALAR("minspacing", 0.0),
    TFSCALAR("maxspacing", 0.0),
    TFSCALAR("hortabsize", 0.0),
    {"hortabmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_hortabmethod_keylist, 0},
    {"ruler", pdc_scalarlist, PCT, 1, PDF_TF_MAXRULER, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"tabalignment", pdc_keywordlist, 0, 1, PDF_TF_MAXRULER, 0.0, 0.0, tf_tabalignment_keylist, 0},
    TFBOOL("avoidemptybegin"),
    TFBOOL("avoidbreak"),
    TFSCALAR("parindent", -PDC_FTOA_PDF_MAXVAL),
    {"lastalignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_alignment_keylist, 0},
    TFSCALAR("leading", 0.0),
    TFSCALAR("leftindent", 0.0),
    TFSCALAR("rightindent", 0.0),
    TFSCALAR("spreadlimit", 0.0),
    TFSCALAR("nofitlimit", 0.0),
    {"return", pdc_stringlist, 0, 1, 1, 0.0, 31.0, nullptr, 0},
    {"textlen", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, tf_textlen_keylist, 0},
    TFBOOL("textwarning"),
    TFBOOL("substitute"),
    TFBOOL("fixedtextformat"),
    TFBOOL("fixedleading"),
    {"mark", pdc_integerlist, 0, 1, 1, -2147483646.0, 2147483647.0, nullptr, 0},
    {"shadow", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TFBOOL("advancedlinebreak"),
    {"locale", pdc_stringlist, 0, 1, 1, 1.0, 15.0, nullptr, 0},
    TFBOOL("save"),
    TFBOOL("restore"),
    TFSCALAR("shrinklimit", 0.0),
    {"leader", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TFSCALAR("space", 0.0),
    TFBOOL("nextline"),
    TFBOOL("nextparagraph"),
    TFBOOL("resetfont"),
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(tf_options));
#undef PCT
#undef TFBOOL
#undef TFSCALAR

// setmask bits
enum
{
    // Bit numbers shared by setmask and percentmask. An option that can be a percentage therefore
    // needs its number in this list, not in the second one. Numbers run from 0 to 29 here, and the
    // mask has 32 bits, so two more fit before setmask is full.
    sm_adjustmethod = 0,
    sm_alignment,
    sm_hyphenchar,
    sm_tabalignchar,
    sm_avoidemptybegin,
    sm_avoidbreak,
    sm_minlinecount,
    sm_minspacing,
    sm_maxspacing,
    sm_hortabsize,
    sm_hortabmethod,
    sm_ruler,
    sm_tabalignment,
    sm_space,
    sm_parindent,
    sm_lastalignment,
    sm_leading,
    sm_leftindent,
    sm_rightindent,
    sm_spreadlimit,
    sm_nofitlimit,
    sm_return,
    sm_shrinklimit,
    sm_fixedleading,
    sm_mark,
    sm_matchbox,
    sm_leader,
    sm_shadow,
    sm_advancedlinebreak,
    sm_locale
};
// setmask2 bits
enum
{
    // A separate numbering that starts again at 0: an sm2_ number used with setmask would mark an
    // unrelated option. For instance, sm2_begoptlistchar and sm_adjustmethod are both 0.
    sm2_begoptlistchar = 0,
    sm2_endoptlistchar,
    sm2_substitute,
    sm2_fixedtextformat,
    sm2_macro,
    sm2_charmapping,
    sm2_charclass,
    sm2_textlen,
    sm2_nextline,
    sm2_nextparagraph,
    sm2_resetfont
};

// Works on an unsigned 1 so that bit 31 is well defined; n has to stay between 0 and 31.
constexpr pdc_uint32 bit(int n)
{
    return 1u << n;
}

// The options a fresh pair reports as set although no list named them. They are the scalar options
// whose starting values are to be seen as given, including the three indents that start at 0.
const pdc_uint32 default_setmask = bit(sm_minspacing) | bit(sm_maxspacing) | bit(sm_hortabsize) |
                                   bit(sm_parindent) | bit(sm_leading) | bit(sm_leftindent) |
                                   bit(sm_rightindent) | bit(sm_nofitlimit) | bit(sm_shrinklimit);
// Marks which of the starting values are fractions of something else: minspacing 0.5 means 50%,
// maxspacing 5.0 means 500%, hortabsize 0.075 means 7.5%. The indents are missing here, so their
// starting 0 is a plain number.
const pdc_uint32 default_percentmask = bit(sm_minspacing) | bit(sm_maxspacing) |
                                       bit(sm_hortabsize) | bit(sm_leading) | bit(sm_nofitlimit) |
                                       bit(sm_shrinklimit);

// A scalar option: the value (a fraction when given in percent) and its mask bits.
void get_scalar(pdc_option_result *res, const char *name, int n, pdf_textflow_options *o,
                double *field)
{
    // When the option is absent, the field and both masks stay as they were, so a value from an
    // earlier list lives on.
    double v = 0;
    if (!pdc_get_optvalues(name, res, &v, nullptr))
        return;
    // a percentage arrives as its fraction
    int pc = pdc_is_lastopt_percent(res, 0);
    *field = v;
    // The percent bit must be cleared for a plain number, not just set for a percentage. leading
    // starts as 1.0 with its bit set; after "leading=12" a bit left over would make the 12 read as
    // 1200%. The percent query refers to the option fetched last, so no other lookup may come
    // between the two calls.
    o->setmask |= bit(n);
    if (pc)
        o->percentmask |= bit(n);
    else
        o->percentmask &= ~bit(n);
}

// Serves integers, booleans and keywords alike, the last two arriving as their numbers. The mask
// is passed in because options of both setmask and setmask2 come through here; the caller has to
// pair the bit number with the right mask.
void get_int(pdc_option_result *res, const char *name, int n, pdc_uint32 *mask, int *field)
{
    int v = 0;
    if (!pdc_get_optvalues(name, res, &v, nullptr))
        return;
    *field = v;
    *mask |= bit(n);
}

// The cast to 16 bits loses nothing, since the rows of these options limit the value to 65535.
// "none" arrives as 0.
void get_char(pdc_option_result *res, const char *name, int n, pdc_uint32 *mask, pdc_ushort *field)
{
    int v = 0;
    if (!pdc_get_optvalues(name, res, &v, nullptr))
        return;
    *field = static_cast<pdc_ushort>(v);
    *mask |= bit(n);
}

// A sub-option list of the parse result, copied into temporary memory.
const char *get_sublist(pdc_core *pdc, pdc_option_result *res, const char *name)
{
    // Null stands for an option that was not given, and the callers use that to skip the check of
    // the sub-list.
    char **v = nullptr;
    if (!pdc_get_optvalues(name, res, nullptr, &v) || v == nullptr || v[0] == nullptr)
        return nullptr;
    const char *s = v[0];
    size_t n = strlen(s);
    // The copy takes n + 1 bytes so the terminating zero comes along. It does not depend on the
    // parse result, which lets the flow hold on to the text after the result is gone, for as long
    // as temporary memory lasts.
    char *c = static_cast<char *>(pdc_malloc_tmp(pdc, n + 1, "tf sublist", nullptr, nullptr));
    memcpy(c, s, n + 1);
    return c;
}

} // namespace

// Gives other modules the same table the parser uses. It has static storage and ends with the
// terminator row, so callers need neither a count nor a release.
const pdc_option_def *pdf_create_textflow_optdefs()
{
    return tf_options;
}

void pdf_init_textflow_pair(PDF *p, pdf_tf_pair *pair)
{
    // Clearing comes first: it wipes the whole pair, including the text half that
    // pdf_init_text_options fills next. Fields not assigned below, such as the indents, rulercount
    // and substitute, rely on this zero.
    memset(pair, 0, sizeof *pair);
    pdf_init_text_options(p, &pair->to);
    pdf_textflow_options *o = &pair->tf;
    o->adjustmethod = 5;
    o->alignment = 1;
    o->begoptlistchar = '<';
    o->endoptlistchar = '>';
    // U+00AD, the soft hyphen.
    o->hyphenchar = 0xAD;
    o->tabalignchar = '.';
    o->minlinecount = 1;
    o->minspacing = 0.5;
    o->maxspacing = 5.0;
    o->hortabsize = 0.075;
    // Every tab position starts as "left", so a ruler given without tabalignment has a valid
    // alignment at each stop.
    for (int &a : o->tabalignment)
        a = 1;
    o->lastalignment = 5;
    o->leading = 1.0;
    o->setmask = default_setmask;
    o->percentmask = default_percentmask;
    o->nofitlimit = 0.75;
    o->shrinklimit = 0.85;
    o->errorpolicy = 1;
    // In a Unicode-capable binding the text format is fixed from the start, and take_text_format
    // refuses to change it there.
    o->fixedtextformat = p->pdc->unicaplang ? 1 : 0;
}

namespace
{

// A list of another kind starts from the pair in place: only what acts at one place is reset.
void reset_for_kind(PDF *p, int kind, pdf_tf_pair *pair)
{
    // For the kinds other than main, values such as leading or alignment carry over from the
    // previous list. percentmask is left alone for the same reason: it describes values that are
    // still in force.
    pdf_textflow_options *o = &pair->tf;
    if (kind == pdf_tf_main)
    {
        // A main list inherits nothing. Afterwards setmask holds the default bits rather than 0,
        // unlike for the other kinds.
        pdf_init_textflow_pair(p, pair);
        return;
    }
    o->nextline = o->nextparagraph = o->resetfont = 0;
    o->returnstr[0] = 0;
    o->textlen = 0;
    o->space = 0;
    o->save = o->restore = 0;
    o->matchbox = 0;
    // Emptied so that after the parse the masks tell what this list changed, not what has been
    // changed since the flow began.
    o->setmask = o->setmask2 = 0;
    pair->to.mask = 0;
}

// The policy decides over the errors of this very list.
void take_errorpolicy(PDF *p, pdc_option_result *res, int kind, pdf_textflow_options *o)
{
    // An inline or added list without an errorpolicy option keeps the policy already in the pair,
    // unless the policy is forced from outside.
    if (kind == pdf_tf_main || p->errorpolicy == PDF_ERRPOL_FORCED ||
        pdc_get_optvalues("errorpolicy", res, nullptr, nullptr))
        o->errorpolicy = pdf_get_errorpolicy(p, res, 1);
    // textwarning counts only under the legacy policy and only when the list has no errorpolicy of
    // its own. True becomes policy 1, false becomes 0; in the other cases the option has no effect
    // here.
    pdc_bool tw = pdc_false;
    if (pdc_get_optvalues("textwarning", res, &tw, nullptr) &&
        p->errorpolicy == PDF_ERRPOL_LEGACY &&
        !pdc_get_optvalues("errorpolicy", res, nullptr, nullptr))
        o->errorpolicy = tw ? 1 : 0;
}

// save and restore come before the list's own values: the saved pair is the one before the
// list. False when a restore found nothing saved (raised).
bool save_restore(PDF *p, pdf_textflow *tf, pdc_option_result *res, pdf_tf_pair *pair)
{
    // Works as a stack of whole pairs: save pushes a copy, restore pops the latest one. Without a
    // flow there is no stack, so save merely sets its flag and restore is an error.
    pdc_core *pdc = p->pdc;
    pdf_textflow_options *o = &pair->tf;
    pdc_bool flag = pdc_false;
    if (pdc_get_optvalues("save", res, &flag, nullptr) && flag)
    {
        o->save = 1;
        if (tf != nullptr)
        {
            // Room for one more entry is made before the copy, so the count goes up only once the
            // slot exists.
            pdc_grow(pdc, &tf->sarestack, &tf->sarecap, (size_t)tf->sarecount + 1,
                     "tf save stack");
            tf->sarestack[tf->sarecount++] = *pair;
            pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tsave = true\n");
        }
    }
    // Tested after save, so a list with both pushes the pair and takes the same one back.
    if (pdc_get_optvalues("restore", res, &flag, nullptr) && flag)
    {
        // The empty stack has to be caught before the count is lowered, otherwise the index would
        // become -1.
        if (tf == nullptr || tf->sarecount == 0)
        {
            pdc_error(pdc, PDF_E_GSTATE_INVALID_RESTORE_NO, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        *pair = tf->sarestack[--tf->sarecount];
        // everything may have changed, except what only acts at one place
        pair->tf.setmask = ~(bit(sm_space) | bit(sm_return) | bit(sm_matchbox) | bit(sm_leader));
        // The masks saved with the pair describe an older list, so they are replaced. Marking
        // nearly everything as set makes whoever reads the masks treat each restored value as new,
        // as there is no record of which values really differ.
        pair->tf.setmask2 =
            bit(sm2_begoptlistchar) | bit(sm2_endoptlistchar) | bit(sm2_fixedtextformat);
        pair->to.mask = 0xFFFFFFFFu;
        o->restore = 1;
        pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\trestore = true\n");
    }
    return true;
}

// The text options of the list and the font they name. False when the font options are
// incomplete or the font does not load (raised).
bool take_text_options(PDF *p, pdc_option_result *res, pdf_text_options *to)
{
    pdc_core *pdc = p->pdc;
    // Remembered before the parse, so that a change of font made by pdf_parse_text_optlist can be
    // told from an untouched handle.
    int oldfont = to->font;
    pdf_parse_text_optlist(p, to, res, 0);

    // fontname and encoding load a font; one of them alone is an error
    bool hasname = pdc_get_optvalues("fontname", res, nullptr, nullptr) > 0;
    bool hasenc = pdc_get_optvalues("encoding", res, nullptr, nullptr) > 0;
    // The error names the option that is lacking: "fontname" alone reports "encoding", and the
    // reverse.
    if (hasname != hasenc)
    {
        pdc_error(pdc, 1428, hasname ? "encoding" : "fontname", nullptr, nullptr, nullptr);
        return false;
    }
    // If the text options have already put another font in place, that one stays and fontname
    // loads nothing here.
    if (hasname && to->font == oldfont)
    {
        int font = pdf_load_textline_font(p, res);
        if (font < 0)
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        // The handle is stored after the failure test, so a failed load leaves the previous font
        // in place. The mask bits are set by hand because this font did not come through the text
        // option parser.
        to->font = font;
        to->mask |= PDF_TO_BIT(to_font);
        to->fontmask |= PDF_TO_BIT(to_font);
    }
    return true;
}

// The plain values: numbers, switches and characters, each with its mask bit.
void take_values(pdc_option_result *res, pdf_textflow_options *o)
{
    // Mask and bit number go together on each line: sm_ with setmask, sm2_ with setmask2.
    // get_scalar takes the struct itself, since it updates percentmask besides setmask.
    get_int(res, "adjustmethod", sm_adjustmethod, &o->setmask, &o->adjustmethod);
    get_int(res, "alignment", sm_alignment, &o->setmask, &o->alignment);
    get_char(res, "begoptlistchar", sm2_begoptlistchar, &o->setmask2, &o->begoptlistchar);
    get_char(res, "endoptlistchar", sm2_endoptlistchar, &o->setmask2, &o->endoptlistchar);
    get_char(res, "hyphenchar", sm_hyphenchar, &o->setmask, &o->hyphenchar);
    get_char(res, "tabalignchar", sm_tabalignchar, &o->setmask, &o->tabalignchar);
    get_int(res, "avoidemptybegin", sm_avoidemptybegin, &o->setmask, &o->avoidemptybegin);
    get_int(res, "avoidbreak", sm_avoidbreak, &o->setmask, &o->avoidbreak);
    get_int(res, "minlinecount", sm_minlinecount, &o->setmask, &o->minlinecount);
    get_scalar(res, "minspacing", sm_minspacing, o, &o->minspacing);
    get_scalar(res, "maxspacing", sm_maxspacing, o, &o->maxspacing);
    get_scalar(res, "hortabsize", sm_hortabsize, o, &o->hortabsize);
    get_int(res, "hortabmethod", sm_hortabmethod, &o->setmask, &o->hortabmethod);
    get_scalar(res, "parindent", sm_parindent, o, &o->parindent);
    get_int(res, "lastalignment", sm_lastalignment, &o->setmask, &o->lastalignment);
    get_scalar(res, "leading", sm_leading, o, &o->leading);
    get_scalar(res, "leftindent", sm_leftindent, o, &o->leftindent);
    get_scalar(res, "rightindent", sm_rightindent, o, &o->rightindent);
    get_scalar(res, "spreadlimit", sm_spreadlimit, o, &o->spreadlimit);
    get_scalar(res, "nofitlimit", sm_nofitlimit, o, &o->nofitlimit);
    get_scalar(res, "shrinklimit", sm_shrinklimit, o, &o->shrinklimit);
    get_scalar(res, "space", sm_space, o, &o->space);
    get_int(res, "fixedleading", sm_fixedleading, &o->setmask, &o->fixedleading);
    get_int(res, "mark", sm_mark, &o->setmask, &o->mark);
    get_int(res, "advancedlinebreak", sm_advancedlinebreak, &o->setmask, &o->advancedlinebreak);
    get_int(res, "nextline", sm2_nextline, &o->setmask2, &o->nextline);
    get_int(res, "nextparagraph", sm2_nextparagraph, &o->setmask2, &o->nextparagraph);
    get_int(res, "resetfont", sm2_resetfont, &o->setmask2, &o->resetfont);
}

// The ruler and its alignments: the count is stored so later fields are read right.
void take_ruler(pdc_option_result *res, pdf_textflow_options *o)
{
    double ruler[PDF_TF_MAXRULER];
    // The result is the number of values found, 0 when the option is missing. The old ruler then
    // stays as it is.
    int nr = pdc_get_optvalues("ruler", res, ruler, nullptr);
    if (nr > 0)
    {
        // Starts from 0 because the bits belong to the old stops. With "ruler={10% 20% 100}" the
        // positions become 0.1, 0.2 and 100, and rulerpercent becomes 3 (bits 0 and 1). A leftover
        // bit 2 would turn the 100 into 10000%.
        o->rulerpercent = 0;
        for (int i = 0; i < nr; ++i)
        {
            int pc = pdc_is_lastopt_percent(res, i);
            o->ruler[i] = ruler[i];
            if (pc)
                o->rulerpercent |= (int)bit(i);
        }
        o->rulercount = nr;
        o->setmask |= bit(sm_ruler);
    }
    // Must run after the ruler, which overwrites rulercount; the comparison below needs the new
    // count.
    int align[PDF_TF_MAXRULER];
    int na = pdc_get_optvalues("tabalignment", res, align, nullptr);
    if (na > 0)
    {
        for (int i = 0; i < na; ++i)
            o->tabalignment[i] = align[i];
        // The last alignment is repeated to the end of the array. "tabalignment={left right}"
        // gives left for the first stop and right for all that follow, so a longer ruler has no
        // stop with a stale alignment.
        for (int i = na; i < PDF_TF_MAXRULER; ++i)
            o->tabalignment[i] = align[na - 1];
        // The count covers the longer of the two lists: one ruler position with three alignments
        // gives 3. The extra positions keep what o->ruler held before, 0 in a fresh pair.
        if (na > o->rulercount)
            o->rulercount = na;
        o->setmask |= bit(sm_tabalignment);
    }
}

// The return string and the locale. False for a return string the library keeps for
// itself (raised).
bool take_return_locale(PDF *p, pdc_option_result *res, pdf_textflow_options *o)
{
    pdc_core *pdc = p->pdc;
    char buf[257];
    // The size is passed along, so a long value cannot run past the buffer.
    if (pdc_get_optvalues_sized("return", res, buf, sizeof buf, nullptr))
    {
        // Names starting with an underscore are refused before anything is stored, so returnstr
        // and its mask bit remain untouched on this error.
        if (buf[0] == '_')
        {
            pdc_error(pdc, PDF_E_TEXTFLOW_RETURN_STRING_NOT, pdc_errprintf(pdc, "%.256s", buf),
                      nullptr, nullptr, nullptr);
            return false;
        }
        // strncpy writes no terminator when the source fills the space, hence the explicit zero in
        // the last byte. A string that does not fit is cut.
        strncpy(o->returnstr, buf, sizeof o->returnstr - 1);
        o->returnstr[sizeof o->returnstr - 1] = 0;
        o->setmask |= bit(sm_return);
    }
    if (pdc_get_optvalues_sized("locale", res, o->locale, sizeof o->locale, nullptr))
    {
        // Receivers for the parts of the locale; they are not kept. The options hold the locale
        // string itself.
        char language[32], country[32];
        pdf_check_locale(p, o->locale, language, country);
        o->setmask |= bit(sm_locale);
    }
    return true;
}

// The text's length and format. False when a fixed text format meets a text format that
// needs analysis (raised).
bool take_text_format(PDF *p, pdc_option_result *res, int kind, pdf_tf_pair *pair)
{
    pdc_core *pdc = p->pdc;
    pdf_textflow_options *o = &pair->tf;
    const pdf_text_options *to = &pair->to;
    int textlen = 0;
    // The limit is checked before the doubling, because 1073741823 * 2 = 2147483646 still fits a
    // signed 32-bit int and one unit more would not. A textlen of 10 is stored as 20 in such a
    // binding; elsewhere the number is taken as given.
    if (pdc_get_optvalues("textlen", res, &textlen, nullptr))
    {
        // a length in UTF-16 units of a Unicode-capable binding becomes bytes
        if (pdc->unicaplang && textlen > 0)
        {
            if (textlen > 0x3FFFFFFF)
            {
                pdc_error(pdc, 1117, pdc_errprintf(pdc, "%d", textlen), "1073741823", nullptr,
                          nullptr);
                return false;
            }
            textlen *= 2;
        }
        o->textlen = textlen;
        o->setmask2 |= bit(sm2_textlen);
    }
    int fixed = 0;
    if (pdc_get_optvalues("fixedtextformat", res, &fixed, nullptr))
    {
        // The option is ignored with a warning here, since the format was settled when the pair
        // was set up.
        if (pdc->unicaplang)
            pdc_warning(pdc, 1430, "fixedtextformat", nullptr, nullptr, nullptr);
        else
            o->fixedtextformat = fixed;
        o->setmask2 |= bit(sm2_fixedtextformat);
    }
    int subst = 0;
    // Read after fixedtextformat so that it has the last word: "fixedtextformat=false
    // substitute=true" ends with a fixed format. Turning substitute off in a later list does not
    // turn the fixed format off again.
    if (pdc_get_optvalues("substitute", res, &subst, nullptr))
    {
        o->substitute = subst ? 1 : 0;
        o->setmask2 |= bit(sm2_substitute);
        // variables are found by their characters: the text must say which format it has
        if (subst)
        {
            o->fixedtextformat = 1;
            o->setmask2 |= bit(sm2_fixedtextformat);
        }
    }
    // substitution changes the text's length, so a length given for the text cannot hold
    if (o->substitute && (o->setmask2 & bit(sm2_textlen)))
    {
        // The test looks at o->substitute, not at this list's option, because substitution
        // persists from earlier lists. An inline textlen is therefore dropped when the main list
        // switched substitution on. Clearing the bit as well makes the length count as not given.
        pdc_warning(pdc, 1430, "textlen", nullptr, nullptr, nullptr);
        o->textlen = 0;
        o->setmask2 &= ~bit(sm2_textlen);
    }
    // Runs last, when both the format from take_text_options and the fixed flag are final. The
    // automatic and byte formats would leave the encoding to be worked out from the text. Added
    // lists are exempt from this test, and Unicode-capable bindings never reach the error.
    if (o->fixedtextformat && !pdc->unicaplang && kind != pdf_tf_add &&
        (to->textformat == pdc_tf_auto || to->textformat == pdc_tf_auto2 ||
         to->textformat == pdc_tf_bytes || to->textformat == pdc_tf_bytes2))
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_BAD_FIXED_TEXTFORMAT, pdc_get_textformat(to->textformat),
                  o->substitute ? "variables are found only in UTF-8 or UTF-16 text: give "
                                  "textformat=utf8 or utf16"
                                : "a fixed text format is utf8 or utf16: give textformat=utf8 "
                                  "or utf16",
                  nullptr, nullptr);
        return false;
    }
    return true;
}

// The sub-option lists are checked now: a bad one fails here, not at fitting time. The
// flow keeps the lists (temporary memory) for the place they act at.
void take_sublists(PDF *p, pdf_textflow *tf, pdc_option_result *res, pdf_textflow_options *o)
{
    // Must come after the steps that can fail, since it replaces the lists the flow currently
    // holds.
    pdc_core *pdc = p->pdc;
    const char *mb = get_sublist(pdc, res, "matchbox");
    if (mb != nullptr)
    {
        // Blanks at both ends are discounted so that the word is recognised in any spacing: "  end
        // " has length 6, drops to 5 at the back and to 3 at the front, and matches. The copy
        // itself is not altered.
        size_t n = strlen(mb);
        while (n > 0 && (mb[n - 1] == ' ' || mb[n - 1] == '\t'))
            --n;
        const char *s = mb;
        while (*s == ' ' || *s == '\t')
            ++s, --n;
        if (n == 3 && strncmp(s, "end", 3) == 0)
        {
            // Three states: 0 for no matchbox in this list, 1 for one that begins, 2 for one that
            // ends.
            o->matchbox = 2;
        }
        else
        {
            // The box is built just to have the list checked and is deleted at once. What survives
            // is the text, through cur_matchbox.
            pdf_mbox *box = pdf_parse_mbox_optlist(p, mb);
            pdf_delete_mbox(p, box);
            o->matchbox = 1;
        }
        o->setmask |= bit(sm_matchbox);
    }
    const char *ld = get_sublist(pdc, res, "leader");
    if (ld != nullptr)
    {
        pdf_fit_options fit;
        // The fit options have to be initialised before the parser writes into them, and cleaned
        // up afterwards because the parser may have attached memory.
        pdf_init_fit_options(p, 1, &fit);
        pdf_parse_leader_optlist(p, &fit, ld);
        pdf_cleanup_fit_options(p, &fit);
        o->setmask |= bit(sm_leader);
    }
    const char *sh = get_sublist(pdc, res, "shadow");
    if (sh != nullptr)
    {
        pdf_shadow shadow;
        pdf_init_shadow_options(p, &shadow);
        pdf_parse_shadow_optlist(p, &shadow, sh);
        o->setmask |= bit(sm_shadow);
    }
    // Assigned even when null, so a matchbox, leader or shadow of the previous list is not applied
    // a second time. Without a flow the lists have been checked but are not kept.
    if (tf != nullptr)
    {
        tf->cur_matchbox = mb;
        tf->cur_leader = ld;
        tf->cur_shadow = sh;
    }
    // Just the presence of these three is noted. Their contents stay in the parse result, where
    // the caller can fetch them.
    if (pdc_get_optvalues("macro", res, nullptr, nullptr))
        o->setmask2 |= bit(sm2_macro);
    if (pdc_get_optvalues("charmapping", res, nullptr, nullptr))
        o->setmask2 |= bit(sm2_charmapping);
    if (pdc_get_optvalues("charclass", res, nullptr, nullptr))
        o->setmask2 |= bit(sm2_charclass);
}

} // namespace

// Returns null for an empty list and for one the parser gives no result for. A result that is not
// null does not mean success: when a step raises an error, the result is still returned and the
// pair holds what was taken up to that step. Callers have to look at the error state before
// relying on the pair.
pdc_option_result *pdf_parse_textflow_optlist(PDF *p, pdf_textflow *tf, const char *optlist,
                                              int kind, pdf_tf_pair *pair)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 1, trc_textflow, "\t%s option list: \"%s\"\n",
                  pdc_get_keyword(kind, tf_optkind_keylist), optlist != nullptr ? optlist : "");
    // Done before the test for an empty list, so even then the pair is reset and its masks do not
    // repeat the previous list.
    reset_for_kind(p, kind, pair);
    // the client's policy holds for a flow whose list is empty or cannot be parsed, too
    if (kind == pdf_tf_main)
        pair->tf.errorpolicy = pdf_get_errorpolicy(p, nullptr, 1);
    if (optlist == nullptr || *optlist == 0)
        return nullptr;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, tf_options, pdc_true);
    if (res == nullptr)
        return nullptr;
    take_errorpolicy(p, res, kind, &pair->tf);
    // Restore replaces the whole pair, text options included, so it has to precede everything that
    // reads values. "restore leading=12" thus ends with leading 12 on top of the saved state. The
    // || keeps the font step from running after a failed restore.
    if (!save_restore(p, tf, res, pair) || !take_text_options(p, res, &pair->to))
        return res;
    take_values(res, &pair->tf);
    take_ruler(res, &pair->tf);
    if (!take_return_locale(p, res, &pair->tf) || !take_text_format(p, res, kind, pair))
        return res;
    take_sublists(p, tf, res, &pair->tf);
    return res;
}

namespace
{

const char *yes(int v)
{
    return v ? "true" : "false";
}

// Falls back to "?" for a number the table does not know, because a null pointer must not reach
// %s.
const char *word(int code, const pdc_keyword_entry *table)
{
    const char *w = pdc_get_keyword(code, table);
    return w != nullptr ? w : "?";
}

// "name = value" with the value as a percentage when its bit is set.
void log_scaled(pdc_core *pdc, const char *name, double value, double pcvalue, bool pc)
{
    if (pc)
        pdc_logg(pdc, "\t\t\t%s = %g%%\n", name, pcvalue * 100);
    else
        pdc_logg(pdc, "\t\t\t%s = %g\n", name, value);
}

// No newline is written here; the character and the rest of the line are left to pdc_logg_unichar.
void log_char(pdc_core *pdc, const char *name, int u)
{
    pdc_logg(pdc, "\t\t\t%s = ", name);
    pdc_logg_unichar(pdc, u, pdc_false, pdc_true);
}

// The masks to write, the header written; 0 when nothing is to follow the header.
bool begin_dump(pdc_core *pdc, const char *what, pdc_uint32 *m1, pdc_uint32 *m2)
{
    if (pdc_logg_is_enabled(pdc, 6, trc_textflow))
    {
        // Capitalises the first letter by arithmetic, so the name must start with a lower-case
        // ASCII letter: "text" becomes "Text options:".
        pdc_logg(pdc, "\t\t%c%s options:\n", what[0] - 'a' + 'A', what + 1);
        *m1 = *m2 = 0xFFFFFFFFu;
        return true;
    }
    if (*m1 == 0 && *m2 == 0)
    {
        pdc_logg(pdc, "\t\tNo new %s options\n", what);
        return false;
    }
    pdc_logg(pdc, "\t\tNew %s options:\n", what);
    return true;
}

} // namespace

// Writes the options the masks mark as set into the log (every option at level 6 of the
// textflow class). Does not raise.
static void pdf_dump_text_options(PDF *p, const pdf_text_options *to)
{
    pdc_core *pdc = p->pdc;
    // Text options have a single mask. The second stays 0, so the "No new" decision rests on the
    // first alone.
    pdc_uint32 m = to->mask, unused = 0;
    bool any = begin_dump(pdc, "text", &m, &unused);
    // Captures m by value, so it has to be defined after begin_dump, which may have widened the
    // mask.
    auto on = [m](int b) { return (m & PDF_TO_BIT(b)) != 0; };
    auto pc = [to](int b) { return (to->pcmask & PDF_TO_BIT(b)) != 0; };
    if (any)
    {
        if (on(to_charref))
            pdc_logg(pdc, "\t\t\tcharref = %s\n", yes(to->charref));
        if (on(to_charspacing))
            log_scaled(pdc, "charspacing", to->charspacing, to->charspacing_pc, pc(to_charspacing));
        if (on(to_dasharray))
            pdc_logg(pdc, "\t\t\tdasharray = {%g %g}\n", to->dasharray[0], to->dasharray[1]);
        if (on(to_escapesequence))
            pdc_logg(pdc, "\t\t\tescapesequence = %s\n", yes(to->escapesequence));
        if (on(to_fakebold))
            pdc_logg(pdc, "\t\t\tfakebold = %s\n", yes(to->fakebold));
        if (on(to_decorationabove))
            pdc_logg(pdc, "\t\t\tdecorationabove = %s\n", yes(to->decorationabove));
        if (on(to_fillcolor))
        {
            pdc_logg(pdc, "\t\t\tfillcolor = ");
            pdf_log_coloropt(p, &to->fillcolor, 1);
        }
        // The log shows the handle the client knows, not the internal one. At level 6 this is
        // reached with no font set as well, which is written as -1.
        if (on(to_font))
            pdc_logg(pdc, "\t\t\tfont = %d\n",
                     to->font >= 0 ? pdc_get_client_handle(pdc, to->font) : -1);
        if (on(to_fontsize))
        {
            pdc_logg(pdc, "\t\t\tfontsize = ");
            // A size that refers to something other than the body height is written with its
            // reference in braces. The same flag closes the brace, so the two always match.
            bool ref = to->fontsizemode != PDF_FONTSIZE_BODYHEIGHT;
            if (ref)
                pdc_logg(pdc, "{%s = ", word(to->fontsizemode, pdf_fontsize_keylist));
            if (pc(to_fontsize))
                pdc_logg(pdc, "%g%%", to->fontsize_pc * 100);
            else
                pdc_logg(pdc, "%g", to->fontsize);
            pdc_logg(pdc, ref ? "}\n" : "\n");
        }
        if (on(to_glyphcheck))
            pdc_logg(pdc, "\t\t\tglyphcheck = %s\n",
                     word(to->glyphcheck, pdf_glyphcheck_text_keylist));
        if (on(to_horizscaling))
            pdc_logg(pdc, "\t\t\thorizscaling = %g%%\n", to->horizscaling * 100);
        if (on(to_italicangle))
            pdc_logg(pdc, "\t\t\titalicangle = %g\n", to->italicangle);
        if (on(to_kerning))
            pdc_logg(pdc, "\t\t\tkerning = %s\n", yes(to->kerning));
        if (on(to_overline))
            pdc_logg(pdc, "\t\t\toverline = %s\n", yes(to->overline));
        if (on(to_strikeout))
            pdc_logg(pdc, "\t\t\tstrikeout = %s\n", yes(to->strikeout));
        if (on(to_strokecolor))
        {
            pdc_logg(pdc, "\t\t\tstrokecolor = ");
            pdf_log_coloropt(p, &to->strokecolor, 1);
        }
        if (on(to_strokewidth))
            pdc_logg(pdc, "\t\t\tstrokewidth = %g\n", to->strokewidth);
        if (on(to_textformat))
            pdc_logg(pdc, "\t\t\ttextformat = %s\n", pdc_get_textformat(to->textformat));
        if (on(to_textrendering))
            pdc_logg(pdc, "\t\t\ttextrendering = %d\n", to->textrendering);
        if (on(to_textrise))
            log_scaled(pdc, "textrise", to->textrise, to->textrise_pc, pc(to_textrise));
        if (on(to_underline))
            pdc_logg(pdc, "\t\t\tunderline = %s\n", yes(to->underline));
        if (on(to_underlineposition))
            pdc_logg(pdc, "\t\t\tunderlineposition = %f\n", to->underlineposition);
        if (on(to_underlinewidth))
            pdc_logg(pdc, "\t\t\tunderlinewidth = %g\n", to->underlinewidth);
        if (on(to_wordspacing))
            log_scaled(pdc, "wordspacing", to->wordspacing, to->wordspacing_pc, pc(to_wordspacing));
        if (on(to_gstate))
            pdc_logg(pdc, "\t\t\tgstate = %d\n", to->gstate);
    }
    // Bit 0 of the first word tells whether there are features to list; the features themselves
    // start at 1. They are written even if no text option is new, which is why this stands outside
    // the block above.
    if (to->featureset.w[0] & 1u)
    {
        pdc_logg(pdc, "\t\tfeatures =");
        // 32 features per word: number 40 is bit 8 of w[1], and the last, 82, is bit 18 of w[2].
        for (int f = 1; f <= 82; ++f)
            if (to->featureset.w[f / 32] & (1u << (f % 32)))
            {
                const char *name = fnt_get_feature_name(f);
                pdc_logg(pdc, " %s", name != nullptr ? name : "?");
            }
        pdc_logg(pdc, "\n");
    }
    if (!any)
        return;
    if (on(to_shaping))
        pdc_logg(pdc, "\t\t\tshaping = %s\n", yes(to->shaping));
    if (on(to_script))
    {
        const char *name = fnt_get_script_name(to->scriptcode);
        pdc_logg(pdc, "\t\t\tscriptcode = %d (%s)\n", to->scriptcode, name != nullptr ? name : "");
    }
    if (on(to_language))
    {
        const char *name = fnt_get_language_name(to->language);
        pdc_logg(pdc, "\t\t\tlanguage = %d (%s)\n", to->language, name != nullptr ? name : "");
    }
}

static void pdf_dump_textflow_options(PDF *p, const pdf_textflow_options *o)
{
    pdc_core *pdc = p->pdc;
    // Copies, since begin_dump may set them to all ones. The lambdas below capture them after that
    // call.
    pdc_uint32 a = o->setmask, b = o->setmask2;
    if (begin_dump(pdc, "textflow", &a, &b))
    {
        auto A = [a](int n) { return (a & (1u << n)) != 0; };
        auto B = [b](int n) { return (b & (1u << n)) != 0; };
        // One field holds either a plain number or a fraction; the percent bit of the same number
        // decides. leading 1.0 with its bit set is logged as 100%, without it as 1.
        auto scaled = [&](const char *name, int n, double v)
        {
            if (A(n))
                log_scaled(pdc, name, v, v, (o->percentmask & (1u << n)) != 0);
        };
        if (A(sm_adjustmethod))
            pdc_logg(pdc, "\t\t\tadjustmethod = %s\n",
                     word(o->adjustmethod, tf_adjustmethod_keylist));
        if (A(sm_advancedlinebreak))
            pdc_logg(pdc, "\t\t\tadvancedlinebreak = %s\n", yes(o->advancedlinebreak));
        if (A(sm_alignment))
            pdc_logg(pdc, "\t\t\talignment = %s\n", word(o->alignment, tf_alignment_keylist));
        if (A(sm_avoidbreak))
            pdc_logg(pdc, "\t\t\tavoidbreak = %s\n", yes(o->avoidbreak));
        if (A(sm_avoidemptybegin))
            pdc_logg(pdc, "\t\t\tavoidemptybegin = %s\n", yes(o->avoidemptybegin));
        if (B(sm2_begoptlistchar))
            log_char(pdc, "begoptlistchar", o->begoptlistchar);
        if (B(sm2_charmapping))
            pdc_logg(pdc, "\t\t\tcharmapping = {specified}\n");
        if (B(sm2_charclass))
            pdc_logg(pdc, "\t\t\tcharclass = {specified}\n");
        if (B(sm2_endoptlistchar))
            log_char(pdc, "endoptlistchar", o->endoptlistchar);
        if (A(sm_fixedleading))
            pdc_logg(pdc, "\t\t\tfixedleading = %s\n", yes(o->fixedleading));
        if (B(sm2_substitute))
            pdc_logg(pdc, "\t\t\tsubstitute = %s\n", yes(o->substitute));
        if (B(sm2_fixedtextformat))
            pdc_logg(pdc, "\t\t\tfixedtextformat = %s\n", yes(o->fixedtextformat));
        if (A(sm_hortabmethod))
            pdc_logg(pdc, "\t\t\thortabmethod = %s\n",
                     word(o->hortabmethod, tf_hortabmethod_keylist));
        scaled("hortabsize", sm_hortabsize, o->hortabsize);
        if (A(sm_hyphenchar))
            log_char(pdc, "hyphenchar", o->hyphenchar);
        if (A(sm_lastalignment))
            pdc_logg(pdc, "\t\t\tlastalignment = %s\n",
                     word(o->lastalignment, tf_alignment_keylist));
        if (A(sm_leader))
            pdc_logg(pdc, "\t\t\tleader = {specified}\n");
        if (A(sm_shadow))
            pdc_logg(pdc, "\t\t\tshadow = {specified}\n");
        scaled("leading", sm_leading, o->leading);
        scaled("leftindent", sm_leftindent, o->leftindent);
        if (A(sm_locale))
            pdc_logg(pdc, "\t\t\tlocale = {%s}\n", o->locale);
        if (B(sm2_macro))
            pdc_logg(pdc, "\t\t\tmacro = {specified}\n");
        if (A(sm_mark))
            pdc_logg(pdc, "\t\t\tmark = %d\n", o->mark);
        if (A(sm_matchbox))
            pdc_logg(pdc, "\t\t\tmatchbox = {specified}\n");
        scaled("maxspacing", sm_maxspacing, o->maxspacing);
        if (A(sm_minlinecount))
            pdc_logg(pdc, "\t\t\tminlinecount = %d\n", o->minlinecount);
        scaled("minspacing", sm_minspacing, o->minspacing);
        if (B(sm2_nextline))
            pdc_logg(pdc, "\t\t\tnextline\n");
        if (B(sm2_nextparagraph))
            pdc_logg(pdc, "\t\t\tnextparagraph\n");
        scaled("nofitlimit", sm_nofitlimit, o->nofitlimit);
        scaled("parindent", sm_parindent, o->parindent);
        if (B(sm2_resetfont))
            pdc_logg(pdc, "\t\t\tresetfont\n");
        if (A(sm_return))
            pdc_logg(pdc, "\t\t\treturn = {%s}\n", o->returnstr);
        scaled("rightindent", sm_rightindent, o->rightindent);
        if (A(sm_ruler))
        {
            pdc_logg(pdc, "\t\t\truler: {");
            // The percent bit is tested per stop, as one ruler may mix both forms: 0.1 with its
            // bit set prints as 10%, while 100 without it prints as 100.
            for (int i = 0; i < o->rulercount; ++i)
            {
                if (o->rulerpercent & (1 << i))
                    pdc_logg(pdc, "%g%% ", o->ruler[i] * 100);
                else
                    pdc_logg(pdc, "%g ", o->ruler[i]);
            }
            pdc_logg(pdc, "}\n");
        }
        if (A(sm_shrinklimit))
            pdc_logg(pdc, "\t\t\tshrinklimit = %g%%\n", o->shrinklimit * 100);
        scaled("space", sm_space, o->space);
        scaled("spreadlimit", sm_spreadlimit, o->spreadlimit);
        if (A(sm_tabalignchar))
            log_char(pdc, "tabalignchar", o->tabalignchar);
        if (A(sm_tabalignment))
        {
            pdc_logg(pdc, "\t\t\ttabalignment: {");
            // Lists as many alignments as rulercount, not the whole array, whose tail merely
            // repeats the last alignment given.
            for (int i = 0; i < o->rulercount; ++i)
                pdc_logg(pdc, "%s ", word(o->tabalignment[i], tf_tabalignment_keylist));
            pdc_logg(pdc, "}\n");
        }
        // The stored length, after the conversion to bytes: a client that passed 10 UTF-16 units
        // sees 20.
        if (B(sm2_textlen))
            pdc_logg(pdc, "\t\t\ttextlen = %d\n", o->textlen);
    }
    // Outside the block, so it is written even after "No new textflow options". It is derived from
    // the error policy in force, not from a textwarning option in the list.
    pdc_logg(pdc, "\t\t\ttextwarning = %s\n", yes(o->errorpolicy != 0));
}

void pdf_log_textflow_options(PDF *p, pdf_textflow *tf, const pdf_tf_pair *pair, int kind,
                              const char *optlist)
{
    // the list itself went into the log when it was parsed
    (void)kind;
    (void)optlist;
    // The null test has to come first, as the switch for this output lives in the flow itself.
    if (tf == nullptr || !tf->logg2)
        return;
    pdf_dump_text_options(p, &pair->to);
    pdf_dump_textflow_options(p, &pair->tf);
}
