// Input streams over stream objects: the raw stream with its /Length and decryption, the
// filter chain of /Filter and /DecodeParms, and whole-stream reads with a size cap.
#include <limits.h>
#include <string.h>

#include "pdfread/pdp_istr.h"

// Serves the bytes of stream objects through a chain of pull stages: a raw stage reads one
// object's data from the file, decrypting where needed, and one stage per filter is stacked above
// it. Callers go through wex_istr_read, which hands out pushed-back bytes before it asks the
// stage's fill function. Opening a stream first settles the crypt mode and the data length from
// the dictionary, then builds the chain under a setjmp guard that releases a half-built chain on
// error. Page contents get a further stage that joins several streams. The file reader is shared,
// so code that moves it saves the dictionary position and returns to it.
wex_istr *wex_istr_alloc(wex_context *ctx, const char *caller)
{
    wex_istr *s = (wex_istr *)pdc_calloc(ctx->pdc, sizeof *s, caller);
    s->ctx = ctx;
    s->refill = 1;
    s->refcount = 1;
    return s;
}

// Returns a byte count, which may be less than n, or the result of fill when it is below 1 and no
// pushed-back byte was delivered. Zero means the end; a page contents stage can also give -1 as a
// marker between two streams.
int wex_istr_read(wex_istr *s, pdc_byte *buf, int n)
{
    if (n <= 0)
        return 0;
    int got = 0;
    if (s->pbn > 0)
    {
        int k = s->pbn < n ? s->pbn : n;
        memcpy(buf, s->pb, (size_t)k);
        memmove(s->pb, s->pb + k, (size_t)(s->pbn - k));
        s->pbn -= k;
        got = k;
        if (got == n)
        {
            // The request was met from pushed-back bytes alone, so fill is not called and the
            // underlying stage does not advance.
            s->pos += (uint64_t)got;
            return got;
        }
    }
    int r = (*s->fill)(s, buf + got, n - got);
    int total = got + (r > 0 ? r : 0);
    if (total < 1)
        return r;
    s->pos += (uint64_t)total;
    return total;
}

