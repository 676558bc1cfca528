// The font loader that every font request goes through, the cache of loaded fonts and the
// API entries that load, find and close fonts.
#include "font/pdf_font.h"
#include "font/pdf_font_priv.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_corefont.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_resource.h"
#include "output/pdc_output.h"

#define PDF_MAX_FONTNAME 128

int pdf__load_font(PDF *p, const char *fontname, const char *encoding, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_font_options fo;
    pdf_init_font_options(p, &fo);
    // the copies are freed by the option cleanup, also when the list raises
    pdf_font_options *volatile fop = &fo;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (fontname != nullptr)
        {
            fop->fontname = pdc_strdup(pdc, fontname);
            if (*fontname)
                fop->mask |= PDF_FO_FONTNAME;
        }
        if (encoding != nullptr && *encoding)
        {
            fop->encoding = pdc_strdup(pdc, encoding);
            fop->mask |= PDF_FO_ENCODING;
        }
        if (optlist != nullptr && *optlist)
        {
            pdc_option_result *r =
                pdc_parse_optionlist(pdc, optlist, pdf_load_font_options, pdc_true);
            pdf_get_font_options(p, fop, r);
        }
        if (fop->encoding == nullptr || *fop->encoding == 0)
            pdc_error(pdc, 1428, "encoding", nullptr, nullptr, nullptr);
        if (fop->fontname == nullptr || *fop->fontname == 0)
            pdc_error(pdc, 1428, "fontname", nullptr, nullptr, nullptr);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_font_options(p, fop);
        pdc_rethrow(pdc);
    }
    return pdf_load_font_internal(p, &fo);
}

// A standard CJK font with a predefined CMap: 1 set up, 0 failed (recorded), -1 not such a
// request. A CMap file that cannot be parsed fails the load.
int pdf_handle_cjkfont(PDF *p, pdf_font *font, const char *name, const char *cmapname)
{
    pdc_core *pdc = p->pdc;
    fnt_cmap_info info;
    if (!fnt_get_predefined_cmap(cmapname, &info) || fnt_get_cid_metrics(name) == 0)
        return -1;
    if (!pdf_check_cmap_version(p, &info))
        return 0;
    fnt_font *ft = &font->ft;
    fnt_init_cid_font(ft, name);
    if (ft->m.charcoll != info.charcoll)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_CJK_NOT_SUPPORT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    if (!pdf_check_cmap_file(p, cmapname))
        return 0;
    ft->m.type = fnt_CIDFontType0;
    ft->enc = pdc_cid;
    ft->outenc = pdc_cid;
    ft->cmapname = pdc_strdup(pdc, cmapname);
    ft->vertical = info.vertical;
    font->opt.vertical = info.vertical;
    font->cidfont = 1;
    font->codesize = info.codesize != 0 ? 2 : 0;
    font->unicodefont = info.codesize != 0 ? 1 : 0;
    font->supplement = fnt_get_supplement(&info, p->compatibility);
    // the standard CJK fonts are never embedded
    font->opt.embedding = 0;
    pdc_logg_cond(pdc, 1, trc_font, "\tStandard CJK font \"%s\" with CMap \"%s\"\n", name, cmapname);
    return 1;
}

// An SVG file of the font name, made into a Type 3 font whose slot is the loader's result:
// 1 with *slot set, 0 failed (recorded), -1 none. Only where a document takes the font.
static const char *const svg_suffixes[] = {".svg", ".svgz", ".SVG", ".SVGZ"};

static bool svg_scope(PDF *p)
{
    int mask = pdf_state_document | pdf_state_page | pdf_state_pattern | pdf_state_template |
               pdf_state_path | pdf_state_font | pdf_state_glyph | pdf_state_glyphignore;
    return (pdf_get_state(p) & mask) != 0;
}

// Without a source of SVG fonts an SVG file is none: the search goes on.
static int no_svg_font(PDF *, const char *, pdf_font *, int, int *)
{
    return -1;
}

static const pdf_font_sources no_font_sources = {no_svg_font};

void pdf_set_font_sources(PDF *p, const pdf_font_sources *sources)
{
    pdf_set_state_service(p, p->font_state, &pdf_font_state::sources, sources);
}

const pdf_font_sources *pdf_get_font_sources(PDF *p)
{
    const pdf_font_sources *s = pdf_state_member(p->font_state, &pdf_font_state::sources);
    return s != nullptr ? s : &no_font_sources;
}

