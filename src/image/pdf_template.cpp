// Templates: page content written once as a form XObject and placed like an image. The
// dictionary is written when the template begins, so the box, the matrix and the resources
// are objects of their own, written when it ends.
#include "image/pdf_template.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "color/pdf_tgroup.h"
#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "document/pdf_dpxobj.h"
#include "document/pdf_nametree.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_image_priv.h"
#include "attach/pdf_attach.h"
#include "document/pdf_georef.h"
#include "layers/pdf_layer.h"
#include "options/pdc_file.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "pdfimport/pdf_wex.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "metadata/pdf_metadata.h"

static constexpr pdc_option_def pdf_begin_template_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    // box and matrix are written when the template ends: numbers a PDF holds
    {"boundingbox", pdc_doublelist, 0, 4, 4, -PDC_FTOA_PDF_MAXVAL, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"transform", pdc_stringlist, 0, 2, 65535, 0.0, 65535.0, nullptr, 0},
    {"topdown", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"transparencygroup", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"OPI-1.3", pdc_stringlist, 0, 1, 1, 0.0, 32000.0, nullptr, 0},
    {"OPI-2.0", pdc_stringlist, 0, 1, 1, 0.0, 32000.0, nullptr, 0},
    {"iconname", pdc_stringlist, 0, 1, 1, 1.0, 127.0, nullptr, 0},
    {"metadata", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"layer", pdc_layerhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"georeference", pdc_stringlist, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"postscript", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    {"reference", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"pdfvt", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_begin_template_options));

// Stream flags of content streams: compressed, encrypted, built in memory.
#define TEMPLATE_STREAM_FLAGS (PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT | PDC_STREAM_INMEMORY)

static constexpr pdc_option_def pdf_postscript_options[] = {
    {"filename", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 1024.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_postscript_options));

// The PostScript file of the "postscript" option, or null; refused where the standards or
// the PDF version forbid PostScript XObjects. Raises 3304, 2703, 1004 and the option errors.
static const char *postscript_file(PDF *p, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    char **text = nullptr;
    if (pdc_get_optvalues("postscript", r, nullptr, &text) == 0)
        return nullptr;
    if (p->pdfa != 0)
        pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED, "postscript", nullptr, nullptr, nullptr);
    if (p->pdfx != 0)
        pdc_error(pdc, PDF_E_PDFX_OPTION_NOT_ALLOWED, "postscript", nullptr, nullptr, nullptr);
    // deprecated since PDF 1.4, gone in PDF 2.0
    if (p->compatibility >= 200)
        pdc_error(pdc, PDF_E_DOC_NOT_SUPPORTED_PDF, "PostScript XObjects",
                  pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
    pdc_option_result *ps = pdc_parse_optionlist(pdc, text[0], pdf_postscript_options, pdc_true);
    char **name = nullptr;
    pdc_get_optvalues("filename", ps, nullptr, &name);
    return name[0];
}

// Writes the PostScript XObject `objid` from the file of template `handle` and closes the file.
static void write_postscript(PDF *p, int objid, int handle)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdc_file *fp = pdf_image_at(p, handle)->fp;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_begin_stream_dict(out, objid, 0, TEMPLATE_STREAM_FLAGS);
        pdc_puts(out, "/Type/XObject/Subtype/PS");
        pdc_begin_stream_data(out);
        pdc_byte buf[1024];
        size_t n;
        while ((n = pdc_fread(buf, 1, sizeof buf, fp)) > 0)
            pdc_write(out, buf, n);
        pdc_end_stream_object(out, nullptr);
    }
    // the level is closed before the file: closing opens a level of its own, which would
    // take a pending raise for its own
    bool failed = pdc_catch_intern(pdc);
    pdf_image_at(p, handle)->fp = nullptr;
    pdc_fclose(fp);
    if (failed)
        pdc_rethrow(pdc);
}

