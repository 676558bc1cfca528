// The ICC profile reader. Every size and offset from the profile is checked against the
// bytes the file holds, in 64-bit arithmetic, before anything is allocated for it.
#include "color/pdf_icc.h"

#include <algorithm>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

// ---- numbers and helpers ---------------------------------------------------------------

unsigned int icm_read_UInt16(const unsigned char *p)
{
    // The bytes are combined in big-endian order whatever the byte order of the host: 0x01 0x02
    // gives 256 + 2 = 258. The caller must have two readable bytes at p, since no length is
    // passed.
    return ((unsigned int)p[0] << 8) | p[1];
}

uint32_t icm_read_UInt32(const unsigned char *p)
{
    // The casts come before the shifts because p[0] would otherwise be promoted to a signed int,
    // and a first byte of 0x80 or more shifted by 24 would overflow it.
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

int32_t icm_read_SInt32(const unsigned char *p)
{
    // The same 32 bits are taken as two's complement, so 0xFFFF0000 becomes -65536.
    return (int32_t)icm_read_UInt32(p);
}

double icm_read_S15Fixed16(const unsigned char *p)
{
    // A signed number with 16 fraction bits: 0x00018000 is 98304, and 98304 / 65536 gives 1.5. A
    // double holds each such value exactly.
    return icm_read_SInt32(p) / 65536.0;
}

double icm_read_U16Fixed16(const unsigned char *p)
{
    // Unlike the signed form, a set top bit adds to the value here: 0x80000000 gives 32768.0, not
    // -32768.0.
    return icm_read_UInt32(p) / 65536.0;
}

// Formats a signature for messages and returns buf, so the call can stand inside an argument list.
// The caller supplies at least 11 bytes: "0x", eight hex digits and the terminator are the longest
// result. The quoted form needs 7.
char *icm_sig_to_string(icSignature sig, char *buf)
{
    int printable = 1;
    for (int i = 3; i >= 0; i--)
    {
        unsigned c = (sig >> (8 * i)) & 0xFF;
        // One byte outside printable ASCII switches the whole signature to hex, so control
        // characters from a damaged profile do not reach a message.
        if (c < 0x20 || c > 0x7E)
            printable = 0;
    }
    if (printable)
        snprintf(buf, 11, "'%c%c%c%c'", (int)((sig >> 24) & 0xFF), (int)((sig >> 16) & 0xFF),
                 (int)((sig >> 8) & 0xFF), (int)(sig & 0xFF));
    else
        snprintf(buf, 11, "0x%x", (unsigned)sig);
    return buf;
}

icSignature icm_string_to_sig(const char *s)
{
    // Reads exactly four characters, so shorter names must be padded with spaces, as in "Lab " or
    // "XYZ ".
    return ICM_SIG(s[0], s[1], s[2], s[3]);
}

// Returns the number of channels of a colour space signature, or 0 for one not in the table.
// Callers use the 0 as the sign of an unknown space, so a new row must not carry it.
int icm_colorspace_channels(icSignature cs)
{
    // In the nCLR rows the first character is the channel count as a hex digit: "9CLR" has 9,
    // "ACLR" 10 and "FCLR" 15.
    static const struct
    {
        const char *sig;
        int n;
    } table[] = {
        {"GRAY", 1}, {"XYZ ", 3}, {"Lab ", 3}, {"Luv ", 3},  {"YCbr", 3},  {"Yxy ", 3},
        {"RGB ", 3}, {"HSV ", 3}, {"HLS ", 3}, {"CMY ", 3},  {"CMYK", 4},  {"MCH5", 5},
        {"MCH6", 6}, {"MCH7", 7}, {"MCH8", 8}, {"2CLR", 2},  {"3CLR", 3},  {"4CLR", 4},
        {"5CLR", 5}, {"6CLR", 6}, {"7CLR", 7}, {"8CLR", 8},  {"9CLR", 9},  {"ACLR", 10},
        {"BCLR", 11}, {"CCLR", 12}, {"DCLR", 13}, {"ECLR", 14}, {"FCLR", 15},
    };
    for (const auto &row : table)
        if (icm_string_to_sig(row.sig) == cs)
            return row.n;
    return 0;
}

// The result is 0 when a null byte lies within the n bytes and 1 when none does, so a true result
// means the string is not terminated.
static int icm_check_terminated(const unsigned char *p, size_t n)
{
    return memchr(p, 0, n) != nullptr ? 0 : 1;
}

// Here n counts 16-bit units, not bytes: the caller must have checked that 2 * n bytes can be
// read. The result has the same sense as the 8-bit form, 1 for not terminated.
static int icm_check_terminated16(const unsigned char *p, size_t n)
{
    // Both bytes of one unit must be zero. Stepping by whole units keeps the low byte of one
    // character and the high byte of the next, as in 0x0100 0x0041, from passing as a terminator.
    for (size_t i = 0; i < n; i++)
        if (p[2 * i] == 0 && p[2 * i + 1] == 0)
            return 0;
    return 1;
}

// Records a failure in the profile object; returns the code.
static int icc_fail(icc *icp, int code, const char *fmt, ...)
{
    // With a null fmt the code changes but the earlier message stays. A message longer than the
    // err buffer is cut off by vsnprintf, which still terminates it.
    if (fmt != nullptr)
    {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(icp->err, sizeof icp->err, fmt, ap);
        va_end(ap);
    }
    // The code is both stored and returned, so callers can write "return icc_fail(...)", while
    // functions that return pointers give null and leave the code in errc.
    icp->errc = code;
    return code;
}

// ---- the in-memory file ---------------------------------------------------------------

icmFileMem *pdf_new_icmFileMem(pdc_core *pdc, const void *block, size_t length)
{
    icmFileMem *fp = (icmFileMem *)pdc_calloc(pdc, sizeof *fp, "pdf_new_icmFileMem");
    fp->pdc = pdc;
    // The block is borrowed, not copied. It must stay valid as long as tags may still be read
    // through this object, and pdf_icmFileMem_delete does not free it.
    fp->start = (const unsigned char *)block;
    fp->length = length;
    fp->pos = 0;
    return fp;
}

// Returns 0 on success and 1 on failure, leaving the position as it was on failure. In an empty
// block even offset 0 is refused.
int pdf_icmFileMem_seek(icmFileMem *fp, size_t offset)
{
    // an integer comparison: the position never leaves the block, not even by one past it
    if (offset >= fp->length)
        return 1;
    fp->pos = offset;
    return 0;
}

size_t pdf_icmFileMem_read(icmFileMem *fp, void *buffer, size_t size, size_t count)
{
    // This subtraction cannot wrap, because seek stays below length and a read adds no more than
    // what is left. After a read up to the end, left is 0.
    size_t left = fp->length - fp->pos;
    if (size == 0)
        return 0;
    // Dividing avoids the product size * count, which could overflow before it is checked. With 10
    // bytes left, size 4 and count 3, 10 / 4 cuts the count to 2: 8 bytes are copied and the last
    // 2 stay unread.
    if (count > left / size)
        count = left / size;
    size_t n = size * count;
    if (n > 0)
        memcpy(buffer, fp->start + fp->pos, n);
    fp->pos += n;
    return count;
}

// Tells whether a range lies within the block, without moving the position. Testing the offset
// first makes the subtraction valid, and no sum of offset and length is formed that might wrap. An
// empty range at the very end counts as held.
int pdf_icmFileMem_holds(const icmFileMem *fp, size_t offset, size_t length)
{
    return offset <= fp->length && length <= fp->length - offset;
}

void pdf_icmFileMem_delete(icmFileMem *fp)
{
    if (fp != nullptr)
        pdc_free(fp->pdc, fp);
}

// Reads `len` bytes at `off` into a new temporary buffer, or returns null when the file does
// not hold them; the caller frees it with pdc_free_tmp. The bounds are checked before the buffer is sized.
static unsigned char *icc_read_block(icc *icp, uint32_t off, uint32_t len, const char *caller)
{
    icmFileMem *fp = icp->fp;
    // Zero lengths are refused, so a non-null result has at least one byte. The range test covers
    // the whole block, where the seek alone would judge just its first byte.
    if (len == 0 || !pdf_icmFileMem_holds(fp, off, len) || pdf_icmFileMem_seek(fp, off) != 0)
        return nullptr;
    // temporary memory: a raise while the bytes are decoded must not lose the buffer
    unsigned char *buf = (unsigned char *)pdc_malloc_tmp(icp->pdc, len, caller, nullptr, nullptr);
    // With an element size of 1 the count returned is a number of bytes and can be compared with
    // len directly.
    if (pdf_icmFileMem_read(fp, buf, 1, len) != len)
    {
        pdc_free_tmp(icp->pdc, buf);
        return nullptr;
    }
    return buf;
}

// ---- numeric tag types -----------------------------------------------------------------

namespace
{

// Describes how one numeric tag type is stored in the file and in memory, which lets a single set
// of icmArray functions serve the seven types.
struct array_kind
{
    // icmArray_read also picks its decoding from the first two letters, so a new row must fit that
    // switch.
    const char *sig;
    const char *name;
    unsigned int file_size; // bytes per element in the file
    size_t mem_size;        // bytes per element in memory
};

// The 8-bit and 16-bit integers are widened to 32 bits in memory, so mem_size differs from
// file_size. Allocation goes by mem_size, and offsets into the file data go by file_size.
const array_kind array_kinds[] = {
    {"ui08", "icmUInt8Array", 1, sizeof(uint32_t)},
    {"ui16", "icmUInt16Array", 2, sizeof(uint32_t)},
    {"ui32", "icmUInt32Array", 4, sizeof(uint32_t)},
    {"ui64", "icmUInt64Array", 8, sizeof(icmUInt64)},
    {"uf32", "icmU16Fixed16Array", 4, sizeof(double)},
    {"sf32", "icmS15Fixed16Array", 4, sizeof(double)},
    {"XYZ ", "icmXYZArray", 12, sizeof(icmXYZNumber)},
};

// Returns null for a type outside the table. The icmArray functions use the result unchecked,
// which holds as long as each type that typetable routes to them also has a row in array_kinds.
const array_kind *array_kind_of(icSignature t)
{
    for (const auto &k : array_kinds)
        if (icm_string_to_sig(k.sig) == t)
            return &k;
    return nullptr;
}

} // namespace

static unsigned int icmArray_get_size(icmTagObject *obj)
{
    icmArray *a = (icmArray *)obj;
    // The 8 bytes are the type signature and the reserved word. An XYZ array with one element
    // takes 8 + 12 * 1 = 20 bytes.
    return 8 + array_kind_of(obj->ttype)->file_size * a->size;
}

// Also used on an object whose read failed half way: data is then either null or a block this
// object owns.
static void icmArray_destroy(icmTagObject *obj)
{
    icmArray *a = (icmArray *)obj;
    pdc_core *pdc = obj->icp->pdc;
    if (a->data != nullptr)
        pdc_free(pdc, a->data);
    pdc_free(pdc, a);
}

// Makes the data block fit a->size, which the caller sets first. Old elements are not kept when
// the size changes. The result is 0, as a failed allocation raises instead of returning.
static int icmArray_alloc(icmArray *a, const array_kind *k)
{
    if (a->size == a->allocated)
        return 0;
    pdc_core *pdc = a->head.icp->pdc;
    if (a->data != nullptr)
        pdc_free(pdc, a->data);
    // The pointer and the count are cleared before the new allocation. If that raises, the object
    // is left as a valid empty array, and destroying it does not free the old block twice.
    a->data = nullptr;
    a->allocated = 0;
    if (a->size > 0)
        a->data = pdc_malloc(pdc, pdc_mul_size(pdc, a->size, k->mem_size, "icmArray_alloc"),
                             "icmArray_alloc");
    a->allocated = a->size;
    return 0;
}

static int icmArray_read(icmTagObject *obj, uint32_t len, uint32_t off)
{
    icmArray *a = (icmArray *)obj;
    icc *icp = obj->icp;
    const array_kind *k = array_kind_of(obj->ttype);
    // This also keeps len - 8 below from wrapping. A length of exactly 8 is accepted and gives an
    // empty array with null data.
    if (len < 8)
        return icc_fail(icp, ICC_EFORMAT, "Tag too small to be legal");
    unsigned char *buf = icc_read_block(icp, off, len, "icmArray_read");
    if (buf == nullptr)
        return icc_fail(icp, ICC_EFORMAT, "fseek() or fread() failed");
    // Bytes that do not fill an element are ignored: an sf32 tag of 43 bytes gives (43 - 8) / 4 =
    // 8 elements with 3 bytes over.
    a->size = (len - 8) / k->file_size;
    // If this raises, both blocks are accounted for: buf is temporary memory, and icc_read_tag
    // destroys the object.
    icmArray_alloc(a, k);
    if (icm_read_UInt32(buf) != obj->ttype)
    {
        pdc_free_tmp(icp->pdc, buf);
        return icc_fail(icp, ICC_EFORMAT, "Wrong tag type for %s", k->name);
    }
    for (uint32_t i = 0; i < a->size; i++)
    {
        const unsigned char *q = buf + 8 + (size_t)i * k->file_size;
        // The second letter separates the families: 'i' in the ui types, 'f' in uf32 and sf32, and
        // 'Y' in "XYZ ", which takes the default branch.
        switch (k->sig[1])
        {
        case 'i': // ui08 ui16 ui32 ui64
            if (k->file_size == 1)
                ((uint32_t *)a->data)[i] = q[0];
            else if (k->file_size == 2)
                ((uint32_t *)a->data)[i] = icm_read_UInt16(q);
            else if (k->file_size == 4)
                ((uint32_t *)a->data)[i] = icm_read_UInt32(q);
            else
            {
                ((icmUInt64 *)a->data)[i].h = icm_read_UInt32(q);
                ((icmUInt64 *)a->data)[i].l = icm_read_UInt32(q + 4);
            }
            // A ui64 element is kept as two 32-bit halves, high half first as in the file, so its
            // second read starts 4 bytes on.
            break;
        case 'f': // uf32 sf32
            ((double *)a->data)[i] =
                k->sig[0] == 'u' ? icm_read_U16Fixed16(q) : icm_read_S15Fixed16(q);
            break;
        default: // XYZ
            ((icmXYZNumber *)a->data)[i].X = icm_read_S15Fixed16(q);
            ((icmXYZNumber *)a->data)[i].Y = icm_read_S15Fixed16(q + 4);
            ((icmXYZNumber *)a->data)[i].Z = icm_read_S15Fixed16(q + 8);
            break;
        }
    }
    pdc_free_tmp(icp->pdc, buf);
    return 0;
}

static unsigned int icmDateTimeNumber_get_size(icmTagObject *)
{
    // The 8 leading bytes plus six 16-bit fields: 8 + 6 * 2 = 20.
    return 20;
}

// For types that own no further blocks: freeing the object itself is enough.
static void icmPlain_destroy(icmTagObject *obj)
{
    pdc_free(obj->icp->pdc, obj);
}

static int icmDateTimeNumber_read(icmTagObject *obj, uint32_t len, uint32_t off)
{
    icmDateTimeNumber *d = (icmDateTimeNumber *)obj;
    icc *icp = obj->icp;
    if (len < 20)
        return icc_fail(icp, ICC_EFORMAT, "Tag too small to be legal");
    unsigned char *buf = icc_read_block(icp, off, len, "icmDateTimeNumber_read");
    if (buf == nullptr)
        return icc_fail(icp, ICC_EFORMAT, "fseek() or fread() failed");
    if (icm_read_UInt32(buf) != obj->ttype)
    {
        pdc_free_tmp(icp->pdc, buf);
        return icc_fail(icp, ICC_EFORMAT, "Wrong tag type for icmDateTimeNumber");
    }
    // The array lists the fields in file order, so field i is read from byte 8 + 2 * i: the year
    // at 8 and the seconds at 18. The values are stored as found, with no check of their ranges.
    unsigned int *f[6] = {&d->year, &d->month, &d->day, &d->hours, &d->minutes, &d->seconds};
    for (int i = 0; i < 6; i++)
        *f[i] = icm_read_UInt16(buf + 8 + 2 * i);
    pdc_free_tmp(icp->pdc, buf);
    return 0;
}

// ---- text tag types --------------------------------------------------------------------

static unsigned int icmTextDescription_get_size(icmTagObject *obj)
{
    icmTextDescription *t = (icmTextDescription *)obj;
    // The 90 fixed bytes are 8 for the type header, 4 for the ASCII count, 8 for the Unicode
    // language and count, 3 for the ScriptCode header and 67 for its field. With an ascii_count of
    // 5 and no Unicode text the size is 95.
    return 90 + t->ascii_count + 2 * t->uc_count;
}

// Goes by the pointers and not by the counts, because a failed parse can leave a count set with no
// buffer behind it.
static void icmTextDescription_destroy(icmTagObject *obj)
{
    icmTextDescription *t = (icmTextDescription *)obj;
    pdc_core *pdc = obj->icp->pdc;
    if (t->ascii_desc != nullptr)
        pdc_free(pdc, t->ascii_desc);
    if (t->uc_desc != nullptr)
        pdc_free(pdc, t->uc_desc);
    pdc_free(pdc, t);
}

// Sizes the two strings for their counts; the counts include the terminators.
static int icmTextDescription_alloc(icmTextDescription *t)
{
    pdc_core *pdc = t->head.icp->pdc;
    // The caller stores the count first, and a mismatch with the allocated count triggers the new
    // buffer. The two strings are handled apart, so sizing one leaves the other alone.
    if (t->ascii_count != t->asc_allocated)
    {
        if (t->ascii_desc != nullptr)
            pdc_free(pdc, t->ascii_desc);
        // As in icmArray_alloc, the pointer is cleared before the allocation that may raise, so
        // that a later destroy does not free the old string again.
        t->ascii_desc = nullptr;
        t->asc_allocated = 0;
        if (t->ascii_count > 0)
            t->ascii_desc = (char *)pdc_malloc(pdc, t->ascii_count, "icmTextDescription_alloc");
        t->asc_allocated = t->ascii_count;
    }
    if (t->uc_count != t->uc_allocated)
    {
        if (t->uc_desc != nullptr)
            pdc_free(pdc, t->uc_desc);
        t->uc_desc = nullptr;
        t->uc_allocated = 0;
        if (t->uc_count > 0)
            t->uc_desc = (uint16_t *)pdc_malloc(
                pdc, pdc_mul_size(pdc, t->uc_count, sizeof(uint16_t), "icmTextDescription_alloc"),
                "icmTextDescription_alloc");
        t->uc_allocated = t->uc_count;
    }
    return 0;
}

#define DESC_PFX "icmTextDescription_read: "

// Decodes the ASCII, Unicode and ScriptCode parts in that order, as each part's start follows from
// the length of the one before. e points one past the last byte. *pp is updated on success and
// failure alike. After a failure the object is partly filled and fit just for destruction.
static int icmTextDescription_parse(icmTextDescription *t, const unsigned char **pp,
                                    const unsigned char *e)
{
    icc *icp = t->head.icp;
    const unsigned char *p = *pp;
    char sigbuf[11];
    int rc = 0;

    if ((size_t)(e - p) < 8)
    {
        rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data too short to type descriptor");
        goto done;
    }
    if (icm_read_UInt32(p) != t->head.ttype)
    {
        rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Wrong tag type ('%s') for icmTextDescription",
                      icm_sig_to_string(icm_read_UInt32(p), sigbuf));
        goto done;
    }
    p += 8;
    if ((size_t)(e - p) < 4)
    {
        rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data too short to read Ascii header");
        goto done;
    }
    // The count is taken from the tag before it is checked. The tests below must pass before it
    // sizes a buffer.
    t->ascii_count = icm_read_UInt32(p);
    p += 4;
    if (t->ascii_count > 0)
    {
        // The count is compared with the bytes left instead of being added to p, since a huge
        // count could carry the pointer out of its range.
        if ((size_t)(e - p) < t->ascii_count)
        {
            rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data to short to read Ascii string");
            goto done;
        }
        // This must come before the strlen further down, which would otherwise run past the string
        // and perhaps past the buffer.
        if (icm_check_terminated(p, t->ascii_count))
        {
            rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "ascii string is not terminated");
            goto done;
        }
        // On a new object uc_count is still 0 here, so this call allocates the ASCII buffer alone.
        // The Unicode one follows once its count is known.
        icmTextDescription_alloc(t);
        // the buffer holds ascii_count bytes and the text ends within them
        memcpy(t->ascii_desc, p, strlen((const char *)p) + 1);
        p += t->ascii_count;
    }
    if ((size_t)(e - p) < 8)
    {
        rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data too short to read Unicode string");
        goto done;
    }
    t->uc_lang = icm_read_UInt32(p);
    t->uc_count = icm_read_UInt32(p + 4);
    p += 8;
    if (t->uc_count > 0)
    {
        // The bytes left are halved rather than the count doubled: a count of 0x80000000 would
        // double to 0 in 32 bits and pass.
        if ((size_t)(e - p) / 2 < t->uc_count)
        {
            rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data too short to read Unicode string");
            goto done;
        }
        int terminated = !icm_check_terminated16(p, t->uc_count);
        // Text without a terminator is accepted, and one more unit is reserved for the null added
        // below. The increment cannot wrap, since the test above limits the count to half the
        // tag's bytes.
        if (!terminated)
            t->uc_count++;
        icmTextDescription_alloc(t);
        uint32_t i = 0;
        // The last slot is kept for the null. Two characters and a null, count 3, copy units 0 and
        // 1 and put the null in slot 2. The same two characters without a null, count 2 raised to
        // 3, give the same result.
        for (; i + 1 < t->uc_count && e - p >= 2; i++, p += 2)
        {
            uint16_t u = (uint16_t)icm_read_UInt16(p);
            if (u == 0)
                break;
            t->uc_desc[i] = u;
        }
        t->uc_desc[i] = 0;
        // The loop stops in front of the terminator, so these two bytes are skipped when the file
        // has one. For unterminated text there is nothing to skip, and p already stands behind the
        // last character.
        if (terminated)
            p += 2;
    }
    // The test for p > e comes first, because a negative distance cast to size_t would look like
    // plenty of data.
    if (p > e || (size_t)(e - p) < 3)
    {
        rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data too short to read ScriptCode header");
        goto done;
    }
    t->sc_code = (uint16_t)icm_read_UInt16(p);
    t->sc_count = p[2];
    p += 3;
    if (t->sc_count == 0)
        memset(t->sc_desc, 0, sizeof t->sc_desc);
    else
    {
        // The field holds 67 bytes, so this limit bounds the memcpy below.
        if (t->sc_count > 67)
        {
            rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "ScriptCode string too long");
            goto done;
        }
        if ((size_t)(e - p) < (size_t)t->sc_count)
        {
            rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "Data too short to read ScriptCode string");
            goto done;
        }
        if (icm_check_terminated(p, (size_t)t->sc_count))
        {
            // A count that leaves out the terminator is tolerated by looking one byte further, but
            // not beyond the 67-byte field. For "test" with a count of 4, n is 5, the null is
            // found and sc_count becomes 5. An unterminated count of 67 stays at 67 and fails the
            // second check.
            size_t n = (size_t)t->sc_count + 1 < 67 ? (size_t)t->sc_count + 1 : 67;
            // The earlier length test covered sc_count bytes, so the extra byte needs a test of
            // its own before it is looked at.
            if ((size_t)(e - p) < n)
            {
                rc = icc_fail(icp, ICC_EFORMAT,
                              DESC_PFX "Data too short to read ScriptCode string");
                goto done;
            }
            if (icm_check_terminated(p, n))
            {
                rc = icc_fail(icp, ICC_EFORMAT, DESC_PFX "ScriptCode string is not terminated");
                goto done;
            }
            t->sc_count = (int)n;
        }
        memcpy(t->sc_desc, p, (size_t)t->sc_count);
    }
    // the fixed 67-byte field may lie past the data; the position is not used to read
    *pp = p;
    return 0;
