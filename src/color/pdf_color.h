// The colour subsystem as other subsystems see it: colour-space list, colour operators,
// colour options, the central colour setter and spot colours.
#ifndef VELLOX_PDF_COLOR_H
#define VELLOX_PDF_COLOR_H

#include "color/pdf_cstate.h"
#include "core/pdc_keyword.h"
#include "document/pdf_document.h"

struct pdc_bstr;
struct pdc_keyword_entry;

// ---- the document module ----------------------------------------------------------------

// At the beginning of a document: the colour-space list and the empty output-intent slot of
// the ICC profile list. Raises 1000.
void pdf_create_color_module(PDF *p);
// Writes the colour-space objects and pending palettes. Raises the output's errors.
void pdf_write_colorspaces(PDF *p);
// Frees the colour-space list and the ICC profile list. Does not raise.
void pdf_cleanup_color_module(PDF *p);
// The colour part's record in the library object, made by its row (nothing when it exists;
// raises 1000) and freed at the last stage of the deletion (does not raise).
void pdf_create_color_state(PDF *p);
void pdf_delete_color_state(PDF *p);

// ---- colour spaces ------------------------------------------------------------------------

enum pdf_colorspacetype
{
    pdf_cs_gray = 0,
    pdf_cs_rgb = 1,
    pdf_cs_cmyk = 2,
    pdf_cs_lab = 5,
    pdf_cs_iccbased = 6,
    pdf_cs_indexed = 7,
    pdf_cs_pattern = 8,
    pdf_cs_separation = 9
};

// Largest palette of an Indexed colour space.
#define PDF_MAX_INDEXED_SIZE 256

struct pdf_colorspace
{
    int type; // pdf_colorspacetype
    union
    {
        int illuminant; // Lab: 0 D50, 1 D65
        int icc;        // ICCBased: profile handle
        struct
        {
            int base;
            pdc_byte *palette; // owned; null once written
            int palette_written;
            int palette_size;
            int palette_id;
        } indexed;
        int pattern_base; // Pattern: base slot, -1 none
        struct
        {
            char *name; // owned
            pdf_color alternate;
        } sep;
    } u;
    int obj_id; // -1 for spaces written as names
};
static_assert(std::is_trivially_destructible_v<pdf_colorspace>);

// Creates the list with the three device spaces in slots 0..2. Raises 1000.
void pdf_init_colorspaces(PDF *p);
// Frees the list and what its entries own. Does not raise.
void pdf_cleanup_colorspaces(PDF *p);
// The slot of the colour space `cs` describes, registered when new (an Indexed palette is
// copied); `setused` marks it used by the current content. Raises 1000, 2904, and 1118 for
// an Indexed space whose size or base is unusable.
int pdf_add_colorspace(PDF *p, const pdf_colorspace *cs, int setused);
// The entry of a slot; borrowed until the next registration. Raises 2904 for a bad slot.
const pdf_colorspace *pdf_get_colorspace(PDF *p, int slot);
// Components of a colour space (table by type). Raises 2904.
int pdf_color_components(PDF *p, int slot);
// The colorant name of a Separation slot, else null. Does not raise.
const char *pdf_get_colorspace_param(PDF *p, int slot);
int pdf_get_colorspace_objid(PDF *p, int slot);
// 0 for a Separation slot of the list, else 1118. Does not raise.
int pdf_validate_color_handle(PDF *p, int handle);

// Writes slot as a reference, or with `direct` (or for spaces without object) as its name
// or array. Raises 2904, 2906.
void pdf_write_colorspace(PDF *p, int slot, int direct);
// A type-2 function from c0 to c1 with exponent n as a direct dictionary. Raises 2904.
void pdf_write_type2_function(PDF *p, const pdf_color *c0, const pdf_color *c1, double n);
// The /ColorSpace resource entry of the current content. Raises the output's errors.
void pdf_write_colorspace_resources(PDF *p, const int *defaults);

// ---- colour state and operators ------------------------------------------------------------

// Fill/stroke selector.
enum
{
    pdf_none = 0,
    pdf_fill = 1,
    pdf_stroke = 2,
    pdf_fillstroke = 3
};
extern const pdc_keyword_entry pdf_fstype_keylist[];

