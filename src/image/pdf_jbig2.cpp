// JBIG2 images: the segments of one page of a JBIG2 file (sequential or random-access
// organisation) copied into a JBIG2Decode stream, their headers rewritten into PDF's embedded
// form, and the global segments they refer to written once into a JBIG2Globals stream that
// later loads of other pages of the same file can share (copyglobals, imagehandle). Nothing
// is decoded; the parser reads segment headers only, and the data of page information,
// end-of-stripe and open-ended generic region segments.
#include "image/pdf_raster.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"

namespace
{

// Buffer size for one stream_fill call. Segments larger than this are delivered over several
// calls, with jbig2_stream holding the position between them, so this can change without touching
// the parser.
#define JBIG2_CHUNK 65536

// The segment types the parser accepts: parse_segment_header rejects a file when pdc_get_keyword
// finds no entry for a header's type. The last entry shares code 0 with the symbol dictionary, so
// the end of the table is recognised by the null name and not by the code.
constexpr pdc_keyword_entry jbig2_segment_types[] = {
    {"symbol dictionary", 0},
    {"intermediate text region", 4},
    {"immediate text region", 6},
    {"immediate losless text region", 7},
    {"pattern dictionary", 16},
    {"intermediate halftone region", 20},
    {"immediate halftone region", 22},
    {"immediate losless halftone region", 23},
    {"intermediate generic region", 36},
    {"immediate generic region", 38},
    {"immediate losless generic region", 39},
    {"intermediate generic refinement region", 40},
    {"immediate generic refinement region", 42},
    {"immediate losless generic refinement region", 43},
    {"page information", 48},
    {"end of page", 49},
    {"end of stripe", 50},
    {"end of file", 51},
    {"profiles", 52},
    {"tables", 53},
    {"extension", 62},
    {nullptr, 0}};
static_assert(pdc_keytable_ok(jbig2_segment_types));

// Types the code treats specially. The others are carried through by header and length alone, so a
// new entry in the table above needs no constant here.
enum
{
    seg_page_info = 48,
    seg_end_of_page = 49,
    seg_end_of_stripe = 50,
    seg_end_of_file = 51,
    seg_immediate_generic = 38
};

// Compared with the first 8 bytes by pdf_is_JBIG2_file; parse_file skips the same 8 bytes without
// testing them again, so the check has to come first.
const pdc_byte jbig2_id[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// One segment as the file holds it.
struct jbig2_segment
{
    unsigned long number;
    int type;
    int page_association_size; // the field has 4 bytes
    // 0 marks a global segment, one that belongs to no single page. process_segment_data may
    // change a 0 to 1 for a page information segment.
    unsigned long page;
    // Replaced by the measured length once find_generic_region_length has run; after a successful
    // parse_file no stored segment still has the unknown value.
    unsigned long data_length; // 0xFFFFFFFF while unknown
    pdc_off_t header_offset;
    pdc_off_t data_offset;
    unsigned header_size;
    // Distance from header_offset to the page association field. stream_fill splits the header
    // here, since the field's size can change on output.
    unsigned page_association_offset;
    // An index and not a pointer, because growing the number array can move it.
    size_t refs, nrefs; // its referred-to numbers in the parse's array
    int referenced;     // a global segment some segment refers to
};

// The parse of one file, in temporary memory.
struct jbig2_parse
{
    PDF *p;
    pdc_file *fp;
    // File size in bytes. Counts and lengths taken from the file are checked against it before
    // they are relied on.
    pdc_off_t size;
    int random_access;
    unsigned long pages; // 0 unknown
    unsigned long page;  // the requested one
    jbig2_segment *segs;
    size_t nsegs;
    int capsegs;
    unsigned long *refnums;
    size_t nrefs;
    int caprefs;
    // Set when the page information gives the height as 0xFFFFFFFF. The height then starts at 0
    // and grows with each end-of-stripe segment of the page.
    int height_unknown;
    double width, height;
};

// Logs the reason a parse fails; 0.
int parse_error(jbig2_parse *jp, const char *reason, unsigned long number)
{
    // The offset logged is where reading stopped, which can lie well past the start of the segment
    // named. The fixed result 0 lets callers fail with a single return statement.
    pdc_logg_cond(jp->p->pdc, 5, trc_image, "\t%s (segment number %lu, file offset 0x%llx)\n",
                  reason, number, static_cast<unsigned long long>(pdc_ftell(jp->fp)));
    return 0;
}

// Reads an n-byte big-endian number, n from 1 to 4 because of the local buffer. The bytes 01 02
// give 0x0102 = 258. On a short read *v keeps its old value.
bool read_be(jbig2_parse *jp, int n, unsigned long *v)
{
    pdc_byte b[4];
    if (pdc_fread(b, 1, static_cast<size_t>(n), jp->fp) != static_cast<size_t>(n))
        return false;
    *v = 0;
    for (int i = 0; i < n; ++i)
        *v = *v << 8 | b[i];
    return true;
}

// Reads one segment header at the file position into s. 1, 0 for a failure, 2 at the
// clean end of a sequential file.
int parse_segment_header(jbig2_parse *jp, jbig2_segment *s, unsigned long *last)
{
    // The header is variable in length, so each field's place depends on those before it: number,
    // flags, referred-to count with retention flags, referred-to numbers, page association, data
    // length. The reads must stay in this order.
    pdc_core *pdc = jp->p->pdc;
    memset(s, 0, sizeof *s);
    s->header_offset = pdc_ftell(jp->fp);
    if (!read_be(jp, 4, &s->number))
    {
        if (!jp->random_access && s->header_offset >= jp->size)
            return 2;
        return parse_error(jp, "Error reading JBIG2 segment number", 0);
    }
    // Numbers must rise strictly. Zero is exempt because *last starts at 0 and a first segment
    // numbered 0 would otherwise be refused.
    if (s->number != 0 && *last >= s->number)
        return parse_error(jp, "Error: JBIG2 segment number not in ascending order", s->number);
    *last = s->number;
    unsigned long flags = 0, c = 0;
    if (!read_be(jp, 1, &flags))
        return parse_error(jp, "Error reading JBIG2 segment header flags", s->number);
    // The low six bits are the type, bit 6 selects a four-byte page association, and bit 7 is only
    // logged.
    s->type = static_cast<int>(flags & 0x3F);
    s->page_association_size = (flags & 0x40) != 0;
    if (pdc_get_keyword(s->type, jbig2_segment_types) == nullptr)
        return parse_error(jp, "Encountered unknown JBIG2 segment type", s->number);
    if (!read_be(jp, 1, &c))
        return parse_error(jp, "Error reading JBIG2 referred-to-segment count step 1", s->number);
    // The top three bits hold the count when it is 0 to 4. The value 7 announces the long form and
    // 5 and 6 have no meaning. A byte of 0x40 therefore means two references, its low five bits
    // being retention flags.
    unsigned long count = c >> 5;
    if (count == 5 || count == 6)
        return parse_error(jp, "Illegal value in JBIG2 referred-to-segment count", s->number);
    if (count == 7)
    {
        unsigned long rest = 0;
        if (!read_be(jp, 3, &rest))
            return parse_error(jp, "Error reading JBIG2 long format referred-to-segment count step 2",
                               s->number);
        // In the long form the count is the 29 bits left after the marker: the low five bits of
        // the first byte, then the three bytes just read.
        count = (c & 0x1F) << 24 | rest;
        // One retention bit for each referred-to segment and one for the segment itself, rounded
        // up to whole bytes: a count of 7 takes 15 / 8 = 1 byte, a count of 8 takes 16 / 8 = 2.
        // PDF needs none of them here, so they are skipped, but stay in the header that is copied.
        pdc_off_t flagbytes = static_cast<pdc_off_t>((count + 1 + 7) / 8);
        if (pdc_ftell(jp->fp) + flagbytes > jp->size || pdc_fseek(jp->fp, flagbytes, 1) != 0)
            return parse_error(jp, "Insufficient data for JBIG2 retention flags", s->number);
    }
    // The size of each reference follows from this segment's own number, not from the numbers
    // referred to: segment 256 uses one byte, 257 two and 65537 four.
    int width = s->number <= 256 ? 1 : s->number <= 65536 ? 2 : 4;
    // the numbers must be in the file before room is made for them
    if (static_cast<pdc_off_t>(count) * width > jp->size - pdc_ftell(jp->fp))
        return parse_error(jp,
                           width == 1   ? "Error reading JBIG2 single-byte referred-to segment number"
                           : width == 2 ? "Error reading JBIG2 two-byte referred-to segment number"
                                        : "Error reading JBIG2 four-byte referred-to segment number",
                           s->number);
    // the counts are bounded by the file size; above INT_MAX items the core raises 1000
    pdc_grow(pdc, &jp->refnums, &jp->caprefs, jp->nrefs + count, "jbig2_parse_segment_headers",
             true);
    // Taken before the loop advances jp->nrefs, so refs and nrefs describe exactly the slice this
    // segment adds to refnums.
    s->refs = jp->nrefs;
    s->nrefs = count;
    for (unsigned long i = 0; i < count; ++i)
        if (!read_be(jp, width, &jp->refnums[jp->nrefs++]))
            return parse_error(jp, "Error reading JBIG2 referred-to segment number", s->number);
    // With a short count and two one-byte references this is 4 + 1 + 1 + 2 = 8. A one-byte page
    // association and the four-byte data length then make header_size 13.
    s->page_association_offset = static_cast<unsigned>(pdc_ftell(jp->fp) - s->header_offset);
    if (!read_be(jp, s->page_association_size ? 4 : 1, &s->page))
        return parse_error(jp,
                           s->page_association_size
                               ? "Error reading JBIG2 four-byte segment page association"
                               : "Error reading JBIG2 one-byte segment page association",
                           s->number);
    if (!read_be(jp, 4, &s->data_length))
        return parse_error(jp, "Error reading JBIG2 segment data length", s->number);
    s->header_size = static_cast<unsigned>(pdc_ftell(jp->fp) - s->header_offset);
    pdc_logg_cond(pdc, 5, trc_image,
                  "\tRead JBIG2 segment header\n\t\tnumber: %lu\n\t\tdeferred non-retain: %s\n"
                  "\t\tpage association size: %u bytes\n\t\ttype: %u (%s)\n"
                  "\t\treferred-to segment count: %lu\n\t\tpage association: %lu\n"
                  "\t\tdata length: %lu\n\t\theader offset: 0x%llx\n\t\theader size: %u\n",
                  s->number, (flags & 0x80) ? "true" : "false", s->page_association_size ? 4u : 1u,
                  static_cast<unsigned>(s->type), pdc_get_keyword(s->type, jbig2_segment_types),
                  count, s->page, s->data_length, static_cast<unsigned long long>(s->header_offset),
                  s->header_size);
    return 1;
}

// The length of an immediate generic region whose data length is unknown: the coded data
// end with FF AC (arithmetic) or 00 00 (MMR), then a 4-byte row count. 0 for a failure.
int find_generic_region_length(jbig2_parse *jp, jbig2_segment *s)
{
    // The length is measured by scanning the data, and the file position is left after the row
    // count. The caller has to set data_offset beforehand.
    pdc_file *fp = jp->fp;
    // The region information field takes 17 bytes: width, height, x and y at four bytes each and
    // one byte of flags. The generic region's own flags follow it.
    if (pdc_fseek(fp, s->data_offset + 17, 0) != 0 || s->data_offset + 17 > jp->size)
        return parse_error(jp,
                           "Insufficient data when skipping immediate generic region segment "
                           "information field",
                           s->number);
    int flags = pdc_fgetc(fp);
    if (flags == EOF)
        return parse_error(jp, "Insufficient data when reading generic region segment flags field",
                           s->number);
    // Bit 0 tells which coding was used, and with it which two bytes end the data.
    int mmr = flags & 1;
    pdc_logg_cond(jp->p->pdc, 5, trc_image, "\tMMR flag is %u\n", static_cast<unsigned>(mmr));
    int e0 = mmr ? 0x00 : 0xFF, e1 = mmr ? 0x00 : 0xAC;
    int a = pdc_fgetc(fp), b = pdc_fgetc(fp);
    // The two-byte window moves one byte at a time, so a marker is found at odd and even offsets
    // alike. In FF FF AC the first pair fails and the second, FF AC, matches; stepping by two
    // would miss it.
    while (b != EOF && !(a == e0 && b == e1))
    {
        a = b;
        b = pdc_fgetc(fp);
    }
    if (b == EOF)
        return parse_error(jp, "Insufficient data when looking for end marker of generic region segment",
                           s->number);
    // The value of the row count is not used. Reading it proves that its four bytes exist and
    // moves the position past them, so that they are included in the length.
    unsigned long rows = 0;
    if (!read_be(jp, 4, &rows))
        return parse_error(jp,
                           "Insufficient data when looking for row count at end of generic region "
                           "segment",
                           s->number);
    // Counted from the start of the segment data: 17 bytes of region information, 1 of flags, 100
    // of coded data with its marker and 4 of row count give 122.
    pdc_off_t len = pdc_ftell(fp) - s->data_offset;
    // A length of 0xFFFFFFFF would be taken for "unknown" by process_segment_data, so it is
    // refused along with anything larger.
    if (len >= 0xFFFFFFFF)
        return parse_error(jp, "Calculated length of generic region segment too big", s->number);
    s->data_length = static_cast<unsigned long>(len);
    pdc_logg_cond(jp->p->pdc, 5, trc_image, "\tCalculated length of generic region segment as %lu\n",
                  s->data_length);
    return 1;
}

// Reads what the parse needs of a segment's data: the requested page's size, its stripes,
// open-ended generic region lengths. Afterwards a sequential file is positioned after the
// data, whatever was read. 0 for a failure.
int process_segment_data(jbig2_parse *jp, jbig2_segment *s)
{
    pdc_file *fp = jp->fp;
    // Only a file that declares exactly one page leaves no doubt which page is meant. The change
    // comes before the comparison with jp->page below, and it also keeps selected from treating
    // the segment as a global one.
    if (s->type == seg_page_info && s->page == 0 && jp->pages == 1)
    {
        pdc_logg_cond(jp->p->pdc, 5, trc_image,
                      "\tFixing bad value '0' for segment page association field of page "
                      "information segment,assuming segment page association value '1' (segment "
                      "number %lu)\n",
                      s->number);
        s->page = 1;
    }
    if (s->type == seg_page_info && s->page == jp->page)
    {
        unsigned long w = 0, h = 0;
        // The segment data has 19 bytes, of which only width and height, the first eight, are
        // needed. The unknown-length value passes this test but is turned down further on.
        if (s->data_length < 19 || pdc_fseek(fp, s->data_offset, 0) != 0)
            return parse_error(jp, "Insufficient data for JBIG2 page information segment", s->number);
        if (!read_be(jp, 4, &w))
            return parse_error(jp, "Error reading JBIG2 page bitmap width", s->number);
        if (!read_be(jp, 4, &h))
            return parse_error(jp, "Error reading JBIG2 page bitmap height", s->number);
        jp->width = static_cast<double>(w);
        jp->height_unknown = h == 0xFFFFFFFF;
        // Starting from 0 lets the first stripe pass the increasing test, and lets parse_page see
        // that no stripe ever supplied a height.
        jp->height = jp->height_unknown ? 0.0 : static_cast<double>(h);
        pdc_logg_cond(jp->p->pdc, 5, trc_image,
                      "\tRead JBIG2 page information segment data width %f height %f (fpos "
                      "0x%llx)\n",
                      jp->width, jp->height, static_cast<unsigned long long>(pdc_ftell(fp)));
    }
    else if (s->type == seg_end_of_stripe && jp->height_unknown && s->page == jp->page)
    {
        // The last stripe sets the final height. End rows 99 and 199 give heights 100 and then
        // 200; a following end row of 150 would give 151, which is not above 200, and fails. This
        // relies on the page information coming before the stripes in the file.
        unsigned long end = 0;
        if (s->data_length < 4 || pdc_fseek(fp, s->data_offset, 0) != 0 || !read_be(jp, 4, &end))
            return parse_error(jp, "Error reading JBIG2 end-of-stripe data", s->number);
        // rows count from 0: the stripe ends after row `end`
        if (static_cast<double>(end) + 1 <= jp->height)
            return parse_error(jp, "End row value in JBIG2 end-of-stripe data not increasing",
                               s->number);
        jp->height = static_cast<double>(end) + 1;
        pdc_logg_cond(jp->p->pdc, 5, trc_image,
                      "\tRead JBIG2 end-of-stripe segment data: new end row  %f (fpos 0x%llx)\n",
                      jp->height, static_cast<unsigned long long>(pdc_ftell(fp)));
    }
    else if (s->type == seg_immediate_generic && s->data_length == 0xFFFFFFFF)
    {
        if (!find_generic_region_length(jp, s))
            return 0;
    }
    // Only an immediate generic region may leave its length open, and that case has been resolved
    // above. For other types there is no way to find where the data end.
    if (s->data_length == 0xFFFFFFFF)
        return parse_error(jp, "Insufficient data for JBIG2 segment data", s->number);
    // Checked here once, for both organisations, so that stream_fill works with ranges that lay
    // inside the file when it was parsed.
    if (s->data_offset + static_cast<pdc_off_t>(s->data_length) > jp->size)
        return parse_error(jp, "Insufficient data for JBIG2 segment data", s->number);
    // In a sequential file the next header starts right after these data. With random access the
    // headers have all been read by now, and each read of data seeks for itself.
    if (!jp->random_access && pdc_fseek(fp, s->data_offset + s->data_length, 0) != 0)
        return parse_error(jp, "Insufficient data for JBIG2 segment data", s->number);
    return 1;
}

// Reads the file header and all segment headers. 0 for a failure (the reason logged).
int parse_file(jbig2_parse *jp)
{
    pdc_core *pdc = jp->p->pdc;
    pdc_file *fp = jp->fp;
    pdc_fseek(fp, 8, 0);
    unsigned long flags = 0;
    if (!read_be(jp, 1, &flags))
        return parse_error(jp, "Error reading JBIG2 file header flag", 0);
    pdc_logg_cond(pdc, 5, trc_image, "\tRead JBIG2 file header flags 0x%lx\n", flags);
    // Bit 0 set means sequential: each header is followed by its data. When clear, all headers
    // come first and the data follow in the same order.
    jp->random_access = (flags & 1) == 0;
    pdc_logg_cond(pdc, 5, trc_image, "\tJBIG2 file organisation is %s\n",
                  jp->random_access ? "random access" : "sequential");
    jp->pages = 0;
    // Bit 1 set means that the file does not give a page count, so no field follows and pages
    // stays 0 for unknown.
    if (!(flags & 2) && !read_be(jp, 4, &jp->pages))
        return parse_error(jp, "Error reading page count in JBIG2 file header", 0);
    if (flags & 4)
        return parse_error(jp, "JBIG2 Amendment 2 is not supported by the PDF format", 0);
    if (flags & 0xF8)
        return parse_error(jp, "JBIG2 file uses unknown unsupported features", 0);

    unsigned long last = 0;
    for (;;)
    {
        // A sequential file may simply stop, without an end-of-file segment. With random access
        // that segment is required, as nothing else separates the last header from the data.
        if (pdc_ftell(fp) >= jp->size && !jp->random_access)
            break;
        jbig2_segment s;
        int r = parse_segment_header(jp, &s, &last);
        if (r == 0)
            return 0;
        // The end-of-file segment is not stored, so it can never reach a stream.
        if (r == 2 || s.type == seg_end_of_file)
            break;
        // Growing the array can move it, so e below holds only until the next turn of the loop. It
        // must point into the array and not at s, because process_segment_data writes the
        // corrected page and length through it.
        pdc_grow(pdc, &jp->segs, &jp->capsegs, jp->nsegs + 1, "jbig2_parse_segment_headers", true);
        jbig2_segment *e = &jp->segs[jp->nsegs++];
        *e = s;
        if (!jp->random_access)
        {
            e->data_offset = pdc_ftell(fp);
            // Empty segments have nothing to read, and the position is already at the next header.
            // Page information goes through even when empty, so that its missing data are
            // reported.
            if ((e->data_length != 0 || e->type == seg_page_info) && !process_segment_data(jp, e))
                return 0;
        }
    }
    // Offsets are a running sum of lengths, which is why each segment is processed before its
    // length is added: an open-ended region knows its length only afterwards. With data starting
    // at 500 and lengths 30 and 100, the third segment starts at 630.
    if (jp->random_access)
    {
        pdc_off_t pos = pdc_ftell(fp);
        for (size_t i = 0; i < jp->nsegs; ++i)
        {
            jbig2_segment *e = &jp->segs[i];
            e->data_offset = pos;
            if (!process_segment_data(jp, e))
                return 0;
            pos += static_cast<pdc_off_t>(e->data_length);
        }
    }
    for (size_t i = 0; i < jp->nsegs; ++i)
        pdc_logg_cond(pdc, 5, trc_image, "\tJBIG2 segment data number %lu offset 0x%llx length 0x%lx\n",
                      jp->segs[i].number, static_cast<unsigned long long>(jp->segs[i].data_offset),
                      jp->segs[i].data_length);
    return 1;
}

// ---- the streams -------------------------------------------------------------------------

// What a stream copies: the segments `select` takes, headers rewritten for page segments.
struct jbig2_stream
{
    PDF *p;
    pdf_image *img;
    const jbig2_parse *jp;
    // Also decides whether headers are rewritten: global segments are copied unchanged, page
    // segments are not.
    int globals; // the globals stream, else the page stream
    size_t seg;  // segment being delivered
    int part;    // 0 header up to the page association, 1 the page byte, 2 rest of the header, 3 data
    // Bytes of the current part already delivered. It goes back to 0 at each change of part and
    // lets a part continue in the next buffer.
    pdc_off_t done;
};

// The two selections cannot overlap as long as the requested page is not 0. End-of-page segments
// are left out because PDF's embedded form does not allow them.
bool selected(const jbig2_stream *st, const jbig2_segment *s)
{
    if (st->globals)
        return s->page == 0 && (st->img->fmt.jbig2.allglobals || s->referenced);
    return s->page == st->jp->page && s->type != seg_end_of_page;
}

// Resets the position as well as allocating the buffer, so one jbig2_stream can serve first for
// the globals and then for the page.
void stream_init(pdc_output *out, pdf_data_source *src)
{
    PDF *p = static_cast<PDF *>(pdc_get_output_opaque(out));
    src->buffer_start = static_cast<pdc_byte *>(
        pdc_malloc_tmp(p->pdc, JBIG2_CHUNK, "pdf_jbig2_data_source_init", nullptr, nullptr));
    src->buffer_length = JBIG2_CHUNK;
    jbig2_stream *st = static_cast<jbig2_stream *>(src->private_data);
    st->seg = 0;
    st->part = 0;
    st->done = 0;
}

void stream_terminate(pdc_output *out, pdf_data_source *src)
{
    pdc_free_tmp(static_cast<PDF *>(pdc_get_output_opaque(out))->pdc, src->buffer_start);
    src->buffer_start = nullptr;
}

// Copies n bytes at `offset` of the file into buf; a short read marks the image corrupt.
bool copy_file(jbig2_stream *st, pdc_byte *buf, pdc_off_t offset, size_t n)
{
    pdc_file *fp = st->img->fp;
    if (pdc_fseek(fp, offset, 0) != 0 || pdc_fread(buf, 1, n, fp) != n)
    {
        pdc_logg_cond(st->p->pdc, 5, trc_image, "\tError reading 0x%zx bytes JBIG2 data from offset 0x%llx\n",
                      n, static_cast<unsigned long long>(offset));
        // The flag is how a read error gets out of the stream callbacks: stream_fill stops on it,
        // and provide_globals tests it after writing.
        st->img->corrupt = 1;
        return false;
    }
    return true;
}

// Walks the selected segments through parts 0 to 3 until the buffer is full or the segments run
// out. A result of 0 ends the stream. After a read error the bytes gathered in this call are
// dropped too, since the result is then 0.
int stream_fill(pdc_output *, pdf_data_source *src)
{
    jbig2_stream *st = static_cast<jbig2_stream *>(src->private_data);
    const jbig2_parse *jp = st->jp;
    size_t have = 0;
    src->next_byte = src->buffer_start;
    while (have < JBIG2_CHUNK && st->seg < jp->nsegs && !st->img->corrupt)
    {
        const jbig2_segment *s = &jp->segs[st->seg];
        if (!selected(st, s))
        {
            ++st->seg;
            continue;
        }
        // a page segment's header gets a one-byte page association of 1
        bool rewrite = !st->globals;
        // Size of the field in the file, which has to be skipped there; the output gets one byte
        // whatever this is.
        unsigned w = s->page_association_size ? 4 : 1;
        pdc_off_t from = 0, len = 0;
        switch (st->part)
        {
        case 0:
            from = s->header_offset;
            len = rewrite ? s->page_association_offset : s->header_size;
            break;
        case 1:
            // The loop condition guarantees room for this one byte. It is always 1, whichever page
            // of the file was chosen, because the stream holds a single page.
            src->buffer_start[have++] = 1;
            st->part = 2;
            continue;
        case 2:
            // Resumes behind the old page association. In a 16-byte header with that field at
            // offset 8 and four bytes wide, this copies the 4 bytes from offset 12, the data
            // length, and the header delivered shrinks to 13 bytes.
            from = s->header_offset + s->page_association_offset + w;
            len = s->header_size - s->page_association_offset - w;
            break;
        default:
            from = s->data_offset;
            len = static_cast<pdc_off_t>(s->data_length);
            break;
        }
        size_t n = static_cast<size_t>(len - st->done);
        if (n > JBIG2_CHUNK - have)
            n = JBIG2_CHUNK - have;
        if (n > 0 && !copy_file(st, src->buffer_start + have, from + st->done, n))
            break;
        // Byte 4 of the header holds the flags, and clearing bit 6 announces the one-byte page
        // association written in part 1: 0x70 becomes 0x30. The test on done finds the byte even
        // when a buffer ends inside the header. With 3 bytes sent earlier, it is at index 1 of
        // this piece.
        if (st->part == 0 && rewrite && st->done <= 4 && st->done + static_cast<pdc_off_t>(n) > 4)
            src->buffer_start[have + static_cast<size_t>(4 - st->done)] &= 0xBF;
        have += n;
        st->done += static_cast<pdc_off_t>(n);
        // Also true at once for a part of length 0, so a segment without data passes on to the
        // next one instead of stalling the loop.
        if (st->done == len)
        {
            st->done = 0;
            if (st->part == 0)
                st->part = rewrite ? 1 : 3;
            else if (st->part == 2)
                st->part = 3;
            else
            {
                st->part = 0;
                ++st->seg;
            }
        }
    }
    src->bytes_available = have;
    return have > 0 && !st->img->corrupt;
}


// Looks at the first number only, so it also sorts the number and index pairs of mark_referenced.
// Comparing avoids the truncation that a difference of two unsigned longs would suffer as an int.
int compare_ulong(const void *a, const void *b)
{
    unsigned long x = *static_cast<const unsigned long *>(a), y = *static_cast<const unsigned long *>(b);
    return x < y ? -1 : x > y;
}

// Marks the global segments any segment refers to; the count, -1 when a referred-to segment
// does not exist.
long mark_referenced(PDF *p, jbig2_parse *jp)
{
    pdc_core *pdc = p->pdc;
    // a sorted copy of the numbers with their indexes finds each in log time
    unsigned long *keys = static_cast<unsigned long *>(pdc_malloc_tmp(
        pdc, (jp->nsegs + 1) * 2 * sizeof(unsigned long), "pdf_jbig2_write_globals", nullptr, nullptr));
    // Pairs of segment number and position in segs; the position is needed because sorting loses
    // it.
    for (size_t i = 0; i < jp->nsegs; ++i)
    {
        keys[2 * i] = jp->segs[i].number;
        keys[2 * i + 1] = i;
    }
    qsort(keys, jp->nsegs, 2 * sizeof(unsigned long), compare_ulong);
    long count = 0;
    for (size_t i = 0; i < jp->nsegs && count >= 0; ++i)
        for (size_t r = 0; r < jp->segs[i].nrefs; ++r)
        {
            unsigned long want = jp->refnums[jp->segs[i].refs + r];
            size_t lo = 0, hi = jp->nsegs;
            // Ends at the first key not below the wanted number. For keys 2, 5, 9 and wanted 5, hi
            // drops to 1, lo rises to 1, and entry 1 matches. A number above all keys ends at
            // nsegs, which must be tested before the key is read.
            while (lo < hi)
            {
                size_t mid = (lo + hi) / 2;
                if (keys[2 * mid] < want)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == jp->nsegs || keys[2 * lo] != want)
            {
                pdc_logg_cond(pdc, 5, trc_image,
                              "\tJBIG2 segment header %lu references non-existent segment header %lu\n",
                              jp->segs[i].number, want);
                // The break leaves only the inner loop; the negative count ends the outer one
                // through its condition.
                count = -1;
                break;
            }
            jbig2_segment *g = &jp->segs[keys[2 * lo + 1]];
            // References to segments of a page need no mark, since selected takes those by their
            // page number.
            if (g->page == 0)
            {
                ++count;
                g->referenced = 1;
            }
        }
    pdc_free_tmp(pdc, keys);
    return count;
}

// Writes the stream of what `st` selects as a new stream object; its number.
int write_stream(PDF *p, jbig2_stream *st, pdf_data_source *src)
{
    pdc_output *out = p->out;
    // A stream object cannot be written inside the page's open content stream. The contents
    // section is therefore closed first and a new one begun once this stream is complete.
    int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
    if (suspended)
        pdf_end_contents_section(p);
    pdf_init_data_source(src, stream_init, stream_fill, stream_terminate, nullptr, 0, st, 0);
    int id = pdc_begin_stream_dict(out, 0, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdf_copy_stream(out, src);
    if (suspended)
        pdf_begin_contents_section(p);
    return id;
}

bool in_list(const pdf_image *img, int page)
{
    for (int i = 0; i < img->fmt.jbig2.ncopyglobals; ++i)
        if (img->fmt.jbig2.copyglobals[i] == page)
            return true;
    return false;
}

// The record's fixed values and its options checked: the profile's components, the image
// that holds the globals, the pages of copyglobals (the loaded page added, the list sorted).
// 0, or -1 with the error recorded.
int check_record(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    img->compression = pdf_comp_jbig2;
    img->use_raw = 1;
    if (img->colorspace == -1)
        img->colorspace = 0;
    img->bpc = 1;
    img->components = 1;
    img->width = img->height = 0;
    // JBIG2 data have one component, so an ICC profile for three or four cannot describe them.
    if (pdf_get_colorspace(p, img->colorspace)->type == pdf_cs_iccbased &&
        pdf_color_components(p, img->colorspace) != 1)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_ICC_PROFILE_FILE, pdf_get_image_filename(p, img), nullptr,
                       nullptr, nullptr);
        return -1;
    }
    int oh = img->fmt.jbig2.imagehandle;
    if (oh != -1)
    {
        const pdf_image *o = pdf_image_at(p, oh);
        // Globals can be shared only between pages of one file, and the file is identified by its
        // name. Both records must have a name, and the names must be spelled alike.
        if (o->type != pdf_img_jbig2 || o->compression != pdf_comp_jbig2 || o->filename == nullptr ||
            img->filename == nullptr || strcmp(o->filename, img->filename) != 0)
        {
            // The handle is shown as the caller counts it, one higher when handles start at 1.
            pdc_set_errmsg(pdc, PDF_E_IMAGE_HANDLE_SPECIFIED_USEGLOBALS,
                           pdc_errprintf(pdc, "%d", pdc->hastobepos ? oh + 1 : oh), nullptr,
                           nullptr, nullptr);
            return -1;
        }
    }
    int n = img->fmt.jbig2.ncopyglobals;
    if (n > 0)
    {
        int *list = img->fmt.jbig2.copyglobals;
        int least = list[0];
        for (int i = 1; i < n; ++i)
            least = list[i] < least ? list[i] : least;
        // Negative values are special only when they stand alone; mixed with page numbers they are
        // refused.
        if (n > 1 && least < 0)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_OPTION_COPYGLOBALS_NUMBERS, nullptr, nullptr, nullptr,
                           nullptr);
            return -1;
        }
        // A lone -1 asks for all global segments, referenced or not. A lone -2 stands for the page
        // being loaded. Otherwise that page is appended if absent: loading page 2 with the list 5
        // 3 gives 5 3 2, sorted to 2 3 5. The append uses the spare element that pdf_jbig2_options
        // allocates.
        if (n == 1 && least == -1)
            img->fmt.jbig2.allglobals = 1;
        else if (n == 1 && least == -2)
            list[0] = img->page;
        else if (!in_list(img, img->page))
            list[img->fmt.jbig2.ncopyglobals++] = img->page;
        // With the entries sorted, 3 1 and 1 3 leave the same list. That matters for the digest,
        // as feed_properties adds the entries in list order.
        qsort(list, static_cast<size_t>(img->fmt.jbig2.ncopyglobals), sizeof(int),
              [](const void *a, const void *b)
              {
                  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
                  return x < y ? -1 : x > y;
              });
    }
    return 0;
}

