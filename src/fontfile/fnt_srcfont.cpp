// Font dictionaries of source documents into font-file records, through the object query.
#include "fontfile/fnt_pdfsource.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_corefont.h"
#include "fontfile/fnt_errtab.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_filename.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_unicode.h"

// Metrics from a document are clamped to this magnitude, so that sums and differences of a
// few of them stay within int.
#define SRCFONT_MAX_METRIC 16777216.0

// Path of an object: "objects[" + up to 20 digits + "]" and the descendant-font step.
#define SRCFONT_PATHLEN 64

// The stack pointer is set to null before the two calls that do the real work, so a setup that is
// broken off leaves no undefined pointer in the context.
void fnt_new_pdffont_context(pdc_core *pdc, fnt_pdffont_context *ctx)
{
    ctx->pdc = pdc;
    ctx->cmapstack = nullptr;
    ctx->flags = 0;
    ctx->numgenerated = 0;
    fnt_register_errtab(pdc);
    ctx->cmapstack = fnt_new_cmapstack(pdc);
}

// Bit 1 of `mode` chooses between two separate jobs. Without it the CMap stack is deleted, and bit
// 2 has no effect. With it the stack stays, and bit 2 resets tables of the core: mode 3 resets
// them, mode 1 does nothing.
void fnt_delete_pdffont_context(fnt_pdffont_context *ctx, int mode)
{
    if (!(mode & 1))
    {
        fnt_delete_cmapstack(ctx->cmapstack);
        ctx->cmapstack = nullptr;
    }
    else if (mode & 2)
    {
        // These tables belong to the core and not to the context, so the reset reaches everything
        // else that works with the same `pdc`.
        pdc_core *pdc = ctx->pdc;
        pdc_delete_pglyphtab(pdc);
        pdc_delete_encodingstack(pdc);
        pdc_init_filenamehandling(pdc);
    }
}

