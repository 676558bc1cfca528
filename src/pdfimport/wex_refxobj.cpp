// Reference XObjects: a placed page or template that refers to a page of an external PDF
// document. The target is opened (or taken from a wex document of the client) to measure its
// page and to take its file identifiers; the reference dictionary is what /Ref points to.
#include "pdfimport/pdf_wex.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_logg.h"
#include "graphics/pdf_path.h"
#include "korb/korb.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"
#include "pdfimport/wex_import.h"
#include "pdfimport/wex_intent.h"
#include "text/pdf_textline.h"
#include "xmp/pdc_xmp.h"

struct pdf_refxobj
{
    char *filename;   // host form, owned: opened as target and written as /F
    char *ufilename;  // as text (UTF-8), owned: written as /UF
    int pagenumber;   // 0-based, -1 with a page label
    char *pagelabel;  // UTF-8, owned
    pdc_byte *id[2];  // the target's file identifiers, owned, null without
    int idlen[2];
    int target;       // wex document of the client, -1 when opened here
    int boxcode;
    pdc_rectangle box;  // of the target page
    pdc_matrix matrix;  // of the target page for that box
    int fitmethod;
    double position[2]; // percentages
};
static_assert(std::is_trivially_destructible_v<pdf_refxobj>);

namespace
{

constexpr pdc_keyword_entry refxobj_usebox_keylist[] = {
    {"art", 1}, {"bleed", 2}, {"crop", 3}, {"media", 4}, {"trim", 5}, {"wexusebox", 6}, {nullptr, 0}};

// The PDF/X levels a target of a PDF/X-5 document may claim.
constexpr const char *allowed_pdfx_levels[] = {"PDF/X-1a:2001", "PDF/X-1a:2003", "PDF/X-3:2002",
                                               "PDF/X-3:2003",  "PDF/X-4",       "PDF/X-4p",
                                               "PDF/X-5g",      "PDF/X-5pg"};

constexpr const char xmpmm_ns[] = "http://ns.adobe.com/xap/1.0/mm/";

constexpr pdc_option_def pdf_refxobj_options[] = {
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"pagenumber", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"pagelabel", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"strongref", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"wexusebox", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, refxobj_usebox_keylist, 0},
    {"target", pdc_documenthandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_position_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_refxobj_options));

void init_refxobj(pdf_refxobj *r)
{
    memset(r, 0, sizeof *r);
    r->pagenumber = -1;
    r->target = -1;
    r->boxcode = wex_box_crop;
    pdc_identity_matrix(&r->matrix);
    r->fitmethod = 3; // meet
    r->position[0] = r->position[1] = 50;
}

// The page index of the target the record names, or -1 with 3502 or 3503 recorded.
int find_target_page(PDF *p, wex_korb *k, const pdf_refxobj *r, const char *fname)
{
    pdc_core *pdc = p->pdc;
    if (r->pagelabel == nullptr)
    {
        if (korb_getnum(k, "type:pages[%d]", r->pagenumber) != 0)
            return r->pagenumber;
        pdc_set_errmsg(pdc, PDF_E_REF_REFERENCED_PAGE_NUMBER,
                       pdc_errprintf(pdc, "%d", r->pagenumber + 1), fname, nullptr, nullptr);
        return -1;
    }
    if (korb_getnum(k, "type:/Root/PageLabels") != 0)
    {
        int n = (int)korb_getnum(k, "length:pages");
        for (int i = 0; i < n; ++i)
        {
            const char *label = korb_getstr(k, "pages[%d]/label", i);
            if (label != nullptr && strcmp(label, r->pagelabel) == 0)
                return i;
        }
    }
    pdc_set_errmsg(pdc, PDF_E_REF_REFERENCED_PAGE_LABEL,
                   pdc_errprintf(pdc, "%.256s", r->pagelabel), fname, nullptr, nullptr);
    return -1;
}

