// File attachments: the attachment record and its options, collection items, the Filespec
// and embedded-file writers, and the document's attachment list.
#include "attach/pdf_attach_priv.h"

#include <string.h>
#include <sys/stat.h>

#include <errno.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "document/pdf_nametree.h"
#include "image/pdf_image.h"
#include "options/pdc_convert.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "output/pdc_crypt.h"
#include "output/pdc_output.h"
#include "korb/korb.h"
#include "pdfimport/pdf_wex.h"

namespace
{
// The codes end up in the item's type field: 0 sends the value through text conversion, 2 makes
// pdf_parse_itemlist check it as a number, and 1 is copied unchanged and written as a string.
constexpr pdc_keyword_entry valuetype_keylist[] = {
    {"text", 0}, {"date", 1}, {"number", 2}, {nullptr, 0}};

// An entry without "type" counts as text, because init_collitem zeroes the item and 0 is the code
// of "text".
constexpr pdc_option_def itemlist_options[] = {
    {"key", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 127, nullptr, 0},
    {"value", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, valuetype_keylist, 0},
    {"prefix", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(itemlist_options));

constexpr int chunk = 10;
constexpr pdc_vtr_parms list_parms = {0, chunk, 10};

// The attachments module's document state.
struct attach_state
{
    pdc_vtr *list;            // pdf_attachment, null until the first push
    pdf_assocfiles *docaf;    // the catalog's associated files
    int collection_id;        // -1 until written
};
// The state comes from pdc_calloc and goes back through pdc_free, so no destructor would run for a
// member that had one. What the members point to is released by hand in pdf_cleanup_attachments.
static_assert(std::is_trivially_destructible_v<attach_state>);

// Creates the state on first use, so the result can be used without a null check. Functions that
// must not create it, such as the catalog writers and the cleanup, read the slot themselves.
attach_state *get_state(PDF *p)
{
    void **slot = pdf_doc_module_state(p, pdf_mod_attachments);
    if (*slot == nullptr)
    {
        attach_state *st =
            static_cast<attach_state *>(pdc_calloc(p->pdc, sizeof(attach_state), "attach_state"));
        // Zeroed memory would read as collection object 0, and pdf_attach_catalog_collection would
        // then write a reference to it. The two pointers are right as null.
        st->collection_id = -1;
        *slot = st;
    }
    return static_cast<attach_state *>(*slot);
}

// Takes the pointer by reference so that the field is null afterwards. A record can thus be
// released or refilled again without freeing the same text twice. It is also called on fields that
// were not set.
void free_text(pdc_core *pdc, char *&s)
{
    pdc_free(pdc, s);
    s = nullptr;
}

// After the memset the texts and the item list are null, meaning absent. The four numbers need -1
// instead, since 0 would pass the "is set" tests: filespecid -1 means "still to be written", and
// thumbnail or itemid -1 leaves the entry out of the Filespec.
void init_attachment(void *item)
{
    pdf_attachment *a = static_cast<pdf_attachment *>(item);
    memset(a, 0, sizeof *a);
    a->folder = -1;
    a->thumbnail = -1;
    a->itemid = -1;
    a->filespecid = -1;
}

// Frees what the record holds but not the record itself, so it serves both as the list's element
// release and as the first half of pdf_delete_attachment. The unlock has to come before
// openfilename is freed, because the lock is found by that name.
void release_attachment(void *context, void *item)
{
    pdc_core *pdc = static_cast<pdc_core *>(context);
    pdf_attachment *a = static_cast<pdf_attachment *>(item);
    // one release for the one lock the file lookup took
    if (a->locked && a->openfilename != nullptr)
        pdc_unlock_lorv(pdc, a->openfilename);
    a->locked = 0;
    free_text(pdc, a->filename);
    free_text(pdc, a->openfilename);
    free_text(pdc, a->credate);
    free_text(pdc, a->moddate);
    free_text(pdc, a->name);
    free_text(pdc, a->description);
    free_text(pdc, a->mimetype);
    free_text(pdc, a->relationship);
    pdc_vtr_delete(a->items);
    a->items = nullptr;
}

// There is no compare function here, unlike for collection items: attachments are not sorted and
// are written in the order they were pushed.
constexpr pdc_ced attachment_ced = {sizeof(pdf_attachment), init_attachment, release_attachment,
                                    nullptr};

void init_collitem(void *item)
{
    memset(item, 0, sizeof(pdf_collitem));
}

void release_collitem(void *context, void *item)
{
    pdc_core *pdc = static_cast<pdc_core *>(context);
    pdf_collitem *it = static_cast<pdf_collitem *>(item);
    free_text(pdc, it->key);
    free_text(pdc, it->value);
    free_text(pdc, it->prefix);
}

// Orders by the bytes of the key, so equal keys end up next to each other after the sort.
// pdf_parse_itemlist relies on this to find duplicates. Both keys must be set.
int compare_collitem(const void *a, const void *b)
{
    return strcmp(static_cast<const pdf_collitem *>(a)->key,
                  static_cast<const pdf_collitem *>(b)->key);
}

constexpr pdc_ced collitem_ced = {sizeof(pdf_collitem), init_collitem, release_collitem,
                                  compare_collitem};

// The first value of a text option converted with the encoding, as owned UTF-8; null
// when absent. Raises the conversion errors.
char *get_text(PDF *p, pdc_option_result *r, const char *name, int enc, int codepage)
{
    char *text = nullptr;
    if (pdf_get_opt_textlist(p, name, r, enc, codepage, &text, nullptr, PDC_SAVE_FIRSTSTRING) == 0)
        return nullptr;
    return text;
}

// The first value of a string option as an owned copy, null when absent.
char *get_string(PDF *p, pdc_option_result *r, const char *name)
{
    char **values = nullptr;
    if (!pdc_get_optvalues(name, r, nullptr, &values))
        return nullptr;
    return pdc_strdup(p->pdc, values[0]);
}

// The file name without its directories (both separators count).
const char *basename_of(const char *name)
{
    // Starting at the whole name covers names without a separator. "docs/2024\a.pdf" gives
    // "a.pdf", "a.pdf" stays as it is, and a name that ends in a separator gives an empty string.
    const char *base = name;
    for (const char *s = name; *s != 0; ++s)
        if (*s == '/' || *s == '\\')
            base = s + 1;
    return base;
}

// Both ends count. The callers ask for 3 to 5, where an embedded file must itself claim PDF/A, and
// for 6 to 8, where a relationship is required.
bool pdfa_level(PDF *p, int lo, int hi)
{
    return p->pdfa >= lo && p->pdfa <= hi;
}

// An /Info date of an opened document into *date when it is a string there.
void take_info_date(PDF *p, wex_korb *k, const char *key, char **date)
{
    if (korb_getnum(k, "type:/Info/%s", key) != korb_t_string)
        return;
    const char *value = korb_getstr(k, "/Info/%s", key);
    if (value == nullptr)
        return;
    // The old date is freed once a new one is in hand, so a missing or non-string entry leaves
    // *date untouched.
    free_text(p->pdc, *date);
    *date = pdc_strdup(p->pdc, value);
}

// An attached file that is a PDF document gives its dates and the MIME type
// application/pdf (where none was given). True when the document claims PDF/A-1 or
// PDF/A-2. A file that is no PDF document changes nothing; what the import raises on a
// damaged one becomes warning 3212, the record keeping what it had. Raises 1000.
bool read_attached_pdf(PDF *p, pdf_attachment *att, const char *password)
{
    pdc_core *pdc = p->pdc;
    // Both variables change after setjmp and are read after a longjmp. Without volatile their
    // values would be indeterminate there, and the document might stay open or be closed wrongly.
    volatile int doc = -1;
    volatile bool compatible = false;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // the file that is embedded: the one the lookup found
        doc = pdf_open_wex_info(p, att->openfilename, password);
        if (doc != -1)
        {
            wex_korb *k = pdf_get_wex_korb(p, doc);
            take_info_date(p, k, "CreationDate", &att->credate);
            take_info_date(p, k, "ModDate", &att->moddate);
            // With a creation date alone, the file counts as last changed when it was created.
            // This also keeps pdf_get_attachment_options from falling back to the date in the file
            // system.
            if (att->credate != nullptr && att->moddate == nullptr)
                att->moddate = pdc_strdup(pdc, att->credate);
            if (att->mimetype == nullptr)
                att->mimetype = pdc_strdup(pdc, "application/pdf");
            // The conformance is looked up for output levels 3 to 5 alone. At other levels the
            // function returns false, which the caller then ignores.
            if (pdfa_level(p, 3, 5))
            {
                int level = 0;
                wex_get_pdfa_conformance(wex_korb_context(k), &level);
                compatible = level >= 1 && level <= 5;
            }
        }
        else
            pdc_reset_errnum(pdc); // no PDF document: nothing to read, and no failure
    }
    if (pdc_catch_intern(pdc))
    {
        if (doc != -1)
            pdf__close_wex_document(p, doc);
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return false;
        }
        // The message text is taken before the error state is reset, as the warning below still
        // needs it.
        const char *msg = pdc_errprintf(pdc, "%s", pdc_get_errmsg(pdc));
        pdc_reset_errnum(pdc);
        pdc_warning(pdc, PDF_E_PDI_UNABLE_QUERY_DOCUMENT, pdc_errprintf(pdc, "%.256s", att->filename),
                    msg, nullptr, nullptr);
        // The flag is set by the last step of the protected block, so an import that failed
        // arrives here with false. At levels 3 to 5 the caller therefore follows the warning with
        // an error.
        return compatible;
    }
    if (doc != -1)
        pdf__close_wex_document(p, doc);
    return compatible;
}
} // namespace

