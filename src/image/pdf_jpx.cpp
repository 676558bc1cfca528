// JPEG 2000 images: JP2 and JPX files and raw code streams pass through whole under
// JPXDecode. Nothing is decoded: the boxes (or the SIZ marker) give the size, the channels,
// the colr box, resolution and XMP, and the PDF/A, PDF/X and PDF/VT rules.
#include "image/pdf_raster.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "metadata/pdf_metadata.h"

namespace
{

// Superboxes nest: jp2h holds res; deeper nesting is not descended.
#define JPX_MAX_DEPTH 8
// An XMP packet larger than this is not read.
#define JPX_XMP_MAX ((pdc_off_t) 16 * 1024 * 1024)

// Bits of jpx_state::found, one for each box kind seen. jpx_required is ftyp, ihdr, colr, jp2h and
// jp2c together: 0x01 + 0x02 + 0x04 + 0x20 + 0x40 = 0x67.
enum
{
    jpx_ftyp = 0x01,
    jpx_ihdr = 0x02,
    jpx_colr = 0x04,
    jpx_res = 0x08,
    jpx_cdef = 0x10,
    jpx_jp2h = 0x20,
    jpx_jp2c = 0x40,
    jpx_bpcc = 0x80,
    jpx_pclr = 0x100,
    jpx_required = 0x67
};

// The id that marks a uuid box as XMP; read_uuid compares it with the first 16 content bytes and
// skips a box with another id.
const pdc_byte xmp_uuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                               0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

// Big-endian, as the box fields are. Each byte is widened before the shift, because a byte of 0x80
// or more shifted by 24 would not fit a signed int.
unsigned long be32(const pdc_byte *b)
{
    return static_cast<unsigned long>(b[0]) << 24 | static_cast<unsigned long>(b[1]) << 16 |
           static_cast<unsigned long>(b[2]) << 8 | b[3];
}
unsigned be16(const pdc_byte *b)
{
    return static_cast<unsigned>(b[0]) << 8 | b[1];
}

bool pdfa23(PDF *p)
{
    return p->pdfa >= 3 && p->pdfa <= 8;
}
bool pdfx45(PDF *p)
{
    return p->pdfx == 4 || p->pdfx == 5;
}

// Records an error without parameters, or with the file name; -1.
int fail(PDF *p, const pdf_image *img, int errnum, bool with_name)
{
    pdc_set_errmsg(p->pdc, errnum, with_name ? pdf_get_image_filename(p, img) : nullptr, nullptr,
                   nullptr, nullptr);
    return -1;
}

// What the box walk found.
struct jpx_state
{
    // An OR of the jpx_ marks. The walk sets them, read_box consults them to skip repeats, and the
    // loader checks them for completeness at the end.
    int found;
    // approx1 counts the colr boxes whose third byte is 1; PDF/A wants exactly one of those when
    // there are several colr boxes.
    int colr_count, approx1;
    int colour_channels; // Typ 0 entries of the cdef box
    int npc;             // columns of the palette
    // Component count from ihdr, used for the image only when there is neither a palette nor a
    // cdef box.
    int nc;
};

// Reads exactly n bytes of the current box; false for a short read.
bool get(pdc_file *fp, pdc_byte *buf, size_t n)
{
    // Knows nothing of the box length, so a reader must compare bx->len with what it needs first,
    // or it would take bytes of the next box.
    return pdc_fread(buf, 1, n, fp) == n;
}

// The box whose content a reader handles at the file position.
struct jpx_box
{
    int handle;
    pdc_file *fp;
    // Counts the bytes already read into head, but not the box header with length and type.
    pdc_off_t len;      // of the content
    pdc_byte head[16];  // its first bytes, as many as the box kind asks for
};

// The readers of the boxes the walk takes, the head of the box read for them: -1 with the
// error recorded, else 0.

int read_ftyp(PDF *p, jpx_state *, pdf_image *img, const jpx_box *bx)
{
    // These four bytes have no terminator, hence the bounded format and the memcmp.
    const pdc_byte *b = bx->head;
    pdc_logg_cond(p->pdc, 5, trc_image, "\t\t\tFile type '%.4s' (0x%02X%02X%02X%02X) found\n",
                  reinterpret_cast<const char *>(b), b[0], b[1], b[2], b[3]);
    if (memcmp(b, "jpm ", 4) == 0)
        return fail(p, img, PDF_E_IMAGE_COMPOUND_JPEG2000_JPM, true);
    if (memcmp(b, "jp2 ", 4) != 0 && memcmp(b, "jpx ", 4) != 0)
        return fail(p, img, PDF_E_IMAGE_JPEG2000_FLAVOR_FILE, true);
    return 0;
}

// The head holds the height first, then the width (4 bytes each), the component count (2), the
// depth byte and the compression byte.
int read_ihdr(PDF *p, jpx_state *st, pdf_image *img, const jpx_box *bx)
{
    pdc_core *pdc = p->pdc;
    const pdc_byte *b = bx->head;
    // A double holds every 32-bit value exactly; the limits on the size are tested later in
    // pdf_process_JPX_data, not here.
    img->height = static_cast<double>(be32(b));
    img->width = static_cast<double>(be32(b + 4));
    st->nc = static_cast<int>(be16(b + 8));
    int bpc = b[10], c = b[11];
    pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\tNC = %u, BPC = %u, C = %u\n",
                  static_cast<unsigned>(st->nc), static_cast<unsigned>(bpc),
                  static_cast<unsigned>(c));
    if (c != 7)
        return fail(p, img, PDF_E_IMAGE_JPEG2000_FLAVOR_FILE, true);
    // 255 means that no single depth holds for all components, so there is no depth to test below.
    if (bpc == 255)
    {
        if (pdfa23(p) || pdfx45(p))
            return fail(p, img, PDF_E_PDFA_ALL_COLOR_CHANNELS, false);
    }
    else
    {
        // The top bit is the sign flag and the low seven bits hold the depth less one: 0x07 is 8
        // bits unsigned, 0x87 is 8 bits signed.
        int depth = (bpc & 0x7F) + 1;
        pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\tcomponents are %s, bit-depth = %u\n",
                      (bpc & 0x80) ? "signed" : "unsigned", static_cast<unsigned>(depth));
        if (depth > 38)
            return pdf_image_corrupt(p, img);
        if (pdfx45(p) && depth != 1 && depth != 8 && depth != 16)
            return fail(p, img, PDF_E_PDFX_PDFX4_5_REQUIRE_BIT, false);
    }
    return 0;
}

