// Image records and the XObject list: handles, the /XObject resource entry, the drawing
// operator and the end of a document.
#include "image/pdf_image_priv.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "document/pdf_dpxobj.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_template.h"
#include "attach/pdf_attach.h"
#include "document/pdf_georef.h"
#include "pdfimport/pdf_wex.h"
#include "xmp/pdc_xmp.h"

// Zeroes the record and then sets the fields whose default is not 0. For handles and list indexes
// such as mask, layer, no, embedded_image and wrapped_by, -1 means none, because 0 is a valid
// handle or index.
static void init_image(void *item)
{
    pdf_image *img = static_cast<pdf_image *>(item);
    memset(img, 0, sizeof *img);
    img->orientation = 1;
    img->colorspace = -1;
    img->bpc = -1;
    img->components = -1;
    img->height_opt = -1;
    img->width_opt = -1;
    img->honoriccprofile = -1;
    img->passthrough = -1;
    img->jpegoptimize = 1;
    img->honorclippingpath = 1;
    img->mask = -1;
    img->layer = -1;
    img->page = 1;
    img->opi_id = -1;
    img->opi20_id = -1;
    img->xobjid = -1;
    img->predictor = 1;
    // One strip is the plain case. eval_masked_option accepts a record as a mask only while strips
    // is 1.
    img->strips = 1;
    img->rows_per_strip = 1;
    img->no = -1;
    img->embedded_image = -1;
    img->wrapped_by = -1;
    // Placement starts neutral: with the zeroes left by the memset, the scale factors would
    // collapse the image to nothing.
    pdc_identity_matrix(&img->place_matrix);
    img->fitscalex = img->fitscaley = 1;
    img->mirroringx = img->mirroringy = 1;
}

// Runs when the handle list drops a record and releases what the record owns. Pointers are reset
// after their release, so nothing reached later from this record finds a stale one.
static void cleanup_image(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdc_core *pdc = p->pdc;
    pdf_image *img = static_cast<pdf_image *>(item);
    // The table is indexed by type, hence the range check. Code 0, pdf_img_auto, is what a fresh
    // record holds, so a load that ended before its format was known has no loader cleanup to run.
    if (img->type > 0 && img->type < pdf_img_count && pdf_image_loaders[img->type].cleanup)
        pdf_image_loaders[img->type].cleanup(p, img);
    // Only an owned mask goes with its image. One named by the masked option is a handle the
    // client loaded itself, and other images may share it.
    if (img->mask != -1 && img->mask_owned)
    {
        int m = img->mask;
        // The link is cut before the release, so the nested cleanup cannot come back to the mask
        // through this record.
        img->mask = -1;
        pdf_release_image(p, m);
    }
    pdc_xmp_delete(img->xmp);
    img->xmp = nullptr;
    pdf_dp_free_xobjext_info(p, img->vtinfo);
    img->vtinfo = nullptr;
    pdf_delete_georeference(p, img->georeference);
    img->georeference = nullptr;
    pdf_delete_assocfiles(p, &img->assocfiles);
    pdf_delete_refxobj(p, img->refxobj);
    img->refxobj = nullptr;
    if (img->fp != nullptr)
        pdc_fclose(img->fp);
    img->fp = nullptr;
    for (char **s : {&img->filename, &img->optlist, &img->opi13, &img->opi20, &img->decodeparms,
                     &img->clippingpathname, &img->metadata_opts, &img->alphachannelname})
    {
        pdc_free(pdc, *s);
        *s = nullptr;
    }
    pdc_free(pdc, img->clippath);
    img->clippath = nullptr;
    img->clippath_size = 0;
    pdc_free(pdc, img->memdata);
    img->memdata = nullptr;
    img->memdata_size = 0;
}

static constexpr pdc_ced pdf_image_ced = {sizeof(pdf_image), init_image, cleanup_image, nullptr};
static constexpr pdc_hvtr_parms pdf_image_parms = {50, 10};