// Repeats short reads until n bytes are there. A result below n means that the stream ended or
// returned a negative marker; the two cannot be told apart here.
int wex_istr_read_full(wex_istr *s, pdc_byte *buf, int n)
{
    int got = 0;
    while (got < n)
    {
        int r = wex_istr_read(s, buf + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

// Drops one reference and releases the stage with the last one; a null stream is accepted. The
// close function must run before the stage itself is freed, since it takes its private state from
// the stage.
void wex_istr_delete(wex_istr *s)
{
    if (s == NULL || --s->refcount > 0)
        return;
    pdc_core *pdc = s->ctx->pdc;
    pdc_free(pdc, s->pb);
    if (s->close != NULL)
        (*s->close)(s);
    pdc_free(pdc, s);
}

int wex_istr_objid(wex_istr *s)
{
    return s->objid;
}

#define WEX_PUSHBACK 500

// Puts bytes back so that the next reads return them, and moves the position back by n. Bytes
// still waiting from an earlier call come first: "ab" then "cd" put back is read as "abcd".
// Together they must not exceed WEX_PUSHBACK; the block is allocated on first use and kept until
// the stream is deleted.
void wex_istr_unget(wex_istr *s, const pdc_byte *bytes, int n)
{
    pdc_core *pdc = s->ctx->pdc;
    PDC_ASSERT(pdc, n >= 0 && s->pbn + n <= WEX_PUSHBACK);
    if (s->pb == NULL)
        s->pb = (pdc_byte *)pdc_malloc(pdc, WEX_PUSHBACK, "wex_istr_unget");
    memcpy(s->pb + s->pbn, bytes, (size_t)n);
    s->pbn += n;
    s->pos -= (uint64_t)n;
}

// Skips forward by reading and discarding. The target must not lie behind the current position,
// since the unsigned difference below would wrap to a huge value.
void wex_istr_skip_to(wex_istr *s, uint64_t pos)
{
    PDC_ASSERT(s->ctx->pdc, s->pos <= pos);
    pdc_byte work[1024];
    while (pos - s->pos > sizeof work)
        if (wex_istr_read(s, work, (int)sizeof work) <= 0)
            return;
    if (pos > s->pos)
        wex_istr_read(s, work, (int)(pos - s->pos));
}

// Guesses the decoded size without decoding, from the raw length and one factor per stage, for
// instance 1000 raw bytes under stages of 0.5 and 3.5 give 1750. It is an estimate only; real data
// can be larger.
uint32_t wex_istr_estimate_size(wex_istr *s)
{
    static const double factors[] = {1.0, 1.85, 0.5, 280.0, 15.0, 3.5, 2.3, 2.3, 1.0};
    double f = 1.0;
    const wex_istr *r = s;
    while (r->kind != wex_kind_raw && r->up != NULL)
    {
        f *= factors[r->kind];
        r = r->up;
    }
    // clamped: a huge length times the ratios must not wrap into a small estimate
    double est = f * (double)r->rawlen;
    return est >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)est;
}

// ---- raw streams -------------------------------------------------------------------------------

#define WEX_CHUNK 512

// State of a raw stage. A null cctx selects the plain path, which copies from the file straight to
// the caller and leaves the two buffers unused.
struct native_state
{
    // File position of the next undelivered raw byte; it moves together with remaining, which
    // counts the raw bytes still to be read.
    int64_t offset;
    int64_t remaining;
    pdc_cryptctx *cctx;
    // Set once the final encrypted chunk has been picked, and handed to the cipher with that
    // chunk.
    int last;
    // The window of decrypted bytes in buf not yet delivered; both pointers equal means that a new
    // chunk is needed.
    pdc_byte *rp, *ep;
    pdc_byte buf[WEX_CHUNK];
    pdc_byte work[WEX_CHUNK];
};

static void native_read(wex_istr *s, native_state *ns, pdc_byte *buf, int64_t m, int check)
{
    wex_source *src = s->ctx->src;
    src->mode = 1;
    // The source is shared with the token reader, which may have moved it since the last chunk, so
    // each read seeks to its own offset first.
    wex_src_seek(src, ns->offset);
    size_t got = wex_src_read(src, buf, (size_t)m);
    if ((int64_t)got < m)
    {
        // Encrypted data are read with check set, so that a short chunk is reported as a format
        // error; plain data cut off by the end of the file give 4362 with the file position.
        if (check)
            wex_format_error(s->ctx, "pdp_istr", 1);
        pdc_error(s->ctx->pdc, 4362, wex_get_filename(s->ctx),
                  pdc_errprintf(s->ctx->pdc, "0x%08llX", (unsigned long long)wex_src_tell(src)),
                  NULL, NULL);
    }
    ns->offset += m;
    ns->remaining -= m;
}

// Decrypts one chunk into buf and opens the delivery window on the result. The last flag has to be
// up to date before the call, and the output count may differ from the input count.
static void decrypt_chunk(wex_istr *s, native_state *ns, const pdc_byte *in, size_t len)
{
    size_t n = pdc_decrypt_data(ns->cctx, len, in, ns->buf, ns->last);
    ns->rp = ns->buf;
    ns->ep = ns->buf + n;
    (void)s;
}

static int native_fill(wex_istr *s, pdc_byte *buf, int n)
{
    native_state *ns = (native_state *)s->st;
    if (ns->cctx == NULL)
    {
        // The request is cut to what is left of the stream, so that a read cannot run on into the
        // file content behind it.
        int64_t m = ns->remaining < n ? ns->remaining : n;
        if (m < 1)
            return 0;
        native_read(s, ns, buf, m, 0);
        return (int)m;
    }
    int done = 0;
    while (done < n)
    {
        if (ns->rp == ns->ep)
        {
            // The window is empty and the last chunk is behind us: whatever was copied so far is
            // the answer, 0 at the very end.
            if (ns->last || ns->remaining <= 0)
                return done;
            int64_t m = ns->remaining < WEX_CHUNK ? ns->remaining : WEX_CHUNK;
            // Must be worked out before native_read lowers remaining. A stream of 1200 bytes is
            // taken as 512, 512 and 176, and the flag is set for the 176.
            ns->last = ns->remaining <= WEX_CHUNK;
            native_read(s, ns, ns->work, m, 1);
            decrypt_chunk(s, ns, ns->work, (size_t)m);
            // Test the window again instead of copying at once, because a chunk may decrypt to no
            // bytes at all.
            continue;
        }
        int k = (int)(ns->ep - ns->rp);
        if (k > n - done)
            k = n - done;
        memcpy(buf + done, ns->rp, (size_t)k);
        ns->rp += k;
        done += k;
    }
    return done;
}

static void native_close(wex_istr *s)
{
    native_state *ns = (native_state *)s->st;
    // The state is missing when its allocation failed, since the close function is installed
    // before the state is allocated.
    if (ns != NULL)
    {
        pdc_cryptctx_delete(ns->cctx);
        pdc_free(s->ctx->pdc, ns);
    }
}

// Handlers of revision 4 and later, whose crypt filters know /EncryptMetadata.
static int is_crypt_filter_handler(int cryptcode)
{
    return cryptcode == 3 || cryptcode == 4 || cryptcode == 9 || cryptcode == 11;
}

// 0 an unknown crypt filter, 1 no decryption, 2 the document key.
static int stream_crypt_mode(wex_context *ctx)
{
    wex_source *s = ctx->src;
    int docmode = (s->cd != NULL || s->file.attachments_only) ? s->file.stream_filter : 1;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    int result = docmode;
    int xref = 0, cleartext = 0;
    if (wex_dict_get(ctx, "Type") && s->type == wex_t_name)
    {
        xref = strcmp(wex_tok_string(ctx), "XRef") == 0;
        // /EncryptMetadata false of a crypt-filter handler leaves metadata streams in clear text
        cleartext = s->file.plain_metadata && is_crypt_filter_handler(s->file.cryptcode) &&
                    strcmp(wex_tok_string(ctx), "Metadata") == 0;
    }
    // Cross-reference streams are never encrypted, as they are needed before any key can be set
    // up; this overrides the document's mode and any filter entry.
    if (xref)
        result = 1;
    else
    {
        wex_set_fileloc(ctx, &dict);
        int crypt = 0;
        if (wex_dict_get(ctx, "Filter"))
        {
            if (s->type == wex_t_name)
                crypt = strcmp(wex_tok_string(ctx), "Crypt") == 0;
            else if (s->type == wex_t_arr_open)
            {
                // Only the first filter of an array is examined for Crypt; an empty array ends in
                // the closing bracket and so counts as having none.
                wex_next_token(ctx);
                if (s->type == wex_t_ref)
                    wex_deref(ctx, NULL);
                crypt = s->type == wex_t_name && strcmp(wex_tok_string(ctx), "Crypt") == 0;
            }
            else
                wex_unexpected_token(ctx);
        }
        // An explicit Crypt filter takes precedence over the clear-text rule for metadata, so that
        // rule applies only when there is none.
        if (!crypt && cleartext)
            result = 1;
        if (crypt)
        {
            wex_set_fileloc(ctx, &dict);
            int found = wex_dict_get(ctx, "DecodeParms");
            if (!found)
            {
                wex_set_fileloc(ctx, &dict);
                found = wex_dict_get(ctx, "DP");
            }
            // A Crypt filter without a usable /Name, such as one with no parameters or a null
            // entry, means Identity, hence no decryption.
            result = 1;
            if (found)
            {
                if (s->type == wex_t_arr_open)
                {
                    wex_next_token(ctx);
                    if (s->type == wex_t_ref)
                        wex_deref(ctx, NULL);
                    if (s->type != wex_t_arr_close && s->type != wex_t_null &&
                        s->type != wex_t_dict_open)
                        wex_unexpected_token(ctx);
                }
                else if (s->type != wex_t_dict_open)
                    wex_unexpected_token(ctx);
                if (s->type == wex_t_dict_open && wex_dict_get(ctx, "Name") &&
                    s->type == wex_t_name)
                {
                    const char *nm = wex_tok_string(ctx);
                    // Only the two standard names are known. Any other name gives 0, which
                    // wex_istr_native turns into error 4372.
                    result = strcmp(nm, "Identity") == 0 ? 1 : strcmp(nm, "StdCF") == 0 ? 2 : 0;
                }
            }
        }
    }
    wex_set_fileloc(ctx, &dict);
    return result;
}

// Tells whether the stream at the reader would be decrypted, without raising an error for an
// unknown crypt filter, which simply answers 0 here.
int wex_stream_decrypts(wex_context *ctx)
{
    return ctx->src->cd != NULL && stream_crypt_mode(ctx) == 2;
}

// Tests for "endstream" at pos after at most 64 white-space bytes, so "\r\nendstream" matches just
// as well as the bare word. The source is left behind the bytes examined, so callers that go on
// reading must seek back.
int wex_endstream_at(wex_source *s, int64_t pos)
{
    static const char word[] = "endstream";
    wex_src_seek(s, pos);
    int c = wex_getc(s);
    for (int white = 0; white < 64 && (c == ' ' || c == '\n' || c == '\r' || c == '\t' ||
                                       c == '\f' || c == 0);
         ++white)
        c = wex_getc(s);
    for (int i = 0; i < 9; ++i, c = wex_getc(s))
        if (c != word[i])
            return 0;
    return 1;
}

// The length of the data from `start` to "endstream", measured once per object with warning
// 4324 (-2 on the entry marks a search that failed); negative when there is no "endstream".
static int64_t measured_extent(wex_context *ctx, int objid, int64_t start)
{
    wex_source *s = ctx->src;
    // Streams without a valid object number have no table entry to remember the result in, and are
    // measured on every call.
    int cached = objid > 0 && ctx->xref != NULL && objid < wex_xref_count(ctx);
    int64_t known = cached ? wex_recomputed_length(ctx, objid) : -1;
    // Only -1 means not yet measured. A -2 from an earlier failed search is returned as it is, so
    // that the file is not searched again and no second warning appears.
    if (known == -1)
    {
        known = wex_measure_stream_data(ctx, objid);
        wex_src_seek(s, start);
        if (known >= 0)
            pdc_warning(ctx->pdc, 4324, pdc_errprintf(ctx->pdc, "%d", objid), NULL, NULL, NULL);
        else if (cached)
            wex_xref_entry_w(ctx, objid)->length = -2;
    }
    return known;
}

// The data length of the stream whose dictionary is at the reader, and where the data start.
// A /Length that does not end at "endstream" gives way to the measured length (strict mode:
// 4312); the reader is left anywhere. Without a rebuilt table a stream with no /Length is
// measured. A /Length that is no usable number (negative, real, a reference to nothing or to
// something else), or none where need_length asks for one (a copy writes its own), is
// measured with a warning as a wrong one is; 4360 in strict mode or without "endstream".
static int64_t stream_extent(wex_context *ctx, int objid, int64_t *startp, int need_length)
{
    wex_source *s = ctx->src;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    // found before; a length that only strict mode saw still waits for the check that may
    // rebuild the positions
    const wex_extent *found = wex_known_extent(ctx, &dict);
    if (found != NULL &&
        (found->tight || ctx->strict || s->repaired || s->file.repair != wex_repair_auto))
    {
        *startp = found->start;
        // Leaves the source as the long way does: in the same mode and at the first data byte.
        s->mode = 1;
        wex_src_seek(s, found->start);
        return found->length;
    }
    int64_t length = -1;
    int measure = 0, unusable = 0;
    int64_t stated = -1;
    if (ctx->relen_active)
    {
        // after a rebuild a /Length that ends at "endstream" stands; else the measured one
        length = wex_recomputed_length(ctx, objid);
        // No measured length is on record: the data count as empty unless the stated length proves
        // right further down.
        if (length < 0)
            length = 0;
        if (wex_dict_get(ctx, "Length") && s->type == wex_t_integer && s->ival >= 0)
            stated = s->ival;
    }
    else
    {
        int present = wex_dict_get(ctx, "Length");
        if (present && s->type == wex_t_integer && s->ival >= 0)
            length = s->ival;
        else if (present || need_length)
        {
            if (ctx->strict)
                wex_error(ctx, 4360, NULL, NULL);
            // The error is put off until the data start is known, since measuring has to begin
            // there.
            unusable = 1;
        }
        else
            measure = 1; // no /Length: the data end at "endstream"
    }
    // The search for /Length moved the reader, so go back and step over the whole dictionary. The
    // stream keyword must follow, and the source then stands at the first data byte, which is
    // where start is taken.
    wex_set_fileloc(ctx, &dict);
    wex_skip_object(ctx, NULL);
    if (s->type != wex_t_stream || s->mode != 1)
        wex_token_error(ctx, wex_t_stream);
    int64_t start = wex_src_tell(s);
    *startp = start;
    if (measure)
    {
        length = wex_skip_stream_data(ctx, -1);
        wex_src_seek(s, start);
    }
    if (unusable)
    {
        length = measured_extent(ctx, objid, start);
        if (length < 0)
            wex_error(ctx, 4360, NULL, NULL);
        return length;
    }
    // The stated length competes with the recomputed one only if it fits into the file. With 98
    // recomputed and 100 stated, 100 wins if "endstream" follows after 100 bytes.
    if (stated >= 0 && stated != length && stated <= s->file.filesize - start)
    {
        if (wex_endstream_at(s, start + stated))
            length = stated;
        wex_src_seek(s, start);
    }
    // under repair=auto a length that proves wrong first rebuilds the positions, once (strict
    // mode refuses it below instead)
    int tight = 0;
    if (!measure && !ctx->relen_active && !ctx->strict)
        length = wex_checked_length(ctx, objid, start, length, &tight);
    // Bytes the file can still supply from start, never negative. With a file of 10000 bytes and
    // data starting at 9900, a length of 250 is cut to 100 in the returns that use room.
    int64_t room = s->file.filesize - start > 0 ? s->file.filesize - start : 0;
    if (measure || ctx->relen_active)
        return length < room ? length : room;
    // A length that reaches beyond the file cannot end at "endstream" and goes straight to the
    // mismatch handling below.
    if (length <= room)
    {
        int ends = wex_endstream_at(s, start + length);
        wex_src_seek(s, start);
        if (ends)
        {
            // Only a length confirmed by "endstream" is noted under the dictionary position, so
            // later calls can return it without reading the dictionary again.
            wex_note_extent(ctx, &dict, start, length, tight);
            return length;
        }
    }
    if (ctx->strict)
        wex_error(ctx, 4312, NULL, NULL);
    // a /Length too long copies what follows the stream, one too short loses data: the
    // data end where "endstream" is
    int64_t known = measured_extent(ctx, objid, start);
    if (known >= 0)
        return known;
    // no "endstream" at all: what the file holds of the stated length
    return length < room ? length : room;
}

// Gives the length of the raw, still encoded data of the stream at the reader, and puts the reader
// back on the dictionary. A missing /Length is treated like an unusable one, so strict mode
// refuses it.
int64_t wex_stream_data_length(wex_context *ctx)
{
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    int64_t start = 0;
    int64_t length = stream_extent(ctx, ctx->src->cur_objid, &start, 1);
    wex_set_fileloc(ctx, &dict);
    return length;
}

// Opens the undecoded bytes of the stream whose dictionary is at the reader, decrypted if the
// crypt mode asks for it. The crypt mode is settled first because stream_extent leaves the reader
// elsewhere. Returns null when the file is open for attachments only and access to it is too low;
// the caller has to expect that.
wex_istr *wex_istr_native(wex_context *ctx)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    if (s->type != wex_t_dict_open)
        wex_token_error(ctx, wex_t_dict_open);
    int objid = s->cur_objid;
    int cmode = stream_crypt_mode(ctx);
    if (cmode == 0)
        wex_error(ctx, 4372, NULL, NULL);
    int64_t start = 0;
    int64_t length = stream_extent(ctx, objid, &start, 0);
    if (cmode == 2 && s->file.attachments_only && s->file.access < 3)
        return NULL;
    // Volatile, as the handler below still needs the pointer after a longjmp. Nothing has been
    // allocated before this point, so earlier errors need no clean-up.
    wex_istr *volatile r = wex_istr_alloc(ctx, "wex_istr_native");
    r->kind = wex_kind_raw;
    r->objid = objid;
    r->rawlen = length;
    r->fill = native_fill;
    r->close = native_close;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        native_state *ns = (native_state *)pdc_calloc(pdc, sizeof *ns, "wex_istr_native");
        // Attached at once, so that an error in the set-up below frees the state through
        // native_close.
        r->st = ns;
        ns->offset = start;
        ns->remaining = length;
        // an empty encrypted stream is empty, whatever its cipher
        if (cmode == 2 && length > 0)
        {
            // The first chunk is read here and not in native_fill, because the cipher set-up needs
            // the start of the data.
            ns->last = length <= WEX_CHUNK;
            int64_t m = ns->last ? length : WEX_CHUNK;
            native_read(r, ns, ns->work, m, 1);
            ns->cctx = pdc_cryptctx_new(pdc);
            // Object number and generation both go into the cipher set-up, so the object must have
            // a table entry of type 1 to take the generation from.
            if (wex_xref_get_type(ctx, objid, -1) != 1)
                wex_format_error(ctx, "pdp_istr", 2);
            int gen = wex_xref_get_gen(ctx, objid);
            size_t iv = pdc_decrypt_begin(ns->cctx, s->cd, objid, gen, ns->work, (size_t)m);
            // iv counts the leading bytes that belong to the set-up and are no data. If it is 16
            // and the chunk has 512 bytes, the remaining 496 are decrypted.
            decrypt_chunk(r, ns, ns->work + iv, (size_t)m - iv);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(r);
        pdc_rethrow(pdc);
    }
    return r;
}

// ---- filter chains -----------------------------------------------------------------------------

#define WEX_MAX_FILTERS 10

enum
{
    f_none = -1,
    f_a85,
    f_ahx,
    f_ccitt,
    f_dct,
    f_flate,
    f_lzw,
    f_rl,
    f_crypt,
    f_other
};

// Maps long and abbreviated filter names to one code. Names not in the table, such as JPXDecode,
// become f_other, which chain_info treats as undecodable.
static int filter_code(const char *name)
{
    static const struct
    {
        const char *name;
        int code;
    } table[] = {{"ASCII85Decode", f_a85},  {"A85", f_a85},         {"ASCIIHexDecode", f_ahx},
                 {"AHx", f_ahx},            {"CCITTFaxDecode", f_ccitt}, {"CCF", f_ccitt},
                 {"DCTDecode", f_dct},      {"DCT", f_dct},         {"FlateDecode", f_flate},
                 {"Fl", f_flate},           {"LZWDecode", f_lzw},   {"LZW", f_lzw},
                 {"RunLengthDecode", f_rl}, {"RL", f_rl},           {"Crypt", f_crypt}};
    for (const auto &t : table)
        if (strcmp(name, t.name) == 0)
            return t.code;
    return f_other;
}

// The parsed /Filter and /DecodeParms of one stream. Entry i of code and entry i of dp belong
// together, in the order in which decoding applies them.
struct filter_chain
{
    int n;
    int code[WEX_MAX_FILTERS];
    wex_dparms dp[WEX_MAX_FILTERS];
    int last; // index of the last compression filter or of the first undecodable one
    int ok;
    int height; // the image /Height, -1 when missing or not an integer
};

// The CCITTFaxDecode parameter of a key (Columns is shared), null for other keys.
static int *fax_field(pdc_fax_parms *fp, const char *key)
{
    static const struct
    {
        const char *name;
        int pdc_fax_parms::*field;
    } keys[] = {{"K", &pdc_fax_parms::k},
                {"EndOfLine", &pdc_fax_parms::endofline},
                {"EncodedByteAlign", &pdc_fax_parms::encodedbytealign},
                {"Rows", &pdc_fax_parms::rows},
                {"EndOfBlock", &pdc_fax_parms::endofblock},
                {"BlackIs1", &pdc_fax_parms::blackis1},
                {"DamagedRowsBeforeError", &pdc_fax_parms::damagedrowsbeforeerror}};
    // Flags and numbers are all int members, so read_dparms can store either kind through the same
    // pointer.
    for (const auto &k : keys)
        if (strcmp(key, k.name) == 0)
            return &(fp->*k.field);
    return NULL;
}

// Reads one parameter dictionary over the defaults already in dp. Anything else at the reader,
// such as null, leaves the defaults as they are.
static void read_dparms(wex_context *ctx, wex_dparms *dp)
{
    wex_source *s = ctx->src;
    if (s->type != wex_t_dict_open)
        return;
    wex_next_token(ctx);
    while (s->type == wex_t_name)
    {
        const char *k = wex_tok_string(ctx);
        int *field = NULL;
        int isbpc = 0;
        if (strcmp(k, "BitsPerComponent") == 0 || strcmp(k, "BPC") == 0)
            field = &dp->bpc, isbpc = 1;
        else if (strcmp(k, "Colors") == 0)
            field = &dp->colors;
        else if (strcmp(k, "Columns") == 0)
            field = &dp->columns;
        else if (strcmp(k, "Predictor") == 0)
            field = &dp->predictor;
        else if (strcmp(k, "EarlyChange") == 0)
            field = &dp->earlychange;
        else
            field = fax_field(&dp->fax, k);
        wex_next_token(ctx);
        if (field != NULL && (s->type == wex_t_true || s->type == wex_t_false))
        {
            *field = s->type == wex_t_true;
            wex_next_token(ctx);
            continue;
        }
        if (field != NULL)
        {
            int v;
            // On success the reader is already behind the number, so the loop goes on without
            // fetching a token; otherwise the value is skipped as a whole below.
            if (wex_try_get_int(ctx, &v))
            {
                if (isbpc && v != 1 && v != 2 && v != 4 && v != 8 && v != 16)
                    wex_format_error(ctx, "pdp_istr", 3);
                *field = v;
                // The predictor and the fax decoder each hold a column count with a default of its
                // own; only an explicit /Columns sets both.
                if (field == &dp->columns)
                    dp->fax.columns = v;
                continue;
            }
        }
        // Reached for unknown keys and for values of an unexpected type, which are ignored and
        // keep the default.
        wex_skip_object(ctx, NULL);
    }
    if (s->type != wex_t_dict_close)
        wex_token_error(ctx, wex_t_dict_close);
}

static void chain_info(wex_context *ctx, const fileloc *dict, filter_chain *fc)
{
    wex_source *s = ctx->src;
    memset(fc, 0, sizeof *fc);
    // Every slot gets defaults, not only those of filters present, because parameters are optional
    // for each filter.
    for (int i = 0; i < WEX_MAX_FILTERS; ++i)
    {
        fc->dp[i].bpc = 8;
        fc->dp[i].colors = 1;
        fc->dp[i].columns = 1;
        fc->dp[i].predictor = 1;
        fc->dp[i].earlychange = 1;
        pdc_fax_dflt_parms(&fc->dp[i].fax);
    }
    fc->height = -1;
    fc->last = -1;
    fc->ok = 1;
    wex_set_fileloc(ctx, dict);
    if (wex_dict_get(ctx, "Filter"))
    {
        if (s->type == wex_t_name)
        {
            fc->code[0] = filter_code(wex_tok_string(ctx));
            fc->n = 1;
        }
        else if (s->type == wex_t_arr_open)
        {
            wex_next_token(ctx);
            while (s->type != wex_t_arr_close)
            {
                if (s->type == wex_t_eod)
                    wex_error(ctx, 4362, NULL, NULL);
                if (s->type != wex_t_name)
                    wex_token_error(ctx, wex_t_name);
                if (fc->n == WEX_MAX_FILTERS)
                    wex_format_error(ctx, "pdp_istr", 4);
                fc->code[fc->n++] = filter_code(wex_tok_string(ctx));
                wex_next_token(ctx);
            }
        }
        else
            wex_token_error(ctx, wex_t_arr_open);
    }
    wex_set_fileloc(ctx, dict);
    int found = wex_dict_get(ctx, "DecodeParms");
    if (!found)
    {
        wex_set_fileloc(ctx, dict);
        found = wex_dict_get(ctx, "DP");
    }
    if (found)
    {
        // A single dictionary belongs to the first filter, even if the stream has several.
        if (s->type == wex_t_dict_open)
            read_dparms(ctx, &fc->dp[0]);
        else if (s->type == wex_t_arr_open)
        {
            wex_next_token(ctx);
            for (int i = 0; s->type != wex_t_arr_close; ++i)
            {
                if (s->type == wex_t_eod)
                    wex_error(ctx, 4362, NULL, NULL);
                if (i == WEX_MAX_FILTERS)
                    wex_format_error(ctx, "pdp_istr", 5);
                fileloc after;
                // An element may be a reference, so the position behind it is saved and restored
                // after its target was read. A null element still uses up its index: in [null <<
                // /Predictor 12 >>] the predictor goes to the second filter.
                wex_deref(ctx, &after);
                read_dparms(ctx, &fc->dp[i]);
                wex_set_fileloc(ctx, &after);
            }
        }
    }
    for (int i = 0; i < fc->n; ++i)
        if (fc->code[i] == f_ccitt)
        {
            int h;
            wex_set_fileloc(ctx, dict);
            int found = wex_dict_get(ctx, "Height");
            if (!found)
            {
                wex_set_fileloc(ctx, dict);
                found = wex_dict_get(ctx, "H"); // inline images
            }
            if (found && wex_try_get_int(ctx, &h))
                fc->height = h;
            break;
        }
    for (int i = 0; i < fc->n; ++i)
    {
        int c = fc->code[i];
        int decodable = c == f_a85 || c == f_ahx || c == f_rl || c == f_crypt || c == f_ccitt ||
                        c == f_dct;
        // The two filters that take a predictor are only as decodable as that predictor; an
        // unsupported value makes the whole chain undecodable.
        if (c == f_flate || c == f_lzw)
            decodable = wex_predictor_supported(ctx, fc->dp[i].predictor);
        if (!decodable)
        {
            // Stops at the first obstacle, so last tells how many leading filters can still be
            // undone.
            fc->ok = 0;
            fc->last = i;
            return;
        }
    }
    // An ASCII filter in the last place does not count as compression and leaves last at -1.
    // [/ASCII85Decode /FlateDecode] gives 1, the reverse order gives -1.
    if (fc->n > 0 && fc->code[fc->n - 1] != f_a85 && fc->code[fc->n - 1] != f_ahx)
        fc->last = fc->n - 1;
}

// Examines the filters without opening the stream and puts the reader back on the dictionary.
void wex_stream_filter_info(wex_context *ctx, int *last, int *ok)
{
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    filter_chain fc;
    chain_info(ctx, &dict, &fc);
    wex_set_fileloc(ctx, &dict);
    *last = fc.last;
    *ok = fc.ok;
}

int wex_stream_filters_supported(wex_context *ctx)
{
    int last, ok;
    wex_stream_filter_info(ctx, &last, &ok);
    return ok;
}

// The stage becomes the top before its set-up runs, so that a failing set-up is released
// with the chain.
static void add_stage(wex_context *ctx, wex_istr *volatile *top, int code, const wex_dparms *dp,
                      int height)
{
    // If this allocation fails, top still names the old chain, which the caller then releases.
    wex_istr *s = wex_istr_alloc(ctx, "wex_istr_new");
    s->up = *top;
    s->objid = s->up->objid;
    *top = s;
    switch (code)
    {
    case f_a85: wex_init_a85(s); break;
    case f_ahx: wex_init_ahx(s); break;
    case f_rl: wex_init_rl(s); break;
    case f_flate: wex_init_flate(s, dp); break;
    case f_lzw: wex_init_lzw(s, dp); break;
    case f_dct: wex_init_dct(s); break;
    case f_ccitt: wex_init_ccitt(s, &dp->fax, height); break;
    // Crypt and unknown filters have no stage; the caller has to leave them out.
    default: PDC_ASSERT(ctx->pdc, 0); break;
    }
}

// Opens the stream at the reader with its filters undone. Flag 2 accepts a chain with an
// undecodable filter and stops before it; flag 4 stops before the filter that last names. Without
// either, an undecodable chain gives null, as does anything that is not a dictionary; neither
// raises an error.
wex_istr *wex_istr_open(wex_context *ctx, int flags)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    if (s->type == wex_t_ref)
        wex_deref(ctx, NULL);
    if (s->type != wex_t_dict_open)
        return NULL;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    filter_chain fc;
    chain_info(ctx, &dict, &fc);
    wex_set_fileloc(ctx, &dict);
    int keep_last = (flags & 4) != 0, partial = (flags & 2) != 0;
    if (!fc.ok && !partial && !keep_last)
        return NULL;
    wex_istr *raw = wex_istr_native(ctx);
    int fax = 0; // empty fax data still decode to white rows
    for (int i = 0; i < fc.n; ++i)
        fax |= fc.code[i] == f_ccitt;
    // Empty data are returned as the bare raw stage, with no decoder set up for them.
    if (raw == NULL || (raw->rawlen == 0 && !fax))
        return raw;
    int stop = fc.n;
    // For [/ASCII85Decode /FlateDecode] this gives 1: only the ASCII85 stage is built and the
    // caller receives the Flate data.
    if (keep_last && fc.last >= 0)
        stop = fc.last;
    else if (!fc.ok)
    {
        if (!partial)
        {
            wex_istr_delete(raw);
            return NULL;
        }
        stop = fc.last;
    }
    wex_istr *volatile top = raw;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The first filter listed is applied first and so sits directly on the raw stage. Crypt is
        // passed over, as the raw stage has already dealt with it.
        for (int i = 0; i < stop; ++i)
            if (fc.code[i] != f_crypt)
                add_stage(ctx, &top, fc.code[i], &fc.dp[i], fc.height);
    }
    if (pdc_catch_intern(pdc))
    {
        // Releases everything from the current top downward, including a stage whose set-up
        // failed.
        wex_istr_delete(top);
        pdc_rethrow(pdc);
    }
    return top;
}

