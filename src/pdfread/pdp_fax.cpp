// The CCITT fax decoder: Group 3 one- and two-dimensional and Group 4 data to one-bit
// rows, one row per request. Damaged data never fail: bad rows are repaired or replaced
// by the last good row and a warning is logged.
//
// Bits come from a 32-bit accumulator whose bit 0 is the next code bit; each code word is
// found by one lookup in a table indexed by the next 7, 12 or 13 bits.
#include "pdfread/pdp_filters.h"

#include <string.h>

#include "core/pdc_logg.h"

namespace
{

// One decoded code word: state picks the action, width is the number of bits to consume, and param
// is a run length or, for the vertical modes, the distance from b1.
struct wex_faxtab
{
    uint8_t state;
    uint8_t width;
    uint32_t param;
};

// A state that a decoder does not handle at its position, S_Null among them, ends the row as a bad
// code word.
enum
{
    S_Null = 0,
    S_Pass = 1,
    S_Horiz = 2,
    S_V0 = 3,
    S_VR = 4,
    S_VL = 5,
    S_Ext = 6,
    S_TermW = 7,
    S_TermB = 8,
    S_MakeUpW = 9,
    S_MakeUpB = 10,
    // read_run takes this one for either colour, while S_MakeUpW and S_MakeUpB must match the
    // colour being read.
    S_MakeUp = 11,
    S_EOL = 12
};

#include "pdfread/pdp_faxtab.inc"

// Room the row repair and the fill may still append after a decoded row.
const int FAX_SPARE = 6;

// Maps each byte to its mirror image, so that the high bit of a data byte, which holds the
// earliest code bit, lands in bit 0. For example 0x35 becomes 0xAC.
struct bitrev_table
{
    uint8_t v[256];
    // The v() initializer is needed because a constexpr constructor before C++20 must initialize
    // every member.
    constexpr bitrev_table() : v()
    {
        for (int i = 0; i < 256; ++i)
        {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b))
                    r |= 0x80 >> b;
            v[i] = (uint8_t)r;
        }
    }
};
constexpr bitrev_table TIFFBitRevTable;

} // namespace

// Selects the row loop in decode_row. fax_1d and fax_2d look for an EOL before each row; fax_g4
// and fax_rle start at the next bit, or at the next byte if alignrows is set.
enum fax_decoder
{
    fax_1d,
    fax_2d,
    fax_g4,
    fax_rle
};

struct pdc_fax
{
    pdc_core *pdc;
    pdc_fax_parms parms;
    int alignrows;
    int rowbytes;
    int rowpixels;
    int twodim;
    const uint8_t *bitrev;
    // Bits at and above accbits are zero while data last; need relies on this when it ORs in the
    // next byte.
    uint32_t acc;
    int accbits;
    int eolseen;
    // Owns the memory of both lists. ref_runs and cur_runs only point into it and trade places
    // after a row, so this is the pointer to free.
    uint32_t *run_block;
    uint32_t *ref_runs;
    uint32_t *cur_runs;
    int runcap; // entries of each list
    int refn;   // valid entries of the reference list
    fax_decoder decode;
    const char *module;
    pdc_fax_inbuf inbuf;
    pdc_fax_fillproc fill;
    void *opaque;
    unsigned line;
    // The last row decoded without running out of data, kept with black as 1. It starts as zeros,
    // so damage before the first good row gives a white one.
    pdc_byte *lastrow;
};

