// Rebuilding the cross-reference data of a damaged file by scanning every token: object
// headers record objects, trailers are collected and reduced to the /Prev chain of the last
// startxref, and object streams found on the way are indexed too.
#include <limits.h>
#include <string.h>

#include "pdfread/pdp_priv.h"

#define WEX_MAX_OBJID 33554428

struct wex_trailer
{
    fileloc xref_loc;
    fileloc trailer_loc;
    int64_t prev;
    int size;
    int in_chain;
};

struct rebuild_state
{
    wex_trailer *tr;
    int ntr, captr;
    int *objstms;
    int nos, capos;
    fileloc xrefdict; // the dictionary of the last cross-reference stream seen
};

static void rebuild_state_free(void *opaque, void *mem)
{
    pdc_core *pdc = (pdc_core *)opaque;
    rebuild_state *st = (rebuild_state *)mem;
    pdc_free(pdc, st->tr);
    pdc_free(pdc, st->objstms);
}

// Every error raised during the rebuild carries the prefix; an error caught and discarded
// on the way uses it up.
static void rebuild_prefix(wex_context *ctx)
{
    pdc_push_errmsg(ctx->pdc, 4208, NULL, NULL, NULL, NULL);
}

// Skips the body of the object whose header was just read. A body that does not end before
// the file does (a damaged value swallowing what follows) is scanned token by token instead,
// so that the objects and trailers after it are still found. A dictionary with /Type /ObjStm
// is noted, so that its objects are indexed afterwards, and one with /Type /XRef and a /Root,
// which serves as the trailer when no trailer is found. Returns 0.
static int rebuild_skip_object(wex_context *ctx, int objnum, rebuild_state *st)
{
    wex_source *s = ctx->src;
    fileloc body;
    wex_get_fileloc(ctx, &body);
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        if (s->type == wex_t_dict_open)
        {
            int objstm = 0, xref = 0, root = 0;
            fileloc dict;
            wex_get_fileloc(ctx, &dict);
            wex_next_token(ctx);
            while (s->type == wex_t_name)
            {
                int istype = strcmp(wex_tok_string(ctx), "Type") == 0;
                root |= strcmp(wex_tok_string(ctx), "Root") == 0;
                wex_next_token(ctx);
                if (istype && s->type == wex_t_name)
                {
                    objstm = strcmp(wex_tok_string(ctx), "ObjStm") == 0;
                    xref = strcmp(wex_tok_string(ctx), "XRef") == 0;
                }
                wex_skip_object(ctx, NULL);
            }
            wex_next_token(ctx);
            if (s->type == wex_t_stream)
            {
                wex_skip_stream_data(ctx, objnum);
                if (objstm && objnum > 0)
                {
                    pdc_grow(ctx->pdc, &st->objstms, &st->capos, (size_t)st->nos + 1,
                             "wex_rebuild_xref");
                    st->objstms[st->nos++] = objnum;
                }
                if (xref && root && objnum > 0)
                    st->xrefdict = dict;
            }
        }
        else
            wex_skip_object(ctx, NULL);
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        if (pdc_get_errnum(ctx->pdc) != 4362)
            pdc_rethrow(ctx->pdc);
        rebuild_prefix(ctx);
        pdc_logg_cond(ctx->pdc, 1, trc_wex,
                      "\tobject %d does not end before the file does, scanning its body\n", objnum);
        s->mode = 1;
        wex_set_fileloc(ctx, &body);
    }
    return 0;
}

// A trailer record in the log.
static void trailer_trace(pdc_core *pdc, const wex_trailer *t)
{
    pdc_logg(pdc,
             "\ttrailer:\n\t\txref_loc\n\t\t\tfl_type\t%d\n\t\t\tfl_id\t%d\n\t\t\tfl_offs\t0x%08llX\n"
             "\t\ttrailer_loc\n\t\t\tfl_type\t%d\n\t\t\tfl_id\t%d\n\t\t\tfl_offs\t0x%08llX\n"
             "\t\tprev\t0x%08llX\n\t\tsize\t%d\n",
             t->xref_loc.fl_type, t->xref_loc.fl_id, (unsigned long long)t->xref_loc.fl_offs,
             t->trailer_loc.fl_type, t->trailer_loc.fl_id, (unsigned long long)t->trailer_loc.fl_offs,
             (unsigned long long)t->prev, t->size);
}