// The start of a reference XObject's content: the proxy is drawn in the target page's box as
// displayed, the client's size fitted into it. The template takes the target's size.
static void begin_reference_content(PDF *p, pdf_image *img)
{
    pdc_core *pdc = p->pdc;
    pdc_rectangle tb;
    pdc_matrix tm;
    int method = 0;
    double pos[2];
    pdf_get_refxobj_data(p, img->refxobj, &tb, &tm, &method, pos);
    pdc_logg_cond(pdc, 2, trc_image, "\tReference XObject set template's BBox and Matrix\n");
    pdc_logg_cond(pdc, 3, trc_image,
                  "\t\t\ttarget bbox  =[%g,%g %g,%g]\n\t\t\ttarget matrix=[%g %g %g %g %g %g]\n",
                  tb.llx, tb.lly, tb.urx, tb.ury, tm.a, tm.b, tm.c, tm.d, tm.e, tm.f);
    pdc_rectangle B;
    pdc_rect_transform_into(&tm, &tb, &B);
    pdc_matrix inv;
    pdc_invert_matrix(pdc, &inv, &tm);
    pdf_concat_raw(p, &inv);
    double w = B.urx - B.llx, h = B.ury - B.lly;
    pdf_set_topdown_matrix(p, h);
    double W = img->width, H = img->height;
    if (W > 1e-6 && H > 1e-6 && (fabs(W - w) > 1e-6 || fabs(H - h) > 1e-6))
    {
        // the proxy drawn for W x H fills the target's box as the fit method says
        pdc_vector at = {pos[0] / 100, pos[1] / 100};
        if (pdf_get_ydirection(p) < 0)
            at.y = 1 - at.y;
        pdc_rectangle fitbox, P;
        pdc_rect_init(&fitbox, 0, 0, w, h);
        pdc_vector esize = {W, H}, scale = {1, 1};
        pdc_place_element(method, 1.0, &fitbox, &at, &esize, &at, 1, &P, &scale);
        pdc_matrix M = {scale.x, 0, 0, scale.y, P.llx, P.lly};
        pdf_concat_raw(p, &M);
    }
    img->width = w;
    img->height = h;
    pdc_rect_init(&img->fmt.tmpl.box, 0, 0, w, h);
}

// Without graphics no template is made of one.
static int no_graphics_errorpolicy(PDF *p, int)
{
    pdf_raise_missing(p, "graphics");
    return 1;
}

static char *no_graphics_metadata(PDF *p, int)
{
    pdf_raise_missing(p, "graphics");
    return nullptr;
}

static void no_graphics_digest(PDF *p, int, pdc_MD5_CTX *)
{
    pdf_raise_missing(p, "graphics");
}

static const pdf_template_graphics no_template_graphics = {
    no_graphics_errorpolicy, no_graphics_metadata, no_graphics_digest};

void pdf_set_template_graphics(PDF *p, const pdf_template_graphics *graphics)
{
    pdf_set_state_service(p, p->image_state, &pdf_image_state::graphics, graphics);
}

const pdf_template_graphics *pdf_get_template_graphics(PDF *p)
{
    const pdf_template_graphics *g = pdf_state_member(p->image_state, &pdf_image_state::graphics);
    return g != nullptr ? g : &no_template_graphics;
}

// What the size and the options of a begin ask for.
struct template_request
{
    pdc_rectangle box;
    bool have_box;
    pdc_matrix m;
    double ydir;
    const char *iconname;
    int policy;
    pdc_transgroup tgroup;
    const char *pdfvt;
    int vtenc, vtcodepage;
    const char *opi[2];
    pdc_option_result *metadata;
    const char *psfile;
    const char *optlist;  // as given
    pdc_option_result *r; // null without options
    int layer;
    const char *reference;
    int source;      // the image a template wraps, -1 none
    int graphics;    // the graphic whose template this is, -1 none
    bool graphicxmp; // the metadata is the graphic's own packet (keepxmp)
};

