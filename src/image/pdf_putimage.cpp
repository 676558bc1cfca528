// The image writers: an image record as an image XObject with its dictionary and data, or
// as an inline image in the current content stream.
#include "image/pdf_image_priv.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "attach/pdf_attach.h"
#include "document/pdf_georef.h"
#include "layers/pdf_layer.h"
#include "metadata/pdf_metadata.h"

// Mirrors the bits inside each byte in place and leaves the byte order alone, so 0x01 becomes 0x80
// and 0xB0 becomes 0x0D. A second call restores the data; a null buffer or zero length does
// nothing.
void pdf_reverse_bit_order(pdc_byte *buf, size_t len)
{
    // Built at compile time, so the loop below costs one lookup per byte and needs no set-up call.
    static constexpr auto table = []
    {
        struct
        {
            pdc_byte v[256];
        } t{};
        for (int b = 0; b < 256; ++b)
        {
            int r = 0;
            // Bit i of the index lands on bit 7 - i: for b = 6, bits 1 and 2 move to bits 6 and 5,
            // giving 0x60.
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i))
                    r |= 1 << (7 - i);
            t.v[b] = static_cast<pdc_byte>(r);
        }
        return t;
    }();
    for (size_t i = 0; buf != nullptr && i < len; ++i)
        buf[i] = table.v[buf[i]];
}

static void unknown_colorspace(PDF *p, const char *fn, int slot, int type)
{
    pdc_error(p->pdc, PDF_E_INT_UNKNOWN_COLOR_SPACE, fn, pdc_errprintf(p->pdc, "%d", slot),
              pdc_errprintf(p->pdc, "%d", type), nullptr);
}

// The colour-key mask array of the record.
static void put_colorkey(PDF *p, const pdf_image *img)
{
    pdc_output *out = p->out;
    const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
    const pdc_ushort *v = img->colorkey_values;
    int n = 0;
    switch (cs->type)
    {
    case pdf_cs_gray:
    case pdf_cs_indexed:
        n = 1;
        break;
    case pdf_cs_rgb:
        n = 3;
        break;
    case pdf_cs_cmyk:
        n = 4;
        break;
    case pdf_cs_separation:
    {
        // the key of a colorized image counts from the other end of its sample range
        int top = (1 << (img->bpc > 0 && img->bpc <= 16 ? img->bpc : 8)) - 1;
        // With 8 bits top is 255, so a key of 10 is written as 245 245. A depth outside 1 to 16
        // counts as 8. This matches the flipped invert flag that pdf_put_image gives Separation
        // images.
        pdc_printf(out, "/Mask[%d %d]", top - v[0], top - v[0]);
        return;
    }
    default:
        unknown_colorspace(p, "pdf_put_image", img->colorspace, cs->type);
        return;
    }
    pdc_puts(out, "/Mask[");
    // Each range starts and ends at the same value, so just exact matches are masked: an RGB key
    // of 255, 0, 10 gives /Mask[255 255 0 0 10 10].
    for (int i = 0; i < n; ++i)
        pdc_printf(out, i == 0 ? "%d %d" : " %d %d", v[i], v[i]);
    pdc_puts(out, "]");
}

// Writes the array that runs each sample range backwards, for records with invert set. cstype is
// -1 for image masks and images without a colour space; these take the component branch at the
// end.
static void put_decode(PDF *p, const pdf_image *img, int cstype)
{
    pdc_output *out = p->out;
    if (cstype == pdf_cs_indexed)
    {
        const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
        // Index samples map to palette entries, not to 0..1. Four entries at 2 bits give [3 0], so
        // sample 0 picks entry 3 and sample 3 picks entry 0.
        pdc_printf(out, "/Decode[%d 0]", cs->u.indexed.palette_size - 1);
        return;
    }
    if (cstype == pdf_cs_lab)
    {
        // The Lab ranges are 0 to 100 for lightness and -128 to 127 for the other two, so a plain
        // 1 0 pair would squash the colours.
        pdc_puts(out, "/Decode[100 0 127 -128 127 -128]");
        return;
    }
    // An unset component count is taken as one; CMYK gets four pairs.
    int n = img->components > 0 ? img->components : 1;
    if (img->imagemask)
        n = 1;
    pdc_puts(out, "/Decode[1 0");
    for (int i = 1; i < n; ++i)
        pdc_puts(out, " 1 0");
    pdc_puts(out, "]");
}

