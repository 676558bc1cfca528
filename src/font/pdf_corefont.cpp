// Standard fonts from built-in metrics (with the style mapping of "Helvetica,Bold" and the
// fontstyle option) and the encoding set-up that makes a loaded font usable for text.
#include "font/pdf_font.h"

#include "api/pdf_errtab.h"
#include "fontfile/fnt_corefont.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"

// Maps a font name to a standard font, fills the font record's glyph tables from built-in metrics
// and settles the encoding its text is written in. pdf_get_metrics_core picks the style variant,
// loads the metrics, builds the Unicode, name and code tables and hands over to
// pdf_finish_core_font, which for 8-bit encodings goes on to pdf_optimize_output_encoding. They
// share font->ft, where enc is the encoding asked for and outenc the one chosen for output.
// pdf_finish_font_setup reads both, as does the glyph lookup it relies on, so it has to run after
// they are set.
static constexpr pdc_keyword_entry pdf_courier_keylist[] = {
    {"Courier", 0}, {"Courier-Bold", 1}, {"Courier-Oblique", 2}, {"Courier-BoldOblique", 3},
    {nullptr, 0}};
static constexpr pdc_keyword_entry pdf_helvetica_keylist[] = {
    {"Helvetica", 0}, {"Helvetica-Bold", 1}, {"Helvetica-Oblique", 2},
    {"Helvetica-BoldOblique", 3}, {nullptr, 0}};
// The number is a sum: 1 for bold plus 2 for italic or oblique, so 3 is both.
static constexpr pdc_keyword_entry pdf_times_keylist[] = {
    {"Times-Roman", 0}, {"Times-Bold", 1}, {"Times-Italic", 2}, {"Times-BoldItalic", 3},
    {nullptr, 0}};

// Trims blanks in place; returns the start.
static char *trim(char *s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        s[--n] = 0;
    return s;
}

// Returns the full name of the style variant, or null when the name is to be used as it stands. A
// nonzero fontstyle option takes precedence: the comma part is parsed only when the option is 0.
// "Helvetica,Bold" is cut to "Helvetica" with style 1 and yields "Helvetica-Bold"; with fontstyle
// 2 the same name keeps its comma, matches no family and yields null.
const char *pdf_get_core_fontname_by_style(PDF *, pdf_font *font, const char *name,
                                           pdc_bool allowtimes)
{
    int style = font->opt.fontstyle;
    char base[129];
    // The longest name accepted has 128 characters, which leaves room for the terminator.
    if (name == nullptr || strlen(name) >= sizeof base)
        return nullptr;
    strcpy(base, name);
    const char *timesdefault = allowtimes && strcmp(name, "Times") == 0 ? "Times-Roman" : nullptr;
    if (style == 0)
    {
        char *comma = strchr(base, ',');
        if (comma == nullptr)
            return timesdefault;
        *comma = 0;
        char *part = comma + 1;
        while (part != nullptr)
        {
            char *next = strchr(part, ',');
            if (next != nullptr)
                *next++ = 0;
            // Words add up, so ",Bold,Italic" gives 1 + 2 = 3. Unknown words add nothing.
            char *word = trim(part);
            int weight = fnt_weightname2weight(word);
            if (weight >= 501)
                style += 1;
            else if (strcasecmp(word, "Italic") == 0 || strcasecmp(word, "Oblique") == 0)
                style += 2;
            part = next;
        }
        if (style == 0)
            return timesdefault;
    }
    // The option or the sum of the words may lie outside the four variants of the key lists.
    if (style < 0 || style > 3)
        return nullptr;
    if (strcmp(base, "Courier") == 0)
        return pdc_get_keyword(style, pdf_courier_keylist);
    if (strcmp(base, "Helvetica") == 0)
        return pdc_get_keyword(style, pdf_helvetica_keylist);
    if (strcmp(base, "Times-Roman") == 0 || (allowtimes && strcmp(base, "Times") == 0))
        return pdc_get_keyword(style, pdf_times_keylist);
    return nullptr;
}

