// The starting functions of the hook tables, the registration of the subsystems' hooks and
// the walk over the cleanups.
#include "api/pdf_hooks.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "api/pdf_lib.h"

// ---- starting functions
// ----------------------------------------------------------------------------

void pdf_raise_missing(PDF *p, const char *what)
{
    pdc_error(p->pdc, 1439, what, nullptr, nullptr, nullptr);
}

template <int kind> static int missing_validator(PDF *p, int)
{
    pdf_raise_missing(p, pdc_errprintf(p->pdc, "%.64s handle", pdc_get_handletype(kind)));
    return 1118;
}

// The starting validators, by kind - pdc_firsthandle.
struct validator_table
{
    int (*validate[PDF_HANDLE_KINDS])(PDF *p, int handle);
};

template <size_t... I> constexpr validator_table missing_validator_table(std::index_sequence<I...>)
{
    return {{&missing_validator<pdc_firsthandle + static_cast<int>(I)>...}};
}

static constexpr validator_table missing_validators =
    missing_validator_table(std::make_index_sequence<PDF_HANDLE_KINDS>());

int pdf_param_pass_set_parameter(PDF *, const char *, int, const char *)
{
    return 0;
}

int pdf_param_pass_set_value(PDF *, const char *, int, double)
{
    return 0;
}

const char *pdf_param_pass_get_parameter(PDF *, const char *, int, int)
{
    return nullptr;
}

int pdf_param_pass_get_value(PDF *, const char *, int, double, double *)
{
    return 0;
}

int pdf_param_pass_get_option(PDF *, const char *, int, double *)
{
    return 0;
}

int pdf_param_pass_option_handle(PDF *, const char *name, pdc_option_result *res, int *handle)
{
    return pdc_get_optvalues(name, res, handle, nullptr);
}

const pdf_param_ops pdf_param_ground_ops = {
    pdf_param_pass_set_parameter, pdf_param_pass_set_value,  pdf_param_pass_get_parameter,
    pdf_param_pass_get_value,     pdf_param_pass_get_option, pdf_param_pass_option_handle};

static int missing_set_parameter(PDF *p, const char *key, int, const char *)
{
    pdf_raise_missing(p, key);
    return 1;
}

static int missing_set_value(PDF *p, const char *key, int, double)
{
    pdf_raise_missing(p, key);
    return 1;
}

static const char *missing_get_parameter(PDF *p, const char *key, int, int)
{
    pdf_raise_missing(p, key);
    return "";
}

static int missing_get_value(PDF *p, const char *key, int, double, double *value)
{
    pdf_raise_missing(p, key);
    *value = -1;
    return 1;
}

static int missing_get_option(PDF *p, const char *key, int, double *value)
{
    pdf_raise_missing(p, key);
    *value = -1;
    return 1;
}

// Only an option that was given is refused: the option layer asks for every one it knows.
static int missing_option_handle(PDF *p, const char *name, pdc_option_result *res, int *)
{
    if (pdc_get_optvalues(name, res, nullptr, nullptr) > 0)
        pdf_raise_missing(p, name);
    return 0;
}

const pdf_param_ops pdf_param_missing_ops = {missing_set_parameter, missing_set_value,
                                             missing_get_parameter, missing_get_value,
                                             missing_get_option,    missing_option_handle};

static void missing_release_ppt(PDF *p, pdf_ppt *)
{
    pdf_raise_missing(p, "content state");
}

static int missing_template_without_content(PDF *p)
{
    pdf_raise_missing(p, "template");
    return 0;
}

static int missing_hypertext_cmap(PDF *p, const char *, pdc_bool)
{
    pdf_raise_missing(p, "CMap");
    return -1;
}

static pdc_byte *missing_cmap_to_utf16(PDF *p, int, const pdc_byte *, int, int *)
{
    pdf_raise_missing(p, "CMap");
    return nullptr;
}

static const char *missing_cmap_name(PDF *p, int)
{
    pdf_raise_missing(p, "CMap");
    return nullptr;
}

static pdc_convert_record *missing_font_convert_record(PDF *p, int)
{
    pdf_raise_missing(p, "font");
    return nullptr;
}