// Keeps only the trailers on the /Prev chain of startxref, when that chain is intact.
static void sanitize_trailers(pdc_core *pdc, rebuild_state *st, int64_t startxref)
{
    if (startxref == 0 || st->ntr == 0)
        return;
    int64_t key = startxref;
    int steps = 0, count = 0;
    int trace5 = pdc_logg_is_enabled(pdc, 5, trc_wex);
    if (trace5)
        pdc_logg(pdc, "\twex_sanitize_trailers: original trailer count %d:\n", st->ntr);
    // the first trailer at each xref offset, by a hash of the offsets
    size_t cap = 16;
    while (cap < (size_t)st->ntr * 2)
        cap *= 2;
    int *slots = (int *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, cap, sizeof(int), "wex_rebuild_xref"),
                                       "wex_rebuild_xref", NULL, NULL);
    for (size_t j = 0; j < cap; ++j)
        slots[j] = -1;
    size_t mask = cap - 1;
    auto slot_of = [&](int64_t off) -> size_t
    {
        size_t j = (size_t)(((uint64_t)off * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots[j] >= 0 && (int64_t)st->tr[slots[j]].xref_loc.fl_offs != off)
            j = (j + 1) & mask;
        return j;
    };
    for (int i = 0; i < st->ntr; ++i)
    {
        size_t j = slot_of((int64_t)st->tr[i].xref_loc.fl_offs);
        if (slots[j] < 0)
            slots[j] = i;
    }
    for (;;)
    {
        int i = slots[slot_of(key)];
        if (i < 0)
        {
            pdc_free_tmp(pdc, slots);
            pdc_logg_cond(pdc, 1, trc_wex, "\twex_sanitize_trailers: xref chain broken, giving up\n");
            return; // use all trailers
        }
        if (st->tr[i].in_chain)
        {
            if (pdc_logg_is_enabled(pdc, 1, trc_wex))
            {
                pdc_logg(pdc, "\tfound circular reference in xref chain at trailer index %d:\n", i);
                trailer_trace(pdc, &st->tr[i]);
            }
            break;
        }
        if (trace5)
        {
            pdc_logg(pdc, "\tfound trailer in xref chain at trailer index %d:\n", i);
            trailer_trace(pdc, &st->tr[i]);
        }
        st->tr[i].in_chain = 1;
        ++count;
        key = st->tr[i].prev;
        if (key == 0 || ++steps >= st->ntr)
            break;
    }
    pdc_free_tmp(pdc, slots);
    if (count == 0 || count == st->ntr)
        return;
    int k = 0;
    for (int i = 0; i < st->ntr; ++i)
        if (st->tr[i].in_chain)
            st->tr[k++] = st->tr[i];
    st->ntr = k;
    if (trace5)
        pdc_logg(pdc, "\twex_sanitize_trailers: new trailer count %d:\n", k);
}

// Objects of object streams that the scan did not find at a file offset.
static void index_object_streams(wex_context *ctx, rebuild_state *st)
{
    wex_source *s = ctx->src;
    for (int k = st->nos - 1; k >= 0; --k)
    {
        int cosid = st->objstms[k];
        if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
        {
            cos_load(ctx, cosid, cosid);
        }
        if (pdc_catch_intern(ctx->pdc))
        {
            if (pdc_get_errnum(ctx->pdc) == 1000)
                pdc_rethrow(ctx->pdc);
            rebuild_prefix(ctx); // a damaged object stream adds nothing
            continue;
        }
        wex_cos *c = (wex_cos *)wex_xref_get_data(ctx, cosid);
        if (c == NULL)
            continue;
        for (int i = 0; i < c->n; ++i)
        {
            int id = c->ids[i];
            if (id < 1 || id > WEX_MAX_OBJID || id == cosid)
                continue;
            if (id >= ctx->xref->count)
                wex_xref_set_count(ctx, id + 1);
            wex_xref_entry *e = wex_xref_entry_w(ctx, id);
            if (e->type != -1)
                continue;
            e->type = 2;
            e->pos = cosid;
            e->gen = i;
        }
    }
    s->mode = 1;
}

// What the token scan has seen so far: the integers that may start an object header, the
// last startxref value and the last xref keyword.
struct rebuild_scan
{
    int state; // integers in a row: 0, 1, 2 or more
    int objnum, gen;
    uint64_t objoff, genoff;
    int64_t startxref;
    fileloc xref_loc;
};