static int search_svg_font(PDF *p, pdf_font *tmp, const char *fontname, int enc, int *slot)
{
    char base[PDC_FILENAMELEN];
    if (!svg_scope(p) || !pdf_font_file_base(p, fontname, base))
        return -1;
    for (const char *suffix : svg_suffixes)
    {
        char file[PDC_FILENAMELEN];
        snprintf(file, sizeof file, "%s%s", base, suffix);
        int rc = pdf_get_font_sources(p)->svg_font(p, file, tmp, enc, slot);
        if (rc != -1)
            return rc;
    }
    return -1;
}

// Whether the file search may find a file of the font name (without a collection index).
static bool may_be_a_file(PDF *p, const char *fontname)
{
    char base[PDC_FILENAMELEN];
    size_t n = strlen(fontname);
    const char *colon = strrchr(fontname, ':');
    if (colon != nullptr)
        n = static_cast<size_t>(colon - fontname);
    if (n >= sizeof base)
        return true;
    memcpy(base, fontname, n);
    base[n] = 0;
    return pdc_fsearch_may_find(p->pdc, base);
}

// Steps of the loader after the encoding is known: 1 found, 0 failed (recorded). `name`
// is the lookup name, `fontname` the client's name that file names are made from. A font
// made from an SVG file is in the slot *svgslot, else that stays -1.
static int find_font_data(PDF *p, pdf_font *tmp, const char *fontname, const char *name, int enc,
                          int *svgslot)
{
    // Type 1 metrics named by resources (also a FontOutline resource that is a Type 1 program)
    int rc = pdf_get_type1_resource_metrics(p, tmp, fontname, name, enc);
    if (rc != -1)
        return rc;
    // an SVG file named by a FontOutline resource: the resource names it, so a file that
    // gives no font fails the load
    const char *svg = pdc_find_resource(p->pdc, pdc_FontOutline, name);
    size_t len = svg != nullptr ? strlen(svg) : 0;
    for (const char *suffix : svg_suffixes)
    {
        size_t n = strlen(suffix);
        if (len > n && strcmp(svg + len - n, suffix) == 0 && svg_scope(p))
        {
            // -1 leaves the reason recorded: no such file, or no SVG font in it
            return pdf_get_font_sources(p)->svg_font(p, svg, tmp, enc, svgslot) == 1 ? 1 : 0;
        }
    }
    // a TrueType or OpenType file named by a FontOutline resource
    rc = pdf_get_outline_resource(p, tmp, name, enc);
    if (rc != -1)
        return rc;
    // a standard font named by a FontOutline resource keeps its embedding
    const char *outline = pdc_find_resource(p->pdc, pdc_FontOutline, name);
    rc = pdf_get_metrics_core(p, tmp, name, outline, enc, pdc_false);
    if (rc != -1)
        return rc;
    rc = pdf_get_metrics_core(p, tmp, name, "", enc, pdc_true);
    if (rc != -1)
        return rc;
    // the file searches try many extensions of the name: none when no file begins with it
    if (may_be_a_file(p, fontname))
    {
        rc = pdf_search_font_file(p, tmp, fontname, name, enc);
        if (rc != -1)
            return rc;
        // Type 1 metrics found by the file search
        rc = pdf_search_type1_metrics(p, tmp, fontname, name, enc);
        if (rc != -1)
            return rc;
        rc = search_svg_font(p, tmp, fontname, enc, svgslot);
        if (rc != -1)
            return rc;
    }
    pdc_logg_cond(p->pdc, 1, trc_font, "\tMetric data file for font \"%s\" not available\n", name);
    pdc_set_errmsg(p->pdc, PDF_E_FONT_FILE_AFM_PFM, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

// Errors of the font readers and of font data: a damaged file, not a misuse.
static bool is_font_input_error(int errnum)
{
    return (errnum >= 7000 && errnum < 8000) ||
           (errnum >= PDF_E_FONT_CORRUPT_FILE && errnum < 2600 &&
            errnum != PDF_E_FONT_ENCODING_PREFIX);
}

// The client's name resolved through aliases, its "@" prefix for vertical writing taken
// off, and the names the record keeps.
static void set_font_names(PDF *p, pdf_font *tmp, pdf_font_options *fo)
{
    pdc_core *pdc = p->pdc;
    // the end of an alias chain; a cycle keeps the name
    pdc_bool cyclic = pdc_false;
    const char *alias = fnt_resolve_font_alias(pdc, fo->fontname, &cyclic);
    if (alias != fo->fontname && strcmp(alias, fo->fontname) != 0)
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tAlias font name: \"%s\"\n", alias);
        char *copy = pdc_strdup(pdc, alias);
        pdc_free(pdc, fo->fontname);
        fo->fontname = copy;
    }

    char *apiname = pdc_strdup(pdc, fo->fontname);
    pdf_init_font(p, tmp, fo);
    tmp->apiname = apiname;
    if (fo->fontname[0] == '@')
    {
        if ((fo->mask & PDF_FO_VERTICAL) && !fo->vertical)
            pdc_warning(pdc, PDF_E_FONT_OPTION_VERTICAL_IGNORED, nullptr, nullptr, nullptr,
                        nullptr);
        fo->vertical = 1;
        fo->mask |= PDF_FO_VERTICAL;
        memmove(fo->fontname, fo->fontname + 1, strlen(fo->fontname));
        tmp->opt.vertical = 1;
        tmp->opt.mask = fo->mask;
        tmp->ft.vertical = 1;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tFont apiname: \"%s\"\n\tFont name: \"%s\"\n",
                  tmp->apiname, fo->fontname);
    tmp->encodingname = pdc_strdup(pdc, fo->encoding);
}

