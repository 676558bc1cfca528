// Line width, cap, join, miter limit, flatness and dash pattern of the current level, and the
// graphics options that set several of them at once.
#include "graphics/pdf_gstate.h"

#include <math.h>
#include <string.h>

#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"

// Writes the PDF line style operators and remembers the values in the gstate of the current level.
// The scalar setters check the argument, compare it with the stored value and write only on a
// difference, or regardless of it inside a glyph description. For the dash only the flag dashed is
// remembered, so a real pattern is written on each call, while a return to a solid line can be
// skipped. The two functions that take an option list parse it first and then pass the values to
// these setters, which keeps stored state and output in step.
static constexpr pdc_keyword_entry dasharray_keylist[] = {{"none", 2147483647}, {nullptr, 0}};
static_assert(pdc_keytable_ok(dasharray_keylist));

// Upper count in both option tables and size of the buffers get_dash fills; tables and buffers
// must go on sharing it.
#define PDF_MAX_DASHLENGTH 12

static constexpr pdc_option_def dash_options[] = {
    {"dasharray", pdc_scalarlist, 0, 0, PDF_MAX_DASHLENGTH, 1.5e-05, PDC_FTOA_PDF_MAXVAL,
     dasharray_keylist, 0},
    {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(dash_options));

static constexpr pdc_option_def gstate_options[] = {
    {"fillcolor", pdc_stringlist, PDC_OPTF_MARKRESULT, 1, 6, 0.0, 127.0, nullptr, 0},
    {"fillrule", pdc_keywordlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, pdf_fillrule_keylist, 0},
    {"cliprule", pdc_keywordlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, pdf_fillrule_keylist, 0},
    {"strokecolor", pdc_stringlist, PDC_OPTF_MARKRESULT, 1, 6, 0.0, 127.0, nullptr, 0},
    {"linewidth", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"linecap", pdc_integerlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 2.0, pdf_linecap_keylist, 0},
    {"linejoin", pdc_integerlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 2.0, pdf_linejoin_keylist, 0},
    {"dasharray", pdc_scalarlist, PDC_OPTF_MARKRESULT, 0, PDF_MAX_DASHLENGTH, 1.5e-05,
     PDC_FTOA_PDF_MAXVAL, dasharray_keylist, 0},
    {"dashphase", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"miterlimit", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 1.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"flatness", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 100.0, nullptr, 0},
    {"gstate", pdc_gstatehandle, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, nullptr, 0},
    {"initgraphicsstate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(gstate_options));

// Inside a glyph description every setter writes its operator.
static bool must_write(PDF *p, bool same)
{
    return !same || pdf_get_state(p) == pdf_state_glyph;
}

static bool same_double(double a, double b)
{
    // A skipped value is not stored, so the comparison is with the last value written: after 1.0,
    // a width of 1.0000005 writes nothing, and small steps add up until they pass 1e-6.
    return fabs(a - b) < 1e-6;
}

void pdf__setlinewidth(PDF *p, double width)
{
    pdc_check_number_limits(p->pdc, "width", width, 1e-6, pdc_writable_max(p->pdc));
    pdf_gstate *gs = pdf_current_gstate(p);
    if (!must_write(p, same_double(width, gs->lwidth)))
        return;
    gs->lwidth = width;
    pdc_put_operands(p->out, &width, 1, "w");
}

static void check_style_code(pdc_core *pdc, const char *name, int code)
{
    // The cast turns a negative code into a very large number, so one comparison rejects -1 as
    // well as 3.
    if ((unsigned) code > 2)
        pdc_error(pdc, 1106, name, pdc_errprintf(pdc, "%d", code), nullptr, nullptr);
}

void pdf__setlinecap(PDF *p, int cap)
{
    check_style_code(p->pdc, "cap", cap);
    pdf_gstate *gs = pdf_current_gstate(p);
    if (!must_write(p, cap == gs->lcap))
        return;
    gs->lcap = cap;
    pdc_printf(p->out, "%d J\n", cap);
}

void pdf__setlinejoin(PDF *p, int join)
{
    check_style_code(p->pdc, "join", join);
    pdf_gstate *gs = pdf_current_gstate(p);
    if (!must_write(p, join == gs->ljoin))
        return;
    gs->ljoin = join;
    pdc_printf(p->out, "%d j\n", join);
}

void pdf__setmiterlimit(PDF *p, double miter)
{
    pdc_check_number_limits(p->pdc, "miter", miter, 1.0, pdc_writable_max(p->pdc));
    pdf_gstate *gs = pdf_current_gstate(p);
    if (!must_write(p, same_double(miter, gs->miter)))
        return;
    gs->miter = miter;
    pdc_printf(p->out, "%f M\n", miter);
}

void pdf__setflat(PDF *p, double flatness)
{
    pdc_check_number_limits(p->pdc, "flat", flatness, 0.0, 100.0);
    pdf_gstate *gs = pdf_current_gstate(p);
    if (!must_write(p, same_double(flatness, gs->flatness)))
        return;
    gs->flatness = flatness;
    pdc_printf(p->out, "%f i\n", flatness);
}

void pdf_set_dasharray(PDF *p, const double *values, int count, double phase)
{
    pdf_gstate *gs = pdf_current_gstate(p);
    pdc_output *out = p->out;
    // Fewer than two values mean a solid line. That covers an empty list and "none", which arrives
    // as the single value 2147483647.
    if (count < 2)
    {
        if (!must_write(p, gs->dashed == 0))
            return;
        pdc_puts(out, "[] 0 d\n");
        gs->dashed = 0;
        return;
    }
    // The gstate holds no copy of the pattern to compare with, so it is written even if it repeats
    // the last one. Values 3 and 2 with phase 1 give an array of 3 and 2, then 1 and the operator
    // d.
    pdc_puts(out, "[");
    for (int i = 0; i < count; ++i)
        pdc_printf(out, "%f ", values[i]);
    pdc_printf(out, "]%f d\n", phase);
    gs->dashed = 1;
}

void pdf__setdash(PDF *p, double b, double w)
{
    pdc_check_number_limits(p->pdc, "b", b, 0.0, PDC_FTOA_PDF_MAXVAL);
    pdc_check_number_limits(p->pdc, "w", w, 0.0, PDC_FTOA_PDF_MAXVAL);
    const double values[2] = {b, w};
    // PDF does not allow a dash array of zeros only, so two zeros become a solid line; b = 3 with
    // w = 0 is still written as a pattern.
    pdf_set_dasharray(p, values, b == 0 && w == 0 ? 0 : 2, 0.0);
}

// The dash values and phase of a parse result; the count is 0 without "dasharray".
static int get_dash(pdc_option_result *r, double *values, double *phase)
{
    int n = pdc_get_optvalues("dasharray", r, values, nullptr);
    *phase = 0.0;
    // The phase is preset to 0 because a list without "dashphase" supplies no value for it.
    pdc_get_optvalues("dashphase", r, phase, nullptr);
    return n;
}

void pdf__setdashpattern(PDF *p, const char *optlist)
{
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, optlist, dash_options, pdc_true);
    double values[PDF_MAX_DASHLENGTH];
    double phase;
    // A list without "dasharray" gives n = 0 here and so switches to a solid line, unlike
    // pdf__set_graphics_option, which then leaves the dash alone.
    int n = get_dash(r, values, &phase);
    pdf_set_dasharray(p, values, n, phase);
}

// Whether the list held the option, also with an empty value list ("dasharray {}").
static bool option_given(pdc_option_result *r, const char *name)
{
    for (int i = 0; i < r->count; ++i)
        if (strcmp(pdc_resopt_at(r, i)->name, name) == 0)
            return true;
    return false;
}

static void set_color_option(PDF *p, pdc_option_result *r, const char *name, int fstype)
{
    char **values = nullptr;
    int n = pdc_get_optvalues(name, r, nullptr, &values);
    // Without the option the current color stays as it is.
    if (n == 0)
        return;
    pdf_coloropt co;
    pdf_parse_coloropt(p, name, values, n, color_lab, &co);
    pdf_set_coloropt(p, fstype, &co);
}

// The options take effect in the order of the calls below, whatever their order in the client's
// list.
void pdf__set_graphics_option(PDF *p, const char *optlist)
{
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, optlist, gstate_options, pdc_true);
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdc_bool init = pdc_false;
    // This has to come first: run later, it would undo options of the same list that were already
    // applied.
    if (pdc_get_optvalues("initgraphicsstate", r, &init, nullptr) && init)
        pdf__initgraphics(p, 0);
    int code;
    // The two rules are only stored in the ppt; no operator is written for them here.
    if (pdc_get_optvalues("cliprule", r, &code, nullptr))
        ppt->cliprule = code;
    if (pdc_get_optvalues("fillrule", r, &code, nullptr))
        ppt->fillrule = code;
    set_color_option(p, r, "fillcolor", pdf_fill);
    set_color_option(p, r, "strokecolor", pdf_stroke);
    // The value count is 0 for an absent option and for an empty list alike. Without this test
    // each list lacking "dasharray" would reset the dash. A "dashphase" on its own has no effect,
    // as it is read only in this block.
    if (option_given(r, "dasharray"))
    {
        double values[PDF_MAX_DASHLENGTH];
        double phase;
        int n = get_dash(r, values, &phase);
        pdf_set_dasharray(p, values, n, phase);
    }
    double d;
    if (pdc_get_optvalues("flatness", r, &d, nullptr))
        pdf__setflat(p, d);
    int handle;
    // Comes before width, cap, join and miter limit, so operators written for those four follow
    // the one for the gstate.
    if (pdc_get_optvalues("gstate", r, &handle, nullptr))
        pdf__set_gstate(p, handle);
    if (pdc_get_optvalues("linewidth", r, &d, nullptr))
        pdf__setlinewidth(p, d);
    if (pdc_get_optvalues("linecap", r, &code, nullptr))
        pdf__setlinecap(p, code);
    if (pdc_get_optvalues("linejoin", r, &code, nullptr))
        pdf__setlinejoin(p, code);
    if (pdc_get_optvalues("miterlimit", r, &d, nullptr))
        pdf__setmiterlimit(p, d);
}