namespace
{

// The run list of the row being decoded.
struct fax_row
{
    // Run lengths in alternating colours, white first: even entries are white, odd ones black. The
    // parity of n is therefore the colour of the next run.
    uint32_t *runs;
    int n;
    int limit; // entries decoding may fill; the rest is kept for repair and fill
    // The position reached in the row. While codes are read it equals the sum of the stored runs
    // plus pending.
    int a0;
    // Length already counted in a0 by make-up or pass codes but not yet stored as a run.
    int pending;
};

// Pass what only if fmt has a fourth conversion for it, and NULL otherwise; the number of
// arguments must match the format.
void fax_warn(pdc_fax *f, const char *fmt, int a0, const char *what)
{
    if (what != NULL)
        pdc_logg_cond(f->pdc, 1, trc_warning, fmt, f->module, (int)f->line, a0, what);
    else
        pdc_logg_cond(f->pdc, 1, trc_warning, fmt, f->module, (int)f->line, a0);
}

void bad_code(pdc_fax *f, const fax_row *r, const char *table)
{
    fax_warn(f, "%s: Bad code word at scanline %d (x %d), %s\n", r->a0, table);
}

void premature_eof(pdc_fax *f, const fax_row *r)
{
    fax_warn(f, "%s: Premature EOF at scanline %d (x %d)\n", r->a0, NULL);
}

// Returns the number of new bytes, 0 at the end. The count is cleared first, so a callback that
// sets nothing signals the end, and a count outside the buffer is treated the same way. need asks
// again at each later shortage, so the callback may be called after it has reported the end.
int fax_fill_input(pdc_fax *f)
{
    f->inbuf.avail = 0;
    f->fill(&f->inbuf, f->opaque);
    if (f->inbuf.avail < 0 || f->inbuf.avail > PDC_FAX_INBUF)
        f->inbuf.avail = 0;
    f->inbuf.next = f->inbuf.data;
    return f->inbuf.avail;
}

// Makes n bits (at most 13) available; 0 at the end of data with no bits left. Missing
// bits after the last byte count as zeros.
int need(pdc_fax *f, int n)
{
    while (f->accbits < n)
    {
        if (f->inbuf.avail <= 0 && fax_fill_input(f) <= 0)
        {
            if (f->accbits == 0)
                return 0;
            // The upper bits of acc are already zero, so raising the count is enough to supply the
            // padding. Once these bits are consumed, the next call returns 0, which is what ends
            // the loops in eol_sync.
            f->accbits = n;
            return 1;
        }
        // At most 12 bits are held here, so with the new byte there are at most 20 and the 32-bit
        // accumulator cannot overflow.
        f->acc |= (uint32_t)f->bitrev[*f->inbuf.next++] << f->accbits;
        --f->inbuf.avail;
        f->accbits += 8;
    }
    return 1;
}

void consume(pdc_fax *f, int n)
{
    if (n > f->accbits)
        n = f->accbits;
    f->acc >>= n;
    f->accbits -= n;
}

// Returns 0 and stores nothing when the list has reached its limit, which guards the run block
// against damaged data.
int append(fax_row *r, uint32_t v)
{
    if (r->n >= r->limit)
        return 0;
    r->runs[r->n++] = v;
    return 1;
}

// Stores pending plus x, but moves a0 by x alone because pending is already counted there. A run
// of 70 coded as 64 and 6 first sets a0 and pending to 64; closing with 6 stores 70 and leaves a0
// at 70.
int close_run(fax_row *r, int x)
{
    if (!append(r, (uint32_t)(r->pending + x)))
        return 0;
    r->a0 += x;
    r->pending = 0;
    return 1;
}

// Status of a row part: the row goes on, it ended (bad code, EOL), or the data ran out.
enum
{
    row_more = 0,
    row_end = 1,
    row_eof = 2
};

// One run of a colour: make-up codes and a terminating code.
int read_run(pdc_fax *f, fax_row *r, int black)
{
    for (;;)
    {
        const wex_faxtab *e;
        if (black)
        {
            if (!need(f, 13))
                return row_eof;
            e = &BlackTable[f->acc & 0x1FFF];
        }
        else
        {
            if (!need(f, 12))
                return row_eof;
            e = &WhiteTable[f->acc & 0xFFF];
        }
        const int term = black ? S_TermB : S_TermW, makeup = black ? S_MakeUpB : S_MakeUpW;
        if (e->state == term)
        {
            consume(f, e->width);
            if (!close_run(r, (int)e->param))
            {
                bad_code(f, r, black ? "BlackTable" : "WhiteTable");
                return row_end;
            }
            return row_more;
        }
        if (e->state == makeup || e->state == S_MakeUp)
        {
            consume(f, e->width);
            r->a0 += (int)e->param;
            r->pending += (int)e->param;
            continue;
        }
        if (e->state == S_EOL)
        {
            consume(f, e->width);
            f->eolseen = 1;
            // The value differs from every named status. row_1d folds it into row_end, while
            // row_2d reports it as a bad code.
            return row_end + 2; // tells the 1-D decoder an EOL ended the row
        }
        // The bad code is not consumed, so a following eol_sync still sees its bits.
        bad_code(f, r, black ? "BlackTable" : "WhiteTable");
        return row_end;
    }
}

// A Modified Huffman row: row_end or row_eof.
int row_1d(pdc_fax *f, fax_row *r)
{
    for (;;)
    {
        int rc = read_run(f, r, 0);
        if (rc != row_more)
            return rc == row_eof ? row_eof : row_end;
        if (r->a0 >= f->rowpixels)
            return row_end;
        rc = read_run(f, r, 1);
        if (rc != row_more)
            return rc == row_eof ? row_eof : row_end;
        if (r->a0 >= f->rowpixels)
            return row_end;
        // A white and a black run of zero length move nothing. Dropping the pair keeps the colour
        // parity and stops such codes from filling the list.
        if (r->n >= 2 && r->runs[r->n - 1] == 0 && r->runs[r->n - 2] == 0)
            r->n -= 2;
    }
}

// A Modified READ row against the reference list: row_end or row_eof.
int row_2d(pdc_fax *f, fax_row *r)
{
    const uint32_t *ref = f->ref_runs;
    const int refn = f->refn, rowpixels = f->rowpixels;
    // ri is the index of the next unread reference run; ref[0] is already in b1, the position of
    // the reference change that the codes refer to.
    int ri = 1;
    int b1 = refn > 0 ? (int)ref[0] : rowpixels;
// ri is counted up even past the end of the list, so that the step back after S_VL undoes exactly
// one step forward.
#define REF_NEXT() (ri < refn ? (int)ref[ri++] : (ri++, 0))
// Moves b1 beyond a0 two runs at a time, which keeps its colour. With reference runs 10, 5, 20, b1
// at 10 and a0 at 12, b1 becomes 35. It is skipped before the first run, since b1 may rightly be 0
// there when the reference row begins with black.
#define ADVANCE_B1()                                                                   \
    do                                                                                 \
    {                                                                                  \
        if (r->n > 0)                                                                  \
            while (b1 <= r->a0 && b1 < rowpixels && ri + 1 < refn)                     \
            {                                                                          \
                b1 += (int)ref[ri] + (int)ref[ri + 1];                                 \
                ri += 2;                                                               \
            }                                                                          \
    } while (0)
    while (r->a0 < rowpixels)
    {
        if (!need(f, 7))
            return row_eof;
        const wex_faxtab *e = &MainTable[f->acc & 0x7F];
        consume(f, e->width);
        switch (e->state)
        {
        case S_Pass:
        {
            ADVANCE_B1();
            int b2 = b1 + REF_NEXT();
            // A pass covers the reference run from b1 to b2 without a colour change, so the length
            // goes to pending and no run is closed. The next closing code adds it to its own run.
            r->pending += b2 - r->a0;
            r->a0 = b2;
            b1 = b2 + REF_NEXT();
            break;
        }
        case S_Horiz:
        {
            // The colours follow from the number of runs stored; both runs are read in turn, so
            // the parity is the same afterwards.
            int first_black = (r->n & 1) != 0;
            for (int i = 0; i < 2; ++i)
            {
                int rc = read_run(f, r, i == 0 ? first_black : !first_black);
                if (rc == row_eof)
                    return row_eof;
                if (rc != row_more)
                {
                    if (rc != row_end) // an EOL where a run belongs
                        bad_code(f, r, (i == 0) == first_black ? "BlackTable" : "WhiteTable");
                    return row_end;
                }
            }
            ADVANCE_B1();
            break;
        }
        case S_V0:
        case S_VR:
        case S_VL:
        {
            ADVANCE_B1();
            int d = e->state == S_V0 ? 0 : e->state == S_VR ? (int)e->param : -(int)e->param;
            // With ri at 0 there is no earlier reference run to step back to, so the code is
            // refused before ri could become negative.
            if (!close_run(r, b1 - r->a0 + d) || (e->state == S_VL && ri == 0))
            {
                bad_code(f, r, "MainTable");
                return row_end;
            }
            if (e->state == S_VL)
            {
                // a0 now lies left of b1, so an earlier change may be the next one; b1 goes back
                // one run and ADVANCE_B1 moves it on. With reference runs 50, 30 and a shift of 1,
                // the run is 49 and b1 falls to 0, then advances to 80.
                --ri;
                b1 -= ri < refn ? (int)ref[ri] : 0;
            }
            else
                b1 += REF_NEXT();
            break;
        }
        case S_Ext:
            append(r, (uint32_t)(rowpixels - r->a0));
            fax_warn(f, "%s: Uncompressed data (not supported) at scanline %d (x %d)\n", r->a0,
                     NULL);
            return row_end;
        case S_EOL:
            append(r, (uint32_t)(rowpixels - r->a0));
            if (!need(f, 4))
                return row_eof;
            if ((f->acc & 0xF) != 0)
                bad_code(f, r, "EOL");
            consume(f, 4);
            // Tells eol_sync that the zeros of this EOL are already consumed, so it does not
            // search for another one.
            f->eolseen = 1;
            return row_end;
        default:
            bad_code(f, r, "MainTable");
            return row_end;
        }
    }
#undef REF_NEXT
#undef ADVANCE_B1
    if (r->pending != 0)
    {
        if (r->pending + r->a0 < rowpixels)
        {
            if (!need(f, 1))
                return row_eof;
            if ((f->acc & 1) == 0)
            {
                bad_code(f, r, "MainTable");
                return row_end;
            }
            consume(f, 1);
        }
        // A row that ends with a pass still has its length in pending; without this the last run
        // would be lost.
        close_run(r, 0);
    }
    return row_end;
}

// 1 on an EOL found, 0 at the end of data.
int eol_sync(pdc_fax *f)
{
    if (!f->eolseen)
    {
        for (;;)
        {
            if (!need(f, 11))
                return 0;
            if ((f->acc & 0x7FF) == 0)
                break;
            // Advances by a single bit because an EOL may begin at any bit position after damaged
            // data.
            consume(f, 1);
        }
    }
    for (;;)
    {
        if (!need(f, 8))
            return 0;
        if ((f->acc & 0xFF) != 0)
            break;
        consume(f, 8);
    }
    // Cannot run past the held bits: the test above found a one among the next eight.
    while ((f->acc & 1) == 0)
        consume(f, 1);
    consume(f, 1);
    f->eolseen = 0;
    return 1;
}

// Makes the runs add up to the row width, with white for what is missing. At width 1728, runs
// 1000, 500, 300 reach 1800; the 300 is dropped and a white run of 228 added. It must come before
// fillruns and swap_runs, which use the raised limit.
void repair(pdc_fax *f, fax_row *r)
{
    const int rowpixels = f->rowpixels;
    r->limit = f->runcap; // the spare entries are for this
    if (r->pending != 0)
        close_run(r, 0);
    if (r->a0 == rowpixels)
        return;
    pdc_logg_cond(f->pdc, 1, trc_warning, "%s: %s at scanline %d (got %d, expected %d)\n",
                  f->module, r->a0 < rowpixels ? "Premature EOL" : "Line length mismatch",
                  (int)f->line, r->a0, rowpixels);
    while (r->a0 > rowpixels && r->n > 0)
        r->a0 -= (int)r->runs[--r->n];
    if (r->a0 < rowpixels)
    {
        if (r->a0 < 0)
            r->a0 = 0;
        // A black run of length zero, so that the run added next is white.
        if (r->n & 1)
            append(r, 0);
        append(r, (uint32_t)(rowpixels - r->a0));
    }
    else if (r->a0 > rowpixels)
    {
        append(r, (uint32_t)rowpixels);
        append(r, 0);
    }
}

// Sets or clears run pixels from x: single bits up to a byte boundary, whole bytes, then a mask.
// For x 5 and run 14 these are 3 bits, one byte, and 3 bits with mask 0xE0.
void fill_bits(pdc_byte *buf, int x, int run, int black)
{
    while (run > 0 && (x & 7) != 0)
    {
        if (black)
            buf[x >> 3] |= (pdc_byte)(0x80 >> (x & 7));
        else
            buf[x >> 3] &= (pdc_byte) ~(0x80 >> (x & 7));
        ++x;
        --run;
    }
    if (run >= 8)
    {
        memset(buf + (x >> 3), black ? 0xFF : 0x00, (size_t)(run >> 3));
        x += run & ~7;
        run &= 7;
    }
    if (run > 0)
    {
        pdc_byte mask = (pdc_byte)(0xFF00 >> run);
        if (black)
            buf[x >> 3] |= mask;
        else
            buf[x >> 3] &= (pdc_byte)~mask;
    }
}

// Paints white runs too, since the buffer is not cleared beforehand. Shortened runs are written
// back to the list, so the reference for the next row agrees with the pixels painted.
void fillruns(pdc_fax *f, fax_row *r, pdc_byte *buf)
{
    const uint32_t rowpixels = (uint32_t)f->rowpixels;
    if (r->n & 1)
        append(r, 0);
    uint32_t x = 0;
    for (int i = 0; i + 1 < r->n + 1 && i < r->n; ++i)
    {
        uint32_t run = r->runs[i];
        // The second test catches negative lengths, which are huge as unsigned numbers: at x 10 a
        // run of -3 wraps the sum to 7 and would pass the first.
        if (x + run > rowpixels || run > rowpixels)
            r->runs[i] = run = rowpixels - x;
        if (run > 0)
            fill_bits(buf, (int)x, (int)run, i & 1);
        x += run;
    }
    PDC_ASSERT(f->pdc, x == rowpixels);
    // the bits after the last pixel are white
    if (rowpixels & 7)
        buf[rowpixels >> 3] &= (pdc_byte)(0xFF00 >> (rowpixels & 7));
}

void row_start(pdc_fax *f, fax_row *r)
{
    r->runs = f->cur_runs;
    r->n = 0;
    // Holds back the entries that repair, fillruns and swap_runs append, so a row that fills its
    // list can still be completed.
    r->limit = f->runcap - FAX_SPARE;
    r->a0 = 0;
    r->pending = 0;
}

// The decoded row becomes the reference of the next one.
void swap_runs(pdc_fax *f, fax_row *r)
{
    append(r, 0);
    uint32_t *t = f->ref_runs;
    f->ref_runs = f->cur_runs;
    f->cur_runs = t;
    f->refn = r->n;
}

void drop_to_byte(pdc_fax *f)
{
    // Input enters in whole bytes, so the remainder modulo 8 is what is left of the current byte.
    // With 13 bits held, 5 are dropped and the next byte stays.
    consume(f, f->accbits & 7);
}

// Repairs and delivers a decoded row: 1, or -1 when the data ran out in it.
int finish_row(pdc_fax *f, fax_row *r, pdc_byte *buf, int rc)
{
    if (rc == row_eof)
        premature_eof(f, r);
    repair(f, r);
    fillruns(f, r, buf);
    return rc == row_eof ? -1 : 1;
}

// 1 for a row, -1 when the data ran out in it (or, in Group 4, the block ended).
int decode_row(pdc_fax *f, pdc_byte *buf)
{
    fax_row r;
    row_start(f, &r);
    int rc;
    switch (f->decode)
    {
    case fax_1d:
    case fax_2d:
        if (!eol_sync(f))
        {
            repair(f, &r);
            fillruns(f, &r, buf);
            return -1;
        }
        if (f->decode == fax_1d)
            rc = row_1d(f, &r);
        else
        {
            if (!need(f, 1))
            {
                repair(f, &r);
                fillruns(f, &r, buf);
                return -1;
            }
            // The bit after the EOL tells how this row is coded: 1 for one-dimensional, 0 for
            // two-dimensional.
            int tag = (int)(f->acc & 1);
            consume(f, 1);
            rc = tag ? row_1d(f, &r) : row_2d(f, &r);
        }
        if (finish_row(f, &r, buf, rc) < 0)
            return -1;
        // One-dimensional rows are swapped in as well, because the next row may be coded against
        // them.
        if (f->decode == fax_2d)
            swap_runs(f, &r);
        return 1;
    case fax_g4:
        rc = row_2d(f, &r);
        if (rc == row_eof)
            premature_eof(f, &r);
        repair(f, &r);
        // Nothing clears eolseen in Group 4, since eol_sync is not used there. Each later call
        // ends here too, and pdc_fax_decode_row repeats the last good row.
        if (rc == row_eof || f->eolseen)
        {
            // end of block: the EOFB's second half
            need(f, 13);
            consume(f, 13);
            fillruns(f, &r, buf);
            return -1;
        }
        fillruns(f, &r, buf);
        swap_runs(f, &r);
        if (f->alignrows)
            drop_to_byte(f);
        return 1;
    case fax_rle:
    default:
        rc = row_1d(f, &r);
        if (finish_row(f, &r, buf, rc) < 0)
            return -1;
        if (f->alignrows)
            drop_to_byte(f);
        return 1;
    }
}

} // namespace

