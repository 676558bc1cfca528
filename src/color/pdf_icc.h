// The ICC profile reader: header, tag directory and the few tag types the library needs
// (text descriptions, numeric arrays, date and time). It only reads, from a block of bytes
// in memory, and reports failures through the profile object's error code and text; only
// memory exhaustion raises (the core's allocators).
#ifndef VELLOX_PDF_ICC_H
#define VELLOX_PDF_ICC_H

#include <stddef.h>
#include <stdint.h>

#include "core/pdc_core.h"

typedef uint32_t icSignature;

#define ICC_ERRLEN 512
#define ICC_HEADER_SIZE 128

// Error codes of the reader.
enum
{
    ICC_OK = 0,
    ICC_EFORMAT = 1, // malformed or unreadable
    ICC_EABSENT = 2  // memory exhausted or tag absent
};

struct icc;

// The in-memory file over a block of profile bytes; the block is not owned.
struct icmFileMem
{
    pdc_core *pdc;
    const unsigned char *start;
    size_t length;
    size_t pos;
};

struct icmUInt64
{
    uint32_t l;
    uint32_t h;
};

struct icmXYZNumber
{
    double X, Y, Z;
};

struct icmTagObject;
typedef unsigned int (*icm_get_size_fp)(icmTagObject *obj);
typedef int (*icm_read_fp)(icmTagObject *obj, uint32_t len, uint32_t off);
typedef void (*icm_destroy_fp)(icmTagObject *obj);

// The head of every tag object.
struct icmTagObject
{
    icSignature ttype;
    icc *icp;
    int touched; // counted flag of the size computation
    int refcount;
    icm_get_size_fp get_size;
    icm_read_fp read;
    icm_destroy_fp destroy;
};

// The seven numeric array types share one record; the element storage depends on ttype
// (uint32_t for ui08/ui16/ui32, icmUInt64 for ui64, double for uf32/sf32, icmXYZNumber).
struct icmArray
{
    icmTagObject head;
    uint32_t allocated;
    uint32_t size;
    void *data;
};

struct icmDateTimeNumber
{
    icmTagObject head;
    unsigned int year, month, day, hours, minutes, seconds;
};

struct icmTextDescription
{
    icmTagObject head;
    uint32_t asc_allocated;
    uint32_t uc_allocated;
    uint32_t ascii_count;
    char *ascii_desc;
    uint32_t uc_lang;
    uint32_t uc_count;
    uint16_t *uc_desc;
    uint16_t sc_code;
    int sc_count;
    unsigned char sc_desc[67];
};

struct icmLocalizedName
{
    uint16_t language;
    uint16_t country;
    uint32_t count; // units stored including the terminator
    uint16_t *text;
};

struct icmMultiLocalizedUnicode
{
    icmTagObject head;
    uint32_t allocated;
    uint32_t count;
    icmLocalizedName *names;
};

struct icmTag
{
    icSignature sig;
    icSignature ttype;
    uint32_t offset;
    uint32_t size;
    icmTagObject *obj;
};

struct icmHeader
{
    uint32_t size;
    icSignature cmmId;
    int majv, minv, bfv;
    icSignature deviceClass, colorSpace, pcs;
    unsigned int date[6]; // year, month, day, hours, minutes, seconds
    icSignature platform;
    uint32_t flags;
    icSignature manufacturer, model;
    icmUInt64 attributes;
    icSignature renderingIntent;
    icmXYZNumber illuminant;
    icSignature creator;
};

struct icc
{
    pdc_core *pdc;
    icmHeader header;
    char err[ICC_ERRLEN];
    int errc;
    icmFileMem *fp;
    uint32_t of; // base offset of the profile in the file
    size_t count;
    icmTag *data;
};

