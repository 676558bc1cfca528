// The annotation record and the operations of creating, writing and drawing annotations
// that the files of the subsystem share.
#ifndef VELLOX_PDF_ANNOT_H
#define VELLOX_PDF_ANNOT_H

#include "interactive/pdf_inter_priv.h"

#include "color/pdf_color.h"
#include "core/pdc_geom.h"

// Keys the "custom" option may supply, as bits of the record's custom keys.
enum
{
    custom_contents = 8,
    custom_name = 4096,
    custom_nm = 8192,
    custom_open = 16384
};

// The keywords annotations and form fields share (constexpr, one copy per file: a table of
// the header in a static check of an option table stays a constant expression).
constexpr pdc_keyword_entry pdf_borderstyle_keylist[] = {
    {"solid", 0}, {"dashed", 1}, {"beveled", 2}, {"inset", 3}, {"underline", 4}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_highlight_keylist[] = {
    {"none", 0}, {"invert", 1}, {"outline", 2}, {"push", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_display_keylist[] = {
    {"visible", 1}, {"hidden", 2}, {"noprint", 4}, {"noview", 8}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_quadding_keylist[] = {
    {"left", 0}, {"center", 1}, {"right", 2}, {nullptr, 0}};
extern const pdc_keyword_entry pdf_statemodel_pdfkeylist[];
extern const pdc_keyword_entry pdf_state_pdfkeylist[];
extern const pdc_keyword_entry pdf_endingstyles_pdfkeylist[];
extern const pdc_keyword_entry pdf_captionpos_pdfkeylist[];

// The "windowscale" keyword "fullscreen".
constexpr int pdf_movie_fullscreen = -9999;

struct pdf_annot
{
    int objid;
    int type;
    int customkeys;
    pdc_rectangle rect; // page coordinates
    int usercoordinates;
    int rotated;
    int hypertextencoding;
    int codepage;
    pdf_coloropt annotcolor;
    pdf_coloropt interiorcolor;
    pdf_coloropt fillcolor;
    int linewidth;
    double opacity;
    int borderstyle;
    double dash[2];
    int highlight;
    int display;
    int zoom;
    int rotate;
    int readonly;
    int locked;
    int lockedcontents;
    int open;
    int createdate;
    int font;
    double fontsize;
    int orientate;
    int alignment;
    int statemodel;
    int state;
    int replyto;
    int inreplyto_id;
    int endings[2];
    double cloudy;
    pdf_dest *dest;
    const char *destoption; // the option that gave the destination
    char *name;
    char *parentname;
    char *popup;
    char *title;
    char *subject;
    char *contents;
    char *iconname;
    double leader[2];
    double leaderoffset;
    double captionoffset[2];
    int showcaption;
    int captionposition;
    double line[6]; // Line: start and end; FreeText: the callout points
    int nline;
    pdc_polyline *polylines;
    int npolylines;
    int haspolylines; // the points came from "polylinelist"
    char *tmpl;       // the "template" option list
    char *richtext;   // XHTML of /RC
    char **custom;
    int customcount;
    char *action;
    struct pdf_attachment *att; // the file of a FileAttachment without asset, owned
    int asset;                  // attachment asset handle, -1 none
    int embedid;                // embedded-file stream of att, -1 until reserved
    int layer;
    int structparent;
    int ownap; // the empty form of a 3D or RichMedia annotation, -1 none
    // 3D
    int data3d; // 3D data handle, -1 none
    int view3d; // 3D view handle, or first -1, last -2, default -5
    int interactive3d;
    int shared3d;
    int activate3d[4]; // enable, enable state, disable, disable state
    int modeltree;
    int toolbar;
    int has3dbox;
    double box3d[4]; // relative to the rectangle's centre
    // Movie
    char *moviefile; // as given, without asset
    int poster;      // -1 none, -2 auto, else the template's XObject
    int showcontrols;
    int playmode;
    double windowscale; // 0 not given, pdf_movie_fullscreen
    double windowpos[2];
    double volume;
    struct pdf_richmedia *richmedia; // owned
    // 1: a copy over another instance of a matchbox, owning only its polylines; the texts,
    // lists and records it points to belong to the record it was copied from
    int replica;
};
static_assert(std::is_trivially_destructible_v<pdf_annot>);

struct pdf_pagefields;

struct pdf_annot_list
{
    pdf_annot *items;
    int n, cap;
    pdf_pagefields *fields; // the page's form fields, null none
};

// A new record at the end of the current page's list, with its object number. Raises 1000.
pdf_annot *pdf_new_annot(PDF *p, int type);
// Sets the rectangle and its outline (transformed in user coordinates). Raises 1108, and
// 1107 or 1109 for a rectangle a PDF cannot hold.
void pdf_init_rectangle(PDF *p, pdf_annot *a, double llx, double lly, double urx, double ury);
// Refuses a rectangle in default coordinates that the page's end could not write: 1107 or
// 1109 naming the corner.
void pdf_check_annot_rect(PDF *p, const pdc_rectangle *r);
// Refuses a point of option `option` in default coordinates that the page's end could not
// write: 1416 or 1418.
void pdf_check_annot_point(PDF *p, const char *option, double x, double y);

// Checks (write 0) or writes (write 1) the entries of the "custom" option. Raises 2888,
// 1408 and the option errors.
void pdf_annot_custom_entries(PDF *p, pdf_annot *a, int write);

// The first option of a Movie annotation that needs an activation dictionary, null when
// none does. Does not raise.
const char *pdf_movie_activation_option(const pdf_annot *a);

// Prepares (write 0: may fit the rectangle to the template) or writes (write 1: /AP) the
// appearance of the "template" option. Raises the option errors.
void pdf_annot_appearance(PDF *p, pdf_annot *a, int write);
// The empty form XObject under `objid` with the rectangle as its box. Raises the output's
// errors.
void pdf_write_annot_form_xobject(PDF *p, int objid, const pdc_rectangle *r);
// /DA of a FreeText annotation. Raises the output's errors.
void pdf_write_annot_da(PDF *p, const pdf_annot *a);

// The XHTML rich text of a "createrichtext" option list, owned by the caller. Raises the
// option errors.
char *pdf_create_annot_richtext(PDF *p, const pdf_annot *a, const char *optlist);
// /DS of a FreeText annotation. Raises the output's errors.
void pdf_write_default_style(PDF *p, const pdf_annot *a);
// The same from its parts, for rich-text fields.
void pdf_write_default_style_of(PDF *p, int fontslot, double fontsize, int alignment,
                                const pdf_coloropt *fill);

#endif
