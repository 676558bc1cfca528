// Assets: files loaded once per document with PDF_load_asset and written at once as
// embedded-file streams; and the associated-files lists (/AF) that name attachment assets.
#include "attach/pdf_attach_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_functab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "options/pdc_resource.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "options/pdc_file.h"
#include "options/pdc_optlist.h"
#include "output/pdc_digest.h"
#include "output/pdc_output.h"

namespace
{
constexpr pdc_keyword_entry asset_type_keylist[] = {
    {"3D", pdf_asset_3d},
    {"Attachment", pdf_asset_attachment},
    {"Flash", pdf_asset_flash},
    {"Generic", pdf_asset_generic},
    {"JavaScript", pdf_asset_javascript},
    {"JPEG", pdf_asset_jpeg},
    {"PNG", pdf_asset_png},
    {"Sound", pdf_asset_sound},
    {"Video", pdf_asset_video},
    {nullptr, 0},
};

// Used for every type but Attachment. The type must therefore be known before the option list can
// be parsed.
constexpr pdc_option_def load_asset_options[] = {
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(load_asset_options));

constexpr pdc_option_def load_asset_attachment_options[] = {
    PDF_ATTACHMENT_OPTIONS,
    {"documentattachment", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"external", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(load_asset_attachment_options));

constexpr pdc_option_def asset_entry_options[] = {
    {"asset", pdc_assethandle, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, nullptr, 0},
    {"name", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(asset_entry_options));

struct asset_rec
{
    int type;
    long objid; // the embedded-file stream, -1 none
    unsigned char digest[16];
    pdf_attachment *attachment; // type Attachment only, owned
};
// The records are set up by init_asset and released by release_asset, without constructors or
// destructors, so a member that needs a destructor would not be cleaned up.
static_assert(std::is_trivially_destructible_v<asset_rec>);

void init_asset(void *item)
{
    asset_rec *a = static_cast<asset_rec *>(item);
    memset(a, 0, sizeof *a);
    // A zeroed id would not count as "none"; -1 lets pdf_check_asset_references recognise a load
    // that wrote no stream.
    a->objid = -1;
}

void release_asset(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    asset_rec *a = static_cast<asset_rec *>(item);
    pdf_attachment *att = a->attachment;
    // The pointer is taken out of the record before the deletion, so the record never points to a
    // deleted attachment.
    a->attachment = nullptr;
    pdf_delete_attachment(p, att);
}

constexpr pdc_ced asset_ced = {sizeof(asset_rec), init_asset, release_asset, nullptr};
constexpr pdc_vtr_parms asset_parms = {0, 10, 10};

// The loaded assets, null before the first. Does not raise.
pdc_vtr *assets_of(PDF *p)
{
    return pdf_state_member(p->attach_state, &pdf_attach_state::assets);
}

// Makes no range check. The handle has to come from new_asset or to have been validated before.
asset_rec *asset_at(PDF *p, int handle)
{
    return pdc_vtr_at<asset_rec>(assets_of(p), handle);
}

// Creates the vector on the first load. The handle is the index of the new record, so handles
// count up from 0 in the order of the loads.
int new_asset(PDF *p, int type)
{
    pdf_attach_state *st = pdf_required_state(p, p->attach_state, "attachments");
    if (st->assets == nullptr)
        st->assets = pdc_vtr_new(p->pdc, &asset_ced, p, &asset_parms);
    asset_rec *a = pdc_vtr_push<asset_rec>(assets_of(p));
    a->type = type;
    return pdc_vtr_size(assets_of(p)) - 1;
}

// Takes back the newest record, whichever handle the caller has in mind. It is right only while
// nothing else was loaded after the failed asset.
void drop_asset(PDF *p)
{
    PDC_ASSERT(p->pdc, assets_of(p) != nullptr);
    pdc_vtr_pop(assets_of(p));
}

// Writes the asset's stream from the open file, and for an attachment its Filespec
// dictionary. The caller pushed the output channel.
void write_asset(PDF *p, int handle, pdc_file *fp)
{
    pdc_output *out = p->out;
    asset_rec *a = asset_at(p, handle);
    pdf_attachment *att = a->attachment;
    int level = pdc_get_compresslevel(out);
    // JPEG and PNG data is compressed already, so these streams are written with level 0 and the
    // old level is restored afterwards. When the level is 0 anyway nothing needs switching.
    bool plain = level > 0 && (a->type == pdf_asset_jpeg || a->type == pdf_asset_png);
    a->objid = pdc_alloc_id(out);
    if (plain)
        pdc_set_compresslevel(out, 0);
    pdc_byte buffer[1024];
    pdf_data_source src;
    pdf_init_data_source(&src, pdf_data_source_file_init, pdf_data_source_file_fill,
                         pdf_data_source_file_terminate, buffer, (pdc_sint32) sizeof buffer, fp, 1);
    pdc_off_t size = pdc_file_size(fp);
    src.total = size;
    // Type and dates are known only for attachments; the other types pass null for all three.
    pdf_write_embeddedfile(p, a->objid, &src, att != nullptr ? att->mimetype : nullptr, size,
                           att != nullptr ? att->credate : nullptr,
                           att != nullptr ? att->moddate : nullptr);
    // The digest is fetched after the stream is written, because by then the source has read the
    // whole file.
    pdf_data_source_md5(&src, a->digest);
    if (plain)
        pdc_set_compresslevel(out, level);
}
} // namespace

// An open content section of the page is closed around objects written in page scope,
// also in the middle of a path (the scope is left for that time), and the objects go to
// the document's channel. Returns the bits 1 section closed, 2 path scope left.
int pdf_objects_around_content(PDF *p)
{
    int bits = 0;
    // The path scope is left first, so that the test below sees the scope beneath it. In a path on
    // a page with open content the result is 3; in a path inside a template it is 2, since no page
    // section is closed.
    if (pdf_get_state(p) == pdf_state_path)
    {
        pdf_pop_state(p);
        bits |= 2;
    }
    if (pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p))
    {
        pdf_end_contents_section(p);
        bits |= 1;
    }
    pdf_reset_output_channel(p);
    return bits;
}

void pdf_content_after_objects(PDF *p, int bits)
{
    // Undoes pdf_objects_around_content in reverse: first the output channel, then the content
    // section, then the path scope. The section is thus begun again in page scope, as it was
    // closed. `bits` must be the value returned by that call.
    pdc_channel_pop(p->out);
    if (bits & 1)
        pdf_begin_contents_section(p);
    if (bits & 2)
        pdf_push_state(p, pdf_state_path);
}

// Ends in one of four ways: the handle on success; -1 with the record kept when the file could not
// be opened; -1 with the record dropped when the options were refused; or a raised error. With an
// error policy other than 0 a failed open raises as well.
int pdf_load_attachment_asset(PDF *p, const char *filename, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    int errpol = pdf_get_errorpolicy(p, r, 0);
    int handle = new_asset(p, pdf_asset_attachment);
    pdc_bool docattach = pdc_false;
    // These three change after setjmp and are read after a possible jump back. Without volatile
    // their values would be indeterminate then.
    pdc_file *volatile fp = nullptr;
    volatile int result = -1;
    volatile int open_failed = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        asset_rec *a = asset_at(p, handle);
        a->attachment = pdf_new_attachment(p);
        pdf_attachment *att = a->attachment;
        int cp = 0;
        int enc = pdf_global_hypertextencoding(p, &cp);
        if (pdf_get_attachment_options(p, r, att, &docattach, filename, -1, enc, cp))
        {
            // An external attachment is only named, not embedded: no file is opened and the
            // Filespec is written without a stream. The asset's objid therefore stays -1 although
            // the load succeeds.
            if (att->external)
            {
                int suspended = pdf_objects_around_content(p);
                pdf_write_attachment_filespec_obj(p, att, -1);
                pdf_content_after_objects(p, suspended);
                result = handle;
            }
            else
            {
                char fullname[PDC_FILENAMELEN];
                fp = pdf_open_attachment_file(p, att->openfilename, "asset ", fullname);
                if (fp != nullptr)
                {
                    int suspended = pdf_objects_around_content(p);
                    write_asset(p, handle, fp);
                    a = asset_at(p, handle);
                    // The Filespec refers to the stream's object id, so it can only be written
                    // after write_asset has assigned one.
                    pdf_write_attachment_filespec_obj(p, a->attachment, a->objid);
                    // A document attachment is also entered in the document's own list. That entry
                    // refers to the attachment held by the asset, which remains its owner.
                    if (docattach)
                        pdf_set_attachment_reference(p, pdf_push_attachment(p), a->attachment);
                    pdf_content_after_objects(p, suspended);
                    result = handle;
                }
                else
                    open_failed = 1;
            }
        }
    }
    // the level is closed before the file: closing opens a level of its own, which would
    // take a pending raise for its own
    bool failed = pdc_catch_intern(pdc);
    pdc_fclose(fp);
    if (failed)
    {
        drop_asset(p);
        // a file that cannot be opened follows the error policy, as for every other type
        int errnum = pdc_get_errnum(pdc);
        // Only errors 1008 to 1068 under policy 0 are turned into a -1 result; all others are
        // raised again after the record has been dropped.
        if (errpol != 0 || errnum < 1008 || errnum > 1068)
            pdc_rethrow(pdc);
        return -1;
    }
    if (open_failed)
    {
        // the handle stays used up, as for every other type
        if (errpol != 0)
            pdc_rethrow(pdc);
    }
    else if (result == -1)
        drop_asset(p);
    return result;
}

