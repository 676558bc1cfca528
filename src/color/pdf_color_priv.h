// Shared inside the colour subsystem.
#ifndef VELLOX_PDF_COLOR_PRIV_H
#define VELLOX_PDF_COLOR_PRIV_H

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"

#include <type_traits>

// Raises 2904 naming the function, the slot (-1: "(unknown)") and the type code.
void pdf_raise_unknown_cs(PDF *p, const char *fn, int slot, int type);

// Upper bound of checked colour fractions: 1 + 1.5e-5.
#define PDF_COLOR_MAX 1.000015

// Whether setting the device colour of `type` (gray, rgb or cmyk; false for any other) with
// the values v for fstype would change and write nothing: every target holds it already, no
// PDF/A or PDF/X rule applies and the content is not a glyph description (which writes every
// colour) or a pattern. Does not raise.
bool pdf_device_color_is_current(PDF *p, int fstype, int type, const double *v);
// The same for the fill and the stroke colour of two records at once (null or type none:
// not set). Does not raise.
bool pdf_device_coloropts_are_current(PDF *p, const pdf_coloropt *fill,
                                      const pdf_coloropt *stroke);

// Objects written while a page is open: the page writes its content straight out, so its
// content section is closed first and the next one opened after. Returns whether it closed
// one (for pdf_resume_page_content). Raise the output's errors.
int pdf_suspend_page_content(PDF *p);

// Writes `key`, "<<", "/<prefix><n> <id> 0 R" for every n the current content marked in
// the usage `type` whose id_of(p, n) is not -1, and ">>"; nothing when it marked none.
void pdf_write_resource_entries(PDF *p, pdf_restype type, const char *key, const char *prefix,
                                int (*id_of)(PDF *p, int n));
void pdf_resume_page_content(PDF *p, int suspended);

// One ICC profile of a document; slot 0 is the output intent.
struct pdf_iccprofile
{
    char *condition;
    char *name;
    char *description;
    char *registry;
    const char *info;
    int n; // colour components; 0 while the record is empty
    double *range;
    int objnum;
    int embedded;
    pdc_byte major, minor, bugfix;
    pdc_byte id[16];
    void *metadata;
    pdc_byte digest[16];
    int usage;
    int islab;
    int intent_objnum; // slot 0: the output intent dictionary, -1 until written
};
static_assert(std::is_trivially_destructible_v<pdf_iccprofile>);

struct pdf_pattern_list;
struct pdf_shading_list;

// The colour part's state in the library object (PDF::color_state), made by its row; the
// lists are the document's.
struct pdf_color_state
{
    pdf_colorspace *colorspaces; // by slot, null outside a document
    int colorspaces_capacity;
    int colorspaces_number;
    pdf_iccprofile *iccprofiles; // by handle; entry 0 is the output intent
    int iccprofiles_capacity;
    int iccprofiles_number;
    pdf_pattern_list *patterns; // null until the document's first pattern
    pdf_shading_list *shadings; // null until its first shading
    const pdf_spot_tables *spot_tables; // null: the built-in PANTONE and HKS tables
};
static_assert(std::is_trivially_destructible_v<pdf_color_state>);

// The record, or 1439 in an object made without the colour row.
inline pdf_color_state *pdf_color_state_of(PDF *p)
{
    return pdf_required_state(p, p->color_state, "colour");
}
// The document's colour spaces or ICC profile records; null outside a document or without
// the colour row. Does not raise.
inline pdf_colorspace *pdf_colorspaces_if_any(PDF *p)
{
    return pdf_state_member(p->color_state, &pdf_color_state::colorspaces);
}
inline pdf_iccprofile *pdf_iccprofiles_if_any(PDF *p)
{
    return pdf_state_member(p->color_state, &pdf_color_state::iccprofiles);
}

// One built-in standard output intent: the identifier that selects it, its condition text,
// the registry name and the publisher of its characterization data (each may be null).
struct pdf_stdintent
{
    const char *identifier;
    const char *condition;
    const char *registry;
    const char *source;
};
// The table, ended by a row whose identifier is null.
extern const pdf_stdintent pdf_standardintents[];
// The row whose identifier is exactly `name`, or null. Does not raise.
const pdf_stdintent *pdf_find_standard_intent(const char *name);

// Appends an empty profile record; returns its handle. Raises the core's memory errors.
int pdf_new_iccprofile(PDF *p);

#endif
