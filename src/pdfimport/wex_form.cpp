// Page form XObjects: dictionary, box and matrix, group and resources copied from the page,
// and the page content, either the one stream's encoded data or all streams decoded and
// joined by newlines. XObjects made with default options are cached on the page record.
#include "pdfimport/wex_form.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "output/pdc_output.h"

int wex_count_contents(wex_context *ctx, const wex_page *pg, fileloc *first)
{
    wex_fileloc_init(first);
    if (!wex_fileloc_valid(&pg->contents_loc))
        return 0;
    wex_set_fileloc(ctx, &pg->contents_loc);
    *first = pg->contents_loc;
    if (wex_tok_type(ctx) == wex_t_ref)
        wex_deref(ctx, NULL);
    int type = wex_tok_type(ctx);
    if (type == wex_t_dict_open)
        return 1;
    if (type == wex_t_null)
        return 0;
    if (type != wex_t_arr_open)
        wex_token_error(ctx, wex_t_arr_open);
    int n = 0;
    wex_next_token(ctx);
    while (!wex_at_array_end(ctx))
    {
        if (wex_tok_type(ctx) != wex_t_ref)
            wex_token_error(ctx, wex_t_ref);
        if (n == 0)
            wex_get_fileloc(ctx, first);
        ++n;
        fileloc after;
        wex_deref(ctx, &after);
        if (wex_tok_type(ctx) == wex_t_dict_open)
        {
            fileloc dict;
            wex_get_fileloc(ctx, &dict);
            if (wex_dict_get(ctx, "Filter"))
            {
                if (wex_tok_type(ctx) == wex_t_name)
                    wex_check_filter_name(ctx, wex_tok_string(ctx));
                else if (wex_tok_type(ctx) == wex_t_arr_open)
                {
                    wex_next_token(ctx);
                    while (wex_tok_type(ctx) == wex_t_name)
                    {
                        wex_check_filter_name(ctx, wex_tok_string(ctx));
                        wex_next_token(ctx);
                    }
                }
            }
        }
        wex_set_fileloc(ctx, &after);
    }
    return n;
}

void wex_single_stream_dict(wex_context *ctx, const fileloc *first, fileloc *dict)
{
    wex_set_fileloc(ctx, first);
    if (wex_tok_type(ctx) == wex_t_ref)
        wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) != wex_t_dict_open)
        wex_token_error(ctx, wex_t_dict_open);
    wex_get_fileloc(ctx, dict);
}

namespace
{

void put_rect(pdc_output *out, const char *key, const pdc_rectangle *r)
{
    pdc_printf(out, "%s[%f %f %f %f]\n", key, r->llx, r->lly, r->urx, r->ury);
}

// The one content stream with its encoded data and filters; `kept` what the page check found
// of it, or null.
void copy_single_stream(pdc_output *out, wex_context *ctx, const fileloc *first,
                        const wex_stream_entries *kept)
{
    fileloc dict;
    if (kept != NULL)
        dict = kept->dict;
    else
        wex_single_stream_dict(ctx, first, &dict);
    static const char *const keys[] = {"Filter", "DecodeParms"};
    for (int i = 0; i < 2; ++i)
    {
        int found;
        if (kept != NULL)
        {
            found = wex_fileloc_valid(&kept->values[i]);
            if (found)
                wex_set_fileloc(ctx, &kept->values[i]);
        }
        else
        {
            wex_set_fileloc(ctx, &dict);
            found = wex_dict_get(ctx, keys[i]);
        }
        if (found)
        {
            pdc_printf(out, "/%s", keys[i]);
            wex_copy_value(out, ctx, wex_num_output, wex_cf_space);
        }
    }
    wex_set_fileloc(ctx, &dict);
    wex_copy_stream(out, ctx);
}

// All content streams decoded and joined by one newline, compressed as the output is; read
// as a scan, whose size limit holds for all of them together (4204).
void copy_joined_streams(pdc_output *out, wex_context *ctx, const wex_page *pg, int count)
{
    pdc_core *pdc = ctx->pdc;
    int lengthid = pdc_alloc_id(out);
    pdc_printf(out, "/Length %ld 0 R", (long)lengthid);
    if (pdc_get_compresslevel(out) > 0)
        pdc_puts(out, "\n/Filter/FlateDecode");
    pdc_puts(out, ">>");
    wex_istr *volatile in = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_begin_pdfstream(out);
        if (count > 0)
        {
            int undecodable = 0;
            in = wex_istr_contents(ctx, &pg->contents_loc, &undecodable, 2);
            if (in == NULL && undecodable)
                wex_format_error(ctx, "wex_form", 1);
            pdc_byte buf[16384];
            int got;
            while (in != NULL && (got = wex_istr_read(in, buf, (int)sizeof buf)) > 0)
                pdc_write(out, buf, (size_t)got);
        }
        pdc_end_pdfstream(out, NULL);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(in);
        pdc_rethrow(pdc);
        return;
    }
    wex_istr_delete(in);
    pdc_end_obj(out);
    pdc_put_pdfstream_length(out, lengthid);
}

