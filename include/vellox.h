/* Vellox: a library that writes PDF documents in one pass and reads existing ones.
 * This is the only header clients include. The options of every call are listed in
 * docs/options.md.
 *
 * Threads: a library object (PDF_new) is used by one thread at a time and shares no state
 * with other objects, so each thread gives itself its own object and threads then write
 * documents side by side. Never call into one object from two threads at once.
 *
 * Strings returned by the library stay valid until the library object is deleted or,
 * for the results of text conversions and queries, until ten further such results have
 * been returned (they live in a ring of ten); clients never free them. */
#ifndef VELLOX_H
#define VELLOX_H

#include <setjmp.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library is built with its internals hidden; the calls declared here are its face. */
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

#define PDF_MAJORVERSION 9
#define PDF_MINORVERSION 0
#define PDF_REVISION 5
#define PDF_VERSIONSTRING "9.0.5"

/* The library object; opaque to clients. */
typedef struct PDF PDF;

/* Client procedures. The library object (null for the very first allocation, of the
 * object itself) comes first; the client's own pointer is read with PDF_get_opaque. */
typedef void (*pdf_errorproc)(PDF *p, int errortype, const char *msg);
typedef void *(*pdf_allocproc)(PDF *p, size_t size, const char *caller);
typedef void *(*pdf_reallocproc)(PDF *p, void *mem, size_t size, const char *caller);
typedef void (*pdf_freeproc)(PDF *p, void *mem);

/* ---- library object ---------------------------------------------------------------- */

/* A new library object, or null when it cannot be created (a message on standard error
 * tells why, unless memory for the object itself was lacking). */
PDF *PDF_new(void);

/* As PDF_new with the client's error handler, memory procedures and opaque pointer; each
 * may be null. With an allocation procedure the other two must be given as well (else null
 * is returned); without one the C library's procedures are used. An error with no open
 * try level reaches the error handler; if it returns, the process exits with status 99. */
PDF *PDF_new2(pdf_errorproc errorhandler, pdf_allocproc allocproc,
              pdf_reallocproc reallocproc, pdf_freeproc freeproc, void *opaque);

/* Aborts an unfinished document and frees the object. Works in any state, the error state
 * too; an unfinished document whose output fails is dropped without an error. */
void PDF_delete(PDF *p);

/* The opaque pointer given to PDF_new2, null otherwise. */
void *PDF_get_opaque(PDF *p);

/* 1 for a valid library object, else 0 (with a message on standard error). */
int PDF_check_context(PDF *p);

/* Kept for clients that call them; they do nothing. */
void PDF_boot(void);
void PDF_shutdown(void);

/* The library's major version: 9. */
int PDF_get_majorversion(void);

/* The library's minor version: 0. */
int PDF_get_minorversion(void);

/* ---- errors and try levels --------------------------------------------------------- */

/* The jump buffer of a client try level. */
typedef struct
{
    jmp_buf jbuf;
} pdf_jmpbuf;

/* Client try levels that can be open at once. Opening one more raises 1903 "Too many
 * nested try levels (> 64)" to the innermost open level. */
#define PDF_MAX_TRY_LEVELS 64

/* Opens a try level and returns its jump buffer for setjmp; null for an invalid object.
 * Every level is closed by pdf_exit_try (no exception) or pdf_catch. */
pdf_jmpbuf *pdf_jbuf(PDF *p);
void pdf_exit_try(PDF *p);
/* Closes the level; 1 when an exception was raised inside it. The object then stays in
 * the error state: only the error queries, PDF_get_opaque and PDF_delete still work. */
int pdf_catch(PDF *p);
/* Raises the stored error again to the next outer try level. */
void pdf_rethrow(PDF *p);
/* Raises error 2914 for a failure of a wrapper function of the client's language. */
void pdf_throw(PDF *p, const char *binding, const char *apiname, const char *errmsg);

/* Number of the last error (0 none; -1 for an invalid object), its message ("" then) and
 * the name of the call it happened in. */
int PDF_get_errnum(PDF *p);
const char *PDF_get_errmsg(PDF *p);
const char *PDF_get_apiname(PDF *p);

/* Try and catch without setjmp boilerplate:
 *     PDF_TRY(p) { ...calls... } PDF_CATCH(p) { report PDF_get_errmsg(p); }
 * Leave the try block early only after PDF_EXIT_TRY(p). */
#define PDF_TRY(p)                                                                         \
    if (PDF_check_context(p))                                                              \
    {                                                                                      \
        if (setjmp(pdf_jbuf(p)->jbuf) == 0)
#define PDF_CATCH(p)                                                                       \
    }                                                                                      \
    if (pdf_catch(p))
#define PDF_EXIT_TRY(p) pdf_exit_try(p)
#define PDF_RETHROW(p) pdf_rethrow(p)

/* ---- virtual files and user encodings ---------------------------------------------- */

/* Creates a virtual file over the client's data (options: copy, deletedata, isebcdic);
 * every file search finds it before files on disk. A length of 0: the name ends in a
 * null byte. */
void PDF_create_lorv(PDF *p, const char *filename, int len, const void *data, size_t size,
                     const char *optlist);
/* 1 when the virtual file was deleted or did not exist; -1 while it is in use. */
int PDF_delete_lorv(PDF *p, const char *filename, int len);
/* A property of a virtual file: filecount, exists, size, deldata, iscopy, lockcount. */
double PDF_info_lorv(PDF *p, const char *filename, int len, const char *keyword);

/* Sets one slot of a user encoding, creating the encoding on first use. */
void PDF_encoding_set_char(PDF *p, const char *encoding, int slot, const char *glyphname,
                           int uv);

/* ---- Unicode conversion ------------------------------------------------------------ */
/* Results stay valid until ten further such results have been returned; *size receives
 * the length in bytes. UTF-8 results other than 7-bit text begin with the byte-order
 * mark EF BB BF. An ordering names the UTF-16 byte order: "utf16" (host order),
 * "utf16be", "utf16le", optionally with "inflate" (ill-formed UTF-8 is widened byte by
 * byte). The UTF-32 calls take only "" (or "inflate" from UTF-8). */
const char *PDF_utf16_to_utf8(PDF *p, const char *utf16string, int len, int *size);
const char *PDF_utf32_to_utf8(PDF *p, const char *utf32string, int len, int *size);
const char *PDF_utf8_to_utf16(PDF *p, const char *utf8string, const char *ordering, int *size);
const char *PDF_utf8_to_utf32(PDF *p, const char *utf8string, const char *ordering, int *size);
const char *PDF_utf16_to_utf32(PDF *p, const char *utf16string, int len, const char *ordering,
                               int *size);
const char *PDF_utf32_to_utf16(PDF *p, const char *utf32string, int len, const char *ordering,
                               int *size);
/* Text in an input format or encoding converted by the option list (outputformat, bom,
 * errorpolicy, charref, escapesequence, inflate, trycodepages, font); under the error
 * policy "return" a failure gives null and the message stays readable. */
const char *PDF_convert_to_unicode(PDF *p, const char *inputformat, const char *input,
                                   int inputlen, int *outputlen, const char *optlist);
/* For clients whose language handles Unicode itself: UTF-16 (charsize 2) or UTF-32 (4)
 * text of len bytes as single bytes, or null with the first larger value in *highchar. */
const char *PDF_deflate_unicode(PDF *p, const void *utext, int len, int charsize, int *highchar);
/* The text format of the last string returned: 5 utf8, 7 utf16, 10 utf32, ... */
int PDF_get_unicode_format(PDF *p);

/* ---- documents and pages ----------------------------------------------------------- */

/* Receives the bytes of a document begun with PDF_begin_document_callback; returns how
 * many it took (fewer stops the document with an error). Only PDF_get_opaque, the error
 * queries and the try functions work inside it: any other call, PDF_delete included, is
 * refused and makes the call that wrote the bytes raise 2100 "Function must not be called
 * in 'callback' scope". */
typedef size_t (*pdf_writeproc)(PDF *p, void *data, size_t size);

/* Begins a document written to the file `filename` (len 0: a C text, else its length in
 * bytes), to standard output for "-", or to memory for an empty name. Returns 1, or -1
 * when the document could not be begun with errorpolicy=return. */
int PDF_begin_document(PDF *p, const char *filename, int len, const char *optlist);
/* Begins a document whose bytes go to `writeproc`. Returns 1, or -1 as above; after a
 * failure the object stays in object scope. */
