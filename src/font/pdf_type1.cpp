// Type 1 fonts: metrics from AFM and PFM files, the PFA or PFB program found beside them or
// through resources, and the program embedded in the three-part form with its lengths.
#include "font/pdf_font.h"

#include "api/pdf_errtab.h"
#include "fontfile/fnt_corefont.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_filename.h"
#include "options/pdc_resource.h"
#include "output/pdc_output.h"
#include "metadata/pdf_metadata.h"

// Placeholder of a font without a program file.
static const char pdf_missing_filename[] = "__missing__filename__";

// Suffixes of the file search, in the loader's order: 1 AFM, 2 PFM, 4 Type 1 program.
struct pdf_t1_suffix
{
    // Appended to the base name as it stands, dot included; the search does no case folding, so
    // both spellings are listed.
    const char *suffix;
    int kind;
};
// The order decides which file wins: pdf_t1_metrics_files stops at the first suffix that gives a
// result other than -1, so Foo.afm is taken before Foo.pfm.
static constexpr pdf_t1_suffix pdf_t1_metrics_suffixes[] = {
    {".afm", 1}, {".pfm", 2}, {".AFM", 1}, {".PFM", 2}};
// The suffix does not settle the format here. pdf_load_t1_font reads the header, so a binary
// program named Foo.pfa is still handled as PFB.
static constexpr pdf_t1_suffix pdf_t1_outline_suffixes[] = {
    {".pfa", 4}, {".pfb", 4}, {".PFA", 4}, {".PFB", 4}};

// The search name of a font name (without a ":" member part) and suffix in temporary
// memory, or null when it is unsafe; a `trusted` base (from a resource) is taken whole.
static const char *pdf_t1_candidate(PDF *p, const char *fontname, const char *suffix, bool trusted = false)
{
    pdc_core *pdc = p->pdc;
    size_t n = strlen(fontname);
    // A member part is cut at the last colon: "Foo:Bar" gives n = 3 and the candidate "Foo.afm".
    // In a trusted base a colon belongs to the path and stays.
    const char *colon = strrchr(fontname, ':');
    if (colon != nullptr && !trusted)
        n = (size_t) (colon - fontname);
    // Room for the name, the suffix and the closing zero: "Foo" with ".afm" needs 3 + 5 = 8 bytes.
    size_t len = pdc_add_size(pdc, n, strlen(suffix) + 1, "pdf_t1_candidate");
    char *name = (char *) pdc_malloc_tmp(pdc, len, "pdf_t1_candidate", nullptr, nullptr);
    memcpy(name, fontname, n);
    strcpy(name + n, suffix);
    // The check runs on the finished name, suffix included, because that is the string the file
    // search will get. A refused name is freed here, so on null the caller has nothing to release.
    if (!trusted && !pdc_name_stays_below(name))
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tFile name \"%s\" refused (outside the search path)\n", name);
        pdc_free_tmp(pdc, name);
        return nullptr;
    }
    // The caller owns the string and gives it back with pdc_free_tmp.
    return name;
}

// ---- metrics ----------------------------------------------------------------------------------

// Shared by the AFM and PFM loaders once a file was parsed.
static void pdf_t1_metrics_done(PDF *p, pdf_font *font, const char *fullname, int enc)
{
    pdc_core *pdc = p->pdc;
    // The copy is made before the old name is freed, so metricsfilename does not point to freed
    // memory while the copy is taken.
    char *copy = pdc_strdup(pdc, fullname);
    pdc_free(pdc, font->metricsfilename);
    font->metricsfilename = copy;
    font->ft.enc = enc;
    // A symbol font has no use for a guessed text encoding, so "auto" turns into the builtin
    // encoding here and overrides the value stored just before.
    if (font->ft.issymbfont && font->encodingname != nullptr && strcmp(font->encodingname, "auto") == 0)
        font->ft.enc = pdc_builtin;
}

