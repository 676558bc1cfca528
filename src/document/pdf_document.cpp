// The document record and the begin of a document: options, environment overrides,
// standards, output set-up with encryption, and the per-document states.
#include "document/pdf_doc_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_params.h"
#include "document/pdf_docparts.h"
#include "document/pdf_docxmp.h"
#include "document/pdf_linearize.h"
#include "document/pdf_viewerprefs.h"
#include "options/pdc_file.h"
#include "output/pdc_crypt.h"
#include "output/pdc_encrypt.h"

namespace
{
// None of these codes is -9, the value the record starts with for an absent option. A plain test
// for a negative value would not do, since "unicode" is -3; fill_output_settings therefore
// compares with -9 exactly.
constexpr pdc_keyword_entry pwencoding_keylist[] = {
    {"ebcdic", 3},   {"ebcdic_37", 4}, {"ebcdic_winansi", 5}, {"pdfdoc", 6},
    {"winansi", 0},  {"macroman", 2},  {"unicode", -3},       {nullptr, 0},
};
// Each code is a single bit, so objstm_mask can set and clear kinds one by one; a new kind needs a
// free bit within 0xFFFF. The words "none" and "other" and the "no" prefix are handled by
// objstm_mask and do not belong in this table.
constexpr pdc_keyword_entry objstm_keylist[] = {
    {"bookmarks", 1}, {"docinfo", 2},      {"fields", 4},        {"names", 8},
    {"pages", 16},    {"tags", 32},        {"xref", 64},         {"dpartdicts", 128},
    {"dpartarrays", 256}, {"nubo", 512},   {nullptr, 0},
};
// The codes start at 1 because 0 in the record means that no mode was chosen;
// pdf_set_openmode_bookmarks depends on that difference. Codes 4 to 6 cannot be renumbered alone:
// set_shared_options tests 5 and 6 by number.
constexpr pdc_keyword_entry openmode_keylist[] = {
    {"none", 1},        {"bookmarks", 2}, {"thumbnails", 3}, {"fullscreen", 4},
    {"attachments", 5}, {"layers", 6},    {nullptr, 0},
};
// A new record holds 1, so a document without this option is checked as "strict".
constexpr pdc_keyword_entry checktags_keylist[] = {
    {"none", 0}, {"strict", 1}, {"relaxed", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry structuretype_keylist[] = {{"weak", 0}, {"strong", 1}, {nullptr, 0}};
// The security handler's keywords, here again so that the option table can be checked at
// compile time (its own table lives in another file).
constexpr pdc_keyword_entry permissions_keylist[] = {
    {"noprint", PDC_PERM_NOPRINT},           {"nomodify", PDC_PERM_NOMODIFY},
    {"nocopy", PDC_PERM_NOCOPY},             {"noannots", PDC_PERM_NOANNOTS},
    {"noforms", PDC_PERM_NOFORMS},           {"noaccessible", PDC_PERM_NOACCESSIBLE},
    {"noassemble", PDC_PERM_NOASSEMBLE},     {"nohiresprint", PDC_PERM_NOHIRESPRINT},
    {"plainmetadata", PDC_PERM_PLAINMETADATA}, {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdf_compatibility_keylist) && pdc_keytable_ok(objstm_keylist));

#define PDF_UNSUPP PDC_OPTF_UNSUPPORTED

// The options shared with the end of the document come last.
#define PDF_DOCUMENT_OPTIONS                                                                       \
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},                          \
        {"moddate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"destination", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                          \
        {"destname", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                             \
        {"action", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                               \
        {"labels", pdc_stringlist, 0, 1, 65535, 0.0, 65535, nullptr, 0},                           \
        {"openmode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, openmode_keylist, 0},                     \
        {"pagelayout", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_pagelayout_pdfkeylist, 0},          \
        {"uri", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                                  \
        {"viewerpreferences", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                    \
        {"autoxmp", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                               \
        {"metadata", pdc_stringlist, 0, 1, 1, 0.0, 1e9, nullptr, 0},                               \
        {"attachments", pdc_stringlist, 0, 0, 65535, 0.0, 65535, nullptr, 0}

// "objectstreams" is a string list rather than a keyword list because objstm_mask also takes
// "none", "other" and negated kinds such as "nopages". "permissions" allows nine words, one per
// keyword, and yields their combined bits; its text is kept as well because feed_digest uses it.
// The limit of 8 for "lang" goes with the fixed array in the record that read_begin_options copies
// it into.
constexpr pdc_option_def begin_document_options[] = {
    {"createlorv", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"createoutput", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"pdfa", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, pdf_pdfa_keylist, 0},
    {"pdfvt", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, pdf_pdfvt_keylist, 0},
    {"pdfua", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, pdf_pdfua_keylist, 0},
    {"pdfx", pdc_keywordlist, PDC_OPTF_CASESENSITIVE, 1, 1, 0.0, 0.0, pdf_pdfx_keylist, 0},
    {"compatibility", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_compatibility_keylist, 0},
    {"flush", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_flush_keylist, 0},
    {"passwordencoding", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pwencoding_keylist, 0},
    {"attachmentpassword", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"masterpassword", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"userpassword", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"permissions", pdc_keywordlist, PDC_OPTF_BITMASK | PDC_OPTF_KEEPTEXT, 1, 9, 0.0, 0.0,
     permissions_keylist, 0},
    {"update", pdc_booleanlist, PDF_UNSUPP, 1, 1, 0.0, 0.0, nullptr, 0},
    {"tagged", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"rolemap", pdc_stringlist, 0, 1, 65535, 0.0, 127, nullptr, 0},
    {"lang", pdc_stringlist, 0, 1, 1, 0.0, 8, nullptr, 0},
    {"checktags", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, checktags_keylist, 0},
    {"structuretype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, structuretype_keylist, 0},
    {"search", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"groups", pdc_stringlist, 0, 1, 65535, 1.0, 127, nullptr, 0},
    {"objectstreams", pdc_stringlist, 0, 0, 10, 2.0, 65535, nullptr, 0},
    {"optimize", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"linearize", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"inmemory", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"tempdirname", pdc_stringlist, 0, 1, 1, 4.0, 400, nullptr, 0},
    {"nodenamelist", pdc_stringlist, 0, 1, 128, 0.0, 1024, nullptr, 0},
    {"recordlevel", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"removefragments", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"limitcheck", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"usestransparency", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDF_DOCUMENT_OPTIONS,
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(begin_document_options));

// The shared options appear in both tables through one macro, so a change to the macro alters what
// is accepted at the begin and at the end alike. The two options below it are accepted at the end
// only.
constexpr pdc_option_def end_document_options[] = {
    PDF_DOCUMENT_OPTIONS,
    {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0},
    {"portfolio", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(end_document_options));

// The fixed text the identifier is made from in test-run mode.
constexpr char ptfrun_seed[11] = {'V', 'e', 'l', 'l', 'o', 'x', ' ', 't', 'e', 's', 't'};

// Frees a password after overwriting it.
void free_secret(pdc_core *pdc, char *&s)
{
    // A password that was not given is null, and strlen below must not see it.
    if (s == nullptr)
        return;
    // The length comes from the terminator, so the text must be wiped while it is still intact and
    // before the memory goes back to the allocator.
    pdc_wipe(s, strlen(s));
    pdc_free(pdc, s);
    // The reference clears the caller's own field. This matters because begin_common frees the
    // passwords after the output is open and pdf_delete_document calls this again for the same
    // fields.
    s = nullptr;
}

void free_text(pdc_core *pdc, char *&s)
{
    pdc_free(pdc, s);
    s = nullptr;
}
} // namespace

const pdc_option_def *pdf_end_document_options_table()
{
    // The table has internal linkage, so this pointer is how code elsewhere reaches it. It is
    // static storage and must not be freed.
    return end_document_options;
}

pdf_document *pdf_init_get_document(PDF *p)
{
    // The record may exist before a document begins, for instance when pdf_set_openmode_bookmarks
    // made it. The begin functions then continue with that record, and values already set in it
    // stay as defaults for the options.
    if (p->document != nullptr)
        return p->document;
    // The memory is zeroed, so only fields whose default is not zero are set below. A new field
    // with another default needs its own line here.
    pdf_document *doc =
        static_cast<pdf_document *>(pdc_calloc(p->pdc, sizeof(pdf_document), "pdf_init_get_document"));
    doc->compatibility = 170;
    doc->flush = 1;
    doc->transition = -1;
    doc->duration = -1;
    // This default has every kind except the document information. It is never checked against the
    // version with an error, unlike a list given by the client; begin_common just clears the
    // resulting flags below 150.
    doc->objectstreams = 0xFFFF & ~PDC_OBJSTM_DOCINFO;
    pdc_outctl_init(&doc->oc);
    doc->passwordencoding = -9;
    // In the output intent, procset, info and tag item fields -1 means "none yet", because 0 is
    // what the zeroed memory would give and is not used as the mark here.
    doc->pdfa_outputintent = -1;
    doc->pdfx_outputintent = -1;
    doc->checktags = 1;
    doc->createoutput = 1;
    doc->usestransparency = 1;
    doc->procset_id = -1;
    doc->info_id = -1;
    doc->tag_item = -1;
    p->document = doc;
    return doc;
}

void **pdf_doc_module_state(PDF *p, pdf_doc_module_id id)
{
    // Hands out the address of the slot, so a module can both read and replace its state pointer.
    // The record must exist: there is no null test, and the address ends with the record.
    return &p->document->modules[id];
}

void pdf_delete_document(PDF *p)
{
    pdf_document *doc = p->document;
    if (doc == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    // The modules go first because their states hang off the record and are reached through
    // p->document, which must still be set and whole at this point.
    pdf_run_module_cleanup(p);
    pdf_cleanup_pages(p);
    // a file the begin step created and the output never took over is removed again
    if (doc->oc.fp != nullptr && doc->oc.fp_owned)
    {
        // A FILE the client passed in has fp_owned 0 and never gets here, so it stays open for its
        // owner.
        pdc_outctl_close_fp(&doc->oc);
        if (doc->file_created)
            pdc_remove_file(pdc, doc->filename);
    }
    // The buffer belongs to the output object and can only be given back while that object exists.
    if (doc->cosbuf != nullptr && p->out != nullptr)
        pdc_cos_deletebuf(p->out, doc->cosbuf);
    // This pointer is a second reference to the buffer just released; left set, it would let
    // pdf_reset_output_channel push freed memory.
    p->objstm_buffer = nullptr;
    free_secret(pdc, doc->attachmentpassword);
    free_secret(pdc, doc->masterpassword);
    free_secret(pdc, doc->userpassword);
    free_text(pdc, doc->permissions_text);
    free_text(pdc, doc->uri);
    free_text(pdc, doc->viewerpreferences);
    free_text(pdc, doc->filename);
    free_text(pdc, doc->tempdirname);
    pdc_free(pdc, doc);
    p->document = nullptr;
}

void pdf_set_info_id(PDF *p, int id)
{
    // Needs an existing record, so it may only be called while a document is being written; the
    // setters for output intents below tolerate a missing one.
    p->document->info_id = id;
}

void pdf_set_openmode_bookmarks(PDF *p)
{
    pdf_document *doc = pdf_init_get_document(p);
    // Only an unset mode is replaced, and 2 is the code of "bookmarks". A client that asked for
    // "none" has 1 here and keeps it.
    if (doc->openmode == 0)
        doc->openmode = 2;
}

pdc_bool pdf_get_plainmetadata(PDF *p)
{
    return p->document != nullptr && p->document->plainmetadata;
}

void pdf_set_pdfa_oi_object(PDF *p, int objnum)
{
    // The first object wins: after a call with 12, a later call with 20 changes nothing because
    // the field is no longer -1. Without a document the call has no effect.
    if (p->document != nullptr && p->document->pdfa_outputintent == -1)
        p->document->pdfa_outputintent = objnum;
}

void pdf_set_pdfx_oi_object(PDF *p, int objnum)
{
    // Keeps the first number given, as the PDF/A setter does, but in a field of its own, so a
    // document can have one of each.
    if (p->document != nullptr && p->document->pdfx_outputintent == -1)
        p->document->pdfx_outputintent = objnum;
}

int pdf_get_pdfa_oi_object(PDF *p)
{
    // A result of -1 covers both cases: no document, or a document whose output intent has no
    // object yet.
    return p->document != nullptr ? p->document->pdfa_outputintent : -1;
}

int pdf_get_pdfx_oi_object(PDF *p)
{
    return p->document != nullptr ? p->document->pdfx_outputintent : -1;
}

void pdf_reset_output_channel(PDF *p)
{
    // The xref bit alone does not send objects into a stream, so it is masked out. Any other bit
    // selects the buffer that open_document made under the same condition; the two tests must stay
    // alike.
    if (p->objstm_flags & ~PDC_OBJSTM_XREF)
    {
        // The flags are set early in begin_common but the buffer exists only from open_document
        // on, so a call in between would fail here.
        PDC_ASSERT(p->pdc, p->objstm_buffer != nullptr);
        pdc__channel_push_cos(p->out, p->objstm_buffer);
        return;
    }
    pdc_channel_push_plain(p->out);
}

pdc_bool pdf_get_usestransparency(PDF *p)
{
    // Without a document the answer is true, the same as the default of a new record. It can only
    // become false through an option that requires PDF/VT.
    return p->document == nullptr || p->document->usestransparency;
}

const char *pdf_get_doc_lang(PDF *p)
{
    // The result is never null. It points into the record, so it must not be kept beyond the end
    // of the document.
    return p->document != nullptr ? p->document->lang : "";
}

const pdf_throwaway_document *pdf_get_throwaway_document(PDF *p)
{
    return pdf_required_service(p, pdf_doc_services_get(p)->throwaway_document,
                                "throw-away document");
}

// ---- object streams -------------------------------------------------------------------------------

// The mask of a list of kind words; false (with *bad the word) for an unknown word.
static bool objstm_mask(char **words, int n, int *mask, const char **bad)
{
    // Words add to an empty mask, unless one of them is negated, which makes the list start from
    // everything. So "pages names" gives 16 + 8 = 24, while "nofields" gives 0xFFFF without 4,
    // that is 0xFFFB.
    int m = 0;
    // This scan runs ahead of the main loop so that the starting mask does not depend on where the
    // negated word stands. "none" is excluded because it also begins with "no".
    for (int i = 0; i < n; ++i)
        if (strcmp(words[i], "none") != 0 && strncmp(words[i], "no", 2) == 0)
            m = 0xFFFF;
    // Words act in list order and the last one wins: "none pages" leaves 16, but "pages none"
    // leaves 0. The whole word is looked up before the prefix is stripped, so a kind whose own
    // name began with "no" would still be found.
    for (int i = 0; i < n; ++i)
    {
        const char *w = words[i];
        int code;
        if (strcmp(w, "none") == 0)
            m = 0;
        else if (strcmp(w, "other") == 0)
            m = 0xFFFF;
        else if ((code = pdc_get_keycode(w, objstm_keylist)) != PDC_KEY_NOTFOUND)
            m |= code;
        else if (strncmp(w, "no", 2) == 0 &&
                 (code = pdc_get_keycode(w + 2, objstm_keylist)) != PDC_KEY_NOTFOUND)
            m &= ~code;
        else
        {
            *bad = w;
            // The caller's mask is left untouched on failure, which lets read_begin_options pass
            // the field of the record directly.
            return false;
        }
    }
    *mask = m;
    return true;
}

// "VELLOXOBJECTSTREAMS" replaces the mask; a value with an unknown word is ignored.
static void apply_objstm_env(PDF *p, pdf_document *doc)
{
    // Runs after the options have been read, so the environment wins over the option
    // "objectstreams". It must also run before begin_common copies the mask to p->objstm_flags.
    pdc_core *pdc = p->pdc;
    char *env = pdc_getenv(pdc, "VELLOXOBJECTSTREAMS");
    if (env == nullptr)
        return;
    char **words = nullptr;
    // A negative count means the value could not be split; `bad` is then still null and the
    // warning shows the whole value instead of one word.
    int n = pdc_split_stringlist(pdc, env, nullptr, 0, &words);
    int mask = 0;
    const char *bad = nullptr;
    if (n < 0 || !objstm_mask(words, n, &mask, &bad))
        pdc_logg_warning(pdc, 1414, "VELLOXOBJECTSTREAMS", bad != nullptr ? bad : env, nullptr,
                         nullptr);
    else
        doc->objectstreams = mask;
    // Reached on success and after the warning alike, so the word list and the environment text
    // are released either way.
    pdc_cleanup_split_stringlist(pdc, words);
    pdc_free_tmp(pdc, env);
}

// "VELLOXCOMPRESS" sets the compression level: only 0 to 9, else a warning.
static void apply_compress_env(PDF *p)
{
    pdc_core *pdc = p->pdc;
    char *env = pdc_getenv(pdc, "VELLOXCOMPRESS");
    if (env == nullptr)
        return;
    // The second character must be the terminator, so "9" is accepted while "10" and an empty
    // value bring the warning and leave the level as it was.
    if (env[0] >= '0' && env[0] <= '9' && env[1] == 0)
        pdc_set_compresslevel(p->out, env[0] - '0');
    else
        pdc_logg_warning(pdc, 1106, "VELLOXCOMPRESS", env, nullptr, nullptr);
    pdc_free_tmp(pdc, env);
}

// ---- options --------------------------------------------------------------------------------------

static int get_keyword_opt(pdc_option_result *r, const char *name, int *value)
{
    // Callers pass a field that already holds its default and rely on it staying unchanged when
    // the option is absent. The result tells whether the option was given, which the value alone
    // cannot show.
    return pdc_get_optvalues(name, r, value, nullptr);
}

// A password option into `held` (its earlier value wiped); the parsed value is wiped in
// the result, whose memory goes back to the allocator with the call. Raises 1000.
static void take_secret_opt(pdc_core *pdc, pdc_option_result *r, const char *name, char *&held)
{
    char **values = nullptr;
    if (!pdc_get_optvalues(name, r, nullptr, &values))
        return;
    // The copy is made before anything is destroyed: if the allocation raises, `held` still has
    // its old, valid password.
    char *copy = pdc_strdup(pdc, values[0]);
    pdc_wipe(values[0], strlen(values[0]));
    free_secret(pdc, held);
    held = copy;
}

static char *get_string_opt(pdc_core *pdc, pdc_option_result *r, const char *name)
{
    char **values = nullptr;
    if (!pdc_get_optvalues(name, r, nullptr, &values))
        return nullptr;
    // The caller owns the copy and has to free it. Null stands for an absent option, which keeps
    // it apart from an option given with an empty text.
    return pdc_strdup(pdc, values[0]);
}

// Reads the begin options into the record, in the order that gives the checks their
// meaning. Raises the option errors.
static void read_begin_options(PDF *p, pdf_document *doc, pdc_option_result *r, int callback,
                               int *createoutput)
{
    pdc_core *pdc = p->pdc;
    pdc_bool flag;
    if (pdc_get_optvalues("createlorv", r, &flag, nullptr))
        doc->createlorv = flag;
    // Goes to the caller's variable and not to the record; begin_common stores it after the whole
    // list has been read.
    if (pdc_get_optvalues("createoutput", r, &flag, nullptr))
        *createoutput = flag;
    if (pdc_get_optvalues("linearize", r, &flag, nullptr))
        doc->linearize = flag;
    if (pdc_get_optvalues("optimize", r, &flag, nullptr))
        doc->optimize = flag;
    // both only steer the first pass of linearize and optimize
    bool twopass = doc->linearize || doc->optimize;
    if (pdc_get_optvalues("inmemory", r, &flag, nullptr))
    {
        doc->inmemory = flag;
        if (!twopass)
            pdc_warning(pdc, 1430, "inmemory", nullptr, nullptr, nullptr);
    }
    // An existing record may carry a directory from an earlier begin, and it must not apply to
    // this document.
    free_text(pdc, doc->tempdirname);
    doc->tempdirname = nullptr;
    // Only asks whether the option is present. The text is copied further down, and only if two
    // passes will use it.
    if (pdc_get_optvalues("tempdirname", r, nullptr, nullptr))
    {
        if (twopass)
            doc->tempdirname = get_string_opt(pdc, r, "tempdirname");
        else
            pdc_warning(pdc, 1430, "tempdirname", nullptr, nullptr, nullptr);
    }
    // The four standards are read ahead of the rest because the checks on "compatibility",
    // "attachmentpassword", "permissions", "structuretype" and "usestransparency" below look at
    // their levels. Moving them down would let those checks see 0.
    get_keyword_opt(r, "pdfa", &doc->pdfa);
    get_keyword_opt(r, "pdfua", &doc->pdfua);
    get_keyword_opt(r, "pdfvt", &doc->pdfvt);
    get_keyword_opt(r, "pdfx", &doc->pdfx);

    // An explicit version next to a standard is not an error here: one warning is logged per
    // claimed standard, and pdf_resolve_standards runs later in begin_common with both in hand.
    if (get_keyword_opt(r, "compatibility", &doc->compatibility))
    {
        static const char *const standards[] = {"pdfa", "pdfua", "pdfx", "pdfvt"};
        const int levels[] = {doc->pdfa, doc->pdfua, doc->pdfx, doc->pdfvt};
        for (int i = 0; i < 4; ++i)
            if (levels[i] != 0)
                pdc_logg_warning(pdc, 1436, "compatibility", standards[i], nullptr, nullptr);
    }
    get_keyword_opt(r, "flush", &doc->flush);

    char **words = nullptr;
    int n = pdc_get_optvalues("objectstreams", r, nullptr, &words);
    // The table allows an empty list, which gives no words and so keeps the default mask instead
    // of turning object streams off; "none" does that.
    if (n > 0)
    {
        const char *bad = nullptr;
        if (!objstm_mask(words, n, &doc->objectstreams, &bad))
            pdc_error(pdc, 1414, "objectstreams", bad, nullptr, nullptr);
        // the version gate reads the version the same list asks for
        if (doc->objectstreams != 0 && doc->compatibility < 150)
            pdc_error(pdc, 1432, "objectstreams", pdc_get_pdfversion(doc->compatibility), nullptr,
                      nullptr);
    }

    char **lang = nullptr;
    if (pdc_get_optvalues("lang", r, nullptr, &lang))
    {
        // Records that the option was present, since an empty language text looks the same as an
        // absent one in the array.
        doc->lang_given = 1;
        // strncpy writes no terminator when the source fills the space, hence the explicit one
        // that follows.
        strncpy(doc->lang, lang[0], sizeof doc->lang - 1);
        doc->lang[sizeof doc->lang - 1] = 0;
    }

    // The two document passwords are taken first because the test for the attachment password
    // depends on whether either of them is held.
    get_keyword_opt(r, "passwordencoding", &doc->passwordencoding);
    take_secret_opt(pdc, r, "masterpassword", doc->masterpassword);
    take_secret_opt(pdc, r, "userpassword", doc->userpassword);
    // an attachment password counts only without the document's own passwords
    if (doc->masterpassword == nullptr && doc->userpassword == nullptr &&
        pdc_get_optvalues("attachmentpassword", r, nullptr, nullptr))
    {
        // PDF/A levels 3 to 5 and 6 to 8 refuse this password with an error of their own each. The
        // check comes before the password is taken into the record.
        if (doc->pdfa >= 3 && doc->pdfa <= 5)
            pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED_PDFA2, "attachmentpassword", nullptr,
                      nullptr, nullptr);
        if (doc->pdfa >= 6 && doc->pdfa <= 8)
            pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED_PDFA3, "attachmentpassword", nullptr,
                      nullptr, nullptr);
        take_secret_opt(pdc, r, "attachmentpassword", doc->attachmentpassword);
    }
    // Covers the case where the document has its own passwords and the attachment password was
    // passed over: its text is still in the parsed result and is wiped although nothing uses it.
    char **ignored = nullptr;
    if (pdc_get_optvalues("attachmentpassword", r, nullptr, &ignored))
        pdc_wipe(ignored[0], strlen(ignored[0]));
    // Only a value of true conflicts, so "linearize false" together with an attachment password is
    // accepted.
    pdc_bool lin = pdc_false;
    if (doc->attachmentpassword != nullptr &&
        ((pdc_get_optvalues("linearize", r, &lin, nullptr) && lin) ||
         (pdc_get_optvalues("optimize", r, &lin, nullptr) && lin)))
        pdc_error(pdc, PDF_E_DOC_OPTIMIZATION_LINEARIZATION_NOT, nullptr, nullptr, nullptr, nullptr);

    if (get_keyword_opt(r, "permissions", &doc->permissions))
    {
        // The bit is tested in the combined value, so it is found wherever "noaccessible" stands
        // in the list.
        if (doc->pdfua == 1 && (doc->permissions & PDC_PERM_NOACCESSIBLE))
            pdc_error(pdc, PDF_E_PDFUA_KEYWORD_NOACCESSIBLE_NOT, nullptr, nullptr, nullptr,
                      nullptr);
        free_text(pdc, doc->permissions_text);
        // This call works on the option that was looked up last, so no other option may be read
        // between the lookup of "permissions" and here.
        doc->permissions_text = static_cast<char *>(pdc_save_lastopt(r, PDC_SAVE_VALUETEXT));
    }
    (void) callback;

    if (pdc_get_optvalues("tagged", r, &flag, nullptr))
        doc->tagged = flag;
    get_keyword_opt(r, "checktags", &doc->checktags);
    // Giving the option at all requires PDF/UA, even with "weak", which equals the default of 0.
    if (get_keyword_opt(r, "structuretype", &doc->structuretype) && doc->pdfua == 0)
        pdc_error(pdc, PDF_E_PDFUA_OPTION_REQUIRES, "structuretype", nullptr, nullptr, nullptr);

    if (pdc_get_optvalues("usestransparency", r, &flag, nullptr))
    {
        doc->usestransparency = flag;
        // Outside PDF/VT either value is refused. Within it only true can clash, namely with PDF/A
        // levels 1 and 2.
        if (doc->pdfvt == 0)
            pdc_error(pdc, PDF_E_PDFVT_OPTION_ALLOWED_PDFVT1, "usestransparency", nullptr, nullptr,
                      nullptr);
        if (flag && (doc->pdfa == 1 || doc->pdfa == 2))
            pdc_error(pdc, PDF_E_PDFVT_OPTION_USESTRANSPARENCY_TRUE, nullptr, nullptr, nullptr,
                      nullptr);
    }
    if (pdc_get_optvalues("removefragments", r, &flag, nullptr))
        doc->removefragments = flag;
    // Written straight into the output settings, which pdc_outctl_init filled when the record was
    // made, so an absent option keeps that default.
    if (pdc_get_optvalues("limitcheck", r, &flag, nullptr))
        doc->oc.limitcheck = flag;
}

// The shared options but the attachments; what they refuse is raised (1432 among others).
static void set_shared_options(PDF *p, pdc_option_result *r, int labelcontext)
{
    // Serves the begin of a document with a label context of -1, and pdf_set_document_options with
    // the context its caller gives. The gates read p->compatibility, so pdf_resolve_standards must
    // have run.
    pdc_core *pdc = p->pdc;
    pdf_document *doc = p->document;

    char **labels = nullptr;
    int n = pdc_get_optvalues("labels", r, nullptr, &labels);
    // Each label is an option list of its own and they are handled in the order given. When the
    // option is absent the loop does not run.
    for (int i = 0; i < n; ++i)
        pdf_parse_pagelabel_optlist(p, labels[i], labelcontext);

    // The two gates differ: at 150 "layers" passes while "attachments" raises 1432, and at 160
    // both pass.
    if (get_keyword_opt(r, "openmode", &doc->openmode))
    {
        if (doc->openmode == 6 && p->compatibility < 150)
            pdc_error(pdc, 1432, "openmode=layers", pdc_get_pdfversion(p->compatibility), nullptr,
                      nullptr);
        if (doc->openmode == 5 && p->compatibility < 160)
            pdc_error(pdc, 1432, "openmode=attachments", pdc_get_pdfversion(p->compatibility),
                      nullptr, nullptr);
    }
    // Only the codes 5 and 6 need 150; the message names the one that was asked for.
    if (get_keyword_opt(r, "pagelayout", &doc->pagelayout) && p->compatibility < 150 &&
        (doc->pagelayout == 5 || doc->pagelayout == 6))
        pdc_error(pdc, 1432, doc->pagelayout == 5 ? "pagelayout=TwoPageLeft" : "pagelayout=TwoPageRight",
                  pdc_get_pdfversion(p->compatibility), nullptr, nullptr);

    // The new text is copied before the old one is freed, so a failed allocation leaves the
    // earlier value in place.
    char *uri = get_string_opt(pdc, r, "uri");
    if (uri != nullptr)
    {
        free_text(pdc, doc->uri);
        doc->uri = uri;
    }
    pdf_set_navigation_options(p, r);
    char **action = nullptr;
    if (pdc_get_optvalues("action", r, nullptr, &action))
        pdf_doc_interactive_service(p)->set_document_action(p, action[0]);
    pdc_bool flag;
    // the version gates read the version resolved for this document
    char *metadata = pdc_get_opt_utf8string("metadata", r, 0);
    // An empty metadata text counts as absent, and "autoxmp" is then looked at. With a real text
    // "autoxmp" is not read at all, because XMP output is switched on regardless.
    if (metadata != nullptr && *metadata != 0)
    {
        if (p->compatibility < 140)
            pdc_error(pdc, 1432, "metadata", pdc_get_pdfversion(p->compatibility), nullptr,
                      nullptr);
        pdf_set_doc_metadata_option(p, metadata);
        doc->autoxmp = 1;
        doc->moddate = 1;
    }
    else if (pdc_get_optvalues("autoxmp", r, &flag, nullptr))
    {
        // The gate applies to the presence of the option, so "autoxmp false" is refused below 140
        // as well.
        if (p->compatibility < 140)
            pdc_error(pdc, 1432, "autoxmp", pdc_get_pdfversion(p->compatibility), nullptr,
                      nullptr);
        // a standard identified in XMP keeps its metadata
        doc->autoxmp = flag || pdf_standards_need_xmp(p);
    }
    if (doc->autoxmp)
        doc->moddate = 1;
    // Read last so that an explicit value overrides what XMP output implied: "autoxmp true moddate
    // false" ends with moddate 0.
    if (pdc_get_optvalues("moddate", r, &flag, nullptr))
        doc->moddate = flag;
}

int pdf_set_document_options(PDF *p, pdc_option_result *r, int labelcontext)
{
    // begin_common does not use this function but calls the two halves itself, since it treats a
    // version error from the shared options differently from one raised by the attachments.
    set_shared_options(p, r, labelcontext);
    return pdf_doc_assocfiles_service(p)->document_options(p, r) ? 1 : 0;
}

// ---- output ---------------------------------------------------------------------------------------

// The client's write procedure as the output calls it, with its trace.
static size_t writeproc_wrapper(pdc_output *out, void *data, size_t size)
{
    // The output only knows its opaque pointer, which is the PDF object that open_document passed
    // to pdc_init_output.
    PDF *p = static_cast<PDF *>(pdc_get_output_opaque(out));
    int begin = pdf_begin_client_proc(p);
    size_t n = (*p->document->writeproc)(p, data, size);
    // When the end of the client call reports failure, 0 bytes are returned whatever the procedure
    // claimed, so the output cannot take the data as written.
    if (!pdf_end_client_proc(p, begin))
        return 0;
    pdc_logg_cond(p->pdc, 1, trc_api, "/* writeproc(data[%p], %zu)[%zu] */\n", data, size, n);
    return n;
}

// Feeds the digest the file identifier is made of. Test-run mode fixes it, except in an
// encrypted document, whose file key depends on it.
static void feed_digest(PDF *p, pdf_document *doc, int encrypted)
{
    pdc_output *out = p->out;
    pdc_core *pdc = p->pdc;
    // Must be finished before open_document initialises the output, because the file key of an
    // encrypted document is derived from this digest.
    pdc_init_digest(out);
    if (pdc->ptfrun)
    {
        pdc_update_digest(out, ptfrun_seed, sizeof ptfrun_seed);
    }
    else
    {
        // The bytes of the pointer or procedure address go in, not the content of a file; a file
        // name contributes its characters. The address of the PDF object follows, so documents
        // without a destination have input too.
        if (doc->fp != nullptr)
            pdc_update_digest(out, &doc->fp, sizeof doc->fp);
        else if (doc->writeproc != nullptr)
            pdc_update_digest(out, &doc->writeproc, sizeof doc->writeproc);
        else if (doc->filename != nullptr)
            pdc_update_digest(out, doc->filename, strlen(doc->filename));
        pdc_update_digest(out, &p, sizeof p);
    }
    if (doc->permissions_text != nullptr)
        pdc_update_digest(out, doc->permissions_text, strlen(doc->permissions_text));
    // The fixed seed would make the file key predictable, so 16 random bytes are mixed in.
    // Encrypted documents therefore differ between test runs while plain ones do not.
    if (encrypted && pdc->ptfrun)
    {
        pdc_byte rnd[16];
        pdc_get_random_bytes(pdc, rnd, sizeof rnd);
        pdc_update_digest(out, rnd, sizeof rnd);
    }
    pdc_finish_digest(out, !pdc->ptfrun);
}

static void fill_output_settings(PDF *p, pdf_document *doc, int createoutput)
{
    pdc_outctl *oc = &doc->oc;
    oc->nooutput = !createoutput;
    oc->flush = doc->flush;
    // Takes the flags from the PDF object and not the mask in the record, because begin_common has
    // cleared the former for versions below 150.
    oc->objstm_kinds = p->objstm_flags;
    oc->pdfa = p->pdfa;
    oc->pdfx[0] = p->pdfx;
    oc->pdfx[1] = p->pdfx_sublevel;
    oc->pdfx[2] = p->pdfx_edition;
    // Name and procedure are reset before exactly one destination is chosen. A client FILE goes
    // before a write procedure, and that before a file name; with "createlorv" the name stays in
    // the record and is not passed on as the output file.
    oc->filename = nullptr;
    oc->writeproc = nullptr;
    if (doc->fp != nullptr)
    {
        oc->fp = doc->fp;
        // Marks the FILE as the client's, which keeps pdf_delete_document from closing it and
        // open_document from recording it as a created file.
        oc->fp_owned = 0;
    }
    else if (doc->writeproc != nullptr)
        oc->writeproc = writeproc_wrapper;
    else if (doc->filename != nullptr && !doc->createlorv)
        oc->filename = doc->filename;
    else
        oc->filename = "";
    if (doc->passwordencoding != -9)
        oc->passwordencoding = doc->passwordencoding;
    // An empty attachment password does not count, and the document's own password fields are then
    // used.
    doc->attachmentsonly = doc->attachmentpassword != nullptr && *doc->attachmentpassword != 0;
    oc->attachmentsonly = doc->attachmentsonly;
    // These are the record's own strings and not copies, which is why begin_common clears the
    // pointers before it frees the passwords. In the attachments-only case one password serves as
    // both user and master password, with no permission bits.
    oc->userpassword = doc->attachmentsonly ? doc->attachmentpassword : doc->userpassword;
    oc->masterpassword = doc->attachmentsonly ? doc->attachmentpassword : doc->masterpassword;
    oc->permissions = doc->attachmentsonly ? 0 : doc->permissions & ~PDC_PERM_PLAINMETADATA;
    // The plain metadata bit travels in a field of its own, having been masked out of the
    // permissions above; it is honoured in the attachments-only case too.
    if (doc->permissions & PDC_PERM_PLAINMETADATA)
    {
        doc->plainmetadata = 1;
        oc->plainmetadata = 1;
    }
    // Kept in the state of the library object because pdf__get_buffer needs it after the document
    // record is gone: with a destination of its own, there is no buffer to fetch.
    pdf_doc_state_of(p)->doc_destination = doc->fp != nullptr || doc->writeproc != nullptr ||
                         (doc->filename != nullptr && !doc->createlorv);
    // what an earlier linearized or optimized document left for PDF_get_buffer ends here
    pdf_cleanup_linearization(p, 1);
    // the document is written twice: this pass goes to memory or a temporary file
    if (createoutput && (doc->linearize || doc->optimize))
        pdf_begin_linearization(p, oc, doc->userpassword, doc->inmemory, doc->tempdirname);
}

// A claimed standard whose files need tagged PDF, which this build cannot write: the
// PDF/A levels of conformance A and PDF/UA.
// The steps after the options that take the failure path: output and per-document
// states. Raises what opening and initialising the output raise.
static void open_document(PDF *p, pdf_document *doc, int createoutput)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    if (createoutput && !pdc_open_outputfile(pdc, &doc->oc))
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Noted before pdc_init_output, which can take over the FILE. fail_begin and
    // pdf_delete_document need to know later whether the file on disk came from this begin.
    doc->file_created = doc->oc.fp_owned;
    pdc_init_output(p, out, p->compatibility, &doc->oc, nullptr);
    if (pdf_doc_state_of(p)->linstate != nullptr)
        pdf_keep_linearization_crypt(p);
    apply_compress_env(p);
    // Follows the environment override on purpose: when nothing is written, level 0 wins over any
    // "VELLOXCOMPRESS" value.
    if (!createoutput)
        pdc_set_compresslevel(out, 0);
    if (p->objstm_flags & ~PDC_OBJSTM_XREF)
    {
        doc->cosbuf = pdc_cos_newbuf(out, 40000);
        p->objstm_buffer = doc->cosbuf;
        // From here on objects go to the buffer by default, as after pdf_reset_output_channel.
        pdc__channel_push_cos(out, doc->cosbuf);
    }
    // A module's create may raise, for example 1439 for a module without a registered row; the
    // begin then fails and fail_begin undoes it.
    pdf_run_module_create(p);
    if (p->compatibility < 170)
    {
        // At 170 and above no such object is written and procset_id keeps its -1.
        doc->procset_id = pdc_begin_obj(out, 0);
        pdc_puts(out, "[/PDF/ImageB/ImageC/ImageI/Text]\n");
        pdc_end_obj(out);
    }
    pdf_reserve_first_pnode_id(p);
}

// The role map of the option "rolemap", its texts in the list's hypertext encoding.
static void set_rolemap(PDF *p, pdc_option_result *r)
{
    // Without an option list there is no parse result and so no role map to read.
    if (r == nullptr)
        return;
    int codepage = 0;
    int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
    char **entries = nullptr;
    int n = pdf_get_opt_textlist(p, "rolemap", r, enc, codepage, nullptr, &entries, 0);
    if (n > 0)
        pdf_doc_tagging_service(p)->set_rolemap(p, "rolemap", n, entries);
}

// Frees the record after a failed begin; a destination that the output took over is
// closed (and a file it created removed) as well.
static void fail_begin(PDF *p)
{
    pdf_document *doc = p->document;
    // The output is aborted before the file is removed, so that nothing holds it open any more.
    pdc_abort_output(p->out);
    // A null fp means the output took the file over, so it is removed here. Otherwise
    // pdf_delete_document closes and removes it, and the two tests together make sure just one of
    // them does.
    if (doc->file_created && doc->oc.fp == nullptr)
        pdc_remove_file(p->pdc, doc->filename);
    pdf_cleanup_linearization(p, 1);
    pdf_delete_document(p);
}

// The begin shared by both entries. Returns 1, or -1 under the error policy "return".
static int begin_common(PDF *p, const char *optlist, int callback)
{
    pdc_core *pdc = p->pdc;
    pdf_document *volatile doc = pdf_init_get_document(p);
    // Called without a list to get the policy in force, so that it is defined when the client
    // gives no options; the option "errorpolicy" replaces it below.
    int errpol = pdf_get_errorpolicy(p, nullptr, 0);
    int createoutput = 1;
    const char **groups = nullptr;
    int ngroups = 0;
    pdc_option_result *r = nullptr;

    if (optlist != nullptr && *optlist != 0)
    {
        r = pdc_parse_optionlist(pdc, optlist, begin_document_options, pdc_true);
        // the parser's working copy of the list holds the last value it read, a password
        // too: it is needed no longer
        pdc_wipe(r->buffer, strlen(optlist));
        errpol = pdf_get_errorpolicy(p, r, 0);
        read_begin_options(p, doc, r, callback, &createoutput);
        char **names = nullptr;
        // The names stay in the memory of the parse result, which pdf_init_pages reads further
        // down.
        ngroups = pdc_get_optvalues("groups", r, nullptr, &names);
        groups = const_cast<const char **>(names);
    }
    doc->createoutput = createoutput;
    // The option needs a file name as the only destination. With a FILE, a write procedure or no
    // name it is dropped with a warning and the begin goes on.
    if (doc->createlorv && createoutput && (doc->filename == nullptr || doc->fp != nullptr ||
                                            doc->writeproc != nullptr))
    {
        pdc_logg_warning(pdc, 1430, "createlorv", nullptr, nullptr, nullptr);
        doc->createlorv = 0;
    }
    // Without output the client's FILE and procedure are forgotten, so neither is ever touched,
    // and fill_output_settings finds no such destination.
    if (!createoutput)
    {
        doc->createlorv = 0;
        doc->objectstreams = 0;
        doc->writeproc = nullptr;
        doc->fp = nullptr;
    }
    int encrypted = pdc_is_encrypt_requested(doc->userpassword, doc->masterpassword,
                                             doc->attachmentpassword, doc->permissions);
    // The version is raised before it is copied to the PDF object and the core, so the standards
    // and all later gates see the higher one.
    if (encrypted && doc->compatibility < 140)
        doc->compatibility = 140;
    apply_objstm_env(p, doc);

    p->compatibility = doc->compatibility;
    pdc->compatibility = doc->compatibility;
    p->objstm_flags = doc->objectstreams;
    p->flush = doc->flush;
    pdf_resolve_standards(p);
    // Has to follow pdf_resolve_standards, which works on p->compatibility. For example, a
    // document at 140 that gives no "objectstreams" still has the default mask, and loses it here
    // without an error.
    if (p->compatibility < 150)
        p->objstm_flags = 0;
    pdc_check_permissions(pdc, p->compatibility, doc->permissions);
    if (doc->tagged && p->compatibility < 140)
    {
        pdc_error(pdc, 1432, "tagged", pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
        return -1;
    }
    pdf_doc_tagging_service(p)->begin_document(p, doc->tagged, doc->checktags);
    // an unusable part tree is an error of the request: it reaches the client whatever the
    // error policy
    pdf_dp_begin_document(p, r);

    int ok = 0;
    // an option the document's version cannot have is an error of the request, raised
    // whatever the policy, as the option parser's own version gates are
    volatile int request = 0;
    // Errors raised above this point go straight to the client. Those raised inside the block come
    // back here, where the record is freed and the error policy decides between -1 and raising
    // again.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_init_pages(p, groups, ngroups);
        if (r != nullptr)
        {
            // Marks that an error now comes from the shared options. The variable is volatile
            // because it changes after setjmp and is read again after the jump.
            request = 1;
            set_shared_options(p, r, -1);
            request = 0;
            pdf_doc_assocfiles_service(p)->document_options(p, r);
        }
        // Comes after the options, which may have supplied the client's metadata and switched XMP
        // output on.
        pdf_doc_metadata_begin(p);
        feed_digest(p, doc, encrypted);
        fill_output_settings(p, doc, createoutput);
        open_document(p, doc, createoutput);
        // the file key is made: the passwords are needed no longer
        doc->oc.userpassword = nullptr;
        // The output settings share these strings with the record, so the pointers are cleared
        // before the strings are freed.
        doc->oc.masterpassword = nullptr;
        free_secret(pdc, doc->masterpassword);
        free_secret(pdc, doc->userpassword);
        free_secret(pdc, doc->attachmentpassword);
        set_rolemap(p, r);
        pdc_exit_try(pdc);
        ok = 1;
    }
    if (!ok && pdc_catch_intern(pdc))
    {
        // Frees the record, so `doc` is dangling from here on; the decision below uses only local
        // variables and the error kept by the core.
        fail_begin(p);
        if (callback)
        {
            // with no document record the callback form stays in object scope
        }
        // A version error of the shared options is raised even under the policy "return". The same
        // number from another step, such as the attachment options, follows the policy.
        if (errpol != 0 || (request && pdc_get_errnum(pdc) == 1432))
            pdc_rethrow(pdc);
        return -1;
    }
    // The document scope is entered only after everything succeeded, so a failed begin leaves the
    // scope stack as it was.
    pdf_push_state(p, pdf_state_document);
    pdf_push_document_ppt(p);
    char **tag = nullptr;
    // The document's item is opened once the document scope and its content state exist. Its id
    // stays in the record, where -1 means there is no such item.
    if (r != nullptr && pdc_get_optvalues("tag", r, nullptr, &tag))
        doc->tag_item = pdf_doc_tagging_service(p)->begin_item(p, "", tag[0]);
    return 1;
}

static void count_document(PDF *p)
{
    // Called only when the begin returned 1, so failed attempts do not use up a number.
    p->doc_count++;
    if (!p->pdc->smokerun)
        pdc_logg_cond(p->pdc, 1, trc_api, "[Begin document #%d]\n", p->doc_count);
}

int pdf__begin_document(PDF *p, const char *filename, int len, const char *optlist)
{
    pdf_document *doc = pdf_init_get_document(p);
    // A record left from before may name another destination. All three kinds are reset, so only
    // the one passed now is in effect.
    free_text(p->pdc, doc->filename);
    doc->fp = nullptr;
    doc->writeproc = nullptr;
    // A length of -1 says that `filename` is really a FILE pointer, which must not be read as
    // text. A null or empty name sets no destination, and the document is then fetched with
    // pdf__get_buffer.
    if (len == -1)
        doc->fp = reinterpret_cast<FILE *>(const_cast<char *>(filename));
    else if (filename != nullptr && *filename != 0)
        doc->filename = pdc_strdup(p->pdc, filename);
    int retval = begin_common(p, optlist, 0);
    if (retval == 1)
        count_document(p);
    return retval;
}

int pdf__begin_document_callback(PDF *p, pdf_writeproc writeproc, const char *optlist)
{
    // Checked before a record is made, so a refused call leaves no trace in the object.
    if (writeproc == nullptr)
    {
        pdc_error(p->pdc, 1100, "writeproc", nullptr, nullptr, nullptr);
        return -1;
    }
    pdf_document *doc = pdf_init_get_document(p);
    // The name is cleared along with the FILE, because fill_output_settings would prefer a FILE to
    // the procedure.
    free_text(p->pdc, doc->filename);
    doc->fp = nullptr;
    doc->writeproc = writeproc;
    int retval = begin_common(p, optlist, 1);
    if (retval == 1)
        count_document(p);
    return retval;
}

const char *pdf__get_buffer(PDF *p, long *size, int fromapi)
{
    *size = 0;
    // the memory of such a document is handed to the virtual file at its end
    if (fromapi && p->document != nullptr && p->document->createlorv &&
        pdf_get_state(p) != pdf_state_object)
    {
        pdc_error(p->pdc, PDF_E_DOC_NOT_FETCH_BUFFER_CREATING, nullptr, nullptr, nullptr,
                  nullptr);
        return nullptr;
    }
    // a linearized or optimized file exists only once the document has ended
    const pdf_doc_state *ds = p->doc_state;
    // Internal callers with `fromapi` 0 skip this test and the one above, but not the destination
    // test that follows.
    if (fromapi && ds != nullptr && ds->linstate != nullptr && pdf_get_state(p) != pdf_state_object)
    {
        pdc_error(p->pdc, PDF_E_DOC_NOT_FETCH_BUFFER_BEFORE, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    if (ds != nullptr && ds->doc_destination)
    {
        pdc_error(p->pdc, 1052, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    // A finished two-pass document has its result apart from the output's buffer, so it is asked
    // for first; null means an ordinary document.
    const char *result = pdf_linearization_result(p, size);
    if (result != nullptr)
        return result;
    pdc_off_t len = 0;
    const char *data = pdc_get_buffer(p->out, &len);
    *size = static_cast<long>(len);
    return data;
}

pdc_bool pdf_get_removefragments(PDF *p)
{
    return p->document != nullptr && p->document->removefragments;
}