int pdf__load_asset(PDF *p, const char *type, const char *filename, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // The type is matched without regard to case. A null type takes the same way as an unknown one
    // and is reported as an empty text.
    int code = type != nullptr ? pdc_get_keycode_ci(type, asset_type_keylist) : PDC_KEY_NOTFOUND;
    if (code == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "type", pdc_errprintf(pdc, "%.256s", type != nullptr ? type : ""),
                  nullptr, nullptr);
        return -1;
    }
    pdc_option_result *r = pdc_parse_optionlist(
        pdc, optlist, code == pdf_asset_attachment ? load_asset_attachment_options : load_asset_options,
        pdc_true);
    // An empty file name counts as none, so the attachment path needs to test for null only.
    const char *name = filename != nullptr && *filename != 0 ? filename : nullptr;
    if (code == pdf_asset_attachment)
        return pdf_load_attachment_asset(p, name, r);

    int errpol = pdf_get_errorpolicy(p, r, 0);
    // a file that cannot be opened still uses its handle up: handles count the loads
    int handle = new_asset(p, code);
    char fullname[PDC_FILENAMELEN];
    pdc_file *fp = pdf_open_attachment_file(p, name != nullptr ? name : "", "asset ", fullname);
    // Policy 0 turns a failed open into -1; any other value raises the pending error again.
    if (fp == nullptr)
    {
        if (errpol != 0)
            pdc_rethrow(pdc);
        return -1;
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int suspended = pdf_objects_around_content(p);
        write_asset(p, handle, fp);
        pdf_content_after_objects(p, suspended);
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_fclose(fp);
    // An error while writing is raised whatever the policy says, and the record is removed. The
    // policy covers only the opening of the file.
    if (failed)
    {
        drop_asset(p);
        pdc_rethrow(pdc);
        return -1;
    }
    return handle;
}

