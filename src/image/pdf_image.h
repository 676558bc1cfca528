// Images as other subsystems see them: the image record behind an image handle, the XObject
// list whose index names an XObject in resource dictionaries, and the services that page,
// pattern and glyph code, handle checks and the end of a document call.
#ifndef VELLOX_PDF_IMAGE_H
#define VELLOX_PDF_IMAGE_H

#include <type_traits>

#include "core/pdc_core.h"
#include "core/pdc_geom.h"
#include "output/pdc_output.h"

struct PDF;
struct pdc_option_def;
struct pdf_image;
struct pdf_jpeg_segment;

// XObject kinds (a bit set in handle checks).
#define PDF_XOBJ_IMAGE 1
#define PDF_XOBJ_FORM 2
#define PDF_XOBJ_IMPORTED 4
#define PDF_XOBJ_PSXOBJ 8

// Image kinds: X(enum name, keyword, name in messages). The order is that of the type codes;
// each kind has one row of operations in the loader table (pdf_image_loaders).
#define PDF_IMAGE_KINDS(X)                                                                         \
    X(auto, "auto", "AUTO")                                                                        \
    X(bmp, "bmp", "BMP")                                                                           \
    X(ccitt, "ccitt", "CCITT")                                                                     \
    X(gif, "gif", "GIF")                                                                           \
    X(jbig2, "jbig2", "JBIG2")                                                                     \
    X(jpeg, "jpeg", "JPEG")                                                                        \
    X(jpeg2000, "jpeg2000", "JPEG2000")                                                            \
    X(png, "png", "PNG")                                                                           \
    X(raw, "raw", "RAW")                                                                           \
    X(tiff, "tiff", "TIFF")                                                                        \
    X(template, "template", "TEMPLATE")

enum pdf_image_type
{
#define PDF_IMAGE_KIND_ENUM(name, word, upper) pdf_img_##name,
    PDF_IMAGE_KINDS(PDF_IMAGE_KIND_ENUM)
#undef PDF_IMAGE_KIND_ENUM
    pdf_img_count
};

// Compression of passed-through data (codes of pdf_filter_pdfkeylist).
enum pdf_image_compression
{
    pdf_comp_none = 0,
    pdf_comp_lzw = 1,
    pdf_comp_runlength = 2,
    pdf_comp_ccitt = 3,
    pdf_comp_dct = 4,
    pdf_comp_flate = 5,
    pdf_comp_jbig2 = 6,
    pdf_comp_jpx = 7
};

// Where the data of an image are: in the document or referred to outside it.
enum pdf_image_reftype
{
    pdf_ref_direct = 0,
    pdf_ref_fileref = 1,
    pdf_ref_url = 2
};