// Merges the target's rendition identity (document, version and rendition class of its XMP
// `target`) into `xmp` as xmpMM:RenditionOf: 1, or 0 with 3505 to 3507 recorded. Raises the
// packet errors of the merge and 1000.
int copy_rendition(PDF *p, const char *fname, pdc_xmp *target, pdc_xmp *xmp)
{
    pdc_core *pdc = p->pdc;
    static const char *const names[3] = {"DocumentID", "VersionID", "RenditionClass"};
    static const int errors[3] = {PDF_E_REF_XMPMM_DOCUMENTID_NOT, PDF_E_REF_XMPMM_VERSIONID_NOT,
                                  PDF_E_REF_XMPMM_RENDITIONCLASS_NOT};
    static const char *const refs[3] = {"documentID", "versionID", "renditionClass"};
    const char *values[3];
    size_t size = 512;
    for (int i = 0; i < 3; ++i)
    {
        values[i] = pdc_xmp_get_node_value(target, names[i], xmpmm_ns);
        if (values[i] == nullptr)
        {
            pdc_set_errmsg(pdc, errors[i], fname, nullptr, nullptr, nullptr);
            return 0;
        }
        size += strlen(values[i]);
    }
    char *frag = (char *)pdc_malloc_tmp(pdc, size, "pdf_refxobj_copy_rendition", nullptr, nullptr);
    char *w = frag;
    w += sprintf(w, "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                    "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"%s\" "
                    "xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\">"
                    "<xmpMM:RenditionOf rdf:parseType=\"Resource\">",
                 xmpmm_ns);
    for (int i = 0; i < 3; ++i)
    {
        // parsed values keep their XML form: escaping them again would change them
        w += sprintf(w, "<stRef:%s>%s</stRef:%s>", refs[i], values[i], refs[i]);
    }
    w += sprintf(w, "</xmpMM:RenditionOf>  </rdf:Description>\n</rdf:RDF>\n");
    pdc_xmp_add_packet(xmp, PDC_XMP_ORIGIN_REFERENCE, frag, (size_t)(w - frag),
                       "pdf_refxobj_copy_rendition");
    pdc_free_tmp(pdc, frag);
    return 1;
}

// The checks of a PDF/X-5 target: its PDF/X level, its XMP and the rendition identity that
// goes into the XMP of the slot (created there when empty). 1, or 0 with 3501, 3505 to 3508
// or 3512 recorded. Raises only 1000.
int validate_pdfx5(PDF *p, wex_korb *k, const char *filename, pdc_xmp **slot, int kind)
{
    pdc_core *pdc = p->pdc;
    // a message parameter of its own: the core's formatting buffers rotate
    char fname[260];
    snprintf(fname, sizeof fname, "%s", filename);
    const char *level = korb_getstr(k, "pdfx");
    bool allowed = false;
    for (const char *a : allowed_pdfx_levels)
        allowed = allowed || (level != nullptr && strcmp(level, a) == 0);
    if (!allowed)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_TARGET_PDF_DOCUMENT_X,
                       pdc_errprintf(pdc, "%.64s", level != nullptr ? level : "none"), nullptr,
                       nullptr, nullptr);
        return 0;
    }
    if (korb_getnum(k, "type:/Root/Metadata") == korb_t_null)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_XMP_METADATA_STREAM, fname, nullptr, nullptr, nullptr);
        return 0;
    }
    int len = 0;
    const pdc_byte *data = korb_getstream(k, &len, nullptr, "/Root/Metadata");
    pdc_xmp *volatile target = nullptr;
    pdc_xmp *volatile created = nullptr;
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (*slot == nullptr)
            created = pdc_xmp_create_packet(pdc, kind, 1, 2, pdc_false);
        target = pdc_xmp_create_packet(pdc, PDC_XMP_SOURCE, 3, 0, pdc_false);
        if (data == nullptr || len <= 0)
            pdc_error(pdc, PDF_E_REF_INVALID_XMP_METADATA, fname, nullptr, nullptr, nullptr);
        else
            pdc_xmp_add_packet(target, PDC_XMP_ORIGIN_IMPORT, (const char *)data, (size_t)len,
                               fname);
        ok = copy_rendition(p, fname, target, created != nullptr ? created : *slot);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_xmp_delete(target);
        pdc_xmp_delete(created);
        pdc_check_rethrow(pdc);
        pdc_set_errmsg(pdc, PDF_E_REF_INVALID_XMP_METADATA, fname, nullptr, nullptr, nullptr);
        return 0;
    }
    pdc_xmp_delete(target);
    if (ok && created != nullptr)
        *slot = created;
    else
        pdc_xmp_delete(created);
    return ok;
}

