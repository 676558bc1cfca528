// The rewrite of TrueType and OpenType font programs at the end of a document: the decision,
// the re-reading of the font, the TrueType subset laid out into a new image, and the subset
// tag. The CFF rewrite is in pdf_cffsubset.cpp.
#include "font/pdf_subset.h"

#include <stdio.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "options/pdc_encoding.h"
#include "output/pdc_digest.h"

#define TOSUBSET 0x1

// The tables a TrueType subset may keep.
static constexpr char tt_oblig_tables[][5] = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                              "hmtx", "loca", "maxp", "post", "prep"};

// Usage bits under which other font records share the font bytes.
#define PDF_FONT_SHARED (PDF_FONT_KEPT | PDF_FONT_HASCOPIES | PDF_FONT_ISCOPY)

// The sfnt checkSumAdjustment makes the whole file sum to this value.
#define TT_CHECKSUM_MAGIC 0xB1B0AFBAu

// Sum of the big-endian words of a 4-byte aligned range.
static pdc_uint32 tt_calc_checksum(const pdc_byte *data, size_t len)
{
    pdc_uint32 sum = 0;
    for (size_t i = 0; i + 4 <= len; i += 4)
        sum += pdc_get_be_ulong(data + i);
    return sum;
}

// Hands a new image to the record. The old one is released unless other records share it;
// then the font writer gives the record its old image (and file) back after writing, and
// frees the new one.
static void install_image(pdf_font *font, pdc_byte *img, size_t len)
{
    fnt_font *ft = &font->ft;
    if (!(font->usage & PDF_FONT_SHARED))
    {
        fnt_cleanup_fontfile(ft);
        ft->fp = NULL;
        ft->flags |= FNT_FILE_OWNED;
    }
    ft->img = img;
    ft->filelen = (int)len;
}

// ---- TrueType --------------------------------------------------------------------------------

// One kept table: where its new bytes come from and where they go.
struct tt_newtab
{
    int src;                // index in the source directory
    const pdc_byte *data;   // its new bytes
    pdc_uint32 length;      // their number
    pdc_uint32 offset;      // in the new image
    pdc_uint32 checksum;
};

static int compare_by_source_offset(const void *a, const void *b, const tt_dirent *dir)
{
    const tt_newtab *x = (const tt_newtab *)a, *y = (const tt_newtab *)b;
    if (dir[x->src].offset != dir[y->src].offset)
        return dir[x->src].offset < dir[y->src].offset ? -1 : 1;
    return x->src - y->src;
}

// 'cmap' with only the picked subtable, or null when it cannot be cut (no subtable picked, or
// one whose offset and length do not lie inside the table).
static pdc_byte *tt_reduce_cmap(tt_file *ttf, pdc_uint32 *len)
{
    pdc_core *pdc = ttf->pdc;
    const tt_tab_cmap *cm = ttf->tab_cmap;
    int ci = tt_tag2idx(ttf, "cmap");
    if (cm == NULL || ci < 0 || cm->suboffset == 0 || cm->length == 0)
        return NULL;
    const tt_dirent *d = &ttf->dir[ci];
    if ((uint64_t)cm->suboffset + cm->length > d->length)
    {
        pdc_logg_cond(pdc, 5, trc_font, "\t\t\tcmap subtable outside the table: not reduced\n");
        return NULL;
    }
    pdc_logg_cond(pdc, 5, trc_font,
                  "\t\t\tused cmap table entry:\n\t\t\tplatformID: %d,  encodingID: %2d,  "
                  "tableFormat: %2d\n",
                  cm->platform, cm->encoding, cm->format);
    size_t n = (size_t)cm->length + 12;
    pdc_byte *buf = (pdc_byte *)pdc_malloc_tmp(pdc, n, "tt_reduce_cmap", NULL, NULL);
    tt_outbuf out = {pdc, buf, n, 0};
    tt_put_ushort(&out, 0);
    tt_put_ushort(&out, 1);
    tt_put_ushort(&out, cm->platform);
    tt_put_ushort(&out, cm->encoding);
    tt_put_ulong(&out, 12);
    tt_put_bytes(&out, ttf->img + d->offset + cm->suboffset, cm->length);
    *len = (pdc_uint32)n;
    return buf;
}