// The record of an image handle. Format loaders keep their own state in `fmt`.
struct pdf_image
{
    pdc_file *fp;   // open while loading
    char *filename; // full name the file was found under, owned
    double width, height; // pixels; a negative height stores rows bottom up
    int orientation;      // 1..8 (Exif and TIFF orientation)
    int compression;      // pdf_image_compression of passed-through data
    int colorspace;       // colour-space slot, -1 none yet
    char *optlist;        // copy of the load options, owned
    pdc_byte *memdata;    // copy of in-memory data kept for the reload at the end, owned
    size_t memdata_size;
    int errorpolicy;      // 0 return, 1 exception
    int bitreverse;
    int bpc, components;            // -1 not known
    int height_opt, width_opt;      // -1 not given
    int honoriccprofile;
    int ignoremask;
    int ignoreorientation;
    int doinline;
    int infomode;
    int interpolate, invert;
    int passthrough; // -1 not given
    int cascadedflate;
    int jpegoptimize; // drop JPEG APPn and COM segments (default on)
    int honorclippingpath;  // default on
    char *clippingpathname; // owned, null none
    char *alphachannelname; // extra channel that becomes the soft mask, owned, null none
    int downsamplemask;     // 16-bit soft masks of extra channels reduced to 8 bits
    char *metadata_opts;    // metadata option list to apply to the file's own XMP, owned
    pdc_byte *clippath;     // records of the clipping path, owned
    size_t clippath_size;
    int K;
    int imagemask; // written as a stencil mask
    int mask;      // handle of the masking image, -1 none
    int layer;     // layer of the XObject, -1 none
    struct pdf_georeference *georeference; // owned, null none
    struct pdf_assocfiles *assocfiles;     // associated files (/AF), owned, null none
    struct pdf_refxobj *refxobj;           // target of a reference XObject, owned, null none
    int mask_owned;
    int renderingintent;
    int page;
    int reftype;
    char *opi13, *opi20; // OPI option lists, owned
    struct pdc_xmp *xmp; // metadata of the image, owned
    int opi_id;          // object of the OPI 1.3 dictionary, -1 none
    int opi20_id;        // object of the OPI 2.0 dictionary, -1 none
    int xobjid;          // reserved XObject number, -1 none, -3 create
    int transparent;
    int colorkey;
    pdc_ushort colorkey_values[4];
    int predictor;
    double dpi_x, dpi_y; // 0 not given; negative: only the aspect ratio of a pixel
    int corrupt;         // a data-source fill met damaged or short data
    char *decodeparms;   // ready-made DecodeParms entries, owned
    int strips;
    int rows_per_strip;
    int use_raw; // the file's compressed data pass through
    int type;    // pdf_image_type
    int no;      // XObject list index, -1 none
    int embedded_image; // template made from an image: that image's handle, -1 none
    int wrapped_by;     // image wrapped into a template: the template's handle, -1 none
    int createtemplate; // goes into a template, which takes its layer, OPI and PDF/VT record
    struct pdf_dp_xobjext_info *vtinfo; // PDF/VT properties, null outside PDF/VT
    pdf_data_source src;

    // placement results
    pdc_matrix place_matrix;
    pdc_matrix unit_matrix; // the image's unit square to the coordinates of the placement
    pdc_rectangle place_box;
    double objectwidth, objectheight;
    double fitscalex, fitscaley;
    double mirroringx, mirroringy;
    int final_orientate; // orientate of the last placement, the tag's angle included

    // format members
    union
    {
        struct
        {
            int bitreverse; // reverse the bits of every byte delivered
            pdc_off_t size; // bytes the file holds
        } ccitt;
        struct
        {
            pdf_jpeg_segment *segs; // byte ranges of the file the stream copies, owned
            int count, capacity;
            int next;           // range being delivered
            pdc_off_t done;     // bytes of it delivered
        } jpeg;
        struct
        {
            int bbox_id, matrix_id; // objects written at the end of the template
            int open;               // between begin and end
            pdc_rectangle box;
            pdc_matrix matrix;
            pdc_transgroup tgroup;
            int postscript; // a PostScript XObject: written whole when it begins
        } tmpl;
        struct
        {
            int cmyk;        // a colr box declares CMYK
            int smaskindata; // an opacity channel: the data carry their own soft mask
        } jpx;
        struct
        {
            int *copyglobals;     // pages the globals stream is declared for, ascending, owned
            int ncopyglobals;
            int allglobals;       // the globals stream holds every global segment
            int imagehandle;      // image whose globals stream this one uses, -1 none
            int globals_id;       // object of the JBIG2Globals stream used, -1 none
        } jbig2;
        pdc_byte reserved[64];
    } fmt;
};
static_assert(std::is_trivially_destructible_v<pdf_image>);

// One XObject of the document.
struct pdf_xobject
{
    int objid; // -1 none
    int kind;  // PDF_XOBJ_*
};
static_assert(std::is_trivially_destructible_v<pdf_xobject>);

// ---- records -----------------------------------------------------------------------------

