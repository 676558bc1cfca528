// Wex documents: the per-library array of open source documents, their open calls with all
// their checks, closing, the reset at the end of each output document and the cleanup.
#include "pdfimport/pdf_wex.h"
#include "pdfimport/wex_priv.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_params.h"
#include "core/pdc_logg.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "layers/pdf_layerimport.h"
#include "pdfimport/wex_import.h"
#include "pdfimport/wex_intent.h"
#include "korb/korb.h"
#include "pdfimport/wex_form.h"
#include "tagged/pdf_tagged.h"

// Keeps source PDFs open in numbered slots of p->wex_state, and the slot index is the document
// handle. An open reads its options into an open_opts, takes a slot, attaches a file or the
// client's procedures to a new context, checks the source and then starts the tag and layer
// imports. A slot counts as taken while its record has a context, so release_wexdoc frees it by
// zeroing the record and a later open can get the same number. Failures either return -1 with the
// error recorded or are raised, as the error policy says. The processing half copies Blocks or the
// output intent from a document that is already open.
#define WEX_INITIAL_SLOTS 16

namespace
{

constexpr pdc_keyword_entry checktags_keylist[] = {
    {"none", 0}, {"strict", 1}, {"relaxed", 2}, {nullptr, 0}};
// These numbers land in the same field as wex_korb_minimum and wex_korb_full and are compared with
// them, so they have to agree with those constants.
constexpr pdc_keyword_entry reqmode_keylist[] = {{"minimum", 0}, {"full", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry repair_keylist[] = {
    {"force", wex_repair_force}, {"auto", wex_repair_auto}, {"none", wex_repair_none}, {nullptr, 0}};

// read_options looks the options up by these names; a name changed here has to change there too.
constexpr pdc_option_def pdf_open_wex_options[] = {
    {"checktags", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, checktags_keylist, 0},
    {"usetags", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"processtags", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"uselayers", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"parenttitle", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"parentlayer", pdc_layerhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"infomode", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"inmemory", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wexwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wexstrict", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"password", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"requiredmode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, reqmode_keylist, 0},
    {"repair", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, repair_keylist, 0},
    {"checkoutputintentprofile", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
// A malformed table stops the build here instead of misreading options at run time.
static_assert(pdc_check_option_table(pdf_open_wex_options));

// Options of one open, as read.
struct open_opts
{
    // Follows the output document unless the option is given: tags are imported when the output is
    // tagged.
    int usetags;
    int checktags;
    const char *processtags; // in the option result
    // Nonzero limits the document to queries: a locked source is then accepted, and copy_blocks
    // refuses the document.
    int infomode;
    int inmemory;
    int strict;
    const char *password;
    int reqmode;
    int repair;
    // Nonzero starts the document with profile_state 0, zero starts it with 2.
    int checkprofile;
    // Nonzero when errors are raised to the caller, zero when they are recorded and -1 is
    // returned.
    int raise;
    int uselayers;
    // -1 when no parent layer is named.
    int parentlayer;
    const char *parenttitle; // in the option result
};

// The first free slot, with a record; raises 1000.
int take_slot(PDF *p)
{
    pdf_wex_state *s = pdf_required_state(p, p->wex_state, "PDF import");
    int i = 0;
    // Both a null entry and a zeroed record left by a close are free. With slots 0, 1 and 2 open
    // and 1 closed, the next open gets 1 again.
    while (i < s->capacity && s->docs[i] != NULL && s->docs[i]->ctx != NULL)
        ++i;
    if (i == s->capacity)
    {
        // through a local: with the field's address gcc takes i for clobbered in the try
        // frame of the caller it inlines this into
        int cap = s->capacity;
        // The first call asks for 16 entries, later ones for one more than are in use, so 17 when
        // 16 are taken. The test after the growth reads the new entry, so new entries have to come
        // back null.
        pdc_grow(p->pdc, &s->docs, &cap, (size_t)(i == 0 ? WEX_INITIAL_SLOTS : i + 1),
                 "pdf_grow_wex");
        // Stored only after the growth succeeded; when it raises, the capacity keeps its old
        // value.
        s->capacity = cap;
    }
    // A record is allocated separately from the array, so growing the array never moves it and
    // pointers into it stay good. Its context is null until open_wex_internal sets one, so the
    // slot still counts as free.
    if (s->docs[i] == NULL)
        s->docs[i] = (pdf_wex *)pdc_calloc(p->pdc, sizeof(pdf_wex), "pdf_init_wex");
    return i;
}

// Empties a record. Does not raise.
void release_wexdoc(PDF *p, pdf_wex *d)
{
    // Also runs on records that an open left half filled and, from pdf_cleanup_wex, on ones
    // already emptied, so any field may be null here.
    pdc_core *pdc = p->pdc;
    // The unlock needs the name, so it comes before the name is freed.
    if (d->locked && d->filename != NULL)
        pdc_unlock_lorv(pdc, d->filename);
    // Goes before the context it was created on.
    wex_korb_delete(d->korb);
    // The kept stream is reached through the context and reads from its source, so it is closed
    // while both still exist.
    wex_drop_checked_stream(d->ctx);
    wex_delete(d->ctx);
    // An in-memory source reads straight from this buffer, so it may go only after wex_delete has
    // closed the source.
    pdc_free(pdc, d->filecopy);
    pdc_free(pdc, d->filename);
    pdc_free(pdc, d->pages);
    // This is what marks the slot free. The record itself stays allocated for the next open.
    memset(d, 0, sizeof *d);
}

// Fills every field of *o, mostly by storing a default that the lookup overwrites when the option
// is present. The strings point into the option result, which is not freed here because the open
// still uses them.
void read_options(PDF *p, const char *optlist, open_opts *o)
{
    pdc_option_result *res = NULL;
    // With no option text the result stays null and the lookups below leave the defaults standing.
    if (optlist != NULL && *optlist != 0)
        res = pdc_parse_optionlist(p->pdc, optlist, pdf_open_wex_options, pdc_true);
    int warn = 0;
    pdc_get_optvalues("wexwarning", res, &warn, NULL);
    o->raise = pdf_get_errorpolicy(p, res, warn ? 1 : 0) != 0;
    o->usetags = pdf_tagged_is_active(p);
    pdc_get_optvalues("usetags", res, &o->usetags, NULL);
    o->checktags = 0;
    pdc_get_optvalues("checktags", res, &o->checktags, NULL);
    char **ptags = NULL;
    // The count is tested before the first element is read, as the list is only set when the
    // option is present.
    o->processtags = pdc_get_optvalues("processtags", res, NULL, &ptags) > 0 ? ptags[0] : NULL;
    o->inmemory = 0;
    pdc_get_optvalues("inmemory", res, &o->inmemory, NULL);
    o->strict = p->wexstrict;
    pdc_get_optvalues("wexstrict", res, &o->strict, NULL);
    char **pw = NULL;
    o->password = pdc_get_optvalues("password", res, NULL, &pw) > 0 ? pw[0] : NULL;
    o->reqmode = wex_korb_full;
    pdc_get_optvalues("requiredmode", res, &o->reqmode, NULL);
    o->repair = wex_repair_auto;
    pdc_get_optvalues("repair", res, &o->repair, NULL);
    o->checkprofile = 1;
    pdc_get_optvalues("checkoutputintentprofile", res, &o->checkprofile, NULL);
    o->uselayers = 1;
    pdc_get_optvalues("uselayers", res, &o->uselayers, NULL);
    o->parentlayer = -1;
    pdc_get_optvalues("parentlayer", res, &o->parentlayer, NULL);
    char **title = NULL;
    o->parenttitle = NULL;
    // The text encoding is worked out only when there is a title to convert.
    if (pdc_get_optvalues("parenttitle", res, NULL, NULL))
    {
        int codepage = 0;
        int enc = pdf_get_hypertextencoding_opt(p, res, &codepage, pdc_true);
        if (pdf_get_opt_textlist(p, "parenttitle", res, enc, codepage, NULL, &title, 0) > 0)
            o->parenttitle = title[0];
    }
    // An explicit infomode=true forces the minimum mode, even beside requiredmode=full. Without
    // the option it is derived from the mode: requiredmode=minimum gives 1, full gives 0. An
    // explicit infomode=false leaves requiredmode as given.
    if (pdc_get_optvalues("infomode", res, &o->infomode, NULL))
    {
        if (o->infomode)
            o->reqmode = wex_korb_minimum;
    }
    else
        o->infomode = o->reqmode != wex_korb_full;
}

// Wipes the password text of the option result (it stays in the call's memory).
void wipe_password(open_opts *o)
{
    if (o->password != NULL)
        memset((char *)o->password, 0, strlen(o->password));
    // With the pointer cleared a second call does nothing, so the normal path and the error path
    // of an open can both wipe.
    o->password = NULL;
}

// The checks after the source opened: 1, or 0 with the error recorded.
int check_source(PDF *p, pdf_wex *d, const open_opts *o)
{
    pdc_core *pdc = p->pdc;
    wex_context *ctx = d->ctx;
    const char *fname = wex_get_filename(ctx);
    // Applies also when usetags was not given and its default came out as 0.
    if (p->pdfua != 0 && !o->usetags)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFUA_OPTION_NOT_ALLOWED, "usetags=false", NULL, NULL, NULL);
        return 0;
    }
    const wex_srcfile *sf = wex_get_srcfile(ctx);
    // Without access rights only an info-mode open may go on; any other is refused with a message
    // that depends on why the source is locked.
    if (sf->access == 0 && !o->infomode)
    {
        // Here a password would not help: the encryption method or its handler is not supported.
        // In the other case the message asks for the master password.
        if (sf->cryptcode == -1 || sf->foreign_handler)
        {
            // the reader's own message on the method stands
            if (pdc_get_errnum(pdc) == 0)
                pdc_set_errmsg(pdc, PDF_E_PDI_ENCRYPTED_PDF_DOCUMENT, fname, NULL, NULL, NULL);
        }
        else
            pdc_set_errmsg(pdc, PDF_E_PDI_WRONG_MISSING_MASTER, fname, NULL, NULL, NULL);
        return 0;
    }
    // an info-mode open of a locked document answers the document's properties only
    d->korb = wex_korb_new(pdc, ctx, o->reqmode);
    // Only an info-mode open gets this far without access. It succeeds before the form check,
    // which would have to read objects of the locked document.
    if (sf->access == 0)
        return 1;
    // a dynamic XFA form has no pages of its own to show
    double num;
    // Two things together mark a dynamic form: an XFA entry that is an array or dictionary, and a
    // NeedsRendering entry in the catalog. For the latter presence alone counts, its value is not
    // looked at.
    int xfa = wex_korb_path(d->korb, "/Root/AcroForm/XFA", 0, &num, NULL);
    if ((xfa == wex_kind_array || xfa == wex_kind_dict) &&
        wex_korb_path(d->korb, "/Root/NeedsRendering", 0, &num, NULL) != wex_kind_notfound)
    {
        pdc_set_errmsg(pdc, 4612, fname, NULL, NULL, NULL);
        return 0;
    }
    return 1;
}

// Opens the source of a record from a file name: 1, or 0 with the error recorded.
int open_file_source(PDF *p, pdf_wex *d, const char *filename, const open_opts *o)
{
    pdc_core *pdc = p->pdc;
    char *fullname = (char *)pdc_malloc_tmp(pdc, PDC_FILENAMELEN, "pdf__open_wex_document",
                                            NULL, NULL);
    fullname[0] = 0;
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "PDF ", PDC_FILE_BINARY);
    if (fp == NULL)
        return 0;
    // A virtual file is in memory already and is used as it is; only a file on disk is read into a
    // copy.
    if (o->inmemory && !pdc_file_isvirtual(fp))
    {
        size_t len = 0;
        pdc_byte *volatile copy = NULL;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            copy = pdc_freadall_copy(fp, (size_t *)&len);
        }
        if (pdc_catch_intern(pdc))
        {
            // Nothing else owns the file yet, so it is closed here before the error travels on to
            // open_wex_internal.
            pdc_fclose(fp);
            pdc_rethrow(pdc);
            return 0;
        }
        pdc_fclose(fp);
        // From here the record owns the copy, so release_wexdoc frees it whatever fails later.
        d->filecopy = copy;
        if (len == 0)
        {
            // An empty file is raised rather than returned as 0; the handler in open_wex_internal
            // catches it and applies the error policy.
            pdc_error(pdc, 4200, fullname, NULL, NULL, NULL);
            return 0;
        }
        fp = pdc_fopen(pdc, "-- memory --", NULL, d->filecopy, len, PDC_FILE_BINARY);
        if (fp == NULL)
            return 0;
    }
    // the source owns the file from here, also when the open fails
    wex_open_source(d->ctx, fp, o->password, o->repair);
    // The name is copied before the lock is taken: if the copy raises, no lock is left behind. It
    // is the name as passed, not the full path found by the search, because the unlock has to use
    // the same name as the lock.
    d->filename = pdc_strdup(pdc, filename);
    d->locked = pdc_lock_lorv(pdc, filename);
    return 1;
}

// Carries the client's arguments to open_wex_internal, which copies them into the document record;
// this struct need only live for the call.
struct client_procs
{
    void *opaque;
    long filesize;
    size_t (*readproc)(void *opaque, void *buffer, size_t size);
    int (*seekproc)(void *opaque, long offset);
};

// The source calls the client's procedures through these: calls they make into the library
// are refused, as the reading call is still halfway through its work.
size_t client_read(void *opaque, void *buffer, size_t size)
{
    // The opaque pointer the source holds is the client part of the document record, not the
    // client's own pointer, which is passed on in the call below.
    pdf_wexclient *c = static_cast<pdf_wexclient *>(opaque);
    int begin = pdf_begin_client_proc(c->p);
    size_t n = (*c->read)(c->opaque, buffer, size);
    // When the end call reports failure, the bytes the client delivered are discarded and the
    // source sees a read of 0.
    return pdf_end_client_proc(c->p, begin) ? n : 0;
}

int client_seek(void *opaque, int64_t offset)
{
    pdf_wexclient *c = static_cast<pdf_wexclient *>(opaque);
    int begin = pdf_begin_client_proc(c->p);
    // The narrowing to long loses nothing, as open_wex_internal asserts at compile time that long
    // has 64 bits.
    int r = (*c->seek)(c->opaque, (long)offset);
    return pdf_end_client_proc(c->p, begin) ? r : -1;
}

// The source comes from filename when that is not null, else from cb, so one of the two has to be
// set. Returns the slot, or -1 when the open fails and the policy does not raise.
int open_wex_internal(PDF *p, const char *filename, const client_procs *cb, open_opts &o)
{
    pdc_core *pdc = p->pdc;
    int slot = take_slot(p);
    pdf_wex *d = wex_doc(p, slot);
    // The slot is taken from this assignment on. If wex_new raises, the context stays null and the
    // slot remains free.
    d->ctx = wex_new(pdc);
    d->infomode = o.infomode;
    d->profile_state = o.checkprofile ? 0 : 2;
    // Volatile because it is set after setjmp: a plain local changed there would have an undefined
    // value after the jump back.
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        d->ctx->strict = o.strict;
        if (filename != NULL)
            ok = open_file_source(p, d, filename, &o);
        else
        {
            static_assert(sizeof(long) == sizeof(int64_t), "client seek offsets are 64-bit");
            // The source keeps the address of this member for its later reads, so it has to lie in
            // the record, which lives until the close, and not on the stack.
            d->client = {p, cb->opaque, cb->readproc, cb->seekproc};
            wex_open_source_callback(d->ctx, &d->client, (int64_t)cb->filesize, client_read,
                                     client_seek, o.password, o.repair);
            ok = 1;
        }
        // Wiped as soon as the source has been opened, before the checks, since nothing later
        // needs the password.
        wipe_password(&o);
        if (ok)
            ok = check_source(p, d, &o);
        // the source's structure is read once, now
        if (ok && o.usetags && o.reqmode == wex_korb_full && d->korb != NULL)
            pdf_tagged_import_start(p, slot, o.checktags, o.processtags);
    }
    if (pdc_catch_intern(pdc))
    {
        // An error raised while opening skips the wipe above, so it is repeated here.
        wipe_password(&o);
        release_wexdoc(p, d);
        int errnum = pdc_get_errnum(pdc);
        // Error 1000 goes on to the caller even when the policy is to return.
        if (o.raise || errnum == 1000)
            pdc_rethrow(pdc);
        return -1;
    }
    // Reached when a step returned 0 with its error only recorded; pdc_rethrow then turns that
    // record into a raised error.
    if (!ok)
    {
        release_wexdoc(p, d);
        if (o.raise)
            pdc_rethrow(pdc);
        return -1;
    }
    pdc_logg_cond(pdc, 1, trc_wex, "\tOpened WEX document %d: \"%s\"\n", slot,
                  wex_get_filename(d->ctx));
    // the groups of its pages join the output's optional-content properties
    if (o.uselayers && o.reqmode == wex_korb_full)
        pdf_layer_import_doc_structure(p, slot, o.parentlayer, o.parenttitle);
    // 0 is a valid handle at this level; only -1 means failure.
    return slot;
}

} // namespace

