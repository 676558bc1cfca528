// The font-file scanner behind "enumeratefonts": every file of every SearchPath directory
// is examined, and TrueType, OpenType, collection, WOFF and Type 1 fonts are registered as
// FontOutline resources (with aliases, and the AFM or PFM files beside Type 1 programs).
#include "fontfile/fnt_font.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/tt_truetype.h"
#include "options/pdc_resource.h"

// Fonts above this size are passed over rather than read whole.
#define FNT_SCAN_MAXSIZE ((pdc_off_t) 256 * 1024 * 1024)

// Metrics categories of fnt_register_scan_metrics.
#define FNT_SCAN_AFM 1
#define FNT_SCAN_PFM 2

struct fnt_scan_dir
{
    pdc_core *pdc;
    const char *dir;
};

// The name a font is registered under, or null.
static const char *fnt_get_scan_fontname(const fnt_font *font, int kind)
{
    // a collection member's FontName is its full name, which tells the members apart
    if (kind == FNT_KIND_TTC)
        return font->name != nullptr ? font->name : font->resname != nullptr ? font->resname : font->m.name;
    return font->resname != nullptr ? font->resname : font->name != nullptr ? font->name : font->m.name;
}

static void fnt_register_scan_font(pdc_core *pdc, const fnt_font *font, const char *path, int kind)
{
    const char *name = fnt_get_scan_fontname(font, kind);
    if (name == nullptr)
        return;
    pdc_logg_cond(pdc, 2, trc_font, "\tResname=%s\n", name);
    pdc_add_resource(pdc, pdc_FontOutline, name, path);
    const char *others[] = {font->resname, font->name, font->fullname, font->m.name};
    for (const char *other : others)
        if (other != nullptr && strcmp(other, name) != 0)
            pdc_add_resource(pdc, pdc_FontnameAlias, other, name);
}

// 1 when a metrics file with `ext` lies beside the program at `path` (and is registered).
static int fnt_register_scan_metrics(pdc_core *pdc, const fnt_font *font, const char *path,
                                     int category, const char *ext)
{
    char metrics[PDC_FILENAMELEN];
    const char *dot = strrchr(path, '.');
    const char *slash = strrchr(path, '/');
    size_t n = dot != nullptr && (slash == nullptr || dot > slash) ? (size_t) (dot - path) : strlen(path);
    if (n + strlen(ext) >= sizeof metrics)
        return 0;
    memcpy(metrics, path, n);
    strcpy(metrics + n, ext);
    pdc_file *fp = pdc_fopen(pdc, metrics, "font ", nullptr, 0, PDC_FILE_BINARY);
    if (fp == nullptr)
        return 0;
    pdc_fclose(fp);
    const char *name = fnt_get_scan_fontname(font, category);
    if (name == nullptr)
        return 0;
    pdc_add_resource(pdc, category == FNT_SCAN_AFM ? pdc_FontAFM : pdc_FontPFM, name, metrics);
    return 1;
}

int fnt_read_tt_fontnames(fnt_font *font, const char *path)
{
    pdc_core *pdc = font->pdc;
    tt_file *volatile ttf = nullptr;
    volatile int result = 0;
    char **volatile words = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ttf = fnt_new_tt(pdc, font);
        ttf->filename = path;
        ttf->fontname = path;
        ttf->namesonly = pdc_true;
        if (fnt_read_offset_tab(ttf))
        {
            tt_get_tab_SING(ttf);
            if (!tt_get_tab_name(ttf))
                tt_get_tab_CFF_(ttf);
            if (fnt_set_tt_fontnames(ttf))
            {
                const char *weight = nullptr, *style = nullptr;
                char **list = nullptr;
                int n = ttf->subfamilyname != nullptr
                            ? pdc_split_stringlist(pdc, ttf->subfamilyname, " ", 0, &list)
                            : 0;
                words = list;
                if (n >= 1)
                    weight = list[0];
                if (n == 2)
                    style = list[1];
                fnt_create_fontnames(font, weight, style);
            }
            result = 1;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        if (ttf != nullptr)
            ttf->namesonly = pdc_false;
        fnt_delete_tt(ttf);
        pdc_cleanup_split_stringlist(pdc, words);
        pdc_rethrow(pdc);
        return 0;
    }
    ttf->namesonly = pdc_false;
    fnt_delete_tt(ttf);
    pdc_cleanup_split_stringlist(pdc, words);
    return result;
}