// Kind 0 shares no bit with any kind mask, so an entry not yet filled in fails the test in
// pdf_image_is_valid.
static void init_xobject(void *item)
{
    pdf_xobject *x = static_cast<pdf_xobject *>(item);
    x->objid = -1;
    x->kind = 0;
}

static constexpr pdc_ced pdf_xobject_ced = {sizeof(pdf_xobject), init_xobject, nullptr, nullptr};
static constexpr pdc_vtr_parms pdf_xobject_parms = {0, 10, 10};

void pdf_create_image_state(PDF *p)
{
    pdf_create_state(p, &p->image_state, "pdf_create_image_state");
}

void pdf_delete_image_state(PDF *p)
{
    pdf_delete_state(p, &p->image_state);
}

// The record, or 1439 in an object made without the image row.
static pdf_image_state *image_state_of(PDF *p)
{
    return pdf_required_state(p, p->image_state, "images");
}

// The lists, null while none is made (or there is no record). Do not raise.
static pdc_hvtr *images_of(PDF *p)
{
    return pdf_state_member(p->image_state, &pdf_image_state::images);
}

static pdc_vtr *xobjects_of(PDF *p)
{
    return pdf_state_member(p->image_state, &pdf_image_state::xobjects);
}

// Makes the list on first use and takes a slot from it. Adding a record can move the others, so
// callers should keep the handle and fetch the pointer again after anything that may load an
// image.
int pdf_new_image(PDF *p)
{
    pdf_image_state *s = image_state_of(p);
    if (s->images == nullptr)
        s->images = pdc_hvtr_new(p->pdc, &pdf_image_ced, p, &pdf_image_parms);
    int h = pdc_hvtr_reclaim_item(s->images);
    pdf_image *img = pdf_image_at(p, h);
    img->errorpolicy = pdf_get_errorpolicy(p, nullptr, 0);
    return h;
}

// Does no check of its own: the handle must already be known to be good. pdf_get_image is the
// variant that checks first.
pdf_image *pdf_image_at(PDF *p, int handle)
{
    return pdc_hvtr_at<pdf_image>(images_of(p), handle);
}

// Searches by address, as a record does not store its own handle. Free slots are skipped, and -1
// is returned when the pointer is not in the list.
int pdf_image_handle_of(PDF *p, const pdf_image *img)
{
    pdc_hvtr *v = images_of(p);
    for (int h = 0, end = v != nullptr ? pdc_hvtr_end(v) : 0; h < end; ++h)
        if (pdc_hvtr_check_item(v, h) && pdc_hvtr_at<pdf_image>(v, h) == img)
            return h;
    return -1;
}

// A handle that is out of use is ignored, so cleanup paths may release twice. The link between
// template and image works one way: if template 7 wraps image 4, releasing 7 also releases 4,
// while releasing 4 only sets embedded_image of 7 to -1.
void pdf_release_image(PDF *p, int handle)
{
    pdc_hvtr *v = images_of(p);
    if (v == nullptr || handle < 0 || !pdc_hvtr_check_item(v, handle))
        return;
    // a template and the image it wraps know each other until one of them goes
    pdf_image *img = pdf_image_at(p, handle);
    int wrapper = img->wrapped_by, inner = img->embedded_image;
    // Both links are read and cleared first, so the cleanups started below see a record that is no
    // longer tied to another.
    img->wrapped_by = img->embedded_image = -1;
    // The partner must still point back to this handle. Otherwise its slot may have been reused by
    // an unrelated record, which must not be changed.
    if (wrapper != -1 && pdc_hvtr_check_item(v, wrapper) &&
        pdf_image_at(p, wrapper)->embedded_image == handle)
        pdf_image_at(p, wrapper)->embedded_image = -1;
    if (inner != -1 && pdc_hvtr_check_item(v, inner) &&
        pdf_image_at(p, inner)->wrapped_by == handle)
    {
        pdf_image_at(p, inner)->wrapped_by = -1;
        pdc_hvtr_release_item(v, inner);
    }
    pdc_hvtr_release_item(v, handle);
}

