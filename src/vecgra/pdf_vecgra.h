// Vector graphics: SVG files loaded as graphics handles, placed like images (straight into
// the content, or through a template when the load options ask for one), queried and
// closed. The handles live in the library object and outlive documents.
#ifndef VELLOX_PDF_VECGRA_H
#define VELLOX_PDF_VECGRA_H

#include <stddef.h>

#include <type_traits>

#include "api/pdf_lib.h"
#include "core/pdc_geom.h"

struct pdc_file;
struct gz_stream;
struct pdc_vtr;
struct pdc_MD5_CTX;
struct pdc_option_result;
struct pdf_mbox;
struct pdf_svg_context;

// Graphics types; 1 is SVG, the only one.
#define PDF_VG_SVG 1

// Classes of the errorconditions option "references", as bits.
#define PDF_VG_ERR_FONT 1
#define PDF_VG_ERR_FONTFAMILY 2
#define PDF_VG_ERR_IMAGE 4
#define PDF_VG_ERR_EXTERNAL 8
#define PDF_VG_ERR_INTERNAL 16

// Bytes an SVG file may have on disk (or in a virtual file); larger ones are not read.
#define PDF_VG_MAX_FILE_SIZE (256L * 1024 * 1024)

// What replaces an image of the graphic that cannot be loaded.
struct pdf_fallbackimage
{
    int image;       // image handle, -1 none
    int fillcolor;   // packed RGB
    int strokecolor; // packed RGB
    double opacity;
    double gridsize;
    int gridcount;
};
static_assert(std::is_trivially_destructible_v<pdf_fallbackimage>);

// A link found while rendering in tagged output; made into an annotation after the
// placement, inside the placement's structure item.
struct tagged_link
{
    pdc_rectangle rect; // in page coordinates
    char *optlist;      // owned
};
static_assert(std::is_trivially_destructible_v<tagged_link>);

// Forms a rendering nests to go on past the save levels of one content stream: each gives
// 39 more, enough for every level the passes may nest.
#define PDF_VG_MAX_DEPTHFORMS 8

// One graphics handle.
struct pdf_vecgra
{
    int isclone; // a copy for a trial run: shares texts, lists and files, frees none
    int serial;  // the library object's count of graphics when this one was made
    PDF *p;      // refreshed by pdf_get_vecgra
    int errorpolicy; // of the load call: -1 legacy, 0 return, 1 exception, 2 exception_forced
    int loglevel;    // of the log class "vecgra"
    char *optlist;   // owned copy of the load option list ("" when none)
    int type;        // PDF_VG_SVG
    pdf_svg_context *context; // the render context, made by pdf_svg_parse_file
    gz_stream *gzfile;        // open only while the file is parsed
    pdc_file *fp;             // open only while the file is parsed
    char *filename;           // owned: the name the file was found under
    char *dirname;            // owned: filename up to its last separator, "" without one
    pdf_vecgra *parent;       // the graphic whose SVG image element loaded this one, or null
    unsigned char digest[16]; // set for graphics loaded by an SVG image element
    unsigned char filedigest[16]; // MD5 of the file's bytes, taken while loading
    double fallbackwidth, fallbackheight;
    double width, height;                 // "objectwidth", "objectheight"
    double graphicswidth, graphicsheight; // the document's own size, 0 when unknown
    int widthisfallback, heightisfallback;
    char *defaultfontfamily; // owned, as are the other texts of the record
    char *defaultfontoptions;
    char *fallbackfontfamily;
    char *fallbackfontoptions;
    char *defaultimageoptions;
    pdf_fallbackimage *fallbackimage; // owned, null when not given
    char *templateoptions;            // null when not given
    int templateatload;   // the template is made while loading
    int templatedeferred; // the template is made when the graphic is first placed
    int istemplate;       // the load call had templateoptions
    int template_;        // template (image) handle of the current document, -1 none
    int xobject;          // its XObject index, -1 none
    int nooutput;         // an info query computes a placement: nothing is written
    int devicergb;
    int savedrgbspace;    // the default RGB slot sRGB replaced while rendering
    int rgbspacesaved;    // savedrgbspace holds a slot to put back
    int convertlinks;
    pdc_matrix ctm;
    double fitscalex, fitscaley;
    pdc_rectangle fitbox;
    pdf_mbox *matchbox; // of the last placement, or null
    char *lang;         // owned: language of systemLanguage tests
    int skippedsaves;
    // forms opened where the save levels of a content stream ran out: the form's handle and
    // the content-state depth it draws at
    int depthform[PDF_VG_MAX_DEPTHFORMS];
    int depthformstate[PDF_VG_MAX_DEPTHFORMS];
    int ndepthforms;
    char **errelements; // owned, sorted by bytes
    int numerrelements;
    char **errattributes; // owned, sorted by bytes
    int numerrattributes;
    int errreferences; // PDF_VG_ERR_* bits
    char *tag;         // owned: tag option list of the last placement
    pdc_vtr *links;    // tagged_link records of the last placement, or null
};
static_assert(std::is_trivially_destructible_v<pdf_vecgra>);

// ---- the library object's record ----------------------------------------------------------