void pdf_create_wex_state(PDF *p)
{
    pdf_create_state(p, &p->wex_state, "pdf_create_wex_state");
}

void pdf_delete_wex_state(PDF *p)
{
    pdf_delete_state(p, &p->wex_state);
}

int pdf_validate_wexdoc(PDF *p, int doc)
{
    const pdf_wex_state *s = p->wex_state;
    // The tests run from the outside in, so no array entry is read before the index is known to be
    // in range. A handle of -1, a closed slot and a library that never opened a source all give
    // 1118.
    return s != NULL && doc >= 0 && doc < s->capacity && s->docs[doc] != NULL &&
                   s->docs[doc]->ctx != NULL
               ? 0
               : 1118;
}

pdf_wex *pdf_wexdoc_of(PDF *p, int doc)
{
    // Callers holding an unchecked handle come through here. The two getters below make no such
    // check and need a handle already known to be open.
    pdf_check_handle(p, doc, pdc_documenthandle);
    return wex_doc(p, doc);
}

wex_korb *pdf_get_wex_korb(PDF *p, int doc)
{
    return wex_doc(p, doc)->korb;
}

wex_context *pdf_get_wex_context(PDF *p, int doc)
{
    return wex_doc(p, doc)->ctx;
}

namespace
{
// A refused argument: error `errnum` for `name`, raised or recorded as the policy says; -1.
int refuse(PDF *p, int raise, int errnum, const char *name)
{
    pdc_set_errmsg(p->pdc, errnum, name, NULL, NULL, NULL);
    // Called with -1 and no arguments, pdc_error raises the message just recorded instead of a new
    // one.
    if (raise)
        pdc_error(p->pdc, -1, NULL, NULL, NULL, NULL);
    return -1;
}

// An argument that names no source: 1100 for `name`; -1 unless the policy raises.
int refuse_open(PDF *p, open_opts *o, const char *name)
{
    // Comes first, because refuse does not return when the policy raises.
    wipe_password(o);
    return refuse(p, o->raise, 1100, name);
}
} // namespace

