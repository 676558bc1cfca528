// Writing form fields: the widgets at the end of their page with flags, default appearance,
// resources, appearance characteristics and button states, and at the end of the document
// the group objects and the form dictionary.
#include "interactive/pdf_field.h"
#include "interactive/pdf_annot.h"

#include <string.h>

#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "layers/pdf_layer.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"

namespace
{
// Masks for testing several types at once. They work on the type bits, so group and mixed, both 0,
// match neither mask, and a mixed group falls through each test made with them.
constexpr int buttons = fld_checkbox | fld_radiobutton;
constexpr int lists = fld_listbox | fld_combobox;
// The indices of these tables are the numbers stored in the field record: borderstyle 1 is D, the
// dashed border, and highlight 1 is I. write_widget compares with both numbers, so reordering a
// table also changes which cases get a dash array or leave out /H.
constexpr const char *borderstyle_names[] = {"S", "D", "B", "I", "U"};
constexpr const char *highlight_names[] = {"N", "I", "O", "P"};
constexpr const char *lockmode_names[] = {"None", "All", "Include", "Exclude"};
// ZapfDingbats characters of the button styles check, cross, diamond, circle, star, square
constexpr char style_chars[] = "48ulHn";

// The field type written for a field type's bit; null for anything else.
const char *pdf_fieldtype_name(int type)
{
    // The cases are generated from the type table, so a new row there is covered here without an
    // edit. The group type 0 has no row and ends in the default.
    switch (type)
    {
#define PDF_FIELD_TYPE_NAME(name, bit, ft)                                                         \
    case fld_##name:                                                                               \
        return ft;
        PDF_FIELD_TYPES(PDF_FIELD_TYPE_NAME)
#undef PDF_FIELD_TYPE_NAME
    default:
        return nullptr;
    }
}

// Builds the annotation flags of /F from the display bits. Bits 2 and 8 switch the hidden and
// no-view flags on, but bit 4 works the other way round: the print flag is set unless display has
// it. A plain visible field with display 0 that is not locked thus gets 4, and with display 8 it
// gets 4 + 32 = 36.
int annot_flags(const pdf_field *f)
{
    int flags = 0;
    if (f->display & 2)
        flags |= 2;
    if (!(f->display & 4))
        flags |= 4;
    if (f->display & 8)
        flags |= 32;
    if (f->locked)
        flags |= 128;
    return flags;
}

// Builds /Ff from the options that suit the field type. It tests fieldtype, not type, so a group
// gets the flags of the fields it holds; with mixed fields only the first three flags can be set.
// Some bits have a different meaning for each type: 33554432 is unison selection for radio buttons
// and rich text for text fields, which is why the type cases must stay apart.
int field_flags(const pdf_field *f)
{
    int ff = 0;
    if (f->readonly)
        ff |= 1;
    if (f->required)
        ff |= 2;
    // The PDF flags here and for spell checking and scrolling are negative ones (no export, do not
    // spell check, do not scroll), so they are set when the option is off.
    if (!f->exportable)
        ff |= 4;
    switch (f->fieldtype)
    {
    case fld_radiobutton:
        ff |= 16384;
        if (!f->toggle)
            ff |= 32768;
        if (f->unisonselect)
            ff |= 33554432;
        break;
    case fld_pushbutton:
        ff |= 65536;
        break;
    case fld_combobox:
    case fld_listbox:
        // List and combo boxes share the sort, multiple selection and commit flags; the combo flag
        // itself and the two options of its edit line belong to combo boxes alone.
        if (f->fieldtype == fld_combobox)
        {
            ff |= 131072;
            if (f->editable)
                ff |= 262144;
            if (!f->spellcheck)
                ff |= 4194304;
        }
        if (f->sorted)
            ff |= 524288;
        if (f->multiselect)
            ff |= 2097152;
        if (f->commitonselect)
            ff |= 67108864;
        break;
    case fld_textfield:
        if (f->multiline)
            ff |= 4096;
        if (f->password)
            ff |= 8192;
        if (f->fileselect)
            ff |= 1048576;
        if (!f->spellcheck)
            ff |= 4194304;
        if (!f->scrollable)
            ff |= 8388608;
        if (f->comb)
            ff |= 16777216;
        if (f->richtext)
            ff |= 33554432;
        break;
    default:
        break;
    }
    return ff;
}

// The name a font is known by before escaping: the name in apiname if there is one, else the
// font's own, and "F" when both are missing or empty, so that a name token is never left without
// characters.
const char *base_font_name(PDF *p, int slot)
{
    const pdf_font *font = pdf_get_font(p, slot);
    const char *name = font->apiname != nullptr && *font->apiname != 0 ? font->apiname : font->ft.name;
    return name == nullptr || *name == 0 ? "F" : name;
}

// The font's name in the form's resources as a PDF name token without the slash, escaped with
// #xx where needed. Fonts of one name (a font and the variant of another encoding) are told
// apart by their position in the form's list; the first keeps the plain name.
void font_name(PDF *p, int slot, char *buf, size_t size)
{
    const char *name = base_font_name(p, slot);
    const pdf_formstate *fs = pdf_get_formstate(p);
    int nfonts = fs != nullptr ? fs->nfonts : 0;
    int at = 0;
    // With a slot that is not in the form's list, at ends at nfonts and no suffix is given. For
    // slots 3, 7 and 9 named Arial, Times and Arial, slot 9 has position 2, finds its name at
    // position 0 and becomes Arial_2. The suffix is the position in the list, not a count of equal
    // names, so the list order must not change between two uses of a name.
    while (at < nfonts && fs->fonts[at] != slot)
        ++at;
    int suffix = -1;
    for (int i = 0; at < nfonts && i < at && suffix == -1; ++i)
        if (strcmp(base_font_name(p, fs->fonts[i]), name) == 0)
            suffix = at;
    size_t n = 0;
    // An escaped byte takes three characters and sprintf adds a zero, hence the room of four that
    // is asked for before each step. A longer name is cut off at a whole character, never in the
    // middle of an escape: a space becomes #20 or is left out.
    for (const unsigned char *s = reinterpret_cast<const unsigned char *>(name); *s != 0 && n + 4 < size; ++s)
    {
        if (*s > 0x20 && *s < 0x7f && strchr("()<>[]{}/%#", *s) == nullptr)
            buf[n++] = (char)*s;
        else
            n += (size_t)pdc_sprintf(p->pdc, 0, buf + n, size - n, "#%02X", *s);
    }
    buf[n] = 0;
    // An underscore, up to ten digits and the closing zero make twelve bytes.
    if (suffix >= 0 && n + 12 < size)
        pdc_sprintf(p->pdc, 0, buf + n, size - n, "_%d", suffix);
}

// Appends the colour operator to the text already in buf, which must therefore be zero-terminated.
// Each piece starts with a space, so calls can follow one another. A colour of another type, such
// as none, adds nothing and leaves the viewer's default in force.
void append_color(PDF *p, char *buf, size_t size, const pdf_coloropt *c, bool stroke)
{
    size_t n = strlen(buf);
    const double *v = c->value;
    if (c->type == color_gray)
        pdc_sprintf(p->pdc, PDC_FMT_PDFNUM, buf + n, size - n, " %f %s", v[0], stroke ? "G" : "g");
    else if (c->type == color_rgb)
        pdc_sprintf(p->pdc, PDC_FMT_PDFNUM, buf + n, size - n, " %f %f %f %s", v[0], v[1], v[2],
                    stroke ? "RG" : "rg");
    else if (c->type == color_cmyk)
        pdc_sprintf(p->pdc, PDC_FMT_PDFNUM, buf + n, size - n, " %f %f %f %f %s", v[0], v[1], v[2], v[3],
                    stroke ? "K" : "k");
}

// Writes the default appearance string, for example "/Helvetica 12 Tf 0 g". The font name comes
// from font_name, as it does in write_resources, because a viewer looks up the name given here in
// /DR; both must spell it alike.
void write_da(PDF *p, const pdf_field *f)
{
    char name[256];
    if (f->font != -1)
        font_name(p, f->font, name, sizeof name);
    else if (f->fieldtype & buttons)
        strcpy(name, "ZapfDingbats");
    else
        return;
    char buf[512];
    pdc_sprintf(p->pdc, PDC_FMT_PDFNUM, buf, sizeof buf, "/%s %f Tf", name, f->fontsize);
    append_color(p, buf, sizeof buf, &f->fillcolor, false);
    append_color(p, buf, sizeof buf, &f->strokecolor, true);
    if (f->charspacing != 0)
    {
        size_t n = strlen(buf);
        pdc_sprintf(p->pdc, PDC_FMT_PDFNUM, buf + n, sizeof buf - n, " %f Tc", f->charspacing);
    }
    pdc_puts(p->out, "/DA");
    pdf_put_hypertext(p, buf);
}

// Writes key and colour as an array whose length tells the colour space: one number for gray,
// three for RGB, four for CMYK. For another colour type the key is left out too.
void write_color_array(PDF *p, const char *key, const pdf_coloropt *c)
{
    const double *v = c->value;
    if (c->type == color_gray)
        pdc_printf(p->out, "%s[%f]", key, v[0]);
    else if (c->type == color_rgb)
        pdc_printf(p->out, "%s[%f %f %f]", key, v[0], v[1], v[2]);
    else if (c->type == color_cmyk)
        pdc_printf(p->out, "%s[%f %f %f %f]", key, v[0], v[1], v[2], v[3]);
}

// The typed group whose field a widget belongs to, or null for a standalone field.
const pdf_field *group_of(const pdf_fieldnode *n)
{
    // The root has no record, so a field directly below it counts as having no group.
    return !n->f.standalone && n->parent != nullptr && n->parent->hasrecord ? &n->parent->f : nullptr;
}

// Null and the name Off both mean not selected; Off is the name PDF reserves for that state.
bool is_on(const char *v)
{
    return v != nullptr && strcmp(v, "Off") != 0;
}

// The value that turns a button on: the current one, else the default one, else null.
const char *button_value(const pdf_field *f)
{
    return is_on(f->currentvalue) ? f->currentvalue : is_on(f->defaultvalue) ? f->defaultvalue : nullptr;
}

// Writes the button's on-state name.
void put_on_state(PDF *p, const pdf_fieldnode *n)
{
    const pdf_field *f = &n->f;
    const pdf_field *g = group_of(n);
    // The name written here must be the same wherever the button's state appears: in /AS, as key
    // in /AP and in the group's /V. With unicodenames it is a number, the position of the button
    // in its group, and the real text stands at that position in the group's /Opt. The third
    // button of a group thus has the state /2; a button outside a group is /0.
    if (f->itemname != nullptr)
    {
        if ((g != nullptr && g->unicodenames) || f->unicodenames)
            pdc_printf(p->out, "/%d", g != nullptr ? f->kidindex : 0);
        else
            pdf_put_pdfname(p, f->itemname);
        return;
    }
    // A radio button without an item name uses its own name, which collect_buttons also takes as
    // the value of the group.
    if (f->type == fld_radiobutton)
        pdf_put_pdfname(p, n->name);
    else
    {
        const char *v = button_value(f);
        pdf_put_pdfname(p, v != nullptr ? v : "Yes");
    }
}

// The on and off appearances of a button: the style's ZapfDingbats character, and nothing.
void write_button_appearances(PDF *p, const pdf_field *f, int ids[2])
{
    pdc_output *out = p->out;
    // The corners of the rectangle may come in either order, so the sizes are made positive before
    // they serve as the /BBox.
    double w = f->rect.urx - f->rect.llx, h = f->rect.ury - f->rect.lly;
    if (w < 0)
        w = -w;
    if (h < 0)
        h = -h;
    // Without a positive font size the character fills 80 percent of the shorter side. A field of
    // 20 by 10 gets size 8, and the offsets below, which take the character as 0.75 wide and 0.7
    // high in units of the size, become (20 - 6) / 2 = 7 and (10 - 5.6) / 2 = 2.2.
    double size = f->fontsize > 0 ? f->fontsize : 0.8 * (w < h ? w : h);
    for (int k = 0; k < 2; ++k)
    {
        // Entry 0 is the on appearance and entry 1 the off one, a stream without content. Both are
        // objects of their own, so this has to run while no other object is open.
        ids[k] = pdc_begin_stream_dict(out, 0, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
        pdc_printf(out, "/Type/XObject/Subtype/Form/BBox[0 0 %f %f]", w, h);
        if (k == 0)
            pdc_puts(out, "/Resources<</Font<</ZaDb<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>>>>>");
        pdc_begin_stream_data(out);
        if (k == 0)
        {
            char buf[256];
            char fill[128] = "";
            append_color(p, fill, sizeof fill, &f->fillcolor, false);
            pdc_sprintf(p->pdc, PDC_FMT_PDFNUM, buf, sizeof buf, "q%s BT /ZaDb %f Tf %f %f Td (%c) Tj ET Q\n",
                        fill, size, (w - 0.75 * size) / 2, (h - 0.7 * size) / 2,
                        style_chars[f->buttonstyle]);
            pdc_puts(out, buf);
        }
        pdc_end_stream_object(out, nullptr);
    }
}

// A list-box value as /DV or /V: the item names (or texts) of the indices in range.
void write_list_values(PDF *p, const pdf_field *f, const int *idx, int n)
{
    pdc_puts(p->out, "[");
    for (int i = 0; i < n; ++i)
    {
        // An index that points at no item is dropped. The array is still written, so a selection
        // with no usable index yields [].
        if (idx[i] < 0 || idx[i] >= f->nitemtexts)
            continue;
        if (f->nitemnames > 0)
            pdf_put_hypertext(p, f->itemnamelist[idx[i]]);
        else
            pdf_put_fieldtext(p, f->itemtextlist[idx[i]]);
    }
    pdc_puts(p->out, "]");
}

// Sorts the items of a sorted list by their texts, carrying names and selections along.
void sort_items(PDF *p, pdf_field *f)
{
    pdc_core *pdc = p->pdc;
    int n = f->nitemtexts;
    if (n < 2)
        return;
    size_t bytes = pdc_mul_size(pdc, (size_t)n, sizeof(char *), "pdf_write_field");
    auto **texts = static_cast<char **>(pdc_malloc_tmp(pdc, bytes, "pdf_write_field", nullptr, nullptr));
    auto **names = static_cast<char **>(pdc_malloc_tmp(pdc, bytes, "pdf_write_field", nullptr, nullptr));
    auto *order = static_cast<int *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(int), "pdf_write_field"), "pdf_write_field",
                       nullptr, nullptr));
    // order[j] is the old position of the item that ends up at position j. For pear, apple, fig it
    // becomes 1, 2, 0.
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // a stable insertion sort by bytes; a prefix comes first
    for (int i = 1; i < n; ++i)
    {
        int cur = order[i], j = i;
        while (j > 0 && strcmp(f->itemtextlist[order[j - 1]], f->itemtextlist[cur]) > 0)
        {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = cur;
    }
    for (int i = 0; i < n; ++i)
    {
        texts[i] = f->itemtextlist[order[i]];
        names[i] = f->nitemnames > 0 ? f->itemnamelist[order[i]] : nullptr;
    }
    // the lists are the field's own arrays in the string store: reordered in place
    for (int i = 0; i < n; ++i)
    {
        f->itemtextlist[i] = texts[i];
        if (f->nitemnames > 0)
            f->itemnamelist[i] = names[i];
    }
    // Moves each selected index to the item's new place by searching for the old one in order. In
    // the example above a selection of 0, pear, becomes 2. An index outside the list is not found
    // and stays as it is. The local name hides the type mask called lists.
    int *lists[2] = {f->defidx, f->curidx};
    int counts[2] = {f->ndefidx, f->ncuridx};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < counts[k]; ++i)
            for (int j = 0; j < n; ++j)
                if (order[j] == lists[k][i])
                {
                    lists[k][i] = j;
                    break;
                }
    pdc_free_tmp(pdc, texts);
    pdc_free_tmp(pdc, names);
    pdc_free_tmp(pdc, order);
}

