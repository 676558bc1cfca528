// Annotations: the record and the page's annotation list, creation from a type and an
// option list with the checks of the document's standards, and the named annotations that
// actions refer to.
#include "interactive/pdf_annot.h"
#include "interactive/pdf_field.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "color/pdf_color.h"
#include "document/pdf_dest.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "document/pdf_nametree.h"
#include "font/pdf_font.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"
#include "attach/pdf_attach.h"
#include "media/pdf_media.h"
#include "options/pdc_encoding.h"
#include "options/pdc_optlist.h"
#include "options/pdc_unicode.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"

// Builds annotation records from a type word and an option list, and keeps them in the current
// page's list. pdf__create_annotation checks the type against the document's standards, appends a
// record with defaults, and lets take_options fill it in an order in which later options rely on
// earlier ones. It then checks for required options, registers the name so that later annotations
// can reply to it, and places the record, with replicas sharing its texts, over matchbox
// instances. Records sit in a growable array, so a pointer to one lasts until the next is
// appended. Failures are raised as numbered errors.
constexpr pdc_keyword_entry pdf_annottype_pdfkeylist[] = {
    {"Text", ann_text},         {"Link", ann_link},
    {"FreeText", ann_freetext}, {"Line", ann_line},
    {"Square", ann_square},     {"Circle", ann_circle},
    {"Polygon", ann_polygon},   {"PolyLine", ann_polyline},
    {"Highlight", ann_highlight}, {"Underline", ann_underline},
    {"Squiggly", ann_squiggly}, {"StrikeOut", ann_strikeout},
    {"Stamp", ann_stamp},       {"Ink", ann_ink},
    {"FileAttachment", ann_fileattachment}, {"Popup", ann_popup},
    {"3D", ann_3d},             {"Movie", ann_movie},
    {"RichMedia", ann_richmedia}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_annottype_pdfkeylist));

