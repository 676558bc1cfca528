// Per-level colour states of a content stream and the colour operators written from them.
#include "color/pdf_cstate.h"

#include "color/pdf_color_priv.h"
#include "font/pdf_font.h"
#include "document/pdf_document.h"
#include "core/pdc_keyword.h"

// Tracks the fill and stroke colour in force at each save level and writes a PDF colour operator
// when a colour differs from the one held. A change runs through pdf_set_colors into set_one,
// which compares with pdf_color_equal, writes with pdf_write_color_values and stores the new
// colour last. Callers can ask the device-colour checks first whether that path is needed. The
// states are an array on the ppt indexed by its save level, so pdf_init_cstate has to run before
// pdf_get_cstate, which uses the array untested. Components are compared as exact doubles, without
// a tolerance.
constexpr pdc_keyword_entry pdf_fstype_keylist[] = {
    {"fill", pdf_fill}, {"stroke", pdf_stroke}, {"fillstroke", pdf_fillstroke},
    {"both", pdf_fillstroke}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_fstype_keylist));

// The array covers all save levels and is kept on later calls; only the current level is reset.
// Setting the first component is enough, as gray in slot 0 uses no other.
void pdf_init_cstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->cstate == nullptr)
        ppt->cstate = static_cast<pdf_cstate *>(
            pdc_calloc(p->pdc, sizeof(pdf_cstate) * PDF_MAX_SAVE_LEVEL, "pdf_init_cstate"));
    pdf_cstate *cs = &ppt->cstate[ppt->sl];
    cs->fill.cs = 0;
    cs->fill.v.val[0] = 0.0;
    cs->stroke.cs = 0;
    cs->stroke.v.val[0] = 0.0;
}

void pdf_cleanup_cstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->cstate == nullptr)
        return;
    pdc_free(p->pdc, ppt->cstate);
    // The null pointer makes a second cleanup do nothing, lets pdf_init_cstate allocate again and
    // keeps plain_cstate from reading freed memory.
    ppt->cstate = nullptr;
}

// Copies the current level into the next one and leaves ppt->sl alone, so it has to run before the
// level is raised. At level PDF_MAX_SAVE_LEVEL - 1 nothing is copied, as the target would lie past
// the array.
void pdf_save_cstate(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    int sl = ppt->sl;
    if (ppt->cstate != nullptr && sl + 1 < PDF_MAX_SAVE_LEVEL)
        ppt->cstate[sl + 1] = ppt->cstate[sl];
}

// The pointer leads into the live state of the level current at the call, so writing through it
// changes the colour held. An fstype other than pdf_fill, pdf_fillstroke included, gives the
// stroke colour.
pdf_color *pdf_get_cstate(PDF *p, int fstype)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_cstate *cs = &ppt->cstate[ppt->sl];
    return fstype == pdf_fill ? &cs->fill : &cs->stroke;
}

// The colour state of the current level when no rule stands between a device colour and
// the one it holds: no PDF/A or PDF/X rule, no glyph description (which writes every colour)
// and no pattern; null otherwise, and where there is no colour state.
static const pdf_cstate *plain_cstate(PDF *p)
{
    if (p->pdfa != 0 || p->pdfx != 0)
        return nullptr;
    int scope = pdf_get_state(p);
    if (scope == pdf_state_glyph || scope == pdf_state_pattern)
        return nullptr;
    // without a colour state the full setter decides what happens
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->cstate == nullptr)
        return nullptr;
    return &ppt->cstate[ppt->sl];
}

// Whether c holds the device colour of `type` (gray, rgb or cmyk) with the values v. Held
// colours passed the setter's checks, so equal values need none.
static bool holds_device_color(const pdf_color *c, int type, const double *v)
{
    // the device spaces are registered first, in this order
    int slot = type - color_gray;
    // The equality is negated rather than written with != to keep one form; a NaN equals nothing
    // and so counts as not held.
    if (slot < 0 || slot > 2 || c->cs != slot || !(c->v.val[0] == v[0]))
        return false;
    // Slot 0 needs 1 component, slot 1 needs 1 + 2 = 3 and slot 2 needs 2 + 2 = 4.
    int n = slot == 0 ? 1 : slot + 2;
    for (int i = 1; i < n; ++i)
        if (!(c->v.val[i] == v[i]))
            return false;
    return true;
}