// The options of one entry in the document option "attachments". There is no "fieldlist" here, and
// pdf_get_attachment_options does not ask for it when it is called without a file name.
constexpr pdc_option_def pdf_attachment_options[] = {
    PDF_ATTACHMENT_OPTIONS,
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_attachment_options));

// Adds "fieldlist", the collection items of a file, to the common options.
// pdf_get_attachment_options reads it when the caller passes the file name itself.
constexpr pdc_option_def pdf_portfolio_file_options[] = {
    PDF_ATTACHMENT_OPTIONS,
    {"fieldlist", pdc_stringlist, 0, 1, 8191, 1.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdf_portfolio_file_options));

// ---- records -------------------------------------------------------------------------------------

pdf_attachment *pdf_new_attachment(PDF *p)
{
    // The record stands outside the document's list. The caller owns it and gives it back with
    // pdf_delete_attachment.
    pdf_attachment *att = static_cast<pdf_attachment *>(
        pdc_malloc(p->pdc, sizeof(pdf_attachment), "pdf_new_attachment"));
    // Must happen before anything can release the record, because release_attachment frees
    // whatever pointers it finds in it.
    init_attachment(att);
    return att;
}

// For records from pdf_new_attachment. Elements of the document's list must not come here: their
// memory belongs to the list, which releases them through attachment_ced.
void pdf_delete_attachment(PDF *p, pdf_attachment *att)
{
    if (att == nullptr)
        return;
    release_attachment(p->pdc, att);
    pdc_free(p->pdc, att);
}