// Returns -1 when the name cannot be served from the built-in metrics, so nothing is recorded
// here, 0 with the error recorded when an option or the encoding does not fit, and otherwise the
// result of pdf_finish_core_font. The mapped name and the cleared fontstyle stay in the font even
// on -1.
int pdf_get_metrics_core(PDF *p, pdf_font *font, const char *name, const char *filename, int enc,
                         pdc_bool allowtimes)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    const char *mapped = pdf_get_core_fontname_by_style(p, font, name, allowtimes);
    if (mapped != nullptr)
    {
        // The style is now part of the name and must not count a second time.
        font->opt.fontstyle = 0;
        name = mapped;
        if (font->apiname != nullptr)
        {
            pdc_free(pdc, font->apiname);
            // Cleared before the copy, so that no freed pointer stays in the font if the
            // allocation raises.
            font->apiname = nullptr;
            font->apiname = pdc_strdup(pdc, mapped);
        }
    }

    bool latincore = (font->opt.skipembedding & PDF_SKIP_LATINCORE) != 0;
    // Embedding needs a font file; without one the metrics alone do not do, unless the option
    // exempts these fonts from embedding.
    if (font->opt.embedding && !latincore && filename == nullptr)
        return -1;
    if (!fnt_get_core_metrics(ft, name, font->opt.readkerning))
        return -1;
    if (filename == nullptr || latincore)
        font->opt.embedding = 0;
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading metrics data for core font \"%s\":\n", name);

    if (font->opt.monospace)
    {
        pdc_set_errmsg(pdc, 1430, "monospace", nullptr, nullptr, nullptr);
        return 0;
    }
    if (enc == pdc_cid)
    {
        pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    ft->enc = enc;
    // A symbol font with "auto" uses its own codes, while a text font asked for its builtin
    // encoding gets the standard one.
    if (ft->issymbfont && font->encodingname != nullptr && strcmp(font->encodingname, "auto") == 0)
        ft->enc = pdc_builtin;
    else if (!ft->issymbfont && enc == pdc_builtin)
        ft->enc = pdc_stdenc;

    int mask = FNT_UNICODE2GID | FNT_INTERVALS | FNT_GLYPHNAMES | FNT_CODE2GID;
    // Codes that came with the metrics are kept, since the loop below inverts them into code2gid.
    if (ft->gid2code == nullptr)
        mask |= FNT_GID2CODE;
    fnt_alloc_arrays(ft, mask);
    fnt_set__notdef(ft);

    bool zadb = strcmp(name, "ZapfDingbats") == 0;
    bool courier = strstr(name, "Courier") != nullptr;
    // Glyph 0 is .notdef and gets neither an interval nor a code.
    for (int g = 1; g < ft->numglyphs; ++g)
    {
        int u = ft->gid2unicode[g];
        // Courier values are cut to 16 bits before the test for zero: 0x10041 counts as U+0041.
        if (courier)
            u &= 0xFFFF;
        if (u == 0)
            continue;
        ++ft->numnonpuaunis;
        fnt_add_unicode_interval(ft, u, static_cast<pdc_ushort>(g), pdc_true);
        const char *gname = zadb      ? pdc_uni2zadb(u & 0xFFFF)
                            : courier ? pdc_get_courier_glyphname(g)
                                      : pdc_unicode2glyphname(pdc, u);
        ft->glyphnames[g] = const_cast<char *>(gname);
        if (ft->gid2code != nullptr && ft->gid2code[g] != 0)
            ft->code2gid[ft->gid2code[g]] = static_cast<pdc_ushort>(g);
    }
    return pdf_finish_core_font(p, font);
}

int pdf_finish_core_font(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    fnt_check_unicode_intervals(ft);
    fnt_sort_kernpairs(ft);
    font->numusableglyphs = ft->numglyphs;

    // Text fonts with a negative encoding other than builtin have no fixed codes: the tables are
    // emptied and nextcode starts at 0. As nextcode is then not -1, pdf_unicode2gid does not
    // reject glyphs for lacking a code.
    if (ft->enc < 0 && ft->enc != pdc_builtin && !ft->issymbfont)
    {
        fnt_clear_arrays(ft, FNT_GID2CODE | FNT_CODE2GID);
        font->nextcode = 0;
        ft->outenc = pdc_custom;
    }
    else if (ft->enc < 0)
    {
        ft->outenc = ft->m.type == fnt_Type3 ? pdc_custom : pdc_builtin;
        // One-byte codes reach at most 256 glyphs.
        if (font->numusableglyphs > 256)
            font->numusableglyphs = 256;
    }
    else
    {
        fnt_clear_arrays(ft, FNT_GUNIS | FNT_GID2CODE | FNT_CODE2GID);
        // With a result of 0, n is 1 and the font is refused; n from 2 to 4 loads with a warning.
        int n = fnt_create_encoding(ft) + 1;
        font->numusableglyphs = n;
        if (n < 2)
        {
            pdc_set_errmsg(pdc, PDF_E_FONT_NOT_SUPPORT_ENCODING, nullptr, nullptr, nullptr, nullptr);
            return 0;
        }
        if (n < 5)
            pdc_warning(pdc, PDF_E_FONT_ENCODING_NOT_APPROPRIATE, pdc_errprintf(pdc, "%d", n),
                        nullptr, nullptr, nullptr);
        fnt_trim_glyph_unicodes(ft);
        // The check at the start saw the glyph values before the trim, so it is repeated.
        fnt_check_unicode_intervals(ft);
        pdf_optimize_output_encoding(p, font);
    }
    pdc_logg_cond(pdc, 2, trc_font,
                  "\t\t%d of %d glyphs are mapped to non-PUA Unicode\n\t\t%d of %d glyphs are usable\n",
                  ft->numnonpuaunis, ft->numglyphs, font->numusableglyphs, ft->numglyphs);
    return pdf_set_font_properties(p, font);
}

