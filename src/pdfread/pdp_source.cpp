// Opening a source document: header, cross-reference data with the repair decision,
// trailer entries, linearization, encryption and catalog; and deleting it again.
#include <limits.h>
#include <string.h>

#include "options/pdc_file.h"
#include "output/pdc_output.h"
#include "pdfread/pdp_priv.h"

// Hangs the new source on ctx->src before anything else is allocated, so a source whose opening
// fails part way can still be found and freed by wex_delete_source. An earlier source has to be
// deleted first, because the pointer is overwritten without a look at its old value.
static wex_source *new_source(wex_context *ctx, const char *name)
{
    wex_source *s = (wex_source *)pdc_calloc(ctx->pdc, sizeof *s, "wex_new_source");
    ctx->src = s;
    s->ctx = ctx;
    s->mode = 1;
    s->decrypt_strings = 1;
    s->la_type = wex_t_eod;
    s->filename = pdc_strdup(ctx->pdc, name);
    // Shares the string with s->filename; only that pointer is freed in wex_delete_source.
    s->file.filename = s->filename;
    s->file.access = 4;
    memset(&ctx->conf, 0, sizeof ctx->conf);
    // wex_delete_source resets conf to this same state, so the two places must change together.
    ctx->conf.pdfx[2] = 2001;
    wex_src_reset_blocks(s);
    return s;
}

// Clears the state kept in the context first and only then looks for a source, so a call with none
// open still resets the page tree, conf and stream lengths. ctx->src ends as NULL, which makes a
// second call harmless. The pdc_file is closed here, but a callback source has no fp and its
// opaque pointer is left alone.
void wex_delete_source(wex_context *ctx)
{
    ctx->pages_loaded = 0;
    wex_tree_delete(ctx);
    memset(&ctx->conf, 0, sizeof ctx->conf);
    ctx->conf.pdfx[2] = 2001;
    pdc_free(ctx->pdc, ctx->streamlen);
    ctx->streamlen = NULL;
    ctx->nstreamlen = 0;
    wex_source *s = ctx->src;
    if (s == NULL)
        return;
    pdc_core *pdc = ctx->pdc;
    if (s->fp != NULL)
        pdc_fclose(s->fp);
    s->fp = NULL;
    pdc_free(pdc, s->filename);
    for (int i = 0; i < 2; ++i)
        wex_text_free(pdc, &s->ring[i]);
    wex_text_free(pdc, &s->la_text);
    wex_text_free(pdc, &s->gtext);
    wex_text_free(pdc, &s->conv);
    pdc_free_cryptdata(pdc, s->cd);
    pdc_cryptctx_delete(s->cctx);
    pdc_free(pdc, s->sval_buf);
    pdc_free(pdc, s->id);
    pdc_free(pdc, s->redir);
    // inflateEnd may only run on an initialised stream, and opening can fail before init_source
    // gets that far.
    if (s->zs_init)
        inflateEnd(&s->zs);
    // These deletions take the context, so they run while ctx->src still points at a live source.
    wex_xref_delete(ctx);
    if (ctx->pctx != NULL)
        pdp_pctx_delete(ctx, ctx->pctx);
    ctx->pctx = NULL;
    ctx->relen_active = 0;
    pdc_free(pdc, s);
    ctx->src = NULL;
}

// Reads the cross-reference stream startxref names; 0 when it is damaged.
static int read_xref_stream(wex_context *ctx, int64_t header)
{
    pdc_core *pdc = ctx->pdc;
    volatile int ok = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_read_xref(ctx, header);
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        pdc_logg_cond(pdc, 1, trc_wex, "\treading xref stream failed (error number %d)\n",
                      pdc_get_errnum(pdc));
        // -1 stands for no usable stream, so the rebuild that follows does not start from the
        // damaged one.
        ctx->src->file.xrefstream = -1;
        ok = 0;
    }
    return ok;
}