// Parses the file for the requested page: its size into the record. 0, or -1 with the error
// recorded.
int parse_page(PDF *p, int handle, jbig2_parse *jp)
{
    pdc_core *pdc = p->pdc;
    int ok = parse_file(jp);
    pdf_image *img = pdf_image_at(p, handle);
    if (!ok)
        return pdf_image_corrupt(p, img);
    // The page information left the height open and no end-of-stripe segment of the page supplied
    // it.
    if (jp->height_unknown && jp->height == 0.0)
    {
        pdc_logg_cond(pdc, 5, trc_image, "\tPage height is unknown and no end-of-segment headers found\n");
        return pdf_image_corrupt(p, img);
    }
    if (jp->width == 0.0 || jp->height == 0.0)
    {
        pdc_logg_cond(pdc, 5, trc_image, "\tImage dimensions could not be retrieved (width %f, height %f)\n",
                      jp->width, jp->height);
        return pdf_image_corrupt(p, img);
    }
    // /Width and /Height are PDF integers
    if (jp->width > INT_MAX || jp->height > INT_MAX)
        return pdf_image_too_large(p, img, static_cast<unsigned long long>(jp->width),
                                   static_cast<unsigned long long>(jp->height));
    img->width = jp->width;
    img->height = jp->height;
    bool missing = jp->pages != 0 && jp->page > jp->pages;
    if (jp->pages == 0)
    {
        missing = true;
        for (size_t i = 0; i < jp->nsegs; ++i)
            if (jp->segs[i].page != 0)
                missing = false;
    }
    if (missing)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_REQUESTED_PAGE_NOT, pdc_errprintf(pdc, "%d", img->page),
                       "JBIG2", img->filename, nullptr);
        return -1;
    }
    return 0;
}

