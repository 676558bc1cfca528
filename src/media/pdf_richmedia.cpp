// Rich media: the record of a RichMedia annotation's "richmedia" option list (assets by
// name, one configuration with its instances, 3D views, activation and deactivation), the
// entries /RichMediaContent and /RichMediaSettings of the annotation, and the objects they
// refer to: filespec dictionaries, the Assets name tree, configuration, instances, scripts.
#include "media/pdf_media.h"
#include "attach/pdf_attach.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "document/pdf_nametree.h"
#include "interactive/pdf_interactive.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

namespace
{
// Serves three ways: parses the configuration's "type" option, tests in parse_configuration
// whether an asset may be an instance, and gives the name written after /Subtype. The spelling
// must therefore stay that of the PDF names.
constexpr pdc_keyword_entry configuration_type[] = {
    {"3D", pdf_asset_3d}, {"Flash", pdf_asset_flash}, {"Sound", pdf_asset_sound}, {"Video", pdf_asset_video},
    {nullptr, 0}};
// The values index binding_names. 0 is also what a zeroed record holds, so an absent option reads
// as "none"; 3 is tested literally where a material name is needed.
constexpr pdc_keyword_entry binding_keylist[] = {
    {"none", 0}, {"foreground", 1}, {"background", 2}, {"material", 3}, {nullptr, 0}};
// Indexed by the keyword value, so both tables must change together: "background" parses to 2 and
// is written as Background.
constexpr const char *binding_names[] = {"None", "Foreground", "Background", "Material"};
// Values start at 1 so that 0 in a zeroed cue point can mean "no type given". write_instance skips
// /Subtype then, and the empty first name is not output.
constexpr pdc_keyword_entry cuepoint_keylist[] = {{"navigation", 1}, {"event", 2}, {nullptr, 0}};
constexpr const char *cuepoint_names[] = {"", "Navigation", "Event"};
// 0 is the default of the zeroed record: without the option "condition" the annotation gets
// "clicked", written as XA.
constexpr pdc_keyword_entry activate_keylist[] = {
    {"clicked", 0}, {"opened", 1}, {"visible", 2}, {nullptr, 0}};
constexpr const char *activate_names[] = {"XA", "PO", "PV"};
// Same scheme as the activation keywords: the value indexes deactivate_names, and 0, "clicked", is
// what remains without an option.
constexpr pdc_keyword_entry deactivate_keylist[] = {
    {"clicked", 0}, {"closed", 1}, {"invisible", 2}, {nullptr, 0}};
constexpr const char *deactivate_names[] = {"XD", "PC", "PI"};
// Style 0 suppresses the whole /Animation dictionary; the other values pick their name from
// animation_names.
constexpr pdc_keyword_entry animation_keylist[] = {
    {"none", 0}, {"linear", 1}, {"oscillating", 2}, {nullptr, 0}};
constexpr const char *animation_names[] = {"None", "Linear", "Oscillating"};
constexpr pdc_keyword_entry style_keylist[] = {{"embedded", 0}, {"windowed", 1}, {nullptr, 0}};
// Used for both directions. 0 is left free for "not given", which is why the alignments need no
// separate mark as the offsets do.
constexpr pdc_keyword_entry alignment_keylist[] = {{"near", 1}, {"center", 2}, {"far", 3}, {nullptr, 0}};
constexpr const char *alignment_names[] = {"", "Near", "Center", "Far"};
// Lets "view" take a keyword besides a handle. The -1 is resolved in parse_activate and must not
// be stored as it is, because -1 in the record means no view.
constexpr pdc_keyword_entry view_keylist[] = {{"first", -1}, {nullptr, 0}};

// Nested lists arrive as plain strings and are parsed later, each with its own table. "assets" and
// "configuration" are required, so parse_record uses them without testing for absence.
constexpr pdc_option_def richmedia_options[] = {
    {"assets", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 65535, 1.0, 65535, nullptr, 0},
    {"configuration", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 65535, nullptr, 0},
    {"activate", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"deactivate", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"views", pdc_3dviewhandle, 0, 1, 65535, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
// At least one instance is required. parse_configuration reads instances[0] for the default type,
// and pdf_rm_save_instance_ids asserts a count above zero.
constexpr pdc_option_def configuration_options[] = {
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, configuration_type, 0},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"instances", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 65535, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
constexpr pdc_option_def instance_options[] = {
    {"asset", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    {"params", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
// Applied to instances of Flash assets; for other types parse_configuration warns and leaves the
// list unparsed.
constexpr pdc_option_def params_options[] = {
    {"binding", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, binding_keylist, 0},
    {"flashvars", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"materialname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"settings", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"cuepoints", pdc_stringlist, 0, 1, 65535, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
// PDF requires the time of a cue point: -1 would be written for a missing one
constexpr pdc_option_def cuepoint_options[] = {
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, cuepoint_keylist, 0},
    {"name", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 65535, nullptr, 0},
    {"time", pdc_scalarlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 1e18, nullptr, 0},
    {"action", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
constexpr pdc_option_def activate_options[] = {
    {"condition", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, activate_keylist, 0},
    {"animation", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"view", pdc_3dviewhandle, 0, 1, 1, 0.0, 0.0, view_keylist, 0},
    {"presentation", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"scripts", pdc_stringlist, 0, 1, 65535, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
constexpr pdc_option_def deactivate_options[] = {
    {"condition", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, deactivate_keylist, 0},
    PDC_OPT_TERMINATE};
// The range of "speed" begins at 0 here, but parse_activate refuses values below 1e-6. "playcount"
// may be negative, and its default in the record is -1.
constexpr pdc_option_def animation_options[] = {
    {"style", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, animation_keylist, 0},
    {"playcount", pdc_integerlist, 0, 1, 1, -2147483648.0, 2147483647.0, nullptr, 0},
    {"speed", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    PDC_OPT_TERMINATE};
constexpr pdc_option_def presentation_options[] = {
    {"style", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, style_keylist, 0},
    {"window", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"transparent", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"navigationpane", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"toolbar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"passcontextclick", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
constexpr pdc_option_def window_options[] = {
    {"widthdefault", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"widthmaximum", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"widthminimum", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"heightdefault", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"heightmaximum", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"heightminimum", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"horalignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, alignment_keylist, 0},
    {"vertalignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, alignment_keylist, 0},
    {"horoffset", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    {"vertoffset", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    PDC_OPT_TERMINATE};
// Checks the tables at compile time. A new option table should be added to this list, or its
// mistakes will show up only when it is used.
static_assert(pdc_check_option_table(richmedia_options) && pdc_check_option_table(configuration_options) &&
              pdc_check_option_table(instance_options) && pdc_check_option_table(params_options) &&
              pdc_check_option_table(cuepoint_options) && pdc_check_option_table(activate_options) &&
              pdc_check_option_table(deactivate_options) && pdc_check_option_table(animation_options) &&
              pdc_check_option_table(presentation_options) && pdc_check_option_table(window_options));

// Window dimensions that were not given, when another of their dimension was.
constexpr double default_width[3] = {288, 432, 72};
// Both default arrays are in the order default, maximum, minimum, which the dimension names in
// parse_presentation and the keys in put_dimension share.
constexpr double default_height[3] = {216, 576, 72};
} // namespace

// One named asset. Instances and scripts refer to it by its index and not by pointer, because the
// array may move while it grows.
struct rm_entry
{
    char *name; // UTF-8
    int objid;  // its filespec dictionary, -1 until written
    // The asset's number as handed over by pdf_read_asset_list; type and stream object are looked
    // up with it when needed.
    int asset;
};

// Allocated zeroed, so a cue point whose parsing was broken off holds null texts that
// pdf_rm_delete can deal with.
struct rm_cuepoint
{
    int type; // 0 not given, 1 navigation, 2 event
    char *name;
    double time;
    char *action; // the event option list as given
};

// One instance of the configuration. The texts and the cue array belong to it and are released by
// pdf_rm_delete.
struct rm_instance
{
    int entry; // index of the asset entry
    // Reserved while parsing, so the number can be handed out by pdf_rm_save_instance_ids before
    // the object is written.
    int objid;
    // Index into binding_names; 3, material, is accepted only together with a material name.
    int binding;
    char *flashvars;
    char *materialname;
    char *settings;
    rm_cuepoint *cues;
    // Counts the cue points begun so far, which bounds the cleanup after an error in the middle of
    // the list.
    int ncues;
};

// One window dimension or offset: the value and whether it was given.
struct rm_value
{
    double v;
    int given;
};

// Everything parsed from one "richmedia" list plus the object numbers reserved while writing. Zero
// stands for "not given" in most members; the exceptions are set to other values in
// pdf_rm_parse_richmedia.
struct pdf_richmedia
{
    rm_entry *assets;
    int nassets, capassets;
    // -1 until pdf_rm_write_annot_entries reserves it; pdf_rm_write_objects asserts this to make
    // sure the entries came first.
    int assets_objid;
    // An asset type from configuration_type: the one given, or else the type of the first
    // instance's asset.
    int conftype;
    char *confname;
    int confobjid;
    rm_instance *instances;
    int ninstances;
    // Handles of 3D views, translated to object numbers when the annotation entries are written.
    int *views;
    int nviews;
    int activate_condition;
    int view; // -1 none
    int *scripts; // entry indices
    int nscripts;
    int scripts_objid;
    int deactivate_condition;
    int animation_style;
    int playcount;
    double speed;
    int style; // 0 embedded, 1 windowed
    // Set when a size, an alignment or an offset was accepted under style windowed; without it no
    // /Window dictionary is written.
    int window_given;
    int position_given;
    // Each array holds default, maximum and minimum, in that order.
    rm_value width[3], height[3];
    int halign, valign;
    rm_value hoffset, voffset;
    // These are written as booleans, but toolbar starts at -1, "not given", until its default is
    // derived from the configuration type.
    int transparent, navigationpane, toolbar, passcontextclick;
};
// The records come from pdc_calloc and are released by pdc_free, and errors leave by longjmp, so
// no destructor would run. Members must stay plain data.
static_assert(std::is_trivially_destructible_v<pdf_richmedia> && std::is_trivially_destructible_v<rm_instance>);

namespace
{
// A converted text option as a new heap text owned by the caller, null when absent.
char *text_option(PDF *p, pdc_option_result *r, const char *name, int enc, int cp)
{
    char *text = nullptr;
    pdf_get_opt_textlist(p, name, r, enc, cp, &text, nullptr, PDC_SAVE_FIRSTSTRING);
    return text;
}

// The first string of an option list option, null when absent.
const char *sublist(pdc_option_result *r, const char *name)
{
    char **s = nullptr;
    // The string belongs to the option result and is not to be freed; a caller that keeps it has
    // to copy it, as parse_cuepoints does with the action.
    return pdc_get_optvalues(name, r, nullptr, &s) ? s[0] : nullptr;
}

// Callback of pdf_read_asset_list, with the record as `ctx`. No digest is requested by
// parse_record, hence the assertion on `md5`.
void add_entry(PDF *p, void *ctx, const char *name, int asset, pdc_MD5_CTX *md5)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, md5 == nullptr);
    pdf_richmedia *rm = static_cast<pdf_richmedia *>(ctx);
    if (rm->nassets == rm->capassets)
    {
        // Capacity goes 0, 4, 8, 16 and so on. It is stored after the reallocation has succeeded,
        // so after an error it still matches the old array.
        int ncap = rm->capassets == 0 ? 4 : rm->capassets * 2;
        rm->assets = static_cast<rm_entry *>(pdc_realloc(
            pdc, rm->assets, pdc_mul_size(pdc, (size_t)ncap, sizeof(rm_entry), "pdf_rm_add_filespec"),
            "pdf_rm_add_filespec"));
        rm->capassets = ncap;
    }
    // The entry is complete, with a null name, before the count includes it. If copying the name
    // raises, pdf_rm_delete finds no uninitialised pointer.
    rm_entry *e = &rm->assets[rm->nassets];
    e->name = nullptr;
    e->objid = -1;
    e->asset = asset;
    ++rm->nassets;
    e->name = pdc_strdup(pdc, name);
}

// The first entry of that name; raises 2806 naming the option without one.
int find_entry(PDF *p, const pdf_richmedia *rm, const char *name, const char *option)
{
    // Compares bytes, so names differ by case, and among duplicates the earliest entry wins.
    for (int i = 0; i < rm->nassets; ++i)
        if (strcmp(rm->assets[i].name, name) == 0)
            return i;
    pdc_core *pdc = p->pdc;
    // `option` tells the user which list held the unknown name; the name itself is cut to 256
    // bytes in the message.
    pdc_error(pdc, PDF_E_HYPER_UNKNOWN_ASSET_NAME, pdc_errprintf(pdc, "%.256s", name), option, nullptr,
              nullptr);
    return -1;
}

int entry_type(PDF *p, const pdf_richmedia *rm, int entry)
{
    return pdf_get_asset_type(p, rm->assets[entry].asset);
}

// Fills the cue points of one instance from `n` option lists. The array is zeroed and counted up
// element by element, so an error in a later list leaves the earlier ones to be freed normally.
void parse_cuepoints(PDF *p, rm_instance *in, char **lists, int n, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    in->cues = static_cast<rm_cuepoint *>(
        pdc_calloc(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(rm_cuepoint), "pdf_rm_parse_richmedia"),
                   "pdf_rm_parse_richmedia"));
    for (int i = 0; i < n; ++i)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, lists[i], cuepoint_options, pdc_true);
        rm_cuepoint *c = &in->cues[i];
        // Counted before its texts are allocated; otherwise an error below would leak the name.
        ++in->ncues;
        pdc_get_optvalues("type", r, &c->type, nullptr);
        c->name = text_option(p, r, "name", enc, cp);
        pdc_get_optvalues("time", r, &c->time, nullptr);
        if (const char *action = sublist(r, "action"))
        {
            // A trial parse with no array for object numbers, so that a bad action list is
            // reported now and not in the middle of the output. It works on a temporary copy,
            // which keeps the stored text as the user gave it for the real run in write_instance.
            char *copy = pdc_strdup_tmp(pdc, action);
            pdf_parse_event_optlist(p, pdf_event_cuepoint, nullptr, copy);
            c->action = pdc_strdup(pdc, action);
        }
    }
}

// Reads the parameters of a Flash instance. "binding" must come first, because the handling of
// "materialname" depends on it.
void parse_params(PDF *p, rm_instance *in, const char *list, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, params_options, pdc_true);
    pdc_get_optvalues("binding", r, &in->binding, nullptr);
    if (pdc_get_optvalues("materialname", r, nullptr, nullptr))
    {
        // A material name has a use with the material binding alone. With binding=background the
        // value is 2, so the name is dropped with warning 1430 and the member stays null.
        if (in->binding == 3)
            in->materialname = text_option(p, r, "materialname", enc, cp);
        else
            pdc_warning(pdc, 1430, "materialname", nullptr, nullptr, nullptr);
    }
    // The reverse case is an error: binding=material without a name raises 1428.
    if (in->binding == 3 && in->materialname == nullptr)
    {
        pdc_error(pdc, 1428, "materialname", nullptr, nullptr, nullptr);
        return;
    }
    in->flashvars = text_option(p, r, "flashvars", enc, cp);
    char **lists = nullptr;
    int n = pdc_get_opt_utf8strings("cuepoints", r, 0, &lists);
    if (n > 0)
        parse_cuepoints(p, in, lists, n, enc, cp);
    in->settings = text_option(p, r, "settings", enc, cp);
}

// Reads the configuration and its instances. The assets must already be in the record, since each
// instance names one of them.
void parse_configuration(PDF *p, pdf_richmedia *rm, const char *list, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, configuration_options, pdc_true);
    rm->confname = text_option(p, r, "name", enc, cp);
    char **lists = nullptr;
    int n = pdc_get_opt_utf8strings("instances", r, 0, &lists);
    rm->instances = static_cast<rm_instance *>(
        pdc_calloc(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(rm_instance), "pdf_rm_parse_richmedia"),
                   "pdf_rm_parse_richmedia"));
    for (int i = 0; i < n; ++i)
    {
        pdc_option_result *ir = pdc_parse_optionlist(pdc, lists[i], instance_options, pdc_true);
        rm_instance *in = &rm->instances[i];
        // Raised before the instance is filled, so that texts and cue points allocated below are
        // reached by the cleanup if a later step raises.
        ++rm->ninstances;
        in->objid = pdc_alloc_id(p->out);
        char *name = nullptr;
        // The name is needed just for the lookup and is not saved for the record, unlike the texts
        // fetched through text_option.
        pdf_get_opt_textlist(p, "asset", ir, enc, cp, &name, nullptr, 0);
        in->entry = find_entry(p, rm, name, "instances");
        int type = entry_type(p, rm, in->entry);
        // Types without an entry in the table, JavaScript for example, cannot be shown as an
        // instance. The check also guarantees that write_instance finds a name for /Subtype.
        if (pdc_get_keyword(type, configuration_type) == nullptr)
        {
            pdf_asset_type_error(p, name, type, "3D', 'Flash', 'Sound', 'Video", "asset");
            return;
        }
        if (const char *params = sublist(ir, "params"))
        {
            if (type == pdf_asset_flash)
                parse_params(p, in, params, enc, cp);
            else
                pdc_warning(pdc, 1430, "params", nullptr, nullptr, nullptr);
        }
    }
    // Without a "type" the first instance decides: a Video asset followed by a Sound asset gives a
    // Video configuration.
    if (!pdc_get_optvalues("type", r, &rm->conftype, nullptr))
        rm->conftype = entry_type(p, rm, rm->instances[0].entry);
}

// A given window option sets its mark; outside style windowed it has no effect.
void window_mark(PDF *p, const char *name, int *mark, int style)
{
    if (style == 1)
        *mark = 1;
    else
        pdc_warning(p->pdc, 1430, name, nullptr, nullptr, nullptr);
}

// `given` is set even under style embedded, where the option is warned about. That does no harm,
// because the writer looks at the style before it looks at any window value.
void window_value(PDF *p, pdc_option_result *r, const char *name, rm_value *out, int *mark, int style)
{
    if (!pdc_get_optvalues(name, r, &out->v, nullptr))
        return;
    out->given = 1;
    window_mark(p, name, mark, style);
}

// The alignment value itself shows whether it was given, so only the shared mark has to be set.
void window_alignment(PDF *p, pdc_option_result *r, const char *name, int *out, int *mark, int style)
{
    if (pdc_get_optvalues(name, r, out, nullptr))
        window_mark(p, name, mark, style);
}

void parse_presentation(PDF *p, pdf_richmedia *rm, const char *list)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, presentation_options, pdc_true);
    // The style has to be known before the window list is read, since every window option is
    // checked against it.
    pdc_get_optvalues("style", r, &rm->style, nullptr);
    pdc_get_optvalues("transparent", r, &rm->transparent, nullptr);
    pdc_get_optvalues("navigationpane", r, &rm->navigationpane, nullptr);
    pdc_get_optvalues("toolbar", r, &rm->toolbar, nullptr);
    pdc_get_optvalues("passcontextclick", r, &rm->passcontextclick, nullptr);
    const char *window = sublist(r, "window");
    if (window == nullptr)
        return;
    pdc_option_result *w = pdc_parse_optionlist(pdc, window, window_options, pdc_true);
    // The position selects the target: 0 to 2 go to width, 3 to 5 to height. "heightmaximum" is
    // number 4 and lands in height[1].
    static const char *const dims[] = {"widthdefault", "widthmaximum", "widthminimum",
                                       "heightdefault", "heightmaximum", "heightminimum"};
    // Sizes are marked in a local and positions in the record, because the writer asks separately
    // whether there is a position.
    int sized = 0;
    for (int i = 0; i < 6; ++i)
        window_value(p, w, dims[i], i < 3 ? &rm->width[i] : &rm->height[i - 3], &sized, rm->style);
    window_alignment(p, w, "horalignment", &rm->halign, &rm->position_given, rm->style);
    window_alignment(p, w, "vertalignment", &rm->valign, &rm->position_given, rm->style);
    window_value(p, w, "horoffset", &rm->hoffset, &rm->position_given, rm->style);
    window_value(p, w, "vertoffset", &rm->voffset, &rm->position_given, rm->style);
    // With style=windowed and horoffset=10 alone, position_given and window_given become 1, and
    // the /Window dictionary holds just the offset.
    rm->window_given = sized || rm->position_given;
}

// Reads the activation settings. It relies on the assets and the "views" list being in the record:
// scripts are looked up by asset name, and view=first takes the first listed view.
void parse_activate(PDF *p, pdf_richmedia *rm, const char *list, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, activate_options, pdc_true);
    pdc_get_optvalues("condition", r, &rm->activate_condition, nullptr);
    if (const char *anim = sublist(r, "animation"))
    {
        pdc_option_result *a = pdc_parse_optionlist(pdc, anim, animation_options, pdc_true);
        pdc_get_optvalues("style", a, &rm->animation_style, nullptr);
        // Without an animation, play count and speed would not be written, so each one given is
        // reported by a warning.
        if (rm->animation_style == 0)
        {
            static const char *const numbers[] = {"playcount", "speed"};
            for (const char *name : numbers)
                if (pdc_get_optvalues(name, a, nullptr, nullptr))
                    pdc_warning(pdc, 1430, name, nullptr, nullptr, nullptr);
        }
        else
        {
            pdc_get_optvalues("playcount", a, &rm->playcount, nullptr);
            // Read into a local first, so the default 1.0 survives an absent option and a refused
            // value does not reach the record. A speed of 0 passes the option table but raises
            // 1107 here.
            double speed = rm->speed;
            if (pdc_get_optvalues("speed", a, &speed, nullptr) && speed < 1e-6)
            {
                pdc_error(pdc, 1107, "speed", pdc_errprintf(pdc, "%g", speed), "1e-06", nullptr);
                return;
            }
            rm->speed = speed;
        }
    }
    int view = 0;
    if (pdc_get_optvalues("view", r, &view, nullptr))
    {
        // Three cases. With views {4 7}, view=first gives 4 and view=7 gives 7. view=9 gives 9 and
        // extends the list to {4 7 9}, so that the activated view also appears under /Views.
        // view=first without any views is ignored with a warning.
        if (view == -1 && rm->nviews == 0)
            pdc_warning(pdc, 1430, "view", nullptr, nullptr, nullptr);
        else if (view == -1)
            rm->view = rm->views[0];
        else
        {
            rm->view = view;
            bool listed = false;
            for (int i = 0; i < rm->nviews; ++i)
                listed = listed || rm->views[i] == view;
            if (!listed)
            {
                rm->views = static_cast<int *>(pdc_realloc(
                    pdc, rm->views, pdc_mul_size(pdc, (size_t)rm->nviews + 1, sizeof(int), "pdf_rm_parse_richmedia"),
                    "pdf_rm_parse_richmedia"));
                rm->views[rm->nviews++] = view;
            }
        }
    }
    if (const char *pres = sublist(r, "presentation"))
        parse_presentation(p, rm, pres);
    char **names = nullptr;
    int n = pdf_get_opt_textlist(p, "scripts", r, enc, cp, nullptr, &names, 0);
    if (n > 0)
    {
        // Sized for all names at once; nscripts then counts the checked ones, so the array holds
        // valid entry indices up to that count at any time.
        rm->scripts = static_cast<int *>(
            pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(int), "pdf_rm_parse_richmedia"),
                       "pdf_rm_parse_richmedia"));
        for (int i = 0; i < n; ++i)
        {
            int e = find_entry(p, rm, names[i], "scripts");
            int type = entry_type(p, rm, e);
            // The opposite restriction to that for instances: scripts must be JavaScript assets.
            if (type != pdf_asset_javascript)
            {
                pdf_asset_type_error(p, names[i], type, "JavaScript", "scripts");
                return;
            }
            rm->scripts[rm->nscripts++] = e;
        }
    }
}

// Works through the top-level list in dependency order: the assets first, as configuration and
// scripts refer to them by name, then the views, which parse_activate may read and extend.
void parse_record(PDF *p, pdf_richmedia *rm, const char *optlist, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, richmedia_options, pdc_true);
    char **lists = nullptr;
    int n = pdc_get_opt_utf8strings("assets", r, 0, &lists);
    // Calls add_entry with the record as context for the assets it reads from the list.
    pdf_read_asset_list(p, lists, n, enc, cp, rm, add_entry, nullptr);
    parse_configuration(p, rm, sublist(r, "configuration"), enc, cp);
    int *views = nullptr;
    int nv = pdc_get_optvalues("views", r, nullptr, &views);
    if (nv > 0)
    {
        // The record needs an array of its own: the option result keeps ownership of the one it
        // returns, and parse_activate may have to reallocate this one.
        rm->views = static_cast<int *>(
            pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)nv, sizeof(int), "pdf_rm_parse_richmedia"),
                       "pdf_rm_parse_richmedia"));
        memcpy(rm->views, views, (size_t)nv * sizeof(int));
        rm->nviews = nv;
    }
    if (const char *act = sublist(r, "activate"))
        parse_activate(p, rm, act, enc, cp);
    if (const char *deact = sublist(r, "deactivate"))
    {
        pdc_option_result *d = pdc_parse_optionlist(pdc, deact, deactivate_options, pdc_true);
        pdc_get_optvalues("condition", d, &rm->deactivate_condition, nullptr);
    }
}

// Writes one dimension with all three keys as soon as one of them was given. For widthmaximum=500
// alone the values are 288, 500 and 72; with none given nothing is written.
void put_dimension(PDF *p, const char *key, const rm_value *dim, const double *defaults)
{
    if (!dim[0].given && !dim[1].given && !dim[2].given)
        return;
    pdc_output *out = p->out;
    static const char *const keys[] = {"/Default", "/Max", "/Min"};
    pdc_printf(out, "%s<<", key);
    for (int i = 0; i < 3; ++i)
        pdc_printf(out, "%s %f", keys[i], dim[i].given ? dim[i].v : defaults[i]);
    pdc_puts(out, ">>");
}

// A text entry, when there is a text.
void put_text(PDF *p, const char *key, const char *text)
{
    if (text == nullptr)
        return;
    pdc_puts(p->out, key);
    pdf_put_hypertext(p, text);
}

void put_bool(pdc_output *out, const char *key, int v)
{
    pdc_printf(out, "%s %s", key, v ? "true" : "false");
}

// Writes one instance object with its cue-point actions. The filespec of its asset must have been
// written already, because its object number is referred to here.
void write_instance(PDF *p, pdf_richmedia *rm, rm_instance *in)
{
    pdc_output *out = p->out;
    int cueids[PDF_MAX_EVENTS];
    // The extra element keeps the size above zero for an instance without cue points.
    int *actions = static_cast<int *>(pdc_malloc_tmp(
        p->pdc, pdc_mul_size(p->pdc, (size_t)in->ncues + 1, sizeof(int), "pdf_rm_write_objects"),
        "pdf_rm_write_objects", nullptr, nullptr));
    // The actions are produced before the instance object is opened, since indirect objects cannot
    // be nested. Their numbers are kept, with -1 for a cue point without an action.
    for (int i = 0; i < in->ncues; ++i)
    {
        actions[i] = -1;
        if (in->cues[i].action != nullptr)
        {
            pdf_parse_event_optlist(p, pdf_event_cuepoint, cueids, in->cues[i].action);
            actions[i] = cueids[0];
        }
    }
    const rm_entry *e = &rm->assets[in->entry];
    int type = pdf_get_asset_type(p, e->asset);
    pdc_begin_obj(out, in->objid);
    pdc_printf(out, "<</Subtype/%s", pdc_get_keyword(type, configuration_type));
    pdc_objref(out, "/Asset", e->objid);
    // The /Params dictionary is left out when it would be empty. The material name needs no test
    // of its own, as it comes with binding 3.
    bool params = type == pdf_asset_flash && (in->binding != 0 || in->flashvars != nullptr ||
                                              in->settings != nullptr || in->ncues > 0);
    if (params)
    {
        pdc_puts(out, "/Params<<");
        if (in->binding != 0)
            pdc_printf(out, "/Binding/%s", binding_names[in->binding]);
        if (in->binding == 3)
            put_text(p, "/BindingMaterialName", in->materialname);
        put_text(p, "/Settings", in->settings);
        put_text(p, "/FlashVars", in->flashvars);
        if (in->ncues > 0)
        {
            pdc_puts(out, "/CuePoints[");
            for (int i = 0; i < in->ncues; ++i)
            {
                const rm_cuepoint *c = &in->cues[i];
                pdc_puts(out, "<<");
                if (c->type != 0)
                    pdc_printf(out, "/Subtype/%s", cuepoint_names[c->type]);
                put_text(p, "/Name", c->name);
                pdc_printf(out, "/Time %f", c->time);
                if (actions[i] != -1)
                    pdc_objref(out, "/A", actions[i]);
                pdc_puts(out, ">>");
            }
            pdc_puts(out, "]");
        }
        pdc_puts(out, ">>");
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}
} // namespace

// Builds the record under its own error handler, so that a list failing halfway leaves nothing
// allocated.
pdf_richmedia *pdf_rm_parse_richmedia(PDF *p, const char *optlist, int enc, int codepage)
{
    pdc_core *pdc = p->pdc;
    // Volatile because it is assigned after setjmp and read again after a longjmp; a plain local
    // could have lost its value by then.
    pdf_richmedia *volatile rm = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        rm = static_cast<pdf_richmedia *>(pdc_calloc(pdc, sizeof(pdf_richmedia), "pdf_rm_new_richmedia"));
        // Zero will not do as "none" for these members: the object numbers are compared with -1,
        // and 0 could be a view handle.
        rm->assets_objid = rm->confobjid = rm->scripts_objid = -1;
        rm->view = -1;
        rm->playcount = -1;
        rm->speed = 1.0;
        // Marks the toolbar as undecided, so that an explicit false can be told from an absent
        // option.
        rm->toolbar = -1;
        parse_record(p, rm, optlist, enc, codepage);
        // Leaving by return does not undo the try level. Without this call a later error would
        // jump into a stack frame that no longer exists.
        pdc_exit_try(pdc);
        return rm;
    }
    if (pdc_catch_intern(pdc))
    {
        // The record may be null here, if its own allocation failed, or partly filled;
        // pdf_rm_delete handles both.
        pdf_rm_delete(p, rm);
        pdc_rethrow(pdc);
    }
    return nullptr;
}

