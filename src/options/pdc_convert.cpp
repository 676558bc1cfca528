// The text converter: one routine through which every client text reaches the library's own
// forms (bytes, UTF-8, UTF-16 in host order, UTF-32), with escape sequences, character
// references, checks for page text and byte-order marks.
#include "options/pdc_convert.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "options/pdc_codepage.h"

// The job's flags are handed on to pdc_subst_escape_sequences and pdc_convert_byte_string as they
// are, so these bits must mean the same on both sides.
static_assert(PDC_CONV_WITHBOM == 0x4 && PDC_CONV_NOBOM == 0x8 && PDC_CONV_TMPALLOC == 0x20,
              "conversion flags shared with the string utilities");

// The order counts: pdc_try_codepages stops at the first entry that accepts the text, and with
// PDC_CONV_BYTESFALLBACK it starts at the last one. A new entry must go before "iso8859-1".
const char *const pdc_codepages[PDC_NUM_CODEPAGES] = {"cp932", "cp936",  "cp950",
                                                      "cp949", "pdfdoc", "iso8859-1"};

namespace
{

constexpr bool host_le = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// Inside a job, plain pdc_tf_utf16 means units in host order. The two explicit formats describe
// bytes that may still need swapping, and this constant tells which of them needs none.
constexpr int host_utf16 = host_le ? pdc_tf_utf16le : pdc_tf_utf16be;
constexpr pdc_utf16 bom_unit = 0xFEFF;

// Room after the contents of every buffer the converter owns: two zero units of UTF-32.
constexpr size_t tail = 4;

bool is_utf16_format(int fmt)
{
    return fmt == pdc_tf_utf16 || fmt == pdc_tf_utf16be || fmt == pdc_tf_utf16le;
}

const char *format_word(int fmt)
{
    const char *w = pdc_get_textformat(fmt);
    return w != nullptr ? w : "unknown";
}

// The working text of one conversion. It lives in the frame that opens the try level and is
// changed only through a pointer, so the handler sees what the stages left.
struct conv_job
{
    pdc_core *pdc;
    pdc_convert_record *conv;
    // Input encoding for bytes; null when there is none or when the record's callback does the
    // mapping. outev is its counterpart for reducing the result to bytes.
    pdc_encoding_vector *inev;
    pdc_encoding_vector *outev;
    int codepage;
    // The format the caller asked for. The result can differ from it, so the final format is taken
    // from fmt.
    int wanted;
    // Changes during the job: escapes are cleared once they are replaced, and the output steps
    // settle the byte-order-mark bits. PDC_CONV_TMPALLOC must stay as it is, because it decides
    // how blocks are freed.
    int flags;
    // PDC_GLYPHCHECK_NONE when there is no record, so a stage that finds PDC_GLYPHCHECK_REPLACE
    // here may use conv without testing it.
    int glyphcheck;
    int logg;
    pdc_bool verbose;
    // True with an input encoding or a record whose isbytes8 is 1. Unmarked text in an automatic
    // format is then read as bytes, otherwise as UTF-16.
    bool given_enc;