done:
    *pp = p;
    return rc;
}

static unsigned int icmMultiLocalizedUnicode_get_size(icmTagObject *)
{
    return 0;
}

// Walks the allocated slots rather than the decoded ones. The table comes zeroed, so slots a
// failed parse did not reach hold null and are skipped.
static void icmMultiLocalizedUnicode_destroy(icmTagObject *obj)
{
    icmMultiLocalizedUnicode *m = (icmMultiLocalizedUnicode *)obj;
    pdc_core *pdc = obj->icp->pdc;
    if (m->names != nullptr)
    {
        for (uint32_t i = 0; i < m->allocated; i++)
            if (m->names[i].text != nullptr)
                pdc_free(pdc, m->names[i].text);
        pdc_free(pdc, m->names);
    }
    pdc_free(pdc, m);
}

#define MLUC_PFX "icmMultiLocalizedUnicode_read: "

// b is the start of the tag and r the number of bytes it has. The checks go from the type header
// to the count, the record size and the record table, so that no field is read before its bytes
// are known to exist. Names decoded before a failure stay in the object until it is destroyed.
static int icmMultiLocalizedUnicode_parse(icmMultiLocalizedUnicode *m, const unsigned char *b,
                                          size_t r)
{
    icc *icp = m->head.icp;
    pdc_core *pdc = icp->pdc;
    char sigbuf[11];
    if (r < 8)
        return icc_fail(icp, ICC_EFORMAT, MLUC_PFX "Data too short to type descriptor");
    if (icm_read_UInt32(b) != m->head.ttype)
        return icc_fail(icp, ICC_EFORMAT,
                        MLUC_PFX "Wrong tag type ('%s') for icmMultiLocalizedUnicode",
                        icm_sig_to_string(icm_read_UInt32(b), sigbuf));
    if (r < 12)
        return icc_fail(icp, ICC_EFORMAT, MLUC_PFX "Data too short to read number of names");
    uint64_t count = icm_read_UInt32(b + 8);
    if (count == 0)
        return icc_fail(icp, ICC_EFORMAT, MLUC_PFX "Number of name records is 0");
    if (r < 16)
        return icc_fail(icp, ICC_EFORMAT, MLUC_PFX "Data too short to read name record size");
    // The tag states its own record size. Two records of 12 bytes need 16 + 2 * 12 = 40 bytes,
    // which is the least r that passes the test below for them.
    uint64_t rsize = icm_read_UInt32(b + 12);
    // 64-bit products of 32-bit numbers cannot wrap
    // overlapping records (a size below 12) may not multiply the table beyond the data
    if (16 + count * rsize > r || 16 + (count - 1) * rsize + 12 > r || count > (r - 16) / 12)
        return icc_fail(icp, ICC_EFORMAT, MLUC_PFX "Data to short to read name records");
    if (m->allocated != count)
    {
        m->names = (icmLocalizedName *)pdc_calloc(
            pdc, pdc_mul_size(pdc, (size_t)count, sizeof(icmLocalizedName), "icmMultiLocalizedUnicode_alloc"),
            "icmMultiLocalizedUnicode_alloc");
        // Set after the allocation has succeeded, because the destroy function walks this many
        // slots of names.
        m->allocated = (uint32_t)count;
    }
    m->count = (uint32_t)count;
    uint64_t decoded = 0;
    for (uint64_t i = 0; i < count; i++)
    {
        // The step is the size the tag gives, not 12, so extra bytes in longer records are passed
        // over.
        const unsigned char *q = b + 16 + i * rsize;
        icmLocalizedName *nm = &m->names[i];
        nm->language = (uint16_t)icm_read_UInt16(q);
        nm->country = (uint16_t)icm_read_UInt16(q + 2);
        uint64_t len = icm_read_UInt32(q + 4);
        // The offset counts from the start of the tag, not from the end of the record table.
        uint64_t off = icm_read_UInt32(q + 8);
        // The length is in bytes, and two bytes make one character unit.
        if (len % 2 != 0)
            return icc_fail(icp, ICC_EFORMAT,
                            MLUC_PFX "Odd number of bytes in localized Unicode name");
        // records sharing one text may not decode more text than the tag holds twice over
        decoded += len;
        // The sums are in 64 bits, so an offset near the 32-bit limit cannot wrap back into range.
        // In a tag of 100 bytes the records together may name up to 200 bytes of text.
        if (off > r || off + len > r || decoded > 2 * (uint64_t)r)
            return icc_fail(icp, ICC_EFORMAT,
                            MLUC_PFX "Data to short to read  localized Unicode name");
        // One unit more than the text leaves room for the null. A length of 0 thus gives an empty
        // string with a count of 1 instead of a null pointer.
        nm->text = (uint16_t *)pdc_malloc(pdc, (size_t)(len / 2 + 1) * sizeof(uint16_t),
                                          "icmMultiLocalizedUnicode_alloc");
        size_t k = 0;
        // A null inside the text ends it early, so count may be smaller than the space allocated.
        for (; k < len / 2; k++)
        {
            uint16_t u = (uint16_t)icm_read_UInt16(b + off + 2 * k);
            if (u == 0)
                break;
            nm->text[k] = u;
        }
        nm->text[k] = 0;
        // The count includes the terminator, as the counts in icmTextDescription do.
        nm->count = (uint32_t)(k + 1);
    }
    return 0;
}