// The graphics of a library object (PDF::vecgra), made by the vecgra row when the object is
// created and freed after every other cleanup: the handles and the lists outlive documents.
struct pdf_vecgra_state
{
    pdc_hvtr *graphics;
    int count;
    pdc_vtr *imagekeys; // what SVG image elements loaded or made in the current document
    unsigned long nodefaultfont; // 1 + the font resources when SVG's default font was not
                                 // found, 0 when not looked for since
    pdc_vtr *families;           // the font families SVG text searched, found or not, in the
    pdc_avl *familyindex;        // document `familydoc` under the font resources `familyres`
    int familydoc;
    unsigned long familyres;
};
static_assert(std::is_trivially_destructible_v<pdf_vecgra_state>);

// Makes the record, nothing when it exists. Raises 1000.
void pdf_create_vecgra_state(PDF *p);
// Frees the record, or nothing; its contents went with pdf_cleanup_vecgra. Does not raise.
void pdf_delete_vecgra_state(PDF *p);
// The record, or 1439 in an object made without the vecgra row.
pdf_vecgra_state *pdf_vecgra_state_of(PDF *p);

// ---- handles -------------------------------------------------------------------------------

// A new handle with an initialised record. Raises 1000.
int pdf_new_vecgra(PDF *p);
// The record of a live handle (its `p` refreshed); raises 1118 for any other number.
pdf_vecgra *pdf_get_vecgra(PDF *p, int handle);
// Whether `handle` is live. Does not raise.
int pdf_vecgra_is_valid(PDF *p, int handle);
// The serial number of a live handle's graphic (1 for the first ever loaded; a handle
// number used again gets a new one), 0 for a handle not live. Does not raise.
int pdf_vecgra_serial(PDF *p, int handle);
// Releases a handle and everything its record owns. Does not raise.
void pdf_delete_vecgra(PDF *p, int handle);
// Deletes every handle (the library object goes). Does not raise.
void pdf_cleanup_vecgra(PDF *p);
// The lowest live handle whose digest equals the 16 bytes, -1 none. Does not raise.
int pdf_find_vecgra_by_digest(PDF *p, const unsigned char *digest);
// Appends a link of the placement in page coordinates. Raises 1000.
void pdf_vecgra_add_link(pdf_vecgra *vg, const pdc_rectangle *rect, const char *optlist);
// Settles the size of a graphic without an own size for a placement: 1 when it took the
// box's size. Does not raise.
int pdf_vecgra_set_size(pdf_vecgra *vg, int fitmethod, double boxwidth, double boxheight);
// Resets the per-placement fields, freeing matchbox, tag and links. Does not raise.
void pdf_reset_vecgra_placement(pdf_vecgra *vg);

// ---- load, place, query, close --------------------------------------------------------------

// The handle of the loaded graphic, or -1 under the error policy "return". Raises 1100,
// 1110, 3800, 2100, the option errors, and under the error policy the file errors (1016),
// the SVG errors (10000-10104, 1700) and those of a template made while loading.
int pdf__load_graphics(PDF *p, const char *type, const char *filename, const char *optlist);
// Places the graphic at (x, y). Raises 1118, the number, option and scope errors, 3803
// and the SVG errors its error conditions make errors.
void pdf__fit_graphics(PDF *p, int graphics, double x, double y, const char *optlist);
// The option table of pdf__fit_graphics, for callers that check a list before they hand it
// on. Does not raise.
const pdc_option_def *pdf_fit_graphics_optdefs();
// A property or placement result of the graphic (text results as string indexes, -1 for
// none). Raises 1118, 1100, 1110 and the option errors; "fittingpossible" records the error
// of its trial instead.
double pdf__info_graphics(PDF *p, int graphics, const char *keyword, const char *optlist);
// Frees the handle. Raises 1118.
void pdf__close_graphics(PDF *p, int graphics);
// Parses fit options of graphics (tables check cells with it): the parse result, owned by
// the temporary list. Raises the option errors.
pdc_option_result *pdf_parse_fit_graphics_options(PDF *p, const char *optlist);
// The fitting computation; writes unless vg->nooutput. Raises the option errors.
void pdf_fit_vecgra(pdf_vecgra *vg, double x, double y, const char *optlist);
// Makes the graphic's template in the current document: its handle, -1 under the error
// policy "return". Raises the template and rendering errors.
int pdf_vecgra_create_template(PDF *p, int handle);
// Creates the annotations of the links recorded by the last placement. Raises the
// annotation errors.
void pdf_vecgra_create_links(pdf_vecgra *vg);
// The end of a document: templates and reserved XObjects of the graphics belong to it, so
// every handle forgets them. Does not raise.
void pdf_write_pending_graphics(PDF *p);

// ---- for template creation and XObject identifiers ---------------------------------------------

int pdf_get_graphics_errorpolicy(PDF *p, int handle);
// A new copy of the SVG document's metadata (the caller frees it), or null. Raises 1000.
char *pdf_get_graphics_metadata(PDF *p, int handle);
// Feeds what identifies the graphic's content into `md5`. Does not raise.
void pdf_update_graphics_digest(PDF *p, int handle, pdc_MD5_CTX *md5);

#endif
