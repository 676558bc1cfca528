// Textflow variables: named texts that $(name) in a textflow's text refers to, set with
// PDF_set_textflow_variable and substituted when text is created or added with substitute.
#include "textflow/pdf_tf_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "graphics/pdf_matchbox.h"
#include "fontfile/fnt_cmap.h"
#include "image/pdf_image.h"
#include "options/pdc_convert.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "options/pdc_userenc.h"
#include "pdfimport/pdf_wex.h"
#include "font/pdf_font.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

namespace
{

constexpr pdc_keyword_entry tf_deletepolicy_keylist[] = {
    {"endpage", 0}, {"enddoc", 1}, {"endobj", 2}, {nullptr, 0}};
static_assert(pdc_keytable_ok(tf_deletepolicy_keylist));

constexpr pdc_option_def pdf_set_textflow_variable_options[] = {
    {"blockpage", pdc_pagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"encoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"textformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_textformat_keylist, 0},
    {"escapesequence", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"textflow", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"fittextline", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"image", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitimage", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"wexpage", pdc_pagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitwexpage", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"deletepolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_deletepolicy_keylist, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_set_textflow_variable_options));

struct pdf_varmap
{
    char *name;
    char *text;        // UTF-8, owned
    char *textflow;    // option list of the text, owned, or null
    char *matchbox;    // options of the matchbox reserved in the flow, owned, or null
    char *fittextline; // the text line placed into the reserved boxes, owned, or null
    char *fitimage;    // fitting options of the image, owned, or null
    char *fitwexpage;  // fitting options of the imported page, owned, or null
    int image;         // placed into the reserved boxes, -1 none
    int wexpage;       // imported page placed into the reserved boxes, -1 none
    int imageno;       // XObjects of image and page when set: a handle closed and
    int wexpageno;     // taken again by another object places nothing
    int seen;          // reserved boxes of its name on the page before the fit
    int deletepolicy;
    int ownimage;      // image and page were loaded for the variable from a Block's
    int ownpage;       // default file: they go with it
    int owndoc;        // the document opened for that page, -1
};
static_assert(std::is_trivially_destructible_v<pdf_varmap>);

void init_varmap(void *item)
{
    memset(item, 0, sizeof(pdf_varmap));
    static_cast<pdf_varmap *>(item)->deletepolicy = 2;
    static_cast<pdf_varmap *>(item)->image = -1;
    static_cast<pdf_varmap *>(item)->wexpage = -1;
    static_cast<pdf_varmap *>(item)->owndoc = -1;
}

// Closes an image and an imported page (-1: none) that a variable loaded for itself. Does
// not raise.
void close_loaded(PDF *p, int image, int page)
{
    if (image >= 0)
        pdf_release_image(p, image);
    if (page >= 0)
        pdf__close_wex_page(p, page);
}

// Closes what variable v loaded for itself and forgets it. What the client closed since, or
// whose handle another object has taken, is not the variable's. Does not raise.
void close_owned(PDF *p, pdf_varmap *v)
{
    bool image = v->ownimage && pdf_image_is_valid(p, v->image, PDF_XOBJ_IMAGE) &&
                 pdf_image_at(p, v->image)->no == v->imageno;
    bool page = v->ownpage && pdf_validate_wexpage(p, v->wexpage) == 0 &&
                pdf_image_at(p, v->wexpage)->no == v->wexpageno;
    // the page goes with the output document, the document opened for it does not
    int doc = !page && v->ownpage && pdf_validate_wexdoc(p, v->owndoc) == 0 ? v->owndoc : -1;
    close_loaded(p, image ? v->image : -1, page ? v->wexpage : -1);
    if (doc >= 0)
        pdf__close_wex_document(p, doc);
    v->ownimage = v->ownpage = 0;
    v->owndoc = -1;
}

void release_varmap(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdf_varmap *v = static_cast<pdf_varmap *>(item);
    close_owned(p, v);
    pdc_free(p->pdc, v->name);
    pdc_free(p->pdc, v->text);
    pdc_free(p->pdc, v->textflow);
    pdc_free(p->pdc, v->matchbox);
    pdc_free(p->pdc, v->fittextline);
    pdc_free(p->pdc, v->fitimage);
    pdc_free(p->pdc, v->fitwexpage);
    init_varmap(item);
}

constexpr pdc_ced varmap_ced = {sizeof(pdf_varmap), init_varmap, release_varmap, nullptr};

} // namespace

// The textflow part's state in the library object (PDF::textflow_state), made by its row.
// The variables outlive documents; the record stays until the last stage of the deletion.
struct pdf_textflow_state
{
    pdc_hvtr *variables; // pdf_varmap records, made with the first variable
    // the Blocks named like variables, set by the top floor (pdf_set_variable_blocks), null none
    const pdf_variable_blocks_ops *blocks;
};
static_assert(std::is_trivially_destructible_v<pdf_textflow_state>);

namespace
{

// The variables, null while none is made (or there is no record). Does not raise.
pdc_hvtr *varmaps(PDF *p)
{
    return pdf_state_member(p->textflow_state, &pdf_textflow_state::variables);
}

pdf_varmap *find_varmap(PDF *p, const char *name, size_t len)
{
    pdc_hvtr *v = varmaps(p);
    if (v == nullptr)
        return nullptr;
    for (int i = 0; i < pdc_hvtr_end(v); ++i)
    {
        if (!pdc_hvtr_check_item(v, i))
            continue;
        pdf_varmap *m = pdc_hvtr_at<pdf_varmap>(v, i);
        if (m->name != nullptr && strlen(m->name) == len && memcmp(m->name, name, len) == 0)
            return m;
    }
    return nullptr;
}

// The variable's text as UTF-8 without byte-order mark (temporary memory): through the CMap
// or the 8-bit encoding `encname` names, Unicode when it is null or empty; backslash escapes
// resolved with `escapes`. Raises 2642, 7105, the converter's errors and 1000.
char *to_utf8(PDF *p, const char *text, int len, int format, const char *encname, int escapes)
{
    pdc_core *pdc = p->pdc;
    int enc = pdc_unicode, codepage = 0;
    // without an encoding, bytes stand for the first 256 characters; a Unicode encoding
    // named by the client takes UTF-16 as the fonts of that encoding do
    int codesize = 1;
    if (encname != nullptr && *encname != 0)
    {
        enc = pdf_find_hypertextencoding(p, encname, &codepage, pdc_false);
        if (enc == pdc_invalidenc)
        {
            pdc_error(pdc, PDF_E_ENC_BADENC, encname, nullptr, nullptr, nullptr);
            return nullptr;
        }
        codesize = enc == pdc_unicode ? 2 : 1;
    }
    const pdc_byte *in = reinterpret_cast<const pdc_byte *>(text);
    int inlen = len, inutf = pdc_tf_utf16be;
    if (enc == pdc_cid)
    {
        in = fnt_convert_cmapstring(pdf_get_cmapstack(p), codepage, in, len, &inlen);
        if (in == nullptr)
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return nullptr;
        }
        codepage = 0;
    }
    else
    {
        inutf = pdf_get_textstring_format(codesize, in, len, format, nullptr);
        // two-byte codes are a CMap's, converted above
        if (inutf == pdc_tf_bytes2)
            inutf = pdc_tf_bytes;
    }
    pdc_encoding_vector *inev = enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
    int flags = PDC_CONV_COPYINPUT | PDC_CONV_TMPALLOC | PDC_CONV_NOBOM |
                (escapes ? PDC_CONV_ESCAPESEQUENCE : 0);
    int oututf = pdc_tf_utf8;
    pdc_byte *out = nullptr;
    pdc_convert_string(pdc, inutf, codepage, inev, nullptr, in, inlen, &oututf, nullptr, &out,
                       nullptr, flags, pdc_true);
    return reinterpret_cast<char *>(out);
}

// The parts one after the other, in temporary memory. Raises 1000.
char *tmp_join(pdc_core *pdc, std::initializer_list<pdc_text_part> parts,
               const char *caller = "pdf_textflow variable")
{
    return pdc_join_tmp(pdc, parts, caller);
}

// The width over height of a text line, the larger of `ratio` and the line's. Raises the
// text-line errors.
double textline_ratio(PDF *p, const char *utf8, const char *fitline, double ratio)
{
    const char *lo = tmp_join(p->pdc, {fitline, " textformat=utf8"});
    double w = pdf__info_textline(p, utf8, 0, "width", lo);
    double h = pdf__info_textline(p, utf8, 0, "height", lo);
    return fabs(h) >= 1e-6 ? fmax(ratio, w / h) : ratio;
}

char *dup_or_null(pdc_core *pdc, const char *s)
{
    return s != nullptr ? pdc_strdup(pdc, s) : nullptr;
}

// What the option list of a variable asks for; the strings belong to the parse result.
struct var_request
{
    int format, policy, escapes;
    const char *encname;
    const char *textflow; // option list of a flowing text, null for none
    // contents placed after the fit into the box the flow reserves, which takes the
    // content's proportions
    const char *mbox, *fitline, *fitimage, *fitpage;
    int image, page;
    int hasimage, haspage; // given as options
    int blockpage;         // the page whose Block named like the variable gives contents, -1
    int blockkind;         // that Block's kind (PDF_TFVAR_*), 0 none
    int ownimage, ownpage; // image and page loaded from the Block's default file
    int owndoc;            // the document opened for that page, -1
};

// The text's form and the flow's option list.
void read_text_options(PDF *p, pdc_option_result *res, var_request *rq)
{
    pdc_core *pdc = p->pdc;
    rq->format = p->textformat;
    int iv = 0;
    if (pdc_get_optvalues("textformat", res, &iv, nullptr))
        rq->format = pdf_check_textformat(p, iv);
    rq->policy = 2;
    if (pdc_get_optvalues("deletepolicy", res, &iv, nullptr))
        rq->policy = iv;
    rq->escapes = pdc->escapesequence;
    pdc_get_optvalues("escapesequence", res, &rq->escapes, nullptr);
    char **sv = nullptr;
    rq->encname = nullptr;
    if (pdc_get_optvalues("encoding", res, nullptr, &sv) > 0)
        rq->encname = sv[0];
    rq->textflow = nullptr;
    if (pdc_get_optvalues("textflow", res, nullptr, &sv) > 0)
        rq->textflow = sv[0];
}

// The flow's option list, validated as the inline list it becomes; a flow needs text.
void check_textflow_options(PDF *p, int len, var_request *rq)
{
    pdc_core *pdc = p->pdc;
    if (rq->textflow != nullptr)
    {
        pdf_tf_pair *pair = static_cast<pdf_tf_pair *>(pdc_malloc_tmp(
            pdc, sizeof(pdf_tf_pair), "pdf__set_textflow_variable", nullptr, nullptr));
        pdf_init_textflow_pair(p, pair);
        pdf_parse_textflow_optlist(p, nullptr, rq->textflow, pdf_tf_inline, pair);
        if (len == 0)
        {
            pdc_warning(pdc, 1430, "textflow", nullptr, nullptr, nullptr);
            rq->textflow = nullptr;
        }
    }
}

// The contents of the reserved box as the options give them.
void read_box_options(PDF *p, pdc_option_result *res, var_request *rq)
{
    char **sv = nullptr;
    rq->mbox = rq->fitline = rq->fitimage = rq->fitpage = nullptr;
    if (pdc_get_optvalues("matchbox", res, nullptr, &sv) > 0)
    {
        rq->mbox = sv[0];
        pdf_delete_mbox(p, pdf_parse_mbox_optlist(p, rq->mbox));
    }
    if (pdc_get_optvalues("fittextline", res, nullptr, &sv) > 0)
        rq->fitline = sv[0];
    if (pdc_get_optvalues("fitimage", res, nullptr, &sv) > 0)
        rq->fitimage = sv[0];
    if (pdc_get_optvalues("fitwexpage", res, nullptr, &sv) > 0)
        rq->fitpage = sv[0];
    rq->image = rq->page = -1;
    rq->hasimage = pdc_get_optvalues("image", res, &rq->image, nullptr) > 0;
    rq->haspage = pdc_get_optvalues("wexpage", res, &rq->page, nullptr) > 0;
    rq->blockpage = -1;
    pdc_get_optvalues("blockpage", res, &rq->blockpage, nullptr);
    rq->blockkind = 0;
    rq->ownimage = rq->ownpage = 0;
    rq->owndoc = -1;
}

// What the contents of the reserved box cannot use is dropped with a warning.
void check_box_options(PDF *p, int len, var_request *rq)
{
    pdc_core *pdc = p->pdc;
    if (rq->textflow != nullptr)
    {
        // a flowing text excludes the contents of a reserved box, also those its Block asks for
        if (rq->fitline != nullptr || rq->blockkind == PDF_TFVAR_TEXTLINE)
            pdc_warning(pdc, 1430, "fittextline", nullptr, nullptr, nullptr);
        if (rq->hasimage || rq->fitimage != nullptr || rq->blockkind == PDF_TFVAR_IMAGE)
            pdc_warning(pdc, 1430, rq->hasimage ? "image" : "fitimage", nullptr, nullptr,
                        nullptr);
        if (rq->haspage || rq->fitpage != nullptr || rq->blockkind == PDF_TFVAR_PDF)
            pdc_warning(pdc, 1430, rq->haspage ? "wexpage" : "fitwexpage", nullptr, nullptr,
                        nullptr);
        rq->fitline = rq->fitimage = rq->fitpage = nullptr;
        rq->image = rq->page = -1;
    }
    if (rq->fitline != nullptr && len == 0)
    {
        pdc_warning(pdc, 1430, "fittextline", nullptr, nullptr, nullptr);
        rq->fitline = nullptr;
    }
    if (rq->fitimage != nullptr && rq->image < 0)
    {
        pdc_warning(pdc, 1430, "fitimage", nullptr, nullptr, nullptr);
        rq->fitimage = nullptr;
    }
    if (rq->fitpage != nullptr && rq->page < 0)
    {
        pdc_warning(pdc, 1430, "fitwexpage", nullptr, nullptr, nullptr);
        rq->fitpage = nullptr;
    }
}

// The option list of the reserved box (temporary memory), null without a box; *content
// tells whether contents go into it. False for a name the list cannot hold (raised).
bool reserved_box_text(PDF *p, const char *name, const char *utf8, var_request *rq, char **mtext,
                       int *content)
{
    pdc_core *pdc = p->pdc;
    // one box may hold several contents: it takes the widest proportions
    double ratio = 0;
    if (rq->fitline != nullptr)
        ratio = textline_ratio(p, utf8, rq->fitline, ratio);
    if (rq->image >= 0)
        ratio = fmax(ratio, pdf__info_image(p, rq->image, "aspectratio",
                                            rq->fitimage != nullptr ? rq->fitimage : ""));
    if (rq->page >= 0)
        ratio = fmax(ratio, pdf__info_wex_page(p, rq->page, "aspectratio",
                                               rq->fitpage != nullptr ? rq->fitpage : ""));
    *content = rq->fitline != nullptr || rq->image >= 0 || rq->page >= 0;
    *mtext = nullptr;
    if (*content && strpbrk(name, "{}\\") != nullptr)
    {
        // the name goes into the option list of the reserved box
        pdc_error(pdc, 1110, "varname", name, nullptr, nullptr);
        return false;
    }
    if (*content)
    {
        if (fabs(ratio) < 1e-6)
            ratio = 1.0;
        char bw[64];
        snprintf(bw, sizeof bw, "boxwidth=%g%% ", ratio * 100);
        *mtext = tmp_join(pdc, {bw, rq->mbox != nullptr ? rq->mbox : "", " name={", name, "}"});
    }
    else if (rq->mbox != nullptr)
    {
        *mtext = tmp_join(pdc, {rq->mbox, " boxwidth=0"});
        if (rq->textflow == nullptr)
            rq->textflow = "";
    }
    return true;
}

// Stores the variable. The new record is built aside: a failure leaves a variable of that
// name as it was. False after a raise. Raises 1000.
bool store_variable(PDF *p, const char *name, const char *utf8, const var_request *rq,
                    const char *mtext, int content)
{
    pdc_core *pdc = p->pdc;
    pdf_varmap *fresh = static_cast<pdf_varmap *>(
        pdc_malloc_tmp(pdc, sizeof(pdf_varmap), "pdf__set_textflow_variable", nullptr, nullptr));
    init_varmap(fresh);
    fresh->image = rq->image;
    fresh->wexpage = rq->page;
    fresh->imageno = rq->image >= 0 ? pdf_image_at(p, rq->image)->no : -1;
    fresh->wexpageno = rq->page >= 0 ? pdf_image_at(p, rq->page)->no : -1;
    fresh->deletepolicy = rq->policy;
    pdf_varmap *volatile m = nullptr; // set inside the try level, read after it
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fresh->name = pdc_strdup(pdc, name);
        fresh->text = pdc_strdup(pdc, utf8);
        if (rq->textflow != nullptr && *rq->textflow != 0)
            fresh->textflow = pdc_strdup(pdc, rq->textflow);
        else if (mtext != nullptr && !content)
            fresh->textflow = pdc_strdup(pdc, "");
        fresh->matchbox = dup_or_null(pdc, mtext);
        fresh->fittextline = dup_or_null(pdc, rq->fitline);
        fresh->fitimage = dup_or_null(pdc, rq->fitimage);
        fresh->fitwexpage = dup_or_null(pdc, rq->fitpage);
        m = find_varmap(p, name, strlen(name));
        if (m == nullptr)
        {
            pdf_textflow_state *s = pdf_required_state(p, p->textflow_state, "textflow");
            if (s->variables == nullptr)
                s->variables = pdc_hvtr_new(pdc, &varmap_ced, p, nullptr);
            int id = pdc_hvtr_reclaim_item(varmaps(p));
            m = pdc_hvtr_at<pdf_varmap>(varmaps(p), id);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        release_varmap(p, fresh);
        pdc_rethrow(pdc);
        return false;
    }
    // what the variable loaded is its own once it is stored
    fresh->ownimage = rq->ownimage;
    fresh->ownpage = rq->ownpage;
    fresh->owndoc = rq->owndoc;
    release_varmap(p, m);
    *m = *fresh;
    pdc_logg_cond(pdc, 3, trc_textflow, "\tVariable name \"%s\": font=%d, image=%d, wexpage=%d\n",
                  name, -1, m->image, m->wexpage);
    const char *lists[][2] = {{"matchbox", m->matchbox},       {"textflow", m->textflow},
                              {"fittextline", m->fittextline}, {"fitimage", m->fitimage},
                              {"fitwexpage", m->fitwexpage}};
    for (const auto &l : lists)
        if (l[1] != nullptr)
            pdc_logg_cond(pdc, 3, trc_textflow, "\t\t%s={%s}\n", l[0], l[1]);
    return true;
}

// The registered Blocks of variables. Raises 1439 while there is none.
const pdf_variable_blocks_ops *variable_blocks(PDF *p)
{
    return pdf_required_service(
        p, pdf_state_member(p->textflow_state, &pdf_textflow_state::blocks), "Blocks");
}

// The text Block named like the variable: its formatting goes before the call's own list of
// the kind the Block is (textflow or text line), and its default text replaces the variable's
// where it applies. Raises the Block's error.
void take_text_block(PDF *p, const pdf_block_page *pg, const char *name, var_request *rq,
                     char **utf8, int *len)
{
    variable_blocks(p)->take_text(
        p, pg, name, rq->blockkind == PDF_TFVAR_TEXTFLOW ? &rq->textflow : &rq->fitline, utf8, len);
}

// The image or PDF Block named like the variable: its fitting options go before the call's,
// and its default file is loaded where it applies (the variable owns what is loaded).
// Raises the Block's error.
void take_xobject_block(PDF *p, const pdf_block_page *pg, const char *name, var_request *rq)
{
    bool page = rq->blockkind == PDF_TFVAR_PDF;
    int loaded = 0;
    variable_blocks(p)->take_xobject(p, pg, name, page, page ? &rq->fitpage : &rq->fitimage,
                                     page ? &rq->page : &rq->image, &loaded);
    (page ? rq->ownpage : rq->ownimage) = loaded;
    if (page && loaded)
        rq->owndoc = pdf_wexpage_of(p, rq->page, nullptr)->owndoc;
}

// Sets variable `name`: 1, or -1 after a raise. Raises 1100, 1110, the option and
// conversion errors, the errors of a Block named like the variable and 1000.
int set_variable(PDF *p, const char *name, const char *text, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (name == nullptr || *name == 0)
    {
        pdc_error(pdc, 1100, "varname", nullptr, nullptr, nullptr);
        return -1;
    }
    len = pdc_check_text_length(pdc, &text, len, 32763);
    pdc_option_result *res = nullptr;
    if (optlist != nullptr && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_set_textflow_variable_options, pdc_true);
    var_request rq;
    read_text_options(p, res, &rq);
    char *utf8 = to_utf8(p, text, len, rq.format, rq.encname, rq.escapes);
    read_box_options(p, res, &rq);
    pdf_block_page pg = {};
    if (rq.blockpage >= 0)
    {
        pdf_wex_block_page(p, rq.blockpage, &pg);
        rq.blockkind = variable_blocks(p)->kind(p, &pg, name);
        if (rq.blockkind < 0)
        {
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return -1;
        }
        if (rq.blockkind == PDF_TFVAR_TEXTFLOW)
            take_text_block(p, &pg, name, &rq, &utf8, &len);
    }
    check_textflow_options(p, len, &rq);
    // set inside the try level, read after a raise
    volatile int image = -1, page = -1, result = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // a flowing text excludes the other kinds the Block could give
        if (rq.textflow == nullptr && rq.blockkind == PDF_TFVAR_TEXTLINE)
            take_text_block(p, &pg, name, &rq, &utf8, &len);
        if (rq.textflow == nullptr &&
            (rq.blockkind == PDF_TFVAR_IMAGE || rq.blockkind == PDF_TFVAR_PDF))
        {
            take_xobject_block(p, &pg, name, &rq);
            image = rq.ownimage ? rq.image : -1;
            page = rq.ownpage ? rq.page : -1;
        }
        check_box_options(p, len, &rq);
        char *mtext = nullptr;
        int content = 0;
        if (reserved_box_text(p, name, utf8, &rq, &mtext, &content))
            result = store_variable(p, name, utf8, &rq, mtext, content) ? 1 : -1;
    }
    if (pdc_catch_intern(pdc))
    {
        // what was loaded for a variable that is not set goes again
        close_loaded(p, image, page);
        pdc_rethrow(pdc);
        return -1;
    }
    if (result != 1)
        close_loaded(p, image, page);
    return result;
}

// Byte string of a substitution (temporary memory, grown by doubling).
struct tf_bytes
{
    char *s;
    size_t len, cap;
};

void bytes_put(PDF *p, tf_bytes *b, const char *s, size_t n)
{
    if (b->len + n + 1 > b->cap)
    {
        size_t cap = b->cap > 0 ? b->cap : 256;
        while (cap < b->len + n + 1)
        {
            if (cap > (size_t)PDF_TF_MAXTEXTLEN)
            {
                pdc_error(p->pdc, 1117, pdc_errprintf(p->pdc, "%zu", b->len + n),
                          pdc_errprintf(p->pdc, "%d", PDF_TF_MAXTEXTLEN), nullptr, nullptr);
                return;
            }
            cap *= 2;
        }
        char *t = static_cast<char *>(
            pdc_malloc_tmp(p->pdc, cap, "pdf_substitute_textflow_text", nullptr, nullptr));
        if (b->len > 0)
            memcpy(t, b->s, b->len);
        b->s = t;
        b->cap = cap;
    }
    memcpy(b->s + b->len, s, n);
    b->len += n;
    b->s[b->len] = 0;
}

// Next code point of a UTF-8 string; *s moves past it. Does not raise.
int next_utf8(const unsigned char **s)
{
    int u = *(*s)++;
    int more = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
    if (more > 0)
        u &= 0x3F >> more;
    for (; more > 0 && (**s & 0xC0) == 0x80; --more)
        u = (u << 6) | (*(*s)++ & 0x3F);
    return u;
}

// A text of byte units (bytes or UTF-8) or of UTF-16 units in one byte order, read and
// written in its own form.
struct tf_units
{
    const char *text;
    int n;     // units
    int width; // 1 or 2 bytes a unit
    int order; // for 2: 0 high byte first, 1 low byte first
    int utf8;  // for 1: UTF-8, else ISO 8859-1