    pdc_byte *text; // the caller's text or an owned buffer
    size_t len;
    size_t cap; // bytes of the owned buffer; 0 while the text is the caller's
    int fmt;
    // Owned by the job from its allocation on, so a stage may return an error or be left by a
    // raise without freeing it: release_job does that.
    pdc_byte *spare; // the buffer a stage is filling
};
// A jump out of a stage runs no destructors, so the job must not have a member that needs one.
static_assert(std::is_trivially_destructible_v<conv_job>);

// The choice of allocator has to match new_spare and take_spare_fitted, which test the same flag.
void free_block(conv_job *job, void *mem)
{
    if (mem == nullptr)
        return;
    if (job->flags & PDC_CONV_TMPALLOC)
        pdc_free_tmp(job->pdc, mem);
    else
        pdc_free(job->pdc, mem);
}

// A buffer of `size` bytes plus the zeroed tail, held as the job's spare buffer.
pdc_byte *new_spare(conv_job *job, size_t size)
{
    pdc_core *pdc = job->pdc;
    // The tail is counted in bytes: four zero bytes, which make one zero unit of UTF-32 or two of
    // UTF-16. An earlier spare must have been taken or dropped by now, since its pointer is
    // overwritten.
    size_t n = pdc_add_size(pdc, size, tail, "pdc_convert_string");
    pdc_byte *buf;
    if (job->flags & PDC_CONV_TMPALLOC)
        buf = (pdc_byte *)pdc_malloc_tmp(pdc, n, "pdc_convert_string", nullptr, nullptr);
    else
        buf = (pdc_byte *)pdc_malloc(pdc, n, "pdc_convert_string");
    // while an error is being handled a failed allocation returns no memory instead of
    // raising: leave through the conversion's own try level all the same
    if (buf == nullptr)
    {
        pdc_rethrow(pdc);
        return nullptr;
    }
    // Only the tail is cleared; the contents stay undefined until the stage fills them.
    memset(buf + size, 0, tail);
    job->spare = buf;
    return buf;
}

// The spare buffer of `size` bytes becomes the text.
void take_spare(conv_job *job, size_t len, size_t size)
{
    // The previous text is freed only if the job owns it. The stage must have finished reading it,
    // because pointers into it are invalid from here on.
    if (job->cap != 0)
        free_block(job, job->text);
    job->text = job->spare;
    // With the tail included, cap is at least 4 even for an empty text, so a cap of 0 reliably
    // means that the text belongs to the caller.
    job->cap = size + tail;
    job->len = len;
    // Without this, release_job would free the same block twice, once as spare and once as text.
    job->spare = nullptr;
}

// As take_spare, for a spare buffer sized for the worst case: one much larger than its
// contents is cut down first.
void take_spare_fitted(conv_job *job, size_t len, size_t size)
{
    // 100 CJK characters in UTF-8 are 300 bytes and get 600 bytes of room for UTF-16, but fill
    // 200, so the block shrinks to 204. len must not exceed size, or the unsigned difference
    // wraps.
    if (size - len > 64)
    {
        const char *caller = "pdc_convert_string";
        if (job->flags & PDC_CONV_TMPALLOC)
            job->spare = (pdc_byte *)pdc_realloc_tmp(job->pdc, job->spare, len + tail, caller);
        else
            job->spare = (pdc_byte *)pdc_realloc(job->pdc, job->spare, len + tail, caller);
        size = len;
    }
    take_spare(job, len, size);
    // new_spare cleared the tail behind the full size, not behind the contents, so the end is
    // marked again.
    memset(job->text + len, 0, tail);
}

void drop_spare(conv_job *job)
{
    free_block(job, job->spare);
    job->spare = nullptr;
}

// Frees what the job still owns, whether it ended with an error code or a raise. The caller's text
// is left alone, and the cleared fields make a second call harmless.
void release_job(conv_job *job)
{
    drop_spare(job);
    if (job->cap != 0)
        free_block(job, job->text);
    job->text = nullptr;
    job->cap = 0;
}

// Makes the text an owned buffer that stages may rewrite in place.
void make_owned(conv_job *job)
{
    // Costs nothing once the text is owned, so each stage that writes calls it. After a copy,
    // pointers taken from job->text earlier still refer to the caller's bytes.
    if (job->cap != 0)
        return;
    pdc_byte *buf = new_spare(job, job->len);
    // An empty text may come with a null pointer, which memcpy must not get.
    if (job->len > 0)
        memcpy(buf, job->text, job->len);
    take_spare(job, job->len, job->len);
}

// The text must be aligned for 16-bit access. detect_format sees to that, so code that runs before
// its end uses get_unit instead.
pdc_utf16 *units_of(conv_job *job)
{
    return reinterpret_cast<pdc_utf16 *>(job->text);
}

// 16-bit units read from bytes that need not be aligned.
pdc_utf16 get_unit(const pdc_byte *p)
{
    pdc_utf16 u;
    memcpy(&u, p, 2);
    return u;
}

// Source and destination may be the same, because one byte of each pair is saved before it is
// overwritten. A last odd byte is not touched.
void swap16(const pdc_byte *src, pdc_byte *dst, size_t nbytes)
{
    for (size_t i = 0; i + 1 < nbytes; i += 2)
    {
        pdc_byte a = src[i];
        dst[i] = src[i + 1];
        dst[i + 1] = a;
    }
}

void swap32(pdc_byte *p, size_t nbytes)
{
    for (size_t i = 0; i + 3 < nbytes; i += 4)
    {
        pdc_byte a = p[i], b = p[i + 1];
        p[i] = p[i + 3];
        p[i + 1] = p[i + 2];
        p[i + 2] = b;
        p[i + 3] = a;
    }
}

// Only stores the message. The stages return 0 for success, the error number, or -1 when a
// function they called has reported the failure; pdc_convert_string decides whether to raise.
int record(pdc_core *pdc, int errnum, const char *p1, const char *p2)
{
    pdc_set_errmsg(pdc, errnum, p1, p2, nullptr, nullptr);
    return errnum;
}

// The printable form of at most 16 characters from the "&" of a reference without ";".
// Units outside ASCII are shown as "?" so that the message stays plain text.
const char *charref_rest(pdc_core *pdc, const pdc_byte *text, size_t len, int unitsize)
{
    // 16 characters and the terminator. len counts units, not bytes, which is why the offset
    // doubles for 16-bit text.
    char buf[17];
    size_t n = len < 16 ? len : 16;
    for (size_t i = 0; i < n; ++i)
    {
        unsigned u = unitsize == 2 ? get_unit(text + 2 * i) : text[i];
        buf[i] = u < 0x80 && u != 0 ? (char)u : '?';
    }
    buf[n] = 0;
    const char *printable = pdc_strprint(pdc, buf, (int)n, 0, strform_readable);
    return pdc_errprintf(pdc, "%.*s", 64, printable);
}

// After an "&" no more units than this are looked at: a longer run of reference characters
// can be no valid reference, whatever follows it. The stages also remember how far the units
// are known to be reference characters, so that the "&"s of one run ("&" is one of them)
// are not scanned again each: the scans of a text take time linear in its length.
constexpr int charref_lookahead = PDC_CHARREF_MAXLEN - 1;

// A run of reference characters that reached the look-ahead: error 1520 with its first
// characters, the way pdc_resolve_charref reports a reference that is too long.
int charref_too_long(pdc_core *pdc, const pdc_byte *text, int unitsize)
{
    // Needs charref_lookahead readable units at text. The callers come here only after scanning
    // that many without finding the end of the run.
    char buf[PDC_CHARREF_MAXLEN];
    for (int k = 0; k < charref_lookahead; ++k)
        buf[k] = (char)((unitsize == 2 ? get_unit(text + 2 * (size_t)k) : text[k]) & 0xFF);
    buf[charref_lookahead] = 0;
    return record(pdc, 1520, buf, nullptr);
}

void log_escapes(conv_job *job)
{
    if (job->logg >= 3)
        pdc_logg(job->pdc, "\t\t\tbackslash substitution...\n");
}

// Replaces the escape sequences of the text in place; -1 when they are bad.
int subst_escapes(conv_job *job)
{
    log_escapes(job);
    // The replacement works in place, so it must not see the caller's bytes.
    make_owned(job);
    if (job->len > (size_t)INT_MAX)
        return record(job->pdc, 1502, nullptr, nullptr);
    int r = pdc_subst_escape_sequences(job->pdc, (char *)job->text, (int)job->len, job->fmt,
                                       job->flags & ~PDC_CONV_SWAPPED, 0, nullptr, job->verbose);
    if (r < 0)
        return -1;
    job->len = (size_t)r;
    // Two passes can ask for the substitution, detect_format and convert_stages. The cleared flag
    // keeps the second from reading a backslash that the first one produced as a new escape.
    job->flags &= ~PDC_CONV_ESCAPESEQUENCE;
    return 0;
}

int replacement_of(const pdc_convert_record *conv)
{
    return conv != nullptr ? (conv->replacechar & 0xFFFF) : 0;
}

// ---- stages
// ---------------------------------------------------------------------------------------

// bytes2 and auto2 with a given encoding: UTF-16 whose units all fit a byte becomes bytes.
int reduce_bytes2(conv_job *job)
{
    if (job->len % 2 != 0)
        return record(job->pdc, 1500, nullptr, nullptr);
    size_t n = job->len / 2;
    // The whole text is checked before anything is written: a single unit such as 0x20AC keeps all
    // of it as UTF-16.
    for (size_t i = 0; i < n; ++i)
    {
        if (get_unit(job->text + 2 * i) > 0xFF)
        {
            job->fmt = pdc_tf_utf16;
            return 0;
        }
    }
    make_owned(job);
    // Works in place from the front: byte i is written from bytes 2i and 2i + 1, which are not
    // needed again. On a little-endian host 41 00 42 00 becomes 41 42.
    for (size_t i = 0; i < n; ++i)
        job->text[i] = (pdc_byte)get_unit(job->text + 2 * i);
    job->len = n;
    // bytes2 is settled as bytes, while auto2 goes on as auto, so detect_format still looks for a
    // byte-order mark in the reduced bytes.
    job->fmt = job->fmt == pdc_tf_bytes2 ? pdc_tf_bytes : pdc_tf_auto;
    return 0;
}

// Bytes of a code page become UTF-16.
int convert_codepage(conv_job *job)
{
    // One byte gives at most one unit of two bytes. detect_format calls this with at least one
    // byte, so the size is not 0, which pdc_convert_byte_string would take as a request for its
    // own buffer.
    size_t room = pdc_mul_size(job->pdc, job->len, 2, "pdc_convert_string");
    pdc_utf16 *out = (pdc_utf16 *)new_spare(job, room);
    size_t outlen = room;
    // A copy, because the function takes a pointer and could write through it.
    int cp = job->codepage;
    if (!pdc_convert_byte_string(job->pdc, "", &cp, job->conv, (const char *)job->text, job->len,
                                 &out, &outlen, job->flags & PDC_CONV_TMPALLOC))
        return -1;
    take_spare_fitted(job, outlen, room);
    job->fmt = pdc_tf_utf16;
    return 0;
}

// Glyph ids of the current font become Unicode; a pair may take the room of one id, so the
// units go into a new buffer.
int map_glyphids(conv_job *job)
{
    pdc_convert_record *conv = job->conv;
    size_t n = job->len / 2;
    // Two units for each id: three ids are 6 bytes of input and get 12 bytes of room, enough even
    // if each becomes a surrogate pair.
    pdc_utf16 *out =
        (pdc_utf16 *)new_spare(job, pdc_mul_size(job->pdc, job->len, 2, "pdc_convert_string"));
    const pdc_utf16 *in = units_of(job);
    size_t j = 0;
    for (size_t i = 0; i < n; ++i)
    {
        int uv = conv->glyphid2unicode(conv->context, in[i]);
        if (uv > 0)
        {
            // The function returns how many units it wrote, one or two, and j advances by that.
            j += (size_t)pdc_char32_to_char16(job->pdc, uv, out + j, pdc_true);
            continue;
        }
        switch (job->glyphcheck)
        {
        case PDC_GLYPHCHECK_ERROR:
            // The unfinished buffer stays in job->spare and is freed by release_job.
            return record(job->pdc, 1564, pdc_errprintf(job->pdc, "%d", in[i]), nullptr);
        case PDC_GLYPHCHECK_REPLACE:
            conv->errcount++;
            out[j++] = (pdc_utf16)conv->replacechar;
            break;
        case PDC_GLYPHCHECK_DROP:
            break;
        default:
            out[j++] = (pdc_utf16)uv;
        }
    }
    take_spare_fitted(job, 2 * j, job->len * 2);
    return 0;
}

// Resolved units go where the reference stood; they never take more room than it.
void put_units(pdc_core *pdc, pdc_utf16 *dst, size_t at, size_t limit, const pdc_utf16 *units,
               int n)
{
    // Guards the in-place rewriting: a result longer than its reference would overwrite units that
    // have not been read yet.
    PDC_ASSERT(pdc, at + (size_t)n <= limit);
    for (int k = 0; k < n; ++k)
        dst[at + (size_t)k] = units[k];
}

// UTF-16 text rewritten in place: language marks, page-text checks, character references.
int utf16_stage(conv_job *job)
{
    pdc_core *pdc = job->pdc;
    const int flags = job->flags;
    if (job->logg >= 3)
    {
        if (flags & PDC_CONV_CHARREF)
            pdc_logg(pdc, "\t\t\tUTF-16 character entity substitution\n");
        else
            pdc_logg(pdc, "\t\t\tUTF-16 escape sequences skipping\n");
    }
    // Glyph ids are not characters, so escape skipping, page-text checks and references do not
    // apply to them; the mapping is all this stage does then.
    if ((flags & PDC_CONV_GLYPHIDS) && job->conv != nullptr &&
        job->conv->glyphid2unicode != nullptr)
        return map_glyphids(job);
    make_owned(job);

    // The indexes are int because pdc_check_text_char and pdc_resolve_charref take them so.
    if (job->len / 2 > (size_t)INT_MAX)
        return record(pdc, 1502, nullptr, nullptr);
    pdc_utf16 *u = units_of(job);
    const int n = (int)(job->len / 2);
    int i = 0;
    // i reads and j writes in the same buffer. j never passes i, since each step writes at most as
    // many units as it consumes.
    int j = 0;
    int known = 0; // the units from i + 1 up to this are reference characters
    while (i < n)
    {
        int uv = u[i];
        if ((flags & PDC_CONV_SKIPESCAPE) && uv == 0x1B)
        {
            // Everything from one 0x1B to the next is left out, both included: 41 1B 28 42 1B 43
            // becomes 41 43. Without a second one the rest of the text goes.
            int k = i + 1;
            while (k < n && u[k] != 0x1B)
                ++k;
            i = k + 1;
            continue;
        }
        if (flags & PDC_CONV_CHARCHECK)
        {
            // For a surrogate pair the function writes the first unit at j and moves both indexes;
            // the second unit comes back as uv and is stored at the end of the loop.
            uv = pdc_check_text_char(pdc, u, &i, &j, n, job->conv);
            if (uv == -1)
            {
                // The result -1 has two meanings: in error mode the conversion fails, otherwise
                // the character is simply left out.
                if (job->glyphcheck == PDC_GLYPHCHECK_ERROR)
                    return -1;
                ++i;
                continue;
            }
        }
        if ((flags & PDC_CONV_CHARREF) && uv == '&')
        {
            // For "&amp;" at i = 0 the scan starts at 1 and stops at k = 4 on the ";", so the
            // reference is k - i + 1 = 5 units long. A run already scanned for an earlier "&" is
            // skipped through `known`.
            int k = known > i + 1 ? known : i + 1;
            while (k < n && k - i < charref_lookahead && pdc_is_charref_char(u[k]))
                ++k;
            known = k;
            if (k < n && u[k] == ';')
            {
                pdc_utf16 res[PDC_CHARREF_MAXUNITS];
                // A positive result is the number of units in res and -1 is an error. With any
                // other result the "&" is copied like an ordinary character and the loop goes on
                // right behind it.
                int r = pdc_resolve_charref(pdc, u + i, k - i + 1, 2, job->conv, res, pdc_false,
                                            job->verbose);
                if (r > 0)
                {
                    put_units(pdc, u, (size_t)j, (size_t)k + 1, res, r);
                    j += r;
                    i = k + 1;
                    continue;
                }
                if (r == -1)
                    return -1;
            }
            else if (job->glyphcheck == PDC_GLYPHCHECK_ERROR)
            {
                // The run can stop on a reference character only because the look-ahead is used
                // up; that is reported as too long, not as a missing ";".
                if (k < n && pdc_is_charref_char(u[k]))
                    return charref_too_long(pdc, job->text + 2 * (size_t)i, 2);
                return record(pdc, 1523,
                              charref_rest(pdc, job->text + 2 * (size_t)i, (size_t)(n - i), 2),
                              nullptr);
            }
        }
        u[j++] = (pdc_utf16)uv;
        ++i;
    }
    job->len = 2 * (size_t)j;
    // Removed units leave old contents behind the new end, so the text is terminated again.
    memset(job->text + job->len, 0, 2);
    return 0;
}

// The Unicode value of a byte, or 0 when it has none.
int byte_value(const conv_job *job, pdc_byte b)
{
    // Without a given encoding, a byte is its own Unicode value, as in ISO 8859-1. The input
    // encoding takes precedence over the record's callback.
    int uv = b;
    if (job->given_enc)
    {
        if (job->inev != nullptr)
            uv = job->inev->codes[b];
        else if (job->conv != nullptr && job->conv->code2unicode != nullptr)
            uv = job->conv->code2unicode(job->conv->context, b);
    }
    // a surrogate or a value beyond Unicode would make ill-formed text
    if (uv > PDC_UNICODE_MAX || (uv >= 0xD800 && uv <= 0xDFFF))
        uv = 0;
    return uv;
}

// Bytes become UTF-16 through the input encoding, with references and page-text checks.
int byte_stage(conv_job *job)
{
    pdc_core *pdc = job->pdc;
    const int flags = job->flags;
    pdc_convert_record *conv = job->conv;
    if (job->logg >= 3 && (flags & PDC_CONV_CHARREF))
        pdc_logg(pdc, "\t\t\tbyte character entity substitution\n");

    // a byte takes one unit, a pair only when the font's callback maps it
    const size_t len = job->len;
    const bool pairs =
        job->given_enc && job->inev == nullptr && conv != nullptr && conv->code2unicode != nullptr;
    // Ten bytes get 20 bytes of room, or 40 with the callback, where each byte may become a
    // surrogate pair.
    const size_t room = pdc_mul_size(pdc, len, pairs ? 4 : 2, "pdc_convert_string");
    pdc_utf16 *out = (pdc_utf16 *)new_spare(job, room);
    const size_t limit = room / 2;
    const pdc_byte *b = job->text;
    size_t j = 0;
    size_t i = 0;
    size_t known = 0; // the bytes from i + 1 up to this are reference characters
    // The short cut is limited to text that needs neither references nor checks, and to encodings
    // read from a table.
    if (!(flags & (PDC_CONV_CHARREF | PDC_CONV_CHARCHECK)) &&
        (job->inev != nullptr || !job->given_enc))
    {
        // plain table lookups up to the first byte that needs more
        if (job->inev != nullptr)
        {
            const pdc_ushort *codes = job->inev->codes;
            for (; i < len; ++i)
            {
                pdc_utf16 uv = codes[b[i]];
                // A missing value or a surrogate ends the short cut without being stored. The full
                // loop below resumes at the same byte and applies the glyph check to it.
                if (uv == 0 || (uv >= 0xD800 && uv <= 0xDFFF))
                    break;
                out[i] = uv;
            }
        }
        else
        {
            for (; i < len && b[i] != 0; ++i)
                out[i] = b[i];
        }
        // So far each byte gave exactly one unit, so both positions are equal.
        j = i;
    }
    for (; i < len; ++i)
    {
        int uv = byte_value(job, b[i]);
        if (uv >= 0x10000)
        {
            j += (size_t)pdc_char32_to_char16(pdc, uv, out + j, pdc_true);
            continue;
        }
        if (uv <= 0)
        {
            switch (job->glyphcheck)
            {
            case PDC_GLYPHCHECK_ERROR:
                return record(pdc, 1556, pdc_errprintf(pdc, "x%02X", b[i]),
                              job->inev != nullptr ? job->inev->apiname : "builtin");
            case PDC_GLYPHCHECK_REPLACE:
                conv->errcount++;
                uv = replacement_of(conv);
                break;
            case PDC_GLYPHCHECK_DROP:
                continue;
            default:
                break;
            }
        }
        if (flags & PDC_CONV_CHARCHECK)
        {
            // pdc_check_text_char works on an array and moves indexes. A one-unit copy keeps it
            // away from out and from the real positions i and j.
            pdc_utf16 one[2] = {(pdc_utf16)uv, 0};
            int ii = 0;
            int jj = 0;
            uv = pdc_check_text_char(pdc, one, &ii, &jj, 1, conv);
            if (uv == -1)
            {
                if (job->glyphcheck == PDC_GLYPHCHECK_ERROR)
                    return -1;
                continue;
            }
        }
        if ((flags & PDC_CONV_CHARREF) && uv == '&')
        {
            size_t k = known > i + 1 ? known : i + 1;
            // The run is tested on Unicode values, not on raw bytes, so references are also found
            // in encodings that place these characters elsewhere.
            while (k < len && k - i < (size_t)charref_lookahead &&
                   pdc_is_charref_char(byte_value(job, b[k])))
                ++k;
            known = k;
            const int last = k < len ? byte_value(job, b[k]) : 0; // the unit after the run
            // a reference worth resolving or reporting is collected as units ahead of the
            // written text
            const size_t m = j + (k - i);
            auto collect = [&]()
            {
                // The units land behind the written text only as scratch. If the reference is not
                // resolved, the "&" is stored at out[j] and the following characters overwrite the
                // rest.
                for (size_t t = 0; t <= k - i && t < (size_t)charref_lookahead; ++t)
                    out[j + t] = (pdc_utf16)byte_value(job, b[i + t]);
            };
            if (k < len && last == ';')
            {
                collect();
                // collect stops after charref_lookahead units, so for a run of just that length
                // the ";" is not among them and has to be set here.
                out[m] = ';';
                pdc_utf16 res[PDC_CHARREF_MAXUNITS];
                int r = pdc_resolve_charref(pdc, out + j, (int)(m - j + 1), 2, conv, res, pdc_false,
                                            job->verbose);
                if (r > 0)
                {
                    put_units(pdc, out, j, limit, res, r);
                    j += (size_t)r;
                    // The loop's own increment then steps over the ";", unlike in the other two
                    // stages, which go to k + 1 themselves.
                    i = k;
                    continue;
                }
                if (r == -1)
                    return -1;
            }
            else if (job->glyphcheck == PDC_GLYPHCHECK_ERROR)
            {
                if (k < len && pdc_is_charref_char(last))
                {
                    // charref_too_long reads units, while the input is bytes in some encoding, so
                    // the run is collected first.
                    collect();
                    return charref_too_long(pdc, (const pdc_byte *)(out + j), 2);
                }
                return record(pdc, 1523, charref_rest(pdc, b + i, len - i, 1), nullptr);
            }
        }
        out[j++] = (pdc_utf16)uv;
    }
    take_spare_fitted(job, 2 * j, room);
    job->fmt = pdc_tf_utf16;
    return 0;
}

// UTF-8 text with its references resolved in place.
int utf8_stage(conv_job *job)
{
    pdc_core *pdc = job->pdc;
    if (job->logg >= 3)
        pdc_logg(pdc, "\t\t\tUTF-8 character entity substitution\n");
    make_owned(job);
    pdc_byte *t = job->text;
    const size_t len = job->len;
    size_t i = 0;
    size_t j = 0;
    size_t known = 0; // the bytes from i + 1 up to this are reference characters
    while (i < len)
    {
        pdc_byte c = t[i];
        // Bytes of a multibyte UTF-8 sequence are 0x80 or above and cannot be mistaken for "&", so
        // they are copied one by one without decoding.
        if (c == '&')
        {
            size_t k = known > i + 1 ? known : i + 1;
            while (k < len && k - i < (size_t)charref_lookahead && pdc_is_charref_char(t[k]))
                ++k;
            known = k;
            if (k < len && t[k] == ';')
            {
                pdc_utf16 res[PDC_CHARREF_MAXUNITS];
                int r = pdc_resolve_charref(pdc, t + i, (int)(k - i + 1), 1, job->conv, res,
                                            pdc_false, job->verbose);
                if (r == -1)
                    return -1;
                if (r > 0)
                {
                    pdc_utf8 bytes[4 * PDC_CHARREF_MAXUNITS];
                    const pdc_utf16 *src = res;
                    pdc_utf8 *dst = bytes;
                    // The resolved units are UTF-16 and must be encoded again. If that fails, the
                    // reference stays in the text as it was written.
                    if (pdc_cvt_utf16_to_utf8(&src, res + r, &dst, bytes + sizeof bytes) ==
                        pdc_conversionOK)
                    {
                        size_t nb = (size_t)(dst - bytes);
                        // "&#65;" takes five bytes and gives one. A longer result than the
                        // reference would overwrite bytes not yet read, so it is not allowed.
                        PDC_ASSERT(pdc, j + nb <= k + 1);
                        memcpy(t + j, bytes, nb);
                        j += nb;
                        i = k + 1;
                        continue;
                    }
                }
            }
            else if (job->glyphcheck == PDC_GLYPHCHECK_ERROR)
            {
                if (k < len && pdc_is_charref_char(t[k]))
                    return charref_too_long(pdc, t + i, 1);
                return record(pdc, 1523, charref_rest(pdc, t + i, len - i, 1), nullptr);
            }
        }
        t[j++] = c;
        ++i;
    }
    if (j < len)
        t[j] = 0;
    job->len = j;
    return 0;
}

size_t unit_size(int fmt)
{
    return fmt == pdc_tf_utf32 ? 4 : is_utf16_format(fmt) ? 2 : 1;
}

// Bytes the conversion from `from` to `to` can produce at most for `len` input bytes.
size_t conversion_room(pdc_core *pdc, int from, int to, size_t len)
{
    const char *who = "pdc_convert_string";
    // The worst case is ASCII, where one byte grows to one unit of two or four bytes. Longer
    // sequences need no more room than that for each byte.
    if (from == pdc_tf_utf8)
        return pdc_mul_size(pdc, len, to == pdc_tf_utf32 ? 4 : 2, who);
    // One unit gives at most three bytes of UTF-8, and a surrogate pair gives four for its two
    // units, so 10 bytes of UTF-16 need at most 15.
    if (from == pdc_tf_utf16)
        return to == pdc_tf_utf32 ? pdc_mul_size(pdc, len, 2, who) : len / 2 * 3;
    return len; // UTF-32 never grows
}

// Runs one element converter over `len` bytes into `room` bytes.
template <typename S, typename T>
pdc_convers_result run_converter(pdc_convers_result (*cvt)(const S **, const S *, T **, T *),
                                 const pdc_byte *in, size_t len, pdc_byte *out, size_t room,
                                 size_t *outlen, const pdc_byte **stop)
{
    const S *src = reinterpret_cast<const S *>(in);
    T *dst = reinterpret_cast<T *>(out);
    // The converter moves src and dst itself: dst tells how much was written, and src marks where
    // it stopped when an element is bad.
    pdc_convers_result r = cvt(&src, src + len / sizeof(S), &dst, dst + room / sizeof(T));
    *outlen = sizeof(T) * (size_t)(dst - reinterpret_cast<T *>(out));
    *stop = reinterpret_cast<const pdc_byte *>(src);
    return r;
}

// UTF-8 to UTF-16 or UTF-32: runs of ASCII are widened here, the rest goes to the element
// converter a stretch of non-ASCII bytes at a time.
template <typename T>
pdc_convers_result widen_utf8(pdc_convers_result (*cvt)(const pdc_utf8 **, const pdc_utf8 *, T **,
                                                        T *),
                              const pdc_byte *in, size_t len, pdc_byte *out, size_t room,
                              size_t *outlen, const pdc_byte **stop)
{
    const pdc_utf8 *src = in;
    const pdc_utf8 *end = in + len;
    T *dst = reinterpret_cast<T *>(out);
    T *tend = dst + room / sizeof(T);
    pdc_convers_result r = pdc_conversionOK;
    while (src < end)
    {
        size_t n = (size_t)(end - src);
        // Limiting the run by input and output together lets the inner loop do with a single
        // bound.
        if ((size_t)(tend - dst) < n)
            n = (size_t)(tend - dst);
        size_t k = 0;
        while (k < n && src[k] < 0x80)
        {
            dst[k] = src[k];
            ++k;
        }
        src += k;
        dst += k;
        if (src == end)
            break;
        const pdc_utf8 *q = src;
        // For 61 C3 A9 62 the first byte is widened directly, the converter gets C3 A9, and the
        // next round widens 62. A sequence cut short by an ASCII byte ends at q, so the converter
        // sees it as incomplete.
        while (q < end && *q >= 0x80)
            ++q;
        if (q == src)
            q = src + 1; // no room for the ASCII byte: the converter says so
        r = cvt(&src, q, &dst, tend);
        if (r != pdc_conversionOK)
            break;
    }
    *outlen = sizeof(T) * (size_t)(dst - reinterpret_cast<T *>(out));
    *stop = src;
    return r;
}

// Converts between the three Unicode forms.
int unicode_stage(conv_job *job, int target)
{
    pdc_core *pdc = job->pdc;
    const size_t room = conversion_room(pdc, job->fmt, target, job->len);
    pdc_byte *out = new_spare(job, room);
    if (job->logg >= 3 && job->len > 0)
        pdc_logg(pdc, "\t\t\t%s -> %s conversion\n", format_word(job->fmt), format_word(target));

    const pdc_byte *stop = job->text;
    size_t outlen = 0;
    pdc_convers_result result;
    const pdc_byte *in = job->text;
    const size_t n = job->len;
    // Source and target are packed into one number for the switch, which works while the format
    // codes stay below 16. convert_stages calls this only when the two differ.
    switch (job->fmt * 16 + target)
    {
    case pdc_tf_utf8 * 16 + pdc_tf_utf16:
        result = widen_utf8(pdc_cvt_utf8_to_utf16, in, n, out, room, &outlen, &stop);
        break;
    case pdc_tf_utf8 * 16 + pdc_tf_utf32:
        result = widen_utf8(pdc_cvt_utf8_to_utf32, in, n, out, room, &outlen, &stop);
        break;
    case pdc_tf_utf16 * 16 + pdc_tf_utf8:
        result = run_converter(pdc_cvt_utf16_to_utf8, in, n, out, room, &outlen, &stop);
        break;
    case pdc_tf_utf16 * 16 + pdc_tf_utf32:
        result = run_converter(pdc_cvt_utf16_to_utf32, in, n, out, room, &outlen, &stop);
        break;
    case pdc_tf_utf32 * 16 + pdc_tf_utf8:
        result = run_converter(pdc_cvt_utf32_to_utf8, in, n, out, room, &outlen, &stop);
        break;
    default:
        result = run_converter(pdc_cvt_utf32_to_utf16, in, n, out, room, &outlen, &stop);
        break;
    }

    if (result == pdc_targetExhausted)
    {
        if (job->logg >= 3)
            pdc_logg(pdc, "\t\t\tUTF conversion error %d\n", (int)result);
        return record(pdc, 1502, nullptr, nullptr);
    }
    if (result != pdc_conversionOK)
    {
        if (job->logg >= 3)
            pdc_logg(pdc, "\t\t\tUTF conversion error %d\n", (int)result);
        // Fallbacks exist only for bad UTF-8; broken UTF-16 or UTF-32 ends the conversion at once.
        if (job->fmt != pdc_tf_utf8)
            return record(pdc, 1504, job->fmt == pdc_tf_utf16 ? "16" : "32", nullptr);

        const int flags = job->flags;
        // The message is prepared first, so that it is there if no fallback is allowed.
        pdc_set_utf8_errmsg(pdc, (const char *)job->text, (const char *)stop,
                            (const char *)job->text + job->len);
        if (!(flags & (PDC_CONV_INFLATE | PDC_CONV_TRYCODEPAGES | PDC_CONV_BYTESFALLBACK)))
            return -1;
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        if (job->len > (size_t)INT_MAX || room > (size_t)INT_MAX)
            return record(pdc, 1502, nullptr, nullptr);
        // Holds the size of out when pdc_try_codepages is called and the bytes written afterwards;
        // 0 means that no code page accepted the text.
        int got = 0;
        if (flags & (PDC_CONV_TRYCODEPAGES | PDC_CONV_BYTESFALLBACK))
        {
            got = (int)room;
            pdc_try_codepages(pdc, job->text, (int)job->len, out, &got, target, flags);
        }
        // Inflating comes last, after the code pages have failed or were not asked for. Each byte
        // becomes one unit, so five bytes give 10 bytes of UTF-16 or 20 of UTF-32, which is
        // exactly the room reserved.
        if (got == 0 && (flags & PDC_CONV_INFLATE))
        {
            if (job->logg >= 3)
                pdc_logg(pdc, "\t\t\tWrong UTF-8 string will be inflated to UTF-%s\n",
                         pdc_get_utfformat(target));
            pdc_inflate_ascii((const char *)job->text, (int)job->len, (char *)out, target);
            got = (int)(job->len * unit_size(target));
        }
        if (got == 0)
            return -1;
        outlen = (size_t)got;
    }

    take_spare_fitted(job, outlen, room);
    memset(job->text + outlen, 0, tail);
    job->fmt = target;
    return 0;
}

// UTF-8 that is not well formed, delivered as UTF-8 after all.
int repair_utf8(conv_job *job)
{
    const int flags = job->flags;
    if (flags & PDC_CONV_BYTESFALLBACK)
    {
        // The text stays as it is and only its label changes. It goes out as bytes although UTF-8
        // was asked for, so the caller has to look at *oututf.
        job->fmt = pdc_tf_bytes;
        return 0;
    }
    if (!(flags & (PDC_CONV_TRYCODEPAGES | PDC_CONV_INFLATE)))
        return -1;
    int tryflags = flags;
    // With PDC_CONV_INFLATE alone, the search is narrowed to the last code page of the list.
    if (!(flags & PDC_CONV_TRYCODEPAGES))
        tryflags |= PDC_CONV_BYTESFALLBACK;
    // A byte of a code page gives at most one unit, and a unit at most three bytes of UTF-8. The
    // same buffer also holds the UTF-16 in between, which needs less.
    size_t room = pdc_mul_size(job->pdc, job->len, 3, "pdc_convert_string");
    if (room > (size_t)INT_MAX)
        return record(job->pdc, 1502, nullptr, nullptr);
    pdc_byte *out = new_spare(job, room);
    int got = (int)room;
    pdc_try_codepages(job->pdc, job->text, (int)job->len, out, &got, pdc_tf_utf8, tryflags);
    if (got == 0)
        return -1;
    take_spare_fitted(job, (size_t)got, room);
    return 0;
}

// UTF-16 reduced to bytes, through the output encoding when there is one. Leaves the text as
// it is when some unit has no byte.
int reduce_to_bytes(conv_job *job)
{
    pdc_core *pdc = job->pdc;
    pdc_convert_record *conv = job->conv;
    if (job->logg >= 3)
        pdc_logg(pdc, "\t\t\ttry to reduce UTF-16 to bytes\n");
    const pdc_utf16 *u = units_of(job);
    const size_t n = job->len / 2;
    // A leading mark in either byte order has no place in a byte string and is skipped.
    size_t first = n > 0 && (u[0] == bom_unit || u[0] == 0xFFFE) ? 1 : 0;
    pdc_byte *out = new_spare(job, n);
    size_t j = 0;
    // The glyph check applies only when bytes were asked for. For PDC_CONV_TRY8BIT, one unit
    // without a byte just means that the text stays UTF-16.
    const bool bytes_wanted = job->wanted == pdc_tf_bytes;
    for (size_t i = first; i < n; ++i)
    {
        int code = u[i];
        if (job->outev == nullptr)
        {
            // Without an output encoding the units up to 0xFF are their own bytes. U+20AC has
            // none, so that text is returned as UTF-16 even if bytes were wanted.
            if (code > 0xFF)
                code = -1;
        }
        else if (code != 0)
        {
            code = pdc_get_encoding_bytecode(pdc, job->outev, u[i]);
            if (code < 0 && bytes_wanted)
            {
                if (job->glyphcheck == PDC_GLYPHCHECK_ERROR)
                    return record(pdc, 1554, pdc_errprintf(pdc, "%04X", u[i]), job->outev->apiname);
                if (job->glyphcheck == PDC_GLYPHCHECK_DROP)
                    continue;
                if (job->glyphcheck == PDC_GLYPHCHECK_REPLACE && conv != nullptr)
                {
                    code = replacement_of(conv);
                    conv->errcount++;
                    // A replacement character that does not fit a byte cannot stand in either, and
                    // the reduction is given up below.
                    if (code > 0xFF)
                        code = -1;
                }
                else
                {
                    code = 0;
                }
            }
        }
        if (code < 0)
        {
            // The attempt is dropped but is no error: fmt and text are unchanged and the UTF-16
            // output step follows.
            drop_spare(job);
            return 0;
        }
        out[j++] = (pdc_byte)code;
    }
    take_spare(job, j, n);
    job->fmt = pdc_tf_bytes;
    return 0;
}

bool all_ascii(const pdc_byte *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        if (p[i] >= 0x80)
            return false;
    }
    return true;
}

