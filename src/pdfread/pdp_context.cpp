// The import context, the import error table and the raising of import errors with the
// file name and the offset of the current token.
#include "pdfread/pdp_reader.h"

#include <string.h>

#include "core/pdc_errcheck.h"
#include "pdfread/pdp_priv.h"

namespace
{

// clang-format off
constexpr pdc_error_info wex_errors[] = {
    {3, 4100, "Bad page number $1 in PDF file '$2' ($3)", nullptr},
    {1, 4102, "PDF file '$1' has no suitable output intent", nullptr},
    {1, 4200, "PDF file '$1' is empty", nullptr},
    {2, 4202, "Xref table not found in file '$1' at offset $2", nullptr},
    {4, 4204, "Decompression error in file '$1' near offset $2 ('$3: $4')", nullptr},
    {1, 4206, "Xref table not found in file '$1'", nullptr},
    {0, 4208, "During Xref rebuild: ", nullptr},
    {1, 4210, "No trailer found in file '$1'", nullptr},
    {3, 4214, "COS id $2 in XRef entry for object $3 is itself in COS (file '$1')", nullptr},
    {3, 4216, "COS id $2 in XRef entry for object $3 does not refer to an object stream (file '$1')", nullptr},
    {2, 4218, "Circular reference in trailers found in file '$1' at offset $2", nullptr},
    {2, 4300, "PDF format error in file '$1' at offset $2", nullptr},
    {4, 4302, "PDF format error in file '$1' at offset $2 ($3 $4)", nullptr},
    {3, 4304, "Illegal token '$3' in file '$1' at offset $2", nullptr},
    {3, 4306, "Unsupported filter '$3' in file '$1' at offset $2", nullptr},
    {3, 4310, "Illegal /Predictor $3 in file '$1' at offset $2", nullptr},
    {2, 4312, "PDF format error: 'endstream' keyword missing in file '$1' at offset $2", nullptr},
    {2, 4314, "PDF format error: Unbalanced '(' in string (file '$1' at offset $2)", nullptr},
    {3, 4316, "Unsupported /W value $3 in xref stream (file '$1' at offset $2)", nullptr},
    {3, 4318, "Unsupported /DecodeParams '$3' in xref stream (file '$1' at offset $2)", nullptr},
    {3, 4320, "Unsupported /Predictor $3 in xref stream (file '$1' at offset $2)", nullptr},
    {3, 4322, "Unsupported /Metadata filter '$3' (file '$1' at offset $2)", nullptr},
    {1, 4324, "Stream object $1 has incorrect /Length", nullptr},
    {2, 4326, "Unexpected end of stream (file '$1' at offset $2)", nullptr},
    {2, 4328, "Stream object $1 contains illegal /Predictor $2", nullptr},
    {3, 4330, "Illegal combination of $1 bpc, $2 colors in stream object $3", nullptr},
    {2, 4332, "Illegal colorspace syntax (file '$1' at offset $2)", nullptr},
    {3, 4334, "Unknown colorspace '$3' (file '$1' at offset $2)", nullptr},
    {2, 4336, "Colorspace /Pattern illegal in this context (file '$1' at offset $2)", nullptr},
    {2, 4338, "Integer value expected (file '$1' at offset $2)", nullptr},
    {2, 4339, "Numeric value expected (file '$1' at offset $2)", nullptr},
    {2, 4340, "Boolean value expected (file '$1' at offset $2)", nullptr},
    {2, 4342, "Name object expected (file '$1' at offset $2)", nullptr},
    {2, 4344, "String object expected (file '$1' at offset $2)", nullptr},
    {2, 4346, "Token 'stream' expected (file '$1' at offset $2)", nullptr},
    {2, 4348, "Indirect object reference expected (file '$1' at offset $2)", nullptr},
    {2, 4350, "Token '[' expected (file '$1' at offset $2)", nullptr},
    {2, 4352, "Token ']' expected (file '$1' at offset $2)", nullptr},
    {2, 4354, "Token '<<' expected (file '$1' at offset $2)", nullptr},
    {2, 4356, "Token '>>' expected (file '$1' at offset $2)", nullptr},
    {2, 4358, "Token 'obj' expected (file '$1' at offset $2)", nullptr},
    {2, 4360, "Missing or negative /Length entry in stream dict (file '$1' at offset $2)", nullptr},
    {2, 4362, "Unexpected end of data in file '$1' at offset $2", nullptr},
    {3, 4364, "Unexpected token '$3' (file '$1' at offset $2)", nullptr},
    {4, 4366, "Missing entry /$3 in $4 dict (file '$1' at offset $2)", nullptr},
    {1, 4368, "PDF file '$1' has no pages", nullptr},
    {2, 4370, "Unknown number of color components in output profile (file '$1' at offset $2)", nullptr},
    {2, 4372, "Unknown crypt filter in stream object (file '$1' at offset $2)", nullptr},
    {2, 4374, "Illegal non-space character after 'stream' (file '$1' at offset $2)", nullptr},
    {2, 4376, "Illegal null character in name object (file '$1' at offset $2)", nullptr},
    {2, 4378, "Illegal character in ASCIIHexDecode stream (file '$1' at offset $2)", nullptr},
    {2, 4380, "LZW filter table overflow (file '$1' at offset $2)", nullptr},
    {2, 4386, "Missing or invalid /Height in image dict (file '$1' at offset $2)", nullptr},
    {3, 4388, "Document '$1' is encrypted with an unsupported algorithm (/V $2, /R $3)", nullptr},
    {2, 4390, "Unknown filter in xref stream (file '$1' at offset $2)", nullptr},
    {3, 4392, "Corrupt JPEG stream: '$3' (file '$1' at offset $2)", nullptr},
    {3, 4394, "Unknown color space signature '$3' in output profile reference (file '$1' at offset $2)", nullptr},
    {4, 4400, "Resource '$3' of type '$4' referenced from content stream not found in resource dictionary (file '$1' at offset $2)", nullptr},
    {0, 4500, "Empty path", nullptr},
    {1, 4502, "Empty path after prefix '$1'", nullptr},
    {1, 4504, "Illegal index syntax in path '$1'", nullptr},
    {1, 4506, "Object '$1' does not exist", nullptr},
    {1, 4508, "Array object '$1' requires index", nullptr},
    {3, 4512, "Illegal attempt to get $1 object '$2' as a $3", nullptr},
    {1, 4514, "Illegal index suffix in path '$1'", nullptr},
    {1, 4516, "Illegal attempt to get path '$1' as a stream", nullptr},
    {1, 4518, "Unexpected ']' in path '$1'", nullptr},
    {1, 4520, "Can't retrieve object '$1' in minimum mode", nullptr},
    {2, 4526, "Illegal prefix '$1' for pseudo object '$2'", nullptr},
    {1, 4528, "Can't get korbid for non-composite object '$1'", nullptr},
    {1, 4530, "Path length exceeds $1", nullptr},
    {2, 4532, "Illegal index $1 in path '$2' (must be >= 0)", nullptr},
    {1, 4536, "Wrong or missing password for document '$1'", nullptr},
    {1, 4538, "Document '$1' is encrypted with an unsupported algorithm", nullptr},
    {1, 4542, "Wrong attachment password for document '$1'", nullptr},
    {1, 4612, "Dynamic XFA form '$1' cannot be processed as PDF document", nullptr},
};
// clang-format on

constexpr pdc_errcheck::range import_ranges[] = {{4000, 4999}};
static_assert(pdc_errcheck::first_bad_number(wex_errors, import_ranges) < 0,
              "error numbers must ascend within 4000 to 4999");
static_assert(pdc_errcheck::first_bad_template(wex_errors) < 0,
              "every \"$\" must be a placeholder $1 to $4");
static_assert(pdc_errcheck::first_bad_count(wex_errors) < 0,
              "parameter count must equal the highest placeholder");

} // namespace