// Largest ratio of decoded to encoded bytes each stage can reach.
static double stage_ratio(int kind)
{
    switch (kind)
    {
    case wex_kind_flate: return 1100.0;
    case wex_kind_lzw: return 4200.0;
    // Two bytes, a count and a value, expand to at most 128 bytes.
    case wex_kind_rl: return 64.0;
    case wex_kind_ccitt: return 2000.0;
    case wex_kind_dct: return 1000.0;
    default: return 1.0;
    }
}

// Reads the whole chain into one block that grows geometrically up to maxlen bytes.
static pdc_byte *read_capped(wex_context *ctx, wex_istr *top, const size_t *maxlenp, size_t *len)
{
    pdc_core *pdc = ctx->pdc;
    pdc_byte *volatile data = NULL;
    // These change after setjmp, so they must be volatile for the handler to free the current
    // block.
    volatile size_t have = 0, size = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        const size_t maxlen = *maxlenp;
        size = 4096 < maxlen ? 4096 : maxlen;
        data = (pdc_byte *)pdc_malloc(pdc, size, "wex_read_stream_all");
        for (;;)
        {
            if (have == size)
            {
                // The data must stay below maxlen: a block that is full at the cap is refused
                // before another read could report the end.
                if (size >= maxlen)
                    wex_format_error(ctx, "pdp_istr", 6); // over the size cap: a bomb
                // The block doubles until the cap cuts it, for example 4096, 8192 and then 10000
                // for a cap of 10000.
                size_t ns = size * 2 > maxlen ? maxlen : size * 2;
                data = (pdc_byte *)pdc_realloc(pdc, data, ns, "wex_read_stream_all");
                size = ns;
            }
            size_t want = size - have;
            // wex_istr_read takes an int, so a larger gap is filled in several rounds.
            if (want > INT_MAX)
                want = INT_MAX;
            int got = wex_istr_read(top, data + have, (int)want);
            if (got <= 0)
                break;
            have += (size_t)got;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, data);
        wex_istr_delete(top);
        pdc_rethrow(pdc);
    }
    // The chain is used up on both ways out; the caller keeps only the block.
    wex_istr_delete(top);
    *len = have;
    return data;
}