// A new live handle with a fresh record. Raises 1000.
int pdf_new_image(PDF *p);
// The record of a handle without checking it.
pdf_image *pdf_image_at(PDF *p, int handle);
// Releases a handle and what its record owns (and the mask it made, and the image a
// template was made from). Does not raise.
void pdf_release_image(PDF *p, int handle);
// Appends an XObject entry; objid 0 reserves a new number. Returns its index. Raises 1000.
int pdf_new_xobject(PDF *p, int kind, int objid);

// The record of a live handle; raises 1118 for a handle that is not one.
pdf_image *pdf_get_image(PDF *p, int handle);
// Whether `handle` is live and its XObject (if any) is of one of `kinds`. Does not raise.
int pdf_image_is_valid(PDF *p, int handle, int kinds);
// The object number of the image's XObject, -1 without. Does not raise.
int pdf_get_image_xobject(PDF *p, int handle);
// The XObject number of an image that can serve as a thumbnail (pages, attachments,
// folders). Raises 1118, 2409, 2422, 2424, 2426.
int pdf_check_thumbnail_image(PDF *p, int handle);
// Size in pixels and resolution as a placement sees them (orientation tags 5..8 exchange
// the axes unless ignoreorientation). Raise 1118.
void pdf_get_image_size(PDF *p, int handle, double *width, double *height);
void pdf_get_image_resolution(PDF *p, int handle, double *x, double *y);

// The image keys of PDF_get_value (imagewidth, imageheight, resx, resy, orientation,
// image:iccprofile) for the image handle in `modifier`: 1 with the value set, 0 for other
// keys. Raises 1118.
int pdf_get_image_value(PDF *p, int row, double modifier, double *value);

// ---- the document's XObjects ---------------------------------------------------------------

// Writes the /XObject resource entry of the current content state; nothing when it used
// none. Raises the output's errors.
void pdf_write_xobject_resources(PDF *p);
// Draws XObject `index` ("/I<n> Do") and marks it used. Raises 1000.
void pdf_draw_xobject(PDF *p, int index);

// ---- loading, placement and queries --------------------------------------------------------

// Returns the handle, -1 under error policy return, or raises.
int pdf__load_image(PDF *p, const char *type, const char *filename, const char *optlist);
void pdf__close_image(PDF *p, int handle);
// Raise 1118, the option errors and those of the placement.
void pdf__fit_image(PDF *p, int image, double x, double y, const char *optlist);
// The option table of pdf__fit_image, for callers that check a list before they hand it on.
// Does not raise.
const pdc_option_def *pdf_fit_xobject_optdefs();
// The placement keywords 20 to 38 of PDF_info_image ("objectwidth" to "clippingpath") for a
// handle the caller has checked, as a blind placement with the fitting options computes them.
double pdf_info_xobject_placement(PDF *p, int im, int code, const char *optlist);
// Places the XObject of a handle the caller has checked (imported pages). Raises as
// pdf__fit_image.
void pdf_fit_xobject(PDF *p, int im, double x, double y, const char *optlist);
// The value of PDF_info_image keyword `keyword` for the image as placed with the fitting
// options `optlist`. Raises 1100, 1110, 1118 and the option errors.
double pdf__info_image(PDF *p, int image, const char *keyword, const char *optlist);

// PDF/VT. At PDF_close_image: the declared scope against the use (3716 … 3726).
void pdf_image_vt_release(PDF *p, int handle);
// The identifier as a new copy (pdc_free), null without one.
char *pdf_image_vt_xid(PDF *p, const pdf_image *img);

// The document module: writes what the end of a document owes to images (info-mode images
// with a reserved number) and frees every record. The writer raises what loading raises.
void pdf_write_doc_images(PDF *p);
void pdf_cleanup_doc_images(PDF *p);

// The image part's record in the library object, made by its row (nothing when it exists;
// raises 1000) and freed at the last stage of the deletion (does not raise).
void pdf_create_image_state(PDF *p);
void pdf_delete_image_state(PDF *p);

#endif
