// TrueType and OpenType fonts as PDF fonts: finding the font file (FontOutline resources and
// the file search), reading its metrics into the font record, and the encoding, embedding
// and subsetting decisions that the font writer and the subsetter read later.
#include "font/pdf_font.h"
#include "font/pdf_subset.h"
#include "text/pdf_shaping.h"

#include "api/pdf_errtab.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/tt_truetype.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_resource.h"

// fsType bits of the OS/2 table
#define TT_FSTYPE_RESTRICTED 0x0002
#define TT_FSTYPE_PERMITTED 0x000C // preview & print, editable: either lifts the restriction
#define TT_FSTYPE_NOSUBSETTING 0x0100
#define TT_FSTYPE_BITMAPONLY 0x0200

// File suffixes of the TrueType family, in the order the file search tries them.
static const char *const pdf_tt_suffixes[] = {".tte", ".ttf", ".otf", ".gai", ".woff", ".cef",
                                              ".ttc", ".TTE", ".TTF", ".OTF", ".GAI", ".WOFF",
                                              ".CEF", ".TTC"};

pdc_bool pdf_is_safe_font_filename(const char *name)
{
    if (name == nullptr || *name == 0 || name[0] == '/' || name[0] == '\\')
        return pdc_false;
    for (const char *s = name; *s; ++s)
        if (*s == '/' || *s == '\\' || (s[0] == '.' && s[1] == '.'))
            return pdc_false;
    return pdc_true;
}

// Embedding permission of an fsType or SING permissions word: 1 embeddable, 0 not.
static bool embedding_permitted(pdc_ushort fstype)
{
    if (fstype & TT_FSTYPE_BITMAPONLY)
        return false;
    return !((fstype & TT_FSTYPE_RESTRICTED) && !(fstype & TT_FSTYPE_PERMITTED));
}

void pdf_switch_to_identity_cmap(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    if ((font->opt.mask & PDF_FO_KEEPNATIVE) && font->opt.keepnative)
        return;
    if (!(font->opt.mask & PDF_FO_KEEPNATIVE))
        font->opt.keepnative = 0;
    if (!(font->opt.mask & PDF_FO_UNICODEMAP))
        font->opt.unicodemap = 1;
    font->ft.outenc = pdc_glyphid;
    char *name = pdc_strdup(pdc, font->ft.vertical ? "Identity-V" : "Identity-H");
    pdc_free(pdc, font->outcmapname);
    font->outcmapname = name;
}

// Identity coding: CIDs are glyph ids.
static void set_identity_coding(PDF *p, pdf_font *font, tt_file *ttf)
{
    fnt_font *ft = &font->ft;
    pdf_switch_to_identity_cmap(p, font);
    ft->outenc = pdc_glyphid;
    ft->m.charcoll = 5; // Identity
    font->supplement = 0;
    if (ttf->tab_CFF_ == nullptr)
        ft->m.type = fnt_CIDFontType2;
    else
    {
        ft->m.type = fnt_CIDFontType0;
        font->cff2cid = !ttf->tab_CFF_->iscid;
    }
    if (!font->opt.embedding && !(font->opt.mask & PDF_FO_EMBEDDING))
    {
        font->opt.embedding = 1;
        pdc_logg_cond(p->pdc, 1, trc_font, "\t\treset the default for CID font: embedding=true\n");
    }
    font->cidfont = 1;
}

// A name-keyed CFF font whose charset lacks a standard glyph name of the named encoding
// would show .notdef for that code: it gets an encoding of its own.
static void check_cff_charset(PDF *p, pdf_font *font, tt_file *ttf)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    const tt_tab_CFF_ *cff = ttf->tab_CFF_;
    int enc = ft->outenc;
    if ((enc != pdc_winansi && enc != pdc_macroman && enc != pdc_macexpert) ||
        cff->sid2gid == nullptr)
        return;
    pdc_set_encoding_glyphnames(pdc, enc);
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    for (int code = 1; ev != nullptr && code < 256; ++code)
    {
        int out = font->codemap != nullptr ? font->codemap[code] : code;
        const char *name = ev->chars[out];
        int sid = name != nullptr ? pdc_cff_stdglyphname2sid(name) : -1;
        int u = ev->codes[out];
        if (sid > 0 && (sid >= cff->sid2gid_count || cff->sid2gid[sid] == 0) && u != 0xA0 &&
            u != 0xAD)
        {
            pdc_logg_cond(pdc, 2, trc_font, "\t\tglyph \"%s\" missing: custom encoding\n", name);
            ft->outenc = pdc_custom;
            font->outenc_isbase = 0;
            return;
        }
    }
}

