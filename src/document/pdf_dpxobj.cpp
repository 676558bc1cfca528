// PDF/VT properties of XObjects: the scope, environment and identifier a print workflow caches
// them by, and the check at release that the declared scope matches how the XObject was used.
#include "document/pdf_dpxobj.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "document/pdf_docparts.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

// Gives each XObject of a PDF/VT document a record that starts with its options and then gathers
// its placements. Parsing checks the options first and stores them afterwards, replacing what an
// earlier call stored. Each counted placement updates the use and record counters, and the scope
// check at release compares them with the declared scope. The identifier is the given xid if there
// is one, else the one from the digest unless that was switched off; the writer and the getter
// follow the same choice. The functions working on a record accept null, so callers need no PDF/VT
// test of their own.
struct pdf_dp_xobjext_info
{
    int lastrecord;  // object of the recipient-record part of the last placement, -1 none
    int usecount;    // placements
    int recordcount; // recipient records placed in (changes of part)
    int digestxid;   // the identifier may come from the content digest
    char *xid;       // the "xid" suboption, owned, null none
    pdc_vt_xobj_properties *vtprops;
    pdc_MD5_CTX md5; // the digest being gathered
};
static_assert(std::is_trivially_destructible_v<pdf_dp_xobjext_info>);

// The value goes unchanged from the keyword list into the properties and comes back in the scope
// check, so the list, this enumeration and the switch there must agree. Zero is what a record gets
// when no scope is given.
enum
{
    vt_scope_unknown = 0,
    vt_scope_singleuse = 1,
    vt_scope_record = 2,
    vt_scope_file = 3,
    vt_scope_stream = 4,
    vt_scope_global = 5
};

static const pdc_keyword_entry pdf_pdfvtscope_keylist[] = {
    {"unknown", vt_scope_unknown},  {"singleuse", vt_scope_singleuse},
    {"record", vt_scope_record},    {"file", vt_scope_file},
    {"stream", vt_scope_stream},    {"global", vt_scope_global},
    {nullptr, 0}};

static constexpr pdc_option_def pdf_xobj_options[] = {
    {"scope", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_pdfvtscope_keylist, 0},
    {"environment", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"xid", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_xobj_options));

pdf_dp_xobjext_info *pdf_dp_new_xobjext_info(PDF *p)
{
    // The output is needed as well, because the properties are created with it.
    if (p->pdfvt == 0 || p->out == nullptr)
        return nullptr;
    pdc_core *pdc = p->pdc;
    pdc_try_room(pdc);
    pdf_dp_xobjext_info *volatile rec = static_cast<pdf_dp_xobjext_info *>(
        pdc_calloc(pdc, sizeof(pdf_dp_xobjext_info), "pdf_dp_new_xobjext_info"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The zeroed memory does not fit these two fields: 0 could be a part's object number, and
        // the digest identifier is on unless pdf_dp_xobjext_clear turns it off.
        rec->lastrecord = -1;
        rec->digestxid = 1;
        pdc_MD5_Init(&rec->md5);
        rec->vtprops = pdc_vt_xobj_properties_new(p->out);
    }
    // If the properties could not be made, the record has no other owner yet and is freed before
    // the error is passed on.
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, rec);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return rec;
}

// Stores the parsed values into `rec`; frees `environment` (converted text) in any case.
static void store_options(PDF *p, pdf_dp_xobjext_info *rec, int scope, char *environment,
                          const char *xid)
{
    pdc_core *pdc = p->pdc;
    char *volatile env = environment;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The new xid is copied before the old one is freed, so a failed copy leaves the record's
        // identifier intact. A null xid removes an earlier one.
        char *copy = xid != nullptr ? pdc_strdup2(pdc, xid, strlen(xid)) : nullptr;
        pdc_free(pdc, rec->xid);
        rec->xid = copy;
        // encapsulated content does not depend on the page's transparency
        pdc_vt_xobj_properties_set(p->out, rec->vtprops, scope, env,
                                   !pdf_get_usestransparency(p));
    }
    // Freed ahead of the catch, so the converted text is released on success and on failure alike.
    pdc_free(pdc, env);
    if (pdc_catch_intern(pdc))
        pdc_rethrow(pdc);
}