static void push_font_prefix(PDF *p, const pdf_font_options *fo)
{
    pdc_push_errmsg(p->pdc, PDF_E_FONT_ENCODING_PREFIX,
                    pdc_errprintf(p->pdc, "%.*s", PDC_ERR_MAXSTRLEN, fo->fontname), fo->encoding,
                    nullptr, nullptr);
}

// The name fonts are looked up by (`name`, room for PDF_MAX_FONTNAME bytes and the end):
// a Multiple Master instance by the name of its master. 1, or 0 failed (recorded).
static int make_lookup_name(PDF *p, const pdf_font_options *fo, char *name)
{
    pdc_core *pdc = p->pdc;
    if (strlen(fo->fontname) > PDF_MAX_FONTNAME)
    {
        pdc_set_errmsg(pdc, 7007, "128", nullptr, nullptr, nullptr);
        return 0;
    }
    int ok = 1;
    strcpy(name, fo->fontname);
    char *mm = strstr(name, "MM_");
    if (mm != nullptr)
    {
        if (fo->embedding)
        {
            pdc_set_errmsg(pdc, PDF_E_FONT_MULTIPLE_MASTER_CANNOT, nullptr, nullptr, nullptr,
                           nullptr);
            ok = 0;
        }
        mm[2] = 0;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tVellox font name: \"%s\"\n", name);
    return ok;
}

// The font's metadata and fallback fonts: 1, or 0 failed (recorded).
static int load_font_extras(PDF *p, pdf_font *tmp, const pdf_font_options *fo)
{
    if (!pdf_load_font_metadata(p, tmp, fo))
        return 0;
    if (fo->nfallbackfontlists > 0)
    {
        if (!pdf_process_fallbackfonts(p, tmp))
            return 0;
        // the fallback fonts set their own prefix
        push_font_prefix(p, fo);
    }
    return 1;
}

