// The colour-space list of a document and its PDF objects: colour-space arrays, Indexed
// lookup streams, type-2 tint functions and the /ColorSpace resource entry.
#include "color/pdf_color_priv.h"

#include <string.h>

#include "document/pdf_document.h"

// Keeps the document's colour spaces in one growing array and writes them as PDF objects. An entry
// is known by its index, its slot; pdf_add_colorspace looks for an equal entry before it appends,
// and slots refer to each other by index, as Indexed does to its base. Object numbers are reserved
// when an entry is added, so references can be written before pdf_write_colorspaces emits the
// objects. pdf_init_colorspaces sets up the array and pdf_cleanup_colorspaces releases it with
// what its entries own.
#define PDF_CS_INIT_CAPACITY 16

// White point X, Z and the a*, b* ranges of the Lab illuminants D50 and D65.
static constexpr double pdf_illuminantlist[2][6] = {
    {0.9642, 0.8249, -128, 127, -128, 127},
    {0.9504, 1.0889, -128, 127, -128, 127},
};

// A negative slot means there is no slot to report, as in comparisons, and is printed as
// (unknown).
void pdf_raise_unknown_cs(PDF *p, const char *fn, int slot, int type)
{
    pdc_core *pdc = p->pdc;
    pdc_error(pdc, PDF_E_INT_UNKNOWN_COLOR_SPACE, fn,
              slot < 0 ? "(unknown)" : pdc_errprintf(pdc, "%d", slot),
              pdc_errprintf(pdc, "%d", type), nullptr);
}

static bool known_type(int type)
{
    // The range test relies on the order of the enum. A type added between lab and separation
    // passes here and then needs its own case in the switches below.
    return type == pdf_cs_gray || type == pdf_cs_rgb || type == pdf_cs_cmyk ||
           (type >= pdf_cs_lab && type <= pdf_cs_separation);
}

// Decides whether a space gets a PDF object of its own. Device spaces are written by name and a
// Pattern space without a base needs no array, so these keep obj_id -1.
static bool has_object(const pdf_colorspace *cs)
{
    switch (cs->type)
    {
    case pdf_cs_gray:
    case pdf_cs_rgb:
    case pdf_cs_cmyk:
        return false;
    case pdf_cs_pattern:
        return cs->u.pattern_base != -1;
    default:
        return true;
    }
}

// Registers the device spaces first, so gray takes slot 0, the one pdf_get_colorspace falls back
// to. The loop walks the enum from gray to cmyk, so these values have to be consecutive.
void pdf_init_colorspaces(PDF *p)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    cst->colorspaces_number = 0;
    cst->colorspaces_capacity = PDF_CS_INIT_CAPACITY;
    cst->colorspaces = static_cast<pdf_colorspace *>(
        pdc_malloc(p->pdc, sizeof(pdf_colorspace) * PDF_CS_INIT_CAPACITY, "pdf_init_colorspaces"));
    pdf_colorspace cs;
    memset(&cs, 0, sizeof cs);
    for (int type = pdf_cs_gray; type <= pdf_cs_cmyk; ++type)
    {
        cs.type = type;
        pdf_add_colorspace(p, &cs, 0);
    }
}

void pdf_cleanup_colorspaces(PDF *p)
{
    pdf_color_state *cst = p->color_state;
    if (pdf_colorspaces_if_any(p) == nullptr)
        return;
    // Palette copies and Separation names belong to the entries, so they are freed before the
    // array that points to them.
    for (int i = 0; i < cst->colorspaces_number; ++i)
    {
        pdf_colorspace *cs = &cst->colorspaces[i];
        if (cs->type == pdf_cs_indexed)
            pdc_free(p->pdc, cs->u.indexed.palette);
        else if (cs->type == pdf_cs_separation)
            pdc_free(p->pdc, cs->u.sep.name);
    }
    pdc_free(p->pdc, cst->colorspaces);
    cst->colorspaces = nullptr;
    cst->colorspaces_number = 0;
    cst->colorspaces_capacity = 0;
}