// Decodes a whole stream into a block that the caller must free. Null means that the stream could
// not be opened; an empty stream gives a block with length 0. The size is limited by maxcap and by
// what the raw length can plausibly expand to.
pdc_byte *wex_read_stream_all(wex_context *ctx, size_t maxcap, size_t *len)
{
    wex_istr *top = wex_istr_open(ctx, 0);
    *len = 0;
    if (top == NULL)
        return NULL;
    double limit = 1.0;
    const wex_istr *r = top;
    for (; r->up != NULL; r = r->up)
        limit *= stage_ratio(r->kind);
    // With 1000 raw bytes under one Flate stage the limit is 1100 * 1000 + 65536 = 1165536 bytes.
    // The constant leaves room for very short streams.
    limit = limit * (double)r->rawlen + 65536.0;
    const size_t maxlen = limit < (double)maxcap ? (size_t)limit : maxcap;
    return read_capped(ctx, top, &maxlen, len);
}

// ---- page contents -----------------------------------------------------------------------------

struct contents_state
{
    fileloc cursor; // the array element after the content stream being read; unset for one
    int state;      // 0 reading, 1 marker due, 2 newline due, 3 ended
    // When set, the change from one stream to the next is reported to the reader as a result of
    // -1.
    int markers;
    // Used by splice_fill only. The bytes are not copied, so the caller's buffer must outlive the
    // stream.
    const pdc_byte *prefix;
    int nprefix, prefix_done;
};