// The 'loca' offsets (glyph count + 1, relative to 'glyf'), checked to ascend and to end
// inside 'glyf'. Raises 7071/7073.
static pdc_uint32 *tt_read_loca(tt_file *ttf, int ng, pdc_bool longfmt, const tt_dirent *ld,
                                const tt_dirent *gd)
{
    pdc_core *pdc = ttf->pdc;
    size_t esize = longfmt ? 4 : 2;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tget loca table offsets\n");
    if (((size_t)ng + 1) * esize > ld->length)
        tt_error_corrupt(ttf);
    pdc_uint32 *offs = (pdc_uint32 *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)ng + 1, sizeof(pdc_uint32), "tt_read_loca"),
        "tt_read_loca", NULL, NULL);
    tt_seek(ttf, ld->offset);
    for (int g = 0; g <= ng; ++g)
        offs[g] = longfmt ? tt_get_ulong(ttf) : 2u * tt_get_ushort(ttf);
    tt_check(ttf);
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tget glyf table offsets\n");
    for (int g = 0; g < ng; ++g)
        if (offs[g] > offs[g + 1])
            tt_error_corrupt(ttf);
    if (offs[ng] > gd->length)
        tt_error_corrupt(ttf);
    return offs;
}

void pdf_check_tt_glyphs(tt_file *ttf)
{
    int li = tt_tag2idx(ttf, "loca"), gi = tt_tag2idx(ttf, "glyf");
    if (li < 0 || gi < 0 || ttf->tab_head == NULL)
        tt_error_corrupt(ttf);
    pdc_uint32 *offs = tt_read_loca(ttf, ttf->numGlyphs, ttf->tab_head->indexToLocFormat == 1,
                                    &ttf->dir[li], &ttf->dir[gi]);
    pdc_free_tmp(ttf->pdc, offs);
}

// Adds the components of used composite glyphs to the used set, components of components
// too. Each glyph enters the worklist once, so the work is linear in the glyph data. A
// component id outside the font is ignored with one warning.
static void tt_close_composites(tt_file *ttf, pdf_font *font, int ng, const pdc_uint32 *offs,
                                const tt_dirent *gd)
{
    pdc_core *pdc = ttf->pdc;
    pdc_bool logg = pdc_logg_is_enabled(pdc, 5, trc_font);
    int *work = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)ng + 1, sizeof(int), "tt_close_composites"),
        "tt_close_composites", NULL, NULL);
    int top = 0;
    for (int g = 0; g < ng; ++g)
        if (pdf_subset_has_glyph(font, g))
            work[top++] = g;
    pdc_bool warned = pdc_false;
    while (top > 0)
    {
        int g = work[--top];
        const pdc_byte *p = ttf->img + gd->offset + offs[g];
        const pdc_byte *end = ttf->img + gd->offset + offs[g + 1];
        if (end - p < 10)
            continue;
        int contours = pdc_get_be_short(p);
        if (logg)
            pdc_logg(pdc, "\t\t\tglyph %d found with %d contours\n", g, contours);
        if (contours != -1)
            continue;
        p += 10;
        int flags;
        do
        {
            if (end - p < 4)
                break;
            flags = pdc_get_be_ushort(p);
            int cg = pdc_get_be_ushort(p + 2);
            p += 4;
            if (cg >= ng || cg >= font->ft.numglyphs)
            {
                if (!warned)
                    pdc_warning(pdc, 7084, "glyphIndex", pdc_errprintf(pdc, "%d", cg), NULL,
                                NULL);
                warned = pdc_true;
            }
            else if (!pdf_subset_has_glyph(font, cg))
            {
                pdf_subset_add_glyph(font, cg);
                work[top++] = cg;
                if (logg)
                    pdc_logg(pdc, "\t\t\tcomposite glyph %d was used\n", cg);
            }
            p += (flags & 0x0001) ? 4 : 2;
            p += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
        } while (flags & 0x0020);
    }
    pdc_free_tmp(pdc, work);
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tset new loca table offsets for %d used glyphs\n",
                  font->numusedglyphs);
}