// The output encoding of an 8-bit encoding, by the rows of the decision table.
static void choose_8bit_output(PDF *p, pdf_font *font, tt_file *ttf, bool *glyphid)
{
    fnt_font *ft = &font->ft;
    const pdf_font_options *o = &font->opt;
    bool cffcid = ttf->tab_CFF_ != nullptr && ttf->tab_CFF_->iscid;
    if (ttf->tab_CFF_ == nullptr || ttf->hasnonbmp)
    {
        if (o->fieldfont)
            *glyphid = false;
        else if (!o->simplefont || o->embedding || ft->issymbfont)
            *glyphid = true;
        else
            *glyphid = ft->vertical || cffcid;
    }
    else if (ft->issymbfont || ft->vertical || cffcid)
        *glyphid = !o->fieldfont;
    else
        *glyphid = false;
    if (!*glyphid)
    {
        pdf_optimize_output_encoding(p, font);
        if (ttf->tab_CFF_ != nullptr && !ttf->hasnonbmp && !ft->issymbfont && !ft->vertical &&
            !cffcid)
            check_cff_charset(p, font, ttf);
    }
}

// A CID font coded through its CMap: CIDs of the CMap's collection mapped to the font's
// glyphs through the Unicode values of both. 1, or 0 with 2502 recorded.
static int native_cid_coding(PDF *p, pdf_font *font, tt_file *ttf)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    fnt_cmapstack *stack = pdf_get_cmapstack(p);
    const fnt_cmap *cmap = fnt_get_cmap(stack, ft->cmap);
    if (cmap == nullptr)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    font->cidfont = 1;
    if (ttf->tab_CFF_ != nullptr)
    {
        // a CID-keyed CFF font of the CMap's collection: its CIDs are the CMap's
        ft->outenc = font->unicodecmap ? pdc_unicode : pdc_cjkcode;
        font->numusableglyphs = ft->numcids < ft->numglyphs ? ft->numcids : ft->numglyphs;
        return 1;
    }
    ft->numcids = font->maxcid + 1;
    fnt_alloc_arrays(ft, FNT_CID2GID | FNT_GID2CID);
    if (font->unicodecmap)
    {
        int maxu = ft->maxunicode > 0 && ft->maxunicode <= 0x10FFFF ? ft->maxunicode : 0xFFFF;
        for (int u = 1; u <= maxu; ++u)
        {
            pdc_ushort gid = fnt_unicode2gid(ft, u);
            if (gid == 0)
                continue;
            int cid = fnt_cmap_unicode2cid(stack, cmap, u);
            if (cid > 0 && cid < ft->numcids && ft->cid2gid[cid] == 0)
            {
                ft->cid2gid[cid] = gid;
                if (ft->gid2cid != nullptr && ft->gid2cid[gid] == 0)
                    ft->gid2cid[gid] = static_cast<pdc_ushort>(cid);
            }
        }
        ft->outenc = pdc_unicode;
        font->opt.unicodemap = 0;
    }
    else
    {
        for (int cid = 1; cid < ft->numcids; ++cid)
        {
            int u = fnt_cmap_cid2unicode(pdc, cmap, cid);
            pdc_ushort gid = u > 0 ? fnt_unicode2gid(ft, u) : 0;
            if (gid == 0)
                continue;
            ft->cid2gid[cid] = gid;
            if (ft->gid2cid != nullptr && ft->gid2cid[gid] == 0)
                ft->gid2cid[gid] = static_cast<pdc_ushort>(cid);
        }
        ft->outenc = pdc_cjkcode;
    }
    ft->iscidfont = 1;
    font->numusableglyphs = ft->numcids < ft->numglyphs ? ft->numcids : ft->numglyphs;
    return 1;
}