int pdf__open_wex_document(PDF *p, const char *filename, const char *optlist)
{
    open_opts o;
    // Read before the arguments are checked, since the options decide whether a refusal is raised
    // or returned.
    read_options(p, optlist, &o);
    if (filename == NULL || *filename == 0)
        return refuse_open(p, &o, "filename");
    return open_wex_internal(p, filename, NULL, o);
}

int pdf_open_wex_info(PDF *p, const char *filename, const char *password)
{
    open_opts o;
    // The info mode brings the minimum mode with it, and both the tag and the layer import need
    // the full mode, so this open starts neither.
    read_options(p, "errorpolicy=return infomode=true", &o);
    // not through the option list: a password never becomes option text
    o.password = password;
    return open_wex_internal(p, filename, NULL, o);
}

int pdf__open_wex_callback(PDF *p, void *opaque, long filesize,
                           size_t (*readproc)(void *opaque, void *buffer, size_t size),
                           int (*seekproc)(void *opaque, long offset), const char *optlist)
{
    open_opts o;
    read_options(p, optlist, &o);
    if (readproc == NULL || seekproc == NULL)
        return refuse_open(p, &o, readproc == NULL ? "readproc" : "seekproc");
    client_procs cb = {opaque, filesize, readproc, seekproc};
    return open_wex_internal(p, NULL, &cb, o);
}

