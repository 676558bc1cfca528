// Loading ICC profiles: the checks against the document, the profile records, the built-in
// sRGB profile, profile files by name and their ICCBased streams.
#include "color/pdf_color_priv.h"

#include <stdio.h>
#include <string.h>

#include "color/pdf_icc.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "api/pdf_params.h"
#include "output/pdc_digest.h"
#include "output/pdc_output.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_logg.h"
#include "metadata/pdf_metadata.h"

// Profiles above this size are refused: no profile the library can use comes near it.
#define PDF_ICC_MAX_FILE_SIZE ((pdc_off_t)64 * 1024 * 1024)

// Both usages are non-zero, so a record that was just zeroed has neither. Option "usage" delivers
// one of these two values, and load_icc copies it into the record.
#define PDF_ICC_USAGE_ICCBASED 1
#define PDF_ICC_USAGE_OUTPUTINTENT 2

namespace
{

// What a check found out about a profile.
struct icc_info
{
    // Allocated by check_profile. load_icc moves it into the record and clears it here; on the
    // other ways out cleanup_load_state frees it.
    char *description; // UTF-8, core memory; null when none
    // Number of channels: 1 for gray, 3 for RGB and Lab, 4 for CMYK. It stays 0 until the class,
    // colour space and description tag tests have passed.
    int n;
    int islab;
    icSignature colorspace;
    int majv, minv, bfv;
    // Set for one case, an RGB output intent under PDF/X-1. load_icc then raises even when the
    // caller chose to get -1 back.
    int force_raise; // the error is raised whatever the policy
    // Filled only for a CMYK profile under PDF/X-4 and up, where profiles are compared by it;
    // otherwise it stays zero.
    pdc_byte id[16];
    pdc_byte digest[16]; // MD5 of all the profile's bytes
};

// The reader over one block; every member may be null.
struct icc_reader
{
    icmFileMem *fp;
    icc *icp;
};

// Clearing both pointers makes a second call harmless. load_icc closes the reader as soon as the
// check is done, and the destructor of its state block runs this again later.
void cleanup_reader(icc_reader *rd)
{
    icc_delete(rd->icp);
    pdf_icmFileMem_delete(rd->fp);
    rd->icp = nullptr;
    rd->fp = nullptr;
}

// The highest profile version (10 x major + minor) a PDF version allows.
int highest_version(int compatibility)
{
    // Below PDF 1.3 the limit is 0, which turns down every real profile version. PDF 1.3 and 1.4
    // take up to 2.9 and later ones up to 4.9: a 4.2 profile counts as 42, which is above 29 but
    // not above 49.
    if (compatibility < 130)
        return 0;
    return compatibility < 150 ? 29 : 49;
}

// UTF-8 of 16-bit units ended by a zero unit, surrogate pairs joined; core memory.
char *utf16_to_utf8(pdc_core *pdc, const uint16_t *u)
{
    size_t n = 0;
    while (u[n] != 0)
        n++;
    // Three bytes per unit are enough. A single unit needs at most three, and a surrogate pair
    // needs four while its two units reserve six. The extra byte is for the terminating zero, and
    // the checked arithmetic catches an overflow of the size.
    char *s = (char *)pdc_malloc(pdc, pdc_add_size(pdc, pdc_mul_size(pdc, n, 3, "utf16_to_utf8"), 1,
                                                   "utf16_to_utf8"),
                                 "utf16_to_utf8");
    size_t k = 0;
    for (size_t i = 0; i < n; i++)
    {
        uint32_t c = u[i];
        // Reading u[i + 1] stays inside the text because the unit after the last one is the
        // terminating zero, which is no low surrogate. Example: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, written as four bytes. A surrogate without its partner becomes
        // U+FFFD instead of invalid UTF-8.
        if (c >= 0xD800 && c < 0xDC00 && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            i++;
        }
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80)
            s[k++] = (char)c;
        else if (c < 0x800)
        {
            s[k++] = (char)(0xC0 | (c >> 6));
            s[k++] = (char)(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            s[k++] = (char)(0xE0 | (c >> 12));
            s[k++] = (char)(0x80 | ((c >> 6) & 0x3F));
            s[k++] = (char)(0x80 | (c & 0x3F));
        }
        else
        {
            s[k++] = (char)(0xF0 | (c >> 18));
            s[k++] = (char)(0x80 | ((c >> 12) & 0x3F));
            s[k++] = (char)(0x80 | ((c >> 6) & 0x3F));
            s[k++] = (char)(0x80 | (c & 0x3F));
        }
    }
    s[k] = 0;
    return s;
}

// UTF-8 of Latin-1 bytes (the ASCII description taken as bytes); core memory.
char *bytes_to_utf8(pdc_core *pdc, const char *b)
{
    size_t n = strlen(b);
    // A Latin-1 byte grows to two bytes at most, so twice the length plus the terminating zero
    // holds any input.
    char *s = (char *)pdc_malloc(pdc, pdc_add_size(pdc, pdc_mul_size(pdc, n, 2, "bytes_to_utf8"), 1,
                                                   "bytes_to_utf8"),
                                 "bytes_to_utf8");
    size_t k = 0;
    for (size_t i = 0; i < n; i++)
    {
        unsigned char c = (unsigned char)b[i];
        if (c < 0x80)
            s[k++] = (char)c;
        else
        {
            // Latin-1 codes equal the first 256 Unicode code points, so the byte is encoded
            // directly: 0xE9 becomes C3 A9.
            s[k++] = (char)(0xC0 | (c >> 6));
            s[k++] = (char)(0x80 | (c & 0x3F));
        }
    }
    s[k] = 0;
    return s;
}

// The profile ID: the one the header holds, else the MD5 of the profile with its flags and
// rendering intent taken as zero; the MD5 of all bytes for a block without a header.
void get_iccprofile_id(const unsigned char *data, size_t length, pdc_byte id[16])
{
    static const unsigned char zero[4] = {0, 0, 0, 0};
    pdc_MD5_CTX ctx;
    pdc_MD5_Init(&ctx);
    // An ICC header takes 128 bytes. The fixed offsets used below are only valid when at least
    // that many bytes are there.
    if (length < 128)
    {
        pdc_MD5_Update(&ctx, data, length);
        pdc_MD5_Final(id, &ctx);
        return;
    }
    // The header keeps its profile ID in bytes 84 to 99, and sixteen zeros there mean that none
    // was computed. One non-zero byte is enough to take the field as it stands.
    for (int i = 84; i < 100; i++)
        if (data[i] != 0)
        {
            memcpy(id, data + 84, 16);
            return;
        }
    // The flags lie at offset 44 and the rendering intent at 64, four bytes each, and zeros are
    // hashed in their place. The pieces 44 + 4 + 16 + 4 + (length - 68) add up to the whole
    // length. The ID field needs no replacement, as it is known to be all zero here.
    pdc_MD5_Update(&ctx, data, 44);
    pdc_MD5_Update(&ctx, zero, 4);
    pdc_MD5_Update(&ctx, data + 48, 16);
    pdc_MD5_Update(&ctx, zero, 4);
    pdc_MD5_Update(&ctx, data + 68, length - 68);
    pdc_MD5_Final(id, &ctx);
}

// Checks a profile against the document and the use. 1 when accepted; 0 with the error
// recorded (not raised). The description, when returned, belongs to the caller.
int check_profile(PDF *p, icc_reader *rd, const void *data, size_t length, const char *name,
                  int usage, icc_info *info)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    pdc_core *pdc = p->pdc;
    char b1[32], b2[32];
    // Both objects go straight into the caller's block, so a raise in the second allocation still
    // leaves the first one where the destructor finds it.
    rd->fp = pdf_new_icmFileMem(pdc, data, length);
    rd->icp = new_icc(pdc);
    icc *icp = rd->icp;
    if (icc_read(icp, rd->fp, 0) != 0)
    {
        if (icc_get_err(icp)[0] != 0)
            pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_READ_REASON, "", name, icc_get_err(icp), nullptr);
        else
            pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_READ, "", name, nullptr, nullptr);
        return 0;
    }
    const icmHeader *h = &icp->header;
    // Major and minor are combined as in highest_version, so 2.4 is compared as 24. The fix level
    // plays no part.
    if (10 * h->majv + h->minv > highest_version(p->compatibility))
    {
        snprintf(b1, sizeof b1, "%d.%d", h->majv, h->minv);
        pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_VERSION, name, b1,
                       pdc_get_pdfversion(p->compatibility), nullptr);
        return 0;
    }
    // Input, display, colour space conversion and output profiles pass. Other ICC classes, such as
    // device links and named colours, are turned down for both usages.
    icSignature cls = h->deviceClass;
    if (cls != ICM_SIG('s', 'c', 'n', 'r') && cls != ICM_SIG('m', 'n', 't', 'r') &&
        cls != ICM_SIG('s', 'p', 'a', 'c') && cls != ICM_SIG('p', 'r', 't', 'r'))
    {
        pdc_set_errmsg(pdc, PDF_E_COLOR_DEVICE_CLASS_ICC, icm_sig_to_string(cls, b1), name,
                       nullptr, nullptr);
        return 0;
    }
    // PDF/X is stricter than the general test above: its output intent has to be an output device
    // profile, so a display profile fails here although it is fine for PDF/A.
    if (usage == PDF_ICC_USAGE_OUTPUTINTENT && p->pdfx != 0 && cls != ICM_SIG('p', 'r', 't', 'r'))
    {
        pdc_set_errmsg(pdc, PDF_E_PDFX_DEVICE_CLASS_ICC, icm_sig_to_string(cls, b1), name,
                       nullptr, nullptr);
        return 0;
    }
    // a PDF/A output intent describes an output device or a display
    if (usage == PDF_ICC_USAGE_OUTPUTINTENT && p->pdfa != 0 &&
        (cls == ICM_SIG('s', 'c', 'n', 'r') || cls == ICM_SIG('s', 'p', 'a', 'c')))
    {
        pdc_set_errmsg(pdc, PDF_E_COLOR_DEVICE_CLASS_ICC, icm_sig_to_string(cls, b1), name,
                       nullptr, nullptr);
        return 0;
    }
    icSignature cs = h->colorSpace;
    int ok = cs == ICM_SIG('G', 'R', 'A', 'Y') || cs == ICM_SIG('R', 'G', 'B', ' ') ||
             cs == ICM_SIG('C', 'M', 'Y', 'K');
    // Lab is always accepted for an ICCBased space, but as an output intent only while neither
    // PDF/A nor PDF/X is in force. islab is kept because n alone, which is 3, does not tell Lab
    // from RGB.
    if (cs == ICM_SIG('L', 'a', 'b', ' '))
    {
        info->islab = 1;
        ok = usage == PDF_ICC_USAGE_ICCBASED || (p->pdfa == 0 && p->pdfx == 0);
    }
    if (!ok)
    {
        pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_SPACE, name, icm_sig_to_string(cs, b1),
                       nullptr, nullptr);
        return 0;
    }
    // A non-zero result of icc_find_tag counts as the tag being absent. The test is limited to
    // output intents of the 2001 edition of PDF/X-1.
    if (usage == PDF_ICC_USAGE_OUTPUTINTENT && p->pdfx == 1 && p->pdfx_edition == 2001 &&
        icc_find_tag(icp, ICM_SIG('A', '2', 'B', '1')) != 0)
    {
        pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_TAG_NOT, name,
                       icm_sig_to_string(ICM_SIG('A', '2', 'B', '1'), b1), icc_get_err(icp),
                       nullptr);
        return 0;
    }
    // The tag is read rather than just looked up, because its type decides further down how the
    // text is decoded.
    icmTagObject *desc = icc_read_tag(icp, ICM_SIG('d', 'e', 's', 'c'));
    if (desc == nullptr)
    {
        pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_TAG_NOT, name,
                       icm_sig_to_string(ICM_SIG('d', 'e', 's', 'c'), b1), icc_get_err(icp),
                       nullptr);
        return 0;
    }
    info->n = icm_colorspace_channels(cs);
    info->colorspace = cs;
    info->majv = h->majv, info->minv = h->minv, info->bfv = h->bfv;
    // identifies the profile in the PDF/VT identifiers of the images that use it
    pdc_MD5_CTX md5;
    // This digest covers every byte. The ID from get_iccprofile_id leaves out flags and rendering
    // intent, so two profiles that differ only there share a computed ID but not a digest.
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, data, length);
    pdc_MD5_Final(info->digest, &md5);
    if (info->n == 4 && p->pdfx >= 4)
    {
        // PDF/X-4/5: a CMYK colour profile must differ from the CMYK output intent's
        get_iccprofile_id((const unsigned char *)data, length, info->id);
        // The test works in both directions, since either profile may be loaded first. A new
        // ICCBased profile is compared with slot 0 once that is marked embedded; a new output
        // intent is compared with all CMYK records from 1 up.
        int clash = 0;
        if (usage == PDF_ICC_USAGE_ICCBASED)
            clash = cst->iccprofiles[0].embedded && cst->iccprofiles[0].n == 4 &&
                    memcmp(cst->iccprofiles[0].id, info->id, 16) == 0;
        else
            for (int i = 1; i < cst->iccprofiles_number && !clash; i++)
                clash =
                    cst->iccprofiles[i].n == 4 && memcmp(cst->iccprofiles[i].id, info->id, 16) == 0;
        if (clash)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_ICC_PROFILE_CMYK, nullptr, nullptr, nullptr, nullptr);
            return 0;
        }
    }
    if (desc->ttype == ICM_SIG('d', 'e', 's', 'c'))
    {
        pdc_logg_cond(pdc, 2, trc_image, "\tfound ICC v2 profileDescriptionTag\n");
        const icmTextDescription *t = (const icmTextDescription *)desc;
        // An empty description is an error and not a reason to fall back to the name, so an
        // accepted profile always comes with a description string.
        if (t->ascii_desc == nullptr || t->ascii_desc[0] == 0)
        {
            pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_DESCRIPTION, nullptr, nullptr, nullptr,
                           nullptr);
            return 0;
        }
        // sized for the text and its end, however long the text is
        info->description = bytes_to_utf8(pdc, t->ascii_desc);
    }
    else if (desc->ttype == ICM_SIG('m', 'l', 'u', 'c'))
    {
        pdc_logg_cond(pdc, 2, trc_image, "\tfound ICC v4 profileDescriptionTag\n");
        const icmMultiLocalizedUnicode *m = (const icmMultiLocalizedUnicode *)desc;
        if (m->count == 0)
        {
            pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_DESCRIPTION, nullptr, nullptr, nullptr,
                           nullptr);
            return 0;
        }
        // Only the first entry is used, whatever its language; further translations in the tag are
        // ignored.
        info->description = utf16_to_utf8(pdc, m->names[0].text);
    }
    else
    {
        // The message shows the type found and the one expected as decimal numbers. 1684370275 is
        // 0x64657363, the four letters "desc" read as one big-endian number.
        snprintf(b2, sizeof b2, "%d", (int)desc->ttype);
        pdc_set_errmsg(pdc, PDF_E_COLOR_ICC_PROFILE_TAG_WRONG, name,
                       icm_sig_to_string(ICM_SIG('d', 'e', 's', 'c'), b1), b2, "1684370275");
        return 0;
    }
    // Three channels mean RGB here, because Lab was already turned down for a PDF/X output intent.
    // The description is allocated by now and is left in info for the caller to free.
    if (usage == PDF_ICC_USAGE_OUTPUTINTENT && p->pdfx == 1 && info->n == 3)
    {
        info->force_raise = 1;
        pdc_set_errmsg(pdc, PDF_E_PDFX_RGB_OUTPUTINTENT_ICC, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    return 1;
}

// The pointer goes into an array that pdf_new_iccprofile may move, so fetch it again after adding
// a record. The index is not checked.
pdf_iccprofile *profile_of(PDF *p, int h)
{
    return &pdf_color_state_of(p)->iccprofiles[h];
}

// Undoes a record that a memory raise left half filled: slot 0 becomes empty again, a new
// last record is removed.
void discard_record(PDF *p, int h)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    pdf_iccprofile *r = profile_of(p, h);
    // r->info is not freed, because it borrows the string of condition or description. Metadata
    // needs no release either: both callers fail before the record takes any.
    pdc_free(p->pdc, r->condition);
    pdc_free(p->pdc, r->name);
    pdc_free(p->pdc, r->description);
    pdc_free(p->pdc, r->registry);
    pdc_free(p->pdc, r->range);
    memset(r, 0, sizeof *r);
    // The zeroing would leave 0, which looks like an object number; -1 stands for "no object
    // written yet".
    r->objnum = -1;
    r->intent_objnum = -1;
    // Slot 0 is reserved for the output intent and stays counted even when empty. Only the last
    // record can be taken off, because handles are indices and removing one in the middle would
    // shift those after it.
    if (h != 0 && h == cst->iccprofiles_number - 1)
        cst->iccprofiles_number--;
}

// What one load request asks for beyond the name.
struct icc_request
{
    int usage;
    // Non-zero raises the recorded error; zero makes the load return -1.
    int errpol;
    const char *description; // "" when not given
    const char *registry;    // registry name of a built-in standard intent, or null
    const char *source;      // profile source of a built-in standard intent, or null
    int standard;            // the name is a standard output intent
    char **urls;             // option result strings (borrowed)
    int nurls;
    // It points to the holder's slot and not to the tree itself, so whoever takes the tree can
    // clear the slot and keep delete_held_xmp from deleting it too.
    pdc_xmp **metadata;      // the processed metadata, handed to the record; may be null
};

// Frees the metadata a request still holds when the call ends or unwinds.
void delete_held_xmp(void *opaque, void *mem)
{
    (void)opaque;
    pdc_xmp_delete(*(pdc_xmp **)mem);
}

// In these two variants the output intent is referenced by location instead of embedded, which
// changes the option checks as well as what is written.
bool is_pdfx_p(const PDF *p)
{
    return p->pdfx != 0 && (p->pdfx_sublevel == 4 || p->pdfx_sublevel == 7);
}

// Writes the ICCBased stream of a record at once (suspending page content), preceded by
// the record's metadata stream when it has one.
void write_iccprofile(PDF *p, int h, const void *data, size_t length)
{
    // A page's content stream may be open at this point, and another object cannot begin inside
    // it. The returned value tells the resume call at the end whether there is anything to reopen.
    int suspended = pdf_suspend_page_content(p);
    pdc_output *out = p->out;
    int mdobj = -1;
    // The metadata is a stream object of its own and must be finished before the profile's
    // dictionary begins; the dictionary then refers to it by number. mdobj stays -1 when there is
    // none.
    if (profile_of(p, h)->metadata != nullptr)
        mdobj = pdf_write_metadata(p, (pdc_xmp *)profile_of(p, h)->metadata, nullptr, 0,
                                   pdc_false);
    pdf_iccprofile *r = profile_of(p, h);
    r->objnum = pdc_begin_stream_dict(out, 0, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_printf(out, "/N %d", r->n);
    pdc_puts(out, "/Range[");
    // One minimum and maximum pair per channel in channel order, so a CMYK profile writes eight
    // numbers.
    for (int i = 0; i < 2 * r->n; i++)
        pdc_printf(out, "%f ", r->range[i]);
    pdc_puts(out, "]");
    pdf_write_metadata_ref(p, mdobj);
    pdc_begin_stream_data(out);
    pdc_write(out, data, length);
    pdc_end_stream_object(out, nullptr);
    // From here check_profile treats slot 0 as a present output intent when it looks for identical
    // CMYK profiles.
    r->embedded = 1;
    pdf_resume_page_content(p, suspended);
}

// Writes the profile reference dictionary of the output intent (PDF/X-4p and PDF/X-5pg):
// the profile is named, located and identified, not embedded.
void write_outputintent_profileref(PDF *p, const unsigned char *data, size_t length,
                                   const icc_request *rq)
{
    pdc_core *pdc = p->pdc;
    // The dictionary is useless without a place to find the profile. pdf__load_iccprofile turns
    // such a request down beforehand, so this only guards against a new caller that does not.
    if (rq->source == nullptr && rq->nurls < 1)
    {
        PDC_ASSERT(pdc, 0);
        return;
    }
    // Indexed by the number of components; 0 and 2 have no entry. Each name is exactly four bytes,
    // with the blank in "RGB " included, because that many are written below.
    static const char *const spaces[] = {nullptr, "GRAY", nullptr, "RGB ", "CMYK"};
    int n = p->outputintent;
    if (n < 1 || n > 4 || spaces[n] == nullptr)
    {
        PDC_ASSERT(pdc, 0);
        return;
    }
    unsigned char digest[16];
    pdc_MD5_CTX ctx;
    pdc_MD5_Init(&ctx);
    pdc_MD5_Update(&ctx, data, length);
    pdc_MD5_Final(digest, &ctx);
    // the version bytes as the header holds them: re-encoding the decoded nibbles would
    // spill a fix level of 10 or more into the minor version
    char version[4] = {(char)data[8], (char)data[9], 0, 0};

    int suspended = pdf_suspend_page_content(p);
    pdc_output *out = p->out;
    pdf_iccprofile *oi = profile_of(p, 0);
    oi->objnum = pdc_begin_obj(out, 0);
    // Marked embedded although only a reference is written. Without it check_profile would skip
    // the comparison of later CMYK profiles with this output intent.
    oi->embedded = 1;
    pdc_puts(out, "<</ProfileName");
    pdf_put_hypertext(p, oi->description != nullptr ? oi->description : oi->name);
    pdc_puts(out, "/URLs[");
    // The built-in source of a standard intent comes first, followed by the URLs from the options
    // in the order given.
    if (rq->source != nullptr)
        pdc_put_pdfstring(out, rq->source, strlen(rq->source));
    for (int i = 0; i < rq->nurls; i++)
        pdc_put_pdfstring(out, rq->urls[i], strlen(rq->urls[i]));
    pdc_puts(out, "]/CheckSum");
    pdc_put_hexstring(out, (const char *)digest, sizeof digest);
    pdc_puts(out, "/ProfileCS");
    pdc_put_pdfstring(out, spaces[n], 4);
    pdc_puts(out, "/ICCVersion");
    pdc_put_hexstring(out, version, sizeof version);
    pdc_puts(out, ">>");
    pdc_end_obj(out);
    pdf_resume_page_content(p, suspended);
}

// What a loaded profile writes: the profile reference of a PDF/X-4p/5pg output intent, else
// the record's metadata and its ICCBased stream.
void write_loaded_profile(PDF *p, int h, const unsigned char *data, size_t length,
                          const icc_request *rq)
{
    // The request keeps its metadata on this path, so the temporary holder deletes it when the
    // call ends.
    if (rq->usage == PDF_ICC_USAGE_OUTPUTINTENT && is_pdfx_p(p))
    {
        write_outputintent_profileref(p, data, length, rq);
        return;
    }
    if (rq->metadata != nullptr && *rq->metadata != nullptr)
    {
        // The tree must be in the record before write_iccprofile runs, since that looks for it
        // there. Clearing the holder's slot passes ownership on.
        profile_of(p, h)->metadata = *rq->metadata;
        *rq->metadata = nullptr;
    }
    write_iccprofile(p, h, data, length);
}

// Checks a profile and gives it a record; the handle, or -1 with the error recorded (raised
// unless the policy is "return").
// What a load holds while it runs. It lives in temporary memory, not on the stack: an
// error jump would leave locals that the protected code changed undefined (the check is
// inlined here), while this block is cleaned up by its destructor however the call ends.
struct icc_load_state
{
    // The destructor gets nothing but the block, so the core needed to free the description is
    // kept inside it.
    pdc_core *pdc;
    icc_reader rd;
    icc_info info;
};

// Runs on pdc_free_tmp and also when an error unwinds. It copes with a block at any stage, because
// the block starts zeroed and moved or released members are cleared.
void cleanup_load_state(void *opaque, void *mem)
{
    (void)opaque;
    icc_load_state *st = (icc_load_state *)mem;
    cleanup_reader(&st->rd);
    pdc_free(st->pdc, st->info.description);
    st->info.description = nullptr;
}

// Success for an output intent returns handle 0, so callers must test for h >= 0 and not for
// non-zero. A returned handle means the record is complete, but its objnum is not set until the
// profile is written.
int load_icc(PDF *p, const void *data, size_t length, const char *name, const char *condition,
             const icc_request *rq)
{
    pdc_core *pdc = p->pdc;
    int usage = rq->usage;
    icc_load_state *st = (icc_load_state *)pdc_calloc_tmp(pdc, sizeof(icc_load_state),
                                                          "pdf_load_icc", nullptr,
                                                          cleanup_load_state);
    st->pdc = pdc;
    int ok = check_profile(p, &st->rd, data, length, name, usage, &st->info);
    cleanup_reader(&st->rd);
    if (!ok)
    {
        // The decision is read out first, because st is gone after the next line.
        int raise = rq->errpol != 0 || st->info.force_raise;
        pdc_free_tmp(pdc, st);
        if (raise)
            pdc_rethrow(pdc);
        return -1;
    }
    const icc_info *info = &st->info;
    // Changed after setjmp and read after a possible error jump, so it has to be volatile to keep
    // its value.
    volatile int h = -1;
    double mn[15], mx[15];
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // An output intent goes into slot 0, everything else gets a new record. If adding the
        // record raises, h is still -1 and the handler has nothing to discard.
        h = usage == PDF_ICC_USAGE_OUTPUTINTENT ? 0 : pdf_new_iccprofile(p);
        pdf_iccprofile *r = profile_of(p, h);
        r->usage = usage;
        if (condition != nullptr && *condition != 0)
            r->condition = pdc_strdup(pdc, condition);
        if (rq->registry != nullptr && *rq->registry != 0)
            r->registry = pdc_strdup(pdc, rq->registry);
        r->n = info->n;
        r->islab = info->islab;
        memcpy(r->digest, info->digest, 16);
        // The same condition as in check_profile, which computes the ID in no other case.
        if (info->n == 4 && p->pdfx >= 4)
            memcpy(r->id, info->id, 16);
        r->major = (pdc_byte)info->majv, r->minor = (pdc_byte)info->minv,
        r->bugfix = (pdc_byte)info->bfv;
        // the record owns the description from here
        r->description = st->info.description;
        // Without this, the destructor would free a string that the record still uses. If a later
        // allocation raises, discard_record frees it instead.
        st->info.description = nullptr;
        if (usage == PDF_ICC_USAGE_OUTPUTINTENT && rq->standard)
        {
            r->name = pdc_strdup(pdc, name);
            // info borrows the condition string and has no memory of its own; the same holds for
            // the assignment in the next branch. Freeing or replacing condition or description
            // therefore leaves info dangling.
            if (p->pdfx == 1 || (p->pdfx == 3 && p->pdfx_edition == 2002))
                r->info = r->condition;
            p->outputintent = info->n;
        }
        else if (usage == PDF_ICC_USAGE_OUTPUTINTENT)
        {
            // An output intent that is not a standard one is known by the profile's own
            // description, not by the file name it was loaded with.
            r->name = pdc_strdup(pdc, r->description != nullptr ? r->description : name);
            r->info = r->condition != nullptr ? r->condition : r->description;
            p->outputintent = info->n;
        }
        else
            r->name = pdc_strdup(pdc, name);
        // Two doubles per channel, minimum at 2 * i and maximum at 2 * i + 1, in the order
        // write_iccprofile prints them.
        r->range = (double *)pdc_malloc(pdc, sizeof(double) * 2 * (size_t)info->n, "pdf_load_icc");
        icc_get_colorrange(info->colorspace, mn, mx);
        for (int i = 0; i < info->n; i++)
        {
            r->range[2 * i] = mn[i];
            r->range[2 * i + 1] = mx[i];
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // Runs before the error goes on to the caller, so a half-filled record cannot be found by
        // name or pass as a valid handle.
        if (h >= 0)
            discard_record(p, h);
        pdc_rethrow(pdc);
        return -1;
    }
    pdc_free_tmp(pdc, st);
    return h;
}

// The search starts at 1, so an output intent is not handed out as an ICCBased profile. Names are
// compared exactly: one file loaded under two names gets two records.
int find_iccprofile(PDF *p, const char *name)
{
    pdf_color_state *cst = pdf_color_state_of(p);
    for (int i = 1; i < cst->iccprofiles_number; i++)
        if (cst->iccprofiles[i].name != nullptr && strcmp(cst->iccprofiles[i].name, name) == 0)
            return i;
    return -1;
}

int get_srgb_profile(PDF *p, const icc_request *rq)
{
    // Temporary memory is released even when a raise leaves the function. The parts of the table
    // have to add up to no more than this size, because the copy loop does not check it.
    unsigned char *block = (unsigned char *)pdc_malloc_tmp(p->pdc, PDF_SRGB_PROFILE_SIZE,
                                                           "pdf_get_srgb_profile", nullptr, nullptr);
    size_t at = 0;
    // The built-in profile is stored in parts, and a length of zero ends the list. at ends up as
    // the true length and is what gets checked and written.
    for (int i = 0; pdf_srgb_profile_len[i] != 0; i++)
    {
        memcpy(block + at, pdf_srgb_profile[i], pdf_srgb_profile_len[i]);
        at += pdf_srgb_profile_len[i];
    }
    const char *d = rq->description;
    // A description from the options replaces the default condition text. The record is named
    // "sRGB", which is the name pdf_get_srgb_iccprofile looks for.
    int h = load_icc(p, block, at, "sRGB", d != nullptr && *d != 0 ? d : "sRGB IEC61966-2.1", rq);
    if (h >= 0)
        write_loaded_profile(p, h, block, at, rq);
    pdc_free_tmp(p->pdc, block);
    return h;
}

// What 2314 asks for: PDF/X-4 and 5 take a standard output intent only with its profile.
const char *profile_not_found_hint(PDF *p, const icc_request *rq)
{
    // Under PDF/X-4 and 5 a standard name without a profile is not enough, so the advice there
    // also covers loading a different profile.
    if (rq->usage == PDF_ICC_USAGE_OUTPUTINTENT && rq->standard && p->pdfx >= 4)
        return "PDF/X-4 and PDF/X-5 take a standard output intent only with its profile: name "
               "the profile's file with option 'ICCProfile', or load a CMYK or gray output "
               "profile";
    return "name its file with option 'ICCProfile' or add its folder to 'SearchPath'";
}

// Opens the file a resource of category "ICCProfile" names, else the first of name,
// name.icc and name.icm the file search finds; null with 2314 recorded.
pdc_file *open_profile_file(PDF *p, const char *name, const icc_request *rq)
{
    pdc_core *pdc = p->pdc;
    static const char *const suffixes[] = {"", ".icc", ".icm"};
    char fullname[PDC_FILENAMELEN];
    char candidate[PDC_FILENAMELEN];
    // A resource entry takes over completely: its file is tried once, and neither the bare name
    // nor the suffixes are used.
    const char *resource = pdc_find_resource(pdc, pdc_ICCProfile, name);
    for (const char *suffix : suffixes)
    {
        const char *file = resource;
        if (file == nullptr)
        {
            size_t nl = strlen(name), sl = strlen(suffix);
            // The suffixes do not get shorter along the list, so once one does not fit the rest
            // will not either. The terminating zero needs a byte too, hence >=.
            if (nl + sl >= sizeof candidate)
                break;
            memcpy(candidate, name, nl);
            memcpy(candidate + nl, suffix, sl + 1);
            file = candidate;
        }
        // a device or a pipe could deliver endless bytes: regular files up to the limit only
        pdc_bool toolarge = pdc_false;
        pdc_file *fp = pdc_fsearch_fopen_regular(pdc, file, fullname, nullptr, PDC_FILE_BINARY,
                                                 PDF_ICC_MAX_FILE_SIZE, &toolarge);
        if (fp != nullptr)
            return fp;
        // A file that exists but is too large ends the search, so "name.icc" is not quietly taken
        // in place of an oversized "name". With a resource the next round would try the same file
        // again.
        if (toolarge || resource != nullptr)
            break;
    }
    pdc_set_errmsg(pdc, PDF_E_COLOR_CANNOT_FIND_RESOURCE, name, profile_not_found_hint(p, rq),
                   nullptr, nullptr);
    return nullptr;
}

// Loads a profile file found by name; the handle or -1 (see load_icc).
int load_profile_file(PDF *p, const char *profilename, const icc_request *rq)
{
    pdc_core *pdc = p->pdc;
    volatile int h = -1;
    // An open file is not temporary memory, so it must be closed by hand on the error path. That
    // is why the load below has its own handler.
    pdc_file *volatile fp = open_profile_file(p, profilename, rq);
    if (fp == nullptr)
    {
        if (rq->errpol != 0)
            pdc_rethrow(pdc);
        return -1;
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        size_t length = 0;
        // data is used for the check and for the writing, both before the file is closed.
        const pdc_byte *data = pdc_freadall(fp, &length);
        h = load_icc(p, data, length, profilename, rq->description, rq);
        if (h >= 0)
            write_loaded_profile(p, h, data, length, rq);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(fp);
        pdc_rethrow(pdc);
        return -1;
    }
    pdc_fclose(fp);
    return h;
}

// Fails a request: the recorded error is raised unless the policy is "return"; -1.
int fail(PDF *p, const icc_request *rq)
{
    if (rq->errpol != 0)
        pdc_rethrow(p->pdc);
    return -1;
}

constexpr pdc_keyword_entry icc_usage_keylist[] = {
    {"iccbased", PDF_ICC_USAGE_ICCBASED}, {"outputintent", PDF_ICC_USAGE_OUTPUTINTENT}, {nullptr, 0}};
static_assert(pdc_keytable_ok(icc_usage_keylist));

// "metadata" is tied to PDF 1.4 by its flag. The limit of 1024 for "description" matches the
// buffer of 1025 bytes in pdf__load_iccprofile, which leaves room for the terminating zero.
const pdc_option_def icc_options[] = {
    {"iccwarning", pdc_booleanlist, 0x80000000u, 1, 1, 0.0, 0.0, nullptr, 0},
    {"usage", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, icc_usage_keylist, 0},
    {"description", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"embedprofile", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"metadata", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"urls", pdc_stringlist, 0, 1, 65535, 0.0, 65535.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE,
};

// The output intent given by a standard name alone: slot 0 without a profile.
int set_standard_intent(PDF *p, const char *profilename, const char *condition,
                        const icc_request *rq)
{
    pdc_core *pdc = p->pdc;
    // PDF/A needs a real profile for its output intent. This error is raised even when the policy
    // is "return".
    if (p->pdfa != 0)
    {
        pdc_error(pdc, PDF_E_PDFA_STANDARD_OUTPUT_INTENT, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    pdf_iccprofile *oi = profile_of(p, 0);
    // The user's description wins over the condition text that comes with the standard name.
    const char *text = *rq->description != 0 ? rq->description : condition;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (text != nullptr && *text != 0)
            oi->condition = pdc_strdup(pdc, text);
        if (rq->registry != nullptr)
            oi->registry = pdc_strdup(pdc, rq->registry);
        oi->name = pdc_strdup(pdc, profilename);
    }
    if (pdc_catch_intern(pdc))
    {
        // a memory raise leaves the slot empty
        discard_record(p, 0);
        pdc_rethrow(pdc);
        return -1;
    }
    if (p->pdfx == 1 || (p->pdfx == 3 && p->pdfx_edition == 2002))
        oi->info = oi->condition;
    // With no profile to read the count from, a standard intent is taken as CMYK. A count above
    // zero is also what makes slot 0 a valid handle.
    oi->n = 4;
    oi->usage = PDF_ICC_USAGE_OUTPUTINTENT;
    p->outputintent = 4;
    if (rq->metadata != nullptr)
    {
        oi->metadata = *rq->metadata;
        *rq->metadata = nullptr;
    }
    return 0;
}

} // namespace

const pdf_stdintent *pdf_find_standard_intent(const char *name)
{
    for (const pdf_stdintent *row = pdf_standardintents; row->identifier != nullptr; row++)
        if (strcmp(row->identifier, name) == 0)
            return row;
    return nullptr;
}

int pdf_new_iccprofile(PDF *p)
{
    pdf_color_state *cs = pdf_color_state_of(p);
    // The array doubles when full, for example from 8 to 16 records. A raise in the reallocation
    // leaves the pointer and capacity as they were, because both are assigned after it succeeds.
    // Pointers from profile_of may be stale afterwards.
    if (cs->iccprofiles_number == cs->iccprofiles_capacity)
    {
        size_t cap = pdc_mul_size(p->pdc, (size_t)cs->iccprofiles_capacity, 2, "pdf_new_iccprofile");
        cs->iccprofiles = (pdf_iccprofile *)pdc_realloc(
            p->pdc, cs->iccprofiles,
            pdc_mul_size(p->pdc, cap, sizeof(pdf_iccprofile), "pdf_new_iccprofile"),
            "pdf_new_iccprofile");
        cs->iccprofiles_capacity = (int)cap;
    }
    int h = cs->iccprofiles_number;
    pdf_iccprofile *r = &cs->iccprofiles[h];
    memset(r, 0, sizeof *r);
    r->objnum = -1;
    cs->iccprofiles_number++;
    return h;
}

// Returns 0 for a valid handle and an error number otherwise. The order of the tests matters: the
// array is looked at only after the check for its existence and the range checks.
int pdf_validate_iccprofile_handle(PDF *p, int h)
{
    pdf_color_state *cst = p->color_state;
    if (pdf_iccprofiles_if_any(p) == nullptr || h < 0 || h >= cst->iccprofiles_number)
        return 1118;
    // slot 0 counts once an output intent fills it
    return cst->iccprofiles[h].n > 0 ? 0 : 1118;
}

int pdf_get_srgb_iccprofile(PDF *p)
{
    // profiles belong to a document
    pdf_check_scope(p, pdf_state_document | pdf_state_page | pdf_state_pattern |
                           pdf_state_template | pdf_state_glyph,
                    pdc_true);
    int h = find_iccprofile(p, "sRGB");
    if (h >= 0)
        return h;
    // The policy is 1, so a failure raises here instead of handing back -1.
    icc_request rq = {PDF_ICC_USAGE_ICCBASED, 1, "", nullptr, nullptr, 0, nullptr, 0, nullptr};
    return get_srgb_profile(p, &rq);
}

// Gives -1 while nothing has been written for the profile. The handle is used as an index without
// a check, so validate it first.
int pdf_get_iccprofile_objnum(PDF *p, int h)
{
    return pdf_color_state_of(p)->iccprofiles[h].objnum;
}

int pdf_get_iccprofile_n(PDF *p, int h)
{
    return pdf_color_state_of(p)->iccprofiles[h].n;
}

// The result points into the record array, so copy the bytes before another profile is loaded.
const pdc_byte *pdf_get_iccprofile_digest(PDF *p, int h)
{
    return pdf_color_state_of(p)->iccprofiles[h].digest;
}

// The options are settled first, then the metadata, then the name is resolved: an existing record,
// a standard intent without a profile, the built-in sRGB, or a file. An output intent returns
// handle 0.
int pdf__load_iccprofile(PDF *p, const char *profilename, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    char description[1025];
    description[0] = 0;
    icc_request rq = {PDF_ICC_USAGE_ICCBASED, pdf_get_errorpolicy(p, nullptr, 0), description,
                      nullptr, nullptr, 0, nullptr, 0, nullptr};
    pdc_bool embedprofile = pdc_false;
    pdc_option_result *mr = nullptr;
    pdf_check_scope(p, pdf_state_document | pdf_state_page | pdf_state_pattern |
                           pdf_state_template | pdf_state_glyph,
                    pdc_true);
    if (optlist != nullptr && *optlist != 0)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, icc_options, pdc_true);
        pdc_bool warn;
        // "iccwarning" only sets the starting value; it is passed on as the default, so an
        // explicit "errorpolicy" can override it.
        if (pdc_get_optvalues("iccwarning", r, &warn, nullptr))
            rq.errpol = warn ? 1 : 0;
        rq.errpol = pdf_get_errorpolicy(p, r, rq.errpol);
        pdc_get_optvalues("usage", r, &rq.usage, nullptr);
        // An output intent belongs to PDF/A or PDF/X, so a document under neither cannot have one
        // loaded this way.
        if (rq.usage == PDF_ICC_USAGE_OUTPUTINTENT && p->pdfa == 0 && p->pdfx == 0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFA_OPTION_USAGE_OUTPUTINTENT, nullptr, nullptr, nullptr,
                           nullptr);
            return fail(p, &rq);
        }
        pdc_get_optvalues_sized("description", r, description, sizeof description, nullptr);
        pdc_get_optvalues("embedprofile", r, &embedprofile, nullptr);
        // The strings remain owned by the option result, which is why the request merely borrows
        // them for this call.
        rq.nurls = pdc_get_optvalues("urls", r, nullptr, &rq.urls);
        if (rq.nurls > 0 && !is_pdfx_p(p))
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_OPTION_URLS_ALLOWED, nullptr, nullptr, nullptr,
                           nullptr);
            return fail(p, &rq);
        }
        mr = pdf_parse_metadata_optlist(p, r, nullptr);
    }
    if (is_pdfx_p(p) && embedprofile)
    {
        pdc_logg_cond(pdc, 1, trc_optlist,
                      "\tIgnoring option 'embedprofile' for PDF/X-4p and PDF/X-5pg\n");
        embedprofile = pdc_false;
    }
    else if (p->pdfx >= 4 && !embedprofile)
    {
        if (optlist != nullptr && *optlist != 0)
            pdc_logg_cond(pdc, 1, trc_optlist,
                          "\tOption 'embedprofile' forced to true for PDF/X-4 and PDF/X-5g\n");
        embedprofile = pdc_true;
    }
    if (mr != nullptr)
    {
        // the tree waits in temporary memory until a record takes it
        pdc_xmp **held = (pdc_xmp **)pdc_calloc_tmp(pdc, sizeof(pdc_xmp *), "pdf__load_iccprofile",
                                                    nullptr, delete_held_xmp);
        *held = pdf_process_metadata_option(p, mr, rq.errpol != 0, PDC_XMP_ICCPROFILE);
        // The error policy was passed to the metadata call, so a raise would have happened there;
        // here just the return value is left to deliver.
        if (*held == nullptr)
            return -1;
        rq.metadata = held;
    }
    if (rq.usage == PDF_ICC_USAGE_ICCBASED)
    {
        // A second load under the same name returns the first record. Metadata given with the
        // repeated call is not added to it and is deleted with the temporary holder.
        int h = find_iccprofile(p, profilename);
        if (h >= 0)
            return h;
    }
    else
    {
        // Narrower than the scope check at the top: an output intent may be set at document level
        // but not while a page, pattern, template or glyph is open.
        pdf_check_scope(p, pdf_state_document, pdc_true);
        // Every way of filling slot 0 through this function sets its name, so a name means the
        // document already has its one output intent.
        if (pdf_color_state_of(p)->iccprofiles[0].name != nullptr)
        {
            pdc_error(pdc, p->pdfa != 0 ? PDF_E_PDFA_OUTPUT_INTENT_SPECIFIED
                                    : PDF_E_PDFX_OUTPUT_INTENT_SPECIFIED,
                      nullptr, nullptr, nullptr, nullptr);
            return -1;
        }
        const char *condition = nullptr;
        // The built-in table is asked first and also supplies registry and source. A name found
        // only as a user resource brings just its condition text.
        const pdf_stdintent *row = pdf_find_standard_intent(profilename);
        if (row != nullptr)
        {
            rq.standard = 1;
            condition = row->condition;
            rq.registry = row->registry;
            rq.source = row->source;
        }
        else if ((condition = pdc_find_resource(pdc, pdc_StandardOutputIntent, profilename)) !=
                 nullptr)
            rq.standard = 1;
        if (is_pdfx_p(p) && rq.source == nullptr && rq.nurls < 1)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_PDFX4P_5PG_REQUIRE, nullptr, nullptr, nullptr, nullptr);
            return fail(p, &rq);
        }
        // A standard name alone is enough before PDF/X-4 unless embedding was asked for. Otherwise
        // the name is resolved to a profile below, and the intent keeps its standard name in
        // load_icc.
        if (p->pdfx < 4 && rq.standard && !embedprofile)
            return set_standard_intent(p, profilename, condition, &rq);
    }
    if (strcmp(profilename, "sRGB") == 0)
        return get_srgb_profile(p, &rq);

    return load_profile_file(p, profilename, &rq);
}


// Returns 0 and leaves *handle untouched when the option is absent. The value -2 stands for the
// built-in sRGB profile, which is loaded at first use and found again later.
int pdf_get_icchandle_option(PDF *p, const char *optname, pdc_option_result *r, int *handle)
{
    int h;
    int n = pdc_get_optvalues(optname, r, &h, nullptr);
    if (n == 0)
        return 0;
    *handle = h == -2 ? pdf_get_srgb_iccprofile(p) : h;
    return n;
}

// Despite its name it stores nothing: it checks that the profile may serve as default space number
// kind (0 gray, 1 RGB, 2 CMYK), and the caller keeps the handle.
void pdf_set_default_space(PDF *p, int kind, int icc)
{
    static const char *const names[] = {"ICCBasedGray", "ICCBasedRGB", "ICCBasedCMYK"};
    static const char *const spaces[] = {"Gray", "RGB", "CMYK"};
    static const char *const counts[] = {"1", "3", "4"};
    static const int ncomp[] = {1, 3, 4};
    // Must come first, because icc is used as an array index further down.
    pdf_check_handle(p, icc, pdc_iccprofilehandle);
    if (p->pdfx == 1)
    {
        pdc_error(p->pdc, PDF_E_PDFX_COLOR_NOT_ALLOWED, names[kind], nullptr, nullptr, nullptr);
        return;
    }
    if (pdf_color_state_of(p)->iccprofiles[icc].n != ncomp[kind])
        pdc_error(p->pdc, PDF_E_COLOR_SETTING_DEFAULT_REQUIRES, spaces[kind], counts[kind], nullptr,
                  nullptr);
}

// A profile that fails the check yields -1 without a raise, since the policy is 0; running out of
// memory still raises. Existing records are not searched, so each successful call adds a record
// and writes a stream.
int pdf_load_embedded_iccprofile(PDF *p, const pdc_byte *data, size_t length, const char *name)
{
    icc_request rq = {PDF_ICC_USAGE_ICCBASED, 0, "", nullptr, nullptr, 0, nullptr, 0, nullptr};
    int h = load_icc(p, data, length, name, nullptr, &rq);
    if (h >= 0)
        write_loaded_profile(p, h, data, length, &rq);
    return h;
}

// ---- profiles of imported documents --------------------------------------------------------

void pdf_get_iccprofile_id(PDF *p, const pdc_byte *data, size_t length, pdc_byte id[16])
{
    (void)p;
    get_iccprofile_id(data, length, id);
}

// Returns 0 when slot 0 holds no output intent. load_icc fills the ID just for CMYK under PDF/X-4
// and up, so outside that case do not take it as identifying the profile.
int pdf_get_outputintent_id(PDF *p, pdc_byte id[16])
{
    pdf_color_state *cst = p->color_state;
    if (pdf_iccprofiles_if_any(p) == nullptr || cst->iccprofiles[0].n == 0)
        return 0;
    memcpy(id, cst->iccprofiles[0].id, 16);
    return 1;
}

// Fills slot 0 and the document's component count but writes nothing; pdf_embed_wex_iccprofile
// does that later. The handle is 0 on success, hence the comparison with >= 0 to get a plain yes
// or no.
int pdf_load_wex_iccprofile(PDF *p, const pdc_byte *data, size_t length, int raise)
{
    icc_request rq = {PDF_ICC_USAGE_OUTPUTINTENT, raise ? 1 : 0, "", nullptr, nullptr, 0,
                      nullptr, 0, nullptr};
    return load_icc(p, data, length, "<embedded>", nullptr, &rq) >= 0;
}

void pdf_embed_wex_iccprofile(PDF *p, const pdc_byte *data, size_t length)
{
    pdf_color_state *cst = p->color_state;
    // Does nothing without an output intent or when its object already exists, so repeated calls
    // write one stream. Pass the bytes that were loaded, as channel count and range are taken from
    // the record.
    if (pdf_iccprofiles_if_any(p) == nullptr || cst->iccprofiles[0].n == 0 ||
        cst->iccprofiles[0].objnum != -1)
        return;
    write_iccprofile(p, 0, data, length);
}

// The count lives in two places, the document and slot 0, and both must agree. A value above zero
// also makes handle 0 pass validation.
void pdf_set_outputintent_components(PDF *p, int n)
{
    p->outputintent = n;
    if (pdf_iccprofiles_if_any(p) != nullptr)
        pdf_color_state_of(p)->iccprofiles[0].n = n;
}

// For an output intent that reached the output by another way than write_iccprofile. The mark
// brings slot 0 into the comparison of CMYK profiles.
void pdf_mark_outputintent_embedded(PDF *p)
{
    if (pdf_iccprofiles_if_any(p) != nullptr)
        pdf_color_state_of(p)->iccprofiles[0].embedded = 1;
}

// A trial run of the ICCBased rules that creates no record and writes nothing. The block is freed
// before the rethrow; the error itself is recorded in the core, not in the block.
int pdf_check_wex_iccprofile(PDF *p, const pdc_byte *data, size_t length, int errpol)
{
    icc_load_state *st = (icc_load_state *)pdc_calloc_tmp(p->pdc, sizeof(icc_load_state),
                                                          "pdf_check_wex_iccprofile", nullptr,
                                                          cleanup_load_state);
    st->pdc = p->pdc;
    int ok = check_profile(p, &st->rd, data, length, "<embedded>", PDF_ICC_USAGE_ICCBASED,
                           &st->info);
    pdc_free_tmp(p->pdc, st);
    if (!ok && errpol != 0)
        pdc_rethrow(p->pdc);
    return ok;
}

// Returns 2 when the counts agree and 3 when they differ or the profile cannot be read. Example:
// expected 4 with an RGB profile sets *actual to 3 and returns 3. An unreadable profile leaves
// *actual unset and causes a warning. The version and class rules of check_profile are not
// applied.
int pdf_check_outputintent_components(PDF *p, const pdc_byte *data, size_t length, int expected,
                                      int *actual)
{
    pdc_core *pdc = p->pdc;
    icc_load_state *st = (icc_load_state *)pdc_calloc_tmp(pdc, sizeof(icc_load_state),
                                                          "pdf_check_outputintent_components",
                                                          nullptr, cleanup_load_state);
    st->pdc = pdc;
    st->rd.fp = pdf_new_icmFileMem(pdc, data, length);
    st->rd.icp = new_icc(pdc);
    int result = 3;
    if (icc_read(st->rd.icp, st->rd.fp, 0) != 0)
    {
        // The text is asked from the reader, so the warning has to be issued before st is freed.
        // It is cut to 256 bytes for the message.
        const char *why = icc_get_err(st->rd.icp);
        if (why[0] != 0)
            pdc_warning(pdc, PDF_E_COLOR_OI_READ_REASON, pdc_errprintf(pdc, "%.256s", why),
                        nullptr, nullptr, nullptr);
        else
            pdc_warning(pdc, PDF_E_COLOR_OI_READ, nullptr, nullptr, nullptr, nullptr);
    }
    else
    {
        *actual = icm_colorspace_channels(st->rd.icp->header.colorSpace);
        pdc_logg_cond(pdc, 3, trc_wex,
                      "\tOutput intent ICC components consistency check: expected value %d "
                      "actual profile value %d\n",
                      expected, *actual);
        result = *actual == expected ? 2 : 3;
    }
    pdc_free_tmp(pdc, st);
    return result;
}

void pdf_set_page_default_spaces(PDF *p, pdc_option_result *r, int *default_cs)
{
    static const char *const defaultopts[] = {"defaultgray", "defaultrgb", "defaultcmyk"};
    // k is both the index of the option name and the kind that pdf_set_default_space expects, so
    // the order gray, RGB, CMYK must match there. The handle is stored after the check, so a
    // profile with the wrong channel count raises before it gets into default_cs.
    for (int k = 0; k < 3; ++k)
    {
        int icc;
        if (default_cs != nullptr && pdf_get_icchandle_option(p, defaultopts[k], r, &icc))
        {
            pdf_set_default_space(p, k, icc);
            default_cs[k] = icc;
        }
    }
}