// The range check that the getters below leave out. It also gives false before the first load,
// when there is no vector yet.
pdc_bool pdf_is_valid_asset_handle(PDF *p, int handle)
{
    pdc_vtr *assets = assets_of(p);
    return assets != nullptr && handle >= 0 && handle < pdc_vtr_size(assets);
}

int pdf_get_asset_type(PDF *p, int handle)
{
    return asset_at(p, handle)->type;
}

long pdf_get_asset_objid(PDF *p, int handle)
{
    return asset_at(p, handle)->objid;
}

pdf_attachment *pdf_get_asset_attachment(PDF *p, int handle)
{
    return asset_at(p, handle)->attachment;
}

pdc_bool pdf_is_external_asset(PDF *p, int handle)
{
    const asset_rec *a = asset_at(p, handle);
    return a->type == pdf_asset_attachment && a->attachment != nullptr && a->attachment->external;
}

const unsigned char *pdf_get_asset_digest(PDF *p, int handle)
{
    return asset_at(p, handle)->digest;
}

const char *pdf_get_asset_typename(int type)
{
    const char *word = pdc_get_keyword(type, asset_type_keylist);
    return word != nullptr ? word : "";
}

// An attachment with a relationship may be referred to only once, and the second reference is an
// error. Without a relationship nothing is counted and any number of references is allowed.
void pdf_count_asset_reference(PDF *p, int asset)
{
    pdc_core *pdc = p->pdc;
    asset_rec *a = asset_at(p, asset);
    PDC_ASSERT(pdc, a->type == pdf_asset_attachment && a->attachment != nullptr);
    pdf_attachment *att = a->attachment;
    if (att->relationship == nullptr)
        return;
    if (att->refcount != 0)
    {
        pdc_error(pdc, PDF_E_DOC_ATTACHMENT_ASSET_HANDLE_MORE,
                  pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, asset)), nullptr, nullptr,
                  nullptr);
        return;
    }
    att->refcount++;
}