int read_colr(PDF *p, jpx_state *st, pdf_image *img, const jpx_box *bx)
{
    pdc_byte b[7];
    // Copied into a longer buffer so that the four bytes of the enumerated colour space can be
    // appended at offset 3 when the method has them.
    memcpy(b, bx->head, 3);
    int meth = b[0];
    // Counted before the checks, so that under PDF/X a second colr box fails as soon as it is met.
    ++st->colr_count;
    if (b[2] == 1)
        ++st->approx1;
    if (pdfx45(p) && st->colr_count > 1)
        return fail(p, img, PDF_E_PDFX_PDFX4_5_REQUIRE_EXACTLY, false);
    if (meth == 1)
    {
        // Three bytes are in the head already; with the four read here the content must be at
        // least 7 bytes long.
        if (bx->len < 7 || !get(bx->fp, b + 3, 4))
            return pdf_image_corrupt(p, img);
        unsigned long cs = be32(b + 3);
        pdc_logg_cond(p->pdc, 5, trc_image, "\t\t\t\tMETH = 1, EnumCS = %lu\n", cs);
        // CMYK data are noted in the record and must be admitted by the document. The 2 is the
        // same space number that a raw code stream with four components gets.
        if (cs == 12)
        {
            img->fmt.jpx.cmyk = 1;
            if (!pdf_color_admitted(p, 2))
                return -1;
        }
        else if (cs != 14 && cs != 16 && cs != 17 && cs != 18 && cs != 20 && cs != 21 && cs != 24)
            return fail(p, img, PDF_E_IMAGE_JPEG2000_FLAVOR_FILE, true);
    }
    else if (meth != 2 && meth != 3)
    {
        return fail(p, img, PDF_E_IMAGE_METH_ENTRY_JPX, false);
    }
    return 0;
}