// The kinds argument is a bit mask of PDF_XOBJ_ values. A record that has no XObject yet passes
// for any mask, so a caller that needs the XObject must test no itself.
int pdf_image_is_valid(PDF *p, int handle, int kinds)
{
    pdc_hvtr *v = images_of(p);
    if (v == nullptr || handle < 0 || !pdc_hvtr_check_item(v, handle))
        return 0;
    const pdf_image *img = pdf_image_at(p, handle);
    if (img->no == -1)
        return 1;
    const pdf_xobject *x = pdf_get_xobject(p, img->no);
    return x != nullptr && (x->kind & kinds) != 0;
}

pdf_image *pdf_get_image(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_imagehandle);
    return pdf_image_at(p, handle);
}

// Returns the PDF object number, not the list index held in no; -1 if the handle is not in use or
// nothing was written for it.
int pdf_get_image_xobject(PDF *p, int handle)
{
    pdc_hvtr *v = images_of(p);
    if (v == nullptr || handle < 0 || !pdc_hvtr_check_item(v, handle))
        return -1;
    const pdf_image *img = pdf_image_at(p, handle);
    if (img->no == -1)
        return -1;
    return pdf_get_xobject(p, img->no)->objid;
}

// An objid of 0 asks for a new object number; any other value is stored as given. The returned
// index is also the resource name: entry 3 is drawn as /I3, so entries must keep their position
// until the document ends.
int pdf_new_xobject(PDF *p, int kind, int objid)
{
    pdf_image_state *s = image_state_of(p);
    if (s->xobjects == nullptr)
        s->xobjects = pdc_vtr_new(p->pdc, &pdf_xobject_ced, p, &pdf_xobject_parms);
    if (objid == 0)
        objid = pdc_alloc_id(p->out);
    pdf_xobject *x = pdc_vtr_push<pdf_xobject>(s->xobjects);
    x->objid = objid;
    x->kind = kind;
    return pdc_vtr_size(s->xobjects) - 1;
}

pdf_xobject *pdf_get_xobject(PDF *p, int index)
{
    pdc_vtr *v = xobjects_of(p);
    if (v == nullptr || index < 0 || index >= pdc_vtr_size(v))
        return nullptr;
    return pdc_vtr_at<pdf_xobject>(v, index);
}

// Maps an object number back to its list index, which is how the xobjid option finds the entry
// reserved by an earlier info-mode load.
int pdf_find_xobject(PDF *p, int objid)
{
    pdc_vtr *v = xobjects_of(p);
    int n = v != nullptr ? pdc_vtr_size(v) : 0;
    for (int i = 0; i < n; ++i)
        if (pdc_vtr_at<pdf_xobject>(v, i)->objid == objid)
            return i;
    return -1;
}

// Gives the size as displayed. Height may be stored negative, and orientations 5 to 8 include a
// quarter turn, which swaps the sides: 300 by -200 with orientation 6 gives 200 by 300, or 300 by
// 200 with ignoreorientation. Either output pointer may be null.
void pdf_get_image_size(PDF *p, int handle, double *width, double *height)
{
    const pdf_image *img = pdf_get_image(p, handle);
    double w = img->width, h = img->height < 0 ? -img->height : img->height;
    bool turned = img->orientation >= 5 && img->orientation <= 8 && !img->ignoreorientation;
    if (width != nullptr)
        *width = turned ? h : w;
    if (height != nullptr)
        *height = turned ? w : h;
}

// Swaps the axes under the same condition as pdf_get_image_size, so that size and resolution stay
// matched.
void pdf_get_image_resolution(PDF *p, int handle, double *x, double *y)
{
    const pdf_image *img = pdf_get_image(p, handle);
    bool turned = img->orientation >= 5 && img->orientation <= 8 && !img->ignoreorientation;
    if (x != nullptr)
        *x = turned ? img->dpi_y : img->dpi_x;
    if (y != nullptr)
        *y = turned ? img->dpi_x : img->dpi_y;
}

