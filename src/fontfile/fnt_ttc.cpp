// TrueType collections: the member a font name asks for, copied into an image of its own.
#include "fontfile/tt_truetype.h"

#include <limits.h>
#include <string.h>

#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_convert.h"

// Positions the reader at the offset table of member `index`. Raises 7073/7071.
static void fnt_seek_ttc_font(tt_file *ttf, pdc_uint32 index)
{
    // 64 bits: four times a large member index does not wrap around to a valid position
    if (12 + 4 * (uint64_t)index + 4 > ttf->len)
        tt_error_corrupt(ttf);
    tt_seek(ttf, 12 + 4 * index);
    ttf->offset_tab = tt_get_ulong(ttf);
    tt_check(ttf);
    tt_seek(ttf, ttf->offset_tab);
    tt_check(ttf);
}

// The extraction proper, over a reader of the collection image. 1 with the image in the
// record, 0 with the directory reader's message. Raises 7073/7071, 1000.
static int fnt_copy_ttc_member(tt_file *ttf, fnt_font *font, pdc_uint32 index)
{
    pdc_core *pdc = ttf->pdc;
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading TTC font #%d\n", (int)index);
    fnt_seek_ttc_font(ttf, index);
    if (!fnt_read_offset_tab(ttf))
        return 0;

    // 64-bit sum of what the member's image holds; every table lies inside the file, and
    // the tables of one member together cannot need more than the file has
    uint64_t head = 12 + 16 * (uint64_t)ttf->n_tables;
    uint64_t need = head;
    for (int i = 0; i < ttf->n_tables; ++i)
        need += ttf->dir[i].length;
    if (need > ttf->len || need > INT_MAX || (uint64_t)ttf->offset_tab + head > ttf->len)
    {
        tt_error_corrupt(ttf);
        return 0;
    }
    pdc_byte *image = (pdc_byte *)pdc_malloc(pdc, (size_t)need, "fnt_read_ttc_font");
    memcpy(image, ttf->img + ttf->offset_tab, (size_t)head);
    size_t wpos = (size_t)head;
    for (int i = 0; i < ttf->n_tables; ++i)
    {
        tt_dirent *d = &ttf->dir[i];
        if (d->length > 0)
            memcpy(image + wpos, ttf->img + d->offset, d->length);
        d->offset = (pdc_uint32)wpos;
        wpos += d->length;
        pdc_byte *p = image + 20 + 16 * (size_t)i;
        p[0] = (pdc_byte)(d->offset >> 24);
        p[1] = (pdc_byte)(d->offset >> 16);
        p[2] = (pdc_byte)(d->offset >> 8);
        p[3] = (pdc_byte)d->offset;
    }
    fnt_cleanup_fontfile(font);
    font->fp = NULL;
    font->img = image;
    font->filelen = (int)need;
    font->flags |= FNT_FILE_OWNED;
    return 1;
}

int fnt_read_ttc_font(pdc_core *pdc, const pdc_byte *ttc, size_t len, const char *filename,
                      fnt_font *font, pdc_uint32 index)
{
    tt_file *volatile ttf = NULL;
    volatile int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ttf = fnt_new_tt_image(pdc, ttc, len, filename);
        ttf->font = font;
        result = fnt_copy_ttc_member(ttf, font, index);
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

// Index of the first member whose 'name' table holds the UTF-16BE name, -1 for none.
// Raises 7073/7071, 1000.
static int fnt_search_ttc_members(tt_file *ttf, pdc_uint32 nfonts)
{
    // the offsets of all members must be in the file before any is looked at
    tt_seek(ttf, 12);
    tt_need(ttf, nfonts, 4);
    for (pdc_uint32 i = 0; i < nfonts; ++i)
    {
        if (i > 0)
            fnt_delete_tt(ttf); // keeps the reader: names-only
        pdc_logg_cond(ttf->pdc, 1, trc_font, "\tChecking TTC font #%d\n", (int)i);
        fnt_seek_ttc_font(ttf, i);
        if (fnt_read_offset_tab(ttf) && tt_get_tab_name(ttf))
            return (int)i;
    }
    return -1;
}

int fnt_find_ttc_font(pdc_core *pdc, const pdc_byte *ttc, size_t len, const char *filename,
                      const char *fontname, fnt_font *font, pdc_uint32 nfonts)
{
    const char *colon = strrchr(fontname, ':');
    long index = -1;
    if (colon != NULL)
    {
        int value = 0;
        if (colon[1] == 0)
            index = 0;
        else if (pdc_str2integer(colon + 1, 1, &value) && value >= 0)
            index = value;
    }
    else
    {
        int outfmt = pdc_tf_utf16be;
        pdc_byte *u16 = NULL;
        int u16len = 0;
        int rc = pdc_convert_string(pdc, pdc_tf_utf8, 0, NULL, NULL, (const pdc_byte *)fontname,
                                    (int)strlen(fontname), &outfmt, NULL, &u16, &u16len,
                                    PDC_CONV_TMPALLOC, pdc_false);
        if (rc == 0 && u16 != NULL && u16len > 0)
        {
            tt_file *volatile ttf = NULL;
            volatile int found = -1;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                ttf = fnt_new_tt_image(pdc, ttc, len, filename);
                ttf->fontname = fontname;
                ttf->namesonly = pdc_true;
                ttf->utf16name = u16; // borrowed from the temporary list
                ttf->utf16namelen = u16len;
                found = fnt_search_ttc_members(ttf, nfonts);
            }
            if (pdc_catch_intern(pdc))
            {
                if (ttf != NULL)
                {
                    ttf->namesonly = pdc_false;
                    ttf->utf16name = NULL;
                }
                fnt_delete_tt(ttf);
                pdc_rethrow(pdc);
                return 0;
            }
            ttf->namesonly = pdc_false;
            ttf->utf16name = NULL;
            fnt_delete_tt(ttf);
            index = found;
        }
        if (u16 != NULL)
            pdc_free_tmp(pdc, u16);
    }
    if (index < 0 || (pdc_uint32)index >= nfonts)
    {
        pdc_set_errmsg(pdc, 7074, filename, NULL, NULL, NULL);
        return 0;
    }
    return fnt_read_ttc_font(pdc, ttc, len, filename, font, (pdc_uint32)index);
}