// The head gives the number of palette entries (2 bytes) and of columns (1 byte). The columns
// matter later: they are the channels the image has once the palette is applied.
int read_pclr(PDF *p, jpx_state *st, pdf_image *img, const jpx_box *bx)
{
    pdc_core *pdc = p->pdc;
    const pdc_byte *b = bx->head;
    unsigned ne = be16(b);
    pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\tPalette box: NE=%u, NC=%u\n", ne,
                  static_cast<unsigned>(b[2]));
    if (ne < 1 || ne > 1024)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_JPEG_2000_PALETTE, pdf_get_image_filename(p, img),
                       pdc_errprintf(pdc, "%u", ne), nullptr, nullptr);
        return -1;
    }
    st->npc = b[2];
    return 0;
}

int read_cdef(PDF *p, jpx_state *st, pdf_image *img, const jpx_box *bx)
{
    pdc_core *pdc = p->pdc;
    unsigned n = be16(bx->head);
    pdc_byte b[6];
    // The content is a 2-byte count and 6 bytes per entry, so 4 entries need 26 bytes. Checking
    // this first keeps the loop inside the box whatever count the file claims.
    if (bx->len < 2 + 6 * static_cast<pdc_off_t>(n))
        return pdf_image_corrupt(p, img);
    for (unsigned i = 0; i < n; ++i)
    {
        if (!get(bx->fp, b, 6))
            return pdf_image_corrupt(p, img);
        unsigned typ = be16(b + 2), asoc = be16(b + 4);
        pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\tCn = %u, Typ = %u, Asoc = %u\n", be16(b), typ,
                      asoc);
        // Only entries of type 0 count as colour: three of type 0 and one of type 1 give 3 colour
        // channels and an opacity channel, not 4 components.
        if (typ == 0)
            ++st->colour_channels;
        else if ((typ == 1 || typ == 2) && asoc <= 3 && !img->ignoremask)
        {
            pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\topacity channel detected\n");
            if (p->pdfvt != 0 && !pdf_get_usestransparency(p))
                return fail(p, img, PDF_E_PDFVT_SOFT_MASK_IMAGE, true);
            // Set only after the PDF/VT check passed. With ignoremask the branch is never entered,
            // and the opacity channel leaves no trace in the record.
            img->transparent = 1;
            img->fmt.jpx.smaskindata = 1;
        }
    }
    return 0;
}

// Capture or display resolution; a zero denominator gives none.
int read_res(PDF *p, jpx_state *st, pdf_image *img, const jpx_box *bx)
{
    pdc_core *pdc = p->pdc;
    const pdc_byte *b = bx->head;
    // Two unsigned fractions, vertical before horizontal, then one signed decimal exponent for
    // each: a byte of 0xFE is -2.
    unsigned vn = be16(b), vd = be16(b + 2), hn = be16(b + 4), hd = be16(b + 6);
    int ve = static_cast<signed char>(b[8]), he = static_cast<signed char>(b[9]);
    // Returning before the jpx_res mark is set lets a later resd box still supply the resolution.
    if (vd == 0 || hd == 0)
        return 0;
    double vr = static_cast<double>(vn) / vd, hr = static_cast<double>(hn) / hd;
    // The exponent comes from a signed byte, so this takes at most 128 steps. For example 11811 /
    // 100 with exponent 2 is 118.11 * 100 = 11811.
    for (int i = 0; i < (ve < 0 ? -ve : ve); ++i)
        vr = ve < 0 ? vr / 10 : vr * 10;
    for (int i = 0; i < (he < 0 ? -he : he); ++i)
        hr = he < 0 ? hr / 10 : hr * 10;
    pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\thcr = %g (= %d/%d * 10^%d)\n", hr,
                  static_cast<int>(hn), static_cast<int>(hd), he);
    pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\tvcr = %g (= %d/%d * 10^%d)\n", vr,
                  static_cast<int>(vn), static_cast<int>(vd), ve);
    // From pixels per metre to dots per inch: 11811 * 0.0254 is about 300.
    img->dpi_x = hr * 0.0254;
    img->dpi_y = vr * 0.0254;
    // Set here and not through the mark in the table, because a box with a zero denominator also
    // succeeds but must not count as a resolution.
    st->found |= jpx_res;
    return 0;
}