// A non-negative integer: the last two seen are the candidates for "objnum gen obj".
static void scan_integer(wex_context *ctx, rebuild_scan *sc)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    int v = s->ival > INT_MAX ? INT_MAX : (int)s->ival;
    if (sc->state == 0)
    {
        sc->objnum = v;
        sc->objoff = s->offset;
        sc->state = 1;
        pdc_logg_cond(pdc, 5, trc_wex, "\tfound first integer obj_id %d offset 0x%08llX\n",
                      sc->objnum, (unsigned long long)sc->objoff);
    }
    else if (sc->state == 1)
    {
        sc->gen = v;
        sc->genoff = s->offset;
        sc->state = 2;
        pdc_logg_cond(pdc, 5, trc_wex, "\tfound second integer obj_gen %d offset 0x%08llX\n",
                      sc->gen, (unsigned long long)sc->genoff);
    }
    else
    {
        sc->objnum = sc->gen;
        sc->objoff = sc->genoff;
        sc->gen = v;
        sc->genoff = s->offset;
        pdc_logg_cond(pdc, 5, trc_wex,
                      "\tfound yet another integer obj_id %d offset 0x%08llX obj_gen %d "
                      "offset 0x%08llX\n",
                      sc->objnum, (unsigned long long)sc->objoff, sc->gen,
                      (unsigned long long)sc->genoff);
    }
}

// An object header was read: the object is recorded unless an entry of a later generation
// holds its number, and its body is skipped. 1 when the file ended inside.
static int scan_object(wex_context *ctx, rebuild_state *st, const rebuild_scan *sc)
{
    pdc_core *pdc = ctx->pdc;
    int objnum = sc->objnum, gen = sc->gen;
    if (objnum > WEX_MAX_OBJID)
    {
        pdc_logg_cond(pdc, 1, trc_wex,
                      "\tskipping object with bogus obj_id %d at offset 0x%08llX\n", objnum,
                      (unsigned long long)sc->objoff);
        return rebuild_skip_object(ctx, -1, st);
    }
    if (ctx->xref->count < objnum + 1)
        wex_xref_set_count(ctx, objnum + 1);
    wex_xref_entry *e = wex_xref_entry_w(ctx, objnum);
    if (e->type == 1 && e->gen > gen)
        return rebuild_skip_object(ctx, -1, st);
    if (e->type == 1 && e->gen == gen)
        pdc_logg_cond(pdc, 1, trc_wex, "\tfound duplicate '%d %d obj' - using the last one\n",
                      objnum, gen);
    e->type = 1;
    e->pos = (int64_t)sc->objoff;
    e->gen = gen;
    return rebuild_skip_object(ctx, objnum, st);
}

// A trailer keyword: a dictionary after it is collected with its /Prev and /Size.
static void scan_trailer(wex_context *ctx, rebuild_state *st, const fileloc *xref_loc)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    wex_next_token(ctx);
    if (s->type != wex_t_dict_open)
        return;
    pdc_grow(pdc, &st->tr, &st->captr, (size_t)st->ntr + 1, "wex_rebuild_xref");
    wex_trailer *tr = &st->tr[st->ntr++];
    memset(tr, 0, sizeof *tr);
    tr->xref_loc = *xref_loc;
    wex_get_fileloc(ctx, &tr->trailer_loc);
    wex_next_token(ctx);
    while (s->type == wex_t_name)
    {
        const char *key = wex_tok_string(ctx);
        int which = strcmp(key, "Prev") == 0 ? 1 : strcmp(key, "Size") == 0 ? 2 : 0;
        if (which == 0)
        {
            wex_skip_value(ctx);
            continue;
        }
        wex_next_token(ctx);
        if (s->type == wex_t_integer)
        {
            if (which == 1)
                tr->prev = s->ival;
            else
                tr->size = wex_tok_int(ctx);
            wex_next_token(ctx);
        }
        else
            wex_skip_object(ctx, NULL);
    }
    if (pdc_logg_is_enabled(pdc, 5, trc_wex))
        trailer_trace(pdc, tr);
}