// The pointer leads into the array and holds only until pdf_add_colorspace grows and moves it.
// Keep the slot number across an add, not the pointer.
const pdf_colorspace *pdf_get_colorspace(PDF *p, int slot)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    if (slot < 0 || slot >= cst->colorspaces_number)
    {
        pdf_raise_unknown_cs(p, "pdf_get_colorspace", slot, -1);
        return &cst->colorspaces[0];
    }
    return &cst->colorspaces[slot];
}

// Counts the numbers a colour in this space carries: one index for Indexed, one tint for
// Separation. A Pattern carries the components of its base, so one over CMYK gives 4 and one
// without a base gives 0.
int pdf_color_components(PDF *p, int slot)
{
    const pdf_colorspace *cs = pdf_get_colorspace(p, slot);
    switch (cs->type)
    {
    case pdf_cs_gray:
    case pdf_cs_indexed:
    case pdf_cs_separation:
        return 1;
    case pdf_cs_rgb:
    case pdf_cs_lab:
        return 3;
    case pdf_cs_cmyk:
        return 4;
    case pdf_cs_pattern:
        return cs->u.pattern_base == -1 ? 0 : pdf_color_components(p, cs->u.pattern_base);
    case pdf_cs_iccbased:
        return pdf_get_iccprofile_n(p, cs->u.icc);
    default:
        pdf_raise_unknown_cs(p, "pdf_color_components", slot, cs->type);
        return 0;
    }
}

// Returns null without an error for a slot out of range, unlike pdf_get_colorspace. The name still
// belongs to the list.
const char *pdf_get_colorspace_param(PDF *p, int slot)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    if (slot < 0 || slot >= cst->colorspaces_number)
        return nullptr;
    const pdf_colorspace *cs = &cst->colorspaces[slot];
    return cs->type == pdf_cs_separation ? cs->u.sep.name : nullptr;
}

int pdf_get_colorspace_objid(PDF *p, int slot)
{
    return pdf_get_colorspace(p, slot)->obj_id;
}

// Returns 0 for a spot colour handle and an error number otherwise, without raising it. The handle
// is zero based, so callers take off the hastobepos shift first.
int pdf_validate_color_handle(PDF *p, int handle)
{
    pdf_color_state *cst = p->color_state;
    if (pdf_colorspaces_if_any(p) == nullptr || handle < 0 || handle >= cst->colorspaces_number)
        return 1118;
    return cst->colorspaces[handle].type == pdf_cs_separation ? 0 : 1118;
}

static int colorspace_equal(PDF *p, const pdf_colorspace *a, const pdf_colorspace *b)
{
    if (a->type != b->type)
        return 0;
    switch (a->type)
    {
    case pdf_cs_gray:
    case pdf_cs_rgb:
    case pdf_cs_cmyk:
        return 1;
    case pdf_cs_lab:
        return a->u.illuminant == b->u.illuminant;
    case pdf_cs_iccbased:
        return a->u.icc == b->u.icc;
    case pdf_cs_indexed:
        // Palette bytes are not compared. Two Indexed spaces match only if the caller hands in the
        // palette_id of an existing entry; with -1 the space gets a slot of its own, even if its
        // bytes repeat another's.
        return a->u.indexed.base == b->u.indexed.base &&
               a->u.indexed.palette_size == b->u.indexed.palette_size &&
               a->u.indexed.palette_id != -1 && a->u.indexed.palette_id == b->u.indexed.palette_id;
    case pdf_cs_pattern:
        return a->u.pattern_base == b->u.pattern_base;
    case pdf_cs_separation:
        // The name alone decides, so adding a known Separation name with another alternate yields
        // the existing slot and its first alternate.
        return strcmp(a->u.sep.name, b->u.sep.name) == 0;
    default:
        pdf_raise_unknown_cs(p, "pdf_colorspace_equal", -1, a->type);
        return 0;
    }
}

// A palette whose size and base a caller got wrong would be copied and written with a
// length the base does not have; refuse it before anything is registered.
static void check_indexed(PDF *p, const pdf_colorspace *cs)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    int size = cs->u.indexed.palette_size, base = cs->u.indexed.base;
    bool ok = size >= 1 && size <= PDF_MAX_INDEXED_SIZE && base >= 0 &&
              base < cst->colorspaces_number && cs->u.indexed.palette != nullptr;
    // The base must lie inside the list before it serves as an index, so the type test waits for
    // ok. PDF does not allow Indexed or Pattern as the base of an Indexed space.
    if (ok)
    {
        int t = cst->colorspaces[base].type;
        ok = t != pdf_cs_indexed && t != pdf_cs_pattern;
    }
    PDC_ASSERT(p->pdc, ok);
}