// Examines one opened file; *fpp is set to null when the record took the file.
static void fnt_scan_file(pdc_core *pdc, fnt_font *font, pdc_file *volatile *fpp, const char *path)
{
    pdc_file *fp = *fpp;
    pdc_byte header[TT_HEADER_SIZE];
    memset(header, 0, sizeof header);
    if (pdc_fread(header, 1, 12, fp) < 12)
        return;
    pdc_uint32 nfonts = 0;
    int kind = fnt_check_tt_filetype(pdc, fp, header, &nfonts, pdc_true);
    int t1 = kind <= 0 ? fnt_test_type1_file(pdc, header) : 0;
    if (kind <= 0 && t1 == 0)
        return;
    // the header says it is a font: only now is the whole file read
    if (pdc_file_size(fp) > FNT_SCAN_MAXSIZE)
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tFile \"%s\" too large, passed over\n", path);
        return;
    }
    pdc_fseek(fp, 0, 0);
    if (t1 != 0)
    {
        // the record owns the file from the first step of the attachment on
        *fpp = nullptr;
        fnt_attach_fontfile(font, t1, fp);
        fnt_get_type1_fontnames(font);
        fnt_register_scan_font(pdc, font, path, t1);
        if (!fnt_register_scan_metrics(pdc, font, path, FNT_SCAN_AFM, ".afm"))
            fnt_register_scan_metrics(pdc, font, path, FNT_SCAN_AFM, ".AFM");
        if (!fnt_register_scan_metrics(pdc, font, path, FNT_SCAN_PFM, ".pfm"))
            fnt_register_scan_metrics(pdc, font, path, FNT_SCAN_PFM, ".PFM");
        return;
    }
    size_t len = 0;
    const pdc_byte *data = pdc_freadall(fp, &len);
    if (kind == FNT_KIND_TTC)
    {
        // a member directory takes 16 bytes at least
        for (pdc_uint32 i = 0; i < nfonts && i < len / 16; ++i)
        {
            fnt_cleanup_font(font);
            fnt_init_font(pdc, font);
            if (fnt_read_ttc_font(pdc, data, len, path, font, i) == 1 && fnt_read_tt_fontnames(font, path))
                fnt_register_scan_font(pdc, font, path, kind);
        }
        return;
    }
    if (kind == FNT_KIND_WOFF)
    {
        if (fnt_uncompress_woff(pdc, data, len, path, font) != 1)
            return;
    }
    else
    {
        // borrowed: the file keeps the image
        font->img = const_cast<pdc_byte *>(data);
        font->filelen = len > (size_t) INT_MAX ? INT_MAX : (int) len;
    }
    if (fnt_read_tt_fontnames(font, path))
        fnt_register_scan_font(pdc, font, path, kind);
    if (kind != FNT_KIND_WOFF)
        font->img = nullptr;
}

// Examines the file `name` of a SearchPath directory; returns 0 so that the walk goes on.
static int fnt_scan_fontfile(void *arg1, void *arg2, const char *name)
{
    fnt_scan_dir *sd = static_cast<fnt_scan_dir *>(arg1);
    (void) arg2;
    pdc_core *pdc = sd->pdc;
    char path[PDC_FILENAMELEN];
    if ((size_t) snprintf(path, sizeof path, "%s/%s", sd->dir, name) >= sizeof path)
        return 0;
    fnt_font font;
    fnt_init_font(pdc, &font);
    fnt_font *volatile fontp = &font;
    pdc_file *volatile fp = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fp = pdc_fopen(pdc, path, "font ", nullptr, 0, PDC_FILE_BINARY);
        if (fp != nullptr)
        {
            pdc_logg_cond(pdc, 1, trc_font, "\n\tFile \"%s\" found\n", path);
            fnt_scan_file(pdc, &font, &fp, path);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        fnt_cleanup_font(fontp);
        pdc_fclose(fp);
        // memory is not a property of one file: it ends the walk
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return 0;
        }
        // a damaged font ends the examination of its own file only
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    fnt_cleanup_font(&font);
    pdc_fclose(fp);
    return 0;
}

void fnt_enumerate_fonts(pdc_core *pdc)
{
    int count = pdc_get_resource_count(pdc, pdc_SearchPath);
    // the directory text lives in a rotating buffer: each is copied before its walk
    char dir[PDC_FILENAMELEN];
    for (int nr = count; nr >= 1; --nr)
    {
        const char *entry = pdc_find_resource_nr(pdc, pdc_SearchPath, nr);
        if (entry == nullptr || *entry == 0 || strlen(entry) >= sizeof dir)
            continue;
        strcpy(dir, entry);
        pdc_logg_cond(pdc, 1, trc_resource, "\tLook for files in \"%s\"\n", dir);
        fnt_scan_dir sd = {pdc, dir};
        pdc_find_files(pdc, dir, &sd, nullptr, fnt_scan_fontfile);
    }
}