int create_page_xobject(wex_context *ctx, pdc_output *out, wex_page *pg, wex_xobj_opts *o)
{
    pdc_core *pdc = ctx->pdc;
    wex_box_choice *choice = o->choice;
    // the one content stream the page check read and kept open for this copy
    const wex_stream_entries *kept = wex_checked_stream_entries(ctx, &pg->contents_loc);
    fileloc first;
    int count = 1;
    if (kept != NULL)
        first = kept->first;
    else
        count = wex_count_contents(ctx, pg, &first);
    int n = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Type/XObject\n/Subtype/Form\n");
    if (pg->structparents >= 0)
        pdc_printf(out, "/StructParents %d\n", pg->structparents);
    if (o->version < 170)
        pdc_puts(out, "/FormType 1\n");
    int code = choice->boxcode;
    pdc_rectangle bbox;
    if (o->forcebox != NULL)
        bbox = *o->forcebox;
    else
        wex_pg_box(ctx, &bbox, pg, o->clipbox == 6 ? code : o->clipbox);
    pdc_matrix m;
    if (choice->cloneboxes)
    {
        pdc_identity_matrix(&m);
        choice->rotation = wex_pg_rotation(pg);
    }
    else
    {
        wex_pg_matrix(ctx, &m, pg, code, o->forcebox, o->extra_rotation);
        if (o->forcebox != NULL)
            bbox = *o->forcebox;
    }
    if (o->version < 170 || !pdc_is_identity_matrix(&m))
        pdc_printf(out, "/Matrix[%f %f %f %f %f %f]\n", m.a, m.b, m.c, m.d, m.e, m.f);
    put_rect(out, "/BBox", &bbox);
    const struct
    {
        const char *key;
        int id;
    } refs[] = {{"/Metadata", o->metadata}, {"/OC", o->oc}, {"/Measure", o->measure},
                {"/Ref", o->ref}, {"/AF", o->af}};
    for (const auto &r : refs)
        if (r.id != -1)
            pdc_objref(out, r.key, r.id);
    if (o->put_entries != NULL)
        o->put_entries(o->entries_ud);
    if (o->tgroup != NULL)
        pdc_write_transgroup(out, o->tgroup);
    else if (o->group == -1 && pg->group_loc != NULL)
    {
        pdc_puts(out, "/Group");
        wex_set_fileloc(ctx, pg->group_loc);
        wex_copy_value(out, ctx, wex_num_output, wex_cf_space);
    }
    // resources that are no dictionary would make a damaged form: they are left out
    if (wex_pg_resources_dict(ctx, pg, 0))
    {
        pdc_puts(out, "/Resources");
        wex_set_fileloc(ctx, &pg->resources_loc);
        wex_copy_value(out, ctx, wex_num_output, wex_cf_space);
    }
    if (count == 1 && o->passthrough)
        copy_single_stream(out, ctx, &first, kept);
    else
        copy_joined_streams(out, ctx, pg, count);
    while (wex_copy_pending(out, ctx) != 0)
        ;
    pdc_logg_cond(pdc, 1, trc_wex, "\tCreated XObject %ld\n", (long)n);
    if (pg->xobject == -1 && wex_xobj_opts_default(o))
    {
        pg->xobject = n;
        pdc_logg_cond(pdc, 1, trc_wex,
                      "\tCached XObject %ld because it was created with default options\n",
                      (long)n);
    }
    return n;
}

int lookup_or_create(wex_context *ctx, pdc_output *out, wex_page *pg, wex_xobj_opts *o)
{
    if (pg->xobject != -1 && wex_xobj_opts_default(o))
    {
        pdc_logg_cond(ctx->pdc, 1, trc_wex,
                      "\tReusing XObject %ld (created with default options)\n",
                      (long)pg->xobject);
        return pg->xobject;
    }
    return create_page_xobject(ctx, out, pg, o);
}

} // namespace

void wex_xobj_opts_init(wex_xobj_opts *o)
{
    memset(o, 0, sizeof *o);
    o->metadata = o->oc = o->measure = o->ref = o->af = -1;
    o->passthrough = 1;
    o->clipbox = 6;
    o->group = -1;
}

int wex_xobj_opts_default(const wex_xobj_opts *o)
{
    const wex_box_choice *c = o->choice;
    return o->metadata == -1 && o->oc == -1 && o->measure == -1 && o->ref == -1 &&
           o->af == -1 && o->passthrough != 0 && o->extra_rotation == 0 && o->clipbox == 6 &&
           o->forcebox == NULL &&
           (c == NULL || (c->boxcode == wex_box_crop && !c->cloneboxes && c->rotation == 0)) &&
           o->group == -1 && o->tgroup == NULL && o->put_entries == NULL;
}

void wex_check_filter_name(wex_context *ctx, const char *name)
{
    static const char *const allowed[] = {"FlateDecode", "Fl",  "ASCIIHexDecode", "AHx",
                                          "ASCII85Decode", "A85", "LZWDecode",      "LZW"};
    for (const char *a : allowed)
        if (strcmp(name, a) == 0)
            return;
    wex_error(ctx, 4306, pdc_errprintf(ctx->pdc, "%.256s", name), NULL);
}

int wex_page_xobject(wex_context *ctx, pdc_output *out, int pageobj, int strict,
                     wex_xobj_opts *o)
{
    pdc_core *pdc = ctx->pdc;
    ctx->strict = strict;
    volatile int n = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_page *pg = (wex_page *)wex_xref_get_data(ctx, pageobj);
        if (pg == NULL || pg->type != 1)
            wex_format_error(ctx, "wex_form", 2);
        n = lookup_or_create(ctx, out, pg, o);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_copy_release_pending(out, ctx);
        pdc_check_rethrow(pdc);
        return -1;
    }
    return n;
}

int wex_try_find_page(wex_context *ctx, int n, int strict)
{
    pdc_core *pdc = ctx->pdc;
    ctx->strict = strict;
    volatile int obj = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_page *pg = wex_find_page(ctx, n);
        if (pg == NULL)
            wex_bad_page_error(ctx, n);
        else
            obj = pg->objnum;
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_check_rethrow(pdc);
        return -1;
    }
    return obj;
}
