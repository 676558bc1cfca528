// Input streams: pull sources stacked into chains (raw stream, one stage per filter).
#ifndef VELLOX_PDP_ISTR_H
#define VELLOX_PDP_ISTR_H

#include "pdfread/pdp_priv.h"
#include "pdfread/pdp_filters.h"

typedef int (*wex_istr_fillproc)(wex_istr *s, pdc_byte *buf, int n);
typedef void (*wex_istr_closeproc)(wex_istr *s);

enum
{
    wex_kind_raw = 0,
    wex_kind_a85 = 1,
    wex_kind_ahx = 2,
    wex_kind_ccitt = 3,
    wex_kind_dct = 4,
    wex_kind_flate = 5,
    wex_kind_lzw = 6,
    wex_kind_rl = 7,
    wex_kind_contents = 8
};

struct wex_istr
{
    int kind;
    wex_context *ctx;
    int objid;
    wex_istr *up;
    int64_t rawlen;
    uint64_t pos;
    int refill;
    int refcount;
    pdc_byte *pb;
    int pbn;
    int eod;
    void *st;
    wex_istr_fillproc fill;
    wex_istr_closeproc close;
};

// Decode parameters of one filter.
struct wex_dparms
{
    int bpc;
    int colors;
    int columns;
    int predictor;
    int earlychange;
    pdc_fax_parms fax; // CCITTFaxDecode only
};

wex_istr *wex_istr_alloc(wex_context *ctx, const char *caller);
// Reads exactly n bytes unless the upstream ends; returns the count.
int wex_istr_read_full(wex_istr *s, pdc_byte *buf, int n);

void wex_init_flate(wex_istr *s, const wex_dparms *dp);
void wex_init_lzw(wex_istr *s, const wex_dparms *dp);
void wex_init_a85(wex_istr *s);
void wex_init_ahx(wex_istr *s);
void wex_init_rl(wex_istr *s);
// 0 with 4310 recorded when the predictor cannot be decoded.
int wex_predictor_supported(wex_context *ctx, int predictor);

#endif