// Decides more than associated files: where it holds, an attachment must name its MIME type, and
// its relationship is kept and written as /AFRelationship. Elsewhere the relationship is dropped
// with a log entry.
pdc_bool pdf_assocfiles_allowed(PDF *p)
{
    return pdfa_level(p, 6, 8) || p->compatibility >= 200;
}

// Finds and opens the file, leaving the resolved name in fullname, which needs room for
// PDC_FILENAMELEN characters as in pdf_read_attachment_file. When the file is not found or not
// regular, the result is null with the error set but not raised; the caller decides whether to
// rethrow it.
pdc_file *pdf_open_attachment_file(PDF *p, const char *filename, const char *qualifier,
                                   char *fullname)
{
    pdc_core *pdc = p->pdc;
    fullname[0] = 0;
    pdc_file *volatile fp = pdc_fsearch_fopen(pdc, filename, fullname, qualifier, PDC_FILE_BINARY);
    // A virtual file lives in memory and has no host file that stat could look at, so it skips the
    // check.
    if (fp == nullptr || pdc_file_isvirtual(fp))
        return fp;
    // devices have no end to embed: only regular files are read
    volatile bool regular = false;
    // Converting the name can raise an error. It is caught here so that the open file is closed
    // before the error travels on.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char *host = pdc_get_host_filename(pdc, fullname);
        struct stat st;
        regular = stat(host, &st) == 0 && S_ISREG(st.st_mode);
        pdc_free(pdc, host);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(fp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    if (!regular)
    {
        pdc_fclose(fp);
        // Makes a directory or device look like a missing file to pdc_get_fopen_errnum. It is set
        // after the close, which could change errno itself.
        errno = ENOENT;
        pdc_set_fopen_errmsg(pdc, pdc_get_fopen_errnum(pdc, 1010), qualifier, fullname);
        return nullptr;
    }
    return fp;
}

// Looks the file up and records its name and size, but does not keep it open. The contents are
// read later by pdf_embed_named_file, which opens openfilename again.
void pdf_read_attachment_file(PDF *p, pdf_attachment *att, const char *filename)
{
    pdc_core *pdc = p->pdc;
    char fullname[PDC_FILENAMELEN];
    pdc_file *fp = pdf_open_attachment_file(p, filename, "attachment ", fullname);
    if (fp == nullptr)
    {
        pdc_rethrow(pdc);
        return;
    }
    // Both queries need the open file, so they come before the close.
    pdc_bool isvirtual = pdc_file_isvirtual(fp);
    pdc_off_t size = pdc_file_size(fp);
    pdc_fclose(fp);
    // A virtual file keeps its name as found, while a disk file gets the host form. The new name
    // is built before the old one is freed, so a failure here leaves the record as it was.
    char *open = isvirtual ? pdc_strdup(pdc, fullname) : pdc_get_host_filename(pdc, fullname);
    free_text(pdc, att->openfilename);
    att->openfilename = open;
    att->filesize = size;
    if (isvirtual)
    {
        // The lock keeps the virtual file from being deleted between now and the embedding. The
        // flag tells release_attachment to undo it, using openfilename, which equals fullname in
        // this case.
        pdc_lock_lorv(pdc, fullname);
        att->locked = 1;
    }
    // An empty file draws a warning and nothing more; it is still attached.
    if (size == 0)
        pdc_warning(pdc, 1062, "attachment ", fullname, nullptr, nullptr);
}

// Fills a record from parsed options in one of two ways. With a file name from the caller, the
// encoding is worked out here, and the folder and "fieldlist" are taken too; with null, the name
// comes from the option "filename" and the caller's encoding is used. A false result follows a
// reported error and may leave the record half filled, which release_attachment can handle.
pdc_bool pdf_get_attachment_options(PDF *p, pdc_option_result *r, pdf_attachment *att,
                                    pdc_bool *docattach, const char *filename, int folder,
                                    int enc, int codepage)
{
    pdc_core *pdc = p->pdc;
    pdc_bool allowed = pdf_assocfiles_allowed(p);
    pdc_bool flag = pdc_false;

    if (pdc_get_optvalues("external", r, &flag, nullptr))
        att->external = flag;
    // Read first because much of what follows depends on it. With any PDF/A level set, a file that
    // is only referred to is refused.
    if (p->pdfa != 0 && att->external)
    {
        pdc_error(pdc, PDF_E_PDFA_OPTION_EXTERNAL_TRUE, nullptr, nullptr, nullptr, nullptr);
        return pdc_false;
    }

    if (filename != nullptr)
    {
        // The enc and codepage passed in are replaced here, by the option if it is given and by
        // the global setting otherwise. The texts and field list below use the result.
        if (pdc_get_optvalues("hypertextencoding", r, nullptr, nullptr))
            enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
        else
            enc = pdf_global_hypertextencoding(p, &codepage);
        free_text(pdc, att->filename);
        att->filename = pdc_strdup(pdc, filename);
    }
    else
    {
        char *name = get_text(p, r, "filename", enc, codepage);
        if (name == nullptr)
        {
            pdc_error(pdc, 1428, "filename", nullptr, nullptr, nullptr);
            return pdc_false;
        }
        free_text(pdc, att->filename);
        att->filename = name;
    }

    // An external file is not looked up: openfilename stays null and filesize 0, so later steps
    // that open the file must test external first.
    if (!att->external)
        pdf_read_attachment_file(p, att, att->filename);

    char *desc = get_text(p, r, "description", enc, codepage);
    if (desc != nullptr)
    {
        free_text(pdc, att->description);
        att->description = desc;
    }
    char *name = get_text(p, r, "name", enc, codepage);
    // An embedded file shows its last name part, an external one its full path. For "docs/a.pdf"
    // that is "a.pdf" when embedded and "docs/a.pdf" when external.
    if (name == nullptr)
        name = pdc_strdup(pdc, att->external ? att->filename : basename_of(att->filename));
    free_text(pdc, att->name);
    att->name = name;

    // Where associated files are allowed, the option is required. This is tested before
    // read_attached_pdf could fill in application/pdf, so even a PDF document has to state its
    // type there.
    char *mime = get_string(p, r, "mimetype");
    if (mime != nullptr)
    {
        free_text(pdc, att->mimetype);
        att->mimetype = mime;
    }
    else if (allowed)
    {
        pdc_error(pdc, 1428, "mimetype", nullptr, nullptr, nullptr);
        return pdc_false;
    }

    int thumb = -1;
    if (pdc_get_optvalues("thumbnail", r, &thumb, nullptr))
        att->thumbnail = pdf_check_thumbnail_image(p, thumb);

    if (pdc_get_optvalues("relationship", r, nullptr, nullptr))
    {
        if (allowed)
        {
            free_text(pdc, att->relationship);
            att->relationship = get_string(p, r, "relationship");
        }
        else
            pdc_logg_warning(pdc, 1430, "relationship", nullptr, nullptr, nullptr);
    }
    // At these levels pdf_assocfiles_allowed holds, so a given relationship has been stored above
    // and null here means it was left out.
    if (pdfa_level(p, 6, 8) && att->relationship == nullptr)
    {
        pdc_error(pdc, 1428, "relationship", nullptr, nullptr, nullptr);
        return pdc_false;
    }

    if (docattach != nullptr)
    {
        *docattach = pdc_false;
        // The option counts where associated files are allowed and a relationship is known.
        // Otherwise it is logged and the result set back to false, as the call may already have
        // stored true. That is why the relationship has to be handled first.
        if (pdc_get_optvalues("documentattachment", r, docattach, nullptr))
        {
            if (allowed && att->relationship != nullptr)
            {
                if (*docattach && att->external)
                {
                    pdc_error(pdc, PDF_E_DOC_OPTION_DOCUMENTATTACHMENT_TRUE, nullptr, nullptr,
                              nullptr, nullptr);
                    return pdc_false;
                }
            }
            else
            {
                pdc_logg_warning(pdc, 1430, "documentattachment", nullptr, nullptr, nullptr);
                *docattach = pdc_false;
            }
        }
    }

    if (filename != nullptr)
    {
        att->folder = folder;
        char **lists = nullptr;
        int n = pdc_get_opt_utf8strings("fieldlist", r, 0, &lists);
        if (n > 0)
            pdf_parse_itemlist(p, &att->items, n, lists, enc, codepage);
    }

    char **password = nullptr;
    const char *pw = nullptr;
    if (pdc_get_optvalues("password", r, nullptr, &password))
    {
        if (pdfa_level(p, 3, 5))
        {
            // Wiped before the error is raised, since pdc_error may not return here.
            pdc_wipe(password[0], strlen(password[0]));
            pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED_PDFA2, "password", nullptr, nullptr,
                      nullptr);
            return pdc_false;
        }
        pw = password[0];
    }
    // Runs after "mimetype" has been stored, so a type the user gave wins over application/pdf.
    // External files have nothing to read and give false.
    const bool compatible = !att->external && read_attached_pdf(p, att, pw);
    // pw points into the parsed option values, so this overwrites the clear text as soon as the
    // import has finished with it.
    if (pw != nullptr)
        pdc_wipe(password[0], strlen(password[0]));
    // A file that is no PDF document gives false as well, so at levels 3 to 5 it is refused just
    // like a PDF without a PDF/A claim.
    if (!att->external && pdfa_level(p, 3, 5) && !compatible)
    {
        pdc_error(pdc, PDF_E_PDFA_ATTACHMENT_NOT_COMPATIBLE,
                  pdc_errprintf(pdc, "%.256s", att->filename), nullptr, nullptr, nullptr);
        return pdc_false;
    }

    // The last source for the modification date, used when the file is no PDF or its /Info held no
    // date. If the file system gives none either, the field stays null and no date is written from
    // it.
    if (att->moddate == nullptr && !att->external && !pdc->ptfrun)
    {
        char date[PDC_TIMESTR_SIZE];
        if (pdc_file_stat_date(pdc, att->openfilename, date))
            att->moddate = pdc_strdup(pdc, date);
    }

    if (pdc_logg_is_enabled(pdc, 3, trc_document))
    {
        // In the "attachments" path the record was pushed before this function was called, so the
        // number includes it: the first attachment is logged as 1.
        pdc_vtr *list = pdf_get_doc_attachments(p);
        pdc_logg(pdc,
                 "\tAttached document %d:\n\t\tfolder = %d\n\t\tname = %s\n\t\tfilename = "
                 "%s\n\t\topenfilename = %s\n\t\tdescription = %s\n\t\tfilesize = "
                 "%lld\n\t\tcredate = %s\n\t\tmoddate = %s\n\t\tmimetype = %s\n\t\tthumbnail = "
                 "%d\n",
                 list != nullptr ? pdc_vtr_size(list) : 0, att->folder, att->name, att->filename,
                 att->openfilename != nullptr ? att->openfilename : "",
                 att->description != nullptr ? att->description : "",
                 (long long) att->filesize, att->credate != nullptr ? att->credate : "",
                 att->moddate != nullptr ? att->moddate : "",
                 att->mimetype != nullptr ? att->mimetype : "", att->thumbnail);
    }
    return pdc_true;
}