void pdc_fax_dflt_parms(pdc_fax_parms *parms)
{
    parms->k = 0;
    parms->endofline = 0;
    parms->encodedbytealign = 0;
    parms->columns = 1728;
    // Zero makes pdc_fax_init use its dflt_rows argument.
    parms->rows = 0;
    parms->endofblock = 1;
    parms->blackis1 = 0;
    parms->damagedrowsbeforeerror = 0;
}

// The object is only zeroed here; pdc_fax_init must set the callback and run lists before a row is
// decoded.
pdc_fax *pdc_fax_new(pdc_core *pdc)
{
    pdc_fax *f = (pdc_fax *)pdc_calloc(pdc, sizeof *f, "pdc_fax_new");
    f->pdc = pdc;
    return f;
}

void pdc_fax_init(pdc_fax *f, const pdc_fax_parms *parms, int dflt_rows, pdc_fax_fillproc fill,
                  void *opaque)
{
    pdc_core *pdc = f->pdc;
    f->parms = *parms;
    if (f->parms.rows == 0)
        f->parms.rows = dflt_rows;
    // run lists are sized from the columns: refuse what they cannot hold
    PDC_ASSERT(pdc, parms->columns >= 0 && parms->columns <= PDC_FAX_MAX_COLUMNS);
    PDC_ASSERT(pdc, f->parms.rows >= 0);
    f->inbuf.next = f->inbuf.data;
    f->inbuf.avail = 0;
    f->fill = fill;
    f->opaque = opaque;
    f->line = 0;
    f->alignrows = parms->encodedbytealign != 0;
    f->twodim = parms->k > 0;
    // Read before the decoder is chosen, because the choice for k = 0 looks at the first two
    // bytes. They stay in the buffer and are decoded later.
    fax_fill_input(f);
    if (parms->k < 0)
        f->decode = fax_g4, f->module = "Fax4Decode";
    else if (parms->k > 0)
        f->decode = fax_2d, f->module = "Fax3Decode2D";
    else
    {
        if (f->inbuf.avail < 2)
            pdc_logg_cond(pdc, 1, trc_warning, "%s: Premature EOF at scanline %d (x %d)\n",
                          "pdc_fax_init", 0, 0);
        // An EOL starts with eleven zero bits: the whole first byte and the top three bits of the
        // second, hence below 32. Data that begin otherwise are read as rows without EOLs.
        if (f->inbuf.avail >= 2 && f->inbuf.data[0] == 0 && f->inbuf.data[1] < 32)
            f->decode = fax_1d, f->module = "Fax3Decode1D";
        else
            f->decode = fax_rle, f->module = "Fax3DecodeRLE";
    }
    const int columns = parms->columns;
    f->rowbytes = (columns + 7) / 8;
    f->rowpixels = columns;
    size_t lists, cap;
    if (parms->k == 0)
        lists = 1, cap = 2 * (size_t)columns + 6;
    else
        lists = 2, cap = 2 * (((size_t)columns + 31) & ~(size_t)31) + 3;
    // For 1728 columns this gives 3468 entries with k = 0 and 3465 per list otherwise.
    cap += FAX_SPARE;
    f->runcap = (int)cap;
    f->run_block =
        (uint32_t *)pdc_calloc(pdc, lists * cap * sizeof(uint32_t), "Fax3SetupState");
    f->cur_runs = f->run_block;
    f->ref_runs = lists == 2 ? f->run_block + cap : NULL;
    f->acc = 0;
    f->accbits = 0;
    f->eolseen = 0;
    f->bitrev = TIFFBitRevTable.v;
    if (f->ref_runs != NULL)
    {
        // The first two-dimensional row is coded against an imaginary white row: one white run of
        // full width and an empty black one.
        f->ref_runs[0] = (uint32_t)f->rowpixels;
        f->ref_runs[1] = 0;
        f->refn = 2;
    }
    f->lastrow = (pdc_byte *)pdc_calloc(pdc, (size_t)f->rowbytes, "pdc_fax_init");
}