void wex_text_reserve(pdc_core *pdc, wex_text *t, size_t need)
{
    if (need <= t->cap)
        return;
    size_t cap = t->cap < 64 ? 64 : t->cap;
    while (cap < need)
        cap = pdc_mul_size(pdc, cap, 2, "wex_text_reserve");
    t->p = (pdc_byte *)pdc_realloc(pdc, t->p, cap, "wex_text_reserve");
    t->cap = cap;
}

void wex_text_set(pdc_core *pdc, wex_text *t, const pdc_byte *b, size_t n)
{
    wex_text_reserve(pdc, t, pdc_add_size(pdc, n, 1, "wex_text_set"));
    if (n > 0)
        memmove(t->p, b, n);
    t->len = n;
    t->p[n] = 0;
}

void wex_text_free(pdc_core *pdc, wex_text *t)
{
    pdc_free(pdc, t->p);
    t->p = NULL;
    t->len = t->cap = 0;
}

wex_context *wex_new(pdc_core *pdc)
{
    if (!pdc_errtab_registered(pdc, PDC_ERRTAB_IMPORT))
    {
        pdc_register_errtab(pdc, PDC_ERRTAB_IMPORT, wex_errors,
                            (int)(sizeof wex_errors / sizeof wex_errors[0]));
        // the registration cannot raise; a table it could not store is out of memory
        if (!pdc_errtab_registered(pdc, PDC_ERRTAB_IMPORT))
            pdc_error(pdc, 1000, "wex_new", pdc_errprintf(pdc, "%zu", sizeof(pdc_errblock)),
                      nullptr, nullptr);
    }
    wex_context *ctx = (wex_context *)pdc_calloc(pdc, sizeof *ctx, "wex_new");
    ctx->pdc = pdc;
    ctx->scan_max = WEX_MAX_MATERIALIZED;
    return ctx;
}

