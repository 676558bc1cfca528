// Opening TrueType, OpenType, collection and WOFF files; life cycle of the reader record;
// the offset table and table directory.
#include "fontfile/tt_truetype.h"

#include <limits.h>
#include <string.h>

#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_resource.h"

// The signature bytes may contain zeros, as the first entry of the table does, so they are
// compared with memcmp over exactly four bytes and never as C strings.
struct tt_signature
{
    const char *bytes;
    int kind;
    const char *name;
};

static const tt_signature tt_signatures[] = {
    {"\x00\x01\x00\x00", FNT_KIND_TRUETYPE, "TrueType"},
    {"OTTO", FNT_KIND_OPENTYPE, "OpenType"},
    {"wOFF", FNT_KIND_WOFF, "WOFF"},
    {"wOF2", FNT_KIND_WOFF2, "WOFF2"},
    {"true", FNT_KIND_TRUETYPE, "Apple TrueType"},
    {"ttcf", FNT_KIND_TTC, "TrueType Collection"},
};

static const tt_signature *tt_find_signature(const pdc_byte *bytes)
{
    for (const tt_signature &s : tt_signatures)
        if (memcmp(bytes, s.bytes, 4) == 0)
            return &s;
    return NULL;
}

// Reads four bytes whatever they are, so the caller must supply at least that many. An unlisted
// signature gives "unknown" rather than null, so the result can go straight into a message.
const char *tt_get_filetype_name(const pdc_byte *bytes)
{
    const tt_signature *s = tt_find_signature(bytes);
    return s != NULL ? s->name : "unknown";
}

// The record starts zeroed, and fnt_delete_tt depends on that: a table that was never loaded is a
// null pointer there. Image and file name are borrowed from the font, not copied, so they must
// outlive the record. `font` may be null, which fnt_new_tt_image uses to build a record over a
// bare image.
tt_file *fnt_new_tt(pdc_core *pdc, fnt_font *font)
{
    tt_file *ttf = (tt_file *)pdc_calloc(pdc, sizeof(tt_file), "fnt_new_tt");
    ttf->pdc = pdc;
    ttf->font = font;
    ttf->errorpolicy = 1;
    ttf->readuvs = pdc_true;
    ttf->symbolbase = 0xF000;
    ttf->enc = -9;
    ttf->unitsPerEm = 1000;
    if (font != NULL)
    {
        ttf->img = font->img;
        // filelen is signed; without the test a negative value would become a huge size_t, and the
        // checks against len would no longer bound anything.
        ttf->len = font->img != NULL && font->filelen > 0 ? (size_t)font->filelen : 0;
        ttf->filename = font->filename; // corrupt-font messages name the file
    }
    return ttf;
}

// The record has no font behind it, so code working on it must test ttf->font before use, as
// fnt_read_offset_tab does. `data` and `filename` are kept as pointers and stay the caller's.
tt_file *fnt_new_tt_image(pdc_core *pdc, const pdc_byte *data, size_t len, const char *filename)
{
    tt_file *ttf = fnt_new_tt(pdc, NULL);
    ttf->img = data;
    ttf->len = len;
    ttf->filename = filename;
    return ttf;
}

// Frees what the record owns; img and filename are borrowed and are left alone here. Each pointer
// is cleared after its block is freed, because a record with namesonly set survives this call and
// must not be left with dangling pointers.
void fnt_delete_tt(tt_file *ttf)
{
    if (ttf == NULL)
        return;
    pdc_core *pdc = ttf->pdc;
    pdc_free(pdc, ttf->woffimg);
    ttf->woffimg = NULL;
    pdc_free(pdc, ttf->dir);
    ttf->dir = NULL;
    ttf->n_tables = 0;
    tt_cleanup_cmap(ttf);
    tt_cleanup_CFF_(ttf);
    tt_cleanup_otl(ttf);
    // Arrays hanging off a table record must go before the record itself: the loop over `records`
    // below frees the records, and with them the only pointers to these arrays.
    if (ttf->tab_hmtx != NULL)
    {
        pdc_free(pdc, ttf->tab_hmtx->metrics);
        pdc_free(pdc, ttf->tab_hmtx->lsbs);
    }
    if (ttf->tab_vmtx != NULL)
        pdc_free(pdc, ttf->tab_vmtx->metrics);
    if (ttf->tab_loca != NULL)
        pdc_free(pdc, ttf->tab_loca->offsets);
    if (ttf->tab_name != NULL)
        pdc_free(pdc, ttf->tab_name->records);
    if (ttf->tab_post != NULL && ttf->tab_post->glyphnames != NULL)
    {
        for (int i = 0; i < ttf->tab_post->n_glyphnames; ++i)
            pdc_free(pdc, ttf->tab_post->glyphnames[i]);
        pdc_free(pdc, ttf->tab_post->glyphnames);
    }
    void **records[] = {(void **)&ttf->tab_head, (void **)&ttf->tab_hhea, (void **)&ttf->tab_maxp,
                        (void **)&ttf->tab_vhea, (void **)&ttf->tab_OS_2, (void **)&ttf->tab_SING,
                        (void **)&ttf->tab_VORG, (void **)&ttf->tab_post, (void **)&ttf->tab_hmtx,
                        (void **)&ttf->tab_loca, (void **)&ttf->tab_name, (void **)&ttf->tab_vmtx};
    for (void **r : records)
    {
        pdc_free(pdc, *r);
        *r = NULL;
    }
    char **names[] = {&ttf->familyname, &ttf->subfamilyname, &ttf->fullname, &ttf->psname,
                      &ttf->producer};
    for (char **n : names)
    {
        pdc_free(pdc, *n);
        *n = NULL;
    }
    ttf->damaged = pdc_false;
    // With namesonly set, the call only empties the record: utf16name and the record itself stay
    // valid for the caller. Releasing them takes another call with namesonly cleared.
    if (ttf->namesonly)
        return;
    pdc_free(pdc, ttf->utf16name);
    pdc_free(pdc, ttf);
}

// The kind of the header's first `hdrlen` bytes (at least 12; 44 complete a WOFF header).
// `nofile`: no file can complete a WOFF header.
static int tt_check_header(pdc_core *pdc, const pdc_byte *header, size_t hdrlen, pdc_bool nofile,
                           pdc_uint32 *nfonts, pdc_bool quiet)
{
    // A positive result is the kind. 0 means refused, and -1 means not a font of these kinds,
    // which is reported only when `quiet` is false; with `quiet` such a file gives 0 as well.
    // Callers therefore test for a result above 0.
    const tt_signature *s = tt_find_signature(header);
    if (s == NULL)
        return quiet ? 0 : -1;
    if (s->kind == FNT_KIND_TTC)
    {
        // Version and font count are 32-bit values at bytes 4 and 8, so the 12 bytes each caller
        // supplies are enough for a collection. *nfonts is written on this path only, which is why
        // callers set it to 0 first.
        pdc_uint32 version = pdc_get_be_ulong(header + 4);
        if (version != 0x00010000 && version != 0x00020000)
            return quiet ? 0 : -1;
        pdc_uint32 n = pdc_get_be_ulong(header + 8);
        if (nfonts != NULL)
            *nfonts = n;
        pdc_logg_cond(pdc, 1, trc_font, "\t%s font with %d single fonts detected\n", s->name,
                      (int)n);
        return FNT_KIND_TTC;
    }
    if (s->kind == FNT_KIND_WOFF2)
    {
        pdc_set_errmsg(pdc, 7095, NULL, NULL, NULL, NULL);
        return 0;
    }
    int ntables;
    if (s->kind == FNT_KIND_WOFF)
    {
        if (nofile)
        {
            pdc_set_errmsg(pdc, 7063, "0", NULL, NULL, NULL);
            return 0;
        }
        if (hdrlen < TT_HEADER_SIZE)
            return quiet ? 0 : -1;
        // In a WOFF header the signature, flavor and total length fill the first 12 bytes, so the
        // table count sits at byte 12; in a plain font it directly follows the 4-byte version.
        ntables = pdc_get_be_ushort(header + 12);
    }
    else
        ntables = pdc_get_be_ushort(header + 4);
    // fnt_read_offset_tab sizes its directory by this count, so the limit also bounds that
    // allocation.
    if (ntables == 0 || ntables > TT_MAX_TABLES)
    {
        pdc_set_errmsg(pdc, 7063, pdc_errprintf(pdc, "%d", ntables), NULL, NULL, NULL);
        return 0;
    }
    if (s->kind == FNT_KIND_WOFF)
        pdc_logg_cond(pdc, 1, trc_font, "\t%s font with %d tables detected\n", s->name, ntables);
    return s->kind;
}

int fnt_check_tt_filetype(pdc_core *pdc, pdc_file *file, pdc_byte *header, pdc_uint32 *nfonts,
                          pdc_bool quiet)
{
    // Expects 12 bytes already in `header`, room there for TT_HEADER_SIZE bytes, and the file
    // positioned just behind the 12. After a short read hdrlen stays below TT_HEADER_SIZE, and
    // tt_check_header refuses the WOFF header instead of using bytes that were not read.
    size_t hdrlen = 12;
    if (file != NULL && memcmp(header, "wOFF", 4) == 0)
        hdrlen += pdc_fread(header + 12, 1, TT_HEADER_SIZE - 12, file);
    return tt_check_header(pdc, header, hdrlen, file == NULL, nfonts, quiet);
}

int fnt_read_offset_tab(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    pdc_byte header[TT_HEADER_SIZE];
    // Reads from the current position, while the directory is later sought from offset_tab; the
    // caller must have positioned the record at offset_tab so that both refer to the same font.
    tt_read(ttf, header, 12);
    tt_check(ttf);
    if (pdc_logg_is_enabled(pdc, 5, trc_font))
        pdc_logg_bytes(pdc, "offset content", 3, (const char *)header, 12);

    // only a single font can be read here: collections and WOFF are unpacked before
    int kind = tt_check_header(pdc, header, 12, pdc_true, NULL, pdc_true);
    if (kind != FNT_KIND_TRUETYPE && kind != FNT_KIND_OPENTYPE)
    {
        pdc_set_errmsg(pdc, 7062, ttf->filename != NULL ? ttf->filename : "", NULL, NULL, NULL);
        return 0;
    }
    if (ttf->font != NULL)
        ttf->font->outlineformat = kind == FNT_KIND_OPENTYPE ? "OTF" : "TTF";

    int n = pdc_get_be_ushort(header + 4);
    tt_seek(ttf, tt_add_offset(ttf, ttf->offset_tab, 12));
    // A directory entry takes 16 bytes in the file, so 20 tables need 320 more bytes; this is
    // checked before the directory is allocated.
    tt_need(ttf, (size_t)n, 16);
    ttf->dir = (tt_dirent *)pdc_calloc(pdc, (size_t)n * sizeof(tt_dirent), "fnt_read_offset_tab");
    ttf->n_tables = n;
    for (int i = 0; i < n; ++i)
    {
        tt_dirent *d = &ttf->dir[i];
        tt_read_dirent(d, ttf);
        pdc_logg_cond(pdc, 3, trc_font, "\t\ttable %2d: \"%s\", offset: 0x%06X, length: %d\n",
                      i + 1, d->tag, d->offset, (int)d->length);
    }
    // The entries must have been read completely before they are tested. The sum below is formed
    // in 64 bits: in 32 bits, offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 and pass.
    tt_check(ttf);
    // every table lies inside the image, so no later reader can be sent outside it
    for (int i = 0; i < n; ++i)
        if ((uint64_t)ttf->dir[i].offset + ttf->dir[i].length > ttf->len)
            tt_error_corrupt(ttf);

    if (tt_tag2idx(ttf, "bhed") >= 0)
    {
        pdc_set_errmsg(pdc, 7060, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (tt_tag2idx(ttf, "sbix") >= 0)
    {
        pdc_set_errmsg(pdc, 7061, NULL, NULL, NULL, NULL);
        return 0;
    }
    return 1;
}

// Hands a whole font image to the record: a plain font stays in the image, a collection
// member or a WOFF font is unpacked into a new image. With a file (which owns `data`) the
// record takes the file; without one it borrows the caller's image.
static int tt_take_image(pdc_core *pdc, pdc_file **file, const pdc_byte *data, size_t len,
                         int kind, pdc_uint32 nfonts, const char *fullname, const char *fontname,
                         fnt_font *font)
{
    if (len == 0)
    {
        pdc_set_errmsg(pdc, 1056, fullname, NULL, NULL, NULL);
        return 0;
    }
    // Both unpackers get the bytes but not the file. The caller's holder thus keeps the file open
    // while they read from it and closes it afterwards.
    if (kind == FNT_KIND_TTC)
        return fnt_find_ttc_font(pdc, data, len, fullname, fontname, font, nfonts);
    if (kind == FNT_KIND_WOFF)
        return fnt_uncompress_woff(pdc, data, len, fullname, font);
    if (len > INT_MAX)
    {
        pdc_set_errmsg(pdc, 7073, fullname, NULL, NULL, NULL);
        return 0;
    }
    // Whatever the font held before is released first; run after the assignments, the cleanup
    // would act on the new image.
    fnt_cleanup_fontfile(font);
    font->img = (pdc_byte *)data;
    font->filelen = (int)len;
    if (file != NULL)
    {
        // Ownership moves here. `data` lives in the file, so clearing *file is what stops
        // tt_close_file_destr from closing it under the font's image.
        font->fp = *file;
        *file = NULL;
        font->flags |= FNT_FILE_OWNED;
    }
    return 1;
}

static void tt_close_file_destr(void *opaque, void *mem)
{
    (void)opaque;
    pdc_file **holder = (pdc_file **)mem;
    pdc_fclose(*holder);
    *holder = NULL;
}

// Returns 1 on success, otherwise 0 or -1 as tt_check_header does. With a null fontname the file
// is only identified and no image is loaded, yet font->filename is still set to the full name
// found.
int fnt_read_tt_fontfile(pdc_core *pdc, const char *filename, const char *fontname,
                         fnt_font *font, pdc_bool quiet)
{
    static const char fn[] = "fnt_read_tt_fontfile";
    // The file is held by a temporary block taken first: an error anywhere below closes it.
    pdc_file **holder = (pdc_file **)pdc_calloc_tmp(pdc, sizeof(pdc_file *), fn, NULL,
                                                    tt_close_file_destr);
    char *fullname = (char *)pdc_calloc_tmp(pdc, PDC_FILENAMELEN, fn, NULL, NULL);
    int result;

    *holder = pdc_fsearch_fopen(pdc, filename, fullname, "font ", PDC_FILE_BINARY);
    if (*holder == NULL)
    {
        result = pdc_file_notfound_status(pdc, quiet);
        pdc_free_tmp(pdc, holder);
        pdc_free_tmp(pdc, fullname);
        return result;
    }
    pdc_byte header[TT_HEADER_SIZE];
    memset(header, 0, sizeof header);
    pdc_uint32 nfonts = 0;
    size_t got = pdc_fread(header, 1, 12, *holder);
    if (got < 12 && !quiet && got >= 4 && tt_find_signature(header) != NULL)
    {
        // it begins like a font and ends inside its header: a damaged font, not another kind
        pdc_set_errmsg(pdc, 7073, fullname, NULL, NULL, NULL);
        result = 0;
    }
    else if (got < 12)
        result = quiet ? 0 : -1;
    else
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tLoading TrueType fontfile \"%s\":\n", fullname);
        result = fnt_check_tt_filetype(pdc, *holder, header, &nfonts, quiet);
    }
    if (result > 0 && fontname != NULL)
    {
        size_t len = 0;
        // Checking the header consumed 12 or more bytes, but offsets in the font count from its
        // first byte, so the image has to be read from the start.
        pdc_fseek(*holder, 0, 0);
        const pdc_byte *data = pdc_freadall(*holder, &len);
        result = tt_take_image(pdc, holder, data, len, result, nfonts,
                               fullname, fontname, font);
    }
    if (result > 0)
    {
        pdc_free(pdc, font->filename);
        // Cleared before the copy is made, so that an error inside pdc_strdup does not leave the
        // font pointing at the freed name.
        font->filename = NULL;
        font->filename = pdc_strdup(pdc, fullname);
        result = 1;
    }
    pdc_free_tmp(pdc, holder); // closes the file unless the record took it
    pdc_free_tmp(pdc, fullname);
    return result;
}

// Counterpart of fnt_read_tt_fontfile for an image in memory. A plain font keeps pointing into
// `data`, so the caller must keep it alive as long as the font uses it; font->filename is not set
// here.
int fnt_read_tt_image(pdc_core *pdc, const pdc_byte *data, size_t len, const char *filename,
                      const char *fontname, fnt_font *font)
{
    pdc_byte header[TT_HEADER_SIZE];
    if (len < 12)
        return -1;
    // Short images are legal for plain fonts, so only the bytes present are copied and hdrlen
    // records how many. A 30-byte image with a WOFF signature passes hdrlen 30 and is refused with
    // -1.
    size_t hdrlen = len < TT_HEADER_SIZE ? len : TT_HEADER_SIZE;
    memset(header, 0, sizeof header);
    memcpy(header, data, hdrlen);
    pdc_uint32 nfonts = 0;
    int kind = tt_check_header(pdc, header, hdrlen, pdc_false, &nfonts, pdc_false);
    if (kind <= 0)
        return kind;
    if (fontname == NULL)
        return 1;
    return tt_take_image(pdc, NULL, data, len, kind, nfonts, filename, fontname, font);
}