// The decode parameters of passed-through data; nothing when it needs none.
static void put_decodeparms(PDF *p, const pdf_image *img, int filter, bool inl)
{
    pdc_output *out = p->out;
    if (!img->use_raw)
        return;
    // Predictor 1 means no prediction and needs no parameters. CCITT data go on regardless,
    // because the row count is written for them in every case.
    if (img->decodeparms == nullptr && img->predictor == 1 && filter != pdf_comp_ccitt)
        return;
    // one filter takes one parameter dictionary: readers ignore an array here and fall
    // back to the defaults (1728 columns for CCITT data)
    pdc_puts(out, inl ? "/DP<<" : "/DecodeParms<<");
    if (img->decodeparms != nullptr)
        pdc_puts(out, img->decodeparms);
    int w = static_cast<int>(img->width);
    if (filter == pdf_comp_ccitt)
    {
        // K 0 and 1728 columns are the PDF defaults and are left out. The sign of the height is
        // dropped here, as it is wherever a size is written.
        if (img->K != 0)
            pdc_printf(out, "/K %d", img->K);
        if (w != 1728)
            pdc_printf(out, "/Columns %d", w);
        pdc_printf(out, "/Rows %d", static_cast<int>(fabs(img->height)));
    }
    else if ((filter == pdf_comp_flate || filter == pdf_comp_lzw) && img->predictor != 1)
    {
        // Columns, depth and colours must describe the rows as the predictor saw them, or the data
        // decode to noise. RGB at 16 bits, 100 wide with predictor 15, gives /Predictor 15/Columns
        // 100/BitsPerComponent 16/Colors 3.
        pdc_printf(out, "/Predictor %d/Columns %d", img->predictor, w);
        if (img->bpc != 8)
            pdc_printf(out, "/BitsPerComponent %d", img->bpc);
        if (img->components != 1)
            pdc_printf(out, "/Colors %d", img->components);
    }
    pdc_puts(out, ">>");
}

// The external stream of an image whose data stay outside the document.
static void put_external(PDF *p, const pdf_image *img)
{
    pdc_output *out = p->out;
    // For data in an external file the filter keys are /FFilter and /FDecodeParms; /Filter would
    // describe the empty stream in this document.
    if (img->compression != pdf_comp_none)
    {
        pdc_printf(out, "/FFilter[/%s]", pdc_get_keyword(img->compression, pdf_filter_pdfkeylist));
        if (img->compression == pdf_comp_ccitt)
        {
            pdc_puts(out, "/FDecodeParms[<<");
            int w = static_cast<int>(img->width);
            if (w != 1728)
                pdc_printf(out, "/Columns %d", w);
            pdc_printf(out, "/Rows %d", static_cast<int>(fabs(img->height)));
            if (img->K != 0)
                pdc_printf(out, "/K %d", img->K);
            pdc_puts(out, ">>]");
        }
    }
    const char *name = img->filename != nullptr ? img->filename : "";
    if (img->reftype == pdf_ref_fileref)
    {
        pdc_puts(out, "/F");
        pdc_put_pdffilename(out, name, strlen(name));
    }
    else
    {
        // a URL is no file name: written as it stands
        pdc_puts(out, "/F<</FS/URL/F");
        pdc_put_pdfstring(out, name, strlen(name));
        pdc_puts(out, ">>");
    }
    // Closes the dictionary the caller opened, so every other key must be written before this
    // function runs. The stream body is empty because the reader fetches the data through /F.
    pdc_puts(out, "/Length 0>>\nstream\n\nendstream");
}