// Callers read three results: 1 for usable metrics, 0 for a failure that ends the search, and -1
// for a file not found, after which the next candidate is tried. `final` tells
// pdc_file_notfound_status that no other candidate follows.
int pdf_get_metrics_afm(PDF *p, pdf_font *font, const char *fontname, int enc, const char *filename,
                        pdc_bool final)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    char fullname[PDC_FILENAMELEN];
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "AFM ", PDC_FILE_TEXT);
    if (fp == nullptr)
        return pdc_file_notfound_status(pdc, final);
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading AFM metric fontfile \"%s\":\n", fullname);
    // Tested after the open, so a missing file is reported as missing whatever the encoding. The
    // file is closed by hand because the parser is not reached on this path.
    if (enc == pdc_cid)
    {
        pdc_fclose(fp);
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    if (!fnt_parse_afm(ft, fp, fullname, font->opt.readkerning))
        return 0;
    // An AFM file without a usable type counts as Type 1; otherwise pdf_attach_type1_outline would
    // see no Type 1 font and would not look for its program.
    if (ft->m.type == fnt_unknownType)
        ft->m.type = fnt_Type1;
    // Without a name in the file both name fields take the requested font name, each with a copy
    // of its own, since they are freed separately.
    if (ft->name == nullptr)
    {
        ft->name = pdc_strdup(pdc, fontname);
        pdc_free(pdc, ft->m.name);
        // Cleared between the free and the copy, so an error raised by pdc_strdup does not leave a
        // pointer to freed memory for the font's cleanup.
        ft->m.name = nullptr;
        ft->m.name = pdc_strdup(pdc, fontname);
    }
    pdf_t1_metrics_done(p, font, fullname, enc);
    // The value records where the metrics came from: 1 for AFM, 2 for PFM, 0 for neither.
    // pdf_attach_type1_outline decides by it.
    font->t1metrics = 1;
    return pdf_finish_core_font(p, font);
}

// Same results as pdf_get_metrics_afm. The font name is not used, as this loader has no fallback
// for a file without a name.
int pdf_get_metrics_pfm(PDF *p, pdf_font *font, const char *, int enc, const char *filename,
                        pdc_bool required)
{
    pdc_core *pdc = p->pdc;
    char fullname[PDC_FILENAMELEN];
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "PFM ", PDC_FILE_BINARY);
    if (fp == nullptr)
        return pdc_file_notfound_status(pdc, required);
    if (enc == pdc_cid)
    {
        pdc_fclose(fp);
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading PFM metric fontfile \"%s\":\n", fullname);
    int first = 0, last = 0;
    if (!fnt_parse_pfm(&font->ft, fp, fullname, font->opt.readkerning, &first, &last))
        return 0;
    // The code range is kept because pdf_t1_adjust_encoding later computes glyph ids from it.
    font->mincode = first;
    font->maxcode = last;
    pdf_t1_metrics_done(p, font, fullname, enc);
    // This value makes pdf_attach_type1_outline load the program even for a font that is not
    // embedded, because the glyph names have to come from there.
    font->t1metrics = 2;
    return pdf_finish_core_font(p, font);
}

// The metrics files of the search: `base` (a font name or, with `trusted`, a resource's
// file name without its suffix) with the AFM and PFM suffixes.
static int pdf_t1_metrics_files(PDF *p, pdf_font *font, const char *base, const char *name, int enc,
                                bool trusted)
{
    for (const pdf_t1_suffix &s : pdf_t1_metrics_suffixes)
    {
        // Null means the name was refused; the remaining suffixes are still tried.
        const char *file = pdf_t1_candidate(p, base, s.suffix, trusted);
        if (file == nullptr)
            continue;
        int rc = s.kind == 1 ? pdf_get_metrics_afm(p, font, name, enc, file, pdc_false)
                             : pdf_get_metrics_pfm(p, font, name, enc, file, pdc_false);
        pdc_free_tmp(p->pdc, const_cast<char *>(file));
        // A file that exists but fails to load (0) ends the search too: with a damaged Foo.afm the
        // loop does not go on to Foo.pfm, and the stored error stays the one about the AFM file.
        if (rc != -1)
            return rc;
    }
    return -1;
}