// A button value as a name: through the item-name list when there is one.
void put_button_value(PDF *p, const pdf_fieldnode *n, const char *value, int index)
{
    const pdf_field *f = &n->f;
    char *const *names = n->groupnames;
    const char *single = nullptr;
    // Two sources give names: the group's collected list, read at the index of the selected kid,
    // and the field's own single item name. The second has no position, so its number is 0, which
    // agrees with what put_on_state writes for a button without a group. With neither, the value
    // itself becomes the name.
    if (names == nullptr && n->f.type != fld_group && f->itemname != nullptr)
    {
        single = f->itemname;
        index = 0;
    }
    if (names != nullptr || single != nullptr)
    {
        if (f->unicodenames)
            pdc_printf(p->out, "/%d", index);
        else
            pdf_put_pdfname(p, single != nullptr ? single : names[index]);
        return;
    }
    pdf_put_pdfname(p, value);
}

// The entries that widgets and groups have in common, written into the dictionary the caller has
// open. A field of a group leaves out name, type, values and options, since PDF lets it inherit
// these from its /Parent; they are written once, for the record marked standalone. For a button
// group, collect_buttons must have run first.
void write_common_entries(PDF *p, pdf_fieldnode *n)
{
    pdc_output *out = p->out;
    pdf_field *f = &n->f;
    // The group's object itself is written only at the end of the document, so this points forward
    // to a number the group already holds.
    if (n->parent != nullptr && n->parent->hasrecord)
        pdc_objref(out, "/Parent", n->parent->f.objid);
    if (f->standalone)
    {
        pdc_puts(out, "/T");
        pdf_put_hypertext(p, n->name);
    }
    if (f->standalone && f->fieldtype != 0)
    {
        int ft = f->fieldtype;
        const char *ftname = pdf_fieldtype_name(ft);
        PDC_ASSERT(p->pdc, ftname != nullptr);
        pdc_printf(out, "/FT/%s", ftname != nullptr ? ftname : "");
        // Comes before /DV, /V, /I and /Opt, which all depend on the item order.
        if ((ft & lists) && f->sorted)
            sort_items(p, f);
        if (ft & (fld_combobox | fld_textfield))
        {
            if (f->defaultvalue != nullptr)
            {
                pdc_puts(out, "/DV");
                pdf_put_fieldtext(p, f->defaultvalue);
            }
            if (f->currentvalue != nullptr)
            {
                pdc_puts(out, "/V");
                pdf_put_fieldtext(p, f->currentvalue);
            }
        }
        else if (ft & buttons)
        {
            // a group's values name the position of the kid that is on
            int defindex = n->f.type == fld_group ? f->ndefidx : 0;
            int curindex = n->f.type == fld_group ? f->ncuridx : 0;
            // A value of Off is left out like a missing one.
            if (is_on(f->defaultvalue))
            {
                pdc_puts(out, "/DV");
                put_button_value(p, n, f->defaultvalue, defindex);
            }
            if (is_on(f->currentvalue))
            {
                pdc_puts(out, "/V");
                put_button_value(p, n, f->currentvalue, curindex);
            }
        }
        else if (ft == fld_listbox && n->f.type != fld_group)
        {
            // The value string only tells that a selection was given; what is written comes from
            // the index lists.
            if (f->defaultvalue != nullptr)
            {
                pdc_puts(out, "/DV");
                write_list_values(p, f, f->defidx, f->ndefidx);
            }
            if (f->currentvalue != nullptr)
            {
                pdc_puts(out, "/I[");
                for (int i = 0; i < f->ncuridx; ++i)
                    if (f->curidx[i] < f->nitemtexts)
                        pdc_printf(out, "%d ", f->curidx[i]);
                pdc_puts(out, "]/V");
                write_list_values(p, f, f->curidx, f->ncuridx);
            }
        }
        if ((ft & lists) && f->nitemtexts > 0)
        {
            if (f->topindex != 0)
                pdc_printf(out, "/TI %d", f->topindex);
            pdc_puts(out, "/Opt[");
            for (int i = 0; i < f->nitemtexts; ++i)
            {
                // An item with a name becomes a pair of export value and shown text, an item
                // without one just the text.
                if (i < f->nitemnames)
                {
                    pdc_puts(out, "[");
                    pdf_put_hypertext(p, f->itemnamelist[i]);
                    pdf_put_fieldtext(p, f->itemtextlist[i]);
                    pdc_puts(out, "]");
                }
                else
                    pdf_put_fieldtext(p, f->itemtextlist[i]);
            }
            pdc_puts(out, "]");
        }
        else if ((ft & buttons) && n->groupnames != nullptr && f->unicodenames)
        {
            pdc_puts(out, "/Opt[");
            // A kid without an item name still gets an empty string. Leaving it out would shift
            // the later texts away from the numbers used as state names.
            for (int i = 0; i < n->nkids; ++i)
                pdf_put_hypertext(p, n->groupnames[i] != nullptr ? n->groupnames[i] : "");
            pdc_puts(out, "]");
        }
    }
    if (f->structparent >= 0)
        pdc_printf(out, "/StructParent %d", f->structparent);
    int flags = annot_flags(f);
    // /F belongs to annotations, and a group is not one.
    if (n->f.type != fld_group && flags != 0)
        pdc_printf(out, "/F %d", flags);
    int ff = field_flags(f);
    // Each single field writes its own flags even inside a group, so they override what it would
    // inherit. A group of mixed fields writes none.
    if (ff != 0 && (f->standalone || n->f.type != fld_group) && f->fieldtype != 0)
        pdc_printf(out, "/Ff %d", ff);
    if (f->fieldtype != 0)
        write_da(p, f);
    if (f->fieldtype == fld_textfield && f->richtext)
        pdf_write_default_style_of(p, f->font, f->fontsize, f->alignment, &f->fillcolor);
    if (f->layer >= 0)
        pdc_objref(out, "/OC", pdf_get_layer_objid(p, f->layer));
}