// The counterpart of pdf_count_asset_reference: that function refuses a second use, and this one
// reports an attachment with a relationship that was never used. It can only judge once all
// references have been made.
void pdf_check_asset_references(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_vtr *assets = assets_of(p);
    if (assets == nullptr)
        return;
    for (int i = 0; i < pdc_vtr_size(assets); ++i)
    {
        const asset_rec *a = asset_at(p, i);
        // a load whose file could not be opened wrote nothing anyone could refer to
        if (a->type != pdf_asset_attachment || a->attachment == nullptr ||
            a->attachment->relationship == nullptr || (a->objid == -1 && !a->attachment->external))
            continue;
        if (a->attachment->refcount != 1)
        {
            pdc_error(pdc, PDF_E_DOC_ATTACHMENT_ASSET_HANDLE_NEVER,
                      pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, i)), nullptr, nullptr,
                      nullptr);
            return;
        }
    }
}

void pdf_cleanup_assets(PDF *p)
{
    pdf_attach_state *st = p->attach_state;
    if (st == nullptr)
        return;
    pdc_vtr_delete(st->assets);
    // Deleting the vector releases each record with its attachment. With the pointer null again,
    // the next load creates a new vector and handles restart at 0.
    st->assets = nullptr;
}

// Hands each entry's name and asset to `add`. With a digest wanted, the names are hashed in list
// order and `add` may feed the same context, so the same entries in another order give another
// digest. Without one, `add` receives a null context and must not use it.
void pdf_read_asset_list(PDF *p, char **lists, int n, int enc, int codepage, void *ctx,
                         pdf_asset_list_fp add, unsigned char *digest)
{
    pdc_core *pdc = p->pdc;
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    for (int i = 0; i < n; ++i)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, lists[i], asset_entry_options, pdc_true);
        int asset = -1;
        pdc_get_optvalues("asset", r, &asset, nullptr);
        char *name = nullptr;
        pdf_get_opt_textlist(p, "name", r, enc, codepage, &name, nullptr, PDC_SAVE_FIRSTSTRING);
        // The name was taken out of the option result and is registered as temporary memory at
        // once, so an error in the checks below does not leak it.
        pdc_insert_mem_tmp(pdc, name, nullptr, nullptr);
        pdf_check_foldername(p, "name", name, pdc_true);
        if (digest != nullptr)
            pdc_MD5_Update(&md5, name, strlen(name));
        add(p, ctx, name, asset, digest != nullptr ? &md5 : nullptr);
    }
    if (digest != nullptr)
        pdc_MD5_Final(digest, &md5);
}

void pdf_asset_type_error(PDF *p, const char *name, int type, const char *allowed,
                          const char *option)
{
    pdc_core *pdc = p->pdc;
    pdc_error(pdc, PDF_E_HYPER_ASSET_WRONG_TYPE, pdc_errprintf(pdc, "%.256s", name),
              pdf_get_asset_typename(type), allowed, option);
}

// Looks up the type by the handle, so the handle must be valid. The message shows the number the
// client knows, not the internal index.
void pdf_asset_handle_error(PDF *p, int handle, const char *allowed, const char *annottype)
{
    pdc_core *pdc = p->pdc;
    pdc_error(pdc, PDF_E_HYPER_ASSET_HANDLE_WRONG, pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, handle)),
              pdf_get_asset_typename(pdf_get_asset_type(p, handle)), allowed, annottype);
}

// ---- associated files ----------------------------------------------------------------------------