// ---- collection items ----------------------------------------------------------------------------

void pdf_parse_itemlist(PDF *p, pdc_vtr **items, int n, char **optlists, int enc, int codepage)
{
    // Appends to *items, creating the list if needed, and then sorts and checks the whole list. A
    // key is therefore also refused when it repeats one that was already in the list.
    pdc_core *pdc = p->pdc;
    if (*items == nullptr)
        *items = pdc_vtr_new(pdc, &collitem_ced, nullptr, &list_parms);
    for (int i = 0; i < n; ++i)
    {
        // Pushed before its options are parsed, so whatever has been filled in when an error
        // strikes belongs to the list and is freed with it.
        pdf_collitem *it = pdc_vtr_push<pdf_collitem>(*items);
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlists[i], itemlist_options, pdc_true);
        it->key = get_string(p, r, "key");
        pdc_get_optvalues("type", r, &it->type, nullptr);
        if (it->type == 0)
        {
            it->value = get_text(p, r, "value", enc, codepage);
        }
        else
        {
            it->value = get_string(p, r, "value");
            double d;
            // The number is checked but kept as text. pdf_write_collitem can then write the digits
            // as they were given, without rounding.
            if (it->type == 2 && !pdc_str2double(it->value, &d))
            {
                pdc_error(pdc, 1412, "value", pdc_errprintf(pdc, "%.256s", it->value), nullptr,
                          nullptr);
                return;
            }
        }
        it->prefix = get_text(p, r, "prefix", enc, codepage);
    }
    // Sorting puts equal keys side by side, so one pass over neighbours finds them. Keys b, a, b
    // become a, b, b, and the comparison at i = 2 reports "b".
    pdc_vtr_sort(*items, compare_collitem);
    for (int i = 1; i < pdc_vtr_size(*items); ++i)
    {
        const char *a = pdc_vtr_at<pdf_collitem>(*items, i - 1)->key;
        const char *b = pdc_vtr_at<pdf_collitem>(*items, i)->key;
        if (strcmp(a, b) == 0)
        {
            pdc_error(pdc, PDF_E_DOC_DUPLICATE_KEY, pdc_errprintf(pdc, "%.256s", b), nullptr,
                      nullptr, nullptr);
            return;
        }
    }
}

