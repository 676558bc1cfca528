// The content parser of source pages: a scanner of content-stream tokens, an interpreter
// that hands out one operator at a time with its operands, and the page parser that runs it
// over a page and the Form XObjects and tiling patterns the page draws.
#ifndef VELLOX_PDP_CONTENT_H
#define VELLOX_PDP_CONTENT_H

#include <stdint.h>

#include "pdfread/pdp_reader.h"

// Error table of the content parser (table 4 holds the font query's messages).
#define PDC_ERRTAB_PAGEPARSER 3

// Token codes: 0 to 73 the keywords in byte order, then these.
enum
{
    pdp_illegal = 74,
    pdp_integer = 75,
    pdp_real = 76,
    pdp_string = 77,
    pdp_name = 78,
    pdp_arr_open = 79,
    pdp_arr_close = 80,
    pdp_dict_open = 81,
    pdp_dict_close = 82,
    pdp_end_nested = 83,
    pdp_eod = 84
};

// Operator codes the resource scan uses.
enum
{
    pdp_op_quot2 = 0,
    pdp_op_BDC = 4,
    pdp_op_BI = 5,
    pdp_op_BX = 8,
    pdp_op_CS = 9,
    pdp_op_DP = 10,
    pdp_op_Do = 11,
    pdp_op_EX = 15,
    pdp_op_G = 17,
    pdp_op_ID = 18,
    pdp_op_K = 20,
    pdp_op_RG = 24,
    pdp_op_SCN = 27,
    pdp_op_Tf = 34,
    pdp_op_cs = 47,
    pdp_op_g = 52,
    pdp_op_gs = 53,
    pdp_op_k = 57,
    pdp_op_rg = 64,
    pdp_op_scn = 68,
    pdp_op_sh = 69
};

// Longest operand or token text; longer ones end the stream with a format error.
#define PDP_MAX_TEXT ((size_t) 16 * 1024 * 1024)
#define PDP_MAX_ARGS 20
#define PDP_MAX_LEVELS 40

struct pdp_scn;
struct pdp_prs;
struct pdp_page;

void pdp_register_errtab(pdc_core *pdc);

// ---- scanner ----------------------------------------------------------------------------

// Over a decoded stream the scanner then owns, or over bytes the caller keeps unchanged.
pdp_scn *pdp_scn_new(wex_context *ctx, wex_istr *in);
pdp_scn *pdp_scn_new_buf(wex_context *ctx, const pdc_byte *bytes, size_t len);
void pdp_scn_delete(pdp_scn *s);
int pdp_scn_next(pdp_scn *s);
int pdp_scn_token(pdp_scn *s);
int64_t pdp_scn_int(pdp_scn *s);
double pdp_scn_real(pdp_scn *s);
pdc_bstr *pdp_scn_text(pdp_scn *s);
int pdp_scn_objid(pdp_scn *s);
uint64_t pdp_scn_offset(pdp_scn *s);

// ---- interpreter --------------------------------------------------------------------------

pdp_prs *pdp_prs_new(wex_context *ctx, pdp_scn *scn, int color_set);
void pdp_prs_delete(pdp_prs *p);
// The next operator (0 to 73) or pdp_eod. Raises 6400, 6402, 6404, 6420, 6500, 6502, 4302.
int pdp_prs_next_op(pdp_prs *p);
int pdp_prs_nargs(pdp_prs *p);
int pdp_prs_arg_type(pdp_prs *p, int i);
int64_t pdp_prs_arg_int(pdp_prs *p, int i);
double pdp_prs_arg_real(pdp_prs *p, int i);
const char *pdp_prs_arg_text(pdp_prs *p, int i);
int pdp_prs_state(pdp_prs *p);
int pdp_prs_implicit_color(pdp_prs *p);
int pdp_prs_color_set(pdp_prs *p);
// After "BI": the colour space name the inline image gives (for an indexed space given as
// an array, its base), "" for none.
const char *pdp_prs_inline_colorspace(pdp_prs *p);
// The trace name of an operator code.
const char *pdp_op_name(int code);

// ---- page parser ----------------------------------------------------------------------------

// A parser over the contents at `contents` with the resources at `res` (invalid: none);
// null when there are no contents. Raises 6300 for a filter the reader cannot decode.
pdp_page *pdp_page_new(wex_context *ctx, const fileloc *contents, const fileloc *res);
void pdp_page_delete(pdp_page *pp);
// The next operator, pdp_end_nested at the end of an entered form or pattern, pdp_eod at the
// end of the page. Content errors become warnings and end their stream.
int pdp_page_next_op(pdp_page *pp);
// After "Do": 0 image, 2 another subtype, -1 not entered, 1 a level for the form was opened.
int pdp_page_enter_xobject(pdp_page *pp);
// After "scn"/"SCN" naming a tiling pattern: 1 when a level for it was opened.
int pdp_page_enter_pattern(pdp_page *pp);
// Positions the reader at the named resource of the category of the current level: 1, or
// 0 after warning 6350 (6350 is raised under "wexstrict").
int pdp_page_find_resource(pdp_page *pp, int cat, const char *name);
int pdp_page_nargs(pdp_page *pp);
int pdp_page_arg_type(pdp_page *pp, int i);
const char *pdp_page_arg_text(pdp_page *pp, int i);
int pdp_page_implicit_color(pdp_page *pp);
const char *pdp_page_inline_colorspace(pdp_page *pp);
int pdp_page_level(pdp_page *pp);

#endif