// The PDF/VT record, the OPI lists and the metadata packet of a new template: false with the
// error recorded when a list or the packet fails; a raise releases the template's record.
static bool template_records(PDF *p, int handle, const template_request *rq)
{
    pdc_core *pdc = p->pdc;
    volatile bool ok = true;
    char *volatile packet = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_image *img = pdf_image_at(p, handle);
        if (rq->source != -1)
        {
            // the wrapped image's record, its identifier complete, moves in one step
            pdf_image *si = pdf_image_at(p, rq->source);
            img->vtinfo = si->vtinfo;
            si->vtinfo = nullptr;
        }
        else if (rq->pdfvt != nullptr || p->pdfvt != 0)
        {
            img->vtinfo = pdf_dp_new_xobjext_info(p);
            pdf_dp_parse_xobject_options(p, rq->pdfvt, rq->vtenc, rq->vtcodepage, 0, img->vtinfo);
            pdc_MD5_CTX *md5 = pdf_dp_xobjext_md5(img->vtinfo);
            if (rq->graphics != -1 && md5 != nullptr)
            {
                // the same file loaded and templated the same way is the same XObject
                pdc_logg_cond(pdc, 2, trc_image,
                              "\tGTS_XID for graphics file will be calculated...\n");
                pdf_get_template_graphics(p)->digest(p, rq->graphics, md5);
                if (rq->r != nullptr)
                    pdc_MD5_Update_string(pdc, rq->optlist, md5);
                pdc_MD5_CTX final = *md5;
                pdf_dp_xobjext_finish_digest(img->vtinfo, &final);
            }
            else
            {
                // the content is not known when the dictionary is written: an identifier
                // only when the client gives one
                pdf_dp_xobjext_clear(img->vtinfo);
            }
        }
        for (int v = 0; v < 2; ++v)
            if (rq->opi[v] != nullptr)
                (v == 0 ? img->opi13 : img->opi20) = pdc_strdup(pdc, rq->opi[v]);
        img->errorpolicy = rq->policy;
        ok = pdf_parse_opi_optlist(p, img) != 0;
        if (ok && rq->graphicxmp)
        {
            packet = pdf_get_template_graphics(p)->metadata(p, rq->graphics);
            if (packet == nullptr)
                pdc_warning(pdc, 1430, "keepxmp", nullptr, nullptr, nullptr);
            else
            {
                // a packet the graphic brings that cannot be used costs the template nothing
                img->xmp = pdf_update_metadata_option(p, nullptr, packet, strlen(packet),
                                                      rq->metadata, pdc_false, PDC_XMP_TEMPLATE);
                img = pdf_image_at(p, handle);
                if (img->xmp == nullptr)
                    pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            }
        }
        else if (ok && rq->metadata != nullptr)
        {
            img->xmp =
                pdf_process_metadata_option(p, rq->metadata, rq->policy != 0, PDC_XMP_TEMPLATE);
            ok = img->xmp != nullptr;
        }
        if (ok && img->xmp != nullptr)
            pdc_logg_cond(pdc, 1, trc_image, "\tXMP packet successfully created\n");
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, packet);
    if (failed)
    {
        pdf_release_image(p, handle);
        pdc_rethrow(pdc);
        return false;
    }
    return ok;
}

// The objects a template's dictionary refers to, once written (-1 none).
struct template_refs
{
    int mdobj, refid;
    long measure;
};

// Ends a begin that failed with its message recorded: releases the record (handle -1: none
// yet) and raises the message under the policy exception; -1.
static int give_up(PDF *p, int handle, int policy)
{
    if (handle != -1)
        pdf_release_image(p, handle);
    if (policy != 0)
        pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return -1;
}

