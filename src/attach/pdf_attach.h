// File attachments as other subsystems see them: the attachment record, the writers of
// Filespec dictionaries and embedded-file streams, the document's attachment list, assets
// loaded with PDF_load_asset, associated files (/AF) and portfolios.
//
// Annotations build on this header: a file-attachment annotation either takes an asset of
// type Attachment (pdf_get_asset_attachment, then pdf_write_attachment_filespec after
// "/FS") or embeds a file it names itself (pdf_new_attachment, pdf_read_attachment_file,
// pdc_alloc_id for the stream, pdf_write_attachment_filespec, pdf_embed_named_file).
#ifndef VELLOX_PDF_ATTACH_H
#define VELLOX_PDF_ATTACH_H

#include "api/pdf_api.h"

struct pdc_option_result;
struct pdc_vtr;
struct pdc_polyline;

// ---- attachment records --------------------------------------------------------------------------

// One collection item of a portfolio file or folder: a field value.
struct pdf_collitem
{
    char *key;    // schema field key (UTF-8, at most 127 bytes)
    char *value;  // text and date items: UTF-8; number items: the number's text
    char *prefix; // UTF-8 or null
    int type;     // 0 text, 1 date, 2 number
};

// What a file attachment is made of. Texts are owned UTF-8, null when not set.
struct pdf_attachment
{
    int folder;         // portfolio folder handle, -1 for the root and everything else
    char *filename;     // the file name as the caller gave it
    char *openfilename; // the name it is read under: virtual file, or host path
    char *credate;      // PDF date strings
    char *moddate;
    char *name;         // key in the embedded-files tree, /F and /UF of the Filespec dictionary
    char *description;
    char *mimetype; // /Subtype of the embedded-file stream
    pdc_vtr *items; // pdf_collitem sorted by key, or null
    int thumbnail;  // XObject of the thumbnail image, -1 none
    int itemid;     // written CollectionItem, -1 none
    pdc_off_t filesize;
    int external;   // referred to, not embedded
    int filespecid; // written Filespec dictionary, -1 until written
    char *relationship;
    int refcount; // references from "associatedfiles" options (assets only)
    int locked;   // holds one lock on the virtual file openfilename
};
static_assert(std::is_trivially_destructible_v<pdf_attachment>);

// A free-standing record with its initial values, owned by the caller
// (pdf_delete_attachment). Raises 1000.
pdf_attachment *pdf_new_attachment(PDF *p);
// Releases what the record owns (and its virtual-file lock) and frees it; null-safe. Does
// not raise.
void pdf_delete_attachment(PDF *p, pdf_attachment *att);

// Finds an attachment file (virtual files, then the search path) for embedding: stores
// the open name, the size, and takes one lock on a virtual file (released with the
// record). Only regular files and virtual files are accepted. Warns 1062 for an empty
// file; raises the file search's open errors (1010 family).
void pdf_read_attachment_file(PDF *p, pdf_attachment *att, const char *filename);

// Opens an attachment or asset file by the file search; only virtual and regular files.
// Null with the open error recorded (1010 family), not raised; `fullname` receives the
// name found (PDC_FILENAMELEN bytes).
struct pdc_file *pdf_open_attachment_file(PDF *p, const char *filename, const char *qualifier,
                                          char *fullname);

// Fills `att` from a parsed attachment option list (which tables have which options is
// the caller's). `filename` is the call's file name (null: the option "filename" names
// it); `docattach` receives "documentattachment" (null: not accepted). An embedded PDF
// document gives its dates and the MIME type. Returns false only when no file name results.
// Raises 1428, 1430 (warning), 2175, 2182, 3212 (warning), 3360, 3362, 3368 and the option
// and file errors.
pdc_bool pdf_get_attachment_options(PDF *p, pdc_option_result *r, pdf_attachment *att,
                                    pdc_bool *docattach, const char *filename, int folder,
                                    int enc, int codepage);

