// WOFF 1.0: the zlib-compressed tables of a WOFF file unpacked into an sfnt image.
#include "fontfile/tt_truetype.h"

#include <limits.h>
#include <string.h>
#include <zlib.h>

#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"

// deflate expands at most about 1032 to 1; a table claiming more is no deflate stream
#define WOFF_MAX_RATIO 1032u

struct woff_entry
{
    char tag[5];
    pdc_uint32 offset;
    pdc_uint32 compLength;
    pdc_uint32 origLength;
    pdc_uint32 origChecksum;
    pdc_uint32 newoffset;
};

// Inflates `src` into exactly `destlen` bytes at `dest`. 0 on success, else the zlib error
// code (Z_DATA_ERROR when the stream ends short of or runs past `destlen`). zlib allocates
// through the core's callbacks; an allocation that failed inside zlib is raised as 1000
// once zlib has returned.
static int woff_inflate(pdc_core *pdc, pdc_byte *dest, size_t destlen, const pdc_byte *src,
                        size_t srclen)
{
    pdc_zlib_mem zmem = {pdc, 0};
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    zs.zalloc = pdc_zlib_alloc;
    zs.zfree = pdc_zlib_free;
    zs.opaque = &zmem;
    int rc = inflateInit(&zs);
    if (rc != Z_OK)
    {
        pdc_zlib_check_memory(pdc, &zmem, "fnt_uncompress_woff");
        return rc;
    }
    zs.next_in = (Bytef *)src;
    zs.avail_in = (uInt)srclen;
    zs.next_out = dest;
    zs.avail_out = (uInt)destlen;
    rc = inflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    inflateEnd(&zs);
    pdc_zlib_check_memory(pdc, &zmem, "fnt_uncompress_woff");
    if (rc == Z_STREAM_END)
        return produced == destlen ? 0 : Z_DATA_ERROR;
    if (rc == Z_OK || rc == Z_BUF_ERROR)
        return Z_DATA_ERROR; // stream longer than origLength, or cut short
    return rc;
}