// The globals of the page: written as a stream of their own when the record has a
// copyglobals list (or neither option), else those of the image `oh` wrote. 0, or -1 with
// the error recorded.
int provide_globals(PDF *p, int handle, jbig2_parse *jp, jbig2_stream *st, int oh)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    if (img->fmt.jbig2.ncopyglobals == 0 && oh == -1)
    {
        // without either option the globals serve this page alone
        img->fmt.jbig2.copyglobals = static_cast<int *>(pdc_malloc(pdc, sizeof(int), "pdf_jbig2_new_copyglobals"));
        // Recording the page as a list of one also lets a later load of the same page name this
        // image in imagehandle and pass the in_list test.
        img->fmt.jbig2.copyglobals[0] = img->page;
        img->fmt.jbig2.ncopyglobals = 1;
    }
    // a list of its own makes the image write its own globals, imagehandle or not
    if (oh != -1 && img->fmt.jbig2.ncopyglobals == 0)
    {
        const pdf_image *o = pdf_image_at(p, oh);
        // The other image must have written its globals with this page in mind, through all
        // globals or through its list. Otherwise segments this page refers to might be absent from
        // that stream.
        if (!o->fmt.jbig2.allglobals && !in_list(o, img->page))
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_PAGE_NOT_INCLUDE, pdc_errprintf(pdc, "%d", o->page),
                           pdf_get_image_filename(p, img), pdc_errprintf(pdc, "%d", img->page),
                           nullptr);
            return -1;
        }
        // This may be -1 when the other image found no globals to write. The page then gets no
        // /JBIG2Globals entry either.
        img->fmt.jbig2.globals_id = o->fmt.jbig2.globals_id;
        return 0;
    }
    // With allglobals the references are not followed, and the 1 only gets past the failure test
    // below; the real count is made after it.
    long count = img->fmt.jbig2.allglobals ? 1 : mark_referenced(p, jp);
    img = pdf_image_at(p, handle);
    if (count < 0)
        return pdf_image_corrupt(p, img);
    if (img->fmt.jbig2.allglobals)
    {
        count = 0;
        for (size_t i = 0; i < jp->nsegs; ++i)
            count += jp->segs[i].page == 0;
    }
    pdc_logg_cond(pdc, 1, trc_image,
                  count == 0 ? "\tNo relevant JBIG2 globals found\n"
                             : "\tWriting JBIG2 globals stream (allglobals '%s', number of "
                               "referenced global segments %ld)\n",
                  img->fmt.jbig2.allglobals ? "true" : "false", count);
    // Without any global segment no stream object is created and globals_id stays -1.
    if (count > 0)
    {
        pdf_data_source gsrc;
        st->img = img;
        st->globals = 1;
        int id = write_stream(p, st, &gsrc);
        img = pdf_image_at(p, handle);
        img->fmt.jbig2.globals_id = id;
        if (img->corrupt)
            return pdf_image_corrupt(p, img);
    }
    return 0;
}

} // namespace