// /DR for one field's font, or for the form's fonts.
void write_resources(PDF *p, const pdf_formstate *fs, const pdf_field *f)
{
    pdc_output *out = p->out;
    char name[256];
    pdc_puts(out, "/DR<</Font<<");
    bool dingbats = f == nullptr && fs->dingbats;
    for (int i = 0; i < fs->nfonts; ++i)
    {
        if (f != nullptr && fs->fonts[i] != f->font)
            continue;
        font_name(p, fs->fonts[i], name, sizeof name);
        pdc_printf(out, "/%s", name);
        pdc_objref(out, "", fs->fontobjs[i]);
        // A form font already carries this name, and a second entry with the same key would make
        // the dictionary ambiguous.
        if (strcmp(name, "ZapfDingbats") == 0)
            dingbats = false;
    }
    // the font the default appearance of a button without a font of its own names, also under
    // the name viewers use for it when they draw the button's character
    if (dingbats)
        pdc_puts(out, "/ZapfDingbats<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>"
                      "/ZaDb<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>");
    pdc_puts(out, ">>");
    // the encoding a viewer codes typed text in
    if (p->encoding_id != -1 && (f == nullptr || pdf_get_font(p, f->font)->ft.enc == pdc_pdfdoc))
    {
        pdc_printf(out, "/Encoding<</%s", pdc_get_pdfencoding_name(pdc_pdfdoc));
        pdc_objref(out, "", p->encoding_id);
        pdc_puts(out, ">>");
    }
    pdc_puts(out, ">>");
}