// The shared PDFDocEncoding dictionary names glyphs by the encoding's own names: a font
// that names one of its coded glyphs otherwise would show another glyph for that code. A
// standard font that is not embedded is drawn from the reader's own copy, which has them all.
static bool has_pdfdoc_names(PDF *p, const pdf_font *font)
{
    const fnt_font *ft = &font->ft;
    if ((ft->isstdfont && !font->opt.embedding) || ft->glyphnames == nullptr ||
        ft->code2gid == nullptr)
        return true;
    // The names must be set before ev->chars is compared below.
    pdc_set_encoding_glyphnames(p->pdc, pdc_pdfdoc);
    const pdc_encoding_vector *ev = pdc_get_encoding_vector(p->pdc, pdc_pdfdoc);
    for (int c = 1; c < 256; ++c)
    {
        pdc_ushort gid = ft->code2gid[c];
        // Codes without a glyph or without a glyph name have nothing to conflict with and are
        // passed over.
        const char *name = gid != 0 && gid < ft->numglyphs ? ft->glyphnames[gid] : nullptr;
        if (name != nullptr && (ev->chars[c] == nullptr || strcmp(name, ev->chars[c]) != 0))
            return false;
    }
    return true;
}

// Tries to express an 8-bit encoding in WinAnsi, with codemap translating the font's codes to
// WinAnsi codes. One character that does not fit gives up the whole map, and the output becomes
// PDFDocEncoding or a custom encoding.
void pdf_optimize_output_encoding(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    pdf_drop_lean_tables(font); // the text output's code tables follow the output encoding
    int enc = ft->enc;
    if (enc < 2 || enc == pdc_macexpert)
    {
        ft->outenc = enc;
        font->outenc_isbase = enc == pdc_macexpert ? 0 : 1;
        return;
    }
    // A map the font owns is reused, so a repeated call does not leak it; a borrowed one is
    // replaced and not written to.
    if ((font->owned & PDF_OWN_CODEMAP) && font->codemap != nullptr)
        memset(font->codemap, 0, 256);
    else
    {
        font->codemap = static_cast<pdc_byte *>(pdc_calloc(pdc, 256, "pdf_optimize_output_encoding"));
        font->owned |= PDF_OWN_CODEMAP;
    }
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    pdc_encoding_vector *winansi = pdc_get_encoding_vector(pdc, pdc_winansi);
    bool ok = true;
    for (int c = 1; c < 256 && ok; ++c)
    {
        int u;
        if (ev != nullptr)
            u = ev->codes[c];
        else
            u = ft->gid2unicode[ft->code2gid[c]];
        // Empty codes and the control range keep 0 in the map and do not rule out WinAnsi.
        if ((u & 0xFFFF) == 0 || (u >= 0x7F && u <= 0x9F))
            continue;
        // The euro sign U+20AC gets code 128, whereas Greek alpha U+03B1 has no WinAnsi code and
        // ends the attempt. A glyph that lands on 65 must also be named "A" if it has a name, or
        // WinAnsi is dropped.
        int code = pdc_get_encoding_bytecode(pdc, winansi, static_cast<pdc_ushort>(u));
        if (code < 0)
            ok = false;
        else if (code == 65 && ft->glyphnames != nullptr && ft->code2gid[c] != 0 &&
                 ft->glyphnames[ft->code2gid[c]] != nullptr &&
                 strcmp(ft->glyphnames[ft->code2gid[c]], "A") != 0)
            ok = false;
        else
            font->codemap[c] = static_cast<pdc_byte>(code);
    }
    if (ok)
    {
        ft->outenc = pdc_winansi;
        font->outenc_isbase = 1;
        return;
    }
    // The map is only partly filled at this point and must not be applied to text; the ownership
    // bit goes with it.
    pdc_free(pdc, font->codemap);
    font->codemap = nullptr;
    font->owned &= ~PDF_OWN_CODEMAP;
    // PDFDocEncoding stays when the font's names allow: its fonts share the document's one
    // encoding dictionary; other names get a dictionary of their own and a ToUnicode CMap
    if (enc == pdc_pdfdoc && has_pdfdoc_names(p, font))
        ft->outenc = pdc_pdfdoc;
    else
        ft->outenc = pdc_custom;
    font->outenc_isbase = ft->outenc == pdc_pdfdoc ? 1 : 0;
}