// Serves both the joined contents and the spliced stream, whose inner stream is the contents
// stream; deleting the outer one therefore releases both.
static void contents_close(wex_istr *s)
{
    wex_istr_delete(s->up);
    pdc_free(s->ctx->pdc, s->st);
}

// Moves to the next content stream of the array; 0 at its end.
static int contents_next(wex_istr *s, contents_state *c)
{
    wex_context *ctx = s->ctx;
    wex_istr_delete(s->up);
    // Cleared at once, because an error while opening the next stream would otherwise make
    // contents_close delete the old one a second time.
    s->up = NULL;
    // Reading the previous stream moved the shared reader, so the place in the array is restored
    // from the cursor.
    wex_set_fileloc(ctx, &c->cursor);
    if (wex_tok_type(ctx) == wex_t_arr_close || wex_tok_type(ctx) == wex_t_eod)
    {
        c->state = 3;
        return 0;
    }
    fileloc after;
    wex_deref(ctx, &after);
    c->cursor = after;
    // a later stream that cannot be opened ends the contents there
    s->up = wex_istr_open(ctx, 0);
    if (s->up == NULL)
    {
        c->state = 3;
        return 0;
    }
    s->objid = s->up->objid;
    return 1;
}

// Joins the streams with a newline between them, so that tokens at the seam do not run together:
// "ab" and "cd" read as "ab\ncd". With markers on, ample calls give "ab", then -1, then "\ncd",
// then 0.
static int contents_fill(wex_istr *s, pdc_byte *buf, int n)
{
    contents_state *c = (contents_state *)s->st;
    if (n == 0 || c->state == 3)
        return 0;
    if (c->state == 1)
    {
        c->state = 2;
        return -1;
    }
    int done = 0;
    if (c->state == 2)
    {
        c->state = 0;
        buf[done++] = '\n';
        if (n == 1)
            return 1;
    }
    for (;;)
    {
        while (done < n && s->up != NULL)
        {
            int r = wex_istr_read(s->up, buf + done, n - done);
            if (r <= 0)
                break;
            done += r;
        }
        // Returns as soon as the buffer is full, so the next stream is opened only when more data
        // are asked for. Without a valid cursor there is one stream only, and its end is the end
        // of the contents.
        if (done == n || !wex_fileloc_valid(&c->cursor))
            return done;
        if (!contents_next(s, c))
            return done;
        if (c->markers)
        {
            if (done > 0)
            {
                // Bytes already copied must be returned first, so the marker waits for the next
                // call.
                c->state = 1;
                return done;
            }
            // Nothing was copied in this call, so the marker can go out now; the newline follows
            // with the next call.
            c->state = 2;
            return -1;
        }
        buf[done++] = '\n';
        if (done == n)
            return done;
    }
}