void utf8_output(conv_job *job)
{
    static const pdc_byte mark[3] = {0xEF, 0xBB, 0xBF};
    int &flags = job->flags;
    const bool hasbom = job->len >= 3 && memcmp(job->text, mark, 3) == 0;
    if (flags & PDC_CONV_TRY7BIT)
    {
        if (hasbom && job->logg >= 3)
            pdc_logg(job->pdc, "\t\t\ttry to reduce UTF-8 to 7-bit\n");
        size_t skip = hasbom ? 3 : 0;
        if (all_ascii(job->text + skip, job->len - skip))
        {
            job->fmt = pdc_tf_bytes;
            // Text that turns out to be pure ASCII is labelled as bytes. The flags are turned so
            // that an existing mark is cut off below and none is added.
            flags = (flags | PDC_CONV_NOBOM) & ~PDC_CONV_WITHBOM;
        }
    }
    else if (hasbom && (flags & PDC_CONV_AUTOBOM))
    {
        flags |= PDC_CONV_WITHBOM;
    }
    // Adding a mark wins when both flags are set.
    if (flags & PDC_CONV_WITHBOM)
        flags &= ~PDC_CONV_NOBOM;

    if (job->cap != 0 && !(flags & (PDC_CONV_WITHBOM | PDC_CONV_NOBOM)))
        return;
    // A text that already has its mark does not get a second one.
    const bool add = (flags & PDC_CONV_WITHBOM) && !hasbom;
    const size_t skip = (flags & PDC_CONV_NOBOM) && hasbom ? 3 : 0;
    // Ten bytes with a mark become 7 when it is removed, and seven without one become 10 when it
    // is added.
    const size_t newlen = job->len - skip + (add ? 3 : 0);
    pdc_byte *out = new_spare(job, newlen);
    pdc_byte *p = out;
    if (add)
    {
        memcpy(p, mark, 3);
        p += 3;
    }
    memcpy(p, job->text + skip, job->len - skip);
    take_spare(job, newlen, newlen);
}

