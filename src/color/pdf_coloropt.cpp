// The colour syntax of option lists: colour types, colour names and "#RRGGBB", the parsed
// record and what the rest of the library does with it.
#include "color/pdf_color_priv.h"

#include <math.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "core/pdc_keyword.h"
#include "output/pdc_output.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "svg/svg_values.h"

// Turns the words of a colour option into a pdf_coloropt record, and that record into a current
// colour, option list text, a PDF array or a packed 24-bit number. The public parsers lead to the
// static parse_coloropt, which lets pdf_parse_colortype judge the first word; names and hex words
// are rewritten as an rgb list and parsed again. The record's value slots change meaning with its
// type: components, or a handle followed by a tint or components. Start a record with
// pdf_init_coloropt, since an empty word list leaves it as it was.
constexpr pdc_keyword_entry pdf_colortype_keylist[] = {
    {"none", color_none},
    {"gray", color_gray},
    {"rgb", color_rgb},
    {"cmyk", color_cmyk},
    {"spotname", color_spotname},
    {"spot", color_spot},
    {"pattern", color_pattern},
    {"iccbasedgray", color_iccbasedgray},
    {"iccbasedrgb", color_iccbasedrgb},
    {"iccbasedcmyk", color_iccbasedcmyk},
    {"iccbased", color_iccbased},
    {"lab", color_lab},
    {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_colortype_keylist));

// Values after the keyword, by colour type ("iccbased" depends on its profile).
static constexpr pdc_keyword_entry pdf_colorcomp_keylist[] = {
    {"none", 0},         {"gray", 1},         {"rgb", 3},          {"cmyk", 4},
    {"spotname", 2},     {"spot", 2},         {"pattern", 1},      {"iccbasedgray", 1},
    {"iccbasedrgb", 3},  {"iccbasedcmyk", 4}, {"lab", 3},          {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_colorcomp_keylist));

// Longest colour name looked up; longer words are cut.
#define PDF_MAX_COLORNAME 31
// Longest first string quoted in a message.
#define PDF_MAX_QUOTED 256

// The match is case sensitive. An empty or null table gives null before the search, and a negative
// search index becomes null too. The result points into the caller's table.
const pdf_colortable_entry *pdf_find_colortable_entry(const char *name,
                                                      const pdf_colortable_entry *table, int count)
{
    if (count < 1 || table == nullptr)
        return nullptr;
    int k = pdc_tab_search(table, count,
                           [name](const pdf_colortable_entry &r) { return strcmp(name, r.name); });
    return k >= 0 ? &table[k] : nullptr;
}

// Maps a byte to the middle of its 1/256 wide step: 1 gives 1.5 / 256 = 0.00586.
// double_to_colorbyte takes the floor of 256 times the fraction, so a byte comes back unchanged,
// even after the rounding to four decimals in parse_coloropt.
double pdf_colorbyte_to_double(int v)
{
    if (v <= 0)
        return 0.0;
    // The midpoint rule would give 128.5 / 256 = 0.50195; the exact half still turns back into
    // 128.
    if (v == 128)
        return 0.5;
    // Full intensity must be exactly 1.0, which the midpoint rule misses with 255.5 / 256 =
    // 0.99805.
    if (v >= 255)
        return 1.0;
    double d = (v + 0.5) / 256.0;
    return d > 1.0 ? 1.0 : d;
}

void pdf_rgb24_to_doubles(unsigned long rgb, double *r, double *g, double *b)
{
    *r = pdf_colorbyte_to_double((int) ((rgb >> 16) & 0xFF));
    *g = pdf_colorbyte_to_double((int) ((rgb >> 8) & 0xFF));
    *b = pdf_colorbyte_to_double((int) (rgb & 0xFF));
}

static int double_to_colorbyte(double c)
{
    if (c >= 1.0)
        return 255;
    // NaN fails the comparison above and has no defined cast to int, so it counts as 0, like a
    // negative value.
    double x = c < 0.0 || isnan(c) ? 0.0 : c;
    double y = 256.0 * x;
    // The top step is clipped: 0.999 gives 255.744 and so 255, while 0.5 gives 128.
    return y < 255.0 ? (int) y : 255;
}