// Every token from `base` to the end: objects into the new cross-reference table, trailers
// and the last startxref into the scan.
static void scan_tokens(wex_context *ctx, rebuild_state *st, rebuild_scan *sc)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    wex_next_token(ctx);
    while (s->type != wex_t_eod)
    {
        int t = s->type;
        if (t == wex_t_integer && s->ival >= 0)
        {
            scan_integer(ctx, sc);
            wex_next_token(ctx);
            continue;
        }
        if (t == wex_t_obj && sc->state == 2)
        {
            sc->state = 0;
            pdc_logg_cond(pdc, 5, trc_wex, "\tfound object '%d %d obj'\n", sc->objnum, sc->gen);
            wex_next_token(ctx);
            if (sc->objnum == 0)
            {
                pdc_logg_cond(pdc, 5, trc_wex, "\tfound null obj_id at offset 0x%08llX\n",
                              (unsigned long long)sc->objoff);
                continue;
            }
            if (scan_object(ctx, st, sc))
                break;
            continue;
        }
        if (t == wex_t_startxref)
        {
            wex_next_token(ctx);
            if (s->type == wex_t_integer && s->ival > 0)
            {
                sc->startxref = s->ival;
                pdc_logg_cond(pdc, 5, trc_wex, "\tfound startxref: 0x%08llX\n",
                              (unsigned long long)sc->startxref);
            }
            continue;
        }
        if (t == wex_t_xref)
        {
            wex_get_fileloc(ctx, &sc->xref_loc);
            pdc_logg_cond(pdc, 5, trc_wex, "\tfound xref: 0x%08llX\n",
                          (unsigned long long)sc->xref_loc.fl_offs);
            wex_next_token(ctx);
            continue;
        }
        sc->state = 0;
        if (t == wex_t_trailer)
        {
            scan_trailer(ctx, st, &sc->xref_loc);
            continue;
        }
        wex_next_token(ctx);
    }
}

// The trailer the document is read with, of those left on the chain (at least one).
static const wex_trailer *choose_trailer(pdc_core *pdc, const rebuild_state *st)
{
    if (st->ntr == 1)
    {
        pdc_logg_cond(pdc, 1, trc_wex, "\tone trailer found - using it\n");
        return &st->tr[0];
    }
    if (st->ntr == 2 && st->tr[0].prev != 0 && st->tr[1].prev == 0)
    {
        pdc_logg_cond(pdc, 1, trc_wex,
                      "\ttwo trailers found, assuming linearized document - using first trailer\n");
        return &st->tr[0];
    }
    if (st->ntr == 2)
    {
        pdc_logg_cond(pdc, 1, trc_wex,
                      "\ttwo trailers found, assuming update - using second trailer\n");
        return &st->tr[1];
    }
    pdc_logg_cond(pdc, 1, trc_wex, "\tthree or more trailers found - using last trailer\n");
    return &st->tr[st->ntr - 1];
}

// The scan of the whole file behind wex_rebuild_xref, which sets the lenient reading around it.
static void rebuild_unguarded(wex_context *ctx, int64_t base)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    if (ctx->xref == NULL)
        ctx->xref = wex_xref_new(ctx);
    else
        wex_xref_delete(ctx), ctx->xref = wex_xref_new(ctx);
    wex_xref_set_count(ctx, 0);
    ctx->relen_active = 1;

    rebuild_state *st = (rebuild_state *)pdc_calloc_tmp(pdc, sizeof *st, "wex_rebuild_xref", pdc,
                                                        rebuild_state_free);
    wex_fileloc_init(&st->xrefdict);
    rebuild_scan sc;
    memset(&sc, 0, sizeof sc);
    wex_fileloc_init(&sc.xref_loc);

    s->mode = 1;
    pdc_logg_cond(pdc, 5, trc_wex, "\tstarting xref rebuild, seeking to base 0x%08llX\n",
                  (unsigned long long)base);
    wex_src_seek(s, base);
    s->cur_objid = 0;
    scan_tokens(ctx, st, &sc);

    // the xref keywords were recorded as file offsets; the chain states them from the header
    for (int i = 0; i < st->ntr; ++i)
        if (st->tr[i].xref_loc.fl_type != 0)
            st->tr[i].xref_loc.fl_offs -= (uint64_t)base;
    sanitize_trailers(pdc, st, sc.startxref);
    if (st->ntr == 0 && !wex_fileloc_valid(&st->xrefdict))
    {
        pdc_error(pdc, 4210, s->filename, NULL, NULL, NULL);
        return;
    }
    if (st->ntr == 0)
    {
        pdc_logg_cond(pdc, 1, trc_wex, "\tno trailer found - using the last xref stream dictionary\n");
        s->trailer = st->xrefdict;
    }
    else
        s->trailer = choose_trailer(pdc, st)->trailer_loc;
    index_object_streams(ctx, st);
    wex_xref_freeze(ctx);
    s->file.size = ctx->xref->count;
    pdc_free_tmp(pdc, st);
}