// Side objects (OPI dictionaries, metadata, georeference) are written first, since PDF objects
// can't nest; then come the image dictionary and its data. A non-zero firststrip marks the call
// that does the once-per-image work; later strips pass 0.
void pdf_put_image(PDF *p, int handle, int firststrip)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_image *img = pdf_image_at(p, handle);
    pdc_logg_cond(pdc, 2, trc_image, "\tPut image %d to PDF file ...\n\t\tcolorspace = %d\n", handle,
                  img->colorspace);

    // the colour space is checked before anything is written
    int cstype = -1;
    if (!img->imagemask && img->colorspace != -1)
    {
        cstype = pdf_get_colorspace(p, img->colorspace)->type;
        switch (cstype)
        {
        case pdf_cs_gray:
        case pdf_cs_rgb:
        case pdf_cs_cmyk:
        case pdf_cs_lab:
        case pdf_cs_iccbased:
        case pdf_cs_indexed:
            break;
        case pdf_cs_separation:
            // In a Separation space 1 is full ink, the reverse of gray, so the flag is flipped.
            // The change stays in the record, and flipping again on a later strip would undo it.
            if (firststrip)
                img->invert = !img->invert;
            break;
        default:
            unknown_colorspace(p, "pdf_put_image", img->colorspace, cstype);
            return;
        }
    }

    // An open page content stream is itself an object, so it is closed here and reopened at the
    // end, and only if it was open.
    int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
    if (suspended)
        pdf_end_contents_section(p);
    // the strips share the dictionaries: one definition of each
    if (firststrip)
        pdf_put_opi_dicts(p, img);
    int mdobj = -1;
    if (firststrip && img->xmp != nullptr && img->reftype == pdf_ref_direct)
        mdobj = pdf_write_metadata(p, img->xmp, nullptr, 0, pdc_false);
    long measure = firststrip ? pdf_write_georeference(p, img->georeference) : -1;

    int objid;
    // An object number already held by the record is used as it stands; otherwise a new XObject is
    // entered and its slot kept in the record.
    if (img->xobjid > 0)
    {
        objid = img->xobjid;
    }
    else
    {
        img->no = pdf_new_xobject(p, PDF_XOBJ_IMAGE, 0);
        objid = pdf_get_xobject(p, img->no)->objid;
    }

    int filter = pdf_comp_none;
    int level = pdc_get_compresslevel(out);
    bool deflate = false;
    // Raw data that are already compressed keep their own filter and are not deflated. Raw JPEG
    // data give filter DCT; raw uncompressed data at level 6 give deflate with no filter named
    // here.
    if (img->use_raw && img->compression != pdf_comp_none)
        filter = img->compression;
    else if (level > 0)
        deflate = true;
    else
        filter = img->compression;
    // JPEG data deflated once more, for readers that inflate before they decode
    bool cascade = img->use_raw && img->cascadedflate && filter == pdf_comp_dct && level > 0;

    bool external = img->reftype != pdf_ref_direct;
    if (external)
    {
        // a stream object, even an empty one, never goes into an object stream
        pdc_channel_push_plain(out);
        pdc_begin_obj(out, objid);
        pdc_puts(out, "<<");
    }
    else
    {
        // In the cascade the /Filter array is written further down with both decoders, hence the
        // own-filter flag beside the compress flag.
        pdc_begin_stream_dict(out, objid, 0,
                              (deflate || cascade ? PDC_STREAM_COMPRESS : 0) |
                                  (cascade ? PDC_STREAM_OWNFILTER : 0) | PDC_STREAM_ENCRYPT);
    }
    pdc_printf(out, "/Subtype/Image/Width %d/Height %d", static_cast<int>(img->width),
               static_cast<int>(fabs(img->height)));
    pdc_logg_cond(pdc, 2, trc_image,
                  "\t\ttransparent = %d, color key masked = %d, mask = %d, imagemask = %d\n",
                  img->transparent, img->colorkey, img->mask, img->imagemask);

    // A colour key takes precedence over a mask image, so the dictionary never gets two mask
    // entries.
    if (img->colorkey && img->colorspace != -1)
    {
        put_colorkey(p, img);
    }
    else if (img->mask != -1 && !img->imagemask)
    {
        const pdf_image *m = pdf_image_at(p, img->mask);
        // A 1-bit mask is written as a stencil under /Mask; a deeper one, such as 8 bits, holds
        // opacity levels and goes under /SMask.
        pdc_objref(out, m->bpc < 2 ? "/Mask" : "/SMask", pdf_get_image_xobject(p, img->mask));
    }
    if (img->bpc != -1)
        pdc_printf(out, "/BitsPerComponent %d", img->bpc);
    if (img->type == pdf_img_jpeg2000 && img->fmt.jpx.smaskindata)
        pdc_puts(out, "/SMaskInData 1");
    // PDF does not allow a colour space on an image mask, which is painted in the current fill
    // colour.
    if (img->imagemask)
    {
        pdc_puts(out, "/ImageMask true");
    }
    else if (img->colorspace != -1)
    {
        pdc_puts(out, "/ColorSpace");
        pdf_write_colorspace(p, img->colorspace, 0);
    }
    // Tested after the Separation flip above, so a Separation image that was not marked inverted
    // does get a /Decode array.
    if (img->invert)
        put_decode(p, img, cstype);
    if (img->renderingintent != 0)
        pdc_printf(out, "/Intent/%s",
                   pdc_get_keyword(img->renderingintent, pdf_image_intent_keylist));
    if (img->interpolate)
        pdc_puts(out, "/Interpolate true");
    if (img->layer != -1 && !img->createtemplate)
        pdc_objref(out, "/OC", pdf_get_layer_objid(p, img->layer));
    if (firststrip)
        pdf_image_vt_write(p, img, img->imagemask != 0);
    if (measure != -1)
        pdc_objref(out, "/Measure", measure);
    pdf_write_assocfiles(p, img->assocfiles);

    if (external)
    {
        put_external(p, img);
        pdc_end_obj(out);
        // Pairs with the push made before the object was opened; both depend on the same external
        // flag.
        pdc_channel_pop(out);
    }
    else
    {
        // Readers apply the filters from left to right: inflate first, then decode the JPEG data.
        if (cascade)
            pdc_puts(out, "/Filter[/FlateDecode/DCTDecode]");
        else if (filter != pdf_comp_none)
            pdc_printf(out, "/Filter/%s", pdc_get_keyword(filter, pdf_filter_pdfkeylist));
        put_decodeparms(p, img, filter, false);
        pdf_put_opi_ref(p, img);
        pdf_write_metadata_ref(p, mdobj);
        pdf_copy_stream(out, &img->src);
    }
    if (suspended)
        pdf_begin_contents_section(p);
    if (p->flush == 2 || p->flush == 3)
        pdc_flush_stream(out);
}

