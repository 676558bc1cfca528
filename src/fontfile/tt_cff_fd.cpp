// The Font DICTs of a CID-keyed 'CFF ' table: the FDArray with each Private DICT, and the
// FDSelect that gives each glyph its Font DICT.
#include "fontfile/tt_cff.h"

#include <string.h>

#include "core/pdc_util.h"

// The FDArray of a CID-keyed font: each Font DICT's Private DICT; the subset record gets
// the Font DICT entries and the region the Private DICTs take.
tt_cff_fdlocal *tt_cff_fdarray(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 tabend,
                               pdc_uint32 *fdcount)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_subset *sub = cff->subset;
    tt_cff_index fdx;
    pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->fdarray);
    tt_cff_read_index(ttf, at, tabend, &fdx);
    if (tt_cff_logg(ttf, 5))
        tt_cff_log_index(ttf, "Font DICT", "number of Font DICTS", at, &fdx, 6);
    *fdcount = fdx.count;
    if (fdx.count == 0)
        return NULL;
    tt_cff_fdlocal *locals = (tt_cff_fdlocal *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, fdx.count, sizeof(tt_cff_fdlocal), "tt_read_CFF_"), "tt_read_CFF_",
        NULL, NULL);
    tt_cff_fdentry *fds = (tt_cff_fdentry *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, fdx.count, sizeof(tt_cff_fdentry), "tt_read_CFF_"), "tt_read_CFF_",
        NULL, NULL);
    for (pdc_uint32 i = 0; i < fdx.count; ++i)
    {
        pdc_uint32 a = tt_cff_offset(ttf, &fdx, i);
        pdc_uint32 b = tt_cff_offset(ttf, &fdx, i + 1);
        tt_check(ttf);
        tt_cff_dict fd;
        memset(&fd, 0, sizeof fd);
        (void)tt_parse_dict_data(ttf, ttf->img + fdx.base + a, b - a, &fd, NULL);
        fds[i].fontname = fd.fontname;
        fds[i].private_size = fd.private_size;
        fds[i].private_offset = fd.private_offset;
        fds[i].dict_offset = fdx.base + a - cff->offset;
        fds[i].dict_length = b - a;
    }
    if (sub != NULL)
    {
        sub->fds = (tt_cff_fdentry *)pdc_malloc(
            pdc, pdc_mul_size(pdc, fdx.count, sizeof(tt_cff_fdentry), "tt_read_CFF_"),
            "tt_read_CFF_");
        memcpy(sub->fds, fds, fdx.count * sizeof(tt_cff_fdentry));
        sub->fd_count = fdx.count;
        sub->fdarray_data_offset = fdx.base + 1 - cff->offset;
        if (tt_cff_logg(ttf, 5))
            pdc_logg(pdc, "Read Font DICT Data at offset x%04X (x%04X)\n", fdx.base + 1,
                     sub->fdarray_data_offset);
    }
    pdc_uint32 end = 0; // end of the last Private DICT data read
    for (pdc_uint32 i = 0; i < fdx.count; ++i)
    {
        // a Private DICT without Local Subrs must not inherit those of the one before
        memset(&cff->local_index, 0, sizeof cff->local_index);
        cff->local_bias = 0;
        if (fds[i].private_size != 0)
            end = tt_private_dict_data(ttf, tt_add_offset(ttf, cff->offset, fds[i].private_offset),
                                       fds[i].private_size, tabend);
        locals[i].index = cff->local_index;
        locals[i].bias = cff->local_bias;
        tt_free_local_subrs(ttf);
    }
    if (sub != NULL)
    {
        sub->private_offset = fds[0].private_offset;
        pdc_uint32 start = cff->offset + fds[0].private_offset;
        sub->private_length = end > start ? end - start : 0;
        if (tt_cff_logg(ttf, 5))
            pdc_logg(pdc, "Private region from x%04X (x%04X) to x%04X (x%04X):\n   length: %d (x%04X)\n", start,
                     start - cff->offset, start + sub->private_length, start + sub->private_length - cff->offset,
                     (int)sub->private_length, sub->private_length);
    }
    pdc_free_tmp(pdc, fds);
    return locals;
}