// The encoding of the request into `*enc`, a standard CJK font or a predefined CMap set up
// on the way: 1, or 0 failed (recorded).
static int find_font_encoding(PDF *p, pdf_font *tmp, const pdf_font_options *fo, const char *name,
                              int *enc)
{
    pdc_core *pdc = p->pdc;
    int failed = 0;
    int codepage = 0;
    *enc = pdc_find_encoding(pdc, fo->encoding, &codepage);
    // an embedded standard CJK font must come from a font file
    bool builtin_cjk = !fo->embedding || (fo->skipembedding & PDF_SKIP_STANDARDCJK);
    if (*enc == pdc_unicode && codepage == 0 && builtin_cjk && fnt_get_cid_metrics(name) != 0)
    {
        // Unicode text through the collection's Unicode CMap for the writing direction; the
        // UTF-16 CMaps need PDF 1.5
        const char *cmapname = fnt_get_unicode_cmapname(abs(fnt_get_cid_metrics(name)),
                                                        fo->vertical, p->compatibility);
        int rc = pdf_handle_cjkfont(p, tmp, name, cmapname);
        if (rc == 1)
            *enc = pdc_cid;
        tmp->codepage = codepage;
        return rc == 1;
    }
    if (*enc == pdc_invalidenc)
    {
        int rc = -1;
        if (builtin_cjk)
            rc = pdf_handle_cjkfont(p, tmp, name, fo->encoding);
        if (rc == -1)
            rc = pdf_handle_cidfont(p, tmp, fo->encoding);
        if (rc == 0)
            failed = 1;
        else if (rc == 1)
            *enc = pdc_cid;
    }
    if (*enc == pdc_invalidenc && !failed)
        *enc = pdc_insert_encoding(pdc, fo->encoding, &codepage, pdc_false);
    tmp->codepage = codepage;
    if (*enc == pdc_invalidenc)
        return 0;
    if (*enc == pdc_cid && !tmp->cidfont && tmp->outcmapname == nullptr)
    {
        // "cid" names no CMap: only a predefined CMap or a standard CJK font makes a CID font
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    return !failed;
}

// A font not in the cache: its data found and checked against the options, ready to be
// inserted. `cjk`: a standard CJK font, which has no font data. 1, or 0 failed (recorded).
static int build_new_font(PDF *p, pdf_font *tmp, const pdf_font_options *fo, const char *name,
                          int enc, bool cjk, int *svgslot)
{
    pdc_core *pdc = p->pdc;
    if (!cjk && !pdf_check_textfont_options(p, -1, tmp))
        return 0;
    if (!cjk)
    {
        int rc = fo->internal ? pdf_get_metrics_core(p, tmp, name, "", enc, pdc_false)
                              : find_font_data(p, tmp, fo->fontname, name, enc, svgslot);
        if (rc == -1)
            pdc_set_errmsg(pdc, PDF_E_FONT_FILE_AFM_PFM, nullptr, nullptr, nullptr, nullptr);
        if (rc != 1)
            return 0;
        if (*svgslot >= 0)
            return 1;
    }
    // a fallback glyph is shown through a code of the font's own glyph range
    int room = 65535 - tmp->ft.numglyphs;
    if (tmp->nfallbackfonts > room)
    {
        if (room <= 0)
            pdc_set_errmsg(pdc, PDF_E_FONT_FALLBACK_FONTS_NOT, nullptr, nullptr, nullptr, nullptr);
        else
            pdc_set_errmsg(pdc, PDF_E_FONT_FALLBACK_FONTS_POSSIBLE,
                           pdc_errprintf(pdc, "%d", room), nullptr, nullptr, nullptr);
        return 0;
    }
    if (!tmp->opt.embedding && !cjk)
        fnt_cleanup_fontfile(&tmp->ft);
    if (tmp->opt.embedding && tmp->opt.monospace)
    {
        pdc_set_errmsg(pdc, 1430, "monospace", nullptr, nullptr, nullptr);
        return 0;
    }
    // Type 1 outline: the program that embedding or PFM metrics need
    if (!cjk && !pdf_attach_type1_outline(p, tmp, fo->fontname))
        return 0;
    if (!pdf_check_textfont_options(p, -1, tmp))
        return 0;
    return 1;
}

// The new font's last set-up and its slot; the temporary record is emptied.
static int insert_new_font(PDF *p, pdf_font *tmp, const pdf_font_options *fo, bool cjk)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 1, trc_font, "\tOutput encoding: \"%s\"\n",
                  pdf_get_encoding_name(p, tmp->ft.outenc, tmp));
    if (!cjk && tmp->ft.m.type != fnt_Type3)
        pdf_check_font_name(p, tmp, fo->fontname);
    if (!cjk)
        pdf_finish_font_setup(p, tmp);
    if (!(tmp->usage & PDF_FONT_INTERNAL) && pdf_get_state(p) != pdf_state_object &&
        p->out != nullptr)
        tmp->obj_id = pdc_alloc_id(p->out);
    pdc_logg_cond(pdc, 1, trc_font, "\tFont %d: ID=%d\n", pdf_get_free_font_slot(p), tmp->obj_id);
    int slot = pdf_insert_font(p, tmp);
    memset(tmp, 0, sizeof *tmp);
    return slot;
}