// Copies the colour state of the current level to the next one. Does not raise.
void pdf_save_cstate(PDF *p);
// Fill (1) or stroke (other) colour of the current level; valid while the content lives.
pdf_color *pdf_get_cstate(PDF *p, int fstype);
int pdf_color_equal(PDF *p, const pdf_color *a, const pdf_color *b);
// `out` in the colour space of `ref` with the loose components. Raises 2904.
void pdf_set_color2(PDF *p, const pdf_color *ref, double c1, double c2, double c3, double c4,
                    pdf_color *out);
// Writes the operators of a colour (fstype 0: components only). Raises 2904.
void pdf_write_color_values(PDF *p, const pdf_color *color, int fstype);
// Makes the colours current, writing only where they change. Raises 2904, 1000.
void pdf_set_colors(PDF *p, const pdf_color *fill, const pdf_color *stroke, int fstype);
void pdf_write_pending_color(PDF *p, int target, int source);
// Whether colour operators may appear in the current content: not inside the definition of
// an uncoloured pattern, not in the description of an uncolorised Type 3 glyph. Does not
// raise.
int pdf_content_can_have_color(PDF *p);

// ---- colour options ------------------------------------------------------------------------

enum pdf_colortype
{
    color_none = 0,
    color_gray = 1,
    color_rgb = 2,
    color_cmyk = 3,
    color_spotname = 4,
    color_spot = 5,
    color_pattern = 6,
    color_iccbasedgray = 7,
    color_iccbasedrgb = 8,
    color_iccbasedcmyk = 9,
    color_iccbased = 10,
    color_iccbasedgray_ext = 11,
    color_iccbasedrgb_ext = 12,
    color_iccbasedcmyk_ext = 13,
    color_lab = 14
};
extern const pdc_keyword_entry pdf_colortype_keylist[];

// Longest spot-colour name of a colour option.
#define PDF_MAX_SPOTNAME 63

struct pdf_coloropt
{
    char name[PDF_MAX_SPOTNAME + 1];
    int type;
    double value[5];
};

// One colour of a built-in table.
struct pdf_colortable_entry
{
    const char *name;
    pdc_byte v[4];
};
const pdf_colortable_entry *pdf_find_colortable_entry(const char *name,
                                                      const pdf_colortable_entry *table,
                                                      int count);

double pdf_colorbyte_to_double(int v);
void pdf_rgb24_to_doubles(unsigned long rgb, double *r, double *g, double *b);

// Reads the first string of a colour: -1 a colour-type keyword (in *type), 0 a colour name
// or "#RRGGBB" (rgb into c1..c3), or the error number 1413 or 2307. Does not raise.
int pdf_parse_colortype(const char *word, int mode, int *type, double *c1, double *c2,
                        double *c3);
// Parses the n strings of option `optname`; types above `maxtype` are refused. Raises the
// option errors 1402, 1404, 1412, 1413, 1414, 1424, 2307, and those of spot colours.
void pdf_parse_coloropt(PDF *p, const char *optname, char **values, int n, int maxtype,
                        pdf_coloropt *out);
void pdf_init_coloropt(PDF *p, pdf_coloropt *out);
// The n strings of option `optname`, none, gray or rgb, as RGB (a gray level on all three).
// Raises as pdf_parse_coloropt.
void pdf_parse_coloropt_rgb(PDF *p, const char *optname, char **values, int n, double *rgb);
void pdf_set_coloropt(PDF *p, int fstype, pdf_coloropt *co);
void pdf_set_coloropt_ext(PDF *p, int fstype, pdf_coloropt *co, pdf_color *out);
// Sets the fill colour, then the stroke colour, of the records given (null: not given), as
// pdf_set_coloropt does. Raises the colour errors.
void pdf_set_coloropts(PDF *p, pdf_coloropt *fill, pdf_coloropt *stroke);
void pdf_get_current_coloropt(PDF *p, int fstype, pdf_coloropt *out);
int pdf_coloropt_equal(const pdf_coloropt *a, const pdf_coloropt *b);
void pdf_coloropt_to_optlist(PDF *p, pdc_bstr *text, const char *optname, const pdf_coloropt *co);
// Appends a packed RGB value as the option `optname` (may be null) with the keyword of
// `type`. Raises 1000.
void pdf_append_rgb_option(PDF *p, pdc_bstr *text, const char *optname, int type, long rgb);
// Writes the option-list text of co to the log. Raises 1000.
void pdf_log_coloropt(PDF *p, const pdf_coloropt *co, int newline);
// Writes co as a PDF colour array: gray, rgb, cmyk, lab, spotname or spot with an existing
// Separation slot; any other record raises 1926 before anything is written.
void pdf_write_coloropt_array(PDF *p, const pdf_coloropt *co);
// The packed 0xRRGGBB of an option allowing none, gray and rgb; -1 for none.
long pdf_get_rgb24_coloropt(PDF *p, const char *optname, char **values, int n);