int pdf_collitem_count(const pdc_vtr *items)
{
    return items != nullptr ? pdc_vtr_size(items) : 0;
}

// Does not accept a null list, unlike pdf_collitem_count. Indexes run from 0 to that count minus
// 1, in key order.
const pdf_collitem *pdf_collitem_at(const pdc_vtr *items, int i)
{
    return pdc_vtr_at<pdf_collitem>(items, i);
}

// Writes the items as an object of its own and returns its id. The caller has to keep the id in
// itemid before the Filespec is written, or the /CI entry is left out.
int pdf_write_collitem(PDF *p, pdc_vtr *items)
{
    pdc_output *out = p->out;
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Type/CollectionItem");
    for (int i = 0; i < pdc_vtr_size(items); ++i)
    {
        const pdf_collitem *it = pdc_vtr_at<pdf_collitem>(items, i);
        pdc_put_pdfname(out, it->key, 0);
        // A prefix turns the plain value into a small dictionary: 12 with a prefix becomes a
        // CollectionSubitem with 12 as /D and the prefix as /P. The block after the value closes
        // it under the same condition.
        if (it->prefix != nullptr)
            pdc_puts(out, "<</Type/CollectionSubitem/D");
        if (it->type == 2)
        {
            // PDF numbers have no exponent: such a value is written in its plain form
            double d = 0;
            // strspn counts the leading characters that are allowed, and the value passes if that
            // is its whole length. "12.50" gives 5 of 5 and is copied as it is; "1e3" gives 1 of
            // 3, so it is converted and 1000 is printed through %f.
            if (strspn(it->value, "+-.0123456789") == strlen(it->value))
                pdc_printf(out, " %s", it->value);
            else if (pdc_str2double(it->value, &d))
                pdc_printf(out, " %f", d);
        }
        else
            pdf_put_hypertext(p, it->value);
        if (it->prefix != nullptr)
        {
            pdc_puts(out, "/P");
            pdf_put_hypertext(p, it->prefix);
            pdc_puts(out, ">>");
        }
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    return id;
}

// ---- PDF objects ---------------------------------------------------------------------------------

void pdf_write_attachment_filespec(PDF *p, const pdf_attachment *att, long streamid)
{
    // Writes the bare dictionary with no object around it, which pdf_write_attachment_filespec_obj
    // adds. streamid is not used for an external file, and itemid must already be set for items to
    // appear.
    pdc_output *out = p->out;
    pdc_puts(out, "<</Type/Filespec/F");
    // The name shown to the reader goes into both /F and /UF; the path the file was read from is
    // not written.
    pdf_put_pdffilename(p, att->name);
    if (p->compatibility >= 160)
    {
        pdc_puts(out, "/UF");
        pdf_put_pdfunifilename(p, att->name);
    }
    if (att->description != nullptr)
    {
        pdc_puts(out, "/Desc");
        pdf_put_hypertext(p, att->description);
    }
    if (att->thumbnail != -1)
        pdc_objref(out, "/Thumb", att->thumbnail);
    if (att->itemid != -1)
        pdc_objref(out, "/CI", att->itemid);
    if (pdf_assocfiles_allowed(p) && att->relationship != nullptr)
    {
        pdc_puts(out, "/AFRelationship");
        pdc_put_pdfname(out, att->relationship, 0);
    }
    if (!att->external)
    {
        // Both entries point to the same stream, so the file is stored once.
        pdc_objref(out, "/EF<</F", streamid);
        if (p->compatibility >= 160)
            pdc_objref(out, "/UF", streamid);
        pdc_puts(out, ">>");
    }
    pdc_puts(out, ">>");
}

// Setting filespecid also marks the record as written, and pdf_write_doc_attachments will not
// embed it again.
void pdf_write_attachment_filespec_obj(PDF *p, pdf_attachment *att, long streamid)
{
    att->filespecid = pdc_begin_obj(p->out, 0);
    pdf_write_attachment_filespec(p, att, streamid);
    pdc_puts(p->out, "\n");
    pdc_end_obj(p->out);
}

// Writes the stream under an id the caller has allocated, so a Filespec can refer to it. The size
// goes into the dictionary before any data is read, so it must already be known and right.
void pdf_write_embeddedfile(PDF *p, long objid, pdf_data_source *src, const char *mimetype,
                               pdc_off_t size, const char *credate, const char *moddate)
{
    pdc_output *out = p->out;
    char now[PDC_TIMESTR_SIZE];
    // At levels 6 to 8 a missing modification date is replaced by the current time. The string is
    // used before the function ends, so the local buffer lives long enough.
    if (moddate == nullptr && pdfa_level(p, 6, 8) && !p->pdc->ptfrun)
        moddate = pdc_get_timestr_now(now);
    pdc_begin_stream_dict(out, (int) objid, 0,
                          PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT | PDC_STREAM_ATTACHMENT);
    pdc_puts(out, "/Type/EmbeddedFile");
    if (mimetype != nullptr && *mimetype != 0)
    {
        pdc_puts(out, "/Subtype");
        pdc_put_pdfname(out, mimetype, 0);
    }
    pdc_printf(out, "/Params<</Size %lld", (long long) size);
    // Leaves out both dates, even those that were given or filled in above.
    if (!p->avoiddatestamp)
    {
        if (credate != nullptr)
        {
            pdc_puts(out, "/CreationDate");
            pdf_put_hypertext(p, credate);
        }
        if (moddate != nullptr)
        {
            pdc_puts(out, "/ModDate");
            pdf_put_hypertext(p, moddate);
        }
    }
    // Closes /Params, not the stream dictionary. The rest of the stream object is left to
    // pdf_copy_stream.
    pdc_puts(out, ">>");
    pdf_copy_stream(out, src);
    if (p->flush >= 2)
        pdc_flush_stream(out);
}

void pdf_embed_named_file(PDF *p, long objid, const char *openname, const char *mimetype,
                          pdc_off_t size, const char *credate, const char *moddate,
                          unsigned char *digest)
{
    pdc_logg_cond(p->pdc, 3, trc_filesearch, "\tFile \"%s\" will be embedded\n", openname);
    // The data source works on this local buffer, so src must not outlive the function. The
    // copying is finished within the call to pdf_write_embeddedfile.
    pdc_byte buffer[1024];
    pdf_data_source src;
    // The last argument switches on the MD5 computation, which runs over the data while it is
    // read. The digest can therefore be fetched only after the stream has been copied.
    pdf_init_data_source(&src, pdf_data_source_filename_init, pdf_data_source_filename_fill,
                         pdf_data_source_filename_terminate, buffer, (pdc_sint32) sizeof buffer,
                         const_cast<char *>(openname), digest != nullptr);
    // the size written in /Params is the size read: a file that shrank since is an error
    src.total = size;
    pdf_write_embeddedfile(p, objid, &src, mimetype, size, credate, moddate);
    if (digest != nullptr)
        pdf_data_source_md5(&src, digest);
}

// ---- the document's attachments ------------------------------------------------------------------

pdc_vtr *pdf_get_doc_attachments(PDF *p)
{
    // Looks without creating anything. The result is null with no document open, before the first
    // push, and again once pdf_write_doc_attachments has deleted the list.
    if (p->document == nullptr)
        return nullptr;
    void **slot = pdf_doc_module_state(p, pdf_mod_attachments);
    return *slot != nullptr ? static_cast<attach_state *>(*slot)->list : nullptr;
}

pdf_assocfiles **pdf_get_doc_assocfiles(PDF *p)
{
    // Returns the address of the field so that a parser can store a new list in it. The address is
    // good until pdf_cleanup_attachments frees the state.
    return &get_state(p)->docaf;
}

pdf_attachment *pdf_push_attachment(PDF *p)
{
    // The list owns the returned record, which is released along with it. Callers push first and
    // fill in afterwards, so an error on the way leaves nothing to free by hand.
    attach_state *st = get_state(p);
    if (st->list == nullptr)
        st->list = pdc_vtr_new(p->pdc, &attachment_ced, nullptr, &list_parms);
    return pdc_vtr_push<pdf_attachment>(st->list);
}

// Makes dest stand for a file that is already in the output. With filespecid set,
// pdf_write_doc_attachments skips the embedding and just enters the name in the tree, so src must
// have been written before; openfilename stays null in dest.
void pdf_set_attachment_reference(PDF *p, pdf_attachment *dest, const pdf_attachment *src)
{
    dest->filespecid = src->filespecid;
    free_text(p->pdc, dest->name);
    dest->name = pdc_strdup(p->pdc, src->name);
}

void pdf_write_doc_attachments(PDF *p)
{
    if (p->document == nullptr)
        return;
    attach_state *st = get_state(p);
    pdc_vtr *list = st->list;
    if (list == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    int n = pdc_vtr_size(list);
    pdf_reset_output_channel(p);
    // The items are written in a pass of their own, since the Filespec written in the next loop
    // needs itemid. Records that refer to a written Filespec are passed over.
    for (int i = 0; i < n; ++i)
    {
        pdf_attachment *a = pdc_vtr_at<pdf_attachment>(list, i);
        if (a->items != nullptr && a->filespecid == -1)
            a->itemid = pdf_write_collitem(p, a->items);
    }
    pdc_bool portfolio = pdf_has_package(p);
    for (int i = 0; i < n; ++i)
    {
        pdf_attachment *a = pdc_vtr_at<pdf_attachment>(list, i);
        if (a->filespecid == -1)
        {
            // The stream's id is fixed first, as both the stream and the Filespec that follows it
            // need it.
            long streamid = pdc_alloc_id(p->out);
            pdf_embed_named_file(p, streamid, a->openfilename, a->mimetype, a->filesize,
                                 a->credate, a->moddate, nullptr);
            pdf_write_attachment_filespec_obj(p, a, streamid);
        }
        // the tree keeps its names as UTF-8 and makes PDF strings of them when it is
        // written; without the mark, one name is one key however it was given, and the
        // folder prefix joins the text itself
        const char *name = a->name;
        if (pdc_is_utf8_bom(name))
            name += 3;
        // The folder becomes part of the key, so the same file name can occur in two folders of a
        // portfolio. A null result means there is nothing to prepend, and the bare name is the
        // key.
        char *full = pdf_get_full_filename(p, a->folder, name);
        // Handed to the temporary memory, so it needs no free here, even when the error below
        // leaves the function.
        if (full != nullptr)
            pdc_insert_mem_tmp(pdc, full, nullptr, nullptr);
        const char *key = full != nullptr ? full : name;
        size_t keylen = strlen(key);
        // A repeated key is an error for a portfolio alone. Otherwise it goes on to
        // pdf_insert_name, which is told which case it has by its last argument.
        if (portfolio && pdf_find_name(p, pdf_names_embeddedfiles, key, keylen) != -1)
        {
            pdc_error(pdc, PDF_E_DOC_DUPLICATE_NAME_TREE, pdc_errprintf(pdc, "%.256s", a->name),
                      "embedded files", nullptr, nullptr);
            return;
        }
        pdf_insert_name(p, key, keylen, pdf_names_embeddedfiles, a->filespecid, portfolio);
    }
    pdc_channel_pop(p->out);
    // Deleting the list also releases the locks on virtual files, so it has to wait until their
    // contents are embedded. The null stops a second call from writing again and the cleanup from
    // deleting twice.
    pdc_vtr_delete(list);
    st->list = nullptr;
}

// ---- document options ----------------------------------------------------------------------------

// The option "attachments" given as asset handles.
static void take_attachment_assets(PDF *p, char **values, int n)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < n; ++i)
    {
        const char *v = values[i];
        // Skips a UTF-8 byte order mark, which the integer conversion should not see. The tests
        // stop at the first byte that differs, so an empty string is not read past its end.
        if ((unsigned char) v[0] == 0xEF && (unsigned char) v[1] == 0xBB &&
            (unsigned char) v[2] == 0xBF)
            v += 3;
        int handle = 0;
        if (!pdc_str2integer(v, 0, &handle))
        {
            pdc_error(pdc, 1410, "attachments", pdc_errprintf(pdc, "%.256s", v), nullptr, nullptr);
            return;
        }
        // With hastobepos set, the caller's handles are one higher than the internal ones: 7 means
        // 6. Messages turn the number back through pdc_get_client_handle, so the user sees the
        // value that was passed.
        if (pdc->hastobepos)
            --handle;
        pdf_check_handle(p, handle, pdc_assethandle);
        const char *shown = pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, handle));
        if (pdf_get_asset_type(p, handle) != pdf_asset_attachment)
        {
            pdc_error(pdc, PDF_E_DOC_ASSET_HANDLE_OPTION_NOT, shown, "attachments", nullptr, nullptr);
            return;
        }
        if (pdf_is_external_asset(p, handle))
        {
            pdc_error(pdc, PDF_E_DOC_ASSET_HANDLE_OPTION_LOADED, shown, "attachments", nullptr,
                      nullptr);
            return;
        }
        // The checks above come before the push, so a refused handle adds no record to the list.
        pdf_set_attachment_reference(p, pdf_push_attachment(p), pdf_get_asset_attachment(p, handle));
    }
}

