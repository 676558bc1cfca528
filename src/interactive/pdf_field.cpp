// Form fields: creating fields and groups from a type and an option list, the name tree of
// dotted names, the page's tab order, the calculation order and the signature names.
#include "interactive/pdf_field.h"
#include "interactive/pdf_annot.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_avl.h"
#include "document/pdf_document.h"
#include "document/pdf_navtext.h"
#include "font/pdf_font.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_encoding.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textline.h"
#include "image/pdf_image.h"

// The type argument is looked up in the first table and the fieldtype option in the second, so
// both are checked while building rather than at the first lookup.
static_assert(pdc_keytable_ok(pdf_fieldtype_keylist) && pdc_keytable_ok(pdf_grouptype_keylist));

namespace
{
// Push buttons are left out on purpose: they carry a caption or icon instead of an item name, and
// the code tests for them separately.
constexpr int buttons = fld_checkbox | fld_radiobutton;
constexpr int lists = fld_listbox | fld_combobox;

// The option takes either a number from 1 to 65535 or this keyword, and the keyword's value also
// serves as the default in init_field.
constexpr pdc_keyword_entry maxchar_keylist[] = {{"unlimited", PDF_FIELD_UNLIMITED}, {nullptr, 0}};
// The keyword stores a plain 0, so an automatic size and an explicit size of 0 are the same to the
// later code, including the rich-text check.
constexpr pdc_keyword_entry fontsize_keylist[] = {{"auto", 0}, {nullptr, 0}};
constexpr pdc_keyword_entry buttonstyle_keylist[] = {
    {"check", 0}, {"cross", 1}, {"diamond", 2}, {"circle", 3}, {"star", 4}, {"square", 5}, {nullptr, 0}};
// take_options compares the stored codes as bare numbers: 2 and 3 are the modes that need a
// fieldnamelist. Renumbering here means changing that test too.
constexpr pdc_keyword_entry lockmode_keylist[] = {
    {"none", 0}, {"all", 1}, {"include", 2}, {"exclude", 3}, {nullptr, 0}};
// The codes start at 2 because 0 and 1 are not for the caller to choose: take_options sets 0 for a
// button with just a caption and 1 for one with just an icon.
constexpr pdc_keyword_entry buttonlayout_keylist[] = {
    {"below", 2}, {"above", 3}, {"right", 4}, {"left", 5}, {"overlaid", 6}, {nullptr, 0}};
constexpr pdc_keyword_entry errpol_keylist[] = {
    {"legacy", -1}, {"return", 0}, {"exception", 1}, {"exception_forced", 2}, {nullptr, 0}};

// parse_barcode tests these codes as bare numbers (1, 2 and 3) when it picks the limits for ecc
// and xsymheight, so the two must stay in step.
constexpr pdc_keyword_entry symbology_keylist[] = {
    {"PDF417", 1}, {"QRCode", 2}, {"DataMatrix", 3}, {nullptr, 0}};
// The table holds the limits that are the same for each symbology. Those that depend on it, such
// as the highest ecc, are checked in parse_barcode after parsing.
constexpr pdc_option_def barcode_options[] = {
    {"caption", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"dataprep", pdc_integerlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    {"ecc", pdc_integerlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"resolution", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"symbology", pdc_keywordlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, symbology_keylist, 0},
    {"xsymheight", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"xsymwidth", pdc_integerlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(barcode_options));

// One table serves all field types and groups, so parsing accepts, say, "comb" on a check box.
// Whether the option then has an effect is decided in take() by way of option_masks.
constexpr pdc_option_def create_field_options[] = {
    {"fieldwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, errpol_keylist, 0},
    {"fieldtype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_grouptype_keylist, 0},
    {"usercoordinates", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"backgroundcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"bordercolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"linewidth", pdc_integerlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"borderstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_borderstyle_keylist, 0},
    {"dasharray", pdc_scalarlist, 0, 1, 2, 1.5e-05, 1e18, nullptr, 0},
    {"highlight", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_highlight_keylist, 0},
    {"orientate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_orientate_keylist, 0},
    {"display", pdc_keywordlist, PDC_OPTF_BITMASK, 1, 4, 0.0, 0.0, pdf_display_keylist, 0},
    {"readonly", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"required", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"exportable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"locked", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"editable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"sorted", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"unisonselect", pdc_booleanlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"multiselect", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"commitonselect", pdc_booleanlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"multiline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"richtext", pdc_booleanlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"scrollable", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"spellcheck", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fileselect", pdc_booleanlist, PDC_OPTF_PDF14, 1, 1, 0.0, 0.0, nullptr, 0},
    {"password", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"comb", pdc_booleanlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"toggle", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"isdefault", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, 127, nullptr, 0},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontsize", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, fontsize_keylist, 0},
    {"alignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_quadding_keylist, 0},
    {"maxchar", pdc_integerlist, 0, 1, 1, 1.0, 65535, maxchar_keylist, 0},
    {"charspacing", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    {"topindex", pdc_integerlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"position", pdc_scalarlist, 0, 1, 2, 0.0, 100.0, pdf_position_keylist, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    {"buttonstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, buttonstyle_keylist, 0},
    {"buttonlayout", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, buttonlayout_keylist, 0},
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_hypertextformat_keylist, 0},
    {"lockmode", pdc_keywordlist, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, lockmode_keylist, 0},
    {"fieldnamelist", pdc_stringlist, 0, 1, 8191, 0.0, 65535, nullptr, 0},
    {"tooltip", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"submitname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"itemname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"itemnamelist", pdc_stringlist, 0, 1, 8191, 0.0, 65535, nullptr, 0},
    {"itemtextlist", pdc_stringlist, 0, 1, 8191, 0.0, 65535, nullptr, 0},
    {"defaultvalue", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"currentvalue", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"caption", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"captionrollover", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"captiondown", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"icon", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"iconrollover", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"icondown", pdc_templatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"action", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"calcorder", pdc_integerlist, 0, 1, 1, -2147483647.0, 65535, nullptr, 0},
    {"taborder", pdc_integerlist, 0, 1, 1, -2147483647.0, 65535, nullptr, 0},
    {"layer", pdc_layerhandle, PDC_OPTF_PDF15, 1, 1, 0.0, 0.0, nullptr, 0},
    {"barcode", pdc_stringlist, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 65535, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(create_field_options));

// Field types an option has an effect for; an option not listed has one for all.
struct option_mask
{
    const char *name;
    // A set of fld_ bits tested with & against the field's fieldtype. For "editable" on a text
    // field the result is 0, so the option is dropped with a warning.
    int mask;
};
// Rows are matched by name with strcmp. A name spelt differently from create_field_options would
// match nothing, and the option would then pass for all types without a warning.
constexpr option_mask option_masks[] = {
    {"readonly", pdf_all_fieldtypes & ~fld_pushbutton},
    {"required", pdf_all_fieldtypes & ~fld_pushbutton},
    {"exportable", pdf_all_fieldtypes & ~fld_pushbutton},
    {"editable", fld_combobox},
    {"sorted", lists},
    {"unisonselect", fld_radiobutton},
    {"multiselect", fld_listbox},
    {"commitonselect", lists},
    {"multiline", fld_textfield},
    {"scrollable", fld_textfield},
    {"fileselect", fld_textfield},
    {"password", fld_textfield},
    {"comb", fld_textfield},
    {"richtext", fld_textfield},
    {"spellcheck", fld_combobox | fld_textfield},
    {"toggle", fld_radiobutton},
    {"maxchar", fld_textfield},
    {"topindex", fld_listbox},
    {"buttonstyle", buttons},
    {"lockmode", fld_signature},
    {"fieldnamelist", fld_signature},
    {"itemname", buttons},
    {"itemnamelist", lists},
    {"itemtextlist", lists},
    {"defaultvalue", pdf_all_fieldtypes & ~fld_pushbutton},
    {"currentvalue", pdf_all_fieldtypes & ~fld_pushbutton},
    {"caption", fld_pushbutton},
    {"barcode", fld_textfield},
    {"icon", fld_pushbutton},
    {"iconrollover", fld_pushbutton},
    {"icondown", fld_pushbutton},
    {"position", fld_pushbutton},
    {"fitmethod", fld_pushbutton},
    {"buttonlayout", fld_pushbutton},
    {"captionrollover", fld_pushbutton},
    {"captiondown", fld_pushbutton},
};
// Options whose repetition on radio buttons only keeps the last one.
constexpr const char *radio_options[] = {"readonly", "required", "exportable", "unisonselect",
                                         "toggle", "tooltip"};

// What the take helpers need during one pdf__create_field call. It lives on that call's stack and
// owns nothing it points to.
struct field_ctx
{
    PDF *p;
    pdc_option_result *r;
    // Null until the node exists. take() reads the type through it, so earlier code must query the
    // option result with pdc_get_optvalues instead.
    pdf_field *f;
    const char *typeword; // as passed
    // Used for converting the field's texts. Both come from the document's setting, then the
    // hypertextencoding option, and are replaced by Unicode and 0 when the text format is utf8.
    int enc, codepage;
    // Nonzero sends the rectangle and a given fontsize through the current transformation matrix.
    // It starts from the document's setting and the option of the same name overrides it.
    int usercoords;
};

// The option's values when given; warns 2820 (and 2821 for radio buttons) when it has no
// effect for the field type, and then takes nothing.
int take(field_ctx &c, const char *name, void *buffer, void *values)
{
    // Null targets make this a mere test of presence, so an option that was not given causes no
    // warning and leaves the caller's variable as it was.
    if (pdc_get_optvalues(name, c.r, nullptr, nullptr) == 0)
        return 0;
    // fieldtype rather than type, so that the options of a group are judged by the type of its
    // members. A fieldtype of 0 switches the filter off, since such a group may hold mixed fields.
    int ft = c.f->fieldtype;
    for (const option_mask &m : option_masks)
        if (ft != 0 && strcmp(m.name, name) == 0 && (m.mask & ft) == 0)
        {
            pdc_warning(c.p->pdc, PDF_E_FIELD_OPTION_TYPE_NOT, name, c.typeword, nullptr, nullptr);
            return 0;
        }
    // This looks at type, so the warning comes for a radio button and not for its group, where
    // these options belong. The value is still taken below.
    if (c.f->type == fld_radiobutton)
        for (const char *o : radio_options)
            if (strcmp(o, name) == 0)
                pdc_warning(c.p->pdc, PDF_E_FIELD_OPTION_RADIOBUTTON_FIELDS, name, nullptr, nullptr,
                            nullptr);
    // With null for both targets the call just reports whether the option is there and has an
    // effect, which is how take_texts uses it.
    return pdc_get_optvalues(name, c.r, buffer, values);
}

// The converted strings of a text option, kept with the document; the count, 0 when absent
// or without effect.
int take_texts(field_ctx &c, const char *name, char ***list)
{
    // The type filter has to run first, because the text list is then read straight from the
    // option result, which knows nothing of field types.
    if (take(c, name, nullptr, nullptr) == 0)
        return 0;
    return pdf_get_opt_textlist(c.p, name, c.r, c.enc, c.codepage, nullptr, list, PDC_SAVE_ALLVALUES2);
}

// Returns `old` when the option is absent or without effect. Callers pass the field's present
// value, so a text inherited from the group survives unless the field gives its own.
char *take_text(field_ctx &c, const char *name, char *old)
{
    char **list = nullptr;
    return take_texts(c, name, &list) > 0 ? list[0] : old;
}

// `out` is not touched when there are no values, so an inherited or default colour stays in place.
void take_color(field_ctx &c, const char *name, pdf_coloropt *out)
{
    char **values = nullptr;
    int n = take(c, name, nullptr, &values);
    if (n > 0)
        pdf_parse_coloropt(c.p, name, values, n, color_cmyk, out);
}

// Sets the defaults of a field whose parent has no record to inherit from, such as one directly
// under the root. A field in a group starts from a copy of the group's record instead, so a new
// member of pdf_field may need care in both places.
void init_field(PDF *p, pdf_field *f, int type)
{
    // Everything not set below relies on being zero or null, such as the texts, the index arrays
    // and most flags.
    memset(f, 0, sizeof *f);
    // Here and for the font, layer, icon and structure entries below, -1 means "none yet"; 0 would
    // look like a real handle or number.
    f->objid = -1;
    f->type = f->fieldtype = type;
    // Assumed until join_group accepts the field as a member of a group and clears it.
    f->standalone = 1;
    f->bgcolor.type = color_none;
    f->bordercolor.type = color_none;
    f->linewidth = 1;
    f->dash[0] = f->dash[1] = 3.0;
    f->highlight = 1;
    f->display = 1;
    f->exportable = 1;
    f->scrollable = 1;
    f->spellcheck = 1;
    pdf_init_coloropt(p, &f->fillcolor);
    pdf_init_coloropt(p, &f->strokecolor);
    f->font = -1;
    f->fontobj = -1;
    // With this default a field with "comb" but no "maxchar" gets a warning, as a comb needs a
    // known number of cells.
    f->maxchar = PDF_FIELD_UNLIMITED;
    f->layer = -1;
    f->structparent = -1;
    f->icon = f->iconrollover = f->icondown = -1;
    // The code of "overlaid" in buttonlayout_keylist. It matters for push buttons with both a
    // caption and an icon, since take_options replaces it for the others.
    f->buttonlayout = 6;
    f->fitmethod = 3;
    // The middle of the 0 to 100 range that the position option accepts, in both directions.
    f->position[0] = f->position[1] = 50;
    // Marks an error correction level that was not given. That state can remain for DataMatrix,
    // while parse_barcode refuses it for the other two symbologies.
    f->bc_ecc = -1;
    f->bc_resolution = 300;
    f->bc_xsymwidth = f->bc_xsymheight = -1;
}

// The barcode sub-option list into the field. Raises 1428, 2853, 2855, 2857, 2859 and the
// option errors.
void parse_barcode(field_ctx &c, const char *list)
{
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    pdf_field *f = c.f;
    // The table marks symbology and xsymwidth as required, so both are set once this returns. With
    // its lower limit of 1, xsymwidth can also be used as a divisor below.
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, barcode_options, pdc_true);
    char *caption = nullptr;
    if (pdf_get_opt_textlist(p, "caption", r, c.enc, c.codepage, &caption, nullptr, PDC_SAVE_ALLVALUES2) > 0)
        f->bc_caption = caption;
    pdc_get_optvalues("dataprep", r, &f->bc_dataprep, nullptr);
    // Read ahead of ecc and xsymheight, whose rules depend on it.
    pdc_get_optvalues("symbology", r, &f->bc_symbology, nullptr);
    int sym = f->bc_symbology;
    // PDF417 takes levels 0 to 8 and QRCode 0 to 3, and both must be given one. A level of 5
    // therefore passes for PDF417 and raises for QRCode. For DataMatrix the option may be left out
    // and gets no further check.
    if (pdc_get_optvalues("ecc", r, &f->bc_ecc, nullptr))
    {
        if (sym == 1 && f->bc_ecc > 8)
            pdc_error(pdc, PDF_E_FIELD_SYMBOLOGY_PDF417_ECC, nullptr, nullptr, nullptr, nullptr);
        if (sym == 2 && f->bc_ecc > 3)
            pdc_error(pdc, PDF_E_FIELD_SYMBOLOGY_QRCODE_ECC, nullptr, nullptr, nullptr, nullptr);
    }
    else if (sym != 3)
        pdc_error(pdc, 1428, "ecc", nullptr, nullptr, nullptr);
    pdc_get_optvalues("resolution", r, &f->bc_resolution, nullptr);
    pdc_get_optvalues("xsymwidth", r, &f->bc_xsymwidth, nullptr);
    if (pdc_get_optvalues("xsymheight", r, &f->bc_xsymheight, nullptr))
    {
        // PDF417 needs a height that is a whole multiple of the width, from 1 to 4 times. Width 4
        // and height 12 give ratio 3 and pass; height 10 leaves a remainder of 2 and raises;
        // height 20 divides evenly but raises for ratio 5.
        if (sym == 1)
        {
            if (f->bc_xsymheight % f->bc_xsymwidth != 0)
                pdc_error(pdc, PDF_E_FIELD_RATIO_XSYMHEIGHT_XSYMWIDTH, nullptr, nullptr, nullptr, nullptr);
            int ratio = f->bc_xsymheight / f->bc_xsymwidth;
            if (ratio < 1 || ratio > 4)
                pdc_error(pdc, PDF_E_FIELD_ALLOWED_RANGE_RATIO, nullptr, nullptr, nullptr, nullptr);
        }
        else
        {
            // The other symbologies have no separate height, so the value is dropped again after
            // the warning and the field looks as if it was never given.
            pdc_warning(pdc, 1430, "xsymheight", nullptr, nullptr, nullptr);
            f->bc_xsymheight = -1;
        }
    }
    else if (sym == 1)
        pdc_error(pdc, 1428, "xsymheight", nullptr, nullptr, nullptr);
}

// Returns a zeroed node that knows its parent, while the parent does not know it yet. The caller
// must link it into kids, or nothing will free it.
pdf_fieldnode *new_node(PDF *p, pdf_fieldnode *parent, int isgroup)
{
    auto *n = static_cast<pdf_fieldnode *>(pdc_calloc(p->pdc, sizeof(pdf_fieldnode), "pdf_create_field"));
    n->parent = parent;
    n->isgroup = isgroup;
    return n;
}

// Frees a branch from the leaves up. The kids array owns the nodes, whereas the index merely
// refers to them. Texts such as the tooltip are shared between a group and its members and are
// kept elsewhere, so they are not freed here.
void free_node(pdc_core *pdc, pdf_fieldnode *n)
{
    for (int i = 0; i < n->nkids; ++i)
        free_node(pdc, n->kids[i]);
    pdc_free(pdc, n->kids);
    pdc_avl_delete(n->index);
    pdc_free(pdc, n->name);
    pdc_free(pdc, n->groupnames);
    // Each node owns its two index arrays. That is why a record copied from a group must have
    // these pointers cleared before anything else can happen to the node.
    pdc_free(pdc, n->f.defidx);
    pdc_free(pdc, n->f.curidx);
    pdc_free(pdc, n);
}

// Orders the signature names, where the stored entries are the strings themselves.
int compare_names(const void *a, const void *b)
{
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// One component of a dotted name, pointing into the full name. It is not zero-terminated there,
// hence the length.
struct name_part
{
    const char *start;
    size_t len;
};

// Orders the nodes of one parent by name alone, so two nodes of the same name count as one entry.
// The name must be set before a node is inserted.
int compare_kids(const void *a, const void *b)
{
    return strcmp(static_cast<const pdf_fieldnode *>(a)->name, static_cast<const pdf_fieldnode *>(b)->name);
}

// Compares a stored node with a name component and must give the same order as compare_kids, or
// lookups would take wrong turns in the tree. The stored node is the first argument, so a negative
// result means it sorts before the sought name.
int compare_kid_part(const void *stored, const void *sought)
{
    const char *kn = static_cast<const pdf_fieldnode *>(stored)->name;
    const auto *part = static_cast<const name_part *>(sought);
    int c = strncmp(kn, part->start, part->len);
    if (c != 0)
        return c;
    // The first len characters agree, so the stored name is at least that long and this read stays
    // inside it. For the stored name "ab" and the sought part "a" the character is 'b', so the
    // stored name is longer and sorts after.
    return kn[part->len] != 0 ? 1 : 0;
}

// The kid of `parent` that holds the name now: a written one leaves the name free.
pdf_fieldnode *find_kid(const pdf_fieldnode *parent, const char *start, size_t len)
{
    // A parent has no index until its first kid is entered, so a missing one simply means there
    // are no names yet.
    if (parent->index == nullptr)
        return nullptr;
    name_part part = {start, len};
    auto *first = static_cast<pdf_fieldnode *>(pdc_avl_find_cmp(parent->index, &part, compare_kid_part));
    // The tree entry is the first node that ever had the name, and its `latest` leads to the
    // newest. If that one is retired, the name counts as free and may be used again.
    if (first == nullptr || first->latest->retired)
        return nullptr;
    return first->latest;
}

// Enters a named kid into its parent's index. Raises 1000.
void index_kid(PDF *p, pdf_fieldnode *parent, pdf_fieldnode *kid)
{
    // Made on demand, so plain fields, which have no kids, never carry a tree.
    if (parent->index == nullptr)
        parent->index = pdc_avl_new(p->pdc, compare_kids, p->pdc);
    // For a new name the entry is the kid itself, which then points to itself. For a reused name
    // it is the older node, whose `latest` moves on to the new kid, so find_kid sees the newest
    // holder.
    auto *first = static_cast<pdf_fieldnode *>(pdc_avl_insert(parent->index, kid));
    first->latest = kid;
}

// Creates the form on first use. pdf_get_formstate, in contrast, just reports it and may return
// null.
pdf_formstate *form_of(PDF *p)
{
    pdf_interactive_state *st = pdf_inter_state(p);
    if (st->form == nullptr)
    {
        auto *fs = static_cast<pdf_formstate *>(pdc_calloc(p->pdc, sizeof(pdf_formstate), "pdf_create_field"));
        // Attached before the root is allocated, so that a raise in new_node leaves a state that
        // cleanup can still find. Cleanup allows for the missing root.
        st->form = fs;
        fs->root = new_node(p, nullptr, 1);
    }
    return st->form;
}

// Resolves the dotted name: the branch the last component goes under. Raises 2840, 2842,
// 2844.
pdf_fieldnode *resolve(PDF *p, pdf_fieldnode *root, const char *name, const char **last)
{
    pdc_core *pdc = p->pdc;
    // Walks down one component per turn. For "a.b.c" it needs the groups "a" and then "b" to
    // exist, makes sure "b" has no kid "c", and returns the node of "b" with *last at "c". A name
    // without dots returns the root.
    pdf_fieldnode *cur = root;
    const char *start = name;
    for (;;)
    {
        const char *dot = strchr(start, '.');
        size_t len = dot != nullptr ? (size_t)(dot - start) : strlen(start);
        pdf_fieldnode *found = find_kid(cur, start, len);
        // Needed for the error texts, where at most 256 characters of the component are shown. The
        // lookup above uses the full length.
        const char *comp = pdc_errprintf(pdc, "%.*s", (int)(len > 256 ? 256 : len), start);
        if (dot == nullptr)
        {
            // The last component has to be new under its parent, for fields and groups alike.
            if (found != nullptr)
                pdc_error(pdc, PDF_E_FIELD_INVALID_PATHNAME_NAME_ALREADY, pdc_errprintf(pdc, "%.256s", name),
                          comp, nullptr, nullptr);
            *last = start;
            // *last points into `name`, so it is valid as long as the caller keeps that string.
            return cur;
        }
        // Groups on the way are not created implicitly: each has to exist before a field can be
        // named inside it.
        if (found == nullptr)
            pdc_error(pdc, PDF_E_FIELD_INVALID_PATHNAME_NAME_NOT, pdc_errprintf(pdc, "%.256s", name),
                      comp, nullptr, nullptr);
        // A plain field can't have kids, so "a.b" is refused when "a" is a text field.
        if (!found->isgroup)
            pdc_error(pdc, PDF_E_FIELD_INVALID_PATHNAME_NOT, pdc_errprintf(pdc, "%.256s", name), comp,
                      nullptr, nullptr);
        cur = found;
        start = dot + 1;
    }
}

// Room for one more kid.
void reserve_kid(PDF *p, pdf_fieldnode *parent)
{
    // Grows to 5, 10, 20 and so on. Callers do this before allocating the kid, so that linking the
    // new node into the array can no longer fail.
    if (parent->nkids == parent->capkids)
    {
        int cap = parent->capkids == 0 ? 5 : parent->capkids * 2;
        parent->kids = static_cast<pdf_fieldnode **>(pdc_realloc(
            p->pdc, parent->kids, pdc_mul_size(p->pdc, (size_t)cap, sizeof(pdf_fieldnode *), "pdf_create_field"),
            "pdf_create_field"));
        // Raised after the reallocation went through, so the recorded capacity never exceeds the
        // real one.
        parent->capkids = cap;
    }
}

// Room for one more text in the form's pool. Raises 1000.
void reserve_string(PDF *p, pdf_formstate *fs)
{
    pdc_grow(p->pdc, &fs->strings, &fs->capstrings, (size_t)fs->nstrings + 1, "pdf_create_field");
}

// A copy of `text` owned by the form. Raises 1000.
char *keep_string(PDF *p, pdf_formstate *fs, const char *text)
{
    // The slot comes first: if growing the pool raised after the copy was made, nobody would own
    // the copy.
    reserve_string(p, fs);
    char *copy = pdc_strdup(p->pdc, text);
    fs->strings[fs->nstrings++] = copy;
    // The pool frees the copy in pdf_cleanup_formfields, so callers may keep the pointer for the
    // life of the form but must not free it.
    return copy;
}

// Group membership of a new field under `parent`. Raises 2822, 2846, 2848.
void join_group(PDF *p, pdf_fieldnode *parent, pdf_field *f, const char *typeword, const char *name)
{
    pdc_core *pdc = p->pdc;
    // A radio button makes sense as one of several, so it needs a parent that is a real group and
    // not the root.
    if (f->type == fld_radiobutton && !parent->hasrecord)
        pdc_error(pdc, PDF_E_FIELD_REQUIRED_GROUP_MISSING, name, nullptr, nullptr, nullptr);
    // Groups nested in groups, and fields directly under the root, are no members. They stay
    // standalone, and a lone check box keeps the Unicode mark on itself, as there is no group to
    // carry it.
    if (f->type == fld_group || !parent->hasrecord)
    {
        if (f->type == fld_checkbox && f->itemname != nullptr && pdf_text_needs_unicode(p, f->itemname))
            f->unicodenames = 1;
        return;
    }
    pdf_field *g = &parent->f;
    // A group with fieldtype 0 takes fields of different types, and these stay standalone. Radio
    // buttons go on to the next test, where 0 does not equal their type, so they are refused.
    if (g->fieldtype == 0 && f->type != fld_radiobutton)
        return;
    if (g->fieldtype != f->type)
        pdc_error(pdc, PDF_E_FIELD_TYPE_NOT_MATCH, typeword, name,
                  pdc_get_keyword(g->fieldtype, pdf_grouptype_keylist), nullptr);
    // The name may come from the field's own option or from the group's record it was copied from,
    // as both end up in itemname.
    int has = f->itemname != nullptr;
    // The first button of a group decides whether the buttons have item names, and the later ones
    // must do the same. With kidindex still 0 there is nothing to compare with yet.
    if ((f->type & buttons) && g->kidindex > 0 && g->itemnames != has)
        pdc_error(pdc, PDF_E_FIELD_EITHER_ALL_NONE, nullptr, nullptr, nullptr, nullptr);
    g->itemnames = has;
    // Stays set once one member needs it, so a single Unicode name switches the whole group.
    if (g->itemnames && pdf_text_needs_unicode(p, f->itemname))
        g->unicodenames = 1;
    // On a group kidindex counts the members, on a member it is the position from 0. The third
    // member gets 2 and leaves the group at 3.
    f->kidindex = g->kidindex++;
    f->standalone = 0;
}

// The item indices of a list box value ("0 2"): a new array of *n entries. Raises 1404
// and 1410.
int *parse_indices(PDF *p, const char *option, const char *value, int *n)
{
    pdc_core *pdc = p->pdc;
    size_t len = strlen(value);
    // Enough for the densest input, single digits with one blank between: "0 2 4" has 5 characters
    // and gives 5 / 2 + 1 = 3 entries. An empty value still gets room for one.
    int *idx = static_cast<int *>(
        pdc_calloc(pdc, pdc_mul_size(pdc, len / 2 + 1, sizeof(int), "pdf_create_field"), "pdf_create_field"));
    int count = 0;
    // The step is missing from the loop head because the body moves i itself, past one separator
    // or past a whole number.
    for (size_t i = 0; i < len;)
    {
        if (value[i] == ' ' || value[i] == '\t')
        {
            ++i;
            continue;
        }
        size_t start = i;
        long v = 0;
        bool ok = true;
        // Runs to the end of the word even after a bad character, so that the message can show the
        // whole word. The test on v stops the sum from overflowing: it can reach 81919 at most,
        // and any digit after that is refused.
        for (; i < len && value[i] != ' ' && value[i] != '\t'; ++i)
        {
            if (value[i] < '0' || value[i] > '9' || v > 8191)
                ok = false;
            else
                v = v * 10 + (value[i] - '0');
        }
        // 8191 is the highest index and also the highest number of entries, so "8191" is taken,
        // while "8192" and "1a" raise 1410 and one entry too many raises 1404.
        if (!ok || v > 8191 || count == 8191)
        {
            const char *shown = pdc_errprintf(pdc, "%.*s", (int)(i - start > 64 ? 64 : i - start), value + start);
            // The array does not belong to the node yet, so it has to be freed before the raise.
            // The text for the message was copied beforehand.
            pdc_free(pdc, idx);
            if (count == 8191)
                pdc_error(pdc, 1404, option, "8191", nullptr, nullptr);
            pdc_error(pdc, 1410, option, shown, nullptr, nullptr);
        }
        idx[count++] = (int)v;
    }
    *n = count;
    // The caller owns the array. list_indices hands it to the node, where free_node releases it.
    return idx;
}

// The selected items of a list box from its values: index lists owned by the node.
void list_indices(PDF *p, pdf_fieldnode *node)
{
    // Must run after take_options, which settles the values and may shorten the item list that the
    // indices are checked against. Values inherited from a group are parsed again, giving each
    // node its own arrays.
    pdf_field *f = &node->f;
    if (f->defaultvalue != nullptr)
        f->defidx = parse_indices(p, "defaultvalue", f->defaultvalue, &f->ndefidx);
    if (f->currentvalue != nullptr)
        f->curidx = parse_indices(p, "currentvalue", f->currentvalue, &f->ncuridx);
    const int *lists[2] = {f->defidx, f->curidx};
    const int counts[2] = {f->ndefidx, f->ncuridx};
    const char *names[2] = {"defaultvalue", "currentvalue"};
    // Indices count from 0, so with 3 items "0 2" is fine and "3" gives a warning. The index is
    // reported but stays in the list.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < counts[k]; ++i)
            if (lists[k][i] >= f->nitemtexts)
                pdc_warning(p->pdc, PDF_E_FIELD_OPTION_INVALID_LIST, names[k],
                            pdc_errprintf(p->pdc, "%d", lists[k][i]), nullptr, nullptr);
}

// The font of a field: marked used and listed for the form's resources.
void prepare_font(PDF *p, pdf_formstate *fs, pdf_field *f, const char *typeword)
{
    pdf_font *font = pdf_get_font(p, f->font);
    // The marks of check boxes and radio buttons are expected from this font. Another one is
    // reported, yet still used.
    if ((f->type & buttons) && strcmp(font->ft.name != nullptr ? font->ft.name : "", "ZapfDingbats") != 0)
        pdc_warning(p->pdc, PDF_E_FIELD_OPTION_TYPE_NOT, "font", typeword, nullptr, nullptr);
    // a viewer writes a field's text in codes of the font: glyph ids of a CID font and the
    // codes of a TrueType font's own table become a font of its name for field text, and
    // the codes of other 8-bit encodings those of PDFDocEncoding, which the form's
    // resources name
    int enc = font->ft.enc;
    // True for pdc_custom and for each encoding numbered 0 or higher except pdc_pdfdoc, whose
    // codes already are the wanted ones.
    bool eightbit = enc == pdc_custom || (enc >= 0 && enc != pdc_pdfdoc);
    const char *encoding = nullptr;
    if (enc == pdc_glyphid && font->ft.m.type == fnt_CIDFontType2)
        encoding = "winansi";
    else if (enc == pdc_builtin && font->ft.m.type == fnt_TrueType)
        encoding = "builtin";
    else if (eightbit && font->ft.outenc == pdc_glyphid)
        // written with glyph ids, so a copy would be no simple font either
        encoding = "pdfdoc";
    else if (eightbit)
    {
        // The field switches to another handle, so the record has to be looked up again before its
        // flags are changed below.
        f->font = pdf_get_pdfdoc_variant(p, f->font);
        font = pdf_get_font(p, f->font);
    }
    // A font that already was loaded as a field font is used as it is, which keeps this from
    // deriving one from another.
    if (encoding != nullptr && !font->opt.fieldfont)
    {
        char opts[64];
        // Embedding follows the font the caller chose. Subsetting is off because text typed later
        // may need characters the document itself never used. The exception policy makes a failed
        // load raise, so the handle below is a valid one.
        snprintf(opts, sizeof opts, "fieldfont %sembedding nosubsetting errorpolicy=exception",
                 font->opt.embedding ? "" : "no");
        // Copied out of the font record, and the record is fetched anew after the load, so nothing
        // here depends on the record staying in place while another font is added.
        char name[256];
        snprintf(name, sizeof name, "%s", font->apiname != nullptr ? font->apiname : "");
        f->font = pdf__load_font(p, name, encoding, opts);
        font = pdf_get_font(p, f->font);
    }
    // One object number for the whole document, reserved when the first font is prepared for a
    // field.
    if (p->encoding_id == -1)
        p->encoding_id = pdc_alloc_id(p->out);
    font->usage |= PDF_FONT_FIELD;
    pdf_mark_font_used(p, f->font);
    // Each handle is listed once, however many fields use it. The two arrays run in parallel:
    // entry i of fontobjs is the object number of the font in entry i of fonts.
    for (int i = 0; i < fs->nfonts; ++i)
        if (fs->fonts[i] == f->font)
        {
            f->fontobj = fs->fontobjs[i];
            return;
        }
    // Both arrays share one capacity, which is raised after both have grown. If the second
    // reallocation raises, the first array is merely larger than recorded.
    if (fs->nfonts == fs->capfonts)
    {
        int cap = fs->capfonts == 0 ? 4 : fs->capfonts * 2;
        size_t size = pdc_mul_size(p->pdc, (size_t)cap, sizeof(int), "pdf_create_field");
        fs->fonts = static_cast<int *>(pdc_realloc(p->pdc, fs->fonts, size, "pdf_create_field"));
        fs->fontobjs = static_cast<int *>(pdc_realloc(p->pdc, fs->fontobjs, size, "pdf_create_field"));
        fs->capfonts = cap;
    }
    fs->fonts[fs->nfonts] = f->font;
    fs->fontobjs[fs->nfonts] = font->obj_id;
    ++fs->nfonts;
    f->fontobj = font->obj_id;
}

// Keeps the page's fields sorted by tab order as they are added. The entries refer to nodes that
// belong to the form's tree.
void insert_pagefield(PDF *p, pdf_fieldnode *node, int taborder)
{
    pdf_annot_list *list = pdf_get_page_annots(p);
    // The page gets its list with the first field or annotation. It is attached before anything is
    // put in, so the page already owns it if a later allocation raises.
    if (list == nullptr)
    {
        list = static_cast<pdf_annot_list *>(pdc_calloc(p->pdc, sizeof(pdf_annot_list), "pdf_create_field"));
        pdf_set_page_annots(p, list);
    }
    if (list->fields == nullptr)
        list->fields = static_cast<pdf_pagefields *>(
            pdc_calloc(p->pdc, sizeof(pdf_pagefields), "pdf_create_field"));
    pdf_pagefields *pf = list->fields;
    pdc_grow(p->pdc, &pf->items, &pf->cap, (size_t)pf->n + 1, "pdf_create_field");
    // Searches from the end, as new fields usually go last. Because the test is strict, equal
    // values keep the order of creation: adding 20 to 10, 20, 30 puts the new entry after the old
    // 20.
    int at = pf->n;
    while (at > 0 && pf->items[at - 1].taborder > taborder)
        --at;
    memmove(&pf->items[at + 1], &pf->items[at], (size_t)(pf->n - at) * sizeof(pdf_pagefield));
    pf->items[at] = {node, taborder};
    ++pf->n;
    // Starts at 0 and just rises, so negative tab orders do not lower the default that
    // pdf__create_field derives from it.
    if (taborder > pf->maxtab)
        pf->maxtab = taborder;
}

// Sorted in the same way as the page's fields, but for the whole form and by object number, so the
// field's number must have been allocated before.
void insert_calc(PDF *p, pdf_formstate *fs, int objid, int order)
{
    pdc_grow(p->pdc, &fs->calc, &fs->capcalc, (size_t)fs->ncalc + 1, "pdf_create_field");
    int at = fs->ncalc;
    while (at > 0 && fs->calc[at - 1].order > order)
        --at;
    memmove(&fs->calc[at + 1], &fs->calc[at], (size_t)(fs->ncalc - at) * sizeof(pdf_calcfield));
    fs->calc[at] = {objid, order};
    ++fs->ncalc;
    if (order > fs->maxcalc)
        fs->maxcalc = order;
}

// Moves the options into the record, which already holds defaults or the group's values; an absent
// option changes nothing. The order counts: borderstyle comes before dasharray, highlight before
// the icons and captions, itemname before join_group, and the item lists before topindex.
void take_options(field_ctx &c, pdf_formstate *fs, pdf_fieldnode *node, pdf_fieldnode *parent,
                  const char *name)
{
    PDF *p = c.p;
    pdc_core *pdc = p->pdc;
    pdf_field *f = c.f;
    pdc_option_result *r = c.r;
    // For a group this is the type of its future members, while f->type still says group. Tests
    // that should hold for the group too use ft, the others f->type.
    int ft = f->fieldtype;
    int v = 0;
    double d[2];

    if (take(c, "font", &v, nullptr))
        f->font = v;
    // Asked directly and not through take(), which would give its warnings here and again when the
    // captions are read below.
    bool captions = pdc_get_optvalues("caption", r, nullptr, nullptr) ||
                    pdc_get_optvalues("captionrollover", r, nullptr, nullptr) ||
                    pdc_get_optvalues("captiondown", r, nullptr, nullptr);
    // The font may also come from the group's record. As the test uses ft, a group of text fields
    // or lists needs a font itself.
    if (f->font == -1 && ((ft & (lists | fld_textfield)) || (ft == fld_pushbutton && captions)))
        pdc_error(pdc, PDF_E_FIELD_FONT_NOT_SPECIFIED, name, nullptr, nullptr, nullptr);
    // A group just passes its font on. It is prepared for each field that uses it, so a group
    // without fields adds nothing to the form's font list.
    if (f->font != -1 && f->type != fld_group)
        prepare_font(p, fs, f, c.typeword);
    else if (f->type != fld_group && (ft & buttons))
        fs->dingbats = 1;

    take_color(c, "backgroundcolor", &f->bgcolor);
    take_color(c, "bordercolor", &f->bordercolor);
    take(c, "linewidth", &f->linewidth, nullptr);
    take(c, "borderstyle", &f->borderstyle, nullptr);
    // Read after borderstyle, which decides whether it matters. The values are kept even after the
    // warning. A single value serves for both lengths: 4 becomes 4 and 4.
    int n = take(c, "dasharray", d, nullptr);
    if (n > 0)
    {
        if (f->borderstyle != 1)
            pdc_warning(pdc, 1430, "dasharray", nullptr, nullptr, nullptr);
        f->dash[0] = d[0];
        f->dash[1] = n == 2 ? d[1] : d[0];
    }
    take(c, "highlight", &f->highlight, nullptr);
    take(c, "orientate", &f->orientate, nullptr);
    take(c, "display", &f->display, nullptr);

    // Options that copy straight into one flag. A new one needs a row here and in
    // create_field_options, plus one in option_masks if it does not suit all types.
    struct
    {
        const char *name;
        int *flag;
    } const booleans[] = {
        {"readonly", &f->readonly},     {"required", &f->required},   {"exportable", &f->exportable},
        {"locked", &f->locked},         {"editable", &f->editable},   {"sorted", &f->sorted},
        {"unisonselect", &f->unisonselect}, {"multiselect", &f->multiselect},
        {"commitonselect", &f->commitonselect}, {"multiline", &f->multiline},
        {"scrollable", &f->scrollable}, {"spellcheck", &f->spellcheck}, {"fileselect", &f->fileselect},
        {"password", &f->password},     {"toggle", &f->toggle},       {"comb", &f->comb},
        {"richtext", &f->richtext}};
    for (const auto &b : booleans)
        take(c, b.name, b.flag, nullptr);
    take(c, "maxchar", &f->maxchar, nullptr);
    // Checked after the flags and maxchar, which it depends on. An inherited comb is not reported
    // again, as the option must be in this call's list; the flag itself stays set.
    if (f->comb && pdc_get_optvalues("comb", r, nullptr, nullptr) &&
        (f->multiline || f->fileselect || f->password || f->maxchar == PDF_FIELD_UNLIMITED))
        pdc_warning(pdc, 1430, "comb", nullptr, nullptr, nullptr);

    int isdefault = 0;
    take(c, "isdefault", &isdefault, nullptr);
    // The first node created becomes the default, and each later one with isdefault replaces it.
    if (isdefault || fs->deffield == nullptr)
        fs->deffield = node;

    take_color(c, "fillcolor", &f->fillcolor);
    take_color(c, "strokecolor", &f->strokecolor);
    // Scaled just when given here: a size inherited from a group went through the matrix when the
    // group was made and must not be scaled twice.
    if (take(c, "fontsize", d, nullptr))
        f->fontsize = c.usercoords ? pdc_transform_scalar(pdf_current_ctm(p), d[0]) : d[0];
    // a rich-text style names its size
    if (f->richtext && f->fontsize == 0)
    {
        pdc_error(pdc, PDF_E_FIELD_FONTSIZE_0_NOT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    take(c, "charspacing", &f->charspacing, nullptr);
    take(c, "alignment", &f->alignment, nullptr);
    take(c, "topindex", &f->topindex, nullptr);
    take(c, "lockmode", &f->lockmode, nullptr);
    char **list = nullptr;
    n = take_texts(c, "fieldnamelist", &list);
    if (n > 0)
    {
        f->fieldnames = list;
        f->nfieldnames = n;
    }
    // These are the include and exclude modes, which say nothing without names. Names inherited
    // from the group are enough.
    if (f->type == fld_signature && f->nfieldnames == 0 && (f->lockmode == 2 || f->lockmode == 3))
        pdc_error(pdc, PDF_E_FIELD_OPTION_NOT_SPECIFIED, "fieldnamelist", name, nullptr, nullptr);
    take(c, "buttonstyle", &f->buttonstyle, nullptr);

    f->tooltip = take_text(c, "tooltip", f->tooltip);
    f->submitname = take_text(c, "submitname", f->submitname);
    f->itemname = take_text(c, "itemname", f->itemname);

    // Has to follow itemname, because the group checks whether its buttons agree on having one.
    join_group(p, parent, f, c.typeword, name);

    n = take_texts(c, "itemnamelist", &list);
    if (n > 0)
    {
        f->itemnamelist = list;
        f->nitemnames = n;
    }
    n = take_texts(c, "itemtextlist", &list);
    if (n > 0)
    {
        f->itemtextlist = list;
        f->nitemtexts = n;
    }
    // A group of lists may leave the items to its members; an actual list field must have them by
    // now, its own or inherited.
    if (f->type != fld_group && (ft & lists))
    {
        if (f->nitemtexts == 0)
            pdc_error(pdc, PDF_E_FIELD_OPTION_NOT_SPECIFIED, "itemtextlist", name, nullptr, nullptr);
        // Names and texts belong together by position, so both are cut to the shorter list: 3
        // names and 5 texts leave 3 of each.
        if (f->nitemnames > 0 && f->nitemnames != f->nitemtexts)
        {
            pdc_warning(pdc, PDF_E_FIELD_OPTIONS_ITEMNAMELIST_ITEMTEXTLIST, nullptr, nullptr, nullptr,
                        nullptr);
            f->nitemnames = f->nitemtexts = f->nitemnames < f->nitemtexts ? f->nitemnames : f->nitemtexts;
        }
        // Tested after the cut above, so it compares with the final count. With 3 items a topindex
        // of 4 is reported and becomes 0.
        if (f->topindex >= f->nitemtexts)
        {
            if (f->topindex > 0)
                pdc_warning(pdc, PDF_E_FIELD_OPTION_INVALID_LIST, "itemtextlist",
                            pdc_errprintf(pdc, "%d", f->topindex), nullptr, nullptr);
            f->topindex = 0;
        }
    }
    f->defaultvalue = take_text(c, "defaultvalue", f->defaultvalue);
    f->currentvalue = take_text(c, "currentvalue", f->currentvalue);
    take(c, "buttonlayout", &f->buttonlayout, nullptr);
    take(c, "fitmethod", &f->fitmethod, nullptr);
    // One value is used for both directions, as with dasharray.
    n = take(c, "position", d, nullptr);
    if (n > 0)
    {
        pdc_get_position_values(p->pdc, d, n);
        f->position[0] = d[0];
        f->position[1] = n == 2 ? d[1] : d[0];
    }
    // rollover and down states only show with the push highlight
    struct
    {
        const char *name;
        int *id;
    } const icons[] = {{"icon", &f->icon}, {"iconrollover", &f->iconrollover}, {"icondown", &f->icondown}};
    for (const auto &ic : icons)
        if (take(c, ic.name, &v, nullptr))
        {
            // The code 3 is the push highlight. Without it the icon is reported but still stored;
            // the plain icon shows in any case and is exempt.
            if (ic.id != &f->icon && f->highlight != 3)
                pdc_warning(pdc, PDF_E_FIELD_OPTION_TYPE_EFFECT, ic.name, c.typeword, nullptr, nullptr);
            *ic.id = pdf_get_image_xobject(p, v);
        }
    f->caption = take_text(c, "caption", f->caption);
    static const char *const rollcaptions[] = {"captionrollover", "captiondown"};
    // The type test avoids a second warning: for other types take() already reports the option as
    // having no effect. The captions are stored even when the highlight does not fit.
    for (const char *cap : rollcaptions)
        if (pdc_get_optvalues(cap, r, nullptr, nullptr) && f->highlight != 3 && ft == fld_pushbutton)
            pdc_warning(pdc, PDF_E_FIELD_OPTION_TYPE_EFFECT, cap, c.typeword, nullptr, nullptr);
    f->captionrollover = take_text(c, "captionrollover", f->captionrollover);
    f->captiondown = take_text(c, "captiondown", f->captiondown);
    // Needs a caption or an icon, its own or inherited; the rollover and down variants do not
    // count. The layout is forced when one of the two is missing, so the buttonlayout option
    // applies when both are there.
    if (f->type == fld_pushbutton)
    {
        if (f->caption == nullptr && f->icon == -1)
            pdc_error(pdc, PDF_E_FIELD_NO_CAPTION_ICON, name, nullptr, nullptr, nullptr);
        if (f->caption == nullptr)
            f->buttonlayout = 1;
        else if (f->icon == -1)
            f->buttonlayout = 0;
    }
}
} // namespace

// Returns null as long as no field or group has been created, so callers must expect that.
pdf_formstate *pdf_get_formstate(PDF *p)
{
    return pdf_inter_state(p)->form;
}

// Creates a field or a group. Arguments and name are checked first, then the node joins the tree,
// takes over its group's record or the defaults, and reads its options. After that it gets its
// rectangle and object number and enters the page's tab order, the calculation order and the
// structure tree. Anything allocated has an owner before the next step that may raise.
void pdf__create_field(PDF *p, double llx, double lly, double urx, double ury, const char *name,
                       int len, const char *type, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_check_scope(p, pdf_state_page, pdc_true);
    if (p->pdfa != 0)
        pdc_error(pdc, PDF_E_PDFA_FORM_FIELDS_NOT, nullptr, nullptr, nullptr, nullptr);
    if (name == nullptr)
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
    if (len < 0 || len > 65535)
        pdc_error(pdc, 1117, "len", pdc_errprintf(pdc, "%d", len), nullptr, nullptr);
    int t = pdc_get_required_keycode(pdc, "type", type, pdf_fieldtype_keylist);
    if (t == PDC_KEY_NOTFOUND)
        return;
    // Shortened for messages; the warnings about unsuitable options show the type as the caller
    // wrote it.
    const char *typeword = pdc_errprintf(pdc, "%.64s", type);
    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, create_field_options, pdc_true);

    // The field pointer is still null, so until the node exists the options are read directly and
    // not with take().
    field_ctx c = {p, r, nullptr, typeword, 0, 0, p->usercoordinates};
    pdc_get_optvalues("usercoordinates", r, &c.usercoords, nullptr);
    // Three sources in rising priority: the document's setting, the hypertextencoding option, and
    // the utf8 format, which overrides both.
    c.enc = pdf_global_hypertextencoding(p, &c.codepage);
    if (pdc_get_optvalues("hypertextencoding", r, nullptr, nullptr))
        c.enc = pdf_get_hypertextencoding_opt(p, r, &c.codepage, pdc_true);
    // the field's texts (tooltip, values, captions) are hypertext like its name: in the
    // format utf8 they are UTF-8, which the text lists read with Unicode and no code page
    int format = p->hypertextformat;
    if (pdc_get_optvalues("hypertextformat", r, &format, nullptr))
        format = pdf_check_hypertextformat(p, format);
    if (format == pdc_tf_utf8)
    {
        c.enc = pdc_unicode;
        c.codepage = 0;
    }

    // the converted name goes straight into the form's pool: nothing to leak on a raise
    pdf_formstate *fs = form_of(p);
    reserve_string(p, fs);
    int outlen = 0;
    char *fullname = pdf_nav_convert_text(p, name, len, r, &outlen);
    if (fullname == nullptr)
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
    fs->strings[fs->nstrings++] = fullname;
    if (*fullname == 0)
        pdc_error(pdc, 1100, "name", nullptr, nullptr, nullptr);
    const char *shown = pdc_errprintf(pdc, "%.256s", fullname);
    if (p->compatibility < 15 * 10 && pdf_text_needs_unicode(p, fullname))
        pdc_error(pdc, PDF_E_FIELD_INVALID_NAME_UNICODE, shown, pdc_get_pdfversion(p->compatibility), nullptr,
                  nullptr);
    // Refuses ".a", "a." and "a..b", so resolve() never meets an empty component. The name is
    // known not to be empty here, which makes the access to its last character valid.
    if (fullname[strlen(fullname) - 1] == '.' || fullname[0] == '.' || strstr(fullname, "..") != nullptr)
        pdc_error(pdc, 1110, "name", shown, nullptr, nullptr);

    const char *last = nullptr;
    pdf_fieldnode *parent = resolve(p, fs->root, fullname, &last);
    // Signature names are kept apart from the tree by their full dotted name. The tree frees a
    // name once its field is retired, but a signature name can't be used twice in the same form.
    if (t == fld_signature)
    {
        if (fs->signames == nullptr)
            fs->signames = pdc_avl_new(pdc, compare_names, pdc);
        if (pdc_avl_find(fs->signames, fullname) != nullptr)
            pdc_error(pdc, PDF_E_FIELD_INVALID_NAME_SIGNATURE, shown, nullptr, nullptr, nullptr);
        // the pool owns the key, so a failed insertion leaks nothing
        pdc_avl_insert(fs->signames, keep_string(p, fs, fullname));
    }

    // the branch joins the tree at once: the tree frees it whatever fails below
    reserve_kid(p, parent);
    pdf_fieldnode *node = new_node(p, parent, t == fld_group);
    parent->kids[parent->nkids++] = node;
    node->name = pdc_strdup(pdc, last);
    // Comes after the name is set, since the index orders the nodes by it.
    index_kid(p, parent, node);
    node->hasrecord = 1;
    pdf_field *f = &node->f;
    // Inheritance works by copying the group's whole record, after which the options overwrite
    // what the field states itself. Texts can be shared this way because no node owns them.
    // Whatever identifies one field or belongs to one node has to be reset here.
    if (parent->hasrecord)
    {
        *f = parent->f;
        f->objid = -1;
        // Without this the node and its group would point to the same arrays, and free_node would
        // free them twice.
        f->defidx = f->curidx = nullptr;
        f->ndefidx = f->ncuridx = 0;
        // In the copied record this is the group's member count, not a position.
        f->kidindex = 0;
        f->itemnames = f->unicodenames = 0;
        f->standalone = 1;
        f->structparent = -1;
    }
    else
        init_field(p, f, t);
    // Needed on both paths, as the copied record still has the type and fieldtype of the group.
    f->type = f->fieldtype = t;
    c.f = f;
    // The option describes the members of a group. The call has already stored the value when t is
    // tested, so for a plain field it is put back.
    if (pdc_get_optvalues("fieldtype", r, &f->fieldtype, nullptr) && t != fld_group)
    {
        pdc_warning(pdc, PDF_E_FIELD_OPTION_TYPE_NOT, "fieldtype", typeword, nullptr, nullptr);
        f->fieldtype = t;
    }
    take_options(c, fs, node, parent, shown);

    char **s = nullptr;
    int calc = 0;
    if (pdc_get_optvalues("action", r, nullptr, &s))
    {
        // Copied into the pool because the record keeps the text, while s[0] belongs to the parsed
        // options. The parser's result decides whether the field joins the calculation order.
        f->action = keep_string(p, fs, s[0]);
        calc = pdf_parse_event_optlist(p, pdf_event_field, nullptr, f->action);
    }
    pdc_get_optvalues("layer", r, &f->layer, nullptr);
    // Steps of 10 leave gaps: two fields without the option get 10 and 20, and a later one with
    // calcorder 15 goes between them.
    int calcorder = fs->maxcalc + 10;
    if (pdc_get_optvalues("calcorder", r, &calcorder, nullptr) && !calc)
        pdc_warning(pdc, 1430, "calcorder", nullptr, nullptr, nullptr);
    pdf_annot_list *annots = pdf_get_page_annots(p);
    // The same steps of 10, but counted for each page; a page without fields starts at 10.
    int taborder = (annots != nullptr && annots->fields != nullptr ? annots->fields->maxtab : 0) + 10;
    if (pdc_get_optvalues("taborder", r, &taborder, nullptr) && t == fld_group)
        pdc_warning(pdc, 1430, "taborder", nullptr, nullptr, nullptr);
    if (take(c, "barcode", nullptr, &s))
    {
        // Set after the flags were read, so a barcode field is read-only even if the options say
        // otherwise.
        f->readonly = 1;
        parse_barcode(c, s[0]);
    }
    if (t == fld_listbox)
        list_indices(p, node);

    if (f->fieldtype != 0)
    {
        f->rect = {llx, lly, urx, ury};
        // Without user coordinates the corners are taken as given.
        if (c.usercoords)
            pdc_rect_transform(pdf_current_ctm(p), &f->rect, nullptr);
        // refused before the field joins the page
        pdf_check_annot_rect(p, &f->rect);
    }
    // Allocated once the options and the rectangle are accepted. The calculation order and the
    // structure tree below both need the number; until now objid was -1.
    f->objid = pdc_alloc_id(p->out);
    // A group has no appearance on the page, so it has no place in the tab order.
    if (t != fld_group)
        insert_pagefield(p, node, taborder);
    if (calc)
        insert_calc(p, fs, f->objid, calcorder);

    // -1 means that no structure item was opened here, so none is closed at the end.
    int item = -1;
    if (pdc_get_optvalues("tag", r, nullptr, &s))
    {
        if (t == fld_group)
            pdc_error(pdc, 1400, "tag", nullptr, nullptr, nullptr);
        // Opened before the checks below, so that the new item is the active one when the field's
        // parent is tested and the reference is added.
        item = pdf__begin_item(p, "", pdc_strdup_tmp(pdc, s[0]));
    }
    // the Form element around the field takes the widget's box
    if (t != fld_group && pdf_tagged_is_active(p))
        pdf_tagged_update_item_bbox(p, &f->rect, nullptr);
    if (t != fld_group && pdf_tagged_is_active(p) && !pdf_tagged_check_annot_parent(p, 6))
    {
        const char *active = pdf_get_activeitemname(p);
        pdc_error(pdc, 3096, active != nullptr ? active : "", "form field", shown, nullptr);
    }
    // Applies to groups too. A tooltip inherited from the group satisfies it, an empty one does
    // not.
    if (p->pdfua == 1 && (f->tooltip == nullptr || *f->tooltip == 0))
        pdc_error(pdc, PDF_E_PDFUA_FORM_FIELD_GROUP, shown, "tooltip", nullptr, nullptr);
    // Links the field's object with the active structure item, so it has to happen before the item
    // is closed.
    if (t != fld_group)
        f->structparent = pdf_tagged_add_object_ref(p, 6, f->objid, shown, nullptr);
    if (item != -1)
        pdf__end_item(p, item);
}

void pdf__create_fieldgroup(PDF *p, const char *name, int len, const char *optlist)
{
    // Groups take the same path as fields, with an empty rectangle and the type keyword "group".
    pdf__create_field(p, 0, 0, 0, 0, name, len, "group", optlist);
}

// Frees the list alone. The nodes it refers to belong to the form's tree and may outlive the page.
void pdf_free_page_fields(PDF *p, pdf_pagefields *list)
{
    if (list == nullptr)
        return;
    pdc_free(p->pdc, list->items);
    pdc_free(p->pdc, list);
}

// Frees the whole form and accepts null for a document without fields. The tree of signature names
// goes before the pool, because its keys are strings from there.
void pdf_cleanup_formfields(PDF *p, pdf_formstate *fs)
{
    if (fs == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    if (fs->root != nullptr)
        free_node(pdc, fs->root);
    pdc_free(pdc, fs->calc);
    pdc_avl_delete(fs->signames);
    pdc_free(pdc, fs->fonts);
    pdc_free(pdc, fs->fontobjs);
    // Frees the full names, signature keys and action lists that the fields and the signature tree
    // referred to, so it comes after both are gone.
    for (int i = 0; i < fs->nstrings; ++i)
        pdc_free(pdc, fs->strings[i]);
    pdc_free(pdc, fs->strings);
    pdc_free(pdc, fs);
}