// Builds the rewritten TrueType program and hands it to the record. Raises 7071/7073, 1000.
static void tt_rewrite(tt_file *ttf, pdf_font *font, pdc_bool tosubset, pdc_bool tohmtxupd,
                       pdc_byte *volatile *newimg)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *ft = &font->ft;
    pdc_bool logg5 = pdc_logg_is_enabled(pdc, 5, trc_font);
    int n_src = ttf->n_tables;

    // replacements for the source tables, by directory index
    const pdc_byte **repl = (const pdc_byte **)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)n_src + 1, sizeof(pdc_byte *), "tt_rewrite"),
        "tt_rewrite", NULL, NULL);
    pdc_uint32 *repllen = (pdc_uint32 *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)n_src + 1, sizeof(pdc_uint32), "tt_rewrite"),
        "tt_rewrite", NULL, NULL);

    if (!(font->opt.unicodemap && ft->m.type == fnt_CIDFontType2))
    {
        pdc_uint32 len = 0;
        pdc_byte *cmap = tt_reduce_cmap(ttf, &len);
        if (cmap != NULL)
        {
            int ci = tt_tag2idx(ttf, "cmap");
            repl[ci] = cmap;
            repllen[ci] = len;
        }
    }

    if (tosubset)
    {
        int li = tt_tag2idx(ttf, "loca"), gi = tt_tag2idx(ttf, "glyf");
        if (li < 0 || gi < 0 || ttf->tab_head == NULL)
            tt_error_corrupt(ttf);
        const tt_dirent *ld = &ttf->dir[li], *gd = &ttf->dir[gi];
        int ng = ttf->numGlyphs;
        pdc_bool longfmt = ttf->tab_head->indexToLocFormat == 1;
        pdc_uint32 *offs = tt_read_loca(ttf, ng, longfmt, ld, gd);
        tt_close_composites(ttf, font, ng, offs, gd);

        size_t glyflen = 0;
        for (int g = 0; g < ng; ++g)
            if (pdf_subset_has_glyph(font, g))
                glyflen += offs[g + 1] - offs[g];
        size_t localen = ((size_t)ng + 1) * (longfmt ? 4 : 2);
        pdc_byte *glyf = (pdc_byte *)pdc_malloc_tmp(pdc, glyflen > 0 ? glyflen : 1, "tt_rewrite",
                                                    NULL, NULL);
        pdc_byte *loca = (pdc_byte *)pdc_malloc_tmp(pdc, localen, "tt_rewrite", NULL, NULL);
        tt_outbuf lo = {pdc, loca, localen, 0};
        size_t run = 0;
        for (int g = 0; g <= ng; ++g)
        {
            if (longfmt)
                tt_put_ulong(&lo, (pdc_uint32)run);
            else
                tt_put_ushort(&lo, (unsigned int)(run / 2));
            if (g < ng && pdf_subset_has_glyph(font, g))
            {
                size_t len = offs[g + 1] - offs[g];
                memcpy(glyf + run, ttf->img + gd->offset + offs[g], len);
                run += len;
            }
        }
        pdc_free_tmp(pdc, offs);
        pdc_logg_cond(pdc, 5, trc_font, "\t\t\tnew length of glyf table: %d\n", (int)run);
        repl[gi] = glyf;
        repllen[gi] = (pdc_uint32)run;
        repl[li] = loca;
        repllen[li] = (pdc_uint32)localen;
    }

    if (tohmtxupd)
    {
        int hi = tt_tag2idx(ttf, "hmtx");
        if (hi >= 0 && ttf->tab_hhea != NULL && ttf->tab_head != NULL)
        {
            pdc_logg_cond(pdc, 5, trc_font, "\t\t\tupdate hmtx table advanced widths\n");
            const tt_dirent *hd = &ttf->dir[hi];
            int nhm = ttf->tab_hhea->numberOfHMetrics;
            if ((size_t)nhm * 4 > hd->length)
                tt_error_corrupt(ttf);
            pdc_byte *hmtx = (pdc_byte *)pdc_malloc_tmp(pdc, hd->length > 0 ? hd->length : 1,
                                                        "tt_rewrite", NULL, NULL);
            memcpy(hmtx, ttf->img + hd->offset, hd->length);
            tt_outbuf ho = {pdc, hmtx, hd->length, 0};
            double upem = ttf->tab_head->unitsPerEm;
            for (int i = 0; i < nhm; ++i)
            {
                int w = i < ft->numglyphs && ft->gid2width != NULL ? ft->gid2width[i]
                                                                    : ft->m.defWidth;
                double adv = w * upem / 1000.0;
                ho.pos = (size_t)i * 4;
                tt_put_ushort(&ho, adv > 0 ? (unsigned int)(adv < 65535 ? adv : 65535) : 0);
            }
            repl[hi] = hmtx;
            repllen[hi] = hd->length;
        }
    }

    // the new table list, in source directory order
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tcreate new table list\n");
    tt_newtab *tabs = (tt_newtab *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)n_src + 1, sizeof(tt_newtab), "tt_rewrite"),
        "tt_rewrite", NULL, NULL);
    int n = 0;
    for (int i = 0; i < n_src; ++i)
    {
        const tt_dirent *d = &ttf->dir[i];
        if (tosubset)
        {
            pdc_bool oblig = pdc_false;
            for (const char *t : tt_oblig_tables)
                oblig = oblig || strcmp(t, d->tag) == 0;
            if (!oblig)
                continue;
            // a simple font whose 'cmap' cannot be cut keeps it whole: viewers map its codes
            // through it
            if (strcmp(d->tag, "cmap") == 0 &&
                (font->cidfont || ft->m.type == fnt_CIDFontType2))
                continue;
            if (strcmp(d->tag, "post") == 0 && ft->enc != pdc_builtin)
                continue;
        }
        tt_newtab *t = &tabs[n++];
        t->src = i;
        if (repl[i] != NULL) // set for the first table of its tag only
        {
            t->data = repl[i];
            t->length = repllen[i];
        }
        else
        {
            t->data = ttf->img + d->offset;
            t->length = d->length;
        }
    }
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tnew offsets for %d tables\n", n);

    // data in the order of the source offsets
    int *order = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)n + 1, sizeof(int), "tt_rewrite"), "tt_rewrite", NULL,
        NULL);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // insertion sort: stable, and a directory holds at most TT_MAX_TABLES entries
    for (int i = 1; i < n; ++i)
    {
        int k = order[i], j = i;
        while (j > 0 && compare_by_source_offset(&tabs[order[j - 1]], &tabs[k], ttf->dir) > 0)
        {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = k;
    }
    uint64_t total = 12 + 16 * (uint64_t)n;
    for (int i = 0; i < n; ++i)
    {
        tt_newtab *t = &tabs[order[i]];
        t->offset = (pdc_uint32)total;
        total += ((uint64_t)t->length + 3) & ~(uint64_t)3;
        if (total >= TT_MAX_OFFSET)
            tt_error_corrupt(ttf);
    }

    *newimg = (pdc_byte *)pdc_calloc(pdc, (size_t)total, "tt_rewrite");
    pdc_byte *img = *newimg;
    tt_outbuf out = {pdc, img, (size_t)total, 0};
    int headpos = -1;
    for (int i = 0; i < n; ++i)
    {
        tt_newtab *t = &tabs[i];
        out.pos = t->offset;
        tt_put_bytes(&out, t->data, t->length);
        size_t padded = ((size_t)t->length + 3) & ~(size_t)3;
        if (strcmp(ttf->dir[t->src].tag, "head") == 0 && headpos < 0 && t->length >= 12)
        {
            headpos = (int)t->offset;
            memset(img + t->offset + 8, 0, 4);
        }
        t->checksum = tt_calc_checksum(img + t->offset, padded);
    }

    out.pos = 0;
    tt_put_bytes(&out, ttf->img, 4); // sfntVersion
    int k = 0;
    while (k < 10 && (2 << k) <= n)
        ++k;
    int pow2 = n > 0 ? 1 << k : 0;
    tt_put_ushort(&out, (unsigned int)n);
    tt_put_ushort(&out, (unsigned int)(16 * pow2));
    tt_put_ushort(&out, (unsigned int)(n > 0 ? k : 0));
    tt_put_ushort(&out, (unsigned int)(16 * (n - pow2)));
    for (int i = 0; i < n; ++i)
    {
        const tt_newtab *t = &tabs[i];
        tt_put_bytes(&out, (const pdc_byte *)ttf->dir[t->src].tag, 4);
        tt_put_ulong(&out, t->checksum);
        tt_put_ulong(&out, t->offset);
        tt_put_ulong(&out, t->length);
        if (logg5)
            pdc_logg(pdc, "\t\t\t%s offset: 0x%06X, length: %d\n", ttf->dir[t->src].tag,
                     t->offset, (int)t->length);
    }
    if (headpos >= 0)
    {
        out.pos = (size_t)headpos + 8;
        tt_put_ulong(&out, TT_CHECKSUM_MAGIC - tt_calc_checksum(img, (size_t)total));
    }

    install_image(font, img, (size_t)total);
    *newimg = NULL;
    ttf->img = ft->img;
    ttf->len = (size_t)total;
    pdc_free_tmp(pdc, order);
    pdc_free_tmp(pdc, tabs);
    pdc_free_tmp(pdc, repllen);
    for (int i = 0; i < n_src; ++i)
        if (repl[i] != NULL)
            pdc_free_tmp(pdc, (void *)repl[i]);
    pdc_free_tmp(pdc, repl);
}