// The rows that only a later floor answers: their slots raise 1439 until the owner
// registers. Every other row the ground floor answers itself (an owner may take its part
// first) or refuses as unknown.
static constexpr int later_rows[] = {
    // the text state
    PDF_PARM_FONT, PDF_PARM_FONTSIZE, PDF_PARM_TEXTX, PDF_PARM_TEXTY, PDF_PARM_LEADING,
    PDF_PARM_TEXTRISE, PDF_PARM_HORIZSCALING, PDF_PARM_TEXTRENDERING, PDF_PARM_CHARSPACING,
    PDF_PARM_WORDSPACING, PDF_PARM_ITALICANGLE, PDF_PARM_UNDERLINEWIDTH, PDF_PARM_STROKEWIDTH,
    PDF_PARM_UNDERLINEPOSITION, PDF_PARM_FAKEBOLD, PDF_PARM_DECORATIONABOVE, PDF_PARM_UNDERLINE,
    PDF_PARM_OVERLINE, PDF_PARM_STRIKEOUT,
    // documents, pages and their viewer settings
    PDF_PARM_FLUSH, PDF_PARM_PDFX, PDF_PARM_MASTERPASSWORD, PDF_PARM_USERPASSWORD,
    PDF_PARM_PERMISSIONS, PDF_PARM_HIDETOOLBAR, PDF_PARM_HIDEMENUBAR, PDF_PARM_HIDEWINDOWUI,
    PDF_PARM_FITWINDOW, PDF_PARM_CENTERWINDOW, PDF_PARM_DISPLAYDOCTITLE,
    PDF_PARM_NONFULLSCREENPAGEMODE, PDF_PARM_DIRECTION, PDF_PARM_VIEWAREA, PDF_PARM_VIEWCLIP,
    PDF_PARM_PRINTAREA, PDF_PARM_PRINTCLIP, PDF_PARM_OPENACTION, PDF_PARM_OPENMODE, PDF_PARM_BASE,
    PDF_PARM_BOOKMARKDEST, PDF_PARM_TRANSITION, PDF_PARM_DURATION, PDF_PARM_PAGEWIDTH,
    PDF_PARM_PAGEHEIGHT, PDF_PARM_CROPBOX_LLX, PDF_PARM_CROPBOX_LLY, PDF_PARM_CROPBOX_URX,
    PDF_PARM_CROPBOX_URY, PDF_PARM_BLEEDBOX_LLX, PDF_PARM_BLEEDBOX_LLY, PDF_PARM_BLEEDBOX_URX,
    PDF_PARM_BLEEDBOX_URY, PDF_PARM_TRIMBOX_LLX, PDF_PARM_TRIMBOX_LLY, PDF_PARM_TRIMBOX_URX,
    PDF_PARM_TRIMBOX_URY, PDF_PARM_ARTBOX_LLX, PDF_PARM_ARTBOX_LLY, PDF_PARM_ARTBOX_URX,
    PDF_PARM_ARTBOX_URY, PDF_PARM_LAUNCHLINK_PARAMETERS, PDF_PARM_LAUNCHLINK_OPERATION,
    PDF_PARM_LAUNCHLINK_DEFAULTDIR,
    // fonts
    PDF_PARM_ENUMERATEFONTS, PDF_PARM_AUTOSUBSETTING, PDF_PARM_UNICODEMAP, PDF_PARM_SUBSETLIMIT,
    PDF_PARM_SUBSETMINSIZE, PDF_PARM_FONTNAME, PDF_PARM_FONTENCODING, PDF_PARM_FONTSTYLE,
    PDF_PARM_MONOSPACE,
    // the graphics state
    PDF_PARM_FILLRULE, PDF_PARM_CLIPRULE, PDF_PARM_CURRENTX, PDF_PARM_CURRENTY, PDF_PARM_CTM_A,
    PDF_PARM_CTM_B, PDF_PARM_CTM_C, PDF_PARM_CTM_D, PDF_PARM_CTM_E, PDF_PARM_CTM_F,
    PDF_PARM_FLATNESS, PDF_PARM_LINECAP, PDF_PARM_LINEJOIN, PDF_PARM_LINEWIDTH, PDF_PARM_MITERLIMIT,
    // ICC profiles
    PDF_PARM_SETCOLOR_ICCPROFILEGRAY, PDF_PARM_SETCOLOR_ICCPROFILERGB,
    PDF_PARM_SETCOLOR_ICCPROFILECMYK, PDF_PARM_ICCPROFILEGRAY, PDF_PARM_ICCPROFILERGB,
    PDF_PARM_ICCPROFILECMYK, PDF_PARM_ICCCOMPONENTS,
    // loaded images
    PDF_PARM_IMAGE_ICCPROFILE, PDF_PARM_IMAGEWIDTH, PDF_PARM_IMAGEHEIGHT, PDF_PARM_RESX,
    PDF_PARM_RESY, PDF_PARM_ORIENTATION,
    // the structure tree
    PDF_PARM_TAGGED, PDF_PARM_ACTIVEITEMID, PDF_PARM_ACTIVEITEMINDEX, PDF_PARM_ACTIVEITEMNAME,
    PDF_PARM_ACTIVEITEMSTANDARDNAME, PDF_PARM_ACTIVEITEMISINLINE, PDF_PARM_ACTIVEITEMKIDCOUNT};