// These codes are compared as plain numbers in take_options: state codes 2 and 3 belong to state
// model 2, and the remaining states to the other model. Renumbering either table means changing
// that comparison too.
constexpr pdc_keyword_entry pdf_statemodel_pdfkeylist[] = {{"Marked", 2}, {"Review", 1}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_state_pdfkeylist[] = {
    {"Marked", 2},    {"Unmarked", 3},  {"Accepted", 4}, {"Rejected", 5},
    {"Cancelled", 6}, {"Completed", 7}, {"None", 8},     {nullptr, 0}};
// The codes are not consecutive: Slash is 9, and take_options tests for that number to refuse the
// style below compatibility 160. None is 0, which a cleared record already holds.
constexpr pdc_keyword_entry pdf_endingstyles_pdfkeylist[] = {
    {"None", 0},      {"Square", 1},      {"Circle", 2}, {"Diamond", 3},
    {"OpenArrow", 4}, {"ClosedArrow", 5}, {"Butt", 6},   {"Slash", 9}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_captionpos_pdfkeylist[] = {{"Inline", 0}, {"Top", 1}, {nullptr, 0}};

namespace
{
// Tested against the type's bit. It limits the options listed with it in option_masks, and in
// pdf_new_annot it also decides whether a creation date is on by default.
constexpr int markup_mask = 0xBFFD;
// Nineteen low bits, as many as there are types in the keyword list. A new type needs a further
// bit here, or options masked with this value would refuse it.
constexpr int all_types = 0x7FFFF;
// The types whose outline is a quadrilateral: reorder_quadpoints rearranges their corners, and
// take_polylines demands exactly four points per polyline for them.
constexpr int textmarkup = ann_highlight | ann_underline | ann_squiggly | ann_strikeout;

constexpr pdc_keyword_entry reply_keylist[] = {{"reply", 0}, {"group", 1}, {nullptr, 0}};
constexpr pdc_keyword_entry keytype_keylist[] = {{"boolean", 0}, {"string", 1}, {"name", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry text_icons[] = {
    {"Comment", 0}, {"Help", 1}, {"Key", 2}, {"Insert", 3}, {"NewParagraph", 4}, {"Note", 5},
    {"Paragraph", 6}, {nullptr, 0}};
constexpr pdc_keyword_entry stamp_icons[] = {
    {"Approved", 0}, {"AsIs", 1}, {"Confidential", 2}, {"Departmental", 3}, {"Draft", 4},
    {"Experimental", 5}, {"Expired", 6}, {"Final", 7}, {"ForComment", 8}, {"ForPublicRelease", 9},
    {"NotApproved", 10}, {"NotForPublicRelease", 11}, {"Sold", 12}, {"TopSecret", 13}, {nullptr, 0}};
constexpr pdc_keyword_entry attach_icons[] = {
    {"Graph", 0}, {"Paperclip", 1}, {"PushPin", 2}, {"Tag", 3}, {nullptr, 0}};
// Dictionary keys that a "custom" entry may not set; custom_entries raises an error for them. If
// the record gains an option that produces another key, that key belongs here, or in
// permitted_keys when a custom entry may stand in for the option.
constexpr pdc_keyword_entry forbidden_keys[] = {
    {"A", 0},     {"BS", 0},     {"C", 0},   {"F", 0},        {"FS", 0},       {"H", 0},
    {"IC", 0},    {"InkList", 0}, {"L", 0},  {"LE", 0},       {"Movie", 0},    {"Parent", 0},
    {"Popup", 0}, {"Q", 0},      {"QuadPoints", 0}, {"Rect", 0}, {"Subtype", 0}, {"T", 0},
    {"Vertices", 0}, {"3DD", 0}, {"3DV", 0}, {"3DA", 0}, {nullptr, 0}};
// Keys that may come from a custom entry or from an option, but not from both. The bit is
// collected in customkeys and tested by check_custom_defined. The pairing is easy to mix up: NM
// clashes with the option "name", while Name clashes with "iconname".
constexpr pdc_keyword_entry permitted_keys[] = {
    {"Contents", custom_contents}, {"Name", custom_name}, {"NM", custom_nm}, {"Open", custom_open},
    {nullptr, 0}};

// Keywords share one integer with view handles, so their codes are negative. A new record starts
// at -1, which is the code of "first".
constexpr pdc_keyword_entry initialview_keylist[] = {
    {"first", -1}, {"last", -2}, {"default", -5}, {nullptr, 0}};
// Negative codes keep the keywords apart from template handles. take_movie_options stores a
// negative value as it is and turns any other into an image object.
constexpr pdc_keyword_entry poster_keylist[] = {{"none", -1}, {"auto", -2}, {nullptr, 0}};
constexpr pdc_keyword_entry playmode_pdfkeylist[] = {
    {"Once", 0}, {"Open", 1}, {"Repeat", 2}, {"Palindrome", 3}, {nullptr, 0}};
// The keyword shares the option with a numeric scale. The numeric range starts at 1e-06, so 0 is
// free to mean that no scale was given.
constexpr pdc_keyword_entry windowscale_keylist[] = {{"fullscreen", pdf_movie_fullscreen}, {nullptr, 0}};
static_assert(pdc_keytable_ok(playmode_pdfkeylist));

// The maximum counts also protect the fixed local buffers the values are read into: six numbers
// for "calloutline" in take_options, four for "3dbox", two for "windowposition" and two for
// "endingstyles". Raising a maximum means enlarging its buffer as well. A new option that suits
// some types only also needs a line in option_masks, since one that is not listed there is
// accepted for all of them.
constexpr pdc_option_def create_annot_options[] = {
    {"annotwarning", pdc_booleanlist, PDC_OPTF_DEPRECATED7, 1, 1, 0.0, 0.0, nullptr, 0},
    {"usercoordinates", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"custom", pdc_stringlist, 0, 1, 64, 0.0, 65535, nullptr, 0},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"parentname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"popup", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"title", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"subject", pdc_stringlist, PDC_OPTF_PDF15, 1, 1, 0.0, 65535, nullptr, 0},
    {"annotcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"borderstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_borderstyle_keylist, 0},
    {"dasharray", pdc_scalarlist, 0, 1, 2, 1.5e-05, 1e18, nullptr, 0},
    {"linewidth", pdc_integerlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"opacity", pdc_scalarlist, PDC_OPTF_PDF14 | PDC_OPTF_PERCENT, 1, 1, 0.0, 1.0, nullptr, 0},
    {"highlight", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_highlight_keylist, 0},
    {"display", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_display_keylist, 0},
    {"zoom", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"rotate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"readonly", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"locked", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"lockedcontents", pdc_booleanlist, PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, nullptr, 0},
    {"open", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"createdate", pdc_booleanlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"alignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_quadding_keylist, 0},
    {"replyto", pdc_keywordlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, reply_keylist, 0},
    {"inreplyto", pdc_stringlist, PDC_OPTF_PDF15 | PDC_OPTF_NEEDEDAFTERPREV, 1, 1, 0.0, 65535,
     nullptr, 0},
    {"statemodel", pdc_keywordlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, pdf_statemodel_pdfkeylist, 0},
    {"state", pdc_keywordlist, PDC_OPTF_PDF15 | PDC_OPTF_NEEDEDAFTERPREV, 1, 1, 0.0, 0.0,
     pdf_state_pdfkeylist, 0},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontsize", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"orientate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_orientate_keylist, 0},
    {"contents", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"destname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"filename", pdc_stringlist, 0, 1, 1, 1.0, 1024, nullptr, 0},
    {"mimetype", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"attachment", pdc_assethandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"iconname", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"endingstyles", pdc_keywordlist, 0, 2, 2, 0.0, 0.0, pdf_endingstyles_pdfkeylist, 0},
    {"interiorcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"cloudy", pdc_scalarlist, PDC_OPTF_PDF15, 1, 1, 0.0, 2.0, nullptr, 0},
    {"leaderlength", pdc_scalarlist, PDC_OPTF_PDF16, 1, 2, -1e18, 1e18, nullptr, 0},
    {"leaderoffset", pdc_scalarlist, PDC_OPTF_PDF17, 1, 1, 0.0, 1e18, nullptr, 0},
    {"showcaption", pdc_booleanlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},
    {"captionposition", pdc_keywordlist, PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, pdf_captionpos_pdfkeylist,
     0},
    {"captionoffset", pdc_scalarlist, PDC_OPTF_PDF17, 2, 2, -1e18, 1e18, nullptr, 0},
    {"line", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},
    {"polylinelist", pdc_polylinelist, 0, 1, 8191, -1e18, 1e18, nullptr, 0},
    {"calloutline", pdc_scalarlist, PDC_OPTF_PDF16 | PDC_OPTF_EVENCOUNT, 4, 6, -1e18, 1e18, nullptr,
     0},
    {"action", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"usematchbox", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"layer", pdc_layerhandle, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"3dactivate", pdc_stringlist, PDC_OPTF_PDF16, 1, 1, 0.0, 65535, nullptr, 0},
    {"3dbox", pdc_scalarlist, PDC_OPTF_PDF16, 4, 4, -1e18, 1e18, nullptr, 0},
    {"3ddata", pdc_3ddatahandle, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},
    {"3dinteractive", pdc_booleanlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},
    {"3dshared", pdc_booleanlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},
    {"3dinitialview", pdc_3dviewhandle, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, initialview_keylist, 0},
    {"movieposter", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, poster_keylist, 0},
    {"showcontrols", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"playmode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, playmode_pdfkeylist, 0},
    {"windowscale", pdc_scalarlist, 0, 1, 1, 1e-06, 1e18, windowscale_keylist, 0},
    {"windowposition", pdc_scalarlist, 0, 1, 2, 0.0, 100.0, pdf_position_keylist, 0},
    {"soundvolume", pdc_scalarlist, 0, 1, 1, -1.0, 1.0, nullptr, 0},
    {"template", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"createrichtext", pdc_stringlist, PDC_OPTF_PDF15, 1, 1, 0.0, 65535, nullptr, 0},
    {"richmedia", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(create_annot_options));

// The three options of a single "custom" entry, itself an option list. The value is read as a
// string whatever its type, and custom_entries interprets it by the type code: 0 boolean, 1
// string, 2 name.
constexpr pdc_option_def custom_options[] = {
    {"key", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 127, nullptr, 0},
    {"type", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, keytype_keylist, 0},
    {"value", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(custom_options));

// This table and the next three share one numbering, so a word has the same code wherever it
// appears: "click" is 2 for both enable and disable, "pause" 3 and "play" 4 for both states. The
// codes land in the four slots of activate3d.
constexpr pdc_keyword_entry enable_keylist[] = {{"open", 0}, {"visible", 1}, {"click", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry enablestate_keylist[] = {{"pause", 3}, {"play", 4}, {nullptr, 0}};
constexpr pdc_keyword_entry disable_keylist[] = {{"close", 5}, {"invisible", 6}, {"click", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry disablestate_keylist[] = {
    {"pause", 3}, {"play", 4}, {"reset", 7}, {nullptr, 0}};
constexpr pdc_option_def activate3d_options[] = {
    {"enable", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, enable_keylist, 0},
    {"enablestate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, enablestate_keylist, 0},
    {"disable", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, disable_keylist, 0},
    {"disablestate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, disablestate_keylist, 0},
    {"modeltree", pdc_booleanlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},
    {"toolbar", pdc_booleanlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(activate3d_options));

// Types each option applies to; an option not listed applies to all.
constexpr pdf_option_mask option_masks[] = {
    {"popup", markup_mask},
    {"subject", markup_mask},
    {"template", all_types & ~ann_link},
    {"opacity", markup_mask},
    {"highlight", ann_link},
    {"open", ann_text | ann_popup},
    {"createdate", markup_mask},
    {"fillcolor", ann_freetext},
    {"font", ann_freetext},
    {"fontsize", ann_freetext},
    {"orientate", ann_freetext | ann_stamp},
    {"destination", ann_link},
    {"destname", ann_link},
    {"iconname", ann_text | ann_stamp | ann_fileattachment},
    {"inreplyto", markup_mask},
    {"replyto", markup_mask},
    {"statemodel", markup_mask},
    {"state", markup_mask},
    {"endingstyles", ann_freetext | ann_line | ann_polyline},
    {"interiorcolor", ann_line | ann_square | ann_circle | ann_polyline},
    {"cloudy", ann_freetext | ann_square | ann_circle | ann_polygon},
    {"leaderlength", ann_line},
    {"leaderoffset", ann_line},
    {"showcaption", ann_line},
    {"captionposition", ann_line},
    {"captionoffset", ann_line},
    {"line", ann_line},
    {"polylinelist", textmarkup | ann_ink | ann_polygon | ann_polyline},
    {"calloutline", ann_freetext},
    {"createrichtext", markup_mask},
    {"filename", ann_fileattachment | ann_movie},
    {"mimetype", ann_fileattachment},
    {"attachment", ann_fileattachment | ann_movie},
    {"3dactivate", ann_3d},
    {"3dbox", ann_3d},
    {"3ddata", ann_3d},
    {"3dinteractive", ann_3d},
    {"3dshared", ann_3d},
    {"3dinitialview", ann_3d},
    {"movieposter", ann_movie},
    {"showcontrols", ann_movie},
    {"playmode", ann_movie},
    {"windowscale", ann_movie},
    {"windowposition", ann_movie},
    {"soundvolume", ann_movie},
    {"richmedia", ann_richmedia},
};


const char *type_name(int type)
{
    return pdc_get_keyword(type, pdf_annottype_pdfkeylist);
}

// Ties the option lookup to the type masks and to the error for an option that does not suit the
// type. Numbers go to buffer, strings or lists to values, and the one not wanted is null. Callers
// use the result as the number of values and pass record fields directly as buffer, relying on a
// missing option to leave the default from init_annot in place.
int applies(PDF *p, pdc_option_result *r, const char *name, int type, void *buffer, void *values)
{
    return pdf_option_applies(p, r, name, type, option_masks, PDF_E_ANNOT_OPTION_TYPE_NOT,
                              type_name(type), buffer, values);
}

// Reads a text option with the record's hypertext encoding and code page, so both must be settled
// before the first call. The string belongs to the caller, which stores it in the record for
// release_annot or frees it itself, as the "inreplyto" lookup does.
char *converted(PDF *p, pdc_option_result *r, const char *name, const pdf_annot *a)
{
    char *text = nullptr;
    pdf_get_opt_textlist(p, name, r, a->hypertextencoding, a->codepage, &text, nullptr,
                         PDC_SAVE_FIRSTSTRING);
    return text;
}

// Clears the record and then sets the fields whose default is not zero. Fields where 0 is a real
// value, such as handles, object numbers and the cloudy intensity, start at -1 so that "not given"
// can be told apart. A new field with such a range needs a line here.
void init_annot(PDF *p, pdf_annot *a)
{
    memset(a, 0, sizeof *a);
    a->objid = -1;
    a->linewidth = 1;
    a->opacity = 1.0;
    a->dash[0] = a->dash[1] = 3.0;
    a->highlight = 1;
    a->display = 1;
    a->zoom = 1;
    a->rotate = 1;
    a->font = -1;
    a->inreplyto_id = -1;
    a->cloudy = -1.0;
    a->layer = -1;
    a->structparent = -1;
    a->asset = -1;
    a->embedid = -1;
    a->annotcolor.type = color_none;
    a->interiorcolor.type = color_none;
    pdf_init_coloropt(p, &a->fillcolor);
    a->ownap = -1;
    a->data3d = -1;
    a->view3d = -1;
    a->interactive3d = 1;
    // The defaults in the codes of the activation tables: enable on click (2), enabled state play
    // (4), disable when invisible (6), disabled state reset (7).
    a->activate3d[0] = 2;
    a->activate3d[1] = 4;
    a->activate3d[2] = 6;
    a->activate3d[3] = 7;
    a->toolbar = 1;
    a->poster = -1;
    a->windowpos[0] = a->windowpos[1] = 50;
    // Full volume counts as "not given": pdf_movie_activation_option reports "soundvolume" for any
    // other value, so changing this default means changing that test.
    a->volume = 1;
}

// Frees what the record owns but not the record itself, which lies inside the list's array. A new
// owned string has to be added to the array of texts below, and it is then shared by replicas like
// the others.
void release_annot(PDF *p, pdf_annot *a)
{
    pdc_core *pdc = p->pdc;
    pdc_delete_polylines(pdc, a->polylines, a->npolylines);
    a->polylines = nullptr;
    a->npolylines = 0;
    // A replica is a plain copy of the first record and points to the same texts, destination,
    // attachment and rich media. Its outline is its own and is already freed above; going further
    // would free the shared data twice.
    if (a->replica)
        return;
    pdf_cleanup_destination(p, a->dest);
    char *texts[] = {a->name, a->parentname, a->popup, a->title, a->subject, a->contents,
                     a->iconname, a->tmpl, a->richtext, a->action, a->moviefile};
    for (char *t : texts)
        pdc_free(pdc, t);
    pdc_cleanup_stringlist(pdc, a->custom, a->customcount);
    pdf_delete_attachment(p, a->att);
    pdf_rm_delete(p, a->richmedia);
}

// Points of a polyline array, owned by the caller. Raises 1000.
pdc_vector *new_points(PDF *p, int n)
{
    return static_cast<pdc_vector *>(
        pdc_malloc(p->pdc, pdc_mul_size(p->pdc, (size_t)n, sizeof(pdc_vector), "pdf_new_annot"),
                   "pdf_new_annot"));
}

// Compares transformed coordinates with an absolute tolerance, since rounding in the matrix
// product can move a corner slightly off its box even when nothing is rotated.
bool near(double a, double b)
{
    return fabs(a - b) < 1e-6;
}

// Gives the record one closed outline of the five points `pts`, transformed by the current
// matrix when `transform`, and the bounding box of the first four as its rectangle; with
// `setrotated` the rotated mark tells whether the outline leaves that box's corners. Raises
// 1000.
void set_outline(PDF *p, pdf_annot *a, const pdc_vector *pts, bool transform, bool setrotated)
{
    pdc_core *pdc = p->pdc;
    // The old outline is dropped and the fields are cleared before the allocation, so a failure
    // there leaves an empty record instead of pointers to freed memory. The points in pts must not
    // come from the record's own outline, because that is gone from here on.
    pdc_delete_polylines(pdc, a->polylines, a->npolylines);
    a->polylines = nullptr;
    a->npolylines = 0;
    a->polylines = static_cast<pdc_polyline *>(pdc_calloc(pdc, sizeof(pdc_polyline), "pdf_init_rectangle"));
    a->npolylines = 1;
    pdc_polyline *pl = &a->polylines[0];
    pl->p = new_points(p, 5);
    pl->np = 5;
    if (!transform)
    {
        // Without a transformation the rectangle and the rotated mark stay as they are, so the
        // caller must have set the rectangle itself, as pdf_init_rectangle does.
        for (int i = 0; i < 5; ++i)
            pl->p[i] = pts[i];
        return;
    }
    const pdc_matrix *m = pdf_current_ctm(p);
    // An inside-out box: the first point replaces all four limits through fmin and fmax, so no
    // corner has to be treated specially.
    pdc_rectangle box = {PDC_RECT_EMPTY_MIN, PDC_RECT_EMPTY_MIN, PDC_RECT_EMPTY_MAX, PDC_RECT_EMPTY_MAX};
    for (int i = 0; i < 5; ++i)
    {
        pdc_transform_point(m, pts[i].x, pts[i].y, &pl->p[i].x, &pl->p[i].y);
        // The fifth point repeats the first to close the outline and adds nothing to the box.
        if (i < 4)
        {
            box.llx = fmin(box.llx, pl->p[i].x);
            box.lly = fmin(box.lly, pl->p[i].y);
            box.urx = fmax(box.urx, pl->p[i].x);
            box.ury = fmax(box.ury, pl->p[i].y);
        }
    }
    a->rect = box;
    if (!setrotated)
        return;
    // Box corners in the order in which the outline was given: lower left, lower right, upper
    // right, upper left. Take the rectangle 0 0 10 5 turned by 90 degrees: its first corner stays
    // at (0,0), but the box becomes -5 0 0 10 with its first corner at (-5,0), so the record is
    // marked as rotated. Pure positive scaling keeps the corners matched. A mirroring matrix also
    // sets the mark, since the corners change places.
    const double bx[4] = {box.llx, box.urx, box.urx, box.llx}, by[4] = {box.lly, box.lly, box.ury, box.ury};
    a->rotated = 0;
    for (int i = 0; i < 4; ++i)
        if (!near(pl->p[i].x, bx[i]) || !near(pl->p[i].y, by[i]))
            a->rotated = 1;
}
} // namespace

// Sets both the rectangle and the closed outline. With user coordinates set_outline replaces the
// rectangle by the bounding box of the transformed corners: 10 10 20 20 under a scaling by 2
// becomes 20 20 40 40. The record's usercoordinates must therefore be final before this call. The
// limits are checked last, on the coordinates that are kept.
void pdf_init_rectangle(PDF *p, pdf_annot *a, double llx, double lly, double urx, double ury)
{
    pdc_core *pdc = p->pdc;
    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);
    const pdc_vector pts[5] = {{llx, lly}, {urx, lly}, {urx, ury}, {llx, ury}, {llx, lly}};
    a->rect = {llx, lly, urx, ury};
    set_outline(p, a, pts, a->usercoordinates != 0, true);
    pdf_check_annot_rect(p, &a->rect);
}

// Applies the largest magnitude the number output allows to each edge by name. It does not compare
// the edges with each other, so a rectangle with its corners swapped passes.
void pdf_check_annot_rect(PDF *p, const pdc_rectangle *r)
{
    pdc_core *pdc = p->pdc;
    const double m = PDC_FTOA_PDF_MAXVAL;
    pdc_check_number_limits(pdc, "llx", r->llx, -m, m);
    pdc_check_number_limits(pdc, "lly", r->lly, -m, m);
    pdc_check_number_limits(pdc, "urx", r->urx, -m, m);
    pdc_check_number_limits(pdc, "ury", r->ury, -m, m);
}

// Checks a point after transformation and names the option in the error: 1418 above the limit,
// 1416 below its negative. A value equal to the limit passes.
void pdf_check_annot_point(PDF *p, const char *option, double x, double y)
{
    pdc_core *pdc = p->pdc;
    const double m = PDC_FTOA_PDF_MAXVAL;
    for (double v : {x, y})
    {
        if (v > m)
            pdc_error(pdc, 1418, option, pdc_errprintf(pdc, "%f", v), pdc_errprintf(pdc, "%f", m),
                      nullptr);
        else if (v < -m)
            pdc_error(pdc, 1416, option, pdc_errprintf(pdc, "%f", v), pdc_errprintf(pdc, "%f", -m),
                      nullptr);
    }
}

namespace
{
// Upper left, upper right, lower left, lower right, and the first again.
void reorder_quadpoints(pdf_annot *a)
{
    // Works in place and expects the five-point outline from set_outline, in its original order; a
    // second call on the same outline would scramble it. For the rectangle 0 0 10 5 the points
    // (0,0) (10,0) (10,5) (0,5) (0,0) become (0,5) (10,5) (0,0) (10,0) (0,5). Other types keep the
    // outline as a closed path.
    if (a->npolylines != 1 || !(a->type & textmarkup))
        return;
    pdc_vector *q = a->polylines[0].p;
    pdc_vector o[5] = {q[3], q[2], q[0], q[1], q[3]};
    memcpy(q, o, sizeof o);
}

// A missing option leaves the target alone, so the annotation and interior colors stay at
// color_none, which is later read as "no color given". maxtype is the richest color space accepted
// for this option.
void parse_color(PDF *p, pdc_option_result *r, const char *name, int type, int maxtype,
                 pdf_coloropt *out)
{
    char **values = nullptr;
    int n = applies(p, r, name, type, nullptr, &values);
    if (n > 0)
        pdf_parse_coloropt(p, name, values, n, maxtype, out);
}

// Checks (write 0) or writes the "custom" entries. Raises 2888, 1408 and the option errors.
void custom_entries(PDF *p, pdf_annot *a, int write)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < a->customcount; ++i)
    {
        // The entries are kept as text and parsed anew on each call, so the check while the
        // annotation is created and the later writing go through the same tests.
        pdc_option_result *r = pdc_parse_optionlist(pdc, a->custom[i], custom_options, pdc_true);
        char **key = nullptr, **value = nullptr;
        int type = 0;
        pdc_get_optvalues("key", r, nullptr, &key);
        pdc_get_optvalues("type", r, &type, nullptr);
        pdc_get_optvalues("value", r, nullptr, &value);
        // The comparison comes before any output for this entry, so a refused key leaves nothing
        // of itself behind.
        if (pdc_get_keycode(key[0], forbidden_keys) != PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, PDF_E_ANNOT_OPTION_CUSTOM_USES, pdc_errprintf(pdc, "%.256s", key[0]),
                      nullptr, nullptr, nullptr);
            return;
        }
        int bit = pdc_get_keycode(key[0], permitted_keys);
        // Remembers the standard keys that the custom entries have taken. The bits are complete
        // once the check run is over, which is why take_options handles "custom" before the
        // options that could clash.
        if (bit != PDC_KEY_NOTFOUND)
            a->customkeys |= bit;
        pdc_bool flag = pdc_false;
        if (type == 0)
        {
            // Letter case does not matter here, so "TRUE" is accepted and written as true. Any
            // other word raises 1408, already in the check run.
            if (pdc_stricmp(value[0], "true") == 0)
                flag = pdc_true;
            else if (pdc_stricmp(value[0], "false") != 0)
            {
                pdc_error(pdc, 1408, "value", pdc_errprintf(pdc, "%.256s", value[0]), nullptr,
                          nullptr);
                return;
            }
        }
        char *text = nullptr;
        // Only string values are hypertext and need conversion. In the check run the conversion
        // still happens, so that an unsuitable text is reported at creation and not while the page
        // is being written.
        if (type == 1)
            pdf_get_opt_textlist(p, "value", r, a->hypertextencoding, a->codepage, &text, nullptr, 0);
        if (!write)
            continue;
        // names go through the writer's escaping: the key and value cannot add syntax
        pdf_put_pdfname(p, key[0]);
        if (type == 0)
            pdc_puts(p->out, flag ? " true" : " false");
        else if (type == 2)
            pdf_put_pdfname(p, value[0]);
        else
            pdf_put_hypertext(p, text);
    }
}

void check_custom_defined(PDF *p, const char *option, const pdf_annot *a, int bit)
{
    if (a->customkeys & bit)
        pdc_error(p->pdc, PDF_E_ANNOT_OPTION_ALREADY_DEFINED, option, nullptr, nullptr, nullptr);
}

// The standards and version refusals of a type.
void check_type(PDF *p, int t, const char *word)
{
    pdc_core *pdc = p->pdc;
    bool a1 = p->pdfa == 1 || p->pdfa == 2;
    bool a23 = p->pdfa >= 3 && p->pdfa <= 8;
    if (a1 && t == ann_fileattachment)
        pdc_error(pdc, 3302, nullptr, nullptr, nullptr, nullptr);
    else if (p->pdfa != 0 && t == ann_movie)
        pdc_error(pdc, 3303, type_name(t), nullptr, nullptr, nullptr);
    else if (a23 && t == ann_3d)
        pdc_error(pdc, 3301, type_name(t), nullptr, nullptr, nullptr);
    else if (a23 && t != ann_link)
        pdc_error(pdc, PDF_E_PDFA_ANNOT_UNSUPPORTED, type_name(t), nullptr, nullptr, nullptr);
    else if (p->pdfx >= 1 && p->pdfx <= 3 && t == ann_fileattachment)
        pdc_error(pdc, 2707, nullptr, nullptr, nullptr, nullptr);
    else if (p->compatibility < 150 && (t & (ann_polygon | ann_polyline)))
        pdc_error(pdc, 1432, word, pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
    // rich media exists from extension level 3 on: earlier viewers know no such annotation
    else if (p->compatibility < 173 && t == ann_richmedia)
        pdc_error(pdc, 1432, word, pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
}

// Looks the name up without regard to case in the table for the type and hands back the table's
// spelling, so "paperclip" on a file attachment is stored as "Paperclip". Text icons are the
// fallback table; the mask of "iconname" lets only text, stamp and file attachment annotations get
// this far. An unknown name raises 1414.
int icon_code(PDF *p, const char *name, int type, const char **canonical)
{
    const pdc_keyword_entry *table = type == ann_stamp ? stamp_icons : text_icons;
    if (type == ann_fileattachment)
        table = attach_icons;
    int code = pdc_get_keycode_ci(name, table);
    if (code == PDC_KEY_NOTFOUND)
    {
        pdc_error(p->pdc, 1414, "iconname", pdc_errprintf(p->pdc, "%.256s", name), nullptr, nullptr);
        return -1;
    }
    *canonical = pdc_get_keyword(code, table);
    return code;
}

void take_polylines(PDF *p, pdf_annot *a, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    pdc_polyline *lines = nullptr;
    int n = applies(p, r, "polylinelist", a->type, nullptr, &lines);
    if (n == 0)
    {
        // Without the option the outline made from the rectangle stays. For text markup it serves
        // as the single quadrilateral and has to be put in that point order.
        reorder_quadpoints(a);
        return;
    }
    // All lines are checked before anything is allocated or replaced, so a wrong count leaves the
    // rectangle's outline intact. Two points are the minimum; text markup needs exactly four, so a
    // closed five-point list is refused there.
    for (int i = 0; i < n; ++i)
        if (lines[i].np < 2 || ((a->type & textmarkup) && lines[i].np != 4))
        {
            pdc_error(pdc, PDF_E_ANNOT_OPTION_BAD_NUMBER, "polylinelist", nullptr, nullptr, nullptr);
            return;
        }
    // The array is zeroed and handed to the record before its points are filled. If a later
    // allocation or range check raises, release_annot can still find and free what has been built,
    // with null points for the lines not yet reached.
    pdc_polyline *copy = static_cast<pdc_polyline *>(
        pdc_calloc(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(pdc_polyline), "pdf_create_annotation"),
                   "pdf_create_annotation"));
    pdc_delete_polylines(pdc, a->polylines, a->npolylines);
    a->polylines = copy;
    a->npolylines = n;
    const pdc_matrix *m = pdf_current_ctm(p);
    for (int i = 0; i < n; ++i)
    {
        copy[i].p = new_points(p, lines[i].np);
        copy[i].np = lines[i].np;
        for (int k = 0; k < lines[i].np; ++k)
        {
            pdc_vector v = lines[i].p[k];
            if (a->usercoordinates)
                pdc_transform_point(m, v.x, v.y, &v.x, &v.y);
            // The limit applies to the transformed point, because a value within range in user
            // coordinates may leave it through the matrix.
            pdf_check_annot_point(p, "polylinelist", v.x, v.y);
            copy[i].p[k] = v;
        }
    }
}

// Numbers of `option` as transformed points into the record's line values. Raises 1416,
// 1418.
void take_points(PDF *p, pdf_annot *a, const char *option, const double *v, int n)
{
    // Serves "line" and "calloutline", which share the same field in the record; their types are
    // disjoint, so neither can overwrite the other. n counts numbers, not points: a callout with
    // three points gives nline 6. The count is stored last, after every point has passed its
    // check, and check_required takes 0 to mean that no line was given.
    const pdc_matrix *m = pdf_current_ctm(p);
    for (int i = 0; i + 1 < n; i += 2)
    {
        double x = v[i], y = v[i + 1];
        if (a->usercoordinates)
            pdc_transform_point(m, x, y, &x, &y);
        pdf_check_annot_point(p, option, x, y);
        a->line[i] = x;
        a->line[i + 1] = y;
    }
    a->nline = n;
}

// The file of a FileAttachment: an Attachment asset, or a file found now and embedded
// when the page ends. Raises 2808 and the file errors.
void take_attachment(PDF *p, pdf_annot *a, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    int t = a->type;
    int asset = -1;
    // The handle goes into a local first and reaches the record after its type has been checked,
    // so a->asset is either -1 or a usable attachment.
    if (applies(p, r, "attachment", t, &asset, nullptr))
    {
        if (pdf_get_asset_type(p, asset) != pdf_asset_attachment)
        {
            pdf_asset_handle_error(p, asset, "Attachment", type_name(t));
            return;
        }
        // a movie is played from where it is, never from the document
        if (t == ann_movie && !pdf_is_external_asset(p, asset))
        {
            pdc_error(pdc, PDF_E_HYPER_ATTACHMENT_ASSETS_LOADED, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        a->asset = asset;
    }
    char **s = nullptr;
    if (applies(p, r, "filename", t, nullptr, &s))
    {
        // An asset wins over a file name, which is ignored with a warning. That is why
        // "attachment" is read first; the same holds for "mimetype" below.
        if (a->asset != -1)
            pdc_warning(pdc, 1436, "filename", "attachment", nullptr, nullptr);
        else if (t == ann_movie)
            a->moviefile = pdc_get_opt_filename("filename", r, 0);
        else
        {
            // The attachment is hung on the record before the file is read, so a missing or
            // unreadable file does not leave it without an owner.
            a->att = pdf_new_attachment(p);
            char *name = pdc_get_opt_filename("filename", r, 0);
            a->att->filename = name;
            pdf_read_attachment_file(p, a->att, name);
            // the name shown is the file's own, without its directories
            const char *base = strrchr(name, '/');
            // A name such as "data/2/report.txt" is shown as "report.txt"; one without a slash is
            // used whole. The full name stays in filename, and the shown one is a copy of its own.
            a->att->name = pdc_strdup(pdc, base != nullptr ? base + 1 : name);
        }
    }
    if (applies(p, r, "mimetype", t, nullptr, &s))
    {
        if (a->asset != -1)
            pdc_warning(pdc, 1436, "mimetype", "attachment", nullptr, nullptr);
        else if (a->att != nullptr)
            a->att->mimetype = pdc_strdup(pdc, s[0]);
    }
}

void take_3d_options(PDF *p, pdf_annot *a, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    int t = a->type;
    char **s = nullptr;
    if (applies(p, r, "3dactivate", t, nullptr, &s))
    {
        pdc_option_result *act = pdc_parse_optionlist(pdc, s[0], activate3d_options, pdc_true);
        static const char *const keys[] = {"enable", "enablestate", "disable", "disablestate"};
        // The order of keys matches the slots of activate3d. A key that is absent leaves the
        // default in its slot.
        for (int i = 0; i < 4; ++i)
            pdc_get_optvalues(keys[i], act, &a->activate3d[i], nullptr);
        pdc_get_optvalues("modeltree", act, &a->modeltree, nullptr);
        pdc_get_optvalues("toolbar", act, &a->toolbar, nullptr);
    }
    double d[4];
    if (applies(p, r, "3dbox", t, d, nullptr))
    {
        // Any two opposite corners are accepted: the smaller and larger values are sorted out
        // before the transformation.
        pdc_rectangle box = {fmin(d[0], d[2]), fmin(d[1], d[3]), fmax(d[0], d[2]), fmax(d[1], d[3])};
        if (a->usercoordinates)
            pdc_rect_transform_into(pdf_current_ctm(p), &box, &box);
        pdc_rectangle in = {0, 0, 0, 0};
        pdc_rect_intersect(&in, &box, &a->rect);
        // The box is clipped to the annotation's rectangle and stored relative to the rectangle's
        // center. With the rectangle 100 100 300 200 the center is (200,150), and a box 150 120
        // 250 180 becomes -50 -30 50 30. The rectangle must therefore be set before the options
        // are read.
        double mx = (a->rect.llx + a->rect.urx) / 2, my = (a->rect.lly + a->rect.ury) / 2;
        a->box3d[0] = in.llx - mx;
        a->box3d[1] = in.lly - my;
        a->box3d[2] = in.urx - mx;
        a->box3d[3] = in.ury - my;
        a->has3dbox = 1;
    }
    applies(p, r, "3ddata", t, &a->data3d, nullptr);
    applies(p, r, "3dinitialview", t, &a->view3d, nullptr);
    applies(p, r, "3dinteractive", t, &a->interactive3d, nullptr);
    applies(p, r, "3dshared", t, &a->shared3d, nullptr);
}

void take_movie_options(PDF *p, pdf_annot *a, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    int t = a->type;
    int v = 0;
    if (applies(p, r, "movieposter", t, &v, nullptr))
        a->poster = v < 0 ? v : pdf_get_image_xobject(p, v);
    applies(p, r, "showcontrols", t, &a->showcontrols, nullptr);
    applies(p, r, "playmode", t, &a->playmode, nullptr);
    applies(p, r, "windowscale", t, &a->windowscale, nullptr);
    double pos[2];
    int n = applies(p, r, "windowposition", t, pos, nullptr);
    if (n > 0)
    {
        // A single value stands for both directions, so 25 becomes 25 25.
        if (n == 1)
            pos[1] = pos[0];
        pdc_get_position_values(p->pdc, pos, 2);
        a->windowpos[0] = pos[0];
        a->windowpos[1] = pos[1];
    }
    applies(p, r, "soundvolume", t, &a->volume, nullptr);
    // the activation dictionary and an activate action would both be /A
    const char *activation = pdf_movie_activation_option(a);
    // Relies on a->action, so these options have to be taken after "action". Just the settings
    // that pdf_movie_activation_option looks at cause the conflict; a poster or a window position
    // alone does not.
    if (t == ann_movie && activation != nullptr && a->action != nullptr)
        pdc_error(pdc, 1450, "action", activation, nullptr, nullptr);
}

// Fills the record from the parsed list. The order of the steps carries meaning: custom keys come
// before the options that may clash with them, the border style before the dashes, the font before
// the contents, the destination before the action, and the action before the movie options. When
// moving a block, check which record fields it reads.
void take_options(PDF *p, pdf_annot *a, pdc_option_result *r, bool in_visible_box)
{
    pdc_core *pdc = p->pdc;
    int t = a->type;
    int v = 0;
    double d[6];
    char **s = nullptr;
    // The limit for the annotation and interior colors: CMYK is accepted from compatibility 170
    // on, RGB at most before that. The fill color of free text is not bound by it and may be CMYK
    // in any version.
    int maxcolor = p->compatibility >= 170 ? color_cmyk : color_rgb;
    const pdc_matrix *m = pdf_current_ctm(p);
    // For lengths, which have no position to transform: font size, leader lines and caption
    // offsets are scaled with the matrix when user coordinates are on, and taken as they are
    // otherwise.
    auto scaled = [&](double x) { return a->usercoordinates ? pdc_transform_scalar(m, x) : x; };

    int n = pdc_get_optvalues("custom", r, nullptr, &s);
    if (n > 0)
    {
        // Takes over the strings of the option just read, so no other option may be fetched in
        // between. release_annot frees them through the stored count.
        a->custom = static_cast<char **>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES));
        a->customcount = n;
        // A dry run with write 0: it raises the errors now and collects customkeys for the checks
        // that follow.
        custom_entries(p, a, 0);
    }
    if (pdc_get_optvalues("name", r, nullptr, nullptr))
    {
        check_custom_defined(p, "name", a, custom_nm);
        a->name = converted(p, r, "name", a);
    }
    if (pdc_get_optvalues("parentname", r, nullptr, &s))
        a->parentname = pdc_strdup(pdc, s[0]);
    if (applies(p, r, "popup", t, nullptr, &s))
        a->popup = pdc_strdup(pdc, s[0]);
    if (pdc_get_optvalues("title", r, nullptr, nullptr))
        a->title = converted(p, r, "title", a);
    if (applies(p, r, "subject", t, nullptr, nullptr))
        a->subject = converted(p, r, "subject", a);
    parse_color(p, r, "annotcolor", t, maxcolor, &a->annotcolor);
    pdc_get_optvalues("borderstyle", r, &a->borderstyle, nullptr);
    n = pdc_get_optvalues("dasharray", r, d, nullptr);
    if (n > 0)
    {
        a->dash[0] = d[0];
        // One value is used for both dash and gap: 4 gives 4 4, while 4 2 stays 4 2. The test
        // after it reads the border style, so that option must come first; a style that does not
        // use dashes gives a warning and the values are still stored.
        a->dash[1] = n == 2 ? d[1] : d[0];
        if (a->borderstyle != 1)
            pdc_warning(pdc, 1430, "dasharray", nullptr, nullptr, nullptr);
    }
    pdc_get_optvalues("linewidth", r, &a->linewidth, nullptr);
    // Tested before the type mask is applied. An explicit opacity of 1 is allowed under these
    // standards, since it changes nothing.
    if (pdc_get_optvalues("opacity", r, d, nullptr) && (p->pdfa == 1 || p->pdfa == 2) && d[0] != 1.0)
    {
        pdc_error(pdc, 3304, "opacity", nullptr, nullptr, nullptr);
        return;
    }
    if (applies(p, r, "opacity", t, d, nullptr))
        a->opacity = d[0];
    if (applies(p, r, "template", t, nullptr, &s))
        a->tmpl = pdc_strdup(pdc, s[0]);
    // tmpl is the reason other types get here, so "template" has to be read first.
    if (a->tmpl != nullptr || (t & (ann_3d | ann_richmedia)))
        pdf_annot_appearance(p, a, 0);
    applies(p, r, "highlight", t, &a->highlight, nullptr);
    // The default display is 1, and under PDF/A it is the one value accepted, whether given or
    // left out.
    if (pdc_get_optvalues("display", r, &a->display, nullptr) && p->pdfa != 0 && a->display != 1)
    {
        pdc_error(pdc, 3304, "display", nullptr, nullptr, nullptr);
        return;
    }
    static const char *const flagopts[] = {"zoom", "rotate"};
    for (const char *f : flagopts)
        if (pdc_get_optvalues(f, r, &v, nullptr))
        {
            // A text annotation under PDF/A must neither zoom nor rotate. pdf_new_annot has
            // already switched both off for it, so leaving the options out or giving false passes,
            // and true raises 3305.
            if (v && p->pdfa != 0 && t == ann_text)
            {
                pdc_error(pdc, 3305, f, nullptr, nullptr, nullptr);
                return;
            }
            (f[0] == 'z' ? a->zoom : a->rotate) = v;
        }
    pdc_get_optvalues("readonly", r, &a->readonly, nullptr);
    pdc_get_optvalues("locked", r, &a->locked, nullptr);
    pdc_get_optvalues("lockedcontents", r, &a->lockedcontents, nullptr);
    if (applies(p, r, "open", t, &a->open, nullptr))
        check_custom_defined(p, "open", a, custom_open);
    applies(p, r, "createdate", t, &a->createdate, nullptr);
    parse_color(p, r, "fillcolor", t, color_cmyk, &a->fillcolor);
    pdc_get_optvalues("alignment", r, &a->alignment, nullptr);
    if (applies(p, r, "font", t, &v, nullptr))
        a->font = v;
    if (applies(p, r, "fontsize", t, d, nullptr))
        a->fontsize = scaled(d[0]);
    applies(p, r, "orientate", t, &a->orientate, nullptr);
    if (pdc_get_optvalues("contents", r, nullptr, nullptr))
    {
        // The font has been read above, so this catches free text with contents but no font at
        // once. Without contents the gap is still found by check_required.
        if (t == ann_freetext && a->font == -1)
        {
            pdc_error(pdc, PDF_E_ANNOT_FONT_NOT_SPECIFIED, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        check_custom_defined(p, "contents", a, custom_contents);
        a->contents = converted(p, r, "contents", a);
    }
    else if (p->pdfua == 1)
    {
        // Under PDF/UA a missing text is an error. A link needs contents in every case; another
        // type needs them when it lies inside the visible box, has neither display bit 2 nor 8
        // set, and no actual text is available from the structure.
        if (t == ann_link)
        {
            pdc_error(pdc, 12036, "contents", "Link", nullptr, nullptr);
            return;
        }
        if (in_visible_box && !(a->display & (2 | 8)) && !pdf_tagged_has_actualtext(p))
        {
            pdc_error(pdc, 12040, type_name(t), nullptr, nullptr, nullptr);
            return;
        }
    }
    char **dest = nullptr;
    // "destination" wins when both are given, and "destname" is then not looked at. destoption
    // names the option used, for the warning given if an action replaces the destination.
    if (applies(p, r, "destination", t, nullptr, &dest))
    {
        a->dest = pdf_parse_destination_optlist(p, dest[0], 0, pdf_locallink);
        a->destoption = "destination";
    }
    else if (applies(p, r, "destname", t, nullptr, nullptr))
    {
        a->dest = pdf_get_destname_opt(p, r);
        a->destoption = "destname";
    }
    // Page 0 means that no page was named, and the destination then refers to the page being
    // built. A named destination is resolved by its name and is left alone.
    if (a->dest != nullptr && a->dest->type != pdf_dest_nameddest && a->dest->page == 0)
    {
        a->dest->page = pdf_current_page_number(p);
        a->dest->pageid = pdf_get_page_id(p, a->dest->page);
    }
    take_attachment(p, a, r);
    if (applies(p, r, "iconname", t, nullptr, &s))
    {
        check_custom_defined(p, "iconname", a, custom_name);
        const char *canonical = nullptr;
        icon_code(p, s[0], t, &canonical);
        a->iconname = pdc_strdup(pdc, canonical);
    }
    if (applies(p, r, "inreplyto", t, nullptr, nullptr))
    {
        char *name = converted(p, r, "inreplyto", a);
        // The names searched are those entered by register_name, so the annotation replied to must
        // have been created, with a name, before this one.
        int id = pdf_find_name(p, pdf_names_annotation, name, 0);
        if (id == -1)
        {
            // The message text is made before the name is freed, because the error needs it
            // afterwards and pdc_error does not give the chance to free it later.
            const char *shown = pdc_errprintf(pdc, "%.256s", name);
            pdc_free(pdc, name);
            pdc_error(pdc, PDF_E_ANNOT_REPLY_NOT_FOUND, shown, nullptr, nullptr, nullptr);
            return;
        }
        pdc_free(pdc, name);
        a->inreplyto_id = id;
    }
    applies(p, r, "replyto", t, &a->replyto, nullptr);
    applies(p, r, "statemodel", t, &a->statemodel, nullptr);
    if (applies(p, r, "state", t, &a->state, nullptr))
    {
        bool marked = a->state == 2 || a->state == 3;
        // Model and state must belong together. Model Marked (2) with state Unmarked (3) passes,
        // as does Review (1) with Accepted (4); Review with Marked (2) raises 1414.
        if ((a->statemodel == 2) != marked)
        {
            pdc_error(pdc, 1414, "state", pdc_get_keyword(a->state, pdf_state_pdfkeylist), nullptr,
                      nullptr);
            return;
        }
    }
    int ends[2];
    if (applies(p, r, "endingstyles", t, ends, nullptr))
    {
        a->endings[0] = ends[0];
        a->endings[1] = ends[1];
    }
    if (p->compatibility < 160 && (a->endings[0] == 9 || a->endings[1] == 9))
    {
        pdc_error(pdc, 1432, "Slash", pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
        return;
    }
    parse_color(p, r, "interiorcolor", t, maxcolor, &a->interiorcolor);
    if (applies(p, r, "cloudy", t, d, nullptr))
        a->cloudy = d[0];
    n = applies(p, r, "leaderlength", t, d, nullptr);
    if (n > 0)
    {
        // The first length may be negative, which puts the leader on the other side of the line;
        // the second may not. With one value the second is 0.
        if (n == 2 && d[1] < 0)
        {
            pdc_error(pdc, 1412, "leaderlength", pdc_errprintf(pdc, "%f", d[1]), nullptr, nullptr);
            return;
        }
        a->leader[0] = scaled(d[0]);
        a->leader[1] = n == 2 ? scaled(d[1]) : 0;
    }
    if (applies(p, r, "leaderoffset", t, d, nullptr))
        a->leaderoffset = scaled(d[0]);
    if (applies(p, r, "captionoffset", t, d, nullptr))
    {
        a->captionoffset[0] = scaled(d[0]);
        a->captionoffset[1] = scaled(d[1]);
    }
    applies(p, r, "showcaption", t, &a->showcaption, nullptr);
    applies(p, r, "captionposition", t, &a->captionposition, nullptr);
    if (applies(p, r, "line", t, d, nullptr))
        take_points(p, a, "line", d, 4);
    // Called for every type, since text markup without the option still needs its corners
    // reordered.
    take_polylines(p, a, r);
    n = applies(p, r, "calloutline", t, d, nullptr);
    if (n > 0)
        take_points(p, a, "calloutline", d, n);
    if (pdc_get_optvalues("action", r, nullptr, &s))
    {
        // From compatibility 170 on, the option is accepted for links alone; below that any type
        // may have one.
        if (p->compatibility >= 170 && t != ann_link)
        {
            pdc_error(pdc, PDF_E_ANNOT_OPTION_ACTION_NOT, type_name(t), nullptr, nullptr, nullptr);
            return;
        }
        // An annotation has either a destination or an action. The action wins with a warning, and
        // the pointer is cleared so that release_annot does not free the destination again.
        if (a->dest != nullptr)
        {
            pdc_warning(pdc, 1436, a->destoption, "action", nullptr, nullptr);
            pdf_cleanup_destination(p, a->dest);
            a->dest = nullptr;
        }
        // Parsing works on a temporary, writable copy, and the record keeps the string as it
        // stands after the call. A list that is refused never reaches the record.
        char *action = pdc_strdup_tmp(pdc, s[0]);
        pdf_parse_event_optlist(p, pdf_event_annotation, nullptr, action);
        a->action = pdc_strdup(pdc, action);
    }
    if (applies(p, r, "createrichtext", t, nullptr, &s))
        a->richtext = pdf_create_annot_richtext(p, a, s[0]);
    pdc_get_optvalues("layer", r, &a->layer, nullptr);
    take_3d_options(p, a, r);
    take_movie_options(p, a, r);
    if (applies(p, r, "richmedia", t, nullptr, &s))
        a->richmedia = pdf_rm_parse_richmedia(p, s[0], a->hypertextencoding, a->codepage);
}

// 1428 for the last required option that is missing.
void check_required(PDF *p, const pdf_annot *a)
{
    // Each test overwrites the one before, so free text without font and font size reports "font".
    // For the types that need a polyline list haspolylines is tested, not npolylines, because the
    // outline of the rectangle already counts as one polyline.
    int t = a->type;
    const char *missing = nullptr;
    if (t == ann_freetext && a->fontsize == 0)
        missing = "fontsize";
    if (t == ann_freetext && a->font == -1)
        missing = "font";
    if (t == ann_fileattachment && a->asset == -1 && a->att == nullptr)
        missing = "attachment";
    if (t == ann_line && a->nline == 0)
        missing = "line";
    if ((t & (ann_ink | ann_polygon | ann_polyline)) && !a->haspolylines)
        missing = "polylinelist";
    if (t == ann_movie && a->asset == -1 && a->moviefile == nullptr)
        missing = "attachment";
    if (t == ann_3d && a->data3d == -1)
        missing = "3ddata";
    if (t == ann_richmedia && a->richmedia == nullptr)
        missing = "richmedia";
    if (missing != nullptr)
        pdc_error(p->pdc, 1428, missing, nullptr, nullptr, nullptr);
}

void register_name(PDF *p, pdf_annot *a)
{
    if (a->name == nullptr)
        return;
    pdf_interactive_state *st = pdf_inter_state(p);
    // Enters the name in two places: the name table, in which "inreplyto" finds the object number,
    // and the list of named annotations with type and rich media instances. A record without a
    // name appears in neither, so nothing can refer to it.
    pdf_insert_name(p, a->name, 0, pdf_names_annotation, a->objid, 0);
    pdc_grow(p->pdc, &st->named, &st->capnamed, (size_t)st->nnamed + 1, "pdf_create_annotation");
    pdf_annot_info *ai = &st->named[st->nnamed];
    ai->name = pdc_strdup(p->pdc, a->name);
    ai->type = a->type;
    ai->objid = a->objid;
    // Counted once name, type and object number are in place, so a failed copy of the name does
    // not leave a half-filled entry inside the list.
    ++st->nnamed;
    if (a->richmedia != nullptr)
        ai->instances = pdf_rm_save_instance_ids(p, a->richmedia, &ai->ninstances);
}
// The matchbox instances of the "usematchbox" option: the name (null without the option, or
// for an empty name or "*": the annotation keeps its own rectangle) and the first and last
// instance; last < first when no instance is selected. Raises 1410, 1414 and 1000.
const char *mbox_selection(PDF *p, pdc_option_result *r, int *first, int *last)
{
    char **s = nullptr;
    *first = 1;
    *last = 1;
    if (!pdc_get_optvalues("usematchbox", r, nullptr, &s))
        return nullptr;
    return pdf_parse_mbox_names(p, "usematchbox", s[0], first, last);
}

// Removes the record just appended, giving its object number back. Does not raise.
void delete_last_annot(PDF *p)
{
    // Needs a list with at least one record. It must run before register_name and before a
    // structure reference is made, since both would keep an object number that is free again.
    pdf_annot_list *list = pdf_get_page_annots(p);
    pdf_annot *a = &list->items[list->n - 1];
    pdc_free_objid(p->out, a->objid);
    release_annot(p, a);
    --list->n;
}

// Places the record at list index `first` over instance k of matchbox `name`, for a later
// instance as a replica appended to the list; returns the record placed. Raises 1000 and
// the output's errors.
pdf_annot *place_on_mbox(PDF *p, int first, const char *name, int k, bool replica)
{
    pdf_mbox *mb = pdf_find_mboxes(p, nullptr, name, k, nullptr);
    pdf_annot *a = nullptr;
    // An instance that cannot be found leaves the first record where it is.
    if (mb == nullptr)
        return &pdf_get_page_annots(p)->items[first];
    if (replica)
    {
        const pdf_annot *src = &pdf_get_page_annots(p)->items[first];
        // The type is copied out because pdf_new_annot may move the array, which makes src
        // invalid; src is fetched again below for the same reason.
        int type = src->type;
        a = pdf_new_annot(p, type);
        int objid = a->objid;
        // the list may have moved
        src = &pdf_get_page_annots(p)->items[first];
        *a = *src;
        // The copy brought the object number and the outline pointer of the first record along.
        // The number is restored and the outline cleared at once; otherwise set_outline would free
        // the points that the first record still uses. The embedded file number is reset as well.
        a->objid = objid;
        a->replica = 1;
        a->polylines = nullptr;
        a->npolylines = 0;
        a->embedid = -1;
        // an empty form has the record's own rectangle as its box
        if (src->ownap != -1)
            a->ownap = pdc_alloc_id(p->out);
    }
    else
        a = &pdf_get_page_annots(p)->items[first];
    pdc_vector pts[5];
    pdf_mbox_transform(p, mb, pts);
    // the corners are in the current coordinates, whatever "usercoordinates" says
    set_outline(p, a, pts, true, false);
    reorder_quadpoints(a);
    return a;
}
} // namespace

pdf_annot_list *pdf_annots_of_page(PDF *p)
{
    return pdf_get_page_annots(p);
}

// An annotation's texts (contents, title, subject, values) are hypertext: under the format
// utf8 they are UTF-8, which the text lists read with Unicode and no code page, whatever
// encoding is named.
static void utf8_hypertext(PDF *p, pdf_annot *a)
{
    if (p->hypertextformat == pdc_tf_utf8)
    {
        a->hypertextencoding = pdc_unicode;
        a->codepage = 0;
    }
}

// Appends a record with defaults to the page's list, creating the list on the first annotation.
// Growing the array may move it, so pointers from earlier calls are no longer valid afterwards:
// keep an index, as pdf__create_annotation does.
pdf_annot *pdf_new_annot(PDF *p, int type)
{
    pdc_core *pdc = p->pdc;
    pdf_annot_list *list = pdf_get_page_annots(p);
    if (list == nullptr)
    {
        list = static_cast<pdf_annot_list *>(pdc_calloc(pdc, sizeof(pdf_annot_list), "pdf_new_annot"));
        pdf_set_page_annots(p, list);
    }
    pdc_grow(pdc, &list->items, &list->cap, (size_t)list->n + 1, "pdf_new_annot");
    // The number is drawn before the count goes up, so a failure here does not leave an
    // uninitialized record in the list.
    int objid = pdc_alloc_id(p->out);
    pdf_annot *a = &list->items[list->n++];
    init_annot(p, a);
    a->objid = objid;
    a->type = type;
    if (p->pdfa != 0 && type == ann_text)
        a->zoom = a->rotate = 0;
    // On by default for markup types, and off for the others, for which the option is not accepted
    // either.
    a->createdate = (type & markup_mask) != 0;
    a->usercoordinates = p->usercoordinates;
    a->hypertextencoding = pdf_global_hypertextencoding(p, &a->codepage);
    utf8_hypertext(p, a);
    return a;
}

// Accepts null. Replicas and their first record may be released in any order, because a replica
// frees nothing but its outline. The records go before the array that holds them, and the form
// fields kept with the list are freed along with it.
void pdf_delete_annot_list(PDF *p, pdf_annot_list *list)
{
    if (list == nullptr)
        return;
    for (int i = 0; i < list->n; ++i)
        release_annot(p, &list->items[i]);
    pdf_free_page_fields(p, list->fields);
    pdc_free(p->pdc, list->items);
    pdc_free(p->pdc, list);
}

// With write 0 the entries are checked and their keys collected; with any other value they are
// written to the output, after the same checks.
void pdf_annot_custom_entries(PDF *p, pdf_annot *a, int write)
{
    custom_entries(p, a, write);
}

void pdf__create_annotation(PDF *p, double llx, double lly, double urx, double ury,
                            const char *type, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_check_scope(p, pdf_state_page, pdc_true);
    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);
    int t = pdc_get_required_keycode(pdc, "type", type, pdf_annottype_pdfkeylist);
    if (t == PDC_KEY_NOTFOUND)
        return;
    // The type and the option syntax are checked before a record exists, so a refusal at this
    // stage leaves the page's list untouched.
    check_type(p, t, pdc_errprintf(pdc, "%.256s", type));
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, create_annot_options, pdc_true);

    pdc_rectangle visible = pdf_get_pagebox(p, 2);
    // Box 3 stands in when box 2 has no width. The result decides just one thing: whether PDF/UA
    // demands contents for an annotation that lies inside it.
    if (visible.urx <= visible.llx)
        visible = pdf_get_pagebox(p, 3);
    bool inside = llx >= visible.llx && lly >= visible.lly && urx <= visible.urx && ury <= visible.ury;

    pdf_annot *a = pdf_new_annot(p, t);
    // Read ahead of the other options, because pdf_init_rectangle needs it to decide whether the
    // corners go through the current matrix.
    pdc_get_optvalues("usercoordinates", r, &a->usercoordinates, nullptr);
    pdf_init_rectangle(p, a, llx, lly, urx, ury);
    if (pdc_get_optvalues("hypertextencoding", r, nullptr, nullptr))
    {
        // Has to precede take_options, which converts the texts with this encoding. The utf8 rule
        // is applied again, since the named encoding has just overwritten what pdf_new_annot had
        // set.
        a->hypertextencoding = pdf_get_hypertextencoding_opt(p, r, &a->codepage, pdc_true);
        utf8_hypertext(p, a);
    }
    // Remembers that the caller gave the list. The record already holds the rectangle's outline,
    // so its polyline count cannot tell.
    a->haspolylines = pdc_get_optvalues("polylinelist", r, nullptr, nullptr) > 0;
    take_options(p, a, r, inside);
    // Squares and circles without a color of their own are drawn in white (RGB 1 1 1); the
    // remaining types keep color_none.
    if ((t & (ann_square | ann_circle)) && a->annotcolor.type == color_none)
    {
        a->annotcolor.type = color_rgb;
        a->annotcolor.value[0] = a->annotcolor.value[1] = a->annotcolor.value[2] = 1.0;
    }
    check_required(p, a);
    int firstbox = 1, lastbox = 1;
    const char *mbox = mbox_selection(p, r, &firstbox, &lastbox);
    if (mbox != nullptr && lastbox < firstbox)
    {
        // no instance of the matchbox on this page: no annotation
        delete_last_annot(p);
        return;
    }
    // Comes before the replicas are made, so the name leads to the first record alone, and after
    // the matchbox check, so no name is left for an annotation that was dropped.
    register_name(p, a);

    char **tag = nullptr;
    int item = -1;
    if (pdc_get_optvalues("tag", r, nullptr, &tag))
        item = pdf__begin_item(p, "", pdc_strdup_tmp(pdc, tag[0]));
    // Checked after the item of the "tag" option has been opened, so that item is the parent being
    // judged and may make an otherwise unsuitable place valid.
    if (pdf_tagged_is_active(p) && !pdf_tagged_check_annot_parent(p, 7))
    {
        const char *parent = pdf_get_activeitemname(p);
        pdc_error(pdc, 3096, parent != nullptr ? parent : "", "annotation", type_name(t), nullptr);
        return;
    }
    // without an item of its own an annotation gets its Link or Annot element
    int own = -1;
    if (item == -1 && pdf_tagged_is_active(p))
        own = pdf_tagged_begin_reference_item(p, t == ann_link ? "Link" : "Annot");
    // An index, not a pointer, because the replicas appended in the loop may move the array.
    int at = pdf_get_page_annots(p)->n - 1;
    // Without a matchbox both limits are 1 and the loop runs once for the record itself. With
    // instances 1 to 3 selected, k = 1 moves the existing record, and k = 2 and 3 append a replica
    // each. Every record gets its own structure reference, made from its own object number, while
    // the one enclosing element stays open.
    for (int k = firstbox; k <= lastbox; ++k)
    {
        if (mbox != nullptr)
            a = place_on_mbox(p, at, mbox, k, k > firstbox);
        a->structparent = pdf_tagged_add_object_ref(p, t == ann_link ? 8 : 7, a->objid, type_name(t), nullptr);
    }
    // At most one of the two is open: own is started only when no "tag" item exists. It must be
    // closed after the loop, so that the references of the replicas fall inside it.
    if (own != -1)
        pdf__end_item(p, own);
    if (item != -1)
        pdf__end_item(p, item);
}

// Returns the first option whose value differs from its default, or null when a movie uses
// defaults throughout. An option given explicitly with its default value, such as a volume of 1,
// does not count. The defaults tested here must agree with init_annot.
const char *pdf_movie_activation_option(const pdf_annot *a)
{
    return a->volume != 1        ? "soundvolume"
           : a->showcontrols     ? "showcontrols"
           : a->playmode != 0    ? "playmode"
           : a->windowscale != 0 ? "windowscale"
                                 : nullptr;
}