// ---- setting colours -----------------------------------------------------------------------

void pdf__setcolor(PDF *p, const char *fstype, const char *colorspace, double c1, double c2,
                   double c3, double c4);
// The central setter; with `out` only the colour is built. Raises the colour errors.
void pdf_setcolor_internal(PDF *p, int fstype, int type, double c1, double c2, double c3,
                           double c4, double c5, pdf_color *out);
void pdf_check_color_values(PDF *p, int cstype, double v1, double v2, double v3, double v4);
void pdf_set_rgb24_color(PDF *p, int fstype, int type, long rgb, pdf_color *out);
void pdf_set_gray_color(PDF *p, int fstype, double gray, pdf_color *out);
// A pattern handle as the library counts it; below -1 sets nothing.
void pdf_set_pattern_color(PDF *p, int fstype, double pattern);
// The document's default black: into `out` when given, else set (plain documents only with
// `force`).
void pdf_set_default_color(PDF *p, pdf_coloropt *out, int force);
// Raises 2716 in a PDF/X document without output intent.
void pdf_check_pdfx_outputintent(PDF *p);
// The number of components of the output condition (the ICC profile in the reserved slot
// 0 of the document's list), 0 when there is none. Does not raise.
int pdf_get_outputcondition_components(PDF *p);

// ---- spot colours --------------------------------------------------------------------------

int pdf__makespotcolor(PDF *p, const char *spotname);

// Loads an ICC profile ("sRGB", a standard output intent by name, or a file by name through
// an "ICCProfile" resource or the file search); its handle, or -1 under the error policy
// "return". Raises 2314, 2316-2330, 2354, 2360, 2778, 2782, 3370; 3318, 3320 and 2712
// whatever the policy; and the option, metadata and scope errors.
int pdf__load_iccprofile(PDF *p, const char *profilename, const char *optlist);
// Loads a profile embedded in an image file (`name` names it in messages) and writes its
// stream; the handle, or -1 with the error recorded. Raises 1000, the output's errors and
// the checks that end a load whatever the policy.
int pdf_load_embedded_iccprofile(PDF *p, const pdc_byte *data, size_t length, const char *name);
// Replaces dst's ICC profile list by a copy of src's (strings and ranges copied, no
// metadata) and takes src's output-intent component count; nothing when src has no list.
// Raises the core's memory errors; dst is unchanged then.
void pdf_clone_iccprofiles(PDF *dst, PDF *src);
// Profiles of imported documents. The ID of a profile (the header's, else the MD5 the
// header describes); does not raise.
void pdf_get_iccprofile_id(PDF *p, const pdc_byte *data, size_t length, pdc_byte id[16]);
// The ID of the output intent's profile into id: 1, or 0 when there is no output intent.
int pdf_get_outputintent_id(PDF *p, pdc_byte id[16]);
// Registers a source's output-intent profile in slot 0 without writing it: 1, or 0 with the
// error recorded (raised with `raise`, and the checks that end a load whatever the policy).
int pdf_load_wex_iccprofile(PDF *p, const pdc_byte *data, size_t length, int raise);
// Writes the profile registered by pdf_load_wex_iccprofile as the stream of slot 0, for a
// document that writes its own output intent dictionary. Raises the output's errors.
void pdf_embed_wex_iccprofile(PDF *p, const pdc_byte *data, size_t length);
// The output intent's component count set without a profile (a referenced or a named one).
// Does not raise.
void pdf_set_outputintent_components(PDF *p, int n);
// The copied output intent carries its profile (embedded or referenced). Does not raise.
void pdf_mark_outputintent_embedded(PDF *p);
// Checks a profile of an imported page like an ICCBased profile: 1, or 0 with the error
// recorded (raised when errpol is not 0).
int pdf_check_wex_iccprofile(PDF *p, const pdc_byte *data, size_t length, int errpol);
// 2 when the profile has `expected` components (its count in *actual), 3 otherwise or when it
// cannot be read (warning 2364 or 2366). Raises 1000 only.
int pdf_check_outputintent_components(PDF *p, const pdc_byte *data, size_t length, int expected,
                                      int *actual);