int pdf_is_JBIG2_file(PDF *, pdc_file *fp)
{
    return pdf_image_file_starts(fp, jbig2_id, 8) ? 1 : 0;
}

// The -1 values mean "no image named" and "no globals stream"; both are tested for later, and 0
// would not do, as it can be a valid handle.
void pdf_init_jbig2(PDF *, pdf_image *img)
{
    img->fmt.jbig2.copyglobals = nullptr;
    img->fmt.jbig2.ncopyglobals = 0;
    img->fmt.jbig2.allglobals = 0;
    img->fmt.jbig2.imagehandle = -1;
    img->fmt.jbig2.globals_id = -1;
}

// Clearing the pointer and the count together keeps in_list and the digest from walking freed
// memory.
void pdf_cleanup_jbig2(PDF *p, pdf_image *img)
{
    pdc_free(p->pdc, img->fmt.jbig2.copyglobals);
    img->fmt.jbig2.copyglobals = nullptr;
    img->fmt.jbig2.ncopyglobals = 0;
}

int pdf_jbig2_options(PDF *p, pdf_image *img, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    int *vals = nullptr;
    int n = pdc_get_optvalues("copyglobals", res, nullptr, &vals);
    if (n > 0)
    {
        // One element more than the option supplied, because check_record may append the loaded
        // page. The record owns this copy until pdf_cleanup_jbig2 frees it.
        int *list = static_cast<int *>(pdc_malloc(pdc, sizeof(int) * (static_cast<size_t>(n) + 1),
                                                  "pdf_jbig2_new_copyglobals"));
        memcpy(list, vals, sizeof(int) * static_cast<size_t>(n));
        img->fmt.jbig2.copyglobals = list;
        img->fmt.jbig2.ncopyglobals = n;
    }
    int h = -1;
    if (pdc_get_optvalues("imagehandle", res, &h, nullptr))
        img->fmt.jbig2.imagehandle = h;
    return 1;
}