int PDF_begin_document_callback(PDF *p, pdf_writeproc writeproc, const char *optlist);
/* Finishes the document and writes everything it still holds. */
void PDF_end_document(PDF *p, const char *optlist);
/* The bytes of a document written to memory since the last call, and their number in
 * *size. The bytes stay valid until the next call that writes to the document or begins
 * the next one. */
const char *PDF_get_buffer(PDF *p, long *size);

/* Pages: sizes in points (width and height 0 may be set by options at the end). */
void PDF_begin_page_ext(PDF *p, double width, double height, const char *optlist);
void PDF_end_page_ext(PDF *p, const char *optlist);
void PDF_suspend_page(PDF *p, const char *optlist);
void PDF_resume_page(PDF *p, const char *optlist);

/* Older forms: PDF_open_file = PDF_begin_document(p, filename, 0, ""), PDF_open_mem =
 * PDF_begin_document_callback(p, writeproc, ""), PDF_close = PDF_end_document(p, ""),
 * PDF_begin_page and PDF_end_page without options. */
int PDF_open_file(PDF *p, const char *filename);
int PDF_open_mem(PDF *p, pdf_writeproc writeproc);
void PDF_close(PDF *p);
void PDF_begin_page(PDF *p, double width, double height);
void PDF_end_page(PDF *p);

/* ---- Tagged PDF ------------------------------------------------------------------------ */

/* Structure items of a document begun with "tagged": begins an item with the tag name and
 * its options; returns its id (counted from 0, never shifted for clients counting handles
 * from 1). The first item of a document is its root. */
int PDF_begin_item(PDF *p, const char *tagname, const char *optlist);
/* Ends the open item `id`; makes the open item `id` the one that receives content. */
void PDF_end_item(PDF *p, int id);
void PDF_activate_item(PDF *p, int id);
/* Marked content of the client (inline, pseudo and custom tags): a sequence and a point. */
void PDF_begin_mc(PDF *p, const char *tagname, const char *optlist);
void PDF_end_mc(PDF *p);
void PDF_mc_point(PDF *p, const char *tagname, const char *optlist);

/* ---- navigation and document information --------------------------------------------- */

/* Bookmarks: `text` with `len` bytes (0: a C text, which ends at its first zero byte even
 * when it begins with a UTF-16 byte-order mark; pass UTF-16 with its length). Return the bookmark number (not a handle: never shifted for clients
 * counting from 1), to be used as a parent; 0 when the text converts to nothing. */
int PDF_create_bookmark(PDF *p, const char *text, int len, const char *optlist);
/* Older forms with parent number and open flag, taking destination, colour and font style
 * from the parameter "bookmarkdest". */
int PDF_add_bookmark(PDF *p, const char *text, int parent, int open);
int PDF_add_bookmark2(PDF *p, const char *text, int len, int parent, int open);

/* Defines the named destination `name` (len as above) to the place the option list
 * describes (default: the current page, fit in the window). */
void PDF_add_nameddest(PDF *p, const char *name, int len, const char *optlist);

/* Sets an entry of the document information; "Producer", "CreationDate" and "ModDate"
 * are the library's own. PDF_set_info2 takes the value's length (0: a C text). */
void PDF_set_info(PDF *p, const char *key, const char *value);
void PDF_set_info2(PDF *p, const char *key, const char *value, int len);

/* Document parts of PDF/VT and PDF 2.0 documents begun with "nodenamelist". */
void PDF_begin_dpart(PDF *p, const char *optlist);
void PDF_end_dpart(PDF *p, const char *optlist);

/* ---- layers (optional content) ------------------------------------------------------ */

/* Defines a layer named `name` (len as for bookmarks) with its properties; returns the
 * layer handle. Needs PDF 1.5. */
int PDF_define_layer(PDF *p, const char *name, int len, const char *optlist);
/* Relates layers (GroupAllOn, GroupAnyOn, GroupAllOff, GroupAnyOff, Parent, Radiobtn,
 * Lock, Title) or defines a variant configuration (Variant). */
void PDF_set_layer_dependency(PDF *p, const char *type, const char *optlist);
/* Page content from here on belongs to `layer`, until PDF_end_layer or another layer. */
void PDF_begin_layer(PDF *p, int layer);
void PDF_end_layer(PDF *p);

/* ---- actions and annotations ------------------------------------------------------- */

/* Creates an action of `type` (GoTo, GoToE, GoToR, Launch, URI, Hide, Named, SubmitForm,
 * ResetForm, ImportData, JavaScript, SetOCGState, Trans, GoTo3DView, Movie,
 * RichMediaExecute) for the event lists of documents, pages, bookmarks and annotations;
 * returns the action handle, valid until the end of the document. */
int PDF_create_action(PDF *p, const char *type, const char *optlist);
/* Places an annotation of `type` (Text, Link, FreeText, Line, Square, Circle, Polygon,
 * PolyLine, Highlight, Underline, Squiggly, StrikeOut, Stamp, Ink, Popup, FileAttachment, 3D,
 * Movie, RichMedia) in the rectangle on the current page; it is written when the page ends. */
void PDF_create_annotation(PDF *p, double llx, double lly, double urx, double ury,
                           const char *type, const char *optlist);
/* Places a form field of `type` (pushbutton, checkbox, radiobutton, listbox, combobox,
 * textfield, signature) named by `len` bytes of `name` (0: NUL-terminated; dotted names
 * place it in a group) in the rectangle on the current page. */
void PDF_create_field(PDF *p, double llx, double lly, double urx, double ury, const char *name,
                      int len, const char *type, const char *optlist);
/* Creates a field group whose settings its fields (name.field) start from. */
void PDF_create_fieldgroup(PDF *p, const char *name, int len, const char *optlist);
/* Deprecated link and note calls: a Link with a URI, GoToR, Launch action or a local
 * destination (page in this document), a Text annotation with an icon (Comment, Help, Key,
 * Insert, NewParagraph, Note, Paragraph). */
void PDF_add_weblink(PDF *p, double llx, double lly, double urx, double ury, const char *url);
void PDF_add_pdflink(PDF *p, double llx, double lly, double urx, double ury, const char *filename,
                     int page, const char *optlist);
void PDF_add_launchlink(PDF *p, double llx, double lly, double urx, double ury,
                        const char *filename);
void PDF_add_locallink(PDF *p, double llx, double lly, double urx, double ury, int page,
                       const char *optlist);
void PDF_add_note(PDF *p, double llx, double lly, double urx, double ury, const char *contents,
                  const char *title, const char *icon, int open);
void PDF_add_note2(PDF *p, double llx, double lly, double urx, double ury, const char *contents,
                   int len_cont, const char *title, int len_title, const char *icon, int open);
/* Border of the annotations the deprecated calls create from here on: style solid, dashed,
 * beveled, inset or underline with a width; colour; dash and gap lengths. */
/* Deprecated: a FileAttachment annotation embedding the file (icon Graph, Paperclip,
 * PushPin or Tag). */
void PDF_attach_file(PDF *p, double llx, double lly, double urx, double ury, const char *filename,
                     const char *description, const char *author, const char *mimetype,
                     const char *icon);
void PDF_attach_file2(PDF *p, double llx, double lly, double urx, double ury,
                      const char *filename, int len_filename, const char *description,
                      int len_descr, const char *author, int len_auth, const char *mimetype,
                      const char *icon);
void PDF_set_border_style(PDF *p, const char *style, double width);
void PDF_set_border_color(PDF *p, double red, double green, double blue);
void PDF_set_border_dash(PDF *p, double b, double w);

/* ---- assets and portfolios ---------------------------------------------------------- */

/* Loads a file the document carries as an embedded file: `type` (any case) is 3D,
 * Attachment, Flash, Generic, JavaScript, JPEG, PNG, Sound or Video; returns the asset
 * handle, or -1 (0 for 1-based clients) under the error policy "return". The data are
 * written at once. Attachment assets take the attachment options (description, name,
 * mimetype, relationship, documentattachment, external, ...). */
int PDF_load_asset(PDF *p, const char *type, const char *filename, int len, const char *optlist);
/* Adds a folder below `parent` (-1: the root) to a portfolio; needs PDF 1.7 extension
 * level 3. Returns the folder handle. */