// The paper metadata of a barcode field; sizes in inches.
void write_barcode(PDF *p, const pdf_field *f)
{
    pdc_output *out = p->out;
    static const char *const symbologies[] = {"", "PDF417", "QRCode", "DataMatrix"};
    pdc_printf(out, "/DataPrep %d/PMD<</Type/PaperMetaData/Version 1/Symbology/%s", f->bc_dataprep,
               symbologies[f->bc_symbology]);
    if (f->bc_caption != nullptr)
    {
        pdc_puts(out, "/Caption");
        pdf_put_hypertext(p, f->bc_caption);
    }
    // Data Matrix takes no error correction level, so the entry is written for the other two
    // symbologies only.
    if (f->bc_symbology != 3)
        pdc_printf(out, "/ECC %d", f->bc_ecc);
    // 72 points make an inch: a field 144 points wide gets a width of 2.
    pdc_printf(out, "/Width %f/Height %f", (f->rect.urx - f->rect.llx) / 72, (f->rect.ury - f->rect.lly) / 72);
    // Without a height of its own the symbol's module is as high as it is wide.
    pdc_printf(out, "/XSymWidth %d/XSymHeight %d/Resolution %d.0>>", f->bc_xsymwidth,
               f->bc_xsymheight != -1 ? f->bc_xsymheight : f->bc_xsymwidth, f->bc_resolution);
}