namespace
{
template <size_t N> constexpr bool rows_unique(const int (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        if (rows[i] < 0 || rows[i] >= PDF_PARM_COUNT)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (rows[i] == rows[j])
                return false;
    }
    return true;
}
static_assert(rows_unique(later_rows), "each row of a later floor listed once");
} // namespace

void pdf_init_hooks(PDF *p)
{
    pdf_hooks &h = p->hooks;
    for (int i = 0; i < PDF_HANDLE_KINDS; ++i)
        h.handles[i].validate = missing_validators.validate[i];
    for (const pdf_param_ops *&ops : h.params)
        ops = &pdf_param_ground_ops;
    for (int row : later_rows)
        h.params[row] = &pdf_param_missing_ops;
    h.cleanup_count = 0;
    std::fill(std::begin(h.doc_modules), std::end(h.doc_modules), nullptr);
    std::fill(std::begin(h.ppt_rows), std::end(h.ppt_rows), nullptr);
    std::fill(std::begin(h.resource_rows), std::end(h.resource_rows), nullptr);
    std::fill(std::begin(h.page_rows), std::end(h.page_rows), nullptr);
    std::fill(std::begin(h.page_option_rows), std::end(h.page_option_rows), nullptr);
    h.release_ppt = missing_release_ppt;
    h.template_without_content = missing_template_without_content;
    h.hypertext_cmap = missing_hypertext_cmap;
    h.cmap_to_utf16 = missing_cmap_to_utf16;
    h.cmap_name = missing_cmap_name;
    h.font_convert_record = missing_font_convert_record;
}

// ---- registration ------------------------------------------------------------------------------

// A registration that cannot be taken: 1926 with the place; the raise can return.
#define REFUSE_UNLESS(pdc, expr)                                                                   \
    do                                                                                             \
    {                                                                                              \
        if (!(expr))                                                                               \
        {                                                                                          \
            PDC_ASSERT(pdc, expr);                                                                 \
            return;                                                                                \
        }                                                                                          \
    } while (0)

void pdf_register_handle(PDF *p, int kind, pdf_handle_hook hook)
{
    pdc_core *pdc = p->pdc;
    REFUSE_UNLESS(pdc,
                  kind >= pdc_firsthandle && kind <= pdc_lasthandle && hook.validate != nullptr);
    pdf_handle_hook &slot = p->hooks.handles[kind - pdc_firsthandle];
    REFUSE_UNLESS(pdc, slot.validate == missing_validators.validate[kind - pdc_firsthandle]);
    slot = hook;
}

void pdf_register_param(PDF *p, int row, const pdf_param_ops *ops)
{
    pdc_core *pdc = p->pdc;
    REFUSE_UNLESS(pdc, row >= 0 && row < PDF_PARM_COUNT && ops != nullptr);
    const pdf_param_ops *&slot = p->hooks.params[row];
    REFUSE_UNLESS(pdc, slot == &pdf_param_ground_ops || slot == &pdf_param_missing_ops);
    slot = ops;
}

void pdf_register_cleanup(PDF *p, void (*cleanup)(PDF *p), int stage)
{
    pdf_hooks &h = p->hooks;
    REFUSE_UNLESS(p->pdc, cleanup != nullptr && h.cleanup_count < PDF_MAX_CLEANUPS &&
                              (stage == pdf_cleanup_first || stage == pdf_cleanup_last));
    h.cleanups[h.cleanup_count++] = {cleanup, stage};
}

int pdf_handle_never_valid(PDF *, int)
{
    return 1118;
}

const pdf_param_ops *pdf_param_hook(PDF *p, int row)
{
    return p->hooks.params[row];
}

void pdf_run_cleanups(PDF *p, int stage)
{
    const pdf_hooks &h = p->hooks;
    for (int i = 0; i < h.cleanup_count; ++i)
        if (h.cleanups[i].stage == stage)
            (*h.cleanups[i].cleanup)(p);
}