// Fills the request from the size and the option list; false when the call must end.
// Raises 3304 for OPI in PDF/A and the errors of the options.
static bool read_template_options(PDF *p, double width, double height, const char *optlist,
                                  int graphics, template_request *rq)
{
    pdc_core *pdc = p->pdc;
    pdc_rect_init(&rq->box, 0, 0, width, height);
    rq->have_box = false;
    pdc_identity_matrix(&rq->m);
    rq->ydir = p->ydirection;
    rq->iconname = nullptr;
    // a graphic's template fails as the graphic's load call says
    rq->policy = graphics != -1 ? pdf_get_template_graphics(p)->errorpolicy(p, graphics)
                                : pdf_get_errorpolicy(p, nullptr, 0);
    pdc_init_transgroup(&rq->tgroup);
    rq->pdfvt = nullptr;
    rq->vtenc = rq->vtcodepage = 0;
    rq->opi[0] = rq->opi[1] = nullptr;
    rq->metadata = nullptr;
    rq->psfile = nullptr;
    rq->r = nullptr;
    rq->layer = -1;
    rq->reference = nullptr;
    rq->source = -1;
    rq->graphics = graphics;
    rq->graphicxmp = false;
    rq->optlist = optlist;
    if (optlist == nullptr || *optlist == 0)
        return true;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_begin_template_options, pdc_true);
    rq->r = r;
    char **vt = nullptr;
    if (pdc_get_optvalues("pdfvt", r, nullptr, &vt) > 0)
    {
        rq->pdfvt = vt[0];
        rq->vtenc = pdf_get_hypertextencoding_opt(p, r, &rq->vtcodepage, pdc_true);
    }
    if (graphics == -1)
        rq->policy = pdf_get_errorpolicy(p, r, rq->policy);
    double b[4];
    if (pdc_get_optvalues("boundingbox", r, b, nullptr))
    {
        pdc_rect_init(&rq->box, b[0], b[1], b[2], b[3]);
        rq->have_box = true;
    }
    char **strings = nullptr;
    int n = pdc_get_optvalues("transform", r, nullptr, &strings);
    if (n > 0)
    {
        pdf_parse_transform_option(p, &rq->m, strings, n);
        const double m[] = {rq->m.a, rq->m.b, rq->m.c, rq->m.d, rq->m.e, rq->m.f};
        for (double v : m)
            if (fabs(v) > PDC_FTOA_PDF_MAXVAL)
            {
                pdc_error(pdc, 1418, "transform", pdc_errprintf(pdc, "%g", v),
                          pdc_errprintf(pdc, "%g", PDC_FTOA_PDF_MAXVAL), nullptr);
                return false;
            }
    }
    // a graphic draws its own coordinates and is no PostScript: the two options do nothing
    pdc_bool topdown;
    if (pdc_get_optvalues("topdown", r, &topdown, nullptr))
    {
        if (graphics != -1)
            pdc_warning(pdc, 1430, "topdown", nullptr, nullptr, nullptr);
        else
            rq->ydir = topdown ? -1.0 : 1.0;
    }
    char **text = nullptr;
    if (pdc_get_optvalues("transparencygroup", r, nullptr, &text))
        pdf_parse_transgroup(p, text[0], &rq->tgroup);
    char **names = nullptr;
    if (pdc_get_optvalues("iconname", r, nullptr, &names) > 0)
        rq->iconname = names[0];
    for (int v = 0; v < 2; ++v)
        if (pdc_get_optvalues(v == 0 ? "OPI-1.3" : "OPI-2.0", r, nullptr, &names) > 0)
        {
            if (p->pdfa != 0)
            {
                pdc_error(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED, v == 0 ? "OPI-1.3" : "OPI-2.0",
                          nullptr, nullptr, nullptr);
                return false;
            }
            rq->opi[v] = names[0];
        }
    pdc_get_optvalues("layer", r, &rq->layer, nullptr);
    if (graphics != -1 && pdc_get_optvalues("postscript", r, nullptr, nullptr))
        pdc_warning(pdc, 1430, "postscript", nullptr, nullptr, nullptr);
    else
        rq->psfile = postscript_file(p, r);
    if (pdc_get_optvalues("reference", r, nullptr, &names) > 0)
    {
        if (rq->psfile != nullptr)
            pdc_warning(pdc, 1430, "reference", nullptr, nullptr, nullptr);
        else
            rq->reference = names[0];
    }
    if (pdc_get_optvalues("metadata", r, nullptr, nullptr))
    {
        rq->metadata = pdf_parse_metadata_optlist(p, r, nullptr);
        int keep = pdf_get_metadata_keepxmp(p, rq->metadata);
        // only a graphic's template has XMP of its own to keep
        if (graphics != -1 && keep == 1)
            rq->graphicxmp = true;
        else if (keep != -1)
            pdc_warning(pdc, 1430, "keepxmp", nullptr, nullptr, nullptr);
    }
    return true;
}