// A scan stops at the size limit of stream requests, so that a bomb costs no more time; the
// forms and patterns it enters count toward the same limit, so a bomb there does not either.
static int contents_scan_fill(wex_istr *s, pdc_byte *buf, int n)
{
    int got = contents_fill(s, buf, n);
    wex_context *ctx = s->ctx;
    // Ends and markers are not counted, only decoded bytes.
    if (got > 0 && (ctx->scan_used += (uint64_t)got) > ctx->scan_max)
        wex_error(s->ctx, 4204, "pdp_istr", "decoded data exceeds the size limit");
    return got;
}

// 1 when every stream of the contents at the reader position can be decoded.
static int contents_decodable(wex_context *ctx)
{
    if (wex_tok_type(ctx) == wex_t_dict_open)
        return wex_stream_filters_supported(ctx);
    wex_next_token(ctx);
    while (!wex_at_array_end(ctx))
    {
        if (wex_tok_type(ctx) != wex_t_ref)
            wex_token_error(ctx, wex_t_ref);
        fileloc after;
        wex_deref(ctx, &after);
        // An element that is not a dictionary does not make the contents undecodable;
        // contents_next ends the data there.
        int ok = wex_tok_type(ctx) != wex_t_dict_open || wex_stream_filters_supported(ctx);
        wex_set_fileloc(ctx, &after);
        if (!ok)
            return 0;
    }
    return 1;
}