// Whether PDF/A-3 or PDF 2.0 lets objects carry associated files. Does not raise.
pdc_bool pdf_assocfiles_allowed(PDF *p);

// ---- PDF objects of an attachment ----------------------------------------------------------------

// The Filespec dictionary dictionary of `att` at the current output position (no object
// frame); `streamid` the embedded-file stream, ignored for an external file. Raises the
// output's errors.
void pdf_write_attachment_filespec(PDF *p, const pdf_attachment *att, long streamid);
// The same as an indirect object; its number goes into att->filespecid.
void pdf_write_attachment_filespec_obj(PDF *p, pdf_attachment *att, long streamid);
// The embedded-file stream under `objid` from a file found by `openname` (at most `size`
// bytes are read; fewer raise 1056). `mimetype`, `credate`, `moddate` may be null;
// `digest` (16 bytes, or null) receives the MD5 of the data. The caller keeps its lock on
// a virtual file. Raises the file search's errors and the output's.
void pdf_embed_named_file(PDF *p, long objid, const char *openname, const char *mimetype,
                          pdc_off_t size, const char *credate, const char *moddate,
                          unsigned char *digest);

// ---- the document's attachments ------------------------------------------------------------------

// Appends an initialised record to the document attachment list (created on first use);
// the record stays owned by the list. Raises 1000.
pdf_attachment *pdf_push_attachment(PDF *p);
// Copies the Filespec dictionary number and the name of `src` into `dest`. Raises 1000.
void pdf_set_attachment_reference(PDF *p, pdf_attachment *dest, const pdf_attachment *src);
// Writes and empties the document attachment list: streams, Filespec dictionaries and the
// embedded-files tree entries. Raises 2183 and the file and output errors.
void pdf_write_doc_attachments(PDF *p);
// The document options "attachments", "associatedfiles" and "portfolio" of a parsed begin
// or end option list. Returns false when an attachment could not be read. Raises 1410,
// 2181, 2187, 2195, 2197, 2707, 3302, 3313, 3372 and the errors of the parts they reach.
pdc_bool pdf_set_attachment_document_options(PDF *p, pdc_option_result *r);

// ---- assets --------------------------------------------------------------------------------------

enum pdf_asset_type
{
    pdf_asset_3d = 1,
    pdf_asset_attachment,
    pdf_asset_flash,
    pdf_asset_generic,
    pdf_asset_javascript,
    pdf_asset_jpeg,
    pdf_asset_png,
    pdf_asset_sound,
    pdf_asset_video
};

// PDF_load_asset: returns the new asset handle, or -1 under the error policy return (no
// handle is used up then). Raises 1110 for an unknown type, the option, file and
// attachment errors.
int pdf__load_asset(PDF *p, const char *type, const char *filename, const char *optlist);
// Whether `handle` is a loaded asset of this document. Does not raise.
pdc_bool pdf_is_valid_asset_handle(PDF *p, int handle);
// Accessors of a valid handle (the caller has checked it).
int pdf_get_asset_type(PDF *p, int handle);
// The embedded-file stream's object number, -1 for an external attachment.
long pdf_get_asset_objid(PDF *p, int handle);
// The attachment record of an Attachment asset (owned by the asset), null otherwise.
pdf_attachment *pdf_get_asset_attachment(PDF *p, int handle);
pdc_bool pdf_is_external_asset(PDF *p, int handle);
// The 16-byte MD5 of the asset's data.
const unsigned char *pdf_get_asset_digest(PDF *p, int handle);
// The keyword of an asset type ("Flash", ...). Does not raise.
const char *pdf_get_asset_typename(int type);