// The record of a new template of size w x h with its PDF/VT record, OPI lists, metadata
// and reference: its handle, or -1 as give_up says.
static int new_template(PDF *p, const template_request *rq, double w, double h)
{
    int handle = pdf_new_image(p);
    pdf_image *img = pdf_image_at(p, handle);
    img->type = pdf_img_template;
    img->width = w;
    img->height = h;
    img->fmt.tmpl.box = rq->box;
    img->fmt.tmpl.matrix = rq->m;
    img->fmt.tmpl.tgroup = rq->tgroup;
    if (!template_records(p, handle, rq))
        return give_up(p, handle, rq->policy);
    if (rq->reference != nullptr)
    {
        pdf_image *ti = pdf_image_at(p, handle);
        pdf_refxobj *ref = pdf_refxobj_allowed(p)
                               ? pdf_parse_refxobj(p, &ti->xmp, PDC_XMP_TEMPLATE, rq->reference)
                               : nullptr;
        if (ref == nullptr)
            return give_up(p, handle, rq->policy);
        ti->refxobj = ref;
    }
    return handle;
}

// Writes the objects the dictionary refers to (OPI, metadata, reference), reads the
// georeference and the associated files, opens the PostScript file and makes the XObject
// entry: its object number, or -1 as give_up says when the file cannot be opened.
static int template_objects(PDF *p, int handle, const template_request *rq, template_refs *refs)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    if (rq->opi[0] != nullptr || rq->opi[1] != nullptr || rq->metadata != nullptr ||
        img->refxobj != nullptr)
    {
        // the objects the dictionary refers to come first, outside any content
        int open = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
        if (open)
            pdf_end_contents_section(p);
        pdf_put_opi_dicts(p, img);
        if (img->xmp != nullptr)
            refs->mdobj = pdf_write_metadata(p, img->xmp, nullptr, 0, pdc_false);
        refs->refid = pdf_write_refxobj(p, img->refxobj);
        if (open)
            pdf_begin_contents_section(p);
    }
    char **geo = nullptr;
    if (rq->r != nullptr && pdc_get_optvalues("georeference", rq->r, nullptr, &geo))
        img->georeference = pdf_parse_georeference(p, geo[0]);
    pdf_parse_associatedfiles(p, rq->r, &img->assocfiles);
    pdc_file *psfp = nullptr;
    if (rq->psfile != nullptr)
    {
        psfp = pdc_fsearch_fopen(pdc, rq->psfile, nullptr, "PostScript ", PDC_FILE_BINARY);
        if (psfp == nullptr)
            return give_up(p, handle, rq->policy);
        // owned by the record at once: a raise before the writing closes it with the record
        img->fp = psfp;
        img->fmt.tmpl.postscript = 1;
    }
    img->no = pdf_new_xobject(p, psfp != nullptr ? PDF_XOBJ_PSXOBJ : PDF_XOBJ_FORM, 0);
    img->layer = rq->layer;
    int objid = pdf_get_xobject(p, img->no)->objid;
    if (rq->iconname != nullptr)
        pdf_insert_name(p, rq->iconname, 0, pdf_names_template, objid, 0);
    return objid;
}