pdc_bool pdf_set_attachment_document_options(PDF *p, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    int codepage = 0;
    int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);

    // Handled before "attachments" so that the test of pdf_has_package below takes in a portfolio
    // from the same option list. The two options exclude each other.
    char *portfolio = pdc_get_opt_utf8string("portfolio", r, 0);
    if (portfolio != nullptr)
        pdf_parse_package_optlist(p, portfolio, enc, codepage);

    char **values = nullptr;
    int n = pdc_get_opt_utf8strings("attachments", r, 0, &values);
    if (n > 0)
    {
        if (pdf_has_package(p))
        {
            pdc_error(pdc, PDF_E_DOC_DOCUMENT_OPTION_ATTACHMENTS, nullptr, nullptr, nullptr, nullptr);
            return pdc_false;
        }
        // The first match decides the message. Levels 3 to 5 pass the PDF/A tests, because there
        // each file is checked in pdf_get_attachment_options.
        int err = p->pdfa == 1 || p->pdfa == 2 ? PDF_E_PDFA_FILE_ATTACHMENTS_NOT
                  : pdfa_level(p, 6, 8)      ? PDF_E_PDFA_OPTION_ATTACHMENTS_NOT
                  : p->pdfx >= 1 && p->pdfx <= 5 ? PDF_E_PDFX_FILE_ATTACHMENTS_NOT
                                                 : 0;
        if (err != 0)
        {
            pdc_error(pdc, err, nullptr, nullptr, nullptr, nullptr);
            return pdc_false;
        }
        const char *first = values[0];
        if ((unsigned char) first[0] == 0xEF && (unsigned char) first[1] == 0xBB &&
            (unsigned char) first[2] == 0xBF)
            first += 3;
        // The first entry decides how the whole list is read: if it is an integer, all entries are
        // taken as asset handles, otherwise as option lists. In a list such as "3", "abc" the
        // second entry then raises 1410.
        int dummy = 0;
        if (pdc_str2integer(first, 0, &dummy))
        {
            take_attachment_assets(p, values, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                pdc_option_result *ar =
                    pdc_parse_optionlist(pdc, values[i], pdf_attachment_options, pdc_true);
                // A record that fails stays in the list, where pdf_cleanup_attachments releases
                // it.
                pdf_attachment *att = pdf_push_attachment(p);
                if (!pdf_get_attachment_options(p, ar, att, nullptr, nullptr, -1, enc, codepage))
                    return pdc_false;
            }
        }
    }
    pdf_parse_associatedfiles(p, r, pdf_get_doc_assocfiles(p));
    return pdc_true;
}