// An XMP packet, read when the options ask for the image's metadata and none is read yet.
int read_uuid(PDF *p, jpx_state *, pdf_image *img, const jpx_box *bx)
{
    pdc_core *pdc = p->pdc;
    if (img->metadata_opts == nullptr || img->xmp != nullptr)
        return 0;
    pdc_byte b[16];
    if (bx->len < 16 || !get(bx->fp, b, 16))
        return pdf_image_corrupt(p, img);
    // A uuid box may hold anything; one that is not XMP is passed over without an error.
    if (memcmp(b, xmp_uuid, 16) != 0)
        return 0;
    pdc_off_t n = bx->len - 16;
    // An empty or oversized packet is ignored, and the image loads without it.
    if (n <= 0 || n > JPX_XMP_MAX)
        return 0;
    pdc_logg_cond(pdc, 1, trc_image, "\tXMP metadata of length %d found\n", static_cast<int>(n));
    char *packet = static_cast<char *>(
        pdc_malloc_tmp(pdc, static_cast<size_t>(n), "pdf_process_JPX_data", nullptr, nullptr));
    if (!get(bx->fp, reinterpret_cast<pdc_byte *>(packet), static_cast<size_t>(n)))
    {
        pdc_free_tmp(pdc, packet);
        return pdf_image_corrupt(p, img);
    }
    pdc_option_result *mr = pdf_parse_metadata_optlist(p, nullptr, img->metadata_opts);
    pdc_xmp *xmp = pdf_update_metadata_option(p, nullptr, packet, static_cast<size_t>(n), mr,
                                              pdc_false, PDC_XMP_IMAGE);
    pdc_free_tmp(pdc, packet);
    // The record is looked up afresh after the metadata calls instead of using the pointer from
    // before them; this is what the handle in jpx_box is for.
    img = pdf_image_at(p, bx->handle);
    img->xmp = xmp;
    return xmp == nullptr ? -1 : 0;
}

// A box kind the walk takes: `once` skips it when that mark is already set, `head` bytes
// of it must be there and are read for the reader (if any), `mark` is set when it succeeds.
struct jpx_box_kind
{
    char type[5];
    int once;
    int mark;
    // A reader may rely on this many bytes in bx->head without testing the length; anything beyond
    // them it must check and read itself.
    unsigned head;
    int (*read)(PDF *p, jpx_state *st, pdf_image *img, const jpx_box *bx);
};

// The capture resolution wins: resc is always read and overwrites a resd before it, while resd is
// skipped once jpx_res is set. A repeated ihdr or cdef is skipped too, whereas a second pclr
// replaces the first.
constexpr jpx_box_kind jpx_box_kinds[] = {
    {"ftyp", jpx_ftyp, jpx_ftyp, 4, read_ftyp},
    {"ihdr", jpx_ihdr, jpx_ihdr, 14, read_ihdr},
    {"bpcc", 0, jpx_bpcc, 0, nullptr},
    {"colr", 0, jpx_colr, 3, read_colr},
    {"pclr", 0, jpx_pclr, 3, read_pclr},
    {"cdef", jpx_cdef, jpx_cdef, 2, read_cdef},
    {"resc", 0, 0, 10, read_res},
    {"resd", jpx_res, 0, 10, read_res},
    // its head depends on the options
    {"uuid", 0, 0, 0, read_uuid},
    {"jp2c", 0, jpx_jp2c, 0, nullptr},
};
// read_box reads k.head bytes straight into the fixed head buffer, so a row asking for more than
// 16 would overrun it; this stops such a row at compile time.
static_assert([] {
    for (const jpx_box_kind &k : jpx_box_kinds)
        if (k.head > sizeof(jpx_box::head))
            return false;
    return true;
}());