void pdf__close_wex_document(PDF *p, int doc)
{
    // The handle is checked before anything is torn down. The tag, layer and page imports end
    // next, while the context is still there, and the record is released last.
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    pdf_tagged_import_stop(p, doc);
    pdf_layer_import_close_doc(p, doc);
    pdf_wex_close_pages(p, doc);
    release_wexdoc(p, d);
}

void pdf_wex_reset_copies(PDF *p)
{
    pdf_wex_state *s = p->wex_state;
    for (int i = 0; s != NULL && i < s->capacity; ++i)
        if (s->docs[i] != NULL && s->docs[i]->ctx != NULL)
        {
            // Source documents stay open across output documents, but the object numbers handed
            // out belong to one output. Left in place, wex_copy_reference would take an object for
            // already queued and write a reference to a number the new output never defines.
            wex_reset_copy_state(s->docs[i]->ctx);
            // the pages' image handles end with the document
            s->docs[i]->npages = 0;
        }
}

void pdf_cleanup_wex(PDF *p)
{
    pdf_wex_state *s = p->wex_state;
    if (s == NULL)
        return;
    for (int i = 0; i < s->capacity; ++i)
        if (s->docs[i] != NULL)
        {
            // Only a slot with a context can have open pages; a closed slot still has its zeroed
            // record, which is freed below.
            if (s->docs[i]->ctx != NULL)
                pdf_wex_close_pages(p, i);
            release_wexdoc(p, s->docs[i]);
            // release_wexdoc empties a record but does not free it, so that happens here.
            pdc_free(p->pdc, s->docs[i]);
        }
    pdc_free(p->pdc, s->docs);
    // With the array null and the capacity 0, a further cleanup finds nothing to free.
    s->docs = NULL;
    s->capacity = 0;
}