void utf16_output(conv_job *job)
{
    int &flags = job->flags;
    const pdc_byte *t = job->text;
    const bool hasbom =
        job->len >= 2 && ((t[0] == 0xFE && t[1] == 0xFF) || (t[0] == 0xFF && t[1] == 0xFE));
    if (hasbom && (flags & PDC_CONV_AUTOBOM))
        flags |= PDC_CONV_WITHBOM;
    if (flags & PDC_CONV_WITHBOM)
        flags &= ~PDC_CONV_NOBOM;

    // Text still in host order is brought into the requested byte order only here, after all
    // stages that read units are done.
    int outfmt = job->fmt;
    if (job->fmt == pdc_tf_utf16 &&
        (job->wanted == pdc_tf_utf16be || job->wanted == pdc_tf_utf16le))
        outfmt = job->wanted;
    if (job->cap != 0 && outfmt == job->fmt && !(flags & (PDC_CONV_WITHBOM | PDC_CONV_NOBOM)))
        return;

    const bool add = (flags & PDC_CONV_WITHBOM) && !hasbom;
    const size_t skip = (flags & PDC_CONV_NOBOM) && hasbom ? 2 : 0;
    const size_t body = job->len - skip;
    const size_t newlen = body + (add ? 2 : 0);
    pdc_byte *out = new_spare(job, newlen);
    pdc_byte *p = out;
    // Plain UTF-16 gets the mark of the host, matching its units.
    const int order = outfmt == pdc_tf_utf16 ? host_utf16 : outfmt;
    if (add)
    {
        // A new mark is written in its final order, so only the body behind it is swapped. An
        // existing mark is part of the body and turns with it.
        p[0] = order == pdc_tf_utf16be ? 0xFE : 0xFF;
        p[1] = order == pdc_tf_utf16be ? 0xFF : 0xFE;
        p += 2;
    }
    const bool swap = job->fmt == pdc_tf_utf16 && outfmt != pdc_tf_utf16 && outfmt != host_utf16;
    if (swap)
        swap16(job->text + skip, p, body);
    else
        memcpy(p, job->text + skip, body);
    take_spare(job, newlen, newlen);
    job->fmt = outfmt;
}