// The encoding decision; 1, or 0 with the error recorded.
static int decide_encoding(PDF *p, pdf_font *font, tt_file *ttf, int enc)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    bool glyphid = false;
    ttf->enc = ft->enc;
    if (enc == pdc_cid && !font->identitycmap)
    {
        if (ttf->tab_CFF_ == nullptr)
        {
            const tt_tab_OS_2 *os2 = ttf->tab_OS_2;
            bool any = false, found = false;
            for (int k = 0; os2 != nullptr && k < 4; ++k)
            {
                any = any || os2->charcolls[k] != 0;
                found = found || os2->charcolls[k] == ft->m.charcoll;
            }
            if (!found)
            {
                pdc_set_errmsg(pdc, any ? PDF_E_FONT_CJK_NOT_SUPPORT : PDF_E_FONT_NOT_SUPPORT_PREDEFINED,
                               nullptr, nullptr, nullptr, nullptr);
                return 0;
            }
            ft->m.type = fnt_CIDFontType2;
        }
        else
        {
            int errnum = !ttf->tab_CFF_->iscid        ? PDF_E_FONT_NOT_SUPPORT_PREDEFINED
                         : !ttf->regisadobe           ? PDF_E_FONT_NOT_SUPPORTED_CONTAINS
                         : ttf->charcoll != ft->m.charcoll ? PDF_E_FONT_CJK_NOT_SUPPORT
                                                       : 0;
            if (errnum != 0)
            {
                pdc_set_errmsg(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
                return 0;
            }
            ft->m.type = fnt_CIDFontType0;
        }
        pdf_switch_to_identity_cmap(p, font);
        if (font->opt.keepnative && ft->cmap >= 0)
        {
            if (!native_cid_coding(p, font, ttf))
                return 0;
            if (ttf->tab_CFF_ != nullptr)
                ft->m.type = fnt_CIDFontType0;
            return 1;
        }
        // the font's glyphs are addressed by glyph ids through Identity-H or Identity-V
        glyphid = true;
        font->numusableglyphs = ft->numglyphs;
    }
    else if (enc == pdc_cid || enc == pdc_unicode || enc == pdc_glyphid)
    {
        font->numusableglyphs = ft->numglyphs;
        const tt_tab_CFF_ *cff = ttf->tab_CFF_;
        if (enc != pdc_cid && cff != nullptr && !cff->iscid && !ft->vertical &&
            ft->glyphnames != nullptr)
        {
            // a name-keyed CFF font: a simple font whose codes are handed out on demand
            fnt_alloc_arrays(ft, FNT_CODE2GID | FNT_GID2CODE);
            font->nextcode = 0;
            ft->outenc = pdc_custom;
        }
        else
        {
            if (ft->issymbfont)
            {
                ttf->enc = pdc_builtin;
                (void)fnt_create_tt_encoding(ttf);
                ft->enc = enc;
            }
            glyphid = true;
        }
    }
    else if (enc == pdc_builtin)
    {
        font->numusableglyphs = fnt_create_tt_encoding(ttf) + 1;
        if (font->numusableglyphs < 2)
        {
            pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
            return 0;
        }
        if (ft->issymbfont)
            ft->outenc = pdc_builtin;
        else
        {
            if (ttf->tab_CFF_ == nullptr)
                ft->enc = pdc_macroman;
            pdf_optimize_output_encoding(p, font);
        }
    }
    else if (enc >= 0)
    {
        fnt_alloc_arrays(ft, FNT_CODE2GID | FNT_GID2CODE);
        int n = fnt_create_encoding(ft) + 1;
        font->numusableglyphs = n;
        if (n < 5 && !ft->issing && !font->opt.fieldfont)
            pdc_warning(pdc, PDF_E_FONT_ENCODING_NOT_APPROPRIATE, pdc_errprintf(pdc, "%d", n),
                        nullptr, nullptr, nullptr);
        fnt_check_unicode_intervals(ft);
        choose_8bit_output(p, font, ttf, &glyphid);
    }
    if (font->numusableglyphs < 2)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    if (glyphid)
        set_identity_coding(p, font, ttf);
    return 1;
}

