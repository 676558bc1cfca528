// XMP metadata of font programs: the loader's metadata step, the cache's comparison and the
// metadata stream written with the font program.
#include "font/pdf_font.h"

#include "api/pdf_errtab.h"
#include "metadata/pdf_metadata.h"

#include <string.h>

int pdf_load_font_metadata(PDF *p, pdf_font *font, const pdf_font_options *fo)
{
    if (fo->metadata == nullptr)
        return 1;
    // the stream belongs to the font program: without one it would describe nothing
    if (!fo->embedding)
    {
        pdc_set_errmsg(p->pdc, PDF_E_FONT_METADATA_REQUIRES_EMBEDDING, nullptr, nullptr, nullptr,
                       nullptr);
        return 0;
    }
    pdc_option_result *r = pdf_parse_metadata_optlist(p, nullptr, fo->metadata);
    pdc_xmp *xmp = pdf_process_metadata_option(p, r, pdc_false, PDC_XMP_FONT);
    if (xmp == nullptr)
        return 0;
    font->metadata = xmp;
    font->owned |= PDF_OWN_METADATA;
    return 1;
}

bool pdf_same_font_metadata(const pdf_font *request, const pdf_font *cached)
{
    if (request->metadata == nullptr || request->metadata == cached->metadata)
        return true;
    if (cached->metadata == nullptr)
        return false;
    // two loads of the same packet with the same options
    pdc_byte a[16], b[16];
    pdc_xmp_calc_digest(request->metadata, a);
    pdc_xmp_calc_digest(cached->metadata, b);
    return memcmp(a, b, sizeof a) == 0;
}

int pdf_write_font_metadata(PDF *p, pdf_font *font)
{
    if (font->metadata == nullptr)
        return -1;
    return pdf_write_metadata(p, font->metadata, nullptr, 0, pdc_false);
}