void wex_delete(wex_context *ctx)
{
    if (ctx == NULL)
        return;
    wex_delete_source(ctx);
    pdc_free(ctx->pdc, ctx);
}

const char *wex_get_filename(wex_context *ctx)
{
    return ctx->src != NULL ? ctx->src->filename : "???";
}

static const char *wex_offset_text(wex_context *ctx)
{
    if (ctx->src == NULL)
        return "0";
    return pdc_errprintf(ctx->pdc, "0x%08llX", (unsigned long long)ctx->src->offset);
}

void wex_error(wex_context *ctx, int errnum, const char *p3, const char *p4)
{
    if (ctx->src != NULL)
        ctx->src->skipping = 0;
    pdc_error(ctx->pdc, errnum, wex_get_filename(ctx), wex_offset_text(ctx), p3, p4);
}

void wex_bad_page_error(wex_context *ctx, int n)
{
    pdc_core *pdc = ctx->pdc;
    int count = ctx->src != NULL ? ctx->src->file.pagecount : 0;
    const char *hint;
    if (n >= 1 && n <= count)
        hint = pdc_errprintf(pdc, "the page tree, which counts %d pages, lacks it", count);
    else if (count == 0)
        hint = "the document has no pages";
    else
        hint = pdc_errprintf(pdc, "the document has %d page%s", count,
                             count == 1 ? "" : "s");
    pdc_error(pdc, 4100, pdc_errprintf(pdc, "%d", n),
              pdc_errprintf(pdc, "%.256s", wex_get_filename(ctx)), hint, NULL);
}

void wex_warning(wex_context *ctx, int errnum, const char *p3, const char *p4)
{
    if (ctx->src != NULL)
        ctx->src->skipping = 0;
    pdc_warning(ctx->pdc, errnum, wex_get_filename(ctx), wex_offset_text(ctx), p3, p4);
}

void wex_set_errmsg(wex_context *ctx, int errnum, const char *p3, const char *p4)
{
    if (ctx->src == NULL)
    {
        wex_error(ctx, errnum, p3, p4);
        return;
    }
    pdc_set_errmsg(ctx->pdc, errnum, wex_get_filename(ctx), wex_offset_text(ctx), p3, p4);
}

void wex_format_error(wex_context *ctx, const char *module, int check)
{
    wex_error(ctx, 4302, module, pdc_errprintf(ctx->pdc, "%d", check));
}

void wex_token_error(wex_context *ctx, int expected)
{
    wex_source *s = ctx->src;
    if (s != NULL && s->type == wex_t_bad)
    {
        wex_error(ctx, 4304, (const char *)wex_cur_text(s)->p, NULL);
        return;
    }
    int errnum = 0;
    switch (expected)
    {
    case wex_t_integer: errnum = 4338; break;
    case wex_t_real: errnum = 4339; break;
    case wex_t_stringv: errnum = 4344; break;
    case wex_t_name: errnum = 4342; break;
    case wex_t_arr_open: errnum = 4350; break;
    case wex_t_arr_close: errnum = 4352; break;
    case wex_t_dict_open: errnum = 4354; break;
    case wex_t_dict_close: errnum = 4356; break;
    case wex_t_obj: errnum = 4358; break;
    case wex_t_ref: errnum = 4348; break;
    case wex_t_stream: errnum = 4346; break;
    default:
        PDC_ASSERT(ctx->pdc, 0);
        return;
    }
    wex_error(ctx, errnum, NULL, NULL);
}

void wex_unexpected_token(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->type == wex_t_eod)
        wex_error(ctx, 4362, NULL, NULL);
    else
        wex_error(ctx, 4364, (const char *)wex_cur_text(s)->p, NULL);
}
