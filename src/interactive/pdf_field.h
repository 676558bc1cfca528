// Form fields: the field record, the name tree of fields and groups, the page's field list
// and the form state, as the creation and the writers of fields share them.
#ifndef VELLOX_PDF_FIELD_H
#define VELLOX_PDF_FIELD_H

#include "interactive/pdf_inter_priv.h"

#include "color/pdf_color.h"
#include "core/pdc_geom.h"

struct pdc_avl;

// The field types, each with its bit, its keyword and the field type written for it. A new
// type is one more row: the keyword lists, the mask of all types and the written names follow.
#define PDF_FIELD_TYPES(X)                                                                         \
    X(pushbutton, 1, "Btn")                                                                        \
    X(checkbox, 2, "Btn")                                                                          \
    X(radiobutton, 4, "Btn")                                                                       \
    X(listbox, 8, "Ch")                                                                            \
    X(combobox, 16, "Ch")                                                                          \
    X(textfield, 32, "Tx")                                                                         \
    X(signature, 64, "Sig")

// Field types as bits; group 0.
enum pdf_field_type
{
    fld_group = 0,
#define PDF_FIELD_TYPE_ENUM(name, bit, ft) fld_##name = bit,
    PDF_FIELD_TYPES(PDF_FIELD_TYPE_ENUM)
#undef PDF_FIELD_TYPE_ENUM
};
// Every field type.
constexpr int pdf_all_fieldtypes = 0
#define PDF_FIELD_TYPE_BIT(name, bit, ft) | fld_##name
    PDF_FIELD_TYPES(PDF_FIELD_TYPE_BIT)
#undef PDF_FIELD_TYPE_BIT
    ;
// The keywords of the field types and "group" (or "mixed", the type of a group's fields).
#define PDF_FIELD_TYPE_KEY(name, bit, ft) {#name, fld_##name},
constexpr pdc_keyword_entry pdf_fieldtype_keylist[] = {
    {"group", fld_group}, PDF_FIELD_TYPES(PDF_FIELD_TYPE_KEY){nullptr, 0}};
constexpr pdc_keyword_entry pdf_grouptype_keylist[] = {
    {"mixed", 0}, PDF_FIELD_TYPES(PDF_FIELD_TYPE_KEY){nullptr, 0}};
#undef PDF_FIELD_TYPE_KEY

#define PDF_FIELD_UNLIMITED 65536

// One field or group. Strings and string lists live in the library's string-list store
// until the end of the document; a kid starts as a copy of its group's record, so the
// record never owns them. The index lists of list boxes belong to the node.
struct pdf_field
{
    int objid;
    int type;      // own type
    int fieldtype; // groups: the type of their fields, 0 mixed
    int standalone;
    int itemnames;  // groups: the buttons carry item names
    int unicodenames;
    int kidindex;
    pdc_rectangle rect;
    pdf_coloropt bgcolor;
    pdf_coloropt bordercolor;
    int linewidth;
    int borderstyle;
    double dash[2];
    int highlight;
    int orientate;
    int display;
    int readonly, required, exportable, locked, editable, sorted, unisonselect, multiselect,
        commitonselect, multiline, scrollable, spellcheck, fileselect, password, comb, toggle,
        richtext;
    pdf_coloropt fillcolor;
    pdf_coloropt strokecolor;
    int font;
    int fontobj; // the font's object number, taken at creation
    double fontsize;
    double charspacing;
    int alignment;
    int maxchar;
    int topindex;
    int buttonstyle;
    int lockmode;
    char **fieldnames;
    int nfieldnames;
    char *tooltip, *submitname, *itemname;
    char **itemnamelist;
    int nitemnames;
    char **itemtextlist;
    int nitemtexts;
    char *defaultvalue, *currentvalue;
    int *defidx, ndefidx; // list boxes; buttons of a group: ndefidx is the position that is on
    int *curidx, ncuridx;
    char *caption, *captionrollover, *captiondown;
    int icon, iconrollover, icondown; // object numbers of template XObjects, -1 none
    int buttonlayout;
    int fitmethod;
    double position[2]; // percentages
    char *action;
    int layer;
    int structparent;
    // barcode text fields: symbology 0 none, 1 PDF417, 2 QRCode, 3 DataMatrix
    int bc_symbology;
    char *bc_caption;
    int bc_dataprep;
    int bc_ecc; // -1 not given
    int bc_resolution;
    int bc_xsymwidth, bc_xsymheight; // -1 not given
};
static_assert(std::is_trivially_destructible_v<pdf_field>);

// A branch of the name tree: groups have kids, fields never.
struct pdf_fieldnode
{
    char *name; // the last component, owned
    pdf_fieldnode *parent;
    pdf_fieldnode **kids;
    int nkids, capkids;
    int isgroup;
    int hasrecord; // the root has none
    int retired;   // written at the end of its page
    pdc_avl *index;         // a group's kids by name, the first kid of each name (owned)
    pdf_fieldnode *latest;  // in the index: the newest kid of this name
    char **groupnames; // a button group's on-state names by kid position (owned)
    pdf_field f;
};
static_assert(std::is_trivially_destructible_v<pdf_fieldnode>);

struct pdf_calcfield
{
    int objid;
    int order;
};

// The document's form.
struct pdf_formstate
{
    pdf_fieldnode *root;
    pdf_fieldnode *deffield;
    pdf_calcfield *calc;
    int ncalc, capcalc;
    int maxcalc;
    pdc_avl *signames; // keys in the string pool
    char **strings;    // texts the form owns
    int nstrings, capstrings;
    int *fonts;        // slots of the fonts fields use, and their object numbers
    int *fontobjs;
    int nfonts, capfonts;
    int dingbats; // a button without a font: its default appearance names ZapfDingbats
};
static_assert(std::is_trivially_destructible_v<pdf_formstate>);

struct pdf_pagefield
{
    pdf_fieldnode *node;
    int taborder;
};

// The fields of a page in tab order.
struct pdf_pagefields
{
    pdf_pagefield *items;
    int n, cap;
    int maxtab;
};

// The form of the document, null before its first field. Raises 1926 without a document.
pdf_formstate *pdf_get_formstate(PDF *p);

// At page end, after the annotations: the widget objects of the page's fields.
void pdf_write_page_fields(PDF *p, pdf_pagefields *list);
// " N 0 R" for each field of the list, in tab order.
void pdf_write_page_field_refs(PDF *p, const pdf_pagefields *list);
// Frees a page's list; null-safe. Does not raise.
void pdf_free_page_fields(PDF *p, pdf_pagefields *list);

// The form dictionary and the group objects; its object number or -1 without fields.
int pdf_write_acroform(PDF *p);
// Frees the form; null-safe. Does not raise.
void pdf_cleanup_formfields(PDF *p, pdf_formstate *fs);

#endif