// Handles the content of one box of type `t` and length `len` at the file position. -1 with
// the error recorded, else 0.
int read_box(PDF *p, int handle, jpx_state *st, const char *t, pdc_off_t len)
{
    for (const jpx_box_kind &k : jpx_box_kinds)
    {
        if (memcmp(t, k.type, 4) != 0)
            continue;
        // Skipping is a success: the walk goes on by offsets and does not need the content to have
        // been read.
        if (st->found & k.once)
            return 0;
        pdf_image *img = pdf_image_at(p, handle);
        jpx_box bx = {handle, img->fp, len, {}};
        if (k.head != 0 && (len < static_cast<pdc_off_t>(k.head) || !get(bx.fp, bx.head, k.head)))
            return pdf_image_corrupt(p, img);
        if (k.read != nullptr && k.read(p, st, img, &bx) == -1)
            return -1;
        // Reached only when the reader succeeded; for a kind without a reader the mark records
        // just that the box is there.
        st->found |= k.mark;
        return 0;
    }
    // A type missing from the table is ignored.
    return 0;
}

// Walks the boxes of a JP2 family file after the signature box. -1 with the error recorded.
int walk_boxes(PDF *p, int handle, jpx_state *st, pdc_off_t size)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    pdc_file *fp = img->fp;
    // A stack of end offsets: ends[depth] is where the innermost open superbox stops, and ends[0]
    // is the end of the file.
    pdc_off_t ends[JPX_MAX_DEPTH];
    int depth = 0;
    ends[0] = size;
    // The signature box, matched by pdf_is_JPX_file, takes the first 12 bytes.
    pdc_off_t pos = 12;
    for (;;)
    {
        // leave the superboxes that end here
        while (depth > 0 && pos >= ends[depth])
            --depth;
        // After the loop above this can hold only at depth 0, so it means the end of the file.
        if (pos >= ends[depth])
            return 0;
        img = pdf_image_at(p, handle);
        // Seeking for every box leaves the readers free to stop anywhere in the content.
        if (pdc_fseek(fp, pos, 0) != 0)
            return pdf_image_corrupt(p, img);
        pdc_byte h[16];
        if (ends[depth] - pos < 8 || !get(fp, h, 8))
            return pdf_image_corrupt(p, img);
        unsigned long lbox = be32(h);
        char type[5] = {static_cast<char>(h[4]), static_cast<char>(h[5]), static_cast<char>(h[6]),
                        static_cast<char>(h[7]), 0};
        pdc_off_t head = 8, boxlen;
        // Length 1 announces an 8-byte length after the type, which makes the header 16 bytes. Its
        // upper half must be zero, so lengths of 4 GiB and more are refused.
        if (lbox == 1)
        {
            if (ends[depth] - pos < 16 || !get(fp, h + 8, 8))
                return pdf_image_corrupt(p, img);
            if (be32(h + 8) != 0)
                return fail(p, img, PDF_E_IMAGE_JPEG2000_FLAVOR_FILE, true);
            boxlen = static_cast<pdc_off_t>(be32(h + 12));
            head = 16;
            pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\tXL length %u\n",
                          static_cast<unsigned>(boxlen));
        }
        else if (lbox == 0)
        {
            // Length 0 means that the box runs to the end of whatever holds it.
            boxlen = ends[depth] - pos;
        }
        else
        {
            boxlen = static_cast<pdc_off_t>(lbox);
        }
        pdc_logg_cond(pdc, 5, trc_image,
                      "\t\t\tBox of type '%s' (0x%02X%02X%02X%02X) and length %u found (offset "
                      "0x%08lx)\n",
                      pdc_errprintf(pdc, "%.4s", type), h[4], h[5], h[6], h[7],
                      static_cast<unsigned>(boxlen), static_cast<unsigned long>(pos));
        // a box shorter than its header, or longer than what holds it, would loop or
        // overrun
        if (boxlen < head || boxlen > ends[depth] - pos)
            return pdf_image_corrupt(p, img);
        pdc_off_t end = pos + boxlen;
        // A second jp2h is not entered: it goes to read_box, which has no row for it, and is
        // skipped whole. A res box is entered each time.
        bool super = (memcmp(type, "jp2h", 4) == 0 && !(st->found & jpx_jp2h)) ||
                     memcmp(type, "res ", 4) == 0;
        if (super)
        {
            if (type[0] == 'j')
                st->found |= jpx_jp2h;
            if (depth + 1 < JPX_MAX_DEPTH)
            {
                // Entering moves past the header only, so the first inner box comes next. A jp2h
                // at offset 32 with length 45 sets ends[1] to 77 and pos to 40.
                ends[++depth] = end;
                pos += head;
                continue;
            }
        }
        else if (read_box(p, handle, st, type, boxlen - head) == -1)
        {
            return -1;
        }
        if (lbox == 0)
            return 0;
        pos = end;
    }
}

} // namespace