// Writes the dictionary of form XObject `objid` (box, matrix and resources as objects
// written at the end) and starts its content in the template's coordinates, of height h.
static void begin_form(PDF *p, int handle, pdf_ppt *ppt, int objid, const template_refs *refs,
                       double h)
{
    pdc_output *out = p->out;
    pdf_image *img = pdf_image_at(p, handle);
    pdc_begin_stream_dict(out, objid, 0, TEMPLATE_STREAM_FLAGS);
    pdc_puts(out, "/Type/XObject/Subtype/Form");
    if (p->compatibility < 170)
        pdc_puts(out, "/FormType 1");
    img->fmt.tmpl.matrix_id = pdc_alloc_id(out);
    ppt->resource_id = pdc_alloc_id(out);
    img->fmt.tmpl.bbox_id = pdc_alloc_id(out);
    pdc_objref(out, "/Matrix", img->fmt.tmpl.matrix_id);
    pdc_objref(out, "/Resources", ppt->resource_id);
    pdc_objref(out, "/BBox", img->fmt.tmpl.bbox_id);
    pdc_write_transgroup(out, &img->fmt.tmpl.tgroup);
    pdf_put_opi_ref(p, img);
    pdf_write_metadata_ref(p, refs->mdobj);
    if (img->layer != -1)
        pdc_objref(out, "/OC", pdf_get_layer_objid(p, img->layer));
    if (refs->measure != -1)
        pdc_objref(out, "/Measure", refs->measure);
    if (refs->refid != -1)
        pdc_objref(out, "/Ref", refs->refid);
    if (img->vtinfo != nullptr && pdf_get_usestransparency(p))
    {
        // with transparency in use only an isolated group keeps the content to itself
        const pdc_transgroup &g = img->fmt.tmpl.tgroup;
        bool group = g.colorspace != -1 && g.colorspace != -2;
        if (group && g.isolated)
            pdf_dp_xobjext_set_encapsulated(img->vtinfo, 1);
        else
            pdc_warning(p->pdc, PDF_E_PDFVT_TEMPLATE_CANNOT_MARKED, nullptr, nullptr, nullptr,
                        nullptr);
    }
    pdf_dp_write_gts_xid(p, img->vtinfo);
    pdf_write_assocfiles(p, img->assocfiles);
    pdc_begin_stream_data(out);
    if (img->refxobj != nullptr)
        begin_reference_content(p, img);
    else
        pdf_set_topdown_matrix(p, h);
    if (img->vtinfo != nullptr)
    {
        // encapsulated content owes nothing to the state it is placed in
        pdf__set_gstate(p, pdf_get_reset_extgstate(p));
        pdf_write_textstate_reset(p);
    }
}

// Begins a template; with a source image it takes that image's layer, OPI lists and
// PDF/VT record, which the image loses; with a graphic its error policy, XMP and digest.
static int begin_template(PDF *p, double width, double height, const char *optlist, int source,
                          int graphics)
{
    pdc_core *pdc = p->pdc;
    // the box is written when the template ends: refused here, not there
    if (width != 0)
        pdc_check_number_limits(pdc, "width", width, 1e-6, PDC_FTOA_PDF_MAXVAL);
    if (height != 0)
        pdc_check_number_limits(pdc, "height", height, 1e-6, PDC_FTOA_PDF_MAXVAL);
    template_request rq;
    if (!read_template_options(p, width, height, optlist, graphics, &rq))
        return -1;
    if (source != -1)
    {
        const pdf_image *si = pdf_image_at(p, source);
        rq.source = source;
        rq.layer = si->layer;
        rq.opi[0] = si->opi13;
        rq.opi[1] = si->opi20;
    }
    double h = rq.have_box ? rq.box.ury - rq.box.lly : height;
    // both failures leave their message recorded for the error policy
    bool failed = !pdf_check_tgroup_colorspace(p, rq.tgroup.colorspace, 1);
    if (!failed && rq.ydir < 0 && h == 0 && rq.reference == nullptr)
    {
        pdc_set_errmsg(pdc, PDF_E_GSTATE_SPECIFY_TEMPLATE_HEIGHT, nullptr, nullptr, nullptr,
                       nullptr);
        failed = true;
    }
    if (failed)
        return give_up(p, -1, rq.policy);

    int handle = new_template(p, &rq, rq.have_box ? rq.box.urx - rq.box.llx : width, h);
    if (handle == -1)
        return -1;
    if (source != -1)
    {
        // the template has its own copies now
        pdf_image *si = pdf_image_at(p, source);
        si->layer = -1;
        for (char **o : {&si->opi13, &si->opi20})
        {
            pdc_free(pdc, *o);
            *o = nullptr;
        }
    }
    template_refs refs = {-1, -1, -1};
    int objid = template_objects(p, handle, &rq, &refs);
    if (objid == -1)
        return -1;

    pdc_output *out = p->out;
    int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
    if (suspended)
        pdf_end_contents_section(p);
    pdf_image *img = pdf_image_at(p, handle);
    if (img->georeference != nullptr)
    {
        pdc_channel_push_plain(out);
        refs.measure = pdf_write_georeference(p, img->georeference);
        pdc_channel_pop(out);
    }
    pdf_ppt *ppt = pdf_push_template_ppt(p, rq.ydir);
    pdf_push_state(p, pdf_state_template);
    ppt->owner = handle;
    img = pdf_image_at(p, handle);
    img->fmt.tmpl.open = 1 + suspended;
    if (rq.psfile != nullptr)
        write_postscript(p, objid, handle);
    else
        begin_form(p, handle, ppt, objid, &refs, h);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin template %d]\n", handle);
    return handle;
}