// Reads a text tag whole and hands it to its parser; `pfx` starts the messages.
static int icc_read_text_tag(icmTagObject *obj, uint32_t len, uint32_t off, uint32_t minlen,
                             const char *pfx, int (*parse)(icmTagObject *, const unsigned char *,
                                                           size_t))
{
    icc *icp = obj->icp;
    // minlen is the caller's lower bound for its tag type. It is tested before the file is
    // touched.
    if (len < minlen)
        return icc_fail(icp, ICC_EFORMAT, "%sTag too small to be legal", pfx);
    unsigned char *buf = icc_read_block(icp, off, len, "icc_read_text_tag");
    if (buf == nullptr)
        return icc_fail(icp, ICC_EFORMAT, "%sfseek() or fread() failed", pfx);
    // The parser must copy what it keeps, because the buffer is released right after it returns,
    // on success and failure alike.
    int rc = parse(obj, buf, len);
    pdc_free_tmp(icp->pdc, buf);
    return rc;
}

// Adapts the parser to the common signature by turning the length into an end pointer. The
// position it reports back is dropped, as nothing follows the description in its tag.
static int icmTextDescription_parse_all(icmTagObject *obj, const unsigned char *b, size_t len)
{
    const unsigned char *p = b;
    return icmTextDescription_parse((icmTextDescription *)obj, &p, b + len);
}