// Opens page contents given as one stream or an array of them. Null means nothing to read: no
// location, null, an empty array, a first stream that cannot be opened, or an undecodable filter,
// and only the last sets undecodable. Flag 1 turns markers on, flag 2 counts the bytes against the
// scan limit.
wex_istr *wex_istr_contents(wex_context *ctx, const fileloc *loc, int *undecodable, int flags)
{
    pdc_core *pdc = ctx->pdc;
    if (undecodable != NULL)
        *undecodable = 0;
    if (!wex_fileloc_valid(loc))
        return NULL;
    wex_set_fileloc(ctx, loc);
    fileloc at;
    if (wex_tok_type(ctx) == wex_t_ref)
        wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) == wex_t_null)
        return NULL;
    wex_get_fileloc(ctx, &at);
    int single = wex_tok_type(ctx) == wex_t_dict_open;
    if (!single)
    {
        if (wex_tok_type(ctx) != wex_t_arr_open)
            wex_token_error(ctx, wex_t_arr_open);
        if (wex_next_token(ctx) == wex_t_arr_close)
            return NULL;
        wex_set_fileloc(ctx, &at);
    }
    if (!contents_decodable(ctx))
    {
        if (undecodable != NULL)
            *undecodable = 1;
        return NULL;
    }
    wex_istr *volatile s = wex_istr_alloc(ctx, "wex_istr_contents");
    s->kind = wex_kind_contents;
    s->fill = (flags & 2) != 0 ? contents_scan_fill : contents_fill;
    // Flag 2 alone starts a new count; together with flag 8, as in 10, the count goes on from the
    // enclosing scan.
    if ((flags & 10) == 2)
        ctx->scan_used = 0;
    s->close = contents_close;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        contents_state *c = (contents_state *)pdc_calloc(pdc, sizeof *c, "wex_istr_contents");
        s->st = c;
        c->markers = (flags & 1) != 0;
        wex_set_fileloc(ctx, &at);
        if (single)
            s->up = wex_istr_open(ctx, 0);
        else
        {
            // Steps over the opening bracket, so that the cursor names the first element.
            wex_next_token(ctx);
            wex_get_fileloc(ctx, &c->cursor);
            if (!contents_next(s, c))
                c->state = 3;
        }
        if (s->up != NULL)
            s->objid = s->up->objid;
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(s);
        pdc_rethrow(pdc);
    }
    if (s->up == NULL)
    {
        wex_istr_delete(s);
        return NULL;
    }
    return s;
}