int pdc_fax_rowbytes(const pdc_fax *fax)
{
    return fax->rowbytes;
}

// Call it after pdc_fax_init, which replaces a row count of zero by the default.
int pdc_fax_rows(const pdc_fax *fax)
{
    return fax->parms.rows;
}

// Returns 1 for each row up to the row count, even when the data have run out, and 0 after that.
// size must equal pdc_fax_rowbytes.
int pdc_fax_decode_row(pdc_fax *f, pdc_byte *buf, int size)
{
    PDC_ASSERT(f->pdc, size != 0 && size == f->rowbytes && f->parms.rows >= 1);
    if (f->line >= (unsigned)f->parms.rows)
        return 0;
    buf[size - 1] = 0;
    int rc = decode_row(f, buf);
    ++f->line;
    // Both copies come before the inversion below, so lastrow keeps one polarity and a repeated
    // row is inverted just once.
    if (rc == 1)
        memcpy(f->lastrow, buf, (size_t)size);
    else
        memcpy(buf, f->lastrow, (size_t)size);
    if (!f->parms.blackis1)
        for (int i = 0; i < size; ++i)
            buf[i] = (pdc_byte)~buf[i];
    return 1;
}

void pdc_fax_delete(pdc_fax *fax)
{
    if (fax == NULL)
        return;
    pdc_free(fax->pdc, fax->run_block);
    pdc_free(fax->pdc, fax->lastrow);
    pdc_free(fax->pdc, fax);
}