// Tries the routes in the order FontAFM, FontPFM, FontOutline. The result is 1 for loaded metrics,
// 0 for a failure with its error stored, and -1 when the resources do not settle the matter and
// the caller may look elsewhere.
int pdf_get_type1_resource_metrics(PDF *p, pdf_font *font, const char *fontname, const char *name,
                                   int enc)
{
    pdc_core *pdc = p->pdc;
    // A configured metrics file is binding. It is loaded as the last candidate, and every result
    // but 1 becomes 0, so no other route hides its failure.
    const char *file = pdc_find_resource(pdc, pdc_FontAFM, name);
    if (file != nullptr)
        return pdf_get_metrics_afm(p, font, name, enc, file, pdc_true) == 1 ? 1 : 0;
    file = pdc_find_resource(pdc, pdc_FontPFM, name);
    if (file != nullptr)
        return pdf_get_metrics_pfm(p, font, name, enc, file, pdc_true) == 1 ? 1 : 0;
    // a Type 1 outline needs metrics: beside it or by the font's name; the standard fonts
    // bring their own
    file = pdc_find_resource(pdc, pdc_FontOutline, name);
    // The file test comes last because it opens the file. With PDF_T1_TESTONLY it reads the
    // header, attaches nothing and stores no message for a foreign format, so another font type
    // behind the resource simply yields -1.
    if (file == nullptr || pdf_get_core_fontname_by_style(p, font, name, pdc_true) != nullptr ||
        fnt_is_base14_fontname(name) || pdf_load_t1_font(p, font, file, PDF_T1_TESTONLY) != 1)
        return -1;
    char base[PDC_FILENAMELEN];
    // A path too long for the buffer skips the search beside the program; the search by font name
    // below still runs.
    if (strlen(file) < sizeof base)
    {
        strcpy(base, file);
        // The last dot counts as the start of a suffix if no slash follows it: "/fonts/Foo.pfb"
        // becomes "/fonts/Foo", while "/fonts.d/Foo" stays whole.
        char *dot = strrchr(base, '.');
        if (dot != nullptr && strchr(dot, '/') == nullptr)
            *dot = 0;
        // Passed as trusted because the base is a configured path, which may be absolute and would
        // not pass the check for plain font names.
        int rc = pdf_t1_metrics_files(p, font, base, name, enc, true);
        if (rc != -1)
            return rc;
    }
    // Nothing beside the program: now the font name itself is the base, and the name check applies
    // again.
    int rc = pdf_t1_metrics_files(p, font, fontname, name, enc, false);
    if (rc != -1)
        return rc;
    // The program is known to exist and to be Type 1, so missing metrics are an error here and not
    // a reason to try other font formats.
    pdc_set_errmsg(pdc, PDF_E_FONT_AFM_PFM_METRICS, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

// Search by font name without any resources; -1 means that no candidate file was found.
int pdf_search_type1_metrics(PDF *p, pdf_font *font, const char *fontname, const char *name, int enc)
{
    return pdf_t1_metrics_files(p, font, fontname, name, enc, false);
}

// ---- the program file -------------------------------------------------------------------------

// Glyph names of the program replace the code tables that PFM metrics derived from the
// character set.
static void pdf_t1_adjust_encoding(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    // Both early returns come before fnt_clear_arrays, so a font that cannot be adjusted keeps the
    // tables made from its PFM metrics.
    if (!fnt_get_type1_glyphnames(ft))
    {
        pdc_logg_cond(pdc, 2, trc_font,
                      "\tExplicit builtin encoding not found,\n\t\tadjusting of input encoding not possible\n");
        return;
    }
    // The count starts at 1 for glyph 0. With 200 named codes n is 201, and the metrics must hold
    // at least 201 glyphs for the new assignment to fit.
    int n = 1;
    for (int c = 1; c < 256; ++c)
        if (ft->code2glyphname[c] != nullptr && strcmp(ft->code2glyphname[c], ".notdef") != 0)
            ++n;
    if (n > ft->numglyphs)
    {
        pdc_logg_cond(pdc, 2, trc_font,
                      "\tMore font codes (%d) than in PFM defined (%d),\n\t\tadjusting of input encoding not possible\n",
                      n, ft->numglyphs);
        return;
    }
    pdc_logg_cond(pdc, 2, trc_font, "\tAdjusting of input encoding with font glyph names\n");
    // The width table is not in this list. Widths stay as the PFM file gave them, so the glyph ids
    // given below must follow the same numbering.
    fnt_clear_arrays(ft, FNT_GID2UNICODE | FNT_UNICODE2GID | FNT_INTERVALS | FNT_GLYPHNAMES |
                             FNT_GID2CODE | FNT_CODE2GID);
    ft->numnonpuaunis = 0;
    fnt_set__notdef(ft);
    int first = font->mincode, last = font->maxcode;
    for (int c = first; c <= last && c < 256; ++c)
    {
        // Glyph 0 is kept for ".notdef" when the range starts above 0: with first = 32, code 65
        // becomes glyph 34. With first = 0 the code is the glyph id, and code 0 is passed over by
        // the next test.
        int g = first > 0 ? c - first + 1 : c - first;
        if (g <= 0 || g >= ft->numglyphs)
            continue;
        const char *name = ft->code2glyphname[c];
        if (name == nullptr || strcmp(name, ".notdef") == 0)
            continue;
        // The string is shared with code2glyphname, not copied.
        ft->glyphnames[g] = const_cast<char *>(name);
        int u = pdc_glyphname2utf32(pdc, name);
        // In the builtin encoding a name without a Unicode value, or with one in the Private Use
        // Area, gets a second chance through the table of alternatives. The first value stays if
        // there is none.
        if (ft->enc == pdc_builtin && (u <= 0 || fnt_is_pua(u)))
        {
            int alt = pdc_get_alter_unicode(pdc, u, name);
            if (alt > 0)
                u = alt;
        }
        // The value handed back is the one logged below; it may differ from the one passed in.
        u = fnt_add_glyph_unicode(ft, g, u);
        ft->code2gid[c] = (pdc_ushort) g;
        ft->gid2code[g] = (pdc_byte) c;
        pdc_logg_cond(pdc, 3, trc_font, "\t\t\tGID%4d: code%4d  U+%04X  width%4d  \"%s\"\n", g, c, u,
                      ft->gid2width != nullptr ? ft->gid2width[g] : 0, name);
    }
    // pdf_finish_core_font already ran at the end of pdf_get_metrics_pfm. The flags are cleared so
    // that the second run works from the new glyph names and not on top of the old result.
    ft->m.flags = 0;
    pdf_finish_core_font(p, font);
}

// Returns 1 when the program is attached (or, with PDF_T1_TESTONLY, recognised), 0 on failure, and
// -1 when the file is missing and PDF_T1_FINAL is not set, so that a search can go on. PDF_T1_PFM
// adds the step that takes glyph names from the program.
int pdf_load_t1_font(PDF *p, pdf_font *font, const char *filename, int flags)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    // nothing can be read without a file
    if (strcmp(filename, pdf_missing_filename) == 0)
        return (flags & PDF_T1_FINAL) ? 0 : -1;
    char fullname[PDC_FILENAMELEN];
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "PostScript Type1 ", PDC_FILE_BINARY);
    if (fp == nullptr)
        return pdc_file_notfound_status(pdc, (flags & PDF_T1_FINAL) != 0);
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading PostScript Type1 fontfile \"%s\":\n", fullname);
    // Zeroed first because the number of bytes read is not looked at: a file shorter than 12 bytes
    // is then tested against zeros and not against stack contents.
    pdc_byte header[12];
    memset(header, 0, sizeof header);
    (void) pdc_fread(header, 1, sizeof header, fp);
    int kind = fnt_test_type1_file(pdc, header);
    if (kind == 0)
    {
        pdc_fclose(fp);
        // A test leaves no message behind, since its caller treats a foreign format as a normal
        // answer.
        if (!(flags & PDF_T1_TESTONLY))
            pdc_set_errmsg(pdc, PDF_E_FONT_NOT_POSTSCRIPT_TYPE1, fullname, nullptr, nullptr, nullptr);
        return 0;
    }
    const char *format = kind == FNT_KIND_PFB ? "PFB" : "PFA";
    pdc_logg_cond(pdc, 1, trc_font, "\tPostScript Type1 font of format \"%s\" detected\n", format);
    if (flags & PDF_T1_TESTONLY)
    {
        pdc_fclose(fp);
        return 1;
    }
    // a program attached before (a second candidate) gives way
    fnt_cleanup_fontfile(ft);
    // The header test consumed the first 12 bytes, and the program has to be attached from its
    // start.
    pdc_fseek(fp, 0, 0);
    fnt_attach_fontfile(ft, kind, fp);
    // A string constant, so nothing has to be freed. pdf_make_t1_src and pdf_is_embedded_type1
    // compare this text to pick the conversion.
    ft->outlineformat = format;
    char *copy = pdc_strdup(pdc, fullname);
    pdc_free(pdc, ft->filename);
    ft->filename = copy;
    // With PFM metrics the program is needed for its glyph names at least. If the font is not
    // embedded it has served its purpose after that and is dropped again.
    if (flags & PDF_T1_PFM)
    {
        pdf_t1_adjust_encoding(p, font);
        if (!font->opt.embedding)
            fnt_cleanup_fontfile(ft);
    }
    return 1;
}