// Returns -1 for a type keyword whose values still have to be read, 0 for a hex or named colour
// already resolved to rgb in c1 to c3, and a positive error number when neither fits. The caller
// must set *c1 beforehand, because the gray case reads it.
int pdf_parse_colortype(const char *word, int mode, int *type, double *c1, double *c2, double *c3)
{
    *type = pdc_get_keycode_ci(word, pdf_colortype_keylist);
    if (*type != PDC_KEY_NOTFOUND)
    {
        // The word gray is both a colour type and an SVG colour name. With mode 1, the word count
        // passed by parse_coloropt, no value follows and it goes on to the name lookup, giving rgb
        // 0.5 0.5 0.5; in gray 0.3 it stays a keyword. A *c1 of -1.0 also selects the name.
        if (*type != color_gray || (mode != 1 && *c1 != -1.0))
            return -1;
    }
    if (strlen(word) == 7 && word[0] == '#')
    {
        unsigned int rgb = 0;
        if (!pdc_str2integer(word + 1, PDC_INT_HEXADEC | PDC_INT_UNSIGNED | PDC_INT_DEC, &rgb))
            return 1413;
        pdf_rgb24_to_doubles(rgb, c1, c2, c3);
        *type = color_rgb;
        return 0;
    }
    char name[PDF_MAX_COLORNAME + 1];
    size_t i = 0;
    // Lower case makes the lookup independent of the spelling's case, and the bound leaves room
    // for the closing zero.
    for (; i < PDF_MAX_COLORNAME && word[i] != 0; ++i)
        name[i] = (char) pdc_tolower((unsigned char) word[i]);
    name[i] = 0;
    int rgb = svg_keyword_color(name);
    if (rgb < 0)
        return 2307;
    pdf_rgb24_to_doubles((unsigned long) rgb, c1, c2, c3);
    *type = color_rgb;
    return 0;
}

// Gray 0, which is black, is what a record keeps when parsing returns early on an empty word list.
void pdf_init_coloropt(PDF *, pdf_coloropt *out)
{
    out->name[0] = 0;
    out->type = color_gray;
    out->value[0] = out->value[1] = out->value[2] = out->value[3] = 0.0;
}

// Gray is spread over the three channels, so gray 0.3 becomes 0.3 0.3 0.3. A type other than rgb
// and gray, such as none, gives black.
void pdf_parse_coloropt_rgb(PDF *p, const char *optname, char **values, int n, double *rgb)
{
    pdf_coloropt co;
    pdf_init_coloropt(p, &co);
    pdf_parse_coloropt(p, optname, values, n, color_rgb, &co);
    for (int i = 0; i < 3; ++i)
        rgb[i] = co.type == color_rgb ? co.value[i] : co.type == color_gray ? co.value[0] : 0.0;
}

static const char *quoted(PDF *p, const char *s)
{
    return pdc_errprintf(p->pdc, "%.*s", PDF_MAX_QUOTED, s);
}

static void parse_coloropt(PDF *p, const char *optname, char **values, int n, int maxtype,
                           pdf_coloropt *out, int nested);

// Splits `text` at blanks and parses the pieces as the alternate colour of a spot name.
static void parse_text(PDF *p, const char *optname, const char *text, int maxtype, pdf_coloropt *out)
{
    pdc_core *pdc = p->pdc;
    // Declared volatile because it is assigned after setjmp and read after a possible longjmp; a
    // plain local could hold a stale value then, and the cleanup would miss the list.
    char **volatile list = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char **l = nullptr;
        int n = pdc_split_stringlist(pdc, text, " ", PDC_SPLIT_ISOPTLIST, &l);
        // Stored before the parse starts, so an error raised in parse_coloropt still finds the
        // list to free.
        list = l;
        // The split can return a negative count, of which only the size matters here. The final 1
        // marks the colour as an alternate, which makes a further alternate inside it an error.
        parse_coloropt(p, optname, l, n < 0 ? -n : n, maxtype, out, 1);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_split_stringlist(pdc, list);
        pdc_rethrow(pdc);
        return;
    }
    pdc_cleanup_split_stringlist(pdc, list);
}