// Returns 1 if the contents hold nothing but white space and comments, 0 if there is anything
// else, and -1 if they cannot be decoded. Missing contents count as blank. Markers are off, so the
// first result below 1 is the real end.
int wex_contents_blank(wex_context *ctx, const fileloc *loc)
{
    pdc_core *pdc = ctx->pdc;
    int undecodable = 0;
    wex_istr *s = wex_istr_contents(ctx, loc, &undecodable, 2);
    if (s == NULL)
        return undecodable ? -1 : 1;
    volatile int blank = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_byte buf[4096];
        // The comment state lives outside the read loop, as a comment may continue into the next
        // buffer.
        int got, comment = 0;
        while (blank && (got = wex_istr_read(s, buf, (int)sizeof buf)) > 0)
            for (int i = 0; i < got && blank; ++i)
            {
                int c = buf[i];
                if (comment)
                    comment = c != '\n' && c != '\r';
                else if (c == '%')
                    comment = 1;
                else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0)
                    blank = 0;
            }
    }
    // Placed before the error check so that the stream is released exactly once on both ways.
    wex_istr_delete(s);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return 0;
    }
    return blank;
}

// Adds up the stated /Length values without opening a stream, so the sum is of encoded sizes and
// unverified. Streams without a usable value add nothing: 100, none and 250 give 350. The reader
// is not put back.
uint64_t wex_contents_length(wex_context *ctx, const fileloc *loc)
{
    if (!wex_fileloc_valid(loc))
        return 0;
    wex_set_fileloc(ctx, loc);
    if (wex_tok_type(ctx) == wex_t_ref)
        wex_deref(ctx, NULL);
    int t = wex_tok_type(ctx);
    if (t == wex_t_null)
        return 0;
    if (t == wex_t_dict_open)
    {
        if (wex_dict_get(ctx, "Length") && wex_tok_type(ctx) == wex_t_integer && wex_tok_int64(ctx) >= 0)
            return (uint64_t)wex_tok_int64(ctx);
        return 0;
    }
    if (t != wex_t_arr_open)
        wex_token_error(ctx, wex_t_arr_open);
    uint64_t sum = 0;
    wex_next_token(ctx);
    while (!wex_at_array_end(ctx))
    {
        if (wex_tok_type(ctx) != wex_t_ref)
            wex_token_error(ctx, wex_t_ref);
        fileloc after;
        wex_deref(ctx, &after);
        if (wex_tok_type(ctx) == wex_t_dict_open && wex_dict_get(ctx, "Length") &&
            wex_tok_type(ctx) == wex_t_integer && wex_tok_int64(ctx) > 0)
            sum += (uint64_t)wex_tok_int64(ctx);
        wex_set_fileloc(ctx, &after);
    }
    return sum;
}

// Delivers the prefix first and then the contents; one call can cover the end of the one and the
// start of the other.
static int splice_fill(wex_istr *s, pdc_byte *buf, int n)
{
    contents_state *c = (contents_state *)s->st;
    int k = c->nprefix - c->prefix_done;
    if (k > n)
        k = n;
    if (k > 0)
    {
        memcpy(buf, c->prefix + c->prefix_done, (size_t)k);
        c->prefix_done += k;
    }
    // The prefix filled the request, so the contents are not touched yet.
    if (k == n)
        return k;
    int r = wex_istr_read(s->up, buf + k, n - k);
    if (r < 0)
        return k > 0 ? k : r;
    return k + r;
}

// Puts bytes in front of the page contents. If the contents give null, so does this, and the
// prefix is not delivered on its own.
wex_istr *wex_istr_splice_contents(wex_context *ctx, const pdc_byte *prefix, int nprefix,
                                   const fileloc *loc, int *undecodable, int flags)
{
    pdc_core *pdc = ctx->pdc;
    wex_istr *contents = wex_istr_contents(ctx, loc, undecodable, flags);
    if (contents == NULL)
        return NULL;
    wex_istr *volatile s = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        s = wex_istr_alloc(ctx, "wex_istr_splice_contents");
        s->kind = wex_kind_contents;
        // From here on the new stage owns the contents stream. Owner and close function are set
        // before the next allocation, so if that fails, deleting the outer stage releases both.
        s->up = contents;
        s->objid = contents->objid;
        s->fill = splice_fill;
        s->close = contents_close;
        contents_state *c = (contents_state *)pdc_calloc(pdc, sizeof *c, "wex_istr_splice_contents");
        s->st = c;
        c->prefix = prefix;
        c->nprefix = nprefix;
    }
    if (pdc_catch_intern(pdc))
    {
        // Without an outer stage nobody owns the contents stream yet, so it has to be deleted
        // directly.
        if (s != NULL)
            wex_istr_delete(s);
        else
            wex_istr_delete(contents);
        pdc_rethrow(pdc);
    }
    return s;
}