// Returns a copy of the numbers, so the caller can go on using them after the record has been
// deleted.
int *pdf_rm_save_instance_ids(PDF *p, const pdf_richmedia *rm, int *count)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, rm->ninstances > 0);
    int *ids = static_cast<int *>(pdc_malloc(
        pdc, pdc_mul_size(pdc, (size_t)rm->ninstances, sizeof(int), "pdf_rm_save_instance_ids"),
        "pdf_rm_save_instance_ids"));
    for (int i = 0; i < rm->ninstances; ++i)
        ids[i] = rm->instances[i].objid;
    *count = rm->ninstances;
    return ids;
}

// Writes into a dictionary that the caller has open. May run several times for one record: object
// numbers are reserved on the first call and reused afterwards, which is why the record is not
// const.
void pdf_rm_write_annot_entries(PDF *p, pdf_richmedia *rm)
{
    pdc_output *out = p->out;
    // annotations copied over several matchbox instances share one content
    if (rm->assets_objid == -1)
        rm->assets_objid = pdc_alloc_id(out);
    pdc_objref(out, "/RichMediaContent<</Assets", rm->assets_objid);
    if (rm->confobjid == -1)
        rm->confobjid = pdc_alloc_id(out);
    pdc_printf(out, "/Configurations[%d 0 R]", rm->confobjid);
    if (rm->nviews > 0)
    {
        pdc_puts(out, "/Views[");
        for (int i = 0; i < rm->nviews; ++i)
            pdc_printf(out, " %d 0 R", pdf_get_3dview_objid(p, rm->views[i]));
        pdc_puts(out, "]");
    }
    // The leading >> closes /RichMediaContent. /Activation opened here stays open across the
    // following output until /Deactivation is written.
    pdc_printf(out, ">>/RichMediaSettings<</Activation<</Condition/%s", activate_names[rm->activate_condition]);
    if (rm->animation_style != 0)
        pdc_printf(out, "/Animation<</Subtype/%s/PlayCount %d/Speed %f>>", animation_names[rm->animation_style],
                   rm->playcount, rm->speed);
    pdc_printf(out, "/Presentation<</Style/%s", rm->style == 1 ? "Windowed" : "Embedded");
    // The style is tested as well as the mark, so values collected under style embedded cannot
    // reach the output.
    if (rm->style == 1 && rm->window_given)
    {
        pdc_puts(out, "/Window<<");
        put_dimension(p, "/Width", rm->width, default_width);
        put_dimension(p, "/Height", rm->height, default_height);
        if (rm->position_given)
        {
            if (rm->halign != 0)
                pdc_printf(out, "/HAlign/%s", alignment_names[rm->halign]);
            if (rm->valign != 0)
                pdc_printf(out, "/VAlign/%s", alignment_names[rm->valign]);
            if (rm->hoffset.given)
                pdc_printf(out, "/HOffset %f", rm->hoffset.v);
            if (rm->voffset.given)
                pdc_printf(out, "/VOffset %f", rm->voffset.v);
        }
        pdc_puts(out, ">>");
    }
    // An absent "toolbar" becomes true for a 3D configuration and false for the others. The result
    // is stored, so further calls write the same value.
    if (rm->toolbar == -1)
        rm->toolbar = rm->conftype == pdf_asset_3d;
    put_bool(out, "/Transparent", rm->transparent);
    put_bool(out, "/NavigationPane", rm->navigationpane);
    put_bool(out, "/Toolbar", rm->toolbar);
    put_bool(out, "/PassContextClick", rm->passcontextclick);
    // The >> ends /Presentation; /Configuration, /Scripts and /View are again entries of
    // /Activation.
    pdc_objref(out, ">>/Configuration", rm->confobjid);
    if (rm->nscripts > 0)
    {
        if (rm->scripts_objid == -1)
            rm->scripts_objid = pdc_alloc_id(out);
        pdc_objref(out, "/Scripts", rm->scripts_objid);
    }
    if (rm->view != -1)
        pdc_objref(out, "/View", pdf_get_3dview_objid(p, rm->view));
    // Closes /Activation, then writes /Deactivation complete and ends /RichMediaSettings with the
    // last >>.
    pdc_printf(out, ">>/Deactivation<</Condition/%s>>>>", deactivate_names[rm->deactivate_condition]);
}