void pdf_add_assocfile(PDF *p, pdf_assocfiles **af, int asset)
{
    pdc_core *pdc = p->pdc;
    // Counted before the list is touched: if the asset may not be referred to again, the error
    // leaves the list as it was.
    pdf_count_asset_reference(p, asset);
    if (*af == nullptr)
        *af = static_cast<pdf_assocfiles *>(pdc_calloc(pdc, sizeof(pdf_assocfiles), "pdf_add_assocfile"));
    pdf_assocfiles *l = *af;
    if (l->count == l->capacity)
    {
        // The capacity goes 4, 8, 16 and so on. It is raised only after the reallocation has
        // succeeded, so it never exceeds the memory that is there.
        int ncap = l->capacity == 0 ? 4 : l->capacity * 2;
        l->handles = static_cast<int *>(
            pdc_realloc(pdc, l->handles, pdc_mul_size(pdc, (size_t) ncap, sizeof(int), "pdf_add_assocfile"),
                        "pdf_add_assocfile"));
        l->capacity = ncap;
    }
    l->handles[l->count++] = asset;
}

void pdf_parse_associatedfiles(PDF *p, pdc_option_result *r, pdf_assocfiles **af)
{
    pdc_core *pdc = p->pdc;
    int *handles = nullptr;
    int n = pdc_get_optvalues("associatedfiles", r, nullptr, &handles);
    if (n == 0)
        return;
    if (!pdf_assocfiles_allowed(p))
    {
        pdc_error(pdc, PDF_E_PDFA_OPTION_ASSOCIATEDFILES_REQUIRES, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // The validity check has to come first, because pdf_get_asset_type indexes the vector
        // without a check of its own.
        pdf_check_handle(p, handles[i], pdc_assethandle);
        if (pdf_get_asset_type(p, handles[i]) != pdf_asset_attachment)
        {
            pdc_error(pdc, PDF_E_DOC_ASSET_HANDLE_OPTION_NOT,
                      pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, handles[i])),
                      "associatedfiles", nullptr, nullptr);
            return;
        }
        // Handles are added one by one, so those before a refused handle are already in the list
        // and counted.
        pdf_add_assocfile(p, af, handles[i]);
    }
}

// "[...]" of the Filespec references.
static void write_assocfiles_array(PDF *p, const pdf_assocfiles *af)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    PDC_ASSERT(pdc, pdf_assocfiles_allowed(p));
    pdc_puts(out, "[");
    for (int i = 0; i < af->count; ++i)
    {
        const pdf_attachment *att = pdf_get_asset_attachment(p, af->handles[i]);
        // The references point to Filespec objects, so every attachment in the list must have had
        // its Filespec written. Ids 12 and 15 give "[ 12 0 R 15 0 R]".
        PDC_ASSERT(pdc, att != nullptr && att->filespecid != -1);
        pdc_printf(out, " %d 0 R", att->filespecid);
    }
    pdc_puts(out, "]");
}

void pdf_write_assocfiles(PDF *p, const pdf_assocfiles *af)
{
    if (af == nullptr || af->count == 0)
        return;
    // Meant for use inside an open dictionary. An empty list writes no key at all, so the
    // dictionary never gets an empty array.
    pdc_puts(p->out, "/AF");
    write_assocfiles_array(p, af);
}

// Writes the same array as an object of its own and returns its id for the caller to refer to. -1
// means that there was nothing to write and no object exists.
int pdf_write_assocfiles_object(PDF *p, const pdf_assocfiles *af)
{
    if (af == nullptr || af->count == 0)
        return -1;
    int id = pdc_begin_obj(p->out, 0);
    write_assocfiles_array(p, af);
    pdc_puts(p->out, "\n");
    pdc_end_obj(p->out);
    return id;
}

// Frees the list only. The attachments belong to their assets, and their reference counts stay as
// they are.
void pdf_delete_assocfiles(PDF *p, pdf_assocfiles **af)
{
    if (*af == nullptr)
        return;
    pdc_free(p->pdc, (*af)->handles);
    pdc_free(p->pdc, *af);
    *af = nullptr;
}

// ---- API entry -----------------------------------------------------------------------------------

extern "C" int PDF_load_asset(PDF *p, const char *type, const char *filename, int len,
                              const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_load_asset, "(p_%p, \"%s\", \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), type, filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_load_asset);
    // The name is converted with the client's length before the type is known, so all asset types
    // receive it in the same form. A null name is passed on as null.
    const char *name = filename != nullptr ? pdf_convert_filename(p, filename, len, 0) : nullptr;
    int h = pdf__load_asset(p, type, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_load_asset, h);
}