void log_start(conv_job *job, int inutf, const pdc_byte *text, int len)
{
    pdc_core *pdc = job->pdc;
    const int flags = job->flags;
    const char *kind = (flags & PDC_CONV_TEXT)        ? "text "
                       : (flags & PDC_CONV_HYPERTEXT) ? "hypertext "
                       : (flags & PDC_CONV_NAME)      ? "name "
                                                      : "";
    // The longest label, "converting hypertext string", has 27 characters.
    char label[32];
    snprintf(label, sizeof label, "converting %sstring", kind);
    pdc_logg_convstring(pdc, flags, label, inutf, text, len);
    pdc_logg(pdc, "\t\t\tparameter: format=%s, encoding=%s, codepage=%d", format_word(inutf),
             job->inev != nullptr ? job->inev->apiname : "none", job->codepage);
    if (flags & PDC_CONV_ESCAPESEQUENCE)
        pdc_logg(pdc, ", escapesequ");
    if (flags & PDC_CONV_CHARREF)
        pdc_logg(pdc, ", charref");
    pdc_logg(pdc, ", outformat=%s, outencoding=%s", format_word(job->wanted),
             job->outev != nullptr ? job->outev->apiname : "none");
    static const struct
    {
        int flag;
        const char *word;
    } names[] = {{PDC_CONV_TRY7BIT, ", try7bit"},
                 {PDC_CONV_TRY8BIT, ", try8bit"},
                 {PDC_CONV_WITHBOM, ", withbom"},
                 {PDC_CONV_NOBOM, ", nobom"},
                 {PDC_CONV_AUTOBOM, ", autobom"}};
    for (const auto &n : names)
    {
        if (flags & n.flag)
            pdc_logg(pdc, "%s", n.word);
    }
    pdc_logg(pdc, "\n");
}

