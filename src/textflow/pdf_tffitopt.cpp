// Fitting a textflow, options: the fit option list and the options only textflows read.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/pdf_matchbox.h"
#include "options/pdc_optlist.h"

// Turns the option list of a textflow fit into the pdf_fit_options record and a tf_extra. One
// table describes the options a fit takes, and parse_fit_optlist reads the general fit options
// first and the textflow ones after them, while two small queries parse the list on their own for
// a single value. Options whose value has a structure of its own arrive as strings:
// createlastindent and the exchange colours are taken apart here, and wrap is handed back to the
// caller. PCT marks the table rows that also take a percentage.
#define PCT PDC_OPTF_PERCENT

// The 5 of auto is the number pdf_textflow_fit_shrinks compares with, so the two must change
// together. nofit shares 0 with the answer fit_option_value gives for a missing option.
constexpr pdc_keyword_entry tf_fitmethod_keylist[] = {
    {"nofit", 0}, {"clip", 1}, {"auto", 5}, {nullptr, 0}};
// auto becomes the largest int, which is also the upper bound of the maxlines row, so whoever
// reads maxlines meets an ordinary number.
constexpr pdc_keyword_entry tf_maxlines_keylist[] = {{"auto", 2147483647}, {nullptr, 0}};
static_assert(pdc_keytable_ok(tf_fitmethod_keylist) && pdc_keytable_ok(tf_maxlines_keylist));

// After type and flags a row gives the least and greatest number of values, then their range. For
// strings the range bounds the length: the 127 of the exchange options is what lets
// parse_exchange_colors work with a buffer of 128 bytes, so raising one means raising the other.
// The lower bound 1e-6 keeps zero out of minfontsize, mingapwidth and fontscale.
static constexpr pdc_option_def pdf_fit_textflow_options[] = {
    {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_fitmethod_keylist, 0},
    PDF_FIT_OPTION_ROWS,
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wrap", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"verticalalign", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_verticalalign_keylist, 0},
    {"linespreadlimit", pdc_scalarlist, PCT, 1, 1, 1.0, 1e18, nullptr, 0},
    {"firstlinedist", pdc_scalarlist, PCT, 1, 1, 0.0, 1e18, pdf_firstline_keylist, 0},
    {"lastlinedist", pdc_scalarlist, PCT, 1, 1, 0.0, 1e18, pdf_lastline_keylist, 0},
    {"minfontsize", pdc_scalarlist, PCT, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"mingapwidth", pdc_scalarlist, PCT, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"maxlines", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, tf_maxlines_keylist, 0},
    {"returnatmark", pdc_integerlist, 0, 1, 1, -2147483647.0, 2147483647.0, nullptr, 0},
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"createfittext", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"avoidwordsplitting", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"truncatetrailingwhitespace", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontscale", pdc_scalarlist, PCT, 1, 1, 1e-6, 1e18, nullptr, 0},
    {"rewind", pdc_integerlist, 0, 1, 1, -2.0, 1.0, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"stamp", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_stamp_keylist, 0},
    {"showtabs", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_showtabs_keylist, 0},
    {"createlastindent", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"exchangefillcolors", pdc_stringlist, 0, 2, 65535, 0.0, 127.0, nullptr, 0},
    {"exchangestrokecolors", pdc_stringlist, 0, 2, 65535, 0.0, 127.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_fit_textflow_options));

const pdc_option_def *pdf_fit_textflow_optdefs()
{
    return pdf_fit_textflow_options;
}

// One integer option of a fit option list, 0 when it is not given.
static int fit_option_value(PDF *p, const char *optlist, const char *name)
{
    // The full table is needed even for one value, since the other fit options may stand in the
    // same list. Only an int leaves the function, so the parse result can be released at once.
    pdc_option_result *res = pdc_parse_optionlist(p->pdc, optlist, pdf_fit_textflow_options, pdc_true);
    int v = 0;
    pdc_get_optvalues(name, res, &v, nullptr);
    pdc_cleanup_optionlist(p->pdc, res);
    return v;
}

int pdf_textflow_fit_shrinks(PDF *p, const char *optlist)
{
    return fit_option_value(p, optlist, "fitmethod") == 5;
}

int pdf_textflow_fit_orientate(PDF *p, const char *optlist)
{
    return fit_option_value(p, optlist, "orientate");
}