// Three ways to get the cross-reference data. With none, an error goes straight to the caller.
// With force, the table is rebuilt unless a cross-reference stream reads well. Any other value
// tries the normal read and rebuilds only after an error.
static void repair_decision(wex_context *ctx, int64_t header)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    int repair = s->file.repair;
    if (repair == wex_repair_none)
    {
        wex_search_trailer(ctx, header);
        wex_read_xref(ctx, header);
        return;
    }
    if (repair == wex_repair_force)
    {
        s->file.xrefstream = -1;
        // A failed trailer search is not fatal in this mode: the handler puts xrefstream back to
        // -1, which skips the stream test and leads to the rebuild.
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            wex_search_trailer(ctx, header);
        }
        if (pdc_catch_intern(pdc))
        {
            if (pdc_get_errnum(pdc) == 1000)
                pdc_rethrow(pdc); // out of memory is never a damaged file
            s->file.xrefstream = -1;
        }
        // a cross-reference stream that reads is kept: its object streams are indexed by it
        // (a rebuild before the decryption is set up could not read encrypted ones)
        if (s->file.xrefstream != -1 && read_xref_stream(ctx, header))
        {
            pdc_logg_cond(pdc, 1, trc_wex, "\tkeeping the intact /XRef stream under 'repair=force'\n");
            return;
        }
        pdc_logg_cond(pdc, 1, trc_wex, "\tstarting forced xref rebuild\n");
        wex_rebuild_xref(ctx, header);
        return;
    }
    s->file.xrefstream = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_search_trailer(ctx, header);
        wex_read_xref(ctx, header);
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        s->file.xrefstream = -1;
        // Drops what the failed read may have stored, so the rebuild does not mix old values with
        // its own.
        s->file.size = 0;
        s->file.startxref = 0;
        pdc_logg_cond(pdc, 1, trc_wex,
                      "\treading xref failed, starting automatic xref rebuild (error number %d, "
                      "error message \"%s\")\n",
                      pdc_get_errnum(pdc), pdc_get_errmsg(pdc));
        // Runs outside the guarded block, so an error in the rebuild itself reaches the caller
        // instead of being caught again.
        wex_rebuild_xref(ctx, header);
    }
}

// The object number of the reference at the current token, or -1.
static int ref_number(wex_context *ctx)
{
    return ctx->src->type == wex_t_ref ? wex_tok_int(ctx) : -1;
}

// Needs the cross-reference data in place. Each lookup moves the current token, hence the return
// to the trailer before every entry. A missing or empty ID leaves s->id NULL and idlen 0.
static void read_trailer_entries(wex_context *ctx)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    wex_goto_trailer(ctx);
    if (wex_dict_get(ctx, "Encrypt"))
    {
        // Only the location is kept here; init_source tests it later to decide whether to set up
        // decryption.
        wex_get_fileloc(ctx, &s->encrypt);
        s->encrypt_objid = wex_cur_objid_if_object(ctx);
    }
    wex_goto_trailer(ctx);
    s->file.info = -1;
    if (wex_dict_find(ctx, "Info"))
        s->file.info = ref_number(ctx);
    wex_goto_trailer(ctx);
    s->decrypt_strings = 0; // the /ID is never encrypted
    if (wex_dict_get(ctx, "ID"))
    {
        // The first array element is used, and it may itself be a reference. A bare string in
        // place of the array is accepted too.
        if (s->type == wex_t_arr_open)
        {
            wex_next_token(ctx);
            wex_deref(ctx, NULL);
        }
        if (s->type == wex_t_stringv)
        {
            wex_text *t = wex_cur_text(s);
            if (t->len > 0)
            {
                s->id = (pdc_byte *)pdc_malloc(pdc, t->len, "wex_init_source");
                memcpy(s->id, t->p, t->len);
                s->idlen = (int)t->len;
            }
        }
    }
    s->decrypt_strings = 1;
}

// Looks at the first object after the header, which must read as "n g obj <<" with n inside the
// table. Its L entry must equal the real file size: with L 5000 a file of 5000 bytes counts as
// linearized, but not once 300 bytes have been appended. Errors other than out of memory are
// swallowed, since opening does not depend on the result.
static void check_linearized(wex_context *ctx, int64_t header)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        s->mode = 1;
        wex_src_seek(s, header);
        s->cur_objid = 0;
        int64_t n = -1;
        if (wex_next_token(ctx) == wex_t_integer)
            n = s->ival;
        if (n > 0 && n < s->file.size && wex_next_token(ctx) == wex_t_integer &&
            wex_next_token(ctx) == wex_t_obj && wex_next_token(ctx) == wex_t_dict_open)
        {
            fileloc dict;
            wex_get_fileloc(ctx, &dict);
            if (wex_dict_get(ctx, "Linearized"))
            {
                // The lookup of Linearized moved the token, so the object is entered afresh before
                // L is searched.
                wex_goto_object(ctx, (int)n);
                if (s->type == wex_t_dict_open && wex_dict_get(ctx, "L") &&
                    s->type == wex_t_integer && s->ival == s->file.filesize)
                    s->file.linearized = (int)n;
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        pdc_reset_errnum(pdc);
    }
}