// The unpacking proper: 1 with the new image in the reader's `woffimg`, or 0 with the
// message recorded. Raises 7073/7071 for a WOFF file cut short, 1000.
static int woff_unpack(tt_file *ttf, const pdc_byte *woff, size_t len, size_t *imglen)
{
    pdc_core *pdc = ttf->pdc;
    tt_seek(ttf, 4);
    pdc_uint32 flavor = tt_get_ulong(ttf);
    (void)tt_get_ulong(ttf); // length
    int ntables = tt_get_ushort(ttf);
    (void)tt_get_ushort(ttf); // reserved
    pdc_uint32 totalSfntSize = tt_get_ulong(ttf);
    tt_check(ttf);
    pdc_byte fl[4] = {(pdc_byte)(flavor >> 24), (pdc_byte)(flavor >> 16), (pdc_byte)(flavor >> 8),
                      (pdc_byte)flavor};
    pdc_logg_cond(pdc, 1, trc_font, "\t%s font of original length %d detected\n",
                  tt_get_filetype_name(fl), (int)totalSfntSize);
    if (ntables == 0 || ntables > TT_MAX_TABLES)
    {
        pdc_set_errmsg(pdc, 7063, pdc_errprintf(pdc, "%d", ntables), NULL, NULL, NULL);
        return 0;
    }

    pdc_logg_cond(pdc, 1, trc_font, "\tRead table directory ...\n");
    woff_entry dir[TT_MAX_TABLES];
    tt_seek(ttf, TT_HEADER_SIZE);
    tt_need(ttf, (size_t)ntables, 20);
    // the image size comes from the directory, in 64 bits, before anything is allocated;
    // totalSfntSize must hold it, and no table may claim more than deflate can expand to
    uint64_t need = 12 + 16 * (uint64_t)ntables;
    for (int i = 0; i < ntables; ++i)
    {
        woff_entry *e = &dir[i];
        tt_read(ttf, e->tag, 4);
        e->tag[4] = 0;
        e->offset = tt_get_ulong(ttf);
        e->compLength = tt_get_ulong(ttf);
        e->origLength = tt_get_ulong(ttf);
        e->origChecksum = tt_get_ulong(ttf);
        tt_check(ttf);
        pdc_logg_cond(pdc, 3, trc_font,
                      "\t\ttable %2d: \"%s\", offset: 0x%06X, compLength:%6d,  origLength:%6d,\n",
                      i + 1, e->tag, e->offset, (int)e->compLength, (int)e->origLength);
        if ((uint64_t)e->offset + e->compLength > len ||
            (e->compLength < e->origLength &&
             e->origLength > (uint64_t)e->compLength * WOFF_MAX_RATIO + 64))
        {
            pdc_set_errmsg(pdc, 7094, e->tag, pdc_errprintf(pdc, "%d", Z_DATA_ERROR), NULL, NULL);
            return 0;
        }
        need += ((uint64_t)e->origLength + 3) & ~(uint64_t)3;
    }
    if (need > totalSfntSize || need > INT_MAX)
    {
        pdc_set_errmsg(pdc, 7094, dir[0].tag, pdc_errprintf(pdc, "%d", Z_BUF_ERROR), NULL, NULL);
        return 0;
    }

    ttf->woffimg = (pdc_byte *)pdc_calloc(pdc, (size_t)need, "fnt_uncompress_woff");
    tt_outbuf out = {pdc, ttf->woffimg, (size_t)need, 0};
    int p = 1, sel = 0;
    while (2 * p <= ntables && sel < 10)
    {
        p *= 2;
        ++sel;
    }
    tt_put_ulong(&out, flavor);
    tt_put_ushort(&out, (unsigned)ntables);
    tt_put_ushort(&out, 16u * (unsigned)p);
    tt_put_ushort(&out, (unsigned)sel);
    tt_put_ushort(&out, 16u * (unsigned)(ntables - p));

    size_t wpos = 12 + 16 * (size_t)ntables;
    for (int i = 0; i < ntables; ++i)
    {
        woff_entry *e = &dir[i];
        const pdc_byte *src = woff + e->offset;
        if (e->compLength < e->origLength)
        {
            int rc = woff_inflate(pdc, ttf->woffimg + wpos, e->origLength, src, e->compLength);
            if (rc != 0)
            {
                pdc_set_errmsg(pdc, 7094, e->tag, pdc_errprintf(pdc, "%d", rc), NULL, NULL);
                return 0;
            }
        }
        else if (e->origLength > 0)
            memcpy(ttf->woffimg + wpos, src, e->origLength);
        e->newoffset = (pdc_uint32)wpos;
        e->origLength = (e->origLength + 3) & ~3u;
        wpos += e->origLength;
    }
    for (int i = 0; i < ntables; ++i)
    {
        tt_put_bytes(&out, (const pdc_byte *)dir[i].tag, 4);
        tt_put_ulong(&out, dir[i].origChecksum);
        tt_put_ulong(&out, dir[i].newoffset);
        tt_put_ulong(&out, dir[i].origLength);
    }
    *imglen = (size_t)need;
    return 1;
}

int fnt_uncompress_woff(pdc_core *pdc, const pdc_byte *woff, size_t len, const char *filename,
                        fnt_font *font)
{
    tt_file *volatile ttf = NULL;
    volatile int result = 0;

    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ttf = fnt_new_tt_image(pdc, woff, len, filename);
        size_t imglen = 0;
        result = woff_unpack(ttf, woff, len, &imglen);
        if (result == 1)
        {
            fnt_cleanup_fontfile(font);
            font->fp = NULL;
            font->img = ttf->woffimg;
            ttf->woffimg = NULL;
            font->filelen = (int)imglen;
            font->flags |= FNT_FILE_OWNED;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        fnt_delete_tt(ttf);
        pdc_rethrow(pdc);
        return 0;
    }
    fnt_delete_tt(ttf);
    return result;
}