// Detects the format of the input and brings UTF-16 and UTF-32 into host order.
int detect_format(conv_job *job)
{
    pdc_core *pdc = job->pdc;
    int r = 0;
    if (job->fmt == pdc_tf_auto2 && !job->given_enc)
        job->fmt = pdc_tf_utf16;
    else if (job->fmt == pdc_tf_bytes2 || job->fmt == pdc_tf_auto2)
        r = reduce_bytes2(job);
    if (r != 0)
        return r;

    // Code-page bytes become UTF-16 before anything else, so escapes and references in them are
    // handled as units later.
    if (job->fmt == pdc_tf_bytes && job->codepage >= 1 && job->len >= 1)
    {
        r = convert_codepage(job);
        if (r != 0)
            return r;
    }

    const pdc_byte *t = job->text;
    // Taken before the escapes are replaced: it decides whether the text may be treated as bytes
    // in that pass at all.
    const bool utf16_mark =
        job->len >= 2 && ((t[0] == 0xFE && t[1] == 0xFF) || (t[0] == 0xFF && t[1] == 0xFE));
    if (job->fmt == pdc_tf_auto)
    {
        // UTF-16 keeps its escapes for the pass that reads it as units
        if ((job->flags & PDC_CONV_ESCAPESEQUENCE) && job->len > 0 && !utf16_mark)
        {
            // Escapes are replaced before the tests below, so a mark that only results from them
            // is recognised too.
            r = subst_escapes(job);
            if (r != 0)
                return r;
            // The replacement works on an owned buffer, so the old pointer may show the text
            // before the change.
            t = job->text;
        }
        if (job->len >= 3 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF)
            job->fmt = pdc_tf_utf8;
        else if (job->len >= 2 && t[0] == 0xFE && t[1] == 0xFF)
            job->fmt = pdc_tf_utf16be;
        else if (job->len >= 2 && t[0] == 0xFF && t[1] == 0xFE)
            job->fmt = pdc_tf_utf16le;
        else
            job->fmt = job->given_enc ? pdc_tf_bytes : pdc_tf_utf16;
    }
    else if (job->fmt == pdc_tf_utf16 && job->len >= 2)
    {
        // The mark decides the byte order and stays in the text. UTF-16 without one is taken to be
        // in host order.
        if (t[0] == 0xFE && t[1] == 0xFF)
            job->fmt = pdc_tf_utf16be;
        else if (t[0] == 0xFF && t[1] == 0xFE)
            job->fmt = pdc_tf_utf16le;
    }
    if (job->logg >= 3)
        pdc_logg(pdc, "\t\t\tdetected format: %s\n", format_word(job->fmt));

    if (is_utf16_format(job->fmt))
    {
        if (job->len % 2 != 0)
        {
            // An odd length is accepted when the extra byte is zero, as from a terminator counted
            // by mistake: 5 bytes ending in 00 are treated as 4.
            if (job->text[job->len - 1] != 0)
                return record(pdc, 1500, nullptr, nullptr);
            job->len--;
        }
        const int relabel = PDC_CONV_CHARREF | PDC_CONV_TRY8BIT | PDC_CONV_CHARCHECK |
                            PDC_CONV_GLYPHIDS | PDC_CONV_ESCAPESEQUENCE | PDC_CONV_SKIPESCAPE;
        // Text that already has the requested byte order and needs no stage working on units
        // passes through unswapped. Each flag that convert_stages tests for such a stage must be
        // part of relabel, or the stage would be skipped.
        if (job->fmt != pdc_tf_utf16 && (job->fmt != job->wanted || (job->flags & relabel)))
        {
            if (job->fmt != host_utf16)
            {
                if (job->cap == 0)
                {
                    // The caller's bytes must not change, so the first swap goes into a new
                    // buffer; an owned text is swapped where it is.
                    pdc_byte *out = new_spare(job, job->len);
                    swap16(job->text, out, job->len);
                    take_spare(job, job->len, job->len);
                }
                else
                {
                    swap16(job->text, job->text, job->len);
                }
            }
            job->fmt = pdc_tf_utf16;
        }
    }
    else if (job->fmt == pdc_tf_utf32)
    {
        if (job->len % 4 != 0)
            return record(pdc, 1503, nullptr, nullptr);
        static const pdc_byte other_bom[4] = {host_le ? 0x00 : 0xFF, host_le ? 0x00 : 0xFE,
                                              host_le ? 0xFE : 0x00, host_le ? 0xFF : 0x00};
        // UTF-32 is swapped only if it starts with the mark of the other order, which on a
        // little-endian host is 00 00 FE FF. Without a mark, host order is assumed.
        if (job->len >= 4 && memcmp(job->text, other_bom, 4) == 0)
        {
            make_owned(job);
            swap32(job->text, job->len);
        }
    }

    // units are read in place from here on
    if (job->cap == 0 && unit_size(job->fmt) > 1 &&
        reinterpret_cast<uintptr_t>(job->text) % unit_size(job->fmt) != 0)
        make_owned(job);
    return 0;
}