// Measures the target page and takes the identifiers: 1, or 0 with the error recorded.
int read_target(PDF *p, pdf_refxobj *r, int doc, int opened_here, int strongref, pdc_xmp **xmp,
                int xmpkind)
{
    pdc_core *pdc = p->pdc;
    wex_korb *k = pdf_get_wex_korb(p, doc);
    wex_context *ctx = pdf_get_wex_context(p, doc);
    const wex_srcfile *sf = wex_get_srcfile(ctx);
    // a message parameter of its own: the core's formatting buffers rotate
    char fname[260];
    snprintf(fname, sizeof fname, "%.256s", wex_get_filename(ctx));
    int index = find_target_page(p, k, r, fname);
    if (index == -1)
        return 0;
    if (!pdf_wex_check_outputintent(p, doc, index + 1))
        return 0;
    // the reference names the file, not what a password or a repair made of it
    if (sf->access != 4)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_ENCRYPTED_TARGET_FILE, fname, nullptr, nullptr, nullptr);
        return 0;
    }
    if (!opened_here && sf->repair != wex_repair_none)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_TARGET_PDF_DOCUMENT_HANDLE, nullptr, nullptr, nullptr,
                       nullptr);
        return 0;
    }
    wex_page *pg = wex_find_page(ctx, index + 1);
    if (pg == nullptr)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_PAGE_NOT_FOUND, pdc_errprintf(pdc, "%d", index + 1), fname,
                       nullptr, nullptr);
        return 0;
    }
    wex_pg_box(ctx, &r->box, pg, r->boxcode);
    wex_pg_matrix(ctx, &r->matrix, pg, r->boxcode, nullptr, 0);
    pdc_logg_cond(pdc, 2, trc_image,
                  "\tReference XObject: usebox %d llx %f lly %f urx %f ury %f\n", r->boxcode,
                  r->box.llx, r->box.lly, r->box.urx, r->box.ury);
    if (!strongref)
        return 1;
    if (korb_getnum(k, "type:/ID[0]") != korb_t_string ||
        korb_getnum(k, "type:/ID[1]") != korb_t_string)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_FILE_IDENTIFIER_NOT, fname, nullptr, nullptr, nullptr);
        return 0;
    }
    for (int i = 0; i < 2; ++i)
    {
        int len = 0;
        const pdc_byte *bytes = korb_getstream(k, &len, nullptr, "/ID[%d]", i);
        r->id[i] = (pdc_byte *)pdc_malloc(pdc, len > 0 ? (size_t)len : 1, "pdf_parse_refxobj");
        if (len > 0)
            memcpy(r->id[i], bytes, (size_t)len);
        r->idlen[i] = len;
    }
    return p->pdfx != 5 || validate_pdfx5(p, k, fname, xmp, xmpkind);
}

// Reads the option values into the record; the target document is opened here unless the
// client gave one (*doc, *opened). 1, or 0 with the error recorded.
int take_options(PDF *p, pdf_refxobj *r, pdc_option_result *res, int *doc, int *opened,
                 int *strongref)
{
    pdc_core *pdc = p->pdc;
    int codepage = 0;
    int enc = pdf_get_hypertextencoding_opt(p, res, &codepage, pdc_true);
    r->filename = pdc_get_opt_filename("filename", res, 0);
    pdf_get_opt_textlist(p, "filename", res, enc, codepage, &r->ufilename, nullptr,
                         PDC_SAVE_FIRSTSTRING);
    int number = 0;
    int hasnumber = pdc_get_optvalues("pagenumber", res, &number, nullptr);
    int haslabel = pdf_get_opt_textlist(p, "pagelabel", res, enc, codepage, &r->pagelabel,
                                        nullptr, PDC_SAVE_FIRSTSTRING);
    if (hasnumber && haslabel)
    {
        pdc_set_errmsg(pdc, PDF_E_REF_OPTIONS_PAGENUMBER_PAGELABEL, nullptr, nullptr, nullptr,
                       nullptr);
        return 0;
    }
    if (!haslabel)
        r->pagenumber = hasnumber ? number - 1 : 0;
    *strongref = 1;
    pdc_get_optvalues("strongref", res, strongref, nullptr);
    int box = 6;
    if (pdc_get_optvalues("wexusebox", res, &box, nullptr) && box != 6)
        r->boxcode = box;
    // PDF/X-5 references always name the target's identifiers and its whole page
    if (p->pdfx == 5)
    {
        *strongref = 1;
        r->boxcode = wex_box_media;
    }
    pdc_get_optvalues("fitmethod", res, &r->fitmethod, nullptr);
    int npos = pdc_get_optvalues("position", res, r->position, nullptr);
    if (npos == 1)
        r->position[1] = r->position[0];
    if (npos > 0)
        pdc_get_position_values(p->pdc, r->position, 2);
    if (pdc_get_optvalues("target", res, &r->target, nullptr))
    {
        const pdf_wex *d = pdf_wexdoc_of(p, r->target);
        *doc = r->target;
        // the client's document names the file unless the option does
        if (r->filename == nullptr && d->filename != nullptr)
        {
            r->filename = pdc_strdup(pdc, d->filename);
            r->ufilename = pdc_strdup(pdc, d->filename);
        }
        if (r->filename != nullptr)
            return 1;
    }
    if (r->filename == nullptr)
    {
        pdc_set_errmsg(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return 0;
    }
    // only measured: its layers stay out of the output
    *doc = pdf__open_wex_document(p, r->filename,
                                  "repair=none errorpolicy=return uselayers=false");
    *opened = *doc != -1;
    return *opened;
}

} // namespace