// ---- subset name ----------------------------------------------------------------------------

// Prefixes the font name with the six capitals and "+" of a digest over the name, the used
// glyphs, the encoding and (outside the test-run mode, and unless an initial subset fixed the
// glyphs) the time. 0 for a font without a name. Raises 1000.
static int tt_set_subset_name(pdc_core *pdc, pdf_font *font)
{
    fnt_font *ft = &font->ft;
    if (ft->name == NULL || ft->name[0] == 0)
        return 0;
    pdc_MD5_CTX ctx;
    pdc_MD5_Init(&ctx);
    pdc_MD5_Update(&ctx, ft->name, strlen(ft->name));
    pdc_MD5_Update(&ctx, font->usedglyphs, ((size_t)ft->numglyphs + 7) / 8);
    const char *encname = pdc_get_fixed_encoding_name(ft->enc);
    if (encname != NULL)
        pdc_MD5_Update(&ctx, encname, strlen(encname));
    if (!pdc->ptfrun && !(font->usage & PDF_FONT_SUBSETSETUP))
    {
        char now[PDC_TIMESTR_SIZE];
        pdc_get_timestr_now(now);
        pdc_MD5_Update(&ctx, now, strlen(now));
    }
    unsigned char digest[PDC_MD5_DIGEST_LEN];
    pdc_MD5_Final(digest, &ctx);

    size_t len = strlen(ft->name);
    char *name = (char *)pdc_malloc(pdc, pdc_add_size(pdc, len, 8, "tt_set_subset_name"),
                                    "tt_set_subset_name");
    for (int i = 0; i < 6; ++i)
        name[i] = (char)('A' + digest[2 * i] % 26);
    name[6] = '+';
    memcpy(name + 7, ft->name, len + 1);
    if (!(font->usage & PDF_FONT_SHARED))
        pdc_free(pdc, ft->name);
    ft->name = name;
    pdc_logg_cond(pdc, 1, trc_font, "\tSubset font name: \"%s\"\n", name);
    return 1;
}