// The output intent dictionary at the document end, and its catalog entry. Raise the
// output's errors.
void pdf_write_outputintents(PDF *p);
void pdf_outputintents_catalog(PDF *p);
// Reads an ICC-profile option ("srgb" loads the built-in profile) into *handle; the number
// of values found, 0 when absent.
int pdf_get_icchandle_option(PDF *p, const char *optname, pdc_option_result *r, int *handle);
// Checks a profile for a page default colour space of `kind` (0 gray, 1 RGB, 2 CMYK).
// Raises 1118, 2710 and 2312.
void pdf_set_default_space(PDF *p, int kind, int icc);
// The page options "defaultgray", "defaultrgb" and "defaultcmyk": each one given is checked
// and its profile stored in `default_cs` (gray, RGB, CMYK); nothing is read without the
// array. Raises the errors of the two above.
void pdf_set_page_default_spaces(PDF *p, pdc_option_result *r, int *default_cs);
// Raises the PDF/A (3324) or PDF/X (2710, 2714, 2728, 2732) refusal of a colour space the
// document's level, output intent and page defaults do not allow; else does nothing.
void pdf_check_color_admission(PDF *p, int slot);
// The same as a test: 0 with the refusal recorded, not raised.
int pdf_color_admitted(PDF *p, int slot);
// 0 for a loaded profile handle, else 1118.
int pdf_validate_iccprofile_handle(PDF *p, int h);
// The handle of the built-in sRGB profile, loaded on first use. Raises the loader's errors.
int pdf_get_srgb_iccprofile(PDF *p);
// The slot of the ICCBased colour space of profile `icc` for `kind` (0 gray, 1 RGB, 2 CMYK),
// not marked used. Raises 1118, 2714 (PDF/X-3/4/5 without an embedded intent profile), 2710
// (PDF/X-1a), 2310 (wrong component count) and 2904 (bad kind).
int pdf_add_iccbasedcolor(PDF *p, int icc, int kind);
// Sets the library's ICC-based slot of `kind` from profile `icc` (the colours iccbasedgray,
// iccbasedrgb, iccbasedcmyk); raises as pdf_add_iccbasedcolor.
void pdf_set_iccbased_slot(PDF *p, int kind, int icc);
// That slot, -1 when unset or outside a document. Does not raise.
int pdf_get_iccbased_slot(PDF *p, int kind);
// Gives the slot of `kind` back the value pdf_get_iccbased_slot answered; nothing outside a
// document. Does not raise.
void pdf_restore_iccbased_slot(PDF *p, int kind, int slot);
// The object number of the built-in sRGB profile's ICCBased colour space, for a
// transparency group. Raises the loader's errors and 1926.
int pdf_get_srgb_tgroup_objid(PDF *p);
// Object number of a profile's ICCBased stream and its component count.
int pdf_get_iccprofile_objnum(PDF *p, int h);
int pdf_get_iccprofile_n(PDF *p, int h);
// The MD5 of the bytes of profile h (16 bytes, owned by the list). Does not raise.
const pdc_byte *pdf_get_iccprofile_digest(PDF *p, int h);
int pdf_get_spotcolor(PDF *p, const char *spotname);
int pdf_make_custom_spotcolor(PDF *p, const char *spotname, const pdf_color *color);
int pdf_make_spotcolor_coloropt(PDF *p, const char *spotname, const pdf_coloropt *co);

// The built-in library tables; replaceable for tests of the lookup.
struct pdf_spot_tables
{
    const pdf_colortable_entry *pantone[5];
    int pantone_count[5];
    const pdf_colortable_entry *hks_lab;
    int hks_lab_count;
    const pdf_colortable_entry *hks_cmyk;
    int hks_cmyk_count;
};
// The tables a library object looks names up in: its own when set (tests), else the
// built-in ones. Does not raise.
const pdf_spot_tables *pdf_get_spot_tables(PDF *p);

// ---- patterns -------------------------------------------------------------------------------

// The pattern being defined, for the pattern queries.
#define PDF_CURRENT_PATTERN 2147483647