int PDF_add_portfolio_folder(PDF *p, int parent, const char *foldername, int len,
                             const char *optlist);
/* Adds a file to a portfolio folder (-1: the root); needs PDF 1.7. Returns 1, or -1 under
 * the error policy "return". */
int PDF_add_portfolio_file(PDF *p, int folder, const char *filename, int len, const char *optlist);

/* ---- 3D artwork ---------------------------------------------------------------------- */

/* Loads U3D or PRC data (option type; PRC needs PDF 1.7 extension level 3) and writes it at
 * once as a 3D stream with its views and default view; needs PDF 1.6. Returns the 3D
 * handle for the annotation option 3ddata, or -1 (0 for 1-based clients) under the error
 * policy "return". */
int PDF_load_3ddata(PDF *p, const char *filename, int len, const char *optlist);
/* Writes a 3D view named by `len` bytes of `username` (0: NUL-terminated) with its camera,
 * background, render mode and lighting; needs PDF 1.6. Returns the 3D view handle for the
 * options views, defaultview, 3dinitialview and 3dview, or -1 as above. */
int PDF_create_3dview(PDF *p, const char *username, int len, const char *optlist);

/* ---- graphics: state, transformations, line style, paths, arcs ---------------------- */

/* Save levels: at most 39 saves without a restore in one content stream. */
void PDF_save(PDF *p);
void PDF_restore(PDF *p);
/* Transformations of the current coordinate system; angles in degrees. */
void PDF_translate(PDF *p, double tx, double ty);
void PDF_scale(PDF *p, double sx, double sy);
void PDF_rotate(PDF *p, double phi);
void PDF_skew(PDF *p, double alpha, double beta);
void PDF_align(PDF *p, double dx, double dy);
void PDF_concat(PDF *p, double a, double b, double c, double d, double e, double f);
/* Makes [a b c d e f] the matrix relative to the content's default coordinates. */
void PDF_setmatrix(PDF *p, double a, double b, double c, double d, double e, double f);
void PDF_initgraphics(PDF *p);

void PDF_setlinewidth(PDF *p, double width);
void PDF_setlinecap(PDF *p, int linecap);
void PDF_setlinejoin(PDF *p, int linejoin);
void PDF_setmiterlimit(PDF *p, double miter);
void PDF_setflat(PDF *p, double flatness);
/* Dashes of length b and gaps of length w; both 0: a solid line. */
void PDF_setdash(PDF *p, double b, double w);
void PDF_setdashpattern(PDF *p, const char *optlist);
/* At most 12 values. */
void PDF_setpolydash(PDF *p, float *darray, int length);
void PDF_set_graphics_option(PDF *p, const char *optlist);

/* Paths: moveto, rect and the shapes begin one; painting, clip and endpath end it. */
void PDF_moveto(PDF *p, double x, double y);
void PDF_lineto(PDF *p, double x, double y);
void PDF_rmoveto(PDF *p, double dx, double dy);
void PDF_rlineto(PDF *p, double dx, double dy);
void PDF_curveto(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3);
/* All three points relative to the current point. */
void PDF_rcurveto(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3);
void PDF_rect(PDF *p, double x, double y, double width, double height);
void PDF_closepath(PDF *p);
void PDF_endpath(PDF *p);
void PDF_stroke(PDF *p);
void PDF_closepath_stroke(PDF *p);
void PDF_fill(PDF *p);
void PDF_fill_stroke(PDF *p);
void PDF_closepath_fill_stroke(PDF *p);
void PDF_clip(PDF *p);

/* Arcs from angle alpha to beta (degrees) counter-clockwise (arc) or clockwise (arcn). */
void PDF_arc(PDF *p, double x, double y, double r, double alpha, double beta);
void PDF_arcn(PDF *p, double x, double y, double r, double alpha, double beta);
/* The arc from the current point through (x1, y1) to (x2, y2). */
void PDF_circular_arc(PDF *p, double x1, double y1, double x2, double y2);
void PDF_circle(PDF *p, double x, double y, double r);
void PDF_ellipse(PDF *p, double x, double y, double rx, double ry);
/* The elliptical arc from the current point to (x, y). */
void PDF_elliptical_arc(PDF *p, double x, double y, double rx, double ry, const char *optlist);

/* Extended graphics states: equal option lists share one handle (-1 on failure with
 * errorpolicy=return). */
int PDF_create_gstate(PDF *p, const char *optlist);
void PDF_set_gstate(PDF *p, int gstate);
/* end of graphics */

/* ---- path objects: reusable shapes that live across documents ---------------------------- */
/* Adds a point of a type (origin, move, line, control, curve, circular, elliptical, rect,
   circle, ellipse, addpath, pathref) to path (-1 creates one); returns the path handle. */
int PDF_add_path_point(PDF *p, int path, double x, double y, const char *type,
                       const char *optlist);
void PDF_draw_path(PDF *p, int path, double x, double y, const char *optlist);
double PDF_info_path(PDF *p, int path, const char *keyword, const char *optlist);
void PDF_delete_path(PDF *p, int path);
/* end of path objects */

/* ---- fonts -------------------------------------------------------------------------- */

/* Loads a font (len 0: fontname is a C text) with an encoding such as "winansi", "builtin",
 * "unicode" or "iso8859-2" and returns its handle; -1 (0 for clients counting from 1) when
 * loading failed under errorpolicy=return. The same request again gives the same handle,
 * unless it has fallback fonts (fallbackfonts option), which give a font of their own. */
int PDF_load_font(PDF *p, const char *fontname, int len, const char *encoding,
                  const char *optlist);
/* Older form of PDF_load_font with an embed flag; failures raise. */
int PDF_findfont(PDF *p, const char *fontname, const char *encoding, int embed);
/* Releases a font that no page has used yet; its handle is given to the next load. */
void PDF_close_font(PDF *p, int font);
/* Type 3 fonts: PDF_begin_font (len 0: fontname is a C text) starts the definition of a
 * font with the font matrix a b c d e f (options colorized, widthsonly, familyname, stretch,
 * weight); each glyph is drawn between PDF_begin_glyph_ext (uv: its Unicode value, 0 for
 * ".notdef", -1 none; options code, width, boundingbox, glyphname) and PDF_end_glyph;
 * PDF_end_font completes it. The font is then loaded with PDF_load_font by its name. */
void PDF_begin_font(PDF *p, const char *fontname, int len, double a, double b, double c,
                    double d, double e, double f, const char *optlist);
void PDF_end_font(PDF *p);
void PDF_begin_glyph_ext(PDF *p, int uv, const char *optlist);
/* Older form of PDF_begin_glyph_ext with glyph name, width and box. */
void PDF_begin_glyph(PDF *p, const char *glyphname, double wx, double llx, double lly,
                     double urx, double ury);
void PDF_end_glyph(PDF *p);
/* The kerning value of a glyph pair (thousandths of the font size); 0 with kerning off. */
double PDF_get_kern_amount(PDF *p, int font, int gidleft, int gidright);
/* One property of a font by keyword ("fontname", "numglyphs", "encoding", "unicode",
 * "glyphid", "code", ...); texts come back as string indexes (PDF_get_string); -1 none.
 * Font -1 asks about the encoding of the "encoding" option. */
double PDF_info_font(PDF *p, int font, const char *keyword, const char *optlist);

/* ---- text output -------------------------------------------------------------------- */

/* Sets the font and size of the text that follows (the leading becomes the size too). */
void PDF_setfont(PDF *p, int font, double fontsize);
/* Sets the text position; the next text starts there. */
void PDF_set_text_pos(PDF *p, double x, double y);
/* Text options of the current content: font, fontsize, charspacing, wordspacing,
 * horizscaling, textrise, leading, textrendering, italicangle, fakebold, underline,
 * overline, strikeout, kerning, fillcolor, strokecolor, textformat, glyphcheck, ... */
void PDF_set_text_option(PDF *p, const char *optlist);
/* Shows text at the text position (len 0 in the forms with a length: a C text); the text
 * position moves to its end. Texts are limited to 32763 bytes. */
void PDF_show(PDF *p, const char *text);
void PDF_show2(PDF *p, const char *text, int len);
void PDF_show_xy(PDF *p, const char *text, double x, double y);
void PDF_show_xy2(PDF *p, const char *text, int len, double x, double y);
/* Shows text on the next line, one leading below, at the x of the last text position set. */
void PDF_continue_text(PDF *p, const char *text);
void PDF_continue_text2(PDF *p, const char *text, int len);
/* Shows text with one advance per glyph from xadvancelist (user units); the list is read for
 * at most len values. */
