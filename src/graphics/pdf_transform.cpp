// The "transform" option of patterns and templates: a list of elementary transformations
// turned into one matrix.
#include "graphics/pdf_gstate.h"

#include <math.h>

#include "api/pdf_api.h"
#include "core/pdc_keyword.h"

namespace
{
// Codes start at 1, as 0 is the code in the table's end row.
enum transform_op
{
    op_translate = 1,
    op_scale,
    op_rotate,
    op_align,
    op_skew,
    op_matrix
};

constexpr pdc_keyword_entry transform_keylist[] = {
    {"translate", op_translate}, {"scale", op_scale}, {"rotate", op_rotate},
    {"align", op_align},         {"skew", op_skew},   {"matrix", op_matrix},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(transform_keylist));

constexpr int max_numbers = 6;

// The count rule of an operation: whether n numbers are accepted, and its text.
bool count_ok(int op, int n, const char **rule)
{
    // The text names the condition that was broken, so it reads the other way round from the test
    // below it: three numbers for scale fail n <= 2 and are reported as "> 2".
    switch (op)
    {
    case op_translate:
    case op_scale:
        *rule = "> 2";
        return n <= 2;
    case op_rotate:
        *rule = "> 1";
        return n == 1;
    case op_align:
    case op_skew:
        *rule = "!= 2";
        return n == 2;
    default:
        *rule = "!= 6";
        return n == 6;
    }
}

// Needs a count that count_ok has accepted, as v holds nothing beyond n. A single number is
// completed per operation: translate 5 moves by (5, 0), while scale 2 scales by 2 on both axes.
void build_matrix(int op, const double *v, int n, pdc_matrix *m)
{
    switch (op)
    {
    case op_translate:
        pdc_translation_matrix(v[0], n > 1 ? v[1] : 0.0, m);
        break;
    case op_scale:
        pdc_scale_matrix(v[0], n > 1 ? v[1] : v[0], m);
        break;
    case op_rotate:
        pdc_rotation_matrix(pdc_normalize_degrees(v[0]), m);
        break;
    case op_align:
        pdc_rotation_matrix_vector(v[0], v[1], m);
        break;
    case op_skew:
        pdc_skew_matrix(v[0], v[1], m);
        break;
    default:
        *m = {v[0], v[1], v[2], v[3], v[4], v[5]};
        break;
    }
}

// One operation: its numbers from `args`, its matrix multiplied into M. Raises 1492, 1493,
// 1494 (the caller's prefix in front).
void apply_operation(pdc_core *pdc, int op, char **words, int n, pdc_matrix *M)
{
    const char *rule;
    // Checked before the loop, which would otherwise write past v. More than six numbers suit no
    // operation, so count_ok is called here just for its text.
    if (n > max_numbers)
    {
        count_ok(op, n, &rule);
        pdc_error(pdc, 1493, rule, nullptr, nullptr, nullptr);
        return;
    }
    double v[max_numbers];
    for (int i = 0; i < n; ++i)
    {
        // The negated comparison also refuses NaN, for which <= is false.
        if (!pdc_str2double(words[i], &v[i]) || !(fabs(v[i]) <= 1e18))
        {
            pdc_error(pdc, 1492, pdc_errprintf(pdc, "%d", i + 1),
                      pdc_errprintf(pdc, "%.256s", words[i]), nullptr, nullptr);
            return;
        }
    }
    // The count is judged after the numbers, so rotate with "1 x" is reported as a bad second
    // number and not as a wrong count.
    if (!count_ok(op, n, &rule))
    {
        pdc_error(pdc, 1493, rule, nullptr, nullptr, nullptr);
        return;
    }
    pdc_matrix m;
    build_matrix(op, v, n, &m);
    // Tested on this operation alone and before M is touched, so a refused operation leaves in M
    // the product of those before it.
    if (pdc_is_degenerate_matrix(&m))
    {
        pdc_error(pdc, 1494,
                  pdc_errprintf(pdc, "%f %f %f %f %f %f", m.a, m.b, m.c, m.d, m.e, m.f), nullptr,
                  nullptr, nullptr);
        return;
    }
    pdc_multiply_matrix(&m, M);
}
} // namespace

void pdf_parse_transform_option(PDF *p, pdc_matrix *M, char **strings, int count)
{
    pdc_core *pdc = p->pdc;
    // Keywords sit at even positions, each with its numbers in the next string; a last keyword
    // without a partner is not visited.
    for (int i = 0; i + 1 < count; i += 2)
    {
        int op = pdc_get_keycode(strings[i], transform_keylist);
        if (op == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1414, "transform", pdc_errprintf(pdc, "%.256s", strings[i]), nullptr,
                      nullptr);
            return;
        }
        pdc_push_errmsg(pdc, 1490, pdc_errprintf(pdc, "%.256s", strings[i]), nullptr, nullptr,
                        nullptr);
        // The word list and the prefix are released on every way out, a raise included.
        char **volatile words = nullptr;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            char **list = nullptr;
            int n = pdc_split_stringlist(pdc, strings[i + 1], nullptr, 0, &list);
            // Kept in a volatile, since a plain local changed after setjmp has no certain value
            // once an error jumps back.
            words = list;
            if (n > 0)
                apply_operation(pdc, op, list, n, M);
        }
        if (pdc_catch_intern(pdc))
        {
            pdc_cleanup_split_stringlist(pdc, words);
            pdc_pop_errmsg(pdc);
            pdc_rethrow(pdc);
            return;
        }
        pdc_cleanup_split_stringlist(pdc, words);
        pdc_pop_errmsg(pdc);
    }
}