// 1 coloured, 2 uncoloured; for PDF_CURRENT_PATTERN the pattern being defined (0 outside a
// pattern). The handle must be valid. Does not raise.
int pdf_get_pattern_painttype(PDF *p, int pattern);
int pdf_pattern_is_transparent(PDF *p, int pattern);
// 0 for a pattern of the document, else 1118. Does not raise.
int pdf_validate_pattern_handle(PDF *p, int handle);
// The pattern being defined, -1 outside a pattern. Does not raise.
int pdf_current_pattern(PDF *p);
int pdf_get_pattern_objid(PDF *p, int pattern);
void pdf_mark_pattern_transparent(PDF *p, int pattern);
// Appends a pattern record; returns its handle. Raises 1000.
int pdf_new_pattern(PDF *p, int objid, int painttype);
// Opens a tiling pattern's content (matrix may be null). Raises 1106 for a bad paint type.
struct pdc_rectangle;
int pdf_begin_pattern_internal(PDF *p, const pdc_rectangle *bbox, const pdc_matrix *matrix,
                               double xstep, double ystep, double ydir, int painttype,
                               int tilingtype);
int pdf__begin_pattern_ext(PDF *p, double width, double height, const char *optlist);
int pdf__begin_pattern(PDF *p, double width, double height, double xstep, double ystep,
                       int painttype);
// Closes the innermost pattern. Raises 2200 with open save levels.
void pdf__end_pattern(PDF *p);
// The /Pattern resource entry of the current content. Does not raise beyond the output's.
void pdf_write_pattern_resources(PDF *p);
// Frees the pattern list. Does not raise.
void pdf_cleanup_patterns(PDF *p);

// ---- shadings ------------------------------------------------------------------------------

// Most repetitions of a blend: each one writes a pair and a reference into its function.
#define PDF_MAX_SHADING_CYCLES 1000

// 0 for a shading of the document, else 1118. Does not raise.
int pdf_validate_shading_handle(PDF *p, int handle);
// Writes the shading dictionary and its functions; returns the handle. `colors` holds
// ncolors >= 2 colours of one space, `bounds` the ncolors - 2 inner stops. Raises 1106 for
// cycles outside 1..PDF_MAX_SHADING_CYCLES (before any output) and the output's errors.
int pdf_write_shading(PDF *p, int type, int spread, int cycles, const pdf_color *colors,
                      int ncolors, const double *bounds, const pdc_rectangle *bbox, int hasbbox,
                      double N, double x0, double y0, double x1, double y1, double r0, double r1,
                      const double *domain, int extend0, int extend1, int antialias);
void pdf_write_stitching_function(PDF *p, const int *ids, int n, const double *bounds);
// A shading pattern (matrix may be null, gstate -1 none); returns the pattern handle.
// Raises 2212, 1118.
int pdf_write_shading_pattern(PDF *p, int shading, const pdc_matrix *matrix, int gstate);
int pdf__shading(PDF *p, const char *shtype, double x0, double y0, double x1, double y1,
                 double c1, double c2, double c3, double c4, const char *optlist);
int pdf__shading_pattern(PDF *p, int shading, const char *optlist);
void pdf__shfill(PDF *p, int shading);
void pdf_write_shading_resources(PDF *p);
// A shading pattern of gradient stops (packed RGB colours, offsets, opacities); *gstate
// receives the extended graphics state to paint it with (-1 none). Stop colours of opacity
// 0 may be overwritten, and bbox. Stops below full opacity on a usable box make a
// luminosity soft-mask template. Raises what the writers, templates and states raise.
int pdf_shading_pattern_internal(PDF *p, int type, int spread, int cycles, const pdc_matrix *A,
                                 const pdc_matrix *G, double *bbox, int bboxunits, int colortype,
                                 int *stopcolors, int n, const double *opacities,
                                 const double *offsets, const double *start, const double *end,
                                 double r0, double r1, int *gstate);
// The blend of a box's "shading" option list: without a box only the options are checked
// (returns 0); with one the shading is written (returns its handle). Raises 2100 outside
// the drawing scopes, 1428 without endcolor, and the option and colour errors.
int pdf_create_box_shading(PDF *p, pdf_coloropt *startcolor, const pdc_rectangle *box,
                           const char *optlist);
void pdf_cleanup_shadings(PDF *p);

#endif