void pdf_parse_coloropt(PDF *p, const char *optname, char **values, int n, int maxtype,
                        pdf_coloropt *out)
{
    parse_coloropt(p, optname, values, n, maxtype, out, 0);
}

// `nested`: parsing the alternate colour of a spot name.
static void parse_coloropt(PDF *p, const char *optname, char **values, int n, int maxtype,
                           pdf_coloropt *out, int nested)
{
    pdc_core *pdc = p->pdc;
    if (n <= 0)
        return;
    // Clears the name of an earlier parse, since pdf_coloropt_equal compares names first and a
    // leftover would make equal colours differ.
    memset(out->name, 0, sizeof out->name);
    int type = 0;
    double c[3] = {0.0, 0.0, 0.0};
    int rc = pdf_parse_colortype(values[0], n, &type, &c[0], &c[1], &c[2]);
    if (rc == 0)
    {
        // A resolved colour is fed back as the four words rgb r g b, so the count and range checks
        // below serve it too: #FF8000 becomes rgb 1.0000 0.5000 0.0000. The first word is then a
        // plain keyword, so the second pass does not enter this branch again.
        char *v[4];
        char parts[3][16];
        v[0] = const_cast<char *>("rgb");
        // the fractions are printed and read again, so the colour is rounded to four decimals
        for (int i = 0; i < 3; ++i)
        {
            pdc_sprintf(pdc, 0, parts[i], sizeof parts[i], "%.4f", c[i]);
            v[i + 1] = parts[i];
        }
        // The limit passed on is not the caller's maxtype, so maxtype judges written keywords, not
        // named colours.
        parse_coloropt(p, optname, v, 4, color_lab + 1, out, nested);
        return;
    }
    if (rc > 0)
    {
        pdc_error(pdc, n == 1 ? rc : 1414, optname, quoted(p, values[0]), nullptr, nullptr);
        return;
    }
    // Compares by the numeric order of the colour types, so a new type has to be placed with
    // regard to the limits callers pass.
    if (type > maxtype)
    {
        pdc_error(pdc, 1414, optname, quoted(p, values[0]), nullptr, nullptr);
        return;
    }
    int expected;
    // Finished in its own branch, because the component table used further down has no row for
    // this type.
    if (type == color_iccbased)
    {
        if (n < 2)
        {
            pdc_error(pdc, 1402, optname, "3", nullptr, nullptr);
            return;
        }
        int h;
        if (strcmp(values[1], "srgb") == 0)
            h = pdf_get_srgb_iccprofile(p);
        else
        {
            if (!pdc_str2integer(values[1], 0, &h))
            {
                pdc_error(pdc, 1412, optname, quoted(p, values[1]), nullptr, nullptr);
                return;
            }
            // With hastobepos set, user handles start at 1 while slots start at 0, so handle 1
            // means slot 0.
            h = pdc->hastobepos ? h - 1 : h;
            pdf_check_handle(p, h, pdc_iccprofilehandle);
        }
        int ncomp = pdf_get_iccprofile_n(p, h);
        // Keyword and profile come before the components: an RGB profile needs 3 + 2 = 5 words.
        if (n != ncomp + 2)
        {
            pdc_error(pdc, n > ncomp + 2 ? 1404 : 1402, optname,
                      pdc_errprintf(pdc, "%d", ncomp + 2), nullptr, nullptr);
            return;
        }
        // With the _ext types value[0] holds the zero based profile slot and the components start
        // at value[1], so a CMYK colour reaches value[4].
        out->type = ncomp == 1 ? color_iccbasedgray_ext
                               : ncomp == 3 ? color_iccbasedrgb_ext : color_iccbasedcmyk_ext;
        out->name[0] = 0;
        out->value[0] = h;
        for (int i = 0; i < ncomp; ++i)
        {
            double d;
            if (!pdc_str2double(values[i + 2], &d))
            {
                pdc_error(pdc, 1412, optname, quoted(p, values[i + 2]), nullptr, nullptr);
                return;
            }
            out->value[i + 1] = d;
        }
        return;
    }
    out->type = type;
    // The type goes back to its keyword to find its row in the component table, and 1 is added for
    // the keyword itself, so cmyk expects 5 words.
    expected = pdc_get_keycode(pdc_get_keyword(type, pdf_colortype_keylist), pdf_colorcomp_keylist) + 1;
    // A spotname may carry one word more than expected, the alternate colour: 4 words instead of
    // 3.
    if (n != expected && !(type == color_spotname && n == expected + 1))
    {
        pdc_error(pdc, n > expected ? 1404 : 1402, optname, pdc_errprintf(pdc, "%d", expected),
                  nullptr, nullptr);
        return;
    }
    // Normally slot i takes word i + 1, and slots past the words get a filler. For gray the filler
    // is the gray value itself, so gray 0.3 also reads as 0.3 0.3 0.3, which
    // pdf_get_rgb24_coloropt relies on.
    for (int i = 0; i < 5; ++i)
    {
        double *slot = &out->value[i];
        if (i < n - 1)
        {
            const char *s = values[i + 1];
            if (i == 0 && type == color_spotname)
            {
                // The strcpy below has no bound of its own, so an overlong name is refused first.
                if (strlen(s) > PDF_MAX_SPOTNAME)
                {
                    pdc_error(pdc, 1424, optname, quoted(p, s), "63", nullptr);
                    return;
                }
                strcpy(out->name, s);
            }
            else if (i == 0 && (type == color_spot || type == color_pattern))
            {
                out->name[0] = 0;
                int h;
                // Kept as the user wrote it, so with hastobepos set a spot handle in value[0] is
                // one above its slot; pdf_write_coloropt_array takes the 1 off again.
                if (!pdc_str2integer(s, 0, &h))
                {
                    pdc_error(pdc, 1412, optname, quoted(p, s), nullptr, nullptr);
                    return;
                }
                *slot = h;
            }
            else if (i == 2 && type == color_spotname)
            {
                // A spot colour as the alternate of a spot colour is refused in the end; refusing
                // it here keeps the nesting of alternates, and so the recursion, one deep.
                if (nested)
                {
                    pdc_error(pdc, PDF_E_COLOR_SPOT_CANNOT_BASED, nullptr, nullptr, nullptr,
                              nullptr);
                    return;
                }
                // Earlier rounds of the loop have stored the name and the tint, so the lookup can
                // use out->name. If the name is found, its existing alternate stays and the new
                // one is not even parsed.
                int h = pdf_get_spotcolor(p, out->name);
                if (h != -1)
                {
                    pdc_warning(pdc, PDF_E_COLOR_OPTION_SPOT_ALREADY, optname, out->name, nullptr,
                                nullptr);
                    h = pdc->hastobepos ? h + 1 : h;
                }
                else
                {
                    pdf_coloropt alt;
                    pdf_init_coloropt(p, &alt);
                    parse_text(p, optname, s, color_lab + 1, &alt);
                    h = pdf_make_spotcolor_coloropt(p, out->name, &alt);
                }
                // From here the record is a handle and tint pair, like one from the spot keyword.
                // The local type is still color_spotname, and the rest of the loop and the range
                // check go by that.
                out->value[0] = h;
                out->type = color_spot;
            }
            else
            {
                double d;
                if (!pdc_str2double(s, &d))
                {
                    pdc_error(pdc, 1412, optname, quoted(p, s), nullptr, nullptr);
                    return;
                }
                *slot = d;
            }
        }
        else
        {
            *slot = type == color_gray && i > 0 ? out->value[0] : 0.0;
        }
    }
    if (type <= color_cmyk)
    {
        for (int i = 0; i < n - 1; ++i)
        {
            double d = out->value[i];
            // Written as a negation so that NaN, which fails both comparisons, is refused too.
            if (!(d >= 0.0 && d <= PDF_COLOR_MAX))
            {
                pdc_error(pdc, 1412, optname, pdc_errprintf(pdc, "%f", d), nullptr, nullptr);
                return;
            }
        }
    }
}

