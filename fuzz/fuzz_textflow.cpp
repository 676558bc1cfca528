// Client text of a textflow with inline option lists, macros, character mappings, classes and
// shaped scripts, in several fonts and text formats, created, appended to and fitted into boxes
// with several fit option lists. A numbered error is a normal outcome; breakpoints out of
// text order or beyond the text, and fits that never end, are findings.
#include <stdint.h>
#include <stdlib.h>

#include <stdio.h>
#include <string.h>

#include "fuzz_core.h"
#include "textflow/pdf_textflow.h"
#include "vellox.h"

namespace
{

// A font and encoding with the option list that suits them. The text format stands here because
// the encoding decides how the client bytes are to be read.
struct Setup
{
    const char *font;
    const char *encoding;
    const char *options;
};

constexpr Setup kSetups[] = {
    {"Helvetica", "winansi", "fontsize=10"},
    {"Helvetica", "unicode", "fontsize=10 textformat=utf8"},
    {"STSong-Light", "UniGB-UCS2-H", "fontsize=10 textformat=utf8"},
    {"Times-Roman", "unicode", "fontsize=10 textformat=utf16be fixedtextformat"},
    {"DejaVuSans", "unicode", "fontsize=10 textformat=utf8"},
};
// Spliced in after the setup's options. The first byte picks both: 42 gives setup 42 % 5 = 2
// (STSong-Light) and extra (42 >> 3) % 9 = 5, the list with U+00AB and U+00BB.
constexpr const char *kExtras[] = {
    "",
    "macro={b {fontsize=14 save} r {restore} n {nextline}}",
    "charmapping={U+0009 {U+0020 3} x {x 0} - {- -1} U+00A0 {U+0020}}",
    "charclass={letter {- /} breakopp {+ *}} avoidbreak",
    "advancedlinebreak locale=th",
    "begoptlistchar=U+00AB endoptlistchar=U+00BB",
    "begoptlistchar=none",
    "leading=120% alignment=justify tabalignment={right decimal} ruler={30 60%}",
    "shaping=true script=_auto",
};

template <typename T, size_t N> constexpr size_t count(const T (&)[N])
{
    return N;
}

// Called after the create and again after the append, since appending may change both the text and
// its breakpoints. A negative handle is a refusal and has nothing to check.
void Check(PDF *p, int h)
{
    if (h < 0)
        return;
    int n = 0, len = 0;
    const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, h, &n);
    pdf_get_textflow_text(p, h, &len);
    // Equal neighbours and a position equal to len are accepted; only a step back or a position
    // past the end traps. The i > 0 test keeps bp[i - 1] inside the array.
    for (int i = 0; i < n; ++i)
        if (bp[i].position > len || (i > 0 && bp[i].position < bp[i - 1].position))
            __builtin_trap();
}

constexpr const char *kFits[] = {
    "",
    "fitmethod=auto avoidwordsplitting",
    "verticalalign=justify linespreadlimit=500%",
    "wrap={boxes={{60 60 120 120}} polygons={{100 100 180 100 140 190}} circles={{200 200 "
    "220 220}}}",
    "rotate=30 showborder verticalalign=center",
    "orientate=west fitmethod=nofit",
    "maxlines=1 blind returnatmark=1",
    "rewind=1 firstlinedist=ascender lastlinedist=descender",
};

// Fits the textflow box after box; a client loop that refits the same boxes must end.
void Fit(PDF *p, int h, int sel)
{
    // An ordinary box, one only 5 wide, one 0.0005 wide and high where hardly anything can fit,
    // and a low one. The rounds cycle through them from sel % 4.
    static const double boxes[][4] = {
        {50, 50, 250, 250}, {0, 0, 5, 400}, {10, 10, 10.0005, 10.0005}, {300, 300, 590, 320}};
    const char *opts = kFits[(sel >> 2) % count(kFits)];
    // The bound ends the loop even when the boxes never use up the text, so a hang can only come
    // from inside a call.
    for (int i = 0; i < 64; ++i)
    {
        const double *b = boxes[(sel + i) % 4];
        const char *r = PDF_fit_textflow(p, h, b[0], b[1], b[2], b[3], opts);
        // The options stay the same in each round, so a list with rewind is fitted once and not
        // repeated.
        if (*r == 0 || strcmp(r, "_stop") == 0 || strstr(opts, "rewind") != nullptr)
            return;
        PDF_info_textflow(p, h, "remainchars");
    }
}

struct Params
{
    // The pointers borrow the constant tables and the input. The text has no terminator, so it
    // must travel with its length.
    const Setup *setup;
    const char *extra;
    const char *text;
    int len;
    int split;
    int fitsel;
};

void Flow(PDF *p, const Params &prm)
{
    PDF_begin_document(p, "", 0, "");
    PDF_set_option(p, "searchpath={/usr/share/poppler/cMap}");
    PDF_set_option(p, "FontOutline={DejaVuSans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}}");
    PDF_begin_page_ext(p, 595, 842, "");
    int f = PDF_load_font(p, prm.setup->font, 0, prm.setup->encoding, "errorpolicy=return");
    // A font that can't be loaded is replaced, but the setup's text format and the extra options
    // still apply to the replacement.
    if (f < 0)
        f = PDF_load_font(p, "Helvetica", 0, "unicode", "");
    char opts[512];
    snprintf(opts, sizeof opts, "errorpolicy=return font=%d %s %s", f, prm.setup->options,
             prm.extra);
    // length 0 would read a C text
    int h = prm.split > 0 ? PDF_create_textflow(p, prm.text, prm.split, opts)
                          : PDF_create_textflow(p, "", 0, opts);
    Check(p, h);
    // With split equal to len nothing is left to append, and the flow is neither fitted nor
    // deleted here; PDF_delete ends its life.
    if (h >= 0 && prm.len > prm.split)
    {
        // The cut may fall inside a UTF-8 sequence or a UTF-16 unit. The handle returned here, not
        // h, is the one fitted and deleted.
        int k = PDF_add_textflow(p, h, prm.text + prm.split, prm.len - prm.split,
                                 "errorpolicy=return fontsize=12");
        Check(p, h);
        if (k >= 0)
            Fit(p, k, prm.fitsel);
        if (k >= 0)
            PDF_delete_textflow(p, k);
    }
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int a = in.Byte(), b = in.Byte();
    Params prm;
    prm.setup = &kSetups[a % count(kSetups)];
    prm.extra = kExtras[(a >> 3) % count(kExtras)];
    prm.text = reinterpret_cast<const char *>(in.data);
    prm.len = in.size > 1000000 ? 1000000 : (int)in.size;
    // The second byte sets how much is held back for the append: len 10 and b 3 give 10 - 3 % 11 =
    // 7, so 7 bytes create the flow and 3 are added.
    prm.split = prm.len == 0 ? 0 : prm.len - (b % (prm.len + 1));
    prm.fitsel = a ^ b;
    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    PDF_TRY(p)
    {
        Flow(p, prm);
    }
    // Errors end here without a report. The delete stands after the catch so that it runs on both
    // paths.
    PDF_CATCH(p) {}
    PDF_delete(p);
    return 0;
}