static void pdf_check_t1_program(PDF *p, pdf_font *font);

// Decides whether a program is needed, finds it and tests it. Returns 1 when the font can be used,
// possibly with embedding switched off, and 0 when the load must fail. The metrics must have been
// loaded before, since the type and t1metrics steer every choice here.
int pdf_attach_type1_outline(PDF *p, pdf_font *font, const char *fontname)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    bool type1 = ft->m.type == fnt_Type1 || ft->m.type == fnt_MMType1;
    bool pfm = font->t1metrics == 2;
    // A font that is not embedded normally needs no program, and one already attached is dropped.
    // The exception goes on to the search below.
    if (!font->opt.embedding)
    {
        // PFM metrics name no glyphs: the program's encoding supplies them
        if (!(pfm && ft->img == nullptr && type1))
        {
            fnt_cleanup_fontfile(ft);
            return 1;
        }
    }
    else if (ft->img != nullptr || !type1)
    {
        // The program came with the font, so no search is needed, but it still has to pass the
        // trial read.
        if (ft->img != nullptr && type1)
            pdf_check_t1_program(p, font);
        return 1;
    }

    // Stays -1 when every candidate is missing or refused, which is handled differently from a
    // file that was found and failed (0).
    int rc = -1;
    // A configured program is the only candidate: PDF_T1_FINAL turns a missing file into 0, and
    // the suffix search is not tried.
    const char *outline = pdc_find_resource(pdc, pdc_FontOutline, fontname);
    if (outline != nullptr)
        rc = pdf_load_t1_font(p, font, outline, PDF_T1_FINAL | (pfm ? PDF_T1_PFM : 0));
    else
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tSearching for font outline data file:\n");
        for (const pdf_t1_suffix &s : pdf_t1_outline_suffixes)
        {
            const char *file = pdf_t1_candidate(p, fontname, s.suffix);
            if (file == nullptr)
                continue;
            rc = pdf_load_t1_font(p, font, file, pfm ? PDF_T1_PFM : 0);
            pdc_free_tmp(pdc, const_cast<char *>(file));
            if (rc != -1)
                break;
        }
    }
    if (rc == 1)
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tFont outline data file \"%s\" available\n", ft->filename);
        if (font->opt.embedding)
            pdf_check_t1_program(p, font);
        // With t1metrics at 0 neither the AFM nor the PFM loader supplied the metrics. Under these
        // standards that is an error even though the program was found.
        if (font->t1metrics == 0 && (p->pdfa != 0 || p->pdfx != 0 || p->pdfua == 1))
            pdc_error(pdc, PDF_E_PDFA_FONT_OUTLINE_FILE, nullptr, nullptr, nullptr, nullptr);
        return 1;
    }
    // With this option a program that cannot be had is no failure: embedding is switched off and
    // the font goes on with its metrics alone.
    bool metricsonly = (font->opt.skipembedding & PDF_SKIP_METRICSONLY) != 0;
    if (rc == 0)
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tOutline data file for font \"%s\" not found\n", fontname);
        // A font that was not to be embedded gets here through its PFM metrics. For it the option
        // changes nothing, and the failed program fails the load.
        if (!metricsonly || !font->opt.embedding)
            return 0;
        font->opt.embedding = 0;
        return 1;
    }
    // No candidate existed. Without embedding that is acceptable: the font keeps the tables its
    // PFM metrics gave it.
    if (metricsonly || !font->opt.embedding)
    {
        font->opt.embedding = 0;
        return 1;
    }
    pdc_set_errmsg(pdc, PDF_E_FONT_CANNOT_EMBEDDED_PFA, nullptr, nullptr, nullptr, nullptr);
    pdc_logg_cond(pdc, 1, trc_font, "\tOutline data file for font \"%s\" not found\n", fontname);
    return 0;
}