// May change the record: a spot name is resolved to a handle once and the record becomes a
// color_spot, so setting it again skips the lookup. The tint is already in value[1], where it
// stays.
void pdf_set_coloropt_ext(PDF *p, int fstype, pdf_coloropt *co, pdf_color *out)
{
    // The type none leaves the current colour as it is; it does not set black.
    if (co->type == color_none)
        return;
    if (co->type == color_spotname)
    {
        int h = pdf__makespotcolor(p, co->name);
        co->value[0] = p->pdc->hastobepos ? h + 1 : h;
        co->type = color_spot;
    }
    pdf_setcolor_internal(p, fstype, co->type, co->value[0], co->value[1], co->value[2],
                          co->value[3], co->value[4], out);
}

void pdf_set_coloropt(PDF *p, int fstype, pdf_coloropt *co)
{
    pdf_set_coloropt_ext(p, fstype, co, nullptr);
}

void pdf_set_coloropts(PDF *p, pdf_coloropt *fill, pdf_coloropt *stroke)
{
    // text sets both colours run after run, mostly to the ones in effect
    if (pdf_device_coloropts_are_current(p, fill, stroke))
        return;
    if (fill != nullptr)
        pdf_set_coloropt_ext(p, pdf_fill, fill, nullptr);
    if (stroke != nullptr)
        pdf_set_coloropt_ext(p, pdf_stroke, stroke, nullptr);
}

