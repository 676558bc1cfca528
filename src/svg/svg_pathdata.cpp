// The SVG path-data scanner: one cursor over the text, numbers read in place.
#include "svg/svg_pathdata.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/pdc_core.h"
#include "core/pdc_util.h"
#include "svg/svg_parser.h"

// Longest number text accepted; longer runs of digits are no number of any use.
#define SVG_MAX_NUMBER 63

namespace
{

struct scanner
{
    pdc_core *pdc;
    const char *s;
    const char *end;
    svg_pathdata_error *err; // null: mistakes are raised
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The text ends with a zero byte, which is neither a separator nor part of a number: the
// scans below stop there without testing for the end.
void skip_separators(scanner *sc)
{
    const char *p = sc->s;
    while (is_space(*p))
        ++p;
    if (*p == ',')
        ++p;
    while (is_space(*p))
        ++p;
    sc->s = p;
}

// Bytes that can start a number, separators and command letters.
constexpr unsigned char PD_START = 1, PD_SEP = 2, PD_COMMAND = 3;

struct byte_classes
{
    unsigned char c[256];
};

constexpr byte_classes make_classes()
{
    byte_classes t{};
    for (int c = '0'; c <= '9'; ++c)
        t.c[c] = PD_START;
    for (const char *c = "-+."; *c != 0; ++c)
        t.c[static_cast<unsigned char>(*c)] = PD_START;
    for (const char *c = " \t\n\r\f,"; *c != 0; ++c)
        t.c[static_cast<unsigned char>(*c)] = PD_SEP;
    for (const char *c = "MmLlHhVvCcSsQqTtAaZz"; *c != 0; ++c)
        t.c[static_cast<unsigned char>(*c)] = PD_COMMAND;
    return t;
}
constexpr byte_classes pd_class = make_classes();

inline unsigned char class_of(char c)
{
    return pd_class.c[static_cast<unsigned char>(c)];
}

// skip_separators with the usual case, one separator or none, in line.
inline void skip_seps(scanner *sc)
{
    const char *p = sc->s;
    if (class_of(*p) != PD_SEP)
        return;
    if (class_of(p[1]) != PD_SEP)
        sc->s = p + 1;
    else
        skip_separators(sc);
}

// Whether a number (or flag) can start here, after separators (the closing zero byte is of
// no class).
bool number_follows(scanner *sc)
{
    skip_seps(sc);
    return class_of(*sc->s) == PD_START;
}

// Raises 10104 for the text at `at`; should the raise return, the scan ends.
void raise_number(scanner *sc, const char *at)
{
    size_t n = static_cast<size_t>(sc->end - at);
    if (n > 16)
        n = 16;
    svg_pathdata_error e = {SVG_E_PATH_BAD_NUMBER, at, static_cast<int>(n)};
    if (sc->err == nullptr)
        svg_raise_pathdata_error(sc->pdc, &e);
    else if (sc->err->errnum == 0)
        *sc->err = e;
    sc->s = sc->end;
}

// Raises or records a mistake without a number text; true when the scan is to end.
bool fail(scanner *sc, int errnum)
{
    svg_pathdata_error e = {errnum, nullptr, 0};
    if (sc->err == nullptr)
        svg_raise_pathdata_error(sc->pdc, &e);
    else if (sc->err->errnum == 0)
        *sc->err = e;
    return true;
}

// Whether a recorded mistake ends the scan.
bool failed(const scanner *sc)
{
    return sc->err != nullptr && sc->err->errnum != 0;
}

// Exact powers of ten as doubles.
constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double convert_number(scanner *sc, const char *start, const char *q, const char *bare_point,
                      long magnitude);

// The value of a decimal digit, above 9 for any other byte.
inline unsigned digit_value(char c)
{
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// Adds the run of digits at `q` to `*m` and returns its end. One test a byte: this is the
// loop most of a path's text goes through.
inline const char *scan_digits(const char *q, uint64_t *m)
{
    uint64_t v = *m;
    // two at a time while two follow: the text ends with a zero byte, so q[1] is readable
    // wherever q[0] is a digit
    for (unsigned d0, d1; (d0 = digit_value(q[0])) <= 9; q += 2)
    {
        if ((d1 = digit_value(q[1])) > 9)
        {
            *m = v * 10 + d0;
            return q + 1;
        }
        v = v * 100 + d0 * 10 + d1;
    }
    *m = v;
    return q;
}

double read_number(scanner *sc)
{
    const char *start = sc->s;
    // the usual case first: the number right here or after one separator
    if (class_of(*start) != PD_START)
    {
        if (class_of(*start) == PD_SEP && class_of(start[1]) == PD_START)
            ++start;
        else
        {
            skip_separators(sc);
            start = sc->s;
        }
    }
    const char *q = start;
    bool neg = false;
    if (*q == '-' || *q == '+')
        neg = *q++ == '-';
    // The digits go into an integer as they are read; with at most 15 of them and a small
    // exponent one exact operation on exact operands gives the correctly rounded value (the
    // usual case: coordinates as editors write them).
    uint64_t m = 0;
    const char *digits = q;
    q = scan_digits(q, &m);
    long ndigits = q - digits, scale = 0;
    const char *bare_point = nullptr; // "20." is a number; the converter wants no bare point
    if (*q == '.')
    {
        const char *frac = ++q;
        q = scan_digits(q, &m);
        scale = -(q - frac);
        ndigits -= scale;
        if (q == frac)
            bare_point = frac - 1;
    }
    bool any = ndigits > 0;
    if ((*q | 0x20) == 'e' && any)
    {
        const char *e = q + 1;
        bool eneg = false;
        if (*e == '-' || *e == '+')
            eneg = *e++ == '-';
        if (is_digit(*e))
        {
            long x = 0;
            for (q = e; is_digit(*q); ++q)
                if (x < 1000)
                    x = x * 10 + (*q - '0');
            scale += eneg ? -x : x;
        }
    }
    size_t len = static_cast<size_t>(q - start);
    if (!any || len > SVG_MAX_NUMBER)
    {
        raise_number(sc, start);
        return 0;
    }
    if (ndigits <= 15 && scale >= -22 && scale <= 22)
    {
        double value = scale < 0 ? (double)m / pow10[-scale] : (double)m * pow10[scale];
        // coordinates beyond the integer range are refused, as for every other number
        if (value > 2147483647.0)
        {
            raise_number(sc, start);
            return 0;
        }
        sc->s = q;
        return neg ? -value : value;
    }
    // ndigits + scale bounds the decimal exponent of the value from above
    return convert_number(sc, start, q, bare_point, ndigits + scale);
}

// The general conversion of the number text from `start` to `end` (`len` bytes at most
// SVG_MAX_NUMBER), `bare_point` a point without digits after it or null, the value below
// 10 to the power `magnitude`. Apart, so that the frequent numbers above need no buffer on
// their frame.
[[gnu::noinline]] double convert_number(scanner *sc, const char *start, const char *q,
                                        const char *bare_point, long magnitude)
{
    size_t len = static_cast<size_t>(q - start);
    double value = 0;
    char buf[SVG_MAX_NUMBER + 1];
    if (bare_point != nullptr)
    {
        size_t head = static_cast<size_t>(bare_point - start);
        memcpy(buf, start, head);
        memcpy(buf + head, bare_point + 1, len - head - 1);
        buf[len - 1] = '\0';
    }
    else
    {
        memcpy(buf, start, len);
        buf[len] = '\0';
    }
    // The number reader refuses exponents beyond its range; a value that small is no
    // distance at all, as it is in every other length.
    bool ok = pdc_str2double(buf, &value) != 0;
    if (!ok && magnitude < -200)
    {
        value = 0;
        ok = true;
    }
    if (!ok || !isfinite(value) || fabs(value) > 2147483647.0)
    {
        raise_number(sc, start);
        return 0;
    }
    sc->s = q;
    return value;
}

// An arc flag: a single 0 or 1, which need not be separated from what follows.
int read_flag(scanner *sc)
{
    skip_seps(sc);
    if (sc->s < sc->end && (*sc->s == '0' || *sc->s == '1'))
        return *sc->s++ - '0';
    raise_number(sc, sc->s);
    return 0;
}

} // namespace

void svg_raise_pathdata_error(pdc_core *pdc, const svg_pathdata_error *err)
{
    svg_init_errors(pdc);
    pdc_error(pdc, err->errnum,
              err->at != nullptr ? pdc_errprintf(pdc, "%.*s", err->len, err->at) : nullptr, nullptr,
              nullptr, nullptr);
}

void svg_parse_pathdata(pdc_core *pdc, double x, double y, int mode, const char *data, void *ctx,
                        const svg_pathdata_callbacks *cb)
{
    svg_scan_pathdata(pdc, x, y, mode, data, ctx, cb, nullptr);
}

void svg_scan_pathdata(pdc_core *pdc, double x, double y, int mode, const char *data, void *ctx,
                       const svg_pathdata_callbacks *cb, svg_pathdata_error *err)
{
    int rectify = (mode & SVG_PD_RECTIFY) != 0;
    if (err == nullptr)
        svg_init_errors(pdc);
    else
        *err = svg_pathdata_error{0, nullptr, 0};
    scanner sc = {pdc, data, data + strlen(data), err};
    pdc_vector cur = {0, 0}, start = {0, 0};
    pdc_vector ctrl = {0, 0}; // reflected control point of S and T
    char prevcmd = 0;
    bool reopen = false; // a drawing command after a close starts a subpath at the same point
    skip_separators(&sc);
    if (sc.s < sc.end && *sc.s != 'M' && *sc.s != 'm')
    {
        fail(&sc, SVG_E_PATH_NO_MOVETO);
        return;
    }
    while (true)
    {
        skip_seps(&sc);
        if (sc.s >= sc.end)
            break;
        char cmd = *sc.s;
        if (class_of(cmd) != PD_COMMAND)
        {
            fail(&sc, SVG_E_PATH_UNKNOWN_COMMAND);
            return;
        }
        ++sc.s;
        bool rel = cmd >= 'a';
        char up = static_cast<char>(rel ? cmd - 32 : cmd);
        if (up == 'Z')
        {
            cb->closepath(ctx);
            cur = start;
            prevcmd = 'Z';
            reopen = (mode & SVG_PD_NO_REOPEN) == 0;
            continue;
        }
        if (reopen && up != 'M')
            cb->moveto(ctx, start.x + x, start.y + y);
        reopen = false;
        // a command repeats while numbers follow; each round consumes input
        bool first = true;
        do
        {
            pdc_vector base = rel ? cur : pdc_vector{0, 0};
            switch (up)
            {
            case 'M':
            {
                if (first && prevcmd == 0 && !number_follows(&sc))
                {
                    // a bare first move goes to the origin
                    cur = start = pdc_vector{0, 0};
                    cb->moveto(ctx, x, y);
                    break;
                }
                double px = read_number(&sc) + base.x, py = read_number(&sc) + base.y;
                cur = {px, py};
                if (first)
                {
                    start = cur;
                    cb->moveto(ctx, px + x, py + y);
                }
                else
                {
                    cb->lineto(ctx, px + x, py + y);
                }
                break;
            }
            case 'L':
            {
                double px = read_number(&sc) + base.x, py = read_number(&sc) + base.y;
                cur = {px, py};
                cb->lineto(ctx, px + x, py + y);
                break;
            }
            case 'H':
                cur.x = read_number(&sc) + base.x;
                cb->lineto(ctx, cur.x + x, cur.y + y);
                break;
            case 'V':
                cur.y = read_number(&sc) + base.y;
                cb->lineto(ctx, cur.x + x, cur.y + y);
                break;
            case 'C':
            case 'S':
            {
                pdc_vector c1;
                if (up == 'C')
                {
                    c1.x = read_number(&sc) + base.x;
                    c1.y = read_number(&sc) + base.y;
                }
                else if (prevcmd == 'C' || prevcmd == 'S')
                    c1 = {2 * cur.x - ctrl.x, 2 * cur.y - ctrl.y};
                else
                    c1 = cur;
                pdc_vector c2, e;
                c2.x = read_number(&sc) + base.x;
                c2.y = read_number(&sc) + base.y;
                e.x = read_number(&sc) + base.x;
                e.y = read_number(&sc) + base.y;
                cb->curveto(ctx, c1.x + x, c1.y + y, c2.x + x, c2.y + y, e.x + x, e.y + y);
                ctrl = c2;
                cur = e;
                break;
            }
            case 'Q':
            case 'T':
            {
                pdc_vector q;
                if (up == 'Q')
                {
                    q.x = read_number(&sc) + base.x;
                    q.y = read_number(&sc) + base.y;
                }
                else if (prevcmd == 'Q' || prevcmd == 'T')
                    q = {2 * cur.x - ctrl.x, 2 * cur.y - ctrl.y};
                else
                    q = cur;
                pdc_vector e;
                e.x = read_number(&sc) + base.x;
                e.y = read_number(&sc) + base.y;
                // the quadratic curve as a cubic one
                pdc_vector c1 = {cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)};
                pdc_vector c2 = {e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)};
                cb->curveto(ctx, c1.x + x, c1.y + y, c2.x + x, c2.y + y, e.x + x, e.y + y);
                ctrl = q;
                cur = e;
                break;
            }
            case 'A':
            {
                double rx = fabs(read_number(&sc)), ry = fabs(read_number(&sc));
                double phi = read_number(&sc);
                int large = read_flag(&sc), sweep = read_flag(&sc);
                pdc_vector e;
                e.x = read_number(&sc) + base.x;
                e.y = read_number(&sc) + base.y;
                if (failed(&sc))
                    return; // no warning about an arc made of a wrong number
                pdc_vector P1 = {cur.x + x, cur.y + y}, P2 = {e.x + x, e.y + y};
                int rc = 1;
                pdc_bezier_set set;
                if (rx >= 1e-6 && ry >= 1e-6)
                {
                    rc = pdc_elliptical_arc_to_bezier(&set, nullptr, &P1, &P2, rx, ry,
                                                      pdc_normalize_degrees(phi) * PDC_DEG2RAD,
                                                      large, sweep, rectify);
                    if (rc != 0)
                        pdc_warning(pdc, rc, nullptr, nullptr, nullptr, nullptr);
                }
                if (rc == 0 && set.n > 0)
                    cb->beziers(ctx, &set);
                else if (rc != 0)
                    cb->lineto(ctx, P2.x, P2.y); // an arc that cannot be drawn joins its ends
                cur = e;
                break;
            }
            default:
                break;
            }
            if (failed(&sc))
                return;
            prevcmd = up;
            first = false;
        } while (number_follows(&sc));
    }
}