void PDF_xshow(PDF *p, const char *text, int len, const double *xadvancelist);
/* The width of a text in a font and size with the current text options; 0 for an empty
 * text. */
double PDF_stringwidth(PDF *p, const char *text, int font, double fontsize);
double PDF_stringwidth2(PDF *p, const char *text, int len, int font, double fontsize);
/* Places one line of text (len 0: a C text, at most 32763 bytes) at the reference point
 * (x, y) with fitting options: boxsize, fitmethod (nofit, clip, slice, meet, entire, auto),
 * position, rotate, orientate, margin, showborder, alignchar, justifymethod, stamp, shadow,
 * leader, matchbox, and the text options; font by handle or by fontname and encoding. The text
 * position moves to the end of the line. */
void PDF_fit_textline(PDF *p, const char *text, int len, double x, double y,
                      const char *optlist);
/* One property of a line fitted with the same options, without placing it: "width",
 * "height", "startx", "endx", "angle", "fitscalex", "boundingbox" (a path handle),
 * "scriptlist" (a string index), "wellformed", ...; 0 (-1 for scriptlist) for an empty text
 * or a failure under errorpolicy=return. */
double PDF_info_textline(PDF *p, const char *text, int len, const char *keyword,
                         const char *optlist);
/* A property of the num-th matchbox named boxname (len 0: a C text; empty: every
 * matchbox, "*": each name once) recorded in the current page, template or pattern, in the
 * current user coordinates: "count" (num is not read), "exists", "name" (a string index),
 * "width", "height", "x1" ... "y4" (corners from the lower left, counterclockwise),
 * "rectangle" and "boundingbox" (path handles). A matchbox that does not exist answers 0,
 * or -1 for "name", "rectangle" and "boundingbox". */
double PDF_info_matchbox(PDF *p, const char *boxname, int len, int num, const char *keyword);
/* Older call for text at a point or in a box, aligned by hmode ("left", "right", "center",
 * "justify", "fulljustify"; feature "blind" measures only): with width and height 0 the
 * text is placed as one line at (left, top) and -1 is returned; in a box of width and
 * height it is filled line by line and the number of characters that did not fit is
 * returned. */
int PDF_show_boxed(PDF *p, const char *text, double left, double top, double width,
                   double height, const char *hmode, const char *feature);
int PDF_show_boxed2(PDF *p, const char *text, int len, double left, double top, double width,
                    double height, const char *hmode, const char *feature);

/* ---- textflows ---------------------------------------------------------------------- */

/* Multi-line formatted text: the text (len 0: a C text) may hold inline option lists
 * between "<" and ">" (begoptlistchar, endoptlistchar); returns the textflow handle, or -1
 * (0 for 1-based clients) under errorpolicy=return with the message in PDF_get_errmsg. */
int PDF_create_textflow(PDF *p, const char *text, int len, const char *optlist);
/* Appends text (taken literally, without inline option lists) with the options of optlist
 * to a textflow; textflow -1 creates one. On failure the textflow stays as it was. */
int PDF_add_textflow(PDF *p, int textflow, const char *text, int len, const char *optlist);
/* Frees a textflow; its handle may be given to the next textflow. */
void PDF_delete_textflow(PDF *p, int textflow);
/* Places the next part of a textflow into the box (llx, lly, urx, ury) and returns why it
 * stopped: "_stop" (all text placed), "_boxfull", "_boxempty" (not one line fitted),
 * "_nextpage", "_mark<N>" (option returnatmark) or the name of an inline return option.
 * The string is valid until the next call of the library. */
const char *PDF_fit_textflow(PDF *p, int textflow, double llx, double lly, double urx, double ury,
                             const char *optlist);
/* One value of the state the last fit left (keyword, case-insensitive: textendx, boxlinecount,
 * returnreason, used, remainchars, x1 ... y4, boundingbox and others). */
double PDF_info_textflow(PDF *p, int textflow, const char *keyword);
/* Defines the text of a variable (namelen and len 0: C texts) that $(name) stands for in a
 * textflow created or added with substitute=true; $$(name) stays as it is. A text line
 * (fittextline), an image (image, fitimage) or a page of PDF_open_wex_page (wexpage,
 * fitwexpage) goes into a box the flow reserves with the widest proportions among them; the
 * handles must stay open until the fit. encoding names the text's 8-bit encoding or CMap
 * (Unicode without it), escapesequence resolves backslash sequences (default: the global
 * option). Returns 1, or -1 under errorpolicy=return. */
int PDF_set_textflow_variable(PDF *p, const char *name, int namelen, const char *text, int len,
                              const char *optlist);

/* ---- tables ------------------------------------------------------------------------ */

/* Adds a cell at column and row (1-based; at most 65535 with its spans) holding a text line
 * (len 0: a C text); table -1 creates the table. Returns the table handle, or -1 under
 * errorpolicy=return. */
int PDF_add_table_cell(PDF *p, int table, int column, int row, const char *text, int len,
                       const char *optlist);
/* Places the next rows of a table into the box (header and footer rows repeated) and returns
 * "_stop", "_boxfull", "_error" or the return string of the row the chunk ended at; the text
 * stays valid until the table is fitted again or deleted. */
const char *PDF_fit_table(PDF *p, int table, double llx, double lly, double urx, double ury,
                          const char *optlist);
/* A value of the last PDF_fit_table call of the table ("tablewidth", "rowcount", ...). */
double PDF_info_table(PDF *p, int table, const char *keyword);
/* Frees a table; its handle may be given to the next table. */
void PDF_delete_table(PDF *p, int table, const char *optlist);

/* ---- colour ------------------------------------------------------------------------ */

/* Sets the fill, stroke or both colours ("fill", "stroke", "fillstroke" or "both"). The
 * colour space is "gray", "rgb", "cmyk", "lab", "spot" (c1 a spot-colour handle, c2 the
 * tint), "pattern" (c1 a pattern handle), a colour name such as "red", or "#RRGGBB". */
void PDF_setcolor(PDF *p, const char *fstype, const char *colorspace, double c1, double c2,
                  double c3, double c4);
/* Older forms of PDF_setcolor with "gray" or "rgb" for fill and stroke, fill or stroke. */
void PDF_setgray(PDF *p, double g);
void PDF_setgray_fill(PDF *p, double g);
void PDF_setgray_stroke(PDF *p, double g);
void PDF_setrgbcolor(PDF *p, double red, double green, double blue);
void PDF_setrgbcolor_fill(PDF *p, double red, double green, double blue);
void PDF_setrgbcolor_stroke(PDF *p, double red, double green, double blue);
/* The handle of the spot colour `spotname` (len 0: a C text), defined with the current fill
 * colour as its alternate when the document does not know the name yet; -1 on failure. */
int PDF_makespotcolor(PDF *p, const char *spotname, int len);
// Loads an ICC profile by name ("sRGB" is built in); returns its handle, or -1 (0 for
// 1-based clients) under the error policy "return".
int PDF_load_iccprofile(PDF *p, const char *profilename, int len, const char *optlist);

/* Templates (form XObjects): the content between begin and end is written once and placed
 * with PDF_fit_image like an image; the handle is an image handle. A size of 0 at the begin
 * is given at the end (or by the option boundingbox). */
int PDF_begin_template_ext(PDF *p, double width, double height, const char *optlist);
int PDF_begin_template(PDF *p, double width, double height);
void PDF_end_template_ext(PDF *p, double width, double height);
void PDF_end_template(PDF *p);

/* Tiling patterns: the content between begin and end is one cell; the handle is used as
 * colour with PDF_setcolor(p, ..., "pattern", handle, 0, 0, 0). */
int PDF_begin_pattern_ext(PDF *p, double width, double height, const char *optlist);
int PDF_begin_pattern(PDF *p, double width, double height, double xstep, double ystep,
                      int painttype);
void PDF_end_pattern(PDF *p);

/* Shadings: "axial" from (x0, y0) to (x1, y1), or "radial" between two circles (options r0
 * and r1), from the fill colour in effect (or the option startcolor) to c1..c4 in the same
 * colour space. PDF_shfill paints one over the clipping area; PDF_shading_pattern makes it a
 * pattern for use as colour. */