// Separation, Pattern, Indexed and ICC based spaces fall to the default case: n stays 0 and the
// record remains the gray 0 of the init call.
void pdf_get_current_coloropt(PDF *p, int fstype, pdf_coloropt *out)
{
    pdf_init_coloropt(p, out);
    const pdf_color *c = pdf_get_cstate(p, fstype);
    const pdf_colorspace *cs = pdf_get_colorspace(p, c->cs);
    int n = 0;
    switch (cs->type)
    {
    case pdf_cs_gray:
        out->type = color_gray;
        n = 1;
        break;
    case pdf_cs_rgb:
        out->type = color_rgb;
        n = 3;
        break;
    case pdf_cs_cmyk:
        out->type = color_cmyk;
        n = 4;
        break;
    case pdf_cs_lab:
        out->type = color_lab;
        n = 3;
        break;
    default:
        break;
    }
    for (int i = 0; i < n; ++i)
        out->value[i] = c->v.val[i];
}

// Gray and rgb count as the same colour when all three rgb components match the gray value, so
// gray 0.5 equals rgb 0.5 0.5 0.5. Other pairs of different types are unequal, even where they
// would look alike.
int pdf_coloropt_equal(const pdf_coloropt *a, const pdf_coloropt *b)
{
    if (strcmp(a->name, b->name) != 0)
        return 0;
    if (a->type == b->type)
    {
        for (int i = 0; i < 4; ++i)
            if (!(fabs(a->value[i] - b->value[i]) < 1e-6))
                return 0;
        return 1;
    }
    // Sorts the pair so that g is the gray one. If neither is gray, g is b and the test below
    // rejects the pair.
    const pdf_coloropt *g = a->type == color_gray ? a : b;
    const pdf_coloropt *r = a->type == color_gray ? b : a;
    if (g->type != color_gray || r->type != color_rgb)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!(fabs(g->value[0] - r->value[i]) < 1e-6))
            return 0;
    return 1;
}