void pdf_dp_parse_xobject_options(PDF *p, const char *pdfvt, int enc, int codepage, int loaded,
                                  pdf_dp_xobjext_info *rec)
{
    pdc_core *pdc = p->pdc;
    // Without the option these defaults are still stored, so a record parsed again with a null
    // `pdfvt` goes back to the unknown scope and loses its xid.
    int scope = vt_scope_unknown;
    char *environment = nullptr;
    const char *xid = nullptr;
    if (pdfvt != nullptr)
    {
        if (p->pdfvt == 0 || rec == nullptr)
        {
            pdc_error(pdc, PDF_E_PDFVT_OPTION_ALLOWED_PDFVT1, "pdfvt", nullptr, nullptr, nullptr);
            return;
        }
        pdc_option_result *r = pdc_parse_optionlist(pdc, pdfvt, pdf_xobj_options, pdc_true);
        pdc_get_optvalues("scope", r, &scope, nullptr);
        char **text = nullptr;
        if (pdc_get_optvalues("xid", r, nullptr, &text))
        {
            if (loaded)
            {
                pdc_error(pdc, PDF_E_PDFVT_XID_SUBOPTION_PDFVT, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            // The string pointer itself is kept, because `text` is reused for the environment
            // below. It still belongs to the option result, and store_options makes the record's
            // own copy.
            xid = text[0];
        }
        if (scope == vt_scope_record && !pdf_dp_has_recordlevel(p))
        {
            pdc_error(pdc, PDF_E_PDFVT_OPTION_SCOPE_RECORD, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        bool has_env = pdc_get_optvalues("environment", r, nullptr, &text) > 0;
        // These scopes reach beyond one file, so the XObject needs an environment to be known by:
        // scope=stream alone is an error, scope=file alone is not.
        if ((scope == vt_scope_stream || scope == vt_scope_global) && !has_env)
        {
            pdc_error(pdc, PDF_E_PDFVT_SCOPE_STREAM_SCOPE, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        if (has_env)
        {
            int len = 0;
            pdc_try_room(pdc);
            // The conversion comes after the checks because its result is owned here: while they
            // raise, there is nothing to free. store_options then takes over the text.
            environment = pdf_convert_hypertext(p, text[0], (int)strlen(text[0]), p->hypertextformat, enc,
                                                codepage, &len, pdc_true);
        }
    }
    // Reached with a null record only when the option was not given, so there is no environment to
    // release.
    if (rec == nullptr)
        return;
    store_options(p, rec, scope, environment, xid);
}

// Only the derived identifier is switched off; an xid given as an option is still written and
// returned.
void pdf_dp_xobjext_clear(pdf_dp_xobjext_info *rec)
{
    if (rec != nullptr)
        rec->digestxid = 0;
}

void pdf_dp_xobjext_set_encapsulated(pdf_dp_xobjext_info *rec, int flag)
{
    if (rec != nullptr)
        pdc_vt_set_encapsulated(rec->vtprops, flag);
}

int pdf_dp_xobjext_is_encapsulated(const pdf_dp_xobjext_info *rec)
{
    return rec != nullptr ? pdc_vt_get_encapsulated(rec->vtprops) : 0;
}

pdc_MD5_CTX *pdf_dp_xobjext_md5(pdf_dp_xobjext_info *rec)
{
    return rec != nullptr ? &rec->md5 : nullptr;
}

void pdf_dp_xobjext_finish_digest(pdf_dp_xobjext_info *rec, pdc_MD5_CTX *md5)
{
    if (rec != nullptr)
        pdc_vt_finish_xid(rec->vtprops, md5);
}

void pdf_dp_write_gts_xid(PDF *p, const pdf_dp_xobjext_info *rec)
{
    if (rec == nullptr)
        return;
    pdc_output *out = p->out;
    // The flag asks for the digest identifier only when no xid was given, so that the dictionary
    // gets /GTS_XID once.
    pdc_write_vt_xobj_properties(out, rec->vtprops, rec->digestxid && rec->xid == nullptr, -1);
    if (rec->xid != nullptr)
    {
        pdc_puts(out, "/GTS_XID");
        pdc_put_utf8_textstring(out, rec->xid, strlen(rec->xid));
    }
}

char *pdf_dp_get_xid(PDF *p, const pdf_dp_xobjext_info *rec)
{
    if (rec == nullptr)
        return nullptr;
    // The order must match pdf_dp_write_gts_xid, or the returned identifier would differ from the
    // one in the file.
    if (rec->xid != nullptr)
        return pdc_strdup2(p->pdc, rec->xid, strlen(rec->xid));
    if (rec->digestxid)
        return pdc_vt_get_xid(p->out, rec->vtprops);
    return nullptr;
}

void pdf_dp_free_xobjext_info(PDF *p, pdf_dp_xobjext_info *rec)
{
    if (rec == nullptr)
        return;
    pdc_free(p->pdc, rec->xid);
    // The properties are normally deleted through the output. When that is already gone, their
    // environment and the structure are freed by hand.
    if (p->out != nullptr)
        pdc_vt_xobj_properties_delete(p->out, rec->vtprops);
    else if (rec->vtprops != nullptr)
    {
        pdc_free(p->pdc, rec->vtprops->environment);
        pdc_free(p->pdc, rec->vtprops);
    }
    pdc_free(p->pdc, rec);
}

void pdf_dp_xobj_used(PDF *p, pdf_dp_xobjext_info *rec)
{
    if (rec == nullptr)
        return;
    int depth = 0;
    int record = pdf_dp_open_record_part(p, &depth);
    // A negative depth means the placement is not counted at all, not even as a use.
    if (depth < 0)
        return;
    ++rec->usecount;
    // Only the last record is remembered, so changes are counted: parts 10, 10, 12 give three uses
    // and two records, while 10, 12, 10 gives three records. A placement outside a record (-1)
    // counts as a use but keeps `lastrecord`, so 10, none, 10 is still one record.
    if (record != -1 && record != rec->lastrecord)
    {
        ++rec->recordcount;
        rec->lastrecord = record;
    }
    pdc_logg_cond(p->pdc, 3, trc_document,
                  "\tpdf_dp_xobj_used: depth %d use_count %d record_count %d\n", depth,
                  rec->usecount, rec->recordcount);
}

void pdf_dp_check_xobject_scope(PDF *p, int handle, const pdf_dp_xobjext_info *rec)
{
    if (rec == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    const char *h = pdc_errprintf(pdc, "%d", handle);
    int scope = pdc_vt_get_scope(rec->vtprops);
    // An XObject never placed gets this one warning whatever its scope, and the scope rules are
    // skipped.
    if (rec->usecount == 0)
    {
        pdc_warning(pdc, PDF_E_DPART_XOBJ_UNUSED, h, nullptr, nullptr, nullptr);
        return;
    }
    switch (scope)
    {
        case vt_scope_singleuse:
            if (rec->usecount > 1)
                pdc_error(pdc, PDF_E_DPART_XOBJ_SINGLEUSE, h, nullptr, nullptr, nullptr);
            break;
        case vt_scope_record:
            if (rec->usecount == 1)
                pdc_warning(pdc, PDF_E_DPART_XOBJ_RECORD_ONCE, h, nullptr, nullptr, nullptr);
            // Two placements in one record and a third in another give `recordcount` 2, which
            // contradicts the scope. A single placement cannot get here, since each use adds at
            // most one record.
            if (rec->recordcount >= 2)
                pdc_error(pdc, PDF_E_DPART_XOBJ_RECORD_MULTI, h, nullptr, nullptr, nullptr);
            break;
        case vt_scope_file:
            // Placed once, the file scope is wider than needed. The same holds for several uses
            // that touched a single record, which can be told only if the document has a record
            // level.
            if (rec->usecount == 1)
                pdc_warning(pdc, PDF_E_DPART_XOBJ_FILE_ONCE, h, nullptr, nullptr, nullptr);
            else if (pdf_dp_has_recordlevel(p) && rec->recordcount == 1)
                pdc_warning(pdc, PDF_E_DPART_XOBJ_FILE_RECORD, h, nullptr, nullptr, nullptr);
            break;
        // Unknown, stream and global cannot be judged from the placements counted in this
        // document.
        default:
            break;
    }
}
