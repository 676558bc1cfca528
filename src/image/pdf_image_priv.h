// Inside the image subsystem: the loader contract every image format fills, the record
// vector, the writers and the placement core.
#ifndef VELLOX_PDF_IMAGE_PRIV_H
#define VELLOX_PDF_IMAGE_PRIV_H

#include "image/pdf_image.h"

#include "api/pdf_api.h"
#include "options/pdc_file.h"
#include "core/pdc_keyword.h"

struct pdf_fit_options;
struct pdf_template_graphics;

// ---- the loader contract -------------------------------------------------------------------
//
// One row per image kind, in the order of pdf_image_type:
// - check (detection only): nonzero when the open file is of the format; the file is
//   rewound either way. Null: the kind takes no part in detection.
// - prepare: sets up the record's format member before the options are read; may be null.
// - process: parses the file, fills the record (size, bpc, components, colour space unless
//   the options chose one, resolution, orientation, strips; pass-through or decoding;
//   transparency; data-source callbacks with the record as private data) and, unless in
//   info mode, writes it (pdf_put_inline_image with inline, else pdf_put_image). Returns
//   the handle, or -1 with the error recorded (pdc_set_errmsg), never raised for problems
//   of the file. Null: the kind is not in this build and is refused with 1439.
// - cleanup: frees the format member when the record goes; may be null.
// - minversion: PDF version the kind needs (0 any).
// A kind without a row (all null) is refused with 1439, so a missing row is safe.
struct pdf_image_loader
{
    int (*check)(PDF *p, pdc_file *fp);
    void (*prepare)(PDF *p, pdf_image *img);
    int (*process)(PDF *p, int handle);
    void (*cleanup)(PDF *p, pdf_image *img);
    int minversion;
};
extern const pdf_image_loader pdf_image_loaders[pdf_img_count];

// Keyword tables, a copy in every file so that option tables can be checked at compile time.
constexpr pdc_keyword_entry pdf_image_keylist[] = {
#define PDF_IMAGE_KIND_KEY(name, word, upper) {word, pdf_img_##name},
    PDF_IMAGE_KINDS(PDF_IMAGE_KIND_KEY)
#undef PDF_IMAGE_KIND_KEY
    {nullptr, 0}};
// The kind's name in messages ("JPEG2000", "TIFF") and its keyword, by type code.
constexpr const char *pdf_image_upper_names[] = {
#define PDF_IMAGE_KIND_UPPER(name, word, upper) upper,
    PDF_IMAGE_KINDS(PDF_IMAGE_KIND_UPPER)
#undef PDF_IMAGE_KIND_UPPER
};
inline const char *pdf_image_type_name(int type)
{
    return pdf_image_keylist[type].word;
}
constexpr pdc_keyword_entry pdf_filter_pdfkeylist[] = {
    {"", 0},           {"LZWDecode", 1},  {"RunLengthDecode", 2}, {"CCITTFaxDecode", 3},
    {"DCTDecode", 4},  {"FlateDecode", 5}, {"JBIG2Decode", 6},    {"JPXDecode", 7},
    {nullptr, 0}};