// ---- API entries -------------------------------------------------------------------------------

// The converted file name; an empty one stays empty, for the open to refuse under its
// policy.
static const char *named_file(PDF *p, const char *filename, int len)
{
    // The first byte is tested only when no length is given. Counted text may well begin with a
    // zero byte, as "A" does in UTF-16 with the high byte first (00 41).
    if (filename == NULL || (len == 0 && *filename == 0))
        return filename;
    return pdf_convert_filename(p, filename, len, 0);
}

extern "C" int PDF_open_wex_document(PDF *p, const char *filename, int len, const char *optlist)
{
    // When the call is refused here, the arguments are not touched and no slot is taken.
    if (!pdf_enter_api(p, pdf_fn_PDF_open_wex_document, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       (void *)p, filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_open_wex_document);
    const char *name = named_file(p, filename, len);
    int h = pdf__open_wex_document(p, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_wex_document, h);
}

// Does the same as PDF_open_wex_document with the length as the last argument.
extern "C" int PDF_open_wex(PDF *p, const char *filename, const char *optlist, int len)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_open_wex, "(p_%p, \"%T\", \"%T\", %d)\n", (void *)p, filename,
                       len, optlist, 0, len))
        return pdf_refused_int(p, pdf_fn_PDF_open_wex);
    const char *name = named_file(p, filename, len);
    int h = pdf__open_wex_document(p, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_wex, h);
}