// Embedding and subsetting; 1, or 0 with 7068 recorded.
static int decide_embedding(PDF *p, pdf_font *font, tt_file *ttf)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    pdf_font_options *o = &font->opt;
    if (!o->embedding && ft->issing)
    {
        o->embedding = 1;
        pdc_logg_cond(pdc, 1, trc_font, "\t\tforce for SING font: embedding=true\n");
    }
    if (o->embedding)
    {
        bool permitted = true;
        if (ttf->tab_OS_2 != nullptr)
        {
            pdc_ushort fstype = ttf->tab_OS_2->fsType;
            permitted = embedding_permitted(fstype);
            if (permitted && (fstype & TT_FSTYPE_NOSUBSETTING))
                font->wholefont = 1;
        }
        if (ttf->tab_SING != nullptr && !embedding_permitted(ttf->tab_SING->permissions))
            permitted = false;
        if (!permitted)
        {
            if (!(o->skipembedding & PDF_SKIP_FSTYPE))
            {
                pdc_set_errmsg(pdc, 7068, nullptr, nullptr, nullptr, nullptr);
                return 0;
            }
            o->embedding = 0;
            pdc_logg_cond(pdc, 1, trc_font, "\t\tforce to embedding=false\n");
        }
    }

    double kbytes = ft->filelen / 1024.0;
    pdc_logg_cond(pdc, 2, trc_font, "\t\tsubsetminsize = %g\n\t\tfont file size = %d Bytes, %g KB\n",
                  o->subsetminsize, ft->filelen, kbytes);
    // an explicit subsetting=false is not overridden by the automatic rule
    if (o->autosubsetting && !(o->mask & PDF_FO_SUBSETTING) && kbytes >= o->subsetminsize &&
        o->subsetlimit > 0)
    {
        o->subsetting = 1;
        pdc_logg_cond(pdc, 2, trc_font, "\t\tautomatic font subsetting\n");
    }
    const char *name = ft->name;
    if (name != nullptr && strlen(name) > 6 && name[6] == '+')
    {
        font->subsettagged = 1;
        o->subsetting = 0;
        pdc_logg_cond(pdc, 2, trc_font, "\t\tfont is already subset\n");
    }
    if ((ttf->tab_CFF_ == nullptr && !o->embedding) || ft->issing || font->wholefont)
    {
        o->subsetting = 0;
        pdc_logg_cond(pdc, 2, trc_font, "\t\tcannot create a font subset\n");
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tFont subset %s be created\n", o->subsetting ? "will" : "won't");
    return 1;
}

// A 'GSUB' table that cannot be read is found at load, not when a text asks for its
// features: it is dropped with a warning and the font loads without features. Returns 1;
// raises 1000.
static int check_gsub(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    fnt_gidsubst *volatile gs = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        gs = fnt_create_gidsubst(pdc, &font->ft, font->gsub, font->gsublength);
    }
    bool broken = pdc_catch_intern(pdc);
    if (broken && pdc_get_errnum(pdc) == 1000)
    {
        pdc_rethrow(pdc);
        return 0;
    }
    if (!broken)
        fnt_delete_gidsubst(gs);
    // the table reader names the font as its own message prefix: the load's comes back
    pdc_push_errmsg(pdc, PDF_E_FONT_ENCODING_PREFIX,
                    pdc_errprintf(pdc, "%.*s", PDC_ERR_MAXSTRLEN, font->opt.fontname),
                    font->opt.encoding, nullptr, nullptr);
    if (!broken)
        return 1;
    pdc_logg_cond(pdc, 1, trc_font, "	OpenType features ignored: %s\n", pdc_get_errmsg(pdc));
    pdc_warning(pdc, 7073, font->ft.filename != nullptr ? font->ft.filename : font->opt.fontname,
                nullptr, nullptr, nullptr);
    pdc_reset_errnum(pdc);
    if (font->owned & PDF_OWN_GSUB)
        pdc_free(pdc, const_cast<pdc_byte *>(font->gsub));
    font->owned &= ~PDF_OWN_GSUB;
    font->gsub = nullptr;
    font->gsublength = 0;
    return 1;
}

// OpenType features: the 'GSUB' table is kept (referenced in the image of an embedded font,
// copied for one whose file is given back); 1, or 0 with 2576 recorded when features were
// asked for and cannot be read.
static int check_features(PDF *p, pdf_font *font, tt_file *ttf, int enc)
{
    pdf_font_options *o = &font->opt;
    if (!o->readfeatures)
        return 1;
    bool given = (o->mask & PDF_FO_READFEATURES) != 0;
    int type = font->ft.m.type;
    bool possible = (enc == pdc_unicode || (enc == pdc_glyphid && given) ||
                     (enc == pdc_cid && !o->keepnative)) &&
                    type >= fnt_TrueType && type <= fnt_CIDFontType0;
    if (!possible)
    {
        if (given && enc != pdc_glyphid)
        {
            pdc_set_errmsg(p->pdc, PDF_E_FONT_CANNOT_READ_FEATURE, nullptr, nullptr, nullptr, nullptr);
            return 0;
        }
        pdc_logg_cond(p->pdc, 1, trc_font, "\tRequirements for OpenType features not met\n");
        return 1;
    }
    pdc_uint32 offset = 0;
    const pdc_byte *gsub = static_cast<const pdc_byte *>(tt_get_tab(ttf, "GSUB", 0, &offset));
    pdc_uint32 length = tt_has_tab(ttf, "GSUB");
    if (gsub == nullptr || length == 0)
        return 1;
    if (o->embedding)
        font->gsub = gsub;
    else
    {
        pdc_byte *copy = static_cast<pdc_byte *>(pdc_malloc(p->pdc, length, "pdf_get_metrics_tt"));
        memcpy(copy, gsub, length);
        font->gsub = copy;
        font->owned |= PDF_OWN_GSUB;
    }
    font->gsublength = length;
    return check_gsub(p, font);
}