// ---- embedding --------------------------------------------------------------------------------

struct pdf_t1src
{
    PDF *p;
    pdf_font *font;
    // Bytes delivered for each of the three parts. They are complete once the source has run to
    // its end and outlive pdf_t1src_terminate, because pdf_put_t1_lengths writes them afterwards.
    pdc_uint32 length[3];
    int slot, lasttype; // the part the last segment went to, and its type
    // Pointers into the font's file image, which must stay attached while the source is in use.
    const pdc_byte *start, *end, *pos;
    pdc_byte *buf; // the converted PFA program (temporary memory)
};

// Frees the context and raises 2500 for the font's file.
static void pdf_t1src_corrupt(pdf_t1src *t1)
{
    PDF *p = t1->p;
    pdc_core *pdc = p->pdc;
    const char *type = t1->font->ft.outlineformat;
    const char *name = pdc_errprintf(pdc, "%s", t1->font->ft.filename != nullptr ? t1->font->ft.filename : "");
    // Released before pdc_error, which may leave through the error handler and not come back. The
    // null below keeps pdf_t1src_terminate from freeing the buffer a second time.
    if (t1->buf != nullptr)
        pdc_free_tmp(pdc, t1->buf);
    t1->buf = nullptr;
    pdc_error(pdc, PDF_E_FONT_CORRUPT_FILE, type, name, nullptr, nullptr);
}