const char *pdf_get_image_filename(PDF *p, const pdf_image *img)
{
    return img->filename != nullptr ? pdf_image_name_text(p, img->filename) : "";
}

const char *pdf_image_name_text(PDF *p, const char *name)
{
    // names come from the client or from files: control bytes are shown escaped
    char buf[4 * 256 + 1];
    // At most 256 bytes of the name are used, and each grows to at most four characters (a line
    // feed becomes \x0A), so the buffer holds the worst case with its terminator.
    size_t o = 0;
    for (size_t i = 0; name[i] != 0 && i < 256; ++i)
    {
        // Without the unsigned type, bytes from 0x80 up could be negative and would be escaped as
        // control bytes, garbling UTF-8 names.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f)
            o += static_cast<size_t>(snprintf(buf + o, sizeof buf - o, "\\x%02X", c));
        else
            buf[o++] = static_cast<char>(c);
    }
    buf[o] = 0;
    return pdc_errprintf(p->pdc, "%s", buf);
}

// Returns 1 for values to be disregarded. Positive pairs must lie above 1 and at most at 10000, so
// 72 by 72 passes and 1 by 1 does not. Negative pairs are judged by ratio: -20000 and -1 fail
// since -20000 is below -10000. Zero or mixed signs are not called garbage.
int pdf_check_image_resolution(PDF *p, double resx, double resy)
{
    bool garbage = false;
    if (resx > 0 && resy > 0)
        garbage = resx <= 1 || resy <= 1 || resx > 10000 || resy > 10000;
    else if (resx < 0 && resy < 0)
        // an aspect ratio only: a pixel more than 10000 times as long as wide is none
        garbage = resx < 10000 * resy || resy < 10000 * resx;
    if (garbage)
    {
        pdc_logg_cond(p->pdc, 3, trc_image, "\t\t\timage resolution %g. %g assumed as garbage\n",
                      resx, resy);
        return 1;
    }
    return 0;
}

// Writes nothing at all when no XObject was used, rather than an empty dictionary.
void pdf_write_xobject_resources(PDF *p)
{
    pdc_vtr *v = xobjects_of(p);
    const int *slots = nullptr;
    int n = v != nullptr ? pdf_used_xobjects(p, &slots) : 0;
    if (n == 0)
        return;
    pdc_output *out = p->out;
    int size = pdc_vtr_size(v);
    pdc_puts(out, "/XObject<<");
    // The name is built from the index exactly as in pdf_draw_xobject: slot 3 with object 12 gives
    // /I3 12 0 R. The two formats must change together.
    for (int k = 0; k < n && slots[k] < size; ++k)
        pdc_printf(out, "/I%d %ld 0 R", slots[k], static_cast<long>(pdc_vtr_at<pdf_xobject>(v, slots[k])->objid));
    pdc_puts(out, ">>");
}

void pdf_draw_xobject(PDF *p, int index)
{
    pdc_printf(p->out, "/I%d Do\n", index);
    // an image fills the unit square; a form's own box is not known here
    const pdf_xobject *x = pdf_get_xobject(p, index);
    if (x != nullptr && x->kind == PDF_XOBJ_IMAGE)
        pdf_ink_add_unit_square(p);
    else
        pdf_ink_unknown(p);
    // Marks the slot so that pdf_write_xobject_resources lists it; a Do operator whose name is
    // absent from the resources draws nothing.
    pdf_set_resource_used(p, pdf_res_xobject, index);
}

int pdf_image_is_imported_page(PDF *p, const pdf_image *img)
{
    const pdf_xobject *x = img->no >= 0 ? pdf_get_xobject(p, img->no) : nullptr;
    return x != nullptr && x->kind == PDF_XOBJ_IMPORTED;
}