void pdf_put_inline_image(PDF *p, int handle)
{
    pdc_output *out = p->out;
    pdf_image *img = pdf_image_at(p, handle);
    img->no = -1;
    int cstype = -1;
    // Accepts just the three device spaces that have a short name below. The check comes before
    // the save, so the early return leaves no unbalanced graphics state.
    if (!img->imagemask && img->colorspace != -1)
    {
        cstype = pdf_get_colorspace(p, img->colorspace)->type;
        if (cstype != pdf_cs_gray && cstype != pdf_cs_rgb && cstype != pdf_cs_cmyk)
        {
            unknown_colorspace(p, "pdf_put_inline_image", img->colorspace, cstype);
            return;
        }
    }
    pdf__save(p);
    // An image fills the unit square, so this matrix scales it to one unit per pixel; a 200 by
    // -100 record is drawn 200 by 100. The restore at the end removes the scaling.
    pdc_matrix m = {img->width, 0, 0, fabs(img->height), 0, 0};
    pdf_concat_raw(p, &m);
    pdc_printf(out, "BI/W %d/H %d/BPC %d", static_cast<int>(img->width),
               static_cast<int>(fabs(img->height)), img->bpc);
    if (img->imagemask)
        pdc_puts(out, "/IM true");
    else if (cstype != -1)
        pdc_puts(out, cstype == pdf_cs_gray ? "/CS/G" : cstype == pdf_cs_rgb ? "/CS/RGB" : "/CS/CMYK");
    if (img->compression != pdf_comp_none)
        pdc_printf(out, "/F/%s", pdc_get_keyword(img->compression, pdf_shortfilter_pdfkeylist));
    put_decodeparms(p, img, img->compression, true);
    if (img->renderingintent != 0)
        pdc_printf(out, "/Intent/%s",
                   pdc_get_keyword(img->renderingintent, pdf_image_intent_keylist));
    if (img->interpolate)
        pdc_puts(out, "/I true");
    if (img->invert)
    {
        // Indexed and Lab images were turned away above, so one 1 0 pair per component is enough
        // here.
        int n = img->imagemask || img->components < 1 ? 1 : img->components;
        pdc_puts(out, "/D[1 0");
        for (int i = 1; i < n; ++i)
            pdc_puts(out, " 1 0");
        pdc_puts(out, "]");
    }
    // Exactly one white-space character may follow ID; the next byte already belongs to the image
    // data.
    pdc_puts(out, " ID\n");
    pdf_data_source *src = &img->src;
    if (src->init != nullptr)
        src->init(out, src);
    // Each successful fill offers one chunk, written as delivered; a zero result ends the data.
    // The init and terminate hooks are optional, fill is not.
    while (src->fill(out, src))
        pdc_write(out, src->next_byte, src->bytes_available);
    if (src->terminate != nullptr)
        src->terminate(out, src);
    pdc_puts(out, "\nEI\n");
    // Called while the image matrix is still in force, so it has to stay ahead of the restore.
    pdf_ink_add_unit_square(p);
    pdf__restore(p);
}

int pdf_write_loaded_image(PDF *p, int handle)
{
    if (pdf_image_at(p, handle)->doinline)
        pdf_put_inline_image(p, handle);
    else
        pdf_put_image(p, handle, 1);
    pdf_image *img = pdf_image_at(p, handle);
    // Tested only after writing, because the data source is read during the write. On failure the
    // error is recorded and -1 returned, although output for the image has already been produced.
    if (img->corrupt)
    {
        pdc_set_errmsg(p->pdc, PDF_E_IMAGE_CORRUPT_FILE, pdf_image_upper_names[img->type],
                       pdf_get_image_filename(p, img), nullptr, nullptr);
        return -1;
    }
    return handle;
}