static int icmTextDescription_read(icmTagObject *obj, uint32_t len, uint32_t off)
{
    // The minimum of 23 is a description with empty strings: 8 for the header, 4 for the ASCII
    // count, 8 for the Unicode language and count, and 3 for the ScriptCode header. The 67-byte
    // field is not asked for.
    return icc_read_text_tag(obj, len, off, 23, DESC_PFX, icmTextDescription_parse_all);
}

static int icmMultiLocalizedUnicode_parse_all(icmTagObject *obj, const unsigned char *b,
                                              size_t len)
{
    return icmMultiLocalizedUnicode_parse((icmMultiLocalizedUnicode *)obj, b, len);
}

static int icmMultiLocalizedUnicode_read(icmTagObject *obj, uint32_t len, uint32_t off)
{
    // The minimum of 28 is the 16 bytes in front of the records plus one record of 12 bytes.
    return icc_read_text_tag(obj, len, off, 28, MLUC_PFX, icmMultiLocalizedUnicode_parse_all);
}

// ---- the type table --------------------------------------------------------------------

namespace
{

// One row gives the object size and the functions of a tag type. new_tag_object copies the
// functions into the object, so later calls go through the object and need no lookup.
struct type_row
{
    const char *sig;
    size_t size; // 0: the type is known but never loaded
    icm_get_size_fp get_size;
    icm_read_fp read;
    icm_destroy_fp destroy;
};

// The rows with size 0 still matter: icc_find_tag reports such tags as known, while new_tag_object
// gives null for them. The functions of a row cast the object to their own struct, so size and
// functions must belong to the same type.
const type_row typetable[] = {
    {"data", 0, nullptr, nullptr, nullptr},
    {"dtim", sizeof(icmDateTimeNumber), icmDateTimeNumber_get_size, icmDateTimeNumber_read,
     icmPlain_destroy},
    {"mft2", 0, nullptr, nullptr, nullptr},
    {"mft1", 0, nullptr, nullptr, nullptr},
    {"sf32", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"desc", sizeof(icmTextDescription), icmTextDescription_get_size, icmTextDescription_read,
     icmTextDescription_destroy},
    {"uf32", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"ui16", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"ui32", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"ui64", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"ui08", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"XYZ ", sizeof(icmArray), icmArray_get_size, icmArray_read, icmArray_destroy},
    {"mluc", sizeof(icmMultiLocalizedUnicode), icmMultiLocalizedUnicode_get_size,
     icmMultiLocalizedUnicode_read, icmMultiLocalizedUnicode_destroy},
};

// Returns null for a type without a row, which callers treat as unsupported.
const type_row *type_of(icSignature t)
{
    for (const auto &row : typetable)
        if (icm_string_to_sig(row.sig) == t)
            return &row;
    return nullptr;
}

// A new tag object of a known type, or null for the types that are never loaded.
icmTagObject *new_tag_object(icc *icp, const type_row *row, icSignature ttype)
{
    if (row->size == 0)
        return nullptr;
    // The zeroed memory is relied on: the alloc, parse and destroy functions take null pointers
    // and zero counts as the empty state.
    icmTagObject *obj = (icmTagObject *)pdc_calloc(icp->pdc, row->size, "new_tag_object");
    obj->ttype = ttype;
    obj->icp = icp;
    obj->touched = 0;
    // The first reference belongs to the directory entry that will hold the object. Further
    // entries that share it add their own.
    obj->refcount = 1;
    obj->get_size = row->get_size;
    obj->read = row->read;
    obj->destroy = row->destroy;
    if (ttype == ICM_SIG('d', 't', 'i', 'm'))
    {
        // a date never read holds the time of its creation
        icmDateTimeNumber *d = (icmDateTimeNumber *)obj;
        time_t now = time(nullptr);
        struct tm tm;
        // The fields of struct tm need offsets: tm_year counts from 1900 and tm_mon from 0, so 100
        // and 0 become 2000 and 1. If the conversion fails, the fields stay 0.
        if (localtime_r(&now, &tm) != nullptr)
        {
            d->year = (unsigned)tm.tm_year + 1900;
            d->month = (unsigned)tm.tm_mon + 1;
            d->day = (unsigned)tm.tm_mday;
            d->hours = (unsigned)tm.tm_hour;
            d->minutes = (unsigned)tm.tm_min;
            d->seconds = (unsigned)tm.tm_sec;
        }
    }
    return obj;
}

// Drops one directory entry's reference and destroys the object with the last one. Null is
// accepted, so entries that were not loaded need no test by the caller.
void release_object(icmTagObject *obj)
{
    if (obj != nullptr && --obj->refcount == 0)
        obj->destroy(obj);
}

} // namespace