// Writes the syntax parse_coloropt reads, such as fillcolor={rgb 1.0000 0.5000 0.0000}, with a
// blank in front so that options can be chained. A null optname leaves just the braces and their
// content.
void pdf_coloropt_to_optlist(PDF *p, pdc_bstr *text, const char *optname, const pdf_coloropt *co)
{
    pdc_core *pdc = p->pdc;
    char buf[PDF_MAX_SPOTNAME + 128];
    const char *kw = pdc_get_keyword(co->type, pdf_colortype_keylist);
    const double *v = co->value;
    buf[0] = 0;
    switch (co->type)
    {
    case color_none:
        // no colour is a colour of its own, never an empty value
        pdc_sprintf(pdc, 0, buf, sizeof buf, "%s", kw);
        break;
    case color_gray:
    case color_iccbasedgray:
        pdc_sprintf(pdc, 0, buf, sizeof buf, "%s %.4f", kw, v[0]);
        break;
    case color_rgb:
    case color_iccbasedrgb:
    case color_lab:
        pdc_sprintf(pdc, 0, buf, sizeof buf, "%s %.4f %.4f %.4f", kw, v[0], v[1], v[2]);
        break;
    case color_cmyk:
    case color_iccbasedcmyk:
        pdc_sprintf(pdc, 0, buf, sizeof buf, "%s %.4f %.4f %.4f %.4f", kw, v[0], v[1], v[2], v[3]);
        break;
    case color_spotname:
        // The braces keep a name with blanks together as one word when the list is split again.
        pdc_sprintf(pdc, 0, buf, sizeof buf, "spotname {%s} %.4f", co->name, v[1]);
        break;
    case color_spot:
        // handle and tint, as the parser reads them again
        pdc_sprintf(pdc, 0, buf, sizeof buf, "spot %d %.4f", (int) v[0], v[1]);
        break;
    case color_pattern:
        pdc_sprintf(pdc, 0, buf, sizeof buf, "pattern %d", (int) v[0]);
        break;
    default:
        break;
    }
    if (optname != nullptr)
    {
        pdc_bs_putc(text, ' ');
        pdc_bs_puts(text, optname);
        pdc_bs_putc(text, '=');
    }
    pdc_bs_putc(text, '{');
    pdc_bs_puts(text, buf);
    pdc_bs_putc(text, '}');
}

// The type only selects the keyword in front of the numbers, so it has to be one with three
// components that suits rgb data.
void pdf_append_rgb_option(PDF *p, pdc_bstr *text, const char *optname, int type, long rgb)
{
    double r, g, b;
    pdf_rgb24_to_doubles((unsigned long) rgb, &r, &g, &b);
    char buf[96];
    pdc_sprintf(p->pdc, 0, buf, sizeof buf, "{%s %.4f %.4f %.4f}",
                pdc_get_keyword(type, pdf_colortype_keylist), r, g, b);
    if (optname != nullptr)
    {
        pdc_bs_putc(text, ' ');
        pdc_bs_puts(text, optname);
        pdc_bs_putc(text, '=');
    }
    pdc_bs_puts(text, buf);
}

void pdf_log_coloropt(PDF *p, const pdf_coloropt *co, int newline)
{
    pdc_core *pdc = p->pdc;
    // Volatile for the same reason as the list in parse_text: it is set after setjmp and read
    // after a longjmp to free the string.
    pdc_bstr *volatile text = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        text = pdc_bs_new(pdc);
        pdf_coloropt_to_optlist(p, text, nullptr, co);
        pdc_logg(pdc, "%s%s", pdc_bs_get_cptr(text), newline ? "\n" : "");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_bs_delete(text);
        pdc_rethrow(pdc);
        return;
    }
    pdc_bs_delete(text);
}