// Returns the name without a subset tag, "ABCDEF+Foo" as "Foo", unless `keep` is set. The result
// points into `font->name`, so it is valid only until that name is replaced. At least one
// character must follow the plus sign: "ABCDEF+" has seven characters and comes back whole.
const char *fnt_get_pdffont_name(const fnt_font *font, int keep)
{
    const char *name = font->name;
    if (keep || name == nullptr || strlen(name) < 8 || name[6] != '+')
        return name;
    // Only six capitals A to Z make a tag. "Abcdef+Foo" is taken as a real name and stays as it
    // is.
    for (int i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z')
            return name;
    return name + 7;
}

static bool is_text_type(int t)
{
    return t == fnt_pdfobj_name || t == fnt_pdfobj_string;
}

// The code of a subtype name of a document. The type table also knows a wildcard that no
// document may choose.
static int subtype_code(const char *name)
{
    // The test relies on the numeric order of the type codes: whatever lies above `fnt_Type3`
    // becomes unknown. A new type that documents may use has to be placed below it.
    int t = fnt_get_fonttype_code(name);
    return t > fnt_Type3 ? fnt_unknownType : t;
}

// Path and key are joined without a separator, so `key` must bring its own leading slash.
static int type_at(const fnt_pdfsource *src, const char *path, const char *key)
{
    return (int) fnt_pdfsource_getnum(src, "type:%s%s", path, key);
}

// Truncated towards zero and clamped.
static int metric_int(double v)
{
    // The clamp has to come before the cast, since converting a double outside the range of int is
    // undefined. 1e12 becomes 16777216, and -3.7 becomes -3.
    if (v > SRCFONT_MAX_METRIC)
        v = SRCFONT_MAX_METRIC;
    if (v < -SRCFONT_MAX_METRIC)
        v = -SRCFONT_MAX_METRIC;
    return (int) v;
}

// The first n elements of the array at path+key into out; an element that is missing or no
// number keeps its value, so that a short or damaged array does not abort the font. Returns
// the mask of the elements read.
static int get_numbers(const fnt_pdfsource *src, const char *path, const char *key, double *out,
                       int n)
{
    // Bit i stands for element i, so `n` must stay below 32. For [1 0 null 1] the mask is 1 + 2 +
    // 8 = 11, and `out[2]` keeps what the caller put there.
    int mask = 0;
    for (int i = 0; i < n; ++i)
        if ((int) fnt_pdfsource_getnum(src, "type:%s%s[%d]", path, key, i) == fnt_pdfobj_number)
        {
            out[i] = fnt_pdfsource_getnum(src, "%s%s[%d]", path, key, i);
            mask |= 1 << i;
        }
    return mask;
}

// Replaces an owned name by a copy of `text`; the old one stays when the copy fails.
static void set_name(pdc_core *pdc, char **slot, const char *text)
{
    // Copying before freeing also allows `text` to point into the very name that is being
    // replaced.
    char *copy = fnt_strdup_name(pdc, text);
    pdc_free(pdc, *slot);
    *slot = copy;
}

// Type 3: box and matrix; the width scale of the matrix.
static double read_type3(const fnt_pdfsource *src, const char *path, fnt_font *font)
{
    pdc_core *pdc = src->pdc;
    double s = 1.0;
    if (type_at(src, path, "/FontBBox") == fnt_pdfobj_array)
    {
        // `b` points into the record, so elements that can't be read leave the box values already
        // there.
        double *b = font->bbox;
        get_numbers(src, path, "/FontBBox", b, 4);
        pdc_logg_cond(pdc, 2, trc_font, "\t\tFontBBox: %g %g %g %g, width=%g, height=%g\n", b[0],
                      b[1], b[2], b[3], fabs(b[2] - b[0]), fabs(b[3] - b[1]));
    }
    if (type_at(src, path, "/FontMatrix") == fnt_pdfobj_array)
    {
        // The scale is the first element times 1000, rounded to one decimal. For 0.001 it is
        // floor(10 + 0.5) / 10 = 1, for 0.01 it is 10. The sign is dropped, and an element below
        // 0.00005 gives 0.
        double *m = font->matrix;
        // Without a first element there is nothing to scale by.
        if (get_numbers(src, path, "/FontMatrix", m, 6) & 1)
            s = floor(fabs(m[0]) * 10000 + 0.5) / 10;
        pdc_logg_cond(pdc, 2, trc_font,
                      "\t\tFontMatrix: %g %g %g %g %g %g, xscale=%g, yscale=%g\n", m[0], m[1], m[2],
                      m[3], m[4], m[5], s, fabs(m[3]));
    }
    // The glyphs of a Type 3 font are content streams in the document itself, so there is no font
    // file to look for.
    font->embedded = 1;
    return s;
}

// The descriptor's values; *type follows the subtype of an embedded program.
static void read_descriptor(const fnt_pdfsource *src, const char *path, fnt_font *font,
                            bool generated, double scale, int *type)
{
    pdc_core *pdc = src->pdc;
    fnt_font_metric *m = &font->m;
    char dpath[2 * SRCFONT_PATHLEN + 48];
    // Set before any entry is read: even an empty descriptor keeps `fnt_parse_pdffont` from taking
    // built-in metrics.
    font->hasdescriptor = 1;
    // A referenced descriptor gets a short path of its own, such as "objects[15]". One written in
    // place has no usable id and is reached through the font, as in "objects[12]/FontDescriptor".
    double id = fnt_pdfsource_getnum(src, "korbid:%s/FontDescriptor", path);
    // A descriptor written in place (not allowed, but seen) is read where it stands.
    if (id >= 1 && id <= 2147483647.0)
        snprintf(dpath, sizeof dpath, "objects[%ld]", (long) id);
    else
        snprintf(dpath, sizeof dpath, "%s/FontDescriptor", path);
    const char *D = dpath;

    if (type_at(src, D, "/FontName") == fnt_pdfobj_name)
    {
        // The descriptor's name goes to the metrics, while `font->name` keeps the name from the
        // font dictionary. Only a generated name gives way to it, and the log line comes first
        // because it still needs the old one.
        set_name(pdc, &m->name, fnt_pdfsource_getstr_fontmode(src, "%s/FontName", D));
        if (generated)
        {
            pdc_logg_cond(pdc, 1, trc_font,
                          "\tFont name \"%s\" replaced by PostScript name: \"%s\"\n", font->name,
                          m->name);
            set_name(pdc, &font->name, m->name);
        }
    }
    if (type_at(src, D, "/Flags") == fnt_pdfobj_number)
    {
        // Limiting the value first keeps the cast to long long defined. Signed and unsigned
        // spellings then end in the same bits: -4 and 4294967292 both give -4 in the int field.
        double v = fnt_pdfsource_getnum(src, "%s/Flags", D);
        // Taken as unsigned 32 bits; out-of-range values saturate.
        v = v < -2147483648.0 ? -2147483648.0 : v > 4294967295.0 ? 4294967295.0 : v;
        long long bits = (long long) v;
        m->flags = (int) (pdc_uint32) (bits & 0xFFFFFFFFLL);
    }
    else
    {
        // The bit is added to the flags already in the record, so a symbol flag set earlier would
        // survive.
        m->flags |= FNT_ADOBESTANDARD;
        pdc_logg_cond(pdc, 1, trc_font, "\tFont descriptor flags not found\n");
    }
    if (type_at(src, D, "/FontBBox") == fnt_pdfobj_array)
    {
        // Starting from the present box lets a short array change only the sides it contains.
        double b[4] = {m->llx, m->lly, m->urx, m->ury};
        get_numbers(src, D, "/FontBBox", b, 4);
        m->llx = b[0];
        m->lly = b[1];
        m->urx = b[2];
        m->ury = b[3];
    }
    if (type_at(src, D, "/FontWeight") == fnt_pdfobj_number)
        font->weight = metric_int(fnt_pdfsource_getnum(src, "%s/FontWeight", D));
    if (type_at(src, D, "/ItalicAngle") == fnt_pdfobj_number)
        m->italicAngle = fnt_pdfsource_getnum(src, "%s/ItalicAngle", D);

    // `keys` and `slots` are matched by index, so an entry added or moved in one needs the same
    // change in the other.
    static const char *const keys[] = {"/Ascent", "/Descent", "/CapHeight",
                                       "/XHeight", "/StemV", "/StemH"};
    int *const slots[] = {&m->ascender, &m->descender, &m->capHeight,
                          &m->xHeight, &m->StdVW, &m->StdHW};
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        if (type_at(src, D, keys[i]) == fnt_pdfobj_number)
            *slots[i] = metric_int(fnt_pdfsource_getnum(src, "%s%s", D, keys[i]));

    if (type_at(src, D, "/MissingWidth") == fnt_pdfobj_number)
    {
        // `scale` is 1 except for Type 3 fonts, whose widths are in their own glyph units: with a
        // matrix element of 0.01, a width of 50 becomes 500. A result below 1 leaves the default
        // width untouched.
        double w = fnt_pdfsource_getnum(src, "%s/MissingWidth", D) * scale;
        if (w >= 1.0)
            m->defWidth = metric_int(floor(w + 0.5));
    }

    static const char *const files[] = {"FontFile", "FontFile2", "FontFile3"};
    for (const char *file : files)
    {
        // The first key that holds a stream decides and ends the search. Without a subtype name
        // the stream still marks the font as embedded, but the type from the dictionary stays.
        if ((int) fnt_pdfsource_getnum(src, "type:%s/%s", D, file) != fnt_pdfobj_stream)
            continue;
        font->embedded = 1;
        if ((int) fnt_pdfsource_getnum(src, "type:%s/%s/Subtype", D, file) == fnt_pdfobj_name)
        {
            const char *sub = fnt_pdfsource_getstr(src, "%s/%s/Subtype", D, file);
            int t = subtype_code(sub);
            // `m->type` still holds the dictionary's type here, which tells whether the OpenType
            // program serves a CID font. The separate code keeps such a font among those whose
            // CIDSystemInfo is logged later.
            if (t == fnt_OpenType && (m->type == fnt_CIDFontType0 || m->type == fnt_CIDFontType2))
                t = fnt_OpenTypeC;
            // Both copies must change together, because the caller writes its own `type` back into
            // the metrics after copying built-in values.
            m->type = t;
            *type = t;
            pdc_logg_cond(pdc, 1, trc_font, "\tEmbedded font subtype: \"%s\"\n", sub);
        }
        break;
    }
}

// Logs the character collection of a CID font. A missing or mistyped entry counts as an
// unknown collection: the font is still read.
static void log_cidsysteminfo(const fnt_pdfsource *src, const char *path)
{
    pdc_core *pdc = src->pdc;
    const char *registry = "";
    const char *ordering = "";
    int supplement = 0;
    if (is_text_type(type_at(src, path, "/CIDSystemInfo/Registry")))
        registry = fnt_pdfsource_getstr(src, "%s/CIDSystemInfo/Registry", path);
    if (is_text_type(type_at(src, path, "/CIDSystemInfo/Ordering")))
        ordering = fnt_pdfsource_getstr(src, "%s/CIDSystemInfo/Ordering", path);
    if (type_at(src, path, "/CIDSystemInfo/Supplement") == fnt_pdfobj_number)
        supplement = metric_int(fnt_pdfsource_getnum(src, "%s/CIDSystemInfo/Supplement", path));
    // The lookup needs a trimmed name, and trimming works in place, so it gets a copy, cut to 63
    // characters if longer. The log shows the untouched ordering.
    char trimmed[64];
    snprintf(trimmed, sizeof trimmed, "%s", ordering);
    pdc_str_trim(trimmed);
    pdc_logg_cond(pdc, 1, trc_font, "\tCIDSystemInfo:\n\t\tRegistry: \"%s\"%s\n", registry,
                  strcmp(registry, "Adobe") == 0 ? "" : " (unknown)");
    pdc_logg_cond(pdc, 1, trc_font, "\t\tOrdering: \"%s\"%s\n", ordering,
                  fnt_get_charcoll(trimmed) == fnt_cc_unknown ? " (unknown)" : "");
    pdc_logg_cond(pdc, 1, trc_font, "\t\tSupplement: %d\n", supplement);
}

static const char *purpose_title(int flags)
{
    // Korb is tested first and so wins when both flags are set, just as the full encoding step
    // runs whenever that flag is present.
    if (flags & FNT_PDFFONT_KORB)
        return "Font properties for Korb:";
    if (flags & FNT_PDFFONT_GLYPHCHECK)
        return "Font properties for glyphlist check 'allfonts':";
    return "Font properties for page content text:";
}

// Fills the record in steps that build on each other: type, name, descriptor, built-in metrics,
// then encoding if the flags ask for it. `font` must arrive initialised, since entries absent from
// the document leave its values alone. Both returns give 0, and each is preceded by the pop that
// matches the one pushed message.
int fnt_parse_pdffont(fnt_pdffont_context *ctx, const fnt_pdfsource *src, int fontid, long objnum,
                      fnt_font *font)
{
    pdc_core *pdc = ctx->pdc;
    fnt_font_metric *m = &font->m;
    char P0[SRCFONT_PATHLEN];
    char P[SRCFONT_PATHLEN + 24];
    snprintf(P0, sizeof P0, "objects[%ld]", objnum);
    snprintf(P, sizeof P, "%s", P0);

    // Type, from the descendant of a Type0 font.
    int type = fnt_Type1;
    if (is_text_type(type_at(src, P, "/Subtype")))
        type = subtype_code(fnt_pdfsource_getstr(src, "%s/Subtype", P));
    if (type == fnt_Type0)
    {
        // Without a usable descendant, `P` stays on the Type0 dictionary itself, and the font is
        // read from there as a simple one.
        if (type_at(src, P, "/DescendantFonts[0]") != fnt_pdfobj_dict)
        {
            pdc_logg_cond(pdc, 1, trc_font, "\twrong font type Type0. Type1 assumed.\n");
            type = fnt_Type1;
        }
        else
        {
            // From here `P` names the descendant, where the descriptor and CIDSystemInfo of a
            // composite font are. `P0` stays on the parent, which holds the encoding. If the
            // descendant has no readable subtype, the type remains Type0.
            snprintf(P, sizeof P, "%s/DescendantFonts[0]", P0);
            if (is_text_type(type_at(src, P, "/Subtype")))
                type = subtype_code(fnt_pdfsource_getstr(src, "%s/Subtype", P));
        }
    }
    m->type = type;

    // Name.
    const char *source = "/BaseFont";
    const char *name = "";
    char generated[32];
    if (is_text_type(type_at(src, P, "/BaseFont")))
        name = fnt_pdfsource_getstr_fontmode(src, "%s/BaseFont", P);
    // An empty /BaseFont counts as a missing one, so /Name gets its turn then too.
    if (*name == 0 && type_at(src, P, "/Name") == fnt_pdfobj_name)
    {
        name = fnt_pdfsource_getstr_fontmode(src, "%s/Name", P);
        source = "/Name";
    }
    bool isgenerated = *name == 0;
    if (isgenerated)
    {
        // The counter lives in the context, so numbering runs on across its fonts: "font_1",
        // "font_2". It stops at the int maximum instead of overflowing, after which the last name
        // repeats.
        if (ctx->numgenerated < 2147483647)
            ++ctx->numgenerated;
        snprintf(generated, sizeof generated, "font_%d", ctx->numgenerated);
        name = generated;
        source = "generated";
    }
    set_name(pdc, &font->name, name);

    pdc_bool valid = pdc_check_utf8(pdc, font->name, 0, nullptr);
    // An invalid name is shown by its bytes in hexadecimal, in the log and in messages.
    const char *shown = font->name;
    if (!valid)
    {
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        shown = pdc_make_hexstring(pdc, font->name, 0, nullptr, PDC_CONV_TMPALLOC,
                                   "fnt_parse_pdffont");
    }
    pdc_logg_cond(pdc, 1, trc_font,
                  "\n\t%s\n\tFont ID: %d\n\tFont name (%s): \"%s\" %s\n\tFont type: \"%s\"\n",
                  purpose_title(ctx->flags), fontid, source, shown, valid ? "" : "(illegal UTF-8)",
                  fnt_get_pdf_fonttype(type));
    // The message names the font for errors raised during the steps below, so every way out has to
    // pop it again.
    pdc_push_errmsg(pdc, 7001, shown, nullptr, nullptr, nullptr);

    // The Type 3 matrix must be read before the descriptor, whose /MissingWidth is multiplied by
    // this scale.
    double scale = 1.0;
    if (type == fnt_Type3)
        scale = read_type3(src, P, font);
    if (type_at(src, P, "/FontDescriptor") != fnt_pdfobj_missing)
        read_descriptor(src, P, font, isgenerated, scale, &type);
    // Taken now, while the flags are still those of the descriptor step, because the metric calls
    // below work on the same record.
    int symbolic = (m->flags & FNT_SYMBOL) ? 1 : 0;

    // A Type 3 font draws its own glyphs, so it isn't marked as standard even if it is called
    // Helvetica.
    if (m->type != fnt_Type3)
        font->isstdfont = (fnt_is_base14_fontname(font->name) ||
                           fnt_is_alt_base14_fontname(font->name)) ? 1 : 0;
    if (m->name == nullptr)
        set_name(pdc, &m->name, font->name);

    if (!font->hasdescriptor)
    {
        int copied;
        if (font->isstdfont)
        {
            // The default width is carried around the call, so that the one from the built-in
            // metrics doesn't replace it. The lookup uses the standard name because `isstdfont`
            // also accepts alternate names.
            int defwidth = m->defWidth;
            copied = fnt_get_core_metric_values(font, fnt_get_base14_stdname(font->name));
            m->defWidth = defwidth;
        }
        else
            copied = fnt_get_cid_metric_values(font, font->name);
        if (copied)
        {
            // The copied metrics describe the built-in font, so name and type are set back to
            // those of the document's font.
            set_name(pdc, &m->name, font->name);
            m->type = type;
        }
    }
    if (ctx->flags & FNT_PDFFONT_KORB)
    {
        // Runs after the descriptor and the built-in metrics, so that it sees what they supplied.
        // `estimated` is only there for the call and isn't read.
        int estimated = 0;
        fnt_fill_font_metric(font, &estimated);
    }
    font->issymbfont = symbolic;
    pdc_logg_cond(pdc, 1, trc_font, "\tPostScript font name: \"%s\"\n\t%sembedded, %sstandard, %ssymbol\n",
                  valid ? m->name : shown, font->embedded ? "" : "not ",
                  font->isstdfont ? "" : "not ", symbolic ? "" : "not ");

    if (m->type == fnt_CIDFontType2 || m->type == fnt_CIDFontType0 ||
        m->type == fnt_CIDFontType0C || m->type == fnt_OpenTypeC)
        log_cidsysteminfo(src, P);

    const char *encoding = nullptr;
    if (ctx->flags & (FNT_PDFFONT_KORB | FNT_PDFFONT_GLYPHCHECK))
    {
        // Only an encoding given by name is used. A dictionary or stream leaves `encoding` null,
        // and then no CMap is loaded and the writing direction stays as it was.
        if (type_at(src, P0, "/Encoding") == fnt_pdfobj_name)
        {
            encoding = fnt_pdfsource_getstr(src, "%s/Encoding", P0);
            pdc_logg_cond(pdc, 1, trc_font, "\tEncoding: \"%s\"\n", encoding);
        }
        if (!(ctx->flags & FNT_PDFFONT_KORB))
        {
            // The glyph list check needs no more than the logged encoding: it leaves without a
            // CMap, and an invalid name keeps its raw bytes.
            pdc_pop_errmsg(pdc);
            return 0;
        }
        fnt_cmap_info info;
        if (encoding != nullptr && fnt_find_predefined_cmap(encoding) >= 0)
        {
            // The writing direction is taken even if no CMap is loaded: Identity-V sets `vertical`
            // and stops there. Names starting with "Uni", such as UniJIS-UTF16-H, are also
            // skipped, while 90ms-RKSJ-V is loaded to map codes to CIDs.
            fnt_get_predefined_cmap(encoding, &info);
            font->vertical = info.vertical ? 1 : 0;
            if (info.charcoll != fnt_cc_identity && strncmp(encoding, "Adobe", 5) != 0 &&
                strncmp(encoding, "Uni", 3) != 0)
                font->cmap = fnt_load_cmap(ctx->cmapstack, encoding, fnt_code2cid);
        }
        // Has to follow the loading of the CMap, which is what the conversion uses to interpret
        // the bytes of the name.
        if (!valid)
            fnt_set_utf8_fontname(ctx, font);
    }
    pdc_pop_errmsg(pdc);
    return 0;
}

// Turns the raw name into UTF-16 through the font's CMap and then into UTF-8, or falls back to its
// hexadecimal form, so the record ends up with a printable name either way. The caller must have a
// message pushed, since this one is exchanged at the end.
int fnt_set_utf8_fontname(fnt_pdffont_context *ctx, fnt_font *font)
{
    pdc_core *pdc = ctx->pdc;
    // Made while the original bytes are still in the record, since it serves both the log line and
    // the fallback.
    const char *hexname = pdc_make_hexstring(pdc, font->name, 0, nullptr, PDC_CONV_TMPALLOC,
                                             "fnt_set_utf8_fontname");
    pdc_logg_cond(pdc, 1, trc_font, "\n\tInvalid UTF-8 font name \"%s\"\n", hexname);
    const pdc_byte *bytes = reinterpret_cast<const pdc_byte *>(font->name);
    int len = (int) strlen(font->name);
    int ulen = 0;
    pdc_byte *utf16 = fnt_try_convert_cmapstring(ctx->cmapstack, font->cmap, bytes, len, &ulen);
    pdc_byte *utf8 = nullptr;
    if (utf16 != nullptr)
    {
        // `outfmt` carries the wanted format in and the actual one out, and anything but UTF-8
        // counts as a failure. Leaving out the byte order mark matters for the test below: with a
        // mark, an empty name would not look empty.
        int outfmt = pdc_tf_utf8;
        if (pdc_convert_string(pdc, pdc_tf_utf16be, 0, nullptr, nullptr, utf16, ulen, &outfmt,
                               nullptr, &utf8, nullptr, PDC_CONV_TMPALLOC | PDC_CONV_NOBOM,
                               pdc_false) != 0 ||
            outfmt != pdc_tf_utf8)
            utf8 = nullptr;
    }
    if (utf8 != nullptr && *utf8 != 0)
    {
        set_name(pdc, &font->name, reinterpret_cast<const char *>(utf8));
        pdc_logg_cond(pdc, 1, trc_font, "\tGet UTF-8 font name: \"%s\"\n", font->name);
    }
    else
        set_name(pdc, &font->name, hexname);
    // Both names are made equal, which also drops a name taken from the descriptor.
    set_name(pdc, &font->m.name, font->name);
    // One pop and one push keep the message stack level for the caller's own pop, while later
    // errors show the new name.
    pdc_pop_errmsg(pdc);
    pdc_push_errmsg(pdc, 7001, font->name, nullptr, nullptr, nullptr);
    return 1;
}