    int at(int i) const
    {
        if (width == 1)
            return (unsigned char)text[i];
        const unsigned char *b = reinterpret_cast<const unsigned char *>(text) + 2 * i;
        return order == 0 ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
    }
    void copy(PDF *p, tf_bytes *out, int from, int to) const
    {
        bytes_put(p, out, text + (size_t)from * width, (size_t)(to - from) * width);
    }
    void put_unit(PDF *p, tf_bytes *out, int u) const
    {
        char b[2];
        if (width == 1)
        {
            b[0] = (char)u;
            bytes_put(p, out, b, 1);
            return;
        }
        b[order] = (char)(u >> 8);
        b[1 - order] = (char)(u & 0xFF);
        bytes_put(p, out, b, 2);
    }
    // One character: a UTF-8 sequence in UTF-8, one unit otherwise.
    void put_char(PDF *p, tf_bytes *out, int u) const
    {
        if (width == 2 || !utf8 || u < 0x80)
        {
            put_unit(p, out, u);
            return;
        }
        char e[5];
        bytes_put(p, out, e, (size_t)pdf_tf_encode_utf8(u, e));
    }
    // UTF-8 text in the form of this text: as it is into UTF-8, as ISO 8859-1 into bytes
    // (characters beyond U+00FF are dropped), as UTF-16 units
    void put_utf8(PDF *p, tf_bytes *out, const char *utf8) const
    {
        if (width == 1 && this->utf8)
        {
            bytes_put(p, out, utf8, strlen(utf8));
            return;
        }
        const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
        while (*s != 0)
        {
            int u = next_utf8(&s);
            if (width == 1)
            {
                if (u > 0 && u < 256)
                    put_unit(p, out, u);
            }
            else if (u > 0xFFFF && u <= 0x10FFFF)
            {
                put_unit(p, out, 0xD800 + ((u - 0x10000) >> 10));
                put_unit(p, out, 0xDC00 + ((u - 0x10000) & 0x3FF));
            }
            else if (u > 0 && u <= 0xFFFF)
                put_unit(p, out, u);
        }
    }
    // The units from..to as UTF-8 (temporary memory), for a variable name.
    char *name(PDF *p, int from, int to, size_t *len) const
    {
        tf_bytes b = {nullptr, 0, 0};
        tf_units u8 = {nullptr, 0, 1, 0, 1};
        for (int i = from; i < to; ++i)
        {
            int u = at(i);
            if (width == 2 && u >= 0xD800 && u < 0xDC00 && i + 1 < to)
                u = 0x10000 + ((u - 0xD800) << 10) + (at(++i) - 0xDC00);
            char e[5] = {(char)u, 0};
            if (width == 2)
                pdf_tf_encode_utf8(u, e);
            u8.put_utf8(p, &b, e);
        }
        *len = b.len;
        return b.s != nullptr ? b.s : const_cast<char *>("");
    }
};

// The opening option text of variable m (temporary memory): its matchbox, its textflow
// options and a save. Raises 1000.
char *varmap_begin(pdc_core *pdc, const pdf_varmap *m, bool mb, bool hastf)
{
    return tmp_join(pdc,
                    {mb ? "matchbox={" : "", mb ? m->matchbox : "", mb ? "} " : "",
                     hastf ? m->textflow : "", hastf ? " save" : ""},
                    "pdf_substitute_textflow_text");
}

// The closing option text of a variable. Does not raise.
const char *varmap_end(bool mb, bool hastf)
{
    return mb ? (hastf ? "matchbox=end restore" : "matchbox=end") : "restore";
}

// Adds the text collected in b to tf, then variable m: its opening list, its UTF-8 text
// when it flows, its closing list. b is empty afterwards. Raises the option and analysis
// errors.
void add_variable(pdf_textflow *tf, tf_bytes *b, const pdf_varmap *m, bool mb, bool hastf,
                  bool flows)
{
    pdc_core *pdc = tf->p->pdc;
    pdf_add_textflow_piece(tf, b->s, (int)b->len, nullptr);
    b->len = 0;
    char *open = varmap_begin(pdc, m, mb, hastf);
    pdf_add_textflow_piece(tf, nullptr, 0, open);
    pdc_free_tmp(pdc, open);
    if (flows && m->text != nullptr)
    {
        // the variable's text is UTF-8 whatever the added text's format
        int format = tf->cur.to.textformat;
        tf->cur.to.textformat = pdc_tf_utf8;
        pdf_add_textflow_piece(tf, m->text, (int)strlen(m->text), nullptr);
        tf->cur.to.textformat = format;
    }
    pdf_add_textflow_piece(tf, nullptr, 0, varmap_end(mb, hastf));
}

// The option list text of a variable between the inline delimiters, with save and restore.
void put_list(PDF *p, tf_bytes *b, const tf_units *t, const pdf_tf_pair *pair, const char *list)
{
    t->put_char(p, b, pair->tf.begoptlistchar);
    t->put_utf8(p, b, list);
    t->put_char(p, b, pair->tf.endoptlistchar);
}

} // namespace