// Strips are consecutive list entries, so frame is added to the first index. The bookkeeping for
// the whole image is done once, with frame 0.
void pdf_draw_image(PDF *p, pdf_image *img, int frame)
{
    if (img->type == pdf_img_template && !pdf_image_is_imported_page(p, img))
    {
        // placement scales a unit square, the template has a box of its own
        pdc_matrix m;
        // The matrix has to be in the content stream before the Do operator, as it affects only
        // what follows. Imported pages skip this step.
        pdf_template_unit_matrix(p, img, &m);
        pdf_concat_raw(p, &m);
    }
    pdf_draw_xobject(p, img->no + frame);
    if (frame == 0)
        pdf_dp_xobj_used(p, img->vtinfo);
    if (frame == 0 && img->transparent)
        pdf_mark_transparency(p);
}

// Lets a colour-keyed image count as transparent, which pdf_draw_image then reports for the page.
// At compatibility 130 the flag stays 0; at 170 with no PDF/A or PDF/X set it becomes 1.
void pdf_update_image_transparency(PDF *p, pdf_image *img)
{
    if (img->transparent || !img->colorkey)
        return;
    // PDF/A-1 and PDF/X-1a to X-3 predate transparency; their colour keys stay plain masks
    if (p->compatibility < 140 || (p->pdfx >= 1 && p->pdfx <= 3) || p->pdfa == 1 || p->pdfa == 2)
        return;
    img->transparent = 1;
}

// Loads again, this time for real, the images that were opened in info mode with a reserved object
// number and are still open. The new record has infomode off, so the loop passes over it if it
// reaches it.
void pdf_write_doc_images(PDF *p)
{
    pdc_core *pdc = p->pdc;
    if (images_of(p) == nullptr)
        return;
    // what is still open has its scope checked as when it is closed
    for (int h = 0; h < pdc_hvtr_end(images_of(p)); ++h)
        pdf_image_vt_release(p, h);
    // each reload makes a handle: the end is read again after every step
    for (int h = 0; h < pdc_hvtr_end(images_of(p)); ++h)
    {
        if (!pdf_image_is_valid(p, h, PDF_XOBJ_IMAGE))
            continue;
        pdf_image *img = pdf_image_at(p, h);
        if (!img->infomode || img->xobjid == -1)
            continue;
        const char *opts = img->optlist != nullptr ? img->optlist : "";
        char *list = static_cast<char *>(
            pdc_malloc_tmp(pdc, strlen(opts) + 64, "pdf_write_doc_images", nullptr, nullptr));
        // The added text takes 41 characters, a number up to 11 and the terminator one, 53 in all,
        // so 64 spare bytes are enough.
        snprintf(list, strlen(opts) + 64, "%s errorpolicy=exception noinfomode xobjid=%d", opts,
                 img->xobjid);
        const char *type = pdf_image_type_name(img->type);
        // Copied because the name must outlast the reload, during which the record may move.
        char *filename = pdc_strdup_tmp(pdc, img->filename);
        pdc_logg_cond(pdc, 3, trc_image, "\tload_image(\"%s\", \"%s\", \"%s\") again\n", type,
                      pdf_get_image_filename(p, img), list);
        // the reload moves the records: the data stay where they are
        if (img->memdata != nullptr)
            pdf_load_image_from_memory(p, type, img->memdata, img->memdata_size, list);
        else
            pdf__load_image(p, type, filename, list);
        // Released only after the reload, since the record owns the memdata the reload reads from.
        pdf_release_image(p, h);
        pdc_free_tmp(pdc, list);
        pdc_free_tmp(pdc, filename);
    }
}

// Ends the document's lists but keeps the state record, so pdf_new_image and pdf_new_xobject make
// fresh lists for the next document.
void pdf_cleanup_doc_images(PDF *p)
{
    pdf_image_state *s = p->image_state;
    if (s == nullptr)
        return;
    // an image's cleanup releases its mask through the list, so the list is unset after
    pdc_hvtr_delete(s->images);
    s->images = nullptr;
    pdc_vtr_delete(s->xobjects);
    s->xobjects = nullptr;
}