// Returns 0 for anything that does not start with digit, dot, digit: "1.7" is parsed, "17" and
// "1.x" are not. The 0 loses every comparison in read_catalog, so a malformed name changes
// nothing.
static int version_of(const pdc_byte *b, int len, int ext)
{
    if (len < 3 || b[0] < '1' || b[0] > '9' || b[1] != '.' || b[2] < '0' || b[2] > '9')
        return 0;
    return pdc_parse_pdfversion((const char *)b, ext);
}

// With access of 1 or more, Root and Pages must be present as references, while Version,
// Extensions, Metadata and Count are optional. With less access, only the metadata object number
// is looked for.
static void read_catalog(wex_context *ctx)
{
    wex_source *s = ctx->src;
    wex_goto_trailer(ctx);
    if (!wex_dict_find(ctx, "Root"))
        wex_error(ctx, 4366, "Root", "trailer");
    if (s->type != wex_t_ref)
        wex_token_error(ctx, wex_t_ref);
    s->file.root = wex_tok_int(ctx);
    if (s->file.access >= 1)
    {
        int code = 0;
        if (wex_goto_path(ctx, "/Root/Version") && s->type == wex_t_name)
        {
            int len;
            const pdc_byte *b = wex_tok_bytes(ctx, &len);
            code = version_of(b, len, 0);
        }
        if (wex_goto_path(ctx, "/Root/Extensions/ADBE/ExtensionLevel") &&
            s->type == wex_t_integer)
        {
            // Read out before the next path lookup, which moves the token away from the level.
            int ext = wex_tok_int(ctx);
            if (ext >= 0 && ext < 10 && wex_goto_path(ctx, "/Root/Extensions/ADBE/BaseVersion") &&
                s->type == wex_t_name)
            {
                int len;
                const pdc_byte *b = wex_tok_bytes(ctx, &len);
                int c = version_of(b, len, ext);
                // A valid base version with its level replaces the code from Version, even when it
                // is lower.
                if (c > 0)
                    code = c;
            }
        }
        // The header version can only be raised: header 1.4 with catalog 1.7 becomes 1.7, while
        // header 1.7 with catalog 1.4 stays.
        if (code > s->file.version)
            s->file.version = code;
        wex_goto_root(ctx);
        if (s->type != wex_t_dict_open || !wex_dict_find(ctx, "Pages"))
            wex_error(ctx, 4366, "Pages", "/Root");
        if (s->type != wex_t_ref)
            wex_token_error(ctx, wex_t_ref);
        s->pages = wex_tok_int(ctx);
        wex_goto_root(ctx);
        if (wex_dict_find(ctx, "Metadata"))
        {
            if (s->type != wex_t_ref)
                wex_token_error(ctx, wex_t_ref);
            s->file.metadata = wex_tok_int(ctx);
        }
        // a count that is no number reads as none: the page tree counts its pages when a
        // page is looked up
        if (wex_goto_path(ctx, "/Root/Pages/Count") &&
            (s->type == wex_t_integer || s->type == wex_t_real))
        {
            int n = wex_tok_int(ctx);
            s->file.pagecount = n < 0 ? 0 : n;
        }
        return;
    }
    // The catalog is entered only if its own cross-reference entry has type 1, and the metadata
    // object must pass the same test or is recorded as 0.
    if (s->file.plain_metadata && wex_xref_get_type(ctx, s->file.root, -1) == 1)
    {
        wex_goto_root(ctx);
        if (s->type == wex_t_dict_open && wex_dict_find(ctx, "Metadata"))
        {
            if (s->type != wex_t_ref)
                wex_token_error(ctx, wex_t_ref);
            int m = wex_tok_int(ctx);
            s->file.metadata = wex_xref_get_type(ctx, m, -1) == 1 ? m : 0;
        }
    }
}

