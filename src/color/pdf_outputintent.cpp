// The ICC profile list of a document with its reserved output-intent slot, and the PDF/X
// check that an output intent exists.
#include "color/pdf_color_priv.h"

#include <string.h>

#include "api/pdf_hypertext.h"
#include "output/pdc_output.h"
#include "xmp/pdc_xmp.h"

// The first allocation holds four records; slot 0 takes one at once, which leaves three for
// profiles.
#define PDF_ICC_INIT_CAPACITY 4

void pdf_create_color_state(PDF *p)
{
    pdf_create_state(p, &p->color_state, "pdf_create_color_state");
}

void pdf_delete_color_state(PDF *p)
{
    pdf_delete_state(p, &p->color_state);
}

// Sets up the list with one record in use. Only slot 0 is cleared, and the other three hold
// whatever the allocation returned, so iccprofiles_number must count just the records that have
// been filled in: cleanup_records reads the pointers of each counted record.
static void init_iccprofiles(PDF *p)
{
    pdf_color_state *cs = pdf_color_state_of(p);
    cs->iccprofiles_number = 0;
    cs->iccprofiles_capacity = PDF_ICC_INIT_CAPACITY;
    cs->iccprofiles = static_cast<pdf_iccprofile *>(
        pdc_malloc(p->pdc, sizeof(pdf_iccprofile) * PDF_ICC_INIT_CAPACITY, "pdf_init_iccprofiles"));
    pdf_iccprofile *oi = &cs->iccprofiles[0];
    memset(oi, 0, sizeof *oi);
    // -1 means that no object has been written yet. pdf_outputintents_catalog tests intent_objnum
    // for it, so the zero left by memset would be taken for an object number.
    oi->objnum = -1;
    oi->intent_objnum = -1;
    cs->iccprofiles_number = 1;
}

// Frees the strings, range and metadata of the first `count` records, then the array itself. info
// is left out because it points to the condition or description string of the same record and
// would otherwise be freed twice.
static void cleanup_records(pdc_core *pdc, pdf_iccprofile *records, int count)
{
    for (int i = 0; i < count; ++i)
    {
        pdf_iccprofile *r = &records[i];
        pdc_free(pdc, r->condition);
        pdc_free(pdc, r->name);
        pdc_free(pdc, r->description);
        pdc_free(pdc, r->registry);
        pdc_free(pdc, r->range);
        pdc_xmp_delete((pdc_xmp *)r->metadata);
    }
    pdc_free(pdc, records);
}

// Leaves a null list with zero count and capacity. Slot 0 is gone as well, which is why its
// readers ask pdf_iccprofiles_if_any first.
static void cleanup_iccprofiles(PDF *p)
{
    pdf_color_state *cst = p->color_state;
    if (pdf_iccprofiles_if_any(p) == nullptr)
        return;
    cleanup_records(p->pdc, cst->iccprofiles, cst->iccprofiles_number);
    cst->iccprofiles = nullptr;
    cst->iccprofiles_number = 0;
    cst->iccprofiles_capacity = 0;
}

// A copy of `s` in dst's core memory, or null.
static char *dup_string(pdc_core *pdc, const char *s)
{
    return s != nullptr ? pdc_strdup(pdc, s) : nullptr;
}