int pdf_refxobj_allowed(PDF *p)
{
    if (p->pdfa != 0 || (p->pdfx >= 1 && p->pdfx <= 4) || p->pdfua == 1)
    {
        pdc_set_errmsg(p->pdc, PDF_E_REF_OPTION_REFERENCE_NOT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    return 1;
}

pdf_refxobj *pdf_parse_refxobj(PDF *p, pdc_xmp **xmp, int xmpkind, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_refxobj_options, pdc_true);
    pdc_try_room(pdc);
    pdf_refxobj *volatile r = (pdf_refxobj *)pdc_malloc(pdc, sizeof(pdf_refxobj),
                                                        "pdf_parse_refxobj");
    init_refxobj(r);
    volatile int doc = -1, opened = 0, ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int d = -1, o = 0, strongref = 1;
        ok = take_options(p, r, res, &d, &o, &strongref);
        doc = d;
        opened = o;
        if (ok)
            ok = read_target(p, r, doc, opened, strongref, xmp, xmpkind);
    }
    if (pdc_catch_intern(pdc))
    {
        if (opened)
            pdf__close_wex_document(p, doc);
        pdf_delete_refxobj(p, r);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // closing records no error: a failure's message stays
    if (opened)
        pdf__close_wex_document(p, doc);
    if (!ok)
    {
        pdf_delete_refxobj(p, r);
        return nullptr;
    }
    return r;
}

int pdf_write_refxobj(PDF *p, const pdf_refxobj *r)
{
    if (r == nullptr)
        return -1;
    pdc_output *out = p->out;
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</F<</Type/Filespec/F");
    pdf_put_pdffilename(p, r->filename);
    if (p->compatibility >= 170)
    {
        pdc_puts(out, "/UF");
        pdf_put_pdfunifilename(p, r->ufilename != nullptr ? r->ufilename : r->filename);
    }
    pdc_puts(out, ">>/Page");
    if (r->pagelabel != nullptr)
        pdf_put_hypertext(p, r->pagelabel);
    else
        pdc_printf(out, " %d", r->pagenumber);
    if (r->id[0] != nullptr)
    {
        pdc_puts(out, "/ID[");
        for (int i = 0; i < 2; ++i)
            pdc_put_hexstring(out, (const char *)r->id[i], (size_t)r->idlen[i]);
        pdc_puts(out, "]");
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    return id;
}

void pdf_refxobj_feed_digest(PDF *p, const pdf_refxobj *r, pdc_MD5_CTX *md5)
{
    if (r == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    pdc_MD5_Update_string(pdc, r->filename, md5);
    if (r->ufilename != nullptr)
        pdc_MD5_Update_string(pdc, r->ufilename, md5);
    if (r->pagelabel == nullptr)
        pdc_MD5_Update_int(r->pagenumber, md5);
    else
        pdc_MD5_Update_string(pdc, r->pagelabel, md5);
    for (int i = 0; i < 2; ++i)
        if (r->id[i] != nullptr)
            pdc_MD5_Update(md5, r->id[i], (size_t)r->idlen[i]);
}

void pdf_get_refxobj_data(PDF *p, const pdf_refxobj *r, pdc_rectangle *box, pdc_matrix *m,
                          int *fitmethod, double *position)
{
    PDC_ASSERT(p->pdc, r != nullptr && box != nullptr && m != nullptr);
    *box = r->box;
    *m = r->matrix;
    if (fitmethod != nullptr)
        *fitmethod = r->fitmethod;
    if (position != nullptr)
    {
        position[0] = r->position[0];
        position[1] = r->position[1];
    }
}

void pdf_delete_refxobj(PDF *p, pdf_refxobj *r)
{
    if (r == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    pdc_free(pdc, r->filename);
    pdc_free(pdc, r->ufilename);
    pdc_free(pdc, r->pagelabel);
    pdc_free(pdc, r->id[0]);
    pdc_free(pdc, r->id[1]);
    pdc_free(pdc, r);
}

double pdf_info_refxobj(PDF *p, int code, const pdf_refxobj *r)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, code >= 39 && code <= 47);
    if (r == nullptr)
        return code == 47 ? (pdc->hastobepos ? 0 : -1) : 0;
    pdc_vector c[5];
    pdc_rect2polyline_ext(nullptr, &r->box, c);
    if (code == 47)
    {
        int path = pdf_new_query_quad_path(p, c);
        return pdc->hastobepos ? path + 1 : path;
    }
    int i = (code - 39) / 2;
    return (code - 39) % 2 ? c[i].y : c[i].x;
}