extern "C" int PDF_open_wex_callback(PDF *p, void *opaque, long filesize,
                                     size_t (*readproc)(void *opaque, void *buffer, size_t size),
                                     int (*seekproc)(void *opaque, long offset),
                                     const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_open_wex_callback,
                       "(p_%p, opaque_%p, %ld, readproc_%p, seekproc_%p \"%T\")\n", (void *)p,
                       opaque, filesize, (void *)readproc, (void *)seekproc, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_open_wex_callback);
    int h = pdf__open_wex_callback(p, opaque, filesize, readproc, seekproc, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_wex_callback, h);
}

extern "C" void PDF_close_wex_document(PDF *p, int doc)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close_wex_document, "(p_%p, %d)\n", (void *)p, doc))
        return;
    pdf__close_wex_document(p, pdf_handle_arg(p, doc));
    pdf_exit_api(p, pdf_fn_PDF_close_wex_document);
}

extern "C" void PDF_close_wex(PDF *p, int doc)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close_wex, "(p_%p, %d)\n", (void *)p, doc))
        return;
    pdf__close_wex_document(p, pdf_handle_arg(p, doc));
    pdf_exit_api(p, pdf_fn_PDF_close_wex);
}

// ---- processing -------------------------------------------------------------------------------

namespace
{

// pdf__process_wex tests these numbers directly: 1 goes to the output intent, 2 to a single Block,
// and what remains is taken as all Blocks.
constexpr pdc_keyword_entry process_actions[] = {
    {"copyoutputintent", 1}, {"copyblock", 2}, {"copyallblocks", 3}, {nullptr, 0}};

// The value of "block" is an option list of its own, parsed in a second step with the table below.
constexpr pdc_option_def pdf_process_wex_options[] = {
    {"wexwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wexstrict", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"action", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, process_actions, 0},
    {"block", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_process_wex_options));

constexpr pdc_option_def pdf_copyblock_options[] = {
    {"pagenumber", pdc_integerlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"blockname", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"outputblockname", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_copyblock_options));

const char *string_option(pdc_option_result *res, const char *name)
{
    // The returned text belongs to the option result and is null when the option is absent.
    char **sv = nullptr;
    return pdc_get_optvalues(name, res, nullptr, &sv) > 0 ? sv[0] : nullptr;
}

// Copies Block `name` (null: every Block) of page `index` (from 0) onto the current page.
// 1, or -1 with the error recorded (2254, 4100, 2280, 2260, 3214, 3216, the reader's).
int copy_blocks(PDF *p, int doc, int index, int strict, const char *name, const char *outname)
{
    pdc_core *pdc = p->pdc;
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    wex_context *ctx = d->ctx;
    // An info-mode document is turned away before any page is looked up, even if its source is
    // fully readable.
    if (d->infomode)
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_INPUT_PDF_DOCUMENT_OPENED,
                       pdc_errprintf(pdc, "%.256s", wex_get_filename(ctx)), NULL, NULL, NULL);
        return -1;
    }
    const pdf_source_blocks_ops *blocks = pdf_source_blocks(p);
    // Starts as failure, so a page that is not found or a refused version leaves -1 without a
    // further branch.
    volatile int result = -1;
    pdc_try_room(pdc);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The index counts from 0 and the reader's pages from 1: pagenumber 3 arrives as index 2
        // and is looked up as page 3.
        int pageobj = wex_try_find_page(ctx, index + 1, strict);
        if (pageobj >= 0 && blocks->check_version(p, ctx, pageobj, index + 1))
            result = name != NULL ? blocks->copy_one(p, ctx, pageobj, index + 1, name, outname)
                                  : blocks->copy_all(p, ctx, pageobj, index + 1);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        result = -1;
    }
    return result;
}

} // namespace