// Replaces dst's profile list by a deep copy of src's, allocated in dst's core. The copy is built
// aside, so an error part way leaves dst's own list as it was.
void pdf_clone_iccprofiles(PDF *dst, PDF *src)
{
    pdf_color_state *src_cst = src->color_state;
    if (pdf_iccprofiles_if_any(src) == nullptr)
        return;
    pdc_core *pdc = dst->pdc;
    pdf_color_state *cs = pdf_color_state_of(dst);
    int count = src_cst->iccprofiles_number;
    pdc_try_room(pdc);
    // Allocated before setjmp, so a failure here has no partial copy to release.
    pdf_iccprofile *volatile records = static_cast<pdf_iccprofile *>(pdc_calloc(
        pdc, pdc_mul_size(pdc, (size_t)count, sizeof(pdf_iccprofile), "pdf_clone_iccprofiles"),
        "pdf_clone_iccprofiles"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int i = 0; i < count; ++i)
        {
            const pdf_iccprofile *s = &src_cst->iccprofiles[i];
            pdf_iccprofile *d = &records[i];
            *d = *s;
            // The struct copy left pointers owned by src. They are cleared before the first
            // duplication, because an error there makes cleanup_records free whatever this record
            // holds. metadata stays null, so the copy carries no XMP.
            d->condition = d->name = d->description = d->registry = nullptr;
            d->range = nullptr;
            d->metadata = nullptr;
            d->info = nullptr;
            d->condition = dup_string(pdc, s->condition);
            d->name = dup_string(pdc, s->name);
            d->description = dup_string(pdc, s->description);
            d->registry = dup_string(pdc, s->registry);
            // the /Info text is one of the record's own strings
            if (s->info != nullptr)
                d->info = s->info == s->condition ? d->condition : d->description;
            // range holds two doubles for each component: with n = 4, eight are copied.
            if (s->n > 0 && s->range != nullptr)
            {
                size_t len = pdc_mul_size(pdc, 2 * (size_t)s->n, sizeof(double),
                                          "pdf_clone_iccprofiles");
                d->range = static_cast<double *>(pdc_malloc(pdc, len, "pdf_clone_iccprofiles"));
                memcpy(d->range, s->range, len);
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // records not reached are still all zero
        cleanup_records(pdc, records, count);
        pdc_rethrow(pdc);
        return;
    }
    // The old list is given up only now that the copy is complete.
    cleanup_iccprofiles(dst);
    cs->iccprofiles = records;
    // Capacity equals count, so the copied list has no spare record.
    cs->iccprofiles_capacity = count;
    cs->iccprofiles_number = count;
    dst->outputintent = src->outputintent;
}

void pdf_create_color_module(PDF *p)
{
    // no output intent until one is loaded or the PDF/X check finds none is needed
    p->outputintent = -1;
    for (int &slot : p->iccbased_cs)
        slot = -1;
    init_iccprofiles(p);
    pdf_init_colorspaces(p);
}

// Must run while the color_state record still exists, thus before pdf_delete_color_state, since
// the lists hang off that record. The profiles go last, after the colour spaces.
void pdf_cleanup_color_module(PDF *p)
{
    pdf_cleanup_shadings(p);
    pdf_cleanup_patterns(p);
    pdf_cleanup_colorspaces(p);
    cleanup_iccprofiles(p);
}

// Settles an outputintent that is still -1. Without PDF/X it becomes 0, so later calls return at
// once; with PDF/X the error is raised and the value stays -1.
void pdf_check_pdfx_outputintent(PDF *p)
{
    if (p->outputintent != -1)
        return;
    if (p->pdfx != 0)
    {
        pdc_error(p->pdc, PDF_E_PDFX_NO_OUTPUT_INTENT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    p->outputintent = 0;
}

// Gives the component count of the profile in slot 0, or 0 when there is no list or the slot is as
// init_iccprofiles left it.
int pdf_get_outputcondition_components(PDF *p)
{
    return pdf_iccprofiles_if_any(p) != nullptr ? pdf_color_state_of(p)->iccprofiles[0].n : 0;
}

// Writes slot 0 as an OutputIntent object and keeps its number in intent_objnum. It has to run
// before pdf_outputintents_catalog, which refers to the object by that number.
void pdf_write_outputintents(PDF *p)
{
    if (pdf_iccprofiles_if_any(p) == nullptr)
        return;
    // an output intent copied from a source document takes the place of our own
    if (p->pdfx != 0 ? pdf_get_pdfx_oi_object(p) != -1 : pdf_get_pdfa_oi_object(p) != -1)
        return;
    pdf_iccprofile *oi = &pdf_color_state_of(p)->iccprofiles[0];
    // An untouched slot 0 has neither a name nor an embedded profile, so nothing is written and
    // intent_objnum stays -1.
    if ((oi->name == nullptr || oi->name[0] == 0) && !oi->embedded)
        return;
    pdc_output *out = p->out;
    oi->intent_objnum = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Type/OutputIntent");
    pdc_puts(out, p->pdfx != 0 ? "/S/GTS_PDFX" : "/S/GTS_PDFA1");
    if (oi->condition != nullptr)
    {
        pdc_puts(out, "/OutputCondition");
        pdf_put_hypertext(p, oi->condition);
    }
    pdc_puts(out, "/OutputConditionIdentifier");
    pdf_put_hypertext(p, oi->name);
    if (oi->info != nullptr)
    {
        pdc_puts(out, "/Info");
        pdf_put_hypertext(p, oi->info);
    }
    if (oi->embedded)
    {
        // PDF/X-4p and PDF/X-5pg refer to the profile instead of embedding it
        bool ref = p->pdfx_sublevel == 4 || p->pdfx_sublevel == 7;
        pdc_printf(out, ref ? "/DestOutputProfileRef %d 0 R" : "/DestOutputProfile %d 0 R",
                   oi->objnum);
    }
    if (oi->registry != nullptr)
    {
        pdc_puts(out, "/RegistryName");
        pdc_put_pdfstring(out, oi->registry, strlen(oi->registry));
    }
    pdc_puts(out, ">>");
    pdc_end_obj(out);
}

// Lists our own intent and those copied from source documents, leaving out each that is -1. For
// example, ids of 12, -1 and -1 give "/OutputIntents[ 12 0 R]"; with three times -1 the key is not
// written at all.
void pdf_outputintents_catalog(PDF *p)
{
    int ids[3] = {pdf_iccprofiles_if_any(p) != nullptr
                      ? pdf_color_state_of(p)->iccprofiles[0].intent_objnum
                      : -1,
                  pdf_get_pdfx_oi_object(p), pdf_get_pdfa_oi_object(p)};
    if (ids[0] == -1 && ids[1] == -1 && ids[2] == -1)
        return;
    pdc_puts(p->out, "/OutputIntents[");
    for (int id : ids)
        if (id != -1)
            pdc_printf(p->out, " %d 0 R", id);
    pdc_puts(p->out, "]");
}