// To be called once per record, after pdf_rm_write_annot_entries, because it writes objects under
// the numbers reserved there. The filespecs come first: instances and scripts need their object
// numbers.
void pdf_rm_write_objects(PDF *p, pdf_richmedia *rm)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    PDC_ASSERT(pdc, rm->assets_objid != -1);
    // Volatile for the same reason as the record in pdf_rm_parse_richmedia: it is set inside the
    // try block and used after a possible jump.
    pdf_nametree *volatile tree = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tree = pdf_new_nametree(p);
        for (int i = 0; i < rm->nassets; ++i)
        {
            rm_entry *e = &rm->assets[i];
            // With 0 the output assigns a new number and returns it; it is kept for the name tree,
            // the instances and the scripts.
            e->objid = pdc_begin_obj(out, 0);
            // an external attachment has no data in the document to refer to
            long stream = pdf_get_asset_objid(p, e->asset);
            pdc_puts(out, "<</Type/Filespec/F");
            pdf_put_pdffilename(p, e->name);
            pdc_puts(out, "/UF");
            pdf_put_pdfunifilename(p, e->name);
            if (stream != -1)
                pdc_printf(out, "/EF<</F %ld 0 R/UF %ld 0 R>>", stream, stream);
            pdc_puts(out, ">>\n");
            pdc_end_obj(out);
            // The tree maps the asset name to its filespec and is written below under the number
            // that /Assets already refers to.
            pdf_nametree_insert(p, tree, e->name, 0, e->objid);
        }
        pdf_write_nametree(p, tree, rm->assets_objid);
    }
    // Placed between the try block and the catch so that the tree is released on success and on
    // error alike, before the error is passed on.
    pdf_delete_nametree(p, tree);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return;
    }

    pdc_begin_obj(out, rm->confobjid);
    pdc_printf(out, "<</Subtype/%s", pdc_get_keyword(rm->conftype, configuration_type));
    put_text(p, "/Name", rm->confname);
    pdc_puts(out, "/Instances[");
    for (int i = 0; i < rm->ninstances; ++i)
        pdc_printf(out, " %d 0 R", rm->instances[i].objid);
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
    // A loop of its own after the configuration object has ended; the configuration just lists the
    // reserved numbers.
    for (int i = 0; i < rm->ninstances; ++i)
        write_instance(p, rm, &rm->instances[i]);
    // The same condition under which the number for the scripts was reserved. The stored entry
    // indices are resolved to filespec objects here.
    if (rm->nscripts > 0)
    {
        pdc_begin_obj(out, rm->scripts_objid);
        pdc_puts(out, "[");
        for (int i = 0; i < rm->nscripts; ++i)
            pdc_printf(out, " %d 0 R", rm->assets[rm->scripts[i]].objid);
        pdc_puts(out, "]\n");
        pdc_end_obj(out);
    }
}

// Also cleans up records whose parsing broke off: the loops run to the counts, which cover the
// elements begun, and members not yet reached are null from the zeroed allocation.
void pdf_rm_delete(PDF *p, pdf_richmedia *rm)
{
    if (rm == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < rm->nassets; ++i)
        pdc_free(pdc, rm->assets[i].name);
    pdc_free(pdc, rm->assets);
    pdc_free(pdc, rm->confname);
    for (int i = 0; i < rm->ninstances; ++i)
    {
        rm_instance *in = &rm->instances[i];
        pdc_free(pdc, in->flashvars);
        pdc_free(pdc, in->materialname);
        pdc_free(pdc, in->settings);
        for (int k = 0; k < in->ncues; ++k)
        {
            pdc_free(pdc, in->cues[k].name);
            pdc_free(pdc, in->cues[k].action);
        }
        // Freed after the texts of its elements, and before the instance array that holds the
        // pointer to it.
        pdc_free(pdc, in->cues);
    }
    pdc_free(pdc, rm->instances);
    pdc_free(pdc, rm->views);
    pdc_free(pdc, rm->scripts);
    pdc_free(pdc, rm);
}