int pdf__begin_template_ext(PDF *p, double width, double height, const char *optlist,
                            int graphics)
{
    return begin_template(p, width, height, optlist, -1, graphics);
}

void pdf__end_template_ext(PDF *p, double width, double height)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, pdf_get_state(p) == pdf_state_template);
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt->sl > 0)
    {
        pdc_error(pdc, PDF_E_GSTATE_UNMATCHED_SAVE_LEVEL, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    int handle = ppt->owner;
    pdf_image *img = pdf_image_at(p, handle);
    // the corner the size gives is written below
    if (width != 0)
        pdc_check_number_limits(pdc, "width", width, 1e-6,
                                PDC_FTOA_PDF_MAXVAL - fmax(img->fmt.tmpl.box.llx, 0));
    if (height != 0)
        pdc_check_number_limits(pdc, "height", height, 1e-6,
                                PDC_FTOA_PDF_MAXVAL - fmax(img->fmt.tmpl.box.lly, 0));
    if (img->refxobj != nullptr)
        width = height = 0; // the target's size stands
    if (width != 0)
    {
        img->width = width;
        img->fmt.tmpl.box.urx = img->fmt.tmpl.box.llx + width;
    }
    if (height != 0)
    {
        img->height = height;
        img->fmt.tmpl.box.ury = img->fmt.tmpl.box.lly + height;
    }
    pdc_output *out = p->out;
    // a PostScript XObject was written whole when it began
    if (!img->fmt.tmpl.postscript)
    {
        pdf_tagged_close_open_mc(p, "template");
        pdf_end_text(p);
        pdc_end_stream_object(out, nullptr);
        pdc_channel_push_plain(out);
        pdf_write_resource_dict(p, ppt->resource_id, nullptr);
        img = pdf_image_at(p, handle);
        pdc_rectangle b = img->fmt.tmpl.box;
        pdc_matrix m = img->fmt.tmpl.matrix;
        if (img->refxobj != nullptr)
            pdf_get_refxobj_data(p, img->refxobj, &b, &m, nullptr, nullptr);
        pdc_begin_obj(out, img->fmt.tmpl.bbox_id);
        pdc_printf(out, "[%f %f %f %f]", b.llx, b.lly, b.urx, b.ury);
        pdc_end_obj(out);
        pdc_begin_obj(out, img->fmt.tmpl.matrix_id);
        pdc_printf(out, "[%f %f %f %f %f %f]", m.a, m.b, m.c, m.d, m.e, m.f);
        pdc_end_obj(out);
        pdc_channel_pop(out);
        bool empty = b.llx == 0 && b.lly == 0 && b.urx == 0 && b.ury == 0;
        if (img->refxobj == nullptr && !pdc_is_identity_matrix(&m) && !empty)
        {
            // the form shows its box through its matrix: it is placed as what that makes
            pdc_rectangle T;
            pdc_rect_transform_into(&m, &b, &T);
            img->width = T.urx - T.llx;
            img->height = T.ury - T.lly;
            img->fmt.tmpl.box = T;
        }
    }
    int suspended = img->fmt.tmpl.open == 2;
    img->fmt.tmpl.open = 0;
    pdf_pop_state(p);
    pdf_pop_ppt(p);
    if (suspended)
        pdf_begin_contents_section(p);
    if (p->flush == 2 || p->flush == 3)
        pdc_flush_stream(out);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End template %d]\n", handle);
}

