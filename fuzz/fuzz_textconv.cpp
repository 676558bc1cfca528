// Client text through the string conversion of a standard or standard CJK font in every text
// format, with the glyph-check modes, character references, escape sequences, normalisation
// and the conversion flags; the converted text is then measured and turned back into Unicode.
// A numbered error is a normal outcome; converted text that is not well formed is a finding.
#include <stdint.h>
#include <stdlib.h>

#include "api/pdf_lib.h"
#include "font/pdf_font.h"
#include "fuzz_core.h"
#include "options/pdc_encoding.h"
#include "options/pdc_unicode.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"
#include "vellox.h"

namespace
{

struct FontChoice
{
    const char *name;
    const char *encoding;
    bool cjkcode; // keep the client's CMap codes
};

constexpr FontChoice kFonts[] = {
    {"Helvetica", "winansi", false},
    {"Times-Roman", "macroman", false},
    {"Symbol", "builtin", false},
    {"Helvetica", "iso8859-2", false},
    {"STSong-Light", "UniGB-UCS2-H", false},
    {"HeiseiMin-W3", "90ms-RKSJ-H", false},
    {"HeiseiMin-W3", "90ms-RKSJ-V", true},
    {"STSong-Light", "UniGB-UCS2-V", false},
};
constexpr int kFormats[] = {pdc_tf_auto, pdc_tf_auto2, pdc_tf_bytes,   pdc_tf_bytes2,
                            pdc_tf_utf8, pdc_tf_utf16, pdc_tf_utf16be, pdc_tf_utf16le};
constexpr int kGlyphchecks[] = {PDF_GLYPHCHECK_NONE, PDF_GLYPHCHECK_ERROR, PDF_GLYPHCHECK_REPLACE};
constexpr int kConvflags[] = {0, PDF_TF_LINEBREAKS, PDF_TF_NOMARKERS, PDF_TF_MEASURE};

template <typename T, size_t N> constexpr size_t count(const T (&)[N])
{
    return N;
}

// Every value is a glyph of the font, or the first of a marker or selector pair.
void check_converted(const pdf_font *font, const pdc_ushort *g, int n)
{
    if (pdf_font_keeps_cmap_codes(font))
        return;
    for (int i = 0; i < n; ++i)
    {
        if (g[i] < font->ft.numglyphs)
            continue;
        if (i + 1 >= n)
            __builtin_trap();
        ++i;
    }
}

} // namespace

// What one input asks for: decoded before the try level, so nothing lives in registers
// across the jump.
struct Params
{
    const FontChoice *fc;
    int textformat, glyphcheck, convflags, normalize, reverse;
    bool charref, escape;
    const pdc_byte *text;
    int len;
};

static void Convert(PDF *p, const Params &prm)
{
    PDF_begin_document(p, "", 0, "");
    PDF_set_option(p, "searchpath={/usr/share/poppler/cMap}");
    PDF_begin_page_ext(p, 595, 842, "");
    int h = PDF_load_font(p, prm.fc->name, 0, prm.fc->encoding, "errorpolicy=exception");
    pdf_font *font = pdf_get_font(p, h);
    if (prm.fc->cjkcode)
    {
        font->ft.outenc = pdc_cjkcode;
        font->codesize = 0;
    }
    pdf_text_options to;
    pdf_init_text_options(p, &to);
    to.font = h;
    to.fontsize = 10;
    to.textformat = prm.textformat;
    to.glyphcheck = prm.glyphcheck;
    to.charref = prm.charref;
    to.escapesequence = prm.escape;
    to.normalize = prm.normalize == 0 ? -1 : prm.normalize;
    to.actualtext = 1;
    to.kerning = 1;
    to.charspacing = 0.5;
    to.wordspacing = 1;
    pdf_fitres st;
    pdf_init_fitres(&to, &st);
    pdc_ushort *g = nullptr;
    int n = 0;
    int flags =
        pdf_convert_textstring(p, prm.text, prm.len, prm.convflags, &to, &st, &g, &n, prm.reverse);
    if ((flags & PDF_TF_FAILED) && (g != nullptr || n != 0))
        __builtin_trap();
    if (n > 0)
    {
        check_converted(font, g, n);
        double height = 0;
        double w = pdf_calculate_textwidth(p, g, 0, n - 1, flags & PDF_TF_FALLBACK, &to, &height);
        if (w != w || height != height)
            __builtin_trap();
        int m = n;
        pdf_get_text_unicodes(p, font, g, &m);
    }
    (void)pdf_get_scriptlist(p, st.scriptcounts);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int a = in.Byte(), b = in.Byte();
    Params prm;
    prm.fc = &kFonts[a % count(kFonts)];
    prm.textformat = kFormats[(a >> 3) % count(kFormats)];
    prm.glyphcheck = kGlyphchecks[b % count(kGlyphchecks)];
    prm.convflags = kConvflags[(b >> 2) % count(kConvflags)];
    prm.normalize = (b >> 4) % 6; // 0 leaves it unset
    prm.reverse = a & 1;
    prm.charref = (b & 0x40) != 0;
    prm.escape = (b & 0x80) != 0;
    prm.text = in.data;
    prm.len = in.size > 32763 ? 32763 : (int)in.size;

    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    PDF_TRY(p) { Convert(p, prm); }
    PDF_CATCH(p) {}
    PDF_delete(p);
    return 0;
}