static void pdf_t1src_init(pdc_output *, pdf_data_source *src)
{
    pdf_t1src *t1 = static_cast<pdf_t1src *>(src->private_data);
    t1->start = t1->font->ft.img;
    t1->end = t1->start + t1->font->ft.filelen;
    t1->pos = t1->start;
    // The lengths are sums, so each run has to start them from zero.
    t1->length[0] = t1->length[1] = t1->length[2] = 0;
    t1->slot = -1;
    t1->lasttype = 0;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

// Delivers one PFB segment a call: a 0x80 byte, a type byte, four length bytes and the data.
// Returns 0 at the end of the program or after an error.
static int PFB_data_fill(pdc_output *, pdf_data_source *src)
{
    pdf_t1src *t1 = static_cast<pdf_t1src *>(src->private_data);
    pdc_core *pdc = t1->p->pdc;
    // A missing end marker is accepted once the third part has begun. If the data stops earlier,
    // the next test finds fewer than two bytes and reports a corrupt file.
    if (t1->pos == t1->end && t1->slot == 2)
        return 0; // the trailer was the last segment
    if (t1->end - t1->pos < 2 || t1->pos[0] != 0x80)
    {
        pdf_t1src_corrupt(t1);
        return 0;
    }
    int type = t1->pos[1];
    t1->pos += 2;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\treading segment of type x%02X", type);
    if (type == 3)
    {
        pdc_logg_cond(pdc, 5, trc_font, " (EOF)\n");
        t1->pos = t1->end;
        return 0;
    }
    if ((type != 1 && type != 2) || t1->end - t1->pos < 4)
    {
        pdf_t1src_corrupt(t1);
        return 0;
    }
    // The length is stored with its lowest byte first: 10 27 00 00 gives 0x2710, or 10000 bytes.
    // Each byte is widened before the shift, so a high top byte does not run into a sign bit.
    pdc_uint32 len = (pdc_uint32) t1->pos[0] | ((pdc_uint32) t1->pos[1] << 8) |
                     ((pdc_uint32) t1->pos[2] << 16) | ((pdc_uint32) t1->pos[3] << 24);
    t1->pos += 4;
    pdc_logg_cond(pdc, 5, trc_font, " and length x%04X", len);
    // checked before anything is taken: a length may promise more than the file holds
    if ((size_t) len > (size_t) (t1->end - t1->pos))
    {
        pdc_logg_cond(pdc, 5, trc_font, " unsuccessful\n");
        pdf_t1src_corrupt(t1);
        return 0;
    }
    // consecutive segments of one type make one part: clear text, binary, trailer
    int slot = t1->slot < 0 ? 0 : type == t1->lasttype ? t1->slot : t1->slot + 1;
    // Segments of the types 1, 2, 2, 1 go to the slots 0, 1, 1, 2. One more change of type would
    // give 3, for which `length` has no entry.
    if (slot > 2)
    {
        // what follows the trailer is no part of the program
        pdc_logg_cond(pdc, 5, trc_font, " (beyond the trailer)\n");
        t1->pos = t1->end;
        return 0;
    }
    pdc_logg_cond(pdc, 5, trc_font, " successful\n");
    // the segment goes out from the file image in place
    src->next_byte = const_cast<pdc_byte *>(t1->pos);
    src->bytes_available = len;
    t1->slot = slot;
    t1->lasttype = type;
    // Added, not assigned, because a part may be split over several segments.
    t1->length[slot] += len;
    t1->pos += len;
    return 1;
}

static int pdf_hexvalue(int c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Converts the whole program in the first call and hands it out in one piece; the second call
// finds `pos` at the end and returns 0.
static int PFA_data_fill(pdc_output *, pdf_data_source *src)
{
    pdf_t1src *t1 = static_cast<pdf_t1src *>(src->private_data);
    pdc_core *pdc = t1->p->pdc;
    if (t1->pos >= t1->end)
        return 0;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tread PFA data\n");
    // The output cannot outgrow the input: a clear text byte gives at most one byte, two
    // hexadecimal digits give one, and binary data is copied one to one.
    size_t cap = (size_t) (t1->end - t1->start);
    if (t1->buf == nullptr)
        t1->buf = (pdc_byte *) pdc_malloc_tmp(pdc, cap + 1, "PFA_data_fill", nullptr, nullptr);
    pdc_byte *out = t1->buf;
    size_t n = 0;
    const pdc_byte *s = t1->pos, *end = t1->end;
    static const char eexec[] = "currentfile eexec";
    const size_t elen = sizeof eexec - 1;

    // clear text with normalised line ends, up to the line that ends in "currentfile eexec"
    bool found = false;
    while (s < end && !found)
    {
        int c = *s++;
        // CR and CR LF both become a single LF, so the comparison below has one line end to deal
        // with, and length[0] counts the converted text.
        if (c == '\r')
        {
            if (s < end && *s == '\n')
                ++s;
            c = '\n';
        }
        out[n++] = (pdc_byte) c;
        // Tested at each line end against the 17 bytes before it. `n > elen` keeps the start
        // inside the buffer: with n = 18 the comparison begins at out[0].
        if (c == '\n' && n > elen && memcmp(out + n - 1 - elen, eexec, elen) == 0)
            found = true;
    }
    if (!found)
    {
        pdf_t1src_corrupt(t1);
        return 0;
    }
    t1->length[0] = (pdc_uint32) n;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tend of ascii portion reached (length=%u)\n", t1->length[0]);

    // hexadecimal lines up to the first line of at least 16 zeros
    const pdc_byte *binary = s;
    size_t decoded = 0;
    // Holds the first digit of a pair, also across line ends: a line that ends in "4" and a next
    // line that starts with "1" give the byte 0x41.
    int pending = -1;
    bool zeros = false;
    while (s < end && !zeros)
    {
        const pdc_byte *line = s;
        size_t digits = 0, nulls = 0;
        bool bad = false;
        while (s < end && *s != '\n' && *s != '\r')
        {
            int c = *s;
            if (pdf_hexvalue(c) >= 0)
            {
                ++digits;
                if (c == '0')
                    ++nulls;
            }
            else if (c != ' ' && c != '\t')
                bad = true;
            ++s;
        }
        const pdc_byte *lineend = s;
        if (s < end && *s == '\r')
            ++s;
        if (s < end && *s == '\n')
            ++s;
        // Any character besides hexadecimal digits, blanks and tabs means this is not hexadecimal
        // text. After decoded data that is damage; at the very start the whole part is taken to be
        // binary.
        if (bad)
        {
            if (decoded > 0 || pending >= 0)
            {
                pdf_t1src_corrupt(t1);
                return 0;
            }
            // the encrypted part is binary: taken as it stands up to the run of zeros
            pdc_warning(pdc, PDF_E_FONT_CORRUPT_PFA_DATA, nullptr, nullptr, nullptr, nullptr);
            const pdc_byte *z = binary;
            size_t run = 0;
            for (; z < end; ++z)
            {
                run = *z == '0' ? run + 1 : 0;
                if (run == 16)
                    break;
            }
            // `z` stands on the 16th zero, so the run began 15 bytes earlier: zeros at offsets
            // 1000 to 1015 give a stop at 1000. Without such a run everything up to the end is
            // copied.
            const pdc_byte *stop = z < end ? z - 15 : end;
            memcpy(out + n, binary, (size_t) (stop - binary));
            n += (size_t) (stop - binary);
            decoded = (size_t) (stop - binary);
            s = stop;
            break;
        }
        // A shorter line of zeros may well be encrypted data and is decoded as such. `s` goes back
        // to the line's start so that the logged length of the rest includes it.
        if (digits >= 16 && nulls == digits)
        {
            zeros = true;
            s = line;
            break;
        }
        for (const pdc_byte *q = line; q < lineend; ++q)
        {
            int v = pdf_hexvalue(*q);
            if (v < 0)
                continue;
            // The first digit of a pair waits in `pending`; with pending = 4 and v = 1 the byte is
            // 65.
            if (pending < 0)
                pending = v;
            else
            {
                out[n++] = (pdc_byte) (pending * 16 + v);
                ++decoded;
                pending = -1;
            }
        }
    }
    t1->length[1] = (pdc_uint32) decoded;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tend of encrypted portion reached (length=%u)\n", t1->length[1]);
    // the trailer (zeros and cleartomark) is not embedded
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tend of zeros portion reached (length=%u)\n",
                  (unsigned) (end - s));
    t1->length[2] = 0;
    // Marks the program as consumed, so the next call ends the source.
    t1->pos = end;
    src->next_byte = out;
    src->bytes_available = n;
    return 1;
}

// Frees the converted program but not the context, whose lengths are still to be written.
static void pdf_t1src_terminate(pdc_output *, pdf_data_source *src)
{
    pdf_t1src *t1 = static_cast<pdf_t1src *>(src->private_data);
    if (t1->buf != nullptr)
        pdc_free_tmp(t1->p->pdc, t1->buf);
    t1->buf = nullptr;
}

// For a format other than PFA and PFB `src` is left untouched. Callers clear it beforehand and can
// tell by the null `fill`.
void pdf_make_t1_src(PDF *p, pdf_font *font, pdf_data_source *src)
{
    const char *format = font->ft.outlineformat;
    pdf_source_fill_fp fill = nullptr;
    if (format != nullptr && strcmp(format, "PFB") == 0)
        fill = PFB_data_fill;
    else if (format != nullptr && strcmp(format, "PFA") == 0)
        fill = PFA_data_fill;
    else
        return;
    pdf_t1src *t1 = (pdf_t1src *) pdc_calloc_tmp(p->pdc, sizeof *t1, "pdf_make_t1_src", nullptr, nullptr);
    t1->p = p;
    t1->font = font;
    pdf_init_data_source(src, pdf_t1src_init, fill, pdf_t1src_terminate, nullptr, 0, t1, 0);
}

// Reads the program as embedding will, so that a damaged one fails the load, not the end of
// the document. Raises 2500.
static void pdf_check_t1_program(PDF *p, pdf_font *font)
{
    pdf_data_source src;
    memset(&src, 0, sizeof src);
    pdf_make_t1_src(p, font, &src);
    if (src.fill == nullptr)
        return;
    // The output may be null here because the callbacks of this source ignore that argument.
    src.init(nullptr, &src);
    // The data is thrown away; what counts is that a damaged program raises its error inside
    // `fill`.
    while (src.fill(nullptr, &src))
        ;
    src.terminate(nullptr, &src);
    // No lengths are written after a trial read, so the context is freed here and not in
    // pdf_put_t1_lengths.
    pdc_free_tmp(p->pdc, src.private_data);
}

// Must follow the copying of the stream, as the lengths are sums that are final only then. It also
// frees the context, so it can be called once for a source.
void pdf_put_t1_lengths(PDF *p, pdf_data_source *src, int id1, int id2, int id3)
{
    pdc_output *out = p->out;
    pdf_t1src *t1 = static_cast<pdf_t1src *>(src->private_data);
    const int ids[3] = {id1, id2, id3};
    for (int i = 0; i < 3; ++i)
    {
        pdc_begin_obj(out, ids[i]);
        pdc_printf(out, "%ld\n", (long) t1->length[i]);
        pdc_end_obj(out);
    }
    pdc_free_tmp(p->pdc, t1);
    src->private_data = nullptr;
}

// pdf_put_type1_program needs what is tested here: an attached image in one of the two formats for
// which pdf_make_t1_src sets up a source.
pdc_bool pdf_is_embedded_type1(const pdf_font *font)
{
    const char *format = font->ft.outlineformat;
    return font->opt.embedding && font->ft.img != nullptr && format != nullptr &&
           (strcmp(format, "PFA") == 0 || strcmp(format, "PFB") == 0);
}

void pdf_put_type1_program(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    pdf_data_source src;
    memset(&src, 0, sizeof src);
    pdf_make_t1_src(p, font, &src);
    // Comes before the stream dictionary is opened, because the metadata is referred to as an
    // object of its own.
    int metadata = pdf_write_font_metadata(p, font);
    // The dictionary precedes the data, whose part lengths are not yet known. It therefore refers
    // to three objects that are written after the stream.
    int len1 = pdc_alloc_id(out), len2 = pdc_alloc_id(out), len3 = pdc_alloc_id(out);
    pdc_logg_cond(p->pdc, 2, trc_font, "\t\tFontFile stream\n");
    // the program goes out as it stands: never compressed
    pdc_begin_stream_dict(out, id, 0, PDC_STREAM_ENCRYPT);
    pdc_objref(out, "/Length1", len1);
    pdc_objref(out, "/Length2", len2);
    pdc_objref(out, "/Length3", len3);
    pdf_write_metadata_ref(p, metadata);
    pdf_copy_stream(out, &src);
    pdf_put_t1_lengths(p, &src, len1, len2, len3);
}