// fstype is a bit mask: pdf_fillstroke needs both colours to match, and a side not asked for
// counts as matching. False may only mean that the shortcut does not apply, not that the colour
// differs.
bool pdf_device_color_is_current(PDF *p, int fstype, int type, const double *v)
{
    if (type < color_gray || type > color_cmyk)
        return false;
    const pdf_cstate *cs = plain_cstate(p);
    return cs != nullptr && (!(fstype & pdf_fill) || holds_device_color(&cs->fill, type, v)) &&
           (!(fstype & pdf_stroke) || holds_device_color(&cs->stroke, type, v));
}

// A null option or color_none leaves its side out. Other types outside gray, rgb and cmyk need no
// test here, as holds_device_color refuses their slot before it reads a value.
bool pdf_device_coloropts_are_current(PDF *p, const pdf_coloropt *fill,
                                      const pdf_coloropt *stroke)
{
    const pdf_cstate *cs = plain_cstate(p);
    return cs != nullptr &&
           (fill == nullptr || fill->type == color_none ||
            holds_device_color(&cs->fill, fill->type, fill->value)) &&
           (stroke == nullptr || stroke->type == color_none ||
            holds_device_color(&cs->stroke, stroke->type, stroke->value));
}

// Colours in different slots are unequal even if they look the same, such as gray 0 and RGB 0 0 0.
// Only the components a space uses are compared, since pdf_set_color2 can leave the others unset.
int pdf_color_equal(PDF *p, const pdf_color *a, const pdf_color *b)
{
    if (a->cs != b->cs)
        return 0;
    const pdf_colorspace *cs = pdf_get_colorspace(p, a->cs);
    const double *x = a->v.val, *y = b->v.val;
    switch (cs->type)
    {
    case pdf_cs_gray:
    case pdf_cs_separation:
        return x[0] == y[0];
    case pdf_cs_rgb:
    case pdf_cs_lab:
        return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
    case pdf_cs_cmyk:
        return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
    case pdf_cs_iccbased:
    {
        int n = pdf_color_components(p, a->cs);
        if (x[0] != y[0])
            return 0;
        if (n > 1 && (x[1] != y[1] || x[2] != y[2]))
            return 0;
        return n <= 3 || x[3] == y[3];
    }
    case pdf_cs_pattern:
    case pdf_cs_indexed:
        // The union holds an integer handle here, so val has no meaning.
        return a->v.pattern == b->v.pattern;
    default:
        pdf_raise_unknown_cs(p, "pdf_color_equal", a->cs, cs->type);
        return 0;
    }
}

void pdf_set_color2(PDF *p, const pdf_color *ref, double c1, double c2, double c3, double c4,
                    pdf_color *out)
{
    const pdf_colorspace *cs = pdf_get_colorspace(p, ref->cs);
    out->cs = ref->cs;
    double *v = out->v.val;
    switch (cs->type)
    {
    case pdf_cs_gray:
        v[0] = c1;
        break;
    case pdf_cs_rgb:
    case pdf_cs_lab:
        v[0] = c1;
        v[1] = c2;
        v[2] = c3;
        break;
    case pdf_cs_cmyk:
    case pdf_cs_iccbased:
        v[0] = c1;
        v[1] = c2;
        v[2] = c3;
        v[3] = c4;
        break;
    case pdf_cs_separation:
        // The one component of a separation comes from c2; c1 is not used.
        v[0] = c2;
        break;
    default:
        pdf_raise_unknown_cs(p, "pdf_set_color2", ref->cs, cs->type);
        break;
    }
}

static void put_components(pdc_output *out, const double *v, int n)
{
    switch (n)
    {
    case 1:
        pdc_printf(out, "%f", v[0]);
        break;
    case 3:
        pdc_printf(out, "%f %f %f", v[0], v[1], v[2]);
        break;
    default:
        pdc_printf(out, "%f %f %f %f", v[0], v[1], v[2], v[3]);
        break;
    }
}