int convert_stages(conv_job *job)
{
    pdc_core *pdc = job->pdc;
    int r;

    r = detect_format(job);
    if (r != 0)
        return r;

    // escapes are read as bytes or 16-bit units; UTF-32 text keeps its backslashes
    if ((job->flags & PDC_CONV_ESCAPESEQUENCE) && job->len > 0 && job->fmt != pdc_tf_utf32)
    {
        // Reached by texts whose escapes detect_format did not replace, for example UTF-16 with a
        // mark, now in host order.
        r = subst_escapes(job);
        if (r != 0)
            return r;
    }

    const int flags = job->flags;
    if (job->fmt == pdc_tf_utf16 &&
        (flags & (PDC_CONV_CHARREF | PDC_CONV_CHARCHECK | PDC_CONV_GLYPHIDS | PDC_CONV_SKIPESCAPE)))
    {
        r = utf16_stage(job);
        if (r != 0)
            return r;
    }
    // Bytes pass through untouched when bytes are wanted, input and output encoding are the same,
    // and no references or checks are asked for. Otherwise they go through UTF-16, and
    // reduce_to_bytes brings them back if needed.
    if (job->fmt == pdc_tf_bytes &&
        (job->wanted != pdc_tf_bytes || (flags & (PDC_CONV_CHARREF | PDC_CONV_CHARCHECK)) ||
         job->inev != job->outev))
    {
        r = byte_stage(job);
        if (r != 0)
            return r;
    }
    if (job->fmt == pdc_tf_utf8 && (flags & PDC_CONV_CHARREF))
    {
        r = utf8_stage(job);
        if (r != 0)
            return r;
    }

    int target = job->wanted;
    if (target == pdc_tf_utf16be || target == pdc_tf_utf16le)
        target = pdc_tf_utf16;
    // reduce_to_bytes reads UTF-16, so UTF-8 is widened first. Other Unicode forms keep their
    // format at this point.
    if (target == pdc_tf_bytes && job->fmt != pdc_tf_bytes)
        target = job->fmt == pdc_tf_utf8 ? pdc_tf_utf16 : job->fmt;
    const bool same = job->fmt == target || (is_utf16_format(job->fmt) && target == pdc_tf_utf16);
    if (!same)
    {
        r = unicode_stage(job, target);
        if (r != 0)
            return r;
    }
    else if (job->fmt == pdc_tf_utf8 && job->len > 0 &&
             !pdc_check_utf8(pdc, (const char *)job->text, job->len, nullptr))
    {
        // Even without a change of format UTF-8 is validated, so broken input is not handed out as
        // UTF-8 unnoticed.
        r = repair_utf8(job);
        if (r != 0)
            return r;
    }

    if (job->fmt == pdc_tf_utf16 &&
        (job->wanted == pdc_tf_bytes || (job->flags & PDC_CONV_TRY8BIT)))
    {
        r = reduce_to_bytes(job);
        if (r != 0)
            return r;
    }

    if (job->fmt == pdc_tf_utf8)
        utf8_output(job);
    else if (is_utf16_format(job->fmt))
        utf16_output(job);

    // If no step has copied the text it is still the caller's, but the result must be a block that
    // the caller can free.
    make_owned(job);
    if (job->len > (size_t)INT_MAX)
        return record(pdc, 1502, nullptr, nullptr);
    // Stages that shorten the text in place leave old bytes behind its end; the buffer always has
    // these four bytes beyond len.
    memset(job->text + job->len, 0, tail);

    if (job->logg >= 3)
    {
        pdc_logg(pdc, "\t\t\toutput format: %s\n", format_word(job->fmt));
        if (!(job->flags & PDC_CONV_TEXT))
        {
            const char *kind = (job->flags & PDC_CONV_HYPERTEXT) ? "hypertext "
                               : (job->flags & PDC_CONV_NAME)    ? "name "
                                                                 : "";
            char label[32];
            snprintf(label, sizeof label, "converted %sstring", kind);
            pdc_logg_convstring(pdc, job->flags, label, job->fmt, job->text, (int)job->len);
        }
    }
    return 0;
}

bool valid_input_format(int fmt)
{
    return fmt >= pdc_tf_auto && fmt <= pdc_tf_utf32 && fmt != 6;
}

bool valid_output_format(int fmt)
{
    return fmt == pdc_tf_bytes || fmt == pdc_tf_utf8 || fmt == pdc_tf_utf16 ||
           fmt == pdc_tf_utf16be || fmt == pdc_tf_utf16le || fmt == pdc_tf_utf32;
}

} // namespace

// Returns 0 and a new buffer that the caller frees, with pdc_free_tmp under PDC_CONV_TMPALLOC and
// pdc_free otherwise. On an error number *outstring stays null. *oututf goes in as the wanted
// format and comes back as the real one.
int pdc_convert_string(pdc_core *pdc, int inutf, int codepage, pdc_encoding_vector *inev,
                       pdc_convert_record *conv, const pdc_byte *instring, int inlen, int *oututf,
                       pdc_encoding_vector *outev, pdc_byte **outstring, int *outlen, int flags,
                       pdc_bool verbose)
{
    PDC_ASSERT(pdc, valid_input_format(inutf) && valid_output_format(*oututf) && inlen >= 0 &&
                        (instring != nullptr || inlen == 0));
    *outstring = nullptr;
    if (outlen != nullptr)
        *outlen = 0;

    // All zero at first: no owned text and no spare, so release_job works at whatever point a
    // stage fails.
    conv_job job{};
    job.pdc = pdc;
    job.conv = conv;
    job.inev = inev;
    job.outev = outev;
    job.codepage = codepage;
    job.wanted = *oututf;
    job.flags = flags;
    job.glyphcheck = conv != nullptr ? conv->glyphcheck : PDC_GLYPHCHECK_NONE;
    job.logg = (flags & PDC_CONV_NOLOG) ? 0 : pdc_logg_get_level(pdc, trc_convert);
    job.verbose = verbose;
    job.given_enc = inev != nullptr || (conv != nullptr && conv->isbytes8 == 1);
    // The const is removed only for the type of the field. The stages that write call make_owned
    // or test cap first.
    job.text = const_cast<pdc_byte *>(instring);
    job.len = (size_t)inlen;
    job.fmt = inutf;

    // The handler reaches the job through this pointer, whose value is still reliable after a jump
    // back to setjmp.
    conv_job *volatile pjob = &job;
    int errnum = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (job.logg >= 3)
            log_start(&job, inutf, instring, inlen);
        if (inlen == 0)
        {
            // Empty input also gets an owned, zeroed buffer and runs through the stages, so a
            // requested byte-order mark is still added.
            new_spare(&job, 0);
            take_spare(&job, 0, 0);
        }
        else if (flags & (PDC_CONV_COPYINPUT | PDC_CONV_ESCAPESEQUENCE | PDC_CONV_TMPALLOC))
        {
            make_owned(&job);
        }
        errnum = convert_stages(&job);
    }
    if (pdc_catch_intern(pdc))
    {
        release_job(pjob);
        pdc_rethrow(pdc);
        return -1;
    }
    if (errnum != 0)
    {
        // Released before the error is raised, because pdc_error does not come back here. Without
        // `verbose` the error stays recorded and its code is returned.
        release_job(&job);
        if (verbose)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return errnum;
    }
    *oututf = job.fmt;
    *outstring = job.text;
    if (outlen != nullptr)
        *outlen = (int)job.len;
    return 0;
}