// ---- the procedure --------------------------------------------------------------------------

// Gives the font logging class back the level it had before the tables were read again.
static void tt_restore_logging(pdc_core *pdc, volatile int *quieted)
{
    if (*quieted == 0)
        return;
    char list[32];
    snprintf(list, sizeof list, "classes={font %d}", *quieted);
    *quieted = 0;
    pdc_set_logg_options(pdc, list);
}

// Parses the tables the rewrite needs and carries it out; the result as pdf_subset_font's.
static int tt_reread_and_rewrite(tt_file *ttf, pdf_font *font, int reasons,
                                 pdc_byte *volatile *newimg, volatile int *quieted)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *ft = &font->ft;
    int type = ft->m.type;
    pdc_bool iscff = type == fnt_Type1C || type == fnt_CIDFontType0;
    pdc_bool tosubset = (reasons & TOSUBSET) != 0;
    pdc_bool tocidfont = (reasons & PDF_REWRITE_TOCIDFONT) != 0;
    pdc_bool tocmrestr = (reasons & PDF_REWRITE_TOCMRESTR) != 0;
    pdc_bool tohmtxupd = (reasons & PDF_REWRITE_TOHMTXUPD) != 0;

    // the tables were logged when the font was loaded: the font class keeps quiet now
    int keptlevel = pdc_logg_get_level(pdc, trc_font);
    if (keptlevel >= 1 && keptlevel < 6)
    {
        pdc_set_logg_options(pdc, "classes={font 0}");
        *quieted = keptlevel;
    }
    if (!fnt_read_offset_tab(ttf))
    {
        tt_restore_logging(pdc, quieted);
        return 0;
    }
    ttf->issymbol = ft->issymbfont != 0;
    tt_get_tab_SING(ttf);
    tt_get_tab_head(ttf);
    if (tohmtxupd)
        tt_get_tab_hhea(ttf);
    tt_get_tab_maxp(ttf);
    if (!(font->opt.unicodemap && type == fnt_CIDFontType2) && !iscff)
        tt_get_tab_cmap(ttf);
    tt_get_tab_OS2(ttf);
    if (iscff)
    {
        int idx = tt_tag2idx(ttf, "CFF ");
        if (idx < 0)
            tt_error_corrupt(ttf);
        font->cff_offset = ttf->dir[idx].offset;
        font->cff_length = ttf->dir[idx].length;
        if (!tt_get_tab_CFF_(ttf))
        {
            // a program the loader accepted cannot fail now unless it is damaged
            tt_error_corrupt(ttf);
            return 0;
        }
        if (ttf->tab_CFF_->iscid)
            tocidfont = pdc_false;
    }
    tt_restore_logging(pdc, quieted);
    pdc_logg_cond(pdc, 1, trc_font, "\tFont loaded successfully\n");
    if (!tocidfont && !tosubset && !tocmrestr && !tohmtxupd)
        return 0;
    pdc_logg_cond(pdc, 1, trc_font, "\tPreparing font for embedding\n");

    if (iscff)
    {
        // the record owns a copy of the bare 'CFF ' table from here on
        pdc_uint32 len = font->cff_length;
        pdc_byte *cff = (pdc_byte *)pdc_malloc(pdc, len > 0 ? len : 1, "pdf_prepare_ttfont");
        memcpy(cff, ttf->img + font->cff_offset, len);
        install_image(font, cff, len);
        font->cff_offset = 0;
        ttf->img = cff;
        ttf->len = len;
        ttf->tab_CFF_->offset = 0;
        pdf_rewrite_cff(pdc, ttf, font, tocidfont, tosubset);
    }
    else
    {
        if (tosubset)
            pdc_logg_cond(pdc, 1, trc_font, "\tCreating font subset with %d glyphs\n",
                          font->numusedglyphs);
        else
            pdc_logg_cond(pdc, 1, trc_font, "\tCreating TrueType font with 1 cmap sub table\n");
        tt_rewrite(ttf, font, tosubset, tohmtxupd, newimg);
    }
    return tosubset ? tt_set_subset_name(pdc, font) : 0;
}