// Writes one field as a single object that is both field and annotation. The actions, the
// signature lock and the button appearances are separate objects, so they are written first and
// only their numbers are kept; none of them may be started after the widget's own object is open.
// It must run while the field's page is the current one, because /P takes that page's number.
void write_widget(PDF *p, pdf_formstate *fs, pdf_fieldnode *n)
{
    pdc_output *out = p->out;
    pdf_field *f = &n->f;
    pdf_check_pdfx_annot_rect(p, &f->rect);
    // Filled only when the field has an action; the later use is under the same condition.
    int ids[PDF_MAX_EVENTS];
    if (f->action != nullptr)
        pdf_parse_event_optlist(p, pdf_event_field, ids, f->action);
    int lockid = -1;
    if (f->type == fld_signature && f->lockmode != 0)
    {
        lockid = pdc_begin_obj(out, 0);
        pdc_printf(out, "<</Type/SigFieldLock/Action/%s", lockmode_names[f->lockmode]);
        if (f->nfieldnames > 0)
        {
            pdc_puts(out, "/Fields[");
            for (int i = 0; i < f->nfieldnames; ++i)
            {
                pdf_put_hypertext(p, f->fieldnames[i]);
                pdc_puts(out, " ");
            }
            pdc_puts(out, "]");
        }
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
    int ap[2] = {-1, -1};
    if (f->type & buttons)
        write_button_appearances(p, f, ap);

    // The number was reserved earlier, so the page and the group can refer to the widget
    // regardless of when it is written.
    pdc_begin_obj(out, f->objid);
    pdc_puts(out, "<</Type/Annot/Subtype/Widget");
    write_common_entries(p, n);
    pdc_objref(out, "/P", pdf_get_curpage_id(p));
    pdc_printf(out, "/Rect[%f %f %f %f]", f->rect.llx, f->rect.lly, f->rect.urx, f->rect.ury);
    if (f->tooltip != nullptr)
    {
        pdc_puts(out, "/TU");
        pdf_put_hypertext(p, f->tooltip);
    }
    if (f->submitname != nullptr)
    {
        pdc_puts(out, "/TM");
        pdf_put_hypertext(p, f->submitname);
    }
    if (f->font != -1 && !(f->type == fld_textfield && f->bc_symbology != 0))
        write_resources(p, fs, f);
    // This entry and the ones below are left out when they equal the PDF default: left alignment,
    // inverted highlight, no rotation.
    if (f->alignment != 0)
        pdc_printf(out, "/Q %d", f->alignment);
    if (f->highlight != 1)
        pdc_printf(out, "/H/%s", highlight_names[f->highlight]);
    pdc_puts(out, "/MK<<");
    if (f->orientate != 0)
        pdc_printf(out, "/R %d", f->orientate);
    write_color_array(p, "/BC", &f->bordercolor);
    write_color_array(p, "/BG", &f->bgcolor);
    if (f->type == fld_pushbutton)
    {
        const char *keys[] = {"/CA", "/RC", "/AC"};
        const char *texts[] = {f->caption, f->captionrollover, f->captiondown};
        for (int i = 0; i < 3; ++i)
            if (texts[i] != nullptr)
            {
                pdc_puts(out, keys[i]);
                pdf_put_fieldtext(p, texts[i]);
            }
        const char *ikeys[] = {"/I", "/RI", "/IX"};
        const int icons[] = {f->icon, f->iconrollover, f->icondown};
        for (int i = 0; i < 3; ++i)
            if (icons[i] != -1)
                pdc_objref(out, ikeys[i], icons[i]);
        // Layout 0 shows the caption only, so icon fitting and the /TP entry are not needed.
        if (f->buttonlayout != 0)
        {
            // icon fit: nofit, clip, slice, meet, entire, auto
            static const char *const fits[] = {"/SW/N/S/P", "/SW/N/S/P", "/SW/A/S/P",
                                               "/SW/A/S/P", "/SW/A/S/A", "/SW/B/S/P"};
            pdc_printf(out, "/IF<<%s", fits[f->fitmethod]);
            // Percentages become fractions: 0 and 100 give [0 1], the upper left. The centre, 50
            // and 50, is the default and is left out.
            if (f->position[0] != 50 || f->position[1] != 50)
                pdc_printf(out, "/A[%f %f]", f->position[0] / 100, f->position[1] / 100);
            if (f->bordercolor.type == color_none && p->compatibility >= 150)
                pdc_puts(out, "/FB true");
            pdc_printf(out, ">>/TP %d", f->buttonlayout);
        }
    }
    if (f->type & buttons)
    {
        char ca[2] = {style_chars[f->buttonstyle], 0};
        pdc_puts(out, "/CA");
        pdf_put_hypertext(p, ca);
    }
    pdc_puts(out, ">>");
    // /AS selects one of the keys in /AP, so both come from put_on_state. The on state is listed
    // even if the button is off, as the viewer needs it when the user clicks. Normal and pressed
    // appearance share the same two streams.
    if (f->type & buttons)
    {
        pdc_puts(out, "/AS");
        if (button_value(f) != nullptr)
            put_on_state(p, n);
        else
            pdc_puts(out, "/Off");
        static const char *const keys[] = {"/AP<</N<<", ">>/D<<"};
        for (const char *key : keys)
        {
            pdc_puts(out, key);
            put_on_state(p, n);
            pdc_objref(out, "", ap[0]);
            pdc_objref(out, "/Off", ap[1]);
        }
        pdc_puts(out, ">>>>");
    }
    // The border style is written only with a border colour; line width and dashes are dropped
    // without one.
    if (f->bordercolor.type != color_none)
    {
        pdc_printf(out, "/BS<</W %d/S/%s", f->linewidth, borderstyle_names[f->borderstyle]);
        if (f->borderstyle == 1)
            pdc_printf(out, "/D[%f %f]", f->dash[0], f->dash[1]);
        pdc_puts(out, ">>");
    }
    if (f->type == fld_textfield && f->maxchar < PDF_FIELD_UNLIMITED)
        pdc_printf(out, "/MaxLen %d", f->maxchar);
    if (f->type == fld_textfield && f->bc_symbology != 0)
        write_barcode(p, f);
    if (lockid != -1)
        pdc_objref(out, "/Lock", lockid);
    if (f->action != nullptr)
        pdf_write_action_entries(p, pdf_event_field, ids);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    n->retired = 1;
}

// Collects a button group's on-state names and selected positions from its kids.
void collect_buttons(PDF *p, pdf_fieldnode *g)
{
    pdf_field *f = &g->f;
    if (!(f->fieldtype & buttons))
        return;
    for (int i = 0; i < g->nkids; ++i)
    {
        pdf_fieldnode *kid = g->kids[i];
        const pdf_field *k = &kid->f;
        if (kid->isgroup)
            continue;
        if (k->itemname != nullptr)
        {
            if (g->groupnames == nullptr)
                g->groupnames = static_cast<char **>(pdc_calloc(
                    p->pdc, pdc_mul_size(p->pdc, (size_t)g->nkids, sizeof(char *), "pdf_write_acroform"),
                    "pdf_write_acroform"));
            g->groupnames[i] = k->itemname;
        }
        if (is_on(k->defaultvalue))
        {
            f->ndefidx = i;
            // The group's value has to equal the state name of the selected kid: for radio buttons
            // that is the kid's name, for check boxes the value given to it. If several kids are
            // on, the last one wins.
            f->defaultvalue = f->fieldtype == fld_checkbox ? k->defaultvalue : kid->name;
        }
        if (is_on(k->currentvalue))
        {
            f->ncuridx = i;
            f->currentvalue = f->fieldtype == fld_checkbox ? k->currentvalue : kid->name;
        }
    }
}

void write_group(PDF *p, pdf_fieldnode *g)
{
    pdc_output *out = p->out;
    collect_buttons(p, g);
    pdc_begin_obj(out, g->f.objid);
    pdc_puts(out, "<<");
    if (g->nkids > 0)
    {
        pdc_puts(out, "/Kids[");
        for (int i = 0; i < g->nkids; ++i)
            if (g->kids[i]->f.objid != -1)
                pdc_printf(out, " %d 0 R", g->kids[i]->f.objid);
        pdc_puts(out, "]");
    }
    write_common_entries(p, g);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}

// Goes down the tree and writes each group before the groups inside it. Single fields are skipped,
// as their widgets are written with their pages. A group without an object number is left out
// together with everything below it.
void write_subgroups(PDF *p, pdf_fieldnode *n)
{
    for (int i = 0; i < n->nkids; ++i)
    {
        pdf_fieldnode *kid = n->kids[i];
        if (!kid->isgroup || kid->f.objid == -1)
            continue;
        write_group(p, kid);
        write_subgroups(p, kid);
    }
}
} // namespace