// The order matters: header offset, cross-reference data, trailer entries, then encryption, and
// the catalog last because its contents may need decrypting. Expects a fresh source in ctx->src
// and leaves cleanup after an error to the caller.
static void init_source(wex_context *ctx, const char *password, int repair)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    ctx->xref = NULL;
    ctx->pctx = pdp_pctx_new(ctx);
    s->file.root = s->file.info = -1;
    s->file.xrefstream = -1;
    s->file.repair = repair;
    s->file.stream_filter = s->file.string_filter = 1;
    s->file.permissions = -4;
    s->file.plain_metadata = 1;
    s->file.empty_userpw = s->file.empty_ownerpw = 1;
    wex_inflate_init(ctx, &s->zs, &s->zmem);
    s->zs_init = 1;

    // header: "%PDF-d.d" within the first 32 KiB
    wex_src_seek(s, 0);
    pdc_byte *buf = (pdc_byte *)pdc_malloc_tmp(pdc, 32768, "wex_init_source", NULL, NULL);
    size_t got = wex_src_read(s, buf, 32768);
    if (got == 0)
    {
        // Freed before the error is raised, because pdc_error can jump out of this function.
        pdc_free_tmp(pdc, buf);
        pdc_error(pdc, 4200, s->filename, NULL, NULL, NULL);
        return;
    }
    int64_t header = -1;
    // The bound keeps the digit at i + 7 and one byte after it inside the data read: with got = 9
    // only i = 0 is tried. The first match wins, so junk before the header is tolerated.
    for (size_t i = 0; i + 8 < got; ++i)
        if (buf[i] == '%' && memcmp(buf + i, "%PDF-", 5) == 0 && buf[i + 5] >= '0' &&
            buf[i + 5] <= '9' && buf[i + 6] == '.' && buf[i + 7] >= '0' && buf[i + 7] <= '9')
        {
            header = (int64_t)i;
            break;
        }
    if (header < 0)
    {
        pdc_free_tmp(pdc, buf);
        pdc_error(pdc, 1054, s->filename, "PDF", NULL, NULL);
        return;
    }
    s->file.version = pdc_parse_pdfversion((const char *)buf + header + 5, 0);
    pdc_free_tmp(pdc, buf);
    s->header = header;

    repair_decision(ctx, header);
    read_trailer_entries(ctx);
    check_linearized(ctx, header);
    s->file.foreign_handler = 0;
    s->file.attachments_only = 0;
    if (wex_fileloc_valid(&s->encrypt))
    {
        wex_encrypt_init(ctx, password);
        // The catalog stays unread in this case, so root is still -1 and no page data is set.
        if (s->file.cryptcode == -1 || s->file.foreign_handler)
            return; // 4388 is recorded
    }
    read_catalog(ctx);
}

// Takes over the file in every case. If it fails before the source holds the file, it is closed
// here; afterwards wex_delete_source closes it. The partly built source stays in ctx->src when the
// error is passed on.
void wex_open_source(wex_context *ctx, pdc_file *file, const char *password, int repair)
{
    pdc_core *pdc = ctx->pdc;
    // Volatile because it changes between setjmp and a possible longjmp; otherwise its value in
    // the handler would be indeterminate.
    pdc_file *volatile owned = file;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_source *s = new_source(ctx, pdc_file_name(file));
        s->fp = file;
        owned = NULL;
        s->file.filesize = pdc_file_size(s->fp);
        init_source(ctx, password, repair);
    }
    if (pdc_catch_intern(pdc))
    {
        if (owned != NULL)
            pdc_fclose(owned);
        pdc_rethrow(pdc);
    }
}

// Needs no handler of its own, as it owns nothing outside the source; errors go directly to the
// caller. A negative size is taken as 0.
void wex_open_source_callback(wex_context *ctx, void *opaque, int64_t filesize,
                              wex_client_read readproc, wex_client_seek seekproc,
                              const char *password, int repair)
{
    wex_source *s = new_source(ctx, "-- callback --");
    s->copaque = opaque;
    s->cread = readproc;
    s->cseek = seekproc;
    s->file.filesize = filesize < 0 ? 0 : filesize;
    init_source(ctx, password, repair);
}