const char *pdf_textflow_bytes2_utf8(PDF *p, const pdf_tf_pair *pair, const char *text, int *len)
{
    pdc_core *pdc = p->pdc;
    pdf_font *font = pair->to.font >= 0 ? pdf_get_font(p, pair->to.font) : nullptr;
    int codesize = font != nullptr ? font->codesize : 1;
    const pdc_byte *in = reinterpret_cast<const pdc_byte *>(text);
    if (pdf_get_textstring_format(codesize, in, *len, pair->to.textformat, nullptr) !=
        pdc_tf_bytes2)
        return nullptr;
    // codes of a CMap are no characters to find variable names in
    if (font != nullptr && pdf_font_keeps_cmap_codes(font))
    {
        pdc_error(pdc, PDF_E_TEXTFLOW_UNEMBEDDED_CJK_FONTS, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    pdc_encoding_vector *inev =
        font != nullptr && font->ft.enc >= 0 ? pdc_get_encoding_vector(pdc, font->ft.enc) : nullptr;
    int oututf = pdc_tf_utf8;
    pdc_byte *out = nullptr;
    pdc_logg_cond(pdc, 1, trc_textflow, "\tConverting text to utf8\n");
    pdc_convert_string(pdc, pdc_tf_bytes2, font != nullptr ? font->codepage : 0, inev, nullptr, in,
                       *len, &oututf, nullptr, &out, len, PDC_CONV_TMPALLOC | PDC_CONV_NOBOM,
                       pdc_true);
    return reinterpret_cast<const char *>(out);
}

const char *pdf_substitute_textflow_text(PDF *p, pdf_textflow *addto, const pdf_tf_pair *pair,
                                         const char *text, int *len)
{
    const bool inlinemode = addto == nullptr;
    pdc_core *pdc = p->pdc;
    int codesize = pair->to.font >= 0 ? pdf_get_font(p, pair->to.font)->codesize : 1;
    int bom = 0;
    int format = pdf_get_textstring_format(codesize, reinterpret_cast<const pdc_byte *>(text), *len,
                                           pair->to.textformat, &bom);
    tf_units t = {text, *len, 1, 0, format == pdc_tf_utf8};
    if (format == pdc_tf_utf16 || format == pdc_tf_utf16be || format == pdc_tf_utf16le)
    {
        // an odd length is the analysis's error to report
        if (*len % 2 != 0)
            return text;
        t.width = 2;
        t.n = *len / 2;
        const pdc_ushort one = 1;
        int hostlow = *reinterpret_cast<const unsigned char *>(&one) == 1;
        t.order = format == pdc_tf_utf16be ? 0 : format == pdc_tf_utf16le ? 1 : hostlow;
    }
    else if (inlinemode && format != pdc_tf_utf8)
    {
        // the inserted option lists need delimiters that are characters of the text
        pdc_error(pdc, PDF_E_TEXTFLOW_BAD_FIXED_TEXTFORMAT,
                  pdc_get_textformat(pair->to.textformat),
                  "variables are found only in UTF-8 or UTF-16 text: give textformat=utf8 or "
                  "utf16",
                  nullptr, nullptr);
        return text;
    }
    pdc_logg_cond(pdc, 1, trc_textflow, "\tVariables will be substituted for...\n");
    tf_bytes b = {nullptr, 0, 0};
    bool added = false;
    int n = t.n;
    int i = 0;
    while (i < n)
    {
        int start = i;
        while (i < n && !(t.at(i) == '$' && i + 1 < n && t.at(i + 1) == '('))
            ++i;
        if (i > start)
            t.copy(p, &b, start, i);
        if (i >= n)
            break;
        // i at "$(": a second dollar sign before it keeps the reference as it stands
        int close = i + 2;
        while (close < n && t.at(close) != ')')
            ++close;
        bool found = close < n;
        bool escaped = i > 0 && t.at(i - 1) == '$';
        if (!found || close == i + 2 || escaped)
        {
            int end = !found || close == i + 2 ? i + 2 : close + 1;
            t.copy(p, &b, i, end);
            i = end;
            continue;
        }
        size_t nlen = 0;
        char *name = t.name(p, i + 2, close, &nlen);
        pdc_logg_cond(pdc, 3, trc_textflow, "\t\tvariable name[%d] \"%.*s\" found\n", (int)nlen,
                      (int)nlen, name);
        const pdf_varmap *m = find_varmap(p, name, nlen);
        if (m != nullptr)
        {
            bool mb = m->matchbox != nullptr;
            bool hastf = m->textflow != nullptr && *m->textflow != 0;
            // a content placed into the reserved box is not part of the flow
            bool flows = m->fittextline == nullptr && m->image < 0 && m->wexpage < 0;
            // a delimiter beyond ASCII has no single byte in an ISO 8859-1 text
            bool lists = (mb || hastf) && pair->tf.begoptlistchar > 0 &&
                         (t.width == 2 || t.utf8 ||
                          (pair->tf.begoptlistchar < 0x80 && pair->tf.endoptlistchar < 0x80));
            if ((hastf || mb) && !inlinemode)
            {
                // an added text is literal: the text so far, the variable's lists and its
                // text go in as add calls would
                add_variable(addto, &b, m, mb, hastf, flows);
                // each later piece is read in the format the byte-order mark gave the text
                if (bom)
                    t.copy(p, &b, 0, t.width == 2 ? 1 : 3);
                added = true;
                i = close + 1;
                continue;
            }
            if (lists)
            {
                char *l = varmap_begin(pdc, m, mb, hastf);
                put_list(p, &b, &t, pair, l);
                pdc_free_tmp(pdc, l);
            }
            if (flows)
                t.put_utf8(p, &b, m->text);
            if (lists)
                put_list(p, &b, &t, pair, varmap_end(mb, hastf));
        }
        i = close + 1;
    }
    // a rest of nothing but the mark is no text
    *len = added && bom && b.len == (t.width == 2 ? 2u : 3u) ? 0 : (int)b.len;
    return b.s != nullptr ? b.s : "";
}

// The next live variable from slot *i on whose content goes into reserved boxes, or null.
static pdf_varmap *next_content_varmap(PDF *p, int *i)
{
    pdc_hvtr *v = varmaps(p);
    for (; v != nullptr && *i < pdc_hvtr_end(v); ++*i)
    {
        if (!pdc_hvtr_check_item(v, *i))
            continue;
        pdf_varmap *m = pdc_hvtr_at<pdf_varmap>(v, *i);
        if (m->fittextline != nullptr || m->image >= 0 || m->wexpage >= 0)
        {
            ++*i;
            return m;
        }
    }
    return nullptr;
}

// Raises the handle error when the image or page `handle` was closed since the variable took
// it, also when another object has taken the handle since.
static void check_content_handle(PDF *p, int handle, int no, int type)
{
    pdf_check_handle(p, handle, type);
    if (pdf_image_at(p, handle)->no != no)
    {
        pdc_core *pdc = p->pdc;
        pdc_error(pdc, 1118, pdc_errprintf(pdc, "%.256s", pdc_get_handletype(type)),
                  pdc_errprintf(pdc, "%d", pdc->hastobepos ? handle + 1 : handle), nullptr,
                  nullptr);
    }
}

// What every content's own fitting options refine: they come after it and override it.
static const char content_fit[] = "fitmethod=auto position={center bottom} ";

// Places the page or image `handle` at `at` into a reserved box of the size `size` gives.
// Raises the handle error (above) and the placement's errors.
static void place_content(PDF *p, int handle, int no, int type, const char *fitopts,
                          const char *size, pdc_vector at)
{
    check_content_handle(p, handle, no, type);
    const char *o = tmp_join(p->pdc, {content_fit, fitopts != nullptr ? fitopts : "", size});
    bool page = type == pdc_pagehandle;
    pdc_logg_cond(p->pdc, 3, trc_textflow, "\t\t%s: \"%s\"\n", page ? "fitwexpage" : "fitimage",
                  o);
    if (page)
        pdf__fit_wex_page(p, handle, at.x, at.y, o);
    else
        pdf__fit_image(p, handle, at.x, at.y, o);
}

void pdf_mark_varmap_boxes(PDF *p)
{
    int i = 0;
    for (pdf_varmap *m; (m = next_content_varmap(p, &i)) != nullptr;)
    {
        m->seen = 0;
        pdf_find_mboxes(p, nullptr, m->name, 0, &m->seen);
    }
}

void pdf_create_varmap_contents(PDF *p)
{
    pdc_core *pdc = p->pdc;
    int i = 0;
    for (pdf_varmap *m; (m = next_content_varmap(p, &i)) != nullptr;)
    {
        int count = 0;
        pdf_find_mboxes(p, nullptr, m->name, 0, &count);
        pdc_logg_cond(pdc, 3, trc_textflow, "\tSearch for matchboxes of variable \"%s\"...\n",
                      m->name);
        // the boxes this fit reserved: those of earlier fits hold their content already
        for (int n = m->seen + 1; n <= count; ++n)
        {
            pdf_mbox *mb = pdf_find_mboxes(p, nullptr, m->name, n, nullptr);
            if (mb == nullptr)
                break;
            pdc_vector c[5];
            pdf_mbox_transform(p, mb, c);
            double w = hypot(c[1].x - c[0].x, c[1].y - c[0].y);
            double h = hypot(c[3].x - c[0].x, c[3].y - c[0].y);
            pdc_logg_cond(pdc, 3, trc_textflow,
                          "\tmatchbox found: name=%s, number=%d/%d, x=%g, y=%g, width=%g, "
                          "height=%g\n",
                          m->name, n, count, c[0].x, c[0].y, w, h);
            char size[96];
            snprintf(size, sizeof size, " boxsize={%g %g}", w, h);
            if (m->wexpage >= 0)
                place_content(p, m->wexpage, m->wexpageno, pdc_pagehandle, m->fitwexpage, size,
                              c[0]);
            if (m->image >= 0)
                place_content(p, m->image, m->imageno, pdc_imagehandle, m->fitimage, size, c[0]);
            if (m->fittextline != nullptr)
            {
                const char *o = tmp_join(pdc, {content_fit, m->fittextline, size,
                                               " inittextstate textformat=utf8"});
                pdc_logg_cond(pdc, 3, trc_textflow, "\t\tfittextline: \"%s\"\n", o);
                pdf__fit_textline(p, m->text, 0, c[0].x, c[0].y, o);
            }
        }
        m->seen = count;
    }
}

void pdf_cleanup_textflow_variables(PDF *p, int policy)
{
    pdc_hvtr *v = varmaps(p);
    if (v == nullptr)
        return;
    for (int i = 0; i < pdc_hvtr_end(v); ++i)
    {
        if (!pdc_hvtr_check_item(v, i))
            continue;
        pdf_varmap *m = pdc_hvtr_at<pdf_varmap>(v, i);
        // what a variable loaded ends with the document, also when the variable lives on
        if (policy == 1)
            close_owned(p, m);
        if (m->deletepolicy == policy)
            pdc_hvtr_release_item(v, i);
    }
}

void pdf_cleanup_varmaps(PDF *p)
{
    // with the library object the images and pages go by themselves
    pdc_hvtr *v = varmaps(p);
    for (int i = 0; v != nullptr && i < pdc_hvtr_end(v); ++i)
        if (pdc_hvtr_check_item(v, i))
        {
            pdc_hvtr_at<pdf_varmap>(v, i)->ownimage = 0;
            pdc_hvtr_at<pdf_varmap>(v, i)->ownpage = 0;
            pdc_hvtr_at<pdf_varmap>(v, i)->owndoc = -1;
        }
    pdc_hvtr_delete(varmaps(p));
    if (p->textflow_state != nullptr)
        p->textflow_state->variables = nullptr;
}

void pdf_create_textflow_state(PDF *p)
{
    pdf_create_state(p, &p->textflow_state, "pdf_create_textflow_state");
}

void pdf_delete_textflow_state(PDF *p)
{
    pdf_delete_state(p, &p->textflow_state);
}

void pdf_set_variable_blocks(PDF *p, const pdf_variable_blocks_ops *blocks)
{
    pdf_set_state_service(p, p->textflow_state, &pdf_textflow_state::blocks, blocks);
}

int pdf__set_textflow_variable(PDF *p, const char *name, const char *text, int len,
                               const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // set inside the try level and read after a raise
    volatile int policy = pdf_get_errorpolicy(p, nullptr, 1);
    volatile int result = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (optlist != nullptr && *optlist != 0)
        {
            pdc_option_result *res =
                pdc_parse_optionlist(pdc, optlist, pdf_set_textflow_variable_options, pdc_true);
            policy = pdf_get_errorpolicy(p, res, 1);
        }
        result = set_variable(p, name, text, len, optlist);
    }
    if (pdc_catch_intern(pdc))
    {
        if (policy != PDF_ERRPOL_RETURN || pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        return -1;
    }
    return result;
}

extern "C" int PDF_set_textflow_variable(PDF *p, const char *name, int namelen, const char *text,
                                         int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_textflow_variable,
                       "(p_%p, \"%T\", /*c*/%d, \"%T\", /*c*/%d, \"%T\")\n", static_cast<void *>(p),
                       name, namelen, namelen, text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_set_textflow_variable);
    const char *n = name;
    if (name != nullptr && (namelen != 0 || *name != 0))
        n = pdc_convert_name(p->pdc, name, namelen, PDC_CONV_TMPALLOC);
    int r = pdf__set_textflow_variable(p, n, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_set_textflow_variable, r);
}