// The reader of an "assets" option (a list of {asset=<handle> name=<text>} lists): for
// each entry the name (UTF-8, checked as a container name) and the handle go to `add`;
// with `digest` (16 bytes) an MD5 over each name's bytes and what `add` feeds into the
// context is stored there. `add` gets the context, or null without a digest; the name is
// temporary memory of the call (copy it to keep it). Raises 1474-1478, 1118 and the option
// errors.
struct pdc_MD5_CTX;
typedef void (*pdf_asset_list_fp)(PDF *p, void *ctx, const char *name, int asset,
                                  pdc_MD5_CTX *md5);
void pdf_read_asset_list(PDF *p, char **lists, int n, int enc, int codepage, void *ctx,
                         pdf_asset_list_fp add, unsigned char *digest);
// Raises 2805 naming the asset, its type's word, the allowed types and the option.
void pdf_asset_type_error(PDF *p, const char *name, int type, const char *allowed,
                          const char *option);
// Raises 2808 for the "attachment" option of an annotation: the handle as the client counts
// it, its type's word, the allowed types and the annotation type.
void pdf_asset_handle_error(PDF *p, int handle, const char *allowed, const char *annottype);

// ---- associated files ----------------------------------------------------------------------------

// The associated files of one owner: asset handles in the order given.
struct pdf_assocfiles
{
    int *handles;
    int count;
    int capacity;
};
static_assert(std::is_trivially_destructible_v<pdf_assocfiles>);

// Reads the option "associatedfiles" of `r` into `af` (allocated on first use). Raises
// 3313 when associated files are not allowed, 1118, 2195, 2196.
void pdf_parse_associatedfiles(PDF *p, pdc_option_result *r, pdf_assocfiles **af);
// "/AF[...]" when `af` holds handles; nothing otherwise. Raises 1926 for an attachment
// whose Filespec dictionary is not written, and the output's errors.
void pdf_write_assocfiles(PDF *p, const pdf_assocfiles *af);
// The same array as an object of its own: its number, -1 when `af` holds no handles.
int pdf_write_assocfiles_object(PDF *p, const pdf_assocfiles *af);
// Frees the list and clears the pointer; null-safe. Does not raise.
void pdf_delete_assocfiles(PDF *p, pdf_assocfiles **af);

// ---- portfolios ----------------------------------------------------------------------------------

// PDF_add_portfolio_folder: the new folder's handle. Raises 1100, 1117, 1118, 1474-1478,
// 2191, 2193 and the option errors.
int pdf__add_portfolio_folder(PDF *p, int parent, const char *name, int len, const char *optlist);
// PDF_add_portfolio_file: 1, or -1 when the file could not be read under the error policy.
// Raises 1106, 1118, 2194 and the attachment errors.
int pdf__add_portfolio_file(PDF *p, int folder, const char *filename, const char *optlist);
// Highest folder handle, -1 without folders. Does not raise.
int pdf_get_max_folder_handle(PDF *p);

// ---- objects written in page scope ---------------------------------------------------------------

// Objects written while a page is open go around its content: an open content section
// is closed (and path scope left) and the document's output channel pushed before them;
// the channel is popped and the content resumed after them. Returns what was suspended,
// for pdf_content_after_objects. Raise the output's errors.
int pdf_objects_around_content(PDF *p);
void pdf_content_after_objects(PDF *p, int suspended);

// ---- document module hooks -----------------------------------------------------------------------

// End of document: the attachment list, /Collection, and the checks of associated files.
void pdf_attach_write_document(PDF *p);
void pdf_attach_write_collection(PDF *p);
// Catalog keys: /Collection and /AF.
void pdf_attach_catalog_collection(PDF *p);
void pdf_attach_catalog_af(PDF *p);
// Frees the attachment list, assets, portfolio and document associated files; null-safe.
void pdf_cleanup_attachments(PDF *p);

// ---- the library object's record -----------------------------------------------------------------

// The attachments' record in the library object (assets and portfolio), made when the object
// is created (nothing when it exists). Raises 1000.
void pdf_create_attach_state(PDF *p);
// Frees that record, at the last stage of the deletion; null does nothing. Does not raise.
void pdf_delete_attach_state(PDF *p);

#endif