// The FDSelect in range form (temporary memory, count ranges and the sentinel) or null for a
// format the reader does not handle. Every Font DICT index must be below fdcount and format 3
// ranges must ascend inside the glyphs; *bad is set otherwise.
tt_cff_fdrange *tt_cff_fdselect(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 fdcount,
                                pdc_uint32 *count, pdc_bool *bad)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 n = (pdc_uint32)ttf->numGlyphs;
    *bad = pdc_false;
    *count = 0;
    pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->fdselect);
    tt_seek(ttf, at);
    int format = tt_get_byte(ttf);
    tt_check(ttf);
    pdc_bool logg = tt_cff_logg(ttf, 5);
    if (logg)
        pdc_logg(pdc, "FDSelect data at offset x%04X (x%04X)\n   format: %d\n", at, at - cff->offset, format);
    tt_cff_fdrange *r = NULL;
    if (format == 0)
    {
        tt_need(ttf, n, 1);
        r = (tt_cff_fdrange *)pdc_calloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)n + 1, sizeof(tt_cff_fdrange), "tt_read_CFF_"),
            "tt_read_CFF_", NULL, NULL);
        *count = n;
        for (pdc_uint32 g = 0; g < n && !*bad; ++g)
        {
            r[g].first = (pdc_ushort)g;
            r[g].fd = tt_get_byte(ttf);
            *bad = r[g].fd >= fdcount;
            if (logg)
                pdc_logg(pdc, "      GID: %d -> FD: %d\n", (int)g, r[g].fd);
        }
        r[n].first = (pdc_ushort)n;
    }
    else if (format == 3)
    {
        pdc_uint32 nranges = tt_get_ushort(ttf);
        tt_check(ttf);
        if (logg)
            pdc_logg(pdc, "   nRanges: %d (number of ranges)\n", (int)nranges);
        tt_need(ttf, (size_t)nranges * 3 + 2, 1);
        r = (tt_cff_fdrange *)pdc_calloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)nranges + 1, sizeof(tt_cff_fdrange), "tt_read_CFF_"),
            "tt_read_CFF_", NULL, NULL);
        *count = nranges;
        for (pdc_uint32 i = 0; i < nranges && !*bad; ++i)
        {
            r[i].first = tt_get_ushort(ttf);
            r[i].fd = tt_get_byte(ttf);
            if (logg)
                pdc_logg(pdc, "      first GID: %d -> FD: %d\n", r[i].first, r[i].fd);
            *bad = r[i].fd >= fdcount || r[i].first >= n ||
                   (i == 0 ? r[i].first != 0 : r[i].first <= r[i - 1].first);
        }
        if (!*bad)
        {
            r[nranges].first = tt_get_ushort(ttf);
            if (logg)
                pdc_logg(pdc, "      sentinel GID: %d\n", r[nranges].first);
            *bad = r[nranges].first > n ||
                   (nranges > 0 && r[nranges].first <= r[nranges - 1].first);
        }
    }
    tt_check(ttf);
    return r;
}

// The Font DICT of every glyph (temporary memory) from the FDSelect ranges; glyphs past the
// sentinel belong to Font DICT 0.
pdc_byte *tt_cff_glyph_fds(tt_file *ttf, const tt_cff_fdrange *r, pdc_uint32 count)
{
    pdc_uint32 n = (pdc_uint32)ttf->numGlyphs;
    pdc_byte *fd = (pdc_byte *)pdc_calloc_tmp(ttf->pdc, n > 0 ? n : 1, "tt_read_CFF_", NULL, NULL);
    for (pdc_uint32 i = 0; i < count; ++i)
        for (pdc_uint32 g = r[i].first; g < r[i + 1].first && g < n; ++g)
            fd[g] = r[i].fd;
    return fd;
}