static constexpr pdc_option_def tf_createlastindent_options[] = {
    {"rightindent", pdc_scalarlist, PCT, 1, 1, 0.0, 1e18, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(tf_createlastindent_options));
#undef PCT
// The colour pairs of an exchange option into temporary memory; an old colour "*" is the
// wildcard. Raises the colour parser's errors.
static void parse_exchange_colors(PDF *p, pdc_option_result *res, const char *name,
                                  pdf_coloropt **out, int *count)
{
    char **values = nullptr;
    int n = pdc_get_optvalues(name, res, nullptr, &values);
    // Without the option, out and count stay as they are, so the caller must have set them to null
    // and 0.
    if (n <= 0)
        return;
    pdf_coloropt *co = static_cast<pdf_coloropt *>(pdc_calloc_tmp(
        p->pdc, (size_t)n * sizeof(pdf_coloropt), "pdf_get_exchange_colors", nullptr, nullptr));
    for (int i = 0; i < n; ++i)
    {
        // a value is at most 127 bytes: its words are split in place, with no allocation a
        // raise could lose
        char buf[128];
        // strtok writes into its input and values[i] belongs to the parse result, so the words are
        // cut from a copy. They point into buf, which is why each colour is parsed before the next
        // turn of the loop.
        snprintf(buf, sizeof buf, "%s", values[i]);
        char *words[8];
        int nw = 0;
        for (char *t = strtok(buf, " \t"); t != nullptr && nw < 8; t = strtok(nullptr, " \t"))
            words[nw++] = t;
        // Old colours stand at even indexes, each followed by its new colour, so the wildcard
        // counts only at an even index. With the values "*" and "red", entry 0 gets type -2 and
        // entry 1 goes through the colour parser.
        if (i % 2 == 0 && nw == 1 && words[0][0] == '*')
        {
            pdf_init_coloropt(p, &co[i]);
            co[i].type = -2;
            continue;
        }
        pdf_parse_coloropt(p, name, words, nw, color_lab + 1, &co[i]);
    }
    *out = co;
    *count = n;
}

// The record gets its defaults before the list is looked at, so a null or empty list still leaves
// it complete. In xc only the fields of given options are written, so it must come in zeroed. The
// returned wrap string and xc->lastindent_mbox point into the parse results, which is why these
// are not cleaned up here as fit_option_value does.
const char *pdf_tffit::parse_fit_optlist(PDF *p, pdf_fit_options *fit, const char *optlist,
                                         pdf_tffit::tf_extra *xc)
{
    pdc_core *pdc = p->pdc;
    pdf_init_fit_options(p, 1, fit);
    fit->kind |= PDF_FIT_TEXTFLOW;
    if (optlist == nullptr || *optlist == 0)
        return nullptr;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_fit_textflow_options, pdc_true);
    if (res == nullptr)
        return nullptr;
    pdf_get_fit_options(p, 1, 0, fit, res);
    double dv = 0;
    int iv = 0;
    // pdc_is_lastopt_percent speaks of the option fetched last, so it must directly follow its
    // pdc_get_optvalues. The percent bit is cleared as well as set, because an absolute value must
    // not inherit a bit the record already carries.
    auto scalar = [&](const char *name, double *field, pdc_uint32 bit) {
        if (pdc_get_optvalues(name, res, &dv, nullptr))
        {
            *field = dv;
            fit->mask |= bit;
            if (pdc_is_lastopt_percent(res, 0))
                fit->pcmask |= bit;
            else
                fit->pcmask &= ~bit;
        }
    };
    scalar("linespreadlimit", &fit->linespreadlimit, PDF_FIT_LINESPREADLIMIT);
    scalar("firstlinedist", &fit->firstlinedist, PDF_FIT_FIRSTLINEDIST);
    scalar("lastlinedist", &fit->lastlinedist, PDF_FIT_LASTLINEDIST);
    scalar("minfontsize", &fit->minfontsize, PDF_FIT_MINFONTSIZE);
    scalar("mingapwidth", &fit->mingapwidth, PDF_FIT_MINGAPWIDTH);
    // the font scale of a percentage is its fraction
    if (pdc_get_optvalues("fontscale", res, &dv, nullptr))
        fit->fontscale = dv;
    // The mask bit tells a given value from a default that happens to be the same number.
    auto integer = [&](const char *name, int *field, pdc_uint32 bit) {
        if (pdc_get_optvalues(name, res, &iv, nullptr))
        {
            *field = iv;
            fit->mask |= bit;
        }
    };
    integer("verticalalign", &fit->verticalalign, PDF_FIT_VERTICALALIGN);
    integer("maxlines", &fit->maxlines, PDF_FIT_MAXLINES);
    integer("returnatmark", &fit->returnatmark, PDF_FIT_RETURNATMARK);
    integer("gstate", &fit->gstate, PDF_FIT_GSTATE);
    pdc_bool b = pdc_false;
    if (pdc_get_optvalues("createfittext", res, &b, nullptr))
        fit->createfittext = b ? 1 : 0;
    if (pdc_get_optvalues("avoidwordsplitting", res, &b, nullptr))
        fit->avoidwordsplitting = b ? 1 : 0;
    // The record holds the opposite of the option: truncating true stores 0, truncating false
    // stores 1.
    if (pdc_get_optvalues("truncatetrailingwhitespace", res, &b, nullptr))
        fit->keeptrailingwhitespace = b ? 0 : 1;
    if (pdc_get_optvalues("rewind", res, &iv, nullptr))
        fit->rewind = iv;
    if (pdc_get_optvalues("showtabs", res, &iv, nullptr))
        fit->showtabs = iv;
    char **cli = nullptr;
    if (pdc_get_optvalues("createlastindent", res, nullptr, &cli) > 0)
    {
        // The value of createlastindent is an option list itself and is parsed with its own small
        // table.
        pdc_option_result *lr =
            pdc_parse_optionlist(pdc, cli[0], tf_createlastindent_options, pdc_true);
        if (pdc_get_optvalues("rightindent", lr, &dv, nullptr))
        {
            fit->lastrightindent = dv;
            fit->mask |= PDF_FIT_LASTRIGHTINDENT;
            if (pdc_is_lastopt_percent(lr, 0))
                fit->pcmask |= PDF_FIT_LASTRIGHTINDENT;
        }
        char **mb = nullptr;
        // rightindent has to be read before this test: with no indent above 0 the matchbox is
        // skipped, and errors in its list are not raised.
        if (fit->lastrightindent > 0 && pdc_get_optvalues("matchbox", lr, nullptr, &mb) > 0)
        {
            // checked now, placed after the fit
            pdf_delete_mbox(p, pdf_parse_mbox_optlist(p, mb[0]));
            xc->lastindent_mbox = mb[0];
            fit->mask |= PDF_FIT_LASTINDENTMBOX;
        }
    }
    parse_exchange_colors(p, res, "exchangefillcolors", &xc->fill, &xc->nfill);
    parse_exchange_colors(p, res, "exchangestrokecolors", &xc->stroke, &xc->nstroke);
    char **wrap = nullptr;
    if (pdc_get_optvalues("wrap", res, nullptr, &wrap) > 0)
        return wrap[0];
    return nullptr;
}