int PDF_shading(PDF *p, const char *shtype, double x0, double y0, double x1, double y1,
                double c1, double c2, double c3, double c4, const char *optlist);
int PDF_shading_pattern(PDF *p, int shading, const char *optlist);
void PDF_shfill(PDF *p, int shading);

/* ---- images ------------------------------------------------------------------------ */

/* Loads an image file of `imagetype` ("auto" detects the type from the file's contents,
 * "ccitt" and "raw" are described by the options width, height, bpc, components); returns
 * its handle, or -1 (0 for 1-based clients) under the error policy "return". With the
 * option inline the image is drawn at once into the current content and the returned handle
 * is already free again. */
int PDF_load_image(PDF *p, const char *imagetype, const char *filename, int len,
                   const char *optlist);
/* Releases an image handle; the image stays usable in content already written. */
void PDF_close_image(PDF *p, int image);
/* Places an image with its reference point at (x, y) (options boxsize, fitmethod, position,
 * dpi, scale, orientate, rotate, matchbox, adjustpage and others). */
void PDF_fit_image(PDF *p, int image, double x, double y, const char *optlist);
/* A property of an image ("imagewidth", "resx", ...) or of its placement under `optlist`
 * ("width", "x2", "aspectratio", ...). Strings ("filename", "imagetype") are returned as
 * the slot of a text read with PDF_get_string; -1 when there is none. */
double PDF_info_image(PDF *p, int image, const char *keyword, const char *optlist);
/* Vector graphics: loads an SVG file (also gzip-compressed; type "svg" or "auto"); the name
 * is tried as given and with the endings .svg, .svgz, .SVG and .SVGZ. Options: templateoptions
 * (a template made while loading; an empty list: made when the graphic is closed or the
 * document ends; without it every placement draws the graphic again), fallbackwidth,
 * fallbackheight, forcedwidth, forcedheight, devicergb, lang, errorconditions, errorpolicy and
 * others. The handle lives until PDF_close_graphics or PDF_delete, across documents; -1 (0 for
 * 1-based clients) under the error policy "return". */
int PDF_load_graphics(PDF *p, const char *type, const char *filename, int len,
                      const char *optlist);
/* Places a graphic with its reference point at (x, y), with the fitting options of
 * PDF_fit_image (boxsize, fitmethod, position, scale, rotate, orientate, refpoint, matchbox,
 * adjustpage, showborder, gstate, tag). */
void PDF_fit_graphics(PDF *p, int graphics, double x, double y, const char *optlist);
/* A property of a graphic ("graphicswidth", "objectwidth", "istemplate", ...) or of its
 * placement under `optlist` ("width", "x2", "boundingbox", ...). Strings ("filename",
 * "title", "type") are returned as the slot of a text read with PDF_get_string; -1 when there
 * is none. */
double PDF_info_graphics(PDF *p, int graphics, const char *keyword, const char *optlist);
/* Releases a graphics handle; content already written stays. */
void PDF_close_graphics(PDF *p, int graphics);
/* Attaches an image of at most 106 x 106 pixels in gray, RGB or an indexed colour space as
 * the thumbnail of the current page. */
void PDF_add_thumbnail(PDF *p, int image);
/* Older forms, deprecated: PDF_load_image with an option list made from the arguments.
 * PDF_open_CCITT loads fax data; PDF_open_image takes a source "memory" (data points at
 * `length` bytes; a negative length reverses the bits of every byte), "fileref" or "url"
 * (data is the name); PDF_open_image_file takes one option by name and value. PDF_place_image
 * places an image at one unit per pixel scaled by `scale`. */
int PDF_open_CCITT(PDF *p, const char *filename, int width, int height, int BitReverse, int K,
                   int BlackIs1);
int PDF_open_image(PDF *p, const char *imagetype, const char *source, const char *data,
                   long length, int width, int height, int components, int bpc,
                   const char *params);
int PDF_open_image_file(PDF *p, const char *imagetype, const char *filename,
                        const char *stringparam, int intparam);
void PDF_place_image(PDF *p, int image, double x, double y, double scale);

/* ---- page import: pages of existing PDF documents ---------------------------------- */

/* Opens an existing PDF document for page import; returns its document handle, or -1 (0
 * for 1-based clients) under the error policy "return". Documents stay open across output
 * documents until closed; a closed handle is reused by the next open. Options include
 * password, repair, infomode, inmemory, requiredmode and errorpolicy. PDF_open_wex is the
 * older form with the length of the name given last. */
int PDF_open_wex_document(PDF *p, const char *filename, int len, const char *optlist);
int PDF_open_wex(PDF *p, const char *filename, const char *optlist, int len);
/* The same over the client's read and seek procedures; messages name the file
 * "-- callback --". readproc returns the bytes delivered (0 at the end), seekproc -1 when
 * it fails. */
int PDF_open_wex_callback(PDF *p, void *opaque, long filesize,
                          size_t (*readproc)(void *opaque, void *buffer, size_t size),
                          int (*seekproc)(void *opaque, long offset), const char *optlist);
/* Document-level actions: "action=copyoutputintent" in document scope copies the document's
 * output intent into PDF/A or PDF/X output; into other output it copies nothing and warns
 * with 3348; in page scope "action=copyblock" and "action=copyallblocks" copy the Blocks of
 * page "pagenumber" of `doc` (options in "block={...}") into the current page. Returns 1, or -1 under the error policy
 * "return". */
int PDF_process_wex(PDF *p, int doc, int page, const char *optlist);
/* Closes a document and every page of it still open. PDF_close_wex is the older name. */
void PDF_close_wex_document(PDF *p, int doc);
void PDF_close_wex(PDF *p, int doc);
/* Opens page `pagenumber` (from 1) of a document as a form XObject of the current output
 * document and returns its page handle, or -1 under the error policy "return". Options:
 * wexusebox (art, bleed, crop, media, trim), forcebox, boxexpand, clippingarea,
 * passthrough, ignorepdfversion, transparencygroup (auto, none), errorpolicy. Opening a page
 * again with default options reuses its XObject. */
int PDF_open_wex_page(PDF *p, int doc, int pagenumber, const char *optlist);
/* Places an opened page like an image, with the fitting options of PDF_fit_image.
 * PDF_place_wex_page is the older form with scale factors. */
void PDF_fit_wex_page(PDF *p, int page, double x, double y, const char *optlist);
void PDF_place_wex_page(PDF *p, int page, double x, double y, double sx, double sy);
/* Properties of an opened page by keyword (any letter case): "pagewidth", "pageheight",
 * "rotate", and the placement results of PDF_info_image ("width", "x1", "boundingbox"...)
 * for the fitting options in optlist. */
double PDF_info_wex_page(PDF *p, int page, const char *keyword, const char *optlist);
/* Releases a page handle; its XObject stays in the output. */
void PDF_close_wex_page(PDF *p, int page);
/* Legacy queries of a document (page -1) or of an opened page, deprecated: keys such as
 * "filename", "version" (17 for PDF 1.7), "pdfx", "/Root/Pages/Count", "/Info/Title",
 * "/MediaBox/urx", "width", "height", "isempty". A key not found gives the empty text or 0,
 * or error 2252 under a raising error policy. The text stays valid until the next call. */
const char *PDF_get_wex_parameter(PDF *p, const char *key, int doc, int page, int reserved,
                                  int *len);
double PDF_get_wex_value(PDF *p, const char *key, int doc, int page, int reserved);

/* ---- object query: paths into imported documents ------------------------------------- */

/* Asks an open document (PDF_open_wex_document) for the value at a path, such as
 * "length:pages", "pages[%d]/width", "/Info/Title" or "fonts[0]/name". The path is a format:
 * "%s" inserts a text argument, "%d" an int, "%%" a percent sign; pass text from documents
 * or users as an argument of "%s", never as the format. A formatted path has at most 9999
 * characters. Numbers and booleans (0 or 1) come from PDF_korb_get_number; strings, names,
 * numbers and booleans as UTF-8 text from PDF_korb_get_string, valid until ten further
 * strings were asked for; stream data (decoded, or with "keepfilter" as stored, with
 * "convert=unicode" a text stream as UTF-8) from PDF_korb_get_stream with its length in
 * *len, valid until the next stream request. "major", "minor", "revision" and "version"
 * give the library's version without a document. */