// 1 for a file made of boxes, 2 for a raw code stream, 0 for neither. Detection only tests for
// nonzero; the loader takes its path from the value.
int pdf_is_JPX_file(PDF *, pdc_file *fp)
{
    static const pdc_byte sig[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (pdf_image_file_starts(fp, sig, 12))
        return 1;
    return pdf_image_file_starts(fp, "\xFF\x4F\xFF\x51", 4) ? 2 : 0;
}

// Either path below must fill width, height and components before the common checks; only after
// those is the file set up as the data source and written.
int pdf_process_JPX_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    // Tested again because a type named by the caller skips the probing in find_and_detect.
    int kind = pdf_is_JPX_file(p, img->fp);
    if (kind == 0)
    {
        pdc_set_errmsg(pdc, 1054, pdf_get_image_filename(p, img), "JPEG2000", nullptr, nullptr);
        return -1;
    }
    // Cleared first, since the box readers only ever set these two.
    img->fmt.jpx.cmyk = 0;
    img->fmt.jpx.smaskindata = 0;
    if (img->imagemask)
    {
        // the data carry their own colour model: they cannot serve as a stencil mask
        pdc_warning(pdc, PDF_E_IMAGE_OPTION_TYPE_NOT_SUPPORTED, "mask", "JPEG2000", nullptr,
                    nullptr);
        img->imagemask = 0;
    }
    pdc_off_t size = pdc_file_size(img->fp);
    // only iccprofile and colorize choose a space; a device space the driver took from
    // other options would contradict the file's own
    int option_cs = img->colorspace;
    if (option_cs != -1 && pdf_get_colorspace(p, option_cs)->type != pdf_cs_iccbased &&
        pdf_get_colorspace(p, option_cs)->type != pdf_cs_separation)
        option_cs = img->colorspace = -1;
    if (kind == 1)
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tJPEG2000 Signature box found\n");
        jpx_state st = {};
        if (walk_boxes(p, handle, &st, size) == -1)
            return -1;
        img = pdf_image_at(p, handle);
        // All five must be there: a file without a colr box reaches only 0x63 of 0x67 and is
        // refused.
        if ((st.found & jpx_required) != jpx_required)
        {
            pdc_logg_cond(pdc, 5, trc_image,
                          "\tNot all required boxes present, state = 0x%02x (expected 0x%02x)\n",
                          st.found, jpx_required);
            return pdf_image_corrupt(p, img);
        }
        // A palette comes first, as it expands the stored components: one index component with a
        // 3-column palette gives 3. Next come the colour entries of cdef, which leave opacity out,
        // and last the plain count of ihdr.
        img->components = (st.found & jpx_pclr)   ? st.npc
                          : (st.found & jpx_cdef) ? st.colour_channels
                                                  : st.nc;
        if ((pdfa23(p) || pdfx45(p)) && img->components != 1 && img->components != 3 &&
            img->components != 4)
            return fail(p, img, PDF_E_PDFA_NUMBER_COLOR_CHANNELS, false);
        if (pdfa23(p) && st.colr_count > 1 && st.approx1 != 1)
            return fail(p, img, PDF_E_PDFA_MULTIPLE_COLOR_SPECIFICATION, false);
    }
    else
    {
        pdc_logg_cond(pdc, 1, trc_image, "\tJPEG2000 code-stream markers found\n");
        if (pdfa23(p) || pdfx45(p))
            return fail(p, img, PDF_E_PDFA_JPEG_2000_RAW, false);
        pdc_byte siz[40];
        // Skips the two markers that pdf_is_JPX_file matched; the offsets into siz count from
        // there.
        pdc_fseek(img->fp, 4, 0);
        if (pdc_fread(siz, 1, 40, img->fp) != 40)
            return pdf_image_corrupt(p, img);
        unsigned long xs = be32(siz + 4), ys = be32(siz + 8), xo = be32(siz + 12),
                      yo = be32(siz + 16);
        // Tested before the subtraction, which is unsigned and would wrap. The image is the area
        // from the offset to the extent: 1000 less 100 gives 900.
        if (xo >= xs || yo >= ys)
            return pdf_image_corrupt(p, img);
        img->width = static_cast<double>(xs - xo);
        img->height = static_cast<double>(ys - yo);
        img->components = static_cast<int>(be16(siz + 36));
        img->dpi_x = img->dpi_y = -1;
        // No colr box describes a raw code stream, so without a space from the options the
        // component count picks one, with the same numbers as take_colorspace: 1 gives 0, 3 gives
        // 1, 4 gives 2.
        if (option_cs == -1)
        {
            if (img->components != 1 && img->components != 3 && img->components != 4)
                return pdf_image_corrupt(p, img);
            img->colorspace = img->components == 1 ? 0 : img->components == 3 ? 1 : 2;
        }
    }
    if (option_cs != -1)
    {
        // A space from the options replaces the file's own, so its number of components must agree
        // with the data.
        const pdf_colorspace *cs = pdf_get_colorspace(p, option_cs);
        if (cs->type == pdf_cs_separation && img->components != 1)
            return fail(p, img, PDF_E_IMAGE_CANNOT_COLORIZE_MORE, true);
        if (cs->type == pdf_cs_iccbased && pdf_color_components(p, option_cs) != img->components)
            return fail(p, img, PDF_E_IMAGE_ICC_PROFILE_FILE, true);
    }
    pdc_logg_cond(pdc, 5, trc_image, "\t\t\t\theight = %g\n\t\t\t\twidth = %g\n\t\t\t\tcomponents = %d\n",
                  img->height, img->width, img->components);
    // Catches a zero size from ihdr; the raw path has already ruled it out.
    if (img->width < 1 || img->height < 1)
        return pdf_image_corrupt(p, img);
    // /Width and /Height are PDF integers
    if (img->width > INT_MAX || img->height > INT_MAX)
        return pdf_image_too_large(p, img, static_cast<unsigned long long>(img->width),
                                   static_cast<unsigned long long>(img->height));
    // Info mode has passed all checks by now and ends before anything is written.
    if (img->infomode)
        return handle;
    img->compression = pdf_comp_jpx;
    img->use_raw = 1;
    // the data carry their own depth (and, in a JP2 file, their own colour space)
    img->bpc = -1;
    pdf_init_data_source(&img->src, pdf_image_file_source_init, pdf_image_file_source_fill,
                         pdf_image_file_source_terminate, nullptr, 0, img, 0);
    // The whole file, boxes included, is the stream data.
    img->src.total = size;
    return pdf_write_loaded_image(p, handle);
}