// ---- the in-memory file ---------------------------------------------------------------
// A new file over `length` bytes at `block` (borrowed). Raises the core's memory errors.
icmFileMem *pdf_new_icmFileMem(pdc_core *pdc, const void *block, size_t length);
// 0 and the new position when offset lies before the end; else 1, position unchanged.
int pdf_icmFileMem_seek(icmFileMem *fp, size_t offset);
// Copies up to size x count bytes, whole items only; returns the number of items read.
size_t pdf_icmFileMem_read(icmFileMem *fp, void *buffer, size_t size, size_t count);
// Whether `length` bytes from `offset` lie inside the file (no wrap).
int pdf_icmFileMem_holds(const icmFileMem *fp, size_t offset, size_t length);
void pdf_icmFileMem_delete(icmFileMem *fp);

// ---- the profile object ----------------------------------------------------------------
// A new empty profile object (core memory). Raises the core's memory errors.
icc *new_icc(pdc_core *pdc);
// Reads header and tag directory of the profile at `offset` in `fp` (borrowed); 0 or the
// error code, text in the object.
int icc_read(icc *icp, icmFileMem *fp, uint32_t offset);
// 0: an entry with the signature and a known type; 1: the entry's type is unknown; 2: none.
int icc_find_tag(icc *icp, icSignature sig);
// The loaded tag object (owned by the profile), or null with code and text set.
icmTagObject *icc_read_tag(icc *icp, icSignature sig);
// Releases the entry's object (shared objects by reference count); 0 or code 2.
int icc_unread_tag(icc *icp, icSignature sig);
// Reads every tag in directory order; 0 or the first failure's code.
int icc_read_all_tags(icc *icp);
// Removes the entry and releases its object; 0 or code 2.
int icc_delete_tag(icc *icp, icSignature sig);
// Gives the entry of `sig` the signature `newsig`; 0, code 2 (absent) or 1 (the new
// signature does not allow the entry's type).
int icc_rename_tag(icc *icp, icSignature sig, icSignature newsig);
// A new entry with a new, empty object of `ttype` (owned by the profile); null with code 1
// (type not allowed for the signature, unknown type, signature present) or, without text,
// for the types that are never loaded. Raises the core's memory errors.
icmTagObject *icc_add_tag(icc *icp, icSignature sig, icSignature ttype);
// A new entry sharing the loaded object of `existing`; null with code 1. Raises the core's
// memory errors.
icmTagObject *icc_link_tag(icc *icp, icSignature sig, icSignature existing);
// 0 when the profile holds the tags its device class requires; else 1 with code and text.
int icc_check_legal(icc *icp);
// The profile's size as written: 0 when not legal or a tag is not loaded.
size_t icc_get_size(icc *icp);
// The text of the last failure, "" when none.
const char *icc_get_err(const icc *icp);
// Releases the profile object and its tags; null does nothing. The file stays.
void icc_delete(icc *icp);
// One minimum and maximum per channel of the colour space (15 entries suffice); 0, or 1
// when the colour space has no known range.
int icc_get_colorrange(icSignature colorspace, double *min, double *max);

// ---- helpers ---------------------------------------------------------------------------
unsigned int icm_read_UInt16(const unsigned char *p);
uint32_t icm_read_UInt32(const unsigned char *p);
int32_t icm_read_SInt32(const unsigned char *p);
double icm_read_S15Fixed16(const unsigned char *p);
double icm_read_U16Fixed16(const unsigned char *p);
// The signature as 'abcd' when all four bytes are printable, else as 0x%x; buf of 11 chars.
char *icm_sig_to_string(icSignature sig, char *buf);
icSignature icm_string_to_sig(const char *s);
// Channel count of a colour-space signature, 0 for unknown ones.
int icm_colorspace_channels(icSignature cs);

// The built-in sRGB display profile (version 2.1, 3,144 bytes) in pieces; a null piece of
// length 0 ends the list.
extern const unsigned char *const pdf_srgb_profile[];
extern const size_t pdf_srgb_profile_len[];
#define PDF_SRGB_PROFILE_SIZE 3144

#define ICM_SIG(a, b, c, d)                                                                    \
    ((icSignature)(((uint32_t)(unsigned char)(a) << 24) | ((uint32_t)(unsigned char)(b) << 16) | \
                   ((uint32_t)(unsigned char)(c) << 8) | (uint32_t)(unsigned char)(d)))

#endif