// Returns 0 when there is no usable glyph. PDF_U2G_SETERR records the reason without raising: 2590
// for a missing glyph, 2591 for one that exists but has no code.
pdc_ushort pdf_unicode2gid(PDF *p, pdf_font *font, int u, int flags)
{
    fnt_font *ft = &font->ft;
    int gid = fnt_unicode2gid(ft, u);
    int err = gid == 0 ? 2590 : 0;
    // a glyph without a code cannot be shown in an 8-bit output encoding
    if (gid != 0 && (flags & PDF_U2G_NEEDCODE) && ft->outenc != pdc_glyphid &&
        font->nextcode == -1 && ft->gid2code != nullptr && gid < ft->numglyphs &&
        ft->gid2code[gid] == 0)
    {
        gid = 0;
        err = 2591;
    }
    if (gid == 0 && (flags & PDF_U2G_SETERR))
        pdc_set_errmsg(p->pdc, err, pdc_errprintf(p->pdc, "%04X", u), ft->name, nullptr, nullptr);
    return static_cast<pdc_ushort>(gid);
}

// The code is used as an index into gid2unicode, so it is a glyph number below numglyphs; anything
// outside gives 0.
int pdf_code2unicode(PDF *, pdf_font *font, int code)
{
    const fnt_font *ft = &font->ft;
    if (ft->gid2unicode == nullptr || code < 0 || code >= ft->numglyphs)
        return 0;
    return ft->gid2unicode[code];
}

void pdf_finish_font_setup(PDF *p, pdf_font *font)
{
    fnt_font *ft = &font->ft;
    font->unicodefont = ft->outenc == pdc_cjkcode ? 0 : ft->gid2unicode != nullptr ? 1 : 0;
    // The code size is 0 without Unicode access, 2 for a negative encoding other than builtin with
    // no code page, and 1 otherwise.
    if (!font->unicodefont)
        font->codesize = 0;
    else if (ft->enc < 0 && ft->enc != pdc_builtin)
        font->codesize = font->codepage != 0 ? 1 : 2;
    else
        font->codesize = 1;
    // Looked up without PDF_U2G_NEEDCODE, so these glyphs are found even if they have no code.
    font->spacegid = pdf_unicode2gid(p, font, 0x20);
    font->nbspgid = pdf_unicode2gid(p, font, 0xA0);
    font->shygid = pdf_unicode2gid(p, font, 0xAD);
    font->periodgid = pdf_unicode2gid(p, font, 0x2E);

    int r = font->opt.replacementchar;
    // With the builtin encoding a value up to 255 is a code of the font and is turned into its
    // Unicode value first.
    if (ft->enc == pdc_builtin && r >= 0 && r <= 255 && ft->code2gid != nullptr)
        r = ft->gid2unicode[ft->code2gid[r]];
    if (r >= 1 && pdf_unicode2gid(p, font, r) == 0)
    {
        pdc_warning(p->pdc, 2590, pdc_errprintf(p->pdc, "%04X", r), ft->name, nullptr, nullptr);
        r = -1;
    }
    // A value of -1, whether set by the option or by the failed lookup above, selects the no-break
    // space, then the space, then 0 if the font has neither.
    if (r == -1)
        r = font->nbspgid ? 0xA0 : font->spacegid ? 0x20 : 0;
    font->replacementchar = r;
}

const char *pdf_get_encoding_name(PDF *p, int enc, const pdf_font *font)
{
    return pdc_get_encoding_name(p->pdc, enc, font != nullptr ? font->codepage : 0);
}