int pdf__process_wex(PDF *p, int doc, int page, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    (void)page;
    // Called for its handle check alone; a bad handle is dealt with before the options are parsed.
    pdf_wexdoc_of(p, doc);
    pdc_option_result *res = NULL;
    if (optlist != NULL && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_process_wex_options, pdc_true);
    int warn = 0;
    pdc_get_optvalues("wexwarning", res, &warn, NULL);
    int raise = pdf_get_errorpolicy(p, res, warn ? 1 : 0) != 0;
    int action = 0;
    // The action has no default, so leaving it out is an error under the policy.
    if (!pdc_get_optvalues("action", res, &action, NULL))
        return refuse(p, raise, 1428, "action");
    int strict = p->wexstrict;
    pdc_get_optvalues("wexstrict", res, &strict, NULL);
    if (action != 1)
    {
        // Blocks land on the current page and need page scope, while the output intent further
        // down needs document scope.
        if (!pdf_check_scope(p, pdf_state_page, raise))
            return -1;
        const char *blocklist = string_option(res, "block");
        if (blocklist == NULL)
            return refuse(p, raise, 1428, "block");
        pdc_option_result *bres =
            pdc_parse_optionlist(pdc, blocklist, pdf_copyblock_options, pdc_true);
        // The option is marked required in its table, so this value is only a placeholder.
        int pagenumber = 1;
        pdc_get_optvalues("pagenumber", bres, &pagenumber, NULL);
        const char *name = string_option(bres, "blockname");
        const char *outname = string_option(bres, "outputblockname");
        int r;
        if (action == 2)
        {
            if (name == NULL)
                return refuse(p, raise, 1428, "blockname");
            r = copy_blocks(p, doc, pagenumber - 1, strict, name, outname);
        }
        else
        {
            // Names have no meaning when every Block is copied; they draw a warning each and are
            // then ignored.
            if (name != NULL)
                pdc_warning(pdc, 1430, "blockname", NULL, NULL, NULL);
            if (outname != NULL)
                pdc_warning(pdc, 1430, "outputblockname", NULL, NULL, NULL);
            r = copy_blocks(p, doc, pagenumber - 1, strict, NULL, NULL);
        }
        // copy_blocks records its failures and returns -1, so the error policy is applied here.
        if (r == -1 && raise)
            pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
        return r;
    }
    if (!pdf_check_scope(p, pdf_state_document, raise))
        return -1;
    if (pdf_copy_output_intent(p, doc, raise, strict))
        return 1;
    if (raise)
        pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
    return -1;
}

extern "C" int PDF_process_wex(PDF *p, int doc, int page, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_process_wex, "(p_%p, %d, %d, \"%T\")\n", (void *)p, doc, page,
                       optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_process_wex);
    int r = pdf__process_wex(p, pdf_handle_arg(p, doc), page, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_process_wex, r);
}