namespace
{
bool forbidden_in_text(int uv)
{
    // Tab, line feed, carriage return and U+0085 are the control characters let through.
    // Surrogates are not listed, since pairs are joined before this test.
    return uv <= 0x08 || uv == 0x0B || uv == 0x0C || (uv >= 0x0E && uv <= 0x1F) ||
           (uv >= 0x7F && uv <= 0x84) || (uv >= 0x86 && uv <= 0x9F) ||
           (uv >= 0xFDD0 && uv <= 0xFDEF);
}
} // namespace

// Returns one unit for the caller to store at *outindex, or -1 if nothing is to be stored. In
// error mode -1 means failure, in the other modes a dropped character.
int pdc_check_text_char(pdc_core *pdc, pdc_utf16 *units, int *index, int *outindex, int nunits,
                        pdc_convert_record *conv)
{
    const int mode = conv != nullptr ? conv->glyphcheck : PDC_GLYPHCHECK_NONE;
    auto replace = [conv, mode]() -> int
    {
        // a replacement of U+0000 would end the text: the character is dropped instead
        int uv = replacement_of(conv);
        if (uv == 0)
            return -1;
        // Counted only in replace mode, although the other non-error modes substitute the
        // character as well.
        if (mode == PDC_GLYPHCHECK_REPLACE)
            conv->errcount++;
        return uv;
    };

    // a broken pair gives one replacement character, written by the caller
    int uv = pdc_char16_to_char32(pdc, units, index, nunits, pdc_false);
    if (uv == -1)
        return mode == PDC_GLYPHCHECK_ERROR ? -1 : replace();

    if (uv < 0x10000)
    {
        if (!forbidden_in_text(uv))
            return uv;
        if (mode == PDC_GLYPHCHECK_ERROR)
        {
            pdc_set_errmsg(pdc, 1509, pdc_errprintf(pdc, "%04X", (unsigned)uv), nullptr, nullptr,
                           nullptr);
            return -1;
        }
        // U+0000 is dropped in every mode but the error mode, even if there is a replacement
        // character.
        return uv == 0 ? -1 : replace();
    }
    // The mask ignores the lowest bit, so it finds the last two code points of each higher plane,
    // such as U+1FFFE and U+1FFFF.
    if ((uv & 0xFFFE) == 0xFFFE)
    {
        if (mode == PDC_GLYPHCHECK_ERROR)
        {
            pdc_set_errmsg(pdc, 1505, pdc_errprintf(pdc, "%05X", (unsigned)uv), nullptr, nullptr,
                           nullptr);
            return -1;
        }
        return replace();
    }
    pdc_utf16 pair[2];
    // U+1F600 is split into D83D, stored here, and DE00, returned for the caller to store behind
    // it. This keeps the caller's loop at one unit for each call.
    pdc_char32_to_char16(pdc, uv, pair, pdc_false);
    if (*outindex < nunits)
        units[*outindex] = pair[0];
    (*outindex)++;
    return pair[1];
}

// *outlen is the size of outbuf on entry and the bytes written on return, 0 if nothing matched.
// text and outbuf must be different memory, because each attempt overwrites outbuf and reads text
// again.
void pdc_try_codepages(pdc_core *pdc, const pdc_byte *text, int len, pdc_byte *outbuf, int *outlen,
                       int oututf, int flags)
{
    const int tmp = flags & PDC_CONV_TMPALLOC;
    if (pdc_logg_is_enabled(pdc, 3, trc_convert))
        pdc_logg(pdc, "\t\t\tIllegal UTF-8 string will be tried to convert to UTF-16\n");

    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    // Strict mode is what makes the search work: a single byte without a value rejects the code
    // page and the next one is tried.
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;

    const size_t size = *outlen > 0 ? (size_t)*outlen : 0;
    *outlen = 0;
    for (int i = (flags & PDC_CONV_BYTESFALLBACK) ? PDC_NUM_CODEPAGES - 1 : 0;
         i < PDC_NUM_CODEPAGES; ++i)
    {
        // Both are set anew for each attempt, because pdc_convert_byte_string changes them. A code
        // page of 0 makes it look up the name.
        int codepage = 0;
        size_t nbytes = size;
        pdc_utf16 *units = reinterpret_cast<pdc_utf16 *>(outbuf);
        // With a size of 0 the conversion would allocate a buffer of its own instead of using
        // outbuf.
        if (nbytes > 0 &&
            pdc_convert_byte_string(pdc, pdc_codepages[i], &codepage, &conv, (const char *)text,
                                    (size_t)len, &units, &nbytes, tmp))
        {
            if (pdc_logg_is_enabled(pdc, 3, trc_convert))
                pdc_logg(pdc, "\t\t\tCodepage %s matches\n", pdc_codepages[i]);
            int fmt = oututf;
            pdc_byte *res = nullptr;
            int reslen = 0;
            // outbuf is the input here, so the result has to go into a separate block and is
            // copied back below. The input is UTF-16 and no fallback flag is passed, so the nested
            // call cannot come back to this search.
            if (pdc_convert_string(pdc, pdc_tf_utf16, 0, nullptr, nullptr, outbuf, (int)nbytes,
                                   &fmt, nullptr, &res, &reslen, PDC_CONV_COPYINPUT | tmp,
                                   pdc_false) == 0)
            {
                bool fits = (size_t)reslen <= size;
                if (fits)
                {
                    memcpy(outbuf, res, (size_t)reslen);
                    *outlen = reslen;
                }
                // The block comes from the allocator chosen by the same flag in the call above.
                if (tmp)
                    pdc_free_tmp(pdc, res);
                else
                    pdc_free(pdc, res);
                if (fits)
                    return;
                pdc_set_errmsg(pdc, 1934, pdc_errprintf(pdc, "%zu", size), nullptr, nullptr,
                               nullptr);
            }
        }
        // Reached when a code page rejected the text or the result did not fit. The failure is
        // only a warning, and the loop goes on with the next entry.
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
}

void pdc_logg_convstring(pdc_core *pdc, int flags, const char *label, int textformat,
                         const pdc_byte *text, int len)
{
    // Page text is logged by its length alone, without its contents.
    if (flags & PDC_CONV_TEXT)
    {
        pdc_logg(pdc, "\t\t%s [%d]: ", label, len);
        pdc_logg(pdc, "\n");
    }
    else if (pdc_logg_is_enabled(pdc, 5, trc_convert))
    {
        pdc_logg_bytes(pdc, label, 2, (const char *)text, len);
    }
    else
    {
        pdc_logg(pdc, "\t\t%s [%d]: ", label, len);
        // Byte formats are printed with an explicit length, as they may lack a terminator. The
        // other formats go through the logger's own "%T", which takes the length after the
        // pointer.
        if (textformat == pdc_tf_bytes || textformat == pdc_tf_utf8)
            pdc_logg(pdc, "\"%.*s\"\n", len, text != nullptr ? (const char *)text : "");
        else
            pdc_logg(pdc, "\"%T\"\n", text != nullptr ? (const char *)text : "", len);
    }
}