// ---- module hooks --------------------------------------------------------------------------------

void pdf_attach_write_document(PDF *p)
{
    // The attachments go first; the asset references are checked once they are written.
    pdf_write_doc_attachments(p);
    pdf_check_asset_references(p);
}

void pdf_attach_write_collection(PDF *p)
{
    if (!pdf_has_package(p))
        return;
    // The id is kept in the state because the catalog is written in a separate step, which must
    // come later for /Collection to appear.
    attach_state *st = get_state(p);
    st->collection_id = pdf_write_collection(p);
}

void pdf_attach_catalog_collection(PDF *p)
{
    // Reads the slot directly, so a document without attachments gets no state just because its
    // catalog is written.
    void **slot = pdf_doc_module_state(p, pdf_mod_attachments);
    if (*slot != nullptr && static_cast<attach_state *>(*slot)->collection_id != -1)
        pdc_objref(p->out, "/Collection", static_cast<attach_state *>(*slot)->collection_id);
}

void pdf_attach_catalog_af(PDF *p)
{
    void **slot = pdf_doc_module_state(p, pdf_mod_attachments);
    if (*slot != nullptr)
        pdf_write_assocfiles(p, static_cast<attach_state *>(*slot)->docaf);
}

void pdf_cleanup_attachments(PDF *p)
{
    // The slot belongs to the document, so it can be reached only while there is one. The package
    // and the assets are cleaned up in either case.
    if (p->document != nullptr)
    {
        void **slot = pdf_doc_module_state(p, pdf_mod_attachments);
        attach_state *st = static_cast<attach_state *>(*slot);
        if (st != nullptr)
        {
            // The list is null here if pdf_write_doc_attachments has run; it still exists when the
            // document ended early. The members have to go before the state that holds them.
            pdc_vtr_delete(st->list);
            pdf_delete_assocfiles(p, &st->docaf);
            pdc_free(p->pdc, st);
            *slot = nullptr;
        }
    }
    pdf_cleanup_package(p);
    pdf_cleanup_assets(p);
}

// This is the state held in the PDF object itself, apart from the document state in the module
// slot, which get_state creates and pdf_cleanup_attachments frees.
void pdf_create_attach_state(PDF *p)
{
    pdf_create_state(p, &p->attach_state, "pdf_create_attach_state");
}

void pdf_delete_attach_state(PDF *p)
{
    pdf_delete_state(p, &p->attach_state);
}