void wex_rebuild_xref(wex_context *ctx, int64_t header)
{
    wex_source *s = ctx->src;
    s->lenient = 1;
    s->fillsize = 4096;
    rebuild_prefix(ctx);
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        rebuild_unguarded(ctx, header);
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        pdc_logg_cond(ctx->pdc, 1, trc_wex, "\txref rebuild failed\n");
        s->lenient = 0;
        s->fillsize = 512;
        pdc_pop_errmsg(ctx->pdc); // the message raised already carries the prefix
        pdc_rethrow(ctx->pdc);
    }
    pdc_pop_errmsg(ctx->pdc);
    s->lenient = 0;
    s->fillsize = 512;
    pdc_logg_cond(ctx->pdc, 1, trc_wex, "\txref rebuild successful\n");
}

int wex_repair_once(wex_context *ctx)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    if (s == NULL || s->repaired || s->file.repair != wex_repair_auto || ctx->xref == NULL)
        return 0;
    s->repaired = 1;
    pdc_logg_cond(pdc, 1, trc_wex, "\tdamage found after the open, rebuilding the object positions\n");
    // the map stays with what hangs on it; the rebuild's map lends its positions
    wex_xref *old = ctx->xref;
    fileloc trailer = s->trailer;
    wex_srcfile file = s->file;
    wex_cos *cos = s->cos;
    int mode = s->mode;
    ctx->xref = NULL;
    volatile int ok = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_rebuild_xref(ctx, s->header);
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
        {
            wex_xref_free(ctx, ctx->xref);
            ctx->xref = old;
            pdc_rethrow(pdc);
            return 0;
        }
        pdc_logg_cond(pdc, 1, trc_wex, "\trebuilding the object positions failed (error number %d)\n",
                      pdc_get_errnum(pdc));
        pdc_reset_errnum(pdc);
        ok = 0;
    }
    wex_xref *found = ctx->xref;
    ctx->xref = old;
    if (ok && found != NULL)
        wex_xref_merge(ctx, found);
    // the object streams the rebuild loaded hang on its own map and go with it
    wex_xref_free(ctx, found);
    s->trailer = trailer;
    s->file = file; // the count objects are queried by stays, so the query's numbering does
    s->cos = cos;
    s->mode = mode;
    return ok;
}

int64_t wex_checked_length(wex_context *ctx, int objid, int64_t start, int64_t length, int *tight)
{
    wex_source *s = ctx->src;
    *tight = 0;
    if (s->repaired || s->file.repair != wex_repair_auto || ctx->strict || objid <= 0 ||
        length > s->file.filesize - start)
        return length;
    // the same test as a read's, so that a length a read takes never rebuilds the positions
    int ends = wex_endstream_at(s, start + length);
    wex_src_seek(s, start);
    *tight = ends;
    if (ends || !wex_repair_once(ctx))
        return length;
    int64_t measured = wex_recomputed_length(ctx, objid);
    wex_src_seek(s, start);
    s->mode = 1;
    return measured >= 0 ? measured : length;
}

void wex_check_stream_length(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->repaired || s->file.repair != wex_repair_auto || ctx->relen_active || s->mode != 1 ||
        !s->at_obj_start || s->type != wex_t_dict_open)
        return;
    int objid = s->cur_objid;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    const wex_extent *known = wex_known_extent(ctx, &dict);
    if (known != NULL && known->tight)
        return;
    int64_t stated = -1;
    if (wex_dict_get(ctx, "Length") && s->type == wex_t_integer && s->ival >= 0)
        stated = s->ival;
    wex_set_fileloc(ctx, &dict);
    wex_skip_object(ctx, NULL);
    if (stated >= 0 && s->type == wex_t_stream && s->mode == 1)
    {
        int64_t start = wex_src_tell(s);
        int tight = 0;
        (void)wex_checked_length(ctx, objid, start, stated, &tight);
        if (tight)
            wex_note_extent(ctx, &dict, start, stated, 1);
    }
    wex_set_fileloc(ctx, &dict);
}