constexpr pdc_keyword_entry pdf_shortfilter_pdfkeylist[] = {
    {"", 0}, {"LZW", 1}, {"RL", 2}, {"CCF", 3}, {"DCT", 4}, {"Fl", 5}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_image_intent_keylist[] = {
    {"Auto", 0},       {"AbsoluteColorimetric", 1}, {"RelativeColorimetric", 2},
    {"Saturation", 3}, {"Perceptual", 4},           {nullptr, 0}};

// Detection order of type auto.
extern const int pdf_image_probe_order[];

// ---- records -----------------------------------------------------------------------------

// The image part's state in the library object (PDF::image_state), made by its row. The
// lists are made on first use and emptied at the end of every document; the record stays
// until the last stage of the deletion, since the cleanups of later rows still ask about
// images.
struct pdf_image_state
{
    pdc_hvtr *images;  // pdf_image records by handle
    pdc_vtr *xobjects; // pdf_xobject entries by index
    // what graphics give templates, set by the top floor (pdf_set_template_graphics), null none
    const pdf_template_graphics *graphics;
};
static_assert(std::is_trivially_destructible_v<pdf_image_state>);

// The handle of a live record, -1 if none holds it; a linear search, for error messages.
int pdf_image_handle_of(PDF *p, const pdf_image *img);
pdf_xobject *pdf_get_xobject(PDF *p, int index);
// The index of the entry with that object number, -1 none. Does not raise.
int pdf_find_xobject(PDF *p, int objid);
// The file name for messages (at most 256 characters, control bytes escaped), in the core's
// rotating message buffers; "" without a name. Does not raise.
const char *pdf_get_image_filename(PDF *p, const pdf_image *img);
const char *pdf_image_name_text(PDF *p, const char *name);
// 1 when a resolution pair is implausible: positive values out of range, or an aspect
// ratio (both negative) beyond 10000 : 1. Does not raise.
int pdf_check_image_resolution(PDF *p, double resx, double resy);
// Draws XObject `no` + frame of the record; frame 0 of a transparent image marks the
// content as containing transparency. Raises 1000.
void pdf_draw_image(PDF *p, pdf_image *img, int frame);
// Marks a colour-keyed record transparent where the document's version and standards count
// colour-key masking as transparency. Does not raise.
void pdf_update_image_transparency(PDF *p, pdf_image *img);

// ---- loading -----------------------------------------------------------------------------

// The same over `size` bytes of the caller's memory, named `name` in messages; no file and no
// virtual file is involved, so no client name can meet it.
int pdf_load_image_from_memory(PDF *p, const char *type, const pdc_byte *data, size_t size,
                               const char *optlist);

// ---- placement and queries -----------------------------------------------------------------

// Whether the record is an imported page (a form XObject whose placement folds its unit
// square into the placement matrix). Does not raise.
int pdf_image_is_imported_page(PDF *p, const pdf_image *img);

// ---- writers -----------------------------------------------------------------------------

// Writes the record as an image XObject. Raises 2904 and the output's errors.
void pdf_put_image(PDF *p, int handle, int firststrip);
// Writes the record into the current content as an inline image. Raises 2904.
void pdf_put_inline_image(PDF *p, int handle);

// PDF/VT. At load, after the file is open: the record from the option "pdfvt" (also without
// it in a PDF/VT document) and the digest of the file; raises the option's errors.
struct pdc_option_result;
void pdf_image_vt_begin(PDF *p, pdf_image *img, pdc_option_result *res, int createtemplate,
                        int icc);
// Inside the image dictionary: completes the identifier digest and writes the entries; warns
// 3634 for an image that takes the page's rendering intent where encapsulation was asked for.
void pdf_image_vt_write(PDF *p, pdf_image *img, bool is_mask);
// Writes a loaded record inline or as an XObject, as its options say: the handle, or -1
// with 2400 recorded when its data source met damaged or short data. Raises as the writers.
int pdf_write_loaded_image(PDF *p, int handle);
// Each byte replaced by its bit-reversed value. Does not raise.
void pdf_reverse_bit_order(pdc_byte *buf, size_t len);

// ---- CCITT and raw -----------------------------------------------------------------------

int pdf_process_CCITT_data(PDF *p, int handle);
int pdf_process_RAW_data(PDF *p, int handle);
// The image file from its start in pieces of 64 KiB, src->total bytes of it (the record is
// the private data; CCITT data are bit-reversed as its option says). A read that ends before
// the size the file had when it was checked marks the record corrupt: the stream is ended
// there and the loader reports the damage. The init raises 1000.
void pdf_image_file_source_init(pdc_output *out, pdf_data_source *src);
int pdf_image_file_source_fill(pdc_output *out, pdf_data_source *src);
void pdf_image_file_source_terminate(pdc_output *out, pdf_data_source *src);

// ---- the load options (pdf_imageopts.cpp) ------------------------------------------------

// Reads the options into record `handle`; *icc and *colorize get the profile and the colour
// the options name (the caller sets -1, none). 0 with the error recorded when the call must
// end; raises the errors that end it whatever the policy (1434, 2301, 1450) and 1000.
int pdf_evaluate_image_options(PDF *p, int handle, pdc_option_result *res, int *icc, int *colorize);

// ---- OPI ---------------------------------------------------------------------------------

// Checks the OPI option lists of the record; 0 with the error recorded. Raises 1000.
int pdf_parse_opi_optlist(PDF *p, pdf_image *img);
// Writes the OPI dictionaries of the record (before its XObject). Raises the output's errors.
void pdf_put_opi_dicts(PDF *p, pdf_image *img);
// The /OPI entry of the XObject dictionary. Does not raise beyond the output's errors.
void pdf_put_opi_ref(PDF *p, const pdf_image *img);

#endif