// ---- the profile object ----------------------------------------------------------------

icc *new_icc(pdc_core *pdc)
{
    // Zeroed memory makes an empty profile: no directory, no entries, no error and an empty
    // message. icc_add_tag can fill it without a prior icc_read.
    icc *icp = (icc *)pdc_calloc(pdc, sizeof *icp, "new_icc");
    icp->pdc = pdc;
    return icp;
}

const char *icc_get_err(const icc *icp)
{
    // The pointer leads into the profile object: the next failure overwrites the text, and
    // icc_delete ends its life. A later success does not clear it, so it means something just
    // after a call has failed.
    return icp->err;
}

static int icmHeader_read(icc *icp, uint32_t length, uint32_t offset)
{
    icmHeader *h = &icp->header;
    if (length != ICC_HEADER_SIZE)
        return icc_fail(icp, ICC_EFORMAT, "Header length expected to be 128");
    unsigned char *buf = icc_read_block(icp, offset, length, "icmHeader_read");
    if (buf == nullptr)
        return icc_fail(icp, ICC_EFORMAT, "fseek() or fread() failed");
    h->size = icm_read_UInt32(buf);
    h->cmmId = icm_read_UInt32(buf + 4);
    // The major version is stored as two decimal digits of 4 bits each: 0x12 gives 1 * 10 + 2 =
    // 12, and 0x04 gives 4. The next byte holds two separate numbers, so 0x43 gives minv 4 and bfv
    // 3.
    h->majv = (buf[8] >> 4) * 10 + (buf[8] & 0xF);
    h->minv = buf[9] >> 4;
    h->bfv = buf[9] & 0xF;
    h->deviceClass = icm_read_UInt32(buf + 12);
    h->colorSpace = icm_read_UInt32(buf + 16);
    h->pcs = icm_read_UInt32(buf + 20);
    for (int i = 0; i < 6; i++)
        h->date[i] = icm_read_UInt16(buf + 24 + 2 * i);
    // The fields above are already stored when this test fails, so the header counts as read only
    // after a result of 0.
    uint32_t magic = icm_read_UInt32(buf + 36);
    if (magic != ICM_SIG('a', 'c', 's', 'p'))
    {
        pdc_free_tmp(icp->pdc, buf);
        return icc_fail(icp, ICC_EFORMAT, " wrong magic number 0x%x", (unsigned)magic);
    }
    h->platform = icm_read_UInt32(buf + 40);
    h->flags = icm_read_UInt32(buf + 44);
    h->manufacturer = icm_read_UInt32(buf + 48);
    h->model = icm_read_UInt32(buf + 52);
    h->attributes.h = icm_read_UInt32(buf + 56);
    h->attributes.l = icm_read_UInt32(buf + 60);
    h->renderingIntent = icm_read_UInt32(buf + 64);
    h->illuminant.X = icm_read_S15Fixed16(buf + 68);
    h->illuminant.Y = icm_read_S15Fixed16(buf + 72);
    h->illuminant.Z = icm_read_S15Fixed16(buf + 76);
    h->creator = icm_read_UInt32(buf + 80);
    pdc_free_tmp(icp->pdc, buf);
    return 0;
}

// The smallest body of a tag type that renderers read as numbers; 8 (signature and
// reserved word) for the others.
static uint32_t icc_min_tag_size(icSignature ttype)
{
    // One XYZ number is three values of 4 bytes: 8 + 12 = 20.
    if (ttype == ICM_SIG('X', 'Y', 'Z', ' '))
        return 20;
    // The header and the 4-byte entry count. A curve with a count of 0 has no further data.
    if (ttype == ICM_SIG('c', 'u', 'r', 'v'))
        return 12;
    // The header, 4 bytes with the function type, and one parameter of 4 bytes.
    if (ttype == ICM_SIG('p', 'a', 'r', 'a'))
        return 16;
    return 8;
}