double PDF_korb_get_number(PDF *p, int doc, const char *path, ...);
const char *PDF_korb_get_string(PDF *p, int doc, const char *path, ...);
const char *PDF_korb_get_stream(PDF *p, int doc, int *len, const char *optlist, const char *path,
                                ...);

/* ---- object creation: arrays and dictionaries of typed values ------------------------- */

/* Creates a container ("containertype=array|dict|stream", "usage=any|blocks|dpm|
 * richmediaargs") and returns its handle; values may be inserted at once with the options of
 * PDF_nubo_insert. Containers belong to the library object and outlive documents. */
int PDF_nubo_new(PDF *p, const char *optlist);
/* Inserts values: "type" (array, boolean, color, dict, integer, name, percentage, float,
 * string), "value" or (arrays) "values", "key" for dictionaries, "index" for arrays (default:
 * append), "direct=false" to write a container value as a reference. A container accepts no
 * more values once it was written into the current document (3904). */
void PDF_nubo_insert(PDF *p, int container, const char *optlist);
/* Removes the value at "index" (arrays: the place becomes null) or under "key". */
void PDF_nubo_remove(PDF *p, int container, const char *optlist);
/* Deletes a container; "recursive=true" also the containers it holds. */
void PDF_nubo_delete(PDF *p, int container, const char *optlist);

/* ---- Blocks of imported pages ----------------------------------------------------------- */

/* Fills the text Block "blockname" of an imported page placed on the current page with
 * `text` (len 0: up to its null), as one line or, for a Block with the property textflow, as
 * a textflow. The options override the Block's properties (fontsize, fontname, fillcolor,
 * ...); "textflowhandle=-1" returns a new textflow handle that a later call continues into
 * another Block. Returns 1 (also when the Block's status places nothing), the textflow's
 * handle with textflowhandle, or -1 under errorpolicy=return for errors found before the
 * Block is placed (PDF_get_errmsg tells which). */
int PDF_fill_textblock(PDF *p, int page, const char *blockname, const char *text, int len,
                       const char *optlist);

/* Fills the image, PDF or graphics Block "blockname" of an imported page placed on the
 * current page with an image, a page of PDF_open_wex_page or a graphic of PDF_load_graphics,
 * or, given -1, with the Block's default file (the options "defaultimage", "defaultpdf",
 * "defaultpdfpage" and "defaultgraphics" name another one). A default
 * file that the source document names is looked for only as a virtual file or below the
 * SearchPath, and only a regular file is read; what the fill opens it closes again. The
 * options override the Block's properties (fitmethod, position, scale, ...). Returns 1 (also
 * when the Block's status places nothing) or -1 under errorpolicy=return for errors found
 * before the Block is placed. A graphics Block in blind mode places nothing. */
int PDF_fill_imageblock(PDF *p, int page, const char *blockname, int image, const char *optlist);
int PDF_fill_pdfblock(PDF *p, int page, const char *blockname, int contents, const char *optlist);
int PDF_fill_graphicsblock(PDF *p, int page, const char *blockname, int graphics,
                           const char *optlist);

/* Parameters and global options */

/* Global settings from an option list, for example "errorpolicy=return SearchPath={fonts}".
 * Options take effect in a fixed order; an error stops the call, the options before it stay
 * in effect. */
void PDF_set_option(PDF *p, const char *optlist);

/* The value of a setting, or for text settings the slot of the text, to be read with
 * PDF_get_string (-1 when the text is empty). "major", "minor" and "revision" are answered
 * without a library object. The option list may hold resourcenumber=n and textstate. */
double PDF_get_option(PDF *p, const char *keyword, const char *optlist);

/* The text stored in slot idx by PDF_get_option; it stays valid until ten further texts
 * have been stored or the document ends. With the option list "version" the library
 * version "9.0.5", also without a library object. */
const char *PDF_get_string(PDF *p, int idx, const char *optlist);

/* Legacy parameters, deprecated: use PDF_set_option and PDF_get_option. Keys ignore ASCII
 * case. PDF_get_parameter's result stays valid until the next call; it answers "version"
 * without a library object, as PDF_get_value does for "major", "minor" and "revision". */
void PDF_set_parameter(PDF *p, const char *key, const char *value);
void PDF_set_value(PDF *p, const char *key, double value);
const char *PDF_get_parameter(PDF *p, const char *key, double modifier);
double PDF_get_value(PDF *p, const char *key, double modifier);

/* end of parameters and global options */

/* ---- function table ---------------------------------------------------------------- */

/* Every call as one constant table, for clients that load the library at run time and fetch
 * this one symbol. `size` is the table's size in bytes as the library was built: a client
 * compares it with sizeof(pdf_api_table) of the header it was compiled with, and the version
 * words with the version it expects. PDF_get_kern_amount, PDF_rcurveto, PDF_rlineto,
 * PDF_rmoveto and pdf_throw have no slot. */