// With pdf_fill or pdf_stroke the complete operator is written. Another fstype, such as pdf_none
// in the recursive call below, gives bare components for an operator that the caller writes.
void pdf_write_color_values(PDF *p, const pdf_color *color, int fstype)
{
    pdc_output *out = p->out;
    const pdf_colorspace *cs = pdf_get_colorspace(p, color->cs);
    const double *v = color->v.val;
    const bool fill = fstype == pdf_fill;
    const bool ops = fstype == pdf_fill || fstype == pdf_stroke;
    switch (cs->type)
    {
    // the device colours with their operator go without the format parser
    case pdf_cs_gray:
        if (ops)
            pdc_put_operands(out, v, 1, fill ? "g" : "G");
        else
            put_components(out, v, 1);
        break;
    case pdf_cs_rgb:
        if (ops)
            pdc_put_operands(out, v, 3, fill ? "rg" : "RG");
        else
            put_components(out, v, 3);
        break;
    case pdf_cs_cmyk:
        if (ops)
            pdc_put_operands(out, v, 4, fill ? "k" : "K");
        else
            put_components(out, v, 4);
        break;
    case pdf_cs_lab:
    case pdf_cs_iccbased:
        if (ops)
            pdc_printf(out, fill ? "/C%d cs " : "/C%d CS ", color->cs);
        put_components(out, v, cs->type == pdf_cs_lab ? 3 : pdf_color_components(p, color->cs));
        if (ops)
            pdc_puts(out, fill ? " scn\n" : " SCN\n");
        break;
    case pdf_cs_separation:
        if (ops)
            pdc_printf(out, fill ? "/C%d cs %f scn\n" : "/C%d CS %f SCN\n", color->cs, v[0]);
        else
            pdc_printf(out, "%f ", v[0]);
        break;
    case pdf_cs_pattern:
    {
        int h = color->v.pattern;
        if (ops)
        {
            if (pdf_get_pattern_painttype(p, h) == 1)
            {
                // A pattern of paint type 1 brings its own colours and needs no components. The
                // slash of the name that follows ends the operator, as in "/Pattern cs/P3 scn".
                pdc_puts(out, fill ? "/Pattern cs" : "/Pattern CS");
            }
            else
            {
                pdc_printf(out, fill ? "/C%d cs " : "/C%d CS ", color->cs);
                // An uncoloured pattern is painted in the components that precede its name. They
                // come from the current state, which still holds the previous colour because
                // set_one stores the new one after writing; stored first, the pattern would find
                // itself here.
                pdf_write_color_values(p, pdf_get_cstate(p, fstype), pdf_none);
            }
            pdc_printf(out, fill ? "/P%d scn\n" : "/P%d SCN\n", h);
        }
        pdf_set_resource_used(p, pdf_res_pattern, h);
        break;
    }
    default:
        pdf_raise_unknown_cs(p, "pdf_write_color_values", color->cs, cs->type);
        break;
    }
}

static void set_one(PDF *p, const pdf_color *c, int fstype)
{
    pdf_color *cur = pdf_get_cstate(p, fstype);
    int scope = pdf_get_state(p);
    if (!pdf_color_equal(p, cur, c) || scope == pdf_state_glyph)
    {
        // In document scope the colour is remembered without writing an operator.
        if (scope != pdf_state_document)
            pdf_write_color_values(p, c, fstype);
        *cur = *c;
    }
    // This also runs for an unchanged colour, so the use of its space is recorded even when no
    // operator was written.
    const pdf_colorspace *cs = pdf_get_colorspace(p, c->cs);
    if (cs->obj_id != -1)
        pdf_set_resource_used(p, pdf_res_colorspace, c->cs);
}

// A side whose bit is missing from fstype keeps its colour, and its pointer is not read.
void pdf_set_colors(PDF *p, const pdf_color *fill, const pdf_color *stroke, int fstype)
{
    if (fstype & pdf_stroke)
        set_one(p, stroke, pdf_stroke);
    if (fstype & pdf_fill)
        set_one(p, fill, pdf_fill);
}

void pdf_write_pending_color(PDF *p, int target, int source)
{
    if (target == source)
        return;
    // A copy is taken because pdf_get_cstate points into the state that set_one assigns to.
    pdf_color c = *pdf_get_cstate(p, source);
    pdf_set_colors(p, &c, &c, target);
}

// A pattern of paint type 2 and an uncoloured Type 3 glyph take their colour from the place where
// they are painted, so their own content must not set one.
int pdf_content_can_have_color(PDF *p)
{
    switch (pdf_get_state(p))
    {
    case pdf_state_pattern:
        return pdf_get_pattern_painttype(p, PDF_CURRENT_PATTERN) != 2;
    case pdf_state_font:
    case pdf_state_glyph:
        return pdf_get_t3font_colorized(p);
    default:
        return 1;
    }
}
