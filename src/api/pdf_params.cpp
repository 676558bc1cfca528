// The parameter table, its keyword tables, the key lookup and the scope check.
#include "api/pdf_params.h"

#include <math.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"

constexpr pdf_parameter_row pdf_parameters[PDF_PARM_COUNT] = {
#define PDF_PARM_ROW(ident, key, nomod, getscope, depr, scope) {key, nomod, getscope, depr, scope},
    PDF_PARAMETER_ROWS(PDF_PARM_ROW)
#undef PDF_PARM_ROW
};

namespace
{

constexpr int lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

constexpr bool equal_ci(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

// The masks that occur in the table; anything else is a typing fault.
constexpr bool known_mask(int m)
{
    return m == 511 || m == 510 || m == 1 || m == 2 || m == 6 || m == 36 || m == 156 ||
           m == 158 || m == 188 || m == 190;
}

// Every key unique ignoring case (the lookup takes the first match), the flags 0 or 1,
// the masks known, and the deprecation either 0, -1 or a library version.
template <size_t N> constexpr bool parameter_table_ok(const pdf_parameter_row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        const pdf_parameter_row &r = rows[i];
        if (r.name == nullptr || r.name[0] == 0)
            return false;
        if ((r.nomodifier != 0 && r.nomodifier != 1) || (r.getscope != 0 && r.getscope != 1))
            return false;
        if (!known_mask(r.scope))
            return false;
        if (!(r.deprecated == 0 || r.deprecated == -1 || (r.deprecated >= 6 && r.deprecated <= 9)))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (equal_ci(r.name, rows[j].name))
                return false;
    }
    return true;
}

static_assert(parameter_table_ok(pdf_parameters), "parameter table has a bad row");
} // namespace

constexpr pdc_keyword_entry pdf_usebox_keylist[] = {
    {"art", 1},  {"bleed", 2}, {"crop", 3},      {"media", 4},
    {"trim", 5}, {"wexusebox", 6}, {nullptr, 0},
};


constexpr pdc_keyword_entry pdf_stringformat_keylist[] = {
    {"utf8", 5},
    {"legacy", -11},
    {nullptr, 0},
};

constexpr pdc_keyword_entry pdf_glyphcheck_keylist[] = {
    {"none", 0},
    {"error", -1},
    {"replace", -2},
    {nullptr, 0},
};

constexpr pdc_keyword_entry pdf_renderingintent_pdfkeylist[] = {
    {"Auto", 0},       {"AbsoluteColorimetric", 1}, {"RelativeColorimetric", 2},
    {"Saturation", 3}, {"Perceptual", 4},           {nullptr, 0},
};

static_assert(pdc_keytable_ok(pdf_textformat_keylist) && pdc_keytable_ok(pdf_usebox_keylist) &&
              pdc_keytable_ok(pdf_errpol_keylist) && pdc_keytable_ok(pdf_stringformat_keylist) &&
              pdc_keytable_ok(pdf_glyphcheck_keylist) &&
              pdc_keytable_ok(pdf_renderingintent_pdfkeylist));

int pdf_get_parameter_index(PDF *p, const char *key)
{
    pdc_core *pdc = p->pdc;
    if (key == nullptr || *key == 0)
    {
        pdc_error(pdc, 1100, "key", nullptr, nullptr, nullptr);
        return -1;
    }
    for (int i = 0; i < PDF_PARM_COUNT; ++i)
        if (pdc_stricmp_a(key, pdf_parameters[i].name) == 0)
            return i;
    pdc_error(pdc, 1202, key, nullptr, nullptr, nullptr);
    return -1;
}

void pdf_check_parameter_scope(PDF *p, const char *key, int row, int forset)
{
    pdc_core *pdc = p->pdc;
    const pdf_parameter_row &r = pdf_parameters[row];
    int scope = pdf_get_state(p);
    int mask = r.scope | pdf_state_glyphignore;

    if ((scope & mask) == 0)
    {
        if (forset)
        {
            pdc_error(pdc, PDF_E_DOC_SETOPTSCOPE, key, pdf_current_scope_name(p), nullptr,
                      nullptr);
            return;
        }
        if (r.getscope)
        {
            pdc_error(pdc, PDF_E_DOC_GETOPTSCOPE, key, pdf_current_scope_name(p), nullptr,
                      nullptr);
            return;
        }
    }

    if (r.deprecated > 0)
        pdc_logg_cond(pdc, 2, trc_api, "[Parameter \"%s\" is deprecated since Vellox %g]\n", key,
                      r.deprecated);
    else if (r.deprecated < 0)
        pdc_logg_cond(pdc, 2, trc_api, "[Parameter \"%s\" is unsupported]\n", key);
}

int pdf_bool_value(PDF *p, const char *key, const char *text)
{
    if (pdc_stricmp_a(text, "true") == 0)
        return 1;
    if (pdc_stricmp_a(text, "false") == 0)
        return 0;
    pdc_error(p->pdc, 1104, key, text, nullptr, nullptr);
    return 0;
}

// ---- the four legacy calls -----------------------------------------------------------------

void pdf__set_parameter(PDF *p, const char *key, const char *value)
{
    int row = pdf_get_parameter_index(p, key);
    pdf_set_parameter_by_index(p, key, row, value != nullptr ? value : "");
}

void pdf__set_value(PDF *p, const char *key, double value)
{
    int row = pdf_get_parameter_index(p, key);
    pdc_check_number(p->pdc, "value", value);
    pdf_set_value_by_index(p, key, row, value);
}

// The modifier test of the get calls: rows that take no modifier refuse anything but 0, and
// a modifier that is used must be a finite number in int range before it is truncated.
static void check_modifier(PDF *p, const char *key, int row, double modifier)
{
    if ((pdf_parameters[row].nomodifier && modifier != 0.0) || !isfinite(modifier) ||
        modifier < -2147483648.0 || modifier >= 2147483648.0)
        pdc_error(p->pdc, 1208, pdc_errprintf(p->pdc, "%f", modifier), key, nullptr, nullptr);
}

const char *pdf__get_parameter(PDF *p, const char *key, double modifier)
{
    int row = pdf_get_parameter_index(p, key);
    check_modifier(p, key, row, modifier);
    return pdf_get_parameter_by_index(p, key, row, modifier);
}

double pdf__get_value(PDF *p, const char *key, double modifier)
{
    int row = pdf_get_parameter_index(p, key);
    check_modifier(p, key, row, modifier);
    return pdf_get_value_by_index(p, key, row, modifier);
}