// The order matters: the options are checked before the file is parsed, the size is known before
// anything is written, and the globals stream is complete before the image dictionary refers to
// it. Returns the handle in info mode, -1 for a failure, otherwise the result of
// pdf_write_loaded_image.
int pdf_process_JBIG2_data(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    if (check_record(p, handle) == -1)
        return -1;
    pdf_image *img = pdf_image_at(p, handle);
    int oh = img->fmt.jbig2.imagehandle;
    if (!pdf_is_JBIG2_file(p, img->fp))
    {
        pdc_set_errmsg(pdc, 1054, pdf_get_image_filename(p, img), "JBIG2", nullptr, nullptr);
        return -1;
    }

    jbig2_parse *jp = static_cast<jbig2_parse *>(
        pdc_calloc_tmp(pdc, sizeof(jbig2_parse), "pdf_process_JBIG2_data", nullptr, nullptr));
    jp->p = p;
    jp->fp = img->fp;
    jp->size = pdc_file_size(img->fp);
    jp->page = static_cast<unsigned long>(img->page);
    if (parse_page(p, handle, jp) == -1)
        return -1;
    img = pdf_image_at(p, handle);
    if (!pdf_color_admitted(p, img->colorspace))
        return -1;
    // Info mode needs only the size and properties in the record, so it leaves before any stream
    // is written.
    if (img->infomode)
        return handle;

    jbig2_stream *st = static_cast<jbig2_stream *>(
        pdc_calloc_tmp(pdc, sizeof(jbig2_stream), "pdf_process_JBIG2_data", nullptr, nullptr));
    st->p = p;
    st->jp = jp;
    if (provide_globals(p, handle, jp, st, oh) == -1)
        return -1;
    img = pdf_image_at(p, handle);
    // The globals stream is tied to the image through this dictionary entry; an earlier
    // decodeparms string is freed because the record owns it.
    if (img->fmt.jbig2.globals_id != -1)
    {
        pdc_free(pdc, img->decodeparms);
        img->decodeparms = pdc_strdup(pdc, pdc_errprintf(pdc, "/JBIG2Globals %d 0 R",
                                                         img->fmt.jbig2.globals_id));
    }
    // The same state now selects the page's segments. The data source keeps pointers to st and,
    // through it, to jp, so both must stay allocated until the image data have been written.
    st->img = img;
    st->globals = 0;
    pdf_init_data_source(&img->src, stream_init, stream_fill, stream_terminate, nullptr, 0, st, 0);
    return pdf_write_loaded_image(p, handle);
}