bool pdf_postscript_template_open(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->owner < 0 || !pdf_image_is_valid(p, ppt->owner, -1))
        return false;
    const pdf_image *img = pdf_image_at(p, ppt->owner);
    return img->type == pdf_img_template && img->fmt.tmpl.open != 0 && img->fmt.tmpl.postscript;
}

int pdf_template_is_open(PDF *p, int handle)
{
    const pdf_image *img = pdf_image_at(p, handle);
    return img->type == pdf_img_template && img->fmt.tmpl.open != 0;
}

void pdf_set_template_geometry(PDF *p, int handle, const pdc_rectangle *box,
                               const pdc_matrix *m)
{
    pdf_image *img = pdf_image_at(p, handle);
    img->fmt.tmpl.box = *box;
    img->fmt.tmpl.matrix = *m;
    img->width = box->urx - box->llx;
    img->height = box->ury - box->lly;
}

int pdf_is_template(PDF *p, int handle)
{
    return pdf_image_is_valid(p, handle, PDF_XOBJ_FORM) &&
           pdf_image_at(p, handle)->type == pdf_img_template;
}

const pdc_transgroup *pdf_template_transgroup(PDF *p, int handle)
{
    return &pdf_image_at(p, handle)->fmt.tmpl.tgroup;
}

void pdf_template_unit_matrix(PDF *p, const pdf_image *img, pdc_matrix *m)
{
    // templates nest: any template still open would make the form refer to itself
    if (img->fmt.tmpl.open != 0)
    {
        int h = pdf_image_handle_of(p, img);
        pdc_error(p->pdc, PDF_E_GSTATE_TEMPLATE_SELF,
                  pdc_errprintf(p->pdc, "%d", p->pdc->hastobepos ? h + 1 : h), nullptr,
                  nullptr, nullptr);
        return;
    }
    // an empty template is never drawn; its matrix only has to stay finite
    const pdc_rectangle &b = img->fmt.tmpl.box;
    double w = b.urx - b.llx, h = b.ury - b.lly;
    if (fabs(w) < 1e-6)
        w = 1;
    if (fabs(h) < 1e-6)
        h = 1;
    *m = {1 / w, 0, 0, 1 / h, -b.llx / w, -b.lly / h};
}

int pdf_load_image_template(PDF *p, int image)
{
    // the image as a default placement shows it: turned by its tag, its rows the right way
    // up, its strips stacked, sized by its resolution; the object size is the turned one
    double w = pdf_info_xobject_placement(p, image, 20, "");
    double h = pdf_info_xobject_placement(p, image, 21, "");
    int t = begin_template(p, w, h, "", image, -1);
    if (t == -1)
        return -1;
    // top-down coordinates put the image's lower edge at the template's foot
    pdf_fit_xobject(p, image, 0, pdf_get_ydirection(p) < 0 ? h : 0, "");
    pdf__end_template_ext(p, 0, 0);
    return t;
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" int PDF_begin_template_ext(PDF *p, double width, double height, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_template_ext, "(p_%p, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), width, height, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_begin_template_ext);
    int h = pdf__begin_template_ext(p, width, height, optlist, -1);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_template_ext, h);
}

extern "C" int PDF_begin_template(PDF *p, double width, double height)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_template, "(p_%p, %f, %f)\n", static_cast<void *>(p),
                       width, height))
        return pdf_refused_int(p, pdf_fn_PDF_begin_template);
    int h = pdf__begin_template_ext(p, width, height, "", -1);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_template, h);
}

extern "C" void PDF_end_template_ext(PDF *p, double width, double height)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_template_ext, "(p_%p, %f, %f)\n", static_cast<void *>(p),
                       width, height))
        return;
    pdf__end_template_ext(p, width, height);
    pdf_exit_api(p, pdf_fn_PDF_end_template_ext);
}

extern "C" void PDF_end_template(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_template, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_template_ext(p, 0, 0);
    pdf_exit_api(p, pdf_fn_PDF_end_template);
}