// What renderers need of a directory read by icc_read: every tag of a sound size inside the
// profile, no tag twice, and a matrix/TRC colour space either whole or not there. 0, or the
// reader's error.
static int icc_check_directory(icc *icp, uint64_t profsize)
{
    char b1[11];
    // Tag offsets count from the start of the profile, so they are held against the profile size
    // from the header and not the length of the whole block. The 64-bit sum matters: offset
    // 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits.
    for (size_t i = 0; i < icp->count; i++)
    {
        const icmTag *tag = &icp->data[i];
        if (tag->size < icc_min_tag_size(tag->ttype) ||
            (uint64_t)tag->offset + tag->size > profsize)
            return icc_fail(icp, ICC_EFORMAT, "icc_read: tag %s has size %u",
                            icm_sig_to_string(tag->sig, b1), (unsigned)tag->size);
    }
    // a sorted copy of the signatures finds repeats in n log n
    icSignature *sigs = (icSignature *)pdc_malloc_tmp(
        icp->pdc, pdc_mul_size(icp->pdc, icp->count, sizeof(icSignature), "icc_read"), "icc_read",
        nullptr, nullptr);
    for (size_t i = 0; i < icp->count; i++)
        sigs[i] = icp->data[i].sig;
    // Sorting brings equal signatures next to each other, so comparing neighbours is enough. It
    // works on a copy because the directory must keep its file order.
    std::sort(sigs, sigs + icp->count);
    for (size_t i = 1; i < icp->count; i++)
        if (sigs[i] == sigs[i - 1])
        {
            // The signature is saved because the array is freed before the message is built.
            icSignature dup = sigs[i];
            pdc_free_tmp(icp->pdc, sigs);
            return icc_fail(icp, ICC_EFORMAT, "icc_read: tag %s appears twice",
                            icm_sig_to_string(dup, b1));
        }
    pdc_free_tmp(icp->pdc, sigs);
    static const char *const matrix_trc[] = {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    // A result of 2 means absent. An RGB profile with an A2B0 tag skips this test, since its
    // colours need not rest on the matrix and curves.
    if (icp->header.colorSpace == ICM_SIG('R', 'G', 'B', ' ') &&
        icc_find_tag(icp, ICM_SIG('A', '2', 'B', '0')) == 2)
    {
        int present = 0;
        const char *missing = nullptr;
        for (const char *t : matrix_trc)
        {
            // A tag with an unknown type gives 1 and still counts as present, which matters for
            // curves, as "curv" is not in typetable. A profile with rXYZ alone has present 1 and
            // missing "gXYZ" and fails. One with none of the six passes.
            if (icc_find_tag(icp, icm_string_to_sig(t)) != 2)
                ++present;
            else if (missing == nullptr)
                missing = t;
        }
        if (present > 0 && missing != nullptr)
            return icc_fail(icp, ICC_EFORMAT, "icc_read: required tag %s is missing", missing);
    }
    return 0;
}

// Reads the header and the directory, and no tag bodies beyond their type signatures; those are
// loaded later by icc_read_tag. offset is where the profile starts in the block. Returns 0 or the
// error code. After a failure the profile may hold part of a directory, which icc_delete frees.
int icc_read(icc *icp, icmFileMem *fp, uint32_t offset)
{
    // The file object is kept for later tag reads but stays the caller's: it must outlive them,
    // and icc_delete does not free it.
    icp->fp = fp;
    icp->of = offset;
    if (icmHeader_read(icp, ICC_HEADER_SIZE, offset) != 0)
        return icp->errc;
    // the size the header gives must hold the directory and fit in the data
    uint64_t profsize = icp->header.size;
    // The header read has shown that offset lies within the block, so the subtraction cannot wrap.
    // The least size is 128 + 4 = 132, a header and a tag count. Data after the profile is
    // allowed.
    if (profsize < ICC_HEADER_SIZE + 4 || profsize > fp->length - offset)
        return icc_fail(icp, ICC_EFORMAT, "icc_read: profile size %u does not match the data",
                        (unsigned)icp->header.size);

    uint64_t at = (uint64_t)offset + ICC_HEADER_SIZE;
    unsigned char word[4];
    if (pdf_icmFileMem_seek(fp, (size_t)at) != 0 || pdf_icmFileMem_read(fp, word, 1, 4) != 4)
        return icc_fail(icp, ICC_EFORMAT, "icc_read: fseek() or fread() failed on tag count");
    uint64_t count = icm_read_UInt32(word);
    // A profile without tags is accepted, with data left null and the directory checks skipped.
    // icc_check_directory thus gets at least one entry and does not size an array of 0.
    if (count == 0)
        return 0;

    // the table must fit in the data before anything is allocated for it
    uint64_t avail = fp->length - at - 4;
    // Each entry takes 12 bytes. With 100 bytes left, 100 / 12 allows up to 8 entries. Dividing
    // avoids a product of the untrusted count.
    if (count > avail / 12)
        return icc_fail(icp, ICC_EFORMAT, "icc_read: fseek() or fread() failed on tag table");
    size_t tabsize = 4 + 12 * (size_t)count;
    // The block starts at the count word, which is why the entries begin at buf + 4.
    unsigned char *buf = icc_read_block(icp, (uint32_t)at, (uint32_t)tabsize, "icc_read");
    if (buf == nullptr)
        return icc_fail(icp, ICC_EFORMAT, "icc_read: fseek() or fread() failed on tag table");
    icp->data = (icmTag *)pdc_calloc(
        icp->pdc, pdc_mul_size(icp->pdc, (size_t)count, sizeof(icmTag), "icc_read"), "icc_read");
    // Set after the allocation, so that a raise leaves count 0 with no directory. The entries are
    // zeroed, so those the loop has not reached, or where it fails, have a null obj and can be
    // released.
    icp->count = (size_t)count;
    for (size_t i = 0; i < icp->count; i++)
    {
        const unsigned char *q = buf + 4 + 12 * i;
        icmTag *tag = &icp->data[i];
        tag->sig = icm_read_UInt32(q);
        tag->offset = icm_read_UInt32(q + 4);
        tag->size = icm_read_UInt32(q + 8);
        // The first four bytes of a tag's body are its type. They are fetched now so that types
        // can be judged without loading the tag. The seeks do not disturb the loop, as the table
        // was copied into buf.
        uint64_t tagat = (uint64_t)icp->of + tag->offset;
        if (tagat > fp->length || pdf_icmFileMem_seek(fp, (size_t)tagat) != 0 ||
            pdf_icmFileMem_read(fp, word, 1, 4) != 4)
        {
            pdc_free_tmp(icp->pdc, buf);
            return icc_fail(icp, ICC_EFORMAT, "icc_read: fseek() or fread() failed on tag headers");
        }
        tag->ttype = icm_read_UInt32(word);
    }
    pdc_free_tmp(icp->pdc, buf);
    return icc_check_directory(icp, profsize);
}

// Finds an entry by linear search and returns null when there is none. The pointer leads into the
// directory array, so it is valid until append_entry or icc_delete_tag changes that array.
static icmTag *icc_entry(icc *icp, icSignature sig, size_t *index)
{
    for (size_t i = 0; i < icp->count; i++)
        if (icp->data[i].sig == sig)
        {
            if (index != nullptr)
                *index = i;
            return &icp->data[i];
        }
    return nullptr;
}

// Returns 2 when the tag is absent, 1 when it is there with a type typetable does not know, and 0
// when the type is known. Callers differ on the 1: icc_check_directory takes it as present,
// icc_check_legal as missing.
int icc_find_tag(icc *icp, icSignature sig)
{
    icmTag *tag = icc_entry(icp, sig, nullptr);
    if (tag == nullptr)
        return 2;
    return type_of(tag->ttype) != nullptr ? 0 : 1;
}

// Returns the object of a tag, loading it on first use. The object belongs to the directory: the
// caller gets no reference of its own and must not destroy it. Null means failure.
icmTagObject *icc_read_tag(icc *icp, icSignature sig)
{
    char sigbuf[11];
    icmTag *tag = icc_entry(icp, sig, nullptr);
    if (tag == nullptr)
    {
        icc_fail(icp, ICC_EABSENT, "icc_read_tag: Tag '%s' not found",
                 icm_sig_to_string(sig, sigbuf));
        return nullptr;
    }
    // A loaded tag is not read again, so changes made to the object in memory are kept.
    if (tag->obj != nullptr)
        return tag->obj;
    for (size_t i = 0; i < icp->count; i++)
    {
        icmTag *o = &icp->data[i];
        // Entries that point to the same data with the same type share one object. The reference
        // count then keeps it alive until the last of them lets go.
        if (o != tag && o->obj != nullptr && o->ttype == tag->ttype &&
            o->offset == tag->offset && o->size == tag->size)
        {
            tag->obj = o->obj;
            tag->obj->refcount++;
            return tag->obj;
        }
    }
    const type_row *row = type_of(tag->ttype);
    if (row == nullptr)
    {
        icc_fail(icp, ICC_EFORMAT, "icc_read_tag: Unhandled tag type '%d'", (int)tag->ttype);
        return nullptr;
    }
    uint64_t at = (uint64_t)icp->of + tag->offset;
    // The read functions take a 32-bit offset, so a larger sum must be refused before the cast
    // below cuts it off.
    if (at > 0xFFFFFFFFu)
    {
        icc_fail(icp, ICC_EFORMAT, "fseek() or fread() failed");
        return nullptr;
    }
    // volatile keeps obj readable after a longjmp back to the setjmp below.
    icmTagObject *volatile obj = new_tag_object(icp, row, tag->ttype);
    if (obj == nullptr)
        return nullptr;
    // a raise from inside the read (memory) must not lose the half-read object
    pdc_core *pdc = icp->pdc;
    int rc = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The object is not yet in the directory during the read, so both failure paths below can
        // destroy it without leaving an entry that points to it.
        rc = obj->read(obj, tag->size, (uint32_t)at);
    }
    if (pdc_catch_intern(pdc))
    {
        obj->destroy(obj);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // The read function has already recorded code and message. tag->obj stays null, so a later
    // call tries the read again.
    if (rc != 0)
    {
        obj->destroy(obj);
        return nullptr;
    }
    tag->obj = obj;
    return obj;
}

// Drops the loaded object but keeps the entry, so a tag from the file can be read again by
// icc_read_tag. An object shared with another entry lives on there.
int icc_unread_tag(icc *icp, icSignature sig)
{
    char sigbuf[11];
    icmTag *tag = icc_entry(icp, sig, nullptr);
    if (tag == nullptr)
        return icc_fail(icp, ICC_EABSENT, "icc_unread_tag: Tag '%s' not found",
                        icm_sig_to_string(sig, sigbuf));
    if (tag->obj == nullptr)
        return icc_fail(icp, ICC_EABSENT, "icc_unread_tag: Tag '%s' not currently loaded",
                        icm_sig_to_string(sig, sigbuf));
    release_object(tag->obj);
    tag->obj = nullptr;
    return 0;
}

// Stops at the first tag that gives null. Tags loaded before it stay loaded.
int icc_read_all_tags(icc *icp)
{
    for (size_t i = 0; i < icp->count; i++)
        if (icc_read_tag(icp, icp->data[i].sig) == nullptr)
            return icp->errc;
    return 0;
}

int icc_delete_tag(icc *icp, icSignature sig)
{
    char sigbuf[11];
    size_t i = 0;
    icmTag *tag = icc_entry(icp, sig, &i);
    if (tag == nullptr)
        return icc_fail(icp, ICC_EABSENT, "icc_delete_tag: Tag '%s' not found",
                        icm_sig_to_string(sig, sigbuf));
    release_object(tag->obj);
    // Closes the gap and keeps the order of the rest. For the last entry the length is 0. Pointers
    // to later entries now refer to their successors, while the tag objects themselves do not
    // move.
    memmove(&icp->data[i], &icp->data[i + 1], (icp->count - i - 1) * sizeof(icmTag));
    icp->count--;
    return 0;
}

namespace
{

// The tag types a tag signature allows; signatures not listed allow any type.
struct sigtype_row
{
    const char *sig;
    // A row with one type leaves the second slot null, which sig_allows_type skips.
    const char *types[2];
};

const sigtype_row sigtypetable[] = {
    {"A2B0", {"mft1", "mft2"}}, {"A2B1", {"mft1", "mft2"}}, {"A2B2", {"mft1", "mft2"}},
    {"B2A0", {"mft1", "mft2"}}, {"B2A1", {"mft1", "mft2"}}, {"B2A2", {"mft1", "mft2"}},
    {"gamt", {"mft1", "mft2"}}, {"pre0", {"mft1", "mft2"}}, {"pre1", {"mft1", "mft2"}},
    {"pre2", {"mft1", "mft2"}}, {"bXYZ", {"XYZ "}},         {"gXYZ", {"XYZ "}},
    {"rXYZ", {"XYZ "}},         {"lumi", {"XYZ "}},         {"bkpt", {"XYZ "}},
    {"wtpt", {"XYZ "}},         {"bTRC", {"curv"}},         {"gTRC", {"curv"}},
    {"rTRC", {"curv"}},         {"kTRC", {"curv"}},         {"calt", {"dtim"}},
    {"targ", {"text"}},         {"cprt", {"text"}},         {"dmnd", {"desc"}},
    {"dmdd", {"desc"}},         {"desc", {"desc"}},         {"scrd", {"desc"}},
    {"vued", {"desc"}},         {"psd0", {"data"}},         {"psd1", {"data"}},
    {"psd2", {"data"}},         {"psd3", {"data"}},         {"ps2s", {"data"}},
    {"ps2i", {"data"}},         {"tech", {"sig "}},         {"crdi", {"crdi"}},
    {"meas", {"meas"}},         {"ncol", {"ncol"}},         {"ncl2", {"ncl2"}},
    {"pseq", {"pseq"}},         {"scrn", {"scrn"}},         {"bfd ", {"bfd "}},
    {"vcgt", {"vcgt"}},         {"view", {"view"}},
};
// Catches a row lost or added by accident. A deliberate change of the table must change the number
// too.
static_assert(sizeof sigtypetable / sizeof sigtypetable[0] == 44);

// Whether a tag of signature `sig` may have type `ttype`.
bool sig_allows_type(icSignature sig, icSignature ttype)
{
    for (const auto &row : sigtypetable)
    {
        if (icm_string_to_sig(row.sig) != sig)
            continue;
        for (const char *t : row.types)
            if (t != nullptr && icm_string_to_sig(t) == ttype)
                return true;
        // A listed signature ends the search here, so its type must match its own row. Falling out
        // of the loop instead would allow it as if it were not listed.
        return false;
    }
    return true;
}

// Appends a directory entry; the directory grows by one entry. Raises the core's memory
// errors.
icmTag *append_entry(icc *icp, icSignature sig, icSignature ttype, icmTagObject *obj)
{
    size_t size = pdc_mul_size(icp->pdc, icp->count + 1, sizeof(icmTag), "icc_add_tag");
    // If the allocation raises, data and count are unchanged and the directory is still valid. On
    // success the array may have moved, so entry pointers taken earlier must not be used again.
    icp->data = (icmTag *)(icp->data == nullptr ? pdc_malloc(icp->pdc, size, "icc_add_tag")
                                                : pdc_realloc(icp->pdc, icp->data, size,
                                                              "icc_add_tag"));
    icmTag *tag = &icp->data[icp->count++];
    tag->sig = sig;
    tag->ttype = ttype;
    // An added entry has no data in the file, so offset and size are 0. Its contents are in obj
    // alone.
    tag->offset = 0;
    tag->size = 0;
    // The entry takes over the caller's reference without raising the count; icc_link_tag, which
    // shares an object, raises it itself.
    tag->obj = obj;
    return tag;
}

// One requirement: for a device class, channel count and pair of colour spaces, the tags that must
// be there. Unused slots in tags are null.
struct check_row
{
    const char *cls;
    // Values from -1 to -4 match a colour space with that many channels, and a missing tag then
    // moves on to the next row. Both -100 and -200 match any channel count. With -100 a missing
    // tag is an error; with -200 the search goes on.
    int chans;
    const char *cs;  // null: any
    const char *pcs; // null: any
    const char *tags[11];
};

// The order counts, because icc_check_legal stops at the first matching row that is satisfied or
// final. Within a class the rows with a channel count, or the -200 row, must stay ahead of the
// -100 row, or they would not be reached.
const check_row tagchecktable[] = {
    {"scnr", -1, nullptr, "PCS ", {"desc", "kTRC", "wtpt", "cprt"}},
    {"scnr", -3, nullptr, "XYZ ",
     {"desc", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "wtpt", "cprt"}},
    {"scnr", -100, nullptr, "PCS ", {"desc", "A2B0", "wtpt", "cprt"}},
    {"mntr", -1, nullptr, "PCS ", {"desc", "kTRC", "wtpt", "cprt"}},
    {"mntr", -3, "RGB ", "XYZ ",
     {"desc", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "wtpt", "cprt"}},
    {"mntr", -100, nullptr, "PCS ", {"desc", "A2B0", "wtpt", "cprt"}},
    {"prtr", -1, nullptr, "PCS ", {"desc", "kTRC", "wtpt", "cprt"}},
#define PRTR_TEN {"desc", "A2B0", "B2A0", "gamt", "A2B1", "B2A1", "A2B2", "B2A2", "wtpt", "cprt"}
    {"prtr", -1, nullptr, "PCS ", PRTR_TEN},
    {"prtr", -2, nullptr, "PCS ", PRTR_TEN},
    {"prtr", -3, nullptr, "PCS ", PRTR_TEN},
    {"prtr", -4, nullptr, "PCS ", PRTR_TEN},
#undef PRTR_TEN
    {"prtr", -100, nullptr, "PCS ", {"desc", "B2A0", "B2A1", "B2A2", "wtpt", "cprt"}},
    {"link", -100, nullptr, nullptr, {"desc", "A2B0", "pseq", "cprt"}},
    {"spac", -100, nullptr, "PCS ", {"desc", "B2A0", "A2B0", "wtpt", "cprt"}},
    {"abst", -100, "PCS ", "PCS ", {"desc", "A2B0", "wtpt", "cprt"}},
    {"nmcl", -200, nullptr, nullptr, {"desc", "ncl2", "wtpt", "cprt"}},
    {"nmcl", -100, nullptr, nullptr, {"desc", "ncol", "wtpt", "cprt"}},
};

// Tests a space against a rule. A null rule matches anything, and "PCS " stands for either XYZ or
// Lab.
bool space_matches(const char *rule, icSignature s)
{
    if (rule == nullptr)
        return true;
    icSignature r = icm_string_to_sig(rule);
    if (r == s)
        return true;
    return r == ICM_SIG('P', 'C', 'S', ' ') &&
           (s == ICM_SIG('X', 'Y', 'Z', ' ') || s == ICM_SIG('L', 'a', 'b', ' '));
}

} // namespace

// Returns 0 when the profile has the tags its class needs and 1, with the message set, when it
// does not. A class and space that match no row are accepted.
int icc_check_legal(icc *icp)
{
    char b1[11], b2[11];
    const icmHeader *h = &icp->header;
    int n = icm_colorspace_channels(h->colorSpace);
    for (const auto &row : tagchecktable)
    {
        if (icm_string_to_sig(row.cls) != h->deviceClass)
            continue;
        if (!(row.chans == n || row.chans == -n || row.chans <= -100))
            continue;
        if (!space_matches(row.cs, h->colorSpace) || !space_matches(row.pcs, h->pcs))
            continue;
        const char *missing = nullptr;
        // The slots are tried in order, so the message names the first missing tag of the row.
        for (const char *t : row.tags)
            if (t != nullptr && icc_find_tag(icp, icm_string_to_sig(t)) != 0)
            {
                missing = t;
                break;
            }
        if (missing == nullptr)
            return 0;
        // Another row may still fit. A CMYK printer profile lacking "gamt" fails the -4 row, then
        // passes at the -100 row if it has the six tags listed there.
        if (row.chans == -200 || row.chans == -n)
            continue;
        icc_fail(icp, ICC_EFORMAT, "icc_check_legal: deviceClass %s is missing required tag %s",
                 icm_sig_to_string(h->deviceClass, b1),
                 icm_sig_to_string(icm_string_to_sig(missing), b2));
        return 1;
    }
    return 0;
}

// Computes the size of the profile as a file: header, directory, then each distinct object on a
// 4-byte boundary. Returns 0 on failure. The entries must be loaded first, as the sizes come from
// the objects.
size_t icc_get_size(icc *icp)
{
    if (icc_check_legal(icp) != 0)
        return 0;
    // With two tags this is 128 + 4 + 24 = 156.
    size_t size = ((ICC_HEADER_SIZE + 3) & ~(size_t)3) + 4 + 12 * icp->count;
    for (size_t i = 0; i < icp->count; i++)
        if (icp->data[i].obj == nullptr)
        {
            icc_fail(icp, ICC_EFORMAT, "icc_get_size: Internal error - NULL tag element");
            return 0;
        }
    // The marks are cleared in a pass of their own. Clearing them in the loop below would reset
    // the mark of a shared object at its second entry and count it twice.
    for (size_t i = 0; i < icp->count; i++)
        icp->data[i].obj->touched = 0;
    for (size_t i = 0; i < icp->count; i++)
    {
        icmTagObject *obj = icp->data[i].obj;
        if (obj->touched)
            continue;
        // The running size is rounded up before an object is added, not after. From 156, an object
        // of 95 bytes gives 251; the next, of 20 bytes, starts at 252 and ends at 272. The last
        // object gets no padding.
        size = ((size + 3) & ~(size_t)3) + obj->get_size(obj);
        obj->touched = 1;
    }
    return size;
}

int icc_rename_tag(icc *icp, icSignature sig, icSignature newsig)
{
    char sigbuf[11];
    icmTag *tag = icc_entry(icp, sig, nullptr);
    if (tag == nullptr)
        return icc_fail(icp, ICC_EABSENT, "icc_rename_tag: Tag '%s' not found",
                        icm_sig_to_string(sig, sigbuf));
    if (!sig_allows_type(newsig, tag->ttype))
        return icc_fail(icp, ICC_EFORMAT, "icc_rename_tag: wrong signature for tag type");
    // Just the directory entry changes. The type and the object stay as they are, which is why the
    // new signature must allow the existing type.
    tag->sig = newsig;
    return 0;
}

// Creates an empty object under a new signature and returns it for the caller to fill. The object
// belongs to the directory. The checks come before the allocation, so a refused call leaves the
// profile unchanged apart from the error.
icmTagObject *icc_add_tag(icc *icp, icSignature sig, icSignature ttype)
{
    char sigbuf[11];
    if (!sig_allows_type(sig, ttype))
    {
        icc_fail(icp, ICC_EFORMAT, "icc_add_tag: wrong tag type for signature");
        return nullptr;
    }
    const type_row *row = type_of(ttype);
    if (row == nullptr)
    {
        icc_fail(icp, ICC_EFORMAT, "icc_add_tag: unsupported tag type");
        return nullptr;
    }
    if (icc_entry(icp, sig, nullptr) != nullptr)
    {
        icc_fail(icp, ICC_EFORMAT, "icc_add_tag: Already have tag '%s' in profile",
                 icm_sig_to_string(sig, sigbuf));
        return nullptr;
    }
    icmTagObject *volatile obj = new_tag_object(icp, row, ttype);
    if (obj == nullptr)
        return nullptr;
    pdc_core *pdc = icp->pdc;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        append_entry(icp, sig, ttype, obj);
    }
    if (pdc_catch_intern(pdc))
    {
        // After a raise in append_entry no entry refers to the object, so it is destroyed here
        // before the error is passed on.
        obj->destroy(obj);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return obj;
}

// Gives a loaded object a second signature. Both entries then hold the same object, so a change
// through one shows in the other, and icc_get_size counts it once.
icmTagObject *icc_link_tag(icc *icp, icSignature sig, icSignature existing)
{
    char sigbuf[11];
    icmTag *ex = icc_entry(icp, existing, nullptr);
    if (ex == nullptr)
    {
        icc_fail(icp, ICC_EFORMAT, "icc_link_tag: Can't find existing tag '%s'",
                 icm_sig_to_string(existing, sigbuf));
        return nullptr;
    }
    if (ex->obj == nullptr)
    {
        icc_fail(icp, ICC_EFORMAT, "icc_link_tag: Existing tag '%s' isn't loaded",
                 icm_sig_to_string(existing, sigbuf));
        return nullptr;
    }
    if (!sig_allows_type(sig, ex->ttype))
    {
        icc_fail(icp, ICC_EFORMAT, "icc_link_tag: wrong tag type for signature");
        return nullptr;
    }
    if (icc_entry(icp, sig, nullptr) != nullptr)
    {
        icc_fail(icp, ICC_EFORMAT, "icc_link_tag: Already have tag '%s' in profile",
                 icm_sig_to_string(sig, sigbuf));
        return nullptr;
    }
    icSignature ttype = ex->ttype;
    icmTagObject *obj = ex->obj;
    // the entry array may move: take what is needed from `ex` first
    append_entry(icp, sig, ttype, obj);
    // Raised after the entry exists: if append_entry raises, the count still matches the entries
    // that hold the object.
    obj->refcount++;
    return obj;
}

void icc_delete(icc *icp)
{
    if (icp == nullptr)
        return;
    // The objects go first, because their destroy functions reach the memory core through
    // obj->icp.
    for (size_t i = 0; i < icp->count; i++)
        release_object(icp->data[i].obj);
    if (icp->data != nullptr)
        pdc_free(icp->pdc, icp->data);
    pdc_free(icp->pdc, icp);
}

// Fills min and max with the range of each channel and returns 0, or returns 1 for a space without
// a known range and leaves both arrays untouched. The caller provides room for as many doubles as
// the space has channels, up to 15.
int icc_get_colorrange(icSignature colorspace, double *min, double *max)
{
    int n = icm_colorspace_channels(colorspace);
    if (colorspace == ICM_SIG('X', 'Y', 'Z', ' '))
    {
        for (int i = 0; i < n; i++)
            min[i] = 0, max[i] = 1.999969482421875;
        return 0;
    }
    if (colorspace == ICM_SIG('L', 'a', 'b', ' ') || colorspace == ICM_SIG('L', 'u', 'v', ' '))
    {
        min[0] = 0;
        max[0] = colorspace == ICM_SIG('L', 'a', 'b', ' ') ? 100.390625 : 100;
        // The first channel has its own range, set above. The other two are signed and share this
        // one.
        for (int i = 1; i < 3; i++)
            min[i] = -128, max[i] = 127.99609375;
        return 0;
    }
    // YCbr, MCH5, MCH7 and MCH8 have no known range
    if (n == 0 || colorspace == ICM_SIG('Y', 'C', 'b', 'r') ||
        colorspace == ICM_SIG('M', 'C', 'H', '5') || colorspace == ICM_SIG('M', 'C', 'H', '7') ||
        colorspace == ICM_SIG('M', 'C', 'H', '8'))
        return 1;
    // The remaining spaces run from 0 to 1 in each channel: for CMYK, n is 4 and four pairs are
    // set.
    for (int i = 0; i < n; i++)
        min[i] = 0, max[i] = 1;
    return 0;
}