typedef struct pdf_api_table_s
{
    int size;
    int major;
    int minor;
    int revision;
    int reserved;
    void (*PDF_activate_item)(PDF *p, int id);
    int (*PDF_add_bookmark)(PDF *p, const char *text, int parent, int open);
    int (*PDF_add_bookmark2)(PDF *p, const char *text, int len, int parent, int open);
    void (*PDF_add_launchlink)(PDF *p, double llx, double lly, double urx, double ury,
                               const char *filename);
    void (*PDF_add_locallink)(PDF *p, double llx, double lly, double urx, double ury, int page,
                              const char *optlist);
    void (*PDF_add_nameddest)(PDF *p, const char *name, int len, const char *optlist);
    void (*PDF_add_note)(PDF *p, double llx, double lly, double urx, double ury,
                         const char *contents, const char *title, const char *icon, int open);
    void (*PDF_add_note2)(PDF *p, double llx, double lly, double urx, double ury,
                          const char *contents, int len_cont, const char *title, int len_title,
                          const char *icon, int open);
    int (*PDF_add_path_point)(PDF *p, int path, double x, double y, const char *type,
                              const char *optlist);
    void (*PDF_add_pdflink)(PDF *p, double llx, double lly, double urx, double ury,
                            const char *filename, int page, const char *optlist);
    int (*PDF_add_portfolio_file)(PDF *p, int folder, const char *filename, int len,
                                  const char *optlist);
    int (*PDF_add_portfolio_folder)(PDF *p, int parent, const char *foldername, int len,
                                    const char *optlist);
    int (*PDF_add_table_cell)(PDF *p, int table, int column, int row, const char *text, int len,
                              const char *optlist);
    int (*PDF_add_textflow)(PDF *p, int textflow, const char *text, int len, const char *optlist);
    void (*PDF_add_thumbnail)(PDF *p, int image);
    void (*PDF_add_weblink)(PDF *p, double llx, double lly, double urx, double ury,
                            const char *url);
    void (*PDF_align)(PDF *p, double dx, double dy);
    void (*PDF_arc)(PDF *p, double x, double y, double r, double alpha, double beta);
    void (*PDF_arcn)(PDF *p, double x, double y, double r, double alpha, double beta);
    void (*PDF_attach_file)(PDF *p, double llx, double lly, double urx, double ury,
                            const char *filename, const char *description, const char *author,
                            const char *mimetype, const char *icon);
    void (*PDF_attach_file2)(PDF *p, double llx, double lly, double urx, double ury,
                             const char *filename, int len_filename, const char *description,
                             int len_descr, const char *author, int len_auth, const char *mimetype,
                             const char *icon);
    int (*PDF_begin_document)(PDF *p, const char *filename, int len, const char *optlist);
    int (*PDF_begin_document_callback)(PDF *p, pdf_writeproc writeproc, const char *optlist);
    void (*PDF_begin_dpart)(PDF *p, const char *optlist);
    void (*PDF_begin_font)(PDF *p, const char *fontname, int len, double a, double b, double c,
                           double d, double e, double f, const char *optlist);
    void (*PDF_begin_glyph)(PDF *p, const char *glyphname, double wx, double llx, double lly,
                            double urx, double ury);
    void (*PDF_begin_glyph_ext)(PDF *p, int uv, const char *optlist);
    int (*PDF_begin_item)(PDF *p, const char *tagname, const char *optlist);
    void (*PDF_begin_layer)(PDF *p, int layer);
    void (*PDF_begin_mc)(PDF *p, const char *tagname, const char *optlist);
    void (*PDF_begin_page)(PDF *p, double width, double height);
    void (*PDF_begin_page_ext)(PDF *p, double width, double height, const char *optlist);
    int (*PDF_begin_pattern)(PDF *p, double width, double height, double xstep, double ystep,
                             int painttype);
    int (*PDF_begin_pattern_ext)(PDF *p, double width, double height, const char *optlist);
    int (*PDF_begin_template)(PDF *p, double width, double height);
    int (*PDF_begin_template_ext)(PDF *p, double width, double height, const char *optlist);
    void (*PDF_boot)(void);
    int (*PDF_check_context)(PDF *p);
    void (*PDF_circle)(PDF *p, double x, double y, double r);
    void (*PDF_circular_arc)(PDF *p, double x1, double y1, double x2, double y2);
    void (*PDF_clip)(PDF *p);
    void (*PDF_close)(PDF *p);
    void (*PDF_close_font)(PDF *p, int font);
    void (*PDF_close_graphics)(PDF *p, int graphics);
    void (*PDF_close_image)(PDF *p, int image);
    void (*PDF_close_wex)(PDF *p, int doc);
    void (*PDF_close_wex_document)(PDF *p, int doc);
    void (*PDF_close_wex_page)(PDF *p, int page);
    void (*PDF_closepath)(PDF *p);
    void (*PDF_closepath_fill_stroke)(PDF *p);
    void (*PDF_closepath_stroke)(PDF *p);
    void (*PDF_concat)(PDF *p, double a, double b, double c, double d, double e, double f);
    void (*PDF_continue_text)(PDF *p, const char *text);
    void (*PDF_continue_text2)(PDF *p, const char *text, int len);
    const char *(*PDF_convert_to_unicode)(PDF *p, const char *inputformat, const char *input,
                                          int inputlen, int *outputlen, const char *optlist);
    int (*PDF_create_3dview)(PDF *p, const char *username, int len, const char *optlist);
    int (*PDF_create_action)(PDF *p, const char *type, const char *optlist);
    void (*PDF_create_annotation)(PDF *p, double llx, double lly, double urx, double ury,
                                  const char *type, const char *optlist);
    int (*PDF_create_bookmark)(PDF *p, const char *text, int len, const char *optlist);
    void (*PDF_create_field)(PDF *p, double llx, double lly, double urx, double ury,
                             const char *name, int len, const char *type, const char *optlist);
    void (*PDF_create_fieldgroup)(PDF *p, const char *name, int len, const char *optlist);
    int (*PDF_create_gstate)(PDF *p, const char *optlist);
    void (*PDF_create_lorv)(PDF *p, const char *filename, int len, const void *data, size_t size,
                            const char *optlist);
    int (*PDF_create_textflow)(PDF *p, const char *text, int len, const char *optlist);
    void (*PDF_curveto)(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3);
    int (*PDF_define_layer)(PDF *p, const char *name, int len, const char *optlist);
    const char *(*PDF_deflate_unicode)(PDF *p, const void *utext, int len, int charsize,
                                       int *highchar);
    void (*PDF_delete)(PDF *p);
    void (*PDF_delete_path)(PDF *p, int path);
    int (*PDF_delete_lorv)(PDF *p, const char *filename, int len);
    void (*PDF_delete_table)(PDF *p, int table, const char *optlist);
    void (*PDF_delete_textflow)(PDF *p, int textflow);
    void (*PDF_draw_path)(PDF *p, int path, double x, double y, const char *optlist);
    void (*PDF_ellipse)(PDF *p, double x, double y, double rx, double ry);
    void (*PDF_elliptical_arc)(PDF *p, double x, double y, double rx, double ry,
                               const char *optlist);
    void (*PDF_encoding_set_char)(PDF *p, const char *encoding, int slot, const char *glyphname,
                                  int uv);
    void (*PDF_end_document)(PDF *p, const char *optlist);
    void (*PDF_end_dpart)(PDF *p, const char *optlist);
    void (*PDF_end_font)(PDF *p);
    void (*PDF_end_glyph)(PDF *p);
    void (*PDF_end_item)(PDF *p, int id);
    void (*PDF_end_layer)(PDF *p);
    void (*PDF_end_mc)(PDF *p);
    void (*PDF_end_page)(PDF *p);
    void (*PDF_end_page_ext)(PDF *p, const char *optlist);
    void (*PDF_end_pattern)(PDF *p);
    void (*PDF_end_template)(PDF *p);
    void (*PDF_end_template_ext)(PDF *p, double width, double height);
    void (*PDF_endpath)(PDF *p);
    void (*PDF_fill)(PDF *p);
    int (*PDF_fill_graphicsblock)(PDF *p, int page, const char *blockname, int graphics,
                                  const char *optlist);
    int (*PDF_fill_imageblock)(PDF *p, int page, const char *blockname, int image,
                               const char *optlist);
    int (*PDF_fill_pdfblock)(PDF *p, int page, const char *blockname, int contents,
                             const char *optlist);
    void (*PDF_fill_stroke)(PDF *p);
    int (*PDF_fill_textblock)(PDF *p, int page, const char *blockname, const char *text, int len,
                              const char *optlist);
    int (*PDF_findfont)(PDF *p, const char *fontname, const char *encoding, int embed);
    void (*PDF_fit_graphics)(PDF *p, int graphics, double x, double y, const char *optlist);
    void (*PDF_fit_image)(PDF *p, int image, double x, double y, const char *optlist);
    void (*PDF_fit_wex_page)(PDF *p, int page, double x, double y, const char *optlist);
    const char *(*PDF_fit_table)(PDF *p, int table, double llx, double lly, double urx, double ury,
                                 const char *optlist);
    const char *(*PDF_fit_textflow)(PDF *p, int textflow, double llx, double lly, double urx,
                                    double ury, const char *optlist);
    void (*PDF_fit_textline)(PDF *p, const char *text, int len, double x, double y,
                             const char *optlist);
    const struct pdf_api_table_s *(*PDF_get_api)(void);
    const char *(*PDF_get_apiname)(PDF *p);
    const char *(*PDF_get_buffer)(PDF *p, long *size);
    const char *(*PDF_get_errmsg)(PDF *p);
    int (*PDF_get_errnum)(PDF *p);
    int (*PDF_get_majorversion)(void);
    int (*PDF_get_minorversion)(void);
    void *(*PDF_get_opaque)(PDF *p);
    double (*PDF_get_option)(PDF *p, const char *keyword, const char *optlist);
    const char *(*PDF_get_parameter)(PDF *p, const char *key, double modifier);
    const char *(*PDF_get_wex_parameter)(PDF *p, const char *key, int doc, int page, int reserved,
                                         int *len);
    double (*PDF_get_wex_value)(PDF *p, const char *key, int doc, int page, int reserved);
    const char *(*PDF_get_string)(PDF *p, int idx, const char *optlist);
    int (*PDF_get_unicode_format)(PDF *p);
    double (*PDF_get_value)(PDF *p, const char *key, double modifier);
    double (*PDF_info_font)(PDF *p, int font, const char *keyword, const char *optlist);
    double (*PDF_info_graphics)(PDF *p, int graphics, const char *keyword, const char *optlist);
    double (*PDF_info_image)(PDF *p, int image, const char *keyword, const char *optlist);
    double (*PDF_info_matchbox)(PDF *p, const char *boxname, int len, int num, const char *keyword);
    double (*PDF_info_path)(PDF *p, int path, const char *keyword, const char *optlist);
    double (*PDF_info_wex_page)(PDF *p, int page, const char *keyword, const char *optlist);
    double (*PDF_info_lorv)(PDF *p, const char *filename, int len, const char *keyword);
    double (*PDF_info_table)(PDF *p, int table, const char *keyword);
    double (*PDF_info_textflow)(PDF *p, int textflow, const char *keyword);
    double (*PDF_info_textline)(PDF *p, const char *text, int len, const char *keyword,
                                const char *optlist);
    void (*PDF_initgraphics)(PDF *p);
    void (*PDF_lineto)(PDF *p, double x, double y);
    int (*PDF_load_3ddata)(PDF *p, const char *filename, int len, const char *optlist);
    int (*PDF_load_asset)(PDF *p, const char *type, const char *filename, int len,
                          const char *optlist);
    int (*PDF_load_font)(PDF *p, const char *fontname, int len, const char *encoding,
                         const char *optlist);
    int (*PDF_load_graphics)(PDF *p, const char *type, const char *filename, int len,
                             const char *optlist);
    int (*PDF_load_iccprofile)(PDF *p, const char *profilename, int len, const char *optlist);
    int (*PDF_load_image)(PDF *p, const char *imagetype, const char *filename, int len,
                          const char *optlist);
    int (*PDF_makespotcolor)(PDF *p, const char *spotname, int len);
    void (*PDF_mc_point)(PDF *p, const char *tagname, const char *optlist);
    void (*PDF_moveto)(PDF *p, double x, double y);
    PDF *(*PDF_new)(void);
    PDF *(*PDF_new2)(pdf_errorproc errorhandler, pdf_allocproc allocproc,
                     pdf_reallocproc reallocproc, pdf_freeproc freeproc, void *opaque);
    int (*PDF_open_CCITT)(PDF *p, const char *filename, int width, int height, int BitReverse,
                          int K, int BlackIs1);
    int (*PDF_open_file)(PDF *p, const char *filename);
    int (*PDF_open_image)(PDF *p, const char *imagetype, const char *source, const char *data,
                          long length, int width, int height, int components, int bpc,
                          const char *params);
    int (*PDF_open_image_file)(PDF *p, const char *imagetype, const char *filename,
                               const char *stringparam, int intparam);
    int (*PDF_open_mem)(PDF *p, pdf_writeproc writeproc);
    int (*PDF_open_wex)(PDF *p, const char *filename, const char *optlist, int len);
    int (*PDF_open_wex_callback)(PDF *p, void *opaque, long filesize,
                                 size_t (*readproc)(void *opaque, void *buffer, size_t size),
                                 int (*seekproc)(void *opaque, long offset), const char *optlist);
    int (*PDF_open_wex_document)(PDF *p, const char *filename, int len, const char *optlist);
    int (*PDF_open_wex_page)(PDF *p, int doc, int pagenumber, const char *optlist);
    double (*PDF_korb_get_number)(PDF *p, int doc, const char *path, ...);
    const char *(*PDF_korb_get_stream)(PDF *p, int doc, int *len, const char *optlist,
                                       const char *path, ...);
    const char *(*PDF_korb_get_string)(PDF *p, int doc, const char *path, ...);
    void (*PDF_place_image)(PDF *p, int image, double x, double y, double scale);
    void (*PDF_place_wex_page)(PDF *p, int page, double x, double y, double sx, double sy);
    void (*PDF_nubo_delete)(PDF *p, int container, const char *optlist);
    void (*PDF_nubo_insert)(PDF *p, int container, const char *optlist);
    int (*PDF_nubo_new)(PDF *p, const char *optlist);
    void (*PDF_nubo_remove)(PDF *p, int container, const char *optlist);
    int (*PDF_process_wex)(PDF *p, int doc, int page, const char *optlist);
    void (*PDF_rect)(PDF *p, double x, double y, double width, double height);
    int (*PDF_set_textflow_variable)(PDF *p, const char *name, int namelen, const char *text,
                                     int len, const char *optlist);
    void (*PDF_restore)(PDF *p);
    void (*PDF_resume_page)(PDF *p, const char *optlist);
    void (*PDF_rotate)(PDF *p, double phi);
    void (*PDF_save)(PDF *p);
    void (*PDF_scale)(PDF *p, double sx, double sy);
    void (*PDF_set_border_color)(PDF *p, double red, double green, double blue);
    void (*PDF_set_border_dash)(PDF *p, double b, double w);
    void (*PDF_set_border_style)(PDF *p, const char *style, double width);
    void (*PDF_set_graphics_option)(PDF *p, const char *optlist);
    void (*PDF_set_gstate)(PDF *p, int gstate);
    void (*PDF_set_info)(PDF *p, const char *key, const char *value);
    void (*PDF_set_info2)(PDF *p, const char *key, const char *value, int len);
    void (*PDF_set_layer_dependency)(PDF *p, const char *type, const char *optlist);
    void (*PDF_set_option)(PDF *p, const char *optlist);
    void (*PDF_set_parameter)(PDF *p, const char *key, const char *value);
    void (*PDF_set_text_option)(PDF *p, const char *optlist);
    void (*PDF_set_text_pos)(PDF *p, double x, double y);
    void (*PDF_set_value)(PDF *p, const char *key, double value);
    void (*PDF_setcolor)(PDF *p, const char *fstype, const char *colorspace, double c1, double c2,
                         double c3, double c4);
    void (*PDF_setdash)(PDF *p, double b, double w);
    void (*PDF_setdashpattern)(PDF *p, const char *optlist);
    void (*PDF_setflat)(PDF *p, double flatness);
    void (*PDF_setfont)(PDF *p, int font, double fontsize);
    void (*PDF_setgray)(PDF *p, double g);
    void (*PDF_setgray_fill)(PDF *p, double g);
    void (*PDF_setgray_stroke)(PDF *p, double g);
    void (*PDF_setlinecap)(PDF *p, int linecap);
    void (*PDF_setlinejoin)(PDF *p, int linejoin);
    void (*PDF_setlinewidth)(PDF *p, double width);
    void (*PDF_setmatrix)(PDF *p, double a, double b, double c, double d, double e, double f);
    void (*PDF_setmiterlimit)(PDF *p, double miter);
    void (*PDF_setpolydash)(PDF *p, float *darray, int length);
    void (*PDF_setrgbcolor)(PDF *p, double red, double green, double blue);
    void (*PDF_setrgbcolor_fill)(PDF *p, double red, double green, double blue);
    void (*PDF_setrgbcolor_stroke)(PDF *p, double red, double green, double blue);
    int (*PDF_shading)(PDF *p, const char *shtype, double x0, double y0, double x1, double y1,
                       double c1, double c2, double c3, double c4, const char *optlist);
    int (*PDF_shading_pattern)(PDF *p, int shading, const char *optlist);
    void (*PDF_shfill)(PDF *p, int shading);
    void (*PDF_show)(PDF *p, const char *text);
    void (*PDF_show2)(PDF *p, const char *text, int len);
    int (*PDF_show_boxed)(PDF *p, const char *text, double left, double top, double width,
                          double height, const char *hmode, const char *feature);
    int (*PDF_show_boxed2)(PDF *p, const char *text, int len, double left, double top, double width,
                           double height, const char *hmode, const char *feature);
    void (*PDF_show_xy)(PDF *p, const char *text, double x, double y);
    void (*PDF_show_xy2)(PDF *p, const char *text, int len, double x, double y);
    void (*PDF_shutdown)(void);
    void (*PDF_skew)(PDF *p, double alpha, double beta);
    double (*PDF_stringwidth)(PDF *p, const char *text, int font, double fontsize);
    double (*PDF_stringwidth2)(PDF *p, const char *text, int len, int font, double fontsize);
    void (*PDF_stroke)(PDF *p);
    void (*PDF_suspend_page)(PDF *p, const char *optlist);
    void (*PDF_translate)(PDF *p, double tx, double ty);
    const char *(*PDF_utf16_to_utf8)(PDF *p, const char *utf16string, int len, int *size);
    const char *(*PDF_utf8_to_utf16)(PDF *p, const char *utf8string, const char *ordering,
                                     int *size);
    const char *(*PDF_utf32_to_utf8)(PDF *p, const char *utf32string, int len, int *size);
    const char *(*PDF_utf8_to_utf32)(PDF *p, const char *utf8string, const char *ordering,
                                     int *size);
    const char *(*PDF_utf16_to_utf32)(PDF *p, const char *utf16string, int len,
                                      const char *ordering, int *size);
    const char *(*PDF_utf32_to_utf16)(PDF *p, const char *utf32string, int len,
                                      const char *ordering, int *size);
    void (*PDF_xshow)(PDF *p, const char *text, int len, const double *xadvancelist);
    int (*pdf_catch)(PDF *p);
    void (*pdf_exit_try)(PDF *p);
    pdf_jmpbuf *(*pdf_jbuf)(PDF *p);
    void (*pdf_rethrow)(PDF *p);
} pdf_api_table;

/* The library's table; works without a library object and in every state. */
const pdf_api_table *PDF_get_api(void);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif
