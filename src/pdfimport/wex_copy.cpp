// The object copier: values of a source document streamed token by token into the output,
// references renumbered, referenced objects queued and written later under their new
// numbers, streams copied with their data undecoded and their filters kept.
#include "pdfimport/wex_import.h"

#include <string.h>

#include "core/pdc_print.h"
#include "output/pdc_output.h"
#include "pdfimport/pdf_wex.h"
#include "tagged/pdf_tagged.h"

namespace
{

void copy_value(pdc_output *out, wex_context *ctx, int mode, int flags, int depth);

void nesting_check(wex_context *ctx, int depth)
{
    if (depth > WEX_MAX_NESTING)
        wex_format_error(ctx, "wex_copy", 1);
}

int name_is(wex_context *ctx, const char *name)
{
    int len = 0;
    const pdc_byte *b = wex_tok_bytes(ctx, &len);
    return (size_t)len == strlen(name) && memcmp(b, name, (size_t)len) == 0;
}

void put_token_name(pdc_output *out, wex_context *ctx)
{
    int len = 0;
    const pdc_byte *b = wex_tok_bytes(ctx, &len);
    // an empty name stays empty: a length of 0 would read up to the zero byte
    pdc_put_pdfname(out, len > 0 ? (const char *)b : "", (size_t)len);
}

// The number at the reader as the source writes it, or, beyond the largest magnitude PDF
// readers take (the bound of the writer's own numbers), that bound with its sign and warning
// 1906: the digits of "1e30" or of a 40-digit integer would make readers drop the object.
void put_number(pdc_output *out, wex_context *ctx)
{
    int len = 0;
    const pdc_byte *b = wex_tok_bytes(ctx, &len);
    double v = wex_tok_type(ctx) == wex_t_integer ? (double)wex_tok_int64(ctx) : wex_tok_real(ctx);
    if (v >= -PDC_FTOA_PDF_MAXVAL && v <= PDC_FTOA_PDF_MAXVAL)
    {
        pdc_write(out, b, (size_t)len);
        return;
    }
    pdc_warning(ctx->pdc, 1906, pdc_errprintf(ctx->pdc, "%.*s", len > 64 ? 64 : len, (const char *)b),
                NULL, NULL, NULL);
    pdc_printf(out, "%s%lld", v < 0 ? "-" : "", (long long)PDC_FTOA_PDF_MAXVAL);
}

void copy_array_items(pdc_output *out, wex_context *ctx, int mode, int depth)
{
    // the reader stands on the first item
    for (int i = 0; wex_tok_type(ctx) != wex_t_arr_close; ++i)
    {
        if (wex_tok_type(ctx) == wex_t_eod)
            wex_error(ctx, 4362, NULL, NULL);
        if (i > 0 && i % 49 == 0)
            pdc_putc(out, '\n');
        copy_value(out, ctx, mode, i > 0 ? wex_cf_space : 0, depth);
    }
    wex_next_token(ctx);
    pdc_putc(out, ']');
}

void copy_dict_entry(pdc_output *out, wex_context *ctx, int mode, int depth)
{
    put_token_name(out, ctx);
    wex_next_token(ctx);
    copy_value(out, ctx, mode, wex_cf_space, depth);
}

// An integer value (also through a reference); the reader moves past it when it is one.
int take_int(wex_context *ctx, int *v)
{
    return wex_try_get_int(ctx, v);
}

// Writes /name with the value at loc, the reader staying where it is.
void put_held_entry(pdc_output *out, wex_context *ctx, const char *name, const fileloc *loc,
                    int mode, int depth)
{
    fileloc after;
    wex_get_fileloc(ctx, &after);
    wex_set_fileloc(ctx, loc);
    pdc_puts(out, name);
    copy_value(out, ctx, mode, wex_cf_space, depth);
    wex_set_fileloc(ctx, &after);
}

// The parent-tree key a stream that page import copies carries in the document: the one
// its imported structure gives it, -1 for none (the source's key would point into a parent
// tree the document lacks); -2 for the copy of a whole document, which keeps its keys.
int copied_structparents(pdc_output *out, wex_context *ctx, int objid)
{
    PDF *p = static_cast<PDF *>(pdc_get_output_opaque(out));
    if (p == NULL || out != p->out)
        return -2;
    // the answer may read the source elsewhere
    fileloc here;
    wex_get_fileloc(ctx, &here);
    int key = pdf_tagged_import_form_key(p, ctx, objid);
    wex_set_fileloc(ctx, &here);
    return key;
}

// Copies the entries of the dictionary whose first key is at the reader. Returns the stream
// length when the dictionary belongs to a stream, else -1; the reader ends after ">>".
int64_t copy_dict_body(pdc_output *out, wex_context *ctx, int mode, int flags, int depth)
{
    int objid = wex_cur_objid(ctx);
    int64_t R = -1;
    if (ctx->relen_active)
        R = wex_recomputed_length(ctx, objid);
    int has_filter = 0, crypt_dropped = 0;
    int have_l1 = 0, have_l2 = 0, have_l3 = 0, held_len = 0;
    int l1 = 0, l2 = 0, l3 = 0;
    int64_t stated = -1, length = -1;
    int have_length = 0;
    fileloc dparms, lenloc, structloc;
    wex_fileloc_init(&dparms);
    wex_fileloc_init(&lenloc);
    wex_fileloc_init(&structloc);
    const char *structkey = NULL;
    for (int i = 0; wex_tok_type(ctx) != wex_t_dict_close; ++i)
    {
        if (wex_tok_type(ctx) == wex_t_eod)
            wex_error(ctx, 4362, NULL, NULL);
        if (wex_tok_type(ctx) != wex_t_name)
            wex_token_error(ctx, wex_t_name);
        if (i > 0 && i % 49 == 0)
            pdc_putc(out, '\n');
        if (name_is(ctx, "Filter"))
        {
            has_filter = 1;
            wex_next_token(ctx);
            if (!(flags & wex_cf_effcrypt))
            {
                pdc_puts(out, "/Filter");
                copy_value(out, ctx, mode, wex_cf_space, depth);
            }
            else if (wex_tok_type(ctx) == wex_t_name)
            {
                if (name_is(ctx, "Crypt"))
                    crypt_dropped = 1;
                else
                {
                    pdc_puts(out, "/Filter");
                    put_token_name(out, ctx);
                }
                wex_next_token(ctx);
            }
            else if (wex_tok_type(ctx) == wex_t_arr_open)
            {
                pdc_puts(out, "/Filter[");
                wex_next_token(ctx);
                if (wex_tok_type(ctx) == wex_t_name && name_is(ctx, "Crypt"))
                {
                    crypt_dropped = 1;
                    wex_next_token(ctx);
                }
                copy_array_items(out, ctx, mode, depth + 1);
            }
            else
            {
                pdc_puts(out, "/Filter");
                copy_value(out, ctx, mode, wex_cf_space, depth);
            }
            continue;
        }
        if (name_is(ctx, "Length1"))
        {
            wex_next_token(ctx);
            if (R >= 0 && take_int(ctx, &l1))
                have_l1 = 1;
            else
            {
                pdc_puts(out, "/Length1");
                copy_value(out, ctx, mode, wex_cf_space, depth);
            }
            continue;
        }
        if (name_is(ctx, "Length2"))
        {
            wex_next_token(ctx);
            pdc_puts(out, "/Length2");
            if (take_int(ctx, &l2))
            {
                have_l2 = 1;
                pdc_printf(out, " %d", l2);
            }
            else
                copy_value(out, ctx, mode, wex_cf_space, depth);
            continue;
        }
        if (name_is(ctx, "Length3"))
        {
            wex_next_token(ctx);
            if (R >= 0 && take_int(ctx, &l3))
                have_l3 = 1;
            else
            {
                pdc_puts(out, "/Length3");
                copy_value(out, ctx, mode, wex_cf_space, depth);
            }
            continue;
        }
        if (name_is(ctx, "Length"))
        {
            wex_next_token(ctx);
            int v = 0;
            if (take_int(ctx, &v))
            {
                stated = v;
                have_length = 1;
                length = R >= 0 ? R : v;
                if (flags & wex_cf_stream)
                    held_len = 1;
                else
                    pdc_printf(out, "/Length %lld", (long long)length);
            }
            else if (flags & wex_cf_stream)
            {
                // a stream's own /Length replaces what this one reads as (null, say)
                wex_get_fileloc(ctx, &lenloc);
                wex_skip_object(ctx, NULL);
            }
            else
            {
                pdc_puts(out, "/Length");
                copy_value(out, ctx, mode, wex_cf_space, depth);
            }
            continue;
        }
        if ((flags & wex_cf_notype) && name_is(ctx, "Type"))
        {
            wex_next_token(ctx);
            wex_skip_object(ctx, NULL);
            continue;
        }
        if ((flags & wex_cf_stream) && mode == wex_num_output &&
            (name_is(ctx, "StructParents") || name_is(ctx, "StructParent")))
        {
            // settled once the dictionary is known to be a stream's
            structkey = name_is(ctx, "StructParents") ? "/StructParents" : "/StructParent";
            wex_next_token(ctx);
            wex_get_fileloc(ctx, &structloc);
            wex_skip_object(ctx, NULL);
            continue;
        }
        if ((flags & wex_cf_effcrypt) && name_is(ctx, "DecodeParms"))
        {
            wex_next_token(ctx);
            wex_get_fileloc(ctx, &dparms);
            wex_skip_object(ctx, NULL);
            continue;
        }
        copy_dict_entry(out, ctx, mode, depth);
    }
    fileloc after;
    if (have_l1)
    {
        int v = l1;
        if (!has_filter && !have_l2 && !have_l3 && R >= 0)
            v = (int)R;
        pdc_printf(out, "/Length1 %d", v);
    }
    if (have_l3)
    {
        // a Type 1 font program whose trailer part absorbs a repaired length
        if (R >= 0 && have_length && stated != R && !has_filter && l2 > 0 && l3 > 0 &&
            (int64_t)l1 + l2 + l3 == stated)
        {
            int64_t d = stated - R;
            if (d >= -10 && d <= 10 && l3 - d >= 0)
                l3 = (int)(l3 - d);
        }
        pdc_printf(out, "/Length3 %d", l3);
    }
    if (wex_fileloc_valid(&dparms))
    {
        wex_next_token(ctx);
        wex_get_fileloc(ctx, &after);
        wex_set_fileloc(ctx, &dparms);
        if (!crypt_dropped)
        {
            pdc_puts(out, "/DecodeParms");
            copy_value(out, ctx, mode, wex_cf_space, depth);
        }
        else if (wex_tok_type(ctx) == wex_t_arr_open)
        {
            pdc_puts(out, "/DecodeParms[");
            wex_next_token(ctx);
            if (wex_tok_type(ctx) != wex_t_arr_close)
                wex_skip_object(ctx, NULL);
            copy_array_items(out, ctx, mode, depth + 1);
        }
        wex_set_fileloc(ctx, &after);
    }
    else
        wex_next_token(ctx);
    if (wex_tok_type(ctx) != wex_t_stream)
    {
        if (held_len)
            pdc_printf(out, "/Length %lld", (long long)length);
        if (wex_fileloc_valid(&lenloc))
            put_held_entry(out, ctx, "/Length", &lenloc, mode, depth);
        if (structkey != NULL)
            put_held_entry(out, ctx, structkey, &structloc, mode, depth);
        return -1;
    }
    if (structkey != NULL)
    {
        int key = copied_structparents(out, ctx, objid);
        if (key == -2)
            put_held_entry(out, ctx, structkey, &structloc, mode, depth);
        else if (key >= 0)
            pdc_printf(out, "/StructParents %d", key);
    }
    if (!have_length || length < 0)
    {
        // the stream copier measures a length that is missing or reads as null itself
        if (flags & wex_cf_stream)
            return R >= 0 ? R : 0;
        if (R < 0)
            wex_error(ctx, 4360, NULL, NULL);
        length = R;
        pdc_printf(out, "/Length %lld", (long long)length);
    }
    return length;
}

void copy_value(pdc_output *out, wex_context *ctx, int mode, int flags, int depth)
{
    nesting_check(ctx, depth);
    switch (wex_tok_type(ctx))
    {
    case wex_t_integer:
    case wex_t_real:
    {
        if (flags & wex_cf_space)
            pdc_putc(out, ' ');
        put_number(out, ctx);
        break;
    }
    case wex_t_stringv:
    {
        int len = 0;
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        if (len == 0)
            pdc_put_pdfstring(out, "", 0);
        else
            pdc_put_pdfstring(out, (const char *)b, (size_t)len);
        break;
    }
    case wex_t_name:
        put_token_name(out, ctx);
        break;
    case wex_t_arr_open:
        pdc_putc(out, '[');
        wex_next_token(ctx);
        copy_array_items(out, ctx, mode, depth + 1);
        return;
    case wex_t_dict_open:
    {
        wex_check_stream_length(ctx);
        pdc_puts(out, "<<");
        wex_next_token(ctx);
        int64_t len = copy_dict_body(out, ctx, mode, flags, depth + 1);
        if (len == -1 || !(flags & wex_cf_stream))
            pdc_puts(out, ">>");
        return;
    }
    case wex_t_false:
    case wex_t_null:
    case wex_t_true:
        if (flags & wex_cf_space)
            pdc_putc(out, ' ');
        pdc_puts(out, wex_tok_type(ctx) == wex_t_false ? "false" : wex_tok_type(ctx) == wex_t_true ? "true" : "null");
        break;
    case wex_t_ref:
    {
        if (flags & wex_cf_space)
            pdc_putc(out, ' ');
        // an integer in an object of its own is written as the integer; a reference to an
        // object holding only a reference, as the reference to the end of that chain
        int v = 0, target = 0;
        if (wex_peek_ref(ctx, &target, &v) == wex_t_integer)
            pdc_printf(out, "%d", v);
        else if (mode == wex_num_source)
            wex_copy_reference(out, ctx, (int)wex_tok_int64(ctx), wex_tok_refgen(ctx), mode);
        else
            wex_copy_reference(out, ctx, target, 0, mode);
        break;
    }
    default:
        wex_unexpected_token(ctx);
        return;
    }
    wex_next_token(ctx);
}

void visit_refs(wex_context *ctx, wex_ref_fp on_ref, void *data, int skip_ints, int pagetop,
                int depth)
{
    nesting_check(ctx, depth);
    switch (wex_tok_type(ctx))
    {
    case wex_t_ref:
    {
        int n = (int)wex_tok_int64(ctx);
        if (skip_ints && wex_try_get_int(ctx, NULL))
            return;
        on_ref(data, n);
        wex_next_token(ctx);
        return;
    }
    case wex_t_arr_open:
        wex_next_token(ctx);
        while (wex_tok_type(ctx) != wex_t_arr_close)
        {
            if (wex_tok_type(ctx) == wex_t_eod)
                wex_error(ctx, 4362, NULL, NULL);
            visit_refs(ctx, on_ref, data, skip_ints, 0, depth + 1);
        }
        wex_next_token(ctx);
        return;
    case wex_t_dict_open:
        wex_dict_enter(ctx);
        while (wex_dict_more(ctx))
        {
            // a page's parent and thumbnail are not the page's own
            int skip = pagetop && (name_is(ctx, "Parent") || name_is(ctx, "Thumb"));
            wex_next_token(ctx);
            if (skip)
                wex_skip_object(ctx, NULL);
            else
                visit_refs(ctx, on_ref, data, skip_ints, 0, depth + 1);
        }
        return;
    case wex_t_integer:
    case wex_t_real:
    case wex_t_stringv:
    case wex_t_name:
    case wex_t_false:
    case wex_t_null:
    case wex_t_true:
        wex_skip_object(ctx, NULL);
        return;
    default:
        // what the copy refuses (a name that lost its slash, a stray keyword) is refused
        // here too, so that the walk before writing finds it
        wex_unexpected_token(ctx);
        return;
    }
}

} // namespace

void wex_dict_enter(wex_context *ctx)
{
    if (wex_tok_type(ctx) != wex_t_dict_open)
        wex_token_error(ctx, wex_t_dict_open);
    wex_next_token(ctx);
}

int wex_dict_more(wex_context *ctx)
{
    if (wex_tok_type(ctx) == wex_t_dict_close)
    {
        wex_next_token(ctx);
        return 0;
    }
    if (wex_tok_type(ctx) == wex_t_eod)
        wex_error(ctx, 4362, NULL, NULL);
    if (wex_tok_type(ctx) != wex_t_name)
        wex_token_error(ctx, wex_t_name);
    return 1;
}

void wex_visit_refs(wex_context *ctx, wex_ref_fp on_ref, void *data, int skip_ints, int pagetop)
{
    visit_refs(ctx, on_ref, data, skip_ints, pagetop, 0);
}

void wex_set_objnum_hook(wex_context *ctx, void *data, wex_objnum_hook_fp hook)
{
    ctx->hook_data = data;
    ctx->objnum_hook = hook;
}

void wex_copy_value(pdc_output *out, wex_context *ctx, int mode, int flags)
{
    copy_value(out, ctx, mode, flags, 0);
}

void wex_copy_reference(pdc_output *out, wex_context *ctx, int n, int gen, int mode)
{
    switch (mode)
    {
    case wex_num_source:
        pdc_printf(out, "%d %d R", n, gen);
        return;
    case wex_num_hook:
    case wex_num_output:
    {
        // a reference to nothing reads as null: it is written as such
        int t = n >= 1 && n < wex_xref_count(ctx) ? wex_xref_get_type(ctx, n, -1) : -1;
        if (t != 1 && t != 2)
        {
            pdc_puts(out, "null");
            return;
        }
        if (mode == wex_num_hook)
        {
            PDC_ASSERT(ctx->pdc, ctx->objnum_hook != NULL);
            pdc_printf(out, "%ld 0 R", ctx->objnum_hook(ctx->hook_data, n));
            return;
        }
        int id = wex_xref_get_outid(ctx, n);
        if (id == 0)
        {
            id = pdc_alloc_id(out);
            wex_xref_set_outid(ctx, n, id);
            wex_xref_enqueue(ctx, n);
        }
        pdc_printf(out, "%d 0 R", id);
        return;
    }
    default:
        PDC_ASSERT(ctx->pdc, 0);
        return;
    }
}

namespace
{

// How the copy of the stream whose dictionary is at the reader gets its data and /Length.
struct stream_plan
{
    int A, O;  // the source's data are AES-encrypted and decrypted; the output encrypts with AES
    int plain; // metadata that stays unencrypted
    int64_t L; // the /Length to write (-1 with A && !O: the decrypted length decides)
};

// Raises 4360 when the stream has no /Length the copy could write; the reader stays at the
// dictionary.
void plan_stream_copy(pdc_output *out, wex_context *ctx, stream_plan *sp)
{
    wex_check_stream_length(ctx);
    const wex_srcfile *sf = wex_get_srcfile(ctx);
    int objid = wex_cur_objid(ctx);
    int code = sf->cryptcode;
    int decrypts = wex_src_decrypts(ctx);
    sp->A = decrypts && (code == 4 || code == 9 || code == 11) && !sf->attachments_only &&
            wex_stream_decrypts(ctx);
    sp->O = pdc_output_crypt_is_aes(out);
    // the metadata of a document that keeps it readable stays unencrypted in the copy too
    sp->plain = decrypts && sf->plain_metadata && objid > 0 && objid == sf->metadata;
    if (sp->plain)
        sp->A = sp->O = 0;
    sp->L = -1;
    if (sp->A && !sp->O)
        return;
    // the length the data are read with, checked against "endstream"
    sp->L = wex_stream_data_length(ctx);
}

} // namespace

// A stream a check opened: where its dictionary is, its plan and the open data.
struct wex_checked_stream
{
    wex_stream_entries e;
    stream_plan sp;
    wex_istr *in;
};

namespace
{

// The kept stream when it is the one whose dictionary is at the reader, else null.
wex_checked_stream *checked_here(wex_context *ctx)
{
    wex_checked_stream *c = ctx->checked;
    if (c == NULL)
        return NULL;
    fileloc here;
    wex_get_fileloc(ctx, &here);
    return wex_fileloc_valid(&here) && wex_fileloc_compare(&here, &c->e.dict) == 0 ? c : NULL;
}

// The kept stream's data, now the caller's; the record goes.
wex_istr *take_checked(wex_context *ctx)
{
    wex_checked_stream *c = ctx->checked;
    wex_istr *in = c->in;
    ctx->checked = NULL;
    pdc_free(ctx->pdc, c);
    return in;
}

} // namespace

void wex_copy_stream(pdc_output *out, wex_context *ctx)
{
    pdc_core *pdc = ctx->pdc;
    int objid = wex_cur_objid(ctx);
    // a stream the page check opened is copied from what that found
    const int checked = checked_here(ctx) != NULL;
    stream_plan sp;
    if (checked)
        sp = ctx->checked->sp;
    else
        plan_stream_copy(out, ctx, &sp);
    const int plain = sp.plain;
    int lengthid = 0;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    if (sp.A && !sp.O)
    {
        // the copied data lose the initialisation vector and the padding
        if (ctx->streamlen != NULL && objid > 0 && objid < ctx->nstreamlen &&
            ctx->streamlen[objid] >= 0)
            pdc_printf(out, "/Length %lld", (long long)ctx->streamlen[objid]);
        else
        {
            lengthid = pdc_alloc_id(out);
            pdc_printf(out, "/Length %ld 0 R", (long)lengthid);
        }
    }
    else
    {
        int64_t L = sp.L;
        if (sp.O && !sp.A)
            L = L - L % 16 + 32;
        pdc_printf(out, "/Length %lld", (long long)L);
    }
    pdc_puts(out, ">>");
    wex_set_fileloc(ctx, &dict);
    wex_istr *volatile in = NULL;
    volatile int level = pdc_get_compresslevel(out);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        in = checked ? take_checked(ctx) : wex_istr_native(ctx);
        pdc_set_compresslevel(out, 0);
        if (plain)
            pdc_stream_crypt_off(out);
        pdc_begin_pdfstream(out);
        pdc_byte buf[32768];
        for (;;)
        {
            int got = wex_istr_read(in, buf, (int)sizeof buf);
            if (got <= 0)
                break;
            pdc_write(out, buf, (size_t)got);
        }
        pdc_end_pdfstream(out, NULL);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(in);
        pdc_set_compresslevel(out, level);
        if (plain)
            pdc_stream_crypt_on(out);
        pdc_rethrow(pdc);
    }
    wex_istr_delete(in);
    pdc_set_compresslevel(out, level);
    if (plain)
        pdc_stream_crypt_on(out);
    pdc_end_obj(out);
    if (lengthid != 0)
        pdc_put_pdfstream_length(out, lengthid);
}

namespace
{

// The record that writes object n itself (a page-tree node), or null when the object is
// copied token by token.
void *copying_record(wex_context *ctx, int n)
{
    void *rec = wex_xref_get_data(ctx, n);
    if (rec == NULL || *(int *)rec == 3)
        return NULL;
    const wex_rtti *rt = ((wex_rec_head *)rec)->rtti;
    return rt != NULL && rt->copy != NULL ? rec : NULL;
}

} // namespace

int wex_copy_object(pdc_output *out, wex_context *ctx, int n, int mode)
{
    void *rec = copying_record(ctx, n);
    if (rec != NULL)
    {
        ((wex_rec_head *)rec)->rtti->copy(out, ctx, rec, mode);
        pdc_end_obj(out);
        return 1;
    }
    int flags = wex_get_srcfile(ctx)->attachments_only ? wex_cf_stream | wex_cf_effcrypt : wex_cf_stream;
    wex_goto_object(ctx, n);
    wex_copy_value(out, ctx, mode, flags);
    if (wex_tok_type(ctx) != wex_t_stream)
    {
        pdc_end_obj(out);
        return 1;
    }
    wex_goto_object(ctx, n);
    wex_copy_stream(out, ctx);
    return 2;
}

int wex_copy_pending(pdc_output *out, wex_context *ctx)
{
    int n = wex_xref_dequeue(ctx);
    if (n == -1)
        return 0;
    int stream = 0;
    // an object of an object stream is none; the copy reads it once
    if (wex_xref_get_type(ctx, n, -1) != 2)
    {
        wex_goto_object(ctx, n);
        if (wex_tok_type(ctx) == wex_t_dict_open)
        {
            wex_skip_object(ctx, NULL);
            stream = wex_tok_type(ctx) == wex_t_stream;
        }
    }
    // streams never go into an object stream
    if (stream)
        pdc_channel_push_plain(out);
    pdc_begin_obj(out, wex_xref_get_outid(ctx, n));
    int r = wex_copy_object(out, ctx, n, wex_num_output);
    if (stream)
        pdc_channel_pop(out);
    return r;
}

void wex_copy_release_pending(pdc_output *out, wex_context *ctx)
{
    if (wex_get_srcfile(ctx) == NULL)
        return;
    for (;;)
    {
        int n = wex_xref_dequeue(ctx);
        if (n == -1)
            break;
        int id = wex_xref_get_outid(ctx, n);
        if (id > 0)
            pdc_free_objid(out, id);
        wex_xref_set_outid(ctx, n, 0);
    }
}

void wex_reset_copy_state(wex_context *ctx)
{
    wex_xref_reset_outids(ctx, 0);
}

// ---- reading what a copy would write -----------------------------------------------------------

namespace
{

// Objects a walk enters before it takes a bit per object of the source.
constexpr int check_few = 16;

// The objects a check has seen and those still to read. Most pages reach a few objects the
// output does not hold yet: those are listed in place, a bit per object and a list as long as
// the source's come past that.
struct check_walk
{
    wex_context *ctx;
    pdc_byte *seen; // null while `few` lists what was seen
    int *todo;      // `fewtodo` while `seen` is null
    int ntodo, count, nfew;
    int few[check_few];
    int fewtodo[check_few];
};

void on_check_ref(void *data, int n)
{
    check_walk *w = static_cast<check_walk *>(data);
    if (n < 1 || n >= w->count)
        return;
    // a reference to nothing is copied as null; what the output holds is copied already
    int t = wex_xref_get_type(w->ctx, n, -1);
    if ((t != 1 && t != 2) || wex_xref_get_outid(w->ctx, n) != 0)
        return;
    // each object enters the list once
    if (w->seen == NULL)
    {
        for (int i = 0; i < w->nfew; ++i)
            if (w->few[i] == n)
                return;
        if (w->nfew < check_few)
        {
            w->few[w->nfew++] = n;
            w->todo[w->ntodo++] = n;
            return;
        }
        pdc_core *pdc = w->ctx->pdc;
        w->seen = (pdc_byte *)pdc_calloc_tmp(pdc, (size_t)w->count / 8 + 1, "wex_check_copy", NULL, NULL);
        int *todo = (int *)pdc_malloc_tmp(pdc, sizeof(int) * (size_t)w->count, "wex_check_copy", NULL, NULL);
        memcpy(todo, w->todo, sizeof(int) * (size_t)w->ntodo);
        w->todo = todo;
        for (int i = 0; i < w->nfew; ++i)
            w->seen[w->few[i] >> 3] |= (pdc_byte)(1 << (w->few[i] & 7));
    }
    if ((w->seen[n >> 3] & (1 << (n & 7))) != 0)
        return;
    w->seen[n >> 3] |= (pdc_byte)(1 << (n & 7));
    w->todo[w->ntodo++] = n;
}

} // namespace

namespace
{

// Plans the copy of the stream whose dictionary is at *dict and opens its data as the copy
// would.
wex_istr *open_checked(pdc_output *out, wex_context *ctx, const fileloc *dict, stream_plan *sp)
{
    plan_stream_copy(out, ctx, sp);
    wex_set_fileloc(ctx, dict);
    // opening reads the filters, the crypt filter and where the data end
    return wex_istr_native(ctx);
}

} // namespace

void wex_check_stream_copy(pdc_output *out, wex_context *ctx)
{
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    stream_plan sp;
    wex_istr_delete(open_checked(out, ctx, &dict, &sp));
    wex_set_fileloc(ctx, &dict);
}

void wex_check_stream_keep(pdc_output *out, wex_context *ctx, const fileloc *contents,
                           const fileloc *first)
{
    wex_drop_checked_stream(ctx);
    // the record first: a failed open leaves it to the drop, holding nothing
    wex_checked_stream *c =
        (wex_checked_stream *)pdc_calloc(ctx->pdc, sizeof *c, "wex_check_stream_keep");
    ctx->checked = c;
    wex_stream_entries *e = &c->e;
    wex_get_fileloc(ctx, &e->dict);
    c->in = open_checked(out, ctx, &e->dict, &c->sp);
    static const char *const keys[] = {"Filter", "DecodeParms"};
    for (int i = 0; i < 2; ++i)
    {
        wex_fileloc_init(&e->values[i]);
        wex_set_fileloc(ctx, &e->dict);
        if (wex_dict_get(ctx, keys[i]))
        {
            wex_get_fileloc(ctx, &e->values[i]);
            const int t = wex_tok_type(ctx);
            e->plain[i] = t == wex_t_name || t == wex_t_integer || t == wex_t_real;
        }
    }
    e->first = *first;
    // known only now: a copy that finds the record finds everything set
    e->contents = *contents;
}

const wex_stream_entries *wex_checked_stream_entries(wex_context *ctx, const fileloc *contents)
{
    const wex_checked_stream *c = ctx->checked;
    if (c == NULL || !wex_fileloc_valid(contents) ||
        wex_fileloc_compare(contents, &c->e.contents) != 0)
        return NULL;
    return &c->e;
}

void wex_drop_checked_stream(wex_context *ctx)
{
    if (ctx == NULL || ctx->checked == NULL)
        return;
    wex_istr_delete(take_checked(ctx));
}

void wex_check_copy(pdc_output *out, wex_context *ctx, const fileloc *locs, int nlocs)
{
    pdc_core *pdc = ctx->pdc;
    check_walk w;
    w.ctx = ctx;
    w.count = wex_xref_count(ctx);
    w.seen = NULL;
    w.todo = w.fewtodo;
    w.ntodo = w.nfew = 0;
    for (int i = 0; i < nlocs; ++i)
        if (wex_fileloc_valid(&locs[i]))
        {
            wex_set_fileloc(ctx, &locs[i]);
            wex_visit_refs(ctx, on_check_ref, &w, 0, 0);
        }
    while (w.ntodo > 0)
    {
        int n = w.todo[--w.ntodo];
        if (copying_record(ctx, n) != NULL)
            continue;
        wex_goto_object(ctx, n);
        fileloc start;
        wex_get_fileloc(ctx, &start);
        wex_visit_refs(ctx, on_check_ref, &w, 0, 0);
        if (wex_tok_type(ctx) == wex_t_stream)
        {
            wex_set_fileloc(ctx, &start);
            wex_check_stream_copy(out, ctx);
        }
    }
    if (w.seen != NULL)
    {
        pdc_free_tmp(pdc, w.todo);
        pdc_free_tmp(pdc, w.seen);
    }
}