static int tt_prepare_with_reader(pdc_core *pdc, pdf_font *font, int reasons);

int pdf_subset_font(pdc_core *pdc, pdf_font *font, int reasons)
{
    fnt_font *ft = &font->ft;
    pdc_bool logg1 = pdc_logg_is_enabled(pdc, 1, trc_font);
    if (((reasons & ~TOSUBSET) == 0 && !font->opt.subsetting) || font->opt.embedopentype)
        return 0;
    reasons &= ~TOSUBSET;

    if (font->opt.subsetting && font->usedglyphs != NULL && ft->numglyphs > 0)
    {
        if (logg1)
            pdc_logg(pdc, "\tSubsetting check for font \"%s\"\n", ft->name);
        pdc_bool tosubset;
        if (font->opt.mask & PDF_FO_SUBSETTING)
            tosubset = font->numusedglyphs < ft->numglyphs;
        else
            tosubset = font->numusedglyphs <= (int)(font->opt.subsetlimit * ft->numglyphs);
        pdc_logg_cond(pdc, 5, trc_font, "\t\tnumusedgids: %d, numgids: %d tosubset: %d\n",
                      font->numusedglyphs, ft->numglyphs, tosubset);
        if (tosubset)
            reasons |= TOSUBSET;
    }
    if (!font->opt.embedding || ft->img == NULL || ft->filelen <= 0)
        return 0;

    if (logg1)
        pdc_logg(pdc, "\tLoading font \"%s\" again\n", ft->name);
    pdc_logg_cond(pdc, 5, trc_font,
                  "\t\treasons: tocidfont=%d, tosubset=%d, tocmrestr=%d, tohmtxupd=%d\n",
                  (reasons & PDF_REWRITE_TOCIDFONT) != 0, (reasons & TOSUBSET) != 0,
                  (reasons & PDF_REWRITE_TOCMRESTR) != 0, (reasons & PDF_REWRITE_TOHMTXUPD) != 0);

    return tt_prepare_with_reader(pdc, font, reasons);
}

