// The image filters of input streams: the CCITT fax decoder and the DCT and CCITT stages
// the reader's filter chains use.
#ifndef VELLOX_PDP_FILTERS_H
#define VELLOX_PDP_FILTERS_H

#include <stdint.h>

#include "core/pdc_core.h"

struct wex_istr;

// The CCITTFaxDecode parameters, in the order of the filter's dictionary keys.
struct pdc_fax_parms
{
    int k;
    int endofline;
    int encodedbytealign;
    int columns;
    int rows;
    int endofblock;
    int blackis1;
    int damagedrowsbeforeerror;
};

#define PDC_FAX_INBUF 512
// Largest /Columns the decoder sizes its run lists for.
#define PDC_FAX_MAX_COLUMNS (1 << 20)

struct pdc_fax_inbuf
{
    pdc_byte data[PDC_FAX_INBUF];
    const pdc_byte *next;
    int avail;
};

// Stores up to PDC_FAX_INBUF bytes into inbuf->data, sets next and avail (0 at the end).
typedef void (*pdc_fax_fillproc)(pdc_fax_inbuf *inbuf, void *opaque);

struct pdc_fax;

void pdc_fax_dflt_parms(pdc_fax_parms *parms);
// A new decoder the caller owns (raises 1000); pdc_fax_init must follow.
pdc_fax *pdc_fax_new(pdc_core *pdc);
// Copies the parameters, reads the first chunk and sizes the row state. Raises 1000, 1910,
// and 1926 for /Columns outside 1 .. PDC_FAX_MAX_COLUMNS or a negative row count.
void pdc_fax_init(pdc_fax *fax, const pdc_fax_parms *parms, int dflt_rows,
                  pdc_fax_fillproc fill, void *opaque);
// Bytes of one decoded row.
int pdc_fax_rowbytes(const pdc_fax *fax);
// The number of rows the decoder delivers.
int pdc_fax_rows(const pdc_fax *fax);
// Writes the next row into buf (size must be the row bytes): 1, or 0 after the last row.
// Damaged data never fail; raises 1926 for a broken call.
int pdc_fax_decode_row(pdc_fax *fax, pdc_byte *buf, int size);
// Null does nothing; also takes a record whose init failed. Does not raise.
void pdc_fax_delete(pdc_fax *fax);

// Stages of an input-stream chain, set up on a stage record the chain already holds.
// wex_init_dct reads the JPEG header (4392 when it cannot); wex_init_ccitt decodes with
// the image /Height (-1 when missing) as row count when /Rows is 0 (4386 without either).
void wex_init_dct(wex_istr *s);
void wex_init_ccitt(wex_istr *s, const pdc_fax_parms *parms, int dflt_rows);

#endif
