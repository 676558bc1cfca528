// Fonts of source PDF documents: the object query the reader asks its questions through,
// an in-memory document that answers them, and the reader that turns a font dictionary
// into a font-file record.
#ifndef VELLOX_FNT_PDFSOURCE_H
#define VELLOX_FNT_PDFSOURCE_H

#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_font.h"

// ---- object query -------------------------------------------------------------------------
//
// A path is "objects[N]" followed by any sequence of "/Key" (a dictionary entry) and "[i]"
// (an array element); indirect references on the way are followed. With the prefix "type:"
// a number request gives the type code of the object at the path (0 when there is none; it
// does not fail), with "korbid:" the object number of the indirect object the path ends in
// (0 for a direct object).

enum fnt_pdfobj_type
{
    fnt_pdfobj_missing = 0,
    fnt_pdfobj_boolean = 1,
    fnt_pdfobj_number = 2,
    fnt_pdfobj_name = 3,
    fnt_pdfobj_string = 4,
    fnt_pdfobj_array = 5,
    fnt_pdfobj_dict = 6,
    fnt_pdfobj_stream = 7,
    fnt_pdfobj_extstream = 8
};

// Errors of the object query.
#define FNT_E_PDFOBJ_MISSING 4506
#define FNT_E_PDFOBJ_TYPE 4512

// Longest path the reader builds; longer formatted paths raise FNT_E_PDFOBJ_MISSING.
#define FNT_PDFSOURCE_PATHLEN 256

// The operations of one kind of document; the document comes first.
struct fnt_pdfsource_ops
{
    // A number, type code or object number; raises 4506 for a missing object and 4512 for
    // one of another type (plain requests only).
    double (*getnum)(void *doc, const char *path);
    // The text of a string or name object, valid until the document is changed or deleted;
    // `fontmode` asks for a font name's bytes as they stand. Raises 4506 and 4512.
    const char *(*getstr)(void *doc, const char *path, int fontmode);
};

struct fnt_pdfsource
{
    pdc_core *pdc;
    const fnt_pdfsource_ops *ops;
    void *doc;
};

// The request of the printf-style path; a non-finite answer gives 0. Raises what the
// document raises.
double fnt_pdfsource_getnum(const fnt_pdfsource *src, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
// Text of the string or name at the path (borrowed). Raises what the document raises.
const char *fnt_pdfsource_getstr(const fnt_pdfsource *src, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
// As fnt_pdfsource_getstr, for font names.
const char *fnt_pdfsource_getstr_fontmode(const fnt_pdfsource *src, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

// ---- in-memory document --------------------------------------------------------------------
//
// Objects built by the caller: values are nodes of one pool, each dictionary entry or array
// element appended to its container. A reference names an object number; references to
// references are followed up to FNT_MEMDOC_MAX_HOPS, beyond that (a cycle) the object counts
// as missing.

#define FNT_MEMDOC_REF 9
#define FNT_MEMDOC_MAX_HOPS 32
// Bounds of a document built from outside bytes.
#define FNT_MEMDOC_MAX_NODES 100000
#define FNT_MEMDOC_MAX_OBJNUM 8388607

struct fnt_memdoc;

// A new empty document owned by the caller; registers the object-query messages with the
// core. Raises 1000.
fnt_memdoc *fnt_new_memdoc(pdc_core *pdc);
// Frees the document; NULL is ignored. Does not raise.
void fnt_delete_memdoc(fnt_memdoc *doc);
// Adds a value (type 1 to 7 or FNT_MEMDOC_REF; num is the boolean, number or object number,
// text and len the name or string bytes) to the container node, with `key` for a dictionary
// or stream; container -1 makes a free value. Returns the node, or -1 (nothing added) for a
// bad type, a container that is no array, dictionary or stream, a missing key, a non-finite
// number, an object number outside 1..FNT_MEMDOC_MAX_OBJNUM or a full pool. Raises 1000.
int fnt_memdoc_add(fnt_memdoc *doc, int container, const char *key, int type, double num,
                   const char *text, int len);
// Makes the node the indirect object `objnum` (a later definition of the number wins):
// 1, or 0 for a bad node or number. Raises 1000.
int fnt_memdoc_set_object(fnt_memdoc *doc, int objnum, int node);
// Fills the query record that reads the document. Does not raise.
void fnt_memdoc_source(fnt_memdoc *doc, fnt_pdfsource *src);

// ---- fonts of source documents ------------------------------------------------------------

// Purpose flags of the reading context.
#define FNT_PDFFONT_KORB 8
#define FNT_PDFFONT_GLYPHCHECK 32

struct fnt_pdffont_context
{
    pdc_core *pdc;
    fnt_cmapstack *cmapstack;
    int flags;
    // Generated names font_1, font_2 ... are counted per context.
    int numgenerated;
};
static_assert(std::is_trivially_destructible_v<fnt_pdffont_context>);

// Sets the context up with a new CMap stack and no purpose flags. Raises 1000 (the context
// then holds no stack).
void fnt_new_pdffont_context(pdc_core *pdc, fnt_pdffont_context *ctx);
// Mode without bit 1: deletes the CMap stack. Bits 1 and 2: releases the core's private
// glyph names and encodings and resets its file-name handling, for a core that serves only
// this context. Does not raise.
void fnt_delete_pdffont_context(fnt_pdffont_context *ctx, int mode);
// Reads the font dictionary of object `objnum` into the record (initialised by the caller);
// returns 0. `fontid` only names the font in the log. Raises the object query's errors with
// the prefix 7001 and the font name, and 1000.
int fnt_parse_pdffont(fnt_pdffont_context *ctx, const fnt_pdfsource *src, int fontid, long objnum,
                      fnt_font *font);
// The record's name; unless `keep`, without a subset prefix (six capitals and '+').
// Borrowed. Does not raise.
const char *fnt_get_pdffont_name(const fnt_font *font, int keep);
// Replaces a name that is not UTF-8 by its conversion through the font's CMap or a CJK code
// page, or by its bytes in hexadecimal; returns 1. Raises 1000.
int fnt_set_utf8_fontname(fnt_pdffont_context *ctx, fnt_font *font);

#endif