// The re-reading and rewrite under their own try level: the reader and an image not yet
// handed over are released when an error unwinds.
static int tt_prepare_with_reader(pdc_core *pdc, pdf_font *font, int reasons)
{
    fnt_font *ft = &font->ft;
    tt_file *volatile ttf = NULL;
    pdc_byte *volatile newimg = NULL;
    volatile int result = 0;
    volatile int quieted = 0; // the font class level to give back, 0 for none
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ttf = fnt_new_tt_image(pdc, ft->img, (size_t)ft->filelen, ft->filename);
        ttf->subsetting = (reasons & (TOSUBSET | PDF_REWRITE_TOCIDFONT)) != 0;
        ttf->noglyphnames = pdc_true;
        result = tt_reread_and_rewrite(ttf, font, reasons, &newimg, &quieted);
    }
    if (pdc_catch_intern(pdc))
    {
        tt_restore_logging(pdc, &quieted);
        fnt_delete_tt(ttf);
        pdc_free(pdc, newimg);
        pdc_rethrow(pdc);
        return 0;
    }
    fnt_delete_tt(ttf);
    return result;
}

int pdf_prepare_ttfont(PDF *p, pdf_font *font)
{
    int type = font->ft.m.type;
    if (type != fnt_TrueType && type != fnt_CIDFontType2 && type != fnt_Type1C &&
        type != fnt_CIDFontType0)
        return 0;
    pdc_bool pdfa = p->pdfa >= 1 && p->pdfa <= 8;
    pdc_bool pdfx3 = p->pdfx == 4 || p->pdfx == 5;
    pdc_bool pdfua = p->pdfua == 1;
    pdc_bool cidwritten = font->cidfont || type == fnt_CIDFontType2;
    int reasons = 0;
    if (type == fnt_CIDFontType0 && font->cff2cid)
        reasons |= PDF_REWRITE_TOCIDFONT;
    if ((pdfa || pdfx3 || pdfua) && type == fnt_TrueType && font->ft.issymbfont &&
        font->opt.embedding)
        reasons |= PDF_REWRITE_TOCMRESTR;
    if ((pdfa || pdfua) && (type == fnt_TrueType || type == fnt_CIDFontType2) && cidwritten &&
        font->opt.embedding)
        reasons |= PDF_REWRITE_TOHMTXUPD;
    return pdf_subset_font(p->pdc, font, reasons);
}