// Returns the slot of an equal entry or appends a copy with its own palette and name, so the
// caller keeps ownership of what it passes. cs must not point into the list itself, because
// growing can move the array while cs is still being read.
int pdf_add_colorspace(PDF *p, const pdf_colorspace *cs, int setused)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    pdc_core *pdc = p->pdc;
    if (!known_type(cs->type))
    {
        pdf_raise_unknown_cs(p, "pdf_add_colorspace", cst->colorspaces_number, cs->type);
        return -1;
    }
    if (cs->type == pdf_cs_indexed)
        check_indexed(p, cs);
    for (int i = 0; i < cst->colorspaces_number; ++i)
    {
        if (colorspace_equal(p, &cst->colorspaces[i], cs))
        {
            if (setused)
                pdf_set_resource_used(p, pdf_res_colorspace, i);
            return i;
        }
    }
    int n = cst->colorspaces_number;
    // Doubles the array when it is full, so 16 slots become 32. The capacity is updated after the
    // reallocation, so an error raised there leaves the old array and its capacity in step.
    if (n == cst->colorspaces_capacity)
    {
        size_t cap =
            pdc_mul_size(pdc, (size_t)cst->colorspaces_capacity, 2, "pdf_grow_colorspaces");
        cst->colorspaces = static_cast<pdf_colorspace *>(
            pdc_realloc(pdc, cst->colorspaces,
                        pdc_mul_size(pdc, cap, sizeof(pdf_colorspace), "pdf_grow_colorspaces"),
                        "pdf_grow_colorspaces"));
        cst->colorspaces_capacity = (int)cap;
    }
    // Everything that can fail comes before the entry counts, so a failure registers
    // nothing and leaves nothing half owned.
    pdf_colorspace e;
    // Zeroing also clears palette_written, which pdf_write_palette tests later.
    memset(&e, 0, sizeof e);
    e.type = cs->type;
    e.obj_id = -1;
    switch (cs->type)
    {
    case pdf_cs_lab:
        e.u.illuminant = cs->u.illuminant;
        break;
    case pdf_cs_iccbased:
        e.u.icc = cs->u.icc;
        break;
    case pdf_cs_pattern:
        e.u.pattern_base = cs->u.pattern_base;
        break;
    case pdf_cs_indexed:
    {
        e.u.indexed.base = cs->u.indexed.base;
        e.u.indexed.palette_size = cs->u.indexed.palette_size;
        // An entry takes one byte for each component of the base: 256 entries over RGB need 768
        // bytes. The caller's palette must hold that many, as memcpy reads them all.
        size_t len = pdc_mul_size(pdc, (size_t) cs->u.indexed.palette_size,
                                  (size_t) pdf_color_components(p, cs->u.indexed.base),
                                  "pdf_add_colorspace");
        e.u.indexed.palette = static_cast<pdc_byte *>(pdc_malloc(pdc, len, "pdf_add_colorspace"));
        memcpy(e.u.indexed.palette, cs->u.indexed.palette, len);
        break;
    }
    case pdf_cs_separation:
        e.u.sep.name = pdc_strdup(pdc, cs->u.sep.name);
        // A plain struct copy; its cs is a slot in this same list.
        e.u.sep.alternate = cs->u.sep.alternate;
        break;
    default:
        break;
    }
    cst->colorspaces[n] = e;
    cst->colorspaces_number = n + 1;
    pdf_colorspace *entry = &cst->colorspaces[n];
    if (has_object(entry))
    {
        entry->obj_id = pdc_alloc_id(p->out);
        // An Indexed space needs a second object for its lookup stream, since PDF streams have to
        // be indirect objects.
        if (entry->type == pdf_cs_indexed)
            entry->u.indexed.palette_id = pdc_alloc_id(p->out);
        if (setused)
            pdf_set_resource_used(p, pdf_res_colorspace, n);
    }
    return n;
}

// ---- writing ---------------------------------------------------------------------------------

void pdf_write_type2_function(PDF *p, const pdf_color *c0, const pdf_color *c1, double n)
{
    pdc_output *out = p->out;
    // The space of c1 governs both end colours, so c0 has to be given in the same one.
    const pdf_colorspace *cs = pdf_get_colorspace(p, c1->cs);
    const double *a = c0->v.val, *b = c1->v.val;
    // A type 2 function yields C0 + x^N * (C1 - C0), so an N of 1 gives a straight line: from 0 to
    // 0.8, an input of 0.25 gives 0.2.
    pdc_printf(out, "<</FunctionType 2/Domain[0 1]/N %f", n);
    switch (cs->type)
    {
    case pdf_cs_gray:
    case pdf_cs_separation:
        pdc_puts(out, "/Range[0 1]");
        // PDF takes C0 as 0 and C1 as 1 when they are left out, so values equal to these defaults
        // are skipped. That works for one component only, which is why the wider spaces write
        // both.
        if (a[0] != 0)
            pdc_printf(out, "/C0[%f]", a[0]);
        if (b[0] != 1)
            pdc_printf(out, "/C1[%f]", b[0]);
        break;
    case pdf_cs_rgb:
        pdc_puts(out, "/Range[0 1 0 1 0 1]");
        pdc_printf(out, "/C0[%f %f %f]", a[0], a[1], a[2]);
        pdc_printf(out, "/C1[%f %f %f]", b[0], b[1], b[2]);
        break;
    case pdf_cs_cmyk:
        pdc_puts(out, "/Range[0 1 0 1 0 1 0 1]");
        pdc_printf(out, "/C0[%f %f %f %f]", a[0], a[1], a[2], a[3]);
        pdc_printf(out, "/C1[%f %f %f %f]", b[0], b[1], b[2], b[3]);
        break;
    case pdf_cs_lab:
    {
        const double *il = pdf_illuminantlist[cs->u.illuminant];
        pdc_printf(out, "/Range[0 100 %f %f %f %f]", il[2], il[3], il[4], il[5]);
        pdc_printf(out, "/C0[%f %f %f]", a[0], a[1], a[2]);
        pdc_printf(out, "/C1[%f %f %f]", b[0], b[1], b[2]);
        break;
    }
    case pdf_cs_iccbased:
    {
        // profiles of gray, RGB and CMYK data: every component in 0..1
        int n = pdf_get_iccprofile_n(p, cs->u.icc);
        pdc_puts(out, "/Range[");
        for (int k = 0; k < n; ++k)
            pdc_puts(out, k == 0 ? "0 1" : " 0 1");
        // The first pass closes Range and writes the start colour, the second closes C0 and writes
        // the end colour; the bracket after the loop closes C1.
        for (int end = 0; end < 2; ++end)
        {
            const double *c = end == 0 ? a : b;
            pdc_puts(out, end == 0 ? "]/C0[" : "]/C1[");
            for (int k = 0; k < n; ++k)
                pdc_printf(out, k == 0 ? "%f" : " %f", c[k]);
        }
        pdc_puts(out, "]");
        break;
    }
    default:
        pdf_raise_unknown_cs(p, "pdf_write_type2_function", -1, cs->type);
        return;
    }
    pdc_puts(out, ">>");
}

static void write_separation(PDF *p, const pdf_colorspace *cs)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    const pdf_color *alt = &cs->u.sep.alternate;
    int alttype = pdf_get_colorspace(p, alt->cs)->type;
    // This refusal and the one in the default case come before the first output here, so an
    // unusable alternate leaves no half written array.
    if (alttype == pdf_cs_indexed)
    {
        pdc_error(pdc, PDF_E_INT_BAD_ALTERNATE_COLOR, "Indexed Alternate", nullptr, nullptr, nullptr);
        return;
    }
    pdf_color c0;
    c0.cs = alt->cs;
    double *v = c0.v.val;
    // c0 is the colour at tint 0, white in the alternate space. Zeros are already white for CMYK,
    // so its case below has nothing to set, while gray and RGB need 1.
    v[0] = v[1] = v[2] = v[3] = 0.0;
    switch (alttype)
    {
    case pdf_cs_gray:
        v[0] = 1;
        break;
    case pdf_cs_rgb:
        v[0] = v[1] = v[2] = 1;
        break;
    case pdf_cs_cmyk:
        break;
    case pdf_cs_lab:
        // white in L*a*b*
        v[0] = 100;
        break;
    default:
        pdc_error(pdc, PDF_E_INT_BAD_ALTERNATE_COLOR, pdc_errprintf(pdc, "%d", alttype), nullptr,
                  nullptr, nullptr);
        return;
    }
    pdc_puts(out, "[/Separation");
    pdc_put_pdfname(out, cs->u.sep.name, strlen(cs->u.sep.name));
    pdf_write_colorspace(p, alt->cs, 0);
    // The function runs from white to the alternate's colour. With CMYK 0 0.2 0.8 0 a tint of 0.5
    // comes out as 0 0.1 0.4 0.
    pdf_write_type2_function(p, &c0, alt, 1.0);
    pdc_puts(out, "]");
}

// With direct 0 a space that has an object is written as a reference, with direct 1 as its full
// definition. pdf_write_colorspaces passes 1 inside the space's own object, where a reference
// would point to itself; nested spaces are written with 0.
void pdf_write_colorspace(PDF *p, int slot, int direct)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    pdc_output *out = p->out;
    if (slot < 0 || slot >= cst->colorspaces_number)
    {
        pdc_error(p->pdc, PDF_E_INT_UNKNOWN_COLOR_SPACE, "pdf_write_colorspace",
                  pdc_errprintf(p->pdc, "%d", slot), "(unknown)", nullptr);
        return;
    }
    const pdf_colorspace *cs = &cst->colorspaces[slot];
    if (has_object(cs) && !direct)
    {
        pdc_printf(out, " %d 0 R", cs->obj_id);
        return;
    }
    switch (cs->type)
    {
    case pdf_cs_gray:
        pdc_puts(out, "/DeviceGray");
        break;
    case pdf_cs_rgb:
        pdc_puts(out, "/DeviceRGB");
        break;
    case pdf_cs_cmyk:
        pdc_puts(out, "/DeviceCMYK");
        break;
    case pdf_cs_lab:
    {
        const double *il = pdf_illuminantlist[cs->u.illuminant];
        pdc_printf(out, "[/Lab<</WhitePoint[%f 1 %f]/Range[%f %f %f %f]>>]", il[0], il[1], il[2],
                   il[3], il[4], il[5]);
        break;
    }
    case pdf_cs_iccbased:
        pdc_printf(out, "[/ICCBased %d 0 R]", pdf_get_iccprofile_objnum(p, cs->u.icc));
        break;
    case pdf_cs_indexed:
        pdc_puts(out, "[/Indexed");
        pdf_write_colorspace(p, cs->u.indexed.base, 0);
        // PDF wants the highest index here, not the count, so 256 entries give 255.
        pdc_printf(out, " %d", cs->u.indexed.palette_size - 1);
        pdc_printf(out, " %d 0 R", cs->u.indexed.palette_id);
        pdc_puts(out, "]");
        break;
    case pdf_cs_pattern:
        pdc_puts(out, "[/Pattern");
        pdf_write_colorspace(p, cs->u.pattern_base, 0);
        pdc_puts(out, "]");
        break;
    case pdf_cs_separation:
        write_separation(p, cs);
        break;
    default:
        pdf_raise_unknown_cs(p, "pdf_write_colorspace", slot, cs->type);
        break;
    }
}