int pdf_load_font_internal(PDF *p, pdf_font_options *fo)
{
    pdc_core *pdc = p->pdc;
    if (pdf_get_state(p) == pdf_state_object)
        fo->keepfont = 1;
    if (fo->embedding)
        fo->keepnative = 0;

    pdf_font tmp;
    memset(&tmp, 0, sizeof tmp);
    bool prefixed = false;
    pdf_font_options *volatile fop = fo;
    pdf_font *volatile tmpp = &tmp;
    volatile int result = -1;
    volatile int failed = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        set_font_names(p, &tmp, fo);
        push_font_prefix(p, fo);
        prefixed = true;

        char name[PDF_MAX_FONTNAME + 1];
        int enc = pdc_invalidenc;
        if (!make_lookup_name(p, fo, name) || !load_font_extras(p, &tmp, fo) ||
            !find_font_encoding(p, &tmp, fo, name, &enc))
            failed = 1;
        if (!failed)
        {
            pdc_logg_cond(pdc, 1, trc_font, "\tInput encoding: \"%s\", codepage=%d, enc=%d\n",
                          pdf_get_encoding_name(p, enc, &tmp), tmp.codepage, enc);
            int cached = pdf_find_cached_font(p, &tmp, enc);
            if (cached == -1)
                failed = 1;
            else if (cached < p->fonts_number)
                result = cached;
        }
        bool cjk = tmp.cidfont != 0;
        if (!failed && result == -1)
        {
            int svgslot = -1;
            if (build_new_font(p, &tmp, fo, name, enc, cjk, &svgslot))
                result = svgslot >= 0 ? svgslot : insert_new_font(p, &tmp, fo, cjk);
            else
                failed = 1;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        int policy = fop->errorpolicy;
        pdf_cleanup_font_options(p, fop);
        pdf_cleanup_font(p, tmpp);
        pdc_pop_errmsg(pdc);
        // under errorpolicy=return a damaged font is a failed load, not the end of the
        // document; faults of the caller, the memory and the library still unwind
        if (policy != 0 || !is_font_input_error(pdc_get_errnum(pdc)))
            pdc_rethrow(pdc);
        return -1;
    }
    pdf_cleanup_font_options(p, fo);
    if (prefixed)
        pdc_pop_errmsg(pdc);
    if (result == -1)
    {
        tmp.usage |= PDF_FONT_INUSE;
        pdf_cleanup_font(p, &tmp);
        if (tmp.errorpolicy != 0 && failed)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
    else if (result != -1 && tmp.usage != 0)
    {
        // a cache hit: the temporary record goes
        pdf_cleanup_font(p, &tmp);
    }
    return result;
}

int pdf_load_default_font(PDF *p, const char *encoding, int errorpolicy)
{
    pdc_core *pdc = p->pdc;
    pdf_font_options fo;
    pdf_init_font_options(p, &fo);
    pdf_font_options *volatile fop = &fo;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fop->fontname = pdc_strdup(pdc, "Helvetica");
        fop->encoding = pdc_strdup(pdc, encoding);
        fop->mask |= PDF_FO_FONTNAME | PDF_FO_ENCODING;
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_font_options(p, fop);
        pdc_rethrow(pdc);
    }
    // internal: the cache answers every later request with the first default font
    fo.internal = 1;
    fo.errorpolicy = errorpolicy;
    return pdf_load_font_internal(p, &fo);
}

// ---- entries ------------------------------------------------------------------------------------

extern "C" int PDF_load_font(PDF *p, const char *fontname, int len, const char *encoding,
                             const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_load_font, "(p_%p, \"%T\", /*c*/%d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), fontname, len, len, encoding, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_load_font);
    const char *name = fontname;
    if (fontname != nullptr && (len != 0 || *fontname != 0))
        name = pdc_convert_name(p->pdc, fontname, len, PDC_CONV_TMPALLOC);
    int retval = pdf__load_font(p, name, encoding, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_load_font, retval);
}

extern "C" int PDF_findfont(PDF *p, const char *fontname, const char *encoding, int embed)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_findfont, "(p_%p, \"%s\", \"%s\", %d)\n",
                       static_cast<void *>(p), fontname, encoding, embed))
        return pdf_refused_int(p, pdf_fn_PDF_findfont);
    if (embed < 0 || embed > 1)
        pdc_error(p->pdc, 1106, "embed", pdc_errprintf(p->pdc, "%d", embed), nullptr, nullptr);
    const char *name = fontname;
    if (fontname != nullptr && *fontname)
        name = pdc_convert_name(p->pdc, fontname, 0, PDC_CONV_TMPALLOC);
    int retval = pdf__load_font(p, name, encoding,
                                embed ? "embedding errorpolicy=exception" : "errorpolicy=exception");
    return pdf_exit_int_api(p, pdf_fn_PDF_findfont, retval);
}

extern "C" void PDF_close_font(PDF *p, int font)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close_font, "(p_%p, %d)\n", static_cast<void *>(p), font))
        return;
    pdf__close_font(p, pdf_handle_arg(p, font));
    pdf_exit_api(p, pdf_fn_PDF_close_font);
}