// The steps after the tables are read; 1, 0 (recorded) or -1.
static int metrics_from_tables(PDF *p, pdf_font *font, tt_file *ttf, int enc)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    pdf_font_options *o = &font->opt;
    if (ttf->tab_CFF_ != nullptr)
    {
        ft->m.type = fnt_Type1C;
        font->cff_offset = ttf->tab_CFF_->offset;
        font->cff_length = ttf->tab_CFF_->length;
    }
    else
    {
        ft->m.type = fnt_TrueType;
        if (tt_has_tab(ttf, "glyf") == 0 || tt_has_tab(ttf, "loca") == 0)
            tt_error_corrupt(ttf);
    }
    if (ft->numglyphs < 2)
    {
        pdc_set_errmsg(pdc, 7076, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    if (o->embedopentype &&
        (strcmp(ft->outlineformat, "OTF") != 0 ||
         (tt_has_tab(ttf, "glyf") != 0 && tt_has_tab(ttf, "CFF ") != 0)))
        o->embedopentype = 0;
    if (!fnt_set_tt_fontnames(ttf))
    {
        pdc_set_errmsg(pdc, 7078, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    ft->enc = enc;
    if (ft->issymbfont && font->encodingname != nullptr && strcmp(font->encodingname, "auto") == 0)
        ft->enc = pdc_builtin;
    pdc_logg_cond(pdc, 1, trc_font,
                  "\n\tFull font name: \"%s\"\n\tPostScript font name: \"%s\"\n\tFont family name: "
                  "\"%s\"\n",
                  ft->name, ft->m.name, ft->familyname != nullptr ? ft->familyname : "");
    if (ttf->producer != nullptr)
        pdc_logg_cond(pdc, 1, trc_font, "\tFont producer: \"%s\"\n", ttf->producer);
    pdc_logg_cond(pdc, 1, trc_font, "\tInput encoding: \"%s\"\n",
                  pdf_get_encoding_name(p, ft->enc, font));

    if (!decide_encoding(p, font, ttf, ft->enc))
        return 0;
    if (!decide_embedding(p, font, ttf))
        return 0;
    // damage that embedding would meet at the end of the document is met here instead
    if (o->embedding && ttf->tab_CFF_ == nullptr)
        pdf_check_tt_glyphs(ttf);
    if (ft->outenc != pdc_cjkcode && !pdf_set_initial_subset(p, font))
        return 0;
    pdc_logg_cond(pdc, 1, trc_font,
                  "\tFont embedding: %s\n\tVertical font: %s\n\tNumber of Glyphs: %d\n",
                  o->embedding ? "true" : "false", ft->vertical ? "true" : "false", ft->numglyphs);
    if (ft->numcids != ft->numglyphs)
        pdc_logg_cond(pdc, 1, trc_font, "\tNumber of CIDs: %d\n", ft->numcids);
    fnt_set_tt_fontvalues(ttf);
    // values the tables do not give are estimated, so the descriptor holds real numbers
    int estimated = 0;
    fnt_fill_font_metric(ft, &estimated);
    if (!check_features(p, font, ttf, enc))
        return 0;
    if (ttf->uvs != nullptr)
    {
        // the record takes the variation sequences over from the reader
        font->uvs = ttf->uvs;
        font->nuvs = ttf->n_uvs;
        font->owned |= PDF_OWN_UVS;
        ttf->uvs = nullptr;
        ttf->n_uvs = 0;
    }
    int shaperr = pdf_create_icufont(p, font, ttf, enc);
    if (shaperr != 0)
    {
        pdc_set_errmsg(pdc, shaperr, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    pdc_logg_cond(pdc, 2, trc_font,
                  "\t\t%d of %d glyphs are mapped to non-PUA Unicode\n\t\t%d of %d glyphs are usable\n",
                  ft->numnonpuaunis, ft->numglyphs, font->numusableglyphs, ft->numglyphs);
    return pdf_set_font_properties(p, font);
}

int pdf_get_metrics_tt(PDF *p, pdf_font *font, const char *fontname, int enc, const char *filename)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    pdf_font_options *o = &font->opt;
    if (ft->vertical && o->readkerning && !(o->mask & PDF_FO_READKERNING))
        o->readkerning = 0;
    tt_file *volatile ttf = nullptr;
    volatile int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ttf = fnt_new_tt(pdc, ft);
        ttf->filename = filename;
        ttf->fontname = fontname;
        ttf->errorpolicy = font->errorpolicy;
        ttf->kerning = o->readkerning;
        ttf->vertical = o->readverticalmetrics;
        ttf->readuvs = o->readselectors;
        ttf->noglyphnames = o->skipposttable;
        if (!fnt_read_tt_tables(ttf))
            result = pdc_get_errnum(pdc) == 7062 ? -1 : 0;
        else
            result = metrics_from_tables(p, font, ttf, enc);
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

// Reads the font file and its metrics: 1, 0 (recorded) or -1 (no such file, go on).
static int read_tt_file(PDF *p, pdf_font *font, const char *filename, const char *name, int enc,
                        bool named)
{
    pdc_core *pdc = p->pdc;
    int rc = fnt_read_tt_fontfile(pdc, filename, name, &font->ft, pdc_false);
    if (rc == -1 && named && pdc_get_errnum(pdc) == 1016)
        return 0;
    if (rc != 1)
        return rc;
    rc = pdf_get_metrics_tt(p, font, name, enc, font->ft.filename);
    if (rc == -1)
        fnt_cleanup_fontfile(&font->ft);
    return rc;
}

int pdf_get_outline_resource(PDF *p, pdf_font *font, const char *name, int enc)
{
    pdc_core *pdc = p->pdc;
    const char *file = pdc_find_resource(pdc, pdc_FontOutline, name);
    if (file == nullptr)
    {
        // a collection member given as "name:index"
        const char *colon = strrchr(name, ':');
        if (colon == nullptr || colon == name)
            return -1;
        char base[PDC_FILENAMELEN];
        size_t n = static_cast<size_t>(colon - name);
        if (n >= sizeof base)
            return -1;
        memcpy(base, name, n);
        base[n] = 0;
        file = pdc_find_resource(pdc, pdc_FontOutline, base);
        if (file == nullptr)
            return -1;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tFont outline file \"%s\" from resource\n", file);
    // the resource names its file: a missing file is an error, not a reason to go on
    int rc = read_tt_file(p, font, file, name, enc, true);
    if (rc == -1 && pdc_get_errnum(pdc) == 0)
        return -1;
    return rc == -1 ? 0 : rc;
}

pdc_bool pdf_font_file_base(PDF *p, const char *fontname, char *base)
{
    size_t n = strlen(fontname);
    const char *colon = strrchr(fontname, ':');
    if (colon != nullptr)
        n = static_cast<size_t>(colon - fontname);
    if (n + 6 >= PDC_FILENAMELEN)
        return pdc_false;
    memcpy(base, fontname, n);
    base[n] = 0;
    // a client's font name may not reach outside the search path
    if (!pdf_is_safe_font_filename(base))
    {
        pdc_logg_cond(p->pdc, 1, trc_font, "\tFont name \"%s\" is not searched as a file\n",
                      base);
        return pdc_false;
    }
    return pdc_true;
}

int pdf_search_font_file(PDF *p, pdf_font *font, const char *fontname, const char *name, int enc)
{
    pdc_core *pdc = p->pdc;
    char base[PDC_FILENAMELEN];
    if (!pdf_font_file_base(p, fontname, base))
        return -1;
    pdc_logg_cond(pdc, 1, trc_font, "\tSearching for font metrics data file:\n");
    for (const char *suffix : pdf_tt_suffixes)
    {
        char file[PDC_FILENAMELEN];
        snprintf(file, sizeof file, "%s%s", base, suffix);
        int rc = read_tt_file(p, font, file, name, enc, false);
        if (rc != -1)
            return rc;
    }
    return -1;
}