void pdf_write_page_fields(PDF *p, pdf_pagefields *list)
{
    if (list == nullptr)
        return;
    // The list is kept in tab order, so the widgets are written in that order too.
    pdf_formstate *fs = pdf_get_formstate(p);
    for (int i = 0; i < list->n; ++i)
        write_widget(p, fs, list->items[i].node);
}

void pdf_write_page_field_refs(PDF *p, const pdf_pagefields *list)
{
    if (list == nullptr)
        return;
    for (int i = 0; i < list->n; ++i)
        pdc_printf(p->out, " %d 0 R", list->items[i].node->f.objid);
}

int pdf_write_acroform(PDF *p)
{
    pdf_formstate *fs = pdf_get_formstate(p);
    // The caller gets -1 when there is nothing to write, and no object is started.
    if (fs == nullptr || fs->root->nkids == 0)
        return -1;
    pdc_output *out = p->out;
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Fields[");
    for (int i = 0; i < fs->root->nkids; ++i)
        if (fs->root->kids[i]->f.objid != -1)
            pdc_printf(out, " %d 0 R", fs->root->kids[i]->f.objid);
    // Asks the viewer to build the appearances itself; here only check boxes and radio buttons get
    // streams.
    pdc_puts(out, "]/NeedAppearances true");
    if (fs->signames != nullptr)
        pdc_puts(out, "/SigFlags 1");
    if (fs->ncalc > 0)
    {
        pdc_puts(out, "/CO[");
        // The order of this array is the order in which a viewer recalculates the fields; the
        // entries are taken as they stand, with no sorting here.
        for (int i = 0; i < fs->ncalc; ++i)
            pdc_printf(out, " %d 0 R", fs->calc[i].objid);
        pdc_puts(out, "]");
    }
    if (fs->nfonts > 0 || fs->dingbats)
        write_resources(p, fs, nullptr);
    if (fs->deffield != nullptr && fs->deffield->f.fieldtype != 0)
        write_da(p, &fs->deffield->f);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    // The groups are objects of their own and so wait until the form dictionary is closed; /Fields
    // above already refers to them by number.
    write_subgroups(p, fs->root);
    return id;
}