// Writes the lookup stream of an Indexed slot once and frees the palette.
void pdf_write_palette(PDF *p, int slot)
{
    // The slot is not range checked here, so the caller must pass a valid one.
    pdf_colorspace *cs = &pdf_color_state_of(p)->colorspaces[slot];
    // A second call returns here instead of reading the freed bytes.
    if (cs->type != pdf_cs_indexed || cs->u.indexed.palette_written)
        return;
    pdc_output *out = p->out;
    // Has to match the length copied in pdf_add_colorspace: entries times components of the base.
    size_t len = (size_t) cs->u.indexed.palette_size *
                 (size_t) pdf_color_components(p, cs->u.indexed.base);
    pdc_begin_stream_dict(out, cs->u.indexed.palette_id, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_begin_stream_data(out);
    pdc_write(out, cs->u.indexed.palette, len);
    pdc_end_stream_object(out, nullptr);
    pdc_free(p->pdc, cs->u.indexed.palette);
    // The null pointer keeps pdf_cleanup_colorspaces from freeing the same bytes again.
    cs->u.indexed.palette = nullptr;
    cs->u.indexed.palette_written = 1;
}

void pdf_write_colorspaces(PDF *p)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    pdc_output *out = p->out;
    for (int i = 0; i < cst->colorspaces_number; ++i)
    {
        const pdf_colorspace *cs = &cst->colorspaces[i];
        if (!has_object(cs))
            continue;
        pdc_begin_obj(out, cs->obj_id);
        pdf_write_colorspace(p, i, 1);
        pdc_puts(out, "\n");
        pdc_end_obj(out);
        // Comes after the end of the object, because the lookup stream is an object itself and PDF
        // objects cannot be nested.
        pdf_write_palette(p, i);
    }
}

namespace
{
// Travels as the context pointer through the bit walk to write_entry, so one callback serves
// different resource types: id_of turns a bit number into an object number, and prefix starts the
// resource name.
struct res_writer
{
    PDF *p;
    const char *prefix;
    int (*id_of)(PDF *p, int n);
};
} // namespace

// Slot 3 with object 12 is written as /C3 12 0 R. An object number of -1, as for a device space
// marked as used, writes nothing.
static void write_entry(void *context, int n)
{
    const res_writer *w = static_cast<const res_writer *>(context);
    int id = w->id_of(w->p, n);
    if (id != -1)
        pdc_printf(w->p->out, "/%s%d %d 0 R", w->prefix, n, id);
}

// Takes the entries from the usage bits of the current ppt. Without a ppt or a bit vector for this
// type the key is left out altogether.
void pdf_write_resource_entries(PDF *p, pdf_restype type, const char *key, const char *prefix,
                                int (*id_of)(PDF *p, int n))
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    const pdc_bvtr *u = ppt != nullptr ? ppt->used[type] : nullptr;
    if (u == nullptr)
        return;
    pdc_puts(p->out, key);
    pdc_puts(p->out, "<<");
    res_writer w{p, prefix, id_of};
    pdc_bvtr_foreach_setbit(u, write_entry, &w);
    pdc_puts(p->out, ">>");
}

static int colorspace_objid(PDF *p, int slot)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    // A bit past the end of the list yields -1 and is skipped by write_entry, where
    // pdf_get_colorspace_objid would raise an error.
    return slot < cst->colorspaces_number ? cst->colorspaces[slot].obj_id : -1;
}

// defaults is null or holds three profile handles for gray, RGB and CMYK, with -1 for an unset
// one. As soon as one is set, the dictionary is written here even if no listed space is used,
// since the default entries have to go into the same dictionary.
void pdf_write_colorspace_resources(PDF *p, const int *defaults)
{
    bool have_defaults = defaults != nullptr &&
                         (defaults[0] != -1 || defaults[1] != -1 || defaults[2] != -1);
    if (!have_defaults)
    {
        pdf_write_resource_entries(p, pdf_res_colorspace, "/ColorSpace", "C", colorspace_objid);
        return;
    }
    pdf_ppt *ppt = pdf_current_ppt(p);
    const pdc_bvtr *u = ppt != nullptr ? ppt->used[pdf_res_colorspace] : nullptr;
    pdc_puts(p->out, "/ColorSpace<<");
    if (u != nullptr)
    {
        res_writer w{p, "C", colorspace_objid};
        pdc_bvtr_foreach_setbit(u, write_entry, &w);
    }
    // In the order of the defaults array, so index 1 pairs /DefaultRGB with the RGB profile. The
    // spaces are written as inline ICCBased arrays and take no slot in the list.
    static const char *const keys[] = {"/DefaultGray", "/DefaultRGB", "/DefaultCMYK"};
    for (int i = 0; i < 3; ++i)
        if (defaults[i] != -1)
            pdc_printf(p->out, "%s[/ICCBased %d 0 R]", keys[i],
                       pdf_get_iccprofile_objnum(p, defaults[i]));
    pdc_puts(p->out, ">>");
}