// A colour of a device or Lab space as the pieces of a PDF colour array.
static void write_typed_values(PDF *p, int cstype, const double *v)
{
    pdc_output *out = p->out;
    switch (cstype)
    {
    case pdf_cs_gray:
        pdc_printf(out, "/DeviceGray %f", v[0]);
        break;
    case pdf_cs_rgb:
        pdc_printf(out, "/DeviceRGB[%f %f %f]", v[0], v[1], v[2]);
        break;
    case pdf_cs_cmyk:
        pdc_printf(out, "/DeviceCMYK[%f %f %f %f]", v[0], v[1], v[2], v[3]);
        break;
    case pdf_cs_lab:
        pdc_printf(out, "[/Lab][%f %f %f]", v[0], v[1], v[2]);
        break;
    default:
        // pdf_write_coloropt_array checks the type before any output, so arriving here means that
        // check and this switch have drifted apart.
        PDC_ASSERT(p->pdc, 0);
        break;
    }
}

void pdf_write_coloropt_array(PDF *p, const pdf_coloropt *co)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    const double *v = co->value;
    // everything that can be refused is refused before the array begins
    int slot = -1;
    if (co->type == color_spot)
    {
        // The handle is a double and is tested as one: negative values and NaN fail h >= 0, the
        // upper bound comes before the cast to int, and 2.5 fails the comparison with its whole
        // part.
        double h = pdc->hastobepos ? v[0] - 1 : v[0];
        bool ok = h >= 0 && h < cst->colorspaces_number && (double)(int)h == h &&
                  pdf_validate_color_handle(p, (int)h) == 0;
        if (ok)
        {
            // The alternate is written inline by write_typed_values, so it must be one of the four
            // spaces that function knows.
            int alt = pdf_get_colorspace(p, cst->colorspaces[(int)h].u.sep.alternate.cs)->type;
            ok = alt == pdf_cs_gray || alt == pdf_cs_rgb || alt == pdf_cs_cmyk || alt == pdf_cs_lab;
        }
        PDC_ASSERT(pdc, ok);
        slot = (int) h;
    }
    else
    {
        PDC_ASSERT(pdc, co->type == color_gray || co->type == color_rgb ||
                            co->type == color_cmyk || co->type == color_lab ||
                            co->type == color_spotname);
    }
    pdc_puts(out, "[");
    switch (co->type)
    {
    case color_gray:
        write_typed_values(p, pdf_cs_gray, v);
        break;
    case color_rgb:
        write_typed_values(p, pdf_cs_rgb, v);
        break;
    case color_cmyk:
        write_typed_values(p, pdf_cs_cmyk, v);
        break;
    case color_lab:
        write_typed_values(p, pdf_cs_lab, v);
        break;
    case color_spotname:
        pdc_puts(out, "[/Separation");
        pdc_put_pdfname(out, co->name, strlen(co->name));
        pdc_printf(out, "]%f", v[1]);
        break;
    case color_spot:
    {
        const pdf_colorspace *cs = pdf_get_colorspace(p, slot);
        pdc_puts(out, "[/Separation");
        pdc_put_pdfname(out, cs->u.sep.name, strlen(cs->u.sep.name));
        // The tint is written apart from the alternate's values, which describe the full colour
        // and are not scaled by it.
        pdc_printf(out, "]%f[", v[1]);
        write_typed_values(p, pdf_get_colorspace(p, cs->u.sep.alternate.cs)->type,
                           cs->u.sep.alternate.v.val);
        pdc_puts(out, "]");
        break;
    }
    default:
        break;
    }
    pdc_puts(out, "]");
}

// Packs the colour as 0xRRGGBB: #FF8000 is parsed to 1.0, 0.5, 0.0 and packed from 255, 128, 0
// into 16744448. The result -1 is kept for none, so a caller can tell it from black, which is 0.
long pdf_get_rgb24_coloropt(PDF *p, const char *optname, char **values, int n)
{
    pdf_coloropt co;
    pdf_init_coloropt(p, &co);
    pdf_parse_coloropt(p, optname, values, n, color_rgb, &co);
    if (co.type == color_none)
        return -1;
    return ((long) double_to_colorbyte(co.value[0]) << 16) |
           ((long) double_to_colorbyte(co.value[1]) << 8) | (long) double_to_colorbyte(co.value[2]);
}
